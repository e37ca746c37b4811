// Making a geometry: per kind, the centre of mass, the primitive made
// relative to it and the inertia tensor about it; and deleting one.
#include <cmath>

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Only x, y and z are moved; w keeps whatever value the record had.
void bMakeRelative(float* point, const float* centre)
{
    for (int a = 0; a < 3; ++a)
        point[a] -= centre[a];
}

// The w of the given centre is ignored and 1 is stored, so callers may pass a sum or a raw
// primitive point.
void bSetCentre(_TBCollisionGeometry* geom, const float* centre)
{
    bmVectorSet(geom->centreOfMass, centre[0], centre[1], centre[2], 1.0f);
}

// The centre of mass midway between two stored points, which are made
// relative to it; span receives the second less the first.
void bCentreBetween(_TBCollisionGeometry* geom, float* first, float* second, float* span)
{
    // The midpoint is kept in a local, because both points are overwritten below. With first at x
    // = 2 and second at x = 6, the centre is 4, span is 4 and the points become -2 and 2.
    TBVector centre;
    bmVectorLerp(centre, first, second, 0.5f);
    bmVectorSub(span, second, first);
    bSetCentre(geom, centre);
    bMakeRelative(first, centre);
    bMakeRelative(second, centre);
}

// Stores the kind's tensor for the geometry's mass, turned into the geometry
// frame when the primitive has an orientation.
void bStoreTensor(_TBCollisionGeometry* geom, EBBodyType kind, float a, float b, float d, int axisY,
                  const float* orientation = nullptr)
{
    // The mass is read from the geometry, so it has to be stored before this is called. What a, b
    // and d mean depends on the kind: a radius and a length for the axial kinds, three full edges
    // for the boxes.
    TBMatrix tensor;
    bCopyMatrix(tensor, bZeroMatrix);
    bmSetMomentOfInertia(tensor, kind, geom->mass, a, b, d, axisY);
    if (orientation) {
        TBMatrix rotation, inverse;
        bmQuatToMatrix(rotation, orientation);
        // A rotation whose diagonal is all ones is the identity, so there is nothing to turn.
        // Should the matrix have no inverse, the tensor is stored unturned.
        if ((rotation[0][0] != 1.0f || rotation[1][1] != 1.0f || rotation[2][2] != 1.0f) &&
            bmMatInverse(inverse, rotation))
            bTurnTensor(tensor, tensor, rotation, inverse);
    }
    bcCollisionGeometrySetMomentOfInertia(geom, tensor);
}

// A zero matrix counts as diagonal with equal moments, so the setter flags it constant and gives
// it a zero inverse, without dividing by zero.
void bStoreZeroTensor(_TBCollisionGeometry* geom) { bcCollisionGeometrySetMomentOfInertia(geom, bZeroMatrix); }

// The view holds pointers into the primitive, so moving view.base below rewrites the primitive's
// own base. With no orientation, base (1, 0, 0) and length 4 give the centre (1, 2, 0) and leave
// the base at (0, -2, 0).
void bCreateAxial(_TBCollisionGeometry* geom, const TBAxialView& view)
{
    // The centre of mass halfway up the axis.
    TBVector centre = {0.0f, *view.length * 0.5f, 0.0f, 1.0f};
    // In exact arithmetic this is still half the length: length 4 and radius 1 give (2 + 1) - 1 =
    // 2. In floats, adding and removing the radius can round the last bits, so shortening the
    // expression may change the stored centre slightly.
    if (bUniqueKind(geom->type) == BCOLLUNIQUE_AACAPSULE)
        centre[1] = (*view.length * 0.5f + *view.radius) - *view.radius;
    // Only the offset up the axis is turned. The base is already in the geometry frame and is
    // added afterwards; adding it first would swing it round the origin.
    if (view.orientation) {
        TBMatrix rotation;
        bmQuatToMatrix(rotation, view.orientation);
        bmMatMultiply33Vector(rotation, centre);
    }
    bmVectorAdd(centre, view.base);
    bSetCentre(geom, centre);
    bMakeRelative(view.base, centre);
    bStoreTensor(geom, geom->type, *view.radius, *view.length, 0.0f, 1, view.orientation);
}

