// The dots of a room.
//
// Dots are the commonest pick-up and are not world nodes: each room owns a
// CMunDotManager that keeps its dots as plain records. The records of every
// room of a level live in one shared array, sized at the first add from the
// totals the dot splines and the maze announced; fountain dots live in a
// ring of 40 records per manager and expire after 10 s.
//
// A record sits in the manager's all-dots list (placed dots only) and in one
// of three lists through its list link:
//
//   active --eaten--> pulled --arrives--> inactive (fountain records go back to the ring)
//   active <--MoveToActiveList / MoveToInactiveList--> inactive
//
// Update grounds the active dots once with a ray cast down through the
// room's sector simulation (after the sector's package has loaded), then
// tests the current character against them: one box test rejects the whole
// room, then squared distances per dot. Eaten dots fly into the hero's mouth
// and are counted once by the collectibles manager.
//
// Drawing writes camera-facing sprites and ground shadows into two vertex
// buffers every room shares, with room for the placed dots and a fountain
// ring per room; the first room drawn in a frame restarts them and
// RenderAllDots draws them with one call each after every room.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "bDisplay/bRenderState.h"

class CFTextureResource;
class CFPackage;
class CFWorldNode;
class CMunDotSpline;
class CRoom;
struct _TBBody;
struct _TBCollision;
struct _TBPrimVertex;
struct _TBPrimVertex2D;
struct _TBSimulation;
struct _TBTexture;
struct _TBVertexBuffer;

// The three ways the dots are drawn.
enum EMunDotRenderPasses : int32_t {
    MUNDOTPASS_NORMAL = 0,
    MUNDOTPASS_SPENT = 1,   // chain dots of a chain the hero has left, at alpha 64
    MUNDOTPASS_GHOST = 2,   // every dot, seen by a character other than the hero
};

// Dot flag bits.
enum : uint32_t {
    MUNDOT_GROUNDED = 0x80000000,   // its ray cast is done
    MUNDOT_SNAP = 0x40000000,       // rests 50 units above the ground found
    MUNDOT_FIRST = 0x20000000,      // first dot of its spline
    MUNDOT_CHAIN = 0x10000000,      // its spline belongs to a dot-chain machine
    MUNDOT_MOVED = 0x08000000,      // moved from outside this frame: drawn where it is, no bob
};

constexpr int MUNDOT_FOUNTAIN_RECORDS = 40;
constexpr float MUNDOT_FOUNTAIN_FREE = -1.0f;
constexpr uint32_t MUNDOT_NO_FRAME = 0xFFFFFFFFu;   // no frame drawn yet

extern float g_MUNDOT_MAX_SHADOW_HEIGHT;
extern float g_afSinLookUpTable[100];

class CMunDotManager : public CManagerBase {
public:
    struct SMunDot {
        float position[4];
        float basePosition[4];
        float groundNormal[4];
        float currentGroundHeight;
        float finalGroundHeight;
        uint32_t flags;
        CMunDotSpline* spline;
        SMunDot* nextDot;    // all-dots list
        SMunDot* next;       // active, pulled or inactive list
        float pullTime;
        float bobPhase;
        int32_t id;
    };
    struct SMunDotFountain : SMunDot {
        float lifetime;   // seconds; MUNDOT_FOUNTAIN_FREE marks a free record
    };

    // Type 14 for the room; the sine table filled once; everything empty.
    explicit CMunDotManager(CRoom* room);
    ~CMunDotManager() override;

    // Empties the lists, makes the shared textures and the fountain ring; 0 when a dot texture is missing.
    int Init();
    // Gives up the textures, the ring and this manager's hold on the shared buffers.
    void DeInit();
    // Adds a placed dot; its id, or -1 when no record is free.
    int AddMunDot(float* position, int snap, int first, int chain, CMunDotSpline* spline, int restart);
    // Adds a fountain dot, living 10 s; nothing when the ring's next record is in use.
    void AddMundotFountainDot(float* position);
    // Takes the dot into the bounds (a snapping dot only once grounded, unless forced).
    void UpdateBounds(SMunDot* dot, int force);
    // Ages fountain dots, grounds the dots once, lets the current character eat them.
    void Update();
    // Eats the dots near the character's position and pulls the eaten ones in.
    void AttemptPickUp(CFWorldNode* character, float* position);
    // Switches the dot of the id off (on), searching the rooms beyond the
    // portals but the two left out; 1 when the dot was found.
    int MoveToInactiveList(int id, CRoom* excluded1, CRoom* excluded2);
    int MoveToActiveList(int id, CRoom* excluded1, CRoom* excluded2);
    // Whether the dot of the id is in this room's active (inactive) list.
    int IsDotInActiveList(int id);
    int IsDotInDisabledList(int id);
    // The placed dot of the id in this manager, or null.
    SMunDot* GetDot(int id);
    // Whether the point lies strictly inside the bounds grown by 50.
    int IsPointInsideBoundingBox(float* point);
    // Nothing: dots are translucent.
    void Render();
    // Writes the room's shadows and sprites into the shared buffers.
    void RenderAlpha();

