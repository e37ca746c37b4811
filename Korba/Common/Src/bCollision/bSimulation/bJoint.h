// Joints between bodies, and fast springs.
//
// A joint of one EBJointType is a run of sub-joint records in one array, the
// first carrying JOINTFLAG_FIRSTJOINTINSET; each sub-joint is one primitive
// constraint between an anchor on each body (a null body is the world). A
// simulation keeps its sub-joints in a ring through prev and next, headed by
// a sentinel record in its work block.
//
// A fast spring (kind FASTSPRING) is a smaller record of its own kept in a
// second ring. Both records open with the same four words, so that code given
// either can read the kind first and leave a fast spring alone.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

struct _TBBody;
struct _TBSimulation;
struct _TBJointLimit;

enum EBJointType : int32_t {
    BJOINTTYPE_BALLANDSOCKET = 0,
    BJOINTTYPE_LIMITEDBALLANDSOCKET = 1,
    BJOINTTYPE_PERPENDICULAR = 2,
    BJOINTTYPE_FIXEDDIRECTION = 3,
    BJOINTTYPE_FIXEDORIENTATION = 4,
    BJOINTTYPE_HINGE = 5,
    BJOINTTYPE_LIMITEDHINGE = 6,
    BJOINTTYPE_SPRUNGHINGE = 7,
    BJOINTTYPE_SLIDINGHINGE = 8,
    BJOINTTYPE_TWISTINGHINGE = 9,
    BJOINTTYPE_WHEEL = 10,
    BJOINTTYPE_LINE = 11,
    BJOINTTYPE_LIMITEDLINE = 12,
    BJOINTTYPE_PRISMATIC = 13,
    BJOINTTYPE_LIMITEDPRISMATIC = 14,
    BJOINTTYPE_SPRUNGPRISMATIC = 15,
    BJOINTTYPE_PLANAR = 16,
    BJOINTTYPE_TWISTABLEPLANAR = 17,
    BJOINTTYPE_LIMITEDPLANAR = 18,
    BJOINTTYPE_BOX = 19,
    BJOINTTYPE_FIXED = 20,
    BJOINTTYPE_SPRING = 21,
    BJOINTTYPE_FASTSPRING = 22,   // a _TBSpring, not a joint record
    BJOINTTYPE_SUSPENSION = 23,
};

// Joint flags.
enum : uint32_t {
    BJOINTFLAG_ACTIVE = 0x1,
    BJOINTFLAG_WORLDSPACEAXES = 0x2,
    BJOINTFLAG_LIMITEDROTATION = 0x4,
    BJOINTFLAG_LIMITEDTWIST = 0x8,
    BJOINTFLAG_ROTATIONCONE = 0x10,
    BJOINTFLAG_ELLIPTICROTATIONCONE = 0x20,
    BJOINTFLAG_ROTATIONPLANES = 0x40,
    BJOINTFLAG_MOVEMENTSPHERE = 0x80,
    BJOINTFLAG_STRETCHACTOR = 0x100,
    BJOINTFLAG_ACTORRIGIDLINK = 0x200,
    BJOINTFLAG_WORLDSPACEOFFSETS = 0x800,
    BJOINTFLAG_WORLDSPACEPARAMS = 0x1000,
    BJOINTFLAG_DELETEWITHSIMULATION = 0x2000,
    BJOINTFLAG_CONSTRAINTHANDLED = 0x4000,
    BJOINTFLAG_NOCONSTRAINTSOLVER = 0x8000,
    BJOINTFLAG_NOCONSTRAINTSOLVERTEMP = 0x10000,
    BJOINTFLAG_FIRSTJOINTINSET = 0x20000,
    BJOINTFLAG_FASTBALLJOINT = 0x40000,
    BJOINTFLAG_ACTORFORCES = 0x80000,   // the joint is pulled towards its actor nodes
    BJOINTFLAG_OFFSETSEPARATION = 0x100000,
    BJOINTFLAG_NOAUTOSPRINGFORCE = 0x200000,
    BJOINTFLAG_NOAUTOSPRINGDAMPING = 0x400000,
    BJOINTFLAG_EXTRASPRING = 0x800000,
    BJOINTFLAG_RELATIVETOJOINT = 0x1000000,
    BJOINTFLAG_SYSTEMJOINT = 0x2000000,
    BJOINTFLAG_FIXJOINT = 0x4000000,
    BJOINTFLAG_CALLERMEMORY = 0x80000000,
};

// The words a joint and a fast spring share.
struct _TBJointHeader {
    _TBBody* body1;   // null: the world
    _TBBody* body2;
    uint32_t flags;   // BJOINTFLAG_, or a spring's BSPRINGFLAG_
    EBJointType type;
};

