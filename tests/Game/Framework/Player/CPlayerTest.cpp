// The player record's limits and HUD refreshes, the controllers' channels,
// bindings and stick correction, rumble and the damage table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Player/Rumble.h"
#include "Framework/Player/SDamage.h"
#include "Game/Framework/GameTestEnv.h"
#include "bInput/bInput.h"
#include "bKernel/bKernel.h"
#include "bMaths/bMathsTypes.h"

namespace {

// The steps share one player, so each result rests on the ones before it. Setters return the value
// as kept after limiting, which is why a health of 10 comes back as 3, the maximum a new player
// has.
TEST(CPlayer, HealthLivesAndScoresStayWithinTheirLimits)
{
    CPlayer player;
    EXPECT_EQ(player.Health(10), 3);
    // The floor for health is -1, not 0: 3 - 10 would be -7 and stops at -1. Lives, further down,
    // stop at 0.
    player.DecHealth(10);
    EXPECT_EQ(player.Health(), -1);
    player.IncMaxHealth(20);
    EXPECT_EQ(player.MaxHealth(), 9);
    // Raising the maximum and filling health up to it are separate steps. Health is still -1 until
    // this call takes it to 9.
    player.SetMaxHealth();
    EXPECT_EQ(player.Health(), 9);
    EXPECT_EQ(player.Lives(150), 99);
    player.DecLives(200);
    EXPECT_EQ(player.Lives(), 0);
    // Start lives are not clamped to the nearest limit. 0 and -4 give 99 just as 150 does, while 7
    // is kept.
    EXPECT_EQ(player.SetInitialStartLives(150), 99);
    EXPECT_EQ(player.SetInitialStartLives(0), 99);
    EXPECT_EQ(player.SetInitialStartLives(-4), 99);
    EXPECT_EQ(player.SetInitialStartLives(7), 7);
    // Two below the cap, so that adding 5 would make 10000003 and has to be cut to 10000000.
    player.Score(9999998);
    EXPECT_EQ(player.IncScore(5), 10000000);
    EXPECT_EQ(player.GameScore(20000000), 10000000);
    // The start must be above 0 for the next line to mean anything: 5 + INT32_MAX does not fit in
    // 32 signed bits, while 0 + INT32_MAX would.
    player.GameScore(5);
    EXPECT_EQ(player.IncGameScore(INT32_MAX), 10000000) << "no overflow on the way";
}

using PlayerHud = GameModeTest;

// Counts the refreshes of the health item it is bound to.
struct CountingHealth : CHudBase {
    using CHudBase::CHudBase;
    void UpdateHud() override { updates++; }
    int updates = 0;
};

// A setter refreshes the health item once. A step refreshes it twice, once through the setter's
// path and once more itself, so one health step and one lives step take the count from 2 to 6.
TEST_F(PlayerHud, SettersRefreshTheHudAndStepsRefreshItOnceMore)
{
    CComponent_Hud hud;
    CHudItem item;
    auto* health = new ("File", 0, BALLOC_GAME) CountingHealth(&item);
    hud.m_items[HUDITEM_HEALTHLIVES].controller = health;   // the HUD deletes it
    CPlayer& player = game->m_player;
    player.Health(2);
    EXPECT_EQ(health->updates, 0) << "no HUD, no refresh";
    game->m_pHud = &hud;
    // Health is already 2 here, so a refresh does not depend on the value having changed.
    player.Health(2);
    player.Lives(4);
    EXPECT_EQ(health->updates, 2);
    EXPECT_EQ(hud.m_items[HUDITEM_HEALTHLIVES].state, HUDSLIDE_INREQUESTED) << "the item slides in";
    player.IncHealth(1);
    player.DecLives(1);
    EXPECT_EQ(health->updates, 6);
    player.Score(5);
    player.IncGameScore(5);
    player.SetInitialStartLives(5);
    EXPECT_EQ(health->updates, 6) << "scores and start lives refresh nothing";
    // The HUD is a local of this test and the game outlives it, so the pointer is cleared before
    // the HUD goes out of scope.
    game->m_pHud = nullptr;
}

// The angle is folded by symmetry, so negative angles and other quadrants behave like the first. A
// diagonal gains 0.15 before the scaling by 1.1, and the result stops at 1: (0.15 + 0.9) x 1.1 =
// 1.155 gives 1. A stick at rest must stay at 0 rather than pick up the lift, which would read
// 0.165.
TEST(CControllers, StickCorrectionLiftsTheDiagonals)
{
    struct Case {
        float angle, magnitude, corrected;
    };
    const Case cases[] = {
        {BM_PI / 4.0f, 0.9f, 1.0f},              // (0.15 + 0.9) x 1.1, capped
        {0.0f, 0.9f, 0.99f},                     // along an axis: 0.9 x 1.1
        {-BM_HALFPI, 0.5f, 0.55f},               // folded onto an axis
        {3.0f * BM_PI / 4.0f, 0.5f, 0.715f},     // folded onto a diagonal: (0.15 + 0.5) x 1.1
        {BM_PI / 4.0f, 0.0f, 0.0f},              // at rest
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CControllers::CorrectedMagnitude(c.angle, c.magnitude), c.corrected, 1e-5f) << c.angle;
}

using Controllers = GameModeTest;

TEST_F(Controllers, SixteenChannelsBoundToPadZeroAtOneHundredPercent)
{
    const CFController& controller = game->m_controllers.m_controller;
    EXPECT_EQ(CControllers::ms_pControllers, &game->m_controllers);
    EXPECT_EQ(controller.fEnabled, 0);
    // The loop below indexes the channels up to this count, so a mismatch has to end the test
    // here.
    ASSERT_EQ(controller.fChannelCount, CONTROLLERCHANNEL_COUNT);
    // The rows are in channel order. Both analogue triggers feed two channels: ANALOGL drives L1
    // and L2, ANALOGR drives L3 and R1.
    const struct {
        const char* name;
        int bindings;
        uint32_t firstControl, secondControl;
    } expected[CONTROLLERCHANNEL_COUNT] = {
        {"X1", 2, BICONTROL_STICKX, 0},     {"Y1", 2, BICONTROL_STICKY, 0},  {"X2", 1, BICONTROL_CSTICKX, 0},
        {"Y2", 1, BICONTROL_CSTICKY, 0},    {"Triangle", 1, BICONTROL_Y, 0}, {"Circle", 1, BICONTROL_ANALOGB, 0},
        {"Cross", 1, BICONTROL_ANALOGA, 0}, {"Square", 1, BICONTROL_X, 0},   {"Start", 1, BICONTROL_START, 0},
        {"Select", 1, BICONTROL_Z, 0},      {"L1", 1, BICONTROL_ANALOGL, 0}, {"L2", 1, BICONTROL_ANALOGL, 0},
        {"L3", 1, BICONTROL_ANALOGR, 0},    {"R1", 1, BICONTROL_ANALOGR, 0}, {"R2", 0, 0, 0},
        {"R3", 0, 0, 0},
    };
    for (int i = 0; i < CONTROLLERCHANNEL_COUNT; i++) {
        const _TBIInputChannel* channel = controller.fChannels[i];
        EXPECT_STREQ(channel->name, expected[i].name);
        ASSERT_EQ(channel->bindingCount, expected[i].bindings) << expected[i].name;
        // R2 and R3 have no binding, so there is no first code to read.
        if (!expected[i].bindings)
            continue;
        const uint32_t code = channel->bindings[0].codes[0];
        // A code packs the control, the pad and a percentage into one word. The other two fields
        // are masked off to compare the control alone.
        EXPECT_EQ(code & ~(BICODE_PADMASK | BICODE_PERCENTMASK), expected[i].firstControl) << expected[i].name;
        EXPECT_EQ(code & BICODE_PADMASK, biPadCode(0)) << expected[i].name;
        EXPECT_EQ(code & BICODE_PERCENTMASK, 0u) << "the double shift leaves 0, which is 100 percent";
        EXPECT_EQ((channel->flags & BICHANNELFLAG_AUTOREPEAT) != 0, i < 4) << expected[i].name;
    }
    // The D-pad's axes read the first control minus the second.
    const _TBIInputBinding& dpadX = controller.fChannels[CONTROLLERCHANNEL_STICK1X]->bindings[1];
    EXPECT_EQ(dpadX.codes[0] & 0xFFFF, BICONTROL_DPADRIGHT);
    EXPECT_EQ(dpadX.codes[1] & 0xFFFF, BICONTROL_DPADLEFT);
    // Down comes first, so pressing down gives a positive Y and up a negative one.
    const _TBIInputBinding& dpadY = controller.fChannels[CONTROLLERCHANNEL_STICK1Y]->bindings[1];
    EXPECT_EQ(dpadY.codes[0] & 0xFFFF, BICONTROL_DPADDOWN);
    EXPECT_EQ(dpadY.codes[1] & 0xFFFF, BICONTROL_DPADUP);
    EXPECT_EQ(controller.fSticks[0].xChannel, 0);
    EXPECT_EQ(controller.fSticks[0].yChannel, 1);
    EXPECT_EQ(controller.fSticks[1].xChannel, 2);
    EXPECT_EQ(controller.fSticks[1].yChannel, 3);
}

// Switching off first proves that the second call sets the flags itself, since the channels are
// made with auto-repeat already on for the first four.
TEST_F(Controllers, AutoRepeatIsSwitchedOnTheSticksChannelsOnly)
{
    CControllers& controllers = game->m_controllers;
    controllers.SetAutoRepeat(0);
    for (int i = 0; i < CONTROLLERCHANNEL_COUNT; i++)
        EXPECT_FALSE(controllers.m_controller.fChannels[i]->flags & BICHANNELFLAG_AUTOREPEAT) << i;
    controllers.SetAutoRepeat(1);
    for (int i = 0; i < CONTROLLERCHANNEL_COUNT; i++)
        EXPECT_EQ((controllers.m_controller.fChannels[i]->flags & BICHANNELFLAG_AUTOREPEAT) != 0, i < 4) << i;
}

// The order matters: the controllers are enabled, the devices are read from the scripted pad, and
// then the update carries the readings into channels and sticks. A deflection of 87 on one axis
// already counts as a full strength of 1.
TEST_F(Controllers, ThePadReachesTheChannelsAndFullDeflectionReadsOne)
{
    std::string error;
    ASSERT_TRUE(plPadScriptLoadText("0 0 buttons=A,START stick=87,0\n", error)) << error;
    CControllers& controllers = game->m_controllers;
    controllers.Enable(true);
    biReadDevices(1.0f / 60.0f);
    controllers.Update();
    EXPECT_EQ(controllers.m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM]->value, BINPUT_FULL_SCALE);
    EXPECT_EQ(controllers.m_controller.fChannels[CONTROLLERCHANNEL_START]->value, BINPUT_FULL_SCALE);
    EXPECT_EQ(controllers.m_controller.fChannels[CONTROLLERCHANNEL_BUTTONRIGHT]->value, 0);
    EXPECT_FLOAT_EQ(controllers.m_controller.fSticks[0].strength, 1.0f);
    controllers.Enable(false);
}

