// Operations on joints that exist: the motor torque, steering, friction and
// spring factors, turning a world-anchored side, moving anchors with a
// body's centre of mass, the world position and scaling.
#include "bCollision/bSimulation/bJointInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// The joints one body's centre-of-mass shift can reach.
constexpr int BJOINT_MAXADJUSTED = 64;

// Visits every sub-joint of the joint from the first.
template <typename Visit> void bForEachSub(_TBJoint* joint, Visit visit)
{
    // Any sub-joint of the joint may be passed in. The walk restarts at the first one and steps by
    // pointer, so sub-joints must lie next to each other in memory.
    _TBJoint* first = bJointGetFirst(joint);
    const int count = bJointGetNoof(first);
    for (int i = 0; i < count; ++i)
        visit(first + i);
}

// p.xyz = p.xyz transformed by m (a full 4x4 transform).
void bTransformPoint(float m[4][4], float* p)
{
    // The fourth component is 1 so that the translation in m takes effect. p is written back with
    // four components, so it needs room for them.
    TBVector moved = {p[0], p[1], p[2], 1.0f};
    bmMatMultiplyVector2(moved, m, moved);
    bmVectorSet(p, moved[0], moved[1], moved[2], 1.0f);
}

void bTurnVector(float r[4][4], float* v) { bmMatMultiply33Vector(r, v); }

// One side of a lever record follows a shifted anchor.
void bShiftLever(_TBJointLimit* record, int side, const float* delta, const _TBBody* body)
{
    // The delta is in the frame of the local point, so that point moves first and the world one is
    // derived from it again. On a side without a body the two are equal.
    float* point = side ? record->point2 : record->point1;
    float* world = side ? record->worldPoint2 : record->worldPoint1;
    bmVectorAdd(point, delta);
    if (body)
        bJointToWorld(body, world, point);
    else
        bmVectorCopy(world, point);
}

// A point of one side scaled about the joint's world position p (without
// the body), or in the body's frame.
void bScaleSide(const _TBBody* body, float* local, float* world, const float* p, float scale)
{
    // With a body, both vectors are measured from the body, so a plain multiply is enough. Without
    // one they are absolute, and only the distance from p may grow: world 5, p 3 and scale 2 give
    // 3 + 2 * 2 = 7.
    if (body) {
        bmVectorCMul(local, scale);
        bmVectorCMul(world, scale);
        return;
    }
    TBVector d;
    bmVectorSub(d, world, p);
    bmVectorCMulAdd(world, d, scale, p);
    bmVectorCopy(local, world);
}

}   // namespace

// Applies equal and opposite torques about the first sub-joint's rotation axis, body 1 taking the
// positive one. The axis is in body 1's frame, or already in the world when there is no body 1.
void bJointApplyTorque(_TBJoint* joint, float torque)
{
    _TBJoint* first = bJointGetFirst(joint);
    TBVector t;
    bmVectorCMul(t, first->rotationAxis, torque);
    t[3] = 1.0f;
    if (_TBBody* body1 = first->body1) {
        // Enabling comes before the state test, so a sleeping body can wake and take the torque;
        // one that stays disabled takes none, while the other side still gets its share.
        bcBodyEnable(body1, 0);
        // Converted in place, because body 2 below subtracts the same world torque.
        bJointToWorld(body1, t, t);
        if (!(body1->state & BBODYSTATE_DISABLED))
            bmVectorAdd(body1->torque, t);
    }
    if (_TBBody* body2 = first->body2) {
        bcBodyEnable(body2, 0);
        if (!(body2->state & BBODYSTATE_DISABLED))
            bmVectorSub(body2->torque, t);
    }
}

void bcJointSetWheelAngle(_TBJoint* wheel, float angle)
{
    _TBJoint* first = bJointGetFirst(wheel);
    const auto* steering = static_cast<const _TBJointSteering*>(first->extraData);
    if (first->type != BJOINTTYPE_WHEEL || !steering)
        return;
    // The steered lever is the wheel's third sub-joint. It is turned from the stored rest lever
    // and not from its present offset, so angles don't add up: setting 0.2 twice still leaves 0.2.
    _TBJoint* lever = first + 2;
    bJointTurn(lever->offset1, steering->lever, steering->axis, angle);
    initJointWorldSpaceVectors(lever);
}

void bcJointSetFriction(_TBJoint* joint, float angular, float linear)
{
    if (bJointIsSpring(joint))
        return;
    bForEachSub(joint, [&](_TBJoint* sub) {
        sub->angularFriction = angular;
        sub->linearFriction = linear;
        // The flag follows the two values on every call: 0 and 0 set it, 0.5 and 0 clear it again.
        if (angular == 0.0f && linear == 0.0f)
            sub->flags |= BJOINTFLAG_FIXJOINT;
        else
            sub->flags &= ~BJOINTFLAG_FIXJOINT;
    });
}

