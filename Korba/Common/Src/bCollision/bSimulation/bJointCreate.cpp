// The joints of a single sub-joint: each one primitive (point, line, plane
// or box) between an anchor on each side, with its directions and limits,
// and the fast spring, which is a record of its own.
#include <cstring>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// Fills a one-record joint: axes, world vectors, type and free-axis count.
_TBJoint* bFinish(_TBJoint* joint, EBJointType type, int kind, const float* a0, const float* a1, const float* a2)
{
    // Axes go in before the world-space vectors, which are worked out from them and from the
    // flags. Anyone changing either later must refresh the vectors or call this again.
    bJointSetAxes(joint, a0, a1, a2);
    initJointWorldSpaceVectors(joint);
    joint->type = type;
    // The kind is the number of free axes, counted from the end: 0 is a point, 1 a line along a2,
    // 2 a plane with normal a0 that is free along a1 and a2, 3 a box bounded on each axis. Limits
    // use the same indexes, so the order of the axes matters.
    joint->kind = kind;
    return joint;
}

// A one-record joint with P, Q of d and d as its axes.
_TBJoint* bAboutAxis(_TBJoint* joint, EBJointType type, int kind, const float* d)
{
    TBVector p, q;
    // The direction goes last, at index 2, because that is the free axis of a line. The two
    // vectors across it are the ones held.
    bJointPerpendicular(d, p, q);
    return bFinish(joint, type, kind, p, q, d);
}

// Sets the cone half-angle and builds the twist, then the cone.
void bBuildLimits(_TBJoint* joint, float coneAngle)
{
    // Both half-angles are set alike, which makes a round cone. The twist range must already be in
    // the joint from bJointSetConeAndTwist, as it decides here whether a twist limit is built.
    joint->coneAngles[0] = joint->coneAngles[1] = coneAngle;
    if (joint->twistRange != BJOINT_NOLIMIT)
        bJointSetLimitedTwist(joint);
    if (coneAngle != BJOINT_NOLIMIT)
        bJointSetRotationCone(joint);
}

}   // namespace

