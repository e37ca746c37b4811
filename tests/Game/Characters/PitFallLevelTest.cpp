// Zarvos Pit loaded over "S1" and run with the root mode's fade and
// checkpoint steps: the hero put down in the air west of the Pit, over
// nothing, falls through the death-drop plane PitBottom, which hurts him by
// its damage (kind 33, one health) before the level goes back to its
// level-start checkpoint, loaded without its header: he is back at
// StartPoint with one health less and the lives he had.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Nodes/CTriggerPlanes.h"
#include "Framework/Player/SDamage.h"
#include "Game/DemoLevelEnv.h"
#include "frRuntime/CFWorldNodeCamera.h"

namespace {

struct PitFall : ZarvosHeroLevel {
    // Frames of the level with the root mode's fade and checkpoint steps, and the fade up once a
    // checkpoint's load has put the screen down.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++) {
            CheckpointFrameThrough(camera->fCamera);
            if (game->m_gameFlags & GAMEFLAG_FADEUPWHENREADY) {
                game->FadeUp(0.5f, 0);
                game->m_gameFlags &= ~GAMEFLAG_FADEUPWHENREADY;
            }
        }
    }
};

TEST_F(PitFall, AFallThroughTheDeathDropPlaneCostsOneHealthAndNoLifeAfterTheRestore)
{
    auto* plane = Get<CDeathDropTriggerPlane>(level, "PitBottom");
    auto* start = Get<CFWorldNode>(level, "StartPoint");
    ASSERT_TRUE(plane && start);
    Frames(30);   // he lands at StartPoint
    game->SetupCheckPointData(false);
    Frames(1);   // the level-start checkpoint, saved at once
    ASSERT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    const int health = game->m_player.Health(), lives = game->m_player.Lives();
    ASSERT_GT(health, 1);
    ASSERT_EQ(SDamage::GetDamage(DAMAGEDBY_DEATHDROP), 1);

    PlaceStanding(hero, -2000.0f, 0.0f, 200.0f);
    int frame = 0, hurtAt = -1, restartAt = -1;
    for (; frame < 600 && (restartAt < 0 || game->m_checkpointRequest != CHECKPOINT_NONE); frame++) {
        Frames(1);
        if (hurtAt < 0 && game->m_player.Health() < health)
            hurtAt = frame;
        if (restartAt < 0 && hero->m_deathDropStarted)
            restartAt = frame;
    }
    ASSERT_GE(restartAt, 0) << "he never fell out of the level";
    ASSERT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "the restore never came";
    EXPECT_GE(hurtAt, 0) << "the plane's damage came before the restore";
    Frames(2);
    EXPECT_EQ(game->m_player.Health(), health - 1);
    EXPECT_EQ(game->m_player.Lives(), lives);
    const float* at = hero->fTransform->fPosition;
    const float* home = start->GetSafeTransform()->fPosition;
    EXPECT_NEAR(at[0], home[0], 5.0f);
    EXPECT_NEAR(at[2], home[2], 5.0f);
    EXPECT_EQ(hero->m_deathDropStarted, 0) << "ready for the next fall";
}

}   // namespace
