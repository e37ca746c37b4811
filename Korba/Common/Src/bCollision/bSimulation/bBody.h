// Rigid bodies: a body places one collision geometry in the world and carries
// its motion (the position of its centre of rotation, its orientation and
// velocities, the force and torque of the step), its sleeping state, its
// links into a simulation's rings and its node in the simulation's collision
// space. Bodies are made on their own and added to a simulation later.
//
// A static body keeps its world copy of the geometry in step with every pose
// change; a moving (MOVING) body only marks it stale (AABOXNEEDSUPDATE) and is
// placed when it next matters. Moving bodies have the geometry's inverse mass
// and inertia; making a body static zeroes them in the geometry, so every body
// sharing that geometry loses them until MOVING is set on one again.
//
// The angular sign convention is one throughout: a force F at offset r from
// the body's position adds F x r to its torque, and that point's velocity is
// velocity + r x angularVelocity.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"

struct _TBActorInstance;
struct _TBActorNodeInstance;
struct _TBBodyController;
struct _TBCollisionNode;
struct _TBRenderGeometry;
struct _TBSimulation;
struct _TBSimulationBodyEntry;
struct _TBSimulationCollision;
struct _TBSimulationContact;
struct _TBSimulationSystem;

// The point a position names.
enum EBBodyPositionRefType : int32_t {
    BBODYPOSREF_ORIGIN = 0,     // origin of the geometry frame
    BBODYPOSREF_GEOMETRY = 1,   // centre of geometry
    BBODYPOSREF_MASS = 2,       // centre of mass
    BBODYPOSREF_ROTATION = 3,   // centre of rotation: the body's position itself
};

// The space a vector or tensor is given in.
enum EBBodySpaceRefType : int32_t {
    BBODYSPACE_BODY = 0,
    BBODYSPACE_WORLD = 1,
};

// Body flags.
enum : uint32_t {
    BBODYFLAG_MOVING = 0x1,
    BBODYFLAG_NOCOLLISION = 0x2,
    BBODYFLAG_EXCLUSIONID = 0x10,   // bodies sharing a nonzero collisionExclusionId do not collide
    BBODYFLAG_NOCOLLISIONWITHSYSTEM = 0x20,
    BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE = 0x40,
    BBODYFLAG_NODEFLAG2 = 0x80,   // mirrored into the node's flag 0x4
    BBODYFLAG_NOGRAVITY = 0x100,
    BBODYFLAG_NOUPDATE = 0x200,
    BBODYFLAG_NOTHIERARCHY = 0x400,   // any geometry but a hierarchy mesh
    BBODYFLAG_NOROTATION = 0x800,
    BBODYFLAG_NOIMPACTMOVE = 0x1000,     // impact resolution leaves the body where it is
    BBODYFLAG_NOMESHPOINTCAP = 0x2000,   // a mesh body: no cap on the points kept against it
    BBODYFLAG_MATRICES = 0x4000,   // the orientation matrices were computed from the quaternion
    BBODYFLAG_DELETECOLLISIONGEOMWITHBODY = 0x8000,
    BBODYFLAG_DELETERENDERGEOMWITHBODY = 0x10000,
    BBODYFLAG_DELETEWITHSIMULATION = 0x20000,
    BBODYFLAG_NODEFLAG1 = 0x40000,   // mirrored into the node's flag 0x2
    BBODYFLAG_PERSISTENT = 0x40000,  // the same bit: persistent contacts, tested at the current pose
    BBODYFLAG_FROZEN = 0x100000,   // integration only clears the force and torque
    BBODYFLAG_DELETEUSERDATAWITHBODY = 0x200000,
    BBODYFLAG_AABOUNDINGBOX = 0x400000,
    BBODYFLAG_NODISABLE = 0x800000,
    BBODYFLAG_ONLYVERTICALDISABLE = 0x1000000,
    BBODYFLAG_NOROOTPUSH = 0x8000000,    // root motion must not push into this body
    BBODYFLAG_NOIMPULSES = 0x10000000,   // animated bodies: no impulses, forces or gravity
    BBODYFLAG_ANIMATED = 0x20000000,     // kept at the front of the simulation's rings
    BBODYFLAG_SINGLEBLOCK = 0x40000000,  // record, node, world copy and actor record in one block
    BBODYFLAG_CALLERMEMORY = 0x80000000,
};

