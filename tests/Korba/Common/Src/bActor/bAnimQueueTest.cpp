// The animation queue: chaining with the time left, callback order, default
// steps, repeats, variants, blending in, flushing, sparing invisible
// instances, events across wraps and root motion.
#include <cmath>
#include <ostream>

#include "bActor/bActorInternal.h"
#include "bActorTestEnv.h"
#include "bMaths/bMathsScalar.h"

namespace {

struct Call {
    EBQueueCallbackReason reason;
    _TBActorAnimSegment* segment;
    float poseX;   // the root's x when called: callbacks come after the pose
    bool operator==(const Call& o) const
    {
        return reason == o.reason && segment == o.segment && std::fabs(poseX - o.poseX) < 1e-3f;
    }
};
// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Call to
// make failed comparisons readable.
void PrintTo(const Call& c, std::ostream* out) { *out << "{" << c.reason << ", " << c.segment << ", " << c.poseX << "}"; }
// Filled by the callbacks, which are plain functions without access to the fixture. SetUp clears
// both lists, since they outlive a single test.
std::vector<Call> calls;
std::vector<std::string> raised;

// Returns 0, which lets the update go on to its remaining callbacks; Stop below returns 1 to end
// them.
int Record(EBQueueCallbackReason reason, _TBActorInstance* instance, _TBActorAnimSegment* segment, void*)
{
    calls.push_back({reason, segment, instance->nodes[0].position[0]});
    return 0;
}

void Raised(char*, char* text, void*, void*) { raised.push_back(text); }

// Fixture with one loaded actor and one instance with room for four entries. Since x equals the
// frame number, a test can read the played position straight from the root node.
class AnimQueue : public ActorTest {
protected:
    // One node whose x runs from 0 to 10 over frames 0 to 10, events on
    // frames 0, 1, 9 and 10.
    void SetUp() override
    {
        ActorTest::SetUp();
        calls.clear();
        raised.clear();
        ActrSource source;
        source.nodes = {Node("motion")};
        source.nodes[0].position = Line(10, 0, 10);
        for (int frame : {0, 1, 9, 10})
            source.nodes[0].events.push_back({frame, "tick", std::to_string(frame), 0});
        // v0 and v1 share the type "pair", which makes them variants of each other; the segments
        // without a type have no such partner. The last three differ from walk only in frame time,
        // for the default step test.
        source.segments = {Segment("walk", 0, 10), Segment("next", 0, 10), Segment("v0", 0, 10, "pair"),
                           Segment("v1", 0, 10, "pair"), Segment("zero", 0, 10, "", 0),
                           Segment("thirty", 0, 10, "", 2048), Segment("double", 0, 10, "", 512)};
        actor = Load(Build(source));
        ASSERT_NE(actor, nullptr);
        instance = Instance(actor, 4);
        ASSERT_NE(instance, nullptr);
        bkCreateEvent("tick");
        bkTrapEventCallback("tick", Raised, nullptr);
    }

    void TearDown() override
    {
        // The trap goes before its event, and both go before the base TearDown, which compares the
        // heap and shuts the kernel down.
        bkDeleteEventTraps("tick");
        bkDeleteEvent("tick");
        ActorTest::TearDown();
    }

    _TBActorAnimSegment* Seg(const char* name) { return baFindAnimSegmentByCRC(actor, Crc(name)); }
    // Looks the slot up afresh on each call. The head moves on when an entry finishes, so a
    // reference kept across an update may point to an entry that is already done.
    _TBQueuedAnim& Head() { return instance->queue[instance->head]; }

