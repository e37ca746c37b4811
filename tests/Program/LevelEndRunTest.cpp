// Zarvos Pit's end through its end-of-level page as the program plays it:
// data/levelend.pads on an empty card folder chooses "Next level" without a
// save, answers the question "Leave without saving?" with "Yes", which saves
// the game to the card's first file, and the next row, Banni Wastelands, is
// asked for (its level is not on the demo disc, so the game goes back to the
// front end). data/levelend-load.pads then boots on that card, loads the save
// at the title's question, and "Continue" goes on at that same next row, not
// at Zarvos Pit again. Both end cleanly and log no warning beyond the
// kernel's start-up lines. The question and the save's end are stored
// pictures beside the checks worked out by hand; the card's file list of the
// load shows the save's date and time, so it is checked by its pixels only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The retraces the roads' checks look at. The end's are counted from the
// boot through Zarvos Pit's play, so a change of the level's length shifts
// them all alike; the load's come before any level.
constexpr int kEndFrames = 5450;
constexpr int kQuestionFrame = 4160;   // "Next level" at 4060; the answer moved to "Yes" at 4140
constexpr int kFilesFrame = 4200;      // "Yes" at 4180: the card's three files
constexpr int kSavedFrame = 4330;      // the first file at 4240, "Save" at 4300: "Saved."
constexpr int kLoadFrames = 2600;
constexpr int kLoadFilesFrame = 1300;  // "Yes" to loading at 1248: the card's files, the save first
constexpr int kContinueFrame = 1800;   // the main menu after the load, three times down to "Continue"

bool PageWhite(uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 200 && b > 200; }
// A focused item's yellow (255, 255, 0 at full light).
bool FocusYellow(uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 200 && b < 100; }
// The file's comment in cyan.
bool CommentCyan(uint8_t r, uint8_t g, uint8_t b) { return r < 100 && g > 180 && b > 180; }
// The page's buttons' green edge (121, 170, 55).
bool PageEdge(uint8_t r, uint8_t g, uint8_t b) { return r > 100 && r < 140 && g > 150 && b < 80; }

// Where the text first stands in the log at or after `from` (npos when it does not).
size_t FindFrom(const std::string& log, const std::string& text, size_t from = 0) { return log.find(text, from); }

void ExpectLevelEndRunClean(const ProgramRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);
}

