// Simulation data: one system of bodies, joints and body controllers as a
// level designer's tool exported it ("SIMD" files). The file is a header and
// four arrays of fixed-size big-endian records: collision shapes, bodies,
// joints and controllers. The loader checks every count, offset, triangle
// range, compound chain and record number against the file, then reads it
// into one native block: the header below, then the four arrays of the
// records below, then the triangles of every triangle list and bounded plane.
// The block is read-only once loaded: the system builder (bSystem.h) builds
// any number of systems from it and writes nothing back.
//
// Record numbering: with BSIMDATAFLAG_TORSO the first body record is the
// torso and the second is skipped, else the first is skipped; the first
// joint record is skipped. Joint records name bodies by 1-based body-array
// index; controller records name bodies 1-based (and steering joints
// 1-based, bodies 0-based).
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"
#include "bKernel/bDebug.h"
#include "bKernel/bResource.h"
#include "bMaths/bMathsTypes.h"

// Sizes of the file's records and of a shape's primitive data.
constexpr uint32_t BSIMDATA_HEADERSIZE = 80;
constexpr uint32_t BSIMDATA_GEOMETRYSIZE = 208;
constexpr uint32_t BSIMDATA_BODYSIZE = 96;
constexpr uint32_t BSIMDATA_JOINTSIZE = 160;
constexpr uint32_t BSIMDATA_CONTROLLERSIZE = 176;
constexpr uint32_t BSIMDATA_PRIMITIVESIZE = 176;
constexpr uint32_t BSIMDATA_TRIANGLESIZE = 64;   // four vectors: three vertices and the normal

// The data's system kinds.
enum EBSimulationDataKind : int32_t {
    BSIMDATAKIND_GENERIC = 0,
    BSIMDATAKIND_BIPED = 1,
    BSIMDATAKIND_DAMPED = 2,
};

enum : uint32_t {
    BSIMDATA_NOTHEAP = 0x1,    // header flags: the block is not the heap's
    BSIMDATAFLAG_TORSO = 0x2,  // data flags: the body records open with a torso record
};

// Shape record flags.
enum : uint32_t {
    BSIMGEOMFLAG_COMPOUND = 0x1,      // heads a chain of shapes joined into one geometry
    BSIMGEOMFLAG_CAPSULESPHERES = 0x2,
    BSIMGEOMFLAG_ABSOLUTEMASS = 0x4,  // not scaled by the system's mass scale
};

// Body record flags.
enum : uint32_t {
    BSIMBODYFLAG_NOTDYNAMIC = 0x1,
    BSIMBODYFLAG_OWNANIMTYPE = 0x2,
    BSIMBODYFLAG_RAGDOLL = 0x4,   // with OWNANIMTYPE: the body's kind is the rag doll, else follow
};

// Joint record flags.
enum : uint32_t {
    BSIMJOINTFLAG_WORLD = 0x1,      // ties the second body to the world
    BSIMJOINTFLAG_EXTRAFLAG = 0x2,  // adds creation flag 0x8000
};

// Controller kinds a system accepts.
enum : int32_t {
    BSIMCONTROLLER_GEARBOX = 4,
    BSIMCONTROLLER_STEERING = 5,
    BSIMCONTROLLER_BRAKE = 6,
};

struct _TBCollisionGeometryData {
    EBBodyType type;
    float mass;
    uint32_t flags;   // BSIMGEOMFLAG_
    int32_t next;     // the next shape of a compound chain; -1 ends it
    TBVector offset;  // in its compound
    union {
        uint8_t bytes[BSIMDATA_PRIMITIVESIZE];   // the native record of the kind
        _TBCollisionSphere sphere;
        _TBCollisionCapsule capsule;
        _TBCollisionTriangleList triangleList;   // also a bounded plane's
    } primitive;
};
using TBCollisionGeometryData = _TBCollisionGeometryData;

