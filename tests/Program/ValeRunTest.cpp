// The Spectral Vale, row 6, as the program plays it with its pad script
// (data/vale.pads) on an empty card folder: chosen from level select, it loads
// and the hero walks the path to the rift (its checkpoint on the way) onto the
// caller's switch; the orange ghost comes out, its health bar on the HUD,
// crosses the rift on the spirit stones, boos the two spinning tops away,
// charges in its fountain (the energy bars filling), lets the uber boo go,
// stands on the spirit altar, which brings the bridge up, and vanishes; the
// hero crosses the bridge, takes the arcade token (its star on the HUD) and
// the coins, and the shrine completes the level, whose end-of-level page
// shows. Each stage is checked where it shows, by the program's log and the
// pixels of its frames. A second road (data/vale-fall.pads) drops the hero into
// the rift past the checkpoint: he dies and comes back at the checkpoint,
// facing the rift.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kValeFrames = 4300;
constexpr int kValeMeadowFrame = 2150;   // the hero walking up the path
constexpr int kValeGhostFrame = 2460;    // the ghost on the spirit stones, its health bar up
constexpr int kValeBooFrame = 2600;      // its second boo's disc before its head
constexpr int kValeUberFrame = 3000;     // the uber boo, the energy bars filled
constexpr int kValeVanishFrame = 3160;   // the ghost going in the suck-down's glows
constexpr int kValeHauntFrame = 3450;    // the hero over the bridge, the token taken
constexpr int kValePageFrame = 4200;     // the end-of-level page

