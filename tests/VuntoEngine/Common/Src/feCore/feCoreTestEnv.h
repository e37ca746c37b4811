// A started heap and timer on the virtual clock, the execution log captured,
// and a command line built from strings, for the engine core's tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"

class feCoreTestEnv : public testing::Test {
protected:
    std::string log;

    void SetUp() override
    {
        plOSReset();
        OSInit();
        bInitTimer();
        ASSERT_EQ(bInitHeap(nullptr, 8 * 1024 * 1024), 1);
        bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
        bkSetDebugStream(&stream);
        plSetDebugSink(&Capture, &log);
    }

    void TearDown() override
    {
        if (feEnvVars) {
            delete feEnvVars;
            feEnvVars = nullptr;
        }
        bInitCommandLine(0, nullptr);
        plSetDebugSink(nullptr, nullptr);
        bkSetDebugStream(nullptr);
        bShutdownHeap();
    }

    // The program's arguments (the program name is added in front).
    void SetCommandLine(std::vector<std::string> arguments)
    {
        storage = std::move(arguments);
        storage.insert(storage.begin(), "gulpovia");
        vector.clear();
        for (std::string& argument : storage)
            vector.push_back(argument.data());
        vector.push_back(nullptr);
        bInitCommandLine(int(storage.size()), vector.data());
    }

    // The settings list of feEnvVars, filled from the given arguments.
    CFEnvironmentVars& Settings(std::vector<std::string> arguments)
    {
        SetCommandLine(std::move(arguments));
        feEnvVars = new ("File", 0, BALLOC_ENGINE) CFEnvironmentVars;
        feEnvVars->fFromCommandLine();
        return *feEnvVars;
    }

private:
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    _TBDebugStream stream;
    std::vector<std::string> storage;
    std::vector<char*> vector;
};
