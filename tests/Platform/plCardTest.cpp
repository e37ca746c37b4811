// The memory cards on host folders: calls and results, whole-or-absent files,
// pulled cards and refused names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/plCard.h"
#include "Platform/plOS.h"
#include "plTestFolder.h"

namespace {

int32_t gDone = 1;   // positive: no completion yet
int gDetached = 0;

void Done(int32_t, int32_t result)
{
    gDone = result;
}
void Detached(int32_t, int32_t)
{
    gDetached++;
}

class plCardTest : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plCalendarSetStart(2026, 12, 13, 10, 20, 30);
        plCardSetFolder(0, folder.path());
        gDone = 1;
        gDetached = 0;
    }
    void TearDown() override { plOSReset(); }

    // Completes an asynchronous call at the next retrace: its result.
    int32_t Complete(int32_t started)
    {
        if (started != PL_CARD_READY) {
            return started;
        }
        gDone = 1;
        plRetraceTick();
        return gDone;
    }
    int32_t Mount() { return Complete(plCardMountAsync(0, work, Detached, Done)); }
    int32_t Create(const char* name, uint32_t size, plCardFileInfo* file)
    {
        return Complete(plCardCreateAsync(0, name, size, file, Done));
    }
    int32_t Write(plCardFileInfo* file, const std::vector<uint8_t>& bytes, int32_t offset = 0)
    {
        return Complete(plCardWriteAsync(file, bytes.data(), static_cast<int32_t>(bytes.size()), offset, Done));
    }
    std::string HostFile(const std::string& name) const
    {
        std::stringstream text;
        text << std::ifstream(folder.path() + "/" + name, std::ios::binary).rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder.path() + "/" + name); }

    plTestFolder folder;
    uint8_t work[40960] = {};
};

std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

TEST_F(plCardTest, ProbesMountsAndCountsFreeSpace)
{
    int32_t megabits = 0, sector = 0;
    ASSERT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_READY);
    EXPECT_EQ(megabits, 16);
    EXPECT_EQ(sector, 8192);
    EXPECT_EQ(plCardProbe(1, &megabits, &sector), PL_CARD_NOCARD);

    int32_t bytesFree = 0, filesFree = 0;
    EXPECT_EQ(plCardFreeBlocks(0, &bytesFree, &filesFree), PL_CARD_NOCARD);   // not mounted
    ASSERT_EQ(Mount(), PL_CARD_READY);
    EXPECT_EQ(Complete(plCardCheckAsync(0, Done)), PL_CARD_READY);
    ASSERT_EQ(plCardFreeBlocks(0, &bytesFree, &filesFree), PL_CARD_READY);
    EXPECT_EQ(bytesFree, (256 - 5) * 8192);   // 16 megabits less the system's sectors
    EXPECT_EQ(filesFree, 127);

    plCardFileInfo file;
    ASSERT_EQ(Create("ZRK5A", 9 * 8192, &file), PL_CARD_READY);
    ASSERT_EQ(plCardFreeBlocks(0, &bytesFree, &filesFree), PL_CARD_READY);
    EXPECT_EQ(bytesFree, (256 - 5 - 9) * 8192);
    EXPECT_EQ(filesFree, 126);
    EXPECT_EQ(Create("ZRK5A", 8192, &file), PL_CARD_EXIST);
    EXPECT_EQ(Create("BIG", 300 * 8192, &file), PL_CARD_INSSPACE);
    EXPECT_EQ(Create("ODD", 100, &file), PL_CARD_FATAL);   // not whole sectors
}

