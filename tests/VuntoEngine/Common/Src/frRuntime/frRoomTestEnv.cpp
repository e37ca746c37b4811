/*
 * Builds room and portal records for world scripts and walks the visibility of rooms in a world
 * read from them. The record helpers fill a description, have the script writer turn it into
 * tokens and wrap those in a node record. The fixture opens a display and sets a view, through
 * which the walk projects the portals. Each walk first clears the marks left by the one before,
 * then starts from a record of the whole viewport and collects sectors in a shared array.
 */
#include "frRoomTestEnv.h"

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bMaths/bDataArray.h"
#include "frRuntime/CFWorldSector.h"

WsPlacement At(float x, float y, float z)
{
    WsPlacement placement;
    placement.position[0] = x, placement.position[1] = y, placement.position[2] = z;
    return placement;
}

WsNodeRecord RoomRecord(const std::string& name, std::vector<std::string> portals, std::vector<WsNodeRecord> children,
                        std::vector<std::string> sectors)
{
    WsRoom room;
    // The room's own transform stays at the origin.
    room.node.node.transform = At(0.0f, 0.0f, 0.0f);
    room.portals = std::move(portals);
    room.sectors = std::move(sectors);
    WsTokens data;
    wsRoom(&data, room);
    return Record("room", name, data, std::move(children));
}

WsPortal PortalAt(float x, float y, float z, const std::string& front, const std::string& back, float half)
{
    WsPortal portal;
    portal.node.node.transform = At(x, y, z);
    for (float* area : {portal.view, portal.crossing}) {
        // The first two numbers are the lower corner and the last two the upper: a half of 1 gives
        // -1, -1, 1, 1. The view and crossing areas get the same rectangle.
        area[0] = area[1] = -half;
        area[2] = area[3] = half;
    }
    portal.axis = 1;
    portal.frontRoom = front;
    portal.backRoom = back;
    return portal;
}

WsNodeRecord PortalRecord(const std::string& name, const WsPortal& portal)
{
    WsTokens data;
    wsPortal(&data, portal);
    return Record("portal", name, data);
}

void RoomWorldTest::StartKernel()
{
    plOSReset();
    // The kernel comes first and gets 8 MiB (8 << 20); the display and the sector array are made
    // after it and released before it in StopKernel.
    ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
    ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
    bdSetViewport(0, 0, 512, 448);
    bdSetFOV(BM_PI / 2.0f, BM_PI / 2.0f);
    bdSetViewClipPlanes(1.0f, 10000.0f);
    Look(0.0f, 0.0f, 0.0f);
    sectors = bmDataArrayCreateWide(FWORLD_VISIBLESECTORS, 0);
}

void RoomWorldTest::StopKernel()
{
    bmDataArrayDelete(sectors);
    bdCloseDisplay();
    bkShutdown();
}

void RoomWorldTest::Look(float x, float y, float z, float tx, float ty, float tz)
{
    const float eye[4] = {x, y, z, 1.0f}, target[4] = {tx, ty, tz, 1.0f};
    bdSetViewPosition(x, y, z);
    bdSetViewLookAt(eye, target, 0.0f);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 1);
    // Works out the view from the position, direction and projection set above, so it has to
    // follow them.
    bdSetupView();
    // With an identity object matrix, points are taken as world positions.
    bdSetIdentityObjectMatrix();
}

void RoomWorldTest::NewFrame()
{
    for (int i = 0; i < world->fSectorCount; i++) {
        CFWorldSector* sector = world->fSectors[i];
        // The seen, done and reached marks outlast a walk. Left set, they would make a second walk
        // in the same world depend on the first.
        sector->fSectorFlags &= ~FSECTOR_SEEN;
        sector->fWalkType(FWORLDNODETYPE_PORTAL, [](CFWorldNode* node) {
            static_cast<CFWorldNodePortal*>(node)->fPortalFlags &= ~FPORTAL_STATUSDONE;
        });
        sector->fWalkType(FWORLDNODETYPE_ROOM, [](CFWorldNode* node) {
            auto* room = static_cast<CFWorldNodeRoom*>(node);
            room->fRoomFlags &= ~FROOM_REACHED;
            room->fViewCount = 0;
        });
    }
    bmDataArrayClear(sectors);
}

int RoomWorldTest::Walk(CFWorldNodeRoom* room, int limit)
{
    NewFrame();
    // The projection alone decides: the eye need not be where a camera's frustum would be.
    count = 0;
    // Record 0 spans the whole viewport, given as half sizes: 256 by 224 on this display. It must
    // be filled before the walk, which narrows the view from there.
    frInitRoomView(&views[0], bViewInfo.viewportHalfWidth, bViewInfo.viewportHalfHeight);
    room->TestRoomVisibility(views, &count, sectors, nullptr, limit);
    return count;
}
