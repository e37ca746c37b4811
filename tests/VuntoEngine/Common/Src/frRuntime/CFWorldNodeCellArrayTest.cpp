// Cell arrays read from their records: their bounds and cell flags, cells
// that share the class header's class, read private copies of it or have
// none, fix-up, copies that outlive their source, and bounds that hold no
// cells.
#include "frRuntime/CFWorldNodeCellArray.h"
#include "frWorldTestEnv.h"

namespace {

// Fixture that turns a record into tokens and reads them into a new cell array node, as text or
// binary. Load does not check whether parsing succeeded, because one test expects it to fail; the
// tests look at fParser.fFailed themselves.
class CellArrays : public WorldNodeTest {
protected:
    CFWorldNodeCellArray* Load(const std::string& name, const WsCellArray& record, WsForm form = WsForm::Text)
    {
        auto* node = dynamic_cast<CFWorldNodeCellArray*>(Make(FWORLDNODETYPE_CELLARRAY, name));
        EXPECT_NE(node, nullptr);
        WsTokens tokens;
        wsCellArray(&tokens, record);
        Read(node, tokens, form);
        return node;
    }
};

// A cell with just the flags at the given indexes set.
WsCell FlagCell(std::initializer_list<int> set)
{
    WsCell cell;
    for (int flag : set)
        cell.flags[size_t(flag)] = true;
    return cell;
}

WsElementClass LightData(int brightness, const char* label)
{
    // The signature names the layout of the values. The fields are read only when it matches the
    // class's own, and 0x1234 ends up in fNodeClassCRC.
    return WsElementClass{0x1234, kLightSignature, {wsInt(brightness), wsFloat(1.0f), wsHex(7), wsString(label)}};
}

TEST_F(CellArrays, BoundsOfOneCellAndNoClassReadNineFlagsACell)
{
    // The bounds are left at 0 to 0. Both ends are included, so that is one cell.
    WsCellArray record;
    record.cellSize = 50.0f;
    record.secondValue = 3.0f;
    record.cells = {FlagCell({0, 8})};
    CFWorldNodeCellArray* cells = Load("One", record, WsForm::Binary);
    EXPECT_FALSE(world->fParser.fFailed) << log;
    ASSERT_EQ(cells->cellCount, 1);
    EXPECT_EQ(cells->cellSize, 50.0f);
    EXPECT_EQ(cells->secondValue, 3.0f);
    // Flag i is bit 30 - i: flag 0 gives 0x40000000 and flag 8 gives 0x00400000.
    EXPECT_EQ(cells->cells[0].flags, 0x40000000u | 0x00400000u);
    EXPECT_EQ(cells->cells[0].entityClass, nullptr);
}

TEST_F(CellArrays, CellsShareASharedClassAndReadPrivateCopies)
{
    WsCellArray shared;
    // Columns 2 to 3 and rows 0 to 1 make four cells, and the number of cell records has to match.
    shared.firstColumn = 2;
    shared.lastColumn = 3;
    shared.lastRow = 1;
    shared.cellClass = WsEntityClass{"Test Light", 0, 0, 0, {}};
    shared.cells.assign(4, FlagCell({0}));
    CFWorldNodeCellArray* a = Load("Shared", shared);
    ASSERT_EQ(a->cellCount, 4);
    // A shared class is not copied: the cells point at the global entry itself.
    EXPECT_EQ(a->cells[0].entityClass, fGlobalEntityClasses[kLightId]);
    EXPECT_EQ(a->cells[3].entityClass, a->cells[0].entityClass);
    // GetCell takes column and row in the array's own bounds, not counted from 0. Column 1 lies
    // before the first column and row 2 past the last row, so both give null.
    EXPECT_EQ(a->GetCell(3, 1), &a->cells[3]);
    EXPECT_EQ(a->GetCell(1, 0), nullptr);
    EXPECT_EQ(a->GetCell(2, 2), nullptr);

    // A private header (its record without fields): each cell its own copy;
    // a copy under another layout takes its defaults.
    WsCellArray own;
    own.lastColumn = 2;
    own.cellClass = WsEntityClass{"Test Light", 1, 0, kLightSignature, {}};
    own.cells = {FlagCell({}), FlagCell({}), FlagCell({})};
    own.cells[0].entityClass = LightData(11, "left");
    own.cells[1].entityClass = LightData(22, "mid");
    // The signature differs from the light's, so the 5 and the "x" are not taken as its fields.
    // The brightness stays at the default of 100.
    own.cells[2].entityClass = WsElementClass{0, 0x99999999, {wsInt(5), wsString("x")}};
    CFWorldNodeCellArray* b = Load("Own", own, WsForm::Binary);
    EXPECT_FALSE(world->fParser.fFailed) << log;
    ASSERT_EQ(b->cellCount, 3);
    auto* left = dynamic_cast<CECTestLight*>(b->cells[0].entityClass);
    auto* mid = dynamic_cast<CECTestLight*>(b->cells[1].entityClass);
    auto* defaulted = dynamic_cast<CECTestLight*>(b->cells[2].entityClass);
    ASSERT_TRUE(left && mid && defaulted);
    EXPECT_NE(left, mid);
    EXPECT_EQ(left->fBrightness, 11);
    EXPECT_STREQ(mid->fLabel, "mid");
    EXPECT_EQ(defaulted->fBrightness, 100);
    EXPECT_EQ(left->fNodeClassCRC, 0x1234u);
    gSchemaLog.clear();
    FixUp({b});
    EXPECT_EQ(world->fParser.fFailed, 0);
}

// A class the program does not know, with per-cell data: the data is skipped and the cells have none.
TEST_F(CellArrays, AnUnknownClassesCellDataIsSkipped)
{
    WsCellArray record;
    record.lastColumn = 1;
    record.cellClass = WsEntityClass{"No Such Class", 1, 0, 0, {}};
    record.cells = {FlagCell({1}), FlagCell({2})};
    // The two cells carry different amounts of data. Skipping too much or too little would spoil
    // the flags of the second cell, which are checked below.
    record.cells[0].entityClass = WsElementClass{0, 1, {wsInt(1), wsInt(2)}};
    record.cells[1].entityClass = WsElementClass{0, 1, {}};
    CFWorldNodeCellArray* cells = Load("Unknown", record);
    ASSERT_EQ(cells->cellCount, 2);
    EXPECT_EQ(cells->cells[0].entityClass, nullptr);
    EXPECT_EQ(cells->cells[1].flags, 0x10000000u);
}

// A copy holds its own references: deleting the source first leaves the
// copy's classes alive, and the copy releases them in turn.
TEST_F(CellArrays, ACopyOutlivesItsSource)
{
    WsCellArray record;
    record.lastRow = 1;
    record.cellClass = WsEntityClass{"Test Light", 1, 0, kLightSignature, {}};
    record.cells = {FlagCell({0}), FlagCell({0})};
    record.cells[0].entityClass = LightData(1, "top");
    record.cells[1].entityClass = LightData(2, "bottom");
    CFWorldNodeCellArray* source = Load("Source", record);
    auto* copy = static_cast<CFWorldNodeCellArray*>(Make(FWORLDNODETYPE_CELLARRAY, "Copy"));
    // The copy gets a cell array of its own but shares the class objects, each now with two
    // references.
    source->fReplicateNodeData(copy);
    ASSERT_EQ(copy->cellCount, 2);
    EXPECT_EQ(copy->lastRow, 1);
    EXPECT_NE(copy->cells, source->cells);
    EXPECT_EQ(copy->cells[1].entityClass, source->cells[1].entityClass);
    EXPECT_EQ(copy->cells[1].entityClass->fRefCount, 2);
    gSchemaLog.clear();
    source->Delete();
    // Deleting the source drops each class from two references to one, so nothing may be destroyed
    // yet.
    EXPECT_TRUE(gSchemaLog.empty());
    EXPECT_STREQ(static_cast<CECTestLight*>(copy->cells[0].entityClass)->fLabel, "top");
    copy->Delete();
    // The last references go in cell order, and each class frees its data before it is destroyed.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"freedata top", "destroyed top", "freedata bottom",
                                                    "destroyed bottom"}));
}

