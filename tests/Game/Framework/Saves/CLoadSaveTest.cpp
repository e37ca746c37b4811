// The checkpoint blob of a test world written by the world-script writer:
// its header and records worked out by hand, the stored blob, round trips,
// the budget and damaged blobs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <memory>

#include "Framework/Nodes/CCondition.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Util/UtilStream.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldSector.h"
#include "TestPaths.h"

namespace {

uint32_t Crc(const char* name) { return bkStringLwrCRC(name, 0); }

uint32_t Word(const char* at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint16_t Half(const char* at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return uint16_t(b[0] << 8 | b[1]);
}

void PutWord(char* at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        at[i] = char(value >> (24 - 8 * i));
}

struct Checkpoint : GameWorldTest {
    CLoadSave* saves = nullptr;   // the root mode's

    void SetUp() override
    {
        GameWorldTest::SetUp();
        saves = game->m_pLoadSave;
        ASSERT_EQ(Load(CheckpointWorld()), 1);
        world->SetCurrentRoom(Get<CRoom>("HallRoom"));
    }
    char* Stream() const { return saves->m_pCurrent + CHECKPOINT_HEADER_SIZE; }
};

TEST_F(Checkpoint, AFreshBlobIsZeroed)
{
    CLoadSave fresh;
    for (const char* buffer : {fresh.m_pCurrent, fresh.m_pLevelStart})
        EXPECT_EQ(std::count(buffer, buffer + CHECKPOINT_BUFFER_SIZE, 0), CHECKPOINT_BUFFER_SIZE);
    EXPECT_EQ(std::count(fresh.m_header, fresh.m_header + CHECKPOINT_HEADER_SIZE, 0), CHECKPOINT_HEADER_SIZE);
    EXPECT_EQ(CLoadSave::GetCheckpointDataSize(), 61632);
}

TEST_F(Checkpoint, TheHeaderHoldsTheGameAsWorkedOutByHand)
{
    game->m_player.IncMaxHealth(2);
    game->m_player.Health(4);
    game->m_player.Lives(7);
    game->m_player.Score(0x12345);
    game->m_player.GameScore(0x10203);
    for (int i = 0; i < UNLOCKABLES_SIZE; i++)
        game->m_unlockables.bytes[i] = uint8_t(i * 3);
    saves->SaveCheckpoint(world, 0, false, 0);
    const char* header = saves->m_pCurrent;
    EXPECT_EQ(header[0], 3) << "version";
    EXPECT_STREQ(header + 1, "testlevel");
    EXPECT_EQ(header[65], 0) << "not at the end of a level";
    EXPECT_EQ(Word(header + 68), 0x10203u);
    EXPECT_EQ(Word(header + 72), 0x12345u);
    EXPECT_EQ(Word(header + 76), 4u);
    EXPECT_EQ(Word(header + 80), 7u);
    EXPECT_EQ(std::memcmp(header + 96, game->m_unlockables.bytes, 64), 0);
    // HallRoom needs Hall and Yard; the third word keeps what it held (0).
    EXPECT_EQ(Word(header + 160), Crc("hall"));
    EXPECT_EQ(Word(header + 164), Crc("yard"));
    EXPECT_EQ(Word(header + 168), 0u);
    EXPECT_EQ(Word(header + 172), Crc("hall")) << "the current sector";
    EXPECT_EQ(Word(header + 176), Crc("hallroom"));
    EXPECT_EQ(std::memcmp(saves->GetDataHeader(), header, CHECKPOINT_HEADER_SIZE), 0);

    // Game complete: the name whatever the level, its NUL at 13; loading it sets the completed flag.
    game->m_gameFlags |= GAMEFLAG_FINALLEVELENDED;
    saves->SaveCheckpoint(world, 0, false, 0);
    EXPECT_STREQ(header + 1, "GAMECOMPLETE");
    EXPECT_EQ(header[13], 0);
    saves->UpdateHeader();
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_COMPLETED);
    game->m_gameFlags &= ~GAMEFLAG_FINALLEVELENDED;
    saves->SaveCheckpoint(world, 0, false, 0);
    saves->UpdateHeader();
    EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_COMPLETED);
}

