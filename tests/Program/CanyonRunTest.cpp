// Banni Canyon, row 10, as the program plays it with its pad script
// (data/canyon.pads) on an empty card folder: chosen from level select, it
// fades up in the Gorge between banded rock walls under a strip of deep
// blue sky, an electrified fence crackling beside the way; the bounce pad's
// journey carries the hero over the chasm onto the Ledge, where a bar turns
// about its middle; the crystal wakes the dot-chain machine and he rides its
// chain over the second chasm onto the Shelf, walks between its spikes
// and over the switch that raises a span into the Ribs' gap, jumps the gap
// and walks between two puffing fungi out of the canyon's mouth, which
// ends the level. His three silver statues' points place his score tenth in the
// level's table: he enters "ACE", the high scores are saved with the
// options on the card and the end-of-level page shows. Each stage is
// checked where it shows, by the program's log and the pixels of its
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kCanyonFrames = 4000;
constexpr int kCanyonGorgeFrame = 2250;      // faded up, the hero at his start in the Gorge
constexpr int kCanyonCrackleFrame = 2330;    // the fence's bolts crackling
constexpr int kCanyonJourneyFrame = 2420;    // the pad's journey: over the first chasm
constexpr int kCanyonBarAlongFrame = 2560;   // the Ledge's bar turned along the way
constexpr int kCanyonBarAcrossFrame = 2600;  // a sixth of a turn later, nearly across it
constexpr int kCanyonRideFrame = 2780;       // riding the dot chain over the second chasm
constexpr int kCanyonEastSpikesFrame = 2860; // on the Shelf: the east spikes out, the west ones in
constexpr int kCanyonWestSpikesFrame = 2900; // 40 frames on: the west spikes out, the east ones in
constexpr int kCanyonSwitchFrame = 2920;     // the switch ahead on the way, the Ribs' gap open
constexpr int kCanyonSpanFrame = 3040;       // the switch pressed: the span raised in the gap
constexpr int kCanyonFungiFrame = 3140;      // the Mouth's fungi either side, the east one puffing
constexpr int kCanyonMouthFrame = 3200;      // the last statue taken at the mouth
constexpr int kCanyonInitialsFrame = 3300;   // the initials entry: "10th - 7610"
constexpr int kCanyonPageFrame = 3990;       // the end-of-level page

// The hero's lit yellow body; the floors' dark red gravel (its texels
// (118, 42, 34), (84, 30, 26) and (150, 70, 52) as the sun and the warm
// ambient light them); the walls' purple bands (116, 54, 98) and
// (134, 76, 112), darker on the east wall's shaded face; the deep blue sky
// (20, 34, 118) at the strip's top; the fence's pale blue crackles, added
// over the red rock near white; the spikes' grey iron (73, 44, 40) in the
// red light; the switch's red pad (109, 16, 11); the span's sandstone
// (150, 85, 53); the fungi's crimson caps (89, 12, 32) and (97, 24, 69);
// the chain machine's dark green; the bar's dark wood; the panel's white text;
// the end-of-level page's buttons' frame (121, 170, 55).
bool CanyonHero(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
bool CanyonGravel(int r, int g, int b) { return r >= 70 && r <= 170 && g * 2 < r && b * 2 < r + 20 && b < 60; }
bool CanyonPurple(int r, int g, int b) { return b > g + 8 && b > 40 && r > b && r < 160; }
bool CanyonSky(int r, int g, int b) { return b > 110 && b > r + 80 && b > g + 60; }
bool CanyonCrackle(int r, int g, int b) { return r > 240 && g > 180 && b > 180; }
bool CanyonSpikes(int r, int g, int b) { return r >= 60 && r <= 100 && g >= 38 && b >= 34 && g * 2 > r + 10; }
bool CanyonSwitch(int r, int g, int b) { return r > 90 && g < 25 && b < 20; }
bool CanyonSpan(int r, int g, int b) { return r >= 140 && r <= 160 && g >= 78 && g <= 92 && b >= 45 && b <= 60; }
bool CanyonMachine(int r, int g, int b) { return g > r + 10 && g > b + 10 && g >= 35 && r < 40; }
bool CanyonFungus(int r, int g, int b) { return r >= 80 && r <= 105 && g <= 26 && b >= 28 && b <= 75; }
bool CanyonBar(int r, int g, int b) { return r > 40 && r < 90 && g < 60 && b < 40 && r > g + 15; }
bool CanyonWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool CanyonButtonEdge(int r, int g, int b) { return r > 100 && r < 140 && g > 150 && b < 80; }

// The angle in degrees (0 across the picture, 90 up and down it) of the
// long axis of the pixels in the box that pass the test, and their count.
template <class Test>
double PixelsAxis(const std::vector<uint8_t>& frame, int left, int right, int top, int bottom, Test test,
                  int* count)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            const uint8_t* p = &frame[(size_t(y) * 512 + size_t(x)) * 4];
            if (!test(p[0], p[1], p[2]))
                continue;
            n++;
            sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
        }
    *count = n;
    if (n == 0)
        return 0.0;
    const double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
    const double cxy = sxy / n - (sx / n) * (sy / n);
    return std::abs(0.5 * std::atan2(2 * cxy, vx - vy) * 180.0 / M_PI);
}

