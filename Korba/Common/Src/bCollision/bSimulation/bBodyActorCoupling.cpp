// The three ways a body meets its actor's nodes: it follows them (placed
// where they are, its velocity from the motion), it is pulled towards them
// by a force and a torque, or it drives them (the node or the whole actor
// moved to where the body is).
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// The pull of a body towards its nodes' mid-point, and the turn towards
// its second node, per unit of error.
constexpr float BCOUPLING_PULL = 10000.0f;
constexpr float BCOUPLING_TURN = 2000.0f;
// The colour a pulling force is recorded in.
constexpr int BCOUPLING_COLOUR[4] = {255, 255, 0, 127};
// Node flags of a position the body overrides.
constexpr uint32_t BCOUPLING_NODEOVERRIDE = BNODEINST_POSITIONSET | BNODEINST_ROTATIONSET;

bool bIsRoot(const _TBBody* body) { return body->system && body->system->rootBody == body; }

// The actor's flag that places a body between its two nodes.
bool bMidPointActor(const _TBActorInstance* instance) { return instance->actor && (instance->actor->flags & 0x1); }

void bNodePosition(_TBActorInstance* instance, _TBActorNodeInstance* node, float* out)
{
    baGetNodesWorldPosition(instance, node, out, nullptr);
    out[3] = 1.0f;
}

void bMidPoint(_TBActorInstance* instance, const _TBBodyActorData* data, float* out)
{
    TBVector a, b;
    bNodePosition(instance, data->node, a);
    bNodePosition(instance, data->secondNode, b);
    bmVectorLerp(out, a, b, 0.5f);
    out[3] = 1.0f;
}

void bNodeOrientation(_TBActorInstance* instance, _TBActorNodeInstance* node, float* out)
{
    TBMatrix world;
    baGetNodesWorldMatrix(instance, node, world);
    bmMatrixToQuat(out, world);
    bmQuatNorm(out, out);
}

// With KEEPHEIGHT the target keeps the height of the body's origin.
void bKeepHeight(const _TBBody* body, float* target)
{
    if (!(body->actorData->flags & BACTORFLAG_KEEPHEIGHT))
        return;
    TBVector origin;
    bcBodyGetPosition(body, origin, BBODYPOSREF_ORIGIN);
    target[1] = origin[1];
}

// Places the body's origin at the target; false for a body that drives its
// actor, which takes nothing more from it.
bool bFollowTo(_TBBody* body, float* target)
{
    bKeepHeight(body, target);
    bBodySetPosition(body, target, BBODYPOSREF_ORIGIN, 0);
    return !(body->actorData->flags & BACTORFLAG_DRIVEACTOR);
}

// The velocity of the motion since the sub-step's start (none for dt 0).
void bVelocityFromMotion(_TBBody* body, float dt)
{
    bmVectorSub(body->displacement, body->position, body->lastPosition);
    body->displacement[3] = 1.0f;
    bmVectorSet(body->acceleration, 0.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(body->velocity, 0.0f, 0.0f, 0.0f, 1.0f);
    if (dt != 0.0f)
        bmVectorCMul(body->velocity, body->displacement, 1.0f / dt);
    bApplyDeadZone(body, body->velocity);
}

// The torque that turns the body by the small rotation v: through the
// geometry's tensor in the body's frame.
void bTurnTorque(const _TBBody* body, const float* v, float* torque)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if (geom->flags & BCOLGEOMFLAG_MOICONSTANT) {
        bmVectorCMul(torque, v, geom->momentOfInertia[0][0]);
        return;
    }
    TBMatrix tensor;
    bCopyMatrix(tensor, geom->momentOfInertia);
    if (geom->flags & BCOLGEOMFLAG_MOIVECTOR)
        tensor[0][1] = tensor[0][2] = 0.0f;
    TBVector local = {0.0f, 0.0f, 0.0f, 1.0f}, turned = {0.0f, 0.0f, 0.0f, 1.0f};
    bmMatMultiply33Vector2(local, body->inverseOrientationMatrix, v);
    bmMatMultiply33Vector2(turned, tensor, local);
    bmMatMultiply33Vector2(torque, body->orientationMatrix, turned);
}

}   // namespace

