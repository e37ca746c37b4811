// The demo world's script actions run whole, headless, as the program runs
// it: each body of the Porch is counted once as it lands, the tally's text
// is the count, the seconds' text changes once a second, the Block's
// landing shakes the camera once, the title slides down into place and
// pulses, BallA hops every 4 seconds and the Wanderer keeps to its path;
// ten seconds in the camera turns to the joints and systems, where the Door
// is pushed to swing, the Pool's crate to bob and the sleeping Weight drops
// onto the breakable hinge, which snaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "feCore/fMain.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeOverlay.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "DemoWorldRun.h"
#include "TestPaths.h"

namespace {

// What one frame showed.
struct Frame {
    int tally = 0;
    std::string tallyText, secondsText;
    float wobble = 0.0f;       // the camera's wobble amplitude
    float titleY = 0.0f;       // the title's y property
    float titleBlue = 0.0f;    // and its blue
    float ballRise = 0.0f;     // BallA's upward velocity
    float wanderer[3] = {};    // the Wanderer's place
    bool wandererHeld = false;
    bool meadow = false;       // the Meadow's nodes are there
    bool works = false;        // the world looks through the camera over the joints and systems
    float doorDegrees = 0.0f;  // the Door's turn about y
    float crateY = 0.0f;       // the Pool's crate's height
    float weightY = 0.0f;      // the Weight's height
    bool snapBroken = false;   // the breakable hinge under it has broken
    bool snapListed = false;   // and is still in its simulation
    float barY = 0.0f;         // the right box it held
};
std::vector<Frame> gFrames;

std::string Text(CFWorldNode* node)
{
    auto* text = dynamic_cast<CFWorldNodeStringOverlay*>(node);
    std::string out;
    for (const char16_t* c = text && text->fText ? text->fText : u""; *c; ++c)
        out.push_back(char(*c));
    return out;
}

// A mode below the world that notes what the scripts changed at each update.
class ScriptWatcher : public CFMode {
public:
    ScriptWatcher() : CFMode("ScriptWatcher") { fPollFlags = 0x40000000; }
    void Update() override
    {
        for (int i = 0; i < feModeStack->fModeCount; i++) {
            auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]);
            auto* title = world ? dynamic_cast<CFWorldNodeOverlay*>(world->FindNode("Title", nullptr, 1)) : nullptr;
            if (!title)
                continue;
            Frame frame;
            frame.tallyText = Text(world->FindNode("TallyText", nullptr, 1));
            frame.secondsText = Text(world->FindNode("SecondsText", nullptr, 1));
            frame.wobble = world->fCameraContext ? world->fCameraContext->fWobbleAmplitude : 0.0f;
            frame.titleY = title->fProperties[FOVERLAYPROP_Y].value;
            frame.titleBlue = title->fProperties[FOVERLAYPROP_BLUE].value;
            // The Meadow's nodes, once its package is in.
            if (CFWorldNode* tally = world->FindNode("Tally", nullptr, 1))
                frame.tally = tally->fCounter;
            auto* ball = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode("BallA", nullptr, 1));
            frame.ballRise = ball && ball->GetMainBody() ? ball->GetMainBody()->velocity[1] : 0.0f;
            if (auto* wanderer = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode("Wanderer", nullptr, 1))) {
                for (int c = 0; c < 3; ++c)
                    frame.wanderer[c] = wanderer->fTransform->fPosition[c];
                frame.wandererHeld = wanderer->IsPaused();
                frame.meadow = true;
            }
            const auto* works = dynamic_cast<CFWorldNodeCamera*>(world->FindNode("WorksWide", nullptr, 1));
            frame.works = works && works->fCamera && world->fCameraContext &&
                          world->fCameraContext->fActiveCamera == works->fCamera;
            if (_TBBody* door = Body(world, "Door"))
                frame.doorDegrees = 2.0f * std::atan2(door->orientation[1], door->orientation[3]) * 57.29578f;
            if (_TBBody* crate = Body(world, "PoolCrate"))
                frame.crateY = crate->position[1];
            if (_TBBody* weight = Body(world, "Weight"))
                frame.weightY = weight->position[1];
            auto* snap = dynamic_cast<CFWorldNodeJoint*>(world->FindNode("Snap", nullptr, 1));
            frame.snapBroken = snap && snap->fJoint && !(snap->fJoint->flags & BJOINTFLAG_ACTIVE);
            frame.snapListed = snap && snap->fJoint && snap->fJoint->simulation;
            if (_TBBody* bar = Body(world, "HingeRight"))
                frame.barY = bar->position[1];
            gFrames.push_back(frame);
        }
    }
    static _TBBody* Body(CFMode_World* world, const char* name)
    {
        auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode(name, nullptr, 1));
        return object ? object->GetMainBody() : nullptr;
    }
};

