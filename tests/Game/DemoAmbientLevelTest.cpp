// The demo disc's ambient world loaded as the game loads a level, over the
// static world "S1": the block on the sun's line hides its flare as the
// camera passes, the lamp hands its flare the intensity of how straight
// the flying camera looks at it, the moths play their four frames, and
// a frame drawn through that camera shows the flares, the haze, the drift
// and the sprites (the spinning one on its texture's second frame), matching a
// stored picture (written again with GULPO_UPDATE_PICTURES=1).
#include <gtest/gtest.h>

#include <vector>

#include "DemoLevelEnv.h"
#include "Effects/CDriftEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CHeatHazeParticleEffect.h"
#include "Effects/CLensFlareEffect.h"
#include "Effects/CMoths.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "feCore/CFCameraContext.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/frRegistries.h"

namespace {

struct DemoAmbientLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        manager = new ("File", 0, BALLOC_GAME) CEffectManager;
        game->m_pEffectManager = manager;
        bHoldRand = 68;
        level = LoadLevel("ambient", "levels\\demo");
        ASSERT_NE(level, nullptr);
    }

    CEffectManager* manager = nullptr;
    CGameMode_World* level = nullptr;
};

std::vector<int> Pixel(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

TEST_F(DemoAmbientLevel, TheLampDrivesItsFlareAndTheFlightShowsTheEffects)
{
    auto* flyby = Get<CFWorldNodeCamera>(level, "Flyby");
    auto* lamp = Get<CWorldNodeLight>(level, "Lamp");
    auto* lampFlare = Get<CLensFlareEffect>(level, "LampFlare");
    auto* moths = Get<CMoths>(level, "Swarm");
    auto* drift = Get<CDriftEffect>(level, "Haze");
    ASSERT_TRUE(flyby && flyby->fCamera && lamp && lampFlare && moths && drift);
    EXPECT_EQ(lamp->m_pLinkedNode, lampFlare);
    if (!level->fCameraContext)
        level->SetCameraContext(static_cast<CFCameraContext*>(ClassFactory_CFCameraContext()));
    level->SetViewportCamera(flyby, 0);

    // Five seconds down the flight: the camera 301 along the route from
    // (-300, 120, -700) towards (300, 120, 300), at (-145.11, 120, -441.86),
    // looks at (0, 200, 1200).
    // Each frame, whether the ground's simulation cuts the sun's rays to the camera.
    auto* sun = Get<CLensFlareEffect>(level, "Sun");
    ASSERT_TRUE(sun && sun->m_pOccluder);
    std::vector<int> hidden;
    for (int frame = 0; frame < 300; frame++) {
        FrameThrough(flyby->fCamera);
        const float* at = flyby->fCamera->GetTransform()->fPosition;
        float from[4] = {200, 1400, 3000, 1};
        float toCamera[4] = {at[0] - from[0], at[1] - from[1], at[2] - from[2], 0};
        if (CLensFlareEffect::SimulationCollision(sun->m_pOccluder, from, toCamera, 1.0f) == 0.0f)
            hidden.push_back(frame);
    }
    // The block (-100..-20, 393..473, 360..440) stands on the line from the
    // sun at (200, 1400, 3000) to the camera from 166.7 to 428.3 along the
    // route (a frame's travel is one unit, frame f ending f + 1 along): the
    // sun's rays pass until frame 150 and are cut from frame 175 on, the
    // margins for the ray's grazing of the block's edge.
    ASSERT_FALSE(hidden.empty());
    EXPECT_GT(hidden.front(), 150);
    EXPECT_LT(hidden.front(), 175);
    EXPECT_EQ(hidden.back(), 299);
    EXPECT_EQ(int(hidden.size()), 300 - hidden.front()) << "hidden without a break";
    const float* eye = flyby->fCamera->GetTransform()->fPosition;
    EXPECT_NEAR(eye[0], -145.11f, 1.0f);
    EXPECT_NEAR(eye[1], 120.0f, 1.0f);
    EXPECT_NEAR(eye[2], -441.86f, 1.0f);
    // The lamp at (-200, 150, 600) is 8.14 degrees off the view's axis: its
    // flare's intensity is (cos 8.14 - cos 45) / (1 - cos 45) = 0.966.
    EXPECT_NEAR(lampFlare->m_intensity, 0.966f, 0.01f);
    EXPECT_TRUE(moths->m_ready);
    EXPECT_EQ(moths->m_frameCount, 4);

    // The root mode (not pushed here) re-arms the haze's capture before each frame's draw.
    CHeatHazeParticleEffect::g_boFirstHeatHazeParticleThisFrame = true;
    DrawThrough(flyby->fCamera);
    bCheckPicture("effects/ambient_level.png", 2);
    // With 70 by 55.41 degrees of view, a point (x, y, depth) of the camera's
    // frame falls at 256 + 365.61 x / depth across and 224 - 426.63 y / depth
    // down. The solid sprite at (150, 80, 200), depth 662.6, is centred at
    // (387.0, 270.5); its size 30 is a half side: 16.55 pixels across and
    // 19.32 down, from 370.45 to 403.55 and from 251.2 to 289.8. Drawn without
    // blending, its spark's orange rim stands sharp on the dark grey beyond.
    // The aurora's curtains reach down to it: their faint colour may lift a
    // channel by one step of the six-bit frame (4).
    const std::vector<int> dark = {89, 89, 89};
    EXPECT_EQ(Pixel(369, 270), dark);
    EXPECT_EQ(Pixel(404, 270), dark);
    EXPECT_NEAR(Pixel(387, 250)[1], 89, 4);
    EXPECT_EQ(Pixel(387, 290), dark);
    for (int x : {371, 402}) {
        const std::vector<int> rim = Pixel(x, 270);
        EXPECT_EQ(rim[0], 255) << x;
        EXPECT_NEAR(rim[1], 186, 4) << x;
        EXPECT_NEAR(rim[2], 56, 4) << x;
    }
    EXPECT_EQ(Pixel(387, 260), (std::vector<int>{255, 255, 255})) << "the spark's white middle";
    // The spinning sprite at (-150, 80, 200), at (220.7, 271.6), shows its
    // texture's second frame five seconds in (150 ms a frame): the blossom's
    // pink (250, 210, 180 at its middle), not the first frame's white spark.
    const std::vector<int> blossom = Pixel(220, 271);
    EXPECT_GT(blossom[0], 230);
    EXPECT_LT(blossom[1], blossom[0] - 25);
    EXPECT_LT(blossom[2], blossom[1]);
    // The additive glow at (0, 80, 250), at (299.7, 269.1), lights the grey
    // to yellow; the lamp's flare at (-200, 150, 600), at (204.2, 232.3), is white.
    const std::vector<int> glow = Pixel(300, 269);
    EXPECT_GT(glow[0], 240);
    EXPECT_GT(glow[1], 240);
    EXPECT_GT(glow[2], 150);
    for (int c : Pixel(204, 232))
        EXPECT_GT(c, 220);
    // The block's near face, from (-100, 473, 360) to (-20, 393, 360), spans
    // 244.5 to 280.0 across and 60.6 to 102.9 down, over the sun's place
    // (260.2, 89.2): one flat face there, and none of the sun's flare
    // elements on the far side of the centre, where they lie when it shows.
    EXPECT_EQ(Pixel(260, 89), Pixel(262, 82));
    EXPECT_NE(Pixel(260, 89), dark);
    for (int x : {190, 240, 285})
        EXPECT_EQ(Pixel(x, 430), dark) << x;
    // The drift's first knots, (-600, 150, 900) and (-200, 200, 1000), fall
    // at (94.9, 234.8) and (209.7, 220.9): at x 150 the spline passes y 228.1,
    // where its bluish mist and ribbons light the grey; 30 pixels below, past
    // the mist's reach, the grey is untouched (above it the sun's flare glows).
    const std::vector<int> mist = Pixel(150, 229);
    EXPECT_GT(mist[2], 89 + 40);
    EXPECT_GT(mist[2], mist[0]);
    EXPECT_EQ(Pixel(150, 260), dark);
}

}   // namespace
