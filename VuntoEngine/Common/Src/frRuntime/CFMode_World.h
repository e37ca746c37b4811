// The world mode: one loaded world on the mode stack.
//
// Life of a world. It is made (by class name, then SetWorld gives it its
// name and root path) and pushed; Pushed registers the world script
// ("<world>.fetm" in the package "<root><world>_fetm") as a data resource,
// and the package is asked for while the world is visible. Once the data
// has arrived, ParseFETData reads the script in one pass (CFMode_WorldParse):
// a header, the world block (switches, groups, sprites, buffers, the
// default lighting rig, scripted render callbacks and the sector count),
// one block per sector with its nodes, global classes and compound
// functions. Nodes are made by the registered node factories by name, or
// the default factory of their type; each reads its own record. The world
// then builds and balances its search tree of nodes by name CRC, fixes up
// pass by pass, registers resource clients and requests the packages of the
// sectors that need one. When those have arrived the world is in its main
// state.
//
// Each frame in the main state the world runs four passes over its active
// sectors, in file order: node updates, conditions, post-updates and the end
// of update (CFMode_WorldUpdate). Each pass is skipped whole when no sector
// asked for it (the world's poll flags, the union of the sectors'), and the
// sectors whose updates wait for their package are skipped while it is out.
//
// When popped, the world frees its sectors and nodes in a fixed order
// (Free); the destructor releases what remains.
//
// Rendering (CFMode_WorldRender): each frame in the main state, once per
// enabled viewport or once for the whole screen, TestVisibility finds what
// the current camera sees: through rooms and portals from the current room
// when the world has them (CFWorldNodeRoom.h), else sector by sector. The
// sectors add one entry per visible node and render pass to one list, keyed
// by priority and distance; RenderNodes walks it once, calling the nodes'
// render passes with the view record that showed them and the world's
// render callbacks between priorities. The camera's room follows it through
// portals at the end of each update, and the room it enters puts its fog
// into force and asks for the sectors it lists.
//
// Lighting (CFMode_WorldLighting): a lighting rig is a few of the world's
// dynamic lights chosen for one node or the view, faded in and out by
// weight; the default rig is chosen for the camera every render when the
// world selects lights (lights mode 2).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFMode.h"
#include "feCore/CFSharedVertexBuffer.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frLightingRig.h"

class CFActionListEntry;
class CFDataResource;
class CFWorldNode;
class CFWorldNodeCamera;
class CFWorldSector;
struct TBDataArrayWide;
struct TFSprite;
struct TFSpriteBatch;
struct _TBHeapPool;

// The world's load state, kept in its parser's status.
enum EFWorldState : int32_t {
    FWORLDSTATE_WAITINGFORSCRIPT = 0,
    FWORLDSTATE_MAINWITHERRORS = 1,   // the script had faulty class records; behaves as 3
    FWORLDSTATE_SCRIPTPARSEFAILED = 2,
    FWORLDSTATE_MAIN = 3,
    FWORLDSTATE_WAITINGFORGLOBALPACKAGE = 4,
};

// World flags.
enum : uint32_t {
    FWORLDFLAG_STREAMSECTORS = 0x80000000,   // each sector has a package of its own
    FWORLDFLAG_PERLANGUAGE = 0x08000000,     // its packages are per language
    FWORLDFLAG_AUXILIARY = 0x04000000,       // no contexts, callbacks or visible lists; draws nothing
    FWORLDFLAG_ROOMS = 0x02000000,           // rooms and portals decide visibility
    FWORLDFLAG_SECTORPOOLS = 0x00100000,     // sector packages fix up into heap pools of their own
    FWORLDFLAG_HEAPPOOL = 0x00040000,        // the parse allocates from the world's heap pool
    FWORLDFLAG_DEFAULTRIG = 0x00020000,      // the default lighting rig is in force
    FWORLDFLAG_FOLLOWPORTALS = 0x00008000,   // the camera and moving nodes change room through portals
};

// How a package group of the world is had.
enum EFWorldGroupKind : int32_t {
    FWORLDGROUP_NONE = 0,
    FWORLDGROUP_OWN = 2,        // added after the parse, cleared when the world is freed
    FWORLDGROUP_NAMED = 3,      // a group of the name the world block gives, made elsewhere
    FWORLDGROUP_LASTING = 4,    // added after the parse and left in place
};

constexpr int FWORLD_NAME_SIZE = 64;
constexpr int FWORLD_ROOTPATH_SIZE = 128;
constexpr int FWORLD_MAX_SECTORS = 1280;   // the active-sector set's bits
constexpr int FWORLD_VIEWPORTS = 8;
constexpr int FWORLD_ROOMVIEWS = 32;
constexpr int FWORLD_VISIBLENODES = 1024;
constexpr int FWORLD_VISIBLESECTORS = 16;
// Node lists nested deeper than this are refused.
constexpr int FWORLD_MAX_NODEDEPTH = 64;
constexpr int FWORLD_SCRIPT_VERSION = 105;

