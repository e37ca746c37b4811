// The HUD over the fixture world "tests\hudfixture", headless: binding the
// items of its panels, the slide machine frame by frame, the modes, the
// controllers' texts and the health and lives display.
#include "HudFixtureEnv.h"

#include <cmath>
#include <string>
#include <vector>

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CHudControllers.h"
#include "FrontEnd/CHud_HealthLives.h"
#include "FrontEnd/CProgressBar.h"
#include "Game/Characters/TestPlayableCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"
#include "bDisplay/bTexture.h"
#include "feCore/CFResource.h"
#include "bKernel/heap/bHeap.h"

namespace {

TEST_F(Hud, PushedBindsTheItemsOfItsPanels)
{
    EXPECT_EQ(hud->GetID(), FRONTEND_HUD);
    EXPECT_EQ(game->m_pHud, nullptr) << "the root mode takes it in its own menu set-up";
    // Bound: one controller per type on panels 12, 31, 17, 38, 23 and 28.
    for (int type : {0, 1, 3, 5, 6, 7, 8, 10, 11, 12, 15, 16, 19, 21, 24, 29, 32}) {
        SCOPED_TRACE(type);
        ASSERT_NE(Item(type).controller, nullptr);
        EXPECT_EQ(Node(type)->GetType(), type);
        EXPECT_EQ(Item(type).state, HUDSLIDE_OFF);
    }
    // Panel 67's item, and the types 40 and -3, get none.
    EXPECT_EQ(Item(HUDITEM_SCORE2).controller, nullptr);
    auto* icon = Named<CHudItem>("HudMazeIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetType(), 32) << icon->fParent->fName;
    auto* outOfRange = Named<CHudItem>("HudOutOfRange");
    auto* negative = Named<CHudItem>("HudNegative");
    ASSERT_NE(outOfRange, nullptr);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(outOfRange->GetType(), 40);
    EXPECT_EQ(negative->GetType(), -3);
    // The later of the two score displays holds the record; the first, still bound, is hidden.
    EXPECT_STREQ(Node(HUDITEM_SCORE)->fName, "HudScoreDisplayAgain");
    auto* first = Named<CHudItem>("HudScoreDisplay");
    EXPECT_FALSE(first->fFlags & FWORLDNODE_SHOWN);
    // Anchor 264: the start is the position plus the offset; the resting place the position.
    float start[2];
    Node(HUDITEM_VEXLOCOINS)->GetStartPos(&start);
    EXPECT_EQ(start[0], 640.0f);
    EXPECT_EQ(start[1], 200.0f);
    EXPECT_EQ(Item(HUDITEM_VEXLOCOINS).onScreenX, 240.0f);
    EXPECT_EQ(X(HUDITEM_VEXLOCOINS), 640.0f) << "placed at its start";
    EXPECT_EQ(Item(HUDITEM_SUBTITLE).stayTime, 0.0f);
    EXPECT_EQ(Item(HUDITEM_VEXLOCOINS).stayTime, HUD_STAY_TIME);
    EXPECT_EQ(Item(HUDITEM_KEYDOOR).autoVisible, 0u);
    EXPECT_EQ(Item(HUDITEM_TRADESHOWTIMER).autoVisible, 0u);
    EXPECT_EQ(hud->m_renderEnabled, 1);
    EXPECT_EQ(hud->GetPanel(HUDPANEL_MAIN)->m_hudSelected, 1);
    EXPECT_EQ(hud->GetPanel(HUDPANEL_ALWAYS)->m_hudSelected, 1);
    EXPECT_EQ(hud->GetPanel(HUDPANEL_BOSS)->m_hudSelected, 0);
    // The letterbox bars: shown, at alpha 2.
    ASSERT_NE(hud->m_pBarTop, nullptr);
    EXPECT_TRUE(hud->m_pBarTop->fFlags & FWORLDNODE_SHOWN);
    EXPECT_NEAR(hud->m_pBarTop->fProperties[FOVERLAYPROP_ALPHA].value * 128.0f, 2.0f, 0.01f);
}

// A type bound again takes the record, and the controller it replaces goes.
TEST_F(Hud, BindingAPanelAgainReplacesItsControllersWithoutLeaking)
{
    int largest = 0;
    const int before = bkHeapFreeSpace(&largest);
    hud->InitPanel(hud->GetPanel(HUDPANEL_MINIGAME));
    EXPECT_STREQ(Node(HUDITEM_SCORE)->fName, "HudScoreDisplayAgain");
    EXPECT_EQ(bkHeapFreeSpace(&largest), before) << "as much free as before";
}

TEST_F(Hud, AnchorsOtherThanThePlainOneScaleThePosition)
{
    CHudItem* coins = Node(HUDITEM_VEXLOCOINS);
    const float saved[2] = {g_HUD_X_TRANSLATE_FAC, g_HUD_Y_TRANSLATE_FAC};
    g_HUD_X_TRANSLATE_FAC = 2.0f;
    g_HUD_Y_TRANSLATE_FAC = 0.5f;
    coins->fProperties[FOVERLAYPROP_X].value = 240.0f;
    float start[2];
    coins->PostLoadFixup(world, 1);
    coins->GetStartPos(&start);
    EXPECT_EQ(start[0], 640.0f) << "anchor 264 ignores the factors";
    auto* data = static_cast<CECFrontEnd_HudItem*>(coins->fEntityClass);
    data->fWidgetId = 8;
    coins->PostLoadFixup(world, 1);
    coins->GetStartPos(&start);
    EXPECT_EQ(start[0], 240.0f * 2.0f + 400.0f);
    EXPECT_EQ(start[1], 200.0f * 0.5f);
    data->fWidgetId = 264;
    g_HUD_X_TRANSLATE_FAC = saved[0];
    g_HUD_Y_TRANSLATE_FAC = saved[1];
}

// The coin counter: a pick-up slides it in over 0.25 s, it counts, stays 5 s
// and slides out; the text is the coins taken.
TEST_F(Hud, TheCoinCounterSlidesInCountsAndSlidesOutFiveSecondsLater)
{
    CCollectiblesManager& coins = *game->m_pCollectiblesManager;
    coins.m_collected[COLLECTIBLETYPE_COIN] = 7;
    hud->UpdateVexloCoins(false);
    EXPECT_EQ(Item(3).state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(TextOf(static_cast<CHud_VexloCoins*>(Item(3).controller)->m_pAmount), "7\n");
    std::vector<uint32_t> states;
    for (int frame = 0; frame < 60 * 6; frame++) {
        Frame();
        if (states.empty() || states.back() != Item(3).state)
            states.push_back(Item(3).state);
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{2, 3, 4, 5, 0}));
    EXPECT_EQ(X(3), 640.0f) << "back at its start";
    EXPECT_FALSE(Node(3)->fFlags & FWORLDNODE_SHOWN) << "hidden once out";
}

// Rows of calls against item 3's record, frame by frame (60 frames a second).
TEST_F(Hud, StayTimesFollowTheCalls)
{
    auto onFor = [&](int frames) {
        int on = 0;
        for (int i = 0; i < frames; i++) {
            Frame();
            on += Item(3).state != HUDSLIDE_OFF;
        }
        return on;
    };
    // ShowItem(3) on an idle item keeps 5 s (with 0.25 s each way).
    hud->ShowItem(3, 3.0f);
    EXPECT_NEAR(onFor(60 * 7), 60 * 5.5, 3);
    // ShowItem(8) keeps 8 s; a later ShowItem(2) while shown keeps 8.
    hud->ShowItem(3, 8.0f);
    Frames(60);
    hud->ShowItem(3, 2.0f);
    EXPECT_EQ(hud->GetRemainingActiveTime(3), 8.0f) << "the whole stay, not what is left";
    EXPECT_NEAR(onFor(60 * 10), 60 * 8.25, 3);
    EXPECT_EQ(Item(3).stayTime, HUD_STAY_TIME) << "a slide-out resets the stay";
    // A silent refresh of an idle item only restarts its timer.
    Item(3).shownTime = 1.0f;
    hud->UpdateVexloCoins(true);
    EXPECT_EQ(Item(3).state, HUDSLIDE_OFF);
    EXPECT_EQ(Item(3).shownTime, 0.0f);
    // HideItem on an item sliding out or off does nothing; on one on screen it slides out.
    for (uint32_t state : {0u, 4u, 5u}) {
        Item(3).state = state;
        hud->HideItem(3);
        EXPECT_EQ(Item(3).state, state);
    }
    Item(3).state = HUDSLIDE_ON;
    hud->HideItem(3);
    EXPECT_EQ(Item(3).state, HUDSLIDE_OUTREQUESTED);
    Frames(30);
    // Bad numbers do nothing.
    for (int bad : {-1, 33, 1000}) {
        hud->ShowItem(bad, 1.0f);
        hud->HideItem(bad);
        hud->SetItemVisible(bad, 1);
        hud->SetTimeToStayActive(bad, 2.0f);
        hud->UpdateMazeMundotsOfType(false, bad);
        EXPECT_EQ(hud->GetRemainingActiveTime(bad), 0.0f);
    }
    // An item on an unselected panel is not shown, not even its stay changed.
    hud->ShowItem(HUDITEM_BOSSHEALTH, 9.0f);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_OFF);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).stayTime, HUD_STAY_TIME);
}

