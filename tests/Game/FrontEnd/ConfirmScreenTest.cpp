// The confirm screen over its fixture world "tests\confirmfixture", headless:
// the yes/no question by pad script, the flows after a finished level and a
// lost game through saves that succeed and fail (a test ends the load/save
// screen's card operation with its result and closes it), the
// high-score pages and the entry of initials.
#include "FrontEndFixtureEnv.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Framework/Saves/CHighscore.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CSelectionSet.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"

namespace {

// Drives the real confirm and load/save screens through the panel manager with scripted pad input,
// then reads their members directly. Each step is the same round: install a pad script, run enough
// frames for the screen to act on it, and check mode, panels and texts. Both pointers come from
// the fixture's screens and are not freed here.
struct ConfirmScreen : FrontEndFixture {
    void SetUp() override
    {
        // Set before the base set-up runs, so that the world is already chosen when the base does
        // its work.
        worldName = "confirmfixture";
        FrontEndFixture::SetUp();
        // The cast gives null if the screen under this id has another type, and the asserts below
        // then stop the set-up before a test uses the pointer.
        confirm = dynamic_cast<CComponent_Confirm*>(Screen(FRONTEND_CONFIRM));
        loadSave = dynamic_cast<CComponent_LoadSave*>(Screen(FRONTEND_LOADSAVE));
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(loadSave, nullptr);
    }
    // Runs the frames.
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            Frame();
    }
    // Presses and lets go of the pad's button (A is "Cross", B "Circle"); the release is seen 2 frames on.
    void Press(const char* button)
    {
        // Script times count from the call to Pads, so each press starts again at 0. The button is
        // down at 0 and up at 2; the 4 frames run past the release, so that a following Press is
        // seen as a new one.
        Pads(std::string("0 0 buttons=") + button + "\n2 0 buttons=\n");
        Frames(4);
    }
    // The question's answer: yes moves the option widget to its second state first.
    void Answer(bool yes)
    {
        ASSERT_NE(confirm->m_pYesNo, nullptr);
        // Counts on the widget standing at state 0, "no", when the question opens. One Increment
        // makes it "yes", and "Cross" then gives response 1 instead of 2.
        if (yes)
            confirm->m_pYesNo->Increment();
        Press("A");
    }
    // Focuses the widget of the panel and presses "Cross".
    void Choose(int panel, int widget)
    {
        CPanel* p = confirm->GetPanel(panel);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetWidget(widget), nullptr) << widget;
        // Focus is set directly instead of by stick moves, so these tests don't depend on how the
        // widgets are laid out or linked.
        confirm->m_pSelectionSet->SetCurrentWidget(p->GetWidget(widget));
        Press("A");
    }
    // The load/save screen ends its operation with the result, as it does
    // itself when the card's poll ends.
    void CardResult(int result)
    {
        ASSERT_TRUE(manager->IsActive(FRONTEND_LOADSAVE));
        // Result and operation are written before the panel closes, so that the confirm screen
        // finds a finished operation when it gets control back. The tests use 1 for a save that
        // was made and 2 for one that failed. The two frames after the close let it move on to its
        // next mode.
        loadSave->m_result = result;
        loadSave->m_operation = LOADSAVE_NONE;
        manager->ClosePanel(FRONTEND_LOADSAVE);
        Frames(2);
    }
    bool Shown(int panel) const
    {
        // A panel that doesn't exist also counts as not shown, so a false result alone doesn't
        // prove that the panel is there.
        CPanel* p = confirm->GetPanel(panel);
        return p && p->IsActive();
    }
    // In play at Bot Boneyard (level id 2, row 1) with the level score.
    void InPlayAtZarvosPit(int score)
    {
        // The flag has to be set before the resources are set up again: they depend on being in
        // play, and outside play the screen has no initials to enter (m_letter[0] is null).
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;
        confirm->InitHighscoreResources();
        // The current level is a row, not a level id. The flows count from it: restart asks for
        // row 1 again, the next level is row 2.
        game->m_currentLevel = 1;
        game->m_currentLevelInfo = GetCurrentLevelStructAt(1);
        game->m_player.Score(score);
    }

    CComponent_Confirm* confirm = nullptr;
    CComponent_LoadSave* loadSave = nullptr;
};

