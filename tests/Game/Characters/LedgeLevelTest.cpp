// The demo disc's ledge level ("tests\ledgelevel"), whose plateau, lower
// floor, pits and slope are one collision mesh built from glTF, with a lift
// standing on the lower floor as a box body of its own: a test character,
// holding the four ledge states, stands in it with a sphere body in the
// level's simulation and finds its ledges through the level's own rays; a
// pad file (tests/data/ledges) takes it from breathe to walk and run; far
// below the level it asks for one restart.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/Homers.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "Game/Characters/CharacterSphereBody.h"
#include "Characters/PlayerStateHelpers.h"
#include "Game/DemoLevelEnv.h"
#include "bInput/bInput.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The test character choosing its next state from the pad as a character
// that can hang does: on the ground breathe, walk or run by the stick and
// jump on A; hanging it pulls up with
// the stick pushed into the wall, shuffles with the stick along it, jumps
// off on A and drops on B; shuffling it hangs again once the stick lets go.
// (Falling it takes a ledge in reach; jumping it does not.)
class CLedgeLevelCharacter : public CTestPlayableCharacter {
public:
    // Looking for ledges as the hero does: after walking off an edge, in the air, and at edges it stands on.
    CLedgeLevelCharacter() { m_ledgeFlags = LEDGE_CHECK_EDGE | LEDGE_SEARCH_AIRBORNE | LEDGE_SEARCH_WALK_OFF; }
    void CheckActions() override
    {
        CTestPlayableCharacter::CheckActions();
        const uint32_t ledge = m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN);
        auto* grab = static_cast<CPlayerStateLedgeGrab*>(m_pLedgeGrabState);
        const float along = Dot(grab->m_ledgeSide, m_stickDirection);
        if (In(m_pBreatheState) || In(m_pWalkState) || In(m_pRunState)) {
            if (Pressed(kJump) && m_standingTime != 0.0f)
                RequestState(m_pJumpState);
            else if (!CheckBreatheWalkRun() && StartedFalling())
                RequestState(m_pFallingState);
        } else if (In(m_pFallingState)) {
            if (ledge)
                LedgeGrab();
        } else if (In(m_pLedgeGrabState)) {
            if (Dot(grab->m_ledgeNormal, m_stickDirection) < -kAlong)
                grab->PullUp(this);
            else if (Pressed(kJump))
                RequestState(m_pLedgeJumpState);
            else if (Pressed(kDrop))
                RequestState(m_pDropState);
            else if (along < -kAlong)
                RequestState(m_pShuffleState, &kRight);
            else if (along > kAlong)
                RequestState(m_pShuffleState, &kLeft);
        } else if (In(m_pShuffleState) && along > -kAlong && along < kAlong) {
            RequestState(m_pLedgeGrabState);
        }
    }

private:
    static constexpr int kJump = 0, kDrop = 3;   // entries of g_playerControls: A and B
    static constexpr float kAlong = 0.7f;
    static inline int kRight = 0, kLeft = 1;
    bool In(const CState* state) const { return state && CurrentStateCRC() == state->m_nameCRC; }
    bool Pressed(int control) const
    {
        const _TBIInputChannel* channel = PadChannel(m_pController, g_playerControls[control]);
        return channel && channel->pressed;
    }
    static float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
};

