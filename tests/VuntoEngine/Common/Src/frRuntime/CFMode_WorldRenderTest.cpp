// A world's visibility pass and render passes: the callbacks merged between
// priorities, the entries' keys and tags, rooms, viewports, no camera, the
// camera's room and the fog and packages that follow it.
#include <gtest/gtest.h>

#include <string>

#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/fEngineClasses.h"
#include "frRoomTestEnv.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldSector.h"

namespace {

std::string gDrawn;

// A node that notes each render pass it is drawn in, with the view record's room.
class DrawnNode : public CFWorldNodeAdvanced {
public:
    DrawnNode() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT) {}
    void Render_Background(TFRoomViewInfo* view) override { Note("b", view); }
    void Render_Midground(TFRoomViewInfo* view) override { Note("m", view); }
    void Render_Foreground(TFRoomViewInfo* view) override { Note("f", view); }
    void Render_Extra(TFRoomViewInfo* view) override { Note("x", view); }

private:
    void Note(const char* pass, TFRoomViewInfo* view)
    {
        gDrawn += std::string(fName) + ":" + pass;
        if (view && view->room)
            gDrawn += std::string("@") + view->room->fName;
        gDrawn += " ";
    }
};

void NoteCallback(CFMode_World*, void* data)
{
    gDrawn += static_cast<const char*>(data);
    gDrawn += " ";
}

class WorldRender : public RoomWorldTest {
protected:
    void SetUp() override
    {
        RoomWorldTest::SetUp();
        gDrawn.clear();
        camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
        camera->SetFov(90.0f, 90.0f, FCHANGE_ATONCE, 1.0f);
        fCurrentCamera = camera;
    }
    void TearDown() override
    {
        fCurrentCamera = nullptr;
        delete camera;
        RoomWorldTest::TearDown();
    }

    // A drawn node at the point, in the passes of the poll bits, under the parent or in the sector.
    DrawnNode* Drawn(const char* name, float x, float y, float z, uint32_t passes, CFWorldNode* parent = nullptr,
                     int sectorIndex = 0)
    {
        auto* node = new ("File", 0, FALLOC_RUNTIME) DrawnNode;
        node->fFlags |= FWORLDNODE_STATIC | FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        node->InitNode();
        node->fTransform->SetPosition(x, y, z);
        node->fBoundingRadius = 1.0f;
        bmVectorSet(node->fBounds.min, -1, -1, -1, 1);
        bmVectorSet(node->fBounds.max, 1, 1, 1, 1);
        CFWorldSector* into = world->fSectors[sectorIndex];
        if (parent)
            into->AttachChildNode(node, parent);
        else
            into->AttachSiblingNode(node, nullptr);
        node->SetPollingFlags(passes | FNODEPOLL_TESTVISIBILITY, passes | FNODEPOLL_TESTVISIBILITY);
        Name(node, name);
        return node;
    }
    // The sorted list's entries as "name:pass:view" with their keys' signs.
    std::string Entries() const
    {
        std::string text;
        for (int i = 0; i < world->fVisibleNodes->count; i++) {
            const TBDataElementWide& e = world->fVisibleNodes->elements[i];
            const auto tag = uint32_t(reinterpret_cast<uintptr_t>(e.data2));
            text += std::string(static_cast<CFWorldNode*>(e.data)->fName) + ":" + std::to_string(tag >> 16 & 0xFF) +
                    ":" + std::to_string(int(int8_t(tag >> 24))) + ":" + std::to_string(int(e.key)) + " ";
        }
        return text;
    }
    void Frame()
    {
        gDrawn.clear();
        world->TestVisibility();
        world->RenderNodes();
    }

    CFCamera* camera = nullptr;
};

