// Patches: sub-patch counts and memory, the tessellators against direct
// evaluation, the strips, lazy tessellation and the subdivisions.
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplayTestEnv.h"

namespace {

class Patch : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        bdSetPatchSubdivisions(16, 16);
    }
    void TearDown() override
    {
        for (_TBPatch& p : patches)
            bdDeletePatch(&p);
        bdSetPatchSubdivisions(16, 16);
        DisplayTest::TearDown();
    }

    // A countU by countV grid of control vertices: positions on a bumpy
    // sheet, colours and texture coordinates varying with the point.
    static std::vector<_TBPatchControlVertex> Grid(uint32_t countU, uint32_t countV)
    {
        std::vector<_TBPatchControlVertex> grid(size_t(countU) * countV);
        for (uint32_t v = 0; v < countV; v++)
            for (uint32_t u = 0; u < countU; u++) {
                _TBPatchControlVertex& c = grid[v * countU + u];
                c.position[0] = float(u) * 10.0f;
                c.position[1] = float(v) * 10.0f;
                c.position[2] = float((u * 7 + v * 3) % 5) * 4.0f;
                c.normal[0] = 0.1f * float(u);
                c.normal[1] = 0.2f;
                c.normal[2] = 1.0f;
                c.u = float(u) / float(countU);
                c.v = float(v) / float(countV);
                c.colour[0] = uint8_t(u * 30);
                c.colour[1] = uint8_t(v * 30);
                c.colour[2] = 200;
                c.colour[3] = 255;
            }
        return grid;
    }

    _TBPatch* Make(EBPatchType type, uint32_t countU, uint32_t countV, uint32_t degree, uint32_t knots = 15,
                   unsigned short* indices = nullptr)
    {
        controls.push_back(Grid(countU, countV));
        patches.emplace_back();
        _TBPatch* p = bdCreatePatch(&patches.back(), type, countU, countV, controls.back().data(), nullptr, indices,
                                    degree);
        p->knotFlags = knots;
        return p;
    }

    static const _TBPrimVertex& GridPoint(const _TBPatch* p, uint32_t width, uint32_t column, uint32_t row)
    {
        return static_cast<const _TBPrimVertex*>(p->grid)[row * width + column];
    }

    // Deques keep the records and control vertices in place as they grow.
    std::deque<std::vector<_TBPatchControlVertex>> controls;
    std::deque<_TBPatch> patches;
};

// Sub-patches and strip lengths; a count that is not 3k + 1 holds only the
// sub-patches its memory has room for.
TEST_F(Patch, SubPatchCountsFollowTypeDegreeAndCounts)
{
    unsigned short outside[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
    struct Case {
        EBPatchType type;
        uint32_t countU, countV, degree;
        unsigned short* indices;
        uint32_t subU, subV;
    } cases[] = {
        {BPATCHTYPE_BEZIER, 4, 4, 3, nullptr, 1, 1},    {BPATCHTYPE_BEZIER, 7, 4, 3, nullptr, 2, 1},
        {BPATCHTYPE_BEZIER, 5, 4, 3, nullptr, 1, 1},    {BPATCHTYPE_BEZIER, 10, 8, 3, nullptr, 3, 2},
        {BPATCHTYPE_BEZIER, 3, 3, 2, nullptr, 0, 0},    {BPATCHTYPE_BEZIER, 4, 1, 3, nullptr, 0, 0},
        {BPATCHTYPE_BSPLINE, 6, 6, 3, nullptr, 3, 3},   {BPATCHTYPE_BSPLINE, 3, 5, 3, nullptr, 0, 0},
        {BPATCHTYPE_BSPLINE, 5, 4, 2, nullptr, 3, 2},   {EBPatchType(2), 4, 4, 3, nullptr, 0, 0},
        {BPATCHTYPE_BEZIER, 4, 4, 3, outside, 0, 0},
    };
    for (const Case& c : cases) {
        _TBPatch* p = Make(c.type, c.countU, c.countV, c.degree, 15, c.indices);
        uint32_t u, v;
        bPatchSubPatches(p, &u, &v);
        EXPECT_EQ(u, c.subU) << c.countU << "x" << c.countV << " type " << c.type;
        EXPECT_EQ(v, c.subV) << c.countU << "x" << c.countV << " type " << c.type;
        EXPECT_EQ(p->grid != nullptr, c.subU != 0);
        bTessellatePatch(p);
        EXPECT_EQ(p->stripLength, 576u);
        EXPECT_EQ(p->subdivisions[2], 16);
    }
}

// The memory holds (count - 1) / 3 sub-patches of a 5 by 4 Bezier patch: the
// fifth column is never read, nor is anything written past the grid and
// strips (the sanitizer build watches).
TEST_F(Patch, BezierCountNotThreeKPlusOneTessellatesTheSubPatchesItHasRoomFor)
{
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 5, 4, 3);
    bTessellatePatch(p);
    const _TBPrimVertex& corner = GridPoint(p, 17, 16, 16);
    EXPECT_FLOAT_EQ(corner.position[0], 30.0f);
    EXPECT_FLOAT_EQ(corner.position[1], 30.0f);
}