struct LedgeLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadLevel("ledgelevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;   // characters move only in a level
        plateau = Get<CFWorldNodeRoom>(level, "Plateau");
        below = Get<CFWorldNodeRoom>(level, "Below");
        physics = Get<CFWorldNodeSimulation>(level, "Physics");
        ASSERT_NE(plateau, nullptr);
        ASSERT_NE(below, nullptr);
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(physics->fHasSimulation());
        InitPowLookUpTables();
        manager = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CLedgeLevelCharacter;
        hero->InitNode();
        hero->GetSafeTransform();
        hero->MakeStates();
        plateau->fSector->AttachChildNode(hero, plateau);
        manager->AddToList(hero);
        manager->SetCurrentCharacter(hero);
        hero->m_pController = &game->m_controllers;
        hero->m_ledgeHangDrop = hero->m_levelLedgeHangDrop = 59.0f;
        hero->m_unevenLedgeHangDrop = 81.0f;
        sphereBody.Give(hero, &physics->fSimulation);
        body = sphereBody.body;
        // The hero's actor, moving the character by its root motion.
        hero->fTransform->fFlags |= FTRANSFORM_ROOTMOTION;
        CFActorResource* actor = hero->CreateActorResource(FPACKAGECRC_ANY, const_cast<char*>("hero.act"));
        actor->SetTransform(hero->fTransform);
        actor->fOwner = hero;
        auto* tree = static_cast<CAnimTreeActorResource*>(feResourceHandler->RegisterClient(actor, level, 0));
        hero->fActorResource = tree;
        tree->SetAnimationResource(FPACKAGECRC_ANY, tree->fNameCRC, 0);   // the segments of the actor's own clip
        ASSERT_NE(tree->fInstance, nullptr) << log;
        ASSERT_NE(tree->GetAnimationResource(), nullptr);
        ASSERT_NE(tree->GetAnimationResource()->FindSegment(bkStringCRC("ledgepullup", 0)), nullptr) << log;
    }
    void TearDown() override
    {
        if (camera) {
            CGameMode_World::s_pHintCam = nullptr;
            camera->Release();
        }
        game->m_controllers.Enable(false);
        if (hero) {
            sphereBody.TakeBack(hero);   // the body is the test's
            manager->RemoveFromList(hero);
            hero->Detach();
            delete hero;
            delete manager;
        }
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The character at the point in the room, its ledge search starting there.
    void At(CFWorldNodeRoom* room, float x, float y, float z)
    {
        if (hero->fRoom != room) {
            hero->Detach();
            room->fSector->AttachChildNode(hero, room);
        }
        hero->fTransform->SetPosition(x, y, z);
        hero->fNextTransform->SetPosition(x, y, z);
        const float at[4] = {x, y, z, 1.0f};
        bmVectorCopy(hero->m_lastLedgeCheckPosition, at);
        bcBodySetPosition(body, at, BBODYPOSREF_ORIGIN, 1, 1);
    }

    // Plays the pad file of tests/data/ledges, its frame 0 the next frame.
    void Pad(const char* name) { PlayPadFile(std::string("ledges/") + name); }
    // A frame as the world runs it: the pad read, the character's update
    // (its actor's root motion too), its post-update (the ground it stood on
    // timed out, its body moved to the placement its states chose), the
    // level's simulation stepped and the character committed where its body
    // went, turned as its states turned it.
    void Step()
    {
        biReadDevices(1.0f / 60.0f);
        game->m_controllers.Update();
        hero->Update();
        hero->PostUpdate();
        physics->SimulationStep();
        float at[4], turned[4];
        bcBodyGetPosition(body, at, BBODYPOSREF_ORIGIN);
        bcBodyGetOrientation(body, turned, BBODYPOSREF_ORIGIN);
        hero->fNextTransform->SetPosition(at);
        hero->fNextTransform->SetOrientation(turned);
        Commit();
    }
    // The placement the character's states moved it to committed, as the
    // world does after the update.
    void Commit()
    {
        CFTransform* next = hero->fNextTransform;
        if (!next || next == hero->fTransform)
            return;
        hero->fTransform->SetPosition(next->fPosition[0], next->fPosition[1], next->fPosition[2]);
        bmQuatCopy(hero->fTransform->fOrientation, next->fOrientation);
    }
    CState* Current() const { return hero->m_pStateManager ? hero->m_pStateManager->CurrentState() : nullptr; }
    // The level's hint camera, made for the test.
    FP_CHintCamera* HintCamera()
    {
        camera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(nullptr, &lookAt, &collision);
        CGameMode_World::s_pHintCam = camera;
        return camera;
    }

    // What a run saw: the states in the order they came, each with the
    // frame it came on, and the highest the character got.
    struct Seen {
        std::vector<CState*> states;
        std::vector<int> frames;
        float highest = -1.0e9f;
        // Whether the states came in this order, each on a later frame than the one before.
        bool Came(std::initializer_list<CState*> order) const
        {
            int after = -1;
            for (CState* state : order) {
                size_t i = 0;
                while (i < states.size() && (states[i] != state || frames[i] <= after))
                    i++;
                if (i == states.size())
                    return false;
                after = frames[i];
            }
            return true;
        }
    };
    // The character in breathe at the point of the plateau, the pad file
    // played for the frames; `each` runs after every frame.
    template <class Each>
    Seen Run(float x, float z, const char* pad, int frames, Each each)
    {
        At(plateau, x, kStanding, z);
        hero->Enter(hero->m_pBreatheState);
        Pad(pad);
        Seen seen;
        for (int frame = 0; frame < frames; frame++) {
            Step();
            if (seen.states.empty() || seen.states.back() != Current()) {
                seen.states.push_back(Current());
                seen.frames.push_back(frame);
            }
            seen.highest = std::fmax(seen.highest, Position()[1]);
            each(frame);
        }
        return seen;
    }
    Seen Run(float x, float z, const char* pad, int frames)
    {
        return Run(x, z, pad, frames, [](int) {});
    }
    static constexpr float kStanding = 0.0f;   // the feet on the plateau's top
    const float* Position() const { return hero->fTransform->fPosition; }

    CGameMode_World* level = nullptr;
    CFWorldNodeRoom* plateau = nullptr;
    CFWorldNodeRoom* below = nullptr;
    CFWorldNodeSimulation* physics = nullptr;
    CCharacterManager* manager = nullptr;
    CTestPlayableCharacter* hero = nullptr;
    CharacterSphereBody sphereBody;
    _TBBody* body = nullptr;
    FP_CCollisionSystem collision;
    CFMovingTransform target{0};
    FP_CCameraLookAtInfo lookAt{&target};
    FP_CHintCamera* camera = nullptr;
};

