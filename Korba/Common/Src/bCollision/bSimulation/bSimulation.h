// Rigid-body simulation. Bodies (bBody.h) stand on shared collision
// geometry (bCollisionGeometry.h): the geometry holds the shape relative to
// its centre of mass with the mass, inertia, radius and volume; each body
// holds a world copy of the shape, its pose and motion, and a collision node.
//
// A simulation (_TBSimulation) is one world of bodies. It is made with one
// heap block of work space that holds, in order, the sentinels of its rings
// (all bodies, awake bodies, joints, fast springs, systems), its body
// register, the scratch records of a pair test, the collision records of one
// sub-step, the persistent contacts with their pair table and the constraint
// solver's matrices. Bodies live in the ring of all bodies and, while awake,
// in the ring of awake bodies; animated bodies (driven by an actor) are kept
// at the front of both, so that the passes over them stop at the first body
// that is not. Bodies' nodes go into the simulation's tree collision space,
// where sleeping bodies carry group bit 16 so that they are not tested
// against each other.
//
// Each frame bcSimulationStep cuts the frame time into sub-steps of fixed or
// adaptive length; bSimulationSubStepFull runs each once, or from impact to
// impact; bSimulationSubStep runs the phases in a fixed order: animation, the
// body update (bUpdateBody: forces and drag), contact upkeep, joints,
// penetration responses, constraint solving, systems, integration with the
// rest test, the sleep pass, collision checking, impact resolution, contacts
// and the actor updates. The force and integrate steps are callbacks of the
// simulation (bSimulationCalculateForces and bSimulationIntegrate by
// default); the dynamics of one body are in bSimulationDynamics.cpp.
//
// Times: the simulated and requested times are doubles, so that a sub-step
// still advances them after days of play; everything else is single
// precision. Step flag 0x8000 times each phase with the stopwatches.
//
// Everything runs on the main thread, one call at a time; callbacks run
// synchronously inside the step.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bKernel.h"

struct _TBCollisionMesh;
struct _TBCollisionNode;
struct _TBCollisionSpace;
struct _TBCollRay;
struct _TBConstraintSolver;
struct _TBJoint;
struct _TBSpring;
struct _TBSimulationSystem;
struct _TBStickySpringPool;

// ------------------------------------------------------------------ flags
// Step flags: the options of the current step.
enum : uint32_t {
    BSIMSTEP_STOPATIMPACT = 0x1,   // each sub-step stops at the earliest impact
    BSIMSTEP_FIXED = 0x2,          // fixed sub-steps
    BSIMSTEP_ADAPTIVE = 0x4,       // adaptive sub-steps
    BSIMSTEP_NOSWEEP = 0x8,        // impact times ignored: every collision of a sub-step at once
    BSIMSTEP_NOANGULAR = 0x10,
    BSIMSTEP_NOANGULARSOLVE = 0x20,
    BSIMSTEP_NOGRAVITY = 0x40,
    BSIMSTEP_NOFRICTION = 0x80,
    BSIMSTEP_KEEPAPPROACH = 0x100,
    BSIMSTEP_NODRAG = 0x200,
    BSIMSTEP_NOANIMATION = 0x400,
    BSIMSTEP_NOMESHVELOCITY = 0x800,
    BSIMSTEP_NOROLLINGDAMPING = 0x1000,
    BSIMSTEP_NOJOINTSEPARATIONDAMPING = 0x2000,
    BSIMSTEP_NOJOINTANGULARDAMPING = 0x4000,
    BSIMSTEP_PROFILE = 0x8000,   // the stopwatches run
    BSIMSTEP_PAUSED = 0x10000,
    BSIMSTEP_NOSTICKY = 0x20000,
    BSIMSTEP_LASTSUBSTEP = 0x40000,
    BSIMSTEP_FROZEN = 0x80000,   // no impulses, displacements or moves
    BSIMSTEP_RESTTEST = 0x100000,
    BSIMSTEP_NOACTORCOUPLING = 0x400000,
    BSIMSTEP_FIRSTSUBSTEP = 0x800000,
};