// A 7 by 4 Bezier patch: two sub-patches sharing a column, a grid 33 wide.
TEST_F(Patch, SevenByFourBezierSharesItsMiddleColumn)
{
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 7, 4, 3);
    bTessellatePatch(p);
    const auto& grid = controls.back();
    for (uint32_t row : {0u, 16u}) {
        const _TBPrimVertex& middle = GridPoint(p, 33, 16, row);
        const _TBPrimVertex& end = GridPoint(p, 33, 32, row);
        const _TBPatchControlVertex& shared = grid[(row ? 3 : 0) * 7 + 3];
        const _TBPatchControlVertex& last = grid[(row ? 3 : 0) * 7 + 6];
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(middle.position[k], shared.position[k], 1e-4f);
            EXPECT_NEAR(end.position[k], last.position[k], 1e-4f);
        }
        EXPECT_EQ(middle.colour[0], shared.colour[0]);
    }
    // The second sub-patch's strip starts at its place in the strips.
    const auto* strips = static_cast<const _TBPrimVertex*>(p->strips);
    EXPECT_NEAR(strips[576].position[0], GridPoint(p, 33, 32, 0).position[0], 1e-5f);
}

// A 6 by 6 clamped cubic B-spline: the corners of the grid are the corner
// control points.
TEST_F(Patch, ClampedSixBySixBSplineMeetsItsCorners)
{
    _TBPatch* p = Make(BPATCHTYPE_BSPLINE, 6, 6, 3);
    bTessellatePatch(p);
    const auto& grid = controls.back();
    const uint32_t width = 3 * 16 + 1;
    const _TBPrimVertex& first = GridPoint(p, width, 0, 0);
    const _TBPrimVertex& last = GridPoint(p, width, width - 1, width - 1);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(first.position[k], grid[0].position[k], 1e-3f);
        EXPECT_NEAR(last.position[k], grid[35].position[k], 1e-3f);
    }
}