_TBJoint* bJointCreateBallAndSocket(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                    const float* offset2, int flags, void* user)
{
    // A point is held the same way along whichever axes are used, so the fixed world axes do and
    // need not turn with a body.
    flags |= BJOINTFLAG_FIRSTJOINTINSET | BJOINTFLAG_FASTBALLJOINT | BJOINTFLAG_WORLDSPACEAXES;
    // Given a null joint this allocates one; otherwise the caller's record is filled in. Null
    // comes back only when no joint could be had.
    joint = initJoint(joint, body1, body2, offset1, offset2, flags, user, 1);
    if (!joint)
        return nullptr;
    return bFinish(joint, BJOINTTYPE_BALLANDSOCKET, 0, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
}

_TBJoint* bJointCreateLimitedBallAndSocket(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                           const float* offset2, const float* coneAxis1, const float* coneAxis2,
                                           int flags, void* user, float coneAngle, float twistMin, float twistMax)
{
    flags |= BJOINTFLAG_WORLDSPACEAXES | BJOINTFLAG_LIMITEDROTATION | BJOINTFLAG_FIRSTJOINTINSET |
             BJOINTFLAG_FASTBALLJOINT;
    joint = initJoint(joint, body1, body2, offset1, offset2, flags, user, 1);
    if (!joint)
        return nullptr;
    bJointSetAxes(joint, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
    // The twist is switched on only if both its ends are given. The cone is treated separately:
    // its axes are stored here in any case, but its limit is built below only for a real
    // coneAngle.
    bJointSetConeAndTwist(joint, coneAxis1, coneAxis2, twistMin, twistMax,
                          twistMin != BJOINT_NOLIMIT && twistMax != BJOINT_NOLIMIT);
    bFinish(joint, BJOINTTYPE_LIMITEDBALLANDSOCKET, 0, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
    bBuildLimits(joint, coneAngle);
    return joint;
}

_TBJoint* bJointCreatePerpendicular(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* dir1,
                                    const float* dir2, int flags, void* user)
{
    // Body 1's anchor is its origin and body 2's is the tip of dir2. Holding the tip in the plane
    // with normal dir1 means dir2 has no part along dir1: with dir1 (0,0,1) and dir2 (1,0,0) the
    // tip's z is 0 and the joint is satisfied. One turning freedom is removed.
    TBVector tip;
    bmVectorCMul(tip, dir2, bJointSize);
    flags |= BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_FIRSTJOINTINSET | BJOINTFLAG_RELATIVETOBODY2POS;
    joint = initJoint(joint, body1, body2, nullptr, tip, flags, user, 1);
    if (!joint)
        return nullptr;
    TBVector p, q;
    bJointPerpendicular(dir1, p, q);
    return bFinish(joint, BJOINTTYPE_PERPENDICULAR, 2, dir1, p, q);
}

_TBJoint* bJointCreateFixedDirection(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* dir1,
                                     const float* dir2, int flags, void* user)
{
    // Body 2's tip is held on the line through body 1's tip along dir1, so it cannot move sideways
    // and the two tilts are removed. Turning about the direction stays free, as does the bodies'
    // relative position.
    TBVector tip1, tip2;
    bmVectorCMul(tip1, dir1, bJointSize);
    bmVectorCMul(tip2, dir2, bJointSize);
    flags |= BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_FIRSTJOINTINSET | BJOINTFLAG_RELATIVETOBODY2POS;
    joint = initJoint(joint, body1, body2, tip1, tip2, flags, user, 1);
    if (!joint)
        return nullptr;
    return bAboutAxis(joint, BJOINTTYPE_FIXEDDIRECTION, 1, dir1);
}

_TBJoint* bJointCreateLine(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                           const float* offset2, const float* dir, int flags, void* user, float travel)
{
    joint = initJoint(joint, body1, body2, offset1, offset2, flags | BJOINTFLAG_FIRSTJOINTINSET, user, 1);
    if (!joint)
        return nullptr;
    bAboutAxis(joint, BJOINTTYPE_LINE, 1, dir);
    // The half travel along dir, to either side of the anchor. It sits at index 2 because
    // bAboutAxis puts dir there.
    joint->limits[2] = travel;
    bmVectorCopy(joint->slideAxis, dir);
    bmVectorCopy(joint->rotationAxis, dir);
    return joint;
}

_TBJoint* bJointCreateLimitedLine(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                  const float* offset2, const float* dir, const float* coneAxis1,
                                  const float* coneAxis2, int flags, void* user, float travel, float coneAngle,
                                  float twistMin, float twistMax)
{
    flags |= BJOINTFLAG_LIMITEDROTATION | BJOINTFLAG_FIRSTJOINTINSET;
    joint = initJoint(joint, body1, body2, offset1, offset2, flags, user, 1);
    if (!joint)
        return nullptr;
    bJointSetConeAndTwist(joint, coneAxis1, coneAxis2, twistMin, twistMax, twistMax != BJOINT_NOLIMIT);
    // Sets axes, type and kind before the limits are built, the same order as in the limited ball
    // joint.
    bAboutAxis(joint, BJOINTTYPE_LIMITEDLINE, 1, dir);
    joint->limits[2] = travel;
    bBuildLimits(joint, coneAngle);
    bmVectorCopy(joint->slideAxis, dir);
    bmVectorCopy(joint->rotationAxis, dir);
    return joint;
}

_TBJoint* bJointCreateSuspension(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                 const float* offset2, const float* axis, int flags, void* user, float min,
                                 float max, float spring)
{
    // The anchor moves to the middle of the range so that one half travel serves both ends. With
    // min -1 and max 3, mid is 1 and limits[2] is 3 - 1 = 2.
    const float mid = (min + max) * 0.5f;
    // A local copy, so the caller's offset is not changed by the shift; a null offset leaves the
    // origin.
    TBVector anchor = {0.0f, 0.0f, 0.0f, 1.0f};
    if (offset1)
        bmVectorCopy(anchor, offset1);
    bJointAlong(anchor, anchor, mid, axis);
    joint = initJoint(joint, body1, body2, anchor, offset2, flags | BJOINTFLAG_FIRSTJOINTINSET, user, 1);
    if (!joint)
        return nullptr;
    bAboutAxis(joint, BJOINTTYPE_SUSPENSION, 1, axis);
    joint->limits[2] = max - mid;
    bmVectorNegate(joint->slideAxis, axis);
    bmVectorCopy(joint->rotationAxis, axis);
    // The spring is part of the line sub-joint itself, so this suspension needs no second record,
    // unlike the wheel's.
    joint->lineSpring = spring;
    bcJointSetFriction(joint, 0.0f, 20.0f);
    return joint;
}

_TBJoint* bJointCreatePlanar(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                             const float* offset2, const float* normal, int flags, void* user)
{
    joint = initJoint(joint, body1, body2, offset1, offset2, flags | BJOINTFLAG_FIRSTJOINTINSET, user, 1);
    if (!joint)
        return nullptr;
    TBVector p, q;
    bJointPerpendicular(normal, p, q);
    // The normal goes first, as the one held axis of a plane. Sliding along p and q and turning in
    // any direction remain.
    bFinish(joint, BJOINTTYPE_PLANAR, 2, normal, p, q);
    bmVectorCopy(joint->rotationAxis, normal);
    return joint;
}

_TBJoint* bJointCreateLimitedPlanar(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                    const float* offset2, const float* planeAxis1, const float* planeAxis2,
                                    const float* body2Axis, float limit1, float limit2, float coneAngle,
                                    float twistMin, float twistMax, int flags, void* user)
{
    TBVector n;
    // One vector has two uses: the normal of the plane and body 1's cone axis. It is not
    // normalised, so planeAxis1 and planeAxis2 should be unit vectors at right angles. Swapping
    // them flips the normal.
    bmVectorCross(n, planeAxis1, planeAxis2);
    n[3] = 1.0f;
    // The ball joint supplies the cone and twist limits; its point is then loosened into a plane
    // below. It adds flags to its own copy only, so flags here still tells what the caller asked
    // for.
    joint = bJointCreateLimitedBallAndSocket(joint, body1, body2, offset1, offset2, n, body2Axis,
                                             flags | BJOINTFLAG_LIMITEDROTATION, user, coneAngle, twistMin, twistMax);
    if (!joint)
        return nullptr;
    // The plane is body 1's: its axes turn with body 1 (the ball's world axes
    // were the identity, where that made no difference).
    if (!(flags & BJOINTFLAG_WORLDSPACEAXES))
        joint->flags &= ~BJOINTFLAG_WORLDSPACEAXES;
    // Replaces the ball's type, kind and axes but leaves its limits in place. It has to follow the
    // flag change above, since the world-space vectors are refreshed here.
    bFinish(joint, BJOINTTYPE_LIMITEDPLANAR, 2, n, planeAxis1, planeAxis2);
    // Index 1 is planeAxis1 and index 2 is planeAxis2, matching the order given to bFinish.
    joint->limits[1] = limit1;
    joint->limits[2] = limit2;
    bmVectorCopy(joint->rotationAxis, n);
    return joint;
}

_TBJoint* bJointCreateBox(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                          const float* offset2, const float* axis1, const float* axis2, float halfSize0,
                          float halfSize1, float halfSize2, int flags, void* user)
{
    joint = initJoint(joint, body1, body2, offset1, offset2, flags | BJOINTFLAG_FIRSTJOINTINSET, user, 1);
    if (!joint)
        return nullptr;
    // A sphere is the same along any axes, so the world axes serve and axis1 and axis2 are not
    // read.
    if (flags & BJOINTFLAG_MOVEMENTSPHERE) {
        bFinish(joint, BJOINTTYPE_BOX, 3, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
    } else {
        TBVector third;
        bmVectorCross(third, axis1, axis2);
        third[3] = 1.0f;
        bFinish(joint, BJOINTTYPE_BOX, 3, axis1, axis2, third);
    }
    // Distances from the centre to either side, in the order of the axes above: a halfSize0 of 2
    // allows from -2 to 2 along the first.
    joint->limits[0] = halfSize0;
    joint->limits[1] = halfSize1;
    joint->limits[2] = halfSize2;
    return joint;
}

_TBJoint* bJointCreateSpring(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                             const float* offset2, float springConstant, float damping, float restLength, int flags,
                             void* user)
{
    flags |= BJOINTFLAG_FIRSTJOINTINSET | BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_WORLDSPACEAXES;
    // Force and damping are decided separately. A constant of zero leaves its flag as the caller
    // gave it, while any other value turns the automatic one off in favour of the constant stored
    // below.
    if (springConstant != 0.0f)
        flags |= BJOINTFLAG_NOAUTOSPRINGFORCE;
    if (damping != 0.0f)
        flags |= BJOINTFLAG_NOAUTOSPRINGDAMPING;
    joint = initJoint(joint, body1, body2, offset1, offset2, flags, user, 1);
    if (!joint)
        return nullptr;
    joint->springConstant = springConstant;
    joint->dampingConstant = damping;
    joint->springLength = restLength;
    return bFinish(joint, BJOINTTYPE_SPRING, 0, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
}

_TBSpring* bJointCreateFastSpring(_TBSpring* spring, _TBBody* body1, _TBBody* body2, const float* offset1,
                                  const float* offset2, float springConstant, float damping, float restLength,
                                  float maxForce, int flags, void* user)
{
    if (!spring) {
        spring = static_cast<_TBSpring*>(bSimAllocate(sizeof(_TBSpring)));
        if (!spring)
            return nullptr;
        // Only a record allocated here is cleared. One passed in keeps its old contents in the
        // fields not set below.
        std::memset(static_cast<void*>(spring), 0, sizeof(_TBSpring));
    }
    spring->body1 = body1;
    spring->body2 = body2;
    spring->flags = uint32_t(flags);
    spring->type = BJOINTTYPE_FASTSPRING;
    // The pairs hold pointers to the record's own arrays, not copies of them, so writing through
    // out fills the spring's offsets.
    for (auto [out, in] : {std::pair{spring->offset1, offset1}, std::pair{spring->offset2, offset2}}) {
        if (in)
            bmVectorSet(out, in[0], in[1], in[2], 1.0f);
        else
            bmVectorZero(out);
    }
    spring->springConstant = springConstant;
    spring->dampingConstant = damping;
    spring->restLength = restLength;
    // Kept squared so that it can be compared with a squared force length without a square root: a
    // limit of 30 is stored as 900.
    spring->maxForceSquared = maxForce * maxForce;
    // Linked to itself, the spring is a ring of one, so neither pointer is null before it joins a
    // list.
    spring->prev = spring->next = spring;
    spring->userData = user;
    return spring;
}
