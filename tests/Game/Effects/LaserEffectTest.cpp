// The laser beam: the core's frame pick, growth, scrolling, the tenth of a
// second's stop, the update skipped after an effect deleted itself, the
// beam's strip, the passes' mappings and the ground glow worked by hand, the
// zero values, and copies started and stopped through the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Effects/CLaserEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

const float kLaserAt[4] = {-100.0f, 0.0f, 1000.0f, 1.0f};
// A quarter turn about y: the beam runs along +x.
const float kLaserAlongX[4] = {0.0f, 0.70710677f, 0.0f, 0.70710677f};

struct LaserBeam : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CLaserEffect", NodeFactory_CLaserEffect);
        CLaserEffect::GlobalInit();
    }
    CLaserEffect* Laser(const WsValues& values = {})
    {
        CLaserEffect* laser =
            LoadNodes<CLaserEffect>({Record("Laser", "CLaserEffect", "LaserEffect", values, kLaserAt)});
        if (laser)
            for (CFTransform* transform : {laser->fTransform, laser->fNextTransform})
                std::copy(kLaserAlongX, kLaserAlongX + 4, transform->fOrientation);
        return laser;
    }
    static void Advance(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
};

TEST_F(LaserBeam, TheCorePicksOneOfItsFrames)
{
    const struct {
        int frames;
        double wobble;
        uint32_t seed;
    } cases[] = {{4, 0.0, 11u}, {3, 0.0, 12345u}, {0, 0.0, 7u}, {-2, 0.0, 7u}, {4, 0.5, 11u}};
    std::vector<WsNodeRecord> records;
    for (const auto& c : cases)
        records.push_back(Record("Laser" + std::to_string(records.size()), "CLaserEffect", "LaserEffect",
                                 {{"fFrames", c.frames}, {"fWobble", c.wobble}}, kLaserAt));
    LoadLevel(records);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        auto* laser = dynamic_cast<CLaserEffect*>(Find("Laser" + std::to_string(&c - cases)));
        ASSERT_NE(laser, nullptr);
        bHoldRand = c.seed;
        laser->ReceiveZizidedoUpdate();
        float low = 0.0f, high = 1.0f;
        if (c.wobble == 0.0) {
            // Below one frame counts as one.
            const int frames = std::max(1, c.frames);
            bHoldRand = c.seed;
            const int k = bmRand() % frames;
            low = float(k) / float(frames);
            high = float(k + 1) / float(frames);
        }
        EXPECT_EQ(laser->m_vRange[0], low);
        EXPECT_EQ(laser->m_vRange[1], high);
    }
}