// The B-spline weights of a clamped cubic with six points sum to one and
// vanish outside their span; worked by hand at t = 0 and t = 0.5.
TEST_F(Patch, SplineBlendIsClampedAtItsEnds)
{
    _TBPatch* p = Make(BPATCHTYPE_BSPLINE, 6, 6, 3);
    EXPECT_FLOAT_EQ(splineBlendU(p, 0, 3, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(splineBlendU(p, 1, 3, 0.0f), 0.0f);
    // Knots 0 0 0 0 1 2 3 3 3 3: N0,3(0.5) = (1 - 0.5)^3 = 0.125.
    EXPECT_NEAR(splineBlendU(p, 0, 3, 0.5f), 0.125f, 1e-6f);
    for (float t : {0.0f, 0.3f, 1.7f, 3.0f}) {
        float sum = 0.0f;
        for (int k = 0; k < 6; k++)
            sum += splineBlendU(p, k, 3, t);
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << t;
    }
}

float Bernstein(int i, float t)
{
    const float s = 1.0f - t;
    const float values[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    return values[i];
}

// Forward differencing against the Bezier sum at chosen grid points.
TEST_F(Patch, ForwardDifferencingMatchesDirectEvaluation)
{
    bdSetPatchSubdivisions(12, 9);
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 4, 4, 3);
    bTessellatePatch(p);
    const auto& grid = controls.back();
    for (auto [column, row] : {std::pair{0u, 0u}, {5u, 3u}, {12u, 9u}, {7u, 8u}, {11u, 1u}}) {
        const float s = float(column) / 12.0f, t = float(row) / 9.0f;
        float expected[3] = {}, red = 0.0f;
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                const float w = Bernstein(i, s) * Bernstein(j, t);
                for (int k = 0; k < 3; k++)
                    expected[k] += w * grid[size_t(j * 4 + i)].position[k];
                red += w * float(grid[size_t(j * 4 + i)].colour[0]);
            }
        const _TBPrimVertex& got = GridPoint(p, 13, column, row);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(got.position[k], expected[k], 2e-4f) << column << "," << row;
        EXPECT_NEAR(float(got.colour[0]), red, 1.0f);
        EXPECT_NEAR(std::hypot(got.normal[0], got.normal[1], got.normal[2]), 1.0f, 1e-5f);
    }
}

// The uniform unclamped tessellator (forward differencing with the B-spline
// basis) against the general evaluation with the same, unclamped knots.
TEST_F(Patch, UniformBSplineForwardDifferencingMatchesTheGeneralBasis)
{
    _TBPatch* fast = Make(BPATCHTYPE_BSPLINE, 6, 5, 3, 0);
    _TBPatch* general = Make(BPATCHTYPE_BSPLINE, 6, 5, 3, 0);
    bTessellatePatch(fast);
    general->flags &= ~uint32_t(BPATCHFLAG_CHANGED);
    general->subdivisions[0] = general->subdivisions[1] = 16;
    general->stripLength = 576;
    bBSplinePatchTessellateNxM(general);
    const uint32_t points = (3 * 16 + 1) * (2 * 16 + 1);
    for (uint32_t i = 0; i < points; i += 7) {
        const auto& a = static_cast<const _TBPrimVertex*>(fast->grid)[i];
        const auto& b = static_cast<const _TBPrimVertex*>(general->grid)[i];
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(a.position[k], b.position[k], 2e-3f) << i;
    }
}

// One band: the pairs from the last column back, then the first column's
// lower-row point twice. Two bands: the second runs forward, lower row first.
TEST_F(Patch, StripsAlternateBandsWithDegenerateTurns)
{
    bdSetPatchSubdivisions(3, 2);
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 4, 4, 3);
    bTessellatePatch(p);
    ASSERT_EQ(p->stripLength, (2u * 3 + 4) * 2);
    const auto* strip = static_cast<const _TBPrimVertex*>(p->strips);
    const auto* grid = static_cast<const _TBPrimVertex*>(p->grid);
    const int expected[20] = {3, 7, 2, 6, 1, 5, 0, 4, 4, 4,      // band 0: columns 3 to 0, rows 0 and 1
                              8, 4, 9, 5, 10, 6, 11, 7, 11, 11};   // band 1: columns 0 to 3, rows 2 and 1
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(std::memcmp(&strip[i], &grid[expected[i]], sizeof(_TBPrimVertex)), 0) << i;
    bdSetPatchSubdivisions(3, 1);
    bTessellatePatch(p);
    EXPECT_EQ(p->stripLength, 2u * 3 + 4);
}

