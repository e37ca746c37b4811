// The game's start-up hooks: a whole headless boot through the engine, and
// each hook's steps on their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../GameBootEnv.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Main/feClient.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plWindow.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bDisplay/bView.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "feCore/fEngineClasses.h"
#include "feCore/fMain.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "TestPaths.h"

namespace {

// Tests the start-up hooks at two levels. The Boot tests run the whole program with a BootProbe
// mode on the stack, which copies engine state into `seen` and the variables beside it, because
// the mode stack is gone once Run returns. The Hooks tests build the kernel, system, mode stack
// and package handlers by hand, then call single hooks and look at the globals directly. Those
// globals outlive a test, so the fixtures and tests reset what they depend on before using it.
#define GAME_NODE_CLASS_NAME(nodeClass) #nodeClass,
// The list macro applies its argument to each node class, giving one quoted name and a comma
// apiece, in the list's own order. The boot test relies on that order when it compares factories
// by index.
const char* const gameNodeClasses[] = {GAME_NODE_CLASSES(GAME_NODE_CLASS_NAME)};
#undef GAME_NODE_CLASS_NAME

// What a mode pushed by the start-up commands sees in its first update.
struct BootState {
    // Class names from index 0 of the stack upward, copied as strings because the modes are
    // destroyed before the test reads them.
    std::vector<std::string> modes;
    bool rootModeExists = false;
    int classes = 0;
    std::vector<uint32_t> nodeFactoryCRCs;
    float frameRate = 0.0f;
    float aspect = 0.0f;
    std::string searchPath;
    bool sectorBlocks = false;
    uint32_t verboseModule = 0;
    // The starting values of the three verbose fields differ from those the boot test expects
    // (level 0, flags 0, module 0xFFFFFFFF), so a probe that never ran cannot pass.
    int32_t verboseLevel = -1;
    uint32_t verboseFlags = 1;
    int entityClasses = 0;
    bool clients = false;
    std::string appName;
};
BootState seen;
// Counts finished updates: it is raised near the end of Update, so the checks before that see 0 in
// the first call.
int probeUpdates;
// Pad 0's rumble effects at the probe's updates 5 and 20.
int rumbleBefore = -1, rumbleAfter = -1;
// The state of the world mode below the game's modes from update 100 on, or -1.
int worldState = -1;
// With `waitForWorld`, the probe quits once that world runs, or at this wall-clock time:
// its packages load on the loader thread, whose pace no frame count can promise.
bool waitForWorld;
std::chrono::steady_clock::time_point worldDeadline;

// Each Update makes its timed readings first; only the first call goes on to start the rumble and
// fill `seen`.
class BootProbe : public CFMode {
public:
    BootProbe() : CFMode("BootProbe") { SetPollFlags(fFocusBit(FMODEFOCUS_UPDATE), 0xFFFFFFFF); }
    void Update() override
    {
        if (probeUpdates == 5)
            rumbleBefore = bRumbleControllers[0].effectCount;
        if (probeUpdates == 20)
            rumbleAfter = bRumbleControllers[0].effectCount;
        // Without waitForWorld the stack is searched once, at update 100; with it, at every update
        // from 100 on.
        if (probeUpdates >= 100 && (probeUpdates == 100 || waitForWorld)) {
            for (int i = 0; i < feModeStack->fModeCount; i++)
                if (auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]);
                    world && std::string(world->fClassName) == "CFMode_World")
                    worldState = world->GetState();
            // Past the deadline the run ends with worldState short of FWORLDSTATE_MAIN, so a world
            // that never loads fails the test instead of hanging it.
            if (waitForWorld && (worldState == FWORLDSTATE_MAIN || std::chrono::steady_clock::now() > worldDeadline))
                plRequestQuit(true);
        }
        // The post-increment yields 0 in the first call only, which is the one that falls through
        // to the snapshot.
        if (probeUpdates++)
            return;
        // Started in the first update, so that the reading at update 5 finds one effect on pad 0.
        AddRumble(0, 1.0f, 10.0f, BRUMBLESTYLE_STEADY);
        for (int i = 0; i < feModeStack->fModeCount; i++)
            seen.modes.push_back(feModeStack->fModes[i]->fClassName);
        seen.rootModeExists = CMode_Game::m_pModeGame != nullptr;
        seen.classes = noofRegisteredClasses;
        for (int i = 0; i < fNoofRegisteredNodeFactories; i++)
            seen.nodeFactoryCRCs.push_back(fRegisteredNodeFactories[i].nameCRC);
        seen.frameRate = feSystem->fTargetFrameRate;
        seen.aspect = bViewInfo.aspectRatio;
        // The path is read only if at least one is set, and is copied into the string.
        seen.searchPath = bFileSearchPaths ? bFileSearchPath[0] : "";
        seen.sectorBlocks = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)) != nullptr;
        seen.verboseModule = bVerboseModule;
        seen.verboseLevel = bVerboseLevel;
        seen.verboseFlags = bVerboseFlags;
        seen.entityClasses = fNoofEntityClasses;
        seen.clients = g_pDiskErrorClient && g_pResetClient && g_pPadChangeClient;
        seen.appName = feSystem->fAppName;
    }
};

