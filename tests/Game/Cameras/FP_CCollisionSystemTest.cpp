// The camera's line of sight and collision in a world of two sectors, each
// with its simulation: hits kept by the nearest, the room at a ray's end,
// sweeps that stop in front of a wall and slide, corners, pass-through and
// excluded groups, a point inside a body, and the hero's bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Game/Framework/Worlds/HallAndYardWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "bCollision/bCollisionSpace.h"
#include "bInput/bInput.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldSector.h"

namespace {

struct CameraCollision : HallAndYardWorld {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HallAndYardWorld::SetUp());
        yardRoom = Get<CRoom>("YardRoom");
        ASSERT_EQ(yardRoom->fSector, Sector("Yard"));
        game->m_pCurrentWorld = world;
        world->fCurrentRoom = hallRoom;
        world->fCurrentSector = Sector("Hall");
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
        ASSERT_NE(camera->m_pBody, nullptr);
    }
    void TearDown() override
    {
        if (camera)
            camera->Release();
        game->m_pCurrentWorld = nullptr;
        HallAndYardWorld::TearDown();
    }
    // A box in the sector's simulation (0 Hall, 1 Yard) in the collision group.
    _TBBody* Box(int sector, float x, float y, float z, float hx, float hy, float hz, uint32_t group = 0,
                 SBodyOwner* owner = nullptr)
    {
        _TBBody* body = HallAndYardWorld::Box(sector, x, y, z, hx, hy, hz, owner);
        body->collisionNode->group = group;
        return body;
    }
    FP_CLineOfSightData Ray(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        return {{x0, y0, z0, 1}, {x1, y1, z1, 1}, 0, 0.0f, {0, 0}};
    }

    FP_CCollisionSystem collision;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* camera = nullptr;
    CRoom* yardRoom = nullptr;
};

TEST_F(CameraCollision, ABatchedRayKeepsTheNearestHitOfBothSimulations)
{
    world->fCurrentSector = Sector("Yard");   // the room's simulation, then the sector's
    Box(0, 600, 0, 0, 10, 100, 100);
    Box(1, 300, 0, 0, 10, 100, 100);
    FP_CLineOfSightData rays[2] = {Ray(0, 0, 0, 1000, 0, 0), Ray(0, 500, 0, 1000, 500, 0)};
    collision.LineOfSightMulti(2, rays);
    EXPECT_EQ(rays[0].m_clear, 0);
    EXPECT_NEAR(rays[0].m_fraction, 0.29f, 1e-4f) << "the Yard's wall face at 290, not the Hall's at 590";
    EXPECT_EQ(rays[1].m_clear, 1);
    EXPECT_EQ(rays[1].m_fraction, 1.0f);
}

TEST_F(CameraCollision, ARoomAlsoSearchesTheRoomAtTheRaysEnd)
{
    Box(1, 0, 0, -100, 100, 100, 10);   // in the Yard, beyond the portal
    float from[4] = {0, 0, 150, 1}, to[4] = {0, 0, -200, 1};
    float fraction = 7.0f;
    EXPECT_EQ(collision.LineOfSight(from, to, LOS_EXCLUSION, &fraction, nullptr), 1) << "Hall only";
    EXPECT_EQ(fraction, 7.0f) << "untouched when clear";
    EXPECT_EQ(collision.LineOfSight(from, to, LOS_EXCLUSION, &fraction, hallRoom), 0);
    EXPECT_NEAR(fraction, 240.0f / 350.0f, 1e-4f);
    float near[4] = {0, 0, 120, 1};
    EXPECT_EQ(collision.LineOfSight(from, near, LOS_EXCLUSION, &fraction, hallRoom), 1) << "ends in the Hall";
}

