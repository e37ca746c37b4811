// The whole program run over the engine's demo world, as `gulpovia
// mode=WATCHER world=levels/demo/first` would run it, for the tests that
// watch the world from a mode of their own below it.
#pragma once

#include <string>

#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "ProgramCommandLine.h"
#include "feCore/fMain.h"

// Runs the program for the frames from the disc's folder with the watcher
// mode below the demo world, dumping its frames into the folder when one is
// given. The command line stays set until the caller clears it.
inline void RunDemoWorld(const char* watcherMode, int frames, const char* disc, const std::string& dumpFolder = "")
{
    static ProgramCommandLine commandLine;
    commandLine.Set({std::string("mode=") + watcherMode, "world=levels/demo/first"});
    plOptions options;
    options.frames = frames;
    options.disc = disc;
    options.dumpFrames = dumpFolder;
    plApplyOptions(options);
    fMain(nullptr);
    // The frames still being written reach their files.
    plVideoReset();
}
