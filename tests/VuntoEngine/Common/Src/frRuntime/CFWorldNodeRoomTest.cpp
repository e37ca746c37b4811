// Rooms: their record and limits, and the visibility walk through portals
// from the eye at the origin looking along +Z.
#include <gtest/gtest.h>

#include "bKernel/bString.h"
#include "bMaths/bDataArray.h"
#include "frRoomTestEnv.h"
#include "frRuntime/CFWorldSector.h"

namespace {

using RoomWalk = RoomWorldTest;

// A portal record whose view and crossing rectangles are the given area about its point.
WsNodeRecord Wide(const std::string& name, float x, float z, float halfWidth, float halfHeight,
                  const std::string& front, const std::string& back)
{
    WsPortal portal = PortalAt(x, 0.0f, z, front, back);
    for (float* area : {portal.view, portal.crossing}) {
        area[0] = -halfWidth, area[1] = -halfHeight;
        area[2] = halfWidth, area[3] = halfHeight;
    }
    return PortalRecord(name, portal);
}

TEST_F(RoomWalk, TheRecordReadsColoursFogPortalsAndSectors)
{
    WsRoom hall;
    hall.ambient[0] = 1, hall.ambient[1] = 2, hall.ambient[2] = 3;
    hall.ownAmbient = true;
    hall.fog = hall.ownFog = true;
    hall.fogColour[2] = 200;
    hall.fogNear = 10.0f, hall.fogFar = 90.0f, hall.fogTime = 2.0f;
    hall.flip[0] = 7;
    hall.portals = {"Door"};
    hall.reattachNode = "Spot";
    hall.sectors = {"Annex"};
    WsTokens data;
    wsRoom(&data, hall);
    WsWorld script = OneSectorWorld({Record("room", "Hall", data), RefPointRecord("Spot"),
                                     PortalRecord("Door", PortalAt(0, 0, 10, "Hall", "Cellar"))});
    script.sectors.push_back(NamedSector("Annex"));
    ASSERT_EQ(Parse(script), 1);
    CFWorldNodeRoom* room = Room("Hall");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->fRoomFlags, FROOM_OWNAMBIENT | FROOM_FOG | FROOM_OWNFOG);
    EXPECT_EQ(room->fAmbientColour[2], 3);
    EXPECT_EQ(room->fFogColour[2], 200);
    EXPECT_EQ(room->fFogFar, 90.0f);
    EXPECT_EQ(room->fFogTime, 2.0f);
    EXPECT_EQ(room->fFlipColour[0], 7);
    EXPECT_EQ(room->fPortalCount, 1);
    EXPECT_EQ(room->fPortals[0], Portal("Door"));
    EXPECT_EQ(room->fReattachNode, Node("Spot"));
    EXPECT_EQ(room->fSectorCount, 1);
    EXPECT_EQ(room->fSectors[0], world->FindSectorByCrc(bkStringLwrCRC("Annex", 0)));
}

TEST_F(RoomWalk, ARoomOverItsLimitsIsRefused)
{
    const std::vector<std::string> nine(9, "Door");
    EXPECT_EQ(Parse(OneSectorWorld({RoomRecord("Hall", nine)})), 0);
    world->Free();
    const std::vector<std::string> sectors(9, "World");
    EXPECT_EQ(Parse(OneSectorWorld({RoomRecord("Hall", {}, {}, sectors)})), 0);
    world->Free();
    EXPECT_EQ(Parse(OneSectorWorld({RoomRecord("Hall", std::vector<std::string>(8, "Door"))})), 1);
}

// Hall, Cellar beyond Door at z = 10, Vault beyond Gate at z = 20 in the sector Annex.
class RoomChain : public RoomWalk {
protected:
    void Read(WsPortal door, WsPortal gate, WsPortal deep = PortalAt(0, 0, 30, "Vault", "Crypt"))
    {
        WsWorld script = OneSectorWorld({RoomRecord("Hall", {"Door"}), RoomRecord("Cellar", {"Door", "Gate"}),
                                         PortalRecord("Door", door), PortalRecord("Gate", gate)});
        script.sectors.push_back(NamedSector(
            "Annex", {RoomRecord("Vault", {"Gate", "Deep"}), RoomRecord("Crypt", {"Deep"}), PortalRecord("Deep", deep)}));
        ASSERT_EQ(Parse(script), 1);
    }
    bool Reached(const char* name) { return Room(name)->fRoomFlags & FROOM_REACHED; }
};

