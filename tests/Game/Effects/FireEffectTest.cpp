// The fire: its sections' colours worked in integer arithmetic, a fire
// posed fully formed at load, growing in and dying down, and its record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Effects/CFireEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct FireEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CFireEffect", NodeFactory_CFireEffect);
    }
    // A fire, burning from load unless asked otherwise.
    CFireEffect* LoadFire(bool enabled = true, const WsValues& values = {})
    {
        WsNodeRecord record = Record("Fire", "CFireEffect", "FireEffect", values);
        if (!enabled) {
            WsEffect effect = TemplateRecord(1.0f);
            effect.noTimeout = true;
            record = EffectNode("Fire", effect, "", "CFireEffect");
            record.entityClass = ClassRecord("FireEffect", values, 1);
        }
        return LoadNodes<CFireEffect>({record});
    }
};

TEST_F(FireEffect, SectionColoursAtChosenHeights)
{
    CFireEffect* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    // Spacing 50 (two spacings 100), a current flame 400 high, the full flame 250.
    fire->m_spacing = 50.0f;
    fire->m_currentFlameHeight = 400.0f;
    fire->m_flameHeight = 250.0f;
    const struct {
        float y;
        int rgba[4];
        int size;
    } cases[] = {
        {-1.0f, {0, 0, 0, 0}, 0},     // below the base
        {401.0f, {0, 0, 0, 0}, 96},   // above the flame
        // f = 0.5: g = int(66.0) = 66; R = int(66.0) × 66 / 127 = 34; G = B = 66 × 66 / 127 = 34.
        {50.0f, {34, 34, 34, 127}, 128},
        // f2 = (250 - 100) / 300 = 0.5: g = 66, r = 132: R = 132 × 66 / 127 = 68; f3 = 0.6, fraction 0.16.
        {250.0f, {68, 34, 34, 127}, 121},   // (0.16 × 0.625 + 0.375) × 256 = 121.6
        // Within two spacings of the tip: r = int(75 / 100 × 132) = 99; f2 = 0.75, g = 33;
        // R = 99 × 33 / 127 = 25, G = B = 33 × 33 / 127 = 8; f3 = 0.9, fraction 0.01: size 97.
        {325.0f, {25, 8, 8, 127}, 97},
    };
    for (const auto& c : cases) {
        SFireSection section{};
        section.position[1] = c.y;
        fire->Colour(section);
        for (int channel = 0; channel < 4; channel++)
            EXPECT_EQ(section.colour[channel], c.rgba[channel]) << c.y << " channel " << channel;
        EXPECT_EQ(section.size, c.size) << c.y;
    }
    // A flame exactly two spacings high: all tip, no green or blue.
    fire->m_currentFlameHeight = 100.0f;
    SFireSection tip{};
    tip.position[1] = 100.0f;
    fire->Colour(tip);
    EXPECT_EQ(tip.colour[1], 0);
    EXPECT_EQ(tip.colour[3], 127);
}

TEST_F(FireEffect, AFireBurningAtLoadIsPosedFullyFormed)
{
    CFireEffect* fire = LoadFire();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_onLevel, 256);
    EXPECT_EQ(fire->m_pSections->m_count, 0);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    fire->Update();
    // Nine posed updates, one section each, every one a spawn interval older.
    ASSERT_EQ(fire->m_pSections->m_count, FIREEFFECT_SECTIONS);
    EXPECT_EQ(CFireEffect::ms_timeStep, &CFSystem::deltaTSeconds);
    EXPECT_EQ(CFireEffect::ms_posing, 0);
    float below = -1e30f;
    for (int i = 0; i < FIREEFFECT_SECTIONS; i++) {
        const auto* section = static_cast<const SFireSection*>(fire->m_pSections->GetYoungest(i));
        EXPECT_GT(section->position[1], below) << i;
        below = section->position[1];
    }
    EXPECT_GT(below, 2.0f * fire->m_spacing) << "the oldest is well up the flame";
}