TEST_F(WorldRender, CallbacksRunBetweenThePrioritiesOfTheNodes)
{
    ASSERT_EQ(Parse(OneSectorWorld()), 1);
    const struct Callback {
        int priority;
        int flags;
        const char* label;
    } none = {0, 0, nullptr};
    const struct {
        Callback callbacks[4];
        std::vector<int> nodes;   // priorities of the drawn entries
        const char* expected;
        const char* what;
    } cases[] = {
        {{{-127, 1, "B-127"}, {3, 5, "B3if"}, {5, 1, "B5"}, {5, 2, "A5"}},
         {},
         "B5 A5 ",
         "no node: each callback without flag 4 once, in table order"},
        {{{5, 3, "X"}, none, none, none}, {5, 7}, "X n5 X n7 ", "both flags: before the priority and before the next"},
        {{{6, 5, "Y"}, none, none, none}, {5, 7}, "n5 n7 ", "flag 4 at a priority without nodes"},
        {{{5, 5, "Z"}, {5, 6, "W"}, none, none}, {5, 7}, "Z n5 W n7 ", "flag 4 at a priority with nodes"},
        {{{5, 2, "A1"}, {5, 1, "B1"}, {5, 2, "A2"}, {5, 1, "B2"}},
         {5, 7},
         "B1 B2 n5 A2 A1 n7 ",
         "befores in the order added, afters in the reverse"},
        {{{9, 2, "A9"}, {1, 1, "B1"}, none, none}, {5}, "B1 n5 A9 ", "callbacks around the nodes"},
    };
    for (const auto& c : cases) {
        while (world->fRenderCallbackCount)
            world->RemoveRenderCallback(world->fRenderCallbacks[0].id);
        for (const Callback& callback : c.callbacks) {
            if (callback.label) {
                ASSERT_NE(world->AddRenderCallback(char(callback.priority), NoteCallback,
                                                   const_cast<char*>(callback.label), char(callback.flags), 0),
                          0u);
            }
        }
        std::vector<DrawnNode*> nodes;
        bmDataArrayClear(world->fVisibleNodes);
        for (int priority : c.nodes) {
            DrawnNode* node = Drawn(("n" + std::to_string(priority)).c_str(), 0, 0, 10, 0);
            nodes.push_back(node);
            const uintptr_t tag = 0xFFu << 24 | FRENDERPASS_MIDGROUND << 16;
            bmDataArrayAddElement(world->fVisibleNodes, 0.0f, node, priority, reinterpret_cast<void*>(tag));
        }
        gDrawn.clear();
        world->RenderNodes();
        // The drawn nodes note themselves as "nP:m".
        std::string seen = gDrawn;
        for (size_t at; (at = seen.find(":m ")) != std::string::npos;)
            seen.replace(at, 3, " ");
        EXPECT_EQ(seen, c.expected) << c.what;
        for (DrawnNode* node : nodes)
            node->Delete();
    }
}

TEST_F(WorldRender, WithoutRoomsEachSectorAddsItsVisibleNodesByPassAndDistance)
{
    ASSERT_EQ(Parse(OneSectorWorld()), 1);
    Drawn("near", 0, 0, 10, FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND);
    Drawn("far", 0, 0, 20, FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND);
    Drawn("behind", 0, 0, -10, FNODEPOLL_MIDGROUND);
    Drawn("aside", 100, 0, 10, FNODEPOLL_MIDGROUND);
    Drawn("faraway", 0, 0, 30, FNODEPOLL_MIDGROUND)->fDrawDistance = 25.0f * 25.0f;
    Drawn("elsewhere", 0, 0, 10, FNODEPOLL_MIDGROUND)->fViewMask = 2;
    DrawnNode* hidden = Drawn("hidden", 0, 0, 10, FNODEPOLL_EXTRA);
    hidden->fFlags &= ~FWORLDNODE_SHOWN;
    DrawnNode* first = Drawn("first", 0, 0, 15, FNODEPOLL_EXTRA);
    first->fRenderPriority[FRENDERPASS_EXTRA] = -100;
    world->TestVisibility();
    // Background (-64) far first, midground (0) near first, the extra pass at -100 before all.
    EXPECT_EQ(Entries(), "first:3:-1:-225 far:0:-1:-400 near:0:-1:-100 near:1:-1:100 far:1:-1:400 ");
    EXPECT_TRUE(Node("near")->fPollingFlags & FNODEPOLL_VISIBLE);
    EXPECT_FALSE(Node("behind")->fPollingFlags & FNODEPOLL_VISIBLE);
    EXPECT_EQ(static_cast<CFWorldNodeAdvanced*>(Node("near"))->fVisibilityResult, FFRUSTUM_INSIDE);
    EXPECT_TRUE(world->fWorldPollFlags & FNODEPOLL_VISIBLE);
    world->RenderNodes();
    EXPECT_EQ(gDrawn, "first:x far:b near:b near:m far:m ");
}

