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
    BSYSTEMANIM_RAGDOLL = 6,       // the bodies move freely and drive their nodes
};

// The point a system position names.
enum EBSimulationSystemPositionRefType : int32_t {
    BSYSTEMPOS_ORIGIN = 0,   // the actor's origin
    BSYSTEMPOS_ROOT = 1,
    BSYSTEMPOS_REFERENCE = 2,
};

// System flags.
enum : uint32_t {
    BSYSTEMFLAG_ADJACENTAPART = 0x4,   // bodies on adjacent actor nodes do not collide
    BSYSTEMFLAG_DELETEWITHSIMULATION = 0x80,
    BSYSTEMFLAG_SCALED = 0x20000,   // its scale was set to a value other than 1
    BSYSTEMFLAG_CALLERMEMORY = 0x80000000,
};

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

struct _TBSimParticle;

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
    void (*responseCallback)();   // a particle's collision response, or null
    float surfaceOffset;
    float restitution;
};
using TBSimParticleSystem = _TBSimParticleSystem;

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

// ----------------------------------------------------- the kinds' sub-steps
// A biped's joints for a sub-step of length dt, and its get-up timeout.
void bBipedUpdateJoints(_TBSimulationSystem* system, float dt);
void bBipedGetUpTimeoutCheck(_TBSimulationSystem* system, float dt);
// A cloth's springs and its air resistance.
void bClothUpdate(_TBSimulationSystem* system);
void bClothApplyAirResistance(_TBSimulationSystem* system);
// Emits one particle; steps every live particle by dt.
void bParticleSystemEmit(_TBSimParticleSystem* system);
void bParticleStep(_TBSimParticleSystem* system, float dt);
// A soft body's springs for a sub-step of length dt.
void bSoftBodyUpdate(_TBSimulationSystem* system, float dt);
