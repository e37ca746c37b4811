// The generic and ledge-grab states and the update's movement and camera in
// the ledge fixture: hard and hurting landings, the jump's boost, the
// target velocity, the preset each state wants, hanging from a moving
// ledge, pull-ups, the ledge jump and the camera's route along the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Game/Characters/LedgeWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"

namespace {

struct PlayerStates : LedgeWorld {
    void SetUp() override
    {
        LedgeWorld::SetUp();
        body = GiveHeroBody();
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        Frame(1.0f);
    }
    void TearDown() override
    {
        if (camera) {
            CGameMode_World::s_pHintCam = nullptr;
            camera->Release();
        }
        LedgeWorld::TearDown();
    }
    static void Frame(float sixtieths)
    {
        CFSystem::deltaT60ths = sixtieths;
        CFSystem::deltaTSeconds = sixtieths / 60.0f;
    }
    CState* Current() const { return hero->m_pStateManager->CurrentState(); }
    void MakeCamera()
    {
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
        CGameMode_World::s_pHintCam = camera;
    }

    _TBBody* body = nullptr;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CCollisionSystem collision;
    FP_CHintCamera* camera = nullptr;
};

TEST_F(PlayerStates, FallsOf2500And4500LandHardAndTheLongerOneHurts)
{
    const struct {
        float fall;
        int hard, damage;
    } cases[] = {{1000.0f, 0, 0}, {2500.0f, 1, 0}, {4500.0f, 1, 1}};
    for (const auto& c : cases) {
        hero->m_damageTaken = 0;
        At(0.0f, 5000.0f, 300.0f);
        hero->Enter(hero->m_pFallingState);
        ASSERT_EQ(Current(), hero->m_pFallingState);
        At(0.0f, 5000.0f - c.fall, 300.0f);
        hero->m_standingTime = 10.0f;
        hero->m_pStateManager->Update();
        ASSERT_EQ(Current(), hero->m_pLandingState) << c.fall;
        EXPECT_EQ(static_cast<CPlayerStateLanding*>(hero->m_pLandingState)->m_hard, c.hard) << c.fall;
        EXPECT_EQ(hero->m_damageTaken, c.damage) << c.fall;
        hero->Enter(hero->m_pBreatheState);
    }
}

TEST_F(PlayerStates, TheDeathFallPlaysOnceAfter500WithoutGround)
{
    At(0.0f, 1000.0f, 300.0f);
    hero->Enter(hero->m_pFallingState);
    At(0.0f, 400.0f, 300.0f);
    hero->m_pStateManager->Update();
    EXPECT_EQ(hero->DeathFall(), 1);
    hero->Enter(hero->m_pBreatheState);
    EXPECT_EQ(hero->DeathFall(), 0) << "leaving clears it";
}

TEST_F(PlayerStates, TheJumpsBoostLastsTenSixtiethsInStepsOfAtMostTwo)
{
    hero->Enter(hero->m_pJumpState);
    auto* jump = static_cast<CPlayerStateJump*>(hero->m_pJumpState);
    Frame(3.0f);
    hero->m_pStateManager->Update();
    EXPECT_EQ(jump->m_time, 2.0f) << "a frame of 3 counts 2";
    EXPECT_GT(body->velocity[1], 1500.0f) << "launched at once in the first sixtieth";
    for (int i = 0; i < 4; i++)
        hero->m_pStateManager->Update();
    EXPECT_EQ(jump->m_time, 10.0f);
    EXPECT_EQ(Current(), hero->m_pJumpState) << "still rising";
    body->velocity[1] = 0.0f;
    hero->m_pStateManager->Update();
    EXPECT_EQ(Current(), hero->m_pFallingState);
    EXPECT_EQ(jump->m_boosting, 0);
}

TEST_F(PlayerStates, TheTargetVelocityFollowsTheRecord)
{
    hero->Enter(hero->m_pFallingState);   // flags 0, speed 7.5, inertia 0.16
    controllers->m_controller.fSticks[0].strength = 0.2f;
    hero->m_stickDirection[2] = -1.0f;
    body->velocity[1] = -3000.0f;
    hero->Update();
    EXPECT_EQ(body->velocity[0], 0.0f);
    EXPECT_EQ(body->velocity[2], 0.0f) << "under 0.3 the stick moves nothing";
    // The fall is limited in the target: -3000 blends toward -1900 by 1 - 0.84^0.9.
    EXPECT_NEAR(body->velocity[1], -3000.0f + 1100.0f * (1.0f - 0.854774f), 0.5f);
    game->m_gameFlags &= ~GAMEFLAG_INGAMEMENUS;
    const float before = body->velocity[1];
    hero->Update();
    EXPECT_EQ(body->velocity[1], before) << "out of the level: only the state machine";
}

TEST_F(PlayerStates, EachStatesPresetIsPushedHeldForTwoSecondsAndFlushed)
{
    MakeCamera();
    const int base = camera->m_basePreset;
    hero->Enter(hero->m_pLedgeGrabState);   // wants 5
    hero->Update();
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_LEDGE);
    hero->Enter(hero->m_pBreatheState);   // keeps the current one, for 2 seconds
    camera->m_pitch = 0.0f;
    Frame(30.0f);
    for (int i = 0; i < 4; i++) {
        hero->Update();
        EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_LEDGE) << i;
        EXPECT_GE(camera->m_pitch, 0.17453292f);
    }
    hero->Update();
    EXPECT_EQ(camera->m_settingsStack[0], base) << "flushed past 2 seconds";
    Frame(1.0f);
    hero->Enter(hero->m_pLedgeGrabState);
    hero->Update();
    camera->m_flags |= 0x8000;
    hero->Enter(hero->m_pRecoilState);   // wants the default
    hero->Update();
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_LEDGE) << "the lock holds the preset";
    camera->m_flags &= ~0x8000u;
    hero->Update();
    EXPECT_EQ(camera->m_settingsStack[0], base) << "the default at once";
}

