// Simulation systems: bodies, joints and controllers made, placed, added to
// a simulation and deleted as one thing, usually tied to an animated actor.
// Every kind's record opens with _TBSimulationSystem and goes on with the
// kind's own fields; a simulation keeps its systems in a ring through prev
// and next, headed by a sentinel record in its work block, and steps each
// kind once a sub-step (bSimulationUpdateSystems).
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"
#include "bMaths/bMathsTypes.h"

struct _TBActorInstance;
struct _TBBody;
struct _TBBodyController;
struct _TBCollisionNode;
struct _TBConstraintSolver;
struct _TBJoint;
struct _TBSimulation;

enum EBSimulationSystemKind : int32_t {
    BSYSTEM_GENERIC = 1,
    BSYSTEM_BIPED = 2,
    BSYSTEM_CLOTH = 3,
    BSYSTEM_DAMPED = 4,
    BSYSTEM_PARTICLES = 5,
    BSYSTEM_BUOYANCY = 6,
    BSYSTEM_SOFTBODY = 7,
};

// How a system's bodies and its actor's animation drive each other.
enum EBSimulationSystemAnimType : int32_t {
    BSYSTEMANIM_FOLLOW = 0,        // the bodies follow their nodes, the joints are off
    BSYSTEMANIM_FOLLOWTORSO = 1,   // the same, with a simulated torso
    BSYSTEMANIM_PULLDRIVE = 2,     // joints on, bodies pulled to their nodes and driving them
    BSYSTEMANIM_PULLMIDALIGN = 3,  // pulled to their two nodes' midpoint and aligned
    BSYSTEMANIM_PULLMID = 4,       // pulled to the midpoint
    BSYSTEMANIM_PULLALIGN = 5,     // pulled and aligned
    BSYSTEMANIM_RAGDOLL = 6,       // the bodies move freely and drive their nodes
    BSYSTEMANIM_COUNT = 7,
};

// The point a system position names.
enum EBSimulationSystemPositionRefType : int32_t {
    BSYSTEMPOS_ORIGIN = 0,   // the actor's origin
    BSYSTEMPOS_ROOT = 1,
    BSYSTEMPOS_REFERENCE = 2,
};

// System flags.
enum : uint32_t {
    BSYSTEMFLAG_NOSELFCOLLISION = 0x1,   // its bodies do not collide with each other
    BSYSTEMFLAG_NOCOLLISION = 0x2,       // its bodies are out of the collision space
    BSYSTEMFLAG_ADJACENTAPART = 0x4,     // bodies on adjacent actor nodes do not collide
    BSYSTEMFLAG_NOSAMEKIND = 0x8,        // nor with bodies of systems of the same kind
    BSYSTEMFLAG_RENDERSHAPES = 0x10,     // spheres and capsules get render geometry
    BSYSTEMFLAG_FIXEDJOINTS = 0x20,      // every joint is made fixed (kind 20)
    BSYSTEMFLAG_RAWANCHORS = 0x40,       // joint anchors are the data's, unchanged
    BSYSTEMFLAG_DELETEWITHSIMULATION = 0x80,
    BSYSTEMFLAG_TORSOINSIM = 0x100,      // the torso body stands in for the system
    BSYSTEMFLAG_BODIESINSIM = 0x200,     // the bodies are in the simulation
    BSYSTEMFLAG_NOMOVEINSTANCE = 0x400,
    BSYSTEMFLAG_RIGIDLINKS = 0x800,      // joints carry ACTORRIGIDLINK
    BSYSTEMFLAG_RAGDOLLNOJOINTS = 0x1000,   // as a rag doll without KEEPJOINTS, the joints leave
    BSYSTEMFLAG_STOREDRATE = 0x2000,
    BSYSTEMFLAG_KEEPHEIGHT = 0x4000,
    BSYSTEMFLAG_KEEPJOINTS = 0x10000,
    BSYSTEMFLAG_SCALED = 0x20000,   // its scale was set to a value other than 1
    BSYSTEMFLAG_DELETED = 0x40000000,
    BSYSTEMFLAG_CALLERMEMORY = 0x80000000,
};

// A joint made fixed by its system carries this creation flag.
constexpr uint32_t BJOINTFLAG_MADEFIXED = 0x400;

