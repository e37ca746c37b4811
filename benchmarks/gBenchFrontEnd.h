// The front end over the demo disc for the benchmarks: the engine, the root
// game mode and a front-end world with its screens.
#pragma once
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "Platform/plDisc.h"
#include "bBenchPlatform.h"
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFProperty.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frRuntime.h"

// The engine and the root game mode over the demo disc, a front-end world
// loaded (below `path`: "tests" for the fixtures, "" for the game's own) and
// its screens made.
struct BenchFrontEnd {
    // Declared first, so it is constructed before the constructor's body runs and destroyed after
    // the destructor's body has ended, outlasting the engine between them.
    BenchPlatform platform;
    CMode_Game* game = nullptr;
    // Not deleted directly at teardown: the destructor flushes the mode stack it was pushed on and
    // clears the game mode's pointer to it.
    CGameMode_FrontEndWorld* world = nullptr;

    explicit BenchFrontEnd(const char* name = "frontendcrowd", const char* path = "tests")
    {
        plDiscSetRoot(DEMO_DISC_PATH);
        // Comes before every placement new below, and its counterpart bkShutdown is the
        // destructor's last call. The size 32 << 20 is 33,554,432.
        bkInit(nullptr, 32 << 20, 0);
        bdOpenDisplay(512, 448, 32, 32, 0);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        fePackageHandler = new ("File", 0, BALLOC_ENGINE) CFPackageHandler;
        fePackageHandler->fInitialise();
        feRegisterClientClasses();
        bkSetLanguage(BLANGUAGE_US);
        fePackageHandler->SetMasterPackage("allpaks");
        feInitPropertyHandler(256);
        // The same step in two units, one sixtieth of a second, so the two must change together.
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        world = new ("File", 0, BALLOC_GAME) CGameMode_FrontEndWorld(name);
        world->SetWorld(name, path, nullptr);
        game->m_pFrontEndWorld = world;
        feModeStack->Push(world, nullptr);
        feModeStack->fRunActionQueue();
        // Loading is spread over frames, so the engine is stepped by hand until the world reports
        // itself loaded. The cap of 400 steps, about 6.7 seconds of game time at 1/60 each, bounds
        // the loop if it never does.
        for (int frame = 0; frame < 400 && !world->m_loaded; frame++) {
            feModeStack->Poll(0);
            fePackageHandler->fUpdate();
            bdFlip(0, 0, 0, 127, 1);
            // Yields until the background worker is idle, so the next poll starts with no loading
            // work still in progress.
            while (!bIsBkgWorkerIdle())
                OSYieldThread();
        }
        // The manager is given the loaded world before it makes the panels, so this has to follow
        // the loading loop.
        game->m_pFrontEndManager->SetAssociatedWorld(world);
        game->m_pFrontEndManager->LoadPanels(true);
        feModeStack->fRunActionQueue();
    }
    ~BenchFrontEnd()
    {
        feClientExitMainLoop();
        // The stack is emptied while the game mode, the package handler and the resource handler
        // still exist; they are deleted further down.
        feModeStack->fFlushNow(1, nullptr);
        // Cleared before the delete so that the game mode's destructor finds no front-end world.
        game->m_pFrontEndWorld = nullptr;
        delete game;
        feShutdownPropertyHandler();
        feClientShutdown();
        frShutdownRuntime();
        fePackageHandler->fShutdown();
        delete fePackageHandler;
        // Each global is nulled once its object is gone, leaving no dangling pointer for a later
        // fixture in the same process.
        fePackageHandler = nullptr;
        delete feResourceHandler;
        feResourceHandler = nullptr;
        delete feModeStack;
        feModeStack = nullptr;
        delete feSystem;
        feSystem = nullptr;
        bdCloseDisplay();
        bkShutdown();
    }
    // The started screen of the number, its panels active; null when it was not made.
    CFrontEnd_Component* Started(int n) const
    {
        CFrontEnd_Component* screen = game->m_pFrontEndManager->GetComponent(n);
        if (!screen)
            return nullptr;
        game->m_pFrontEndManager->StartPanel(n);
        // Runs what starting the screen may have queued before its panels are touched.
        feModeStack->fRunActionQueue();
        for (int i = 0; i < screen->m_panelCount; i++) {
            screen->m_panels[i]->SetVisible(true);
            // All the screen's panels are activated with the one selection set that the screen
            // holds.
            screen->m_panels[i]->SetActive(true, screen->m_pSelectionSet);
        }
        return screen;
    }
};