// Phase mask: what the sub-step runs.
enum : uint32_t {
    BSIMPHASE_CONSTRAINTS = 0x3f,   // the constraint kinds; solving runs when any is set
    BSIMPHASE_PENETRATION = 0x40,
    BSIMPHASE_CONTACTS = 0x80,
    BSIMPHASE_IMPACTS = 0x100,
    BSIMPHASE_JOINTS = 0x200,
    BSIMPHASE_SOLVEFIRST = 0x800,   // constraint solving before the joint and spring forces
};

// Creation flags.
enum : uint32_t {
    BSIMCREATE_ORDEREDPAIRS = 0x1,     // one material entry per ordered pair
    BSIMCREATE_UNORDEREDPAIRS = 0x2,   // one per unordered pair (triangular)
    BSIMCREATE_AUTOROWS = 0x4,
    BSIMCREATE_ONEROWPERCONTACT = 0x8,
    BSIMCREATE_NOCONTACTROWS = 0x10,
    BSIMCREATE_NOJOINTROWS = 0x20,
    BSIMCREATE_NEVERSLEEP = 0x40,
    BSIMCREATE_QUICKSLEEP = 0x80,
    BSIMCREATE_ABSOLUTEJOINTSPRINGS = 0x100,
    BSIMCREATE_NOCONTACTS = 0x800,
    BSIMCREATE_DELETED = 0x40000000,
    BSIMCREATE_CALLERMEMORY = 0x80000000,
};

// Body method flags the step reads.
enum : uint32_t {
    BBODYMETHOD_PENETRATION = 0x40,
    BBODYMETHOD_CONTACT = 0x80,
    BBODYMETHOD_IMPACT = 0x100,
    BBODYMETHOD_CALLBACKSONLY = 0x20000000,   // collisions call the callbacks and leave no record
    BBODYMETHOD_DETECTIONONLY = 0x40000000,   // collisions are counted: no records, no callbacks
    BBODYMETHOD_UNSHAREDPENALTY = 0x80000000, // each point of a group gets the whole penalty force
};

// Body states the step keeps.
enum : uint32_t {
    BBODYSTATE_SLEEPMARK = 0x4,          // the grouped sleep pass's mark
    BBODYSTATE_CONTACT = 0x80,           // in contact with some body
    BBODYSTATE_DYNAMICCONTACT = 0x100,   // in contact with a dynamic body
    BBODYSTATE_REMOVE = 0x200,           // leaves the simulation at the next walk
    // Removed or deleted by a callback while its simulation steps: the body
    // stays, out of every new pair, until the step ends (see stepDepth).
    BBODYSTATE_LEAVING = 0x01000000,
    BBODYSTATE_DELETEWHENLEFT = 0x02000000,
    BBODYSTATE_HANGING = 0x8,            // exactly this state: gravity turns the body about its second point
};

enum EBSimulationMethodType : int32_t {
    BSIMMETHOD_PENALTY = 0,      // joint forces and penetration responses
    BSIMMETHOD_SOLVED = 1,       // those with constraint kinds 0x8 and 0x10
    BSIMMETHOD_RESPONSES = 2,    // and contact and impact responses
    BSIMMETHOD_IMPULSES = 3,     // joint forces, responses, constraint kinds 0x1, 0x8, 0x10
    BSIMMETHOD_CONSTRAINTS = 4,  // constraints alone, no friction, drag or rolling damping
    BSIMMETHOD_IMPACTS = 5,      // joint forces, impact responses, constraint kinds 0x8, 0x10
};

// The profiling stopwatches, in record order.
enum : int {
    BSIMWATCH_TOTAL,
    BSIMWATCH_CSFORCES,
    BSIMWATCH_CSIMPULSES,
    BSIMWATCH_CSDISPLACEMENTS,
    BSIMWATCH_DETECTION,
    BSIMWATCH_SPACE,
    BSIMWATCH_PRIMTESTS,
    BSIMWATCH_RESOLVER,
    BSIMWATCH_OLDCONTACTS,
    BSIMWATCH_ACTOR,
    BSIMWATCH_JOINTS,
    BSIMWATCH_SOFTJOINTS,
    BSIMWATCH_INTEGRATE,
    BSIMWATCH_DISABLE,
    BSIMWATCH_FORCES,
    BSIMWATCH_SYSTEMS,
    BSIMWATCH_MISC,
    BSIMWATCH_COUNT,
};
extern const char* const bSimStopwatchNames[BSIMWATCH_COUNT];

