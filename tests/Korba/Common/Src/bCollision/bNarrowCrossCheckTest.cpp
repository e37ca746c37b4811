// Seeded random cross-checks of the narrow phase against plain references:
// each decision at rest against a distance (a thin band about touching
// skipped), depth along the normal moving the first primitive clear, swept
// times with the pair apart just before and meeting just after, the contact
// points of swept records on both primitives, and mirrored tests against
// the tests they turn round.
#include "bNarrowReference.h"
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

// Serves both as a distance, for the band about touching and the extra push that clears a contact,
// and as a fraction of a sweep, for the moments just before and just after a hit.
constexpr float kDelta = 1e-3f;

// The time t is a fraction of the whole motion: 0 is the start of the sweep and 1 its end.
V3 Moved(const float* p, const float* motion, float t) { return {p[0] + motion[0] * t, p[1] + motion[1] * t, p[2] + motion[2] * t}; }

_TBCollisionLine Shifted(const _TBCollisionLine& line, V3 by)
{
    _TBCollisionLine moved = line;
    for (int k = 0; k < 3; ++k) {
        moved.start[k] += by[k];
        moved.end[k] += by[k];
    }
    return moved;
}

_TBCollisionTriangle Shifted(const _TBCollisionTriangle& triangle, V3 by)
{
    // The normal is copied unchanged, which is right for a shift without a turn. Moving a triangle
    // in any other way would need its normal worked out again.
    _TBCollisionTriangle moved = triangle;
    for (auto& v : moved.vertex)
        for (int k = 0; k < 3; ++k)
            v[k] += by[k];
    return moved;
}

V3 Along(const _TBCollision& record, float by) { return Scale(At(record.normal), by); }

// A triangle of some size in the cube [-2, 2]^3.
_TBCollisionTriangle RandomTriangle(Random& random)
{
    // Draws again until the cross product of two edges is longer than 0.5, which means an area
    // above 0.25. Slivers have poorly determined normals, and the references would then disagree
    // with the tests through rounding alone.
    for (;;) {
        const _TBCollisionTriangle t = Triangle(random.Vector(-2, 2), random.Vector(-2, 2), random.Vector(-2, 2));
        const V3 e1 = Sub(At(t.vertex[1]), At(t.vertex[0])), e2 = Sub(At(t.vertex[2]), At(t.vertex[0]));
        const V3 cross = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        if (Length(cross) > 0.5f)
            return t;
    }
}

