// The game's start-up hooks: its name and display flag, the frame rate, its
// packages (master, sector blocks, search path) and its first modes queued in
// order once their classes exist.
#include <gtest/gtest.h>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bFile.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"

namespace {

struct ClientHooks : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char*, void*) {}, nullptr);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        StartPackageHandlers();
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        StopPackageHandlers();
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

TEST_F(ClientHooks, EnteringTheMainLoopSetsUpThePackagesAndLeavingReleasesTheWorldGroup)
{
    fePackageHandler->AddReservedBlockGroup(1, 1024, "worldpackages", true);
    feClientEnterMainLoop();
    EXPECT_EQ(fePackageHandler->fMemoryMargin, 0);
    EXPECT_STREQ(fePackageHandler->fMasterName, "allpaks");
    ASSERT_EQ(bFileSearchPaths, 1);
    EXPECT_STREQ(bFileSearchPath[0], "Packages");
    const CFReservedBlocks* sectors = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    ASSERT_NE(sectors, nullptr);
    EXPECT_EQ(sectors->fBlockCount, 3);
    EXPECT_EQ(sectors->fBlockSize, 1843200);
    EXPECT_TRUE(sectors->fFlags & FRESERVEDGROUP_CONTIGUOUS);
    EXPECT_EQ(fePackageHandler->fPendingSetups, 0) << "the heap had room at once";

    feClientExitMainLoop();
    EXPECT_EQ(fePackageHandler->fGetReservedBlockGroup(bkStringCRC("worldpackages", 0)), nullptr);
    EXPECT_NE(fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)), nullptr);
}

} // namespace
