// The game's spline node on small splines made in memory: points and
// tangents at a parameter, samples and length, the closed test, the nearest
// knot, chord and point, and what a spline without segments or with more
// segments than knots answers. The Bezier points and one nearest-point search
// are worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Game/Framework/GameTestEnv.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Props/CWorldNodeSpline.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

using Point = std::array<float, 3>;

struct SegmentSpec {
    int start;
    int end;
    bool bezier = false;
    Point controlA{};   // Bezier only; a linear segment's vector is worked out
    Point controlB{};
};

// An L from the origin along x, then along z; open.
const std::vector<Point> L_KNOTS = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
const std::vector<SegmentSpec> L_SEGMENTS = {{0, 1}, {1, 2}};
// A square loop back to knot 0.
const std::vector<Point> SQUARE_KNOTS = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
const std::vector<SegmentSpec> SQUARE_LOOP = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
const std::vector<SegmentSpec> SQUARE_OPEN = {{0, 1}, {1, 2}, {2, 3}};
// A Bezier arch from (0, 0, 0) to (4, 0, 0) with controls (1, 2, 0) and (3, 2, 0), then a line to (4, 0, 6).
const std::vector<Point> ARCH_KNOTS = {{0, 0, 0}, {4, 0, 0}, {4, 0, 6}};
const std::vector<SegmentSpec> ARCH_SEGMENTS = {{0, 1, true, {1, 2, 0}, {3, 2, 0}}, {1, 2}};

class Splines : public KernelTest {
protected:
    void TearDown() override
    {
        for (CWorldNodeSpline* spline : made)
            delete spline;
        KernelTest::TearDown();
    }

    // A spline of the knots and segments, through its first fix-up pass.
    CWorldNodeSpline* Make(const std::vector<Point>& knots, const std::vector<SegmentSpec>& segments)
    {
        auto* spline = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
        made.push_back(spline);
        if (!knots.empty()) {
            spline->knots = static_cast<TFSplineKnot*>(
                bkHeapCalloc(unsigned(knots.size() * sizeof(TFSplineKnot)), 0, "File", 0, BALLOC_GAME));
            spline->knotCount = int(knots.size());
            for (size_t i = 0; i < knots.size(); i++)
                for (int axis = 0; axis < 3; axis++)
                    spline->knots[i].position[axis] = knots[i][axis];
        }
        if (!segments.empty()) {
            spline->segments = static_cast<TFSplineSegment*>(
                bkHeapCalloc(unsigned(segments.size() * sizeof(TFSplineSegment)), 0, "File", 0, BALLOC_GAME));
            spline->segmentCount = int(segments.size());
        }
        for (size_t i = 0; i < segments.size(); i++) {
            const SegmentSpec& spec = segments[i];
            TFSplineSegment& segment = spline->segments[i];
            segment.kind = spec.bezier ? 1 : FSPLINESEGMENT_LINEAR;
            segment.start = &spline->knots[spec.start];
            segment.end = &spline->knots[spec.end];
            for (int axis = 0; axis < 3; axis++) {
                segment.controlA[axis] =
                    spec.bezier ? spec.controlA[axis] : knots[spec.end][axis] - knots[spec.start][axis];
                segment.controlB[axis] = spec.controlB[axis];
            }
            segment.speed = 1.0f;
        }
        spline->PostLoadFixup(nullptr, 0);
        return spline;
    }

    std::vector<CWorldNodeSpline*> made;
};

void ExpectPoint(const float* actual, Point expected, float tolerance = 1e-5f)
{
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
}

constexpr float UNTOUCHED = -777.0f;