TEST_F(CameraCollision, TheSphereStopsInFrontOfAWallAndSlidesAlongIt)
{
    Box(0, 300, 0, 0, 10, 500, 500);
    float from[4] = {0, 0, 0, 1}, motion[4] = {400, 0, 100, 1}, to[4] = {400, 0, 100, 1}, normal[4];
    ASSERT_EQ(collision.CheckCameraCollision(camera, from, motion, to, normal), 1);
    // The sphere (radius 50) touches at x = 240, a quarter of the way (z = 60);
    // 1.0 back along the normal, then the last 40 of z slide along the wall.
    EXPECT_NEAR(normal[0], -1.0f, 1e-4f);
    EXPECT_NEAR(to[0], 239.0f, 1e-2f);
    EXPECT_NEAR(to[2], 100.0f, 1e-2f);
    EXPECT_EQ(to[3], 1.0f);

    float clear[4] = {0, 0, 0, 1}, away[4] = {-100, 0, 0, 1}, kept[4] = {5, 5, 5, 1};
    EXPECT_EQ(collision.CheckCameraCollision(camera, clear, away, kept, normal), 0);
    EXPECT_EQ(kept[0], 5.0f) << "left as the caller set it";
}

TEST_F(CameraCollision, ACornerStopsTheSphereWithinBothWalls)
{
    Box(0, 300, 0, 0, 10, 500, 500);
    Box(0, 0, 0, 300, 500, 500, 10);
    float from[4] = {0, 0, 0, 1}, motion[4] = {600, 0, 500, 1}, to[4], normal[4];
    ASSERT_EQ(collision.CheckCameraCollision(camera, from, motion, to, normal), 1);
    EXPECT_LE(to[0], 239.0f + 1e-2f);
    EXPECT_LE(to[2], 239.0f + 1e-2f);
    EXPECT_GT(to[0], 200.0f);
    EXPECT_GT(to[2], 200.0f);
}

TEST_F(CameraCollision, PassThroughAndExcludedGroupsDoNotStopTheSphere)
{
    Box(0, 0, 0, 0, 20, 20, 20, CAMERA_PASSTHROUGH_GROUP);
    float point[4] = {0, 0, 0, 1};
    EXPECT_EQ(collision.CheckPointForObstructions(camera, point, 0), 0) << "group 0x20000 never stops it";
    Box(0, 10, 0, 0, 20, 20, 20, LOS_FIRSTPERSON_EXCLUSION);
    EXPECT_EQ(collision.CheckPointForObstructions(camera, point, LOS_FIRSTPERSON_EXCLUSION), 0);
    EXPECT_EQ(collision.CheckPointForObstructions(camera, point, 0), 1) << "a point inside a body";
    float aside[4] = {500, 0, 0, 1};
    EXPECT_EQ(collision.CheckPointForObstructions(camera, aside, 0), 0);
}

