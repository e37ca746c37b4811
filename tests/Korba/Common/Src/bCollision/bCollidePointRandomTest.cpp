// Seeded random cross-checks: points at rest against each solid's membership
// rule (a cone's is its cylinder's; points in a thin band about the surface
// are skipped), the moving point against a triangle and the ray against a box
// against their paths sampled finely.
#include <functional>

#include "bCollisionTestEnv.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each starts from the same seed and
// draws the same sequence whichever tests ran before it.
class PointCrossChecks : public CollisionTest {
protected:
    // The fixed seed lets the trial number in a failure message lead back to its inputs. Adding,
    // removing or reordering a draw shifts the inputs of the later trials in that test.
    std::mt19937 random{20240601};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    // Four draws from [-1, 1] are scaled to unit length in place, giving turns about arbitrary
    // axes, though not evenly spread over all rotations.
    void RandomQuaternion(float* q)
    {
        for (int i = 0; i < 4; ++i)
            q[i] = Uniform(-1, 1);
        bmQuatNorm(q, q);
    }

    // A point in world space into the frame of an oriented solid at `origin`.
    static void ToLocal(const float* p, const float* origin, const float* q, float* local)
    {
        TBMatrix m;
        bmQuatToMatrix(m, q);
        TBVector d;
        bmVectorSub(d, p, origin);
        // The rows of the matrix serve as the solid's axes in world space. Projecting the offset
        // on each one undoes the turn without computing an inverse; w is ignored.
        for (int j = 0; j < 3; ++j)
            local[j] = d[0] * m[j][0] + d[1] * m[j][1] + d[2] * m[j][2];
    }
};

// Closer to the surface than this, rounding could put the tested code and the margin on different
// sides, so neither answer would prove anything.
constexpr float kBand = 1e-3f;

// Signed margins: positive inside, negative outside, in distance units.
float BoxMargin(const float* local, const float* half)
{
    // The nearest face decides inside: with half extents (1, 2, 3) and local (0.5, 0, 0) the axes
    // give 0.5, 2 and 3, so the margin is 0.5. Outside it is the largest overshoot along one axis,
    // not the distance to a corner; the callers need just its sign and the band about zero.
    float margin = FLT_MAX;
    for (int a = 0; a < 3; ++a)
        margin = std::fmin(margin, half[a] - std::fabs(local[a]));
    return margin;
}

// The origin is the centre of the base, with the axis running up local y from 0 to h. With r 1 and
// h 4, the point (0.9, 2, 0) gives min(2, 2, 0.1) = 0.1.
float CylinderMargin(const float* local, float r, float h)
{
    return std::fmin(std::fmin(local[1], h - local[1]), r - std::sqrt(local[0] * local[0] + local[2] * local[2]));
}

float CapsuleMargin(const float* local, float r, float length)
{
    // The clamp finds the nearest point of the core segment, which starts at the origin and runs
    // up y. With r 1 and length 2, the point (0, -0.5, 0) clamps to y = 0 and has margin 0.5.
    const float y = std::clamp(local[1], 0.0f, length);
    const float dy = local[1] - y;
    return r - std::sqrt(local[0] * local[0] + dy * dy + local[2] * local[2]);
}

