// The demo world's props and simulation run whole, headless, as the program
// runs it: the Beacon switches its level of detail as the camera nears, the
// dropped bodies come to rest on the ground and sleep, the cluster
// falls as one compound body, the pendulum hangs from its anchor, and the
// Porch's object is held once the camera has left the Porch. Behind the
// flight's start: bodies float in the pool, the door swings within its
// limits, the weight snaps the hinge, the chain sways on its joint, the rag
// doll falls and the posts are grouped in a tree. One run serves every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "feCore/fMain.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeCollisionNode.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "DemoWorldRun.h"
#include "TestPaths.h"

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
int gPhysicsFrames = 0;
std::vector<int> gBeaconLevels;   // the Beacon's level of detail each frame its actor is there

const char* const kObjects[] = {"Block", "CrateA", "CrateB", "BallA", "BallB", "Pill", "Cluster", "ClusterLeft",
                                "Pendulum", "Wanderer"};

// What the block behind the flight's start showed, frame by frame.
struct WorksTrace {
    std::map<std::string, std::vector<float>> heights;   // the floating bodies', the right box's and the doll's
    std::vector<float> doorDegrees;                     // the Door's turn about its hinge (y)
    int snapFrame = -1;          // the frame the breakable hinge was first seen broken
    bool snapListed = false;     // the broken hinge still listed in its simulation on the last frame
    std::vector<float> chainEndX;   // the chain's last box
    int chainBuilds = 0;   // times the chain was seen with a system after a frame without one
    int chainLinks = 0;    // times the link was seen tying the hook to a new first box
    bool chainHeld = false;    // on the frame before
    const void* linkedBox = nullptr;
    int chainFramesWithoutLink = 0;     // frames with the chain's system but no link to it
    // On the last frame, the farthest a drawn node of the chain's and of the
    // doll's actor stood from where its body puts it (-1 with none drawn).
    float chainNodeGap = -1.0f;
    float dollNodeGap = -1.0f;
    std::vector<std::vector<float>> postGroups;   // the x of the posts under each child of the root, in order
    std::vector<uint32_t> postGroupFlags;
};
WorksTrace gWorks;

