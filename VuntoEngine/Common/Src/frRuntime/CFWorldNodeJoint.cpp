// Joint nodes: the record, the ends, making the joint and keeping it from
// outliving the bodies it holds.
#include "frRuntime/CFWorldNodeJoint.h"

#include <cfloat>
#include <cstring>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRuntime.h"

namespace {

// Turns a joint record into a live joint and ties its life to the objects at its ends. ParseNode
// only stores the record; fix-up pass 1 resolves the ends, enters the node in each object's joint
// list and tries CreateJoint. If an object has no body yet the attempt ends quietly, and
// fJointSystemResourceCallback repeats it when the object reports its system loaded. The same
// callback drops the joint on unloading, and fForgetObject bars any further attempt once an end is
// destroyed. The node and the objects point at each other, so both sides must be undone together.
constexpr float FJOINT_DEGREES = 3.14159265f / 180.0f;

// Joint creation flags.
constexpr int FJOINTCREATE_SOLVED = 0x1800;
constexpr int FJOINTCREATE_UNSOLVED = 0x9800;
constexpr int FJOINTCREATE_BIT29 = 0x20000000;
// A joint breaks when pulled past its threshold and then leaves its
// simulation: a broken joint left listed would still be walked every step.
// The node keeps it (and deletes it), so the simulation only removes it.
constexpr int FJOINT_BREAKFLAGS = BJOINTBREAK_FORCEABOVE | BJOINTBREAK_REMOVE;

// Which axes (bit 0: axis 1) each kind's block uses; -1 for a kind not built.
int fAxesUsed(EBJointType kind)
{
    // These masks must agree with the switch in fParameterBlock: an axis written there but missing
    // here would skip the zero test. For example 1 | 4 is 5, so axes 1 and 3 are tested and axis 2
    // may be zero.
    switch (kind) {
    case BJOINTTYPE_BALLANDSOCKET:
    case BJOINTTYPE_FIXEDORIENTATION:
    case BJOINTTYPE_FIXED:
        return 0;
    case BJOINTTYPE_LIMITEDBALLANDSOCKET:
        return 1 | 4;
    case BJOINTTYPE_HINGE:
    case BJOINTTYPE_LIMITEDHINGE:
    case BJOINTTYPE_SPRUNGHINGE:
    case BJOINTTYPE_PLANAR:
    case BJOINTTYPE_TWISTABLEPLANAR:
        return 1;
    case BJOINTTYPE_LINE:
        return 2;
    case BJOINTTYPE_LIMITEDLINE:
    case BJOINTTYPE_LIMITEDPLANAR:
        return 1 | 2 | 4;
    case BJOINTTYPE_BOX:
        return 1 | 2;
    default:
        return -1;
    }
}

void fPut(float* block, int byte, const float* vector, int count)
{
    // The offset is in bytes but the block is counted in floats, so it must be a multiple of 4:
    // byte 52 is block[13].
    std::memcpy(block + byte / 4, vector, size_t(count) * sizeof(float));
}

}   // namespace

CFWorldNodeJoint::TFJointCreator CFWorldNodeJoint::fCreator = bcJointCreate;