TEST(LevelEndRun, NextLevelAsksSavesToTheCardAndTheSaveLoadsAtTheNextRow)
{
    const std::filesystem::path temp(testing::TempDir());
    const std::string id = std::to_string(getpid());
    const std::filesystem::path end = temp / ("levelend-frames-" + id), load = temp / ("levelend-load-frames-" + id);
    const std::filesystem::path card = temp / ("levelend-card-" + id);
    for (const auto& folder : {end, load, card})
        std::filesystem::remove_all(folder);
    std::filesystem::create_directories(card);
    const std::filesystem::path roads = std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path();
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "levelend";

    const ProgramRun run = RunProgram("--frames " + std::to_string(kEndFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + end.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + (roads / "levelend.pads").string() +
                                      DrawOnly({kQuestionFrame, kFilesFrame, kSavedFrame}));
    ExpectLevelEndRunClean(run);
    // The level completed (the next row unlocked), the game was saved after it and then the next row's level,
    // Banni Wastelands, started; Zarvos Pit did not start again.
    const std::string& log = run.output;
    const size_t complete = FindFrom(log, "Level complete: levels 00000003");
    const size_t saved = FindFrom(log, "BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK", complete);
    const size_t nextRow = FindFrom(log, "Banni Wastelands: the wastes shimmer", saved);
    ASSERT_NE(complete, std::string::npos) << log;
    ASSERT_NE(saved, std::string::npos) << log;
    EXPECT_NE(nextRow, std::string::npos) << log;
    EXPECT_EQ(FindFrom(log, "Banni Wastelands: the wastes shimmer"), nextRow) << "started only after the save";
    EXPECT_EQ(FindFrom(log, "Zarvos Pit: the crates are falling", complete), std::string::npos) << log;
    // The save is a file of the card beside its own record.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(card))
        if (entry.path().filename().string()[0] != '.' && entry.file_size() > 0)
            files++;
    EXPECT_EQ(files, 1);

    // The question over the page: its text whole, from column 136 (x -150 on the 640 by 480 menus), its first
    // letters no longer under the "Next level" button, which now starts at row 303, below it; "No" and "Yes"
    // beneath it.
    const std::vector<uint8_t> question = ReadDumpedFrame(end, kQuestionFrame);
    ExpectStoredPicture(question, stored / "question.png");
    EXPECT_GT(FramePixels(question, 136, 330, 168, 192, PageWhite), 300);
    EXPECT_GT(FramePixels(question, 136, 160, 168, 192, PageWhite), 20) << "the question's first letters";
    EXPECT_GT(FramePixels(question, 200, 250, 240, 262, PageWhite), 60) << "No";
    // (The hero's green sprout, right of column 250, shares the edge's green.)
    EXPECT_EQ(FramePixels(question, 0, 250, 0, 300, PageEdge), 0) << "the page below the question";
    EXPECT_GT(FramePixels(question, 32, 38, 303, 331, FocusYellow), 100) << "Next level, chosen";
    EXPECT_EQ(FramePixels(question, 32, 38, 336, 364, PageEdge), 6 * 28) << "Save";
    // The card's three files, the first focused in yellow, the other two "Empty" in white, above the page.
    const std::vector<uint8_t> files3 = ReadDumpedFrame(end, kFilesFrame);
    EXPECT_GT(FramePixels(files3, 45, 100, 112, 136, FocusYellow), 100);
    EXPECT_GT(FramePixels(files3, 45, 100, 140, 192, PageWhite), 300);
    // "Saved." and its "Continue" just above the page's first button, clear of it.
    const std::vector<uint8_t> done = ReadDumpedFrame(end, kSavedFrame);
    ExpectStoredPicture(done, stored / "saved.png");
    EXPECT_GT(FramePixels(done, 78, 135, 188, 206, PageWhite), 60) << "Saved.";
    EXPECT_GT(FramePixels(done, 14, 90, 282, 300, PageWhite), 100) << "Continue";
    EXPECT_EQ(FramePixels(done, 0, 250, 275, 302, PageEdge), 0);

    const ProgramRun loaded = RunProgram("--frames " + std::to_string(kLoadFrames) + " --disc " + DEMO_DISC_PATH +
                                         " --dump-frames " + load.string() + " --card-slot 0:" + card.string() +
                                         " --pads " + (roads / "levelend-load.pads").string() +
                                         DrawOnly({kLoadFilesFrame, kContinueFrame}));
    ExpectLevelEndRunClean(loaded);
    // Loaded at the front end, the save goes on at the row after the one it was made at the end of: Banni
    // Wastelands; Zarvos Pit never plays.
    const size_t loadOk = FindFrom(loaded.output, "BGAMESAVE_LOADINPROGRESS -> BGAMESAVE_LOADOK");
    ASSERT_NE(loadOk, std::string::npos) << loaded.output;
    EXPECT_NE(FindFrom(loaded.output, "Banni Wastelands: the wastes shimmer", loadOk), std::string::npos)
        << loaded.output;
    EXPECT_EQ(FindFrom(loaded.output, "Zarvos Pit: the crates are falling"), std::string::npos) << loaded.output;
    // The save first in the card's list, focused in yellow, its comment the level it goes on to, "Banni
    // Wastelands", in cyan at the right (from column 353, rows 349 to 361).
    const std::vector<uint8_t> list = ReadDumpedFrame(load, kLoadFilesFrame);
    EXPECT_GT(FramePixels(list, 45, 330, 345, 368, FocusYellow), 500);
    EXPECT_GT(FramePixels(list, 350, 500, 345, 368, CommentCyan), 300);
    // "Continue", the main menu's fourth item, offered and focused.
    const std::vector<uint8_t> menu = ReadDumpedFrame(load, kContinueFrame);
    EXPECT_GT(FramePixels(menu, 350, 430, 280, 300, FocusYellow), 150);
    EXPECT_EQ(FramePixels(menu, 350, 440, 198, 272, FocusYellow), 0) << "the other items not focused";

    for (const auto& folder : {end, load, card})
        std::filesystem::remove_all(folder);
}

}   // namespace
