// Column, row and cell objects acting on the real grid class: sizes,
// visibility and display order reach the grid's geometry, attributes reach
// what a cell is painted from.

#include <gtest/gtest.h>

#include "grid/GridCellProps.h"
#include "grid/TSGrid.h"
#include "grid/tests/GridClassSupport.h"

namespace {

// Each test gets its own unparented 4-column, 5-row grid, so settings from one test never carry
// into another.
class GridClassColRow : public ::testing::Test {
protected:
    // The GUI application is made sure of before the grid is constructed.
    GridClassColRow() {
        EnsureGuiApplication();
        grid = std::make_unique<TLogGrid>(nullptr);
        grid->SetCols(4);
        grid->SetRows(5);
    }
    // The success flag of FillDrawInfo is dropped, so callers pass only cells that are shown;
    // checks on a hidden cell call FillDrawInfo directly.
    TgrCellPaintInfo Info(Integer c, Integer r) {
        TgrCellPaintInfo info;
        grid->FillDrawInfo(c, r, info);
        return info;
    }
    std::unique_ptr<TLogGrid> grid;
};

TEST_F(GridClassColRow, ColumnsDriveWidthsVisibilityAndOrder) {
    TgrCol* col = grid->Col(2);
    col->SetWidth(100);
    EXPECT_EQ(grid->GetColWidthAt(2), 100);
    col->SetVisible(false);
    EXPECT_EQ(grid->GetColWidthAt(2), 0);
    col->SetVisible(true);
    EXPECT_EQ(grid->GetColWidthAt(2), 100);
    // Moving data column 2 to display place 4 shifts data columns 3 and 4 one place left, so
    // display 2 now shows data column 3 and display 4 shows data column 2 with its width of 100.
    col->SetDisplayCol(4);
    EXPECT_EQ(grid->GetColWidthAt(4), 100);
    EXPECT_EQ(grid->DataColOfDisplay(4), 2);
    EXPECT_EQ(grid->DataColOfDisplay(2), 3);
    // Attributes follow the data column to its new place.
    col->SetColor(TColor(0x00FF00));
    EXPECT_EQ(Info(4, 1).Color, TColor(0x00FF00));
    EXPECT_NE(Info(2, 1).Color, TColor(0x00FF00));
}

TEST_F(GridClassColRow, HidingOrProtectingTheCurrentColumnMovesRightFirstThenLeft) {
    const struct {
        const char* name;
        Integer current;
        bool hide;  // else made read-only, with SkipReadOnly on
        Integer expected;
    } cases[] = {
        {"hidden: the column to its right", 2, true, 3},
        {"hidden last column: the one to its left", 4, true, 3},
        {"read-only: the column to its right", 2, false, 3},
        {"read-only last column: the one to its left", 4, false, 3},
    };
    // A fresh grid per case keeps a column hidden or made read-only in one case from steering the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLogGrid g(nullptr);
        g.SetCols(4);
        g.SetRows(5);
        // With SkipReadOnly on, a read-only column is passed over like a hidden one, which is why
        // both kinds of case expect the same column.
        g.SetSkipReadOnly(true);
        ASSERT_TRUE(g.MoveToDisplayCell(c.current, 2));
        if (c.hide)
            g.Col(c.current)->SetVisible(false);
        else
            g.Col(c.current)->SetReadOnly(true);
        EXPECT_EQ(g.CurrentDisplayCol(), c.expected);
        EXPECT_EQ(g.CurrentDisplayRow(), 2) << "the row stays";
    }
}

TEST_F(GridClassColRow, RowsDriveHeightsAndVisibility) {
    grid->GridRows()->SetHeight(3, 40);
    // The height is set by data row and read back by display row, because GetRowHeightAt takes
    // display coordinates.
    EXPECT_EQ(grid->GetRowHeightAt(grid->DisplayRowOfData(3)), 40);
    grid->GridRows()->EnsureRow(3)->SetVisible(false);
    TgrCellPaintInfo hidden;
    EXPECT_FALSE(grid->FillDrawInfo(1, grid->DisplayRowOfData(3), hidden));
    EXPECT_FALSE(grid->IsEnterableRow(grid->DisplayRowOfData(3), false));
    // Searching forward from display row 2 passes over the hidden row 3, so the next enterable row
    // found is 4.
    Integer next = 0;
    EXPECT_TRUE(grid->FindNextEnterableRow(2, false, next, false));
    EXPECT_EQ(next, 4) << "navigation skips the hidden row";
}

TEST_F(GridClassColRow, CellObjectsSetWhatTheCellIsPaintedFrom) {
    TgrCell cell(grid.get(), 3, Variant(Integer(2)));
    cell.SetHorzAlignment(htaRight);
    cell.SetControlType(ctCheck);
    // Info takes display coordinates, so the cell's data column 3 is turned into its display
    // column first.
    TgrCellPaintInfo info = Info(grid->DisplayColOfData(3), 2);
    EXPECT_EQ(info.HorzAlignment, htaRight);
    EXPECT_EQ(info.ControlType, ctCheck);
    // Neighbours keep the defaults.
    EXPECT_EQ(Info(grid->DisplayColOfData(3), 3).ControlType, ctText);
    // Setting the defaults back drops the record; the cell resolves as before.
    cell.SetHorzAlignment(htaDefault);
    cell.SetControlType(ctDefault);
    EXPECT_EQ(Info(grid->DisplayColOfData(3), 2).ControlType, ctText);
    EXPECT_EQ(Info(grid->DisplayColOfData(3), 2).HorzAlignment, htaLeft);
}

}  // namespace
