/*
 * Tests the base grid class through a subclass that paints nothing, counts calls to
 * NotifyCountsChanged (refusing them when told to), and records each column move it is told of.
 * Each fixture test gets a fresh ownerless grid of 5 x 5 cells, with columns 64 and rows 24 pixels
 * wide plus a 1-pixel line, in a 320 x 120 client area. The tests cover layout, hit tests and
 * rectangles built on those numbers, the free extent-table helpers, count and line changes and how
 * they move the current cell and selection, invalidation, and streaming of width lists.
 * BaseErrorOf turns a thrown EInvalidGridOperation into its message so that errors compare as
 * strings.
 */
#include <gtest/gtest.h>

#include <memory>

#include "grid/Grids_ts.h"
#include "platform/core/Streams.h"

namespace {

class TTestGrid : public TCustomGrid_ts {
public:
    explicit TTestGrid(TComponent* owner) : TCustomGrid_ts(owner) {}
    // Raised on every NotifyCountsChanged call, including one that then throws.
    int countsChanged = 0;
    // Lets AFailedCountChangeKeepsTheOldCounts make a count change fail part way and check the
    // rollback.
    bool failCountChange = false;
    // One (from, to) pair per NotifyColumnMoved call, in call order.
    std::vector<std::pair<Integer, Integer>> columnMoves;
    // Clears the invalid region so that a test sees only what it causes.
    void Settle() { Update(); }

protected:
    // Empty, so rendering plays no part in these tests.
    void PaintCell(Integer, Integer, const TRect&, TGridDrawState_ts) override {}
    void NotifyCountsChanged(Integer, Integer) override {
        ++countsChanged;
        if (failCountChange) throw EInvalidGridOperation("refused");
    }
    void NotifyColumnMoved(Integer from, Integer to) override { columnMoves.push_back({from, to}); }
};

class GridBase : public ::testing::Test {
protected:
    GridBase() {
        // Comes before the grid is made. The grid has no owner, so the unique_ptr alone frees it
        // after each test.
        EnsureGuiApplication();
        grid = std::make_unique<TTestGrid>(nullptr);
    }
    std::unique_ptr<TTestGrid> grid;
};

// Returns an empty string when f returns normally; an exception of any other type passes through
// and fails the test.
std::string BaseErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EInvalidGridOperation& e) {
        return e.Message;
    }
    return "";
}

}  // namespace

// A top-left and current cell of (1, 1) mean one fixed column and one fixed row by default.
TEST_F(GridBase, ConstructionDefaults) {
    EXPECT_EQ(grid->ColTotal(), 5);
    EXPECT_EQ(grid->RowTotal(), 5);
    EXPECT_EQ(grid->Width(), 320);
    EXPECT_EQ(grid->Height(), 120);
    EXPECT_EQ(grid->TopLeftCell(), (TCellCoord_ts{1, 1}));
    EXPECT_EQ(grid->CurrentCell(), (TCellCoord_ts{1, 1}));
    EXPECT_EQ(grid->GridOptions(), gxFixedVertLines | gxFixedHorzLines | gxVertLines | gxHorzLines | gxRangeSelect);
    EXPECT_TRUE(grid->TabStop());
    EXPECT_EQ(grid->Color(), clWindow);
}

