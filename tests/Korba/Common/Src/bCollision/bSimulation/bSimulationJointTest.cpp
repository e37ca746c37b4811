// Joints in a simulation: the ring's order, the joint groups of bodies as
// joints come and go, automatic spring constants and damping, the flag and
// torque setters, breakable joints and the break pass, and the mends: a
// pair with no inverse mass keeps the plain spring constant, removing a
// joint that is not in the ring touches no group, a joint in one simulation
// moves when added to another.
#include <cmath>

#include "bJointTestEnv.h"

namespace {

// Sets up a few bodies, links joints into a simulation's ring and compares the ring, the counts,
// the group numbers and the constants that follow. A joint is made first and belongs to no
// simulation until bcSimulationAddJoint puts it in the ring; adding also settles its bodies'
// groups and its spring constants, so factors are set before the add. One joint may span several
// consecutive records, a hinge two and a fixed joint three, which is why the tests index past the
// pointer they were given and why counts move by more than one.
class SimJoints : public JointTest {
protected:
    // The simulation's ring, from the head.
    static std::vector<_TBJoint*> Ring(const _TBSimulation* sim)
    {
        // The sentinel closes the ring and is not part of the result, so an empty ring gives an
        // empty vector.
        std::vector<_TBJoint*> ring;
        for (_TBJoint* j = sim->jointSentinel->next; j != sim->jointSentinel; j = j->next)
            ring.push_back(j);
        return ring;
    }

    // Groups are numbered from 1; 0 means the body is in no joint group.
    static uint32_t Group(const _TBBody* body) { return body->collisionExclusionId; }

    // Both anchors are the bodies' own origins. A null body stands for the world.
    _TBJoint* BallJoint(_TBBody* a, _TBBody* b) { return Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET); }
};

TEST_F(SimJoints, TheRingKeepsOrderKeys)
{
    _TBSimulation* sim = Penalty();
    _TBBody* a = Ball(sim, {0, 0, 0});
    const float axis[4] = {0, 0, 1, 1};
    // Order 0: at the head, sub-joints reversed.
    _TBJoint* fixed = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FIXED);
    // The three records go in one by one at the head, so the last one added, fixed + 2, comes out
    // first.
    bcSimulationAddJoint(sim, fixed, 0);
    EXPECT_EQ(Ring(sim), (std::vector<_TBJoint*>{fixed + 2, fixed + 1, fixed}));
    // Orders 2, 1, 3 end up 1, 2, 3 behind it; equal orders keep their turn.
    _TBJoint* two = BallJoint(a, nullptr);
    _TBJoint* one = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, axis);
    _TBJoint* three = BallJoint(a, nullptr);
    _TBJoint* anotherTwo = BallJoint(a, nullptr);
    // With a key above 0 a joint goes behind those of equal or lower key, and sub-joints keep
    // their natural order: the hinge stands as one, one + 1, where the fixed joint at order 0 is
    // reversed.
    bcSimulationAddJoint(sim, two, 2);
    bcSimulationAddJoint(sim, one, 1);
    bcSimulationAddJoint(sim, three, 3);
    bcSimulationAddJoint(sim, anotherTwo, 2);
    EXPECT_EQ(Ring(sim), (std::vector<_TBJoint*>{fixed + 2, fixed + 1, fixed, one, one + 1, two, anotherTwo, three}));
    // The count is of records, not of joints made: 3 for the fixed joint, 2 for the hinge and 1
    // for each of the three ball joints.
    EXPECT_EQ(sim->jointCount, 8);
    // The second record of the hinge gets the same key and owner as the first.
    EXPECT_EQ(one[1].orderKey, 1);
    EXPECT_EQ(one[1].simulation, sim);
    // Removing returns what followed, once the joint's own are passed.
    EXPECT_EQ(bcSimulationRemoveJoint(sim, fixed + 1), one);
    // Any sub-joint will do as the handle: the whole hinge leaves, and the result skips its own
    // records to give the next survivor, which a caller walking the ring can go on from.
    EXPECT_EQ(bcSimulationRemoveJoint(sim, one + 1), two);
    // 8 less the fixed joint's 3 and the hinge's 2 leaves two, anotherTwo and three.
    EXPECT_EQ(sim->jointCount, 3);
    EXPECT_EQ(fixed[1].simulation, nullptr);
    // The way back to the first record does not depend on being in a ring, as the fixed joint has
    // just left it. A joint of one record is its own first.
    EXPECT_EQ(bJointGetFirst(fixed + 2), fixed);
    EXPECT_EQ(bJointGetFirst(two), two);
}

