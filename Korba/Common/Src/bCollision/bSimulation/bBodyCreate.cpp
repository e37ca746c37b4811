// Making and deleting bodies, taking and dropping their geometry, and the
// single block a body and everything it owns can live in.
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Builds a body around a collision geometry and takes it apart again. Creation clears the record,
// gets it a collision node and an orientation, takes the geometry, and applies the flags last,
// since taking the geometry may change them. Deletion undoes this: the body leaves its simulation,
// drops its geometries and actor record, then its node, and only then the record itself. A body
// and its parts can also share one block; no offsets are stored for it, so the code that fills the
// block and the code that later recognises its parts must agree on one layout.
const TBVector bOrigin = {0.0f, 0.0f, 0.0f, 1.0f};

// The kinds whose bounds are no box worth keeping.
bool bWantsBoundingBox(const _TBCollisionGeometry* geom)
{
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_PLANE:
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_COMBINED:
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        return false;
    default:
        return !bIsMeshOfKind(geom, BCOLLMESH_HIERARCHY);
    }
}

// Whether the kind needs a world copy of its own or shared.
bool bHasWorldCopy(EBBodyType type) { return type != BBODYTYPE_NOCOLLISION && type != BBODYTYPE_ALWAYSCOLLIDE; }

// Needs the body's geometry, node, position and displacement in place, because the node's groups
// depend on the kind of geometry and its placement on the motion. bBodyAddCollisionGeometry calls
// it after the world geometry has been set.
void bPlaceNode(_TBBody* body)
{
    _TBCollisionGeometry* geom = body->geometry;
    _TBCollisionNode* node = body->collisionNode;
    if (geom->type == BBODYTYPE_MESH) {
        bcCollisionNodeSetCollisionGroups(node, 12, 4, 0, 0, 1, 1);
        if (geom->data.mesh->kind == BCOLLMESH_TREE)
            bcCollisionNodeSetFlags(node, BCOLLNODE_TREEMESH, BCOLLNODE_TREEMESH);
    } else {
        bcCollisionNodeSetFlags(node, BCOLLNODE_TREEMESH, 0);
        bcCollisionNodeSetCollisionGroups(node, 12, 8, 0, 0, 1, 1);
    }
    bBodySetNodeBounds(body);
    bcCollisionNodePosition(node, body->position, body->displacement, body->nodeExpansion);
    _TBSimulation* sim = body->simulation;
    // A body outside a simulation has no space to enter, so a newly created one passes through
    // here with its node only prepared.
    if (sim && !(body->flags & BBODYFLAG_NOCOLLISION) && geom->type != BBODYTYPE_NOCOLLISION)
        bcCollisionNodeAdd(sim->collisionSpace, node, node->parent);
}

// Where the parts of a single block lie: the body first, then its geometry,
// the primitive, the world copy, the node and the actor record.
struct TBBlockLayout {
    size_t geomAt, primitiveAt, worldAt, nodeAt, actorAt, size;
};

// Each part starts where the growing size has got to, rounded up to its alignment.
// bcBodyGetSingleMallocArea, bBlockWorldCopy and bBodyActorDataInBlock all rely on this order, so
// a part that is moved or inserted must be followed up in each of them.
TBBlockLayout bBlockLayout(EBBodyType type, bool withActor)
{
    TBBlockLayout layout;
    size_t size = sizeof(_TBBody);
    layout.geomAt = bPlaceInBlock(&size, 1, sizeof(_TBCollisionGeometry), alignof(_TBCollisionGeometry));
    layout.primitiveAt = bPlaceInBlock(&size, 1, size_t(bColSizeList[bUniqueKind(type)]), alignof(std::max_align_t));
    layout.worldAt = bPlaceInBlock(&size, 1, size_t(bWorldCopySize(type)), alignof(std::max_align_t));
    layout.nodeAt = bPlaceInBlock(&size, 1, sizeof(_TBCollisionNode), alignof(_TBCollisionNode));
    // The actor record comes last so that leaving it out shifts none of the other parts.
    layout.actorAt = bPlaceInBlock(&size, 1, withActor ? sizeof(_TBBodyActorData) : 0, alignof(_TBBodyActorData));
    layout.size = size;
    return layout;
}

// The world copy's place in the body's block when the geometry is the one in
// the block (and so of the block's kind), else null: a geometry from
// elsewhere gets a world copy of its own.
void* bBlockWorldCopy(_TBBody* body, const _TBCollisionGeometry* geom)
{
    if (!(body->flags & BBODYFLAG_SINGLEBLOCK) || !bWorldCopySize(geom->type))
        return nullptr;
    // Whether the block was made with an actor record is not known here and does not matter: that
    // record lies behind the world copy, so the offsets used below are the same either way.
    const TBBlockLayout layout = bBlockLayout(geom->type, false);
    const uintptr_t block = reinterpret_cast<uintptr_t>(body);
    if (reinterpret_cast<uintptr_t>(geom) != block + layout.geomAt)
        return nullptr;
    return reinterpret_cast<uint8_t*>(body) + layout.worldAt;
}

}   // namespace

