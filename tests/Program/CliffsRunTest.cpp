// The Spectral Cliffs, row 4, as the program plays it with its pad script
// (data/cliffs.pads) on an empty card folder: chosen from level select, it
// fades up at the Foot of the cliffs under the overcast; the hero waits
// while the standing stone's portal opens and the spectral hunter rides out
// of it, climbs the First Ramp to the First Ledge's checkpoint, crosses the
// ghostly bridge as it shows and the crumbling slab, rides the lift up to
// the Summit and ends the level at the shrine, whose end-of-level page
// shows. Each stage is checked where it shows, by
// the program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kCliffsFrames = 3900;
constexpr int kCliffsFootFrame = 2250;      // faded up, the hero at his start at the Foot
constexpr int kCliffsPortalFrame = 2425;    // the climb's hint up, the portal open, nothing out of it yet
constexpr int kCliffsHunterFrame = 2525;    // the hunter riding out of the portal
constexpr int kCliffsLedgeFrame = 2775;     // on the First Ledge, the bridge not yet shown
constexpr int kCliffsBridgeFrame = 2875;    // on the ghostly bridge, shown whole
constexpr int kCliffsLiftFrame = 3150;      // the lift up at the Summit's edge
constexpr int kCliffsSummitFrame = 3250;    // on the Summit before the shrine
constexpr int kCliffsPageFrame = 3850;      // the end-of-level page

// The hero's lit yellow body; the ledges' moss (its texels about (88, 128,
// 62)); the ledges' slate faces (about (84, 98, 124)); the hunter's deep
// blue body; the ghostly bridge at full opacity, (140, 235, 215) lit; the
// lift, (170, 176, 190), as the light leaves it; the shrine's pale stone,
// (196, 200, 210), lit to about (165, 172, 201); the hint panel's grey
// (125, 125, 125) and its white text; the end-of-level page's buttons' frame
// (121, 170, 55).
bool CliffsHero(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
bool CliffsMoss(int r, int g, int b) { return g > r + 25 && g > b + 40 && g > 90 && g < 170; }
bool CliffsSlate(int r, int g, int b) { return b > r + 20 && b > g + 10 && b > 60 && b < 150 && r > 40; }
bool CliffsHunter(int r, int g, int b) { return b > 120 && r < 60 && g < 60; }
bool CliffsBridge(int r, int g, int b) { return g > 170 && b > 160 && r < 150 && g > r + 40; }
bool CliffsLift(int r, int g, int b) { return r > 160 && r < 180 && g > 168 && g < 188 && b > 180 && b < 198; }
bool CliffsShrine(int r, int g, int b) { return r > 150 && r < 185 && b > r + 25 && b < r + 45 && g > r && g < r + 12; }
bool CliffsPanel(int r, int g, int b) { return r == g && g == b && r >= 120 && r <= 130; }
bool CliffsText(int r, int g, int b) { return r > 235 && g > 235 && b > 235; }
bool CliffsButtonEdge(int r, int g, int b) { return r > 100 && r < 140 && g > 150 && b < 80; }

// The lines the level logs, in the order it plays them.
const char* const kCliffsLines[] = {
    "Spectral Cliffs: the wind howls",
    "Spectral Cliffs: the portal opens",
    "Spectral Cliffs: checkpoint on the first ledge",
    "Checkpoint saved at LedgePoint",
    "Spectral Cliffs: over the ghostly bridge",
    "Spectral Cliffs: checkpoint on the high shelf",
    "Checkpoint saved at HighShelfPoint",
    "Spectral Cliffs: the lift rises",
    "Spectral Cliffs: the summit is reached",
    "Level complete: levels ffffffff",
};

// One run of the program over a road of the cliffs on an empty card folder,
// drawing only the frames given; the folders go with it.
struct CliffsRoad {
    CliffsRoad(const std::string& road, int frames, std::initializer_list<FrameRange> drawn)
        : folder(std::filesystem::path(testing::TempDir()) / (road + "-frames-" + std::to_string(getpid()))),
          card(std::filesystem::path(testing::TempDir()) / (road + "-card-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        const std::string pads = std::string(ROADS_DIR) + "/" + road + ".pads";
        run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH + " --dump-frames " +
                         folder.string() + " --card-slot 0:" + card.string() + " --pads " + pads + DrawOnly(drawn));
    }
    ~CliffsRoad()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
    }
    std::filesystem::path folder, card;
    ProgramRun run;
};

