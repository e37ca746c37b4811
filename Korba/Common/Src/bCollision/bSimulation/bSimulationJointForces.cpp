// The penalty pass: every awake, active joint pushes its bodies back by a
// spring force along its separation, removes part of the drift's velocity
// and of the relative spin with single impulse pairs, drives its motor and
// linear drive, slows sliding along its free axes, and keeps rotation and
// twist within their limits. Fast springs follow, and break rather than pull
// harder than their maximum.
#include <algorithm>
#include <cmath>

#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// Drift this small (squared) is not damped.
constexpr float BJOINT_DAMPINGTHRESHOLD = 0.001f;
// How far out along body 2's axis the plain angle limits push.
constexpr float BJOINT_LIMITLEVER = 50.0f;

// A missing body counts as not awake, so a joint to a fixed point is judged by its one body.
bool bIsAwake(const _TBBody* body) { return body && !(body->state & BBODYSTATE_DISABLED); }

bool bStep(const _TBSimulation* sim, uint32_t flag) { return sim->stepFlags & flag; }

// Whether every present body's method flags hold the bits.
bool bMethods(const _TBJoint* joint, uint32_t bits)
{
    // A missing body cannot fail the test, so a joint held by one body depends on that body's bits
    // alone.
    for (const _TBBody* body : {joint->body1, joint->body2})
        if (body && (body->methodFlags & bits) != bits)
            return false;
    return true;
}

// The offset runs from the body's position to the point of attack, in world directions. A missing
// side is skipped here, so callers can push both sides as a pair without testing either.
void bPush(_TBBody* body, const float* force, float scale, const float* offset)
{
    if (body)
        bBodyApplyForce(body, scale, force, offset);
}

// Body 2's world anchor, or body 1's without body 2.
void bAnchorPoint(const _TBJoint* joint, float* p) { bJointSidePoint(joint, joint->worldOffset1, joint->worldOffset2, p); }

// The velocity of body 1 relative to body 2 at p (minus body 2's without
// body 1).
void bRelativeVelocity(_TBSimulation* sim, const _TBJoint* joint, const float* p, float* v)
{
    if (joint->body1) {
        bGetRelativeVelocity(v, sim, joint->body1, joint->body2, p, nullptr, nullptr);
    } else if (joint->body2) {
        // Body 2 is measured alone and then negated, which keeps the sign of "body 1 minus body
        // 2". The damping code decides by that sign whether a drift is growing.
        bGetRelativeVelocity(v, sim, joint->body2, nullptr, p, nullptr, nullptr);
        bmVectorNegate(v);
    } else {
        bmVectorZero(v);
    }
}

// Takes the axis and the bodies from the first sub-joint of the set but the strength from the
// joint passed in. The axis turns with body 1, and a positive force drives body 2 along it and
// body 1 the other way.
void bLinearDrive(_TBJoint* joint)
{
    _TBJoint* first = bJointGetFirst(joint);
    TBVector u;
    bJointToWorld(first->body1, u, first->slideAxis);
    bPush(first->body1, u, -joint->motorForce, first->worldOffset1);
    bPush(first->body2, u, joint->motorForce, first->worldOffset2);
}

// Damps only a drift that is still growing. The separation points from body 1's anchor to body
// 2's, so a negative product with body 1's relative velocity means the anchors are moving apart.
void bSeparationDamping(_TBSimulation* sim, _TBJoint* joint, float dt)
{
    const float* s = joint->separation;
    const float squared = bmVectorSquaredLen(s);
    // This also keeps the division below away from a zero length. The threshold is on the square,
    // so drifts up to about 0.032 pass undamped.
    if (bStep(sim, BSIMSTEP_NOJOINTSEPARATIONDAMPING) || !(squared > BJOINT_DAMPINGTHRESHOLD))
        return;
    TBVector p, v, dv;
    bAnchorPoint(joint, p);
    bRelativeVelocity(sim, joint, p, v);
    // k times s is the part of v along the separation. With s = (2, 0, 0) and v = (-3, 1, 0), k is
    // -6 / 4 = -1.5 and dv becomes (-3, 0, 0); the sideways 1 is left alone.
    const float k = bmVectorDot(s, v) / squared;
    // The anchors are closing or at rest, and the spring is already bringing them together.
    if (k >= 0.0f)
        return;
    bmVectorCMul(dv, s, k);
    bReduceRelativeVelocity(sim, joint->body1, joint->body2, p, joint->dampingConstant * dt, dv, -1.0f, 0);
}

