// World sectors: the streamed parts of a world.
//
// A sector owns the nodes placed in it (a ring of top-level nodes with their
// hierarchies below) and keeps one ring of its nodes per node type, so that
// each frame pass walks only the types that ask for it: the sector keeps,
// per type, the union of its nodes' polling flags, recomputed lazily for the
// types a node marked dirty.
//
// A sector is the resource client of its package ("<root><world>_<sector>"
// when the world streams its sectors, else the world's one package): the
// world asks for the package while the sector is needed, and the sector
// tells its nodes (those whose polling flags ask for it) when the package
// arrives and goes.
//
// Each frame the world runs a sector's passes: the update and post-update
// of its enabled nodes that no pause rule holds back, its conditions, and
// the end of update, which steps simulations and commits the advanced nodes'
// transforms. Every walk over a type ring goes through the pass cursor, so
// that a node may leave the ring (deleting itself or the next node) while it
// is being visited.
#pragma once
#include <cstdint>

#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFWorldNode.h"

class CFEntityClass;
class CFFrustum;
class CFMode_World;
class CFPackage;
class CFWorldNodeLightMatrix;
class CFWorldNodeSpriteBatches;
struct TBDataArrayWide;

constexpr int FWORLDSECTOR_NAME_SIZE = 32;
constexpr int FWORLDSECTOR_PACKAGENAME_SIZE = 64;

// Sector flags.
enum : uint32_t {
    FSECTOR_OWNFOG = 0x80000000,
    FSECTOR_OWNAMBIENT = 0x40000000,
    FSECTOR_FOG = 0x20000000,
    FSECTOR_GLOBAL = 0x10000000,              // the sector named "World"
    FSECTOR_ACTIVE = 0x08000000,              // the world runs its passes
    FSECTOR_VISIBLE = 0x04000000,
    FSECTOR_SEEN = 0x01000000,                // reached by this frame's visibility walk
    FSECTOR_PACKAGENEEDED = 0x00800000,
    FSECTOR_ALWAYSLOADED = 0x00400000,
    FSECTOR_OUTSIDEROOMS = 0x00200000,
    FSECTOR_UPDATENEEDSPACKAGE = 0x00100000,  // the update passes wait for the package
    FSECTOR_VISIBILITYNEEDSPACKAGE = 0x00080000,
    FSECTOR_RESERVEDGROUP = 0x00040000,       // the package loads into a reserved block group
    FSECTOR_PRIVATEPOOL = 0x00020000,         // the package is fixed up into a heap pool of its own
    FSECTOR_OWNGROUP = 0x00010000,            // the reserved group is the sector's own
};

class CFWorldSector : public CFResourceClient {
public:
    // A sector of the world with the name (cut to 31 characters) and the
    // class (the caller's reference passes to the sector).
    CFWorldSector(const char* name, CFEntityClass* entityClass, CFMode_World* world);
    // Withdraws the world's request for the package, releases the class and
    // deletes every node.
    ~CFWorldSector() override;
    // The package has arrived: the nodes that ask are told. 1.
    int Load(_TBPackageIndex* package) override;
    // The package is going: the nodes that ask are told first.
    void Unload() override;

    // The class's fix-up, then sweeps over the type rings until every node,
    // those the sweeps create included, has had the passes up to this one.
    virtual void PostLoadFixup(int pass);
    // The world's global package has arrived; nothing here.
    virtual void GlobalPackageLoaded();
    // One shutdown pass of the world; nothing here.
    virtual void PreShutdown(int pass);
    // Registers the sector as the client of its package, then the class's clients.
    virtual void RegisterResourceClients();
    virtual void UnregisterResourceClients();
    // Update on every eligible node whose polling flags ask for it.
    virtual void UpdateNodes();
    // PostUpdate on the advanced nodes likewise.
    virtual void PostUpdateNodes();
    // Steps the simulations, resumes, pauses and reads back the simulation
    // objects, and ends the advanced nodes' update.
    virtual void EndUpdate();
    // The visible flag from bit 0.
    virtual void SetVisible(int visible);
    // Requests (1) or lets go of (0) the sector's package for the world.
    virtual void SetPackageNeeded(int needed);
    // Keeps the package requested whatever room the camera is in, or stops.
    virtual void SetAlwaysLoaded(int on);
    // Copies the package name, flags, display settings and a replica of the class into the copy.
    virtual void fReplicateSectorData(CFWorldSector* copy);

    // The node of the name in the world when it is this sector's, else null.
    CFWorldNode* FindNode(const char* name);
    CFWorldNode* FindNodeByCrc(unsigned int crc);
    // Links the node into the sibling's ring right after it (without a
    // sibling, after the last top-level node), or makes it the only
    // top-level node; then the node joins the sector.
    void AttachSiblingNode(CFWorldNode* node, CFWorldNode* sibling);
    // Links the node as the parent's last child; then the node joins the sector.
    void AttachChildNode(CFWorldNode* node, CFWorldNode* parent);
    // The package name from the world's root path and names (lower case), and its CRC.
    void fGeneratePackageName();
    // Visits the ring and the rings below it depth first; changes nothing.
    static void fSetupNodeListWorldMatrices(CFWorldNode* first, float* matrix);
    // Evaluates the enabled condition nodes of the evaluation group, highest priority first.
    void EvalConditions(int group);
    // Orders the condition ring by priority, highest first.
    void PrioritiseConditionNodes();
    // Recomputes the poll flags of the dirty types and the sector's union.
    void ValidatePollFlags();
    // 1 when the package is in (or failed to load, or the world does not
    // stream sectors), else 0.
    int IsLoaded();
    // 1 when the pause rules of visibility hold the node back.
    int NodeIsPausedByVisibility(CFWorldNode* node, int sectorVisible);
    // 1 when the pause rules of the current sector and room hold it back.
    int NodeIsPausedByCurrency(CFWorldNode* node, int isCurrentSector, CFWorldNodeRoom* currentRoom);
    // Adds the sector's visible nodes, tested against the frame's room view
    // records (the world's visibility pass through rooms): one entry per render pass.
    void AddVisibleNodesToList(TBDataArrayWide* list, CFFrustum* frustum, float* viewPosition);
    // Adds the sector's visible nodes, tested against the frustum alone (the pass without rooms).
    void TestVisibility(TBDataArrayWide* list, CFFrustum* frustum, float* viewPosition);
    // Casts the ray through every simulation of the sector; 1 when any reported a hit.
    int CheckRayCollisions(float* start, float* vector, int flags, TBSimRayCallback callback, void* context,
                           int max, int group, int exclusion, _TBCollision* hit, _TBBody** body);

