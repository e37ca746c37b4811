// The game world base: the demo disc's first world loaded into a test world
// reports loaded once its sectors are in; the loaded rules, the header's
// sectors and room, and the scripted fog on worlds built for each test.
#include <gtest/gtest.h>

#include "Effects/CEffectManager.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Util/UtilStream.h"
#include "Game/DemoDiscEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bString.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// It adds nothing to the disc environment; the separate name keeps this test apart from those on
// BaseWorld, whose worlds are built in memory.
struct DemoGameWorld : DemoDiscEnv {};

TEST_F(DemoGameWorld, TheWorldIsLoadedOnceItsSectorsAreIn)
{
    // The classes must be registered and the main loop entered before a world is made and pushed.
    feRegisterClientClasses();
    feClientEnterMainLoop();
    auto* world = new ("File", 0, BALLOC_GAME) CTestWorld(nullptr, 0);
    world->SetWorld("first", "levels\\demo", nullptr);
    feModeStack->Push(world, nullptr);
    // The push is only queued; running the queue here puts the world on the stack before the first
    // frame.
    feModeStack->fRunActionQueue();
    int sectorsInAt = -1, loadedAt = -1;
    // The limit of 200 frames turns a load that never finishes into a failed test rather than a
    // hang.
    for (int frame = 0; frame < 200 && loadedAt < 0; frame++) {
        feModeStack->Poll(0);
        fePackageHandler->fUpdate();
        bdFlip(0, 0, 0, 127, 1);
        // Waiting for the background worker in each frame keeps the count of packages below from
        // depending on how fast the disc is read.
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
        int in = 0;
        for (int i = 0; i < world->fSectorCount; i++)
            in += fePackageHandler->IsPackageLoaded(world->fSectors[i]->fPackageNameCRC, FPACKAGE_FAILED);
        // The global sector's package is not on the disc: it counts as in once found missing.
        if (sectorsInAt < 0 && world->fSectorCount == 3 && in == 3)
            sectorsInAt = frame;
        if (world->m_loaded)
            loadedAt = frame;
        // As long as a sector is missing, the world must not call itself loaded. The check stops
        // in the frame in which the last one comes in, because from then on either answer is
        // allowed.
        if (sectorsInAt < 0) {
            EXPECT_EQ(world->m_loaded, 0) << "frame " << frame;
        }
    }
    ASSERT_GE(sectorsInAt, 0) << log;
    EXPECT_GE(loadedAt, sectorsInAt);
    // The world is polled before the packages are updated, so a package that arrives late in one
    // frame may not be noticed until the poll of the next.
    EXPECT_LE(loadedAt, sectorsInAt + 1);
    EXPECT_EQ(world->worldLoadedCalls, 1);
    // Both bits must be set, hence the comparison with the whole mask; they are clear on a newly
    // made world, as the construction test checks.
    EXPECT_EQ(world->fOpaqueFlags & 0x90000000u, 0x90000000u);
    for (int frame = 0; frame < 3; frame++)
        feModeStack->Poll(0);
    EXPECT_EQ(world->worldLoadedCalls, 1) << "once";
    // The game's rooms were made by the test world.
    EXPECT_NE(dynamic_cast<CRoom*>(world->FindNode("Cavern", nullptr, 1)), nullptr);
    // A reset takes the loaded state back but leaves the packages in, so a single poll is enough
    // to load again, and the loaded hook runs a second time.
    world->Reset(0, 0);
    EXPECT_EQ(world->m_loaded, 0);
    feModeStack->Poll(0);
    EXPECT_EQ(world->m_loaded, 1) << "its sectors are still in";
    EXPECT_EQ(world->worldLoadedCalls, 2);
    // Taken off the stack, the world lets its script's package go, to be freed once idle.
    CFPackage* script = fePackageHandler->GetPackageHandle("levels\\demo\\first_fetm");
    ASSERT_NE(script, nullptr);
    // The flag is cleared first, so that finding it set afterwards can only be the effect of
    // taking the world off the stack.
    script->fSetFlag(FPACKAGE_TEMPORARY, 0);
    feModeStack->fExtractModeNow(world, nullptr);
    EXPECT_TRUE(script->fFlags & FPACKAGE_TEMPORARY);
    // A request by this world may remain in the list, but only with one of the two priorities
    // named here. The world's pointer is compared and not followed, so it does not matter whether
    // the world still exists.
    for (const TFPackageRequest& request : script->fRequests)
        EXPECT_TRUE(request.mode != world || request.priority == FPACKAGEPRIORITY_NONE ||
                    request.priority == FPACKAGEPRIORITY_EMPTY);
    feClientShutdown();
}

struct BaseWorld : GameWorldTest {};

