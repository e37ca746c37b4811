// The demo disc's worlds loaded in the game's world modes as the game-state
// machine loads them: the static world "S1" and a level over it, with the
// game's classes and node factories and a root game mode (not pushed).
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "DemoDiscEnv.h"
#include "Platform/plPad.h"
#include "Platform/plOS.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "feCore/CFProperty.h"
#include "feCore/fSystemVars.h"
#include "bInput/bInput.h"
#include "bKernel/bBkgLoad.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "TestPaths.h"

// The first frame at which something held, -1 while it has not.
struct FirstFrame {
    int frame = -1;
    void Note(bool now, int at)
    {
        if (now && frame < 0)
            frame = at;
    }
};

// The game's classes and node factories over the demo disc, with a root game
// mode (not pushed) and a frame of a sixtieth of a second.
struct DemoLevelEnv : DemoDiscEnv {
    void SetUp() override
    {
        DemoDiscEnv::SetUp();
        feRegisterClientClasses();
        bkSetLanguage(BLANGUAGE_US);
        ASSERT_TRUE(fePackageHandler->SetMasterPackage("allpaks"));
        fePackageHandler->fMemoryMargin = 0;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        // The root mode draws the noise tables from the program's random
        // sequence: it starts where a fresh program's does, whatever tests
        // ran before in this process.
        bHoldRand = 1;
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
    }
    void TearDown() override
    {
        EndGame();
        DemoDiscEnv::TearDown();
    }
    // Takes the game and the engine's client down, the kernel left running for
    // what a fixture still has to give back to it.
    void EndGame()
    {
        game->m_pLevelWorld = nullptr;
        feModeStack->fFlushNow(1, nullptr);
        delete game;
        feClientShutdown();
        frShutdownRuntime();
    }

    // One frame: the modes update, the packages load (waiting for the loader's thread).
    static void Frame()
    {
        feModeStack->Poll(0);
        fePackageHandler->fUpdate();
        bdFlip(0, 0, 0, 127, 1);
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
    // One frame (see Frame) with the camera current for it.
    static void FrameThrough(CFCamera* camera)
    {
        CFCamera* const saved = fCurrentCamera;
        fCurrentCamera = camera;
        camera->SetupView(nullptr);
        Frame();
        fCurrentCamera = saved;
    }
    // A frame of the level through the camera with the root mode's fade and checkpoint steps. The screen
    // fade's set is not pushed here: its fill moves as the set's update would move it.
    void CheckpointFrameThrough(CFCamera* camera)
    {
        FrameThrough(camera);
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        game->UpdateCheckpoints();
    }
    // Frames as the game runs them, each through the camera: the pads read, then the level's frame, in
    // which the hero reads them.
    void PadFramesThrough(CFCamera* camera, int frames)
    {
        for (int frame = 0; frame < frames; frame++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            FrameThrough(camera);
        }
    }
    // One frame drawn through the camera, the flip first, so that it stays in the EFB for checks.
    static void DrawThrough(CFCamera* camera)
    {
        bdFlip(0, 0, 0, 127, 1);
        CFCamera* const saved = fCurrentCamera;
        fCurrentCamera = camera;
        camera->SetupView(nullptr);
        feModeStack->Poll(0);
        fCurrentCamera = saved;
    }
    // Pushes the world, made to load the named world (from the disc's
    // folder, when given), and runs frames until it is loaded (at most 200).
    static void PushAndLoad(CBaseWorld* world, const char* name, const char* folder = "")
    {
        world->SetWorld(name, folder, nullptr);
        feModeStack->Push(world, nullptr);
        feModeStack->fRunActionQueue();
        for (int frame = 0; frame < 200 && !world->m_loaded; frame++)
            Frame();
    }
    // The level world of the named world (from the disc's folder, when
    // given) pushed over the static world "S1", each loaded as the
    // game-state machine loads them; null when either did not load.
    CGameMode_World* LoadLevel(const char* name, const char* folder = "")
    {
        auto* s1 = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
        PushAndLoad(s1, "S1");
        game->m_pStaticWorld = s1;   // where the hero finds his face's attachments
        auto* level = new ("File", 0, BALLOC_GAME) CGameMode_World(s1, 0, "CFModeStackEntry_World");
        game->m_pLevelWorld = level;
        PushAndLoad(level, name, folder);
        EXPECT_EQ(s1->m_loaded, 1) << log;
        EXPECT_EQ(level->m_loaded, 1) << log;
        return s1->m_loaded && level->m_loaded ? level : nullptr;
    }
    // A level the hero plays in: loaded as LoadLevel does, made the game's current world with the in-game
    // menus, its room made current; the hero (the current character) and the named camera, each null when
    // missing. Null when the level did not load.
    CGameMode_World* LoadHeroLevel(const char* name, const char* folder, const char* room, const char* cameraName,
                                   CPropGulpo** hero, CFWorldNodeCamera** camera)
    {
        CGameMode_World* level = LoadLevel(name, folder);
        *hero = nullptr;
        *camera = nullptr;
        if (!level)
            return nullptr;
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        *hero = dynamic_cast<CPropGulpo*>(CCharacterManager::CurrentCharacter());
        *camera = dynamic_cast<CFWorldNodeCamera*>(level->FindNode(cameraName, nullptr, 1));
        level->SetCurrentRoom(dynamic_cast<CFWorldNodeRoom*>(level->FindNode(room, nullptr, 1)));
        return level;
    }
    // The game's menus (a front-end world, "InGameMenus" or "MuseumMenus") loaded beside the level as the game
    // holds them in play, their panels loaded; null when they did not load. DropMenus gives them back.
    CGameMode_FrontEndWorld* LoadMenus(const char* name)
    {
        feInitPropertyHandler(256);
        feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, FSYSVAR_VERTS3D_VAL);
        menus = new ("File", 0, BALLOC_GAME) CGameMode_FrontEndWorld(name);
        PushAndLoad(menus, name);
        if (!menus->m_loaded)
            return nullptr;
        game->m_pFrontEndWorld = menus;
        game->m_pFrontEndManager->SetAssociatedWorld(menus);
        game->m_pFrontEndManager->LoadPanels(true);
        return menus;
    }
    // Flushes the mode stack (the menus and the worlds with it) and gives back what LoadMenus took.
    void DropMenus()
    {
        feModeStack->fFlushNow(1, nullptr);
        game->m_pFrontEndWorld = nullptr;
        if (menus) {
            feShutdownPropertyHandler();
            feSystem->f3DVertexBuffer.Destroy();
            menus = nullptr;
        }
    }
    // The number of nodes of the type in every sector of the world.
    static int Count(const CFMode_World* world, int type)
    {
        int count = 0;
        for (int s = 0; s < world->fSectorCount; s++)
            count += world->fSectors[s]->fTypeCounts[type];
        return count;
    }
    template <class Node>
    static Node* Get(const CFMode_World* world, const char* name)
    {
        return dynamic_cast<Node*>(const_cast<CFMode_World*>(world)->FindNode(name, nullptr, 1));
    }

