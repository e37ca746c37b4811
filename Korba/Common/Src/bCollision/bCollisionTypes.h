// The vocabulary every collision test shares: the primitive kinds with their
// names and their fold to unique kinds, the primitive records, the collision
// record a test fills, the request flags that say which of its fields the
// caller wants, the pair-test signature and the collision tunables.
//
// A vector is four floats (x, y, z, w); points carry w = 1. An oriented
// primitive turns its local frame by the matrix of its quaternion
// (bmQuatToMatrix, row vectors): a local point p lies at p . R + position.
// The local +Y axis is the axis of every cylinder, capsule and cone.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"

struct _TBCollisionMesh;
struct _TBBody;

enum EBBodyType : int32_t {
    BBODYTYPE_POINT = 0,
    BBODYTYPE_LINE = 1,
    BBODYTYPE_TRIANGLE = 2,
    BBODYTYPE_PLANE = 3,
    BBODYTYPE_BOUNDEDPLANE = 4,
    BBODYTYPE_MESH = 5,
    BBODYTYPE_AACYLINDER = 6,
    BBODYTYPE_AACYLINDERSHELL = 7,
    BBODYTYPE_CYLINDER = 8,
    BBODYTYPE_CYLINDERSHELL = 9,
    BBODYTYPE_AABOX = 10,
    BBODYTYPE_AABOXSHELL = 11,
    BBODYTYPE_BOX = 12,
    BBODYTYPE_BOXSHELL = 13,
    BBODYTYPE_SPHERE = 14,
    BBODYTYPE_SPHERESHELL = 15,
    BBODYTYPE_AACAPSULE = 16,
    BBODYTYPE_AACAPSULESHELL = 17,
    BBODYTYPE_CAPSULE = 18,
    BBODYTYPE_CAPSULESHELL = 19,
    BBODYTYPE_COMBINED = 20,
    BBODYTYPE_TRIANGLELIST = 21,
    BBODYTYPE_AACONE = 22,
    BBODYTYPE_AACONESHELL = 23,
    BBODYTYPE_CONE = 24,
    BBODYTYPE_CONESHELL = 25,
    BBODYTYPE_USERCOLLTYPE = 26,
    BBODYTYPE_NOCOLLISION = 27,
    BBODYTYPE_ALWAYSCOLLIDE = 28,
};
constexpr int BBODYTYPE_COUNT = 29;

// The unique kinds the pair table and the per-kind tables are indexed by; a
// shell shares its solid's.
enum EBUniqueCollisionType : int32_t {
    BCOLLUNIQUE_POINT = 0,
    BCOLLUNIQUE_LINE = 1,
    BCOLLUNIQUE_TRIANGLE = 2,
    BCOLLUNIQUE_PLANE = 3,
    BCOLLUNIQUE_BOUNDEDPLANE = 4,
    BCOLLUNIQUE_MESH = 5,
    BCOLLUNIQUE_AACYLINDER = 6,
    BCOLLUNIQUE_CYLINDER = 7,
    BCOLLUNIQUE_AABOX = 8,
    BCOLLUNIQUE_BOX = 9,
    BCOLLUNIQUE_SPHERE = 10,
    BCOLLUNIQUE_AACAPSULE = 11,
    BCOLLUNIQUE_CAPSULE = 12,
    BCOLLUNIQUE_COMBINED = 13,
    BCOLLUNIQUE_TRIANGLELIST = 14,
    BCOLLUNIQUE_AACONE = 15,
    BCOLLUNIQUE_CONE = 16,
    BCOLLUNIQUE_USER = 17,
    BCOLLUNIQUE_NOCOLLISION = 18,
    BCOLLUNIQUE_ALWAYSCOLLIDE = 19,
};
constexpr int BCOLLUNIQUE_COUNT = 20;
constexpr int BCOLLTABLE_WIDTH = 32;   // entries per row of the per-kind tables

// Each kind's name, as messages print it.
extern const char* const bSimBodyNameType[BBODYTYPE_COUNT];
// The unique kind of each kind.
extern const int32_t bUniqueCollisionTypes[BBODYTYPE_COUNT];
// The native size of each unique kind's primitive record: -1 for Combined and
// User (no fixed record), 0 for No collision and Always collide (none).
extern const int32_t bColSizeList[BCOLLUNIQUE_COUNT];

