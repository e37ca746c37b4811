// Compound joints: runs of two to four sub-joints in one block that
// together remove the degrees of freedom of a hinge, a slide, a weld, a
// wheel and the rest. Points held at bJointSize along a direction turn a
// direction constraint into a point constraint; sub-joints measured from a
// neighbour's anchor (RELATIVETOJOINT) hold a point that moves with it.
#include <cmath>
#include <cstring>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// Added to the caller's flags for both halves of a hinge pair, so a plain, a limited and a sprung
// hinge get it alike.
constexpr uint32_t BJOINT_HINGEFLAGS = BJOINTFLAG_FASTBALLJOINT;

// The body-1 direction d carried into body 2's frame, scaled.
void bCarried(const _TBJoint* run, float* out, const float* d, float scale)
{
    // The carry goes by the bodies as they stand now, so the pose at creation is the one in which
    // the two sides of the joint agree. Scaling comes after the carry, so d itself is left alone.
    bJointCarry(run->body1, run->body2, out, d);
    bmVectorCMul(out, scale);
}

// The anchors a + s d and b + s d2 into out1, out2.
void bAnchorPair(const float* a1, const float* a2, const float* d1, const float* d2, float s, float* out1,
                 float* out2)
{
    // Each output depends on its own anchor and direction, so out1 may be the same array as a1.
    // The sliding hinge relies on that when it shifts its anchor in place.
    bJointAlong(out1, a1, s, d1);
    bJointAlong(out2, a2, s, d2);
}

// The given anchor, or the origin.
void bOffset(float* out, const float* offset)
{
    // Callers may pass null for an anchor at the body's origin. Only three components are read
    // from the source, and w is set to 1 here, so a three-float offset is enough.
    if (offset)
        bmVectorSet(out, offset[0], offset[1], offset[2], 1.0f);
    else
        bmVectorZero(out);
}

// The two sub-joints of a hinge in run[0] and run[1] (the run's first is
// made already): anchors half a joint size either side along the axis,
// point-to-point and point-on-line, with the cone of the angle limits when
// limited and both are given.
void bHingePair(_TBJoint* run, const float* a1, const float* a2, const float* axis, int flags, void* user,
                bool limited, float angleMin, float angleMax)
{
    // The two anchors end up at +h and -h along the axis, a full bJointSize apart, with the
    // hinge's own anchor midway between them. A wider spacing would give the pair more leverage
    // against tilting.
    const float h = bJointSize * 0.5f;
    TBVector axis2, p, q, p2, b1, b2;
    // Body 2 needs the axis in its own frame, because its two anchors must lie on the same world
    // line as body 1's when the joint is made.
    bJointCarry(run->body1, run->body2, axis2, axis);
    bJointPerpendicular(axis, p, q);
    const uint32_t limit = limited ? BJOINTFLAG_LIMITEDROTATION : 0u;
    bAnchorPair(a1, a2, axis, axis2, h, b1, b2);
    // The first sub-joint is initialised a second time, in place, now with its real anchors and
    // flags; bRun made it with null offsets and only the block's size in mind. The count of 1
    // confines this call to the first record. Only this record is marked as the first in the set.
    initJoint(run, run->body1, run->body2, b1, b2,
              int(uint32_t(flags) | limit | BJOINTFLAG_FIRSTJOINTINSET | BJOINT_HINGEFLAGS), user, 1);
    run->flags &= ~BJOINTFLAG_CALLERMEMORY;   // the run's block is the library's
    bAnchorPair(a1, a2, axis, axis2, -h, b1, b2);
    _TBJoint* second = bJointInitInRun(run, 1, b1, b2, int(uint32_t(flags) | BJOINT_HINGEFLAGS), user);
    // The caller's flags may carry the limit flag, but the cone built below sits on the first
    // sub-joint alone, so the second must not claim one.
    second->flags &= ~BJOINTFLAG_LIMITEDROTATION;
    for (int i = 0; i < 2; ++i) {
        // The kind is 0 (point) for the first and 1 (line along axes[2], the hinge axis) for the
        // second. The point removes three freedoms and the line two, leaving one: the turn about
        // the axis. Holding the second as a point too would also fix the distance along the axis,
        // which the first already settles.
        bJointSetAxes(run + i, p, q, axis);
        run[i].kind = i;
    }
    bmVectorCopy(run->rotationAxis, axis);
    if (limited && angleMin != BJOINT_NOLIMIT && angleMax != BJOINT_NOLIMIT) {
        // A cone is symmetrical, so a lopsided range is turned into a half-angle about its middle.
        // With limits -0.5 and 1.5, mid is 0.5, body 1's reference is p turned by -0.5, and the
        // half-angle is 1.5 - 0.5 = 1.0. The references start out mid apart, and that pose counts
        // as angle zero.
        const float mid = (angleMin + angleMax) * 0.5f;
        bJointTurn(run->limitAxes1[0], p, axis, -mid);
        bCarried(run, p2, p, 1.0f);
        bmVectorCopy(run->limitAxes2[0], p2);
        run->coneAngles[0] = angleMax - mid;
        bJointSetRotationCone(run);
    } else {
        // With either limit missing there is no cone, so the flag set through the init above has
        // to go again; otherwise the sub-joint would claim a limit that was never built.
        run->flags &= ~BJOINTFLAG_LIMITEDROTATION;
    }
    // Both are refreshed only after anchors, axes and flags are final. The plain and limited hinge
    // rely on this and set nothing but the run type afterwards.
    initJointWorldSpaceVectors(run);
    initJointWorldSpaceVectors(second);
}

