// Soft skins: one skin for the whole model, its vertices weighted to up to
// three bones (the actor's nodes of type 1, each with a palette entry per
// instance).
//
// The skin record of the actor header is read by fields into a native
// _TBSoftSkin at load. It is cut into batches (one or two textures) and
// primitives that name at most ten bones, grouped by pass like a mesh's. A
// vertex-buffer skin holds blended vertices (_TBBlendedPrimVertex) whose slot
// bytes pick a bone of their primitive's list; a display-list skin holds the
// arrays its display lists read (positions, byte normals, texture coordinates,
// colours) with one list segment per primitive, and the CPU's source records
// (unskinned position or normal, palette indices, weights).
//
// A draw skins either on the graphics hardware (per primitive, the bones'
// prebuilt records are loaded into the ten indexed matrix slots 0, 3 ... 27)
// or on the CPU (positions and normals blended through the palette and written
// into the arrays or vertices the hardware then reads through the view
// matrix alone). The CPU path is taken when forced, for any patch header, for
// more than one weight unless hardware skinning is forced, and for render
// modes (outline, shell) that push the positions out along the normals. The
// arrays are shared by every instance of an actor; skin flag 0x20 remembers
// that the CPU wrote them, so that the next hardware draw first restores
// the bind pose from the source records.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

struct _TBTexture;
struct _TBVertexBuffer;
struct _TBBlendedPrimVertex;
struct _TBPatchHeader;
struct TBMeshSegment;

struct _TBSoftSkinBatch {
    uint32_t primCount;
    _TBTexture* texture[2];   // null where none is named or loaded
};

constexpr int BSOFTSKIN_MAXBONES = 10;

struct _TBSoftSkinPrim {
    uint8_t code;        // primitive code + 1; 8: the skin's next patch (CPU-skinned vertex-buffer skins)
    uint8_t flags;       // BSKINPRIM_
    uint16_t count;      // vertices
    uint8_t boneCount;   // at most ten
    uint8_t bones[BSOFTSKIN_MAXBONES];   // palette indices; bone k goes into matrix slot 3k
};

enum : uint8_t {
    BSKINPRIM_REPEATS = 0x1,
    BSKINPRIM_REPEATT = 0x2,
    BSKINPRIM_MARKED = 0x4,      // skipped by render modes that skip marked primitives
    BSKINPRIM_NOTDRAWN = 0x80,   // set at load: a bone list or slot byte the skin cannot draw
};

// A CPU source record of a display-list skin in host order: the unskinned
// position or normal, the palette indices and weights (one weight: 1).
struct TBSoftSkinSource {
    float value[3];
    uint8_t bone[3];
    float weight[3];
};

// Skin flags.
enum : uint32_t {
    BSKINFLAG_CLAMPED = 0x1,          // the fix-up's: no primitive seen repeating its texture yet
    BSKINFLAG_DISPLAYLIST = 0x2,
    BSKINFLAG_SHADERLIST = 0x4,       // a display-list skin the shaders can still recolour
    BSKINFLAG_HARDWAREENVMAP = 0x8,   // environment maps keep hardware skinning: a texture matrix per bone
    BSKINFLAG_SHORTSOURCES = 0x10,    // single-weight source records are 16 bytes
    BSKINFLAG_CPUWRITTEN = 0x20,      // the CPU overwrote the shared positions and normals
    BSKINFLAG_CPUPOSITIONS = 0x40,    // positions CPU-skinned during this draw
    BSKINFLAG_CPUNORMALS = 0x80,      // normals CPU-skinned during this draw
    BSKINFLAG_EXTRUDED = 0x100,       // positions pushed out along their normals
};

// Actor flags the skin fix-up sets.
enum : uint32_t {
    BACTORFLAG_NOTEXTURE2 = 0x10,
    BACTORFLAG_NOTEXTURE = 0x200,
    BACTORFLAG_COMPLEX = 0x400,
    BACTORFLAG_ONETEXTURE1 = 0x800,
    BACTORFLAG_ONETEXTURE2 = 0x1000,
};

struct _TBSoftSkin {
    uint32_t vertexCount;              // vertex-buffer skins
    _TBVertexBuffer* vertexBuffer;     // vertex-buffer skins; null when none could be made
    _TBBlendedPrimVertex* vertices;    // its vertices in host order
    int32_t batchCount;
    _TBSoftSkinBatch* batches;
    _TBSoftSkinPrim* prims;
    uint32_t primCount;                // as far as the passes reach
    int32_t passBatches[3];            // solid, colour key, alpha
    int32_t passFirstPrim[3];
    int32_t passStart[3];              // first vertex, or first segment
    uint8_t weights;                   // per vertex: 1, 2 or 3
    uint32_t flags;                    // BSKINFLAG_
    // display-list skins
    TBMeshSegment* segments;           // one per primitive
    uint32_t segmentCount;
    uint8_t* displayList;              // in the image
    float* positions;                  // three floats a vertex
    int8_t* normals;                   // three bytes, 64 = 1.0
    float* texCoords;
    uint8_t* colours;                  // null for none
    uint32_t positionCount, normalCount;
    TBSoftSkinSource* positionSources;
    TBSoftSkinSource* normalSources;
    _TBMorphHeader* morph;             // the skin's morph-target record, or null
    _TBPatchHeader* patches;           // the skin's patches, or null
};
using TBSoftSkin = _TBSoftSkin;

