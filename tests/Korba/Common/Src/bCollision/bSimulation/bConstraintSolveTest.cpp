// Constraint solving in whole simulations: rows of a contact by hand,
// groups of bodies touching each other and the ground, springs grouped only
// for sleeping, a stack of five boxes under the constraint method holding
// its height at world scales 1 and 100 with no resting contact approaching
// and sleeping as one group, a ball-joint chain held closer by the solver
// than by penalty forces, workspaces too small for a joint, a solver scene
// replayed bit for bit, the groupings and kinds of four phase masks, the
// cursor past 300 row-less joints, a row nothing moves under Gauss-Seidel,
// and no workspace at all.
#include <cmath>
#include <cstring>
#include <vector>

#include "bCollision/bSimulation/bConstraint.h"
#include "bJointTestEnv.h"

namespace {

class Solving : public JointTest {
protected:
    // A simulation with a constraint workspace under the method at the world
    // scale, sub-steps of 1/240 s.
    _TBSimulation* Solver(EBSimulationMethodType method, int flags = 0, float scale = 1)
    {
        _TBSimulation* sim = World(BSIMCREATE_AUTOROWS | flags, 100, 64);
        bcSimulationSetMethod(sim, method, scale, 0, 0, 1.0f / 240);
        return sim;
    }

    // A simulation of joint rows only, with room for the rows and joints
    // given, and two boxes a unit apart.
    _TBSimulation* JointRows(int rows, int joints, _TBBody** a, _TBBody** b)
    {
        _TBSimulation* sim = bcSimulationCreate(nullptr, 16, 0, nullptr, 0, 8, joints, nullptr, rows, 16);
        EXPECT_NE(sim, nullptr);
        sims.push_back(sim);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, 1.0f / 240);
        *a = Box(sim, {0, 0, 0});
        *b = Box(sim, {1, 0, 0});
        return sim;
    }

    // The first waiting joint group's rows.
    static int BuildJointRows(_TBSimulation* sim)
    {
        doContacts = 0;
        doJoints = 1;
        findStartJointAndContact(sim);
        return bSetupContactsInConstraintMatrix(sim);
    }

    // Boxes of the edge and mass 1 stacked on a floor.
    std::vector<_TBBody*> Stack(_TBSimulation* sim, int count, float edge = 1)
    {
        Floor(sim);
        std::vector<_TBBody*> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back(Cube(sim, edge, {0, edge * (0.5f + float(i)), 0}));
        return boxes;
    }
};

TEST_F(Solving, AContactRowAgainstTheGround)
{
    // One contact of a unit cube's corner on the floor: a one-sided row,
    // A(0,0) = 1/m + (n x r) . I^-1 (n x r) = 1 + 6 (0.25 + 0.25) = 4, or
    // 1/m alone without the angular terms.
    for (bool angular : {true, false}) {
        _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS);
        if (!angular)
            sim->stepFlags |= BSIMSTEP_NOANGULAR | BSIMSTEP_NOANGULARSOLVE;
        _TBBody* floor = Floor(sim);
        _TBBody* box = Crate(sim, {0, 0.5f, 0});
        _TBSimulationContact& contact = sim->contacts[0];
        contact = {};
        contact.flags = BSIMCONTACT_INUSE;
        contact.body1 = box;
        contact.body2 = floor;
        contact.nextInGroup = &contact;
        bmVectorSet(contact.collision.normal, 0, 1, 0, 1);
        bmVectorSet(contact.collision.point, 0.5f, 0, 0.5f, 1);
        sim->highestContact = 0;
        sim->contactsInUse = 1;
        startContact = &contact;
        doContacts = 1;
        doJoints = 0;
        addAngularEffects = useAngularEffects = angular;
        ASSERT_EQ(bSetupContactsInConstraintMatrix(sim), 1);
        EXPECT_EQ(uint32_t(sim->solverRows[BSIMROWS_FLAGS][0]), BCROW_ITEMEND | BCROW_ONESIDED);
        EXPECT_NEAR(sim->solverMatrices[BSIMMATRIX_CONSTRAINT][0], angular ? 4.0f : 1.0f, 1e-5f);
        sim->contactsInUse = 0;
        contact = {};
        sim->highestContact = -1;
    }
}