// Drops the body's use of its render geometry, which must not be null. The geometry goes only with
// its last use and only if this body has the delete flag. With two bodies on it, the first release
// takes the count from 2 to 1 and leaves it alone; the second reaches 0 and lets the flag decide.
void bReleaseRenderGeometry(_TBBody* body)
{
    _TBRenderGeometry* render = body->renderGeometry;
    body->renderGeometry = nullptr;
    if (--render->useCount > 0 || !(body->flags & BBODYFLAG_DELETERENDERGEOMWITHBODY))
        return;
    if (bRenderGeometryIsGenerated(render->type))
        bRenderGeometryFreeMesh(render);
    // A record in the caller's memory is marked as deleted instead of freed, as its storage
    // belongs to the caller.
    if (render->flags & BRENDERGEOMFLAG_CALLERMEMORY)
        render->flags |= BRENDERGEOMFLAG_DELETED;
    else
        bkHeapFree(render);
}

// Returns null if the node or the geometry's world copy cannot be made, and then frees the record
// only if it was allocated here. A null position means the origin, a null orientation no rotation,
// and a null geometry gives a body without collision.
_TBBody* bcBodyCreate(_TBBody* body, _TBCollisionGeometry* geom, _TBRenderGeometry* render, const float* position,
                      const float* orientation, int flags, int material, void* userData)
{
    // Who holds the record is what the call says, not the flags (a body made
    // from another's flags must not pass for one in its caller's memory, which
    // deleting it would not free).
    uint32_t stored = uint32_t(flags);
    const bool allocated = !body;
    if (!allocated)
        stored |= BBODYFLAG_CALLERMEMORY;
    else if (!(body = static_cast<_TBBody*>(bSimAllocate(sizeof(_TBBody)))))
        return nullptr;
    else
        stored &= ~uint32_t(BBODYFLAG_CALLERMEMORY | BBODYFLAG_SINGLEBLOCK);
    // A single block's node and actor record stay where they are (its world
    // copy's place follows from the block's layout).
    _TBCollisionNode* node = nullptr;
    _TBBodyActorData* actor = nullptr;
    if (!allocated && (stored & BBODYFLAG_SINGLEBLOCK)) {
        // These two pointers must be read before the record is cleared below, or the parts in the
        // block would be lost. It follows that a caller who passes BBODYFLAG_SINGLEBLOCK must hand
        // over a record whose pointers are already filled in, as bcBodyGetSingleMallocArea leaves
        // them.
        node = body->collisionNode;
        actor = body->actorData;
    }
    *body = _TBBody{};
    body->flags = stored;
    body->actorData = actor;
    if (!(body->collisionNode = bcCollisionNodeInit(node, 0, body))) {
        if (allocated)
            bkHeapFree(body);
        return nullptr;
    }
    bmQuatCopy(body->orientation, orientation ? orientation : bIdentityQuaternion);
    bmQuatCopy(body->lastOrientation, body->orientation);
    bmQuatCopy(body->nextOrientation, body->orientation);
    bBodyComputeMatrices(body);
    body->material = material;
    body->userData = userData;
    // Cleared before the geometry is taken, since bPlaceNode already reads the displacement.
    bZeroVectors({body->force, body->acceleration, body->velocity, body->lastVelocity, body->torque,
                  body->angularAcceleration, body->angularVelocity, body->lastAngularVelocity, body->lastForce,
                  body->lastTorque, body->displacement, body->position, body->lastPosition, body->nextPosition});
    bmQuatCopy(body->actorOrientation, bIdentityQuaternion);
    for (_TBBodyContactSlot& slot : body->contacts)
        slot = {nullptr, -1};
    body->dragCallback = bBodyDefaultDragCoefficient;
    body->gravityScale = 1.0f;
    if (!bBodyAddCollisionGeometry(body, geom, position ? position : bOrigin)) {
        bcCollisionNodeDelete(body->collisionNode);
        if (allocated)
            bkHeapFree(body);
        return nullptr;
    }
    if ((body->renderGeometry = render)) {
        ++render->useCount;
        // An actor drawn for the body starts at the body's place; it is prepared after its
        // position and orientation are set, so that the preparation works from the new values.
        if (render->type == BRENDERTYPE_ACTOR) {
            auto* instance = static_cast<_TBActorInstance*>(render->data);
            bmVectorCopy(instance->position, body->position);
            bmQuatCopy(instance->orientation, body->orientation);
            baPrepActorInstance(instance, 1);
        }
    }
    // The flags are applied afresh, as if the body had none: MOVING gives the
    // geometry its inverse mass and inertia (unless taking the geometry made
    // the body static).
    const uint32_t wanted = body->flags;
    // bcBodySetFlags calls bMakeMoving only when MOVING goes from unset to set, so with the bit
    // left in place the inverse mass would never be worked out.
    body->flags &= ~BBODYFLAG_MOVING;
    bcBodySetFlags(body, 0xFFFFFFFF, wanted);
    bcBodySetMethodFlags(body, 0xFFFFFFFF, 0xFFFF);
    return body;
}

