// The demo's exit road as the program plays it: data/demo-exit.pads (the
// demo road's script as far as the Tunnel's far end, then on north) on an
// empty card folder, 4,327 retraces. As the hero passes the Tunnel's mouth the
// hint shows in the HUD's subtitle item for 3 s and a checkpoint is saved at
// TunnelPoint; the camera follows him in under the Tunnel's roof, keeping him
// in the picture; at the far end the screen fades to black over half a second,
// the level completes under it (the next level unlocked, the new-game flag
// cleared) and the screen fades back up onto the end-of-level page over the
// level, held still, its three buttons labelled and the level's and the game's
// scores below them. It ends cleanly. The three moments are stored pictures
// beside the checks worked out by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 4327;   // past the page and the script's last event (3807): nothing happens after
constexpr int kDemoStops = 3791;    // the demo road's stop at the Tunnel's far end
constexpr int kHintFrame = 3743;    // he crossed the mouth at about 3718
constexpr int kUnderRoofFrom = 3777, kUnderRoofTo = 3807;   // from under the roof's front edge to the end's box
constexpr int kFadeFrom = 3818, kFadeTo = 3848;   // he reached the end at about 3801
constexpr int kDarkestFrame = 3831;
constexpr int kPageFrame = 4028;   // the page up, the fade long cleared

bool White(uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 200 && b > 200; }
// The page's buttons' frame at full light: (121, 170, 55).
bool ButtonEdge(uint8_t r, uint8_t g, uint8_t b) { return r > 100 && r < 140 && g > 150 && b < 80; }
// The Tunnel's floor (89, 102, 121), its right wall (73, 73, 97) and its roof's underside (29, 28, 44) as
// the camera sees them from inside it: lit flat faces, each within a few steps of its colour.
bool Near(uint8_t r, uint8_t g, uint8_t b, int R, int G, int B, int by)
{
    return std::abs(r - R) <= by && std::abs(g - G) <= by && std::abs(b - B) <= by;
}
bool TunnelFloor(uint8_t r, uint8_t g, uint8_t b) { return Near(r, g, b, 89, 102, 121, 6); }
bool TunnelWall(uint8_t r, uint8_t g, uint8_t b) { return Near(r, g, b, 73, 73, 97, 6); }
bool TunnelRoof(uint8_t r, uint8_t g, uint8_t b) { return Near(r, g, b, 29, 28, 44, 3); }
// Their dark blue middle, over the Tunnel's end and the portal's glow behind it.
bool ButtonMiddle(uint8_t r, uint8_t g, uint8_t b) { return b > r && b > g && b < 110; }

// The number drawn in white (and its light edges) in the box, read glyph by glyph, the glyphs
// being runs of columns with light: it tells apart only the digits of this road's score, "1"
// (no enclosed hole), "0" (a hole, its right side closed a quarter of the way down) and "6" (a
// hole, its right side open there, between the top's hook and the bowl).
std::string ReadDigits(const std::vector<uint8_t>& rgba, int left, int right, int top, int bottom)
{
    const auto lit = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
        return std::min({p[0], p[1], p[2]}) > 140;
    };
    const auto columnLit = [&](int x) {
        for (int y = top; y < bottom; y++)
            if (lit(x, y))
                return true;
        return false;
    };
    std::string digits;
    for (int x = left; x < right; x++) {
        if (!columnLit(x))
            continue;
        const int gl = x;
        while (x < right && columnLit(x))
            x++;
        const int gr = x - 1;
        int gt = bottom, gb = top;
        for (int y = top; y < bottom; y++)
            for (int c = gl; c <= gr; c++)
                if (lit(c, y))
                    gt = std::min(gt, y), gb = std::max(gb, y);
        bool hole = false;
        for (int y = gt + 1; y < gb && !hole; y++)
            for (int c = gl + 1; c < gr && !hole; c++) {
                if (lit(c, y))
                    continue;
                bool l = false, r = false, u = false, d = false;
                for (int i = gl; i < c; i++) l = l || lit(i, y);
                for (int i = c + 1; i <= gr; i++) r = r || lit(i, y);
                for (int i = gt; i < y; i++) u = u || lit(c, i);
                for (int i = y + 1; i <= gb; i++) d = d || lit(c, i);
                hole = l && r && u && d;
            }
        bool rightClosed = false;
        for (int y = gt + 3; y <= gt + 4; y++)
            for (int c = gr - (gr - gl + 1) / 3 + 1; c <= gr; c++)
                rightClosed = rightClosed || lit(c, y);
        digits += !hole ? '1' : rightClosed ? '0' : '6';
    }
    return digits;
}