// One sub-joint.
struct _TBJoint : _TBJointHeader {
    TBVector offset1;   // anchors in each body's frame (w 1)
    TBVector offset2;
    TBVector worldOffset1;   // the anchors turned into world axes
    TBVector worldOffset2;
    TBVector axes[3];   // body 1's frame, or the world's with WORLDSPACEAXES
    TBVector worldAxes[3];
    TBVector limitAxes1[3];   // body 1's side of the rotation limits
    TBVector worldLimitAxes1[3];
    TBVector limitAxes2[2];   // body 2's side
    TBVector worldLimitAxes2[2];
    TBVector lastForce;
    TBVector lastImpulse;
    TBVector detachedOffset;   // anchor of a body taken out of the joint
    _TBBody* detachedBody;
    int32_t orderKey;   // the simulation's joint ring is sorted by it
    float coneAngles[2];   // largest float: no cone
    int32_t kind;   // the primitive: 0 point, 1 line, 2 plane, 3 box or sphere
    float limits[3];   // travel along each axis; largest float: none
    float working[3];
    float lineSpring;
    float twistRange;   // largest float: none
    uint32_t breakMask;
    float breakTorqueSquared;
    float breakForceSquared;
    void (*breakCallback)(_TBJoint* joint, int reason);
    _TBJoint* prev;   // the simulation's joint ring
    _TBJoint* next;
    _TBJointLimit* coneLimit;
    _TBJointLimit* twistLimit;
    float limitViolation[3];
    TBVector separation;
    TBVector separationNormal;
    TBVector slideAxis;      // body 1's frame
    TBVector rotationAxis;   // body 1's frame
    _TBJoint* nextInGroup;   // the constraint group being solved
    float springConstant;
    float springFactor;
    float dampingConstant;
    float dampingFactor;
    float motorTorque;
    float motorForce;
    _TBJoint* relativeJoint;
    void* extraData;
    int32_t constraintGroup;
    float springLength;
    _TBSimulation* simulation;   // null while in none
    int32_t system;   // kind of the owning system, 0 for none
    float linearFriction;
    float angularFriction;
    uint32_t reserved;
    float size;   // lever of the limit records
    float actorScale[3];
    void* userData;
};
using TBJoint = _TBJoint;

// Fast spring flags.
enum : uint32_t {
    BSPRINGFLAG_INTACT = 0x1,
    BSPRINGFLAG_FREESET = 0x2,   // a sticky set's first spring: the set is free
    BSPRINGFLAG_BREAKABLE = 0x4,
    BSPRINGFLAG_ABSOLUTE = 0x8,   // the constant is not scaled by the reduced mass
    BSPRINGFLAG_OWNDAMPING = 0x400000,
};

struct _TBSpring : _TBJointHeader {
    TBVector offset1;
    TBVector offset2;
    float springConstant;
    float dampingConstant;
    float restLength;   // 0: none
    float maxForceSquared;
    _TBSpring* prev;   // the simulation's fast-spring ring
    _TBSpring* next;
    void* userData;
};
using TBSpring = _TBSpring;

// The lever length of joint limit records and auxiliary anchors.
inline float bJointSize = 0.25f;

// Moves the anchor of every joint that involves the body by offset (body
// space) on the body's side: the joints of its simulation's ring and those of
// its system in another simulation.
void bJointAdjustOffsetsOfBody(_TBBody* body, const float* offset);

// ----------------------------------------------- joints in a simulation
// Takes every sub-joint of the joint out of the simulation; returns the joint
// that followed it in the ring, for a walk that removes as it goes.
_TBJoint* bcSimulationRemoveJoint(_TBSimulation* sim, _TBJoint* joint);
// Deletes a joint made on the heap (a caller's is marked), removing it first.
void bcJointDelete(_TBJoint* joint);
// Recomputes one sub-joint's automatic spring constant.
void bSimulationSetJointForce(_TBSimulation* sim, _TBJoint* joint);

// ------------------------------------------------- the sub-step's joint passes
// Brings every joint's geometry up to date.
void bUpdateJoints(_TBSimulation* sim);
// Adds the joints' forces and damping for a sub-step of length dt.
void bApplyJointForces(_TBSimulation* sim, float dt);
// Adds the fast springs' forces for a sub-step of length dt.
void bApplyFastSpringForces(_TBSimulation* sim, float dt);
// Breaks the joints whose limits or forces were exceeded.
void bCheckJoints(_TBSimulation* sim);