using TFRenderCallbackFunction = void (*)(CFMode_World* world, void* data);

// Render callback flags.
enum : uint8_t {
    FRENDERCALLBACK_BEFORE = 1,     // runs when drawing reaches its priority
    FRENDERCALLBACK_AFTER = 2,      // runs when drawing has passed it
    FRENDERCALLBACK_IFNODES = 4,    // only when its priority has nodes
};

struct TFRenderCallback {
    TFRenderCallbackFunction function;
    void* data;
    uint32_t id;
    int8_t priority;
    uint8_t flags;
};

struct TFWorldViewport {
    CFDisplayContext* displayContext;
    CFWorldNodeCamera* camera;
};

class CFMode_World : public CFMode {
public:
    // A world of the flags (0x04000000: an auxiliary world) in the WaitingForScript state.
    CFMode_World(unsigned int flags, const char* className);
    // Deletes the scripted callbacks' lists and the tables, releases the
    // mode's resource clients and frees the heap pool and buffers; a world
    // never popped is freed first.
    ~CFMode_World() override;

    // Makes the contexts the mode lacks and registers the world script.
    void Pushed(void* parameter) override;
    // Frees the world and goes back to WaitingForScript.
    void PostPop(void* parameter) override;
    // Advances the contexts and runs the step of the state.
    void Update() override;
    // Draws the world by state: in the main state the visible nodes, per viewport when any is enabled.
    void Render() override;
    // Asks for the script's package while the world is updated.
    void GainedVisibility(TFModeStackFocusFlags flags) override;
    // Lets the script's package go.
    void LostVisibility(TFModeStackFocusFlags flags) override;