TEST_F(SimJoints, GroupsMergeAndCloseTheirGaps)
{
    _TBSimulation* sim = Penalty(false);
    // Seven bodies in groups 1 to 6 (two in 6).
    std::vector<_TBBody*> b;
    for (int i = 0; i < 7; ++i) {
        b.push_back(Ball(sim, {float(i) * 3, 0, 0}));
        // The numbers are written by hand, without joints: i = 5 and i = 6 both give 6, so the
        // last two bodies share a group.
        b.back()->collisionExclusionId = uint32_t(std::min(i + 1, 6));
    }
    // The count has to agree with the numbers written above, since merging and renumbering work
    // from it.
    sim->jointGroupCount = 6;
    bcSimulationAddJoint(sim, BallJoint(b[1], b[4]), 0);   // groups 2 and 5
    EXPECT_EQ(sim->jointGroupCount, 5);
    // The merged pair keeps the lower number, so body 4 goes from 5 to 2. Group 6 then moves down
    // to fill the hole at 5, taking bodies 5 and 6 with it, and groups 1 to 4 stay.
    const uint32_t expected[7] = {1, 2, 3, 4, 2, 5, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Group(b[size_t(i)]), expected[i]) << i;
}

TEST_F(SimJoints, GroupsFollowJointsComingAndGoing)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody *a = Ball(sim, {0, 0, 0}), *b = Ball(sim, {3, 0, 0}), *c = Ball(sim, {6, 0, 0}), *d = Ball(sim, {9, 0, 0});
    // The joint between c and d goes in first so that it holds group 1. Its later removal then
    // leaves a gap below the group of a and b.
    _TBJoint* cd = BallJoint(c, d);
    bcSimulationAddJoint(sim, cd, 0);
    EXPECT_EQ(Group(c), 1u);
    _TBJoint* ab = BallJoint(a, b);
    bcSimulationAddJoint(sim, ab, 0);
    // Neither body had a group, so the pair takes the next number after the count of 1.
    EXPECT_EQ(Group(a), 2u);
    EXPECT_EQ(sim->jointGroupCount, 2);
    // A second joint between the same bodies, met first in the ring: taking
    // the older one out changes no number.
    _TBJoint* again = BallJoint(a, b);
    bcSimulationAddJoint(sim, again, 0);
    bcSimulationRemoveJoint(sim, ab);
    EXPECT_EQ(Group(a), 2u);
    EXPECT_EQ(Group(b), 2u);
    // The only joint of c and d goes: their group is released and group 2
    // closes the gap.
    bcSimulationRemoveJoint(sim, cd);
    EXPECT_EQ(Group(c), 0u);
    EXPECT_EQ(Group(d), 0u);
    EXPECT_EQ(Group(a), 1u);
    EXPECT_EQ(sim->jointGroupCount, 1);
    // A chain a-b-c-d cut in the middle: b keeps the old number, c the new.
    bcSimulationAddJoint(sim, BallJoint(b, c), 0);
    // Order 0 puts c-d in front of the first b-c, so the ring reads c-d, b-c, a-b and the first
    // b-c is at index 1 when it is taken out below.
    bcSimulationAddJoint(sim, BallJoint(c, d), 0);
    _TBJoint* cut = BallJoint(b, c);
    // d had no group and joined the one c already had.
    EXPECT_EQ(Group(d), 1u);
    bcSimulationAddJoint(sim, cut, 5);   // at the end of the ring
    // The first b-c goes; c is still joined to b through the other, so the
    // whole chain moves to a new group 2 and group 1 is left empty.
    bcSimulationRemoveJoint(sim, Ring(sim)[1]);
    for (_TBBody* body : {a, b, c, d})
        EXPECT_EQ(Group(body), 2u);
    // The count covers the emptied group 1 as well, so it is the highest number in use and not the
    // number of groups that hold bodies.
    EXPECT_EQ(sim->jointGroupCount, 2);
    // The second b-c goes: c and d take a group of their own.
    bcSimulationRemoveJoint(sim, cut);
    EXPECT_EQ(Group(a), 2u);
    EXPECT_EQ(Group(b), 2u);
    // The part split off is numbered one past the count of 2, while the side of the joint's first
    // body, b, stays at 2.
    EXPECT_EQ(Group(c), 3u);
    EXPECT_EQ(Group(d), 3u);
    EXPECT_EQ(sim->jointGroupCount, 3);
    // A joint to the world: the body takes a group of its own, and loses it.
    _TBBody* e = Ball(sim, {20, 0, 0});
    _TBJoint* hung = BallJoint(nullptr, e);
    bcSimulationAddJoint(sim, hung, 0);
    // The world is the first body here, so the number comes from the second one: 3 + 1 = 4.
    EXPECT_EQ(Group(e), 4u);
    bcSimulationRemoveJoint(sim, hung);
    EXPECT_EQ(Group(e), 0u);
    // Group 4 was the highest, so releasing it leaves no gap and no other body is renumbered.
    EXPECT_EQ(sim->jointGroupCount, 3);
}

