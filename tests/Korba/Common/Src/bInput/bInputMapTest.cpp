// Input maps and channels driven by pad scripts: debounce, auto-repeat, ramps,
// decay, axis snapping, bindings, modifiers and the map list.
#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "bInputTestEnv.h"

namespace {

using InputMaps = bInputTestEnv;

// One read's outcome. The defaulted comparison lets EXPECT_EQ match a whole run of frames against
// an expected vector in one go.
struct FrameState {
    int value;
    int pressed;
    bool operator==(const FrameState&) const = default;
};

// The channel after each read up to the frame.
std::vector<FrameState> Track(bInputTestEnv& env, const _TBIInputChannel* channel, uint32_t lastFrame,
                              std::vector<FrameState> states = {})
{
    // The channel is updated in place by the read, so the pointer taken before the loop stays
    // good. After Start the first entry belongs to frame 1, so entry i holds frame i + 1. States
    // passed in are kept in front of the new ones.
    while (env.Frame() < lastFrame) {
        biReadDevices(bInputTestEnv::kFrameSeconds);
        states.push_back({channel->value, channel->pressed});
    }
    return states;
}

// Frame -> pressed for the frames where pressed was set.
std::map<uint32_t, int> Presses(bInputTestEnv& env, const _TBIInputChannel* channel, uint32_t lastFrame)
{
    std::map<uint32_t, int> presses;
    while (env.Frame() < lastFrame) {
        biReadDevices(bInputTestEnv::kFrameSeconds);
        // Frames without a press leave no entry, so comparing the map with an expected one also
        // proves that nothing was reported in between.
        if (channel->pressed)
            presses[env.Frame()] = channel->pressed;
    }
    return presses;
}

// A channel bound to one control.
_TBIInputChannel* BoundChannel(_TBIChannelMap* map, const char* name, int type, uint32_t flags, uint32_t code)
{
    // Full scale, ramp and decay are all 0 here: full scale becomes 32760 and the value jumps
    // straight to its target. Tests that need other settings call biCreateChannel themselves.
    _TBIInputChannel* channel = biCreateChannel(map, name, type, flags, 0, 0, 0);
    // The check is EXPECT because a fatal ASSERT can be used only in functions that return void.
    EXPECT_EQ(biBindInput(channel, code, 0), 1);
    return channel;
}

// Each channel's value after each read up to the frame.
std::vector<std::vector<int>> ValuesUntil(bInputTestEnv& env, const std::vector<_TBIInputChannel*>& channels,
                                          uint32_t lastFrame)
{
    // The outer index is the channel and the inner one the frame, so values[i] can be compared
    // directly with the expected row of case i. All channels are sampled after the same read and
    // so see the same pad state.
    std::vector<std::vector<int>> values(channels.size());
    while (env.Frame() < lastFrame) {
        env.Read();
        for (size_t i = 0; i < channels.size(); i++)
            values[i].push_back(channels[i]->value);
    }
    return values;
}

// Expected presses of an auto-repeating channel, all in frames: the first press is reported as 2
// and each repeat as 1. RepeatsFrom(1, 6, 3, 20) gives frame 1, then 7, 10, 13, 16 and 19. The
// interval must not be 0, or the loop would not end.
std::map<uint32_t, int> RepeatsFrom(uint32_t first, uint32_t delay, uint32_t interval, uint32_t last)
{
    std::map<uint32_t, int> presses = {{first, 2}};
    for (uint32_t frame = first + delay; frame <= last; frame += interval)
        presses[frame] = 1;
    return presses;
}

TEST_F(InputMaps, DebouncedChannelReportsThePressOnce)
{
    // A goes down at frame 2, so the first of the eleven states is idle, the second carries the
    // press, and the other nine are 0 although the button is still down.
    Start("2 0 buttons=A\n12 0 buttons=none\n");
    _TBIChannelMap* map = biCreateMap(1);
    _TBIInputChannel* jump = BoundChannel(map, "Jump", BICHANNELTYPE_DIGITAL, BICHANNELFLAG_DEBOUNCE, BICONTROL_A);
    std::vector<FrameState> states = Track(*this, jump, 11);
    std::vector<FrameState> expected = {{0, 0}, {32760, 1}};
    expected.resize(11, {0, 0});
    EXPECT_EQ(states, expected);
    // Debounce hides the value but not the holding: frames 2 to 11 are ten reads, and each adds
    // one frame time. The release at frame 12 moves that total to lastHeldTime and clears
    // heldTime.
    EXPECT_NEAR(jump->heldTime, 10 * kFrameSeconds, 1e-5);
    Read();   // released
    EXPECT_NEAR(jump->lastHeldTime, 10 * kFrameSeconds, 1e-5);
    EXPECT_EQ(jump->heldTime, 0.0f);
    EXPECT_EQ(jump->releaseCount, 1);
}

TEST_F(InputMaps, AutoRepeatWithTheDefaultTimingOverOneSecond)
{
    Start("1 0 buttons=START\n61 0 buttons=none\n");
    _TBIChannelMap* map = biCreateMap(2);
    _TBIInputChannel* menu = BoundChannel(map, "Menu", BICHANNELTYPE_DIGITAL,
                                          BICHANNELFLAG_AUTOREPEAT, BICONTROL_START);
    // Same button and same repeat flag as the menu channel, but this type keeps its value for as
    // long as the button is down, where the digital one drops to 0 between repeats.
    _TBIInputChannel* held = BoundChannel(map, "Held", BICHANNELTYPE_AXISHOLD,
                                          BICHANNELFLAG_AUTOREPEAT, BICONTROL_START);
    std::map<uint32_t, int> presses;
    bool valueOnlyOnPresses = true, heldKeepsValue = true;
    while (Frame() < 62) {
        Read();
        if (menu->pressed)
            presses[Frame()] = menu->pressed;
        // Both flags gather over the whole run, so a single wrong frame is enough to fail the
        // checks after the loop. The button is last down at frame 60, which is also the last
        // repeat: 21 + 13 * 3.
        valueOnlyOnPresses &= (menu->value != 0) == (menu->pressed != 0);
        heldKeepsValue &= held->value == (Frame() <= 60 ? 32760 : 0);
    }
    // A third of a second is 20 frames, a twentieth 3.
    EXPECT_EQ(presses, RepeatsFrom(1, 20, 3, 60));
    EXPECT_TRUE(valueOnlyOnPresses);
    EXPECT_TRUE(heldKeepsValue);
}

TEST_F(InputMaps, AutoRepeatTimingInMilliseconds)
{
    Start("1 0 buttons=UP\n");
    _TBIChannelMap* map = biCreateMap(1);
    _TBIInputChannel* up = BoundChannel(map, "Up", BICHANNELTYPE_DIGITAL, BICHANNELFLAG_AUTOREPEAT, BICONTROL_DPADUP);
    // The times are stored as timer ticks. At 60 frames a second 100 ms is 6 frames and 50 ms is
    // 3, which gives the delay and interval expected below.
    biSetAutoRepeatMS(up, 100, 50);
    EXPECT_EQ(up->repeatDelay, OS_TIMER_CLOCK / 10);
    EXPECT_EQ(up->repeatInterval, OS_TIMER_CLOCK / 20);
    EXPECT_EQ(Presses(*this, up, 20), RepeatsFrom(1, 6, 3, 20));
}

TEST_F(InputMaps, ForcedDebounceWaitsForARelease)
{
    // Both buttons are down before the channels exist, let go at frame 5 and pressed again at
    // frame 7. Only the second press may get through.
    Start("0 0 buttons=A,START\n5 0 buttons=none\n7 0 buttons=A,START\n");
    _TBIChannelMap* map = biCreateMap(2);
    _TBIInputChannel* quit = BoundChannel(map, "Quit", BICHANNELTYPE_DIGITAL, BICHANNELFLAG_DEBOUNCE, BICONTROL_A);
    _TBIInputChannel* menu = BoundChannel(map, "Menu", BICHANNELTYPE_DIGITAL,
                                          BICHANNELFLAG_AUTOREPEAT, BICONTROL_START);
    // From here each channel stays silent until its control has been seen up. Without this call
    // the buttons already held would count as a new press at the first read.
    biForceDebounce(quit);
    biForceDebounce(menu);
    bool anything = false;
    while (Frame() < 6) {
        Read();
        anything |= quit->value || quit->pressed || menu->value || menu->pressed;
    }
    EXPECT_FALSE(anything);
    // Frame 7, the first press after the release. The debounced channel reports it as 1 and the
    // auto-repeating one as 2, the same as for an ordinary first press.
    Read();
    EXPECT_EQ(quit->pressed, 1);
    EXPECT_EQ(menu->pressed, 2);
}

TEST_F(InputMaps, RampAndDecayOfAnAnalogChannel)
{
    struct Case {
        int ramp, decay;
        std::vector<int> values;   // frames 1 to 8; the trigger is let go at frame 5
    };
    // Ramp and decay are steps per frame. With no ramp the value follows the trigger at once and
    // the decay has no effect. With a ramp but no decay the value stays where it was after the
    // release. Steps are cut off at the ends: 20000 + 20000 stops at 32760, and 2760 - 30000 stops
    // at 0.
    const Case cases[] = {
        {0, 0, {32760, 32760, 32760, 32760, 0, 0, 0, 0}},
        {0, 8000, {32760, 32760, 32760, 32760, 0, 0, 0, 0}},
        {10000, 0, {10000, 20000, 30000, 32760, 32760, 32760, 32760, 32760}},
        {10000, 8000, {10000, 20000, 30000, 32760, 24760, 16760, 8760, 760}},
        {20000, 30000, {20000, 32760, 32760, 32760, 2760, 0, 0, 0}},
    };
    Start("1 0 triggers=255,0\n5 0 triggers=0,0\n");
    // The capacity has to cover the number of cases, because biCreateChannel returns null once the
    // map is full.
    _TBIChannelMap* map = biCreateMap(5);
    std::vector<_TBIInputChannel*> channels;
    for (const Case& c : cases) {
        channels.push_back(biCreateChannel(map, "Throttle", BICHANNELTYPE_ANALOG, 0, 0, c.ramp, c.decay));
        biBindInput(channels.back(), BICONTROL_ANALOGL, 0);
    }
    std::vector<std::vector<int>> values = ValuesUntil(*this, channels, 8);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(values[i], cases[i].values) << "ramp " << cases[i].ramp << " decay " << cases[i].decay;
}

TEST_F(InputMaps, TwoControlAxisSnapsToZeroBeforeReversing)
{
    struct Case {
        uint32_t flags;
        std::vector<int> values;   // right on frames 1 to 3, left from 4
    };
    // Without the snap flag the value walks back through the old side: from 30000 it takes three
    // frames to reach 0 and a fourth to reach -10000. With the flag the turn starts from 0, so
    // frame 4 is already at -10000, and the last step is limited to -32760.
    const Case cases[] = {
        {0, {10000, 20000, 30000, 20000, 10000, 0, -10000}},
        {BICHANNELFLAG_AXISSNAP, {10000, 20000, 30000, -10000, -20000, -30000, -32760}},
    };
    Start("1 0 buttons=RIGHT\n4 0 buttons=LEFT\n");
    _TBIChannelMap* map = biCreateMap(2);
    std::vector<_TBIInputChannel*> channels;
    for (const Case& c : cases) {
        channels.push_back(biCreateChannel(map, "Steer", BICHANNELTYPE_AXIS, c.flags, 0, 10000, 0));
        // The first control drives the axis positive and the second negative, so one axis channel
        // can be steered by two buttons.
        biBindInput(channels.back(), BICONTROL_DPADRIGHT, BICONTROL_DPADLEFT);
    }
    std::vector<std::vector<int>> values = ValuesUntil(*this, channels, 7);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(values[i], cases[i].values) << "flags " << cases[i].flags;
}

TEST_F(InputMaps, InvertAndFullScale)
{
    // Stick and trigger are both at full deflection, so each result shows just the scaling: -100
    // for an inverted axis with a full scale of 100, -32760 for the inverted trigger, and 16380
    // for half of 32760.
    Start("0 0 stick=87,0 triggers=180,0\n");
    _TBIChannelMap* map = biCreateMap(3);
    _TBIInputChannel* axis = biCreateChannel(map, "Turn", BICHANNELTYPE_AXIS, 0, 100, 0, 0);
    _TBIInputChannel* analog = BoundChannel(map, "Brake", BICHANNELTYPE_ANALOG, 0, BICONTROL_ANALOGL | BICODE_INVERT);
    _TBIInputChannel* half = BoundChannel(map, "Half", BICHANNELTYPE_AXIS, 0, BICONTROL_STICKX | biPercentCode(50));
    biBindInput(axis, BICONTROL_STICKX | BICODE_INVERT, 0);
    Read();
    EXPECT_EQ(axis->value, -100);
    EXPECT_EQ(analog->value, -32760);
    EXPECT_EQ(half->value, 16380);
}

// An inverted control drives its channel toward the negated value; a ramp
// gets there step by step and stays.
TEST_F(InputMaps, InvertedChannelsRampTowardTheNegatedValue)
{
    struct Case {
        int type;
        uint32_t flags;
        int ramp;
        uint32_t code, second;
        std::vector<int> values;   // frames 1 to 5; left instead of right from frame 4
    };
    const Case cases[] = {
        {BICHANNELTYPE_ANALOG, 0, 1000, BICONTROL_ANALOGL, 0, {-1000, -2000, -3000, -4000, -5000}},
        {BICHANNELTYPE_ANALOG, 0, 20000, BICONTROL_ANALOGL, 0, {-20000, -32760, -32760, -32760, -32760}},
        {BICHANNELTYPE_AXIS, 0, 1000, BICONTROL_STICKX, 0, {-1000, -2000, -3000, -4000, -5000}},
        // Right reads negative; left turns the sign over, snapping to 0 first.
        {BICHANNELTYPE_AXIS, BICHANNELFLAG_AXISSNAP, 10000, BICONTROL_DPADRIGHT, BICONTROL_DPADLEFT,
         {-10000, -20000, -30000, 10000, 20000}},
    };
    // The second line changes the buttons alone. Trigger and stick keep their frame 1 settings,
    // which is why the analog and stick cases go on ramping after frame 4.
    Start("1 0 buttons=RIGHT triggers=255,0 stick=87,0\n4 0 buttons=LEFT\n");
    _TBIChannelMap* map = biCreateMap(4);
    std::vector<_TBIInputChannel*> channels;
    for (const Case& c : cases) {
        channels.push_back(biCreateChannel(map, "Inverted", c.type, c.flags, 0, c.ramp, 0));
        // The invert flag is put on the first code only, yet in the two-button case it turns both
        // directions round: right gives negative values and left gives positive ones.
        biBindInput(channels.back(), c.code | BICODE_INVERT, c.second);
    }
    std::vector<std::vector<int>> values = ValuesUntil(*this, channels, 5);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(values[i], cases[i].values) << "case " << i;
}

// Speeds and scales up to the int limits: worked out in 64 bits, the values
// end within the int range.
TEST_F(InputMaps, SpeedsAndScalesAtTheIntLimits)
{
    struct Case {
        int type, fullScale, ramp, decay;
        uint32_t code;
        std::vector<int> values;   // frames 1 to 4; right until frame 3, then left and released
    };
    // A ramp of INT32_MAX reaches its target in one step, but 32760 + INT32_MAX no longer fits an
    // int. In the fourth case 1023 percent of INT32_MAX is about ten times too large and is
    // limited to INT32_MAX. The inverted limit is -INT32_MAX, not INT32_MIN, which keeps both
    // signs symmetrical.
    const Case cases[] = {
        {BICHANNELTYPE_ANALOG, 0, INT32_MAX, INT32_MAX, BICONTROL_ANALOGL, {32760, 32760, 0, 0}},
        {BICHANNELTYPE_AXIS, 0, INT32_MAX, 0, BICONTROL_STICKX | BICODE_INVERT, {-32760, -32760, 32760, 32760}},
        {BICHANNELTYPE_AXIS, 0, INT32_MAX, INT32_MAX, BICONTROL_STICKX, {32760, 32760, -32760, -32760}},
        {BICHANNELTYPE_ANALOG, INT32_MAX, 0, 0, BICONTROL_ANALOGL | biPercentCode(1023), {INT32_MAX, INT32_MAX, 0, 0}},
        {BICHANNELTYPE_ANALOG, INT32_MAX, 0, 0, BICONTROL_ANALOGL | BICODE_INVERT, {-INT32_MAX, -INT32_MAX, 0, 0}},
    };
    Start("1 0 triggers=255,0 stick=87,0\n3 0 triggers=0,0 stick=-87,0\n");
    _TBIChannelMap* map = biCreateMap(5);
    std::vector<_TBIInputChannel*> channels;
    for (const Case& c : cases) {
        channels.push_back(biCreateChannel(map, "Limits", c.type, 0, c.fullScale, c.ramp, c.decay));
        biBindInput(channels.back(), c.code, 0);
    }
    std::vector<std::vector<int>> values = ValuesUntil(*this, channels, 4);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(values[i], cases[i].values) << "case " << i;
}

TEST_F(InputMaps, ModifiersGateTheirBindingAndTheOnesAfterIt)
{
    Start("1 0 buttons=A\n2 0 buttons=A,Z\n3 0 buttons=B\n4 0 buttons=B,Z\n");
    _TBIChannelMap* map = biCreateMap(1);
    _TBIInputChannel* special = biCreateChannel(map, "Special", BICHANNELTYPE_DIGITAL, 0, 0, 0, 0);
    biBindInput(special, BICONTROL_A, 0);
    biBindInput(special, BICONTROL_B, 0);
    // Z must be down for the first binding; when it is not, the second is not looked at either.
    special->bindings[0].codes[1] = BICONTROL_Z;
    // Codes past the first count as modifiers only up to codeCount, so both fields have to be set.
    special->bindings[0].codeCount = 2;
    // Frame by frame: A without Z gives nothing, A with Z presses. B alone is blocked by the
    // missing Z of the binding before it. With Z down the first binding passes its gate but finds
    // A up, so the second is tried and B presses.
    std::vector<FrameState> states = Track(*this, special, 4);
    EXPECT_EQ(states, (std::vector<FrameState>{{0, 0}, {32760, 1}, {0, 0}, {32760, 1}}));
}

// Whatever count a binding is given, it reads its six codes and no further.
TEST_F(InputMaps, ABindingReadsAtMostSixCodes)
{
    Start("1 0 buttons=A,Z\n");
    _TBIChannelMap* map = biCreateMap(1);
    _TBIInputChannel* chord = BoundChannel(map, "Chord", BICHANNELTYPE_DIGITAL, 0, BICONTROL_A);
    _TBIInputBinding& binding = chord->bindings[0];
    for (int i = 1; i < BIBINDING_MAXCODES; i++)
        binding.codes[i] = BICONTROL_Z;
    // The count claims three codes more than the array holds. The result must depend on the six
    // real ones, which are all down, and not on whatever lies behind them.
    binding.codeCount = BIBINDING_MAXCODES + 3;
    Read();
    EXPECT_EQ(chord->value, 32760) << "A and five modifiers, all down";
}

TEST_F(InputMaps, BindingBothPadsTakesTwoOfTheSixSlots)
{
    Start("0 1 plug buttons=X\n");
    _TBIChannelMap* map = biCreateMap(1);
    _TBIInputChannel* action = biCreateChannel(map, "Action", BICHANNELTYPE_DIGITAL, 0, 0, 0, 0);
    // A code for both pads is split into one binding per pad, each with its own pad number. Pad 0
    // adds no bits to the code, so the first binding holds the plain control.
    EXPECT_EQ(biBindInput(action, BICONTROL_X | BICODE_PAD01, 0), 1);
    EXPECT_EQ(action->bindingCount, 2);
    EXPECT_EQ(action->bindings[0].codes[0], BICONTROL_X);
    EXPECT_EQ(action->bindings[1].codes[0], BICONTROL_X | biPadCode(1));
    EXPECT_EQ(action->bindings[1].codes[1], 0u);
    EXPECT_EQ(action->value, 32760);   // read at binding: pad 1 holds X
    // Two slots are taken, so these four bindings bring the channel to its limit of six.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(biBindInput(action, BICONTROL_Y, 0), 1);
    // Messages of the input module are masked out until the matching pop. The refusal must still
    // be returned as 0, with nothing written to the log.
    bkPushVerboseLevel(BDVERBOSE_ALL, ~BDVERBOSEMODULE_INPUT, 0);
    log.clear();
    EXPECT_EQ(biBindInput(action, BICONTROL_Y, 0), 0);
    EXPECT_EQ(log, "");
    bkPopVerboseLevel();
    // A bind for both pads returns 1 even when neither half found a slot. Only the two log lines
    // and the unchanged count show the refusal, so callers cannot rely on the result here.
    EXPECT_EQ(biBindInput(action, BICONTROL_Y | BICODE_PAD01, 0), 1);   // both halves refused
    EXPECT_EQ(log, "biBindInput: Channel 'Action' is full\nbiBindInput: Channel 'Action' is full\n");
    EXPECT_EQ(action->bindingCount, 6);
}

TEST_F(InputMaps, AMapHoldsItsCapacityOfChannels)
{
    Start("");
    _TBIChannelMap* map = biCreateMap(3);
    ASSERT_NE(map, nullptr);
    _TBIInputChannel* first = biCreateChannel(map, "ANameLongerThanFifteen", BICHANNELTYPE_DIGITAL, 0, 0, 0, 0);
    // Fifteen characters of the name are kept and the rest is cut off.
    EXPECT_STREQ(first->name, "ANameLongerThan");
    EXPECT_EQ(first->fullScale, 32760);
    EXPECT_EQ(first->map, map);
    EXPECT_EQ(first->repeatDelay, OS_TIMER_CLOCK / 3);
    EXPECT_EQ(first->repeatInterval, OS_TIMER_CLOCK / 20);
    EXPECT_NE(biCreateChannel(map, "B", BICHANNELTYPE_ANALOG, 0, 0, 0, 0), nullptr);
    EXPECT_NE(biCreateChannel(map, "C", BICHANNELTYPE_AXIS, 0, 0, 0, 0), nullptr);
    // The log is emptied so that the next check can match the whole text and prove that the
    // refusal writes exactly one message. The refused channel must not raise the created count
    // either.
    log.clear();
    EXPECT_EQ(biCreateChannel(map, "D", BICHANNELTYPE_AXIS, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(log, "biCreateChannel: ERROR - Map is full\n");
    EXPECT_EQ(map->created, 3);
    EXPECT_EQ(biCreateMap(-1), nullptr);
    EXPECT_NE(log.find("biCreateMap: ERROR - Out of memory\n"), std::string::npos);
    EXPECT_EQ(biCreateMap(1 << 20), nullptr);   // more than the heap holds
    // Its block is tagged like every other, not with a path.
    EXPECT_NE(log.find("File("), std::string::npos) << log;
    EXPECT_EQ(log.find(".cpp"), std::string::npos) << log;
}

TEST_F(InputMaps, IdleTimeCountsFromTheLastActiveChannel)
{
    Start("1 0 buttons=A\n3 0 buttons=none\n");
    _TBIChannelMap* unbound = biCreateMap(1);
    // A channel without bindings can never become active, so its map's idle time stays at FLT_MAX.
    biCreateChannel(unbound, "Nothing", BICHANNELTYPE_DIGITAL, 0, 0, 0, 0);
    _TBIChannelMap* map = biCreateMap(2);
    BoundChannel(map, "A", BICHANNELTYPE_DIGITAL, 0, BICONTROL_A);
    // A is still down at frame 2, which holds the idle time at 0. It is up from frame 3, so frames
    // 3 to 6 add four frame times.
    ReadUntil(2);
    EXPECT_EQ(map->idleTime, 0.0f);
    ReadUntil(6);
    EXPECT_NEAR(map->idleTime, 4 * kFrameSeconds, 1e-5);
    EXPECT_EQ(unbound->idleTime, FLT_MAX);
}

TEST_F(InputMaps, DisabledAndNonExclusiveMapsAreNotRead)
{
    Start("1 0 buttons=A\n");
    _TBIChannelMap* maps[3];
    _TBIInputChannel* channels[3];
    for (int i = 0; i < 3; i++) {
        maps[i] = biCreateMap(1);
        channels[i] = BoundChannel(maps[i], "A", BICHANNELTYPE_DIGITAL, 0, BICONTROL_A);
    }
    // While an exclusive map is set, the other maps are skipped and their channels keep their old
    // state.
    bExclusiveMap = maps[1];
    Read();
    EXPECT_EQ(channels[0]->value, 0);
    EXPECT_EQ(channels[1]->value, 32760);
    bExclusiveMap = nullptr;
    Read();
    EXPECT_EQ(channels[0]->pressCount, 1);
    // Without debounce each read with the button down counts as a press. The exclusive map has
    // been read twice by now and the other two once.
    EXPECT_EQ(channels[1]->pressCount, 2);
    EXPECT_EQ(channels[2]->pressCount, 1);
    // Disabling clears the channel's value, press count and held time at once, without waiting for
    // a read. After enabling, the button still held counts as a press again.
    biEnableMap(maps[2], 0);
    EXPECT_EQ(channels[2]->value, 0);
    EXPECT_EQ(channels[2]->pressCount, 0);
    EXPECT_EQ(channels[2]->heldTime, 0.0f);
    Read();
    EXPECT_EQ(channels[2]->value, 0);
    biEnableMap(maps[2], 1);
    Read();
    EXPECT_EQ(channels[2]->pressed, 1);
}

TEST_F(InputMaps, DeletingMapsKeepsTheRingIntact)
{
    Start("");
    _TBIChannelMap* a = biCreateMap(1);
    _TBIChannelMap* b = biCreateMap(1);
    _TBIChannelMap* c = biCreateMap(1);
    // The list head is the oldest map and new maps go in at the end, just before the head. The
    // ring is closed both ways, so the last map's next is the head and the head's prev is the last
    // map.
    EXPECT_EQ(bInputMapList, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    biDeleteMap(b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    // Removing the head moves it on to the next map. The one left over must point to itself, or a
    // walk round the ring would follow a deleted map.
    biDeleteMap(a);
    EXPECT_EQ(bInputMapList, c);
    EXPECT_EQ(c->next, c);
    // The exclusive map goes with its map: every other map is read again.
    bExclusiveMap = c;
    biDeleteMap(c);
    EXPECT_EQ(bExclusiveMap, nullptr);
    _TBIChannelMap* d = biCreateMap(2);
    bExclusiveMap = d;
    biDeleteAllMaps();
    EXPECT_EQ(bExclusiveMap, nullptr);
    EXPECT_EQ(bInputMapList, nullptr);
    Read();   // nothing left to walk
}

}   // namespace
