// The simulation step: frames cut into fixed, adaptive or whole sub-steps
// with the remainder carried, the first and last sub-step flags, times that
// keep advancing after days of play, the impact loop's flag, the sub-step's
// bookkeeping, stopwatches, penetration responses and the statistics
// printout.
#include <cmath>
#include <cstring>
#include <string>

#include "bSimulationTestEnv.h"

namespace {

class Step : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = Simulation();
        sim->userData = &seen;
    }

    // Post-step callback: the first and last sub-step flags of each sub-step.
    static void RecordFlags(_TBSimulation* s)
    {
        static_cast<std::vector<uint32_t>*>(s->userData)
            ->push_back(s->stepFlags & (BSIMSTEP_FIRSTSUBSTEP | BSIMSTEP_LASTSUBSTEP));
    }

    _TBSimulation* sim = nullptr;
    std::vector<uint32_t> seen;
};

constexpr float kH = 1.0f / 240;

TEST_F(Step, FixedSubStepsCarryTheRemainder)
{
    // 1/60 s is four sub-steps exactly, frame after frame.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(bcSimulationStep(sim, 1.0f / 60, -1, 8, 0), 4);
    // 1/50 s runs four or five; the time not simulated carries over.
    int total = 0;
    for (int frame = 0; frame < 50; ++frame) {
        const int count = bcSimulationStep(sim, 1.0f / 50, -1, 8, 0);
        EXPECT_TRUE(count == 4 || count == 5) << count;
        total += count;
        const double ahead = sim->simulatedTime - sim->requestedTime;
        EXPECT_GE(ahead, 0.0);
        EXPECT_LT(ahead, kH);
    }
    EXPECT_EQ(total, 240);
    EXPECT_EQ(sim->lastFrameTime, 1.0f / 50);
    EXPECT_EQ(sim->frameTime, 1.0f / 50);
}

TEST_F(Step, AFrameThatLeavesTheSimulationAheadRunsNoSubStep)
{
    EXPECT_EQ(bcSimulationStep(sim, 1.0f / 50, -1, 8, 0), 5);   // simulated 5/240 s of 1/50
    const double simulated = sim->simulatedTime;
    EXPECT_EQ(bcSimulationStep(sim, 0.0005f, -1, 8, 0), 0);
    EXPECT_EQ(sim->lastFrameTime, 0.0005f);
    EXPECT_EQ(sim->simulatedTime, simulated);
    // A negative frame time is carried the same way.
    EXPECT_EQ(bcSimulationStep(sim, -1.0f, -1, 8, 0), 0);
    EXPECT_EQ(sim->lastFrameTime, -1.0f);
    EXPECT_NEAR(sim->requestedTime, 1.0 / 50 + 0.0005 - 1.0, 1e-6);
}

TEST_F(Step, APausedOrNonFiniteStepChangesNoTime)
{
    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    std::vector<uint8_t> before(sizeof(_TBSimulation));
    std::memcpy(before.data(), sim, sizeof(_TBSimulation));
    EXPECT_EQ(bcSimulationStep(sim, NAN, -1, 8, 0), 0);
    EXPECT_EQ(bcSimulationStep(sim, INFINITY, 0x2, 8, 0), 0);
    EXPECT_EQ(bcSimulationStep(sim, -INFINITY, -1, 8, 0), 0);
    EXPECT_EQ(std::memcmp(before.data(), sim, sizeof(_TBSimulation)), 0);
    EXPECT_EQ(bcSimulationStep(sim, 1.0f / 60, int(BSIMSTEP_FIXED | BSIMSTEP_PAUSED), 8, 0), 0);
    EXPECT_EQ(sim->stepFlags, BSIMSTEP_FIXED | BSIMSTEP_PAUSED);
    EXPECT_EQ(sim->requestedTime, 1.0f / 60);
    EXPECT_EQ(sim->simulatedTime, 4.0 * kH);
    EXPECT_EQ(sim->lastFrameTime, 1.0f / 60);
}

TEST_F(Step, AdaptiveSubStepsMoveByOneIncrement)
{
    struct Case {
        float frameTime;
        float expectedLength;
    };
    const float up = kH + 1.0f / 1920;
    const Case cases[] = {
        {1.0f / 60, kH},   // not above the slow frame time
        {1.0f / 25, up},   // rising past it: one increment longer
        {1.0f / 25, up},   // not rising
        {1.0f / 60, kH},   // falling to the fast frame time: one shorter
        {1.0f / 100, kH},  // at the minimum: no shorter
    };
    sim->stepFlags = BSIMSTEP_ADAPTIVE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTime);
        bcSimulationStep(sim, c.frameTime, -1, 8, 0);
        EXPECT_FLOAT_EQ(sim->subStepLength, c.expectedLength);
        EXPECT_EQ(sim->lastFrameTime, c.frameTime);
    }
}