// Appends the x of each body below the collision node.
void PostsBelow(const _TBCollisionNode* node, std::vector<float>* xs)
{
    if (node->user)
        xs->push_back(static_cast<const _TBBody*>(node->user)->position[0]);
    if (node->children)
        for (const _TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
            PostsBelow(child, xs);
}

template <class Node>
Node* Find(CFMode_World* world, const char* name)
{
    return dynamic_cast<Node*>(world->FindNode(name, nullptr, 1));
}

// The farthest any body's actor node of the system stands from where the
// body puts it: a limb's pivot at its joint's anchor on the limb, any other
// node at its body's origin; -1 when no body drives a node.
float NodeGap(_TBSimulationSystem* system)
{
    _TBActorInstance* actor = system->actor;
    if (!actor)
        return -1.0f;
    baPrepActorInstance(actor, 1);
    float gap = -1.0f;
    for (int i = 0; i < system->bodyCount; i++) {
        _TBBody* body = system->bodies[i];
        if (!body || !body->actorData || !body->actorData->node)
            continue;
        TBVector drawn, wanted;
        baGetNodesWorldPosition(actor, body->actorData->node, drawn, nullptr);
        bcBodyGetPosition(body, wanted, BBODYPOSREF_ORIGIN);
        for (int j = 0; j < system->jointCount; j++)
            if (system->joints[j] && system->joints[j]->body2 == body && system->joints[j]->body1 != body)
                bJointGetWorldPosition(system->joints[j], wanted, 1, 0);
        gap = std::max(gap, std::hypot(drawn[0] - wanted[0], drawn[1] - wanted[1], drawn[2] - wanted[2]));
    }
    return gap;
}

// Notes the block's state for the frame.
void NoteWorks(CFMode_World* world)
{
    if (!Find<CFWorldNodeSimulation>(world, "Works"))
        return;   // another world on the stack
    const int frame = int(gWorks.doorDegrees.size());
    for (const char* name : {"PoolCrate", "PoolBall", "PoolPill", "HingeRight"}) {
        auto* object = Find<CFWorldNodeSimulationObject>(world, name);
        if (_TBBody* body = object ? object->GetMainBody() : nullptr)
            gWorks.heights[name].push_back(body->position[1]);
    }
    auto* door = Find<CFWorldNodeSimulationObject>(world, "Door");
    if (_TBBody* body = door ? door->GetMainBody() : nullptr)
        gWorks.doorDegrees.push_back(2.0f * std::atan2(body->orientation[1], body->orientation[3]) * 57.29578f);
    if (auto* snap = Find<CFWorldNodeJoint>(world, "Snap"); snap && snap->fJoint) {
        if (gWorks.snapFrame < 0 && !(snap->fJoint->flags & BJOINTFLAG_ACTIVE))
            gWorks.snapFrame = frame;
        gWorks.snapListed = snap->fJoint->simulation != nullptr;
    }
    auto* chain = Find<CFWorldNodeSimulationObject>(world, "Chain");
    _TBSimulationSystem* system = chain ? chain->fGetSystem() : nullptr;
    if (system) {
        gWorks.chainBuilds += !gWorks.chainHeld;
        gWorks.chainEndX.push_back(system->bodies[system->bodyCount - 1]->position[0]);
        auto* link = Find<CFWorldNodeJoint>(world, "ChainLink");
        if (link && link->fJoint && link->fJoint->body2 == system->bodies[0]) {
            gWorks.chainLinks += !gWorks.chainHeld || gWorks.linkedBox != system->bodies[0];
            gWorks.linkedBox = system->bodies[0];
        } else {
            gWorks.chainFramesWithoutLink++;
        }
    }
    gWorks.chainHeld = system != nullptr;
    gWorks.chainNodeGap = system ? NodeGap(system) : -1.0f;
    auto* doll = Find<CFWorldNodeSimulationObject>(world, "Doll");
    _TBSimulationSystem* held = doll ? doll->fGetSystem() : nullptr;
    if (held)
        gWorks.heights["Doll"].push_back(held->bodies[0]->position[1]);
    gWorks.dollNodeGap = held ? NodeGap(held) : -1.0f;
    auto* posts = Find<CFWorldNodeCollisionNode>(world, "Posts");
    gWorks.postGroups.clear();
    gWorks.postGroupFlags.clear();
    if (posts && posts->fRoot && posts->fRoot->children) {
        const _TBCollisionNode* ring = posts->fRoot->children;
        for (const _TBCollisionNode* group = ring->next; group != ring; group = group->next) {
            gWorks.postGroups.emplace_back();
            PostsBelow(group, &gWorks.postGroups.back());
            gWorks.postGroupFlags.push_back(group->flags);
        }
    }
}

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
            gPhysicsFrames++;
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
            NoteWorks(world);
        }
    }
};

CFFactoryClass* PhysicsWatcherFactory() { return new ("File", 0, BALLOC_ENGINE) PhysicsWatcher; }

// The program's run of 869 retraces (600 frames after the boot's movies), made by the first test that asks for it.
class DemoPhysics : public testing::Test {
protected:
    static void Run()
    {
        static bool ran = false;
        if (ran)
            return;
        ran = true;
        plOSReset();
        plSetDebugSink([](const char* text, void* out) { static_cast<std::string*>(out)->append(text); }, &log);
        feRegisterClass("PhysicsWatcher", PhysicsWatcherFactory);
        RunDemoWorld("PhysicsWatcher", 869, DEMO_DISC_PATH);
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plSetDebugSink(nullptr, nullptr);
    }

    static std::string log;
};
std::string DemoPhysics::log;

