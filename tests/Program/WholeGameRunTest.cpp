// The whole game's road as the program plays it: data/wholegame.pads on an
// empty card folder, from the boot through a new game into each row of the
// level table in order, each played to its end, its level completed and
// the next row asked for from its end-of-level page, as far as the rows on
// the demo disc go. It draws no frame: each row is checked by what the game
// logs, in order, and the run ends cleanly with no warning beyond the
// kernel's start-up lines. The run is long, so the sanitizer build skips it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"
#include "TestPaths.h"

#if defined(__SANITIZE_ADDRESS__)
#define WHOLEGAME_RUN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WHOLEGAME_RUN_SANITIZED 1
#endif
#endif

namespace {

constexpr int kWholeGameFrames = 6900;   // past the lab's end and the front end's message (6700)

// The rows the road plays, in order: the line a row's level logs once it plays, and its world.
const struct {
    const char* playing;
    const char* world;
} kRowsPlayed[] = {
    {"Zarvos Pit: the crates are falling", "Zarvos_Pit"},
    {"Banni Wastelands: the wastes shimmer", "Outcasts_Outpost_1"},
    {"Vezez's Lab: the engine is humming", "CutsceneTest2"},
};
// The row after the last one the road plays, as the game asks for it once that row's level is over: not
// on the demo disc yet, so the game says it cannot be loaded and goes back to the front end.
constexpr const char* kNextRowAskedFor = "level 'The Spectral Cliffs' (world 'Spectral_Realm_1')";

TEST(WholeGameRun, EachRowPlaysToItsEndAndTheNextRowIsAskedFor)
{
#if defined(WHOLEGAME_RUN_SANITIZED)
    GTEST_SKIP() << "the whole game's run is left to the normal build";
#endif
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("wholegame-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "wholegame.pads").string();
    const ProgramRun run = RunProgram("--frames " + std::to_string(kWholeGameFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --card-slot 0:" + card.string() + " --pads " + pads + DrawOnly({}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);

    const std::string& log = run.output;
    size_t at = 0;
    for (const auto& row : kRowsPlayed) {
        SCOPED_TRACE(row.world);
        const size_t playing = log.find(row.playing, at);
        ASSERT_NE(playing, std::string::npos) << "the row's level did not play\n" << log;
        const size_t complete = log.find("Level complete: ", playing);
        ASSERT_NE(complete, std::string::npos) << "the row did not end by completing its level\n" << log;
        EXPECT_EQ(log.find(row.playing, playing + 1), std::string::npos) << "played once";
        at = complete;
    }
    EXPECT_NE(log.find(kNextRowAskedFor, at), std::string::npos) << "the next row was not asked for\n" << log;
    // On without a save: nothing written to the card beyond its own record.
    for (const auto& entry : std::filesystem::directory_iterator(card))
        EXPECT_EQ(entry.path().filename().string()[0], '.') << entry.path();
    std::filesystem::remove_all(card);
}

}   // namespace
