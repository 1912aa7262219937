// The current record and the bar over the engine-cursor window: the bar
// scrolls the window, not the dataset, so the current record may leave the
// rows shown.
#include "dbgrid/tests/DBGridTestSupport.h"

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
    void Key(Word16 key) { grid->ProcessKeyDown(key, TShiftState()); }
    std::string NameOf(int id) {
        std::string back = cursorTable->GetBookmark();
        cursorTable->Locate("ID", Variant(id), {});
        std::string name = cursorTable->FieldByName("Name")->AsString();
        cursorTable->GotoBookmark(back);
        return name;
    }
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
    for (Integer i = 0; i < v + 2; ++i) grid->WMVScroll(scLineDown);
    ASSERT_EQ(grid->RecordWindow()->GetCurrentRecordRow(), 0) << "R2 is off the rows";
    EXPECT_EQ(grid->CurrentDisplayRow(), 0);
    EXPECT_FALSE(EditorShown());
    char typed = 'X';
    grid->DoKeyPress(typed);
    Key(VK_RETURN);
    EXPECT_EQ(cursorTable->State(), dsBrowse);
    EXPECT_EQ(NameOf(2), "R2");
    EXPECT_EQ(NameOf(Integer(v) + 4), "R" + std::to_string(v + 4)) << "the record in the first row";

    // The bar brings the record back: its row is current again.
    grid->WMVScroll(scTop);
    EXPECT_EQ(grid->CurrentDisplayRow(), 2);
    EXPECT_EQ(grid->CurrentDisplayCol(), 2);
    EXPECT_TRUE(EditorShown());

    // The last page by the bar, then Down: the record after the current
    // one is shown and current.
    grid->WMVScroll(scBottom);
    EXPECT_EQ(grid->CurrentDisplayRow(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(cursorTable->FieldByName("Name")->AsString(), "R3");
    Integer row = grid->RecordWindow()->GetCurrentRecordRow();
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid->CurrentDisplayRow(), grid->GetDisplayRow(row));
    EXPECT_TRUE(EditorShown());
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