TEST_F(ConfirmScreen, TakesItsPanelsAndNodes)
{
    // Existence is asserted before visibility because Shown is false for a missing panel too.
    for (int panel : {11, 43, 44, 54, 55, 56, 58}) {
        SCOPED_TRACE(panel);
        ASSERT_NE(confirm->GetPanel(panel), nullptr);
        EXPECT_FALSE(Shown(panel));
    }
    EXPECT_NE(confirm->m_pYesNo, nullptr);
    EXPECT_NE(confirm->m_pQuestionText, nullptr);
    EXPECT_NE(confirm->m_pGenericText, nullptr);
    EXPECT_NE(confirm->m_pGenericBox, nullptr);
    EXPECT_NE(confirm->m_pTableTitle, nullptr);
    for (int row = 0; row < CONFIRM_TABLE_ROWS; row++) {
        EXPECT_NE(confirm->m_rowIndex[row], nullptr);
        EXPECT_NE(confirm->m_rowName[row], nullptr);
        EXPECT_NE(confirm->m_rowScore[row], nullptr);
    }
    // Outside play the arrows, not the initials.
    EXPECT_NE(confirm->m_pArrowLeft, nullptr);
    EXPECT_EQ(confirm->m_letter[0], nullptr);
}

TEST_F(ConfirmScreen, AQuestionWaitsForCrossToBeLetGoAndPressedAgain)
{
    // "Cross" is held from the screen before.
    Pads("0 0 buttons=A\n10 0 buttons=\n20 0 buttons=A\n22 0 buttons=\n");
    // The button goes down before the confirm screen opens, so this press belongs to the previous
    // screen and must not answer the question.
    Frames(2);
    manager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_LOADSAVE);
    Frames(4);
    EXPECT_TRUE(Shown(CONFIRMPANEL_QUESTION));
    EXPECT_EQ(confirm->m_pQuestionText->fKey, bkStringCRC("CONFIRM_TEXT", 0));
    // State 0 is "no", which is why the later press, with the widget untouched, gives response 2.
    EXPECT_EQ(confirm->m_pYesNo->GetCurrentState(), 0);
    // Brings the script to frame 16, past the release at 10 but short of the second press at 20.
    Frames(10);   // let go of: no answer
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(confirm->GetLastConfirmResponse(), 0);
    // Brings the script to frame 26, past the press at 20 and the release at 22.
    Frames(10);   // pressed and let go of again: "no"
    EXPECT_EQ(confirm->GetLastConfirmResponse(), 2);
    EXPECT_FALSE(Shown(CONFIRMPANEL_QUESTION));
    Frames(2);
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
}

TEST_F(ConfirmScreen, TheAnswerComesFromTheYesNoWidgetOnly)
{
    // Responses are 1 for yes, 2 for no and 0 for none. In the last case the widget says yes but
    // the focus is elsewhere, so "Cross" closes the screen without an answer. As the case before
    // it ended with 1, the 0 also shows that an old response doesn't survive a new start.
    struct Case {
        bool yes;
        bool otherWidget;
        int response;
    } cases[] = {{false, false, 2}, {true, false, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yes << c.otherWidget);
        manager->StartPanel(FRONTEND_CONFIRM);
        Frames(4);
        if (c.otherWidget) {
            confirm->EnablePanel(CONFIRMPANEL_GAMEOVER, true);
            confirm->m_pSelectionSet->SetCurrentWidget(confirm->GetPanel(CONFIRMPANEL_GAMEOVER)->GetWidget(218));
        }
        Answer(c.yes);
        EXPECT_EQ(confirm->GetLastConfirmResponse(), c.response);
        Frames(2);
        EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    }
}

