// Simulation nodes: the record and the simulation it makes, the step's
// limit, and copies.
#include <gtest/gtest.h>

#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frWorldNodeTestEnv.h"
#include "worldscript/worldscriptProps.h"

namespace {

// The parameter is the form the record is written in. The suite is instantiated with text and
// binary, so a test body runs once for each and has to hold for both.
class SimulationNodes : public WorldNodeTest, public testing::WithParamInterface<WsForm> {
protected:
    void TearDown() override
    {
        // The frame time is static and outlives a test. Two tests raise it to 0.1 s, and putting
        // it back here also covers a test that an ASSERT ended early.
        CFSystem::deltaTSeconds = 1.0f / 60;
        WorldNodeTest::TearDown();
    }

    CFWorldNodeSimulation* Read(const WsSimulation& record)
    {
        auto* node = static_cast<CFWorldNodeSimulation*>(Make(FWORLDNODETYPE_SIMULATION, "simulation"));
        WsTokens tokens;
        wsSimulation(&tokens, record);
        // A marker placed straight after the record. If the node reads one token too few or too
        // many, the next integer from the parser is not 4242.
        tokens.push_back(wsInt(4242));
        WorldNodeTest::Read(node, tokens, GetParam());
        EXPECT_EQ(world->fParser.fGetNextInt(), 4242) << "the record was not read to its end";
        return node;
    }
};

TEST_P(SimulationNodes, TheRecordMakesTheSimulation)
{
    // Set before the record is read, because the expected lengths below are the record's values
    // times 2.
    world->fWorldScale = 2.0f;
    WsSimulation record;
    record.gravity[1] = -10.0f;
    record.maxSpeed = 30.0f;
    record.maxAngularSpeed = 4.0f;
    record.airViscosity = 0.25f;
    record.sleep[0] = 3.0f;
    record.sleep[1] = 5.0f;
    record.sleep[2] = 7.0f;
    record.sleep[3] = 11.0f;
    record.restTime = 0.5f;
    record.restDistance = 1.5f;
    record.restTest = true;
    record.solver = 0;
    CFWorldNodeSimulation* node = Read(record);
    ASSERT_TRUE(node->fHasSimulation());
    const _TBSimulation& sim = node->fSimulation;
    EXPECT_EQ(sim.userData, node);
    EXPECT_EQ(sim.gravity[1], -20.0f) << "gravity in world units";
    EXPECT_EQ(sim.gravity[3], 1.0f);
    EXPECT_EQ(sim.maxSpeed, 60.0f);
    EXPECT_EQ(sim.maxAngularSpeed, 4.0f);
    EXPECT_EQ(sim.airViscosity, 0.25f);
    // Thresholds 1 and 3 and the rest distance are scaled; 2 and 4 are not.
    EXPECT_EQ(sim.sleepSpeedSquared, 36.0f);
    // The threshold is kept squared: 5 x 5 = 25, with no world scale.
    EXPECT_EQ(sim.sleepAngularSpeedSquared, 25.0f);
    // Scaled first and squared after: (1.5 x 2) squared = 9.
    EXPECT_EQ(sim.restDistanceSquared, 9.0f);
    EXPECT_TRUE(sim.stepFlags & BSIMSTEP_RESTTEST);
    EXPECT_TRUE(sim.solverFlags & 0x10) << "solver field 0 sets the flag";
    // The record leaves both step rates at their defaults, which give a longest step of 1/20 s and
    // sub-steps of 1/240 s.
    EXPECT_EQ(node->fMaxStep, 1.0f / 20);
    EXPECT_FLOAT_EQ(sim.subStepLength, 1.0f / 240);
    EXPECT_TRUE(node->fPollingFlags & FNODEPOLL_POSTUPDATE);
    EXPECT_FALSE(node->fPollingFlags & FNODEPOLL_TESTVISIBILITY);
}

TEST_P(SimulationNodes, ConstraintRowsFromTheJoints)
{
    struct Case {
        int32_t rows, perGroup, joints;
        bool flag10;
        int32_t wanted;
    };
    // A row count in the record is used as it stands (7). With 0, the count is six rows a joint,
    // taken from the joints per group when that is given (3 x 6 = 18, whatever the 20 joints) and
    // otherwise from the joint maximum (2 x 6 = 12). A single joint gets 10 rows, or its plain 6
    // when flag10 is set.
    for (const Case& c : {Case{0, 0, 1, false, 10}, Case{0, 0, 1, true, 6}, Case{0, 0, 2, false, 12},
                          Case{0, 3, 20, false, 18}, Case{7, 0, 20, false, 7}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.perGroup) + " a group, " +
                     std::to_string(c.joints) + " joints");
        WsSimulation record;
        record.rows = c.rows;
        record.jointsPerGroup = c.perGroup;
        record.maxJoints = c.joints;
        record.flag10 = c.flag10;
        CFWorldNodeSimulation* node = Read(record);
        ASSERT_TRUE(node->fHasSimulation());
        EXPECT_EQ(node->fSimulation.rows, c.wanted);
        node->Delete();
    }
    // A damaged count: six rows a joint would pass the integer's range.
    WsSimulation record;
    // Six times this is 9809318442, far above INT32_MAX (2147483647). A wrapped product could look
    // like a plausible small count, so the test accepts just two outcomes: no simulation, or a
    // count held at INT32_MAX.
    record.jointsPerGroup = 1634886407;
    CFWorldNodeSimulation* node = Read(record);
    EXPECT_TRUE(!node->fHasSimulation() || node->fSimulation.rows == INT32_MAX);
    node->Delete();
}