// ---------------------------------------------------------------- records
// The properties of a pair of materials (or, in a per-material table, of one).
struct _TBMaterialPair {
    float restitution;
    float friction;
    float rollingDamping;   // fraction of angular velocity a resting contact removes a sub-step
    float linearDrag;       // factors of the body's default drag
    float angularDrag;
    float stickiness;       // above 0: resting contacts grow sticky springs
};
using TBMaterialPair = _TBMaterialPair;

constexpr int BSIM_DEFAULTMATERIALS = 15;
// The pair values of simulations made without a table of their own; a game
// may set its rows before its simulations step.
extern _TBMaterialPair bSimDefaultMaterialTable[BSIM_DEFAULTMATERIALS];
// Densities in kilograms per cubic metre, one per default material.
extern const float bSimDefaultMaterialList[BSIM_DEFAULTMATERIALS];
// Collision records one pair test may make when creation asks for 0.
extern int bSimDefaultMaxPointsPerContact;

// A body's entry in the simulation's register: copies of its words.
struct _TBSimulationBodyEntry {
    _TBBody* body;   // null while free
    uint32_t flags;
    uint32_t state;
    uint32_t actorFlags;
};
using TBSimulationBodyEntry = _TBSimulationBodyEntry;

// A collision's flags word bit that marks a duplicate: kept, not answered.
constexpr uint32_t BSIMCOLL_DUPLICATE = 0x20000;

// One collision of a sub-step.
struct _TBSimulationCollision {
    _TBCollision collision;   // its startedInside word is the flags word
    _TBBody* body1;   // dynamic; of two dynamic bodies the lower address
    _TBBody* body2;
    uint32_t flags;   // BSIMCOLLFLAG_
    TBVector relativeVelocity;
};
using TBSimulationCollision = _TBSimulationCollision;

enum : uint32_t {
    BSIMCOLLFLAG_RESOLVED = 0x1,
    BSIMCOLLFLAG_NEW = 0x2,
};

// A persistent contact: one point of a body pair's group, kept from sub-step
// to sub-step.
struct _TBSimulationContact {
    _TBCollision collision;
    _TBBody* body1;
    _TBBody* body2;
    uint32_t flags;   // BSIMCONTACT_
    int32_t count;    // contacts in the group
    TBVector relativeVelocity;
    TBVector tangent;
    _TBSimulationContact* prev;   // the group's ring
    _TBSimulationContact* next;
    _TBSimulationContact* nextInGroup;   // the constraint group's ring
    _TBSpring* stickySet;
    float lastForce;   // written by the constraint solver
    float lastFrictionForce;
    float lastImpulse;
    float lastFrictionImpulse;
    TBVector offset1;   // the point in each body's frame
    TBVector offset2;
    int32_t index;   // its place in the array
};
using TBSimulationContact = _TBSimulationContact;

enum : uint32_t {
    BSIMCONTACT_INUSE = 0x1,
    BSIMCONTACT_UPDATED = 0x2,
    BSIMCONTACT_RESPONDED = 0x8,
    BSIMCONTACT_EQUALITY = 0x10,   // solved as an equality row: the bodies may pull
    BSIMCONTACT_TANGENT = 0x80,
    BSIMCONTACT_HANDLED = 0x200,
    BSIMCONTACT_NOSOLVER = 0x400,
    BSIMCONTACT_SHALLOW = 0x800,
    BSIMCONTACT_CONFIRMED = 0x1000,
};

// The contact pair table's entry: a null first body marks a free contact.
struct _TBContactPair {
    _TBBody* body1;
    _TBBody* body2;
};
using TBContactPair = _TBContactPair;

using TBSimForceCallback = void (*)(_TBSimulation* sim, _TBBody* body, float length);
using TBSimIntegrateCallback = void (*)(_TBSimulation* sim, _TBBody* body, float length, int fromStart);
using TBSimCollisionCheckCallback = int (*)(_TBBody* body1, _TBBody* body2);
using TBSimContactCallback = void (*)(_TBSimulation* sim, _TBSimulationContact* contact, float value);
using TBSimCollisionCallback = void (*)(_TBSimulation* sim, _TBSimulationCollision* collision, float weight);
using TBSimPostStepCallback = void (*)(_TBSimulation* sim);
using TBSimBodyVisitor = int (*)(_TBSimulation* sim, _TBBody* body, void* data);

