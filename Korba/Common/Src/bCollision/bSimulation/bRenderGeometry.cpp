// Render geometry records: the caller's data as it is, an actor instance
// prepared for drawing, or a sphere or capsule mesh made here.
#include "bCollision/bSimulation/bRenderGeometry.h"

#include <cstring>

#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Makes a generated mesh with the alternate colour standing in for
// bColDrawColour, which is left as it was.
template <class Make>
void* bMakeCheckered(const int32_t alternate[4], Make make)
{
    // Three values are saved and replaced; the alternate colour's fourth is never read.
    int32_t saved[3];
    std::memcpy(saved, bColDrawColour, sizeof saved);
    std::memcpy(bColDrawColour, alternate, sizeof saved);
    // The mesh must be made between the two copies, because the generators read bColDrawColour
    // while they run.
    void* mesh = make();
    std::memcpy(bColDrawColour, saved, sizeof saved);
    return mesh;
}

}   // namespace

_TBRenderGeometry* bcRenderGeometryCreate(_TBRenderGeometry* render, EBRenderType type, void* data, void* userData,
                                          int flags)
{
    if (!render) {
        render = static_cast<_TBRenderGeometry*>(bSimAllocate(sizeof(_TBRenderGeometry)));
        if (!render)
            return nullptr;
        render->flags = uint32_t(flags);
    } else {
        // The flags are assigned, not merged, so a reused record loses old marks such as
        // BRENDERGEOMFLAG_DELETED unless the caller passes them in.
        render->flags = uint32_t(flags) | BRENDERGEOMFLAG_CALLERMEMORY;
    }
    render->userData = userData;
    render->useCount = 0;
    render->type = type;
    // This is final for the collision, actor and user kinds; the generated kinds replace it below
    // with their mesh.
    render->data = data;
    if (type == BRENDERTYPE_SPHERE) {
        const auto* info = static_cast<const _TBRenderSphereInfo*>(data);
        // The info is read only during this call, so the record keeps no pointer to it. If the
        // mesh cannot be allocated, data becomes null and the record is still returned.
        render->data = bMakeCheckered(info->alternateColour, [info] {
            return bcCreateSphere(0.0f, 0.0f, 0.0f, info->radius, info->segments, info->colour[0], info->colour[1],
                                  info->colour[2], info->colour[3], info->options);
        });
    } else if (type == BRENDERTYPE_CAPSULE || type == BRENDERTYPE_CAPSULETRANSFORM) {
        const auto* info = static_cast<const _TBRenderCapsuleInfo*>(data);
        // A plain capsule ignores the info's transform, so that field need not be filled in for
        // it.
        const float(*transform)[4] = type == BRENDERTYPE_CAPSULETRANSFORM ? info->transform : nullptr;
        render->data = bMakeCheckered(info->alternateColour, [info, transform] {
            return bcCreateCapsule(0.0f, 0.0f, 0.0f, info->radius, info->length, info->segments, info->colour[0],
                                   info->colour[1], info->colour[2], info->colour[3], info->options, transform);
        });
    } else if (type == BRENDERTYPE_ACTOR) {
        baPrepActorInstance(static_cast<_TBActorInstance*>(data), 1);
    }
    return render;
}

void bRenderGeometryFreeMesh(_TBRenderGeometry* render)
{
    // Header and vertices share one block, so one free releases both. Call this for generated
    // kinds only, since the data of the others belongs to the caller.
    bkHeapFree(render->data);
    render->data = nullptr;
}
