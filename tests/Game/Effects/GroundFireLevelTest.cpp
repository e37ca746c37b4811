// The test level "tests\groundfirelevel" played headless: an explosion over
// a scenery floor lights one of the level's fire nodes on the floor below
// it, which burns where the camera sees it for the explosion's fire time and
// then goes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

// The floor (40, 60, 160) under the level's ambient of 60, 60 / 128 of it.
constexpr int kFloor[3] = {40 * 60 / 128, 60 * 60 / 128, 160 * 60 / 128};

struct GroundFireLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        loadLogStart = log.size();
        level = LoadLevel("groundfirelevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        // As the game does on entering a level: the fire ring takes the level's fire nodes.
        CExplosionEffect::GlobalInitAtLevelStart();
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    static void Frames(int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            Frame();
    }

    // The box around the frame's pixels that are neither the black behind the level nor the floor.
    struct Box {
        int left = 512, right = -1, top = 448, bottom = -1;
        bool reddish = true;   // every such pixel above the floor has red at least green, green equal to blue
    };
    static Box LitBox()
    {
        std::vector<uint8_t> efb(512 * 448 * 4);
        plGXReadEFB(0, 0, 512, 448, efb.data());
        const auto stored = [](int value) { return (value >> 2) << 2 | value >> 6; };
        Box box;
        for (int y = 0; y < 448; y++) {
            for (int x = 0; x < 512; x++) {
                const uint8_t* p = &efb[(size_t(y) * 512 + size_t(x)) * 4];
                const bool black = !p[0] && !p[1] && !p[2];
                const bool floor = p[0] == stored(kFloor[0]) && p[1] == stored(kFloor[1]) && p[2] == stored(kFloor[2]);
                if (black || floor)
                    continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                if (y < 240 && (p[0] < p[1] || std::abs(p[1] - p[2]) > 2))
                    box.reddish = false;
            }
        }
        return box;
    }

    size_t loadLogStart = 0;
};

// Worked by hand: the camera at (0, 100, -2000) looks along +z with 60 degrees across 512 pixels: 443.4
// pixels a unit at depth 1 across and 506.7 down the screen. The floor's far edge, 3000 deep and 100 below
// the axis, lies at row 240.9; above it the black behind the level. The fire stands on the ground point
// (0, 0, 0), 2000 deep: its foot at row 224 + 506.7 × 100 / 2000 = 249.3 (the floor in front hides what
// lies below), its flames as wide to each side as its widest section, the guide radius 100 give or take
// 0.4 of it by the noise: 443.4 / 2000 of that across (22.2 pixels for 100).
// Untextured, its passes are greys and its glow the sections' colours, red at least green and green
// equal to blue: over black the flame is white to red.
TEST_F(GroundFireLevel, AnExplosionLightsAFireOnTheFloorBelowUntilItsFireTimeIsOver)
{
    auto* blast = Get<CExplosionEffect>(level, "Blast");
    auto* camera = Get<CFWorldNodeCamera>(level, "GroundCamera");
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(log.find("WARNING", loadLogStart), std::string::npos) << log.substr(loadLogStart);
    CFireEffect* fires[EXPLOSIONEFFECT_FIRES];
    for (int i = 0; i < EXPLOSIONEFFECT_FIRES; i++) {
        const std::string name = "gw_ExplosionFire_" + std::to_string(i);
        fires[i] = Get<CFireEffect>(level, name.c_str());
        ASSERT_NE(fires[i], nullptr) << name;
    }

    DrawThrough(camera->fCamera);
    const Box before = LitBox();
    EXPECT_EQ(before.right, -1) << "only the floor and the black behind it";
    ExpectPixelByHand(256, 255, kFloor[0], kFloor[1], kFloor[2]);

    blast->SwitchOn();
    CFireEffect* const fire = blast->m_pFire;
    ASSERT_NE(fire, nullptr) << "the scenery floor is ground";
    EXPECT_TRUE(fire == fires[0] || fire == fires[1] || fire == fires[2]);
    EXPECT_FALSE(fire->fEffectFlags & FEFFECT_IDLE);
    EXPECT_EQ(fire->fDuration, 2.0f);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(fire->fTransform->fPosition[axis], 0.0f, 1e-3f) << axis;

    // The explosion (size 200) is over after 2.5 × 200 / 500 = 1 s; the fire burns on, full, to 2 s.
    for (int frames : {75, 105}) {
        SCOPED_TRACE(frames);
        Frames(frames == 75 ? 75 : 30);
        EXPECT_TRUE(blast->fEffectFlags & FEFFECT_IDLE);
        EXPECT_FALSE(fire->fEffectFlags & FEFFECT_IDLE);
        DrawThrough(camera->fCamera);
        const Box lit = LitBox();
        float width = 0.0f;
        for (int i = 0; i < fire->m_pSections->m_count; i++)
            width = std::max(width, static_cast<const SFireSection*>(fire->m_pSections->GetOldest(i))->width);
        EXPECT_NEAR(width, 100.0f, 40.0f) << "the guide radius, give or take its noise";
        const float half = 443.4f * width / 2000.0f;
        EXPECT_NEAR(lit.left, 256.0f - half, 1.0f);
        EXPECT_NEAR(lit.right, 256.0f + half, 1.0f);
        EXPECT_NEAR(lit.bottom, 249, 1);
        EXPECT_LT(lit.top, 200) << "flames well above the floor";
        EXPECT_TRUE(lit.reddish);
        uint8_t middle[4];
        plGXReadEFB(256, 224, 1, 1, middle);
        EXPECT_GT(middle[0], 100) << "lit on its axis";
        // Beside it, the black and the floor as before.
        ExpectPixelByHand(200, 224, 0, 0, 0);
        ExpectPixelByHand(200, 255, kFloor[0], kFloor[1], kFloor[2]);
    }

    // Its time over at 2 s, it dies down over a second (its height scale 1) and goes out.
    Frames(75);
    EXPECT_TRUE(fire->fEffectFlags & FEFFECT_IDLE);
    EXPECT_EQ(fire->m_onLevel, 0);
    DrawThrough(camera->fCamera);
    EXPECT_EQ(LitBox().right, -1) << "the fire is gone";
    ExpectPixelByHand(256, 224, 0, 0, 0);
    ExpectPixelByHand(256, 255, kFloor[0], kFloor[1], kFloor[2]);
}

}   // namespace