TEST_F(WorldRender, EntriesPastTheListsCapacityAreDropped)
{
    world->fVisibleListCapacity = 4;
    ASSERT_EQ(Parse(OneSectorWorld()), 1);
    for (int i = 0; i < 3; i++)
        Drawn(("n" + std::to_string(i)).c_str(), 0, 0, float(10 + i), FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND);
    Frame();
    EXPECT_EQ(world->fVisibleNodes->count, 4);
    EXPECT_EQ(world->fVisibleNodes->capacity, 4);
    EXPECT_EQ(gDrawn, "n1:b n0:b n0:m n1:m ");
}

// Hall with the eye, Cellar seen through Door at z = 10, Vault behind the closed Gate.
class RoomRender : public WorldRender {
protected:
    void SetUp() override
    {
        WorldRender::SetUp();
        ASSERT_EQ(Parse(OneSectorWorld({
                      RoomRecord("Hall", {"Door"}),
                      RoomRecord("Cellar", {"Door", "Gate"}),
                      RoomRecord("Vault", {"Gate"}),
                      PortalRecord("Door", PortalAt(0, 0, 10, "Hall", "Cellar")),
                      PortalRecord("Gate", PortalAt(0, 0, 20, "Cellar", "Vault")),
                  })),
                  1);
        Drawn("lamp", 0, 0, 5, FNODEPOLL_MIDGROUND, Room("Hall"));
        Drawn("crate", 0, 0, 15, FNODEPOLL_MIDGROUND, Room("Cellar"));
        Drawn("barrel", 5, 0, 15, FNODEPOLL_MIDGROUND, Room("Cellar"));   // beside Door's opening
        Drawn("chest", 0, 0, 25, FNODEPOLL_MIDGROUND, Room("Vault"));
        Drawn("sky", 0, 0, 40, FNODEPOLL_MIDGROUND);                      // in no room
        Portal("Gate")->fPortalFlags |= FPORTAL_CLOSED;
        ASSERT_EQ(world->SetCurrentRoom(Room("Hall")), 1);
    }
};

TEST_F(RoomRender, OnlyWhatThePortalsShowIsDrawnWithTheRoomsView)
{
    Frame();
    // The sky is in no room: it is tested against the first record of its sector's rooms, the camera's.
    EXPECT_EQ(gDrawn, "lamp:m@Hall crate:m@Cellar sky:m@Hall ");
    EXPECT_EQ(world->fRoomViewCount, 2);
    EXPECT_TRUE(Room("Cellar")->fRoomFlags & FROOM_REACHED);
    EXPECT_FALSE(Room("Vault")->fRoomFlags & FROOM_REACHED);
    // Opened, the Gate shows the Vault's chest.
    Portal("Gate")->fPortalFlags &= ~FPORTAL_CLOSED;
    Frame();
    EXPECT_EQ(gDrawn, "lamp:m@Hall crate:m@Cellar chest:m@Vault sky:m@Hall ");
}

TEST_F(RoomRender, WithoutACameraTheWorldIsDrawnSectorBySector)
{
    fCurrentCamera = nullptr;
    Frame();
    // The fixed view of no camera looks along +Z from the origin: everything ahead shows, without views.
    EXPECT_EQ(gDrawn, "lamp:m crate:m barrel:m chest:m sky:m ");
    EXPECT_TRUE(world->fWorldFlags & FWORLDFLAG_ROOMS);
}

