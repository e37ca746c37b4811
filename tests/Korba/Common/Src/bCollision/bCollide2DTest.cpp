// The 2D tests at rest: a table per test of hits, misses, touching and
// degenerate input with points, normals and depths worked out by hand; the
// crossing records of circles and segments; started-inside and flag 0x800;
// a moving call that finds nothing at rest goes on to the swept form.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

constexpr int k2D = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;

template <typename A, typename B>
Result Run2D(int (*test)(const A*, const B*, const float*, float, const float*, int, _TBCollision*, int), const A& a,
             const B& b, int flags, int capacity = 2, const float* motion = nullptr, float angle = 0.0f,
             const float* pivot = nullptr)
{
    Result result{0, std::vector<_TBCollision>(size_t(capacity), Poisoned())};
    result.count = test(&a, &b, motion, angle, pivot, flags, result.records.data(), capacity);
    return result;
}

// Expected 2D records: point, normal, depth.
struct Expect2D {
    float px, py, nx, ny, depth;
};

void Check2D(const Result& r, std::initializer_list<Expect2D> expected)
{
    ASSERT_EQ(r.count, int(expected.size()));
    int i = 0;
    for (const Expect2D& e : expected) {
        SCOPED_TRACE("record " + std::to_string(i));
        ExpectFloats(r[i].point, {e.px, e.py}, 1e-5f);
        ExpectFloats(r[i].normal, {e.nx, e.ny}, 1e-5f);
        EXPECT_NEAR(r[i].depth, e.depth, 1e-5f);
        EXPECT_EQ(r[i].time, 0.0f);
        EXPECT_EQ(r[i].startedInside, 0u);
        i++;
    }
}

_TBCollisionLine2D Seg(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }
_TBCollisionCircle2D Circle(float x, float y, float r) { return {{x, y}, r}; }

TEST(Collide2D, SegmentIntersection)
{
    const struct {
        const char* name;
        _TBCollisionLine2D a, b;
        int meet;
    } cases[] = {
        {"crossing", Seg(0, 0, 2, 2), Seg(0, 2, 2, 0), 1},
        {"sharing an end", Seg(0, 0, 1, 0), Seg(1, 0, 1, 1), 1},
        {"collinear, overlapping", Seg(0, 0, 2, 0), Seg(1, 0, 3, 0), 1},
        {"collinear, apart", Seg(0, 0, 1, 0), Seg(2, 0, 3, 0), 0},
        {"parallel", Seg(0, 0, 1, 0), Seg(0, 1, 1, 1), 0},
        {"short of the other", Seg(0, 0, 2, 0), Seg(1, 0.5f, 1, 2), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeomLineLine2D(&c.a, &c.b), c.meet) << c.name;
        EXPECT_EQ(GeomLineLine2D(&c.b, &c.a), c.meet) << c.name << ", swapped";
    }
}

TEST(Collide2D, PointOnASegmentWithinTheSquaredCross)
{
    // Unit diagonal: a point 0.3 beside its middle is on it, (0.3 x 1)^2 <=
    // 0.1; 0.01 beside a diagonal of length 100 is not, (0.01 x 100)^2 = 1.
    const float h = 0.70710678f;
    const _TBCollisionPoint2D beside = {{0.5f * h - 0.3f * h, 0.5f * h + 0.3f * h}};
    Check2D(Run2D(bcCollidePointLine2D, beside, Seg(0, 0, h, h), k2D), {{beside.position[0], beside.position[1], -h, h, 0}});
    const _TBCollisionPoint2D near = {{50 * h - 0.01f * h, 50 * h + 0.01f * h}};
    EXPECT_EQ(Run2D(bcCollidePointLine2D, near, Seg(0, 0, 100 * h, 100 * h), k2D).count, 0);
    // Outside the segment's rectangle, on the line or not.
    EXPECT_EQ(Run2D(bcCollidePointLine2D, _TBCollisionPoint2D{{0.5f, 0.1f}}, Seg(0, 0, 1, 0), k2D).count, 0);
    EXPECT_EQ(Run2D(bcCollidePointLine2D, _TBCollisionPoint2D{{1.5f, 0}}, Seg(0, 0, 1, 0), k2D).count, 0);
    Check2D(Run2D(bcCollidePointLine2D, _TBCollisionPoint2D{{0.5f, 0}}, Seg(0, 0, 2, 0), k2D | BCOLLREQ_UNNORMALISED),
            {{0.5f, 0, 0, 2, 0}});
}