    // Announces a spline's dots; a maze's dots (the largest count is kept).
    static void RegisterDotCountFromSpline(int n);
    static void RegisterDotCountFromMaze(int n);
    // Draws what every room wrote this frame.
    static void RenderAllDots();
    // The ground hit below a dot: stored, and a snapping dot moved onto it; 0.
    static int RayCallback(_TBSimulation* simulation, _TBBody* body, const float* start, const float* vector,
                           _TBCollision* hits, int count, void* user);

    int32_t m_managerIndex;
    int32_t m_grounded = 0;
    CRoom* m_pRoom;
    float m_boundsMin[3] = {};
    float m_boundsMax[3] = {};
    SMunDot* m_pAllDots = nullptr;
    SMunDot* m_pActive = nullptr;
    SMunDot* m_pPulled = nullptr;
    SMunDot* m_pInactive = nullptr;
    SMunDotFountain* m_pFountainDots = nullptr;
    SMunDotFountain* m_pFountainDotsEnd = nullptr;
    int32_t m_dotCount = 0;
    CFPackage* m_pPackage = nullptr;
    _TBVertexBuffer* m_pVertexBuffer = nullptr;
    _TBVertexBuffer* m_pShadowVertexBuffer = nullptr;
    float m_placementAngle = 0.0f;
    int32_t m_advancePhases = 0;
    float m_spriteRotation = 0.0f;
    int32_t m_nextFountainDot = 0;

    // Per level (reset by the level world): next dot id, dots the splines
    // announced, the largest maze announcement, next manager index.
    static int32_t ms_MunDotIndex;
    static int32_t ms_TotalMunDotsInLevel;
    static int32_t ms_TotalMunDotsInMaze;
    static int32_t ms_ManagerIndex;
    // The level's dot array, its size and the next free record.
    static SMunDot* ms_pMunDot;
    static int32_t ms_MunDotArraySize;
    static int32_t ms_currMunDot;
    static _TBVertexBuffer* ms_pVertexBuffer;
    static _TBVertexBuffer* ms_pShadowVertexBuffer;
    static int32_t ms_VertexBufferRef;
    static int32_t ms_ShadowVertexBufferRef;
    static int32_t ms_TotalVerts;
    static int32_t ms_firstFreeVert;
    static int32_t ms_firstFreeShadowVert;
    static _TBPrimVertex2D* ms_pDotVertex;
    static _TBPrimVertex* ms_pShadowVertex;
    // The display frame (flip count) the buffers were last refilled for: the
    // running time can stand still between frames (a tiny time scale, a
    // long run's rounding), and the sprites would pile up frame on frame.
    static uint32_t ms_frameFlip;
    static CFTextureResource* ms_pTextureResource[2];   // "t_mundot", "t_ghostmundot"
    static CFTextureResource* ms_pShadowTextureResource;
    static TBRenderStateBlock ms_RenderStateBlock_Gulpo;
    static TBRenderStateBlock ms_RenderStateBlock_Ghost;
    static TBRenderStateBlock ms_RenderStateBlock_Shadow;

private:
    // Takes this manager's hold on both shared buffers, making them (and the dot array) first.
    void TakeSharedBuffers();
    // Gives the hold up; the last one destroys the buffers and the array.
    void DropSharedBuffers();
    // The shared switch: the dot found in `from` moves to the head of `to`;
    // else a placed dot of the id counts as found; else the rooms beyond the
    // portals not yet visited are asked. `visited` holds *count rooms, and
    // gains every room asked, so that each is asked once.
    int MoveBetweenLists(int id, bool activate, CRoom** visited, int* count, int capacity);
    // Grounds the active dots once the sector's package is in.
    void GroundDots();
    // The room's dot-chain machines hear that the first dot of a chain was eaten.
    void InformChainMachines(SMunDot* dot);
    // Frees a fountain record (lifetime -1, no link).
    static void FreeFountainDot(SMunDot* dot);
    // Whether the dot is a record of this manager's fountain ring.
    bool IsFountainDot(const SMunDot* dot) const;
    // Writes the dots of a pass into the dot buffer.
    void DrawMunDots(EMunDotRenderPasses pass, float size, const int* colour, const int* firstColour,
                     const float* camera);
    // Writes one sprite; false when the buffer is full or the sprite was culled.
    bool WriteSprite(SMunDot* dot, float size, const int* colour, float fade, _TBTexture* texture);
    // Writes the shadows of the grounded active dots.
    void DrawShadows(const float* camera);
};

// A texture client of the dots' package "s1_world", registered for no mode.
CFTextureResource* MunDotTexture(const char* name);
// Whether the current character sees the dots as the hero does (the hero, the maze hero, the maze ghost, or a cutscene).
bool MunDotsSeenAsHero();
