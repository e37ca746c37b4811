// A started heap and event list over a scratch folder that serves as the
// disc, for the tests of events, files, disc errors and the background loader.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plTestFolder.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

class bDiscTestEnv : public testing::Test {
protected:
    plTestFolder disc;

    void SetUp() override
    {
        plOSReset();
        OSInit();
        DVDInit();
        plDiscSetRoot(disc.path());
        bInitTimer();
        ASSERT_EQ(bInitHeap(nullptr, 32 * 1024 * 1024), 1);
        bInitEvents();
    }

    void TearDown() override
    {
        bShutdownEvents();
        bShutdownHeap();
        plDiscInjectState(DVD_STATE_END);
        plDiscDrain();
    }

    // Whether the last error message reported contains the text.
    static bool LastErrorHas(const std::string& text)
    {
        return std::string(bErrorMessages[0].text).find(text) != std::string::npos;
    }
};
