// The kernel and a 512 x 448 display for the overlay layer, the frame one
// sixtieth of a second and the screen scale 1, with the EFB read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Framework/Overlays/COverlay.h"
#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

struct OverlayTest : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        plVideoSetTvFormat(VI_NTSC);
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        COverlay::ms_screenScaleX = COverlay::ms_screenScaleY = 1.0f;
        // Stage 0 untextured as any frame leaves it: colour as given, alpha
        // doubled (the display's alpha scale is 0 to 128).
        bSetTexture(0, nullptr, bMainColourChannel, 1);
        log.clear();
    }
    void TearDown() override
    {
        bdCloseDisplay();
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }

    // Clears the frame to the colour (0 to 255 a channel) with the depth far.
    static void ClearTo(int r, int g, int b)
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
    static void ExpectPixel(int x, int y, int r, int g, int b)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        const int hand[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
            const int value = std::clamp(hand[k], 0, 255);
            EXPECT_NEAR(rgba[k], (value >> 2) << 2 | value >> 6, 2)
                << "pixel " << x << ", " << y << " channel " << k;
        }
    }

    std::string log;
};