// Body states.
enum : uint32_t {
    BBODYSTATE_DISABLED = 0x1,
    BBODYSTATE_READYTODISABLE = 0x2,
    BBODYSTATE_AABOXNEEDSUPDATE = 0x10,
    BBODYSTATE_KEEPAWAKE = 0x20,   // bcBodyDisable refuses
    BBODYSTATE_RESTTIMER = 0x40,
    BBODYSTATE_STAYASLEEP = 0x400,   // only a forced bcBodyEnable wakes it
    BBODYSTATE_JUSTWOKEN = 0x800,
    BBODYSTATE_DELETED = 0x40000000,   // a caller's record has been deleted
};

// The coupling of a body to an animated actor.
struct _TBBodyActorData {
    uint32_t flags;
    _TBActorInstance* instance;
    _TBActorNodeInstance* node;         // the child node: the one the body follows or drives
    _TBActorNodeInstance* secondNode;   // the parent node: the one the body hangs from
};
using TBBodyActorData = _TBBodyActorData;

struct _TBBodyContactSlot {
    _TBBody* other;
    int32_t contact;   // into the simulation's contacts; -1 for none
};

struct _TBBody {
    _TBSimulation* simulation;
    int32_t keepCount;   // the simulation deletes a DELETEWITHSIMULATION body only at 0
    _TBCollisionNode* collisionNode;   // its user pointer is the body
    uint32_t dataId;
    TBVector position;   // the centre of rotation
    TBQuaternion orientation;
    _TBCollisionAABox bounds;   // world space; kept up to date with AABOUNDINGBOX
    TBVector force;
    TBVector acceleration;
    TBVector velocity;   // world space
    TBVector lastVelocity;
    TBVector torque;
    TBVector angularAcceleration;
    TBVector angularVelocity;   // world space
    TBVector lastAngularVelocity;
    TBMatrix orientationMatrix;          // body to world
    TBMatrix inverseOrientationMatrix;   // its transpose
    TBMatrix worldInverseMomentOfInertia;
    TBVector nextPosition;   // where bBodyMove takes the body
    TBQuaternion nextOrientation;
    TBVector lastForce;
    TBVector lastTorque;
    TBVector lastPosition;
    TBQuaternion lastOrientation;
    TBVector displacement;   // the step's motion, handed to the node
    TBQuaternion actorOrientation;
    uint32_t flags;         // BBODYFLAG_
    uint32_t methodFlags;
    _TBCollisionGeometry* geometry;
    _UBGeometryType worldGeometry;
    _TBRenderGeometry* renderGeometry;
    void* userData;
    _TBBody* prevBody;   // the simulation's ring of all bodies
    _TBBody* nextBody;
    float nodeExpansion;
    _TBBodyActorData* actorData;
    uint32_t systemType;
    _TBSimulationSystem* system;
    int32_t material;
    uint32_t collisionExclusionId;
    uint32_t constraintGroup;
    uint32_t state;   // BBODYSTATE_
    int (*collisionCallback)(_TBSimulation* simulation, _TBBody* self, _TBBody* other,
                             _TBSimulationCollision* collision, int count);
    void (*dragCallback)(_TBSimulation* simulation, _TBBody* body, float* velocity, float* angularVelocity,
                         float* linear, float* angular);
    int (*contactCallback)(_TBSimulation* simulation, _TBBody* self, _TBBody* other, _TBSimulationContact* contact,
                           int count);
    void (*disableCallback)(_TBSimulation* simulation, _TBBody* body, float* lastTorque, float* lastForce,
                            float* torque, float* force, float* lastPosition, float* angularVelocity);
    void (*updateCallback)(_TBSimulation* simulation, _TBBody* body, float time);
    float collisionTolerance;
    float collisionTolerance2;
    float gravityScale;
    _TBBody* linkedBody;   // woken with this one
    _TBSimulationBodyEntry* simulationEntry;
    _TBBody* prevActive;   // the simulation's ring of awake bodies
    _TBBody* nextActive;
    TBVector restPosition;
    TBQuaternion restOrientation;
    _TBBodyContactSlot contacts[4];
    float restTime;
    _TBBodyController* controllers;
    _TBSimulationContact* mainContact;
    _TBBody* alignBody;
    float minimumSpeed;
    int32_t maxMeshPoints;   // collisions kept against a mesh; 0: by the body's kind
    void (*deleteCallback)(_TBSimulation* simulation, _TBBody* body);
    uint32_t unused;
};
using TBBody = _TBBody;