TEST_F(CameraCollision, TheBatchsCallbackAnswersNoForTheHero)
{
    CIECGulpo hero;
    CFWorldNode node(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
    node.fEntityClass = &hero;
    SBodyOwner owner = {BODYOWNER_BODY, &node};
    _TBBody* body = Box(0, 0, 0, 0, 1, 1, 1, 0, &owner);
    EXPECT_EQ(FP_CCollisionSystem::LineOfSightCallback(nullptr, body, nullptr, nullptr, nullptr, 0, nullptr), 0);
    node.fEntityClass = nullptr;
    EXPECT_EQ(FP_CCollisionSystem::LineOfSightCallback(nullptr, body, nullptr, nullptr, nullptr, 0, nullptr), 1);
    body->userData = nullptr;
    EXPECT_EQ(FP_CCollisionSystem::LineOfSightCallback(nullptr, body, nullptr, nullptr, nullptr, 0, nullptr), 1);
}

// Four walls round the reference, their faces at the distance.
void WallsAround(CameraCollision& test, float face)
{
    const float centre = face + 10.0f;
    test.Box(0, centre, 0, 0, 10, 500, 1000);
    test.Box(0, -centre, 0, 0, 10, 500, 1000);
    test.Box(0, 0, 0, centre, 1000, 500, 10);
    test.Box(0, 0, 0, -centre, 1000, 500, 10);
}

TEST_F(CameraCollision, TheFirstClearYawIsTakenAtOnce)
{
    float reference[4] = {0, 0, 0, 1};
    EXPECT_EQ(camera->GetGoodResetAngle(0.3f, reference), 0.3f);
    EXPECT_EQ(camera->m_distanceModifier, 1.0f);
}

TEST_F(CameraCollision, BlockedAllRoundTheCameraPullsInToTheClearestView)
{
    // From the reference the tries reach 301.5 + 50 = 351.5 at pitch 0: a
    // face at 140 cuts a straight try at 0.398 and a diagonal one at 0.563.
    WallsAround(*this, 140.0f);
    camera->m_yawRequest.m_active = 1;
    float reference[4] = {0, 0, 0, 1};
    const float yaw = camera->GetGoodResetAngle(0.0f, reference);
    EXPECT_NEAR(yaw, BM_PI / 4.0f, 1e-5f);
    EXPECT_NEAR(camera->m_distanceModifier, 140.0f * 1.4142136f / 351.5f, 2e-3f);
    EXPECT_EQ(camera->m_yawRequest.m_active, 0);
}

TEST_F(CameraCollision, BlockedCloseTheModifierStopsAt045)
{
    WallsAround(*this, 50.0f);   // the best try is cut at 0.2
    float reference[4] = {0, 0, 0, 1};
    camera->GetGoodResetAngle(0.0f, reference);
    EXPECT_EQ(camera->m_distanceModifier, 0.45f);
}

TEST_F(CameraCollision, AResetStartsFromTheForcedYawThePreviousYawOrBehind)
{
    FP_CCameraManager context;
    camera->m_pCameraManager = &context;
    camera->m_yaw = 1.0f;
    camera->ResetCamera();
    EXPECT_EQ(camera->m_yaw, 0.0f) << "behind the target before any ResetThisCamera";
    EXPECT_EQ(camera->m_distanceModifier, 1.0f);
    EXPECT_NEAR(camera->m_pitch, 19.83f * HINTCAM_DEGREES, 1e-5f);
    camera->m_yaw = 1.0f;
    camera->ResetThisCamera();
    EXPECT_EQ(camera->m_yaw, 1.0f) << "kept";
    // The eye sits at the yaw around the look-at point, at row 0's distance.
    EXPECT_NEAR(camera->fTransform->fPosition[0], std::sin(1.0f) * camera->GetXZDistAtXAngle(camera->m_pitch), 0.05f);
    context.m_forcedYawSet = 1;
    context.m_forcedYaw = 2.0f;
    camera->ResetThisCamera();
    EXPECT_EQ(camera->m_yaw, 2.0f);
    camera->m_resetLock = 1;
    camera->m_yaw = 0.5f;
    camera->ResetCamera();
    EXPECT_EQ(camera->m_yaw, 0.5f) << "the reset lock holds it";
    camera->m_pCameraManager = nullptr;
}

}   // namespace

// The per-frame update in the same level: a loaded level world, a target at
// the origin and the camera reset behind it.
struct HintCameraUpdate : CameraCollision {
    void SetUp() override
    {
        CameraCollision::SetUp();
        level = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "CameraLevel");
        level->m_loaded = 1;
        game->m_pLevelWorld = level;
        camera->m_pCameraManager = &context;
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        camera->ResetCamera();
        context.m_pPreviousCamera = nullptr;
    }
    void TearDown() override
    {
        camera->m_pCameraManager = nullptr;
        game->m_pLevelWorld = nullptr;
        delete level;
        CameraCollision::TearDown();
    }
    void Frames(int count, float dt = 1.0f)
    {
        CFSystem::deltaT60ths = dt;
        CFSystem::deltaTSeconds = dt / 60.0f;
        for (int i = 0; i < count; i++)
            camera->Update(0.0f);
    }

    // The target steps by the move for the frames, then stands turned by the
    // angle about the vertical for the still frames.
    void MoveThenStand(const float* move, int moving, float degrees, int still)
    {
        float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < moving; i++) {
            bmVectorAdd(at, move);
            at[3] = 1.0f;
            target.SetPosition(at);
            Frames(1);
        }
        float turned[4];
        bmQuatYRotation(turned, degrees * HINTCAM_DEGREES);
        target.SetOrientation(turned);
        Frames(still);
    }

    CGameMode_World* level = nullptr;
    FP_CCameraManager context;
};

