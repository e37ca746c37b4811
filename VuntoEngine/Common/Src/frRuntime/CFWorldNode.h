// World nodes: everything placed in a world.
//
// A node is made by a factory (a registered one by class name, or the
// world's default for its type) and then belongs to five structures at once,
// all of them intrusive, so that moving a node about allocates nothing:
//
//  - the hierarchy: a circular ring of siblings under a parent, or under the
//    sector for top-level nodes. A parent owns its children: deleting a node
//    deletes everything below it, and a sector owns its top-level ring;
//  - its sector's ring of nodes of the same type, which the sector's frame
//    passes walk (a pass cursor in the sector lets a node leave the ring
//    while a pass visits it);
//  - its world's ring of nodes whose entity class has the same id;
//  - its world's search tree by name CRC (a plain binary tree: a lower side
//    for smaller or equal keys, a higher side for greater ones), which every
//    lookup by name goes through;
//  - the room it is in: its parent when that is a room, else its parent's.
//
// Data flow. The world's script reader makes the node, links it, names it and
// calls ParseNode, which reads the common record (a transform, bounds, the
// flag fields, a timer, a counter, a target and an action list); nodes made
// at run time get InitNode instead, and copies fReplicateNodeData. Fix-up
// passes follow (PostLoadFixup: pass 0 resolves names to pointers, the last
// computes bounds), then resource registration; a node made later catches up
// on the passes it missed through its fix-up pass field. Each frame the
// sector calls Update on enabled nodes whose polling flags ask for it; the
// polling flags say which passes visit a node, and a change marks the node's
// type dirty so that the sector recomputes its per-type union lazily.
//
// A node carries two transforms: the committed one that the rest of the
// world reads (GetSafeTransform), and the next one that code moves during
// the frame. A static node shares one object for both; a moving node's
// committed transform is a CFMovingTransform whose velocity an advanced
// node's post-update applies and whose values the end of update commits
// (CFWorldNodeAdvanced.h). Transforms and entity classes are
// reference-counted and released by the node.
//
// Removal: Delete unregisters the node's resource clients, runs the
// shutdown passes over the subtree and destroys it; the destructor also
// clears the watcher, destroys the children, and leaves every structure.
#pragma once
#include <cstdint>

#include "feCore/fBoundingBox.h"

class CFActionListEntry;
class CFEntityClass;
class CFMode_World;
class CFTransform;
class CFWorldNodeRoom;
class CFWorldSector;

enum EFWorldNodeType : int8_t {
    FWORLDNODETYPE_SIMULATIONOBJECT = 0,
    FWORLDNODETYPE_PROP = 1,
    FWORLDNODETYPE_SCREEN = 2,   // sky box, splash screen
    FWORLDNODETYPE_CAMERA = 3,
    FWORLDNODETYPE_REFPOINT = 4,
    FWORLDNODETYPE_EFFECT = 5,
    FWORLDNODETYPE_OVERLAYSET = 6,
    FWORLDNODETYPE_SPRITEBATCHES = 7,
    FWORLDNODETYPE_DECALSYSTEM = 8,
    FWORLDNODETYPE_DYNAMICLIGHT = 9,
    FWORLDNODETYPE_PORTAL = 10,
    FWORLDNODETYPE_SPLINE = 11,
    FWORLDNODETYPE_GROUP = 12,
    FWORLDNODETYPE_ROOM = 13,
    FWORLDNODETYPE_TRIGGER = 14,
    FWORLDNODETYPE_COLLISIONNODE = 15,
    FWORLDNODETYPE_SIMULATION = 16,
    FWORLDNODETYPE_CONDITION = 17,
    FWORLDNODETYPE_LIGHTMATRIX = 18,
    FWORLDNODETYPE_CELLARRAY = 19,
    FWORLDNODETYPE_SOUNDEMITTER = 20,
    FWORLDNODETYPE_OVERLAY = 21,
    FWORLDNODETYPE_NAVMESH = 22,
    FWORLDNODETYPE_DUMMY = 23,
    FWORLDNODETYPE_NODE = 24,
    FWORLDNODETYPE_AUDIOSTREAMEMITTER = 25,
    FWORLDNODETYPE_JOINT = 26,
    FWORLDNODETYPE_DATATABLE = 27,
    FWORLDNODETYPE_CONTROLLER = 28,
};
constexpr int FWORLDNODETYPE_COUNT = 29;
// Types 0 to this are the advanced kinds that the post-update, end-of-update
// and render passes visit.
constexpr int FWORLDNODETYPE_LASTADVANCED = FWORLDNODETYPE_ROOM;

