// The animation-event system over actors built by the actor writer: the
// event table, queue depths, handles resolved (unknown, stale and forged
// ones dropped), texts too short dropped, foot steps, sound effects and the
// valid-action window, with the plays read from the channels they hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Framework/Events/CEventHandlers.h"
#include "Framework/Events/CEventSystem.h"
#include "Framework/Props/CActorResource.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "VuntoEngine/Common/Src/feCore/feActorTestEnv.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bEvent.h"
#include "Game/Audio/TestSamples.h"

namespace {

// What a channel holding one of the test's samples plays.
struct Play {
    // Taken from the channel's attributes, not from the flags field below, which holds the sample
    // flags the play was started with.
    bool tracking;
    _TBSample* sample;
    float position[3];
    int volume;
    unsigned int flags;
    TBSampleTrackingCallback callback;
    float minRange, maxRange;
};

// Follows an event from text to sound: Raise sends the text, the event system finds the row in its
// table and either runs the handler at once (depth 0) or queues it, CheckForQueuedEvents runs what
// is queued, and Calls reads the result from the sound channels. InitEvents must come before any
// Raise, and Clear is needed between cases, since channels keep sounding.
struct AnimEvents : feActorTestEnv {
    CAnimatingActorResource* hero = nullptr;
    _TBSample footStep{}, loop{}, bang{};

