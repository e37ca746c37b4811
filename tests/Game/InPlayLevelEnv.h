// A demo level in play as the game holds it: the in-game menus loaded first,
// the level over "S1", the HUD started over it, the level current with the
// in-game menus' flag, its room and camera chosen; frames played as the game
// plays them.
#pragma once
#include <gtest/gtest.h>

#include "Cameras/CCameraManager.h"
#include "Effects/CEffectManager.h"
#include "Game/DemoLevelEnv.h"

struct InPlayLevelEnv : DemoLevelEnv {
    // Loads the menus and the level (BeforeLevel between them) and starts the HUD; the room and camera named.
    void LoadInPlay(const char* name, const char* folder, const char* room, const char* cameraName)
    {
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        ASSERT_NE(LoadMenus("InGameMenus"), nullptr) << log;
        BeforeLevel();
        level = LoadLevel(name, folder);
        ASSERT_NE(level, nullptr);
        game->m_pCurrentWorld = level;
        // The HUD started over the level, as the game starts it.
        game->InitMenus();
        feModeStack->fRunActionQueue();
        ASSERT_NE(game->m_pHud, nullptr);
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;   // as in play: the hero reads the pad
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, room));
        camera = Get<CFWorldNodeCamera>(level, cameraName);
        ASSERT_NE(camera, nullptr);
        game->m_pCameraManager->Initialise();
    }
    // What a fixture needs in place before the level loads; nothing here.
    virtual void BeforeLevel() {}
    void TearDown() override
    {
        game->m_pCameraManager->Shutdown();
        game->m_pHud = nullptr;
        game->m_pCurrentWorld = game->m_pLevelWorld = nullptr;
        DropMenus();
        AfterLevel();
        game->m_pStaticWorld = nullptr;
        delete game->m_pEffectManager;
        game->m_pEffectManager = nullptr;
        DemoLevelEnv::TearDown();
    }
    // What a fixture gives back once the level and the menus are gone; nothing here.
    virtual void AfterLevel() {}
    // A frame as the game runs it: the pads, the game's managers and fade, then the worlds through the camera,
    // the stack's queued actions and the menus' vertex buffer.
    void GameFrame()
    {
        biReadDevices(1.0f / 60.0f);
        game->m_controllers.Update();
        game->UpdateManagers();
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        FrameThrough(camera->fCamera);
        feModeStack->fRunActionQueue();
        feSystem->f3DVertexBuffer.Flip();
    }

    CGameMode_World* level = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};
