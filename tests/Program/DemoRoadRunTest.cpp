// The demo's road as the program plays it: 9,600 frames with an empty card
// folder and the demo's pad script, from the boot into Zarvos Pit, the hero's
// moves, his walk through the dot fountain into the Tunnel and back out to
// the kick walls. It ends cleanly, and chosen frames match stored pictures:
// the new game's story movie with its second subtitle (both checked at
// their frames), the jump out of the rev roll with its trail under the wider field of view,
// the fountain's dots resting on the floor as he walks through them, his
// cling high up between the walls, and his ride on the ferry through its rest;
// then in the yard the proximity platform shown beside him, the rev plate's
// platform run out to the end of its road, his skid in a ball on the flat
// below the slope, him drawn metal by the chrome pill and the coin spinning
// over his hand as he celebrates it; last, in the gauntlet, the crate split
// by his punches and its burst, and the falling rocks' warning dust before
// the fence. Beyond the fence, in the traversal stretch: the crate at its
// gate split by his punches, his swing round
// the bar, his slide down the fireman's pole, his climb up the pit's wall
// and his ride on the bounce pad's journey. The run goes on to 10,800
// frames, standing on the stretch's raised block. From the coin row's last
// coin on the fog hazes what lies beyond 2,000 of the eye's depth; every
// colour checked lies nearer. After a change to the
// route or the level, write them
// again with (and look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='DemoRoadRun.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HealthPanel.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kRoadFrames = 11441;