// A new block of count sub-joints whose first is initialised.
_TBJoint* bRun(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2, uint32_t flags, void* user,
               int count)
{
    // Passing a null joint asks for a new block with room for count records, of which only the
    // first is filled in. The others must go through bJointInitInRun or be copied over before the
    // run is used. Null comes back if there is no block.
    return initJoint(nullptr, body1, body2, offset1, offset2, int(flags | BJOINTFLAG_FIRSTJOINTINSET), user, count);
}

// A hinge, limited or not, in a run of count.
_TBJoint* bHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2, const float* axis,
                 int flags, void* user, bool limited, float angleMin, float angleMax, int count)
{
    // Count may be larger than two: the sprung hinge asks for three and fills the last record
    // itself. The offsets are left null here because bHingePair sets the shifted anchors.
    _TBJoint* run = bRun(body1, body2, nullptr, nullptr, 0, user, count);
    if (!run)
        return nullptr;
    TBVector a1, a2;
    bOffset(a1, offset1);
    bOffset(a2, offset2);
    bHingePair(run, a1, a2, axis, flags, user, limited, angleMin, angleMax);
    return run;
}

// Last step of building a run: call it once each sub-joint has its anchors, axes, kind and flags,
// since the world-space vectors are worked out from what is stored at that moment. Changing axes
// afterwards means refreshing again.
void bFinishRun(_TBJoint* run, int count, EBJointType type)
{
    bJointSetRunType(run, count, type);
    for (int i = 0; i < count; ++i)
        initJointWorldSpaceVectors(run + i);
}

// The later two sub-joints of a three-point run: anchors bJointSize along
// d1 and along d2 (body 1 directions, carried to body 2) from the first's;
// all three take the axes and their kinds.
void bThreePoints(_TBJoint* run, int flags, void* user, const float* d1, const float* d2, const TBVector* const axes[3],
                  int kind0, int kind1, int kind2)
{
    // The first sub-joint already holds the base anchors from bRun, so the loop starts at 1 and
    // measures from run->offset1 and run->offset2 instead of the caller's offsets, which may be
    // null.
    for (int i = 1; i < 3; ++i) {
        const float* d = i == 1 ? d1 : d2;
        TBVector carried, b1, b2;
        bCarried(run, carried, d, 1.0f);
        bAnchorPair(run->offset1, run->offset2, d, carried, bJointSize, b1, b2);
        bJointInitInRun(run, i, b1, b2, flags, user);
    }
    const int kinds[3] = {kind0, kind1, kind2};
    for (int i = 0; i < 3; ++i) {
        bJointSetAxes(run + i, *axes[0], *axes[1], *axes[2]);
        run[i].kind = kinds[i];
    }
}