TEST(NarrowCrossChecks, SegmentsAgainstSpheresAndCapsules)
{
    Random random(11);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionLine line = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        const _TBCollisionSphere sphere = Sphere(random.Vector(-2, 2), random.Uniform(0.2f, 2));
        const float r = sphere.radius;
        const float exact = PointSegmentDistance(At(sphere.centre), At(line.start), At(line.end));
        // Within kDelta of touching, rounding may settle the decision either way, so those trials
        // are passed over here and counted neither as hits nor as misses.
        if (std::fabs(exact - r) > kDelta) {
            const Result hit = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_SPHERE, &sphere, nullptr, kAll);
            ASSERT_EQ(hit.count > 0, exact < r);
            (hit.count ? hits : misses)++;
            if (hit.count) {
                // Moved by the depth along the normal the segment is clear.
                const _TBCollisionLine clear = Shifted(line, Along(hit[0], hit[0].depth + kDelta));
                EXPECT_GE(PointSegmentDistance(At(sphere.centre), At(clear.start), At(clear.end)), r - 1e-4f);
            }
            // Its mirror: the same decision, the normal reversed.
            const Result mirror = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_LINE, &line, nullptr, kAll);
            ASSERT_EQ(mirror.count, hit.count);
            if (hit.count)
                ExpectFloats(mirror[0].normal, {-hit[0].normal[0], -hit[0].normal[1], -hit[0].normal[2]}, 1e-6f);
        }
        // Crossings: as many as the segment has ends on either side, each on
        // the surface; a segment wholly inside only a solid sphere.
        const float startGap = Length(Sub(At(line.start), At(sphere.centre))) - r;
        const float endGap = Length(Sub(At(line.end), At(sphere.centre))) - r;
        if (std::fabs(startGap) > kDelta && std::fabs(endGap) > kDelta && std::fabs(exact - r) > kDelta) {
            const int flags = kAll | BCOLLREQ_ALLCONTACTS;
            const Result solid = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_SPHERE, &sphere, nullptr, flags);
            const Result shell = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_SPHERESHELL, &sphere, nullptr, flags);
            // One end inside and one outside cross once. Two ends outside cross twice if the
            // segment comes nearer than the radius, and two ends inside do not cross. In the last
            // case startGap is negative, so the shell expects no record while the solid expects
            // one.
            const int crossings = (startGap < 0) != (endGap < 0) ? 1 : (startGap > 0 && exact < r) ? 2 : 0;
            ASSERT_EQ(shell.count, crossings);
            ASSERT_EQ(solid.count, crossings ? crossings : startGap < 0 ? 1 : 0);
            for (int i = 0; i < shell.count; ++i) {
                EXPECT_NEAR(Length(Sub(At(shell[i].point), At(sphere.centre))), r, 1e-4f);
                EXPECT_LT(PointSegmentDistance(At(shell[i].point), At(line.start), At(line.end)), 1e-4f);
            }
        }
        // A capsule: within its radius of the core.
        const _TBCollisionAACapsule capsule = {{sphere.centre[0], sphere.centre[1], sphere.centre[2], 1}, r,
                                               random.Uniform(0, 3)};
        const V3 top = {capsule.base[0], capsule.base[1] + capsule.length, capsule.base[2]};
        const int n = 400;
        const float step = Length(Sub(At(line.end), At(line.start))) / n;
        // The least distance over the samples is never below the true one and exceeds it by less
        // than a step, as distance changes no faster than the point moves. A segment 4 long has
        // steps of 0.01, so with a radius of 1 a miss is certain above 1.011, and a hit below
        // 0.999.
        const float sampled = MinOnSegment(At(line.start), At(line.end), n,
                                           [&](V3 p) { return PointSegmentDistance(p, At(capsule.base), top); });
        if (sampled > r + step + kDelta || sampled < r - kDelta) {
            const Result hit = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_AACAPSULE, &capsule, nullptr, kAll);
            ASSERT_EQ(hit.count, sampled < r ? 1 : 0);
            // A depth close to the whole radius means that the segment touches the core line or
            // nearly does. The direction away from the core is then poorly defined, so the push is
            // not tried.
            if (hit.count && hit[0].depth < r - kDelta) {
                const _TBCollisionLine clear = Shifted(line, Along(hit[0], hit[0].depth + kDelta));
                EXPECT_GE(MinOnSegment(At(clear.start), At(clear.end), n,
                                       [&](V3 p) { return PointSegmentDistance(p, At(capsule.base), top); }),
                          r - 1e-4f);
            }
        }
    }
    // Floors on both outcomes, so that a change to the random ranges cannot leave one side of the
    // decision untested.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(NarrowCrossChecks, SegmentsAgainstBoxesAndCylinders)
{
    Random random(12);
    const float band = 5e-3f;
    int hits = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionLine line = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        const int n = 400;
        const float step = Length(Sub(At(line.end), At(line.start))) / n;
        // Crossing the surface: hit; wholly inside or wholly outside: none.
        const auto expect = [&](const std::function<float(V3)>& sd, EBBodyType kind, const void* solid, int flags) {
            const float start = sd(At(line.start)), end = sd(At(line.end));
            const float least = MinOnSegment(At(line.start), At(line.end), n, sd);
            int expected;
            // An end this close to the surface could count as inside or outside, and the expected
            // answer turns on exactly that.
            if (std::fabs(start) < band || std::fabs(end) < band)
                return;
            // These solids are convex, so a segment with both ends inside never reaches the
            // surface. After that a clearly negative sample proves a crossing, and a least value
            // above the band by more than a step proves a miss.
            if (start < 0 && end < 0)
                expected = 0;
            else if (least < -band)
                expected = 1;
            else if (least - step > band)
                expected = 0;
            else
                return;
            const Result r = Collide(BBODYTYPE_LINE, &line, kind, solid, nullptr, flags);
            // Failing here leaves the lambda only; the remaining solids and trials still run.
            ASSERT_EQ(r.count > 0, expected > 0) << bSimBodyNameType[kind];
            hits += r.count > 0;
            // With all contacts asked for, each record has to lie on the solid's surface and on
            // the segment, whichever of the crossings it stands for.
            if (flags & BCOLLREQ_ALLCONTACTS)
                for (int i = 0; i < r.count; ++i) {
                    EXPECT_LT(std::fabs(sd(At(r[i].point))), 1e-3f) << bSimBodyNameType[kind];
                    EXPECT_LT(PointSegmentDistance(At(r[i].point), At(line.start), At(line.end)), 1e-3f);
                }
        };
        // The same numbers feed every solid of the trial: lo is the low corner of the box and the
        // base of the others, size[0] also the radius and size[1] the height. Sizes start at 0.5,
        // well above the band.
        const V3 lo = random.Vector(-2, 1), size = random.Vector(0.5f, 3);
        const _TBCollisionAABox box = AABox(lo, Add(lo, size));
        expect([&](V3 p) { return BoxDistance(p, At(box.min), At(box.max)); }, BBODYTYPE_AABOX, &box, kAll);

        const _TBCollisionAACylinder cylinder = {{lo[0], lo[1], lo[2], 1}, size[0], size[1]};
        const _TBCollisionAACone cone = {{lo[0], lo[1], lo[2], 1}, size[0], size[1]};
        const auto cylinderDistance = [&](V3 p) { return CylinderDistance(p, lo, size[0], size[1]); };
        expect(cylinderDistance, BBODYTYPE_AACYLINDER, &cylinder, kAll);
        expect(cylinderDistance, BBODYTYPE_AACYLINDER, &cylinder, kAll | BCOLLREQ_ALLCONTACTS);
        expect(cylinderDistance, BBODYTYPE_AACONE, &cone, kAll);   // a cone as its cylinder

        // Oriented: the same in the solid's frame.
        TBQuaternion q;
        random.Quaternion(q);
        TBMatrix m;
        bmQuatToMatrix(m, q);
        // The dot products with the rows of the matrix turn a world offset back into the solid's
        // own frame. Adding the origin again lets the distance to the unturned solid be used as it
        // is.
        const auto toLocal = [&](V3 p, V3 origin) {
            const V3 d = Sub(p, origin);
            return Add(origin, V3{Dot(d, {m[0][0], m[0][1], m[0][2]}), Dot(d, {m[1][0], m[1][1], m[1][2]}),
                                  Dot(d, {m[2][0], m[2][1], m[2][2]})});
        };
        // The box turns about its centre and the cylinder further down about its base, so each
        // passes its own origin to toLocal. Mixing them up would measure against a solid in
        // another place.
        const V3 centre = Add(lo, Scale(size, 0.5f));
        const _TBCollisionBox turned = {{centre[0], centre[1], centre[2], 1}, {q[0], q[1], q[2], q[3]},
                                        {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f, 0}};
        expect([&](V3 p) { return BoxDistance(toLocal(p, centre), lo, Add(lo, size)); }, BBODYTYPE_BOX, &turned,
               kAll | BCOLLREQ_ALLCONTACTS);
        const _TBCollisionCylinder leaning = {{lo[0], lo[1], lo[2], 1}, {q[0], q[1], q[2], q[3]}, size[0], size[1]};
        expect([&](V3 p) { return CylinderDistance(toLocal(p, lo), lo, size[0], size[1]); }, BBODYTYPE_CYLINDER,
               &leaning, kAll | BCOLLREQ_ALLCONTACTS);
    }
    EXPECT_GT(hits, 1000);
}

