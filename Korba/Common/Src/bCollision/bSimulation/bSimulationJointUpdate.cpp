// The joint update of a sub-step: bodies that stopped being dynamic are
// taken out of their joints (their anchor becomes a fixed point) and put
// back when they move again; then every awake joint's world vectors, limit
// records and separation are measured. The separation is what the anchors'
// drift leaves once the movement a joint allows (along its free axes, up to
// their limits) is taken out; the penalty pass pushes against it.
#include <cmath>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// Violations above this take a joint into the constraint groups.
constexpr float BJOINT_SOLVERVIOLATION = 3.0f;

// The body must be present; bDetach asks only about bodies it has checked.
bool bIsDynamic(const _TBBody* body) { return body->flags & BBODYFLAG_MOVING; }
bool bIsAwake(const _TBBody* body) { return body && !(body->state & BBODYSTATE_DISABLED); }

// Only ever clears the flag, so one large violation is enough whatever the other measurements of
// the update say. The size counts and not the sign, because violations below a lower limit are
// negative.
void bLeaveTemporary(_TBJoint* joint, float violation)
{
    if (std::fabs(violation) > BJOINT_SOLVERVIOLATION)
        joint->flags &= ~BJOINTFLAG_NOCONSTRAINTSOLVERTEMP;
}

// out = the body's position + R v, w 1.
void bWorldPoint(const _TBBody* body, float* out, const float* v)
{
    bJointToWorld(body, out, v);
    bmVectorAdd(out, body->position);
}

// Takes a body that is not dynamic out of the joint, or puts one back.
void bDetach(_TBJoint* joint)
{
    // At most one body is taken out, with body 1 looked at first, so a joint between two bodies
    // that do not move still keeps body 2.
    _TBBody* slot[2] = {joint->body1, joint->body2};
    if (slot[0] && slot[1]) {
        for (int side = 0; side < 2; ++side) {
            if (bIsDynamic(slot[side]))
                continue;
            float* offset = side ? joint->offset2 : joint->offset1;
            float* world = side ? joint->worldOffset2 : joint->worldOffset1;
            joint->detachedBody = slot[side];
            // The offset in the body's own frame is saved before it is overwritten, since it is
            // needed to put the body back.
            bmVectorCopy(joint->detachedOffset, offset);
            // Adds the position to the offset as the last update left it, already in world
            // directions. From here on both the offset and the world offset of this side hold a
            // world point.
            bmVectorAdd(world, slot[side]->position);
            world[3] = 1.0f;
            bmVectorCopy(offset, world);
            (side ? joint->body2 : joint->body1) = nullptr;
            return;
        }
    }
    _TBBody* detached = joint->detachedBody;
    if (!detached)
        return;
    // Only one slot is ever emptied, so the side without a body is the one to fill: side 2 if body
    // 1 is there, otherwise side 1.
    const int side = joint->body1 ? 1 : 0;
    float* offset = side ? joint->offset2 : joint->offset1;
    float* world = side ? joint->worldOffset2 : joint->worldOffset1;
    // The body moves again, so the saved offset replaces the world point and the world offset goes
    // back to being relative to the body.
    if (bIsDynamic(detached)) {
        (side ? joint->body2 : joint->body1) = detached;
        joint->detachedBody = nullptr;
        bmVectorCopy(offset, joint->detachedOffset);
        bJointToWorld(detached, world, offset);
    } else {
        // A body that is out of the joint can still have been placed elsewhere, so its point is
        // taken afresh. Unrotated at (10, 0, 0) with a saved offset of (1, 0, 0) it gives (11, 0,
        // 0).
        bWorldPoint(detached, world, joint->detachedOffset);
        bmVectorCopy(offset, world);
    }
}