TEST_F(plCardTest, AFileAppearsWholeAtCloseWithItsStatus)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    ASSERT_EQ(Create("OPTZRK5", 2 * 8192, &file), PL_CARD_READY);
    std::vector<uint8_t> bytes = Bytes(2 * 8192, 3);
    ASSERT_EQ(Write(&file, bytes), PL_CARD_READY);
    plCardStat stat;
    stat.bannerFormat = PL_CARD_BANNER_C8;
    stat.iconAddr = 64;
    stat.iconFormat = PL_CARD_ICON_C8;
    stat.iconSpeed = 2;
    stat.commentAddr = 0;
    std::memcpy(stat.gameName, "GZRK", 4);
    std::memcpy(stat.company, "5D", 2);
    ASSERT_EQ(Complete(plCardSetStatusAsync(0, file.fileNo, &stat, Done)), PL_CARD_READY);
    EXPECT_FALSE(Exists("OPTZRK5"));   // not before the close
    int32_t fileNo = file.fileNo;
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);
    EXPECT_EQ(HostFile("OPTZRK5"), std::string(bytes.begin(), bytes.end()));

    // A new mount reads the status back from the side record.
    ASSERT_EQ(plCardUnmount(0), PL_CARD_READY);
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardStat read;
    ASSERT_EQ(plCardGetStatus(0, fileNo, &read), PL_CARD_READY);
    EXPECT_STREQ(read.fileName, "OPTZRK5");
    EXPECT_EQ(read.length, 2u * 8192);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read.gameName), 4), "GZRK");
    EXPECT_EQ(read.bannerFormat, PL_CARD_BANNER_C8);
    EXPECT_EQ(read.iconFormat, PL_CARD_ICON_C8);
    EXPECT_EQ(read.iconSpeed, 2);
    EXPECT_EQ(read.offsetData, 5184u);   // 64 + banner 3,072 + 512 + one frame 1,024 + palette 512
    // 13 December 2026 10:20:30 in seconds from 2000: 9,843 days.
    EXPECT_EQ(read.time, 9843u * 86400 + 10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(plCardGetStatus(0, fileNo + 1, &read), PL_CARD_NOFILE);

    std::vector<uint8_t> back(8192);
    ASSERT_EQ(plCardOpen(0, "OPTZRK5", &file), PL_CARD_READY);
    ASSERT_EQ(Complete(plCardReadAsync(&file, back.data(), 8192, 8192, Done)), PL_CARD_READY);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 8192));
    EXPECT_EQ(Complete(plCardReadAsync(&file, back.data(), 8192, 2 * 8192, Done)), PL_CARD_LIMIT);
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);

    // A side record that does not parse leaves the file listed with a plain
    // status.
    folder.write(".OPTZRK5.stat", "garbage");
    ASSERT_EQ(plCardUnmount(0), PL_CARD_READY);
    ASSERT_EQ(Mount(), PL_CARD_READY);
    ASSERT_EQ(plCardGetStatus(0, 0, &read), PL_CARD_READY);
    EXPECT_STREQ(read.fileName, "OPTZRK5");
    EXPECT_EQ(read.length, 2u * 8192);
    EXPECT_EQ(read.iconAddr, 0xFFFFFFFFu);
    EXPECT_EQ(read.offsetData, 0u);

    ASSERT_EQ(Complete(plCardFastDeleteAsync(0, fileNo, Done)), PL_CARD_READY);
    EXPECT_FALSE(Exists("OPTZRK5"));
    EXPECT_FALSE(Exists(".OPTZRK5.stat"));
    EXPECT_EQ(plCardOpen(0, "OPTZRK5", &file), PL_CARD_NOFILE);
    EXPECT_EQ(Complete(plCardFastDeleteAsync(0, fileNo, Done)), PL_CARD_NOFILE);
}