struct _TBSimulation {
    const _TBMaterialPair* materials;
    const float* densities;   // null unless the default table is used
    int32_t materialCount;
    _TBBody* bodySentinel;   // the ring of all bodies; the start of the work block
    TBVector gravity;
    uint32_t stepFlags;       // BSIMSTEP_
    uint32_t phaseMask;       // BSIMPHASE_
    uint32_t creationFlags;   // BSIMCREATE_
    uint32_t solverFlags;
    int32_t bodyCount;
    int32_t collisionCapacity;
    int32_t collisionCount;
    _TBSimulationCollision* collisions;
    int32_t contactsInUse;
    _TBSimulationContact* contacts;   // null without contacts
    int32_t highestContact;   // -1 when none was ever used
    int32_t jointCount;
    int32_t jointCapacity;
    _TBJoint* jointSentinel;
    int32_t fastSpringCount;
    _TBSpring* fastSpringSentinel;
    float contactSpringConstant;
    float contactDamping;
    float contactFriction;
    float jointSpringConstant;
    float jointDamping;
    float subStepLength;
    float minSubStepLength;
    float subStepIncrement;
    int32_t impactIterations;
    double simulatedTime;
    float fastFrameTime;
    float slowFrameTime;
    double requestedTime;
    float lastFrameTime;
    int32_t pointsPerContact;
    _TBCollision* collisionScratch;
    int32_t integratorType;
    float* solverMatrices[3];   // rows x rows each: the constraint workspace (bConstraint.h)
    float* solverVectors[8];    // rows each
    int32_t* solverRows[4];     // rows each
    int32_t rows;
    float currentSubStepLength;
    float velocityDeadZone;   // velocity components within it become 0
    float maxSpeed;           // 0: no limit
    float maxAngularSpeed;
    TBSimForceCallback forceCallback;
    TBSimIntegrateCallback integrateCallback;
    TBSimCollisionCheckCallback collisionCheckCallback;
    TBSimContactCallback penetrationResponseCallback;
    TBSimCollisionCallback collisionResponseCallback;
    TBSimContactCallback contactResponseCallback;
    TBSimPostStepCallback postStepCallback;
    void* userData;
    float sleepSpeedSquared;
    float sleepAngularSpeedSquared;
    float sleepAccelerationSquared;
    float sleepAngularAccelerationSquared;
    _TBCollisionSpace* collisionSpace;
    int32_t jointGroupCount;
    float worldScale;
    float methodParameter;
    float airViscosity;
    float solverTolerances[3];
    _TBSimulationSystem* systemSentinel;
    _TBStickySpringPool* stickySpringPool;
    _TBContactPair* contactPairs;
    _TBSimulationBodyEntry* bodyRegister;
    int32_t registerSize;
    float minRestTime;
    float restDistanceSquared;
    float frameTime;
    float restOrientationTolerance;
    int32_t systemCount;
    _TBBody* activeSentinel;   // the ring of awake bodies
    _TBStopwatch stopwatches[BSIMWATCH_COUNT];
    // Steps running (a callback may call into the simulation), and the
    // bodies that asked to leave meanwhile: a removal or deletion during a
    // step would leave the step's records, contacts and walks naming a body
    // that is gone, so it waits until the outermost step ends.
    int32_t stepDepth;
    int32_t leavingCount;
};
using TBSimulation = _TBSimulation;

// The bodies selected by a debug display; cleared when they leave their
// simulation.
extern _TBBody* bcGUISelectedBody;
extern _TBBody* bcGUISelectedBody2;

// Pair-test statistics, by the two primitive kinds: every sub-step clears
// them, and prints them after it while bSimCountCollisions is not 0.
extern int bSimCountCollisions;
extern int bSimNoofCollisionTests[BBODYTYPE_COUNT][BBODYTYPE_COUNT];
extern float bSimTimeOfCollisionTests[BBODYTYPE_COUNT][BBODYTYPE_COUNT];

// ------------------------------------------------------------------ world
// A simulation of collisionCapacity collision records and contacts, with the
// material table (null: the default), pointsPerContact records a pair test
// (0 or less: the default), rows constraint rows (below 0: from the flags)
// and registerSize register entries; a caller's record or a new one. Null
// for a negative capacity or register size, sizes past the heap's reach, or
// an allocation that failed.
_TBSimulation* bcSimulationCreate(_TBSimulation* sim, int collisionCapacity, int flags, _TBMaterialPair* materials,
                                  int materialCount, int pointsPerContact, int maxJoints, void* userData, int rows,
                                  int registerSize);
