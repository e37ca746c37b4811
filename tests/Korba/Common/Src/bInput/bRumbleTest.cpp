// Rumble: effect envelopes, delays, styles and mixing, the evaluation rate,
// and the motor pulse train that the power level drives.
#include <string>
#include <vector>

#include "bInputTestEnv.h"
#include "bMaths/bMathsScalar.h"

namespace {

constexpr uint64_t kTicksPerMs = OS_TIMER_CLOCK / 1000;
constexpr uint64_t kTicksPerPowerStep = OS_TIMER_CLOCK / (65535u * 12u);

struct Rumble : bInputTestEnv {
    void SetUp() override
    {
        Start("0 1 plug\n");
        bProcessRumble();   // the first pass starts the rumble clock at 0
    }
    // Advances the clock and evaluates the effects once.
    static void PassAfter(uint64_t milliseconds)
    {
        plClockAdvance(milliseconds * kTicksPerMs);
        bProcessRumble();
    }
    // The power last handed to the pad, from its motor's off period.
    static int Power(int pad)
    {
        uint64_t off = bPadRecords[pad].offPeriod;
        return off == 0 ? 0 : 65535 - static_cast<int>((off - 1) / kTicksPerPowerStep);
    }
    // Runs frames at 60 a second; the motor state after each.
    static std::vector<uint32_t> Motor(int frames)
    {
        std::vector<uint32_t> states;
        for (int i = 0; i < frames; i++) {
            bUpdateRumble(kFrameTicks);
            states.push_back(plPadMotor(0));
        }
        return states;
    }
};

TEST_F(Rumble, EnvelopeRisesHoldsAndFallsOverQuarters)
{
    ASSERT_EQ(biAddRumbleEffect(0, 0, 32767, 1000, -1, 50, 0, BRUMBLESTYLE_STEADY), 1);
    EXPECT_EQ(bRumbleControllers[0].effects[0].attack, 250);
    EXPECT_EQ(bRumbleControllers[0].effects[0].release, 250);
    const int expected[] = {26212, 52426, 65535, 65535, 65535, 65535, 65535, 52426, 26212, 0};
    for (int power : expected) {
        PassAfter(100);
        EXPECT_EQ(Power(0), power) << "at " << rumbleTimer / kTicksPerMs << " ms";
    }
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
    EXPECT_EQ(bRumbleControllers[0].effects[0].strength, 0);
    // With nothing left the pad is not touched again.
    biFFSetParm(0, BFFPARM_POWER, 1000);
    PassAfter(100);
    EXPECT_EQ(Power(0), 1000);
}

TEST_F(Rumble, AttackAndSustainGiveTheEnvelope)
{
    biAddRumbleEffect(0, 0, 100, 1000, 20, 50, 0, BRUMBLESTYLE_STEADY);
    biAddRumbleEffect(0, 0, 100, 1000, -1, 80, 0, BRUMBLESTYLE_STEADY);
    const _TBRumbleEffect* effects = bRumbleControllers[0].effects;
    EXPECT_EQ(effects[0].attack, 200);
    EXPECT_EQ(effects[0].release, 300);
    EXPECT_EQ(effects[1].attack, 100);
    EXPECT_EQ(effects[1].release, 100);
    EXPECT_EQ(effects[0].length, 1000 * kTicksPerMs);
}

TEST_F(Rumble, EffectsSumAndAreLimitedToFullPower)
{
    biAddRumbleEffect(0, 0, 20000, 2000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    biAddRumbleEffect(0, 0, 20000, 2000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    PassAfter(100);
    EXPECT_EQ(bPadRecords[0].offPeriod, 1u);
    EXPECT_EQ(Motor(8), std::vector<uint32_t>(8, PAD_MOTOR_RUMBLE));   // on all the time
}

TEST_F(Rumble, RefusedEffects)
{
    struct Case {
        int pad, device, strength;
    };
    const Case cases[] = {{4, 0, 100}, {-1, 0, 100}, {0, 1, 100}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(biAddRumbleEffect(c.pad, c.device, c.strength, 100, -1, 50, 0, BRUMBLESTYLE_STEADY), 0);
    for (int i = 0; i < BRUMBLE_MAX_EFFECTS; i++)
        EXPECT_EQ(biAddRumbleEffect(3, 0, 100, 100, -1, 50, 0, BRUMBLESTYLE_STEADY), 1);
    EXPECT_EQ(biAddRumbleEffect(3, 0, 100, 100, -1, 50, 0, BRUMBLESTYLE_STEADY), 0);
    EXPECT_EQ(bRumbleControllers[3].effectCount, BRUMBLE_MAX_EFFECTS);
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
    // Only a device above 0 is refused.
    EXPECT_EQ(biAddRumbleEffect(1, -1, 100, 100, -1, 50, 0, BRUMBLESTYLE_STEADY), 1);
}

// A zero or negative length ends the effect at its first pass, which still
// sends the power of that pass.
TEST_F(Rumble, ZeroLengthEffectsEndAtTheirFirstPass)
{
    for (int length : {0, -500}) {
        ASSERT_EQ(biAddRumbleEffect(0, 0, 32767, length, -1, 50, 0, BRUMBLESTYLE_STEADY), 1) << length;
        EXPECT_EQ(bRumbleControllers[0].effects[0].length, 0u);
        biFFSetParm(0, BFFPARM_POWER, 1000);
        PassAfter(100);
        EXPECT_EQ(bRumbleControllers[0].effectCount, 0) << length;
        EXPECT_EQ(bRumbleControllers[0].effects[0].strength, 0) << length;
        EXPECT_EQ(Power(0), 0) << length;
    }
}

// Negative strengths take from the sum; a negative sum is no rumble at all.
TEST_F(Rumble, NegativeEffectsTakeFromTheSum)
{
    const struct {
        std::vector<int> strengths;
        int power;
    } cases[] = {
        {{-20000}, 0},
        {{30000, -20000}, 10000 * 65535 / 32767},
        {{-32767, -32767, 10}, 0},
    };
    for (const auto& c : cases) {
        biStopRumble(0);
        for (int strength : c.strengths)
            ASSERT_EQ(biAddRumbleEffect(0, 0, strength, 1000, 0, 100, 0, BRUMBLESTYLE_STEADY), 1);
        biFFSetParm(0, BFFPARM_POWER, 1000);
        PassAfter(100);
        EXPECT_EQ(Power(0), c.power) << c.strengths[0];
    }
    EXPECT_EQ(bPadRecords[0].offPeriod, 0u) << "the motor stays off";
}

// Lengths, delays, strengths and envelope shares up to the int limits are
// worked out in 64 bits; the power stays within 0 to 65535.
TEST_F(Rumble, ArgumentsAtTheIntLimits)
{
    const struct {
        int strength, length, attack, sustain, delay;
        int power;   // after the first pass, 100 ms in
    } cases[] = {
        {INT32_MAX, 1000, 0, 100, 0, 65535},
        {INT32_MIN, 1000, 0, 100, 0, 0},
        {32767, INT32_MAX, -1, 50, 0, 0},              // a very long rise
        {32767, 1000, 0, 100, INT32_MAX, 0},           // not started yet
        {32767, 1000, -1, INT32_MIN, 0, 0},            // attack and release as long as they get
        {32767, 1000, INT32_MAX, 0, 0, 0},
        {32767, 1000, INT32_MIN, INT32_MIN, 0, 0},
        {32767, 1000, INT32_MIN, 0, 0, 0},             // falling from the start
        {INT32_MAX, 1000, INT32_MAX, INT32_MAX, 0, 100 * 65535 / 32767},   // rising: level 100
    };
    for (const auto& c : cases) {
        biStopRumble(0);
        ASSERT_EQ(biAddRumbleEffect(0, 0, c.strength, c.length, c.attack, c.sustain, c.delay, BRUMBLESTYLE_STEADY), 1);
        PassAfter(100);
        EXPECT_EQ(Power(0), c.power) << c.strength << " " << c.length << " " << c.attack << " " << c.sustain;
    }
    for (int power : {INT32_MIN, -1, 65536, INT32_MAX}) {
        EXPECT_EQ(biFFSetParm(0, BFFPARM_POWER, power), 1);
        EXPECT_EQ(Power(0), power < 0 ? 0 : 65535) << power;
    }
}

TEST_F(Rumble, DelayedEffectStartsLaterAndRunsItsWholeLength)
{
    biAddRumbleEffect(0, 0, 32767, 1000, 0, 100, 500, BRUMBLESTYLE_STEADY);
    std::vector<int> powers;
    for (int step = 1; step <= 16; step++) {
        PassAfter(100);
        powers.push_back(Power(0));
    }
    std::vector<int> expected(4, 0);
    expected.resize(14, 65535);   // from 500 ms to 1400 ms
    expected.resize(16, 0);
    EXPECT_EQ(powers, expected);
}

TEST_F(Rumble, EvaluatedAtMostFifteenTimesASecond)
{
    PassAfter(50);
    EXPECT_EQ(rumbleTimer, 0u);
    PassAfter(50);   // a tenth of a second since the last pass
    EXPECT_EQ(rumbleTimer, 100 * kTicksPerMs);
}

TEST_F(Rumble, StylesShapeTheLevelFiveTimesASecond)
{
    struct Case {
        EBRumbleStyle style;
        int power;   // at 150 ms: three quarters through a fifth of a second
    };
    const Case cases[] = {
        {BRUMBLESTYLE_STEADY, 65535},   {BRUMBLESTYLE_PULSE, 46338},  // |sin(0.75 pi)|
        {BRUMBLESTYLE_SQUARE, 65535},   {BRUMBLESTYLE_TRIANGLE, 32766},
        {static_cast<EBRumbleStyle>(9), 65535},
    };
    for (const Case& c : cases) {
        bInitRumble();
        bProcessRumble();
        biAddRumbleEffect(0, 0, 32767, 10000, 0, 100, 0, c.style);
        PassAfter(150);
        EXPECT_EQ(Power(0), c.power) << "style " << c.style;
    }
    // Square is off in the first half of each fifth.
    bInitRumble();
    bProcessRumble();
    biAddRumbleEffect(0, 0, 32767, 10000, 0, 100, 0, BRUMBLESTYLE_SQUARE);
    PassAfter(100);
    EXPECT_EQ(Power(0), 0);
}

TEST_F(Rumble, NoiseDrawsFromTheSharedRandomSequence)
{
    biAddRumbleEffect(0, 0, 32767, 10000, 0, 100, 0, BRUMBLESTYLE_NOISE);
    for (int pass = 0; pass < 3; pass++) {
        uint32_t seed = bHoldRand;
        int draw = bmRand();
        bHoldRand = seed;
        PassAfter(100);
        EXPECT_EQ(Power(0), draw * 65535 / 32767);
        EXPECT_NE(bHoldRand, seed);
    }
}

TEST_F(Rumble, StopClearsEffectsAndTheMotorStopsNextFrame)
{
    biAddRumbleEffect(0, 0, 32767, 5000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    biAddRumbleEffect(1, 0, 32767, 5000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    biAddRumbleEffect(2, 0, 32767, 5000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    PassAfter(100);
    Motor(1);
    ASSERT_EQ(plPadMotor(0), PAD_MOTOR_RUMBLE);
    biStopRumble(5);   // not a pad: nothing happens
    EXPECT_EQ(bRumbleControllers[0].effectCount, 1);
    biStopRumble(-1);
    for (const _TBRumbleController& controller : bRumbleControllers) {
        EXPECT_EQ(controller.effectCount, 0);
        EXPECT_EQ(controller.effects[0].strength, 0);
    }
    EXPECT_EQ(plPadMotor(0), PAD_MOTOR_RUMBLE);
    EXPECT_EQ(Motor(1), std::vector<uint32_t>{PAD_MOTOR_STOP});
}

TEST_F(Rumble, PowerSetsThePulseTrain)
{
    // The motor runs a fifth of each cycle: the higher the power, the shorter
    // and quicker the pulses. Half power is off a little under 1/24 s and on a
    // quarter of that: at 60 frames a second one frame on and three off.
    EXPECT_EQ(biFFSetParm(0, BFFPARM_POWER, 32767), 1);
    EXPECT_NEAR(double(bPadRecords[0].offPeriod), OS_TIMER_CLOCK / 24.0, OS_TIMER_CLOCK / 24.0 * 0.02);
    const uint32_t I = PAD_MOTOR_RUMBLE, o = PAD_MOTOR_STOP;
    struct Case {
        int power;
        std::vector<uint32_t> motor;   // frames 1 to 12 from a stopped motor
    };
    const Case cases[] = {
        {65535, {I, I, I, I, I, I, I, I, I, I, I, I}},
        {32767, {o, o, I, o, o, o, I, o, o, o, I, o}},
        {20000, {o, o, o, I, o, o, o, o, I, o, o, o}},
        {1, {o, o, o, o, I, I, o, o, o, o, o, I}},
        {0, {o, o, o, o, o, o, o, o, o, o, o, o}},
    };
    for (const Case& c : cases) {
        PADControlMotor(0, PAD_MOTOR_STOP);
        bPadRecords[0].motorOn = 0;
        bPadRecords[0].phaseTime = 0;
        biFFSetParm(0, BFFPARM_POWER, c.power);
        EXPECT_EQ(bPadRecords[0].offPeriod, c.power ? (65535 - c.power) * kTicksPerPowerStep + 1 : 0);
        EXPECT_EQ(Motor(12), c.motor) << "power " << c.power;
    }
}

TEST_F(Rumble, PowerForAnEmptyPortOrAnotherParameterIsIgnored)
{
    EXPECT_EQ(biFFSetParm(2, BFFPARM_POWER, 65535), 0);
    EXPECT_EQ(bPadRecords[2].offPeriod, 0u);
    EXPECT_EQ(biFFSetParm(0, 4, 65535), 0);
    EXPECT_EQ(biFFSetParm(9, BFFPARM_POWER, 65535), 0);
    EXPECT_EQ(bPadRecords[0].offPeriod, 0u);
}

TEST_F(Rumble, KernelTickDrivesTheMotor)
{
    biAddRumbleEffect(0, 0, 32767, 1000, 0, 100, 0, BRUMBLESTYLE_STEADY);
    plClockAdvance(100 * kTicksPerMs);
    bkUpdate(BKUPDATE_RUMBLE);
    EXPECT_EQ(plPadMotor(0), PAD_MOTOR_RUMBLE);
}

}   // namespace
