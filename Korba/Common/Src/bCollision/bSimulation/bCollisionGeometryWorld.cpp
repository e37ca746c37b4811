// World copies: the records a body places its geometry's primitive into.
#include <cstddef>
#include <cstring>

#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Returns true when the kind is invalid, whether or not a message is printed. The format must take
// exactly one int.
bool bReportInvalid(const _TBCollisionGeometry* geom, const char* format)
{
    if (bValidKind(geom->type))
        return false;
    if (bSimVerbose())
        bPrintError(format, int(geom->type));
    return true;
}

// The points of a fresh copy are points: w = 1.
void bMarkPoints(EBBodyType type, _UBGeometryType world)
{
    // This covers the axial kinds, points, spheres and boxes, which have a single position. The
    // switch handles those with several points.
    if (float* position = bPrimitivePosition(type, world)) {
        position[3] = 1.0f;
        return;
    }
    switch (bUniqueKind(type)) {
    case BCOLLUNIQUE_LINE:
        world.line->start[3] = world.line->end[3] = 1.0f;
        break;
    case BCOLLUNIQUE_TRIANGLE:
        for (TBVector& vertex : world.triangle->vertex)
            vertex[3] = 1.0f;
        world.triangle->normal[3] = 1.0f;
        break;
    case BCOLLUNIQUE_AABOX:
        world.aaBox->min[3] = world.aaBox->max[3] = 1.0f;
        break;
    default:
        break;
    }
}

// The copy is an array with one entry per child, indexed by the child's slot. It is made whole or
// not at all: null data means that nothing was kept.
_UBGeometryType bCreateCombinedCopy(_TBCollisionGeometry* geom)
{
    int count = 0;
    bForEachChild(geom, [&count](_TBCollisionGeometry*, int) { ++count; });
    _UBGeometryType world;
    // Room for at least one entry is requested, so a geometry without children does not ask for
    // zero bytes and look like a failure.
    world.data = bSimAllocate(sizeof(_UBGeometryType) * size_t(count > 0 ? count : 1));
    if (!world.data)
        return world;
    bool failed = false;
    bForEachChild(geom, [&](_TBCollisionGeometry* child, int slot) {
        world.children[slot] = bBodyCreateWorldCollisionGeometry(nullptr, child);
        // Null is a failure only for kinds that have a copy of their own; a child that never
        // collides rightly yields null.
        failed |= !world.children[slot].data && bWorldCopySize(child->type) != 0;
    });
    if (failed) {
        // The entries may include records shared with the child geometry, such as triangle lists;
        // the deletion leaves those alone.
        bForEachChild(geom, [&](_TBCollisionGeometry* child, int slot) {
            if (world.children[slot].data)
                bBodyDeleteWorldCollisionGeometry(child, world.children[slot]);
        });
        bkHeapFree(world.data);
        world.data = nullptr;
    }
    return world;
}

void bInitMeshCopy(_TBCollisionMesh* source, _TBCollisionMesh* copy)
{
    // This bit tells who owns the copy's memory, so it is saved before the memcpy can overwrite
    // it. The source's own bit is masked out below for the same reason.
    const uint32_t memory = copy->flags & BCOLLMESHFLAG_CALLERMEMORY;
    // A geometry's own copy of a mesh ends where the world copies' words begin.
    std::memcpy(static_cast<void*>(copy), source, offsetof(_TBCollisionMesh, source));
    copy->flags = (source->flags & ~BCOLLMESHFLAG_CALLERMEMORY) | memory | BCOLLMESHFLAG_FASTLISTS;
    copy->source = source;
    copy->fastList = nullptr;
    copy->fastListCount = 0;
    copy->fastListValidity = nullptr;
    ++source->copyCount;
    // The copies carry the placement from now on.
    const TBVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    // This has to follow the memcpy: resetting the source first would hand the copy the origin in
    // place of the real placement.
    bcCollisionMeshSetPosition(source, origin);
    bcCollisionMeshSetOrientation(source, bIdentityQuaternion);
}

}   // namespace

