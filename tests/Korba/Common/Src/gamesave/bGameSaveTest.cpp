// The save engine on host-folder cards: the file it writes, loading it back,
// the decisions, the checks of what it reads, pulled cards and the results
// of failing card calls.
#include "bGameSaveTestEnv.h"

#include <sys/mman.h>
#include <unistd.h>

#include "bKernel/heap/bHeap.h"

namespace {

using GameSave = bGameSaveTestEnv;

TEST_F(GameSave, SavesAHeaderWorkedOutByHandAndLoadsItBack)
{
    std::vector<uint8_t> data = TestData(61632, 7);
    const char16_t description[] = u"Zarvos Pit";
    bkStringCopy16(bSaveDescription, description);
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);

    const std::string file = CardFile("ZRK5A");
    ASSERT_EQ(file.size(), 73728u);   // 5,280 + 61,632 rounded up to nine sectors
    EXPECT_EQ(file.substr(0, 6), std::string("Gulpo\n"));
    EXPECT_EQ(file[6], '\0');
    EXPECT_EQ(file.substr(32, 11), std::string("Zarvos Pit\n"));
    EXPECT_EQ(std::memcmp(file.data() + 64, bannerTexels.data(), 3072), 0);
    EXPECT_EQ(std::memcmp(file.data() + 3136, palette.data(), 512), 0);
    EXPECT_EQ(std::memcmp(file.data() + 3648, iconTexels.data(), 1024), 0);
    EXPECT_EQ(std::memcmp(file.data() + 4672, palette.data(), 512), 0);
    // The information block at D = 4,160 + 1,024 = 5,184.
    EXPECT_EQ(Get32(file, 5184), 4u);
    EXPECT_EQ(Get32(file, 5188), 61632u);
    EXPECT_EQ(Get32(file, 5192), bkCRC32(data.data(), int(data.size()), 0));
    EXPECT_EQ(Get32(file, 5196), bkCRC32(reinterpret_cast<const uint8_t*>(file.data()), 5196, 0));
    EXPECT_EQ(uint8_t(file[5200]), 0);
    EXPECT_EQ(file[5201], 'Z');
    EXPECT_EQ(file[5219], 't');
    EXPECT_EQ(file.substr(5264, 16), std::string(16, '\0'));
    // The data at H = 5,280, then zeros to the end of the last sector.
    EXPECT_EQ(std::memcmp(file.data() + 5280, data.data(), data.size()), 0);
    EXPECT_EQ(file.substr(5280 + 61632), std::string(73728 - 5280 - 61632, '\0'));

    // The load finds the file with its description and time stamp.
    std::vector<uint8_t> back(61632);
    ASSERT_EQ(StartSession(BGAMESAVEMODE_LOAD, back.data(), int(back.size()), "ZRK5"), BGAMESAVE_LOADYN);
    ASSERT_EQ(entryCount, 1);
    EXPECT_EQ(std::u16string(entries[0].name), u"ZRK5A");
    EXPECT_EQ(std::u16string(entries[0].description), u"Zarvos Pit");
    EXPECT_EQ(entries[0].length, 73728);
    EXPECT_EQ(entries[0].time.year, 2026);
    EXPECT_EQ(entries[0].time.month, 12);
    EXPECT_EQ(entries[0].time.day, 13);
    EXPECT_EQ(entries[0].time.hours, 9);
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, u"ZRK5A", -1, &info);
    EXPECT_EQ(RunUntil({BGAMESAVE_LOADOK, BGAMESAVE_LOADFAILED, BGAMESAVE_LOADFAILEDCRC}), BGAMESAVE_LOADOK);
    EXPECT_EQ(back, data);
}