void bCreateMesh(_TBCollisionGeometry* geom)
{
    // Grid and tree meshes bring their own tensor and centre. The others get the tensor of a
    // sphere around their bounds, taken from the actor for a hierarchy that has one and from the
    // mesh itself otherwise.
    _TBCollisionMesh* mesh = geom->data.mesh;
    TBVector extent;
    if (mesh->kind == BCOLLMESH_HIERARCHY && mesh->actorInstance) {
        _TBActorInstance* actor = mesh->actorInstance;
        baPrepActorInstance(actor, 1);
        bTraverseCollisionHierarchy(mesh, actor, collisionMeshRecordLastMatrices, nullptr);
        for (int a = 0; a < 3; ++a)
            extent[a] = actor->boundsMax[a] - actor->boundsMin[a];
    } else {
        bmVectorSub(extent, mesh->boundsMax, mesh->boundsMin);
    }
    // The centre of mass of a mesh is the origin of its frame. Bounds that lie off the origin do
    // not shift it.
    bmVectorZero(geom->centreOfMass);
    if (mesh->kind == BCOLLMESH_GRID || mesh->kind == BCOLLMESH_TREE) {
        // The writer's tensor about the writer's centre of mass, whatever the
        // mass; the mesh is moved so that that centre is the origin.
        bcCollisionGeometrySetMomentOfInertia(geom, mesh->inertia);
        // A stored centre of (1, 2, 3) places the mesh at (-1, -2, -3), which brings that centre
        // to the origin set above.
        const TBVector placement = {-mesh->centreOfMass[0], -mesh->centreOfMass[1], -mesh->centreOfMass[2], 1.0f};
        bcCollisionMeshSetPosition(mesh, placement);
    } else {
        // The radius is half the diagonal of the bounds: an extent of (2, 4, 4) has length 6 and
        // gives 3.
        bStoreTensor(geom, BBODYTYPE_SPHERE, bmVectorLen(extent) * 0.5f, 0.0f, 0.0f, 0);
    }
}

// The centre is the mean of the vertices, and the tensor is that of a sphere about it reaching the
// furthest vertex. For (0, 0, 0), (3, 0, 0) and (0, 3, 0) the centre is (1, 1, 0) and the radius
// is the square root of 5, about 2.236.
void bCreateTriangle(_TBCollisionGeometry* geom)
{
    _TBCollisionTriangle* triangle = geom->data.triangle;
    TBVector centre = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const TBVector& vertex : triangle->vertex)
        bmVectorAdd(centre, vertex);
    bmVectorCDiv(centre, centre, 3.0f);
    bSetCentre(geom, centre);
    float radius = 0.0f;
    // Each vertex has to be made relative before it is measured, since the radius counts from the
    // centre and not from the origin.
    for (TBVector& vertex : triangle->vertex) {
        bMakeRelative(vertex, centre);
        radius = std::fmax(radius, bmVectorLen(vertex));
    }
    bStoreTensor(geom, BBODYTYPE_SPHERE, radius, 0.0f, 0.0f, 0);
}

