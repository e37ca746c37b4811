// Resting bodies going to sleep: the rest test, static and never-sleeping
// bodies in the integration loop, the grouped sleep pass and its chains, and
// the quick pass with bipeds.
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

// The two state bits that autoDisable sets and clears, and that these tests seed by hand: the
// sleep passes take a body only with the first, and the second stays set while a rest pose and its
// time are kept.
constexpr uint32_t kReady = BBODYSTATE_READYTODISABLE;
constexpr uint32_t kTimer = BBODYSTATE_RESTTIMER;

// Most tests set state bits and call one stage of the sleep code directly, so that no integration
// changes the values in between. Those that need creation flags make their own simulation with
// World instead of using sim.
class Rest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = Simulation();
    }

    static bool Asleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

    _TBSimulation* sim = nullptr;
};

TEST_F(Rest, TheRestTest)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    // Speeds are those the integration ended with (thresholds 0.1 and 0.5),
    // whatever the body moved with when the sub-step began.
    const TBVector none = {0, 0, 0, 1}, slow = {0.05f, 0, 0, 1}, fast = {0.2f, 0, 0, 1};
    // Chosen so that the mean of start and end would mislead: -0.15 and 0.2 average 0.025, under
    // the 0.1 threshold, and -0.9 and 1.25 average 0.175, under 0.5, yet both bodies end too fast
    // to rest.
    const TBVector back = {-0.15f, 0, 0, 1}, spinBack = {-0.9f, 0, 0, 1}, spin = {1.25f, 0, 0, 1};
    const TBVector pushed = {0.25f, 0, 0, 1}, turning = {0.6f, 0, 0, 1};
    // One call of autoDisable: the speeds before and after the sub-step, linear or angular, then
    // the conditions, and the two bits before and after.
    struct Case {
        const char* what;
        const float* start;
        const float* end;
        bool angular;
        float acceleration;
        bool restTest;
        double time;
        // Distance from the recorded rest position at the origin: 0.05 still counts as in place,
        // 0.2 does not.
        float moveBy;
        uint32_t before, after;
    };
    // The order matters, because the body carries its rest time and pose from row to row. The row
    // at time 1.0 records them; at 1.5 exactly 0.5 has passed, which is not yet enough, and at
    // 1.51 it is. Later rows start with the timer bit set, so nothing is recorded again.
    const Case cases[] = {
        {"too fast", fast, fast, false, 0, false, 0, 0, kReady | kTimer, 0},
        {"pushed from rest too fast", none, pushed, false, 0, false, 0, 0, kReady | kTimer, 0},
        {"turning too fast", turning, turning, true, 0, false, 0, 0, kReady | kTimer, 0},
        {"slow and still", slow, slow, false, 1, false, 0, 0, 0, kReady | kTimer},
        {"a push taken back is still too fast", back, fast, false, 1, false, 0, 0, kReady | kTimer, 0},
        {"a spin taken back is still too fast", spinBack, spin, true, 1, false, 0, 0, kReady | kTimer, 0},
        {"slowed down within the sub-step", fast, slow, false, 1, false, 0, 0, 0, kReady | kTimer},
        {"accelerating, no rest test", slow, slow, false, 10, false, 0, 0, kReady, kTimer},
        {"accelerating: the rest pose is recorded", slow, slow, false, 10, true, 1.0, 0, 0, kTimer},
        {"before the minimum rest time", slow, slow, false, 10, true, 1.5, 0, kTimer, kTimer},
        {"rested long enough, in place", slow, slow, false, 10, true, 1.51, 0.05f, kTimer, kReady | kTimer},
        {"rested long enough, moved away", slow, slow, false, 10, true, 1.6, 0.2f, kTimer | kReady, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmVectorCopy(c.angular ? body->lastAngularVelocity : body->lastVelocity, c.start);
        bmVectorCopy(c.angular ? body->angularVelocity : body->velocity, c.end);
        // The other kind of motion is zeroed, so only the pair under test can decide the result.
        bmVectorCopy(c.angular ? body->lastVelocity : body->lastAngularVelocity, none);
        bmVectorCopy(c.angular ? body->velocity : body->angularVelocity, none);
        bmVectorSet(body->acceleration, 0, c.acceleration, 0, 1);
        sim->stepFlags = c.restTest ? sim->stepFlags | BSIMSTEP_RESTTEST : sim->stepFlags & ~BSIMSTEP_RESTTEST;
        sim->simulatedTime = c.time;
        body->position[0] = c.moveBy;
        // Only the two tested bits are replaced; the rest of the state stays as the simulation set
        // it.
        body->state = (body->state & ~(kReady | kTimer)) | c.before;
        autoDisable(sim, body);
        EXPECT_EQ(body->state & (kReady | kTimer), c.after);
    }
    EXPECT_EQ(body->restTime, 1.0f);   // recorded once, while no pose was
    ExpectFloats(body->restPosition, {0, 0, 0, 1});
}

