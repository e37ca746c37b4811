// The simulation step: sub-steps of 10, 100 and 1,000 falling spheres in a
// simulation set up as the simulation node does (method 1, 1/240 s), against
// BM_PlainEulerStep, a plain loop of the same semi-implicit Euler update over
// as many bare records. Both count sub-steps.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

namespace {

constexpr float kSubStep = 1.0f / 240;

// A simulation of n spheres falling side by side, all gone when it ends.
struct FallingWorld {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 0.5f};
    _TBCollisionGeometry* geom = nullptr;
    std::vector<_TBBody*> bodies;

    explicit FallingWorld(int n)
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        sim = bcSimulationCreate(nullptr, 100, 0, nullptr, 0, 8, 0, nullptr, -1, n);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, kSubStep);
        sim->stepFlags |= BSIMSTEP_NODRAG;
        geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr, 0);
        const TBVector falling = {0, -1, 0, 1};
        for (int i = 0; i < n; ++i) {
            const TBVector at = {float(i % 32) * 2, 100, float(i / 32) * 2, 1};
            _TBBody* body = bcBodyCreate(nullptr, geom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            bcBodySetVelocity(body, falling, BBODYSPACE_WORLD);
            bodies.push_back(body);
        }
    }

    ~FallingWorld()
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(geom, 0);
    }
};

void BM_SimulationSubStep(benchmark::State& state)
{
    FallingWorld world(int(state.range(0)));
    for (auto _ : state)
        bSimulationSubStep(world.sim, kSubStep, -1, 8, 0);
    benchmark::DoNotOptimize(world.bodies.back()->position);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulationSubStep)->Arg(10)->Arg(100)->Arg(1000);

// The bare update: force from gravity, velocity, then position.
struct PlainBody {
    TBVector position, velocity, force;
    float mass, inverseMass;
};

void BM_PlainEulerStep(benchmark::State& state)
{
    std::vector<PlainBody> bodies(size_t(state.range(0)), PlainBody{{0, 100, 0, 1}, {0, -1, 0, 1}, {0, 0, 0, 1}, 1, 1});
    const TBVector gravity = {0, -9.8f, 0, 1};
    for (auto _ : state) {
        for (PlainBody& b : bodies) {
            bmVectorCMul(b.force, gravity, b.mass);
            bmVectorCMulAdd(b.velocity, b.force, b.inverseMass * kSubStep);
            bmVectorCMulAdd(b.position, b.velocity, kSubStep);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(bodies.back().position);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainEulerStep)->Arg(10)->Arg(100)->Arg(1000);

}   // namespace
