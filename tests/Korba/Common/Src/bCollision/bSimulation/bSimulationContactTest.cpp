// Persistent contacts: a resting ball's one group confirmed sub-step after
// sub-step and freed when it lifts off, the depth that lets a new contact
// wake a sleeping body, groups re-tested in place or made anew, lookups by
// slot and by the pair table, main contacts, removing a body's contacts,
// and pushing bodies apart without contacts.
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

class Contacts : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(BSIMCREATE_NEVERSLEEP);
    }

    // Adds a resolved collision of the pair to the sub-step's records.
    _TBSimulationCollision& Record(_TBBody* a, _TBBody* b, float depth, std::initializer_list<float> normal = {0, 1, 0},
                                   std::initializer_list<float> point = {0, 0, 0})
    {
        _TBSimulationCollision& record = sim->collisions[sim->collisionCount++];
        record = {};
        record.body1 = a;
        record.body2 = b;
        record.flags = BSIMCOLLFLAG_RESOLVED;
        record.collision.depth = depth;
        bmVectorSet(record.collision.normal, normal.begin()[0], normal.begin()[1], normal.begin()[2], 1);
        bmVectorSet(record.collision.point, point.begin()[0], point.begin()[1], point.begin()[2], 1);
        return record;
    }

    // Makes a contact group of the pair from the records given.
    void MakeContacts()
    {
        bAddNewContacts(sim);
        sim->collisionCount = 0;
    }

    // Two overlapping awake balls of the sticky materials 12 and 13, without
    // gravity, in contact after two sub-steps.
    std::array<_TBBody*, 2> StickyPair()
    {
        sim->stepFlags |= BSIMSTEP_NOGRAVITY;
        _TBBody* a = Ball(sim, {0, 0, 0});
        _TBBody* b = Ball(sim, {0, 0.9f, 0});
        a->material = 12;
        b->material = 13;
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        return {a, b};
    }

    int SlotsNaming(const _TBBody* body, const _TBBody* other) const
    {
        int count = 0;
        for (const _TBBodyContactSlot& slot : body->contacts)
            count += slot.other == other;
        return count;
    }

    _TBSimulation* sim = nullptr;
};

TEST_F(Contacts, ARestingBallKeepsOneGroupUntilItLiftsOff)
{
    _TBBody* floor = Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.499f, 0});
    struct Watch {
        int subSteps = 0;
        int singleConfirmed = 0;
    } watch;
    sim->userData = &watch;
    sim->postStepCallback = [](_TBSimulation* s) {
        auto* w = static_cast<Watch*>(s->userData);
        ++w->subSteps;
        const _TBSimulationContact& c = s->contacts[0];
        if (s->contactsInUse == 1 && c.count == 1 && (c.flags & BSIMCONTACT_INUSE) &&
            (c.flags & BSIMCONTACT_CONFIRMED))
            ++w->singleConfirmed;
    };
    for (int frame = 0; frame < 120; ++frame)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_EQ(watch.subSteps, 480);
    EXPECT_EQ(watch.singleConfirmed, 480) << "one group, confirmed every sub-step";
    EXPECT_EQ(SlotsNaming(ball, floor), 1);
    EXPECT_EQ(SlotsNaming(floor, ball), 1);
    EXPECT_EQ(ball->mainContact, &sim->contacts[0]);
    EXPECT_TRUE(ball->state & BBODYSTATE_CONTACT);
    EXPECT_FALSE(ball->state & BBODYSTATE_DYNAMICCONTACT);
    EXPECT_EQ(floor->state & (BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT),
              uint32_t(BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT));
    // Thrown up, it is not confirmed: the next contact update frees the group.
    const TBVector up = {0, 20, 0, 1};
    bcBodySetVelocity(ball, up, BBODYSPACE_WORLD);
    sim->postStepCallback = nullptr;
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(SlotsNaming(ball, floor) + SlotsNaming(floor, ball), 0);
    EXPECT_EQ(ball->state & (BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT), 0u);
    EXPECT_EQ(floor->state & (BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT), 0u);
    EXPECT_EQ(ball->mainContact, nullptr);
}

