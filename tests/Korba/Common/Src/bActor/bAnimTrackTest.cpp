// Key tracks, segments and animation events: evaluation at and between keys
// and outside them, the morph key pair, the segment look-ups and conversions,
// event ranges in both directions, kind-0 text with handles and the hooks.
#include <cmath>

#include "bActorTestEnv.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"

namespace {

// Tracks built in place: step 1 and base 0 make every stored value exact.
_TBAnimTrack3 Track3(std::vector<_TBAnimKey3>* keys)
{
    // The track only points at the vector's storage, so the vector must outlive it and must not
    // grow while it is in use. The 0 after the count is lastKey, the search hint, which evaluation
    // updates in place.
    return {{0, 0, 0}, uint16_t(keys->size()), 0, {1, 1, 1}, keys->data()};
}

TEST(AnimTracks, KeysExactlyBetweenAndOutside)
{
    // The gaps are uneven, 1 frame and then 3, so a blend that forgot to divide by the gap would
    // show up in the second stretch.
    std::vector<_TBAnimKey3> keys = {{5, {10, 20, 30}}, {6, {20, 40, 60}}, {9, {50, 50, 50}}};
    _TBAnimTrack3 track = Track3(&keys);
    const struct {
        // Frames are in 1/1024ths. For 6 * 1024 + 256 the fraction is 256 / 3072, a twelfth, so x
        // is 20 + 30 / 12 = 22.5.
        int frame;
        float x, y;
    } cases[] = {
        {5 * 1024 + 512, 15, 30},   // the midpoint
        {6 * 1024, 20, 40},         // the key itself
        {6 * 1024 + 256, 22.5f, 40 + 10.0f / 12},   // a twelfth of the way to 9
        {7 * 1024 + 512, 35, 45},
        {2 * 1024, 10, 20},         // before the first key: the first
        {-5000, 10, 20},
        {9 * 1024, 50, 50},
        {12 * 1024 + 7, 50, 50},    // past the last key: the last
        {5 * 1024, 10, 20},
    };
    for (const auto& c : cases) {
        float v[3];
        baEvalAnimTrack3(v, &track, c.frame);
        EXPECT_FLOAT_EQ(v[0], c.x) << c.frame;
        EXPECT_FLOAT_EQ(v[1], c.y) << c.frame;
    }
    // The hint follows a forward play.
    float v[3];
    // lastKey is the index of the key at or before the frame: key 1 stands at frame 6, key 2 at
    // frame 9.
    baEvalAnimTrack3(v, &track, 6 * 1024 + 100);
    EXPECT_EQ(track.lastKey, 1);
    baEvalAnimTrack3(v, &track, 9 * 1024);
    EXPECT_EQ(track.lastKey, 2);

    // With a single key there is no neighbour to blend with, so its value must hold before, at and
    // after its frame.
    std::vector<_TBAnimKey3> one = {{3, {7, 8, 9}}};
    _TBAnimTrack3 single = Track3(&one);
    for (int frame : {0, 3 * 1024, 3 * 1024 + 1, 100 * 1024}) {
        baEvalAnimTrack3(v, &single, frame);
        EXPECT_EQ(v[2], 9.0f) << frame;
    }
}

TEST(AnimTracks, KeysOutOfOrderAreTakenWithoutBlending)
{
    // The gaps here are 0 and -2 frames, which would give a division by zero or a fraction outside
    // 0 to 1. The test leaves open which key is picked, but the value must be a stored one.
    std::vector<_TBAnimKey3> keys = {{4, {10, 0, 0}}, {4, {20, 0, 0}}, {2, {30, 0, 0}}};
    _TBAnimTrack3 track = Track3(&keys);
    for (int frame = 0; frame < 8 * 1024; frame += 100) {
        float v[3];
        baEvalAnimTrack3(v, &track, frame);
        EXPECT_TRUE(v[0] == 10 || v[0] == 20 || v[0] == 30) << frame << " " << v[0];
    }
}

TEST(AnimTracks, RotationsSlerpBetweenKeys)
{
    // Identity and a quarter turn about z, stored with step 1/65535 around base -1.
    const float s = 0.70710677f;
    // Maps -1 to 0 and 1 to 65535. Zero falls on 32767.5 and rounds to 32768, which reads back as
    // about 0.000015, hence the tolerances of 1e-4 below.
    const auto q = [](float v) { return uint16_t(std::lround((v + 1.0f) * 65535.0f / 2.0f)); };
    std::vector<_TBAnimKey4> keys = {{0, {q(0), q(0), q(0), q(1)}}, {2, {q(0), q(0), q(s), q(s)}}};
    // The field order differs from the three-value track: count, hint, keys, then base and step.
    _TBAnimTrack4 track = {2, 0, keys.data(), {-1, -1, -1, -1}, {2.0f / 65535, 2.0f / 65535, 2.0f / 65535, 2.0f / 65535}};
    float r[4];
    // Frame 1 is halfway between the keys at 0 and 2, so the turn is 45 degrees. A quaternion
    // holds the sine and cosine of half the angle, hence BM_PI / 8.
    baEvalAnimTrack4(r, &track, 1024);
    EXPECT_NEAR(r[2], std::sin(BM_PI / 8), 1e-4f);
    EXPECT_NEAR(r[3], std::cos(BM_PI / 8), 1e-4f);
    baEvalAnimTrack4(r, &track, 5 * 1024);
    EXPECT_NEAR(r[2], s, 1e-4f);
}

TEST(AnimTracks, AMorphKeyPairFadesTargetsOutAndIn)
{
    // A: targets 3, 5 and none at 0.8, 0.4, 0; B: targets 5, 7 and none at 0.2, 1, 0.
    std::vector<_TBAnimKeyTarget3> keys = {{0, {8, 4, 0}, {3, 5, 0}}, {2, {2, 10, 0}, {5, 7, 0}}};
    _TBAnimTrackTarget3 track = {{0, 0, 0}, 2, 0, {0.1f, 0.1f, 0.1f}, keys.data()};
    // Six slots hold the worst case, three targets from each key with none in common.
    float w[6];
    uint8_t t[6];
    // Halfway, each key counts half. Target 3 gets 0.8 / 2 = 0.4 and target 7 gets 1 / 2 = 0.5,
    // while target 5, named by both keys, is merged into one slot: 0.4 / 2 + 0.2 / 2 = 0.3.
    baEvalAnimTrackTarget3(w, t, &track, 1024);
    const uint8_t targets[6] = {3, 5, 7, 0, 0, 0};
    const float weights[6] = {0.4f, 0.3f, 0.5f, 0, 0, 0};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(t[i], targets[i]) << i;
        EXPECT_NEAR(w[i], weights[i], 1e-6f) << i;
    }
    baEvalAnimTrackTarget3(w, t, &track, 0);   // a key exactly: A, nothing after it
    const uint8_t exact[6] = {3, 5, 0, 0, 0, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(t[i], exact[i]) << i;
    EXPECT_NEAR(w[0], 0.8f, 1e-6f);
    EXPECT_EQ(w[3], 0.0f);
}

// ---------------------------------------------------------------- with an actor
class AnimEvents : public ActorTest {
protected:
    // The lists are static and outlive each test, so they are emptied here. The event has to exist
    // before it can be trapped.
    void SetUp() override
    {
        ActorTest::SetUp();
        texts.clear();
        played.clear();
        ActrSource source;
        source.nodes = {Node("root"), Node("hand", 0)};
        for (int frame : {0, 1, 2, 3, 9, 10})
            source.nodes[1].events.push_back({frame, "tock", std::to_string(frame), 0});
        // This lands at index 6 of the node's event table, after the six numbered events; the play
        // hook test relies on that position.
        source.nodes[1].events.push_back({2, "script", "", 1});
        source.nodes[1].events.push_back({4, "tock", std::string(300, 'x'), 0});
        // Three segments share the type "group" to serve as its variants 0 to 2. "flat" has
        // neither length nor frame time, for the divisions by zero.
        source.segments = {Segment("a", 0, 10, "group"), Segment("b", 0, 10, "group"), Segment("c", 0, 10, "group"),
                           Segment("flat", 4, 4, "", 0)};
        actor = Load(Build(source));
        ASSERT_NE(actor, nullptr);
        instance = Instance(actor);
        ASSERT_NE(instance, nullptr);
        bkCreateEvent("tock");
        bkTrapEventCallback("tock", Raised, nullptr);
    }

