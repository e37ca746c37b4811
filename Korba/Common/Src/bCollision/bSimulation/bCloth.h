// Cloth: a system (kind 3) of a grid of sphere bodies, rows + 1 by
// columns + 1, held together by springs, drawn as a serpentine triangle
// strip of vertices on each side or as a patch through the grid's points.
//
// The body of row r and column c is body r * (columns + 1) + c of the
// system's body array. The creator makes the bodies, the springs along the
// grid's edges (and across its quads when asked), the strip and, for a cloth
// that collides as a surface, one more body carrying the whole grid as a
// triangle list: its contacts are handed on to the three grid bodies of the
// triangle hit. Every simulation step rebuilds that list, recomputes the
// bodies' normals and applies the air's drag and pressure along them; before
// drawing the strip or patch takes the bodies' positions.
//
// Colouring writes one colour into every drawn vertex and patch control
// point; texturing gives the two sides their textures; drawing picks the
// cloth's render pass from its translucency and draws the strip (both sides
// with opposite culling) or the patch.
#pragma once
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSystem.h"

struct _TBPatch;
struct _TBPatchControlVertex;
struct _TBPrimVertex;
struct _TBTexture;

struct _TBSimulation;
struct _TBSimulationContact;

// Cloth flags.
enum : uint32_t {
    BCLOTH_SHEAR = 0x1,          // one diagonal spring a quad, alternating
    BCLOTH_SHEARBOTH = 0x2,      // both diagonals of every quad
    BCLOTH_SINGLESIDED = 0x4,    // no back vertices
    BCLOTH_AIRNONORMAL = 0x8,    // the air models: see bClothApplyAirResistance
    BCLOTH_AIRFULL = 0x10,
    BCLOTH_EXCLUSION = 0x20,     // grid bodies skip bodies of their exclusion id
    BCLOTH_TRIANGLELIST = 0x40,  // collides as one triangle-list body
    BCLOTH_FASTSPRINGS = 0x80,   // fast springs in place of spring joints
    BCLOTH_TRANSLUCENT = 0x100,  // drawn in the translucent pass
    BCLOTH_PATCHBEZIER = 0x200,
    BCLOTH_PATCHBSPLINE = 0x400,
    BCLOTH_PATCH = 0x600,        // drawn as a patch
};

struct _TBCloth : _TBSimulationSystem {
    _TBCollisionSphere bodyPrimitive;      // shared by every grid body
    _TBCollisionGeometry bodyGeometry;
    _TBCollisionTriangleList triangleList;
    _TBCollisionGeometry triangleListGeometry;
    int32_t rows;
    int32_t columns;
    _TBPrimVertex* frontVertices;   // one a strip entry
    _TBPrimVertex* backVertices;    // null for a single-sided cloth
    int32_t vertexCount;
    int32_t* stripIndices;          // the body of each strip entry
    _TBTexture* frontTexture;
    _TBTexture* backTexture;
    _TBBody* triangleListBody;
    void* clothUserData;
    TBVector* normals;              // one a grid body, or null
    uint32_t clothFlags;            // BCLOTH_ and the creation flags
    float normalDrag;
    float tangentialDrag;
    float pressure;
    int32_t patchSubdivisions;
    _TBPatch* patch;
    _TBPatchControlVertex* patchControls;   // (rows + 1) * (columns + 1)
};
using TBCloth = _TBCloth;

// A cloth (a caller's record, or a new one when null) of the size, rows by
// columns of quads, centred on the position and turned by the orientation
// (null: none), of the total mass; null for fewer than one row or column,
// counts its arrays cannot hold, or a failed allocation.
_TBCloth* bcClothCreate(_TBCloth* cloth, float width, float height, int rows, int columns, float radius, float mass,
                        int material, const float* position, const float* orientation, int flags, void* user);
// The creation steps: the grid bodies, the springs, the strip and its
// normals, the patch.
void bClothCreateBodies(_TBCloth* cloth, float dx, float dy, float radius, float bodyMass, int material,
                        const float* position, const float* orientation);
void bClothCreateJoints(_TBCloth* cloth, float dx, float dy, int shearA, int shearB);
void bClothInitVerts(_TBCloth* cloth, int bodyCount, const float* orientation);
void bClothInitPatch(_TBCloth* cloth);
// Rewrites the triangle list from the bodies' next positions, with its
// normals and bounds.
void bClothUpdateTriList(_TBCloth* cloth);
// Copies the bodies' positions into the strip (with its normals) or the patch.
void bcClothPreRender(_TBCloth* cloth);
// The triangle-list body's contact callback: hands each contact to the
// corner bodies of its triangle, then drops the contacts; returns 1.
int bClothTriListContactCallback(_TBSimulation* simulation, _TBBody* body, _TBBody* other,
                                 _TBSimulationContact* contact, int count);

// The grid body of the row and column (each from 0 to the count of cells),
// or null outside the grid.
_TBBody* bcClothGetBody(_TBCloth* cloth, int row, int column);
// Colours every front and back vertex and patch control point; alpha 126 or
// less makes the cloth translucent, above that opaque.
void bcClothSetColour(_TBCloth* cloth, int red, int green, int blue, int alpha);
// Gives the sides their textures (a patch takes the front one).
void bcClothSetTexture(_TBCloth* cloth, _TBTexture* front, _TBTexture* back);
// Draws the cloth in its pass (pass flag 4 translucent, 1 opaque) with the
// matrix (null: the identity) as the object matrix.
void bcClothDraw(_TBCloth* cloth, const float matrix[4][4], int passFlags, int, int);
