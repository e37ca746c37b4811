// Placing a body's geometry in the world: the world copy of its primitive,
// its bounding box and what its collision node is bounded by.
#include "bCollision/bCollide.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// The radius given to the node of a plane, which has no finite extent.
constexpr float BBODY_UNBOUNDED = 1.0e18f;

// out = the point (w taken as 1) placed by m.
void bPlacePoint(float* out, const float* point, const TBMatrix m)
{
    // The local copy also lets out and point be the same array, as the plane case below relies on.
    const TBVector p = {point[0], point[1], point[2], 1.0f};
    bmMatMultiplyVector2(out, m, p);
}

// The placement of a primitive: its offset (when given) first, then the
// body's pose.
void bPlacement(TBMatrix m, TBQuaternion q, const float* position, const float* orientation, const float* offset,
                const float* offsetOrientation)
{
    bmQuatToMatrix(m, orientation);
    // The translation sits in the fourth row, so a point is a row vector multiplied from the left
    // and matrix products apply the left factor first.
    bmVectorSet(m[3], position[0], position[1], position[2], 1.0f);
    if (offset) {
        TBMatrix local;
        bmQuatToMatrix(local, offsetOrientation ? offsetOrientation : bIdentityQuaternion);
        bmVectorSet(local[3], offset[0], offset[1], offset[2], 1.0f);
        bmMatMultiply(m, m, local);   // local . m
    }
    if (offsetOrientation)
        bmQuatMultiply(q, offsetOrientation, orientation);
    else
        bmQuatCopy(q, orientation);
}

// Reads the primitive in its own frame and writes the placed one into the world copy, calling
// itself for the children of a combined geometry. The source is never changed, so repeated placing
// adds up no error.
void bPlacePrimitive(_TBCollisionGeometry* geom, _UBGeometryType world, const TBMatrix m, const TBQuaternion q)
{
    const _UBGeometryType data = geom->data;
    if (const float* position = bPrimitivePosition(geom->type, data)) {
        bPlacePoint(bPrimitivePosition(geom->type, world), position, m);
        TBAxialView from, to;
        // An axial kind may have no orientation, in which case only its position is placed. Boxes
        // are turned separately, and what remains, such as a sphere, needs no turn.
        if (bAxialView(geom->type, data, &from) && from.orientation && bAxialView(geom->type, world, &to))
            bmQuatMultiply(to.orientation, from.orientation, q);
        else if (bUniqueKind(geom->type) == BCOLLUNIQUE_BOX)
            bmQuatMultiply(world.box->orientation, data.box->orientation, q);
        return;
    }
    // An invalid kind becomes the count value, which has no case and so reaches the default
    // message.
    switch (bValidKind(geom->type) ? bUniqueKind(geom->type) : BCOLLUNIQUE_COUNT) {
    case BCOLLUNIQUE_LINE:
        bPlacePoint(world.line->start, data.line->start, m);
        bPlacePoint(world.line->end, data.line->end, m);
        break;
    case BCOLLUNIQUE_TRIANGLE:
        for (int k = 0; k < 3; ++k)
            bPlacePoint(world.triangle->vertex[k], data.triangle->vertex[k], m);
        // A normal is a direction, so only the rotation part applies; the translation would bend
        // it.
        bmMatMultiply33Vector2(world.triangle->normal, m, data.triangle->normal);
        break;
    case BCOLLUNIQUE_PLANE: {
        const _TBCollisionPlane* plane = data.plane;
        TBVector normal = {plane->normal[0], plane->normal[1], plane->normal[2], 1.0f};
        TBVector onPlane;
        // The distance cannot be moved by itself, so a point on the plane is placed and measured
        // along the turned normal. Normal (0,1,0) with distance 2 and a move of 3 along y gives
        // the point (0,5,0) and distance 5; a move along x leaves it at 2.
        bmVectorCMul(onPlane, normal, plane->distance);
        bPlacePoint(onPlane, onPlane, m);
        bmMatMultiply33Vector(m, normal);
        for (int a = 0; a < 3; ++a)
            world.plane->normal[a] = normal[a];
        world.plane->distance = bmVectorDot(normal, onPlane);
        break;
    }
    case BCOLLUNIQUE_AABOX:   // moved, never turned
        for (int a = 0; a < 3; ++a) {
            world.aaBox->min[a] = data.aaBox->min[a] + m[3][a];
            world.aaBox->max[a] = data.aaBox->max[a] + m[3][a];
        }
        break;
    case BCOLLUNIQUE_MESH: {
        const _TBCollisionMesh* source = data.mesh;
        TBQuaternion turned;
        TBVector placed;
        // The mesh's own orientation comes first and the body's after it, the same order as for
        // the other primitives.
        bmQuatMultiply(turned, source->orientation, q);
        bPlacePoint(placed, source->position, m);
        bcCollisionMeshSetOrientation(world.mesh, turned);
        bcCollisionMeshSetPosition(world.mesh, placed);
        break;
    }
    case BCOLLUNIQUE_COMBINED:
        bForEachChild(geom, [&](_TBCollisionGeometry* child, int slot) {
            // A child without data has nothing to place, and its slot in the world copy is left
            // alone.
            if (!child->data.data)
                return;
            const _TBCollisionGeometrySlot& placement = geom->data.slots[slot];
            TBMatrix local, childMatrix;
            TBQuaternion childTurn;
            bmQuatToMatrix(local, placement.orientation);
            bmVectorSet(local[3], placement.position[0], placement.position[1], placement.position[2], 1.0f);
            bmMatMultiply(childMatrix, m, local);   // local . m
            bmQuatMultiply(childTurn, placement.orientation, q);
            // The world copy mirrors the slots, so the same index must be used on both sides.
            bPlacePrimitive(child, world.children[slot], childMatrix, childTurn);
        });
        break;
    // These kinds are listed so that they do not end in the default branch and print its message.
    case BCOLLUNIQUE_BOUNDEDPLANE:   // never moved
    case BCOLLUNIQUE_TRIANGLELIST:
    case BCOLLUNIQUE_USER:
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        break;
    default:
        if (bSimVerbose())
            bPrintError("bBodySetWorldCollisionGeometry: Collision info not updated with position: %d\n",
                        int(geom->type));
        break;
    }
}

