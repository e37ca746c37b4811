// The program in a window on the real clock where no display is: SDL2's
// dummy video driver takes the window and its frames (its software renderer
// draws them), and its disk audio driver writes what the sound device plays
// to a file. A few frames run; the program exits 0 with its heaps clean,
// having fed the device. Where the drivers are missing the test is skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

TEST(WindowRun, AFewFramesRunInAWindowAndFeedTheSoundDevice)
{
    const std::string played = testing::TempDir() + "windowrun" + std::to_string(getpid()) + ".raw";
    std::filesystem::remove(played);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    const ProgramRun run = RunProgram(std::string("--window --frames 10 --disc ") + DEMO_DISC_PATH);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    if (run.output.find("No window could be opened") != std::string::npos) {
        std::filesystem::remove(played);
        GTEST_SKIP() << "SDL2 has no dummy window here: " << run.output;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("nARAM Heap is clean"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("leaks detected"), std::string::npos) << run.output;
    // 16-bit stereo, whatever the device had taken when the program ended.
    ASSERT_TRUE(std::filesystem::exists(played)) << "the sound device was opened: " << run.output;
    const auto bytes = std::filesystem::file_size(played);
    EXPECT_GT(bytes, 0u) << run.output;
    EXPECT_EQ(bytes % 4, 0u);
    std::filesystem::remove(played);
}

}   // namespace