TEST_F(HintCameraUpdate, AStillTargetLeavesTheCameraExactlyWhereItWas)
{
    float before[4];
    bmVectorCopy(before, camera->m_position.m_value);
    Frames(10);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(camera->m_position.m_value[i], before[i]) << i;
    // Row 0's distance and pitch behind the target (yaw 0: along +z).
    const float xz = camera->GetXZDistAtXAngle(camera->m_pitch);
    EXPECT_NEAR(camera->fTransform->fPosition[2], xz, 0.5f);
    EXPECT_NEAR(camera->m_pitch, 19.83f * HINTCAM_DEGREES, 1e-5f);
}

TEST_F(HintCameraUpdate, AClearMoveEndsWhereThePositionHomerEasedTo)
{
    // The target steps 100 straight away from the camera (along -z), without
    // look-ahead: the goal moves 100 the same way and the homer covers a
    // sixtieth's share of it, from the power table's row for 1 (exponent 0.9)
    // and column 232 (0.93 x 250): 100 x (1 - 0.928^0.9) = 6.504. Nothing in
    // the way: the sweep leaves it there.
    lookAt.m_flags &= ~LOOKAT_LOOKAHEAD;
    float before[4];
    bmVectorCopy(before, camera->m_position.m_value);
    const float away[4] = {0.0f, 0.0f, -100.0f, 1.0f};
    target.SetPosition(away);
    Frames(1);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_COLLIDED);
    EXPECT_NEAR(camera->m_position.m_value[0], before[0], 1e-3f);
    EXPECT_NEAR(camera->m_position.m_value[1], before[1], 1e-3f);
    EXPECT_NEAR(camera->m_position.m_value[2], before[2] - 6.504f, 1e-2f);
    EXPECT_EQ(camera->m_collisionTransform.fPosition[2], camera->m_position.m_value[2]);
    EXPECT_EQ(camera->fTransform->fPosition[2], camera->m_position.m_value[2]);
}

TEST_F(HintCameraUpdate, AFrameLongerThan100SixtiethsIgnoresTheTargetsMove)
{
    float carry[4] = {30.0f, 0.0f, 0.0f, 0.0f};
    lookAt.m_pCarry = carry;
    const float moved[4] = {100.0f, 0.0f, 0.0f, 1.0f}, further[4] = {200.0f, 0.0f, 0.0f, 1.0f};
    target.SetPosition(moved);
    Frames(1, 101.0f);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_TARGETMOVEDFAR);
    EXPECT_NEAR(camera->m_reference.m_target[0], 100.0f, 1e-3f) << "the target followed, no carry added";
    target.SetPosition(further);
    Frames(1, 1.0f);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_TARGETMOVEDFAR);
    EXPECT_GT(camera->m_reference.m_target[0], 230.0f - 1e-3f) << "moved and carried";
}

TEST_F(HintCameraUpdate, SlopesUnder20DegreesNeverPitchTheCamera)
{
    // The camera looks along -z; the ground rises towards it (normal leaning to +z).
    const struct {
        float degrees, goal;
    } cases[] = {{10.0f, 0.0f}, {19.0f, 0.0f}, {30.0f, -30.0f}, {70.0f, -60.0f}};
    for (const auto& c : cases) {
        const float a = c.degrees * HINTCAM_DEGREES;
        float normal[4] = {0.0f, std::cos(a), std::sin(a), 0.0f};
        lookAt.m_pOffsetB = normal;
        Frames(1);
        EXPECT_NEAR(camera->m_slope.m_target, c.goal * HINTCAM_DEGREES, 1e-3f) << c.degrees;
    }
    lookAt.m_pOffsetB = nullptr;
}

