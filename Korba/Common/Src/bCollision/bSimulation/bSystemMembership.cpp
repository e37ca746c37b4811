// Systems joining and leaving a simulation: the ring of systems, the torso
// standing in alone, or the bodies under the system's group nodes with the
// joints that are switched on.
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// A joint with at least one of these bits goes into the simulation's ring when its system joins.
// One with none of them stays out and has its sub-joints passed to bSimulationSetJointForce
// instead.
constexpr uint32_t JOINTMASK = 0x80101;

// Chooses which group node a body hangs under. The bits under 0x12 must equal FOLLOW exactly, so
// having FOLLOW among other masked bits is not enough. A body without actor data counts as
// simulated.
bool bAnimated(const _TBBody* body)
{
    return body->actorData && (body->actorData->flags & 0x12) == BACTORFLAG_FOLLOW;
}

// Moves the root mark between the torso and the first body, so that the two don't carry it
// together. The body flag, the actor flag and system->rootBody change as one; bcSystemSetVelocity
// measures relative velocity from rootBody.
void bMakeRoot(_TBSimulationSystem* system, _TBBody* root, _TBBody* other)
{
    bcBodySetFlags(root, 0x4000000, 0x4000000);
    bcBodySetActorFlags(root, BACTORFLAG_ROOT, BACTORFLAG_ROOT);
    if (other) {
        bcBodySetFlags(other, 0x4000000, 0);
        bcBodySetActorFlags(other, BACTORFLAG_ROOT, 0);
    }
    system->rootBody = root;
}

// A joint end may have no body, hence the null test.
bool bBelongs(const _TBSimulationSystem* system, const _TBBody* body)
{
    return body && body->system == system;
}

// Takes a joint of the system out of its simulation. A fast spring is a
// smaller record that keeps no simulation of its own: it leaves the given
// one's ring, when it is there.
void bRemoveSystemJoint(_TBSimulation* sim, _TBJoint* joint)
{
    if (joint->type == BJOINTTYPE_FASTSPRING)
        bcSimulationRemoveJoint(sim, joint);
    else if (joint->simulation)
        bcSimulationRemoveJoint(joint->simulation, joint);
}

}   // namespace

// Links the system into the ring, then puts in either the torso alone or the bodies, joints and
// group nodes through bSimulationAddSystem. A system already in a simulation, even this one, is
// taken out first, since its single pair of links can serve one ring only.
int bcSimulationAddSystem(_TBSimulation* sim, _TBSimulationSystem* system, _TBBody* parentBody,
                          _TBCollisionNode* parentNode)
{
    if (system->simulation)
        bcSimulationRemoveSystem(system->simulation, system);
    _TBSimulationSystem* sentinel = sim->systemSentinel;
    // Inserts right behind the sentinel. The old first system must get its new prev before
    // sentinel->next is overwritten, or it could no longer be reached from there. In an empty ring
    // the sentinel points at itself and the same four lines hold.
    system->next = sentinel->next;
    system->prev = sentinel;
    sentinel->next->prev = system;
    sentinel->next = system;
    ++sim->systemCount;
    _TBBody* torso = system->torsoBody;
    _TBBody* first = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    // The flag is written both ways: set when the torso is in the simulation and the system
    // follows it, cleared otherwise, so a value from an earlier membership does not linger.
    if (torso)
        bcBodySetActorFlags(torso, BACTORFLAG_ROOTVELOCITY,
                            system->flags & BSYSTEMFLAG_TORSOINSIM && system->animType == BSYSTEMANIM_FOLLOWTORSO
                                ? BACTORFLAG_ROOTVELOCITY
                                : 0u);
    int result = 1;
    // The torso goes in alone only if its bit is set and the bodies' bit is not. Every other case,
    // including neither bit set or no torso present, takes the bodies' path.
    if ((system->flags & (BSYSTEMFLAG_TORSOINSIM | BSYSTEMFLAG_BODIESINSIM)) == BSYSTEMFLAG_TORSOINSIM && torso) {
        if (torso->collisionNode)
            torso->collisionNode->flags &= ~0x100u;
        bMakeRoot(system, torso, first);
        bcSimulationAddBody(sim, torso, parentBody, parentNode);
    } else {
        result = bSimulationAddSystem(sim, system, parentBody, parentNode);
    }
    system->simulation = sim;
    return result;
}