TEST_F(Hud, ThePowerPillItemNeverTimesOutWithoutAHeroInTheLevel)
{
    hud->SetActivePowerPill(POWERPILL_STOMP, 2, false);
    Frames(60 * 8);
    EXPECT_EQ(Item(HUDITEM_POWERPILL).state, HUDSLIDE_ON);
    auto* pills = static_cast<CHud_PowerPill*>(Item(HUDITEM_POWERPILL).controller);
    EXPECT_EQ(TextOf(pills->m_pAmount), "2");
    EXPECT_TRUE(pills->m_pills[POWERPILL_STOMP]->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(pills->m_pAmount->fFlags & FWORLDNODE_SHOWN) << "the amount always hidden";
    // No pill keeps the current index: showing again shows the stomp pill.
    pills->SetNewPill(POWERPILL_NONE);
    EXPECT_EQ(pills->m_currentPill, POWERPILL_STOMP);
    EXPECT_FALSE(pills->m_pills[POWERPILL_STOMP]->fFlags & FWORLDNODE_SHOWN);
    pills->SetVisible(true);
    EXPECT_TRUE(pills->m_pills[POWERPILL_STOMP]->fFlags & FWORLDNODE_SHOWN);
    // Flashing off shows no pill and shortens the stay to 1 s.
    hud->FlashPowerPill(POWERPILL_STOMP, false);
    EXPECT_EQ(Item(HUDITEM_POWERPILL).stayTime, 1.0f);
}

// Boss mode: the boss bar slides in at once and stays; the main panel's
// items go on; back to the main mode the boss panel is switched off only once
// its item has slid out.
TEST_F(Hud, ModeSwitchesSwitchOldPanelsOffOnlyAfterTheirItemsSlidOut)
{
    CPanel* boss = hud->GetPanel(HUDPANEL_BOSS);
    hud->SetBossMode();
    EXPECT_EQ(boss->m_hudSelected, 1);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).stayTime, HUD_STAY_FOREVER);
    Frames(60 * 10);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_ON);
    EXPECT_FLOAT_EQ(X(HUDITEM_BOSSHEALTH), 0.0f);
    hud->SetDisplayBossHealth(0.5f);
    auto* bar = static_cast<CHud_Bar*>(Item(HUDITEM_BOSSHEALTH).controller);
    EXPECT_EQ(bar->m_pBar->GetCurrentPercentage(), 0.5f);
    hud->SetMainMode();
    EXPECT_EQ(boss->m_hudSelected, 0);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_OUTREQUESTED);
    Frame();
    EXPECT_TRUE(boss->IsActive()) << "still on while its item slides out";
    Frames(20);
    EXPECT_FALSE(boss->IsActive());
    EXPECT_EQ(hud->m_panelsChanged, 0);
    // An unchanged value without force does not show the bar again.
    hud->SetDisplayBar(HUDITEM_BOSSHEALTH, 0.5f, 0);
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_OFF);
}