// A card pulled during each kind of call: the call fails with no card, the
// detach callback runs, and the folder holds the previous file or none.
TEST_F(plCardTest, APulledCardLeavesThePreviousFileOrNone)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    std::vector<uint8_t> first = Bytes(8192, 1);
    ASSERT_EQ(Create("SAVE", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, first), PL_CARD_READY);
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);

    // Overwrite: the write is started, the card goes before the retrace.
    ASSERT_EQ(plCardOpen(0, "SAVE", &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, std::vector<uint8_t>(8192, 0)), PL_CARD_READY);   // the zeroed first sector
    std::vector<uint8_t> second = Bytes(8192, 2);
    ASSERT_EQ(plCardWriteAsync(&file, second.data(), 8192, 0, Done), PL_CARD_READY);
    plCardRemove(0);
    EXPECT_EQ(gDetached, 1);
    gDone = 1;
    plRetraceTick();
    EXPECT_EQ(gDone, PL_CARD_NOCARD);
    EXPECT_EQ(plCardClose(&file), PL_CARD_NOCARD);
    EXPECT_EQ(HostFile("SAVE"), std::string(first.begin(), first.end()));
    EXPECT_FALSE(Exists(".SAVE.tmp"));

    // Create: pulled before the call completes, and again after it but
    // before the close.
    plCardInsert(0);
    ASSERT_EQ(Mount(), PL_CARD_READY);
    ASSERT_EQ(plCardCreateAsync(0, "NEW", 8192, &file, Done), PL_CARD_READY);
    plCardRemove(0);
    EXPECT_EQ(Complete(PL_CARD_READY), PL_CARD_NOCARD);
    plCardInsert(0);
    ASSERT_EQ(Mount(), PL_CARD_READY);
    ASSERT_EQ(Create("NEW", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, second), PL_CARD_READY);
    plCardRemove(0);
    EXPECT_FALSE(Exists("NEW"));
    EXPECT_FALSE(Exists(".NEW.tmp"));
    EXPECT_EQ(gDetached, 3);

    // Each other asynchronous call fails the same way.
    plCardInsert(0);
    ASSERT_EQ(Mount(), PL_CARD_READY);
    ASSERT_EQ(plCardCheckAsync(0, Done), PL_CARD_READY);
    plCardRemove(0);
    EXPECT_EQ(Complete(PL_CARD_READY), PL_CARD_NOCARD);
    EXPECT_EQ(plCardCheckAsync(0, Done), PL_CARD_NOCARD);   // no card: refused at once
    EXPECT_EQ(HostFile("SAVE"), std::string(first.begin(), first.end()));
}

// A program stopped between the writes and the close leaves its temporary,
// which the next mount removes; the card's file is the previous one.
TEST_F(plCardTest, AStopBeforeCloseLeavesTheTemporaryForTheNextMount)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    std::vector<uint8_t> first = Bytes(8192, 5);
    ASSERT_EQ(Create("KEEP", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, first), PL_CARD_READY);
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);
    ASSERT_EQ(plCardOpen(0, "KEEP", &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, Bytes(8192, 9)), PL_CARD_READY);
    ASSERT_EQ(Create("HALF", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, Bytes(8192, 9)), PL_CARD_READY);
    EXPECT_TRUE(Exists(".KEEP.tmp"));
    EXPECT_TRUE(Exists(".HALF.tmp"));

    plCardReset();   // the program stops
    plCardSetFolder(0, folder.path());
    ASSERT_EQ(Mount(), PL_CARD_READY);
    EXPECT_FALSE(Exists(".KEEP.tmp"));
    EXPECT_FALSE(Exists(".HALF.tmp"));
    EXPECT_FALSE(Exists("HALF"));
    EXPECT_EQ(HostFile("KEEP"), std::string(first.begin(), first.end()));
    EXPECT_EQ(plCardOpen(0, "HALF", &file), PL_CARD_NOFILE);
}

// A program stopped between the two renames of a first close (the status
// record in place, the data still in its temporary) or within a delete (the
// data gone, its record not yet): the next mount leaves no record without its
// file, and the name takes a fresh status when it is saved again.
TEST_F(plCardTest, AStopBetweenTheRenamesLeavesNoStatusWithoutItsFile)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    for (const char* name : {"FIRST", "GONE"}) {
        ASSERT_EQ(Create(name, 8192, &file), PL_CARD_READY);
        ASSERT_EQ(Write(&file, Bytes(8192, 4)), PL_CARD_READY);
        ASSERT_EQ(plCardClose(&file), PL_CARD_READY);
    }
    std::filesystem::rename(folder.path() + "/FIRST", folder.path() + "/.FIRST.tmp");
    std::filesystem::remove(folder.path() + "/GONE");
    ASSERT_TRUE(Exists(".FIRST.stat"));
    ASSERT_TRUE(Exists(".GONE.stat"));

    plCardReset();   // the program stops
    plCardSetFolder(0, folder.path());
    ASSERT_EQ(Mount(), PL_CARD_READY);
    EXPECT_FALSE(Exists(".FIRST.tmp"));
    EXPECT_FALSE(Exists(".FIRST.stat"));
    EXPECT_FALSE(Exists(".GONE.stat"));
    EXPECT_EQ(plCardOpen(0, "FIRST", &file), PL_CARD_NOFILE);

    ASSERT_EQ(Create("FIRST", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, Bytes(8192, 6)), PL_CARD_READY);
    const int32_t fileNo = file.fileNo;
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);
    EXPECT_TRUE(Exists(".FIRST.stat"));
    plCardStat stat;
    ASSERT_EQ(plCardGetStatus(0, fileNo, &stat), PL_CARD_READY);
    EXPECT_STREQ(stat.fileName, "FIRST");
}

