// The fast solver: rows, pairs and band widths of a chain, a joint it cannot
// take left out, a diagonal block solved in one sweep, a quiet chain left
// alone, and a swinging chain of nine joints held together, dense and band.
#include <cmath>

#include "bCollision/bSimulation/bFastConstraint.h"
#include "bJointTestEnv.h"

namespace {

class FastSolver : public JointTest {
protected:
    void TearDown() override
    {
        for (_TBConstraintSolver* solver : solvers)
            bcConstraintSolverDelete(solver);
        JointTest::TearDown();
    }

    _TBConstraintSolver* Create(std::vector<_TBJoint*> list, int options)
    {
        _TBConstraintSolver* solver = bcConstraintSolverCreate(nullptr, list.data(), int(list.size()), options, nullptr);
        EXPECT_NE(solver, nullptr);
        if (solver)
            solvers.push_back(solver);
        return solver;
    }

    // A chain of count + 1 boxes of half 0.2 along x, joined by ball joints
    // half way between them.
    std::vector<_TBJoint*> Chain(_TBSimulation* sim, int count)
    {
        std::vector<_TBJoint*> list;
        _TBBody* previous = Box(sim, {0, 0, 0}, 0.2f);
        chain = {previous};
        for (int i = 0; i < count; ++i) {
            _TBBody* box = Box(sim, {0.5f * float(i + 1), 0, 0}, 0.2f);
            list.push_back(Joint(previous, box, {0.25f, 0, 0}, {-0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
            chain.push_back(box);
            previous = box;
        }
        return list;
    }

    std::vector<_TBConstraintSolver*> solvers;
    std::vector<_TBBody*> chain;
};

TEST_F(FastSolver, AChainsRowsPairsAndBand)
{
    const std::vector<_TBJoint*> list = Chain(nullptr, 3);
    _TBConstraintSolver* solver = Create(list, 1);
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(solver->rowCount, 9);
    ASSERT_EQ(solver->pairCount, 2);
    EXPECT_EQ(solver->pairs[0][0], 0);
    EXPECT_EQ(solver->pairs[0][1], 1);
    EXPECT_EQ(solver->pairs[1][0], 1);
    EXPECT_EQ(solver->pairs[1][1], 2);
    // Widths 6, 9 and 6: 63 stored entries, within 0.9 x 81.
    ASSERT_TRUE(solver->flags & BFASTSOLVER_BAND);
    EXPECT_EQ(solver->rowWidth[0], 6);
    EXPECT_EQ(solver->rowWidth[3], 9);
    EXPECT_EQ(solver->rowWidth[6], 6);
    EXPECT_EQ(solver->rowStorageStart[8], 3 * 6 + 3 * 9 + 2 * 6);
    // Two joints give 6 x 6 of 36 > 0.9 x 36: dense.
    _TBConstraintSolver* two = Create({list[0], list[1]}, 1);
    EXPECT_FALSE(two->flags & BFASTSOLVER_BAND);
}

TEST_F(FastSolver, AJointItCannotTakeIsLeftOut)
{
    // A fixed joint (type 20) and a ball joint to the world.
    std::vector<_TBJoint*> list = Chain(nullptr, 2);
    list.insert(list.begin() + 1, Joint(chain[0], chain[2], {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FIXED));
    list.push_back(Joint(chain[2], nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
    const uint32_t verboseModule = bVerboseModule;
    const int32_t verboseLevel = bVerboseLevel;
    bVerboseModule |= BDVERBOSEMODULE_COLLISION;
    bVerboseLevel = 1;
    {
        LogCapture log;
        _TBConstraintSolver* solver = Create(list, 0);
        EXPECT_EQ(solver->jointCount, 2);
        EXPECT_EQ(solver->rowCount, 6);
        EXPECT_EQ(solver->joints[1], list[2]);
        EXPECT_GE(log.Count("bJointNoofConstraints: joint type not yet implemented in fast constraint solver! 20\n"),
                  1);
    }
    bVerboseModule = verboseModule;
    bVerboseLevel = verboseLevel;
}

TEST_F(FastSolver, ADiagonalBlockSolvesInOneSweep)
{
    // Anchors at the centres: the block is (1/m1 + 1/m2) I, so every row's
    // impulse is b / 2, removing the relative velocity in one application.
    _TBBody* a = Box(nullptr, {0, 0, 0});
    _TBBody* b = Box(nullptr, {0, 0, 0});
    _TBJoint* joint = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    _TBConstraintSolver* solver = Create({joint}, 0);
    bmVectorSet(a->velocity, 1, 2, -3, 1);
    bFastConstraintSolveConstraints(solver);
    EXPECT_NEAR(solver->impulseSolution[0] * joint->worldAxes[0][0] + solver->impulseSolution[1] * joint->worldAxes[1][0] +
                    solver->impulseSolution[2] * joint->worldAxes[2][0],
                0.5f, 1e-5f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a->velocity[k], b->velocity[k], 1e-5f);
    // Nothing moving any more: a second solve changes nothing.
    const TBVector before = {a->velocity[0], a->velocity[1], a->velocity[2], 1};
    bFastConstraintSolveConstraints(solver);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a->velocity[k], before[k]);
}

// Force callbacks that run the solver once every body has its forces, after
// refreshing the joints as a system's update does: world vectors, and each
// axis's violation, how far body 2's anchor lies from body 1's along it.
_TBConstraintSolver* gSolver = nullptr;
std::vector<_TBJoint*>* gJoints = nullptr;
TBSimForceCallback gForces = nullptr;
int gCalls = 0;

void SolvingForces(_TBSimulation* sim, _TBBody* body, float length)
{
    gForces(sim, body, length);
    if (++gCalls % 10 != 0)
        return;
    for (_TBJoint* joint : *gJoints) {
        initJointWorldSpaceVectors(joint);
        TBVector p1, p2, gap;
        bmVectorAdd(p1, joint->body1->position, joint->worldOffset1);
        bmVectorAdd(p2, joint->body2->position, joint->worldOffset2);
        bmVectorSub(gap, p2, p1);
        for (int k = 0; k < 3; ++k)
            joint->limitViolation[k] = bmVectorDot(gap, joint->worldAxes[k]);
    }
    bFastConstraintSolveConstraints(gSolver);
}

TEST_F(FastSolver, ANineJointChainHoldsTogetherDenseAndBand)
{
    for (int options : {0, 1}) {
        SCOPED_TRACE(options ? "band" : "dense");
        _TBSimulation* sim = Penalty(true, BSIMCREATE_NEVERSLEEP);
        std::vector<_TBJoint*> list = Chain(sim, 9);
        gSolver = Create(list, options);
        ASSERT_EQ(bool(gSolver->flags & BFASTSOLVER_BAND), bool(options));
        gJoints = &list;
        gForces = sim->forceCallback;
        gCalls = 0;
        sim->forceCallback = SolvingForces;
        // Flung up at one end and spinning at the other.
        bmVectorSet(chain.front()->velocity, 0, 2, 0.5f, 1);
        bmVectorSet(chain.back()->angularVelocity, 0, 0, 3, 1);
        float worst = 0;
        for (int frame = 0; frame < 60; ++frame) {
            Run(sim, 1);
            for (_TBJoint* joint : list)
                worst = std::fmax(worst, AnchorGap(joint));
        }
        EXPECT_LT(worst, 0.01f * 0.5f) << "every joint within 1% of a link";
        sim->forceCallback = gForces;
    }
}

}   // namespace
