// Texture maps: the tiled texel formats and palettes decoded as the sampler
// reads them, wrap modes, bilinear filtering, mip levels, the dual
// texture-coordinate generation, and decoded textures kept between loads. Texels are written here by hand in the
// hardware's layouts, independently of the texture builder.
#include <cstring>
#include <functional>
#include <vector>

#include "Platform/plOS.h"
#include "gxTestSupport.h"
#include "gxTextureSetup.h"

namespace {

class GXTexture : public GXTest {
protected:
    void SetUp() override
    {
        GXTest::SetUp();
        gxSetUpTextureDrawing(GX_REPLACE);
    }

    // Loads texels of one level into map 0 with the given filters and wraps.
    void Load(std::vector<uint8_t>& texels, int width, int height, uint32_t format, GXTexFilter filter = GX_NEAR,
              GXTexWrapMode wrap = GX_CLAMP, bool colourIndex = false)
    {
        GXTexObj object;
        if (colourIndex)
            GXInitTexObjCI(&object, texels.data(), uint16_t(width), uint16_t(height), GXCITexFmt(format), wrap, wrap,
                           false, 3);
        else
            GXInitTexObj(&object, texels.data(), uint16_t(width), uint16_t(height), GXTexFmt(format), wrap, wrap,
                         false);
        GXInitTexObjLOD(&object, filter, filter, 0, 0, 0, false, true, GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);
    }

    // A rectangle of pixels (x0, y0) to (x1, y1) with texture coordinates
    // (s0, t0) to (s1, t1) in one vertex colour.
    static void Rect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                     uint32_t rgba = 0xFFFFFFFF)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], 0.5f);
            GXColor1u32(rgba);
            GXTexCoord2f32(c[2], c[3]);
        }
        GXEnd();
    }

    // Texel (x, y) of the loaded w by h texture, as red << 24 | green << 16 |
    // blue << 8 | alpha: drawn once for its colour and once for its alpha.
    static uint32_t Texel(int x, int y, int w, int h)
    {
        const float s = (x + 0.5f) / float(w), t = (y + 0.5f) / float(h);
        Rect(0, 0, 1, 1, s, t, s, t);
        const uint32_t colour = Pixel(0, 0) & 0xFFFFFF00u;
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA);
        Rect(0, 0, 1, 1, s, t, s, t);
        const uint32_t alpha = Pixel(0, 0) >> 24;
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        return colour | alpha;
    }

    static void Tlut(uint32_t slot, GXTlutFmt format, std::vector<uint8_t> entries)
    {
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, entries.data(), format, uint16_t(entries.size() / 2));
        GXLoadTlut(&tlut, slot);
    }
};

struct FormatCase {
    const char* name;
    uint32_t format;
    int width, height;
    std::vector<uint8_t> tile;   // one tile; texels not listed are 0
    int x, y;
    uint32_t expected;
};

TEST_F(GXTexture, EachFormatDecodesItsTile)
{
    std::vector<uint8_t> rgba8(64, 0);
    rgba8[2] = 0x80, rgba8[3] = 0x11, rgba8[34] = 0x22, rgba8[35] = 0x33;   // texel (1, 0)
    const FormatCase cases[] = {
        {"I4 left nibble", GX_TF_I4, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, 0, 2, 0x55555555},
        {"I4 right nibble", GX_TF_I4, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0x5A}, 1, 2, 0xAAAAAAAA},
        {"I8", GX_TF_I8, 8, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42}, 1, 1, 0x42424242},
        {"IA4", GX_TF_IA4, 8, 4, {0, 0x3C}, 1, 0, 0xCCCCCC33},
        {"IA8", GX_TF_IA8, 4, 4, {0, 0, 0, 0, 0x40, 0x90}, 2, 0, 0x90909040},
        {"RGB565", GX_TF_RGB565, 4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x1F}, 0, 1, 0xFF00FFFF},
        {"RGB5A3 opaque", GX_TF_RGB5A3, 4, 4, {0xFC, 0x00}, 0, 0, 0xFF0000FF},
        {"RGB5A3 translucent", GX_TF_RGB5A3, 4, 4, {0, 0, 0x4F, 0x80}, 1, 0, 0xFF880092},
        {"RGBA8", GX_TF_RGBA8, 4, 4, rgba8, 1, 0, 0x11223380},
        {"Z8", GX_TF_Z8, 8, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42}, 1, 1, 0x42424242},
        {"Z16", GX_TF_Z16, 4, 4, {0, 0, 0x9A, 0x12}, 1, 0, 0x9A9A9A9A},
        {"Z24X8", GX_TF_Z24X8, 4, 4, {0, 0, 0xFF, 0x77}, 1, 0, 0x77777777},
    };
    for (const FormatCase& c : cases) {
        std::vector<uint8_t> texels = c.tile;
        texels.resize(size_t(c.width * c.height * 4), 0);
        // Each case's texels may lie where the last case's did: stored, as
        // a program stores what it writes for the graphics to read.
        DCStoreRange(texels.data(), uint32_t(texels.size()));
        Load(texels, c.width, c.height, c.format);
        EXPECT_EQ(Texel(c.x, c.y, c.width, c.height), c.expected) << c.name;
    }
}

