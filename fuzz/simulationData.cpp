// Simulation data: the loader over the file, then a system built from what
// it accepts, placed, switched between its kinds and deleted.
#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sim", "SIMD", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSimulationDataByCRC(package, bkStringCRC("fuzz.sim", 0))) {
        auto* simulation = reinterpret_cast<_TBSimulationData*>(loaded);
        _TBSimulationSystem* system = bcSystemCreate(nullptr, simulation, 0, 1, nullptr, 0, nullptr, 2);
        if (system) {
            const float at[4] = {1, 2, 3, 1};
            bcSystemSetPosition(system, at, BSYSTEMPOS_ORIGIN, 1, 0);
            bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
            bcSystemSetAnimType(system, BSYSTEMANIM_RAGDOLL, nullptr);
            bcSystemDelete(system);
        }
        bDeleteSimulationData(loaded);
    }
    bkClosePackage(package);
    return 0;
}