TEST_F(Hud, DeactivateStopsDrawingAtOnceAndActivateWithSnapPutsItemsInPlace)
{
    hud->Deactivate(false, true);
    EXPECT_EQ(hud->m_renderEnabled, 0);
    hud->Activate(true);
    EXPECT_EQ(hud->m_renderEnabled, 1);
    EXPECT_EQ(Item(HUDITEM_VEXLOCOINS).state, HUDSLIDE_ON);
    EXPECT_EQ(X(HUDITEM_VEXLOCOINS), 240.0f) << "in place in the same frame";
    EXPECT_EQ(Item(HUDITEM_SUBTITLE).state, HUDSLIDE_OFF) << "the subtitle is left alone";
    EXPECT_EQ(Item(HUDITEM_POWERPILL).state, HUDSLIDE_OFF) << "the hero holds no pill";
    EXPECT_EQ(Item(HUDITEM_BOSSHEALTH).state, HUDSLIDE_OFF) << "an unselected panel";
    hud->Deactivate(false, true);
    EXPECT_EQ(Item(HUDITEM_VEXLOCOINS).state, HUDSLIDE_OUTREQUESTED);
    Frames(20);
    hud->Activate(false);
    EXPECT_EQ(Item(HUDITEM_VEXLOCOINS).state, HUDSLIDE_INREQUESTED) << "without snap they slide";
}