TEST(NarrowCrossChecks, SegmentsThroughTrianglesAndSegments)
{
    Random random(13);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle triangle = RandomTriangle(random);
        const V3 n = At(triangle.normal);
        // Through a point well inside, not grazing: one record there.
        float u = random.Uniform(0.05f, 0.9f), v = random.Uniform(0.05f, 0.9f);
        // Folds the pair back into the triangle: u and v of 0.8 become 0.15 each. All three corner
        // weights end up at least 0.05, so the point keeps away from the edges, where tolerances
        // would decide.
        if (u + v > 0.95f) {
            u = 0.95f - u;
            v = 0.95f - v;
        }
        const V3 x = Add(At(triangle.vertex[0]), Add(Scale(Sub(At(triangle.vertex[1]), At(triangle.vertex[0])), u),
                                                      Scale(Sub(At(triangle.vertex[2]), At(triangle.vertex[0])), v)));
        V3 d = random.Vector(-1, 1);
        // A direction nearly in the plane would graze the triangle. Adding the unit normal brings
        // the component along it from within 0.3 of zero to between 0.7 and 1.3.
        if (std::fabs(Dot(d, n)) < 0.3f)
            d = Add(d, n);
        // Both factors are positive, so the ends lie on opposite sides of x and the segment is
        // certain to pass through it.
        const _TBCollisionLine through =
            Line(Sub(x, Scale(d, random.Uniform(0.1f, 2))), Add(x, Scale(d, random.Uniform(0.1f, 2))));
        const Result r = Collide(BBODYTYPE_LINE, &through, BBODYTYPE_TRIANGLE, &triangle, nullptr, kAll);
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].point, {x[0], x[1], x[2]}, 1e-4f);
        // Moved by the depth along the normal it no longer passes through.
        const _TBCollisionLine clear = Shifted(through, Along(r[0], r[0].depth + kDelta));
        const float s0 = Dot(Sub(At(clear.start), At(triangle.vertex[0])), n);
        const float s1 = Dot(Sub(At(clear.end), At(triangle.vertex[0])), n);
        // The moved segment may still cross the plane, provided it does so off the triangle.
        // Signed heights of 0.3 and -0.1 put the crossing at 0.3 / 0.4, three quarters of the way
        // along.
        if ((s0 < 0) != (s1 < 0)) {
            const V3 at = Lerp(At(clear.start), At(clear.end), s0 / (s0 - s1));
            EXPECT_GT(PointTriangleDistance(at, triangle.vertex), 1e-4f);
        }

        // A random segment: no crossing of the plane, or one well outside.
        const _TBCollisionLine line = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        const float a0 = Dot(Sub(At(line.start), At(triangle.vertex[0])), n);
        const float a1 = Dot(Sub(At(line.end), At(triangle.vertex[0])), n);
        const bool crosses = (a0 < 0) != (a1 < 0);
        // Without a crossing of the plane the value 1 stands in for a distance, which passes the
        // 0.02 limit below and so demands no record. A crossing on the triangle or near its
        // outline is left undecided.
        const float outside =
            crosses ? PointTriangleDistance(Lerp(At(line.start), At(line.end), a0 / (a0 - a1)), triangle.vertex) : 1;
        if (std::fabs(a0) > kDelta && std::fabs(a1) > kDelta) {
            const int count = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_TRIANGLE, &triangle, nullptr, kAll).count;
            if (outside > 0.02f) {
                EXPECT_EQ(count, 0);
            }
        }

        // Two segments crossing at x in a plane: one record there; lifted off
        // that plane by more than bcEpsilon, none; moving back onto it within
        // the step, the crossing at the time it is reached.
        V3 e = random.Vector(-1, 1);
        const V3 across = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
        // The cross product's length is the product of both lengths and the sine of the angle.
        // Segments less than about 17 degrees apart are skipped, since their crossing point and
        // common normal are poorly determined.
        if (Length(across) < 0.3f * Length(d) * Length(e))
            continue;
        const V3 up = Scale(across, 1 / Length(across));
        const _TBCollisionLine other =
            Line(Sub(x, Scale(e, random.Uniform(0.1f, 2))), Add(x, Scale(e, random.Uniform(0.1f, 2))));
        const Result crossing = Collide(BBODYTYPE_LINE, &through, BBODYTYPE_LINE, &other, nullptr, kAll);
        ASSERT_EQ(crossing.count, 1);
        ExpectFloats(crossing[0].point, {x[0], x[1], x[2]}, 1e-4f);
        const float lift = random.Uniform(0.01f, 1);
        const _TBCollisionLine lifted = Shifted(through, Scale(up, lift));
        EXPECT_EQ(Collide(BBODYTYPE_LINE, &lifted, BBODYTYPE_LINE, &other, nullptr, kAll).count, 0);
        const float when = random.Uniform(0.1f, 0.9f);
        // The motion runs straight back down the normal, so the crossing stays over x and the
        // height falls to zero at the chosen time. A lift of 0.5 and a time of 0.25 give a motion
        // 2 long, which has covered 0.5 by then.
        const V3 back = Scale(up, -lift / when);
        const float motion[4] = {back[0], back[1], back[2], 1};
        const Result swept = Collide(BBODYTYPE_LINE, &lifted, BBODYTYPE_LINE, &other, motion, kAll);
        ASSERT_EQ(swept.count, 1);
        EXPECT_NEAR(swept[0].time, when, 1e-3f);
        ExpectFloats(swept[0].point, {x[0], x[1], x[2]}, 1e-3f);
        EXPECT_LE(Dot(At(swept[0].normal), back), 0.0f);
    }
}

