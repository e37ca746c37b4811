// Solids for the narrow-phase cross-checks: a record of any kind with a plain
// reference beside it (its signed distance, negative inside; points covering
// its surface, with how far any surface point may lie from them), seeded random solids of every kind, and the decision a dense
// sampling makes of whether two solids overlap. None of it calls the code
// under test but the maths layer's quaternion matrix, which fixes how an
// oriented primitive turns.
#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "bNarrowReference.h"
#include "bNarrowTestSupport.h"

namespace narrow {

// Nothing in the union says which member is live; the kind kept beside it in Solid does. Apart
// from the box given by corners, the triangle and the plane, Shifted takes a record's first three
// floats as its position, so the position has to stay first in those records.
union AnyRecord {
    _TBCollisionSphere sphere;
    _TBCollisionAABox aaBox;
    _TBCollisionBox box;
    _TBCollisionAACylinder aaCylinder;
    _TBCollisionCylinder cylinder;
    _TBCollisionAACapsule aaCapsule;
    _TBCollisionCapsule capsule;
    _TBCollisionAACone aaCone;
    _TBCollisionCone cone;
    _TBCollisionTriangle triangle;
    _TBCollisionPlane plane;
};

// The distance and the surface are worked out from the record once, when the solid is made.
// Changing the record afterwards leaves both stale, so a moved solid is built anew, as Shifted
// does. A plane has a distance but no surface points.
struct Solid {
    EBBodyType kind;
    AnyRecord record;
    std::function<float(V3)> distance;
    std::vector<V3> surface;
    float gap;   // the farthest a point of the surface lies from the nearest sample
};

// An oriented primitive's frame: local points to world and back.
struct Frame {
    V3 origin;
    TBMatrix turn;
    // Row i of the matrix is the direction of local axis i in the world, so the result is the
    // origin plus each local coordinate times its row.
    V3 ToWorld(V3 local) const
    {
        V3 w = origin;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                w[j] += local[i] * turn[i][j];
        return w;
    }
    // Projects the offset from the origin onto the three rows, which multiplies by the transpose.
    // That undoes ToWorld only while the matrix is a pure rotation, so the quaternion behind it
    // must be of unit length.
    V3 ToLocal(V3 world) const
    {
        const V3 d = Sub(world, origin);
        return {Dot(d, {turn[0][0], turn[0][1], turn[0][2]}), Dot(d, {turn[1][0], turn[1][1], turn[1][2]}),
                Dot(d, {turn[2][0], turn[2][1], turn[2][2]})};
    }
};

inline Frame MakeFrame(const float* origin, const float* q)
{
    Frame f{At(origin), {}};
    bmQuatToMatrix(f.turn, q);
    return f;
}

inline Frame Unturned(const float* origin) { return MakeFrame(origin, bIdentityQuaternion); }

constexpr float kPi = 3.14159265f;

// The surface of an upright solid of revolution about the frame's y axis:
// the radius at each height from 0 to `height` given by `radiusAt`, with its
// two end discs.
inline void Revolve(const Frame& f, float height, const std::function<float(float)>& radiusAt, int n,
                    std::vector<V3>* out, float* gap)
{
    // The widest ring has its points farthest apart, so it sets the gap. With height 2, radius 1
    // and n 16 the spacings are 0.125 up the side, 0.196 around and 0.0625 across the discs, which
    // makes the gap 0.196.
    float widest = 0;
    for (int i = 0; i <= n; ++i) {
        const float y = height * float(i) / n, r = radiusAt(y);
        widest = std::max(widest, r);
        // Steps of pi / n taken 2n times make one full turn without repeating the first point.
        for (int k = 0; k < 2 * n; ++k) {
            const float a = kPi * float(k) / n;
            out->push_back(f.ToWorld({r * std::cos(a), y, r * std::sin(a)}));
        }
    }
    // The rings stop short of the rim, which the side loop has already sampled at both heights.
    // Where the radius is 0, as at a cone's tip, the ring points all coincide.
    for (const float y : {0.0f, height})
        for (int i = 0; i < n; ++i) {
            const float r = radiusAt(y) * float(i) / n;
            for (int k = 0; k < 2 * n; ++k) {
                const float a = kPi * float(k) / n;
                out->push_back(f.ToWorld({r * std::cos(a), y, r * std::sin(a)}));
            }
        }
    *gap = std::max({height / n, kPi * widest / n, widest / n});
}

// Theta runs from the +y pole to the -y pole and phi around the axis. Both steps are pi / n, so
// neighbours lie at most pi * r / n apart along either, the widest spacing being at the equator.
inline void SphereSurface(V3 centre, float r, int n, std::vector<V3>* out, float* gap)
{
    for (int i = 0; i <= n; ++i) {
        const float theta = kPi * float(i) / n;
        for (int k = 0; k < 2 * n; ++k) {
            const float phi = kPi * float(k) / n;
            out->push_back(Add(centre, {r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                                        r * std::sin(theta) * std::sin(phi)}));
        }
    }
    *gap = kPi * r / n;
}

// Works in the half-plane through the axis and the point, where the cone is a right triangle with
// its base on y = 0 and its tip at h. The height must be above 0. With r 3, h 4 and the point (0,
// 1, 0), the base is 1 away and the slant 2.25 * 4 / 5 = 1.8, so the result is -1.
inline float ConeDistanceLocal(V3 p, float r, float h)
{
    const float rho = std::hypot(p[0], p[2]), y = p[1];
    if (y >= 0 && y <= h && rho <= r * (1 - y / h)) {
        // Inside: to the base or the slant.
        const float slant = (r * (1 - y / h) - rho) * h / std::sqrt(h * h + r * r);
        return -std::min(y, slant);
    }
    // Outside, symmetry puts the nearest point of the cone in the same half-plane, so the distance
    // to the triangular profile is the distance to the solid.
    return Length(Sub({rho, y, 0}, ClosestOnTriangle({rho, y, 0}, {0, 0, 0}, {r, 0, 0}, {0, h, 0})));
}

// The reference of a record of the given kind.
inline Solid MakeSolid(EBBodyType kind, const AnyRecord& record, int n = 16)
{
    // The sampling below divides by n, so n must be above 0.
    Solid s{kind, record, {}, {}, 0};
    switch (bUniqueCollisionTypes[kind]) {
    case BCOLLUNIQUE_SPHERE: {
        const V3 c = At(record.sphere.centre);
        const float r = record.sphere.radius;
        // This and the other distance functions capture copies, so the solid does not depend on
        // the record passed in staying alive.
        s.distance = [c, r](V3 p) { return Length(Sub(p, c)) - r; };
        SphereSurface(c, r, n, &s.surface, &s.gap);
        break;
    }
    case BCOLLUNIQUE_AABOX:
    case BCOLLUNIQUE_BOX: {
        // Decided by the body kind itself, unlike the cylinder and capsule cases. Another oriented
        // kind mapped to BCOLLUNIQUE_BOX would have to be named here, or its record would be read
        // as a pair of corners.
        const bool turned = kind == BBODYTYPE_BOX || kind == BBODYTYPE_BOXSHELL;
        V3 half;
        Frame f;
        if (turned) {
            f = MakeFrame(record.box.centre, record.box.orientation);
            half = At(record.box.halfExtents);
        } else {
            const V3 lo = At(record.aaBox.min), hi = At(record.aaBox.max);
            const TBVector centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, 1};
            f = Unturned(centre);
            half = Scale(Sub(hi, lo), 0.5f);
        }
        s.distance = [f, half](V3 p) { return BoxDistance(f.ToLocal(p), Scale(half, -1), half); };
        // Each of the six faces holds one coordinate at plus or minus its half extent and runs a
        // grid of (n + 1) by (n + 1) points over the other two, edges included.
        for (int axis = 0; axis < 3; ++axis)
            for (const float side : {-1.0f, 1.0f})
                for (int i = 0; i <= n; ++i)
                    for (int j = 0; j <= n; ++j) {
                        V3 l;
                        l[axis] = side * half[axis];
                        l[(axis + 1) % 3] = half[(axis + 1) % 3] * (2.0f * i / n - 1);
                        l[(axis + 2) % 3] = half[(axis + 2) % 3] * (2.0f * j / n - 1);
                        s.surface.push_back(f.ToWorld(l));
                    }
        // The diagonal of a whole three-dimensional grid cell, which is no shorter than that of a
        // cell on any face. Half extents (1, 2, 2) with n 16 give 2 * 3 / 16 = 0.375.
        s.gap = 2 * Length(half) / n;
        break;
    }
    case BCOLLUNIQUE_AACYLINDER:
    case BCOLLUNIQUE_CYLINDER:
    case BCOLLUNIQUE_AACONE:
    case BCOLLUNIQUE_CONE: {
        const int u = bUniqueCollisionTypes[kind];
        const bool turned = u == BCOLLUNIQUE_CYLINDER || u == BCOLLUNIQUE_CONE;
        const bool cone = u == BCOLLUNIQUE_AACONE || u == BCOLLUNIQUE_CONE;
        // Cones are read through the cylinder members, just as SolidMaker writes them, so this
        // relies on the two records having the same layout.
        const float r = turned ? record.cylinder.radius : record.aaCylinder.radius;
        const float h = turned ? record.cylinder.height : record.aaCylinder.height;
        const Frame f = turned ? MakeFrame(record.cylinder.base, record.cylinder.orientation)
                               : Unturned(record.aaCylinder.base);
        if (cone)
            s.distance = [f, r, h](V3 p) { return ConeDistanceLocal(f.ToLocal(p), r, h); };
        else
            s.distance = [f, r, h](V3 p) { return CylinderDistance(f.ToLocal(p), {0, 0, 0}, r, h); };
        Revolve(f, h, [=](float y) { return cone ? r * (1 - y / h) : r; }, n, &s.surface, &s.gap);
        break;
    }
    case BCOLLUNIQUE_AACAPSULE:
    case BCOLLUNIQUE_CAPSULE: {
        const bool turned = bUniqueCollisionTypes[kind] == BCOLLUNIQUE_CAPSULE;
        const float r = turned ? record.capsule.radius : record.aaCapsule.radius;
        const float length = turned ? record.capsule.length : record.aaCapsule.length;
        const Frame f = turned ? MakeFrame(record.capsule.base, record.capsule.orientation)
                               : Unturned(record.aaCapsule.base);
        // The base is the centre of the first end sphere, not the lowest point: the capsule
        // reaches a radius beyond both a and b.
        const V3 a = f.origin, b = f.ToWorld({0, length, 0});
        s.distance = [a, b, r](V3 p) { return PointSegmentDistance(p, a, b) - r; };
        float gap;
        // Whole spheres and the tube's end discs are sampled, so some points lie inside the
        // capsule. They cannot mislead SampleOverlap, since an inner point found inside the other
        // solid is an overlap too.
        SphereSurface(a, r, n, &s.surface, &gap);
        SphereSurface(b, r, n, &s.surface, &gap);
        float tube;
        Revolve(f, length, [r](float) { return r; }, n, &s.surface, &tube);
        s.gap = std::max(gap, tube);
        break;
    }
    case BCOLLUNIQUE_TRIANGLE: {
        const _TBCollisionTriangle t = record.triangle;
        s.distance = [t](V3 p) { return PointTriangleDistance(p, t.vertex); };
        // Keeping i + j within n keeps u + w within 1, hence inside the triangle; n 16 gives 153
        // points.
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const float u = float(i) / n, w = float(j) / n;
                s.surface.push_back(Add(At(t.vertex[0]), Add(Scale(Sub(At(t.vertex[1]), At(t.vertex[0])), u),
                                                             Scale(Sub(At(t.vertex[2]), At(t.vertex[0])), w))));
            }
        s.gap = TriangleSampleGap(t.vertex, n);
        break;
    }
    case BCOLLUNIQUE_PLANE: {
        const V3 normal = {record.plane.normal[0], record.plane.normal[1], record.plane.normal[2]};
        const float d = record.plane.distance;
        // Negative behind the plane, so the plane counts as a solid half-space. The value is a
        // true distance only for a unit normal.
        s.distance = [normal, d](V3 p) { return Dot(normal, p) - d; };
        break;
    }
    default:
        ADD_FAILURE() << "no reference for kind " << kind;
    }
    return s;
}