void bcJointSetSpringFactors(_TBJoint* joint, float spring, float damping, float coneSpring, float coneDamping,
                             float twistSpring, float twistDamping)
{
    if (bJointIsSpring(joint))
        return;
    // The main spring and damping act as switches for the cone and twist factors too: with spring
    // 0 no spring factor changes, whatever coneSpring and twistSpring hold.
    const auto set = [&](float& springFactor, float& dampingFactor, float s, float d) {
        if (spring != 0.0f)
            springFactor = s;
        if (damping != 0.0f)
            dampingFactor = d;
    };
    bForEachSub(joint, [&](_TBJoint* sub) {
        set(sub->springFactor, sub->dampingFactor, spring, damping);
        if ((sub->flags & BJOINTFLAG_LIMITEDTWIST) && sub->twistLimit)
            set(sub->twistLimit->springFactor, sub->twistLimit->dampingFactor, twistSpring, twistDamping);
        if ((sub->flags & BJOINTFLAG_ROTATIONCONE) && sub->coneLimit) {
            set(sub->coneLimit->springFactor, sub->coneLimit->dampingFactor, coneSpring, coneDamping);
        } else if ((sub->flags & BJOINTFLAG_ROTATIONPLANES) && sub->coneLimit) {
            // coneLimit points to a record of a different layout when the planes flag is set, so
            // the flags must be tested before the pointer is used.
            auto* planes = reinterpret_cast<_TBJointLimitPlanes*>(sub->coneLimit);
            set(planes->springFactor, planes->dampingFactor, coneSpring, coneDamping);
        }
    });
}

// Turns the side anchored in the world: side 2 if there is a body 1, else side 1. Directions take
// only the rotation r, while points take m, which includes the pivot's translation.
void SubJointRotateInWorld(_TBJoint* subJoint, float r[4][4], float m[4][4])
{
    const uint32_t flags = subJoint->flags;
    _TBJointLimit* cone = (flags & BJOINTFLAG_ROTATIONCONE) ? subJoint->coneLimit : nullptr;
    _TBJointLimit* twist = (flags & BJOINTFLAG_LIMITEDTWIST) ? subJoint->twistLimit : nullptr;
    if (subJoint->body1) {
        for (int k = 0; k < 2; ++k) {
            bTurnVector(r, subJoint->limitAxes2[k]);
            bTurnVector(r, subJoint->worldLimitAxes2[k]);
        }
        bTransformPoint(m, subJoint->offset2);
        bmVectorCopy(subJoint->worldOffset2, subJoint->offset2);
        for (_TBJointLimit* record : {cone, twist})
            if (record) {
                bTransformPoint(m, record->point2);
                bmVectorCopy(record->worldPoint2, record->point2);
            }
        return;
    }
    for (int k = 0; k < 3; ++k)
        for (float* v : {subJoint->axes[k], subJoint->worldAxes[k], subJoint->limitAxes1[k],
                         subJoint->worldLimitAxes1[k]})
            bTurnVector(r, v);
    bTurnVector(r, subJoint->slideAxis);
    bTurnVector(r, subJoint->rotationAxis);
    bTransformPoint(m, subJoint->offset1);
    bmVectorCopy(subJoint->worldOffset1, subJoint->offset1);
    for (_TBJointLimit* record : {cone, twist})
        if (record) {
            bTransformPoint(m, record->point1);
            bmVectorCopy(record->worldPoint1, record->point1);
        }
}

void bJointRotateInWorld(_TBJoint* joint, const float* q, const float* pivot)
{
    _TBJoint* first = bJointGetFirst(joint);
    // Between two bodies no side is fixed in the world, so there is nothing to turn.
    if (first->body1 && first->body2)
        return;
    TBMatrix r, m, toOrigin, back;
    bmQuatToMatrix(r, q);
    bmMatTranslate(toOrigin, pivot ? -pivot[0] : 0.0f, pivot ? -pivot[1] : 0.0f, pivot ? -pivot[2] : 0.0f);
    bmMatTranslate(back, pivot ? pivot[0] : 0.0f, pivot ? pivot[1] : 0.0f, pivot ? pivot[2] : 0.0f);
    TBMatrix turned;
    // For a half turn about z with pivot x = 1, a point at x = 3 goes to 2, then -2, then -1. A
    // null pivot turns about the world origin.
    bmMatMultiply(turned, r, toOrigin);   // to the origin, then turned
    bmMatMultiply(m, back, turned);       // then back
    bForEachSub(first, [&](_TBJoint* sub) { SubJointRotateInWorld(sub, r, m); });
}

void bJointAdjustOffsets(_TBJoint* joint, const float* delta1, const float* delta2)
{
    bForEachSub(joint, [&](_TBJoint* sub) {
        if (sub->flags & (BJOINTFLAG_RELATIVETOBODY2POS | BJOINTFLAG_RELATIVETOJOINT))
            return;
        for (int side = 0; side < 2; ++side) {
            const float* delta = side ? delta2 : delta1;
            if (!delta)
                continue;
            const _TBBody* body = side ? sub->body2 : sub->body1;
            bmVectorAdd(side ? sub->offset2 : sub->offset1, delta);
            if ((sub->flags & BJOINTFLAG_ROTATIONCONE) && sub->coneLimit)
                bShiftLever(sub->coneLimit, side, delta, body);
            if ((sub->flags & BJOINTFLAG_LIMITEDTWIST) && sub->twistLimit)
                bShiftLever(sub->twistLimit, side, delta, body);
        }
    });
    // This second pass also refreshes the sub-joints skipped above, once all offsets have moved.
    bForEachSub(joint, initJointWorldSpaceVectors);
}

