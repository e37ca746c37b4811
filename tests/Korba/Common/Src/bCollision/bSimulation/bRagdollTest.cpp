// The demo disc's rag doll built as a generic system and dropped on a floor:
// its joints hold, it comes to rest and sleeps as one group, its fast solver
// holds loose joints closer than their springs alone, and the drop replays
// bit for bit.
#include <cmath>
#include <cstring>

#include "bSystemTestEnv.h"

namespace {

class Ragdoll : public SystemTest {
protected:
    // Drops the rag doll from 1 up on a floor, its joint springs at the
    // factor and, when asked, its joints also held by its fast solver;
    // returns the system.
    _TBSimulationSystem* Drop(_TBSimulation* sim, float springFactor = 4, bool fastSolver = false)
    {
        // Sub-steps of 1/480 s: at 1/240 s the stiff joint springs keep the
        // limbs of the fallen rag doll turning faster than a body at rest.
        bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 480);
        sim->velocityDeadZone = 0;   // bodies starting at rest would creep
        // The method's thresholds with the rest test on: friction holds the
        // limbs against their joint springs, and friction acts by impulses,
        // so the springs' pull never leaves the bodies' accelerations.
        bcSimulationSetDisableParameters(sim, 0.1f, 0.5f, 5, 40, 0.5f, 0.1f, 0.1f);
        Floor(sim);
        _TBSimulationSystem* system = Make(Load(DiscRagdoll()));
        EXPECT_EQ(system->bodyCount, 10);
        EXPECT_EQ(system->jointCount, 9);
        EXPECT_EQ(system->animType, BSYSTEMANIM_RAGDOLL);
        bcSystemSetJointSpringFactors(system, springFactor, 1, 0, 0, 0, 0);
        if (fastSolver)
            bcSystemSetupFastConstraintSolver(system, 1);
        const TBVector up = {0, 1, 0, 1};
        bcSystemSetPosition(system, up, BSYSTEMPOS_ORIGIN, 1, 0);
        // A tilt, so that it does not land on its feet.
        TBQuaternion tilt;
        Turn(tilt, 1, 0, 0, 1.2f);
        bcSystemSetOrientation(system, tilt, BSYSTEMPOS_ORIGIN, 0);
        bcSimulationAddSystem(sim, system, nullptr, nullptr);
        return system;
    }

    // The limb a joint holds: the distance between its bodies' centres.
    static float LimbSize(const _TBJoint* joint)
    {
        TBVector between;
        bmVectorSub(between, joint->body2->position, joint->body1->position);
        return bmVectorLen(between);
    }

    // How far apart a joint's two anchors are.
    static float AnchorGap(const _TBJoint* joint)
    {
        TBVector a, b, gap;
        bmVectorAdd(a, joint->body1->position, joint->worldOffset1);
        bmVectorAdd(b, joint->body2->position, joint->worldOffset2);
        bmVectorSub(gap, b, a);
        return bmVectorLen(gap);
    }
};

TEST_F(Ragdoll, ADropHoldsItsJointsSettlesAndSleepsAsOneGroup)
{
    _TBSimulation* sim = World(0);
    _TBSimulationSystem* system = Drop(sim);
    float limb[9];
    for (int j = 0; j < 9; ++j)
        limb[j] = LimbSize(system->joints[j]);
    int asleepAt = -1;
    float gaps[9] = {};
    for (int frame = 0; frame < 900 && asleepAt < 0; ++frame) {
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        for (int j = 0; j < 9; ++j) {
            gaps[j] = AnchorGap(system->joints[j]) / limb[j];
            ASSERT_LE(gaps[j], 0.15f) << "joint " << j << ", frame " << frame;
        }
        bool allAsleep = true;
        for (int i = 0; i < 10; ++i)
            allAsleep = allAsleep && system->bodies[i]->state & BBODYSTATE_DISABLED;
        if (allAsleep)
            asleepAt = frame;
    }
    EXPECT_GE(asleepAt, 0) << "asleep within 15 s";
    for (int j = 0; j < 9; ++j)
        EXPECT_LE(gaps[j], 0.02f) << "joint " << j << " at rest";
    for (int i = 0; i < 10; ++i) {
        EXPECT_GT(system->bodies[i]->position[1], 0.0f) << "body " << i << " above the floor";
        EXPECT_LT(system->bodies[i]->position[1], 0.5f) << "body " << i << " lies down";
        EXPECT_EQ(system->bodies[i]->collisionExclusionId, system->bodies[0]->collisionExclusionId)
            << "one joint group";
    }
    bcSimulationRemoveSystem(sim, system);
}

TEST_F(Ragdoll, ItsFastSolverHoldsLooseJointsCloserThanTheirSprings)
{
    float worst[2] = {};
    for (bool fastSolver : {false, true}) {
        _TBSimulation* sim = World(0);
        _TBSimulationSystem* system = Drop(sim, 1, fastSolver);
        float limb[9];
        for (int j = 0; j < 9; ++j)
            limb[j] = LimbSize(system->joints[j]);
        for (int frame = 0; frame < 120; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            for (int j = 0; j < 9; ++j)
                worst[fastSolver] = std::fmax(worst[fastSolver], AnchorGap(system->joints[j]) / limb[j]);
        }
        bcSimulationRemoveSystem(sim, system);
    }
    EXPECT_LT(worst[1], 0.5f * worst[0]) << "the solver's worst gap against the springs' alone";
}

TEST_F(Ragdoll, TheDropReplaysBitForBit)
{
    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run) {
        _TBSimulation* sim = World(0);
        _TBSimulationSystem* system = Drop(sim);
        for (int frame = 0; frame < 240; ++frame)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        std::vector<float> state;
        for (int i = 0; i < 10; ++i) {
            const _TBBody* body = system->bodies[i];
            state.insert(state.end(), body->position, body->position + 4);
            state.insert(state.end(), body->orientation, body->orientation + 4);
            state.insert(state.end(), body->velocity, body->velocity + 4);
        }
        runs.push_back(state);
        bcSimulationRemoveSystem(sim, system);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

}   // namespace