TEST_F(Checkpoint, TheStreamHoldsTheRecordsWorkedOutByHand)
{
    saves->SaveCheckpoint(world, 0, false, 0);
    const char* at = Stream();
    // Gate: its state (2 bytes), two entries of flags, time and runs, its
    // three evaluation words, its flag word: 48 bytes from the size word.
    EXPECT_EQ(Word(at), Crc("gate"));
    EXPECT_EQ(Word(at + 4), 48u);
    const auto* gate = Get<CCondition>("Gate");
    EXPECT_EQ(Half(at + 8), 0u) << "testing";
    EXPECT_EQ(Word(at + 12), gate->fActions->fFlags);
    EXPECT_EQ(Word(at + 16), 5u) << "the first action's countdown in frames";
    EXPECT_EQ(Half(at + 20), 1u);
    EXPECT_EQ(Half(at + 32), 3u) << "the second runs three times";
    EXPECT_EQ(Word(at + 48), gate->fFlags);
    at += 52;
    // The reference point saves nothing; the death-drop plane keeps only its flag word.
    EXPECT_EQ(Word(at), Crc("pit"));
    EXPECT_EQ(Word(at + 4), 8u);
    EXPECT_EQ(Word(at + 8), Get<CFWorldNode>("Pit")->fFlags);
    at += 12;
    EXPECT_EQ(Word(at), Crc("door"));
    EXPECT_EQ(Word(at + 4), 12u);
    EXPECT_EQ(Word(at + 8), Get<CPortal>("Door")->fPortalFlags);
    at += 16;
    // HallRoom: a count byte, padding, two sector CRCs, the flag word.
    EXPECT_EQ(Word(at), Crc("hallroom"));
    EXPECT_EQ(Word(at + 4), 20u);
    EXPECT_EQ(at[8], 2);
    EXPECT_EQ(Word(at + 12), Crc("hall"));
    EXPECT_EQ(Word(at + 16), Crc("yard"));
    at += 24;
    EXPECT_EQ(Word(at), Crc("yardroom"));
    EXPECT_EQ(Word(at + 4), 16u);
    at += 20;
    // Yard: Bell without actions.
    EXPECT_EQ(Word(at), Crc("bell"));
    EXPECT_EQ(Word(at + 4), 24u);
    at += 28;
    EXPECT_EQ(Word(at), 0u) << "end of the node records";
    // The music manager: type 3, id 0, the size word, no music (0) and no
    // emitter music (0).
    EXPECT_EQ(Word(at + 4), 3u);
    EXPECT_EQ(Word(at + 8), 0u);
    EXPECT_EQ(Word(at + 12), 12u);
    EXPECT_EQ(Word(at + 16), 0u);
    EXPECT_EQ(Word(at + 20), 0u);
    at += 20;
    // The camera manager's record holds nothing but says it saved: type 4,
    // id 0, and a size that counts the size word alone.
    EXPECT_EQ(Word(at + 4), 4u);
    EXPECT_EQ(Word(at + 8), 0u);
    EXPECT_EQ(Word(at + 12), 4u);
    // The collectibles manager: type 10, id 0, the size word and its 32
    // collected counts and 7 fruit counts, all 0.
    EXPECT_EQ(Word(at + 16), 10u);
    EXPECT_EQ(Word(at + 20), 0u);
    EXPECT_EQ(Word(at + 24), 4u + 39u * 4u);
    for (int i = 0; i < 39; i++)
        EXPECT_EQ(Word(at + 28 + 4 * i), 0u) << i;
    EXPECT_EQ(Word(at + 28 + 39 * 4), 0u) << "no other manager has anything to save";
}

