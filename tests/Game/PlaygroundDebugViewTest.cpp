// The developer's views over the engine disc's playground
// (levels\demo\playground), run whole as the program runs it with a mode of
// the test's own below the world: the console window showing the log over
// the world's frames, and the two debug cameras taking over from the
// world's follow camera, steered by scripted pads while the same pad drives
// the hero.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoWorldRun.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "TestPaths.h"
#include "bDisplay/bConsoleWindow.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// The frames of the run (as the watcher counts its updates, from 0) where
// things happen. The run's first frame shows from retrace 6, after the
// start-up's five; the dump numbers each frame by its retrace.
constexpr int kConsoleOn = 60;      // the console window is made, the log goes to it
constexpr int kFreeCamera = 90;     // the free camera takes the follow camera's place
constexpr int kPivotCamera = 230;   // the pivot camera takes over, the hero at its pivot
constexpr int kFirstShown = 6;      // the retrace the first frame shows from

// The pads: the C-stick pushed forward flies the free camera on; Y switches
// its inputs off, and the main stick walks the hero to the right across the
// still view; the C-stick pushed forward again brings the pivot camera in.
const char* const kPads = "0 0 plug\n"
                          "100 0 cstick=0,127\n"
                          "130 0 cstick=0,0\n"
                          "140 0 buttons=Y\n"
                          "142 0 buttons=none\n"
                          "150 0 stick=127,0\n"
                          "210 0 stick=0,0\n"
                          "240 0 cstick=0,127\n"
                          "270 0 cstick=0,0\n";

struct PlaygroundFrame {
    std::string camera;      // the active camera's name
    float eye[3] = {};       // where it stands
    float hero[3] = {};      // the hero's feet
    int consoleLines = 0;    // lines the console window holds
    uint32_t shownFrom = 0;  // the retrace the frame shows from, which names its dumped picture
};
std::vector<PlaygroundFrame> gPlayground;
_TBDebugStream gConsoleStream;
float gPivotDistance = 0.0f;

CFMode_World* PlaygroundWorld()
{
    for (int i = 0; i < feModeStack->fModeCount; i++)
        if (auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]);
            world && std::string(world->fClassName) == "CFMode_World")
            return world;
    return nullptr;
}

// Puts the camera into the world's camera context and makes it the active one.
void TakeOver(CFCameraContext* context, CFCamera* camera)
{
    context->AddCamera(camera);
    camera->Release();   // the context holds it now
    context->SetActiveCamera(camera, FCHANGE_NONE, 0.0f);
}

// Makes the camera the class factory makes of the name, for pad 0.
CFCamera* MakeCamera(const char* className)
{
    return static_cast<CFCamera*>(feCreateClass(className));
}

