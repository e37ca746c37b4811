// The lightning sky: flicker patterns worked by hand from their strokes,
// flashes spawned into the last free slot every 0.21 s and waiting while
// every slot is busy, patterns of no and of one frame, the sums and the wash
// capped at 768, nothing drawn before the first update, and the shared
// patterns and buffers outliving any one of two skies.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CLightningSkyEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bVertexBuffer.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

constexpr float kSixtieth = 0.016666668f;

struct LightningSky : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CLightningSkyEffect", NodeFactory_CLightningSkyEffect);
        CLightningSkyEffect::GlobalInit();
        bHoldRand = 77;
    }
    CLightningSkyEffect* Sky(const WsValues& values = {})
    {
        return LoadNodes<CLightningSkyEffect>(
            {Record("Sky", "CLightningSkyEffect", "LightningSkyEffect", values)});
    }
};

TEST(LightningSkyPatterns, StrokesWorkedByHand)
{
    SFlickerPattern pattern;
    // No strokes, or strokes of no height: dark, length 0.
    LightningSkyEffect_PatternFromStrokes(nullptr, 0, &pattern);
    EXPECT_EQ(pattern.length, 0);
    const SFlickerStroke flat[2] = {{0.3f, 0.0f}, {0.6f, 0.0f}};
    LightningSkyEffect_PatternFromStrokes(flat, 2, &pattern);
    EXPECT_EQ(pattern.length, 0);

    // One full stroke starting on frame 30: frame 29 rises to 1 - (1/60) / 0.025
    // = 1/3 (level 85), frame 30 is exactly 1.0 (255), frame 31 decays to
    // (1 - 2/60)^2 (239); frame 58 is the last lit: (1 - 56/60)^2 x 256 = 1.1.
    const SFlickerStroke full = {30.0f * kSixtieth, 1.0f};
    LightningSkyEffect_PatternFromStrokes(&full, 1, &pattern);
    EXPECT_EQ(pattern.levels[0], 85);
    EXPECT_EQ(pattern.levels[1], 255);
    EXPECT_EQ(pattern.levels[2], 239);
    EXPECT_EQ(pattern.length, 30);
    EXPECT_EQ(pattern.levels[29], 1);

    // Two strokes on one frame sum above 1: clamped to 255.
    const SFlickerStroke twice[2] = {full, full};
    LightningSkyEffect_PatternFromStrokes(twice, 2, &pattern);
    EXPECT_EQ(pattern.levels[2], 255);

    // A late tall stroke runs to frame 79, one past the buffer: that frame
    // is dropped. It lights frames 49 (0.99 - 0.5 / 1.5 = 0.657, level 168) to 77.
    const SFlickerStroke late = {0.825f, 0.99f};
    LightningSkyEffect_PatternFromStrokes(&late, 1, &pattern);
    EXPECT_NEAR(pattern.levels[0], 168, 1);
    EXPECT_EQ(pattern.length, 29);
    EXPECT_EQ(pattern.levels[29], 0);
}