TEST(CliffsRun, TheCliffsAreClimbedPastThePortalsHunterOverTheGhostlyBridgeAndTheCrumblingSlabAndByTheLift)
{
    const CliffsRoad road("cliffs", kCliffsFrames,
                          {kCliffsFootFrame, kCliffsPortalFrame, kCliffsHunterFrame, kCliffsLedgeFrame,
                           kCliffsBridgeFrame, kCliffsLiftFrame, kCliffsSummitFrame, kCliffsPageFrame});
    const ProgramRun& run = road.run;
    const std::filesystem::path& folder = road.folder;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);
    ExpectLoggedInOrder(run.output, kCliffsLines);
    // Nobody falls on the way: the hero never comes back at a checkpoint.
    EXPECT_EQ(run.output.find("Checkpoint loaded"), std::string::npos) << run.output;

    // The Foot: the overcast sky and the moss, the slate faces of the
    // ledges above, the hero at his start.
    const std::vector<uint8_t> foot = ReadDumpedFrame(folder, kCliffsFootFrame);
    ExpectLevelLook(foot, "Spectral_Realm_1", 20, 20, 60, 420);
    EXPECT_GT(FramePixels(foot, 0, 512, 224, 448, CliffsMoss), 60000) << "the Foot's moss";
    EXPECT_GT(FramePixels(foot, 0, 512, 0, 224, CliffsSlate), 15000) << "the cliffs' slate";
    EXPECT_GT(FramePixels(foot, 180, 330, 260, 400, CliffsHero), 1000) << "the hero";
    EXPECT_EQ(FramePixels(foot, 250, 490, 350, 395, CliffsPanel), 0) << "no hint before his first steps";

    // His first steps show the climb's hint. The portal in the standing
    // stone, east of the way, opens empty; the hunter then rides out of it.
    const std::vector<uint8_t> portal = ReadDumpedFrame(folder, kCliffsPortalFrame);
    EXPECT_GT(FramePixels(portal, 250, 490, 350, 395, CliffsPanel), 5000) << "the climb's hint";
    EXPECT_GT(FramePixels(portal, 250, 490, 350, 395, CliffsText), 150) << "the hint's text";
    EXPECT_EQ(FramePixels(portal, 300, 512, 0, 260, CliffsHunter), 0) << "no hunter yet";
    const std::vector<uint8_t> hunter = ReadDumpedFrame(folder, kCliffsHunterFrame);
    EXPECT_GT(FramePixels(hunter, 300, 512, 0, 260, CliffsHunter), 4000) << "the hunter by the portal";
    EXPECT_GT(FramePixels(hunter, 180, 330, 260, 400, CliffsHero), 1000) << "the hero";
    ExpectStoredPicture(hunter, std::filesystem::path(GULPO_TEST_DATA_DIR) / "cliffs" / "hunter.png");

    // The ghostly bridge is not there while the hero is far, and shows
    // whole under him as he crosses.
    EXPECT_EQ(FramePixels(ReadDumpedFrame(folder, kCliffsLedgeFrame), 0, 512, 200, 448, CliffsBridge), 0)
        << "the bridge unseen";
    const std::vector<uint8_t> bridge = ReadDumpedFrame(folder, kCliffsBridgeFrame);
    EXPECT_GT(FramePixels(bridge, 0, 512, 200, 448, CliffsBridge), 10000) << "the bridge shown";
    EXPECT_GT(FramePixels(bridge, 180, 330, 200, 400, CliffsHero), 1000) << "the hero on it";
    // The First Ledge's hint panel, lower right, still up over the bridge.
    EXPECT_GT(FramePixels(bridge, 250, 490, 350, 395, CliffsPanel), 5000) << "the hint panel";
    EXPECT_GT(FramePixels(bridge, 250, 490, 350, 395, CliffsText), 150) << "the hint's text";
    ExpectStoredPicture(bridge, std::filesystem::path(GULPO_TEST_DATA_DIR) / "cliffs" / "bridge.png");

    // The lift has carried the hero up to the Summit's edge: the lift
    // under him, the Summit's moss before him.
    const std::vector<uint8_t> lift = ReadDumpedFrame(folder, kCliffsLiftFrame);
    EXPECT_GT(FramePixels(lift, 100, 412, 340, 448, CliffsLift), 15000) << "the lift under the hero";
    EXPECT_GT(FramePixels(lift, 0, 512, 160, 290, CliffsMoss), 20000) << "the Summit ahead";
    EXPECT_GT(FramePixels(lift, 180, 330, 260, 400, CliffsHero), 1000) << "the hero";
    EXPECT_EQ(FramePixels(lift, 250, 490, 350, 395, CliffsPanel), 0) << "the hints gone";

    // The Summit's moss under the hero, the shrine's pale stone ahead.
    const std::vector<uint8_t> summit = ReadDumpedFrame(folder, kCliffsSummitFrame);
    EXPECT_GT(FramePixels(summit, 0, 512, 224, 448, CliffsMoss), 60000) << "the Summit's moss";
    EXPECT_GT(FramePixels(summit, 100, 400, 0, 224, CliffsShrine), 8000) << "the shrine";
    EXPECT_GT(FramePixels(summit, 180, 330, 260, 400, CliffsHero), 1000) << "the hero";

    // The end-of-level page, its buttons in the lower left corner.
    EXPECT_GT(FramePixels(ReadDumpedFrame(folder, kCliffsPageFrame), 30, 300, 160, 400, CliffsButtonEdge), 1500)
        << "the page's buttons";
}