CFFactoryClass* ScriptWatcherFactory() { return new ("File", 0, BALLOC_ENGINE) ScriptWatcher; }

class DemoScriptActions : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        gFrames.clear();
        feRegisterClass("ScriptWatcher", ScriptWatcherFactory);
    }
    void TearDown() override
    {
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
    }
    // On the disc without the game's worlds, whose boot would hold the demo world back.
    void Run(int frames) { RunDemoWorld("ScriptWatcher", frames, ENGINE_DISC_PATH); }

    std::string log;
};

TEST_F(DemoScriptActions, LandingsCountOnceSecondsTickAndTheCameraShakesOnce)
{
    Run(905);   // the start-up's five retraces, then 900 frames
    ASSERT_GE(gFrames.size(), 800u);
    // Seven bodies land (several in one frame), each counted once: the
    // count only climbs, to seven, and stays; the text always shows it.
    int last = 0;
    for (const Frame& frame : gFrames) {
        EXPECT_GE(frame.tally, last);
        if (frame.tally) {
            EXPECT_EQ(frame.tallyText, std::to_string(frame.tally));
        }
        last = frame.tally;
    }
    EXPECT_EQ(last, 7);
    // The seconds' text changes once a second, a second more each time.
    std::vector<size_t> changes;
    for (size_t i = 1; i < gFrames.size(); ++i)
        if (gFrames[i].secondsText != gFrames[i - 1].secondsText)
            changes.push_back(i);
    ASSERT_GE(changes.size(), 12u);
    for (size_t k = 1; k < changes.size(); ++k) {
        EXPECT_NEAR(double(changes[k] - changes[k - 1]), 60.0, 1.0);
        EXPECT_NEAR(std::stod(gFrames[changes[k]].secondsText) - std::stod(gFrames[changes[k - 1]].secondsText), 1.0,
                    0.05);
    }
    // One wobble: the amplitude starts once and dies away.
    int wobbles = 0;
    for (size_t i = 1; i < gFrames.size(); ++i)
        wobbles += gFrames[i].wobble > gFrames[i - 1].wobble;
    EXPECT_EQ(wobbles, 1);
    // Ten seconds in the camera turns to the joints and systems and stays
    // (the clock's text, set once a second, still shows the ninth second).
    // The Door, at rest by then, is pushed to swing, and the crate, floating
    // at 35.2, is pushed under and bobs back up.
    size_t cut = 0;
    while (cut < gFrames.size() && !gFrames[cut].works)
        cut++;
    ASSERT_LT(cut + 120, gFrames.size());
    EXPECT_NEAR(std::stod(gFrames[cut].secondsText), 9.5, 0.5);
    for (size_t i = cut; i < gFrames.size(); ++i)
        ASSERT_TRUE(gFrames[i].works) << i;
    float least = 180, most = -180, lowest = 100;
    for (size_t i = cut; i < gFrames.size(); ++i) {
        least = std::min(least, gFrames[i].doorDegrees);
        most = std::max(most, gFrames[i].doorDegrees);
        lowest = std::min(lowest, gFrames[i].crateY);
    }
    EXPECT_NEAR(gFrames[cut - 1].crateY, 35.2f, 1.0f);
    EXPECT_GT(most - least, 20.0f) << least << " " << most;
    EXPECT_LT(lowest, 33.0f);
    EXPECT_NEAR(gFrames.back().crateY, 35.2f, 1.0f);
    // The Weight sleeps 100 up until the cut drops it (at 300 a second, then
    // falling) and the hinge holds the right box till then: 55 above the
    // box's top (45), it lands after about 9 frames (55 = 300 t + 490 t^2:
    // t = 0.155 s) and snaps the hinge.
    size_t snapped = cut;
    while (snapped < gFrames.size() && !gFrames[snapped].snapBroken)
        snapped++;
    for (size_t i = 0; i < cut; ++i)
        if (gFrames[i].weightY != 0.0f) {
            ASSERT_EQ(gFrames[i].weightY, 100.0f) << i;
            ASSERT_FALSE(gFrames[i].snapBroken) << i;
        }
    EXPECT_GT(snapped, cut + 6);
    EXPECT_LT(snapped, cut + 20);
    // The broken joint leaves its simulation; the box falls to the floor (half its height, 5).
    EXPECT_GT(gFrames[cut - 1].barY, 25.0f) << "held up till the cut";
    EXPECT_FALSE(gFrames.back().snapListed);
    EXPECT_NEAR(gFrames.back().barY, 5.0f, 0.5f);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos);
}

