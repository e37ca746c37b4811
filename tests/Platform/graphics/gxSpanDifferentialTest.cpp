// The rasteriser's vector spans against the plain pixel-at-a-time pipeline:
// random triangles under random states, drawn both ways over the same EFB
// and compared pixel by pixel, on every vector unit this machine has, on one
// thread and in bands.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include "gxRandomScene.h"
#include "gxReferenceSpan.h"

namespace {

using gxTest::FirstDifference;
using gxTest::Result;
using gxTest::Scene;

class GXSpanDifferential : public ::testing::Test {
protected:
    void TearDown() override
    {
        hwy::SetSupportedTargetsForTest(0);
        plGXSetRasterThreads(1);
        plGXReset();
    }
};

// The scenes in groups, so that each group is a test of its own that runs
// alongside the others and within the time limit of the sanitizer build.
constexpr uint32_t kScenesPerGroup = 50;
constexpr uint32_t kSceneGroups = 6;

class GXSpanDifferentialScenes : public GXSpanDifferential, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(GXSpanDifferentialScenes, EveryVectorUnitDrawsThePixelsOfTheReference)
{
    const uint32_t first = 1 + GetParam() * kScenesPerGroup;
    for (uint32_t seed = first; seed < first + kScenesPerGroup; ++seed) {
        Scene scene(seed, 96, 64);
        const Result reference = scene.Draw(gxReferenceShadeSpan);
        for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
            hwy::SetSupportedTargetsForTest(target);
            const Result fast = scene.Draw(nullptr);
            ASSERT_TRUE(fast == reference) << "scene " << seed << " on " << hwy::TargetName(target) << ": "
                                           << FirstDifference(fast, reference);
        }
        hwy::SetSupportedTargetsForTest(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, GXSpanDifferentialScenes, ::testing::Range(0u, kSceneGroups));

TEST_F(GXSpanDifferential, BandsOnSeveralThreadsDrawTheSamePixels)
{
    // Large triangles, and draws with more triangles than are queued at once,
    // so that the draws are split into bands.
    uint64_t banded = 0;
    for (uint32_t seed = 1000; seed < 1030; ++seed) {
        Scene scene(seed, 320, 240, seed % 3 == 0);
        plGXSetRasterThreads(1);
        const Result one = scene.Draw(nullptr);
        EXPECT_EQ(one.banded, 0u);
        for (int threads : {2, 3, 4}) {
            plGXSetRasterThreads(threads);
            const Result split = scene.Draw(nullptr);
            ASSERT_TRUE(split == one) << "scene " << seed << " on " << threads
                                      << " threads: " << FirstDifference(split, one);
            banded += split.banded;
        }
    }
    EXPECT_GT(banded, 60u);
}

}   // namespace
