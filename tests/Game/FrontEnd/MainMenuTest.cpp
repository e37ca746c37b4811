// The main menu over its fixture world "tests\mainmenufixture", headless and
// by pad script: the title page's blink, the load question asked once, a new
// game through the difficulty menu to the opening movie and Zarvos Pit, the
// idle returns to the title page and the attract movie, the soak start and
// the level-select cheat. The options and level-select screens are still the
// framework's stand-ins.
#include "FrontEndFixtureEnv.h"

#include <string>
#include <vector>

#include "Framework/Movies.h"
#include "Framework/Overlays/COverlaySet.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CSelectionSet.h"
#include "feCore/CFSystem.h"

namespace {

struct MainMenu : FrontEndFixture {
    void SetUp() override
    {
        worldName = "mainmenufixture";
        FrontEndFixture::SetUp();
        menu = dynamic_cast<CComponent_MainMenu*>(Screen(FRONTEND_MAINMENU));
        confirm = dynamic_cast<CComponent_Confirm*>(Screen(FRONTEND_CONFIRM));
        options = dynamic_cast<CComponent_GameOptions*>(Screen(FRONTEND_GAMEOPTIONS));
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(options, nullptr);
        videos = g_videosPlayed;
    }
    // Frames with the root game mode's fade running, as its update and the
    // overlay manager run it.
    void Frames(int count) { FadingFrames(count); }
    void Press(const char* button)
    {
        Pads(std::string("0 0 buttons=") + button + "\n2 0 buttons=\n");
        Frames(4);
    }
    // Focuses the item of the menu of the panel and presses "Cross".
    void Choose(int panel, unsigned int menuWidget, unsigned int item)
    {
        CPanel* p = menu->GetPanel(panel);
        ASSERT_NE(p, nullptr);
        auto* m = dynamic_cast<CMenu*>(p->GetWidget(menuWidget));
        ASSERT_NE(m, nullptr);
        for (int index = 0; index < m->GetNumberOfEntries(); index++)
            if (m->GetOverlayAtIndex(index) && m->GetOverlayAtIndex(index)->GetID() == int(item))
                m->SetCurrentIndex(uint8_t(index));
        menu->m_pSelectionSet->SetCurrentWidget(m);
        Press("A");
    }
    // The title page shown, the menu waiting for "Start".
    void ToTitle()
    {
        manager->StartPanel(FRONTEND_MAINMENU);
        Frames(20);
        ASSERT_TRUE(menu->m_state == MAINMENU_BLINKON || menu->m_state == MAINMENU_BLINKOFF) << menu->m_state;
    }

    // The options loaded and the load question answered: "Start" opens the main menu.
    void ToMainMenu()
    {
        game->m_gameFlags |= GAMEFLAG_LOADSAVEBUSY;
        ToTitle();
        menu->m_loadQuestionAsked = 1;
        Press("START");
        ASSERT_EQ(menu->m_state, MAINMENU_MAIN);
    }

    CComponent_MainMenu* menu = nullptr;
    CComponent_Confirm* confirm = nullptr;
    CComponent_GameOptions* options = nullptr;
    int videos = 0;
};

TEST_F(MainMenu, ThePromptBlinksOnceASecond)
{
    ToTitle();
    ASSERT_NE(menu->m_pPressStartText, nullptr);
    EXPECT_NE(menu->m_pTitleLogo, nullptr);
    EXPECT_NE(menu->m_pShadowLogo, nullptr);
    std::vector<int> toggles;
    bool last = menu->m_pPressStartText->fFlags & FWORLDNODE_ENABLED;
    for (int frame = 0; frame < 240; frame++) {
        Frames(1);
        const bool now = menu->m_pPressStartText->fFlags & FWORLDNODE_ENABLED;
        if (now != last)
            toggles.push_back(frame);
        last = now;
    }
    ASSERT_GE(toggles.size(), 3u);
    for (size_t i = 1; i < toggles.size(); i++)
        EXPECT_NEAR(toggles[i] - toggles[i - 1], 61, 1) << i;
}

TEST_F(MainMenu, TheLoadQuestionIsAskedOnce)
{
    game->m_gameFlags |= GAMEFLAG_LOADSAVEBUSY;   // the options came from the card
    ToTitle();
    Press("START");
    EXPECT_EQ(menu->m_state, MAINMENU_LOADQUESTION);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    Frames(10);
    Press("A");   // "no"
    Frames(2);
    EXPECT_EQ(confirm->GetLastConfirmResponse(), 2);
    EXPECT_EQ(menu->m_loadQuestionAsked, 1);
    EXPECT_EQ(menu->m_state, MAINMENU_MAIN);
    EXPECT_TRUE(menu->GetPanel(14)->IsActive());
    // Back to the title page after 30 idle seconds; "Start" goes straight to the menu.
    Frames(30 * 60 + 2);
    EXPECT_EQ(menu->m_state == MAINMENU_BLINKON || menu->m_state == MAINMENU_BLINKOFF, true) << menu->m_state;
    Frames(5);
    Press("START");
    EXPECT_EQ(menu->m_state, MAINMENU_MAIN);
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
}

TEST_F(MainMenu, ANewGameGoesThroughTheDifficultyToTheMovieAndZarvosPit)
{
    ToMainMenu();
    Choose(14, 80, 77);
    ASSERT_EQ(menu->m_state, MAINMENU_DIFFICULTY);
    EXPECT_TRUE(menu->GetPanel(59)->IsActive());
    Frames(4);
    Choose(59, 280, 279);
    EXPECT_EQ(game->m_options.U32(GAMEOPTION_DIFFICULTY), 2u);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_NEWGAME);
    EXPECT_EQ(menu->m_pausing, 1);
    Frames(60 + 20);
    EXPECT_EQ(menu->m_state, MAINMENU_STARTING);
    EXPECT_EQ(g_videosPlayed, videos + 1) << "the opening movie";
    EXPECT_EQ(g_lastVideo, "Media\\ZRK5_CS1");
    EXPECT_EQ(game->m_pendingLevel, 1) << "row 1, Zarvos Pit (level id 2)";
    Frames(2);
    EXPECT_FALSE(manager->IsActive(FRONTEND_MAINMENU));
}