// The EFB copied out as a texture in each copy format and read back through
// the sampler, values worked by hand from the colour (195, 65, 32, 130) and
// the depth 0x123456.
TEST_F(GXTexture, TextureCopiesReadBackInEachFormat)
{
    struct Case {
        const char* name;
        uint32_t copyFormat, readFormat;
        uint32_t expected;
    };
    const Case cases[] = {
        {"RGBA8", GX_TF_RGBA8, GX_TF_RGBA8, 0xC3412082},
        {"RGB565", GX_TF_RGB565, GX_TF_RGB565, 0xC64121FF},
        {"RGB5A3", GX_TF_RGB5A3, GX_TF_RGB5A3, 0xCC442292},
        {"I4", GX_TF_I4, GX_TF_I4, 0xCCCCCCCC},
        {"R4", GX_CTF_R4, GX_TF_I4, 0xCCCCCCCC},
        {"I8", GX_TF_I8, GX_TF_I8, 0xC3C3C3C3},
        {"R8", GX_CTF_R8, GX_TF_I8, 0xC3C3C3C3},
        {"A8", GX_CTF_A8, GX_TF_I8, 0x82828282},
        {"Z8", GX_TF_Z8, GX_TF_Z8, 0x12121212},
        {"Z16, swapped", GX_TF_Z16, GX_TF_Z16, 0x12121212},
        {"Z24X8", GX_TF_Z24X8, GX_TF_Z24X8, 0x12121212},
    };
    for (const Case& c : cases) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        Clear(0xC3412082, 0x123456);
        std::vector<uint8_t> texels(8 * 8 * 4, 0xEE);
        GXSetTexCopySrc(4, 4, 8, 8);
        GXSetTexCopyDst(8, 8, c.copyFormat);
        GXCopyTex(texels.data(), false);
        if (c.copyFormat == GX_TF_Z16) {
            // written low byte first, as the hardware writes it
            EXPECT_EQ(texels[0], 0x34) << c.name;
            for (size_t i = 0; i + 1 < texels.size(); i += 2)
                std::swap(texels[i], texels[i + 1]);
        }
        // read back at eight bits a channel, from a far depth
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        Clear(0x000000FF, 0xFFFFFF);
        Load(texels, 8, 8, c.readFormat);
        EXPECT_EQ(Texel(5, 6, 8, 8), c.expected) << c.name;
    }
}

// A copy with the clear leaves its rectangle in the copy-clear colour and
// depth, under the write masks; the rest of the EFB is kept.
TEST_F(GXTexture, ATextureCopyClearsItsRectangle)
{
    Clear(0x102030FF, 0x111111);
    GXSetCopyClear({0xF0, 0xE0, 0xD0, 0xFF}, 0x222222);
    GXSetColorUpdate(true);
    GXSetZMode(true, GX_LEQUAL, true);
    std::vector<uint8_t> texels(4 * 4 * 4);
    GXSetTexCopySrc(8, 8, 4, 4);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8);
    GXCopyTex(texels.data(), true);
    EXPECT_EQ(texels[1], 0x10) << "copied before the clear";
    EXPECT_EQ(Pixel(9, 9) & 0xFFFFFF00u, 0xF0E0D000u);
    EXPECT_EQ(Depth(9, 9), 0x222222u);
    EXPECT_EQ(Pixel(12, 9) & 0xFFFFFF00u, 0x10203000u);
}

