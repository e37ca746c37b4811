// Soft bodies: the surface refresh and the springs of each sub-step.
#include "bCollision/bSimulation/bSoftBody.h"

#include "bCollision/bCollide.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Copies the bodies' next positions into the triangle corners, so the surface shows where the
// bodies are going. The indices in triangleBodies must name existing bodies, as they are not
// checked.
void bSoftBodyRefreshSurface(_TBSoftBody* soft)
{
    _TBCollisionTriangleList& list = soft->triangleList;
    for (int t = 0; t < list.count; t++) {
        for (int k = 0; k < 3; k++)
            bmVectorCopy(list.triangles[t].vertex[k], soft->bodies[soft->triangleBodies[t][k]]->nextPosition);
        bcCalculateTriangleNormal(&list.triangles[t]);
    }
    // The bounds must follow the new corners before the collision body is placed at the list's
    // centre.
    bcTriangleListSetBounds(&list);
    _TBBody* body = soft->collisionBody;
    if (!body)
        return;
    // The body is woken and stopped, so it carries no speed of its own and moves only by being
    // placed here.
    bcBodyEnable(body, 0);
    bBodyStop(body);
    bBodySetPosition(body, list.centre, BBODYPOSREF_ROTATION, 0);
    // Contacts are updated after the move, and only for a body that is in a simulation.
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
    bCollisionGeometryUpdateRadius(&soft->collisionGeometry);
    bmVectorCopy(soft->collisionGeometry.centreOfRotation, soft->collisionGeometry.centreOfMass);
}

}   // namespace

void bSoftBodyUpdate(_TBSimulationSystem* system, float dt)
{
    auto* soft = static_cast<_TBSoftBody*>(system);
    if (soft->triangleList.count > 0)
        bSoftBodyRefreshSurface(soft);
    if (!(soft->softFlags & BSOFTBODY_SPRINGS))
        return;
    for (int i = 0; i < soft->springCount; i++) {
        const _TBSpring* spring = soft->springs[i];
        _TBBody *b1 = spring->body1, *b2 = spring->body2;
        TBVector u;
        bmVectorSub(u, b2->position, b1->position);
        // Makes u a unit vector from body1 to body2 and returns its length before that.
        const float length = bmVectorNorm(u, u);
        // Bodies on one point give the spring no direction: no force this step.
        if (length == 0.0f)
            continue;
        TBVector force;
        // Above 0 when stretched, pulling the bodies together: length 1.5, rest length 1 and
        // constant 200 give 100.
        bmVectorCMul(force, u, (length - spring->restLength) * spring->springConstant);
        force[3] = 1.0f;
        bBodyApplyForce(b1, 1.0f, force, nullptr);
        bBodyApplyForce(b2, -1.0f, force, nullptr);
        TBVector relative;
        bmVectorSub(relative, b1->velocity, b2->velocity);
        const float v = bmVectorDot(relative, u);
        // Each body takes half the damping: with constant 24 and dt 1/240, k is 0.05, so a closing
        // speed of 2 changes each velocity by 0.1 and falls to 1.8. The change is immediate, so
        // later springs sharing a body see it.
        const float k = spring->dampingConstant * dt * 0.5f;
        bmVectorCMulAdd(b1->velocity, u, -v * k);
        bmVectorCMulAdd(b2->velocity, u, v * k);
    }
}
