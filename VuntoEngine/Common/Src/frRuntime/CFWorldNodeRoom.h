// Rooms and portals: a world is divided into rooms joined by portals.
//
// A portal is a rectangle in one of the three local planes of its node,
// joining a back room (behind its plane) and a front room (the side its
// normal points to). It has three jobs:
//
//  - it limits what is drawn. The world's visibility pass starts in the
//    camera's room with a view record covering the whole viewport and walks
//    through every portal the eye can see (TestRoomVisibility): each portal
//    seen narrows the record's screen rectangle to its own projection and
//    rebuilds its clip frustum, and the room beyond gets a record of its
//    own, or merges into the one it has when another path reached it first.
//    The sectors then test their nodes against the records of the rooms
//    they hold (CFWorldSector::AddVisibleNodesToList);
//  - it tells when the camera or a moving node passes from room to room:
//    a one-way line test against its crossing rectangle (TestLine);
//  - optionally it draws a coloured quad that fades in with distance and,
//    beyond the closing distance, closes the portal to the walk.
//
// A portal linked to another one anywhere in the world warps: looking
// through it continues at the linked portal, the view record carrying the
// warp in its camera matrix, and whatever passes it is carried there.
//
// The portal flag word is saved whole by game checkpoints, so its bit
// positions are fixed.
#pragma once
#include <cstdint>
#include <functional>

#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFFrustum.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFWorldSector;
class CFWorldNodeLightMatrix;
class CFWorldNodeRoom;
struct TBDataArrayWide;

// Portal flags.
enum : uint32_t {
    FPORTAL_FRONTLOOK = 0x80000000,      // can be looked through from the front room
    FPORTAL_FRONTPASS = 0x40000000,      // can be passed from the front room
    FPORTAL_EYEFRONT = 0x20000000,       // state: the view's eye is on the front side
    FPORTAL_FACINGAWAY = 0x10000000,     // state: the whole view looks away from the plane
    FPORTAL_FRONTCHAIN = 0x08000000,     // the view chains on from the front room
    FPORTAL_BACKCHAIN = 0x04000000,      // the view chains on from the back room
    FPORTAL_STATUSDONE = 0x02000000,     // state: status computed this frame
    FPORTAL_PLANEVALID = 0x01000000,
    FPORTAL_BACKLOOK = 0x00800000,       // can be looked through from the back room
    FPORTAL_BACKPASS = 0x00400000,       // can be passed from the back room
    FPORTAL_LINKED = 0x00200000,         // warps to a linked portal
    FPORTAL_ENDCHAIN = 0x00040000,       // ends the view chain when reached through another portal
    FPORTAL_CLOSEDISTANCE = 0x00020000,  // has a closing distance
    FPORTAL_FILL = 0x00010000,           // has a fade distance and a fill colour
    FPORTAL_CLOSED = 0x00008000,         // closed by camera distance: the walk does not look through
};

enum EFPortalAreaType : int {
    FPORTALAREA_VIEW = 0,       // drawing and visibility
    FPORTALAREA_CROSSING = 1,   // line tests
};

constexpr int FPORTAL_FILLALPHA_OPAQUE = 127;

// One path by which a room is seen this frame.
struct TFRoomViewInfo {
    TBMatrix cameraMatrix;    // carries the real eye into the space of rooms seen through warps
    TBMatrix inverseMatrix;   // carries points of those rooms back to real space
    TBVector rectMin;         // screen pixels from the viewport centre, y up; w: the nearest depth allowed
    TBVector rectMax;
    uint32_t viewFlags;
    CFWorldNodePortal* viaPortal;   // null for the camera's own room
    CFWorldNodeRoom* room;
    int32_t mergeCount;             // how many paths were merged into this one
};

// View record flags.
enum : uint32_t {
    FROOMVIEW_WARPED = 0x80000000,        // seen through at least one linked portal
    FROOMVIEW_LASTLINKED = 0x20000000,    // the latest portal was linked
    FROOMVIEW_CROSSSECTOR = 0x10000000,   // the latest portal joins rooms of different sectors
    FROOMVIEW_STOP = 0x08000000,          // the room's portals are not looked through
};

class CFWorldNodePortal : public CFWorldNodeAdvanced {
public:
    CFWorldNodePortal();
    // Frees the fill vertices.
    ~CFWorldNodePortal() override;

    // Reads the portal record; marks the world as one of rooms and portals.
    void ParseNode(CFMode_World* world) override;
    // On the first pass the rooms and the linked portal, with the warp.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Opens, fades and closes the portal by the camera's distance.
    void Update() override;
    // On pass 0 the rooms that list the portal let it go.
    void PreShutdown(int pass) override;
    void fReplicateNodeData(CFWorldNode* copy) override;
    // The opaque fill, and the translucent one.
    void Render_Midground(TFRoomViewInfo* view) override;
    void Render_Foreground(TFRoomViewInfo* view) override;
    // Sets or clears both passable bits; both look-through bits.
    virtual void MakePassable(int on);
    virtual void MakeTransparent(int on);