CFWorldNodeJoint::CFWorldNodeJoint() : CFWorldNode(FWORLDNODETYPE_JOINT, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeJoint::~CFWorldNodeJoint()
{
    // An object still holding this node in its list would call into freed memory at its next
    // fTellJoints. When both ends name one object the second removal finds nothing and does no
    // harm.
    for (int end = 0; end < FJOINT_ENDS; end++)
        if (fObject[end] && fObject[end]->fType == FWORLDNODETYPE_SIMULATIONOBJECT)
            static_cast<CFWorldNodeSimulationObject*>(fObject[end])->fRemoveJoint(this);
    if (fJoint)
        bcJointDelete(fJoint);
}

void CFWorldNodeJoint::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    fKind = EBJointType(parser.fGetNextInt());
    for (int end = 0; end < FJOINT_ENDS; end++) {
        fObjectCRC[end] = parser.fGetNextHex8(0);
        fBodyId[end] = parser.fGetNextHex8(0);
    }
    for (int axis = 0; axis < 3; axis++)
        fSecondAnchor[axis] = parser.fGetNextFloat();
    fSecondAnchor[3] = 1.0f;
    // The order of this list is the order of the switches in the record, not the order of the
    // bits; each takes one integer.
    for (uint32_t bit : {FJOINT_ACTIVE, FJOINT_SOLVED, FJOINT_CREATEFLAG29, FJOINT_BREAKABLE, FJOINT_WORLDAXES,
                         FJOINT_MOVEMENTSPHERE})
        if (parser.fGetNextInt())
            fJointFlags |= bit;
    fSpringFactor = parser.fGetNextFloat();
    fLimitSpringFactor = parser.fGetNextFloat();
    fDampingFactor = parser.fGetNextFloat();
    fJointSize = parser.fGetNextFloat();
    fLinearFriction = parser.fGetNextFloat();
    fAngularFriction = parser.fGetNextFloat();
    // The threshold is in the record only when the joint is breakable. Reading it regardless would
    // shift every later field by one.
    if (fJointFlags & FJOINT_BREAKABLE)
        fBreakingThreshold = parser.fGetNextFloat();
    for (int8_t& index : fAxisIndex)
        index = int8_t(parser.fGetNextInt());
    for (float& limit : fLimits)
        limit = parser.fGetNextFloat() * FJOINT_DEGREES;
    // A pair of two zeros means no limit and becomes FLT_MAX twice, while a pair with a single
    // zero stands as read.
    for (int pair = 0; pair < 4; pair += 2)
        if (fLimits[pair] == 0.0f && fLimits[pair + 1] == 0.0f)
            fLimits[pair] = fLimits[pair + 1] = FLT_MAX;
    for (float& parameter : fParameters)
        parameter = parser.fGetNextFloat();
    fTorque = parser.fGetNextFloat();
    // The planar kinds need the one axis that the record's first two do not name, and it replaces
    // the first index. Indices 0 and 2 give 3 - 2 = 1, and 1 and 2 give 0. Two zeros give 3, the
    // mark of a zero axis, which fParameterBlock then refuses.
    if (fKind == BJOINTTYPE_PLANAR || fKind == BJOINTTYPE_TWISTABLEPLANAR) {
        if (fAxisIndex[0] == 0 || fAxisIndex[1] == 0)
            fAxisIndex[0] = int8_t(3 - (fAxisIndex[0] == 0 ? fAxisIndex[1] : fAxisIndex[0]));
        else
            fAxisIndex[0] = 0;
    }
}

void CFWorldNodeJoint::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    if (pass != 1)
        return;
    // A CRC of 0 leaves the end null, which stands for the fixed world. Objects are told of the
    // node before CreateJoint and whether or not it succeeds, since their list is the way a system
    // arriving later reaches this node.
    for (int end = 0; end < FJOINT_ENDS; end++) {
        if (!fObjectCRC[end])
            continue;
        fObject[end] = world->FindNodeByCrc(fObjectCRC[end], nullptr, 1);
        if (fObject[end] && fObject[end]->fType == FWORLDNODETYPE_SIMULATIONOBJECT)
            static_cast<CFWorldNodeSimulationObject*>(fObject[end])->fAddJoint(this);
    }
    CreateJoint(world);
    // An end that is no simulation object made no joint, and is never told
    // to let go of this node when it goes first: it is not kept.
    for (CFWorldNode*& object : fObject)
        if (object && object->fType != FWORLDNODETYPE_SIMULATIONOBJECT)
            object = nullptr;
}

void CFWorldNodeJoint::PreShutdown(int pass)
{
    // The joint is only taken out here and stays allocated; the destructor deletes it. A joint
    // that is in no simulation has nothing to leave.
    if (pass == 0 && fJoint && fJoint->simulation)
        bcSimulationRemoveJoint(fJoint->simulation, fJoint);
    CFWorldNode::PreShutdown(pass);
}

void CFWorldNodeJoint::fReplicateNodeData(CFWorldNode* copy) { CFWorldNode::fReplicateNodeData(copy); }

_TBBody* CFWorldNodeJoint::fEndBody(int end) const
{
    // Tries the object's own body first, then the system's body with the recorded id, then the
    // system's first body, which also serves when the id is 0 or not found. The cast relies on
    // fEndsUsable having passed, as does reading bodies[0].
    if (!fObject[end])
        return nullptr;
    const auto* object = static_cast<const CFWorldNodeSimulationObject*>(fObject[end]);
    if (_TBBody* body = object->fGetBody())
        return body;
    const _TBSimulationSystem* system = object->fGetSystem();
    if (!system)
        return nullptr;
    _TBBody* body = fBodyId[end] ? bcSystemGetBody(system, fBodyId[end]) : nullptr;
    return body ? body : system->bodies[0];
}

