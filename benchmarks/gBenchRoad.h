// The demo's road (data/demo.pads on the demo disc, from the boot on an empty
// card) played in this process for the benchmarks that measure the game as
// it is played: a hook sees each frame as it is shown and may end the run.
#pragma once
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "Platform/Src/video/viFrameHook.h"
#include "Platform/plWindow.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"

// This thread's and this process's processor time, in seconds.
inline double BenchThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
inline double BenchProcessSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
inline double BenchWallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Plays the road for at most `frames` frames with draws in bands on
// `rasterThreads` threads (the game's log discarded); `options` may add
// recordings. The hook is called after each frame shown (plRequestQuit(true)
// ends the run early). False with a reason when the disc is missing.
inline bool BenchPlayRoad(int frames, int rasterThreads, plFrameHook hook, void* context, std::string& error,
                          plOptions options = {})
{
    const std::filesystem::path disc = DEMO_DISC_PATH;
    std::error_code unreadable;
    if (!std::filesystem::exists(disc / "allpaks.gcp", unreadable)) {
        error = "no demo disc at " + disc.string();
        return false;
    }
    const std::filesystem::path card =
        std::filesystem::temp_directory_path() / ("gulpo-road-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(card, unreadable);
    std::filesystem::create_directories(card, unreadable);
    static std::vector<std::string> words = {"gulpovia"};
    static std::vector<char*> arguments;
    arguments.clear();
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    options.frames = frames;
    options.disc = disc.string();
    options.padScript = std::string(GULPO_DATA_DIR) + "/demo.pads";
    options.cardSlots[0] = card.string();
    options.rasterThreads = rasterThreads;
    plOSReset();
    plSetDebugSink([](const char*, void*) {}, nullptr);
    bInitCommandLine(int(words.size()), arguments.data());
    plApplyOptions(options);
    plVideoSetFrameHook(hook, context);
    fMain(nullptr);
    plVideoSetFrameHook(nullptr, nullptr);
    plVideoReset();
    bInitCommandLine(0, nullptr);
    plApplyOptions(plOptions{});
    plRequestQuit(false);
    plSetDebugSink(nullptr, nullptr);
    std::filesystem::remove_all(card, unreadable);
    return true;
}
