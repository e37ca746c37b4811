// The bounce pad on a straight journey spline made in code: points along it
// at distances before, within and past the journey; a pad without a spline
// and one whose spline has no length; and which damage causes it answers,
// with its bounce sound.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropBDoing.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct BouncePads : PlatformTest {
    CPropBDoing* Pad(CWorldNodeSpline* journey)
    {
        auto* ec = NewClass<CECB_Doing>();
        ec->fJourneySpline.crc = journey ? Name(journey) : 0u;
        ec->fJourneySpeed = 650.0f;
        ec->fSteering = 1;
        ec->fSteeringScale = 3;
        return PlaceProp<CPropBDoing>(ec);
    }
};

// Two segments of 300 and 400: the journey is 700 long, less the corner the 500 samples cut (about 0.4).
// A distance d lies at t = 2d / length, so the points below are within half a unit of the worked ones.
TEST_F(BouncePads, JourneyPointsAreHeldWithinTheJourney)
{
    CPropBDoing* pad = Pad(Spline({{0, 0, 0}, {300, 0, 0}, {300, 400, 0}}));
    EXPECT_NEAR(pad->m_journeyLength, 700.0f, 0.5f);
    EXPECT_EQ(pad->m_canSteer, 1);
    EXPECT_FLOAT_EQ(pad->m_steerStrength, 3.0f);
    EXPECT_FLOAT_EQ(pad->m_journeySpeed, 650.0f);
    EXPECT_EQ(pad->GetMainBody()->material, 4);
    const struct {
        float distance, x, y;
    } cases[] = {
        {-50.0f, 0.0f, 0.0f},       // before the start: the start
        {0.0f, 0.0f, 0.0f},
        {175.0f, 150.0f, 0.0f},     // a quarter of the way in t: half the first segment
        {525.0f, 300.0f, 200.0f},   // three quarters in t: half the second
        {700.0f, 300.0f, 400.0f},
        {5000.0f, 300.0f, 400.0f},  // past the end: the end
        {std::nanf(""), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float out[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        pad->GetJourneyPosition(out, c.distance);
        EXPECT_NEAR(out[0], c.x, 0.5f) << c.distance;
        EXPECT_NEAR(out[1], c.y, 0.5f) << c.distance;
        EXPECT_FALSE(std::isnan(out[0])) << c.distance;
    }
}

TEST_F(BouncePads, WithoutASplineNothingIsWrittenAndAJourneyOfNoLengthAnswersItsStart)
{
    CPropBDoing* none = Pad(nullptr);
    float out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    none->GetJourneyPosition(out, 100.0f);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(none->m_pJourneySpline, nullptr);
    CPropBDoing* still = Pad(Spline({{10, 20, 30}, {10, 20, 30}}));
    EXPECT_EQ(still->m_journeyLength, 0.0f);
    still->GetJourneyPosition(out, 100.0f);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 20.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);
}

TEST_F(BouncePads, OnlyCausesOneToFourBounce)
{
    CPropBDoing* pad = Pad(nullptr);
    const struct {
        EDamagedBy cause;
        int answer;
    } cases[] = {
        {EDamagedBy(0), 0}, {DAMAGEDBY_LIGHTHIT, 1}, {DAMAGEDBY_HIT, 1}, {DAMAGEDBY_HEAVYHIT, 1},
        {DAMAGEDBY_CRUSH, 1}, {EDamagedBy(5), 0}, {DAMAGEDBY_SPIKES, 0},
    };
    for (const auto& c : cases) {
        sounds->calls.clear();
        const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SDamage damage = SDamage::Of(c.cause, at, at);
        EXPECT_EQ(pad->Damage(&damage), c.answer) << int(c.cause);
        EXPECT_EQ(!sounds->calls.empty(), c.answer == 1) << int(c.cause);
    }
}

}   // namespace