// Whether the kind is a solid one (request flag 0x100 for a second primitive).
bool bcIsSolidKind(EBBodyType kind);

// ------------------------------------------------------------ the primitives
// The first vector of every record is the primitive's position, the default
// reference point of the pair tests.
struct _TBCollisionPoint {
    TBVector position;   // its w takes part in the point-point coincidence test
};
using TBCollisionPoint = _TBCollisionPoint;

// The segment from start to end.
struct _TBCollisionLine {
    TBVector start;
    TBVector end;
};
using TBCollisionLine = _TBCollisionLine;

// Vertices V0, V1, V2 and the unit normal of (V1 - V0) x (V2 - V1), w = 1.
struct _TBCollisionTriangle {
    TBVector vertex[3];
    TBVector normal;
};
using TBCollisionTriangle = _TBCollisionTriangle;

// A point p is inside (behind) the plane when normal . p <= distance; the
// normal points out of the solid half-space.
struct _TBCollisionPlane {
    float normal[3];
    float distance;
};
using TBCollisionPlane = _TBCollisionPlane;

// Also the bounding-box type of the whole layer.
struct _TBCollisionAABox {
    TBVector min;
    TBVector max;
};
using TBCollisionAABox = _TBCollisionAABox;

struct _TBCollisionBox {
    TBVector centre;
    TBQuaternion orientation;
    TBVector halfExtents;   // w not read
};
using TBCollisionBox = _TBCollisionBox;

struct _TBCollisionSphere {
    TBVector centre;
    float radius;
};
using TBCollisionSphere = _TBCollisionSphere;

// y from base.y to base.y + height, within the radius of the vertical line
// through the base point.
struct _TBCollisionAACylinder {
    TBVector base;
    float radius;
    float height;
};
using TBCollisionAACylinder = _TBCollisionAACylinder;

struct _TBCollisionCylinder {
    TBVector base;
    TBQuaternion orientation;
    float radius;
    float height;
};
using TBCollisionCylinder = _TBCollisionCylinder;

// Every point within the radius of the core from base to base + (0, length, 0).
struct _TBCollisionAACapsule {
    TBVector base;
    float radius;
    float length;
};
using TBCollisionAACapsule = _TBCollisionAACapsule;

struct _TBCollisionCapsule {
    TBVector base;
    TBQuaternion orientation;
    float radius;
    float length;
};
using TBCollisionCapsule = _TBCollisionCapsule;

// The base disc in the plane y = base.y, the apex at base + (0, height, 0).
struct _TBCollisionAACone {
    TBVector base;
    float radius;
    float height;
};
using TBCollisionAACone = _TBCollisionAACone;

struct _TBCollisionCone {
    TBVector base;
    TBQuaternion orientation;
    float radius;
    float height;
};
using TBCollisionCone = _TBCollisionCone;

// Triangles the owner keeps alive while the list is used; also the record of
// the Bounded Plane kind.
struct _TBCollisionTriangleList {
    int32_t count;
    float radius;   // 0 switches the list's sphere pre-check off
    _TBCollisionTriangle* triangles;
    _TBCollisionAABox* boxes;   // one per triangle, or null
    TBVector centre;            // x, y, z set by bcTriangleListSetBounds
    uint32_t listFlags;         // merged into the per-triangle request flags
};
using TBCollisionTriangleList = _TBCollisionTriangleList;

struct _TBCollision;

// The user kind's record; the simulation calls its functions.
struct _TBCollisionUser {
    void* userValue;
    // Fills the inertia matrix of the given mass.
    void (*massProperties)(void* userValue, float (*inertia)[4], float mass);
    // Non-zero when it set the centre of mass, the centre of geometry and the radius itself.
    int (*bounds)(void* userValue, float* centreOfMass, float* centreOfGeometry, float* radius);
    // The pair test of two bodies, one of them of the user kind.
    int (*test)(_TBBody* bodyA, _TBBody* bodyB, const float* motion, const float* motion2, const float* reference,
                int flags, _TBCollision* records, int capacity);
    // Non-zero when it filled the body's bounding box.
    int (*boundingBox)(_TBBody* body, _TBCollisionAABox* box);
};
using TBCollisionUser = _TBCollisionUser;