using Rumble = GameModeTest;

// Rumble asked for on pad 2 lands on pad 0, and pad 2 stays empty. The options are set up first
// because AddRumble depends on the rumble switch and the strength: at the defaults, 1.0 becomes
// the full 32767. Lengths are given in seconds, so 0.5 is stored as 500 ms in timer units.
TEST_F(Rumble, RumbleReachesPadZeroThroughTheOption)
{
    game->InitGameOptions();
    AddRumble(2, 1.0f, 0.5f, BRUMBLESTYLE_STEADY);
    ASSERT_EQ(bRumbleControllers[0].effectCount, 1);
    EXPECT_EQ(bRumbleControllers[0].effects[0].strength, 32767);
    EXPECT_EQ(bRumbleControllers[0].effects[0].length, bkMillisecondsToTimer(500.0f));
    EXPECT_EQ(bRumbleControllers[2].effectCount, 0);

    game->m_options.SetF32(GAMEOPTION_RUMBLESTRENGTH, 0.5f);
    AddRumble(0, 0.5f, 0.25f, BRUMBLESTYLE_PULSE);
    // The first effect is still held, so the new one sits at index 1. The exact product is
    // 8191.75.
    EXPECT_EQ(bRumbleControllers[0].effects[1].strength, 8191) << "0.5 x 32767 x 0.5, truncated";

    // Clears both effects, so the count of 0 at the end shows that the switched-off option kept
    // the last one out.
    StopRumble(0);
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
    game->m_options.SetU8(GAMEOPTION_RUMBLE, 0);
    AddRumble(0, 1.0f, 1.0f, BRUMBLESTYLE_STEADY);
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
}

// Checks both ends of the table and the values just beyond: causes 0 and 33 give 1, while -1 and
// 34 give 0 instead of reading past it. Cause 23 lies inside the range and still does no damage,
// so a 0 does not by itself mean an invalid cause.
TEST(SDamage, TheTableGivesEachCauseItsAmountAndNothingOutsideIt)
{
    EXPECT_EQ(SDamage::GetDamage(DAMAGEDBY_RIVALSTOMP), 999);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(23)), 0);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(0)), 1);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(24)), 40);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(33)), 1);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(-1)), 0);
    EXPECT_EQ(SDamage::GetDamage(EDamagedBy(34)), 0);
}

}   // namespace