TEST_F(HintCameraUpdate, FastFollowFactorWorkedByHand)
{
    // Falling at 1250 a second having started at 600: t = (-1250 + 600) / (-1900 + 600) = 0.5,
    // the vertical factor 0.04 + 0.5 x 0.1 = 0.09. The character writes his vertical speed into the
    // camera every frame; the transform's motion (here a sixtieth's fall) does not stand for it.
    camera->m_flags |= HINTCAMFLAG_FASTVERTICALFOLLOW;
    camera->m_startVerticalSpeed = -600.0f;
    camera->m_targetVerticalSpeed = -1250.0f;
    target.fVelocity[1] = -1250.0f / 60.0f;
    Frames(1);
    EXPECT_NEAR(camera->m_reference.m_factor[1], 0.09f, 1e-6f);
    camera->m_targetVerticalSpeed = -100.0f;
    Frames(1);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FASTVERTICALFOLLOW);
    EXPECT_EQ(camera->m_reference.m_factor[1], 0.04f);
}

TEST_F(HintCameraUpdate, TheStaticLookAheadLeadsFivePercentTowardsEightTimesTheLastMove)
{
    // Camera axes along the world's, 100 from the look-at point. The last
    // move (1, 2, 0) times 8 leads by x = 8 x 0.045 x 100 = 36 sideways and
    // z = -0.75 x 36 = -27 (the upward lead is cut at 0): n = (36, 0, -27).
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f}, behind[4] = {0.0f, 0.0f, 100.0f, 1.0f};
    camera->fTransform->SetOrientation(identity);
    bmVectorCopy(camera->m_position.m_value, behind);
    bmVectorSet(camera->m_reference.m_value, 0.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(camera->m_reference.m_target, 5.0f, 0.0f, 0.0f, 1.0f);
    bmVectorZero(camera->m_lookAhead.m_value);
    bmVectorSet(camera->m_lastMovement, 1.0f, 2.0f, 0.0f, 0.0f);
    const float n[3] = {36.0f, 0.0f, -27.0f};
    // Each try moves 5% of the rest of the way: 0.05 n, then 0.0975 n; far
    // from n (|0.95 n| = 42.75 and more than 10) it reports not done.
    for (float share : {0.05f, 0.0975f}) {
        EXPECT_EQ(camera->PerformStaticLookahead(), 0);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(camera->m_lookAhead.m_value[i], share * n[i], 1e-3f) << share << " " << i;
            EXPECT_EQ(camera->m_lookAhead.m_target[i], camera->m_lookAhead.m_value[i]);
        }
    }
    EXPECT_EQ(camera->m_lastMovement[0], 1.0f) << "the stored move is not scaled again";
    EXPECT_EQ(camera->m_lastMovement[1], 2.0f);
    for (int i = 0; i < 3; i++)
        camera->m_lookAhead.m_value[i] = 0.9f * n[i];
    EXPECT_EQ(camera->PerformStaticLookahead(), 1) << "within 10: 0.095 x 45 = 4.275";
}

TEST_F(HintCameraUpdate, AStillTargetTurnedPast18DegreesAfterHalfASecondGetsTheStaticLookAhead)
{
    // The same run without a turn is the look-ahead the stored moves give.
    const float step[4] = {10.0f, 0.0f, 0.0f, 0.0f};
    auto lead = [&](float degrees, int still) {
        camera->Release();
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
        camera->m_pCameraManager = &context;
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f}, identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        target.SetPosition(origin);
        target.SetOrientation(identity);
        camera->ResetCamera();
        MoveThenStand(step, 5, degrees, still);
        return std::vector<float>(camera->m_lookAhead.m_value, camera->m_lookAhead.m_value + 3);
    };
    const struct {
        float degrees;
        int still;
        bool led;
    } cases[] = {{17.0f, 40, false}, {19.0f, 28, false}, {19.0f, 40, true}, {-19.0f, 40, true}};
    for (const auto& c : cases) {
        const std::vector<float> plain = lead(0.0f, c.still), turned = lead(c.degrees, c.still);
        EXPECT_EQ(turned != plain, c.led) << c.degrees << " degrees, " << c.still << " sixtieths";
        for (float v : turned)
            EXPECT_LT(std::fabs(v), 3000.0f);
    }
}