TEST_F(SimJoints, RemovingAJointNotInTheRingTouchesNoGroup)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody *a = Ball(sim, {0, 0, 0}), *b = Ball(sim, {3, 0, 0}), *c = Ball(sim, {6, 0, 0});
    // This body stays without a joint in the ring, so its group number is 0 throughout.
    _TBBody* loose = Ball(sim, {9, 0, 0});
    bcSimulationAddJoint(sim, BallJoint(a, b), 0);
    bcSimulationAddJoint(sim, BallJoint(b, c), 0);
    const int count = sim->jointCount;
    // Its first body in no group: group 0 is not released; a joint of the
    // group that was never added does not split it.
    bcSimulationRemoveJoint(sim, BallJoint(loose, a));
    bcSimulationRemoveJoint(sim, BallJoint(a, c));
    bcSimulationRemoveJoint(sim, BallJoint(a, b));
    // Three joints outside the ring were passed: one whose first body has group 0, one across the
    // ends of the chain, and one that doubles a joint still in the ring. The chain must hold
    // together after all of them.
    for (_TBBody* body : {a, b, c})
        EXPECT_EQ(Group(body), 1u);
    EXPECT_EQ(Group(loose), 0u);
    EXPECT_EQ(sim->jointGroupCount, 1);
    EXPECT_EQ(sim->jointCount, count);
    // A joint without bodies comes and goes without a group.
    _TBJoint* none = BallJoint(nullptr, nullptr);
    bcSimulationAddJoint(sim, none, 0);
    bcSimulationRemoveJoint(sim, none);
    EXPECT_EQ(sim->jointGroupCount, 1);
}

TEST_F(SimJoints, AJointMovesWhenAddedToAnotherSimulation)
{
    _TBSimulation* first = Penalty(false);
    _TBSimulation* second = Penalty(false);
    _TBBody* a = Ball(first, {0, 0, 0});
    const float axis[4] = {0, 0, 1, 1};
    _TBJoint* hinge = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, axis);
    bcSimulationAddJoint(first, hinge, 0);
    // Adding again to the same simulation must not link the records twice: the count stays at the
    // hinge's 2 and does not become 4.
    bcSimulationAddJoint(first, hinge, 0);
    EXPECT_EQ(first->jointCount, 2);
    EXPECT_EQ(Ring(first).size(), 2u);
    bcSimulationAddJoint(second, hinge, 0);
    // Both records leave the first ring before they enter the second. A record linked in two rings
    // would break the walk in one of them, as it has a single next pointer.
    EXPECT_EQ(first->jointCount, 0);
    EXPECT_TRUE(Ring(first).empty());
    EXPECT_EQ(Ring(second).size(), 2u);
    EXPECT_EQ(hinge[1].simulation, second);
}

