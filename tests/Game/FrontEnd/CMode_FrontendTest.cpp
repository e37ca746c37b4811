// The level list on fixture tables: the rows listed (headings, maze marks,
// the end of the list, at most 48), the cursor over headings and the list's
// ends, a row that cannot be loaded, the scroll by 16 within its bounds, and
// the choice (by "Cross" or the soak test) behind a fade to black and the
// loading screen.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Overlays/CStringOverlay.h"
#include "FrontEnd/CMode_Frontend.h"
#include "Game/Framework/GameTestEnv.h"
#include "bInput/bInput.h"

namespace {

// A fixture row: "#..." a heading, "*" the end, "-" an empty world name,
// "!..." a row that cannot be loaded, "~..." a maze row.
SLevelInfo Row(const std::string& spec)
{
    SLevelInfo row{};
    static std::deque<std::string> names;   // the display names outlive the rows
    std::string name = spec;
    row.m_selectable = 1;
    if (!name.empty() && name[0] == '!') {
        row.m_selectable = 0;
        name = name.substr(1);
    } else if (!name.empty() && name[0] == '~') {
        row.m_mazeLevel = 1;
        name = name.substr(1);
    }
    if (name.empty() || name[0] == '#')
        row.m_selectable = 0;
    if (name != "-")
        std::strcpy(row.m_worldName, "levels\\demo\\first");
    names.push_back(name);
    row.m_displayName = names.back().c_str();
    return row;
}

struct Frontend : GameModeTest {
    CMode_Frontend* mode = nullptr;
    std::vector<SLevelInfo> table;