// Deletes the body at once, or after the step if its simulation is in the middle of one.
void bcBodyDelete(_TBBody* body, int)
{
    // While a step runs, the body is only marked to be deleted once it has left. Nothing is
    // released yet and the delete callback has not run, so the caller must not reuse the memory on
    // return.
    if (body->simulation && body->simulation->stepDepth > 0) {
        bSimulationLeaveAfterStep(body->simulation, body, BBODYSTATE_DELETEWHENLEFT);
        return;
    }
    // Called before anything is released, so the callback still sees the whole body and its
    // simulation.
    if (body->deleteCallback)
        body->deleteCallback(body->simulation, body);
    bcBodyEnable(body, 0);
    if (body->simulation)
        bcSimulationRemoveBody(body->simulation, body);
    bBodyRemoveCollisionGeometry(body, nullptr);
    if (body->renderGeometry)
        bReleaseRenderGeometry(body);
    bBodyReleaseActorData(body);   // while the node still tells where the block's record lies
    bcCollisionNodeDelete(body->collisionNode);
    body->collisionNode = nullptr;
    // The user data is given back to the bk heap, so the flag is only for data that was allocated
    // there.
    if (body->flags & BBODYFLAG_DELETEUSERDATAWITHBODY) {
        bkHeapFree(body->userData);
        body->userData = nullptr;
    }
    // A record in the caller's memory, a single block included, stays allocated and is only
    // marked; freeing it is left to its owner.
    if (body->flags & BBODYFLAG_CALLERMEMORY)
        body->state |= BBODYSTATE_DELETED;
    else
        bkHeapFree(body);
}

// Works out where the record would lie from the node's address: the first suitably aligned place
// after the node, just as bBlockLayout puts it. The node must therefore still be attached when
// this is asked.
bool bBodyActorDataInBlock(const _TBBody* body)
{
    const auto start = reinterpret_cast<uintptr_t>(body);
    const auto node = reinterpret_cast<uintptr_t>(body->collisionNode);
    if (!(body->flags & BBODYFLAG_SINGLEBLOCK) || !body->actorData || node <= start)
        return false;
    size_t size = node - start + sizeof(_TBCollisionNode);
    const size_t at = bPlaceInBlock(&size, 1, sizeof(_TBBodyActorData), alignof(_TBBodyActorData));
    return reinterpret_cast<uintptr_t>(body->actorData) == start + at;
}

// A record inside the block cannot be freed by itself, so it is reset and the pointer kept, ready
// for bcBodySetActorData to fill again. A non-null actorData therefore does not prove that the
// body is tied to an actor.
void bBodyReleaseActorData(_TBBody* body)
{
    if (!body->actorData)
        return;
    if (bBodyActorDataInBlock(body)) {
        *body->actorData = _TBBodyActorData{};
    } else {
        bkHeapFree(body->actorData);
        body->actorData = nullptr;
    }
}

