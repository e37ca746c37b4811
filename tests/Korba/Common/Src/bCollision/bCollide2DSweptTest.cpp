// The 2D tests swept over a step, with times, points and normals worked out
// by hand: a point moved, turned (a turn and a half meeting a segment in both
// revolutions, a turn backwards) and both; segments and circles by their ends
// and centres merged in order of time; the inverted circle sweep's scratch
// room; no room at all.
#include <cmath>

#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

constexpr int kAll = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;
constexpr float kPi = 3.14159265f;

template <typename A, typename B>
Result Sweep(int (*test)(const A*, const B*, const float*, float, const float*, int, _TBCollision*, int), const A& a,
             const B& b, const float* motion, float angle, int capacity, int flags = kAll,
             const float* pivot = nullptr)
{
    Result result{0, std::vector<_TBCollision>(size_t(capacity), Poisoned())};
    result.count = test(&a, &b, motion, angle, pivot, flags, result.records.data(), capacity);
    return result;
}

_TBCollisionLine2D Seg(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }
_TBCollisionCircle2D Circle(float x, float y, float r) { return {{x, y}, r}; }
_TBCollisionPoint2D Point(float x, float y) { return {{x, y}}; }

// Expected swept records: time, point, normal.
struct Hit {
    float time, px, py, nx, ny;
};

void Expect(const Result& r, std::initializer_list<Hit> hits, float tolerance = 1e-4f)
{
    ASSERT_EQ(r.count, int(hits.size()));
    int i = 0;
    for (const Hit& h : hits) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_NEAR(r[i].time, h.time, tolerance);
        ExpectFloats(r[i].point, {h.px, h.py}, tolerance);
        ExpectFloats(r[i].normal, {h.nx, h.ny}, tolerance);
        EXPECT_EQ(r[i].depth, 0.0f);
        if (i > 0) {
            EXPECT_EQ(r[i].startedInside, 0u);
        }
        i++;
    }
    ExpectClean(r);
}

TEST(Collide2DSwept, PointAgainstSegment)
{
    const _TBCollisionLine2D floor = Seg(-1, 0, 1, 0);
    const float down[2] = {0, -2};
    // Straight down through the floor: halfway, the normal against the motion.
    Result r = Sweep(bcCollidePointLine2D, Point(0, 1), floor, down, 0.0f, 2);
    Expect(r, {{0.5f, 0, 0, 0, 1}});
    ExpectFloats(r[0].position, {0, 0}, 1e-6f);
    // Short of it: nothing.
    const float little[2] = {0, -0.5f};
    EXPECT_EQ(Sweep(bcCollidePointLine2D, Point(0, 1), floor, little, 0.0f, 2).count, 0);

    // Turning a turn and a half about the origin from (1, 0) across x = 0.5:
    // the crossings at 60 and 300 degrees, then 60 again in the second
    // revolution; times over the 540 degrees turned.
    const _TBCollisionLine2D upright = Seg(0.5f, -2, 0.5f, 2);
    const float origin[2] = {0, 0};
    const float s = 0.8660254f;
    r = Sweep(bcCollidePointLine2D, Point(1, 0), upright, nullptr, 3 * kPi, 4, kAll, origin);
    Expect(r, {{1 / 9.0f, 0.5f, s, 1, 0}, {5 / 9.0f, 0.5f, -s, -1, 0}, {7 / 9.0f, 0.5f, s, 1, 0}});
    ExpectFloats(r[2].position, {0, 0}, 1e-6f);
    // Up to the capacity.
    r = Sweep(bcCollidePointLine2D, Point(1, 0), upright, nullptr, 3 * kPi, 2, kAll, origin);
    Expect(r, {{1 / 9.0f, 0.5f, s, 1, 0}, {5 / 9.0f, 0.5f, -s, -1, 0}});
    // A quarter turn backwards meets the 300-degree crossing 60 degrees on.
    r = Sweep(bcCollidePointLine2D, Point(1, 0), upright, nullptr, -kPi / 2, 4, kAll, origin);
    Expect(r, {{2 / 3.0f, 0.5f, -s, 1, 0}});
    // A point on the pivot does not move with the turn.
    EXPECT_EQ(Sweep(bcCollidePointLine2D, Point(0, 0), upright, nullptr, kPi, 4, kAll, origin).count, 0);

    // Turning a little while moving down: fifteen straight sub-steps, the
    // crossing in the eighth, halfway through it.
    r = Sweep(bcCollidePointLine2D, Point(0, 1), floor, down, 1e-4f, 2, kAll, origin);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-3f);
    ExpectFloats(r[0].point, {0, 0}, 1e-3f);
    ExpectFloats(r[0].position, {0, -1}, 1e-3f);
}

