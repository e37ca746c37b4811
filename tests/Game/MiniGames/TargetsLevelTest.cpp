// The play level "levels\demo\targets" loaded as the game loads a level, over
// the static world "S1", the robot rival's target game started by the level's
// own script and run as the game runs it at 15 frames a second (one run of
// about 300 frames): the fade and the countdown, the first wave's two
// sub-waves (the second placing its targets group by group), the end of the
// wave, the second wave with its bonus target riding the carrier, the results,
// "Circle" from data/targets.pads going on, the dots paid, then the level
// complete; the manager's record through a checkpoint. The punches are
// driven in code: the targets stand out of the rival's reach by design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Characters/CPropMekko.h"
#include "Dialogue/CConversationManager.h"
#include "Effects/CEffectManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Nodes/CPropMekkoTarget.h"
#include "Framework/Saves/CLoadSave.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CCollectiblesManager.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kStep = 1.0f / 15.0f;   // the run's frame

struct TargetsLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadLevel("targets", "levels\\demo");
        ASSERT_NE(level, nullptr);
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, "Arena"));
        camera = Get<CFWorldNodeCamera>(level, "ArenaCamera");
        ASSERT_NE(camera, nullptr);
        game->m_pCameraManager->Initialise();
        CFSystem::deltaTSeconds = kStep;
        CFSystem::deltaT60ths = kStep * 60.0f;
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCameraManager->Shutdown();
        game->m_pStaticWorld = nullptr;
        delete game->m_pEffectManager;
        game->m_pEffectManager = nullptr;
        DemoLevelEnv::TearDown();
        // The next test starts at the usual sixtieth of a second.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
    }
    // A frame as the game runs it: the pads, the game's managers and fade, then the worlds.
    void Play()
    {
        biReadDevices(kStep);
        game->m_controllers.Update();
        game->UpdateManagers();
        game->m_pScreenFade->m_backdropAlpha.Update(CFSystem::deltaT60ths);
        game->UpdateFade();
        FrameThrough(camera->fCamera);
    }

    CGameMode_World* level = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

bool CardUnlocked(CMode_Game* game, int n)
{
    return (game->m_unlockables.U32(UNLOCK_CARDS + 4 * (n / 32)) & (1u << (n % 32))) != 0;
}