TEST_F(LaserBeam, GrowsScrollsAndFadesForATenthOfASecondWhenStopped)
{
    CLaserEffect* laser = Laser({{"fGrowSpeed", 1000.0}, {"fMaxLength", 250.0}, {"fScrollLength1", 200.0},
                                 {"fScrollSpeed1", 50.0}, {"fScrollLength2", 100.0}, {"fWobble", 0.5}});
    ASSERT_NE(laser, nullptr);
    EXPECT_TRUE(laser->fEffectFlags & FEFFECT_LINGER);
    EXPECT_EQ(laser->fPollingFlags & 0x09000000u, 0x09000000u);
    laser->m_length = 40.0f;
    laser->EnableNode(0);
    laser->Restart();   // a start empties a growing beam
    EXPECT_EQ(laser->m_length, 0.0f);
    laser->m_speed = 250.0f;
    laser->m_scrollPhase1 = 0.5f;
    laser->m_scrollPhase2 = 0.25f;
    const float noise = laser->m_noisePhase;
    // 0.1 s: 100 long; body phase + (250 - 50) × 0.1 / 200 = 0.1; core + 250 × 0.1 / 100 = 0.25.
    Advance(laser, 0.1f);
    EXPECT_FLOAT_EQ(laser->m_length, 100.0f);
    EXPECT_NEAR(laser->m_scrollPhase1, 0.6f, 1e-6f);
    EXPECT_NEAR(laser->m_scrollPhase2, 0.5f, 1e-6f);
    EXPECT_NEAR(laser->m_noisePhase, noise + 0.8f, 1e-5f);
    // Up to the longest; the core's phase kept to its fraction: 0.5 + 0.25 + 0.25 - 1.
    Advance(laser, 0.1f);
    Advance(laser, 0.1f);
    EXPECT_FLOAT_EQ(laser->m_length, 250.0f);
    EXPECT_NEAR(laser->m_scrollPhase1, 0.8f, 1e-5f);
    EXPECT_GE(laser->m_scrollPhase2, 0.0f);
    EXPECT_LT(laser->m_scrollPhase2, 1.0f);
    EXPECT_NEAR(std::min(laser->m_scrollPhase2, 1.0f - laser->m_scrollPhase2), 0.0f, 1e-5f);

    laser->SwitchOff();
    EXPECT_FLOAT_EQ(laser->m_stopCountdown, 0.1f);
    Advance(laser, 0.05f);
    EXPECT_FALSE(laser->fEffectFlags & FEFFECT_IDLE);
    Advance(laser, 0.05f);   // at 0, not yet below it
    EXPECT_FALSE(laser->fEffectFlags & FEFFECT_IDLE);
    Advance(laser, 0.01f);
    EXPECT_TRUE(laser->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(LaserBeam, ZeroValuesLeaveTheLengthAndPhasesAlone)
{
    // No growth: the owner's length stays; no repeat lengths: no scrolling; no wobble: no noise.
    CLaserEffect* laser = Laser({{"fScrollLength1", 0.0}, {"fScrollSpeed1", 50.0}});
    ASSERT_NE(laser, nullptr);
    laser->m_length = 123.0f;
    laser->m_speed = 400.0f;
    const float phase1 = laser->m_scrollPhase1, phase2 = laser->m_scrollPhase2, noise = laser->m_noisePhase;
    laser->Restart();
    Advance(laser, 0.5f);
    EXPECT_EQ(laser->m_length, 123.0f);
    EXPECT_EQ(laser->m_scrollPhase1, phase1);
    EXPECT_EQ(laser->m_scrollPhase2, phase2);
    EXPECT_EQ(laser->m_noisePhase, noise);
}

TEST_F(LaserBeam, AnUpdateRightAfterAnEffectDeletedItselfIsSkipped)
{
    CLaserEffect* laser = Laser({{"fGrowSpeed", 100.0}, {"fMaxLength", 500.0}});
    ASSERT_NE(laser, nullptr);
    const float timer = laser->fEffectTimer;
    CFWorldNodeEffect::deleted = 1;
    Advance(laser, 0.5f);
    EXPECT_EQ(laser->m_length, 0.0f);
    EXPECT_EQ(laser->fEffectTimer, timer);
    CFWorldNodeEffect::deleted = 0;
    Advance(laser, 0.5f);
    EXPECT_FLOAT_EQ(laser->m_length, 50.0f);
}

TEST_F(LaserBeam, TheBeamsStripWorkedByHand)
{
    CLaserEffect* laser = Laser({{"fLaserWidth", 10.0}, {"fLaserColour", {200, 100, 50, 127}}});
    ASSERT_NE(laser, nullptr);
    // Not drawn while no longer than its start offset.
    EXPECT_EQ(laser->TestVisibility(nullptr, nullptr), 0);
    laser->m_length = 200.0f;
    EXPECT_EQ(laser->TestVisibility(nullptr, nullptr), 1);
    EXPECT_NEAR(laser->m_direction[0], 1.0f, 1e-6f);
    EXPECT_NEAR(laser->m_end[0], 100.0f, 1e-4f);
    EXPECT_NEAR(laser->m_middle[0], 0.0f, 1e-4f);
    // The camera at the origin: from the middle it looks straight down -z at
    // the beam (d = 0), so the caps run 10 along x; the sides are the
    // camera direction crossed with +x, turned to (0, -10, 0).
    const float camera[3] = {0.0f, 0.0f, 0.0f};
    _TBPrimVertex strip[8];
    float capFactor[2];
    ASSERT_TRUE(laser->BeamStrip(camera, 10.0f, strip, capFactor));
    EXPECT_FLOAT_EQ(capFactor[0], 1.0f);
    const float x[8] = {-110.0f, -110.0f, -100.0f, -100.0f, 100.0f, 100.0f, 110.0f, 110.0f};
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(strip[i].position[0], x[i], 1e-3f) << i;
        EXPECT_NEAR(strip[i].position[1], i % 2 == 0 ? -10.0f : 10.0f, 1e-2f) << i;
        EXPECT_NEAR(strip[i].position[2], 1000.0f, 1e-1f) << i;
        EXPECT_EQ(strip[i].colour[0], 200);
        EXPECT_EQ(strip[i].colour[3], 127);
    }
    // A camera on the beam's line sees no ribbon: that frame is skipped.
    const float onTheLine[3] = {-500.0f, 0.0f, 1000.0f};
    EXPECT_FALSE(laser->BeamStrip(onTheLine, 10.0f, strip, capFactor));
}

TEST_F(LaserBeam, ThePassesMappingsAndTheWobblesVRanges)
{
    CLaserEffect* laser = Laser({{"fScrollLength1", 0.0}, {"fScrollLength2", 200.0}, {"fCoreCap", 0.25},
                                 {"fWobble", 0.5}, {"fGroundGlow", 0}});
    ASSERT_NE(laser, nullptr);
    laser->m_length = 200.0f;
    laser->m_scrollPhase2 = 0.25f;
    const float caps[2] = {10.0f, 20.0f};
    float u[8];
    // No body repeat length: the body is mapped like the fixed core.
    laser->PassU(false, caps, u);
    const float fixed[8] = {0.0f, 0.0f, 0.25f, 0.25f, 0.75f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(u[i], fixed[i]) << i;
    // The core scrolls from its phase: caps of 10 / 200 and 20 / 200, the beam 200 / 200.
    laser->PassU(true, caps, u);
    const float scrolled[8] = {0.2f, 0.2f, 0.25f, 0.25f, 1.25f, 1.25f, 1.35f, 1.35f};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(u[i], scrolled[i]) << i;
    // At a whole noise phase the noise is 0: n = 0.5 x 0.5, the core's v from -0.25 to 1.25.
    laser->m_noisePhase = 3.0f;
    ASSERT_EQ(laser->TestVisibility(nullptr, nullptr), 1);
    laser->Render_Foreground(nullptr);
    EXPECT_FLOAT_EQ(laser->m_vRange[0], -0.25f);
    EXPECT_FLOAT_EQ(laser->m_vRange[1], 1.25f);
}

TEST_F(LaserBeam, TheGroundGlowsAlphasAndWidthsWorkedByHand)
{
    CLaserEffect* laser = Laser({{"fLaserWidth", 13.0}, {"fGlowWidth", 250.0}, {"fGlowRange", 300.0}});
    ASSERT_NE(laser, nullptr);
    laser->m_length = 200.0f;
    ASSERT_EQ(laser->TestVisibility(nullptr, nullptr), 1);
    const struct {
        float ground;
        bool drawn;
        int alpha;
        float halfWidth;
    } cases[] = {
        // 150 over the ground: 127 × 0.5 = 63; 13 × 0.5 + 250 × 0.5 = 131.5.
        {-150.0f, true, 63, 131.5f},
        // 100 over: (int)(127 × 2/3) = 84; 13/3 × 2 + 250/3 = 92.
        {-100.0f, true, 84, 92.0f},
        // On the ground, or under it: the full alpha at the beam's width.
        {0.0f, true, 127, 13.0f},
        {50.0f, true, 127, 13.0f},
        // Beyond the range at both ends: nothing.
        {-301.0f, false, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ground);
        laser->m_groundHeight = c.ground;
        _TBPrimVertex strip[4];
        ASSERT_EQ(laser->GroundGlowStrip(strip), c.drawn);
        if (!c.drawn)
            continue;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(strip[i].colour[3], c.alpha);
            EXPECT_FLOAT_EQ(strip[i].position[1], c.ground + 1.0f);
            EXPECT_NEAR(strip[i].position[2], 1000.0f + (i % 2 == 0 ? c.halfWidth : -c.halfWidth), 1e-3f);
        }
        EXPECT_NEAR(strip[0].position[0], -100.0f, 1e-3f);
        EXPECT_NEAR(strip[2].position[0], 100.0f, 1e-3f);
    }
    // While stopping, half-way through the fade: 84 × 0x8000 >> 16 = 42.
    laser->m_groundHeight = -100.0f;
    laser->fEffectFlags |= FEFFECT_STOPPING;
    laser->m_stopCountdown = CLaserEffect::kStopTime * 0.5f;
    _TBPrimVertex strip[4];
    ASSERT_TRUE(laser->GroundGlowStrip(strip));
    EXPECT_EQ(strip[0].colour[3], 42);
    // A beam straight down has no horizontal direction to lay the glow across.
    laser->fEffectFlags &= ~FEFFECT_STOPPING;
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    std::copy(down, down + 4, laser->m_direction);
    EXPECT_FALSE(laser->GroundGlowStrip(strip));
    // A range of 0 draws no glow.
    level->Free();
    CLaserEffect* flat = Laser({{"fGlowRange", 0.0}});
    ASSERT_NE(flat, nullptr);
    flat->m_length = 200.0f;
    flat->TestVisibility(nullptr, nullptr);
    EXPECT_FALSE(flat->GroundGlowStrip(strip));
}

TEST_F(LaserBeam, CopiesStartedAndStoppedThroughTheManagerInEitherOrder)
{
    for (bool reversed : {false, true}) {
        LoadLevel({Record("Laser", "CLaserEffect", "LaserEffect", {{"fGrowSpeed", 500.0}, {"fMaxLength", 300.0}})});
        auto* effect = dynamic_cast<CFWorldNodeEffect*>(Find("Laser"));
        ASSERT_NE(effect, nullptr);
        std::vector<CFWorldNodeEffect*> copies;
        for (int i = 0; i < 3; i++) {
            CFWorldNodeEffect* copy = manager->StartEffect(effect, kLaserAt, kLaserAlongX, nullptr, LevelSector());
            ASSERT_NE(copy, nullptr);
            copies.push_back(copy);
        }
        for (int frame = 0; frame < 3; frame++)
            for (CFWorldNodeEffect* copy : copies) {
                Advance(copy, 1.0f / 60.0f);
                if (copy->TestVisibility(nullptr, nullptr))
                    copy->Render_Foreground(nullptr);
            }
        if (reversed)
            std::reverse(copies.begin(), copies.end());
        for (CFWorldNodeEffect* copy : copies)
            manager->StopEffect(copy);
        level->Free();
    }
}

}   // namespace
