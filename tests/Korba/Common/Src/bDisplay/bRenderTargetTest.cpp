// Render targets: creation and its corrections, the copy out of the EFB in
// every colour and depth format, making targets current, deleting them, the
// screen as a texture and the screen-to-texture request.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplayTestEnv.h"
#include "bKernel/bDebug.h"
#include "bPictureCheck.h"

namespace {

struct RenderTargets : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        bVerboseModule |= BDVERBOSEMODULE_DISPLAY;
        bVerboseLevel = 1;
        // Until a texture has left stage 0, untextured alpha is written as
        // given; from then on 0-128 alpha is doubled. Tests start from then.
        _TBRenderTarget* t = bdCreateRenderTarget(8, 8, 32, 0, 1);
        bdSetRenderTargetAsTexture(t, 0);
        bdDeleteRenderTarget(t);
        log.clear();
    }
};

struct Colour {
    int r, g, b, a;
};

// Texel (x, y) of a tiled buffer of the given width, as red, green, blue and
// alpha, read by hand from the hardware's layouts.
Colour Texel(const _TBRenderTarget* t, int x, int y)
{
    const uint8_t* p = t->colourBuffer;
    const int w = t->width;
    auto tile = [&](int tw, int th, int bytes) {
        const int tilesX = (w + tw - 1) / tw;
        return p + size_t((y / th) * tilesX + x / tw) * size_t(bytes);
    };
    switch (t->texture.format) {
    case BTEXTUREFORMAT_TILE_8888ARGB: {
        const uint8_t* ar = tile(4, 4, 64) + ((y % 4) * 4 + x % 4) * 2;
        return {ar[1], ar[32], ar[33], ar[0]};
    }
    case BTEXTUREFORMAT_TILE_565RGB:
    case BTEXTUREFORMAT_TILE_5A3ARGB: {
        const uint8_t* at = tile(4, 4, 32) + ((y % 4) * 4 + x % 4) * 2;
        const int v = at[0] << 8 | at[1];
        auto e5 = [](int c) { return c << 3 | c >> 2; };
        if (t->texture.format == BTEXTUREFORMAT_TILE_565RGB)
            return {e5(v >> 11), (v >> 5 & 63) << 2 | (v >> 9 & 3), e5(v & 31), 255};
        if (v & 0x8000)
            return {e5(v >> 10 & 31), e5(v >> 5 & 31), e5(v & 31), 255};
        const int a = v >> 12 & 7;
        return {(v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17, a << 5 | a << 2 | a >> 1};
    }
    case BTEXTUREFORMAT_TILE_I8:
    case BTEXTUREFORMAT_TILE_A8: {
        const int i = tile(8, 4, 32)[(y % 4) * 8 + x % 8];
        return {i, i, i, i};
    }
    case BTEXTUREFORMAT_TILE_I4: {
        const int n = (y % 8) * 8 + x % 8;
        const int i = (tile(8, 8, 32)[n / 2] >> (n % 2 ? 0 : 4) & 15) * 17;
        return {i, i, i, i};
    }
    default: return {-1, -1, -1, -1};
    }
}

void ExpectNear(const Colour& got, const Colour& want, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, 2) << what;
    EXPECT_NEAR(got.g, want.g, 2) << what;
    EXPECT_NEAR(got.b, want.b, 2) << what;
    EXPECT_NEAR(got.a, want.a, 2) << what;
}

// Draws the picture of the format tests into the current 16 by 8 target:
// the left half in one colour over the whole cleared to the other.
void DrawHalves()
{
    bdSetViewport(0, 0, 8, 8);
    bdSetClipRectangle(0, 0, 8, 8);
    bdClear(32, 130, 243, 255, 1.0f, 0, 0x1F);
}

