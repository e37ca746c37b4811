// The engine started over the demo disc, as the demo tests need it: the
// kernel, a 512x448 display, the engine's system and mode stack and the
// package handlers. The debug text gathers in `log`; taking it all down
// again must leave no leak report.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "feCore/feClient.h"
#include "frRuntime/frRuntime.h"
#include "TestPaths.h"

struct DemoDiscEnv : testing::Test {
    std::string log;

    // Starts the kernel, display and engine over the demo disc.
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        plDiscSetRoot(DEMO_DISC_PATH);
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        StartPackageHandlers();
    }

    // Takes it all down in the reverse order and checks for leaks.
    void TearDown() override
    {
        feClientExitMainLoop();
        feModeStack->fFlushNow(1, nullptr);
        // The class table a test's client hooks filled goes with this heap:
        // kept, it would point into the next test's heap.
        frShutdownRuntime();
        // The modes the stack still holds (a mode made by name stays a class
        // of the stack) give their packages and clients back to the handlers.
        delete feModeStack;
        feModeStack = nullptr;
        StopPackageHandlers();
        delete feSystem;
        feSystem = nullptr;
        bdCloseDisplay();
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
    }
};
