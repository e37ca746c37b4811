// A world of effects for the game's benchmarks: the kernel, display, resource
// handler and runtime, the root game mode (whose noise and managers effects
// read), the world read from a script the world writer writes and put in its
// main state, and a camera at the origin to draw it through; all of it undone
// at the end.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frBenchWorld.h"
#include "frRuntime/frRegistries.h"

struct BenchEffectWorld {
    BenchPlatform platform;
    std::vector<uint8_t> script;   // the world's nodes read their data from it
    CMode_Game* game = nullptr;
    CFMode_World* world = nullptr;
    CFCamera* camera = nullptr;

    // The factories are registered, and `ready` (when given) run, before the world is read.
    BenchEffectWorld(const WsWorld& source, std::initializer_list<std::pair<const char*, TFNodeFactory>> factories,
                     void (*ready)() = nullptr)
        : script(BenchBinaryScript(source))
    {
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        for (const auto& [name, factory] : factories)
            frRegisterNodeFactory(name, factory);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        if (ready)
            ready();
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        world->PostScriptParse();
        world->SetState(FWORLDSTATE_MAIN);
        camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
        fCurrentCamera = camera;
        camera->SetupView(nullptr);
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
    }
    ~BenchEffectWorld()
    {
        fCurrentCamera = nullptr;
        delete camera;
        delete world;
        delete game;
        frShutdownRuntime();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bdCloseDisplay();
        bkShutdown();
    }
    BenchEffectWorld(const BenchEffectWorld&) = delete;
    BenchEffectWorld& operator=(const BenchEffectWorld&) = delete;
};
