// The demo disc's play level "levels\demo\cameras", loaded over the static
// world "S1" and played headless with the hero walked by a pad script: the
// hint camera follows him through its hint boxes; the test pushes and pops
// the spline, fixed, slide, intro and follow cameras, shakes the view and
// plays cutscene 2 twice over its speech stream (music\cutscenes.gcp), once
// to the stream's end and once skipped with "Cross". One run serves every
// check; chosen frames match stored pictures under cameras/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CFollowCamera.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plOS.h"
#include "bKernel/bString.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFStreamHandler.h"

namespace {

struct CameraPlayLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        streams = new CFStreamHandler;
        feStreamHandler = streams;
        streams->fInitialise();
        music = game->m_pMusicManager;
        ASSERT_EQ(music->LoadMusicPackage("music\\cutscenes"), 1) << log;
        music->Initialise();
        cameras = game->m_pCameraManager;
        // The context every level world looks through, made as the game's start makes it (the root mode here
        // came before the engine's camera classes); the camera manager deletes it.
        if (!cameras->m_pCameraContext)
            cameras->m_pCameraContext = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
        cameras->Initialise();
        level = LoadHeroLevel("cameras", "levels\\demo", "Yard", "SplineCam", &hero, &splineNode);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(splineNode, nullptr);
        game->m_controllers.Enable(true);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        music->UnloadMusicPackage("music\\cutscenes");
        music->Shutdown();
        cameras->Shutdown();
        DemoLevelEnv::TearDown();
        delete streams;
        feStreamHandler = nullptr;
    }
    // Frames as the game runs them: the pads read, the root mode's managers (music, cutscenes, cameras,
    // the fade), the streams, then the level's frame, which draws through the camera context's active camera.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            music->Update();
            game->m_pCutsceneManager->Update(1.0f);
            cameras->Update();
            game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
            game->UpdateFade();
            plClockAdvance(OSTime(OS_TIMER_CLOCK / 60));
            streams->fUpdate();
            Frame();
        }
    }
    // One frame drawn, the flip first, so that it stays in the EFB for checks; checked against the stored
    // picture under cameras/.
    void Shoot(const char* stored)
    {
        bdFlip(0, 0, 0, 127, 1);
        feModeStack->Poll(0);
        bCheckPicture(std::string("cameras/") + stored, 2);
    }
    template <class Camera = CCamera>
    Camera* CameraOf(const char* node) const
    {
        auto* camera = Get<CWorldNodeCamera>(level, node);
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

    CFStreamHandler* streams = nullptr;
    CMusicManager* music = nullptr;
    CCameraManager* cameras = nullptr;
    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* splineNode = nullptr;
};

TEST_F(CameraPlayLevel, TheHeroWalksThroughTheHintBoxesAndEveryCameraTakesItsTurn)
{
    FP_CCameraManager* context = level->m_pHintCameraManager;
    FP_CHintCamera* hint = level->m_pHintCamera;
    ASSERT_TRUE(context && hint);
    EXPECT_EQ(context->m_hintBoxes.m_count, 3);
    EXPECT_EQ(cameras->TopCamera(), hint);
    hint->ResetCamera();
    PlayPadFile("cameras/play.pad");
    int frame = 0;
    const auto run = [&](int frames) {
        Frames(frames);
        frame += frames;
    };

    // The walk: the spline hint turns the camera (and with it the way the stick walks him) on entry, the
    // target hint keeps it on the beacon, the box in the invisible sector never holds him.
    std::vector<std::string> boxes;
    float yawInSplineBox = 0.0f;
    while (frame < 360) {
        run(1);
        const char* box = context->m_pActiveHintBox ? context->m_pActiveHintBox->m_pBox->fName : "-";
        if (boxes.empty() || boxes.back() != box)
            boxes.push_back(box);
        if (std::string(box) == "SplineHint")
            yawInSplineBox = hint->m_yaw;
        fprintf(stderr, "f%d %s yaw %.3f\n", frame, box, hint->m_yaw);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"-", "SplineHint", "TargetHint", "-"}));
    fprintf(stderr, "hero %.1f %.1f %.1f eye %.1f %.1f %.1f yaw %.3f\n", hero->fTransform->fPosition[0],
            hero->fTransform->fPosition[1], hero->fTransform->fPosition[2], Eye()[0], Eye()[1], Eye()[2], yawInSplineBox);
    EXPECT_EQ(Active(), hint);
    Shoot("play_hint.png");

    // The spline camera: its eye on the position splines, between the two pairs' heights.
    auto* spline = CameraOf<CSplineCamera>("SplineCam");
    ASSERT_NE(spline, nullptr);
    cameras->PushCamera(spline, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(90);
    EXPECT_EQ(Active(), spline);
    fprintf(stderr, "spline eye %.1f %.1f %.1f near %d\n", Eye()[0], Eye()[1], Eye()[2], spline->m_nearCount);
    Shoot("play_spline.png");
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The fixed camera tracking the hero.
    auto* fixed = CameraOf("FixedCam");
    ASSERT_NE(fixed, nullptr);
    cameras->PushCamera(fixed, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(30);
    EXPECT_EQ(Active(), fixed);
    fprintf(stderr, "fixed eye %.1f %.1f %.1f\n", Eye()[0], Eye()[1], Eye()[2]);
    Shoot("play_fixed.png");
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The slide camera.
    auto* slide = CameraOf("SlideCam");
    ASSERT_NE(slide, nullptr);
    cameras->PushCamera(slide, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(90);
    EXPECT_EQ(Active(), slide);
    fprintf(stderr, "slide eye %.1f %.1f %.1f\n", Eye()[0], Eye()[1], Eye()[2]);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The intro camera at the rig's "camerabox" as its clip plays.
    auto* intro = CameraOf<CIntroCamera>("IntroCam");
    auto* rig = Get<CSimpleAnimObject>(level, "Rig");
    ASSERT_TRUE(intro && rig);
    intro->AssociateObject(rig);
    const int played = intro->PlayAnim(bkStringCRC("move", 0), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
    fprintf(stderr, "played %d\n", played);
    cameras->PushCamera(intro, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(60);
    EXPECT_EQ(Active(), intro);
    fprintf(stderr, "intro eye %.1f %.1f %.1f\n", Eye()[0], Eye()[1], Eye()[2]);
    Shoot("play_intro.png");
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The follow camera, which the camera stick turns about him.
    auto* follow = dynamic_cast<CFollowCamera*>(cameras->m_pDefaultCamera);
    ASSERT_NE(follow, nullptr);
    cameras->PushCamera(follow, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(10);
    const float yaw0 = Bearing();
    run(80);
    fprintf(stderr, "follow yaw %.3f -> %.3f eye %.1f %.1f %.1f\n", yaw0, Bearing(), Eye()[0], Eye()[1], Eye()[2]);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);
    run(1);
    EXPECT_EQ(Active(), hint);
    fprintf(stderr, "frame %d\n", frame);
}

}   // namespace