TEST_F(Hud, CountdownTextRestartsTheSlideInOnEveryCall)
{
    CCountdown countdown;
    hud->SetCountdownTimerString(&countdown, u"0:30");
    Frames(30);
    EXPECT_EQ(Item(HUDITEM_COUNTDOWN).state, HUDSLIDE_ON);
    hud->SetCountdownTimerString(&countdown, u"0:29");
    EXPECT_EQ(Item(HUDITEM_COUNTDOWN).state, HUDSLIDE_INREQUESTED);
    EXPECT_EQ(hud->m_pCurrentCountdown, &countdown);
    EXPECT_EQ(TextOf(static_cast<CHud_Countdown*>(Item(HUDITEM_COUNTDOWN).controller)->m_pText), "0:29");
    hud->Reset();
    EXPECT_EQ(countdown.m_stopped, 1);
    EXPECT_EQ(hud->m_pCurrentCountdown, nullptr);
    EXPECT_EQ(Item(HUDITEM_COUNTDOWN).state, HUDSLIDE_OUTREQUESTED);
    EXPECT_EQ(Item(HUDITEM_COUNTDOWN).stayTime, 0.0f);
}

TEST_F(Hud, TimeTextsAndCounters)
{
    auto* time = static_cast<CHud_Subtitle*>(Item(HUDITEM_TIME2).controller);
    const struct {
        float seconds;
        int longForm, hundredths;
        const char* text;
    } rows[] = {{75.5f, 0, 1, "1 : 15 . 50"}, {9.25f, 0, 0, "09"},  {9.25f, 0, 1, "09 . 25"},
                {9.25f, 1, 0, "0 : 09"},      {-4.0f, 0, 0, "00"}, {3600.0f, 0, 0, "60 : 00"}};
    for (const auto& row : rows) {
        time->SetTimeString(row.seconds, row.longForm, row.hundredths);
        EXPECT_EQ(TextOf(time->m_pText), row.text) << row.seconds;
    }
    EXPECT_EQ(time->m_pBackground, nullptr) << "type 12 has no background";
    EXPECT_NE(static_cast<CHud_Subtitle*>(Item(HUDITEM_SUBTITLE).controller)->m_pBackground, nullptr);
    // SetDisplayTime goes to the first time item on a selected panel: 12 here (17 is not selected).
    hud->SetDisplayTime(61.0f, 0, 0);
    EXPECT_EQ(TextOf(time->m_pText), "1 : 01");
    // Maze lives: 3 show all three from y -20; 1 only the third, at -20; beyond 0 to 3 is clamped.
    CMazeManager& maze = *game->m_pMazeManager;
    auto* lives = static_cast<CHud_MazeLives*>(Item(HUDITEM_MAZELIVES).controller);
    const struct {
        int lives;
        bool shown[3];
        float y[3];
    } mazeRows[] = {{3, {true, true, true}, {-20, 0, 20}}, {1, {false, false, true}, {0, 0, -20}},
                    {9, {true, true, true}, {-20, 0, 20}}, {-2, {false, false, false}, {0, 0, 0}}};
    for (const auto& row : mazeRows) {
        maze.m_lives = row.lives;
        lives->UpdateHud();
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(row.lives * 10 + i);
            EXPECT_EQ(bool(lives->m_lives[i]->fFlags & FWORLDNODE_SHOWN), row.shown[i]);
            if (row.shown[i]) {
                EXPECT_EQ(lives->m_lives[i]->fProperties[FOVERLAYPROP_Y].value, row.y[i]);
            }
        }
    }
    // A score whose first text is "0" still shows every digit of a later one.
    auto* score = static_cast<CHud_Mundots*>(Item(HUDITEM_MUNDOTS).controller);
    game->m_player.GameScore(0);
    hud->UpdateMundots(false);
    EXPECT_EQ(TextOf(score->m_pAmount), "0");
    game->m_player.GameScore(1234567);
    hud->UpdateMundots(false);
    EXPECT_EQ(TextOf(score->m_pAmount), "1234567");
    EXPECT_EQ(TextOf(score->m_pZoom), "1234567");
    score->m_zoomState = 0;
    // The score zoom restarts only from state 0: each refresh during a zoom only changes the text.
    game->m_player.GameScore(120);
    hud->UpdateMundots(false);
    EXPECT_EQ(score->m_zoomState, 1);
    EXPECT_EQ(TextOf(score->m_pAmount), "120");
    int zooms = 1;
    for (int frame = 0; frame < 40; frame++) {
        const int before = score->m_zoomState;
        hud->UpdateMundots(false);
        zooms += before == 0 && score->m_zoomState == 1;
        Frame();
    }
    EXPECT_LT(zooms, 40 / 10 + 2) << "a new zoom only every 0.25 s or so";
    EXPECT_GE(zooms, 2);
}