TEST_F(HintCameraUpdate, PoleSwingAndLedgeRowsHoldTheLookAhead)
{
    // Moving up and across, then standing turned: row 0 keeps working the
    // look-ahead out, rows 2, 5 and 7 hold it (5 and 7 also drop the height).
    const float step[4] = {10.0f, 5.0f, 0.0f, 0.0f};
    const struct {
        FP_EHintCameraSetting row;
        bool holds, flat;
    } cases[] = {{HINTCAM_NORMAL, false, false},
                 {HINTCAM_POLESWING, true, false},
                 {HINTCAM_LEDGE, true, true},
                 {HINTCAM_LEDGEHALFTURN, true, true}};
    for (const auto& c : cases) {
        camera->FlushCameraSettings();
        bmVectorZero(camera->m_lookAhead.m_value);
        MoveThenStand(step, 5, 0.0f, 0);
        camera->PushCameraSettings(c.row);
        float held[4];
        bmVectorCopy(held, camera->m_lookAhead.m_value);
        const float to[4] = {50.0f, 25.0f, 0.0f, 1.0f};
        target.SetPosition(to);   // where the moves ended: still from here
        float turned[4];
        bmQuatYRotation(turned, 30.0f * HINTCAM_DEGREES);
        target.SetOrientation(turned);
        Frames(40);
        bool same = true;
        for (int i = 0; i < 3; i++)
            same = same && camera->m_lookAhead.m_value[i] == held[i];
        EXPECT_EQ(same, c.holds) << c.row;
        EXPECT_EQ(camera->m_lastMovement[1] == 0.0f, c.flat) << c.row;
    }
}

TEST_F(HintCameraUpdate, AllRaysBlockedForMoreThan80SixtiethsResets)
{
    // A closed shell round the target: every ray starts inside it whatever the camera does.
    for (float side : {110.0f, -110.0f}) {
        Box(0, side, 0, 0, 10, 130, 130);
        Box(0, 0, 0, side, 130, 130, 10);
    }
    Box(0, 0, 130, 0, 130, 10, 130);
    Frames(81);   // the first frame's rays count from the second
    EXPECT_EQ(context.m_pPreviousCamera, nullptr) << "not yet: 80 is not more than 80";
    EXPECT_NEAR(camera->m_blockedTime, 80.0f, 1e-3f);
    Frames(1);
    EXPECT_EQ(context.m_pPreviousCamera, camera);
}

TEST_F(HintCameraUpdate, WithoutRotationChecksTheBlockedTimeStaysZero)
{
    WallsAround(*this, 100.0f);
    camera->m_flags |= HINTCAMFLAG_NOROTATIONCHECKS;
    Frames(100);
    EXPECT_EQ(camera->m_blockedTime, 0.0f);
    EXPECT_EQ(context.m_pPreviousCamera, nullptr);
    EXPECT_FALSE(camera->m_flags & (HINTCAMFLAG_ALLRAYSBLOCKED | HINTCAMFLAG_TURNINGAWAY));
}

TEST_F(HintCameraUpdate, AWallOnOneSideTurnsTheCameraAway)
{
    // A pillar right of the line from the target to the camera (+x seen from behind).
    Box(0, -20, 0, 200, 10, 500, 10);
    Frames(1);
    EXPECT_EQ(camera->m_blockedSide, int(HINTCAMPOS_RIGHT));
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_LOCKYAWDOWN);
    // One turn of 0.04 clears the goal's own right ray, so the camera turns
    // no further and eases over to the goal until its rays clear too.
    Frames(60);
    EXPECT_NEAR(camera->m_yaw, 0.04f, 1e-6f) << "turned towards increasing yaw, away from the pillar";
    for (const FP_CLineOfSightData& ray : camera->m_rays)
        EXPECT_EQ(ray.m_clear, 1);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_LOCKS) << "clear again: unlocked";
}

