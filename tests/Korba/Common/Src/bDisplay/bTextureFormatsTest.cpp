// Each texel format made by the texture builder reads back, drawn one texel a
// pixel, as the picture it was made from within the format's precision.
#include "bTextureTestEnv.h"

namespace {

// Draws a picture of flat blocks in ten tile formats and compares the pixels with the source, then
// checks the builder's output without drawing. The first half goes from Blocks through Build and
// LoadPackage to a bound texture, a quad of one pixel a texel, and Pixel. The second half calls
// texBuild and ltmxBuild directly, reading the file's big-endian fields through Word and passing
// in sources that must be refused.
class TextureFormats : public TextureTest {};

// 16 colours in 4x4 blocks, so that palettes and compressed blocks are exact
// up to their colour depth; alpha opaque.
TexImage Blocks()
{
    TexImage image{16, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // At x = 5, y = 9 the block is 2 * 4 + 1 = 9, giving red 144, green 147 and blue 693 &
            // 255 = 181. Red and green stay in range up to block 15 (240 and 75); only blue wraps.
            const int block = (y / 4) * 4 + x / 4;
            image.rgba.push_back(uint8_t(block * 16));
            image.rgba.push_back(uint8_t(255 - block * 12));
            image.rgba.push_back(uint8_t((block * 77) & 255));
            image.rgba.push_back(255);
        }
    return image;
}

// The weights add up to 256 and the 128 rounds to nearest, so white stays 255 and a grey keeps its
// value.
int Luminance(const uint8_t* p) { return (p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8; }

TEST_F(TextureFormats, EveryFormatReadsBackItsPicture)
{
    const TexImage picture = Blocks();
    // Tolerances: the format's colour depth, plus what the frame buffer's six
    // bits a channel and the stage's scale of two lose.
    const struct {
        int format;
        int tolerance;
        bool intensity;
    } cases[] = {
        {BTEXTUREFORMAT_TILE_8888ARGB, 4, false},  {BTEXTUREFORMAT_TILE_5A3ARGB, 12, false},
        {BTEXTUREFORMAT_TILE_565RGB, 12, false},   {BTEXTUREFORMAT_TILE_256PALETTE_RGB565, 12, false},
        {BTEXTUREFORMAT_TILE_256PALETTE_RGB5A3, 12, false}, {BTEXTUREFORMAT_TILE_16PALETTE_RGB565, 12, false},
        {BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3, 12, false},  {BTEXTUREFORMAT_TILE_S3TC, 12, false},
        {BTEXTUREFORMAT_TILE_I8, 4, true},         {BTEXTUREFORMAT_TILE_I4, 20, true},
    };
    // Filter 1 takes single texels, so neighbouring blocks don't mix at their edges.
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    for (const auto& c : cases) {
        LoadPackage({{"t.tex", "TEXR", Build(Source(c.format, {picture}))}});
        ASSERT_EQ(bdSetTexture(0, Texture("t.tex")), 1);
        // Sixteen units a side at the top-left corner with y pointing up, so pixel (x, y) shows
        // texel (x, y).
        Quad(-256, 208, -240, 224);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t drawn = Pixel(x, y);
                const uint8_t* p = &picture.rgba[size_t(y * 16 + x) * 4];
                for (int k = 0; k < 3; ++k) {
                    const int expected = c.intensity ? Luminance(p) : p[k];
                    // Red, green and blue sit at bits 24, 16 and 8; the alpha in the low byte is
                    // left out.
                    worst = std::max(worst, std::abs(int(drawn >> (24 - 8 * k) & 255) - expected));
                }
            }
        EXPECT_LE(worst, c.tolerance) << texFormatName(c.format);
        // The stage lets go of the texture before its package is closed.
        bdSetTexture(0, nullptr);
        bkClosePackage(package);
        package = nullptr;
    }
    bdPopProjectionMode();
}

}   // namespace

namespace {

uint32_t Word(const std::vector<uint8_t>& f, size_t at)
{
    return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

TEST(TextureBuilder, WritesEveryFieldAtItsOffset)
{
    TexSource source;
    source.format = BTEXTUREFORMAT_TILE_16PALETTE_RGB5A3;
    source.frames.assign(3, TexImage{8, 8, std::vector<uint8_t>(8 * 8 * 4, 200)});
    source.mipLevels = 2;
    source.durations = {100, -20, 300};
    source.cycleLength = 380;
    source.uOffset = 0.25f;
    source.vOffset = -1.5f;
    source.group = 0x1234;
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(texBuild(source, &f, &error)) << error;
    ASSERT_GE(f.size(), 160u);
    // 8x8 C4 is one 32-byte tile, its 4x4 level one more: 128 texels a frame.
    const uint32_t palette = Word(f, 108), image = Word(f, 112), durations = Word(f, 116);
    // The three frames take 64 bytes each after a 32-byte palette, so the duration table starts at
    // 160 + 32 + 192 = 384. The words at 136 and 140 are the float bits of 0.25 and -1.5.
    const struct {
        size_t offset, size;
        uint32_t value;
    } fields[] = {
        {0, 4, 0},        {4, 2, 0x1234},   {32, 4, 8},          {36, 4, 8},          {40, 4, 20},
        {44, 2, 0},       {46, 1, 2},       {47, 1, 3},          {48, 4, 380},        {53, 1, 0},
        {56, 4, 128},     {60, 4, 0},       {108, 4, 160},       {112, 4, 160 + 32},  {116, 4, 160 + 32 + 3 * 64},
        {120, 4, 0},      {128, 4, 0},      {136, 4, 0x3E800000}, {140, 4, 0xBFC00000}, {144, 1, 0},
    };
    for (const auto& field : fields) {
        uint32_t value = 0;
        for (size_t i = 0; i < field.size; ++i)
            value = value << 8 | f[field.offset + i];
        EXPECT_EQ(value, field.value) << "offset " << field.offset;
    }
    EXPECT_EQ(Word(f, durations + 4), uint32_t(-20));
    EXPECT_EQ(f.size(), durations + 32u);   // the table padded to 32 bytes
    EXPECT_EQ(image - palette, 32u);        // 16 entries of two bytes
}

TEST(TextureBuilder, RefusesWhatCannotBeATexture)
{
    const TexImage small{4, 4, std::vector<uint8_t>(64, 255)}, other{8, 4, std::vector<uint8_t>(128, 255)};
    // Each source has one fault: a format outside the tile ones, frames of two sizes, and one
    // duration for two frames.
    TexSource unknown, sizes, durations;
    unknown.format = BTEXTUREFORMAT_8888ARGB;
    unknown.frames = {small};
    sizes.format = BTEXTUREFORMAT_TILE_I8;
    sizes.frames = {small, other};
    durations.format = BTEXTUREFORMAT_TILE_I8;
    durations.frames = {small, small};
    durations.durations = {100};
    std::vector<uint8_t> file;
    std::string error;
    for (const TexSource* source : {&unknown, &sizes, &durations})
        EXPECT_FALSE(texBuild(*source, &file, &error));
    LtmxSource notCube;
    notCube.type = LTMX_OCTREE;
    notCube.sizeX = 4, notCube.sizeY = 4, notCube.sizeZ = 2;
    // Thirty-two colours are the right count for 4 x 4 x 2, so only the unequal sides are at
    // fault.
    notCube.colours.assign(32, 0);
    EXPECT_FALSE(ltmxBuild(notCube, &file, &error));
}

}   // namespace