class PlaygroundWatcher : public CFMode {
public:
    PlaygroundWatcher() : CFMode("PlaygroundWatcher") { fPollFlags = 0x40000000; }
    void Update() override
    {
        const int frame = int(gPlayground.size());
        PlaygroundFrame state;
        CFMode_World* world = PlaygroundWorld();
        CFCameraContext* context = world ? world->fCameraContext : nullptr;
        CFWorldNode* hero = world ? world->FindNode("Hero", nullptr, 1) : nullptr;
        if (frame == kConsoleOn && CMode_Overlays::m_pMainFont && CMode_Overlays::m_pMainFont->fResource) {
            // The log goes to the debug output and the window from here on.
            bdEnableConsoleWindow(1);
            consoleWindow->SetFont(static_cast<_TBFont*>(CMode_Overlays::m_pMainFont->fResource), 1.0f, -1, -1, -1,
                                   -1);
            bkCreateDebugStream(&gConsoleStream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT | BDEBUGSTREAM_CONSOLE);
            bkSetDebugStream(&gConsoleStream);
            for (int line = 1; line <= 3; line++)
                bkPrintf("Playground line %d\n", line);
        }
        if (frame == kFreeCamera && context && context->fActiveCamera) {
            // Where the follow camera stands and looks, the free camera picks up from its transform.
            CFCamera* follow = context->fActiveCamera;
            CFCamera* free = MakeCamera("CFFlyAroundCamera");
            free->fTransform->SetPosition(follow->GetTransform()->fPosition);
            free->fTransform->SetOrientation(follow->GetTransform()->fOrientation);
            TakeOver(context, free);
        }
        if (frame == kPivotCamera && context && hero) {
            // Looking down at the hero's middle from where the free camera stands, at its distance.
            auto* pivot = static_cast<CFPivotCamera*>(MakeCamera("CFPivotCamera"));
            const float* eye = context->fActiveCamera->GetTransform()->fPosition;
            const float* feet = hero->GetSafeTransform()->fPosition;
            TBVector to = {feet[0] - eye[0], feet[1] + 60.0f - eye[1], feet[2] - eye[2], 0.0f};
            const float across = std::sqrt(to[0] * to[0] + to[2] * to[2]);
            pivot->fDistance = gPivotDistance = std::sqrt(across * across + to[1] * to[1]);
            const float yaw = std::atan2(-to[0], to[2]);
            pivot->fYaw = yaw < 0.0f ? yaw + 6.2831853f : yaw;
            pivot->fPitch = std::atan2(to[1], across);   // looking down: below 0
            TBVector back = {0.0f, 0.0f, -pivot->fDistance, 0.0f};
            bmVectorRotateXY(back, -pivot->fPitch, -pivot->fYaw);
            TBVector at = {feet[0], feet[1] + 60.0f, feet[2], 1.0f};
            bmVectorAdd(at, at, back);
            pivot->fTransform->SetPosition(at);
            pivot->fTransform->SetOrientation_YXZ(pivot->fPitch, pivot->fYaw, 0.0f);
            TakeOver(context, pivot);
        }
        if (context && context->fActiveCamera) {
            char name[32];
            context->fActiveCamera->GetName(name);
            state.camera = name;
            for (int k = 0; k < 3; k++)
                state.eye[k] = context->fActiveCamera->GetTransform()->fPosition[k];
        }
        if (hero)
            for (int k = 0; k < 3; k++)
                state.hero[k] = hero->GetSafeTransform()->fPosition[k];
        if (consoleWindow && consoleWindow->lines[0])
            for (int i = 0; i < CBConsoleWindow::LINES; i++)
                state.consoleLines += consoleWindow->lines[i][0] != 0;
        state.shownFrom = VIGetRetraceCount() + 1;
        gPlayground.push_back(state);
    }
};

CFFactoryClass* PlaygroundWatcherFactory() { return new ("File", 0, BALLOC_ENGINE) PlaygroundWatcher; }

// The middle of the hero's yellow in a frame, and how much of it there is.
struct HeroSeen {
    double x = 0, y = 0;
    int count = 0;
};

class PlaygroundDebugView : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-pgdebug-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        plOSReset();
        plVideoReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        gPlayground.clear();
        bHoldRand = 1;
        feRegisterClass("PlaygroundWatcher", PlaygroundWatcherFactory);
        std::ofstream(folder / "pads.txt") << kPads;
    }
    void TearDown() override
    {
        bkSetDebugStream(nullptr);
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
        std::filesystem::remove_all(folder);
    }
    // Runs the world for the frames given, drawing the watcher's frames named.
    void Run(int frames, const std::vector<int>& drawn)
    {
        plOptions options;
        options.frames = kFirstShown - 1 + frames;   // the start-up's retraces, then the frames
        options.disc = ENGINE_DISC_PATH;
        options.dumpFrames = folder.string();
        options.padScript = (folder / "pads.txt").string();
        options.drawFramesNamed = true;
        for (const int frame : drawn)
            options.drawFrames.push_back({kFirstShown + frame, kFirstShown + frame});
        RunWorldWatched("PlaygroundWatcher", "levels/demo/playground", options);
    }
    std::vector<uint8_t> Frame(int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05u.png", gPlayground.at(size_t(frame)).shownFrom);
        int width = 0, height = 0;
        std::vector<uint8_t> shown;
        EXPECT_TRUE(plReadPNG((folder / name).c_str(), &width, &height, &shown)) << name;
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 448);
        shown.resize(512 * 448 * 4);
        return shown;
    }
    // The dark neutral grey of the window's text where its lines stand.
    int ConsoleText(int frame)
    {
        const std::vector<uint8_t> rgba = Frame(frame);
        int count = 0;
        for (int y = 255; y < 325; y++)
            for (int x = 150; x < 320; x++) {
                const uint8_t* c = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
                count += std::abs(c[0] - c[2]) < 10 && std::abs(c[0] - c[1]) < 10 && c[0] < 110;
            }
        return count;
    }
    HeroSeen Hero(int frame)
    {
        const std::vector<uint8_t> rgba = Frame(frame);
        HeroSeen seen;
        for (int y = 0; y < 448; y++)
            for (int x = 0; x < 512; x++) {
                const uint8_t* c = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
                if (c[0] > 200 && c[1] > 170 && c[2] < 120) {
                    seen.x += x;
                    seen.y += y;
                    seen.count++;
                }
            }
        if (seen.count) {
            seen.x /= seen.count;
            seen.y /= seen.count;
        }
        return seen;
    }

    std::filesystem::path folder;
    std::string log;
};