// Whether a segment passes through a triangle.
bool Through(V3 a, V3 b, const _TBCollisionTriangle& triangle)
{
    const V3 n = At(triangle.normal);
    const float s0 = Dot(Sub(a, At(triangle.vertex[0])), n), s1 = Dot(Sub(b, At(triangle.vertex[0])), n);
    // Ends on the same side do not pass through, and an end exactly on the plane counts with the
    // positive side. Once past this line the two heights differ, so the division below cannot be
    // by zero.
    if ((s0 < 0) == (s1 < 0))
        return false;
    return PointTriangleDistance(Lerp(a, b, s0 / (s0 - s1)), triangle.vertex) < 1e-6f;
}

TEST(NarrowCrossChecks, SegmentsSweptAgainstTriangles)
{
    Random random(20);
    int hits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle triangle = RandomTriangle(random);
        const _TBCollisionLine line = Line(random.Vector(-3, 3), random.Vector(-3, 3));
        const auto to = random.Vector(-3, 3);
        // Aims the segment's start at a point in the same cube as the triangle, so that many
        // sweeps pass through it. The fourth component is 1, as in the other motions.
        const float motion[4] = {to[0] - line.start[0], to[1] - line.start[1], to[2] - line.start[2], 1};
        const auto through = [&](float t) {
            return Through(Moved(line.start, motion, t), Moved(line.end, motion, t), triangle);
        };
        // A segment already through the triangle has no first time to look for, so only sweeps
        // that start clear are checked.
        if (through(0))
            continue;
        // The first time it passes through, and through still a step later.
        const int n = 400;
        int first = -1;
        for (int i = 1; i <= n && first < 0; ++i)
            if (through(float(i) / n))
                first = i;
        const Result r = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_TRIANGLE, &triangle, motion, kAll, 5);
        ExpectClean(r);
        for (int i = 1; i < r.count; ++i)
            EXPECT_LE(r[i - 1].time, r[i].time);
        // A passage seen at a single sample may be a graze past a corner, which the test need not
        // report. It has to last until the next sample, and that sample has to exist, before a
        // record is demanded.
        if (first < 0 || first == n || !through(float(first + 1) / n))
            continue;
        ASSERT_GE(r.count, 1);
        hits++;
        // No later than the sampled first time (earlier for a passage the
        // samples missed, past a thin corner), and apart just before.
        const float t = r[0].time;
        // Allows one and a half samples of lateness: a first passage at sample 100 of 400 lets the
        // record come no later than 0.25375. There is no lower limit, only the check that the
        // segment was still clear just before.
        EXPECT_LE(t, float(first + 1.5f) / n);
        EXPECT_FALSE(through(t - kDelta));
        // The contact lies on the triangle and on the segment at its time.
        EXPECT_LT(PointTriangleDistance(At(r[0].point), triangle.vertex), 0.01f);
        EXPECT_LT(PointSegmentDistance(At(r[0].point), Moved(line.start, motion, t), Moved(line.end, motion, t)),
                  0.01f);
    }
    EXPECT_GT(hits, 300);
}