TEST_F(RoomChain, EachPortalSeenAddsARecordNarrowedToIt)
{
    Read(PortalAt(0, 0, 10, "Hall", "Cellar"), PortalAt(0, 0, 20, "Cellar", "Vault"));
    EXPECT_EQ(Walk(Room("Hall")), 4);
    const char* rooms[] = {"Hall", "Cellar", "Vault", "Crypt"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(views[i].room, Room(rooms[i])) << i;
        EXPECT_EQ(Room(rooms[i])->fViewCount, 1) << i;
        EXPECT_EQ(Room(rooms[i])->fViews[0], i) << i;
        EXPECT_EQ(views[i].mergeCount, 1) << i;
    }
    EXPECT_EQ(views[1].viaPortal, Portal("Door"));
    // Each portal's projection: half a unit per 10 of distance gives 25.6, 12.8 and 8.53 pixels.
    EXPECT_NEAR(views[1].rectMax[0], 25.6f, 0.01f);
    EXPECT_NEAR(views[2].rectMax[0], 12.8f, 0.01f);
    EXPECT_NEAR(views[3].rectMax[0], 8.533f, 0.01f);
    // Gate joins rooms of two sectors; both sectors were reached, in order.
    EXPECT_FALSE(views[1].viewFlags & FROOMVIEW_CROSSSECTOR);
    EXPECT_TRUE(views[2].viewFlags & FROOMVIEW_CROSSSECTOR);
    ASSERT_EQ(sectors->count, 2);
    EXPECT_EQ(static_cast<CFWorldSector*>(sectors->elements[0].data), Room("Hall")->fSector);
    EXPECT_EQ(static_cast<CFWorldSector*>(sectors->elements[1].data), Room("Vault")->fSector);
}

TEST_F(RoomChain, ChainingBitsStopTheWalk)
{
    const struct {
        bool cellarChains;   // Door's value after its back room
        bool gateEnds;       // Gate ends a chain reached through another portal
        bool closed;         // Gate closed by distance
        int records;
        const char* what;
    } cases[] = {
        {true, false, false, 4, "chaining everywhere"},
        {false, false, false, 2, "the view does not go on beyond Cellar"},
        {true, true, false, 3, "Vault is seen but its portals are not looked through"},
        {true, false, true, 2, "a closed portal is not looked through"},
    };
    for (const auto& c : cases) {
        WsPortal door = PortalAt(0, 0, 10, "Hall", "Cellar");
        door.backChains = c.cellarChains;
        WsPortal gate = PortalAt(0, 0, 20, "Cellar", "Vault");
        gate.endsChain = c.gateEnds;
        Read(door, gate);
        if (c.closed)
            Portal("Gate")->fPortalFlags |= FPORTAL_CLOSED;
        EXPECT_EQ(Walk(Room("Hall")), c.records) << c.what;
        if (c.gateEnds) {
            EXPECT_TRUE(views[2].viewFlags & FROOMVIEW_STOP) << c.what;
        }
        world->Free();
    }
}

TEST_F(RoomChain, LookingBackTheFrontSideChainingDecides)
{
    // From the Vault looking back along -Z: through Gate into the Cellar (Gate's
    // front room), then on through Door into the Hall unless Gate stops the chain there.
    for (bool chains : {true, false}) {
        WsPortal gate = PortalAt(0, 0, 20, "Cellar", "Vault");
        gate.frontChains = chains;
        Read(PortalAt(0, 0, 10, "Hall", "Cellar"), gate);
        Look(0, 0, 25, 0, 0, -100);
        EXPECT_EQ(Walk(Room("Vault")), chains ? 3 : 2) << chains;
        EXPECT_EQ(Reached("Hall"), chains) << chains;
        world->Free();
    }
}

TEST_F(RoomChain, TheWalkKeepsWithinItsRecords)
{
    Read(PortalAt(0, 0, 10, "Hall", "Cellar"), PortalAt(0, 0, 20, "Cellar", "Vault"));
    EXPECT_EQ(Walk(Room("Hall"), 2), 2);
    EXPECT_FALSE(Reached("Vault"));
    EXPECT_EQ(Walk(Room("Hall"), 1), 1);
    EXPECT_FALSE(Reached("Cellar"));
}

TEST_F(RoomChain, RoomsAndPortalsDeletedAtRunTimeLeaveNothingPointingAtThem)
{
    Read(PortalAt(0, 0, 10, "Hall", "Cellar"), PortalAt(0, 0, 20, "Cellar", "Vault"));
    ASSERT_EQ(world->SetCurrentRoom(Room("Cellar")), 1);
    CFWorldNodeRoom* hall = Room("Hall");
    CFWorldNodePortal* gate = Portal("Gate");
    // The Cellar goes: Door and Gate lead nowhere on that side, the camera is in no room.
    Room("Cellar")->Delete();
    EXPECT_EQ(world->fCurrentRoom, nullptr);
    EXPECT_EQ(Portal("Door")->fBackRoom, nullptr);
    EXPECT_EQ(gate->fFrontRoom, nullptr);
    EXPECT_EQ(Walk(hall), 1);
    // Gate goes: the Vault's list lets it go; its search and walk go on without it.
    gate->Delete();
    EXPECT_EQ(Room("Vault")->fPortals[0], nullptr);
    float a[3] = {0, 0, 25}, b[3] = {0, 0, 15};
    EXPECT_EQ(Room("Vault")->TestPortals(a, b, nullptr), nullptr);
    EXPECT_EQ(Walk(Room("Vault")), 2);   // through Deep to the Crypt
}

