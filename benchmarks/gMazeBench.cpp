// The 3D maze on a full grid of 28 by 31 tiles: a frame of the Active maze
// (the manager, the hero, four ghosts and the dot robot choosing and
// stepping with their grid queries) against a plain loop reading the same
// tiles from the array; and the grid's population against a loop writing
// the same tile positions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/CPropMazeMunDotRobot.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "gBenchFrontEnd.h"

namespace {

// The left half: corridors of dots every third row and column, a tunnel on row 14.
std::vector<std::string> BenchRows()
{
    // Indexed by row z, then column x. The loop carves only rows 1 to 29 and columns 1 to 13, so
    // row 0, row 30 and column 0 stay solid.
    std::vector<std::string> rows(31, std::string(14, '#'));
    for (int z = 1; z < 30; z++)
        for (int x = 1; x < 14; x++)
            if (z % 3 == 1 || x % 3 == 1)
                rows[size_t(z)][size_t(x)] = '.';
    // Column 0 is otherwise solid. 14 % 3 is 2, so row 14 has dots only at columns 1, 4, 7, 10 and
    // 13, and the tunnel end meets the one at column 1.
    rows[14][0] = 'T';
    // Rows 1 and 28 and column 1 all leave a remainder of 1, so both pills replace dots at
    // corridor crossings.
    rows[1][1] = rows[28][1] = 'o';
    rows[25][13] = 'S';
    rows[16][13] = rows[16][12] = 'H';
    return rows;
}

int TileType(char c)
{
    // A '#' falls to the default, and the constructor leaves such a cell without an entity class.
    switch (c) {
    case '.': return MAZETILE_DOT;
    case 'o': return MAZETILE_PILL;
    case 'T': return MAZETILE_TUNNELEND;
    case 'S': return MAZETILE_HEROSTART;
    case 'H': return MAZETILE_HOUSE;
    default: return MAZETILE_NONE;
    }
}

// The engine is a member, so it is up before the constructor body allocates anything and goes down
// only after the destructor body has deleted the nodes.
struct BenchMaze {
    BenchFrontEnd bench{"hudfixture", "tests"};
    CMazeManager* maze = nullptr;
    CMazeCellArray* grid = nullptr;
    CPropMazeGulpo* hero = nullptr;
    CPropMazeGhost* ghosts[4] = {};
    CPropMazeMunDotRobot* robot = nullptr;

    // Gives each node an entity class of its own, so that changing one node's class, as is done
    // with the ghosts' index, leaves the others alone.
    template <class Node, class Class>
    Node* Make()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        auto* entityClass = new ("File", 0, BALLOC_GAME) Class;
        entityClass->InitEntityClass();
        node->fEntityClass = entityClass;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
        node->SetTransform(transform);
        // Gives up the creating reference once the node has the transform; the local pointer is
        // not used again.
        transform->Release();
        return node;
    }

    BenchMaze()
    {
        maze = bench.game->m_pMazeManager;
        grid = Make<CMazeCellArray, CECMazeCellArray>();
        const std::vector<std::string> rows = BenchRows();
        grid->cellSize = 50.0f;
        // The last column and row are inclusive: 14 columns by 31 rows make 434 cells, the left
        // half of the maze.
        grid->lastColumn = 13;
        grid->lastRow = 30;
        grid->cellCount = 14 * 31;
        // Zeroed, because the loop below skips solid cells and they must keep null classes and no
        // flags.
        grid->cells = static_cast<TFCell*>(bkHeapCalloc(sizeof(TFCell) * 14 * 31, 0, "File", 0, BALLOC_GAME));
        for (int i = 0; i < 14 * 31; i++) {
            // Cells run row by row: cell 197 is row 14 (14 * 14 = 196), column 1, a dot.
            const int type = TileType(rows[size_t(i / 14)][size_t(i % 14)]);
            if (type == MAZETILE_NONE)
                continue;
            auto* cell = new ("File", 0, BALLOC_GAME) CECMazeCell;
            cell->InitEntityClass();
            cell->fTileType = type;
            grid->cells[i].flags = FCELL_FLAG_FIRST;
            grid->cells[i].entityClass = cell;
        }
        // The order matters: cells filled, tiles built, the grid given to the manager, then the
        // tiles set and populated. The population benchmark repeats only the last step, after a
        // clean-up.
        grid->BuildTiles();
        maze->SetMazeArray(grid);
        grid->SetTilesAndPopulate();
        hero = Make<CPropMazeGulpo, CECMazeGulpo>();
        maze->m_pMazeGulpo = hero;
        hero->Spawn();
        for (int i = 0; i < 4; i++) {
            ghosts[i] = Make<CPropMazeGhost, CECMazeGhost>();
            static_cast<CECMazeGhost*>(ghosts[i]->fEntityClass)->fGhostIndex = uint32_t(i);
            maze->m_pGhosts[i] = ghosts[i];
            // Ghosts 0 and 2 flee while 1 and 3 attack, so a frame starts with both kinds of
            // steering.
            ghosts[i]->m_state = i & 1 ? MAZEGHOSTSTATE_ATTACK : MAZEGHOSTSTATE_FLEE;
            // Columns 1, 4, 7 and 10 of row 1, each a corridor crossing with a way down.
            ghosts[i]->m_tile[0] = 1 + 3 * i;
            ghosts[i]->m_tile[1] = 1;
        }
        robot = Make<CPropMazeMunDotRobot, CECMazeMunDotRobot>();
        maze->m_pMunDotRobot = robot;
        robot->Initialise();
        robot->Start();
        maze->m_state = MAZESTATE_ACTIVE;
    }
    ~BenchMaze()
    {
        // The manager belongs to the engine and outlives this body, so it cleans up while the grid
        // still exists and then forgets each pointer before the objects are deleted.
        maze->CleanUp();
        maze->m_pCells = nullptr;
        maze->m_pMazeGulpo = nullptr;
        maze->m_pMunDotRobot = nullptr;
        for (CPropMazeGhost*& ghost : maze->m_pGhosts)
            ghost = nullptr;
        for (CPropMazeGhost* ghost : ghosts)
            delete ghost;
        delete robot;
        delete hero;
        delete grid;
    }