// The record moved by a vector.
inline Solid Shifted(const Solid& s, V3 by)
{
    AnyRecord r = s.record;
    const auto move = [&](float* p) {
        for (int k = 0; k < 3; ++k)
            p[k] += by[k];
    };
    switch (bUniqueCollisionTypes[s.kind]) {
    case BCOLLUNIQUE_AABOX:
        move(r.aaBox.min);
        move(r.aaBox.max);
        break;
    case BCOLLUNIQUE_TRIANGLE:
        for (auto& v : r.triangle.vertex)
            move(v);
        break;
    case BCOLLUNIQUE_PLANE:
        // A point p of the plane goes to p + by, which adds normal . by to the distance. Normal
        // (0, 1, 0), distance 1 and a move of (0, 2, 0) give 3.
        r.plane.distance += Dot({r.plane.normal[0], r.plane.normal[1], r.plane.normal[2]}, by);
        break;
    default:
        move(reinterpret_cast<float*>(&r));   // the first vector is the position
    }
    // Samples at the default density, whatever n the original solid was made with.
    return MakeSolid(s.kind, r);
}

// Seeded random solids of every kind, in about [-3, 3]^3.
struct SolidMaker {
    Random random;
    explicit SolidMaker(uint32_t seed) : random(seed) {}

    void Base(float* p, float spread = 2)
    {
        const auto v = random.Vector(-spread, spread);
        bmVectorSet(p, v[0], v[1], v[2], 1);
    }

