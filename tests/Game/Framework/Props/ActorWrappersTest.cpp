// The game's actor wrappers over actors built by the actor writer: the tree
// player (a default asked for before the actor loads, reuse, fresh nodes for
// finishing ones, the handful of fading nodes kept, speeds worked out by
// hand, blends), the valid-action window, the queue wrapper's default
// animation and loaded callback, and forgetting the tree with the instance.
#include <gtest/gtest.h>

#include <cmath>

#include "Audio/CLipSync.h"
#include "Framework/Events/TActorEventData.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"

namespace {

// Holds one tree-player wrapper, hero, and drives it the way a level would: MakeHero registers it,
// loading "actors" gives it an instance and its state node, loading "anims" gives it segments to
// play, and Frame advances it. Tests then read the tree's nodes and flags directly. A request made
// between MakeHero and the loads has to be remembered by the wrapper, so the tests differ mainly
// in where they put the loads.
struct ActorWrappers : feActorTestEnv {
    CAnimTreeActorResource* hero = nullptr;

    // Registers without loading, so a test can ask things of the wrapper while it still has no
    // instance. Animations come from a package of their own, so both packages must be loaded
    // before anything can play.
    void MakeHero()
    {
        StandardPackages();
        hero = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "hero.act", 8));
        hero->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    }
    void Loaded()
    {
        MakeHero();
        Load("actors");
        Load("anims");
    }
    // Counts the nodes directly under the state node, fading and finishing ones included. The
    // state node must exist, so call this only after the actor has loaded.
    int Children() const
    {
        int count = 0;
        // Siblings form a ring: the last child's next leads back to the first. The walk stops when
        // it would return there, as a test for null alone would go round forever. Without children
        // it does not start and the count is 0.
        for (_TBAnimTreeNode* child = hero->m_pStateNode->firstChild; child;) {
            count++;
            child = child->next != hero->m_pStateNode->firstChild ? child->next : nullptr;
        }
        return count;
    }
};

TEST_F(ActorWrappers, BlendValuesBecomeTheLayersTimes)
{
    // A blend value is the share of weight gained per sixtieth of a second, so the time is 1 /
    // (blend x 60): 0.2 gives 1 / 12 s, which is five frames, and 1.0 gives a single frame. Zero
    // and negative values must give 0 seconds, not an infinite or negative time.
    const struct {
        float blend, seconds;
    } cases[] = {{0.2f, 1.0f / 12.0f}, {1.0f, 1.0f / 60.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AnimTreeBlendTime(c.blend), c.seconds) << c.blend;
}

TEST_F(ActorWrappers, ADefaultAskedForBeforeTheActorLoadsBlendsInOverFiveFrames)
{
    MakeHero();
    // The 0 here means "not started yet": the request is only stored as pending. The same call on
    // a loaded actor returns 1.
    EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc("wave"), 1, 0.2f), 0);
    EXPECT_EQ(hero->m_pendingDefaultAnim, SegmentCrc("wave"));
    Load("actors");
    Load("anims");
    ASSERT_NE(hero->m_pStateNode, nullptr);
    EXPECT_EQ(hero->m_pStateNode->stateId, bkStringCRC("General", 0));
    ASSERT_NE(hero->m_pDefaultNode, nullptr);
    EXPECT_EQ(hero->m_defaultAnim, SegmentCrc("wave"));
    // The load starts the pending default at weight 0, so the first frame below is the first step
    // of the blend and not the second.
    EXPECT_EQ(hero->m_pDefaultNode->weight, 0.0f);
    // At 0.2 per frame the weight runs 0.2, 0.4, 0.6, 0.8, 1.0. The tolerance allows for rounding
    // that adds up over the steps.
    for (int frame = 1; frame <= 5; frame++) {
        Frame(hero);
        EXPECT_NEAR(hero->m_pDefaultNode->weight, 0.2f * float(frame), 1e-5f) << frame;
    }
    EXPECT_TRUE(hero->m_pDefaultNode->plays & 0x80) << "looping";
    EXPECT_EQ(hero->IsAnimPlaying(), 0) << "only the default plays";
}

