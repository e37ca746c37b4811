// Navigation meshes: a two-dimensional mesh of points, edges between them and
// zones (quadrilaterals and triangles) bounded by those edges, read from the
// world file. Edges shared by two zones are connected edges, edges on the
// outline hard edges; edges and zones may carry designer data (an entity
// class). Links tie an edge of one mesh to a zone of another, so the meshes
// of a world form one network, and all meshes of subtype 0 share one
// route-finder state. The node builds the topology at load time (the zones'
// edge lists, each edge's zones, the outline-corner marks) and answers small
// topology queries; route searches are the world code's.
//
// The points, the edges and the zones live in one heap block: the points,
// then the edges, then the zones back to back, each zone record followed by
// its list of edge pointers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFEntityClass;
class CFWorldFileParser;
class CFWorldNodeNavMesh;
struct _TFNavMeshZone;

// Edge flags.
enum : uint32_t {
    FNAVEDGE_CONNECTED = 0x80000000,
    FNAVEDGE_TYPE0 = 0x40000000,   // from the record's edge type: 0 bit 30, 1 bit 29, 2 both, 5 bit 28
    FNAVEDGE_TYPE1 = 0x20000000,
    FNAVEDGE_TYPE5 = 0x10000000,
    FNAVEDGE_LINKED = 0x04000000,
    FNAVEDGE_CORNERBACK = 0x02000000,    // a hard edge met turning back round the end point
    FNAVEDGE_CORNERFORWARD = 0x01000000, // ... turning forward
};

// Zone flags: bit 31 a hard edge bounds it; bits 30 and 29 a triangle's orientation code.
enum : uint32_t {
    FNAVZONE_HARD = 0x80000000,
    FNAVZONE_ORIENT30 = 0x40000000,
    FNAVZONE_ORIENT29 = 0x20000000,
};

struct _TFNavMeshEdge {
    float* points[2];
    _TFNavMeshZone* zones[2];   // the second null for a hard edge
    uint32_t flags;
    uint32_t word;              // cleared
    CFEntityClass* entityClass;
    float value;

    // For a connected edge the zone on the other side of it from `zone`; null for a hard edge.
    _TFNavMeshZone* GetOtherZone(_TFNavMeshZone* zone);
    // The edge's place in the zone's edge list, or -1.
    int GetIndexInZone(_TFNavMeshZone* zone);
    // The first hard edge met turning round the edge's end point (forward or
    // back through the zones' edge lists), within four steps; or null.
    _TFNavMeshEdge* GetConnectedHardEdge(int forward);
};

struct _TFNavMeshZone {
    float* points[4];   // the fourth null for a triangle
    int32_t edgeCount;
    uint32_t flags;
    float value1;
    CFEntityClass* entityClass;
    float value2;
    CFWorldNodeNavMesh* mesh;
    // The zone's edge pointers follow the record.

    _TFNavMeshEdge** Edges() { return reinterpret_cast<_TFNavMeshEdge**>(this + 1); }
    // The zone record that follows this one and its edge pointers.
    _TFNavMeshZone* GetNextZone();
};
static_assert(sizeof(_TFNavMeshZone) % alignof(_TFNavMeshEdge*) == 0);

// The zone `index` places after `first`.
_TFNavMeshZone* getZone(_TFNavMeshZone* first, int index);

struct TFNavMeshLink {
    uint32_t targetCrc;
    CFWorldNodeNavMesh* target;   // after fix-up
    int32_t zoneIndex;
    _TFNavMeshZone* zone;         // after fix-up
    _TFNavMeshEdge* edge;         // of this mesh
};

// The search state all meshes of subtype 0 of a world share. Every mesh
// and every copy that holds it is counted; the last to go frees it.
struct TFNavRouteFinder {
    CFWorldNodeNavMesh** meshes;
    int32_t meshCount;
    int32_t destroyed;     // meshes of the list destroyed so far
    int32_t holders;       // meshes and copies holding the state
    int32_t edgeTotal;
    uint32_t (*scratch)[8];   // eight words for every edge of all meshes
    int32_t listCount;
    int32_t listCapacity;     // mesh count + 2
    CFWorldNodeNavMesh** list;
    float vectors[3][4];
    float points[3][2];
    int32_t counters[4];
    float values[4];
    float one;   // 1.0
    float two;   // 2.0
};

class CFWorldNodeNavMesh : public CFWorldNode {
public:
    CFWorldNodeNavMesh();
    // Releases the edges' and zones' classes, frees the mesh and the links,
    // and lets go of the route finder.
    ~CFWorldNodeNavMesh() override;
    // The node record, then counts, the six floats, the world-space switch,
    // the two class headers, points, edges, zones, links, and the outline marks.
    void ParseNode(CFMode_World* world) override;
    // First pass: resolves the links and shares the world's route finder.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    void Update() override;
    // The copy shares the route finder (counted) and holds no mesh.
    void fReplicateNodeData(CFWorldNode* copy) override;

    // A route-finder state for the edges and meshes, zeroed but for its two constants.
    static TFNavRouteFinder* CreateRouteFinder(int edgeTotal, int meshTotal);

    uint32_t meshFlags = 0;   // bit 31: points in world space
    int32_t vertexCount = 0;
    float (*vertices)[2] = nullptr;
    int32_t zoneCount = 0;
    _TFNavMeshZone* zones = nullptr;
    int32_t edgeCount = 0;
    _TFNavMeshEdge* edges = nullptr;
    TFNavRouteFinder* routeFinder = nullptr;
    int32_t linkCount = 0;
    TFNavMeshLink* links = nullptr;
    float values[6] = {};

private:
    void fReadZone(CFWorldFileParser& parser, _TFNavMeshZone* zone, int corners, CFEntityClass* templateClass,
                   bool unknownWithData);
    void fLetGoOfRouteFinder();

    void* fBlock = nullptr;
    size_t fBlockSize = 0;
    size_t fPointerRoom = 0;   // edge pointers the block still has room for
    bool fInRouteList = false;
};