TEST(NarrowCrossChecks, SpheresAgainstTrianglesAtRest)
{
    Random random(14);
    const float band = 0.02f;
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle triangle = RandomTriangle(random);
        const _TBCollisionSphere sphere = Sphere(random.Vector(-2.5f, 2.5f), random.Uniform(0.1f, 1.5f));
        const float r = sphere.radius;
        const float exact = PointTriangleDistance(At(sphere.centre), triangle.vertex);
        // This band is twenty times kDelta, because the outline of the triangle has a tolerance of
        // its own and a sphere near an edge can fall either way.
        if (std::fabs(exact - r) < band)
            continue;
        const Result hit = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLE, &triangle, nullptr, kAll);
        ASSERT_EQ(hit.count > 0, exact < r) << "distance " << exact << " radius " << r;
        (hit.count ? hits : misses)++;
        ExpectClean(hit);
        if (hit.count) {
            // The depth is how far the sphere reaches past the nearest point of the triangle: a
            // radius of 1 at a distance of 0.7 gives 0.3. Moving by that much along the normal
            // should leave the two just touching.
            EXPECT_NEAR(hit[0].depth, r - exact, 1e-4f);
            const V3 clear = Add(At(sphere.centre), Along(hit[0], hit[0].depth + kDelta));
            EXPECT_GE(PointTriangleDistance(clear, triangle.vertex), r - 1e-4f);
        }
        // Its mirror: the same decision and depth, the normal reversed.
        const Result mirror = Collide(BBODYTYPE_TRIANGLE, &triangle, BBODYTYPE_SPHERE, &sphere, nullptr, kAll);
        ASSERT_EQ(mirror.count, hit.count);
        if (hit.count) {
            ExpectFloats(mirror[0].normal, {-hit[0].normal[0], -hit[0].normal[1], -hit[0].normal[2]}, 1e-6f);
            // The depth has to agree exactly while the normal is allowed 1e-6, so the mirrored
            // test must take its depth from the same arithmetic.
            EXPECT_EQ(mirror[0].depth, hit[0].depth);
        }
    }
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

TEST(NarrowCrossChecks, SpheresSweptAgainstTriangles)
{
    Random random(15);
    const float band = 0.02f;
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle triangle = RandomTriangle(random);
        const _TBCollisionSphere sphere = Sphere(random.Vector(-4, 4), random.Uniform(0.1f, 1.5f));
        const float r = sphere.radius;
        const auto motionTo = random.Vector(-3, 3);
        // The centre starts in the cube of 4 and ends in the cube of 3, nearer the triangle, so
        // both outcomes come up often enough for the floors at the end.
        const float motion[4] = {motionTo[0] - sphere.centre[0], motionTo[1] - sphere.centre[1],
                                 motionTo[2] - sphere.centre[2], 1};
        const auto distanceAt = [&](float t) {
            return PointTriangleDistance(Moved(sphere.centre, motion, t), triangle.vertex);
        };
        if (distanceAt(0) < r + band)
            continue;
        const int n = 600;
        const auto [least, first] = SampleSweep(n, r, distanceAt);
        const float step = Length(At(motion)) / n;
        const Result hit = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLE, &triangle, motion, kAll);
        // A sweep can dip closer between two samples, though by less than a step. With a motion 6
        // long the step is 0.01, so for a radius of 1 only a least distance above 1.03 is taken as
        // a miss.
        if (least > r + step + band) {
            EXPECT_EQ(hit.count, 0);
            misses++;
        } else if (least < r - band) {
            ASSERT_EQ(hit.count, 1);
            hits++;
            const float t = hit[0].time;
            // The sampled time is good to one and a half samples, 0.0025 of the sweep. The two
            // distances below then pin the hit down: not yet touching kDelta before it, and no
            // longer apart kDelta after it.
            EXPECT_NEAR(t, first, 1.5f / n);
            EXPECT_GE(distanceAt(t - kDelta), r - 1e-4f);
            EXPECT_LE(distanceAt(t + kDelta), r + 1e-4f);
            // The contact lies on the triangle (a face contact within the
            // outline's tolerance), a radius from the centre then.
            EXPECT_LT(PointTriangleDistance(At(hit[0].point), triangle.vertex), 0.01f);
            EXPECT_NEAR(Length(Sub(At(hit[0].point), Moved(sphere.centre, motion, t))), r, 1e-3f);
            // The normal must face against the motion, or at most lie across it, or a response
            // along it would push the sphere further in.
            EXPECT_LE(Dot(At(hit[0].normal), At(motion)), 1e-4f);
            ExpectFloats(hit[0].position, {sphere.centre[0] + motion[0] * t, sphere.centre[1] + motion[1] * t,
                                           sphere.centre[2] + motion[2] * t},
                         1e-4f);
        }
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST(NarrowCrossChecks, SpheresAgainstSpheres)
{
    Random random(16);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionSphere a = Sphere(random.Vector(-3, 3), random.Uniform(0.1f, 1.5f));
        const _TBCollisionSphere b = Sphere(random.Vector(-3, 3), random.Uniform(0.1f, 1.5f));
        const float sum = a.radius + b.radius;
        const float d = Length(Sub(At(a.centre), At(b.centre)));
        // Swapped: the same decision and depth, opposite normals.
        const Result ab = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, nullptr, kAll);
        const Result ba = Collide(BBODYTYPE_SPHERE, &b, BBODYTYPE_SPHERE, &a, nullptr, kAll);
        ASSERT_EQ(ab.count, ba.count);
        // Swapping the arguments has to give the same count even within the band. Only the
        // comparison with the exact distance is left out there.
        if (std::fabs(d - sum) > kDelta) {
            ASSERT_EQ(ab.count, d < sum ? 1 : 0);
        }
        if (ab.count) {
            ExpectFloats(ab[0].normal, {-ba[0].normal[0], -ba[0].normal[1], -ba[0].normal[2]}, 1e-6f);
            EXPECT_FLOAT_EQ(ab[0].depth, ba[0].depth);
            const V3 clear = Add(At(a.centre), Along(ab[0], ab[0].depth + kDelta));
            EXPECT_GE(Length(Sub(clear, At(b.centre))), sum - 1e-4f);
            // Overlapping pairs end here, so the sweep below runs only for spheres that gave no
            // record at rest.
            continue;
        }
        // Swept: entering when the centres are the sum of the radii apart.
        const auto to = random.Vector(-3, 3);
        const float motion[4] = {to[0] - a.centre[0], to[1] - a.centre[1], to[2] - a.centre[2], 1};
        const Result swept = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, motion, kAll, 2);
        // The nearest the centres come is the distance from the still centre to the path of the
        // moving one. This is exact, so unlike the sampled sweeps it needs no step in its margin,
        // only kDelta.
        const float least = PointSegmentDistance(At(b.centre), At(a.centre), Moved(a.centre, motion, 1));
        if (least > sum + kDelta) {
            EXPECT_EQ(swept.count, 0);
        } else if (least < sum - kDelta) {
            ASSERT_GE(swept.count, 1);
            const float t = swept[0].time;
            EXPECT_GE(Length(Sub(Moved(a.centre, motion, t - kDelta), At(b.centre))), sum - 1e-4f);
            EXPECT_LE(Length(Sub(Moved(a.centre, motion, t + kDelta), At(b.centre))), sum + 1e-4f);
            EXPECT_NEAR(Length(Sub(At(swept[0].point), At(b.centre))), b.radius, 1e-4f);
        }
    }
}

