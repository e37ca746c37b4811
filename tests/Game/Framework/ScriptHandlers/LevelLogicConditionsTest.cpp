// The range, sector, counter, timer, countdown and chance conditions over
// the fixture level, as tables: ranges at exactly range x 100, signed
// counters, a countdown just run out, odds drawn from a known state of the
// shared generator, and axis words past z.
#include <gtest/gtest.h>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsScalar.h"

namespace {

using LevelLogicConditions = ScriptHandlerTest;

// Both conditions look at the same two places in each case. The plain form compares the straight
// distance with range x 100, limit included: 150 on x and 200 on y make 250, which range 2.5 still
// holds. The axis form compares one coordinate's difference and ignores the rest, so a node 9000
// away on x is in range along y when y differs by 100 and the range is 1.
TEST_F(LevelLogicConditions, RangesIncludeTheirLimitAndTheAxisFormLooksAtOneCoordinate)
{
    struct Case {
        const char* what;
        float watcher[3];
        float range;
        // 0, 1 and 2 pick x, y and z. The other values tried pick no coordinate, and the axis form
        // then answers 0 even for two nodes in the same place.
        uint32_t axis;
        unsigned int inRange, alongAxis;
    };
    // Walker stays at the origin.
    const Case cases[] = {
        {"250 apart, range 2.5", {250, 0, 0}, 2.5f, 0, 1, 1},
        {"250.01 apart", {250.01f, 0, 0}, 2.5f, 0, 0, 0},
        {"150, 200: 250 apart", {150, 200, 0}, 2.5f, 1, 1, 1},
        {"far on x, near on y", {9000, 100, 0}, 1.0f, 1, 0, 1},
        {"far on y, near on z", {0, 9000, -100}, 1.0f, 2, 0, 1},
        {"far on z, axis z", {0, 0, -101}, 1.0f, 2, 0, 0},
        {"the same place, range 0", {0, 0, 0}, 0.0f, 0, 1, 1},
        {"axis 3 names no coordinate", {0, 0, 0}, 1.0f, 3, 1, 0},
        {"axis 0xFFFFFFFF", {0, 0, 0}, 1.0f, 0xFFFFFFFFu, 1, 0},
    };
    Place("Walker", 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place("Watcher", c.watcher[0], c.watcher[1], c.watcher[2]);
        CFIsNodeInRangeOfNode range;
        range.fFirstNode = Ref("Walker"), range.fSecondNode = Ref("Watcher"), range.fRange = c.range;
        EXPECT_EQ(IsNodeInRangeOfNode(&range), c.inRange);
        CFIsNodeInRangeOfNodeAlongAxis axis;
        axis.fFirstNode = Ref("Walker"), axis.fSecondNode = Ref("Watcher");
        axis.fAxis = c.axis, axis.fRange = c.range;
        EXPECT_EQ(IsNodeInRangeOfNodeAlongAxis(&axis), c.alongAxis);
    }
    // A missing node, or one without a transform, is out of range.
    for (const char* missing : {"NoSuchNode", "Nowhere"}) {
        CFIsNodeInRangeOfNode range;
        // A range of 1e9 rules out distance as the reason for the 0. The missing node is the
        // second one here and the first one in the axis form below.
        range.fFirstNode = Ref("Walker"), range.fSecondNode = Ref(missing), range.fRange = 1e9f;
        EXPECT_EQ(IsNodeInRangeOfNode(&range), 0u) << missing;
        CFIsNodeInRangeOfNodeAlongAxis axis;
        axis.fFirstNode = Ref(missing), axis.fSecondNode = Ref("Walker"), axis.fRange = 1e9f;
        EXPECT_EQ(IsNodeInRangeOfNodeAlongAxis(&axis), 0u) << missing;
    }
}

// The answer is 0 for a room and a sector the level has as well as for names it does not have.
TEST_F(LevelLogicConditions, RoomAndSectorConditionsAreAlwaysFalse)
{
    CFIsInRoomSector room;
    room.fRoom = Ref("Hall");
    CFIsInSector sector;
    sector.fSector = SectorRef("Hall");
    EXPECT_EQ(IsInRoomSector(&room), 0u);
    EXPECT_EQ(IsInSector(&sector), 0u);
    room.fRoom = Ref("NoSuchRoom");
    sector.fSector = SectorRef("NoSuchSector");
    EXPECT_EQ(IsInRoomSector(&room), 0u);
    EXPECT_EQ(IsInSector(&sector), 0u);
}

// The block holds its value unsigned, but the comparison reads it as signed. 0 against 0xFFFFFFFF
// is 0 against -1, so the counter is greater; an unsigned comparison would call it less. INT32_MIN
// against 0x7FFFFFFF catches a comparison made by subtracting, since the difference wraps round to
// 1 and would look greater.
TEST_F(LevelLogicConditions, CountersCompareSigned)
{
    struct Case {
        int32_t count;
        uint32_t value;
        unsigned int equal, less, greater;
    };
    const Case cases[] = {
        {-1, 0, 0, 1, 0},          {0, 0xFFFFFFFFu, 0, 0, 1}, {5, 5, 1, 0, 0},
        {INT32_MIN, 0x7FFFFFFFu, 0, 1, 0}, {-7, uint32_t(-7), 1, 0, 0},
    };
    auto* tally = Get<CCounter>("Tally");
    ASSERT_NE(tally, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " against " + std::to_string(int32_t(c.value)));
        tally->m_value = c.count;
        CFIsCounterEqualTo equal;
        CFIsCounterLessThan less;
        CFIsCounterGreaterThan greater;
        equal.fCounter = less.fCounter = greater.fCounter = Ref("Tally");
        equal.fValue = less.fValue = greater.fValue = c.value;
        EXPECT_EQ(IsCounterEqualTo(&equal), c.equal);
        EXPECT_EQ(IsCounterLessThan(&less), c.less);
        EXPECT_EQ(IsCounterGreaterThan(&greater), c.greater);
    }
}