TEST_F(PointCrossChecks, PointsAtRestFollowEachSolidsMembershipRule)
{
    int checked = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const TBVector origin = {Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2), 1};
        TBQuaternion q;
        RandomQuaternion(q);
        const float r = Uniform(0.2f, 2), h = Uniform(0.2f, 3);
        const TBVector half = {Uniform(0.2f, 2), Uniform(0.2f, 2), Uniform(0.2f, 2), 0};
        // This range reaches beyond most of the solids drawn above, so points fall on both sides
        // of their surfaces.
        _TBCollisionPoint p = {{Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5), 1}};
        const bool inverted = trial % 3 == 0;
        const int flags = BCOLLREQ_NORMAL | BCOLLREQ_DEPTH | (inverted ? BCOLLREQ_INVERTED : 0);
        float local[3];
        ToLocal(p.position, origin, q, local);
        // The axis-aligned kinds have no rotation, so their margins need the plain offset from the
        // origin; the identity turn yields that through the same helper.
        const float identity[4] = {0, 0, 0, 1};
        float upright[3];
        ToLocal(p.position, origin, identity, upright);

        // Pairs a primitive with the answer expected of it. The record pointers refer to locals of
        // this trial, so a table entry must not outlive it.
        struct Solid {
            EBBodyType kind;
            const void* record;
            float margin;
            // False for the four oriented kinds, which are left out of the trials that ask for
            // inversion.
            bool invertible;
        };
        _TBCollisionSphere sphere = {{origin[0], origin[1], origin[2], 1}, r};
        _TBCollisionAABox aaBox;
        bmVectorSub(aaBox.min, origin, half);
        bmVectorAdd(aaBox.max, origin, half);
        _TBCollisionBox box = {
            {origin[0], origin[1], origin[2], 1}, {q[0], q[1], q[2], q[3]}, {half[0], half[1], half[2], 0}};
        _TBCollisionAACylinder aaCylinder = {{origin[0], origin[1], origin[2], 1}, r, h};
        _TBCollisionCylinder cylinder = {{origin[0], origin[1], origin[2], 1}, {q[0], q[1], q[2], q[3]}, r, h};
        _TBCollisionAACone aaCone = {{origin[0], origin[1], origin[2], 1}, r, h};
        _TBCollisionCone cone = {{origin[0], origin[1], origin[2], 1}, {q[0], q[1], q[2], q[3]}, r, h};
        _TBCollisionAACapsule aaCapsule = {{origin[0], origin[1], origin[2], 1}, r, h};
        _TBCollisionCapsule capsule = {{origin[0], origin[1], origin[2], 1}, {q[0], q[1], q[2], q[3]}, r, h};
        const float distance = std::sqrt(upright[0] * upright[0] + upright[1] * upright[1] + upright[2] * upright[2]);
        const Solid solids[] = {
            {BBODYTYPE_SPHERE, &sphere, r - distance, true},
            {BBODYTYPE_AABOX, &aaBox, BoxMargin(upright, half), true},
            {BBODYTYPE_BOX, &box, BoxMargin(local, half), false},
            {BBODYTYPE_AACYLINDER, &aaCylinder, CylinderMargin(upright, r, h), true},
            {BBODYTYPE_CYLINDER, &cylinder, CylinderMargin(local, r, h), false},
            {BBODYTYPE_AACONE, &aaCone, CylinderMargin(upright, r, h), true},
            {BBODYTYPE_CONE, &cone, CylinderMargin(local, r, h), false},
            {BBODYTYPE_AACAPSULE, &aaCapsule, CapsuleMargin(upright, r, h), true},
            {BBODYTYPE_CAPSULE, &capsule, CapsuleMargin(local, r, h), false},
        };
        for (const Solid& solid : solids) {
            if (std::fabs(solid.margin) < kBand || (inverted && !solid.invertible))
                continue;
            _TBCollision record{};
            const int count =
                bcCollide(BBODYTYPE_POINT, &p, solid.kind, solid.record, nullptr, nullptr, nullptr, flags, &record, 2);
            const bool inside = solid.margin > 0;
            // Inversion swaps the hit side: an inside point hits a normal solid and misses an
            // inverted one, and an outside point does the opposite.
            ASSERT_EQ(count, inside != inverted ? 1 : 0) << bSimBodyNameType[solid.kind] << " trial " << trial;
            ++checked;
            if (!count)
                continue;
            // Moving the point by the depth along the normal takes it to the
            // surface (for the kinds whose normal is the way out).
            EXPECT_GE(record.depth, -1e-4f) << bSimBodyNameType[solid.kind];
            // The flags do not ask for an unnormalised normal, so its length has to be 1 for
            // inverted hits as well.
            const float n = std::sqrt(bmVectorSquaredLen(record.normal));
            EXPECT_NEAR(n, 1.0f, 1e-4f) << bSimBodyNameType[solid.kind];
        }
    }
    // At most 30664 checks are possible: 2666 plain trials with nine solids and 1334 inverted ones
    // with five. The floor catches a change that makes the skips swallow a large share of them.
    EXPECT_GT(checked, 20000);
}

