// Worlds of rooms and portals read from written scripts, with an open
// display whose view the portals are projected through.
#pragma once
#include <string>
#include <vector>

#include "frRuntime/CFWorldNodeRoom.h"
#include "frWorldTestEnv.h"
#include "worldscript/worldscriptRooms.h"

// A placement at the point.
WsPlacement At(float x, float y, float z);
// A room record listing its portals and the sectors it needs, with children.
WsNodeRecord RoomRecord(const std::string& name, std::vector<std::string> portals,
                        std::vector<WsNodeRecord> children = {}, std::vector<std::string> sectors = {});
// A portal in the X-Y plane at the point (its normal along -Z: the front
// room lies towards -Z), its rectangle of half size `half` about it.
WsPortal PortalAt(float x, float y, float z, const std::string& front, const std::string& back, float half = 1.0f);
WsNodeRecord PortalRecord(const std::string& name, const WsPortal& portal);

class RoomWorldTest : public WorldScriptTest {
protected:
    // Starts the kernel with a display of 512 by 448 and a 90-degree view.
    void StartKernel() override;
    void StopKernel() override;

    // The view from the eye towards the target (along +Z by default).
    static void Look(float x, float y, float z, float tx = 0.0f, float ty = 0.0f, float tz = 1.0e6f);
    // The whole-viewport record 0 and a walk from the room; the number of records.
    int Walk(CFWorldNodeRoom* room, int limit = FWORLD_ROOMVIEWS);
    CFWorldNodeRoom* Room(const char* name) const { return dynamic_cast<CFWorldNodeRoom*>(Node(name)); }
    CFWorldNodePortal* Portal(const char* name) const { return dynamic_cast<CFWorldNodePortal*>(Node(name)); }
    // Clears the frame's portal and room state, as the visibility pass does.
    void NewFrame();

    TFRoomViewInfo views[FWORLD_ROOMVIEWS] = {};
    int count = 0;
    TBDataArrayWide* sectors = nullptr;
};
