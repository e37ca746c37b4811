// Effect nodes: the life cycle of one frame against calls and frame times,
// the keyframe blend, the effect record and its bad input, copies, and
// nodes destroyed under a running update.
#include <cstring>
#include <string>
#include <vector>

#include "TestSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frSchemaTestSupport.h"
#include "frWorldNodeTestEnv.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// Fixture for tests that load effect nodes from token records. It keeps the reasons the nodes'
// callbacks report, so that a test can compare them with the exact list it expects.
class Effects : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        reasons.clear();
    }
    void TearDown() override
    {
        // Nodes go before the resource handler, and the handler before the base's TearDown, the
        // reverse of SetUp. The list is empty when a test has deleted its nodes itself, hence the
        // check.
        if (sector->fFirstNode)
            sector->fFirstNode->fDeleteNodeList();
        delete feResourceHandler;
        feResourceHandler = nullptr;
        WorldNodeTest::TearDown();
    }

    // A "Test Plain" record (kind 1) whose real field holds the value.
    static WsEntityClass Plain(float real)
    {
        WsEntityClass record;
        std::string error;
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failure the record is still returned and the test goes on.
        EXPECT_TRUE(wsClassRecord(wsTestSchema, "Test Plain", 1, {{"fReal", double(real)}}, &record, &error)) << error;
        return record;
    }
    // An effect node read from the record, with the class (kind 1 private) when given.
    CFWorldNodeEffect* LoadEffect(const std::string& name, const WsEffect& record,
                                  const WsEntityClass* entityClass = nullptr, WsForm form = WsForm::Text)
    {
        auto* effect = static_cast<CFWorldNodeEffect*>(Make(FWORLDNODETYPE_EFFECT, name));
        WsTokens tokens;
        // The class tokens have to precede the effect's, since the parser is asked for the class
        // before ParseNode reads the rest of the same stream.
        if (entityClass)
            wsEntityClass(&tokens, *entityClass);
        wsEffect(&tokens, record);
        Open(tokens, form);
        if (entityClass)
            effect->fEntityClass = world->fParser.fGetNextEntityClass(1);
        effect->ParseNode(world);
        return effect;
    }
    // Runs the fix-up passes (an enabled effect starts on the last) and
    // hears the node's callback from then on.
    void Start(CFWorldNodeEffect* effect)
    {
        // The callback is set before the passes run, so that reason 0 of an effect enabled in its
        // record is heard too.
        effect->fCallback = Heard;
        effect->fCallbackData = this;
        FixUp({effect});
    }
    static void Heard(CFWorldNodeEffect*, void* data, EFEffectCallbackReason reason)
    {
        // The data pointer must be the fixture itself. A node whose fCallback is Heard but whose
        // fCallbackData is something else must not reach a callback.
        static_cast<Effects*>(data)->reasons.push_back(int(reason));
    }
    // The cast is unchecked, so the class has to be a "Test Plain" one.
    static float Real(CFEntityClass* entityClass) { return static_cast<CECTestPlain*>(entityClass)->fReal; }

    // Reasons in the order heard: 0 when the effect starts, 1 when it stops, 2 when it finishes.
    // SetUp empties it and the scenario loop empties it before each step; elsewhere it gathers
    // over the whole test.
    std::vector<int> reasons;
};

// The flags that change as an effect runs. Masking with them keeps settings such as repeat or
// linger out of the comparison; a masked value of 0 means the effect is running.
constexpr uint32_t kLife = FEFFECT_IDLE | FEFFECT_STOPPING | FEFFECT_WAITINGTOREPEAT;

// One step of a table: a call (or an update of dt seconds) and what follows.
enum class Call { Update, SwitchOn, SwitchOff, Restart, Idle };
struct Step {
    Call call;
    // Read for Update steps only; the other calls pass no time.
    float dt;
    uint32_t life;                 // the flags of kLife afterwards
    float timer;
    std::vector<int> reasons;      // heard during the step
    bool enabled, shown;
};

