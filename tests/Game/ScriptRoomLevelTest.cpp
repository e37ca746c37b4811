// The demo disc's play level "levels\demo\scriptroom", loaded over the static
// world "S1" and played headless with the hero walked up its middle line by
// a pad script, every step the level script's work: at load his mood and
// eyes change; the pressed switch unlocks the gate, which the script then
// opens; the open gate lowers the spike row and starts the countdown; a box
// hurts him and makes him recoil, another freezes him until a timer's
// condition frees him a second later; a plane takes the coin on the high
// shelf, which fades in the hidden disc; on it he counts the counter to 1,
// which gives the ferry its new run and starts it.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "Framework/Player/CPlayer.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/PuzzleRoomEnv.h"
#include "Props/CCollectible.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropDoors.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CPropSwitch.h"
#include "Props/CPropTimedCollectible.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

struct ScriptRoom : PuzzleRoomEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // A HUD of its own, which the freeze brings its wide-screen bars in on and the countdown shows its
        // clock on (the game makes one as its modes start).
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        level = LoadHeroLevel("scriptroom", "levels\\demo", "Room", "RoomCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_TRUE(hero && camera);
        game->m_controllers.Enable(true);
        button = Get<CPropSwitch>(level, "Button");
        gate = Get<CPropDoors>(level, "Gate");
        spikes = Get<CPropAnimatingSpikes>(level, "Spikes");
        coin = Get<CCollectible>(level, "Coin");
        disc = Get<CPropTimedCollectible>(level, "Disc");
        ferry = Get<CPropMovingPlatform>(level, "Ferry");
        tally = Get<CCounter>(level, "Tally");
        thaw = Get<CTimer>(level, "Thaw");
        clock = Get<CCountdown>(level, "Clock");
        ASSERT_TRUE(button && gate && spikes && coin && disc && ferry && tally && thaw && clock);
    }
    void TearDown() override
    {
        delete game->m_pHud;
        game->m_pHud = nullptr;
        PuzzleRoomEnv::TearDown();
    }
    // Pixels worked out by hand (see PuzzleRoomEnv):
    //   - (150, 200) the floor;
    //   - the gate's leaves, open, 150 aside: their fronts' middles (+-150, 100, -810) lie 1866 deep and 428
    //     below the view's middle, row 224 + 428 / 1866 x 517 = 343 (their handles there: row 330 above is
    //     plain), columns 256 +- 150 / 1866 x 443 = 292 and 220, wood; between them the floor;
    //   - the ferry's top (700, 10, 0) at rest: 2555 deep, 8 above the middle, (377, 222), (120, 120, 140) ->
    //     (56, 56, 66); at its run's far end (700, 10, 600): 3024 deep, 383 above, (359, 159).
    static void ExpectFerry(int x, int y) { ExpectPixelByHand(x, y, 56, 56, 66); }

    CPropGulpo* hero = nullptr;
    CPropSwitch* button = nullptr;
    CPropDoors* gate = nullptr;
    CPropAnimatingSpikes* spikes = nullptr;
    CCollectible* coin = nullptr;
    CPropTimedCollectible* disc = nullptr;
    CPropMovingPlatform* ferry = nullptr;
    CCounter* tally = nullptr;
    CTimer* thaw = nullptr;
    CCountdown* clock = nullptr;
};

