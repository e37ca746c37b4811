// The manager registry: registration with the root mode, order, ids, and the
// manager records of a checkpoint, written and read, whole and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Cameras/CCameraSplineManager.h"
#include "frRuntime/CFWorldSector.h"
#include "Game/Framework/GameTestEnv.h"
#include "Framework/Managers/CManagerBase.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilStream.h"
#include "Framework/Nodes/CRoom.h"
#include "Props/CMunDotManager.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// A manager that saves its value (and nothing when it has none).
struct ValueManager : CManagerBase {
    // The base constructor enters the manager in the root mode's list, so declaring one in a test
    // is enough to register it. A value of 0 stands for "nothing to save".
    explicit ValueManager(EManagerType type, int value = 0) : CManagerBase(type), value(value) {}
    // Writes five bytes, the int and a mark, and returns 1. With a value of 0 it writes nothing
    // and returns 0, and the list then leaves no record.
    int SaveNode(char** cursor) override
    {
        if (!value)
            return 0;
        UtilWriteInt(cursor, value);
        UtilWriteChar(cursor, 'x');
        return 1;
    }
    // Reads in the order SaveNode wrote. The result goes to loaded, not value, so a test can tell
    // what was read from what was saved, and loads counts the calls.
    void LoadNode(char** cursor) override
    {
        UtilReadInt(cursor, &loaded);
        char mark;
        UtilReadChar(cursor, &mark);
        loads++;
    }
    int value;
    int loaded = 0;
    int loads = 0;
};

// Reads one word less than it saved.
struct ShortReader : ValueManager {
    using ValueManager::ValueManager;
    // Takes the four bytes of the int and leaves the mark unread, so the reader stops one byte
    // before the end of the record.
    void LoadNode(char** cursor) override
    {
        UtilReadInt(cursor, &loaded);
        loads++;
    }
};

// Only the first m_count slots are in use. The result is a copy, so later registrations don't
// change it.
std::vector<CManagerBase*> Listed(const CManagerList& list)
{
    return std::vector<CManagerBase*>(list.m_managers, list.m_managers + list.m_count);
}

using RootManagers = GameModeTest;

// The comparison is exact in content and order: a global manager added to the root mode, or made
// at another point, has to be entered here too.
TEST_F(RootManagers, TheRootModesGlobalManagersRegisterByType)
{
    std::vector<int> types;
    for (CManagerBase* manager : Listed(game->m_managerList))
        types.push_back(manager->m_type);
    EXPECT_EQ(types, (std::vector<int>{MANAGERTYPE_MUSIC, MANAGERTYPE_CAMERA, MANAGERTYPE_CONVERSATION,
                                       MANAGERTYPE_SPEECH, MANAGERTYPE_COLLECTIBLES, MANAGERTYPE_AUDIO}));
}

// The registry of a root game mode without its global managers.
struct Managers : GameModeTest {
    void SetUp() override
    {
        GameModeTest::SetUp();
        CManagerList& list = game->m_managerList;
        // Removing slot 0 again and again empties the list only because UnRegisterManager closes
        // the gap and lowers m_count. The managers themselves are not deleted.
        while (list.m_count)
            list.UnRegisterManager(list.m_managers[0]);
    }
};

TEST_F(Managers, ManagersJoinTheRootModesListOnlyWhileItExists)
{
    CManagerList& list = game->m_managerList;
    // Each constructor registers its manager, so the order of declaration is the order expected in
    // the list.
    ValueManager audio(MANAGERTYPE_AUDIO), first(MANAGERTYPE_MUNDOT), second(MANAGERTYPE_MUNDOT);
    EXPECT_EQ(Listed(list), (std::vector<CManagerBase*>{&audio, &first, &second}));
    EXPECT_EQ(list.m_countByType[MANAGERTYPE_MUNDOT], 2);
    {
        // The inner scope ends the manager's life, and its destructor must take it off the list
        // and out of the count for its type.
        ValueManager passing(MANAGERTYPE_ENEMY);
        EXPECT_EQ(list.m_count, 4);
    }
    EXPECT_EQ(list.m_count, 3);
    EXPECT_EQ(list.m_countByType[MANAGERTYPE_ENEMY], 0);

    // Without a root mode neither the constructor nor the destructor may touch the list. The
    // pointer is put back before the earlier managers are destroyed, so that they can still leave
    // it.
    CMode_Game::m_pModeGame = nullptr;
    {
        ValueManager unlisted(MANAGERTYPE_AUDIO);
        EXPECT_EQ(list.m_count, 3);
    }
    CMode_Game::m_pModeGame = game;
}

