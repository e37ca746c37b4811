// The play level "levels\demo\race" loaded as the game loads a level, over
// the static world "S1", its race started as the level script's action
// starts it and run as the game runs it with tests/data/race/course.pads (one run of
// about 1,500 frames), the game's in-game menus beside it for the HUD: the
// fade and the countdown's texts in the HUD's subtitle, the rev, the roll steered along
// the first side with its trail, a crate knocked and passed once broken, the
// racer held in the rival's lane, the rival boosting round to him and
// bumping him once a lap, four counted bumps winning, Cross on the finish
// screen replaying from the countdown and Circle leaving the level; the
// script condition on the race's outcome true only while it stands won.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/CMunTrail.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CHudBase.h"
#include "Game/InPlayLevelEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "MiniGames/CPropRaceFiend.h"
#include "MiniGames/CPropRaceGhost.h"
#include "MiniGames/CPropRaceGulpo.h"
#include "MiniGames/CRaceManager.h"
#include "Props/CPropDestructableObject.h"
#include "bInput/bInput.h"
#include "feCore/CFProperty.h"
#include "feCore/CFTransform.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

std::array<int, 3> Pixel(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// Where a point shows through the race camera: it stands at (2000, 2500, -2500) looking down 45 degrees at
// (2000, 0, 0), the screen's centre (256, 224), with 60 degrees across the 512 columns (256 / tan 30 = 443.4
// pixels a unit of tangent, the same up and down).
void OnScreen(const float* p, int* x, int* y)
{
    const float dx = p[0] - 2000.0f, dy = p[1] - 2500.0f, dz = p[2] + 2500.0f;
    const float depth = (-dy + dz) * 0.70710678f;
    const float up = (dy + dz) * 0.70710678f;
    *x = int(std::lround(256.0f + 443.4f * dx / depth));
    *y = int(std::lround(224.0f - 443.4f * up / depth));
}

struct RaceLevel : InPlayLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // The game's in-game menus first, for the HUD that shows the countdown.
        LoadInPlay("race", "levels\\demo", "Course", "RaceCamera");
    }
    // A frame as the game runs it: the game's managers and fade, then the worlds through the race camera.
    void Play(int frames)
    {
        for (int i = 0; i < frames; i++) {
            GameFrame();
            played++;
        }
    }

    int played = 0;   // frames since the race's start
};