TEST_F(RoomRender, ViewportsDrawFromTheirCamerasAndPutTheWorldsBack)
{
    // Viewport 1 looks from a camera node placed in Cellar.
    WsCamera record;
    record.node.node.transform = At(0, 0, 12);
    WsTokens data;
    wsCamera(&data, record);
    auto* node = static_cast<CFWorldNodeCamera*>(world->ReturnParseNode(FWORLDNODETYPE_CAMERA, 0, "eye", nullptr));
    world->fSectors[0]->AttachChildNode(node, Room("Cellar"));
    Name(node, "eye");
    Read(node, data, WsForm::Text);
    node->PostLoadFixup(world, 0);
    ASSERT_NE(node->fCamera, nullptr);
    world->EnableViewport(8);    // ignored
    world->EnableViewport(-1);   // ignored
    EXPECT_EQ(world->fViewportMask, 0u);
    world->EnableViewport(1);
    world->SetViewportCamera(node, 1);
    world->SetViewportCamera(node, 9);   // ignored
    EXPECT_EQ(world->fViewports[1].camera, node);
    world->SetState(FWORLDSTATE_MAIN);
    gDrawn.clear();
    world->Render();
    // From Cellar, looking along +Z at the crate: the Gate is closed, the lamp behind.
    EXPECT_EQ(gDrawn, "crate:m@Cellar sky:m@Cellar ");
    EXPECT_EQ(world->fCurrentRoom, Room("Hall"));
    EXPECT_EQ(fCurrentCamera, camera);
    // A camera node that goes leaves the viewport empty.
    node->Delete();
    EXPECT_EQ(world->fViewports[1].camera, nullptr);
    // A disabled viewport keeps its display context; the world lets it go
    // when it is freed (the fixture finds no block left behind).
    feRegisterEngineClasses();
    world->EnableViewport(3);
    ASSERT_NE(world->fViewports[3].displayContext, nullptr);
    world->DisableViewport(3);
    EXPECT_NE(world->fViewports[3].displayContext, nullptr);
}

TEST_F(RoomRender, TheCameraChangesRoomThroughThePortalsOfItsRoom)
{
    world->fLastCameraPosition[2] = 5.0f;
    camera->GetTransform()->SetPosition(0.0f, 0.0f, 15.0f);
    world->EndUpdate_Main();
    EXPECT_EQ(world->fCurrentRoom, Room("Cellar"));
    // From Cellar back through Door and on through Gate in one frame: Door comes first in Cellar's list.
    camera->GetTransform()->SetPosition(0.0f, 0.0f, 25.0f);
    world->fLastCameraPosition[2] = 5.0f;
    world->SetCurrentRoom(Room("Cellar"));
    world->EndUpdate_Main();
    EXPECT_EQ(world->fCurrentRoom, Room("Vault"));
    EXPECT_EQ(world->fLastCameraPosition[2], 25.0f);
}

TEST_F(RoomWorldTest, ACameraThroughALinkedPortalIsCarriedToItsPartner)
{
    WsPortal mirror = PortalAt(0, 0, 10, "Hall", "Garden");
    mirror.linkedPortal = "Window";
    ASSERT_EQ(Parse(OneSectorWorld({
                  RoomRecord("Hall", {"Mirror"}),
                  RoomRecord("Garden", {"Window"}),
                  PortalRecord("Mirror", mirror),
                  PortalRecord("Window", PortalAt(100, 0, 10, "Yard", "Garden")),
              })),
              1);
    CFCamera camera("CFCamera", 0);
    fCurrentCamera = &camera;
    ASSERT_EQ(world->SetCurrentRoom(Room("Hall")), 1);
    world->fLastCameraPosition[2] = 9.0f;
    camera.GetTransform()->SetPosition(0.0f, 0.0f, 11.0f);
    world->EndUpdate_Main();
    EXPECT_EQ(world->fCurrentRoom, Room("Garden"));
    EXPECT_EQ(camera.GetTransform()->fPosition[0], 100.0f);
    EXPECT_EQ(camera.GetTransform()->fPosition[2], 11.0f);
    // The next movement starts where the camera arrived: no crossing back.
    EXPECT_EQ(world->fLastCameraPosition[0], 100.0f);
    fCurrentCamera = nullptr;
}