TEST_F(ConfirmScreen, AGenericBoxFitsItsTextWithinItsBounds)
{
    // The box is the text plus 30 in width and 16 in height, held to 100 to 500 by 30 to 100. A
    // text of 60 x 10 would need 90 x 26 and gets the minimum; 100 x 30 gives 130 x 46; 470 x 84
    // reaches the maximum exactly; 900 x 400 is cut to it.
    struct Case {
        float textWidth, textHeight, width, height;
    } cases[] = {{0, 0, 100, 30}, {60, 10, 100, 30}, {100, 30, 130, 46}, {470, 84, 500, 100}, {900, 400, 500, 100}};
    for (const Case& c : cases) {
        float width = 0, height = 0;
        CComponent_Confirm::GenericBoxSize(c.textWidth, c.textHeight, &width, &height);
        EXPECT_EQ(width, c.width) << c.textWidth;
        EXPECT_EQ(height, c.height) << c.textHeight;
    }
    _TBStringTableString entry = {};
    entry.text = u"Cheat entered";
    confirm->StartGenericScreen(&entry, true);
    Frames(2);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_GENERIC);
    EXPECT_TRUE(Shown(CONFIRMPANEL_GENERIC));
    EXPECT_FALSE(Shown(CONFIRMPANEL_QUESTION));
    const float width = confirm->m_pGenericBox->fWidth, height = confirm->m_pGenericBox->fHeight;
    EXPECT_GE(width, 100.0f);
    EXPECT_LE(width, 500.0f);
    EXPECT_GE(height, 30.0f);
    EXPECT_LE(height, 100.0f);
    // The width of the text depends on the font, so the expected size is worked out from what the
    // text widget measured.
    EXPECT_EQ(width, std::clamp(confirm->m_pGenericText->fTextWidth + 30.0f, 100.0f, 500.0f));
    // With the choice, "Cross" closes it.
    Press("A");
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
}

