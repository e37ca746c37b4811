// The program in a window on the real clock where no display is: SDL2's
// dummy video driver takes the window and its frames (its software renderer
// draws them), and its disk audio driver writes what the sound device plays
// to a file. The boot runs through its two splash movies, which end with
// result 0, and sound reaches the device; the program exits 0 with its
// heaps clean. Where the drivers are missing the test is skipped.
// At 60 retraces a second the movies have ended by about retrace 665; a
// slower machine reaches them sooner, the splash's pages keeping real time. The run takes some 15 to 30 s of wall
// time and a few of processor time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The file's bytes; none when it cannot be read.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WindowRun, TheBootsMoviesPlayInAWindowWithTheirSound)
{
    const std::string played = testing::TempDir() + "windowrun" + std::to_string(getpid()) + ".raw";
    std::filesystem::remove(played);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    const ProgramRun run = RunProgram(std::string("--window --frames 700 --disc ") + DEMO_DISC_PATH);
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
    for (const char* movie : {"Vexlo", "Zarvo"}) {
        SCOPED_TRACE(movie);
        EXPECT_NE(run.output.find(std::string("PlayVideo Media\\") + movie + ": result 0\n"), std::string::npos)
            << run.output;
    }
    // Sound reaches the device: at least a tenth of a second of it not silent (16-bit stereo at 32 kHz). Its
    // samples are not compared with the movies': on a loaded machine the real clock's device got neither movie's
    // start whole.
    const std::vector<uint8_t> bytes = FileBytes(played);
    EXPECT_EQ(bytes.size() % 4, 0u);
    size_t sounding = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        sounding += bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3] ? 1 : 0;
    EXPECT_GT(sounding, 3200u) << "the movies' sound on the device";
    std::filesystem::remove(played);
}

}   // namespace