TEST_F(GXTexture, ColourIndexTexelsReadTheirPalette)
{
    Tlut(3, GX_TL_RGB565, {0, 0, 0x07, 0xE0, 0, 0x1F});   // black, green, blue
    std::vector<uint8_t> c4(32, 0);
    c4[0] = 0x12;   // texels (0, 0) and (1, 0)
    Load(c4, 8, 8, GX_TF_C4, GX_NEAR, GX_CLAMP, true);
    EXPECT_EQ(Texel(0, 0, 8, 8), 0x00FF00FFu);
    EXPECT_EQ(Texel(1, 0, 8, 8), 0x0000FFFFu);
    EXPECT_EQ(Texel(2, 0, 8, 8), 0x000000FFu);

    std::vector<uint8_t> rgb5a3(512, 0);
    rgb5a3[2 * 200] = 0x30, rgb5a3[2 * 200 + 1] = 0xF0;   // entry 200: alpha 3, red 0, green 15, blue 0
    Tlut(3, GX_TL_RGB5A3, rgb5a3);
    std::vector<uint8_t> c8(32, 0);
    c8[8 + 3] = 200;   // texel (3, 1)
    Load(c8, 8, 4, GX_TF_C8, GX_NEAR, GX_CLAMP, true);
    EXPECT_EQ(Texel(3, 1, 8, 4), 0x00FF006Du);

    Tlut(3, GX_TL_IA8, {0, 0, 0x80, 0x40});
    c8[8 + 3] = 1;
    Load(c8, 8, 4, GX_TF_C8, GX_NEAR, GX_CLAMP, true);
    EXPECT_EQ(Texel(3, 1, 8, 4), 0x40404080u);
}