bool CFWorldNodeJoint::fEndsUsable() const
{
    for (int end = 0; end < FJOINT_ENDS; end++) {
        // An empty end is accepted as the world. An object without a system passes too, as it may
        // hold a single body of its own.
        const CFWorldNode* node = fObject[end];
        if (!node)
            continue;
        const bool isObject = node->fType == FWORLDNODETYPE_SIMULATIONOBJECT;
        const _TBSimulationSystem* system =
            isObject ? static_cast<const CFWorldNodeSimulationObject*>(node)->fGetSystem() : nullptr;
        if (!isObject || (system && (system->bodyCount < 1 || !system->bodies[0]))) {
            bkPrintf("CFWorldNodeJoint::CreateJoint: '%s': end %d, '%s', is not a simulation object with bodies; "
                     "no joint is made\n",
                     fName, end + 1, node->fName);
            return false;
        }
    }
    return true;
}

bool CFWorldNodeJoint::fParameterBlock(const float axes[3][4], float* block, float* anchor1) const
{
    const int used = fAxesUsed(fKind);
    if (used < 0)
        return false;
    // Index 3 stands for a zero axis. It is refused only where this kind's block uses that axis,
    // so an unused one may stay zero.
    for (int axis = 0; axis < 3; axis++) {
        if ((used & (1 << axis)) && fAxisIndex[axis] == 3) {
            bkPrintf("CFWorldNodeJoint::CreateJoint: '%s': axis %d is zero; no joint is made\n", fName, axis + 1);
            return false;
        }
    }
    const float* p = fParameters;
    // p[0] and p[3] are the two ends of the travel along axis 2. The line kinds take half the
    // travel about a middle, so the anchor moves to that middle. With 4 and -2 the middle is 1,
    // the anchor moves 1 along the axis and fromMiddle is 3.
    const float middle = (p[0] + p[3]) * 0.5f;
    const float fromMiddle = p[0] - middle;
    const auto moveAnchor = [&] {
        if (middle != 0.0f)
            for (int k = 0; k < 3; k++)
                anchor1[k] += axes[1][k] * middle;
    };
    switch (fKind) {
    case BJOINTTYPE_LIMITEDBALLANDSOCKET:
        fPut(block, 0, axes[0], 4);
        fPut(block, 16, axes[2], 4);
        fPut(block, 32, fLimits + 1, 3);
        break;
    case BJOINTTYPE_HINGE:
    case BJOINTTYPE_PLANAR:
    case BJOINTTYPE_TWISTABLEPLANAR:
        fPut(block, 0, axes[0], 4);
        break;
    case BJOINTTYPE_LIMITEDHINGE:
    case BJOINTTYPE_SPRUNGHINGE:
        fPut(block, 0, axes[0], 4);
        // The first limit pair fills block[4] and block[5]; a sprung hinge adds its two parameters
        // straight after.
        fPut(block, 16, fLimits, 2);
        if (fKind == BJOINTTYPE_SPRUNGHINGE) {
            block[6] = p[6];
            block[7] = p[8];
        }
        break;
    case BJOINTTYPE_LINE:
        fPut(block, 0, axes[1], 4);
        block[4] = fromMiddle;
        moveAnchor();
        break;
    case BJOINTTYPE_LIMITEDLINE:
        fPut(block, 0, axes[1], 4);
        fPut(block, 16, axes[0], 4);
        fPut(block, 32, axes[2], 4);
        block[12] = fromMiddle;
        // The last three limits follow the half travel in block[12], filling block[13] to
        // block[15]. The first limit is not used by this kind.
        fPut(block, 52, fLimits + 1, 3);
        moveAnchor();
        break;
    case BJOINTTYPE_LIMITEDPLANAR:
        fPut(block, 0, axes[0], 4);
        fPut(block, 16, axes[1], 4);
        fPut(block, 32, axes[2], 4);
        // Two travel values take block[12] and block[13] here, so the limits start one float later
        // than for the limited line, at byte 56, and end at block[16].
        block[12] = p[0];
        block[13] = p[1];
        fPut(block, 56, fLimits + 1, 3);
        break;
    case BJOINTTYPE_BOX:
        fPut(block, 0, axes[0], 4);
        fPut(block, 16, axes[1], 4);
        fPut(block, 32, p, 3);
        break;
    default:
        break;
    }
    return true;
}