TEST_F(RaceLevel, TheRaceCountsDownRollsKnocksACrateAndIsWonByFourBumps)
{
    auto* race = Get<CRaceManager>(level, "Race");
    auto* racer = Get<CPropRaceGulpo>(level, "Racer");
    auto* rival = Get<CPropRaceFiend>(level, "Rival");
    auto* crate = Get<CPropDestructableObject>(level, "Crate1");
    auto* ghost = Get<CPropRaceGhost>(level, "GhostA");
    ASSERT_NE(race, nullptr);
    ASSERT_NE(racer, nullptr);
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(race->m_pRival, rival);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), racer);
    EXPECT_EQ(game->m_player.Lives(), 3);

    // The level script's action, the screen black as a level comes up.
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    CFStartRaceManager start;
    start.fRaceManager.node = race;
    StartRaceManager(&start);
    ASSERT_EQ(race->m_state, RACESTATE_INTRO);
    // A level's script opens its way once the race is won, and not before.
    CFHasRaceManagerBeenWon won;
    won.fRaceManager.node = race;
    EXPECT_EQ(HasRaceManagerBeenWon(&won), 0u);
    EXPECT_NEAR(race->m_trackLength, 16000.0f, 30.0f);
    EXPECT_EQ(race->m_pRacers[0], racer);
    auto* ready = static_cast<CRaceGulpoStateReady*>(racer->m_pReadyState);
    PlayPadFile("race/course.pads");
    float speedAt[420] = {};
    auto* rivalRoll = static_cast<CRaceFiendStateRoll*>(rival->m_pRollState);
    auto* subtitle = static_cast<CHud_Subtitle*>(game->m_pHud->m_items[HUDITEM_SUBTITLE].controller);
    ASSERT_NE(subtitle, nullptr);
    std::vector<std::pair<int, std::u16string>> shown;

    int activeAt = -1, crateHitAt = -1;
    float rivalTop = 0.0f, health = rival->m_health;
    std::vector<int> bumps;   // the frames at which the rival's health fell
    for (int frame = 0; frame < 1400 && race->m_state != RACESTATE_FINISHED; frame++) {
        Play(1);
        if (activeAt < 0 && race->m_state == RACESTATE_ACTIVE)
            activeAt = frame;
        if (crateHitAt < 0 && crate->m_hitPoints < 3)
            crateHitAt = frame;
        if (rival->InState(rivalRoll))
            rivalTop = std::fmax(rivalTop, rivalRoll->m_speed);
        if (rival->m_health < health)
            bumps.push_back(frame);
        health = rival->m_health;
        if (frame < 420)
            speedAt[frame] = racer->GetMainBody()->velocity[0];
        if (frame == 420) {
            EXPECT_EQ(racer->CurrentStateCRC(), racer->m_pRollState->m_nameCRC);
            EXPECT_TRUE(racer->m_pTrail->m_active);
            EXPECT_TRUE(ghost->m_initialised);
        }
        if (frame == 150) {
            // "2" in the HUD's subtitle. Overlay space is 640 by 480 about the centre on 512 by 448 pixels
            // (x' = 256 + 0.8 x, y' = 224 - 0.9333 y): the subtitle stands at (0, -140), its text's top left there,
            // at (256, 355), over its grey box of 100 by 40, to (336, 392).
            DrawThrough(camera->fCamera);
            bCheckPicture("race/countdown.png", 2);
            EXPECT_EQ(std::u16string(subtitle->m_pText->fText), u"2");
            int white = 0;
            for (int y = 355; y <= 375; y++)
                for (int x = 256; x <= 276; x++) {
                    const auto c = Pixel(x, y);
                    white += c[0] > 200 && c[1] > 200 && c[2] > 200;
                }
            EXPECT_GT(white, 10) << "the text's glyph";
            const auto box = Pixel(320, 385), grass = Pixel(200, 300);
            EXPECT_TRUE(box[0] > 100 && box[0] == box[1] && box[1] == box[2]) << box[0] << " " << box[1];
            EXPECT_GT(grass[1], grass[0] + 20);
        }
        // The countdown's texts as the HUD's subtitle takes them.
        if (frame < 420 && subtitle->m_pText->fText) {
            const std::u16string text(subtitle->m_pText->fText);
            if (shown.empty() || shown.back().second != text)
                shown.emplace_back(frame, text);
        }
        if (frame == 265) {
            // The rev, revving from the start: its animation value at the top after 255 updates, and the
            // engine note at 44100 after 121 (when the level has its sound).
            EXPECT_EQ(racer->CurrentStateCRC(), ready->m_nameCRC);
            EXPECT_EQ(ready->m_animValue, 3064);
            EXPECT_EQ(ready->m_frequency, ready->m_pRevLoop ? 44100 : 32000);
        }
        if (frame == 330) {
            DrawThrough(camera->fCamera);
            bCheckPicture("race/rolling.png", 2);
            // The crates' middles (1800, 80, 0) and (3000, 80, 0) fall at (230, 217) and (384, 217): brown;
            // the floor between them at (300, 240) green.
            for (const auto& at : {std::array<int, 2>{230, 217}, std::array<int, 2>{384, 217}}) {
                const auto c = Pixel(at[0], at[1]);
                EXPECT_GT(c[0], c[1] + 20) << at[0];
                EXPECT_GT(c[1], c[2]) << at[0];
            }
            const auto floor = Pixel(300, 240);
            EXPECT_GT(floor[1], floor[0] + 20);
            // The racer's yellow skin about where his middle shows (worked out from his position), and his trail
            // behind him (-x).
            int x = 0, y = 0;
            const float middle[4] = {racer->fTransform->fPosition[0], racer->fTransform->fPosition[1] + 40.0f,
                                     racer->fTransform->fPosition[2], 1.0f};
            OnScreen(middle, &x, &y);
            int yellow = 0, trail = 0;
            for (int dy = -8; dy <= 8; dy++) {
                for (int dx = -8; dx <= 8; dx++) {
                    const auto p = Pixel(x + dx, y + dy);
                    yellow += p[0] > 110 && p[1] > 90 && p[2] < 40;   // his skin in the course's dim light
                }
                // Behind the crate he has just passed: the trail's yellow added to the floor's (36, 81, 36).
                for (int dx = -50; dx <= -32; dx++) {
                    const auto p = Pixel(x + dx, y + dy);
                    trail += p[0] > 50 && p[1] > 100;
                }
            }
            EXPECT_GT(yellow, 3) << x << " " << y;
            EXPECT_GT(trail, 10) << x << " " << y;
            EXPECT_GT(racer->fTransform->fPosition[0], 1900.0f) << "rolled through the first crate";
        }
    }
    // The fade of half a second, then four seconds of countdown: "Get ready!" for a second, "3", "2" and "1" a
    // second each, then "Go!" as the roll starts.
    const std::u16string texts[] = {u"Get ready!", u"3", u"2", u"1", u"Go!"};
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(shown[i].second, texts[i]) << i;
        if (i > 0) {
            EXPECT_NEAR(shown[i].first - shown[i - 1].first, 60, 1) << i;
        }
    }
    EXPECT_EQ(shown[4].first, activeAt);
    // The fade of half a second, then four seconds of countdown.
    EXPECT_GE(activeAt, 265);
    EXPECT_LE(activeAt, 275);
    // The stick along the first side adds its request to the track's pull (2000): faster, then back down.
    EXPECT_GT(speedAt[325], 3500.0f);
    EXPECT_LT(speedAt[270], 100.0f);
    EXPECT_GT(crateHitAt, activeAt) << "the crate knocked";
    EXPECT_LT(crate->m_hitPoints, 1) << "and broken";
    // The rival rolls off 2.5 s into the countdown, before the racer. Starting more than half a lap behind
    // him it counts as behind and boosts (4000); the racer, held back to the slowest roll in its lane, is
    // bumped once each time it comes round: four counted bumps, each after the last's second of cooldown
    // spent close, and the fourth wins.
    EXPECT_EQ(rivalTop, 4000.0f) << "the rival boosts";
    ASSERT_EQ(bumps.size(), 4u) << "the race is won by the pad script's run";
    for (size_t i = 1; i < bumps.size(); i++)
        EXPECT_GT(bumps[i] - bumps[i - 1], 60) << i;
    EXPECT_EQ(race->m_state, RACESTATE_FINISHED);
    EXPECT_EQ(HasRaceManagerBeenWon(&won), 1u);
    EXPECT_NEAR(rival->m_health, 100.0f - 4.0f * 33.333332f, 0.001f);
    Play(2);
    EXPECT_EQ(racer->CurrentStateCRC(), racer->m_pFinishedState->m_nameCRC);
    // Cross replays from the countdown once the fade has finished.
    ASSERT_LE(played, 1410) << "the pad script's Cross";
    Play(1411 - played);
    EXPECT_EQ(race->m_replay, 1);
    Play(60);
    EXPECT_EQ(race->m_state, RACESTATE_INTRO);
    EXPECT_EQ(HasRaceManagerBeenWon(&won), 0u) << "raced again";
    EXPECT_EQ(rival->m_health, 100.0f);
    // Won again, Circle leaves: the racer disabled, the camera's stick control back, the level quit.
    race->CompleteRaceGame();
    Play(2);
    ASSERT_LE(played, 1473) << "the pad script's Circle";
    Play(1474 - played);
    EXPECT_EQ(race->m_leave, 1);
    Play(60);
    EXPECT_FALSE(racer->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(game->m_pCameraManager->m_cameraStickEnabled, 1);
    EXPECT_EQ(game->m_gameState, 30) << "quitting";
}

}   // namespace
