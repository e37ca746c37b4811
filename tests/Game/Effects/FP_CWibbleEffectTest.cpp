// The full-screen wibble: its slots, its update through fade-in, hold,
// fade-out, hand-over and the done fade, the warp grid worked by hand, and
// the root game mode that never has one.
#include <cmath>
#include <vector>

#include "Effects/FP_CWibbleEffect.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "feCore/CFSystem.h"

namespace {

// Waves of the frequencies and amplitudes, at rest, overall strength as given.
FP_CWibbleEffectData Data(float frequency0, float amplitude0, float frequency1, float amplitude1, float overall)
{
    FP_CWibbleEffectData data;
    data.m_coords[0].m_frequency = frequency0;
    data.m_coords[0].m_amplitude = amplitude0;
    data.m_coords[1].m_frequency = frequency1;
    data.m_coords[1].m_amplitude = amplitude1;
    data.m_strength[3] = overall;
    return data;
}

struct Wibble : testing::Test {
    void SetUp() override { CFSystem::deltaT60ths = 1.0f; }
    FP_CWibbleEffect wibble;
};

TEST_F(Wibble, ItStartsWithNothingAndFillsThreeSlots)
{
    EXPECT_EQ(wibble.m_slotCount, -1);
    EXPECT_EQ(wibble.m_enabled, 1);
    EXPECT_EQ(wibble.m_pVertexBuffer, nullptr);
    EXPECT_EQ(wibble.m_current.m_strength[3], 127.0f);
    EXPECT_EQ(wibble.m_current.m_edgeWidth, 0.25f);
    EXPECT_EQ(s_noWibbleData.m_coords[1].m_frequency, 0.0f);
    EXPECT_EQ(sizeof(FP_CWibbleEffectData), 16 * sizeof(float));

    const FP_CWibbleEffectData data = Data(2.0f, 5.0f, 1.0f, 3.0f, 64.0f);
    for (int expected : {0, 1, 2, 2})
        EXPECT_EQ(wibble.StartWibble(10.0f, 5.0f, 5.0f, &data, 0), expected);
    EXPECT_EQ(wibble.m_slotCount, 2);
    const FP_CWibbleEffect before = wibble;
    wibble.StopWibble(3, 20.0f);
    EXPECT_EQ(std::memcmp(&before.m_slots, &wibble.m_slots, sizeof wibble.m_slots), 0) << "slot 3 is no slot";
    wibble.StopWibble(1, 20.0f);
    EXPECT_EQ(wibble.m_slots[1].m_fadeOut, 20.0f);
    EXPECT_EQ(wibble.m_slots[1].m_hold, 0.0f);
    wibble.m_current.m_strength[0] = 12.0f;
    wibble.StopWibble(-1, 99.0f);
    EXPECT_EQ(wibble.m_slotCount, -1);
    EXPECT_EQ(std::memcmp(&wibble.m_current, &s_noWibbleData, sizeof s_noWibbleData), 0);
    // From nothing running, flag 0x20000000 lets the frequencies jump.
    EXPECT_EQ(wibble.StartWibble(1.0f, 1.0f, 1.0f, &data, WIBBLE_FULLFREQUENCY), 0);
    EXPECT_EQ(wibble.m_slots[0].m_flags, WIBBLE_FULLFREQUENCY | WIBBLE_JUMPFREQUENCY);
    wibble.m_pVertexBuffer = nullptr;
    wibble.m_enabled = 0;
    EXPECT_EQ(wibble.StartWibble(1.0f, 1.0f, 1.0f, &data, 0), -1);
}

TEST(WibbleData, ValuesBlendOrJumpByTheFlags)
{
    EXPECT_FLOAT_EQ(FP_CWibbleEffectData::InterpolateValue(2.0f, 10.0f, 0.25f, 0, 1), 4.0f);
    EXPECT_FLOAT_EQ(FP_CWibbleEffectData::InterpolateValue(2.0f, 10.0f, 0.25f, 1, 0), 10.0f);
    EXPECT_FLOAT_EQ(FP_CWibbleEffectData::InterpolateValue(2.0f, 10.0f, 0.25f, 1, 1), 2.0f);
    FP_CWibbleEffectData from = Data(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    FP_CWibbleEffectData to = Data(4.0f, 8.0f, 2.0f, 6.0f, 100.0f);
    from.m_coords[0].m_phase = 1.0f;
    to.m_strength[0] = 27.0f;
    FP_CWibbleEffectData out;
    out.m_coords[0].m_phase = 5.0f;
    out.Interpolate(&from, &to, 0.5f, WIBBLE_JUMPFREQUENCY | WIBBLE_KEEPSTRENGTHS);
    EXPECT_EQ(out.m_coords[0].m_frequency, 4.0f);
    EXPECT_EQ(out.m_coords[0].m_amplitude, 4.0f);
    EXPECT_EQ(out.m_coords[0].m_phase, 5.0f) << "phases are not blended";
    EXPECT_EQ(out.m_strength[0], 127.0f) << "kept";
    EXPECT_EQ(out.m_strength[3], 50.0f);
    out.Interpolate(&from, &to, 0.5f, WIBBLE_JUMPOVERALL | WIBBLE_TAKEFROM);
    EXPECT_EQ(out.m_coords[0].m_frequency, 2.0f);
    EXPECT_EQ(out.m_strength[0], 77.0f);
    EXPECT_EQ(out.m_strength[3], 0.0f) << "jumps to the from value";
}

// A wibble of fade-in 4, hold 2 and fade-out 4 sixtieths from nothing: the
// frequency blends up to 2, holds, blends back down, and the slot hands
// over to "nothing" (whose overall strength is not 0).
TEST_F(Wibble, AnUpdateFadesInHoldsFadesOutAndHandsOver)
{
    const FP_CWibbleEffectData data = Data(2.0f, 10.0f, 1.0f, 4.0f, 64.0f);
    wibble.StartWibble(2.0f, 4.0f, 4.0f, &data, 0);
    const struct {
        float timer, frequency, overall;
        int slots;
    } frames[] = {
        {1, 0.5f, 111.25f, 0}, {2, 1.0f, 95.5f, 0}, {4, 2.0f, 64.0f, 0}, {5, 2.0f, 64.0f, 0},
        {6, 2.0f, 64.0f, 0},   {7, 1.5f, 79.75f, 0}, {10, 0.0f, 127.0f, 0}, {11, 0.0f, 127.0f, -1},
    };
    for (const auto& row : frames) {
        SCOPED_TRACE(row.timer);
        while (wibble.m_slotCount == 0 && wibble.m_slots[0].m_timer < row.timer)
            wibble.Update();
        EXPECT_FLOAT_EQ(wibble.m_slots[0].m_timer, row.timer);
        EXPECT_FLOAT_EQ(wibble.m_current.m_coords[0].m_frequency, row.frequency);
        EXPECT_FLOAT_EQ(wibble.m_current.m_strength[3], row.overall);
        EXPECT_EQ(wibble.m_slotCount, row.slots);
    }

    // A second wibble over a first one hands back to it when it has faded out.
    const FP_CWibbleEffectData under = Data(1.0f, 2.0f, 1.0f, 2.0f, 100.0f);
    wibble.StartWibble(-1.0f, 0.0f, 0.0f, &under, 0);
    wibble.Update();
    wibble.StartWibble(1.0f, 1.0f, 1.0f, &data, 0);
    for (int i = 0; i < 3; i++)
        wibble.Update();
    EXPECT_EQ(wibble.m_slotCount, 1);
    EXPECT_FLOAT_EQ(wibble.m_current.m_coords[0].m_frequency, 1.0f);
    wibble.Update();
    EXPECT_EQ(wibble.m_slotCount, 0) << "handed back";
    EXPECT_FLOAT_EQ(wibble.m_current.m_strength[3], 100.0f);
    for (int i = 0; i < 100; i++)
        wibble.Update();
    EXPECT_EQ(wibble.m_slotCount, 0) << "a negative hold lasts until stopped";
}

// From an overall strength of 0 with the overall value jumping, the fade-out
// keeps the wibble's 64 (take-from), the slot is done and the strength falls
// by 10 a sixtieth to 0, when the count drops.
TEST_F(Wibble, ADoneSlotFadesItsOverallStrengthAway)
{
    wibble.m_current.m_strength[3] = 0.0f;
    const FP_CWibbleEffectData data = Data(2.0f, 10.0f, 1.0f, 4.0f, 64.0f);
    wibble.StartWibble(0.0f, 2.0f, 2.0f, &data, WIBBLE_JUMPOVERALL);
    const float overall[] = {64, 64, 64, 64, 64, 54, 44, 34, 24, 14, 4, 0};
    for (size_t frame = 0; frame < std::size(overall); frame++) {
        SCOPED_TRACE(frame);
        wibble.Update();
        EXPECT_FLOAT_EQ(wibble.m_current.m_strength[3], overall[frame]);
        EXPECT_EQ(wibble.m_slots[0].m_done, frame >= 4 ? 1u : 0u);
        EXPECT_EQ(wibble.m_slotCount, frame + 1 < std::size(overall) ? 0 : -1);
    }
}

// Fade times of 0 on a frame of no time give t = 1, not 0 / 0.
TEST_F(Wibble, FadesOfNoTimeOnAFrameOfNoTimeAreAtTheirEnd)
{
    CFSystem::deltaT60ths = 0.0f;
    const FP_CWibbleEffectData data = Data(2.0f, 10.0f, 1.0f, 4.0f, 64.0f);
    wibble.StartWibble(20.0f, 0.0f, 0.0f, &data, 0);
    wibble.Update();
    EXPECT_EQ(wibble.m_current.m_coords[0].m_frequency, 2.0f);
    wibble.StopWibble(0, 0.0f);
    wibble.Update();
    EXPECT_EQ(wibble.m_current.m_coords[0].m_frequency, 0.0f) << "faded out to where it came from";
    for (const auto& row : wibble.m_warpGrid)
        for (const auto& point : row)
            EXPECT_FALSE(std::isnan(point[0]) || std::isnan(point[1]));
}

// One wave across of frequency 1 and amplitude 10, one down of frequency 1
// and amplitude 4, edge width 0.25: column i at u = 0.05 i, row j at
// v = j / 15. Row 3 (v 0.2): sin(0.4 pi) x 4 = 3.80423, edge weight 0.8.
// Column 2 (u 0.1): cos(0.2 pi) x 10 = 8.09017, weight 0.4; column 5 (u
// 0.25): weight 1; with an inner margin of 0.1, column 9 (u 0.45) weighs 0.5.
TEST_F(Wibble, TheWarpGridFollowsTheWavesAndTheEdges)
{
    FP_CWibbleEffectData data = Data(1.0f, 10.0f, 1.0f, 4.0f, 127.0f);
    wibble.StartWibble(-1.0f, 0.0f, 0.0f, &data, 0);
    wibble.Update();
    EXPECT_NEAR(wibble.m_warpGrid[3][2][0], 3.80423f * 0.4f, 1e-4f);
    EXPECT_NEAR(wibble.m_warpGrid[3][2][1], 8.09017f * 0.8f, 1e-4f);
    EXPECT_NEAR(wibble.m_warpGrid[3][5][0], 3.80423f, 1e-4f);
    EXPECT_NEAR(wibble.m_warpGrid[3][5][1], 0.0f, 1e-4f);
    EXPECT_EQ(wibble.m_warpGrid[0][7][1], 0.0f) << "the top edge stays";
    EXPECT_EQ(wibble.m_warpGrid[7][0][0], 0.0f) << "the left edge stays";

    // The phases run on: a quarter turn of the wave across moves cos to -sin.
    data.m_coords[0].m_phaseSpeed = 3.14159265f / 2.0f;
    data.m_innerMargin = 0.1f;
    wibble.StopWibble(-1, 0.0f);
    wibble.StartWibble(-1.0f, 0.0f, 0.0f, &data, 0);
    wibble.Update();
    EXPECT_NEAR(wibble.m_current.m_coords[0].m_phase, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_NEAR(wibble.m_warpGrid[3][2][1], -std::sin(0.2f * 3.14159265f) * 10.0f * 0.8f, 1e-4f);
    EXPECT_NEAR(wibble.m_warpGrid[3][9][0], 3.80423f * 0.5f, 1e-4f);
}

using RootWibble = EffectWorldsTest;

// The root game mode never has a wibble: nothing is drawn or called. One
// made by hand is stopped by the level world's shutdown and deleted with the root mode.
TEST_F(RootWibble, NullFromTheStartAndTestedByEveryUser)
{
    EXPECT_EQ(game->m_pWibble, nullptr);
    RenderFullScreenEffects();
    level->PreShutdown(0);
    SetFullScreenEffect(nullptr);
    FSE_AlterWibble(nullptr);
    FSE_AlterFocussedWibble(nullptr);

    game->m_pWibble = new ("File", 0, BALLOC_GAME) FP_CWibbleEffect;
    const FP_CWibbleEffectData data = Data(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    game->m_pWibble->StartWibble(-1.0f, 1.0f, 1.0f, &data, 0);
    RenderFullScreenEffects();
    game->m_gameFlags |= GAMEFLAG_CUTSCENE;
    RenderFullScreenEffects();
    level->PreShutdown(0);
    EXPECT_EQ(game->m_pWibble->m_slotCount, -1);
}

}   // namespace