// Step 3 of creation: the centre of mass, the relative primitive and the
// tensor of the kind.
void bCreateKind(_TBCollisionGeometry* geom)
{
    // This copies the pointer and not the record, so the cases below move the primitive itself. A
    // caller who did not ask for a copy finds its own record changed.
    const _UBGeometryType data = geom->data;
    TBAxialView axial;
    // The cylinders, capsules and cones are all dealt with here, which is why the switch has no
    // cases for them.
    if (bAxialView(geom->type, data, &axial)) {
        bCreateAxial(geom, axial);
        return;
    }
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_POINT:
        // The position is copied out before it is made relative, which leaves it at zero. Swapping
        // the two lines would lose it.
        bmVectorCopy(geom->centreOfMass, data.point->position);
        bMakeRelative(data.point->position, geom->centreOfMass);
        bStoreTensor(geom, BBODYTYPE_POINT, 0.0f, 0.0f, 0.0f, 0);
        break;
    case BCOLLUNIQUE_LINE: {
        TBVector along;
        bCentreBetween(geom, data.line->start, data.line->end, along);
        // The flag is 1 when the line runs along y alone. From (0, 1, 0) to (0, 5, 0) the span is
        // (0, 4, 0), so the length is 4 and the flag 1; a line of no length gets 1 too.
        const int axisY = along[0] == 0.0f && along[2] == 0.0f;
        bStoreTensor(geom, BBODYTYPE_LINE, bmVectorLen(along), 0.0f, 0.0f, axisY);
        break;
    }
    case BCOLLUNIQUE_TRIANGLE:
        bCreateTriangle(geom);
        break;
    case BCOLLUNIQUE_PLANE:
        // The centre of mass stays at the origin set by the caller, and the plane's record is not
        // changed.
        bStoreZeroTensor(geom);
        break;
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST:
        // Both kinds are read through data.triangleList. Their records are not made relative, and
        // the centre of mass stays at the origin.
        bStoreTensor(geom, BBODYTYPE_SPHERE, data.triangleList->radius * 0.5f, 0.0f, 0.0f, 0);
        break;
    case BCOLLUNIQUE_MESH:
        bCreateMesh(geom);
        break;
    case BCOLLUNIQUE_AABOX: {
        TBVector extent;
        // The extent holds full edge lengths, while min and max end up as opposite corners about
        // the origin.
        bCentreBetween(geom, data.aaBox->min, data.aaBox->max, extent);
        bStoreTensor(geom, geom->type, extent[0], extent[1], extent[2], 0);
        break;
    }
    case BCOLLUNIQUE_BOX: {
        _TBCollisionBox* box = data.box;
        bSetCentre(geom, box->centre);
        bMakeRelative(box->centre, geom->centreOfMass);
        // The half extents are doubled so that both box kinds hand over full edges: a half extent
        // of 1.5 goes in as 3.
        bStoreTensor(geom, geom->type, 2.0f * box->halfExtents[0], 2.0f * box->halfExtents[1],
                     2.0f * box->halfExtents[2], 0, box->orientation);
        break;
    }
    case BCOLLUNIQUE_SPHERE:
        bSetCentre(geom, data.sphere->centre);
        bMakeRelative(data.sphere->centre, geom->centreOfMass);
        bStoreTensor(geom, geom->type, data.sphere->radius, 0.0f, 0.0f, 0);
        break;
    case BCOLLUNIQUE_USER: {
        TBMatrix tensor;
        // Without a callback the tensor stays zero. With one, the matrix is zero on entry, so
        // entries the callback does not write count as zero.
        bCopyMatrix(tensor, bZeroMatrix);
        if (data.user->massProperties)
            data.user->massProperties(data.user->userValue, tensor, geom->mass);
        bcCollisionGeometrySetMomentOfInertia(geom, tensor);
        break;
    }
    default:   // no collision, always collide
        bStoreTensor(geom, BBODYTYPE_POINT, 0.0f, 0.0f, 0.0f, 0);
        break;
    }
}

}   // namespace