TEST_F(plCardTest, RefusesNamesThatAreNotSingleCardNames)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    struct Case {
        const char* name;
        int32_t result;
    };
    const Case cases[] = {
        {"", PL_CARD_NOPERM},
        {"..", PL_CARD_NOPERM},
        {".card", PL_CARD_NOPERM},
        {"../OUT", PL_CARD_NOPERM},
        {"a/b", PL_CARD_NOPERM},
        {"a\\b", PL_CARD_NOPERM},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", PL_CARD_NAMETOOLONG},   // 33 bytes
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", PL_CARD_READY},          // 32 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Create(c.name, 8192, &file), c.result) << c.name;
        if (c.result == PL_CARD_READY) {
            EXPECT_EQ(plCardClose(&file), PL_CARD_READY);
        } else {
            EXPECT_EQ(plCardOpen(0, c.name, &file), c.result) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()).parent_path() / "OUT"));
}

TEST_F(plCardTest, HooksInjectHoldAndDamage)
{
    int32_t megabits, sector;
    plCardHoldBusy(0, true);
    EXPECT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_BUSY);
    EXPECT_EQ(plCardMountAsync(0, work, Detached, Done), PL_CARD_BUSY);
    plCardHoldBusy(0, false);

    plCardInjectResult(0, PL_CARD_IOERROR);
    EXPECT_EQ(Mount(), PL_CARD_IOERROR);   // through the callback
    plCardInjectResult(0, PL_CARD_WRONGDEVICE);
    EXPECT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_WRONGDEVICE);
    EXPECT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_READY);   // only the next call

    plCardSetSize(0, 4, 16384);
    ASSERT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_READY);
    EXPECT_EQ(megabits, 4);
    EXPECT_EQ(sector, 16384);

    plCardDamageFormat(0, PL_CARD_BROKEN);
    EXPECT_EQ(Mount(), PL_CARD_BROKEN);
    EXPECT_EQ(Complete(plCardCheckAsync(0, Done)), PL_CARD_BROKEN);
    ASSERT_EQ(Complete(plCardFormatAsync(0, Done)), PL_CARD_READY);
    EXPECT_EQ(Complete(plCardCheckAsync(0, Done)), PL_CARD_READY);
    plCardDamageFormat(0, PL_CARD_ENCODING);
    EXPECT_EQ(Mount(), PL_CARD_ENCODING);

    // Pulled while mounted: the detach callback; a probe finds no card.
    plCardRemove(0);
    EXPECT_EQ(gDetached, 1);
    EXPECT_EQ(plCardProbe(0, &megabits, &sector), PL_CARD_NOCARD);
}

TEST_F(plCardTest, FormattingEmptiesTheCard)
{
    ASSERT_EQ(Mount(), PL_CARD_READY);
    plCardFileInfo file;
    ASSERT_EQ(Create("GONE", 8192, &file), PL_CARD_READY);
    ASSERT_EQ(Write(&file, Bytes(8192, 1)), PL_CARD_READY);
    ASSERT_EQ(plCardClose(&file), PL_CARD_READY);
    ASSERT_EQ(Complete(plCardFormatAsync(0, Done)), PL_CARD_READY);
    EXPECT_FALSE(Exists("GONE"));
    EXPECT_EQ(plCardOpen(0, "GONE", &file), PL_CARD_NOFILE);
}

}   // namespace