// Gives each boot a cleared snapshot and a class table holding only the probe, since both survive
// from one run to the next in the same process.
struct Boot : GameBoot {
    void SetUp() override
    {
        GameBoot::SetUp();
        seen = {};
        probeUpdates = 0;
        waitForWorld = false;
        // The class table as a fresh program has it, but for the probe.
        noofRegisteredClasses = 0;
        // The name must match the "mode=BootProbe" setting the tests pass, by which start-up finds
        // this factory.
        feRegisterClass("BootProbe", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_GAME) BootProbe); });
    }
};

TEST_F(Boot, TheEngineBootsThroughTheGamesHooks)
{
    Run({"mode=BootProbe", "fps=30"}, 8);   // the start-up's five retraces, then three frames
    // The root mode's front-end world goes below it as it is pushed.
    EXPECT_EQ(seen.modes,
              (std::vector<std::string>{"BootProbe", "CMode_Overlays", "CFModeStackEntry_World", "CMode_Game"}));
    EXPECT_TRUE(seen.rootModeExists);
    EXPECT_EQ(seen.classes, 9 + 5 + 1) << "the engine's nine, the game's five and the probe";
    // Stops the test on a wrong count, as the lines below index the vector up to
    // GAME_NODE_CLASS_COUNT.
    ASSERT_EQ(seen.nodeFactoryCRCs.size(), 226u);
    for (int i = 0; i < GAME_NODE_CLASS_COUNT; i++)
        EXPECT_EQ(seen.nodeFactoryCRCs[i], bkStringCRC(gameNodeClasses[i], 0)) << gameNodeClasses[i];
    EXPECT_EQ(seen.nodeFactoryCRCs[GAME_NODE_CLASS_COUNT], bkStringCRC("CFWorldNodeFollowCamera", 0))
        << "the engine's own come after the game's";
    EXPECT_EQ(seen.frameRate, 60.0f) << "whatever fps said";
    EXPECT_FLOAT_EQ(seen.aspect, 4.0f / 3.0f);
    EXPECT_EQ(seen.searchPath, "Packages");
    EXPECT_TRUE(seen.sectorBlocks);
    EXPECT_EQ(seen.verboseLevel, 0);
    EXPECT_EQ(seen.verboseModule, 0xFFFFFFFFu);
    EXPECT_EQ(seen.verboseFlags, 0u);
    EXPECT_EQ(seen.entityClasses, 366);
    EXPECT_TRUE(seen.clients);
    EXPECT_EQ(seen.appName, "Gulpovia");
    EXPECT_EQ(CMode_Game::m_pModeGame, nullptr) << "gone with the mode stack";
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
}

TEST_F(Boot, UnpluggingARumblingPadStopsItsRumble)
{
    const std::string script = testing::TempDir() + "unplug.pads";
    FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The unplug at 12 falls between the probe's two readings, at its updates 5 and 20.
    std::fputs("12 0 unplug\n", file);
    std::fclose(file);
    // With -1 in both, a reading that was never made fails against the expected 1 and 0.
    rumbleBefore = rumbleAfter = -1;
    // Of the 30 frames the start-up takes five, leaving about 25 updates, enough to reach the
    // reading at update 20.
    Run({"mode=BootProbe"}, 30, script);
    EXPECT_EQ(rumbleBefore, 1);
    EXPECT_EQ(rumbleAfter, 0);
    std::remove(script.c_str());
}

TEST_F(Boot, TheDemoWorldLoadsAsTheEnginesWorldUnderTheGamesModes)
{
    // Set before Run, which copies the fixture's fields into the platform options.
    disc = DEMO_DISC_PATH;
    worldState = -1;
    waitForWorld = true;
    worldDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // No frame count is given here: the probe ends the run by requesting a quit.
    Run({"mode=BootProbe", "world=levels/demo/first"}, -1);
    EXPECT_EQ(seen.modes, (std::vector<std::string>{"BootProbe", "CFMode_World", "CMode_Overlays",
                                                    "CFModeStackEntry_World", "CMode_Game"}));
    EXPECT_EQ(worldState, FWORLDSTATE_MAIN);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
}

