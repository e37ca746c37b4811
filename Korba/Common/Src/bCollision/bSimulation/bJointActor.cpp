// Joints and the actor node of their second body: a STRETCHACTOR joint
// poses the node with body 2's rotation relative to body 1 (and, with a
// rigid link, the offset between its anchors), both seen in the frame of
// the node's parent; an ACTORFORCES joint is pulled towards the node's pose
// instead.
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bSimulation/bJointInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// The instance flag that asks for the posed node to be taken up.
constexpr uint16_t BJOINT_INSTANCEPOSED = 0x10;

// Body 2's node the joint works on: the second node of an actor that places
// bodies between two nodes, else the driving node; null when there is none.
_TBActorNodeInstance* bJointNode(const _TBBody* body2)
{
    const _TBBodyActorData* data = body2 ? body2->actorData : nullptr;
    if (!data || !data->instance)
        return nullptr;
    const _TBActor* actor = data->instance->actor;
    return actor && (actor->flags & 0x1) ? data->secondNode : data->node;
}

// Body 2's orientation seen from body 1.
void bRelativeOrientation(const _TBBody* body1, const _TBBody* body2, float* out)
{
    TBQuaternion inverse;
    bmQuatInverse(inverse, body1->orientation);
    bmQuatMultiply(out, body2->orientation, inverse);
}

// The node's bind orientation relative to the actor: its own and its
// ancestors' rotations at frame 0 (identity for none). Quaternions turn
// row vectors here, so the node's own rotation comes first.
void bBindOrientation(const _TBActorNodeInstance* node, float* out)
{
    bmQuatCopy(out, bIdentityQuaternion);
    for (; node; node = node->parent) {
        if (!node->node)
            continue;
        TBQuaternion own, turned;
        baEvalAnimTrack4(own, &node->node->rotation, 0);
        bmQuatMultiply(turned, out, own);
        bmQuatCopy(out, turned);
    }
}

// The node's rotation under its parent: the turn of body 2 seen from body 1
// (rel) carried into the frame the parent was bound in (P), on top of the
// node's own bind rotation (L): L P rel P^-1, the first factor turning
// first. So a limb under a parent turned round, or bound at an angle, turns
// as its body does.
void bNodeRotation(const float* bind, const _TBActorNodeInstance* node, const float* rel, float* out)
{
    TBQuaternion inverse, turned, step, own;
    bmQuatInverse(inverse, bind);
    bmQuatMultiply(turned, rel, inverse);
    bmQuatMultiply(step, bind, turned);
    if (node->node)
        baEvalAnimTrack4(own, &node->node->rotation, 0);
    else
        bmQuatCopy(own, bIdentityQuaternion);
    bmQuatMultiply(out, own, step);
    bmQuatNorm(out, out);
}

// The rotation's Euler angles (Z, X, Y order) scaled axis by axis.
void bScaleRotation(float* q, const float* scale)
{
    TBMatrix m;
    bmQuatToMatrix(m, q);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bmMatFactorZXY(m, &x, &y, &z);
    bmEulerToQuatZXY(q, x * scale[0], y * scale[1], z * scale[2]);
}

}   // namespace

void bJointUpdateActorNodes(_TBJoint* joint, float)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    if (!body1)
        body1 = joint->detachedBody;
    else if (!body2)
        body2 = joint->detachedBody;
    if (!body1 || !body2 || !(joint->flags & BJOINTFLAG_STRETCHACTOR))
        return;
    _TBActorNodeInstance* node = bJointNode(body2);
    if (!node)
        return;
    TBQuaternion rel;
    bRelativeOrientation(body1, body2, rel);
    const float* s = joint->actorScale;
    if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f)
        bScaleRotation(rel, s);
    TBQuaternion bind;
    bBindOrientation(node->parent, bind);
    bNodeRotation(bind, node, rel, node->rotation);
    node->flags |= BNODEINST_ROTATIONSET;
    body2->actorData->instance->flags |= BJOINT_INSTANCEPOSED;
    if (!(joint->flags & (BJOINTFLAG_ACTORRIGIDLINK | BJOINTFLAG_ACTORSOFTLINK)))
        return;
    TBVector p0, p1, d, local;
    bJointGetWorldPosition(joint, p0, 0, 0);
    bJointGetWorldPosition(joint, p1, 1, 0);
    bmVectorSub(d, p1, p0);
    if (joint->flags & BJOINTFLAG_ACTORSOFTLINK) {
        bmVectorSub(d, joint->separation);
        bmVectorSub(d, body2->displacement);
        bmVectorAdd(d, body1->displacement);
    }
    // The offset in the parent's frame: body 1's turned by the parent's bind.
    TBQuaternion frame;
    bmQuatMultiply(frame, bind, body1->orientation);
    bmQuatInvRotateVector2(local, frame, d);
    if (node->node)
        baEvalAnimTrack3(node->position, &node->node->position, 0);
    const _TBSimulationSystem* system = body1->system;
    if (system && (system->flags & BSYSTEMFLAG_SCALED) && system->scale != 0.0f)
        bmVectorCMul(local, 1.0f / system->scale);
    bmVectorAdd(node->position, local);
}

void bJointForceFromActorNodes(_TBJoint* joint)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    if (!(joint->flags & BJOINTFLAG_ACTIVE) || !body1 || !body2 || !body1->geometry || !body2->geometry)
        return;
    _TBActorNodeInstance* node = bJointNode(body2);
    if (!node)
        return;
    TBQuaternion relative, inverse, error;
    bRelativeOrientation(body1, body2, relative);
    bmQuatInverse(inverse, relative);
    bmQuatMultiply(error, node->rotation, inverse);
    TBVector alpha = {error[0], error[1], error[2], 1.0f}, x = {0.0f, 0.0f, 0.0f, 1.0f};
    bJointToWorld(body1, alpha, alpha);
    bmVectorCMul(alpha, bcBlendForce);
    // Bodies that cannot turn between them take no pull.
    if ((body1->geometry->flags & body2->geometry->flags) & BCOLGEOMFLAG_MOICONSTANT) {
        const float sum = body1->worldInverseMomentOfInertia[0][0] + body2->worldInverseMomentOfInertia[0][0];
        if (sum == 0.0f)
            return;
        bmVectorCMul(x, alpha, 1.0f / sum);
    } else {
        TBMatrix sum;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                sum[i][j] = body1->worldInverseMomentOfInertia[i][j] + body2->worldInverseMomentOfInertia[i][j];
        if (sum[0][0] == 0.0f || sum[1][1] == 0.0f || sum[2][2] == 0.0f)
            return;
        bmMatrix33Solve(sum, x, alpha);
    }
    bcBodyEnable(body2, 0);
    bmVectorAdd(body2->torque, x);
    bcBodyEnable(body1, 0);
    bmVectorSub(body1->torque, x);
}
