// The level-select stand-in: ready once the fade has finished, and in the
// soak test the next selectable soak row after 5 seconds, requested behind
// a fade to black and the loading screen.
#include <gtest/gtest.h>

#include "FrontEnd/CMode_Frontend.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Game/Framework/GameTestEnv.h"

namespace {

struct Frontend : GameModeTest {
    CMode_Frontend* mode = nullptr;

    void SetUp() override
    {
        GameModeTest::SetUp();
        mode = new ("File", 0, BALLOC_GAME) CMode_Frontend;
        game->m_soak = 1;
        game->m_pendingLevel = -1;
    }
    void TearDown() override
    {
        mode->Release();
        GameModeTest::TearDown();
    }
    // One frame: the root mode's fade, then the mode.
    void Frame()
    {
        game->UpdateFade();
        mode->Update();
    }
};

TEST_F(Frontend, ReadyOnceTheFadeHasFinished)
{
    game->FadeDown(0.5f, 0, 0, 0);
    Frame();
    EXPECT_EQ(mode->m_ready, 0);
    EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_INGAMEMENUS);
    game->m_pScreenFade->m_backdropAlpha.m_value = 1.0f;
    for (int frame = 0; frame < 3; frame++)
        Frame();
    EXPECT_EQ(mode->m_ready, 1);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_INGAMEMENUS);
}

TEST_F(Frontend, WithoutTheSoakTestNothingIsChosen)
{
    game->m_soak = 0;
    game->m_soakTimer = 100.0f;
    for (int frame = 0; frame < 10; frame++)
        Frame();
    EXPECT_EQ(mode->m_selectState, FRONTEND_CHOOSING);
    EXPECT_EQ(game->m_soakNextRow, 1);
}

TEST_F(Frontend, TheSoakRowIsRequestedBehindTheFadeAndTheLoadingScreen)
{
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
}

TEST_F(Frontend, SoakRowsWrapAndUnselectableOnesArePassedOver)
{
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