TEST_F(Contacts, OnlyADeepOrDepthlessNewContactWakesASleeper)
{
    _TBBody* floor = Floor(sim);
    struct Case {
        float depth;
        bool wakes;
    };
    for (const Case& c : {Case{0.05f, false}, Case{0.1f, false}, Case{0.2f, true}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.depth);
        _TBBody* ball = Ball(sim, {0, 0.5f, 0});
        bcBodyDisable(ball, 0, 0, 0);
        ASSERT_TRUE(ball->state & BBODYSTATE_DISABLED);
        Record(ball, floor, c.depth);
        MakeContacts();
        _TBSimulationContact* contact = bSimIsBodyInContactWithBody(sim, ball, floor);
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(!(ball->state & BBODYSTATE_DISABLED), c.wakes);
        EXPECT_EQ(contact->flags, c.wakes ? uint32_t(BSIMCONTACT_INUSE | BSIMCONTACT_CONFIRMED)
                                          : uint32_t(BSIMCONTACT_INUSE | BSIMCONTACT_CONFIRMED | BSIMCONTACT_SHALLOW));
        bcSimulationRemoveBodyContacts(sim, ball);
    }
    EXPECT_EQ(sim->contactsInUse, 0);
}

TEST_F(Contacts, AReTestRewritesAGroupOrMakesItAnew)
{
    _TBBody* floor = Floor(sim);
    _TBBody* user = UserBody(sim);
    for (int i = 0; i < 4; ++i)
        Record(user, floor, 0.01f, {0, 1, 0}, {float(i), 0, 0});
    MakeContacts();
    ASSERT_EQ(sim->contactsInUse, 4);
    EXPECT_EQ(sim->contacts[0].count, 4);
    EXPECT_EQ(sim->contacts[0].next, &sim->contacts[1]);
    EXPECT_EQ(sim->contacts[3].next, &sim->contacts[0]);
    EXPECT_EQ(user->contacts[0].contact, 3) << "the slot names the last contact";

    // Four points again: the group is rewritten where it is. Nothing that
    // could sleep sleeps (the floor is static), so it is not shallow: the
    // solver takes it.
    gUser.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    gUser.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    gUser.depth = 0.02f;
    _TBSimulationContact* kept = bUpdateContact(sim, &sim->contacts[1]);
    EXPECT_EQ(kept, &sim->contacts[1]);
    EXPECT_EQ(sim->contactsInUse, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sim->contacts[i].collision.depth, 0.02f);
        EXPECT_EQ(sim->contacts[i].flags, uint32_t(BSIMCONTACT_INUSE | BSIMCONTACT_UPDATED | BSIMCONTACT_CONFIRMED));
    }
    EXPECT_EQ(sim->contacts[1].collision.point[0], 0) << "written along the ring from the contact given";

    // Three points: four contacts freed, three made, the slots at the last.
    gUser.normals.pop_back();
    _TBSimulationContact* remade = bUpdateContact(sim, &sim->contacts[2]);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(sim->contactsInUse, 3);
    EXPECT_EQ(remade->count, 3);
    EXPECT_EQ(remade, &sim->contacts[2]);
    EXPECT_EQ(sim->contacts[3].flags, 0u);
    EXPECT_EQ(user->contacts[0].other, floor);
    EXPECT_EQ(user->contacts[0].contact, 2);
    EXPECT_EQ(SlotsNaming(floor, user), 1);

    // No point: the group goes, with the slots and states that named it.
    gUser.normals.clear();
    EXPECT_EQ(bUpdateContact(sim, remade), nullptr);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(SlotsNaming(user, floor) + SlotsNaming(floor, user), 0);
    EXPECT_EQ(user->state & BBODYSTATE_CONTACT, 0u);
}

