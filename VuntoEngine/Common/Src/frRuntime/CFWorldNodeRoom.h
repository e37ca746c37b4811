// Rooms and portals: a world is divided into rooms joined by portals, which
// limit what is drawn and tell when something moves from room to room. A
// portal linked to another one warps whatever goes through it.
//
// Only what the advanced nodes and the sectors use is here so far: a
// portal's warp flag, warp matrix and view frustum, a room's portal test
// (which finds no portal yet), the node that simulated objects entering it
// go under, its reached flag and its list of needed sectors, and a view
// record's portal and merge count.
#pragma once
#include <cstdint>

#include "bMaths/bMathsTypes.h"
#include "feCore/CFFrustum.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CFWorldSector;

// Portal flags.
enum : uint32_t {
    FPORTAL_LINKED = 0x00200000,   // warps to a linked portal
};

class CFWorldNodePortal : public CFWorldNodeAdvanced {
public:
    CFWorldNodePortal();

    uint32_t fPortalFlags = 0;
    TBMatrix fWarpMatrix;      // carries a point near this portal to the linked one
    CFFrustum fClipFrustum;    // from the eye through the portal, when it is seen
};

// Room flags.
enum : uint32_t {
    FROOM_REACHED = 0x10000000,   // reached by this frame's visibility walk
};
constexpr int FROOM_MAX_SECTORS = 8;

class CFWorldNodeRoom : public CFWorldNodeAdvanced {
public:
    CFWorldNodeRoom();

    // The room entered when the movement from `from` to `to` crosses one of
    // the room's portals (the portal stored through `portal`), else null.
    CFWorldNodeRoom* TestPortals(const float* from, const float* to, CFWorldNodePortal** portal);

    // Whether the room lists the sector among those needed while the camera is in it.
    bool ListsSector(const CFWorldSector* sector) const;

    // The node a simulated object entering the room goes under; null: the room itself.
    CFWorldNode* fReattachNode = nullptr;
    uint32_t fRoomFlags = 0;
    int32_t fSectorCount = 0;
    CFWorldSector* fSectors[FROOM_MAX_SECTORS] = {};
};

// One path by which a room is seen this frame.
struct TFRoomViewInfo {
    CFWorldNodePortal* viaPortal;   // the portal the view entered the room through; null for the camera's room
    int32_t mergeCount;             // how many paths were merged into this one
};