// Takes the fraction angular friction x dt out of the relative spin.
void bAngularFriction(_TBSimulation* sim, _TBJoint* joint, float dt)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    const bool apply = !bStep(sim, BSIMSTEP_FROZEN);
    if (!body1 || !body2) {
        _TBBody* body = body1 ? body1 : body2;
        // With one body there is no relative spin, so its own spin shrinks: friction 2 and a step
        // of 0.01 leave 98 percent of it.
        if (body && apply)
            bmVectorCMul(body->angularVelocity, 1.0f - joint->angularFriction * dt);
        return;
    }
    TBVector w, u, a1, a2, d;
    bmVectorSub(w, body2->angularVelocity, body1->angularVelocity);
    const float n = bmVectorNorm(u, w);
    if (n == 0.0f)
        return;
    // a1 and a2 are the spin changes that equal and opposite unit angular impulses along u give
    // the two bodies. Using the same impulse on both keeps their total angular momentum.
    bApplyWorldInverseInertia(body1, a1, u);
    bApplyWorldInverseInertia(body2, a2, u);
    bmVectorNegate(a2);
    bmVectorSub(d, a2, a1);
    const float response = bmVectorDot(d, u);
    // Bodies that cannot turn (no inverse inertia between them) take none.
    if (response == 0.0f || !apply)
        return;
    // The response is negative here, which makes k positive. With responses of 1 and 3 along u, a
    // relative spin of 8 and a fraction of 0.5, response is -4 and k is 1: body 1 gains 1, body 2
    // loses 3, and the relative spin falls to 4.
    const float k = -n * joint->angularFriction * dt / response;
    bmVectorCMulAdd(body1->angularVelocity, a1, k);
    bmVectorCMulAdd(body2->angularVelocity, a2, k);
}

// Slows sliding along the free axes.
void bLinearFriction(_TBSimulation* sim, _TBJoint* joint, float dt)
{
    // The kind is the number of free axes, and without one there is no sliding to slow.
    if (joint->kind <= 0)
        return;
    TBVector p, v;
    bAnchorPoint(joint, p);
    bRelativeVelocity(sim, joint, p, v);
    // The free axes are the last ones, so this strips the constrained ones from v: axes 0 and 1
    // for kind 1, axis 0 for kind 2, none for kind 3. What remains is pure sliding.
    for (int i = 0; i <= 2 - joint->kind; ++i)
        bmVectorCMulAdd(v, joint->worldAxes[i], -bmVectorDot(v, joint->worldAxes[i]));
    bReduceRelativeVelocity(sim, joint->body1, joint->body2, p, joint->linearFriction * dt, v, -1.0f, 0);
}

// A lever record's push and damping.
void bApplyLever(_TBSimulation* sim, _TBJoint* joint, _TBJointLimit* record, float dt)
{
    // An inside record acts once the tips are at least the radius apart, any other once they are
    // closer than it.
    const bool inEffect = record->inside ? record->distance >= record->radius : record->distance < record->radius;
    if (!inEffect)
        return;
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    const float* v = record->tipSeparation;
    // The tip separation already carries the size of the excess, so only the spring constant is
    // applied. For an inside record it draws the tips together; for the other sort it points
    // backwards and drives them apart.
    bPush(body1, v, record->springConstant, record->worldPoint1);
    bPush(body2, v, -record->springConstant, record->worldPoint2);
    // The tip separation is a unit normal times the violation, so this is its squared length, as
    // needed for the projection below.
    const float excess2 = record->violation * record->violation;
    if (bStep(sim, BSIMSTEP_NOJOINTSEPARATIONDAMPING) || !(excess2 > BJOINT_DAMPINGTHRESHOLD))
        return;
    TBVector p, vp, dv;
    bJointSidePoint(joint, record->worldPoint1, record->worldPoint2, p);
    bRelativeVelocity(sim, joint, p, vp);
    const float k = bmVectorDot(v, vp) / excess2;
    if (k >= 0.0f)
        return;
    bmVectorCMul(dv, v, k);
    bReduceRelativeVelocity(sim, body1, body2, p, record->dampingConstant * dt, dv, -1.0f, 0);
}