    // The world-space plane from the node's transform.
    void UpdateNormal();
    // The view rectangle's corners in world space.
    void UpdateWorldCorners();
    // The signed distance of the point from the plane, positive in front.
    float TestPoint(const float* point) const;
    // 1 when the segment crosses the plane (from behind to in front, one
    // way) inside the rectangle of the area, else 0.
    int CollideLine(const float* p0, const float* p1, int oneWay, EFPortalAreaType area);
    // The room on the far side when the movement crosses the crossing
    // rectangle away from `room`, else null.
    CFWorldNodeRoom* TestLine(const float* from, const float* to, CFWorldNodeRoom* room);
    // 0 when the portal can be seen through the view's rectangle (narrowed
    // to the portal's projection, the clip frustum rebuilt), 1 when culled.
    int UpdateStatus(float* rectMin, float* rectMax, TFRoomViewInfo* view, CFFrustum* cameraFrustum);
    // The room across the portal from `room`; null when it has none.
    CFWorldNodeRoom* OtherRoom(const CFWorldNodeRoom* room) const;

    uint32_t fPortalFlags = 0;
    float fArea[2][4] = {};   // view and crossing rectangles: U min, V min, U max, V max
    int32_t fAxis = 0;        // 0 the X-Z plane (+Y), 1 the X-Y plane (-Z), 2 the Z-Y plane (+X)
    uint32_t fFrontRoomCRC = 0;
    uint32_t fBackRoomCRC = 0;
    CFWorldNodeRoom* fFrontRoom = nullptr;
    CFWorldNodeRoom* fBackRoom = nullptr;
    TBVector fPlane = {0.0f, 0.0f, 0.0f, 0.0f};   // world normal and d
    TBVector fCorners[4] = {};
    CFFrustum fClipFrustum;   // from the eye through the portal, when it is seen
    _TBPrimVertex* fFillVertices = nullptr;   // four, in strip order; with a fade distance only
    float fCloseDistance = 0.0f;
    float fFadeDistance = 0.0f;
    uint8_t fFillColour[3] = {};
    uint8_t fFillAlpha = 0;
    uint32_t fLinkedPortalCRC = 0;
    CFWorldNodePortal* fLinkedPortal = nullptr;
    TBMatrix fWarpMatrix;     // carries a point near this portal to the linked one
    TBMatrix fWarpInverse;

private:
    // The four fill vertices at the corners in strip order, in the fill colour, alpha 0.
    void fMakeFill();
};

// Room flags.
enum : uint32_t {
    FROOM_OWNFOG = 0x80000000,       // sets fog and flip colour on entry
    FROOM_OWNAMBIENT = 0x40000000,
    FROOM_FOG = 0x20000000,
    FROOM_REACHED = 0x10000000,      // reached by this frame's visibility walk
};
constexpr int FROOM_MAX_PORTALS = 8;
constexpr int FROOM_MAX_SECTORS = 8;
constexpr int FROOM_MAX_VIEWS = 4;
// How many portals deep the visibility walk goes at most.
constexpr int FROOM_MAX_WALKDEPTH = 32;

class CFWorldNodeRoom : public CFWorldNodeAdvanced {
public:
    CFWorldNodeRoom();

    // Reads the room record; a room over its limits fails the script.
    void ParseNode(CFMode_World* world) override;
    // On the first pass the portals, the re-attach node and the sectors.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On pass 0 the portals that join the room, and the world whose camera is in it, let it go.
    void PreShutdown(int pass) override;

    // The room entered when the movement from `from` to `to` crosses one of
    // the room's passable portals (the portal stored through `portal`), else null.
    CFWorldNodeRoom* TestPortals(const float* from, const float* to, CFWorldNodePortal** portal);
    // Walks the rooms seen from this one through the record at `views[*count]`,
    // adding records (at most `limit` in all) and the sectors reached.
    void TestRoomVisibility(TFRoomViewInfo* views, int* count, TBDataArrayWide* visibleSectors,
                            CFFrustum* cameraFrustum, int limit = 32);
    // Whether the room lists the sector among those needed while the camera is in it.
    bool ListsSector(const CFWorldSector* sector) const;

    uint32_t fReattachNodeCRC = 0;
    // The node a simulated object entering the room goes under; null: the room itself.
    CFWorldNode* fReattachNode = nullptr;
    CFWorldNodeLightMatrix* fLightMatrix = nullptr;
    uint8_t fAmbientColour[3] = {};
    uint8_t fFogColour[3] = {};
    uint8_t fFlipColour[3] = {};
    float fFogNear = 0.0f;
    float fFogFar = 0.0f;
    float fFogTime = 0.0f;   // seconds
    uint32_t fRoomFlags = 0;
    int32_t fPortalCount = 0;
    uint32_t fPortalCRCs[FROOM_MAX_PORTALS] = {};
    CFWorldNodePortal* fPortals[FROOM_MAX_PORTALS] = {};
    int32_t fViewCount = 0;
    int32_t fViews[FROOM_MAX_VIEWS] = {};   // indices into the frame's view records
    int32_t fSectorCount = 0;
    uint32_t fSectorCRCs[FROOM_MAX_SECTORS] = {};
    CFWorldSector* fSectors[FROOM_MAX_SECTORS] = {};

private:
    void fWalk(TFRoomViewInfo* views, int* count, int at, TBDataArrayWide* visibleSectors, CFFrustum* cameraFrustum,
               int limit, int depth);
};

// Calls the operation on every node of the type in the world's sectors (none without a world).
void frForEachNodeOfType(CFMode_World* world, int type, const std::function<void(CFWorldNode*)>& operation);
// Record 0 of a frame, the view of the camera's own room: the identity
// matrices, the whole viewport's rectangle, no flags, no portal.
void frInitRoomView(TFRoomViewInfo* view, float halfWidth, float halfHeight);
