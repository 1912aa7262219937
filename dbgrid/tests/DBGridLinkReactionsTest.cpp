// The grid's reactions to what its dataset does outside it, and the grid
// class's row operations turned into records: edits posted or cancelled by
// the program, a record changed or deleted by the program, the scroll bar's thumb
// while a new record has no number, row counts and row moves by number,
// a column the user sized, typing into a grid whose data is not open.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QEvent>
#include <QWidget>
#include <functional>

#include "dbgrid/DBGridCols.h"
#include "grid/GridControl.h"
#include "grid/GridEditBox.h"
#include "platform/data/DataSet.h"

namespace {

class DBGridLinkReactions : public DBGridFixture {};

// The program changes the current record: its row shows as being edited
// (the changed mark) until the record is posted or cancelled, by the
// program or the grid. An edit typed into the grid ends the same way when
// the program ends the record's edit: nothing of it stays running.
TEST_F(DBGridLinkReactions, ARowEditEndsWithTheRecordsEditHoweverThatEnds) {
    Fill(5);
    Bind();
    grid->SetGridMode(gmEdit);
    struct Case {
        const char* name;
        bool typed;   // typed into the grid, else set by the program
        bool post;    // the program posts, else cancels
        const char* stored;
    };
    for (Case c : {Case{"program set, posted", false, true, "P"}, Case{"program set, cancelled", false, false, "N2"},
                   Case{"typed, posted", true, true, "T"}, Case{"typed, cancelled", true, false, "N2"}}) {
        SCOPED_TRACE(c.name);
        grid->SetFocus();
        ASSERT_TRUE(grid->MoveToDisplayCell(2, 2));
        if (c.typed) {
            char key = 'T';
            grid->DoKeyPress(key);
            ASSERT_TRUE(grid->IsCellEditing());
        } else {
            table->Edit();
            table->FieldByName("Name")->SetAsString("P");
        }
        EXPECT_TRUE(grid->IsRowEditing());
        EXPECT_TRUE(grid->IsRowModified());
        if (c.post) table->Post();
        else table->Cancel();
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_FALSE(grid->IsRowEditing());
        EXPECT_FALSE(grid->IsRowModified());
        EXPECT_FALSE(grid->IsCellEditing());
        // Leaving the row writes nothing more.
        ASSERT_TRUE(grid->MoveToDisplayCell(2, 3));
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(grid->GetCellValue(2, Variant(BookmarkOf(2))).AsString(), c.stored);
        // Back to the record as it was for the next case.
        table->Locate("ID", Variant(2), {});
        table->Edit();
        table->FieldByName("Name")->SetAsString("N2");
        table->Post();
    }
}

// The program deletes the record under the shown editor: the editor shows
// the record that is current now, so typing on never carries the deleted
// record's text into it.
TEST_F(DBGridLinkReactions, AnEditorOverARecordTheProgramDeletesShowsTheNextRecord) {
    Fill(5);
    Bind();
    grid->SetAlwaysShowEditor(true);
    grid->SetFocus();
    ASSERT_TRUE(grid->MoveToDisplayCell(2, 2));
    grid->SetEditMode(true, true, 0);
    grid->Repaint();
    TgrGridEditBox* editor = grid->EditControl()->EditBox();
    ASSERT_EQ(editor->Text(), "N2");
    table->Delete();
    grid->Repaint();
    ASSERT_EQ(table->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(editor->Text(), "N3");
    EXPECT_EQ(table->State(), dsBrowse);
}

// The program changes the record under the shown editor, or appends one
// that takes the editor's row: the editor is loaded where it stands, never
// hidden and shown again (on a real display every show asks the window
// system where the pointer is). Moved to another row, it follows.
TEST_F(DBGridLinkReactions, AnEditorOverTheSameCellIsLoadedWhereItStands) {
    struct THideCounter : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++hides;
            return false;
        }
    };
    const auto setName = [&](const std::string& name) {
        table->Edit();
        table->FieldByName("Name")->SetAsString(name);
        table->Post();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string shown;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"the current record posted with a new value", [&] { setName("Changed"); }, "Changed", true},
        {"the current record posted unchanged", [&] { setName("N8"); }, "N8", true},
        {"the current record deleted", [&] { table->Delete(); }, "N7", false},
        {"another row made current", [&] { table->Prior(); }, "N7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Fill(8);
        Bind();
        grid->SetAlwaysShowEditor(true);
        grid->SetFocus();
        // The last record is current, on the bottom row.
        table->Last();
        ASSERT_TRUE(grid->MoveToDisplayCell(2, grid->CurrentDisplayRow()));
        grid->SetEditMode(true, true, 0);
        grid->Repaint();
        TgrEditGridControl* control = grid->EditControl();
        ASSERT_TRUE(control && control->GetVisible());
        ASSERT_EQ(control->EditBox()->Text(), "N8");
        QWidget* widget = control->Window()->Widget();
        const QRect placed = widget->geometry();
        THideCounter hidden;
        widget->installEventFilter(&hidden);
        c.change();
        grid->Repaint();
        widget->removeEventFilter(&hidden);
        EXPECT_TRUE(control->GetVisible());
        EXPECT_EQ(control->EditBox()->Text(), c.shown);
        EXPECT_EQ(table->State(), dsBrowse);
        if (c.inPlace) {
            EXPECT_EQ(hidden.hides, 0);
            EXPECT_EQ(widget->geometry(), placed);
        } else {
            EXPECT_NE(widget->geometry().top(), placed.top());
        }
        TearDown();
    }
}

