// The disc-error loop: "_DiskError" raised once per turn with the code of the
// drive's state until the drive recovers.
#include <string>
#include <vector>

#include "bDiscTestEnv.h"
#include "bKernel/bFile.h"

namespace {

// The game's side: records each code and, after a number of calls, makes the
// drive usable again (a fatal error never clears by itself).
struct DiskErrorClient {
    std::vector<int> codes;
    size_t recoverAfter = 3;
};

void OnDiskError(char*, char* text, void*, void* context)
{
    auto* client = static_cast<DiskErrorClient*>(context);
    client->codes.push_back(text[0]);
    if (client->codes.size() == client->recoverAfter)
        plDiscInjectState(DVD_STATE_END);
}

class DiskErrors : public bDiscTestEnv {
protected:
    DiskErrorClient client;

    void SetUp() override
    {
        bDiscTestEnv::SetUp();
        bkCreateEvent("_DiskError");
        bkTrapEventCallback("_DiskError", OnDiskError, &client);
    }
};

TEST_F(DiskErrors, RaisesTheCodeOfTheDriveStateUntilRecovery)
{
    const struct {
        int32_t state;
        int code;
        int paused;
    } cases[] = {
        {DVD_STATE_COVER_OPEN, 1, 1}, {DVD_STATE_NO_DISK, 2, 0}, {DVD_STATE_WRONG_DISK, 3, 0},
        {DVD_STATE_RETRY, 4, 1},      {DVD_STATE_FATAL_ERROR, 5, 1},
    };
    for (const auto& c : cases) {
        client.codes.clear();
        plDiscInjectState(c.state);
        EXPECT_EQ(bHandleDVDErrors(nullptr), c.paused) << c.code;
        EXPECT_EQ(client.codes, std::vector<int>(client.recoverAfter, c.code));
        EXPECT_EQ(bDiskErrorString[0], 0);
        EXPECT_EQ(bDiskErrorString[1], 0);
    }
}

TEST_F(DiskErrors, NothingHappensWithoutAnError)
{
    EXPECT_EQ(bHandleDVDErrors(nullptr), 0);
    EXPECT_TRUE(client.codes.empty());
}

TEST_F(DiskErrors, UsesTheCallersCodeBuffer)
{
    char code[2] = {'x', 'x'};
    plDiscInjectState(DVD_STATE_NO_DISK, 2);   // two status reads, then clear
    EXPECT_EQ(bHandleDVDErrors(code), 0);
    EXPECT_EQ(client.codes, (std::vector<int>{2, 2}));
    EXPECT_EQ(code[0], 0);
    EXPECT_EQ(code[1], 0);
}

TEST_F(DiskErrors, NotHandledFromInsideAnEventCallback)
{
    plDiscInjectState(DVD_STATE_COVER_OPEN, 1);
    bInsideEventCallback = 1;
    EXPECT_EQ(bHandleDVDErrors(nullptr), 0);
    bInsideEventCallback = 0;
    EXPECT_TRUE(client.codes.empty());
}

TEST_F(DiskErrors, AReadWaitsOutAnOpenCover)
{
    disc.write("file.bin", std::string(100, 'z'));
    _TBFileHandleType* file = nullptr;
    ASSERT_EQ(bkOpenFileReadOnly("file.bin", &file), 1);
    // The drive holds the request while the cover is open.
    plDiscInjectState(DVD_STATE_COVER_OPEN);
    char bytes[100] = {};
    EXPECT_EQ(bkReadFromFile(file, bytes, 100), 100);
    EXPECT_EQ(client.codes, std::vector<int>(client.recoverAfter, 1));
    EXPECT_EQ(std::string(bytes, 100), std::string(100, 'z'));
    bkCloseFile(file);
}

}   // namespace