TEST_F(SimJoints, SpringConstantsFromTheSimulation)
{
    _TBSimulation* sim = Penalty(false);
    sim->jointSpringConstant = 600;
    sim->jointDamping = 8;
    _TBBody* a = Ball(sim, {0, 0, 0}, 0.5f, 1);
    _TBBody* b = Ball(sim, {3, 0, 0}, 0.5f, 2);
    // Reduced mass of 1 and 2: 2/3.
    _TBJoint* automatic = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SPRING, nullptr);
    // The first two factors scale the simulation's spring constant and damping. They are set
    // before the add, which works out the constants from them.
    bcJointSetSpringFactors(automatic, 0.5f, 3, 0, 0, 0, 0);
    bcSimulationAddJoint(sim, automatic, 0);
    EXPECT_NEAR(automatic->springConstant, 600 * 2.0f / 3 * 0.5f, 1e-3f);
    // Damping is 8 * 3 and takes no account of mass, unlike the spring constant of 600 * 2/3 * 0.5
    // = 200.
    EXPECT_FLOAT_EQ(automatic->dampingConstant, 24);
    // Constants given with the joint stand as they are: neither the simulation's values nor the
    // bodies' masses scale them.
    const float own[3] = {7, 9, 0};
    _TBJoint* given = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SPRING, own);
    bcSimulationAddJoint(sim, given, 0);
    EXPECT_FLOAT_EQ(given->springConstant, 7);
    EXPECT_FLOAT_EQ(given->dampingConstant, 9);
    bcBodySetMass(a, 2, 0, 1);   // refreshes the automatic one only
    // Both masses are now 2, so the reduced mass is 2 * 2 / (2 + 2) = 1 and the constant rises
    // from 200 to 300.
    EXPECT_NEAR(automatic->springConstant, 600 * 1.0f * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(given->springConstant, 7);
    // The cone record takes the constant times its own factor.
    const float cone[11] = {1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -0.1f, 0.1f};
    _TBJoint* limited = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_LIMITEDBALLANDSOCKET, cone);
    // The last four factors are the cone's spring and damping, then the twist's spring and
    // damping. With a reduced mass of 1 they give 600 * 2 and 8 * 4 for the cone, 600 * 3 and 8 *
    // 5 for the twist.
    bcJointSetSpringFactors(limited, 1, 1, 2, 4, 3, 5);
    bcSimulationAddJoint(sim, limited, 0);
    EXPECT_NEAR(limited->coneLimit->springConstant, 600 * 2, 1e-2f);
    EXPECT_NEAR(limited->twistLimit->springConstant, 600 * 3, 1e-2f);
    EXPECT_FLOAT_EQ(limited->coneLimit->dampingConstant, 32);
    EXPECT_FLOAT_EQ(limited->twistLimit->dampingConstant, 40);
}