TEST_F(ConfirmScreen, TheTableChangesInItsViewAndTheWholeGameTableStays)
{
    manager->StartPanel(FRONTEND_CONFIRM);
    Frames(2);
    confirm->StartHighscoreChooser(FRONTEND_CONFIRM, true);
    Frames(2);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_HIGHSCORECHOOSER);
    Choose(CONFIRMPANEL_CHOOSER, CONFIRMWIDGET_WHOLEGAME);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_HIGHSCORETABLE);
    EXPECT_TRUE(Shown(CONFIRMPANEL_HIGHSCORES));
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Whole game");
    EXPECT_EQ(std::u16string(confirm->m_rowIndex[0]->fText), u"1st");
    EXPECT_EQ(std::u16string(confirm->m_rowIndex[1]->fText), u"2nd");
    EXPECT_EQ(std::u16string(confirm->m_rowIndex[9]->fText), u"10th");
    SLevelHighscore whole;
    ASSERT_TRUE(CHighscore::TableOf(static_cast<ELevelNames>(HIGHSCORE_GLOBAL_LEVEL), &whole));
    // The expected score is read from the live table, so the test doesn't depend on the default
    // scores. Copying char by char into UTF-16 is enough for decimal digits.
    const std::string best = std::to_string(game->m_pHighscore->Score(whole, 0));
    EXPECT_EQ(std::u16string(confirm->m_rowScore[0]->fText), std::u16string(best.begin(), best.end()));
    // One push of the stick, held for two frames and centred again, would turn one page in the
    // level tables.
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Whole game") << "not paged";

    // "Circle" goes back to the chooser; the level tables page and wrap.
    Press("B");
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_HIGHSCORECHOOSER);
    Choose(CONFIRMPANEL_CHOOSER, CONFIRMWIDGET_LEVELS);
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Bot Boneyard");
    Pads("0 0 stick=72,0\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(confirm->m_tableIndex, 1);
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Banni Wastelands");
    // Two separate pushes: the stick is centred from 2 to 6, so the second counts as new. From
    // table 1 they lead to 0 and then round to 14, the last table of this view.
    Pads("0 0 stick=-72,0\n2 0 stick=0,0\n6 0 stick=-72,0\n8 0 stick=0,0\n");
    Frames(10);
    EXPECT_EQ(confirm->m_tableIndex, 14);
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Shadow Temple");
    Press("B");
    Choose(CONFIRMPANEL_CHOOSER, CONFIRMWIDGET_MORELEVELS);
    // The second view covers tables 15 to 32 and wraps within itself: one page left of 15 is 32,
    // not 14.
    EXPECT_EQ(confirm->m_tableIndex, 15);
    Pads("0 0 stick=-72,0\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(confirm->m_tableIndex, 32);
    EXPECT_EQ(std::u16string(confirm->m_pTableTitle->fText), u"Maze 04");
    // The first "Circle" returns to the chooser, the second closes the screen.
    Press("B");
    Press("B");
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
}

// Starts each test in play with a level score of 1000000, high enough for first place in the
// level's table. Tests that want no high score set the score to 0 themselves.
struct ConfirmInPlay : ConfirmScreen {
    void SetUp() override
    {
        ConfirmScreen::SetUp();
        InPlayAtZarvosPit(1000000);
    }
    // Enters the three initials as they stand.
    void EnterInitials()
    {
        ASSERT_EQ(confirm->m_mode, CONFIRMMODE_HIGHSCOREENTRY);
        // Each press accepts one letter and the third ends the entry. Untouched letters stay at
        // "A", so the result is "AAA".
        Press("A");
        Press("A");
        Press("A");
    }
};

TEST_F(ConfirmInPlay, TheLetterStepsAfter25FramesThenEvery10AndWraps)
{
    manager->StartPanel(FRONTEND_CONFIRM);
    Frames(2);
    confirm->StartHighscoreEntry(FRONTEND_CONFIRM, true, true, 0, 500, true);
    EXPECT_TRUE(Shown(CONFIRMPANEL_INITIALS));
    // Places count from 0 inside and from 1 on the screen.
    EXPECT_EQ(std::u16string(confirm->m_pPlaceText->fText), u"1st - 500");
    EXPECT_EQ(confirm->m_letterText[0][0], u'A');
    // Held for 60 frames.
    Pads("0 0 stick=0,72\n60 0 stick=0,0\n");
    // Holds the frame of each letter change, counted from the first frame in which the screen saw
    // the stick down, that frame being 1. If it is first seen in loop frame 1, a change in loop
    // frame 25 is stored as 25.
    std::vector<int> steps;
    char16_t last = confirm->m_letterText[0][0];
    int firstDown = -1;
    for (int frame = 0; frame < 60; frame++) {
        Frame();
        // The script's push may reach the screen's channel later than loop frame 0, so counting
        // starts from the channel's own state.
        if (firstDown < 0 && (confirm->m_channelState[CONTROL_Y1] & FRONTENDCHANNEL_DOWN))
            firstDown = frame;
        if (confirm->m_letterText[0][0] != last) {
            steps.push_back(frame - firstDown + 1);
            last = confirm->m_letterText[0][0];
        }
    }
    // Steps at 25, 35 and 45 fit well within the 60 frames held.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], 25);
    EXPECT_EQ(steps[1], 35);
    EXPECT_EQ(steps[2], 45);
    // From "A" the direction of the stick wraps to "z" or moves on to "B".
    const char16_t once = confirm->m_letterText[0][0];
    // After 4 steps, for example, the letter is "E" (65 + 4) going up, or 119 going down: the
    // first step wraps to 122 and three more lead to 119.
    EXPECT_TRUE(once == u'A' + int(steps.size()) || once == 122 - int(steps.size()) + 1) << int(once);
    // The letters run through 91 to 96 and wrap at both ends.
    confirm->m_letterText[0][0] = 122;
    Pads("0 0 stick=0,72\n2 0 stick=0,0\n");
    Frames(4);
    const char16_t afterZ = confirm->m_letterText[0][0];
    confirm->m_letterText[0][0] = 65;
    Pads("0 0 stick=0,72\n2 0 stick=0,0\n");
    Frames(4);
    const char16_t afterA = confirm->m_letterText[0][0];
    // One of the two went over its end.
    EXPECT_TRUE((afterZ == 65 && afterA == 66) || (afterZ == 121 && afterA == 122)) << int(afterZ) << " " << int(afterA);
    confirm->m_letterText[0][0] = 90;
    // The sign is taken from the step away from 65, so the check holds for either stick direction:
    // 90 becomes 91 going up, with no jump to 97, or 89 going down.
    const int direction = afterA == 66 ? 1 : -1;
    Pads("0 0 stick=0,72\n2 0 stick=0,0\n");
    Frames(4);
    EXPECT_EQ(confirm->m_letterText[0][0], char16_t(90 + direction));
}

TEST_F(ConfirmInPlay, AFinishedLevelEntersInitialsSavesAndGoesOn)
{
    // The game score differs from the level score, so that the two texts on the page can't be
    // mixed up unnoticed.
    game->m_player.GameScore(1234567);
    confirm->StartEndLevelScreen();
    Frames(2);
    // The page's scores are those the level ended with.
    ASSERT_NE(confirm->m_pLevelScoreText, nullptr);
    ASSERT_NE(confirm->m_pGameScoreText, nullptr);
    EXPECT_EQ(std::u16string(confirm->m_pLevelScoreText->fText), u"1000000");
    EXPECT_EQ(std::u16string(confirm->m_pGameScoreText->fText), u"1234567");
    EXPECT_EQ(confirm->m_endLevelFlow, 1);
    // Position 0 is first place, which sends the flow to the entry of initials before the
    // end-level page.
    EXPECT_EQ(confirm->m_levelResult.position, 0);
    EXPECT_EQ(confirm->m_flow, 2);
    // Cards and level bit are unlocked as the end-level screen starts, before initials are entered
    // or anything is saved.
    EXPECT_TRUE(game->m_unlockables.U32(UNLOCK_CARDS) & (1u << 16)) << "Bot Boneyard's card";
    EXPECT_TRUE(game->m_unlockables.U32(UNLOCK_LEVELMASK) & 1u) << "level 2's bit 0";
    EXPECT_EQ(game->m_unlockables.U32(0) | game->m_unlockables.U32(4) | game->m_unlockables.U32(12), 0u)
        << "no other card mask touched";
    EnterInitials();
    SLevelHighscore table;
    // Table 0 belongs to Bot Boneyard, the first one in the chooser's level view.
    ASSERT_TRUE(CHighscore::TableOf(static_cast<ELevelNames>(0), &table));
    EXPECT_EQ(game->m_pHighscore->Score(table, 0), 1000000u);
    // Room for three initials and the terminator that the string comparison needs.
    char initials[4];
    game->m_pHighscore->Initials(table, 0, initials);
    EXPECT_STREQ(initials, "AAA");
    // Options and high scores to the card: a failure asks again, a success goes to panel 44.
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_SAVINGOPTIONS);
    // Operation 4 saves options and high scores; the game save in the tests below is operation 3.
    EXPECT_EQ(loadSave->m_operation, 4);
    // Compares addresses: the card is handed the game's own option bytes, not a copy.
    EXPECT_EQ(game->m_pMemoryCard->m_optionsInfo.data, game->m_options.bytes);
    CardResult(2);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_REPEATHIGHSCORES);
    EXPECT_EQ(confirm->m_pQuestionText->fKey, bkStringCRC("SAVE_REPEAT", 0));
    Answer(false);   // "no": save again
    Frames(1);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_SAVINGOPTIONS);
    CardResult(1);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_ENDLEVEL);
    EXPECT_TRUE(Shown(CONFIRMPANEL_ENDLEVEL));
    EXPECT_EQ(game->m_player.Score(), 0);
    EXPECT_EQ(std::u16string(confirm->m_pLevelScoreText->fText), u"1000000") << "the page keeps the level's score";

    // Next level without a save asks first; "no" goes on to the next row.
    Choose(CONFIRMPANEL_ENDLEVEL, CONFIRMWIDGET_NEXTLEVEL);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_FLOWQUESTION);
    EXPECT_EQ(confirm->m_pQuestionText->fKey, bkStringCRC("MUNTRO_QUIT", 0));
    Answer(false);
    Frames(2);
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(game->m_pendingLevel, 2);
}

