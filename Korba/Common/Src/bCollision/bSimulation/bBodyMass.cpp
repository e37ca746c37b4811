// A body's mass properties: its tensor in body or world space, scaling it,
// shifting the centre of mass or the collision shape, scaling the body.
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Accepts the body and world spaces alone. For other values it returns false, printing the
// caller's name and the value when the simulation is verbose, so callers can leave before they
// change the body.
bool bKnownSpace(EBBodySpaceRefType space, const char* function)
{
    if (space == BBODYSPACE_BODY || space == BBODYSPACE_WORLD)
        return true;
    if (bSimVerbose())
        bPrintError("%s: unsupported space reference type %d\n", function, int(space));
    return false;
}

void bAddToPoint(float* point, const float* offset)
{
    for (int a = 0; a < 3; ++a)
        point[a] += offset[a];
}

void bSubtractFromPoint(float* point, const float* offset)
{
    for (int a = 0; a < 3; ++a)
        point[a] -= offset[a];
}

// Moves the primitive by -shift; false (with a message, nothing moved) for
// the kinds whose mass cannot shift.
bool bShiftPrimitive(_TBCollisionGeometry* geom, const float* shift)
{
    const _UBGeometryType data = geom->data;
    // Kinds that keep a single position are handled here without a case of their own. The kind is
    // checked first because the lookup takes it as a valid one.
    if (bValidKind(geom->type)) {
        if (float* position = bPrimitivePosition(geom->type, data)) {
            bSubtractFromPoint(position, shift);
            return true;
        }
    }
    // An invalid kind is switched on as the user kind, which has no case below and so ends in the
    // default branch with its message.
    switch (bValidKind(geom->type) ? bUniqueKind(geom->type) : BCOLLUNIQUE_USER) {
    case BCOLLUNIQUE_LINE:
        bSubtractFromPoint(data.line->start, shift);
        bSubtractFromPoint(data.line->end, shift);
        return true;
    case BCOLLUNIQUE_AABOX:
        bSubtractFromPoint(data.aaBox->min, shift);
        bSubtractFromPoint(data.aaBox->max, shift);
        return true;
    case BCOLLUNIQUE_TRIANGLE:
        for (TBVector& vertex : data.triangle->vertex)
            bSubtractFromPoint(vertex, shift);
        return true;
    case BCOLLUNIQUE_COMBINED:
        // Only the slot positions move. The children's own data stays as it is, so their
        // arrangement relative to each other is kept.
        bForEachChild(geom, [&](_TBCollisionGeometry*, int slot) { bSubtractFromPoint(data.slots[slot].position, shift); });
        return true;
    case BCOLLUNIQUE_MESH: {
        TBVector placement;
        bmVectorCopy(placement, data.mesh->position);
        bSubtractFromPoint(placement, shift);
        bcCollisionMeshSetPosition(data.mesh, placement);
        return true;
    }
    // There is no shape to move, yet the answer is true so that bcBodyAdjustCentreOfMass goes on
    // to change mass, tensor and position.
    case BCOLLUNIQUE_NOCOLLISION:
    case BCOLLUNIQUE_ALWAYSCOLLIDE:
        return true;
    case BCOLLUNIQUE_PLANE:
    case BCOLLUNIQUE_BOUNDEDPLANE:
    case BCOLLUNIQUE_TRIANGLELIST:
        if (bSimVerbose())
            bPrintError("bcBodySetCentreOfMass: This type is static and cannot shift its mass : %d\n",
                        int(geom->type));
        return false;
    default:
        if (bSimVerbose())
            bPrintError("bcBodySetCentreOfMass: This type is not yet implemented here : %d\n", int(geom->type));
        return false;
    }
}

// A combined geometry can be scaled only if each of its children can. With no children the answer
// stays true.
bool bScalable(const _TBCollisionGeometry* geom)
{
    if (geom->type != BBODYTYPE_COMBINED)
        return bCheckScalable(geom->type);
    bool scalable = true;
    bForEachChild(geom, [&scalable](const _TBCollisionGeometry* child, int) {
        scalable = scalable && bCheckScalable(child->type);
    });
    return scalable;
}

}   // namespace

