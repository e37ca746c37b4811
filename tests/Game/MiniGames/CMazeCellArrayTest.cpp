// The maze's tile grid: the mirrored reading, the engine's cells given up,
// population (strips, pills, the fruit spawn point, the start, the ghost
// house), the grid queries with their extrapolation, and the movement rule
// with the house's fixed walls; grids of first indices above 0 and grids
// destroyed after their reading.
#include "Game/MiniGames/MazeTestEnv.h"
#include "MiniGames/CMazeProps.h"

namespace {

using MazeGrid = MazeTest;

// 14 columns by 31 rows, each column holding its own type in row 0.
std::vector<std::string> StripedRows()
{
    std::vector<std::string> rows(31, std::string(14, ' '));
    rows[0] = "#- .oFTtSHv^<>";
    return rows;
}

TEST_F(MazeGrid, AFourteenByThirtyOneArrayGivesTwentyEightByThirtyOneMirroredTiles)
{
    CMazeCellArray* grid = Grid(StripedRows());
    ASSERT_EQ(grid->m_width, 28);
    EXPECT_EQ(grid->m_height, 31);
    for (int x = 0; x < 14; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(maze->GetMazeTileType(x, 0), MazeTileOf(StripedRows()[0][size_t(x)]));
        EXPECT_EQ(maze->GetMazeTileType(27 - x, 0), maze->GetMazeTileType(x, 0));
    }
    // The engine's table is given up: no cells, count 0, and its destructor reads nothing.
    EXPECT_EQ(grid->cells, nullptr);
    EXPECT_EQ(grid->cellCount, 0);
    EXPECT_EQ(grid->m_mirrorPending, 1);
}

// With first indices above 0 the grid holds exactly the engine's counts.
TEST_F(MazeGrid, FirstIndicesAboveZeroReadOnlyWhatTheArrayHolds)
{
    CMazeCellArray* grid = Grid({"#.", ". "}, 50.0f, true, 5, 7);
    ASSERT_EQ(grid->m_width, 4);
    ASSERT_EQ(grid->m_height, 2);
    const int expected[2][4] = {{-1, 2, 2, -1}, {2, 1, 1, 2}};
    for (int z = 0; z < 2; z++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(maze->GetMazeTileType(x, z), expected[z][x]) << x << "," << z;
}

TEST_F(MazeGrid, ACellSizeOfZeroOrBelowBuildsNoGrid)
{
    for (float size : {0.0f, -50.0f}) {
        CMazeCellArray* grid = Grid({"..", ".."}, size, false);
        EXPECT_EQ(grid->m_pTiles, nullptr);
        EXPECT_EQ(grid->m_width, 0);
    }
    maze->SetMazeArray(grids.back());
    EXPECT_EQ(maze->GetMazeTileSize(), 0.0f);
    maze->StartLevel(MAZETYPE_BONUS);
    EXPECT_EQ(game->m_gameFlags & GAMEFLAG_MAZE3D, 0u) << "no grid: nothing starts";
}

TEST_F(MazeGrid, OneWayTilesAndStripsOfTheRightHalfAreMirroredOnceOnly)
{
    CMazeCellArray* grid = Grid({"<c", "  "});
    grid->SetTilesAndPopulate();
    EXPECT_EQ(maze->GetMazeTileType(0, 0), MAZETILE_ONEWAY_NEGX);
    EXPECT_EQ(maze->GetMazeTileType(3, 0), MAZETILE_ONEWAY_POSX);
    EXPECT_EQ(maze->GetMazeTileType(1, 0), MAZETILE_DASH_NEGX);
    EXPECT_EQ(maze->GetMazeTileType(2, 0), MAZETILE_DASH_NEGX) << "no strip template: no strip, no swap";
    EXPECT_EQ(grid->m_mirrorPending, 0);
    grid->SetTilesAndPopulate();
    EXPECT_EQ(maze->GetMazeTileType(3, 0), MAZETILE_ONEWAY_POSX) << "a second population swaps nothing";
}

TEST_F(MazeGrid, TilePositionsAreExtrapolatedOutsideTheGrid)
{
    CMazeCellArray* grid = Grid({"  ", "  "});
    grid->SetTilesAndPopulate();
    float origin[4], out[4];
    maze->GetMazeTilePosition(origin, 0, 0);
    EXPECT_FLOAT_EQ(origin[0], 25.0f);
    EXPECT_FLOAT_EQ(origin[2], 25.0f);
    maze->GetMazeTilePosition(out, -1, 5);
    EXPECT_FLOAT_EQ(out[0], origin[0] - 50.0f);
    EXPECT_FLOAT_EQ(out[1], origin[1]);
    EXPECT_FLOAT_EQ(out[2], origin[2] + 250.0f);
    // Queries outside answer no tile; writes there do nothing.
    EXPECT_EQ(maze->GetMazeTileType(4, 0), MAZETILE_NONE);
    EXPECT_EQ(maze->GetMazeTileMunDotIdx(-1, 0), -1);
    maze->SetMazeTileMunDotCollected(9, 9, 1);
    EXPECT_EQ(maze->GetMazeTileMunDotCollected(9, 9), 0);
    EXPECT_EQ(maze->ReachedDistanceFromTile(origin, 0, 0, 0.001f), 1);
    EXPECT_EQ(maze->ReachedDistanceFromTile(out, 0, 0, 1000.0f), 1);
    EXPECT_EQ(maze->ReachedDistanceFromTile(origin, 7, 7, 1000.0f), 0);
}

// The arrival distance is measured in the floor's plane: a mover on the floor
// under a raised dot or pill centre is on it, one a distance off to the side
// is not, whatever the height between them.
TEST_F(MazeGrid, ReachingATileIsMeasuredInTheFloorsPlane)
{
    Grid({".o", "  "})->SetTilesAndPopulate();
    for (int x : {0, 1}) {
        SCOPED_TRACE(x);
        float centre[4], floor[4];
        maze->GetMazeTilePosition(centre, x, 0);
        maze->GetMazeTilePosition(floor, x, 1);
        EXPECT_GE(centre[1] - floor[1], 25.0f) << "raised";
        const float under[4] = {centre[0] + 3.0f, floor[1], centre[2] + 3.0f, 1.0f};
        EXPECT_EQ(maze->ReachedDistanceFromTile(under, x, 0, 5.0f), 1) << "4.24 off in the plane";
        const float aside[4] = {centre[0] + 4.0f, centre[1], centre[2] + 4.0f, 1.0f};
        EXPECT_EQ(maze->ReachedDistanceFromTile(aside, x, 0, 5.0f), 0) << "5.66 off";
        const float edge[4] = {centre[0], centre[1], centre[2] + 5.0f, 1.0f};
        EXPECT_EQ(maze->ReachedDistanceFromTile(edge, x, 0, 5.0f), 0) << "strictly less";
    }
}

// Two markers give their midpoint; a third moves it halfway towards itself.
TEST_F(MazeGrid, FruitMarkersAndStartMarkersMeetHalfway)
{
    CMazeCellArray* grid = Grid({"F  ", "   ", "F  ", "  F", "S S"});
    grid->SetTilesAndPopulate();
    // Markers at (0,0), (5,0) mirrored, (0,2), (5,2) mirrored, (2,3), (3,3) mirrored, in scan order.
    float expected[3] = {25.0f, 75.0f, 25.0f};
    auto toward = [&](float x, float z) {
        expected[0] += (x - expected[0]) * 0.5f;
        expected[2] += (z - expected[2]) * 0.5f;
    };
    toward(275.0f, 25.0f);
    toward(25.0f, 125.0f);
    toward(275.0f, 125.0f);
    toward(125.0f, 175.0f);
    toward(175.0f, 175.0f);
    EXPECT_FLOAT_EQ(grid->m_fruitSpawnPoint[0], expected[0]);
    EXPECT_FLOAT_EQ(grid->m_fruitSpawnPoint[1], 50.0f);
    EXPECT_FLOAT_EQ(grid->m_fruitSpawnPoint[2], expected[2]);
    // Hero start markers (0,4), (2,4), (3,4), (5,4): the first marker's tile, the positions met halfway.
    EXPECT_EQ(maze->m_startTile[0], 0);
    EXPECT_EQ(maze->m_startTile[1], 4);
    float start = 25.0f;
    for (float x : {125.0f, 175.0f, 275.0f})
        start += (x - start) * 0.5f;
    EXPECT_FLOAT_EQ(maze->m_startPoint[0], start);
}

TEST_F(MazeGrid, TheHouseGivesTheGhostStartsAndSharesItsCentreLine)
{
    CMazeCellArray* grid = Grid({"   ", " HH", " HH", "   "});
    grid->SetTilesAndPopulate();
    // House tiles: columns 1 to 4, rows 1 and 2 (half = 3).
    const int starts[4][2] = {{2, 2}, {2, 1}, {1, 1}, {4, 1}};
    for (int ghost = 0; ghost < 4; ghost++) {
        EXPECT_EQ(maze->m_ghostStartTiles[ghost][0], starts[ghost][0]) << ghost;
        EXPECT_EQ(maze->m_ghostStartTiles[ghost][1], starts[ghost][1]) << ghost;
    }
    float left[4], right[4], outside[4];
    maze->GetMazeTilePosition(left, 2, 1);
    maze->GetMazeTilePosition(right, 3, 1);
    maze->GetMazeTilePosition(outside, 2, 0);
    EXPECT_FLOAT_EQ(left[0], 150.0f);
    EXPECT_FLOAT_EQ(right[0], 150.0f);
    EXPECT_FLOAT_EQ(outside[0], 125.0f) << "rows outside the house stay";
}

// The rule by case: the target's type, the mover's permissions, and the
// standard house's walls between columns 13 and 14.
TEST_F(MazeGrid, TheMovementRuleByCase)
{
    std::vector<std::string> rows(20, std::string(14, ' '));
    rows[1] = std::string(14, ' ').replace(1, 4, "-vTt");
    Grid(rows);
    struct Case {
        int x, z, dir, gateBound, gatePass, restricted, avoidTunnels, allowed;
        const char* why;
    } cases[] = {
        {14, 17, MAZEDIR_NEGX, 0, 0, 0, 0, 0, "house wall, row 17"},
        {14, 18, MAZEDIR_NEGX, 0, 0, 0, 0, 0, "house wall, row 18"},
        {13, 17, MAZEDIR_POSX, 0, 0, 0, 0, 1, "open from 13 on row 17"},
        {13, 18, MAZEDIR_POSX, 0, 0, 0, 0, 0, "house wall from 13 on row 18"},
        {0, 0, MAZEDIR_NEGX, 0, 0, 0, 0, 0, "off the grid"},
        {0, 0, 7, 0, 0, 0, 0, 0, "no such direction"},
        {1, 0, MAZEDIR_POSZ, 0, 0, 0, 0, 0, "restricted floor"},
        {1, 0, MAZEDIR_POSZ, 1, 0, 1, 0, 1, "restricted floor allowed"},
        {2, 0, MAZEDIR_POSZ, 1, 0, 0, 0, 0, "one-way against +Z, gate-bound"},
        {2, 0, MAZEDIR_POSZ, 1, 1, 0, 0, 1, "one-way passed"},
        {2, 0, MAZEDIR_POSZ, 0, 0, 0, 0, 1, "one-way, not gate-bound"},
        {2, 2, MAZEDIR_NEGZ, 1, 0, 0, 0, 1, "one-way entered in -Z"},
        {1, 1, MAZEDIR_POSX, 1, 0, 0, 0, 1, "one-way entered in +X"},
        {3, 0, MAZEDIR_POSZ, 1, 0, 0, 1, 0, "tunnel end avoided"},
        {4, 0, MAZEDIR_POSZ, 1, 0, 0, 1, 0, "tunnel avoided"},
        {4, 0, MAZEDIR_POSZ, 1, 0, 0, 0, 1, "tunnel taken"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maze->MovementAllowed(c.x, c.z, c.dir, c.gateBound, c.gatePass, c.restricted, c.avoidTunnels),
                  c.allowed)
            << c.why;
    EXPECT_EQ(CMazeManager::DirectionsOpposite(MAZEDIR_POSZ, MAZEDIR_NEGZ), 1);
    EXPECT_EQ(CMazeManager::DirectionsOpposite(MAZEDIR_POSZ, MAZEDIR_POSX), 0);
    EXPECT_EQ(CMazeManager::DirectionsParallel(MAZEDIR_NEGX, MAZEDIR_POSX), 1);
    EXPECT_EQ(CMazeManager::DirectionsParallel(MAZEDIR_NEGX, MAZEDIR_NEGZ), 0);
}

// A grid destroyed after its reading frees its tiles once and tells the manager.
TEST_F(MazeGrid, AGridDestroyedAfterItsReadingLeavesTheManagerNothing)
{
    CMazeCellArray* grid = Grid({"o.", ".."});
    maze->m_powerPillCount = 0;
    grid->SetTilesAndPopulate();
    EXPECT_EQ(maze->m_powerPillCount, 2) << "no template: the pills still count";
    EXPECT_EQ(maze->m_pPowerPills[0], nullptr);
    EXPECT_EQ(maze->m_dotsTotal, 6);
    grids.clear();
    delete grid;
    EXPECT_EQ(maze->m_pCells, nullptr);
    EXPECT_EQ(maze->GetMazeTileType(0, 0), MAZETILE_NONE);
}

}   // namespace