// Each plane acts by itself, so a tip behind two planes is pushed by both. Body 2 goes along the
// plane's normal and body 1 against it: a constant of 10 and a depth of 0.5 give 5 each way.
void bApplyPlanes(_TBSimulation* sim, _TBJoint* joint, _TBJointLimitPlanes* planes, float dt)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    for (int i = 0; i < 4; ++i) {
        if (!planes->planeActive[i])
            continue;
        const float* n = planes->worldPlane[i];
        const float push = planes->springConstant * planes->planeDistance[i];
        bPush(body1, n, -push, planes->worldPoint1);
        bPush(body2, n, push, planes->worldPoint2);
        if (bStep(sim, BSIMSTEP_NOJOINTSEPARATIONDAMPING))
            continue;
        TBVector p, vp, dv;
        bJointSidePoint(joint, planes->worldPoint1, planes->worldPoint2, p);
        bRelativeVelocity(sim, joint, p, vp);
        const float along = bmVectorDot(n, vp);
        // Only movement that takes body 2 further behind the plane is damped. Nothing is divided
        // by the depth, so no threshold is needed here.
        if (along <= 0.0f)
            continue;
        bmVectorCMul(dv, n, along);
        dv[3] = 1.0f;
        bReduceRelativeVelocity(sim, body1, body2, p, planes->dampingConstant * dt, dv, -1.0f, 0);
    }
}

// The unit vector of (a x b) x a, the part of b across a.
void bAcross(float* out, const float* a, const float* b)
{
    TBVector c;
    bmVectorCross(c, a, b);
    bmVectorCross(out, c, a);
    bmVectorNorm(out, out);
    out[3] = 1.0f;
}

// A pair of opposite pushes out along body 2's axis: body 2 turns by d.
void bAnglePush(_TBJoint* joint, const float* d, float m, const float* axis2)
{
    TBVector at;
    bJointAlong(at, joint->worldOffset2, BJOINT_LIMITLEVER, axis2);
    bPush(joint->body1, d, -m, at);
    bPush(joint->body2, d, m, at);
}

// Rounding can take the dot product of two unit vectors just past 1, where acos has no result; the
// clamp turns that into an angle of 0.
float bAngleOf(float cosine) { return std::fabs(std::acos(std::clamp(cosine, -1.0f, 1.0f))); }

// The plain cone: body 2's axis within the limit angle of body 1's.
void bPlainCone(_TBJoint* joint)
{
    const float* a1 = joint->worldLimitAxes1[0];
    const float* a2 = joint->worldLimitAxes2[0];
    const float limit = joint->coneAngles[0];
    const float c = bmVectorDot(a1, a2);
    // Cosines are compared because they fall as the angle grows. For a limit of 0.5 and an angle
    // of 0.7, 0.765 is below 0.878, so the push is 0.2 times the spring constant.
    if (!(c < std::cos(limit)))
        return;
    TBVector d;
    bAcross(d, a2, a1);
    bAnglePush(joint, d, (bAngleOf(c) - limit) * joint->springConstant, a2);
}

