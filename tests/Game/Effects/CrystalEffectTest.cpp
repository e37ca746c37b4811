// The crystal: its refraction tables against Snell's law, the double
// pyramid's corners and outward faces, the spin, and what the screen size
// decides: culling, the refraction's strength and the flat fill's colour.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CCrystalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct CrystalEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CCrystalEffect", NodeFactory_CCrystalEffect);
        CCrystalEffect::GlobalInit();
    }
    void TearDown() override
    {
        CCrystalEffect::GlobalShutdown();
        ParticleTest::TearDown();
    }
    CCrystalEffect* Load()
    {
        const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
        return LoadNodes<CCrystalEffect>({Record("Crystal", "CCrystalEffect", "CrystalEffect", {}, at)});
    }
};

TEST_F(CrystalEffect, TheTablesBendRaysBySnellsLawAndGrazingRaysLeaveAlongTheSurface)
{
    // Entry 108 of 128 into glass: c = 216 / 127 - 1 = 0.70079, s = 0.71337,
    // sin of the refracted ray s x 1.000293 / 1.51714 = 0.47034, its cos 0.88248.
    const SCrystalEffectRefraction& into = CCrystalEffect::ms_nearSideRefractionTable[108];
    EXPECT_NEAR(into.a, 0.63767f, 1e-4f);
    EXPECT_NEAR(into.b, 0.65933f, 1e-4f);
    // The ray d = (s, c, 0) at the normal (0, 1, 0) leaves as a unit ray at that angle.
    const float c = 216.0f / 127.0f - 1.0f, s = std::sqrt(1.0f - c * c);
    const float tangent = into.b * s, normal = into.b * (c + into.a);
    EXPECT_NEAR(tangent, 0.47034f, 1e-4f);
    EXPECT_NEAR(normal, 0.88248f, 1e-4f);
    EXPECT_NEAR(tangent * tangent + normal * normal, 1.0f, 1e-4f);
    // The table's ends: straight through, and the sentinel pair.
    EXPECT_EQ(CCrystalEffect::ms_nearSideRefractionTable[127].a, 0.0f);
    EXPECT_EQ(CCrystalEffect::ms_nearSideRefractionTable[127].b, 1.0f);
    EXPECT_EQ(CCrystalEffect::ms_nearSideRefractionTable[0].a, 3.4028235e38f);
    EXPECT_EQ(CCrystalEffect::ms_farSideRefractionTable[0].b, 3.4028235e38f);
    // Out of the glass past the critical angle (entry 400 of 512: c = 0.56556,
    // s = 0.82471, s x 1.51671 above 1) the ray leaves along the surface: (-c, 1 / s).
    const SCrystalEffectRefraction& out = CCrystalEffect::ms_farSideRefractionTable[400];
    EXPECT_NEAR(out.a, -0.56556f, 1e-4f);
    EXPECT_NEAR(out.b, 1.21255f, 1e-4f);
}

TEST_F(CrystalEffect, TheDoublePyramidHasItsGirdleLowAndEveryFaceFacingOut)
{
    // The class's guide cylinder: radius 55, height 150.
    EXPECT_FLOAT_EQ(CCrystalEffect::ms_points[0][1], 75.0f);
    EXPECT_FLOAT_EQ(CCrystalEffect::ms_points[5][1], -75.0f);
    EXPECT_NEAR(CCrystalEffect::ms_points[2][1], 22.5f, 1e-4f);
    EXPECT_FLOAT_EQ(CCrystalEffect::ms_points[2][2], 55.0f);
    // Face 0 (0, 1, 2): (55, 52.5, 0) x (0, 52.5, -55) = (-2887.5, 3025, 2887.5), of length 5081.92.
    const SCrystalFace& face0 = CCrystalEffect::ms_faces[0];
    EXPECT_NEAR(face0.normal[0], -0.56819f, 1e-4f);
    EXPECT_NEAR(face0.normal[1], 0.59525f, 1e-4f);
    EXPECT_NEAR(face0.normal[2], 0.56819f, 1e-4f);
    for (int k = 0; k < CRYSTAL_FACES; k++) {
        const SCrystalFace& face = CCrystalEffect::ms_faces[k];
        EXPECT_EQ(face.firstVertex, 3 * (7 - k));
        float outward = 0.0f;
        for (int axis = 0; axis < 3; axis++) {
            outward += face.normal[axis] * face.centroid[axis];
            EXPECT_EQ(face.inward[axis], -face.normal[axis]);
        }
        EXPECT_GT(outward, 0.0f) << k;
    }
}

