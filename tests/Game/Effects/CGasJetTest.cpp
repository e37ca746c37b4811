// The gas jet's shape worked by hand: its strip of rings and columns, the
// soft edges, the texture scroll by column and the matrix it draws through.
#include <gtest/gtest.h>

#include <cstring>

#include "Effects/CGasJet.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptNodes.h"

namespace {

struct GasJet : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CGasJet", NodeFactory_CGasJet);
    }
    CGasJet* LoadJet(const WsValues& values)
    {
        WsTokens data;
        wsAdvancedNode(&data, WsAdvancedNode{});
        WsNodeRecord record = NodeRecord("refpoint", "Jet", data, {}, "", "CGasJet");
        record.entityClass = ClassRecord("GasJet", values);
        return LoadNodes<CGasJet>({record});
    }
};

TEST_F(GasJet, TheStripHasFourRingsOfFourColumnsSoftAtItsEdges)
{
    CGasJet* jet = LoadJet({{"fStartRadius", 10.0}, {"fEndRadius", 20.0}, {"fLength", 100.0},
                            {"fColour", {100, 90, 80, 70}}});
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(jet->m_pVerts, nullptr);
    EXPECT_TRUE(jet->fFlags & FWORLDNODE_PAUSEHIDDEN);
    // Section 1 joins rings 1 and 2; vertex 10 + 2 c is ring 1's column c, 11 + 2 c ring 2's.
    // Ring 1: z 10, half-width 10 x 0.9 + 20 x 0.1 = 11, v 0.9; ring 2: z 20, 12, v 0.8.
    const float x1[4] = {-11.0f, -9.9f, 9.9f, 11.0f};
    const float x2[4] = {-12.0f, -10.8f, 10.8f, 12.0f};
    for (int c = 0; c < 4; c++) {
        const _TBPrimVertex& near = jet->m_pVerts[10 + 2 * c];
        const _TBPrimVertex& far = jet->m_pVerts[11 + 2 * c];
        EXPECT_FLOAT_EQ(near.position[0], x1[c]) << c;
        EXPECT_FLOAT_EQ(near.position[2], 10.0f);
        EXPECT_FLOAT_EQ(near.v, 0.9f);
        EXPECT_FLOAT_EQ(far.position[0], x2[c]) << c;
        EXPECT_FLOAT_EQ(far.position[2], 20.0f);
        EXPECT_FLOAT_EQ(far.v, 0.8f);
        const int alpha = (c == 0 || c == 3) ? 0 : 70;
        EXPECT_EQ(near.colour[3], alpha) << c;
        EXPECT_EQ(near.colour[0], 100);
    }
    // The nozzle (vertex 0, ring 0) and the end (vertex 27, ring 3) are clear; the joins repeat.
    EXPECT_EQ(jet->m_pVerts[2].colour[3], 0);
    EXPECT_EQ(jet->m_pVerts[23].colour[3], 0);
    EXPECT_FLOAT_EQ(jet->m_pVerts[27].position[2], 100.0f);
    EXPECT_FLOAT_EQ(jet->m_pVerts[27].position[0], 20.0f);
    EXPECT_EQ(std::memcmp(&jet->m_pVerts[8], &jet->m_pVerts[7], sizeof(_TBPrimVertex)), 0);
    EXPECT_EQ(std::memcmp(&jet->m_pVerts[9], &jet->m_pVerts[10], sizeof(_TBPrimVertex)), 0);
}

TEST_F(GasJet, DrawScrollsByColumnAndTurnsTheCallersMatrixToTheCamera)
{
    CGasJet* jet = LoadJet({});
    ASSERT_NE(jet, nullptr);
    bHoldRand = 5;
    jet->Update();
    EXPECT_GE(jet->m_widthFlicker, 0.8f);
    EXPECT_LE(jet->m_widthFlicker, 1.2f);
    jet->m_widthFlicker = 2.0f;
    jet->m_lengthFlicker = 0.5f;
    // The nozzle at (0, 0, 100) pointing +x; the camera at the origin.
    float m[4][4] = {{0, 0, 0, 9}, {0, 0, 0, 9}, {1, 0, 0, 9}, {0, 0, 100, 1}};
    jet->Draw(nullptr, 0.5f, m);
    const float want[4][4] = {{0, -2, 0, 0}, {0, 0, -1, 0}, {0.5f, 0, 0, 0}, {0, 0, 100, 1}};
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            EXPECT_FLOAT_EQ(m[row][column], want[row][column]) << row << " " << column;
    const float u[4] = {0.35f, 0.365f, 0.635f, 0.65f};
    for (int c = 0; c < 4; c++) {
        EXPECT_FLOAT_EQ(jet->m_pVerts[2 * c].u, u[c]) << c;
        EXPECT_FLOAT_EQ(jet->m_pVerts[21 + 2 * c].u, u[c]) << c;
    }
}

}   // namespace
