// What a change of the data makes the grid paint: a record edited and
// posted in place, or appended after the last one, repaints only the rows
// whose look changed (the rows of an append move as pixels); a change of
// the whole dataset repaints every row. Either way the picture is that of
// a full repaint.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <functional>

#include "platform/data/DataSet.h"

namespace {

using DBGridRecordRepaint = DBGridFixture;

// The middle of a data cell.
std::pair<int, int> Middle(TgrCustomDBGrid* grid, Integer col, Integer row) {
    TRect r = grid->CellPixels(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

bool InvalidCell(TgrCustomDBGrid* grid, Integer col, Integer row) {
    auto [x, y] = Middle(grid, col, row);
    return grid->IsInvalid(x, y);
}

// Paints what waits to be painted: the picture is that of a repaint of
// every row.
bool PaintsAsARepaintOfAll(TgrCustomDBGrid* grid) {
    grid->Update();
    QImage painted = grid->Surface().copy();
    grid->Repaint();
    return painted == grid->Surface();
}

TEST_F(DBGridRecordRepaint, ARecordChangedInPlaceRepaintsItsRowAndADatasetChangeRepaintsAll) {
    Fill(40);
    Bind();
    grid->SetRowBarOn(true);
    const Integer rows = grid->Rows();
    ASSERT_GE(rows, 4);
    auto setFields = [](TDataSet& t, const std::string& name, int score) {
        t.FieldByName("Name")->SetAsString(name);
        t.FieldByName("Score")->SetAsInteger(score);
    };
    struct Case {
        const char* name;
        std::function<void(TDataSet&)> change;
        bool all;  // every row waits to be painted
    };
    const Case cases[] = {
        {"fields set in a batch and posted",
         [&](TDataSet& t) {
             t.Edit();
             t.DisableControls();
             setFields(t, "Batch", 7);
             t.EnableControls();
             t.Post();
         },
         false},
        {"fields set one by one and posted",
         [&](TDataSet& t) {
             t.Edit();
             setFields(t, "Single", 8);
             t.Post();
         },
         false},
        {"an edit cancelled", [&](TDataSet& t) { t.Edit(); setFields(t, "Gone", 9); t.Cancel(); }, true},
        {"refreshed", [](TDataSet& t) { t.Refresh(); }, true},
        {"moved with its controls disabled",
         [](TDataSet& t) {
             t.DisableControls();
             t.Prior();
             t.Next();
             t.EnableControls();
         },
         true},
        {"a record deleted", [](TDataSet& t) { t.Delete(); }, true},
        {"a record inserted", [&](TDataSet& t) { t.Insert(); setFields(t, "New", 1); t.Post(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current record in the middle of the rows.
        table->First();
        table->MoveBy(int(rows / 2));
        const std::string name = table->FieldByName("Name")->AsString();
        grid->Repaint();
        ASSERT_FALSE(grid->HasInvalidRegion());
        const Integer current = grid->CurrentDisplayRow();
        c.change(*table);
        EXPECT_TRUE(InvalidCell(grid, 2, grid->CurrentDisplayRow()));
        EXPECT_EQ(InvalidCell(grid, 2, 1), c.all);
        EXPECT_EQ(InvalidCell(grid, 2, rows), c.all);
        if (!c.all) { EXPECT_EQ(grid->CurrentDisplayRow(), current); }
        EXPECT_TRUE(PaintsAsARepaintOfAll(grid));
        // The record back as it was for the next case.
        if (table->Locate("Name", Variant(name), 0)) {
            table->Edit();
            table->FieldByName("Score")->SetAsInteger(0);
            table->Post();
        }
    }
}

TEST_F(DBGridRecordRepaint, AnAppendAfterTheLastRecordScrollsTheRowsAndPaintsTheNewOne) {
    Fill(40);
    Bind();
    grid->SetRowBarOn(true);
    const Integer rows = grid->Rows();
    ASSERT_GE(rows, 4);
    // From the last record and from one higher up: the row the current
    // record leaves loses its mark wherever it stood.
    for (int fromEnd : {0, 2}) {
        SCOPED_TRACE("records below the current one: " + std::to_string(fromEnd));
        table->Last();
        table->MoveBy(-fromEnd);
        grid->Repaint();
        ASSERT_FALSE(grid->HasInvalidRegion());
        const int id = table->RecordCount() + 1;
        table->Append();
        table->DisableControls();
        table->FieldByName("ID")->SetAsInteger(id);
        table->FieldByName("Name")->SetAsString("N" + std::to_string(id));
        table->EnableControls();
        table->Post();
        // The rows moved up by one record as pixels: the top row waits for
        // nothing; the new record's row does.
        EXPECT_EQ(NameAt(rows), "N" + std::to_string(id));
        EXPECT_EQ(NameAt(1), "N" + std::to_string(id - rows + 1));
        EXPECT_FALSE(InvalidCell(grid, 2, 1));
        EXPECT_TRUE(InvalidCell(grid, 2, rows));
        EXPECT_TRUE(PaintsAsARepaintOfAll(grid));
        EXPECT_GT(DarkInRowBar(grid, rows), 0) << "the new record is current";
        EXPECT_EQ(DarkInRowBar(grid, rows - 1 - fromEnd), 0) << "the record left is not";
    }
}

TEST_F(DBGridRecordRepaint, AnEditMovedByTheTableOrderRepaintsAll) {
    Fill(40);
    table->DefineIndex("byID", "ID", 0);
    table->SetIndexFieldNames("ID");
    Bind();
    const Integer rows = grid->Rows();
    table->First();
    table->MoveBy(1);
    grid->Repaint();
    // The second record goes to the end of the ID order.
    table->Edit();
    table->FieldByName("ID")->SetAsInteger(1000);
    table->Post();
    EXPECT_TRUE(InvalidCell(grid, 2, 1));
    EXPECT_TRUE(InvalidCell(grid, 2, rows));
    EXPECT_TRUE(PaintsAsARepaintOfAll(grid));
    // The rows close up over the record gone to the end.
    EXPECT_EQ(NameAt(2), "N3");
    EXPECT_EQ(NameAt(grid->CurrentDisplayRow()), table->FieldByName("Name")->AsString());
}

}  // namespace