TEST_F(GXTexture, CompressedBlocksInterpolateTheirEndColours)
{
    // Four blocks of an 8x8 tile: the second (top right) holds red over blue
    // with indices 0, 1, 2, 3 along its first row; the third (bottom left)
    // uses the three-colour mode (indices 0, 2, 1, 3) with a
    // transparent fourth.
    std::vector<uint8_t> tile(32, 0);
    const uint8_t opaque[8] = {0xF8, 0x00, 0x00, 0x1F, 0x1B, 0, 0, 0};
    const uint8_t threeColour[8] = {0x00, 0x1F, 0xF8, 0x00, 0x27, 0, 0, 0};
    std::memcpy(&tile[8], opaque, 8);
    std::memcpy(&tile[16], threeColour, 8);
    Load(tile, 8, 8, GX_TF_CMPR);
    EXPECT_EQ(Texel(4, 0, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(Texel(5, 0, 8, 8), 0x0000FFFFu);
    EXPECT_EQ(Texel(6, 0, 8, 8), 0xAA0055FFu);
    EXPECT_EQ(Texel(7, 0, 8, 8), 0x5500AAFFu);
    EXPECT_EQ(Texel(0, 4, 8, 8), 0x0000FFFFu);
    EXPECT_EQ(Texel(1, 4, 8, 8), 0x7F007FFFu);
    EXPECT_EQ(Texel(2, 4, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(Texel(3, 4, 8, 8), 0x00000000u);
}

// A 4x4 RGB565 texture whose texel (x, 0) has red 0x40 * x + something.
std::vector<uint8_t> Ramp()
{
    std::vector<uint8_t> texels(32, 0);
    const uint16_t reds[4] = {0x0000, 0x4000, 0x8000, 0xF800};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            texels[size_t(y * 4 + x) * 2] = uint8_t(reds[x] >> 8);
            texels[size_t(y * 4 + x) * 2 + 1] = uint8_t(reds[x]);
        }
    return texels;
}

TEST_F(GXTexture, WrapModesRepeatClampOrMirror)
{
    std::vector<uint8_t> texels = Ramp();
    // s from -1 to 2 across 12 pixels: each texel one pixel wide.
    struct {
        GXTexWrapMode wrap;
        uint8_t reds[12];
    } cases[] = {
        {GX_REPEAT, {0x00, 0x42, 0x84, 0xFF, 0x00, 0x42, 0x84, 0xFF, 0x00, 0x42, 0x84, 0xFF}},
        {GX_CLAMP, {0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {GX_MIRROR, {0xFF, 0x84, 0x42, 0x00, 0x00, 0x42, 0x84, 0xFF, 0xFF, 0x84, 0x42, 0x00}},
    };
    for (const auto& c : cases) {
        Load(texels, 4, 4, GX_TF_RGB565, GX_NEAR, c.wrap);
        Rect(0, 0, 12, 1, -1, 0, 2, 0);
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(Pixel(x, 0) >> 24, c.reds[x]) << "wrap " << c.wrap << " pixel " << x;
    }
}

TEST_F(GXTexture, BilinearFilteringBlendsNeighbours)
{
    std::vector<uint8_t> texels = Ramp();
    Load(texels, 4, 4, GX_TF_RGB565, GX_LINEAR);
    // Eight pixels over the four texels: pixel centres at quarter texels.
    Rect(0, 0, 8, 1, 0, 0, 1, 0);
    EXPECT_EQ(Pixel(0, 0) >> 24, 0x00u);   // clamped at the edge
    EXPECT_EQ(Pixel(2, 0) >> 24, 0x32u);   // 3/4 of texel 1 (0x42) over texel 0
    EXPECT_EQ(Pixel(3, 0) >> 24, 0x53u);   // 3/4 of texel 1, 1/4 of texel 2 (0x84)
    EXPECT_EQ(Pixel(7, 0) >> 24, 0xFFu);
}

// Levels of 8x8, 4x4, 2x2 and 1x1 RGB565 texels in red, green, blue, white.
std::vector<uint8_t> MipChain()
{
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint8_t> texels;
    for (int level = 0, size = 8; level < 4; ++level, size /= 2) {
        const int padded = std::max(size, 4);
        for (int i = 0; i < padded * padded; ++i) {
            texels.push_back(uint8_t(colours[level] >> 8));
            texels.push_back(uint8_t(colours[level]));
        }
    }
    return texels;
}

TEST_F(GXTexture, MipLevelsFollowTheScreenSize)
{
    std::vector<uint8_t> texels = MipChain();
    EXPECT_EQ(texels.size(), GXGetTexBufferSize(8, 8, GX_TF_RGB565, true, 4));
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 8, 8, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, true);
    GXInitTexObjLOD(&object, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 3, 0, false, true, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP0);
    const struct {
        float size;
        uint32_t rgb;
    } cases[] = {{16, 0xFF0000}, {8, 0xFF0000}, {4, 0x00FF00}, {2, 0x0000FF}, {1, 0xFFFFFF}};
    for (const auto& c : cases) {
        Clear(0x000000FF, 0xFFFFFF);
        Rect(0, 0, c.size, c.size, 0, 0, 1, 1);
        EXPECT_EQ(Pixel(0, 0) >> 8, c.rgb) << "drawn " << c.size << " pixels wide";
    }
}

TEST_F(GXTexture, AMinimumLevelAboveTheLoadedOnesReadsTheLastLoaded)
{
    std::vector<uint8_t> texels = MipChain();
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 8, 8, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, true);
    for (GXTexFilter filter : {GX_NEAR_MIP_NEAR, GX_LIN_MIP_LIN}) {
        GXInitTexObjLOD(&object, filter, GX_NEAR, 3, 1, 0, false, true, GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);   // levels 0 and 1 only
        Rect(0, 0, 4, 4, 0, 0, 1, 1);   // level 1 by the screen size, below the minimum
        EXPECT_EQ(Pixel(0, 0) >> 8, 0x00FF00u) << "filter " << filter;
    }
}

TEST_F(GXTexture, DualGenerationNormalisesAndPostTransforms)
{
    std::vector<uint8_t> texels = Ramp();
    Load(texels, 4, 4, GX_TF_RGB565);
    // The texture matrix doubles s; the post-transform adds a quarter.
    const Mtx doubleS = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const Mtx shift = {{1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(doubleS, GX_TEXMTX0, GX_TG_MTX2x4);
    GXLoadTexMtxImm(shift, GX_PTTEXMTX0 + 3, GX_TG_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, false, GX_PTTEXMTX0 + 3);
    Rect(0, 0, 4, 1, 0, 0, 0.5f, 0);   // s = 2 * (0.0625 .. 0.4375) + 0.25
    EXPECT_EQ(Pixel(0, 0) >> 24, 0x42u);
    EXPECT_EQ(Pixel(1, 0) >> 24, 0x84u);
    EXPECT_EQ(Pixel(2, 0) >> 24, 0xFFu);
    // (0.75, 0, 1) normalised is (0.6, 0, 0.8); a post-transform that makes
    // q 1 then leaves s = 0.6 (texel 2) where without normalising it is 0.75
    // (texel 3).
    const Mtx qOne = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
    GXLoadTexMtxImm(qOne, GX_PTTEXMTX0, GX_TG_MTX3x4);
    for (bool normalise : {true, false}) {
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_IDENTITY, normalise, GX_PTTEXMTX0);
        Rect(0, 1, 1, 2, 0.75f, 0, 0.75f, 0);
        EXPECT_EQ(Pixel(0, 1) >> 24, normalise ? 0x84u : 0xFFu);
    }
}

TEST_F(GXTexture, StageModesCombineTexelAndVertexColour)
{
    std::vector<uint8_t> texels(32, 0);
    texels[0] = 0x4F, texels[1] = 0x80;   // red 0xFF, green 0x88, blue 0, alpha 0x92
    Load(texels, 4, 4, GX_TF_RGB5A3);
    const struct {
        GXTevMode mode;
        uint32_t rgb;
    } cases[] = {{GX_MODULATE, 0x802200}, {GX_REPLACE, 0xFF8800}, {GX_DECAL, 0xC8690D}, {GX_PASSCLR, 0x804020}};
    for (const auto& c : cases) {
        GXSetTevOp(GX_TEVSTAGE0, c.mode);
        Rect(0, 0, 1, 1, 0.1f, 0.1f, 0.1f, 0.1f, 0x804020FF);
        EXPECT_EQ(Pixel(0, 0) >> 8, c.rgb) << "mode " << c.mode;
    }
}

// One 4 by 4 RGBA8 tile whose texel (0, 0) is the colour.
std::vector<uint8_t> SolidTexel(uint32_t rgba)
{
    std::vector<uint8_t> tile(64, 0);
    tile[0] = uint8_t(rgba), tile[1] = uint8_t(rgba >> 24);       // alpha, red
    tile[32] = uint8_t(rgba >> 16), tile[33] = uint8_t(rgba >> 8);   // green, blue
    return tile;
}

TEST_F(GXTexture, TexturesLoadedAgainUnchangedAreNotDecodedAgain)
{
    std::vector<uint8_t> a = SolidTexel(0x11223344), b = SolidTexel(0x55667788);
    const uint32_t before = plGXTextureDecodes();
    for (int round = 0; round < 3; ++round) {
        Load(a, 4, 4, GX_TF_RGBA8);
        EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u) << round;
        Load(b, 4, 4, GX_TF_RGBA8);
        EXPECT_EQ(Texel(0, 0, 4, 4), 0x55667788u) << round;
    }
    EXPECT_EQ(plGXTextureDecodes() - before, 2u);
    // The same bytes as another size or format are another texture.
    Load(a, 4, 4, GX_TF_IA8);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x11111144u);   // alpha 0x44, intensity 0x11
    EXPECT_EQ(plGXTextureDecodes() - before, 3u);
}

TEST_F(GXTexture, TexelsRewrittenInPlaceAreDecodedAgainOnceTheGraphicsIsTold)
{
    // Each way of telling: a data-cache store or flush over the bytes, the
    // texture cache's invalidation (the display flip's, once a frame), a
    // display copy (a new frame), a texture copy into them.
    const std::function<void(std::vector<uint8_t>&)> tellings[] = {
        [](std::vector<uint8_t>& texels) { DCStoreRange(texels.data() + 32, 4); },
        [](std::vector<uint8_t>& texels) { DCFlushRange(texels.data(), uint32_t(texels.size())); },
        [](std::vector<uint8_t>&) { GXInvalidateTexAll(); },
        [](std::vector<uint8_t>&) { GXCopyDisp(nullptr, false); },
    };
    uint8_t blue = 0x90;
    std::vector<std::vector<uint8_t>> textures(std::size(tellings), SolidTexel(0x11223344));
    for (size_t way = 0; way < std::size(tellings); ++way) {
        const auto& tell = tellings[way];
        std::vector<uint8_t>& texels = textures[way];
        Load(texels, 4, 4, GX_TF_RGBA8);
        EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
        // Blue rewritten with no word to the graphics: within the frame the
        // texture cache keeps what it decoded, as the console's does.
        texels[33] = ++blue;
        Load(texels, 4, 4, GX_TF_RGBA8);
        EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
        tell(texels);
        Load(texels, 4, 4, GX_TF_RGBA8);
        EXPECT_EQ(Texel(0, 0, 4, 4), 0x11220044u | uint32_t(blue) << 8);
    }
    // A store elsewhere leaves the texture as it was decoded.
    std::vector<uint8_t> texels = SolidTexel(0x11223344), elsewhere(64);
    Load(texels, 4, 4, GX_TF_RGBA8);
    texels[33] = 0x77;
    DCStoreRange(elsewhere.data(), uint32_t(elsewhere.size()));
    Load(texels, 4, 4, GX_TF_RGBA8);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
}

TEST_F(GXTexture, AnUnchangedLoadComparesTheBytesOnlyAfterAWriteTheGraphicsIsToldOf)
{
    std::vector<uint8_t> texels = SolidTexel(0x11223344);
    auto loadUnchanged = [&texels] {
        GXTexObj object;
        GXInitTexObj(&object, texels.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
        GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, true, GX_ANISO_1);
        plGXLoadTexObjUnchanged(&object, GX_TEXMAP0);
    };
    loadUnchanged();
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
    // New frames alone do not compare the bytes: blue rewritten untold stays
    // as it was decoded.
    texels[33] = 0x90;
    GXCopyDisp(nullptr, false);
    GXInvalidateTexAll();
    loadUnchanged();
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
    // Told of, in the frame or before it, the change shows.
    const std::function<void()> tellings[] = {
        [&texels] { DCStoreRange(texels.data() + 32, 4); },
        [&texels] {
            DCFlushRange(texels.data(), uint32_t(texels.size()));
            GXInvalidateTexAll();
        },
        [&texels] {
            // The EFB's corner cleared to the copy's clear colour, then copied.
            GXSetCopyClear({0x55, 0x66, 0x77, 0xFF}, 0xFFFFFF);
            GXSetTexCopySrc(0, 0, 4, 4);
            GXSetTexCopyDst(4, 4, GX_TF_RGBA8);
            GXCopyTex(nullptr, true);
            GXCopyTex(texels.data(), false);
        },
    };
    const uint32_t shown[] = {0x11229044u, 0x11229144u, 0x556677FFu};
    for (size_t way = 0; way < std::size(tellings); ++way) {
        texels[33] = uint8_t(0x90 + way);
        tellings[way]();
        loadUnchanged();
        EXPECT_EQ(Texel(0, 0, 4, 4), shown[way]) << way;
        // Once compared, the bytes are taken as they are again.
        texels[33] = 0x10;
        GXInvalidateTexAll();
        loadUnchanged();
        EXPECT_EQ(Texel(0, 0, 4, 4), shown[way]) << way;
    }
}

TEST_F(GXTexture, ATextureCopyIntoATexturesBytesDecodesItAgain)
{
    std::vector<uint8_t> texels = SolidTexel(0x11223344);
    Load(texels, 4, 4, GX_TF_RGBA8);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x11223344u);
    // The EFB's pixel (0, 0) as the texture's first tile.
    GXSetCopyClear({0x55, 0x66, 0x77, 0xFF}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, 4, 4);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8);
    GXCopyTex(nullptr, true);   // clears the EFB's corner to the copy's clear colour
    GXCopyTex(texels.data(), false);
    Load(texels, 4, 4, GX_TF_RGBA8);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x556677FFu);
}

