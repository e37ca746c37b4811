// The biped rag doll: its set-up after creation, its own joint update with
// soft limits and joint friction, and getting up once it lies still.
#include <cmath>

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMaths.h"

namespace {

// Set-up and the joint update both work on at most this many entries of the system's joint array;
// later entries are skipped by both.
constexpr int BBIPED_JOINTS = 9;

int bBipedJointCount(const _TBSimulationSystem* system)
{
    return system->jointCount < BBIPED_JOINTS ? system->jointCount : BBIPED_JOINTS;
}

// A joint the biped works on: present, a joint record, with both bodies.
bool bUsable(const _TBJoint* joint)
{
    return joint && joint->type != BJOINTTYPE_FASTSPRING && joint->body1 && joint->body2;
}

// The sum of the three principal moments doesn't depend on how the axes are turned, so two bodies
// can be compared by this single number.
float bTrace(const _TBCollisionGeometry* geom)
{
    return geom->momentOfInertia[0][0] + geom->momentOfInertia[1][1] + geom->momentOfInertia[2][2];
}

// Gives the geometry the same moment about every axis. Its trace becomes three times the moment,
// which is why the caller divides a trace by 3 first.
void bSetDiagonal(_TBCollisionGeometry* geom, float moment)
{
    TBMatrix tensor = {};
    tensor[0][0] = tensor[1][1] = tensor[2][2] = moment;
    tensor[3][3] = 1.0f;
    bcCollisionGeometrySetMomentOfInertia(geom, tensor);
}

// A limb's inertia as that of a solid sphere round it.
void bSphereInertia(_TBCollisionGeometry* geom)
{
    // A capsule of radius 0.1 and length 0.4 gets a sphere of radius 0.3. Kinds other than capsule
    // and combined keep the tensor they have; the mass stays as it is in every case.
    float radius;
    if (geom->type == BBODYTYPE_CAPSULE)
        radius = geom->data.capsule->radius + geom->data.capsule->length * 0.5f;
    else if (geom->type == BBODYTYPE_COMBINED)
        radius = geom->radius;
    else
        return;
    TBMatrix tensor;
    bmSetMomentOfInertia(tensor, BBODYTYPE_SPHERE, geom->mass, radius, radius, radius, 0);
    bcCollisionGeometrySetMomentOfInertia(geom, tensor);
}

// Pulls the tips of a lever record back within its radius.
void bSoftLimit(_TBJoint* joint, _TBJointLimit* limit)
{
    // The vector from tip 1 to tip 2, with each tip measured from its own body's joint anchor. A
    // joint that has drifted apart therefore adds nothing to the limit's distance. The world
    // offsets and world tips must already be refreshed for the current orientations.
    TBVector s;
    for (int k = 0; k < 3; ++k)
        s[k] = -((joint->worldOffset2[k] - joint->worldOffset1[k]) - limit->worldPoint2[k] + limit->worldPoint1[k]);
    s[3] = 1.0f;
    bmVectorCopy(limit->tipSeparation, s);
    limit->distanceSquared = bmVectorSquaredLen(s);
    limit->distance = bmSqrtApprox(limit->distanceSquared);
    // Coinciding tips have no direction, so the x axis stands in; a limit that keeps tips apart
    // can then still push.
    if (limit->distance != 0.0f)
        bmVectorCMul(limit->normal, s, 1.0f / limit->distance);
    else
        bmVectorSet(limit->normal, 1.0f, 0.0f, 0.0f, 1.0f);
    limit->normal[3] = 1.0f;
    limit->violation = limit->distance - limit->radius;
    // With inside 1 the tips must stay within the radius, with inside 0 beyond it. At radius 0.5
    // and inside 1, a distance of 0.7 gives violation 0.2 and pulls the tips together; with inside
    // 0, a distance of 0.3 gives -0.2, and the negative sign turns the same formula into a push
    // apart.
    const bool acts = (limit->violation > 0.0f && limit->inside == 1) || (limit->violation <= 0.0f && !limit->inside);
    if (!acts) {
        bmVectorZero(limit->tipSeparation);
        limit->violation = 0.0f;
        return;
    }
    bmVectorCMul(limit->tipSeparation, limit->normal, limit->violation);
    limit->tipSeparation[3] = 1.0f;
    // Equal and opposite forces, each at its own body's tip, so the pair adds no net force to the
    // two bodies.
    bBodyApplyForce(joint->body1, limit->springConstant, limit->tipSeparation, limit->worldPoint1);
    bBodyApplyForce(joint->body2, -limit->springConstant, limit->tipSeparation, limit->worldPoint2);
}

// Only rotates the tips: the results are offsets from each body's position, as bSoftLimit and
// bBodyApplyForce expect, not points in the world.
void bRefreshTips(const _TBJoint* joint, _TBJointLimit* limit)
{
    bmMatMultiply33Vector2(limit->worldPoint1, joint->body1->orientationMatrix, limit->point1);
    bmMatMultiply33Vector2(limit->worldPoint2, joint->body2->orientationMatrix, limit->point2);
}

// a = the body's world inverse inertia applied to e.
void bInverseInertia(float* a, const _TBBody* body, const float* e)
{
    // With a constant moment the tensor is a multiple of the identity, so one diagonal element
    // replaces the matrix product.
    if (body->geometry && body->geometry->flags & BCOLGEOMFLAG_MOICONSTANT)
        bmVectorCMul(a, e, body->worldInverseMomentOfInertia[0][0]);
    else
        bmMatMultiply33Vector2(a, body->worldInverseMomentOfInertia, e);
    a[3] = 1.0f;
}

// Slows the bodies' relative spin by the fraction angularFriction x dt.
void bJointFriction(_TBJoint* joint, float dt)
{
    _TBBody* b1 = joint->body1;
    _TBBody* b2 = joint->body2;
    TBVector dw, e, a1, a2;
    bmVectorSub(dw, b2->angularVelocity, b1->angularVelocity);
    dw[3] = 1.0f;
    const float n = bmVectorLen(dw);
    if (n == 0.0f)
        return;
    bmVectorCMul(e, dw, 1.0f / n);
    bInverseInertia(a1, b1, e);
    bInverseInertia(a2, b2, e);
    // Minus the change in relative spin along e that a unit angular impulse pair causes; zero or
    // negative for ordinary inertias.
    const float d = -bmVectorDot(a2, e) - bmVectorDot(a1, e);
    if (d == 0.0f)
        return;   // neither body can turn
    // The impulse that removes n x angularFriction x dt of the relative spin along e. With
    // friction 45 and dt 1/60 the fraction is 0.75, so a relative spin of 4 drops to 1. The bodies
    // get opposite impulses, and the one with less inertia changes more.
    const float lambda = -n * joint->angularFriction * dt / d;
    bmVectorCMulAdd(b1->angularVelocity, a1, lambda);
    bmVectorCMulAdd(b2->angularVelocity, a2, -lambda);
    b1->angularVelocity[3] = b2->angularVelocity[3] = 1.0f;
}

// Writes body 2's orientation relative to body 1 into the actor node tied to body 2. Bit 0 of the
// actor's flags selects which of the two nodes receives it.
void bPoseNode(const _TBSimulationSystem* system, _TBJoint* joint)
{
    const _TBBodyActorData* data = joint->body2->actorData;
    if (!data)
        return;
    const _TBActorInstance* instance = system->actor;
    const bool second = instance && instance->actor && instance->actor->flags & 1;
    _TBActorNodeInstance* node = second ? data->secondNode : data->node;
    if (!node)
        return;
    TBQuaternion inverse;
    bmQuatInverse(inverse, joint->body1->orientation);
    bmQuatMultiply(node->rotation, joint->body2->orientation, inverse);
    node->flags |= 0x80;
}

void bUpdateSubJoint(const _TBSimulationSystem* system, _TBJoint* joint, float dt)
{
    const _TBBody* b1 = joint->body1;
    const _TBBody* b2 = joint->body2;
    // Only a sub-joint marked as first in its set touches the actor, so a further sub-joint
    // without the flag doesn't repeat the work.
    if (joint->flags & BJOINTFLAG_FIRSTJOINTINSET) {
        if (joint->flags & BJOINTFLAG_ACTORFORCES)
            bJointForceFromActorNodes(joint);
        bPoseNode(system, joint);
    }
    // Everything below reads these world copies, so they come first. The joint axes turn with body
    // 1.
    bmMatMultiply33Vector2(joint->worldOffset1, b1->orientationMatrix, joint->offset1);
    for (int k = 0; k < 3; ++k)
        bmMatMultiply33Vector2(joint->worldAxes[k], b1->orientationMatrix, joint->axes[k]);
    bmMatMultiply33Vector2(joint->worldOffset2, b2->orientationMatrix, joint->offset2);
    if (joint->flags & BJOINTFLAG_ROTATIONCONE && joint->coneLimit) {
        bRefreshTips(joint, joint->coneLimit);
        bSoftLimit(joint, joint->coneLimit);
    }
    if (joint->flags & BJOINTFLAG_LIMITEDTWIST && joint->twistLimit) {
        for (int k = 0; k < 3; ++k)
            bmMatMultiply33Vector2(joint->worldLimitAxes1[k], b1->orientationMatrix, joint->limitAxes1[k]);
        for (int k = 0; k < 2; ++k)
            bmMatMultiply33Vector2(joint->worldLimitAxes2[k], b2->orientationMatrix, joint->limitAxes2[k]);
        bJointUpdateLimitedTwist(joint);
        bRefreshTips(joint, joint->twistLimit);
        bSoftLimit(joint, joint->twistLimit);
    }
    // The gap between the two anchors, zero when the joint is closed, then split along body 1's
    // joint axes.
    TBVector p1, p2;
    bmVectorAdd(p1, b1->position, joint->worldOffset1);
    bmVectorAdd(p2, b2->position, joint->worldOffset2);
    bmVectorSub(joint->separation, p2, p1);
    joint->separation[3] = 1.0f;
    for (int k = 0; k < 3; ++k)
        joint->limitViolation[k] = bmVectorDot(joint->separation, joint->worldAxes[k]);
    // Friction changes the angular velocities at once, whereas the limits above only add to the
    // step's force and torque; it therefore doesn't see their effect yet.
    bJointFriction(joint, dt);
}

}   // namespace

