// Joints in a simulation: the ring of sub-joints sorted by order key, the
// ring of fast springs, the automatic spring and damping constants, the
// joint groups of bodies (the numbers of the sets of bodies joints connect,
// 1 to the count without gaps after additions), flags, torque, system kind
// and breaking.
#include "bCollision/bSimulation/bJointInternal.h"

namespace {

// The joint group a body carries.
uint32_t& bGroup(_TBBody* body) { return body->collisionExclusionId; }

// Removal clears the links, so a null next marks a joint that is in no ring, whatever its
// simulation field says.
bool bInRing(const _TBSimulation* sim, const _TBJoint* joint) { return joint->simulation == sim && joint->next; }

// A spring whose next is itself is a ring of one and counts as not linked.
bool bSpringLinked(const _TBSpring* spring) { return spring->next && spring->next != spring; }

// The sum of the bodies' inverse masses (a missing body adds 0).
float bInverseMassSum(const _TBBody* body1, const _TBBody* body2)
{
    float sum = 0.0f;
    for (const _TBBody* body : {body1, body2})
        if (body && body->geometry)
            sum += body->geometry->inverseMass;
    return sum;
}

// The constant scaled by the pair's reduced mass; left as it is when the
// pair has no inverse mass at all (nothing can be divided by it).
float bReducedMassScaled(float k, const _TBBody* body1, const _TBBody* body2)
{
    // With inverse masses of 0.25 and 0.25 the sum is 0.5 and a constant of 30 becomes 60. Heavier
    // pairs get stiffer springs, so the same drift gives the same relative acceleration.
    const float sum = bInverseMassSum(body1, body2);
    return sum > 0.0f ? k / sum : k;
}

void bWake(_TBBody* body)
{
    if (body)
        bcBodyEnable(body, 0);
}

// Every body of the simulation whose group is above from takes one less,
// and those in from take to.
void bRenumber(_TBSimulation* sim, uint32_t from, uint32_t to)
{
    _TBBody* sentinel = sim->bodySentinel;
    for (_TBBody* body = sentinel->nextBody; body != sentinel; body = body->nextBody) {
        // To must be below from, because it is written as it stands while higher numbers shift.
        // Merging 3 into 1 among five groups turns 3 into 1, 4 into 3 and 5 into 4; to = 0 leaves
        // the bodies of from without a group.
        uint32_t& group = bGroup(body);
        if (group == from)
            group = to;
        else if (group > from)
            --group;
    }
}

void bReleaseGroup(_TBSimulation* sim, uint32_t g)
{
    --sim->jointGroupCount;
    bRenumber(sim, g, 0);
}

// The new number is the raised count, which is the next one after those in use while the numbers
// have no gaps.
uint32_t bNewGroup(_TBSimulation* sim) { return uint32_t(++sim->jointGroupCount); }

void bLinkBefore(_TBJoint* at, _TBJoint* joint)
{
    // The joint's own links are set first, since at->prev is still needed to find the neighbour.
    // Passing the sentinel as at puts the joint at the end of the ring.
    joint->prev = at->prev;
    joint->next = at;
    at->prev->next = joint;
    at->prev = joint;
}

void bAddSpring(_TBSimulation* sim, _TBSpring* spring)
{
    // Leaving here also keeps the constant from being scaled a second time and the spring from
    // being counted twice.
    if (bSpringLinked(spring))
        return;
    _TBSpring* sentinel = sim->fastSpringSentinel;
    spring->prev = sentinel;
    spring->next = sentinel->next;
    sentinel->next->prev = spring;
    sentinel->next = spring;
    if (!(spring->flags & BSPRINGFLAG_ABSOLUTE)) {
        // A constant of zero stands for the simulation's own. It is filled in before the scaling,
        // so both cases are matched to the masses of the bodies.
        if (spring->springConstant == 0.0f)
            spring->springConstant = sim->jointSpringConstant;
        spring->springConstant = bReducedMassScaled(spring->springConstant, spring->body1, spring->body2);
    }
    if (!(spring->flags & BSPRINGFLAG_OWNDAMPING))
        spring->dampingConstant = sim->jointDamping;
    ++sim->fastSpringCount;
}

void bRemoveSpring(_TBSimulation* sim, _TBSpring* spring)
{
    _TBSpring* sentinel = sim->fastSpringSentinel;
    // The ring is searched first, so a spring that is not in this simulation is left untouched and
    // the count stays right.
    for (_TBSpring* s = sentinel->next; s != sentinel; s = s->next) {
        if (s != spring)
            continue;
        spring->prev->next = spring->next;
        spring->next->prev = spring->prev;
        spring->prev = spring->next = nullptr;
        bWake(spring->body1);
        bWake(spring->body2);
        --sim->fastSpringCount;
        return;
    }
}

// The damping of the sub-joint and its limit records from the simulation's.
void bSetJointDamping(const _TBSimulation* sim, _TBJoint* joint)
{
    if (joint->flags & BJOINTFLAG_NOAUTOSPRINGDAMPING)
        return;
    const float d = sim->jointDamping;
    // The factor is the joint's share of the simulation's damping, and each limit record has one
    // of its own: a damping of 4 with factors of 0.5 and 2 gives the joint 2 and its record 8.
    joint->dampingConstant = d * joint->dampingFactor;
    if ((joint->flags & BJOINTFLAG_LIMITEDROTATION) && joint->coneLimit) {
        if (joint->flags & BJOINTFLAG_ROTATIONCONE) {
            joint->coneLimit->dampingConstant = d * joint->coneLimit->dampingFactor;
        } else if (joint->flags & BJOINTFLAG_ROTATIONPLANES) {
            // The same field holds both sorts of record, so the flag must be tested before the
            // cast.
            auto* planes = reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit);
            planes->dampingConstant = d * planes->dampingFactor;
        }
        if ((joint->flags & BJOINTFLAG_LIMITEDTWIST) && joint->twistLimit)
            joint->twistLimit->dampingConstant = d * joint->twistLimit->dampingFactor;
    }
}

}   // namespace

