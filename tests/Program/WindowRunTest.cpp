// The program in a window on the real clock where no display is: SDL2's
// dummy video driver takes the window and its frames (its software renderer
// draws them), and its disk audio driver writes what the sound device plays
// to a file. The boot runs through its two splash movies, which end with
// result 0, the first one's sound reaching the device; the program exits 0 with its
// heaps clean. Where the drivers are missing the test is skipped.
// At 60 frames a second the movies have ended by about frame 405 (they take
// no frames of the main loop); a slower machine reaches them sooner, the
// splash's pages keeping real time. The run takes some 15 to 30 s of wall
// time and a few of processor time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]
                              : 0;
}

// The first `count` stereo frames of the movie's first frame's sound from
// its first sounding sample, as host-order 16-bit bytes: a THP frame is its
// next and previous sizes, its video and audio sizes, the picture, then the
// sound as big-endian 16-bit samples (the header's word 40 is the first
// frame's offset).
std::vector<uint8_t> FirstSound(const std::filesystem::path& movie, size_t count)
{
    const std::vector<uint8_t> file = FileBytes(movie);
    const size_t frame = BigEndian32(file, 40);
    const size_t audio = frame + 16 + BigEndian32(file, frame + 8), size = BigEndian32(file, frame + 12);
    std::vector<uint8_t> sound;
    for (size_t at = audio; at + 1 < audio + size && at + 1 < file.size(); at += 2)
        if (!sound.empty() || file[at] || file[at + 1])
            sound.insert(sound.end(), {file[at + 1], file[at]});
    sound.resize(std::min(sound.size(), count * 4));
    return sound;
}

TEST(WindowRun, TheBootsMoviesPlayInAWindowWithTheirSound)
{
    const std::string played = testing::TempDir() + "windowrun" + std::to_string(getpid()) + ".raw";
    std::filesystem::remove(played);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    const ProgramRun run = RunProgram(std::string("--window --frames 430 --disc ") + DEMO_DISC_PATH);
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
    // The first movie's jingle, its first 10 ms as the movie holds them (16-bit stereo), reaches the device.
    // The second's is not checked: on a loaded machine its start did not reach the device whole.
    const std::vector<uint8_t> bytes = FileBytes(played);
    EXPECT_EQ(bytes.size() % 4, 0u);
    const std::vector<uint8_t> start = FirstSound(std::filesystem::path(DEMO_DISC_PATH) / "Media" / "Vexlo.thp", 480);
    ASSERT_EQ(start.size(), 480u * 4);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), start.begin(), start.end()), bytes.end())
        << "the movie's sound on the device";
    std::filesystem::remove(played);
}

}   // namespace