    // The frames of the events raised, in order.
    std::vector<int> RaisedFrames() const
    {
        std::vector<int> frames;
        // The frame number starts after the first 18 characters of the raised text. A change to
        // that text's layout breaks this: substr throws if the text is shorter, and stoi throws if
        // no number follows.
        for (const std::string& text : raised)
            frames.push_back(std::stoi(text.substr(18)));
        return frames;
    }

    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;
};

// A refusal returns 0 and a queued entry 1. Refused here are type 3, a null segment, a fifth entry
// in a queue of four, and any entry for an instance without a queue.
TEST_F(AnimQueue, QueuingRefusesWhatItCannotPlay)
{
    EXPECT_EQ(baQueueAnim(instance, 3, Seg("walk"), 0, -1, 0, 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(baQueueAnimNormal(instance, nullptr, 0, -1, 0, nullptr, nullptr, 1), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(baQueueAnimNormal(instance, Seg("walk"), 0, -1, 0, nullptr, nullptr, 1), 1);
    EXPECT_EQ(baQueueAnimNormal(instance, Seg("walk"), 0, -1, 0, nullptr, nullptr, 1), 0);   // full
    _TBActorInstance* none = Instance(actor, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(baQueueAnimNormal(none, Seg("walk"), 0, -1, 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(baIsActorAnimPlaying(none, nullptr), 0);
    EXPECT_EQ(baUpdateNodes(none, 1, nullptr, nullptr), 0);

    _TBActorAnimSegment* playing = nullptr;
    // An entry counts as playing as soon as it is queued, before any update. The segment output is
    // optional, as the null above shows.
    EXPECT_EQ(baIsActorAnimPlaying(instance, &playing), 1);
    EXPECT_EQ(playing, Seg("walk"));
    // The head carries this flag although it was queued with flags 0.
    EXPECT_EQ(Head().flags, BQUEUEFLAG_FIRST);
    EXPECT_EQ(Head().step, 1024);
}

TEST_F(AnimQueue, AFinishedOneShotHandsItsTimeLeftToTheNextEntry)
{
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, 9 * 1024, 0, Record, nullptr, 1), 1);
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("next"), 1024, -1, 0, Record, nullptr, 1), 1);
    // An update of no time still poses the node and reports the start, here at x = 9.
    EXPECT_EQ(baUpdateNodes(instance, 0.0f, nullptr, nullptr), 1);
    EXPECT_EQ(calls, (std::vector<Call>{{BQUEUECALLBACK_STARTED, Seg("walk"), 9}}));
    calls.clear();
    // Three frames from 9: one to walk's end, the two left play next.
    EXPECT_EQ(baUpdateNodes(instance, 3.0f, nullptr, nullptr), 2);
    EXPECT_EQ(Head().segment, Seg("next"));
    EXPECT_EQ(Head().frame, 2 * 1024);
    EXPECT_EQ(calls, (std::vector<Call>{{BQUEUECALLBACK_FINISHED, Seg("walk"), 2},
                                        {BQUEUECALLBACK_STARTED, Seg("next"), 2}}));
    calls.clear();
    // next runs out with nothing after it: it stays posed at its end.
    EXPECT_EQ(baUpdateNodes(instance, 20.0f, nullptr, nullptr), 1);
    EXPECT_EQ(calls, (std::vector<Call>{{BQUEUECALLBACK_FINISHED, Seg("next"), 10}}));
    EXPECT_EQ(baIsActorAnimPlaying(instance, nullptr), 0);
    // With the queue empty the update returns 0 and leaves the node where the last entry put it.
    EXPECT_EQ(baUpdateNodes(instance, 1.0f, nullptr, nullptr), 0);
    EXPECT_NEAR(instance->nodes[0].position[0], 10, 1e-3f);
}

// Step 0 plays a segment at its own rate, 1048576 / frame time: 1024 (one
// frame a sixtieth) for a frame time of 1024 or 0, 512 at 30 frames a second.
TEST_F(AnimQueue, StepZeroPlaysTheSegmentsOwnRate)
{
    const struct {
        const char* segment;
        int step;
    } cases[] = {{"walk", 1024}, {"zero", 1024}, {"thirty", 512}, {"double", 2048}};
    for (const auto& c : cases) {
        // Empties the queue so that Head is the entry of this case and not the previous one.
        baFlushAnimQueue(instance, 0);
        ASSERT_EQ(baQueueAnimNormal(instance, Seg(c.segment), 0, -1, 0, nullptr, nullptr, 1), 1);
        EXPECT_EQ(Head().step, c.step) << c.segment;
        // An explicit speed is taken as it stands; setting 0 afterwards has to bring back the
        // segment's own rate, for example 1048576 / 2048 = 512 for "thirty".
        baSetAnimSpeed(instance, 3000, 0, 0, 1);
        EXPECT_EQ(Head().step, 3000);
        baSetAnimSpeed(instance, 0, 0, 0, 1);
        EXPECT_EQ(Head().step, c.step) << c.segment;
    }
}

// Ten frames at 30 frames a second, queued as game code queues a one-shot,
// take 20 sixtieths: half way at 10, short of the end at 19, at the end at
// 20; the next update passes it and finishes the entry.
TEST_F(AnimQueue, ATenFrameSegmentAtThirtyFramesASecondTakesTwentySixtieths)
{
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("thirty"), 0, -1, BQUEUEFLAG_FIRST, Record, nullptr, 1), 1);
    for (int sixtieth = 1; sixtieth <= 20; ++sixtieth) {
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
        // Ten steps of 512 make 5120, which is frame 5, so x is 5.
        if (sixtieth == 10) {
            EXPECT_NEAR(instance->nodes[0].position[0], 5, 1e-3f);
        }
        if (sixtieth == 19) {
            EXPECT_EQ(Head().frame, 19 * 512);
        }
    }
    // Reaching the end exactly does not finish an entry; only passing it does. At 10240 it is
    // therefore still playing.
    EXPECT_EQ(Head().frame, 10 * 1024);
    EXPECT_EQ(baIsActorAnimPlaying(instance, nullptr), 1);
    // The first update moves half a frame before the callback runs, so the start is seen at 0.5
    // and not at 0.
    EXPECT_EQ(calls, (std::vector<Call>{{BQUEUECALLBACK_STARTED, Seg("thirty"), 0.5f}}));
    baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_EQ(baIsActorAnimPlaying(instance, nullptr), 0);
    EXPECT_EQ(calls.back(), (Call{BQUEUECALLBACK_FINISHED, Seg("thirty"), 10}));
    EXPECT_NEAR(baAnimSegmentDeltaToTime(Seg("thirty"), 1.0f), 20.0f / 60.0f, 1e-6f);
}

TEST_F(AnimQueue, ARepeatCountOfThreePlaysThreeTimes)
{
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, -1, 0, Record, nullptr, 3), 1);
    // Three plays take 30 updates; the spare ones show that nothing more is reported after the
    // finish.
    for (int i = 0; i < 40; i++)
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    int wraps = 0, finishes = 0, starts = 0;
    for (const Call& c : calls) {
        wraps += c.reason == BQUEUECALLBACK_WRAPPED;
        finishes += c.reason == BQUEUECALLBACK_FINISHED;
        starts += c.reason == BQUEUECALLBACK_STARTED;
    }
    EXPECT_EQ(starts, 1);
    // Three plays have two joins between them. The last end is reported as finished, not as
    // another wrap.
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(calls.back().reason, BQUEUECALLBACK_FINISHED);
}