TEST_F(PlaygroundDebugView, TheConsoleWindowAndTheDebugCamerasOverThePlayground)
{
    Run(300, {kConsoleOn - 2, kConsoleOn + 2, kFreeCamera - 1, kFreeCamera + 1, 129, 148, 209, kPivotCamera + 1, 269});
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    ASSERT_GE(gPlayground.size(), 280u);
    EXPECT_NE(log.find("Playground line 3"), std::string::npos);
    for (const int frame : {kConsoleOn - 2, kConsoleOn + 2, 269})
        EXPECT_EQ(gPlayground[size_t(frame)].consoleLines, frame < kConsoleOn ? 0 : 3) << frame;

    // The window's three lines in its grey, over the floor's blue-grey below
    // the hero, from its first frame on and whichever camera looks.
    for (const int frame : {kConsoleOn - 2, kConsoleOn + 2, 209, 269}) {
        const int text = ConsoleText(frame);
        if (frame < kConsoleOn)
            EXPECT_LT(text, 20) << frame;
        else
            EXPECT_GT(text, 600) << frame;
    }

    // The free camera takes the follow camera's place and view (its own
    // field of view, 70 degrees to the follow camera's 60, shows the hero
    // smaller by about (tan 30 / tan 35)^2 = 0.68 of his pixels), and the
    // C-stick flies it 5 a frame along its heading: 150 towards him, from
    // 849 to 699 away, so he grows by about (849 / 699)^2 = 1.48.
    const HeroSeen follow = Hero(kFreeCamera - 1), free = Hero(kFreeCamera + 1), nearer = Hero(129);
    EXPECT_EQ(gPlayground[kFreeCamera - 1].camera, "Default Camera");
    EXPECT_EQ(gPlayground[kFreeCamera + 1].camera, "Free Camera");
    EXPECT_NEAR(free.x, follow.x, 3.0);
    EXPECT_NEAR(free.y, follow.y, 6.0);
    EXPECT_NEAR(double(free.count) / follow.count, 0.68, 0.06);
    const float* before = gPlayground[kFreeCamera + 1].eye;
    const float* after = gPlayground[129].eye;
    EXPECT_NEAR(std::hypot(after[0] - before[0], after[1] - before[1], after[2] - before[2]), 150.0, 1.0);
    EXPECT_NEAR(double(nearer.count) / free.count, 1.48, 0.25);
    EXPECT_NEAR(nearer.x, 256.0, 4.0);

    // Y switches the camera's inputs off: the main stick walks the hero to the
    // right across the view that stays where it is.
    const HeroSeen walked = Hero(209);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(gPlayground[209].eye[k], after[k]) << k;
    EXPECT_GT(gPlayground[209].hero[0], 100.0f);
    EXPECT_GT(walked.x, nearer.x + 50.0);

    // The pivot camera, its pivot the hero's middle, keeps him in the middle
    // of the view as the C-stick brings it 10 a frame nearer: 300 in 30
    // frames, from 657.5 to 357.5 away.
    const HeroSeen pivoted = Hero(kPivotCamera + 1), closer = Hero(269);
    EXPECT_EQ(gPlayground[kPivotCamera + 1].camera, "Pivot Camera");
    for (const HeroSeen& seen : {pivoted, closer}) {
        EXPECT_NEAR(seen.x, 256.0, 6.0);
        EXPECT_NEAR(seen.y, 205.0, 15.0);
    }
    const float* eye = gPlayground[269].eye;
    const float* feet = gPlayground[269].hero;
    EXPECT_NEAR(gPivotDistance, 657.5f, 1.0f);
    EXPECT_NEAR(std::hypot(eye[0] - feet[0], eye[1] - feet[1] - 60.0f, eye[2] - feet[2]), 357.5f, 1.0f);
    EXPECT_GT(closer.count, pivoted.count * 3);
}

}   // namespace