TEST_F(Contacts, LookupsUseTheSlotsThenThePairTable)
{
    // Two dynamic bodies with four static partners each fill their slots;
    // their own contact is then found through the pair table only.
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {0, 10, 0});
    _TBSimulationSystem system{};
    std::vector<_TBBody*> partners;
    for (int i = 0; i < 8; ++i) {
        partners.push_back(Ball(sim, {float(i) * 3 + 5, 0, 0}, 0.5f, 1, 0));
        Record(i < 4 ? a : b, partners.back(), 0.01f);
    }
    partners[7]->system = &system;
    _TBBody* first = a < b ? a : b;
    Record(first, first == a ? b : a, 0.01f);
    MakeContacts();
    ASSERT_EQ(sim->contactsInUse, 9);
    EXPECT_EQ(SlotsNaming(a, b) + SlotsNaming(b, a), 0);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, a, b), &sim->contacts[8]);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, b, a), &sim->contacts[8]);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, a, partners[2]), &sim->contacts[2]);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, partners[2], a), &sim->contacts[2]);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, a, partners[5]), nullptr);
    EXPECT_EQ(bSimIsBodyInContactWithBody(sim, partners[5], partners[6]), nullptr);
    // A system is found through the slots, and through the table when the
    // slots are full and name none of it.
    EXPECT_EQ(bSimIsBodyInContactWithSystem(sim, b, &system), &sim->contacts[7]);
    EXPECT_EQ(bSimIsBodyInContactWithSystem(sim, partners[7], &system), nullptr);
    a->system = &system;
    EXPECT_EQ(bSimIsBodyInContactWithSystem(sim, b, &system), &sim->contacts[7]);
    partners[7]->system = nullptr;
    EXPECT_EQ(bSimIsBodyInContactWithSystem(sim, b, &system), &sim->contacts[8]);
    a->system = nullptr;
}

TEST_F(Contacts, TheMainContactIsTheMostUpward)
{
    _TBBody* ball = Ball(sim, {0, 0, 0});
    _TBBody* floor = Floor(sim);
    _TBBody* wall = Floor(sim, {1, 0, 0}, -5);
    _TBBody* slope = Floor(sim, {0, 0.8f, 0.6f}, -5);
    Record(ball, wall, 0.01f, {1, 0, 0});
    Record(ball, floor, 0.01f, {0, 1, 0});
    Record(ball, slope, 0.01f, {0, 0.8f, 0.6f});
    MakeContacts();
    EXPECT_EQ(ball->mainContact, bSimIsBodyInContactWithBody(sim, ball, floor));
    // Freeing it hands the place to the next most upward.
    bSimRemoveSimultaneousContacts(sim, ball->mainContact, true);
    EXPECT_EQ(ball->mainContact, bSimIsBodyInContactWithBody(sim, ball, slope));
    EXPECT_EQ(sim->contactsInUse, 2);
    EXPECT_EQ(SlotsNaming(ball, floor), 0);
    EXPECT_EQ(floor->state & BBODYSTATE_CONTACT, 0u);
    EXPECT_TRUE(ball->state & BBODYSTATE_CONTACT);
}

TEST_F(Contacts, RemovingABodyFreesItsContactsEverywhere)
{
    _TBBody* floor = Floor(sim);
    _TBBody* lower = Ball(sim, {0, 0.5f, 0});
    _TBBody* upper = Ball(sim, {0, 1.5f, 0});
    Record(lower, floor, 0.01f);
    Record(lower < upper ? lower : upper, lower < upper ? upper : lower, 0.01f, {0, lower < upper ? -1.0f : 1.0f, 0});
    MakeContacts();
    ASSERT_EQ(sim->contactsInUse, 2);
    EXPECT_TRUE(upper->state & BBODYSTATE_DYNAMICCONTACT);
    bcSimulationRemoveBody(sim, lower);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(SlotsNaming(upper, lower) + SlotsNaming(floor, lower), 0);
    EXPECT_EQ(upper->state & (BBODYSTATE_CONTACT | BBODYSTATE_DYNAMICCONTACT), 0u);
    EXPECT_EQ(upper->mainContact, nullptr);
    EXPECT_EQ(lower->mainContact, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(sim->contactPairs[i].body1, nullptr);
}

TEST_F(Contacts, ARemovedBodyLeavesNoStickySpringBehind)
{
    // Two awake balls of the sticky materials 12 and 13 in contact grow a
    // spring; taking one out of the simulation, then deleting it, must take
    // its spring out of the spring ring.
    ASSERT_NE(bSimulationCreateStickySprings(sim, 2, 4), nullptr);
    _TBBody* b = StickyPair()[1];
    ASSERT_EQ(sim->fastSpringCount, 1);
    bcSimulationRemoveBody(sim, b);
    EXPECT_EQ(sim->fastSpringCount, 0);
    EXPECT_EQ(sim->fastSpringSentinel->next, sim->fastSpringSentinel);
    Delete(b);
    for (int i = 0; i < 8; ++i)
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->fastSpringSentinel->next, sim->fastSpringSentinel);
}

