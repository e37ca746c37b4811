// The soak run as it is started by hand with the demo's pad script: the
// boot's splash, then its card check (no card in the slots), whose prompt
// the pad answers; only then the level list, which takes the soak row 1 at
// once, 2,480 retraces dumped. The frames show the splash's legal pages alone,
// the prompt alone, the loading screen (black, with the yellow muncher on the middle row), then the
// first level fading up from black under the hero's hint camera, its crates
// falling, the ground marker turning beside his path, the panel by the
// tunnel scrolling and the beacon standing, and at the end the hero back on
// the floor, having hung from its edge, his face on and the beacon gone,
// the fog closed in over the far side since he took the coin row's last coin;
// a bolt crackles between the far pillars all along; last, with his camera
// swung east, the puzzle yard beyond the Pit's east edge at rest and the
// Pit's enemies in play before it, the scrutter nest among them and the
// spectral hunter out of the Tunnel, and the laser grunt awake south of him;
// chosen frames match the stored pictures; the program ends cleanly.
// GULPO_UPDATE_PICTURES=1 writes the stored pictures instead (check them by
// eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Platform/plWindow.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The run's retraces; each is dumped from the boot's first picture on, the
// splash's movies' pictures held for two retraces each.
constexpr int kFrames = 2480;
constexpr int kFirstPicture = 6;

struct SPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Pixels in the rows from top to bottom (excluded) that pass the test.
    template <class Test>
    int Count(int top, int bottom, Test test) const
    {
        return CountIn(0, width, top, bottom, test);
    }
    // Pixels in the box of columns left to right and rows top to bottom (right and bottom excluded) that pass
    // the test.
    template <class Test>
    int CountIn(int left, int right, int top, int bottom, Test test) const
    {
        int count = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                count += test(p[0], p[1], p[2]);
            }
        return count;
    }
    // The leftmost and rightmost columns in the rows that hold a pixel passing the test; -1 for none.
    template <class Test>
    std::pair<int, int> Span(int top, int bottom, Test test) const
    {
        std::pair<int, int> span{-1, -1};
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < width; x++) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                if (test(p[0], p[1], p[2]))
                    span = {span.first < 0 ? x : std::min(span.first, x), std::max(span.second, x)};
            }
        return span;
    }
    // The mean of every channel of every pixel.
    double Brightness() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < rgba.size(); i++)
            sum += (i % 4 == 3) ? 0 : rgba[i];
        return sum / (double(rgba.size()) * 0.75);
    }
};

bool Yellow(int r, int g, int b) { return r > 200 && g > 150 && b < 100; }
// The hero's skin where the top rows of his environment map (gulpo_envmap.png,
// (200, 180, 150)) are added at full strength over his lit yellow (about 75,
// 55, 0 on his shaded side, 255, 215, 37 on his lit one): red saturates and
// blue is the map's own 150 over a skin with next to none.
bool Mapped(int r, int, int b) { return r >= 250 && b >= 145 && b <= 160; }
// The crates' environment map (crate_env.png): a pale blue sky above warm sand, blue over red at the top.
bool Sky(int r, int, int b) { return b > r + 20 && b > 150; }
bool Green(int r, int g, int b) { return g > 150 && r < 100 && b < 100; }
// The ground marker's rings (fx_ground_marker.png): orange, red well above green, green above blue.
bool Marker(int r, int g, int b) { return r > 120 && g > 40 && g < r - 40 && b < g; }