// The body's bounding box around its placed geometry.
void bPlaceBounds(_TBBody* body, _TBCollisionGeometry* geom, _UBGeometryType world, const TBMatrix m)
{
    // A user type may supply its own box. If it has no callback, or the callback returns false,
    // the general ways below are used.
    if (geom->type == BBODYTYPE_USERCOLLTYPE && geom->data.user->boundingBox &&
        geom->data.user->boundingBox(body, &body->bounds))
        return;
    // The bounds function reads the world copy, so the primitive must be placed beforehand.
    // Hierarchy meshes and invalid kinds get no function and fall back to the radius.
    const TBCollisionStaticBoundsFunc bounds = bValidKind(geom->type) && !bIsMeshOfKind(geom, BCOLLMESH_HIERARCHY)
                                                   ? bColPrimStaticBoundsList[size_t(bUniqueKind(geom->type))]
                                                   : nullptr;
    if (bounds) {
        bounds(world.data, &body->bounds);
        return;
    }
    // A cube around the placed origin: with x = 4 and radius 1.5 it runs from 2.5 to 5.5.
    const float radius = body->geometry->radius;
    for (int a = 0; a < 3; ++a) {
        body->bounds.min[a] = m[3][a] - radius;
        body->bounds.max[a] = m[3][a] + radius;
    }
    body->bounds.min[3] = body->bounds.max[3] = 1.0f;
}

}   // namespace

// Places the world copy first and builds the bounding box from it afterwards. Without data it
// returns at once and the mark for an outdated box stays set.
void bBodySetWorldCollisionGeometry(_TBBody* body, _TBCollisionGeometry* geom, _UBGeometryType world,
                                    const float* position, const float* orientation, const float* offset,
                                    const float* offsetOrientation)
{
    if (!geom->data.data)
        return;
    // The centre of mass and the centre of rotation always coincide here, so
    // the primitive needs no offset of its own.
    TBMatrix m;
    TBQuaternion q;
    bPlacement(m, q, position, orientation, offset, offsetOrientation);
    bPlacePrimitive(geom, world, m, q);
    // The box is kept only for bodies that carry the flag, and bBodySetNodeBounds tests the same
    // flag before passing it on.
    if (body->flags & BBODYFLAG_AABOUNDINGBOX)
        bPlaceBounds(body, geom, world, m);
    body->state &= ~BBODYSTATE_AABOXNEEDSUPDATE;
}

// Expects a body with geometry. A plane is tested first, so it is bounded by its world plane even
// if the body keeps a box; other bodies hand over the radius, with the box where they have one.
void bBodySetNodeBounds(_TBBody* body)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if (geom->type == BBODYTYPE_PLANE)
        bcCollisionNodeSetBounds(body->collisionNode, BBODY_UNBOUNDED, nullptr, body->worldGeometry.plane);
    else if (body->flags & BBODYFLAG_AABOUNDINGBOX)
        bcCollisionNodeSetBounds(body->collisionNode, geom->radius, &body->bounds, nullptr);
    else
        bcCollisionNodeSetBounds(body->collisionNode, geom->radius, nullptr, nullptr);
}

// The untyped pointer must be a _TBBody. Returns the mesh of the world copy, not the geometry's
// own, and null for anything but a tree mesh.
_TBCollisionMesh* bBodyTreeMesh(void* body)
{
    const auto* owner = static_cast<_TBBody*>(body);
    return bIsMeshOfKind(owner->geometry, BCOLLMESH_TREE) ? owner->worldGeometry.mesh : nullptr;
}