TEST_F(Solving, BodiesOnAThirdShareAGroupAndOnTheGroundDoNot)
{
    for (bool onGround : {false, true}) {
        SCOPED_TRACE(onGround ? "on the ground" : "on a third body");
        _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS, BSIMCREATE_NEVERSLEEP);
        _TBBody* below = onGround ? Floor(sim) : Crate(sim, {0, 0.5f, 0});
        if (!onGround)
            bmVectorSet(below->force, 0, 0, 0, 1);
        _TBBody* a = Crate(sim, {-0.3f, onGround ? 0.49f : 1.49f, 0});
        _TBBody* b = Crate(sim, {0.8f, onGround ? 0.49f : 1.49f, 0});
        if (!onGround)
            Floor(sim, {0, 1, 0}, -10);   // far away: only the pair below matters
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        ASSERT_GT(sim->contactsInUse, 0);
        bSetupConstraintGroups(sim, 0);
        EXPECT_NE(a->constraintGroup, 0u);
        EXPECT_NE(b->constraintGroup, 0u);
        if (onGround) {
            EXPECT_NE(a->constraintGroup, b->constraintGroup);
        } else {
            EXPECT_EQ(a->constraintGroup, b->constraintGroup);
            EXPECT_EQ(below->constraintGroup, a->constraintGroup);
        }
    }
}

TEST_F(Solving, ASpringJoinsBodiesOnlyInTheSleepGrouping)
{
    _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS, BSIMCREATE_NEVERSLEEP);
    _TBBody* a = Box(sim, {0, 5, 0});
    _TBBody* b = Box(sim, {2, 5, 0});
    const float params[4] = {10, 1, 2, 0};
    bcSimulationAddJoint(sim, Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SPRING, params), 0);
    ASSERT_TRUE(sim->jointSentinel->next->flags & BJOINTFLAG_NOCONSTRAINTSOLVER);
    bSetupConstraintGroups(sim, 0);
    EXPECT_EQ(a->constraintGroup, 0u);
    EXPECT_EQ(b->constraintGroup, 0u);
    bSetupConstraintGroups(sim, 3);
    EXPECT_NE(a->constraintGroup, 0u);
    EXPECT_EQ(a->constraintGroup, b->constraintGroup);
}

// Kept awake at world scales 1 and 100 (edges 1 and 100), the stack stands
// on its solved forces and impulses alone. (Stacked a thousandth of a radian
// askew it does not: a box can turn on its one contact with the box below,
// and nothing in this method takes the depth its corners dig back.)
TEST_F(Solving, AStackOfFiveBoxesHoldsItsHeightWithNoRestingContactApproaching)
{
    for (float scale : {1.0f, 100.0f}) {
        SCOPED_TRACE(scale);
        _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS, BSIMCREATE_NEVERSLEEP, scale);
        const std::vector<_TBBody*> boxes = Stack(sim, 5, scale);
        const float tolerance = 10 * sim->solverTolerances[1];
        float worstHeight = 0, worstApproach = 0;
        for (int frame = 0; frame < 600; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            for (size_t i = 0; i < boxes.size(); ++i) {
                const float height = scale * (0.5f + float(i));
                worstHeight = std::fmax(worstHeight, std::fabs(boxes[i]->position[1] - height) / height);
            }
            for (int k = 0; k <= sim->highestContact; ++k) {
                _TBSimulationContact& contact = sim->contacts[k];
                if (!(contact.flags & BSIMCONTACT_INUSE))
                    continue;
                TBVector v;
                bGetRelativeVelocity(v, sim, contact.body1, contact.body2, contact.collision.point, nullptr, nullptr);
                worstApproach = std::fmin(worstApproach, bmVectorDot(v, contact.collision.normal));
            }
        }
        EXPECT_LT(worstHeight, 0.01f) << "every box within 1% of its height for 10 s";
        EXPECT_GE(worstApproach, -tolerance) << "no resting contact approaching after the impulse pass";
    }
}