// The edge cases of the engine on host-folder cards, as a table.
TEST_F(GameSave, DecisionsAndChecksOnHostFolderCards)
{
    std::vector<uint8_t> data = TestData(61632, 1);
    std::vector<uint8_t> back(61632);

    // A card of 16,384-byte sectors cannot be used.
    plCardSetSize(0, 16, 16384);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "ZRK5"), BGAMESAVE_INVALIDMEDIA);
    biGameSaveEnd();
    plCardSetSize(0, 16, 8192);

    ASSERT_EQ(Save(data, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);
    const std::string good = CardFile("ZRK5A");

    // A header CRC that does not match: 26; the walk marks the file damaged.
    std::string damaged = good;
    damaged[40] ^= 1;
    PutCardFile("ZRK5A", damaged);
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADFAILEDCRC);
    EXPECT_EQ(entries[0].length, -1);

    // Version 3 with a header CRC that matches: 25.
    std::string version3 = good;
    version3[5187] = 3;
    uint32_t crc = bkCRC32(reinterpret_cast<const uint8_t*>(version3.data()), 5196, 0);
    for (int i = 0; i < 4; i++)
        version3[5196 + i] = char(crc >> (24 - 8 * i));
    PutCardFile("ZRK5A", version3);
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADFAILED);

    // Damaged data: the data CRC fails at the end, 26.
    std::string badData = good;
    badData[9000] ^= 0x40;
    PutCardFile("ZRK5A", badData);
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADFAILEDCRC);

    // A stored size above the destination: the failure status, nothing read
    // past the buffer.
    PutCardFile("ZRK5A", good);
    std::vector<uint8_t> small(1000);
    EXPECT_EQ(Load(small, "ZRK5", "ZRK5A"), BGAMESAVE_LOADFAILED);

    // A file shorter than its header.
    PutCardFile("ZRK5A", good.substr(0, 4096));
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADFAILED);
    PutCardFile("ZRK5A", good);

    // A status record that does not parse: the file's data offset reads as
    // none, is repaired to the one-frame layout, and the load goes through.
    PutCardFile(".ZRK5A.stat", "damaged");
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADOK);
    EXPECT_EQ(back, data);
    EXPECT_EQ(CardFile(".ZRK5A.stat").size(), 29u);   // written again

    // A status record that parses but puts the banner at 128 (the data at
    // 5,248): repaired to the banner at 64, the data at 5,184, and loaded.
    std::string moved = CardFile(".ZRK5A.stat");
    ASSERT_EQ(uint8_t(moved[20]), 64);   // the banner's offset, bytes 17 to 20
    moved[20] = char(128);
    PutCardFile(".ZRK5A.stat", moved);
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADOK);
    EXPECT_EQ(back, data);
    EXPECT_EQ(uint8_t(CardFile(".ZRK5A.stat")[20]), 64);

    // No at the load prompt: 27.
    ASSERT_EQ(StartSession(BGAMESAVEMODE_LOAD, back.data(), int(back.size()), "ZRK5"), BGAMESAVE_LOADYN);
    biGameSaveSetStatus(BGAMESAVERESPONSE_NO, nullptr, -1, &info);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_LOADCANCELED);
    biGameSaveEnd();

    // Three saves present: 37.
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5B"), BGAMESAVE_SAVEOK);
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5C"), BGAMESAVE_SAVEOK);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "ZRK5"), BGAMESAVE_MAXSAVESPRESENT);
    biGameSaveEnd();
}

TEST_F(GameSave, TwoSavesAndTooLittleSpaceGive36)
{
    std::vector<uint8_t> data = TestData(61632, 2);
    plCardSetSize(0, 2, 8192);   // 32 sectors, 27 for files
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5B"), BGAMESAVE_SAVEOK);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "ZRK5"), BGAMESAVE_SAVEYN);
    biGameSaveEnd();
    PutCardFile("OTHER", std::string(8192, 'x'));   // another game takes a sector
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "ZRK5"),
              BGAMESAVE_NOSPACEFORNEWSAVES);
    biGameSaveEnd();
    // No file yet and too little room: 14.
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "OPT"), BGAMESAVE_MEDIAFULL_MANAGEYN);
}