TEST_F(SimJoints, FastSpringConstants)
{
    _TBSimulation* sim = Penalty(false);
    sim->jointSpringConstant = 300;
    sim->jointDamping = 6;
    _TBBody* a = Ball(sim, {0, 0, 0}, 0.5f, 1);
    _TBBody* b = Ball(sim, {3, 0, 0}, 0.5f, 1);
    // The first three fields go into the spring as made; the last two are what adding it must turn
    // them into.
    struct Case {
        float k, damping;
        uint32_t flags;
        float wantK, wantDamping;
    };
    // The reduced mass of 1 and 1 is 0.5. A constant of 0 takes the simulation's, 300 * 0.5 = 150,
    // and 40 becomes 40 * 0.5 = 20. The absolute flag skips both steps, so 40 stays 40 and 0 stays
    // 0. Damping is a factor on the simulation's 6 unless the own-damping flag keeps it at 1.
    for (const Case& c : {Case{0, 1, 0, 150, 6}, Case{40, 1, 0, 20, 6}, Case{40, 1, BSPRINGFLAG_ABSOLUTE, 40, 6},
                          Case{0, 1, BSPRINGFLAG_ABSOLUTE | BSPRINGFLAG_OWNDAMPING, 0, 1}}) {
        SCOPED_TRACE(c.flags);
        const float params[3] = {c.k, c.damping, 0};
        // A fast spring is a record of another type that passes through the joint calls by a cast.
        // Its fields must be read through _TBSpring, not through _TBJoint.
        auto* spring = reinterpret_cast<_TBSpring*>(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FASTSPRING, params,
                                                          int(c.flags)));
        // Fast springs have a count of their own, apart from jointCount.
        const int count = sim->fastSpringCount;
        bcSimulationAddJoint(sim, reinterpret_cast<_TBJoint*>(spring), 0);
        EXPECT_EQ(sim->fastSpringCount, count + 1);
        EXPECT_FLOAT_EQ(spring->springConstant, c.wantK);
        EXPECT_FLOAT_EQ(spring->dampingConstant, c.wantDamping);
        bcSimulationRemoveJoint(sim, reinterpret_cast<_TBJoint*>(spring));
        EXPECT_EQ(sim->fastSpringCount, count);
        EXPECT_EQ(spring->next, nullptr);
    }
}

TEST_F(SimJoints, APairWithoutInverseMassKeepsThePlainSpringConstant)
{
    _TBSimulation* sim = Penalty(false);
    sim->jointSpringConstant = 500;
    // A moving body sharing the geometry of a static one has no inverse
    // mass either.
    _TBCollisionGeometry* shared = Sphere(0, 0, 0, 0.5f, 1);
    _TBBody* moving = Body(shared, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    _TBBody* still = Body(shared, {3, 0, 0}, nullptr, 0);
    bcSimulationAddBody(sim, moving, nullptr, nullptr);
    bcSimulationAddBody(sim, still, nullptr, nullptr);
    // The rest of the test depends on this: the mass is kept on the geometry, so the static user
    // takes it from the moving one too.
    ASSERT_EQ(shared->inverseMass, 0.0f);
    _TBJoint* joint = BallJoint(moving, still);
    bcSimulationAddJoint(sim, joint, 0);
    // The reduced mass would be 1 / (0 + 0), which has no value, so the simulation's 500 is used
    // unscaled.
    EXPECT_FLOAT_EQ(joint->springConstant, 500);
    // The world adds no inverse mass either, so a static body hung from it is the same case with
    // one body.
    _TBJoint* world = BallJoint(still, nullptr);
    bcSimulationAddJoint(sim, world, 0);
    EXPECT_FLOAT_EQ(world->springConstant, 500);
    // Fast springs have their own constant to fill in, so the zero sum is tried on them as well.
    // Null parameters ask for the simulation's constant.
    auto* spring = reinterpret_cast<_TBSpring*>(Joint(moving, still, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FASTSPRING,
                                                      nullptr, 0));
    bcSimulationAddJoint(sim, reinterpret_cast<_TBJoint*>(spring), 0);
    EXPECT_FLOAT_EQ(spring->springConstant, 500);
}

TEST_F(SimJoints, NoAngularFrictionBetweenBodiesThatCannotTurn)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {3, 0, 0});
    _TBJoint* joint = BallJoint(a, b);
    bcSimulationAddJoint(sim, joint, 0);
    bcJointSetFriction(joint, 5, 0);
    const TBVector spin = {0, 0, 2, 1};
    bcBodySetAngularVelocity(a, spin, BBODYSPACE_WORLD);
    // Zeroed after the spin is set, so that a still turns at 2 while no torque can change it. The
    // friction then has a speed to work against but an inverse inertia sum of 0.
    for (_TBBody* body : {a, b})
        for (auto& row : body->worldInverseMomentOfInertia)
            for (float& e : row)
                e = 0;
    bUpdateJoints(sim);
    bApplyJointForces(sim, 1.0f / 240);
    // A division by that zero sum would show here as a value that is not a number, which fails
    // both comparisons.
    EXPECT_FLOAT_EQ(a->angularVelocity[2], 2);
    EXPECT_FLOAT_EQ(b->angularVelocity[2], 0);
}