    // With `n` 0, the record alone (no reference).
    Solid Make(EBBodyType kind, int n = 16)
    {
        AnyRecord r;
        // Clears the bytes the chosen kind does not set, so they never hold leftovers.
        std::memset(&r, 0, sizeof r);
        switch (bUniqueCollisionTypes[kind]) {
        case BCOLLUNIQUE_SPHERE:
            Base(r.sphere.centre);
            r.sphere.radius = random.Uniform(0.2f, 1.5f);
            break;
        case BCOLLUNIQUE_AABOX: {
            TBVector c;
            Base(c);
            const auto h = random.Vector(0.1f, 1.5f);
            for (int k = 0; k < 3; ++k) {
                r.aaBox.min[k] = c[k] - h[k];
                r.aaBox.max[k] = c[k] + h[k];
            }
            r.aaBox.min[3] = r.aaBox.max[3] = 1;
            break;
        }
        case BCOLLUNIQUE_BOX: {
            Base(r.box.centre);
            random.Quaternion(r.box.orientation);
            const auto h = random.Vector(0.1f, 1.5f);
            bmVectorSet(r.box.halfExtents, h[0], h[1], h[2], 0);
            break;
        }
        case BCOLLUNIQUE_AACYLINDER:
        case BCOLLUNIQUE_AACONE:
            Base(r.aaCylinder.base);
            r.aaCylinder.radius = random.Uniform(0.2f, 1.2f);
            r.aaCylinder.height = random.Uniform(0.2f, 2.5f);
            break;
        case BCOLLUNIQUE_CYLINDER:
        case BCOLLUNIQUE_CONE:
            Base(r.cylinder.base);
            random.Quaternion(r.cylinder.orientation);
            r.cylinder.radius = random.Uniform(0.2f, 1.2f);
            r.cylinder.height = random.Uniform(0.2f, 2.5f);
            break;
        case BCOLLUNIQUE_AACAPSULE:
            Base(r.aaCapsule.base);
            r.aaCapsule.radius = random.Uniform(0.1f, 1.0f);
            r.aaCapsule.length = random.Uniform(0.0f, 2.5f);
            break;
        case BCOLLUNIQUE_CAPSULE:
            Base(r.capsule.base);
            random.Quaternion(r.capsule.orientation);
            r.capsule.radius = random.Uniform(0.1f, 1.0f);
            r.capsule.length = random.Uniform(0.0f, 2.5f);
            break;
        case BCOLLUNIQUE_TRIANGLE:
            // Draws again until the cross product, twice the area, is longer than 0.5. This keeps
            // out slivers, whose normal would be poorly defined.
            for (;;) {
                r.triangle = Triangle(random.Vector(-2.5f, 2.5f), random.Vector(-2.5f, 2.5f),
                                      random.Vector(-2.5f, 2.5f));
                const V3 e1 = Sub(At(r.triangle.vertex[1]), At(r.triangle.vertex[0]));
                const V3 e2 = Sub(At(r.triangle.vertex[2]), At(r.triangle.vertex[0]));
                const V3 cross = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
                if (Length(cross) > 0.5f)
                    break;
            }
            break;
        case BCOLLUNIQUE_PLANE: {
            TBVector n;
            const auto v = random.Vector(-1, 1);
            bmVectorSet(n, v[0], v[1], v[2], 0);
            // MakeSolid's plane distance needs the unit length.
            bmVectorNorm(n, n);
            r.plane = {{n[0], n[1], n[2]}, random.Uniform(-2, 2)};
            break;
        }
        default:
            ADD_FAILURE() << "no maker for kind " << kind;
        }
        // With n 0 the distance function is empty, and calling it would throw.
        return n ? MakeSolid(kind, r, n) : Solid{kind, r, {}, {}, 0};
    }
};

