// The demo disc's cloth world "levels\\demo\\cloth", loaded headless as a
// level over the static world "S1": two banners fall from level, swing and
// hang, through each other where they meet, and the sparks streak, land on
// their floor and die: pictures of the swing and the hang.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Nodes/CCloth.h"
#include "Game/DemoLevelEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCloth.h"
#include "feCore/CFCameraContext.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeSparkEffect.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* MakeCloth() { return NodeFactory_CCloth(); }

struct ClothYard : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CCloth", MakeCloth);
        level = LoadLevel("cloth", "levels\\demo");
        ASSERT_NE(level, nullptr);
        front = Get<CFWorldNodeCamera>(level, "Front");
        ASSERT_NE(front, nullptr);
        ASSERT_NE(front->fCamera, nullptr);
        if (!level->fCameraContext)
            level->SetCameraContext(static_cast<CFCameraContext*>(ClassFactory_CFCameraContext()));
        level->SetViewportCamera(front, 0);
    }
    static std::vector<int> Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    CGameMode_World* level = nullptr;
    CFWorldNodeCamera* front = nullptr;
};

TEST_F(ClothYard, BannersFallSwingAndHangAndSparksBounce)
{
    auto* red = Get<CCloth>(level, "Red");
    auto* blue = Get<CCloth>(level, "Blue");
    auto* spray = Get<CFWorldNodeSparkEffect>(level, "Spray");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(spray, nullptr);
    ASSERT_NE(red->m_pCloth, nullptr);
    ASSERT_NE(blue->m_pCloth, nullptr);
    EXPECT_TRUE(red->m_pCloth->clothFlags & BCLOTH_SINGLESIDED);
    EXPECT_FALSE(blue->m_pCloth->clothFlags & BCLOTH_SINGLESIDED);
    // Made level at height 200: every body there.
    for (_TBCloth* cloth : {red->m_pCloth, blue->m_pCloth})
        for (int i = 0; i < cloth->bodyCount; i++)
            EXPECT_NEAR(cloth->bodies[i]->position[1], 200.0f, 0.01f);
    // Half a second on: swinging down, the free edge below the pins.
    for (int frame = 0; frame < 30; frame++)
        FrameThrough(front->fCamera);
    DrawThrough(front->fCamera);
    bCheckPicture("effects/cloth_swinging.png", 2);
    // Sparks in flight streak over the dark left of the screen: the spray
    // at x = -170, 370 before the camera (1.2 pixels a unit), falls round
    // x = 54, between y = 300 (height 65) and 340 (the slab's top).
    int streaks = 0;
    for (int y = 290; y < 345; y++)
        for (int x = 30; x < 80; x++) {
            const std::vector<int> p = Pixel(x, y);
            streaks += p[0] > 150 && p[1] > 120 && p[2] < p[1];
        }
    EXPECT_GT(streaks, 0) << "no spark seen in flight";
    EXPECT_LT(bcClothGetBody(red->m_pCloth, 4, 0)->position[1], 150.0f);
    // Six seconds on: hanging down from the pins, stretched by the game's
    // gravity (4,400 a second squared, whatever the node's record says).
    for (int frame = 0; frame < 330; frame++)
        FrameThrough(front->fCamera);
    DrawThrough(front->fCamera);
    bCheckPicture("effects/cloth_hanging.png", 2);
    // The banners hang in the plane z = -60, 460 before the camera: across,
    // a point falls at 256 + 443.4 x / 460, so Red (x -150 to 10) covers
    // 111 to 265 and Blue (x -10 to 150) 246 to 401, overlapping between.
    const std::vector<int> redSide = Pixel(150, 200), blueSide = Pixel(350, 200), both = Pixel(256, 200);
    EXPECT_GT(redSide[0], 200);
    EXPECT_LT(redSide[1], 80);
    EXPECT_GT(blueSide[2], 150) << "blue or white stripes";
    EXPECT_GT(both[0], 200) << "red through blue";
    EXPECT_GT(both[2], 150);
    EXPECT_EQ(Pixel(60, 200), (std::vector<int>{0, 0, 0})) << "left of both";
    EXPECT_EQ(Pixel(450, 200), (std::vector<int>{0, 0, 0})) << "right of both";
    for (_TBCloth* cloth : {red->m_pCloth, blue->m_pCloth}) {
        EXPECT_NEAR(bcClothGetBody(cloth, 4, 6)->position[1], 200.0f, 25.0f) << "pinned";
        EXPECT_LT(bcClothGetBody(cloth, 4, 0)->position[1], 80.0f) << "hanging at least its height below";
        EXPECT_NEAR(bcClothGetBody(cloth, 4, 0)->position[0], bcClothGetBody(cloth, 4, 6)->position[0], 10.0f)
            << "straight down";
    }
    // Sparks lie on the slab (its top at 30, x from -230 to -110, z from
    // -210 to -90); only those that left it fall below.
    int resting = 0;
    for (int i = 0; i < spray->fSparkCount; i++) {
        const TFSpark& spark = spray->fSparks[i];
        if (spark.lifeLeft <= 0.0f)
            continue;
        const bool over = std::fabs(spark.position[0] + 170.0f) < 59.0f && std::fabs(spark.position[2] + 150.0f) < 59.0f;
        if (over) {
            EXPECT_GT(spark.position[1], 29.0f) << i;
        }
        resting += over && spark.position[1] < 35.0f;
    }
    EXPECT_GT(resting, 0);
}

}   // namespace