TEST_F(SimJoints, FlagsTorqueAndSystem)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {3, 0, 0});
    // Made with flags 0, so the joint starts inactive and setting ACTIVE later is a real change.
    _TBJoint* fixed = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FIXED, nullptr, 0);
    bcSimulationAddJoint(sim, fixed, 0);
    // Both bodies are put to sleep so that waking can be seen.
    bcBodyDisable(a, 0, 0, 1);
    bcBodyDisable(b, 0, 0, 1);
    // STRETCHACTOR reaches the first sub-joint only.
    bcJointSetFlags(fixed + 2, BJOINTFLAG_STRETCHACTOR | BJOINTFLAG_NOCONSTRAINTSOLVERTEMP,
                    BJOINTFLAG_STRETCHACTOR | BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
    // The call was made through the third record, yet the flag lands on the first one. The other
    // flag is found on the third as well.
    EXPECT_TRUE(fixed[0].flags & BJOINTFLAG_STRETCHACTOR);
    EXPECT_FALSE(fixed[1].flags & BJOINTFLAG_STRETCHACTOR);
    EXPECT_TRUE(fixed[2].flags & BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
    EXPECT_TRUE(a->state & BBODYSTATE_DISABLED) << "no change of ACTIVE, no waking";
    bcJointSetFlags(fixed, BJOINTFLAG_ACTIVE, BJOINTFLAG_ACTIVE);
    EXPECT_FALSE(a->state & BBODYSTATE_DISABLED);
    EXPECT_FALSE(b->state & BBODYSTATE_DISABLED);
    // Put back to sleep, since the change to ACTIVE woke it. Setting a flag that is already set
    // must leave it so.
    bcBodyDisable(a, 0, 0, 1);
    bcJointSetFlags(fixed, BJOINTFLAG_ACTIVE, BJOINTFLAG_ACTIVE);
    EXPECT_TRUE(a->state & BBODYSTATE_DISABLED) << "already active";
    // A torque that starts wakes the bodies.
    bcJointSetTorque(fixed + 1, 3);
    EXPECT_FLOAT_EQ(fixed[1].motorTorque, 3);
    EXPECT_FALSE(a->state & BBODYSTATE_DISABLED);
    bJointSetSystem(fixed + 1, 4);
    // The system number was given through the middle record and has to reach all three.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixed[i].system, 4);
    // Fast springs are left alone by both.
    _TBJoint* spring = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FASTSPRING, nullptr, 0x1);
    bcJointSetFlags(spring, ~0u, 0);
    bJointSetSystem(spring, 4);
    bcJointMakeBreakable(spring, 0x2000, 1, 0, nullptr);
    // 0x1 is what the spring was made with. It must outlast the attempt to change its flags, to
    // set its system and to make it breakable.
    EXPECT_EQ(spring->flags, 0x1u);
}

TEST_F(SimJoints, BreakableFlagsNameTheFreeAxes)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Ball(sim, {0, 0, 0});
    const float line[5] = {1, 0, 0, 1, 1};
    const float plane[4] = {0, 1, 0, 1};
    struct Case {
        EBJointType type;
        const float* params;
        int flags;
        uint32_t mapped;
    };
    // The axis bits move up to where the joint's free axes are: by four places for a line, 0x2 |
    // 0x4 to 0x20 | 0x40, and by two for a plane, 0x2 to 0x8. Bits outside the free axes, such as
    // 0x8 on a line or 0x2000, stay, and 0x1 is added in each case.
    for (const Case& c : {Case{BJOINTTYPE_LINE, line, 0x2 | 0x4, 0x20 | 0x40 | 0x1},
                          Case{BJOINTTYPE_LINE, line, 0x8 | 0x2000, 0x8 | 0x2000 | 0x1},
                          Case{BJOINTTYPE_PLANAR, plane, 0x2 | 0x4 | 0x8 | 0x10, 0x8 | 0x10 | 0x20 | 0x40 | 0x1},
                          Case{BJOINTTYPE_PLANAR, plane, 0x2, 0x8 | 0x1},
                          Case{BJOINTTYPE_BALLANDSOCKET, nullptr, 0x2 | 0x4, 0x2 | 0x4 | 0x1}}) {
        SCOPED_TRACE(c.mapped);
        _TBJoint* joint = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, c.type, c.params);
        bcJointMakeBreakable(joint, c.flags, 3, 2, nullptr);
        EXPECT_EQ(joint->breakMask, c.mapped);
        // The limits are stored squared, 3 as 9 and 2 as 4, so a force can be compared without a
        // square root.
        EXPECT_FLOAT_EQ(joint->breakForceSquared, 9);
        EXPECT_FLOAT_EQ(joint->breakTorqueSquared, 4);
    }
}