TEST_F(AnimQueue, VariantsSwitchOnWrapsAsTheFlagsSay)
{
    const struct {
        const char* segment;
        unsigned flags;
        bool alternates;
    } cases[] = {
        {"walk", BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS, false},                        // a group of one
        {"v0", BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS | BQUEUEFLAG_NOREPEAT, true},     // a group of two
    };
    for (const auto& c : cases) {
        baFlushAnimQueue(instance, 0);
        ASSERT_EQ(baQueueAnimNormal(instance, Seg(c.segment), 1024, -1, c.flags, nullptr, nullptr, 1), 1);
        _TBActorAnimSegment* last = Seg(c.segment);
        for (int wrap = 0; wrap < 6; wrap++) {
            // Comparing the seed before and after shows whether the update drew a random number.
            const uint32_t seed = bHoldRand;
            // Eleven frames over a segment of ten leave the entry one frame further on each time,
            // at 1, 2 and so on up to 6, so each update crosses the end exactly once.
            baUpdateNodes(instance, 11.0f, nullptr, nullptr);   // one wrap each
            _TBActorAnimSegment* now = Head().segment;
            if (c.alternates) {
                // With no repeats allowed in a group of two, the choice can only be the other
                // variant, yet a random number is still drawn.
                EXPECT_NE(now, last) << wrap;
                EXPECT_NE(bHoldRand, seed);
            } else {
                EXPECT_EQ(now, last) << wrap;
                EXPECT_EQ(bHoldRand, seed);   // nothing drawn
            }
            last = now;
        }
    }
}