// The frame against the stored picture, every channel of every pixel within 2.
void ExpectStored(const SPicture& shown, const char* stored)
{
    const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "soak" / stored;
    if (std::getenv("GULPO_UPDATE_PICTURES")) {
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(plWritePNG(path.c_str(), shown.width, shown.height, shown.rgba.data()));
        return;
    }
    SPicture expected;
    ASSERT_TRUE(plReadPNG(path.c_str(), &expected.width, &expected.height, &expected.rgba)) << path;
    ASSERT_EQ(expected.width, shown.width);
    ASSERT_EQ(expected.height, shown.height);
    int bad = 0, worst = 0;
    for (size_t i = 0; i < shown.rgba.size(); i++) {
        if (i % 4 == 3)
            continue;
        const int difference = std::abs(int(shown.rgba[i]) - int(expected.rgba[i]));
        worst = std::max(worst, difference);
        bad += difference > 2;
    }
    EXPECT_EQ(bad, 0) << stored << ": worst difference " << worst;
}
bool Lit(int r, int g, int b) { return r + g + b > 30; }
// The card prompt's texts: white, over a level that shows next to none so white.
bool White(int r, int g, int b) { return std::min({r, g, b}) > 200; }
// The panel's stripes (40, 230, 90): green over twice red and blue, under any grey light.
bool Stripe(int r, int g, int b) { return g >= 20 && g > 2 * r && g > 2 * b; }
// The beacon's lamp (255, 51, 204): red and blue well over green.
bool Lamp(int r, int g, int b) { return r > g + 30 && b > g + 30; }
// The bolt's core: about 127 grey added to the dark air behind it, blue a little over red.
bool Bolt(int r, int g, int b) { return r >= 100 && g >= 100 && b >= r && b - r <= 20 && std::abs(g - r) <= 20; }
// The floor's sand colour (150, 130, 110 before lighting): red over green over blue.
bool Sand(int r, int g, int b) { return r >= 80 && r > g && g > b; }
// The Pit's enemies. The ancient defender's body (128, 115, 153) and the
// wall bug's (128, 51, 166), on their sides away from the sun, take the
// level's ambient (40, 36, 44) of 128 alone: (40, 32.3, 52.6) and (40, 14.3,
// 57.1). (In the last frame the defender's shade is greener, up to 36.)
bool DefenderShade(int r, int g, int b) { return std::abs(r - 40) <= 2 && g >= 30 && g <= 38 && std::abs(b - 52) <= 3; }
bool WallBugShade(int r, int g, int b) { return std::abs(r - 40) <= 3 && std::abs(g - 14) <= 3 && std::abs(b - 57) <= 3; }
// The laser grunt's faces away from the sun, its grey lit by the ambient
// (40, 36, 44) and the lights near where it hovers at the end to (80, 77,
// 84), less than those lights give it further west: no other thing in the
// level shows that grey.
bool GruntShade(int r, int g, int b) { return std::abs(r - 80) <= 1 && std::abs(g - 77) <= 1 && std::abs(b - 84) <= 1; }
// The spectral hunter's particle body: blue added over dark colours, red and green next to nothing.
bool HunterBlue(int r, int g, int b) { return b >= 100 && r < 40 && g < 60 && b > 2 * g + 60; }
// The spinning top's green (77, 140, 77) and its beam: green well over red and blue.
bool TopGreen(int r, int g, int b) { return g > r + 20 && g > b + 20; }
// The crumpet monster's brown in the shade: red over green over blue, red at least twice blue, dark.
bool CrumpetBrown(int r, int g, int b) { return r > g && g > b && r < 90 && r >= 2 * b; }
// The scrutter nest's top (110, 90, 130): the sun and the ambient together
// light a face turned to the sky past full, so it shows its own colour, as
// the floor's top shows its (150, 130, 110).
bool NestTop(int r, int g, int b) { return std::abs(r - 110) <= 2 && std::abs(g - 90) <= 2 && std::abs(b - 130) <= 2; }
// The puzzle props' materials (pz_disc, pz_switch, pz_machine, pz_door_leaf) by their hues.
bool DiscBlue(int r, int g, int b) { return b > 2 * g && g > 2 * r && b > 60; }
bool ButtonRed(int r, int g, int b) { return r > 4 * g && r > 4 * b && r > 60; }
bool MachineGreen(int r, int g, int b) { return g > 2 * r && 2 * g > 3 * b && g > 25; }
bool LeafBrown(int r, int g, int b) { return 4 * r > 6 * g && 2 * r < 3 * g + 10 && 5 * g > 7 * b && r > 30 && b > 5; }

// Once the hero takes the coin row's last coin the fog closes in to 2,000
// to 6,000 of the eye's depth, toward (70, 60, 80): a colour seen through
// the weight w of it (in 256ths) shows (c (256 - w) + fog w) / 256, cut to
// a whole. The colour seen, taken back from under that weight.
int Unfogged(int seen, int fog, int weight)
{
    return int(std::lround((seen * 256.0 - fog * weight) / (256 - weight)));
}
// The test on the pixels' colours taken back from under the fog's weight.
template <class Test>
auto ThroughFog(Test test, int weight)
{
    return [test, weight](int r, int g, int b) {
        return test(Unfogged(r, 70, weight), Unfogged(g, 60, weight), Unfogged(b, 80, weight));
    };
}

