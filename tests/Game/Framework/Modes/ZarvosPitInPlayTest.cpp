// Zarvos Pit loaded as the game plays it, with the in-game menus beside it,
// the game's row the Pit's. The hero put in the Tunnel's mouth box and then
// in its end box: the mouth saves a checkpoint at TunnelPoint; the end fades
// the screen to black and, half a second later, completes the level: the
// end-of-level page of the confirm screen opens and the screen fades back up
// onto it. The level's music, its
// stream emitter heard from the middle of the pit, with its second track
// lowered as the level comes in. The HUD's maze score. The quick menu's
// pill, shown on the HUD's pill item and eaten by the hero.
#include <gtest/gtest.h>

#include <string>

#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Saves/CLoadSave.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_QuickMenu.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CPanel.h"
#include "Game/InPlayLevelEnv.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "feCore/CFStreamHandler.h"
#include "Audio/CMusicManager.h"
#include "feCore/CFProperty.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectible.h"
#include "Props/CCollectiblesManager.h"

namespace {

struct ZarvosPitInPlay : InPlayLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        for (int row = 0; row < LEVEL_TABLE_ROWS; row++)
            if (g_levelInfo[row].m_levelId == LEVEL_ZARVOS_PIT) {
                game->m_currentLevel = row;
                game->m_currentLevelInfo = g_levelInfo[row];
            }
        ASSERT_EQ(game->m_currentLevelInfo.m_levelId, LEVEL_ZARVOS_PIT);
        LoadInPlay("Zarvos_Pit", "", "Pit", "PitCamera");
        if (HasFatalFailure())
            return;
        game->m_gameFlags |= GAMEFLAG_NEWGAME;
        hero = dynamic_cast<CPropGulpo*>(CCharacterManager::CurrentCharacter());
        ASSERT_NE(hero, nullptr);
    }
    // The stream handler and the level's music package before the level: its emitter registers at fix-up. The
    // sound layer's listener stands at the origin, 200 below the emitter, within its near range.
    void BeforeLevel() override
    {
        feStreamHandler = new CFStreamHandler;
        feStreamHandler->fInitialise();
        game->m_pMusicManager->Initialise();
        float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        bsSetListener(identity);
        ASSERT_EQ(game->m_pMusicManager->LoadMusicPackage(game->m_currentLevelInfo.m_musicPackage), 1);
    }
    // The level's emitter has left the stream handler with the level.
    void AfterLevel() override
    {
        if (!feStreamHandler)
            return;
        game->m_pMusicManager->UnloadMusicPackage(game->m_currentLevelInfo.m_musicPackage);
        game->m_pMusicManager->Shutdown();
        delete feStreamHandler;
        feStreamHandler = nullptr;
    }
    // Frames as the game plays them, the streams served after each, then the checkpoints.
    void Play(int frames)
    {
        for (int i = 0; i < frames; i++) {
            GameFrame();
            feStreamHandler->fUpdate();
            game->UpdateCheckpoints();
        }
    }

    CPropGulpo* hero = nullptr;
};

