// Simulation steps of many bodies, where the collision space's pair search
// has the most to do: 100, 1,000 and 3,000 bodies apart (spheres and boxes
// on a lattice 3 apart, drifting together without gravity, kept awake, so
// no pair touches) and resting in piles (boxes of side 1 in stacks of five
// on a floor), free to fall asleep as the game lets them (settled until
// they all sleep) or kept awake so that every sub-step works their contacts
// (settled for two seconds). A step is one frame of 1/60 s in four
// sub-steps of 1/240 s, as the simulation node sets it up. Items are bodies stepped once, so "per_body" is the cost of
// one body for one step; "pairs" counts the candidate pairs of the last
// step. Layout 0 is apart, 1 the piles and 2 the piles kept awake.
//
// BM_SettlePilesAtScale settles 1,000 boxes in piles and then 10,000, in one
// process, in processor time of the thread: the larger settle's time over
// the smaller's ("settle_x", target 15 or less), and a step of each once all
// sleep, per body ("sleeping_step_x", target 2 or less).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"
#include "bTarget.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kSubStep = 1.0f / 240;
constexpr int kStackHeight = 5;

enum Layout { kApart, kPiles, kAwakePiles };

// A simulation of n bodies in one of the layouts, ready to step.
struct ManyBodies {
    BenchPlatform platform{256u * 1024 * 1024};
    _TBSimulation* sim = nullptr;
    _TBCollisionPlane plane = {{0, 1, 0}, 0};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 0.5f};
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    _TBCollisionGeometry* floorGeom = nullptr;
    _TBCollisionGeometry* sphereGeom = nullptr;
    _TBCollisionGeometry* boxGeom = nullptr;
    std::vector<_TBBody*> bodies;

    ManyBodies(int n, Layout layout)
    {
        bInitHeap(nullptr, 192 * 1024 * 1024);
        const int flags = layout == kPiles ? 0 : int(BSIMCREATE_NEVERSLEEP);
        sim = bcSimulationCreate(nullptr, 8 * n + 8, flags, nullptr, 0, 8, 0, nullptr, 64, n + 1);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, kSubStep);
        floorGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &plane, 0, nullptr, 0);
        sphereGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr, 0);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        if (layout == kApart)
            Lattice(n);
        else
            Piles(n, layout == kPiles);
    }

    ~ManyBodies()
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        for (_TBCollisionGeometry* geom : {boxGeom, sphereGeom, floorGeom})
            bcCollisionGeometryDelete(geom, 0);
    }

    _TBBody* Add(_TBCollisionGeometry* geom, const TBVector at, int flags)
    {
        _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, at, nullptr, flags, 0, nullptr);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        bodies.push_back(body);
        return body;
    }

    // A cube of spheres and boxes 3 apart, all with one velocity.
    void Lattice(int n)
    {
        const TBVector none = {0, 0, 0, 1}, drift = {0.5f, 0.1f, 0.25f, 1};
        bcSimulationSetGravity(sim, none);
        const int side = int(std::ceil(std::cbrt(float(n))));
        for (int i = 0; i < n; ++i) {
            const TBVector at = {float(i % side) * 3, float(i / side % side) * 3, float(i / (side * side)) * 3, 1};
            _TBBody* body = Add(i % 2 ? boxGeom : sphereGeom, at, BBODYFLAG_MOVING);
            bcBodySetVelocity(body, drift, BBODYSPACE_WORLD);
        }
    }

    // Stacks of five boxes on a floor, 2 apart on a square grid, settled for
    // two seconds and, when they may sleep, until they all do.
    void Piles(int n, bool sleeping)
    {
        Add(floorGeom, nullptr, 0);
        const int columns = (n + kStackHeight - 1) / kStackHeight;
        const int side = int(std::ceil(std::sqrt(float(columns))));
        for (int i = 0; i < n; ++i) {
            const int column = i / kStackHeight, level = i % kStackHeight;
            const TBVector at = {float(column % side) * 2, 0.5f + float(level), float(column / side) * 2, 1};
            Add(boxGeom, at, BBODYFLAG_MOVING);
        }
        for (int frame = 0; frame < 120 || (sleeping && frame < 900 && Awake()); ++frame)
            bcSimulationStep(sim, kFrame, -1, 8, 0);
    }

    // How many bodies are awake.
    int Awake() const
    {
        int awake = 0;
        for (const _TBBody* body : bodies)
            awake += (body->flags & BBODYFLAG_MOVING) && !(body->state & BBODYSTATE_DISABLED);
        return awake;
    }
};

int CountPair(_TBCollisionSpace*, _TBCollisionNode* a, _TBCollisionNode* b, void* context)
{
    if (a->user && b->user)
        ++*static_cast<int*>(context);
    return 1;
}

void BM_ManyBodiesStep(benchmark::State& state)
{
    const int n = int(state.range(0));
    ManyBodies world(n, Layout(state.range(1)));
    for (auto _ : state)
        bcSimulationStep(world.sim, kFrame, -1, 8, 0);
    int pairs = 0;
    bCollisionSpaceCheckTree(world.sim->collisionSpace, CountPair, &pairs);
    state.counters["awake"] = world.Awake();
    state.counters["pairs"] = pairs;
    state.counters["per_body"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ManyBodiesStep)
    ->ArgNames({"bodies", "layout"})
    ->ArgsProduct({{100, 1000, 3000}, {kApart, kPiles, kAwakePiles}})
    ->Unit(benchmark::kMillisecond);

// The calling thread's processor time in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_SettlePilesAtScale(benchmark::State& state)
{
    double settle[2] = {}, step[2] = {};
    int awake = 0;
    const int sizes[2] = {1000, 10000};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const double start = ThreadSeconds();
            ManyBodies world(sizes[k], kPiles);
            settle[k] = ThreadSeconds() - start;
            awake += world.Awake();
            const double before = ThreadSeconds();
            for (int i = 0; i < 10; ++i)
                bcSimulationStep(world.sim, kFrame, -1, 8, 0);
            step[k] = (ThreadSeconds() - before) / 10 / sizes[k];
        }
    }
    state.counters["settle_1000_s"] = settle[0];
    state.counters["settle_10000_s"] = settle[1];
    state.counters["settle_x"] = settle[1] / settle[0];
    state.counters["settle_target"] = 15;
    state.counters["settle_of_target"] = bOfTargetAtMost(settle[1] / settle[0], 15);
    state.counters["sleeping_step_x"] = step[1] / step[0];
    state.counters["sleeping_step_target"] = 2;
    state.counters["sleeping_step_of_target"] = bOfTargetAtMost(step[1] / step[0], 2);
    state.counters["awake"] = awake;
}
BENCHMARK(BM_SettlePilesAtScale)->Iterations(1)->Unit(benchmark::kSecond);

}   // namespace