TEST(DemoExitRun, TheTunnelsMouthHintsAndSavesAndItsEndFadesToTheEndOfLevelPage)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("demoexit-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("demoexit-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    // The exit road's script lies beside the demo road's.
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "demo-exit.pads").string();
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + pads + DrawOnly({kHintFrame, {kUnderRoofFrom, kUnderRoofTo}, {kFadeFrom, kFadeTo}, kPageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // The Tunnel's roof stops the camera, which drops below its front edge as he walks in under it and rides
    // on under it behind him: he is in the picture at every frame to the end's box, never hidden by the roof.
    ExpectHeroInEveryFrame(folder, kUnderRoofFrom, kUnderRoofTo, 300);

    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demoexit";
    // The hint's white text in the subtitle item, in the lower right quarter.
    const std::vector<uint8_t> hint = ReadDumpedFrame(folder, kHintFrame);
    ExpectStoredPicture(hint, stored / "hint.png");
    EXPECT_GT(FramePixels(hint, 250, 512, 343, 403, White), 400);
    // Faded out: all but black, HUD and all, for about a frame (the fade covers 1/30 more a frame and turns
    // back as it has covered 29/30: the brightest pixel at 255 / 30, 10 as the fill is drawn).
    int darkest = 255, darkestFrame = 0;
    for (int frame = kFadeFrom; frame <= kFadeTo; frame++) {
        const std::vector<uint8_t> picture = ReadDumpedFrame(folder, frame);
        uint8_t brightest = 0;
        for (size_t i = 0; i < picture.size(); i++)
            if (i % 4 != 3)
                brightest = std::max(brightest, picture[i]);
        if (brightest < darkest)
            darkest = brightest, darkestFrame = frame;
    }
    EXPECT_LE(darkest, 12);
    EXPECT_EQ(darkestFrame, kDarkestFrame);
    ExpectStoredPicture(ReadDumpedFrame(folder, kDarkestFrame), stored / "fade.png");
    // The end-of-level page over the level, in its lower left corner: its three buttons (160 by 30 at x -280,
    // y -85, -120 and -155 on the 640 by 480 menus, so 128 by 28 from column 32 and rows 303, 336 and 369 of
    // the 512 by 448 frame), each a green edge 6 columns wide and a dark middle, nothing green beside or in
    // the gap above them; the edge at full light. Over each its label in white, "Next level", "Save" and
    // "Quit", centred in the button (column 96), the dark middle showing left and right of it; nothing white
    // in the gaps between the buttons. Below them the level's and the game's scores. Behind them the
    // camera looks down the lit Tunnel at the spectral portal in its far wall. No pixel of the page lies in
    // the middle third of the frame (columns 171 to 341, rows 149 to 298), where the hero stands.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kPageFrame);
    ExpectStoredPicture(page, stored / "page.png");
    // The camera followed him into the Tunnel under its roof: its floor across the bottom rows, its right
    // wall down the right edge and its roof's underside across the top are drawn (the level's black
    // background showed there while the camera rode above the roof, outside the Tunnel's room).
    EXPECT_GT(FramePixels(page, 0, 512, 400, 448, TunnelFloor), 10000);
    EXPECT_GT(FramePixels(page, 440, 512, 100, 350, TunnelWall), 15000);
    EXPECT_GT(FramePixels(page, 0, 512, 0, 90, TunnelRoof), 30000);
    // (From row 262 down the hero's green sprout shares the edge's green.)
    EXPECT_EQ(FramePixels(page, 171, 342, 149, 262, ButtonEdge), 0) << "the page in the middle third";
    for (const int top : {303, 336, 369}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(FramePixels(page, 32, 38, top, top + 28, ButtonEdge), 6 * 28);
        EXPECT_EQ(FramePixels(page, 154, 160, top, top + 28, ButtonEdge), 6 * 28);
        EXPECT_EQ(FramePixels(page, 48, 56, top + 8, top + 20, ButtonMiddle), 8 * 12);
        EXPECT_EQ(FramePixels(page, 136, 144, top + 8, top + 20, ButtonMiddle), 8 * 12);
        EXPECT_EQ(FramePixels(page, 16, 32, top, top + 28, ButtonEdge), 0);
        EXPECT_EQ(FramePixels(page, 32, 160, top - 5, top, ButtonEdge), 0);
        // The label: some 60 white pixels or more, its first and last white columns either side of 96 alike.
        EXPECT_GT(FramePixels(page, 38, 154, top + 2, top + 26, White), 60);
        int first = 154, last = 38;
        for (int x = 38; x < 154; x++)
            if (FramePixels(page, x, x + 1, top + 2, top + 26, White) > 0)
                first = std::min(first, x), last = std::max(last, x);
        EXPECT_NEAR((first + last) / 2.0, 96.0, 3.0) << first << " to " << last;
        EXPECT_EQ(FramePixels(page, 32, 160, top + 28, top + 33, White), 0);
    }
    // The scores: "Level score" and "Game score" in white from column 32 (rows 401 and 422 down, 24 high at
    // y -190 and -212), each number right-aligned at column 176 (x -100). The road took 11 dots of 10 and the
    // classic power pellet before the Tunnel's mouth, 50: 160, the level's and the game's alike, as the game
    // began with both at 0.
    EXPECT_GT(FramePixels(page, 32, 125, 399, 423, White), 60) << "Level score";
    EXPECT_GT(FramePixels(page, 32, 125, 424, 447, White), 60) << "Game score";
    EXPECT_EQ(ReadDigits(page, 130, 200, 399, 423), "160");
    EXPECT_EQ(ReadDigits(page, 130, 200, 424, 447), "160");
    EXPECT_EQ(FramePixels(page, 177, 200, 399, 447, White), 0) << "nothing right of the numbers' edge";
    // The state the run leaves in its log: the checkpoints saved (the level's start, then the mouth's), and the
    // level complete after them: Outcasts' Outpost's row unlocked besides the Pit's (a fresh game's 1), no card
    // byte touched (none collected on the road), the new-game flag (0x4000) cleared.
    const size_t start = run.output.find("Checkpoint saved at StartPoint\n");
    const size_t mouth = run.output.find("Checkpoint saved at TunnelPoint\n");
    const std::string completed = "Level complete: levels 00000003, cards 0000000000000000, flags ";
    const size_t complete = run.output.find(completed);
    ASSERT_NE(start, std::string::npos) << run.output;
    ASSERT_NE(mouth, std::string::npos) << run.output;
    ASSERT_NE(complete, std::string::npos) << run.output;
    EXPECT_LT(start, mouth);
    EXPECT_LT(mouth, complete);
    EXPECT_EQ(run.output.find("Checkpoint saved", mouth + 1), std::string::npos) << "the mouth's is the last";
    const unsigned long flags = std::stoul(run.output.substr(complete + completed.size(), 8), nullptr, 16);
    EXPECT_EQ(flags & 0x4000u, 0u);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

// The event lines of a pad script (comments and blank lines left out) before the retrace given.
std::vector<std::string> EventsBefore(const std::string& path, int retrace)
{
    std::vector<std::string> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && std::stoi(line) < retrace)
            events.push_back(line);
    return events;
}

// The exit road is the demo road's script as far as the Tunnel's far end,
// so that a change to the one's way there shows in the other: the same
// events up to the demo's stop there, the exit's own walk on from it.
TEST(DemoExitRoad, ItsScriptIsTheDemoRoadsAsFarAsTheTunnelsEnd)
{
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "demo-exit.pads").string();
    const std::vector<std::string> exit = EventsBefore(pads, kDemoStops + 1);
    const std::vector<std::string> demo = EventsBefore(DEMO_ROAD_PAD_SCRIPT, kDemoStops + 1);
    ASSERT_GT(demo.size(), 90u);
    ASSERT_EQ(demo.back(), std::to_string(kDemoStops) + " 0 stick=0,0");
    EXPECT_EQ(exit, std::vector<std::string>(demo.begin(), demo.end() - 1));
    EXPECT_EQ(EventsBefore(pads, 1 << 30).size(), exit.size() + 1) << "one event on: the stop past the end's box";
}

}   // namespace