TEST_F(ActorWrappers, PlayingAgainReusesTheNodeUnlessItIsFinishing)
{
    Loaded();
    // The second argument asks for looping: 0 leaves plays at exactly 1, while 1 sets the 0x80
    // bit, as the second call shows.
    ASSERT_EQ(hero->PlayAnim(SegmentCrc("wave"), 0, 0, 0.0f, 1.0f, 0.0f), 1);
    _TBAnimTreeNode* first = hero->m_pCurrentNode;
    EXPECT_TRUE(hero->fActorFlags & FACTOR_ANIMATING);
    EXPECT_EQ(first->plays, 1) << "once";
    EXPECT_TRUE(first->flags & ANIMTREENODE_LAYER);
    EXPECT_EQ(hero->IsAnimPlaying(), 1);
    ASSERT_EQ(hero->PlayAnim(SegmentCrc("wave"), 1, 0, 0.0f, 1.0f, 0.0f), 1);
    EXPECT_EQ(hero->m_pCurrentNode, first) << "reused";
    EXPECT_TRUE(first->plays & 0x80) << "the new loop count";
    // Set by hand to put the node in its finishing state without running frames. A finishing node
    // is on its way out of the tree, so the next play must not take it over.
    first->flags |= ANIMTREENODE_FINISHING;
    ASSERT_EQ(hero->PlayAnim(SegmentCrc("wave"), 0, 0, 0.0f, 1.0f, 0.0f), 1);
    EXPECT_NE(hero->m_pCurrentNode, first) << "a fresh node";
    // The finishing node stays in the tree beside its replacement until it has gone by itself.
    EXPECT_EQ(Children(), 2);
    EXPECT_EQ(hero->PlayAnim(SegmentCrc("nothing"), 0, 0, 0.0f, 1.0f, 0.0f), 0);
}

TEST_F(ActorWrappers, SixQuickPlaysLeaveAtMostFiveNodes)
{
    Loaded();
    int most = 0;
    // Six different segments, so no play can reuse an earlier node, and just one frame between
    // plays, so the fades overlap.
    for (const char* name : {"idle_a", "idle_b", "walk", "wave", "point", "slow"}) {
        ASSERT_EQ(hero->PlayAnim(SegmentCrc(name), 0, 0, 0.2f, 1.0f, 0.2f), 1) << name;
        // Taken after the play and before Frame, so a node that the coming frame may remove is
        // still counted.
        most = std::max(most, Children());
        Frame(hero);
    }
    // An exact 5 and not an upper bound: it shows that the limit was reached and held at the sixth
    // play, which a test of "at most" would pass even if nodes vanished early.
    EXPECT_EQ(most, 5);
}

TEST_F(ActorWrappers, TheDefaultStaysUnderOtherAnimationsAndIsClearedAway)
{
    Loaded();
    ASSERT_EQ(hero->SetDefaultAnim(SegmentCrc("idle_a"), 0, 0.0f), 1);
    _TBAnimTreeNode* idle = hero->m_pDefaultNode;
    // Asking for the current default again succeeds without restarting it: the node stays the
    // same, so the idle does not jump.
    EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc("idle_a"), 0, 0.0f), 1) << "the same default again";
    EXPECT_EQ(hero->m_pDefaultNode, idle);
    hero->PlayAnim(SegmentCrc("wave"), 0, 0, 0.0f, 1.0f, 0.0f);
    // Starting another animation sets the others' targets towards 0. The default is spared so that
    // it is there to show again once the other ends.
    EXPECT_EQ(idle->target, 1.0f) << "plays fade everything but the default";
    // The wrapper forgets the default at once, but the node is only marked for removal. No frame
    // runs in between, so idle can still be read below. Losing the default flag also ends its
    // exemption from later fades.
    hero->ClearDefaultAnim(0, 0.0f);
    EXPECT_EQ(hero->m_pDefaultNode, nullptr);
    EXPECT_EQ(hero->m_defaultAnim, 0u);
    EXPECT_TRUE(idle->flags & ANIMTREENODE_REMOVE);
    EXPECT_FALSE(idle->flags & ANIMTREENODE_DEFAULT);
    EXPECT_EQ(hero->SetDefaultAnim(SegmentCrc("nothing"), 0, 0.0f), 0);
}