// ---------------------------------------------------------------- bodies
// Makes a body of the geometry (or none) at the position (null: the origin)
// and orientation (null: none); fills a caller's record or a new one. Returns
// the body, or null when the heap cannot supply it, its node or its world
// copy.
_TBBody* bcBodyCreate(_TBBody* body, _TBCollisionGeometry* geom, _TBRenderGeometry* render, const float* position,
                      const float* orientation, int flags, int material, void* userData);
// Takes the body out of its simulation and frees it with what it owns (a
// caller's record is marked deleted instead).
void bcBodyDelete(_TBBody* body, int unused);
// Gives the body its geometry, placed with its geometry-frame origin at the
// position; 0 when the heap cannot supply the world copy (nothing taken).
int bBodyAddCollisionGeometry(_TBBody* body, _TBCollisionGeometry* geom, const float* position);
// Takes the geometry from the body: into *out when given, else deleted with
// DELETECOLLISIONGEOMWITHBODY.
void bBodyRemoveCollisionGeometry(_TBBody* body, _TBCollisionGeometry** out);
// One heap block for a body of the kind: the record, its geometry, its
// primitive, its world copy, its collision node and, when asked, a zeroed
// actor record. Returns the block's size and points the outputs into it (the
// body's node, world copy and actor record too); 0 and null outputs for the
// combined and user kinds or a failed allocation. The caller creates the
// body with flag SINGLEBLOCK and frees the block (the body's address) after
// deleting it.
int bcBodyGetSingleMallocArea(EBBodyType type, _TBBody** body, _TBCollisionGeometry** geom, void** primitive,
                              int* primitiveSize, int withActor);

// ----------------------------------------------------------------- flags
// Masked flags with their effects: NOCOLLISION takes the node out of the
// space or back in, MOVING gives or takes the inverse mass and inertia.
void bcBodySetFlags(_TBBody* body, unsigned mask, unsigned value);
// Masked method flags.
void bcBodySetMethodFlags(_TBBody* body, unsigned mask, unsigned value);
// Wakes a sleeping moving body (and its node's parent body and linked body);
// one that was put to sleep to stay asleep only with force.
void bcBodyEnable(_TBBody* body, int force);
// Puts the body to sleep unless it must stay awake (NODISABLE without force,
// state 0x20, an awake child body).
void bcBodyDisable(_TBBody* body, int keepLink, int stayAsleep, int force);

// ------------------------------------------------------------------ pose
// The size of the body's collision primitive, by its kind: a sphere's
// radius, a capsule's length (upright or turned); 0 for any other kind and
// for a body without a geometry or a primitive.
float bcBodyPrimitiveSize(const _TBBody* body);
// The point of the reference type into out (w = 1); an unknown type writes
// nothing.
void bcBodyGetPosition(const _TBBody* body, float* out, EBBodyPositionRefType ref);
// Moves the body so that the reference point lands on the position.
void bBodySetPosition(_TBBody* body, const float* position, EBBodyPositionRefType ref, int resetLast);
// Follows a change of position: node, last pose, world copy of a static body.
void bBodyChangedPosition(_TBBody* body, int resetLast);
// Turns the body to the quaternion about its centre of rotation.
void bBodySetOrientation(_TBBody* body, const float* quaternion, EBBodyPositionRefType ref);
// Takes an awake body to its next pose (the integrator's last step).
void bBodyMove(_TBBody* body);
// Zeroes the motion and takes the next pose as it is.
void bBodyStop(_TBBody* body);
// Recomputes the world-space inverse inertia from the geometry's.
void bBodyUpdateWorldSpaceMomentOfInertia(_TBBody* body);
// Places the geometry's primitive (or a child of a combined one, with its
// slot's offset) into a world copy, and with AABOUNDINGBOX the body's bounds.
void bBodySetWorldCollisionGeometry(_TBBody* body, _TBCollisionGeometry* geom, _UBGeometryType world,
                                    const float* position, const float* orientation, const float* offset,
                                    const float* offsetOrientation);
