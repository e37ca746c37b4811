// Each test maze row of the level table loaded from the demo disc as the
// game loads a level, over the static world "S1": the level's own script
// starts its maze as a high-score maze, whose grid is the layout written for
// that row in data/worlds/testmazes.txt, mirrored, and nobody else's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/DemoLevelEnv.h"
#include "Cameras/CCameraManager.h"
#include "Effects/CEffectManager.h"
#include "Framework/Modes/LevelTable.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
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

struct TestMazeRows : DemoLevelEnv, testing::WithParamInterface<int> {};

TEST_P(TestMazeRows, TheRowsLevelStartsItsOwnMazeAsAHighScoreMaze)
{
    const int row = GetParam();
    const SLevelInfo& info = g_levelInfo[row];
    ASSERT_EQ(info.m_mazeLevel, 1);
    const MazeLayout* layout = nullptr;
    for (const MazeLayout& maze : Layouts())
        if (maze.name == info.m_worldName)
            layout = &maze;
    ASSERT_NE(layout, nullptr) << "no layout written for " << info.m_worldName;

    game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
    CGameMode_World* level = LoadLevel(info.m_worldName);
    ASSERT_NE(level, nullptr);
    game->m_pCurrentWorld = level;
    game->m_currentLevel = row;
    game->m_currentLevelInfo = info;
    game->m_controllers.Enable(false);
    CCameraManager* cameras = game->m_pCameraManager;
    cameras->Initialise();
    auto* mazeCamera = dynamic_cast<CFWorldNodeCamera*>(level->FindNode("mazecamera", nullptr, 1));
    ASSERT_NE(mazeCamera, nullptr);
    CMazeManager* maze = game->m_pMazeManager;
    // The level's frames as the game runs them, until the maze counts down.
    for (int frame = 0; frame < 300 && maze->m_state != MAZESTATE_ENTRY; frame++) {
        game->UpdateManagers();
        game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
        game->UpdateFade();
        CCamera* top = cameras->TopCamera();
        FrameThrough(top ? static_cast<CFCamera*>(top) : mazeCamera->fCamera);
    }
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

    cameras->Shutdown();
    game->m_pStaticWorld = nullptr;
    delete game->m_pEffectManager;
    game->m_pEffectManager = nullptr;
}

INSTANTIATE_TEST_SUITE_P(EachMazeRow, TestMazeRows, testing::Range(kFirstMazeRow, kFirstMazeRow + kMazeRows));

}   // namespace