TEST_F(ActorWrappers, SpeedsAreWorkedFromTheSegmentsFramesAndFrameTime)
{
    Loaded();
    struct Case {
        const char* name;
        float speed;
        // The walk case by numbers: 2 x 1,048,576 / 19,922,944 = 0.10526, which is 2 / 19. Speed 0
        // is a valid request and gives rate 0, so "keep the old rate" needs a negative marker.
        float rate;   // per sixtieth; negative: the rate before is kept
    };
    // walk: frames 20 to 39 at 1024 per frame, 19 x 1024 in all: speed x 2^20 / (1024 x 19 x 1024).
    for (const Case& c : {Case{"walk", 2.0f, 2.0f / 19.0f}, Case{"walk", 0.0f, 0.0f}, Case{"point", 2.0f, -1.0f},
                          Case{"slow", 2.0f, -1.0f}}) {
        SCOPED_TRACE(c.name);
        hero->PlayAnim(SegmentCrc(c.name), 1, 0, 0.0f, 1.0f, 0.0f);
        _TBAnimTreeNode* node = hero->IsAnimInTree(SegmentCrc(c.name));
        ASSERT_NE(node, nullptr);
        // Read before the speed is set, since "point" and "slow" must come out with the rate they
        // went in with.
        const float before = node->phaseRate;
        hero->SetAnimSpeed(SegmentCrc(c.name), c.speed);
        EXPECT_FLOAT_EQ(node->phaseRate, c.rate < 0.0f ? before : c.rate);
        // Needed beside the comparison: if the rate were infinite before and after the call, the
        // two would compare equal and the line above would pass.
        EXPECT_TRUE(std::isfinite(node->phaseRate));
    }
    hero->SetAnimSpeed(SegmentCrc("idle_b"), 3.0f);   // not in the tree: nothing
}

TEST_F(ActorWrappers, TheValidActionWindowOpensAndCloses)
{
    Loaded();
    CAnimatingActorResource* queue = Register(new ("File", 0, BALLOC_GAME) CAnimatingActorResource(
        Crc("actors"), "hero.act", 4, 0, ACTORRESOURCE_ANIMATEDFLAGS));
    Load("actors");
    // Looked up after the second load, so the pointer belongs to the instance that the events
    // below will name.
    _TBActorNodeInstance* node = &hero->fInstance->nodes[1];
    char open[] = "1", close[] = "0", other[] = "x";
    // "1" opens and "0" closes, while "x" changes nothing. It is tried once in each state, since
    // after "1" alone a parameter that opened the window would look the same as one that was
    // ignored.
    const struct {
        char* parameter;
        int32_t open;
    } cases[] = {{open, 1}, {other, 1}, {close, 0}, {other, 0}, {open, 1}};
    for (const auto& c : cases) {
        TActorEventData event{hero->fInstance, node, {c.parameter, nullptr}};
        hero->HandleEvent(&event);
        // The queue wrapper gets the hero's own event. HandleEvent goes by the parameter here and
        // does not turn the event down for naming another instance.
        queue->HandleEvent(&event);
        EXPECT_EQ(hero->m_validAction, c.open) << c.parameter;
        EXPECT_EQ(queue->m_validAction, c.open) << c.parameter;
        // The tree wrapper remembers the node only while the window is open; closing it must drop
        // the pointer.
        EXPECT_EQ(hero->m_pValidActionNode, c.open ? node : nullptr);
    }
}