TEST_F(MainMenu, AMinuteOnTheTitlePlaysTheAttractMovie)
{
    ToTitle();
    int frames = 0;
    while (g_videosPlayed == videos && frames < 62 * 60) {
        Frames(1);
        frames++;
    }
    // A minute from the start of the title page, and the half-second fade down.
    EXPECT_GE(frames + 20, 60 * 60 + 30);
    EXPECT_LE(frames + 20, 60 * 60 + 40);
    EXPECT_EQ(g_videosPlayed, videos + 1);
    EXPECT_EQ(g_lastVideo, "Media\\Attract");
    EXPECT_EQ(menu->m_state, MAINMENU_TITLEDELAY);
    Frames(30);
    EXPECT_TRUE(menu->m_state == MAINMENU_BLINKON || menu->m_state == MAINMENU_BLINKOFF) << menu->m_state;
}

TEST_F(MainMenu, TheSoakStartsTheTitleAfterTenSeconds)
{
    ToTitle();
    game->m_soak = 1;
    game->m_soakTimer = 10.5f;
    Frames(130);
    EXPECT_EQ(menu->m_state, MAINMENU_LOADQUESTION);
    EXPECT_EQ(game->m_soakTimer, 0.0f);
}

TEST_F(MainMenu, TheLevelSelectCheatUnlocksEverythingAtStart)
{
    game->m_gameFlags |= GAMEFLAG_LEVELSELECTCHEAT | GAMEFLAG_LOADSAVEBUSY;
    ToTitle();
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_MAZEMASK), 0x3ffffu);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_LEVELMASK), 0xffffffffu);
    for (int offset = 0; offset < 16; offset += 4)
        EXPECT_EQ(game->m_unlockables.U32(offset), 0u) << "the cards' masks at " << offset;
    menu->m_loadQuestionAsked = 1;
    Press("START");
    ASSERT_NE(menu->m_pLevelSelectItem, nullptr);
    EXPECT_TRUE(menu->m_pLevelSelectItem->IsActive());
    EXPECT_FALSE(menu->m_pContinueItem->IsActive()) << "no saved game loaded";
}

TEST_F(MainMenu, TheAttractTimerWaitsWhileAChildScreenIsOpen)
{
    ToTitle();
    manager->StartPanelAsChild(FRONTEND_GAMEOPTIONS, FRONTEND_MAINMENU);
    Frames(61 * 60);
    EXPECT_EQ(g_videosPlayed, videos);
    EXPECT_EQ(menu->m_attractTimer, 0.0f);
}

// The chosen entry of the difficulty menu, by widget: 277 to 279 set the
// difficulty, anything else starts the game with the difficulty it had.
TEST_F(MainMenu, TheDifficultyEntrySetsTheDifficultyOrKeepsIt)
{
    ToTitle();
    const struct {
        int widget;
        uint32_t difficulty;
    } cases[] = {{277, 0}, {278, 1}, {279, 2}, {280, 1}, {FRONTEND_NOWIDGET, 1}};
    for (const auto& c : cases) {
        game->m_options.SetU32(GAMEOPTION_DIFFICULTY, 1);
        game->m_gameFlags &= ~GAMEFLAG_NEWGAME;
        menu->m_state = MAINMENU_DIFFICULTY;
        menu->m_stateTimer = 0.0f;
        menu->m_pendingStep = 0;
        menu->m_eventWidget = c.widget;
        menu->m_channelState[CONTROL_CROSS] |= FRONTENDCHANNEL_RELEASED;
        menu->HandleDifficultyMenu();
        EXPECT_EQ(game->m_options.U32(GAMEOPTION_DIFFICULTY), c.difficulty) << c.widget;
        EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_NEWGAME) << c.widget;
        EXPECT_EQ(menu->m_pendingStep, 1) << c.widget;
    }
}

// A difficulty word from a card outside 0 to 2 points the menu at no item past its three.
TEST_F(MainMenu, ADifficultyOutOfRangeKeepsTheMenuOnItsItems)
{
    ToMainMenu();
    game->m_options.SetU32(GAMEOPTION_DIFFICULTY, 7);
    Choose(14, 80, 77);
    ASSERT_EQ(menu->m_state, MAINMENU_DIFFICULTY);
    ASSERT_NE(menu->m_pDifficultyMenu, nullptr);
    EXPECT_LT(menu->m_pDifficultyMenu->GetCurrentIndex(), 3);
}

}   // namespace
