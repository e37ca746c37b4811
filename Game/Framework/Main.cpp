// The program's entry: takes out the platform's own options, stores the rest
// of the command line for the system and runs the engine.
#include <cstdio>
#include <string>
#include <vector>

#include "bKernel/bKernel.h"
#include "feCore/fMain.h"
#include "Platform/plOptions.h"

int main(int argc, char** argv)
{
    // The log goes out line by line, to a pipe (| tee) as to a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv, argv + argc);
    plOptions options;
    std::string error;
    if (!plParseOptions(args, options, error)) {
        std::fprintf(stderr, "gulpovia: %s\n\n%s", error.c_str(), plOptionsUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(plOptionsUsage(), stdout);
        return 0;
    }
    if (!plCheckOptions(options, error)) {
        std::fprintf(stderr, "gulpovia: %s\n", error.c_str());
        return 1;
    }
    plApplyOptions(options);

    // The system keeps pointers into the vector for the whole run.
    static std::vector<std::string> systemArgs;
    static std::vector<char*> systemArgv;
    systemArgs = std::move(args);
    for (std::string& arg : systemArgs)
        systemArgv.push_back(arg.data());
    systemArgv.push_back(nullptr);
    bInitCommandLine(int(systemArgs.size()), systemArgv.data());

    bRun(fMain, nullptr);
}