// Both conditions are strict: at exactly the same time, 2.5 against 2.5 or 0 against 0, neither
// holds. A timer is judged by m_time and a countdown by m_remaining, through the same block field.
TEST_F(LevelLogicConditions, TimesOfTimersAndCountdownsAndACountdownJustRunOut)
{
    auto* stopwatch = Get<CTimer>("Stopwatch");
    auto* clock = Get<CCountdown>("Clock");
    ASSERT_TRUE(stopwatch && clock);
    stopwatch->m_time = 2.5f;
    clock->m_remaining = 0.0f;   // run out: no time left, stopped
    clock->m_stopped = 1;
    struct Case {
        const char* node;
        float seconds;
        unsigned int less, greater;
    };
    const Case cases[] = {
        {"Stopwatch", 3.0f, 1, 0}, {"Stopwatch", 2.5f, 0, 0}, {"Stopwatch", 2.0f, 0, 1},
        {"Clock", 0.5f, 1, 0},     {"Clock", 0.0f, 0, 0},     {"Clock", -0.5f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " against " + std::to_string(c.seconds));
        CFIsTimeLessThan less;
        CFIsTimeGreaterThan greater;
        less.fTimer = greater.fTimer = Ref(c.node);
        less.fTime = greater.fTime = c.seconds;
        EXPECT_EQ(IsTimeLessThan(&less), c.less);
        EXPECT_EQ(IsTimeGreaterThan(&greater), c.greater);
    }
    CFIsCountdownActive active;
    CFIsCountdownZero zero;
    active.fCountdownNode = zero.fCountdownNode = Ref("Clock");
    EXPECT_EQ(IsCountdownZero(&zero), 1u);
    EXPECT_EQ(IsCountdownActive(&active), 0u);
    clock->m_remaining = 1e-6f;
    EXPECT_EQ(IsCountdownZero(&zero), 0u) << "exactly 0.0 only";
    // Time left together with a cleared stop flag makes the countdown active.
    clock->m_stopped = 0;
    EXPECT_EQ(IsCountdownActive(&active), 1u);
}

TEST_F(LevelLogicConditions, OddsAreOneDrawOfTheSharedGenerator)
{
    // From state 0 the generator's first draws are 38 and 7719: 0.11597 and
    // 23.5571 per cent (r x 3.0518509e-05 x 100).
    struct Case {
        float odds;
        std::vector<unsigned int> answers;
    };
    // The odds hold when the draw's percentage is below them. With 0.12 the first draw, 0.11597,
    // is below and the second, 23.5571, is not, hence 1 then 0; 23.6 lies above both.
    const Case cases[] = {
        {0.0f, {0, 0}}, {0.1f, {0, 0}}, {0.12f, {1, 0}}, {23.5f, {1, 0}}, {23.6f, {1, 1}}, {100.0f, {1, 1}},
        {-5.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.odds);
        // Each case starts from the same state, so each meets the same two draws.
        bHoldRand = 0;
        CFIsRandomOdds odds;
        odds.fOdds = c.odds;
        // A braced list is evaluated from left to right, so the first answer belongs to the first
        // draw.
        std::vector<unsigned int> answers = {IsRandomOdds(&odds), IsRandomOdds(&odds)};
        EXPECT_EQ(answers, c.answers);
        // This is the state two draws after 0. It holds for odds of 0, 100 and -5 too, so the
        // condition draws even where the answer could be known beforehand.
        EXPECT_EQ(bHoldRand, 505908858u) << "one draw an evaluation";
    }
    // The greatest draw, 32767, is 100 per cent: odds above 100 always hold, 100 does not.
    CFIsRandomOdds above;
    above.fOdds = 100.0001f;
    CFIsRandomOdds hundred;
    hundred.fOdds = 100.0f;
    for (uint32_t seed = 0; seed < 2000; seed++) {
        // The multiplication spreads the small seeds over the whole 32-bit range, so that the
        // draws vary.
        bHoldRand = seed * 2654435761u;
        const uint32_t before = bHoldRand;
        const int draw = bmRand();
        // The draw was only looked at. Putting the state back makes the condition draw the same
        // number.
        bHoldRand = before;
        EXPECT_EQ(IsRandomOdds(&above), 1u);
        bHoldRand = before;
        EXPECT_EQ(IsRandomOdds(&hundred), draw < 32767 ? 1u : 0u);
    }
}

// The generator counts as on once its remaining time has gone below zero.
TEST_F(LevelLogicConditions, APulseGeneratorIsOnWhileItsPulseIsDue)
{
    auto* pulse = Get<CRandomPulseGen>("Pulse");
    ASSERT_NE(pulse, nullptr);
    CFIsRandomPulse block;
    block.fPulseGenerator = Ref("Pulse");
    pulse->m_remaining = 0.5f;
    EXPECT_EQ(IsRandomPulse(&block), 0u);
    pulse->m_remaining = -0.01f;
    EXPECT_EQ(IsRandomPulse(&block), 1u);
    // The pulse is still due at this point, so the 0 comes from the reference alone.
    block.fPulseGenerator = Ref("NoSuchPulse");
    EXPECT_EQ(IsRandomPulse(&block), 0u);
}

}   // namespace
