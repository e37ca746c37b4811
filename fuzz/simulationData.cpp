// Simulation data: the loader over the file, then a system built from what
// it accepts, placed above the floor of a simulation, added to it and
// stepped for a second, a ball falling onto it, switched between its kinds on the way (following
// its nodes, then a rag doll again), taken out and deleted.
#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bString.h"
#include "fuzzSimulation.h"
#include "fuzzSupport.h"

namespace {

constexpr int FZ_SIMULATION_FRAMES = 60;

void fzRunSystem(_TBSimulationSystem* system)
{
    const float at[4] = {1, 2, 3, 1};
    fzWorld world;
    if (!world.Make(1.0f, at))
        return;
    bcSystemSetPosition(system, at, BSYSTEMPOS_ORIGIN, 1, 0);
    bcSimulationAddSystem(world.simulation, system, nullptr, nullptr);
    for (int frame = 0; frame < FZ_SIMULATION_FRAMES; ++frame) {
        if (frame == FZ_SIMULATION_FRAMES / 3)
            bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
        else if (frame == FZ_SIMULATION_FRAMES / 2)
            bcSystemSetAnimType(system, BSYSTEMANIM_RAGDOLL, nullptr);
        world.Step();
    }
    bcSimulationRemoveSystem(world.simulation, system);
    world.Delete();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sim", "SIMD", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSimulationDataByCRC(package, bkStringCRC("fuzz.sim", 0))) {
        auto* simulation = reinterpret_cast<_TBSimulationData*>(loaded);
        // Every body in the simulation, joints kept, as a level's simulated object builds one by default.
        const int flags = BSYSTEMFLAG_KEEPJOINTS | BSYSTEMFLAG_BODIESINSIM;
        if (_TBSimulationSystem* system = bcSystemCreate(nullptr, simulation, flags, 1, nullptr, 0, nullptr, 2)) {
            fzRunSystem(system);
            bcSystemDelete(system);
        }
        bDeleteSimulationData(loaded);
    }
    bkClosePackage(package);
    return 0;
}
