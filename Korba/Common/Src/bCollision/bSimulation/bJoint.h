// Joints between bodies, and fast springs.
//
// A joint of one EBJointType is a run of sub-joint records in one array, the
// first carrying JOINTFLAG_FIRSTJOINTINSET; each sub-joint is one primitive
// constraint between an anchor on each body (a null body is the world): the
// anchors coincide, or one stays on a line or in a plane through the other,
// or within a box or ball about it. `kind` counts the free axes (the last of
// the three), `limits` bound the travel along them. Compound joints (hinges,
// slides, welds, wheels) arrange several primitives with auxiliary anchors
// at bJointSize along their directions; rotation limits are lever records
// (_TBJointLimit) whose tips must stay within, or beyond, a distance.
//
// Creators build joints in body space; bcJointCreate takes every type
// through one parameter block. A simulation keeps its sub-joints in a ring
// through prev and next, sorted by order key and headed by a sentinel in its
// work block, and numbers the groups of bodies joints connect. Each sub-step
// bUpdateJoints measures every joint's separation (the drift its primitive
// does not allow), bApplyJointForces pushes the bodies back with penalty
// springs, damping, friction, motors and limit forces, and bCheckJoints
// breaks breakable joints.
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
    BJOINTFLAG_WORLDSPACEOFFSETS = 0x800,   // creation only
    BJOINTFLAG_WORLDSPACEPARAMS = 0x1000,   // creation only
    BJOINTFLAG_DELETEWITHSIMULATION = 0x2000,
    BJOINTFLAG_CONSTRAINTHANDLED = 0x4000,
    BJOINTFLAG_NOCONSTRAINTSOLVER = 0x8000,
    BJOINTFLAG_NOCONSTRAINTSOLVERTEMP = 0x10000,   // out of constraint groups until a violation passes 3
    BJOINTFLAG_FIRSTJOINTINSET = 0x20000,
    BJOINTFLAG_FASTBALLJOINT = 0x40000,
    BJOINTFLAG_ACTORFORCES = 0x80000,   // the joint is pulled towards its actor nodes
    BJOINTFLAG_RELATIVETOBODY2POS = 0x100000,   // the anchors' offsets alone: a direction constraint
    BJOINTFLAG_NOAUTOSPRINGFORCE = 0x200000,
    BJOINTFLAG_NOAUTOSPRINGDAMPING = 0x400000,
    BJOINTFLAG_EXTRASPRING = 0x800000,
    BJOINTFLAG_RELATIVETOJOINT = 0x1000000,
    BJOINTFLAG_SYSTEMJOINT = 0x2000000,
    BJOINTFLAG_FIXJOINT = 0x4000000,   // no friction: no angular damping and no joint friction
    BJOINTFLAG_ACTORSOFTLINK = 0x10000000,   // like ACTORRIGIDLINK, less the step's separation
    BJOINTFLAG_LIMITROWS = 0x20000000,   // the accurate solver builds rows for the rotation limits
    BJOINTFLAG_DELETED = 0x40000000,   // a caller's record has been deleted
    BJOINTFLAG_CALLERMEMORY = 0x80000000,
};