// The tree mesh of a body's world copy, or null when its geometry is none.
_TBCollisionMesh* bBodyTreeMesh(void* body);

// ------------------------------------------------------ mass properties
// The tensor in body or world space; another space writes nothing.
void bcBodyGetMomentOfInertia(const _TBBody* body, float (*out)[4], EBBodySpaceRefType space);
// Stores a tensor given in body or world space in the geometry and updates
// the world-space inverse; another space stores nothing.
void bcBodySetMomentOfInertia(_TBBody* body, const float (*inertia)[4], EBBodySpaceRefType space);
// Scales the tensor by three factors (the first three of scale).
void bcBodyScaleMomentOfInertia(_TBBody* body, float* scale);
// Moves the centre of mass by shift (the shape stays where it is), with a new
// mass (-1: kept) and tensor (null: the old one moved); joints on the body
// follow with adjustJoints.
void bcBodyAdjustCentreOfMass(_TBBody* body, const float* shift, float mass, const float (*inertia)[4],
                              int adjustJoints, EBBodySpaceRefType space);
// Moves the collision shape and the centres by offset; unless keepPosition
// the body moves with them, so that the shape moves relative to the
// geometry-frame origin.
void bcBodyOffsetCollision(_TBBody* body, float* offset, int keepPosition, EBBodySpaceRefType space);
// Scales the body's shape, centres, radius, volume and tensor (not its mass).
void bBodyScale(_TBBody* body, float scale);

// --------------------------------------------------------------- motion
// The acceleration of the point at the offset that the force there causes.
void bBodyGetAccDueToForceAtOffset(_TBBody* body, float* out, const float* offset, const float* force);
// Sets the velocity given in body or world space (waking the body).
void bcBodySetVelocity(_TBBody* body, const float* velocity, EBBodySpaceRefType space);
// Adds the velocities of an impulse scale x impulse at the offset (null:
// through the centre of mass).
void bBodyApplyImpulse(_TBBody* body, float scale, const float* impulse, const float* offset);
// Moves and turns the body as an impulse would over unit time.
void bBodyApplyDisplacement(_TBBody* body, float scale, const float* displacement, const float* offset);
// Adds scale x force at the offset to the step's force and torque.
void bBodyApplyForce(_TBBody* body, float scale, const float* force, const float* offset);

// ------------------------------------------------------ body operations
// The public operations wake the body before changing it and refresh its
// contacts after moving it.
//
// Wakes the body, stops it when asked, places the reference point at the
// position (with resetPrevious leaving no trail) and refreshes its contacts.
void bcBodySetPosition(_TBBody* body, const float* position, EBBodyPositionRefType ref, int resetPrevious, int stop);
// Wakes the body and turns it, keeping the reference point in place.
void bcBodySetOrientation(_TBBody* body, const float* quaternion, EBBodyPositionRefType ref);
// The orientation quaternion; the reference has no effect.
void bcBodyGetOrientation(const _TBBody* body, float* out, EBBodyPositionRefType ref);
// The velocity in body or world space; another space writes nothing.
void bcBodyGetVelocity(const _TBBody* body, float* out, EBBodySpaceRefType space);
// Wakes the body and moves its velocity the fraction t towards the target.
void bcBodyLerpToVelocity(_TBBody* body, const float* target, float t);
// Wakes the body and sets its angular velocity given in body or world space.
void bcBodySetAngularVelocity(_TBBody* body, const float* angularVelocity, EBBodySpaceRefType space);
// The angular velocity in body or world space; another space writes nothing.
void bcBodyGetAngularVelocity(const _TBBody* body, float* out, EBBodySpaceRefType space);
// Zeroes the angular velocity without waking the body.
void bcBodyZeroAngularVelocity(_TBBody* body);
// Wakes the body and adds the force at the offset (null: its centre),
// recording it while the force store is on; nothing for a NOIMPULSES body.
void bcBodyApplyForce(_TBBody* body, const float* force, const float* offset, int red, int green, int blue,
                      int alpha);