// The cards a level's end unlocks at once, whatever its score: none of them a
// high score's card, so a score that places nowhere unlocks just these.
TEST_F(ConfirmInPlay, ALevelsEndUnlocksItsCardsAtOnce)
{
    // Each level id is paired with the exact list of cards expected, so a card too many fails as
    // well as one missing.
    const struct {
        int level;
        std::vector<int> cards;
    } cases[] = {{2, {}}, {3, {37}}, {5, {35}}, {8, {42}}, {17, {40, 43}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Cleared for each case, because unlocks add up and the cards of the level before would
        // show in the list.
        game->m_unlockables = {};
        // Only the id changes while the rest of the level info stays Bot Boneyard's, so the
        // unlocks are shown to go by the id.
        game->m_currentLevelInfo.m_levelId = static_cast<ELevelNames>(c.level);
        game->m_player.Score(0);
        confirm->StartEndLevelScreen();
        std::vector<int> unlocked;
        // Cards are packed 32 to a word, and the words lie 4 bytes apart. Card 37 is in the second
        // word, bit 5.
        for (int card = 0; card < UNLOCK_CARDCOUNT; card++)
            if (game->m_unlockables.U32(UNLOCK_CARDS + 4 * (card / 32)) & (1u << (card % 32)))
                unlocked.push_back(card);
        EXPECT_EQ(unlocked, c.cards);
        // Level ids start at 2 in this mask, so level 5 sets bit 3, value 8. Equality also rules
        // out bits of other levels.
        EXPECT_EQ(game->m_unlockables.U32(UNLOCK_LEVELMASK), 1u << (c.level - 2)) << "the level's own bit";
        // Closes the screen if it is still open, so that the next case starts it afresh.
        if (manager->IsActive(FRONTEND_CONFIRM))
            manager->ClosePanel(FRONTEND_CONFIRM);
        Frames(2);
    }
}

TEST_F(ConfirmInPlay, AFailedGameSaveAtTheLevelsEndAsksAgain)
{
    // A score of 0 earns no place, so the flow skips the initials and the options save and goes
    // straight to the end-level page.
    game->m_player.Score(0);
    confirm->StartEndLevelScreen();
    Frames(2);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_ENDLEVEL);
    Choose(CONFIRMPANEL_ENDLEVEL, CONFIRMWIDGET_SAVE);
    EXPECT_EQ(confirm->m_pQuestionText->fKey, bkStringCRC("HIGHSCORE_REPEATMSG", 0));
    // Here "yes" starts the save, while in the repeat question after a failure it is "no" that
    // saves again.
    Answer(true);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_SAVINGGAME);
    EXPECT_EQ(loadSave->m_operation, 3);
    EXPECT_EQ(game->m_pMemoryCard->m_gameInfo.data, game->m_pLoadSave->m_pCurrent);
    CardResult(2);
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_REPEATGAMESAVE);
    EXPECT_FALSE(Shown(CONFIRMPANEL_ENDLEVEL));
    Answer(false);   // "no" saves again
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_SAVINGGAME);
    CardResult(1);
    // A save chosen from the page returns to the page. It doesn't move on by itself, so the
    // pending level stays 0.
    EXPECT_EQ(confirm->m_mode, CONFIRMMODE_ENDLEVEL);
    EXPECT_TRUE(Shown(CONFIRMPANEL_ENDLEVEL));
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(game->m_pendingLevel, 0);
}