struct Scenario {
    const char* name;
    WsEffect record;
    std::vector<Step> steps;
    // Set on the node after loading, as the record built here does not carry it.
    bool linger = false;   // as the derived effects whose visuals die out set it
};

WsEffect Record(float duration, bool noTimeout = false, bool repeat = false, float delay = 0.0f)
{
    WsEffect record;
    record.duration = duration;
    record.noTimeout = noTimeout;
    record.repeat = repeat;
    record.repeatDelay = delay;
    // Disabled, so that the last fix-up pass does not start the effect and the test's own first
    // call does. Tests that want the automatic start set this back to true.
    record.node.node.enabled = false;
    record.node.node.shown = false;
    return record;
}

// Each scenario drives a fresh node through its steps and checks flags, timer, callbacks and node
// state after every one, so a step relies on the state the earlier steps left.
TEST_F(Effects, ItsLifeFollowsCallsAndFrameTimes)
{
    const uint32_t I = FEFFECT_IDLE, S = FEFFECT_STOPPING, W = FEFFECT_WAITINGTOREPEAT;
    // Two traces. Timed, duration 1: updates of 0.5 and 0.75 bring the timer to 1.25, past the
    // end, so stop and finish are both reported in that update and the timer is zeroed. Repeating,
    // duration 0.5 and delay 1: 0.75 ends the cycle and hides the node, 0.75 more is still inside
    // the delay, and another 0.5 makes 1.25, which shows it again with the timer at 0 and no new
    // reason 0. The node stays enabled while it waits.
    const std::vector<Scenario> scenarios = {
        {"a timed effect times out, finishes and is disabled",
         Record(1.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true},
          {Call::Update, 0.5f, 0, 0.5f, {}, true, true},
          {Call::Update, 0.75f, I, 0, {1, 2}, false, false}}},
        {"without timeout it never stops by itself",
         Record(1.0f, true),
         {{Call::Restart, 0, 0, 0, {0}, true, true}, {Call::Update, 100, 0, 100, {}, true, true}}},
        {"a negative duration times out at once",
         Record(-1.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true}, {Call::Update, 0.25f, I, 0, {1, 2}, false, false}}},
        {"switched off it stops; without linger it finishes the next frame",
         Record(5.0f),
         {{Call::SwitchOn, 0, 0, 0, {0}, true, true},
          {Call::Update, 1, 0, 1, {}, true, true},
          {Call::SwitchOff, 0, S, 0, {1}, true, true},
          {Call::Update, 0.25f, S | I, 0.25f, {2}, false, false}}},
        {"switching an idle or stopping effect off calls nothing but zeroes the timer",
         Record(5.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true},
          {Call::SwitchOff, 0, S, 0, {1}, true, true},
          {Call::Update, 0.25f, S | I, 0.25f, {2}, false, false},
          {Call::SwitchOff, 0, I | S, 0, {}, false, false},
          {Call::SwitchOn, 0, 0, 0, {0}, true, true},
          {Call::Update, 0.25f, 0, 0.25f, {}, true, true},
          {Call::SwitchOff, 0, S, 0, {1}, true, true},
          {Call::Update, 0.0f, S | I, 0, {2}, false, false},
          {Call::SwitchOff, 0, S | I, 0, {}, false, false}}},
        {"switching a running effect on restarts its duration without a call",
         Record(1.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true},
          {Call::Update, 0.75f, 0, 0.75f, {}, true, true},
          {Call::SwitchOn, 0, 0, 0, {}, true, true},
          {Call::Update, 0.75f, 0, 0.75f, {}, true, true},
          {Call::Restart, 0, 0, 0, {}, true, true}}},
        {"a repeating effect finishes every cycle and restarts after its delay",
         Record(0.5f, false, true, 1.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true},
          {Call::Update, 0.75f, I | W, 0, {1, 2}, true, false},
          {Call::Update, 0.75f, I | W, 0.75f, {}, true, false},
          {Call::Update, 0.5f, W, 0, {}, true, true},
          {Call::Update, 0.75f, I | W, 0, {1, 2}, true, false}}},
        {"a lingering repeating effect reports 2 in its first cycle only",
         Record(0.5f, false, true, 1.0f),
         {{Call::Restart, 0, 0, 0, {0}, true, true},
          {Call::Update, 0.75f, S, 0, {1}, true, true},
          {Call::Idle, 0, S | I, 0, {}, true, true},
          {Call::Update, 0.25f, S | I | W, 0.25f, {2}, true, false},
          {Call::Update, 1.0f, W, 0, {}, true, true},
          {Call::Update, 0.75f, S | W, 0, {1}, true, true},
          {Call::Idle, 0, S | I | W, 0, {}, true, true},
          {Call::Update, 0.25f, S | I | W, 0.25f, {}, true, true},
          {Call::Update, 1.0f, W, 0, {}, true, true}},
         true},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        CFWorldNodeEffect* effect = LoadEffect(scenario.name, scenario.record);
        // Without this flag a timeout stops and finishes in one update. With it the effect stays
        // in S until something sets FEFFECT_IDLE, and the update after that finishes it.
        if (scenario.linger)
            effect->fEffectFlags |= FEFFECT_LINGER;
        // The records are disabled, so this starts nothing; it only makes the node ready and
        // connects the callback.
        Start(effect);
        for (size_t i = 0; i < scenario.steps.size(); i++) {
            const Step& step = scenario.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // Emptied per step, so an unexpected extra callback fails at the step that caused it.
            reasons.clear();
            switch (step.call) {
            case Call::Update:
                // The frame time is static, not the node's, so the value stays in force for later
                // updates until it is set again.
                CFSystem::deltaTSeconds = step.dt;
                effect->Update();
                break;
            case Call::SwitchOn:
                effect->SwitchOn();
                break;
            case Call::SwitchOff:
                effect->SwitchOff();
                break;
            case Call::Restart:
                effect->Restart();
                break;
            case Call::Idle:   // as a derived effect does once its visuals are gone
                // Only the flag is set here. The next update finds it together with S and does the
                // finishing; the repeat delay is counted from the stop, so 0.25 and then 1.0
                // together exceed the delay of 1.
                effect->fEffectFlags |= FEFFECT_IDLE;
                break;
            }
            EXPECT_EQ(effect->fEffectFlags & kLife, step.life);
            EXPECT_FLOAT_EQ(effect->fEffectTimer, step.timer);
            EXPECT_EQ(reasons, step.reasons);
            EXPECT_EQ(bool(effect->fFlags & FWORLDNODE_ENABLED), step.enabled);
            EXPECT_EQ(bool(effect->fFlags & FWORLDNODE_SHOWN), step.shown);
        }
        // The node goes before the next scenario loads its own.
        effect->Delete();
    }
}