TEST_F(Boot, WidescreenHoldsFromTheFirstFrame)
{
    Run({"mode=BootProbe", "widescreen=1"}, 6);   // the start-up's five retraces, then the first frame
    EXPECT_FLOAT_EQ(seen.aspect, 16.0f / 9.0f);
}

// The engine's singletons the hooks use, on a started kernel.
struct Hooks : testing::Test {
    std::string log;

    void SetUp() override
    {
        plOSReset();
        // A game run earlier in the process leaves the reset-to-menu state behind.
        g_diskError = CDiskError{};
        plSetDebugSink([](const char* text, void* to) { static_cast<std::string*>(to)->append(text); }, &log);
        // The kernel comes first because the objects below are allocated from its heaps; 8 << 20
        // is 8388608 bytes.
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        StartPackageHandlers();
    }

    // Takes things down from the modes to the kernel: modes may hold resources that need the
    // package handlers, and the heaps must outlast everything allocated from them. The sink goes
    // last, so that the log still receives what the shutdown prints.
    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        // Modes still queued for a push go with the stack, their resource
        // clients with them, while the handlers are there.
        delete feModeStack;
        feModeStack = nullptr;
        frShutdownRuntime();
        StopPackageHandlers();
        delete feSystem;
        feSystem = nullptr;
        // These are globals, and would otherwise carry stale pointers into the next test.
        g_pDiskErrorClient = g_pResetClient = g_pPadChangeClient = nullptr;
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }
};

TEST_F(Hooks, BothWorldClassNamesMakeAGameWorld)
{
    feRegisterEngineClasses();
    feRegisterClientClasses();
    for (const char* name : {"CFModeStackEntry_World", "CGameMode_World"}) {
        CFFactoryClass* made = feCreateClass(name);
        auto* world = dynamic_cast<CGameMode_World*>(made);
        ASSERT_NE(world, nullptr) << name;
        // Whichever name was asked for, the object reports the same class name.
        EXPECT_STREQ(world->fClassName, "CFModeStackEntry_World");
        EXPECT_EQ(world->m_pStaticWorld, nullptr);
        made->Release();
    }
    EXPECT_EQ(dynamic_cast<CGameMode_World*>(feCreateClass("CFMode_World")), nullptr)
        << "the engine's own name still makes the engine's world";
}

TEST_F(Hooks, NodeFactoriesAreFoundByTheExactName)
{
    feRegisterClientClasses();
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CPropPole", 0)), &NodeFactory_CPropPole);
    // The lookup goes by CRC, and a name in lower case gives a different one.
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("cproppole", 0)), nullptr);
    EXPECT_EQ(fNoofRegisteredNodeFactories, 226);
    // The table takes 256 factories: 226 registered by the hook plus these 30 fill it, so the next
    // registration returns 0.
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(frRegisterNodeFactory(("Extra" + std::to_string(i)).c_str(), &NodeFactory_CPropPole), 1);
    EXPECT_EQ(frRegisterNodeFactory("OneTooMany", &NodeFactory_CPropPole), 0);
}

TEST_F(Hooks, LeftoverEntityClassesAreReleasedBeforeTheRuntimeStarts)
{
    frInitRuntimeEx(366);
    int id = 0;
    // Finds the first slot in use, as the table may have empty ones.
    while (id < fNoofEntityClasses && !fGlobalEntityClasses[id])
        id++;
    ASSERT_LT(id, fNoofEntityClasses);
    CFEntityClass* leftover = fGlobalEntityClasses[id];
    // The test's own reference keeps the object alive through the release, so its count can still
    // be read afterwards.
    leftover->AddRef();
    const int references = leftover->fRefCount;
    feRegisterClientClasses();
    EXPECT_EQ(leftover->fRefCount, references - 1);
    // The old object still exists, so its address cannot have been reused and a different pointer
    // really means a different entry.
    EXPECT_NE(fGlobalEntityClasses[id], leftover);
    leftover->Release();
}

