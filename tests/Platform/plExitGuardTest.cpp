// The test programs' guard: a console reset inside a test, which ends the
// process with status 0, fails the run and names the test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Platform/plOS.h"

namespace {

// The test's body run in a child process as the test itself: its exit status
// and what it wrote on standard error.
struct ChildEnd {
    int status = -1;
    std::string errors;
};

ChildEnd RunInChild(void (*body)())
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        body();
        _exit(99);   // the body should not return
    }
    close(pipeEnds[1]);
    ChildEnd end;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        end.errors.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

TEST(plExitGuard, AConsoleResetInsideATestFailsTheRunAndNamesTheTest)
{
    const ChildEnd end = RunInChild([] {
        plOSReset();   // no reset handler: the console restarts, "Console reset" with status 0
        OSResetSystem(false);
    });
    EXPECT_EQ(end.status, 1) << end.errors;
    EXPECT_NE(end.errors.find("Console reset\n"), std::string::npos) << end.errors;
    EXPECT_NE(end.errors.find("ended while plExitGuard.AConsoleResetInsideATestFailsTheRunAndNamesTheTest ran"),
              std::string::npos)
        << end.errors;
}

}   // namespace
