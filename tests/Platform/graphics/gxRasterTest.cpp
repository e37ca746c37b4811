// Scan conversion: coverage by the top-left rule, culling, clipping and
// perspective-correct attributes.
#include <cmath>
#include <limits>

#include "Platform/Src/graphics/gxState.h"
#include "Platform/Src/plInternal.h"
#include "gxTestSupport.h"

namespace {

constexpr uint32_t kRed = 0x640000FF;   // 100 of red: doubled coverage would show as 200

using GXRaster = GXTest;

TEST_F(GXRaster, SharedEdgesCoverEveryPixelOnce)
{
    // Additive blending shows any pixel drawn twice. A fan of triangles around
    // an off-grid centre shares edges of every slope, on and off pixel centres.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP);
    GXSetZMode(false, GX_ALWAYS, false);
    const float cx = 30.5f, cy = 20.0f;
    const float ring[][2] = {{4, 4}, {30.5f, 2}, {60, 4}, {62, 20}, {60, 44}, {30, 46}, {3, 44}, {2, 20.5f}};
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 24);
    for (int i = 0; i < 8; ++i) {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 8];
        for (const float* p : {&cx, a, b}) {
            if (p == &cx)
                GXPosition3f32(cx, cy, 0.5f);
            else
                GXPosition3f32(p[0], p[1], 0.5f);
            GXColor1u32(kRed);
        }
    }
    GXEnd();
    EXPECT_EQ(Count(0xC80000FF), 0);
    EXPECT_GT(Count(kRed), 2000);
}

TEST_F(GXRaster, RectangleOnPixelEdgesCoversExactlyItsPixels)
{
    Draw(GX_QUADS, {{10, 10, 0, kRed}, {20, 10, 0, kRed}, {20, 16, 0, kRed}, {10, 16, 0, kRed}});
    EXPECT_EQ(Count(kRed), 60);
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(19, 15), kRed);
    EXPECT_NE(Pixel(20, 15), kRed);
    EXPECT_NE(Pixel(19, 16), kRed);
}

TEST_F(GXRaster, CullingByWindingOnTheScreen)
{
    struct Case {
        GXCullMode mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    for (const Case& c : {Case{GX_CULL_NONE, true, true}, Case{GX_CULL_BACK, true, false},
                          Case{GX_CULL_FRONT, false, true}, Case{GX_CULL_ALL, false, false}}) {
        Clear(0x000000FF, 0xFFFFFF);
        GXSetCullMode(c.mode);
        // Clockwise as seen on the screen (y down), then the same backwards.
        Draw(GX_TRIANGLES, {{2, 2, 0, kRed}, {20, 2, 0, kRed}, {2, 20, 0, kRed}});
        Draw(GX_TRIANGLES, {{40, 2, 0, kRed}, {40, 20, 0, kRed}, {60, 2, 0, kRed}});
        EXPECT_EQ(Pixel(5, 5) == kRed, c.clockwiseDrawn) << c.mode;
        EXPECT_EQ(Pixel(43, 5) == kRed, c.counterClockwiseDrawn) << c.mode;
    }
}

TEST_F(GXRaster, ScissorLimitsDrawing)
{
    GXSetScissor(8, 4, 10, 6);
    Draw(GX_QUADS, {{0, 0, 0, kRed}, {64, 0, 0, kRed}, {64, 48, 0, kRed}, {0, 48, 0, kRed}});
    EXPECT_EQ(Count(kRed), 60);
    EXPECT_EQ(Pixel(8, 4), kRed);
    EXPECT_NE(Pixel(18, 4), kRed);
}

TEST_F(GXRaster, GouraudColoursAreInterpolatedAcrossTheTriangle)
{
    Draw(GX_QUADS, {{0, 0, 0, 0x000000FF}, {64, 0, 0, 0xFF0000FF}, {64, 48, 0, 0xFF0000FF}, {0, 48, 0, 0x000000FF}});
    // Red rises with x: (x + 0.5) / 64 of 255 at each pixel centre.
    for (int x : {0, 16, 31, 63}) {
        int expected = int(std::lround((x + 0.5) / 64.0 * 255.0));
        EXPECT_NEAR(int(Pixel(x, 20) >> 24), expected, 1) << x;
    }
}

// A wall seen in perspective: its colour must follow the wall, not the screen.
TEST_F(GXRaster, PerspectiveCorrectAttributes)
{
    // Perspective projection with a 90 degree field of view onto the test area.
    const float n = 1.0f, f = 100.0f;
    const float persp[4][4] = {{1, 0, 0, 0}, {0, float(kWidth) / kHeight, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)},
                               {0, 0, -1, 0}};
    GXSetProjection(persp, GX_PERSPECTIVE);
    // A floor from z = -2 (colour 0) to z = -10 (colour 240), below the eye.
    Draw(GX_QUADS, {{-4, -1, -2, 0x000000FF}, {4, -1, -2, 0x000000FF}, {4, -1, -10, 0xF00000FF},
                    {-4, -1, -10, 0xF00000FF}});
    for (int y = 28; y < 40; y += 3) {
        uint32_t p = Pixel(32, y);
        ASSERT_EQ(p & 0xFF, 0xFFu) << y;
        // NDC y of the pixel centre and the eye depth of the floor seen there.
        float ndcY = 1.0f - 2.0f * (y + 0.5f) / kHeight;
        float z = (float(kWidth) / kHeight) / ndcY;   // the floor is at y = -1
        float t = (-z - 2.0f) / 8.0f;
        EXPECT_NEAR(int(p >> 24), 240.0f * t, 2.0f) << y;
    }
}

