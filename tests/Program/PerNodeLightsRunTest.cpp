// Zarvos Pit on the demo's road with the lights picked per node
// ("managelights=2"): each frame the render step fills the world's default
// rig with the lights nearest the camera, and a prop without a rig of its own
// draws with that rig. The level's own rig, its one light (the sun), is the
// default only while the level lights as a whole (the default setting).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrame = 2282;   // the hero on the step beside the near left pillar, the crates beyond him

// The near left pillar's face turned from the sun: under the level's rig the ambient alone lights it (61, 52, 57);
// the rig filled for the camera, the lamp over the Pit (160, 170, 255) among its lights, lights it past 140 in
// every channel.
TEST(PerNodeLightsRun, ThePropsWithoutARigOfTheirOwnTakeTheRigFilledForTheCamera)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-pernodelights-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "card");
    for (const bool perNode : {false, true}) {
        SCOPED_TRACE(perNode ? "lights picked per node" : "the level's rig");
        const ProgramRun run = RunProgram("--frames " + std::to_string(kFrame + 1) + " --disc " + DEMO_DISC_PATH +
                                          " --dump-frames " + folder.string() + " --card-slot 0:" +
                                          (folder / "card").string() + " --pads " + DEMO_ROAD_PAD_SCRIPT +
                                          DrawOnly({FrameRange(kFrame)}) + (perNode ? " managelights=2" : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> frame = ReadDumpedFrame(folder, kFrame);
        const int lit = FramePixels(frame, 125, 140, 240, 260, [](int r, int g, int b) {
            return r >= 140 && g >= 140 && b >= 140;
        });
        const int ambient = FramePixels(frame, 125, 140, 240, 260, [](int r, int g, int b) {
            return r <= 70 && g <= 70 && b <= 70;
        });
        if (perNode) {
            EXPECT_EQ(lit, 15 * 20) << "the face lit by the camera's rig";
        } else {
            EXPECT_EQ(ambient, 15 * 20) << "the face in the ambient alone";
        }
    }
    std::filesystem::remove_all(folder);
}

}   // namespace