// Moves a joint built apart into the start of a run and frees its block
// (its limit records now belong to the run).
void bMoveInto(_TBJoint* run, _TBJoint* apart, int count)
{
    // A raw copy takes the pointers to limit records along with it, so exactly one of the two
    // blocks may go on owning them. Whatever the target's first record held before is overwritten.
    std::memcpy(static_cast<void*>(run), apart, sizeof(_TBJoint) * size_t(count));
    // A relativeJoint points into the old block, so it is rebuilt from its index: a link to apart
    // + 0 becomes run + 0. Left as it was, it would dangle after the free below. The first record
    // has no earlier neighbour to be measured from, so it is skipped.
    for (int i = 1; i < count; ++i)
        if (run[i].relativeJoint)
            run[i].relativeJoint = run + (run[i].relativeJoint - apart);
    bkHeapFree(apart);
}

}   // namespace

_TBJoint* bJointCreatePrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                const float* axis, int flags, void* user)
{
    _TBJoint* run = bRun(body1, body2, offset1, offset2, uint32_t(flags), user, 3);
    if (!run)
        return nullptr;
    // Two points of the axis on the line along it (no tilt), a point off it
    // in its plane (no turning about it): only sliding along the axis is left.
    TBVector p, q;
    bJointPerpendicular(axis, p, q);
    // Axis 2 is the direction a line sub-joint slides along, and axis 0 is the normal of a plane
    // sub-joint. With q first and the slide axis last, one set of axes serves the two lines and
    // the plane.
    const TBVector* axes[3] = {&q, &p, reinterpret_cast<const TBVector*>(axis)};
    // The two lines remove four freedoms: two of position and two of tilt. The third point, out
    // along p, is held in the plane with normal q and removes the turn about the axis. Five are
    // gone and one slide is left.
    bThreePoints(run, flags, user, axis, p, axes, 1, 1, 2);
    bmVectorCopy(run->slideAxis, axis);
    bmVectorCopy(run->rotationAxis, axis);
    bFinishRun(run, 3, BJOINTTYPE_PRISMATIC);
    return run;
}

_TBJoint* bJointCreateTwistablePlanar(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                      const float* normal, int flags, void* user)
{
    _TBJoint* run = bRun(body1, body2, offset1, offset2, uint32_t(flags), user, 3);
    if (!run)
        return nullptr;
    // Three points held in planes of the normal: sliding in the plane and
    // turning about the normal are left.
    TBVector p, q;
    bJointPerpendicular(normal, p, q);
    const TBVector* axes[3] = {reinterpret_cast<const TBVector*>(normal), &p, &q};
    // The anchors are the base point and one tip along each of p and q, so they do not lie on one
    // line; three in a row would leave a tilt about that line. Each plane removes one freedom,
    // three in all.
    bThreePoints(run, flags, user, p, q, axes, 2, 2, 2);
    bmVectorCopy(run->rotationAxis, normal);
    bFinishRun(run, 3, BJOINTTYPE_TWISTABLEPLANAR);
    return run;
}

// A point, a line and a plane make up the weld: 3 + 2 + 1 = 6 freedoms removed, with none held
// twice. The orientation kept is the one the bodies have at creation, because the world axes are
// taken into both frames at that time.
_TBJoint* bJointCreateFixed(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2, int flags,
                            void* user)
{
    _TBJoint* run = bRun(body1, body2, offset1, offset2, uint32_t(flags) | BJOINTFLAG_FASTBALLJOINT, user, 3);
    if (!run)
        return nullptr;
    TBVector z1, z2, y1, y2, b1, b2;
    bJointToBody(body1, z1, bJointWorldAxes[2]);
    bJointToBody(body2, z2, bJointWorldAxes[2]);
    bJointToBody(body1, y1, bJointWorldAxes[1]);
    bJointToBody(body2, y2, bJointWorldAxes[1]);
    const int later = int(uint32_t(flags) | BJOINTFLAG_FASTBALLJOINT);
    // The second anchor sits out along z and is held on the line along z, which stops tilting
    // about x and y but leaves the length free.
    bAnchorPair(run->offset1, run->offset2, z1, z2, bJointSize, b1, b2);
    bJointInitInRun(run, 1, b1, b2, later, user);
    // The third anchor sits out along y and is held in the plane whose normal is axis 0, x. Only a
    // turn about z can move it along x, so that last freedom goes.
    bAnchorPair(run->offset1, run->offset2, y1, y2, bJointSize, b1, b2);
    bJointInitInRun(run, 2, b1, b2, later, user);
    TBVector axes[3];
    for (int k = 0; k < 3; ++k)
        bJointToBody(body1, axes[k], bJointWorldAxes[k]);
    for (int i = 0; i < 3; ++i) {
        bJointSetAxes(run + i, axes[0], axes[1], axes[2]);
        run[i].kind = i;
    }
    bFinishRun(run, 3, BJOINTTYPE_FIXED);
    return run;
}

