// The kernel and a 512 x 448 display for the overlay layer, the frame one
// sixtieth of a second and the screen scale 1, with the EFB read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Framework/Overlays/COverlay.h"
#include "PixelCheck.h"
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

    static void ClearTo(int r, int g, int b) { ClearFrameTo(r, g, b); }
    static void ExpectPixel(int x, int y, int r, int g, int b) { ExpectPixelByHand(x, y, r, g, b); }

    std::string log;
};