TEST_F(Contacts, WithoutContactsBodiesArePushedApart)
{
    sim = World(BSIMCREATE_NOCONTACTS | BSIMCREATE_NEVERSLEEP);
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 2, 0, 0, 1.0f / 240);
    Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.45f, 0});
    _TBBody* other = Ball(sim, {5, 0.5f, 0});
    _TBBody* third = Ball(sim, {5, 1.4f, 0});
    sim->stepFlags |= BSIMSTEP_NOGRAVITY;
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    // Lifted by the depth and 0.001 x the world scale of 2.
    EXPECT_NEAR(ball->position[1], 0.502f, 1e-5f);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(sim->highestContact, -1);
    // Two dynamic bodies 0.1 deep both move by the depth and half the extra.
    EXPECT_NEAR(third->position[1] - other->position[1], 1.0f + 0.1f + 0.002f, 1e-5f);
}

TEST_F(Contacts, TheImpactMethodSwitchesContactsOffAndTheOthersOnAgain)
{
    // A ball resting in a contact under the penalty method: choosing the
    // impact method frees the contact and pushes bodies apart instead;
    // another method makes contacts again. A simulation made without
    // contacts keeps none whatever the method.
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 2, 0, 0, 1.0f / 240);
    Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.49f, 0});
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    ASSERT_EQ(sim->contactsInUse, 1);
    bcSimulationSetMethod(sim, BSIMMETHOD_IMPACTS, 2, 0, 0, 1.0f / 240);
    EXPECT_TRUE(sim->creationFlags & BSIMCREATE_NOCONTACTS);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(sim->highestContact, -1);
    EXPECT_EQ(ball->state & BBODYSTATE_CONTACT, 0u);
    EXPECT_EQ(ball->mainContact, nullptr);
    for (int i = 0; i < 8; ++i)
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_NEAR(ball->position[1], 0.5f, 0.01f);
    bcSimulationSetMethod(sim, BSIMMETHOD_IMPULSES, 2, 0, 0, 1.0f / 240);
    EXPECT_FALSE(sim->creationFlags & BSIMCREATE_NOCONTACTS);
    for (int i = 0; i < 8; ++i)
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->contactsInUse, 1);
    _TBSimulation* without = World(BSIMCREATE_NOCONTACTS);
    bcSimulationSetMethod(without, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 240);
    EXPECT_TRUE(without->creationFlags & BSIMCREATE_NOCONTACTS);
}

