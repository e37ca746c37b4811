// Joints: sub-steps of a chain of N boxes (10, 100) hanging on ball joints
// from the world under penalty forces, against BM_ChainPlainIntegration, the
// bare force and integrate callbacks over the same boxes. Each counts
// sub-steps. And fast-solver solves of the 50 joints between 51 such boxes,
// dense (0) against band (1) storage, the end box kicked before each.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

namespace {

constexpr float kSubStep = 1.0f / 240;

// n boxes of mass 1, 0.5 apart in a line along x, the first hung from the
// origin and each from the one before; kept awake, swinging for a second.
// Boxes of one joint group do not collide.
struct ChainWorld {
    BenchPlatform platform;
    _TBSimulation* sim = nullptr;
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}};
    _TBCollisionGeometry* boxGeom = nullptr;
    std::vector<_TBBody*> boxes;
    std::vector<_TBJoint*> joints;

    explicit ChainWorld(int n)
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        sim = bcSimulationCreate(nullptr, 8 * n + 8, BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, n, nullptr, -1, n);
        bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, kSubStep);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        const TBVector back = {-0.25f, 0, 0, 1}, ahead = {0.25f, 0, 0, 1};
        _TBBody* previous = nullptr;
        for (int i = 0; i < n; ++i) {
            const TBVector at = {0.25f + 0.5f * float(i), 0, 0, 1};
            _TBBody* body = bcBodyCreate(nullptr, boxGeom, nullptr, at, nullptr,
                                         BBODYFLAG_MOVING | BBODYFLAG_EXCLUSIONID, 0, nullptr);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            _TBJoint* joint = previous ? bcJointCreate(nullptr, previous, body, ahead, back, BJOINTFLAG_ACTIVE,
                                                       BJOINTTYPE_BALLANDSOCKET, nullptr, nullptr)
                                       : bcJointCreate(nullptr, body, nullptr, back, bIdentityVector,
                                                       BJOINTFLAG_ACTIVE, BJOINTTYPE_BALLANDSOCKET, nullptr, nullptr);
            bcSimulationAddJoint(sim, joint, 0);
            boxes.push_back(body);
            joints.push_back(joint);
            previous = body;
        }
        for (int frame = 0; frame < 60; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    }

    ~ChainWorld()
    {
        for (_TBJoint* joint : joints)
            bcJointDelete(joint);
        for (_TBBody* body : boxes)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(boxGeom, 0);
    }
};

void BM_HangingChainSubStep(benchmark::State& state)
{
    ChainWorld world(int(state.range(0)));
    for (auto _ : state)
        bSimulationSubStep(world.sim, kSubStep, -1, 8, 0);
    benchmark::DoNotOptimize(world.boxes.back()->position);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HangingChainSubStep)->Arg(10)->Arg(100);

void BM_ChainPlainIntegration(benchmark::State& state)
{
    ChainWorld world(int(state.range(0)));
    _TBSimulation* sim = world.sim;
    for (auto _ : state)
        for (_TBBody* body : world.boxes) {
            sim->forceCallback(sim, body, kSubStep);
            bSimulationIntegrate(sim, body, kSubStep, 1);
        }
    benchmark::DoNotOptimize(world.boxes.back()->nextPosition);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChainPlainIntegration)->Arg(10)->Arg(100);

void BM_FastSolverChain(benchmark::State& state)
{
    ChainWorld world(51);
    // The joints between boxes: the first hangs from the world.
    std::vector<_TBJoint*> between(world.joints.begin() + 1, world.joints.end());
    _TBConstraintSolver* solver =
        bcConstraintSolverCreate(nullptr, between.data(), int(between.size()), int(state.range(0)), nullptr);
    for (auto _ : state) {
        world.boxes.back()->velocity[1] += 0.01f;
        bFastConstraintSolveConstraints(solver);
    }
    benchmark::DoNotOptimize(world.boxes.back()->velocity);
    state.counters["band"] = (solver->flags & BFASTSOLVER_BAND) ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
    bcConstraintSolverDelete(solver);
}
BENCHMARK(BM_FastSolverChain)->Arg(0)->Arg(1);

}   // namespace