// The plateau's face, a wall 300 high at z = 0 facing -z, its top at 0: the
// character 50 in front of it and 70 below its top looks for a ledge toward
// +z. Its rays: the wall at 25 and 50 above the feet (-45 and -20), the top
// clear at 89 (19) over 70 of depth, the top's sides 30 either way from 19
// down to -61.
TEST_F(LedgeLevel, TheLevelsLedgesAsTheLedgeTestSeesThem)
{
    const struct {
        const char* what;
        float x;
        bool below;   // in the room in front of the portal Lip
        int allowOneSided;
        int found;
        uint32_t kind;
        float top;
    } cases[] = {
        {"level, the ray crossing the portal", -1500.0f, true, 0, 1, LEDGE_LEVEL, 0.0f},
        // Side +30 (x -980) on the slab, 8, side -30 (x -1040) at 0: the point rises by 8 - 0.
        {"uneven by the slab's 8", -1010.0f, false, 0, 1, LEDGE_UNEVEN, 8.0f},
        {"slanted: the high ray meets the face 5 further", -400.0f, false, 1, 0, 0, 0.0f},
        {"narrow: the tongue 40 wide, sides over the notch", 0.0f, false, 0, 0, 0, 0.0f},
        {"narrow, one side enough", 0.0f, false, 1, 1, LEDGE_UNEVEN, 0.0f},
        {"one-sided at the notch's east side", 215.0f, false, 0, 0, 0, 0.0f},
        {"one-sided, one side enough", 215.0f, false, 1, 1, LEDGE_UNEVEN, 0.0f},
        {"covered by the bar 15 to 45 above the lip", 800.0f, false, 1, 0, 0, 0.0f},
        {"level above the pits", 1500.0f, false, 0, 1, LEDGE_LEVEL, 0.0f},
    };
    const float toward[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (const auto& c : cases) {
        At(c.below ? below : plateau, c.x, -70.0f, -50.0f);
        float direction[4];
        bmVectorCopy(direction, toward);
        float(*d)[4] = &direction;
        EXPECT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, d, c.allowOneSided, 1), c.found) << c.what;
        EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), c.kind) << c.what;
        if (c.found) {
            EXPECT_NEAR(hero->m_ledgePoint[1], c.top, 1e-2f) << c.what;
            EXPECT_NEAR(hero->m_ledgePoint[2], 0.0f, 1e-2f) << c.what;
            EXPECT_NEAR(hero->m_ledgeNormal[2], -1.0f, 1e-4f) << c.what;
        }
    }
}