TEST_F(GXRaster, TrianglesCrossingTheNearPlaneAreClipped)
{
    const float n = 1.0f, f = 100.0f;
    const float persp[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
    GXSetProjection(persp, GX_PERSPECTIVE);
    // One corner behind the eye: what stays in front is still drawn.
    Draw(GX_TRIANGLES, {{-1, -1, -5, kRed}, {1, -1, -5, kRed}, {0, 1, 2, kRed}});
    EXPECT_GT(Count(kRed), 0);
    // Wholly behind: nothing.
    Clear(0x000000FF, 0xFFFFFF);
    Draw(GX_TRIANGLES, {{-1, -1, 5, kRed}, {1, -1, 5, kRed}, {0, 1, 5, kRed}});
    EXPECT_EQ(Count(kRed), 0);
}

// A triangle whose corners lie some 1e13 apart in depth, one behind the eye:
// float rounding bends the polygon the planes cut from it, so that a plane
// can add more than the one corner a convex polygon gains. It is clipped
// within the clipper's room (a sanitizer build sees any write past it) and
// draws no more than the sliver in front of the eye.
TEST_F(GXRaster, TrianglesWhoseCornersLieFarApartInDepthClipWithinTheirRoom)
{
    const float persp[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.00100100099f, -10.0100098f}, {0, 0, -1, 0}};
    GXSetProjection(persp, GX_PERSPECTIVE);
    Draw(GX_TRIANGLES, {{-9.7163293e-13f, 3.58231555e-38f, 6.47141786e+09f, kRed},
                        {9.17572207e-37f, -1.17941813e-38f, -1.31483262e+13f, kRed},
                        {4.65264384e-06f, -1.18096992e-38f, -200.0f, kRed}});
    EXPECT_LE(Count(kRed), 2);
}

TEST_F(GXRaster, HugeCoordinatesAreClippedToTheGuardBand)
{
    Draw(GX_TRIANGLES, {{-1e7f, -1e7f, 0, kRed}, {1e7f, -1e7f, 0, kRed}, {0, 1e7f, 0, kRed}});
    EXPECT_EQ(Count(kRed), kWidth * kHeight);
}

// A viewport of absurd size puts the clipped vertices some 1e30 pixels out,
// where the edges' fixed-point arithmetic would overflow: such a triangle
// draws nothing, as one with a position that is not a number does.
TEST_F(GXRaster, PositionsFarBeyondAnyWindowDrawNothing)
{
    GXSetViewport(0, 0, 1e30f, 1e30f, 0, 1);
    Draw(GX_TRIANGLES, {{0, 0, 0.5f, kRed}, {40, 0, 0.5f, kRed}, {0, 40, 0.5f, kRed}});
    EXPECT_EQ(Count(kRed), 0);
    EXPECT_EQ(plGXGetCounters().triangles, 0u);
    // Within the range, drawn as before.
    gxSetUpPixelDrawing(kWidth, kHeight);
    Draw(GX_TRIANGLES, {{0, 0, 0.5f, kRed}, {40, 0, 0.5f, kRed}, {0, 40, 0.5f, kRed}});
    EXPECT_EQ(plGXGetCounters().triangles, 1u);
}

TEST_F(GXRaster, AVertexThatIsNotANumberDropsItsTriangleOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Draw(GX_TRIANGLES, {{0, 0, 0, kRed}, {nan, 0, 0, kRed}, {0, 40, 0, kRed},
                        {10, 10, 0, kRed}, {20, 10, 0, kRed}, {10, 20, 0, kRed}});
    EXPECT_EQ(Count(kRed), 45);   // the second triangle, its long edge left out
    EXPECT_NE(Pixel(0, 20), kRed);
}

