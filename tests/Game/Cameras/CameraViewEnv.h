// What a play level's test sees through the game's cameras: the stream
// handler and the camera manager started, a frame as the game runs it with
// the root mode's managers, the camera of a camera node,
// the camera context's active camera and its eye, the eye's bearing from the
// hero, and a frame drawn and checked against a stored picture.
#pragma once
#include <cmath>
#include <string>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Game/DemoLevelEnv.h"
#include "bDisplay/bDisplay.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFTransform.h"

struct CameraView {
    // The stream handler made and the root mode's camera manager started, with the camera context every
    // level world looks through made as the game's start makes it (the root mode here came before the
    // engine's camera classes); the camera manager deletes it.
    void StartViews(CMode_Game* game)
    {
        streams = new CFStreamHandler;
        feStreamHandler = streams;
        streams->fInitialise();
        cameras = game->m_pCameraManager;
        if (!cameras->m_pCameraContext)
            cameras->m_pCameraContext = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
        cameras->Initialise();
    }
    // The stream handler gone, after the game's tear-down and before the kernel's: its buffers go back
    // to the heap.
    void StopStreams()
    {
        delete streams;
        streams = nullptr;
        feStreamHandler = nullptr;
    }
    // One frame as the game runs it: the pads read, the root mode's managers (music, cutscenes, cameras, the
    // fade, then the steps given), the clock and the streams, then the level's frame, which draws through
    // the camera context's active camera.
    template <class Steps>
    void GameFrame(CMode_Game* game, Steps steps)
    {
        biReadDevices(1.0f / 60.0f);
        game->m_controllers.Update();
        game->m_pMusicManager->Update();
        game->m_pCutsceneManager->Update(1.0f);
        cameras->Update();
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        steps();
        plClockAdvance(OSTime(OS_TIMER_CLOCK / 60));
        streams->fUpdate();
        DemoLevelEnv::Frame();
    }
    // The camera of the level's camera node of the name, as the class; null when missing or of another class.
    template <class Camera = CCamera>
    Camera* CameraOf(const char* node) const
    {
        auto* camera = dynamic_cast<CWorldNodeCamera*>(level->FindNode(node, nullptr, 1));
        return camera ? dynamic_cast<Camera*>(camera->m_pCamera) : nullptr;
    }
    CFCamera* Active() const { return cameras->m_pCameraContext->fActiveCamera; }
    const float* Eye() const { return Active()->fTransform->fPosition; }
    // The bearing of the eye from the hero, radians about y (0 along +z).
    float Bearing() const
    {
        const float* at = hero->fTransform->fPosition;
        return std::atan2(Eye()[0] - at[0], Eye()[2] - at[2]);
    }
    // One frame drawn, the flip first, so that it stays in the EFB for checks; checked against the stored
    // picture of the path (under the test data's folder).
    static void Shoot(const std::string& stored)
    {
        bdFlip(0, 0, 0, 127, 1);
        feModeStack->Poll(0);
        bCheckPicture(stored, 2);
    }

    CFStreamHandler* streams = nullptr;
    CCameraManager* cameras = nullptr;
    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
};

// A demo level with its hero played through the game's cameras, the music manager started.
struct ViewedHeroLevel : DemoLevelEnv, CameraView {
    // The music package loaded before the level, when there is one; none here.
    virtual const char* MusicPackage() const { return nullptr; }
    // The views started, the music package loaded and the music manager started, the level of the name
    // loaded from the folder with its hero, its current room and the camera node of the name; the pads on.
    void LoadViewedLevel(const char* world, const char* folder, const char* room, const char* cameraName,
                         CFWorldNodeCamera** camera)
    {
        StartViews(game);
        music = game->m_pMusicManager;
        if (MusicPackage()) {
            ASSERT_EQ(music->LoadMusicPackage(MusicPackage()), 1) << log;
        }
        music->Initialise();
        level = LoadHeroLevel(world, folder, room, cameraName, &hero, camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        game->m_controllers.Enable(true);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        if (MusicPackage())
            music->UnloadMusicPackage(MusicPackage());
        music->Shutdown();
        cameras->Shutdown();
        EndGame();
        StopStreams();
        DemoDiscEnv::TearDown();
    }

    CMusicManager* music = nullptr;
};

// A demo level of "levels\demo" played through the game's cameras, with the cutscenes' speech package
// loaded (its cutscenes speak from it).
struct SpeakingHeroLevel : ViewedHeroLevel {
    const char* MusicPackage() const override { return "music\\cutscenes"; }
    void LoadSpeakingLevel(const char* world, const char* room, const char* cameraName, CFWorldNodeCamera** camera)
    {
        LoadViewedLevel(world, "levels\\demo", room, cameraName, camera);
    }
};