// Adds the whole set whichever of its sub-joints is passed. A spring goes to its own ring, where
// the order plays no part.
_TBSimulation* bcSimulationAddJoint(_TBSimulation* sim, _TBJoint* joint, int order)
{
    if (bJointIsSpring(joint)) {
        bAddSpring(sim, reinterpret_cast<_TBSpring*>(joint));
        return sim;
    }
    _TBJoint* first = bJointGetFirst(joint);
    const int count = bJointGetNoof(first);
    // A joint is in one simulation at a time: linking it twice would break
    // the ring it is in.
    for (int i = 0; i < count; ++i)
        if (first[i].simulation) {
            // One call through the first sub-joint takes the whole set out, so the search can
            // stop.
            bcSimulationRemoveJoint(first[i].simulation, first);
            break;
        }
    _TBJoint* sentinel = sim->jointSentinel;
    for (int i = 0; i < count; ++i) {
        _TBJoint* sub = first + i;
        _TBJoint* at = sentinel->next;
        // Joints with an equal key stay in the order they were added: with keys 1, 3, 3, 5 an
        // order of 3 goes in before the 5. Order 0 skips the search and goes to the very front, so
        // the sub-joints A and B end up there as B, A.
        if (order != 0)
            while (at != sentinel && at->orderKey <= order)
                at = at->next;
        bLinkBefore(at, sub);
        sub->simulation = sim;
        sub->orderKey = order;
        bSimulationSetJointForce(sim, sub);
        bSetJointDamping(sim, sub);
        ++sim->jointCount;
    }
    // Called once for the set, with the bodies of its first sub-joint.
    bSimulationAddJointGroups(sim, first);
    return sim;
}

// Returns the joint that follows the removed ones, so that a caller walking the ring can go on
// from there. It may be the sentinel, which ends such a walk. For a spring the result is null.
_TBJoint* bcSimulationRemoveJoint(_TBSimulation* sim, _TBJoint* joint)
{
    if (bJointIsSpring(joint)) {
        bRemoveSpring(sim, reinterpret_cast<_TBSpring*>(joint));
        return nullptr;
    }
    _TBJoint* first = bJointGetFirst(joint);
    const int count = bJointGetNoof(first);
    _TBJoint* result = bInRing(sim, first) ? first->next : sim->jointSentinel->next;
    int removed = 0;
    for (int i = 0; i < count; ++i) {
        _TBJoint* sub = first + i;
        if (!bInRing(sim, sub))
            continue;
        // Moves the result along whenever it is about to be unlinked; without this a set lying in
        // a row would return one of its own removed sub-joints.
        if (result == sub)
            result = sub->next;
        sub->prev->next = sub->next;
        sub->next->prev = sub->prev;
        sub->prev = sub->next = nullptr;
        sub->simulation = nullptr;
        // Bodies that slept while the joint held them have to react to its absence.
        bWake(sub->body1);
        bWake(sub->body2);
        --sim->jointCount;
        ++removed;
    }
    // The group upkeep only when the joint left the ring, from a group.
    _TBBody* body = first->body1 ? first->body1 : first->body2;
    // Comes after the unlinking, because the group upkeep searches the ring for what still
    // connects the bodies and must not find this joint.
    if (removed && body && bGroup(body))
        bSimulationRemoveJointGroups(sim, first);
    return result;
}