// The instance's skinning work: the palette (48 bytes an entry in the first
// 64 x bones bytes), then a hardware record per bone.
struct TBSkinBoneRecord {
    float position[3][4];   // view x bone
    float normal[3][3];
    float texture[3][4];
};
static_assert(sizeof(TBSkinBoneRecord) == 132);
constexpr uint32_t BSKINWORK_PALETTE = 64;

struct _TSoftSkinRenderModeState {
    int32_t texture1, texture2, skipMarked, normals, cpu;
};

// A drawer of a skin's batches.
using TBSoftSkinDrawer = void (*)(_TBActorInstance* instance, _TSoftSkinRenderModeState* state, unsigned int count,
                                  _TBSoftSkinBatch* batches, _TBSoftSkinPrim* prims, int start, int alphaPass,
                                  _TBVertexBuffer* vertices);
using TBSkinPrimLoader = void (*)(_TBActorInstance* instance, _TBSoftSkinPrim* prim);

extern const TBSoftSkinDrawer drawSkinFuncLUT[6];
extern const TBSoftSkinDrawer drawSkinFuncDLIndexedLUT[6];
extern TBSoftSkinDrawer bSoftSkinDrawUserCallback;   // replaces the tables when set
extern int bForceCPUSkinning;
extern int bForceHardSkinning;
extern uint64_t bNoofSkinnedActorsDrawn;
// The unskinned positions and normals of one primitive while the CPU skins a
// vertex-buffer skin.
extern float actorVertexStore[65536][6];

// Checks the skin record of an actor image (the header lies inside); null
// when sound, else the reason.
const char* bScanSoftSkin(const uint8_t* image, uint32_t size);
// The vertices a morph record of the skin may name (of a checked record):
// blended vertices, or the arrays and source records of a display-list skin.
uint32_t bSoftSkinMorphVertices(const uint8_t* image);
// Builds the actor's soft skin from the record in its header.
void bFixupSoftSkin(_TBActor* actor);
// Frees the skin's patches, vertex buffer and records.
void bDeleteSoftSkin(_TBActor* actor);
// Draws a soft-skinned instance in the passes asked for (1 solid, 2 colour key, 4 alpha).
void bDrawSoftSkin(_TBActorInstance* instance, int passes);
// The flags of the actor's soft skin; 0 without one.
uint32_t bSoftSkinFlags(const _TBActor* actor);
// Sets the frame of the skin's animated textures (by time when asked); 1 when
// one was set.
int bSetSoftSkinTextureFrames(_TBActor* actor, int frameOrTime, int byTime);

// ------------------------------------------------------------- drawing
// Chooses the path of a display-list skin for the render mode's state: the
// per-primitive matrix loader of the hardware path, or null after skinning
// on the CPU; whether it skinned on the CPU and needed normals.
TBSkinPrimLoader DLIndexed_PickSkinningFunc(_TBActorInstance* instance, _TSoftSkinRenderModeState* state, int* cpu,
                                            int* normals);
// Loads the primitive's bones into matrix slots 3k (and, for environment
// maps, texture matrix slots 30 + 3k).
void skinDLIndexed(_TBActorInstance* instance, _TBSoftSkinPrim* prim);
void skinDLEnvMap(_TBActorInstance* instance, _TBSoftSkinPrim* prim);
// CPU skinning of a display-list skin with one, two or three weights.
void skinDLIndexed1CPU(_TBActorInstance* instance, int normals, int extrude);
void skinDLIndexed2CPU(_TBActorInstance* instance, int normals, int extrude);
void skinDLIndexed3CPU(_TBActorInstance* instance, int normals, int extrude);
void skinDLIndexed1CPUVerts(_TBActorInstance* instance);
void skinDLIndexed1CPUNormals(_TBActorInstance* instance);
void skinDLIndexed2CPUVerts(_TBActorInstance* instance);
void skinDLIndexed2CPUNormals(_TBActorInstance* instance);
void skinDLIndexed3CPUVerts(_TBActorInstance* instance);
void skinDLIndexed3CPUNormals(_TBActorInstance* instance);
// Writes the bind pose back into the arrays from the source records.
void DLCopyIndexedVerts(_TBActorInstance* instance);

void DrawSoftSkinBatches_DLIndexed_NoTextureNotComplex(_TBActorInstance*, _TSoftSkinRenderModeState*, unsigned int,
                                                       _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int,
                                                       _TBVertexBuffer*);
void DrawSoftSkinBatches_DLIndexed_Texture1NotComplex(_TBActorInstance*, _TSoftSkinRenderModeState*, unsigned int,
                                                      _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int,
                                                      _TBVertexBuffer*);
void DrawSoftSkinBatches_DLIndexed_Texture1Complex(_TBActorInstance*, _TSoftSkinRenderModeState*, unsigned int,
                                                   _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int, _TBVertexBuffer*);
void DrawSoftSkinBatches_DLIndexed_Texture1and2NotComplex(_TBActorInstance*, _TSoftSkinRenderModeState*,
                                                          unsigned int, _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int,
                                                          _TBVertexBuffer*);
void DrawSoftSkinBatches_DLIndexed_Texture1and2Complex(_TBActorInstance*, _TSoftSkinRenderModeState*, unsigned int,
                                                       _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int,
                                                       _TBVertexBuffer*);
void DrawSoftSkinBatches_Texture1and2Complex(_TBActorInstance*, _TSoftSkinRenderModeState*, unsigned int,
                                             _TBSoftSkinBatch*, _TBSoftSkinPrim*, int, int, _TBVertexBuffer*);