TEST_F(Rest, ABodyThatSleepsOnAFaceOnlyWhenUpright)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    body->flags |= BBODYFLAG_ONLYVERTICALDISABLE;
    body->state |= kReady | kTimer;
    TBQuaternion edge;
    // An eighth of a turn about z leaves x and y both 45 degrees from vertical and z level.
    Turn(edge, 0, 0, 1, 0.7854f);   // on an edge: no axis near vertical
    bcBodySetOrientation(body, edge, BBODYPOSREF_ROTATION);
    autoDisable(sim, body);
    EXPECT_EQ(body->state & (kReady | kTimer), 0u);
    TBQuaternion face;
    Turn(face, 0, 0, 1, 1.5708f);   // its x axis up
    // The last call cleared both bits, so finding them set again shows that this one granted them
    // anew.
    bcBodySetOrientation(body, face, BBODYPOSREF_ROTATION);
    autoDisable(sim, body);
    EXPECT_EQ(body->state & (kReady | kTimer), kReady | kTimer);
}

TEST_F(Rest, StaticAndNeverSleepingBodiesInTheIntegrationLoop)
{
    const TBVector none = {0, 0, 0, 1};
    for (bool neverSleep : {false, true}) {
        SCOPED_TRACE(neverSleep);
        _TBSimulation* s = World(neverSleep ? int(BSIMCREATE_NEVERSLEEP) : 0);
        // Without gravity the balls stay still, so speed and acceleration keep none of them awake.
        bcSimulationSetGravity(s, none);
        _TBBody* resting = Ball(s, {0, 0, 0});
        _TBBody* keptAwake = Ball(s, {2, 0, 0});
        keptAwake->flags |= BBODYFLAG_NODISABLE;
        _TBBody* madeStatic = Ball(s, {4, 0, 0});
        bcBodySetFlags(madeStatic, BBODYFLAG_MOVING, 0);   // static, yet awake
        EXPECT_FALSE(Asleep(madeStatic));
        bSimulationSubStep(s, 1.0f / 240, -1, 8, 0);
        EXPECT_EQ(Asleep(resting), !neverSleep);
        EXPECT_EQ(Asleep(madeStatic), !neverSleep);
        EXPECT_FALSE(Asleep(keptAwake));
        EXPECT_EQ(keptAwake->state & (kReady | kTimer), 0u);   // never tested
        // In a never-sleeping world the body is not even marked ready, rather than marked and then
        // passed over.
        EXPECT_EQ(resting->state & kReady, neverSleep ? 0u : uint32_t(kReady));
    }
}

TEST_F(Rest, AGroupSleepsOnlyWhenEveryMemberIsReady)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* alone = Ball(sim, {1, 0, 0});
    _TBBody* b = Ball(sim, {2, 0, 0});
    _TBBody* c = Ball(sim, {3, 0, 0});
    // The group number is set by hand in place of contacts; alone stays outside it.
    for (_TBBody* member : {a, b, c})
        member->constraintGroup = 7;
    for (_TBBody* body : {a, alone, b})
        body->state |= kReady;
    // Called directly because bDisableBodies sets up the groups itself and would overwrite the 7.
    bDisableGroupedBodies(sim);
    EXPECT_TRUE(Asleep(alone));
    for (_TBBody* member : {a, b, c})
        EXPECT_FALSE(Asleep(member));
    // The mark is the pass's own working bit and must be gone afterwards, for a group that slept
    // and for one held back by c alike.
    for (_TBBody* body : {a, alone, b, c})
        EXPECT_FALSE(body->state & BBODYSTATE_SLEEPMARK);
    c->state |= kReady;
    bDisableGroupedBodies(sim);
    for (_TBBody* member : {a, b, c})
        EXPECT_TRUE(Asleep(member));
    // The chain is closed: waking one wakes them all.
    EXPECT_EQ(a->linkedBody, b);
    EXPECT_EQ(b->linkedBody, c);
    EXPECT_EQ(c->linkedBody, a);
    bcBodyEnable(b, 0);
    for (_TBBody* member : {a, b, c})
        EXPECT_FALSE(Asleep(member));
    // Without groups (the sleep pass's own set-up) each sleeps alone.
    bDisableBodies(sim);
    // No contact joins these balls, so the set-up has replaced the 7 with 0.
    EXPECT_EQ(a->constraintGroup, 0u);
}