TEST_F(Managers, UnregisteringKeepsTheOrderOfTheRest)
{
    CManagerList& list = game->m_managerList;
    auto a = std::make_unique<ValueManager>(MANAGERTYPE_AUDIO);
    auto b = std::make_unique<ValueManager>(MANAGERTYPE_MUSIC);
    auto c = std::make_unique<ValueManager>(MANAGERTYPE_CAMERA);
    auto d = std::make_unique<ValueManager>(MANAGERTYPE_MUSIC);
    // Destroying the second of four shows that the later ones move down without changing places;
    // filling the gap with the last entry would give a, d, c.
    b.reset();
    EXPECT_EQ(Listed(list), (std::vector<CManagerBase*>{a.get(), c.get(), d.get()}));
    EXPECT_EQ(list.m_countByType[MANAGERTYPE_MUSIC], 1);
    // The stranger is registered by its constructor, so the first call removes it. The second
    // finds nothing and must leave the other three alone.
    ValueManager stranger(MANAGERTYPE_AUDIO);
    list.UnRegisterManager(&stranger);
    list.UnRegisterManager(&stranger);
    EXPECT_EQ(Listed(list), (std::vector<CManagerBase*>{a.get(), c.get(), d.get()}));
}

TEST_F(Managers, TheTwoHundredAndFiftyFirstRegistrationIsRefused)
{
    // The list keeps the managers' addresses, so they are held through pointers: the vector may
    // move its elements as it grows, but not the managers.
    std::vector<std::unique_ptr<ValueManager>> managers;
    for (int i = 0; i < MANAGERLIST_CAPACITY; i++)
        managers.push_back(std::make_unique<ValueManager>(MANAGERTYPE_PROJECTILE));
    ValueManager oneTooMany(MANAGERTYPE_PROJECTILE);
    // The refused manager must be missing from both the total and the count for its type, and the
    // last slot must still hold the last one accepted.
    EXPECT_EQ(game->m_managerList.m_count, MANAGERLIST_CAPACITY);
    EXPECT_EQ(game->m_managerList.m_countByType[MANAGERTYPE_PROJECTILE], MANAGERLIST_CAPACITY);
    EXPECT_EQ(game->m_managerList.m_managers[MANAGERLIST_CAPACITY - 1], managers.back().get());
}

TEST_F(Managers, FixupGivesSectorRoomAndOwnerIds)
{
    CRoom room;
    room.fNameCRC = bkStringLwrCRC("Room_A", 0);
    // The room and the sector are declared before the managers that point to them, so they are
    // destroyed after them.
    CFWorldSector sector("Sector2", nullptr, nullptr);
    CCameraSplineManager splines(&sector);
    CMunDotManager dots(&room);
    CStateManager states(nullptr, "Gulpo", 4);
    ValueManager other(MANAGERTYPE_CAMERA);
    other.m_id = 99;
    game->m_managerList.FixupManagerList();
    EXPECT_EQ(splines.m_id, bkStringLwrCRC("sector2", 0));
    EXPECT_EQ(dots.m_id, bkStringLwrCRC("room_a", 0));
    // The state manager's id is the hash of its name with the case kept, while the sector and room
    // ids come from lower-cased names. The capital in "Gulpo" is what makes the two hashes differ.
    EXPECT_EQ(states.m_id, bkStringCRC("Gulpo", 0));
    EXPECT_NE(states.m_id, bkStringLwrCRC("Gulpo", 0));
    EXPECT_EQ(other.m_id, 99u) << "other types keep their id";
}

