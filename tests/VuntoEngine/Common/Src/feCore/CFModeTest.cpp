// The mode base class: its flags, its resource-client lists, its contexts and
// what its destructor lets go of.
#include "feCore/CFController.h"
#include "feCore/CFDisplayContext.h"
#include "feModeTestEnv.h"

namespace {

// Each test makes a "ModeA" by class name, changes it through its methods and fields, and ends by
// releasing it. Two of them build up what the mode holds first, resource clients in its typed
// lists or controllers and contexts, so the final release has something to let go of. The client
// test proves that release with a counter shared by its test clients.
struct Mode : feModeTestEnv {};

struct CountedClient : CFResourceClient {
    // Name comes first here and package first in the base, so CountedClient(7, 2) is name 7 in
    // package 2.
    CountedClient(uint32_t name, uint32_t package) : CFResourceClient(package, name, FRESOURCECLIENT_TEXTURE)
    {
        live++;
    }
    ~CountedClient() override { live--; }
    static int live;
};
int CountedClient::live;

TEST_F(Mode, SetPollFlagsChangesOnlyTheMaskedBits)
{
    CFMode* mode = static_cast<CFMode*>(feCreateClass("ModeA"));
    mode->fPollFlags = 0x81000000;
    // Bits under the mask come from value, the rest stay: 0x81000000 with 0x50000000 set gives
    // 0xD1000000.
    const struct {
        uint32_t value, mask, expected;
    } cases[] = {
        {0x50000000, 0x50000000, 0xD1000000},
        {0x00000000, 0x50000000, 0x81000000},
        {0xFFFFFFFF, 0x00000000, 0x81000000},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, because the call must raise it even when the flags end up
        // unchanged, as in the last two rows.
        flagsNeedUpdating = 0;
        mode->SetPollFlags(c.value, c.mask);
        EXPECT_EQ(mode->fPollFlags, c.expected);
        EXPECT_EQ(flagsNeedUpdating, 1);
    }
    mode->Release();
}

TEST_F(Mode, ResourceClientsAreFoundByNameAndPackageLowestTypeFirst)
{
    CFMode* mode = static_cast<CFMode*>(feCreateClass("ModeA"));
    CountedClient::live = 0;
    auto* late = new ("File", 0, BALLOC_ENGINE) CountedClient(7, 2);
    auto* early = new ("File", 0, BALLOC_ENGINE) CountedClient(7, 1);
    // The client in the higher list goes in first, so finding early shows that list order decides,
    // not insertion order. Package 0 matches any package.
    late->fInsertAfter(&mode->fResourceClients[9]);
    early->fInsertAfter(&mode->fResourceClients[3]);
    EXPECT_EQ(mode->FindResourceClient(7, 0, FRESOURCECLIENT_ALL), early);
    EXPECT_EQ(mode->FindResourceClient(7, 2, FRESOURCECLIENT_ALL), late);
    EXPECT_EQ(mode->FindResourceClient(7, 0, 9), late);
    EXPECT_EQ(mode->FindResourceClient(8, 0, FRESOURCECLIENT_ALL), nullptr);
    for (int type : {-1, 29, 31, 255}) {
        EXPECT_EQ(mode->FindResourceClient(7, 0, type), nullptr) << "no list of type " << type;
        mode->RemoveAllResourceClients(type, 1);
    }
    EXPECT_EQ(CountedClient::live, 2);
    mode->Release();   // releases every client
    EXPECT_EQ(CountedClient::live, 0);
}

TEST_F(Mode, ControllersAndContextsGoWithTheMode)
{
    CFMode* mode = static_cast<CFMode*>(feCreateClass("ModeA"));
    CFController* first = mode->CreateController();
    CFController* second = mode->CreateController();
    EXPECT_EQ(mode->fControllers, first);
    EXPECT_EQ(first->fNext, second);
    EXPECT_EQ(first->fVisible, 0) << "the mode is not visible for input";
    CFDisplayContext* display = mode->GetDisplayContext();
    CFDisplayContext* other = mode->GetDisplayContext();
    EXPECT_NE(other, display) << "a new context each time";
    // Never handed to the mode, so the test releases it itself.
    other->Release();
    mode->SetDisplayContext(display);
    mode->SetLightingContext(mode->GetLightingContext());
    EXPECT_EQ(mode->ReleaseController(first), 0);
    EXPECT_EQ(mode->fControllers, second);
    mode->Release();
}

} // namespace
