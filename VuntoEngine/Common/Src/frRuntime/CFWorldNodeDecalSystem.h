// Decal systems: a pool of small textured quads and triangles laid on
// surfaces (scorch marks, footprints, splats), all in one vertex buffer drawn
// as a single strip.
//
// Game code adds decals with a position, a normal, a size, a colour, a life
// and a texture rectangle; a decal lives its life (or for ever) and is then
// removed, or, when the pool is full and the system may replace, the live
// decal with the least life left goes first. A decal can follow a node or
// turn to face the camera.
//
// The vertex buffer is shared out through a run-length map with one entry
// per vertex: a free run of k vertices holds k, k - 1, ..., 1 and an
// allocated block of n holds -n, ..., -1, so a scan steps over whole runs
// and a freed block merges with free runs on both sides. Every block is at
// least the slot size long (spare vertices repeat its last one), so that the
// decal record of a block, found at first vertex / slot size, is its own.
// Blocks are joined into one strip by repeated end vertices; a free gap of
// one vertex repeats the block before it, longer gaps are zeroed, so every
// triangle between decals is degenerate.
//
// A decal that follows a node holds a counted reference to the node's
// committed transform, never the node itself: a node deleted first leaves
// the decal where the transform last was.
//
// The node is also the resource client (type 26) of its texture.
#pragma once
#include <cstdint>

#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFTransform;
struct _TBPrimVertex;
struct _TBTexture;
struct _TBVertexBuffer;

// The decal system's flags word.
enum : uint32_t {
    FDECALSYSTEM_REPLACEOLDEST = 0x80000000,   // a full pool makes room by removing the oldest decal
    FDECALSYSTEM_LIGHTING = 0x40000000,
    FDECALSYSTEM_BLENDING = 0x20000000,
    FDECALSYSTEM_ZWRITE = 0x10000000,
};

// A decal's flags word.
enum : uint32_t {
    FDECAL_ACTIVE = 0x80000000,
    FDECAL_PERMANENT = 0x40000000,
    FDECAL_MOVING = 0x20000000,
    FDECAL_CAMERAFACING = 0x10000000,
};

// The life that never runs out.
constexpr float FDECAL_PERMANENT_LIFE = 3.4028235e38f;
constexpr int FDECAL_MIN_SLOTSIZE = 5;
// The map's entries and the records' first vertex are 16-bit.
constexpr int FDECAL_MAX_VERTICES = 32767;
// A decal's vertex count is 8-bit.
constexpr int FDECAL_MAX_CUSTOMVERTICES = 127;
// Quads and triangles keep this many positions when they move or turn.
constexpr int FDECAL_MAX_KEPTVERTICES = 6;

struct _TFDecalInfo {
    int16_t firstVertex;
    int8_t vertexCount;   // 6 a quad, 5 a triangle, any for a custom decal
    float life;           // seconds left
    uint32_t flags;
    void* extra;          // the moving or camera-facing record, or null
};

struct _TFDecalMovingInfo {
    CFTransform* transform;   // the followed node's, one reference held while in use
    int32_t inUse;
    float positions[FDECAL_MAX_KEPTVERTICES][4];   // in the node's local space
    float normal[4];   // the decal's normal carried as a point into the local space
};

struct _TFDecalCameraFacingInfo {
    int32_t inUse;
    float cosine;     // turned once the view is further off than this
    float distance;   // turned every time while the camera is this near
    float positions[FDECAL_MAX_KEPTVERTICES][4];   // as added
    float centre[4];
    float direction[4];   // last faced
};

class CFWorldNodeDecalSystem : public CFWorldNodeAdvanced, public CFResourceClient {
public:
    // Replaces, lit and blended; updated every frame and drawn in the foreground.
    CFWorldNodeDecalSystem();
    // Leaves the resource handler and lets the pool, its references and the buffer go.
    ~CFWorldNodeDecalSystem() override;

