// Ledge detection and the character's rays in the ledge fixture: a level
// ledge 70 above the feet and 50 ahead, the no-grab control, the ground
// below, slanted, uneven, narrow and covered ledges, the midpoint after a
// fast fall, the portal's far sector, the nearest wall, edges and big
// walls, the sideways part of a velocity and the heading's orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Characters/LedgeWorld.h"
#include "bInput/bInput.h"
#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsQuat.h"

namespace {

using PlayableLedges = LedgeWorld;

TEST_F(PlayableLedges, ALevelLedgeIsFoundWithItsNormalPointAndKind)
{
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    ASSERT_EQ(LedgeAhead(), 1);
    EXPECT_NEAR(hero->m_ledgePoint[1], 70.0f, 1e-3f);
    EXPECT_NEAR(hero->m_ledgePoint[2], 250.0f, 1e-3f);
    EXPECT_NEAR(hero->m_ledgeNormal[2], 1.0f, 1e-5f);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
}

TEST_F(PlayableLedges, TheEdgeCasesOfTheLedgeTest)
{
    const struct {
        const char* what;
        void (*build)(LedgeWorld&);
        int allowOneSided, ignoreGround;
        int found;
        uint32_t kind;
    } cases[] = {
        {"the no-grab control held",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 70.0f);
             w.controllers->m_controller.fChannels[g_playerControls[PLAYERCONTROL_NOLEDGEGRAB]]->value = 1;
         },
         1, 1, 0, 0},
        {"ground 100 below",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 70.0f);
             w.hero->m_rayHitFound = 1;
             w.hero->CPropCharacter::m_rayHitPoint[1] = -100.0f;
         },
         0, 0, 0, 0},
        {"ground 100 below, ignored",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 70.0f);
             w.hero->m_rayHitFound = 1;
             w.hero->CPropCharacter::m_rayHitPoint[1] = -100.0f;
         },
         0, 1, 1, LEDGE_LEVEL},
        {"ground 151 below",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 70.0f);
             w.hero->m_rayHitFound = 1;
             w.hero->CPropCharacter::m_rayHitPoint[1] = -151.0f;
         },
         0, 0, 1, LEDGE_LEVEL},
        {"a slanted wall (the high hit 5 further)",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 40.0f);
             w.Wall(HALL, 245.0f, 40.0f, 70.0f);
         },
         1, 1, 0, 0},
        {"a covered top",
         [](LedgeWorld& w) {
             w.Wall(HALL, 250.0f, -30.0f, 70.0f);
             w.Box(HALL, 0.0f, 100.0f, 260.0f, 200.0f, 15.0f, 5.0f);
         },
         1, 1, 0, 0},
        {"a narrow ledge", [](LedgeWorld& w) { w.Wall(HALL, 250.0f, -30.0f, 70.0f, -20.0f, 20.0f); }, 0, 1, 0, 0},
        {"a narrow ledge, one side enough", [](LedgeWorld& w) { w.Wall(HALL, 250.0f, -30.0f, 70.0f, -20.0f, 20.0f); },
         1, 1, 1, LEDGE_UNEVEN},
        {"a one-sided ledge", [](LedgeWorld& w) { w.Wall(HALL, 250.0f, -30.0f, 70.0f, -200.0f, 20.0f); }, 1, 1, 1,
         LEDGE_UNEVEN},
        {"no wall", [](LedgeWorld&) {}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        ClearBoxes();
        hero->m_rayHitFound = 0;
        controllers->m_controller.fChannels[g_playerControls[PLAYERCONTROL_NOLEDGEGRAB]]->value = 0;
        c.build(*this);
        EXPECT_EQ(LedgeAhead(c.allowOneSided, c.ignoreGround), c.found) << c.what;
        EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), c.kind) << c.what;
    }
}

TEST_F(PlayableLedges, AnUnevenLedgeRaisesItsPointByTheStep)
{
    // The left half's top at 70, the right half's at 76; the side probes land 30 either side.
    Wall(HALL, 250.0f, -30.0f, 70.0f, -200.0f, 10.0f);
    Wall(HALL, 250.0f, -30.0f, 76.0f, 10.0f, 200.0f);
    ASSERT_EQ(LedgeAhead(0, 1), 1);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_UNEVEN);
    // Side +30 (x -30, top 70) is Y1, side -30 (x 30, top 76) Y2: 70 + (70 - 76).
    EXPECT_NEAR(hero->m_ledgePoint[1], 64.0f, 1e-3f);
    // Under 5 apart the ledge is level.
    ClearBoxes();
    Wall(HALL, 250.0f, -30.0f, 70.0f, -200.0f, 10.0f);
    Wall(HALL, 250.0f, -30.0f, 74.0f, 10.0f, 200.0f);
    ASSERT_EQ(LedgeAhead(0, 1), 1);
    EXPECT_EQ(hero->m_ledgeFlags & (LEDGE_LEVEL | LEDGE_UNEVEN), LEDGE_LEVEL);
}