TEST(Collide2D, PointAgainstACircle)
{
    const _TBCollisionCircle2D circle = Circle(0, 0, 1);
    const auto run = [&](float x, float y, int flags) {
        return Run2D(bcCollidePointCircle2D, _TBCollisionPoint2D{{x, y}}, circle, flags);
    };
    Check2D(run(1.001f, 0, k2D), {{1.001f, 0, 1, 0, 0}});   // on it, within bcEpsilon
    EXPECT_EQ(run(0.5f, 0, k2D).count, 0);                  // inside, but not solid
    Check2D(run(0.5f, 0, k2D | BCOLLREQ_SOLID), {{0.5f, 0, 1, 0, 0.5f}});
    Check2D(run(0.5f, 0, k2D | BCOLLREQ_SOLID | BCOLLREQ_UNNORMALISED), {{0.5f, 0, 0.5f, 0, 0.5f}});
    Check2D(run(0, 0, k2D | BCOLLREQ_SOLID), {{0, 0, 1, 0, 1}});
    Check2D(run(0, -2, k2D | BCOLLREQ_SOLID | BCOLLREQ_INVERTED), {{0, -2, 0, 1, 1}});
    EXPECT_EQ(run(0.5f, 0, k2D | BCOLLREQ_SOLID | BCOLLREQ_INVERTED).count, 0);
    EXPECT_EQ(run(3, 0, k2D | BCOLLREQ_SOLID).count, 0);
}

TEST(Collide2D, SegmentAgainstASegment)
{
    const float s = 1.41421356f, h = 0.70710678f;
    // Crossing: the point where they cross, the normal towards the end further
    // from the second's line.
    Check2D(Run2D(bcCollideLineLine2D, Seg(0, 0, 2, 2), Seg(0, 2, 2, 0), k2D), {{1, 1, h, h, s}});
    Check2D(Run2D(bcCollideLineLine2D, Seg(0, 0, 0, 3), Seg(-1, 1, 1, 1), k2D), {{0, 1, 0, 1, 1}});
    Check2D(Run2D(bcCollideLineLine2D, Seg(0, 0, 0, 3), Seg(-1, 1, 1, 1), k2D | BCOLLREQ_UNNORMALISED),
            {{0, 1, 0, 2, 1}});
    // Collinear: the first's start clamped onto the second, along x or along
    // y for an upright second.
    Check2D(Run2D(bcCollideLineLine2D, Seg(0, 0, 2, 0), Seg(1, 0, 3, 0), k2D), {{1, 0, 0, -1, 0}});
    Check2D(Run2D(bcCollideLineLine2D, Seg(2, 0, 5, 0), Seg(1, 0, 3, 0), k2D), {{2, 0, 0, -1, 0}});
    Check2D(Run2D(bcCollideLineLine2D, Seg(4, 0, 2, 0), Seg(1, 0, 3, 0), k2D), {{3, 0, 0, -1, 0}});
    Check2D(Run2D(bcCollideLineLine2D, Seg(0, -1, 0, 1), Seg(0, 0, 0, 3), k2D), {{0, 0, 1, 0, 0}});
    EXPECT_EQ(Run2D(bcCollideLineLine2D, Seg(0, 0, 1, 0), Seg(0, 1, 1, 1), k2D).count, 0);
}