TEST_F(RoomWalk, TwoPathsIntoARoomMergeAndTheSecondTestsItsPortalsAsItCame)
{
    // Door and Hatch both lead from Hall into Cellar. Through Door (x' from
    // -0.1 to 0.1) nothing beyond Cellar shows; through Hatch (0.2 to 0.4)
    // Gate shows in part (0.2 to 0.3) and Grate (0.32 to 0.38) beside it.
    ASSERT_EQ(Parse(OneSectorWorld({
                  RoomRecord("Hall", {"Door", "Hatch"}),
                  RoomRecord("Cellar", {"Door", "Hatch", "Gate", "Grate"}),
                  RoomRecord("Vault", {"Gate"}),
                  RoomRecord("Crypt", {"Grate"}),
                  Wide("Door", 0, 10, 1, 1, "Hall", "Cellar"),
                  Wide("Hatch", 3, 10, 1, 1, "Hall", "Cellar"),
                  Wide("Gate", 4, 20, 2, 1, "Cellar", "Vault"),
                  Wide("Grate", 7, 20, 0.6f, 0.6f, "Cellar", "Crypt"),
              })),
              1);
    EXPECT_EQ(Walk(Room("Hall")), 4);
    CFWorldNodeRoom* cellar = Room("Cellar");
    ASSERT_EQ(cellar->fViewCount, 1);
    const TFRoomViewInfo& merged = views[cellar->fViews[0]];
    EXPECT_EQ(merged.mergeCount, 2);
    EXPECT_NEAR(merged.rectMin[0], -25.6f, 0.01f);   // Door's left edge
    EXPECT_NEAR(merged.rectMax[0], 102.4f, 0.01f);   // Hatch's right edge
    ASSERT_EQ(Room("Vault")->fViewCount, 1);
    EXPECT_NEAR(views[Room("Vault")->fViews[0]].rectMax[0], 76.8f, 0.01f);
    // Grate lies outside what Gate showed: tested against Hatch's record it is seen.
    ASSERT_EQ(Room("Crypt")->fViewCount, 1);
    const TFRoomViewInfo& crypt = views[Room("Crypt")->fViews[0]];
    EXPECT_NEAR(crypt.rectMin[0], 81.92f, 0.01f);
    EXPECT_NEAR(crypt.rectMax[0], 97.28f, 0.01f);
}

TEST_F(RoomWalk, ALinkedPortalWarpsTheViewIntoTheRoomBeyondItsPartner)
{
    // Mirror at z = 10 shows what lies behind Window, 100 to the right; the
    // room beyond Window has Shutter 10 further on.
    WsPortal mirror = PortalAt(0, 0, 10, "Hall", "Garden");
    mirror.linkedPortal = "Window";
    ASSERT_EQ(Parse(OneSectorWorld({
                  RoomRecord("Hall", {"Mirror"}),
                  RoomRecord("Yard", {"Window"}),
                  RoomRecord("Garden", {"Window", "Shutter"}),
                  RoomRecord("Shed", {"Shutter"}),
                  PortalRecord("Mirror", mirror),
                  PortalRecord("Window", PortalAt(100, 0, 10, "Yard", "Garden")),
                  PortalRecord("Shutter", PortalAt(100, 0, 20, "Garden", "Shed")),
              })),
              1);
    CFWorldNodePortal* p = Portal("Mirror");
    EXPECT_EQ(p->fLinkedPortal, Portal("Window"));
    EXPECT_EQ(p->fWarpMatrix[3][0], 100.0f);
    EXPECT_EQ(p->fWarpInverse[3][0], -100.0f);
    EXPECT_EQ(Walk(Room("Hall")), 3);
    const TFRoomViewInfo& garden = views[1];
    EXPECT_EQ(garden.room, Room("Garden"));
    EXPECT_EQ(garden.viewFlags & (FROOMVIEW_WARPED | FROOMVIEW_LASTLINKED), FROOMVIEW_WARPED | FROOMVIEW_LASTLINKED);
    EXPECT_EQ(garden.cameraMatrix[3][0], 100.0f);
    EXPECT_EQ(garden.inverseMatrix[3][0], -100.0f);
    // Through the warp, Shutter is seen as if it stood 20 ahead: half the Mirror's size.
    const TFRoomViewInfo& shed = views[2];
    EXPECT_EQ(shed.room, Room("Shed"));
    EXPECT_EQ(shed.viewFlags & (FROOMVIEW_WARPED | FROOMVIEW_LASTLINKED), FROOMVIEW_WARPED);
    EXPECT_NEAR(shed.rectMax[0], 12.8f, 0.01f);
    // Window, the way back, is not looked through from Garden.
    EXPECT_EQ(Room("Yard")->fViewCount, 0);
}

}   // namespace