TEST_F(BaseWorld, ConstructionSetsThePhasesAndTheStaticWorld)
{
    EXPECT_EQ(world->m_loaded, 0);
    // Starting at the largest float means that the first real height compared with it is lower.
    EXPECT_EQ(world->m_lowestHeight, FLT_MAX);
    EXPECT_EQ(world->m_pStaticWorld, staticWorld);
    EXPECT_EQ(game->m_pCurrentWorld, world) << "a world with a static world becomes current";
    EXPECT_EQ(world->fPollFlags & 0xD8000000u, 0xD8000000u);
    EXPECT_EQ(world->fOpaqueFlags & 0x90000000u, 0u);
    // These two bits are part of the mask the level world has just been checked for, so they tell
    // the two kinds of world apart.
    EXPECT_EQ(staticWorld->fPollFlags & 0x18000000u, 0u) << "a static world draws no level passes";
    EXPECT_EQ(world->GetCharacterManager(), nullptr);
    // A world made from another takes its static world.
    {
        // The block ends the second world's life early, so that the effect of its destructor can
        // be checked after the brace.
        CTestWorld other(nullptr, 0);
        other.SetWorld("other", "", world);
        EXPECT_EQ(other.m_pStaticWorld, staticWorld);
        EXPECT_EQ(game->m_pCurrentWorld, &other);
    }
    // The current world becomes null; it does not fall back to the first world, although that one
    // still exists.
    EXPECT_EQ(game->m_pCurrentWorld, nullptr) << "a deleted world is no longer current";
}