// Horizontally each cell takes 64 + 1 = 65 pixels. The fixed part ends at 65, and scroll cells 1
// to 3 end at 130, 195 and 260. Cell 4 would end at 325, past 320, so 3 is the last full cell and
// GridEnd is cut to the client width. Vertically the step is 25: cells end at 25, 50, 75 and 100,
// and cell 4 would end at 125, past 120.
TEST_F(GridBase, LayoutOfTheClientArea) {
    TGridLayout_ts l;
    grid->ComputeLayout(l);
    struct Axis {
        const TAxisLayout_ts& a;
        Integer fixedEnd, gridEnd, lastFull, fullEnd, client;
    } axes[] = {
        {l.Horz, 65, 320, 3, 260, 320},
        {l.Vert, 25, 120, 3, 100, 120},
    };
    for (const auto& x : axes) {
        EXPECT_EQ(x.a.LineWidth, 1);
        EXPECT_EQ(x.a.FixedEnd, x.fixedEnd);
        EXPECT_EQ(x.a.GridEnd, x.gridEnd);
        EXPECT_EQ(x.a.LastFullCell, x.lastFull);
        EXPECT_EQ(x.a.FullCellsEnd, x.fullEnd);
        EXPECT_EQ(x.a.ClientExtent, x.client);
        EXPECT_EQ(x.a.FixedCount, 1);
        EXPECT_EQ(x.a.FirstScrollCell, 1);
        EXPECT_EQ(x.a.CellCount, 5);
    }
    // Without line options there are no lines, whatever the width says.
    grid->SetGridLinePixels(3);
    // With gxRangeSelect alone the line width is 0, so the fixed column ends at its bare 64.
    grid->SetGridOptions(gxRangeSelect);
    grid->ComputeLayout(l);
    EXPECT_EQ(l.Horz.LineWidth, 0);
    EXPECT_EQ(l.Vert.LineWidth, 0);
    EXPECT_EQ(l.Horz.FixedEnd, 64);
    // A cell whose line alone falls outside still counts as whole.
    grid->SetGridOptions(gxVertLines);
    grid->SetGridLinePixels(1);
    // All five columns span 5 * 65 = 325. In a width of 324, only cell 4's line at 324 lies
    // outside, so the cell is full and GridEnd is 325. In a width of 323, cell 4 is partial and
    // GridEnd is cut to 323.
    grid->ComputeLayoutFor(l, 324, 120);
    EXPECT_EQ(l.Horz.LastFullCell, 4);
    EXPECT_EQ(l.Horz.GridEnd, 325);
    grid->ComputeLayoutFor(l, 323, 120);
    EXPECT_EQ(l.Horz.LastFullCell, 3);
    EXPECT_EQ(l.Horz.GridEnd, 323);
}

TEST_F(GridBase, CellsUnderPixels) {
    struct Case {
        Integer x, y, col, row;
    } cases[] = {
        {0, 0, 0, 0},     {64, 24, 0, 0},   {65, 25, 1, 1},   {129, 49, 1, 1}, {130, 50, 2, 2},
        {319, 119, 4, 4}, {-1, 10, -1, -1}, {10, -3, -1, -1},
    };
    // A cell's trailing line pixel belongs to that cell, so (64, 24) still hits (0, 0) and (129,
    // 49) hits (1, 1). Negative coordinates hit nothing.
    for (const auto& c : cases)
        EXPECT_EQ(grid->MouseCoord(c.x, c.y), (TCellCoord_ts{c.col, c.row})) << c.x << "," << c.y;
    // Two columns span 0 to 129, so x = 200 misses. MouseCoord then gives (-1, -1) for both axes,
    // even though the row alone would hit.
    grid->SetColTotal(2);
    EXPECT_EQ(grid->MouseCoord(200, 10), (TCellCoord_ts{-1, -1}));  // right of all columns
    grid->SetRowTotal(2);
    EXPECT_EQ(grid->MouseCoord(10, 100), (TCellCoord_ts{-1, -1}));  // below all rows
    TGridLayout_ts l;
    grid->ComputeLayout(l);
    // CellAtPoint reports each axis on its own: column 0 is hit while the row misses.
    EXPECT_EQ(grid->CellAtPoint(10, 100, l), (TCellCoord_ts{0, -1}));
}

