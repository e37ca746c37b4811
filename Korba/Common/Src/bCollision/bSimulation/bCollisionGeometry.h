// Collision geometry: the shape of a rigid body with its mass properties. A
// geometry wraps one primitive record (bCollisionTypes.h) or, for the
// combined kind, a ring of child geometries with their placements. Creating
// one finds the primitive's centre of mass, rewrites the primitive so that it
// is stored relative to that point, and stores the inertia tensor about it.
// Geometries are shared: every body and every combined parent that uses one
// counts in its useCount, and a geometry is deleted only when none does.
//
// A body places its geometry in the world through a world copy: a second
// primitive record of the same kind that the body owns and rewrites whenever
// it moves (bBody.h). This file makes, initialises and frees those copies.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"

struct _TBCollisionGeometry;
struct _TBCollisionGeometrySlot;

// A pointer to a primitive record, by kind.
union _UBGeometryType {
    void* data;
    _TBCollisionPoint* point;
    _TBCollisionLine* line;
    _TBCollisionTriangle* triangle;
    _TBCollisionPlane* plane;
    _TBCollisionTriangleList* triangleList;   // also the bounded plane
    _TBCollisionMesh* mesh;
    _TBCollisionAACylinder* aaCylinder;
    _TBCollisionCylinder* cylinder;
    _TBCollisionAABox* aaBox;
    _TBCollisionBox* box;
    _TBCollisionSphere* sphere;
    _TBCollisionAACapsule* aaCapsule;
    _TBCollisionCapsule* capsule;
    _TBCollisionAACone* aaCone;
    _TBCollisionCone* cone;
    _TBCollisionUser* user;
    _TBCollisionGeometrySlot* slots;   // a combined geometry: its children's placements
    _UBGeometryType* children;         // a combined world copy: its children's copies, in ring order
};
using UBGeometryType = _UBGeometryType;

// Geometry flags.
enum : uint32_t {
    BCOLGEOMFLAG_DELETEDATAWITHGEOM = 0x1,     // deleting the geometry frees its primitive
    BCOLGEOMFLAG_DELETEATTACHEDGEOMS = 0x2,    // deleting a combined geometry deletes its children
    BCOLGEOMFLAG_MAKECOPYOFDATA = 0x4,         // creation works on a heap copy of the primitive
    BCOLGEOMFLAG_MOICONSTANT = 0x8,            // the tensor is a multiple of the identity
    BCOLGEOMFLAG_MOIVECTOR = 0x10,             // the tensor is diagonal, packed into its first row
    BCOLGEOMFLAG_NOTANIMATED = 0x20,           // a mesh the simulation does not treat as animated
    BCOLGEOMFLAG_DELETED = 0x40000000,         // a caller's record has been deleted
    BCOLGEOMFLAG_CALLERMEMORY = 0x80000000,    // the record belongs to the caller
};

// Where a child sits in a combined geometry: its position relative to the
// combined centre of mass (w = 1) and its orientation.
struct _TBCollisionGeometrySlot {
    TBVector position;
    TBQuaternion orientation;
};
using TBCollisionGeometrySlot = _TBCollisionGeometrySlot;

struct _TBCollisionGeometry {
    EBBodyType type;
    _UBGeometryType data;   // relative to centreOfRotation; null for no collision and always collide
    void* userData;
    float radius;                 // bounding radius about the centre of mass
    TBVector centreOfGeometry;    // centre of the bounding sphere
    TBVector centreOfMass;
    TBVector centreOfRotation;    // always equal to centreOfMass
    // About the centre of mass, upper 3x3 used. Packed (MOIVECTOR): the
    // first row holds the three moments, the diagonal holds them too.
    TBMatrix momentOfInertia;
    TBMatrix inverseMomentOfInertia;   // packed the same way
    float mass;
    float inverseMass;   // 0 for no mass
    _TBCollisionGeometry* prev;   // siblings in a combined parent's ring
    _TBCollisionGeometry* next;   // a combined geometry: the ring's head record
    float volume;
    uint32_t flags;   // BCOLGEOMFLAG_
    int32_t useCount;   // bodies and combined parents using it
    float minMomentOfInertia;
};
using TBCollisionGeometry = _TBCollisionGeometry;