    // One Active frame of the maze's play.
    void Frame()
    {
        maze->Update();
        // Pushed left again every frame, before the input is evaluated, so that each frame starts
        // from the same stick.
        hero->m_stick[0] = -1.0f;
        hero->EvaluateInput();
        hero->CheckMovement();
        hero->UpdateMovement();
        for (CPropMazeGhost* ghost : ghosts) {
            ghost->UpdateSpeed();
            ghost->UpdateTarget();
            ghost->CheckMovement();
            ghost->UpdateMovement();
        }
        robot->UpdateTarget();
        robot->CheckMovement();
        robot->UpdateMovement();
    }
};

void BM_MazeActiveFrame(benchmark::State& state)
{
    BenchMaze bench;
    for (auto _ : state) {
        bench.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MazeActiveFrame);

// The same characters' tiles and their four neighbours read from the array.
void BM_MazeActiveFramePlainReads(benchmark::State& state)
{
    BenchMaze bench;
    const CMazeCellArray* grid = bench.grid;
    // Four ghosts, the hero and one fixed tile, taken once before the timing: these places do not
    // move between iterations.
    int tiles[6][2];
    for (int i = 0; i < 4; i++)
        tiles[i][0] = bench.ghosts[i]->m_tile[0], tiles[i][1] = bench.ghosts[i]->m_tile[1];
    tiles[4][0] = bench.hero->m_tile[0], tiles[4][1] = bench.hero->m_tile[1];
    tiles[5][0] = 5, tiles[5][1] = 4;
    const int steps[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto _ : state) {
        int sum = 0;
        for (const auto& tile : tiles)
            for (const auto& step : steps) {
                const int x = tile[0] + step[0], z = tile[1] + step[1];
                // Neighbours off the grid are skipped, which keeps the index inside the array. At
                // a width of 28, tile (5, 4) is element 117.
                if (x >= 0 && x < grid->m_width && z >= 0 && z < grid->m_height)
                    sum += grid->m_pTiles[z * grid->m_width + x].type;
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MazeActiveFramePlainReads);

void BM_MazeSetTilesAndPopulate(benchmark::State& state)
{
    BenchMaze bench;
    for (auto _ : state) {
        // The constructor has already populated the maze, so each pass empties it first; the
        // clean-up is part of the measured time.
        bench.maze->CleanUp();
        bench.grid->SetTilesAndPopulate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MazeSetTilesAndPopulate);

// The same tile positions written in a plain loop.
void BM_MazeWritePositionsPlain(benchmark::State& state)
{
    BenchMaze bench;
    CMazeCellArray* grid = bench.grid;
    for (auto _ : state) {
        for (int z = 0; z < grid->m_height; z++)
            for (int x = 0; x < grid->m_width; x++) {
                SMazeTile& tile = grid->m_pTiles[z * grid->m_width + x];
                // The tile's centre: with a tile size of 50, column 3 gives 3.5 * 50 = 175.
                tile.position[0] = (float(x) + 0.5f) * grid->m_tileSize;
                tile.position[1] = 0.0f;
                tile.position[2] = (float(z) + 0.5f) * grid->m_tileSize;
                tile.position[3] = 1.0f;
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MazeWritePositionsPlain);

}   // namespace