// A side without a body keeps its world vectors: bDetach has already written its anchor, and its
// axes stay as they last were.
void bWorldVectors(_TBJoint* joint)
{
    if (_TBBody* body1 = joint->body1) {
        bJointToWorld(body1, joint->worldOffset1, joint->offset1);
        for (int k = 0; k < 3; ++k) {
            bJointToWorld(body1, joint->worldLimitAxes1[k], joint->limitAxes1[k]);
            // With this flag the world axes are the joint's own data and must not be overwritten
            // from the body's frame.
            if (!(joint->flags & BJOINTFLAG_WORLDSPACEAXES))
                bJointToWorld(body1, joint->worldAxes[k], joint->axes[k]);
        }
    }
    if (_TBBody* body2 = joint->body2) {
        bJointToWorld(body2, joint->worldOffset2, joint->offset2);
        for (int k = 0; k < 2; ++k)
            bJointToWorld(body2, joint->worldLimitAxes2[k], joint->limitAxes2[k]);
    }
}

// Measures a lever record: the tips' separation beyond (inside) or short of
// (outside) the radius.
void bUpdateLever(_TBJoint* joint, _TBJointLimit* record, bool elliptic)
{
    bJointToWorld(joint->body1, record->worldPoint1, record->point1);
    bJointToWorld(joint->body2, record->worldPoint2, record->point2);
    TBVector v, lever1;
    // Each tip is taken relative to its own anchor, as if the anchors coincided. Otherwise drift
    // between the anchors would be measured as rotation.
    bmVectorSub(v, record->worldPoint2, joint->worldOffset2);
    bmVectorSub(lever1, record->worldPoint1, joint->worldOffset1);
    bmVectorSub(v, lever1);
    v[3] = 1.0f;
    if (elliptic && record->ellipseRatio != 0.0f) {
        const float* axis = joint->worldLimitAxes1[2];
        const float along = bmVectorDot(v, axis);
        // Divides the part of v along the axis by the ratio, which turns the ellipse into a circle
        // for the test below. With a ratio of 2 a part of 6 becomes 3, so the tip may go twice as
        // far that way.
        bmVectorCMulAdd(v, axis, along / record->ellipseRatio - along);
    }
    record->distanceSquared = bmVectorSquaredLen(v);
    record->distance = std::sqrt(record->distanceSquared);
    // Tips that coincide have no direction, yet a record that keeps them apart still needs one to
    // push along, so a fixed axis is taken.
    if (bmVectorNorm(record->normal, v) == 0.0f)
        bmVectorSet(record->normal, 1.0f, 0.0f, 0.0f, 1.0f);
    record->normal[3] = 1.0f;
    // For a radius of 10, an inside record at distance 12 has an excess of 2. An outside one at
    // distance 7 has -3, and its tip separation points back against the normal.
    float excess = record->distance - record->radius;
    if (record->inside ? excess > 0.0f : excess <= 0.0f) {
        bmVectorCMul(record->tipSeparation, record->normal, excess);
    } else {
        excess = 0.0f;
        bmVectorZero(record->tipSeparation);
    }
    record->tipSeparation[3] = 1.0f;
    record->violation = excess;
    bLeaveTemporary(joint, excess);
}

