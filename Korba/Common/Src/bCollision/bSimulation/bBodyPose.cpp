// A body's pose: reading and setting its position by reference point,
// turning it, moving it to its next pose, stopping it, and the inverse
// inertia that follows its orientation.
#include <cmath>

#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// The reference point's offset from the centre of rotation in the geometry
// frame; false for an unknown reference.
bool bReferenceOffset(const _TBCollisionGeometry* geom, EBBodyPositionRefType ref, float* offset)
{
    // body->position is the centre of rotation, so each reference is measured from there. A centre
    // of geometry at (3,0,0) and a centre of rotation at (1,0,0) give (2,0,0); the origin is minus
    // the centre of rotation.
    switch (ref) {
    case BBODYPOSREF_ORIGIN:
        bmVectorNegate(offset, geom->centreOfRotation);
        return true;
    case BBODYPOSREF_GEOMETRY:
        bmVectorSub(offset, geom->centreOfGeometry, geom->centreOfRotation);
        return true;
    case BBODYPOSREF_MASS:
        bmVectorSub(offset, geom->centreOfMass, geom->centreOfRotation);
        return true;
    case BBODYPOSREF_ROTATION:
        bmVectorSet(offset, 0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    default:
        return false;
    }
}

// Sets or clears one flag of the world mesh and keeps the others. The world geometry is a union,
// so call this only after bIsPlacedMesh has confirmed a mesh.
void bSetMeshFlag(_TBBody* body, uint32_t flag, bool on)
{
    _TBCollisionMesh* mesh = body->worldGeometry.mesh;
    mesh->flags = on ? mesh->flags | flag : mesh->flags & ~flag;
}

}   // namespace

// Must run after each change of orientation and before anything that reads the matrices. The
// transpose equals the inverse only for a pure rotation, so the quaternion has to be of unit
// length.
void bBodyComputeMatrices(_TBBody* body)
{
    bmQuatToMatrix(body->orientationMatrix, body->orientation);
    bmMatTranspose(body->inverseOrientationMatrix, body->orientationMatrix);
    body->flags |= BBODYFLAG_MATRICES;
}

// Works on each axis by itself, not on the speed: with a dead zone of 0.1, (0.05, 2, -0.1) becomes
// (0, 2, 0). Without a simulation there is no dead zone.
void bApplyDeadZone(const _TBBody* body, float* velocity)
{
    if (!body->simulation)
        return;
    const float deadZone = body->simulation->velocityDeadZone;
    for (int a = 0; a < 3; ++a)
        if (std::fabs(velocity[a]) <= deadZone)
            velocity[a] = 0.0f;
}

// Without geometry there are no centres to measure from, so the stored position is returned for
// each reference. With geometry, an unknown reference leaves out unwritten.
void bcBodyGetPosition(const _TBBody* body, float* out, EBBodyPositionRefType ref)
{
    TBVector offset;
    if (!body->geometry || ref == BBODYPOSREF_ROTATION) {
        bmVectorCopy(out, body->position);
        return;
    }
    if (!bReferenceOffset(body->geometry, ref, offset))
        return;
    bmMatMultiply33Vector(body->orientationMatrix, offset);
    bmVectorAdd(out, body->position, offset);
    out[3] = 1.0f;
}

// The inverse of bcBodyGetPosition: the turned offset is subtracted. If the centre of mass lies 2
// along x from the centre of rotation, placing it at x = 10 puts an unrotated body at x = 8.
void bBodySetPosition(_TBBody* body, const float* position, EBBodyPositionRefType ref, int resetLast)
{
    TBVector offset;
    if (!body->geometry || ref == BBODYPOSREF_ROTATION) {
        bmVectorCopy(body->position, position);
    } else if (bReferenceOffset(body->geometry, ref, offset)) {
        // The reference point lands on the position.
        bmMatMultiply33Vector(body->orientationMatrix, offset);
        bmVectorSub(body->position, position, offset);
        body->position[3] = 1.0f;
    }
    if (body->geometry)
        bBodyChangedPosition(body, resetLast);
}