TEST_F(RenderTargets, CreationClampsCorrectsAndRefuses)
{
    struct Case {
        const char* what;
        int width, height, colourBits, depthBits;
        unsigned flags;
        bool made;
        int wantWidth, wantHeight, wantDepthBits;
        EBTextureFormat format;
        const char* report;
    };
    const char* wide = "specified width (640) exceeds screen width (512) and cannot be used, clamping to 512";
    const Case cases[] = {
        {"too large", 640, 480, 32, 0, 1, true, 512, 448, 0, BTEXTUREFORMAT_TILE_8888ARGB, wide},
        {"32-bit intensity", 16, 16, 32, 0, 0x11, false, 0, 0, 0, BTEXTUREFORMAT_INVALID, nullptr},
        {"4-bit with alpha", 16, 16, 4, 0, 0x21, false, 0, 0, 0, BTEXTUREFORMAT_INVALID, nullptr},
        {"no width", 0, 16, 32, 0, 1, false, 0, 0, 0, BTEXTUREFORMAT_INVALID, nullptr},
        {"no height", 16, -3, 32, 0, 1, false, 0, 0, 0, BTEXTUREFORMAT_INVALID, nullptr},
        {"4-bit", 16, 16, 4, 0, 1, true, 16, 16, 0, BTEXTUREFORMAT_TILE_I4, nullptr},
        {"8-bit intensity", 16, 16, 8, 8, 0x11, true, 16, 16, 8, BTEXTUREFORMAT_TILE_I8, nullptr},
        {"8-bit alpha", 16, 16, 8, 16, 1, true, 16, 16, 16, BTEXTUREFORMAT_TILE_A8, nullptr},
        {"16-bit", 16, 16, 16, 24, 1, true, 16, 16, 24, BTEXTUREFORMAT_TILE_565RGB, nullptr},
        {"16-bit with alpha", 16, 16, 16, 0, 0x21, true, 16, 16, 0, BTEXTUREFORMAT_TILE_5A3ARGB, nullptr},
        {"depth 32", 16, 16, 32, 32, 1, true, 16, 16, 24, BTEXTUREFORMAT_TILE_8888ARGB,
         "Invalid Z buffer size (32 bits): Forcing to 24 bit"},
        {"depth 12", 16, 16, 32, 12, 1, true, 16, 16, 16, BTEXTUREFORMAT_TILE_8888ARGB,
         "Invalid Z buffer size (12 bits): Forcing to 16 bit"},
        // the display's bits: 16 colour, 24 depth after its opening
        {"display bits", 16, 16, 4, 0, 0, true, 16, 16, 24, BTEXTUREFORMAT_TILE_565RGB, nullptr},
    };
    for (const Case& c : cases) {
        log.clear();
        _TBRenderTarget* t = bdCreateRenderTarget(c.width, c.height, c.colourBits, c.depthBits, c.flags);
        ASSERT_EQ(t != nullptr, c.made) << c.what;
        if (c.report)
            EXPECT_TRUE(Logged(c.report)) << c.what << ": " << log;
        else
            EXPECT_EQ(log.find("bdCreateRenderTarget"), std::string::npos) << c.what << ": " << log;
        if (c.width == 640) {
            EXPECT_TRUE(Logged("specified height (480) exceeds screen height (448) and cannot be used, clamping to 448"));
        }
        if (!t)
            continue;
        int w = 0, h = 0, colourBits = 0, depthBits = -1;
        bdGetRenderTargetInfo(t, &w, &h, &colourBits, &depthBits);
        EXPECT_EQ(w, c.wantWidth) << c.what;
        EXPECT_EQ(h, c.wantHeight) << c.what;
        EXPECT_EQ(depthBits, c.wantDepthBits) << c.what;
        EXPECT_EQ(t->depthBuffer != nullptr, c.wantDepthBits != 0) << c.what;
        EXPECT_EQ(t->texture.format, c.format) << c.what;
        EXPECT_EQ(t->texture.width, w) << c.what;
        EXPECT_EQ(t->texture.texelsPerFrame, w * h) << c.what;
        EXPECT_EQ(t->texture.image, t->colourBuffer) << c.what;
        EXPECT_EQ(t->texture.stamp, bFlipCount - 1) << c.what;
        EXPECT_EQ(t->viewport[2], w) << c.what;
        EXPECT_EQ(t->clip[3], h) << c.what;
        EXPECT_EQ(bRenderTargetList.previous, t) << c.what << ": added at the tail";
        bdDeleteRenderTarget(t);
    }
    EXPECT_EQ(bRenderTargetList.next, &bRenderTargetList);
}

