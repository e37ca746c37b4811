// Homers: linear steps, the power table and the three inertia homers.
#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Util/Homers.h"

namespace {

// Runs each homer through Init and Update and compares m_value with results worked out by hand or
// with std::pow. The fixture fills g_powLookUpTables before each test, because an inertia step
// raises 1 - factor to a power of the time step read from that table. The linear homer moves by a
// fixed step instead.
struct Homers : testing::Test {
    void SetUp() override { InitPowLookUpTables(); }
};

TEST_F(Homers, TheTableHoldsPowersOfItsBases)
{
    EXPECT_EQ(g_powLookUpTables[0][250], 1.0f);
    EXPECT_EQ(g_powLookUpTables[0][0], 0.0f);
    // The column is the base in 250ths and the row picks the exponent: 125 / 250 = 0.5 with 0.9 in
    // row 2, 50 / 250 = 0.2 with 6.0 in row 19.
    EXPECT_FLOAT_EQ(g_powLookUpTables[2][125], std::pow(0.5f, 0.9f));
    EXPECT_FLOAT_EQ(g_powLookUpTables[19][50], std::pow(0.2f, 6.0f));
}

TEST_F(Homers, ALinearHomerArrivesInItsSteps)
{
    CHomerLinear homer;
    homer.Init(0.0f, 1.0f, 1.0f / 60.0f);
    float last = 0.0f;
    int updates = 0;
    // The exact comparison ends only if Update lands on the target itself; the limit of 100 stops
    // a homer that never does.
    while (homer.m_value != homer.m_target && updates < 100) {
        last = homer.Update(1.0f);
        updates++;
    }
    EXPECT_EQ(homer.m_value, 1.0f);
    EXPECT_NEAR(updates, 60, 1);
    // Update returns the distance moved, and the last step is only what remained.
    EXPECT_LE(last, 1.0f / 60.0f);

    CHomerLinear stuck;
    stuck.Init(3.0f, 5.0f, 0.0f);
    EXPECT_EQ(stuck.Update(1.0f), 0.0f);
    EXPECT_EQ(stuck.m_value, 3.0f);
}

TEST_F(Homers, InertiaCoversAFractionCappedBySpeed)
{
    CHomerInertia homer;
    homer.Init(0.0f, 100.0f, 0.5f, 1000.0f);
    homer.Update(1.0f);
    // dt 1 uses the row of 0.9; 1 - 0.5 is a whole 250th.
    EXPECT_FLOAT_EQ(homer.m_value, 100.0f * (1.0f - std::pow(0.5f, 0.9f)));
    EXPECT_NEAR(homer.m_value, 46.4f, 0.05f);

    homer.Init(0.0f, 100.0f, 0.5f, 1000.0f);
    homer.Update(7.0f);   // beyond the table
    // The exponent is 7 itself here, not a row's.
    EXPECT_FLOAT_EQ(homer.m_value, 100.0f * (1.0f - std::pow(0.5f, 7.0f)));

    // Uncapped, this step would be 46.4; the speed of 2 cuts it.
    homer.Init(0.0f, 100.0f, 0.5f, 2.0f);
    homer.Update(1.0f);
    EXPECT_FLOAT_EQ(homer.m_value, 2.0f);

    homer.Init(0.0f, 100.0f, 1.0f, 1000.0f);
    homer.Update(1.0f);
    EXPECT_FLOAT_EQ(homer.m_value, 100.0f);
    homer.Init(0.0f, 100.0f, 0.0f, 1000.0f);
    homer.Update(1.0f);
    EXPECT_FLOAT_EQ(homer.m_value, 0.0f);
}

TEST_F(Homers, AVectorHomerMovesAlongTheLineAndStaysAtItsTarget)
{
    CHomerVectorInertia homer;
    // The line is 5 long and the speed allows 2, so x and y cover 2/5 of 3 and 4; w keeps its
    // start.
    const float from[4] = {0, 0, 0, 5}, to[4] = {3, 4, 0, 9};
    homer.Init(from, to, 1.0f, 2.0f);
    homer.Update(1.0f);
    EXPECT_FLOAT_EQ(homer.m_value[0], 1.2f);
    EXPECT_FLOAT_EQ(homer.m_value[1], 1.6f);
    EXPECT_EQ(homer.m_value[3], 5.0f);

    // With start and target equal the line has no length, hence no direction to divide out.
    homer.Init(to, to, 0.5f, 2.0f);
    homer.Update(1.0f);
    EXPECT_EQ(homer.m_value[0], 3.0f);
    EXPECT_EQ(homer.m_value[1], 4.0f);
}

TEST_F(Homers, AnIndependentVectorHomerMovesEachAxisOnItsOwn)
{
    CHomerIndependantVectorInertia homer;
    const float from[4] = {0, 0, 0, 0}, to[4] = {10, 10, 10, 10};
    const float factors[4] = {1.0f, 0.0f, 0.5f, 0.0f}, speeds[4] = {100, 100, 100, 100};
    homer.Init(from, to, factors, speeds);
    homer.Update(1.0f);
    EXPECT_FLOAT_EQ(homer.m_value[0], 10.0f);
    EXPECT_FLOAT_EQ(homer.m_value[1], 0.0f);
    EXPECT_NEAR(homer.m_value[2], 4.64f, 0.01f);
    // w comes out as 1 whatever the start, target and factor given for it.
    EXPECT_EQ(homer.m_value[3], 1.0f);

    homer.Init(from, to, 0.5f, 3.0f);
    EXPECT_EQ(homer.m_factor[3], 1.0f);
    EXPECT_EQ(homer.m_maxSpeed[3], 1.0f);
    EXPECT_EQ(homer.m_maxSpeed[1], 3.0f);
}

}   // namespace
