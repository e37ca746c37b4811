// A started kernel whose pads follow a pad script. Every read after the first
// waits one retrace, so read n sees the script's frame n and the clock has
// moved n sixtieths of a second.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plPad.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"

struct bInputTestEnv : testing::Test {
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    static constexpr uint64_t kFrameTicks = OS_TIMER_CLOCK / 60;
    std::string log;
    bool started = false;

    // Starts the kernel over a script; the first read sees frame 0.
    void Start(const std::string& script)
    {
        plOSReset();
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(script, error)) << error;
        ASSERT_EQ(bkInit(nullptr, 4 << 20, 0), 1);
        started = true;
        plSetDebugSink(&Capture, &log);
    }

    void TearDown() override
    {
        plSetDebugSink(nullptr, nullptr);
        if (started)
            bkShutdown();
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    uint32_t Frame() const { return plRetraceCount(); }
    // One frame of the program: read the devices.
    int Read() { return biReadDevices(kFrameSeconds); }
    void ReadUntil(uint32_t frame)
    {
        while (Frame() < frame)
            Read();
    }
    int Value(uint32_t code, int mode)
    {
        int value = -1;
        EXPECT_EQ(bReadInput(code, mode, &value), 1);
        return value;
    }
};
