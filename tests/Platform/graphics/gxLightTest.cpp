// Lit colour channels: diffuse functions, spot, distance and specular
// attenuation, light masks and the alpha half, each against colours worked
// out by hand from the light's terms.
#include <cmath>

#include "gxTestSupport.h"

namespace {

struct GXLight : GXTest {
    void SetUp() override
    {
        GXTest::SetUp();
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetChanAmbColor(GX_COLOR0A0, {0, 0, 0, 0});
    }

    // A white square from (x, y) to (x + 4, y + 4) at depth 0 facing along n.
    static void Square(float x, float y, const float n[3])
    {
        const float corners[4][2] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], 0.0f);
            GXNormal3f32(n[0], n[1], n[2]);
            GXColor1u32(0xFFFFFFFF);
        }
        GXEnd();
    }

    static void Light(GXLightID id, const float position[3], const float direction[3], GXColor colour,
                      const float angular[3], const float distance[3])
    {
        GXLightObj light{};
        GXInitLightPos(&light, position[0], position[1], position[2]);
        GXInitLightDir(&light, direction[0], direction[1], direction[2]);
        GXInitLightColor(&light, colour);
        GXInitLightAttn(&light, angular[0], angular[1], angular[2], distance[0], distance[1], distance[2]);
        GXLoadLightObjImm(&light, id);
    }

    static constexpr float kUp[3] = {0, 0, 1};
    static constexpr float kNone[3] = {1, 0, 0};
};

TEST_F(GXLight, DiffuseFunctions)
{
    struct Case {
        float lightZ;
        GXDiffuseFn diffuse;
        uint8_t ambient;
        uint32_t red;
    };
    // A light far over the square (N.L about 1) or far under it (about -1).
    const Case cases[] = {
        {1.0e6f, GX_DF_CLAMP, 0, 200},  {-1.0e6f, GX_DF_CLAMP, 0, 0},   {1.0e6f, GX_DF_NONE, 0, 200},
        {-1.0e6f, GX_DF_NONE, 0, 200},  {-1.0e6f, GX_DF_SIGN, 250, 50}, {1.0e6f, GX_DF_SIGN, 100, 255},
    };
    for (const Case& c : cases) {
        GXSetChanAmbColor(GX_COLOR0A0, {c.ambient, 0, 0, 0});
        GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT3, c.diffuse, GX_AF_NONE);
        const float at[3] = {12, 12, c.lightZ};
        Light(GX_LIGHT3, at, kNone, {200, 100, 50, 255}, kNone, kNone);
        Square(10, 10, kUp);
        EXPECT_EQ(Pixel(12, 12) >> 24, c.red) << c.lightZ << " " << c.diffuse;
    }
}

TEST_F(GXLight, OnlyTheLightsOfTheMaskLight)
{
    const float at[3] = {12, 12, 1.0e6f};
    Light(GX_LIGHT0, at, kNone, {100, 0, 0, 255}, kNone, kNone);
    Light(GX_LIGHT5, at, kNone, {0, 80, 0, 255}, kNone, kNone);
    Light(GX_LIGHT7, at, kNone, {0, 0, 60, 255}, kNone, kNone);
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT7, GX_DF_CLAMP, GX_AF_NONE);
    Square(10, 10, kUp);
    EXPECT_EQ(Pixel(12, 12) >> 8, 0x64003Cu);
    // The material scales the sum; the ambient adds to it.
    GXSetChanAmbColor(GX_COLOR0A0, {0, 40, 0, 0});
    GXSetChanMatColor(GX_COLOR0A0, {128, 128, 128, 255});
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT5, GX_DF_CLAMP, GX_AF_NONE);
    Square(10, 10, kUp);
    EXPECT_EQ(Pixel(12, 12) >> 8, 0x323C00u);   // 128 x (100, 120, 0) / 255
}

TEST_F(GXLight, SpotAndDistanceAttenuation)
{
    // A spot 10 above the square at (12, 12) shining down with a 60 degree
    // cone: linear in the cosine, 1 on the axis, 0 at 30 degrees off it. The
    // square's corners, which are lit, lie (2, 2) off the axis: 10 / sqrt(108)
    // the cosine, sqrt(108) the distance.
    const float c = std::cos(0.5235988f);
    const float angular[3] = {-c / (1 - c), 1 / (1 - c), 0};
    const float at[3] = {12, 12, 10}, down[3] = {0, 0, -1};
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT1, GX_DF_NONE, GX_AF_SPOT);
    const float unit[3] = {1, 0, 0};
    Light(GX_LIGHT1, at, down, {200, 0, 0, 255}, angular, unit);
    Square(10, 10, kUp);
    Square(30, 10, kUp);   // 20 along x: 63 degrees off the axis
    const double cosine = 10.0 / std::sqrt(108.0);
    EXPECT_NEAR(double(Pixel(12, 12) >> 24), 200.0 * (cosine - c) / (1.0 - c), 1.0);
    EXPECT_EQ(Pixel(32, 12) >> 24, 0u);
    // 1 / (k1 x distance) with k1 0.2.
    const float linear[3] = {0, 0.2f, 0}, flat[3] = {1, 0, 0};
    Light(GX_LIGHT1, at, down, {200, 0, 0, 255}, flat, linear);
    Square(10, 10, kUp);
    EXPECT_NEAR(double(Pixel(12, 12) >> 24), 200.0 / (0.2 * std::sqrt(108.0)), 1.0);
}

TEST_F(GXLight, SpecularAttenuationByTheHalfAngle)
{
    // Shining straight down on the square from the eye's side: the
    // half-angle direction is +z; with shininess 128 the terms are x^2 over
    // 64 - 63 x^2, 1 at x = 1 and 0.64 / 23.68 at x = 0.8.
    GXLightObj light{};
    GXInitSpecularDir(&light, 0, 0, -1);
    GXInitLightColor(&light, {200, 200, 200, 255});
    GXInitLightAttn(&light, 0, 0, 1, 64, 0, -63);
    GXLoadLightObjImm(&light, GX_LIGHT2);
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT2, GX_DF_NONE, GX_AF_SPEC);
    Square(10, 10, kUp);
    const float tilted[3] = {0, 0.6f, 0.8f}, away[3] = {0, 0, -1};
    Square(20, 10, tilted);
    Square(30, 10, away);
    EXPECT_EQ(Pixel(12, 12) >> 24, 200u);
    EXPECT_NEAR(double(Pixel(22, 12) >> 24), 200.0 * 0.64 / 23.68, 1.0);
    EXPECT_EQ(Pixel(32, 12) >> 24, 0u);   // facing away from the light
}

TEST_F(GXLight, AlphaHalfLitByTheLightsAlpha)
{
    const float at[3] = {12, 12, 1.0e6f};
    Light(GX_LIGHT4, at, kNone, {0, 0, 0, 96}, kNone, kNone);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetChanAmbColor(GX_ALPHA0, {0, 0, 0, 32});
    GXSetChanCtrl(GX_COLOR0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, true, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT4, GX_DF_CLAMP, GX_AF_NONE);
    Square(10, 10, kUp);
    EXPECT_EQ(Pixel(12, 12) >> 8, 0xFFFFFFu);
    EXPECT_NEAR(double(Pixel(12, 12) & 0xFF), 128.0, 3.0);   // (32 + 96), six bits a channel
}

}   // namespace
