// The bloom and depth-of-field states: their defaults, changes at once and
// over time as the root mode's per-frame update steps them, the enable
// actions' stop of a running change, and the dying boss's two blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFSystem.h"

namespace {

struct ScreenEffects : testing::Test {
    void SetUp() override
    {
        InitBloomEffect();
        InitDoFEffect();
        CFSystem::deltaT60ths = 1.0f;
    }
    // The frames of the per-frame update, each a sixtieth unless given.
    static void Frames(int count, float sixtieths = 1.0f)
    {
        CFSystem::deltaT60ths = sixtieths;
        for (int i = 0; i < count; i++) {
            UpdateBloomEffect();
            UpdateDoFEffect();
        }
    }
    template <int N>
    static void ExpectValues(const SScreenEffectState<N>& state, const float (&want)[N])
    {
        for (int i = 0; i < N; i++)
            EXPECT_NEAR(state.m_values[i], want[i], 1e-3f * std::max(1.0f, std::fabs(want[i]))) << "value " << i + 1;
    }
    static CFAlterBloom Bloom(uint8_t colour, int16_t v4, int16_t v5, int16_t v6, float v7, float time)
    {
        CFAlterBloom block;
        block.fColour[0] = block.fColour[1] = block.fColour[2] = colour;
        block.fUnused = 99;
        block.fValue4 = v4;
        block.fValue5 = v5;
        block.fValue6 = v6;
        block.fValue7 = v7;
        block.fTime = time;
        return block;
    }
};

TEST_F(ScreenEffects, BothStartOffAtTheirDefaultsAndStandStill)
{
    ExpectValues(g_bloom, {128, 128, 128, 16, 16, 1.0f, 1.4f});
    ExpectValues(g_dof, {2000, 4000, 5, 0, 1});
    Frames(30);
    EXPECT_EQ(g_bloom.m_enabled, 0);
    EXPECT_EQ(g_dof.m_enabled, 0);
    ExpectValues(g_bloom, {128, 128, 128, 16, 16, 1.0f, 1.4f});
}

TEST_F(ScreenEffects, AlteringBloomTakesTheRecordsValuesInTheStatesOrder)
{
    // A time of 0 or less sets every value at once and switches nothing on.
    for (float time : {0.0f, -2.0f}) {
        CFAlterBloom block = Bloom(200, 40, 50, 60, 7.5f, time);
        AlterBloom(&block);
        ExpectValues(g_bloom, {200, 200, 200, 40, 50, 60, 7.5f});
        EXPECT_EQ(g_bloom.m_framesLeft, 0.0f);
        EXPECT_EQ(g_bloom.m_enabled, 0);
        InitBloomEffect();
    }
    // Over one second: a sixtieth of the way each sixtieth, there after 60.
    CFAlterBloom block = Bloom(188, 76, 16, 61, 1.4f, 1.0f);
    AlterBloom(&block);
    ExpectValues(g_bloom, {128, 128, 128, 16, 16, 1.0f, 1.4f});
    Frames(30);
    ExpectValues(g_bloom, {158, 158, 158, 46, 16, 31.0f, 1.4f});
    // Longer frames step further, and the last one stops at the target.
    Frames(7, 4.5f);
    ExpectValues(g_bloom, {188, 188, 188, 76, 16, 61.0f, 1.4f});
    EXPECT_EQ(g_bloom.m_framesLeft, 0.0f);
    Frames(10);
    ExpectValues(g_bloom, {188, 188, 188, 76, 16, 61.0f, 1.4f});
}

TEST_F(ScreenEffects, SwitchingOnOrOffStopsARunningChangeButTheSameValueDoesNot)
{
    CFAlterBloom block = Bloom(68, 16, 16, 1, 1.4f, 1.0f);
    AlterBloom(&block);
    Frames(15);
    CFSetBloom off;
    off.fEnable = 0;
    SetBloom(&off);
    Frames(15);
    EXPECT_NEAR(g_bloom.m_values[0], 98.0f, 1e-3f) << "the change runs on: bloom was off already";
    CFSetBloom on;
    on.fEnable = 1;
    SetBloom(&on);
    EXPECT_EQ(g_bloom.m_enabled, 1);
    Frames(30);
    EXPECT_NEAR(g_bloom.m_values[0], 98.0f, 1e-3f) << "switching on stopped it half way";

    CFAlterDoFEffect dof;
    const float targets[5] = {1000, 3000, 10, 2, 0};
    std::copy(targets, targets + 5, dof.fTargets);
    dof.fTime = 0.5f;
    AlterDoFEffect(&dof);
    Frames(15);
    ExpectValues(g_dof, {1500, 3500, 7.5f, 1, 0.5f});
    CFEnableDoFEffect enable;
    enable.fEnable = 1;
    EnableDoFEffect(&enable);
    Frames(15);
    ExpectValues(g_dof, {1500, 3500, 7.5f, 1, 0.5f});
    EXPECT_EQ(g_dof.m_enabled, 1);
    dof.fTime = 0.0f;
    AlterDoFEffect(&dof);
    ExpectValues(g_dof, targets);
}

TEST_F(ScreenEffects, TheDyingBossesFlashClimbsFromOneToTenOverFourAndAHalfSeconds)
{
    // As the boss's death builds and runs its block: at once, then over 4.5 s.
    EnableBloom(1);
    CFAlterBloom block = Bloom(240, 16, 16, 3, 1.0f, 0.0f);
    AlterBloom(&block);
    ExpectValues(g_bloom, {240, 240, 240, 16, 16, 3, 1.0f});
    block.fValue7 = 10.0f;
    block.fTime = 4.5f;
    AlterBloom(&block);
    EXPECT_EQ(g_bloom.m_framesLeft, 270.0f);
    Frames(135);
    EXPECT_NEAR(g_bloom.m_values[6], 5.5f, 1e-3f);
    Frames(135);
    ExpectValues(g_bloom, {240, 240, 240, 16, 16, 3, 10.0f});
    EXPECT_EQ(g_bloom.m_enabled, 1);
}

}   // namespace