// The plain twist: body 2's twist reference within the limit of body 1's,
// seen across body 2's axis.
void bPlainTwist(_TBJoint* joint)
{
    const float *a1 = joint->worldLimitAxes1[0], *a2 = joint->worldLimitAxes2[0];
    const float *b1 = joint->worldLimitAxes1[1], *b2 = joint->worldLimitAxes2[1];
    TBVector c, q, d;
    bmVectorCross(c, a2, b1);
    if (bmVectorIsZero(c)) {
        // Body 2's axis lies along b1, which leaves nothing of b1 across it. The quarter turn that
        // carries a1 onto b1 carries b1 onto -a1, so that serves as the reference.
        bmVectorNegate(q, a1);
    } else {
        // With unit vectors this is b1 less its part along a2, so bending the joint is not counted
        // as twist.
        bmVectorCross(q, c, a2);
        if (bmVectorDot(q, b1) < 0.0f)
            bmVectorNegate(q);
        bmVectorNorm(q, q);
    }
    q[3] = 1.0f;
    const float r = bmVectorDot(b2, q);
    const float limit = joint->twistRange;
    if (!(r < std::cos(limit)))
        return;
    bAcross(d, b2, q);
    if (bmVectorDot(d, q) < 0.0f)
        bmVectorNegate(d);
    // The lever runs along the twist reference b2 instead of the axis, so the push swings b2
    // towards q.
    bAnglePush(joint, d, (bAngleOf(r) - limit) * joint->springConstant, b2);
}

// The field coneLimit holds either a lever record or a planes record, and the flags alone tell
// which; a flag that does not match the record would have it read with the wrong layout. The twist
// limit is applied in addition to whichever rotation limit was chosen.
void bRotationLimits(_TBSimulation* sim, _TBJoint* joint, float dt)
{
    const uint32_t flags = joint->flags;
    if ((flags & BJOINTFLAG_ROTATIONCONE) && joint->coneLimit)
        bApplyLever(sim, joint, joint->coneLimit, dt);
    else if ((flags & BJOINTFLAG_ROTATIONPLANES) && joint->coneLimit)
        bApplyPlanes(sim, joint, reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit), dt);
    else if (joint->coneAngles[0] != BJOINT_NOLIMIT)
        bPlainCone(joint);
    // This comes first, so a joint without a twist range ignores its twist record too.
    if (joint->twistRange == BJOINT_NOLIMIT)
        return;
    if ((flags & BJOINTFLAG_LIMITEDTWIST) && joint->twistLimit)
        bApplyLever(sim, joint, joint->twistLimit, dt);
    else
        bPlainTwist(joint);
}

// Relies on the separation, world axes and limit records that bUpdateJoints measured. The motor
// and the linear drive come before the method test, so they act even where a body's method flags
// shut out the rest.
void bApplyJointForce(_TBSimulation* sim, _TBJoint* joint, float dt)
{
    if (joint->motorTorque != 0.0f)
        bJointApplyTorque(joint, joint->motorTorque);
    if (joint->motorForce != 0.0f)
        bLinearDrive(joint);
    if (!bMethods(joint, BSIMPHASE_JOINTS))
        return;
    bSeparationDamping(sim, joint, dt);
    if (!bStep(sim, BSIMSTEP_NOJOINTANGULARDAMPING) && !(joint->flags & BJOINTFLAG_FIXJOINT)) {
        bAngularFriction(sim, joint, dt);
        bLinearFriction(sim, joint, dt);
    }
    TBVector force;
    // The force on body 1 points to body 2's anchor: a separation of (0, 2, 0) and a constant of
    // 30 give 60 along the second axis, and body 2 takes the opposite.
    bmVectorCMul(force, joint->separation, joint->springConstant);
    force[3] = 1.0f;
    const bool solved = (sim->phaseMask & 0x8) && bMethods(joint, 0x8) &&
                        !(joint->flags & BJOINTFLAG_NOCONSTRAINTSOLVER);
    // Stored before the line spring is added, so the force test in bJointIsBroken sees the
    // separation's spring alone. When the joint is solved, the value it holds is not touched here.
    if (!solved)
        bmVectorCopy(joint->lastForce, force);
    const float ka = joint->lineSpring, position = joint->positions[2];
    if (joint->kind == 1 && ka != 0.0f && position != 0.0f) {
        // The sign of the constant picks the end of the travel to pull to. With a limit of 5 and a
        // position of 2, a constant of 3 gives 21 and draws body 2 towards -5, while -3 gives -9
        // and draws it towards 5.
        const float x = (ka > 0.0f ? joint->limits[2] + position : joint->limits[2] - position) * ka;
        bmVectorCMulAdd(force, joint->worldAxes[2], x);
    }
    bPush(joint->body1, force, 1.0f, joint->worldOffset1);
    bPush(joint->body2, force, -1.0f, joint->worldOffset2);
    if (joint->flags & BJOINTFLAG_LIMITEDROTATION)
        bRotationLimits(sim, joint, dt);
}

}   // namespace