    void TearDown() override
    {
        bkDeleteEventTraps("tock");
        bkDeleteEvent("tock");
        ActorTest::TearDown();
    }

    // Returns the frame numbers carried as event data. The text is two 8-digit hex numbers, each
    // followed by a space, so the data starts at character 18. A range must not take in frame 4,
    // whose data is not a number and would make stoi throw.
    std::vector<int> Play(int from, int to, int direction, int inclusive)
    {
        texts.clear();
        bPlayAnimEvents(instance, &instance->nodes[1], actor->nodeTable[1], from, to, direction, inclusive,
                        &actor->segments[0]);
        std::vector<int> frames;
        for (const std::string& text : texts)
            frames.push_back(std::stoi(text.substr(18)));
        return frames;
    }

    // Static, since the trap takes a plain function pointer; the text is copied into a string, so
    // it need not outlast the call.
    static void Raised(char*, char* text, void*, void*) { texts.push_back(text); }
    static void Played(_TBActorInstance* instance, _TBActorNodeInstance* node, _TBActorAnimEvent* event)
    {
        played.push_back({instance, node, event});
    }

    struct PlayedEvent {
        _TBActorInstance* instance;
        _TBActorNodeInstance* node;
        _TBActorAnimEvent* event;
    };
    static std::vector<std::string> texts;
    static std::vector<PlayedEvent> played;
    _TBActor* actor = nullptr;
    _TBActorInstance* instance = nullptr;
};
std::vector<std::string> AnimEvents::texts;
std::vector<AnimEvents::PlayedEvent> AnimEvents::played;

TEST_F(AnimEvents, RangesForwardBackwardInclusiveAndWrapped)
{
    using F = std::vector<int>;
    // The ends act as whole frames: 1000 / 1024 counts as 1 and 3100 / 1024 as 3. Without the
    // inclusive flag the frame started from is left out, so a play continued from there does not
    // raise its events twice.
    EXPECT_EQ(Play(1000, 3100, 1, 0), (F{2, 3}));
    EXPECT_EQ(Play(1000, 3100, 1, 1), (F{1, 2, 3}));
    EXPECT_EQ(Play(9 * 1024, 1 * 1024, 1, 0), (F{0, 1, 10}));   // wrapped: 10, 0 and 1, in table order
    EXPECT_EQ(Play(9 * 1024, 1 * 1024, 1, 1), (F{0, 1, 9, 10}));
    EXPECT_EQ(Play(3100, 1000, -1, 0), (F{1, 2}));
    EXPECT_EQ(Play(3100, 1000, -1, 1), (F{1, 2, 3}));
    // Backward from 1 the play passes 0, wraps to the segment's end at 10 and goes down to 9;
    // frame 1, the start, is left out.
    EXPECT_EQ(Play(1 * 1024, 9 * 1024, -1, 0), (F{0, 9, 10}));
    EXPECT_EQ(Play(2 * 1024, 2 * 1024 + 300, 1, 0), F{});
    EXPECT_EQ(Play(2 * 1024, 2 * 1024 + 300, 1, 1), F{2});
}

TEST_F(AnimEvents, KernelEventTextNamesTheInstanceByHandle)
{
    Play(1000, 1100, 1, 1);
    ASSERT_EQ(texts.size(), 1u);
    char expected[64];
    // Nodes are numbered from 1 in the text, so nodes[1] appears as 2.
    std::snprintf(expected, sizeof expected, "%08x %08x 1", instance->handle, 2u);
    EXPECT_EQ(texts[0], expected);
    // What the text names can be looked up again, while the instance lives.
    const uint32_t handle = uint32_t(std::stoul(texts[0].substr(0, 8), nullptr, 16));
    const uint32_t node = uint32_t(std::stoul(texts[0].substr(9, 8), nullptr, 16));
    EXPECT_EQ(baFindActorInstanceByHandle(handle), instance);
    EXPECT_EQ(baFindNodeInstanceByNumber(instance, node), &instance->nodes[1]);
    // Long data is cut at the 256-byte buffer.
    texts.clear();
    // Called directly because Play would try to read the x's as a number. Start and end are equal,
    // so only the inclusive flag lets frame 4 in.
    bPlayAnimEvents(instance, &instance->nodes[1], actor->nodeTable[1], 4 * 1024, 4 * 1024, 1, 1,
                    &actor->segments[0]);
    ASSERT_EQ(texts.size(), 1u);
    // The last byte is the terminator: 18 characters of prefix leave room for 237 of the 300 x's.
    EXPECT_EQ(texts[0].size(), 255u);
}

TEST_F(AnimEvents, ScriptedEventsGoToThePlayHookOnly)
{
    Play(1000, 2100, 1, 0);
    EXPECT_TRUE(played.empty());   // no hook: not raised at all
    bSetAnimEventCallbacks(nullptr, nullptr, Played);
    // Frame 2 has two events. Only the kind-0 one reaches the kernel trap, so the result holds a
    // single 2, and the other goes to the hook.
    EXPECT_EQ(Play(1000, 2100, 1, 0), std::vector<int>{2});
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].instance, instance);
    EXPECT_EQ(played[0].node, &instance->nodes[1]);
    EXPECT_EQ(played[0].event, &actor->nodeTable[1]->events[6]);
}