_TBJoint* bJointCreateFixedOrientation(_TBBody* body1, _TBBody* body2, const float* dir1, const float* dir2,
                                       int flags, void* user)
{
    TBVector tip1, tip2;
    bJointAlong(tip1, bIdentityVector, bJointSize, dir1);
    bJointAlong(tip2, bIdentityVector, bJointSize, dir2);
    // The anchors are tips of directions, not places on the bodies. They are measured relative to
    // body 2's position, so that this joint governs orientation and leaves the bodies free to move
    // apart.
    const uint32_t direction = BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_RELATIVETOBODY2POS;
    _TBJoint* run = bRun(body1, body2, tip1, tip2, uint32_t(flags) | direction, user, 2);
    if (!run)
        return nullptr;
    // E: at right angles to both directions, or to the first when they agree.
    TBVector w1, w2, e, e1, e2;
    bJointToWorld(body1, w1, tip1);
    bJointToWorld(body2, w2, tip2);
    // While the two directions are still apart, their cross product gives a vector at right angles
    // to both, so the reference does not depend on which of the two it is taken from. Being the
    // product of two scaled tips, it must be normalised before use.
    bmVectorCross(e, w1, w2);
    if (bmVectorIsZero(e)) {
        TBVector world1, unused;
        bJointToWorld(body1, world1, dir1);
        bJointPerpendicular(world1, e, unused);
    } else {
        bmVectorNorm(e, e);
    }
    e[3] = 1.0f;
    // The same world vector is taken into both frames, so the second pair of tips agrees at
    // creation and fixes the turn about dir1 at its present value.
    bJointToBody(body1, e1, e);
    bJointToBody(body2, e2, e);
    bmVectorCMul(e1, bJointSize);
    bmVectorCMul(e2, bJointSize);
    _TBJoint* second = bJointInitInRun(run, 1, e1, e2, int(uint32_t(flags) | direction), user);
    TBVector unit1, f;
    bmVectorNorm(unit1, e1);
    unit1[3] = 1.0f;
    // The normal for the second sub-joint: at right angles to both E and dir1, it is the way E's
    // tip moves when the body turns about dir1. Holding the tip in that plane blocks just this
    // turn.
    bmVectorCross(f, unit1, dir1);
    f[3] = 1.0f;
    bJointSetAxes(run, unit1, f, dir1);
    // The first tip may slide only along dir1, which removes both tilts. Together with the plane
    // on the second tip, the three turning freedoms are gone.
    run->kind = 1;
    bJointSetAxes(second, f, unit1, dir1);
    second->kind = 2;
    second->limits[1] = second->limits[2] = BJOINT_NOLIMIT;
    bFinishRun(run, 2, BJOINTTYPE_FIXEDORIENTATION);
    return run;
}

_TBJoint* bJointCreateHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                            const float* axis, int flags, void* user)
{
    _TBJoint* run = bHinge(body1, body2, offset1, offset2, axis, flags, user, false, 0.0f, 0.0f, 2);
    // Only the type is left to set, as bHingePair has already refreshed the world-space vectors of
    // both sub-joints.
    if (run)
        bJointSetRunType(run, 2, BJOINTTYPE_HINGE);
    return run;
}

