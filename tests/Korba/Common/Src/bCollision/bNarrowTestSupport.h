// Primitives made in one line, a call through the dispatcher with a fresh
// array of records, and the checks the narrow-phase tests share.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "../bMaths/bMathsTestSupport.h"
#include "bCollision/bCollision.h"
#include "bMaths/bMaths.h"

namespace narrow {

constexpr int kAll = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;

inline _TBCollisionPoint Point(float x, float y, float z) { return {{x, y, z, 1}}; }

inline _TBCollisionLine Line(std::array<float, 3> a, std::array<float, 3> b)
{
    return {{a[0], a[1], a[2], 1}, {b[0], b[1], b[2], 1}};
}

inline _TBCollisionSphere Sphere(std::array<float, 3> c, float r) { return {{c[0], c[1], c[2], 1}, r}; }

// The triangle with its normal computed.
inline _TBCollisionTriangle Triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c)
{
    _TBCollisionTriangle t = {{{a[0], a[1], a[2], 1}, {b[0], b[1], b[2], 1}, {c[0], c[1], c[2], 1}}, {}};
    bcCalculateTriangleNormal(&t);
    return t;
}

inline _TBCollisionPlane Plane(std::array<float, 3> n, float d) { return {{n[0], n[1], n[2]}, d}; }

inline _TBCollisionAABox AABox(std::array<float, 3> lo, std::array<float, 3> hi)
{
    return {{lo[0], lo[1], lo[2], 1}, {hi[0], hi[1], hi[2], 1}};
}

// What a call returned: the count and the records, the unused ones as
// poisoned as they started.
struct Result {
    int count;
    std::vector<_TBCollision> records;
    const _TBCollision& operator[](int i) const { return records[size_t(i)]; }
};

constexpr float kPoison = -12345.0f;

inline _TBCollision Poisoned()
{
    _TBCollision r{};
    r.time = r.depth = r.angle = kPoison;
    for (int i = 0; i < 4; ++i)
        r.point[i] = r.normal[i] = r.position[i] = kPoison;
    return r;
}

// Through bcCollide, into `capacity` poisoned records.
inline Result Collide(EBBodyType kindA, const void* a, EBBodyType kindB, const void* b, const float* motion,
                      int flags, int capacity = 4, const float* reference = nullptr, const float* motion2 = nullptr)
{
    Result result{0, std::vector<_TBCollision>(size_t(capacity), Poisoned())};
    result.count = bcCollide(kindA, a, kindB, b, motion, motion2, reference, flags, result.records.data(), capacity);
    return result;
}

// A typed test called directly, into `capacity` poisoned records.
template <typename A, typename B>
Result Call(int (*test)(const A*, const B*, const float*, const float*, const float*, int, _TBCollision*, int),
            const A& a, const B& b, const float* motion, int flags, int capacity = 4, const float* reference = nullptr,
            const float* motion2 = nullptr)
{
    Result result{0, std::vector<_TBCollision>(size_t(capacity), Poisoned())};
    result.count = test(&a, &b, motion, motion2, reference, flags, result.records.data(), capacity);
    return result;
}

// No field of the first `count` records holds a NaN; the records past the
// count are untouched (unless the test may use them as scratch room, as the
// box walkers do for records they drop).
inline void ExpectClean(const Result& r, bool untouchedPast = true)
{
    for (int i = 0; i < int(r.records.size()); ++i) {
        const _TBCollision& c = r[i];
        const float fields[] = {c.time,      c.depth,     c.point[0],    c.point[1],    c.point[2],   c.normal[0],
                                c.normal[1], c.normal[2], c.position[0], c.position[1], c.position[2]};
        if (i < r.count) {
            for (float f : fields)
                EXPECT_FALSE(std::isnan(f)) << "record " << i;
        } else if (untouchedPast) {
            EXPECT_EQ(c.time, kPoison) << "record " << i << " past the count was written";
            EXPECT_EQ(c.point[0], kPoison) << "record " << i << " past the count was written";
        }
    }
}

inline float Distance(const float* a, const float* b) { return std::sqrt(bmVectorSquaredDistance(a, b)); }

// A seeded source of floats.
struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    std::array<float, 3> Vector(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    void Quaternion(float* q)
    {
        for (int i = 0; i < 4; ++i)
            q[i] = Uniform(-1, 1);
        bmQuatNorm(q, q);
    }
};

}   // namespace narrow