// The boss bar half full and the coin counter, as drawn. Overlay space maps
// to the frame as x' = 256 + 0.8 x, y' = 224 - 0.9333 y: the boss bar (its
// item at 0, -200, 120 long, half of it filled) runs from x' 256 to 304 at
// y' 411, nothing drawn to its right beyond its background's 352.
TEST_F(Hud, TheBossBarAndTheCoinCounterLookAsStored)
{
    CCollectiblesManager& coins = *game->m_pCollectiblesManager;
    coins.m_collected[COLLECTIBLETYPE_COIN] = 12;
    hud->SetBossMode();
    hud->SetDisplayBossHealth(0.5f);
    hud->UpdateVexloCoins(false);
    Frames(60);
    const std::vector<uint8_t> frame = ShownFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_FALSE(Dark(Pixel(frame, 270, 411))) << "the filled half";
    EXPECT_TRUE(Dark(Pixel(frame, 380, 411))) << "beyond the bar";
    EXPECT_TRUE(Dark(Pixel(frame, 256, 300))) << "nothing in the middle";
    ExpectAsStored(frame, "hudbars.png");
}

// Health and lives with a maximum of 9: the refreshes and their animations.
struct HudHealth : Hud {
    void SetUp() override
    {
        Hud::SetUp();
        game->m_pHud = hud;
        health = static_cast<CHud_HealthLives*>(Item(HUDITEM_HEALTHLIVES).controller);
        ASSERT_NE(health, nullptr);
        game->m_player.IncMaxHealth(6);
        game->m_player.Health(9);
        game->m_player.Lives(3);
        hud->SetItemVisible(HUDITEM_HEALTHLIVES, 1);
        Frames(30);
    }
    void TearDown() override
    {
        game->m_pHud = nullptr;
        Hud::TearDown();
    }
    // Runs frames until no animation is left (at most `limit`); the frames run.
    int Settle(int limit = 600)
    {
        int frames = 0;
        while (Node(HUDITEM_HEALTHLIVES)->m_needsUpdate && frames < limit) {
            Frame();
            frames++;
        }
        return frames;
    }
    CHud_HealthLives* health = nullptr;
};

TEST_F(HudHealth, InitFindsEveryPartAndMakesSevenShardsPerChunk)
{
    for (int i = 0; i < HUD_HEALTH_CHUNKS; i++) {
        ASSERT_NE(health->m_icons[i].node, nullptr) << i;
        for (const SHealthShard& shard : health->m_icons[i].shards) {
            ASSERT_NE(shard.node, nullptr);
            EXPECT_EQ(shard.node->fParent, Node(HUDITEM_HEALTHLIVES));
            EXPECT_EQ(shard.node->fPriority, health->m_icons[i].node->fPriority);
        }
    }
    for (int g = 0; g < 3; g++) {
        EXPECT_NE(health->m_frameA[g], nullptr);
        EXPECT_NE(health->m_frameB[g], nullptr);
        EXPECT_NE(health->m_frameC[g], nullptr);
    }
    EXPECT_EQ(health->m_frameC[0], Node(HUDITEM_HEALTHLIVES));
    for (const SHudLife& life : health->m_lives) {
        EXPECT_NE(life.icon, nullptr);
        EXPECT_NE(life.shadow, nullptr);
    }
    EXPECT_NE(health->m_pLivesText, nullptr);
    ASSERT_NE(health->m_pStaticLifeTexture, nullptr);
    ASSERT_NE(health->m_pDeathTexture, nullptr);
    ASSERT_NE(health->m_pDeathTexture->fTexture, nullptr);
    EXPECT_EQ(health->m_pDeathTexture->fTexture->frames, 9) << "one frame per picture";
    // The chunk shard starts, worked by hand: chunk 4 (i mod 3 = 1, group 1) at (-28, 16), turned -90.
    EXPECT_EQ(health->m_icons[4].position[0], -28.0f);
    EXPECT_EQ(health->m_icons[4].position[1], 16.0f);
    EXPECT_EQ(health->m_icons[4].angle, -90.0f);
    EXPECT_EQ(health->m_shownHealth, 9);
    EXPECT_EQ(health->m_shownLives, 3);
}