TEST_F(PlayerStates, AHangingCharacterRidesItsLedgeAndFallsTenSixtiethsAfterLosingIt)
{
    _TBBody* ledge = Wall(HALL, 250.0f, -30.0f, 70.0f);
    At(0.0f, 11.0f, 300.0f);   // hanging: 59 below the top
    ledge->velocity[0] = 100.0f;
    float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 1, 1), 1);
    hero->Enter(hero->m_pLedgeGrabState);
    ASSERT_EQ(Current(), hero->m_pLedgeGrabState);
    EXPECT_FALSE(hero->m_ledgeFlags & LEDGE_SEARCH_AIRBORNE);
    hero->m_pStateManager->Update();
    EXPECT_NEAR(body->velocity[0], 100.0f, 1e-3f) << "the ledge's velocity";
    ClearBoxes();
    bcSimulationAddBody(simulations[HALL], body, nullptr, nullptr);
    for (int i = 0; i < 10; i++) {
        hero->m_pStateManager->Update();
        EXPECT_EQ(Current(), hero->m_pLedgeGrabState) << i;
    }
    hero->m_pStateManager->Update();
    EXPECT_EQ(Current(), hero->m_pFallingState);
    EXPECT_TRUE(hero->m_ledgeFlags & LEDGE_SEARCH_AIRBORNE) << "set again on leaving";
}

// Letting go of the hang puts the transform and the actor's root at the hang point (59 below the
// top at 70, 50 out from the wall at 250), before anything draws him again.
TEST_F(PlayerStates, LeavingTheHangPutsTheActorsRootAtTheHangPointWithTheTransform)
{
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    At(0.0f, 11.0f, 300.0f);
    auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "hanger", 0, 0);
    _TBActorInstance instance = {};
    actor->fInstance = &instance;
    hero->fActorResource = actor;
    float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 1, 1), 1);
    hero->Enter(hero->m_pLedgeGrabState);
    ASSERT_EQ(Current(), hero->m_pLedgeGrabState);
    hero->fTransform->SetPosition(5.0f, 30.0f, 320.0f);   // halfway there, as the hang moves him
    hero->Enter(hero->m_pFallingState);
    const float hang[3] = {0.0f, 11.0f, 300.0f};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(hero->fTransform->fPosition[k], hang[k], 1e-3f) << k;
        EXPECT_NEAR(instance.position[k], hang[k], 1e-3f) << k;
    }
    actor->fInstance = nullptr;
}

