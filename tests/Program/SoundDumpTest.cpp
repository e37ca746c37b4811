// The program's sound output written headless on the demo disc: the main
// menu's moves and the answers that reach it, made by a pad script as a
// player makes them, sound at the frames that made them, 48 kHz stereo for
// as long as the frames took, with the audio-memory heap clean at the end.
// The title page's theme plays under all but the first: a second run left
// on the title page gives the same bytes up to the "No", and the difference
// of the two holds the "No" and the three move sounds alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SoundOutput.h"
#include "TestPaths.h"

namespace {

constexpr int kRate = 48000;
constexpr int kAudioFrame = 240;                // 5 ms
constexpr int kSamplesPerRetrace = kRate / 60;  // 800

TEST(SoundDump, TheMenuMovesAndSelectionsSoundAtTheirFramesOverTheTheme)
{
    // The player's way to the main menu, on an empty card, once the splash
    // and its two logo movies with their jingles have closed (about retrace
    // 676): "Circle" at retrace 708 declines the boot's options load ("No
    // options on the card") and the title page's theme fades in from retrace
    // 735; "Start" at 763 leaves the title page, "Cross" at 803 answers "No"
    // to loading saved progress, and the main menu shows well before retrace
    // 848. Then the stick moves its focus down,
    // down again, then up: three moves, each with the menu's move sound.
    // Named for this process: other test programs may run the same test at once.
    const std::string tag = std::to_string(getpid());
    const std::string titlePads = "708 0 buttons=B\n710 0 buttons=\n"
                                  "763 0 buttons=START\n765 0 buttons=\n";
    const std::string menuPads = "803 0 buttons=A\n805 0 buttons=\n"
                                 "848 0 stick=0,-127\n858 0 stick=0,0\n"
                                 "888 0 stick=0,-127\n898 0 stick=0,0\n"
                                 "928 0 stick=0,127\n938 0 stick=0,0\n";
    const int declined = 708, answered = 803;
    const int moved[] = {848, 888, 928};
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("sounddump_card" + tag);
    const struct {
        std::string pads, name;
    } runs[] = {{titlePads + menuPads, "menu"}, {titlePads, "title"}};
    std::vector<uint8_t> wav[2];
    for (int i = 0; i < 2; i++) {
        const std::string pads = testing::TempDir() + "sounddump_" + runs[i].name + tag + ".pads";
        const std::string sound = testing::TempDir() + "sounddump_" + runs[i].name + tag + ".wav";
        std::ofstream(pads) << runs[i].pads;
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        const ProgramRun run = RunProgram(std::string("--disc ") + DEMO_DISC_PATH + " --frames 983 --pads " + pads + " --card-slot 0:" +
                                          card.string() + " --dump-sound " + sound + DrawOnly({}));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("nARAM Heap is clean"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("leaks detected"), std::string::npos) << run.output;
        wav[i] = ReadSoundFile(sound);
        std::filesystem::remove(pads);
        std::filesystem::remove(sound);
    }
    std::filesystem::remove_all(card);
    const std::vector<uint8_t>& a = wav[0];
    ASSERT_GT(a.size(), 44u);
    ASSERT_EQ(a.size(), wav[1].size());
    EXPECT_EQ(a[24] | a[25] << 8 | a[26] << 16, kRate);
    const uint32_t bytes = a[40] | a[41] << 8 | a[42] << 16 | uint32_t(a[43]) << 24;
    EXPECT_EQ(bytes, a.size() - 44);
    EXPECT_EQ(bytes % (kAudioFrame * 4), 0u) << "whole frames of 5 ms";
    // 983 retraces of 1/60 s, in whole audio frames.
    EXPECT_EQ(bytes / 4, 983u * kSamplesPerRetrace / kAudioFrame * kAudioFrame);
    // The same bytes up to the press of "Cross" for the "No".
    const size_t before = 44 + size_t(answered) * kSamplesPerRetrace * 4;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + long(before), wav[1].begin())) << "byte for byte";

    const SStereo s = StereoSamples(a), title = StereoSamples(wav[1]);
    // The two logo movies' jingles, from about retraces 410 and 542; the
    // options load declined after silence, within a retrace or two of its
    // press; then the theme, without a pause.
    const std::vector<size_t> heard = SoundOnsets(s, kRate / 10);
    ASSERT_EQ(heard.size(), 4u) << "two jingles, the decline, then the theme";
    EXPECT_LE(std::labs(long(heard[0]) - 410L * kSamplesPerRetrace), 10 * kSamplesPerRetrace);
    EXPECT_LE(std::labs(long(heard[1]) - 542L * kSamplesPerRetrace), 10 * kSamplesPerRetrace);
    EXPECT_LE(std::labs(long(heard[2]) - long(declined) * kSamplesPerRetrace), 3 * kSamplesPerRetrace);
    EXPECT_LT(heard[3], size_t(answered) * kSamplesPerRetrace);
    // The main menu's sounds over the theme: the "No" within a retrace or two.
    const SStereo menu = SoundDifference(s, title);
    const std::vector<size_t> all = SoundOnsets(menu, kRate / 10);
    ASSERT_EQ(all.size(), 4u) << "the answer and the three moves, and nothing else";
    EXPECT_LE(std::labs(long(all[0]) - long(answered) * kSamplesPerRetrace), 3 * kSamplesPerRetrace);
    const std::vector<size_t> onsets(all.begin() + 1, all.end());
    // The sample's voice starts at an audio frame's start (its first output
    // samples are still 0, see below), within an audio frame of the retrace
    // that played it. Sound starts before the first retrace, within one
    // audio frame of time 0, so a retrace's time in the file is its number
    // times 800 samples.
    for (int i = 0; i < 3; i++) {
        const long start = long(onsets[size_t(i)]) - 5;
        EXPECT_EQ(start % kAudioFrame, 0) << i;
        EXPECT_LE(std::labs(start - long(moved[i]) * kSamplesPerRetrace), kAudioFrame) << i;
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
    // 100.51 * 0.60256 = 60.56; and so on. The mix is rounded once with the
    // theme and once without: their difference lies within a step of the
    // move's own value, and another build may round a step apart.
    const int expected[][2] = {{0, 0}, {8, 8}, {20, 20}, {33, 33}, {46, 45}, {61, 61}, {83, 83}};
    const size_t start = onsets[0] - 5;
    for (int k = 4; k <= 10; k++) {
        EXPECT_NEAR(menu.left[start + size_t(k)], expected[k - 4][0], 2) << k;
        EXPECT_NEAR(menu.right[start + size_t(k)], expected[k - 4][1], 2) << k;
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
    const size_t no = all[0] - 5;
    EXPECT_EQ(no % kAudioFrame, 0u);
    for (int k = 4; k <= 14; k++) {
        EXPECT_NEAR(menu.left[no + size_t(k)], selected[k - 4][0], 2) << k;
        EXPECT_NEAR(menu.right[no + size_t(k)], selected[k - 4][1], 2) << k;
    }
    // The three moves play the same sound, each over a theme of its own.
    for (size_t i = 1; i < 3; i++)
        for (size_t k = 0; k < 2400; k++)
            ASSERT_LE(std::abs(menu.left[onsets[i] + k] - menu.left[onsets[0] + k]), 2) << i << " " << k;
}

// The sound file holds the run up to the end of its last frame and no more:
// the waits of the shutdown (streams and transfers ended, packages freed,
// six retraces' worth) do not reach it. It begins at sound start-up, so that
// retrace R lies R x 800 samples in: a run of N retraces ends at retrace N,
// and the file holds the whole 5 ms audio frames before it.
TEST(SoundDump, TheFileHoldsTheFramesRunAndNotTheShutdown)
{
    const std::string tag = std::to_string(getpid());
    for (const int frames : {35, 36, 95}) {
        SCOPED_TRACE(frames);
        const std::string sound = testing::TempDir() + "soundlength_" + tag + ".wav";
        const ProgramRun run = RunProgram(std::string("--disc ") + DEMO_DISC_PATH + " --frames " +
                                          std::to_string(frames) + " --dump-sound " + sound);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> wav = ReadSoundFile(sound);
        std::filesystem::remove(sound);
        ASSERT_GT(wav.size(), 44u);
        const uint32_t bytes = wav[40] | wav[41] << 8 | wav[42] << 16 | uint32_t(wav[43]) << 24;
        EXPECT_EQ(bytes, wav.size() - 44);
        EXPECT_EQ(bytes / 4, uint32_t(frames * kSamplesPerRetrace / kAudioFrame * kAudioFrame));
    }
}

}   // namespace