void bUpdatePlanes(_TBJoint* joint, _TBJointLimitPlanes* planes)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    TBVector anchor, tip;
    bJointSidePoint(joint, joint->worldOffset1, joint->worldOffset2, anchor);
    for (int i = 0; i < 4; ++i) {
        float* plane = planes->worldPlane[i];
        bJointToWorld(body1, plane, planes->planeNormal[i]);
        // The fourth component is the plane's offset, chosen so that the plane passes through the
        // joint's anchor. It has to follow the turning of the normal, which it is computed from.
        plane[3] = bmVectorDot(plane, anchor);
    }
    if (body2) {
        bJointToWorld(body2, planes->worldPoint2, planes->point2);
        bmVectorAdd(tip, body2->position, planes->worldPoint2);
    } else {
        bmVectorCopy(tip, planes->worldPoint2);
    }
    tip[3] = 1.0f;
    if (body1) {
        // Body 1's point is the same place in the world as body 2's tip, so the opposite pushes of
        // bApplyPlanes meet at one spot. It is worked out again on each update because the tip
        // moves against body 1.
        bmVectorSub(planes->worldPoint1, tip, body1->position);
        bJointToBody(body1, planes->point1, planes->worldPoint1);
    } else {
        bmVectorCopy(planes->worldPoint1, tip);
        bmVectorCopy(planes->point1, tip);
    }
    planes->worldPoint1[3] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // A negative height means the tip is behind the plane: -0.5 makes the plane active with a
        // distance of 0.5. Stored distances are never negative.
        const float height = bmVectorDot(planes->worldPlane[i], tip) - planes->worldPlane[i][3];
        planes->planeActive[i] = height < 0.0f;
        planes->planeDistance[i] = planes->planeActive[i] ? -height : 0.0f;
        bLeaveTemporary(joint, planes->planeDistance[i]);
    }
}

// The anchors' separation, before the free axes are taken out.
void bSeparation(_TBJoint* joint, float* s)
{
    // The two world offsets are compared directly here, without either body's position.
    if (joint->flags & BJOINTFLAG_RELATIVETOBODY2POS) {
        bmVectorSub(s, joint->worldOffset2, joint->worldOffset1);
        s[3] = 1.0f;
        return;
    }
    TBVector a2;
    bmVectorCopy(a2, joint->worldOffset2);
    if (joint->body2)
        bmVectorAdd(a2, joint->body2->position);
    bmVectorSub(s, a2, joint->worldOffset1);
    const _TBJoint* other = joint->relativeJoint;
    if ((joint->flags & BJOINTFLAG_RELATIVETOJOINT) && other) {
        // Body 1's offset is counted from the other joint's second anchor in place of body 1's
        // position. That anchor is as the other joint last stored it, so it is from this sub-step
        // only if that joint was updated earlier.
        bmVectorSub(s, other->worldOffset2);
        if (other->body2)
            bmVectorSub(s, other->body2->position);
    } else if (joint->body1) {
        bmVectorSub(s, joint->body1->position);
    }
    s[3] = 1.0f;
}

// A box of free axes: the movement within the limits is taken out.
void bBoxLimits(_TBJoint* joint, float* s)
{
    const int free = joint->kind;
    // The free axes are the last ones: axis 2 for kind 1, axes 2 and 1 for kind 2, all three for
    // kind 3.
    for (int i = 2; i >= 3 - free; --i) {
        const float d = bmVectorDot(s, joint->worldAxes[i]);
        const float limit = joint->limits[i];
        float& position = joint->positions[i];
        if (limit == BJOINT_NOLIMIT) {
            position = d;
            joint->limitViolation[i] = 0.0f;
        } else if (d > limit) {
            joint->limitViolation[i] = d - limit;
            position = limit;
        } else if (d < -limit) {
            joint->limitViolation[i] = d + limit;
            position = -limit;
        } else {
            joint->limitViolation[i] = 0.0f;
            position = d;
        }
        bmVectorCMulAdd(s, joint->worldAxes[i], -position);
    }
    const float length = bmVectorNorm(joint->separationNormal, s);
    joint->separationNormal[3] = 1.0f;
    if (joint->springLength != 0.0f) {
        joint->limitViolation[0] = length - joint->springLength;
        // The joint now holds its ends at a distance, so only the difference counts: a length of
        // 12 with a spring length of 10 leaves 2 along the normal.
        bmVectorCMul(s, joint->separationNormal, length - joint->springLength);
    }
    // A constrained axis allows no movement, so all that s has along it is violation.
    for (int i = 2 - free; i >= 0; --i)
        joint->limitViolation[i] = bmVectorDot(s, joint->worldAxes[i]);
    for (float violation : joint->limitViolation)
        bLeaveTemporary(joint, violation);
}

