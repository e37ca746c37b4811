// Meshes: the rigid geometry of an actor's nodes and its drawing.
//
// A node of a mesh kind carries a mesh record, split into batches that share
// one or two textures (found by name CRC in the actor's package when the
// actor loads), each batch into primitives. The batches are grouped by render
// pass: solid, then colour key, then alpha. A vertex-buffer mesh draws its
// primitives from its vertices, wrapped in a vertex buffer; a
// display-list mesh has arrays of positions, normals, texture coordinates
// and colours and a display list with one segment per primitive; a type-4
// mesh calls one whole display list whose texture commands name textures
// through a table of handles made at load. Vertex data and arrays are copied
// out of the image in host order; display lists are read where they lie.
//
// baDrawActorInstance walks the node instances and, for every mesh node,
// sets the object matrix and draws the mesh once per render-mode slot of the
// instance (bActorShader.h) and per pass asked for, through one of six batch
// drawers chosen by texture count and by whether any primitive repeats its
// texture (wrap states then change per primitive). The drawing state here
// (bMeshAt, bDLSegmentAt, the primitive drawer) is valid during one bDrawMesh.
#pragma once
#include <cstdint>

#include "bActor/bActorFile.h"
#include "bActor/bActorTypes.h"
#include "bMaths/bMathsTypes.h"

struct _TBTexture;
struct _TBVertexBuffer;
struct _TBPatch;

struct _TBMeshBatch {
    uint32_t primCount;       // consecutive in the primitive table
    _TBTexture* texture[2];   // null where the file names none or it is not loaded
    uint32_t flags;           // BMESHBATCH_
};
enum : uint32_t {
    BMESHBATCH_CLAMPED = 0x1,   // no primitive of the batch repeats its texture
};

struct _TBMeshPrim {
    uint8_t code;    // primitive code + 1
    uint8_t wrap;    // 0x1 repeat in S, 0x2 repeat in T
    uint16_t count;  // vertices
};

struct TBMeshSegment {
    uint32_t offset;   // from the display list's start
    uint32_t size;
};

// Solid, colour-key and alpha passes.
enum : int { BMESHPASS_SOLID = 0, BMESHPASS_COLOURKEY = 1, BMESHPASS_ALPHA = 2, BMESHPASSES = 3 };

struct _TBMesh {
    uint32_t vertexCount;
    _TBVertexBuffer* vertexBuffer;   // vertex-buffer meshes; null when none could be made
    uint8_t* vertexData;             // the mesh's copy in host order
    int32_t batchCount;
    _TBMeshBatch* batches;
    _TBMeshPrim* prims;
    int32_t passBatches[BMESHPASSES];
    int32_t passFirstPrim[BMESHPASSES];   // 0 for the solid pass
    int32_t passStart[BMESHPASSES];       // first vertex, or first segment; 0 for the solid pass
    uint8_t* links[3];                    // kept for the mesh's users, not read by the drawing
    uint32_t flags;                       // BMESHFLAG_
    // display-list meshes: the arrays (the mesh's copies, floats in host
    // order) and the list in the image
    float* positions;
    int8_t* normals;
    float* texCoords;
    uint8_t* colours;                     // null for none
    uint8_t* displayList;
    uint32_t displayListSize;
    uint8_t* table;                       // in the image: the segment or texture patch entries
    TBMeshSegment* segments;              // one per primitive
    // type 4: the texture each handle of the list names, two per batch
    _TBTexture** handles;
    uint32_t handleCount;
    uint32_t primCount, segmentCount;     // as far as the passes reach
};
using TBMesh = _TBMesh;

struct _TBPatchHeader {
    uint32_t count;
    _TBPatch* patches;
};

// A batch drawer: draws `count` batches from `batches` with their primitives
// from `prims`, vertices from `first` on.
using TBMeshBatchDrawer = void (*)(_TBActorInstance* instance, unsigned int count, _TBMeshBatch* batches,
                                   _TBMeshPrim* prims, int first, int alphaPass, _TBVertexBuffer* vertices);

// ---------------------------------------------------------- drawing state
extern const TBMeshBatchDrawer drawFuncLUT[6];   // by 2 x texture count + complex
extern TBMeshBatchDrawer bMeshDrawUserCallback;  // replaces the table when set
extern _TBMesh* bMeshAt;
extern int bDLSegmentAt;
extern uint64_t bNoofMeshActorsDrawn;
extern int bGCLightMapTextureFixEnabled;

// ---------------------------------------------------------- life
// Starts the drawing side: the primitive drawers; 1.
int bInitActorPlatformSpecific();
void bShutdownActorPlatformSpecific();

