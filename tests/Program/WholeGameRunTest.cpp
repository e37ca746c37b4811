// The whole game's road as the program plays it: data/wholegame.pads on an
// empty card folder, from the boot through a new game into each row of the
// level table in order, each played to its end, its level completed and
// the next row asked for from its end-of-level page, as far as the road
// goes. Each row is checked by what the game logs, in order, its
// end-of-level page's scores among it, and two of those pages are drawn to
// see the scores where the player does. The run ends cleanly with no
// warning beyond the kernel's start-up lines. The run is long, so the
// sanitizer build skips it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

constexpr int kWholeGameFrames = 15500;   // past the last row's "Next level" (15360) and the next row's fade-up

// The rows the road plays, in order: the line a row's level logs once it plays, its world, and the
// scores its end-of-level page shows (none for Vezez's Lab, whose page closes at once). Each level's
// score is what the road takes there, 10 a dot and 50 a classic power pellet; the game's adds up the
// levels so far:
// - Zarvos Pit: 11 dots and the pellet before the Tunnel's mouth, 160;
// - Banni Wastelands: the Trail's dot line, 600 long at one dot every 200, 4 dots, 40 (game 200);
// - Vezez's Lab and the Spectral Cliffs: no dot, 0 (game 200);
// - Gogekka Central: its three lines of 19 dots, 57 (its maze lost, which adds nothing), 570 (game 770);
// - the Spectral Vale: the Path's dot line, 1200 long, 7 dots, 70 (game 840).
const struct {
    const char* playing;
    const char* world;
    const char* scores;
} kRowsPlayed[] = {
    {"Zarvos Pit: the crates are falling", "Zarvos_Pit", "level score 160, game score 160"},
    {"Banni Wastelands: the wastes shimmer", "Outcasts_Outpost_1", "level score 40, game score 200"},
    {"Vezez's Lab: the engine is humming", "CutsceneTest2", nullptr},
    {"Spectral Cliffs: the wind howls", "Spectral_Realm_1", "level score 0, game score 200"},
    {"Gogekka Central: the square wakes", "Gogekka_2", "level score 570, game score 770"},
    {"Spectral Vale: the mists part", "Spectral_Realm_2", "level score 70, game score 840"},
};
// Two pages whose numbers stand on dark ground, the frames drawn for them, and the digits of their
// level's and game's scores: the Spectral Cliffs' (0 of 200) and the Spectral Vale's (70 of 840).
const struct {
    int frame;
    int levelDigits, gameDigits;
} kPagesDrawn[] = {{8250, 1, 3}, {15290, 2, 3}};

// The glyphs of the white number right-aligned at column 176 in the rows given: runs of columns
// with a light pixel.
int NumberGlyphs(const std::vector<uint8_t>& rgba, int top, int bottom)
{
    int glyphs = 0;
    bool inGlyph = false;
    for (int x = 130; x < 200; x++) {
        const bool lit = FramePixels(rgba, x, x + 1, top, bottom, [](uint8_t r, uint8_t g, uint8_t b) {
                             return std::min({r, g, b}) > 140;
                         }) > 0;
        glyphs += lit && !inGlyph;
        inGlyph = lit;
    }
    return glyphs;
}

// The line the row after the last one the road plays logs once its level starts, from that row's
// end-of-level page.
constexpr const char* kNextRowPlaying = "Zephyr Heights: the wind rises";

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
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("wholegame-frames-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run =
        RunProgram("--frames " + std::to_string(kWholeGameFrames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" +
                   card.string() + " --dump-frames " + folder.string() + " --pads " + pads +
                   DrawOnly({kPagesDrawn[0].frame, kPagesDrawn[1].frame}));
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
        const size_t page = log.find("End of level: ", playing);
        if (row.scores) {
            ASSERT_LT(page, complete) << "the row's end-of-level page did not show\n" << log;
            EXPECT_EQ(log.substr(page, log.find('\n', page) - page), std::string("End of level: ") + row.scores);
        } else {
            EXPECT_GT(page, complete) << "the row's page closes at once";
        }
        at = complete;
    }
    EXPECT_NE(log.find(kNextRowPlaying, at), std::string::npos) << "the next row did not start\n" << log;
    // The scores as the pages show them: "Level score" and "Game score" from rows 401 and 422 down, each
    // number right-aligned at column 176.
    for (const auto& shown : kPagesDrawn) {
        SCOPED_TRACE(shown.frame);
        const std::vector<uint8_t> page = ReadDumpedFrame(folder, shown.frame);
        EXPECT_EQ(NumberGlyphs(page, 399, 423), shown.levelDigits) << "the level's score";
        EXPECT_EQ(NumberGlyphs(page, 424, 447), shown.gameDigits) << "the game's score";
    }
    std::filesystem::remove_all(folder);
    // Each end-of-level page is left without a save: the card holds the one save made at Gogekka
    // Central's save point, beside the card's own records.
    int saves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(card))
        saves += entry.path().filename().string()[0] != '.';
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(std::filesystem::exists(card / "ZRK5A"));
    std::filesystem::remove_all(card);
}

}   // namespace