TEST_F(HintCameraUpdate, DeathDropHoldsTheFirstClearSampleOnce)
{
    WallsAround(*this, 20.0f);   // every sample's view of the target blocked, under a roof
    Box(0, 0, 60, 0, 100, 10, 100);
    camera->m_fixedPosition[0] = 7.0f;
    camera->DeathDrop();
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIXEDPOSITION);
    EXPECT_EQ(camera->m_fixedPosition[0], 7.0f) << "all five blocked: as it was";
    camera->m_flags &= ~HINTCAMFLAG_FIXEDPOSITION;
    for (_TBBody* body : bodies)
        bcSimulationRemoveBody(simulations[0], body);
    camera->DeathDrop();
    EXPECT_EQ(camera->m_fixedPosition[2], camera->m_position.m_value[2]) << "the first sample: where it is";
    const float held = camera->m_fixedPosition[2];
    camera->m_position.m_value[2] += 100.0f;
    camera->DeathDrop();
    EXPECT_EQ(camera->m_fixedPosition[2], held) << "once";
}

TEST_F(HintCameraUpdate, TheRadialCheckStopsAtTheFirstBlockedRay)
{
    float centre[4] = {0, 0, 0, 1};
    EXPECT_EQ(camera->RadialCheckForObstructions(0.0f, 0, BM_PI, 0.0f, 300.0f, centre), 1);
    Box(0, 0, 0, -200, 100, 100, 10);   // only behind, at heading pi
    EXPECT_EQ(camera->RadialCheckForObstructions(0.0f, 2, BM_PI / 2.0f, 0.0f, 300.0f, centre), 1);
    EXPECT_EQ(camera->RadialCheckForObstructions(0.0f, 4, 2.0f * BM_PI, 0.0f, 300.0f, centre), 0);
}

// The pad on the camera: the current character's controller, its channels
// written as the pad would leave them.
struct HintCameraInput : HintCameraUpdate {
    void SetUp() override
    {
        HintCameraUpdate::SetUp();
        hero = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        manager->SetCurrentCharacter(hero);
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        hero->m_pController = controllers;
    }
    void TearDown() override
    {
        delete controllers;
        delete manager;
        delete hero;
        game->m_invertCameraYaw = game->m_invertCameraPitch = 0;
        HintCameraUpdate::TearDown();
    }
    void Set(int channel, int value, int pressed = 0)
    {
        controllers->m_controller.fChannels[channel]->value = value;
        controllers->m_controller.fChannels[channel]->pressed = pressed;
    }
    // Frames of input and update with the look button held or not.
    void Look(int frames, bool held)
    {
        Set(CONTROLLERCHANNEL_LEFT3, held ? 1 : 0);
        for (int i = 0; i < frames; i++) {
            camera->Input(1.0f);
            camera->Update(0.0f);
        }
    }

    CTestPlayableCharacter* hero = nullptr;
    CCharacterManager* manager = nullptr;
    CControllers* controllers = nullptr;
};