void bBipedSetupFromSystem(_TBBiped* biped)
{
    biped->flags |= BSYSTEMFLAG_RAGDOLLNOJOINTS;
    bcSystemSetJointFriction(biped, 45.0f);
    const int joints = bBipedJointCount(biped);
    for (int i = 0; i < joints; ++i)
        if (bUsable(biped->joints[i])) {
            _TBJoint* head = bJointGetFirst(biped->joints[i]);
            head->flags = (head->flags & ~(BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_WORLDSPACEAXES)) |
                          BJOINTFLAG_SYSTEMJOINT;
        }
    // The bodies in a ring of links, so that they wake together; limbs turn like spheres.
    _TBBody* previous = nullptr;
    // Starting from the last body present closes the ring: for A, null, B, C the links become C to
    // A, A to B, B to C. A lone body links to itself, and with no bodies the loop below never uses
    // the null pointer.
    for (int i = biped->bodyCount - 1; i >= 0 && !previous; --i)
        previous = biped->bodies[i];
    for (int i = 0; i < biped->bodyCount; ++i) {
        _TBBody* body = biped->bodies[i];
        if (!body)
            continue;
        previous->linkedBody = body;
        previous = body;
        if (body->geometry) {
            bSphereInertia(body->geometry);
            bBodyUpdateWorldSpaceMomentOfInertia(body);
        }
    }
    // No joint joins two bodies whose inertia differs more than tenfold.
    for (int i = 0; i < joints; ++i) {
        _TBJoint* joint = biped->joints[i];
        if (!bUsable(joint) || !joint->body1->geometry || !joint->body2->geometry)
            continue;
        // Read afresh for each joint, after the sphere inertias are set, so a body raised by an
        // earlier joint counts with its raised value.
        const float t1 = bTrace(joint->body1->geometry), t2 = bTrace(joint->body2->geometry);
        _TBBody* lighter = t1 > 10.0f * t2 ? joint->body2 : t2 > 10.0f * t1 ? joint->body1 : nullptr;
        if (lighter) {
            // Traces of 60 and 3 give the lighter body 60 / 3 / 10 = 2 about each axis: a trace of
            // 6, a tenth of the heavier one.
            bSetDiagonal(lighter->geometry, (t1 > t2 ? t1 : t2) / 3.0f / 10.0f);
            bBodyUpdateWorldSpaceMomentOfInertia(lighter);
        }
    }
    bcSystemSetupFastConstraintSolver(biped, 1);
    // State 0 makes bBipedGetUpTimeoutCheck return at once, so getting up needs both a nonzero
    // state and get-up data set later.
    biped->state = 0;
    biped->getUpDelay = 0.0f;
    biped->reserved3 = 0;
    biped->getUpData = nullptr;
}