TEST_F(PointCrossChecks, MovingPointAgainstATriangleFollowsItsSampledPath)
{
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        _TBCollisionTriangle tri;
        for (auto& v : tri.vertex)
            bmVectorSet(v, Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2), 1);
        TBVector e1, e2;
        // The edges V1 - V0 and V2 - V1 fix the winding, and with it the side the normal points
        // to. The inside test below relies on this same order.
        bmVectorSub(e1, tri.vertex[1], tri.vertex[0]);
        bmVectorSub(e2, tri.vertex[2], tri.vertex[1]);
        bmVectorCross(tri.normal, e1, e2);
        // The returned value is taken as the length of the cross product, twice the area, so
        // triangles under 0.05 in area are dropped: their normal and outline would be too
        // sensitive to rounding.
        if (bmVectorNorm(tri.normal, tri.normal) < 0.1f)
            continue;
        tri.normal[3] = 1;
        const _TBCollisionPoint p = {{Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3), 1}};
        float motion[4] = {Uniform(-4, 4), Uniform(-4, 4), Uniform(-4, 4), 1};
        if (trial % 2) {
            // Half the paths aim near the triangle's centre.
            const float reach = Uniform(0.5f, 2);
            // The path ends at the jittered centre for a reach of 1, halfway there for 0.5 and as
            // far again beyond it for 2, so aimed paths can still stop short.
            for (int a = 0; a < 3; ++a)
                motion[a] = ((tri.vertex[0][a] + tri.vertex[1][a] + tri.vertex[2][a]) / 3 + Uniform(-0.5f, 0.5f) -
                             p.position[a]) *
                            reach;
        }
        // The path sampled: the first step whose plane side changes.
        const int steps = 4000;
        // Signed distance from the triangle's plane at time t, positive on the side the unit
        // normal points to.
        const auto side = [&](float t) {
            TBVector at = {p.position[0] + motion[0] * t, p.position[1] + motion[1] * t, p.position[2] + motion[2] * t,
                           1};
            TBVector d;
            bmVectorSub(d, at, tri.vertex[0]);
            return bmVectorDot(d, tri.normal);
        };
        const float start = side(0);
        int crossing = -1;
        // The distance is linear in t, so it changes sign at most once and the search can stop
        // there. The true crossing lies between samples k - 1 and k.
        for (int k = 1; k <= steps && crossing < 0; ++k)
            if ((side(float(k) / steps) > 0) != (start > 0))
                crossing = k;
        // A path starting or ending almost on the plane may count as crossing or not by rounding
        // alone.
        if (std::fabs(start) < 1e-3f || std::fabs(side(1)) < 1e-3f)
            continue;
        bool expected = false;
        float time = 0;
        if (crossing > 0) {
            time = float(crossing) / steps;
            // Inside the outline, by barycentric areas, far enough from the edges.
            TBVector at = {p.position[0] + motion[0] * time, p.position[1] + motion[1] * time,
                           p.position[2] + motion[2] * time, 1};
            float minimum = FLT_MAX;
            for (int k = 0; k < 3; ++k) {
                TBVector edge, toPoint, c;
                bmVectorSub(edge, tri.vertex[(k + 1) % 3], tri.vertex[k]);
                bmVectorSub(toPoint, at, tri.vertex[k]);
                bmVectorCross(c, edge, toPoint);
                // Dividing by the edge length turns the area into the signed distance from that
                // edge, positive on the inner side, so the smallest of the three is positive only
                // inside the outline.
                minimum = std::fmin(minimum, bmVectorDot(c, tri.normal) / bmVectorLen(edge));
            }
            // The sampled point can lie up to one step past the true crossing. The longest aimed
            // motion is about 19, or 0.005 a step, so a band of 0.01 covers that error.
            if (std::fabs(minimum) < 0.01f)
                continue;
            expected = minimum > 0;
        }
        _TBCollision record{};
        const int count = bCollideFastPointTriangleMoving2(&p, &tri, motion, nullptr, nullptr,
                                                           BCOLLREQ_TIME | BCOLLREQ_NORMAL, &record, 1);
        ASSERT_EQ(count, expected ? 1 : 0) << "trial " << trial;
        if (count) {
            ++hits;
            // The sampled time is late by up to one step, which the tolerance allows for along
            // with some rounding.
            EXPECT_NEAR(record.time, time, 1.0f / steps + 1e-5f);
            // The normal faces the side the point came from.
            EXPECT_GT(bmVectorDot(record.normal, tri.normal) * start, 0.0f);
        } else {
            ++misses;
        }
    }
    // Both outcomes must occur often enough; otherwise the comparison could pass while exercising
    // one branch alone.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST_F(PointCrossChecks, RaysAgainstBoxesFollowTheirSampledSegments)
{
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const float lo[3] = {Uniform(-2, 0), Uniform(-2, 0), Uniform(-2, 0)};
        const float hi[3] = {lo[0] + Uniform(0.1f, 2), lo[1] + Uniform(0.1f, 2), lo[2] + Uniform(0.1f, 2)};
        _TBCollRay ray{};
        float vector[3];
        for (int a = 0; a < 3; ++a) {
            ray.start[a] = Uniform(-4, 3);
            // Some rays parallel to an axis, half aimed near the box.
            const float aim = (lo[a] + hi[a]) / 2 + Uniform(-1, 1) - ray.start[a];
            // Remainders 0, 1 and 2 of the trial number zero the x, y or z component, and the
            // other four leave all three free. The zero takes priority over aiming.
            vector[a] = trial % 7 == a ? 0.0f : trial % 2 ? aim * Uniform(0.5f, 2) : Uniform(-5, 5);
            // A component of 0 is passed on as an inverse of 0, which marks the ray as parallel to
            // that slab instead of dividing by zero.
            ray.inverse[a] = vector[a] != 0.0f ? 1.0f / vector[a] : 0.0f;
        }
        // The segment's samples: inside the box shrunk by a margin, or all
        // farther than the margin from it; anything between is skipped.
        const int steps = 4000;
        // The longest segment is about 21, so neighbouring samples are about 0.005 apart. A ray
        // touching the box between two samples therefore still has a sample within this margin.
        const float margin = 0.01f;
        bool inside = false;
        float nearest = FLT_MAX;
        for (int k = 0; k <= steps; ++k) {
            const float t = float(k) / steps;
            float outside = 0;
            float depth = FLT_MAX;
            for (int a = 0; a < 3; ++a) {
                const float x = ray.start[a] + vector[a] * t;
                // The largest overshoot on one axis, staying 0 while the sample is within the box.
                outside = std::fmax(outside, std::fmax(lo[a] - x, x - hi[a]));
                depth = std::fmin(depth, std::fmin(x - lo[a], hi[a] - x));
            }
            inside |= depth > margin;
            nearest = std::fmin(nearest, outside);
        }
        // Such a segment only grazes the box or passes very near it, where the samples cannot
        // settle the answer.
        if (!inside && nearest <= margin)
            continue;
        ASSERT_EQ(bcFastRayAABoxCheck(&ray, lo, hi), inside ? 1 : 0) << "trial " << trial;
        (inside ? hits : misses)++;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

}   // namespace
