// The lens flare: the wash and elements with the light at the screen's
// centre worked by hand, nothing behind the camera, off screen or behind an
// occluding body, the elements shrinking towards three quarters and fading
// at the edge, colours and alphas kept in range, and the light node that
// links a flare driving its intensity and occluder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CLensFlareEffect.h"
#include "Effects/GlowLink.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bView.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptRooms.h"

namespace {

struct LensFlare : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CLensFlareEffect", NodeFactory_CLensFlareEffect);
    }
    CLensFlareEffect* Flare(const float* at, const WsValues& values = {})
    {
        return LoadNodes<CLensFlareEffect>({Record("Flare", "CLensFlareEffect", "LensFlare Effect", values, at)});
    }
    // The vertex list marked, so that a draw that does not happen shows.
    static void Mark(CLensFlareEffect* flare)
    {
        for (int i = 0; i < 68; i++)
            flare->m_pVertices[i].position[2] = -5.0f;
    }
    static bool Drawn(const CLensFlareEffect* flare, int quad) { return flare->m_pVertices[4 * quad].position[2] != -5.0f; }
    // The light's place on screen, from the centre, y up.
    static void OnScreen(const float* at, float* x, float* y)
    {
        float point[4] = {at[0], at[1], at[2], 1.0f}, out[4];
        int andCodes = 0, orCodes = 0;
        bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
        bdSetIdentityObjectMatrix();
        bdProjectClipVertices(out, point, 1, &andCodes, &orCodes);
        bdPopProjectionMode();
        *x = out[0];
        *y = out[1];
    }
};

TEST_F(LensFlare, AtTheScreensCentreTheWashIsAtItsStrongestAndEveryElementSitsThere)
{
    const float ahead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    CLensFlareEffect* flare = Flare(ahead, {{"fGlareRed", 100}, {"fGlareGreen", 127}, {"fGlareBlue", 10}});
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(flare->m_pVertices, nullptr);
    EXPECT_EQ(flare->fPollingFlags & 0x88000000u, 0x88000000u);
    EXPECT_EQ(flare->m_intensity, 0.4f);
    EXPECT_EQ(flare->m_elementCount, 16);
    EXPECT_EQ(flare->m_pOccluder, nullptr);
    Mark(flare);
    flare->Render_Foreground(nullptr);
    // 0.4 x the wash colour: 40, 50.8 and 4, alpha 0.4 x 127; over the whole screen.
    const _TBPrimVertex* wash = flare->m_pVertices;
    EXPECT_EQ(wash[0].colour[0], 40);
    EXPECT_EQ(wash[0].colour[1], 50);
    EXPECT_EQ(wash[0].colour[2], 4);
    EXPECT_EQ(wash[0].colour[3], 50);
    EXPECT_FLOAT_EQ(wash[0].position[0], -bViewInfo.viewportHalfWidth);
    EXPECT_FLOAT_EQ(wash[3].position[1], bViewInfo.viewportHalfHeight);
    EXPECT_FLOAT_EQ(wash[0].position[2], 0.9f);
    // Element 2 (size 2.0, alpha 64) and 15 (size 1.0): centred, 70 x size
    // each way, alpha 0.4 x 64 = 25.6.
    for (const auto& [index, size] : {std::pair{2, 2.0f}, std::pair{15, 1.0f}}) {
        const _TBPrimVertex* quad = flare->m_pVertices + 4 + 4 * index;
        EXPECT_NEAR(quad[0].position[0], -70.0f * size, 1e-3f) << index;
        EXPECT_NEAR(quad[3].position[0], 70.0f * size, 1e-3f) << index;
        EXPECT_NEAR(quad[0].position[1] + quad[3].position[1], 0.0f, 1e-3f) << index;
        EXPECT_EQ(quad[0].colour[3], 25) << index;
        EXPECT_EQ(quad[0].colour[0], 127) << index;
        EXPECT_EQ(quad[3].u, 1.0f);
        EXPECT_EQ(quad[1].v, 1.0f);
    }
}

TEST_F(LensFlare, ALightBehindTheCameraOrOffScreenShowsNothing)
{
    const float places[][4] = {{0.0f, 0.0f, -1000.0f, 1.0f}, {100000.0f, 0.0f, 1000.0f, 1.0f}};
    for (const float* at : places) {
        CLensFlareEffect* flare = Flare(at);
        ASSERT_NE(flare, nullptr);
        Mark(flare);
        flare->Render_Foreground(nullptr);
        for (int quad = 0; quad < 17; quad++)
            EXPECT_FALSE(Drawn(flare, quad)) << quad;
        level->Free();
    }
}