TEST_F(AnimEvents, TreeEventsRunFromTheLowerFrameUpToTheHigher)
{
    texts.clear();
    // Unlike Play without the flag, the lower end is included and the higher left out: 1 and 2 are
    // raised, 3 is not.
    PlayAnimTreeEvents(instance, actor, 3 * 1024, 1 * 1024);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(18), "1");
    EXPECT_EQ(texts[1].substr(18), "2");
    texts.clear();
    // Both ends count as frame 1, so the range is empty.
    PlayAnimTreeEvents(instance, actor, 1000, 1100);
    EXPECT_TRUE(texts.empty());
    // A node whose animation index lies outside the actor's table has no source.
    instance->nodes[1].animNodeIndex = 7;
    // The range covers frames that do have events, so the silence comes from the index 7 alone,
    // the actor having two nodes.
    PlayAnimTreeEvents(instance, actor, 0, 5 * 1024);
    EXPECT_TRUE(texts.empty());
}

TEST_F(AnimEvents, SegmentsByNameAndTypeAndTheirConversions)
{
    EXPECT_EQ(baFindAnimSegmentByCRC(actor, Crc("b")), &actor->segments[1]);
    EXPECT_EQ(baFindAnimSegmentByCRC(actor, Crc("nothing")), nullptr);
    EXPECT_EQ(baFindAnimSegmentByCRC(nullptr, Crc("b")), nullptr);
    EXPECT_EQ(baFindAnimSegmentOfTypeByCRC(actor, Crc("group"), 2), &actor->segments[2]);
    EXPECT_EQ(baFindAnimSegmentOfTypeByCRC(actor, Crc("group"), 3), nullptr);
    EXPECT_EQ(baFindAnimSegmentOfTypeByCRC(actor, Crc("flat"), 0), &actor->segments[3]);
    EXPECT_EQ(baFindAnimSegmentOfTypeByCRC(actor, Crc("none"), -1), nullptr);
    // Read just before the random pick, since the expected value is computed from the state that
    // the pick starts with.
    uint32_t seed = bHoldRand;
    _TBActorAnimSegment* random = baFindAnimSegmentOfTypeByCRC(actor, Crc("group"), -1);
    // One step of the generator known from Microsoft's C rand, whose result is bits 16 to 30. The
    // state must advance exactly once, and the remainder by 3 is the segment's index directly
    // because the "group" variants come first in the table.
    const uint32_t once = seed * 214013u + 2531011u;
    EXPECT_EQ(bHoldRand, once);
    EXPECT_EQ(random, &actor->segments[(once >> 16 & 0x7FFF) % 3]);

    _TBActorAnimSegment* a = &actor->segments[0];
    EXPECT_EQ(baAnimSegmentDeltaToFrame(a, 0.5f), 5 * 1024);
    EXPECT_FLOAT_EQ(baAnimSegmentFrameToDelta(a, 5 * 1024), 0.5f);
    // Ten frames at 1024 per sixtieth of a second last a sixth of a second.
    EXPECT_FLOAT_EQ(baAnimSegmentDeltaToTime(a, 1.0f), 10 * 1024 / (1024.0f * 60));
    _TBActorAnimSegment* flat = &actor->segments[3];   // no length, frame time 0
    EXPECT_EQ(baAnimSegmentFrameToDelta(flat, 9999), 0.0f);
    EXPECT_EQ(baAnimSegmentDeltaToTime(flat, 1.0f), 0.0f);
    // With no length, any delta gives the start frame.
    EXPECT_EQ(baAnimSegmentDeltaToFrame(flat, 0.7f), 4 * 1024);
}

}   // namespace
