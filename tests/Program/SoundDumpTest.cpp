// The program's sound output written headless: two runs of one build give
// the same bytes, 48 kHz stereo for as long as the frames took, with the
// audio-memory heap clean at the end; the main menu's moves and the answers
// that reach it, made by a pad script as a player makes them, sound at the
// frames that made them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SoundOutput.h"

namespace {

constexpr int kRate = 48000;
constexpr int kAudioFrame = 240;                // 5 ms
constexpr int kSamplesPerRetrace = kRate / 60;  // 800

TEST(SoundDump, TheMenuMovesAndSelectionsSoundAtTheirFramesTheSameOnEveryRun)
{
    // The player's way to the main menu, on an empty card: "Circle" at frame
    // 60 declines the boot's options load ("No options on the card"),
    // "Start" at 115 leaves the title page, "Cross" at 155 answers "No" to
    // loading saved progress, and the main menu shows well before frame
    // 200. Then the stick moves its focus down, down again, then up: three
    // moves, each with the menu's move sound.
    // Named for this process: other test programs may run the same test at once.
    const std::string tag = std::to_string(getpid());
    const std::string pads = testing::TempDir() + "sounddump" + tag + ".pads";
    std::ofstream(pads) << "60 0 buttons=B\n62 0 buttons=\n"
                           "115 0 buttons=START\n117 0 buttons=\n"
                           "155 0 buttons=A\n157 0 buttons=\n"
                           "200 0 stick=0,-127\n210 0 stick=0,0\n"
                           "240 0 stick=0,-127\n250 0 stick=0,0\n"
                           "280 0 stick=0,127\n290 0 stick=0,0\n";
    const int answers[] = {60, 155};
    const int moves[] = {200, 240, 280};
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("sounddump_card" + tag);
    const std::string first = testing::TempDir() + "sounddump_1_" + tag + ".wav";
    const std::string second = testing::TempDir() + "sounddump_2_" + tag + ".wav";
    for (const std::string& path : {first, second}) {
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        const ProgramRun run = RunProgram("--disc " DEMO_DISC_PATH " --frames 330 --pads " + pads + " --card-slot 0:" +
                                          card.string() + " --dump-sound " + path);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("nARAM Heap is clean"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("leaks detected"), std::string::npos) << run.output;
    }
    const std::vector<uint8_t> a = ReadSoundFile(first), b = ReadSoundFile(second);
    ASSERT_GT(a.size(), 44u);
    EXPECT_TRUE(a == b) << "byte for byte";
    EXPECT_EQ(a[24] | a[25] << 8 | a[26] << 16, kRate);
    const uint32_t bytes = a[40] | a[41] << 8 | a[42] << 16 | uint32_t(a[43]) << 24;
    EXPECT_EQ(bytes, a.size() - 44);
    EXPECT_EQ(bytes % (kAudioFrame * 4), 0u) << "whole frames of 5 ms";
    // 330 frames of 1/60 s, less start-up.
    EXPECT_GE(bytes / 4, 330u * kSamplesPerRetrace - kRate / 10);

    const SStereo s = StereoSamples(a);
    const std::vector<size_t> all = SoundOnsets(s, kRate / 10);
    ASSERT_EQ(all.size(), 5u) << "one sound for each answer and each move, silence before the first";
    // The two answers sound within a retrace or two of their presses.
    for (int i = 0; i < 2; i++)
        EXPECT_LE(std::labs(long(all[size_t(i)]) - long(answers[i]) * kSamplesPerRetrace), 3 * kSamplesPerRetrace) << i;
    const std::vector<size_t> onsets(all.begin() + 2, all.end());
    // The sample's voice starts at an audio frame's start (its first output
    // samples are still 0, see below), within an audio frame of the retrace
    // that played it. Sound starts before the first retrace, within one
    // audio frame of time 0, so a retrace's time in the file is its number
    // times 800 samples.
    for (int i = 0; i < 3; i++) {
        const long start = long(onsets[size_t(i)]) - 5;
        EXPECT_EQ(start % kAudioFrame, 0) << i;
        EXPECT_LE(std::labs(start - long(moves[i]) * kSamplesPerRetrace), kAudioFrame) << i;
    }

    // The move sound worked out by hand. Its first ADPCM frame (header 0x67:
    // predictor 6, whose pair is 3584, -1664; scale 7) begins with the
    // nibbles 0, 1, 1, which decode to 0, (1 * 128 * 2048 + 1024) >> 11 = 128
    // and (262144 + 1024 + 3584 * 128) >> 11 = 352. The voice starts from
    // silence towards its first sample and steps 11025 / 48000 of a sample
    // (15052 / 65536) per output sample, so output k lies k * 15052 / 65536
    // past that silence: outputs 0 to 4 fall between 0 and 0, 5 to 8 between
    // 0 and 128, 9 and 10 between 128 and 352. The options screen sets the
    // effects volume to its default 153 at boot, so the sample's 255 plays
    // at 255 * 153 / 256 = 152, which the decibel table gives -449, the
    // mixer's -44 tenths of a decibel: a gain of 10^(-44 / 200) = 0.60256.
    // The centre pan is the mixer's 63, left cos(63 / 127 * pi / 2) =
    // 0.71143, right sin(...) = 0.70275. Output 5: fraction (5 * 15052 -
    // 65536) / 65536 = 0.14838, value 18.99, left 13.51 * 0.60256 = 8.14,
    // right 13.35 * 0.60256 = 8.04; output 9: fraction 4396 / 65536, value
    // 128 + 224 * 0.06708 = 143.03, left 101.76 * 0.60256 = 61.32, right
    // 100.51 * 0.60256 = 60.56; and so on. Another build may round a step
    // apart.
    const int expected[][2] = {{0, 0}, {8, 8}, {20, 20}, {33, 33}, {46, 45}, {61, 61}, {83, 83}};
    const size_t start = onsets[0] - 5;
    for (int k = 4; k <= 10; k++) {
        EXPECT_NEAR(s.left[start + size_t(k)], expected[k - 4][0], 1) << k;
        EXPECT_NEAR(s.right[start + size_t(k)], expected[k - 4][1], 1) << k;
    }
    // The select sound of the "No" worked out by hand as the move sound
    // above. Its first ADPCM frame (header 0x45: predictor 4, whose pair is
    // 3840, -1920; scale 5) begins with the nibbles 0, 2, 4, 4, which decode
    // to 0, (2 * 32 * 2048 + 1024) >> 11 = 64, (262144 + 1024 + 3840 * 64)
    // >> 11 = 248 and (262144 + 1024 + 3840 * 248 - 1920 * 64) >> 11 = 533.
    // At the same rate, volume and pan: output 5 lies 0.14838 from 0 to 64,
    // 9.50, left 9.50 * 0.71143 * 0.60256 = 4.07, right 9.50 * 0.70275 *
    // 0.60256 = 4.02; output 9 lies 0.06708 from 64 to 248, 76.34, left
    // 32.73, right 32.33; output 14 lies 0.21545 from 248 to 533, 309.40,
    // left 132.64, right 131.01.
    const int selected[][2] = {{0, 0},   {4, 4},   {10, 10}, {17, 16},   {23, 23},   {33, 32},
                               {51, 50}, {69, 68}, {87, 86}, {105, 104}, {133, 131}};
    const size_t no = all[1] - 5;
    EXPECT_EQ(no % kAudioFrame, 0u);
    for (int k = 4; k <= 14; k++) {
        EXPECT_NEAR(s.left[no + size_t(k)], selected[k - 4][0], 1) << k;
        EXPECT_NEAR(s.right[no + size_t(k)], selected[k - 4][1], 1) << k;
    }
    // The three moves play the same sound.
    for (size_t i = 1; i < 3; i++)
        for (size_t k = 0; k < 2400; k++)
            ASSERT_EQ(s.left[onsets[i] + k], s.left[onsets[0] + k]) << i << " " << k;
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    std::filesystem::remove(pads);
    std::filesystem::remove_all(card);
}

}   // namespace
