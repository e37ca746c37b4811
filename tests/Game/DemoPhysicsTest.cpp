// The demo world's props and simulation run whole, headless, as the program
// runs it: the Beacon switches its level of detail as the camera nears, the
// dropped bodies come to rest on the ground and sleep, the cluster
// falls as one compound body, the pendulum hangs from its anchor, and the
// Porch's object is held once the camera has left the Porch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "feCore/fMain.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "DemoWorldRun.h"

namespace {

// What one object showed on the last frame.
struct ObjectState {
    float y = 0.0f;        // its node's height
    bool asleep = false;
    bool paused = false;
    int shape = BBODYTYPE_COUNT;   // none without a body
    bool inSimulation = false;
};
std::map<std::string, ObjectState> gLast;
int gFrames = 0;
std::vector<int> gBeaconLevels;   // the Beacon's level of detail each frame its actor is there

const char* const kObjects[] = {"Block", "CrateA", "CrateB", "BallA", "BallB", "Pill", "Cluster", "ClusterLeft",
                                "Pendulum", "Wanderer"};

// A mode below the world that notes its simulated objects at each update.
class PhysicsWatcher : public CFMode {
public:
    PhysicsWatcher() : CFMode("PhysicsWatcher") { fPollFlags = 0x40000000; }
    void Update() override
    {
        for (int i = 0; i < feModeStack->fModeCount; i++) {
            auto* world = dynamic_cast<CFMode_World*>(feModeStack->fModes[i]);
            if (!world)
                continue;
            gFrames++;
            auto* beacon = dynamic_cast<CFWorldNodeProp*>(world->FindNode("Beacon", nullptr, 1));
            if (beacon && beacon->fActorResource && beacon->fActorResource->fInstance)
                gBeaconLevels.push_back(beacon->fActorResource->fCurrentLevel);
            for (const char* name : kObjects) {
                auto* object = dynamic_cast<CFWorldNodeSimulationObject*>(world->FindNode(name, nullptr, 1));
                if (!object)
                    continue;
                ObjectState state;
                state.y = object->fNextTransform ? object->fNextTransform->fPosition[1] : 0.0f;
                state.paused = object->IsPaused();
                if (_TBBody* body = object->GetMainBody()) {
                    state.asleep = body->state & BBODYSTATE_DISABLED;
                    state.shape = body->geometry->type;
                    state.inSimulation = body->simulation != nullptr;
                }
                gLast[name] = state;
            }
        }
    }
};

CFFactoryClass* PhysicsWatcherFactory() { return new ("File", 0, BALLOC_ENGINE) PhysicsWatcher; }

class DemoPhysics : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        gLast.clear();
        gFrames = 0;
        gBeaconLevels.clear();
        feRegisterClass("PhysicsWatcher", PhysicsWatcherFactory);
    }
    void TearDown() override
    {
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
    }
    void Run(int frames) { RunDemoWorld("PhysicsWatcher", frames, DEMO_DISC_PATH); }

    std::string log;
};

TEST_F(DemoPhysics, BodiesComeToRestAndTheWandererIsHeld)
{
    Run(600);
    ASSERT_GE(gFrames, 500);
    // Resting heights: the crates' half edges, the balls' radii, the capsule
    // on its side, on the ground at 0; the Block on the mesh floor at 30.
    const std::map<std::string, float> resting = {
        {"Block", 40.0f}, {"CrateA", 10.0f}, {"CrateB", 8.0f}, {"BallA", 8.0f}, {"BallB", 6.0f}, {"Pill", 5.0f}};
    for (const auto& [name, height] : resting) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(gLast.count(name));
        const ObjectState& state = gLast[name];
        // The penalty contacts let a body sink a little: 2% of a ball of radius 6.
        EXPECT_NEAR(state.y, height, 0.3f);
        EXPECT_TRUE(state.asleep);
        EXPECT_TRUE(state.inSimulation);
    }
    // The cluster fell as one body: its marked children have none.
    EXPECT_EQ(gLast["Cluster"].shape, BBODYTYPE_COMBINED);
    EXPECT_LT(gLast["Cluster"].y, 40.0f);
    EXPECT_EQ(gLast["ClusterLeft"].shape, BBODYTYPE_COUNT);
    EXPECT_NEAR(gLast["Pendulum"].y, 40.0f, 2.0f) << "held where it was anchored";
    // The Beacon shows its coarse level while the camera is beyond 120, then its fine one.
    const auto coarse = std::find(gBeaconLevels.begin(), gBeaconLevels.end(), 1);
    ASSERT_NE(coarse, gBeaconLevels.end());
    EXPECT_NE(std::find(coarse, gBeaconLevels.end(), 0), gBeaconLevels.end());
    // The camera left the Porch: its object is paused (the scripts still
    // drive it along its path every frame, so it does not sleep).
    EXPECT_TRUE(gLast["Wanderer"].paused);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos);
}

}   // namespace
