// The engine's whole life headless: start-up from the settings, the frame
// loop and shutdown, in their order, with the client hooks of a test game.
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/plOptions.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/fMain.h"
#include "feCore/feClient.h"
#include "feModeTestEnv.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/frRuntime.h"

namespace {

// What the test game's start-up hook does to the kernel's start values.
int32_t clientHeapSize = -1;
uint32_t clientInitFlags;

void Hook(const char* name) { TestMode::events.push_back(name); }

// A mode that sets the quit flag in its update of the given frame.
int quitOnUpdate;
// The test game queues a push as the main loop ends, too late to run.
bool pushOnExit;
// The test game opens the display itself, so that the system cannot.
bool openDisplayEarly;

} // namespace

void feClientInit(int32_t* heapSize, uint32_t* initFlags, void**)
{
    Hook("client init");
    if (clientHeapSize >= 0) {
        *heapSize = clientHeapSize;
        *initFlags = clientInitFlags;
    }
}

void feRegisterClientClasses()
{
    Hook("register client classes");
    feRegisterClass(kModeA, TestModeFactory<kModeA>);
    feRegisterClass(kModeB, TestModeFactory<kModeB>);
    if (openDisplayEarly) {
        // As a game's hooks do, the runtime starts with the client's classes.
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        bdOpenDisplay(640, 448, 32, 32, 0);
    }
}

void feClientEnterMainLoop()
{
    Hook("enter main loop");
    feModeStack->Push(kModeA, nullptr);
}

void feClientExitMainLoop()
{
    Hook("exit main loop");
    if (pushOnExit)
        feModeStack->Push(kModeB, nullptr);
}

void feClientShutdown() { Hook("client shutdown"); }

namespace {

using Events = std::vector<std::string>;

class QuittingMode : public TestMode {
public:
    QuittingMode() : TestMode("QuittingMode") {}
    void Update() override
    {
        TestMode::Update();
        if (++updates == quitOnUpdate)
            feSystem->fQuit = 1;
    }
    int updates = 0;
};

struct EngineMain : testing::Test {
    std::string log;

    void SetUp() override
    {
        plOSReset();
        plSetDebugSink(&Capture, &log);
        TestMode::events.clear();
        TestMode::live = 0;
        clientHeapSize = -1;
        quitOnUpdate = 0;
        pushOnExit = false;
        openDisplayEarly = false;
    }

    void TearDown() override
    {
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
    }

    // Runs the engine with the settings for the frames given (-1: until quit).
    void Run(std::vector<std::string> settings, int frames)
    {
        arguments = std::move(settings);
        arguments.insert(arguments.begin(), "gulpovia");
        for (std::string& argument : arguments)
            vector.push_back(argument.data());
        vector.push_back(nullptr);
        bInitCommandLine(int(arguments.size()), vector.data());
        plOptions options;
        options.frames = frames;
        plApplyOptions(options);
        fMain(nullptr);
    }

    static Events Frame(const char* bottom, const char* top)
    {
        Events frame;
        for (const char* phase : {"input", "update", "prerender*", "render*", "postrender"})
            for (const char* mode : {bottom, top})
                frame.push_back(std::string(mode) + " " + phase);
        return frame;
    }

    // The blocks of the shutdown's leak report, but for the kernel's own
    // "_DiskError" event, which the kernel does not delete.
    Events LeakedBlocks() const
    {
        Events blocks;
        size_t line = log.find("\n 0x");
        while (line != std::string::npos) {
            const size_t end = log.find('\n', line + 1);
            const std::string block = log.substr(line + 1, end - line - 1);
            if (block.find("'_DiskError") == std::string::npos)
                blocks.push_back(block);
            line = log.find("\n 0x", line + 1);
        }
        return blocks;
    }

    std::vector<std::string> arguments;
    std::vector<char*> vector;

private:
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }
};

