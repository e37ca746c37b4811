// The render geometry a system gives its sphere and capsule bodies when it
// is made to show its shapes: red, translucent, checkered with white.
#include <cstring>

#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

namespace {

// A capsule's render geometry placed by the transform. The generator copies
// what it needs: the records may be locals.
_TBRenderGeometry* bSystemCapsuleRender(float radius, float length, const TBMatrix transform)
{
    _TBRenderCapsuleInfo info = {{255, 0, 0, 127}, radius, length, bSystemRenderSegments,
                                 BRENDERSHAPE_CHECKERED, {255, 255, 255, 127}, {}};
    std::memcpy(info.transform, transform, sizeof info.transform);
    return bcRenderGeometryCreate(nullptr, BRENDERTYPE_CAPSULETRANSFORM, &info, nullptr, 1);
}

}   // namespace

_TBRenderGeometry* bSimulationSystemCreateRenderGeometry(int flags, const _TBCollisionGeometryData* record)
{
    if (!(flags & BSYSTEMFLAG_RENDERSHAPES))
        return nullptr;
    if (record->type == BBODYTYPE_SPHERE) {
        _TBRenderSphereInfo info = {{255, 0, 0, 32}, record->primitive.sphere.radius, bSystemRenderSegments,
                                    BRENDERSHAPE_CHECKERED, {255, 255, 255, 32}};
        return bcRenderGeometryCreate(nullptr, BRENDERTYPE_SPHERE, &info, nullptr, 1);
    }
    if (record->type == BBODYTYPE_CAPSULE) {
        const _TBCollisionCapsule& capsule = record->primitive.capsule;
        // The capsule's turn alone: no translation row.
        TBMatrix turn;
        bmQuatToMatrix(turn, capsule.orientation);
        return bSystemCapsuleRender(capsule.radius, capsule.length, turn);
    }
    return nullptr;
}

_TBRenderGeometry* bSimulationSystemCreateTorsoRenderGeometry(int flags, float radius, float length,
                                                              const float* centre)
{
    if (!(flags & BSYSTEMFLAG_RENDERSHAPES))
        return nullptr;
    TBMatrix moved;
    std::memcpy(moved, bIdentityMatrix, sizeof moved);
    moved[3][0] = centre[0];
    moved[3][1] = centre[1];
    moved[3][2] = centre[2];
    return bSystemCapsuleRender(radius, length, moved);
}