void bJointAdjustOffsetsOfBody(_TBBody* body, const float* offset)
{
    _TBSimulation* sim = body->simulation;
    _TBJoint* found[BJOINT_MAXADJUSTED];
    int count = 0;
    // Each joint once, however many of its sub-joints involve the body.
    const auto collect = [&](_TBJoint* joint) {
        if (!joint || bJointIsSpring(joint) || (joint->body1 != body && joint->body2 != body))
            return;
        _TBJoint* first = bJointGetFirst(joint);
        for (int i = 0; i < count; ++i)
            if (found[i] == first)
                return;
        if (count < BJOINT_MAXADJUSTED)
            found[count++] = first;
    };
    if (sim) {
        // The list is a ring closed by the sentinel, which is not a joint itself.
        _TBJoint* sentinel = sim->jointSentinel;
        for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next)
            collect(joint);
    }
    // Joints of the body's own simulation were visited above, so only the system's others are
    // looked at here.
    if (_TBSimulationSystem* system = body->system)
        for (int i = 0; i < system->jointCount; ++i)
            if (system->joints[i] && system->joints[i]->simulation != sim)
                collect(system->joints[i]);
    for (int i = 0; i < count; ++i) {
        _TBJoint* joint = found[i];
        if (joint->body1 == body)
            bJointAdjustOffsets(joint, offset, nullptr);
        else
            bJointAdjustOffsets(joint, nullptr, offset);
    }
}

void bJointGetWorldPosition(_TBJoint* joint, float* out, int side, int raw)
{
    _TBJoint* first = bJointGetFirst(joint);
    const _TBBody* body = side == 1 ? joint->body2 : joint->body1;
    const auto offsetOf = [side](const _TBJoint* sub) { return side == 1 ? sub->worldOffset2 : sub->worldOffset1; };
    TBVector w;
    if (raw) {
        bmVectorCopy(w, offsetOf(joint));
    } else if (first->type == BJOINTTYPE_HINGE || first->type == BJOINTTYPE_LIMITEDHINGE) {
        // A hinge's position is midway between its first two sub-joints' anchors: x = 2 and x = 6
        // give 4.
        bmVectorLerp(w, offsetOf(first), offsetOf(first + 1), 0.5f);
        w[3] = body ? 1.0f : 0.0f;
    } else {
        bmVectorCopy(w, offsetOf(first));
    }
    if (!body) {
        bmVectorCopy(out, w);
        return;
    }
    // World offsets are turned but still relative to the body, so its position is added. The
    // fourth component of out is left untouched here.
    for (int a = 0; a < 3; ++a)
        out[a] = body->position[a] + w[a];
}

void bJointScaleSubJoint(_TBJoint* joint, float scale)
{
    if (scale == 1.0f)
        return;
    // Both positions are taken before any offset changes, since they are the fixed points for
    // scaling sides without a body.
    TBVector p0, p1;
    bJointGetWorldPosition(joint, p0, 0, 0);
    bJointGetWorldPosition(joint, p1, 1, 0);
    bScaleSide(joint->body1, joint->offset1, joint->worldOffset1, p0, scale);
    bScaleSide(joint->body2, joint->offset2, joint->worldOffset2, p1, scale);
    bmVectorCMul(joint->detachedOffset, scale);
    joint->springConstant /= scale;
    joint->springFactor /= scale;
    joint->lineSpring /= scale;
    for (float& limit : joint->limits)
        if (limit != BJOINT_NOLIMIT)   // none stays none
            limit *= scale;
    joint->springLength *= scale;
    joint->size *= scale;
    // A planes record lacks the lever layout used below, so it is left out.
    _TBJointLimit* cone = (joint->flags & BJOINTFLAG_ROTATIONPLANES) ? nullptr : joint->coneLimit;
    for (_TBJointLimit* record : {cone, joint->twistLimit}) {
        if (!record)
            continue;
        bScaleSide(joint->body1, record->point1, record->worldPoint1, p0, scale);
        bScaleSide(joint->body2, record->point2, record->worldPoint2, p1, scale);
        record->springConstant /= scale;
        record->springFactor /= scale;
        record->radius *= scale;
        // Derived from the new radius, as the square grows faster: radius 3 at scale 2 becomes 6,
        // and its square 36.
        record->radiusSquared = record->radius * record->radius;
    }
    if (!joint->extraData)
        return;
    // bcJointSetWheelAngle rebuilds the offset from this rest lever, so without scaling it the
    // next steering call would bring back the old length.
    if (joint->type == BJOINTTYPE_WHEEL)
        bmVectorCMul(static_cast<_TBJointSteering*>(joint->extraData)->lever, scale);
    else if (bSimVerbose())
        bPrintError("bJointScaleSubJoint: unimplemeted joint type %d\n", joint->type);
}