TEST(Collide2DSwept, PointAgainstCircle)
{
    const float across[2] = {10, 0};
    // Straight across: the near side first.
    Result r = Sweep(bcCollidePointCircle2D, Point(-5, 0), Circle(0, 0, 1), across, 0.0f, 4);
    Expect(r, {{0.4f, -1, 0, -1, 0}, {0.6f, 1, 0, -1, 0}});
    ExpectFloats(r[1].position, {1, 0}, 1e-5f);
    // Turning half a turn about the origin from (2, 0): its path
    // x^2 + y^2 = 4 crosses the circle x^2 + (y - 2)^2 = 4 where y = 1,
    // x = +-sqrt 3, at 30 and 150 degrees.
    const float origin[2] = {0, 0};
    r = Sweep(bcCollidePointCircle2D, Point(2, 0), Circle(0, 2, 2), nullptr, kPi, 4, kAll, origin);
    const float x = 1.7320508f;
    // Entering at 30 degrees against the circle's outward normal, leaving at 150.
    Expect(r, {{1 / 6.0f, x, 1, x / 2, -0.5f}, {5 / 6.0f, -x, 1, x / 2, 0.5f}});
}

TEST(Collide2DSwept, SegmentAgainstSegmentMergesByTime)
{
    const float down[2] = {0, -3};
    // a rises from (0, 1) to (1, 2); b lies on y = 0 from x = 0.5. a's end
    // (1, 2) lands at 2/3; b's end (0.5, 0), swept against a the other way,
    // meets a at (0.5, 1.5) at 1/2: carried back, it is (0.5, 0), first.
    Result r = Sweep(bcCollideLineLine2D, Seg(0, 1, 1, 2), Seg(0.5f, 0, 3, 0), down, 0.0f, 4);
    const float h = 0.70710678f;
    Expect(r, {{0.5f, 0.5f, 0, -h, h}, {2 / 3.0f, 1, 0, 0, 1}});
    ExpectFloats(r[0].position, {0, -0.5f}, 1e-5f);
    // A full array keeps the earliest.
    Expect(Sweep(bcCollideLineLine2D, Seg(0, 1, 1, 2), Seg(0.5f, 0, 3, 0), down, 0.0f, 1), {{0.5f, 0.5f, 0, -h, h}});
    // Both of a's ends at once: equal times stay in the order found.
    r = Sweep(bcCollideLineLine2D, Seg(0, 1, 1, 1), Seg(-1, 0, 2, 0), down, 0.0f, 4);
    Expect(r, {{1 / 3.0f, 0, 0, 0, 1}, {1 / 3.0f, 1, 0, 0, 1}});
    // Turning a quarter about its start, which stays put: (2, 0) meets
    // x = 1 at 60 degrees (time 2/3); b's end (1, 0.5), turned back about the
    // start, meets a after 26.57 degrees.
    r = Sweep(bcCollideLineLine2D, Seg(0, 0, 2, 0), Seg(1, 0.5f, 1, 3), nullptr, kPi / 2, 4);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r[0].time, std::atan2(0.5f, 1.0f) / (kPi / 2), 1e-4f);
    ExpectFloats(r[0].point, {1, 0.5f}, 1e-4f);
    EXPECT_NEAR(r[1].time, 2 / 3.0f, 1e-4f);
    ExpectFloats(r[1].point, {1, 1.7320508f}, 1e-4f);
}

