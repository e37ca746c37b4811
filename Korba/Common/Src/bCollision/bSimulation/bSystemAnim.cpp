// A system's animation kinds, its animated-body mass factor and its flags:
// what each writes into the bodies, the joints and their collision nodes.
#include <cmath>

#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

// Switches a simulated system, or the part of it below one body, between animation kinds by
// writing flag sets from a table into joints, torso and bodies. bcSystemSetAnimType does the
// joints first, then the torso, then the bodies, whose masses and collision groups follow a change
// of state. That state is read back from the actor flags by bAnimated, so the stored mass
// multiplier must match what animated bodies already carry. bcSystemSetFlags derives body and
// joint flags from the system's flags and re-adds the system when its place in the simulation
// changes.
constexpr uint32_t BODYMASK = 0x900800, COUPLINGMASK = 0x3e, JOINTMASK = 0x80101;

struct TBAnimKind {
    uint32_t bodyFlags;
    uint32_t coupling;
    uint32_t jointFlags;
    uint32_t fixedJointFlags;   // joints made fixed by the system
};

constexpr TBAnimKind bAnimKinds[BSYSTEMANIM_COUNT] = {
    {0x900000, 0x02, 0, 0},       {0x900000, 0x02, 0, 0},       {0x800000, 0x30, 0x80101, 1},
    {0x800000, 0x2c, 0x101, 1},   {0x800000, 0x24, 0x101, 1},   {0x800000, 0x28, 0x101, 1},
    {0, 0x10, 0x101, 1},
};

// Both bits of 0x12 are compared together, so neither one alone decides. A body without actor data
// counts as simulated.
bool bAnimated(const _TBBody* body)
{
    return body->actorData && (body->actorData->flags & 0x12) == BACTORFLAG_FOLLOW;
}

// Whether the node is the given one or lies below it.
bool bBelow(const _TBActorNodeInstance* node, const _TBActorNodeInstance* top)
{
    for (; node; node = node->parent)
        if (node == top)
            return true;
    return false;
}

bool bReached(const _TBBody* body, const _TBBody* top)
{
    return body && body->actorData && bBelow(body->actorData->secondNode, top->actorData->secondNode);
}

// The second body decides, and the first one only when there is no second.
bool bJointReached(const _TBJoint* joint, const _TBBody* top)
{
    return bReached(joint->body2 ? joint->body2 : joint->body1, top);
}

// Multiplies the body's mass, inertia with it, and refreshes its joints.
void bScaleMass(_TBBody* body, float factor)
{
    // A massless body is passed on with mass 0 and a false third argument, so scaling never gives
    // it a mass.
    if (body->geometry)
        bcBodySetMass(body, body->geometry->mass * factor, body->geometry->mass != 0.0f, 1);
}

bool bGroupsInUse(const _TBSimulationSystem* system)
{
    return system->bodyCount > 0 && system->simulatedNode && system->animatedNode &&
           system->flags & BSYSTEMFLAG_BODIESINSIM;
}

// Puts the body's collision node under the group node of its state.
void bMoveToGroup(_TBSimulationSystem* system, _TBBody* body)
{
    _TBCollisionNode* group = bAnimated(body) ? system->animatedNode : system->simulatedNode;
    _TBCollisionSpace* space = system->simulation->collisionSpace;
    // A group node may be out of the space because bcSystemSetAnimType takes empty groups out; it
    // has to be back before a body's node can go under it.
    if (!group->space)
        bcCollisionNodeAdd(space, group, system->systemNode);
    // A body whose node is not in a space is left alone, so this never brings a body into
    // collision by itself.
    if (body->collisionNode && body->collisionNode->space)
        bcCollisionNodeMove(body->collisionNode, group);
}

void bApplyToJoint(_TBSimulationSystem* system, _TBJoint* joint, const TBAnimKind& kind, bool mayStay)
{
    // The masked write clears the old kind's bits too. For kind 2 an ordinary joint ends up with
    // 0x80101 under the mask, one made fixed with just 1. Fast springs keep the flags they have.
    if (joint->type != BJOINTTYPE_FASTSPRING)
        bcJointSetFlags(joint, JOINTMASK, joint->flags & BJOINTFLAG_MADEFIXED ? kind.fixedJointFlags : kind.jointFlags);
    bJointUpdateActorNodes(joint, 0.0f);
    _TBSimulation* sim = system->simulation;
    if (!sim)
        return;
    const bool system6 = system->animType == BSYSTEMANIM_RAGDOLL && system->flags & BSYSTEMFLAG_RAGDOLLNOJOINTS;
    bcJointSetFlags(joint, BJOINTFLAG_SYSTEMJOINT, system6 ? BJOINTFLAG_SYSTEMJOINT : 0u);
    // Kinds 0 and 1 write no joint bits, so their joints leave the simulation here, as do all
    // joints handled when mayStay is false. Removal uses the joint's own simulation, adding uses
    // the system's.
    if (!mayStay || !(joint->flags & JOINTMASK)) {
        if (joint->simulation)
            bcSimulationRemoveJoint(joint->simulation, joint);
    } else if (!joint->simulation) {
        bcSimulationAddJoint(sim, joint, joint->orderKey);
    }
}