// Checks a mesh record of a node of `nodeType` in the image against the
// image and the actor's vertex type; null when it is sound, else the reason.
const char* bScanMesh(const uint8_t* image, uint32_t size, uint32_t mesh, uint8_t nodeType, uint8_t vertexType);
// Checks a display list's commands: draws in the vertex type's layouts with
// every index below the vertex count, texture handles below `handles` (none
// allowed when 0); null when sound, else the reason.
const char* bScanDisplayListCommands(const uint8_t* list, uint32_t size, uint8_t vertexType, uint32_t vertexCount,
                                     uint32_t handles);
// Checks a patch header in the image; null when it is sound, else the reason.
const char* bScanPatchHeader(const uint8_t* image, uint32_t size, uint32_t header);

// Builds the mesh of a node of type 2, 5 or 6 from its record in the image.
void bFixupMesh(uint8_t* image, _TBActorNode* node, _TBActor* actor);
// Builds the mesh of a node of type 4 and its table of texture handles.
void bFixupAsyncMesh(_TBMesh* mesh, uint8_t* image, _TBActor* actor);
// Builds the patches of a patch header in the image and marks the actor as
// having a solid pass; the native header, or null when out of memory.
_TBPatchHeader* bFixupPatchMesh(uint8_t* image, const uint8_t* header, _TBActor* actor);
// The part shared by every mesh kind (`async` for a type-4 mesh, whose table
// holds texture patches); the mesh, or null when out of memory.
_TBMesh* bFixupMeshData(uint8_t* image, const uint8_t* record, _TBActor* actor, bool async);
// Frees a node's patches, vertex buffer and mesh record.
void bDeleteMesh(_TBActorNode* node);
// Frees a type-4 node's patches and mesh record.
void bDeleteAsyncMesh(_TBActorNode* node);
// Frees a node's patches.
void bDeletePatches(_TBActorNode* node);
// Frees the patches of a native patch header and the header; null is ignored.
void bDeletePatchHeader(_TBPatchHeader* header);

// ---------------------------------------------------------- drawing
// Draws the instance in the passes asked for: 1 solid, 2 colour key, 4 alpha.
void baDrawActorInstance(_TBActorInstance* instance, int passes);
// Draws a ring of node instances and their descendants; the nodes drawn.
int bSetupActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance, int passes);
// Draws a mesh with the current object matrix in every slot of the instance.
void bDrawMesh(_TBMesh* mesh, _TBActorInstance* instance, int passes, _TBActorNodeInstance* node);
// The primitive drawer of display-list meshes: calls the next segment of
// bMeshAt (the arguments are not read).
void bDrawPrimitiveDL(unsigned int code, _TBVertexBuffer* vertices, int first, int count);

// The batch drawers of the table and the type-4 drawer.
void DrawMeshBatches_NoTextureNotComplex(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                                         _TBVertexBuffer*);
void DrawMeshBatches_Texture1NotComplex(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                                        _TBVertexBuffer*);
void DrawMeshBatches_Texture1Complex(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                                     _TBVertexBuffer*);
void DrawMeshBatches_Texture1and2NotComplex(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                                            _TBVertexBuffer*);
void DrawMeshBatches_Texture1and2Complex(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                                         _TBVertexBuffer*);
void DrawMeshBatches_Async(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int,
                           _TBVertexBuffer*);

// ---------------------------------------------------------- frames
// Sets the frame of every animated texture of the actor's meshes; 1 when one
// was set.
int baSetActorTextureFrames(_TBActor* actor, int frame);
// The same by time, in milliseconds.
int baSetActorTextureFramesByTime(_TBActor* actor, int time);
// Sets the frame (or the frame at a time) of a texture with more than one
// frame; 1 when it has them, 0 for none or a still texture.
int bSetAnimatedTextureFrame(_TBTexture* texture, int value, bool byTime);

// ---------------------------------------------------------- matrices
// Writes a skin bone's palette entry (bind matrix x node matrix, transposed
// to three rows) for the instance; the entry's index.
int bSetMatrixPaletteEntry(_TBActorInstance* instance, _TBActorNodeInstance* node);
// dst[i][j] = sum over k of b[j][k] x a[k][i], for `rows` rows of four.
void bMatMultiplyTranspose(float* dst, const float (*a)[4], const float (*b)[4], int rows);
// The inverse of m's upper-left 3 x 3 block into `normal` (and, when given,
// `out` with a zero fourth column); 1, or 0 for a singular or ill-conditioned
// block, writing nothing.
int bmMatInverseGCNorm(float (*normal)[3], float (*out)[4], const float (*m)[4]);