TEST_F(AnimQueue, ABlendRisesByItsRateAndTurnsPlainPastOne)
{
    ASSERT_EQ(baQueueAnim(instance, BQUEUETYPE_BLEND, Seg("walk"), 1024, -1, 0.25f, 0, nullptr, nullptr, 1), 1);
    // Multiples of 0.25 are exact in float, so the weights can be compared for equality. At
    // exactly 1 the entry is still a blend.
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f}) {
        baUpdateNodes(instance, 1.0f, nullptr, nullptr);
        EXPECT_EQ(Head().weight, expected);
        EXPECT_EQ(Head().type, BQUEUETYPE_BLEND);
        EXPECT_EQ(instance->nodes[0].blendWeight, expected);
    }
    EXPECT_EQ(Head().frame, 4 * 1024);
    // The fifth would pass 1: plain from now on, with the whole step.
    EXPECT_EQ(baUpdateNodes(instance, 1.0f, nullptr, nullptr), 2);
    EXPECT_EQ(Head().type, BQUEUETYPE_PLAIN);
    EXPECT_EQ(Head().frame, 5 * 1024);
    EXPECT_EQ(instance->nodes[0].blendWeight, 0.0f);
    EXPECT_NEAR(instance->nodes[0].position[0], 5, 1e-3f);
}

TEST_F(AnimQueue, FlushingKeepsTheFirstEntriesAndCallsTheRestBack)
{
    // Only the addresses are used, to give each entry its own context; Record ignores them.
    int context[3];
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(baQueueAnimNormal(instance, Seg(i ? "next" : "walk"), 0, -1, 0, Record, &context[i], 1), 1);
    baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    calls.clear();
    // The number is how many entries to keep from the head on. The started walk stays, and the two
    // waiting ones are called back as flushed.
    baFlushAnimQueue(instance, 1);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].reason, BQUEUECALLBACK_FLUSHED);
    EXPECT_EQ(baIsActorAnimPlaying(instance, nullptr), 1);
    EXPECT_EQ(instance->lastStarted, 0);
    calls.clear();
    // Keeping none also flushes the playing entry, whose callback sees the pose of the one update
    // made, x = 1.
    baFlushAnimQueue(instance, 0);
    EXPECT_EQ(calls, (std::vector<Call>{{BQUEUECALLBACK_FLUSHED, Seg("walk"), 1}}));
    EXPECT_EQ(baIsActorAnimPlaying(instance, nullptr), 0);
    EXPECT_EQ(instance->head, 0);
    // 255 stands for no entry started, since slot 0 is a valid index, as the check after the first
    // flush shows.
    EXPECT_EQ(instance->lastStarted, 255);
    // Both positions agree after a full flush, so no movement of the flushed animation is left
    // between them.
    EXPECT_EQ(instance->nodes[0].previousPosition[0], instance->nodes[0].position[0]);
}

// Counts controller calls, which shows whether the node was really posed. It outlives a test, so
// the test resets it first.
int controllerCalls;
int Controller(_TBActorInstance*, _TBActorNodeInstance*, void*) { return ++controllerCalls; }