// Leaves out untouched when the body has no geometry or the space is unknown, so a caller must not
// rely on it being filled. The stored tensor is in body space; for world space it is turned by the
// body's current matrices.
void bcBodyGetMomentOfInertia(const _TBBody* body, float (*out)[4], EBBodySpaceRefType space)
{
    if (!body->geometry || (space != BBODYSPACE_BODY && space != BBODYSPACE_WORLD))
        return;
    TBMatrix tensor;
    bcCollisionGeometryGetMomentOfInertia(body->geometry, tensor);
    if (space == BBODYSPACE_BODY)
        bCopyMatrix(out, tensor);
    else
        bTurnTensor(out, tensor, body->orientationMatrix, body->inverseOrientationMatrix);
}

// The reverse of the getter: a world tensor is turned with the two matrices swapped, which brings
// it back into body space, the only form the geometry stores. An unknown space changes nothing.
void bcBodySetMomentOfInertia(_TBBody* body, const float (*inertia)[4], EBBodySpaceRefType space)
{
    if (!body->geometry)
        return;
    if (space == BBODYSPACE_BODY) {
        bcCollisionGeometrySetMomentOfInertia(body->geometry, inertia);
    } else if (space == BBODYSPACE_WORLD) {
        TBMatrix tensor;
        bTurnTensor(tensor, inertia, body->inverseOrientationMatrix, body->orientationMatrix);
        bcCollisionGeometrySetMomentOfInertia(body->geometry, tensor);
    } else {
        return;
    }
    // The inverse tensor in world space is derived from the stored one, so it has to be refreshed
    // after each change or the angular response would use old values.
    bBodyUpdateWorldSpaceMomentOfInertia(body);
}

// Scales the body-space tensor per axis. Diagonal entries take their own factor, the others the
// product of two square roots, which keeps the tensor symmetric. With factors 4, 9, 1 entry [0][0]
// grows by 4 and [0][1] by 2 * 3 = 6.
void bcBodyScaleMomentOfInertia(_TBBody* body, float* scale)
{
    if (!body->geometry)
        return;
    TBMatrix tensor;
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    // Three equal factors are applied directly, so uniform scaling does not pick up the error of
    // the approximate square root.
    const bool even = scale[0] == scale[1] && scale[1] == scale[2];
    const float root[3] = {bmSqrtApprox(scale[0]), bmSqrtApprox(scale[1]), bmSqrtApprox(scale[2])};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tensor[i][j] *= even ? scale[0] : i == j ? scale[i] : root[i] * root[j];
    bcBodySetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
}

// Moves the centre of mass while the shape stays where it is in the world: the primitive goes by
// -shift in the body's frame and the body by +shift. An unrotated body at x = 5 with a sphere at 0
// and a shift of 1 ends at x = 6 with the sphere at -1, still 5 in the world.
void bcBodyAdjustCentreOfMass(_TBBody* body, const float* shift, float mass, const float (*inertia)[4],
                              int adjustJoints, EBBodySpaceRefType space)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!bKnownSpace(space, "bcBodyAdjustCentreOfMass") || !geom)
        return;
    TBVector s;
    bmVectorCopy(s, shift);
    // Primitive, centres and tensor are all kept in the body's frame, so a world shift is turned
    // into it once, here.
    if (space == BBODYSPACE_WORLD)
        bmMatMultiply33Vector(body->inverseOrientationMatrix, s);
    // This comes before any other change, so a kind that refuses the shift leaves the body wholly
    // as it was.
    if (!bShiftPrimitive(geom, s))
        return;
    // A mass of -1 means keep the present one. A mass of 0 gets an inverse of 0 instead of a
    // division by zero, so forces and impulses no longer move the body.
    if (mass != -1.0f) {
        geom->mass = mass;
        geom->inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    }
    TBMatrix tensor;
    if (inertia) {
        // A given tensor is stored as a body-space one, whatever space the shift was given in.
        bCopyMatrix(tensor, inertia);
    } else {
        // The old tensor with the parallel-axis term of the shift.
        bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
        // The mass used here is the one just stored above, so the mass has to be set before this
        // step.
        bmAddMomentOfInertia(tensor, s, bZeroMatrix, geom->mass);
    }
    bcBodySetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    bAddToPoint(geom->centreOfMass, s);
    bAddToPoint(geom->centreOfRotation, s);
    // The radius must be renewed first, since the node bounds set next are built from it.
    bCollisionGeometryUpdateRadius(geom);
    bBodySetNodeBounds(body);
    TBVector moved;
    // The position is a world quantity, so the local shift is turned by the orientation before it
    // is added.
    bmMatMultiply33Vector2(moved, body->orientationMatrix, s);
    bAddToPoint(body->position, moved);
    if (adjustJoints) {
        // The joints are given the same -shift that the primitive took, since the body's frame
        // itself has moved by +shift.
        TBVector back;
        bmVectorNegate(back, s);
        bJointAdjustOffsetsOfBody(body, back);
    }
}

