// The 3D maze's tile grid: an engine cell array whose designer-authored left
// half is read into a grid twice as wide, the right half mirroring the left.
// Each tile has a world position, a type, an item index (its dot's index in
// the room's dot manager, or its dash strip's slot) and a state word (dot
// eaten, strip used up). Populating the grid lays the maze's dots, pills and
// dash strips and finds the fruit spawn point, the hero's start and the ghost
// house; the maze manager owns the answers to every tile question
// (CMazeManagerGrid.cpp).
//
// Data flow: the engine parses the cells; the first fix-up pass registers the
// pick-up templates and the room's dot count; the last pass reads the tile
// types (SetupTileArray) and gives the engine's cells up; each fresh maze
// start re-populates (SetTilesAndPopulate).
#pragma once
#include <cstdint>

#include "MiniGames/MazeTypes.h"
#include "frRuntime/CFWorldNodeCellArray.h"

class CECMazeCellArray;

struct SMazeTile {
    float position[4];   // the tile centre (w 1); dot, pill and fruit tiles raised
    int32_t type;        // EMazeTileType
    int32_t itemIndex;   // a dot's index, a strip's slot, else -1
    int32_t state;       // dot eaten, or strip used up
};

class CMazeCellArray : public CFWorldNodeCellArray {
public:
    CMazeCellArray();
    // Forgets the manager's pills and strips, frees the tiles.
    ~CMazeCellArray() override;
    // First pass: registrations; last pass: the tile grid.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The tile grid of the engine's cells (the last fix-up pass): none for
    // cells that hold no grid or a cell size of 0 or less.
    void BuildTiles();
    // Reads the tile types from the engine's cells (the right half mirrored),
    // then releases the cells' classes and leaves the engine's table empty.
    void SetupTileArray();
    // Positions every tile again and populates the maze through the manager.
    void SetTilesAndPopulate();
    // The world position of the tile centre (w 1).
    void GetTileWorldPosition(float* out, int x, int z);
    // The maze number of the class (-1 without one).
    int GetMazeName() const;
    // Flat red quads on every tile of type 1 to 16.
    virtual void DebugRenderExtended();

    // The tile at (x, z), or null outside the grid.
    SMazeTile* Tile(int x, int z) { return x >= 0 && x < m_width && z >= 0 && z < m_height ? &m_pTiles[z * m_width + x] : nullptr; }
    // The class, or null when the node has none of the maze cell array's.
    CECMazeCellArray* MazeClass() const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_tileSize = 0.0f;
    SMazeTile* m_pTiles = nullptr;
    float m_orientation[3] = {0.0f, 0.0f, 0.0f};
    float m_fruitSpawnPoint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_mirrorPending = 0;
};