TEST_F(PlayerStates, APullUpNeedsALevelLedgeHeldAndClearAbove)
{
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    At(0.0f, 11.0f, 300.0f);
    float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 1, 1), 1);
    hero->Enter(hero->m_pLedgeGrabState);
    auto* grab = static_cast<CPlayerStateLedgeGrab*>(hero->m_pLedgeGrabState);
    grab->m_uneven = 1;
    EXPECT_EQ(grab->PullUp(hero), 0) << "uneven";
    grab->m_uneven = 0;
    grab->m_lostTime = 1.0f;
    EXPECT_EQ(grab->PullUp(hero), 0) << "the ledge not held this frame";
    grab->m_lostTime = 0.0f;
    _TBBody* cover = Box(HALL, 0.0f, 140.0f, 300.0f, 10.0f, 5.0f, 10.0f);   // in the upward ray to 151
    EXPECT_EQ(grab->PullUp(hero), 0) << "covered";
    bcSimulationRemoveBody(cover->simulation, cover);
    Box(HALL, 0.0f, 120.0f, 230.0f, 100.0f, 10.0f, 20.0f);   // over the top, in the sweep
    EXPECT_EQ(grab->PullUp(hero), 0) << "something on the ledge";
    ClearBoxes();
    bcSimulationAddBody(simulations[HALL], body, nullptr, nullptr);
    EXPECT_EQ(grab->PullUp(hero), 1);
    EXPECT_EQ(grab->m_pullingUp, 1);
}

TEST_F(PlayerStates, ALedgeJumpIntoTheWallGoesStraightUpFor18Sixtieths)
{
    bmVectorSet(hero->m_ledgeNormal, 0.0f, 0.0f, 1.0f, 1.0f);
    bmVectorSet(hero->m_stickDirection, 0.0f, 0.0f, -1.0f, 1.0f);
    hero->Enter(hero->m_pLedgeJumpState);
    SStatePhysicsProperties& record = hero->m_pStateProperties[PLAYERSLOT_LEDGEGRABJUMP];
    EXPECT_TRUE(record.flags & PSF_NO_MOVE);
    auto* jump = static_cast<CPlayerStateJump*>(hero->m_pLedgeJumpState);
    Frame(2.0f);
    for (int i = 0; i < 9; i++) {
        hero->m_pStateManager->Update();
        EXPECT_TRUE(record.flags & PSF_NO_MOVE) << jump->m_time;
    }
    hero->m_pStateManager->Update();
    EXPECT_FALSE(record.flags & PSF_NO_MOVE) << "after 18";
    hero->Enter(hero->m_pBreatheState);
    bmVectorSet(hero->m_stickDirection, 1.0f, 0.0f, 0.0f, 1.0f);
    hero->Enter(hero->m_pLedgeJumpState);
    EXPECT_FALSE(record.flags & PSF_NO_MOVE) << "along the wall: free";
}

TEST_F(PlayerStates, AShuffleWithoutADirectionGoesRight)
{
    hero->Enter(hero->m_pShuffleState, nullptr);
    EXPECT_EQ(static_cast<CPlayerStateLedgeGrabShuffle*>(hero->m_pShuffleState)->m_direction, 0);
    int left = 1;
    hero->Enter(hero->m_pBreatheState);
    hero->Enter(hero->m_pShuffleState, &left);
    EXPECT_EQ(static_cast<CPlayerStateLedgeGrabShuffle*>(hero->m_pShuffleState)->m_direction, 1);
}

// Holding a ledge on a wall from x = -200 to 200, facing it (-z): the
// ledge test's side probes, 30 either way, still find its top at x = -168,
// but a step starts only when a ray 35 to the side of the character, 120
// toward the wall, meets the wall. Facing -z the right (direction 0) is -x:
// from x = -168 that ray, at -203, passes the wall's end, so the step does
// not start (the climb loop stays off) and the character hangs where it is.
TEST_F(PlayerStates, AShuffleStepThatWouldLeaveTheWallDoesNotStart)
{
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    auto* shuffle = static_cast<CPlayerStateLedgeGrabShuffle*>(hero->m_pShuffleState);
    CFSoundResource loop(0, 0);   // the climb loop a sound context would give
    shuffle->m_pClimbLoop = &loop;
    const struct {
        float x;
        int direction;
        bool steps;
    } cases[] = {{-168.0f, 0, false}, {-168.0f, 1, true}, {0.0f, 0, true}, {168.0f, 1, false}, {168.0f, 0, true}};
    for (const auto& c : cases) {
        At(c.x, 0.0f, 300.0f);
        bmQuatCopy(hero->fTransform->fOrientation, bIdentityQuaternion);   // facing -z
        float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
        ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 1, 1), 1) << c.x;
        int direction = c.direction;
        hero->Enter(hero->m_pShuffleState, &direction);
        shuffle->m_pClimbLoop->Stop();   // as when the last step's animation ended
        hero->m_pStateManager->Update();
        EXPECT_EQ(Current(), hero->m_pShuffleState) << c.x << " " << c.direction;
        EXPECT_EQ(shuffle->m_pClimbLoop->IsActive(), c.steps) << c.x << " " << c.direction;
        EXPECT_NEAR(hero->fTransform->fPosition[0], c.x, 1e-3f) << "in place";
        hero->Enter(hero->m_pBreatheState);
    }
    shuffle->m_pClimbLoop = nullptr;
}

