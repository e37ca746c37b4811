// The kind tables, the scratch records and the tunables.
#include "bCollision/bCollisionTypes.h"

#include <cstddef>

#include "bCollision/bCollisionMesh.h"

// Entries are placed by EBBodyType value; a kind added without its name here would leave a null
// pointer at the end.
const char* const bSimBodyNameType[BBODYTYPE_COUNT] = {
    "Point",
    "Line",
    "Triangle",
    "Plane",
    "Bounded Plane",
    "Mesh",
    "AACylinder",
    "AACylinder shell",
    "Cylinder",
    "Cylinder shell",
    "AABox",
    "AABox shell",
    "Box",
    "Box shell",
    "Sphere",
    "Sphere shell",
    "AACapsule",
    "AACapsule shell",
    "Capsule",
    "Capsule shell",
    "Combined",
    "Triangle list",
    "AACone",
    "AACone shell",
    "Cone",
    "Cone shell",
    "User coll type",
    "No collision",
    "Always collide",
};

// Indexed by EBBodyType. The two numberings drift apart once shells fold: Sphere (14) and Sphere
// shell (15) both give 10. A missing entry would read as 0, which is BCOLLUNIQUE_POINT.
const int32_t bUniqueCollisionTypes[BBODYTYPE_COUNT] = {
    BCOLLUNIQUE_POINT,         BCOLLUNIQUE_LINE,         BCOLLUNIQUE_TRIANGLE,   BCOLLUNIQUE_PLANE,
    BCOLLUNIQUE_BOUNDEDPLANE,  BCOLLUNIQUE_MESH,         BCOLLUNIQUE_AACYLINDER, BCOLLUNIQUE_AACYLINDER,
    BCOLLUNIQUE_CYLINDER,      BCOLLUNIQUE_CYLINDER,     BCOLLUNIQUE_AABOX,      BCOLLUNIQUE_AABOX,
    BCOLLUNIQUE_BOX,           BCOLLUNIQUE_BOX,          BCOLLUNIQUE_SPHERE,     BCOLLUNIQUE_SPHERE,
    BCOLLUNIQUE_AACAPSULE,     BCOLLUNIQUE_AACAPSULE,    BCOLLUNIQUE_CAPSULE,    BCOLLUNIQUE_CAPSULE,
    BCOLLUNIQUE_COMBINED,      BCOLLUNIQUE_TRIANGLELIST, BCOLLUNIQUE_AACONE,     BCOLLUNIQUE_AACONE,
    BCOLLUNIQUE_CONE,          BCOLLUNIQUE_CONE,         BCOLLUNIQUE_USER,       BCOLLUNIQUE_NOCOLLISION,
    BCOLLUNIQUE_ALWAYSCOLLIDE,
};

// A mesh copy takes the mesh record without the words only world copies have.
const int32_t bColSizeList[BCOLLUNIQUE_COUNT] = {
    sizeof(_TBCollisionPoint),
    sizeof(_TBCollisionLine),
    sizeof(_TBCollisionTriangle),
    sizeof(_TBCollisionPlane),
    sizeof(_TBCollisionTriangleList),
    offsetof(_TBCollisionMesh, source),
    sizeof(_TBCollisionAACylinder),
    sizeof(_TBCollisionCylinder),
    sizeof(_TBCollisionAABox),
    sizeof(_TBCollisionBox),
    sizeof(_TBCollisionSphere),
    sizeof(_TBCollisionAACapsule),
    sizeof(_TBCollisionCapsule),
    -1,
    sizeof(_TBCollisionTriangleList),
    sizeof(_TBCollisionAACone),
    sizeof(_TBCollisionCone),
    -1,
    0,
    0,
};

// Ask this before folding to the unique kind, which no longer tells a solid from its shell.
bool bcIsSolidKind(EBBodyType kind)
{
    switch (kind) {
    case BBODYTYPE_AACYLINDER:
    case BBODYTYPE_CYLINDER:
    case BBODYTYPE_AABOX:
    case BBODYTYPE_BOX:
    case BBODYTYPE_SPHERE:
    case BBODYTYPE_AACAPSULE:
    case BBODYTYPE_CAPSULE:
    case BBODYTYPE_AACONE:
    case BBODYTYPE_CONE:
        return true;
    // Shells land here, and so do kinds such as Mesh, Plane and Combined.
    default:
        return false;
    }
}

// Shared, writable storage: its contents last only until the next test that uses it as scratch.
_TBCollision bLastCollision[2];

float bcEpsilon = 0.002f;
// Set independently of bcEpsilon, whose square would be 0.000004; changing one does not adjust the
// other.
float bcSquaredEpsilon = 0.1f;
// The collision space compares with >=, so a component equal to this value already counts as
// motion.
float bcMinimumMotion = 0.0002f;
float bcMinimumSize = 0.00001f;
TBVector defaultNormal = {0.0f, 0.0f, 1.0f, 1.0f};