TEST_F(LensFlare, AnOccludedLightShowsNothingAndTheLinkedLightDrivesTheFlare)
{
    const float ahead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    WsLight light;
    light.node.node.transform = WsPlacement{};
    light.node.node.transform->position[2] = 1000.0f;
    WsTokens data;
    wsLight(&data, light);
    WsNodeRecord lamp = NodeRecord("dynamic_light", "Lamp", data);
    lamp.entityClass = ClassRecord("Specular Light", {{"fLight", "Flare"}});
    LoadLevel({Record("Flare", "CLensFlareEffect", "LensFlare Effect", {}, ahead), lamp});
    auto* flare = dynamic_cast<CLensFlareEffect*>(Find("Flare"));
    auto* light0 = dynamic_cast<CWorldNodeLight*>(Find("Lamp"));
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(light0, nullptr);
    ASSERT_EQ(light0->m_pLinkedNode, flare);

    // Straight ahead the light gives full intensity; 45 degrees off, none,
    // and a flare of no intensity draws nothing.
    light0->Update();
    EXPECT_FLOAT_EQ(flare->m_intensity, 1.0f);
    Mark(flare);
    flare->Render_Foreground(nullptr);
    EXPECT_TRUE(Drawn(flare, 0));
    EXPECT_EQ(flare->m_pVertices[0].colour[3], 127);
    for (CFTransform* transform : {light0->fTransform, light0->fNextTransform})
        transform->SetPosition(1000.0f, 0.0f, 1000.0f);
    light0->Update();
    EXPECT_NEAR(flare->m_intensity, 0.0f, 1e-5f);
    flare->m_intensity = 0.0f;
    Mark(flare);
    flare->Render_Foreground(nullptr);
    EXPECT_FALSE(Drawn(flare, 0));

    // A wall halfway hides the flare; another kind of node ignores the link.
    flare->m_intensity = 1.0f;
    for (CFTransform* transform : {flare->fTransform, flare->fNextTransform})
        transform->SetPosition(0.0f, 0.0f, 1000.0f);
    _TBSimulation* simulation = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 20, nullptr, -1, 16);
    ASSERT_NE(simulation, nullptr);
    _TBCollisionPlane wall = {{0.0f, 0.0f, 1.0f}, 500.0f};
    _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_PLANE, &wall, 0.0f, nullptr, 0);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, origin, nullptr, 0, 0, nullptr);
    bcSimulationAddBody(simulation, body, nullptr, nullptr);
    float from[4] = {0.0f, 0.0f, 1000.0f, 1.0f}, toCamera[4] = {0.0f, 0.0f, -1000.0f, 0.0f};
    EXPECT_EQ(CLensFlareEffect::SimulationCollision(simulation, from, toCamera, 90.0f), 0.0f);
    float clear[4] = {0.0f, 0.0f, 400.0f, 0.0f};
    EXPECT_EQ(CLensFlareEffect::SimulationCollision(simulation, from, clear, 90.0f), 1.0f);
    SetGlowSimulation(flare, simulation);
    SetGlowSimulation(light0, simulation);
    SetGlowIntensity(light0, 0.5f);
    EXPECT_EQ(flare->m_pOccluder, simulation);
    Mark(flare);
    flare->Render_Foreground(nullptr);
    EXPECT_FALSE(Drawn(flare, 0));
    EXPECT_FALSE(Drawn(flare, 1));
    SetGlowSimulation(flare, nullptr);
    flare->Render_Foreground(nullptr);
    EXPECT_TRUE(Drawn(flare, 1));
    bcSimulationRemoveBody(simulation, body);
    bcBodyDelete(body, 0);
    bcSimulationDelete(simulation);
    bcCollisionGeometryDelete(geometry, 0);
}