// Each colour format takes the two halves of the picture as worked out by
// hand from the EFB's colours (195, 65, 32, 130) and (32, 130, 243, 255), which
// its six bits a channel hold as they are (alpha 65 is doubled).
TEST_F(RenderTargets, EveryColourFormatCopiesThePicture)
{
    struct Case {
        const char* what;
        int colourBits;
        unsigned flags;
        Colour right, left;
    };
    const Case cases[] = {
        {"RGBA8", 32, 1, {195, 65, 32, 130}, {32, 130, 243, 255}},
        {"RGB565", 16, 1, {198, 65, 33, 255}, {33, 130, 247, 255}},
        {"RGB5A3", 16, 0x21, {204, 68, 34, 146}, {33, 132, 247, 255}},
        {"I4", 4, 1, {204, 204, 204, 204}, {34, 34, 34, 34}},
        {"I8", 8, 0x11, {195, 195, 195, 195}, {32, 32, 32, 32}},
        {"A8", 8, 1, {130, 130, 130, 130}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        _TBRenderTarget* t = bdCreateRenderTarget(16, 8, c.colourBits, 0, c.flags);
        ASSERT_NE(t, nullptr) << c.what;
        bdSetRenderTarget(t, 195, 65, 32, 65, 1.0f, BDSETRENDERTARGET_CLEARCOLOUR | BDSETRENDERTARGET_CLEARDEPTH);
        DrawHalves();
        bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
        EXPECT_EQ(t->texture.stamp, bFlipCount) << c.what;
        ExpectNear(Texel(t, 12, 5), c.right, std::string(c.what) + " right");
        ExpectNear(Texel(t, 2, 3), c.left, std::string(c.what) + " left");
        EXPECT_EQ(bdSetRenderTargetAsTexture(t, 0), 1) << c.what;
        EXPECT_EQ(bRenderState.textures[0], &t->texture) << c.what;
        bdDeleteRenderTarget(t);
        EXPECT_EQ(bRenderState.textures[0], nullptr) << c.what << ": unbound by the delete";
    }
}

// The EFB's pixel (x, y) from the top left as red, green, blue and alpha.
Colour Shown(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A channel as the EFB's six bits keep it: the top two bits repeated below.
int SixBits(int value) { return (value >> 2) << 2 | value >> 6; }

// A texel modulated by the vertex colour 128 through the texture stage's
// doubling: the hardware's lerp weighs by 128 + (128 >> 7) = 129 of 256.
int Modulated(int texel) { return std::min(2 * ((texel * 129) >> 8), 255); }

// A modulated channel blended by its alpha over black, weighed likewise.
int OverBlack(int channel, int alpha) { return channel * (alpha + (alpha >> 7)) >> 8; }

// The two halves drawn into a target of each colour format, read back by the
// texture sampler: each target is bound and drawn on the screen, 64 by 32
// pixels a target in a row, once as it is and once blended by its alpha over
// the black below. Worked by hand from the texels of the test above.
TEST_F(RenderTargets, EveryFormatDrawnIntoIsReadBackAsATexture)
{
    struct Case {
        const char* what;
        int colourBits;
        unsigned flags;
    };
    const Case cases[] = {{"RGBA8", 32, 1}, {"RGB565", 16, 1}, {"RGB5A3", 16, 0x21},
                          {"I4", 4, 1},     {"I8", 8, 0x11},   {"A8", 8, 1}};
    std::vector<_TBRenderTarget*> targets;
    for (const Case& c : cases) {
        targets.push_back(bdCreateRenderTarget(16, 8, c.colourBits, 0, c.flags));
        ASSERT_NE(targets.back(), nullptr) << c.what;
        bdSetRenderTarget(targets.back(), 195, 65, 32, 65, 1.0f,
                          BDSETRENDERTARGET_CLEARCOLOUR | BDSETRENDERTARGET_CLEARDEPTH);
        DrawHalves();
    }
    bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
    bdSetViewport(0, 0, 512, 448);
    bdSetClipRectangle(0, 0, 512, 448);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    ASSERT_TRUE(bdBeginScene());
    auto vertex = [](float x, float y, float u, float v) {
        return _TBPrimVertex{{x, y, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, u, v};
    };
    for (int blended = 0; blended < 2; blended++) {
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, unsigned(blended), 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
        for (size_t k = 0; k < targets.size(); k++) {
            ASSERT_EQ(bdSetRenderTargetAsTexture(targets[k], 0), 1) << cases[k].what;
            // columns 16 + 80k to 80 + 80k, rows 112 to 144 and 240 to 272
            const float x0 = -240.0f + 80.0f * float(k), x1 = x0 + 64.0f, y1 = blended ? -16.0f : 112.0f;
            _TBPrimVertex strip[4] = {vertex(x0, y1, 0, 0), vertex(x0, y1 - 32, 0, 1), vertex(x1, y1, 1, 0),
                                      vertex(x1, y1 - 32, 1, 1)};
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
        }
    }
    bdEndScene();
    bdPopProjectionMode();
    bCheckPicture("display/render_targets.png", 2);
    // The middle of each half: texel columns 2 and 12 at pixels 8 and 48 of
    // the target's 64. RGBA8 keeps (195, 65, 32, 130) and (32, 130, 243,
    // 255), I8 195 and 32 in every channel, A8 the alphas 130 and 255 and
    // RGB5A3 (204, 68, 34, 146) on the right: modulated 195 is 196 and 243
    // is 244, 199 and 247 in six bits; the right half of RGBA8 blended, 196
    // x 131 / 256 = 100, shows 101.
    auto shown = [](int r, int g, int b) {
        return Colour{SixBits(Modulated(r)), SixBits(Modulated(g)), SixBits(Modulated(b)), 0};
    };
    auto blended = [](int r, int g, int b, int a) {
        const int alpha = Modulated(a);
        return Colour{SixBits(OverBlack(Modulated(r), alpha)), SixBits(OverBlack(Modulated(g), alpha)),
                      SixBits(OverBlack(Modulated(b), alpha)), 0};
    };
    const struct {
        int target, x;
        bool blended;
        Colour want;
    } hand[] = {
        {0, 48, false, shown(195, 65, 32)},          {0, 8, false, shown(32, 130, 243)},
        {0, 48, true, blended(195, 65, 32, 130)},    {0, 8, true, blended(32, 130, 243, 255)},
        {4, 48, false, shown(195, 195, 195)},        {4, 8, false, shown(32, 32, 32)},
        {5, 48, false, shown(130, 130, 130)},        {5, 8, false, shown(255, 255, 255)},
        {2, 48, false, shown(204, 68, 34)},          {2, 48, true, blended(204, 68, 34, 146)},
    };
    EXPECT_EQ(hand[0].want.r, 199);
    EXPECT_EQ(hand[1].want.b, 247);
    EXPECT_EQ(hand[2].want.r, 101);
    for (const auto& h : hand) {
        const Colour got = Shown(16 + 80 * h.target + h.x, h.blended ? 256 : 128);
        const std::string what = std::string(cases[h.target].what) + (h.blended ? " blended " : " ") +
                                 std::to_string(h.x);
        EXPECT_NEAR(got.r, h.want.r, 1) << what;
        EXPECT_NEAR(got.g, h.want.g, 1) << what;
        EXPECT_NEAR(got.b, h.want.b, 1) << what;
    }
    for (_TBRenderTarget* t : targets)
        bdDeleteRenderTarget(t);
}

// The 16-bit depth leaves the copy in the byte order the sampler reads: big
// endian, the depth's top 16 bits. The 24-bit and 8-bit copies likewise.
TEST_F(RenderTargets, DepthIsCopiedInEachSize)
{
    for (int bits : {8, 16, 24}) {
        _TBRenderTarget* t = bdCreateRenderTarget(8, 4, 32, bits, 1);
        ASSERT_NE(t, nullptr);
        bdSetRenderTarget(t, 0, 0, 0, 127, 0.25f, BDSETRENDERTARGET_CLEARDEPTH);
        uint32_t depth = 0;
        GXPeekZ(3, 2, &depth);
        bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
        const uint8_t* d = t->depthBuffer;
        const int texel = 2 * 4 + 3;   // one tile: (3, 2)
        if (bits == 8) {
            EXPECT_EQ(d[2 * 8 + 3], depth >> 16);
        } else if (bits == 16) {
            EXPECT_EQ(uint32_t(d[texel * 2] << 8 | d[texel * 2 + 1]), depth >> 8);
        } else {
            EXPECT_EQ(uint32_t(d[texel * 2 + 1] << 16 | d[texel * 2 + 32] << 8 | d[texel * 2 + 33]), depth);
        }
        EXPECT_NE(depth, 0u);
        EXPECT_NE(depth, 0xFFFFFFu);
        bdDeleteRenderTarget(t);
    }
}

TEST_F(RenderTargets, MakingCurrentCopiesOutClearsAndKeeps)
{
    _TBRenderTarget* a = bdCreateRenderTarget(16, 8, 32, 0, 1);
    _TBRenderTarget* b = bdCreateRenderTarget(16, 8, 32, 0, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(bdSetRenderTarget(a, 195, 65, 32, 127, 1.0f, BDSETRENDERTARGET_CLEARCOLOUR), 1);
    EXPECT_EQ(bCurrentRenderTarget, a);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget, a);
    // the copy-clear colour of the display: black
    GXSetCopyClear({0, 0, 0, 0}, 0xFFFFFF);
    // Twice current: copied out at the second call, which clears the EFB ...
    bdSetRenderTarget(a, 0, 0, 0, 127, 1.0f, 0);
    EXPECT_EQ(Texel(a, 5, 5).r, 195);
    EXPECT_EQ(bCurrentRenderTarget, a);
    bdSetRenderTarget(b, 0, 0, 0, 127, 1.0f, 0);
    EXPECT_EQ(Texel(a, 5, 5).r, 0) << "the EFB was cleared by the copy";
    // ... unless its flags keep the EFB, so the next target starts from it.
    bdSetRenderTarget(a, 195, 65, 32, 127, 1.0f, BDSETRENDERTARGET_CLEARCOLOUR);
    bdSetRenderTarget(b, 0, 0, 0, 127, 1.0f, BDSETRENDERTARGET_KEEPEFB);
    bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
    EXPECT_EQ(Texel(b, 5, 5).r, 195);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget, &bRenderTargetList);
    // Deleting the current target returns drawing to the screen.
    bdSetRenderTarget(a, 0, 0, 0, 127, 1.0f, 0);
    bdDeleteRenderTarget(a);
    EXPECT_EQ(bCurrentRenderTarget, nullptr);
    EXPECT_EQ(bDisplayInfo.currentRenderTarget, &bRenderTargetList);
    EXPECT_EQ(bRenderTargetList.next, b);
    bdDeleteRenderTarget(nullptr);
    EXPECT_EQ(bRenderTargetList.next, &bRenderTargetList);
}

// A target bound on a stage that was switched off afterwards is forgotten by
// the stage when the target goes: nothing is left pointing at freed memory.
TEST_F(RenderTargets, ADeletedTargetLeavesNoStageHoldingIt)
{
    _TBRenderTarget* t = bdCreateRenderTarget(8, 8, 32, 0, 1);
    ASSERT_NE(t, nullptr);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 1, 1);
    ASSERT_EQ(bdSetRenderTargetAsTexture(t, 1), 1);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 1, 0);
    bdDeleteRenderTarget(t);
    EXPECT_EQ(bRenderState.textures[1], nullptr);
}