// Returns null for an unsupported kind or when memory runs out. With geom null the record comes
// from the heap; otherwise the caller's memory is filled in. The primitive is then moved to lie
// relative to its centre of mass, so the same record must not be expected to keep its place.
_TBCollisionGeometry* bcCollisionGeometryCreate(_TBCollisionGeometry* geom, EBBodyType type, void* primitive,
                                                float mass, void* userData, int flags)
{
    // This check comes first because the kind is used below as an index into bColSizeList.
    if (!bValidKind(type)) {
        if (bSimVerbose())
            bPrintError("bcCollisionGeometryCreate: Unsupported type: %d\n", int(type));
        return nullptr;
    }
    void* copy = nullptr;
    if (flags & BCOLGEOMFLAG_MAKECOPYOFDATA) {
        const int size = bColSizeList[bUniqueKind(type)];
        // A negative size marks a kind whose record cannot be copied. A size of zero is accepted,
        // and the geometry then holds a null primitive.
        if (size < 0) {
            if (bSimVerbose())
                bPrintError("bcCollisionGeometryCreate: Unsupported primitive type for BCOLGEOMFLAG_MAKECOPYOFDATA: %d\n",
                            int(type));
            return nullptr;
        }
        if (size > 0) {
            if (!(copy = bSimAllocate(size_t(size))))
                return nullptr;
            std::memcpy(copy, primitive, size_t(size));
        }
        primitive = copy;
    }
    // Combined geometries are made by bcCollisionGeometryAttach, which also sets up their slots
    // and ring.
    if (type == BBODYTYPE_COMBINED) {
        if (bSimVerbose())
            bPrintError("bcCollisionGeometryCreate: Unsupported type: %d\n", int(type));
        return nullptr;
    }
    uint32_t stored = uint32_t(flags);
    if (geom) {
        // The deletion reads this flag to know that the record must not go back to the heap.
        stored |= BCOLGEOMFLAG_CALLERMEMORY;
    } else if (!(geom = static_cast<_TBCollisionGeometry*>(bSimAllocate(sizeof(_TBCollisionGeometry))))) {
        bkHeapFree(copy);
        return nullptr;
    }
    *geom = _TBCollisionGeometry{};
    // The flags go in after the record is cleared and before bCreateKind, whose tensor setter
    // changes bits in them.
    geom->flags = stored;
    geom->type = type;
    geom->data.data = primitive;
    geom->userData = userData;
    // The mass has to be in place before bCreateKind, which works out the tensor from it.
    geom->mass = mass;
    // A mass of zero gets an inverse of zero and not infinity; a mass of 2 gets 0.5.
    geom->inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    // This is the centre for the kinds that set none of their own, such as planes, triangle lists
    // and user geometries.
    bmVectorZero(geom->centreOfMass);
    bCreateKind(geom);
    bmVectorCopy(geom->centreOfGeometry, geom->centreOfMass);
    geom->centreOfGeometry[3] = 1.0f;
    bCollisionGeometryUpdateRadius(geom);
    bCollisionGeometryUpdateVolume(geom);
    bmVectorCopy(geom->centreOfRotation, geom->centreOfMass);
    return geom;
}

// A geometry still counted by a body or a parent is left whole, so users have to go first. The
// second argument is not used.
void bcCollisionGeometryDelete(_TBCollisionGeometry* geom, int)
{
    if (geom->useCount > 0) {
        if (bSimVerbose())
            bPrintError("bcCollisionGeometryDelete: Geometry still used by %d bodies or parents\n",
                        int(geom->useCount));
        return;
    }
    if (geom->type == BBODYTYPE_COMBINED) {
        const bool deleteChildren = geom->flags & BCOLGEOMFLAG_DELETEATTACHEDGEOMS;
        // The walk must have read the next link before it calls this, because the links are
        // cleared here and the child may be freed.
        bForEachChild(geom, [deleteChildren](_TBCollisionGeometry* child, int) {
            // A child left alive no longer links into the freed ring.
            child->prev = child->next = nullptr;
            // The parent's count has to be dropped before the child is deleted, or the call below
            // would refuse it. A child with other users survives that call.
            --child->useCount;
            if (deleteChildren)
                bcCollisionGeometryDelete(child, 0);
        });
        // The slots and the ring head, which geom->next points to, are freed only after the walk
        // over the children.
        bSlotsFree(geom->data.slots);
        bkHeapFree(geom->next);
    } else if (geom->flags & BCOLGEOMFLAG_DELETEDATAWITHGEOM) {
        bkHeapFree(geom->data.data);
    }
    // A record in the caller's memory is only marked as deleted and stays readable.
    if (geom->flags & BCOLGEOMFLAG_CALLERMEMORY)
        geom->flags |= BCOLGEOMFLAG_DELETED;
    else
        bkHeapFree(geom);
}
