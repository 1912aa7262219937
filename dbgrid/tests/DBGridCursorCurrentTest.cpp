// The current record and the bar over the engine-cursor window: the bar
// scrolls the window, not the dataset, so the current record may leave the
// rows shown.
#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/DBGridCurrentCell.h"
#include "dbgrid/DBGridCursor.h"
#include "dbgrid/tests/CursorTestTable.h"
#include "grid/GridControlTypes.h"
#include "platform/data/DataSet.h"

namespace {

class DBGridCursorCurrent : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        cursorTable = MakeNumberedCursorTable(form, 50);
        source->SetDataSet(cursorTable);
    }
    void Key(Word16 key, TShiftState shift = TShiftState()) { grid->ProcessKeyDown(key, shift); }
    // A scroll-bar command as the bar sends it, followed by its end.
    void Bar(TgrScrollCode code) {
        grid->WMVScroll(code);
        grid->WMVScroll(scEndScroll);
    }
    std::string NameOf(int id) { return cursorTable->Lookup("ID", Variant(id), "Name").AsString(); }
    bool EditorShown() { return grid->EditControl() && grid->EditControl()->GetVisible(); }
    TCursorTable* cursorTable = nullptr;
};

// Scrolled out of the rows, the current record has no row: no editor
// stands over another record, and typing edits nothing. Back in view, or
// moved to by a key, it has its row and editor again.
TEST_F(DBGridCursorCurrent, ARecordScrolledOutOfTheRowsHasNoRowAndTakesNoTyping) {
    grid->SetAlwaysShowEditor(true);
    Bind();
    ASSERT_EQ(grid->DatasetType(), dstBDE);
    grid->SetFocus();
    ASSERT_TRUE(grid->MoveToDisplayCell(2, 2));
    grid->SetEditMode(true, true, 0);
    ASSERT_EQ(cursorTable->FieldByName("Name")->AsString(), "R2");
    grid->Update();
    ASSERT_TRUE(EditorShown());

    Integer v = grid->GetVisibleRowCount();
    auto scrollAway = [&] {
        for (Integer i = 0; i < v + 2; ++i) Bar(scLineDown);
        ASSERT_EQ(grid->RecordWindow()->GetCurrentRecordRow(), 0) << "R2 is off the rows";
    };
    scrollAway();
    EXPECT_EQ(grid->CurrentDisplayRow(), 0);
    EXPECT_FALSE(EditorShown());
    std::string firstShown = grid->GetCellValue(2, 1).AsString();
    EXPECT_EQ(firstShown, "R" + std::to_string(v + 3));
    char typed = 'X';
    grid->DoKeyPress(typed);
    Key(VK_RETURN);
    EXPECT_EQ(cursorTable->State(), dsBrowse);
    EXPECT_FALSE(grid->IsCellEditPending());
    EXPECT_FALSE(EditorShown());

    // The bar brings the record back: its row is current again.
    Bar(scTop);
    EXPECT_EQ(grid->CurrentDisplayRow(), 2);
    EXPECT_EQ(grid->CurrentDisplayCol(), 2);
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(NameOf(2), "R2");
    EXPECT_EQ(NameOf(Integer(v) + 3), firstShown);

    // A click on a row makes its record current.
    scrollAway();
    std::string clicked = grid->GetCellValue(2, 3).AsString();
    TRect r = grid->CellPixels(2, 3);
    grid->MouseDown(mbLeft, TShiftState(), r.Left + 2, r.Top + 2);
    grid->MouseUp(mbLeft, TShiftState(), r.Left + 2, r.Top + 2);
    EXPECT_EQ(cursorTable->FieldByName("Name")->AsString(), clicked);
    ASSERT_GE(grid->RecordWindow()->GetCurrentRecordRow(), 1);
    EXPECT_EQ(grid->CurrentDisplayRow(), grid->GetDisplayRow(grid->RecordWindow()->GetCurrentRecordRow()));

    // The last page by the bar, then Down: the record after the current
    // one is shown and current.
    Bar(scBottom);
    EXPECT_EQ(grid->CurrentDisplayRow(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(cursorTable->FieldByName("Name")->AsString(), "R" + std::to_string(v + 6));
    Integer row = grid->RecordWindow()->GetCurrentRecordRow();
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid->CurrentDisplayRow(), grid->GetDisplayRow(row));
    EXPECT_TRUE(EditorShown());
}

// Keys from a record off the rows: the record moves as asked and has its
// row again; the moves within a row or by a page need a row and do nothing.
TEST_F(DBGridCursorCurrent, KeysFromARecordOffTheRows) {
    Bind();
    struct Case {
        const char* name;
        Word16 key;
        TShiftState shift;
        int id;
        Integer col;
    } cases[] = {
        {"Ctrl+Home", VK_HOME, {ssCtrl}, 1, 1},
        {"Ctrl+End", VK_END, {ssCtrl}, 50, 2},
        {"Ctrl+Up", VK_UP, {ssCtrl}, 1, 1},
        {"Ctrl+Down", VK_DOWN, {ssCtrl}, 50, 1},
        {"Up", VK_UP, {}, 19, 1},
        {"Down", VK_DOWN, {}, 21, 1},
        {"Page Down", VK_NEXT, {}, 20, 1},
        {"Tab", VK_TAB, {}, 20, 1},
    };
    for (const Case& c : cases) {
        cursorTable->Locate("ID", Variant(20), {});
        ASSERT_TRUE(grid->MoveToDisplayCell(1, grid->CurrentDisplayRow())) << c.name;
        for (Integer i = 0; i < 12; ++i) Bar(scLineDown);
        ASSERT_EQ(grid->RecordWindow()->GetCurrentRecordRow(), 0) << c.name;
        Key(c.key, c.shift);
        EXPECT_EQ(cursorTable->FieldByName("ID")->AsInteger(), c.id) << c.name;
        Integer row = grid->RecordWindow()->GetCurrentRecordRow();
        EXPECT_EQ(grid->CurrentDisplayRow(), row >= 1 ? grid->GetDisplayRow(row) : 0) << c.name;
        if (c.id != 20) {
            EXPECT_GE(row, 1) << c.name;
            EXPECT_EQ(grid->CurrentDisplayCol(), c.col) << c.name;
        }
    }
}

// The current cell measures its record's text, also while the bar has
// scrolled that record out of the rows.
TEST_F(DBGridCursorCurrent, TheCurrentCellMeasuresItsRecordsTextOffTheRows) {
    Bind();
    cursorTable->Locate("ID", Variant(2), {});
    cursorTable->Edit();
    cursorTable->FieldByName("Name")->SetAsString("a long name that wraps over lines");
    cursorTable->Post();
    grid->Col(2)->SetWidth(60);
    grid->Col(2)->SetWordWrap(wwOn);
    ASSERT_TRUE(grid->MoveToDisplayCell(2, 2));
    TgrCurrentCell* cell = grid->GetCurrentCellObject();
    Variant record = grid->GetCurrentDataRow();
    Integer lines = cell->GetTextLineCount(), height = cell->GetTextHeight();
    EXPECT_GT(lines, 1);
    EXPECT_EQ(lines, grid->GetRecordCellTextLines(2, record));
    EXPECT_EQ(height, grid->GetRecordCellTextHeight(2, record));
    for (Integer i = 0; i < grid->GetVisibleRowCount() + 2; ++i) Bar(scLineDown);
    ASSERT_EQ(grid->RecordWindow()->GetCurrentRecordRow(), 0);
    EXPECT_EQ(cell->GetTextLineCount(), lines);
    EXPECT_EQ(cell->GetTextHeight(), height);
}

// The bar's bottom shows the last page whole: with gmEditInsert the insert
// row below the last record too.
TEST_F(DBGridCursorCurrent, TheBarsBottomShowsTheLastRecordAndTheInsertRow) {
    for (TgrGridMode mode : {gmEdit, gmEditInsert}) {
        grid->SetDataSource(nullptr);
        grid->SetGridMode(mode);
        Bind();
        ASSERT_EQ(grid->DatasetType(), dstBDE);
        Integer extra = mode == gmEditInsert ? 1 : 0;
        ASSERT_EQ(grid->RowTotal(), grid->Rows() + 1 + extra) << int(mode);
        grid->WMVScroll(scBottom);
        EXPECT_EQ(grid->GetCellValue(2, grid->Rows()).AsString(), "R50") << int(mode);
        Integer bottom = grid->TopLeftCell().Row + grid->GetVisibleRowCount() - 1;
        EXPECT_EQ(bottom, grid->Rows() + extra) << int(mode);
        EXPECT_EQ(grid->TopLeftCell().Row, grid->GetMaxTopRow()) << int(mode);
        // Pressed again, the bottom changes nothing.
        grid->WMVScroll(scBottom);
        EXPECT_EQ(grid->TopLeftCell().Row + grid->GetVisibleRowCount() - 1, bottom) << int(mode);
    }
}

}  // namespace