TEST_F(Managers, FindManagerTellsTypesAndIdsApartAndPrefersTheFirst)
{
    CManagerList& list = game->m_managerList;
    // The twin has the same type and id as roomA but registers later, so a search for id 1 must
    // stop at roomA. The same id under another type gives null.
    ValueManager roomA(MANAGERTYPE_MUNDOT), roomB(MANAGERTYPE_MUNDOT), twin(MANAGERTYPE_MUNDOT);
    roomA.m_id = 1;
    roomB.m_id = 2;
    twin.m_id = 1;
    EXPECT_EQ(list.FindManager(nullptr, MANAGERTYPE_MUNDOT, 2), &roomB);
    EXPECT_EQ(list.FindManager(nullptr, MANAGERTYPE_MUNDOT, 1), &roomA);
    EXPECT_EQ(list.FindManager(nullptr, MANAGERTYPE_AUDIO, 1), nullptr);
}

// The buffer is aligned to 4, so that padding measured by address falls at the same offsets in
// each run, and the 0xAA fill shows which bytes a save skipped. The cursor points into the object
// itself, so a copy would still write to the first one.
struct Checkpoint {
    alignas(4) char bytes[256];
    char* cursor = bytes;
    Checkpoint() { std::memset(bytes, 0xAA, sizeof bytes); }
    std::vector<uint8_t> Until(const char* end) const
    {
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(end));
    }
};

TEST_F(Managers, RecordsHoldTypeIdSizeAndDataAndAManagerWithNothingLeavesNone)
{
    // The quiet manager stands between the other two, so a record or padding left for it would
    // show in the bytes.
    ValueManager music(MANAGERTYPE_MUSIC, 0x01020304), quiet(MANAGERTYPE_AUDIO), camera(MANAGERTYPE_CAMERA, -1);
    camera.m_id = 7;
    Checkpoint cp;
    const int moved = game->m_managerList.SaveManagerList(&cp.cursor);
    // Each record: type, id, and the size 9 of the size word, the int and
    // the char; the next record's type is aligned after 3 untouched bytes.
    EXPECT_EQ(moved, 17 + 3 + 17);
    // Words are stored with the highest byte first, so 0x01020304 appears as 1, 2, 3, 4. The first
    // record takes 4 + 4 + 4 + 5 = 17 bytes, and three of padding bring the second to offset 20.
    EXPECT_EQ(cp.Until(cp.cursor), (std::vector<uint8_t>{
                                       0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 9, 1, 2, 3, 4, 'x',   // music
                                       0xAA, 0xAA, 0xAA,                                       // padding
                                       0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF, 'x',
                                   }));
}

TEST_F(Managers, AnEmptyListMovesNothing)
{
    Checkpoint cp;
    EXPECT_EQ(game->m_managerList.SaveManagerList(&cp.cursor), 0);
    EXPECT_EQ(cp.cursor, cp.bytes);
}

TEST_F(Managers, RecordsFindTheirManagersAgain)
{
    ValueManager a(MANAGERTYPE_MUNDOT, 11), b(MANAGERTYPE_MUNDOT, 22), silent(MANAGERTYPE_SPEECH);
    a.m_id = 100;
    b.m_id = 200;
    Checkpoint cp;
    game->m_managerList.SaveManagerList(&cp.cursor);
    // SaveManagerList writes no end mark, so the caller adds a zero word, which the loader takes
    // as the end where a type would stand.
    UtilWriteUint32(&cp.cursor, 0);
    // Loaded in the opposite order of registration, still by type and id.
    CManagerList& list = game->m_managerList;
    // Registering a again puts it behind b, while its record still comes first, so matching by
    // position would swap the two values.
    list.UnRegisterManager(&a);
    list.RegisterManager(&a, MANAGERTYPE_MUNDOT);
    a.m_id = 100;
    char* reader = cp.bytes;
    list.LoadManagerList(&reader, cp.cursor);
    EXPECT_EQ(a.loaded, 11);
    EXPECT_EQ(b.loaded, 22);
    // A manager that saved nothing has no record, so its LoadNode must not be called at all.
    EXPECT_EQ(silent.loads, 0);
    EXPECT_EQ(reader, cp.cursor - 4) << "the terminator is not consumed";
}