TEST_F(Contacts, ImpactsAnswerOnlyWhenTheMethodsSaySo)
{
    sim->stepFlags |= BSIMSTEP_NOGRAVITY;
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {0.95f, 0, 0});
    a->material = b->material = 10;   // restitution 1
    struct Case {
        const char* what;
        uint32_t phase;
        uint32_t methodB;
        uint32_t flagsA;
        bool answered;
    };
    const Case cases[] = {
        {"phase off", 0, BBODYMETHOD_IMPACT, 0, false},
        {"phase on, both methods", BSIMPHASE_IMPACTS, BBODYMETHOD_IMPACT, 0, true},
        {"phase on, one method", BSIMPHASE_IMPACTS, 0, 0, false},
        {"persistent contacts", 0, 0, BBODYFLAG_PERSISTENT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TBVector right = {1, 0, 0, 1}, still = {0, 0, 0, 1};
        bcBodySetPosition(a, still, BBODYPOSREF_ROTATION, 1, 1);
        const TBVector at = {0.95f, 0, 0, 1};
        bcBodySetPosition(b, at, BBODYPOSREF_ROTATION, 1, 1);
        bcSimulationRemoveBodyContacts(sim, a);
        bcBodySetVelocity(a, right, BBODYSPACE_WORLD);
        bcBodySetVelocity(b, still, BBODYSPACE_WORLD);
        sim->phaseMask = c.phase;
        bcBodySetMethodFlags(b, BBODYMETHOD_IMPACT, c.methodB);
        a->flags = (a->flags & ~uint32_t(BBODYFLAG_PERSISTENT)) | c.flagsA;
        bCheckCollisions(sim);
        ASSERT_EQ(sim->collisionCount, 1);
        bResolveCollisions(sim, 1.0f / 240);
        // Equal masses and restitution 1 swap the velocities.
        EXPECT_NEAR(a->velocity[0], c.answered ? 0.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(b->velocity[0], c.answered ? 1.0f : 0.0f, 1e-5f);
    }
    a->flags &= ~uint32_t(BBODYFLAG_PERSISTENT);
}

TEST_F(Contacts, FrictionAndRollingDampingActOnlyWhenAllowed)
{
    _TBBody* floor = Floor(sim);
    floor->material = 6;   // rolling damping 0: with material 0 the pair's is 0.01
    _TBBody* user = UserBody(sim);
    for (int i = 0; i < 4; ++i)
        Record(user, floor, 0.01f, {0, 1, 0}, {float(i) - 1.5f, 0, 0});
    MakeContacts();
    const TBVector slide = {2, 0, 0, 1}, spin = {0, 0, 1, 1};
    const auto respond = [&](uint32_t stepFlags) {
        sim->stepFlags = stepFlags;
        bcBodySetVelocity(user, slide, BBODYSPACE_WORLD);
        bcBodySetAngularVelocity(user, spin, BBODYSPACE_WORLD);
        _TBSimulationContact* c = bSimIsBodyInContactWithBody(sim, user, floor);
        for (int i = 0; i < 4; ++i, c = c->next)
            bSimulationSimplePenetrationResponse(sim, c, 1.0f / 240);
    };
    // Without friction the slide stays; four points each keep 1 - 0.01 / 4
    // of the spin.
    respond(BSIMSTEP_NOFRICTION | BSIMSTEP_KEEPAPPROACH);
    EXPECT_EQ(user->velocity[0], 2.0f);
    EXPECT_NEAR(user->angularVelocity[2], std::pow(0.9975f, 4.0f), 1e-6f);
    // Without rolling damping the spin stays; friction slows the slide.
    respond(BSIMSTEP_KEEPAPPROACH | BSIMSTEP_NOROLLINGDAMPING);
    EXPECT_LT(user->velocity[0], 2.0f);
    EXPECT_GE(user->velocity[0], 0.0f);
    EXPECT_EQ(user->angularVelocity[2], 1.0f);
}

TEST_F(Contacts, BodiesThatCannotBeMovedGetNoPenaltyForceOrSpring)
{
    // Dynamic balls of mass 0 resting on the floor and on each other: no
    // force can move them, and none may be infinite.
    ASSERT_NE(bSimulationCreateStickySprings(sim, 2, 4), nullptr);
    _TBBody* floor = Floor(sim);
    _TBBody* ball = Ball(sim, {0, 0.45f, 0});
    _TBBody* light = Ball(sim, {5, 0.45f, 0});
    _TBBody* partner = Ball(sim, {5, 1.4f, 0});
    light->material = 12;
    partner->material = 13;
    for (_TBBody* body : {ball, light, partner})
        bcBodySetMass(body, 0, 0, 0);
    ASSERT_TRUE(ball->flags & BBODYFLAG_MOVING);
    ASSERT_EQ(ball->geometry->inverseMass, 0.0f);
    for (int i = 0; i < 20; ++i)
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_NE(bSimIsBodyInContactWithBody(sim, ball, floor), nullptr);
    EXPECT_NE(bSimIsBodyInContactWithBody(sim, light, partner), nullptr);
    for (const _TBBody* body : {ball, light, partner})
        for (int a = 0; a < 3; ++a) {
            EXPECT_TRUE(std::isfinite(body->velocity[a]));
            EXPECT_TRUE(std::isfinite(body->position[a]));
            EXPECT_TRUE(std::isfinite(body->lastForce[a]));
        }
    EXPECT_EQ(sim->fastSpringCount, 0);
}

TEST_F(Contacts, DegenerateCollisionsPutNothingInfiniteIntoABody)
{
    // A user-kind body reports touches with a normal of nothing, a depth of
    // 0 or at its own centre, against the floor and against a ball, under
    // each method's responses and with contacts off.
    struct Case {
        std::array<float, 3> normal;
        float depth;
        std::array<float, 3> point;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.1f, {0, -0.5f, 0}},
        {{0, 1, 0}, 0, {0, -0.5f, 0}},
        {{0, 1, 0}, 0.1f, {0, 0, 0}},
        {{0, 0, 0}, 0, {0, 0, 0}},
    };
    for (int flags : {int(BSIMCREATE_NEVERSLEEP), int(BSIMCREATE_NEVERSLEEP | BSIMCREATE_NOCONTACTS)})
        for (EBSimulationMethodType method : {BSIMMETHOD_PENALTY, BSIMMETHOD_RESPONSES, BSIMMETHOD_IMPULSES,
                                              BSIMMETHOD_IMPACTS})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "flags " << flags << " method " << method << " normal y "
                                                << c.normal[1] << " depth " << c.depth << " point y " << c.point[1]);
                _TBSimulation* world = World(flags);
                bcSimulationSetMethod(world, method, 1, 0, 0, 1.0f / 120);
                Floor(world);
                _TBBody* user = UserBody(world);
                _TBBody* ball = Ball(world, {0, 0, 0});
                gUser.normals = {c.normal};
                gUser.points = {c.point};
                gUser.depth = c.depth;
                const TBVector down = {0, -1, 0, 1};
                bcBodySetVelocity(user, down, BBODYSPACE_WORLD);
                for (int frame = 0; frame < 10; ++frame)
                    bcSimulationStep(world, 1.0f / 60, -1, 8, 0);
                for (const _TBBody* body : {user, ball})
                    for (const float* v : {body->position, body->velocity, body->angularVelocity,
                                           body->orientation, body->lastForce, body->lastTorque})
                        for (int a = 0; a < 4; ++a)
                            ASSERT_TRUE(std::isfinite(v[a])) << "body " << (body == user ? "user" : "ball");
                ASSERT_GT(gUser.calls, 0);
            }
}

