// The smoke: the corner colours of a puff mixed by hand, the fade with the
// projected size, the class's colours halved in the node only (two smokes
// on one class, and a manager's copy), its emission at any distance, its
// bounds, and the centre that settles once the puffs stop spreading.
#include <gtest/gtest.h>

#include <cfloat>

#include "Effects/CSmokeEffect.h"
#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct SmokeEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSmokeEffect", NodeFactory_CSmokeEffect);
        bHoldRand = 2024;
    }
};

TEST_F(SmokeEffect, ACornerLeansToTheFirstColourAtTheTopAndTheSecondAtTheBottom)
{
    // Weight 16384 (half): the lean is ± height / (size x 0.7071) x 16384.
    // At angle 0 the corners are right (height 0), up (+size), down (-size) and left (0).
    _TBPrimVertex v[4];
    EXPECT_EQ(SmokeEffect_UtilPlotFlatSprite3D(std::vector<float>{0, 0, 500, 1}.data(), 10.0f, 0.0f, 0, 0, 200, 100,
                                               40, 255, 100, 50, 20, 55, 16384, v, nullptr),
              1);
    // Right: (200 x 16384 + 100 x 16384) >> 15 = 150; up: 16384 + 23170 clamped to 32768, the
    // first colour; down: clamped to 0, the second.
    EXPECT_EQ(int(v[0].colour[0]), 150);
    EXPECT_EQ(int(v[0].colour[3]), 155);
    EXPECT_EQ(int(v[1].colour[0]), 200);
    EXPECT_EQ(int(v[1].colour[2]), 40);
    EXPECT_EQ(int(v[2].colour[0]), 100);
    EXPECT_EQ(int(v[2].colour[1]), 50);
    EXPECT_EQ(int(v[3].colour[1]), 75);
    // The corners lie along the camera's right and up axes, size from the centre.
    const float* right = EffectCameraAxis(0);
    const float* up = EffectCameraAxis(1);
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(v[0].position[axis], (axis == 2 ? 500.0f : 0.0f) + right[axis] * 10.0f, 1e-4f);
        EXPECT_NEAR(v[1].position[axis], (axis == 2 ? 500.0f : 0.0f) + up[axis] * 10.0f, 1e-4f);
    }
    // Flipped in u: right (1, 1) becomes (0, 1).
    EXPECT_EQ(v[0].u, 1.0f);
    SmokeEffect_UtilPlotFlatSprite3D(std::vector<float>{0, 0, 500, 1}.data(), 10.0f, 0.0f, 1, 0, 200, 100, 40, 255,
                                     100, 50, 20, 55, 16384, v, nullptr);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 1.0f);
}

TEST_F(SmokeEffect, ItFadesInWithItsProjectedSize)
{
    CSmokeEffect* smoke = LoadNodes<CSmokeEffect>({Record("Smoke", "CSmokeEffect", "SmokeEffect", {})});
    ASSERT_NE(smoke, nullptr);
    const struct {
        float size;
        int32_t fade;
    } cases[] = {{0.15f, 32768}, {0.1f, 0}, {0.125f, 16384}, {0.2f, 65536}, {3.0f, 65536}};
    for (const auto& c : cases) {
        smoke->m_projectedSize = c.size;
        EXPECT_NEAR(smoke->OverallFade(), c.fade, 2) << c.size;
    }
}

TEST_F(SmokeEffect, TheColoursAreHalvedInTheNodeOnlyAndItIsEmittedAtAnyDistance)
{
    const WsValues values = {{"fStartColour", {200, 100, 50, 255}}, {"fEndColour", {20, 30, 41, 9}}};
    WsNodeRecord first = Record("SmokeA", "CSmokeEffect", "SmokeEffect", values);
    first.entityClass->kind = 2;   // one shared class for both
    WsNodeRecord second = Record("SmokeB", "CSmokeEffect", "SmokeEffect", values);
    second.entityClass->kind = 2;
    LoadLevel({first, second});
    auto* a = dynamic_cast<CSmokeEffect*>(Find("SmokeA"));
    auto* b = dynamic_cast<CSmokeEffect*>(Find("SmokeB"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (CSmokeEffect* smoke : {a, b}) {
        EXPECT_EQ(int(smoke->m_startColour[0]), 100);
        EXPECT_EQ(int(smoke->m_startColour[3]), 127);
        EXPECT_EQ(int(smoke->m_endColour[2]), 20);
        const CECDefaultParticleSystem* s = smoke->fSettings();
        EXPECT_EQ(int(s->fStartColour[0]), 200) << "the class is never written";
        EXPECT_EQ(s->fFullRateDistance, 3.4028235e38f);
        EXPECT_EQ(s->fZeroRateDistance, 3.4028235e38f);
        EXPECT_EQ(smoke->fDrawDistance, 0.0f);
    }
    // A copy started through the effect manager halves the same class once.
    CFWorldNodeEffect* copy = manager->StartEffect(a, nullptr, nullptr, nullptr, LevelSector());
    ASSERT_NE(copy, nullptr);
    auto* smokeCopy = dynamic_cast<CSmokeEffect*>(copy);
    ASSERT_NE(smokeCopy, nullptr);
    smokeCopy->Render_Foreground(nullptr);
    EXPECT_EQ(int(smokeCopy->m_startColour[0]), 100);
    EXPECT_EQ(int(a->fSettings()->fStartColour[0]), 200);
    manager->StopEffect(copy);
}

TEST_F(SmokeEffect, TheBoundsHoldThePuffsReachAndTheCentreSettles)
{
    // h = ((100 + 20) x (2 + 1) + 50) x 0.5 = 205.
    CSmokeEffect* smoke = LoadNodes<CSmokeEffect>(
        {Record("Smoke", "CSmokeEffect", "SmokeEffect", {{"fEmitInterval", 100.0}, {"fGravityOn", 0}})});
    ASSERT_NE(smoke, nullptr);
    EXPECT_FLOAT_EQ(smoke->fBoundingRadius, 205.0f);
    EXPECT_FLOAT_EQ(smoke->fBounds.max[1], 205.0f);
    EXPECT_FLOAT_EQ(smoke->fBounds.min[0], -205.0f);
    // Two puffs 300 from the old centre each way: the radius grows to 300, unsettled.
    Place(smoke, 0, {300, 0, 0}, 10.0f, 1.0f, 2.0f);
    Place(smoke, 1, {-300, 0, 0}, 10.0f, 1.0f, 2.0f);
    smoke->Render_Foreground(nullptr);
    EXPECT_NEAR(smoke->fBoundingRadius, 300.0f, 1e-3f);
    EXPECT_EQ(smoke->m_settled, 0);
    EXPECT_NEAR(smoke->m_smokeCentre[0], 0.0f, 1e-3f);
    smoke->Render_Foreground(nullptr);
    EXPECT_EQ(smoke->m_settled, 1) << "the sphere stopped growing";
    smoke->Reset();
    EXPECT_EQ(smoke->m_settled, 0);
    EXPECT_EQ(smoke->m_projectedSize, 0.0f);
}

}   // namespace
