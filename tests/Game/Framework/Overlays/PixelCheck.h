// Clearing the frame and checking its pixels against values worked out by hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"

// Clears the frame to the colour (0 to 255 a channel) with the depth far.
inline void ClearFrameTo(int r, int g, int b)
{
    // The clear draws through the render states: the defaults, whatever was drawn last.
    TBRenderStateBlock defaults;
    bdInitRenderStateBlock(&defaults);
    bdSetRenderStateBlock(&defaults);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdClear(r, g, b, 128, 1.0f, 0, 0x1F);
}

// A pixel from the top left, worked out by hand, as the EFB's six bits a
// channel keep it (the top two bits repeated below), within 2.
inline void ExpectPixelByHand(int x, int y, int r, int g, int b)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    const int hand[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
        const int value = std::clamp(hand[k], 0, 255);
        EXPECT_NEAR(rgba[k], (value >> 2) << 2 | value >> 6, 2) << "pixel " << x << ", " << y << " channel " << k;
    }
}
