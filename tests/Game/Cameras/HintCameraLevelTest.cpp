// The hint camera in the demo disc's camera test level ("tests\cameralevel"),
// whose walls, pillar, overhang and hut are one collision mesh built from
// glTF: a stand-in target, its point 100 above the floor, is moved along a
// path and the camera updated frame by frame; then a stand-in hero reads
// the first pad, which a pad script drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManagerPlaceholder.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Game/DemoLevelEnv.h"
#include "Platform/plPad.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct HintCameraLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // As LoadLevel does, the level from the disc's folder "tests".
        auto* s1 = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
        PushAndLoad(s1, "S1");
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(s1, 0, "CFModeStackEntry_World");
        game->m_pLevelWorld = level;
        level->SetWorld("cameralevel", "tests", nullptr);
        feModeStack->Push(level, nullptr);
        feModeStack->fRunActionQueue();
        for (int frame = 0; frame < 200 && !level->m_loaded; frame++)
            Frame();
        ASSERT_EQ(level->m_loaded, 1) << log;
        game->m_pCurrentWorld = level;
        level->fCurrentRoom = Get<CFWorldNodeRoom>(level, "Near");
        ASSERT_NE(level->fCurrentRoom, nullptr);
        level->fCurrentSector = level->fCurrentRoom->fSector;
        auto* physics = Get<CFWorldNodeSimulation>(level, "Physics");
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(physics->fHasSimulation());
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
        camera->m_pCameraManager = &context;
    }
    void TearDown() override
    {
        if (camera) {
            camera->m_pCameraManager = nullptr;
            camera->Release();
        }
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The target stands at the point, facing -z, the camera reset behind it.
    void StartAt(float x, float z)
    {
        const float at[4] = {x, kHeight, z, 1.0f};
        target.SetPosition(at);
        camera->ResetCamera();
    }
    // The target steps by (dx, dz) a frame for the frames, the camera following.
    void Walk(float dx, float dz, int frames)
    {
        for (int i = 0; i < frames; i++) {
            const float* at = target.fPosition;
            const float next[4] = {at[0] + dx, at[1], at[2] + dz, 1.0f};
            target.SetPosition(next);
            camera->Update(0.0f);
        }
    }

    static constexpr float kHeight = 100.0f;
    CGameMode_World* level = nullptr;
    FP_CCollisionSystem collision;
    FP_CCameraManager context;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* camera = nullptr;
};

TEST_F(HintCameraLevel, TheCameraFollowsAtRowZerosDistanceAndPitch)
{
    // Row 0 at its default pitch 19.83 degrees lies between its low pitch
    // 5.71 (distance 300) and high pitch 21.8 (distance 500): the camera sits
    // 300 + 200 x 14.12 / 16.09 = 475.51 behind and 475.51 x tan 19.83 =
    // 171.48 above the look-at point. Row 0 lowers that point towards the
    // ground (altitude 0) by 1% of the camera's distance, sqrt(475.51^2 +
    // 171.48^2) = 505.49: 100 - 5.05 = 94.95, so the camera settles at 266.43.
    StartAt(0.0f, -600.0f);
    Walk(0.0f, 0.0f, 300);
    const float* eye = camera->fTransform->fPosition;
    EXPECT_NEAR(eye[0], 0.0f, 0.01f);
    EXPECT_NEAR(eye[1], 266.43f, 0.05f);
    EXPECT_NEAR(eye[2], -600.0f + 475.51f, 0.05f);
    EXPECT_NEAR(camera->m_reference.m_value[1], 94.95f, 0.05f);
    // Walking on along -z the camera keeps its pitch and stays behind.
    Walk(0.0f, -2.0f, 300);
    EXPECT_NEAR(camera->m_pitch, 19.83f * HINTCAM_DEGREES, 1e-4f);
    EXPECT_NEAR(eye[0], 0.0f, 0.01f);
    EXPECT_GT(eye[2] - target.fPosition[2], 400.0f);
}

TEST_F(HintCameraLevel, WalkingBackwardsPressesTheCameraAgainstTheWallOneUnitOff)
{
    // The wall's face is at z = 300: each time the sphere (radius 50) meets
    // it, its centre stops 50 + 1.0 in front, at 249; between the stops it
    // creeps back towards its goal, never touching (below 250).
    StartAt(0.0f, -600.0f);
    Walk(0.0f, 5.0f, 120);   // to z = 0: the camera's goal is 175 into the wall
    int stops = 0;
    float closest = 0.0f, farthest = 1000.0f;   // to the wall
    for (int frame = 0; frame < 60; frame++) {
        Walk(0.0f, 0.0f, 1);
        const float z = camera->fTransform->fPosition[2];
        closest = std::max(closest, z);
        farthest = std::min(farthest, z);
        if (camera->m_flags & HINTCAMFLAG_COLLIDED) {
            stops++;
            EXPECT_NEAR(z, 249.0f, 0.01f) << frame;
        }
    }
    EXPECT_GT(stops, 0);
    EXPECT_LT(closest, 250.0f);
    EXPECT_GT(farthest, 249.0f - 0.01f);
}