// Null data can mean an invalid kind, a lack of memory or a kind with nothing to copy;
// bWorldCopySize tells the last apart. Memory passed in must hold at least that many bytes, and is
// ignored for combined geometries and for kinds that share their record.
_UBGeometryType bBodyCreateWorldCollisionGeometry(void* memory, _TBCollisionGeometry* geom)
{
    _UBGeometryType world;
    world.data = nullptr;
    if (bReportInvalid(geom, "bBodyCreateWorldCollisionGeometry: Unsupported type: %d\n"))
        return world;
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
        return geom->data;
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        return world;
    case BCOLLUNIQUE_COMBINED:
        return bCreateCombinedCopy(geom);
    default:
        break;
    }
    const size_t size = size_t(bWorldCopySize(geom->type));
    world.data = memory ? memory : bSimAllocate(size);
    if (!world.data)
        return world;
    // The clearing comes before bMarkPoints, which would otherwise have its w values wiped.
    std::memset(world.data, 0, size);
    bMarkPoints(geom->type, world);
    // bInitMeshCopy later reads this bit back from the copy and keeps it.
    if (geom->type == BBODYTYPE_MESH && memory)
        world.mesh->flags = BCOLLMESHFLAG_CALLERMEMORY;
    return world;
}

// Fills in what placement does not write, such as radii, lengths and half extents. It expects a
// record made by bBodyCreateWorldCollisionGeometry for the same geometry; positions are left to
// the placement.
void bBodyInitWorldCollisionGeometry(_TBCollisionGeometry* geom, _UBGeometryType world)
{
    if (bReportInvalid(geom, "bBodyInitWorldCollisionGeometry: Unsupported type: %d\n"))
        return;
    const _UBGeometryType data = geom->data;
    TBAxialView from, to;
    if (bAxialView(geom->type, data, &from) && bAxialView(geom->type, world, &to)) {
        *to.radius = *from.radius;
        *to.length = *from.length;
        return;
    }
    switch (bUniqueKind(geom->type)) {
    case BCOLLUNIQUE_PLANE:
        *world.plane = *data.plane;
        break;
    case BCOLLUNIQUE_SPHERE:
        world.sphere->radius = data.sphere->radius;
        break;
    case BCOLLUNIQUE_BOX:
        bmVectorCopy(world.box->halfExtents, data.box->halfExtents);
        break;
    case BCOLLUNIQUE_COMBINED:
        // The slots must be the same as when the copy was made, which is why bCanAttach refuses a
        // combined parent that is in use.
        bForEachChild(geom, [&world](_TBCollisionGeometry* child, int slot) {
            bBodyInitWorldCollisionGeometry(child, world.children[slot]);
        });
        break;
    case BCOLLUNIQUE_MESH:
        bInitMeshCopy(data.mesh, world.mesh);
        break;
    default:   // nothing that placement does not write
        break;
    }
}

// The kind and the children are read from the geometry, so it must still exist when its copies are
// deleted.
void bBodyDeleteWorldCollisionGeometry(_TBCollisionGeometry* geom, _UBGeometryType world)
{
    if (bReportInvalid(geom, "bBodyDeleteWorldCollisionGeometry: Unsupported type: %d: Remember to delete bodies "
                             "before deleting the collision geometries\n"))
        return;
    switch (bUniqueKind(geom->type)) {
    // These kinds have either no copy or the geometry's own record, which must outlive the body,
    // so nothing is freed.
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        return;
    case BCOLLUNIQUE_COMBINED:
        // The children's copies go first, because the array that holds their pointers is freed at
        // the end.
        bForEachChild(geom, [&world](_TBCollisionGeometry* child, int slot) {
            bBodyDeleteWorldCollisionGeometry(child, world.children[slot]);
        });
        break;
    case BCOLLUNIQUE_MESH:
        bReleaseMeshCopy(geom);
        break;
    default:
        break;
    }
    bkHeapFree(world.data);
}
