// Runs the program with arguments and gathers what it printed.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct ProgramRun {
    int status;           // the exit status; -1 when it did not exit
    std::string output;   // standard output and error together
};

// The program run with the arguments (words for a shell), waited for.
inline ProgramRun RunProgram(const std::string& arguments)
{
    const std::string command = std::string(GULPOVIA_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, {}};
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