TEST_F(HintCameraLevel, ThePillarTurnsTheCameraAwayUntilEveryRayIsClear)
{
    // The pillar stands 20 to the right of the line from the target to the
    // camera, 200 behind the target: the right ray is blocked; one turn of
    // 0.04 clears the goal's, and the camera eases round after it.
    StartAt(-1500.0f, 0.0f);
    Walk(0.0f, 0.0f, 1);
    EXPECT_EQ(camera->m_blockedSide, int(HINTCAMPOS_RIGHT));
    Walk(0.0f, 0.0f, 60);
    EXPECT_NEAR(camera->m_yaw, 0.04f, 1e-5f);
    for (const FP_CLineOfSightData& ray : camera->m_rays)
        EXPECT_EQ(ray.m_clear, 1);
    EXPECT_EQ(camera->m_blockedSide, int(HINTCAMPOS_NONE));
}


TEST_F(HintCameraLevel, ATargetShutInTheHutResetsTheCameraAfter80BlockedSixtieths)
{
    // Every ray leaves the hut's inside through a wall or the roof. The
    // target paces to and fro, 5 a sixtieth: a moving target's camera checks
    // its rays every frame.
    StartAt(1750.0f, -1500.0f);
    auto pace = [&](int frames) {
        for (int i = 0; i < frames; i++)
            Walk(i % 2 ? -5.0f : 5.0f, 0.0f, 1);
    };
    pace(81);   // the first frame's rays count from the second
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_ALLRAYSBLOCKED);
    EXPECT_NEAR(camera->m_blockedTime, 80.0f, 1e-3f);
    EXPECT_EQ(context.m_pPreviousCamera, nullptr) << "80 is not more than 80";
    pace(1);
    EXPECT_EQ(context.m_pPreviousCamera, camera) << "reset";
}

// The pad on the camera: a stand-in hero, the current character, standing
// where the target is and reading the first pad, which a pad script drives.
struct HintCameraLevelPad : HintCameraLevel {
    void SetUp() override
    {
        HintCameraLevel::SetUp();
        if (HasFatalFailure())
            return;
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->SetCurrentCharacter(hero);
        game->m_controllers.Enable(true);
        hero->m_pController = &game->m_controllers;
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        delete manager;
        delete hero;
        HintCameraLevel::TearDown();
    }
    // The hero on the floor under the target's point.
    void Place(float x, float z)
    {
        StartAt(x, z);
        const float feet[4] = {x, 0.0f, z, 1.0f};
        hero->fTransform->SetPosition(feet);
    }
    // The pad as the script line has it from now on, for the frames of input and update.
    void Play(const char* pad, int frames)
    {
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(std::string("0 0 ") + pad + "\n", error)) << error;
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            camera->Input(1.0f);
            camera->Update(0.0f);
        }
    }

    CTestPlayableCharacter* hero = nullptr;
    CCharacterManager* manager = nullptr;
};

TEST_F(HintCameraLevelPad, ATapOfRSwingsBehindAndAHoldWhileIdleEntersFirstPersonUnlessTheEyeIsBlocked)
{
    Place(0.0f, -600.0f);
    // The C-stick, channels 2 and 3: full right turns 2 degrees a sixtieth,
    // the yaw decreasing; 10 sixtieths make 20 degrees.
    Play("cstick=127,0", 10);
    EXPECT_NEAR(std::remainder(camera->m_yaw + 20.0f * HINTCAM_DEGREES, 2.0f * BM_PI), 0.0f, 0.01f) << camera->m_yaw;
    Play("cstick=0,0", 1);

    camera->ResetCameraToYAngle(1.0f);
    Play("triggers=0,255", 3);   // R, channel 12, a tap
    Play("triggers=0,0", 1);
    EXPECT_EQ(camera->m_yawRequest.m_active, 1) << "a tap asks for the view behind";
    Play("triggers=0,0", 240);
    EXPECT_NEAR(camera->m_yaw, 0.0f, 1e-3f) << "swung round behind";
    EXPECT_NEAR(camera->fTransform->fPosition[0], 0.0f, 1.0f);

    camera->m_flags |= HINTCAMFLAG_FIRSTPERSONALLOWED;   // as an idle state does
    Play("triggers=0,255", 20);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    Play("triggers=0,255", 45);
    EXPECT_NEAR(camera->fTransform->fPosition[1], 120.0f, 1e-3f) << "in the eyes";
    camera->ExitFirstPerson();
    Play("triggers=0,0", 2);   // the way out blends back while R is up
    EXPECT_EQ(camera->m_firstPersonBlend, 0.0f);

    // Under the overhang (its underside at 150) the eye at 120 has no room
    // for the sphere.
    Place(0.0f, -1400.0f);
    camera->m_lookButtonTime = 0.0f;
    Play("triggers=0,255", 30);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
}

}   // namespace