// Wakes the body and adds the torque.
void bBodyApplyWorldTorque(_TBBody* body, const float* torque);
// Wakes the body and applies the impulse at the offset.
void bcBodyApplyImpulse(_TBBody* body, float scale, const float* impulse, const float* offset);
// The acceleration along direction, at the offset, that a force along
// direction there causes.
float bBodyGetAccDueToForceAtOffset(_TBBody* body, const float* offset, const float* direction);
// Sets the geometry's mass (inverse 0 for 0), scaling the inertia with it
// when asked, and refreshes the automatic spring of the body's joints.
void bcBodySetMass(_TBBody* body, float mass, int scaleInertia, int updateJoints);
// Sets the body's system and its copy of the system's kind.
void bBodySetSystem(_TBBody* body, _TBSimulationSystem* system);
// Ties the body to an actor's nodes (actor null: unties it).
void bcBodySetActorData(_TBBody* body, _TBActorInstance* actor, int flags, _TBActorNodeInstance* child,
                        _TBActorNodeInstance* parent);
// Masked actor-coupling flags with their effects; 0 when the body is not
// tied to an actor, else 1.
int bcBodySetActorFlags(_TBBody* body, unsigned mask, unsigned value);
// The geometry, with its primitive (the world copy unless space is 0) and
// kind into the outputs that are not null.
_TBCollisionGeometry* bcBodyGetCollisionGeometry(_TBBody* body, void** data, EBBodyType* kind,
                                                 EBBodySpaceRefType space);
// Places the world copy at a pose (null: the body's own), first initialising
// it from the geometry with flag bit 0.
void bcBodySetWorldCollisionGeometry(_TBBody* body, float* position, float* orientation, int flags);
// Hands a collision-mesh geometry to the actor that moves it (null: none).
void bcCollisionGeometrySetControllingActorInstance(_TBCollisionGeometry* geom, _TBActorInstance* actor);

// Actor-coupling flags.
enum : uint32_t {
    BACTORFLAG_ROOT = 0x01,
    BACTORFLAG_FOLLOW = 0x02,      // the body follows its node
    BACTORFLAG_MIDPOINT = 0x04,
    BACTORFLAG_ALIGN = 0x08,
    BACTORFLAG_DRIVEACTOR = 0x10,  // the node follows the body
    BACTORFLAG_PULL = 0x20,        // the body is pulled to its node by a force
    BACTORFLAG_MOVEINSTANCE = 0x40,
    BACTORFLAG_KEEPHEIGHT = 0x80,
    BACTORFLAG_ROOTVELOCITY = 0x100,   // a root body's root motion becomes its velocity
    BACTORFLAG_STOREDRATE = 0x200,     // the root motion comes from the instance's stored rate
    BACTORFLAG_PARENTFLAGS = 0x70000000,   // the parent node's flag bits 0 to 2
    BACTORFLAG_PARENTFLAG1 = 0x20000000,
};

// ------------------------------------------------------------ force store
// A debug record of an applied force (kind 0) or torque (kind 1).
struct _TBForceRecord {
    int32_t kind;
    TBVector point;
    TBVector vector;
    int32_t red, green, blue, alpha;
};
using TBForceRecord = _TBForceRecord;

// The store a debug view supplies (null: recording is off), its count and
// capacity; every sub-step empties it.
extern _TBForceRecord* bForceStore;
extern int noofForcesStored;
extern int noofForcesMax;
// Records a force at the body's position plus the offset, when there is room.
void bForceRecordNow(const _TBBody* body, const float* offset, const float* force, int red, int green, int blue,
                     int alpha);
// Records a torque at the body's position, when there is room.
void bForceRecordTorqueNow(const _TBBody* body, const float* torque, int red, int green, int blue, int alpha);