TEST_F(GameSave, APullDuringASaveRaisesTheEventAndKeepsThePreviousFile)
{
    std::vector<uint8_t> first = TestData(61632, 3);
    ASSERT_EQ(Save(first, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);
    const std::string before = CardFile("ZRK5A");
    cardEvents.clear();

    std::vector<uint8_t> second = TestData(61632, 4);
    ASSERT_EQ(StartSession(BGAMESAVEMODE_SAVE, second.data(), int(second.size()), "ZRK5"), BGAMESAVE_SAVEYN);
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, u"ZRK5A", 0, &info);
    // Into the writes: the zeroed first sector has been written.
    for (int frame = 0; frame < 8; frame++)
        Frame();
    ASSERT_EQ(bCurrentGameSaveStatus, BGAMESAVE_SAVEINPROGRESS);
    EXPECT_EQ(bGameSaveActive(), 1);
    plCardRemove(0);
    EXPECT_EQ(cardEvents, std::vector<std::string>{"0 0"});
    EBGameSaveStatus status = RunUntil({BGAMESAVE_NOMEDIA, BGAMESAVE_SAVEFAILED, BGAMESAVE_SAVEOK});
    EXPECT_EQ(status, BGAMESAVE_NOMEDIA);
    EXPECT_EQ(bGameSaveActive(), 0);
    biGameSaveEnd();
    EXPECT_EQ(CardFile("ZRK5A"), before);
}

// Each failing result of the mount (the first call of reading the file
// system) to the status the table gives.
TEST_F(GameSave, InjectedResultsGiveTheTablesStatus)
{
    std::vector<uint8_t> data = TestData(4000, 5);
    struct Case {
        EBGameSaveMode mode;
        int32_t result;
        EBGameSaveStatus status;
    };
    const Case cases[] = {
        {BGAMESAVEMODE_SAVE, PL_CARD_NOCARD, BGAMESAVE_NOMEDIA},
        {BGAMESAVEMODE_SAVE, PL_CARD_IOERROR, BGAMESAVE_DAMAGEDCARDRETRYYN},
        {BGAMESAVEMODE_SAVE, PL_CARD_ENCODING, BGAMESAVE_FORMATMEDIAYN},
        {BGAMESAVEMODE_SAVE, PL_CARD_INSSPACE, BGAMESAVE_MEDIAFULL_MANAGEYN},
        {BGAMESAVEMODE_SAVE, PL_CARD_CANCELED, BGAMESAVE_SAVECANCELED},
        {BGAMESAVEMODE_LOAD, PL_CARD_CANCELED, BGAMESAVE_LOADCANCELED},
        {BGAMESAVEMODE_DELETE, PL_CARD_CANCELED, BGAMESAVE_DELETECANCELED},
        {BGAMESAVEMODE_LOAD, PL_CARD_NOFILE, BGAMESAVE_LOADNOTFOUND},
        {BGAMESAVEMODE_DELETE, PL_CARD_NOFILE, BGAMESAVE_DELETENOTFOUND},
        {BGAMESAVEMODE_SAVE, PL_CARD_EXIST, BGAMESAVE_SAVEFAILED},
        {BGAMESAVEMODE_LOAD, PL_CARD_FATAL, BGAMESAVE_LOADFAILED},
        {BGAMESAVEMODE_DELETE, PL_CARD_NAMETOOLONG, BGAMESAVE_DELETEFAILED},
        {BGAMESAVEMODE_SAVE, -99, BGAMESAVE_SAVEFAILED},
    };
    for (const Case& c : cases) {
        std::u16string name = u"ZRK5";
        biGameSaveStart(c.mode, data.data(), name.c_str(), int(data.size()), 7);
        ASSERT_EQ(RunUntil({BGAMESAVE_SELECTYN}), BGAMESAVE_SELECTYN);
        biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);
        plCardInjectResult(0, c.result);
        Frame();   // the mount, completed at the retrace
        EXPECT_EQ(bCurrentGameSaveStatus, c.status) << c.mode << " " << c.result;
        biGameSaveEnd();
    }
    // A damaged format record: the mount answers broken and the check that
    // follows it too: 7; formatting mends it.
    plCardDamageFormat(0, PL_CARD_BROKEN);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, data.data(), int(data.size()), "ZRK5"),
              BGAMESAVE_BROKENFORMATMEDIAYN);
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);
    EXPECT_EQ(bCurrentGameSaveStatus, BGAMESAVE_FORMATCONFIRMYN);
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, nullptr, -1, &info);
    EXPECT_EQ(RunUntil({BGAMESAVE_SAVEYN, BGAMESAVE_FORMATFAILED}), BGAMESAVE_SAVEYN);
    biGameSaveEnd();
    plCardDamageFormat(0, PL_CARD_ENCODING);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_LOAD, data.data(), int(data.size()), "ZRK5"), BGAMESAVE_FORMATMEDIAYN);
}