TEST_F(HudHealth, OneHealthLostShattersTheLastChunkAlone)
{
    game->m_player.Health(6);   // a refresh of 9 to 6 shatters chunk 8 with its group (2)
    Settle();
    game->m_player.Health(5);
    SHealthIcon& chunk = health->m_icons[5];
    EXPECT_EQ(chunk.state, HEALTHICON_SHATTERING);
    EXPECT_NEAR(chunk.node->fProperties[FOVERLAYPROP_RED].value * 128.0f, 40.0f, 0.01f) << "grey at once";
    // Shard 2's path worked by hand: a = 2 * 2pi/7, v = (20 sin a, 20 cos a); per frame of
    // 1/60 s the y speed loses 150/60 first, then the shard moves by v / 60. The refresh
    // itself moves it once, then each of three frames.
    const SHealthShard& shard = chunk.shards[2];
    const float a = 2.0f * 0.8975979f;
    float x = chunk.position[0], y = chunk.position[1];
    float vy = 20.0f * std::cos(a);
    for (int move = 0; move < 4; move++) {
        vy -= 150.0f / 60.0f;
        x += 20.0f * std::sin(a) / 60.0f;
        y += vy / 60.0f;
    }
    Frames(3);
    EXPECT_NEAR(shard.node->fProperties[FOVERLAYPROP_X].value, x, 1e-3);
    EXPECT_NEAR(shard.node->fProperties[FOVERLAYPROP_Y].value, y, 1e-3);
    EXPECT_NEAR(x, -12.0f + 4.0f * 20.0f * 0.9749279f / 60.0f, 1e-3) << "chunk 5 starts at (-4 - 8, -10 + 8)";
    EXPECT_EQ(chunk.position[1], -2.0f);
    Settle();
    EXPECT_EQ(chunk.state, HEALTHICON_EMPTY);
    EXPECT_FALSE(shard.node->fFlags & FWORLDNODE_SHOWN);
}

TEST_F(HudHealth, DroppingBelowAGroupFadesTheWholeGroup)
{
    game->m_player.Health(4);
    Settle();
    EXPECT_EQ(health->m_shownGroup, 1);
    game->m_player.Health(3);   // 4 to 3: chunk 3 goes with group 1
    EXPECT_EQ(health->m_icons[3].state, HEALTHICON_SHATTERINGGROUP);
    for (CFWorldNodeOverlay* frame : {health->m_frameA[1], health->m_frameB[1], health->m_frameC[1]})
        EXPECT_NE(frame->fProperties[FOVERLAYPROP_ALPHA].task, FPROPERTY_NOTASK) << "fading";
    for (int i = 3; i < 9; i++)
        EXPECT_NE(health->m_icons[i].node->fProperties[FOVERLAYPROP_ALPHA].task, FPROPERTY_NOTASK) << i;
    EXPECT_EQ(health->m_icons[2].node->fProperties[FOVERLAYPROP_ALPHA].task, FPROPERTY_NOTASK);
    Settle();
    EXPECT_EQ(health->m_icons[3].state, HEALTHICON_ABSENT);
    EXPECT_EQ(health->m_shownGroup, 0);
}

