// Each test maze row of the level table loaded from the demo disc as the
// game loads a level, over the static world "S1": the level's own script
// starts its maze as a high-score maze, whose grid is the layout written for
// that row in data/worlds/testmazes.txt, mirrored, and nobody else's; the
// row asked for again replays its maze.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MazeLevelEnv.h"
#include "Framework/Modes/LevelTable.h"
#include "mazeworld/mazeworld.h"
#include "TestPaths.h"

namespace {

constexpr int kFirstMazeRow = 18;
constexpr int kMazeRows = 18;

const std::vector<MazeLayout>& Layouts()
{
    static const std::vector<MazeLayout> layouts = [] {
        std::ifstream in(TESTMAZES_LAYOUTS, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<MazeLayout> mazes;
        std::string error;
        EXPECT_TRUE(mazeReadLayouts(text.str(), &mazes, &error)) << error;
        return mazes;
    }();
    return layouts;
}

// The tile type the legend gives a cell's character.
int TileType(char cell)
{
    const std::string legend = "-_.oFTtSH";
    const size_t at = legend.find(cell);
    return at == std::string::npos ? MAZETILE_NONE : int(at);
}

// A test maze row's level loaded as the game loads it, its frames run as the game runs them.
struct TestMazeRow : MazeWorldEnv {
    // The row's level loaded and made current, its maze camera the view until the maze pushes its own.
    void LoadRow(int row)
    {
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadLevel(g_levelInfo[row].m_worldName);
        ASSERT_NE(level, nullptr);
        game->m_pCurrentWorld = level;
        game->m_currentLevel = row;
        game->m_currentLevelInfo = g_levelInfo[row];
        game->m_controllers.Enable(false);
        cameras = game->m_pCameraManager;
        cameras->Initialise();
        auto* mazeCamera = dynamic_cast<CFWorldNodeCamera*>(level->FindNode("mazecamera", nullptr, 1));
        ASSERT_NE(mazeCamera, nullptr);
        levelCamera = mazeCamera->fCamera;
        maze = game->m_pMazeManager;
    }
};

struct TestMazeRows : TestMazeRow, testing::WithParamInterface<int> {};

TEST_P(TestMazeRows, TheRowsLevelStartsItsOwnMazeAsAHighScoreMaze)
{
    const int row = GetParam();
    const SLevelInfo& info = g_levelInfo[row];
    ASSERT_EQ(info.m_mazeLevel, 1);
    const MazeLayout* layout = nullptr;
    for (const MazeLayout& written : Layouts())
        if (written.name == info.m_worldName)
            layout = &written;
    ASSERT_NE(layout, nullptr) << "no layout written for " << info.m_worldName;
    LoadRow(row);
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 300);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY) << "the level's script never started its maze";
    EXPECT_NE(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_HIGHSCORE);
    ASSERT_NE(maze->m_pCells, nullptr);
    EXPECT_EQ(maze->m_pCells, level->FindNode("MazeCells", nullptr, 1));
    EXPECT_EQ(maze->m_pCells->GetMazeName(), layout->number);

    const std::vector<std::string> grid = mazeWholeGrid(*layout);
    ASSERT_EQ(maze->GetMazeMaxTilesZ(), int(grid.size()));
    ASSERT_EQ(maze->GetMazeMaxTilesX(), int(grid[0].size()));
    int wrong = 0;
    for (int z = 0; z < int(grid.size()); z++)
        for (int x = 0; x < int(grid[0].size()); x++)
            wrong += maze->GetMazeTileType(x, z) != TileType(grid[size_t(z)][size_t(x)]);
    EXPECT_EQ(wrong, 0) << "tiles unlike " << info.m_worldName << "'s layout";
    EXPECT_EQ(maze->m_dotsTotal, mazeDotCount(*layout));
    // No other maze has this layout.
    for (const MazeLayout& other : Layouts()) {
        if (&other != layout) {
            EXPECT_NE(other.rows, layout->rows) << other.name << " shares " << layout->name << "'s layout";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachMazeRow, TestMazeRows, testing::Range(kFirstMazeRow, kFirstMazeRow + kMazeRows));

// The row asked for again while its high-score maze runs (the pause menu's
// restart) replays the maze in the level as it is: no level is loaded, the
// maze fades out and starts again from nothing with three lives.
TEST_F(TestMazeRow, AskingForTheRowAgainReplaysItsMaze)
{
    LoadRow(kFirstMazeRow);
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 300);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
    maze->m_timer = 1.0f / 120.0f;
    PlayUntil([&] { return maze->m_state == MAZESTATE_ACTIVE; }, 60);
    ASSERT_EQ(maze->m_state, MAZESTATE_ACTIVE);
    maze->AddScore(250, 0, 0);
    maze->m_lives = 1;
    const int state = game->m_gameState;
    game->SetPendingLevel(kFirstMazeRow);
    EXPECT_EQ(maze->m_state, MAZESTATE_RESTART);
    EXPECT_EQ(game->m_levelLoadRequested, 0) << "no level load";
    EXPECT_EQ(game->m_gameState, state);
    PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 300);
    ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
    EXPECT_EQ(game->m_pLevelWorld, level);
    EXPECT_EQ(maze->m_score, 0);
    EXPECT_EQ(maze->m_lives, 3);
    EXPECT_EQ(maze->m_mazeType, MAZETYPE_HIGHSCORE);
}

}   // namespace