TEST_F(ActorWrappers, TheQueueWrapperStartsItsDefaultAndCallsBackWhenTheAnimationsArrive)
{
    StandardPackages();
    auto* queue = Register(new ("File", 0, BALLOC_GAME) CAnimatingActorResource(
        Crc("actors"), "hero.act", 4, SegmentCrc("idle"), ACTORRESOURCE_ANIMATEDFLAGS));
    queue->SetAnimationResource(Crc("anims"), "hero_anims.act", 1);
    EXPECT_TRUE(queue->fActorFlags & ACTORRESOURCE_GAMEQUEUE);
    // Static because the callback is a plain function pointer, which a lambda can become only
    // without captures. The reset below keeps a repeated run in the same process from starting
    // with the old count.
    static int calls;
    calls = 0;
    // Adding 5 instead of counting calls checks two things at once: a total of 5 means one call
    // with the right argument, two calls would make 10, and none would leave 0.
    queue->SetLoadedCallback([](void* argument) { calls += *static_cast<int*>(argument); }, new int(5));
    Load("actors");
    Load("anims");
    EXPECT_EQ(calls, 5);
    // The default asked for is "idle", which stands for a group of variants. Either one may be
    // chosen, so the test accepts both.
    const uint32_t playing = Playing(queue);
    EXPECT_TRUE(playing == SegmentCrc("idle_a") || playing == SegmentCrc("idle_b")) << "an idle variant";
    auto* copy = static_cast<CAnimatingActorResource*>(queue->ReplicateResourceClient(nullptr, mode));
    EXPECT_EQ(copy->m_loadedCallback, queue->m_loadedCallback);
    EXPECT_EQ(copy->m_callbackArgument, queue->m_callbackArgument);
    EXPECT_TRUE(copy->fActorFlags & ACTORRESOURCE_GAMEQUEUE);
    // The test owns the argument. The copy shares the pointer instead of having an int of its own,
    // so it is deleted once, after the last use by either wrapper.
    delete static_cast<int*>(queue->m_callbackArgument);
}

TEST_F(ActorWrappers, TheTreeIsForgottenWithTheInstance)
{
    Loaded();
    hero->SetDefaultAnim(SegmentCrc("idle_a"), 1, 0.0f);
    hero->PlayAnim(SegmentCrc("wave"), 0, 0, 0.0f, 1.0f, 0.0f);
    Unload("actors");
    EXPECT_EQ(hero->m_pStateNode, nullptr);
    EXPECT_EQ(hero->m_pDefaultNode, nullptr);
    EXPECT_EQ(hero->m_pCurrentNode, nullptr);
    EXPECT_EQ(hero->IsAnimPlaying(), 0);
    // Without an instance there is no state node to search or fade. These calls must return
    // quietly, and PlayAnim must report 0 instead of building a node with no parent.
    hero->ClearDefaultAnim(0, 0.2f);
    hero->ClearOldAnims(0.2f);
    EXPECT_EQ(hero->PlayAnim(SegmentCrc("wave"), 0, 0, 0.0f, 1.0f, 0.0f), 0);
    Load("actors");
    EXPECT_NE(hero->m_pStateNode, nullptr) << "a new state node with the new instance";
}

}   // namespace

namespace {

// A lip sync started on an actor whose package then goes: the instance is
// gone, so the lip sync stops at its next update without touching its nodes.
TEST_F(ActorWrappers, LipSyncStopsWhenItsActorIsGone)
{
    Loaded();
    // One loudness value per frame, matching frameCount. The track only points into this vector,
    // so the vector must live until the track is taken out of the global resources at the end.
    std::vector<uint8_t> levels(120, 200);
    _TBLipSync track{};
    track.info.crc = bkStringCRC("line.lip", 0);
    track.frameCount = 120;
    track.amplitudes = levels.data();
    bAddGlobalResource(&track.info, nullptr, BRESOURCETYPE_LIPSYNC, 0);
    CLipSync lipSync;
    ASSERT_EQ(lipSync.StartLipsync(hero->fInstance, &hero->fInstance->nodes[1], nullptr, track.info.crc, 1, 0, 0), 1);
    // The first update, with the actor still there, must reach the speaking state. Otherwise the
    // idle state after the unload would prove nothing.
    lipSync.NodeController();
    EXPECT_EQ(lipSync.m_state, LIPSYNC_SPEAKING);
    Unload("actors");
    lipSync.NodeController();
    EXPECT_EQ(lipSync.m_state, LIPSYNC_IDLE);
    // The node belonged to the instance that went with the package, so the lip sync has to drop
    // its pointer as well as change state.
    EXPECT_EQ(lipSync.m_pNode1, nullptr);
    bDeleteGlobalResource(&track.info);
}

}   // namespace