TEST_F(PlayableLedges, AFastFallTestsTheMidpointFirstAndLeavesThePositionAlone)
{
    Wall(HALL, 250.0f, -30.0f, 70.0f);
    At(0.0f, -50.0f, 300.0f);   // 120 below the top: the clearance ray meets the wall
    ASSERT_EQ(LedgeAhead(0, 1), 0);
    At(0.0f, -50.0f, 300.0f);
    hero->m_lastLedgeCheckPosition[1] = 50.0f;   // fell 100 since the last check: the midpoint is at 0
    EXPECT_EQ(LedgeAhead(0, 1), 1);
    EXPECT_EQ(hero->fTransform->fPosition[1], -50.0f);
    EXPECT_EQ(hero->m_lastLedgeCheckPosition[1], -50.0f);
    hero->m_lastLedgeCheckPosition[1] = 0.0f;   // 50 above: fast too, but the midpoint is too low
    EXPECT_EQ(LedgeAhead(0, 1), 0);
}

TEST_F(PlayableLedges, ARayAcrossThePortalMeetsTheFarSectorsWall)
{
    Wall(YARD, 90.0f, -30.0f, 70.0f);   // beyond the door at z = 100
    At(0.0f, 0.0f, 140.0f);
    ASSERT_EQ(LedgeAhead(0, 1), 1);
    EXPECT_NEAR(hero->m_ledgePoint[2], 90.0f, 1e-3f);
    float from[4] = {0, 25, 140, 1}, to[4] = {0, 25, 60, 1};
    EXPECT_EQ(hero->RayCastCheckGeneral(from, to, 0, nullptr), 0) << "no simulation node: no hit";
}

TEST_F(PlayableLedges, WithoutASimulationTheCastAnswersTheDownRay)
{
    hero->Detach();
    Sector("World")->AttachSiblingNode(hero, nullptr);
    float from[4] = {0, 25, 300, 1}, to[4] = {0, 25, 200, 1};
    hero->m_rayHitFound = 1;
    EXPECT_EQ(hero->RayCastCheckGeneral(from, to, 0), 1);
    hero->m_rayHitFound = 0;
    EXPECT_EQ(hero->RayCastCheckGeneral(from, to, 0), 0);
    hero->Detach();
    Sector("Hall")->AttachChildNode(hero, hallRoom);
}

TEST_F(PlayableLedges, TheClosestWallIsTheNearestOfBehindAndTheSides)
{
    // Facing -z: behind is +z, the sides are -x and +x.
    Box(HALL, 0.0f, 0.0f, 450.0f, 300.0f, 100.0f, 10.0f);     // behind, 140 away
    Box(HALL, 120.0f, 0.0f, 300.0f, 10.0f, 100.0f, 300.0f);   // at +x, 110 away
    float into[4] = {};
    ASSERT_EQ(hero->FindClosestLedge(into), 1);
    EXPECT_NEAR(into[0], 1.0f, 1e-5f) << "into the nearer wall";
    Box(HALL, -60.0f, 0.0f, 300.0f, 10.0f, 100.0f, 300.0f);   // at -x, 50 away
    ASSERT_EQ(hero->FindClosestLedge(into), 1);
    EXPECT_NEAR(into[0], -1.0f, 1e-5f);
}

TEST_F(PlayableLedges, EdgesAndBigWalls)
{
    // Standing on a floor that ends 20 ahead (facing -z).
    Box(HALL, 0.0f, -50.0f, 380.0f, 200.0f, 50.0f, 100.0f);   // top at 0, z 280..480
    hero->m_rayHitFound = 1;
    hero->CPropCharacter::m_rayHitPoint[1] = 0.0f;
    EXPECT_EQ(hero->IsCharacterStandingOnLedge(30.000002f, 200.0f, 0), 1);
    EXPECT_EQ(hero->IsCharacterStandingOnLedge(10.0f, 200.0f, 0), 0) << "ground still there 10 ahead";
    hero->m_rayHitFound = 0;
    EXPECT_EQ(hero->IsCharacterStandingOnLedge(30.000002f, 200.0f, 7), 7) << "no ground below";
    EXPECT_EQ(hero->IsCharacterStandingInFrontOfBigWall(), 0);
    Box(HALL, 0.0f, 300.0f, 150.0f, 200.0f, 100.0f, 10.0f);
    EXPECT_EQ(hero->IsCharacterStandingInFrontOfBigWall(), 1);
}

TEST_F(PlayableLedges, TheSidewaysPartIsAlwaysAtLeast0141OfTheSpeed)
{
    float v[4] = {0.0f, 5.0f, -100.0f, 1.0f}, n[4] = {0.0f, 0.3f, 1.0f, 1.0f}, out[4];
    hero->RemoveSidewaysComponent(out, v, n);
    EXPECT_EQ(n[1], 0.0f) << "the caller's normal loses its height";
    // Straight into the wall: the clamp keeps sin(acos(0.99)) = 0.141067 of it, along the wall.
    EXPECT_NEAR(std::fabs(out[0]), 14.1067f, 1e-3f);
    EXPECT_NEAR(out[2], -100.0f, 1e-3f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST_F(PlayableLedges, TheHeadingTurnsAboutWorldUpOrTheUpVector)
{
    float q[4], direction[4];
    hero->m_heading = 1.0f;
    hero->RotatePlayerOrientedToFloor(q, 0);
    EXPECT_NEAR(GetAngleAroundYFromQuat(q), 1.0f, 1e-5f);
    float flat[4];
    hero->RotatePlayerOrientedToFloor(flat, 1);
    bmQuatToDirection(direction, flat, nullptr);
    EXPECT_NEAR(direction[1], 0.0f, 1e-5f) << "with up (0, 1, 0) the facing stays level";
    EXPECT_NEAR(std::fabs(bmQuatDot(q, flat)), 1.0f, 1e-4f) << "and it is the same turn";
}

}   // namespace
