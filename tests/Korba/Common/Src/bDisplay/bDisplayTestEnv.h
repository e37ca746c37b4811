// A started kernel (whose start-up brings the display up) with the log
// captured; tests open the display as they need it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        plVideoSetTvFormat(VI_NTSC);
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        log.clear();
    }

    void TearDown() override
    {
        if (bDisplayInfo.flags & BDISPLAYFLAG_OPEN)
            bdCloseDisplay();
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }

    // The standard open of the engine: 512 by 448 with the given flags.
    static void Open(unsigned int flags = 0) { ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, flags), 1); }

    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    std::string log;
};