void bBipedUpdateJoints(_TBSimulationSystem* system, float dt)
{
    const int joints = bBipedJointCount(system);
    for (int i = 0; i < joints; ++i) {
        _TBJoint* joint = system->joints[i];
        if (!bUsable(joint))
            continue;
        // Sub-joints of one joint lie next to each other in memory, which head + 1 below relies
        // on.
        _TBJoint* head = bJointGetFirst(joint);
        bUpdateSubJoint(system, head, dt);
        // A limited hinge's second sub-joint carries its limits.
        if (head->type == BJOINTTYPE_LIMITEDHINGE && bJointGetNoof(head) > 1)
            bUpdateSubJoint(system, head + 1, dt);
    }
}

void bBipedGetUpTimeoutCheck(_TBSimulationSystem* system, float dt)
{
    // The cast is unchecked: the system must be a biped.
    auto* biped = static_cast<_TBBiped*>(system);
    if (biped->state == 0 || system->bodyCount < 1 || !system->bodies[0])
        return;
    // Stops at zero, so a delay of 0.01 with dt 0.02 expires in this call and the tests below run
    // straight away.
    biped->getUpDelay = biped->getUpDelay > dt ? biped->getUpDelay - dt : 0.0f;
    const _TBBipedGetUpData* data = biped->getUpData;
    if (biped->getUpDelay > 0.0f || !data)
        return;   // without get-up data a biped never gets up
    _TBBody* torso = system->bodies[0];
    // Too high or too upright only postpones getting up: the state stays, and the next call tests
    // again.
    if (torso->position[1] > data->maxHeight)
        return;
    const float* z = torso->orientationMatrix[2];
    // The vertical part of the torso's z axis is 1 when it lies flat and 0 when it stands. The
    // absolute value accepts lying on either side; maxTilt is in radians, so 0.5 requires at least
    // about 0.88.
    if (std::fabs(z[1]) >= std::cos(data->maxTilt)) {
        torso->userData = nullptr;
        torso->disableCallback = nullptr;
        bBipedGetUp(torso);
    }
}

