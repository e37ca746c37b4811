// Contacts and queries: sub-steps of N boxes (10, 100) resting in stacks on
// a floor under penalty contacts (method 0) and under the constraint
// solver's impulses (method 3) and constraints (method 4), against
// BM_PlainIntegration,
// the bare force and integrate callbacks over the same bodies without a
// collision phase; and rays cast into a simulation of 100 bodies through its
// collision space, against BM_RayEveryBody, the same rays tested against
// every body in turn. Each counts sub-steps or rays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bCollisionSpace.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

namespace {

constexpr float kSubStep = 1.0f / 240;
constexpr int kStackHeight = 5;

// A simulation of a floor and n boxes of side 1 and mass 1 in stacks of
// five, settled for a second; kept awake so that every sub-step works its
// contacts.
struct StackWorld {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionPlane plane = {{0, 1, 0}, 0};
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    _TBCollisionGeometry* floorGeom = nullptr;
    _TBCollisionGeometry* boxGeom = nullptr;
    _TBBody* floor = nullptr;
    std::vector<_TBBody*> boxes;

    explicit StackWorld(int n, int method = BSIMMETHOD_PENALTY)
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        // Rows for the solver: a stack of five is one group of 8 contacts.
        sim = bcSimulationCreate(nullptr, 8 * n + 8, BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, 0, nullptr, 64, n + 1);
        bcSimulationSetMethod(sim, EBSimulationMethodType(method), 1, 0, 0, kSubStep);
        floorGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &plane, 0, nullptr, 0);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        floor = bcBodyCreate(nullptr, floorGeom, nullptr, nullptr, nullptr, 0, 0, nullptr);
        bcSimulationAddBody(sim, floor, nullptr, nullptr);
        for (int i = 0; i < n; ++i) {
            const int column = i / kStackHeight, level = i % kStackHeight;
            const TBVector at = {float(column % 10) * 2, 0.5f + float(level) * 1.0f, float(column / 10) * 2, 1};
            _TBBody* body = bcBodyCreate(nullptr, boxGeom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            boxes.push_back(body);
        }
        for (int frame = 0; frame < 60; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    }

    ~StackWorld()
    {
        for (_TBBody* body : boxes)
            bcBodyDelete(body, 0);
        bcBodyDelete(floor, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(boxGeom, 0);
        bcCollisionGeometryDelete(floorGeom, 0);
    }
};

void BM_RestingStackSubStep(benchmark::State& state)
{
    StackWorld world(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        bSimulationSubStep(world.sim, kSubStep, -1, 8, 0);
    benchmark::DoNotOptimize(world.boxes.back()->position);
    state.counters["contacts"] = world.sim->contactsInUse;
    state.counters["top"] = world.boxes.back()->position[1];
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestingStackSubStep)->ArgsProduct({{10, 100}, {BSIMMETHOD_PENALTY, BSIMMETHOD_IMPULSES, BSIMMETHOD_CONSTRAINTS}});

void BM_PlainIntegration(benchmark::State& state)
{
    StackWorld world(int(state.range(0)));
    _TBSimulation* sim = world.sim;
    for (auto _ : state)
        for (_TBBody* body : world.boxes) {
            sim->forceCallback(sim, body, kSubStep);
            bSimulationIntegrate(sim, body, kSubStep, 1);
        }
    benchmark::DoNotOptimize(world.boxes.back()->nextPosition);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainIntegration)->Arg(10)->Arg(100);

// A hundred static spheres and boxes scattered over a 40 x 40 square, and
// rays cast down from random points above it, as the game's ground
// searches do: the nearest hit only.
struct ScatterWorld {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1.0f};
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0.5f, 1, 1}};
    _TBCollisionGeometry* sphereGeom = nullptr;
    _TBCollisionGeometry* boxGeom = nullptr;
    std::vector<_TBBody*> bodies;
    struct Start {
        TBVector at;
    };
    std::vector<Start> starts;

    ScatterWorld()
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        sim = bcSimulationCreate(nullptr, 100, 0, nullptr, 0, 8, 0, nullptr, -1, 100);
        sphereGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr, 0);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-20, 20), height(0, 4);
        for (int i = 0; i < 100; ++i) {
            const TBVector at = {spread(random), height(random), spread(random), 1};
            _TBBody* body =
                bcBodyCreate(nullptr, i % 2 ? boxGeom : sphereGeom, nullptr, at, nullptr, 0, 0, nullptr);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            bodies.push_back(body);
        }
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        starts.resize(1024);
        for (Start& start : starts)
            bmVectorSet(start.at, spread(random), 10, spread(random), 1);
    }

    ~ScatterWorld()
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(boxGeom, 0);
        bcCollisionGeometryDelete(sphereGeom, 0);
    }
};

constexpr int kRayFlags = BSIMQUERY_NEAREST | BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL;

void BM_RayQuery(benchmark::State& state)
{
    ScatterWorld world;
    TBVector down = {0, -20, 0, 1};
    _TBCollision hits[BSIMQUERY_MAXHITS];
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        float* start = world.starts[next++ & 1023].at;
        _TBBody* hit = nullptr;
        found += bcSimulationCheckRayCollisions(world.sim, start, down, kRayFlags, nullptr, nullptr,
                                                BSIMQUERY_MAXHITS, 0, 0, hits, &hit);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayQuery);

// The same rays tested against every body, keeping the nearest hit.
void BM_RayEveryBody(benchmark::State& state)
{
    ScatterWorld world;
    _TBCollision hits[BSIMQUERY_MAXHITS];
    size_t next = 0;
    float nearest = 0;
    for (auto _ : state) {
        _TBCollRay ray = {};
        bmVectorCopy(ray.start, world.starts[next++ & 1023].at);
        bmVectorSet(ray.direction, 0, -1, 0, 20);
        bmVectorSet(ray.inverse, 0, -1.0f / 20, 0, 1);
        nearest = 2;
        for (const _TBBody* body : world.bodies)
            if (bSimulationCollideRay(body, &ray, kRayFlags & BSIMQUERY_REQUESTMASK, hits, BSIMQUERY_MAXHITS, 0))
                nearest = std::min(nearest, hits[0].time);
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RayEveryBody);

}   // namespace