// Moves the three centres of the geometry by the offset and, unless keepPosition is set, the body
// with them. The primitive's own data is not changed.
void bcBodyOffsetCollision(_TBBody* body, float* offset, int keepPosition, EBBodySpaceRefType space)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!bKnownSpace(space, "bcBodyOffsetCollision") || !geom)
        return;
    // Both forms are needed: the centres are in the body's frame, the position in the world's.
    TBVector local, world;
    if (space == BBODYSPACE_BODY) {
        bmVectorCopy(local, offset);
        bmMatMultiply33Vector2(world, body->orientationMatrix, offset);
    } else {
        bmVectorCopy(world, offset);
        bmMatMultiply33Vector2(local, body->inverseOrientationMatrix, offset);
    }
    bAddToPoint(geom->centreOfGeometry, local);
    bAddToPoint(geom->centreOfMass, local);
    bAddToPoint(geom->centreOfRotation, local);
    // With keepPosition the body is neither woken nor placed anew; only the centres have changed.
    if (keepPosition)
        return;
    bcBodyEnable(body, 0);
    bAddToPoint(body->position, world);
    // The last pose is reset along with the position, so the jump is not left as a distance
    // between the last pose and the present one.
    bBodyChangedPosition(body, 1);
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
}

// Scales the shape about its frame's origin and leaves the mass as it is. A scale of 2 doubles
// lengths and radius, multiplies the volume by 8 and, since inertia goes with mass times length
// squared, the tensor by 4. A body with a child that cannot be scaled is left alone.
void bBodyScale(_TBBody* body, float scale)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!geom || scale == 1.0f || !bScalable(geom))
        return;
    if (geom->type == BBODYTYPE_COMBINED) {
        bForEachChild(geom, [&](_TBCollisionGeometry* child, int slot) {
            // The slot positions must grow with the children's own sizes, or the parts would
            // overlap or drift apart.
            for (int a = 0; a < 3; ++a)
                geom->data.slots[slot].position[a] *= scale;
            bCollisionDataScale(child->data, child->type, scale);
        });
    } else {
        bCollisionDataScale(geom->data, geom->type, scale);
    }
    for (float* centre : {geom->centreOfMass, geom->centreOfGeometry, geom->centreOfRotation})
        for (int a = 0; a < 3; ++a)
            centre[a] *= scale;
    geom->radius *= scale;
    geom->volume *= scale * scale * scale;
    TBMatrix tensor;
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    for (float(&row)[4] : tensor)
        for (float& entry : row)
            entry *= scale * scale;
    bcBodySetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    if (geom->type != BBODYTYPE_NOCOLLISION && geom->type != BBODYTYPE_ALWAYSCOLLIDE) {
        // Placing a primitive writes positions and turns but not sizes such as a radius, so the
        // world copy is set up again from the scaled geometry before it is placed.
        bBodyInitWorldCollisionGeometry(geom, body->worldGeometry);
        bBodySetWorldCollisionGeometry(body, geom, body->worldGeometry, body->position, body->orientation, nullptr,
                                       nullptr);
    }
}