void bBipedGetUp(_TBBody* torso)
{
    auto* biped = static_cast<_TBBiped*>(torso->system);
    if (!biped || !biped->actor || !biped->getUpData)
        return;
    const float* u = torso->orientationMatrix[1];
    const float* f = torso->orientationMatrix[2];
    // While the torso lies, its y axis is nearly horizontal and gives the heading. Along +x the
    // angle is 0, so face up yields a quarter turn one way and face down a quarter turn the other.
    float yaw = bmATan2(u[2], u[0]);
    _TBActorAnimSegment* segment;
    if (f[1] >= 0.0f) {
        segment = biped->getUpData->faceUpAnim;
        yaw += 1.5707964f;
    } else {
        segment = biped->getUpData->faceDownAnim;
        yaw -= 1.5707964f;
    }
    _TBActorInstance* instance = biped->actor;
    // Only the yaw is kept, so the actor starts level however the torso was tilted.
    bmEulerToQuatXYZ(instance->orientation, 0.0f, yaw, 0.0f);
    bcSystemSetAnimType(biped, BSYSTEMANIM_FOLLOW, nullptr);
    // Flushed before the get-up segment is queued; the other way round, the flush would hit the
    // new segment too.
    baFlushAnimQueue(instance, 0);
    baQueueAnimNormal(instance, segment, biped->getUpData->queueFlags, -1, 0, bBipedGotUpCallback, biped, 1);
    biped->state = BBIPEDSTATE_GETTINGUP;
}