TEST_F(DemoScriptActions, TheTitleSlidesInAndPulsesBallAHopsAndTheWandererKeepsToItsPath)
{
    Run(605);
    ASSERT_GE(gFrames.size(), 500u);
    // From 420 down to its place at 228 within a second and a half (90
    // frames), easing out: a quarter of the way in, 420 - 192 sin(pi/8) = 346.5.
    size_t start = 0;
    while (start < gFrames.size() && gFrames[start].titleY <= 228.5f)
        start++;
    ASSERT_LT(start, 60u);
    EXPECT_GT(gFrames[start].titleY, 400.0f);
    EXPECT_NEAR(gFrames[start + 22].titleY, 346.5f, 8.0f);
    EXPECT_NEAR(gFrames[start + 95].titleY, 228.0f, 0.01f);
    // Blue swings between 1.0 and 60 / 128 every two seconds.
    float low = 2, high = 0;
    for (const Frame& frame : gFrames) {
        low = std::min(low, frame.titleBlue);
        high = std::max(high, frame.titleBlue);
    }
    EXPECT_NEAR(low, 60.0f / 128.0f, 0.02f);
    EXPECT_NEAR(high, 1.0f, 0.02f);
    // BallA is thrown up at 250 every 4 seconds: seen after the frame's
    // step as 250 less a sixtieth of the fall of 980 a second, 233.7.
    std::vector<size_t> hops;
    for (size_t i = 1; i < gFrames.size(); ++i)
        if (gFrames[i].ballRise > 200.0f && gFrames[i - 1].ballRise <= 200.0f)
            hops.push_back(i);
    ASSERT_GE(hops.size(), 2u);
    EXPECT_NEAR(gFrames[hops[0]].ballRise, 233.7f, 1.0f);
    EXPECT_NEAR(double(hops[1] - hops[0]), 240.0, 1.0);
    // The Wanderer gets onto the path (x 0 to 5, z 0 to -15, its centre at
    // most its radius 6 above) within a few frames and keeps to it, walking
    // it at 5 a second: 15 along z in the three seconds to its bend.
    auto onPath = [](const Frame& f) {
        return f.wanderer[0] > -1.0f && f.wanderer[0] < 6.0f && f.wanderer[1] < 7.0f && f.wanderer[2] > -16.0f &&
               f.wanderer[2] < 1.0f;
    };
    size_t first = 0;
    while (first < gFrames.size() && !onPath(gFrames[first]))
        first++;
    ASSERT_LT(first, 30u);
    for (size_t i = first; i < gFrames.size(); ++i)
        ASSERT_TRUE(onPath(gFrames[i])) << "frame " << i << " at " << gFrames[i].wanderer[0] << ", "
                                        << gFrames[i].wanderer[1] << ", " << gFrames[i].wanderer[2];
    // Held (paused) once the camera has left the Porch.
    EXPECT_TRUE(gFrames.back().wandererHeld);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos);
}

}   // namespace
