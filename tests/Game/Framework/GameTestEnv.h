// A started kernel with the root game mode, for tests of what the root mode holds.
#pragma once
#include <gtest/gtest.h>

#include "Framework/Modes/CMode_Game.h"
#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

struct KernelTest : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
    }
    void TearDown() override
    {
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }

    std::string log;   // what the kernel's log received
};

struct GameModeTest : KernelTest {
    void SetUp() override
    {
        KernelTest::SetUp();
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
    }
    void TearDown() override
    {
        delete game;
        KernelTest::TearDown();
    }

    CMode_Game* game = nullptr;
};
