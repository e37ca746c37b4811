// A small EFB area drawn in pixel coordinates (gxPixelSetup.h), 24-bit colour.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/plGraphics.h"
#include "gxPixelSetup.h"

struct GXPoint {
    float x, y, z;
    uint32_t rgba;
};

class GXTest : public ::testing::Test {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

protected:
    void SetUp() override
    {
        plGXReset();
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        gxSetUpPixelDrawing(kWidth, kHeight);
        Clear(0x000000FF, 0xFFFFFF);
    }

public:
    // Clears the whole EFB through the display copy's clear.
    static void Clear(uint32_t rgba, uint32_t depth)
    {
        GXSetCopyClear({uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)}, depth);
        GXSetDispCopySrc(0, 0, GX_EFB_WIDTH, GX_EFB_HEIGHT);
        GXSetZMode(true, GX_LEQUAL, true);
        GXCopyDisp(nullptr, true);
    }

    static void Draw(GXPrimitive primitive, std::initializer_list<GXPoint> points)
    {
        GXBegin(primitive, GX_VTXFMT0, uint16_t(points.size()));
        for (const GXPoint& p : points) {
            GXPosition3f32(p.x, p.y, p.z);
            GXColor1u32(p.rgba);
        }
        GXEnd();
    }

    // The pixel as red << 24 | green << 16 | blue << 8 | alpha.
    static uint32_t Pixel(int x, int y)
    {
        uint32_t argb;
        GXPeekARGB(uint16_t(x), uint16_t(y), &argb);
        return argb << 8 | argb >> 24;
    }
    static uint32_t Depth(int x, int y)
    {
        uint32_t z;
        GXPeekZ(uint16_t(x), uint16_t(y), &z);
        return z;
    }
    // Number of pixels of the test area with the given colour.
    static int Count(uint32_t rgba)
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Pixel(x, y) == rgba;
        return n;
    }
};
