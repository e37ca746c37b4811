// The flare glow's shared square mesh worked by hand (its strip with the
// degenerate joins, the clamped colour and the first layer's alpha), a
// grid without cells, and the layers' pulse timers and spins.
#include <gtest/gtest.h>

#include <cstring>

#include "Effects/CFlareGlowEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct FlareGlow : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CFlareGlowEffect", NodeFactory_CFlareGlowEffect);
    }
    CFlareGlowEffect* LoadGlow(const WsValues& values)
    {
        return LoadNodes<CFlareGlowEffect>({Record("Glow", "CFlareGlowEffect", "GlowEffect", values)});
    }
};

TEST_F(FlareGlow, TheMeshIsOneStripWithDegenerateJoins)
{
    const struct {
        int columns, rows, count;
    } cases[] = {{1, 1, 7}, {3, 2, 21}, {0, 2, 0}, {2, 0, 0}};
    for (const auto& c : cases) {
        level->Free();
        CFlareGlowEffect* glow = LoadGlow({{"fMeshColumns", c.columns},
                                           {"fMeshRows", c.rows},
                                           {"fRed", 300},
                                           {"fGreen", 20},
                                           {"fBlue", 30},
                                           {"fAlpha1", 90},
                                           {"fAlpha2", 10}});
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->m_vertexCount, c.count) << c.columns << " x " << c.rows;
        EXPECT_EQ(glow->m_alpha[1], 90) << "both layers show the first alpha";
        EXPECT_EQ(glow->m_pGridPoints, nullptr) << "the scratch arrays are freed";
        glow->Render_Foreground(nullptr);
        if (c.count == 0) {
            EXPECT_EQ(glow->m_pVerts, nullptr);
            continue;
        }
        const _TBPrimVertex* v = glow->m_pVerts;
        // A leading copy of the top-left point, then the pairs across the first row.
        EXPECT_EQ(v[0].position[0], -0.5f);
        EXPECT_EQ(v[0].position[1], 0.5f);
        EXPECT_EQ(v[1].position[0], -0.5f);
        EXPECT_EQ(v[2].position[1], 0.5f - 1.0f / float(c.rows)) << "the point below";
        EXPECT_FLOAT_EQ(v[2].v, 1.0f / float(c.rows));
        EXPECT_FLOAT_EQ(v[3].u, 1.0f / float(c.columns));
        EXPECT_EQ(v[3].colour[0], 255) << "300 taken within 0 to 255";
        EXPECT_EQ(v[3].colour[2], 30);
        EXPECT_EQ(v[3].colour[3], 90);
        // The row ends with its last vertex twice, then the next row's first.
        const int rowEnd = 1 + 2 * (c.columns + 1);
        EXPECT_EQ(std::memcmp(&v[rowEnd], &v[rowEnd - 1], sizeof(_TBPrimVertex)), 0);
        EXPECT_EQ(v[rowEnd + 1].position[0], -0.5f);
        EXPECT_EQ(v[rowEnd + 1].position[1], 0.5f - 1.0f / float(c.rows));
    }
}

TEST_F(FlareGlow, PulseTimersWrapAtTheirPeriodAndAnglesGrowPerUpdate)
{
    CFlareGlowEffect* glow = LoadGlow({{"fPulsePeriod1", 0.5}, {"fSpin1", 0.1}, {"fSpin2", 0.2}});
    ASSERT_NE(glow, nullptr);
    CFSystem::deltaTSeconds = 0.2f;
    for (int i = 0; i < 3; i++)
        glow->Update();
    EXPECT_NEAR(glow->m_pulseTimer[0], 0.1f, 1e-6f) << "0.6 wrapped by 0.5";
    EXPECT_NEAR(glow->m_angle[0], 0.3f, 1e-6f);
    EXPECT_NEAR(glow->m_angle[1], 0.6f, 1e-6f);
    // A period of 0 takes nothing off: the layer holds at amplitude x pi.
    EXPECT_NEAR(glow->m_pulseTimer[1], 0.6f, 1e-6f);
}

}   // namespace