TEST_F(FireEffect, GrowsInAndDiesDownOverItsYScale)
{
    CFireEffect* fire = LoadFire(false);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_onLevel, 0);
    fire->SwitchOn();
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float on : expected) {
        Step(fire, 0.25f);
        EXPECT_FLOAT_EQ(fire->m_onFraction, on);
    }
    fire->SwitchOff();
    for (int i = 0; i < 4; i++)
        Step(fire, 0.25f);
    EXPECT_EQ(fire->m_onFraction, 0.0f);
    EXPECT_EQ(fire->m_onLevel, 0);
    Step(fire, 0.25f);
    EXPECT_TRUE(fire->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(FireEffect, TheRecordKeepsTheEffectFlags)
{
    CFireEffect* fire = LoadFire(false);
    ASSERT_NE(fire, nullptr);
    const struct {
        const char* what;
        uint32_t flags;
        bool enabled;
        bool stoppingAfter;
        bool idleAfter;
    } cases[] = {
        {"on", FEFFECT_LINGER, true, false, false},
        {"stopping", FEFFECT_LINGER | FEFFECT_STOPPING, true, true, false},
        // Out already: left as it was read, not marked stopping.
        {"finished", FEFFECT_LINGER | FEFFECT_IDLE, false, false, true},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        char* cursor = buffer;
        fire->fEffectFlags = c.flags;
        EXPECT_EQ(fire->SaveNode(&cursor), 1) << c.what;
        EXPECT_EQ(cursor - buffer, 4) << c.what;
        fire->fEffectFlags = 0;
        cursor = buffer;
        fire->LoadNode(&cursor);
        EXPECT_EQ(fire->fEffectFlags, c.flags) << c.what;
        fire->EnableNode(c.enabled);
        fire->NodeLoaded();
        EXPECT_EQ(bool(fire->fEffectFlags & FEFFECT_STOPPING), c.stoppingAfter) << c.what;
        EXPECT_EQ(bool(fire->fEffectFlags & FEFFECT_IDLE), c.idleAfter) << c.what;
    }
}

TEST_F(FireEffect, AFireWithoutHeightSpawnsNothing)
{
    CFireEffect* fire = LoadFire(true, {{"fSize", 0.0}});
    ASSERT_NE(fire, nullptr);
    for (int i = 0; i < 3; i++)
        Step(fire, 0.1f);
    EXPECT_EQ(fire->m_pSections->m_count, 0);
    fire->Render_Foreground(nullptr);   // nothing to draw
}

}   // namespace

namespace {

// A fire of the default class burning half a second, 1000 ahead of the
// camera and 100 below it, untextured, against black, from a known
// generator state and running time. Within 2 of the stored picture. Its
// guide radius of 100 and width noise of at most ± 0.4 of it keep every
// section within 140 of its axis, across the screen 365.6 / 1000 × 140 =
// 51 pixels: nothing is drawn 55 pixels or more to either side; the axis
// itself is lit.
TEST_F(FireEffect, PictureOfAFire)
{
    // The flame's noise tables and draws from a known seed, and the frame
    // time, whatever tests before this one left.
    bHoldRand = 7;
    game->m_noise.Init();
    CFSystem::timeRunningSeconds = 0.0f;
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    CFSystem::deltaT60ths = 1.0f;
    const float at[3] = {0.0f, -100.0f, 1000.0f};
    auto* fire = LoadNodes<CFireEffect>({Record("Fire", "CFireEffect", "FireEffect", {}, at)});
    ASSERT_NE(fire, nullptr);
    for (int frame = 0; frame < 30; frame++) {
        fire->Update();
        CFSystem::timeRunningSeconds += CFSystem::deltaTSeconds;
    }
    fire->CalculateBounds();
    ASSERT_TRUE(fire->TestVisibility(nullptr, nullptr));
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    fire->Render_Foreground(nullptr);
    bCheckPicture("effects/fire.png", 2);
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    int axis = 0;
    for (int y = 0; y < 448; y++) {
        for (int x = 0; x < 512; x++) {
            const uint8_t* p = &efb[(size_t(y) * 512 + size_t(x)) * 4];
            const bool lit = p[0] || p[1] || p[2];
            if (std::abs(x - 256) >= 55) {
                ASSERT_FALSE(lit) << x << ", " << y;
            }
            axis += lit && x == 256;
        }
    }
    EXPECT_GT(axis, 20) << "the flame stands on its axis";
}

}   // namespace