bool ValeNear(const uint8_t* p, int r, int g, int b, int by)
{
    return std::abs(p[0] - r) <= by && std::abs(p[1] - g) <= by && std::abs(p[2] - b) <= by;
}
// The grass texel (122, 70, 162) and the flagstone (150, 138, 162), drawn as they are, give or take 4.
bool ValeGrass(const uint8_t* p) { return ValeNear(p, 122, 70, 162, 4); }
bool ValeFlagstone(const uint8_t* p) { return ValeNear(p, 150, 138, 162, 4); }
// The cliffs' grey-lilac (112, 102, 124) under the ambient (70, 84, 110) of 128 alone: (61, 67, 106).
bool ValeCliff(const uint8_t* p) { return ValeNear(p, 61, 67, 106, 4); }
// The night sky's deep teal (red far below green and blue, green and blue close) and the moon's pale
// (232, 236, 214).
bool ValeSky(const uint8_t* p) { return p[0] < 40 && p[1] > 50 && p[2] > 60 && std::abs(p[1] - p[2]) < 16; }
bool ValeMoon(const uint8_t* p) { return ValeNear(p, 232, 236, 214, 6); }
// The hero's lit yellow body.
bool ValeHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
// The orange ghost's lit body and the HUD's orange bars.
bool ValeGhost(const uint8_t* p) { return p[0] > 120 && p[0] > p[1] + 30 && p[1] > p[2] + 30; }
bool ValeBar(const uint8_t* p) { return p[0] > 200 && p[1] > 90 && p[1] < 200 && p[2] < 100; }
// The boos' white discs, and the suck-down's pale glows (bluer than red, green and blue high).
bool ValeWhite(const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
bool ValeGlow(const uint8_t* p) { return p[2] > p[0] && p[0] > 100 && p[1] > 180 && p[2] > 180; }
// The star of the tokens' HUD item: (251, 215, 56) and lighter.
bool ValeStar(const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 130; }
// The page's buttons' frame at full light: (121, 170, 55).
bool ValeButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

TEST(ValeRun, TheOrangeGhostCrossesTheRiftBoosAndRaisesTheBridgeAndTheHeroEndsTheLevel)
{
    const RoadRun road("vale", kValeFrames,
                        {kValeMeadowFrame, kValeGhostFrame, kValeBooFrame, kValeUberFrame, kValeVanishFrame,
                         kValeHauntFrame, kValePageFrame});
    const ProgramRun& run = road.run;
    const std::filesystem::path& folder = road.folder;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order.
    const char* const stages[] = {
        "Spectral Vale: the mists part",
        "Spectral Vale: checkpoint at the rift",
        "Checkpoint saved at RiftPoint",
        "Spectral Vale: the orange ghost answers the call",
        "Spectral Vale: the ghost is over the rift",
        "Spectral Vale: the haunting tops are booed away",
        "Spectral Vale: the bridge comes up",
        "Spectral Vale: the hero is over the rift",
        "Spectral Vale: the shrine is reached",
        "Level complete: levels ",
    };
    ExpectLoggedInOrder(run.output, stages);
    // The ghost is called once: the caller rests once the bridge is up.
    const std::string called = "the orange ghost answers the call";
    EXPECT_EQ(run.output.find(called, run.output.find(called) + 1), std::string::npos);
    ExpectOnlyKernelWarnings(run.output);
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;

    // The meadow as the player walks it: violet grass round the grey-lilac path the hero walks, the cliffs in
    // the ambient's blue, the teal night and the moon above.
    const std::vector<uint8_t> meadow = ReadDumpedFrame(folder, kValeMeadowFrame);
    EXPECT_GT(DumpedPixels(meadow, 0, 300, 512, 448, ValeGrass), 30000) << "the grass";
    EXPECT_GT(DumpedPixels(meadow, 200, 300, 320, 448, ValeFlagstone), 8000) << "the path";
    EXPECT_GT(DumpedPixels(meadow, 0, 0, 512, 448, ValeCliff), 5000) << "the cliffs";
    EXPECT_GT(DumpedPixels(meadow, 0, 0, 512, 60, ValeSky), 10000) << "the sky";
    EXPECT_GT(DumpedPixels(meadow, 0, 0, 512, 60, ValeMoon), 3000) << "the moon";
    EXPECT_GT(DumpedPixels(meadow, 200, 300, 320, 448, ValeHero), 400) << "the hero";
    EXPECT_EQ(DumpedPixels(meadow, 80, 230, 120, 262, ValeStar), 0) << "no token yet";
    ExpectLevelLook(meadow, "Spectral_Realm_2", 256, 20, 400, 420);
    ExpectStoredPicture(meadow, std::filesystem::path(GULPO_TEST_DATA_DIR) / "vale" / "meadow.png");

    // The ghost over the rift under the camera that follows it: its orange body in the middle of the view and
    // its health bar, full, on the HUD (rows 35 to 39, columns 240 to 335).
    const std::vector<uint8_t> ghost = ReadDumpedFrame(folder, kValeGhostFrame);
    EXPECT_GT(DumpedPixels(ghost, 150, 150, 350, 350, ValeGhost), 3000) << "the ghost";
    EXPECT_GT(DumpedPixels(ghost, 236, 33, 340, 41, ValeBar), 400) << "the health bar";
    EXPECT_EQ(DumpedPixels(ghost, 390, 33, 500, 41, ValeBar), 0) << "no energy yet";

    // A boo's disc, white before the ghost's head.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kValeBooFrame), 230, 265, 285, 295, ValeWhite), 150) << "the boo";

    // The uber boo's great disc ahead of the ghost, the energy bars (columns 404 to 485) filled for it.
    const std::vector<uint8_t> uber = ReadDumpedFrame(folder, kValeUberFrame);
    EXPECT_GT(DumpedPixels(uber, 190, 160, 300, 280, ValeWhite), 4000) << "the uber boo";
    EXPECT_GT(DumpedPixels(uber, 400, 33, 490, 41, ValeBar), 150) << "the energy bars";
    EXPECT_GT(DumpedPixels(uber, 190, 160, 320, 420, ValeGhost), 1500) << "the ghost";
    ExpectStoredPicture(uber, std::filesystem::path(GULPO_TEST_DATA_DIR) / "vale" / "uberboo.png");

    // The vanish: the suck-down's pale glows about the ghost.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kValeVanishFrame), 150, 250, 450, 448, ValeGlow), 1000)
        << "the vanish";

    // The hero over the bridge on the Haunt's grass, the ghost's bars gone from the HUD.
    const std::vector<uint8_t> haunt = ReadDumpedFrame(folder, kValeHauntFrame);
    EXPECT_GT(DumpedPixels(haunt, 200, 300, 320, 448, ValeHero), 400) << "the hero";
    EXPECT_GT(DumpedPixels(haunt, 0, 250, 512, 448, ValeGrass), 20000) << "the grass";
    EXPECT_EQ(DumpedPixels(haunt, 230, 33, 500, 41, ValeBar), 0) << "the ghost's bars";
    // The arcade token taken: the HUD shows the level's tokens, "1/1" by its star (columns 90 to 109, rows
    // 235 to 257).
    EXPECT_GT(DumpedPixels(haunt, 80, 230, 120, 262, ValeStar), 80) << "the token's star";

    // The end-of-level page, its buttons in the lower left corner.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kValePageFrame), 30, 300, 160, 400, ValeButtonEdge), 1500);
}

// The hero falls into the rift past the checkpoint: the death-drop plane takes a life and the level reloads at
// the checkpoint by the rift, where he stands facing north as he did at the start: before him the rift, the
// Haunt's grass and the shrine under the moon.
TEST(ValeRun, AFallIntoTheRiftReloadsTheCheckpointFacingTheRift)
{
    constexpr int kFallFrames = 2800;
    constexpr int kBackFrame = 2790;
    const RoadRun road("vale-fall", kFallFrames, {kBackFrame});
    const ProgramRun& run = road.run;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t saved = run.output.find("Checkpoint saved at RiftPoint");
    ASSERT_NE(saved, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Checkpoint loaded: Gulpo at -350 0 820", saved), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the orange ghost answers the call"), std::string::npos) << "no ghost called";
    ExpectOnlyKernelWarnings(run.output);

    // Facing north: the moon over the shrine at the top, the Haunt's grass beyond the rift, the hero's back in
    // the middle (facing south he would see the back cliff and no moon).
    const std::vector<uint8_t> back = ReadDumpedFrame(road.folder, kBackFrame);
    EXPECT_GT(DumpedPixels(back, 0, 0, 512, 120, ValeMoon), 500) << "the moon";
    EXPECT_GT(DumpedPixels(back, 0, 120, 512, 260, ValeGrass), 2000) << "the Haunt";
    EXPECT_GT(DumpedPixels(back, 200, 250, 320, 400, ValeHero), 1500) << "the hero";
}

}   // namespace