// What dense sampling says of two solids: overlapping, apart, or too near
// touching to tell (within `band`).
enum class Sampled { Overlap, Apart, Unsure };

// Samples can miss the nearest spot, so the result may exceed the true least distance, by no more
// than the gap of the sampled solid. An empty surface gives 1e30.
inline float LeastDistance(const Solid& over, const Solid& of)
{
    float least = 1e30f;
    for (const V3& p : over.surface)
        least = std::min(least, of.distance(p));
    return least;
}

inline Sampled SampleOverlap(const Solid& a, const Solid& b, float band)
{
    // Apart solids keep every surface point of each out of the other; of
    // overlapping ones a surface point of one lies inside the other (a
    // triangle's distance has no inside: its points inside the other tell).
    const float ab = LeastDistance(a, b);
    // A plane offers no points, so the huge value leaves the decision to the other solid's
    // samples.
    const float ba = b.surface.empty() ? 1e30f : LeastDistance(b, a);
    // Either direction is enough. When one solid lies wholly inside the other, only the inner
    // one's samples come out negative.
    if (ab < -band || ba < -band)
        return Sampled::Overlap;
    // Takes off the gap because the surface may come that much nearer between samples. With gap
    // 0.196 and band 0.02 the least sampled distance must exceed 0.216; at 0.15 the answer is
    // Unsure.
    if (ab - a.gap > band && ba - b.gap > band)
        return Sampled::Apart;
    return Sampled::Unsure;
}

}   // namespace narrow