// Removes every joint, body and system (deleting those flagged to go with
// the simulation) and frees the simulation.
void bcSimulationDelete(_TBSimulation* sim);
// Selects a method and sets every constant that depends on the world scale
// and the sub-step length; the impact method (5) also switches contacts off
// (creation flag 0x800), any other on again when the simulation has them. A
// scale or sub-step that is not positive and finite changes nothing.
void bcSimulationSetMethod(_TBSimulation* sim, EBSimulationMethodType method, float scale, float parameter,
                           float unused, float subStep);
// Sets gravity; step flag NOGRAVITY follows whether it is zero.
void bcSimulationSetGravity(_TBSimulation* sim, const float* gravity);
// Sets the stiffness of the penetration response.
void bSimulationSetContactSpringConstant(_TBSimulation* sim, float k);
// Sets the callback that may veto a body pair (null: none).
void bcSimulationSetCollisionCheckCallback(_TBSimulation* sim, TBSimCollisionCheckCallback check);
// Sets the impact response (null: the default).
void bcSimulationSetCollisionResponseCallback(_TBSimulation* sim, TBSimCollisionCallback respond);
// Sets the sleep thresholds; a rest time above 0 also turns the rest test on.
void bcSimulationSetDisableParameters(_TBSimulation* sim, float speed, float angularSpeed, float acceleration,
                                      float angularAcceleration, float restTime, float restDistance,
                                      float restOrientation);
// The six properties of a material pair into the outputs that are not null.
void bGetMaterialPairProperties(_TBSimulation* sim, int material1, int material2, float* restitution,
                                float* friction, float* rollingDamping, float* linearDrag, float* angularDrag,
                                float* stickiness);

// ----------------------------------------------------------------- bodies
// Adds the body: its node goes under the parent body's node, else under
// parentNode; a static body is put to sleep.
void bcSimulationAddBody(_TBSimulation* sim, _TBBody* body, _TBBody* parent, _TBCollisionNode* parentNode);
// The same with an explicit parent node.
void bcSimulationAddBodyAsChild(_TBSimulation* sim, _TBBody* body, _TBCollisionNode* parentNode);
// Takes the body out of the simulation (woken first); the body is not freed.
// During a step (from a callback) the body leaves when the step ends.
void bcSimulationRemoveBody(_TBSimulation* sim, _TBBody* body);
// Files the body at the front of the rings when it is animated, else at the
// back, and keeps its ANIMATED flag in step.
void bSimulationEnsureBodyPositionInList(_TBSimulation* sim, _TBBody* body);
// Visits the awake bodies, removing those marked for removal; 1 when every
// one was visited, 0 when a visit returned 0.
int bSimulationBodyTraverseEnabled(_TBSimulation* sim, TBSimBodyVisitor visit, void* data);
// Visits the awake bodies whose flags masked equal value (only the animated
// ones at the front with animatedOnly); removes nothing. Results as above.
int bSimulationBodyTraverseEnabledWithFlagCheck(_TBSimulation* sim, TBSimBodyVisitor visit, void* data, int mask,
                                                int value, int animatedOnly);

// ------------------------------------------------------------------- step
// Advances the simulation by a frame; a stepFlags below 0 keeps the step
// flags. Returns the sub-step runs; 0 while paused or for a frame time that
// is not finite (nothing changed).
int bcSimulationStep(_TBSimulation* sim, float frameTime, int stepFlags, int solverFlags, int integratorType);
// During a step (in its callbacks): the frame time the step has still to
// simulate, the running sub-step's included; 0 outside a step.
float bcSimulationTimeToRun(const _TBSimulation* sim);
// One sub-step, run again from impact to impact while it stops at one;
// returns the runs.
int bSimulationSubStepFull(_TBSimulation* sim, float length, int stepFlags, int solverFlags, int integratorType);
// Runs the phases once; returns the time advanced (less than length when it
// stopped at an impact).
float bSimulationSubStep(_TBSimulation* sim, float length, int stepFlags, int solverFlags, int integratorType);
// The rest test: marks the body sleep-ready, or not.
void autoDisable(_TBSimulation* sim, _TBBody* body);
// The sleep passes: bodies by constraint group, or the quick one.
void bDisableBodies(_TBSimulation* sim);
void bDisableBodiesQuick(_TBSimulation* sim);
// Moves the attached systems and steps each system's kind.
void bSimulationUpdateSystems(_TBSimulation* sim, float length);