TEST_F(Hooks, TheGuiModeStopsPollingWhenTheMainLoopStarts)
{
    // A plain CFMode under the GUI's name is enough, as the test only looks at its poll flags.
    feRegisterClass("CFMode_GUI", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_ENGINE) CFMode("CFMode_GUI")); });
    feRegisterClientClasses();
    CFMode* gui = feModeStack->Push("CFMode_GUI", nullptr);
    // Push only queues the mode; running the queue puts it on the stack.
    feModeStack->fRunActionQueue();
    // Nonzero flags to begin with, so that the 0 expected below must come from the hook.
    gui->SetPollFlags(0xF8000000, 0xFFFFFFFF);
    feClientEnterMainLoop();
    EXPECT_EQ(gui->fPollFlags, 0u);
    feModeStack->fRunActionQueue();
    // The root mode pushes its front-end world below it.
    ASSERT_EQ(feModeStack->fModeCount, 4);
    EXPECT_STREQ(feModeStack->fModes[1]->fClassName, "CMode_Overlays");
    EXPECT_STREQ(feModeStack->fModes[2]->fClassName, "CFModeStackEntry_World");
    EXPECT_STREQ(feModeStack->fModes[3]->fClassName, "CMode_Game");
}

TEST_F(Hooks, EnteringTheMainLoopSetsUpThePackagesAndLeavingReleasesTheWorldGroup)
{
    feRegisterClientClasses();
    // Added by hand so that leaving the main loop has a world group to release.
    fePackageHandler->AddReservedBlockGroup(1, 1024, "worldpackages", true);
    feClientEnterMainLoop();
    EXPECT_EQ(fePackageHandler->fMemoryMargin, 0);
    EXPECT_STREQ(fePackageHandler->fMasterName, "allpaks");
    ASSERT_EQ(bFileSearchPaths, 1);
    EXPECT_STREQ(bFileSearchPath[0], "Packages");
    const CFReservedBlocks* sectors = fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0));
    ASSERT_NE(sectors, nullptr);
    EXPECT_EQ(sectors->fBlockCount, 3);
    // 1843200 is 1800 * 1024; the three contiguous blocks together come to 5529600.
    EXPECT_EQ(sectors->fBlockSize, 1843200);
    EXPECT_TRUE(sectors->fFlags & FRESERVEDGROUP_CONTIGUOUS);

    feClientExitMainLoop();
    EXPECT_EQ(fePackageHandler->fGetReservedBlockGroup(bkStringCRC("worldpackages", 0)), nullptr);
    EXPECT_NE(fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)), nullptr);
}

// At namespace scope because the reset handler is a lambda without captures.
int resets;

TEST_F(Hooks, PadChangesStopTheRumbleOfTheirPad)
{
    feRegisterClientClasses();
    struct Case {
        const char* parameter;
        bool stopsPad2;
    };
    // The first number selects the pad and the second makes no difference: "2 0" and "2 1" both
    // stop pad 2, while another pad's number or a word that is no number leaves it rumbling.
    for (const Case& c : {Case{"2 0", true}, Case{"2 1", true}, Case{"4 0", false}, Case{"x 0", false}}) {
        biAddRumbleEffect(2, 0, 1000, 500, -1, 50, 0, BRUMBLESTYLE_STEADY);
        bkGenerateEvent("_PadChange", c.parameter, nullptr, 1);
        EXPECT_EQ(bRumbleControllers[2].effectCount == 0, c.stopsPad2) << c.parameter;
        // Clears the effect of a case that stopped nothing, so the next one counts only its own.
        biStopRumble(-1);
    }
}

TEST_F(Hooks, AfterShutdownOnlyThePadChangeClientAnswers)
{
    resets = 0;
    plSetResetHandler([](bool) { resets++; });
    feRegisterClientClasses();
    bkGenerateEvent("_Reset", "0", nullptr, 1);
    // The count is read straight after the event, so the client must have run before
    // bkGenerateEvent returned.
    EXPECT_EQ(resets, 1) << "the reset makes a hot reset";
    feClientShutdown();
    EXPECT_EQ(g_pResetClient, nullptr);
    EXPECT_EQ(g_pDiskErrorClient, nullptr);
    EXPECT_FALSE(bEventHasClients("_Reset"));
    EXPECT_FALSE(bEventHasClients("_DiskError"));
    bkGenerateEvent("_Reset", "0", nullptr, 1);
    // Still 1: the second event found no client to make another reset.
    EXPECT_EQ(resets, 1);
    biAddRumbleEffect(1, 0, 1000, 500, -1, 50, 0, BRUMBLESTYLE_STEADY);
    bkGenerateEvent("_PadChange", "1 0", nullptr, 1);
    EXPECT_EQ(bRumbleControllers[1].effectCount, 0);
    // The handler is process-wide and would otherwise stay in place for later tests.
    plSetResetHandler(nullptr);
}

}   // namespace
