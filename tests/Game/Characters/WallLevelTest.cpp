// The wall level's walls: the hero runs both wall probes through the
// level's own rays.
#include <gtest/gtest.h>

#include "Game/Characters/WallLevel.h"

namespace {

// The hero 60 in front of the walls' faces (z = -100). The kick's rays run 70
// ahead at 25 and 75 above him; rising at 1000 a second he would climb
// 0.5 x 1000 x 1000 / 4400 - 10 = 103.6 more, over the low wall's top (390)
// from 300, so its apex ray finds that top.
TEST_F(WallLevel, TheWallKickFindsOnlyAHighPlainWallAwayFromTheFloor)
{
    const struct {
        const char* what;
        float x, y, floorBelow, rise;
        int kick;
    } cases[] = {
        {"the high wall", -2250, 300, 300, 0, 1},
        {"the high wall while rising", -2250, 300, 300, 1000, 1},
        {"the high wall, 100 above the floor", -2250, 100, 100, 0, 0},
        {"the low wall when not rising", -1250, 300, 300, 0, 1},
        {"the low wall below the apex", -1250, 300, 300, 1000, 0},
        {"the wall of surface 0x20000", -250, 300, 300, 0, 0},
        {"a climbable wall", 550, 300, 300, 0, 0},
        {"no wall", 2500, 300, 300, 0, 0},
    };
    for (const auto& c : cases) {
        At(c.x, c.y, -40.0f, c.floorBelow);
        body->velocity[1] = c.rise;
        gulpo->CheckToSeeIfGulpoCanWallKick();
        EXPECT_EQ(gulpo->m_canWallKick, c.kick) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], c.y) << c.what;
        if (c.kick) {
            EXPECT_NEAR(gulpo->m_wallContactNormal[2], 1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(gulpo->m_wallContactPoint[2], -100.0f, 1e-3f) << c.what;
        }
    }
}

// The climb's rays: ahead 130 at 25 up, ahead 130 at 75 up from 50 either
// side, then 65 into the wall; all must meet a climbable surface.
TEST_F(WallLevel, TheClimbNeedsAClimbableWallUnderAllItsRays)
{
    const struct {
        const char* what;
        float x;
        int climb;
    } cases[] = {
        {"the middle of the wall 100 wide", 550, 1},
        {"the middle of the wall 90 wide", 1045, 0},
        {"the edge of the wall 100 wide", 530, 0},
        {"the high plain wall", -2250, 0},
        {"the wall of surface 0x20000", -250, 0},
        {"no wall", 2500, 0},
    };
    for (const auto& c : cases) {
        At(c.x, 300.0f, -40.0f, 300.0f);
        gulpo->m_ledgeFlags = c.climb ? 0u : LEDGE_CLIMB;   // each answer must set or clear the bit
        EXPECT_EQ(gulpo->CheckToSeeIfGulpoCanWallClimb(), c.climb) << c.what;
        EXPECT_EQ((gulpo->m_ledgeFlags & LEDGE_CLIMB) != 0, c.climb != 0) << c.what;
        EXPECT_EQ(gulpo->fTransform->fPosition[1], 300.0f) << c.what;
        if (c.climb) {
            EXPECT_NEAR(gulpo->m_wallContactNormal[2], 1.0f, 1e-5f) << c.what;
            EXPECT_NEAR(gulpo->m_wallContactPoint[2], -100.0f, 1e-3f) << c.what;
            EXPECT_EQ(gulpo->m_wallContactPoint[1], 300.0f) << "the hero's height";
        }
    }
}

}   // namespace