TEST_F(RoomWorldTest, EnteringARoomPutsItsFogIntoForceAndAsksForItsSectors)
{
    WsRoom hall, cellar;
    hall.portals = {"Door"};
    hall.sectors = {"North"};
    hall.fog = hall.ownFog = true;
    hall.fogColour[0] = 200;
    hall.fogNear = 10.0f, hall.fogFar = 100.0f, hall.fogTime = 2.0f;
    hall.flip[2] = 90;
    cellar.portals = {"Door"};
    cellar.sectors = {"South"};
    cellar.fog = cellar.ownFog = true;
    cellar.fogColour[0] = 100;
    cellar.fogNear = 20.0f, cellar.fogFar = 300.0f, cellar.fogTime = 2.0f;
    WsTokens hallData, cellarData;
    wsRoom(&hallData, hall);
    wsRoom(&cellarData, cellar);
    WsWorld script = OneSectorWorld({Record("room", "Hall", hallData), Record("room", "Cellar", cellarData),
                                     PortalRecord("Door", PortalAt(0, 0, 10, "Hall", "Cellar"))});
    script.world.streamed = true;
    script.sectors.push_back(NamedSector("North"));
    script.sectors.push_back(NamedSector("South"));
    script.sectors.push_back(NamedSector("Always"));
    script.sectors.back().alwaysLoaded = true;
    ASSERT_EQ(Parse(script), 1);
    auto* display = new ("File", 0, BALLOC_ENGINE) CFDisplayContext("CFDisplayContext");
    world->SetDisplayContext(display);   // the world's to release
    auto needed = [&](const char* name) {
        return bool(world->FindSectorByCrc(bkStringLwrCRC(name, 0))->fSectorFlags & FSECTOR_PACKAGENEEDED);
    };
    ASSERT_EQ(world->SetCurrentRoom(Room("Hall")), 1);
    EXPECT_EQ(world->SetCurrentRoom(Room("Hall")), 0);
    EXPECT_TRUE(needed("North"));
    EXPECT_FALSE(needed("South"));
    EXPECT_TRUE(needed("Always"));
    EXPECT_TRUE(display->fFlags & FDISPLAYFLAG_FOG);
    // The fog comes on with Hall's colour and distances at once, before any
    // update: fading in from the fogless world's 0 to 0 in black would cover
    // the next scene in black.
    EXPECT_EQ(display->fFogColour[0], 200.0f);
    EXPECT_EQ(display->fFogRange[0], 10.0f);
    EXPECT_EQ(display->fFogRange[1], 100.0f);
    ASSERT_EQ(world->SetCurrentRoom(Room("Cellar")), 1);
    EXPECT_FALSE(needed("North"));
    EXPECT_TRUE(needed("South"));
    EXPECT_TRUE(needed("Always"));
    // From fog to fog it fades, over Cellar's two seconds: halfway after one.
    EXPECT_EQ(display->fFogRange[1], 100.0f);
    display->fUpdate(60.0f);
    EXPECT_NEAR(display->fFogColour[0], 150.0f, 0.5f);
    EXPECT_NEAR(display->fFogRange[1], 200.0f, 0.5f);
    display->fUpdate(60.0f);
    EXPECT_NEAR(display->fFogColour[0], 100.0f, 0.5f);
    EXPECT_NEAR(display->fFogRange[0], 20.0f, 0.01f);
    // Rooms off: nothing changes.
    world->fWorldFlags &= ~FWORLDFLAG_ROOMS;
    EXPECT_EQ(world->SetCurrentRoom(Room("Hall")), 0);
    EXPECT_EQ(world->fCurrentRoom, Room("Cellar"));
}

}   // namespace