// Breakable flags (breakMask of the first sub-joint).
enum : uint32_t {
    BJOINTBREAK_BREAKABLE = 0x1,
    BJOINTBREAK_AXIS0ABOVE = 0x2,   // the separation along axis 0 passes limit 0
    BJOINTBREAK_AXIS0BELOW = 0x4,   // or its negative
    BJOINTBREAK_AXIS1ABOVE = 0x8,
    BJOINTBREAK_AXIS1BELOW = 0x10,
    BJOINTBREAK_AXIS2ABOVE = 0x20,
    BJOINTBREAK_AXIS2BELOW = 0x40,
    BJOINTBREAK_FORCEABOVE = 0x2000,   // the last force's square passes the maximum's
    BJOINTBREAK_FORCEBELOW = 0x4000,   // or falls below the minimum's
    BJOINTBREAK_NOCONSTRAINED = 0x8000,   // the force tests leave out the constrained axes
    BJOINTBREAK_NOFREE = 0x10000,         // or the free axes
    BJOINTBREAK_DELETE = 0x20000,   // a broken joint is removed and deleted
    BJOINTBREAK_REMOVE = 0x40000,   // a broken joint is removed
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
    float coneAngles[2];   // half-angles; largest float: no cone
    int32_t kind;   // free axes (the last ones): 0 point, 1 line, 2 plane, 3 box or sphere
    float limits[3];   // travel along each axis; largest float: none
    float positions[3];   // where the anchor stands along each free axis, within the limits
    float lineSpring;   // pulls a one-axis joint towards an end of its travel
    float twistRange;   // largest float: none
    uint32_t breakMask;   // BJOINTBREAK_
    float breakTorqueSquared;   // the break pass's minimum force, squared
    float breakForceSquared;    // its maximum force, squared
    void (*breakCallback)(_TBJoint* joint, int reason);
    _TBJoint* prev;   // the simulation's joint ring
    _TBJoint* next;
    _TBJointLimit* coneLimit;   // a _TBJointLimitPlanes with ROTATIONPLANES
    _TBJointLimit* twistLimit;
    float limitViolation[3];
    TBVector separation;
    TBVector separationNormal;
    TBVector slideAxis;      // body 1's frame: the linear drive's axis
    TBVector rotationAxis;   // body 1's frame: the motor's axis
    _TBJoint* nextInGroup;   // the constraint group being solved
    float springConstant;
    float springFactor;
    float dampingConstant;
    float dampingFactor;
    float motorTorque;
    float motorForce;   // the linear drive along slideAxis
    _TBJoint* relativeJoint;
    void* extraData;   // a wheel's steering record
    int32_t constraintGroup;
    float springLength;
    _TBSimulation* simulation;   // null while in none
    int32_t system;   // kind of the owning system, 0 for none
    float linearFriction;
    float angularFriction;
    uint32_t reserved;
    float size;   // lever of the limit records: bJointSize when made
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

// A lever record of one rotation limit: a tip on each body at `size` along
// its reference, kept within (inside 1) or beyond (inside 0) `radius` of
// each other.
struct _TBJointLimit {
    TBVector point1;   // body 1's tip, body 1's frame
    TBVector point2;
    TBVector worldPoint1;   // the tips turned into world axes (not moved)
    TBVector worldPoint2;
    TBVector tipSeparation;   // the push the limit needs, written by the step
    TBVector normal;          // its unit direction
    float violation;
    float radiusSquared;
    float radius;   // the tips' distance at the limit angle
    float distanceSquared;
    float distance;
    int32_t inside;
    float lastForce;
    float lastImpulse;
    float springConstant;
    float springFactor;
    float dampingConstant;
    float dampingFactor;
    float ellipseRatio;   // ELLIPTICROTATIONCONE: the cone's stretch along body 1's third limit axis
};
using TBJointLimit = _TBJointLimit;

// A rotation limit of four planes through the joint, fixed in body 1, that a
// tip fixed in body 2 must stay in front of. Made by callers, never here.
struct _TBJointLimitPlanes {
    TBVector planeNormal[4];   // body 1's frame
    TBVector worldPlane[4];    // world normal, and the offset in w
    TBVector point1;        // the tip in body 1's frame
    TBVector worldPoint1;   // the tip's offset from body 1
    TBVector point2;        // the tip in body 2's frame
    TBVector worldPoint2;   // the tip's offset from body 2
    float planeDistance[4];   // depth behind each plane
    int32_t planeActive[4];
    float planeLastForce[4];
    float planeLastImpulse[4];
    float springConstant;
    float springFactor;
    float dampingConstant;
    float dampingFactor;
};
using TBJointLimitPlanes = _TBJointLimitPlanes;

// A wheel's steering record: the lever that bcJointSetWheelAngle turns
// about the steering axis.
struct _TBJointSteering {
    TBVector lever;   // body 1's frame
    TBVector axis;
};
using TBJointSteering = _TBJointSteering;

// The lever length of joint limit records and auxiliary anchors.
inline float bJointSize = 0.25f;
// The pull of bJointForceFromActorNodes per unit of rotation still to go.
inline float bcBlendForce = 1000.0f;

// ------------------------------------------------------------ records
// Initialises a joint record: the one given (flags get CALLERMEMORY), or the
// first of count new ones in one block; offsets may be null (the origin).
// Returns the record, or null when the heap cannot supply the block.
_TBJoint* initJoint(_TBJoint* storage, _TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                    int flags, void* user, int count);
// Recomputes one sub-joint's world-space fields from its body-space ones.
void initJointWorldSpaceVectors(_TBJoint* joint);
// The perpendicular pair of a direction: P = z x d normalised (x for a
// direction along z) and Q = P x d.
void bJointPerpendicular(const float* d, float* p, float* q);
// The number of sub-joints of the joint.
int bJointGetNoof(const _TBJoint* joint);
// The first sub-joint of the joint the sub-joint belongs to.
_TBJoint* bJointGetFirst(_TBJoint* joint);
// Deletes a joint made on the heap (a caller's is marked), removing it from
// its simulation first; a fast spring is left alone.
void bcJointDelete(_TBJoint* joint);

// ------------------------------------------------------------- limits
// Builds (or rebuilds) a sub-joint's cone record from its first limit axes
// and coneAngles[0].
void bJointSetRotationCone(_TBJoint* joint);
// Builds (or rebuilds) a sub-joint's twist record from its twist references
// and twistRange.
void bJointSetLimitedTwist(_TBJoint* joint);
// Re-aims body 1's twist lever from the current world directions.
void bJointUpdateLimitedTwist(_TBJoint* joint);

// ----------------------------------------------------------- creators
// Each returns the joint's handle (its first sub-joint), or null when the
// heap cannot supply it. Creators that take storage first fill a caller's
// record when it is not null. Vectors are four floats, angles radians; a
// limit of the largest float is none.
_TBJoint* bJointCreateBallAndSocket(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                    const float* offset2, int flags, void* user);
_TBJoint* bJointCreateLimitedBallAndSocket(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                           const float* offset2, const float* coneAxis1, const float* coneAxis2,
                                           int flags, void* user, float coneAngle, float twistMin, float twistMax);
_TBJoint* bJointCreatePerpendicular(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* dir1,
                                    const float* dir2, int flags, void* user);
_TBJoint* bJointCreateFixedDirection(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* dir1,
                                     const float* dir2, int flags, void* user);
_TBJoint* bJointCreateLine(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                           const float* offset2, const float* dir, int flags, void* user, float travel);
_TBJoint* bJointCreateLimitedLine(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                  const float* offset2, const float* dir, const float* coneAxis1,
                                  const float* coneAxis2, int flags, void* user, float travel, float coneAngle,
                                  float twistMin, float twistMax);
_TBJoint* bJointCreateSuspension(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                 const float* offset2, const float* axis, int flags, void* user, float min,
                                 float max, float spring);
_TBJoint* bJointCreatePlanar(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                             const float* offset2, const float* normal, int flags, void* user);
_TBJoint* bJointCreateLimitedPlanar(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                                    const float* offset2, const float* planeAxis1, const float* planeAxis2,
                                    const float* body2Axis, float limit1, float limit2, float coneAngle,
                                    float twistMin, float twistMax, int flags, void* user);
_TBJoint* bJointCreateBox(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                          const float* offset2, const float* axis1, const float* axis2, float halfSize0,
                          float halfSize1, float halfSize2, int flags, void* user);
_TBJoint* bJointCreateSpring(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1,
                             const float* offset2, float springConstant, float damping, float restLength, int flags,
                             void* user);
// A fast spring in the record given or a new one (null when the heap cannot
// supply it).
_TBSpring* bJointCreateFastSpring(_TBSpring* spring, _TBBody* body1, _TBBody* body2, const float* offset1,
                                  const float* offset2, float springConstant, float damping, float restLength,
                                  float maxForce, int flags, void* user);
// Compound joints: always a new run of sub-joints.
_TBJoint* bJointCreatePrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                const float* axis, int flags, void* user);
_TBJoint* bJointCreateLimitedPrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                       const float* axis, float min, float max, float minAngle, float maxAngle,
                                       int flags, void* user);