TEST_F(Solving, AStackSleepsAsOneGroupAndOneWakefulBoxKeepsItAwake)
{
    for (bool wakeful : {false, true}) {
        SCOPED_TRACE(wakeful ? "the top box never sleeps" : "all may sleep");
        _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS);
        const std::vector<_TBBody*> boxes = Stack(sim, 5);
        if (wakeful)
            boxes.back()->flags |= BBODYFLAG_NODISABLE;
        int asleepAt = -1;
        for (int frame = 0; frame < 300 && asleepAt < 0; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            int asleep = 0;
            for (_TBBody* box : boxes)
                asleep += (box->state & BBODYSTATE_DISABLED) != 0;
            ASSERT_TRUE(asleep == 0 || asleep == 5) << "frame " << frame << ": " << asleep << " of 5 asleep";
            if (asleep == 5)
                asleepAt = frame;
        }
        EXPECT_EQ(asleepAt >= 0, !wakeful);
    }
}

TEST_F(Solving, TheSolverHoldsABallJointChainCloserThanPenaltyForces)
{
    // Ten boxes on ball joints hung from the world, swinging for two
    // seconds: the largest gap between joined anchors.
    const auto worstGap = [&](EBSimulationMethodType method) {
        _TBSimulation* sim = Solver(method, BSIMCREATE_NEVERSLEEP);
        sim->velocityDeadZone = 0;
        std::vector<_TBJoint*> chain;
        _TBBody* previous = nullptr;
        for (int i = 0; i < 10; ++i) {
            _TBBody* box = Box(sim, {0.5f + i * 0.5f, 0, 0}, 0.2f);
            _TBJoint* joint = previous ? Joint(previous, box, {0.25f, 0, 0}, {-0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET)
                                       : Joint(box, nullptr, {-0.25f, 0, 0}, {0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
            bcSimulationAddJoint(sim, joint, 0);
            chain.push_back(joint);
            previous = box;
        }
        float worst = 0;
        for (int frame = 0; frame < 120; ++frame) {
            Run(sim, 1);
            for (_TBJoint* joint : chain)
                worst = std::fmax(worst, AnchorGap(joint));
        }
        return worst;
    };
    const float penalty = worstGap(BSIMMETHOD_PENALTY);
    const float solved = worstGap(BSIMMETHOD_SOLVED);
    EXPECT_LT(solved, penalty);
    EXPECT_LT(solved, 0.05f) << "within a fifth of a link";
}

TEST_F(Solving, AJointThatDoesNotFitTheWorkspaceIsLeftOutWhole)
{
    // Room for four rows: the first ball joint's three fit, the second's
    // do not, and nothing is written past the workspace.
    _TBBody *a, *b;
    _TBSimulation* sim = JointRows(4, 20, &a, &b);
    _TBBody* c = Box(sim, {2, 0, 0});
    bcSimulationAddJoint(sim, Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET), 0);
    bcSimulationAddJoint(sim, Joint(b, c, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET), 0);
    const int32_t guard = sim->solverRows[BSIMROWS_FLAGS][3];
    bSetupConstraintGroups(sim, 0);
    EXPECT_EQ(BuildJointRows(sim), 3);
    EXPECT_EQ(sim->solverRows[BSIMROWS_FLAGS][3], guard);
}

TEST_F(Solving, ASolverSceneReplaysBitIdentically)
{
    const auto run = [&] {
        _TBSimulation* sim = Solver(BSIMMETHOD_IMPULSES);
        Floor(sim);
        std::vector<_TBBody*> bodies;
        for (int i = 0; i < 6; ++i) {
            float q[4];
            Turn(q, 0, 0, 1, 0.2f * float(i));
            bodies.push_back(Crate(sim, {0.3f * float(i % 2), 0.6f + 1.1f * float(i), 0.1f * float(i)}, q));
        }
        for (int frame = 0; frame < 120; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        std::vector<_TBBody> result;
        for (_TBBody* body : bodies)
            result.push_back(*body);
        return result;
    };
    const std::vector<_TBBody> first = run(), second = run();
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(first[i].position, second[i].position, sizeof(TBVector)), 0);
        EXPECT_EQ(std::memcmp(first[i].orientation, second[i].orientation, sizeof(TBQuaternion)), 0);
        EXPECT_EQ(std::memcmp(first[i].velocity, second[i].velocity, sizeof(TBVector)), 0);
    }
}

TEST_F(Solving, PhaseMasksChooseTheGroupingsAndKinds)
{
    // A box resting on the floor (a contact) and two boxes joined by a ball
    // joint, hung from the world; what each mask solves shows in the items'
    // last forces and impulses, and its last grouping in the resting box's
    // group number (0 after a grouping of joints alone).
    struct Case {
        uint32_t mask;
        bool contactForce, contactImpulse, jointForce, jointImpulse, lastGroupsContacts;
    };
    const Case cases[] = {
        {0x9, true, false, true, false, true},    // forces only: one grouping
        {0x1b, true, true, true, true, true},     // forces and impulses of both: one grouping
        {0x19, true, false, true, true, false},   // contact forces, joint forces and impulses: two
        {0x18, false, false, true, true, false},  // joints alone: one grouping without contacts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask);
        _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS, BSIMCREATE_NEVERSLEEP);
        Floor(sim);
        _TBBody* resting = Crate(sim, {0, 0.499f, 0});
        _TBBody* a = Box(sim, {4, 3, 0}, 0.2f);
        _TBBody* b = Box(sim, {4.5f, 3, 0}, 0.2f);
        _TBJoint* hang = Joint(a, nullptr, {0, 0.25f, 0}, {4, 3.25f, 0}, BJOINTTYPE_BALLANDSOCKET);
        _TBJoint* link = Joint(a, b, {0.25f, 0, 0}, {-0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
        bcSimulationAddJoint(sim, hang, 0);
        bcSimulationAddJoint(sim, link, 0);
        bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
        ASSERT_GT(sim->contactsInUse, 0);
        sim->phaseMask = c.mask;
        // Falling into the floor and pulling apart, under gravity's forces.
        for (_TBBody* body : {resting, a, b})
            bmVectorSet(body->force, 0, -9.8f, 0, 1);
        resting->velocity[1] = -0.5f;
        b->velocity[0] = 0.5f;
        for (int k = 0; k <= sim->highestContact; ++k)
            sim->contacts[k].lastForce = sim->contacts[k].lastImpulse = 0;
        for (_TBJoint* joint : {hang, link}) {
            bmVectorSet(joint->lastForce, 0, 0, 0, 0);
            bmVectorSet(joint->lastImpulse, 0, 0, 0, 0);
        }
        doConstraintSolving(sim);
        bool contactForce = false, contactImpulse = false;
        for (int k = 0; k <= sim->highestContact; ++k) {
            contactForce = contactForce || sim->contacts[k].lastForce != 0;
            contactImpulse = contactImpulse || sim->contacts[k].lastImpulse != 0;
        }
        const auto any = [](const float* v) { return v[0] != 0 || v[1] != 0 || v[2] != 0; };
        EXPECT_EQ(contactForce, c.contactForce);
        EXPECT_EQ(contactImpulse, c.contactImpulse);
        EXPECT_EQ(any(link->lastForce) || any(hang->lastForce), c.jointForce);
        EXPECT_EQ(any(link->lastImpulse) || any(hang->lastImpulse), c.jointImpulse);
        EXPECT_EQ(resting->constraintGroup != 0, c.lastGroupsContacts);
    }
}

TEST_F(Solving, ThreeHundredRowlessJointsBetweenTwoWithRows)
{
    // Two ball joints with 300 joints between them in the ring whose axes
    // are all free and within their travel: the cursor passes the 300 (more
    // than a byte counts) to the second ball joint.
    _TBBody *a, *b;
    _TBSimulation* sim = JointRows(16, 400, &a, &b);
    for (int i = 0; i < 302; ++i)
        bcSimulationAddJoint(sim, Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET), 0);
    // In the group's order, all but the first and the last lose their rows.
    bSetupConstraintGroups(sim, 0);
    std::vector<_TBJoint*> list = {sim->jointSentinel->next};
    for (_TBJoint* joint = list[0]->nextInGroup; joint != list[0]; joint = joint->nextInGroup)
        list.push_back(joint);
    ASSERT_EQ(list.size(), 302u);
    for (size_t i = 1; i < 301; ++i)
        list[i]->kind = 3;   // no row while nothing is violated
    ASSERT_EQ(BuildJointRows(sim), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(sim->solverRows[BSIMROWS_FLAGS][k] & ~0xff, sim->solverRows[BSIMROWS_FLAGS][k]) << "row " << k;
        sim->solverVectors[BSIMVECTOR_TOTAL][k] = float(k + 1);
    }
    EXPECT_EQ(sim->solverRows[BSIMROWS_SKIPPED][3], 300);
    constraintEpsilon = 0.001f;
    bApplyContactForces(sim, 6);
    EXPECT_EQ(list.front()->lastForce[2], 3.0f);
    EXPECT_EQ(list.back()->lastForce[0], 4.0f);
    EXPECT_EQ(list.back()->lastForce[2], 6.0f);
    EXPECT_EQ(list[150]->lastForce[0], 0.0f);
}

// Pass routines that record the multipliers they are handed.
std::vector<float> gApplied;
void RecordTotals(_TBSimulation* sim, int rows)
{
    gApplied.assign(sim->solverVectors[BSIMVECTOR_TOTAL], sim->solverVectors[BSIMVECTOR_TOTAL] + rows);
}

TEST_F(Solving, GaussSeidelGivesARowNothingMovesNoUpdate)
{
    // A contact between two immovable boxes: its row's diagonal is 0, and
    // the iterative solve leaves its multiplier at 0 instead of infinity.
    _TBSimulation* sim = Solver(BSIMMETHOD_CONSTRAINTS);
    _TBBody* first = Body(Geometry(BBODYTYPE_BOX, Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}), 0),
                          {0, 0, 0}, nullptr, 0);
    _TBBody* second = Crate(sim, {0, 2, 0});
    _TBSimulationContact& contact = sim->contacts[0];
    contact = {};
    contact.flags = BSIMCONTACT_INUSE;
    contact.body1 = first;
    contact.body2 = second;
    second->flags &= ~BBODYFLAG_MOVING;
    contact.nextInGroup = &contact;
    bmVectorSet(contact.collision.normal, 0, 1, 0, 1);
    bmVectorSet(contact.collision.point, 0, 1, 0, 1);
    contact.collision.depth = 0.1f;
    sim->highestContact = 0;
    sim->contactsInUse = 1;
    sim->solverFlags = BSIMSOLVER_ITERATIVE;
    doContacts = 1;
    doJoints = 0;
    constraintEpsilon = 0.001f;
    ASSERT_EQ(commonSolve(sim, 0, RecordTotals, bSetupInitialDisplacementVector), 1);
    ASSERT_EQ(gApplied.size(), 1u);
    EXPECT_EQ(gApplied[0], 0.0f);
    second->flags |= BBODYFLAG_MOVING;
    contact = {};
    sim->highestContact = -1;
    sim->contactsInUse = 0;
}

TEST_F(Solving, WithoutAWorkspaceThePassesDoNothing)
{
    _TBSimulation* sim = World(BSIMCREATE_NEVERSLEEP);
    bcSimulationSetMethod(sim, BSIMMETHOD_CONSTRAINTS, 1, 0, 0, 1.0f / 240);
    ASSERT_EQ(sim->rows, 0);
    const std::vector<_TBBody*> boxes = Stack(sim, 2);
    for (int frame = 0; frame < 10; ++frame)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_EQ(commonSolve(sim, 0, bApplyContactForces, bSetupInitialAccelerationVector), 0);
    for (int k = 0; k <= sim->highestContact; ++k)
        EXPECT_EQ(sim->contacts[k].lastForce, 0.0f);
    EXPECT_LT(boxes[0]->position[1], 0.5f) << "nothing holds the stack up";
}

}   // namespace