_TBJoint* bJointCreateLimitedHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                   const float* axis, int flags, void* user, float angleMin, float angleMax)
{
    _TBJoint* run = bHinge(body1, body2, offset1, offset2, axis, flags, user, true, angleMin, angleMax, 2);
    if (run)
        bJointSetRunType(run, 2, BJOINTTYPE_LIMITEDHINGE);
    return run;
}

_TBJoint* bJointCreateSprungHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                  const float* axis, int flags, void* user, float angleMin, float angleMax,
                                  float restAngle, float spring)
{
    _TBJoint* run = bHinge(body1, body2, offset1, offset2, axis, flags, user, true, angleMin, angleMax, 3);
    if (!run)
        return nullptr;
    // A spring between the tips of two references pulls towards the rest angle.
    TBVector p, q, rest, p2, b1, b2;
    // The same axis gives the same p as in bHingePair, so restAngle shares its zero and direction
    // with angleMin and angleMax.
    bJointPerpendicular(axis, p, q);
    bJointTurn(rest, p, axis, -restAngle);
    bCarried(run, p2, p, 1.0f);
    TBVector a1, a2;
    bOffset(a1, offset1);
    bOffset(a2, offset2);
    // The tips coincide when the hinge stands at restAngle; at any other angle they are drawn
    // apart and the spring pulls them together. The longer the bJointSize lever, the greater the
    // turning effect of a given spring constant.
    bAnchorPair(a1, a2, rest, p2, bJointSize, b1, b2);
    const uint32_t springFlags = BJOINTFLAG_WORLDSPACEAXES | BJOINTFLAG_NOCONSTRAINTSOLVER |
                                 BJOINTFLAG_FASTBALLJOINT | BJOINTFLAG_NOAUTOSPRINGFORCE;
    // The spring must not inherit the limit flag: the cone belongs to the first sub-joint.
    _TBJoint* third = bJointInitInRun(run, 2, b1, b2, int((uint32_t(flags) | springFlags) & ~BJOINTFLAG_LIMITEDROTATION),
                                      user);
    bJointSetAxes(third, bJointWorldAxes[0], bJointWorldAxes[1], bJointWorldAxes[2]);
    third->kind = 0;
    third->springConstant = spring;
    bFinishRun(run, 3, BJOINTTYPE_SPRUNGHINGE);
    return run;
}

_TBJoint* bJointCreateSlidingHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                   const float* hingeAxis, const float* slideAxis, int flags, void* user,
                                   float angleMin, float angleMax, float slideMin, float slideMax)
{
    const float h = bJointSize * 0.5f;
    TBVector a1, a2, hinge2, b1, b2;
    bOffset(a1, offset1);
    bOffset(a2, offset2);
    _TBJoint* run = bRun(body1, body2, nullptr, nullptr, uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION, user, 2);
    if (!run)
        return nullptr;
    bCarried(run, hinge2, hingeAxis, 1.0f);
    // Body 1's anchor moves to the middle of the slide range, so that one symmetrical half travel
    // in limits[2] covers the whole of it.
    bJointAlong(b1, a1, bJointMiddle(slideMin, slideMax), slideAxis);
    bAnchorPair(b1, a2, hingeAxis, hinge2, h, b1, b2);
    bOffset(run->offset1, b1);
    bOffset(run->offset2, b2);
    TBVector sp, sq, hp, hq;
    bJointPerpendicular(slideAxis, sp, sq);
    bJointPerpendicular(hingeAxis, hp, hq);
    // The first sub-joint is a line along the slide axis. Its free axis must stand at index 2,
    // which is where the half travel is stored below.
    bJointSetAxes(run, sp, sq, slideAxis);
    run->kind = 1;
    run->limits[2] = bJointHalfTravel(slideMin, slideMax);
    bmVectorCopy(run->slideAxis, slideAxis);
    bmVectorCopy(run->rotationAxis, hingeAxis);
    // The angle limits make a cone between two references across the hinge;
    // without both there is nothing to bound.
    if (angleMin != BJOINT_NOLIMIT && angleMax != BJOINT_NOLIMIT) {
        const float angleMid = (angleMin + angleMax) * 0.5f;
        bJointTurn(run->limitAxes1[0], hp, hingeAxis, -angleMid);
        bCarried(run, run->limitAxes2[0], hp, 1.0f);
        run->coneAngles[0] = angleMax - angleMid;
        bJointSetRotationCone(run);
    } else {
        run->flags &= ~BJOINTFLAG_LIMITEDROTATION;
    }
    TBVector tip1;
    // Body 1's tip is given from the first sub-joint's anchor, not from the body's origin. The
    // first anchor pair lies at +h and this tip goes back a full bJointSize, to -h, matching body
    // 2's anchor below.
    bmVectorCMul(tip1, hingeAxis, -bJointSize);
    bJointAlong(b2, a2, -h, hinge2);
    const uint32_t relative = BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_RELATIVETOJOINT;
    _TBJoint* second = bJointInitInRun(run, 1, tip1, b2, int((uint32_t(flags) | relative) & ~BJOINTFLAG_LIMITEDROTATION),
                                       user);
    // Needed by the RELATIVETOJOINT flag: the tip travels with the sliding point, so the hinge
    // axis keeps its direction without stopping the slide.
    second->relativeJoint = run;
    bJointSetAxes(second, hp, hq, hingeAxis);
    second->kind = 0;
    bFinishRun(run, 2, BJOINTTYPE_SLIDINGHINGE);
    return run;
}