    // The character put down standing at the point, still, as a warp puts it.
    static void PlaceStanding(CFWorldNodeSimulationObject* character, float x, float z, float y = 0.0f)
    {
        const float at[4] = {x, y, z, 1.0f};
        for (CFTransform* t : {character->fTransform, character->fNextTransform})
            if (t)
                t->SetPosition(x, y, z);
        if (_TBBody* body = character->fGetBody()) {
            bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
            bmVectorZero(body->velocity);
        }
    }

    // Plays the pad file of the test data folder (its frame 0 the next frame: the file's frames count from
    // there, not from the program's start) on the game's controllers.
    void PlayPadFile(const std::string& path)
    {
        std::ifstream file(std::string(GULPO_TEST_DATA_DIR) + "/" + path);
        ASSERT_TRUE(file) << path;
        PlayPadScript(file);
    }
    // Plays a pad script given as text, its frame 0 the next frame, as PlayPadFile does.
    void PlayPadText(const std::string& script)
    {
        std::istringstream text(script);
        PlayPadScript(text);
    }
    void PlayPadScript(std::istream& file)
    {
        const uint32_t base = plRetraceCount();
        std::string text, line;
        while (std::getline(file, line)) {
            std::istringstream words(line);
            uint32_t frame = 0;
            std::string rest;
            if (words >> frame && std::getline(words, rest))
                line = std::to_string(base + frame) + rest;
            text += line + "\n";
        }
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(text, error)) << error;
        game->m_controllers.Enable(true);
    }

    CMode_Game* game = nullptr;
    CGameMode_FrontEndWorld* menus = nullptr;   // LoadMenus's
};

// Zarvos Pit loaded over "S1" with the hero in its Pit room, seen through the
// traversal stretch's camera.
struct ZarvosHeroLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadHeroLevel("Zarvos_Pit", "", "Pit", "TrvCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};