    void SetUp() override
    {
        GameModeTest::SetUp();
        mode = new ("File", 0, BALLOC_GAME) CMode_Frontend;
        game->m_soak = 1;
        game->m_pendingLevel = -1;
        // The boot is through its card check, waiting in state 9.
        game->m_gameFlags |= GAMEFLAG_BOOTCARDCHECKED;
        game->m_gameState = 9;
    }
    void TearDown() override
    {
        mode->PostPop(nullptr);
        mode->Release();
        GameModeTest::TearDown();
    }
    // The list of the rows (padded to 50 with empty rows), built and ready.
    void List(const std::vector<std::string>& rows)
    {
        table.clear();
        for (const std::string& r : rows)
            table.push_back(Row(r));
        while (table.size() < 50)
            table.push_back(Row("-"));
        mode->m_pLevelTable = table.data();
        mode->Pushed(nullptr);
        Frame();
        ASSERT_EQ(mode->m_ready, 1);
        Frame();
    }
    // One frame: the root mode's fade, then the mode.
    void Frame()
    {
        game->UpdateFade();
        mode->Update();
    }
    // A frame with the channel pressed (at the value).
    void Press(int channel, int32_t value = 0)
    {
        _TBIInputChannel* ch = game->m_controllers.m_controller.fChannels[channel];
        ch->pressed = 1;
        ch->value = value;
        Frame();
        ch->pressed = 0;
        ch->value = 0;
    }
    void Down() { Press(CONTROLLERCHANNEL_STICK1Y, 127); }
    void Up() { Press(CONTROLLERCHANNEL_STICK1Y, -127); }
    float LineY(int row) const { return mode->m_pRowOverlays[row]->m_info[OVERLAYINFO_POSITION].value[1]; }
    // Where the line's colour is going.
    const float* Target(int row) const
    {
        const COverlay::TOVERLAYINFO& colour = mode->m_pRowOverlays[row]->m_info[OVERLAYINFO_COLOUR];
        return colour.taskCount ? colour.tasks[colour.taskCount - 1].to : colour.value;
    }
};

TEST_F(Frontend, TheRowsAreListedWithHeadingsMazesAndTheirEnd)
{
    List({"#Story", "Zarvos Pit", "~Maze One", "!Not yet", "#Tests", "Last", "*", "After the end"});
    EXPECT_EQ(mode->m_rowCount, 6);
    EXPECT_EQ(mode->m_cursorRow, 1) << "the first level row";
    EXPECT_EQ(std::u16string(mode->m_pRowOverlays[0]->m_text), u"Story");
    EXPECT_EQ(std::u16string(mode->m_pRowOverlays[2]->m_text), u"Maze One (Maze)");
    // Heights: a heading takes 8 above and 24 below, a row 16.
    const float y[] = {172.0f, 148.0f, 132.0f, 116.0f, 92.0f, 68.0f};
    for (int row = 0; row < 6; row++)
        EXPECT_FLOAT_EQ(LineY(row), y[row]) << row;
    EXPECT_FLOAT_EQ(mode->m_listHeight, 128.0f);
    const float* heading = mode->m_pRowOverlays[0]->m_info[OVERLAYINFO_COLOUR].value;
    EXPECT_FLOAT_EQ(heading[1], 1.0f);
    EXPECT_FLOAT_EQ(heading[0], 0.0f);
    EXPECT_FLOAT_EQ(mode->m_pRowOverlays[3]->m_info[OVERLAYINFO_COLOUR].value[1], 0.2f) << "red: not loadable";
    EXPECT_FLOAT_EQ(mode->m_pRowOverlays[1]->m_info[OVERLAYINFO_SCALE].value[0], 0.8f);
    EXPECT_EQ(mode->m_pRowOverlays[1]->m_stringFlags & STRINGFLAG_SHADOW, STRINGFLAG_SHADOW);
    EXPECT_FLOAT_EQ(Target(1)[0], 1.0f) << "the cursor row highlighted in the first update";
}

TEST_F(Frontend, TheCursorKeepsOffHeadingsAndWithinTheList)
{
    const struct {
        std::vector<std::string> rows;
        std::vector<int> moves;   // +1 down, -1 up
        std::vector<int> cursor;  // after each move
    } cases[] = {
        {{"#First", "A", "B"}, {-1, 1, 1, -1, -1}, {1, 2, 2, 1, 1}},
        {{"A", "#Middle", "B", "#Last"}, {1, 1, -1, -1}, {2, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        mode->PostPop(nullptr);
        mode->m_selectState = FRONTEND_CHOOSING;
        List(c.rows);
        for (size_t i = 0; i < c.moves.size(); i++) {
            c.moves[i] > 0 ? Down() : Up();
            EXPECT_EQ(mode->m_cursorRow, c.cursor[i]) << c.rows[0] << " move " << i;
        }
    }
}

TEST_F(Frontend, ARowThatCannotBeLoadedIsRedAndCrossLeavesIt)
{
    game->m_soak = 0;
    List({"Zarvos Pit", "!Not yet"});
    Down();
    EXPECT_EQ(mode->m_cursorRow, 1);
    EXPECT_FLOAT_EQ(Target(1)[0], 1.0f);
    EXPECT_FLOAT_EQ(Target(1)[1], 0.0f) << "highlighted in red";
    EXPECT_FLOAT_EQ(Target(0)[0], 0.7f) << "the previous row back at rest";
    Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOOSING);
    Up();
    Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOSEN);
    Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_FADINGOUT);
    EXPECT_FLOAT_EQ(Target(0)[3], 0.0f) << "fading away";
}

TEST_F(Frontend, AtMost48RowsAndTheScrollStaysWithinTheList)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 50; i++)
        rows.push_back("Row " + std::to_string(i));
    List(rows);
    EXPECT_EQ(mode->m_rowCount, 48);
    EXPECT_FLOAT_EQ(mode->m_listHeight, 768.0f);
    // Down: the list moves once a line would stand more than 100 below the middle.
    for (int row = 1; row <= 17; row++)
        Down();
    EXPECT_FLOAT_EQ(mode->m_listScroll, 0.0f) << "row 17 stands at -92";
    Down();
    EXPECT_FLOAT_EQ(mode->m_listScroll, 16.0f) << "row 18 at -108";
    for (int row = 19; row < 60; row++)
        Down();
    EXPECT_EQ(mode->m_cursorRow, 47);
    EXPECT_FLOAT_EQ(mode->m_listScroll, 418.0f) << "held at the list's height less 350";
    for (int row = 0; row < 60; row++)
        Up();
    EXPECT_EQ(mode->m_cursorRow, 0);
    EXPECT_FLOAT_EQ(mode->m_listScroll, 0.0f);
}