_TBJoint* bJointCreateTwistingHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                    const float* hingeDir, const float* coneAxis1, const float* coneAxis2, int flags,
                                    void* user, float coneAngle, float twistMin, float twistMax)
{
    _TBJoint* run = bRun(body1, body2, offset1, offset2, uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION, user, 2);
    if (!run)
        return nullptr;
    // Builds the cone and twist in place in the run's first record, replacing what bRun put there.
    // The run's type is set again at the end, since this call marks the record as a lone ball
    // joint.
    bJointCreateLimitedBallAndSocket(run, body1, body2, offset1, offset2, coneAxis1, coneAxis2,
                                     int(uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION), user, coneAngle, twistMin,
                                     twistMax);
    run->flags &= ~BJOINTFLAG_CALLERMEMORY;   // the run's block is the library's
    TBVector w1, w2, n;
    bJointToWorld(body1, w1, coneAxis1);
    bJointToWorld(body2, w2, coneAxis2);
    // The bend goes about the vector at right angles to both cone axes. If they are parallel there
    // is no such vector and the caller's hingeDir is used instead. With no body 2, the world-space
    // result is already in the right frame.
    bmVectorCross(n, w1, w2);
    if (bmVectorIsZero(n))
        bJointToWorld(body1, n, hingeDir);
    else
        bmVectorNorm(n, n);
    n[3] = 1.0f;
    if (body2)
        bJointToBody(body2, n, n);
    TBVector b1, b2, third;
    bAnchorPair(run->offset1, run->offset2, hingeDir, n, bJointSize, b1, b2);
    _TBJoint* second = bJointInitInRun(run, 1, b1, b2, int(uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION), user);
    bmVectorCross(third, coneAxis1, hingeDir);
    third[3] = 1.0f;
    // The plane's normal is coneAxis1, so body 2's hinge direction must stay at right angles to
    // body 1's cone axis. That removes one freedom from the ball and leaves the bend and the
    // twist.
    bJointSetAxes(second, coneAxis1, hingeDir, third);
    second->kind = 2;
    bJointSetRunType(run, 2, BJOINTTYPE_TWISTINGHINGE);
    initJointWorldSpaceVectors(second);
    return run;
}

