// A whole headless run of the program through the engine's fMain, with its
// settings, frames, pad script and disc; the log gathers in `log`. Its tests
// read the game's state, never a frame: no pixel is drawn (the pixels are
// most of a frame's time, and nothing the game does reads them), unless a
// test asks for them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/plAudio.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plWindow.h"
#include "Game/ProgramCommandLine.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"

struct GameBoot : testing::Test {
    std::string log;

    void SetUp() override
    {
        plOSReset();
        plSetDebugSink([](const char* text, void* to) { static_cast<std::string*>(to)->append(text); }, &log);
    }
    void TearDown() override
    {
        bInitCommandLine(0, nullptr);
        plApplyOptions(plOptions{});
        plRequestQuit(false);
        plSetDebugSink(nullptr, nullptr);
    }

    void Run(std::vector<std::string> settings, int frames, const std::string& padScript = "")
    {
        commandLine.Set(std::move(settings));
        plOptions options;
        options.frames = frames;
        options.padScript = padScript;
        options.disc = disc;
        options.cardSlots[0] = cardFolder;
        options.dumpSound = dumpSound;
        options.drawPixels = drawPixels;
        options.dumpFrames = dumpFrames;
        options.drawFramesNamed = !drawFrames.empty();
        options.drawFrames = drawFrames;
        plApplyOptions(options);
        fMain(nullptr);
        plAudioDumpTo("");   // closes the sound file, whole
    }

    ProgramCommandLine commandLine;
    std::string disc = "disc";
    std::string cardFolder;   // the host folder of card slot 0; none: no card
    std::string dumpSound;    // where the sound output goes as a WAV file; none: nowhere
    bool drawPixels = false;
    std::string dumpFrames;                          // the folder the frames are dumped to; none: not dumped
    std::vector<std::pair<int, int>> drawFrames;     // the frames drawn and dumped (ends included); none: all
};
