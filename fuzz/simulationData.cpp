// Simulation data: the loader over the file, then a system built from what
// it accepts, placed, switched between its kinds and deleted.
#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

namespace {

// Capsules turned into spheres make one sphere per diameter of length, each
// attached in time growing with those before: a capsule of millions of
// diameters is a cost the data asks for, not a fault, and is left out.
bool bReasonable(const _TBSimulationData* data)
{
    for (int i = 0; i < data->geometryCount; ++i) {
        const _TBCollisionGeometryData& shape = data->geometries[i];
        if (!(shape.flags & BSIMGEOMFLAG_CAPSULESPHERES) || shape.type < 16 || shape.type > 19)
            continue;
        const float* words = reinterpret_cast<const float*>(shape.primitive.bytes);
        const bool aligned = shape.type < 18;   // an axis-aligned capsule has no orientation
        const float radius = words[aligned ? 4 : 8], length = words[aligned ? 5 : 9];
        if (!(length <= 64.0f * radius))
            return false;
    }
    return true;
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
        _TBSimulationSystem* system =
            bReasonable(simulation) ? bcSystemCreate(nullptr, simulation, 0, 1, nullptr, 0, nullptr, 2) : nullptr;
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