TEST_F(Effects, ConstructionParsingAndTheLastFixupPass)
{
    // Built without a record, so these are the constructor's values alone: idle, and already
    // asking for updates.
    CFWorldNodeEffect fresh;
    EXPECT_EQ(fresh.fType, FWORLDNODETYPE_EFFECT);
    EXPECT_EQ(fresh.fEffectFlags, FEFFECT_IDLE);
    EXPECT_TRUE(fresh.fPollingFlags & FNODEPOLL_UPDATE);
    EXPECT_EQ(fresh.fKeyframeCount, 0);
    EXPECT_EQ(fresh.fCurrentClass, nullptr);
    EXPECT_EQ(fresh.fCallback, nullptr);

    // Flag tokens use bit 0 only: they are the record's last seven tokens but four.
    WsEffect record = Record(2.5f, true, true, 0.75f);
    record.deleteWhenFinished = true;
    WsTokens tokens;
    wsEffect(&tokens, record);
    // The index of the first of the three flag tokens: with seven tokens from there to the end,
    // three are flags and four follow them.
    const size_t flags = tokens.size() - 7;
    for (size_t at = flags; at < flags + 3; at++) {
        // Guards the index above: all three flags were set in the record, so a token that is not 1
        // means the layout has moved and the edits below would hit the wrong fields.
        ASSERT_EQ(tokens[at].integer, 1);
        // 3 is binary 11 and 5 is binary 101: bit 0 is set with another bit beside it, which must
        // have no effect.
        tokens[at] = wsInt(at == flags + 1 ? 3 : 5);
    }
    auto* parsed = static_cast<CFWorldNodeEffect*>(Make(FWORLDNODETYPE_EFFECT, "parsed"));
    Read(parsed, tokens, WsForm::Binary);
    // Compared whole, without kLife, so a stray bit taken from a 3 or a 5 would show.
    EXPECT_EQ(parsed->fEffectFlags,
              FEFFECT_IDLE | FEFFECT_NOTIMEOUT | FEFFECT_REPEAT | FEFFECT_DELETEWHENFINISHED);
    EXPECT_FLOAT_EQ(parsed->fDuration, 2.5f);
    EXPECT_FLOAT_EQ(parsed->fRepeatDelay, 0.75f);
    EXPECT_EQ(parsed->fKeyframeCount, 1) << "without a class";
    EXPECT_EQ(parsed->fCurrentClass, nullptr);
    for (size_t at = flags; at < flags + 3; at++)
        tokens[at] = wsInt(2);
    auto* even = static_cast<CFWorldNodeEffect*>(Make(FWORLDNODETYPE_EFFECT, "even"));
    Read(even, tokens, WsForm::Text);
    EXPECT_EQ(even->fEffectFlags, FEFFECT_IDLE) << "bit 0 clear sets nothing";

    // Enabled in the record: it starts on the last pass with reason 0; disabled, it waits.
    WsEffect enabled = Record(1.0f);
    enabled.node.node.enabled = true;
    CFWorldNodeEffect* on = LoadEffect("on", enabled);
    CFWorldNodeEffect* off = LoadEffect("off", Record(1.0f));
    // Both nodes report into the same list, so the single 0 expected below also proves that the
    // disabled one stayed silent.
    on->fCallback = off->fCallback = Heard;
    on->fCallbackData = off->fCallbackData = this;
    // The bound leaves out the last pass, which FixUp runs afterwards.
    for (int pass = fFirstFixupPassNumber; pass < fLastFixupPassNumber; pass++)
        on->PostLoadFixup(world, pass);
    EXPECT_TRUE(reasons.empty()) << "only the last pass starts it";
    FixUp({on, off});
    EXPECT_EQ(reasons, std::vector<int>{0});
    EXPECT_EQ(on->fEffectFlags & kLife, 0u);
    EXPECT_TRUE(on->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(off->fEffectFlags & kLife, FEFFECT_IDLE);
    EXPECT_FALSE(off->fFlags & FWORLDNODE_ENABLED);
}

// Keyframes of 1, 2 and 3 seconds over classes whose real field is 0, 10
// and 40, at a frame of a quarter second: the blend reaches the next class
// at each keyframe's end and starts from it on the frame after.
TEST_F(Effects, KeyframesBlendOneIntoTheNextAndLoop)
{
    const WsEntityClass own = Plain(0.0f);
    // No timeout, because the 29 frames of 0.25 last 7.25 seconds, far beyond the duration of 1.
    WsEffect record = Record(1.0f, true);
    record.node.node.enabled = true;
    // The first keyframe names no class and takes the node's own, so the last keyframe blends back
    // to that one when the cycle loops.
    record.keyframes = {{1.0f, {}}, {2.0f, Plain(10.0f)}, {3.0f, Plain(40.0f)}};
    CFWorldNodeEffect* effect = LoadEffect("cycle", record, &own, WsForm::Binary);
    ASSERT_EQ(effect->fKeyframeCount, 3);
    ASSERT_NE(effect->fCurrentClass, nullptr);
    // The blend is written into this copy. Written into the node's own class it would overwrite
    // the starting value of keyframe 0, which is that same class.
    EXPECT_NE(effect->fCurrentClass, effect->fEntityClass) << "a working copy";
    EXPECT_EQ(effect->fKeyframes[0].entityClass, effect->fEntityClass);
    EXPECT_TRUE(effect->fCurrentClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    Start(effect);
    CFSystem::deltaTSeconds = 0.25f;
    // frame -> {keyframe, keyframe timer, real}
    const struct {
        // Keyframe 1 begins on frame 5 at timer 0; four frames later, on frame 9, it is 1 second
        // into 2, so the value is 10 + 0.5 * 30 = 25. The frame that changes keyframe adds no
        // time, so a loop takes 24 frames for its 6 seconds plus 3 changes: frame 27 is back at
        // keyframe 0, timer 0.
        int frame, keyframe;
        float timer, real;
    } expected[] = {
        {1, 0, 0.25f, 2.5f},  {2, 0, 0.5f, 5.0f},   {4, 0, 1.0f, 10.0f},  {5, 1, 0.0f, 10.0f},
        {9, 1, 1.0f, 25.0f},  {13, 1, 2.0f, 40.0f}, {14, 2, 0.0f, 40.0f}, {20, 2, 1.5f, 20.0f},
        {26, 2, 3.0f, 0.0f},  {27, 0, 0.0f, 0.0f},  {29, 0, 0.5f, 5.0f},
    };
    int frame = 0;
    for (const auto& row : expected) {
        // Rows skip frames but must be in ascending order, since the node can only be updated
        // forwards.
        while (frame < row.frame) {
            effect->Update();
            frame++;
        }
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(effect->fCurrentKeyframe, row.keyframe);
        EXPECT_FLOAT_EQ(effect->fKeyframeTimer, row.timer);
        EXPECT_FLOAT_EQ(Real(effect->fCurrentClass), row.real);
    }
    // A restart keeps the keyframe and its timer.
    effect->SwitchOff();
    // This update finishes the effect and leaves the keyframe timer at the 0.5 of frame 29.
    effect->Update();
    effect->Restart();
    EXPECT_EQ(effect->fCurrentKeyframe, 0);
    EXPECT_FLOAT_EQ(effect->fKeyframeTimer, 0.5f);
    // Gathered since Start: the automatic start, the stop, the finish and the restart.
    EXPECT_EQ(reasons, (std::vector<int>{0, 1, 2, 0}));

    // One keyframe: no blending, the node's own class serves (its timer from the record).
    WsEffect single = Record(1.0f, true);
    single.keyframeTime = 0.5f;
    CFWorldNodeEffect* plain = LoadEffect("single", single, &own);
    EXPECT_EQ(plain->fKeyframeCount, 1);
    EXPECT_EQ(plain->fCurrentClass, plain->fEntityClass);
    // The count is 1 here while the array is null, so the count alone does not show that
    // fKeyframes may be indexed.
    EXPECT_EQ(plain->fKeyframes, nullptr);
    EXPECT_FLOAT_EQ(plain->fKeyframeTimer, 0.5f);
    plain->Restart();
    plain->Update();
    EXPECT_FLOAT_EQ(plain->fKeyframeTimer, 0.5f) << "never blended";
}

// A blend time of 0 is at its end at once: t is 1, not 0 / 0.
TEST_F(Effects, AKeyframeOfNoTimeBlendsStraightToTheNext)
{
    const WsEntityClass own = Plain(0.0f);
    WsEffect record = Record(1.0f, true);
    record.keyframes = {{0.0f, {}}, {1.0f, Plain(10.0f)}};
    CFWorldNodeEffect* effect = LoadEffect("instant", record, &own);
    effect->Restart();
    // With no frame time the timer stays at 0, equal to the blend time. A division would give NaN,
    // which compares equal to nothing and would fail the check.
    CFSystem::deltaTSeconds = 0.0f;
    effect->Update();
    EXPECT_EQ(effect->fCurrentKeyframe, 0);
    EXPECT_FLOAT_EQ(Real(effect->fCurrentClass), 10.0f);
}

// Counts below 1, a cut record and keyframes that cannot be blended leave
// the keyframes that can; the stream goes on after the record.
TEST_F(Effects, BadKeyframeRecordsKeepWhatCanBeBlended)
{
    const WsEntityClass own = Plain(0.0f);
    // One malformed record: the keyframes written, the count it claims, and the count the node
    // should end up with.
    struct Case {
        const char* name;
        std::vector<WsKeyframe> keyframes;
        int32_t count;
        int kept;
    };
    WsEntityClass other;
    std::string error;
    ASSERT_TRUE(wsClassRecord(wsTestSchema, "Test Empty", 1, {}, &other, &error)) << error;
    // The first keyframe that cannot be blended ends the list, so good ones behind it are lost
    // too: in the third case the fourth keyframe has a class, yet only 2 are kept. When just one
    // is left, the node falls back to its own class.
    const std::vector<Case> cases = {
        {"count 0", {}, 0, 1},
        {"count -5", {}, -5, 1},
        {"a later keyframe of no class", {{1, {}}, {1, Plain(1)}, {1, {}}, {1, Plain(3)}}, 4, 2},
        {"a later keyframe of another class", {{1, {}}, {1, Plain(1)}, {1, Plain(2)}, {1, other}}, 4, 3},
        {"a second keyframe of no class", {{1, {}}, {1, {}}}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsEffect record = Record(1.0f);
        record.keyframes = c.keyframes;
        // Set apart from the list, so that 0 and -5 are written as they stand.
        record.count = c.count;
        WsTokens tokens;
        wsEntityClass(&tokens, own);
        wsEffect(&tokens, record);
        // A marker behind the record. Reading it back shows that the parser consumed even the
        // keyframes it dropped, and no token more.
        tokens.push_back(wsString("next"));
        auto* effect = static_cast<CFWorldNodeEffect*>(Make(FWORLDNODETYPE_EFFECT, c.name));
        Open(tokens, WsForm::Binary);
        effect->fEntityClass = world->fParser.fGetNextEntityClass(1);
        effect->ParseNode(world);
        char next[8];
        world->fParser.fGetNextToken(next, sizeof next);
        EXPECT_STREQ(next, "next") << "the whole record was read";
        EXPECT_EQ(effect->fKeyframeCount, c.kept);
        ASSERT_NE(effect->fCurrentClass, nullptr);
        // A working copy exists only when there is something to blend.
        EXPECT_EQ(effect->fCurrentClass == effect->fEntityClass, c.kept == 1);
        // No value is checked here; the calls show that a node with a shortened list can still
        // start and run.
        effect->Restart();
        effect->Update();
    }

    // A record cut short keeps the keyframes read before the cut.
    WsEffect record = Record(1.0f);
    // The real values equal the indices, so the check below also tells which keyframe ended up in
    // slot 2.
    record.keyframes = {{1, {}}, {1, Plain(1)}, {1, Plain(2)}, {1, Plain(3)}};
    WsTokens tokens;
    wsEntityClass(&tokens, own);
    wsEffect(&tokens, record);
    // Three tokens off the end leave the fourth keyframe incomplete, so three whole ones remain.
    tokens.resize(tokens.size() - 3);
    auto* cut = static_cast<CFWorldNodeEffect*>(Make(FWORLDNODETYPE_EFFECT, "cut"));
    Open(tokens, WsForm::Binary);
    cut->fEntityClass = world->fParser.fGetNextEntityClass(1);
    cut->ParseNode(world);
    EXPECT_EQ(cut->fKeyframeCount, 3);
    EXPECT_FLOAT_EQ(Real(cut->fKeyframes[2].entityClass), 2.0f);

    // A count no heap can hold reads the records as a class-less record does.
    WsEffect huge = Record(1.0f);
    huge.keyframes = {{1, {}}, {1, Plain(1)}};
    // The largest int32_t: being positive, it is not covered by the handling of counts below 1.
    huge.count = 0x7FFFFFFF;
    CFWorldNodeEffect* big = LoadEffect("huge", huge, &own, WsForm::Binary);
    EXPECT_EQ(big->fKeyframeCount, 1);
    EXPECT_EQ(big->fCurrentClass, big->fEntityClass);
}

TEST_F(Effects, CopiesTakeTheEffectAndOwnTheirKeyframesWhicheverGoesFirst)
{
    const WsEntityClass own = Plain(0.0f);
    WsEffect record = Record(3.0f, false, true, 2.0f);
    record.keyframes = {{1.0f, {}}, {2.0f, Plain(10.0f)}, {3.0f, Plain(40.0f)}};
    // Either order must work: a class shared by both nodes would be gone for the survivor after
    // the first Delete.
    for (bool templateFirst : {true, false}) {
        SCOPED_TRACE(templateFirst ? "the template deleted first" : "the copy deleted first");
        CFWorldNodeEffect* source = LoadEffect("source", record, &own);
        FixUp({source});
        source->fCallback = Heard;
        // Every bit is set, so the copy's value shows exactly which are withheld: 0xFFFFFFFF less
        // 0xEBFFFFFF is 0x14000000, bits 26 and 28.
        source->fEffectFlags = 0xFFFFFFFF;
        source->fEffectTimer = 1.5f;
        auto* copy = static_cast<CFWorldNodeEffect*>(source->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "%s1", 0));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->fEffectFlags, 0xEBFFFFFFu);
        EXPECT_FLOAT_EQ(copy->fDuration, 3.0f);
        EXPECT_FLOAT_EQ(copy->fRepeatDelay, 2.0f);
        EXPECT_FLOAT_EQ(copy->fEffectTimer, 0.0f);
        EXPECT_EQ(copy->fCallback, nullptr);
        ASSERT_EQ(copy->fKeyframeCount, 3);
        // It must point to the copy's own class, not the source's; the loop then starts at 1
        // because the other keyframes have separate classes.
        EXPECT_EQ(copy->fKeyframes[0].entityClass, copy->fEntityClass);
        for (int i = 1; i < 3; i++) {
            EXPECT_NE(copy->fKeyframes[i].entityClass, source->fKeyframes[i].entityClass);
            EXPECT_FLOAT_EQ(Real(copy->fKeyframes[i].entityClass), Real(source->fKeyframes[i].entityClass));
            EXPECT_FLOAT_EQ(copy->fKeyframes[i].blendTime, source->fKeyframes[i].blendTime);
        }
        EXPECT_NE(copy->fCurrentClass, source->fCurrentClass);
        EXPECT_TRUE(copy->fCurrentClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
        (templateFirst ? source : copy)->Delete();
        CFWorldNodeEffect* left = templateFirst ? copy : source;
        // Zero means running with no options. It clears the bits set above, delete-when-finished
        // among them, so the node survives the update.
        left->fEffectFlags = 0;
        // The source still has Heard here, without the fixture as its data.
        left->fCallback = nullptr;
        left->Update();
        // Keyframe 0 goes from 0 to 10 in 1 second, so one frame gives 10 times the frame time.
        // This holds for frames of at most a second.
        EXPECT_FLOAT_EQ(Real(left->fCurrentClass), 10.0f * CFSystem::deltaTSeconds);
        left->Delete();
    }
    EXPECT_EQ(log.find("still holds"), std::string::npos) << log;
}

// A working copy taken at fix-up, before its node registered, borrows the
// clients of the class it copied. Registered with its node it takes clients
// of its own, so that the class may give its clients back while the copy
// lives on; it gives them back with its node.
TEST_F(Effects, ACopyTakenBeforeItsNodeRegisteredTakesClientsOfItsOwnWithTheNode)
{
    const WsEntityClass own = Plain(0.0f);
    CFWorldNodeEffect* effect = LoadEffect("effect", Record(1.0f), &own);
    auto* source = static_cast<CECTestPlain*>(effect->fEntityClass);
    auto* copy = static_cast<CECTestPlain*>(effect->fOwnCurrentClass());   // as a fix-up pass takes it
    ASSERT_NE(copy, nullptr);
    // Cast to the base type so that both sides of the comparison have the same pointer type.
    ASSERT_NE(static_cast<CFEntityClass*>(copy), effect->fEntityClass);
    EXPECT_FALSE(copy->fFlags & FENTITYCLASS_CLIENTSREGISTERED);

    effect->RegisterResourceClients(world, 1, 2);
    EXPECT_TRUE(source->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    EXPECT_TRUE(copy->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    // Checked first, because a null client would also differ from the source's and pass the next
    // line.
    ASSERT_NE(copy->fActor.client, nullptr);
    EXPECT_NE(copy->fActor.client, source->fActor.client) << "a private client of its own";
    effect->RegisterResourceClients(world, 1, 2);   // again: nothing more

    // One call undoes both registrations above, so registering is not counted.
    effect->UnregisterResourceClients();
    EXPECT_FALSE(source->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    EXPECT_FALSE(copy->fFlags & FENTITYCLASS_CLIENTSREGISTERED);
    EXPECT_EQ(log.find("still holds"), std::string::npos) << log;
    effect->Delete();
}

// The node's own action list, or an owner's callback, may delete the node:
// the update stops there and says so.
CFWorldNode* gDoomedEffect;
// The target comes from the global, not the parameters, so gDoomedEffect has to be set before the
// update that runs the action list.
void faDeleteEffect(CFFunctionActionParms*) { gDoomedEffect->Delete(); }

TEST_F(Effects, AnUpdateStopsWhenItsNodeIsDestroyedUnderIt)
{
    WsEffect record = Record(0.5f);
    record.node.node.actionListRunning = true;
    WsAction remove;
    remove.key = AddTestAction("DeleteEffect", faDeleteEffect);
    record.node.node.actions = {remove};
    CFWorldNodeEffect* listed = LoadEffect("listed", record);
    listed->Restart();
    gDoomedEffect = listed;
    listed->Update();
    // The node is gone and its pointer dangles, so the outcome is read from a static member and
    // from a search by name. It is 1 after every deletion in this test without being reset here,
    // so it is not a running total.
    EXPECT_EQ(CFWorldNodeEffect::deleted, 1);
    EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC("listed", 0), nullptr, 1), nullptr);

    // Stop and finish fall in the same update, as 1 second exceeds the duration of 0.5. Deleting
    // at reason 1 therefore checks that the update does not go on to finish a destroyed node.
    for (int reason : {1, 2}) {
        CFWorldNodeEffect* stopped = LoadEffect("stopped", Record(0.5f));
        stopped->Restart();
        // The reason travels inside the data pointer, because only a lambda without captures
        // converts to a plain function pointer.
        stopped->fCallbackData = reinterpret_cast<void*>(intptr_t(reason));
        stopped->fCallback = [](CFWorldNodeEffect* effect, void* data, EFEffectCallbackReason heard) {
            if (int(heard) == int(intptr_t(data)))
                effect->Delete();
        };
        CFSystem::deltaTSeconds = 1.0f;
        stopped->Update();
        EXPECT_EQ(CFWorldNodeEffect::deleted, 1) << reason;
        EXPECT_EQ(world->FindNodeByCrc(bkStringLwrCRC("stopped", 0), nullptr, 1), nullptr) << reason;
    }

    // Deleting itself when it finishes.
    WsEffect once = Record(0.5f);
    once.deleteWhenFinished = true;
    CFWorldNodeEffect* gone = LoadEffect("gone", once);
    gone->Restart();
    // The frame time is still the 1 second set in the loop, enough to pass the duration of 0.5.
    gone->Update();
    EXPECT_EQ(CFWorldNodeEffect::deleted, 1);
    // No node of this test is left in the sector, so TearDown finds an empty list.
    EXPECT_EQ(sector->fFirstNode, nullptr);
}

}   // namespace
