// Systems: building the demo disc's 10-body rag doll from its loaded data
// (BM_SystemBuild) against loading the data (BM_SystemDataLoad); sub-steps
// of the rag doll lying on a floor with its joints and their fast solver
// (BM_RagdollSubStep) against the same bodies unjoined and without a solver
// (BM_RagdollUnjoinedSubStep); building a body of a capsule turned into
// 1,000, 4,000 and 16,000 spheres (BM_LongCapsuleBuild).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bCollisionLoaders.h"
#include "bKernel/heap/bHeap.h"
#include "simd/simd.h"

namespace {

constexpr float kSubStep = 1.0f / 240;

std::vector<uint8_t> RagdollFile()
{
    std::ifstream in(GULPO_DATA_DIR "/packages/s_generic/SIMD/ragdoll.txt");
    std::stringstream text;
    text << in.rdbuf();
    SimdFile file;
    std::string error;
    simdParseSource(text.str(), &file, &error);
    file.kind = BSIMDATAKIND_GENERIC;
    return simdBuild(file);
}

struct RagdollData {
    BenchPlatform platform;
    std::vector<uint8_t> file = RagdollFile();
    _TBSimulationData* data = nullptr;

    RagdollData()
    {
        bInitHeap(nullptr, 32 * 1024 * 1024);
        data = bBuildSimulationData(file.data(), uint32_t(file.size()), 0);
    }
    ~RagdollData() { bDeleteSimulationData(&data->info); }
};

void BM_SystemDataLoad(benchmark::State& state)
{
    RagdollData world;
    for (auto _ : state) {
        _TBSimulationData* data = bBuildSimulationData(world.file.data(), uint32_t(world.file.size()), 0);
        benchmark::DoNotOptimize(data);
        bDeleteSimulationData(&data->info);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemDataLoad);

void BM_SystemBuild(benchmark::State& state)
{
    RagdollData world;
    for (auto _ : state) {
        _TBSimulationSystem* system = bcSystemCreate(nullptr, world.data, 0, 1, nullptr, 0, nullptr, 1);
        benchmark::DoNotOptimize(system);
        bcSystemDelete(system);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemBuild);

// One body of a capsule turned into spheres, one a diameter along it: the
// time per sphere stays level as their number grows.
void BM_LongCapsuleBuild(benchmark::State& state)
{
    BenchPlatform platform;
    bInitHeap(nullptr, 64 * 1024 * 1024);
    const auto spheres = float(state.range(0));
    SimdFile file;
    file.shapes.push_back(simdCapsule(2, 0.2f, 0.4f * spheres));
    file.shapes.back().flags = BSIMGEOMFLAG_CAPSULESPHERES;
    file.bodies.push_back(SimdBody{});
    const std::vector<uint8_t> bytes = simdBuild(file);
    _TBSimulationData* data = bBuildSimulationData(bytes.data(), uint32_t(bytes.size()), 0);
    for (auto _ : state) {
        _TBSimulationSystem* system = bcSystemCreate(nullptr, data, 0, 1, nullptr, 0, nullptr, 1);
        benchmark::DoNotOptimize(system);
        bcSystemDelete(system);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    bDeleteSimulationData(&data->info);
}
BENCHMARK(BM_LongCapsuleBuild)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The rag doll dropped on a floor and left lying for two seconds; kept awake.
struct RagdollWorld : RagdollData {
    _TBSimulation* sim = nullptr;
    _TBCollisionPlane plane = {{0, 1, 0}, 0};
    _TBCollisionGeometry* floorGeom = nullptr;
    _TBBody* floor = nullptr;
    _TBSimulationSystem* system = nullptr;

    explicit RagdollWorld(bool joined)
    {
        sim = bcSimulationCreate(nullptr, 200, BSIMCREATE_NEVERSLEEP, nullptr, 0, 8, 20, nullptr, -1, 32);
        bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, kSubStep);
        sim->velocityDeadZone = 0;
        floorGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &plane, 0, nullptr, 0);
        floor = bcBodyCreate(nullptr, floorGeom, nullptr, nullptr, nullptr, 0, 0, nullptr);
        bcSimulationAddBody(sim, floor, nullptr, nullptr);
        system = bcSystemCreate(nullptr, data, joined ? 0 : int(BSYSTEMFLAG_RAGDOLLNOJOINTS), 1, nullptr, 0,
                                nullptr, 1);
        bcSystemSetJointSpringFactors(system, 4, 1, 0, 0, 0, 0);
        if (joined)   // unjoined, the solver would still act on the joints that left
            bcSystemSetupFastConstraintSolver(system, 1);
        bcSimulationAddSystem(sim, system, nullptr, nullptr);
        for (int frame = 0; frame < 120; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    }

    ~RagdollWorld()
    {
        bcSystemDelete(system);
        bcBodyDelete(floor, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(floorGeom, 0);
    }
};

void RagdollSubSteps(benchmark::State& state, bool joined)
{
    RagdollWorld world(joined);
    for (auto _ : state)
        bSimulationSubStep(world.sim, kSubStep, -1, 8, 0);
    benchmark::DoNotOptimize(world.system->bodies[0]->position);
    state.counters["joints"] = float(world.sim->jointCount);
    state.SetItemsProcessed(state.iterations());
}

void BM_RagdollSubStep(benchmark::State& state) { RagdollSubSteps(state, true); }
void BM_RagdollUnjoinedSubStep(benchmark::State& state) { RagdollSubSteps(state, false); }
BENCHMARK(BM_RagdollSubStep);
BENCHMARK(BM_RagdollUnjoinedSubStep);

}   // namespace