// --------------------------------------------------------------- dynamics
// Body visitor of the sub-step (data: the sub-step length): the axis
// constraint, world primitive, speed caps, forces and drag; returns 1.
int bUpdateBody(_TBSimulation* sim, _TBBody* body, void* length);
// The default force callback: gravity and the body's controllers.
void bSimulationCalculateForces(_TBSimulation* sim, _TBBody* body, float length);
// The default integrate callback: advances the body over the length from the
// start of the sub-step (fromStart 1) or again from its start velocities.
void bSimulationIntegrate(_TBSimulation* sim, _TBBody* body, float length, int fromStart);
// The default drag callback: linear and angular drag coefficients from the
// geometry's radius and the material's drag factors; the first two outputs
// are not written.
void bBodyDefaultDragCoefficient(_TBSimulation* sim, _TBBody* body, float* velocity, float* angularVelocity,
                                 float* linear, float* angular);

// ------------------------------------------------------ collision checking
// Every sub-step the collision phase places each awake body's world
// primitive and collision node, the collision space reports the pairs whose
// bounds meet and whose groups allow a test, bCheckGeometryCollisions
// filters them by the group rules and the check callback, and bCheckCollision
// refreshes the pair's contact or tests it with bSimulationCollide into the
// sub-step's collision records, which impact resolution and the new-contact
// pass turn into responses and contacts. Rays and swept volumes query the
// same space outside the step.

// Filters a sub-step's duplicates (on by default).
extern int bSimIgnoreDuplicateCollisions;
// Collisions kept for a sphere and for a capsule against a mesh.
extern int bSimMaxSphereMeshCollisionPoints;
extern int bSimMaxCapsuleMeshCollisionPoints;

// Options of bSimulationCollide.
enum : int {
    BSIMCOLLIDE_RECORDDUPLICATES = 0x1,    // mark duplicates of this sub-step's records
    BSIMCOLLIDE_CONTACTDUPLICATES = 0x2,   // mark duplicates of the first body's contacts
    BSIMCOLLIDE_INBOUNDS = 0x4,            // drop hits outside a static second body's bounds
};

// Query flags of the ray and swept-volume queries: the low byte is handed
// to the pair tests as their request flags.
constexpr int BSIMQUERY_REQUESTMASK = 0xFF;
constexpr int BSIMQUERY_NEAREST = 0x100;   // the nearest hit only
// The records a ray test of one body gathers, and a query without a results
// array keeps: a larger max counts as this many.
constexpr int BSIMQUERY_MAXHITS = 8;

using TBSimRayCallback = int (*)(_TBSimulation* sim, _TBBody* body, const float* start, const float* vector,
                                 _TBCollision* hits, int count, void* user);
using TBSimSweepCallback = int (*)(_TBSimulation* sim, _TBBody* body, EBBodyType kind, _UBGeometryType primitive,
                                   float* motion, _TBCollision* hits, int count, void* user);

// The collision phase: places the awake bodies, finds the pairs and fills
// the sub-step's collision records.
void bCheckCollisions(_TBSimulation* sim);
// The collision space's pair callback: 0 when the pair is not tested, else
// what bCheckCollision returns (-1 ends the walk).
int bCheckGeometryCollisions(_TBCollisionSpace* space, _TBCollisionNode* node1, _TBCollisionNode* node2, void* sim);
// 1 when the group, system and actor-node rules let the two bodies collide.
int bAllowCollision(const _TBBody* body1, const _TBBody* body2);
// Tests an ordered pair (dynamic first): the records made, 1 for a refreshed
// contact, 0 for none, -1 when the record array became full.
int bCheckCollision(_TBSimulation* sim, _TBBody* first, _TBBody* second);
// Tests two bodies' world primitives into at most max records, then caps the
// points against a mesh, snaps normals and filters them by the options;
// returns the records written.
int bSimulationCollide(_TBBody* body1, _TBBody* body2, const float* motion1, const float* motion2,
                       const float* motion3, int flags, _TBCollision* out, int max, int options);
