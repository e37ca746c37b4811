// Start-up order, unwinding on failure and shutdown order of the kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bKernelModules.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Checks in which order the kernel starts and stops its modules, and what it undoes when one of
// them fails. The kernel calls modules through a global table, which the fixture replaces with
// entries that append their names to a shared trace. Naming a module in the failing string makes
// its start report 0. A test then runs start-up or shutdown and compares the trace with the
// expected list, where "~" marks a shutdown.
std::vector<std::string> trace;
std::string failing;

// The name is recorded before the result is chosen, so a module that fails still appears in the
// trace.
int Step(const char* name)
{
    trace.push_back(name);
    return failing == name ? 0 : 1;
}

const TBKernelModules recordingModules = {
    [] { return Step("kernel"); },
    [] { trace.push_back("~kernel"); },
    [] { trace.push_back("maths"); },
    [] { trace.push_back("~maths"); },
    [](unsigned) { return Step("vm"); },
    [](void*, unsigned) { return Step("heap"); },
    [] { trace.push_back("~heap"); },
    [] { return Step("display"); },
    [] { trace.push_back("~display"); },
    [](unsigned) { return Step("input"); },
    [] {
        trace.push_back("~input");
        return 1;
    },
    [] { return Step("actor"); },
    [] { trace.push_back("~actor"); },
    [] { return Step("sound"); },
    [] { trace.push_back("~sound"); },
    [] { trace.push_back("~bkgload"); },
    [] { trace.push_back("~console"); },
    [] { trace.push_back("~commandline"); },
};

// Start-up creates "_DiskError" itself, so the heap and the event list are
// real while every module is a recording stand-in.
struct KernelStartup : testing::Test {
    void SetUp() override
    {
        plOSReset();
        // The heap comes up before the event list, and TearDown takes them down the other way
        // round.
        ASSERT_EQ(bInitHeap(nullptr, 1 << 20), 1);
        bInitEvents();
        trace.clear();
        failing.clear();
        bKernelModules = recordingModules;
    }
    void TearDown() override
    {
        // The table is global, so the default entries go back before another test can start a
        // kernel.
        bKernelModules = bDefaultKernelModules;
        bShutdownEvents();
        bShutdownHeap();
    }
};

using Trace = std::vector<std::string>;

TEST_F(KernelStartup, StartsEveryModuleInOrder)
{
    EXPECT_EQ(bkInit(nullptr, 1 << 20, 0x204), 1);
    EXPECT_EQ(bBkInitFlags, 0x204u);
    EXPECT_EQ(trace, (Trace{"kernel", "maths", "vm", "heap", "display", "input", "actor", "sound"}));
}

TEST_F(KernelStartup, UnwindsWhatStartedWhenAModuleFails)
{
    // The module that failed is not shut down itself, and unwinding is no exact mirror of
    // start-up: when the actor module fails, the heap goes before input and display. Maths is
    // started in most rows but is not undone in any. Its start returns nothing, so it has no row
    // of its own.
    const struct {
        const char* failing;
        Trace expected;
    } cases[] = {
        {"kernel", {"kernel"}},
        {"vm", {"kernel", "maths", "vm", "~kernel"}},
        {"heap", {"kernel", "maths", "vm", "heap", "~kernel"}},
        {"display", {"kernel", "maths", "vm", "heap", "display", "~heap", "~kernel"}},
        // Input's result is not tested.
        {"input", {"kernel", "maths", "vm", "heap", "display", "input", "actor", "sound"}},
        {"actor",
         {"kernel", "maths", "vm", "heap", "display", "input", "actor", "~heap", "~input", "~display", "~kernel"}},
        {"sound",
         {"kernel", "maths", "vm", "heap", "display", "input", "actor", "sound", "~actor", "~heap", "~input",
          "~display", "~kernel"}},
    };
    for (const auto& c : cases) {
        // Every row starts from an empty trace, or the calls of the row before would be compared
        // too.
        trace.clear();
        failing = c.failing;
        EXPECT_EQ(bkInit(nullptr, 1 << 20, 0), c.failing == std::string("input") ? 1 : 0) << c.failing;
        EXPECT_EQ(trace, c.expected) << c.failing;
    }
}

TEST_F(KernelStartup, ShutsDownInItsOrder)
{
    // No start-up runs before this, so the shutdown calls do not depend on which modules were
    // started. Unlike the unwinding above, this path includes maths.
    bkShutdown();
    EXPECT_EQ(trace, (Trace{"~console", "~bkgload", "~sound", "~actor", "~input", "~display", "~commandline",
                            "~heap", "~maths", "~kernel"}));
}

} // namespace