TEST_F(Rest, ABodyLeavingTheSimulationLeavesNoSleepChainNamingIt)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {1, 0, 0});
    _TBBody* c = Ball(sim, {2, 0, 0});
    b->flags |= BBODYFLAG_NODISABLE;
    for (_TBBody* member : {a, b, c}) {
        member->constraintGroup = 3;
        member->state |= kReady;
    }
    bDisableGroupedBodies(sim);
    EXPECT_TRUE(Asleep(a));
    EXPECT_FALSE(Asleep(b));   // refused: the others sleep chained through it
    EXPECT_EQ(a->linkedBody, b);
    // Done while a still sleeps and links to b, the moment at which a stale link would be left
    // behind.
    Delete(b);
    EXPECT_EQ(a->linkedBody, nullptr);
    bcBodyEnable(a, 0);   // reaches no freed body
    EXPECT_FALSE(Asleep(a));
}

TEST_F(Rest, TheQuickPass)
{
    _TBSimulation* s = World(BSIMCREATE_QUICKSLEEP);
    _TBBody* plain = Ball(s, {0, 0, 0});
    _TBBody* touching = Ball(s, {1, 0, 0});
    // This body and the next two are ready, but each has one property that bars it from the quick
    // pass: a dynamic contact, an exclusion id or a system.
    touching->state |= BBODYSTATE_DYNAMICCONTACT;
    _TBBody* jointed = Ball(s, {2, 0, 0});
    jointed->collisionExclusionId = 4;
    _TBBody* inSystem = Ball(s, {3, 0, 0});
    inSystem->systemType = BSYSTEM_GENERIC;
    _TBBody* notReady = Ball(s, {4, 0, 0});
    for (_TBBody* body : {plain, touching, jointed, inSystem})
        body->state |= kReady;
    bDisableBodiesQuick(s);
    EXPECT_TRUE(Asleep(plain));
    for (_TBBody* body : {touching, jointed, inSystem, notReady})
        EXPECT_FALSE(Asleep(body));
}

// Filled by the disable callback, which captures nothing and so cannot reach a test's locals.
std::vector<_TBBody*> gSleepOrder;

TEST_F(Rest, ABipedSleepsWholeWithItsFirstBodyLast)
{
    _TBSimulation* s = World(BSIMCREATE_QUICKSLEEP);
    _TBBody* parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = Ball(s, {float(i), 0, 0});
        parts[i]->systemType = BSYSTEM_BIPED;
        parts[i]->state |= kReady;
        parts[i]->disableCallback = [](_TBSimulation*, _TBBody* body, float*, float*, float*, float*, float*,
                                       float*) { gSleepOrder.push_back(body); };
    }
    _TBSimulationSystem biped{};
    biped.kind = BSYSTEM_BIPED;
    biped.animType = BSYSTEMANIM_RAGDOLL;
    biped.bodies = parts;
    biped.bodyCount = 3;
    bcSimulationAddSystem(s, &biped, nullptr, nullptr);
    // One part that is not ready must keep all three awake.
    parts[1]->state &= ~kReady;
    gSleepOrder.clear();
    bDisableBodiesQuick(s);
    EXPECT_TRUE(gSleepOrder.empty());
    parts[1]->state |= kReady;
    biped.animType = BSYSTEMANIM_FOLLOW;   // only a rag doll sleeps whole
    bDisableBodiesQuick(s);
    EXPECT_TRUE(gSleepOrder.empty());
    biped.animType = BSYSTEMANIM_RAGDOLL;
    bDisableBodiesQuick(s);
    // The parts go to sleep from the last index down to 0.
    EXPECT_EQ(gSleepOrder, (std::vector<_TBBody*>{parts[2], parts[1], parts[0]}));
    // The system and its array of parts are locals of this test, so the simulation must let go of
    // them before they go out of scope.
    bcSimulationRemoveSystem(s, &biped);
}

}   // namespace