// ------------------------------------------------------ the collision record
// The mesh fields of one side of a contact: the mesh or sub-mesh whose
// triangle was hit, its index and (request flag 0x40) its user word.
struct _TBCollisionSide {
    const _TBCollisionMesh* mesh;
    int32_t triangle;
    uint32_t userWord;
};

enum : uint32_t {
    BCOLLISION_STARTEDINSIDE = 1,   // in the started-inside word; the simulation marks other bits
};

// One contact. Its normal points out of the second primitive: moving the
// first by depth along it separates the pair.
struct _TBCollision {
    float time;               // fraction of the motion at first touch
    float angle;              // circle-circle crossings of the 2D tests
    uint32_t startedInside;   // bit 0: a moving test found the pair overlapping
    TBVector point;           // contact point
    TBVector normal;
    TBVector position;   // the reference point at the time of contact
    float depth;
    _TBCollisionSide side[2];   // first and second primitive
};
using TBCollision = _TBCollision;

// Request flags: which fields a test writes, and how it reads the pair.
enum : int32_t {
    BCOLLREQ_TIME = 0x1,
    BCOLLREQ_POINT = 0x2,
    BCOLLREQ_NORMAL = 0x4,
    BCOLLREQ_POSITION = 0x8,
    BCOLLREQ_DEPTH = 0x10,
    BCOLLREQ_ANGLE = 0x20,
    BCOLLREQ_USERWORD = 0x40,
    BCOLLREQ_SOLID = 0x100,      // set by the dispatcher for a solid second kind
    BCOLLREQ_INVERTED = 0x200,   // the second primitive's inside is free space
    BCOLLREQ_UNNORMALISED = 0x400,
    BCOLLREQ_STOPINSIDE = 0x800,   // overlapping at the start: mark it and return 1 at once
    BCOLLREQ_ALLCONTACTS = 0x1000,
    BCOLLREQ_COPLANAR = 0x2000,    // skip the coplanarity check
    BCOLLREQ_TUBEONLY = 0x4000,    // a cylinder or cone without its end discs
    BCOLLREQ_MATERIALSHIFT = 24,   // bits 24 to 31: the current triangle's material byte
    BCOLLREQ_MATERIALMASK = int32_t(0xFF000000u),
};

// Within the material byte: a triangle's edges V0-V1, V1-V2 and V2-V0 that
// give no contacts, and a one-sided triangle.
enum : uint32_t {
    BCOLLREQ_NOEDGE01 = 0x10000000u,
    BCOLLREQ_NOEDGE12 = 0x20000000u,
    BCOLLREQ_NOEDGE20 = 0x40000000u,
    BCOLLREQ_ONESIDED = 0x80000000u,
};

// The pair-test signature: first and second primitive, the motion of the first
// relative to the second (or null), the second motion input (null everywhere
// in the system; non-null only makes a test a moving one), the reference point
// whose position at impact is reported (null: the first primitive's
// position), the request flags, the caller's records and their capacity (at
// least 1). Returns the number of records written, 0 for no contact.
using TBCollisionFunc = int (*)(const void* first, const void* second, const float* motion, const float* motion2,
                                const float* reference, int flags, _TBCollision* records, int capacity);

// The scratch records tests hand to inner tests whose records they never read.
extern _TBCollision bLastCollision[2];

// ---------------------------------------------------------------- tunables
extern float bcEpsilon;          // 0.002: coplanar, inside, parallel and on-boundary decisions
extern float bcSquaredEpsilon;   // 0.1: squared-distance tolerance of the segment-point and 2D tests
extern float bcMinimumMotion;    // 0.0002: a motion below it on x, y and z counts as none
extern float bcMinimumSize;      // 0.00001: smallest sphere, segment or motion component tested as such
extern TBVector defaultNormal;   // 0, 0, 1, 1: the normal when no direction can be computed