// The trail's yellow head (1, 1, 0 at half alpha, fading to a clear white
// tail) over the dark floor or the hero's black shadow: red and green equal
// within a few steps, blue well under them.
bool TrailYellow(int r, int g, int b) { return r >= 10 && std::abs(r - g) <= 4 && b <= r * 3 / 4; }
// A dot's middle texels (t_mundot, lit 255, 238, 167 to 255, 244, 196).
bool DotMiddle(int r, int g, int b) { return r >= 245 && g >= 225 && g <= 250 && b >= 150 && b <= 210; }
// The ferry's grey (110, 110, 120), lit or shaded: red and green together, blue a little over both.
bool FerryGrey(int r, int g, int b)
{
    return r >= 26 && std::abs(r - g) <= 6 && b >= r + 4 && b >= g + 4 && b - r <= 25;
}
// The floor's sand (150, 130, 110), lit or shaded: red over green and blue.
bool Sand(int r, int g, int b) { return r > g + 4 && r > b + 4; }
// The hero's lit yellow body.
bool HeroYellow(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
// The coin's gold, lit: red over green well above blue.
bool Gold(int r, int g, int b) { return r >= 120 && g >= 90 && b <= 70 && r > g; }
// The chrome look's metal: light, red, green and blue within 20 of each other.
bool Metal(int r, int g, int b) { return r >= 150 && std::abs(r - g) <= 20 && std::abs(r - b) <= 20; }
// The yard's floor (120, 140, 100), lit or shaded: green over red and blue.
bool YardGreen(int r, int g, int b) { return g >= r + 2 && g > b + 4; }
// The kick walls (60, 130, 140), lit or shaded: green over twice red, blue at least green.
bool WallTeal(int r, int g, int b) { return b >= 16 && g >= 2 * r && b >= g; }

// The story movie's subtitles: the game's colour (white) and the second line's yellow (255, 220, 60).
bool SubtitleWhite(int r, int g, int b)
{
    return r >= 150 && g >= 150 && b >= 150 && std::max({r, g, b}) - std::min({r, g, b}) <= 16;
}
bool SubtitleYellow(int r, int g, int b) { return r >= 200 && g >= 170 && b <= 130 && r >= g; }

// The first (or last) column of the row within [left, right) whose pixel passes the test; -1 when none.
template <class Test>
int FirstColumn(const std::vector<uint8_t>& rgba, int y, int left, int right, Test test)
{
    for (int x = left; x < right; x++)
        if (FramePixels(rgba, x, x + 1, y, y + 1, test))
            return x;
    return -1;
}
template <class Test>
int LastColumn(const std::vector<uint8_t>& rgba, int y, int left, int right, Test test)
{
    for (int x = right - 1; x >= left; x--)
        if (FramePixels(rgba, x, x + 1, y, y + 1, test))
            return x;
    return -1;
}

// The box round the hero's yellow in the frame's rows from the first given down: left, right, top and bottom,
// inclusive.
struct SHeroBox {
    int left = 512, right = -1, top = 448, bottom = -1;
};
SHeroBox HeroBox(const std::vector<uint8_t>& rgba, int firstRow = 0)
{
    SHeroBox box;
    for (int y = firstRow; y < 448; y++)
        if (const int left = FirstColumn(rgba, y, 0, 512, HeroYellow); left >= 0) {
            box.left = std::min(box.left, left);
            box.right = std::max(box.right, LastColumn(rgba, y, 0, 512, HeroYellow));
            box.top = std::min(box.top, y);
            box.bottom = y;
        }
    return box;
}

// The stretch's far floor (120, 130, 150), turned to the sky: the ambient
// (40, 36, 44) of 128 and the level's sun (255, 235, 200 at 0.84 to a floor)
// light it past full in every channel (0.31 + 0.84, 0.28 + 0.78, 0.34 +
// 0.66), so it shows its own colour.
void ExpectFarFloor(const std::vector<uint8_t>& rgba, int x, int y)
{
    const float byHand[3] = {120.0f, 130.0f, 150.0f};
    for (int channel = 0; channel < 3; channel++)
        EXPECT_NEAR(rgba[(size_t(y) * 512 + size_t(x)) * 4 + size_t(channel)], byHand[channel], 2.0f)
            << x << ", " << y << ": " << channel;
}

// The box round the hero's yellow between the columns (the HUD's yellow lies left of them).
SHeroBox HeroBoxBetween(const std::vector<uint8_t>& rgba, int left, int right)
{
    SHeroBox box;
    for (int y = 0; y < 448; y++)
        if (const int first = FirstColumn(rgba, y, left, right, HeroYellow); first >= 0) {
            box.left = std::min(box.left, first);
            box.right = std::max(box.right, LastColumn(rgba, y, left, right, HeroYellow));
            box.top = std::min(box.top, y);
            box.bottom = y;
        }
    return box;
}

// His blob shadow, a black disc: over the lit floors it leaves red under 12,
// green under 24 and blue under 40 (the dark sky shows red 20).
bool ShadowBlack(int r, int g, int b) { return r < 12 && g < 24 && b < 40; }

// Off the ground his shadow lies straight below him on what is under him:
// its dark pixels below his feet, in his columns, and their middle column
// within 4 of his.
void ExpectShadowBelow(const std::vector<uint8_t>& rgba, const SHeroBox& hero)
{
    int count = 0, sum = 0;
    for (int y = hero.bottom + 1; y < 448; y++)
        for (int x = hero.left; x <= hero.right; x++)
            if (FramePixels(rgba, x, x + 1, y, y + 1, ShadowBlack)) {
                count++;
                sum += x;
            }
    ASSERT_GT(count, 300) << "no shadow below him";
    EXPECT_NEAR(double(sum) / count, (hero.left + hero.right) / 2.0, 4.0);
    EXPECT_EQ(FramePixels(rgba, hero.left, hero.right + 1, hero.top, hero.bottom + 1, ShadowBlack), 0);
}

// Past the fence, in the traversal stretch.
void ExpectTheStretch(const std::filesystem::path& folder, const std::filesystem::path& stored)
{
    // Frame 9251: at the stretch's gate, the crate he punches, split by two
    // combos, stands at his right with the spikes' strip out beyond it. Lit
    // as the gauntlet's crate, its split look shows red 40.1 and green 20 (as
    // worked out at the gauntlet's crate), and the gauntlet's floor before
    // him its own colour (120, 140, 100), clear of the electric pill's bolt
    // that crosses the floor's bottom rows.
    const std::vector<uint8_t> crate = ReadDumpedFrame(folder, 9251);
    ExpectStoredPicture(crate, stored / "road_crate2.png");
    const uint8_t* split = &crate[(size_t(260) * 512 + 320) * 4];
    EXPECT_NEAR(split[0], 40.1, 1.0);
    EXPECT_NEAR(split[1], 20.0, 1.0);
    const uint8_t* floor = &crate[(size_t(400) * 512 + 450) * 4];
    const int gauntlet[3] = {120, 140, 100};
    for (int channel = 0; channel < 3; channel++)
        EXPECT_NEAR(floor[channel], gauntlet[channel], 2) << channel;

    // Frame 9675: he swings round the bar, 220 above the near floor, seen
    // from behind, with the far floor beyond the pit. Hurt by the spikes, he
    // flickers: drawn every other frame, hidden on 9674, where only the
    // trail's pale band (none of it his lit yellow) shows. The camera stands
    // at (-150, 443, -6079), looking south and down (forward 0.098, -0.283,
    // -0.954, right -0.995, 0, -0.102, up 0.029, 0.959, -0.281) with the 70
    // by 55.4 degree field: his hands on the bar at (-71, 218, -6787) show at
    // (253, 232), his feet about 100 below at row 285, and the floor under
    // him (y 0) at (253, 342), where his shadow lies, clear of his feet.
    const std::vector<uint8_t> swing = ReadDumpedFrame(folder, 9675);
    const std::vector<uint8_t> hidden = ReadDumpedFrame(folder, 9676);
    ExpectStoredPicture(swing, stored / "road_swing.png");
    EXPECT_LT(FramePixels(hidden, 150, 400, 0, 448, HeroYellow), 10);
    EXPECT_GT(FramePixels(swing, 150, 400, 0, 448, HeroYellow), 300);
    const SHeroBox swinging = HeroBoxBetween(swing, 150, 400);
    EXPECT_NEAR((swinging.left + swinging.right) / 2.0, 253.0, 4.0);
    EXPECT_NEAR(swinging.top, 232, 6) << "his hands on the bar";
    EXPECT_NEAR(swinging.bottom, 285, 10) << "his feet";
    ExpectShadowBelow(swing, swinging);
    EXPECT_GT(FramePixels(swing, 248, 259, 337, 348, ShadowBlack), 100) << "his shadow on the floor under him";
    ExpectFarFloor(swing, 300, 200);

    // Frame 9865: on the fireman's pole, near its top, upright (his box over
    // one and a half times as high as wide), the far floor around him.
    const std::vector<uint8_t> slide = ReadDumpedFrame(folder, 9865);
    ExpectStoredPicture(slide, stored / "road_slide.png");
    const SHeroBox sliding = HeroBoxBetween(slide, 150, 400);
    EXPECT_GT(2 * (sliding.bottom - sliding.top), 3 * (sliding.right - sliding.left));
    ExpectFarFloor(slide, 150, 400);
    ExpectFarFloor(slide, 350, 400);

    // Frame 10105: climbing the pit's far wall, his shadow on the pit's floor
    // below him.
    const std::vector<uint8_t> climb = ReadDumpedFrame(folder, 10105);
    ExpectStoredPicture(climb, stored / "road_climb.png");
    ExpectShadowBelow(climb, HeroBoxBetween(climb, 150, 400));

    // Frame 10475: the pad's journey carries him high over the far floor
    // toward the raised block; his shadow on the floor below him.
    const std::vector<uint8_t> pad = ReadDumpedFrame(folder, 10475);
    ExpectStoredPicture(pad, stored / "road_pad.png");
    const SHeroBox riding = HeroBoxBetween(pad, 150, 400);
    ExpectShadowBelow(pad, riding);
    ExpectFarFloor(pad, 200, 420);
    ExpectFarFloor(pad, 300, 420);
}

TEST(DemoRoadRun, TheRollsTrailTheFountainsDotsTheClingBetweenTheWallsAndTheFerryRide)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-road-" + std::to_string(getpid()));
    const std::filesystem::path card = folder / "card";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kRoadFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + DEMO_ROAD_PAD_SCRIPT +
                                      // the frames looked at below, the only ones drawn
                                      DrawOnly({1551, 1571, 1671, 1701, 1751, 1791, 1851, 1881, 2835, 2878, 3460, 3530,
                                                2869, 4311, 5215, 5515, 5603, 5947, 6046, 6259, 6393, 6430, 6507, 6597,
                                                6747, 7090, 7245, 7257, 7727, 8025, 8095, 9251, 9675, 9676, 9865,
                                                10105, 10475, {3777, 3977}}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    // Every effect the game puts on the hero or in the level, and every part
    // an enemy wears, has a transform to be placed with.
    EXPECT_EQ(run.output.find("has no transform"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot follow"), std::string::npos) << run.output;
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "road";

    // The new game's story movie shows from frame 1530, a picture every two,
    // with its two subtitles in the box below (columns 36 to 476, rows 336
    // to 411): the white line over the day on frames 1565 to 1684, the
    // yellow one over the night on 1745 to 1864 (the pictures 17 to 76 and
    // 107 to 166 of the movie test), nothing in the box between them.
    const struct {
        int frame, white, yellow;   // whether each line shows
    } story[] = {{1551, 0, 0}, {1571, 1, 0}, {1671, 1, 0}, {1701, 0, 0}, {1751, 0, 1}, {1851, 0, 1}, {1881, 0, 0}};
    for (const auto& shot : story) {
        SCOPED_TRACE(shot.frame);
        const std::vector<uint8_t> movie = ReadDumpedFrame(folder, shot.frame);
        const int white = FramePixels(movie, 36, 476, 336, 411, SubtitleWhite);
        const int yellow = FramePixels(movie, 36, 476, 336, 411, SubtitleYellow);
        EXPECT_EQ(white > 300, shot.white != 0) << white;
        EXPECT_EQ(white == 0, shot.white == 0) << white;
        EXPECT_EQ(yellow > 300, shot.yellow != 0) << yellow;
        EXPECT_EQ(yellow == 0, shot.yellow == 0) << yellow;
    }
    ExpectStoredPicture(ReadDumpedFrame(folder, 1791), stored / "road_story.png");

    // Frame 2835, before the charge: nothing yellow under him. Frame 2878,
    // jumping out of the roll: the trail hangs from his feet to the bottom
    // of the screen in the columns he covers.
    const std::vector<uint8_t> walking = ReadDumpedFrame(folder, 2835);
    const std::vector<uint8_t> roll = ReadDumpedFrame(folder, 2878);
    ExpectStoredPicture(roll, stored / "road_roll.png");
    EXPECT_EQ(FramePixels(walking, 236, 296, 420, 448, TrailYellow), 0);
    EXPECT_GT(FramePixels(roll, 236, 296, 420, 448, TrailYellow), 600);

    // Frame 2869: "Select" has brought the HUD in: at the new game's full
    // health all three chunks are full and three lives stand beside them, and
    // no grey box is drawn in the panel. Frame 7727: after the turret's beam
    // has hurt him the third chunk is dim and the extra life he took in the
    // yard stands as a fourth icon.
    const SHealthPanel full = ReadHealthPanel(ReadDumpedFrame(folder, 2869));
    EXPECT_EQ(full.fullChunks, 3);
    EXPECT_EQ(full.dimChunks, 0);
    EXPECT_EQ(full.lives, 3);
    const auto boxGrey = [](int r, int g, int b) { return r == g && g == b && r >= 100 && r <= 140; };
    EXPECT_EQ(FramePixels(ReadDumpedFrame(folder, 2869), 0, 160, 300, 440, boxGrey), 0);
    // His sprout is a colour-keyed leaf on a square 24 wide: the texture's
    // 16 columns are clear but for the middle half (a leaf's ellipse), so the
    // square's outer quarters show what lies behind it. At frame 2869 the
    // camera, swung round behind him for the charge, stands at (266, 184,
    // -580), about 195 from the square, looking west at the box beyond him:
    // the square is some 24 x 365.6 / 195 = 45 to 50 columns wide, and its
    // leaf shows from column 288 to 312 at row 282, so the square runs from
    // about 275 to 325 and texels 2 and 13 (an eighth in from either edge)
    // fall in columns 283 and 317, over the box's dark face, as do columns
    // 268 and 332 outside the square. At frame 6046 (the camera behind him on
    // the plate's platform) the square's middle row runs from column 242.1 to
    // 257.5 at row 296, its first and last two texels in columns 243 and 256,
    // over the block ahead as beside the square (columns 236 and 263). The
    // leaf's middle shows between them.
    const auto rgbAt = [](const std::vector<uint8_t>& rgba, int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto leafGreen = [](const std::vector<int>& c) { return c[1] > c[0] && c[1] > c[2] + 60; };
    const std::vector<uint8_t> hudIn = ReadDumpedFrame(folder, 2869);
    for (const auto& [inside, outside] : {std::pair{283, 268}, std::pair{317, 332}}) {
        SCOPED_TRACE(inside);
        EXPECT_EQ(rgbAt(hudIn, inside, 282), rgbAt(hudIn, outside, 282));
    }
    EXPECT_TRUE(leafGreen(rgbAt(hudIn, 300, 282)));
    const std::vector<uint8_t> revving = ReadDumpedFrame(folder, 6046);
    for (const auto& [inside, outside] : {std::pair{243, 236}, std::pair{256, 263}}) {
        SCOPED_TRACE(inside);
        EXPECT_EQ(rgbAt(revving, inside, 296), rgbAt(revving, outside, 296));
    }
    EXPECT_TRUE(leafGreen(rgbAt(revving, 250, 296)));
    const SHealthPanel hit = ReadHealthPanel(ReadDumpedFrame(folder, 7727));
    EXPECT_EQ(hit.fullChunks, 2);
    EXPECT_EQ(hit.dimChunks, 1);
    EXPECT_EQ(hit.lives, 4);

    // Frame 3530: he walks back east through the fountain's settled dots,
    // some of them whole to his right (about 30 middle texels each, beside
    // him from column 340 on); before the spray (frame 3460) none lay there.
    const std::vector<uint8_t> before = ReadDumpedFrame(folder, 3460);
    const std::vector<uint8_t> fountain = ReadDumpedFrame(folder, 3530);
    ExpectStoredPicture(fountain, stored / "road_fountain.png");
    EXPECT_EQ(FramePixels(before, 340, 512, 330, 448, DotMiddle), 0);
    EXPECT_GT(FramePixels(fountain, 340, 512, 330, 448, DotMiddle), 40);

    // Frames 3777 to 3977: he walks in under the Tunnel's roof to its far end, stands there and turns back
    // towards its mouth. The roof stops the camera, which drops below its front edge and stays under it
    // behind him, so he is in the picture at every frame, never hidden by the roof.
    ExpectHeroInEveryFrame(folder, 3777, 3977, 300);

    // Frame 4311: seen from the south, he slides down the west wall high up
    // (edge-on at the left), 49 out from its face and 251 from the east
    // wall's, whose face fills the right. All his yellow lies between the
    // two, far off the floor, and nearer the west wall: in rows 250 to 300
    // the gap between his widest extent and that wall is less than a quarter
    // of the gap to the east wall's face (49 against 251). Both walls rise
    // above him.
    const std::vector<uint8_t> cling = ReadDumpedFrame(folder, 4311);
    ExpectStoredPicture(cling, stored / "road_cling.png");
    const int hero = FramePixels(cling, 0, 512, 0, 448, HeroYellow);
    EXPECT_GT(hero, 300);
    EXPECT_EQ(FramePixels(cling, 260, 330, 240, 330, HeroYellow), hero);
    int heroLeft = 512, heroRight = -1;
    for (int y = 240; y < 330; y++)
        if (const int left = FirstColumn(cling, y, 0, 512, HeroYellow); left >= 0) {
            heroLeft = std::min(heroLeft, left);
            heroRight = std::max(heroRight, LastColumn(cling, y, 0, 512, HeroYellow));
        }
    for (int y = 250; y < 300; y += 10) {
        SCOPED_TRACE(y);
        const int westWall = LastColumn(cling, y, 0, heroLeft, WallTeal);
        const int eastWall = FirstColumn(cling, y, heroRight + 1, 512, WallTeal);
        ASSERT_GE(westWall, 0);
        ASSERT_GT(eastWall, heroRight);
        EXPECT_LT(4 * (heroLeft - westWall), eastWall - heroRight);
    }
    EXPECT_GT(FramePixels(cling, 0, heroLeft, 180, 190, WallTeal), 0);
    EXPECT_GT(FramePixels(cling, heroRight + 1, 512, 180, 190, WallTeal), 0);

    // Frame 5215: he rides the ferry through its rest at the near end, seen
    // from the east with its dim top round his shadow. The camera (which
    // stands further back than before he ate the hunter) stands at (-290,
    // 412, 135), looking west-south-west (forward -0.79, -0.34, -0.52, right
    // -0.55, 0, 0.83, up -0.28, 0.94, -0.19) with the 70 by 55.4 degree
    // field: the ferry (its top y 20, its foot y 0, x -830 to -630, z -300
    // to -100) has its top's west corner at (226, 298), north and south
    // corners at (311, 333) and (154, 355), east corner at (250, 412), and
    // its east side's foot runs on the sand from (155, 367) down-right to
    // (250, 425); carried, he stands on the top between its middle and its
    // west corner (x -780, z -244), his feet at (233, 320). From five rows below his lowest yellow (past his shoes) down 30,
    // in his columns, lies the ferry's top (110, 110, 120 dimmed: grey, blue
    // a little over red and green, no darker than 26) and none of the
    // floor's sand (150, 130, 110 dimmed: red over green and blue); the rest
    // is his shadow.
    const std::vector<uint8_t> ride = ReadDumpedFrame(folder, 5215);
    ExpectStoredPicture(ride, stored / "road_ride.png");
    int feet = -1, riderLeft = 512, riderRight = -1;
    for (int y = 200; y < 380; y++)   // his box, clear of the fire at the left and a dot below him
        if (const int left = FirstColumn(ride, y, 190, 260, HeroYellow); left >= 0) {
            feet = y;
            riderLeft = std::min(riderLeft, left);
            riderRight = std::max(riderRight, LastColumn(ride, y, 190, 260, HeroYellow));
        }
    ASSERT_GE(feet, 0) << "the hero is not in view";
    EXPECT_NEAR(feet, 320, 4) << "his shoes";
    const int columns = riderRight - riderLeft + 1;
    EXPECT_GT(FramePixels(ride, riderLeft, riderRight + 1, feet + 6, feet + 36, FerryGrey), columns * 30 / 4);
    EXPECT_EQ(FramePixels(ride, riderLeft, riderRight + 1, feet + 6, feet + 36, Sand), 0);
    // Left of him the foot of the ferry's east side meets the sand where it
    // was worked out: at rows 410, 415 and 420, columns 226, 234 and 242.
    for (const auto& [row, edge] : {std::pair{410, 226}, std::pair{415, 234}, std::pair{420, 242}}) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(FirstColumn(ride, row, 150, 260, FerryGrey), edge, 2);
        EXPECT_TRUE(FramePixels(ride, edge - 8, edge - 7, row, row + 1, Sand));
    }

    // Frame 5603: walking south over the crumbling slab he is within 300 of
    // the proximity platform (150, 150, 160), which shows at his left (east)
    // as a grey top over the yard's green; at frame 5515, still in the Pit
    // and out of its reach, it is hidden and no grey lies there.
    const std::vector<uint8_t> far = ReadDumpedFrame(folder, 5515);
    const std::vector<uint8_t> ghost = ReadDumpedFrame(folder, 5603);
    ExpectStoredPicture(ghost, stored / "road_ghost.png");
    EXPECT_EQ(FramePixels(far, 0, 200, 320, 440, FerryGrey), 0);
    EXPECT_GT(FramePixels(ghost, 0, 200, 320, 440, FerryGrey), 200 * 120 / 2);

    // Frame 6046: revving on the plate, he has driven its platform the 300
    // of its road out: in the column right of him (300), between the
    // platform's grey top and the perch ahead, the strip of the yard's floor
    // is what is left of the 400 between them at the start (frame 5947): a
    // quarter of it, drawn nearer the camera and so larger, but under half
    // its rows. The camera rides along about 400 above and 600 behind the
    // platform's far edge (near x -150 in column 300, the platform's and
    // perch's middle -100), looking south 18 to 19 degrees down with the 70
    // by 55.4 degree field: at the start (the camera at (-130, 401, -1342),
    // forward 0.092, -0.322, -0.942) that edge (y 2, z -1950) shows in column
    // 300 at row 336 and the perch's foot (z -2350) at row 247, 89 rows of
    // floor; at the end (the camera at (-113, 404, -1658), forward 0.065,
    // -0.331, -0.941) the edge (z -2249) shows at row 338.7 and the foot,
    // now 101 beyond, at 307.6: 31.1 rows.
    const std::vector<uint8_t> start = ReadDumpedFrame(folder, 5947);
    const std::vector<uint8_t> out = ReadDumpedFrame(folder, 6046);
    ExpectStoredPicture(out, stored / "road_rev.png");
    const auto floorStrip = [](const std::vector<uint8_t>& rgba, int* platformTop) {
        int y = 250;
        while (y < 448 && !FramePixels(rgba, 300, 301, y, y + 1, FerryGrey))
            y++;
        *platformTop = y;
        while (y > 0 && FramePixels(rgba, 300, 301, y - 1, y, YardGreen))
            y--;
        return *platformTop - y;
    };
    int startTop = 0, outTop = 0;
    const int strip = floorStrip(start, &startTop), left = floorStrip(out, &outTop);
    EXPECT_NEAR(startTop, 336, 1);
    EXPECT_NEAR(strip, 89, 2);
    EXPECT_NEAR(outTop, 339, 1);
    EXPECT_NEAR(left, 31, 2);
    EXPECT_LT(2 * left, strip);
    // Below him his shadow covers the platform's top, which shows round it.
    const SHeroBox rider = HeroBox(out);
    EXPECT_GT(FramePixels(out, rider.left - 30, rider.right + 31, rider.bottom + 10, rider.bottom + 40, FerryGrey), 0)
        << "the platform's top below him";
    // His rev kicks up dust between his feet: a dim warm grey (red over blue,
    // red and green together) over his black shadow there, where without it
    // the shadow shows alone.
    const auto revDust = [](int r, int g, int b) { return r >= 40 && r <= 110 && r >= b + 12 && std::abs(r - g) <= 14; };
    EXPECT_GT(FramePixels(out, 225, 270, 370, 395, revDust), 150);

    // Frame 6393: skidding on the flat below the slope he is rolled into a
    // ball, about as high as wide; walking (frame 6259) he stands well over
    // one and a half times as high as wide. The camera follows him down the
    // slope from behind and above (about 48 degrees down, looking south), so
    // his ball shows in the middle columns with its bottom in rows 341 to
    // 356 as he skids on the flat past the slope's foot. The pick-ups ahead
    // (y 40 from z -3400 on), whose yellows would widen his box, show at row
    // 170 and above.
    const std::vector<uint8_t> walk = ReadDumpedFrame(folder, 6259);
    const std::vector<uint8_t> skid = ReadDumpedFrame(folder, 6393);
    ExpectStoredPicture(skid, stored / "road_skid.png");
    const SHeroBox upright = HeroBox(walk, 200), ball = HeroBox(skid, 200);
    EXPECT_GT(2 * (upright.bottom - upright.top), 3 * (upright.right - upright.left));
    EXPECT_LT(5 * (ball.bottom - ball.top), 6 * (ball.right - ball.left));
    EXPECT_GE(ball.bottom, 341);
    EXPECT_LE(ball.bottom, 356);
    EXPECT_NEAR((ball.left + ball.right) / 2, 253, 12);

    // Frame 6507: the chrome pill turns him metal: none of his yellow is
    // left below row 200 (frame 6428, before the pellet, shows it; above,
    // a pick-up far ahead shows a few yellow pixels), the metal fills his
    // place mid-screen, and the pill's icon, a grey square (125, 125, 125),
    // stands at the HUD's bottom right, where the sky and floor were before.
    const std::vector<uint8_t> yellow = ReadDumpedFrame(folder, 6430);
    const std::vector<uint8_t> chrome = ReadDumpedFrame(folder, 6507);
    ExpectStoredPicture(chrome, stored / "road_chrome.png");
    EXPECT_GT(FramePixels(yellow, 0, 512, 0, 448, HeroYellow), 300);
    EXPECT_EQ(FramePixels(chrome, 0, 512, 200, 448, HeroYellow), 0);
    EXPECT_EQ(FramePixels(yellow, 220, 300, 230, 320, Metal), 0);
    EXPECT_GT(FramePixels(chrome, 220, 300, 230, 320, Metal), 500);
    const auto grey125 = [](int r, int g, int b) { return r == 125 && g == 125 && b == 125; };
    EXPECT_EQ(FramePixels(chrome, 452, 470, 370, 390, grey125), 18 * 20);
    EXPECT_EQ(FramePixels(yellow, 452, 470, 370, 390, grey125), 0);
    // The pill's glow round him lights the yard's floor beside him pale blue:
    // its blue rises to its red or past it (the floor's own blue is 20 under
    // its red), in the columns either side of him, where before the pellet
    // none was.
    const auto glowLit = [](int r, int, int b) { return r >= 130 && b >= r; };
    const auto besideHim = [&](const std::vector<uint8_t>& rgba) {
        return FramePixels(rgba, 200, 232, 240, 320, glowLit) + FramePixels(rgba, 280, 312, 240, 320, glowLit);
    };
    EXPECT_EQ(besideHim(yellow), 0);
    EXPECT_GT(besideHim(chrome), 800);

    // Frame 6747: the coin he took spins over his hand as he celebrates it,
    // gold (its colour 255, 204, 25, lit: red over green, little blue)
    // beside him, who is still metal, part of it under his chrome glow; at
    // frame 6595, before it shows, there is none (the HUD's yellow lies
    // outside the box).
    const std::vector<uint8_t> cheering = ReadDumpedFrame(folder, 6597);
    const std::vector<uint8_t> coin = ReadDumpedFrame(folder, 6747);
    ExpectStoredPicture(coin, stored / "road_coin.png");
    EXPECT_EQ(FramePixels(cheering, 180, 330, 200, 350, Gold), 0);
    EXPECT_GT(FramePixels(coin, 180, 330, 200, 350, Gold), 30);

    // Frame 7090: in the gauntlet, beyond him the crate he punches, split
    // (its second look, 0.45, 0.26, 0.10 of full), and left of the way the
    // second crate, whole (0.55, 0.35, 0.15). The gauntlet is lit by the
    // level's sun as the Pit is: the whole crate's face shows (49, 32), over
    // the ambient's share alone (20, 11), and the split one's red is 49 x
    // 0.45 / 0.55 = 40.1 (its green shows 20). Its floor (120, 140, 100),
    // turned to the sky, shows its own colour: the ambient 40, 36, 44 of 128
    // and the sun (255, 235, 200 at 0.84 to the floor) light it past full.
    // The chrome pill's glow round him, flickering as it runs out, is off
    // at this frame and leaves the split crate unlit.
    const std::vector<uint8_t> crates = ReadDumpedFrame(folder, 7090);
    ExpectStoredPicture(crates, stored / "road_crate.png");
    const auto pixel = [](const std::vector<uint8_t>& rgba, int x, int y, int channel) {
        return int(rgba[(size_t(y) * 512 + size_t(x)) * 4 + size_t(channel)]);
    };
    EXPECT_EQ(pixel(crates, 130, 220, 0), 49);
    EXPECT_EQ(pixel(crates, 130, 220, 1), 32);
    EXPECT_NEAR(pixel(crates, 250, 215, 0), 40, 1);
    EXPECT_NEAR(pixel(crates, 250, 215, 1), 20, 1);
    const int floor[3] = {120, 140, 100};
    for (int channel = 0; channel < 3; channel++)
        EXPECT_NEAR(pixel(crates, 100, 400, channel), floor[channel], 2) << channel;

    // Frame 7257: his fourth combo bursts the crate, and its flash of full
    // white fills his place, where none was a moment before (frame 7245).
    const auto white = [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; };
    const std::vector<uint8_t> unbroken = ReadDumpedFrame(folder, 7245);
    const std::vector<uint8_t> burst = ReadDumpedFrame(folder, 7257);
    ExpectStoredPicture(burst, stored / "road_burst.png");
    EXPECT_EQ(FramePixels(unbroken, 200, 310, 180, 300, white), 0);
    EXPECT_GT(FramePixels(burst, 200, 310, 180, 300, white), 500);

    // Frame 8095: before the fence he has set off the three rocks hanging
    // ahead, and each trickles its dust (120, 100, 70: red over blue) down
    // from the top of the screen. The floor shows its own colour as at the
    // crate; above it the dark shows blue over red, and the lit pillar and
    // floor are far brighter than the dim dust, so only the dust is dim red
    // over blue there (the floor's green edge pixels are green over red):
    // three trickles, where none was before the first rock warned (frame
    // 8025).
    // The camera stands at (-222, 324, -5276), looking south 18 degrees down
    // and a little east (forward 0.14, -0.31, -0.94, right -0.99, 0, -0.15):
    // the rocks' fall lines from 400 up to their landing places (120, 0,
    // -5920), (40, 0, -5900) and (-40, 0, -5880) cross rows 75 to 200 (y 340
    // down to 145) at columns 118 to 130, 157 to 165 and 199 to 204; each
    // trickle spreads mostly to the left of its line, so each window is the
    // 35 columns ending 5 past the line's right end.
    const auto dust = [](int r, int g, int b) { return r >= 30 && r < 100 && r > b + 4 && r >= g; };
    const std::vector<uint8_t> unwarned = ReadDumpedFrame(folder, 8025);
    const std::vector<uint8_t> rocks = ReadDumpedFrame(folder, 8095);
    ExpectStoredPicture(rocks, stored / "road_rocks.png");
    EXPECT_EQ(FramePixels(unwarned, 0, 512, 75, 200, dust), 0);
    for (const int left : {100, 135, 174}) {
        SCOPED_TRACE(left);
        EXPECT_GT(FramePixels(rocks, left, left + 35, 75, 200, dust), 5);
    }
    for (int channel = 0; channel < 3; channel++)
        EXPECT_NEAR(pixel(rocks, 100, 400, channel), floor[channel], 2) << channel;

    ExpectTheStretch(folder, stored);
    std::filesystem::remove_all(folder);
}

}   // namespace
