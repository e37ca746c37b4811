// The wall level's spikes and wall spline as the world writer placed them and
// the level runs them, frame by frame: the spike strip's actor (extend and
// retract, 19 frames each, raising and lowering the strip 60 by root
// motion) sets the timed cycle up and moves the body; triggered spikes ride
// a platform; the wall spline's segments carry the rolls their classes give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/DemoLevelEnv.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CWallSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

struct WallLevelProps : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadLevel("walllevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    static float BodyY(CPropAnimatingSpikes* spikes)
    {
        float at[4];
        bcBodyGetPosition(spikes->GetMainBody(), at, BBODYPOSREF_ROTATION);
        return at[1];
    }

    CGameMode_World* level = nullptr;
};

// TimedSpikes: out 1 s of a 3 s cycle, no offset, placed extended at y = 0
// (their body's centre 30 up). The strip's clips are 19 frames: 19/60 s
// each, and "extend" travels 60 up. The clock starts at the cycle's end, so
// the first frame (clock 1/60) extends. A clip seen playing is the one the
// actor advanced the frame before: extending until frame 20 (the clip's
// 19 frames from frame 2), out from 21; retracting once the clock passes
// 19/60 + 1 = 79/60, at frame 80; in from 100 (19 frames on, one late);
// extending again once it passes 3, at frame 181.
TEST_F(WallLevelProps, TimedSpikesRunTheirCycleFromTheStripsRootMotion)
{
    auto* spikes = Get<CPropAnimatingSpikes>(level, "TimedSpikes");
    ASSERT_NE(spikes, nullptr);
    Frame();
    ASSERT_EQ(spikes->m_setupDone, 1) << "set up once the actor and its clips loaded";
    EXPECT_FLOAT_EQ(spikes->m_extendLength, 19.0f / 60.0f);
    EXPECT_FLOAT_EQ(spikes->m_retractLength, 19.0f / 60.0f);
    EXPECT_NEAR(spikes->m_extent[1], 60.0f, 1e-3f);
    EXPECT_NEAR(spikes->m_extent[0], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(spikes->m_initialPosition[1], 0.0f) << "placed extended";
    EXPECT_EQ(spikes->m_state, SPIKES_EXTENDING);
    EXPECT_NEAR(spikes->m_clock, 1.0f / 60.0f, 1e-6f) << "3 + 1/60, less the cycle";
    const struct {
        int first, last;
        int32_t state;
        float bodyY;   // the body's centre through the span; NAN while it moves
    } spans[] = {
        {2, 20, SPIKES_EXTENDING, NAN},  {21, 79, SPIKES_EXTENDED, 30.0f}, {80, 99, SPIKES_RETRACTING, NAN},
        {100, 180, SPIKES_RETRACTED, -30.0f}, {181, 185, SPIKES_EXTENDING, NAN},
    };
    int frame = 2;
    float lowest = 1e9f, highest = -1e9f;
    for (const auto& span : spans) {
        for (; frame <= span.last; frame++) {
            Frame();
            EXPECT_EQ(spikes->m_state, span.state) << "frame " << frame;
            const float y = BodyY(spikes);
            lowest = std::fmin(lowest, y);
            highest = std::fmax(highest, y);
            if (!std::isnan(span.bodyY)) {   // the root motion's blend leaves the top a little short of the place
                EXPECT_NEAR(y, span.bodyY, span.state == SPIKES_EXTENDED ? 0.5f : 1e-3f) << "frame " << frame;
            }
        }
    }
    EXPECT_GE(lowest, -30.0f - 1e-3f) << "never below the retracted place";
    EXPECT_LE(highest, 30.0f + 1e-3f) << "never above the extended place";
    EXPECT_EQ(log.find("longer than total loop time"), std::string::npos) << "19/60 x 2 + 1 < 3";
}

// TriggeredSpikes ride the Carrier (its node at (500, 100, 600)), placed
// extended at 180: 80 above it, 20 once moved back by the extent. Extended
// by script they rise by the strip's root motion to 80 above it again, and
// follow its body wherever it goes.
TEST_F(WallLevelProps, TriggeredSpikesRiseOnTheirCarrierAndFollowIt)
{
    auto* spikes = Get<CPropAnimatingSpikes>(level, "TriggeredSpikes");
    auto* carrier = Get<CPropObjectBase>(level, "Carrier");
    ASSERT_NE(spikes, nullptr);
    ASSERT_NE(carrier, nullptr);
    Frame();
    ASSERT_EQ(spikes->m_setupDone, 1);
    EXPECT_EQ(spikes->m_pAttachNode, carrier);
    EXPECT_FLOAT_EQ(spikes->m_extendedAttachOffset[1], 80.0f);
    EXPECT_NEAR(spikes->m_attachOffset[1], 20.0f, 1e-3f);
    EXPECT_EQ(spikes->m_state, SPIKES_RETRACTED);
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(spikes->m_state, SPIKES_RETRACTED) << "no cycle of their own";
    spikes->ExtendSpikes();
    for (int i = 0; i < 30 && !spikes->AreSpikesExtended(); i++)
        Frame();
    ASSERT_TRUE(spikes->AreSpikesExtended());
    EXPECT_NEAR(spikes->m_attachOffset[1], 80.0f, 0.5f);
    const float moved[4] = {500.0f, 100.0f, 300.0f, 1.0f};
    bcBodySetPosition(carrier->GetMainBody(), moved, BBODYPOSREF_ROTATION, 1, 1);
    spikes->PostUpdate();
    float at[4], carrierAt[4];
    bcBodyGetPosition(spikes->GetMainBody(), at, BBODYPOSREF_ROTATION);
    bcBodyGetPosition(carrier->GetMainBody(), carrierAt, BBODYPOSREF_ROTATION);
    EXPECT_FLOAT_EQ(at[0], carrierAt[0]);
    EXPECT_FLOAT_EQ(at[2], 300.0f);
    EXPECT_NEAR(at[1], carrierAt[1] + spikes->m_attachOffset[1], 1e-3f);
}

// Crawl's segments, worked by hand: along -z upright is no turn (back along
// +z half a turn about y); along -z rolled 90 degrees a quarter turn about
// z (back: half a turn about (1, 1, 0)); along +x upright a crawler looking
// down -z turned to look down +x, its up still +y.
TEST_F(WallLevelProps, TheWallSplinesSegmentsTakeTheRollsOfTheirClasses)
{
    auto* crawl = Get<CWallSpline>(level, "Crawl");
    ASSERT_NE(crawl, nullptr);
    ASSERT_EQ(crawl->segmentCount, 3);
    ASSERT_NE(crawl->m_pForwardOrientations, nullptr);
    constexpr float H = 0.70710678f;
    const float expected[2][2][4] = {{{0, 0, 0, 1}, {0, 1, 0, 0}}, {{0, 0, H, H}, {H, H, 0, 0}}};
    for (int i = 0; i < 2; i++) {
        for (int way = 0; way < 2; way++) {
            const float* q = way ? crawl->m_pBackwardOrientations[i] : crawl->m_pForwardOrientations[i];
            float dot = 0.0f;   // q and -q are the same turn
            for (int k = 0; k < 4; k++)
                dot += q[k] * expected[i][way][k];
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << "segment " << i << " way " << way;
        }
    }
    TBVector look = {0, 0, -1, 1}, up = {0, 1, 0, 1};
    bmQuatRotateVector(crawl->m_pForwardOrientations[2], look);
    bmQuatRotateVector(crawl->m_pForwardOrientations[2], up);
    const float wantLook[3] = {1, 0, 0}, wantUp[3] = {0, 1, 0};
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(look[axis], wantLook[axis], 1e-5f) << axis;
        EXPECT_NEAR(up[axis], wantUp[axis], 1e-5f) << axis;
    }
}

}   // namespace
