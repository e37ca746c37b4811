// The rasteriser's vector spans against the plain pixel-at-a-time pipeline:
// random triangles under random states, drawn both ways over the same EFB
// and compared pixel by pixel, on every vector unit this machine has, on one
// thread and in bands.
#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <memory>

#include "Platform/Src/graphics/gxPipeline.h"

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

// The scene drawn on every vector unit gives the reference's pixels.
void ExpectEveryVectorUnitDrawsTheReference(Scene& scene, uint32_t seed)
{
    const Result reference = scene.Draw(gxReferenceShadeSpan);
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        const Result fast = scene.Draw(nullptr);
        ASSERT_TRUE(fast == reference) << "scene " << seed << " on " << hwy::TargetName(target) << ": "
                                       << FirstDifference(fast, reference);
    }
    hwy::SetSupportedTargetsForTest(0);
}

TEST_P(GXSpanDifferentialScenes, EveryVectorUnitDrawsThePixelsOfTheReference)
{
    const uint32_t first = 1 + GetParam() * kScenesPerGroup;
    for (uint32_t seed = first; seed < first + kScenesPerGroup && !HasFatalFailure(); ++seed) {
        Scene scene(seed, 96, 64);
        ExpectEveryVectorUnitDrawsTheReference(scene, seed);
    }
}

// Magnified textures, whose texels the spans read from the few rows of the
// level a vector of pixels covers (clamped, wrapped and mirrored at the
// edges, to the level's last texel), and minified ones between them.
TEST_F(GXSpanDifferential, MagnifiedTexturesDrawThePixelsOfTheReference)
{
    for (uint32_t seed = 3000; seed < 3000 + kScenesPerGroup && !HasFatalFailure(); ++seed) {
        Scene scene(seed, 96, 64, false, true);
        ExpectEveryVectorUnitDrawsTheReference(scene, seed);
    }
}

// Effects' layers over glows whose alpha is 0 around a shape, often faint:
// the batches of pixels whose texels' alphas are all too low to show keep
// the EFB's colours without reading them, which must leave every pixel as
// the reference does beside the texels that are seen, a single one among
// them. A quarter of the scenes are not magnified: their coordinates now and
// then lie far past the sampler's limit, where a layer's vectors must clamp
// them as every span does.
TEST_F(GXSpanDifferential, LayersOverTexelsTooFaintToShowDrawThePixelsOfTheReference)
{
    int clear = 0;
    auto pipeline = std::make_unique<gxPipeline>();
    for (uint32_t seed = 4000; seed < 4000 + 2 * kScenesPerGroup && !HasFatalFailure(); ++seed) {
        Scene scene(seed, 96, 64, false, seed % 4 != 0, true);
        ExpectEveryVectorUnitDrawsTheReference(scene, seed);
        gxBuildPipeline(gxGet(), *pipeline);
        clear += pipeline->layerClear;
    }
    EXPECT_GE(clear, 20) << "layers whose batches may read no texel";
}

INSTANTIATE_TEST_SUITE_P(Groups, GXSpanDifferentialScenes, ::testing::Range(0u, kSceneGroups));

TEST_F(GXSpanDifferential, BandsOnSeveralThreadsDrawTheSamePixels)
{
    // Large triangles, and draws with more triangles than are queued at once,
    // so that most scenes are drawn in bands, some in two goes.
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
    EXPECT_GT(banded, 45u);
}

// A frame of draws under the states of several scenes, each loading other
// textures into the same maps, the EFB peeked at and a part of it copied out
// and cleared between some of them: with threads the triangles wait in the
// queue across draws until a read, yet every pixel, peek and copied texel
// is the one thread's.
TEST_F(GXSpanDifferential, AFrameQueuedAcrossDrawsAndReadsDrawsAsOneThreadDoes)
{
    std::vector<Scene> scenes;
    for (uint32_t seed = 2000; seed < 2008; ++seed)
        scenes.emplace_back(seed, 320, 240);
    struct Frame {
        Result drawn;
        std::vector<uint32_t> read;   // peeks and the copy's bytes
    };
    const auto frame = [&](int threads) {
        plGXSetRasterThreads(threads);
        plGXReset();
        Frame f;
        for (size_t i = 0; i < scenes.size(); ++i) {
            scenes[i].DrawOver();
            // Colours at scene 1, depths at scene 4, each the first read since the draws.
            if (i == 1 || i == 4) {
                for (uint16_t y = 10; y < 240; y += 40)
                    for (uint16_t x = 10; x < 320; x += 40) {
                        uint32_t value = 0;
                        i == 1 ? GXPeekARGB(x, y, &value) : GXPeekZ(x, y, &value);
                        f.read.push_back(value);
                    }
            }
            if (i == 2) {
                std::vector<uint8_t> copy(GXGetTexBufferSize(64, 32, GX_TF_RGBA8, false, 0));
                GXSetTexCopySrc(100, 80, 64, 32);
                GXSetTexCopyDst(64, 32, GX_TF_RGBA8);
                GXCopyTex(copy.data(), true);
                f.read.insert(f.read.end(), copy.begin(), copy.end());
            }
        }
        const plGXCounters& c = plGXGetCounters();
        const gxState& s = gxGet();
        f.drawn = {s.efbColour, s.efbDepth, c.triangles, c.pixelsTested, c.pixelsWritten, c.bandedDraws};
        return f;
    };
    const Frame one = frame(1);
    EXPECT_EQ(one.drawn.banded, 0u);
    for (int threads : {2, 4}) {
        const Frame split = frame(threads);
        EXPECT_TRUE(split.drawn == one.drawn) << threads << " threads: " << FirstDifference(split.drawn, one.drawn);
        EXPECT_EQ(split.read, one.read) << threads << " threads";
        EXPECT_GE(split.drawn.banded, 3u) << "drawn in bands at each read and at the end";
    }
}

}   // namespace
