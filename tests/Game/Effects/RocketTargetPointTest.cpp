// The ground marker: its squares at fix-up, the pop-up from nothing past
// full size, the turn, and a square of no size.
#include <gtest/gtest.h>

#include "Effects/CRocketTargetPoint.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilMaths.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsScalar.h"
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

namespace {

// The marker at full size before it turns, 600 ahead of the camera and
// turned to face it, untextured, against black. Within 2 of the stored
// picture. The camera's 70 degrees across 512 pixels put 256 / tan 35° =
// 365.6 pixels to a unit of x / z: the inner square (40) reaches 24.4
// pixels from the middle, the outer (75) 45.7. Untextured, a square is its
// vertex grey 127 at the doubled alpha 254 / 255 over black: 127 within 2.
TEST_F(RocketTargetPoint, PictureOfTheTwoSquares)
{
    CRocketTargetPoint* marker = LoadMarker({{"fSize1", 40.0}, {"fSize2", 75.0}, {"fSpin", 3.0}});
    ASSERT_NE(marker, nullptr);
    // Past its pop-up: at full size.
    Step(marker, 0.35f);
    Step(marker, 1.0f / 60.0f);
    EXPECT_FALSE(marker->fNextTransform->fFlags & FTRANSFORM_SCALED);
    for (CFTransform* transform : {marker->fTransform, marker->fNextTransform}) {
        transform->SetPosition(0.0f, 0.0f, 600.0f);
        transform->SetScale(1.0f, 1.0f, 1.0f);
        transform->SetOrientation_XYZ(BM_PI / 2.0f, 0.0f, 0.0f);
        transform->fFlags |= FTRANSFORM_ORIENTED;
    }
    marker->m_spinAngle = 0.0f;
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    marker->Render_Foreground(nullptr);
    bCheckPicture("effects/marker_squares.png", 2);
    const struct {
        int dx, dy;   // from the middle of the screen
        int grey;
    } pixels[] = {
        {10, -10, 127},   // both squares
        {35, 20, 127},    // the outer square alone
        {-43, 43, 127},   // near the outer square's corner
        {52, 0, 0},       // beyond both
        {-50, 0, 0},
    };
    for (const auto& p : pixels) {
        uint8_t pixel[4];
        plGXReadEFB(256 + p.dx, 224 + p.dy, 1, 1, pixel);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(pixel[channel], p.grey, 2) << p.dx << ", " << p.dy;
    }
}

}   // namespace
