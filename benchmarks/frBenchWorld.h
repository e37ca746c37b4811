// A benchmark's world mode read from a world script in the binary form the
// tools write, on a 512 x 448 display, with a camera to draw it through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptWorld.h"

// The binary form of the world script, as the tools write it.
inline std::vector<uint8_t> BenchBinaryScript(const WsWorld& source)
{
    WsTokens tokens;
    wsWorldScript(&tokens, source);
    std::vector<uint8_t> bytes;
    std::string error;
    wsEncode(tokens, WsForm::Binary, &bytes, &error);
    return bytes;
}

// The kernel, display and runtime started, the world parsed (not yet in a
// state) and the current camera made; all of it undone at the end.
struct BenchDrawnWorld {
    BenchPlatform platform;
    std::vector<uint8_t> script;   // the world's nodes read their data from it
    CFMode_World* world = nullptr;
    CFCamera* camera = nullptr;

    BenchDrawnWorld(const WsWorld& source, int heapBytes) : script(BenchBinaryScript(source))
    {
        bkInit(nullptr, heapBytes, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
        fCurrentCamera = camera;
    }

    ~BenchDrawnWorld()
    {
        fCurrentCamera = nullptr;
        delete camera;
        delete world;
        frShutdownRuntime();
        bdCloseDisplay();
        bkShutdown();
    }
};