// Unlocking with flags 0 keeps the old tessellation; with 1 it is redone.
TEST_F(Patch, OnlyAChangedUnlockTessellatesAgain)
{
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 4, 4, 3);
    bTessellatePatch(p);
    int u = 0, v = 0;
    _TBPatchControlVertex* c = bdLockPatch(p, &u, &v);
    ASSERT_EQ(c, controls.back().data());
    EXPECT_EQ(u, 4);
    EXPECT_EQ(v, 4);
    c[0].position[0] = -50.0f;
    bdUnlockPatch(p, 0);
    bTessellatePatch(p);
    EXPECT_FLOAT_EQ(GridPoint(p, 17, 0, 0).position[0], 0.0f);
    bdUnlockPatch(p, 1);
    bTessellatePatch(p);
    EXPECT_FLOAT_EQ(GridPoint(p, 17, 0, 0).position[0], -50.0f);
    p->vertexType = BVERTTYPE_SINGLE;
    EXPECT_EQ(bdLockPatch(p, nullptr, nullptr), nullptr);
}

// From 16 to 8 every patch tessellates again within its memory; above the
// allocated 16 it tessellates at 16, says so once, and is not redone at
// every draw.
TEST_F(Patch, SubdivisionsAreClampedToThoseAllocated)
{
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 4, 4, 3);
    bTessellatePatch(p);
    bdSetPatchSubdivisions(8, 8);
    bTessellatePatch(p);
    EXPECT_EQ(p->subdivisions[0], 8);
    EXPECT_EQ(p->stripLength, (2u * 8 + 4) * 8);
    EXPECT_FLOAT_EQ(GridPoint(p, 9, 8, 8).position[0], 30.0f);
    bdSetPatchSubdivisions(40, 20);
    bTessellatePatch(p);
    EXPECT_EQ(p->subdivisions[0], 16);
    EXPECT_EQ(p->subdivisions[1], 16);
    EXPECT_EQ(p->stripLength, 576u);
    controls.back()[0].position[0] = -50.0f;
    bTessellatePatch(p);
    EXPECT_FLOAT_EQ(GridPoint(p, 17, 0, 0).position[0], 0.0f);
    const size_t first = log.find("bTessellatePatch: Subdivisions 40 by 20");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("bTessellatePatch", first + 1), std::string::npos);
}

TEST_F(Patch, SubdivisionsOutsideOneTo255AreRefused)
{
    for (auto [u, v] : {std::pair{0, 4}, {4, 0}, {256, 4}, {4, -1}}) {
        EXPECT_EQ(bdSetPatchSubdivisions(u, v), 0);
        EXPECT_EQ(bPatchSubDivisionsU, 16u);
        EXPECT_EQ(bPatchSubDivisionsV, 16u);
    }
    EXPECT_EQ(bdSetPatchSubdivisions(255, 1), 1);
}

// A patch whose memory could not be had draws nothing and says so once.
TEST_F(Patch, APatchWithoutMemoryDrawsNothing)
{
    Open();
    _TBPatch* p = Make(BPATCHTYPE_BEZIER, 3 * 2000 + 1, 4, 3);
    EXPECT_EQ(p->grid, nullptr);
    EXPECT_EQ(p->strips, nullptr);
    EXPECT_TRUE(Logged("bAllocatePatchMemory: Could not allocate 2000 by 1 sub-patches"));
    log.clear();
    EXPECT_EQ(bdDrawPatch(p), 0);
    EXPECT_EQ(bdDrawPatch(p), 0);
    EXPECT_EQ(log.find("Patch"), std::string::npos);
}

TEST_F(Patch, HeapRecordsAreFreedAndCallersKept)
{
    Open();
    auto grid = Grid(4, 4);
    _TBPatch* p = bdCreatePatch(nullptr, BPATCHTYPE_BEZIER, 4, 4, grid.data(), nullptr, nullptr, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags, uint32_t(BPATCHFLAG_CHANGED));
    EXPECT_EQ(p->knotFlags, 15u);
    EXPECT_EQ(p->reserved[0], 1000u);
    EXPECT_EQ(bdDrawPatch(p), 1);
    EXPECT_EQ(p->flags, 0u);
    bdDeletePatch(p);
    _TBPatch* own = Make(BPATCHTYPE_BEZIER, 4, 4, 3);
    EXPECT_EQ(own->flags, BPATCHFLAG_CHANGED | BPATCHFLAG_NOTHEAPS);
}

}   // namespace