// The lift, a box body 400 wide with its top at 0 and its south face at
// z = -900, is a ledge whose body's velocity the character takes to ride it.
TEST_F(LedgeLevel, TheLiftIsALedgeThatGivesItsVelocity)
{
    auto* lift = Get<CFWorldNodeSimulationObject>(level, "Lift");
    ASSERT_NE(lift, nullptr);
    _TBBody* box = lift->GetMainBody();
    ASSERT_NE(box, nullptr);
    box->velocity[0] = 100.0f;
    At(below, -1500.0f, -70.0f, -950.0f);
    float toward[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(hero->CheckToSeeIfPlayerCanLedgeGrab(0, &toward, 0, 1), 1);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
    EXPECT_NEAR(hero->m_ledgePoint[2], -900.0f, 1e-2f);
    EXPECT_NEAR(hero->m_surfaceVelocity[0], 100.0f, 1e-3f);
}

// On the plateau the pad's stick, half way forward, then full, then let
// go: the character breathes, walks, runs and breathes again, moving north
// (the stick's up without a camera) at the speed of its actor's root motion:
// the walk slowed by the half stick below its full 120 a second (80 a cycle
// of 40 frames), the run at 360 (180 a cycle of 30).
TEST_F(LedgeLevel, ThePadTakesTheCharacterFromBreatheToWalkAtHalfStickAndRunAtFullStick)
{
    float walkSpeed = 0.0f, walkRoot = 0.0f, runSpeed = 0.0f;
    const Seen seen = Run(-1500.0f, 400.0f, "walkrun.pad", 200, [&](int) {
        const float speed = body->velocity[2];
        const float root = std::fabs(static_cast<CFMovingTransform*>(hero->fTransform)->fDisplacement[2]);
        if (Current() == hero->m_pWalkState)
            walkSpeed = speed, walkRoot = root * 60.0f;
        else if (Current() == hero->m_pRunState)
            runSpeed = speed;
    });
    const std::vector<CState*> expected = {hero->m_pBreatheState, hero->m_pWalkState, hero->m_pRunState,
                                           hero->m_pBreatheState};
    EXPECT_EQ(seen.states, expected);
    EXPECT_GT(hero->m_checkActions, 0);
    EXPECT_NEAR(walkSpeed, walkRoot, 0.02f * walkRoot) << "the walk at its root motion";
    EXPECT_GT(walkSpeed, 60.0f);
    EXPECT_LT(walkSpeed, 120.0f);
    EXPECT_NEAR(runSpeed, 360.0f, 3.0f);
    EXPECT_GT(Position()[2], 400.0f + 300.0f) << "it went north";
}

// A on the plateau: the character jumps, falls, lands on the ground it
// stands on (its contacts heard) and breathes again where it stood. (The
// soft landing hands over to breathe within its first frame.)
TEST_F(LedgeLevel, ThePadJumpsTheCharacterAndItLandsAgain)
{
    const Seen seen = Run(-1500.0f, 400.0f, "jump.pad", 150);
    EXPECT_TRUE(seen.Came({hero->m_pJumpState, hero->m_pFallingState, hero->m_pBreatheState}));
    EXPECT_EQ(Current(), hero->m_pBreatheState);
    EXPECT_GT(seen.highest, kStanding + 100.0f);
    EXPECT_NEAR(Position()[1], kStanding, 6.0f) << "back on the ground";
    EXPECT_NEAR(Position()[2], 400.0f, 1.0f);
}

// Walked south off the plateau over a pit, the character hangs below the
// level ledge; B lets go and it falls into the pit: 2500 down a hard
// landing, 4500 down a hard one that hurts it by a point.
TEST_F(LedgeLevel, WalkedOffTheEdgeItHangsThenDropsIntoThePitAndLandsHardOrHurt)
{
    const struct {
        float x;
        int hurt;
    } cases[] = {{1250.0f, 0}, {1750.0f, 1}};
    for (const auto& c : cases) {
        int hard = -1, hurt = -1, damage = -1;
        auto* landing = static_cast<CPlayerStateLanding*>(hero->m_pLandingState);
        const Seen seen = Run(c.x, 100.0f, "drop.pad", 360, [&](int) {
            if (Current() == landing && hard < 0)
                hard = landing->m_hard, hurt = landing->m_hurt, damage = hero->m_damageTaken;
        });
        EXPECT_TRUE(seen.Came({hero->m_pLedgeGrabState, hero->m_pDropState, hero->m_pFallingState,
                               hero->m_pLandingState}))
            << c.x;
        EXPECT_EQ(hard, 1) << c.x;
        EXPECT_EQ(hurt, c.hurt) << c.x;
        EXPECT_EQ(damage, c.hurt) << c.x;
        EXPECT_EQ(hero->m_deathDrops, 0) << c.x;
        EXPECT_NEAR(Position()[1], c.hurt ? -4500.0f : -2500.0f, 6.0f) << c.x << ": on the pit's floor";
        hero->m_damageTaken = 0;
    }
}

// Hanging, the stick along the wall shuffles the character a step along it
// by the step's root motion and, let go, it hangs again; pushed into the
// wall the stick pulls it up by the pull-up's root motion, 60 up from the
// hang 59 below the top and 91 over the lip from 50 out, onto the plateau,
// where it breathes. The level's hint camera takes the ledge preset as it hangs.
TEST_F(LedgeLevel, HangingItShufflesAlongTheWallAndPullsUpOntoThePlateau)
{
    HintCamera();
    float hungAt = 0.0f, shuffledTo = 0.0f;
    int ledgePreset = 0;
    const Seen seen = Run(1250.0f, 100.0f, "hang.pad", 300, [&](int) {
        if (Current() == hero->m_pLedgeGrabState && camera->m_settingsStack[0] == HINTCAM_LEDGE)
            ledgePreset = 1;
        if (Current() == hero->m_pShuffleState && hungAt == 0.0f)
            hungAt = Position()[0];
        if (Current() == hero->m_pLedgeGrabState && hungAt != 0.0f && shuffledTo == 0.0f)
            shuffledTo = Position()[0];
    });
    EXPECT_TRUE(seen.Came({hero->m_pLedgeGrabState, hero->m_pShuffleState, hero->m_pLedgeGrabState,
                           hero->m_pBreatheState}));
    EXPECT_GT(std::fabs(shuffledTo - hungAt), 20.0f) << "a step along the wall";
    EXPECT_EQ(ledgePreset, 1) << "the hint camera took the ledge preset as the character hung";
    EXPECT_EQ(Current(), hero->m_pBreatheState);
    EXPECT_NEAR(Position()[1], -59.0f + 60.0f, 7.0f) << "on the plateau";
    EXPECT_NEAR(Position()[2], -50.0f + 91.0f, 3.0f) << "over the lip";
}

// Hanging, A jumps the character straight up off the ledge; it rises
// above the plateau, falls past the ledge again and takes it.
TEST_F(LedgeLevel, HangingTheCharacterJumpsOffTheLedgeAndTakesItAgainFalling)
{
    const Seen seen = Run(1250.0f, 100.0f, "jumpoff.pad", 220);
    EXPECT_TRUE(seen.Came({hero->m_pLedgeGrabState, hero->m_pLedgeJumpState, hero->m_pFallingState,
                           hero->m_pLedgeGrabState}));
    EXPECT_GT(seen.highest, 150.0f);
    EXPECT_EQ(Current(), hero->m_pLedgeGrabState);
    EXPECT_NEAR(Position()[1], -59.0f, 1.0f) << "hanging again";
}

// The character's update asks for one restart (the current checkpoint
// without its header) once it is more than 1000 below the level's lowest
// height, however many frames it stays there. The lowest height is the
// lowest prop's bottom: the rig's, placed nowhere, its bounds' -4520 (the
// deep pit's floor -4500 less 20), below the lift's -300.
TEST_F(LedgeLevel, FallingAThousandBelowTheLowestHeightAsksForOneRestart)
{
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    game->m_pHud->m_countdownActive = 1;   // the HUD's reset ends the countdown
    const float lowest = level->m_lowestHeight;
    EXPECT_NEAR(lowest, -4520.0f, 1e-2f);
    hero->Enter(hero->m_pFallingState);
    At(plateau, 1750.0f, lowest - 999.0f, -750.0f);
    hero->Update();
    EXPECT_EQ(hero->m_deathDrops, 0) << "999 below";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    At(plateau, 1750.0f, lowest - 1001.0f, -750.0f);
    for (int frame = 0; frame < 5; frame++)
        hero->Update();
    EXPECT_EQ(hero->m_deathDrops, 5) << "each frame";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_LOADNOHEADER);
    EXPECT_EQ(game->m_pHud->m_countdownActive, 0) << "the HUD was reset";
    delete game->m_pHud;
    game->m_pHud = nullptr;
}

