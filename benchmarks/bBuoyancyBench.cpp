// The fluid's cost: a simulation step of 200 boxes floating in one buoyancy
// volume against the same step of the same boxes without the fluid (falling
// freely). A step is one frame of 1/60 s in four sub-steps of 1/240 s, as
// the simulation node sets it up; the boxes are kept awake and settled in
// the fluid for two seconds first. Items are boxes stepped once.
#include <benchmark/benchmark.h>

#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bSimulation/bBuoyancy.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kBoxes = 200;

struct FloatingBoxes {
    BenchPlatform platform{128u * 1024 * 1024};
    _TBSimulation* sim = nullptr;
    _TBSimulationSystem* fluid = nullptr;
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}};
    _TBCollisionGeometry* boxGeom = nullptr;
    std::vector<_TBBody*> bodies;

    explicit FloatingBoxes(bool withFluid)
    {
        bInitHeap(nullptr, 64 * 1024 * 1024);
        sim = bcSimulationCreate(nullptr, 8 * kBoxes, int(BSIMCREATE_NEVERSLEEP), nullptr, 0, 8, 0, nullptr, 64,
                                 kBoxes + 1);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, 1.0f / 240);
        const TBVector gravity = {0, -10, 0, 1};
        bcSimulationSetGravity(sim, gravity);
        boxGeom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 1, nullptr, 0);
        for (int i = 0; i < kBoxes; ++i) {
            const TBVector at = {float(i % 20) * 3, 0.2f, float(i / 20) * 3, 1};
            _TBBody* body = bcBodyCreate(nullptr, boxGeom, nullptr, at, nullptr, BBODYFLAG_MOVING, 0, nullptr);
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            bodies.push_back(body);
        }
        if (withFluid) {
            _TBCollisionBox volume = {{30, -10, 15, 1}, {0, 0, 0, 1}, {40, 10, 20, 1}};
            fluid = bcBuoyancyCreate(nullptr, BBODYTYPE_BOX, &volume, 0, 2400, 5.0f / 3, 2, 0.5f, BBUOYANCY_LEVEL,
                                     nullptr);
            bcSimulationAddSystem(sim, fluid, nullptr, nullptr);
            for (int frame = 0; frame < 120; ++frame)
                bcSimulationStep(sim, kFrame, -1, 8, 0);
        }
    }

    ~FloatingBoxes()
    {
        if (fluid) {
            bcSimulationRemoveSystem(sim, fluid);
            bcSystemDelete(fluid);
        }
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        bcSimulationDelete(sim);
        bcCollisionGeometryDelete(boxGeom, 0);
    }
};

void BM_FloatingBoxesStep(benchmark::State& state)
{
    FloatingBoxes world(state.range(0) != 0);
    for (auto _ : state)
        bcSimulationStep(world.sim, kFrame, -1, 8, 0);
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_FloatingBoxesStep)->ArgName("fluid")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}   // namespace