// After a game over with a high score entered, continue asks first; a save
// then (made or failed) or a "no" leads to the continue, not to the next level.
TEST_F(ConfirmInPlay, AfterAGameOverTheSaveOrItsRefusalContinues)
{
    // A cardResult of 0 means that no card operation takes place, because the save was refused.
    struct Case {
        bool saveYes;
        int cardResult;
    } cases[] = {{true, 1}, {true, 2}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saveYes << " " << c.cardResult);
        // Reset for each case, so that the 0 checked at the end means that no level was asked for.
        game->m_pendingLevel = 0;
        game->m_player.SetInitialStartLives(1);
        game->m_options.SetU32(GAMEOPTION_DIFFICULTY, 0);
        manager->StartPanel(FRONTEND_CONFIRM);
        Frames(2);
        // The state after a game over with initials entered is built by hand. It has to follow
        // StartPanel, which opens the screen on its question; that panel is hidden again so that
        // the press reaches the game-over panel.
        confirm->m_flow = 1;
        confirm->m_endLevelFlow = 0;
        confirm->m_highscoreEntered = 1;
        confirm->m_gameSaved = 0;
        confirm->EnablePanel(CONFIRMPANEL_QUESTION, false);
        confirm->EnablePanel(CONFIRMPANEL_GAMEOVER, true);
        confirm->m_mode = CONFIRMMODE_GAMEOVER;
        Choose(CONFIRMPANEL_GAMEOVER, CONFIRMWIDGET_CONTINUE);
        EXPECT_EQ(confirm->m_mode, CONFIRMMODE_FLOWQUESTION);
        EXPECT_TRUE(Shown(CONFIRMPANEL_QUESTION));
        Answer(c.saveYes);
        if (c.saveYes) {
            EXPECT_EQ(confirm->m_mode, CONFIRMMODE_SAVINGGAME);
            CardResult(c.cardResult);
        }
        Frames(2);
        EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
        EXPECT_EQ(game->m_pendingLevel, 0) << "no next level";
        // With difficulty 0 a continue that acts at once gives 6 lives, as the next test shows;
        // the way through the question gives 3.
        EXPECT_EQ(game->m_player.Lives(), 3) << "3 lives whatever the difficulty";
        EXPECT_EQ(confirm->m_gameSaved, c.cardResult == 1 ? 1 : 0);
    }
}