// Walked off the level ledge, over no ground, 70 below the top and 50 out
// from the face, with its back to it: the update's walk-off search finds
// the face behind and the character hangs, the level's hint camera taking
// the ledge preset; the hang rides nothing and holds while the ledge does.
TEST_F(LedgeLevel, WalkingOffTheEdgeBesideALedgeTheCharacterHangsAndTheCameraTakesTheLedgePreset)
{
    FP_CHintCamera* camera = HintCamera();
    At(below, -1500.0f, -70.0f, -50.0f);   // facing -z, away from the face
    hero->m_rayHitFound = 0;
    hero->m_ledgeFlags |= LEDGE_SEARCH_WALK_OFF;
    hero->Enter(hero->m_pWalkState);
    hero->Update();
    EXPECT_EQ(hero->m_ledgeGrabs, 1);
    EXPECT_EQ(Current(), hero->m_pLedgeGrabState);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
    EXPECT_NEAR(hero->m_ledgePoint[2], 0.0f, 1e-2f);
    for (int frame = 0; frame < 20; frame++) {
        hero->Update();
        Commit();
    }
    EXPECT_EQ(Current(), hero->m_pLedgeGrabState) << "the ledge held";
    EXPECT_NEAR(hero->fTransform->fPosition[1], -59.0f, 0.5f) << "at the hang point, 59 below the top";
    float facing[4];
    bmQuatToDirection(facing, hero->fTransform->fOrientation, nullptr);
    EXPECT_NEAR(facing[2], 1.0f, 1e-3f) << "turned to the face";
    EXPECT_EQ(camera->m_settingsStack[0], HINTCAM_LEDGE);
}

}   // namespace


namespace {

// A character made while the level is the current world joins the level's
// character manager and leaves it when it goes; made without a current
// level world it joins none, and going leaves the level's list alone.
TEST_F(LedgeLevel, ACharacterJoinsTheCurrentLevelsCharactersAndWithoutALevelJoinsNone)
{
    CCharacterManager* characters = level->GetCharacterManager();
    ASSERT_NE(characters, nullptr);
    const int before = characters->m_list.m_count;
    auto* joined = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
    EXPECT_EQ(characters->m_list.m_count, before + 1);
    delete joined;
    EXPECT_EQ(characters->m_list.m_count, before);

    game->m_pCurrentWorld = nullptr;
    auto* alone = new ("File", 0, BALLOC_GAME) CTestPlayableCharacter;
    EXPECT_EQ(characters->m_list.m_count, before);
    game->m_pCurrentWorld = level;   // the level is current again as it goes: it has nothing to leave
    delete alone;
    EXPECT_EQ(characters->m_list.m_count, before);
}

}   // namespace