TEST_F(Managers, ASizeMismatchRealignsOnTheRecordedSize)
{
    ShortReader first(MANAGERTYPE_AUDIO, 5);
    ValueManager second(MANAGERTYPE_MUSIC, 6);
    Checkpoint cp;
    game->m_managerList.SaveManagerList(&cp.cursor);
    UtilWriteUint32(&cp.cursor, 0);
    char* reader = cp.bytes;
    game->m_managerList.LoadManagerList(&reader, cp.cursor);
    // The int arrives in both managers: the first reader stops a byte short, but the loader goes
    // on from the recorded size of 9, so the second record is read from its proper start.
    EXPECT_EQ(first.loaded, 5);
    EXPECT_EQ(second.loaded, 6);
    EXPECT_NE(log.find("ERROR: DataSize mismatch on manager 2 (id = 0)"), std::string::npos);
}

TEST_F(Managers, ARecordOfNoManagerIsSkippedWithAMessage)
{
    ValueManager gone(MANAGERTYPE_CONVERSATION, 3), kept(MANAGERTYPE_MUSIC, 4);
    Checkpoint cp;
    game->m_managerList.SaveManagerList(&cp.cursor);
    UtilWriteUint32(&cp.cursor, 0);
    // Removed only after the save, so the stream holds a record that no listed manager matches.
    // The loader must use its size to step over it, or kept would not receive 4.
    game->m_managerList.UnRegisterManager(&gone);
    char* reader = cp.bytes;
    game->m_managerList.LoadManagerList(&reader, cp.cursor);
    EXPECT_EQ(gone.loads, 0);
    EXPECT_EQ(kept.loaded, 4);
    EXPECT_NE(log.find("no manager 11 (id = 0)"), std::string::npos);
}

TEST_F(Managers, DamagedStreamsEndTheLoadAtTheirEnd)
{
    ValueManager music(MANAGERTYPE_MUSIC, 8);
    Checkpoint whole;
    game->m_managerList.SaveManagerList(&whole.cursor);
    // The single record is 17 bytes: type at 0 to 3, id at 4 to 7, size at 8 to 11 and data at 12
    // to 16.
    const long recordEnd = whole.cursor - whole.bytes;

    struct Damage {
        const char* what;
        long end;            // where the data given to the loader ends
        long sizeWordValue;  // -1: as written
        int loads;           // records read before the load ends
    };
    // An end of 6 falls inside the id and 14 inside the int. A size of 1000 runs past the block,
    // and 2 is less than the four bytes of the size word itself. Only the first row has a whole
    // record, so only there is LoadNode called.
    const Damage damages[] = {
        {"no terminator", recordEnd, -1, 1},
        {"cut inside the header", 6, -1, 0},
        {"cut inside the data", 14, -1, 0},
        {"a size past the end", recordEnd, 1000, 0},
        {"a size below its own word", recordEnd, 2, 0},
    };
    for (const Damage& d : damages) {
        // The data sits at the end of a heap block of exactly its length, so
        // that any read past it is caught by the sanitizers.
        std::vector<char> copy(whole.bytes, whole.bytes + d.end);
        // The size word takes bytes 8 to 11, so it can be replaced only when at least 12 bytes are
        // kept.
        if (d.sizeWordValue >= 0 && d.end >= 12) {
            // The write moves the pointer it is given, so it gets one of its own.
            char* sizeAt = copy.data() + 8;
            UtilWriteUint32(&sizeAt, uint32_t(d.sizeWordValue));
        }
        char* block = static_cast<char*>(bkHeapAlloc(unsigned(d.end), "File", 0, BALLOC_GAME));
        std::memcpy(block, copy.data(), size_t(d.end));
        char* reader = block;
        // One manager serves all the rows, so its count starts afresh for each.
        music.loads = 0;
        game->m_managerList.LoadManagerList(&reader, block + d.end);
        // These checks don't end the test when they fail, so the block is still freed and the
        // remaining rows still run.
        EXPECT_EQ(music.loads, d.loads) << d.what;
        EXPECT_LE(reader, block + d.end) << d.what;
        bkHeapFree(block);
    }
}

}   // namespace