void bApplyToTorso(_TBSimulationSystem* system, _TBBody* torso, int kind)
{
    // Follow-torso has its own values for the torso, 0x800800 and 0x12, in place of the table row
    // that the other bodies get.
    const bool follow = kind == BSYSTEMANIM_FOLLOWTORSO;
    bcBodySetFlags(torso, BODYMASK, follow ? 0x800800 : bAnimKinds[kind].bodyFlags);
    bcBodySetActorFlags(torso, COUPLINGMASK, follow ? 0x12 : bAnimKinds[kind].coupling);
    bcBodyEnable(torso, 0);
    bBodyUpdateFromActorNodes(torso, 0.0f);
    bcBodySetActorFlags(torso, BACTORFLAG_ROOTVELOCITY, follow ? BACTORFLAG_ROOTVELOCITY : 0u);
    if (_TBCollisionNode* node = torso->collisionNode) {
        if (kind == BSYSTEMANIM_FOLLOW) {
            bcCollisionNodeSetCollisionGroups(node, 3, 1, 0x11, 0x11, 1, 1);
            node->flags &= ~1u;
        } else {
            bcCollisionNodeSetCollisionGroups(node, 3, 2, 0x11, 0, 1, 1);
            node->flags |= 1u;
        }
    }
    (void)system;
}

}   // namespace

void bSystemRebuildSolver(_TBSimulationSystem* system)
{
    if (system->solver)
        bFastConstraintInitConstraintMatrix(system->solver);
}

void bcSystemSetAnimType(_TBSimulationSystem* system, int kind, _TBBody* body)
{
    if (body && !body->actorData)
        return;   // nothing to measure "below" against
    // A call for one body leaves the system's kind alone, so the joint rules below still go by the
    // kind of the whole system.
    if (!body)
        system->animType = EBSimulationSystemAnimType(kind);
    if (kind < 0 || kind >= BSYSTEMANIM_COUNT) {
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcSystemSetAnimType: Unsupported type: %d\n", kind);
        return;
    }
    const TBAnimKind& values = bAnimKinds[kind];
    if (kind == BSYSTEMANIM_RAGDOLL && !body && system->actor) {
        if (!system->actor->treeRoot)
            baFlushAnimQueue(system->actor, 0);
        bmQuatCopy(system->actor->orientation, system->orientation);
    }
    // Joints are barred only when the whole system is a ragdoll with BSYSTEMFLAG_RAGDOLLNOJOINTS
    // and without BSYSTEMFLAG_KEEPJOINTS.
    const bool mayStay = !(system->animType == BSYSTEMANIM_RAGDOLL && system->flags & BSYSTEMFLAG_RAGDOLLNOJOINTS &&
                           !(system->flags & BSYSTEMFLAG_KEEPJOINTS));
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (joint && (!body || bJointReached(joint, body)))
            bApplyToJoint(system, joint, values, mayStay);
    }
    if (!body && system->torsoBody)
        bApplyToTorso(system, system->torsoBody, kind);
    const bool groups = bGroupsInUse(system) && system->simulation;
    const float m = system->animMassMultiplier;
    for (int i = 0; i < system->bodyCount; ++i) {
        _TBBody* b = system->bodies[i];
        if (!b || (body && !bReached(b, body)))
            continue;
        // Must be read before the flags are written, since the mass may change only on a real
        // change of state. With m = 4, a mass of 2 becomes 8 on turning animated, stays 8 if the
        // same kind is set again, and returns to 2 through the factor 0.25.
        const bool was = bAnimated(b);
        bcBodySetFlags(b, BODYMASK, values.bodyFlags);
        bcBodySetActorFlags(b, COUPLINGMASK, values.coupling);
        bcBodyEnable(b, 0);
        bBodyUpdateFromActorNodes(b, 0.0f);
        const bool now = bAnimated(b);
        if (m != 1.0f && was != now)
            bScaleMass(b, now ? m : 1.0f / m);
        bcBodySetFlags(b, BBODYFLAG_NOIMPULSES, now ? BBODYFLAG_NOIMPULSES : 0u);
        if (groups)
            bMoveToGroup(system, b);
    }
    // Only after the loop is it known which group ended up without children; bMoveToGroup puts it
    // back when it is next needed.
    if (groups)
        for (_TBCollisionNode* group : {system->animatedNode, system->simulatedNode})
            if (group->space && !group->children)
                bcCollisionNodeRemove(group->space, group);
    // Comes last because masses and the set of active joints may both have changed.
    bSystemRebuildSolver(system);
}

