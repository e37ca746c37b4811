// The aurora: the curtains' shares of the vertex budget (odd shares rounded
// down, one curtain without stitches, too small a share making none), the
// turn and scrolls, no aurora when looking steeply down, the envelope, and
// the first columns of a curtain and the stitches worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CAuroraEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct Aurora : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CAuroraEffect", NodeFactory_CAuroraEffect);
        CAuroraEffect::GlobalInit();
    }
    CAuroraEffect* Load(const WsValues& values = {})
    {
        return LoadNodes<CAuroraEffect>({Record("Aurora", "CAuroraEffect", "AuroraEffect", values)});
    }
    // Turns the camera about x by the angle; its forward y.
    float Tilt(float angle)
    {
        const float q[4] = {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
        CFTransform* t = camera->fTransform;
        std::copy(q, q + 4, t->fOrientation);
        float forward[4];
        t->GetForwardVector(forward);
        return forward[1];
    }
};

TEST_F(Aurora, TheBudgetIsSharedEvenlyAmongTheCurtains)
{
    const struct {
        int curtains, budget;
        int share, stitches, total;
    } cases[] = {
        {3, 200, 64, 4, 196},    // the defaults: 196 of 200
        {3, 201, 64, 4, 196},    // 197 / 3 = 65, rounded down to even
        {2, 100, 48, 2, 98},     // 49 rounded down
        {1, 200, 200, 0, 200},   // one curtain: no stitches
        {4, 20, 0, 0, 0},        // 14 / 4 = 3, below four vertices: none
        {0, 200, 0, 0, 0},       // no curtains
        {-2, 200, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curtains * 1000 + c.budget);
        CAuroraEffect* aurora = Load({{"fBands", c.curtains}, {"fVertexBudget", c.budget}});
        ASSERT_NE(aurora, nullptr);
        EXPECT_EQ(aurora->fEffectFlags & FEFFECT_LINGER, FEFFECT_LINGER);
        EXPECT_EQ(aurora->m_verticesPerCurtain, c.share);
        EXPECT_EQ(aurora->m_stitchCount, c.stitches);
        EXPECT_EQ(aurora->m_vertexTotal, c.total);
        EXPECT_EQ(aurora->m_pVertices == nullptr, c.total == 0);
        if (c.total > 0) {
            const CAuroraEffect::SCurtain& last = aurora->m_pCurtains[c.curtains - 1];
            EXPECT_EQ(last.firstVertex + c.share, c.total);
            EXPECT_FLOAT_EQ(last.azimuth, float(c.curtains - 1) * 6.2831855f / float(c.curtains));
            EXPECT_FLOAT_EQ(last.colourU, float(c.curtains - 1) / float(c.curtains));
        }
        // Nothing to draw or update is no fault.
        aurora->TestVisibility(nullptr, nullptr);
        aurora->Update();
        aurora->Render_Background(nullptr);
        level->Free();
    }
}

TEST_F(Aurora, LookingSteeplyDownShowsNoAuroraAndTheCurtainsNearTheHeadingShow)
{
    CAuroraEffect* aurora = Load();
    ASSERT_NE(aurora, nullptr);
    float up = Tilt(1.2f), down = Tilt(-1.2f);
    const float steep = up < down ? 1.2f : -1.2f;
    ASSERT_LT(std::min(up, down), -0.5f);
    Tilt(steep);
    EXPECT_EQ(aurora->TestVisibility(nullptr, nullptr), 0);
    // Level, heading along +z (atan2 0): curtain centres at 2pi/3 x 0.3 -
    // azimuth, within 2pi/3 x 0.8 = 1.676: curtain 0 (0.628 away) and curtain
    // 2 (0.628 - 4.189 + 2pi: 2.723 away, no), curtain 1 (1.466 away) show.
    Tilt(0.0f);
    EXPECT_EQ(aurora->TestVisibility(nullptr, nullptr), 1);
    EXPECT_EQ(aurora->m_pCurtains[0].visible, 1);
    EXPECT_EQ(aurora->m_pCurtains[1].visible, 1);
    EXPECT_EQ(aurora->m_pCurtains[2].visible, 0);
}