TEST(Collide2D, SegmentAgainstACircle)
{
    const _TBCollisionCircle2D circle = Circle(0, 0, 1);
    // Through: both crossings, the one on the +e side of the perpendicular's
    // foot first; the same depth for both.
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-2, 0, 2, 0), circle, k2D), {{1, 0, 1, 0, 1}, {-1, 0, -1, 0, 1}});
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-2, 0, 2, 0), circle, k2D, 1), {{1, 0, 1, 0, 1}});
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-2, 0, 2, 0), circle, k2D | BCOLLREQ_INVERTED),
            {{1, 0, -1, 0, 1}, {-1, 0, 1, 0, 1}});
    // Touching: one crossing, depth 0; ending inside: one crossing.
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-2, 1, 2, 1), circle, k2D), {{0, 1, 0, 1, 0}});
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-2, 0, 0, 0), circle, k2D), {{-1, 0, -1, 0, 1}});
    // Wholly inside: nothing, unless solid; then its middle.
    EXPECT_EQ(Run2D(bcCollideLineCircle2D, Seg(-0.5f, 0, 0.5f, 0), circle, k2D).count, 0);
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-0.5f, 0, 0.5f, 0), circle, k2D | BCOLLREQ_SOLID), {{0, 0, 1, 0, 1}});
    Check2D(Run2D(bcCollideLineCircle2D, Seg(-0.5f, 0.5f, 0.5f, 0.5f), circle, k2D | BCOLLREQ_SOLID),
            {{0, 0.5f, 0, 1, 0.5f}});
    EXPECT_EQ(Run2D(bcCollideLineCircle2D, Seg(-2, 2, 2, 2), circle, k2D | BCOLLREQ_SOLID).count, 0);
    // Outside an inverted solid circle.
    Check2D(Run2D(bcCollideLineCircle2D, Seg(2, 0, 3, 0), circle, k2D | BCOLLREQ_SOLID | BCOLLREQ_INVERTED),
            {{2.5f, 0, -1, 0, 2}});
}

TEST(Collide2D, DegenerateSegmentsAndCirclesGiveNoNaN)
{
    // A segment of no length is its start point: on the circle, or not.
    Check2D(Run2D(bcCollideLineCircle2D, Seg(1, 0, 1, 0), Circle(0, 0, 1), k2D), {{1, 0, 1, 0, 0}});
    EXPECT_EQ(Run2D(bcCollideLineCircle2D, Seg(5, 0, 5, 0), Circle(0, 0, 1), k2D).count, 0);
    // A circle of radius 0 on the segment: the normal has no length to lose.
    const Result r = Run2D(bcCollideLineCircle2D, Seg(-1, 0, 1, 0), Circle(0, 0, 0), k2D);
    Check2D(r, {{0, 0, 0, 0, 0}});
    ExpectClean(r);
    // A disc against a segment of no length: the distance to that point.
    Check2D(Run2D(bcCollideCircleLine2D, Circle(0, 0, 1), Seg(0.5f, 0, 0.5f, 0), k2D), {{0.5f, 0, -1, 0, 0.5f}});
    EXPECT_EQ(Run2D(bcCollideCircleLine2D, Circle(0, 0, 1), Seg(5, 0, 5, 0), k2D).count, 0);
}

TEST(Collide2D, CircleAgainstASegment)
{
    const _TBCollisionCircle2D circle = Circle(0, 0, 1);
    // As a disc: off the side towards the centre, or off an end.
    Check2D(Run2D(bcCollideCircleLine2D, circle, Seg(-2, 0.5f, 2, 0.5f), k2D), {{0, 0.5f, 0, -1, 0.5f}});
    Check2D(Run2D(bcCollideCircleLine2D, circle, Seg(0.5f, 0, 3, 0), k2D), {{0.5f, 0, -1, 0, 0.5f}});
    Check2D(Run2D(bcCollideCircleLine2D, circle, Seg(-2, 0.5f, 2, 0.5f), k2D | BCOLLREQ_INVERTED),
            {{0, 0.5f, 0, 1, 0.5f}});
    EXPECT_EQ(Run2D(bcCollideCircleLine2D, circle, Seg(-2, 3, 2, 3), k2D).count, 0);
    // The crossings, each normal from the segment's point nearest the centre.
    Check2D(Run2D(bcCollideCircleLine2D, circle, Seg(-2, 0, 2, 0), k2D | BCOLLREQ_ALLCONTACTS),
            {{1, 0, 0, -1, 1}, {-1, 0, 0, -1, 1}});
    Check2D(Run2D(bcCollideCircleLine2D, circle, Seg(0.5f, 0, 3, 0), k2D | BCOLLREQ_ALLCONTACTS),
            {{1, 0, -1, 0, 0.5f}});
}

