// Sprites, streaks and indexed primitives drawn with a texture loaded from a
// package: the texture coordinates they carry show up in the frame.
#include "bDisplay/bSprite.h"
#include "bDisplay/bVertexBuffer.h"
#include "bPictureCheck.h"
#include "bPrimitiveTestSupport.h"
#include "bTextureTestEnv.h"

namespace {

struct TexturedSprites : TextureTest {
    void SetUp() override
    {
        TextureTest::SetUp();
        LoadPackage({{"pattern.tex", "TEXR", Build(Source(BTEXTUREFORMAT_TILE_8888ARGB, {Pattern(32)}))}});
        pattern = Texture("pattern.tex");
        ASSERT_NE(pattern, nullptr);
        bdClear(0x18, 0x18, 0x20, 128, 1.0f, 0, 0x1F);
        bdSetViewIdentity();
        bdSetupView();
    }

    _TBTexture* pattern = nullptr;
};

TEST_F(TexturedSprites, Picture)
{
    // Sprites straight, flipped in u and turned.
    float left[4] = {-60, 40, 200, 1}, middle[4] = {0, 40, 200, 1}, right[4] = {60, 40, 200, 1};
    bdDrawFlatSprite(left, 25, 25, 0.0f, pattern, 0, 0, 128, 128, 128, 128, nullptr, 0.0f);
    bdDrawFlatSprite(middle, 25, 25, 0.0f, pattern, 1, 0, 128, 128, 128, 128, nullptr, 0.0f);
    bdDrawFixedFlatSprite(right, 40, 40, 0.6f, pattern, 0, 0, 128, 128, 128, 128, nullptr, 0.0f);

    // A streak narrowing to the right, its texture with it.
    int colour[4] = {128, 128, 128, 128};
    float start[4] = {-90, -20, 200, 1}, end[4] = {90, -40, 200, 1};
    bdDrawFixedStreak(start, 30, 20, colour, end, 10, 10, colour, pattern, nullptr, 0.0f);

    // An indexed quad from a vertex buffer: texture coordinates read through
    // the attribute arrays.
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    _TBVertexBuffer* vb = nullptr;
    ASSERT_EQ(bdVertexBufferCreate(&vb, 4, BVERTTYPE_SINGLE, 0, 0), 1);
    const std::vector<uint8_t> quad = MakeVertices(BVERTTYPE_SINGLE, {{-60, -90, 0.5f, 0x80808080, 0, 0, 1, 0, 0},
                                                                     {-60, -200, 0.5f, 0x80808080, 0, 0, 1, 0, 1},
                                                                     {60, -90, 0.5f, 0x80808080, 0, 0, 1, 1, 0},
                                                                     {60, -200, 0.5f, 0x80808080, 0, 0, 1, 1, 1}});
    std::memcpy(bdVertexBufferLock(vb, 0), quad.data(), quad.size());
    bdVertexBufferUnlock(vb);
    bdSetTexture(0, pattern);
    bDrawPrimitiveVBIndexed(BDPRIMTYPE_QUADLIST, vb, 0, 4);
    bdPopProjectionMode();
    bdVertexBufferDestroy(vb);
    bCheckPicture("primitives/textured.png", 2);
}

}   // namespace