TEST_F(LightningSky, FlashesSpawnIntoTheLastFreeSlotAndWaitWhileEveryOneIsBusy)
{
    CLightningSkyEffect* sky = Sky({{"fBolts", 2}, {"fFirstCountdown", 0.1}});
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->fEffectFlags & FEFFECT_LINGER, FEFFECT_LINGER);
    EXPECT_EQ(CLightningSkyEffect::ms_pSoleInstance, sky);
    ASSERT_NE(CLightningSkyEffect::s_pFlickerPatterns, nullptr);
    ASSERT_EQ(sky->m_flashCount, 2);
    EXPECT_EQ(sky->m_spawnTimer, 0.1f);
    EXPECT_EQ(sky->m_updated, 0);
    // Long patterns, so that the flashes stay.
    for (int p = 0; p < LIGHTNINGSKY_PATTERNS; p++)
        CLightningSkyEffect::s_pFlickerPatterns[p].length = 60;
    CFSystem::deltaTSeconds = 0.15f;
    sky->Update();   // 0.1 - 0.15: below 0
    EXPECT_EQ(sky->m_updated, 1);
    EXPECT_EQ(sky->m_pFlashes[0].done, 1);
    EXPECT_EQ(sky->m_pFlashes[1].done, 1);
    sky->Update();   // spawns into the last slot
    EXPECT_EQ(sky->m_pFlashes[1].done, 0);
    EXPECT_EQ(sky->m_pFlashes[0].done, 1);
    EXPECT_NEAR(sky->m_spawnTimer, 0.21f - 0.15f, 1e-6f);
    // The direction is a unit vector between the polar limits.
    const float* dir = sky->m_pFlashes[1].direction;
    EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0f, 1e-5f);
    EXPECT_GE(dir[1], std::cos(89.99999f * 0.017453292f) - 1e-5f);
    EXPECT_LE(dir[1], std::cos(12.85714f * 0.017453292f) + 1e-5f);
    sky->Update();
    sky->Update();   // the first slot
    EXPECT_EQ(sky->m_pFlashes[0].done, 0);
    EXPECT_EQ(sky->m_pFlashes[1].frame, 2);
    // Both busy: a due spawn only resets the timer.
    const auto before = sky->m_pFlashes[1];
    sky->Update();
    sky->Update();
    EXPECT_EQ(sky->m_pFlashes[1].frame, before.frame + 2);
    EXPECT_EQ(sky->m_pFlashes[1].direction[0], before.direction[0]);
    EXPECT_NEAR(sky->m_spawnTimer, 0.21f - 0.15f, 1e-6f);
}

TEST_F(LightningSky, PatternsOfNoFrameFinishAtOnceAndOfOneFrameKeepTheFirstShape)
{
    CLightningSkyEffect* sky = Sky({{"fBolts", 1}, {"fFirstCountdown", -1.0}});
    ASSERT_NE(sky, nullptr);
    for (int p = 0; p < LIGHTNINGSKY_PATTERNS; p++)
        CLightningSkyEffect::s_pFlickerPatterns[p] = SFlickerPattern{};
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    sky->Update();
    ASSERT_EQ(sky->m_pFlashes[0].done, 0);
    sky->Update();
    EXPECT_EQ(sky->m_pFlashes[0].done, 1) << "a dark pattern finishes after one frame";

    // One frame: drawn with the first key shape, no division by length - 1.
    for (int p = 0; p < LIGHTNINGSKY_PATTERNS; p++) {
        CLightningSkyEffect::s_pFlickerPatterns[p].length = 1;
        CLightningSkyEffect::s_pFlickerPatterns[p].levels[0] = 200;
    }
    sky->m_spawnTimer = -1.0f;
    sky->Update();
    CLightningSkyEffect::SFlash& flash = sky->m_pFlashes[0];
    ASSERT_EQ(flash.done, 0);
    flash.visible = 1;
    flash.centre = 1;
    Scribble();
    sky->Render_Background(nullptr);
    ASSERT_EQ(Written3D(), 4);
    const std::vector<_TBPrimVertex> quad = Vertices3D(4);
    for (int c = 0; c < 4; c++) {
        for (int axis = 0; axis < 3; axis++)
            EXPECT_EQ(quad[c].position[axis], flash.shapes[0][c][axis]) << c;
        EXPECT_EQ(quad[c].colour[0], 200);
        EXPECT_EQ(quad[c].colour[3], 127);
    }
    EXPECT_EQ(quad[3].u, 1.0f);
    EXPECT_EQ(quad[2].v, 1.0f);
    EXPECT_EQ(sky->m_centreSum, 200);
    // The foreground's wash takes the flash colour (18, 0, 118) at 200 / 768:
    // 18 x 17066 >> 16 = 4, 118 x 17066 >> 16 = 30, alpha 127.
    sky->Render_Foreground(nullptr);
    _TBVertexBuffer* wash = CLightningSkyEffect::s_pFullScreenVertexBuffers[0];
    ASSERT_NE(wash, nullptr);
    auto* v = static_cast<_TBPrimVertex*>(bdVertexBufferLock(wash, 0));
    EXPECT_EQ(v[0].colour[0], 4);
    EXPECT_EQ(v[0].colour[1], 0);
    EXPECT_EQ(v[0].colour[2], 30);
    EXPECT_EQ(v[3].colour[3], 127);
    bdVertexBufferUnlock(wash);
}