TEST_F(CellArrays, ReversedBoundsHoldNoCells)
{
    // Reversed columns, reversed rows, then both. Last - first + 1 gives -1 for 3 to 1 and 0 for 5
    // to 4, and neither may lead to an array of cells.
    for (auto [firstColumn, lastColumn, firstRow, lastRow] :
         {std::tuple{3, 1, 0, 0}, std::tuple{0, 0, 5, 4}, std::tuple{1, 0, 1, 0}}) {
        WsCellArray record;
        record.firstColumn = firstColumn;
        record.lastColumn = lastColumn;
        record.firstRow = firstRow;
        record.lastRow = lastRow;
        record.cellClass = WsEntityClass{"Test Light", 0, 0, 0, {}};
        CFWorldNodeCellArray* cells = Load("Reversed", record);
        EXPECT_FALSE(world->fParser.fFailed) << log;
        EXPECT_EQ(cells->cellCount, 0);
        EXPECT_EQ(cells->cells, nullptr);
        EXPECT_EQ(cells->GetCell(firstColumn, firstRow), nullptr);
        // Deleting a node whose cell array is null has to work too.
        cells->Delete();
    }
    // Bounds past the limit are refused.
    WsCellArray huge;
    // About ten thousand million cells, more than a 32-bit count can hold. This comes last because
    // it leaves the parser marked as failed.
    huge.lastColumn = 100000;
    huge.lastRow = 100000;
    CFWorldNodeCellArray* refused = Load("Huge", huge);
    EXPECT_TRUE(world->fParser.fFailed);
    EXPECT_EQ(refused->cellCount, 0);
}

}   // namespace