// Subtypes, within their type; a type with one kind has subtype 0.
enum EFWorldNodeSubType : int8_t {
    FWORLDNODESUBTYPE_DEFAULT = 0,
    FWORLDNODESUBTYPE_SKYBOX = 0,
    FWORLDNODESUBTYPE_SPLASH = 1,
    FWORLDNODESUBTYPE_TRIGGERBOX = 0,
    FWORLDNODESUBTYPE_TRIGGERSPHERE = 1,
    FWORLDNODESUBTYPE_TRIGGERPLANE = 2,
    FWORLDNODESUBTYPE_TRIGGERBEAM = 3,
    FWORLDNODESUBTYPE_CONTAINEROVERLAY = 0,
    FWORLDNODESUBTYPE_TEXTUREOVERLAY = 1,
    FWORLDNODESUBTYPE_STRINGOVERLAY = 2,
    FWORLDNODESUBTYPE_MESHOVERLAY = 3,
    FWORLDNODESUBTYPE_TEXTUREBOXOVERLAY = 4,
    FWORLDNODESUBTYPE_PLAINNODE = 0,
    FWORLDNODESUBTYPE_ADVANCEDNODE = 1,   // of type 24: advanced, but visited by no advanced pass
};
constexpr int FWORLDNODESUBTYPE_COUNT = 8;

// How a copy is linked to the node it is placed by.
enum EFWorldNodeAttach : int {
    FATTACH_CHILD = 0,
    FATTACH_SIBLING = 1,
};

// A keyword of world files with the type and subtype it makes. The CRC
// column is filled with each keyword's lower-case CRC when a script is read.
struct TFNodeTypeInfo {
    const char* keyword;   // null in the last row
    uint32_t crc;
    int32_t type;
    int32_t subType;
};
// Every keyword, then a row of no keyword with type 29 and subtype 8: the
// kind a list of node records starts from.
constexpr int FNODETYPEINFO_ROWS = 39;
extern TFNodeTypeInfo fNodeTypeInfo[FNODETYPEINFO_ROWS];

// Node flags. Scripts address them (and the designer's user flags, OR-ed in
// from the record) by bit number, so the positions are fixed.
enum : uint32_t {
    FWORLDNODE_PROPBOUNDS = 0x00000010,          // used by props
    FWORLDNODE_PROPUSER = 0x00000020,            // used by props
    FWORLDNODE_CURRENTROOMONLY = 0x00000040,     // drawn only while its room is the current room
    FWORLDNODE_BOUNDSCHANGE = 0x00000080,        // CalculateBounds before every visibility test
    FWORLDNODE_MISSINGCLASS = 0x00000100,        // the record named an unknown entity class
    FWORLDNODE_REGISTERED = 0x00000200,          // resource clients registered
    FWORLDNODE_TIMERRUNNING = 0x00000400,
    FWORLDNODE_ACTIONLISTRUNNING = 0x00000800,
    FWORLDNODE_ADVANCED = 0x00001000,            // a CFWorldNodeAdvanced
    FWORLDNODE_BOUNDSGIVEN = 0x00002000,         // no CalculateBounds on the last fix-up pass
    FWORLDNODE_NEEDSPACKAGE = 0x00004000,        // updated only while its sector's package is loaded
    FWORLDNODE_PAUSEOUTSIDESECTOR = 0x00008000,  // paused while its sector is not current
    FWORLDNODE_PAUSEOUTSIDEROOM = 0x00010000,    // paused while its room is not current
    FWORLDNODE_PAUSESECTORHIDDEN = 0x00020000,   // paused while its sector is not visible
    FWORLDNODE_PAUSEROOMHIDDEN = 0x00040000,     // paused while its room is not visible
    FWORLDNODE_CHECKPORTALS = 0x00080000,        // changes room when it moves through a portal
    FWORLDNODE_PAUSEHIDDEN = 0x00100000,         // paused while not found visible
    FWORLDNODE_STATIC = 0x00200000,              // no moving transform, no end of update
    FWORLDNODE_ENABLED = 0x00400000,
    FWORLDNODE_SHOWN = 0x00800000,
};