_TBJoint* bJointCreateWheel(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                            const float* wheelAxis, const float* steerAxis, int flags, void* user, float steerOffset,
                            float suspensionMin, float suspensionMax, float spring)
{
    // Suspension needs both limits, and a range of 0 to 0 counts as none. A spring adds the fourth
    // sub-joint only if there is travel for it to act on: limits -0.25 and 0.75 with a spring
    // constant of 0 still give a run of three.
    const bool suspension = suspensionMin != BJOINT_NOLIMIT && suspensionMax != BJOINT_NOLIMIT &&
                            !(suspensionMin == 0.0f && suspensionMax == 0.0f);
    const int count = suspension && spring != 0.0f ? 4 : 3;
    TBVector a1, a2, anchor, low;
    bOffset(a1, offset1);
    bOffset(a2, offset2);
    bmVectorCopy(anchor, a1);
    // Meaningful only with suspension, and used only then. For limits -0.25 and 0.75 the anchor
    // moves up by 0.25, and limits[2] later becomes 0.75 - 0.25 = 0.5 to either side.
    const float mid = (suspensionMin + suspensionMax) * 0.5f;
    if (suspension) {
        bJointAlong(anchor, a1, mid, steerAxis);
        bJointAlong(low, a1, suspensionMin, steerAxis);
    }
    _TBJoint* run = bRun(body1, body2, anchor, a2, uint32_t(flags), user, count);
    if (!run)
        return nullptr;
    // Taken before the other sub-joints are built, so a failure here has only the block to give
    // back.
    auto* steering = static_cast<_TBJointSteering*>(bSimAllocate(sizeof(_TBJointSteering)));
    if (!steering) {
        bkHeapFree(run);
        return nullptr;
    }
    TBVector w1, across, tip1, tip2;
    TBVector world;
    // The wheel axis is given in body 2's frame, while the steering axis belongs to body 1. It
    // goes by way of the world so that the two can be crossed in body 1's frame; they must not be
    // parallel, or the product is zero.
    bJointToWorld(body2, world, wheelAxis);
    bJointToBody(body1, w1, world);
    bmVectorCross(across, steerAxis, w1);
    across[3] = 1.0f;
    const uint32_t relative = BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_RELATIVETOJOINT;
    if (count == 4) {
        _TBJoint* spring3 = bJointInitInRun(
            run, 3, low, a2, int(uint32_t(flags) | BJOINTFLAG_NOCONSTRAINTSOLVER | BJOINTFLAG_NOAUTOSPRINGFORCE), user);
        spring3->kind = 2;
        // A plane across the steering axis with no limits within it: the spring works along the
        // suspension alone and ignores sideways offset. Its anchor on body 1 is the lower end of
        // the travel.
        spring3->limits[1] = spring3->limits[2] = BJOINT_NOLIMIT;
        spring3->springConstant = spring;
        bJointSetAxes(spring3, steerAxis, w1, across);
    }
    // The wheel axis's tip: held level along the steering axis by the first
    // and on the line through the turned lever by the second.
    bmVectorCMul(tip1, w1, bJointSize);
    bJointAlong(tip2, a2, bJointSize, wheelAxis);
    _TBJoint* level = bJointInitInRun(run, 1, tip1, tip2, int(uint32_t(flags) | relative), user);
    // Both tip sub-joints are measured from the first one's anchor, which moves with the
    // suspension. Measured from body 1 they would resist the travel.
    level->relativeJoint = run;
    bJointSetAxes(level, steerAxis, across, w1);
    level->kind = 2;
    // Steering turns body 1's tip about the steering axis while its length stays bJointSize. With
    // an offset of 0 the lever is tip1 itself, and the wheel points as it did at creation.
    bJointTurn(steering->lever, tip1, steerAxis, -steerOffset);
    bmVectorCopy(steering->axis, steerAxis);
    run->extraData = steering;
    _TBJoint* lever = bJointInitInRun(run, 2, steering->lever, tip2, int(uint32_t(flags) | relative), user);
    lever->relativeJoint = run;
    bJointSetAxes(lever, across, w1, steerAxis);
    lever->kind = 1;
    bJointSetAxes(run, across, w1, steerAxis);
    run->kind = 0;
    if (suspension) {
        // With suspension the hub is no longer a fixed point but slides along the steering axis,
        // which bJointSetAxes has just put at index 2.
        run->kind = 1;
        run->limits[2] = std::fabs(suspensionMax - mid);
        bmVectorCopy(run->slideAxis, steerAxis);
    }
    if (count == 4)
        for (int i = 0; i < 4; ++i)
            run[i].flags |= BJOINTFLAG_EXTRASPRING;
    bmVectorCopy(run->rotationAxis, wheelAxis);
    bFinishRun(run, count, BJOINTTYPE_WHEEL);
    return run;
}