// The lines the level logs, in the order it plays them.
const char* const kCanyonLines[] = {
    "Banni Canyon: the canyon's heat rises",
    "Banni Canyon: checkpoint on the ledge",
    "Banni Canyon: checkpoint on the shelf",
    "Banni Canyon: the switch raises the span",
    "Banni Canyon: over the gap",
    "Banni Canyon: out of the canyon's mouth",
    // Card 46 for the level's three statues, card 7 for its high score.
    "Level complete: levels ffffffff, cards 0000400000000080",
    "BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK",
};

TEST(CanyonRun, TheCanyonIsPlayedByPadJourneyAndDotChainToItsMouthAndTheHighScoreEntered)
{
    const RoadRun road("canyon", kCanyonFrames,
                          {kCanyonGorgeFrame, kCanyonCrackleFrame, kCanyonJourneyFrame, kCanyonBarAlongFrame,
                           kCanyonBarAcrossFrame, kCanyonRideFrame, kCanyonEastSpikesFrame, kCanyonWestSpikesFrame,
                           kCanyonSwitchFrame, kCanyonSpanFrame, kCanyonFungiFrame, kCanyonMouthFrame, kCanyonInitialsFrame,
                           kCanyonPageFrame});
    const ProgramRun& run = road.run;
    const std::filesystem::path& folder = road.folder;
    const std::filesystem::path& card = road.card;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);
    ExpectLoggedInOrder(run.output, kCanyonLines);
    // The rows of the save's high-score tables are a score (4 bytes, most
    // significant first) and three initials: 7,610 = 0x1dba for "ACE".
    std::ifstream options(card / "OPTZRK5", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("\0\0\x1d\xba" "ACE", 7)), std::string::npos) << "ACE's 7,610 on the card";

    // The Gorge: the level's own sky and gravel, the banded walls either
    // side rising into the strip of sky, the hero at his start.
    const std::vector<uint8_t> gorge = ReadDumpedFrame(folder, kCanyonGorgeFrame);
    ExpectLevelLook(gorge, "Outcasts_Outpost_2", 330, 5, 256, 430);
    EXPECT_GT(FramePixels(gorge, 0, 512, 250, 448, CanyonGravel), 60000) << "the Gorge's gravel";
    EXPECT_GT(FramePixels(gorge, 0, 120, 0, 250, CanyonPurple), 3000) << "the west wall's purple bands";
    EXPECT_GT(FramePixels(gorge, 392, 512, 0, 250, CanyonPurple), 3000) << "the east wall's purple bands";
    EXPECT_GT(FramePixels(gorge, 170, 342, 0, 100, CanyonSky), 4000) << "the strip of sky";
    EXPECT_EQ(FramePixels(gorge, 0, 512, 250, 448, CanyonSky), 0) << "no sky below the walls' feet";
    EXPECT_GT(FramePixels(gorge, 200, 320, 280, 390, CanyonHero), 1000) << "the hero";
    ExpectStoredPicture(gorge, std::filesystem::path(GULPO_TEST_DATA_DIR) / "canyon" / "gorge.png");

    // The fence's crackles between its posts, west of the way; none there
    // before its bolts start.
    const auto fence = [&](int frame) {
        return FramePixels(ReadDumpedFrame(folder, frame), 60, 200, 150, 260, CanyonCrackle);
    };
    EXPECT_GT(fence(kCanyonCrackleFrame), 20) << "the fence crackling";
    EXPECT_EQ(fence(kCanyonGorgeFrame), 0) << "the fence still";

    // The journey and the ride: the hero in mid-picture with nothing but
    // the chasm's dust below him, the floor he is bound for ahead.
    for (const int frame : {kCanyonJourneyFrame, kCanyonRideFrame}) {
        const std::vector<uint8_t> flying = ReadDumpedFrame(folder, frame);
        EXPECT_GT(FramePixels(flying, 180, 360, 180, 320, CanyonHero), 1000) << frame << ": the hero";
        EXPECT_LT(FramePixels(flying, 120, 390, 300, 360, CanyonGravel), 200) << frame << ": below him the chasm";
        EXPECT_GT(FramePixels(flying, 120, 390, 120, 260, CanyonGravel), 8000) << frame << ": the floor ahead";
    }
    ExpectStoredPicture(ReadDumpedFrame(folder, kCanyonRideFrame),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "canyon" / "ride.png");

    // The bar east of the way on the Ledge turns: along the way (steep in
    // the picture), then 40 frames, 60 degrees, later nearly across it.
    int along = 0, across = 0;
    const double alongAngle =
        PixelsAxis(ReadDumpedFrame(folder, kCanyonBarAlongFrame), 290, 512, 240, 380, CanyonBar, &along);
    const double acrossAngle =
        PixelsAxis(ReadDumpedFrame(folder, kCanyonBarAcrossFrame), 290, 512, 240, 380, CanyonBar, &across);
    EXPECT_GT(along, 1500) << "the bar";
    EXPECT_GT(across, 1500) << "the bar";
    EXPECT_GT(alongAngle, 55.0) << "the bar along the way";
    EXPECT_LT(acrossAngle, 30.0) << "the bar turned across it";

    // The Shelf's spikes either side of the way, out of step: the east strip
    // out (right of the way) while the west one is down, then the other way.
    const std::vector<uint8_t> eastOut = ReadDumpedFrame(folder, kCanyonEastSpikesFrame);
    const std::vector<uint8_t> westOut = ReadDumpedFrame(folder, kCanyonWestSpikesFrame);
    EXPECT_GT(FramePixels(eastOut, 300, 460, 300, 360, CanyonSpikes), 400) << "the east spikes out";
    EXPECT_LT(FramePixels(eastOut, 100, 240, 250, 320, CanyonSpikes), 300) << "the west spikes in";
    EXPECT_GT(FramePixels(westOut, 100, 240, 250, 320, CanyonSpikes), 400) << "the west spikes out";
    EXPECT_LT(FramePixels(westOut, 300, 460, 300, 360, CanyonSpikes), 200) << "the east spikes in";

    // The switch ahead on the way, no span in the Ribs' gap beyond it; the
    // hero walks over it, and the span, risen, fills the gap.
    const std::vector<uint8_t> before = ReadDumpedFrame(folder, kCanyonSwitchFrame);
    EXPECT_GT(FramePixels(before, 240, 295, 262, 290, CanyonSwitch), 500) << "the switch";
    EXPECT_EQ(FramePixels(before, 0, 512, 150, 260, CanyonSpan), 0) << "the span sunk";
    EXPECT_GT(FramePixels(ReadDumpedFrame(folder, kCanyonSpanFrame), 200, 330, 235, 270, CanyonSpan), 2000)
        << "the span raised";

    // The Mouth's fungi either side of the way, the east one's spore clouds
    // rising white over it against the sky.
    const std::vector<uint8_t> fungi = ReadDumpedFrame(folder, kCanyonFungiFrame);
    EXPECT_GT(FramePixels(fungi, 140, 200, 240, 275, CanyonFungus), 400) << "the west fungus";
    EXPECT_GT(FramePixels(fungi, 370, 430, 250, 285, CanyonFungus), 400) << "the east fungus";
    EXPECT_GT(FramePixels(fungi, 370, 440, 150, 255, CanyonWhite), 150) << "the east fungus's spores";

    // The mouth's gravel under the hero as he takes the last statue, the
    // sky opening over it.
    const std::vector<uint8_t> mouth = ReadDumpedFrame(folder, kCanyonMouthFrame);
    EXPECT_GT(FramePixels(mouth, 0, 512, 260, 448, CanyonGravel), 50000) << "the mouth's floor";
    EXPECT_GT(FramePixels(mouth, 100, 412, 0, 200, CanyonSky), 40000) << "the open sky";

    // The initials entry's text over the level, then the page's buttons.
    const std::vector<uint8_t> initials = ReadDumpedFrame(folder, kCanyonInitialsFrame);
    EXPECT_GT(FramePixels(initials, 120, 260, 120, 190, CanyonWhite), 120) << "the score's place";
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kCanyonPageFrame);
    EXPECT_GT(FramePixels(page, 0, 256, 224, 448, CanyonButtonEdge), 1500) << "the page's buttons";
}