// Joins the bodies' groups. With one body, or two that have no group, a new group may be opened; a
// body without a group takes over the other's; two different groups become one.
void bSimulationAddJointGroups(_TBSimulation* sim, _TBJoint* joint)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    if (body1 && body2) {
        uint32_t &g1 = bGroup(body1), &g2 = bGroup(body2);
        if (g1 && g2 && g1 != g2) {
            // The numbers are copied because g1 and g2 refer to the bodies' own fields, which the
            // renumbering changes. Joining groups 2 and 5 keeps the lower number: 5 becomes 2 and
            // the numbers above 5 move down.
            const uint32_t lo = g1 < g2 ? g1 : g2, hi = g1 < g2 ? g2 : g1;
            --sim->jointGroupCount;
            bRenumber(sim, hi, lo);
        } else if (!g1 && !g2) {
            g1 = g2 = bNewGroup(sim);
        } else if (!g1) {
            g1 = g2;
        } else if (!g2) {
            g2 = g1;
        }
        return;
    }
    _TBBody* body = body1 ? body1 : body2;
    if (body && !bGroup(body))
        bGroup(body) = bNewGroup(sim);
}

// Finds out whether the remaining joints still hold the two bodies together. The joint must
// already be out of the ring, or it would count as a connection itself.
void bSimulationRemoveJointGroups(_TBSimulation* sim, _TBJoint* joint)
{
    _TBBody *body1 = joint->body1, *body2 = joint->body2;
    const uint32_t g = body1 ? bGroup(body1) : body2 ? bGroup(body2) : 0;
    if (!g)
        return;
    // A missing body does not rule a joint out, since a joint to a fixed point also keeps its body
    // in the group.
    const auto inGroup = [g](_TBBody* b) { return !b || bGroup(b) == g; };
    bool touched1 = false, touched2 = false, touchedBoth = false;
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* j = sentinel->next; j != sentinel && !(touched1 && touched2); j = j->next) {
        if (!inGroup(j->body1) || !inGroup(j->body2))
            continue;
        // Records whether another joint still uses body 1 or body 2, and whether one joint uses
        // both.
        const bool t1 = body1 && (j->body1 == body1 || j->body2 == body1);
        const bool t2 = body2 && (j->body1 == body2 || j->body2 == body2);
        touched1 |= t1;
        touched2 |= t2;
        touchedBoth |= t1 && t2;
    }
    if (!body1 || !body2) {
        // A single body keeps its group as long as another joint uses it.
        if (!(touched1 || touched2))
            bReleaseGroup(sim, g);
        return;
    }
    if (touched1 && touched2) {
        // Another joint links the two directly, so the group stays whole.
        if (touchedBoth)
            return;
        // Body 2 may have been cut off: give it a new group and spread it over
        // whatever joints still connect to it.
        const uint32_t m = bNewGroup(sim);
        bGroup(body2) = m;
        // One pass may not be enough, because a joint can stand in the ring before the one that
        // brings its body into the group. With A-B ahead of body2-A, the first pass reaches A and
        // the second B; the third changes nothing and ends the loop. It must end, since each
        // change adds a body to m and none leaves it.
        for (bool changed = true; changed;) {
            changed = false;
            for (_TBJoint* j = sentinel->next; j != sentinel; j = j->next) {
                if (!j->body1 || !j->body2)
                    continue;
                uint32_t &a = bGroup(j->body1), &b = bGroup(j->body2);
                if (a == m && b != m) {
                    b = m;
                    changed = true;
                } else if (b == m && a != m) {
                    a = m;
                    changed = true;
                }
            }
        }
    } else if (touched1) {
        // Nothing holds body 2 any more, while body 1 keeps the group through its other joints.
        bGroup(body2) = 0;
    } else if (touched2) {
        bGroup(body1) = 0;
    } else {
        bReleaseGroup(sim, g);
    }
}