TEST_F(HintCameraInput, ATapSwingsBehindAndAHoldEntersFirstPersonOnlyWhileAllowed)
{
    camera->m_yaw = 1.0f;
    Look(10, true);
    Set(CONTROLLERCHANNEL_LEFT3, 0);
    camera->Input(1.0f);
    EXPECT_EQ(camera->m_yawRequest.m_active, 1) << "a tap asks for the view behind";
    EXPECT_NEAR(camera->m_yawRequest.m_angle, 0.0f, 1e-5f);
    EXPECT_GT(camera->m_yawRequest.m_speed, 0.0f);
    camera->CancelHintInfo();

    Look(25, true);   // walking: first person is not allowed
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    Look(1, false);
    EXPECT_EQ(camera->m_yawRequest.m_active, 0) << "a release after 20 sixtieths is no tap";

    camera->m_flags |= HINTCAMFLAG_FIRSTPERSONALLOWED;   // as an idle state does
    Look(19, true);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    Look(1, true);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    Look(45, true);
    EXPECT_NEAR(camera->fTransform->fPosition[1], 120.0f, 1e-3f) << "in the eyes";
    Set(CONTROLLERCHANNEL_LEFT3, 1, 1);
    camera->Input(1.0f);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON) << "the next press leaves";
    EXPECT_EQ(camera->m_firstPersonBlend, 1.0f);
}

TEST_F(HintCameraInput, ABlockedEyeKeepsTheThirdPersonView)
{
    Box(0, 0, 150, 0, 100, 20, 100);   // an overhang just above the head
    camera->m_flags |= HINTCAMFLAG_FIRSTPERSONALLOWED;
    Look(30, true);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON);
    manager->SetCurrentCharacter(nullptr);
    camera->m_lookButtonTime = 0.0f;
    Look(30, true);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_FIRSTPERSON) << "without a current character: never";
}

TEST_F(HintCameraInput, ALockedDirectionPullsInAndTheOtherWayReleasesIt)
{
    camera->LockRotation(HINTCAMPOS_RIGHT);   // yaw decreases no further
    Set(CONTROLLERCHANNEL_STICK2X, 32760);      // a yaw decrease
    camera->Input(1.0f);
    EXPECT_EQ(camera->m_yawRequest.m_active, 0);
    EXPECT_NEAR(camera->m_distanceModifier, 0.975f, 1e-6f);
    Set(CONTROLLERCHANNEL_STICK2X, -32760);
    camera->Input(1.0f);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_LOCKYAWDOWN);
    EXPECT_EQ(camera->m_yawRequest.m_active, 1);
    EXPECT_NEAR(camera->m_yawRequest.m_angle, 0.034906585f, 1e-7f) << "2 degrees a sixtieth at full deflection";
}

TEST_F(HintCameraInput, InversionsSwapBothAxes)
{
    const struct {
        uint8_t invert;
        float yawSign, pitchSign;
    } cases[] = {{0, -1.0f, 1.0f}, {1, 1.0f, -1.0f}};
    camera->m_pitch = 10.0f * HINTCAM_DEGREES;   // between the low and high pitches
    for (const auto& c : cases) {
        game->m_invertCameraYaw = game->m_invertCameraPitch = c.invert;
        Set(CONTROLLERCHANNEL_STICK2X, 16380);
        Set(CONTROLLERCHANNEL_STICK2Y, -16380);
        camera->Input(1.0f);
        EXPECT_NEAR(camera->m_yawRequest.m_angle, c.yawSign * 0.5f * 0.034906585f, 1e-6f) << int(c.invert);
        EXPECT_NEAR(camera->m_pitchRequest.m_angle, c.pitchSign * 0.5f * 0.034906585f, 1e-6f) << int(c.invert);
    }
}

TEST_F(HintCameraInput, TwentyIdleSecondsDropThePitchOnce)
{
    hero->MakeStates();
    hero->Enter(hero->m_pBreatheState);
    CFSystem::deltaTSeconds = 1.0f;
    for (int i = 0; i < 20; i++)
        camera->Input(1.0f);
    EXPECT_EQ(camera->m_pitchRequest.m_active, 0) << "20 s is not more than 20";
    camera->Input(1.0f);
    EXPECT_EQ(camera->m_pitchRequest.m_active, 1);
    EXPECT_NEAR(camera->m_pitchRequest.m_angle, 5.71f * HINTCAM_DEGREES, 1e-5f);
    camera->m_pitchRequest.m_active = 0;
    camera->Input(1.0f);
    EXPECT_EQ(camera->m_pitchRequest.m_active, 0) << "once an idle period";
}
