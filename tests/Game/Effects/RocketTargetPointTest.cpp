// The ground marker: its squares at fix-up, the pop-up from nothing past
// full size, the turn, and a square of no size.
#include <gtest/gtest.h>

#include "Effects/CRocketTargetPoint.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilMaths.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct RocketTargetPoint : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CRocketTargetPoint", NodeFactory_CRocketTargetPoint);
    }
    CRocketTargetPoint* LoadMarker(const WsValues& values)
    {
        auto* marker = LoadNodes<CRocketTargetPoint>(
            {Record("Marker", "CRocketTargetPoint", "Rocket Target Point", values)});
        if (marker)
            marker->fEffectFlags |= FEFFECT_NOTIMEOUT;
        return marker;
    }
};

TEST_F(RocketTargetPoint, PopsUpFromNothingPastFullSizeAndTurns)
{
    CRocketTargetPoint* marker = LoadMarker({{"fSize1", 40.0}, {"fSize2", 75.0}, {"fSpin", 3.0}});
    ASSERT_NE(marker, nullptr);
    // The squares: side 2 x size about the origin, the inner one the texture's left half.
    EXPECT_NEAR(std::fabs(marker->m_decals[0][0].position[0]), 40.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(marker->m_decals[1][0].position[2]), 75.0f, 1e-3f);
    EXPECT_EQ(marker->m_decals[0][0].position[1], 0.0f);
    EXPECT_EQ(marker->m_decals[1][0].colour[3], 127);
    EXPECT_EQ(marker->m_position[1], 5.0f);   // raised off the ground
    marker->Reset();
    CFTransform* moving = marker->fNextTransform;
    EXPECT_EQ(moving->fScale[0], 0.0f);
    EXPECT_TRUE(moving->fFlags & FTRANSFORM_SCALED);
    float largest = 0.0f;
    for (int frame = 1; frame <= 18; frame++) {
        // The scale follows the time at the start of the update.
        const float t = marker->fEffectTimer;
        Step(marker, 1.0f / 60.0f);
        if (t <= 0.3f) {
            EXPECT_NEAR(moving->fScale[0], UtilGetSmoothedOvershoot(t / 0.3f, 1.5f), 1e-5f);
            largest = std::max(largest, moving->fScale[0]);
        }
    }
    EXPECT_GT(largest, 1.3f);
    Step(marker, 1.0f / 60.0f);
    EXPECT_FALSE(moving->fFlags & FTRANSFORM_SCALED);
    EXPECT_NEAR(marker->m_spinAngle, 3.0f * 19.0f / 60.0f, 1e-4f);
}

TEST_F(RocketTargetPoint, ASquareOfNoSizeIsLeftOut)
{
    CRocketTargetPoint* marker = LoadMarker({{"fSize1", 0.0}});
    ASSERT_NE(marker, nullptr);
    for (const _TBPrimVertex& vertex : marker->m_decals[0])
        EXPECT_EQ(vertex.position[0], 0.0f);
    marker->Render_Foreground(nullptr);   // draws only the outer square
}

}   // namespace