    // The advanced record, then the system's own; then sizes the pool.
    void ParseNode(CFMode_World* world) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                 unsigned int sectorPackageCrc) override;
    void UnregisterResourceClients() override;
    // Ages the decals, removing those whose life ran out; moves and turns the others.
    void Update() override;
    // Copies the settings, not the decals, and sizes the copy's pool.
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The live part of the buffer as one strip.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // Finds the texture by CRC in the package (or among loaded resources); 1.
    int Load(_TBPackageIndex* package) override;
    void Unload() override;

    // Sizes the pool from the settings (correcting them) and makes the buffer; any pool before goes.
    virtual void AllocateMemory();
    // Makes the decal follow the node's transform; nothing without a free record or a transform.
    virtual void AttachDecalToNode(_TFDecalInfo* decal, CFWorldNodeAdvanced* node);
    // Makes the decal turn to the camera; a negative argument takes the system's default.
    virtual void MakeDecalCameraFacing(_TFDecalInfo* decal, float cosine, float distance);
    // A square of `size` across on the plane of the normal; the decal, or null.
    virtual _TFDecalInfo* AddSimpleDecal(float* position, float* normal, float size, unsigned r, unsigned g,
                                         unsigned b, unsigned a, float life, float uMin, float vMin, float uMax,
                                         float vMax);
    // A triangle pointing along the plane's second axis; the decal, or null.
    virtual _TFDecalInfo* AddSimpleTriDecal(float* position, float* normal, float size, unsigned r, unsigned g,
                                            unsigned b, unsigned a, float life, float uMin, float vMin, float uMax,
                                            float vMax);
    // The caller's strip vertices as they are (1 to 127 of them); the decal, or null.
    virtual _TFDecalInfo* AddCustomDecal(_TBPrimVertex* vertices, int count, float life);

    // A block of at least n (and slot-size) vertices: its first vertex, or -1.
    int AllocateVertices(int n);
    // Frees the block that starts at the vertex, merging it with free neighbours.
    void FreeVertices(int first);
    // A free moving record, now in use; null when every one is.
    _TFDecalMovingInfo* AllocateDecalMovingInfo();
    // Frees the record and lets its transform go.
    void FreeDecalMovingInfo(_TFDecalMovingInfo* info);
    // A free camera-facing record, now in use; null when every one is.
    _TFDecalCameraFacingInfo* AllocateDecalCameraFacingInfo();
    void FreeDecalCameraFacingInfo(_TFDecalCameraFacingInfo* info);
    // Active, with the life (permanent for the largest float), neither moving nor facing.
    void ActivateDecal(_TFDecalInfo* decal, float life);
    // Writes the decal's vertices from its followed transform.
    void PositionDecalFromNode(_TFDecalInfo* decal);
    // Turns the decal to the camera when it has drifted off or is near.
    void UpdateCameraFacingDecal(_TFDecalInfo* decal, float* camera);
    // Holds the active, non-permanent decal with the least life left (or none).
    void FindOldestDecal();
    // Removes the held or found oldest decal; 1 when one went.
    int RemoveOldestDecal();
    // Hooks called at every change and before every addition; nothing here.
    void MarkDecalAsChanged(int first, int count);
    void UpdateLastFrameChangesIfNeeded();

    uint32_t fDecalFlags;
    int16_t* fVertexMap = nullptr;
    _TFDecalInfo* fDecals = nullptr;
    _TFDecalMovingInfo* fMovingInfo = nullptr;
    _TFDecalCameraFacingInfo* fFacingInfo = nullptr;
    int32_t fDecalCount = 0;
    int32_t fMovingCount = 0;
    int32_t fFacingCount = 0;
    int32_t fUsedVertices = 0;
    int32_t fVertexCount = 0;
    int32_t fDecalLimit = 0;
    int32_t fMovingLimit = 0;
    int32_t fFacingLimit = 0;
    int32_t fSlotCount = 0;
    int32_t fHighWaterVertex = 0;
    int32_t fFirstFreeHint = 0;
    int32_t fSlotSize = FDECAL_MIN_SLOTSIZE;
    int32_t fSecondSize = FDECAL_MIN_SLOTSIZE;
    _TBVertexBuffer* fVertexBuffer = nullptr;
    int32_t fTextureDeployLocation = 0;
    uint32_t fTextureCRC = 0;
    _TBTexture* fTexture = nullptr;
    float fZBias = 0.0f;
    float fOldestLife = FDECAL_PERMANENT_LIFE;
    _TFDecalInfo* fOldestDecal = nullptr;
    int32_t fFacingPeriod = 1;
    float fFacingCosine = 1.0f;
    float fFacingDistance = 0.0f;

private:
    // The moving records of the block, whose references the pool lets go
    // (the limit may change before the pool goes).
    int32_t fMovingRecords = 0;

    // The buffer's vertices; null without a buffer.
    _TBPrimVertex* fVertices() const;
    // A new decal of `count` vertices whose block is found; null when there is no room.
    _TFDecalInfo* fNewDecal(int count, float life);
    // The decal's spare block vertices, and a lone free vertex after the block, repeat its last vertex.
    void fRepeatLastVertex(const _TFDecalInfo* decal);
    // Shared by the quad and the triangle: the texture rectangle (u, v min, u, v max) and
    // the corners, each as weights of the two axes and of the maximum u and v.
    _TFDecalInfo* fAddFlatDecal(const float* position, const float* normal, float size, unsigned r, unsigned g,
                                unsigned b, unsigned a, float life, const float* uvs, const float (*corners)[4],
                                int cornerCount);
    // Clears the decal's flags and frees its vertices and its moving or facing record.
    void fRemoveDecal(_TFDecalInfo* decal);
    // Lets the pool, the references it holds and the buffer go.
    void fReleasePool();
};