TEST_P(SimulationNodes, TheStepIsLimitedAndBadRatesAreMended)
{
    struct Case {
        const char* what;
        float subStepRate, minStepRate;
        double advanced;      // by a frame of 0.1 s
        float subStep;
        bool message;
    };
    const Case cases[] = {
        {"a minimum rate of 20 cuts a long frame to 0.05 s", 240, 20, 0.05, 1.0f / 240, false},
        {"a minimum rate of 0 sets no limit", 240, 0, 0.1, 1.0f / 240, false},
        {"a sub-step rate of 0 takes the default", 0, 20, 0.05, 1.0f / 240, true},
        {"a negative one too", -60, 20, 0.05, 1.0f / 240, true},
        {"a rate of 120", 120, 20, 0.05, 1.0f / 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a message from an earlier one cannot satisfy the check
        // below.
        log.clear();
        WsSimulation record;
        record.subStepRate = c.subStepRate;
        record.minStepRate = c.minStepRate;
        CFWorldNodeSimulation* node = Read(record);
        ASSERT_TRUE(node->fHasSimulation());
        EXPECT_FLOAT_EQ(node->fSimulation.subStepLength, c.subStep);
        EXPECT_EQ(log.find("sub-step rate") != std::string::npos, c.message) << log;
        // A frame longer than the 1/20 s limit, so the step shows whether the limit was applied:
        // 0.05 s is requested with it, the full 0.1 s without.
        CFSystem::deltaTSeconds = 0.1f;
        node->SimulationStep();
        EXPECT_NEAR(node->fSimulation.requestedTime, c.advanced, 1e-6);
        node->Delete();
    }
}

TEST_P(SimulationNodes, RefusedCountsMakeNoSimulation)
{
    WsSimulation record;
    record.maxContacts = -1;
    CFWorldNodeSimulation* node = Read(record);
    // The node itself still exists after the refusal, so callers have to ask fHasSimulation before
    // relying on its simulation.
    EXPECT_FALSE(node->fHasSimulation());
    EXPECT_NE(log.find("could not be made"), std::string::npos);
    node->SimulationStep();   // nothing to step
    EXPECT_EQ(node->fSimulation.requestedTime, 0.0);
}

TEST_P(SimulationNodes, CopiesGetAFreshSimulation)
{
    WsSimulation record;
    record.gravity[1] = -5.0f;
    // The source has no step limit, so the 1/60 s found on the copy below cannot have come from
    // the record.
    record.minStepRate = 0;
    record.restTest = true;
    CFWorldNodeSimulation* source = Read(record);
    CFWorldNode* copy = source->ReplicateNode(source, sector, FATTACH_SIBLING, "%s_copy", 0);
    auto* twin = static_cast<CFWorldNodeSimulation*>(copy);
    ASSERT_TRUE(twin->fHasSimulation());
    // The back pointer must name the copy. A plain copy of the source's fields would leave it
    // pointing at the source node.
    EXPECT_EQ(twin->fSimulation.userData, twin);
    EXPECT_EQ(twin->fSimulation.gravity[1], -5.0f);
    EXPECT_EQ(twin->fSimulation.stepFlags, source->fSimulation.stepFlags);
    EXPECT_EQ(twin->fSimulation.rows, 120) << "six rows for each of 20 joints";
    EXPECT_FLOAT_EQ(twin->fSimulation.subStepLength, 1.0f / 240);
    // A copy's step is limited to the 1/60 s its method was set up with.
    EXPECT_EQ(twin->fMaxStep, 1.0f / 60);
    CFSystem::deltaTSeconds = 0.1f;
    twin->SimulationStep();
    EXPECT_NEAR(twin->fSimulation.requestedTime, 1.0 / 60, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothForms, SimulationNodes, testing::Values(WsForm::Text, WsForm::Binary));

}   // namespace