// Builds the collision tree from the top down: the system node under the parent, the two group
// nodes under the system node, then each body under its group. Joints follow once the bodies are
// in.
int bSimulationAddSystem(_TBSimulation* sim, _TBSimulationSystem* system, _TBBody* parentBody,
                         _TBCollisionNode* parentNode)
{
    _TBCollisionSpace* space = sim->collisionSpace;
    // A parent body takes precedence; parentNode counts only when there is none.
    if (system->systemNode)
        bcCollisionNodeAdd(space, system->systemNode, parentBody ? parentBody->collisionNode : parentNode);
    // Without the full set of three nodes the grouping is dropped, and the bodies hang directly
    // under the system node.
    const bool groups = system->systemNode && system->simulatedNode && system->animatedNode;
    if (groups) {
        bcCollisionNodeAdd(space, system->simulatedNode, system->systemNode);
        bcCollisionNodeAdd(space, system->animatedNode, system->systemNode);
    }
    _TBBody* torso = system->torsoBody;
    _TBBody* first = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    if (torso && system->flags & BSYSTEMFLAG_TORSOINSIM) {
        if (torso->collisionNode)
            torso->collisionNode->flags |= 0x100u;
        bMakeRoot(system, torso, first);
        // The torso is put beside the groups, not in one of them, and takes the root mark from the
        // first body.
        bcSimulationAddBodyAsChild(sim, torso, system->systemNode);
    } else if (first) {
        bMakeRoot(system, first, torso);
    }
    for (int i = 0; i < system->bodyCount; ++i) {
        _TBBody* body = system->bodies[i];
        if (!body || body->simulation)
            continue;   // a body already in a simulation stays where it is
        _TBCollisionNode* parent =
            groups ? (bAnimated(body) ? system->animatedNode : system->simulatedNode) : system->systemNode;
        bcSimulationAddBodyAsChild(sim, body, parent);
    }
    // A group left without children is taken out of the space again. When all bodies are
    // simulated, for example, the animated node goes; the system keeps the record and can add it
    // at the next join.
    if (groups)
        for (_TBCollisionNode* group : {system->animatedNode, system->simulatedNode})
            if (group->space && !group->children)
                bcCollisionNodeRemove(group->space, group);
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (!joint)
            continue;
        // A fast spring is a smaller record with no order of its own: its
        // ring has none.
        if (joint->type == BJOINTTYPE_FASTSPRING) {
            if (joint->flags & JOINTMASK)
                bcSimulationAddJoint(sim, joint, 0);
        } else if (joint->flags & JOINTMASK) {
            bcSimulationAddJoint(sim, joint, joint->orderKey);
        } else {
            // The sub-joints of one joint lie side by side in memory, so head + s reaches each of
            // them.
            _TBJoint* head = bJointGetFirst(joint);
            for (int s = 0; s < bJointGetNoof(head); ++s)
                bSimulationSetJointForce(sim, head + s);
        }
    }
    // A ragdoll flagged to run without joints loses them again here, fast springs included, unless
    // KEEPJOINTS overrules that.
    if (system->animType == BSYSTEMANIM_RAGDOLL && system->flags & BSYSTEMFLAG_RAGDOLLNOJOINTS &&
        !(system->flags & BSYSTEMFLAG_KEEPJOINTS))
        for (int i = 0; i < system->jointCount; ++i)
            if (system->joints[i])
                bRemoveSystemJoint(sim, system->joints[i]);
    system->simulation = sim;
    return 1;
}

void bcSimulationRemoveSystem(_TBSimulation* sim, _TBSimulationSystem* system)
{
    // Does nothing for a system that belongs to another simulation or is not linked. The links are
    // set to null below, so a second call ends here and systemCount drops once only.
    if (system->simulation != sim || !system->next)
        return;
    system->prev->next = system->next;
    system->next->prev = system->prev;
    system->prev = system->next = nullptr;
    --sim->systemCount;
    _TBBody* torso = system->torsoBody;
    // The torso is removed separately, as the loop in bSimulationRemoveSystem covers just the body
    // array.
    if (torso && torso->simulation)
        bcSimulationRemoveBody(torso->simulation, torso);
    bSimulationRemoveSystem(sim, system);
    system->simulation = nullptr;
}

// Undoes bSimulationAddSystem from the leaves up: the system's joints, joints of others that touch
// its bodies, the bodies, then the nodes.
void bSimulationRemoveSystem(_TBSimulation* sim, _TBSimulationSystem* system)
{
    for (int i = 0; i < system->jointCount; ++i)
        if (system->joints[i])
            bRemoveSystemJoint(sim, system->joints[i]);
    // Joints of others on this system's bodies go too: they would hold freed bodies.
    _TBJoint* sentinel = sim->jointSentinel;
    for (_TBJoint* joint = sentinel->next; joint != sentinel;) {
        if (bBelongs(system, joint->body1) || bBelongs(system, joint->body2)) {
            bcSimulationRemoveJoint(sim, bJointGetFirst(joint));
            // The walk starts over from the sentinel because a remembered next could be one of the
            // sub-joints just removed. Each restart follows a removal, so the ring shrinks and the
            // loop ends.
            joint = sentinel->next;   // its sub-joints went with it
        } else {
            joint = joint->next;
        }
    }
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i] && system->bodies[i]->simulation)
            bcSimulationRemoveBody(system->bodies[i]->simulation, system->bodies[i]);
    // Children come before the system node. The space test skips nodes that were never added, as
    // with a torso alone, or that were removed for being empty.
    for (_TBCollisionNode* node : {system->simulatedNode, system->animatedNode, system->systemNode})
        if (node && node->space)
            bcCollisionNodeRemove(node->space, node);
}
