// The arcade level "levels\demo\classicmaze" over "S1": the 2D maze game made
// from its overlays, its view taken and given back, a game started with
// Cross, and the attract demo played until its hero is caught and the game
// ends, in one run.
#include <gtest/gtest.h>

#include <array>

#include "ClassicMazeEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "MiniGames/C2DGhost.h"
#include "Platform/plGraphics.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeManager.h"

namespace {

TEST_F(ClassicMazeLevel, TheGameTakesTheViewPlaysItsDemoToGameOverAndGivesTheViewBack)
{
    // The board is 384 across at the centre: cells 12 wide and 384 x 0.031124 high.
    ASSERT_TRUE(maze->m_assetsMade);
    EXPECT_EQ(C2DMazeManager::ms_pMazeManager, maze);
    EXPECT_FLOAT_EQ(maze->m_cellWidth, 12.0f);
    EXPECT_FLOAT_EQ(maze->m_cellHeight, 11.951616f);
    EXPECT_FLOAT_EQ(maze->m_originX, -186.0f);
    EXPECT_FLOAT_EQ(maze->m_originY, 186.024192f);
    EXPECT_EQ(ChildrenNamed("CopyOfFruit"), 244);
    EXPECT_EQ(ChildrenNamed("CopyOfSpriteTemplate"), 12);
    EXPECT_EQ(maze->m_mode, 0);
    EXPECT_EQ(maze->m_pTrigger, Get<CFWorldNode>(level, "ClassicTrigger"));
    // The hero at (13.5, 23), the first lives icon at (1.5, 32), ready over the fruit cell (13.5, 17).
    EXPECT_FLOAT_EQ(X(maze->m_pGulpo->m_pOverlay), -24.0f);
    EXPECT_FLOAT_EQ(Y(maze->m_pGulpo->m_pOverlay), 186.024192f - 23.0f * 11.951616f);
    EXPECT_FLOAT_EQ(X(maze->m_pLivesIcons[0]), -168.0f);
    EXPECT_FLOAT_EQ(X(maze->m_pReady), -24.0f);

    // The world's own view, then the game's: the manager's camera and 90 % of the screen, centred.
    level->SetViewportCamera(arcade, 0);
    CFDisplayContext* display = level->fDisplayContext;
    ASSERT_NE(display, nullptr);
    const int w = feSystem->fDisplayWidth, h = feSystem->fDisplayHeight;
    maze->StartMazeGame();
    EXPECT_EQ(level->fViewports[0].camera, Get<CFWorldNodeCamera>(level, "ClassicCamera"));
    EXPECT_TRUE(display->fFlags & FDISPLAYFLAG_VIEWPORT);
    Frames(1);
    EXPECT_EQ(display->fAppliedViewport[0], int(w * 0.05f));
    EXPECT_EQ(display->fAppliedViewport[1], int(h * 0.05f));
    EXPECT_EQ(display->fAppliedViewport[2], int(w * 0.9f));
    EXPECT_EQ(display->fAppliedViewport[3], int(h * 0.9f));
    maze->StartMazeGame();   // again: the world's camera stays the one kept
    EXPECT_EQ(maze->m_pSavedCamera, arcade);

    // The attract screen waits; Cross starts a game with 3 lives, one taken when its ready period ends.
    _TBIInputChannel* cross = game->m_controllers.m_controller.fChannels[CONTROLLERCHANNEL_BUTTONBOTTOM];
    ASSERT_NE(cross, nullptr);
    Frames(10);
    EXPECT_EQ(maze->m_mode, 0);
    cross->pressed = 1;
    Frames(1);
    cross->pressed = 0;
    Frames(1);   // the attract screen's start state hands over
    EXPECT_EQ(maze->m_mode, 1);
    EXPECT_EQ(maze->m_state, MAZE2D_READY);
    Frames(271);
    EXPECT_EQ(maze->m_state, MAZE2D_PLAYING);
    EXPECT_EQ(maze->m_lives, 2);
    EXPECT_TRUE(maze->m_pLivesIcons[1]->fFlags & FWORLDNODE_SHOWN);
    EXPECT_FALSE(maze->m_pLivesIcons[2]->fFlags & FWORLDNODE_SHOWN);

    // The demo: one life, the route from the start, no points for what it eats.
    maze->PrepareDemo();
    maze->InitialiseGame(0);
    int caughtAt = -1, overAt = -1, mostEaten = 0;
    for (int frame = 0; frame < 3000 && overAt < 0; frame++) {
        Frames(1);
        if (frame == 400) {
            DrawThrough(level->fViewports[0].camera->fCamera);
            bCheckPicture("classicmaze/demo.png", 2);
            // The 640 by 480 screen in 90 % of the 512 by 448 picture: x 256 + 0.72 vx, y 224 - 0.84 vy.
            const auto pixel = [](int x, int y) {
                uint8_t rgba[4];
                plGXReadEFB(x, y, 1, 1, rgba);
                return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
            };
            // The pill at (1, 3): screen (-174, 150.2), pink.
            const auto pill = pixel(131, 98);
            EXPECT_GT(pill[0], 150);
            EXPECT_GT(pill[0], pill[2]);
            // The board's left wall line (screen x -191) at row 5 (screen y 126.3): the picture's white tinted blue.
            const auto wall = pixel(118, 118);
            EXPECT_GT(wall[2], 150);
            EXPECT_LT(wall[0], 60);
            // The empty cell (10, 17): screen (-66, -17.2), black.
            const auto empty = pixel(208, 238);
            EXPECT_LT(empty[0] + empty[1] + empty[2], 30);
            // The first fruit icon, the cherry at (24.5, 32): screen (108, -196.4), red.
            const auto cherry = pixel(334, 390);
            EXPECT_GT(cherry[0], 150);
            EXPECT_LT(cherry[1], 80);
            // The texts draw through the world's vertices: the score " 0" at (-120, 200), the high score at
            // (20, 200) and, in the demo, the credit count "1" at (-60, -214).
            EXPECT_GT(Whitest(160, 46, 180, 58), 200);
            EXPECT_GT(Whitest(260, 46, 280, 58), 200);
            EXPECT_GT(Whitest(203, 394, 223, 414), 200);
        }
        mostEaten = std::max(mostEaten, maze->m_dotsEaten);
        if (caughtAt < 0 && maze->m_pauseReason == MAZE2DPAUSE_CAUGHT)
            caughtAt = frame;
        if (maze->m_state == MAZE2D_GAMEOVER)
            overAt = frame;
    }
    ASSERT_GE(caughtAt, 0);
    ASSERT_GE(overAt, 0);
    // Caught, the hero dies over 3 s (181 frames of a sixtieth) and the one life is gone.
    EXPECT_NEAR(overAt - caughtAt, 181, 2);
    EXPECT_GT(mostEaten, 10);
    EXPECT_GT(maze->m_pGulpo->m_demoStep, 0);
    EXPECT_TRUE(maze->m_pGameOverOverlay->fFlags & FWORLDNODE_SHOWN);
    Frames(185);
    EXPECT_EQ(maze->m_mode, 0);
    EXPECT_EQ(maze->m_demo, 0);

    // Back to the museum: the world's camera and the whole screen.
    maze->ReturnToMuseum();
    Frames(1);
    EXPECT_EQ(level->fViewports[0].camera, arcade);
    EXPECT_FALSE(display->fFlags & FDISPLAYFLAG_VIEWPORT);
    EXPECT_EQ(display->fAppliedViewport[2], w);
    EXPECT_EQ(display->fAppliedViewport[3], h);
    EXPECT_EQ(maze->m_state, MAZE2D_IDLE);
    EXPECT_FALSE(maze->m_cameraSaved);

    // The high score is the options block's big-endian word at byte 3,644.
    game->m_options.SetU32(GAMEOPTION_WORD3644, 0x00012345u);
    const uint8_t* bytes = game->m_options.bytes + 3644;
    EXPECT_EQ((std::array<int, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::array<int, 4>{0x00, 0x01, 0x23, 0x45}));
    auto* another = new ("File", 0, BALLOC_GAME) C2DMazeManager;
    EXPECT_EQ(another->m_highScore, 0x12345);
    EXPECT_TRUE(game->m_gameFlags & GAMEFLAG_MAZE2D);
    delete another;
    EXPECT_FALSE(game->m_gameFlags & GAMEFLAG_MAZE2D);
    EXPECT_EQ(C2DMazeManager::ms_pMazeManager, nullptr);
}

}   // namespace
