// The selection of one row and the list-box selection on a shown grid: the
// current row becomes the one selected row only where no other selection
// holds the grid, after calls and after every press; positions of a drag
// beyond a shrunk grid come back into it.

#include <gtest/gtest.h>

#include <string>

#include "grid/tests/GridOnForm.h"

namespace {

class TDragEndGrid : public TInputGrid {
public:
    using TInputGrid::TInputGrid;
    using TgrBaseGrid::RowDragEnd;
    using TgrBaseGrid::SetRowDragEnd;
};

class GridListBoxSelect : public TGridOnFormTest {
protected:
    void SetUp() override { ShowGrid(400, 200, 4, 8); }
    void ListBox() {
        grid->SetRowSelectMode(rsSingle);
        grid->SetGridMode(gmListBox);
    }
    std::string Selected() const {
        std::string s;
        for (Integer r = 1; r < grid->RowTotal(); ++r)
            if (grid->IsDisplayRowSelected(r)) s += std::to_string(r);
        return s;
    }
    void Press(Integer col, Integer row) {
        TRect r = grid->CellPixels(col, row);
        TShiftState s;
        s.Include(ssLeft);
        grid->MouseDown(mbLeft, s, r.Left + 8, r.Top + 4);
        grid->MouseUp(mbLeft, {}, r.Left + 8, r.Top + 4);
    }
};

TEST_F(GridListBoxSelect, TheCurrentRowIsSelectedOnlyWhereNoOtherSelectionHoldsTheGrid) {
    struct Case {
        const char* name;
        bool listBox;
        Integer from, to;  // rows selected before (0: none)
        bool range;        // a cell range is active
        const char* selected;
    } cases[] = {
        {"nothing selected", true, 0, 0, false, "3"},
        {"rows without the current one", true, 5, 6, false, "3"},
        {"rows with the current one", true, 2, 4, false, "234"},
        {"a cell range", true, 0, 0, true, ""},
        {"not a list box", false, 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        grid->SetGridMode(gmEdit);
        grid->SetRowSelectMode(rsMulti);
        grid->ChangeCurrentCell(2, 3);
        if (c.listBox) ListBox();
        grid->ClearSelection({}, false);
        if (c.range) {
            grid->SetCellSelectMode(cmRange);
            grid->StartNewCellRange(2, 3);
        }
        if (c.from) {
            grid->SelectDisplayRows(c.from, c.to);
            grid->SetGridStatus(gsRowsSelected);
        }
        grid->SyncListBoxSelection(false);
        EXPECT_EQ(Selected(), c.selected) << c.name;
        EXPECT_EQ(grid->CurrentDisplayRow(), 3) << c.name;
        if (c.range) {
            EXPECT_EQ(grid->GridStatus(), gsCellsSelected) << c.name;
            EXPECT_EQ(grid->CellRange(), (TCellRange_ts{2, 3, 2, 3})) << c.name;
        }
    }
}

TEST_F(GridListBoxSelect, SelectOnlyRowMakesTheRowCurrentAndAloneSelected) {
    grid->SetRowSelectMode(rsMulti);
    grid->SelectDisplayRows(2, 2);
    grid->SelectDisplayRows(5, 5);
    grid->SetGridStatus(gsRowsSelected);
    grid->SelectOnlyRow(5, false);
    EXPECT_EQ(Selected(), "5");
    EXPECT_EQ(grid->CurrentDisplayRow(), 5);
    EXPECT_EQ(grid->GridStatus(), gsRowsSelected);
    // A row outside the data rows means the first one; without painting
    // the changed rows are left to the next paint.
    grid->Take();
    grid->SelectOnlyRow(99, true);
    EXPECT_EQ(Selected(), "1");
    EXPECT_EQ(grid->CurrentDisplayRow(), 1);
    std::string log = grid->Take();
    EXPECT_NE(log.find("row 1;"), std::string::npos) << log;
    EXPECT_NE(log.find("cell 0,5;"), std::string::npos) << log;
}

TEST_F(GridListBoxSelect, EveryPressLeavesTheCurrentRowSelected) {
    ListBox();
    grid->ChangeCurrentCell(1, 4);
    ASSERT_EQ(Selected(), "");
    // The corner selects nothing under rsSingle; the press still ends with
    // the current row selected.
    Press(0, 0);
    EXPECT_EQ(Selected(), "4");
    Press(2, 6);
    EXPECT_EQ(Selected(), "6");
    EXPECT_EQ(grid->CurrentDisplayRow(), 6);
}

TEST(GridDragPositions, PositionsBeyondAShrunkGridComeBackIntoIt) {
    Application->Initialize();
    TForm* form = new TForm(Application);
    TDragEndGrid* grid = new TDragEndGrid(form);
    grid->SetParent(form);
    grid->SetCols(3);
    grid->SetRows(20);
    grid->SetRowDragEnd(18);
    grid->SetRows(5);
    EXPECT_LE(grid->RowDragEnd(), 5);
    Application->ResetForTesting();
}

}  // namespace