TEST_F(EngineMain, BootsPollsTheFramesAndShutsDownInOrder)
{
    Run({"mode=ModeB"}, 8);   // the start-up's five retraces, then three frames
    Events expected = {"client init", "register client classes", "ModeB pushed", "ModeB gainedfocus F8000000",
                       "ModeB gainedvisibility F8000000", "enter main loop", "ModeA pushed",
                       "ModeB lostfocus F8000000", "ModeA gainedfocus F8000000", "ModeA gainedvisibility F8000000"};
    for (int frame = 0; frame < 3; frame++) {
        const Events polled = Frame("ModeB", "ModeA");
        expected.insert(expected.end(), polled.begin(), polled.end());
    }
    const Events shutdown = {"exit main loop",   "ModeA lostfocus F8000000", "ModeA lostvisibility F8000000",
                             "ModeA prepop",     "ModeA postpop",            "ModeA deleted",
                             "ModeB lostvisibility F8000000", "ModeB prepop", "ModeB postpop",
                             "ModeB deleted",    "client shutdown"};
    expected.insert(expected.end(), shutdown.begin(), shutdown.end());
    EXPECT_EQ(TestMode::events, expected);
    EXPECT_EQ(bFlipCount, 3u);
    EXPECT_EQ(feModeStack, nullptr);
    EXPECT_EQ(feSystem, nullptr);
    EXPECT_EQ(feGlobalDisplayContext, nullptr);
    EXPECT_EQ(plExitStatus(), 0);
    EXPECT_NE(log.find("Resource list is clean"), std::string::npos) << log;
    EXPECT_EQ(LeakedBlocks(), Events{}) << log;
}

TEST_F(EngineMain, TheFrameThatSetsTheQuitFlagStillFlips)
{
    quitOnUpdate = 2;
    feRegisterClass("QuittingMode", [] { return static_cast<CFFactoryClass*>(new ("File", 0, BALLOC_ENGINE) QuittingMode); });
    Run({"mode=QuittingMode"}, -1);
    EXPECT_EQ(bFlipCount, 2u);
    EXPECT_EQ(TestMode::events.back(), "client shutdown");
    EXPECT_EQ(TestMode::live, 0);
}

TEST_F(EngineMain, AFailedKernelStartIsReportedAndNothingElseStarts)
{
    // A heap larger than main memory cannot be reserved.
    clientHeapSize = 4000000;
    clientInitFlags = 0;
    Run({}, 1);
    EXPECT_EQ(TestMode::events, (Events{"client init"}));
    // The alert is the last thing written, in exactly these words.
    const std::string alert = "bkAlert: Error during Korba initialisation";
    ASSERT_GE(log.size(), alert.size()) << log;
    EXPECT_EQ(log.substr(log.size() - alert.size()), alert) << log;
    EXPECT_EQ(plExitStatus(), 1);
    EXPECT_EQ(feEnvVars, nullptr);
    EXPECT_EQ(feModeStack, nullptr);
}

TEST_F(EngineMain, APushStillQueuedAtTheEndIsReleased)
{
    pushOnExit = true;
    Run({}, 2);
    EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeB pushed"), 0);
    EXPECT_EQ(std::count(TestMode::events.begin(), TestMode::events.end(), "ModeB deleted"), 1);
    EXPECT_EQ(TestMode::live, 0);
    EXPECT_EQ(LeakedBlocks(), Events{}) << log;
}

TEST_F(EngineMain, AFailedDisplayStartLeavesNoEngineObjectBehind)
{
    openDisplayEarly = true;
    Run({}, 1);
    EXPECT_EQ(TestMode::events, (Events{"client init", "register client classes"}));
    EXPECT_EQ(bFlipCount, 0u);
    // The kernel and its heap are stopped: nothing may point into them.
    EXPECT_FALSE(bkHeapIsStarted());
    EXPECT_EQ(feEnvVars, nullptr);
    EXPECT_EQ(feStreamHandler, nullptr);
    EXPECT_EQ(feSystem, nullptr);
    EXPECT_EQ(feResourceHandler, nullptr);
    EXPECT_EQ(fePackageHandler, nullptr);
    EXPECT_EQ(feModeStack, nullptr);
    EXPECT_EQ(feGlobalDisplayContext, nullptr);
    EXPECT_EQ(feCurrentDisplayContext, nullptr);
    EXPECT_EQ(propertyTaskPool, nullptr);
    EXPECT_EQ(fNoofEntityClasses, 0);
    EXPECT_EQ(std::count(std::begin(fGlobalEntityClasses), std::end(fGlobalEntityClasses), nullptr),
              FENTITYCLASS_TABLESIZE);
    EXPECT_EQ(plExitStatus(), 0);
}

} // namespace
