// The ghost glow: idle without nodes or a shown owner, glow nodes without an
// actor, opposite spins, Setnodes made again, and a diamond seen with the
// actor side-on pressed into the plane through the reference node by hand.
#include <gtest/gtest.h>

#include "Effects/CGhostGlow.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "frRuntime/frRegistries.h"

namespace {

struct GhostGlow : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CGhostGlow", NodeFactory_CGhostGlow);
    }
    CGhostGlow* LoadGlow()
    {
        return LoadNodes<CGhostGlow>(
            {Record("Glow", "CGhostGlow", "GhostGlow", {{"fValue8", 0.5}, {"fValue16", 0.25}, {"fSpin1", 2.0}})});
    }
};

TEST_F(GhostGlow, WithoutNodesOrAShownOwnerItIdlesAndDrawsNothing)
{
    CGhostGlow* glow = LoadGlow();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->m_pOwner, nullptr) << "cleared at fix-up";
    glow->Update();
    EXPECT_TRUE(glow->fEffectFlags & FEFFECT_IDLE);
    glow->Render_Foreground(nullptr);

    SGlowNodeInfo table[3] = {{"Hand_L", {0.1f, 0.2f}}, {"Hand_R", {0.1f, 0.2f}}, {"Head", {0.3f, 0.4f}}};
    glow->Setnodes(nullptr, table, 3, nullptr);
    ASSERT_NE(glow->m_ppNodes, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(glow->m_ppNodes[i], nullptr) << "no actor, no node";
    glow->SetFlareNode(glow);
    glow->fEffectFlags &= ~FEFFECT_IDLE;
    glow->ShowNode(1);
    glow->Render_Foreground(nullptr);   // no actor: nothing drawn
    // Setnodes again frees the last arrays; a null table or a count below 1 leaves none.
    glow->Setnodes(nullptr, table, 2, nullptr);
    EXPECT_EQ(glow->m_nodeCount, 2);
    glow->Setnodes(nullptr, nullptr, 2, nullptr);
    EXPECT_EQ(glow->m_ppNodes, nullptr);
    glow->Setnodes(nullptr, table, 0, nullptr);
    EXPECT_EQ(glow->m_nodeCount, 0);
}

TEST_F(GhostGlow, NeighbouringNodesSpinOppositeWaysAndPhasesGrowPerUpdate)
{
    CGhostGlow* glow = LoadGlow();
    ASSERT_NE(glow, nullptr);
    for (int i = 0; i < 3; i++)
        glow->Update();
    EXPECT_FLOAT_EQ(glow->m_angle[0][0], 1.5f);
    EXPECT_FLOAT_EQ(glow->m_angle[1][0], -1.5f);
    EXPECT_FLOAT_EQ(glow->m_angle[0][1], 0.75f);
    EXPECT_FLOAT_EQ(glow->m_angle[1][1], -0.75f);
    EXPECT_FLOAT_EQ(glow->m_pulsePhase[0], 6.0f) << "not wrapped";
    // Past pi the angle wraps into [-pi, pi]: 2, 2.5, 3, then 3.5 - 2 pi.
    for (int i = 0; i < 4; i++)
        glow->Update();
    EXPECT_NEAR(glow->m_angle[0][0], 3.5f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(glow->m_angle[1][0], 6.2831855f - 3.5f, 1e-5f);
}

TEST_F(GhostGlow, SideOnDiamondsLieInThePlaneThroughTheReference)
{
    const float p[3] = {10.0f, 20.0f, 30.0f};
    const float side[3] = {1.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float reference[3] = {0.0f, 0.0f, 4.0f};
    const float toCam[3] = {0.0f, 0.0f, 1.0f};
    // p + side h, p - up h, p + up h, p - side h with h 5.
    const float xy[4][2] = {{15.0f, 20.0f}, {10.0f, 15.0f}, {10.0f, 25.0f}, {5.0f, 20.0f}};
    const struct {
        float facing, z;
    } cases[] = {{0.0f, 4.0f}, {1.0f, 30.0f}, {0.5f, 17.0f}};
    for (const auto& c : cases) {
        float corners[4][4];
        CGhostGlow::DiamondCorners(p, side, up, 5.0f, reference, toCam, c.facing, corners);
        for (int k = 0; k < 4; k++) {
            EXPECT_FLOAT_EQ(corners[k][0], xy[k][0]) << c.facing << " corner " << k;
            EXPECT_FLOAT_EQ(corners[k][1], xy[k][1]) << c.facing << " corner " << k;
            EXPECT_FLOAT_EQ(corners[k][2], c.z) << c.facing << " corner " << k;
        }
    }
}

}   // namespace