// A record being inserted has no record number: the thumb stays where it
// was instead of jumping to the top.
TEST_F(DBGridLinkReactions, TheThumbStaysWhileTheNewRecordHasNoNumber) {
    Fill(100);
    Bind();
    auto thumb = [&] { return grid->GetScrollPos(TCustomControl::sbVertical); };
    grid->WMVScroll(scThumbPosition, 50);
    ASSERT_EQ(thumb(), 50);
    table->Insert();
    EXPECT_EQ(thumb(), 50);
    table->Cancel();
    EXPECT_EQ(thumb(), 50);
    table->Last();
    Integer atEnd = thumb();
    table->Append();
    EXPECT_EQ(thumb(), atEnd);
    table->Cancel();
}

// The rows of a bound grid are a window over records: binding, resizing and
// moving through the records report no row count; the unbound grid still
// reports its own rows.
TEST_F(DBGridLinkReactions, OnlyAnUnboundGridReportsItsRowCount) {
    std::vector<std::pair<Integer, Integer>> reported;
    grid->OnRowCountChanged = [&](TObject*, Integer from, Integer to) { reported.emplace_back(from, to); };
    Fill(10);
    Bind();
    grid->SetBounds(0, 0, 400, HeightForRows(8));
    table->Last();
    table->Delete();
    EXPECT_TRUE(reported.empty());
    grid->SetDataSource(nullptr);
    reported.clear();
    grid->SetRows(grid->Rows() + 2);
    EXPECT_EQ(reported.size(), 1u);
}

// A move by row number (as the grid class makes after rows change) never
// puts the current row on another record than the current one.
TEST_F(DBGridLinkReactions, AMoveByRowNumberLeavesTheCurrentRowOnTheCurrentRecord) {
    Fill(30);
    Bind();
    table->MoveBy(3);
    Integer row = grid->CurrentDisplayRow();
    grid->MoveToRow(2, true, false, false);
    EXPECT_EQ(grid->CurrentDisplayRow(), row);
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(BookmarkOf(4)));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
}

// A column widened by dragging its border keeps that width when the
// columns take their fields' widths again (a new font); the others follow
// their fields.
TEST_F(DBGridLinkReactions, AColumnTheUserSizedKeepsItsWidthWhenTheFontChanges) {
    Fill(5);
    Bind();
    auto* dragged = dynamic_cast<TgrDBCol*>(grid->Col(2));
    auto* other = dynamic_cast<TgrDBCol*>(grid->Col(3));
    ASSERT_TRUE(dragged && other);
    TRect heading = grid->CellPixels(2, 0);
    int x = int(heading.Right) - 1, y = int(heading.Top + 3);
    grid->MouseMove(TShiftState(), x, y);
    grid->MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    grid->MouseMove(TShiftState{ssLeft}, x + 40, y);
    grid->MouseUp(mbLeft, TShiftState(), x + 40, y);
    Integer widened = dragged->Width(), otherBefore = other->Width();
    ASSERT_GT(widened, otherBefore);
    EXPECT_TRUE(dragged->AssignedValues() & TgrDBCol::avWidth);
    EXPECT_FALSE(other->AssignedValues() & TgrDBCol::avWidth);
    grid->Font()->SetSize(grid->Font()->Size() + 4);
    EXPECT_EQ(dragged->Width(), widened);
    EXPECT_NE(other->Width(), otherBefore);
}

// Bound to a dataset that is not open, the grid's one empty row takes no
// typing: no edit starts and no edit event fires.
TEST_F(DBGridLinkReactions, TypingIntoAGridWithoutOpenDataStartsNoEdit) {
    table->Close();
    Bind();
    int events = 0;
    grid->OnStartCellEdit = [&](TObject*, Integer, const Variant&, bool&) { ++events; };
    grid->OnStartRowEdit = [&](TObject*, const Variant&, bool&) { ++events; };
    grid->SetFocus();
    char key = 'x';
    grid->DoKeyPress(key);
    EXPECT_FALSE(grid->IsCellEditing());
    EXPECT_FALSE(grid->IsRowEditing());
    EXPECT_EQ(events, 0);
}

}  // namespace
