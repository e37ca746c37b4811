// Rotation limits as lever records. Each body carries a lever of the
// sub-joint's size along its reference direction; two levers an angle phi
// apart have tips 2 size sin(phi / 2) apart, so keeping the tips within that
// distance of the limit angle keeps the angle within it. Past a right angle
// body 1's lever is reversed and the tips are kept at least 2 size
// cos(theta / 2) apart instead, which stays well conditioned up to pi.
#include <cmath>
#include <cstring>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// Angles at most this build inside cones: pi / 2 as a float.
constexpr float BJOINT_RIGHTANGLE = 1.5707964f;

// The record in the slot, allocated when there is none; null when the heap
// cannot supply it.
_TBJointLimit* bLimitRecord(_TBJointLimit** slot)
{
    if (!*slot) {
        *slot = static_cast<_TBJointLimit*>(bSimAllocate(sizeof(_TBJointLimit)));
        if (*slot)
            std::memset(static_cast<void*>(*slot), 0, sizeof(_TBJointLimit));
    }
    return *slot;
}

// Body 1's tip along ref (inside) or against it (outside) for the angle.
void bLever1(const _TBJoint* joint, _TBJointLimit* record, const float* ref)
{
    const bool inside = record->inside;
    bJointAlong(record->point1, joint->offset1, inside ? joint->size : -joint->size, ref);
}

// Fills a lever record: body 1's reference ref1, body 2's ref2, the angle.
void bBuildLever(const _TBJoint* joint, _TBJointLimit* record, const float* ref1, const float* ref2, float angle)
{
    const float size = joint->size;
    record->inside = angle <= BJOINT_RIGHTANGLE;
    record->radius = record->inside ? 2.0f * size * std::sin(angle * 0.5f) : 2.0f * size * std::cos(angle * 0.5f);
    record->radiusSquared = record->radius * record->radius;
    bLever1(joint, record, ref1);
    bJointAlong(record->point2, joint->offset2, size, ref2);
    bmVectorCopy(record->worldPoint1, record->point1);
    bmVectorCopy(record->worldPoint2, record->point2);
    record->lastForce = record->lastImpulse = 0.0f;
    record->springConstant = joint->springConstant;
    record->springFactor = joint->springFactor;
    record->dampingConstant = joint->dampingConstant;
    record->dampingFactor = joint->dampingFactor;
    record->ellipseRatio = 1.0f;
}

// Body 1's twist reference at right angles to body 2's cone axis, in body
// 1's frame.
void bTwistReference(const _TBJoint* joint, float* t)
{
    TBVector across;
    bmVectorCross(across, joint->worldLimitAxes1[1], joint->worldLimitAxes2[0]);
    bmVectorCross(t, joint->worldLimitAxes2[0], across);
    t[3] = 1.0f;
    if (joint->body1)
        bJointToBody(joint->body1, t, t);
}

}   // namespace

void bJointSetRotationCone(_TBJoint* joint)
{
    joint->flags |= BJOINTFLAG_ROTATIONCONE;
    _TBJointLimit* record = bLimitRecord(&joint->coneLimit);
    if (!record)
        return;
    bBuildLever(joint, record, joint->limitAxes1[0], joint->limitAxes2[0], joint->coneAngles[0]);
    bZeroVectors({record->tipSeparation, record->normal});
}

void bJointSetLimitedTwist(_TBJoint* joint)
{
    joint->flags |= BJOINTFLAG_LIMITEDTWIST;
    _TBJointLimit* record = bLimitRecord(&joint->twistLimit);
    if (!record)
        return;
    TBVector t;
    bTwistReference(joint, t);
    bBuildLever(joint, record, t, joint->limitAxes2[1], joint->twistRange);
}

void bJointUpdateLimitedTwist(_TBJoint* joint)
{
    _TBJointLimit* record = joint->twistLimit;
    if (!record)
        return;
    TBVector t;
    bTwistReference(joint, t);
    bLever1(joint, record, t);
    if (!joint->body1)
        bmVectorCopy(record->worldPoint1, record->point1);
}

void bJointSetConeAndTwist(_TBJoint* joint, const float* coneAxis1, const float* coneAxis2, float twistMin,
                           float twistMax, bool twistLimited)
{
    bmVectorCopy(joint->limitAxes1[0], coneAxis1);
    bmVectorCopy(joint->limitAxes2[0], coneAxis2);
    TBVector b, unused, b2, across, t2;
    bJointPerpendicular(coneAxis1, b, unused);
    bmVectorCopy(joint->limitAxes1[1], b);
    bmVectorCross(joint->limitAxes1[2], coneAxis1, b);
    joint->limitAxes1[2][3] = 1.0f;
    // Body 1's twist reference seen from body 2, at right angles to its axis.
    bJointCarry(joint->body1, joint->body2, b2, b);
    bmVectorCross(across, coneAxis2, b2);
    bmVectorCross(t2, across, coneAxis2);
    if (twistLimited) {
        const float mid = (twistMin + twistMax) * 0.5f;
        bJointTurn(joint->limitAxes2[1], t2, coneAxis2, -mid);
        joint->twistRange = twistMax - mid;
    } else {
        bmVectorZero(joint->limitAxes2[1]);
        joint->twistRange = BJOINT_NOLIMIT;
    }
}