// A vertex just in front of the eye (w near 0) whose clipping left x a
// rounding error far larger than w lands far past the guard band: its
// triangle is dropped before the edge set-up, whose fixed point cannot hold
// it; the largest coordinates kept still set up exactly.
TEST_F(GXRaster, AVertexFarPastTheGuardBandDropsItsTriangleOnly)
{
    // Some 10^16 pixels out, the edges' products overflow; some 10^24, the
    // position in 1/16 pixels does.
    for (const float w : {1e-20f, 1e-28f}) {
        Clear(0x000000FF, 0xFFFFFF);
        const float x = 1e-5f;
        const gxRasterVertex nearEye = {32.0f + x / w * 32.0f, 24.0f, 0.5f, 1.0f / w, {}};
        gxRasterVertex v[6] = {{0, 0, 0.5f, 1, {}},  nearEye, {0, 40, 0.5f, 1, {}},
                               {10, 10, 0.5f, 1, {}}, {20, 10, 0.5f, 1, {}}, {10, 20, 0.5f, 1, {}}};
        for (gxRasterVertex& c : v)
            c.attr[0] = 100.0f;   // red 100, the rest 0
        const uint64_t before = plGXGetCounters().triangles;
        gxRasterBeginDraw();
        gxRasterTriangle(v[0], v[1], v[2]);
        gxRasterTriangle(v[3], v[4], v[5]);
        gxRasterEndDraw();
        EXPECT_EQ(plGXGetCounters().triangles - before, 1u) << w;
        EXPECT_EQ(Count(kRed), 45) << w;   // the second triangle alone
    }

    Clear(0x000000FF, 0xFFFFFF);
    const float far = 1048576.0f;
    const gxRasterVertex corners[3] = {{-far, -far, 0.5f, 1, {100}}, {far, -far, 0.5f, 1, {100}},
                                       {0, far, 0.5f, 1, {100}}};
    gxRasterBeginDraw();
    gxRasterTriangle(corners[0], corners[1], corners[2]);
    gxRasterEndDraw();
    EXPECT_EQ(Count(kRed), kWidth * kHeight);
}

// Raster colours far beyond 0..255, or not numbers, as degenerate planes
// can give them: clamped before they become integers.
TEST_F(GXRaster, RasterColoursBeyondTheIntegerRangeAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[][4] = {{1e30f, -1e30f, nan, 3e9f}, {255.4f, -0.9f, 0.4f, 128.0f}};
    const uint32_t expected[] = {0xFF0000FF, 0xFF0000FF};
    for (int i = 0; i < 2; ++i) {
        gxRasterVertex v[3] = {};
        const float corners[3][2] = {{0, 0}, {8, 0}, {0, 8}};
        for (int k = 0; k < 3; ++k) {
            v[k] = {corners[k][0], corners[k][1], 0.5f, 1.0f, {}};
            for (int c = 0; c < 4; ++c)
                v[k].attr[c] = values[i][c];
        }
        gxRasterBeginDraw();
        gxRasterTriangle(v[0], v[1], v[2]);
        gxRasterEndDraw();
        // Red from the first, nothing from the second and third; the fourth
        // is alpha, which the 24-bit EFB reads as 255.
        EXPECT_EQ(Pixel(2, 2), expected[i]) << i;
    }
}

TEST_F(GXRaster, LinesAndPointsAreOnePixelWide)
{
    Draw(GX_LINES, {{4, 10.5f, 0, kRed}, {14, 10.5f, 0, kRed}});
    EXPECT_EQ(Count(kRed), 10);
    Clear(0x000000FF, 0xFFFFFF);
    Draw(GX_POINTS, {{30.5f, 30.5f, 0, kRed}});
    EXPECT_EQ(Count(kRed), 1);
    EXPECT_EQ(Pixel(30, 30), kRed);
}

// With the pixels off a triangle is still set up, culled and counted, but
// the frame keeps what the clear left, drawn at once or queued for the raster
// threads, and a copy's clear leaves it too; back on, triangles draw again.
TEST_F(GXRaster, WithThePixelsOffTrianglesAreCountedAndDrawNothing)
{
    GXSetCullMode(GX_CULL_BACK);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        plGXSetRasterThreads(threads);
        plGXSetDrawPixels(false);
        const uint64_t before = plGXGetCounters().triangles;
        const GXPoint front[] = {{0, 0, 0.5f, kRed}, {40, 0, 0.5f, kRed}, {0, 40, 0.5f, kRed}};
        Draw(GX_TRIANGLES, {front[0], front[1], front[2]});
        Draw(GX_TRIANGLES, {front[0], front[2], front[1]});   // the back face, culled
        Draw(GX_LINES, {{4, 44.5f, 0, kRed}, {14, 44.5f, 0, kRed}});
        EXPECT_EQ(plGXGetCounters().triangles - before, 3u) << "the triangle and the line's two";
        EXPECT_EQ(Count(kRed), 0);
        plGXSetDrawPixels(true);
        Draw(GX_TRIANGLES, {front[0], front[1], front[2]});
        EXPECT_EQ(Count(kRed), 780);
        plGXSetDrawPixels(false);
        Clear(0x00FF00FF, 0xFFFFFF);
        EXPECT_EQ(Count(kRed), 780) << "nor does a copy clear";
        plGXSetDrawPixels(true);
        Clear(0x000000FF, 0xFFFFFF);
    }
    plGXSetRasterThreads(1);
}

}   // namespace