struct _TBSimulationSystem {
    _TBSimulation* simulation;   // null while in none
    void* owner;   // the simulation deletes a flagged system only while it is null
    _TBCollisionNode* systemNode;
    uint32_t reserved;
    TBVector position;   // the reference position
    TBQuaternion orientation;
    _TBCollisionAABox nodeBounds;
    EBSimulationSystemKind kind;
    _TBSimulationSystem* prev;   // the simulation's ring of systems
    _TBSimulationSystem* next;
    uint32_t flags;   // BSYSTEMFLAG_
    int32_t bodyCount;
    _TBBody** bodies;
    int32_t jointCount;
    _TBJoint** joints;
    int32_t controllerCount;
    _TBBodyController** controllers;
    _TBConstraintSolver* solver;   // the fast constraint solver, or null
    void* kindArea;
    _TBBody* torsoBody;
    EBSimulationSystemAnimType animType;
    _TBActorInstance* actor;
    float actorImpulseFraction;   // below 0: the library's default
    TBVector rootNodePosition;
    TBVector rootOffset;
    TBVector torsoOffset;
    _TBCollisionAABox simulatedBounds;
    _TBCollisionAABox animatedBounds;
    void* userData;
    _TBBody* attachedBody;   // the body the system follows, or null
    _TBCollisionNode* simulatedNode;
    _TBCollisionNode* animatedNode;
    int (*moveCallback)(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType ref);
    int (*rotateCallback)(_TBSimulationSystem* system, const float* orientation, EBSimulationSystemPositionRefType ref);
    void (*deleteCallback)(_TBSimulationSystem* system);
    float animMassMultiplier;
    TBVector attachOffset;   // in the attached body's frame
    TBQuaternion attachOrientation;
    float scale;
    _TBBody* rootBody;
};
using TBSimulationSystem = _TBSimulationSystem;

// A damped system: its bodies are slowed by a force against their velocity.
struct _TBDampedSystem : _TBSimulationSystem {
    uint32_t reserved1[2];
    uint32_t dampedFlags;   // bit 0: no damping
    uint32_t reserved2[3];
    float damping;
};
using TBDampedSystem = _TBDampedSystem;

// A body of fluid that lifts and drags what enters it.
struct _TBBuoyancy : _TBSimulationSystem {
    float fluidLevel;
    float density;
    float linearDrag;
    float quadraticDrag;
    float surfaceArea;
    float fluidVolume;
    float displacedVolume;   // gathered by the fluid's collision callback each sub-step
    float surfaceHeight;
    _TBBody* surfaceBody;
    int32_t buoyancyFlags;
};
using TBBuoyancy = _TBBuoyancy;

// One simulated point particle (28 words).
struct _TBSimParticle {
    TBVector force;          // of the last step
    TBVector acceleration;   // of the last step
    TBVector velocity;
    TBVector displacement;   // motion of the last step
    TBVector previousPosition;
    TBVector position;
    uint32_t state;          // bit 0: resting or just bounced, not collision-tested
    uint32_t reserved[3];
};

// A pool of point particles emitted from a body.
struct _TBSimParticleSystem : _TBSimulationSystem {
    int32_t particleFlags;
    int32_t emitterMode;
    int32_t maxParticles;
    int32_t activeParticles;
    float time;   // advanced by the sub-steps
    float emitInterval;   // seconds between emissions; 0: none
    float lastEmitTime;
    int32_t maxTriangles;
    float emitParameters[12];
    _TBSimParticle* particles;
    float* lifetimes;   // 0: a free slot
    void* triangleBuffer;
    void* triangleBoundsBuffer;
    // A particle's collision response of the caller's: nonzero when it has
    // handled the hit itself; null for none.
    int (*responseCallback)(_TBSimParticleSystem* system, _TBSimParticle* particle, float mass, int material,
                            _TBBody* body, _TBCollision* collision);
    float surfaceOffset;
    float restitution;
};
using TBSimParticleSystem = _TBSimParticleSystem;

struct _TBSimulationData;
struct _TBRenderGeometry;
struct _TBCollisionGeometryData;
struct _TBControlGraph;
struct _TBActorAnimSegment;
enum EBQueueCallbackReason : int32_t;

