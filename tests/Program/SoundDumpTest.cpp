// The program's sound output written headless: two runs of one build give
// the same bytes, 48 kHz stereo for as long as the frames took, with the
// audio-memory heap clean at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SoundDump, TwoHeadlessRunsWriteTheSameWav)
{
    const std::string first = testing::TempDir() + "sounddump_1.wav";
    const std::string second = testing::TempDir() + "sounddump_2.wav";
    for (const std::string& path : {first, second}) {
        const ProgramRun run = RunProgram("--disc " DEMO_DISC_PATH " --frames 120 --dump-sound " + path);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("nARAM Heap is clean"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("leaks detected"), std::string::npos) << run.output;
    }
    const std::vector<uint8_t> a = Read(first), b = Read(second);
    ASSERT_GT(a.size(), 44u);
    EXPECT_TRUE(a == b) << "byte for byte";
    EXPECT_EQ(a[24] | a[25] << 8 | a[26] << 16, 48000);
    const uint32_t bytes = a[40] | a[41] << 8 | a[42] << 16 | uint32_t(a[43]) << 24;
    EXPECT_EQ(bytes, a.size() - 44);
    EXPECT_EQ(bytes % (240 * 4), 0u) << "whole frames of 5 ms";
    // 120 frames of 1/60 s: at least two seconds of output, less start-up.
    EXPECT_GE(bytes / 4, 48000u * 2 - 48000u / 10);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

}   // namespace