// With flag 0x4 the copy is made without the vertical filter: a line between
// two colours keeps its colour; with the display's filter (here one that
// blends the lines) it is blended.
TEST_F(RenderTargets, TheNoFilterFlagCopiesLinesAsTheyAre)
{
    const uint8_t blending[7] = {8, 8, 10, 12, 10, 8, 8};
    std::memcpy(bDisplayInfo.renderMode.vfilter, blending, 7);
    bCopyFilterRestore();
    for (unsigned flags : {0x1u, 0x5u}) {
        _TBRenderTarget* t = bdCreateRenderTarget(8, 8, 32, 0, flags);
        ASSERT_NE(t, nullptr);
        bdSetRenderTarget(t, 0, 0, 0, 127, 1.0f, BDSETRENDERTARGET_CLEARCOLOUR);
        bdSetViewport(0, 0, 8, 4);
        bdSetClipRectangle(0, 0, 8, 4);
        bdClear(255, 255, 255, 127, 1.0f, 0, 0xF);
        bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
        if (flags & BDRENDERTARGET_NOFILTER)
            EXPECT_EQ(Texel(t, 2, 3).r, 255);
        else
            EXPECT_LT(Texel(t, 2, 3).r, 255);
        bdDeleteRenderTarget(t);
    }
}