TEST(SoakRun, LoadsTheFirstLevelBehindTheLoadingScreenAndFadesItUp)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-soak-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run =
        RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH + " --dump-frames " +
                   folder.string() + " --pads " + DEMO_PAD_SCRIPT + " mode=CMode_Frontend soak");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zarvos Pit: the crates are falling"), std::string::npos) << "the level's echo";
    // The pit's fence post, an electrified prop with its actor's electricity nodes and no trigger planes, is no
    // matter for the log.
    EXPECT_EQ(run.output.find("No trigger planes"), std::string::npos) << run.output;

    std::vector<SPicture> frames(kFrames + 1);
    for (int i = kFirstPicture; i <= kFrames; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", i);
        ASSERT_TRUE(plReadPNG((folder / name).c_str(), &frames[i].width, &frames[i].height, &frames[i].rgba)) << name;
    }
    std::filesystem::remove_all(folder);
    const int height = frames[kFirstPicture].height;

    // The splash's first two legal pages, 600 by 150 overlay units from (-300,
    // 150) and (-300, -10) on 512 by 448 pixels (y' = 224 - 0.9333 y): rows
    // 84 to 224 and 233 to 373 hold their text, nothing is lit above or below.
    EXPECT_GT(frames[286].Count(84, 224, Lit), 1000);
    EXPECT_GT(frames[286].Count(233, 373, Lit), 1000);
    // The level list waits for the boot: none of it over the pages.
    const int width = frames[kFirstPicture].width;
    EXPECT_EQ(frames[286].Count(0, height, Green), 0) << "the list's headings";
    EXPECT_EQ(frames[286].Count(0, 84, Lit) + frames[286].Count(376, height, Lit), 0);
    EXPECT_EQ(frames[286].Count(0, height, Sand), 0) << "no level yet";
    // The card prompt, after the splash, alone on black before the pad
    // answers it: its line "No memory card in Slot A." across rows 184 to
    // 210, "Memory card check" above it, "Retry" and "Cancel" below (boxes
    // read from the picture); no list, no loading screen and no level.
    const int prompt[4][4] = {{76, 294, 184, 210}, {90, 256, 26, 52}, {190, 242, 316, 340}, {370, 434, 278, 302}};
    const SPicture& asking = frames[695];
    int promptLit = 0;
    for (const auto& box : prompt) {
        const int lit = asking.CountIn(box[0], box[1], box[2], box[3], Lit);
        EXPECT_GT(lit, 50) << "the card prompt";
        promptLit += lit;
    }
    EXPECT_EQ(asking.Count(0, height, Lit), promptLit) << "the prompt alone";
    // The loading screen: nothing lit but the middle row of dots and the muncher.
    int loading = -1;
    for (int i = 306; i <= kFrames && loading < 0; i++) {
        const SPicture& f = frames[i];
        if (f.Count(height / 2 - 20, height / 2 + 20, Yellow) > 300 && f.Count(0, height / 2 - 40, Lit) == 0)
            loading = i;
    }
    ASSERT_GE(loading, 0) << "no frame of the loading screen";
    // Then black, and the level fades up over a second to its sand floor.
    int black = -1;
    for (int i = loading; i <= kFrames && black < 0; i++)
        if (frames[i].Count(0, height, Lit) == 0)
            black = i;
    ASSERT_GE(black, 0);
    int shown = -1;
    for (int i = black; i <= kFrames && shown < 0; i++)
        if (frames[i].Count(0, height, Lit) > 0)
            shown = i;
    ASSERT_GE(shown, 0) << "the level never showed";
    ASSERT_LE(shown + 90, kFrames);
    EXPECT_LT(frames[shown + 15].Brightness(), frames[shown + 45].Brightness()) << "fading up";
    EXPECT_GT(frames[kFrames].Count(0, height, Sand), 20000) << "the first level's floor";
    // The crates have settled, three of them environment-mapped with the sky.
    EXPECT_GT(frames[kFrames].Count(0, height, Sky), 200) << "the environment-mapped crates";
    EXPECT_EQ(frames[shown].Count(0, height, Sky), 0) << "the crates are not yet in view as the level shows";
    // None of the prompt's texts over the level as it plays.
    for (const int i : {shown + 90, kFrames})
        for (const auto& box : prompt)
            EXPECT_EQ(frames[i].CountIn(box[0], box[1], box[2], box[3], White), 0) << "the prompt over frame " << i;
    // The marker popped up with the sixth crate, on the floor to the right of the hero's path, above his head.
    EXPECT_GT(frames[shown + 30].Count(215, 255, Marker), 60) << "the ground marker";
    ExpectStored(frames[shown + 30], "zarvos_falling.png");
    // As the level fades up: the scrolling panel left of the tunnel's mouth
    // (its stripes nowhere else), and the beacon's lamp by the far right pillar.
    const SPicture& falling = frames[shown + 30];
    const int stripes = falling.Count(0, height, Stripe);
    EXPECT_GT(stripes, 500) << "the panel";
    EXPECT_EQ(falling.Count(80, 150, Stripe), stripes)
        << "only in the panel's rows";
    EXPECT_GT(falling.Count(0, height / 3, Lamp), 0) << "the beacon's lamp";
    // The bolt crackles across the far side, in the rows above the floor's
    // far edge, from the far left pillar (its inner edge near x = 135) to the
    // far right one (near x = 430); nothing else there is so grey and bright
    // but a glint on the crystal. Its core flickers from frame to frame: over
    // the half second round the picture its brightest frame shows over 200
    // pixels of it, and its frames together reach from pillar to pillar.
    int brightest = 0;
    std::pair<int, int> bolt{512, -1};
    for (int i = shown + 15; i <= shown + 45; i++) {
        brightest = std::max(brightest, frames[i].Count(50, 130, Bolt));
        if (const std::pair<int, int> span = frames[i].Span(50, 130, Bolt); span.first >= 0)
            bolt = {std::min(bolt.first, span.first), std::max(bolt.second, span.second)};
    }
    EXPECT_GT(brightest, 200) << "the bolt";
    EXPECT_LT(bolt.first, 150);
    EXPECT_GT(bolt.second, 415);
    // Once the last crate rests the beacon plays, fades and is gone from the top third where it stood (the
    // hero's open mouth, lower down, has a few pixels of the lamp's colours).
    EXPECT_EQ(frames[kFrames].Count(0, height / 3, Lamp), 0) << "the beacon is gone";
    ExpectStored(frames[kFrames], "zarvos_back_on_the_floor.png");
    // The yellow hero in the lower half of the last frame, on the floor near
    // his camera past the coins he ran through, the settled crates beyond him
    // and the block in the near corner; with the laser grunt awake his camera
    // stands further back than it did before, and he is smaller.
    // His lower half takes the map's bottom rows, blue 60, and stays yellow;
    // his upper half takes its top rows; nothing else in the level looks so
    // but the hot middles of a few far dots by the Tunnel's mouth.
    const SPicture& last = frames[kFrames];
    EXPECT_GT(last.Count(height / 2, height, Yellow), 60) << "the hero";
    EXPECT_GT(last.Count(height / 2, height, Mapped), 150) << "the hero's environment map";
    EXPECT_LT(last.Count(0, height / 2, Mapped), 10);

    // His camera has swung east: beyond the Pit's east edge the puzzle yard
    // stands at rest, in the rows between the edge and the far pillars. Each
    // prop keeps its material's hue under the near-grey light: the discs'
    // blue (38, 102, 242) has blue over twice green and green over twice red
    // (two side by side, 250 apart); the switch's red button (217, 38, 26)
    // red over four times green and blue; the machine's green (51, 140, 77)
    // green over twice red and one and a half times blue; the door leaf's
    // brown (140, 89, 46) red about 1.6 times green and green about 1.9 times
    // blue. As the level shows, looking north, none of them is in view.
    // (The crumpet monster walking before them hides some of their pixels;
    // the spectral hunter's blue, below, passes for theirs.) The door, the
    // farthest of them, stands in the fog's first tenth: the floor at its
    // foot (150, 130, 110, which the sun and the ambient light past full
    // into its own colour) shows (146, 125, 108), a weight of 16 of the fog
    // (5 of red's 81 toward it, 5 of green's 70); its leaves are taken back
    // from under that weight.
    const int discs = last.CountIn(290, 370, 165, 195, DiscBlue);
    EXPECT_GT(discs, 150) << "the discs";
    EXPECT_EQ(last.CountIn(100, 200, 95, 185, DiscBlue) + discs, last.Count(0, height, DiscBlue))
        << "only on the yard's floor and in the hunter";
    EXPECT_GT(last.CountIn(360, 420, 190, 215, ButtonRed), 150) << "the switch's button";
    EXPECT_GT(last.CountIn(280, 325, 130, 175, MachineGreen), 300) << "the machine";
    const uint8_t* foot = &last.rgba[(size_t(166) * size_t(width) + 270) * 4];
    const int floor[3] = {151, 130, 109}, fog[3] = {70, 60, 80};
    for (int channel = 0; channel < 3; channel++)
        EXPECT_NEAR(foot[channel], (floor[channel] * (256 - 16) + fog[channel] * 16) / 256, 1) << channel;
    EXPECT_GT(last.CountIn(250, 275, 110, 160, ThroughFog(LeafBrown, 16)), 200) << "the door's leaves";
    EXPECT_EQ(frames[shown + 30].Count(0, height, DiscBlue), 0);
    EXPECT_EQ(frames[shown + 30].CountIn(360, 420, 190, 215, ButtonRed), 0);

    // The Pit's enemies in play, east of the crates before the yard: the
    // defender standing on the near right pillar's top (the top right of the
    // picture, and nothing else there in its shade), the crumpet monster on
    // its path below it and the top with its green beam left of the crumpet.
    // (A stray pixel or a few elsewhere, in the bolts' glow, may share the defender's shade.)
    const int defender = last.Count(0, height, DefenderShade);
    EXPECT_GT(defender, 300) << "the defender";
    EXPECT_GE(last.CountIn(410, 445, 70, 100, DefenderShade), defender - 6) << "only on the pillar's top";
    EXPECT_GT(last.CountIn(285, 345, 165, 230, CrumpetBrown), 600) << "the crumpet monster";
    EXPECT_GT(last.CountIn(270, 320, 140, 245, TopGreen), 80) << "the spinning top";
    // On the left the spectral hunter walks its path (x 460 to 540 at z
    // 520), which crosses the line from his camera, behind him at the near
    // side, to the far right pillar's west face (660, 700): it stands before
    // the pillar's foot and hides the wall bug there. Its particle body is
    // deep blue added over the dark sky and the pillar, and nothing else in
    // the level is so blue.
    const int hunter = last.Count(0, height, HunterBlue);
    EXPECT_GT(hunter, 800) << "the spectral hunter";
    EXPECT_EQ(last.CountIn(100, 200, 95, 185, HunterBlue), hunter) << "only before the pillar's foot";
    EXPECT_EQ(last.CountIn(130, 160, 150, 180, WallBugShade), 0) << "the wall bug behind it";
    EXPECT_EQ(frames[shown + 30].Count(0, height, HunterBlue), 0) << "looking north, it waits in its spawner";
    EXPECT_LT(frames[shown + 30].Count(0, height, DefenderShade), 5) << "looking north, the defender is behind him";
    // Beside the crates the scrutter nest at (290, 20, 20), 60 across and 40
    // high, left of the middle below the blue crate: its top and nothing else
    // in its colour.
    const int nest = last.Count(0, height, NestTop);
    EXPECT_GT(nest, 50) << "the scrutter nest";
    EXPECT_EQ(last.CountIn(160, 200, 200, 222, NestTop), nest) << "only on the nest's top";
    // Lower right, beyond the Pit's near edge on the south yard, the laser
    // grunt woken by the hero's wait by the first coin, at the picture's
    // right edge with most of it beyond: its faces turned from the sun (a few
    // stray pixels elsewhere share their grey), and none as the level shows.
    const int grunt = last.CountIn(484, 512, 325, 400, GruntShade);
    EXPECT_GT(grunt, 800) << "the laser grunt";
    EXPECT_LE(last.Count(0, height, GruntShade) - grunt, 6);
    EXPECT_LE(frames[shown + 30].Count(0, height, GruntShade), 5);
}

}   // namespace