void bcSystemSetAnimBodyMassMultiplier(_TBSimulationSystem* system, float multiplier)
{
    // Zero is refused because the stored value is later a divisor, here and in
    // bcSystemSetAnimType.
    if (multiplier == system->animMassMultiplier || multiplier == 0.0f || !std::isfinite(multiplier))
        return;
    // Animated bodies already carry the old multiplier, so only the ratio is applied. Going from 2
    // to 6, a body of base mass 5 goes from 10 to 30. Other bodies pick up the new value when they
    // next become animated.
    const float r = multiplier / system->animMassMultiplier;
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i] && bAnimated(system->bodies[i]))
            bScaleMass(system->bodies[i], r);
    system->animMassMultiplier = multiplier;
    bSystemRebuildSolver(system);
}

void bSystemSetBodyFlags(_TBSimulationSystem* system, int flags, _TBBody* body)
{
    const uint32_t f = uint32_t(flags);
    uint32_t bodyFlags = 0;
    if (f & BSYSTEMFLAG_NOCOLLISION)
        bodyFlags |= 0x2;
    if (f & BSYSTEMFLAG_NOSELFCOLLISION)
        bodyFlags |= 0x20;
    if (f & BSYSTEMFLAG_NOSAMEKIND)
        bodyFlags |= 0x40;
    // The mask 0x62 covers all three bits, so a system flag that is off clears its bit in the
    // body.
    bcBodySetFlags(body, 0x62, bodyFlags);
    // The sense is inverted here: the body flag is set when the system flag is absent.
    uint32_t coupling = f & BSYSTEMFLAG_NOMOVEINSTANCE ? 0u : uint32_t(BACTORFLAG_MOVEINSTANCE);
    if (f & BSYSTEMFLAG_KEEPHEIGHT)
        coupling |= BACTORFLAG_KEEPHEIGHT;
    bcBodySetActorFlags(body, 0xc0, coupling);
    bBodyUpdateFromActorNodes(body, 0.0f);
    (void)system;
}

void bcSystemSetFlags(_TBSimulationSystem* system, unsigned int mask, unsigned int value)
{
    constexpr uint32_t INSIM = BSYSTEMFLAG_TORSOINSIM | BSYSTEMFLAG_BODIESINSIM;
    const bool bodies = system->bodyCount > 0;
    if (mask & INSIM) {
        // With only a torso or only bodies there is nothing to switch between, so both bits are
        // asked for and the one without a part is cleared further down.
        if (!system->torsoBody || !bodies) {
            value |= INSIM;
        } else if (!(value & mask & INSIM)) {
            mask &= ~INSIM;   // a torso system keeps where it is
        }
    }
    // Bits outside the mask keep their old value.
    uint32_t flags = (system->flags & ~mask) | (value & mask);
    if (!system->torsoBody)
        flags &= ~BSYSTEMFLAG_TORSOINSIM;
    if (!bodies)
        flags &= ~BSYSTEMFLAG_BODIESINSIM;
    _TBSimulation* sim = system->simulation;
    if (sim && (flags ^ system->flags) & INSIM) {
        // A torso that newly enters is first placed at the system's origin plus its offset turned
        // by the system's orientation. The origin is read before rootBody changes to the torso.
        if (flags & BSYSTEMFLAG_TORSOINSIM && !(system->flags & BSYSTEMFLAG_TORSOINSIM)) {
            _TBBody* torso = system->torsoBody;
            TBVector at, offset;
            bcSystemGetPosition(system, at, BSYSTEMPOS_ORIGIN);
            bmQuatRotateVector2(offset, system->orientation, system->torsoOffset);
            bmVectorAdd(at, offset);
            at[3] = 1.0f;
            bcBodySetPosition(torso, at, BBODYPOSREF_ORIGIN, 1, 1);
            system->rootBody = torso;
        }
        // The removal runs while the old flags still stand and the adding after the new ones are
        // stored, so each sees the flags that match it.
        bcSimulationRemoveSystem(sim, system);
        system->flags = flags;
        bcSimulationAddSystem(sim, system, nullptr, nullptr);
    } else if (sim && (flags ^ system->flags) & BSYSTEMFLAG_KEEPJOINTS) {
        bcSimulationRemoveSystem(sim, system);
        system->flags = flags;
        bcSimulationAddSystem(sim, system, nullptr, nullptr);
    }
    // The new flags are passed as an argument because system->flags still holds the old ones when
    // nothing was re-added.
    if (system->torsoBody)
        bSystemSetBodyFlags(system, int(flags), system->torsoBody);
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i])
            bSystemSetBodyFlags(system, int(flags), system->bodies[i]);
    for (int i = 0; i < system->jointCount; ++i)
        if (system->joints[i])
            bcJointSetFlags(system->joints[i], BJOINTFLAG_ACTORRIGIDLINK,
                            flags & BSYSTEMFLAG_RIGIDLINKS ? BJOINTFLAG_ACTORRIGIDLINK : 0u);
    system->flags = flags;
}