TEST_F(AnimQueue, AnInvisibleSparedInstanceAdvancesWithoutAPose)
{
    controllerCalls = 0;
    baSetActorNodeController(&instance->nodes[0], Controller, nullptr);
    // Sparing needs both this flag and a visibility of 0. Time, events and callbacks still
    // advance; only the pose and the node controllers are skipped.
    instance->flags |= BACTORINST_SPAREINVISIBLE;
    instance->visibility = 0;
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, -1, 0, Record, nullptr, 1), 1);
    baUpdateNodes(instance, 0.0f, nullptr, nullptr);
    baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_EQ(Head().frame, 1024);
    EXPECT_EQ(RaisedFrames(), (std::vector<int>{0, 1}));
    EXPECT_EQ(calls.size(), 1u);
    // A posed node would be at x = 1 by now.
    EXPECT_EQ(instance->nodes[0].position[0], 0.0f);
    EXPECT_EQ(controllerCalls, 0);
    instance->visibility = 1;
    // Once visible, the node is posed at the current frame 2 at once, with no catching up on the
    // skipped pose.
    baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_NEAR(instance->nodes[0].position[0], 2, 1e-3f);
    EXPECT_EQ(controllerCalls, 1);
}

TEST_F(AnimQueue, EventsAcrossWraps)
{
    const struct {
        const char* what;
        uint32_t type;
        unsigned flags;
        int repeat;
        std::vector<int> frames;   // raised by the update from 9 across the end to 1
    } cases[] = {
        {"looping plain", BQUEUETYPE_PLAIN, BQUEUEFLAG_LOOP, 1, {0, 1, 10}},   // in table order
        {"repeated plain", BQUEUETYPE_PLAIN, 0, 2, {10}},
        {"looping blend", BQUEUETYPE_BLEND, BQUEUEFLAG_LOOP, 1, {}},
    };
    for (const auto& c : cases) {
        baFlushAnimQueue(instance, 0);
        // The blend rate of 0.01 keeps the weight far below 1 in these two updates, so the blend
        // case stays a blend throughout.
        ASSERT_EQ(baQueueAnim(instance, uint8_t(c.type), Seg("walk"), 1024, 9 * 1024, 0.01f, c.flags, nullptr,
                              nullptr, c.repeat),
                  1);
        baUpdateNodes(instance, 0.0f, nullptr, nullptr);   // the first update raises frame 9 itself
        EXPECT_EQ(RaisedFrames(), (std::vector<int>{9})) << c.what;
        raised.clear();
        // From 9 two frames lead past the end at 10 to frame 1. Only the looping plain entry
        // raises events on both sides of the wrap; the repeated one raises just the end's, and the
        // blend none.
        baUpdateNodes(instance, 2.0f, nullptr, nullptr);
        EXPECT_EQ(Head().frame, 1024) << c.what;
        EXPECT_EQ(RaisedFrames(), c.frames) << c.what;
        raised.clear();
    }
}

TEST_F(AnimQueue, RootMotionAddsACyclesTravelAcrossTheWrap)
{
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, 5 * 1024, BQUEUEFLAG_LOOP, nullptr, nullptr, 1), 1);
    float total = 0, motion[4], turn[4];
    // Ten single frames from 5 go once round the cycle and back to 5. The step across the wrap
    // takes x from 10 to 1, a difference of -9; adding the cycle's travel of 10 makes it 1.
    // Without that the total would be 0 instead of 10.
    for (int i = 0; i < 10; i++) {
        baUpdateNodes(instance, 1.0f, motion, turn);
        total += motion[0];
        EXPECT_EQ(motion[3], 1.0f);
        EXPECT_EQ(turn[3], 1.0f);
    }
    EXPECT_EQ(Head().frame, 5 * 1024);
    EXPECT_NEAR(total, 10.0f, 2e-3f);
    // Into the instance's frame: scaled by its scale.
    instance->scale[0] = 2;
    // One frame of travel times the scale of 2 gives 2. The turn output may be null on its own.
    baUpdateNodes(instance, 1.0f, motion, nullptr);
    EXPECT_NEAR(motion[0], 2.0f, 1e-3f);
    // Without an output there is no root motion.
    baUpdateNodes(instance, 1.0f, nullptr, nullptr);
    EXPECT_EQ(instance->flags & BACTORINST_ROOTMOTION, 0);
}