TEST_F(RenderTargets, TheScreenAsATextureIsMadeOnDemand)
{
    EXPECT_EQ(bScreenRenderTarget, nullptr);
    bdClear(195, 65, 32, 127, 1.0f, 0, 0x1F);
    _TBScreenAsTextureInfo info{400, 0, 512, 0, 0.0f, 0.0f};
    EXPECT_EQ(bdSetScreenAsTexture(0, 0, &info), 1);
    ASSERT_NE(bScreenRenderTarget, nullptr);
    EXPECT_EQ(bScreenRenderTarget->width, 512);
    EXPECT_EQ(bScreenRenderTarget->height, 448);
    EXPECT_EQ(bScreenRenderTarget->depthBuffer, nullptr);
    EXPECT_EQ(bRenderState.textures[0], &bScreenRenderTarget->texture);
    EXPECT_FLOAT_EQ(info.maxU, 400.0f / 512.0f);
    EXPECT_FLOAT_EQ(info.maxV, 400.0f / 512.0f);
    // Eight bits a channel whatever the display's 16 colour bits: the cleared colour as it was, where RGB565
    // would give (198, 65, 33).
    EXPECT_EQ(bScreenRenderTarget->colourBits, 32);
    const Colour c = Texel(bScreenRenderTarget, 300, 200);
    EXPECT_EQ(c.r, 195);
    EXPECT_EQ(c.g, 65);
    EXPECT_EQ(c.b, 32);
    bdEndScreenAsTexture();
    EXPECT_EQ(bScreenRenderTarget, nullptr);
    EXPECT_EQ(bRenderState.textures[0], nullptr);
    bdEndScreenAsTexture();
    // Deleting every target forgets the screen's too; it is made again.
    EXPECT_EQ(bdSetScreenAsTexture(1, 0, nullptr), 1);
    bdDeleteRenderTarget(nullptr);
    EXPECT_EQ(bScreenRenderTarget, nullptr);
    EXPECT_EQ(bdSetScreenAsTexture(1, 0, nullptr), 1);
    EXPECT_NE(bScreenRenderTarget, nullptr);
}