TEST(Collide2DSwept, SegmentAndCircleEitherWayRound)
{
    // A bar at y = 3 coming down 4 onto a unit circle: its middle meets the
    // top at 1/2 (the centre against the bar shifted by the radius), its
    // far side would meet the bottom at 1.
    const float down[2] = {0, -4};
    Result r = Sweep(bcCollideLineCircle2D, Seg(-1, 3, 1, 3), Circle(0, 0, 1), down, 0.0f, 1);
    Expect(r, {{0.5f, 0, 1, 0, 1}});
    r = Sweep(bcCollideLineCircle2D, Seg(-1, 3, 1, 3), Circle(0, 0, 1), down, 0.0f, 8);
    ASSERT_GE(r.count, 2);
    EXPECT_NEAR(r[r.count - 1].time, 1.0f, 1e-5f);
    ExpectFloats(r[r.count - 1].point, {0, -1}, 1e-5f);
    for (int i = 1; i < r.count; i++)
        EXPECT_LE(r[i - 1].time, r[i].time);
    // The circle coming down onto the bar: the bar's point under it at 1/2,
    // the normal up from the bar.
    r = Sweep(bcCollideCircleLine2D, Circle(0, 3, 1), Seg(-1, 0, 1, 0), down, 0.0f, 1);
    Expect(r, {{0.5f, 0, 0, 0, 1}});
    ExpectFloats(r[0].position, {0, 1}, 1e-5f);
}

TEST(Collide2DSwept, CircleAgainstCircle)
{
    const float across[2] = {10, 0};
    // The centre swept against the circle of both radii; points moved back
    // onto the first circle's rim.
    Result r = Sweep(bcCollideCircleCircle2D, Circle(-5, 0, 1), Circle(0, 0, 1), across, 0.0f, 4);
    Expect(r, {{0.3f, -1, 0, -1, 0}, {0.7f, 1, 0, -1, 0}});
    // With flag 0x100 a miss at rest does not sweep.
    EXPECT_EQ(Sweep(bcCollideCircleCircle2D, Circle(-5, 0, 1), Circle(0, 0, 1), across, 0.0f, 4,
                    kAll | BCOLLREQ_SOLID)
                  .count,
              0);
    // Equal radii inverted: nothing.
    EXPECT_EQ(Sweep(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(5, 0, 1), across, 0.0f, 4,
                    kAll | BCOLLREQ_INVERTED)
                  .count,
              0);
    // A small circle in an inverted one of radius 5, moving 10 to the right:
    // its centre meets the room of radius 4 at x = 4 at 0.4; the point
    // moves out by the radius to the wall.
    r = Sweep(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(0, 0, 5), across, 0.0f, 4, kAll | BCOLLREQ_INVERTED);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.4f, 1e-5f);
    ExpectFloats(r[0].point, {5, 0}, 1e-5f);
}

TEST(Collide2DSwept, InvertedSweepStaysWithinItsScratchRoom)
{
    // Ten turns about (3, 3) cross the room twice each: twenty crossings,
    // more than the eight scratch records, with the caller's room for 12.
    const float pivot[2] = {3, 3};
    Result r = Sweep(bcCollideCircleCircle2D, Circle(3, 0, 1), Circle(0, 0, 5), nullptr, 20 * kPi, 12,
                     kAll | BCOLLREQ_INVERTED, pivot);
    EXPECT_EQ(r.count, 8);
    for (int i = 1; i < r.count; i++)
        EXPECT_LE(r[i - 1].time, r[i].time);
}

TEST(Collide2DSwept, NoRoomFindsNothing)
{
    const float across[2] = {10, 0};
    const _TBCollisionPoint2D point = Point(-5, 0);
    const _TBCollisionLine2D bar = Seg(-5, -1, -5, 1);
    const _TBCollisionCircle2D circle = Circle(0, 0, 1), disc = Circle(-5, 0, 1);
    for (int capacity : {0, -1}) {
        _TBCollision untouched = Poisoned();
        EXPECT_EQ(bcCollidePointCircle2D(&point, &circle, across, 0.0f, nullptr, kAll, &untouched, capacity), 0);
        EXPECT_EQ(bcCollideLineCircle2D(&bar, &circle, across, 0.0f, nullptr, kAll, &untouched, capacity), 0);
        EXPECT_EQ(bcCollideCircleCircle2D(&disc, &circle, across, 0.0f, nullptr, kAll, &untouched, capacity), 0);
        EXPECT_EQ(bcCollideLineLine2D(&bar, &bar, nullptr, 0.0f, nullptr, kAll, &untouched, capacity), 0);
        EXPECT_EQ(untouched.time, kPoison) << capacity;
        EXPECT_EQ(untouched.point[0], kPoison) << capacity;
    }
}

}   // namespace
