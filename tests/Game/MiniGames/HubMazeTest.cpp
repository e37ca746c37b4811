// Gogekka Central's maze, loaded as the game loads the level over the static
// world "S1": its syphon point offers the maze as a level maze whose win
// counts as maze 4's, and its arcade token starts the same maze as a bonus
// maze and unlocks the square's arcade maze.
#include <gtest/gtest.h>

#include "Framework/Modes/LevelTable.h"
#include "MazeLevelEnv.h"
#include "Props/PromptProps.h"

namespace {

struct HubMaze : MazeWorldEnv {
    void SetUp() override
    {
        MazeWorldEnv::SetUp();
        for (int row = 0; row < LEVEL_TABLE_ROWS; row++)
            if (g_levelInfo[row].m_levelId == LEVEL_GOGEKKA_2) {
                game->m_currentLevel = row;
                game->m_currentLevelInfo = g_levelInfo[row];
            }
        ASSERT_EQ(game->m_currentLevelInfo.m_levelId, LEVEL_GOGEKKA_2);
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        CFWorldNodeCamera* camera = nullptr;
        level = LoadHeroLevel("Gogekka_2", "", "Square", "TalkCamMayor", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        levelCamera = camera->fCamera;
        cells = Get<CMazeCellArray>(level, "HubCells");
        ASSERT_NE(cells, nullptr);
        maze = game->m_pMazeManager;
        cameras = game->m_pCameraManager;
        cameras->Initialise();
    }

    CMazeCellArray* cells = nullptr;
    CPropGulpo* hero = nullptr;
};

// Cross before the syphon point (behind it along its forward axis, a little
// aside, facing along it) starts the level maze on the square's cells, maze 4.
TEST_F(HubMaze, TheSyphonPointOpensTheLevelMazeOfMazeFour)
{
    auto* syphon = Get<CPropSyphonControlPoint>(level, "Syphon");
    ASSERT_NE(syphon, nullptr);
    EXPECT_EQ(cells->GetMazeName(), 4) << "TestMaze06's icon";
    EXPECT_EQ(syphon->MazeType(), MAZETYPE_LEVEL);
    Play(2);
    CrossBeforeSyphon(hero, syphon);
    Play(30);
    EXPECT_EQ(hero->m_pMazeEntry, syphon);
    EXPECT_EQ(maze->m_pCells, cells);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_LEVEL);
}

// Taking the token starts the bonus maze on the same cells and sets the
// square's arcade bit: level 6's entry of the token table, 3.
TEST_F(HubMaze, TheTokenStartsTheBonusMazeAndUnlocksTheSquaresArcadeMaze)
{
    auto* token = Get<CFWorldNodeSimulationObject>(level, "Token");
    ASSERT_NE(token, nullptr);
    const uint32_t arcades = game->m_unlockables.U32(UNLOCK_MAZEMASK);
    Play(2);
    const float* at = token->fTransform->fPosition;
    PlaceStanding(hero, at[0], at[2]);
    Play(10);
    EXPECT_EQ(maze->m_pCells, cells);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_BONUS);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_MAZEMASK), arcades | 8u);
}

}   // namespace