TEST(Collide2D, CircleAgainstACircle)
{
    // Overlapping: on the second's boundary towards the first.
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(1.5f, 0, 1), k2D), {{0.5f, 0, -1, 0, 0.5f}});
    // Crossing points: x = 0.75, y = -+sqrt(1 - 0.75^2); alpha = pi/2, beta =
    // acos(0.75).
    const float y = 0.66143783f, beta = 0.72273425f;
    const Result crossing =
        Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(1.5f, 0, 1), k2D | BCOLLREQ_ALLCONTACTS | BCOLLREQ_ANGLE);
    Check2D(crossing, {{0.75f, -y, -1, 0, 0.5f}, {0.75f, y, -1, 0, 0.5f}});
    EXPECT_NEAR(crossing[0].angle, 1.5707964f + beta, 1e-5f);
    EXPECT_NEAR(crossing[1].angle, 1.5707964f - beta, 1e-5f);
    EXPECT_EQ(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(1.5f, 0, 1), k2D | BCOLLREQ_ALLCONTACTS, 1).count,
              1);
    // Touching from outside and from inside; the same centre.
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(3, 0, 2), k2D | BCOLLREQ_ALLCONTACTS),
            {{1, 0, -1, 0, 0}});
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(1, 0, 1), Circle(0, 0, 2), k2D | BCOLLREQ_ALLCONTACTS),
            {{2, 0, -1, 0, 2}});
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(0, 0, 1), k2D | BCOLLREQ_ALLCONTACTS),
            {{0, 0, 1, 0, 2}});
    // One inside the other counts only for a solid second circle.
    EXPECT_EQ(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 0.5f), Circle(0.2f, 0, 2), k2D).count, 0);
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 0.5f), Circle(0.2f, 0, 2), k2D | BCOLLREQ_SOLID),
            {{0, 0, -1, 0, 2.3f}});
    // Inverted: outside it collides, crossing its boundary pushes back in.
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(5, 0, 1), Circle(0, 0, 2),
                  k2D | BCOLLREQ_SOLID | BCOLLREQ_INVERTED),
            {{5, 0, -1, 0, 4}});
    Check2D(Run2D(bcCollideCircleCircle2D, Circle(1.5f, 0, 1), Circle(0, 0, 2), k2D | BCOLLREQ_INVERTED),
            {{2, 0, -1, 0, 0.5f}});
    EXPECT_EQ(Run2D(bcCollideCircleCircle2D, Circle(0, 0, 1), Circle(5, 0, 1), k2D | BCOLLREQ_SOLID).count, 0);
}

TEST(Collide2D, MovingCallsMarkOverlapsAndSweepWhatMisses)
{
    const float motion[2] = {1, 0};
    const _TBCollisionCircle2D circle = Circle(0, 0, 1);
    Result r = Run2D(bcCollideLineCircle2D, Seg(-2, 0, 2, 0), circle, k2D, 2, motion);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 0u);
    // A turn alone makes a call moving; flag 0x800 returns at once.
    r = Run2D(bcCollideCircleCircle2D, circle, Circle(1.5f, 0, 1), k2D | BCOLLREQ_STOPINSIDE, 2, nullptr, 0.5f);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
    // The position at impact is the pivot: the first primitive's first point
    // unless given.
    const float pivot[2] = {7, 8};
    r = Run2D(bcCollidePointLine2D, _TBCollisionPoint2D{{0.5f, 0}}, Seg(0, 0, 1, 0), k2D, 1, nullptr, 0.0f, pivot);
    ExpectFloats(r[0].position, {7, 8});
    r = Run2D(bcCollideCircleLine2D, circle, Seg(-2, 0.5f, 2, 0.5f), k2D);
    ExpectFloats(r[0].position, {0, 0});
    // Nothing at rest: the moving call goes on to the swept form. Moving
    // away finds nothing; moving in meets the rim at (1, 0) at 0.8.
    r = Run2D(bcCollidePointCircle2D, _TBCollisionPoint2D{{5, 0}}, circle, k2D, 2, motion);
    EXPECT_EQ(r.count, 0);
    const float in[2] = {-5, 0};
    r = Run2D(bcCollidePointCircle2D, _TBCollisionPoint2D{{5, 0}}, circle, k2D, 2, in);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.8f, 1e-6f);
    ExpectFloats(r[0].point, {1, 0}, 1e-6f);
    ExpectFloats(r[0].normal, {1, 0}, 1e-6f);
    // A static circle-segment miss is the swept form with nothing to sweep.
    r = Run2D(bcCollideCircleLine2D, circle, Seg(-2, 5, 2, 5), k2D);
    EXPECT_EQ(r.count, 0);
}

}   // namespace