// Needs the bodies in place, because their masses set the scale. Joints that manage their own
// spring force are left as they are.
void bSimulationSetJointForce(_TBSimulation* sim, _TBJoint* joint)
{
    if (joint->flags & BJOINTFLAG_NOAUTOSPRINGFORCE)
        return;
    float k = sim->jointSpringConstant;
    if (!(sim->creationFlags & BSIMCREATE_ABSOLUTEJOINTSPRINGS))
        k = bReducedMassScaled(k, joint->body1, joint->body2);
    joint->springConstant = k;
    if ((joint->flags & BJOINTFLAG_LIMITEDROTATION) && joint->coneLimit) {
        if (joint->flags & BJOINTFLAG_ROTATIONCONE) {
            // Limit records are scaled from k and not from the joint's final constant. With k =
            // 60, a record factor of 0.5 gives 30 even when a joint factor of 2 makes the joint's
            // own constant 120.
            joint->coneLimit->springConstant = k * joint->coneLimit->springFactor;
        } else if (joint->flags & BJOINTFLAG_ROTATIONPLANES) {
            auto* planes = reinterpret_cast<_TBJointLimitPlanes*>(joint->coneLimit);
            planes->springConstant = k * planes->springFactor;
        }
        if ((joint->flags & BJOINTFLAG_LIMITEDTWIST) && joint->twistLimit)
            joint->twistLimit->springConstant = k * joint->twistLimit->springFactor;
    }
    joint->springConstant *= joint->springFactor;
}

void bcJointSetTorque(_TBJoint* joint, float torque)
{
    // A motor that starts must not wait for its bodies to wake.
    if (torque != 0.0f && !bJointIsSpring(joint)) {
        const _TBJoint* first = bJointGetFirst(joint);
        bWake(first->body1);
        bWake(first->body2);
    }
    joint->motorTorque = torque;
}

void bcJointSetFlags(_TBJoint* joint, unsigned mask, unsigned value)
{
    if (bJointIsSpring(joint))
        return;
    _TBJoint* first = bJointGetFirst(joint);
    const uint32_t was = first->flags;
    const int count = bJointGetNoof(first);
    for (int i = 0; i < count; ++i) {
        // The stretch flag can be changed on the first sub-joint only; the others keep what they
        // have, while the remaining bits go to the whole set.
        const uint32_t m = i ? mask & ~BJOINTFLAG_STRETCHACTOR : mask;
        // Bits outside the mask stay: flags 0101 with mask 0011 and value 0010 become 0110.
        first[i].flags = (first[i].flags & ~m) | (value & m);
    }
    // The bodies are woken only when the active bit really changed, so setting the same state
    // again does not disturb sleeping ones.
    if ((mask & BJOINTFLAG_ACTIVE) && ((was ^ first->flags) & BJOINTFLAG_ACTIVE)) {
        bWake(first->body1);
        bWake(first->body2);
    }
}

void bJointSetSystem(_TBJoint* joint, int kind)
{
    if (bJointIsSpring(joint))
        return;
    _TBJoint* first = bJointGetFirst(joint);
    const int count = bJointGetNoof(first);
    for (int i = 0; i < count; ++i)
        first[i].system = kind;
}

void bcJointMakeBreakable(_TBJoint* joint, int flags, float maxForce, float minForce,
                          void (*callback)(_TBJoint* joint, int reason))
{
    if (bJointIsSpring(joint))
        return;
    _TBJoint* first = bJointGetFirst(joint);
    first->breakCallback = callback;
    // The caller names the free axes 0 and 1; they are the record's last ones.
    uint32_t mapped = uint32_t(flags);
    const auto move = [&mapped](uint32_t from, uint32_t to) {
        if (mapped & from)
            mapped = (mapped & ~from) | to;
    };
    // For kind 1 the caller's axis 0 is the record's axis 2; for kind 2 the caller's 0 and 1 are
    // the record's 1 and 2.
    if (first->kind == 1) {
        move(BJOINTBREAK_AXIS0ABOVE, BJOINTBREAK_AXIS2ABOVE);
        move(BJOINTBREAK_AXIS0BELOW, BJOINTBREAK_AXIS2BELOW);
    } else if (first->kind == 2) {
        // Axis 1 has to move before axis 0. The other way round, the bits just moved from 0 to 1
        // would be carried on to 2.
        move(BJOINTBREAK_AXIS1ABOVE, BJOINTBREAK_AXIS2ABOVE);
        move(BJOINTBREAK_AXIS1BELOW, BJOINTBREAK_AXIS2BELOW);
        move(BJOINTBREAK_AXIS0ABOVE, BJOINTBREAK_AXIS1ABOVE);
        move(BJOINTBREAK_AXIS0BELOW, BJOINTBREAK_AXIS1BELOW);
    }
    first->breakMask = mapped | BJOINTBREAK_BREAKABLE;
    // Kept squared so that the test needs no root. The field breakTorqueSquared holds the square
    // of the lower force bound, not a torque.
    first->breakForceSquared = maxForce * maxForce;
    first->breakTorqueSquared = minForce * minForce;
}