// The mouth box saves a checkpoint at TunnelPoint in the frame the hero is in it. At the end box the screen
// fades to black over half a second (1/30 a frame); the level completes half a second after the fade began, as
// the screen is all but covered: Outcasts' Outpost's row after the Pit's is unlocked (bit 1 of the level
// mask), the end-of-level screen sets the Pit's own bit (its id 2 less 2, bit 0), the collected-card bytes stay
// as they were, the new-game flag is cleared, and the confirm screen shows its end-of-level page. The page draws
// under the fade: the screen fades back up onto it over half a second and stays clear while it waits.
TEST_F(ZarvosPitInPlay, TheMouthSavesACheckpointAndTheEndFadesOutToTheEndOfLevelPageAndBackUp)
{
    Play(2);
    PlaceStanding(hero, 0.0f, 850.0f);
    Play(2);
    auto* point = Get<CFWorldNode>(level, "TunnelPoint");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(game->m_resetPointCRC, point->fNameCRC);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "saved";

    // Cards collected: a pattern in their bytes.
    const uint8_t cards[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0x55, 0xAA};
    for (int i = 0; i < 8; i++)
        game->m_unlockables.bytes[i] = cards[i];
    const uint32_t levels = game->m_unlockables.U32(UNLOCK_LEVELMASK);
    PlaceStanding(hero, 0.0f, 1375.0f);
    Play(1);
    ASSERT_EQ(game->m_fadeState, 3) << "fading down";
    Play(25);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_LEVELMASK), levels) << "not complete before its half second";
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_NEWGAME, 0u);
    int frames = 26;
    for (; frames < 45 && game->m_unlockables.U32(UNLOCK_LEVELMASK) == levels; frames++)
        Play(1);
    EXPECT_EQ(frames, 30) << "half a second after the fade began";
    const float& fill = game->m_pScreenFade->m_backdropAlpha.m_value;
    EXPECT_NEAR(fill, 29.0f / 30.0f, 0.001f) << "the page opens under the all but covered screen";
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_LEVELMASK), levels | 3u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(game->m_unlockables.bytes[i], cards[i]) << "card byte " << i;
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_NEWGAME, 0u);
    auto* confirm = dynamic_cast<CComponent_Confirm*>(game->m_pFrontEndManager->GetComponent(FRONTEND_CONFIRM));
    ASSERT_NE(confirm, nullptr) << "the in-game menus hold the confirm screen";
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_ENDLEVEL);
    CPanel* page = confirm->GetPanel(CONFIRMPANEL_ENDLEVEL);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_visible);
    EXPECT_EQ(game->m_fadeState, 4) << "fading up";
    Play(15);
    EXPECT_NEAR(fill, 14.0f / 30.0f, 0.001f);
    Play(60);
    EXPECT_EQ(fill, 0.0f);
    EXPECT_EQ(game->m_fadeState, 0) << "clear";
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_ENDLEVEL);
    EXPECT_TRUE(page->m_visible);
}

// The level's music plays from its stream emitter over the pit while the listener is near; as the level comes
// in, its second track ("mu_zarvos_pit.wav"'s channel 1) falls to 0.4 in a ramp of 2 s for a full swing (0.5 a
// second: 0.5 after a second, 0.4 from 1.2 s on) and stays there, while the first stays at the emitter's full
// volume.
TEST_F(ZarvosPitInPlay, TheMusicsSecondTrackFallsAsTheLevelComesInAndStaysDown)
{
    // The level counts as in once the loading screen has gone: meanwhile the emitter starts the music.
    game->m_pLoadingScreen->Start(0);
    Play(2);
    _TFStreamHandle* music = feStreamHandler->FindStream(bkStringCRC("mu_zarvos_pit.wav", 0), 0);
    ASSERT_NE(music, nullptr) << "the emitter plays the level's music";
    EXPECT_FLOAT_EQ(music->channelVolumeTarget[1], 1.0f);
    game->m_pLoadingScreen->m_state = LOADINGSCREEN_IDLE;
    Play(1);
    EXPECT_FLOAT_EQ(music->channelVolumeTarget[1], 0.4f);
    Play(60);
    EXPECT_NEAR(music->channelVolume[1], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(music->channelVolume[0], 1.0f);
    Play(120);
    EXPECT_FLOAT_EQ(music->channelVolume[1], 0.4f);
    EXPECT_FLOAT_EQ(music->channelVolume[0], 1.0f);
    EXPECT_EQ(feStreamHandler->FindStream(bkStringCRC("mu_zarvos_pit.wav", 0), 0), music);
}

// The maze panel's score box, as a maze's score grows: every digit shows, whatever the first text ("0") was.
TEST_F(ZarvosPitInPlay, TheMazeHudsScoreBoxShowsEveryDigit)
{
    auto* text = Get<CFWorldNodeStringOverlay>(menus, "Hud_MazeScoreAmount");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->fText, nullptr) << "its first text is in";
    EXPECT_EQ(std::u16string(text->fText), u"0");
    CMazeManager* maze = game->m_pMazeManager;
    ASSERT_NE(maze, nullptr);
    for (const int score : {10, 1230, 98765, 2147483647}) {
        maze->m_score = score;
        game->m_pHud->UpdateMazeMundots(true);
        const std::string digits = std::to_string(score);
        EXPECT_EQ(std::u16string(text->fText), std::u16string(digits.begin(), digits.end()));
    }
    maze->m_score = 0;
}

