// Pictures drawn through the display layer, compared with stored PNG files:
// every channel of every pixel within 2 of the expected picture. Setting
// GULPO_UPDATE_PICTURES=1 writes the pictures instead (check them by eye).
#include <algorithm>
#include <string>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bDisplayTestEnv.h"
#include "bPictureCheck.h"

namespace {

constexpr int kTolerance = 2;

struct Picture : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        Open();
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdClear(24, 24, 32, 128, 1.0f, 0, 0x1F);
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
        bdPushProjectionMode(BDPROJECTION_ORTHO);
    }

    void Check(const char* name) { bCheckPicture(std::string("display/") + name, kTolerance); }

    // A pixel (from the top left) worked out by hand, so that a stored
    // picture made again with a fault cannot pass: each channel as the EFB's
    // six bits keep it (the top two bits repeated below), within one step.
    static void ExpectPixel(int x, int y, double red, double green, double blue)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        const double hand[3] = {red, green, blue};
        for (int k = 0; k < 3; ++k) {
            const int value = std::clamp(int(hand[k]), 0, 255);
            EXPECT_NEAR(rgba[k], (value >> 2) << 2 | value >> 6, 4) << "pixel " << x << ", " << y << " channel " << k;
        }
    }
};

_TBPrimVertex Vertex(float x, float y, float z, uint32_t rgba)
{
    return _TBPrimVertex{{x, y, z},
                         {0, 0, 1},
                         {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)},
                         0,
                         0};
}

void Triangle(_TBPrimVertex a, _TBPrimVertex b, _TBPrimVertex c)
{
    _TBPrimVertex v[3] = {a, b, c};
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLELIST, v, 3);
}

void Rectangle(float x0, float y0, float x1, float y1, float z, uint32_t rgba)
{
    _TBPrimVertex v[4] = {Vertex(x0, y1, z, rgba), Vertex(x0, y0, z, rgba), Vertex(x1, y1, z, rgba),
                          Vertex(x1, y0, z, rgba)};
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, v, 4);
}

// Stripes to blend over: red, green, blue, white and black, their alpha
// falling from stripe to stripe (for the destination-alpha modes). Vertex
// alpha runs 0 to 128 and is written doubled: 64 is 128 in the frame.
void Stripes()
{
    const uint32_t colours[5] = {0xC0303040, 0x30C03030, 0x3030C020, 0xE0E0E010, 0x10101000};
    for (int i = 0; i < 5; ++i)
        Rectangle(-256, 224 - i * 90.0f, 256, 224 - (i + 1) * 90.0f + 10, 0.9f, colours[i]);
}

TEST_F(Picture, ClearedScreen)
{
    bdClear(200, 120, 40, 128, 1.0f, 0, 0x1F);
    Check("cleared.png");
    ExpectPixel(0, 0, 200, 120, 40);
    ExpectPixel(511, 447, 200, 120, 40);
}

TEST_F(Picture, FlatAndGouraudTrianglesUnderEachBlendMode)
{
    Stripes();
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    for (uint32_t mode = 0; mode <= BDBLEND_DESTALPHAADDITIVE; ++mode) {
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, mode, 0);
        const float x = -250.0f + mode * 72.0f;
        Triangle(Vertex(x, 210, 0.5f, 0xFFC04040), Vertex(x + 64, 210, 0.5f, 0xFFC04040),
                 Vertex(x + 32, 20, 0.5f, 0xFFC04040));
        Triangle(Vertex(x, 0, 0.5f, 0xFF000040), Vertex(x + 64, 0, 0.5f, 0x00FF0020),
                 Vertex(x + 32, -210, 0.5f, 0x0000FF80));
    }
    Check("blend_modes.png");
    // The flat triangles (255, 192, 64, alpha 64 of 128, so 128 of 255) over the red stripe
    // (192, 48, 48), at orthographic y 189.5 in the middle of each:
    // ordinary: source * 128/255 + stripe * 127/255;
    ExpectPixel(38, 34, 255 * 0.502 + 192 * 0.498, 192 * 0.502 + 48 * 0.498, 64 * 0.502 + 48 * 0.498);
    // additive: source * 128/255 + stripe;
    ExpectPixel(110, 34, 255, 192 * 0.502 + 48, 64 * 0.502 + 48);
    // modulate, doubled: 2 * source * stripe.
    ExpectPixel(182, 34, 255, 2 * 192 * 48 / 255.0, 2 * 64 * 48 / 255.0);
}

