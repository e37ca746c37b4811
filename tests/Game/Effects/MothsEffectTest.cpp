// The moths: the swarm set on its sphere, moving on it while the texture
// never loads (and nothing drawn), the frame offset (none for an animation
// of no length however many frames), the texture's time, start frames, and
// a single frame's moths drawn as one batch.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CMoths.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bTexture.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct Moths : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CMoths", NodeFactory_CMoths);
        bHoldRand = 31;
    }
    CMoths* Load(const WsValues& values = {})
    {
        const float at[4] = {0.0f, 0.0f, 400.0f, 1.0f};
        return LoadNodes<CMoths>({Record("Moths", "CMoths", "Moths Effect", values, at)});
    }
    static float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
};

TEST(MothFrames, OffsetsAndTextureTime)
{
    // 4 frames over 2 s: at 1.25 s frame 2; at 2.6 s frame 1 again.
    EXPECT_EQ(CMoths::FrameOffset(1.25f, 4, 2.0f), 2);
    EXPECT_EQ(CMoths::FrameOffset(2.6f, 4, 2.0f), 1);
    // One frame, or an animation of no length: no offset, no division by it.
    EXPECT_EQ(CMoths::FrameOffset(5.0f, 1, 2.0f), 0);
    EXPECT_EQ(CMoths::FrameOffset(5.0f, 4, 0.0f), 0);

    _TBTexture texture{};
    EXPECT_EQ(TextureTime(&texture), 0);
    EXPECT_EQ(TextureTime(nullptr), 0);
    int32_t durations[4] = {100, 150, 0, 250};
    texture.frames = 4;
    texture.frameDurations = durations;
    EXPECT_EQ(TextureTime(&texture), 500);
}

TEST_F(Moths, ANeverLoadedTextureLeavesThemMovingOnTheirSphereButUndrawn)
{
    CMoths* moths = Load({{"fMoths", 6}, {"fSwarmRadius", 40.0}, {"fMothSize", 3.0}});
    ASSERT_NE(moths, nullptr);
    EXPECT_EQ(moths->fPollingFlags & 0x98000000u, 0x90000000u);
    ASSERT_EQ(moths->m_count, 6);
    EXPECT_FLOAT_EQ(moths->fBoundingRadius, 43.0f);
    EXPECT_FLOAT_EQ(moths->fBounds.max[0], 43.0f);
    ASSERT_NE(moths->m_pVertexBuffer, nullptr);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(Length(moths->m_pMoths[i].offset), 40.0f, 1e-3f);
    const float before = moths->m_pMoths[0].offset[0];
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    for (int frame = 0; frame < 30; frame++) {
        moths->Update();
        for (int i = 0; i < 6; i++) {
            EXPECT_NEAR(Length(moths->m_pMoths[i].offset), 40.0f, 1e-3f);
            // Steering adds at most half a unit a component; a velocity past 2 is halved.
            EXPECT_LE(Length(moths->m_pMoths[i].velocity), 2.0f + 0.9f);
        }
    }
    EXPECT_NE(moths->m_pMoths[0].offset[0], before);
    EXPECT_EQ(moths->m_ready, 0);
    Scribble();
    moths->Render_Midground(nullptr);
    EXPECT_EQ(moths->m_batchCount, 0);
}

TEST_F(Moths, FourFramesOfNoLengthKeepTheirStartFramesAndOneFrameIsOneBatch)
{
    CMoths* moths = Load({{"fMoths", 8}});
    ASSERT_NE(moths, nullptr);
    // Four frames, all of no time: start frames 0, 0, 1, 1, 2, 2, 3, 3 and no offset.
    moths->MakeReady(nullptr, 4, 0.0f);
    CFSystem::deltaTSeconds = 0.5f;
    moths->Update();
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(moths->m_pMoths[i].startFrame, 4 * i / 8);
        EXPECT_EQ(moths->m_pMoths[i].frame, moths->m_pMoths[i].startFrame);
    }
    moths->Render_Midground(nullptr);
    EXPECT_EQ(moths->m_batchCount, 4);
    for (int b = 0; b < 4; b++) {
        EXPECT_EQ(moths->m_pBatches[b].frame, b);
        EXPECT_EQ(moths->m_pBatches[b].firstVertex, 8 * b);
        EXPECT_EQ(moths->m_pBatches[b].vertexCount, 8);
    }
    // A single frame: every moth on frame 0, one batch of them all.
    moths->MakeReady(nullptr, 1, 0.0f);
    moths->Update();
    moths->Render_Midground(nullptr);
    ASSERT_EQ(moths->m_batchCount, 1);
    EXPECT_EQ(moths->m_pBatches[0].frame, 0);
    EXPECT_EQ(moths->m_pBatches[0].vertexCount, 32);
    // Frames alternating between neighbours make more runs than frames: each has its record.
    moths->MakeReady(nullptr, 2, 0.0f);
    for (int i = 0; i < 8; i++)
        moths->m_pMoths[i].startFrame = i % 2;
    moths->Update();
    moths->Render_Midground(nullptr);
    EXPECT_EQ(moths->m_batchCount, 8);
}

}   // namespace