TEST_F(GridBase, CellAndRangeRectangles) {
    // Cell rectangles leave out the grid line: cell 1 covers 65 to 129, with the line at 129
    // outside.
    EXPECT_EQ(grid->CellPixels(1, 1), TRect(65, 25, 129, 49));
    EXPECT_EQ(grid->CellPixels(0, 0), TRect(0, 0, 64, 24));
    // With true, the box takes in the last cell's line: two columns of 65 from 65 end at 195.
    EXPECT_EQ(grid->RangePixels({1, 1, 2, 2}, true), TRect(65, 25, 195, 75));
    EXPECT_EQ(grid->CellPixels(4, 1), TRect(260, 25, 320, 49));  // cut at the client edge
    EXPECT_EQ(grid->BoxRect(2, 2, 1, 1), TRect());            // inverted
    // Column 3 is now drawn right after the fixed column, at 65. Columns 1 and 2 are scrolled out.
    grid->SetTopLeftCell(3, 1);
    EXPECT_EQ(grid->BoxRect(1, 1, 2, 1), TRect());             // hidden left of the top-left cell
    EXPECT_EQ(grid->BoxRect(1, 1, 3, 1), TRect(65, 25, 129, 49));
    EXPECT_EQ(grid->CellPixels(0, 1), TRect(0, 25, 64, 49));     // fixed cells stay

    // A column of width 0 takes only its grid line.
    grid->SetTopLeftCell(1, 1);
    // Column 1 ends at 129 with its line. Zero-width column 2 leaves only its line at 130, so
    // column 3 starts at 131.
    grid->SetColWidthAt(2, 0);
    EXPECT_EQ(grid->CellPixels(3, 1).Left, 131);
}

TEST_F(GridBase, LastTopLeftPassesOverHiddenLines) {
    TGridLayout_ts l;
    grid->ComputeLayout(l);
    // The scroll area is 320 - 65 = 255 wide. Columns 2 to 4 need 195, and adding column 1 would
    // need 260, so 2 is the furthest top-left column. Rows work the same way: 120 - 25 = 95, and
    // rows 1 to 4 would need 100.
    EXPECT_EQ(grid->LastTopLeft({4, 4}, l), (TCellCoord_ts{2, 2}));
    EXPECT_EQ(grid->LastTopLeft({0, 0}, l), (TCellCoord_ts{0, 0}));
    // Column 3 now takes 1 pixel, so columns 1 to 4 need 65 + 65 + 1 + 65 = 196, which fits in
    // 255.
    grid->SetColWidthAt(3, 0);
    grid->ComputeLayout(l);
    EXPECT_EQ(grid->LastTopLeft({4, 4}, l).Col, 1);
    EXPECT_EQ(grid->VisibleScrollRows(), 3);
}

TEST_F(GridBase, SizesAndDefaults) {
    grid->SetColWidthAt(1, 30);
    grid->SetRowHeightAt(4, 40);
    EXPECT_EQ(grid->GetColWidthAt(1), 30);
    EXPECT_EQ(grid->GetColWidthAt(2), 64);
    EXPECT_EQ(grid->GetRowHeightAt(4), 40);
    // Reading past the last column gives the default, while setting there throws.
    EXPECT_EQ(grid->GetColWidthAt(99), 64);
    EXPECT_EQ(BaseErrorOf([&] { grid->SetColWidthAt(5, 10); }), "Grid index out of range");
    EXPECT_EQ(BaseErrorOf([&] { grid->SetColWidthAt(-1, 10); }), "Grid index out of range");
    EXPECT_EQ(BaseErrorOf([&] { grid->SetRowHeightAt(5, 10); }), "Grid index out of range");
    // Changing the default drops the whole width table, so column 1's custom 30 is lost.
    grid->SetDefaultColWidth(50);
    EXPECT_TRUE(grid->ColWidthTable().empty());
    EXPECT_EQ(grid->GetColWidthAt(1), 50);
}

