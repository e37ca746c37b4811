/*
 * Checks the command line from text to effect. Parsing fills an options structure and strips what
 * it recognised from the argument list, leaving the program name and the game's own arguments; on
 * failure it gives an error text instead. Applying the options then sets the platform layer's
 * state, which the tests read back through the ordinary calls and by ticking retraces. That state
 * is global, so these tests reset it around their work.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plGraphics.h"
#include "Platform/plHost.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"

namespace {

struct ParseCase {
    std::vector<std::string> args;
    bool ok;
    // The arguments expected to remain after a successful parse; not compared when parsing fails.
    std::vector<std::string> rest;
};

TEST(plOptions, ParsingTable)
{
    // The rows pair accepted values with near misses: a missing value, trailing characters as in
    // "12x", a range that runs backwards, and numbers just outside the limits, such as 0 and 17
    // raster threads. A word without dashes, or one like "w=level1", passes through in its
    // original order, but an unknown option with dashes is an error.
    const ParseCase cases[] = {
        {{"game"}, true, {"game"}},
        {{"game", "w=level1", "--frames", "120", "x=640"}, true, {"game", "w=level1", "x=640"}},
        {{"game", "--frames", "0"}, true, {"game"}},
        {{"game", "--frames", "-1"}, false, {}},
        {{"game", "--frames", "12x"}, false, {}},
        {{"game", "--frames"}, false, {}},
        {{"game", "--language", "german", "--sound-mode", "surround"}, true, {"game"}},
        {{"game", "--language", "klingon"}, false, {}},
        {{"game", "--sound-mode", "quad"}, false, {}},
        {{"game", "--reset-button", "10:20"}, true, {"game"}},
        {{"game", "--reset-button", "20:10"}, false, {}},
        {{"game", "--reset-button", "10"}, false, {}},
        {{"game", "--disc", ""}, false, {}},
        {{"game", "--window", "a"}, true, {"game", "a"}},
        {{"game", "--other", "a"}, false, {}},
        {{"game", "--raster-threads", "4", "a"}, true, {"game", "a"}},
        {{"game", "--raster-threads", "0"}, false, {}},
        {{"game", "--raster-threads", "17"}, false, {}},
        {{"game", "--drive-error", "4:60:120", "a"}, true, {"game", "a"}},
        {{"game", "--drive-error", "6:60:120"}, false, {}},
        {{"game", "--drive-error", "0:60:120"}, false, {}},
        {{"game", "--drive-error", "4:120:60"}, false, {}},
        {{"game", "--drive-error", "4:60"}, false, {}},
        {{"game", "--record-draws", "280:a.rec", "a"}, true, {"game", "a"}},
        {{"game", "--record-draws", "280"}, false, {}},
        {{"game", "--record-draws", "280:"}, false, {}},
        {{"game", "--record-draws", "-1:a.rec"}, false, {}},
        {{"game", "--card-slot", "1:CARD", "a"}, true, {"game", "a"}},
        {{"game", "--card-slot", "2:CARD"}, false, {}},
        {{"game", "--card-slot", "0:"}, false, {}},
        {{"game", "--card-slot", "CARD"}, false, {}},
    };
    for (const ParseCase& c : cases) {
        // Parsing edits the list in place, so each case works on a copy.
        std::vector<std::string> args = c.args;
        plOptions options;
        std::string error;
        bool ok = plParseOptions(args, options, error);
        EXPECT_EQ(ok, c.ok) << c.args.back();
        // The error text is filled exactly when parsing fails, so callers may show it without a
        // further test.
        EXPECT_EQ(error.empty(), c.ok) << c.args.back();
        if (ok) {
            EXPECT_EQ(args, c.rest);
        }
    }
}

TEST(plOptions, ValuesAreKept)
{
    // Options with and without values are mixed here, so a flag such as --window that swallowed
    // the next word would upset what follows.
    std::vector<std::string> args = {"game",   "--frames",       "600",     "--disc",      "d",
                                     "--hostdir", "h",          "--dump-frames", "f",     "--window",
                                     "--language", "italian",   "--sound-mode", "mono", "--reset-button",
                                     "3:9",    "--help",        "--pads", "p", "--raster-threads", "3",
                                     "--record-draws", "5:x:y", "--record-draws", "7:z", "--card-slot", "1:c:d"};
    plOptions options;
    std::string error;
    ASSERT_TRUE(plParseOptions(args, options, error)) << error;
    EXPECT_EQ(options.frames, 600);
    EXPECT_EQ(options.disc, "d");
    EXPECT_EQ(options.hostDir, "h");
    EXPECT_EQ(options.dumpFrames, "f");
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.language, OS_LANG_ITALIAN);
    EXPECT_EQ(options.soundMode, static_cast<int>(OS_SOUND_MODE_MONO));
    EXPECT_EQ(options.resetPress, 3);
    EXPECT_EQ(options.resetRelease, 9);
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.padScript, "p");
    EXPECT_EQ(options.rasterThreads, 3);
    // The option may be repeated and keeps its order. Only the first colon separates the number,
    // so "5:x:y" gives draw 5 and the name "x:y".
    EXPECT_EQ(options.recordDraws, (std::vector<std::pair<int, std::string>>{{5, "x:y"}, {7, "z"}}));
    // Naming slot 1 leaves slot 0 empty.
    EXPECT_EQ(options.cardSlots[0], "");
    EXPECT_EQ(options.cardSlots[1], "c:d");
    EXPECT_NE(std::string(plOptionsUsage()).find("--reset-button"), std::string::npos);
    EXPECT_NE(std::string(plOptionsUsage()).find("--drive-error"), std::string::npos);
}

// A frame list names frames and ranges (ends included); "none" names no frame,
// and without the option every frame is drawn.
TEST(plOptions, TheFramesToDrawAreTheListsNumbersAndRanges)
{
    const struct {
        const char* list;
        bool ok;
        std::vector<int> drawn;   // of frames 0 to 12
    } cases[] = {
        {"3", true, {3}},
        {"1,4-6,11", true, {1, 4, 5, 6, 11}},
        {"7-7,2", true, {2, 7}},
        {"none", true, {}},
        {"", false, {}},
        {"5-3", false, {}},
        {"2,", false, {}},
        {"-4", false, {}},
        {"4-", false, {}},
        {"a", false, {}},
    };
    // Order in the list does not matter and a range may hold one frame: "7-7,2" draws 2 and 7. An
    // empty list is an error, so drawing nothing has to be asked for with "none".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<std::string> args = {"game", "--draw-frames", c.list};
        plOptions options;
        std::string error;
        ASSERT_EQ(plParseOptions(args, options, error), c.ok) << error;
        if (!c.ok)
            continue;
        std::vector<int> drawn;
        // Asking about each frame from 0 to 12 also catches frames drawn that the list does not
        // name.
        for (int frame = 0; frame <= 12; frame++)
            if (plOptionsDrawFrame(options, frame))
                drawn.push_back(frame);
        EXPECT_EQ(drawn, c.drawn);
    }
    // Default options hold no list, so even a high frame number is drawn.
    EXPECT_TRUE(plOptionsDrawFrame(plOptions{}, 12345));
}

// The drive reads as the code's state from the first retrace of the range
// until the last, then as idle again; each code has its state.
TEST(plOptions, TheDriveErrorHoldsOverItsRetraces)
{
    // Ordered by error code starting at 1, so code 4 is found at index 3, the retry state.
    const int32_t states[] = {DVD_STATE_COVER_OPEN, DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY,
                              DVD_STATE_FATAL_ERROR};
    for (int code = 1; code <= 5; ++code) {
        // Clears what the previous code left behind and starts the retrace count afresh, so that
        // the range 2 to 4 means the same in each round.
        plOSReset();
        std::vector<std::string> args = {"game", "--drive-error", std::to_string(code) + ":2:4"};
        plOptions options;
        std::string error;
        ASSERT_TRUE(plParseOptions(args, options, error)) << error;
        plApplyOptions(options);
        std::vector<int32_t> seen;
        for (int retrace = 1; retrace <= 5; ++retrace) {
            plRetraceTick();
            // The state is read once after each tick, so the entry at index 0 belongs to retrace
            // 1.
            seen.push_back(DVDGetDriveStatus());
        }
        const int32_t held = states[code - 1];
        // The end is exclusive: with 2:4 the error shows at retraces 2 and 3 and is gone at 4.
        EXPECT_EQ(seen, (std::vector<int32_t>{DVD_STATE_END, held, held, DVD_STATE_END, DVD_STATE_END})) << code;
    }
    plOSReset();
}

TEST(plOptions, ApplyingSetsUpTheLayer)
{
    plOSReset();
    std::vector<std::string> args = {"game",         "--disc", "discroot",     "--hostdir", "hostroot",
                                     "--language",   "french", "--sound-mode", "mono",      "--reset-button",
                                     "1:2",          "--raster-threads", "2"};
    plOptions options;
    std::string error;
    ASSERT_TRUE(plParseOptions(args, options, error));
    // Parsing only fills the structure; this call is what changes the layer.
    plApplyOptions(options);
    EXPECT_EQ(plDiscRoot(), "discroot");
    EXPECT_EQ(plHostFolder(), "hostroot");
    EXPECT_EQ(OSGetLanguage(), OS_LANG_FRENCH);
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_MONO);
    EXPECT_TRUE(plClockIsVirtual());
    // The applied options are kept and can be read back later.
    EXPECT_EQ(plCurrentOptions().language, OS_LANG_FRENCH);
    // The script 1:2 presses the button at the first retrace, so one tick is enough to see it
    // held.
    plRetraceTick();
    EXPECT_TRUE(OSGetResetButtonState());
    EXPECT_EQ(plGXRasterThreads(), 2);
    // The thread count and host folder are put back by hand before the general reset, so that
    // later tests do not inherit them.
    plGXSetRasterThreads(1);
    plHostSetFolder("");
    plOSReset();
}

}   // namespace