TEST(NarrowCrossChecks, SegmentsAndPointsSweptAgainstSolids)
{
    Random random(17);
    const float band = 5e-3f;
    int hits = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE(trial);
        const auto to = random.Vector(-3, 3);
        // A point swept against a sphere, a box, a cylinder and a capsule:
        // entering where its signed distance first turns negative.
        const _TBCollisionPoint point = Point(random.Uniform(-4, 4), random.Uniform(-4, 4), random.Uniform(-4, 4));
        const float motion[4] = {to[0] - point.position[0], to[1] - point.position[1], to[2] - point.position[2], 1};
        const V3 lo = random.Vector(-2, 1), size = random.Vector(0.5f, 2.5f);
        const _TBCollisionSphere sphere = Sphere(lo, size[0]);
        const _TBCollisionAABox box = AABox(lo, Add(lo, size));
        const _TBCollisionAACylinder cylinder = {{lo[0], lo[1], lo[2], 1}, size[0], size[1]};
        const _TBCollisionAACapsule capsule = {{lo[0], lo[1], lo[2], 1}, size[0], size[1]};
        const V3 top = {lo[0], lo[1] + size[1], lo[2]};
        // Pairs each solid with a signed distance, negative inside, so that one loop can check all
        // four. The functions hold references to lo, size and top, so the table must not outlive
        // the trial.
        const struct {
            EBBodyType kind;
            const void* solid;
            std::function<float(V3)> sd;
        } solids[] = {
            {BBODYTYPE_SPHERE, &sphere, [&](V3 p) { return Length(Sub(p, lo)) - size[0]; }},
            {BBODYTYPE_AABOX, &box, [&](V3 p) { return BoxDistance(p, lo, Add(lo, size)); }},
            {BBODYTYPE_AACYLINDER, &cylinder, [&](V3 p) { return CylinderDistance(p, lo, size[0], size[1]); }},
            {BBODYTYPE_AACAPSULE, &capsule, [&](V3 p) { return PointSegmentDistance(p, lo, top) - size[0]; }},
        };
        for (const auto& s : solids) {
            SCOPED_TRACE(bSimBodyNameType[s.kind]);
            // A point that starts inside or almost touching has no clear moment of entry.
            if (s.sd(At(point.position)) < band)
                continue;
            const int n = 600;
            // The threshold is 0 because these are signed distances to the surface, whereas the
            // sweeps of spheres compare a distance to a centre or a triangle with the radius.
            const auto [least, first] =
                SampleSweep(n, 0, [&](float t) { return s.sd(Moved(point.position, motion, t)); });
            const float step = Length(At(motion)) / n;
            const Result r = Collide(BBODYTYPE_POINT, &point, s.kind, s.solid, motion, kAll, 2);
            if (least > step + band) {
                EXPECT_EQ(r.count, 0);
            } else if (least < -band) {
                ASSERT_GE(r.count, 1);
                hits++;
                EXPECT_NEAR(r[0].time, first, 1.5f / n);
                EXPECT_LT(std::fabs(s.sd(At(r[0].point))), 1e-3f);
                EXPECT_LE(Dot(At(r[0].normal), At(motion)), 0.0f);
                // Just before the reported time the point must still be outside, to within 1e-4. A
                // hit reported too late, when the point is already deep inside, would fail here.
                EXPECT_GE(s.sd(Moved(point.position, motion, r[0].time - kDelta)), -1e-4f);
                if (r.count == 2) {
                    EXPECT_LE(r[0].time, r[1].time);
                }
            }
        }

        // A segment swept against a sphere: its distance first reaching the
        // radius.
        const _TBCollisionLine line = Line(random.Vector(-4, 4), random.Vector(-4, 4));
        // The segment travels with the motion that was worked out for the point, so it is not
        // aimed at the sphere. The sphere's centre is lo and its radius size[0].
        const auto distanceAt = [&](float t) {
            return PointSegmentDistance(lo, Moved(line.start, motion, t), Moved(line.end, motion, t));
        };
        // This moves on to the next trial, not merely past the segment's checks, so anything added
        // after them would be skipped as well.
        if (distanceAt(0) < size[0] + band)
            continue;
        const int n = 600;
        const auto [least, first] = SampleSweep(n, size[0], distanceAt);
        const Result r = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_SPHERE, &sphere, motion, kAll, 3);
        const float step = Length(At(motion)) / n;
        if (least > size[0] + step + band) {
            EXPECT_EQ(r.count, 0);
        } else if (least < size[0] - band) {
            ASSERT_GE(r.count, 1);
            EXPECT_NEAR(r[0].time, first, 1.5f / n);
            EXPECT_GE(distanceAt(r[0].time - kDelta), size[0] - 1e-4f);
            EXPECT_NEAR(Length(Sub(At(r[0].point), lo)), size[0], 1e-3f);
            for (int i = 1; i < r.count; ++i)
                EXPECT_LE(r[i - 1].time, r[i].time);
        }
    }
    EXPECT_GT(hits, 500);
}