TEST_F(SimJoints, TheBreakTests)
{
    // The joint is not added to the simulation. The test fills in separation and force by hand and
    // asks bJointIsBroken directly, so no step is needed.
    _TBBody* a = Ball(Penalty(false), {0, 0, 0});
    const float line[5] = {1, 0, 0, 1, 2};
    _TBJoint* joint = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_LINE, line);
    struct Case {
        int flags;
        std::array<float, 3> separation, force;
        int reason;
    };
    // The free axis (2) runs along x, the constrained ones along y and -z.
    for (const Case& c : {Case{0x2, {3, 0, 0}, {}, 0x20}, Case{0x2, {1.5f, 0, 0}, {}, 0},
                          Case{0x4, {-2.5f, 0, 0}, {}, 0x40}, Case{0x4, {-1.5f, 0, 0}, {}, 0},
                          Case{0x2000, {}, {11, 0, 0}, 0x2000}, Case{0x2000, {}, {6, 8, 0}, 0},
                          Case{0x2000 | 0x10000, {}, {11, 0, 0}, 0}, Case{0x2000 | 0x8000, {}, {6, 9, 0}, 0},
                          Case{0x4000, {}, {1, 0, 0}, 0x4000}, Case{0x4000 | 0x2000, {}, {100, 0, 0}, 0x2000}}) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.separation[0]);
        // One joint serves all the cases, so each call has to replace the flags left by the case
        // before.
        bcJointMakeBreakable(joint, c.flags, 10, 2, nullptr);
        // The reason comes back as the mapped bit: 0x2 with a separation of 3 gives 0x20. A force
        // has to exceed its limit, so (6, 8, 0) of length exactly 10 holds while 11 breaks. With
        // 0x4000 and 0x2000 both set, a force of 100 is reported as 0x2000 alone.
        bmVectorSet(joint->separation, c.separation[0], c.separation[1], c.separation[2], 1);
        bmVectorSet(joint->lastForce, c.force[0], c.force[1], c.force[2], 1);
        EXPECT_EQ(bJointIsBroken(joint), c.reason);
    }
}

// What the break callback was last told, and how often it was called.
struct Broken {
    _TBJoint* joint = nullptr;
    int reason = 0;
    int calls = 0;
};
// Global because the callback receives the joint and the reason but no user pointer, and a lambda
// with a capture could not be passed as a plain function.
Broken gBroken;

