// Zarvos Pit's ferry carries the hero: put down standing on its middle while
// it rests at its near end, he rides the whole way out without being walked
// anywhere. The ferry spins as it goes, so his place on it is measured along
// the ferry's own axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Props/CPropMovingPlatform.h"
#include "Game/DemoLevelEnv.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

using FerryRide = ZarvosHeroLevel;

// The point's offset from the ferry's centre along the ferry's own axes (the matrix rows).
void OnDeck(const CPropMovingPlatform* ferry, const float* point, float* out)
{
    TBMatrix turn;
    bmQuatToMatrix(turn, ferry->fTransform->fOrientation);
    const float* centre = ferry->fTransform->fPosition;
    const float d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
    for (int row = 0; row < 3; row++)
        out[row] = d[0] * turn[row][0] + d[1] * turn[row][1] + d[2] * turn[row][2];
}

TEST_F(FerryRide, TheHeroStandingOnItsMiddleIsCarriedTheWholeWayOut)
{
    auto* ferry = Get<CPropMovingPlatform>(level, "PitFerry");
    ASSERT_NE(ferry, nullptr);
    const auto restingAtStart = [&] { return ferry->m_state == 1 && ferry->IsPlatformPausedAtKnot(0); };
    for (int frame = 0; frame < 900 && !restingAtStart(); frame++)
        FrameThrough(camera->fCamera);
    ASSERT_TRUE(restingAtStart()) << "the ferry never came back to its near end";

    // Dropped a little above the deck's middle (its top is 10 above its centre), he lands while it rests.
    PlaceStanding(hero, ferry->fTransform->fPosition[0], ferry->fTransform->fPosition[2], 50.0f);
    int frames = 0;
    for (; frames < 120 && ferry->m_state == 1; frames++)
        FrameThrough(camera->fCamera);
    ASSERT_EQ(ferry->m_state, 0) << "the ferry never set out";
    ASSERT_GT(hero->m_standingTime, 0.0f) << "he landed on the deck";
    float start[3];
    OnDeck(ferry, hero->fTransform->fPosition, start);
    ASSERT_NEAR(start[1], 10.0f, 5.0f) << "standing on the deck";

    float slip = 0.0f, bob = 0.0f;
    int moving = 0, slipAt = -1, bobAt = -1;
    for (; moving < 400 && ferry->m_state == 0; moving++) {
        FrameThrough(camera->fCamera);
        float at[3];
        OnDeck(ferry, hero->fTransform->fPosition, at);
        const float across = std::hypot(at[0] - start[0], at[2] - start[2]);
        const float up = std::fabs(at[1] - start[1]);
        if (across > slip)
            slip = across, slipAt = moving;
        if (up > bob)
            bob = up, bobAt = moving;
    }
    ASSERT_GT(moving, 200) << "the trip out lasts four seconds";
    EXPECT_EQ(ferry->m_state, 1) << "resting at the far end";
    EXPECT_GT(ferry->fTransform->fPosition[2], 450.0f);
    EXPECT_LT(bob, 1.0f) << "his height above the deck moved most at frame " << bobAt;
    // Carried within a unit: the ferry's spin carries him at his offset from it, taken where it stood at his
    // instant (2.2 across its way when the offset was taken from where it stands at the frame's end).
    EXPECT_LT(slip, 1.0f) << "he slipped most at frame " << slipAt;
}

}   // namespace
