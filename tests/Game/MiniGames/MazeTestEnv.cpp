/*
 * Turns rows of legend characters into a maze grid and can bind it to the game's maze manager.
 * Grids and characters are recorded as they are made, so that TearDown can delete them after the
 * manager has cleaned up and before the base fixture goes down.
 */
#include "Game/MiniGames/MazeTestEnv.h"

#include <cstring>

#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

int MazeTileOf(char c)
{
    static const char legend[] = "- .oFTtSHv^<>abcd";
    // The tile type is the character's index in the legend: '-' gives 0, 'o' 3 and 'd' 16. strchr
    // also matches the terminating zero, so a zero character is turned away separately.
    if (const char* at = std::strchr(legend, c); at && c)
        return int(at - legend);
    return MAZETILE_NONE;
}

void MazeTest::SetUp()
{
    PickUpTest::SetUp();
    maze = game->m_pMazeManager;
}

void MazeTest::TearDown()
{
    // Runs first, while the cells and characters the manager points to still exist.
    maze->CleanUp();
    for (CFWorldNode* node : characterNodes)
        delete node;
    for (CMazeCellArray* grid : grids)
        delete grid;
    // These would otherwise dangle into the base fixture's teardown.
    maze->m_pCells = nullptr;
    maze->m_pMazeGulpo = nullptr;
    maze->m_pMunDotRobot = nullptr;
    for (CPropMazeGhost*& ghost : maze->m_pGhosts)
        ghost = nullptr;
    PickUpTest::TearDown();
}

CMazeCellArray* MazeTest::Grid(const std::vector<std::string>& leftHalf, float size, bool bind, int firstColumn,
                               int firstRow)
{
    auto* grid = new ("File", 0, BALLOC_GAME) CMazeCellArray;
    grids.push_back(grid);
    grid->fEntityClass = NewClass<CECMazeCellArray>();
    // Row 0 sets the width, so the other rows must be as long.
    const int columns = leftHalf.empty() ? 0 : int(leftHalf[0].size());
    const int rows = int(leftHalf.size());
    grid->cellSize = size;
    grid->firstColumn = firstColumn;
    // Last indices are inclusive: five columns from 3 end at 7, and an empty grid ends one before
    // its first.
    grid->lastColumn = firstColumn + columns - 1;
    grid->firstRow = firstRow;
    grid->lastRow = firstRow + rows - 1;
    grid->cellCount = columns * rows;
    // Zeroed, so tiles skipped below keep no flags and no class; an empty grid still allocates one
    // cell.
    grid->cells = static_cast<TFCell*>(bkHeapCalloc(unsigned(sizeof(TFCell) * size_t(grid->cellCount ? grid->cellCount : 1)),
                                                    0, "File", 0, BALLOC_GAME));
    for (int z = 0; z < rows; z++)
        for (int x = 0; x < columns; x++) {
            const int type = MazeTileOf(leftHalf[size_t(z)][size_t(x)]);
            if (type == MAZETILE_NONE)
                continue;
            TFCell& cell = grid->cells[z * columns + x];
            cell.flags = FCELL_FLAG_FIRST;
            auto* mazeCell = NewClass<CECMazeCell>();
            mazeCell->fTileType = type;
            cell.entityClass = mazeCell;
        }
    grid->BuildTiles();
    if (bind)
        maze->SetMazeArray(grid);
    return grid;
}

void MazeTest::GiveTransform(CFWorldNode* node)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(origin, FTRANSFORM_ORIENTED);
    node->SetTransform(transform);
    // Gives up the creator's reference, leaving the transform to the node.
    transform->Release();
}
