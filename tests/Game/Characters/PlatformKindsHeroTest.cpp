// The hero on the course of the demo disc's platform kinds world
// ("levels\demo\platformkinds"), loaded over the static world "S1" and run
// frame by frame with pad scripts (tests/data/platformkinds): revving on
// the spot on a plate, whose wheel spins while the platform runs out along
// its road and rolls back once he stops; butt-bouncing a block down its
// stages; running across a crumbling slab; skidding down a slope and
// braking or jumping out on the flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStates.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CControllers.h"
#include "Game/DemoLevelEnv.h"
#include "Props/CPropButtBouncePlatform.h"
#include "Props/CPropCrumblingPlatform.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakeCourseTestCharacter() { return new ("File", 0, BALLOC_GAME) CPropCharacter; }

struct PlatformKindsHero : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CTestCharacter", MakeCourseTestCharacter);
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        level = LoadHeroLevel("platformkinds", "levels\\demo", "Course", "HeroCamera", &gulpo, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(gulpo, nullptr);
        ASSERT_NE(camera, nullptr);
        Frames(30);   // he lands
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames as the game runs them: the pads read, then the level's frame, in which the hero reads them.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            FrameThrough(camera->fCamera);
        }
    }
    // The hero put down at the point, still, as a warp puts him.
    void PlaceHero(float x, float y, float z)
    {
        const float at[4] = {x, y, z, 1.0f};
        for (CFTransform* t : {gulpo->fTransform, gulpo->fNextTransform})
            if (t)
                t->SetPosition(x, y, z);
        if (_TBBody* body = gulpo->fGetBody()) {
            bcBodySetPosition(body, at, BBODYPOSREF_ROTATION, 1, 1);
            bmVectorZero(body->velocity);
        }
    }
    template <class Node>
    Node* Named(const char* name)
    {
        auto* node = Get<Node>(level, name);
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    bool In(CState* state) const { return gulpo->InState(state); }

    CGameMode_World* level = nullptr;
    CPropGulpo* gulpo = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

// Dropped onto the plate, "X" held revs him on the spot: his rev speed
// climbs from 1,024 by 32 a frame (the loop's pitch from 32,000 by 400) and
// the wheel spins with it, turning its node; the platform gains 200 a second each second (200 / 60 a frame,
// from the frame after the plate's first) while driven, runs out to the end of its road of 300 and waits there.
// Let go, he breathes, the wheel runs down by 256 a frame and the platform
// rolls back to the start, carrying him.
TEST_F(PlatformKindsHero, RevvingOnThePlateSpinsTheWheelAndRunsThePlatformOutAndBack)
{
    auto* plate = Named<CPropRevRollPlate>("RunPlate");
    auto* runner = Named<CPropRevRollPlatform>("Runner");
    ASSERT_TRUE(plate && runner);
    PlaceHero(0.0f, 140.0f, 3000.0f);
    Frames(40);
    EXPECT_NEAR(gulpo->fTransform->fPosition[1], 120.0f, 1.0f) << "standing on the plate";
    PlayPadFile("platformkinds/rev.pad");
    int driven = 0;
    bool waited = false;
    for (int f = 0; f < 120; f++) {
        Frames(1);
        if (!plate->m_driven)
            continue;
        driven++;
        // The rev loop's pitch climbs by 400 a frame while below 44,100.
        EXPECT_EQ(static_cast<CGulpoStateStaticRevRoll*>(gulpo->m_pStateStaticRevRoll)->m_revPitch,
                  std::min(32000 + 400 * (driven - 1), 44400))
            << f;
        EXPECT_EQ(std::fabs(plate->m_wheelSpeed), std::fmin(1024.0f + 32.0f * float(driven - 1), 3072.0f)) << f;
        // The platform moves before the plate in a frame: it reads the flag of the frame before.
        if (!runner->m_atEnd && !runner->m_waiting) {
            EXPECT_NEAR(runner->m_speed, 200.0f / 60.0f * float(driven - 1), 1e-2f) << f;
        }
        waited |= runner->m_waiting && runner->m_atEnd;
        // He rides the platform, within reach of the plate's middle.
        EXPECT_NEAR(gulpo->fTransform->fPosition[0], plate->fTransform->fPosition[0], 10.0f) << f;
    }
    EXPECT_GT(driven, 110);
    EXPECT_TRUE(In(gulpo->m_pStateStaticRevRoll));
    ASSERT_NE(plate->m_pWheelNode, nullptr);
    EXPECT_NE(std::memcmp(plate->m_pWheelNode->additionalOrientation, bIdentityMatrix, sizeof(TBMatrix)), 0)
        << "the wheel node turned";
    EXPECT_EQ(runner->m_distance, 300.0f);
    EXPECT_TRUE(waited) << "at the end of the road";
    EXPECT_NEAR(plate->fTransform->fPosition[0], 300.0f, 1e-3f);

    // Let go.
    Frames(3);
    EXPECT_FALSE(In(gulpo->m_pStateStaticRevRoll));
    EXPECT_EQ(plate->m_driven, 0);
    float wheel = std::fabs(plate->m_wheelSpeed);
    for (int f = 0; f < 20 && wheel > 0.0f; f++) {
        Frames(1);
        EXPECT_EQ(std::fabs(plate->m_wheelSpeed), std::fmax(wheel - 256.0f, 0.0f)) << f;
        wheel = std::fabs(plate->m_wheelSpeed);
    }
    EXPECT_EQ(wheel, 0.0f) << "run down";
    float last = runner->m_distance;
    bool rolledBack = false;
    for (int f = 0; f < 360 && runner->m_distance > 0.0f; f++) {
        Frames(1);
        EXPECT_LE(runner->m_distance, last) << f;
        rolledBack |= runner->m_distance < last;
        last = runner->m_distance;
    }
    EXPECT_TRUE(rolledBack);
    EXPECT_EQ(runner->m_distance, 0.0f) << "back at the start";
    EXPECT_NEAR(gulpo->fTransform->fPosition[0], 0.0f, 10.0f) << "carried back";
}

// Away from any plate "X" starts the rolling rev roll, not the one on the
// spot; no plate is driven.
TEST_F(PlatformKindsHero, WithoutAPlateTheRevRollsHimAway)
{
    auto* plate = Named<CPropRevRollPlate>("RunPlate");
    ASSERT_NE(plate, nullptr);
    PlaceHero(0.0f, 0.0f, 3400.0f);
    Frames(20);
    PlayPadFile("platformkinds/rev.pad");
    bool rolled = false, onTheSpot = false;
    for (int f = 0; f < 60; f++) {
        Frames(1);
        rolled |= In(gulpo->m_pStateRevRoll);
        onTheSpot |= In(gulpo->m_pStateStaticRevRoll);
        EXPECT_EQ(plate->m_driven, 0) << f;
    }
    EXPECT_TRUE(rolled);
    EXPECT_FALSE(onTheSpot);
}

// Over the block he jumps, and "Cross" in the fall starts a butt bounce;
// two more presses chain the second and third slams. Each slam sends the
// block one stage of 60 down its travel of 180, a slide of 0.5 s (2 a
// frame): from 100 to 40, -20 and -80. He ends standing on its top at 20
// (the last bounce over about frame 205).
TEST_F(PlatformKindsHero, ButtBouncesDriveTheBlockDownItsStages)
{
    auto* block = Named<CPropButtBouncePlatform>("Block");
    ASSERT_NE(block, nullptr);
    PlaceHero(600.0f, 400.0f, 3000.0f);
    PlayPadFile("platformkinds/bounce.pad");
    std::vector<int> targets = {block->m_targetStage};
    float lastY = block->fTransform->fPosition[1];
    for (int f = 0; f < 230; f++) {
        Frames(1);
        if (block->m_targetStage != targets.back()) {
            targets.push_back(block->m_targetStage);
            EXPECT_TRUE(In(gulpo->m_pStateButtBounce)) << f;
        }
        const float y = block->fTransform->fPosition[1];
        EXPECT_TRUE(y == lastY || std::fabs(lastY - y - 2.0f) < 1e-3f) << f << ": " << lastY << " to " << y;
        lastY = y;
    }
    EXPECT_EQ(targets, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(block->m_stage, 3);
    EXPECT_NEAR(block->fTransform->fPosition[1], -80.0f, 1e-3f);
    EXPECT_TRUE(In(gulpo->m_pBreatheState));
    EXPECT_NEAR(gulpo->fTransform->fPosition[1], 20.0f, 5.0f) << "standing on the block";
}

// Dropped on the slab's west end running east, he touches it and runs
// across on its top (110 high) and off its east end (x 1,100) to the
// ground. The slab crumbles 1 s (60 frames) after the touch, then
// reassembles and is whole again, his weight long gone.
TEST_F(PlatformKindsHero, HeRunsAcrossTheCrumblingSlabBeforeItFallsAndItReassembles)
{
    auto* slab = Named<CPropCrumblingPlatform>("Bridge");
    ASSERT_NE(slab, nullptr);
    PlaceHero(910.0f, 160.0f, 3000.0f);
    PlayPadFile("platformkinds/cross.pad");
    std::string states = "0";
    int touchedAt = -1, crumblingAt = -1;
    for (int f = 0; f < 400; f++) {
        Frames(1);
        const float* at = gulpo->fTransform->fPosition;
        if (touchedAt >= 0 && at[0] < 1090.0f) {
            EXPECT_GT(at[1], 100.0f) << f << ": on the slab's top";
        }
        if (states.back() == char('0' + slab->m_state))
            continue;
        states += char('0' + slab->m_state);
        if (slab->m_state == CRUMBLING_TOUCHED)
            touchedAt = f;
        if (slab->m_state == CRUMBLING_CRUMBLING)
            crumblingAt = f;
    }
    EXPECT_EQ(states, "012340") << "touched, crumbling, crumbled, reassembling, whole";
    EXPECT_NEAR(crumblingAt - touchedAt, 60, 1);
    EXPECT_GT(gulpo->fTransform->fPosition[0], 1100.0f);
    EXPECT_NEAR(gulpo->fTransform->fPosition[1], 0.0f, 5.0f) << "on the ground beyond";
}

// Dropped on the slope (45 degrees, its up 0.71), he slides: past 350 a
// second he skids, down onto the flat ground, where the skid brakes. Let
// be, it ends in a breathe once slower than 350; "Cross" on the flat
// ground jumps out of it, rising for at least 10 sixtieths before he falls.
TEST_F(PlatformKindsHero, HeSkidsDownTheSlopeAndBrakesOrJumpsOutOnTheFlat)
{
    for (const bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "jumping out" : "braking");
        PlaceHero(1450.0f, 420.0f, 3000.0f);
        if (jump)
            PlayPadFile("platformkinds/skidjump.pad");
        bool skidOnSlope = false, skidOnFlat = false;
        float lastFlatSpeed = 1e9f, exitSpeed = -1.0f, jumpStartY = 0.0f, jumpTopY = 0.0f;
        int jumpFrames = 0;
        for (int f = 0; f < 110; f++) {
            const bool wasSkidding = In(gulpo->m_pStateSkidRoll);
            Frames(1);
            const float* v = gulpo->fGetBody()->velocity;
            const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (In(gulpo->m_pStateSkidRoll)) {
                const bool flat = gulpo->m_surfaceVector[1] > 0.99f;
                skidOnSlope |= !flat;
                skidOnFlat |= flat;
                if (!wasSkidding) {
                    EXPECT_GT(speed, 350.0f) << f << ": a skid starts past 350";
                }
                if (flat) {
                    EXPECT_LT(speed, lastFlatSpeed) << f << ": braking";
                    lastFlatSpeed = speed;
                }
            } else if (wasSkidding && In(gulpo->m_pBreatheState)) {
                exitSpeed = speed;
            }
            if (In(gulpo->m_pStateJumpFromSlopeRoll)) {
                if (jumpFrames++ == 0) {
                    jumpStartY = gulpo->fTransform->fPosition[1];
                    EXPECT_GT(gulpo->fTransform->fPosition[0], 1826.0f) << "beyond the slope's foot";
                }
                jumpTopY = std::fmax(jumpTopY, gulpo->fTransform->fPosition[1]);
            }
        }
        EXPECT_TRUE(skidOnSlope);
        EXPECT_TRUE(skidOnFlat);
        if (jump) {
            EXPECT_GE(jumpFrames, 10) << "the rise";
            EXPECT_GT(jumpTopY - jumpStartY, 100.0f);
            EXPECT_EQ(exitSpeed, -1.0f) << "no breathe out of the skid";
        } else {
            EXPECT_EQ(jumpFrames, 0);
            EXPECT_GE(exitSpeed, 0.0f) << "the skid ended in a breathe";
            EXPECT_LT(exitSpeed, 350.0f);
            EXPECT_LT(lastFlatSpeed, 400.0f);
        }
        EXPECT_NEAR(gulpo->fTransform->fPosition[1], 0.0f, 5.0f) << "on the ground at the end";
        game->m_controllers.Enable(false);
    }
}

}   // namespace