TEST(NarrowCrossChecks, TrianglesAgainstBoxes)
{
    Random random(18);
    const int n = 40;
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle triangle = RandomTriangle(random);
        const V3 lo = random.Vector(-2, 1), size = random.Vector(0.3f, 2);
        const _TBCollisionAABox box = AABox(lo, Add(lo, size));
        const auto sd = [&](V3 p) { return BoxDistance(p, lo, Add(lo, size)); };
        const float least = MinOnTriangle(triangle.vertex, n, sd);
        // The gap bounds how far a point of the triangle can be from its nearest sample. If the
        // least sampled distance is larger, no part between the samples can reach the box; a
        // sample clearly inside proves a hit. Anything else is skipped.
        const float gap = TriangleSampleGap(triangle.vertex, n);
        int expected;
        if (least < -kDelta)
            expected = 1;
        else if (least > gap + kDelta)
            expected = 0;
        else
            continue;
        const Result r = Collide(BBODYTYPE_TRIANGLE, &triangle, BBODYTYPE_AABOX, &box, nullptr, kAll);
        ASSERT_EQ(r.count, expected);
        (expected ? hits : misses)++;
        ExpectClean(r);
        if (!expected)
            continue;
        // Moved by the depth along the normal the triangle is clear; the
        // contact point lies in the box, or on the triangle within the depth
        // of it (a corner moved onto the triangle).
        const _TBCollisionTriangle clear = Shifted(triangle, Along(r[0], r[0].depth + kDelta));
        // Only the sampled points of the moved triangle are measured, with 1e-4 allowed for
        // rounding. The push is kDelta more than the depth, so a correct record leaves room to
        // spare.
        EXPECT_GE(MinOnTriangle(clear.vertex, n, sd), -1e-4f);
        const float off = sd(At(r[0].point));
        EXPECT_TRUE(off <= 1e-5f ||
                    (off <= r[0].depth && PointTriangleDistance(At(r[0].point), triangle.vertex) < 1e-4f));
        // With every edge bit set: the same decision, a normal from a world
        // axis or the face.
        const Result noEdges = Collide(BBODYTYPE_TRIANGLE, &triangle, BBODYTYPE_AABOX, &box, nullptr, kAll | 0x70000000);
        ASSERT_EQ(noEdges.count, 1);
        const V3 normal = At(noEdges[0].normal);
        // For a unit normal, a dot product of almost 1 with the face normal means the two are
        // parallel, and a largest component of almost 1 means it lies along a world axis. A normal
        // taken from an edge would as a rule be neither.
        const float alongFace = std::fabs(Dot(normal, At(triangle.normal)));
        const float largest = std::max({std::fabs(normal[0]), std::fabs(normal[1]), std::fabs(normal[2])});
        EXPECT_TRUE(alongFace > 0.99999f || largest > 0.99999f);
        // An oriented box turned the identity way gives the same.
        const V3 centre = Add(lo, Scale(size, 0.5f));
        // The centre and half sizes are worked out from the same corners, so the two boxes fill
        // the same space. Only the count and the depth are compared, not the normal or the point.
        const _TBCollisionBox still = {{centre[0], centre[1], centre[2], 1}, {0, 0, 0, 1},
                                       {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f, 0}};
        const Result oriented = Collide(BBODYTYPE_TRIANGLE, &triangle, BBODYTYPE_BOX, &still, nullptr, kAll);
        ASSERT_EQ(oriented.count, 1);
        EXPECT_NEAR(oriented[0].depth, r[0].depth, 1e-4f);
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST(NarrowCrossChecks, TrianglesAgainstTriangles)
{
    Random random(19);
    const int n = 20;
    // Samples each triangle against the other and keeps the smaller distance, because either one's
    // corner may be the nearest point. Two edges can come closest between samples, so the result
    // may be too large, but never by more than the gaps added up.
    const auto distance = [&](const _TBCollisionTriangle& a, const _TBCollisionTriangle& b) {
        return std::min(MinOnTriangle(a.vertex, n, [&](V3 p) { return PointTriangleDistance(p, b.vertex); }),
                        MinOnTriangle(b.vertex, n, [&](V3 p) { return PointTriangleDistance(p, a.vertex); }));
    };
    int swept = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const _TBCollisionTriangle b = RandomTriangle(random);
        const V3 nb = At(b.normal);
        // An edge of the first piercing the second well inside: a record.
        const V3 x = Add(At(b.vertex[0]), Add(Scale(Sub(At(b.vertex[1]), At(b.vertex[0])), 0.3f),
                                               Scale(Sub(At(b.vertex[2]), At(b.vertex[0])), 0.3f)));
        V3 d = random.Vector(-1, 1);
        if (std::fabs(Dot(d, nb)) < 0.3f)
            d = Add(d, nb);
        // The first edge has its ends on either side of x, so it pierces the second triangle
        // there. The third corner is free, so the rest of the triangle may cross as well, and the
        // test asks for at least one record, not exactly one.
        const _TBCollisionTriangle piercing =
            Triangle(Sub(x, Scale(d, random.Uniform(0.2f, 1))), Add(x, Scale(d, random.Uniform(0.2f, 1))),
                     Add(x, random.Vector(-1, 1)));
        Result r = Collide(BBODYTYPE_TRIANGLE, &piercing, BBODYTYPE_TRIANGLE, &b, nullptr, kAll);
        EXPECT_GE(r.count, 1);
        ExpectClean(r);
        for (int i = 0; i < r.count; ++i)   // within the outline's tolerance
            EXPECT_LT(PointTriangleDistance(At(r[i].point), b.vertex), 0.01f);

        // A random first triangle well apart: nothing at rest.
        const _TBCollisionTriangle a = RandomTriangle(random);
        const float apart = distance(a, b);
        const float gap = TriangleSampleGap(a.vertex, n) + TriangleSampleGap(b.vertex, n);
        if (apart > gap + kDelta) {
            EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &a, BBODYTYPE_TRIANGLE, &b, nullptr, kAll).count, 0);
        }
        // The sweep checks want triangles that start apart, so close or overlapping pairs stop
        // here.
        if (apart < 0.1f)
            continue;
        // Swept: records in order of time, each contact on both triangles
        // at its time; nothing when the sweep stays apart.
        const auto to = random.Vector(-2, 2);
        const float motion[4] = {to[0], to[1], to[2], 1};
        r = Collide(BBODYTYPE_TRIANGLE, &a, BBODYTYPE_TRIANGLE, &b, motion, kAll);
        ExpectClean(r);
        float least = 1e30f;
        for (int i = 0; i <= 20; ++i)
            least = std::min(least, distance(Shifted(a, Scale(At(motion), float(i) / 20)), b));
        // The sweep is looked at in 21 places, so a twentieth of the motion is added to the margin
        // for what happens between them. A motion 2 long adds 0.1.
        if (least > gap + Length(At(motion)) / 20 + kDelta) {
            EXPECT_EQ(r.count, 0);
        }
        for (int i = 0; i < r.count; ++i) {
            const float t = r[i].time;
            if (i) {
                EXPECT_LE(r[i - 1].time, t);
            }
            // A record marked as starting inside is still held to the order in time, but its point
            // is not expected to lie on both surfaces.
            if (r[i].startedInside)
                continue;
            const _TBCollisionTriangle then = Shifted(a, Scale(At(motion), t));
            EXPECT_LT(PointTriangleDistance(At(r[i].point), b.vertex), 1e-3f);
            EXPECT_LT(PointTriangleDistance(At(r[i].point), then.vertex), 1e-3f);
            swept++;
        }
    }
    // Counts the records whose contact was really checked, so that a run in which every sweep
    // missed does not pass.
    EXPECT_GT(swept, 20);
}

}   // namespace
