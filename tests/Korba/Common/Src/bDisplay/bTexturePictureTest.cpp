// A package of textures in every format the texture builder makes, and a
// splash screen, drawn through the display layer into stored pictures.
#include "bTextureTestEnv.h"

namespace {

class TexturePictures : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdClear(24, 24, 32, 128, 1.0f, 0, 0x1F);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
    }
};

TEST_F(TexturePictures, EveryFormatDrawsItsPicture)
{
    std::vector<Entry> entries;
    for (int format : texFormats())
        entries.push_back({std::string(texFormatName(format)) + ".tex", "TEXR", Build(Source(format, {Pattern(32)}))});
    LoadPackage(entries);
    ASSERT_TRUE(bdBeginScene());
    // Alpha blends over a background of grey and white bars.
    for (int bar = 0; bar < 8; ++bar) {
        bdSetTexture(0, nullptr);
        const float x = -256.0f + 64.0f * bar;
        _TBPrimVertex v[4] = {{{x, -224, 0.5f}, {0, 0, 1}, {64, 64, 64, 64}, 0, 0},
                              {{x, 224, 0.5f}, {0, 0, 1}, {64, 64, 64, 64}, 0, 0},
                              {{x + 32, -224, 0.5f}, {0, 0, 1}, {64, 64, 64, 64}, 0, 0},
                              {{x + 32, 224, 0.5f}, {0, 0, 1}, {64, 64, 64, 64}, 0, 0}};
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, v, 4);
    }
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    int cell = 0;
    for (int format : texFormats()) {
        _TBTexture* texture = Texture((std::string(texFormatName(format)) + ".tex").c_str());
        ASSERT_NE(texture, nullptr) << texFormatName(format);
        EXPECT_EQ(bdSetTexture(0, texture), 1);
        // Four cells a row, 96 pixels apart, each 64 pixels: the 32-texel
        // picture magnified twice through the bilinear filter.
        const float x = -232.0f + 120.0f * float(cell % 4), y = 200.0f - 140.0f * float(cell / 4);
        Quad(x, y - 64, x + 64, y);
        ++cell;
    }
    bdEndScene();
    CheckPicture("formats.png");
}

TEST_F(TexturePictures, SplashScreensAreDrawnFullSize)
{
    TexImage picture = Pattern(64);
    LoadPackage({{"title.spl", "SPLA", Build(Source(BTEXTUREFORMAT_TILE_565RGB, {picture}))},
                 {"logo.spl", "SPLA", Build(Source(BTEXTUREFORMAT_TILE_8888ARGB, {Pattern(32)}))}});
    auto* title = reinterpret_cast<_TBSplash*>(
        bkFindSplashByCRC(bkStringCRC("title.spl", 0), package->packageId, BRESOURCEGROUP_ANY, 0));
    auto* logo = reinterpret_cast<_TBSplash*>(
        bkFindSplashByCRC(bkStringCRC("logo.spl", 0), package->packageId, BRESOURCEGROUP_ANY, 0));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(logo, nullptr);
    // Outside a scene the splash brackets itself with one.
    bdDrawSplash(title, -1, 0, 0);
    EXPECT_EQ(bDisplayInfo.inScene, 0);
    ASSERT_TRUE(bdBeginScene());
    bdDrawSplash(logo, 10, 20, 0);
    bdEndScene();
    // Centred: the 64-pixel picture covers 224..287 across and 192..255 down;
    // its texels land on pixels one to one.
    EXPECT_EQ(Pixel(224, 192) >> 8, 0x000028u);
    EXPECT_EQ(Pixel(287, 255) >> 8 & 0xF8F800u, 0xF8F800u);
    EXPECT_EQ(Pixel(223, 192) >> 8, 0x181820u);
    EXPECT_EQ(Pixel(224, 191) >> 8, 0x181820u);
    // At (10, 20): the top-left corner of the 32-pixel logo.
    EXPECT_EQ(Pixel(10, 20) >> 24, 0u);
    EXPECT_EQ(Pixel(41, 20) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(9, 20) >> 8, 0x181820u);
    EXPECT_EQ(Pixel(10, 19) >> 8, 0x181820u);
    CheckPicture("splash.png");
}

TEST_F(TexturePictures, NothingIsDrawnWhileTheDisplayIsNotStarted)
{
    LoadPackage({{"title.spl", "SPLA", Build(Source(BTEXTUREFORMAT_TILE_565RGB, {Solid(16, 16, 0xFFFFFFFF)}))}});
    auto* title = reinterpret_cast<_TBSplash*>(
        bkFindSplashByCRC(bkStringCRC("title.spl", 0), package->packageId, BRESOURCEGROUP_ANY, 0));
    ASSERT_NE(title, nullptr);
    bDisplayInfo.started = 0;
    bdDrawSplash(title, -1, 0, 0);
    bDisplayInfo.started = 1;
    EXPECT_EQ(Pixel(256, 224) >> 8, 0x181820u);
}

}   // namespace