    // The default node of a type and subtype; null outside the table or where no kind exists.
    virtual CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass);
    // A new sector of the world (the class's reference passes to it).
    virtual CFWorldSector* ReturnParseSector(const char* name, CFEntityClass* entityClass);
    // Each sector's fix-up of the pass.
    virtual void PostLoadFixup(int pass);
    // The global package has arrived; nothing here.
    virtual void GlobalPackageLoaded();
    // Each sector's clients, then its nodes'.
    virtual void RegisterResourceClients();
    virtual void UnregisterResourceClients();
    virtual void PreShutdown(int pass);
    // Makes the buffers and reserved groups, requests the packages and sets the current sector.
    virtual void PostScriptParse();
    // Puts the sector's fog and flip colour into force; 0 when it was current already.
    virtual int SetCurrentSector(CFWorldSector* sector);
    // Makes the room current; 0 when rooms are off or it was current already.
    virtual int SetCurrentRoom(CFWorldNodeRoom* room);
    // The world to load: its name and the folder of its packages. The source is for derived worlds.
    virtual void SetWorld(const char* worldName, const char* rootPath, CFMode_World* source);
    // The name of the sector packages' reserved block group.
    virtual void SetReservedPackageGroup(const char* name);
    virtual void Update_ScriptParseFailed();
    // The node updates of the active sectors.
    virtual void Update_Main();
    // The conditions of the active sectors: group 1, then group 0 where the package is in.
    virtual void EvalConditions();
    virtual void PostUpdate_Main();
    // The end of update of the active sectors, then the camera through portals.
    virtual void EndUpdate_Main();
    // Parses the script once it has arrived.
    virtual void Update_WaitingForScript();
    // Enters the main state once the needed packages are in.
    virtual void Update_WaitingForGlobalPackage();
    // Draws the sorted visible nodes pass by pass, with the render callbacks between priorities.
    virtual void RenderNodes();
    // Fills the sorted list of visible nodes for the current camera.
    virtual void TestVisibility();
    virtual void Render_ScriptParseFailed();
    virtual void Render_WaitingForScript();
    virtual void Render_WaitingForGlobalPackage();
    // The camera went through the portal (warped when linked) into the room.
    virtual void CameraMovedThroughPortal(CFCamera* camera, CFWorldNodePortal* portal, CFWorldNodeRoom* room);
    // Updates the rig for the node (null: the camera); its light count.
    virtual int GetMostInfluentialLights(CFWorldNode* node, TFLightingRig* rig, unsigned int lightMask, char* extra);
    // Empties the rig; lights entering it next start at full weight.
    virtual void ClearLightingRig(TFLightingRig* rig);
    // Puts the rig's lights into force at their weights (null: no lights).
    virtual void SetLightingRig(TFLightingRig* rig);
    // The ambient colour for the node (null: the camera): room, sector or the global sector.
    virtual void GetAmbientLight(CFWorldNode* node, TFColour* colour, char* extra);

    // Puts the default rig into force unless it already is; a world with a
    // default rig of its own puts that one in force instead.
    virtual void SetDefaultLightingRig();
    // Enables viewport 0 to 7 (another index is ignored), giving it a display context.
    void EnableViewport(int index);
    void DisableViewport(int index);
    // The camera node the viewport looks through (null: the current camera).
    void SetViewportCamera(CFWorldNodeCamera* camera, int index);
    // The world's own shared buffer when the world block sized it, else the engine's.
    void* Lock2DVertexBuffer(int* room, int count);
    void UnlockAndDraw2DVertexBuffer(int count, int primitive, char* name);
    void* Lock3DVertexBuffer(int* room, int count);
    void UnlockAndDraw3DVertexBuffer(int count, int primitive, char* name);
    // The shared 3D buffer those two use: the world's own or the engine's.
    CFSharedVertexBuffer& Shared3DVertexBuffer();

    // The root path, ending in a backslash unless empty; the sectors' package names follow.
    void SetRootPath(const char* path);
    // Reads the script of `size` bytes; 1, or 0 with the state ScriptParseFailed.
    int ParseFETData(const char* data, size_t size);
    // A node made at run time by the registered factory (or the class's
    // default node class), linked into the sector and fixed up; null when
    // no factory makes one.
    CFWorldNode* CreateNode(CFWorldSector* sector, CFWorldNode* parent, unsigned int classCrc,
                            unsigned int factoryCrc, unsigned int flags);
    // The node of the name (lower-case CRC); see FindNodeByCrc.
    CFWorldNode* FindNode(const char* name, CFWorldSector** sectorOut, int nodesOnly);
    // The node of the name CRC, nearest the tree's root; sectorOut gets its
    // sector. When no node has the CRC and nodesOnly is 0, a sector of that
    // name is looked for: the result is then null and sectorOut gets the
    // sector, so that a caller wanting a node never takes a sector for one.
    // sectorOut gets null when nothing has the name.
    CFWorldNode* FindNodeByCrc(unsigned int crc, CFWorldSector** sectorOut, int nodesOnly);
    // The first sector of the name CRC, or null.
    CFWorldSector* FindSectorByCrc(unsigned int crc);
    // Puts the node (with whatever subtrees it has) into the search tree, as its root when the tree is empty.
    void fAddNodeToTree(CFWorldNode* node);
    // Rebuilds the search tree balanced, with the same nodes.
    void BalanceBinarySearchTree();
    // 1 when the display context has fog on.
    int GetFogEnable();
    // Rebuilds the world's poll flags when a node changed its own.
    void ValidatePollFlags();
    // Adds a render callback; its id, or 0 when the table is full.
    unsigned int AddRenderCallback(char priority, TFRenderCallbackFunction function, void* data, char flags,
                                   unsigned int id);
    // 1 when a callback of the id was removed.
    int RemoveRenderCallback(unsigned int id);
    // Frees the sectors, nodes, sprites, groups, buffers and viewports.
    void Free();

    EFWorldState GetState() const { return EFWorldState(fParser.fStatus); }
    void SetState(EFWorldState state) { fParser.fStatus = state; }
    bool fIsAuxiliary() const { return fWorldFlags & FWORLDFLAG_AUXILIARY; }
    bool fStreamsSectors() const { return fWorldFlags & FWORLDFLAG_STREAMSECTORS; }

    CFWorldFileParser fParser;   // owned by this world; its status is the world's state
    int32_t fSectorsParsed = 0;
    CFWorldNode* fNodeTreeRoot = nullptr;
    float fWorldScale = 1.0f;
    char fWorldName[FWORLD_NAME_SIZE];
    uint32_t fWorldFlags;
    int32_t fLightsMode;
    int32_t fSectorCount = 0;
    CFWorldSector** fSectors = nullptr;
    CFWorldSector* fGlobalSector = nullptr;   // the sector named "World"
    CFWorldSector* fCurrentSector = nullptr;
    void* fSpritePool = nullptr;   // one block: vertex scratch, sprites, batches
    int32_t fSpriteDrawCapacity = 0;   // sprites the vertex scratch holds
    TFSprite* fNextSprite = nullptr;
    TFSpriteBatch* fNextBatch = nullptr;
    CFSharedVertexBuffer f2DVertexBuffer;
    CFSharedVertexBuffer f3DVertexBuffer;
    int32_t f2DVertexCount = 0;
    int32_t f3DVertexCount = 0;
    TFLightingRig* fDefaultLightingRig = nullptr;
    TFColour fAmbientColour = {};
    int32_t fWorldGroupKind = FWORLDGROUP_NONE;
    int32_t fSectorGroupKind = FWORLDGROUP_NONE;
    int32_t fSectorGroupBlocks = 0;
    int32_t fWorldGroupSize = 0;
    int32_t fSectorGroupSize = 0;
    char fWorldGroupName[FWORLD_NAME_SIZE];
    char fSectorGroupName[FWORLD_NAME_SIZE];
    char fRootPath[FWORLD_ROOTPATH_SIZE];
    CFDataResource* fScriptResource = nullptr;
    _TBHeapPool* fHeapPool = nullptr;
    int32_t fHeapPoolSize = 0;
    uint32_t fWorldPollFlags = 0;
    int32_t fPollingDirty = 1;   // the world poll flags must be rebuilt
    // One ring head per entity-class id: the world's nodes of that class.
    CFWorldNode* fNodesByClass[FENTITYCLASS_TABLESIZE] = {};
    TBDataArrayWide* fVisibleNodes = nullptr;
    TBDataArrayWide* fVisibleSectors = nullptr;
    TBVector fLastCameraPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    CFWorldNodeRoom* fCurrentRoom = nullptr;
    int32_t fRoomViewCount = 0;
    TFRoomViewInfo fRoomViews[FWORLD_ROOMVIEWS] = {};
    TFRenderCallback* fRenderCallbacks = nullptr;
    int32_t fRenderCallbackCount = 0;
    int32_t fRenderCallbackCapacity = 0;
    int16_t fNextRenderCallbackId = 1;
    CFActionListEntry** fScriptedCallbacks = nullptr;   // room for the callback capacity
    int32_t fScriptedCallbackCount = 0;
    int32_t fViewportCursor = 0;
    uint32_t fViewportMask = 0;
    TFWorldViewport fViewports[FWORLD_VIEWPORTS] = {};
    int32_t fVisibleListCapacity = FWORLD_VISIBLENODES;