// A save over a file shorter than the save (one cut to its first sector,
// its header sound, beside a good second save; one cut inside its header,
// which the walk marks damaged) makes the file whole again: the save goes
// through, the file has a fresh save's length and loads back, and the other
// file stays as it was.
TEST_F(GameSave, ASaveOverAFileCutShortMakesItWhole)
{
    std::vector<uint8_t> first = TestData(61632, 11);
    std::vector<uint8_t> second = TestData(61632, 12);
    ASSERT_EQ(Save(first, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);
    ASSERT_EQ(Save(second, "ZRK5", "ZRK5B"), BGAMESAVE_SAVEOK);
    const std::string good = CardFile("ZRK5A"), other = CardFile("ZRK5B");
    std::vector<uint8_t> back(61632);
    for (size_t length : {size_t(8192), size_t(4096)}) {
        PutCardFile("ZRK5A", good.substr(0, length));
        std::vector<uint8_t> data = TestData(61632, uint8_t(length >> 10));
        ASSERT_EQ(Save(data, "ZRK5", "ZRK5A", 0), BGAMESAVE_SAVEOK) << length;
        EXPECT_EQ(CardFile("ZRK5A").size(), 73728u) << length;
        EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADOK) << length;
        EXPECT_EQ(back, data) << length;
        EXPECT_EQ(CardFile("ZRK5B"), other) << length;
    }
}

// A save over a file longer than the save (a save followed by two more
// sectors of other bytes) is written in place: the file keeps its length,
// the save fills its first nine sectors and loads back, the bytes past it
// stay, and the other file stays as it was.
TEST_F(GameSave, ASaveOverALongerFileWritesInPlaceAndLoadsBack)
{
    std::vector<uint8_t> first = TestData(61632, 21);
    ASSERT_EQ(Save(first, "ZRK5", "ZRK5A"), BGAMESAVE_SAVEOK);
    ASSERT_EQ(Save(TestData(61632, 22), "ZRK5", "ZRK5B"), BGAMESAVE_SAVEOK);
    const std::string other = CardFile("ZRK5B");
    const std::string beyond(16384, '\xEE');
    PutCardFile("ZRK5A", CardFile("ZRK5A") + beyond);
    const std::vector<uint8_t> data = TestData(61632, 23);
    ASSERT_EQ(Save(data, "ZRK5", "ZRK5A", 0), BGAMESAVE_SAVEOK);
    const std::string file = CardFile("ZRK5A");
    ASSERT_EQ(file.size(), 73728u + 16384u);
    EXPECT_EQ(Get32(file, 5188), 61632u);
    EXPECT_EQ(Get32(file, 5192), bkCRC32(data.data(), int(data.size()), 0));
    EXPECT_EQ(std::memcmp(file.data() + 5280, data.data(), data.size()), 0);
    EXPECT_EQ(file.substr(5280 + 61632, 73728 - 5280 - 61632), std::string(73728 - 5280 - 61632, '\0'));
    EXPECT_EQ(file.substr(73728), beyond);
    std::vector<uint8_t> back(61632);
    EXPECT_EQ(Load(back, "ZRK5", "ZRK5A"), BGAMESAVE_LOADOK);
    EXPECT_EQ(back, data);
    EXPECT_EQ(CardFile("ZRK5B"), other);
}