struct _TBSimulationBodyData {
    TBVector position;   // in the actor's bind pose
    TBQuaternion orientation;
    int32_t geometry;
    uint32_t childCrc;    // the actor node the body drives or follows; 0 none
    uint32_t parentCrc;   // the node it hangs from; 0 none
    int32_t material;     // -1: the system's default
    uint32_t id;
    uint32_t flags;   // BSIMBODYFLAG_
    uint32_t exclusion;   // collision-node exclusion bits gathered from the six switches
    TBVector centreOfMassOffset;   // (0, 0, 0, 1): none
    int32_t parent;   // a body-array index; negative: none
};
using TBSimulationBodyData = _TBSimulationBodyData;

struct _TBSimulationJointData {
    int32_t kind;   // EBJointType
    int32_t body1;  // 1-based body-array indices (one more with a torso record)
    int32_t body2;
    int32_t order;  // insertion order in a simulation
    TBVector anchor1;   // bind pose, world terms
    TBVector anchor2;
    uint32_t value;   // stored in the head sub-joint
    uint32_t flags;   // BSIMJOINTFLAG_
    float breakForce;   // 0: unbreakable
    float params[20];   // as bcJointCreate takes them
};
using TBSimulationJointData = _TBSimulationJointData;

// A gear box's parameters as the data holds them: wheels by body number and
// the engine's torque scale.
struct _TBGearBoxData {
    TBVector axles[4];
    float throttle;
    int32_t gearCount;
    int32_t gear;
    uint32_t gearFlags;
    float finalDrive;
    float upshiftRpm;
    float downshiftRpm;
    float engineRpm;
    int32_t wheels[4];   // 1-based
    float torqueScale;
    float differential;
    int32_t wheelCount;
    float maxGroundSpeed;
    float gearRatios[8];
};

// A steering's parameters: up to four entries, each a steered wheel joint
// (1-based, kind 10) or else a body turned directly (0-based).
struct _TBSteeringData {
    float power;
    int32_t entryCount;
    uint32_t steerFlags;
    float centreAngle;
    float angleRange;
    float angle;
    float targetAngle;
    float rate;
    int32_t entries[4];
};

// A brake's parameters: wheels and the reference body by 1-based number.
struct _TBBrakeData {
    TBVector axles[4];
    int32_t wheels[4];
    int32_t referenceBody;
    float power;
    uint32_t unused1;
    int32_t wheelCount;
    int32_t mode;
    uint32_t unused2;
    float factor;
    float maxBrake;
};

struct _TBSimulationControllerData {
    int32_t kind;
    int32_t body;   // 1-based; below 1: body 0
    uint32_t id;
    union {
        _TBGearBoxData gearBox;
        _TBSteeringData steering;
        _TBBrakeData brake;
    } params;   // only the kinds a system accepts are read
};
using TBSimulationControllerData = _TBSimulationControllerData;

struct _TBSimulationData {
    _TBResourceInfo info;
    uint32_t flags;   // BSIMDATA_NOTHEAP
    EBSimulationDataKind kind;
    uint32_t dataFlags;   // BSIMDATAFLAG_
    int32_t geometryCount;
    int32_t bodyRecordCount;    // with the leading records that are no bodies
    int32_t jointRecordCount;   // with the leading record that is no joint
    int32_t controllerCount;
    _TBCollisionGeometryData* geometries;
    _TBSimulationBodyData* bodies;   // every body record, the skipped ones too
    _TBSimulationJointData* joints;  // every joint record, the skipped one too
    _TBSimulationControllerData* controllers;
};
using TBSimulationData = _TBSimulationData;

// Reads a whole SIMD file into a new native block; null when it is damaged, of
// an unknown kind or out of memory, with the reason in `why` when given (else a
// message when the collision module is verbose).
_TBSimulationData* bBuildSimulationData(const uint8_t* data, uint32_t size, uint32_t crc, TBRefusal* why = nullptr);
// The bodies the data makes (its body records less the skipped ones).
int bSimulationDataBodyCount(const _TBSimulationData* data);
// The index of the first body record that is a body.
int bSimulationDataFirstBody(const _TBSimulationData* data);
// The joints the data makes.
int bSimulationDataJointCount(const _TBSimulationData* data);
