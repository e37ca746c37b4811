// The whole program run over the engine's demo world, as `gulpovia
// mode=WATCHER world=levels/demo/first` would run it, for the tests that
// watch the world from a mode of their own below it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "ProgramCommandLine.h"
#include "feCore/fMain.h"

// Runs the program for the frames from the disc's folder with the watcher
// mode below the demo world, dumping its frames into the folder when one is
// given, with the start-up settings added. The command line stays set until
// the caller clears it.
inline void RunDemoWorld(const char* watcherMode, int frames, const char* disc, const std::string& dumpFolder = "",
                         const std::vector<std::string>& settings = {})
{
    static ProgramCommandLine commandLine;
    std::vector<std::string> arguments = {std::string("mode=") + watcherMode, "world=levels/demo/first"};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    commandLine.Set(std::move(arguments));
    plOptions options;
    options.frames = frames;
    options.disc = disc;
    options.dumpFrames = dumpFolder;
    plApplyOptions(options);
    fMain(nullptr);
    // The frames still being written reach their files.
    plVideoReset();
}
