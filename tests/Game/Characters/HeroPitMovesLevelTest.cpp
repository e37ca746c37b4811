// The hero's moves on Zarvos Pit's own props, loaded over "S1" and played
// frame by frame as the level plays them (his update, the placement pushed
// into his body, the simulation stepped and pulled back): clinging to the
// west kick wall he slides down ever faster and drops off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Framework/States/CStateManager.h"
#include "Game/DemoLevelEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

using HeroPitMoves = ZarvosHeroLevel;

// The west kick wall's face stands at x 250 (the wall from z 820 to 1120, 900
// high). Put 60 out from it, 500 up and facing it, the hero's wall test finds
// it, and the cling holds him 49 out: still for 5 frames, then sliding down
// 7 a second faster each frame, v = -7k after k sliding frames, so he has
// come down 7 (1 + ... + k) / 60 after them; -287 after 41 is past -280, so
// the 47th frame drops him off, 100 lower than he clung. Off the wall his
// body may sleep again.
TEST_F(HeroPitMoves, TheWallClingSlidesDownFasterUntilHeDropsOff)
{
    for (int frame = 0; frame < 5; frame++)
        FrameThrough(camera->fCamera);
    PlaceStanding(hero, 310.0f, 970.0f, 500.0f);
    const float west[4] = {0.0f, -std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};   // facing -x
    for (CFTransform* t : {hero->fTransform, hero->fNextTransform})
        t->SetOrientation(west);
    bcBodySetOrientation(hero->fGetBody(), west, BBODYPOSREF_ROTATION);
    hero->m_standingTime = 0.0f;
    hero->m_heading = 1.5707963f;   // the heading that keeps him facing -x
    FrameThrough(camera->fCamera);
    ASSERT_EQ(hero->m_canWallKick, 1);
    int32_t cling = 0;
    ASSERT_TRUE(hero->RequestState(hero->m_pStateWallKick, &cling));
    const float clung = hero->fTransform->fPosition[1];
    EXPECT_NEAR(hero->fTransform->fPosition[0], 299.0f, 0.5f);
    std::vector<float> heights, outs;
    while (hero->m_pStateManager->CurrentState() == hero->m_pStateWallKick && heights.size() < 100) {
        FrameThrough(camera->fCamera);
        heights.push_back(hero->fTransform->fPosition[1]);
        outs.push_back(hero->fTransform->fPosition[0]);
    }
    ASSERT_EQ(heights.size(), 47u) << "dropped off after the slide";
    for (size_t frame = 0; frame + 1 < heights.size(); frame++) {
        SCOPED_TRACE(frame + 1);
        const float k = float(std::max<int>(0, int(frame) - 4));   // sliding frames done
        EXPECT_NEAR(heights[frame], clung - 7.0f * k * (k + 1.0f) / 2.0f / 60.0f, 1.0f);
        EXPECT_NEAR(outs[frame], 299.0f, 0.5f);
    }
    EXPECT_NEAR(heights[45], clung - 100.45f, 1.0f);
    EXPECT_FALSE(hero->fGetBody()->flags & BBODYFLAG_NODISABLE);
}

}   // namespace
