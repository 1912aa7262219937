// The grid's reactions to new and edited records over the engine-cursor
// window: where the view and the current cell stand while an append
// scrolls, the room made above an insert while the insert row shows, and
// the view following an edited record the window was read around.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "dbgrid/DBGridCursor.h"
#include "dbgrid/tests/CursorTestTable.h"
#include "platform/data/DataSet.h"

namespace {

// A grid height at which nine rows show whole and a tenth in part.
constexpr Integer kPartRowHeight = 152;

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
    // Called once the grid has reacted to an edit's start or end.
    std::function<void()> AfterEditing;
    void DataLinkEditingChanged() override {
        TLogDBGrid::DataLinkEditingChanged();
        if (AfterEditing) AfterEditing();
    }
    void SetTopLeft(Integer col, Integer row) override {
        Moves.push_back({row, ScrollMode(), CurrentDisplayRow()});
        if (Fail) throw std::runtime_error("view move refused");
        TLogDBGrid::SetTopLeft(col, row);
    }
};

// A cursor table ordered by ID whose bookmarks carry a record's key, as an
// engine's do on a keyed order: a posted edit of the key gives the record a
// new bookmark; the old one names no record any more but still sorts by
// the key it carries.
class TKeyedCursorTable : public TCursorTable {
public:
    using TCursorTable::TCursorTable;
    bool BookmarkValid(const TBookmark& bookmark) override {
        return Live(bookmark) && TCursorTable::BookmarkValid(Inner(bookmark));
    }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
        if (Live(a) && Live(b)) return TCursorTable::CompareBookmarks(Inner(a), Inner(b));
        if (a == b) return 0;
        auto ka = keys_.find(a), kb = keys_.find(b);
        if (ka == keys_.end() || kb == keys_.end()) return TCursorTable::CompareBookmarks(a, b);
        return ka->second < kb->second ? -1 : ka->second > kb->second ? 1 : a < b ? -1 : 1;
    }

protected:
    void GetBookmarkData(TRecordBuffer buffer, TBookmark& data) override {
        TCursorTable::GetBookmarkData(buffer, data);
        data += char('a' + keyEdits_[data] % 26);
        if (buffer == ActiveBuffer() && State() == dsBrowse) keys_[data] = FieldByName("ID")->AsInteger();
    }
    void InternalGotoBookmark(const TBookmark& bookmark) override {
        if (!Live(bookmark)) throw std::runtime_error("no record has this bookmark");
        TCursorTable::InternalGotoBookmark(Inner(bookmark));
    }
    void InternalPost() override {
        TBookmark edited;
        if (State() == dsEdit) TCursorTable::GetBookmarkData(ActiveBuffer(), edited);
        bool keyEdited = State() == dsEdit && FieldByName("ID")->AsVariant() != FieldByName("ID")->OldValue();
        TCursorTable::InternalPost();
        if (keyEdited) ++keyEdits_[edited];
    }

private:
    static TBookmark Inner(const TBookmark& b) { return b.empty() ? b : b.substr(0, b.size() - 1); }
    bool Live(const TBookmark& b) { return !b.empty() && b.back() == char('a' + keyEdits_[Inner(b)] % 26); }
    std::map<TBookmark, int> keyEdits_;
    // The key each bookmark handed out carries.
    std::map<TBookmark, Integer> keys_;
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
    std::string Rows() { return WindowRowNames(*grid, *window, 1, window->GetRowCount()); }
    // The Names shown from the top row down, as many as fit.
    std::string Shown() {
        Integer top = grid->DataRowOfDisplay(grid->TopLeftCell().Row);
        return WindowRowNames(*grid, *window, top, std::min(window->GetRowCount(), top + grid->GetVisibleRowCount() - 1));
    }
    void PostNew(int id, const std::string& name) {
        cursorTable->FieldByName("ID")->SetAsInteger(id);
        cursorTable->FieldByName("Name")->SetAsString(name);
        cursorTable->Post();
    }
    // Fifty records R1..R50 with IDs 10..500, in ID order, the first
    // current.
    TKeyedCursorTable* OpenKeyed(TgrGridMode mode) {
        auto* keyed = new TKeyedCursorTable(form);
        keyed->FieldDefs().Add("ID", ftInteger);
        keyed->FieldDefs().Add("Name", ftString, 20);
        keyed->IndexDefs().Add("ByID", "ID", 0);
        keyed->Open();
        keyed->SetIndexFieldNames("ID");
        for (int i = 1; i <= 50; ++i) keyed->AppendRecord({Variant(10 * i), Variant("R" + std::to_string(i))});
        keyed->First();
        cursorTable = keyed;
        source->SetDataSet(keyed);
        grid->SetGridMode(mode);
        Bind();
        window = dynamic_cast<TgrScrollDataset*>(grid->RecordWindow());
        EXPECT_NE(window, nullptr);
        return keyed;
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
        int from;            // records moved from the first before appending
        Integer height = 0;  // 0: whole rows fit; else a part row shows
    };
    for (Case c : {Case{gmEdit, 0}, Case{gmEdit, 8}, Case{gmEdit, 40}, Case{gmEdit, 8, kPartRowHeight},
                   Case{gmEdit, 40, kPartRowHeight}, Case{gmEditInsert, 0}, Case{gmEditInsert, 8},
                   Case{gmEditInsert, 40}, Case{gmEditInsert, 8, kPartRowHeight}}) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " from " + std::to_string(c.from) + " height " +
                     std::to_string(c.height));
        TearDown();
        SetUp();
        if (c.height) grid->SetBounds(0, 0, 400, c.height);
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
            ASSERT_FALSE(watch->Moves.empty());
            EXPECT_EQ(watch->Moves.front().Mode, smKeepCell);
            EXPECT_EQ(watch->Moves.front().CurrentRow, insertRowAt);
        }
        // The view shows the end of the rows, the placeholder whole.
        EXPECT_EQ(grid->TopLeftCell().Row, maxTop);
        EXPECT_LT(grid->DisplayRowOfData(last), grid->TopLeftCell().Row + grid->GetVisibleRowCount());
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
    // The cancelled row left the window's end: the view moves down with the
    // rows and shows what it showed before the insert.
    EXPECT_EQ(Shown(), "R44,R45,R46,R47,R48,R49,R50,New");
}

