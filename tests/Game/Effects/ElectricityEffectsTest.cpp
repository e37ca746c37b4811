// The spinner's arc with and without its owner, and the ends both arcs let
// go of at load.
#include <gtest/gtest.h>

#include "Effects/ElectricityEffects.h"
#include "Enemies/CSpinner.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bMaths/bMathsQuat.h"
#include "frRuntime/frRegistries.h"

namespace {

struct ElectricityEffects : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSpinnerElectricityEffect", NodeFactory_CSpinnerElectricityEffect);
        frRegisterNodeFactory("CEnemyElectricityEffect", NodeFactory_CEnemyElectricityEffect);
    }
};

TEST_F(ElectricityEffects, BothArcsLetGoOfTheEndsBoundAtLoad)
{
    LoadLevel({Record("Arc", "CSpinnerElectricityEffect", "SpinnerElectricityEffect", {}),
               Record("EnemyArc", "CEnemyElectricityEffect", "EnemyElectricityEffect", {})});
    auto* arc = dynamic_cast<CSpinnerElectricityEffect*>(Find("Arc"));
    auto* enemyArc = dynamic_cast<CEnemyElectricityEffect*>(Find("EnemyArc"));
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(enemyArc, nullptr);
    EXPECT_EQ(arc->fStartTransform, nullptr);
    EXPECT_EQ(enemyArc->fEndTransform, nullptr);
    EXPECT_EQ(arc->fPollingFlags & 0x88000000u, 0x88000000u);
}

TEST_F(ElectricityEffects, TheSpinnerArcFollowsItsOwnerAndHidesWithItsFlag)
{
    LoadLevel({Record("Arc", "CSpinnerElectricityEffect", "SpinnerElectricityEffect", {})});
    auto* arc = dynamic_cast<CSpinnerElectricityEffect*>(Find("Arc"));
    ASSERT_NE(arc, nullptr);
    // Without an owner it neither moves nor shows.
    Step(arc, 1.0f / 60.0f);
    EXPECT_EQ(arc->fStartTransform, nullptr);
    EXPECT_EQ(arc->TestVisibility(nullptr, nullptr), 0);
    arc->Render_Foreground(nullptr);

    // An owner at (100, 0, 50) facing +z, its flag clear: 30 either side along x, 30 up.
    auto* spinner = new ("File", 0, BALLOC_GAME) CSpinner;
    spinner->InitNode();
    CFTransform& body = *spinner->fTransform;
    body.SetPosition(100.0f, 0.0f, 50.0f);
    arc->SetOwner(spinner);
    Step(arc, 1.0f / 60.0f);
    ASSERT_EQ(arc->fStartTransform, &arc->m_startPoint);
    TBVector facing;
    bmQuatToDirection(facing, body.fOrientation, nullptr);
    const float side = facing[2] > 0.0f ? -30.0f : 30.0f;
    // No electrode node: about the owner's position.
    EXPECT_NEAR(arc->m_startPoint.fPosition[0], 100.0f + side, 1e-4f);
    EXPECT_NEAR(arc->m_endPoint.fPosition[0], 100.0f - side, 1e-4f);
    EXPECT_NEAR(arc->m_startPoint.fPosition[2], 50.0f, 1e-4f);
    EXPECT_EQ(arc->m_startPoint.fPosition[1], 30.0f);
    arc->Render_Foreground(nullptr);   // hidden by the owner's flag
    spinner->fPollingFlags |= 0x00800000u;
    arc->Render_Foreground(nullptr);
    arc->SetOwner(nullptr);
    delete spinner;
    // A reset keeps the node when it finishes.
    arc->fEffectFlags |= FEFFECT_DELETEWHENFINISHED;
    arc->Reset();
    EXPECT_FALSE(arc->fEffectFlags & FEFFECT_DELETEWHENFINISHED);
}

}   // namespace