// By hand: at t = 1/2 the weights are 1/8, 3/8, 3/8, 1/8, so x = (0 + 3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 =
// 1.5; at t = 1/4 they are 27/64, 27/64, 9/64, 1/64, so x = (27 + 27 + 4) / 64 = 0.90625 and y = 2 (27 + 9) / 64
// = 1.125. The table holds the weights of every 1/200, so t = 0.2525 reads the row of 0.25.
TEST_F(Splines, PointsAtAParameterExactAndFromTheTable)
{
    CWorldNodeSpline* arch = Make(ARCH_KNOTS, ARCH_SEGMENTS);
    const struct {
        float t;
        int exact;
        Point expected;
    } cases[] = {
        {0.5f, 1, {2.0f, 1.5f, 0.0f}},
        {0.5f, 0, {2.0f, 1.5f, 0.0f}},
        {0.25f, 1, {0.90625f, 1.125f, 0.0f}},
        {0.2525f, 0, {0.90625f, 1.125f, 0.0f}},
        {1.5f, 1, {4.0f, 0.0f, 3.0f}},
        {1.5f, 0, {4.0f, 0.0f, 3.0f}},
        // The very end is the last segment's end knot; past the ends t is clamped.
        {2.0f, 0, {4.0f, 0.0f, 6.0f}},
        {2.0f, 1, {4.0f, 0.0f, 6.0f}},
        {7.0f, 1, {4.0f, 0.0f, 6.0f}},
        {-3.0f, 0, {0.0f, 0.0f, 0.0f}},
        {std::nanf(""), 1, {0.0f, 0.0f, 0.0f}},
        // The start of the second segment.
        {1.0f, 1, {4.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " exact " << c.exact);
        float point[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        arch->GetPointOnCurve(c.t, point, c.exact);
        ExpectPoint(point, c.expected);
        EXPECT_EQ(point[3], 1.0f);
    }
    // Exact weights do not round t to a row.
    float exact[4];
    arch->GetPointOnCurve(0.2525f, exact, 1);
    EXPECT_GT(exact[0], 0.90625f + 1e-3f);
    // The exact evaluation keeps the control points of the segment it evaluated.
    EXPECT_EQ(arch->m_pCachedSegment, &arch->segments[0]);
    ExpectPoint(arch->m_bezierPoints[2], {3.0f, 2.0f, 0.0f});
}

// A curve's tangent is the chord between the points 0.01 either side, from the table: at t = 0.5025 its rows of
// 0.51 and 0.49, where x = 3t + 3t^2 - 2t^3 is 2.044998 and 1.955002 and y = 6t(1 - t) the same on both. A
// line's tangent is its whole vector, also past the end.
TEST_F(Splines, TangentsAreChordsOnCurvesAndTheVectorOnLines)
{
    CWorldNodeSpline* arch = Make(ARCH_KNOTS, ARCH_SEGMENTS);
    const struct {
        float t;
        Point expected;
        float w;
    } cases[] = {
        {0.5025f, {0.089996f, 0.0f, 0.0f}, UNTOUCHED},   // a curve's tangent leaves w alone
        {1.5f, {0.0f, 0.0f, 6.0f}, 1.0f},
        {2.0f, {0.0f, 0.0f, 6.0f}, 1.0f},
        {9.0f, {0.0f, 0.0f, 6.0f}, 1.0f},                 // clamped onto the last segment
        {-4.0f, {0.030298f, 0.0594f, 0.0f}, UNTOUCHED},   // clamped: from the start to t = 0.01
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        float tangent[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        arch->GetTangentToPoint(c.t, tangent);
        ExpectPoint(tangent, c.expected, 1e-5f);
        EXPECT_EQ(tangent[3], c.w);
    }
}

TEST_F(Splines, SamplesSpanTheCurveAndBoundIt)
{
    CWorldNodeSpline* arch = Make(ARCH_KNOTS, ARCH_SEGMENTS);
    float points[5][4];
    _TFBoundingBox box;
    arch->CalcCurve(5, points, &box);
    const Point expected[5] = {{0, 0, 0}, {2, 1.5f, 0}, {4, 0, 0}, {4, 0, 3}, {4, 0, 6}};
    for (int i = 0; i < 5; i++)
        ExpectPoint(points[i], expected[i]);
    ExpectPoint(box.min, {0, 0, 0});
    ExpectPoint(box.max, {4, 1.5f, 6});
    EXPECT_EQ(box.min[3], 1.0f);
    EXPECT_EQ(box.max[3], 1.0f);

    // One sample is the start, not a division by nothing; none writes nothing.
    float one[2][4] = {{UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}, {UNTOUCHED}};
    arch->CalcCurve(1, one, nullptr);
    ExpectPoint(one[0], {0, 0, 0});
    EXPECT_EQ(one[1][0], UNTOUCHED);
    arch->CalcCurve(0, one + 1, nullptr);
    EXPECT_EQ(one[1][0], UNTOUCHED);
}

TEST_F(Splines, TheLengthOfAStraightSplineIsTheDistanceBetweenItsEnds)
{
    CWorldNodeSpline* line = Make({{0, 0, 0}, {3, 0, 4}, {6, 0, 8}}, {{0, 1}, {1, 2}});
    _TFBoundingBox box;
    EXPECT_NEAR(line->GetLength(&box), 10.0f, 1e-4f);
    ExpectPoint(box.min, {0, 0, 0});
    ExpectPoint(box.max, {6, 0, 8});
    // The arch is longer than its chords (4 + 6) but shorter than its control polygon (2.24 + 2 + 2.24 + 6).
    const float arch = Make(ARCH_KNOTS, ARCH_SEGMENTS)->GetLength(nullptr);
    EXPECT_GT(arch, 10.0f);
    EXPECT_LT(arch, 12.48f);
}

TEST_F(Splines, ASplineIsClosedWhenKnotZeroEndsTwoSegmentEnds)
{
    const struct {
        const char* name;
        std::vector<Point> knots;
        std::vector<SegmentSpec> segments;
        int closed;
    } cases[] = {
        {"open L", L_KNOTS, L_SEGMENTS, 0},
        {"square loop", SQUARE_KNOTS, SQUARE_LOOP, 1},
        {"square left open", SQUARE_KNOTS, SQUARE_OPEN, 0},
        {"a segment from knot 0 to itself", {{1, 2, 3}}, {{0, 0}}, 1},
        {"one segment into knot 0", L_KNOTS, {{1, 0}}, 0},
        {"two segments leaving knot 0", L_KNOTS, {{0, 1}, {0, 2}}, 1},
        {"no segments", L_KNOTS, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Make(c.knots, c.segments)->m_closed, c.closed) << c.name;
}

// Knot 2 stands right above knot 1: in the ground plane they are one place.
TEST_F(Splines, TheNearestKnotIsMeasuredInTheGroundPlaneAndTheFirstWinsTies)
{
    CWorldNodeSpline* spline = Make({{5, 0, 0}, {0, 0, 0}, {0, 9, 0}, {2, 0, 0}}, {{0, 1}});
    const struct {
        Point position;
        int knot;
    } cases[] = {
        {{1, 0, 0}, 1},   // knots 1, 2 and 3 all 1 away
        {{0, 9, 0}, 1},   // on knot 2, but knot 1 is no farther in the ground plane
        {{2.2f, -50, 0}, 3},
        {{9, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        float position[4] = {c.position[0], c.position[1], c.position[2], 1};
        float out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        EXPECT_EQ(spline->GetClosestKnot(out, position), c.knot);
        ExpectPoint(out, {spline->knots[c.knot].position[0], spline->knots[c.knot].position[1],
                          spline->knots[c.knot].position[2]});
        EXPECT_EQ(out[3], UNTOUCHED);
    }
    float position[4] = {1, 0, 0, 1};
    EXPECT_EQ(Make({{7, 7, 7}}, {})->GetClosestKnot(nullptr, position), 0);
}

TEST_F(Splines, ChordDistancesMeasureToTheNearestPointOfTheChord)
{
    CWorldNodeSpline* spline = Make({{0, 0, 0}, {4, 0, 0}, {1, 1, 1}}, {{0, 1}, {2, 2}});
    const struct {
        int segment;
        Point position;
        float squared;
        Point closest;
    } cases[] = {
        {0, {2, 3, 0}, 9.0f, {2, 0, 0}},
        // Before the start, past the end, on either knot.
        {0, {-1, 0, 2}, 5.0f, {0, 0, 0}},
        {0, {5, 1, 0}, 2.0f, {4, 0, 0}},
        {0, {4, 0, 0}, 0.0f, {4, 0, 0}},
        {0, {0, 0, 0}, 0.0f, {0, 0, 0}},
        // Both knots in one place: a point.
        {1, {2, 1, 1}, 1.0f, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        float position[4] = {c.position[0], c.position[1], c.position[2], 1};
        float closest[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        EXPECT_FLOAT_EQ(spline->GetSquaredDistanceFromSegment(&spline->segments[c.segment], position, closest),
                        c.squared);
        ExpectPoint(closest, c.closest);
        EXPECT_EQ(closest[3], 1.0f);
    }
}

TEST_F(Splines, TheNearestSegmentKeepsToTheLastSegmentsNeighbours)
{
    CWorldNodeSpline* square = Make(SQUARE_KNOTS, SQUARE_LOOP);
    float position[4] = {1, 0, 8, 1};   // 1 from segment 3, 2 from segment 2, 8 from segment 0
    const struct {
        int last;   // -1: every segment
        int segment;
    } cases[] = {{-1, 3}, {0, 0}, {1, 2}, {3, 3}, {4, 3}, {5, 0}, {-3, 0}, {2147483647, 0}, {-2147483647 - 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        float out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        const int segment = c.last == -1 ? square->GetClosestKnotSegment3D(out, position)
                                         : square->GetClosestKnotSegment3DToLastSegment(out, position, c.last);
        EXPECT_EQ(segment, c.segment);
        ExpectPoint(out, {SQUARE_KNOTS[c.segment][0], SQUARE_KNOTS[c.segment][1], SQUARE_KNOTS[c.segment][2]});
    }
}

// By hand, the ground-plane search on the line from (0, 0, 0) to (10, 0, 0) from (3, 5, 2) at the lowest
// resolution (5 passes of 5 divisions, open, so t is clamped at 0): windows [-1, 1], [-0.2, 0.6], [0.12, 0.44],
// [0.248, 0.376], [0.2736, 0.3248] with steps 0.4, 0.16, 0.064, 0.0256, 0.01024 give the best t 0.2, 0.28, 0.312,
// 0.2992 and 0.2992 again: no candidate of the last pass is nearer than 0.008.
TEST_F(Splines, NearestPointsNarrowTheirWindowPassByPass)
{
    CWorldNodeSpline* line = Make({{0, 0, 0}, {10, 0, 0}}, {{0, 1}});
    CWorldNodeSpline* square = Make(SQUARE_KNOTS, SQUARE_LOOP);
    CWorldNodeSpline* squareOpen = Make(SQUARE_KNOTS, SQUARE_OPEN);
    CWorldNodeSpline* arch = Make(ARCH_KNOTS, ARCH_SEGMENTS);
    const struct {
        const char* name;
        CWorldNodeSpline* spline;
        bool ground;
        int last;
        FP_EGetPointResolution resolution;
        Point position;
        float t;
        float tolerance;
        Point point;
    } cases[] = {
        {"by hand", line, true, -1, GETPOINT_RESOLUTION_LOW, {3, 5, 2}, 0.2992f, 1e-5f, {2.992f, 0, 0}},
        {"finer", line, true, -1, GETPOINT_RESOLUTION_MEDIUM, {3, 5, 2}, 0.3f, 2e-4f, {3, 0, 0}},
        // Squared distances near 29 differ by 100 dt^2, which single precision stops telling apart below 1e-4.
        {"3D, finest", line, false, -1, GETPOINT_RESOLUTION_HIGH, {3, 5, 2}, 0.3f, 1e-4f, {3, 0, 0}},
        // From segment 0 the window wraps back onto segment 3 of a loop, not of an open square.
        {"loop", square, false, 0, GETPOINT_RESOLUTION_HIGH, {0, 0, 1}, 3.9f, 1e-4f, {0, 0, 1}},
        {"open", squareOpen, false, 0, GETPOINT_RESOLUTION_HIGH, {0, 0, 1}, 0.0f, 0.0f, {0, 0, 0}},
        {"on knot 0 of a loop", square, true, -1, GETPOINT_RESOLUTION_MEDIUM, {0, 3, 0}, 0.0f, 0.0f, {0, 0, 0}},
        {"the arch's top", arch, false, -1, GETPOINT_RESOLUTION_HIGH, {2, 4, 0}, 0.5f, 1e-4f, {2, 1.5f, 0}},
        {"past the end", arch, false, 1, GETPOINT_RESOLUTION_HIGH, {4, 0, 9}, 2.0f, 1e-5f, {4, 0, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float position[4] = {c.position[0], c.position[1], c.position[2], 1};
        float out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        const float t = c.ground ? c.spline->GetClosestPoint(out, position, 1.0f, c.resolution)
                                 : c.spline->GetClosestPoint3D(out, position, c.last, c.resolution);
        EXPECT_NEAR(t, c.t, c.tolerance);
        ExpectPoint(out, c.point, 2e-3f);
    }
}

TEST_F(Splines, WithoutSegmentsNothingIsWritten)
{
    for (const std::vector<Point>& knots : {std::vector<Point>{}, L_KNOTS}) {
        CWorldNodeSpline* empty = Make(knots, {});
        SCOPED_TRACE(knots.size());
        float position[4] = {1, 2, 3, 1};
        float out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        EXPECT_EQ(empty->GetMaxT(), 0.0f);
        EXPECT_EQ(empty->GetClosestPoint(out, position, 1.0f, GETPOINT_RESOLUTION_MEDIUM), -1.0f);
        EXPECT_EQ(empty->GetClosestPoint3D(out, position, -1, GETPOINT_RESOLUTION_HIGH), -1.0f);
        EXPECT_EQ(empty->GetClosestPoint3D(out, position, 0, GETPOINT_RESOLUTION_LOW), -1.0f);
        empty->GetPointOnCurve(0.0f, out, 1);
        empty->GetTangentToPoint(0.0f, out);
        empty->CalcCurve(1, reinterpret_cast<float(*)[4]>(out), nullptr);
        _TFBoundingBox box = {{UNTOUCHED}, {UNTOUCHED}};
        EXPECT_EQ(empty->GetLength(&box), 0.0f);
        EXPECT_EQ(box.min[0], UNTOUCHED);
        for (float value : out)
            EXPECT_EQ(value, UNTOUCHED);
        // The segment and knot queries answer 0, writing knot 0 only where there is one.
        EXPECT_EQ(empty->GetClosestKnotSegment3D(out, position), 0);
        EXPECT_EQ(empty->GetClosestKnotSegment3DToLastSegment(out, position, 0), 0);
        EXPECT_EQ(empty->GetClosestKnot(out, position), 0);
        EXPECT_EQ(out[0], knots.empty() ? UNTOUCHED : 0.0f);
    }
}

// Segment 3 runs from knot 0 to knot 2 of three knots: there is no knot 3 to start from.
TEST_F(Splines, MoreSegmentsThanKnotsStayWithinTheKnots)
{
    CWorldNodeSpline* spline = Make(L_KNOTS, {{0, 1}, {1, 0}, {0, 1}, {0, 2}});
    float position[4] = {0, 0, 5, 1};
    float out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    EXPECT_EQ(spline->GetClosestKnotSegment3D(out, position), 3);
    EXPECT_EQ(out[0], UNTOUCHED);
    EXPECT_NEAR(spline->GetClosestPoint3D(out, position, -1, GETPOINT_RESOLUTION_HIGH), 3.25f, 1e-4f);
    ExpectPoint(out, {2.5f, 0, 2.5f}, 1e-3f);
}

TEST_F(KernelTest, GameWorldsMakeTheirPlainSplinesGameSplines)
{
    auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "World");
    CFWorldNode* spline = world->ReturnParseNode(FWORLDNODETYPE_SPLINE, FWORLDNODESUBTYPE_DEFAULT, "path", nullptr);
    EXPECT_NE(dynamic_cast<CWorldNodeSpline*>(spline), nullptr);
    CFWorldNode* point = world->ReturnParseNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, "point", nullptr);
    EXPECT_NE(dynamic_cast<CFWorldNodeRefPoint*>(point), nullptr);
    delete spline;
    delete point;
    world->Release();
}

}   // namespace