TEST_F(GXTexture, APaletteReloadedDecodesItsTextureAgain)
{

    std::vector<uint8_t> indices(32, 0);
    indices[0] = 0x10;   // texel (0, 0) entry 1
    Tlut(3, GX_TL_RGB565, {0, 0, 0x07, 0xE0});   // green
    Load(indices, 8, 8, GX_TF_C4, GX_NEAR, GX_CLAMP, true);
    EXPECT_EQ(Texel(0, 0, 8, 8), 0x00FF00FFu);
    Tlut(3, GX_TL_RGB565, {0, 0, 0xF8, 0x00});   // red
    Load(indices, 8, 8, GX_TF_C4, GX_NEAR, GX_CLAMP, true);
    EXPECT_EQ(Texel(0, 0, 8, 8), 0xFF0000FFu);
}

TEST_F(GXTexture, TheOldestTexturesLeaveTheCacheButNotTheirMaps)
{
    std::vector<uint8_t> first = SolidTexel(0x10203040);
    GXTexObj kept;
    GXInitTexObj(&kept, first.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&kept, GX_NEAR, GX_NEAR, 0, 0, 0, false, true, GX_ANISO_1);
    GXLoadTexObj(&kept, GX_TEXMAP0);
    // Many more textures than the cache keeps, through another map.
    std::vector<std::vector<uint8_t>> others;
    for (uint32_t i = 0; i < 600; ++i)
        others.push_back(SolidTexel(i));
    for (std::vector<uint8_t>& other : others) {
        GXTexObj object;
        GXInitTexObj(&object, other.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
        GXLoadTexObj(&object, GXTexMapID(1));
    }
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x10203040u);
    // Loaded again, the first texture is decoded again, the same.
    const uint32_t before = plGXTextureDecodes();
    GXLoadTexObj(&kept, GX_TEXMAP0);
    EXPECT_EQ(plGXTextureDecodes() - before, 1u);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x10203040u);
}

