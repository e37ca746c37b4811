// A world of effects for the game's benchmarks: the kernel, display, resource
// handler and runtime, the root game mode (whose noise and managers effects
// read), the world read from a script the world writer writes and put in its
// main state, and a camera at the origin to draw it through; all of it undone
// at the end. Read as a level, the world is the root game mode's level world,
// with an effect manager, so that effects draw through its shared buffer and
// look through its sectors.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Effects/CEffectManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frBenchWorld.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"

// An effect record of a world: the class of the display name with the values, the node enabled and shown
// as asked, at the placement, with no timeout.
inline WsNodeRecord BenchEffectRecord(const char* name, const char* display, const char* factory,
                                      const WsValues& values, bool enabled, const WsPlacement& placement)
{
    WsEntityClass settings;
    std::string error;
    wsClassRecord(wsGameSchema, display, 1, values, &settings, &error);
    WsEffect effect;
    effect.noTimeout = true;
    effect.node.node.enabled = effect.node.node.shown = enabled;
    effect.node.node.transform = placement;
    WsTokens data;
    wsEffect(&data, effect);
    return {"effect", name, settings, factory, data, {}};
}

struct BenchEffectWorld {
    BenchPlatform platform;
    std::vector<uint8_t> script;   // the world's nodes read their data from it
    CMode_Game* game = nullptr;
    CFMode_World* world = nullptr;
    CFCamera* camera = nullptr;

    // The factories are registered, and `ready` (when given) run, before the world is read.
    BenchEffectWorld(const WsWorld& source, std::initializer_list<std::pair<const char*, TFNodeFactory>> factories,
                     void (*ready)() = nullptr, bool asLevel = false)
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
        if (asLevel) {
            auto* level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
            game->m_pLevelWorld = level;
            game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
            world = level;
        } else {
            world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        }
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
        game->m_pLevelWorld = nullptr;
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