TEST_F(PlayerStates, TheLedgeRouteTurnsTheCameraAndFacingTheWallLetsItCheckAgain)
{
    MakeCamera();
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    At(0.0f, 11.0f, 300.0f);
    float toward[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 1, 1), 1);
    auto* grab = static_cast<CPlayerStateLedgeGrab*>(hero->m_pLedgeGrabState);
    grab->GetLedgeGrabPos(hero, 1);
    camera->m_yaw = 0.0f;   // on the open side: no route
    grab->DetermineLedgeGrabCameraRoute(hero);
    EXPECT_EQ(camera->m_yawRequest.m_active, 0);
    camera->m_yaw = 3.0f;   // behind the wall
    grab->DetermineLedgeGrabCameraRoute(hero);
    ASSERT_EQ(camera->m_yawRequest.m_active, 1);
    EXPECT_NEAR(std::fabs(camera->m_yawRequest.m_angle), 1.5f, 1e-5f);
    EXPECT_NEAR(camera->m_yawRequest.m_speed, 1.0f / 12.0f, 1e-7f);
    EXPECT_NEAR(camera->m_pitchRequest.m_angle, 0.3f, 1e-7f);
    EXPECT_TRUE(camera->m_flags & HINTCAMFLAG_NOROTATIONCHECKS);
    // Facing the wall with the camera on the wall's side: checks again, the yaw limits narrowed.
    camera->m_yaw = 0.2f;
    float q[4];
    hero->m_heading = 0.0f;
    hero->RotatePlayerOrientedToFloor(q, 0);
    CheckForGulpoReachingLedgeGrabOrientation(q, q, 0.0f);
    EXPECT_FALSE(camera->m_flags & HINTCAMFLAG_NOROTATIONCHECKS);
    EXPECT_NEAR(camera->m_settings.m_yawMax, BM_PI / 2.0f, 1e-6f);
}

}   // namespace

namespace {

// The hero on an edge: the hero's node with the hero's class, its breathe state made with it.
struct HeroOnEdge : PlayerStates {
    void SetUp() override
    {
        PlayerStates::SetUp();
        heroClass.fId = FENTITYCLASSID_GULPO;
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->InitNode();
        gulpo->GetSafeTransform()->SetPosition(0.0f, 0.0f, 300.0f);
        gulpo->fEntityClass = &heroClass;
        Sector("Hall")->AttachChildNode(gulpo, hallRoom);
        gulpo->InitPhysicsPropertiesForStates();
        gulpo->m_pAttachmentManager = face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
        gulpo->m_pBreatheState = new ("File", 0, BALLOC_GAME) CPlayerStateBreathe(gulpo);
        gulpo->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(gulpo, "Hero", 4);
        gulpo->m_ledgeFlags = LEDGE_CHECK_EDGE;
        gulpo->m_rayHitFound = 1;
        gulpo->CPropCharacter::m_rayHitPoint[1] = 0.0f;
        gulpo->m_standingTime = 10.0f;
        manager->AddToList(gulpo);
        manager->SetCurrentCharacter(gulpo);
        ClearBoxes();
        Box(HALL, 0.0f, -50.0f, 375.0f, 200.0f, 50.0f, 100.0f);   // top at 0, ending 25 ahead
        gulpoBody = Box(HALL, 0.0f, 40.0f, 300.0f, 10.0f, 10.0f, 10.0f);
        bcSimulationRemoveBody(gulpoBody->simulation, gulpoBody);   // its body only, in no simulation
        gulpo->fKind = FSIMOBJKIND_BODY;
        gulpo->fBody = gulpoBody;
        gulpo->fMainBody = reinterpret_cast<_TBBody**>(&gulpo->fBody);
    }
    void TearDown() override
    {
        gulpo->fKind = FSIMOBJKIND_UNSET;
        gulpo->fBody = nullptr;
        gulpo->fMainBody = nullptr;
        gulpo->fEntityClass = nullptr;
        manager->RemoveFromList(gulpo);
        gulpo->Detach();
        delete gulpo;
        delete face;
        PlayerStates::TearDown();
    }