protected:
    // Requests the packages of the sectors as the world block says.
    void fRequestPackages();

private:
    // Room left in the sprite pool while sectors are read.
    int32_t fSpritesLeft = 0;
    int32_t fBatchesLeft = 0;

    // The main update: the active-sector set, then the four passes.
    void fUpdateMainState();
    // The sectors the passes visit this frame, in file order.
    template <class Operation>
    void fForEachActiveSector(Operation operation);
    // Follows the current camera through the current room's portals.
    void fTrackCameraThroughPortals();
    // The main state's drawing: once, or once per enabled viewport.
    void fRenderMain();
    // The frustum of the visibility pass, in the locked cache's scratch memory when there is one.
    CFFrustum* fVisibilityFrustum();
    CFFrustum fOwnFrustum;
    // Sets the display context's fog and flip colour from the settings, over the time in seconds.
    void fApplyFog(bool fogOn, const uint8_t* fog, float fogNear, float fogFar, const uint8_t* flip, float seconds);
    // The script's package name "<root><world>_fetm", or false when none is usable.
    bool fScriptPackageName(char (&name)[FWORLD_NAME_SIZE]) const;

    // The parse: each returns false when the script is refused (the reason logged).
    bool fParseHeader();
    bool fParseBlocks();
    bool ParseWorldBlock();
    bool fParseScriptedCallbacks();
    bool ParseSectorBlock();
    bool fParseSectorFields(CFWorldSector* sector);
    bool fParseSpriteBatches(CFWorldSector* sector);
    bool ParseNodeList(CFWorldNode* parent, CFWorldSector* sector, CFWorldNodeRoom* room, int depth);
    bool fParseNodeRecord(CFWorldNode* parent, CFWorldSector* sector, CFWorldNodeRoom* room, int depth,
                          int32_t* type, int32_t* subType);
    bool fParseGlobalClasses();
    bool ParseCompoundFunctionsBlock();
    // Logs why the script is refused and marks it so; false.
    bool fRefuse(const char* format, ...);
    // The node of a record: a registered factory's, else the world's default; null when none.
    CFWorldNode* fMakeNode(unsigned int factoryCrc, int32_t type, int32_t subType, const char* name,
                           CFEntityClass* entityClass);
    // Every node of every sector into the search tree, balanced.
    void fBuildSearchTree();
    // The fix-up passes and the registration, in their order.
    void fRunFixupPasses();
    // Takes the world block's callbacks out of the table and deletes their lists.
    void fRemoveScriptedCallbacks();
};

CFFactoryClass* ClassFactory_CFMode_World();

// Runs the action list given as its data, whole, each time the world calls it.
void ActionListRenderCallback(CFMode_World* world, void* data);
// Whether a package name can name a package: at most 63 characters, not
// absolute, no ".." part.
bool frIsUsablePackageName(const char* name);
