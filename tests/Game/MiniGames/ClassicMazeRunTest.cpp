// One run of data/classicmaze.pads on the arcade level, its checks sharing
// the run: Cross starts a game from the attract screen, the stick steers the
// hero along the dots to a pill and into the tunnel, where he eats a ghost.
#include <gtest/gtest.h>

#include "ClassicMazeEnv.h"
#include "MiniGames/C2DGhost.h"
#include "MiniGames/C2DGulpo.h"
#include "MiniGames/C2DMazeScenes.h"

namespace {

TEST_F(ClassicMazeLevel, ThePadScriptEatsDotsAPillAndAGhost)
{
    level->SetViewportCamera(arcade, 0);
    maze->m_pFrontend->m_state = MAZEFRONTEND_SETUP;
    PlayPadFile("../../data/classicmaze.pads");
    FirstFrame started, playing, pill, eaten, eyes;
    int dotsBeforePill = -1, scoreBeforePill = -1, scoreBeforeGhost = -1, frightened = 0, eatenGhost = -1;
    for (int frame = 0; frame < 620; frame++) {
        const int score = maze->m_score, dots = maze->m_dotsEaten;
        const bool wasPill = pill.frame >= 0, wasEaten = eaten.frame >= 0;
        PadFramesThrough(level->fViewports[0].camera->fCamera, 1);
        started.Note(maze->m_mode == 1, frame);
        playing.Note(maze->m_state == MAZE2D_PLAYING, frame);
        pill.Note(maze->m_frightTimer > 0.0f, frame);
        if (!wasPill && pill.frame >= 0) {
            dotsBeforePill = dots;
            scoreBeforePill = score;
            for (C2DGhost* ghost : maze->m_pGhosts)
                frightened += ghost->m_frightened;
        }
        eaten.Note(maze->m_pauseReason == MAZE2DPAUSE_GHOSTEATEN, frame);
        if (!wasEaten && eaten.frame >= 0) {
            scoreBeforeGhost = score;
            for (int i = 0; i < MAZE2D_GHOSTS; i++)
                if (maze->m_pGhosts[i]->m_status == GHOST2D_EATEN)
                    eatenGhost = i;
        }
        eyes.Note(eatenGhost >= 0 && maze->m_pGhosts[eatenGhost]->m_status == GHOST2D_EYES, frame);
    }
    // Cross on frame 10 is read on the next update, the start state hands over on the one after.
    EXPECT_EQ(started.frame, 11);
    EXPECT_EQ(maze->m_demo, 0);
    // A new game's ready period: 4.5 s, 270 updates.
    EXPECT_NEAR(playing.frame - started.frame, 271, 1);
    // Dots from (12, 23) to (6, 23), down column 6, along row 26, up column 3 and (2, 23): ten points each.
    EXPECT_EQ(dotsBeforePill, 17);
    EXPECT_EQ(scoreBeforePill, 170);
    EXPECT_NEAR(pill.frame, 427, 3);
    EXPECT_EQ(maze->m_cells[23][1].c, ' ');
    EXPECT_FALSE(maze->m_cells[23][1].sprite->fFlags & FWORLDNODE_SHOWN);
    EXPECT_GE(frightened, 2) << "the ghosts out of the house turn blue";
    // The first ghost eaten is worth 200 and pauses the game for a second, then its eyes go home.
    ASSERT_GE(eatenGhost, 0);
    EXPECT_NEAR(eaten.frame, 531, 3);
    EXPECT_EQ(maze->m_ghostsEaten, 1);
    EXPECT_GE(scoreBeforeGhost, scoreBeforePill + 50);
    EXPECT_EQ(maze->m_score - scoreBeforeGhost, 200 + 10 * (maze->m_dotsEaten - 32));
    EXPECT_NEAR(eyes.frame - eaten.frame, 60, 1);
    EXPECT_EQ(maze->m_lives, 2);
    EXPECT_EQ(maze->m_state, MAZE2D_PLAYING);
}

}   // namespace