TEST_F(Picture, DepthCompareAndWrite)
{
    // Two triangles passing through each other; a rectangle compared with
    // "greater", which shows only over what is nearer than it; one that writes
    // no depth, and one behind it that is therefore drawn over it.
    Triangle(Vertex(-200, 150, 0.2f, 0xE04040FF), Vertex(150, 150, 0.8f, 0xE04040FF),
             Vertex(-25, -150, 0.5f, 0xE04040FF));
    Triangle(Vertex(-150, -100, 0.8f, 0x40E040FF), Vertex(200, -100, 0.8f, 0x4040E0FF),
             Vertex(25, 180, 0.1f, 0x40E0E0FF));
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_GREATER, 0);
    Rectangle(-240, 200, -120, -200, 0.6f, 0xF0F040FF);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LEQUAL, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    Rectangle(120, 200, 240, -200, 0.45f, 0xA040F0FF);
    Rectangle(100, 50, 250, 0, 0.7f, 0xFFFFFFFF);
    Check("depth.png");
    // Orthographic (-59.5, -60.5): the red triangle (depth 0.44 there) stays
    // in front of the later one (0.70).
    ExpectPixel(196, 284, 224, 64, 64);
    // (0.5, 99.5): the later triangle (0.30) in front of the red one (0.54),
    // its colour weighted 0.67, 0.19, 0.14 between its corners.
    ExpectPixel(256, 124, 64, 212.2, 189.8);
    // (-149.5, 139.5): "greater" at 0.6 shows over the red triangle (0.29)
    // but not over the cleared depth of 1 at (-149.5, -170.5).
    ExpectPixel(106, 84, 240, 240, 64);
    ExpectPixel(106, 394, 24, 24, 32);
    // (180.5, 99.5): the rectangle that writes no depth; (180.5, 24.5): the
    // one behind it, drawn over it.
    ExpectPixel(436, 124, 160, 64, 240);
    ExpectPixel(436, 199, 255, 255, 255);
}

TEST_F(Picture, AlphaCompare)
{
    // Alpha rises across each triangle from 0 to 128 (opaque); the test cuts
    // it at different places.
    const uint32_t compares[4][2] = {{BDCMP_GREATER, 32}, {BDCMP_LESS, 64}, {BDCMP_GEQUAL, 96}, {BDCMP_NOTEQUAL, 0}};
    for (int i = 0; i < 4; ++i) {
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, compares[i][0], compares[i][1]);
        const float x = -250.0f + i * 125.0f;
        Triangle(Vertex(x, 200, 0.5f, 0xF0F0F000), Vertex(x + 115, 200, 0.5f, 0x40C0F080),
                 Vertex(x + 57, -200, 0.5f, 0xF0408080));
    }
    Check("alpha_compare.png");
    // In the first triangle ("greater" than 32, so 64 of 255): at orthographic
    // (-159.5, 189.5) the corners weigh 0.20, 0.78 and 0.02, alpha 102 (204
    // doubled) passes with the colour so weighted; at (-244.5, 194.5) alpha 7
    // (14) fails.
    ExpectPixel(96, 34, 103.8, 198.2, 237.1);
    ExpectPixel(11, 29, 24, 24, 32);
}

TEST_F(Picture, LinearFogInPerspective)
{
    bdPopProjectionMode();
    bdSetViewIdentity();
    bdSetupView();
    bdSetFogRange(200.0f, 1500.0f);
    bdSetFogColour(160, 170, 190);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetIdentityObjectMatrix();
    // A floor running into the distance and posts along it.
    _TBPrimVertex floor[4] = {Vertex(-300, -60, 2000, 0x308030FF), Vertex(-300, -60, 20, 0x60C060FF),
                              Vertex(300, -60, 2000, 0x308030FF), Vertex(300, -60, 20, 0x60C060FF)};
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, floor, 4);
    for (int i = 0; i < 8; ++i) {
        const float z = 100.0f + i * 220.0f;
        const float x = (i & 1) ? 80.0f : -120.0f;
        Triangle(Vertex(x, -60, z, 0xD04020FF), Vertex(x + 40, -60, z, 0xD04020FF),
                 Vertex(x + 20, 80, z, 0xFFD040FF));
    }
    Check("fog.png");
    // 1 / tan of the half fields of view: 1.428148 across, 2.027833 down.
    // Pixel (304, 224) sees the fourth post 760 away at height -0.84, its
    // colour 0.42 of the way from (208, 64, 32) to (255, 208, 64), fogged by
    // (760 - 200) / 1300 = 0.431 towards (160, 170, 190).
    ExpectPixel(304, 224, 227.9 * 0.569 + 160 * 0.431, 124.9 * 0.569 + 170 * 0.431, 45.5 * 0.569 + 190 * 0.431);
    // Pixel (256, 405) sees the floor 150 away, before the fog starts: 0.066
    // of the way from (96, 192, 96) to (48, 128, 48).
    ExpectPixel(256, 405, 92.8, 187.8, 92.8);
    // Pixel (256, 239) sees the floor 1758 away, past the fog's end.
    ExpectPixel(256, 239, 160, 170, 190);
}

}   // namespace