TEST_F(SimJoints, AJointBreaksOnceAndGoesAsItsFlagsSay)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {3, 0, 0});
    const auto breakOn = [](_TBJoint* joint, int reason) {
        gBroken.joint = joint;
        gBroken.reason = reason;
        ++gBroken.calls;
    };
    // inRing tells whether the broken joint stays linked, kept whether its memory outlives the
    // break.
    struct Case {
        int flags;
        bool inRing, kept;
    };
    for (const Case& c : {Case{0x2000, true, true}, Case{0x2000 | 0x40000, false, true},
                          Case{0x2000 | 0x20000, false, false}}) {
        SCOPED_TRACE(c.flags);
        gBroken = {};
        const float axis[4] = {0, 0, 1, 1};
        // The anchor at -3 on b, which stands at x = 3, falls on a's centre, so the joint has no
        // separation and force alone can break it.
        _TBJoint* hinge = Joint(a, b, {0, 0, 0}, {-3, 0, 0}, BJOINTTYPE_HINGE, axis);
        _TBJoint* after = BallJoint(a, b);
        // The hinge is in front of the ball joint, so the break pass has to get past a joint it
        // may have just unlinked or deleted.
        bcSimulationAddJoint(sim, hinge, 1);
        bcSimulationAddJoint(sim, after, 2);
        bcJointMakeBreakable(hinge, c.flags, 10, 0, breakOn);
        // 10.5 is just over the limit of 10. It is set on the first record only, yet both records
        // are switched off by the break.
        bmVectorSet(hinge->lastForce, 0, 10.5f, 0, 1);
        const int joints = sim->jointCount;
        bCheckJoints(sim);
        EXPECT_EQ(gBroken.calls, 1);
        EXPECT_EQ(gBroken.joint, hinge);
        EXPECT_EQ(gBroken.reason, 0x2000);
        // The hinge leaves with both its records, hence 2.
        EXPECT_EQ(sim->jointCount, c.inRing ? joints : joints - 2);
        if (c.kept) {
            EXPECT_FALSE(hinge[0].flags & BJOINTFLAG_ACTIVE);
            EXPECT_FALSE(hinge[1].flags & BJOINTFLAG_ACTIVE);
            EXPECT_EQ(hinge->simulation, c.inRing ? sim : nullptr);
        } else {
            // The pass has already deleted the hinge, so it must not be read here or deleted a
            // second time by the fixture.
            Forget(hinge);
        }
        EXPECT_TRUE(after->flags & BJOINTFLAG_ACTIVE);
        // The force is still over the limit in a joint that was kept, so it is the cleared ACTIVE
        // flag that keeps the callback from being called again.
        bCheckJoints(sim);
        EXPECT_EQ(gBroken.calls, 1) << "broken once";
        bcSimulationRemoveJoint(sim, after);
        // Empties the ring for the next case. A hinge the break already took out of the ring may
        // be passed as well; a deleted one may not.
        if (c.kept)
            bcSimulationRemoveJoint(sim, hinge);
    }
}

TEST_F(SimJoints, AJointWithSleepingBodiesIsNotTested)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBJoint* joint = BallJoint(a, nullptr);
    bcSimulationAddJoint(sim, joint, 0);
    bcJointMakeBreakable(joint, 0x2000, 1, 0, nullptr);
    bmVectorSet(joint->lastForce, 5, 0, 0, 1);
    // The body sleeps with a force of 5 recorded against a limit of 1, so the joint would break if
    // it were tested.
    bcBodyDisable(a, 0, 0, 1);
    bCheckJoints(sim);
    EXPECT_TRUE(joint->flags & BJOINTFLAG_ACTIVE);
    // Nothing but the sleep has changed, so the same recorded force now breaks the joint.
    bcBodyEnable(a, 1);
    bCheckJoints(sim);
    EXPECT_FALSE(joint->flags & BJOINTFLAG_ACTIVE);
}

TEST_F(SimJoints, DeletingASimulationLeavesJointsOrDeletesThem)
{
    _TBSimulation* sim = World(0);
    _TBBody* a = Ball(sim, {0, 0, 0});
    const float axis[4] = {0, 0, 1, 1};
    _TBJoint* kept = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, axis);
    _TBJoint* gone = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FIXED, nullptr,
                           BJOINTFLAG_ACTIVE | BJOINTFLAG_DELETEWITHSIMULATION);
    bcSimulationAddJoint(sim, kept, 0);
    bcSimulationAddJoint(sim, gone, 0);
    // Has to come before the simulation is deleted, which takes this joint with it, or the fixture
    // would keep a dangling pointer.
    Forget(gone);
    // The simulation is deleted by hand below, so it leaves the fixture's list first and is not
    // deleted twice.
    sims.erase(std::find(sims.begin(), sims.end(), sim));
    bcSimulationDelete(sim);
    // The surviving joint must not point into freed memory: its owner is cleared, and its second
    // record is unlinked as well.
    EXPECT_EQ(kept->simulation, nullptr);
    EXPECT_EQ(kept[1].next, nullptr);
}

}   // namespace