// The hero steps off the ghostly bridge's side past the First Ledge's
// checkpoint: as he falls, the First Ledge's moss still shows beside the
// way, though the camera has turned east from its middle; the death-drop
// plane takes a life and the level reloads at the checkpoint, where he
// stands facing north up the climb, the ledges before him.
TEST(CliffsRun, AFallFromTheGhostlyBridgeReloadsTheFirstLedgesCheckpointFacingUpTheClimb)
{
    constexpr int kFallFrames = 3000;
    constexpr int kFallingFrame = 2750;
    constexpr int kBackFrame = 2990;
    const CliffsRoad road("cliffs-fall", kFallFrames, {kFallingFrame, kBackFrame});
    const ProgramRun& run = road.run;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t saved = run.output.find("Checkpoint saved at LedgePoint");
    ASSERT_NE(saved, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Checkpoint loaded: Gulpo at 0 200 1400, lives 3", saved), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("over the ghostly bridge"), std::string::npos) << "not over the bridge";
    ExpectOnlyKernelWarnings(run.output);

    // Falling east of the bridge: the First Ledge's east part, lower right,
    // is moss, not the slate of the rock under it.
    const std::vector<uint8_t> falling = ReadDumpedFrame(road.folder, kFallingFrame);
    EXPECT_GT(FramePixels(falling, 300, 512, 380, 448, CliffsMoss), 8000) << "the First Ledge's moss";
    EXPECT_LT(FramePixels(falling, 300, 512, 380, 448, CliffsSlate), 1000) << "no bare rock";

    // Back at the checkpoint facing north: the moss about him, the ledges'
    // slate faces ahead, the hero's back in the middle.
    const std::vector<uint8_t> back = ReadDumpedFrame(road.folder, kBackFrame);
    EXPECT_GT(FramePixels(back, 0, 512, 250, 448, CliffsMoss), 60000) << "the First Ledge";
    EXPECT_GT(FramePixels(back, 0, 512, 100, 250, CliffsSlate), 8000) << "the ledges ahead";
    EXPECT_GT(FramePixels(back, 180, 330, 260, 400, CliffsHero), 1000) << "the hero";
}

}   // namespace
