// The hint camera keeps the hero in the picture, neither inside him nor
// behind a wall, over stretches of the roads where it closes in on him or he
// walks at it: in Zarvos Pit after level select, standing still while the
// camera's idle drift brings it down to 300 behind him; after the new game
// of the sound road, walking towards the camera for eight seconds and
// letting go; and on the demo road, charging a rev roll with the camera on
// his far side, from where it swings round behind him. At every frame of
// each stretch some of his pixels show and they fill no more than a fifth of
// the picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The hero's skin, lit or in shade (255, 255, 65 on his sprout's lit side
// to 254, 236, 148 where his environment map adds its pale top rows): red
// and green high, blue well under red. The Pit's sand (151, 130, 109) and
// its grey stone fall outside.
bool HeroSkin(int r, int g, int b) { return r >= 200 && g >= 190 && b <= 175 && r - b >= 70; }

// His skin's pale lit rows alone (blue 140 or more): the lamp's glow on the
// box by the demo road's charge and the HUD's yellow icons stay under it.
bool HeroPaleSkin(int r, int g, int b) { return HeroSkin(r, g, b) && b >= 140; }

constexpr int kPicture = 512 * 448;

struct SStretch {
    const char* name;
    int frames;      // the run's length in retraces
    int from, to;    // the dumped frames checked, both included
    bool (*shows)(int r, int g, int b) = HeroSkin;   // his pixels that must show
    int least = 150;                                  // at least this many of them
};

// The sound road's boot and new game, then the stick held towards the camera
// from retrace 1700 to 2180 and let go.
std::string WalkTowardsTheCamera()
{
    std::ifstream road(DEMO_SOUND_PAD_SCRIPT);
    std::string line, pads;
    while (std::getline(road, line)) {
        std::istringstream words(line);
        int frame = 0;
        if (line.empty() || line[0] == '#' || !(words >> frame) || frame < 1700)
            pads += line + "\n";
    }
    return pads + "1700 0 stick=0,-127\n2180 0 stick=0,0\n";
}

void ExpectHeroInView(const SStretch& stretch, const std::string& pads)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("heroinview-" + std::string(stretch.name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "card");
    const std::filesystem::path script = folder / "road.pads";
    std::ofstream(script) << pads;
    const ProgramRun run = RunProgram("--frames " + std::to_string(stretch.frames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" +
                                      (folder / "card").string() + " --pads " + script.string() +
                                      DrawOnly({{stretch.from, stretch.to}}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    for (int frame = stretch.from; frame <= stretch.to; frame++) {
        const std::vector<uint8_t> rgba = ReadDumpedFrame(folder, frame);
        const int hero = FramePixels(rgba, 0, 512, 0, 448, HeroSkin);
        EXPECT_GE(FramePixels(rgba, 0, 512, 0, 448, stretch.shows), stretch.least)
            << stretch.name << " frame " << frame << ": the hero out of the picture";
        EXPECT_LE(hero, kPicture / 5) << stretch.name << " frame " << frame << ": the camera inside the hero";
        if (testing::Test::HasFailure())
            break;
    }
    std::filesystem::remove_all(folder);
}

TEST(HeroInViewRun, StandingStillAfterLevelSelectWhileTheCameraClosesIn)
{
    // Zarvos Pit faded up, the hero standing at his start; the camera drifts
    // down and in from frame 3467 to 3527, where he covers about 100 by 180
    // pixels, and holds there to the run's last frame.
    std::ifstream road(LEVELSELECT_PAD_SCRIPT);
    std::stringstream pads;
    pads << road.rdbuf();
    ExpectHeroInView({"levelselect", 3642, 3227, 3641}, pads.str());
}

TEST(HeroInViewRun, WalkingTowardsTheCameraAndLettingGo)
{
    // From his first steps towards the camera to nine seconds after the stick
    // is let go, past the yard's ghost platform and its walls.
    ExpectHeroInView({"walk", 3028, 1727, 3027}, WalkTowardsTheCamera());
}

TEST(HeroInViewRun, ChargingARevRollWithTheCameraOnHisFarSide)
{
    // "X" held from retrace 2839 charges the roll until it rolls at 2871; the
    // camera, some 150 degrees round from behind him, swings round to behind
    // him. Seen whole at about 250, his pale lit skin shows some 900 pixels;
    // with the camera over him or in his head only his sprout and crown show,
    // under 500.
    std::ifstream road(DEMO_ROAD_PAD_SCRIPT);
    std::stringstream pads;
    pads << road.rdbuf();
    ExpectHeroInView({"revcharge", 2872, 2839, 2870, HeroPaleSkin, 500}, pads.str());
}

}   // namespace