TEST_F(ConfirmInPlay, AGameOverWithoutAHighScoreActsAtOnce)
{
    // Continue sets the lives by difficulty, 6 at 0 and 3 at 2, and asks for no level. Restart
    // keeps the single starting life and asks for row 1, the current level.
    struct Case {
        int widget;
        uint32_t difficulty;
        int lives;
        int pending;
    } cases[] = {{CONFIRMWIDGET_CONTINUE, 0, 6, 0}, {CONFIRMWIDGET_CONTINUE, 2, 3, 0}, {CONFIRMWIDGET_RESTART, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        game->m_pendingLevel = 0;
        game->m_player.SetInitialStartLives(1);
        game->m_options.SetU32(GAMEOPTION_DIFFICULTY, c.difficulty);
        manager->StartPanel(FRONTEND_CONFIRM);
        Frames(2);
        // With no high score entered the choice is carried out without the question about saving.
        confirm->m_highscoreEntered = 0;
        confirm->EnablePanel(CONFIRMPANEL_QUESTION, false);
        confirm->EnablePanel(CONFIRMPANEL_GAMEOVER, true);
        confirm->m_mode = CONFIRMMODE_GAMEOVER;
        Choose(CONFIRMPANEL_GAMEOVER, c.widget);
        Frames(2);
        EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
        EXPECT_EQ(game->m_player.Lives(), c.lives);
        EXPECT_EQ(game->m_pendingLevel, c.pending);
    }
}

}   // namespace

// The last life lost: the hero's death opens the game-over screen once,
// though its update keeps running (opening again would clear the entered flag).
TEST_F(ConfirmInPlay, TheLastLifeLostOpensTheGameOverScreenOnce)
{
    // The death state reaches the screen through the game's manager, so it must be the one this
    // test looks at.
    ASSERT_EQ(game->m_pFrontEndManager, manager);
    // With a single life, entering the death state brings the count to 0, the case that ends the
    // game.
    game->m_player.SetInitialStartLives(1);
    auto* hero = new ("File", 0, BALLOC_GAME) CPropGulpo;
    CGulpoStateDie die;
    die.EnterState(hero, nullptr);
    EXPECT_EQ(game->m_player.Lives(), 0);
    // Set by hand in place of playing the death through, so that the next Update can go on to the
    // game-over screen.
    hero->m_deathDropStarted = 1;
    EXPECT_FALSE(manager->IsActive(FRONTEND_CONFIRM));
    die.Update(hero);
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    // Serves as a marker: it is set after the first opening and would be lost if one of the
    // further updates opened the screen again.
    confirm->m_highscoreEntered = 1;
    Frames(2);
    for (int i = 0; i < 5; i++)
        die.Update(hero);
    EXPECT_EQ(confirm->m_highscoreEntered, 1);
    // With no lives left the hero must not be sent back to a checkpoint as well.
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    delete hero;
}
