// The whole program run over one of the engine disc's worlds, as `gulpovia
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

// Runs the program over the world (as "world=" names it) with the watcher
// mode below it and the platform's options, the start-up settings added. The
// command line stays set until the caller clears it.
inline void RunWorldWatched(const char* watcherMode, const char* world, const plOptions& options,
                            const std::vector<std::string>& settings = {})
{
    static ProgramCommandLine commandLine;
    std::vector<std::string> arguments = {std::string("mode=") + watcherMode, std::string("world=") + world};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    commandLine.Set(std::move(arguments));
    plApplyOptions(options);
    fMain(nullptr);
    // The frames still being written reach their files.
    plVideoReset();
}

// Runs the program for the frames from the disc's folder with the watcher
// mode below the demo world, dumping its frames into the folder when one is
// given, with the start-up settings added.
inline void RunDemoWorld(const char* watcherMode, int frames, const char* disc, const std::string& dumpFolder = "",
                         const std::vector<std::string>& settings = {})
{
    plOptions options;
    options.frames = frames;
    options.disc = disc;
    options.dumpFrames = dumpFolder;
    RunWorldWatched(watcherMode, "levels/demo/first", options, settings);
}
