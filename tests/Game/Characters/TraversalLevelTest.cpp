// The hero on the wall level's traversal props, as the world writer placed
// them: the bars and the fireman's pole with their capsules, the climbable
// walls (one with a ledge at its top, one without), the bounce pads with
// and without a journey, and the spikes that hurt him. Each is handed to the hero the way his
// collisions hand it over, and his states then run frame by frame with the
// level's simulation stepped.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/GulpoStatesBDoing.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/GulpoStatesPoles.h"
#include "Game/Characters/WallLevel.h"
#include "Framework/Player/SDamage.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBDoing.h"
#include "Props/CPropPole.h"
#include "Props/CWorldNodeSpline.h"
#include "bMaths/bMathsVector.h"

namespace {

struct Traversal : WallLevel {
    // The hero's placement this frame: the one his states write, else his own.
    CFTransform* Placement() const { return gulpo->fNextTransform ? gulpo->fNextTransform : gulpo->fTransform; }
    CState* Current() const { return gulpo->m_pStateManager->CurrentState(); }
    // The hero (and his body) at the point, facing the walls, in the air.
    void Put(float x, float y, float z)
    {
        At(x, y, z, 1000.0f);
        gulpo->m_standingTime = 0.0f;
        for (CFTransform* t : {gulpo->fTransform, gulpo->fNextTransform})
            if (t)
                t->SetPosition(x, y, z);
    }
    // Hands the prop to the hero as a collision with it from the side does
    // (a touch from above would stand him on it).
    int Touch(CPropObjectBase* prop)
    {
        _TBSimulationCollision hit = {};
        bmVectorCopy(hit.collision.point, gulpo->fTransform->fPosition);
        hit.collision.normal[0] = 1.0f;
        hit.body1 = body;
        hit.body2 = prop->fGetBody();
        return gulpo->CollidedWith(prop->fEntityClass->fId, prop, &hit, 1);
    }
    // A frame: the hero's states, his body placed where they chose, the
    // level's simulation stepped, and the hero committed where his body went.
    void Step()
    {
        gulpo->m_pStateManager->Update();
        physics->SimulationStep();
        float at[4];
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
        for (CFTransform* t : {gulpo->fTransform, gulpo->fNextTransform})
            if (t)
                t->SetPosition(at[0], at[1], at[2]);
    }
};

// The bars lie along +x from their nodes at (x, 400, 600); the hero grabs at
// his distance from the node along the bar (hundreds), held within 1 and
// the length less 0.5, or at the middle of a centre-grab bar. The swing
// keeps 0.7 of the way from the grab point to where he was, each frame:
// after the first, along the bar, x = grab + 0.7 (x0 - grab).
TEST_F(Traversal, TheLevelsBarsHangTheHeroWhereTheirCapsulesAllow)
{
    const struct {
        const char* bar;
        float length;    // hundreds: the capsule's
        float heroX;
        float offset;    // hundreds
        float firstX;    // after a frame
    } cases[] = {
        {"LongBar", 3.0f, -1980.0f, 1.0f, -1956.0f},   // 0.2 along: the lower bound; -1900 + 0.7 x -80
        {"LongBar", 3.0f, -1800.0f, 2.0f, -1800.0f},   // 2 along: already there
        {"LongBar", 3.0f, -1500.0f, 2.5f, -1575.0f},   // past the end: 3 - 0.5; -1750 + 0.7 x 250
        {"ShortBar", 1.2f, -1440.0f, 1.0f, -1428.0f},  // under 1.5 the lower bound wins; -1400 - 0.7 x 40
        {"CentreBar", 3.0f, -900.0f, 1.5f, -885.0f},   // the middle wherever he grabs; -850 - 0.7 x 50
    };
    auto* swing = static_cast<CGulpoStatePoleSwing*>(gulpo->m_pStatePoleSwing);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bar << " at " << c.heroX);
        auto* bar = Get<CPropPole>(level, c.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->Length(), c.length);
        Put(c.heroX, 400.0f, 600.0f);
        Touch(bar);
        gulpo->m_pStateManager->Update();
        ASSERT_EQ(Current(), swing);
        EXPECT_FLOAT_EQ(swing->m_grabOffset, c.offset);
        EXPECT_NEAR(Placement()->fPosition[0], c.firstX, 1e-2f);
        EXPECT_NEAR(swing->m_poleMatrix[1][0], 1.0f, 1e-5f) << "the bar's own y lies along +x";
        gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, true);
    }
    auto* pole = Get<CPropFiremanPole>(level, "FiremansPole");
    ASSERT_NE(pole, nullptr);
    EXPECT_FLOAT_EQ(pole->Length(), 6.0f);
}

