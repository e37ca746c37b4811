// Render targets: creation and its corrections, the copy out of the EFB in
// every colour and depth format, making targets current, deleting them, the
// screen as a texture and the screen-to-texture request.
#include <cstring>
#include <string>
#include <vector>

#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"
#include "bKernel/bDebug.h"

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
    // the display's 16 colour bits: RGB565
    const Colour c = Texel(bScreenRenderTarget, 300, 200);
    EXPECT_EQ(c.r, 198);
    EXPECT_EQ(c.b, 33);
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