_TBJoint* bJointCreateSprungPrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                      const float* axis, int flags, void* user, float slideMin, float slideMax,
                                      float restPosition, float spring, float angleMin, float angleMax)
{
    TBVector a1, a2, anchor, rest;
    bOffset(a1, offset1);
    bOffset(a2, offset2);
    bJointAlong(anchor, a1, bJointMiddle(slideMin, slideMax), axis);
    const float travel = bJointHalfTravel(slideMin, slideMax);
    const bool hinged = angleMin != BJOINT_NOLIMIT && angleMax != BJOINT_NOLIMIT;
    // A limited hinge brings two sub-joints and a prismatic three; the spring takes the one after
    // them.
    const int count = hinged ? 3 : 4;
    const uint32_t limited = uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION;
    _TBJoint* run = bRun(body1, body2, nullptr, nullptr, limited, user, count);
    if (!run)
        return nullptr;
    // The main part is built in a block of its own, because its create function allocates one, and
    // is then moved into the larger run. If it fails, the run has to be freed here.
    _TBJoint* apart = hinged ? bJointCreateLimitedHinge(body1, body2, anchor, a2, axis, int(limited), user, angleMin,
                                                        angleMax)
                             : bJointCreatePrismatic(body1, body2, anchor, a2, axis, int(limited), user);
    if (!apart) {
        bkHeapFree(run);
        return nullptr;
    }
    apart->limits[2] = travel;
    if (hinged) {
        // The hinge's first sub-joint turned sliding along its axis.
        apart->kind = 1;
        bmVectorCopy(apart->slideAxis, axis);
        bmVectorCopy(apart->rotationAxis, axis);
    }
    bMoveInto(run, apart, count - 1);
    // The spring's rest position is measured from the caller's anchor, not from the one shifted to
    // the middle of the range.
    bJointAlong(rest, a1, restPosition, axis);
    _TBJoint* last = bJointCreateSpring(run + count - 1, body1, body2, rest, a2, spring, 0.0f, 0.0f, int(limited), user);
    // A single-joint create function marks its record as the first in the set, but here it is the
    // last of a longer run.
    last->flags &= ~BJOINTFLAG_FIRSTJOINTINSET;
    bJointSetRunType(run, count, BJOINTTYPE_SPRUNGPRISMATIC);
    if (!hinged)
        for (int i = 0; i < count; ++i)
            run[i].flags &= ~BJOINTFLAG_LIMITEDROTATION;
    return run;
}

_TBJoint* bJointCreateLimitedPrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                       const float* axis, float min, float max, float minAngle, float maxAngle,
                                       int flags, void* user)
{
    TBVector a1, anchor;
    bOffset(a1, offset1);
    bJointAlong(anchor, a1, bJointMiddle(min, max), axis);
    const int limited = int(uint32_t(flags) | BJOINTFLAG_LIMITEDROTATION);
    _TBJoint* run;
    // Without both angles the three-point prismatic blocks the turn altogether. With them, the
    // two-point hinge supplies the cone, and making its first point slide along the axis adds the
    // travel.
    if (minAngle == BJOINT_NOLIMIT || maxAngle == BJOINT_NOLIMIT) {
        run = bJointCreatePrismatic(body1, body2, anchor, offset2, axis, limited, user);
        if (!run)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            run[i].flags &= ~BJOINTFLAG_LIMITEDROTATION;
    } else {
        run = bJointCreateLimitedHinge(body1, body2, anchor, offset2, axis, limited, user, minAngle, maxAngle);
        if (!run)
            return nullptr;
        run->kind = 1;
        bmVectorCopy(run->slideAxis, axis);
        bmVectorCopy(run->rotationAxis, axis);
    }
    run->limits[2] = bJointHalfTravel(min, max);
    // The two branches give runs of different length, three sub-joints or two, so the count is
    // read back from the run.
    bJointSetRunType(run, bJointGetNoof(run), BJOINTTYPE_LIMITEDPRISMATIC);
    return run;
}
