// The hint camera in the demo disc's camera test level ("tests\cameralevel"),
// whose walls, pillar, overhang and hut are one collision mesh built from
// glTF: a stand-in target, its point 100 above the floor, is moved along a
// path and the camera updated frame by frame; then a stand-in hero reads
// the first pad, which a pad script drives. The level's props show the same
// shapes in flat colours: chosen frames, drawn headless through the hint
// camera, match stored pictures (GULPO_UPDATE_PICTURES=1 stores them anew).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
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
#include "feCore/CFCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// The props' colours as the ambient of 60 alone lights them, each channel
// x 60 / 128 rounded, and the frame's black where nothing is drawn.
constexpr int kOverhang[3] = {28, 38, 94}, kFloor[3] = {42, 70, 38}, kWall[3] = {70, 52, 38}, kBlack[3] = {};

// A pixel of the frame left by the last shot, and its colour worked out by hand.
struct Seen {
    int x, y;
    const int* colour;
};
void ExpectSeen(std::initializer_list<Seen> seen)
{
    for (const Seen& at : seen)
        ExpectPixelByHand(at.x, at.y, at.colour[0], at.colour[1], at.colour[2]);
}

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

    // One frame of the level drawn through the hint camera, checked against
    // the stored picture under cameras/; the frame stays in the EFB, not
    // flipped, for checks by hand (the next shot flips it away, clearing the
    // EFB, first). The level has no camera context here: the hint camera is
    // the current camera for the frame only.
    void Shoot(const char* stored)
    {
        DrawThrough(camera);
        bCheckPicture(std::string("cameras/") + stored, 2);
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
    Shoot("follow.png");
    // The camera, pitched 19.83 degrees down, sees the overhang (x from -600
    // to 600, 150 to 190 high, z from -1600 to -1200) ahead. The horizontal
    // field of view is 70 degrees, at 4:3 the vertical one's half-tangent is
    // tan 35 x 0.75 = 0.52515 over 224 rows; a point at angle t above the
    // view's axis falls on row 224 - 224 tan t / 0.52515. Down the middle
    // (column 256): the overhang's far top edge, 2.97 degrees below the
    // eye's level (266.43 - 190 = 76.43 down over 1475.51), on row 94.7;
    // its near bottom edge (116.43 over 1075.51, 6.18 degrees) on 120.4.
    // Above it the sight line runs through the doorway and over the floor's
    // far end (z = -3000, on row 113.4, hidden): nothing, the frame's black.
    // Below it, the floor beyond, under the overhang. The overhang's near
    // right corner at its mid-height (600 across at a depth of 1070.24)
    // falls on column 466.0, the doorway's wall beyond it. The ambient of 60
    // alone lights the faces.
    ExpectSeen({{256, 93, kBlack},
                {256, 96, kOverhang},
                {256, 119, kOverhang},
                {256, 122, kFloor},
                {464, 112, kOverhang},
                {468, 112, kWall}});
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
    bool shot = false;
    float closest = 0.0f, farthest = 1000.0f;   // to the wall
    for (int frame = 0; frame < 60; frame++) {
        Walk(0.0f, 0.0f, 1);
        const float z = camera->fTransform->fPosition[2];
        closest = std::max(closest, z);
        farthest = std::min(farthest, z);
        if (camera->m_flags & HINTCAMFLAG_COLLIDED) {
            stops++;
            EXPECT_NEAR(z, 249.0f, 0.01f) << frame;
            if (!shot)
                Shoot("wall.png");
            shot = true;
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
    Shoot("pillar.png");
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

// A target placed 373 away (a teleport, as a conversation places the hero)
// did not move: the camera keeps no movement from the jump, the look-ahead
// eases to nothing, and the walk after it is the movement it leads by.
TEST_F(HintCameraLevel, APlacedTargetsJumpIsNoMovement)
{
    lookAt.m_movementRadius = 3.0f;   // as a character's
    StartAt(0.0f, -600.0f);
    Walk(0.0f, -4.0f, 30);
    EXPECT_EQ(camera->m_lastMovement[2], -4.0f);
    const float placed[4] = {211.5f, kHeight + 4.4f, -720.0f - 306.8f, 1.0f};   // 372.7 from (0, 100, -720)
    target.SetPosition(placed);
    lookAt.m_placed = 1;
    camera->Update(0.0f);
    EXPECT_EQ(lookAt.m_placed, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(camera->m_lastMovement[i], 0.0f) << i;
        EXPECT_EQ(camera->m_previousTargetPosition[i], placed[i]) << i;
    }
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_TARGETMOVEDFAR);
    Walk(0.0f, 0.0f, 120);
    EXPECT_LT(bmVectorLen(camera->m_lookAhead.m_value), 0.1f);
    Walk(0.0f, -4.0f, 10);
    EXPECT_EQ(camera->m_lastMovement[0], 0.0f);
    EXPECT_FLOAT_EQ(camera->m_lastMovement[2], -4.0f);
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
    Shoot("behind.png");

    camera->m_flags |= HINTCAMFLAG_FIRSTPERSONALLOWED;   // as an idle state does
    Play("triggers=0,255", 20);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    Play("triggers=0,255", 45);
    EXPECT_NEAR(camera->fTransform->fPosition[1], 120.0f, 1e-3f) << "in the eyes";
    Shoot("firstperson.png");
    // The eye at (0, 120, -600) looks level along -z. The doorway's wall,
    // its near face 1390 ahead: its top (480 above the eye) on row 224 - 224
    // x 480 / 1390 / 0.52515 = 76.7, its foot on 260.8, the doorway's sides
    // (200 either way) on columns 256 -+ 256 x 200 / 1390 / tan 35 = 203.4
    // and 308.6. Through the doorway the floor ends 2400 ahead, on row
    // 245.3. The overhang, 30 to 70 above the eye, crosses the view from
    // row 174 (its near top edge, 70 over 600) down its front and its
    // underside, seen from below, to 211.2 (its far underside edge, 30 over
    // 1000).
    ExpectSeen({{100, 74, kBlack},
                {100, 79, kWall},
                {100, 258, kWall},
                {100, 263, kFloor},
                {201, 150, kWall},
                {206, 150, kBlack},
                {311, 150, kWall},
                {256, 243, kBlack},
                {256, 248, kFloor},
                {256, 172, kBlack},
                {256, 176, kOverhang},
                {256, 209, kOverhang},
                {256, 214, kBlack}});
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