// Tests a ray against one body as a moving point; returns the hits written
// (at most max, and at most BSIMQUERY_MAXHITS).
int bSimulationCollideRay(const _TBBody* body, const _TBCollRay* ray, int flags, _TBCollision* out, int max,
                          int options);
// Casts a ray from start along vector through the simulation; returns the
// hit count of the nearest body (BSIMQUERY_NEAREST) or of the last body hit.
// A max of 0 or less hits nothing and calls nothing.
int bcSimulationCheckRayCollisions(_TBSimulation* sim, float* start, float* vector, int flags, TBSimRayCallback hit,
                                   void* user, int max, int group, int exclusion, _TBCollision* results,
                                   _TBBody** hitBody);
// The collision space's ray callback of the ray query.
int bCheckGeometryRayCollision(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollRay* ray, void* query);
// Sweeps a primitive of the kind along motion (null: at rest) through the
// simulation; results as for rays. Kinds without a bounding rule give 0.
int bcSimulationCheckSweptVolumeCollisions(_TBSimulation* sim, EBBodyType kind, _UBGeometryType primitive,
                                           float* motion, int flags, TBSimSweepCallback hit, void* user, int max,
                                           int group, int exclusion, _TBCollision* results, _TBBody** hitBody);
// The collision space's node callback of the swept-volume query.
int bCheckGeometrySweptVolumeCollision(_TBCollisionSpace* space, _TBCollisionNode* node1, _TBCollisionNode* node2,
                                       void* query);

// ---------------------------------------------------------------- contacts
// A pair's collisions of one test become a group of persistent contacts (a
// ring through prev and next) that each body names in one of its four
// contact slots; the pair table marks the contacts in use. A contact lives
// on while collision checking confirms it every sub-step (or, for bodies
// with persistent contacts, while re-testing finds the pair touching), and
// is answered by penalty forces, velocity removal, friction and rolling
// damping; impacts change velocities at once.

// Depth above which a new or refreshed contact wakes its bodies (0.1).
extern float minEnablingPenetration;
// Extra separation when bodies are pushed apart without contacts (0.001).
extern float bContactEpsilon;

// The contact upkeep at the start of a sub-step.
void bUpdateOldContacts(_TBSimulation* sim);
// Re-tests the contact's group; the group's last contact written, or null
// when the pair no longer collides (the group is then freed).
_TBSimulationContact* bUpdateContact(_TBSimulation* sim, _TBSimulationContact* contact);
// Frees the contact's whole group; with updateStatus rebuilds both bodies'
// slots and contact states.
void bSimRemoveSimultaneousContacts(_TBSimulation* sim, _TBSimulationContact* contact, bool updateStatus);
// Wakes the body and frees every contact it has.
void bcSimulationRemoveBodyContacts(_TBSimulation* sim, _TBBody* body);
// Rebuilds the contact slots and states of one body (body2 null) or two.
void updateContactStatus(_TBSimulation* sim, _TBBody* body1, _TBBody* body2);
// A contact between the two bodies, or null.
_TBSimulationContact* bSimIsBodyInContactWithBody(_TBSimulation* sim, _TBBody* body1, _TBBody* body2);
// A contact between the body and a body of the system, or null.
_TBSimulationContact* bSimIsBodyInContactWithSystem(_TBSimulation* sim, _TBBody* body, _TBSimulationSystem* system);
// Re-tests the body's confirmed contacts at once, after it was moved by hand.
void bSimUpdateBodyContacts(_TBSimulation* sim, _TBBody* body);
// Turns the sub-step's resolved collisions into contacts.
void bAddNewContacts(_TBSimulation* sim);
// Without contacts: pushes the bodies of each resolved collision apart.
void bResolveNewContacts(_TBSimulation* sim);
// Answers the sub-step's impacts (stopping at the earliest when the step
// asks) and moves the awake bodies to their new pose; returns the time
// advanced.
float bResolveCollisions(_TBSimulation* sim, float length);
// Answers the contacts that approach.
void bCheckContacts(_TBSimulation* sim);
// The default responses: to a resting contact (handed the sub-step length),
// to an impact and to an approaching contact (handed 1 / the group's points).
void bSimulationSimplePenetrationResponse(_TBSimulation* sim, _TBSimulationContact* contact, float length);
void bSimulationSimpleCollisionResponse(_TBSimulation* sim, _TBSimulationCollision* collision, float weight);
void bSimulationSimpleContactResponse(_TBSimulation* sim, _TBSimulationContact* contact, float weight);
// The velocity of body1 relative to body2 (null: the world) at the world
// point, less the surface velocity of part2 of an actor-driven mesh (w 1).
void bGetRelativeVelocity(float* out, _TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point,
                          const _TBCollisionMesh* part1, const _TBCollisionMesh* part2);