TEST_F(Contacts, StickyMaterialsGrowSpringsFromThePool)
{
    // Without a pool the response acts as for any contact: no spring.
    const auto [a, b] = StickyPair();
    ASSERT_EQ(sim->contactsInUse, 1);
    EXPECT_EQ(sim->fastSpringCount, 0);
    // With one, the contact takes a set and grows one spring at its point.
    _TBStickySpringPool* pool = bSimulationCreateStickySprings(sim, 2, 3);
    ASSERT_NE(pool, nullptr);
    _TBSimulationContact* contact = bSimIsBodyInContactWithBody(sim, a, b);
    bSimulationSimplePenetrationResponse(sim, contact, 1.0f / 240);
    ASSERT_EQ(sim->fastSpringCount, 1);
    EXPECT_EQ(contact->stickySet, &pool->springs[0]);
    _TBSpring* spring = sim->fastSpringSentinel->next;
    EXPECT_EQ(spring, &pool->springs[1]) << "the last spring of the set not acting";
    EXPECT_EQ(spring->flags, uint32_t(BSPRINGFLAG_INTACT | BSPRINGFLAG_BREAKABLE));
    EXPECT_EQ(spring->type, BJOINTTYPE_FASTSPRING);
    EXPECT_EQ(spring->body1, contact->body1);
    // Stickiness 0.3 + 1.0: 250 x 1.3 per the sum of the inverse masses (2).
    EXPECT_NEAR(spring->springConstant, 250 * 1.3f / 2, 1e-3f);
    EXPECT_NEAR(spring->maxForceSquared, (125 * 1.3f) * (125 * 1.3f), 1e-1f);
    EXPECT_EQ(spring->dampingConstant, sim->jointDamping);
    ExpectFloats(spring->offset1, {contact->offset1[0], contact->offset1[1], contact->offset1[2], 1});
    // The same points again: the spring serves, no other grows.
    bSimulationSimplePenetrationResponse(sim, contact, 1.0f / 240);
    EXPECT_EQ(sim->fastSpringCount, 1);
    // Freed, the contact gives the set back.
    bSimRemoveSimultaneousContacts(sim, contact, true);
    EXPECT_EQ(sim->fastSpringCount, 0);
    EXPECT_TRUE(pool->springs[0].flags & BSPRINGFLAG_FREESET);
    EXPECT_EQ(pool->springs[1].flags, 0u);
    // No sticky contacts while the step says so.
    sim->stepFlags |= BSIMSTEP_NOSTICKY;
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_EQ(sim->fastSpringCount, 0);
}