// A table holds the line count at index 0 and then one extent per line. Positions passed to
// MoveExtentEntry index the vector directly.
TEST(ExtentTables, ResizeMoveAndCompare) {
    TExtentTable_ts t;
    ResizeExtentTable(t, 0, 3, 10);
    EXPECT_EQ(t, (TExtentTable_ts{3, 10, 10, 10}));
    t[2] = 20;
    // The 20 at position 2 moves to position 3, and the entry between shifts down.
    MoveExtentEntry(t, 2, 3);
    EXPECT_EQ(t, (TExtentTable_ts{3, 10, 10, 20}));
    // Lengthening fills the new entries with the given 7 and rewrites the count.
    SetExtentTableLength(t, 5, 7);
    EXPECT_EQ(t, (TExtentTable_ts{5, 10, 10, 20, 7, 7}));
    SetExtentTableLength(t, 2, 7);
    EXPECT_EQ(t, (TExtentTable_ts{2, 10, 10}));
    TExtentTable_ts other{2, 10, 10};
    EXPECT_TRUE(ExtentTablesEqual(t, other));
    EXPECT_FALSE(ExtentTablesEqual(t, TExtentTable_ts{}));
    SetExtentTableLength(t, 0, 7);
    EXPECT_TRUE(t.empty());  // a table of no lines is absent
    EXPECT_TRUE(ExtentTablesEqual(t, TExtentTable_ts{}));

    struct Bad {
        Integer index, amount;
        std::string message;
    } bad[] = {
        {1, 1, "Grid index out of range"},
        {0, -1, "Too many rows or columns deleted"},
        {0, MaxExtentEntries_ts + 1, "Grid too large for operation"},
    };
    // Each call runs on the now-empty table, so index 1 is already out of range.
    for (const auto& b : bad) EXPECT_EQ(BaseErrorOf([&] { ResizeExtentTable(t, b.index, b.amount, 1); }), b.message);
    MoveExtentEntry(t, 1, 2);  // absent: nothing
    // Moving 2 to 5: index 2 itself goes to 5, and 3 to 5 shift back by one. Moving 5 to 2 shifts
    // 2 to 4 forward by one. Indices outside the span keep their value.
    EXPECT_EQ(AdjustMovedIndex(2, 2, 5), 5);
    EXPECT_EQ(AdjustMovedIndex(4, 2, 5), 3);
    EXPECT_EQ(AdjustMovedIndex(3, 5, 2), 4);
    EXPECT_EQ(AdjustMovedIndex(6, 2, 5), 6);
}

TEST_F(GridBase, CountsAndFixedCounts) {
    // A column count of 0 becomes 1 and removes the fixed columns.
    grid->SetColTotal(0);
    EXPECT_EQ(grid->ColTotal(), 1);
    EXPECT_EQ(grid->FixedColTotal(), 0);
    grid->SetColTotal(5);
    EXPECT_EQ(BaseErrorOf([&] { grid->SetFixedColTotal(5); }), "Fixed column count must be less than column count");
    EXPECT_EQ(BaseErrorOf([&] { grid->SetFixedRowTotal(5); }), "Fixed row count must be less than row count");
    EXPECT_EQ(BaseErrorOf([&] { grid->SetFixedRowTotal(-1); }), "Grid index out of range");
    // Two fixed columns push the top-left and current cells onto the first scroll column, 2.
    grid->SetFixedColTotal(2);
    EXPECT_EQ(grid->TopLeftCell(), (TCellCoord_ts{2, 1}));
    EXPECT_EQ(grid->CurrentCell(), (TCellCoord_ts{2, 1}));

    // Size tables follow the counts.
    grid->SetColWidthAt(4, 33);
    grid->SetColTotal(7);
    // Growing to 7 columns keeps existing widths and gives the new columns the default.
    EXPECT_EQ(grid->ColWidthTable()[0], 7);
    EXPECT_EQ(grid->GetColWidthAt(4), 33);
    EXPECT_EQ(grid->GetColWidthAt(6), 64);
}

