// Cell arrays: their record, their cells' designer data, fix-up, copies and teardown.
#include "frRuntime/CFWorldNodeCellArray.h"

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frElementClass.h"
#include "frRuntime/frRuntime.h"

namespace {

// The number of integers that precede each cell's class in the record.
constexpr int kCellFlags = 9;

TFCell* fAllocateCells(int count)
{
    // The memory comes zeroed, so a cell not yet read has no flags and a null class, which
    // fFreeCells relies on when a record breaks off.
    return static_cast<TFCell*>(bkHeapCalloc(unsigned(size_t(count) * sizeof(TFCell)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
}

// Columns times rows of the bounds; 0 when either range is empty, -1 past the limit.
int fCountCells(int firstColumn, int lastColumn, int firstRow, int lastRow)
{
    // Both ends count, so columns 2 to 5 are 4. Widened before subtracting, because the distance
    // between two ints may not fit in one.
    const int64_t columns = int64_t(lastColumn) - firstColumn + 1;
    const int64_t rows = int64_t(lastRow) - firstRow + 1;
    if (columns <= 0 || rows <= 0)
        return 0;
    return columns * rows > FCELLARRAY_MAX_CELLS ? -1 : int(columns * rows);
}

}   // namespace

CFWorldNodeCellArray::CFWorldNodeCellArray() : CFWorldNode(FWORLDNODETYPE_CELLARRAY, FWORLDNODESUBTYPE_DEFAULT) {}

CFWorldNodeCellArray::~CFWorldNodeCellArray()
{
    fFreeCells();
}

// Gives up each cell's class reference before the memory holding the pointers goes, and leaves the
// array empty so that a second call finds no cells.
void CFWorldNodeCellArray::fFreeCells()
{
    for (int i = 0; cells && i < cellCount; i++)
        if (cells[i].entityClass)
            cells[i].entityClass->Release();
    bkHeapFree(cells);
    cells = nullptr;
    cellCount = 0;
}

void CFWorldNodeCellArray::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    cellSize = parser.fGetNextFloat();
    secondValue = parser.fGetNextFloat();
    firstColumn = parser.fGetNextInt();
    lastColumn = parser.fGetNextInt();
    firstRow = parser.fGetNextInt();
    lastRow = parser.fGetNextInt();
    const int count = fCountCells(firstColumn, lastColumn, firstRow, lastRow);
    if (count < 0) {
        bkPrintf("CFWorldNodeCellArray::ParseNode: '%s': %d..%d by %d..%d is too many cells\n", fName, firstColumn,
                 lastColumn, firstRow, lastRow);
        // Marks the parse as failed, and no cells are allocated for the refused bounds.
        parser.fFail();
        return;
    }
    // Read even when the array has no cells, because the header is in the record either way.
    const TFElementClassHeader header = fReadElementClassHeader(parser);
    if (!parser.fFailed && count) {
        if (!(cells = fAllocateCells(count))) {
            parser.fFail();
        } else {
            // Set before the cells are read, so that a parse failing halfway still has its classes
            // released by fFreeCells.
            cellCount = count;
            for (int i = 0; i < count && !parser.fFailed; i++) {
                // The first integer sets the highest of the flags and each later one the next bit
                // down.
                for (int flag = 0; flag < kCellFlags; flag++)
                    if (parser.fGetNextInt())
                        cells[i].flags |= FCELL_FLAG_FIRST >> flag;
                cells[i].entityClass = fReadElementClass(parser, header.templateClass, header.unknownWithData);
            }
        }
    }
    // Released only now, since every cell's class is read against it.
    if (header.templateClass)
        header.templateClass->Release();
}

void CFWorldNodeCellArray::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    // The first cell answers for the whole array: without a class there, the fix-up is skipped.
    if (!cellCount || !cells[0].entityClass)
        return;
    for (int i = 0; i < cellCount; i++)
        if (cells[i].entityClass)
            cells[i].entityClass->PostLoadFixup(world, pass);
}

void CFWorldNodeCellArray::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* twin = dynamic_cast<CFWorldNodeCellArray*>(copy);
    // A twin that already has cells is left alone, as new ones would overwrite its pointer and
    // lose them.
    if (!twin || twin->cells)
        return;
    twin->firstColumn = firstColumn;
    twin->lastColumn = lastColumn;
    twin->firstRow = firstRow;
    twin->lastRow = lastRow;
    twin->cellSize = cellSize;
    twin->secondValue = secondValue;
    if (!cellCount || !(twin->cells = fAllocateCells(cellCount)))
        return;
    // Set only once the memory is there, so a failed allocation leaves a twin with bounds but no
    // cells, for which GetCell returns null.
    twin->cellCount = cellCount;
    for (int i = 0; i < cellCount; i++) {
        twin->cells[i] = cells[i];
        // The copy releases what it holds: a reference of its own to the same class.
        if (cells[i].entityClass)
            cells[i].entityClass->AddRef();
    }
}

TFCell* CFWorldNodeCellArray::GetCell(int column, int row)
{
    if (!cells || column < firstColumn || column > lastColumn || row < firstRow || row > lastRow)
        return nullptr;
    // Stored row by row, counted from the first column and row. With columns 2 to 5 and rows from
    // 1, column 3 of row 2 is at 1 * 4 + 1 = 5.
    return &cells[(row - firstRow) * (lastColumn - firstColumn + 1) + (column - firstColumn)];
}
