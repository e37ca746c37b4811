// Tying bodies to animated actors: a body's actor record and its coupling
// flags, and a collision mesh handed to the actor that moves it.
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// The parent node's flag bit a body that follows or is pulled gives back.
constexpr uint32_t BNODEFLAG_COUPLED = 0x2;

bool bIsSystemRoot(const _TBBody* body)
{
    const _TBSimulationSystem* system = body->system;
    return system && system->bodyCount > 0 && system->bodies[0] == body;
}

}   // namespace

void bcBodySetActorData(_TBBody* body, _TBActorInstance* actor, int flags, _TBActorNodeInstance* child,
                        _TBActorNodeInstance* parent)
{
    if (actor) {
        if (!body->actorData) {
            body->actorData = static_cast<_TBBodyActorData*>(bSimAllocate(sizeof(_TBBodyActorData)));
            if (!body->actorData)
                return;
        }
        *body->actorData = {uint32_t(flags), actor, child, parent};
        uint32_t value = uint32_t(flags);
        if (parent)
            value |= (parent->flags & 0x7) << 28;   // the node's bits 0 to 2 as 0x10000000 to 0x40000000
        bcBodySetActorFlags(body, 0xFFFFFFFF, value);
    } else {
        bBodyReleaseActorData(body);
        if (body->simulationEntry)
            body->simulationEntry->actorFlags = 0;
    }
    if (body->simulation)
        bSimulationEnsureBodyPositionInList(body->simulation, body);
}

int bcBodySetActorFlags(_TBBody* body, unsigned mask, unsigned value)
{
    _TBBodyActorData* data = body->actorData;
    if (!data)
        return 0;
    data->flags = (data->flags & ~mask) | (value & mask);
    if (data->flags & BACTORFLAG_FOLLOW) {
        bcBodySetFlags(body, BBODYFLAG_NODISABLE, BBODYFLAG_NODISABLE);
        bcBodyEnable(body, 0);
    }
    if (_TBActorNodeInstance* parent = data->secondNode) {
        if (bIsSystemRoot(body) || (data->flags & (BACTORFLAG_FOLLOW | BACTORFLAG_PULL))) {
            if (data->flags & BACTORFLAG_PARENTFLAG1)
                parent->flags |= BNODEFLAG_COUPLED;
        } else {
            parent->flags &= ~BNODEFLAG_COUPLED;
        }
    }
    if (body->simulationEntry)
        body->simulationEntry->actorFlags = data->flags;
    return 1;
}

void bcCollisionGeometrySetControllingActorInstance(_TBCollisionGeometry* geom, _TBActorInstance* actor)
{
    if (geom->type != BBODYTYPE_MESH || !geom->data.mesh)
        return;
    _TBCollisionMesh* mesh = geom->data.mesh;
    bcCollisionMeshSetControllingActorInstance(mesh, actor);
    if (!actor)   // unbound: nothing to prepare or walk
        return;
    baPrepActorInstance(actor, 1);
    bTraverseCollisionHierarchy(mesh, actor, collisionMeshRecordLastMatrices, nullptr);
    bCollisionGeometryUpdateRadius(geom);
    bCollisionGeometryUpdateVolume(geom);
}