TEST_F(GridBase, ShrinkingMovesTheCurrentCellAndCollapsesTheSelection) {
    grid->SetColTotal(10);
    grid->MoveCurrentCell(8, 2, false, true);
    grid->ExtendAnchor({6, 4});
    // The range is normalised from current (8, 2) and anchor (6, 4).
    EXPECT_EQ(grid->SelectionRange(), (TCellRange_ts{6, 2, 8, 4}));
    // The current cell is clamped to the new last column, 4, and the anchor collapses onto it.
    grid->SetColTotal(5);
    EXPECT_EQ(grid->CurrentCell(), (TCellCoord_ts{4, 2}));
    EXPECT_EQ(grid->AnchorCell(), grid->CurrentCell());
    EXPECT_LE(grid->TopLeftCell().Col, 4);
    EXPECT_EQ(BaseErrorOf([&] { grid->MoveCurrentCell(5, 1, false, true); }), "Grid index out of range");
}

TEST_F(GridBase, AFailedCountChangeKeepsTheOldCounts) {
    grid->SetRowHeightAt(2, 30);
    grid->failCountChange = true;
    // NotifyCountsChanged throws after counting. The column and row counts and the row table's
    // length and custom height are all restored.
    EXPECT_EQ(BaseErrorOf([&] { grid->ChangeCounts(8, 9); }), "refused");
    EXPECT_EQ(grid->ColTotal(), 5);
    EXPECT_EQ(grid->RowTotal(), 5);
    EXPECT_EQ(grid->RowHeightTable()[0], 5);
    EXPECT_EQ(grid->GetRowHeightAt(2), 30);
}

TEST_F(GridBase, RepaintInvalidatesTheCellWithItsLine) {
    grid->Settle();
    EXPECT_FALSE(grid->HasInvalidRegion());
    grid->RepaintCell(1, 1);
    // The invalid area runs to 130 and 50, one past the cell rectangle, so the cell's line is
    // repainted too.
    EXPECT_EQ(grid->InvalidBounds(), TRect(65, 25, 130, 50));
    grid->Settle();
    // A current cell moving inside an unchanged selection repaints only the
    // two cells.
    grid->SetGridOptions(grid->GridOptions() | gxRangeSelect);
    grid->MoveCurrentCell(1, 1, false, true);
    grid->Settle();
    grid->MoveCurrentCell(2, 1, false, true);
    // Only the union of cells (1, 1) and (2, 1) is invalid, not the whole grid.
    EXPECT_EQ(grid->InvalidBounds(), TRect(65, 25, 195, 50));
}

TEST_F(GridBase, MovingColumnsCarriesWidthsAndTheCurrentCell) {
    grid->SetColWidthAt(1, 11);
    grid->SetColWidthAt(2, 22);
    grid->MoveCurrentCell(2, 1, false, true);
    // Moving column 1 to 3 shifts columns 2 and 3 back by one, so width 22 lands at 1 and current
    // column 2 becomes 1.
    grid->MoveColumnTo(1, 3);
    EXPECT_EQ(grid->GetColWidthAt(1), 22);
    EXPECT_EQ(grid->GetColWidthAt(3), 11);
    EXPECT_EQ(grid->CurrentCell().Col, 1);
    EXPECT_EQ(grid->columnMoves, (std::vector<std::pair<Integer, Integer>>{{1, 3}}));
    // Column 3's width goes with it, and the former column 4 moves in with the default 64.
    grid->RemoveColumn(3);
    EXPECT_EQ(grid->ColTotal(), 4);
    EXPECT_EQ(grid->GetColWidthAt(3), 64);
    EXPECT_EQ(BaseErrorOf([&] { grid->MoveColumnTo(0, 9); }), "Grid index out of range");
    grid->SetRowHeightAt(1, 40);
    grid->MoveRowTo(1, 2);
    EXPECT_EQ(grid->GetRowHeightAt(2), 40);
}