// The decision works out the header size alone: handed the 3,680-byte
// options block with a larger size, it reads no byte past the block, which
// ends where an unreadable page begins.
TEST_F(GameSave, TheDecisionReadsNoData)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* pages = mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(pages) + page, size_t(page), PROT_NONE), 0);
    uint8_t* options = static_cast<uint8_t*>(pages) + page - 3680;
    std::memset(options, 1, 3680);
    EXPECT_EQ(StartSession(BGAMESAVEMODE_SAVE, options, 65312, "OPTZRK5"), BGAMESAVE_SAVEYN);
    biGameSaveEnd();
    munmap(pages, size_t(2 * page));
}

// The walk records no more files than the caller has entries for (16 here)
// and reads the headers of those only.
TEST_F(GameSave, TheWalkStaysWithinTheCallersEntries)
{
    for (int i = 0; i < 20; i++)
        PutCardFile("ZRK5" + std::to_string(100 + i), std::string(8192, char(i)));
    std::memset(&entries[16], 0x5A, sizeof entries[16]);
    std::vector<uint8_t> back(100);
    ASSERT_EQ(StartSession(BGAMESAVEMODE_LOAD, back.data(), int(back.size()), "ZRK5"), BGAMESAVE_LOADYN);
    EXPECT_EQ(entryCount, 16);
    EXPECT_EQ(entries[15].length, -1);   // no save header in it
    EXPECT_EQ(uint8_t(entries[16].length), 0x5A);
}

// However many entries the caller offers, the walk records at most 64 files.
TEST_F(GameSave, TheWalkRecordsAtMost64Files)
{
    for (int i = 0; i < 70; i++)
        PutCardFile("ZRK5" + std::to_string(100 + i), std::string(8192, char(i)));
    entryRoom = 80;
    std::memset(&entries[64], 0x5A, sizeof entries[64]);
    std::vector<uint8_t> back(100);
    ASSERT_EQ(StartSession(BGAMESAVEMODE_LOAD, back.data(), int(back.size()), "ZRK5"), BGAMESAVE_LOADYN);
    EXPECT_EQ(entryCount, 64);
    EXPECT_EQ(uint8_t(entries[64].length), 0x5A);
}

// A name that fills all 32 bytes of the card's field, with no terminator
// there, is widened within those 32 characters.
TEST_F(GameSave, AFullLengthNameIsWidenedWithinItsField)
{
    const std::string name = "ZRK5" + std::string(28, 'Q');
    PutCardFile(name, std::string(8192, 'x'));
    std::vector<uint8_t> back(100);
    ASSERT_EQ(StartSession(BGAMESAVEMODE_LOAD, back.data(), int(back.size()), "ZRK5"), BGAMESAVE_LOADYN);
    ASSERT_EQ(entryCount, 1);
    EXPECT_EQ(std::u16string(entries[0].name), Wide(name.c_str()));
    EXPECT_EQ(entries[0].length, -1);
}

TEST_F(GameSave, ShutdownFreesAllThreeBuffers)
{
    bShutdownGameSave();
    int largest = 0;
    const int before = bkHeapFreeSpace(&largest);
    ASSERT_EQ(bInitGameSave(), 1);
    ASSERT_LT(bkHeapFreeSpace(&largest), before);
    bShutdownGameSave();
    EXPECT_EQ(bkHeapFreeSpace(&largest), before);
    ASSERT_EQ(bInitGameSave(), 1);
}

TEST_F(GameSave, StatusNames)
{
    EXPECT_STREQ(SaveStatusStr(0), "BGAMESAVE_NOSTATE");
    EXPECT_STREQ(SaveStatusStr(38), "BGAMESAVE_FORMATABORTED");
    EXPECT_STREQ(SaveStatusStr(15), "<unknown#15>");
    EXPECT_STREQ(SaveStatusStr(39), "<unknown#39>");
    EXPECT_STREQ(SaveStatusStr(-2), "<unknown#-2>");
}

}   // namespace