TEST_F(Contacts, RelativeVelocityLosesAMovingPartsSurfaceVelocity)
{
    _TBBody* a = Ball(sim, {1, 0, 0});
    _TBBody* b = Ball(sim, {0, 0, 0}, 0.5f, 1, 0);
    // b stands for an actor-driven mesh whose part at the origin moves at
    // (1, 0, 0) and turns at 2 about z: at (1, 0, 0) its surface moves at
    // (1, -2, 0).
    _TBCollisionMesh root{}, part{};
    root.kind = BCOLLMESH_HIERARCHY;
    bmVectorSet(part.linearVelocity, 1, 0, 0, 1);
    bmVectorSet(part.angularVelocity, 0, 0, 2, 1);
    bmVectorSet(part.matrix[3], 0, 0, 0, 1);
    _TBCollisionGeometry* sphere = b->geometry;
    _TBCollisionGeometry mesh = *sphere;
    mesh.type = BBODYTYPE_MESH;
    mesh.data.mesh = &root;
    b->geometry = &mesh;
    const uint32_t flags = b->flags;
    b->flags &= ~uint32_t(BBODYFLAG_NOTHIERARCHY);
    const TBVector point = {1, 0, 0, 1}, spin = {0, 3, 0, 1};
    bcBodySetAngularVelocity(a, spin, BBODYSPACE_WORLD);   // at its own centre: no velocity
    struct Case {
        const char* what;
        uint32_t step;
        bool onMesh;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {"the part's surface", 0, true, {-1, 2, 0}},
        {"no mesh velocities", BSIMSTEP_NOMESHVELOCITY, true, {0, 0, 0}},
        {"no rotation: the part's linear velocity", BSIMSTEP_NOANGULAR, true, {-1, 0, 0}},
        {"a body flagged as no hierarchy", 0, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->stepFlags = c.step;
        b->flags = c.onMesh ? flags & ~uint32_t(BBODYFLAG_NOTHIERARCHY) : flags;
        TBVector out;
        bGetRelativeVelocity(out, sim, a, b, point, nullptr, &part);
        ExpectFloats(out, {c.expected[0], c.expected[1], c.expected[2], 1}, 1e-6f);
    }
    b->geometry = sphere;
    b->flags = flags;
    // Of a turning body at a point off its centre: v + r x w; without a
    // second body, against the world.
    sim->stepFlags = 0;
    const TBVector above = {1, 2, 0, 1};
    TBVector out;
    bGetRelativeVelocity(out, sim, a, nullptr, above, nullptr, nullptr);
    ExpectFloats(out, {0, 0, 0, 1}, 1e-6f);   // r (0, 2, 0) x w (0, 3, 0)
    const TBVector side = {1, 0, 2, 1};
    bGetRelativeVelocity(out, sim, a, nullptr, side, nullptr, nullptr);
    ExpectFloats(out, {-6, 0, 0, 1}, 1e-6f);   // (0, 0, 2) x (0, 3, 0)
}

TEST_F(Contacts, RelativeAccelerationOfTheBodiesThatCount)
{
    _TBBody* a = Ball(sim, {0, 0, 0}, 0.5f, 2);
    _TBBody* b = Ball(sim, {5, 0, 0}, 0.5f, 4);
    _TBBody* still = Ball(sim, {9, 0, 0}, 0.5f, 1, 0);
    bmVectorSet(a->force, 4, 0, 0, 1);
    bmVectorSet(b->force, 0, 8, 0, 1);
    bmVectorSet(a->acceleration, 1, 1, 1, 1);
    const TBVector centre = {0, 0, 0, 1};
    sim->stepFlags = BSIMSTEP_NOANGULAR;
    struct Case {
        _TBBody* first;
        _TBBody* second;
        bool fromForces;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {a, b, true, {2, -2, 0}},
        {a, b, false, {1, 1, 1}},
        {a, nullptr, true, {2, 0, 0}},
        {still, b, true, {0, -2, 0}},
        {still, nullptr, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TBVector out;
        bGetRelativeAcceleration(out, sim, c.first, c.second, centre, c.fromForces);
        ExpectFloats(out, {c.expected[0], c.expected[1], c.expected[2], 1}, 1e-6f);
    }
    // A torque turns the point off the centre: alpha = I^-1 torque, r x alpha.
    sim->stepFlags = 0;
    bmVectorSet(a->force, 0, 0, 0, 1);
    bmVectorSet(a->torque, 0, 0, 0.2f, 1);
    const TBVector off = {0, 1, 0, 1};
    TBVector out;
    bGetRelativeAcceleration(out, sim, a, nullptr, off, true);
    const float alpha = 0.2f * a->worldInverseMomentOfInertia[2][2];
    ExpectFloats(out, {alpha, 0, 0, 1}, 1e-5f);   // (0, 1, 0) x (0, 0, alpha)
}

TEST_F(Contacts, ReducingARelativeVelocity)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {4, 0, 0}, 0.5f, 3);
    _TBBody* still = Ball(sim, {4, 5, 0}, 0.5f, 1, 0);
    // a moves at 3 along x and b at -1: a relative speed of 4, met at a
    // point on the line of their centres.
    struct Case {
        const char* what;
        bool againstStatic;
        float fraction, maxImpulse;
        bool measured;
        float left;   // of the relative speed
    };
    const Case cases[] = {
        {"all of it", false, 1, -1, false, 0},
        {"half", false, 0.5f, -1, false, 2},
        {"a clamped impulse", false, 1, 1, false, 4 - 1 - 1.0f / 3},
        {"a maximum of 0", false, 1, 0, false, 4},
        {"measured", false, 1, -1, true, 0},
        {"against a static body", true, 0.25f, -1, true, 2.25f},
    };
    const TBVector va = {3, 0, 0, 1}, vb = {-1, 0, 0, 1}, point = {2, 0, 0, 1}, dv = {4, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bcBodySetVelocity(a, va, BBODYSPACE_WORLD);
        bcBodySetVelocity(b, vb, BBODYSPACE_WORLD);
        bcBodyZeroAngularVelocity(a);
        _TBBody* second = c.againstStatic ? still : b;
        const float before = a->velocity[0] + 3 * b->velocity[0];
        bReduceRelativeVelocity(sim, a, second, point, c.fraction, c.measured ? nullptr : dv, c.maxImpulse, 0);
        if (c.againstStatic) {
            EXPECT_NEAR(a->velocity[0], c.left, 1e-5f);
            continue;
        }
        EXPECT_NEAR(a->velocity[0] - b->velocity[0], c.left, 1e-5f);
        // Along the line of centres: no turn, and momentum kept.
        EXPECT_NEAR(a->velocity[0] + 3 * b->velocity[0], before, 1e-5f);
        EXPECT_NEAR(bmVectorLen(a->angularVelocity), 0, 1e-6f);
    }
}

}   // namespace