// The acceleration of body1 relative to body2 at the point, from the force
// and torque accumulators (fromForces) or the stored accelerations (w 1).
void bGetRelativeAcceleration(float* out, _TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point,
                              bool fromForces);
// Removes the fraction of the relative velocity dv (null: measured) at the
// point with a pair of impulses, none above maxImpulse unless it is -1; a
// maxImpulse of 0 or an effective mass of 0 does nothing.
void bReduceRelativeVelocity(_TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point, float fraction,
                             const float* dv, float maxImpulse, int unused);

// -------------------------------------------------------- sticky springs
// Resting contacts between awake bodies of sticky materials grow fast
// springs from a pool of spring sets, one set per contact. Nothing in play
// makes the pool, so sticky contacts stay off unless a program makes one.
struct _TBStickySpringPool {
    int32_t springsPerSet;
    int32_t setCount;
    _TBSpring* springs;   // setCount x springsPerSet; a set's first spring flags a free set
};
using TBStickySpringPool = _TBStickySpringPool;

// Gives the simulation a pool of sticky spring sets (replacing any); the
// pool, or null for counts below 1 or a failed allocation. Freed with the
// simulation.
_TBStickySpringPool* bSimulationCreateStickySprings(_TBSimulation* sim, int springsPerSet, int setCount);
// Frees the simulation's sticky spring pool, if any.
void bSimulationDeleteStickySprings(_TBSimulation* sim);
// Grows the contact's sticky springs for the stickiness; nothing without a
// pool.
void bDoStickyContact(_TBSimulation* sim, _TBSimulationContact* contact, float stickiness);

// ------------------------------------------------------ animation coupling
// Actors and bodies meet three times a sub-step: the animation update
// advances the actors that drive bodies and meshes (and gives a root body
// its root motion as velocity), the actor-driven forces place or pull bodies
// to their nodes, and the actor updates move the nodes that follow bodies
// and record the meshes' part matrices, from which the next frame's part
// velocities follow.

// The share of a root body's mass its root-motion impulse uses when its
// system gives none (0.2).
extern float bSimActorImpulseFraction;

// Advances the actors that drive bodies; returns 1.
int bUpdateAnimation(_TBSimulation* sim);
// Body visitor (data: the frame time): the velocities of an actor-driven
// mesh's parts; returns 1.
int bUpdateAnimationVelocity(_TBSimulation* sim, _TBBody* body, void* frameTime);
// Body visitor: records an actor-driven mesh's part matrices; returns 1.
int bRecordLastAnimation(_TBSimulation* sim, _TBBody* body, void* data);
// The actor-driven forces phase: bodies and joints pulled to their nodes.
void bSimulationActorForces(_TBSimulation* sim, float length);
// The actor updates phase: nodes that follow bodies.
void bSimulationActorUpdates(_TBSimulation* sim, float length);

// ------------------------------------------------ body and actor coupling
// A following body (coupling FOLLOW) is placed at its node, its velocity
// from the motion over dt.
void bBodyUpdateFromActorNodes(_TBBody* body, float dt);
// A pulled body (coupling PULL) gets a force to its nodes' mid-point and a
// torque to the second node's orientation.
void bBodyForceFromActorNodes(_TBBody* body, float dt);
// A driving body (coupling DRIVEACTOR and ROOT) moves its actor or its node.
void bBodyUpdateActorNodes(_TBBody* body, float dt);

// ------------------------------------------------------ constraint solving
// Runs the solves the phase mask selects.
void doConstraintSolving(_TBSimulation* sim);
// Gives every body its constraint group for a pass (3: the sleep pass);
// returns the next group number.
int bSetupConstraintGroups(_TBSimulation* sim, int mode);
// Solves a system's joints with its fast solver.
void bFastConstraintSolveConstraints(_TBConstraintSolver* solver);
