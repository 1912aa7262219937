/*
 * Tests the current cell of a grid bound to a twelve-record table. Reading its value follows the
 * dataset's current record. Setting a value writes into that record even when its column is
 * scrolled off screen, and it fails once the dataset is closed. The insert row appends a record
 * only in gmEditInsert over the engine-cursor window. The fixture fills and binds before each
 * test, and MakeCurrent moves the current cell before committing the change.
 */
#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/tests/CursorTestTable.h"
#include "platform/data/DataSet.h"

namespace {

class DBCurrentCell : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        Fill(12);
        Bind();
    }
    // Asserts the cell is selectable first, so a bad coordinate fails here and not in a later
    // check.
    void MakeCurrent(Integer displayCol, Integer displayRow) {
        ASSERT_TRUE(grid->CanSelectCell(displayCol, displayRow));
        grid->MoveCurrentCell(displayCol, displayRow, false, true);
        grid->ChangeCurrentCell(displayCol, displayRow);
    }
    // Reads another record's Score, then returns to the saved bookmark so the current record stays
    // where the test put it.
    std::string ScoreOf(int id) {
        std::string back = table->GetBookmark();
        table->Locate("ID", Variant(id), {});
        std::string score = table->FieldByName("Score")->AsString();
        table->GotoBookmark(back);
        return score;
    }
};

TEST_F(DBCurrentCell, ValueIsTheCurrentRecordsField) {
    MakeCurrent(2, 1);
    EXPECT_EQ(grid->CurrentCell()->GetValue().AsString(), "N1");
    // The dataset moves: the current cell follows its record.
    table->MoveBy(7);
    EXPECT_EQ(grid->CurrentCell()->GetValue().AsString(), "N8");
}

TEST_F(DBCurrentCell, ValueSetOffScreenGoesIntoTheRecord) {
    // Only the ID column fits; the Score column is scrolled off screen.
    grid->SetBounds(0, 0, 90, HeightForRows(5));
    // From the first record, a move of 3 makes record 4 current, so the edit lands on it and
    // record 5 keeps 95.
    table->MoveBy(3);
    MakeCurrent(3, grid->RecordWindow()->GetCurrentRecordRow());
    grid->SetLeftCol(1);
    ASSERT_FALSE(grid->IsCurrentCellShown());
    std::vector<std::string> edits;
    Variant fourth(BookmarkOf(4));
    grid->OnCellEdit = [&](TObject*, Integer col, const Variant& row, bool byUser) {
        edits.push_back(std::to_string(col) + (row == fourth ? " fourth" : " other") + (byUser ? " user" : ""));
    };
    ASSERT_TRUE(grid->CurrentCell()->SetValue(Variant(std::string("7")), false, false));
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(table->FieldByName("Score")->AsInteger(), 7);
    // A programmatic set reports one edit without the user flag: column 3, on the fourth record's
    // bookmark.
    EXPECT_EQ(edits, std::vector<std::string>{"3 fourth"});
    ASSERT_TRUE(grid->PostEdit());
    EXPECT_EQ(ScoreOf(4), "7");
    EXPECT_EQ(ScoreOf(5), "95");
}

TEST_F(DBCurrentCell, RefusesWithoutAnOpenDataset) {
    MakeCurrent(2, 1);
    table->Close();
    EXPECT_FALSE(grid->CurrentCell()->SetValue(Variant(std::string("x")), false, false));
    EXPECT_TRUE(grid->CurrentCell()->GetValue().IsEmpty());
}

// The insert row is the engine-cursor window's: over the standard window a
// bound grid does not take gmEditInsert.
TEST_F(DBCurrentCell, InsertRowAppendsOneRecordInEditInsertMode) {
    // Over the standard window, gmEditInsert is refused and the mode falls back to gmEdit.
    grid->SetGridMode(gmEditInsert);
    EXPECT_EQ(grid->GridMode(), gmEdit);

    TCursorTable* cursorTable = MakeNumberedCursorTable(form, 11);
    grid->SetDataSource(nullptr);
    grid->SetDatasetType(dstBDE);
    source->SetDataSet(cursorTable);
    Bind();
    ASSERT_EQ(grid->DatasetType(), dstBDE);
    MakeCurrent(1, 1);
    // Outside gmEditInsert nothing is appended.
    grid->CurrentCell()->MoveToInsertRow(2);
    EXPECT_EQ(cursorTable->State(), dsBrowse);

    grid->SetGridMode(gmEditInsert);
    ASSERT_EQ(grid->GridMode(), gmEditInsert);
    // Row 0 raises and leaves the dataset browsing.
    EXPECT_THROW(grid->CurrentCell()->MoveToInsertRow(0), EInvalidGridOperation);
    EXPECT_EQ(cursorTable->State(), dsBrowse);
    grid->CurrentCell()->MoveToInsertRow(2);
    EXPECT_EQ(cursorTable->State(), dsInsert);
    EXPECT_TRUE(cursorTable->Eof());
    EXPECT_EQ(grid->CurrentDataCol(), 2);
    // The appended record has no bookmark yet, so the current data row is an empty string.
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(std::string()));
    // Already on the new record: no second one.
    grid->CurrentCell()->MoveToInsertRow(1);
    EXPECT_EQ(grid->CurrentDataCol(), 2);
    cursorTable->FieldByName("ID")->SetAsInteger(12);
    cursorTable->Post();
    EXPECT_EQ(cursorTable->RecordCount(), 12);
}

}  // namespace
