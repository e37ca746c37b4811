// The lightning bolt: its point counts with and without banding and the end
// caps' u that follow them, a new shape meeting its ends, the points carried
// along by moving ends (t² of the end's movement), the flicker that leaves
// nothing to draw, ends bound to nodes or kept, and a ribbon worked by hand
// from a known generator state.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/FP_CLightningEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct LightningEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("FP_CLightningEffect", NodeFactory_FP_CLightningEffect);
        bHoldRand = 0;
    }
    FP_CLightningEffect* Load(const WsValues& values, std::vector<WsNodeRecord> others = {})
    {
        const float at[4] = {-100.0f, 0.0f, 1000.0f, 1.0f};
        others.insert(others.begin(), Record("Bolt", "FP_CLightningEffect", "Lightning Effect", values, at));
        return LoadNodes<FP_CLightningEffect>(others);
    }
    // The bolt's points after a frame between the two ends, still from then on.
    static void Strike(FP_CLightningEffect* bolt, const float* start, const float* end)
    {
        bolt->SetStartPosition(start, true);
        bolt->SetEndPosition(end, true);
        bolt->m_countdown = 0.0f;
        Step(bolt, 1.0f / 60.0f);
    }
};

TEST_F(LightningEffect, PointCountsAreClampedAndOddWhenBandedWithTheCapsUFollowing)
{
    const struct {
        int banded;
        int asked;
        int count;
    } cases[] = {
        {0, 2, 3}, {0, 4, 4}, {0, 14, 14}, {0, 16, 15}, {0, -5, 3},
        {1, 4, 5}, {1, 5, 5}, {1, 6, 7}, {1, 16, 15}, {1, 2, 3},
    };
    for (const auto& c : cases) {
        level->Free();
        FP_CLightningEffect* bolt = Load({{"fTextureMode", c.banded}, {"fTextureU", 0.25}});
        ASSERT_NE(bolt, nullptr);
        bolt->SetNoofPoints(c.asked);
        EXPECT_EQ(bolt->m_pointCount, c.count) << c.banded << " " << c.asked;
        // The caps at u 1; the old last pair (15 points) back to the body's u.
        const int last = 2 * c.count + 2;
        EXPECT_EQ(bolt->m_verts[0].u, 1.0f);
        EXPECT_EQ(bolt->m_verts[last].u, 1.0f);
        EXPECT_EQ(bolt->m_verts[last + 1].u, 1.0f);
        if (c.count != 15) {
            EXPECT_EQ(bolt->m_verts[32].u, c.banded ? 0.0f : 0.25f);
        }
        // Banded pairs alternate between 0 and the body's u.
        EXPECT_EQ(bolt->m_verts[4].u, c.banded ? 0.0f : 0.25f);
        EXPECT_EQ(bolt->m_verts[6].u, 0.25f);
        EXPECT_EQ(bolt->m_verts[3].v, 1.0f);
        EXPECT_EQ(bolt->m_verts[2].v, 0.0f);
    }
}

TEST_F(LightningEffect, ANewShapeTakesItsPointsFromTheLengthAndMeetsItsEnds)
{
    const struct {
        float segment;
        float length;
        int points;
    } cases[] = {
        {25.0f, 50.0f, 3},      // shorter than three segments: still 3
        {25.0f, 200.0f, 8},
        {25.0f, 1000.0f, 15},   // at most 15
        {0.0f, 200.0f, 15},     // no segment length: the most points
        {-4.0f, 200.0f, 15},
    };
    for (const auto& c : cases) {
        level->Free();
        FP_CLightningEffect* bolt = Load({{"fSegmentLength", double(c.segment)}, {"fStrikeDisplacement", 0.3}});
        ASSERT_NE(bolt, nullptr);
        const float start[4] = {10.0f, 20.0f, 1000.0f, 1.0f};
        const float end[4] = {10.0f + c.length, 20.0f, 1000.0f, 1.0f};
        Strike(bolt, start, end);
        ASSERT_EQ(bolt->m_pointCount, c.points) << c.segment << " " << c.length;
        const float* first = bolt->m_points[0];
        const float* last = bolt->m_points[c.points - 1];
        for (int axis = 0; axis < 3; axis++) {
            EXPECT_EQ(first[axis], start[axis]) << axis;
            EXPECT_NEAR(last[axis], end[axis], 1e-3f) << axis;
        }
        // A new shape every 20 ± 5 sixtieths.
        EXPECT_GE(bolt->m_countdown, 15.0f);
        EXPECT_LE(bolt->m_countdown, 25.0f);
    }
}