TEST_F(GridBase, ShiftLinesInsertsAndDeletes) {
    grid->MoveCurrentCell(1, 3, false, true);
    // With true the lines are rows. Two rows inserted at 2 push current row 3 to 5.
    grid->ShiftLines(2, 2, true);
    EXPECT_EQ(grid->RowTotal(), 7);
    EXPECT_EQ(grid->CurrentCell().Row, 5);
    // Deleting rows 4 and 5 removes the current row, so the current cell moves to row 4.
    grid->ShiftLines(4, -2, true);
    EXPECT_EQ(grid->RowTotal(), 5);
    EXPECT_EQ(grid->CurrentCell().Row, 4);  // inside the deleted run: moves to the index
    // Deleting two rows from index 5 of 5 rows is refused.
    EXPECT_EQ(BaseErrorOf([&] { grid->ShiftLines(5, -2, true); }), "Too many rows or columns deleted");
}

TEST_F(GridBase, RowSelectSelectsWholeRows) {
    // gxRowSelect clears gxAlwaysShowEditor when both are set.
    grid->SetGridOptions(grid->GridOptions() | gxRowSelect | gxAlwaysShowEditor);
    EXPECT_FALSE(grid->GridOptions() & gxAlwaysShowEditor);
    // The current cell snaps to the first scroll column, and the anchor to the last column of that
    // row. A later column-count change moves the anchor along.
    grid->MoveCurrentCell(3, 2, false, true);
    EXPECT_EQ(grid->CurrentCell(), (TCellCoord_ts{1, 2}));
    EXPECT_EQ(grid->AnchorCell(), (TCellCoord_ts{4, 2}));
    grid->SetColTotal(8);
    EXPECT_EQ(grid->AnchorCell().Col, 7);
}

TEST_F(GridBase, ExtendAnchorMovesTheCurrentCellWhenEditing) {
    grid->SetGridOptions(grid->GridOptions() | gxEditing);
    // With gxEditing the current cell follows the anchor, so no range opens.
    grid->ExtendAnchor({3, 3});
    EXPECT_EQ(grid->CurrentCell(), (TCellCoord_ts{3, 3}));
    EXPECT_EQ(grid->AnchorCell(), (TCellCoord_ts{3, 3}));
}

TEST_F(GridBase, StreamedSizeLists) {
    // Widths count as stored only when some differ from the default, or, given an ancestor, from
    // its table.
    EXPECT_FALSE(grid->ColWidthsStored(nullptr));
    grid->SetColWidthAt(2, 40);
    EXPECT_TRUE(grid->ColWidthsStored(nullptr));
    EXPECT_FALSE(grid->RowHeightsStored(nullptr));

    TStringStream s;
    TWriter w(s);
    grid->WriteColWidths(w);
    s.SetPosition(0);
    TTestGrid copy(nullptr);
    TReader r(s);
    copy.ReadColWidths(r);
    EXPECT_EQ(copy.ColWidthTable(), grid->ColWidthTable());
    EXPECT_FALSE(copy.ColWidthsStored(grid.get()));  // same as the ancestor

    // More values than columns: the extra ones are read and dropped.
    TStringStream extra;
    TWriter we(extra);
    we.WriteListBegin();
    // A list of 7 values goes to a 5-column grid. Values map to columns from 0, so column 4 gets
    // 14. The last two values are still consumed, so 99 reads next.
    for (int i = 0; i < 7; ++i) we.WriteInteger(10 + i);
    we.WriteListEnd();
    we.WriteInteger(99);
    extra.SetPosition(0);
    TReader re(extra);
    copy.ReadColWidths(re);
    EXPECT_EQ(copy.GetColWidthAt(4), 14);
    EXPECT_EQ(re.ReadInteger(), 99);

    // Turning extent storing off reports no widths to store, even though custom widths exist.
    copy.SetStoreExtents(false);
    EXPECT_FALSE(copy.ColWidthsStored(nullptr));
}