TEST_F(TargetsLevel, TheRivalPlaysBothWavesToThePayoutAndTheLevelsEnd)
{
    auto* gallery = Get<CMekkoTargetManager>(level, "Targets");
    auto* rival = Get<CPropMekko>(level, "Rival");
    ASSERT_NE(gallery, nullptr);
    ASSERT_NE(rival, nullptr);
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->m_pMekko, rival);
    EXPECT_EQ(characters->m_pMainCharacter, rival);
    // The fix-up: the eight points, a pool of five (the first wave's count A), the gold board as the bonus mesh,
    // and only the first wave's points out.
    EXPECT_EQ(gallery->m_pointCount, 8);
    ASSERT_EQ(gallery->m_poolSize, 5);
    EXPECT_EQ(gallery->m_waveCount, 2);
    EXPECT_EQ(gallery->m_specialMesh, Get<CFWorldNodeProp>(level, "GoldTarget")->fActorResource->fNameCRC);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ((gallery->m_points[i]->fFlags & FWORLDNODE_SHOWN) != 0, i < 5) << i;
    // The level's table holds the game's texts.
    CFStringTableResource* table = game->m_pConversationManager->m_pStringTable;
    ASSERT_NE(table, nullptr);
    for (const char* key : {"GET_READY_3", "END_OF_GAME", "PRESS_X_TO_REPLAY_O_TO_CONTINUE", "SCORED_ENOUGH"})
        EXPECT_NE(std::u16string(table->FindString(key, 0)), u"NO STRING") << key;

    game->m_gameFlags |= GAMEFLAG_NEWGAME;   // cleared when the level completes
    const int dotsBefore = game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_DOT];
    std::vector<int> states, countdown;
    int frame = 0, choiceAt = -1, completeAt = -1, groupedDelays = 0, bonusSeen = 0;
    float carrierFrom = 0.0f, carrierTo = 0.0f;
    int dotsWhenComplete = -1;
    for (; frame < 400 && completeAt < 0; frame++) {
        Play();
        if (states.empty() || states.back() != gallery->m_state)
            states.push_back(gallery->m_state);
        if (gallery->m_state == MEKKOGAME_GETREADY && (countdown.empty() || countdown.back() != gallery->m_lastGetReady))
            countdown.push_back(gallery->m_lastGetReady);
        if (gallery->m_state == MEKKOGAME_PLAYING) {
            for (int t = 0; t < gallery->m_cycleTargets; t++) {
                CPropMekkoTarget* target = gallery->m_pPool[t];
                if (gallery->m_waveIndex == 0 && gallery->m_subWaveIndex == 1 && target->m_delay > 0.1f)
                    groupedDelays++;
                if (!target->IsDestructable())
                    continue;
                // The first cycle leaves three up to go down with their time; the bonus target is let ride first.
                if (gallery->m_waveIndex == 0 && gallery->m_subWaveIndex == 0 && gallery->m_destroyedInWave >= 2)
                    continue;
                if (target->m_pCarrier) {
                    bonusSeen = target->m_mesh == gallery->m_specialMesh;
                    if (carrierFrom == 0.0f)
                        carrierFrom = target->fTransform->fPosition[0];
                    carrierTo = target->fTransform->fPosition[0];
                    if (target->m_carrierDistance < 300.0f)
                        continue;
                }
                const float* at = target->fTransform->fPosition;
                const float fist[3] = {at[0], at[1] + target->HitHeight(), at[2] - 30.0f};
                gallery->CheckCollisions(fist, 20.0f);
            }
        }
        if (gallery->m_state == MEKKOGAME_CHOICE && choiceAt < 0) {
            choiceAt = frame;
            PlayPadFile("../../data/targets.pads");
        }
        if (!(game->m_gameFlags & GAMEFLAG_NEWGAME)) {
            completeAt = frame;
            dotsWhenComplete = gallery->m_dotsToPay;
        }
    }
    SCOPED_TRACE(::testing::Message() << "frame " << frame << " state " << gallery->m_state);
    // After the half-second fade "Get ready!", then 3, 2 and 1 a second apart, and "Go!" as the timer runs out.
    EXPECT_EQ(countdown, (std::vector<int>{-2, 4, 3, 2, 1, 0}));
    EXPECT_EQ(gallery->m_lastGetReady, -1);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), rival) << "the rival took over after the fade";
    // Both waves, as the frames see them: play, the cycle over while the targets left up retract, the pause and
    // the grouped sub-wave, whose last punch ends the wave (the broken targets gone at once); the end of the
    // wave, the pause and the second wave; then the results, the choice and the payout.
    const std::vector<int> expected = {MEKKOGAME_GETREADY, MEKKOGAME_PLAYING, MEKKOGAME_CYCLEOVER, MEKKOGAME_PAUSE,
                                       MEKKOGAME_PLAYING,  MEKKOGAME_ENDOFWAVE, MEKKOGAME_PAUSE,  MEKKOGAME_PLAYING,
                                       MEKKOGAME_RESULTS,  MEKKOGAME_CHOICE,    MEKKOGAME_PAYOUT};
    EXPECT_EQ(states, expected);
    EXPECT_GT(groupedDelays, 0) << "the grouped sub-wave staggers its second group";
    EXPECT_TRUE(bonusSeen) << "the bonus point's target has the gold mesh";
    EXPECT_LT(carrierFrom, -500.0f);
    EXPECT_GT(carrierTo, carrierFrom + 250.0f) << "and rides the carrier";
    // Five and three down: 5 + 2 + 5 (the bonus), then the time left scored; above the 8 needed, so passed,
    // won, and a first best score unlocks the card.
    EXPECT_EQ(gallery->m_passed, 1);
    EXPECT_EQ(gallery->m_won, 1);
    EXPECT_EQ(gallery->m_failedAttempts, 0);
    EXPECT_GT(gallery->m_bestScore, 12);
    EXPECT_TRUE(CardUnlocked(game, 52));
    // "Circle" went on, the dots (half a dot a point) were paid, then the level completed.
    EXPECT_GT(choiceAt, 0);
    ASSERT_GT(completeAt, choiceAt);
    EXPECT_EQ(dotsWhenComplete, 0);
    EXPECT_EQ(game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_DOT] - dotsBefore,
              int(float(gallery->m_bestScore) * 0.5f));
    EXPECT_LT(frame, 330) << "the run stays short";

    CFHasMekkoTargetManagerBeenWon won;
    won.fTargetManager.node = gallery;
    EXPECT_EQ(HasMekkoTargetManagerBeenWon(&won), 1u);

    // The record through a checkpoint: won, attempts and best score back; the game put away.
    const int best = gallery->m_bestScore;
    game->m_pLoadSave->SaveCheckpoint(level, 0, false, 0);
    gallery->m_won = 0;
    gallery->m_failedAttempts = 9;
    gallery->m_bestScore = 1;
    game->m_pLoadSave->LoadCheckpoint(level, 0, 0, 0);
    EXPECT_EQ(gallery->m_won, 1);
    EXPECT_EQ(gallery->m_failedAttempts, 0);
    EXPECT_EQ(gallery->m_bestScore, best);
    EXPECT_EQ(gallery->m_state, MEKKOGAME_IDLE);
    EXPECT_EQ(rival->m_pTargetManager, nullptr);
}

}   // namespace