TEST_F(CrystalEffect, ItSpinsAboutTheVerticalAtItsRateAndStaysWithinATurn)
{
    CCrystalEffect* crystal = Load();
    ASSERT_NE(crystal, nullptr);
    crystal->fEffectFlags |= FEFFECT_NOTIMEOUT;
    EXPECT_FLOAT_EQ(crystal->fBoundingRadius, 75.0f);
    EXPECT_FLOAT_EQ(crystal->fBounds.max[0], 55.0f);
    crystal->m_spin = 6.0f;
    Step(crystal, 0.5f);
    EXPECT_NEAR(crystal->m_spin, 6.6f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(crystal->m_matrix[0][0], std::cos(crystal->m_spin), 1e-6f);
    EXPECT_NEAR(crystal->m_matrix[0][2], -std::sin(crystal->m_spin), 1e-6f);
    EXPECT_NEAR(crystal->m_matrix[2][0], std::sin(crystal->m_spin), 1e-6f);
    EXPECT_FLOAT_EQ(crystal->m_matrix[3][2], 1000.0f);
}

TEST_F(CrystalEffect, TheScreenSizeCullsFadesInTheRefractionAndFallsBackToAFlatFill)
{
    CCrystalEffect* crystal = Load();
    ASSERT_NE(crystal, nullptr);
    struct Case {
        float size;
        int blend;
        bool translucent;
    };
    const Case cases[] = {
        {0.0254087f, 128, true},   // half-way between the cull and full sizes
        {0.035f, 256, true},
        {0.05f, 256, false},
    };
    for (const Case& c : cases) {
        crystal->m_screenSize = c.size;
        crystal->Render_Foreground(nullptr);
        EXPECT_NEAR(CCrystalEffect::ms_renderData.blend, c.blend, 1) << c.size;
        EXPECT_EQ(bool(crystal->m_translucent), c.translucent) << c.size;
    }
    // The flat fill of the default colours at full blend: 15 % of white is
    // 255 x 9831 >> 16 = 38, alpha 256 x 230 >> 9 = 115; faces turned away are clear.
    crystal->m_screenSize = 0.035f;
    crystal->Render_Foreground(nullptr);
    crystal->DrawTranslucency(&CCrystalEffect::ms_renderData);
    int front = 0;
    for (int k = 0; k < CRYSTAL_FACES; k++) {
        const _TBPrimVertex& vertex = CCrystalEffect::ms_drawVerts[CCrystalEffect::ms_faces[k].firstVertex];
        if (CCrystalEffect::ms_renderData.faces[k].front) {
            front++;
            EXPECT_EQ(vertex.colour[0], 38);
            EXPECT_EQ(vertex.colour[3], 115);
        } else {
            EXPECT_EQ(vertex.colour[3], 0);
        }
    }
    // Seen from the side, four of the eight faces turn to the eye at most.
    EXPECT_GE(front, 1);
    EXPECT_LE(front, 4);

    // Far off, its size falls below the cull size: not visible, whatever the frustum.
    crystal->fTransform->fPosition[2] = 1.0e6f;
    EXPECT_EQ(crystal->TestVisibility(nullptr, nullptr), 0);
    EXPECT_LT(crystal->m_screenSize, CRYSTAL_CULL_SIZE);
}

}   // namespace
