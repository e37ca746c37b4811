// The busiest narrow-phase tests over seeded pairs, against the plainest
// test of a sphere against a triangle: clamping the centre onto the
// triangle and comparing the distance with the radius. The pairs lie in a
// few units' cube, so that about a third of them meet.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bCollision/bCollision.h"
#include "bMaths/bMaths.h"

namespace {

// Times single primitive-against-triangle calls over a fixed set of 4,096 random pairs. ThePairs
// builds the set once, and Run takes a small callable that turns one Pair into a hit count, calls
// it for the whole set once to get the hit rate, then again in each timed iteration. The
// benchmarks differ only in that callable: the clamp-and-compare reference, or a sphere or line
// test with or without motion. As all share one set, their times and hit rates can be set side by
// side.
constexpr int kPairs = 4096;
constexpr int kAll = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;

struct Pair {
    _TBCollisionTriangle triangle;
    _TBCollisionSphere sphere;
    _TBCollisionLine line;
    TBVector motion;
};

const std::vector<Pair>& ThePairs()
{
    static const std::vector<Pair> pairs = [] {
        std::mt19937 random(25);
        std::uniform_real_distribution<float> place(-2, 2), move(-1.5f, 1.5f), size(0.2f, 1.2f);
        std::vector<Pair> made(kPairs);
        for (Pair& p : made) {
            for (auto& v : p.triangle.vertex)
                bmVectorSet(v, place(random), place(random), place(random), 1);
            // The normal is derived from the vertices, so it must be worked out after they are
            // set.
            bcCalculateTriangleNormal(&p.triangle);
            p.sphere = {{place(random), place(random), place(random), 1}, size(random)};
            bmVectorSet(p.line.start, place(random), place(random), place(random), 1);
            bmVectorSet(p.line.end, place(random), place(random), place(random), 1);
            bmVectorSet(p.motion, move(random), move(random), move(random), 1);
        }
        return made;
    }();
    return pairs;
}

// Runs one call per pair each iteration; counts the hits once, untimed.
template <typename Call> void Run(benchmark::State& state, Call call)
{
    const std::vector<Pair>& pairs = ThePairs();
    int hits = 0;
    // This pass also builds the pairs on first use and brings them into the cache before timing
    // starts.
    for (const Pair& p : pairs)
        hits += call(p);
    for (auto _ : state) {
        for (const Pair& p : pairs)
            benchmark::DoNotOptimize(call(p));
        benchmark::ClobberMemory();
    }
    // One iteration makes 4,096 calls, so the rate is given per call, not per iteration.
    state.SetItemsProcessed(state.iterations() * kPairs);
    // An average of the returned counts per pair. A moving line has room for 5 records, so one
    // pair may add more than 1.
    state.counters["hits"] = float(hits) / kPairs;
}

void BM_ClampPointToTriangle(benchmark::State& state)
{
    Run(state, [](const Pair& p) {
        TBVector at;
        // The clamp moves the point in place, so it works on a copy and the centre is kept for the
        // distance.
        bmVectorCopy(at, p.sphere.centre);
        bcClampPointToTriangle(&p.triangle, at);
        // Comparing squares avoids a square root: a distance of 0.5 against a radius of 0.6 is
        // 0.25 <= 0.36, a hit. Touching exactly counts too.
        return int(bmVectorSquaredDistance(at, p.sphere.centre) <= p.sphere.radius * p.sphere.radius);
    });
}
BENCHMARK(BM_ClampPointToTriangle);

void BM_SphereTriangleAtRest(benchmark::State& state)
{
    Run(state, [](const Pair& p) {
        _TBCollision record;
        // The null after the triangle is the motion, so the sphere is tested where it stands.
        return bcCollideSphereTriangle(&p.sphere, &p.triangle, nullptr, nullptr, nullptr, kAll, &record, 1);
    });
}
BENCHMARK(BM_SphereTriangleAtRest);

void BM_SphereTriangleMoving(benchmark::State& state)
{
    Run(state, [](const Pair& p) {
        _TBCollision record;
        return bcCollideSphereTriangle(&p.sphere, &p.triangle, p.motion, nullptr, nullptr, kAll, &record, 1);
    });
}
BENCHMARK(BM_SphereTriangleMoving);

void BM_LineTriangleAtRest(benchmark::State& state)
{
    Run(state, [](const Pair& p) {
        _TBCollision record;
        return bcCollideLineTriangle(&p.line, &p.triangle, nullptr, nullptr, nullptr, kAll, &record, 1);
    });
}
BENCHMARK(BM_LineTriangleAtRest);

void BM_LineTriangleMoving(benchmark::State& state)
{
    Run(state, [](const Pair& p) {
        // Room for five records, where the other tests here ask for one.
        _TBCollision records[5];
        return bcCollideLineTriangle(&p.line, &p.triangle, p.motion, nullptr, nullptr, kAll, records, 5);
    });
}
BENCHMARK(BM_LineTriangleMoving);

}   // namespace