TEST_F(Aurora, TheRingTurnsAndTheVisibleCurtainsScrollAtTheTimeScale)
{
    CAuroraEffect* aurora = Load();
    ASSERT_NE(aurora, nullptr);
    aurora->m_pCurtains[0].visible = 1;
    aurora->m_pCurtains[1].visible = 0;
    CFSystem::deltaTSeconds = 1.0f;
    aurora->Update();
    // a = 0.44: drift -0.0088, colour u + 0.022, v + 0.011, mask u + 0.0176,
    // swell - 0.2376, noise + 0.066.
    EXPECT_FLOAT_EQ(CAuroraEffect::ms_adjustedDeltaTSeconds, 0.44f);
    EXPECT_FLOAT_EQ(aurora->m_drift, -0.0088f);
    EXPECT_FLOAT_EQ(aurora->m_ringMatrix[0][0], std::cos(-0.0088f));
    EXPECT_FLOAT_EQ(aurora->m_ringMatrix[2][0], std::sin(-0.0088f));
    const CAuroraEffect::SCurtain& seen = aurora->m_pCurtains[0];
    EXPECT_FLOAT_EQ(seen.colourU, 0.022f);
    EXPECT_FLOAT_EQ(seen.colourV, 0.011f);
    EXPECT_FLOAT_EQ(seen.maskU, 0.0176f);
    EXPECT_FLOAT_EQ(seen.swellPhase, -0.2376f);
    EXPECT_FLOAT_EQ(seen.noisePosition, 0.066f);
    const CAuroraEffect::SCurtain& hidden = aurora->m_pCurtains[1];
    EXPECT_FLOAT_EQ(hidden.colourU, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(hidden.noisePosition, 100.23649f);
}

TEST_F(Aurora, TheEnvelopeAndACurtainsFirstColumnsWorkedByHand)
{
    const float t[] = {0.0f, 0.1f, 0.2f, 0.5f, 0.9f, 1.0f};
    const float e[] = {0.0f, 0.275f, 0.55f, 0.55f, 0.275f, 0.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(CAuroraEffect::Envelope(t[i]), e[i], 1e-5f) << t[i];

    CAuroraEffect* aurora = Load();
    ASSERT_NE(aurora, nullptr);
    for (int i = 0; i < 3; i++)
        aurora->m_pCurtains[i].visible = 1;
    aurora->Render_Background(nullptr);
    const _TBPrimVertex* v = aurora->m_pVertices;
    // Curtain 0, column 0: azimuth 0, radius 180; the noise at 0 is 0 and
    // the swell sin 0: top 320, bottom 320 - 210; no alpha at the end.
    EXPECT_FLOAT_EQ(v[0].position[0], 180.0f);
    EXPECT_FLOAT_EQ(v[0].position[2], 0.0f);
    EXPECT_FLOAT_EQ(v[0].position[1], 320.0f);
    EXPECT_FLOAT_EQ(v[1].position[1], 110.0f);
    EXPECT_EQ(v[0].colour[3], 0);
    EXPECT_EQ(v[0].colour[0], 127);
    // Column 1: 32 columns, so azimuth (2pi / 3) / 32, radius 180 + 120 / 32.
    const float azimuth = 6.2831855f / 3.0f / 32.0f;
    EXPECT_NEAR(v[2].position[0], std::cos(azimuth) * 183.75f, 1e-3f);
    EXPECT_NEAR(v[2].position[2], std::sin(azimuth) * 183.75f, 1e-3f);
    // The colour pass's mapping: u + 3.8226302 / 32, v - 0.19 / 32, 0.035 deeper below.
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_NEAR(v[2].u, 3.8226302f / 32.0f, 1e-6f);
    EXPECT_NEAR(v[2].v, -0.19f / 32.0f, 1e-6f);
    EXPECT_NEAR(v[3].v - v[2].v, 0.035f, 1e-6f);
    // The stitches join curtain 0's last vertex to curtain 1's first.
    const int first = aurora->m_pCurtains[1].firstVertex;
    ASSERT_EQ(first, 66);
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(v[first - 2].position[axis], v[first - 3].position[axis]);
        EXPECT_EQ(v[first - 1].position[axis], v[first].position[axis]);
    }
    // Curtain 1 starts a third of the way round, its scrolls a third in.
    EXPECT_NEAR(v[first].position[0], std::cos(6.2831855f / 3.0f) * 180.0f, 1e-3f);
    EXPECT_NEAR(v[first].u, 1.0f / 3.0f, 1e-6f);
}

}   // namespace