TEST_F(ScriptRoom, TheScriptPlaysEachStep)
{
    ASSERT_NE(hero->m_pPlayer, nullptr);
    ASSERT_NE(hero->m_pAttachmentManager, nullptr);
    const int health = hero->m_pPlayer->Health();
    FirstFrame pressed, unlocking, opening, open, extended, retracting, retracted, counting, hurt, recoiling,
        frozen, thawed, collected, fading, counted, started, newRun, countdownOver;
    int hurts = 0, lastHealth = health, lastUnlocking = -1;
    float frozenAt = 0.0f, frozenStill = 0.0f;
    uint32_t barsOnFreeze = HUDBARS_OUT, barsOnRelease = HUDBARS_IN;
    PlayPadFile("puzzles/scriptwalk.pad");
    for (int frame = 1; frame <= 740; frame++) {
        Frames(1);
        if (frame == 2) {
            // At load the condition node changed his mood and, through the manager's hero, his eyes (the left
            // shut), and brought the spikes up.
            EXPECT_EQ(hero->m_mood, 4);
            EXPECT_EQ(hero->m_pAttachmentManager->m_eyeShape, GULPOEYES_LEFTSHUT);
        }
        pressed.Note(button->m_state == SWITCH_PRESSED, frame);
        unlocking.Note(gate->m_doorState == DOOR_UNLOCKING, frame);
        if (gate->m_doorState == DOOR_UNLOCKING)
            lastUnlocking = frame;
        opening.Note(gate->m_doorState == DOOR_OPENING, frame);
        open.Note(gate->m_doorState == DOOR_OPEN, frame);
        extended.Note(spikes->m_state == SPIKES_EXTENDED, frame);
        retracting.Note(extended.frame > 0 && spikes->m_state == SPIKES_RETRACTING, frame);
        retracted.Note(retracting.frame > 0 && spikes->m_state == SPIKES_RETRACTED, frame);
        counting.Note(clock->m_stopped == 0, frame);
        countdownOver.Note(counting.frame > 0 && clock->m_stopped != 0, frame);
        const int now = hero->m_pPlayer->Health();
        if (now < lastHealth)
            hurts++;
        lastHealth = now;
        hurt.Note(now < health, frame);
        recoiling.Note(hero->InState(hero->m_pRecoilState), frame);
        const bool inCutScene = hero->InState(hero->m_pCutSceneState);
        if (inCutScene && frozen.frame < 0) {
            barsOnFreeze = game->m_pHud->GetCurrentWidescreenState();
            frozenAt = hero->fTransform->fPosition[2];
        }
        if (!inCutScene && frozen.frame > 0 && thawed.frame < 0)
            barsOnRelease = game->m_pHud->GetCurrentWidescreenState();
        if (inCutScene)
            frozenStill = hero->fTransform->fPosition[2];
        frozen.Note(inCutScene, frame);
        thawed.Note(frozen.frame > 0 && !inCutScene, frame);
        collected.Note(coin->m_collected != 0, frame);
        fading.Note(disc->m_state != TIMEDDISC_HIDDEN, frame);
        counted.Note(tally->m_value == 1, frame);
        started.Note(ferry->m_state == 0, frame);
        newRun.Note(ferry->m_profile.m_legTime == 2.0f, frame);
        if (frame == 370) {
            // Frozen beyond the hurting box: the gate stands open, the ferry still at its start.
            ASSERT_GT(frozen.frame, 0);
            ASSERT_LT(thawed.frame, 0);
            Shoot("scriptroom_frozen.png");
            ExpectFloor(150, 200);
            ExpectWood(292, 330);
            ExpectWood(220, 330);
            ExpectFloor(256, 330);
            ExpectFerry(377, 222);
        }
    }

    // The switch pressed unlocks the gate; once unlocked (closed and unlocked, within the frame that ends the
    // unlocking), the script opens it.
    ASSERT_GT(pressed.frame, 0);
    ASSERT_GE(unlocking.frame, pressed.frame);
    EXPECT_LE(unlocking.frame - pressed.frame, 1);
    ASSERT_GT(opening.frame, lastUnlocking);
    EXPECT_LE(opening.frame - lastUnlocking, 1) << "opened by the script at once";
    ASSERT_GT(open.frame, opening.frame);
    EXPECT_EQ(gate->m_doorState, DOOR_OPEN) << "it opens by itself for a ghost alone, so it stays open for him";

    // The spikes, up since the load, retract as the gate opens, which starts the countdown of 10 s too; it
    // runs out 600 frames on.
    ASSERT_GT(extended.frame, 0);
    EXPECT_LT(extended.frame, pressed.frame);
    EXPECT_GE(retracting.frame, open.frame);
    EXPECT_LE(retracting.frame - open.frame, 1);
    ASSERT_GT(retracted.frame, retracting.frame);
    EXPECT_GE(counting.frame, open.frame);
    EXPECT_LE(counting.frame - open.frame, 1);
    ASSERT_GT(countdownOver.frame, counting.frame);
    EXPECT_NEAR(countdownOver.frame - counting.frame, 600, 2);

    // The first box hurts him once (the spikes were down when he passed them) and he recoils.
    ASSERT_GT(hurt.frame, retracted.frame);
    EXPECT_EQ(hurts, 1);
    EXPECT_EQ(hero->m_pPlayer->Health(), health - 1);
    EXPECT_GE(recoiling.frame, hurt.frame);
    EXPECT_LE(recoiling.frame - hurt.frame, 1);

    // The second box freezes him where he stands; the timer's condition frees him a second later.
    ASSERT_GT(frozen.frame, recoiling.frame);
    EXPECT_NEAR(frozenStill, frozenAt, 1.0f);
    EXPECT_NEAR(frozenAt, -50.0f - 40.0f, 45.0f) << "stopped within the box's reach";
    ASSERT_GT(thawed.frame, frozen.frame);
    EXPECT_NEAR(thawed.frame - frozen.frame, 60, 2);
    EXPECT_NE(thaw->m_stopped, 0) << "stopped by the freeing condition";
    // The HUD's bars come in with the freeze and go out with the release.
    EXPECT_TRUE(barsOnFreeze == HUDBARS_COMINGIN || barsOnFreeze == HUDBARS_IN) << barsOnFreeze;
    EXPECT_TRUE(barsOnRelease == HUDBARS_GOINGOUT || barsOnRelease == HUDBARS_OUT) << barsOnRelease;

    // The plane takes the coin on the shelf, out of his reach; that fades the hidden disc in.
    ASSERT_GT(collected.frame, thawed.frame);
    EXPECT_LT(hero->fTransform->fPosition[1], 100.0f);
    ASSERT_GE(fading.frame, collected.frame);
    EXPECT_LE(fading.frame - collected.frame, 40) << "the half-second fade";

    // On the disc he counts the counter to 1, and its condition gives the ferry its run and starts it.
    ASSERT_GT(counted.frame, fading.frame);
    EXPECT_EQ(tally->m_value, 1);
    EXPECT_EQ(disc->m_state, TIMEDDISC_SPINNING);
    ASSERT_GE(started.frame, counted.frame);
    EXPECT_LE(started.frame - counted.frame, 1);
    // The new run waits for the end of the running leg (the class's 1 s), then holds: 2 s, a quarter of it
    // speeding up (0.5 s) and a quarter slowing down.
    ASSERT_GT(newRun.frame, started.frame);
    EXPECT_NEAR(newRun.frame - started.frame, 60, 2);
    EXPECT_EQ(ferry->m_newInfoPending, 0);
    EXPECT_FLOAT_EQ(ferry->m_profile.m_accelTime, 0.5f);
    EXPECT_FLOAT_EQ(ferry->m_profile.m_decelTime, 0.5f);

    // At the end the ferry has left its start and heads back from the far end.
    Shoot("scriptroom_ferry.png");
    ExpectFloor(377, 222);
    ExpectFerry(359, 159);
}

}   // namespace