void bBodyUpdateFromActorNodes(_TBBody* body, float dt)
{
    const _TBBodyActorData* data = body->actorData;
    if (!data || !(data->flags & BACTORFLAG_FOLLOW) || !data->instance || !body->geometry)
        return;
    if ((!body->system && (data->flags & BACTORFLAG_DRIVEACTOR)) || (bIsRoot(body) && body->system->animType == BSYSTEMANIM_FOLLOWTORSO))
        return;
    _TBActorInstance* instance = data->instance;
    TBVector target = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!data->secondNode) {
        if (!data->node) {
            if (body->system && !bIsRoot(body))
                return;
            const TBVector centre = {body->geometry->centreOfRotation[0], body->geometry->centreOfRotation[1],
                                     body->geometry->centreOfRotation[2], 1.0f};
            bmMatMultiplyVector2(target, instance->objectMatrix, centre);
            bBodySetPosition(body, target, BBODYPOSREF_ROTATION, 0);
        } else {
            bNodePosition(instance, data->node, target);
            if (!bFollowTo(body, target))
                return;
        }
        bVelocityFromMotion(body, dt);
        return;
    }
    if (!data->node)
        return;
    TBQuaternion orientation;
    bNodeOrientation(instance, data->secondNode, orientation);
    if (bMidPointActor(instance))
        bMidPoint(instance, data, target);
    else
        bNodePosition(instance, data->node, target);
    if (!bFollowTo(body, target))
        return;
    bVelocityFromMotion(body, dt);
    body->nodeExpansion = bmVectorLen(body->displacement);
    bmQuatCopy(body->actorOrientation, bIdentityQuaternion);
    bZeroVectors({body->angularVelocity, body->angularAcceleration});
    bBodySetOrientation(body, orientation, BBODYPOSREF_ORIGIN);
}

void bBodyForceFromActorNodes(_TBBody* body, float)
{
    const _TBBodyActorData* data = body->actorData;
    if (!data || (data->flags & (BACTORFLAG_PULL | BACTORFLAG_ROOT)) != BACTORFLAG_PULL || !data->node ||
        !data->secondNode || !data->instance || !body->geometry)
        return;
    _TBActorInstance* instance = data->instance;
    if (data->flags & BACTORFLAG_MIDPOINT) {
        TBVector target, force = {0.0f, 0.0f, 0.0f, 1.0f};
        bMidPoint(instance, data, target);
        bmVectorSub(force, target, body->position);
        bmVectorCMul(force, BCOUPLING_PULL);
        bcBodyApplyForce(body, force, nullptr, BCOUPLING_COLOUR[0], BCOUPLING_COLOUR[1], BCOUPLING_COLOUR[2],
                         BCOUPLING_COLOUR[3]);
    }
    if (data->flags & BACTORFLAG_ALIGN) {
        TBQuaternion wanted, current, difference;
        bNodeOrientation(instance, data->secondNode, wanted);
        bmQuatInverse(current, body->orientation);
        bmQuatMultiply(difference, wanted, current);
        const TBVector v = {difference[0], difference[1], difference[2], 1.0f};
        TBVector torque = {0.0f, 0.0f, 0.0f, 1.0f};
        bTurnTorque(body, v, torque);
        bmVectorCMul(torque, BCOUPLING_TURN);
        bBodyApplyWorldTorque(body, torque);
    }
}

void bBodyUpdateActorNodes(_TBBody* body, float)
{
    const _TBBodyActorData* data = body->actorData;
    constexpr uint32_t driving = BACTORFLAG_DRIVEACTOR | BACTORFLAG_ROOT;
    if (!data || (data->flags & driving) != driving || !data->instance)
        return;
    _TBActorInstance* instance = data->instance;
    if (data->flags & BACTORFLAG_MOVEINSTANCE) {
        // A rag doll's actor is carried whole by its bodies, turning with
        // its root as well.
        if (body->system && (!bIsRoot(body) || body->system->animType == BSYSTEMANIM_RAGDOLL)) {
            bcSystemGetPosition(body->system, instance->position, BSYSTEMPOS_ORIGIN);
            if (bMidPointActor(instance) ? data->secondNode : data->node)
                bmQuatCopy(instance->orientation, body->orientation);
        } else {
            for (int a = 0; a < 3; ++a)
                instance->position[a] += body->position[a] - body->lastPosition[a];
        }
        return;
    }
    _TBActorNodeInstance* node = data->node;
    if (!node)
        return;
    node->flags |= BCOUPLING_NODEOVERRIDE;
    TBVector d = {0.0f, 0.0f, 0.0f, 1.0f}, local = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(d, body->position, instance->position);
    TBMatrix inverse;
    bmMatInverse(inverse, instance->orientationMatrix);
    bmMatMultiply33Vector2(local, inverse, d);
    for (int a = 0; a < 3; ++a)
        node->position[a] = local[a];
}