TEST_F(LightningSky, NothingIsDrawnBeforeTheFirstUpdateAndTheWashIsCappedAt768)
{
    CLightningSkyEffect* sky = Sky();
    ASSERT_NE(sky, nullptr);
    sky->m_centreSum = -1;
    Scribble();
    sky->Render_Background(nullptr);
    sky->Render_Foreground(nullptr);
    EXPECT_EQ(sky->m_centreSum, -1);
    EXPECT_EQ(Written3D(), 0);
    // The first update fills the full-screen strips: x from -W in steps of 64.
    sky->Update();
    EXPECT_EQ(CLightningSkyEffect::s_initFullScreenVertexBuffers, 0);
    _TBVertexBuffer* strip = CLightningSkyEffect::s_pFullScreenVertexBuffers[0];
    ASSERT_NE(strip, nullptr);
    auto* v = static_cast<_TBPrimVertex*>(bdVertexBufferLock(strip, 0));
    const int w = bDisplayInfo.width;
    EXPECT_EQ(v[0].position[0], float(-w));
    EXPECT_EQ(v[1].position[0], float(-w));
    EXPECT_EQ(v[2].position[0], float(-w + 64));
    EXPECT_EQ(v[0].position[1], -v[1].position[1]);
    EXPECT_EQ(v[1].position[2], 1.0f);
    bdVertexBufferUnlock(strip);
    sky->Render_Background(nullptr);
    EXPECT_EQ(sky->m_centreSum, 0);

    // Sums: 384 is half the flash colour, 768 and above all of it.
    const struct {
        int sum;
        int channel;
        int expected;
    } cases[] = {{384, 118, 59}, {768, 118, 118}, {5000, 118, 118}, {768, 255, 255}, {1, 255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CLightningSkyEffect::WashChannel(uint8_t(c.channel), c.sum), c.expected) << c.sum;
}

TEST_F(LightningSky, TwoSkiesShareTheirPatternsUntilTheLastGoesInEitherOrder)
{
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        CLightningSkyEffect* first = Sky();
        ASSERT_NE(first, nullptr);
        SFlickerPattern* patterns = CLightningSkyEffect::s_pFlickerPatterns;
        ASSERT_NE(patterns, nullptr);
        ASSERT_NE(CLightningSkyEffect::s_pFullScreenVertexBuffers[0], nullptr);
        auto* second = new ("File", 0, BALLOC_GAME) CLightningSkyEffect;
        EXPECT_EQ(CLightningSkyEffect::ms_pSoleInstance, second);
        if (order == 0) {
            delete second;
            EXPECT_EQ(CLightningSkyEffect::ms_pSoleInstance, nullptr);
            EXPECT_EQ(CLightningSkyEffect::s_pFlickerPatterns, patterns) << "the first sky still uses them";
            level->Free();
        } else {
            level->Free();
            EXPECT_EQ(CLightningSkyEffect::ms_pSoleInstance, second) << "only the instance it names clears it";
            EXPECT_EQ(CLightningSkyEffect::s_pFlickerPatterns, patterns);
            delete second;
            EXPECT_EQ(CLightningSkyEffect::ms_pSoleInstance, nullptr);
        }
        EXPECT_EQ(CLightningSkyEffect::s_pFlickerPatterns, nullptr);
        EXPECT_EQ(CLightningSkyEffect::s_pFullScreenVertexBuffers[0], nullptr);
    }
}

}   // namespace