// Returns 1, which ends the callbacks of the current update after this one.
int Stop(EBQueueCallbackReason reason, _TBActorInstance* instance, _TBActorAnimSegment* segment, void* context)
{
    Record(reason, instance, segment, context);
    return 1;
}

TEST_F(AnimQueue, AnUpdateCallsEightCallbacksBackUntilOneSaysStop)
{
    // Five one-shots that all end in one update: ten records, two dropped.
    _TBActorInstance* five = Instance(actor, 5);
    ASSERT_NE(five, nullptr);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(baQueueAnimNormal(five, Seg("walk"), 1024, -1, 0, Record, nullptr, 1), 1);
    // 100 frames cover all five segments of ten. Each entry records a start and a finish, so the
    // eight places hold the first four entries, and the fifth's two records are dropped, each with
    // its own log line.
    EXPECT_EQ(baUpdateNodes(five, 100.0f, nullptr, nullptr), 5);
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[7].reason, BQUEUECALLBACK_FINISHED);
    EXPECT_TRUE(Logged("baUpdateNodes: callback queue full, reason 2 dropped")) << log;
    EXPECT_TRUE(Logged("baUpdateNodes: callback queue full, reason 0 dropped")) << log;

    calls.clear();
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(baQueueAnimNormal(five, Seg("walk"), 1024, -1, 0, Stop, nullptr, 1), 1);
    baUpdateNodes(five, 100.0f, nullptr, nullptr);
    // Two entries would give four records, but the first callback already says stop.
    EXPECT_EQ(calls.size(), 1u);
}

// At file level because UpdateOther is a plain function; the test sets it before the update that
// calls back.
_TBActorInstance* other;
// Runs a nested update from inside a callback. It is called for both the start and the finish of
// its entry: the first call plays the other queue to its end, and the second finds it empty.
int UpdateOther(EBQueueCallbackReason reason, _TBActorInstance* instance, _TBActorAnimSegment* segment, void* context)
{
    Record(reason, instance, segment, context);
    baUpdateNodes(other, 100.0f, nullptr, nullptr);   // refills the shared table
    return 0;
}

TEST_F(AnimQueue, ACallbackMayUpdateAnotherInstance)
{
    other = Instance(actor, 4);
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(baQueueAnimNormal(other, Seg("next"), 1024, -1, 0, Record, nullptr, 1), 1);
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, -1, 0, UpdateOther, nullptr, 1), 1);
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, -1, 0, Record, nullptr, 1), 1);
    // Ten of the twelve frames finish the first walk and the remaining two go to the second.
    baUpdateNodes(instance, 12.0f, nullptr, nullptr);
    // walk started and finished, the second walk started: three records of
    // this update, whatever the other instance's update recorded meanwhile.
    int mine = 0;
    // The other instance queued only "next", so the segment tells whose record it is.
    for (const Call& c : calls)
        mine += c.segment == Seg("walk");
    EXPECT_EQ(mine, 3);
}

TEST_F(AnimQueue, AnEntryStartingPastItsEndHandsOnNoTime)
{
    // Nothing moves in an update of no time; the entry is past its end at once.
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("walk"), 1024, 20 * 1024, 0, nullptr, nullptr, 1), 1);
    ASSERT_EQ(baQueueAnimNormal(instance, Seg("next"), 1024, -1, 0, nullptr, nullptr, 1), 1);
    // Both entries are processed although no time passes. The ten frames by which walk starts
    // beyond its end are not time left over, so next begins at frame 0 and not at frame 10.
    EXPECT_EQ(baUpdateNodes(instance, 0.0f, nullptr, nullptr), 2);
    EXPECT_EQ(Head().segment, Seg("next"));
    EXPECT_EQ(Head().frame, 0);
}

}   // namespace