// A disc in the plane of axes 1 and 2.
void bDiscLimits(_TBJoint* joint, float* s)
{
    const float* normal = joint->worldAxes[0];
    const float d = bmVectorDot(s, normal);
    joint->limitViolation[0] = d;
    bLeaveTemporary(joint, d);
    joint->limitViolation[1] = 0.0f;
    const float limit = joint->limits[1];
    TBVector q;
    // Splits s into its part along the disc's normal, which is never allowed, and q within the
    // plane, which is allowed up to the limit.
    bmVectorCMulAdd(q, normal, -d, s);
    const float r = bmVectorNorm(joint->separationNormal, q);
    joint->separationNormal[3] = 1.0f;
    if (limit == BJOINT_NOLIMIT || r <= limit) {
        bmVectorCMul(s, normal, d);
        return;
    }
    joint->limitViolation[1] = r - limit;
    // With 1 along the normal, r = 8 and a limit of 5, s keeps the 1 along the normal and 3
    // outwards in the plane.
    bmVectorCMulAdd(s, joint->separationNormal, -limit);
    bLeaveTemporary(joint, r - limit);
}

// A ball of radius limits[0].
void bBallLimits(_TBJoint* joint, float* s)
{
    // Inside the ball, or without a limit, no separation is left and the spring has nothing to
    // pull on. At r = 8 and a limit of 5, 3 remain along the direction of the drift.
    const float limit = joint->limits[0];
    const float r = bmVectorNorm(joint->separationNormal, s);
    joint->separationNormal[3] = 1.0f;
    if (limit != BJOINT_NOLIMIT && r > limit) {
        joint->limitViolation[0] = r - limit;
        bmVectorCMul(s, joint->separationNormal, r - limit);
        bLeaveTemporary(joint, r - limit);
    } else {
        joint->limitViolation[0] = 0.0f;
        bmVectorSet(s, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

void bUpdateJoint(_TBJoint* joint)
{
    // Has to come first: it can empty or refill a body slot, and the awake test and the measuring
    // below go by those slots. It also runs for joints that are then skipped as asleep.
    bDetach(joint);
    if (!bIsAwake(joint->body1) && !bIsAwake(joint->body2))
        return;
    // The limit records and the separation are built from these vectors, so they must be turned to
    // the bodies' present state beforehand.
    bWorldVectors(joint);
    const uint32_t flags = joint->flags;
    if ((flags & BJOINTFLAG_ROTATIONCONE) && joint->coneLimit)
        bUpdateLever(joint, joint->coneLimit, flags & BJOINTFLAG_ELLIPTICROTATIONCONE);
    else if ((flags & BJOINTFLAG_ROTATIONPLANES) && joint->coneLimit)
        bUpdatePlanes(joint, reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit));
    if ((flags & BJOINTFLAG_LIMITEDTWIST) && joint->twistLimit) {
        bJointUpdateLimitedTwist(joint);
        bUpdateLever(joint, joint->twistLimit, false);
    }
    float* s = joint->separation;
    bSeparation(joint, s);
    const bool sphere = flags & BJOINTFLAG_MOVEMENTSPHERE;
    // A sphere differs from a box only with two or more free axes, so the flag has no effect on
    // kinds 0 and 1.
    if (!sphere || joint->kind < 2)
        bBoxLimits(joint, s);
    else if (joint->kind == 2)
        bDiscLimits(joint, s);
    else
        bBallLimits(joint, s);
}

}   // namespace

// Must run before bApplyJointForces in a sub-step, which reads what is measured here. An inactive
// joint with the stretch flag is measured as well, though the penalty pass leaves it out.
void bUpdateJoints(_TBSimulation* sim)
{
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next)
        if ((joint->flags & (BJOINTFLAG_ACTIVE | BJOINTFLAG_STRETCHACTOR)) && !(joint->flags & BJOINTFLAG_SYSTEMJOINT))
            bUpdateJoint(joint);
}
