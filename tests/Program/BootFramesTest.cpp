// The boot's first 155 retraces (a console reset boots the same way): black
// until the splash fades its legal pages up, about retrace 151 (the licence
// line's two seconds under the boot's black, then its half-second fade).
// The front-end world draws from the frame it has loaded, but nothing of it
// shows before a screen shows its panels: no frame between holds the menus'
// logo, panels, arrows or texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 155;
constexpr int kFirstPicture = 6;   // the boot's first frame shows at retrace 6

// The pixels of the frame with any channel above 10.
int LitPixels(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        lit += rgba[i] > 10 || rgba[i + 1] > 10 || rgba[i + 2] > 10;
    return lit;
}

TEST(BootFrames, NothingOfTheFrontEndShowsBeforeTheSplash)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-bootframes-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string());
    EXPECT_EQ(run.status, 0) << run.output;
    int firstLit = -1;
    for (int frame = kFirstPicture; frame <= kFrames && firstLit < 0; frame++)
        if (LitPixels(ReadDumpedFrame(folder, frame)) > 0)
            firstLit = frame;
    EXPECT_GE(firstLit, 146) << "a frame lit before the legal pages";
    // The lit frames at the end are the legal pages' grey text, fading up.
    const std::vector<uint8_t> last = ReadDumpedFrame(folder, kFrames);
    int coloured = 0;
    for (size_t i = 0; i + 3 < last.size(); i += 4)
        coloured += std::abs(int(last[i]) - int(last[i + 1])) > 4 || std::abs(int(last[i + 1]) - int(last[i + 2])) > 4;
    EXPECT_GT(LitPixels(last), 1000) << "the legal pages";
    EXPECT_EQ(coloured, 0);
    std::filesystem::remove_all(folder);
}

}   // namespace