    // A node is leaving the sector's type ring: walks in progress move past it.
    void fPassNodeLeaving(CFWorldNode* node);
    // Calls the operation on each node of the type's ring, from its head,
    // through the pass cursor; nodes may leave the ring meanwhile. The walk
    // of a walk in progress is kept and restored.
    template <class Operation>
    void fWalkType(int type, Operation operation);
    // Gives the package the sector's own reserved group, or the world's for its sectors.
    void fSetPackageGroup(CFPackage* package) const;
    // Whether the node is still in the sector after the operation of a walk on it.
    bool fPassNodeStayed(const CFWorldNode* node) const { return fPassNode == node; }

    CFWorldNode* fPassCursor = nullptr;   // the next node of the walk in progress
    char fName[FWORLDSECTOR_NAME_SIZE];   // its lower-case CRC is the client's name CRC
    char fPackageName[FWORLDSECTOR_PACKAGENAME_SIZE];   // empty when the names make no usable one
    uint32_t fOwnGroupCRC = 0;
    uint32_t fPackageNameCRC = 0;
    CFPackage* fPackage = nullptr;   // held while the sector requests it
    uint32_t fSectorFlags;
    uint8_t fAmbientColour[3] = {};
    uint8_t fFogColour[3] = {};
    uint8_t fFlipColour[3] = {};
    float fFogNear = 0.0f;
    float fFogFar = 0.0f;
    float fFogTime = 0.0f;   // seconds
    CFEntityClass* fEntityClass;
    int32_t fNodeCount = 0;
    CFWorldNode* fFirstNode = nullptr;   // the ring of top-level nodes
    CFWorldNodeSpriteBatches* fSpriteBatches = nullptr;
    CFWorldNode* fTypeRings[FWORLDNODETYPE_COUNT] = {};
    int32_t fTypeCounts[FWORLDNODETYPE_COUNT] = {};
    uint32_t fPollFlags = 0;
    // Per type, the union of its nodes' polling flags; bit 23 instead says a
    // node of the type was found visible.
    uint32_t fTypePollFlags[FWORLDNODETYPE_COUNT] = {};
    uint32_t fDirtyTypes = 0xFFFFFFFF;   // bit 31 - type: the type's poll flags are stale
    CFWorldNodeLightMatrix* fLightMatrix = nullptr;
    float fVectors[2][3] = {};
    CFMode_World* fWorld;

private:
    // A walk over a type ring: its cursor, the first node it visited that is
    // still in the ring (where it ends), and the node it is visiting.
    struct TFWalk {
        CFWorldNode* cursor;
        CFWorldNode* start;
        CFWorldNode* node;
        TFWalk* outer;   // the walk it interrupted
    };
    // Moves the walk past a node that leaves the ring.
    static void fMovePast(CFWorldNode*& cursor, CFWorldNode*& start, CFWorldNode*& node, CFWorldNode* leaving);

    // The innermost walk besides its cursor, and the walks it interrupted.
    CFWorldNode* fPassStart = nullptr;
    CFWorldNode* fPassNode = nullptr;
    TFWalk* fOuterWalks = nullptr;

    // The visibility walk over the drawn types, against the views (indices
    // into the world's records; -1 for the frustum alone).
    void fCollectVisible(TBDataArrayWide* list, CFFrustum* frustum, const float* viewPosition, const int* views,
                         int viewCount, bool byRooms);
    // Whether a node may be visited by the update passes now.
    bool fEligible(CFWorldNode* node, bool isCurrent, CFWorldNodeRoom* room, bool visible, bool loaded);
    // The eligibility inputs of this frame, then the operation on every eligible node of the type.
    template <class Operation>
    void fWalkEligible(int type, Operation operation);
    // Calls the operation on the nodes of the ring in order, after the operation or not.
    template <class Operation>
    void fNotifyNodes(uint32_t pollBit, Operation operation);
};

template <class Operation>
void CFWorldSector::fWalkType(int type, Operation operation)
{
    TFWalk outer{fPassCursor, fPassStart, fPassNode, fOuterWalks};
    fOuterWalks = &outer;
    fPassStart = nullptr;
    for (CFWorldNode* node = fTypeRings[type]; node;) {
        if (!fPassStart)
            fPassStart = node;
        fPassCursor = node->fNextOfType;
        fPassNode = node;
        operation(node);
        node = fPassCursor;
        if (node == fPassStart)
            break;
    }
    fPassCursor = outer.cursor;
    fPassStart = outer.start;
    fPassNode = outer.node;
    fOuterWalks = outer.outer;
}