TEST_F(HudHealth, LivesLostPlayTheDeathAndManyLivesShowTheCount)
{
    game->m_player.Lives(2);
    EXPECT_EQ(health->m_lives[2].state, LIFE_DYING);
    EXPECT_EQ(health->m_lives[2].icon->fTexture, health->m_pDeathTexture);
    EXPECT_EQ(health->m_lives[0].icon->fTexture, health->m_pStaticLifeTexture);
    const int frames = Settle();
    EXPECT_NEAR(frames, 60, 2) << "a second of death";
    EXPECT_EQ(health->m_lives[2].state, LIFE_GONE);
    EXPECT_FALSE(health->m_lives[2].icon->fFlags & FWORLDNODE_SHOWN);
    // Twelve lives: one icon and the count.
    game->m_player.Lives(12);
    EXPECT_EQ(TextOf(health->m_pLivesText), "12x");
    EXPECT_TRUE(health->m_pLivesText->fFlags & FWORLDNODE_SHOWN);
    EXPECT_TRUE(health->m_lives[1].icon->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(health->m_lives[0].icon->fFlags & FWORLDNODE_SHOWN);
    // 7 to 6: six icons, no death.
    game->m_player.Lives(7);
    game->m_player.Lives(6);
    for (const SHudLife& life : health->m_lives) {
        EXPECT_EQ(life.state, LIFE_ALIVE);
        EXPECT_TRUE(life.icon->fFlags & FWORLDNODE_SHOWN);
    }
    EXPECT_FALSE(health->m_pLivesText->fFlags & FWORLDNODE_SHOWN);
    // Six lives in two columns from x -(16*2 + 16) - 32 = -80: y -20, 0, 20, then a column to the left.
    EXPECT_EQ(health->m_lives[0].icon->fProperties[FOVERLAYPROP_X].value, -80.0f);
    EXPECT_EQ(health->m_lives[2].icon->fProperties[FOVERLAYPROP_Y].value, 20.0f);
    EXPECT_EQ(health->m_lives[3].icon->fProperties[FOVERLAYPROP_X].value, -96.0f);
    EXPECT_EQ(health->m_lives[3].icon->fProperties[FOVERLAYPROP_Y].value, -20.0f);
    EXPECT_EQ(health->m_lives[3].shadow->fProperties[FOVERLAYPROP_X].value, -92.0f);
}

TEST_F(HudHealth, AChangeDuringAnAnimationIsDrawnAtTheNextFullRefresh)
{
    game->m_player.Health(8);
    EXPECT_EQ(health->m_icons[8].state, HEALTHICON_SHATTERING);
    game->m_player.Health(7);
    EXPECT_EQ(health->m_shownHealth, 8) << "only the animation ran";
    EXPECT_EQ(health->m_icons[7].state, HEALTHICON_FULL);
    Settle();
    game->m_player.Health(7);
    EXPECT_EQ(health->m_shownHealth, 7);
    EXPECT_EQ(health->m_icons[7].state, HEALTHICON_SHATTERING);
    // A slide-in forces the refresh even during an animation.
    game->m_player.Health(6);
    health->SetVisible(true);
    EXPECT_EQ(health->m_shownHealth, 6);
}

TEST_F(HudHealth, ASaveJustLoadedDrawsWithoutAnimations)
{
    game->m_gameFlags |= GAMEFLAG_LOADINGSAVEDGAME;
    game->m_player.Lives(1);
    game->m_player.Health(4);
    EXPECT_EQ(health->m_shownHealth, 4);
    EXPECT_EQ(health->m_shownLives, 1);
    for (const SHudLife& life : health->m_lives)
        EXPECT_NE(life.state, LIFE_DYING);
    EXPECT_EQ(health->m_icons[4].state, HEALTHICON_EMPTY);
    EXPECT_FALSE(health->m_icons[4].node->fFlags & FWORLDNODE_SHOWN) << "empty chunks hidden";
    EXPECT_TRUE(health->m_icons[3].node->fFlags & FWORLDNODE_SHOWN);
    game->m_gameFlags &= ~GAMEFLAG_LOADINGSAVEDGAME;
}

TEST_F(HudHealth, ResetAfterTheHerosDeath)
{
    game->m_player.Lives(2);
    game->m_player.Health(1);
    hud->ResetHealthAndLives();
    EXPECT_EQ(health->m_lives[2].state, LIFE_GONE);
    EXPECT_EQ(health->m_lives[0].state, LIFE_ALIVE);
    EXPECT_EQ(health->m_icons[0].state, HEALTHICON_FULL);
    EXPECT_EQ(Node(HUDITEM_HEALTHLIVES)->m_needsUpdate, 0);
}

// A life lost plays the nine frames of "t_mundeath", 112 ms each, on its
// icon as the HUD times them: its timer starts at the refresh (one frame's
// time) and grows a frame's time each frame, so n frames later it is
// (n + 1) / 60 s and the frame (n + 1) * 1000 / 60 / 112, until the death
// ends past 1 s. The frame is the one drawn, whatever time the icon's
// overlay keeps of its own.
TEST_F(HudHealth, ADyingLifeDrawsTheDeathFramesByItsTime)
{
    ASSERT_NE(health->m_pDeathTexture, nullptr);
    ASSERT_NE(health->m_pDeathTexture->fTexture, nullptr);
    const _TBTexture* death = health->m_pDeathTexture->fTexture;
    ASSERT_EQ(death->frames, 9);
    game->m_player.Lives(2);
    const SHudLife& dying = health->m_lives[2];
    ASSERT_EQ(dying.state, LIFE_DYING);
    const struct {
        int frames;   // since the life was lost
        int drawn;    // the frame drawn
    } rows[] = {{3, 0}, {20, 3}, {40, 6}, {50, 7}, {56, 8}};   // 67, 350, 683, 850 and 950 ms
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frames);
        Frames(row.frames - run);
        run = row.frames;
        ASSERT_EQ(dying.state, LIFE_DYING);
        EXPECT_EQ(dying.icon->fFixedFrame, row.drawn);
        EXPECT_EQ(death->currentFrame, row.drawn) << "as drawn";
    }
    Frames(5);
    EXPECT_EQ(dying.state, LIFE_GONE);
}

