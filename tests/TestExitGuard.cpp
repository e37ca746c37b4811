// A test program that ends while its tests run has not passed, whatever its
// exit status: a console reset or a halt inside a test calls exit(0), and the
// tests after it never run. Every test program carries this guard: an exit
// between the first test's start and the end of the run fails the program
// with status 1 and names the test that was running. A death test's child,
// which is meant to end, is left alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plain storage, still valid while the exit handlers run.
char g_runningTest[512];
bool g_testsRunning;

void FailAnEarlyExit()
{
    if (!g_testsRunning || testing::internal::InDeathTestChild())
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "\nThe test program ended while %s ran: it fails, and the tests after it did not run\n",
                 g_runningTest[0] ? g_runningTest : "no test");
    std::fflush(stderr);
    _exit(1);
}

class CExitGuard : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override
    {
        // Registered now rather than at start-up, it runs before the exit
        // handlers of everything made so far.
        std::atexit(FailAnEarlyExit);
        g_testsRunning = true;
    }
    void OnTestStart(const testing::TestInfo& test) override
    {
        std::snprintf(g_runningTest, sizeof g_runningTest, "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { g_runningTest[0] = '\0'; }
    void OnTestProgramEnd(const testing::UnitTest&) override { g_testsRunning = false; }
};

[[maybe_unused]] const bool g_exitGuardListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CExitGuard);
    return true;
}();

}   // namespace