// The pole stands at x = -500 from the floor. Grabbed 560 up (over 400: the
// grab clip), each frame the hero's body is put half-way from where it was
// onto the pole's axis (the level's simulation then has its say); he slides
// down and lets go on the first frame below 200.
TEST_F(Traversal, TheHeroSlidesDownTheFiremansPoleAndDropsBelowTwoHundred)
{
    auto* pole = Get<CPropFiremanPole>(level, "FiremansPole");
    ASSERT_NE(pole, nullptr);
    Put(-460.0f, 560.0f, 600.0f);
    Touch(pole);
    ASSERT_EQ(Current(), gulpo->m_pStatePoleSlide);
    float highest = 560.0f, lowest = 560.0f;
    int frame = 0;
    for (; frame < 600 && Current() == gulpo->m_pStatePoleSlide; frame++) {
        const float before = gulpo->fTransform->fPosition[0];
        lowest = gulpo->fTransform->fPosition[1];
        gulpo->m_pStateManager->Update();
        float placed[4];
        bcBodyGetPosition(body, placed, BBODYPOSREF_ROTATION);
        EXPECT_NEAR(placed[0], (before - 500.0f) / 2.0f, 1e-3f) << frame;
        physics->SimulationStep();
        float at[4];
        bcBodyGetPosition(body, at, BBODYPOSREF_ROTATION);
        gulpo->fTransform->SetPosition(at[0], at[1], at[2]);
        highest = std::fmax(highest, at[1]);
    }
    EXPECT_EQ(Current(), gulpo->m_pStateFiremanPoleDrop);
    EXPECT_LT(lowest, 200.0f) << "let go below 200";
    EXPECT_LE(highest, 560.0f + 1.0f) << "never carried up";
    EXPECT_GT(frame, 10) << "a slide, not a drop at once";
}

// The climbable wall 100 wide (x 500 to 600) has its top at 1000, a box's
// top: a ledge. The one at x 1500 to 1600 is climbable only from 100 to
// 400, plain below and above: no ledge at its top, and its bottom climbed
// off. The climb's rays run 25 and 75 above the hero.
TEST_F(Traversal, ClimbingUpEndsOnTheLedgeOrHangingWhereThereIsNone)
{
    auto* breathe = static_cast<CGulpoStateClimbBreathe*>(gulpo->m_pStateClimbBreathe);
    Put(550.0f, 300.0f, -40.0f);
    ASSERT_EQ(gulpo->CheckToSeeIfGulpoCanWallClimb(), 1);
    ASSERT_TRUE(gulpo->RequestState(breathe));
    gulpo->m_pStateManager->Update();
    // The hold point 49 out from the face (z = -100) at -51; half-way from -40: -45.5.
    EXPECT_FLOAT_EQ(Placement()->fPosition[2], -45.5f);
    EXPECT_FLOAT_EQ(Placement()->fPosition[0], 550.0f);

    int32_t up = 0;
    Put(550.0f, 950.0f, -40.0f);   // the upper rays pass over the top at 1000
    gulpo->m_ledgeHangDrop = gulpo->m_levelLedgeHangDrop = 59.0f;
    ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateClimbShuffle, &up));
    gulpo->m_pStateManager->Update();
    EXPECT_EQ(Current(), gulpo->m_pStateLedgeGrab) << "up to the ledge";

    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, true);
    Put(1550.0f, 350.0f, -40.0f);   // the upper rays meet the plain wall above 400
    ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateClimbShuffle, &up));
    gulpo->m_pStateManager->Update();
    EXPECT_EQ(Current(), gulpo->m_pStateClimbShuffle) << "no ledge: still hanging on the wall";
    EXPECT_FLOAT_EQ(Placement()->fPosition[2], -51.0f) << "at the hold point of the last wall";

    int32_t down = 1;
    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pBreatheState, false, false, nullptr, true);
    Put(1550.0f, 50.0f, -40.0f);   // the lower rays meet the plain band below 100
    ASSERT_TRUE(gulpo->RequestState(gulpo->m_pStateClimbShuffle, &down));
    gulpo->m_pStateManager->Update();
    EXPECT_EQ(Current(), gulpo->m_pStateClimbDismount) << "off the bottom";
}

