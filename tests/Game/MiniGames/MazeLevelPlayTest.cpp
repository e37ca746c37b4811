// The maze of "levels\demo\maze" played to its ends, a maze of each type: a
// level maze won, a test maze lost with its high score entered, saved after
// a failed save and replayed, a bonus maze lost; on the way the pills, an
// eaten ghost, a power-up, a dash strip and the dot robot. What the pad is
// not the point of is done in code: the dots are taken through the dot
// manager, a ghost is put on the runner, the countdown is cut short.
#include <gtest/gtest.h>

#include "MazeLevelEnv.h"
#include "Game/FrontEnd/RecordingScreens.h"
#include "Framework/Managers/CCharacterManager.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/CMazeProps.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "Props/CFruitCollectible.h"

namespace {

struct MazeLevelPlay : MazeLevel, RecordingScreens {
    void SetUp() override
    {
        MazeLevel::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(game->m_pFrontEndManager, nullptr);
        Install(game->m_pFrontEndManager);
        for (int i = 0; i < MAZEGHOST_COUNT; i++)
            ghosts[i] = Get<CPropMazeGhost>(level, ("Ghost" + std::to_string(i)).c_str());
        robot = Get<CPropMazeMunDotRobot>(level, "Robot");
        ASSERT_NE(robot, nullptr);
    }
    void TearDown() override
    {
        Remove();
        MazeLevel::TearDown();
    }
    // A ghost put on the runner for a frame: the catch counts unless he blinks.
    void CatchRunner(CPropMazeGhost* ghost)
    {
        PutOnRunner(ghost);
        Play(1);
    }
    // The game's won-maze mask.
    uint32_t WonMask() const { return game->m_unlockables.U32(UNLOCK_MAZEMASK); }

    CPropMazeGhost* ghosts[MAZEGHOST_COUNT] = {};
    CPropMazeMunDotRobot* robot = nullptr;
};

// The west end of row 9, where the runner sets off from the start without the stick: columns 5 to 8 hold dots,
// column 4 is wall.
bool RowNineWest(int x, int z)
{
    return z == 9 && x >= 5 && x <= 8;
}

// A level maze won: with all but row 9's last four dots taken and the four pills eaten, the runner eats a
// fleeing ghost put on him, then the four dots as he runs west; the maze is won (its bit, 3, in the mask, the
// syphon condition true), "MAZE_COMPLETE" gives way to Cross, the level comes back with the maze's score.
TEST_F(MazeLevelPlay, ALevelMazeWonSetsItsBitAndGivesTheLevelBackWithItsScore)
{
    const int scoreBefore = game->m_player.Score();
    const int livesBefore = game->m_player.Lives();
    game->m_unlockables.SetU32(UNLOCK_MAZEMASK, 0);
    StartMaze(MAZETYPE_LEVEL);
    EXPECT_EQ(maze->m_running, 1);
    EXPECT_EQ(maze->m_won, 0);
    EXPECT_EQ(maze->m_dotsAtStart, 240);

    EXPECT_EQ(EatDotsBut(RowNineWest), 236);
    EXPECT_EQ(maze->m_dotsEaten, 236);
    EXPECT_EQ(maze->m_score, 2360);
    EXPECT_EQ(maze->m_fruitGenerated, 2) << "at 70 and 170 dots";
    // 240 dots and 4 pills less 236: 8 to eat, below 36.
    EXPECT_TRUE(robot->m_started);
    EXPECT_TRUE(robot->fFlags & FWORLDNODE_ENABLED);

    for (CPropMazeClassicPowerPellet* pill : maze->m_pPowerPills) {
        ASSERT_NE(pill, nullptr);
        pill->Collected(0);
    }
    EXPECT_EQ(maze->m_score, 2360 + 4 * 50);
    EXPECT_GT(runner->m_powerPillTime, 0.0f);
    EXPECT_EQ(runner->m_speedType, MAZEGULPO_NORMAL) << "set at his next update";
    ASSERT_NE(ghosts[0], nullptr);
    EXPECT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_FLEE) << "type 0 is out of the house";
    CatchRunner(ghosts[0]);
    EXPECT_EQ(ghosts[0]->m_state, MAZEGHOSTSTATE_EYES) << "eaten";
    EXPECT_EQ(maze->m_ghostsEatenInARow, 1);
    EXPECT_EQ(maze->m_score, 2560 + 200);
    EXPECT_EQ(maze->m_lives, 3);

    const int frames = PlayUntil([&] { return maze->m_state != MAZESTATE_ACTIVE; }, 200);
    EXPECT_EQ(maze->m_state, MAZESTATE_COMPLETE) << frames;
    EXPECT_EQ(runner->m_tile[0], 5);
    EXPECT_EQ(runner->m_tile[1], 9);
    EXPECT_EQ(maze->m_dotsEaten, 244);
    EXPECT_EQ(maze->m_score, 2760 + 40);
    EXPECT_TRUE(runner->m_celebrating);
    EXPECT_EQ(maze->m_won, 1);
    EXPECT_EQ(WonMask(), 1u << 3);
    EXPECT_EQ(HasSyphonMazeBeenWon(nullptr), 1u);
    EXPECT_EQ(game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE, 0u) << "set on leaving";

    // "MAZE_COMPLETE" stands until Cross; the fade out, then the level is given back.
    Play(30);
    EXPECT_EQ(maze->m_state, MAZESTATE_COMPLETE);
    PressCross();
    PlayUntil([&] { return !(game->m_gameFlags & GAMEFLAG_MAZE3D); }, 90);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(maze->m_state, MAZESTATE_UNLOADING);
    EXPECT_EQ(maze->m_running, 0);
    EXPECT_EQ(maze->m_won, 1) << "kept for the level's script";
    EXPECT_EQ(HasSyphonMazeBeenWon(nullptr), 1u);
    EXPECT_TRUE(game->m_pLevelWorld->m_levelFlags & LEVELFLAG_MAZEDONE);
    EXPECT_EQ(game->m_player.Score() - scoreBefore, 2800);
    EXPECT_EQ(game->m_player.Lives(), livesBefore) << "a level maze gives no life";
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
    EXPECT_TRUE(hero->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(runner->fFlags & FWORLDNODE_ENABLED);
}

}   // namespace