TEST_F(BaseWorld, AFailedScriptCountsAsLoadedWithoutWorldLoaded)
{
    // These few bytes do not parse as a script, which puts the world into its failed state without
    // any file.
    std::vector<uint8_t> junk = {'#', '\n', '1', '2', '\n'};
    world->ParseFETData(reinterpret_cast<const char*>(junk.data()), junk.size());
    ASSERT_EQ(world->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
    // One update is enough: the world counts as loaded, so nothing waits for it for ever, but the
    // loaded hook is not called because there is no content to set up.
    world->Update();
    EXPECT_EQ(world->m_loaded, 1);
    EXPECT_EQ(world->worldLoadedCalls, 0);
}

TEST_F(BaseWorld, ALevelWorldWaitsForItsStaticWorldAndAWorldWithoutNeededSectorsNeverLoads)
{
    ASSERT_EQ(Load(CheckpointWorld()), 1);
    world->Update();
    EXPECT_EQ(world->m_loaded, 0) << "the static world is not loaded";
    // The first condition is lifted by hand and the needed flag is then taken from every sector,
    // so the next update can only be held back by there being no needed sector.
    staticWorld->m_loaded = 1;
    for (int i = 0; i < world->fSectorCount; i++)
        world->fSectors[i]->fSectorFlags &= ~FSECTOR_PACKAGENEEDED;
    world->Update();
    // Having nothing to wait for does not count as everything being in.
    EXPECT_EQ(world->m_loaded, 0) << "no needed sector";
    // The last pass made every sector's updates and visibility wait for its package.
    for (int i = 0; i < world->fSectorCount; i++)
        EXPECT_EQ(world->fSectors[i]->fSectorFlags & 0x180000u, 0x180000u);
}

// A stored header naming the sectors, the current sector and room.
void Header(CLoadSave& saves, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t sector, uint32_t room, bool endOfLevel)
{
    // Five words follow one another: three needed sectors, then the current sector and the room.
    // The helper moves the cursor on after each, so their order in the list is their order in the
    // header.
    char* cursor = saves.m_header + CHECKPOINT_SECTORS;
    for (uint32_t word : {s0, s1, s2, sector, room})
        UtilWriteUint32(&cursor, word);
    // The end-of-level mark is a single byte at its own offset, written apart from the words.
    saves.m_header[CHECKPOINT_ENDOFLEVEL] = endOfLevel;
}

// The header identifies sectors and rooms by checksum; the names are given in lower case in the
// table below, although the script spells them Hall and YardRoom.
uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

TEST_F(BaseWorld, ASavedGameRestoresItsSectorsAndRoomFromTheHeader)
{
    CLoadSave& saves = *game->m_pLoadSave;
    // The header only takes part in loading while this flag is set; it stays set for all the
    // cases.
    game->m_gameFlags |= GAMEFLAG_LOADINGSAVEDGAME;
    // Each row sets one rule. The end of a level ignores the stored values and starts in World; an
    // unknown sector also falls back to World and takes its room with it; a room that belongs to
    // another sector is dropped while the sector is kept. A zero stands for nothing stored.
    const struct {
        const char* what;
        uint32_t needed, sector, room;
        bool endOfLevel;
        const char* neededSector;   // the one needed sector after the parse, or null when untouched
        const char* current;
        const char* currentRoom;
    } cases[] = {
        {"sectors and sector", Crc("yard"), Crc("hall"), 0, false, "Yard", "Hall", ""},
        {"sector and room", 0, Crc("hall"), Crc("yardroom"), false, nullptr, "Hall", "YardRoom"},
        {"the end of a level", Crc("yard"), Crc("hall"), Crc("yardroom"), true, nullptr, "World", ""},
        {"a sector of no name", 0, Crc("nowhere"), Crc("yardroom"), false, nullptr, "World", ""},
        {"a room of another sector", 0, Crc("yard"), Crc("hallroom"), false, nullptr, "Yard", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case loads from the start, since a sector or room left current by the previous one
        // could pass for a restored one.
        world->Free();
        Header(saves, c.needed, 0, 0, c.sector, c.room, c.endOfLevel);
        WsWorld script = CheckpointWorld();
        // All sectors are needed to begin with, so the header's effect is visible as a removal:
        // with yard stored, only Yard keeps the flag.
        for (WsSector& sector : script.sectors)
            sector.packageNeeded = true;
        ASSERT_EQ(Load(script), 1);
        if (c.neededSector) {
            // Checking every sector catches both mistakes: a named sector without the flag and
            // another that kept it.
            for (int i = 0; i < world->fSectorCount; i++)
                EXPECT_EQ(bool(world->fSectors[i]->fSectorFlags & FSECTOR_PACKAGENEEDED),
                          std::string(world->fSectors[i]->fName) == c.neededSector)
                    << world->fSectors[i]->fName << " " << c.neededSector;
        } else if (!*c.currentRoom) {
            for (int i = 0; i < world->fSectorCount; i++)
                EXPECT_TRUE(world->fSectors[i]->fSectorFlags & FSECTOR_PACKAGENEEDED) << "untouched";
        }
        ASSERT_NE(world->fCurrentSector, nullptr);
        EXPECT_STREQ(world->fCurrentSector->fName, c.current);
        // No current room is shown as an empty name, so one comparison covers the cases with and
        // without a room.
        EXPECT_STREQ(world->fCurrentRoom ? world->fCurrentRoom->fName : "", c.currentRoom);
    }
}

TEST_F(BaseWorld, AScriptedFogKeepsTheGlobalSectorsFogOut)
{
    WsWorld script = CheckpointWorld();
    // Two fogs are set up: one on the global sector, the first in the script, and one that a
    // sector has for itself.
    script.sectors[0].fog = true;
    script.sectors[0].fogColour[0] = 200;
    script.sectors[2].ownFog = true;
    script.sectors[2].fog = true;
    script.sectors[2].fogColour[0] = 50;
    world->SetDisplayContext(new ("File", 0, BALLOC_GAME) CFDisplayContext("CFDisplayContext"));
    ASSERT_EQ(Load(script), 1);
    // The effect manager is made after the load, so the parse ran without a scripted fog and could
    // apply the global sector's fog.
    game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
    game->m_pEffectManager->m_scriptedFog = 1;
    // The result tells whether the current sector changed: 1 for the first call, 0 when the same
    // sector is set again.
    EXPECT_EQ(world->SetCurrentSector(Sector("Hall")), 1);
    EXPECT_EQ(world->SetCurrentSector(Sector("Hall")), 0) << "already current";
    EXPECT_EQ(world->fCurrentSector, Sector("Hall"));
    EXPECT_EQ(world->GetFogEnable(), 1) << "the global sector's fog, from the parse";
    EXPECT_EQ(world->SetCurrentSector(Sector("Yard")), 1) << "its own fog goes in";
    // The pointer is cleared along with the deletion, so the fixture's teardown does not find a
    // manager that is gone.
    delete game->m_pEffectManager;
    game->m_pEffectManager = nullptr;
}

}   // namespace

namespace {

TEST_F(BaseWorld, RoomsDrawLaterAndLightsDriveTheNodeTheirClassNames)
{
    WsWorld script = CheckpointWorld();
    WsLight light;
    light.node.node.transform = WsPlacement{};
    WsTokens data;
    wsLight(&data, light);
    WsNodeRecord record = NodeRecord("dynamic_light", "Lamp", data);
    // The class gives the linked node by name: its property fLight holds Marker, which the light
    // resolves to the node of that name in the loaded world.
    record.entityClass = ClassRecord("Specular Light", {{"fLight", "Marker"}});
    script.sectors[2].nodes.push_back(record);
    ASSERT_EQ(Load(script), 1);
    auto* room = Get<CRoom>("HallRoom");
    EXPECT_EQ(room->fRenderPriority[FRENDERPASS_FOREGROUND], 61);
    // The mask covers one bit more than the expected value, 0x01000000, so the comparison requires
    // that bit to be clear as well as the others to be set.
    EXPECT_EQ(room->fPollingFlags & 0x99800000u, 0x98800000u);
    EXPECT_NE(room->m_pDotManager, nullptr);
    EXPECT_NE(room->m_pCameraSplineManager, nullptr);
    auto* lamp = Get<CWorldNodeLight>("Lamp");
    ASSERT_NE(lamp, nullptr);
    CFWorldNode* marker = Get<CFWorldNode>("Marker");
    // The link is already in place after loading, before the light has been updated once.
    EXPECT_EQ(lamp->m_pLinkedNode, marker);
    // Hiding or disabling the light is passed on to the linked node; the checks look at the
    // marker's flags and not at the light's own.
    lamp->ShowNode(0);
    EXPECT_FALSE(marker->fFlags & FWORLDNODE_SHOWN);
    lamp->EnableNode(0);
    EXPECT_FALSE(marker->fFlags & FWORLDNODE_ENABLED);
    lamp->EnableNode(1);
    EXPECT_TRUE(marker->fFlags & FWORLDNODE_ENABLED);
    // The light keeps the simulation of the current room's sector for its node.
    lamp->Update();
    // Without a current room there is no sector to take a simulation from, so an update leaves the
    // pointer null.
    EXPECT_EQ(lamp->m_pSimulation, nullptr) << "no current room";
    auto* sim = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    bcSimulationCreate(&sim->fSimulation, 10, 0, nullptr, 0, 8, 20, nullptr, -1, 16);
    sim->fCreated = true;
    // The simulation goes into Hall, the sector of the room that is made current next; the world's
    // tree owns the node from here on.
    Sector("Hall")->AttachSiblingNode(sim, nullptr);
    world->SetCurrentRoom(room);
    // The light picks the simulation up in its update, so it has to run again after the room has
    // changed.
    lamp->Update();
    EXPECT_EQ(lamp->m_pSimulation, &sim->fSimulation);
    // The light only borrows the simulation, so it lets go of the pointer at shutdown, before the
    // simulation goes with the world.
    lamp->PreShutdown(0);
    EXPECT_EQ(lamp->m_pSimulation, nullptr);
}

}   // namespace

namespace {

// Without portals no walk marks the rooms: the room made current (the one
// the camera stands in) is the one seen, until another is made current, so
// an enemy in it acts and one elsewhere stays parked. With portals the walk
// alone marks them: making a room current leaves the marks as they are.
TEST_F(BaseWorld, WithoutPortalsTheRoomMadeCurrentIsTheOneSeen)
{
    // The mark is a flag on the room itself, so each check below reads the state left by the last
    // call.
    const auto seen = [](CRoom* room) { return bool(room->fRoomFlags & FROOM_REACHED); };
    WsWorld script = CheckpointWorld();
    // Both rooms are given an empty portal list, which leaves the world without its rooms flag;
    // the assertion after the load makes sure of that.
    script.sectors[1].nodes = {RoomNode("HallRoom", {}, {"Hall"}), RoomNode("YardRoom", {}, {"Yard"})};
    ASSERT_EQ(Load(script), 1);
    ASSERT_FALSE(world->fWorldFlags & FWORLDFLAG_ROOMS);
    auto* hall = Get<CRoom>("HallRoom");
    auto* yard = Get<CRoom>("YardRoom");
    EXPECT_FALSE(seen(hall));
    EXPECT_FALSE(seen(yard));
    world->SetCurrentRoom(hall);
    // Both rooms are checked after each change, since the old room must lose its mark as well as
    // the new one gain it.
    EXPECT_TRUE(seen(hall));
    EXPECT_FALSE(seen(yard));
    world->SetCurrentRoom(yard);
    EXPECT_FALSE(seen(hall)) << "the camera left it";
    EXPECT_TRUE(seen(yard));
    world->SetCurrentRoom(nullptr);
    EXPECT_FALSE(seen(hall));
    EXPECT_FALSE(seen(yard)) << "no room current, none seen";

    world->Free();
    ASSERT_EQ(Load(CheckpointWorld()), 1);
    ASSERT_TRUE(world->fWorldFlags & FWORLDFLAG_ROOMS);
    // The rooms of the first world were freed with it, so both pointers must be fetched again.
    hall = Get<CRoom>("HallRoom");
    yard = Get<CRoom>("YardRoom");
    // The mark is put on the room that is not made current. A call that still moved the marks
    // would change both rooms and fail both checks.
    yard->fRoomFlags |= FROOM_REACHED;
    world->SetCurrentRoom(hall);
    EXPECT_FALSE(seen(hall)) << "the walk marks it, not the call";
    EXPECT_TRUE(seen(yard));
}

}   // namespace