// Mid-animation pictures, one after the other on the same HUD: the score's
// zoom a quarter second in, a life dying (3 to 2) and the health group
// shattering (9 to 6: chunk 9 breaks, group 3 greys), each a third of a second
// in. Overlay space maps to the frame as x' = 256 + 0.8 x, y' = 224 - 0.9333 y.
// Worked by hand from the placements and pictures:
// - the score item rests at (-240, 200): its text starts at (64, 37) and the
//   plain "120" ends above y' 62; the zoom copy, near 2.25 times as large
//   mid-pulse, lays its digits' bottom strokes over (96, 72), dark once it ends;
// - the health item rests at (-200, -150); life 3 sits at (-80, 20) in it, so
//   (-280, -130), that is (32, 345): while dying, 21 frames after the loss
//   (350 ms of 112 ms frames), the death's frame 3, whose colour there is
//   (250, 139, 40) (the green falls by 27 a frame from frame 0's 220), dark
//   once gone;
// - chunk 1 at (-4, 23), so (93, 342), keeps the chunk's green (40, 200, 60);
//   chunk 9 at (-20, 6), so (80, 358), is already greying: less green.
TEST_F(HudHealth, TheScoreZoomAShatteringGroupAndADyingLifeLookAsStored)
{
    struct Expect {
        int x, y;
        int low[3], high[3];   // each channel within [low, high]
    };
    const Expect dark[2] = {{96, 72, {0, 0, 0}, {15, 15, 15}}, {32, 345, {0, 0, 0}, {15, 15, 15}}};
    const Expect lit = {96, 72, {0, 16, 16}, {15, 255, 255}};   // the copy's colour (0, 102, 127): no red
    const Expect dying = {32, 345, {235, 125, 25}, {255, 153, 50}};
    const Expect green = {93, 342, {30, 188, 48}, {48, 205, 66}};
    const Expect greying = {80, 358, {0, 120, 0}, {80, 185, 80}};
    const struct {
        const char* picture;
        void (*start)(HudHealth&);
        int frames;
        std::vector<Expect> pixels;
    } rows[] = {
        {"hudzoom.png",
         [](HudHealth& t) {
             t.hud->SetItemVisible(HUDITEM_MUNDOTS, 1);
             t.Frames(30);
             t.game->m_player.GameScore(120);
             t.hud->UpdateMundots(false);
         },
         15,
         {lit, green}},
        {"huddeath.png", [](HudHealth& t) { t.game->m_player.Lives(2); }, 20, {dark[0], dying, green}},
        {"hudshatter.png", [](HudHealth& t) { t.game->m_player.Health(6); }, 20, {dark[1], green, greying}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        row.start(*this);
        Frames(row.frames);
        const std::vector<uint8_t> frame = ShownFrame();
        ASSERT_FALSE(frame.empty());
        for (const Expect& e : row.pixels) {
            const std::vector<int> rgb = Pixel(frame, e.x, e.y);
            for (int c = 0; c < 3; c++) {
                EXPECT_GE(rgb[c], e.low[c]) << e.x << "," << e.y << " channel " << c;
                EXPECT_LE(rgb[c], e.high[c]) << e.x << "," << e.y << " channel " << c;
            }
        }
        ExpectAsStored(frame, row.picture);
        Settle();
    }
}

}   // namespace