TEST_F(LensFlare, AtTheEdgeTheElementsShrinkTowardsThreeQuartersAndFade)
{
    // A light of a large radius, so that its disc reaches the edge from
    // well inside; placed 12 screen units in from the right edge.
    float unit = 0.0f, y = 0.0f;
    const float one[4] = {1.0f, 0.0f, 1000.0f, 1.0f};
    OnScreen(one, &unit, &y);
    ASSERT_GT(unit, 0.0f);
    const float hw = bViewInfo.viewportHalfWidth, hh = bViewInfo.viewportHalfHeight;
    const float at[4] = {(hw - 12.0f) / unit, 0.0f, 1000.0f, 1.0f};
    CLensFlareEffect* flare = Flare(at, {{"fLightRadius", 5000.0}, {"fGlareExponent", -3.0}});
    ASSERT_NE(flare, nullptr);
    flare->m_intensity = 1000.0f;
    float x = 0.0f;
    OnScreen(at, &x, &y);
    float sx = 0.0f, sy = 0.0f;
    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    bdSetIdentityObjectMatrix();
    bdWorldToScreenSizeXY(at, 5000.0f, 5000.0f, &sx, &sy);
    bdPopProjectionMode();
    const float dx = hw - x, dy = hh;
    ASSERT_NEAR(dx, 12.0f, 0.05f);
    const float edge = dx * dx * dy * dy / (sx * sx + sy * sy);
    ASSERT_GT(edge, 0.0f);
    ASSERT_LT(edge, 1.0f);
    Mark(flare);
    flare->Render_Foreground(nullptr);
    // Element 15 (size 1.0): half-size 70 x (0.25 x edge + 0.75), about the
    // line's far end at -1.3 x the light.
    const _TBPrimVertex* quad = flare->m_pVertices + 4 + 4 * 15;
    const float half = 70.0f * (0.25f * edge + 0.75f);
    EXPECT_NEAR(quad[3].position[0] - quad[0].position[0], 2.0f * half, 1e-2f);
    EXPECT_LT(half, 70.0f);
    EXPECT_NEAR((quad[3].position[0] + quad[0].position[0]) / 2.0f, -1.3f * x, 1e-2f);
    // A large intensity and a negative falloff stay in range: the alphas
    // are capped at 127, the wash's channels at 255.
    EXPECT_EQ(quad[0].colour[3], 127);
    EXPECT_EQ(flare->m_pVertices[0].colour[0], 255);
    EXPECT_EQ(flare->m_pVertices[0].colour[3], 127);
    // Right at the edge the element is three quarters of its size.
    flare->m_intensity = 0.4f;
    for (CFTransform* transform : {flare->fTransform, flare->fNextTransform})
        transform->SetPosition((hw - 0.5f) / unit, 0.0f, 1000.0f);
    Mark(flare);
    flare->Render_Foreground(nullptr);
    ASSERT_TRUE(Drawn(flare, 16));
    EXPECT_NEAR(quad[3].position[0] - quad[0].position[0], 2.0f * 70.0f * 0.75f, 0.5f);
    EXPECT_LE(quad[0].colour[3], 1);
}

}   // namespace

namespace {

// A picture of the default flare, untextured, for a light straight ahead,
// against black; within 2 of the stored picture. Everything is added at its
// alpha over 127. The wash is grey 127 x 0.4 = 50 at alpha 50: about 20
// everywhere. Element 2 (size 2.0, 140 pixels either way, alpha 64 x 0.4 =
// 25) adds 127 x 25 / 127 = 25 out to 140 pixels; the larger of the others
// reach 70 (element 15) and 60 (element 3) pixels. So 100 pixels out the
// wash and element 2 give about 45, 150 pixels out the wash alone about 20;
// each sum kept in 6 bits: 16 and 40. The middle, where all sixteen meet, is white.
TEST_F(LensFlare, APictureOfAFlareStraightAhead)
{
    const float ahead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    CLensFlareEffect* flare = Flare(ahead);
    ASSERT_NE(flare, nullptr);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    flare->Render_Foreground(nullptr);
    bCheckPicture("effects/lens_flare_ahead.png", 2);
    const auto grey = [](int dx, int dy) {
        uint8_t rgba[4];
        plGXReadEFB(256 + dx, 224 + dy, 1, 1, rgba);
        return int(rgba[1]);
    };
    EXPECT_NEAR(grey(150, 0), 16, 2);
    EXPECT_NEAR(grey(-200, 150), 16, 2);
    EXPECT_NEAR(grey(100, 0), 40, 2);
    EXPECT_NEAR(grey(0, -100), 40, 2);
    EXPECT_EQ(grey(0, 0), 255);
}

}   // namespace
