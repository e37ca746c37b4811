// Segment geometry: closest points of two segments by hand (crossing,
// limited, parallel overlaps either way round, end to end, skew past both
// ends, no length) and against a dense scan of random pairs; line distances;
// clamps onto a segment and a triangle; a capsule's core; turns about a point.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

struct ClosestCase {
    const char* name;
    _TBCollisionLine a, b;
    float limit;
    float distance;
    std::array<float, 3> onA, onB;
};

TEST(SegmentGeometry, ClosestPointsByHand)
{
    const ClosestCase cases[] = {
        {"crossing", Line({-1, 0, 0}, {1, 0, 0}), Line({0, -1, 0}, {0, 1, 0}), 0, 0, {0, 0, 0}, {0, 0, 0}},
        {"past the limit", Line({-1, 0, 0}, {1, 0, 0}), Line({0, -1, 1}, {0, 1, 1}), 0.5f, -1, {0, 0, 0}, {0, 0, 1}},
        {"within the limit", Line({-1, 0, 0}, {1, 0, 0}), Line({0, -1, 1}, {0, 1, 1}), 1.5f, 1, {0, 0, 0}, {0, 0, 1}},
        {"parallel, half overlapping", Line({0, 0, 0}, {2, 0, 0}), Line({1, 1, 0}, {3, 1, 0}), 0, 1, {1.5f, 0, 0},
         {1.5f, 1, 0}},
        {"parallel, the second reversed", Line({0, 0, 0}, {2, 0, 0}), Line({3, 1, 0}, {1, 1, 0}), 0, 1, {1.5f, 0, 0},
         {1.5f, 1, 0}},
        {"parallel, end to end", Line({0, 0, 0}, {1, 0, 0}), Line({3, 0, 0}, {4, 0, 0}), 0, 2, {1, 0, 0}, {3, 0, 0}},
        {"parallel, wholly before", Line({0, 0, 0}, {1, 0, 0}), Line({-4, 0, 0}, {-3, 0, 0}), 0, 3, {0, 0, 0},
         {-3, 0, 0}},
        {"skew, both past an end", Line({0, 0, 0}, {1, 0, 0}), Line({3, 1, 1}, {3, 2, 1}), 0, 2.4494897f, {1, 0, 0},
         {3, 1, 1}},
        {"one inside, one past its end", Line({0, 0, 0}, {4, 0, 0}), Line({1, 1, 1}, {1, 3, 1}), 0, 1.4142135f,
         {1, 0, 0}, {1, 1, 1}},
        // The first of no length falls into the parallel case: its end
        // against the second's start.
        {"first of no length", Line({1, 1, 1}, {1, 1, 1}), Line({0, 0, 0}, {2, 0, 0}), 0, 1.7320508f, {1, 1, 1},
         {0, 0, 0}},
    };
    for (const ClosestCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBVector onA, onB;
        const float distance = bcSegmentSegmentClosestPoint(onA, onB, &c.a, &c.b, c.limit);
        if (c.distance < 0)
            EXPECT_EQ(distance, -1.0f);
        else
            EXPECT_NEAR(distance, c.distance, 1e-5f);
        ExpectFloats(onA, {c.onA[0], c.onA[1], c.onA[2]}, 1e-5f);
        ExpectFloats(onB, {c.onB[0], c.onB[1], c.onB[2]}, 1e-5f);
    }
    // An end point comes back whole, w included.
    _TBCollisionLine a = Line({0, 0, 0}, {1, 0, 0}), b = Line({3, 0, 0}, {4, 0, 0});
    a.end[3] = 7;
    TBVector onA, onB;
    bcSegmentSegmentClosestPoint(onA, onB, &a, &b, 0);
    EXPECT_EQ(onA[3], 7.0f);
}

TEST(SegmentGeometry, ClosestPointsAgreeWithADenseScan)
{
    Random random(7);
    constexpr int kSamples = 160;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        _TBCollisionLine a = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        _TBCollisionLine b = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        if (trial % 5 == 0) {
            // Parallel pairs, overlapping or not.
            const auto shift = random.Vector(-2, 2);
            const float f = random.Uniform(-1.5f, 1.5f);
            for (int k = 0; k < 3; ++k) {
                b.start[k] = a.start[k] + shift[k];
                b.end[k] = a.start[k] + shift[k] + (a.end[k] - a.start[k]) * f;
            }
        }
        TBVector onA, onB;
        const float distance = bcSegmentSegmentClosestPoint(onA, onB, &a, &b, 0);
        EXPECT_NEAR(distance, Distance(onA, onB), 1e-4f);
        float best = FLT_MAX;
        for (int i = 0; i <= kSamples; ++i)
            for (int j = 0; j <= kSamples; ++j) {
                TBVector p, q;
                bmVectorLerp(p, a.start, a.end, float(i) / kSamples);
                bmVectorLerp(q, b.start, b.end, float(j) / kSamples);
                best = std::fmin(best, Distance(p, q));
            }
        // The scan can only overestimate, by at most half a step on each.
        const float step = (Distance(a.start, a.end) + Distance(b.start, b.end)) / kSamples;
        EXPECT_LE(distance, best + 1e-4f);
        EXPECT_GE(distance, best - step);
        // Both points lie on their segments.
        for (const auto& [point, line] : {std::pair{&onA, &a}, std::pair{&onB, &b}}) {
            TBVector clamped;
            bmVectorCopy(clamped, *point);
            bcClampPointToLine(line->start, line->end, clamped);
            EXPECT_LT(Distance(clamped, *point), 1e-4f);
        }
    }
}