    void SetUp() override
    {
        feActorTestEnv::SetUp();
        StandardPackages();
        hero = Register(new ("File", 0, BALLOC_GAME)
                            CAnimatingActorResource(Crc("actors"), "hero.act", 4, 0, ACTORRESOURCE_ANIMATEDFLAGS));
        Load("actors");
        // The casts and the 0u keep the three tuples of one type, which a braced list in a
        // range-for requires. The names matter too: the foot-step handlers look up
        // "gulpo_foot00.wav" themselves.
        for (auto [sample, name, flags] : {std::tuple{&footStep, "gulpo_foot00.wav", 0u},
                                           std::tuple{&loop, "hum.wav", uint32_t(BSAMPLEFLAG_LOOP)},
                                           std::tuple{&bang, "bang.wav", 0u}})
            MakeTestSample(*sample, name, flags);
        eventSystem.InitEvents();
    }
    void TearDown() override
    {
        eventSystem.DeInitEvents();
        // The event system is global and one test turns it off. Restoring it here keeps a test
        // that stops halfway from silencing the next.
        eventSystem.m_enabled = 1;
        for (_TBSample* sample : {&footStep, &loop, &bang})
            FreeTestSample(*sample);
        feActorTestEnv::TearDown();
    }
    // The event's text for the hero's node, as the actor layer writes it.
    std::string Text(const std::string& parameters, int node = 2) const
    {
        char text[64];
        // Nodes are numbered from 1 in the text: index 2 is written 00000003, and index -1 gives
        // 00000000, which names no node. Both numbers are hexadecimal, as the handlers expect.
        std::snprintf(text, sizeof text, "%08x %08x ", hero->fInstance->handle, node + 1);
        return text + parameters;
    }
    static void Raise(const char* event, const std::string& text) { bkGenerateEvent(event, text.c_str(), nullptr, 1); }
    // The plays still sounding, in channel order (the order they started in).
    std::vector<Play> Calls()
    {
        // Reads the state of the channels instead of recording calls, so a sound that has been
        // stopped no longer appears. This is what lets the stop tests use the same helper.
        std::vector<Play> plays;
        for (int ch = 0; ch < noofSampleChannels; ch++) {
            const _TBSoundChannel& c = bSoundChannel[ch];
            // An idle channel may still hold the values of its last play, so it is skipped before
            // they are read.
            if (bsGetChannelStatus(ch) == BCHANNEL_IDLE)
                continue;
            plays.push_back({bool(c.attributes & BCHANNELATTR_TRACKING), c.sample,
                             {c.position[0], c.position[1], c.position[2]}, c.baseVolume, c.flags, c.callback,
                             c.minRange, c.maxRange});
        }
        return plays;
    }
    static void Clear() { bsStopAllChannels(); }
};

TEST_F(AnimEvents, TheTableHasItsTwentyRows)
{
    const struct {
        int row;
        const char* name;
        // A depth of 0 means that the handler runs inside the raise; other rows hold that many
        // events until the next check. The parameter count is the number of words needed after the
        // handle and the node.
        int depth, parameters;
    } rows[] = {{0, "animevent_stepleftlight", 2, 0},  {5, "animevent_steprightheavy", 2, 0},
                {6, "animevent_validaction", 0, 1},    {7, "animevent_playsfx", 2, 2},
                {8, "animevent_stopsfx", 2, 1},        {9, "animevent_attach", 0, 2},
                {11, "animevent_change_eye", 1, 1},   {15, "animevent_projectilefromnode", 0, 1},
                {19, "animevent_firescruttergun", 0, 1}};
    for (const auto& r : rows) {
        EXPECT_STREQ(g_eventData[r.row].name, r.name);
        EXPECT_EQ(g_eventData[r.row].queueDepth, r.depth) << r.name;
        EXPECT_EQ(g_eventData[r.row].parameterCount, r.parameters) << r.name;
        // Each row stores its own position, so a row that is moved or inserted without renumbering
        // fails here.
        EXPECT_EQ(g_eventData[r.row].index, r.row);
        EXPECT_NE(eventSystem.m_clients[r.row], nullptr) << r.name;
    }
    // The right foot's rows play what the left foot's play.
    for (int row = 0; row < 6; row += 2)
        EXPECT_EQ(g_eventData[row].handler, g_eventData[row + 1].handler);
}

TEST_F(AnimEvents, FootStepsPlayAtTheNodeTwoAtATime)
{
    float at[4];
    // The expected place is worked out by the actor code for node index 2, the index that Text
    // uses by default.
    baGetNodesWorldPosition(hero->fInstance, &hero->fInstance->nodes[2], at, nullptr);
    const struct {
        const char* event;
        int volume;
    } steps[] = {{"animevent_stepleftlight", 100},  {"animevent_steprightlight", 100},
                 {"animevent_stepleftmedium", 160}, {"animevent_steprightmedium", 160},
                 {"animevent_stepleftheavy", 255},  {"animevent_steprightheavy", 255}};
    for (const auto& step : steps) {
        Clear();
        // Three raises against a depth of 2: the third finds the queue full and is lost, so two
        // sounds are heard and not three.
        for (int i = 0; i < 3; i++)
            Raise(step.event, Text(""));
        EXPECT_TRUE(Calls().empty()) << "queued until the level world's update";
        eventSystem.CheckForQueuedEvents();
        ASSERT_EQ(Calls().size(), 2u) << step.event << ": the queue holds two";
        const Play call = Calls()[0];
        EXPECT_FALSE(call.tracking);
        EXPECT_EQ(call.sample, &footStep);
        EXPECT_EQ(call.volume, step.volume);
        EXPECT_EQ(call.flags, 0u);
        EXPECT_EQ(call.minRange, 50.0f);
        EXPECT_EQ(call.maxRange, 2000.0f);
        // Compared exactly because both sides come from the same node calculation. The fourth
        // element of the position is not part of the play.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(call.position[k], at[k]);
    }
}

TEST_F(AnimEvents, HandlesThatNameNoLiveInstanceAndShortTextsAreDropped)
{
    const uint32_t handle = hero->fInstance->handle;
    char stale[32];
    // Adding 0x10000 leaves the low half, the slot, as it was: 00010000 would become 00020000. The
    // slot is still in use, so only the comparison of the serial can turn this handle down.
    std::snprintf(stale, sizeof stale, "%08x", handle + 0x10000);   // the slot's next serial
    const struct {
        const char* what;
        // Each text spoils one thing and, where it can, keeps the rest valid. An index of 200 is
        // written as 000000c9, beyond the actor's nodes; -1 is written as 0; and playsfx needs two
        // words, so "bang.wav" alone is one short.
        std::string text;
    } cases[] = {
        {"a handle of no instance", "0000ffff 00000002 bang.wav 90"},
        {"a stale handle", std::string(stale) + " 00000002 bang.wav 90"},
        {"an address-wide handle", "7ffd12345678 00000002 bang.wav 90"},
        {"a node past the actor", Text("bang.wav 90", 200)},
        {"node 0", Text("bang.wav 90", -1)},
        {"not hexadecimal", "zz 00000002 bang.wav 90"},
        {"a signed handle", "-1 00000002 bang.wav 90"},
        {"one word short", Text("bang.wav")},
        {"no parameters", Text("")},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        Raise("animevent_playsfx", c.text);
        // A bad text may be turned down when it is raised or when it is taken from the queue.
        // Checking only after this call covers both.
        eventSystem.CheckForQueuedEvents();
        EXPECT_TRUE(Calls().empty()) << c.what;
        Clear();
    }
    // The control for the table: the same words with a live handle and node do play, so the
    // silence above came from the spoiled parts and not from a missing sample.
    Raise("animevent_playsfx", Text("bang.wav 90"));
    eventSystem.CheckForQueuedEvents();
    ASSERT_EQ(Calls().size(), 1u) << "the live handle plays";
    EXPECT_EQ(Calls()[0].volume, 90);
    // Once the actor is gone, its handle is stale.
    Clear();
    // Made before the unload, because Text reads the handle from the hero's instance, which is
    // gone afterwards.
    const std::string old = Text("bang.wav 90");
    Unload("actors");
    Raise("animevent_playsfx", old);
    eventSystem.CheckForQueuedEvents();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AnimEvents, ALoopingEffectStaysWhereItStartedUntilStopped)
{
    // Both raises fit in the queue of two, so the missing sample is really tried and not lost for
    // want of room.
    Raise("animevent_playsfx", Text("hum.wav 200"));
    Raise("animevent_playsfx", Text("missing.wav 200"));
    eventSystem.CheckForQueuedEvents();
    ASSERT_EQ(Calls().size(), 1u) << "a missing sample plays nothing";
    EXPECT_TRUE(Calls()[0].tracking);
    EXPECT_EQ(Calls()[0].flags, 128u | BSAMPLEFLAG_LOOP) << "the handler's 128 with the sample's loop";
    EXPECT_EQ(Calls()[0].callback, &NullSampleCallback);
    EXPECT_EQ(Calls()[0].volume, 200);
    // Stopping goes by the sample's name. An unknown name must leave the hum running, not stop
    // whatever sounds at that node.
    Raise("animevent_stopsfx", Text("missing.wav"));
    eventSystem.CheckForQueuedEvents();
    EXPECT_EQ(Calls().size(), 1u) << "stops nothing";
    Raise("animevent_stopsfx", Text("hum.wav"));
    eventSystem.CheckForQueuedEvents();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AnimEvents, WhileTheSystemIsOffQueuedEventsArePoppedAndDropped)
{
    Raise("animevent_stepleftlight", Text(""));
    eventSystem.m_enabled = 0;
    eventSystem.CheckForQueuedEvents();
    eventSystem.m_enabled = 1;
    // The second check, with the system on again, is the real test. Had the first one merely
    // skipped the queue, the foot step would still be waiting and would sound now, long after its
    // moment.
    eventSystem.CheckForQueuedEvents();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AnimEvents, TheValidActionWindowReachesTheActorsWrapperAtOnce)
{
    // No check of the queue follows, since this row has depth 0: the wrapper must have changed by
    // the time Raise returns.
    Raise("animevent_validaction", Text("1"));
    EXPECT_EQ(hero->m_validAction, 1) << "a callback row";
    EXPECT_EQ(hero->m_pValidActionNode, &hero->fInstance->nodes[2]);
    Raise("animevent_validaction", Text("0"));
    EXPECT_EQ(hero->m_validAction, 0);
    // A tree wrapper hears it through its plain operation.
    auto* tree = Register(new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(Crc("actors"), "other.act", 8));
    Load("actors");
    char text[64];
    // Written out because Text is bound to the hero. Node 00000001 is the first node, index 0.
    std::snprintf(text, sizeof text, "%08x 00000001 1", tree->fInstance->handle);
    Raise("animevent_validaction", text);
    EXPECT_EQ(tree->m_validAction, 1);
    // An event with no instance must find no wrapper, and the check must answer 0 for a null actor
    // instead of reading through it.
    TActorEventData unknown{nullptr, nullptr, {}};
    EXPECT_EQ(FindActorForEvent(&unknown), nullptr);
    EXPECT_EQ(CheckActorForEvent(nullptr, &unknown), 0);
}

TEST_F(AnimEvents, EyesAndEnemiesWithoutAHeroOrEnemyDoNothing)
{
    for (const char* shape : {"r_blink_m", "gulpo_eye_right_m", "other"})
        Raise("animevent_change_eye", Text(shape));
    eventSystem.CheckForQueuedEvents();
    // Two words satisfy the attach row, which needs both, and the projectile row, which needs one.
    // They therefore reach their handlers instead of being dropped as too short, and with depth 0
    // they run inside Raise.
    for (const char* event : {"animevent_attackstart", "animevent_attackend", "animevent_projectilefromnode",
                              "animevent_attach", "animevent_detach", "animevent_emitspores"})
        Raise(event, Text("a b"));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AnimEvents, DeInitDeletesTheEventsAndForgetsTheClients)
{
    eventSystem.DeInitEvents();
    for (int row = 0; row < EVENTSYSTEM_ROWS; row++) {
        EXPECT_EQ(eventSystem.m_clients[row], nullptr);
        EXPECT_FALSE(bEventHasClients(g_eventData[row].name));
    }
    // With the clients gone there is nothing to take events from, and the check has to cope with
    // that.
    eventSystem.CheckForQueuedEvents();
    // Brings the events back so that TearDown's own DeInitEvents finds the state it expects.
    eventSystem.InitEvents();
}

}   // namespace