TEST_F(DemoPhysics, BodiesComeToRestAndTheWandererIsHeld)
{
    Run();
    ASSERT_GE(gPhysicsFrames, 500);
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

// The lowest and highest of the values from the index on.
std::pair<float, float> Range(const std::vector<float>& values, size_t from)
{
    const auto [low, high] = std::minmax_element(values.begin() + long(from), values.end());
    return {*low, *high};
}

TEST_F(DemoPhysics, BodiesFloatTheDoorSwingsTheHingeSnapsTheChainSwaysAndTheDollFalls)
{
    Run();
    // Each floating body bears its weight at the surface (35): the crate of
    // edge 16 and mass 2 in a fluid of density 0.001 sinks 2 / (0.001 * 256)
    // = 7.8, its centre at 35.2; the ball and the capsule, half as dense as
    // the fluid, float with their centres at the surface. Over the last 80
    // frames (of about 210 the world runs after the boot) they stay within a
    // unit of there.
    const std::map<std::string, float> floating = {{"PoolCrate", 35.2f}, {"PoolBall", 35.0f}, {"PoolPill", 35.0f}};
    for (const auto& [name, height] : floating) {
        SCOPED_TRACE(name);
        const std::vector<float>& y = gWorks.heights[name];
        ASSERT_GE(y.size(), 200u);
        EXPECT_LT(Range(y, 0).first, height - 0.5f) << "dipped below where it floats first";
        const auto [low, high] = Range(y, y.size() - 80);
        EXPECT_NEAR(low, height, 1.0f);
        EXPECT_NEAR(high, height, 1.0f);
    }
    // The door swung when the Knocker hit it, both ways, and kept within
    // its 60 degrees (the limit gives a little under a hard knock).
    ASSERT_GE(gWorks.doorDegrees.size(), 200u);
    const auto [least, most] = Range(gWorks.doorDegrees, 0);
    EXPECT_GT(most, 40.0f);
    EXPECT_LT(least, -40.0f);
    EXPECT_LT(most, 70.0f);
    EXPECT_GT(least, -70.0f);
    // The weight sleeps above the hinged bars until the cut ten seconds in
    // (DemoScriptActions sees it snap the hinge): till then the breakable
    // hinge holds the right box off the floor, sagging on its soft limit
    // below the 40 it was built at, far above the 5 it falls to once broken.
    EXPECT_EQ(gWorks.snapFrame, -1);
    EXPECT_TRUE(gWorks.snapListed);
    EXPECT_GT(gWorks.heights["HingeRight"].back(), 25.0f);
    EXPECT_LT(gWorks.heights["HingeRight"].back(), 40.0f);
    // The chain, level at first (its end at 97), swings down and back
    // through the hook's side, held by one link to its first box all along.
    ASSERT_GE(gWorks.chainEndX.size(), 200u);
    EXPECT_EQ(gWorks.chainEndX.front(), 97.0f);
    const auto [left, right] = Range(gWorks.chainEndX, 100);
    EXPECT_LT(left, 40.0f);
    EXPECT_GT(right, 60.0f);
    EXPECT_EQ(gWorks.chainBuilds, 1);
    EXPECT_EQ(gWorks.chainLinks, 1);
    EXPECT_EQ(gWorks.chainFramesWithoutLink, 0);
    // The doll falls from where it was placed onto the floor and lies there.
    const std::vector<float>& doll = gWorks.heights["Doll"];
    ASSERT_GE(doll.size(), 200u);
    const auto [lowest, highest] = Range(doll, doll.size() - 80);
    EXPECT_LT(highest, doll.front() - 50.0f);
    EXPECT_LT(highest - lowest, 2.0f);
    EXPECT_GT(lowest, 30.0f) << "above the floor by the torso's radius";
    // Their actors are drawn on their bodies: the chain's first link and the
    // hero's round body at their bodies' origins, each later link and each
    // limb pivoting at its joint's anchor, though the chain twists and the
    // doll lies on its side. The soft joints stretch: the gaps measured are
    // 2.6 for the doll and, for the chain, 3.4 or 6.1 by how it swings at the
    // run's end (the packages' load moves its start), where a limb drawn
    // mirrored stands 28 away.
    EXPECT_GE(gWorks.chainNodeGap, 0.0f) << "the chain drives its actor";
    EXPECT_LT(gWorks.chainNodeGap, 8.0f);
    EXPECT_GE(gWorks.dollNodeGap, 0.0f) << "the doll drives its actor";
    EXPECT_LT(gWorks.dollNodeGap, 4.0f);
    // Ten posts in a row along x, 20 apart, divided by 4: four groups split
    // at the 2nd, 5th and 7th post in x order, each a grouping node.
    const std::vector<std::vector<float>> groups = {{-100, -80}, {-60, -40, -20}, {0, 20}, {40, 60, 80}};
    ASSERT_EQ(gWorks.postGroups.size(), groups.size());
    for (size_t g = 0; g < groups.size(); g++) {
        std::vector<float> xs = gWorks.postGroups[g];
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, groups[g]) << g;
        EXPECT_EQ(gWorks.postGroupFlags[g] & FCOLLNODE_GROUPFLAGS, FCOLLNODE_GROUPFLAGS) << g;
    }
}

}   // namespace