TEST(SegmentGeometry, LineDistancesAndClampsOntoASegment)
{
    const _TBCollisionLine x = Line({0, 0, 0}, {1, 0, 0});
    const _TBCollisionLine y = Line({5, 2, 3}, {5, 4, 3});
    const _TBCollisionLine alsoX = Line({0, 2, 0}, {3, 2, 0});
    EXPECT_NEAR(bLineLineDist(&x, &y), 3.0f, 1e-6f);   // the lines, not the segments
    EXPECT_EQ(bLineLineDist(&x, &alsoX), 0.0f);        // parallel lines give 0

    const TBVector start = {0, 0, 0, 1}, end = {4, 0, 0, 1};
    const struct {
        const char* name;
        TBVector point;
        std::array<float, 3> clamped;
    } cases[] = {
        {"before the start", {-2, 1, 0, 1}, {0, 0, 0}},
        {"beside it", {1, 3, 2, 1}, {1, 0, 0}},
        {"past the end", {6, -1, 0, 1}, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        TBVector p;
        bmVectorCopy(p, c.point);
        bcClampPointToLine(start, end, p);
        ExpectFloats(p, {c.clamped[0], c.clamped[1], c.clamped[2]}, 1e-6f);
    }
    // A segment of no length gives its start, not 0 / 0.
    TBVector p = {3, 3, 3, 1};
    bcClampPointToLine(start, start, p);
    ExpectFloats(p, {0, 0, 0, 1});
}

TEST(SegmentGeometry, ClampsOntoATriangle)
{
    // Normal (0, -1, 0): x and z kept, the pivot edge is e2 = V0-V2.
    const _TBCollisionTriangle triangle = Triangle({0, 0, 0}, {2, 0, 0}, {0, 0, 2});
    ExpectFloats(triangle.normal, {0, -1, 0, 1});
    const struct {
        const char* name;
        TBVector point;
        std::array<float, 3> clamped;
    } cases[] = {
        {"above the inside: onto the plane", {0.5f, 3, 0.5f, 1}, {0.5f, 0, 0.5f}},
        {"0.001 past the long edge: still inside", {1.001f, 0, 1.001f, 1}, {1.001f, 0, 1.001f}},
        {"past the long edge", {2, 5, 2, 1}, {1, 0, 1}},
        {"past V0", {-1, 1, -1, 1}, {0, 0, 0}},
        {"past the edge V0-V1", {1, 0, -1, 1}, {1, 0, 0}},
        {"past the edge V0-V2", {-1, 0, 1, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBVector p;
        bmVectorCopy(p, c.point);
        bcClampPointToTriangle(&triangle, p);
        ExpectFloats(p, {c.clamped[0], c.clamped[1], c.clamped[2]}, 1e-6f);
    }
    // A degenerate triangle (collinear, or a vertex repeated) leaves the
    // point as it was.
    for (const _TBCollisionTriangle& flat : {Triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}),
                                             Triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 2})}) {
        TBVector p = {5, 5, 5, 1};
        bcClampPointToTriangle(&flat, p);
        ExpectFloats(p, {5, 5, 5, 1});
    }
    // A stored normal that disagrees with collinear vertices does not make the
    // solve divide by zero.
    _TBCollisionTriangle collinear = Triangle({0, 0, 0}, {1, 0, 1}, {2, 0, 2});
    bmVectorSet(collinear.normal, 0, 1, 0, 1);
    TBVector p = {5, 5, 5, 1};
    bcClampPointToTriangle(&collinear, p);
    ExpectFloats(p, {5, 5, 5, 1});
}

TEST(SegmentGeometry, CapsuleCoreAndTurnsAboutAPoint)
{
    // A quarter turn about z takes the local y axis to x.
    const TBQuaternion quarter = {0, 0, 0.70710678f, 0.70710678f};
    const _TBCollisionCapsule capsule = {{1, 2, 3, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 0.5f, 4};
    _TBCollisionLine core;
    bcLineFromCapsule(&core, &capsule);
    ExpectFloats(core.start, {1, 2, 3, 1});
    ExpectFloats(core.end, {5, 2, 3, 0}, 1e-5f);

    const TBVector point = {1, 3, 0, 1}, centre = {1, 1, 0, 1};
    TBVector byQuat = {0, 0, 0, 9}, byMatrix = {0, 0, 0, 9};
    bcRotateAroundPointByQuat(byQuat, point, centre, quarter);
    TBMatrix m;
    bmQuatToMatrix(m, quarter);
    m[3][0] = 100;   // only the 3x3 part counts
    bcRotateAroundPointByMat(byMatrix, point, centre, m);
    ExpectFloats(byQuat, {3, 1, 0, 9}, 1e-5f);
    ExpectFloats(byMatrix, {3, 1, 0, 9}, 1e-5f);
}

}   // namespace