// The quick menu in play over a ring of the chrome and stomp pills: turned to
// the stomp pill and chosen, it shows the stomp icon alone on the HUD's pill
// item with the count of stomp pills collected, and the hero eats the pill
// (kind 4, its 720 sixtieths). Chosen again while it runs, it only shows the
// item again: the pill runs on where it was.
TEST_F(ZarvosPitInPlay, TheQuickMenusPillShowsOnTheHudsPillItemAndTheHeroEatsIt)
{
    CFrontEnd_Manager* manager = game->m_pFrontEndManager;
    auto* quick = dynamic_cast<CComponent_QuickMenu*>(manager->GetComponent(FRONTEND_QUICKMENU));
    ASSERT_NE(quick, nullptr) << "the in-game menus hold the quick menu";
    CItemRing* ring = quick->m_pRing;
    ASSERT_NE(ring, nullptr);
    auto* item = dynamic_cast<CHud_PowerPill*>(game->m_pHud->m_items[HUDITEM_POWERPILL].controller);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_pills[POWERPILL_STOMP], nullptr);
    ASSERT_NE(game->m_pCollectiblesManager, nullptr);
    game->m_pCollectiblesManager->m_collected[COLLECTIBLETYPE_STOMPPILL] = 3;
    ring->AddItem(Get<CCollectibleMesh>(menus, "BankChromePill"), nullptr, 1, 1);
    ring->AddItem(Get<CCollectibleMesh>(menus, "BankStompPill"), nullptr, 2, 1);
    ring->Init();
    // The menu opened, faded in, and turned right once.
    const auto open = [&] {
        manager->StartPanel(FRONTEND_QUICKMENU);
        feModeStack->fRunActionQueue();
        Play(20);
        ASSERT_EQ(quick->m_state, QUICKMENU_IDLE);
    };
    open();
    PlayPadText("0 0 plug\n1 0 stick=72,0\n3 0 stick=0,0\n");
    Play(40);
    ASSERT_EQ(ring->GetSelectedID(), 2);
    EXPECT_EQ(hero->m_pillType, -1) << "no pill before the choice";
    PlayPadText("0 0 buttons=A\n2 0 buttons=\n");
    Play(4);
    EXPECT_FALSE(manager->IsActive(FRONTEND_QUICKMENU));
    EXPECT_EQ(hero->m_pillType, 4) << "the stomp pill eaten";
    EXPECT_NEAR(hero->m_pillTimer, 720.0f, 2.0f) << "just eaten";
    EXPECT_EQ(item->m_currentPill, POWERPILL_STOMP);
    for (int pill = 0; pill < 4; pill++)
        EXPECT_EQ(item->m_pills[pill] && (item->m_pills[pill]->fFlags & FWORLDNODE_SHOWN), pill == POWERPILL_STOMP)
            << pill;
    auto* amount = dynamic_cast<CFWorldNodeStringOverlay*>(item->m_pAmount);
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(amount->fText, nullptr);
    EXPECT_EQ(std::u16string(amount->fText), u"3");

    Play(60);
    const float running = hero->m_pillTimer;
    open();
    PlayPadText("0 0 buttons=A\n2 0 buttons=\n");
    Play(4);
    EXPECT_FALSE(manager->IsActive(FRONTEND_QUICKMENU));
    EXPECT_EQ(hero->m_pillType, 4);
    EXPECT_LT(hero->m_pillTimer, running) << "not eaten again";
    EXPECT_EQ(item->m_currentPill, POWERPILL_STOMP);
}

}   // namespace