TEST_F(Step, WithoutSubStepsTheFrameIsOneSubStep)
{
    sim->postStepCallback = RecordFlags;
    EXPECT_EQ(bcSimulationStep(sim, 0.05f, 0, 8, 0), 1);
    EXPECT_EQ(sim->currentSubStepLength, 0.05f);
    EXPECT_EQ(seen, (std::vector<uint32_t>{BSIMSTEP_FIRSTSUBSTEP}));
    EXPECT_EQ(sim->requestedTime, 0.0);
    EXPECT_EQ(sim->lastFrameTime, 0.0f);
}

TEST_F(Step, APostStepCallbackSeesTheFirstAndLastSubSteps)
{
    sim->postStepCallback = RecordFlags;
    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{BSIMSTEP_FIRSTSUBSTEP, 0, 0, BSIMSTEP_LASTSUBSTEP}));
    seen.clear();
    bcSimulationStep(sim, kH, -1, 8, 0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{BSIMSTEP_FIRSTSUBSTEP | BSIMSTEP_LASTSUBSTEP}));
    EXPECT_FALSE(sim->stepFlags & BSIMSTEP_FIRSTSUBSTEP);
}

TEST_F(Step, TimesKeepAdvancingAfterHoursOfPlay)
{
    // From 2^14 s (4.5 hours) a float time would round each 1/240 s sub-step
    // to 1/256 s and run more sub-steps than the frames ask for; from 2^17 s
    // (36 hours) a sub-step would no longer change it at all.
    for (double start : {16384.0, 131072.0}) {
        SCOPED_TRACE(start);
        sim->simulatedTime = sim->requestedTime = start;
        int total = 0;
        for (int frame = 0; frame < 60; ++frame)
            total += bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        EXPECT_EQ(total, 240);
        EXPECT_NEAR(sim->simulatedTime - start, 1.0, 1e-6);
    }
    // A sub-step that cannot advance the time ends the frame.
    sim->subStepLength = 0.0f;
    EXPECT_EQ(bcSimulationStep(sim, 1.0f / 60, -1, 8, 0), 0);
    sim->subStepLength = -kH;
    EXPECT_EQ(bcSimulationStep(sim, 1.0f / 60, -1, 8, 0), 0);
}

TEST_F(Step, TheImpactLoopStopsAtImpactsOnlyWhenAsked)
{
    struct Case {
        uint32_t stepFlags;
        int impactIterations;
        bool stopAtImpact;
    };
    const Case cases[] = {
        {BSIMSTEP_FIXED, 4, false},
        {BSIMSTEP_FIXED | BSIMSTEP_STOPATIMPACT, 4, false},
        {BSIMSTEP_FIXED, 1, true},
        {BSIMSTEP_FIXED | BSIMSTEP_NOSWEEP, 4, true},
    };
    for (const Case& c : cases) {
        sim->impactIterations = c.impactIterations;
        // Impact resolution advances the whole sub-step here: one run each.
        EXPECT_EQ(bSimulationSubStepFull(sim, kH, int(c.stepFlags), 8, 0), 1);
        EXPECT_EQ(bool(sim->stepFlags & BSIMSTEP_STOPATIMPACT), c.stopAtImpact) << c.stepFlags;
    }
}

TEST_F(Step, TheSubStepStoresItsValuesAndClearsItsCounts)
{
    _TBForceRecord store[4];
    bForceStore = store;
    noofForcesMax = 4;
    noofForcesStored = 3;
    bSimNoofCollisionTests[3][14] = 7;
    bSimTimeOfCollisionTests[3][14] = 1.0f;
    EXPECT_EQ(bSimulationSubStep(sim, 0.01f, -1, 0x13, 5), 0.01f);
    EXPECT_EQ(noofForcesStored, 0);
    EXPECT_EQ(bSimNoofCollisionTests[3][14], 0);
    EXPECT_EQ(bSimTimeOfCollisionTests[3][14], 0.0f);
    EXPECT_EQ(sim->currentSubStepLength, 0.01f);
    EXPECT_EQ(sim->solverFlags, 0x13u);
    EXPECT_EQ(sim->integratorType, 5);
    bForceStore = nullptr;
    noofForcesMax = 0;
}

