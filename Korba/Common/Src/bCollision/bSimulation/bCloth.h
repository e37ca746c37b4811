// Cloth: a system (kind 3) of a grid of sphere bodies, rows + 1 by
// columns + 1, held together by springs, drawn as a serpentine triangle
// strip of vertices on each side or as a patch through the grid's points.
//
// The body of row r and column c is body r * (columns + 1) + c of the
// system's body array. Colouring writes one colour into every drawn vertex
// and patch control point; texturing gives the two sides their textures;
// drawing picks the cloth's render pass from its translucency and draws the
// strip (both sides with opposite culling) or the patch.
#pragma once
#include "bCollision/bCollisionTypes.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSystem.h"

struct _TBPatch;
struct _TBPatchControlVertex;
struct _TBPrimVertex;
struct _TBTexture;

// Cloth flags.
enum : uint32_t {
    BCLOTH_SINGLESIDED = 0x4,    // no back vertices
    BCLOTH_TRANSLUCENT = 0x100,  // drawn in the translucent pass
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
