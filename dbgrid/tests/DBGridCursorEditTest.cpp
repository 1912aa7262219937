// The grid's reactions to new and edited records over the engine-cursor
// window: where the view and the current cell stand while an append
// scrolls, the room made above an insert while the insert row shows, and
// the view following an edited record the window was read around.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <stdexcept>

#include "dbgrid/DBGridCursor.h"
#include "dbgrid/tests/CursorTestTable.h"
#include "platform/data/DataSet.h"

namespace {

// Records, at every move of the view, the scroll mode and the current row
// the move sees; it can be told to fail.
class TViewWatchGrid : public TLogDBGrid {
public:
    using TLogDBGrid::TLogDBGrid;
    struct Move {
        Integer Top;
        TgrScrollMode Mode;
        Integer CurrentRow;
    };
    std::vector<Move> Moves;
    bool Fail = false;
    void SetTopLeft(Integer col, Integer row) override {
        Moves.push_back({row, ScrollMode(), CurrentDisplayRow()});
        if (Fail) throw std::runtime_error("view move refused");
        TLogDBGrid::SetTopLeft(col, row);
    }
};

class DBGridCursorEdit : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        TRect bounds = grid->BoundsRect();
        delete grid;
        watch = new TViewWatchGrid(form);
        watch->SetParent(form);
        watch->SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
        grid = watch;
    }
    void Open(int count, TgrGridMode mode) {
        cursorTable = MakeNumberedCursorTable(form, count);
        source->SetDataSet(cursorTable);
        grid->SetGridMode(mode);
        Bind();
        window = dynamic_cast<TgrScrollDataset*>(grid->RecordWindow());
        ASSERT_NE(window, nullptr);
    }
    // The Names of the window's rows, "*" for the placeholder.
    std::string Rows() {
        std::string s;
        for (Integer r = 1; r <= window->GetRowCount(); ++r) {
            std::string bm = window->GetRowBookmark(r);
            s += (r > 1 ? "," : "") + (bm.empty() ? std::string("*") : grid->GetCellValue(2, Variant(bm)).AsString());
        }
        return s;
    }
    // The Names shown from the top row down, as many as fit.
    std::string Shown() {
        std::string s;
        Integer top = grid->TopLeftCell().Row;
        for (Integer r = top; r < top + grid->GetVisibleRowCount() && r <= window->GetRowCount(); ++r) {
            std::string bm = window->GetRowBookmark(grid->DataRowOfDisplay(r));
            s += (r > top ? "," : "") + (bm.empty() ? std::string("*") : grid->GetCellValue(2, Variant(bm)).AsString());
        }
        return s;
    }
    void PostNew(int id, const std::string& name) {
        cursorTable->FieldByName("ID")->SetAsInteger(id);
        cursorTable->FieldByName("Name")->SetAsString(name);
        cursorTable->Post();
    }
    TViewWatchGrid* watch = nullptr;
    TCursorTable* cursorTable = nullptr;
    TgrScrollDataset* window = nullptr;
};

// An append reads the last records with the placeholder after them. With
// the insert row shown, the placeholder takes the insert row's place: the
// current cell is put on it before the view scrolls, and the scroll keeps
// that cell; otherwise the view stays on the window's first row.
TEST_F(DBGridCursorEdit, AnAppendPutsTheCurrentCellOnThePlaceholderBeforeTheViewMoves) {
    struct Case {
        TgrGridMode mode;
        int from;  // records moved from the first before appending
    };
    for (Case c : {Case{gmEdit, 0}, Case{gmEdit, 8}, Case{gmEdit, 40}, Case{gmEditInsert, 0}, Case{gmEditInsert, 8},
                   Case{gmEditInsert, 40}}) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " from " + std::to_string(c.from));
        TearDown();
        SetUp();
        Open(50, c.mode);
        cursorTable->MoveBy(c.from);
        bool insertRow = c.mode == gmEditInsert;
        ASSERT_EQ(grid->InsertRowShown(), insertRow);
        Integer insertRowAt = grid->RowTotal() - 1, maxTop = grid->GetMaxTopRow();
        watch->Moves.clear();
        cursorTable->Append();
        ASSERT_TRUE(window->Inserting());
        Integer last = window->GetRowCount();
        EXPECT_EQ(window->GetRowBookmark(last), "");
        EXPECT_EQ(grid->GetCellValue(2, last - 1).AsString(), "R50");
        EXPECT_EQ(grid->CurrentDisplayRow(), grid->DisplayRowOfData(last));
        EXPECT_EQ(grid->ScrollMode(), smPlain);
        if (insertRow) {
            // The insert row became the placeholder's row; the view shows
            // the end of the rows.
            EXPECT_FALSE(grid->InsertRowShown());
            EXPECT_EQ(grid->DisplayRowOfData(last), insertRowAt);
            EXPECT_EQ(grid->TopLeftCell().Row, maxTop);
            ASSERT_FALSE(watch->Moves.empty());
            EXPECT_EQ(watch->Moves.front().Mode, smKeepCell);
            EXPECT_EQ(watch->Moves.front().CurrentRow, insertRowAt);
        } else {
            EXPECT_EQ(grid->TopLeftCell().Row, 1);
        }
        EXPECT_EQ(Shown().substr(Shown().size() - 5), "R50,*") << Shown();
        PostNew(99, "New");
        EXPECT_EQ(grid->GetCellValue(2, grid->CurrentDataRow()).AsString(), "New");
        // The grid's editing state follows the dataset's.
        EXPECT_FALSE(grid->DataLink()->Editing());
    }
}

TEST_F(DBGridCursorEdit, AFailingScrollOfAnAppendLeavesThePlainScrollMode) {
    Open(50, gmEditInsert);
    watch->Fail = true;
    EXPECT_ANY_THROW(cursorTable->Append());
    watch->Fail = false;
    EXPECT_FALSE(watch->Moves.empty());
    EXPECT_EQ(grid->ScrollMode(), smPlain);
    if (cursorTable->State() == dsInsert) cursorTable->Cancel();
}

// After an append is posted with the insert row shown, the rows end with
// the insert row in view. An insert there keeps the rows above it on their
// lines: the window's rows above move up and the view follows them.
TEST_F(DBGridCursorEdit, AnInsertWithTheInsertRowInViewKeepsTheRowsAboveInPlace) {
    Open(50, gmEditInsert);
    cursorTable->Append();
    PostNew(99, "New");
    ASSERT_FALSE(grid->DataLink()->Editing());
    ASSERT_TRUE(grid->InsertRowShown());
    ASSERT_EQ(Shown(), "R44,R45,R46,R47,R48,R49,R50,New");
    cursorTable->MoveBy(-4);
    ASSERT_EQ(cursorTable->FieldByName("Name")->AsString(), "R47");
    cursorTable->Insert();
    // The insert is pending in the dataset and in the grid.
    EXPECT_EQ(cursorTable->State(), dsInsert);
    ASSERT_TRUE(window->Inserting());
    EXPECT_EQ(Rows(), "R44,R45,R46,*,R47,R48,R49,R50,New");
    EXPECT_EQ(Shown().substr(0, 15), "R44,R45,R46,*,R");
    EXPECT_EQ(grid->CurrentDataRow(), window->FindBookmarkRow(""));
    cursorTable->Cancel();
    EXPECT_FALSE(window->Inserting());
    EXPECT_EQ(window->FindBookmarkRow(""), 0);
}

}  // namespace