// A biped: a system with its get-up state.
struct _TBBipedGetUpData {
    float maxHeight;   // the torso's y must not exceed it
    float maxTilt;     // radians between the torso's z axis and the vertical
    uint32_t unused[2];
    _TBActorAnimSegment* faceDownAnim;
    _TBActorAnimSegment* faceUpAnim;
    int32_t queueFlags;
};
using TBBipedGetUpData = _TBBipedGetUpData;

struct _TBBiped : _TBSimulationSystem {
    int32_t state;   // 0 rag doll or standing, 2 getting up
    float getUpDelay;
    uint32_t reserved3;
    _TBBipedGetUpData* getUpData;   // the owner's; null: never gets up
};
using TBBiped = _TBBiped;

enum : int32_t {
    BBIPEDSTATE_GETTINGUP = 2,
};

// Tunables: segments of generated render shapes, a new system's kind.
extern int bSystemRenderSegments;
extern EBSimulationSystemAnimType bSimSystemDefaultAnimType;
// The engine torque curve of every data-built gear box: 13 (rpm, torque) pairs.
extern const float engineTorqueData[13][2];

// ---------------------------------------------------------------- creation
// The common record of a system of any kind: a caller's (marked as such) or
// a new one, with one pointer array for bodies, joints and controllers, the
// kind area and the system node.
_TBSimulationSystem* bSimulationSystemCreate(_TBSimulationSystem* system, int kind, int recordSize,
                                             int kindAreaSize, int bodies, int joints, int controllers, int unused);
// Builds a system from simulation data; null (with a message) for a data
// kind other than generic, biped or damped.
_TBSimulationSystem* bcSystemCreate(_TBSimulationSystem* system, _TBSimulationData* data, int flags,
                                    float massScale, _TBActorInstance* actor, int material, void* user, float scale);
// The common build of the data-made kinds.
_TBSimulationSystem* bSystemCreate(_TBSimulationSystem* system, int kind, int recordSize, _TBSimulationData* data,
                                   int flags, float massScale, _TBActorInstance* actor, int material, void* user,
                                   float scale);
void bSimulationSystemCreateBodies(_TBSimulationSystem* system, const _TBSimulationData* data, int flags,
                                   float massScale, _TBActorInstance* actor, int material, void* user);
void bSimulationSystemCreateJoints(_TBSimulationSystem* system, const _TBSimulationData* data, int flags,
                                   _TBActorInstance* actor, void* user);
void bSimulationSystemCreateControllers(_TBSimulationSystem* system, const _TBSimulationData* data, int flags,
                                        void* user);
// The render geometry of a sphere or capsule shape with RENDERSHAPES; else null.
_TBRenderGeometry* bSimulationSystemCreateRenderGeometry(int flags, const _TBCollisionGeometryData* record);
// The torso capsule's render geometry, moved to its centre, with RENDERSHAPES; else null.
_TBRenderGeometry* bSimulationSystemCreateTorsoRenderGeometry(int flags, float radius, float length,
                                                              const float* centre);
// The first body (controller) whose identifier is id, or null.
_TBBody* bcSystemGetBody(const _TBSimulationSystem* system, unsigned int id);
_TBBodyController* bcSystemGetController(const _TBSimulationSystem* system, unsigned int id);

// -------------------------------------------------------- kinds and flags
// Applies an animation kind to the whole system (body null; stored) or to
// the bodies and joints below the body's node.
void bcSystemSetAnimType(_TBSimulationSystem* system, int kind, _TBBody* body);
// The mass factor of animated bodies; 0 or not finite is refused.
void bcSystemSetAnimBodyMassMultiplier(_TBSimulationSystem* system, float multiplier);
// Masked system flags with their effects on bodies, joints and membership.
void bcSystemSetFlags(_TBSimulationSystem* system, unsigned int mask, unsigned int value);
// Rebuilds every matrix block of the system's fast solver, when it has one.
void bSystemRebuildSolver(_TBSimulationSystem* system);
// The body and coupling flags the system flags give a body.
void bSystemSetBodyFlags(_TBSimulationSystem* system, int flags, _TBBody* body);

// ------------------------------------------------ systems in a simulation
// Adds the system to the simulation's ring of systems.
int bcSimulationAddSystem(_TBSimulation* sim, _TBSimulationSystem* system, _TBBody* parentBody,
                          _TBCollisionNode* parentNode);
