// The program's command line for a test's run: "gulpovia" and the settings,
// kept alive here as long as the program may read them.
#pragma once
#include <string>
#include <vector>

#include "bKernel/bKernel.h"

struct ProgramCommandLine {
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    // Makes "gulpovia SETTINGS..." the command line the program reads.
    void Set(std::vector<std::string> settings)
    {
        arguments = std::move(settings);
        arguments.insert(arguments.begin(), "gulpovia");
        argv.clear();
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        bInitCommandLine(int(arguments.size()), argv.data());
    }
};