_TBJoint* bJointCreateTwistablePlanar(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                      const float* normal, int flags, void* user);
_TBJoint* bJointCreateFixed(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2, int flags,
                            void* user);
_TBJoint* bJointCreateFixedOrientation(_TBBody* body1, _TBBody* body2, const float* dir1, const float* dir2,
                                       int flags, void* user);
_TBJoint* bJointCreateHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                            const float* axis, int flags, void* user);
_TBJoint* bJointCreateLimitedHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                   const float* axis, int flags, void* user, float angleMin, float angleMax);
_TBJoint* bJointCreateSprungHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                  const float* axis, int flags, void* user, float angleMin, float angleMax,
                                  float restAngle, float spring);
_TBJoint* bJointCreateSlidingHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                   const float* hingeAxis, const float* slideAxis, int flags, void* user,
                                   float angleMin, float angleMax, float slideMin, float slideMax);
_TBJoint* bJointCreateTwistingHinge(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                    const float* hingeDir, const float* coneAxis1, const float* coneAxis2, int flags,
                                    void* user, float coneAngle, float twistMin, float twistMax);
_TBJoint* bJointCreateWheel(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                            const float* wheelAxis, const float* steerAxis, int flags, void* user, float steerOffset,
                            float suspensionMin, float suspensionMax, float spring);
_TBJoint* bJointCreateSprungPrismatic(_TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                                      const float* axis, int flags, void* user, float slideMin, float slideMax,
                                      float restPosition, float spring, float angleMin, float angleMax);
// Any joint type from a block of parameter floats (see bJointCreator.cpp),
// with WORLDSPACEOFFSETS and WORLDSPACEPARAMS turning the offsets and the
// parameter vectors into the bodies' frames. Storage is used by the types of
// one sub-joint (and the fast spring). Null for an unknown type, a missing
// parameter block the type needs, or a failed allocation.
_TBJoint* bcJointCreate(_TBJoint* joint, _TBBody* body1, _TBBody* body2, const float* offset1, const float* offset2,
                        int flags, EBJointType type, const void* params, void* user);

