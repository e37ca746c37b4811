// A started kernel with an open display, the system, the mode stack and the
// global display context, and test modes that write what happens to them
// into one event list.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plPad.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackage.h"
#include "feCore/CFSystem.h"
#include "feCore/fEngineClasses.h"

// Poll flags of the five phases.
constexpr uint32_t kAllPhases = 0xF8000000;

// A mode named after its class that logs its calls; phases are marked with
// '*' when they run inside the scene.
class TestMode : public CFMode {
public:
    explicit TestMode(const char* className) : CFMode(className)
    {
        // 0xF8000000 sets the top five bits, 27 to 31, so the mode asks for each of the five
        // phases and none can be missing from the event list for want of a flag.
        fPollFlags = kAllPhases;
        live++;
    }
    ~TestMode() override
    {
        // The base part is still whole while this body runs, so Log can read fClassName.
        Log("deleted");
        live--;
    }

    void Pushed(void*) override { Log("pushed"); }
    void PrePop(void*) override { Log("prepop"); }
    void PostPop(void*) override { Log("postpop"); }
    void Input(int word) override
    {
        // Logged ahead of the base call, so this entry stands before whatever the base handler
        // causes.
        Phase("input");
        CFMode::Input(word);
    }
    void Update() override { Phase("update"); }
    void PreRender() override { Phase("prerender"); }
    void Render() override { Phase("render"); }
    void PostRender() override { Phase("postrender"); }
    void GainedFocus(TFModeStackFocusFlags flags) override { Flags("gainedfocus", flags); }
    void LostFocus(TFModeStackFocusFlags flags) override { Flags("lostfocus", flags); }
    void GainedVisibility(TFModeStackFocusFlags flags) override
    {
        Flags("gainedvisibility", flags);
        CFMode::GainedVisibility(flags);
    }
    void LostVisibility(TFModeStackFocusFlags flags) override
    {
        Flags("lostvisibility", flags);
        CFMode::LostVisibility(flags);
    }
    void PackageCallback(EFPackageReason reason, CFPackage* package) override
    {
        // The reason goes in as its number, as in "ModeA package 2 name". Reasons() in
        // fePackageTestEnv looks for " package " and keeps what follows its 9 characters, so the
        // wording must stay as it is.
        Log("package " + std::to_string(int(reason)) + " " + package->fName);
    }

    // One list for all modes keeps the order of calls between different modes, not just within
    // one.
    static std::vector<std::string> events;
    // Goes up in the constructor and down in the destructor; TearDown expects 0, so a mode that is
    // never deleted fails the test.
    static int live;

private:
    void Log(const std::string& what) { events.push_back(std::string(fClassName) + " " + what); }
    void Phase(const char* phase) { Log(std::string(phase) + (bDisplayInfo.inScene ? "*" : "")); }
    void Flags(const char* what, uint32_t flags)
    {
        char text[16];
        // A space, eight hex digits and the end mark take 10 of the 16 bytes. Flags of 3 give
        // "ModeA gainedfocus 00000003".
        std::snprintf(text, sizeof text, " %08X", flags);
        Log(what + std::string(text));
    }
};

// The name is a template argument, so each name yields its own function without parameters, the
// form feRegisterClass is given.
template <const char* name>
CFFactoryClass* TestModeFactory()
{
    return new ("File", 0, BALLOC_ENGINE) TestMode(name);
}

// Named arrays are needed because a string literal cannot be a template argument.
inline constexpr char kModeA[] = "ModeA";
inline constexpr char kModeB[] = "ModeB";
inline constexpr char kModeC[] = "ModeC";

class feModeTestEnv : public testing::Test {
protected:
    std::string log;
    std::string padScript;   // the pads' script, when set before SetUp

    void SetUp() override
    {
        plOSReset();
        // Set before the kernel starts, so that start-up output reaches the log too.
        plSetDebugSink(&Capture, &log);
        if (!padScript.empty()) {
            std::string error;
            ASSERT_TRUE(plPadScriptLoadText(padScript, error)) << error;
        }
        ASSERT_EQ(bkInit(nullptr, 8 << 20, 0), 1);
        ASSERT_EQ(bdOpenDisplay(640, 448, 32, 32, 0), 1);
        feSystem = new ("File", 0, BALLOC_ENGINE) CFSystem;
        feSystem->fDisplayWidth = 640;
        feSystem->fDisplayHeight = 448;
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
        feGlobalDisplayContext = new ("File", 0, BALLOC_ENGINE) CFDisplayContext("CFDisplayContext");
        feRegisterEngineClasses();
        feRegisterClass(kModeA, TestModeFactory<kModeA>);
        feRegisterClass(kModeB, TestModeFactory<kModeB>);
        feRegisterClass(kModeC, TestModeFactory<kModeC>);
        // These statics outlive a test, so what an earlier test left must not count in this one.
        TestMode::events.clear();
        TestMode::live = 0;
        flagsNeedUpdating = 0;
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        delete feModeStack;   // with the modes of pushes still queued
        feModeStack = nullptr;
        // Checked only after the stack is deleted, since queued pushes hold their modes until
        // then.
        EXPECT_EQ(TestMode::live, 0);
        delete feGlobalDisplayContext;
        feGlobalDisplayContext = nullptr;
        delete feSystem;
        feSystem = nullptr;
        bdCloseDisplay();
        bkShutdown();
        // Taken off last: bkShutdown still writes to the log, where fePackageTestEnv then searches
        // for the leak report.
        plSetDebugSink(nullptr, nullptr);
    }

    // Runs the queue and forgets what it reported.
    void Settle()
    {
        feModeStack->fRunActionQueue();
        TestMode::events.clear();
    }

    TestMode* PushNow(const char* name)
    {
        // Push hands back the mode before the queue has run; Settle then carries the push out and
        // drops its events. The cast holds only for names registered with TestModeFactory.
        TestMode* mode = static_cast<TestMode*>(feModeStack->Push(name, nullptr));
        Settle();
        return mode;
    }

    std::vector<std::string> Stack() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < feModeStack->fModeCount; i++)
            names.push_back(feModeStack->fModes[i]->fClassName);
        return names;
    }

private:
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }
};