void bApplyJointForces(_TBSimulation* sim, float dt)
{
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next) {
        if ((joint->flags & (BJOINTFLAG_ACTIVE | BJOINTFLAG_SYSTEMJOINT)) != BJOINTFLAG_ACTIVE)
            continue;
        // One awake body is enough, since the force on it is needed even while the other sleeps.
        if (bIsAwake(joint->body1) || bIsAwake(joint->body2))
            bApplyJointForce(sim, joint, dt);
    }
}

void bApplyFastSpringForces(_TBSimulation* sim, float dt)
{
    _TBSpring* sentinel = sim->fastSpringSentinel;
    for (_TBSpring* spring = sentinel->next, *next; spring != sentinel; spring = next) {
        // Read ahead, because a spring that breaks has its links cleared.
        next = spring->next;
        _TBBody *body1 = spring->body1, *body2 = spring->body2;
        TBVector o1, o2, a1, a2, s, u, force;
        bJointToWorld(body1, o1, spring->offset1);
        bJointToWorld(body2, o2, spring->offset2);
        bmVectorCopy(a1, o1);
        bmVectorCopy(a2, o2);
        // The turned offset is kept apart from the world anchor: forces are applied at the offset
        // from the body, while length and damping are measured at the anchor.
        if (body1)
            bmVectorAdd(a1, body1->position);
        if (body2)
            bmVectorAdd(a2, body2->position);
        bmVectorSub(s, a2, a1);
        s[3] = 1.0f;
        const float length = bmVectorNorm(u, s);
        u[3] = 1.0f;
        // The sign gives both directions. A length of 12 with a rest length of 10 leaves 2 and
        // pulls; a length of 7 leaves -3 and pushes the ends apart.
        if (spring->restLength != 0.0f)
            bmVectorCMul(s, u, length - spring->restLength);
        bmVectorCMul(force, s, spring->springConstant);
        force[3] = 1.0f;
        // Squares are compared to save a root, so a compressed spring breaks as well as a
        // stretched one. A broken spring applies no force in this step.
        if ((spring->flags & BSPRINGFLAG_BREAKABLE) && bmVectorSquaredLen(force) > spring->maxForceSquared) {
            spring->flags &= ~BSPRINGFLAG_INTACT;
            spring->prev->next = spring->next;
            spring->next->prev = spring->prev;
            spring->prev = spring->next = nullptr;
            for (_TBBody* body : {body1, body2})
                if (body)
                    bcBodyEnable(body, 0);
            --sim->fastSpringCount;
            continue;
        }
        bPush(body1, force, 1.0f, o1);
        bPush(body2, force, -1.0f, o2);
        if (spring->dampingConstant == 0.0f || !body1)
            continue;
        TBVector v, dv;
        bGetRelativeVelocity(v, sim, body1, body2, a1, nullptr, nullptr);
        // Unlike the joints' damping this takes movement along the spring in both directions, so
        // the spring loses speed whether it is closing or opening.
        bmVectorCMul(dv, u, bmVectorDot(u, v));
        dv[3] = 1.0f;
        bReduceRelativeVelocity(sim, body1, body2, a1, spring->dampingConstant * dt, dv, -1.0f, 0);
    }
}