TEST_F(Checkpoint, TheBlobMatchesTheStoredOne)
{
    game->m_player.Score(250);
    saves->SaveCheckpoint(world, 1, false, 0);
    const std::string path = std::string(GULPO_TEST_DATA_DIR) + "/checkpoint/testworld.zrk5";
    if (std::getenv("GULPO_UPDATE_BLOBS")) {
        std::ofstream(path, std::ios::binary).write(saves->m_pCurrent, CHECKPOINT_BUFFER_SIZE);
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(stored.size(), size_t(CHECKPOINT_BUFFER_SIZE)) << path;
    EXPECT_EQ(std::memcmp(stored.data(), saves->m_pCurrent, CHECKPOINT_BUFFER_SIZE), 0);
    // A level-start save: the copy holds the same first 61,440 bytes.
    EXPECT_EQ(std::memcmp(saves->m_pLevelStart, saves->m_pCurrent, CHECKPOINT_STREAM_END), 0);
}

TEST_F(Checkpoint, ARoundTripRestoresFlagsSectorsPortalsAndIdleConditions)
{
    auto* hall = Get<CRoom>("HallRoom");
    auto* door = Get<CPortal>("Door");
    auto* gate = Get<CCondition>("Gate");
    auto* pit = Get<CDeathDropTriggerPlane>("Pit");
    const uint32_t doorFlags = door->fPortalFlags, pitFlags = pit->fFlags;
    InstallExpression(gate, {Operand("DidNodeCrossTriggerPlane", {{"fTriggerPlane", "Pit"}, {"fNode", "Marker"}}),
                             Operand("DidCameraCrossTriggerPlane", {{"fTriggerPlane", "Pit"}})});
    gate->fActions->fFlags |= 0x1;   // a flag bit that survives a load
    gate->fRepeatsLeft = 6;
    saves->SaveCheckpoint(world, 0, false, 0);

    door->fPortalFlags = 0;
    pit->fFlags &= ~FWORLDNODE_ENABLED;
    pit->m_triggered = 1;
    hall->fSectorCount = 1;
    Sector("Yard")->fSectorFlags &= ~FSECTOR_PACKAGENEEDED;
    gate->fState = FCONDITION_FIRING;
    gate->fActions->fRunsLeft = 0;
    gate->fRepeatsLeft = 0;
    auto* crossing = dynamic_cast<CFDidNodeCrossTriggerPlane*>(gate->fExpression.operands->condition.block);
    ASSERT_NE(crossing, nullptr);
    crossing->fLastPositionValid = 1;
    auto* second = reinterpret_cast<TFExpressionOperand*>(reinterpret_cast<char*>(gate->fExpression.operands) +
                                                          fOperandSize(FOPERAND_CONDITION));
    auto* camera = dynamic_cast<CFDidCameraCrossTriggerPlane*>(second->condition.block);
    ASSERT_NE(camera, nullptr);
    camera->fLastPositionValid = 1;
    world->m_loaded = 1;

    saves->LoadCheckpoint(world, 0, 1, 0);
    EXPECT_EQ(door->fPortalFlags, doorFlags);
    EXPECT_EQ(pit->fFlags, pitFlags);
    EXPECT_EQ(pit->m_triggered, 0) << "a loaded plane is idle";
    ASSERT_EQ(hall->fSectorCount, 2);
    EXPECT_EQ(hall->fSectors[1], Sector("Yard"));
    EXPECT_TRUE(Sector("Yard")->fSectorFlags & FSECTOR_PACKAGENEEDED) << "the current room asks again";
    EXPECT_EQ(gate->fState, FCONDITION_TESTING) << "a loaded condition is idle";
    EXPECT_EQ(gate->fActions->fRunsLeft, 1) << "reset to its run count";
    EXPECT_TRUE(gate->fActions->fFlags & 0x1);
    EXPECT_EQ(gate->fRepeatsLeft, 6);
    EXPECT_EQ(crossing->fLastPositionValid, 0) << "no crossing from a side remembered before";
    EXPECT_EQ(camera->fLastPositionValid, 0);
    EXPECT_EQ(world->m_loaded, 0) << "the world waits for its sectors again";
    EXPECT_EQ(log.find("mismatch"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot"), std::string::npos) << log;
}

TEST_F(Checkpoint, AnotherRoomsRecordOnlyChangesItsList)
{
    saves->SaveCheckpoint(world, 0, false, 0);
    auto* yard = Get<CRoom>("YardRoom");
    yard->fSectorCount = 0;
    Sector("Yard")->fSectorFlags &= ~FSECTOR_PACKAGENEEDED;
    saves->LoadCheckpoint(world, 0, 0, 0);
    EXPECT_EQ(yard->fSectorCount, 1);
    EXPECT_EQ(world->fCurrentRoom, Get<CRoom>("HallRoom"));
    EXPECT_TRUE(Sector("Yard")->fSectorFlags & FSECTOR_PACKAGENEEDED) << "HallRoom, the current room, needs it too";
}

// Counts the refreshes of the HUD's health item.
struct CountedHealthItem : CHudBase {
    using CHudBase::CHudBase;
    void UpdateHud() override { refreshes++; }
    int refreshes = 0;
};

// A header saved at health 1 of 3 resumes at full health; with the menus of
// play loaded the HUD's health item is refreshed and slides in.
TEST_F(Checkpoint, AHeaderResumesAtFullHealthAndRefreshesTheHud)
{
    game->m_player.Health(1);
    ASSERT_EQ(game->m_player.MaxHealth(), 3);
    saves->SaveCheckpoint(world, 0, false, 0);
    ASSERT_EQ(Word(saves->m_pCurrent + 76), 1u) << "saved at health 1";
    CComponent_Hud hud;
    CHudItem item;
    auto* health = new ("File", 0, BALLOC_GAME) CountedHealthItem(&item);
    hud.m_items[HUDITEM_HEALTHLIVES].controller = health;
    game->m_pHud = &hud;
    for (const bool menus : {false, true}) {
        SCOPED_TRACE(menus);
        game->m_gameFlags = menus ? uint32_t(GAMEFLAG_INGAMEMENUS) : 0u;
        health->refreshes = 0;
        hud.m_items[HUDITEM_HEALTHLIVES].state = HUDSLIDE_OFF;
        saves->LoadHeader(saves->m_pCurrent);
        EXPECT_EQ(game->m_player.Health(), 3);
        // The setters of health, lives and full health refresh once each; the menus' refresh follows.
        EXPECT_EQ(health->refreshes, menus ? 4 : 3);
        EXPECT_EQ(hud.m_items[HUDITEM_HEALTHLIVES].state, HUDSLIDE_INREQUESTED);
    }
    game->m_pHud = nullptr;
}

TEST_F(Checkpoint, AnEndOfLevelSaveRestoresTheHeaderOnly)
{
    game->m_player.Lives(9);
    game->m_unlockables.bytes[5] = 0x55;
    saves->SaveCheckpoint(world, 0, true, 0);
    EXPECT_EQ(saves->m_pCurrent[65], 1);
    auto* door = Get<CPortal>("Door");
    const uint32_t flags = door->fPortalFlags;
    door->fPortalFlags = 0;
    game->m_player.Lives(2);
    game->m_unlockables.bytes[5] = 0;
    saves->LoadCheckpoint(world, 0, 1, 0);
    EXPECT_EQ(game->m_player.Lives(), 9);
    EXPECT_EQ(game->m_unlockables.bytes[5], 0x55);
    EXPECT_EQ(game->m_unlockablesBackup.bytes[5], 0x55);
    EXPECT_EQ(door->fPortalFlags, 0u) << "no node is restored";
    // The first save after it becomes the level start too.
    std::memset(saves->m_pLevelStart, 0, CHECKPOINT_BUFFER_SIZE);
    door->fPortalFlags = flags;
    saves->SaveCheckpoint(world, 0, false, 0);
    EXPECT_EQ(std::memcmp(saves->m_pLevelStart, saves->m_pCurrent, CHECKPOINT_STREAM_END), 0);
    saves->SaveCheckpoint(world, 0, false, 0);
    std::memset(saves->m_pLevelStart, 0, CHECKPOINT_BUFFER_SIZE);
    saves->SaveCheckpoint(world, 0, false, 0);
    EXPECT_EQ(saves->m_pLevelStart[0], 0) << "not the second";
}

TEST_F(Checkpoint, CopiesMoveTheStreamButNotTheBuffersLastBytes)
{
    std::memset(saves->m_pCurrent, 0x11, CHECKPOINT_BUFFER_SIZE);
    saves->CopyCheckpointDataToLevelStartData();
    EXPECT_EQ(saves->m_pLevelStart[CHECKPOINT_STREAM_END - 1], 0x11);
    EXPECT_EQ(saves->m_pLevelStart[CHECKPOINT_STREAM_END], 0);
    std::memset(saves->m_pLevelStart, 0x22, CHECKPOINT_STREAM_END);
    saves->RestoreCheckpointDataFromLevelStartData();
    EXPECT_EQ(saves->m_pCurrent[0], 0x22);
    EXPECT_EQ(saves->m_pCurrent[CHECKPOINT_BUFFER_SIZE - 1], 0x11);
}

TEST_F(Checkpoint, MazeRoomsAndNodesWithNothingToSaveLeaveNoRecord)
{
    auto* yard = Get<CRoom>("YardRoom");
    CFEntityClass* maze = EntityClassFactory_NULL();
    maze->fId = FENTITYCLASSID_MAZEROOM;
    yard->fEntityClass = maze;   // the node releases it
    alignas(4) char buffer[512];
    char* cursor = buffer;
    // Gate 52, Pit 12, Door 16, HallRoom 24; Marker and YardRoom nothing.
    EXPECT_EQ(saves->SaveSector(Sector("Hall"), &cursor), 104);
    EXPECT_EQ(Word(buffer + 104 - 24), Crc("hallroom"));
    cursor = buffer;
    EXPECT_EQ(saves->SaveSector(Sector("World"), &cursor), 0) << "a sector with nothing to save";
}

// A manager with a given amount to save.
class BulkyManager : public CManagerBase {
public:
    explicit BulkyManager(int bytes) : CManagerBase(MANAGERTYPE_EXPLOSION), m_bytes(bytes) {}
    int SaveNode(char** cursor) override
    {
        for (int i = 0; i < m_bytes; i++)
            UtilWriteChar(cursor, char(i));
        return 1;
    }
    int m_bytes;
};

struct CheckpointBudget : Checkpoint {
    // Writes the header's bytes past the stream's end so that writes there show.
    void Poison() { std::memset(saves->m_pCurrent + CHECKPOINT_STREAM_END, 0x5A, CHECKPOINT_HEADER_SIZE); }
    bool Untouched() const
    {
        const char* tail = saves->m_pCurrent + CHECKPOINT_STREAM_END;
        return std::count(tail, tail + CHECKPOINT_HEADER_SIZE, 0x5A) == CHECKPOINT_HEADER_SIZE;
    }
    // The stream's end: the offset after the manager terminator.
    int StreamEnd() const
    {
        const char* at = Stream();
        while (Word(at))
            at += 4 + Word(at + 4);
        at += 4;
        while (Word(at)) {
            at += 8 + Word(at + 8);
            at += -reinterpret_cast<uintptr_t>(at) & 3;
        }
        return int(at + 4 - saves->m_pCurrent);
    }
};

TEST_F(CheckpointBudget, TooMuchSectorDataEndsTheStreamInTimeWithItsTerminators)
{
    WsWorld big;
    big.sectors.resize(2);
    big.sectors[0].name = "World";
    big.sectors[1].name = "Crowd";
    // 1,500 conditions of 4 entries, 64 bytes each: more than the stream holds.
    std::vector<WsAction> actions(4, Echo("x"));
    for (int i = 0; i < 1500; i++)
        big.sectors[1].nodes.push_back(ConditionNode("c" + std::to_string(i), actions));
    world->Free();
    ASSERT_EQ(Load(big), 1);
    Poison();
    saves->SaveCheckpoint(world, 0, false, 0);
    EXPECT_NE(log.find("Checkpoint ERROR: Too much sector data to save"), std::string::npos);
    EXPECT_LE(StreamEnd(), CHECKPOINT_STREAM_END);
    EXPECT_GT(StreamEnd(), CHECKPOINT_STREAM_END - 64 - 8) << "filled up to the last record that fits";
    EXPECT_TRUE(Untouched());
    // What was saved loads back without a complaint.
    log.clear();
    saves->LoadCheckpoint(world, 0, 0, 0);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("mismatch"), std::string::npos) << log;
}

TEST_F(CheckpointBudget, TooMuchManagerDataKeepsTheRecordsThatFit)
{
    std::vector<std::unique_ptr<BulkyManager>> managers;
    for (int i = 0; i < 70; i++)
        managers.emplace_back(new ("File", 0, BALLOC_GAME) BulkyManager(999));
    Poison();
    saves->SaveCheckpoint(world, 0, false, 0);
    EXPECT_EQ(log.find("sector data"), std::string::npos);
    EXPECT_NE(log.find("Checkpoint ERROR: Too much managerList data to save"), std::string::npos);
    EXPECT_LE(StreamEnd(), CHECKPOINT_STREAM_END);
    EXPECT_GT(StreamEnd(), CHECKPOINT_STREAM_END - 1016);
    EXPECT_TRUE(Untouched());
    managers.clear();
}

// A damaged blob: what is changed in the saved one, and what the log must say.
struct SDamage {
    const char* what;
    void (*damage)(char* buffer);
    const char* message;
};

// The offsets of the saved test world's records (see the hand-worked test).
constexpr int GATE = CHECKPOINT_HEADER_SIZE, PIT = GATE + 52, DOOR = PIT + 12, HALLROOM = DOOR + 16,
              YARDROOM = HALLROOM + 24, BELL = YARDROOM + 20, END = BELL + 28;

const SDamage kDamages[] = {
    {"a size below 8", [](char* b) { PutWord(b + DOOR + 4, 4); }, "runs past the end"},
    {"a size past the buffer", [](char* b) { PutWord(b + DOOR + 4, 0x7FFFFFF0); }, "runs past the end"},
    {"no terminator", [](char* b) { std::memset(b + END, 0x41, CHECKPOINT_STREAM_END - END); },
     "runs past the end"},
    {"a CRC of no node", [](char* b) { PutWord(b + DOOR, 0x12345678); }, "ERROR: Node Cannot be Found"},
    {"a CRC of a sector", [](char* b) { PutWord(b + DOOR, bkStringLwrCRC("yard", 0)); },
     "ERROR: Node Cannot be Found"},
    {"a condition record of another entry count",
     [](char* b) { std::memcpy(b + BELL, b + GATE, 4); }, "DataSize mismatch on node Gate"},
    {"a room count above its capacity",
     [](char* b) {
         b[HALLROOM + 8] = char(200);
     },
     "DataSize mismatch on node HallRoom"},
    {"a room's CRC naming a node", [](char* b) { PutWord(b + HALLROOM + 16, bkStringLwrCRC("door", 0)); }, ""},
    {"a level name without its NUL", [](char* b) { std::memset(b + 1, 'A', 64); }, ""},
    {"statistics out of range",
     [](char* b) {
         PutWord(b + 76, 1000);
         PutWord(b + 80, uint32_t(-5));
         PutWord(b + 72, 0x7FFFFFFF);
     },
     ""},
};

TEST_F(Checkpoint, DamagedBlobsTouchNothingOutsideTheBufferAndTheNodes)
{
    for (const SDamage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        saves->SaveCheckpoint(world, 0, false, 0);
        damage.damage(saves->m_pCurrent);
        const std::vector<char> before(saves->m_pCurrent, saves->m_pCurrent + CHECKPOINT_BUFFER_SIZE);
        log.clear();
        saves->LoadCheckpoint(world, 0, 1, 0);
        EXPECT_EQ(std::memcmp(before.data(), saves->m_pCurrent, CHECKPOINT_BUFFER_SIZE), 0) << "the buffer read";
        if (*damage.message) {
            EXPECT_NE(log.find(damage.message), std::string::npos) << log;
        }
        // The player keeps within the limits; rooms keep sectors of the world only.
        EXPECT_LE(game->m_player.Health(), game->m_player.MaxHealth());
        EXPECT_GE(game->m_player.Lives(), 0);
        EXPECT_LE(game->m_player.Score(), PLAYER_MAX_SCORE);
        for (const char* name : {"HallRoom", "YardRoom"}) {
            const auto* room = Get<CRoom>(name);
            ASSERT_LE(room->fSectorCount, FROOM_MAX_SECTORS);
            for (int i = 0; i < room->fSectorCount; i++)
                EXPECT_NE(world->FindSectorByCrc(room->fSectors[i]->fNameCRC), nullptr);
        }
    }
}

TEST_F(Checkpoint, ARoomKeepsOnlyTheSectorsItCanHold)
{
    // A crafted room record of 10 sectors, one of them a node's name: Hall
    // and Yard in turn for the others. Its size fits the record, so it is read.
    alignas(4) char record[64] = {};
    char* cursor = record;
    UtilWriteChar(&cursor, 10);
    for (int i = 0; i < 10; i++)
        UtilWriteUint32(&cursor, i == 1 ? Crc("door") : Crc(i % 2 ? "yard" : "hall"));
    cursor = record;
    auto* yard = Get<CRoom>("YardRoom");
    yard->LoadNode(&cursor);
    EXPECT_EQ(cursor - record, 44);
    EXPECT_EQ(yard->fSectorCount, FROOM_MAX_SECTORS) << "9 sectors named; 8 kept";
    EXPECT_EQ(yard->fSectors[0], Sector("Hall"));
    EXPECT_EQ(yard->fSectors[1], Sector("Hall")) << "the node's CRC was dropped";
    EXPECT_EQ(yard->fSectors[2], Sector("Yard"));
}

}   // namespace
