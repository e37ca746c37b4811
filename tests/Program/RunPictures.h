// Program runs over a demo world and its text twin, dumping their frames
// headless, with chosen frames checked against stored pictures in the test
// data's demo folder. The binary form writes them when GULPO_UPDATE_PICTURES
// is set; the text form reads its numbers from text, whose last bits may
// round apart, so the edge of a small shape may fall on a neighbouring
// pixel: a few dozen channels may differ more there.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plWindow.h"
#include "ProgramRun.h"
#include "TestPaths.h"

constexpr int kRunWidth = 512, kRunHeight = 448;

struct RunPicture {
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * kRunWidth + size_t(x)) * 4]; }
    int Brightness(int x, int y) const { return At(x, y)[0] + At(x, y)[1] + At(x, y)[2]; }
};

// Parameterised by the world's name under levels/demo; the binary form is
// the one named by the fixture's constructor, any other is its text twin.
class RunPictures : public testing::TestWithParam<const char*> {
protected:
    explicit RunPictures(std::string binaryForm) : binary(std::move(binaryForm)) {}

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("gulpovia-" + std::string(GetParam()) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The program for the frames over the world, drawing those the test looks
    // at, exiting cleanly with an empty leak report.
    void RunWorld(int frames, std::initializer_list<FrameRange> drawn) const
    {
        const ProgramRun run = RunProgram("--frames " + std::to_string(frames) + " --disc " + ENGINE_DISC_PATH +
                                          " --hostdir " + folder.string() + " --dump-frames " + folder.string() +
                                          DrawOnly(drawn) + " world=levels/demo/" + GetParam());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    }

    RunPicture Frame(int frame) const { return {ReadDumpedFrame(folder, frame)}; }

    // The frame against the stored picture, every channel within 2 (in the text twin all but 64).
    RunPicture Check(int frame, const char* stored) const
    {
        RunPicture shown = Frame(frame);
        const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demo" / stored;
        const bool text = GetParam() != binary;
        if (std::getenv("GULPO_UPDATE_PICTURES") && !text) {
            EXPECT_TRUE(plWritePNG(path.c_str(), kRunWidth, kRunHeight, shown.rgba.data()));
            return shown;
        }
        int width = 0, height = 0;
        std::vector<uint8_t> expected;
        EXPECT_TRUE(plReadPNG(path.c_str(), &width, &height, &expected)) << path;
        if (width != kRunWidth || height != kRunHeight)
            return shown;
        int bad = 0, worst = 0;
        for (size_t i = 0; i < shown.rgba.size(); i++) {
            if (i % 4 == 3)
                continue;
            const int difference = std::abs(int(shown.rgba[i]) - int(expected[i]));
            worst = std::max(worst, difference);
            bad += difference > 2;
        }
        EXPECT_LE(bad, text ? 64 : 0) << stored << ": worst difference " << worst;
        return shown;
    }

    std::string binary;
    std::filesystem::path folder;
};