// The hero walks off the Ledge's far edge, west of the dot chain: the
// death-drop plane takes a life and the level reloads at the Ledge's
// checkpoint, where he stands facing north up the way: the chain machine
// left of it, the turning bar right of it (facing south he would see the
// Gorge and neither).
TEST(CanyonRun, AFallIntoTheChasmReloadsTheLedgesCheckpointFacingUpTheWay)
{
    constexpr int kFallFrames = 3400;
    constexpr int kBackFrame = 3390;
    const RoadRun road("canyon-fall", kFallFrames, {kBackFrame});
    const ProgramRun& run = road.run;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t saved = run.output.find("Checkpoint saved at LedgePoint");
    ASSERT_NE(saved, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Checkpoint loaded: Gulpo at 0 0 1700, lives 3", saved), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("checkpoint on the shelf"), std::string::npos) << "no ride over the chasm";
    ExpectOnlyKernelWarnings(run.output);

    const std::vector<uint8_t> back = ReadDumpedFrame(road.folder, kBackFrame);
    EXPECT_GT(FramePixels(back, 0, 256, 100, 260, CanyonMachine), 1500) << "the machine on the left";
    EXPECT_GT(FramePixels(back, 256, 512, 150, 300, CanyonBar), 2000) << "the bar on the right";
    EXPECT_GT(FramePixels(back, 200, 320, 240, 360, CanyonHero), 1000) << "the hero";
}

}   // namespace