// Polling flags: the frame passes that visit a node.
enum : uint32_t {
    FNODEPOLL_UPDATE = 0x80000000,
    FNODEPOLL_POSTUPDATE = 0x40000000,
    FNODEPOLL_BACKGROUND = 0x20000000,
    FNODEPOLL_MIDGROUND = 0x10000000,
    FNODEPOLL_FOREGROUND = 0x08000000,
    FNODEPOLL_EXTRA = 0x04000000,
    FNODEPOLL_CONDITION = 0x02000000,
    FNODEPOLL_TESTVISIBILITY = 0x01000000,
    FNODEPOLL_VISIBLE = 0x00800000,           // the last visibility test's answer
    FNODEPOLL_SECTORPACKAGE = 0x00400000,     // told when its sector's package comes and goes
    FNODEPOLL_DEFAULT = FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE,
};

constexpr int FWORLDNODE_NAME_SIZE = 32;
// Room for a formatted copy's name before it is cut to a node name.
constexpr int FWORLDNODE_FORMAT_SIZE = 64;

class CFWorldNode {
public:
    CFWorldNode(EFWorldNodeType type, EFWorldNodeSubType subType);

    // Clears the watcher, destroys the children, leaves every structure and
    // releases what the node holds.
    virtual ~CFWorldNode();
    // Reads the common node record from the world's parser.
    virtual void ParseNode(CFMode_World* world);
    // The entity class's fix-up; on pass 0 the action list's and the target's;
    // on the last pass the bounds, unless the record gave them.
    virtual void PostLoadFixup(CFMode_World* world, int pass);
    // The world's global package has arrived; nothing here.
    virtual void GlobalPackageLoaded();
    // One shutdown pass before the node goes; nothing here.
    virtual void PreShutdown(int pass);
    // Registers the entity class's and the action list's clients.
    virtual void RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                         unsigned int sectorPackageCrc);
    virtual void UnregisterResourceClients();
    // Runs the action list while it runs, and the timer while it runs.
    virtual void Update();
    // Copies the node's data into a copy of it; each class copies its own after its base's.
    virtual void fReplicateNodeData(CFWorldNode* copy);
    // Unregisters, runs the shutdown passes over the subtree and destroys it.
    virtual void Delete();
    // Commits the next transform at once; the next end of update skips its commit.
    virtual void Teleport();
    // Moves the node under a parent, or next to a sibling, perhaps into
    // another sector or world, taking its children along.
    virtual void ReattachNode(CFWorldNode* parent, CFWorldNode* sibling);
    // Moves the node onto the target (and turns and scales it when asked).
    virtual void TeleportToNode(CFWorldNode* target, bool orientation, bool scale);
    // The shown flag from bit 0.
    virtual void ShowNode(int show);
    // The enabled flag from bit 0.
    virtual void EnableNode(int enable);
    // The sector's package has arrived or gone (polling bit 22); nothing here.
    virtual void SectorLoaded();
    virtual void SectorUnloaded();
    // Puts the node back as it started; nothing here.
    virtual void Reset();
    // Computes the node's bounds; 1. The base computes nothing.
    virtual int CalculateBounds();
    // Hooks for a game's own use; 0 here.
    virtual int UserFunction1(void* data);
    virtual int UserFunction2(void* data);
    virtual int UserFunction3(void* data);
    virtual int UserFunction4(void* data);
    virtual int UserFunction5(void* data);
    virtual int UserFunction6(void* data);
    virtual int UserFunction7(void* data);
    virtual int UserFunction8(void* data);

    // Gives a node made at run time its transforms, in place of ParseNode.
    void InitNode();
    // Holds the transform (a reference; null allowed), letting the old one go.
    void SetTransform(CFTransform* transform);
    void SetNextTransform(CFTransform* transform);
    // The committed transform, which other nodes read; null for a node without one.
    CFTransform* GetSafeTransform() const { return fTransform; }
    // The world of the node's sector; null outside sectors.
    CFMode_World* fGetWorld() const;

    // Joins the sector: its count, its type ring, the world's class ring; the room from the parent.
    void fAttachToSector(CFWorldSector* sector);
    // Leaves the sector and the class ring, moving the sector's pass cursor on.
    void fDetachFromSector();
    // Leaves the sibling ring and the sector.
    void Detach();

    // Inserts `node`, with whatever subtrees it has, below this node of a search tree.
    void fAddBSTreeNode(CFWorldNode* node);
    // Takes the node out of its world's search tree.
    void fDetachFromBSTree();

    // A copy of the node linked into the sector next to (sibling) or under
    // (child) `relative`, named by the format, fixed up and registered; with
    // children, its subtree (and, for the first of a ring, the ring) too.
    // Null when no node could be made.
    CFWorldNode* ReplicateNode(CFWorldNode* relative, CFWorldSector* sector, EFWorldNodeAttach attach,
                               const char* nameFormat, int withChildren);
    // Destroys the ring that starts here and every ring below it.
    void fDeleteNodeList();
    // The walks over the ring that starts here and the rings below it.
    void fGlobalPackageLoadedList();
    void fPreShutdownList(int pass);
    void fRegisterResourceClientsList(CFMode_World* world);
    void fUnregisterResourceClientsList();

    // Writes the world-space centre of the bounds; the origin for a node without a transform.
    void GetBoundingBoxCentre(float* out) const;
    // Sets the polling bits of the mask to those of the values and marks the type dirty.
    void SetPollingFlags(unsigned int values, unsigned int mask);
    // The action-list-running flag from bit 0.
    void EnableActionList(int enable);

    CFWorldNode* fTreeParent;
    CFWorldNode* fTreeLower;    // name CRCs less than or equal to this one's
    CFWorldNode* fTreeHigher;   // greater (unsigned)
    char fName[FWORLDNODE_NAME_SIZE];
    uint32_t fNameCRC;
    uint32_t fFactoryCRC;   // 0 when the world's default factory made it
    float fTimer;           // seconds
    int32_t fCounter;
    CFWorldNode* fNextSibling;   // null once detached
    CFWorldNode* fPrevSibling;
    CFWorldNode* fParent;
    CFWorldNode* fFirstChild;
    uint32_t fFlags;
    uint32_t fPollingFlags;
    uint32_t fViewMask;   // one bit per viewport it is drawn in
    CFWorldNode* fNextOfType;
    CFWorldNode* fPrevOfType;
    CFWorldNode* fNextOfClass;   // null while in no class ring
    CFWorldNode* fPrevOfClass;
    CFWorldSector* fSector;
    CFWorldNodeRoom* fRoom;
    uint32_t fTargetCRC;   // the target's name CRC, resolved on fix-up pass 0
    CFWorldNode* fTarget;
    CFTransform* fTransform;       // committed
    CFTransform* fNextTransform;   // the same object for a static node
    TFBoundingBox fBounds;
    float fBoundingRadius;
    int8_t fType;
    int8_t fSubType;
    int8_t fFixupPass;   // the first fix-up pass not yet run
    CFEntityClass* fEntityClass;
    CFActionListEntry* fActionList;
    CFEntityClass* fRenderStateClass;
    CFWorldNode** fWatcher;   // cleared when the node is destroyed
    uint32_t fUserWord;
    // The world whose search tree holds the node, so that the node can leave
    // it even after leaving its sector.
    CFMode_World* fTreeWorld;

