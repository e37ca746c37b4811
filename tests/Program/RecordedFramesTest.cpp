// Frames of the soak run recorded with --record-draws and drawn again in this
// process: a frame of the splash's legal pages and one of Zarvos Pit leave the EFB
// the program's frame left, and the EFB the plain pixel-at-a-time pipeline
// of the graphics tests leaves, whether their single stages are worked out by
// their own span functions or by the general colour stages, on every vector
// unit this machine has.
#include <gtest/gtest.h>

#include <hwy/targets.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Src/graphics/gxPipeline.h"
#include "Platform/Src/graphics/gxRecord.h"
#include "ProgramRun.h"
// The reference pipeline of the graphics tests, built into this program too.
#include "Platform/graphics/gxReferenceSpan.cpp"
#include "TestPaths.h"

namespace {

struct RecordedFrames : testing::Test {
    void TearDown() override
    {
        hwy::SetSupportedTargetsForTest(0);
        gxSetSingleStages(true);
        gxSetSpanOverride(nullptr);
        plGXReset();
        std::filesystem::remove_all(folder);
    }

    // The EFB after drawing the recording again over its start.
    static std::vector<uint32_t> Replayed(const gxRecording& recording)
    {
        plGXReset();
        gxReplayStart(recording);
        gxReplay(recording);
        const gxState& s = gxGet();
        std::vector<uint32_t> efb = s.efbColour;
        efb.insert(efb.end(), s.efbDepth.begin(), s.efbDepth.end());
        return efb;
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-recorded-" + std::to_string(getpid()));
};

TEST_F(RecordedFrames, DrawAgainToTheFrameByEveryWayOfWorkingOutTheColour)
{
    std::filesystem::create_directories(folder);
    const std::string splash = (folder / "splash.rec").string(), level = (folder / "level.rec").string();
    // The soak's pad script answers the boot's card prompt, as a player does.
    const ProgramRun run = RunProgram("--frames 1241 --disc " + std::string(DEMO_DISC_PATH) + " --pads " + DEMO_PAD_SCRIPT +
                                      " --record-draws 286:" + splash + " --record-draws 1240:" + level +
                                      DrawOnly({286, 1240}) + " mode=CMode_Frontend soak");
    ASSERT_EQ(run.status, 0) << run.output;
    // At least the two legal pages; the level's many.
    for (const auto& [path, draws] : {std::pair{splash, size_t(2)}, std::pair{level, size_t(5)}}) {
        gxRecording recording;
        std::string error;
        ASSERT_TRUE(gxLoadRecording(path, recording, error)) << error;
        EXPECT_GE(recording.draws.size(), draws) << path;

        const std::vector<uint32_t> drawn = Replayed(recording);
        EXPECT_EQ(gxEFBChecksum(gxGet()), recording.endChecksum) << path << ": the frame as the program drew it";
        EXPECT_GT(plGXGetCounters().singleStagePixels, plGXGetCounters().pixelsTested / 2) << path;
        gxSetSpanOverride(gxReferenceShadeSpan);
        EXPECT_TRUE(Replayed(recording) == drawn) << path << ": the pixel-at-a-time pipeline";
        gxSetSpanOverride(nullptr);

        gxSetSingleStages(false);
        EXPECT_TRUE(Replayed(recording) == drawn) << path << ": through the general colour stages";
        EXPECT_EQ(plGXGetCounters().singleStagePixels, 0u);
        gxSetSingleStages(true);

        for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            EXPECT_TRUE(Replayed(recording) == drawn) << path << " on " << hwy::TargetName(target);
        }
        hwy::SetSupportedTargetsForTest(0);
    }
}

}   // namespace