// Returns 0 only when the world copy cannot be made, and the body is then unchanged. A geometry
// the body already has is not released here, so it must be removed first.
int bBodyAddCollisionGeometry(_TBBody* body, _TBCollisionGeometry* geom, const float* position)
{
    if (geom) {
        const _UBGeometryType world = bBodyCreateWorldCollisionGeometry(bBlockWorldCopy(body, geom), geom);
        // The two kinds without a world copy legitimately come back with no data, so only the
        // others count as failed.
        if (!world.data && bHasWorldCopy(geom->type))
            return 0;
        body->geometry = geom;
        body->worldGeometry = world;
        if (bIsAxisAligned(geom->type))
            body->flags |= BBODYFLAG_NOROTATION;
        bcBodySetFlags(body, BBODYFLAG_AABOUNDINGBOX, bWantsBoundingBox(geom) ? uint32_t(BBODYFLAG_AABOUNDINGBOX) : 0u);
        ++geom->useCount;
        bBodyInitWorldCollisionGeometry(geom, world);
    } else {
        body->geometry = nullptr;
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
    }
    // The position comes before the world geometry and the node, which are both placed from it.
    // Copying it to lastPosition keeps the placement from looking like motion covered in a step.
    bBodySetPosition(body, position, BBODYPOSREF_ORIGIN, 0);
    bmVectorCopy(body->lastPosition, body->position);
    if (geom) {
        bBodySetWorldCollisionGeometry(body, geom, body->worldGeometry, body->position, body->orientation, nullptr,
                                       nullptr);
        bBodyUpdateWorldSpaceMomentOfInertia(body);
        bPlaceNode(body);
        // Mass and flag are brought into line: a massless geometry makes a moving body static,
        // while a geometry with mass on a static body loses its inverse mass and inertia, so that
        // forces cannot move it.
        if (geom->mass == 0.0f && (body->flags & BBODYFLAG_MOVING)) {
            bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
        } else if (geom->mass != 0.0f && !(body->flags & BBODYFLAG_MOVING)) {
            geom->inverseMass = 0.0f;
            bCopyMatrix(geom->inverseMomentOfInertia, bZeroMatrix);
            bCopyMatrix(body->worldInverseMomentOfInertia, bZeroMatrix);
        }
        bcBodySetFlags(body, BBODYFLAG_NOTHIERARCHY,
                       bIsMeshOfKind(geom, BCOLLMESH_HIERARCHY) ? 0u : uint32_t(BBODYFLAG_NOTHIERARCHY));
    }
    if (body->simulation)
        bSimulationEnsureBodyPositionInList(body->simulation, body);
    return 1;
}

// Passing out hands the geometry to the caller and keeps it from being deleted, whatever the
// body's flags say. With a null out, the geometry is deleted if the body has the flag for it.
void bBodyRemoveCollisionGeometry(_TBBody* body, _TBCollisionGeometry** out)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!geom) {
        if (out)
            *out = nullptr;
        return;
    }
    bcBodyEnable(body, 0);
    if (body->simulation)
        bcSimulationRemoveBodyContacts(body->simulation, body);
    --geom->useCount;
    _TBCollisionNode* node = body->collisionNode;
    // The node leaves the space while its bounds are still valid; they are cleared just after.
    if (node->space)
        bcCollisionNodeRemove(node->space, node);
    // The node's box and plane lie in what goes now.
    bcCollisionNodeSetBounds(node, 0.0f, nullptr, nullptr);
    // A world copy inside the block has no allocation of its own to free, but a mesh there still
    // has its mesh copy to release.
    if (!bBlockWorldCopy(body, geom))
        bBodyDeleteWorldCollisionGeometry(geom, body->worldGeometry);
    else if (geom->type == BBODYTYPE_MESH)
        bReleaseMeshCopy(geom);
    body->worldGeometry.data = nullptr;
    if (out)
        *out = geom;
    else if (body->flags & BBODYFLAG_DELETECOLLISIONGEOMWITHBODY)
        bcCollisionGeometryDelete(geom, 0);
    body->geometry = nullptr;
}

// Allocates one block for a body of the given kind and points the outputs into it. Returns the
// block's size, or 0 with the outputs null. The caller then fills in the geometry and passes the
// body to bcBodyCreate with BBODYFLAG_SINGLEBLOCK.
int bcBodyGetSingleMallocArea(EBBodyType type, _TBBody** body, _TBCollisionGeometry** geom, void** primitive,
                              int* primitiveSize, int withActor)
{
    *body = nullptr;
    *geom = nullptr;
    *primitive = nullptr;
    *primitiveSize = 0;
    // A negative table entry marks a kind that cannot have a block; cast to size_t in bBlockLayout
    // it would become a huge size.
    if (!bValidKind(type) || bColSizeList[bUniqueKind(type)] < 0)
        return 0;
    const TBBlockLayout layout = bBlockLayout(type, withActor);
    auto* block = static_cast<uint8_t*>(bSimAllocate(layout.size));
    if (!block)
        return 0;
    std::memset(block, 0, layout.size);
    const int recordSize = bColSizeList[bUniqueKind(type)];
    *body = reinterpret_cast<_TBBody*>(block);
    *geom = reinterpret_cast<_TBCollisionGeometry*>(block + layout.geomAt);
    *primitive = recordSize ? block + layout.primitiveAt : nullptr;
    *primitiveSize = recordSize;
    (*body)->worldGeometry.data = bWorldCopySize(type) ? block + layout.worldAt : nullptr;
    (*body)->collisionNode = reinterpret_cast<_TBCollisionNode*>(block + layout.nodeAt);
    (*body)->actorData = withActor ? reinterpret_cast<_TBBodyActorData*>(block + layout.actorAt) : nullptr;
    return int(layout.size);
}
