// The default run (./run headless: the demo world on the demo disc) shows no
// blank frame once its first picture is up.
//
// A frame is blank when the world's sky shows but nothing on it is drawn
// brighter than the sky: every draw came out black, as with fog put into
// force at a range of 0 to 0 in black, which covered one frame's screen,
// text and scene alike. Frames that are black all over are the fades'
// covers and the loading screen's, not blank ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/plWindow.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 105;   // retraces

struct FrameLook {
    bool skyShows = false;   // the most common colour is not black
    int brighter = 0;        // pixels brighter than it by more than 60 over red, green and blue
};

FrameLook Look(const std::filesystem::path& picture)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    FrameLook look;
    if (!plReadPNG(picture.c_str(), &width, &height, &rgba))
        return look;
    std::unordered_map<uint32_t, int> counts;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        ++counts[uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]];
    uint32_t sky = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
            most = count, sky = colour;
    auto sum = [](uint32_t colour) { return int(colour >> 16) + int(colour >> 8 & 255) + int(colour & 255); };
    look.skyShows = sum(sky) > 30;
    for (const auto& [colour, count] : counts)
        if (sum(colour) > sum(sky) + 60)
            look.brighter += count;
    return look;
}

TEST(DefaultRun, NoFrameAfterTheFirstPictureIsBlank)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-default-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " world=levels/demo/first");
    EXPECT_EQ(run.status, 0) << run.output;
    int firstPicture = -1;
    for (int frame = 0; frame <= kFrames; frame++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        const FrameLook look = Look(folder / name);
        if (firstPicture < 0) {
            if (look.brighter > 0)
                firstPicture = frame;
            continue;
        }
        EXPECT_TRUE(!look.skyShows || look.brighter > 0) << "frame " << frame << " is blank";
    }
    EXPECT_GE(firstPicture, 0) << "no picture in " << kFrames << " frames";
    EXPECT_LT(firstPicture, 46);
    std::filesystem::remove_all(folder);
}

}   // namespace
