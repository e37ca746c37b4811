// A sector's sprite batches read from its record: their bounds, each batch
// drawn as one strip in its texture with the sprites joined by degenerate
// triangles, and the states a batch that draws without blending sets.
#include <gtest/gtest.h>

#include <cmath>

#include "../../../../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bRenderState.h"
#include "feCore/CFResource.h"
#include "frEffectTestEnv.h"
#include "frRuntime/CFWorldNodeSpriteBatches.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

constexpr uint32_t kClear = 0x102030FF;

class SpriteBatches : public EffectWorldTest {
protected:
    // The sector's batches, each of the given sprites (x, y, z, half width, half height) and blend mode.
    CFWorldNodeSpriteBatches* Batches(const std::vector<std::pair<int, std::vector<std::array<float, 5>>>>& batches)
    {
        WsWorld script = OneSectorWorld();
        for (const auto& [mode, sprites] : batches) {
            WsSpriteBatch batch;
            batch.renderMode = mode;
            for (const auto& s : sprites) {
                WsSprite sprite;
                sprite.position[0] = s[0], sprite.position[1] = s[1], sprite.position[2] = s[2];
                sprite.width = s[3], sprite.height = s[4];
                batch.sprites.push_back(sprite);
            }
            script.sectors[0].spriteBatches.push_back(batch);
        }
        EXPECT_EQ(Parse(script), 1);
        return world->fSectors[0]->fSpriteBatches;
    }

    // A client holding the texture, as a loaded one would.
    static CFTextureResource* Client(_TBTexture* texture)
    {
        auto* client = new ("File", 0, FALLOC_RUNTIME) CFTextureResource(0, 0u);
        client->fTexture = texture;
        return client;
    }
};

TEST_F(SpriteBatches, BoundsCoverEverySprite)
{
    CFWorldNodeSpriteBatches* node = Batches({{0, {{0, 0, 0, 2, 3}}}, {0, {{10, 5, -4, 1, 1}}}});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->CalculateBounds(), 1);
    // x -2..2 and 9..11, y -3..3 and 4..6, z -2..2 and -5..-3 (z takes the width).
    const float min[3] = {-2, -3, -5}, max[3] = {11, 6, 2};
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(node->fBounds.min[axis], min[axis]) << axis;
        EXPECT_EQ(node->fBounds.max[axis], max[axis]) << axis;
    }
    EXPECT_NEAR(node->fBoundingRadius, std::sqrt(121.0f + 36.0f + 25.0f), 1e-4f);
}

TEST_F(SpriteBatches, EachBatchIsOneStripInItsTexture)
{
    // Two red sprites in the first batch, a green one in the second, 200 in
    // front of the camera, where 10 units are 12.8 pixels.
    CFWorldNodeSpriteBatches* node =
        Batches({{0, {{-60, 0, 0, 10, 10}, {-20, 0, 0, 10, 10}}}, {0, {{40, 0, 0, 10, 10}}}});
    ASSERT_NE(node, nullptr);
    _TBPackageIndex* package = Textures({{"red.tex", 0xFF0000FF}, {"green.tex", 0x00FF00FF}});
    node->fBatches[0].textureClient = Client(Texture(package, "red.tex"));
    node->fBatches[1].textureClient = Client(Texture(package, "green.tex"));
    LookFrom(0, 0, -200, 0, 0, 0);
    // 4 + 2 + 4 vertices, then 4: 8 and 2 triangles; the four about the
    // join are degenerate and draw nothing, so 6 are drawn.
    EXPECT_EQ(Frame([&] { node->Render_Foreground(nullptr); }), 6u);
    bCheckPicture("effects/sprite_batches.png", 2);
    // By hand: sprite centres at 256 - 76.8, 256 - 25.6 and 256 + 51.2; the
    // gap between the red ones (x = -40) stays clear: the join draws nothing.
    EXPECT_EQ(Pixel(256 - 77, 224), 0xFF0000FFu);
    EXPECT_EQ(Pixel(256 - 26, 224), 0xFF0000FFu);
    EXPECT_EQ(Pixel(256 + 51, 224), 0x00FF00FFu);
    EXPECT_EQ(Pixel(256 - 51, 224), kClear);
    EXPECT_EQ(Pixel(256 - 26, 224 + 20), kClear);
}

TEST_F(SpriteBatches, ABatchBeyondTheDrawCapacityDrawsTheSpritesThatFit)
{
    // The world's vertex scratch holds two sprites; the batch lists three.
    WsWorld script = OneSectorWorld();
    WsSpriteBatch batch;
    for (float x : {-40.0f, 0.0f, 40.0f}) {
        WsSprite sprite;
        sprite.position[0] = x, sprite.width = sprite.height = 10.0f;
        batch.sprites.push_back(sprite);
    }
    script.sectors[0].spriteBatches.push_back(batch);
    script.world.spriteDrawCapacity = 2;
    ASSERT_EQ(Parse(script), 1);
    CFWorldNodeSpriteBatches* node = world->fSectors[0]->fSpriteBatches;
    ASSERT_NE(node, nullptr);
    LookFrom(0, 0, -200, 0, 0, 0);
    EXPECT_EQ(Frame([&] { node->Render_Foreground(nullptr); }), 4u);
    EXPECT_NE(Pixel(256, 224), kClear);
    EXPECT_EQ(Pixel(256 + 51, 224), kClear);
}

TEST_F(SpriteBatches, ABatchWithoutBlendingWritesDepth)
{
    CFWorldNodeSpriteBatches* node = Batches({{0, {{0, 0, 0, 10, 10}}}, {4, {{20, 0, 0, 10, 10}}}});
    ASSERT_NE(node, nullptr);
    LookFrom(0, 0, -200, 0, 0, 0);
    Frame([&] { node->Render_Foreground(nullptr); });
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 0u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 1u);
    // A node keeping its render states leaves them as they are.
    node->fFlags |= FWORLDNODE_PROPUSER;
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    Frame([&] { node->Render_Foreground(nullptr); });
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 1u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 0u);
}

}   // namespace