void CFWorldNodeJoint::CreateJoint(CFMode_World*)
{
    // May be called repeatedly: an existing joint is kept, and after a lost end nothing is made,
    // because the emptied end would otherwise pass for the world.
    if (fJoint || fEndLost)
        return;
    for (CFWorldNode* object : fObject)
        if (object && object->fType == FWORLDNODETYPE_SIMULATIONOBJECT &&
            !static_cast<CFWorldNodeSimulationObject*>(object)->fBody)
            return;   // not built yet: its system's arrival tries again
    if (!fEndsUsable())
        return;
    // 3 is let through here although the message names only 0 to 2: it yields a zero axis, which
    // matters only to kinds that use it.
    for (int8_t index : fAxisIndex) {
        if (index < 0 || index > 3) {
            bkPrintf("CFWorldNodeJoint::CreateJoint: '%s': axis index %d is not 0, 1 or 2; no joint is made\n", fName,
                     int(index));
            return;
        }
    }
    // bJointSize is a global shared by all joints, so the node's size is in force only until the
    // restore below. A return added between the two would leak this size into joints made later. A
    // size of 0 keeps the global value.
    const float savedSize = bJointSize;
    if (fJointSize != 0.0f)
        bJointSize = fJointSize;

    int flags = (fJointFlags & FJOINT_SOLVED) ? FJOINTCREATE_SOLVED : FJOINTCREATE_UNSOLVED;
    if (fJointFlags & FJOINT_CREATEFLAG29)
        flags |= FJOINTCREATE_BIT29;
    if (fJointFlags & FJOINT_MOVEMENTSPHERE)
        flags |= BJOINTFLAG_MOVEMENTSPHERE;
    if (fJointFlags & FJOINT_WORLDAXES)
        flags |= BJOINTFLAG_WORLDSPACEAXES;
    if (fJointFlags & FJOINT_ACTIVE)
        flags |= BJOINTFLAG_ACTIVE;

    const CFTransform* at = fTransform;
    const TBVector origin = {0, 0, 0, 1};
    const float* position = at ? at->fPosition : origin;
    _TBBody* bodies[FJOINT_ENDS] = {fEndBody(0), fEndBody(1)};
    TBVector anchors[FJOINT_ENDS];
    bmVectorCopy(anchors[0], position);
    bmVectorCopy(anchors[1], fSecondAnchor);
    // Each anchor becomes an offset from its body's position, without turning it into the body's
    // rotation. A node at x = 10 with a body at x = 8 gives 2. With no body the anchor stays a
    // world position. w is set back to 1 whatever the subtraction left in it.
    for (int end = 0; end < FJOINT_ENDS; end++) {
        if (bodies[end])
            bmVectorSub(anchors[end], anchors[end], bodies[end]->position);
        anchors[end][3] = 1.0f;
    }
    float axes[3][4];
    for (int axis = 0; axis < 3; axis++) {
        TBVector unit = {0, 0, 0, 1};
        // For index 3 no component is set, so the axis stays zero after the rotation too.
        if (fAxisIndex[axis] < 3)
            unit[fAxisIndex[axis]] = 1.0f;
        if (at)
            bmQuatRotateVector2(axes[axis], at->fOrientation, unit);
        else
            bmVectorCopy(axes[axis], unit);
    }
    // The largest layout, the limited planar one, uses 17 of these floats. Kinds that write
    // nothing hand over zeros.
    float block[20] = {};
    if (fParameterBlock(axes, block, anchors[0])) {
        // A fixed orientation ignores the node's position: both anchors are replaced by an offset
        // of the joint size along y. This must come before the global size is restored.
        if (fKind == BJOINTTYPE_FIXEDORIENTATION)
            for (TBVector& anchor : anchors)
                bmVectorSet(anchor, 0.0f, bJointSize, 0.0f, 1.0f);
        fJoint = fCreator(nullptr, bodies[0], bodies[1], anchors[0], anchors[1], flags, fKind, block, nullptr);
    }
    bJointSize = savedSize;
    if (!fJoint)
        return;
    bcJointSetSpringFactors(fJoint, fSpringFactor, fDampingFactor, fLimitSpringFactor, fDampingFactor,
                            fLimitSpringFactor, fDampingFactor);
    bcJointSetTorque(fJoint, fTorque);
    bcJointSetFriction(fJoint, fAngularFriction, fLinearFriction);
    if (fJointFlags & FJOINT_BREAKABLE)
        bcJointMakeBreakable(fJoint, FJOINT_BREAKFLAGS, fBreakingThreshold, 0.0f, nullptr);
    // Without a simulation node to be found the joint exists but is listed nowhere. The resource
    // callback may later add it to the simulation of one of its bodies.
    if (CFWorldNodeSimulation* simulation = frNearestSimulationNode(fParent, this))
        bcSimulationAddJoint(&simulation->fSimulation, fJoint, 0);
}