TEST_F(LightningEffect, MovingOnlyTheEndMovesEachPointByTSquaredOfIt)
{
    FP_CLightningEffect* bolt = Load({{"fJitter", 0.0}, {"fBow", 0.0}, {"fSegmentLength", 40.0}});
    ASSERT_NE(bolt, nullptr);
    float start[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    float end[4] = {200.0f, 0.0f, 1000.0f, 1.0f};
    Strike(bolt, start, end);
    ASSERT_EQ(bolt->m_pointCount, 5);
    float before[5][4];
    std::memcpy(before, bolt->m_points, sizeof before);
    bolt->m_countdown = 100.0f;
    end[1] += 40.0f;
    end[2] -= 20.0f;
    Step(bolt, 1.0f / 60.0f);
    // t = 0, 0.25, 0.5, 0.75, 1: t² = 0, 1/16, 1/4, 9/16, 1.
    const float squares[5] = {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(bolt->m_points[i][0], before[i][0]) << i;
        EXPECT_NEAR(bolt->m_points[i][1] - before[i][1], 40.0f * squares[i], 1e-4f) << i;
        EXPECT_NEAR(bolt->m_points[i][2] - before[i][2], -20.0f * squares[i], 1e-4f) << i;
    }
    // Still: nothing moves.
    std::memcpy(before, bolt->m_points, sizeof before);
    Step(bolt, 1.0f / 60.0f);
    EXPECT_EQ(std::memcmp(before, bolt->m_points, sizeof before), 0);
}

TEST_F(LightningEffect, AFlickerBelowAUnitHalfWidthDrawsNothing)
{
    const struct {
        double width;
        bool drawn;
    } cases[] = {
        {1.0, false},   // half of it to it: below 1 but for the one top draw
        {1.9, false},   // the first draw from 0: 0.95 x (1 + 0.00116) is still below 1
        {2.0, true},
    };
    for (const auto& c : cases) {
        level->Free();
        FP_CLightningEffect* bolt = Load({{"fWidth", c.width}});
        ASSERT_NE(bolt, nullptr);
        const float start[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
        const float end[4] = {100.0f, 0.0f, 1000.0f, 1.0f};
        bolt->SetStartPosition(start, true);
        bolt->SetEndPosition(end, true);
        bolt->SetNoofPoints(3);
        bHoldRand = 0;
        bolt->SetupVerts();
        EXPECT_EQ(bolt->m_vertexCount, c.drawn ? 10 : 0) << c.width;
    }
}

TEST_F(LightningEffect, EndsComeFromTheNamedNodesOrTheNodeItself)
{
    const float at[4] = {300.0f, 40.0f, 900.0f, 1.0f};
    WsNodeRecord target = Record("Pillar", "TestPlainEffect", "Lightning Effect", {}, at);
    FP_CLightningEffect* bolt = Load({{"fEndNode", "Pillar"}}, {target});
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->m_pStart, bolt->fTransform->fPosition);
    EXPECT_EQ(bolt->m_pEnd, Find("Pillar")->fTransform->fPosition);
    // Copied ends: the start into the node's position, the end into its own.
    const float start[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    bolt->SetStartPosition(start, false);
    bolt->SetEndPosition(start, false);
    EXPECT_EQ(bolt->m_pStart, bolt->fTransform->fPosition);
    EXPECT_EQ(bolt->fTransform->fPosition[1], 2.0f);
    EXPECT_EQ(bolt->m_pEnd, bolt->m_ownEnd);
    EXPECT_EQ(bolt->m_ownEnd[2], 3.0f);
    // Reset: nothing drawn and a new shape at once.
    bolt->m_countdown = 9.0f;
    bolt->m_vertexCount = 10;
    bolt->Reset();
    EXPECT_EQ(bolt->m_vertexCount, 0);
    EXPECT_EQ(bolt->m_countdown, 0.0f);
}

TEST_F(LightningEffect, TheRibbonOfAStraightBoltIsWorkedByHand)
{
    // Three points 100 apart along x in view space; width 40; body u 0.5, so
    // the caps reach half a half-width past the ends. The first draw from 0
    // is 38: half = 40 x (0.5 + 0.5 x 38 x 3.051851e-5) = 20.023194.
    const double half = 40.0 * (0.5 + 0.5 * 38.0 * 3.051851e-5);
    for (const bool tapered : {false, true}) {
        level->Free();
        FP_CLightningEffect* bolt = Load({{"fWidth", 40.0}, {"fTaper", tapered ? 1 : 0}});
        ASSERT_NE(bolt, nullptr);
        bolt->SetNoofPoints(3);
        float view[3][4];
        for (int k = 0; k < 3; k++) {
            const float world[4] = {-100.0f + 100.0f * float(k), 0.0f, 1000.0f, 1.0f};
            std::memcpy(bolt->m_points[k], world, sizeof world);
            bdXFormWorldToView(view[k], world, 1);
        }
        // The camera looks down +z: the points stay in a row along x.
        const float dx = view[1][0] - view[0][0];
        ASSERT_NEAR(std::fabs(dx), 100.0f, 1e-3f);
        ASSERT_NEAR(view[1][1] - view[0][1], 0.0f, 1e-3f);
        const float sx = dx > 0.0f ? 1.0f : -1.0f;
        bHoldRand = 0;
        bolt->SetupVerts();
        ASSERT_EQ(bolt->m_vertexCount, 10) << tapered;
        // The perpendicular of (sx 100, 0) is (0, -sx 100): the first edge lies below for sx 1.
        const float capHalf = tapered ? 0.0f : float(half);
        const float bodyHalf[3] = {tapered ? float(half) * 0.5f : float(half), float(half),
                                   tapered ? float(half) * 0.5f : float(half)};
        struct Expected {
            int vertex;
            float x, y;
            int point;
        };
        const Expected expected[] = {
            {0, view[0][0] - 0.5f * capHalf * sx, -sx * capHalf, 0},
            {1, view[0][0] - 0.5f * capHalf * sx, sx * capHalf, 0},
            {2, view[0][0], -sx * bodyHalf[0], 0},
            {3, view[0][0], sx * bodyHalf[0], 0},
            {4, view[1][0], -sx * bodyHalf[1], 1},
            {7, view[2][0], sx * bodyHalf[2], 2},
            {8, view[2][0] + 0.5f * capHalf * sx, -sx * capHalf, 2},
            {9, view[2][0] + 0.5f * capHalf * sx, sx * capHalf, 2},
        };
        for (const Expected& e : expected) {
            const _TBPrimVertex& vertex = bolt->m_verts[e.vertex];
            EXPECT_NEAR(vertex.position[0], e.x, 1e-3f) << tapered << " " << e.vertex;
            EXPECT_NEAR(vertex.position[1], view[e.point][1] + e.y, 1e-3f) << tapered << " " << e.vertex;
            EXPECT_NEAR(vertex.position[2], view[e.point][2] - 10.0f, 1e-3f) << tapered << " " << e.vertex;
        }
    }
}

// A straight bolt 200 long, 600 ahead of the camera and across it, its
// half-width 40 x (0.5 + 0.5 x 38 x 3.051851e-5) = 20.02 from the first
// draw from 0, untextured, added over black; within 2 of the stored picture.
// The camera's 70 degrees across 512 pixels put 256 / tan 35° = 365.6
// pixels to a unit of x / z, and its 4:3 height 224 / (tan 35° x 3 / 4) =
// 426.6 to a unit of y / z: the ends lie 100 / 600 x 365.6 = 60.9 pixels
// either side of the middle, the caps reach a quarter of the width (10.01)
// further, 67.0 pixels, and the ribbon 20.02 / 600 x 426.6 = 14.2 pixels
// above and below. The colour (200, 100, 50) at the doubled alpha 254 / 255
// is (199.2, 99.6, 49.8), kept to six bits a channel (49, 24, 12, each
// widened again as n x 4 + n / 16): (199, 97, 48).
TEST_F(LightningEffect, PictureOfAStraightBolt)
{
    FP_CLightningEffect* bolt = Load({{"fWidth", 40.0}, {"fColour", {200, 100, 50, 127}}});
    ASSERT_NE(bolt, nullptr);
    bolt->SetNoofPoints(5);
    for (int k = 0; k < 5; k++) {
        const float point[4] = {-100.0f + 50.0f * float(k), 0.0f, 600.0f, 1.0f};
        std::memcpy(bolt->m_points[k], point, sizeof point);
    }
    bHoldRand = 0;
    bolt->SetupVerts();
    ASSERT_EQ(bolt->m_vertexCount, 14);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    bolt->Render_Foreground(nullptr);
    bCheckPicture("effects/lightning_straight.png", 2);
    const struct {
        int dx, dy;   // from the middle of the screen
        bool lit;
    } pixels[] = {
        {0, 0, true},     {0, 12, true},    {0, -12, true},  {40, 5, true},   {-58, -5, true},
        {64, 0, true},    {-64, 0, true},   // the caps
        {0, 17, false},   {0, -17, false},  {71, 0, false},  {-71, 0, false}, {30, 40, false},
    };
    for (const auto& p : pixels) {
        uint8_t pixel[4];
        plGXReadEFB(256 + p.dx, 224 + p.dy, 1, 1, pixel);
        const int expected[3] = {p.lit ? 199 : 0, p.lit ? 97 : 0, p.lit ? 48 : 0};
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(pixel[channel], expected[channel], 2) << p.dx << ", " << p.dy << " channel " << channel;
    }
}

}   // namespace