protected:
    // Runs one step of a list the node owns, the node being the running one:
    // a deletion of the node (or a node above it) that an action asks for
    // waits until the step has ended. What frExecActionList returns; deleted
    // tells whether the node is gone.
    int fRunActionList(CFActionListEntry** list, bool* deleted);

private:
    // Holds the transform (the caller's reference passes to the node) as both
    // committed and next; a node that moves gets a moving committed copy.
    void fTakeTransform(CFTransform* transform);
    // Marks the node's type dirty in its sector and the world's poll flags stale.
    void fMarkTypeDirty();
    // Joins the world's ring of its class, when it has a class and is in none.
    void fJoinClassRing();
    // The room a child of the parent is in.
    static CFWorldNodeRoom* fRoomUnder(CFWorldNode* parent);
    // Replicates the ring that starts here after its first copy.
    void fReplicateSiblings(CFWorldNode* copy, CFWorldSector* sector, const char* nameFormat);
};

// The node whose action list runs is in fCurrentActionNode (CFActionListEntry.h).
extern int fFirstFixupPassNumber;     // 0
extern int fLastFixupPassNumber;      // 1
extern int fRegisterFixupPassNumber;  // 999: resource clients are registered before this pass
extern int fCurrentFixupPassNumber;   // the pass the world runs; one past the last once loaded
extern int fFirstShutdownPassNumber;  // 0
extern int fLastShutdownPassNumber;   // 0

// The name a copy gets: the format with each "%s" replaced by the source's
// name and "%%" by a percent sign; any other conversion stays as it is. At
// most size - 1 characters.
void frFormatNodeName(char* out, int size, const char* format, const char* name);