// ---------------------------------------------- motors and adjustments
// Turns body 1 by the torque about the joint's rotation axis and body 2 the
// other way.
void bJointApplyTorque(_TBJoint* joint, float torque);
// Steers a wheel joint to the angle; nothing for a joint without steering.
void bcJointSetWheelAngle(_TBJoint* wheel, float angle);
// Poses body 2's actor node from a STRETCHACTOR joint.
void bJointUpdateActorNodes(_TBJoint* joint, float unused);
// Pulls a joint flagged ACTORFORCES towards the pose of body 2's actor node.
void bJointForceFromActorNodes(_TBJoint* joint);
// Sets the friction of every sub-joint; FIXJOINT follows whether both are 0.
void bcJointSetFriction(_TBJoint* joint, float angular, float linear);
// Sets the spring and damping factors of every sub-joint and its limit
// records; a zero spring (damping) leaves every spring (damping) factor.
void bcJointSetSpringFactors(_TBJoint* joint, float spring, float damping, float coneSpring, float coneDamping,
                             float twistSpring, float twistDamping);
// Turns the world-anchored side of a joint by the quaternion about the pivot
// (null: the origin); nothing for a joint between two bodies.
void bJointRotateInWorld(_TBJoint* joint, const float* q, const float* pivot);
// Turns one sub-joint's world side by the rotation r and the transform m.
void SubJointRotateInWorld(_TBJoint* subJoint, float r[4][4], float m[4][4]);
// Moves the anchors of both sides by body-space displacements (either null).
void bJointAdjustOffsets(_TBJoint* joint, const float* delta1, const float* delta2);
// Moves the anchor of every joint that involves the body by offset (body
// space) on the body's side: the joints of its simulation's ring and those of
// its system in another simulation.
void bJointAdjustOffsetsOfBody(_TBBody* body, const float* offset);
// The world position of the joint on side 0 (body 1) or 1 (body 2); raw
// takes the given sub-joint's own anchor.
void bJointGetWorldPosition(_TBJoint* joint, float* out, int side, int raw);
// Scales one sub-joint's lengths.
void bJointScaleSubJoint(_TBJoint* joint, float scale);

// ------------------------------------------------ joints in a simulation
// Adds every sub-joint of the joint (or the fast spring) to the simulation:
// into the ring by order, with its automatic spring and damping and its
// bodies' joint groups; returns the simulation. A joint in another
// simulation leaves it first.
_TBSimulation* bcSimulationAddJoint(_TBSimulation* sim, _TBJoint* joint, int order);
// Takes every sub-joint of the joint out of the simulation; returns the joint
// that followed it in the ring, for a walk that removes as it goes.
_TBJoint* bcSimulationRemoveJoint(_TBSimulation* sim, _TBJoint* joint);
// Keeps the bodies' joint groups after the joint joined the ring.
void bSimulationAddJointGroups(_TBSimulation* sim, _TBJoint* joint);
// Keeps the bodies' joint groups after the joint left the ring.
void bSimulationRemoveJointGroups(_TBSimulation* sim, _TBJoint* joint);
// Recomputes one sub-joint's automatic spring constant.
void bSimulationSetJointForce(_TBSimulation* sim, _TBJoint* joint);
// Stores the motor torque on the sub-joint.
void bcJointSetTorque(_TBJoint* joint, float torque);
// Masked flags on every sub-joint (STRETCHACTOR on the first only); a change
// of ACTIVE wakes the bodies.
void bcJointSetFlags(_TBJoint* joint, unsigned mask, unsigned value);
// Stores the owning system's kind on every sub-joint.
void bJointSetSystem(_TBJoint* joint, int kind);
// Makes the joint breakable: the axis flags name the free axes in order.
void bcJointMakeBreakable(_TBJoint* joint, int flags, float maxForce, float minForce,
                          void (*callback)(_TBJoint* joint, int reason));
// The breakable flag of the first test the sub-joint fails, or 0.
int bJointIsBroken(_TBJoint* joint);

// ------------------------------------------------- the sub-step's joint passes
// Brings every joint's geometry up to date: detached bodies, world vectors,
// limit records, separation and violations.
void bUpdateJoints(_TBSimulation* sim);
// Adds the joints' forces and damping for a sub-step of length dt.
void bApplyJointForces(_TBSimulation* sim, float dt);
// Adds the fast springs' forces for a sub-step of length dt; breaks those
// pulled past their maximum.
void bApplyFastSpringForces(_TBSimulation* sim, float dt);
// Breaks the joints whose limits or forces were exceeded.
void bCheckJoints(_TBSimulation* sim);
