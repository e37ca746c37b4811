// The demo's road with its music, written headless: the front end's theme
// under the menus, coming round without a gap, silence from the new game
// until its story movie plays with its tune, silence through the loading
// screen, and the first level's sounds and music from its fade-up (about
// retrace 1945, data/demo.pads); two runs of one build give the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SoundOutput.h"
#include "TestPaths.h"

namespace {

constexpr int kRetraceSamples = 48000 / 60;
// The run ends once the level's music has played for the check below.
constexpr int kFrames = 2441;

// The root mean square of both sides over the retraces [first, last).
double Loudness(const SStereo& s, int first, int last)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(first) * kRetraceSamples; i < size_t(last) * kRetraceSamples && i < s.left.size(); i++) {
        sum += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
        count += 2;
    }
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

// The frequency of one side over the retraces [first, last), from its
// sign changes.
double Frequency(const std::vector<int>& side, int first, int last)
{
    int changes = 0;
    for (size_t i = size_t(first) * kRetraceSamples + 1; i < size_t(last) * kRetraceSamples && i < side.size(); i++)
        changes += (side[i - 1] < 0) != (side[i] < 0);
    return changes / 2.0 / ((last - first) / 60.0);
}

TEST(MusicRun, TheMenusThemeLoopsWithoutAGapUntilTheStoryMovieAndTheLevelsMusicFadesUp)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("musicrun_card" + tag);
    const std::string runs[2] = {testing::TempDir() + "musicrun_1_" + tag + ".wav",
                                 testing::TempDir() + "musicrun_2_" + tag + ".wav"};
    for (const std::string& path : runs) {
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        const ProgramRun run = RunProgram(std::string("--disc ") + DEMO_DISC_PATH + " --frames " + std::to_string(kFrames) +
                                          " --pads " + DEMO_ROAD_PAD_SCRIPT + " --card-slot 0:" + card.string() +
                                          " --dump-sound " + path + DrawOnly({}));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("nARAM Heap is clean"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("leaks detected"), std::string::npos) << run.output;
    }
    const std::vector<uint8_t> a = ReadSoundFile(runs[0]), b = ReadSoundFile(runs[1]);
    ASSERT_GT(a.size(), 44u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "byte for byte";
    const SStereo s = StereoSamples(a);
    // The theme's first block is seen on a fixed frame however busy the
    // host: it starts on the same audio frame of retrace 795 in every run.
    size_t theme = size_t(794) * kRetraceSamples;
    while (theme < s.left.size() && s.left[theme] == 0 && s.right[theme] == 0)
        theme++;
    EXPECT_EQ(theme / kRetraceSamples, 795u);
    // No pad is pressed from retrace 1254 to 1348: what sounds is the theme.
    EXPECT_GT(Loudness(s, 1258, 1338), 500.0) << "the theme under the main menu";
    // The theme fills one pass of its voices' rings (229,319 samples at 32 kHz,
    // 430.0 retraces), its tune twice over in 16 notes of 14,332 samples (26.87
    // retraces): it comes round at retrace 1225 without a gap, and its left
    // voice plays the second pass's fourth note (523 Hz) from 1305.6 to 1332.5.
    for (int first = 800; first < 1440; first += 10)
        EXPECT_GT(Loudness(s, first, first + 10), 500.0) << "the theme at retrace " << first;
    EXPECT_NEAR(Frequency(s.left, 1308, 1330), 523.0, 10.0);
    int step = 0;
    for (size_t i = size_t(1215) * kRetraceSamples; i < size_t(1235) * kRetraceSamples && i < s.left.size(); i++)
        step = std::max(step, std::abs(s.left[i] - s.left[i - 1]));
    EXPECT_LT(step, 200) << "the theme joins its start without a click";
    // "Cross" for the difficulty at 1448 starts a new game: the theme plays on
    // through the menu's pause and fade until the story movie stops it as it
    // starts (retrace 1530); from there its two sides, a fifth apart, differ
    // no more: the movie's tune plays from about retrace 1532 for six seconds,
    // and the loading screen after it is silent.
    EXPECT_GT(Loudness(s, 1478, 1526), 500.0) << "the theme under the fade";
    for (size_t i = size_t(1531) * kRetraceSamples; i < size_t(1880) * kRetraceSamples && i < s.left.size(); i++)
        ASSERT_EQ(s.left[i], s.right[i]) << "the theme stopped by the movie, sample " << i;
    EXPECT_GT(Loudness(s, 1560, 1880), 500.0) << "the story movie's tune";
    EXPECT_EQ(Loudness(s, 1910, 1920), 0.0);
    size_t first = size_t(1910) * kRetraceSamples;
    while (first < s.left.size() && s.left[first] == 0 && s.right[first] == 0)
        first++;
    EXPECT_LE(std::labs(long(first / kRetraceSamples) - 1945), 60) << "within a second of the fade-up";
    EXPECT_GT(Loudness(s, 2020, 2420), 500.0) << "the level's music and sounds";
    for (const std::string& path : runs)
        std::filesystem::remove(path);
    std::filesystem::remove_all(card);
}

}   // namespace
