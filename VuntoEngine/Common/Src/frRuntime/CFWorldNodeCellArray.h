// Cell arrays: a rectangular grid of cells read from the world file, each
// cell with nine flag bits and, optionally, its own designer data (an
// entity class). The engine only loads, fixes up, copies and frees the grid;
// what the cells mean belongs to the deriving class (the game's maze builds
// its tile grid from one).
#pragma once
#include <cstdint>

#include "frRuntime/CFWorldNode.h"

class CFEntityClass;

// The nine flags of a cell, bits 30 down to 22 of its flag word in record order.
enum : uint32_t {
    FCELL_FLAG_FIRST = 0x40000000,
    FCELL_FLAG_MASK = 0x7FC00000,
};

// Grids with more cells than this are refused.
constexpr int FCELLARRAY_MAX_CELLS = 1 << 20;

struct TFCell {
    uint32_t flags;
    CFEntityClass* entityClass;   // null for none
};

class CFWorldNodeCellArray : public CFWorldNode {
public:
    CFWorldNodeCellArray();
    // Releases the cells' classes and frees the cells.
    ~CFWorldNodeCellArray() override;
    // The node record, then the two floats, the bounds, the cell class header and the cells.
    void ParseNode(CFMode_World* world) override;
    // The node's fix-up, then every cell's class on every pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The copy gets the bounds, floats and its own cells, each class with a reference of its own.
    void fReplicateNodeData(CFWorldNode* copy) override;

    // The cell at (column, row) of the bounds, or null outside them or without cells.
    TFCell* GetCell(int column, int row);

    int32_t cellCount = 0;   // columns times rows; 0 for bounds that hold none
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    float cellSize = 0.0f;   // the record's two floats, kept for the deriving class
    float secondValue = 0.0f;
    TFCell* cells = nullptr;   // cellCount cells in record order, row by row

protected:
    // Releases every cell's class and frees the cells; the grid is left empty.
    void fFreeCells();
};