TEST_F(Frontend, WithoutTheSoakTestNothingIsChosen)
{
    game->m_soak = 0;
    game->m_soakTimer = 100.0f;
    List({"Zarvos Pit"});
    for (int frame = 0; frame < 10; frame++)
        Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOOSING);
    EXPECT_EQ(game->m_soakNextRow, 1);
}

// Not ready while the boot's card prompt is up (states 6 and 8, or before
// the check), however long; then once the fade has finished.
TEST_F(Frontend, ReadyOnceTheBootsPromptIsAnsweredAndTheFadeHasFinished)
{
    mode->Pushed(nullptr);
    const struct {
        uint32_t flags;
        int state;
    } waits[] = {{0, 3}, {0, 4}, {GAMEFLAG_BOOTCARDCHECKED, 6}, {GAMEFLAG_BOOTCARDCHECKED, 8}};
    for (const auto& wait : waits) {
        game->m_gameFlags = wait.flags;
        game->m_gameState = wait.state;
        for (int frame = 0; frame < 3; frame++)
            Frame();
        EXPECT_EQ(mode->m_ready, 0) << wait.state;
    }
    game->m_gameFlags = GAMEFLAG_BOOTCARDCHECKED;
    game->m_gameState = 9;
    game->FadeDown(0.5f, 0, 0, 0);
    Frame();
    EXPECT_EQ(mode->m_ready, 0);
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    for (int frame = 0; frame < 3; frame++)
        Frame();
    EXPECT_EQ(mode->m_ready, 1);
    EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_INGAMEMENUS) << "set only as the level is requested";
}

TEST_F(Frontend, TheSoakRowIsRequestedBehindTheFadeAndTheLoadingScreen)
{
    mode->Pushed(nullptr);
    Frame();
    game->m_soakTimer = 5.0f;
    Frame();
    Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOOSING) << "5 seconds are not past 5";
    game->m_soakTimer = 5.01f;
    Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOSEN);
    EXPECT_EQ(mode->m_cursorRow, 1);
    EXPECT_EQ(game->m_soakNextRow, 2);
    Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_FADINGOUT);
    EXPECT_EQ(game->m_fadeState, 3) << "fading down";
    EXPECT_FLOAT_EQ(game->m_pScreenFade->m_backdropAlpha.m_rate, 1.0f / 60.0f) << "over one second";
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    int frames = 0;
    for (; mode->m_selectState == FRONTEND_FADINGOUT && frames < 10; frames++)
        Frame();
    EXPECT_EQ(frames, 3) << "fade states 5, 6 and 7";
    EXPECT_EQ(mode->m_selectState, FRONTEND_STARTING);
    EXPECT_EQ(game->m_pLoadingScreen->m_state, LOADINGSCREEN_FADEIN);
    EXPECT_EQ(game->m_pendingLevel, -1);
    Frame();
    EXPECT_EQ(game->m_pendingLevel, 1);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_INGAMEMENUS) << "the level plays as after the menus of play";
}

TEST_F(Frontend, SoakRowsWrapAndUnselectableOnesArePassedOver)
{
    mode->Pushed(nullptr);
    game->m_soakTimer = 6.0f;
    const struct {
        int next, first, last;
        int framesToChoose, chosen, nextAfter;
    } cases[] = {
        {17, 1, 16, 1, 1, 2},     // beyond the last: back to the first
        {17, 17, 18, 2, 18, 19},  // row 17 is a heading: one frame passed over
        {16, 1, 16, 1, 16, 17},
    };
    for (const auto& c : cases) {
        mode->m_selectState = FRONTEND_CHOOSING;
        mode->m_ready = 1;
        game->m_soakNextRow = c.next;
        game->m_soakFirstRow = c.first;
        game->m_soakLastRow = c.last;
        int frames = 0;
        while (mode->m_selectState == FRONTEND_CHOOSING && frames < 5) {
            Frame();
            frames++;
        }
        EXPECT_EQ(frames, c.framesToChoose) << c.next;
        EXPECT_EQ(mode->m_cursorRow, c.chosen) << c.next;
        EXPECT_EQ(game->m_soakNextRow, c.nextAfter) << c.next;
    }
}

}   // namespace
