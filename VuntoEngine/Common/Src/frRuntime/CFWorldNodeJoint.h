// Joint nodes: one joint of a simulation between two simulation objects, or
// between one object and a fixed point of the world.
//
// The record holds the kind, the two ends (name CRCs, and for an object
// holding a system the id of the body to use), the second anchor, limits,
// springs, friction, torque and breaking. Fix-up pass 1 resolves the ends,
// registers the node with each end and makes the joint when both ends have
// their bodies; the node's own position and orientation give the first
// anchor and the axes. The joint goes into the simulation of the nearest
// simulation node above, or the global sector's first.
//
// Ends and lifetimes. Every object an end names knows the joint nodes that
// name it. When its system's data arrives the object tells each of them and
// they make their joints; before the system's bodies go (the data unloaded,
// the body or system taken down) each joint is taken out and deleted, so that
// no joint outlives a body it holds. An object destroyed before the joint
// node leaves that end empty; a joint node destroyed first leaves its ends'
// lists.
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bJoint.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNode.h"

class CFWorldNodeSimulationObject;

// Joint flags, from the record's switches (bit 31 most significant).
enum : uint32_t {
    FJOINT_SOLVED = 0x80000000,   // handled by the constraint solver
    FJOINT_BREAKABLE = 0x40000000,
    FJOINT_WORLDAXES = 0x20000000,
    FJOINT_MOVEMENTSPHERE = 0x10000000,
    FJOINT_CREATEFLAG29 = 0x08000000,   // passes creation flag 0x20000000
    FJOINT_ACTIVE = 0x04000000,
};

// The ends a joint node has.
constexpr int FJOINT_ENDS = 2;

class CFWorldNodeJoint : public CFWorldNode {
public:
    CFWorldNodeJoint();
    // Leaves its ends' lists and deletes the joint.
    ~CFWorldNodeJoint() override;
    // The plain record, then the joint record.
    void ParseNode(CFMode_World* world) override;
    // On pass 1: the ends resolved and told of the node, then the joint made.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the joint leaves its simulation; then the node's.
    void PreShutdown(int pass) override;
    // Only the plain node's data: a copy holds no joint settings.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // Makes the joint when both ends have their bodies and the record is sound.
    virtual void CreateJoint(CFMode_World* world);

    // Takes the joint out of its simulation and deletes it (its end's bodies are going).
    void fDropJoint();
    // The object is being destroyed: the ends naming it become empty, the joint dropped.
    void fForgetObject(CFWorldNodeSimulationObject* object);

    _TBJoint* fJoint = nullptr;
    uint32_t fJointFlags = 0;
    EBJointType fKind = BJOINTTYPE_BALLANDSOCKET;
    uint32_t fObjectCRC[FJOINT_ENDS] = {};
    CFWorldNode* fObject[FJOINT_ENDS] = {};
    uint32_t fBodyId[FJOINT_ENDS] = {};
    float fSecondAnchor[4] = {0, 0, 0, 1};
    float fSpringFactor = 0.0f;
    float fLimitSpringFactor = 0.0f;
    float fDampingFactor = 0.0f;
    float fJointSize = 0.0f;
    float fLinearFriction = 0.0f;
    float fAngularFriction = 0.0f;
    float fBreakingThreshold = 0.0f;
    int8_t fAxisIndex[3] = {};
    float fLimits[4] = {};
    float fParameters[9] = {};
    float fTorque = 0.0f;

    // What makes the joints (bcJointCreate); tests may put a recorder in its place.
    using TFJointCreator = _TBJoint* (*)(_TBJoint*, _TBBody*, _TBBody*, const float*, const float*, int, EBJointType,
                                         const void*, void*);
    static TFJointCreator fCreator;

private:
    // The body an end gives (null for the world, and when its object has none yet).
    _TBBody* fEndBody(int end) const;
    // Whether the ends name simulation objects with bodies; messages when not.
    bool fEndsUsable() const;
    // The kind's parameter block and the first anchor's shift; false (with a
    // message) for a kind not built or an axis the block needs that is zero.
    bool fParameterBlock(const float axes[3][4], float* block, float* anchor1) const;

    bool fEndLost = false;   // an end's object was destroyed: the joint is never made again
};

// What a system end tells the joint node (the user word) when its system has
// arrived (reason loaded) or is about to go (unloading).
void fJointSystemResourceCallback(EFResourceClientReason reason, CFResourceClient* client, CFResourceClient* other,
                                  void* node);