TEST_F(Step, StopwatchesTimeThePhasesWhileProfiling)
{
    for (_TBStopwatch& watch : sim->stopwatches)
        watch.samplesPerAverage = 1000;
    Ball(sim, {0, 5, 0});
    bcSimulationStep(sim, 1.0f / 60, int(BSIMSTEP_FIXED | BSIMSTEP_PROFILE), 8, 0);
    struct Case {
        int watch, samples;
    };
    // Four sub-steps; no joints, systems or constraint solving.
    const Case cases[] = {
        {BSIMWATCH_TOTAL, 4},     {BSIMWATCH_FORCES, 4},      {BSIMWATCH_OLDCONTACTS, 4},
        {BSIMWATCH_INTEGRATE, 4}, {BSIMWATCH_DISABLE, 4},     {BSIMWATCH_DETECTION, 8},
        {BSIMWATCH_RESOLVER, 4},  {BSIMWATCH_ACTOR, 12},      {BSIMWATCH_JOINTS, 0},
        {BSIMWATCH_SYSTEMS, 0},   {BSIMWATCH_SOFTJOINTS, 0},  {BSIMWATCH_MISC, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim->stopwatches[c.watch].sampleCount, c.samples) << bSimStopwatchNames[c.watch];
    bcSimulationStep(sim, 1.0f / 60, int(BSIMSTEP_FIXED), 8, 0);
    EXPECT_EQ(sim->stopwatches[BSIMWATCH_TOTAL].sampleCount, 4);
    EXPECT_STREQ(bSimStopwatchNames[BSIMWATCH_FORCES], "forces (gravity etc)");
}

struct Responses {
    int count = 0;
    float length = 0;
};

TEST_F(Step, PenetrationResponsesAnswerTheContactsInUse)
{
    static Responses responses;
    struct Case {
        const char* what;
        std::function<void(_TBSimulation*, _TBBody*)> change;
        int expected;
    };
    const Case cases[] = {
        {"answered", [](_TBSimulation*, _TBBody*) {}, 1},
        {"a duplicate",
         [](_TBSimulation* s, _TBBody*) { s->contacts[0].collision.startedInside |= BSIMCOLL_DUPLICATE; }, 0},
        {"a body without the method", [](_TBSimulation*, _TBBody* b) { bcBodySetMethodFlags(b, BBODYMETHOD_PENETRATION, 0); },
         0},
        {"phase off", [](_TBSimulation* s, _TBBody*) { s->phaseMask &= ~BSIMPHASE_PENETRATION; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two overlapping balls without gravity (kept awake): the first
        // sub-step makes their contact, the second answers it.
        _TBSimulation* world = World(BSIMCREATE_NEVERSLEEP);
        world->stepFlags |= BSIMSTEP_NOGRAVITY;
        _TBBody* a = Ball(world, {0, 0, 0});
        _TBBody* b = Ball(world, {0, 0.9f, 0});
        world->penetrationResponseCallback = [](_TBSimulation*, _TBSimulationContact*, float length) {
            ++responses.count;
            responses.length = length;
        };
        bSimulationSubStep(world, 0.01f, -1, 8, 0);
        ASSERT_EQ(world->contactsInUse, 1);
        ASSERT_EQ(bSimIsBodyInContactWithBody(world, a, b), &world->contacts[0]);
        c.change(world, b);
        responses = {};
        bSimulationSubStep(world, 0.01f, -1, 8, 0);
        EXPECT_EQ(responses.count, c.expected);
        if (c.expected) {
            EXPECT_EQ(responses.length, 0.01f);
        }
    }
}

TEST_F(Step, TheStatisticsArePrintedAfterASubStep)
{
    LogCapture log;
    sim->postStepCallback = [](_TBSimulation*) {
        bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_PLANE] = 2;
        bSimTimeOfCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_PLANE] = 0.5f;
        bSimNoofCollisionTests[BBODYTYPE_SPHERE][BBODYTYPE_BOX] = 1;
    };
    bSimulationSubStep(sim, kH, -1, 8, 0);
    EXPECT_EQ(log.text, "");
    bSimCountCollisions = 1;
    bSimulationSubStep(sim, kH, -1, 8, 0);
    bSimCountCollisions = 0;
    EXPECT_EQ(log.text, "Sphere vs:\n\tPlane: 2 tests = 0.500000\n\tBox: 1 tests = 0.000000\n");
}

}   // namespace