    CFEntityClass heroClass;
    CPropGulpo* gulpo = nullptr;
    CGulpoAttachmentManager* face = nullptr;
    _TBBody* gulpoBody = nullptr;
};

TEST_F(HeroOnEdge, TheHeroWobblesForASecondIsPushedBackThenStepsBack)
{
    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, false);
    auto* breathe = static_cast<CPlayerStateBreathe*>(gulpo->m_pBreatheState);
    EXPECT_TRUE(gulpo->m_ledgeFlags & LEDGE_ON_EDGE);
    EXPECT_EQ(breathe->m_wobble, 1.0f);
    EXPECT_EQ(gulpo->m_headingFromStick, 0);
    EXPECT_EQ(face->m_mouthShape, GULPOMOUTH_O) << "the wobble's mouth";
    gulpo->m_rayHitFound = 0;   // over no ground: pushed back during the first half second
    gulpo->m_pStateManager->Update();
    EXPECT_NEAR(gulpoBody->velocity[2], 200.0f, 1e-3f) << "backwards, away from the edge ahead (-z)";
    gulpo->m_rayHitFound = 1;
    int frames = 1;
    for (; breathe->m_wobble > 0.0f && frames < 100; frames++)
        gulpo->m_pStateManager->Update();
    EXPECT_NEAR(frames, 60, 1) << "a second of sixtieths";
    EXPECT_EQ(breathe->m_wobble, -1.0f) << "the step back";
    gulpo->m_pStateManager->Update();
    EXPECT_EQ(breathe->m_wobble, 0.0f) << "no animation plays: done";
    EXPECT_EQ(gulpo->m_headingFromStick, 1);
}

// The breathe state has its balance loop only when made for the hero (and
// a sound context gives one). On the edge only the hero wobbles and steps
// back, its loop playing meanwhile; without the loop it does so silently,
// and a character other than the hero touches no loop at all.
TEST_F(HeroOnEdge, ABreatheWithoutTheBalanceSoundWobblesOnlyForTheHeroAndSilently)
{
    const struct {
        bool hero, sound;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    auto* breathe = static_cast<CPlayerStateBreathe*>(gulpo->m_pBreatheState);
    for (const auto& c : cases) {
        CFSoundResource loop(0, 0);
        breathe->m_pBalanceLoop = c.sound ? &loop : nullptr;
        gulpo->fEntityClass = c.hero ? &heroClass : nullptr;
        gulpo->m_ledgeFlags = LEDGE_CHECK_EDGE;
        gulpo->m_pStateManager->RequestStateChange(breathe, false, false, nullptr, false);
        EXPECT_EQ(breathe->m_wobble, c.hero ? 1.0f : 0.0f) << c.hero << c.sound;
        EXPECT_EQ(loop.IsActive(), c.hero && c.sound) << c.hero << c.sound;
        int frames = 0;
        for (; breathe->m_wobble > 0.0f && frames < 100; frames++)
            gulpo->m_pStateManager->Update();
        EXPECT_EQ(breathe->m_wobble, c.hero ? -1.0f : 0.0f) << "stepping back";
        gulpo->m_pStateManager->Update();
        EXPECT_EQ(breathe->m_wobble, 0.0f);
        EXPECT_FALSE(loop.IsActive()) << "stopped with the step back";
        gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, false);
        breathe->m_pBalanceLoop = nullptr;
    }
}

TEST_F(HeroOnEdge, ACharacterOtherThanTheHeroLeavesTheFaceAlone)
{
    gulpo->fEntityClass = nullptr;
    face->m_mouthShape = GULPOMOUTH_STRAIGHT;
    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, false);
    EXPECT_EQ(face->m_mouthShape, GULPOMOUTH_STRAIGHT);
    EXPECT_EQ(static_cast<CPlayerStateBreathe*>(gulpo->m_pBreatheState)->m_wobble, 0.0f) << "no wobble either";
}

}   // namespace