// Takes the system out of the simulation.
void bcSimulationRemoveSystem(_TBSimulation* sim, _TBSimulationSystem* system);
// Deletes the system and everything it owns.
void bcSystemDelete(_TBSimulationSystem* system);
// Places the system; 1, or 0 when its move callback refuses.
int bcSystemSetPosition(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType ref,
                        int stop, int animatedOnly);
// The system's position by reference (the origin: its first body's
// geometry-frame origin) into out.
void bcSystemGetPosition(const _TBSimulationSystem* system, float* out, EBSimulationSystemPositionRefType ref);
// Turns the system; 1, or 0 when its rotate callback refuses.
int bcSystemSetOrientation(_TBSimulationSystem* system, const float* orientation,
                           EBSimulationSystemPositionRefType ref, int animatedOnly);

// The internal halves of joining and leaving: the bodies, joints and nodes.
int bSimulationAddSystem(_TBSimulation* sim, _TBSimulationSystem* system, _TBBody* parentBody,
                         _TBCollisionNode* parentNode);
void bSimulationRemoveSystem(_TBSimulation* sim, _TBSimulationSystem* system);
// Sets every body's velocity (relative: keeping their differences to the
// root body's), optionally zeroing their spin.
void bcSystemSetVelocity(_TBSimulationSystem* system, const float* velocity, int zeroAngular, int relative);
// Scales the system about its reference position.
void bSimulationSystemSetScale(_TBSimulationSystem* system, float scale);
// Replaces the first compound body's shape by a capsule.
void bcSystemReplaceTorso(_TBSimulationSystem* system, float radius, float length, const float* centre);
// Gives the system a fast constraint solver over its joints, in place of the
// one it had.
void bcSystemSetupFastConstraintSolver(_TBSimulationSystem* system, int iterations);
// Wakes every body; puts every awake body to sleep, linked to wake together.
void bcSystemEnable(_TBSimulationSystem* system, int force);
void bcSystemDisable(_TBSimulationSystem* system, int stayAsleep, int force);
// Every joint's friction and spring factors.
void bcSystemSetJointFriction(_TBSimulationSystem* system, float friction);
void bcSystemSetJointSpringFactors(_TBSimulationSystem* system, float spring, float damping, float coneSpring,
                                   float coneDamping, float twistSpring, float twistDamping);
// Makes the system follow the body (null: detaches).
void bcSystemAttachToBody(_TBSimulationSystem* system, _TBBody* body, float* offset, float* orientation);
// The get-up animation's callback: its end hands the biped back; returns 1 then.
int bBipedGotUpCallback(EBQueueCallbackReason reason, _TBActorInstance* actor, _TBActorAnimSegment* segment,
                        void* system);

// ------------------------------------------------------------------ biped
// Tunes a new biped: joint friction, its joints for its own update, limb
// inertia, the fast solver.
void bBipedSetupFromSystem(_TBBiped* biped);
// Starts the get-up of the biped whose torso body this is.
void bBipedGetUp(_TBBody* torso);

// ----------------------------------------------------- the kinds' sub-steps
// A biped's joints for a sub-step of length dt, and its get-up timeout.
void bBipedUpdateJoints(_TBSimulationSystem* system, float dt);
void bBipedGetUpTimeoutCheck(_TBSimulationSystem* system, float dt);
// A cloth's springs and its air resistance.
void bClothUpdate(_TBSimulationSystem* system);
void bClothApplyAirResistance(_TBSimulationSystem* system);
// A particle system (a caller's record, or a new one) of count particles
// emitted from a body of the kind and data; null when none can be made.
_TBSimParticleSystem* bcParticleSystemCreate(_TBSimParticleSystem* system, int emitterMode, void* emitterParameters,
                                             int count, float interval, int material, EBBodyType kind, void* data,
                                             int flags, void* user);
// The first free particle, made at the emitter with the lifetime; null when none is free.
_TBSimParticle* bParticleSystemEmitManual(_TBSimParticleSystem* system, float lifetime);
// Emits one particle into the first free slot; the slot, or -1 when none
// can be emitted.
int bParticleSystemEmit(_TBSimParticleSystem* system);
// Steps every live particle by dt: counts its life down, moves it under
// gravity and marks it resting when it hardly moved.
void bParticleStep(_TBSimParticleSystem* system, float dt);
// A soft body's surface, springs and their damping for a sub-step of length dt.
void bSoftBodyUpdate(_TBSimulationSystem* system, float dt);