void CFWorldNodeJoint::fDropJoint()
{
    if (!fJoint)
        return;
    bcJointDelete(fJoint);   // out of its simulation first
    // Clearing the pointer lets CreateJoint build a new joint when the system returns, since
    // fEndLost is not touched here.
    fJoint = nullptr;
}

void CFWorldNodeJoint::fForgetObject(CFWorldNodeSimulationObject* object)
{
    // Both ends are checked because they may name the same object. The object's list is left
    // alone, as fForgetJoints is walking it during this call.
    for (CFWorldNode*& end : fObject) {
        if (end == object) {
            end = nullptr;
            fEndLost = true;
        }
    }
    fDropJoint();
}

void fJointSystemResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* user)
{
    auto* node = static_cast<CFWorldNodeJoint*>(user);
    if (reason == FRESOURCEREASON_UNLOADING) {
        // The system's bodies are about to be deleted: so is the joint, made anew when they return.
        node->fDropJoint();
        return;
    }
    if (reason != FRESOURCEREASON_LOADED)
        return;
    // This may still make nothing, for instance while the other end has no body; that end's own
    // loaded call then tries again.
    if (!node->fJoint)
        node->CreateJoint(node->fGetWorld());
    _TBJoint* joint = node->fJoint;
    if (!joint || joint->simulation)
        return;
    // Reached when CreateJoint found no simulation node. The first body that is in a simulation
    // decides, body1 before body2.
    for (_TBBody* body : {joint->body1, joint->body2}) {
        if (body && body->simulation) {
            bcSimulationAddJoint(body->simulation, joint, 0);
            return;
        }
    }
}

// ------------------------------------------------ the objects' side of the ends

void CFWorldNodeSimulationObject::fAddJoint(CFWorldNodeJoint* joint)
{
    // A node naming this object at both ends is listed once, so it is told once and a single
    // removal clears it.
    for (int i = 0; i < fJointCount; i++)
        if (fJoints[i] == joint)
            return;
    auto** grown = static_cast<CFWorldNodeJoint**>(
        bkHeapRealloc(fJoints, int(size_t(fJointCount + 1) * sizeof(CFWorldNodeJoint*))));
    if (!grown)
        return;
    fJoints = grown;
    fJoints[fJointCount++] = joint;
}

void CFWorldNodeSimulationObject::fRemoveJoint(CFWorldNodeJoint* joint)
{
    for (int i = 0; i < fJointCount; i++) {
        if (fJoints[i] == joint) {
            // The last entry fills the gap, so the list keeps no order. A loop over the list must
            // not remove entries as it goes, or it would skip the one moved down.
            fJoints[i] = fJoints[--fJointCount];
            return;
        }
    }
}

void CFWorldNodeSimulationObject::fTellJoints(EFResourceClientReason reason)
{
    // The callback makes and drops joints but leaves this list as it is, so the count holds during
    // the walk.
    for (int i = 0; i < fJointCount; i++)
        fJointSystemResourceCallback(reason, &fClient, nullptr, fJoints[i]);
}

void CFWorldNodeSimulationObject::fForgetJoints()
{
    for (int i = 0; i < fJointCount; i++)
        fJoints[i]->fForgetObject(this);
    // The list is freed only after each node has let go. With pointer and count reset, a second
    // call does nothing.
    bkHeapFree(fJoints);
    fJoints = nullptr;
    fJointCount = 0;
}