// A posted edit that moves the record away from the rows read makes the
// window read the rows anew from it: the view's top row follows the
// record. The window holds the records of whole rows only, so the row in
// part below them holds none and the view never scrolls past the window's
// first row.
TEST_F(DBGridCursorEdit, AnEditedRecordTheWindowIsReadAroundIsShownAtTheTop) {
    grid->SetBounds(0, 0, 400, kPartRowHeight);
    TKeyedCursorTable* keyed = nullptr;
    ASSERT_NO_FATAL_FAILURE(keyed = OpenKeyed(gmEdit));
    ASSERT_EQ(grid->GetMaxTopRow(), 1);
    ASSERT_EQ(grid->TopLeftCell().Row, 1);
    // The tenth record made current scrolls the window by a record.
    keyed->MoveBy(9);
    ASSERT_EQ(grid->TopLeftCell().Row, 1);
    std::string before = keyed->GetBookmark();
    // What the view shows once the grid has taken the edit's end.
    std::string rows, shown;
    Integer top = 0, at = 0;
    watch->AfterEditing = [&] {
        rows = Rows();
        shown = Shown();
        top = grid->TopLeftCell().Row;
        at = window->GetBookmarkRow(keyed->GetBookmark());
    };
    keyed->Edit();
    keyed->FieldByName("ID")->SetAsInteger(305);
    keyed->Post();
    watch->AfterEditing = nullptr;
    ASSERT_NE(keyed->GetBookmark(), before);
    // The record now follows R30; the window was read from it on, and the
    // top row is its row: it does not hide above the view.
    EXPECT_EQ(rows.substr(0, 12), "R10,R31,R32,");
    ASSERT_EQ(at, 1);
    EXPECT_EQ(top, grid->DisplayRowOfData(at));
    EXPECT_EQ(shown.substr(0, 8), "R10,R31,");
    // And so it stays, the record current.
    EXPECT_EQ(Shown().substr(0, 8), "R10,R31,");
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(keyed->GetBookmark()));

    // An edit that leaves the record's key keeps the view.
    keyed->Edit();
    keyed->FieldByName("Name")->SetAsString("Tenth");
    keyed->Post();
    EXPECT_EQ(Shown().substr(0, 10), "Tenth,R31,");
}

// An inserted record whose key, typed into the grid, sorts far from where
// it was inserted makes the window read the rows anew around it once it is
// posted: the view's top row follows the record, which stays current. The
// dataset reads the record back only after the edit's end reached the
// grid, so the view follows it then.
TEST_F(DBGridCursorEdit, APostedInsertTheWindowIsReadAroundIsShownAtTheTop) {
    grid->SetBounds(0, 0, 400, kPartRowHeight);
    TKeyedCursorTable* keyed = nullptr;
    ASSERT_NO_FATAL_FAILURE(keyed = OpenKeyed(gmEdit));
    keyed->MoveBy(9);
    keyed->Insert();
    ASSERT_TRUE(window->Inserting());
    keyed->FieldByName("Name")->SetAsString("New");
    Integer idCol = grid->DisplayColOfData(1);
    grid->MoveCurrentCell(idCol, grid->CurrentDisplayRow(), false, true);
    grid->ChangeCurrentCell(idCol, grid->CurrentDisplayRow());
    ASSERT_TRUE(grid->EditCurrentCell("255"));
    // The view scrolled meanwhile: the window's first row is out of view.
    grid->SetTopLeft(grid->TopLeftCell().Col, grid->TopLeftCell().Row + 1);
    ASSERT_TRUE(grid->PostEdit());
    ASSERT_EQ(keyed->State(), dsBrowse);
    ASSERT_EQ(keyed->FieldByName("Name")->AsString(), "New");
    // The record sorts after R25: the window was read from it on and the
    // view's top row is its row, the record current.
    EXPECT_EQ(Rows().substr(0, 12), "New,R26,R27,");
    Integer at = window->GetBookmarkRow(keyed->GetBookmark());
    ASSERT_EQ(at, 1);
    EXPECT_EQ(grid->TopLeftCell().Row, grid->DisplayRowOfData(at));
    EXPECT_EQ(Shown().substr(0, 8), "New,R26,");
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(keyed->GetBookmark()));
    EXPECT_EQ(grid->CurrentDataRow(), at);

    // A record posted with the first key is read at the window's first
    // row, shown at the top of the view.
    keyed->Insert();
    keyed->FieldByName("Name")->SetAsString("Newer");
    grid->MoveCurrentCell(idCol, grid->CurrentDisplayRow(), false, true);
    grid->ChangeCurrentCell(idCol, grid->CurrentDisplayRow());
    ASSERT_TRUE(grid->EditCurrentCell("5"));
    ASSERT_TRUE(grid->PostEdit());
    EXPECT_EQ(Shown().substr(0, 10), "Newer,R1,R");
    EXPECT_EQ(grid->TopLeftCell().Row, grid->DisplayRowOfData(1));
}

}  // namespace