// Journey: from (2200, 20, 700) to (2600, 20, 700), 894.48 long: a flat
// delta, so the launch goes straight out (cos 1, sin 0). At the pad's 400 a
// second without gravity the launch hands over after 10 sixtieths.
TEST_F(Traversal, APadThrowsTheHeroAlongItsJourneyAndOneWithoutNeverLaunches)
{
    auto* none = Get<CPropBDoing>(level, "NoJourneyPad");
    auto* pad = Get<CPropBDoing>(level, "JourneyPad");
    auto* steering = Get<CPropBDoing>(level, "SteeringPad");
    ASSERT_NE(none, nullptr);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(steering, nullptr);
    EXPECT_EQ(none->m_pJourneySpline, nullptr);
    EXPECT_NEAR(pad->m_journeyLength, 894.48f, 0.5f);
    EXPECT_EQ(pad->m_canSteer, 0);
    EXPECT_EQ(steering->m_canSteer, 1);
    EXPECT_EQ(steering->m_pJourneySpline, pad->m_pJourneySpline);

    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pStateButtBounce, false, false, nullptr, true);
    Put(1000.0f, 40.0f, 600.0f);
    EXPECT_EQ(Touch(none), 1);
    gulpo->m_pStateManager->Update();
    EXPECT_NE(Current(), gulpo->m_pStateBDoingJump) << "no journey: no launch";

    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pStateButtBounce, false, false, nullptr, true);
    Put(2200.0f, 40.0f, 600.0f);
    EXPECT_EQ(Touch(pad), 0);
    gulpo->m_pStateManager->Update();
    auto* launch = static_cast<CGulpoStateBDoingJump*>(gulpo->m_pStateBDoingJump);
    auto* journey = static_cast<CGulpoStateBDoingJourney*>(gulpo->m_pStateBDoingJourney);
    ASSERT_EQ(Current(), launch);
    EXPECT_NEAR(launch->m_journey.m_launchCos, 1.0f, 1e-5f);
    EXPECT_NEAR(launch->m_journey.m_launchSin, 0.0f, 1e-5f);
    EXPECT_NEAR(launch->m_journey.m_journeyDelta[0], 400.0f, 1e-2f);
    int frames = 0;
    while (Current() == launch && frames < 30) {
        gulpo->m_pStateManager->Update();
        frames++;
    }
    EXPECT_EQ(Current(), journey);
    EXPECT_EQ(frames, 11) << "handed over on the frame that starts past 10 sixtieths";
    // Along the arch: the hero rises over the journey's first half and comes down toward its end.
    float highest = 0.0f;
    for (int i = 0; i < 400 && Current() == journey; i++) {
        gulpo->m_pStateManager->Update();
        highest = std::fmax(highest, Placement()->fPosition[1]);
    }
    EXPECT_GT(highest, 300.0f) << "the arch rises 375 at its middle";
    EXPECT_EQ(Current(), gulpo->m_pStateButtBounce) << "off the arch's end coming down: the butt bounce";
}