// A texture to resample into: 8 by 4 texels of RGBA8 on the heap.
struct OwnTexture {
    _TBTexture texture{};
    std::vector<uint8_t> texels = std::vector<uint8_t>(8 * 4 * 4);
    OwnTexture(EBTextureFormat format, int width, int height)
    {
        texture.format = format;
        texture.width = width;
        texture.height = height;
        texture.frames = texture.mipLevels = 1;
        texture.texelsPerFrame = width * height;
        texture.image = texels.data();
        texture.stamp = bFlipCount - 1;
    }
};

TEST_F(RenderTargets, AScreenToTextureRequestIsCarriedOutAtTheFlipItIsDueAt)
{
    OwnTexture own(BTEXTUREFORMAT_TILE_8888ARGB, 8, 4);
    // the screen's left half red, its right half blue, in the frame flipped
    bdClear(255, 0, 0, 0, 1.0f, 0, 0x1F);
    bRequestScreenToTexture(&own.texture, -100, 0, 1000, 448, 2);
    EXPECT_EQ(bScreenToTexture.x, 0);
    EXPECT_EQ(bScreenToTexture.width, 512) << "clipped to the frame buffer";
    for (int flip = 1; flip <= 3; ++flip) {
        bdClear(255, 0, 0, 0, 1.0f, 0, 0x1F);
        bdSetViewport(256, 0, 256, 448);
        bdSetClipRectangle(256, 0, 256, 448);
        bdClear(0, 0, 255, 0, 1.0f, 0, 0x1F);
        bdSetViewport(0, 0, 512, 448);
        bdSetClipRectangle(0, 0, 512, 448);
        bdFlip(0, 0, 0, 127, 0);
        EXPECT_EQ(bScreenToTexture.state, flip < 3 ? BSCREENTOTEXTURE_REQUESTED : BSCREENTOTEXTURE_DONE) << flip;
    }
    // texel (1, 1) from EFB column 64, texel (6, 2) from column 384: alpha made opaque
    const uint8_t* first = own.texels.data() + (1 * 4 + 1) * 2;
    const uint8_t* second = own.texels.data() + (2 * 4 + 2) * 2 + 64;
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 255);
    EXPECT_EQ(first[33], 0);
    EXPECT_EQ(second[0], 255);
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[33], 255);
}

TEST_F(RenderTargets, ARequestOnATextureItCantFillFails)
{
    struct Case {
        const char* what;
        EBTextureFormat format;
        int width;
        bool reported;
    };
    const Case cases[] = {{"linear format", BTEXTUREFORMAT_8888ARGB_LINEAR, 8, true},
                          {"no size", BTEXTUREFORMAT_TILE_8888ARGB, 0, true}};
    for (const Case& c : cases) {
        log.clear();
        OwnTexture own(c.format, c.width, 4);
        bRequestScreenToTexture(&own.texture, 0, 0, 64, 64, 0);
        bdFlip(0, 0, 0, 127, 0);
        EXPECT_EQ(bScreenToTexture.state, BSCREENTOTEXTURE_FAILED) << c.what;
        EXPECT_EQ(Logged("bdLockTexture: Unable to lock unknown texture format"), c.reported) << c.what;
    }
}

}   // namespace