// Brings the rest of the body's state into line after its position was written. Code that changes
// body->position directly has to call it, as bcBodyOffsetCollision does.
void bBodyChangedPosition(_TBBody* body, int resetLast)
{
    // bBodyMove and bBodyStop both take the position from nextPosition, so without this copy they
    // would bring the old one back.
    bmVectorCopy(body->nextPosition, body->position);
    if (bIsPlacedMesh(body->geometry))
        bSetMeshFlag(body, BCOLLMESHFLAG_MOVED, !bmVectorIsZero(body->position));
    if (body->flags & BBODYFLAG_MOVING) {
        // For a moving body the world copy is only marked as out of date;
        // bBodySetWorldCollisionGeometry clears the mark. Other bodies are placed at once below,
        // and their last pose always follows.
        body->state |= BBODYSTATE_AABOXNEEDSUPDATE;
        if (resetLast) {
            bmVectorCopy(body->lastPosition, body->position);
            bmQuatCopy(body->lastOrientation, body->orientation);
        }
    } else {
        bmVectorCopy(body->lastPosition, body->position);
        bmQuatCopy(body->lastOrientation, body->orientation);
        if (body->geometry)
            bBodySetWorldCollisionGeometry(body, body->geometry, body->worldGeometry, body->position,
                                           body->orientation, nullptr, nullptr);
    }
    bcCollisionNodePosition(body->collisionNode, body->position, body->displacement, body->nodeExpansion);
}

void bBodySetOrientation(_TBBody* body, const float* quaternion, EBBodyPositionRefType ref)
{
    // Relies on the origin being the lowest and the rotation the highest of the valid references.
    if (ref < BBODYPOSREF_ORIGIN || ref > BBODYPOSREF_ROTATION)
        return;
    // Whatever the reference, the body turns about its centre of rotation:
    // the reference point is read with the matrices of the old orientation
    // and set again with them. Its world copy follows as after any move.
    bmQuatCopy(body->orientation, quaternion);
    TBVector position;
    bmVectorCopy(position, body->position);
    // A body that is not flagged as moving has its world copy placed within this call, which reads
    // body->orientation, so the new quaternion must already be stored.
    bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
    // bBodyMove and bBodyStop read nextOrientation, so it has to follow or the turn would be
    // undone.
    bmQuatCopy(body->nextOrientation, quaternion);
    // The matrices come before the world inertia, which is turned with them.
    bBodyComputeMatrices(body);
    if (bIsPlacedMesh(body->geometry))
        bSetMeshFlag(body, BCOLLMESHFLAG_ROTATED, !bmVectorEqual(body->orientation, bIdentityQuaternion));
    bBodyUpdateWorldSpaceMomentOfInertia(body);
}

// Makes the next pose the present one. A sleeping or frozen body stays put, and a body that may
// not rotate takes only the position.
void bBodyMove(_TBBody* body)
{
    if ((body->state & BBODYSTATE_DISABLED) || (body->simulation && (body->simulation->stepFlags & BSIMSTEP_FROZEN)))
        return;
    bApplyDeadZone(body, body->velocity);
    TBVector next;
    bmVectorCopy(next, body->nextPosition);
    // The last pose of a moving body is not reset, so it still tells where the body came from.
    bBodySetPosition(body, next, BBODYPOSREF_ROTATION, 0);
    if (body->flags & BBODYFLAG_NOROTATION)
        return;
    bmQuatCopy(body->orientation, body->nextOrientation);
    bBodyComputeMatrices(body);
    bBodyUpdateWorldSpaceMomentOfInertia(body);
}

// Clears the motion and sets the pose to the next one. A caller that wants another pose has to set
// it after this call.
void bBodyStop(_TBBody* body)
{
    bZeroVectors({body->force, body->torque, body->acceleration, body->velocity, body->angularAcceleration,
                  body->angularVelocity});
    bmVectorCopy(body->position, body->nextPosition);
    bmQuatCopy(body->orientation, body->nextOrientation);
}

void bBodyUpdateWorldSpaceMomentOfInertia(_TBBody* body)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if (!geom)
        return;
    // A tensor marked constant is the same in each orientation, as for a multiple of the identity,
    // so it is copied without turning.
    if (geom->flags & BCOLGEOMFLAG_MOICONSTANT) {
        bCopyMatrix(body->worldInverseMomentOfInertia, geom->inverseMomentOfInertia);
        return;
    }
    TBMatrix inverse;
    bCopyMatrix(inverse, geom->inverseMomentOfInertia);
    if (geom->flags & BCOLGEOMFLAG_MOIVECTOR)
        inverse[0][1] = inverse[0][2] = 0.0f;
    // Needs matrices that match the present orientation, so call bBodyComputeMatrices first after
    // a turn.
    bTurnTensor(body->worldInverseMomentOfInertia, inverse, body->orientationMatrix, body->inverseOrientationMatrix);
}