// Returns the bit of the first condition met, or 0 if the joint holds. The axes are tested before
// the force, so an axis is the reason given when both apply.
int bJointIsBroken(_TBJoint* joint)
{
    const uint32_t mask = joint->breakMask;
    for (int k = 0; k < 3; ++k) {
        const float along = bmVectorDot(joint->separation, joint->worldAxes[k]);
        // The bits of neighbouring axes lie two apart, so the shift by 2k picks the pair for axis
        // k.
        const uint32_t above = BJOINTBREAK_AXIS0ABOVE << (2 * k), below = BJOINTBREAK_AXIS0BELOW << (2 * k);
        if ((mask & above) && along > joint->limits[k])
            return int(above);
        if ((mask & below) && along < -joint->limits[k])
            return int(below);
    }
    if (!(mask & (BJOINTBREAK_FORCEABOVE | BJOINTBREAK_FORCEBELOW)))
        return 0;
    TBVector f;
    bmVectorCopy(f, joint->lastForce);
    // Axes below this index are constrained and the rest free: for kind 1, axes 0 and 1 against
    // axis 2. The mask can leave either sort out of the force that is tested.
    const int constrained = 3 - joint->kind;
    for (int k = 0; k < 3; ++k) {
        const bool drop = k < constrained ? (mask & BJOINTBREAK_NOCONSTRAINED) : (mask & BJOINTBREAK_NOFREE);
        if (drop)
            bmVectorCMulAdd(f, joint->worldAxes[k], -bmVectorDot(f, joint->worldAxes[k]));
    }
    const float squared = bmVectorSquaredLen(f);
    if ((mask & BJOINTBREAK_FORCEABOVE) && squared > joint->breakForceSquared)
        return BJOINTBREAK_FORCEABOVE;
    if ((mask & BJOINTBREAK_FORCEBELOW) && squared < joint->breakTorqueSquared)
        return BJOINTBREAK_FORCEBELOW;
    return 0;
}

void bCheckJoints(_TBSimulation* sim)
{
    _TBJoint* sentinel = sim->jointSentinel;
    const auto awake = [](const _TBBody* b) { return b && !(b->state & BBODYSTATE_DISABLED); };
    for (_TBJoint* joint = sentinel->next; joint != sentinel;) {
        _TBJoint* next = joint->next;
        // Clearing the active flag of a broken joint also keeps it from being reported again on
        // the next call.
        const bool looked = (joint->flags & (BJOINTFLAG_ACTIVE | BJOINTFLAG_SYSTEMJOINT)) == BJOINTFLAG_ACTIVE &&
                            (awake(joint->body1) || awake(joint->body2)) &&
                            (joint->breakMask & BJOINTBREAK_BREAKABLE);
        const int reason = looked ? bJointIsBroken(joint) : 0;
        if (!reason) {
            joint = next;
            continue;
        }
        // Moves on to the start of the next set, so the rest of the broken one is not looked at by
        // itself.
        while (next != sentinel && !(next->flags & BJOINTFLAG_FIRSTJOINTINSET))
            next = next->next;
        const int count = bJointGetNoof(joint);
        for (int i = 0; i < count; ++i)
            joint[i].flags &= ~BJOINTFLAG_ACTIVE;
        bWake(joint->body1);
        bWake(joint->body2);
        // Copied before the callback runs, so what happens to the joint afterwards is decided by
        // the mask it broke with.
        const uint32_t mask = joint->breakMask;
        if (joint->breakCallback)
            joint->breakCallback(joint, reason);
        if (mask & BJOINTBREAK_DELETE) {
            // Removal comes before deletion because it still reads the record and its links. Its
            // result replaces next, which was found before the callback and the removal could
            // alter the ring.
            next = bcSimulationRemoveJoint(sim, joint);
            bcJointDelete(joint);
        } else if (mask & BJOINTBREAK_REMOVE) {
            next = bcSimulationRemoveJoint(sim, joint);
        }
        joint = next;
    }
}
