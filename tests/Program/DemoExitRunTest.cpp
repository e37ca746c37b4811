// The demo's exit road as the program plays it: data/demo-exit.pads (the
// demo road's script as far as the Tunnel's far end, then on north) on an
// empty card folder, 5,400 frames. As the hero passes the Tunnel's mouth the
// hint shows in the HUD's subtitle item for 3 s; at the far end the screen
// fades to black over half a second and stays black while the level ends.
// It ends cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 5400;
constexpr int kDemoStops = 3791;    // the demo road's stop at the Tunnel's far end
constexpr int kHintFrame = 3416;    // he crossed the mouth at about 3391
constexpr int kFadedFrame = 3616;   // he reached the end at about 3481

bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

TEST(DemoExitRun, TheTunnelsMouthHintsAndItsEndFadesTheLevelOut)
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
                                      " --pads " + pads);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // The hint's white text in the subtitle item, in the lower right quarter.
    const std::vector<uint8_t> hint = ReadDumpedFrame(folder, kHintFrame);
    int text = 0;
    for (int y = 380; y < 440; y++)
        for (int x = 250; x < 512; x++)
            text += White(&hint[(size_t(y) * 512 + size_t(x)) * 4]);
    EXPECT_GT(text, 400);
    // Faded out: black, HUD and all.
    const std::vector<uint8_t> faded = ReadDumpedFrame(folder, kFadedFrame);
    uint8_t brightest = 0;
    for (size_t i = 0; i < faded.size(); i++)
        if (i % 4 != 3)
            brightest = std::max(brightest, faded[i]);
    EXPECT_EQ(brightest, 0);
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
