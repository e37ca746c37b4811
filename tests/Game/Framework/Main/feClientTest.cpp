// The game's start-up hooks: its name and display flag, the frame rate, and
// its first modes queued in order once their classes exist.
#include <gtest/gtest.h>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"

namespace {

struct ClientHooks : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char*, void*) {}, nullptr);
        ASSERT_EQ(bkInit(nullptr, 4 << 20, 0), 1);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        delete feModeStack;
        feModeStack = nullptr;
        delete feSystem;
        feSystem = nullptr;
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }
};

TEST_F(ClientHooks, RegistrationNamesTheGameAndQuietsTheLog)
{
    feRegisterClientClasses();
    EXPECT_STREQ(feSystem->fAppName, "Gulpovia");
    EXPECT_TRUE(feSystem->fDisplayFlags & 0x8);
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_NONE);
}

TEST_F(ClientHooks, EnteringTheMainLoopQueuesTheOverlaysThenTheGame)
{
    // Until the game's modes are built, stand-ins take their names.
    feRegisterClass("CMode_Overlays", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_ENGINE) CFMode("CMode_Overlays")); });
    feRegisterClass("CMode_Game", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_ENGINE) CFMode("CMode_Game")); });
    feSystem->fTargetFrameRate = 30.0f;
    feClientEnterMainLoop();
    EXPECT_EQ(feSystem->fTargetFrameRate, 60.0f);
    feModeStack->fRunActionQueue();
    ASSERT_EQ(feModeStack->fModeCount, 2);
    EXPECT_STREQ(feModeStack->fModes[0]->fClassName, "CMode_Overlays");
    EXPECT_STREQ(feModeStack->fModes[1]->fClassName, "CMode_Game");
}

} // namespace