// -------------------------------------------------------------- geometries
// Makes a geometry of the kind over the primitive (rewritten in place to be
// relative to its centre of mass, or copied first with MAKECOPYOFDATA);
// fills a caller's record (marked as the caller's) or a new one. Returns the
// geometry, or null for a kind outside 0 to 28, the combined kind (made by
// bcCollisionGeometryAttach) or a failed allocation.
_TBCollisionGeometry* bcCollisionGeometryCreate(_TBCollisionGeometry* geom, EBBodyType type, void* primitive,
                                                float mass, void* userData, int flags);
// Frees the geometry (a caller's record is marked deleted instead): a
// combined one its placements and, with DELETEATTACHEDGEOMS, its children;
// another kind its primitive with DELETEDATAWITHGEOM. A geometry that a body
// or a combined parent still uses is kept, with a message.
void bcCollisionGeometryDelete(_TBCollisionGeometry* geom, int unused);
// Attaches a child at a position (null: its centre of mass) and orientation
// (null: none) to a combined parent, or to a new one of maxChildren slots
// when parent is null; a parent of another kind is first wrapped as the new
// combined geometry's first child. Returns the combined geometry, or null
// (nothing changed) when the child would not fit, is combined itself or
// already attached, the combined parent is in use by a body, or an
// allocation failed.
_TBCollisionGeometry* bcCollisionGeometryAttach(_TBCollisionGeometry* parent, _TBCollisionGeometry* child,
                                                const float* position, const float* orientation, int maxChildren);
// A combined geometry of count spheres along a solid capsule (count 0: as
// many as fit, overlapping); with deleteOld the capsule geometry is deleted.
// Null when the geometry is no solid capsule, the count cannot be made, or
// an allocation failed.
_TBCollisionGeometry* bCollisionGeometryReplaceCapsuleWithSpheres(_TBCollisionGeometry* geom, int count,
                                                                  int deleteOld);

// ----------------------------------------------------------------- inertia
// Stores a tensor about the centre of mass with its inverse, its packing
// flags and its smallest moment.
void bcCollisionGeometrySetMomentOfInertia(_TBCollisionGeometry* geom, const float (*inertia)[4]);
// Copies the tensor out as a plain matrix (a packed first row unpacked).
void bcCollisionGeometryGetMomentOfInertia(const _TBCollisionGeometry* geom, float (*inertia)[4]);

// ------------------------------------------------------ radius and volume
// Recomputes the bounding radius (and, for triangle lists and combined
// geometries, the centres it depends on).
void bCollisionGeometryUpdateRadius(_TBCollisionGeometry* geom);
// Recomputes the volume.
void bCollisionGeometryUpdateVolume(_TBCollisionGeometry* geom);

// -------------------------------------------------------------- scaling
// Scales a primitive record in place about its own origin; returns 0 (with
// a message, nothing changed) for the kinds that cannot be scaled, else 1.
int bCollisionDataScale(_UBGeometryType primitive, EBBodyType type, float scale);

// ------------------------------------------------------------ world copies
// The record a body places the geometry's primitive into: `memory` when
// given (a single-block body's), else a new one; a combined geometry gets an
// array of its children's copies. Kinds that are never moved share the
// geometry's own record; no collision and always collide have none. Null for
// an unsupported kind or a failed allocation.
_UBGeometryType bBodyCreateWorldCollisionGeometry(void* memory, _TBCollisionGeometry* geom);
// Copies into the world copy what does not change with placement; a mesh
// copy takes the whole mesh record and the source mesh goes back to the
// origin.
void bBodyInitWorldCollisionGeometry(_TBCollisionGeometry* geom, _UBGeometryType world);
// Frees a world copy made by bBodyCreateWorldCollisionGeometry without memory.
void bBodyDeleteWorldCollisionGeometry(_TBCollisionGeometry* geom, _UBGeometryType world);