TEST_F(GXTexture, TexturesNoFrameLoadsForSecondsLeaveTheCacheButNotTheirMaps)
{
    // Map 0 holds a texture loaded once; through map 1 a texture is loaded
    // every frame and another a few frames before the last. Each frame
    // invalidates the cache twice (the display copy and the flip), for ten
    // seconds' worth.
    std::vector<uint8_t> left = SolidTexel(0x50607080), drawn = SolidTexel(0x10203040),
                         recent = SolidTexel(0x11335577);
    auto loadInto = [](std::vector<uint8_t>& texels, GXTexMapID map) {
        GXTexObj object;
        GXInitTexObj(&object, texels.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, false);
        GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, true, GX_ANISO_1);
        GXLoadTexObj(&object, map);
    };
    const GXTexMapID kOtherMap = GXTexMapID(1);
    loadInto(left, GX_TEXMAP0);
    for (int frame = 0; frame < 600; ++frame) {
        if (frame == 590)
            loadInto(recent, kOtherMap);
        GXCopyDisp(nullptr, false);
        GXInvalidateTexAll();
        loadInto(drawn, kOtherMap);
    }
    const uint32_t before = plGXTextureDecodes();
    loadInto(drawn, kOtherMap);
    loadInto(recent, kOtherMap);
    EXPECT_EQ(plGXTextureDecodes() - before, 0u);
    // Map 0 still reads what it was given; loaded again, its texture is
    // decoded again, the same.
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x50607080u);
    loadInto(left, GX_TEXMAP0);
    EXPECT_EQ(plGXTextureDecodes() - before, 1u);
    EXPECT_EQ(Texel(0, 0, 4, 4), 0x50607080u);
}

TEST_F(GXTexture, BufferSizesCoverWholeTiles)
{
    EXPECT_EQ(GXGetTexBufferSize(5, 3, GX_TF_RGBA8, false, 1), 8u * 4 * 4);
    EXPECT_EQ(GXGetTexBufferSize(9, 9, GX_TF_I4, false, 1), 16u * 16 / 2);
    EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_CMPR, true, 4), 32u * 3 + 32);
    EXPECT_EQ(GXGetTexBufferSize(8, 4, GX_TF_C8, false, 1), 32u);
}

}   // namespace
