// The render geometry a system gives its sphere and capsule bodies when it
// is made to show its shapes: red, translucent, checkered with white.
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMathsQuat.h"

_TBRenderGeometry* bSimulationSystemCreateRenderGeometry(int flags, const _TBCollisionGeometryData* record)
{
    if (!(flags & BSYSTEMFLAG_RENDERSHAPES))
        return nullptr;
    // The generator copies what it needs: the records may be locals.
    if (record->type == BBODYTYPE_SPHERE) {
        _TBRenderSphereInfo info = {{255, 0, 0, 32}, record->primitive.sphere.radius, bSystemRenderSegments,
                                    BRENDERSHAPE_CHECKERED, {255, 255, 255, 32}};
        return bcRenderGeometryCreate(nullptr, BRENDERTYPE_SPHERE, &info, nullptr, 1);
    }
    if (record->type == BBODYTYPE_CAPSULE) {
        const _TBCollisionCapsule& capsule = record->primitive.capsule;
        _TBRenderCapsuleInfo info = {{255, 0, 0, 127}, capsule.radius, capsule.length, bSystemRenderSegments,
                                     BRENDERSHAPE_CHECKERED, {255, 255, 255, 127}, {}};
        // The capsule's turn alone: no translation row.
        bmQuatToMatrix(info.transform, capsule.orientation);
        return bcRenderGeometryCreate(nullptr, BRENDERTYPE_CAPSULETRANSFORM, &info, nullptr, 1);
    }
    return nullptr;
}