// The level's timed spikes hurt the hero (cause 18, its amount) when out or
// moving, never when in, and only once while he blinks after the hit.
TEST_F(Traversal, SpikesHurtTheHeroOnceUnlessRetracted)
{
    auto* spikes = Get<CPropAnimatingSpikes>(level, "TimedSpikes");
    ASSERT_NE(spikes, nullptr);
    Put(0.0f, 0.0f, 640.0f);
    _TBSimulationCollision hit = {};
    bmVectorSet(hit.collision.point, 0.0f, 30.0f, 620.0f, 1.0f);
    const struct {
        int32_t state;
        bool hurts;
    } cases[] = {
        {SPIKES_RETRACTED, false}, {SPIKES_EXTENDING, true}, {SPIKES_EXTENDED, true}, {SPIKES_RETRACTING, true}};
    for (const auto& c : cases) {
        game->m_player.Health(3);
        const int full = game->m_player.Health();
        const int health = c.hurts ? full - SDamage::GetDamage(DAMAGEDBY_SPIKES) : full;
        gulpo->m_hurtTimer = 0.0f;
        spikes->m_state = c.state;
        EXPECT_EQ(spikes->CollidedWith(gulpo->fEntityClass->fId, gulpo, &hit, 1), 1);
        EXPECT_EQ(game->m_player.Health(), health) << c.state;
        spikes->CollidedWith(gulpo->fEntityClass->fId, gulpo, &hit, 1);
        EXPECT_EQ(game->m_player.Health(), health) << "a second touch while blinking: " << c.state;
        EXPECT_EQ(gulpo->m_hurtTimer, c.hurts ? 240.0f : 0.0f) << c.state;
    }
}

// The level's own collisions hand the bar over: jumping up at 700 a second
// from 300 below LongBar (its capsule 10 thick at 400), the hero's sphere
// meets it and he hangs at his place along it.
TEST_F(Traversal, JumpingIntoABarTheHeroTakesHoldWhereHeMeetsIt)
{
    auto* swing = static_cast<CGulpoStatePoleSwing*>(gulpo->m_pStatePoleSwing);
    const struct {
        float x, offset;
    } cases[] = {{-1950.0f, 1.0f}, {-1850.0f, 1.5f}, {-1800.0f, 2.0f}, {-1750.0f, 2.5f}};
    for (const auto& c : cases) {
        gulpo->m_pStateManager->RequestStateChange(gulpo->m_pFallingState, false, false, nullptr, true);
        Put(c.x, 300.0f, 600.0f);
        const float up[4] = {0.0f, 700.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, up, BBODYSPACE_WORLD);
        for (int frame = 0; frame < 20 && Current() != swing; frame++)
            Step();
        ASSERT_EQ(Current(), swing) << c.x;
        EXPECT_FLOAT_EQ(swing->m_grabOffset, c.offset) << c.x;
    }
}

// A butt bounce down onto JourneyPad: the level's collision launches the
// hero on its journey; onto NoJourneyPad nothing launches him.
TEST_F(Traversal, AButtBounceOntoAPadLaunchesTheHeroOnlyWhereThereIsAJourney)
{
    for (const char* name : {"JourneyPad", "NoJourneyPad"}) {
        auto* pad = Get<CPropBDoing>(level, name);
        ASSERT_NE(pad, nullptr);
        gulpo->m_pStateManager->RequestStateChange(gulpo->m_pStateButtBounce, false, false, nullptr, true);
        Put(pad->fTransform->fPosition[0], 60.0f, 600.0f);
        const float down[4] = {0.0f, -800.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, down, BBODYSPACE_WORLD);
        for (int frame = 0; frame < 20 && Current() != gulpo->m_pStateBDoingJump; frame++)
            Step();
        EXPECT_EQ(Current() == gulpo->m_pStateBDoingJump, pad->m_pJourneySpline != nullptr) << name;
    }
}

// Falling against FiremansPole high above its foot, the hero's own collision
// with it puts him on the slide.
TEST_F(Traversal, FallingAgainstTheFiremansPoleTheHeroTakesHoldAndSlides)
{
    gulpo->m_pStateManager->RequestStateChange(gulpo->m_pFallingState, false, false, nullptr, true);
    Put(-455.0f, 500.0f, 600.0f);   // his sphere (40 round) overlapping the pole (10 round) by 5
    const float across[4] = {-300.0f, 0.0f, 0.0f, 1.0f};
    bcBodySetVelocity(body, across, BBODYSPACE_WORLD);
    for (int frame = 0; frame < 10 && Current() != gulpo->m_pStatePoleSlide; frame++)
        Step();
    EXPECT_EQ(Current(), gulpo->m_pStatePoleSlide);
}

}   // namespace
