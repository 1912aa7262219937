/*
 * Tests that a data-bound grid raises its edit, click, button, spin, date-time and mask events at
 * the right moments, and that each event names the row it concerns: a bookmark for a bound record,
 * or a row number for an unbound grid or the heading. Each test binds the fixture's dataset, makes
 * a cell current with MakeCurrent, drives key presses or mouse calls, and compares a transcript of
 * handler calls with an expected list. EditEventLog turns edit events into strings so that their
 * order and repeats can be checked. Handlers get cancel or accept flags by reference, and the
 * tests check both the value the flag starts with and what setting it does.
 */
#include "dbgrid/tests/DBGridTestSupport.h"
#include "grid/tests/GridDateTimeSupport.h"

#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"

namespace {

// Records every edit event of a grid; a record is named "record" when it is
// the expected bookmark, rows of an unbound grid by their number.
struct EditEventLog {
    // Transcript in firing order; a trailing " !" marks a handler that was called with cancel
    // already true.
    std::vector<std::string> Events;
    // Bookmark that Name maps to "record"; it stays unset for an unbound grid, whose rows arrive
    // as integers.
    Variant Record;
    // A string variant is a bookmark: it gives "record" if it equals Record and "other" otherwise.
    // Any other variant gives "row" plus its integer, so row 2 gives "row2".
    std::string Name(const Variant& row) const {
        if (row.IsString()) return row == Record ? "record" : "other";
        return "row" + std::to_string(row.AsInteger());
    }
    // Overwrites seven handlers of the grid, dropping any set before. The lambdas capture this, so
    // the log must outlive the grid's use of them.
    void Attach(TgrCustomDBGrid* grid) {
        grid->OnStartCellEdit = [this](TObject*, Integer col, const Variant& row, bool& cancel) {
            Events.push_back("start-cell " + std::to_string(col) + " " + Name(row) + (cancel ? " !" : ""));
        };
        grid->OnStartRowEdit = [this](TObject*, const Variant& row, bool& cancel) {
            Events.push_back("start-row " + Name(row) + (cancel ? " !" : ""));
        };
        grid->OnCellEdit = [this](TObject*, Integer col, const Variant& row, bool) {
            Events.push_back("edit " + std::to_string(col) + " " + Name(row));
        };
        grid->OnEndCellEdit = [this](TObject*, Integer col, const Variant& row, bool& cancel) {
            Events.push_back("end-cell " + std::to_string(col) + " " + Name(row) + (cancel ? " !" : ""));
        };
        grid->OnEndRowEdit = [this](TObject*, const Variant& row, bool& cancel) {
            Events.push_back("end-row " + Name(row) + (cancel ? " !" : ""));
        };
        grid->OnUndoCellEdit = [this](TObject*, Integer col, const Variant& row, bool, bool&) {
            Events.push_back("undo-cell " + std::to_string(col) + " " + Name(row));
        };
        grid->OnUndoRowEdit = [this](TObject*, const Variant& row, bool, bool&) {
            Events.push_back("undo-row " + Name(row));
        };
    }
    // Only the kinds of event, for counting repeats.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> k;
        // Keeps the text up to the first space, so "end-cell 2 record" gives "end-cell"; an event
        // with no space stays whole.
        for (const std::string& e : Events) k.push_back(e.substr(0, e.find(' ')));
        return k;
    }
};

class DBGridEvents : public DBGridFixture {
protected:
    // Runs before every test in this suite, so each test starts from the rows Fill(3) creates.
    void SetUp() override {
        DBGridFixture::SetUp();
        Fill(3);
    }
    // Asserts the cell can be selected before moving, so a test fails here rather than later on a
    // wrong cell; the arguments are display coordinates.
    void MakeCurrent(Integer displayCol, Integer displayRow) {
        ASSERT_TRUE(grid->CanSelectCell(displayCol, displayRow));
        grid->MoveCurrentCell(displayCol, displayRow, false, true);
        grid->ChangeCurrentCell(displayCol, displayRow);
    }
    // Sends one key per character; each goes through a local copy, so a key handler that rewrites
    // or zeroes it never touches the input text.
    void Type(const std::string& text) {
        for (char c : text) {
            char key = c;
            grid->DoKeyPress(key);
        }
    }
};

// Typing "Zed" at display cell (2,1) first starts the cell edit, then the row edit, and puts the
// dataset into edit state. The Down key then ends both edits once each and posts the name to the
// first record.
TEST_F(DBGridEvents, TypingIntoABoundCellFiresEachEditEventOnceWithTheRecord) {
    Bind();
    MakeCurrent(2, 1);
    EditEventLog log;
    // Set before Attach, so the very first event already resolves to "record".
    log.Record = Variant(BookmarkOf(1));
    log.Attach(grid);
    Type("Zed");
    ASSERT_FALSE(log.Events.empty());
    EXPECT_EQ(log.Events[0], "start-cell 2 record");
    EXPECT_EQ(log.Events[1], "start-row record");
    EXPECT_EQ(table->State(), dsEdit);
    // Leaving the row ends the cell and the row edit once each.
    Word16 down = VK_DOWN;
    grid->ProcessKeyDown(down, TShiftState());
    std::vector<std::string> kinds = log.Kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "start-cell"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "start-row"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end-cell"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end-row"), 1);
    // The edit event may fire once per keystroke, so only a lower bound is checked.
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), "edit"), 1);
    EXPECT_EQ(log.Events.back(), "end-row record");
    EXPECT_EQ(table->State(), dsBrowse);
    // Down moved the dataset to the next record, ID 2, so Prior returns to the edited record to
    // read the posted name.
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
    table->Prior();
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "Zed");
}

// The key handler turns "7" into 0, which starts no edit and leaves the dataset browsing, and
// turns "c" into "C", which starts the edit and is the value posted.
TEST_F(DBGridEvents, KeyPressHandlerDropsOrReplacesTypedKeysBeforeTheRecordIsEdited) {
    Bind();
    MakeCurrent(2, 1);
    // As the wizard's answer grids do: only letters, made upper case.
    grid->OnKeyPress = [](TObject*, char& key) { key = std::isalpha(static_cast<unsigned char>(key)) ? char(std::toupper(key)) : 0; };
    bool started = false;
    grid->OnStartCellEdit = [&](TObject*, Integer, const Variant&, bool&) { started = true; };
    Type("7");
    EXPECT_FALSE(started);
    EXPECT_EQ(table->State(), dsBrowse);
    Type("c");
    EXPECT_TRUE(started);
    ASSERT_TRUE(grid->PostEdit());
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "C");
}

// While OnEndCellEdit cancels, leaving the edited cell is refused: the dataset stays on the first
// record and its field still reads N1, not "Kim". Once the handler allows it, moving succeeds and
// the dataset reads the next row's name, N2.
TEST_F(DBGridEvents, EndCellEditCancelKeepsTheValueOutOfTheField) {
    Bind();
    MakeCurrent(2, 1);
    bool refuse = true;
    grid->OnEndCellEdit = [&](TObject*, Integer, const Variant&, bool& cancel) {
        // Cancel starts False.
        EXPECT_FALSE(cancel);
        cancel = refuse;
    };
    ASSERT_TRUE(grid->EditCurrentCell("Kim"));
    EXPECT_FALSE(grid->CanSelectCell(2, 2));
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "N1");
    refuse = false;
    EXPECT_TRUE(grid->CanSelectCell(2, 2));
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "N2");
}

// An unbound grid with 2 columns and 3 rows that keeps its own data: the events name rows by
// number, so display row 2 appears as "row2".
TEST_F(DBGridEvents, UnboundGridNamesRowsByNumber) {
    grid->SetCols(2);
    grid->SetRows(3);
    grid->SetStoreData(true);
    MakeCurrent(1, 2);
    EditEventLog log;
    log.Attach(grid);
    Type("q");
    ASSERT_GE(log.Events.size(), 3u);
    EXPECT_EQ(log.Events[0], "start-cell 1 row2");
    EXPECT_EQ(log.Events[1], "start-row row2");
    EXPECT_EQ(log.Events[2], "edit 1 row2");
    Word16 esc = VK_ESCAPE;
    grid->ProcessKeyDown(esc, TShiftState());
    // Only the "undo" prefix is compared, so either an undo-cell or an undo-row event as the last
    // one passes.
    EXPECT_EQ(log.Events.back().substr(0, 4), "undo");
}

// Tests that click events name the record under the press and the one under the release, give the
// cell positions as integers, and fire nothing once the dataset is closed.
TEST_F(DBGridEvents, ClicksNameTheRecordsUnderTheMouseAndWhereTheyLanded) {
    Bind();
    std::vector<std::string> clicks;
    auto name = [&](const Variant& row) {
        // Bookmarks of records 2 and 3 become id2 and id3, any other string id0, and integer rows
        // become "int" plus the number.
        if (row.IsString()) return "id" + std::to_string(row == Variant(BookmarkOf(2)) ? 2 : row == Variant(BookmarkOf(3)) ? 3 : 0);
        return "int" + std::to_string(row.AsInteger());
    };
    grid->OnClickCell = [&](TObject*, Integer colDown, const Variant& rowDown, Integer colUp, const Variant& rowUp,
                            TgrClickPosition downPos, TgrClickPosition upPos) {
        clicks.push_back("click " + std::to_string(colDown) + name(rowDown) + " " + std::to_string(colUp) + name(rowUp) +
                         " " + std::to_string(int(downPos)) + std::to_string(int(upPos)));
    };
    grid->OnDblClickCell = [&](TObject*, Integer col, const Variant& row, TgrClickPosition pos) {
        clicks.push_back("dbl " + std::to_string(col) + name(row) + " " + std::to_string(int(pos)));
    };
    // Presses and releases 3 pixels inside the top-left corner of the cell; the shift state goes
    // with the press only, and the release gets an empty one.
    auto click = [&](Integer col, Integer row, TShiftState shift) {
        TRect r = grid->CellPixels(col, row);
        grid->MouseDown(mbLeft, shift, r.Left + 3, r.Top + 3);
        grid->MouseUp(mbLeft, TShiftState(), r.Left + 3, r.Top + 3);
    };
    click(2, 2, TShiftState({ssLeft}));
    // ssDouble marks this press as the second press of a double-click.
    click(2, 3, TShiftState({ssLeft, ssDouble}));
    // The heading names no record: its row number stands in.
    click(1, 0, TShiftState({ssLeft}));
    // A double-click off the current cell is used up: its release is no
    // click.
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 2id2 2id2 33", "dbl 2id3 3", "click 1int0 1int0 00"}));
    // Both clicks of a double-click on a cell: the second press is a fresh
    // press of the cell the first made current, so its release clicks.
    clicks.clear();
    // Makes record 3 current with a plain click, so the double-click that follows lands on the
    // current cell.
    click(2, 3, TShiftState({ssLeft}));
    click(2, 3, TShiftState({ssLeft, ssDouble}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 2id3 2id3 33", "dbl 2id3 3", "click 2id3 2id3 33"}));
    // Without an open dataset no click event fires.
    clicks.clear();
    // With the dataset closed, the same press and release fire no events.
    table->Close();
    click(1, 1, TShiftState({ssLeft, ssDouble}));
    EXPECT_TRUE(clicks.empty());
    // The click counts as handled, so no list would pick a value from it.
    EXPECT_TRUE(grid->NotifyClickCell(1, 1, 1, 1));
}

// The control's click and double-click must name record 3, where the Down key moved the dataset,
// and not record 2, where the mouse last pressed.
TEST_F(DBGridEvents, ClicksOnTheCellControlNameTheCurrentRecord) {
    Bind();
    std::vector<std::string> clicks;
    auto name = [&](const Variant& row) {
        return row == Variant(BookmarkOf(2)) ? std::string("id2") : row == Variant(BookmarkOf(3)) ? "id3" : "other";
    };
    grid->OnClickCell = [&](TObject*, Integer colDown, const Variant& rowDown, Integer colUp, const Variant& rowUp,
                            TgrClickPosition, TgrClickPosition) {
        clicks.push_back("click " + std::to_string(colDown) + name(rowDown) + " " + std::to_string(colUp) + name(rowUp));
    };
    grid->OnDblClickCell = [&](TObject*, Integer col, const Variant& row, TgrClickPosition) {
        clicks.push_back("dbl " + std::to_string(col) + name(row));
    };
    // A press on the grid's cells, then the current record moved by key:
    // presses on the control over the current cell name the record it is
    // on now, not the one the grid's last press landed on.
    TRect r = grid->CellPixels(2, 2);
    grid->MouseDown(mbLeft, TShiftState({ssLeft}), r.Left + 3, r.Top + 3);
    grid->MouseUp(mbLeft, TShiftState(), r.Left + 3, r.Top + 3);
    Word16 down = VK_DOWN;
    grid->ProcessKeyDown(down, TShiftState());
    ASSERT_EQ(table->FieldByName("ID")->AsInteger(), 3);
    clicks.clear();
    // The sender is null and the coordinates are passed as they are; only the events the two
    // following calls fire are checked.
    grid->ControlMouseDown(nullptr, mbLeft, TShiftState({ssLeft}), 2, 2);
    grid->ControlClick();
    grid->ControlDblClick();
    EXPECT_EQ(clicks, (std::vector<std::string>{"click 2id3 2id3", "dbl 2id3"}));
}

// A normal button fires down, click and up, in that order, all naming the current record. A
// release away from the cell fires only down, and pressing the button never puts the dataset into
// edit state.
TEST_F(DBGridEvents, NormalButtonPressFiresDownUpAndClickForTheRecord) {
    Bind();
    grid->Col(2)->SetButtonType(btNormal);
    MakeCurrent(2, 2);
    std::vector<std::string> events;
    Variant second(BookmarkOf(2));
    auto note = [&](const char* what) {
        // Captures events and second by reference, both living until the test ends, and the label
        // by pointer, which stays valid because every label is a string literal.
        return [&events, &second, what](TObject*, Integer col, const Variant& row) {
            events.push_back(std::string(what) + " " + std::to_string(col) + (row == second ? " second" : " other"));
        };
    };
    grid->OnButtonDown = note("down");
    grid->OnButtonUp = note("up");
    grid->OnButtonClick = note("click");
    TgrCellPaintInfo info;
    ASSERT_TRUE(grid->FillDrawInfo(2, 2, info));
    ASSERT_EQ(info.ButtonType, btNormal);
    // 2 pixels inside the top-left corner of the button's rectangle, as FillDrawInfo reports it.
    int x = info.ButtonRect.Left + 2, y = info.ButtonRect.Top + 2;
    grid->MouseDown(mbLeft, TShiftState({ssLeft}), x, y);
    grid->MouseUp(mbLeft, TShiftState(), x, y);
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 second", "click 2 second", "up 2 second"}));
    // Released away from the cell: neither click nor up.
    events.clear();
    grid->MouseDown(mbLeft, TShiftState({ssLeft}), x, y);
    // Grid point (2,2) lies outside cell (2,2), so this release counts as away from the cell.
    grid->MouseUp(mbLeft, TShiftState(), 2, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 second"}));
    EXPECT_EQ(table->State(), dsBrowse);
}

// With AlwaysShowEditor off, StartEditing consults OnShowEditor, which receives the current
// record's bookmark. A cancel makes StartEditing return false; with no handler it returns true;
// and a second call while already editing returns false.
TEST_F(DBGridEvents, ShowEditorCanKeepTheEditorClosed) {
    Bind();
    // Edit mode starts by call only where the editor is not always shown.
    grid->SetAlwaysShowEditor(false);
    MakeCurrent(2, 1);
    Variant seen;
    grid->OnShowEditor = [&](TObject*, Integer, const Variant& row, bool& cancel) {
        seen = row;
        cancel = true;
    };
    EXPECT_FALSE(grid->StartEditing(0, false));
    EXPECT_EQ(seen, Variant(BookmarkOf(1)));
    grid->OnShowEditor = nullptr;
    EXPECT_TRUE(grid->StartEditing(0, false));
    // In edit mode already: no second start.
    EXPECT_FALSE(grid->StartEditing(0, false));
}

// OnDateTimeGetValue sees the editor's "raw" value and replaces it with "Picked", which reaches
// the field after PostEdit. OnDateTimeRollUp fires on both accept and cancel, while the get event
// fires only on accept.
TEST_F(DBGridEvents, PickedDateTimeValueMayBeChangedBeforeItReachesTheRecord) {
    Bind();
    MakeCurrent(2, 1);
    std::vector<std::string> events;
    grid->OnDateTimeGetValue = [&](TObject*, TgrDateTimeDefComponent*, Integer col, const Variant&, Variant& value) {
        events.push_back("get " + std::to_string(col) + " " + value.AsString());
        value = Variant(std::string("Picked"));
    };
    grid->OnDateTimeRollUp = [&](TObject*, TgrDateTimeDefComponent*, Integer col, const Variant& row) {
        events.push_back("rollup " + std::to_string(col) + (row == Variant(BookmarkOf(1)) ? " first" : " other"));
    };
    // The registered editor answers at once: accepted, then cancelled.
    grid->Col(2)->SetButtonType(btDateTimeDropDown);
    grid->SetDateTimeDef(new TgrDateTimeDefComponent(form));
    bool accept = true;
    TTestDateTimeEditors editors;
    // Runs while the drop-down opens and answers before DropDownDateTime returns, so each call
    // below is complete by the next line.
    editors.Answer = [&](TgrDateTimeEditor& e) {
        e.Value = Variant(std::string("raw"));
        if (accept) e.OnAccept();
        else e.OnCancel();
    };
    editors.Register();
    // DropDownDateTime returns true whether the editor accepted or cancelled.
    ASSERT_TRUE(grid->DropDownDateTime());
    ASSERT_TRUE(grid->PostEdit());
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "Picked");
    // Cancelled, only the roll-up fires and nothing changes.
    accept = false;
    ASSERT_TRUE(grid->DropDownDateTime());
    EXPECT_EQ(events, (std::vector<std::string>{"get 2 raw", "rollup 2 first", "rollup 2 first"}));
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "Picked");
}

// The date-time drop-down opens on the current record's field value, also
// when OnCellLoaded shows the cell as text that is no date.
TEST_F(DBGridEvents, DateTimeDropDownOpensOnTheRecordsFieldValue) {
    // A separate two-record table with a date-time column replaces the fixture's dataset before
    // Bind, so column 2 is that date-time field.
    auto* dates = new TqmtMemTable(form);
    dates->FieldDefs().Add("ID", ftInteger);
    dates->FieldDefs().Add("When", ftDateTime);
    dates->Open();
    TDateTime first = EncodeDate(2020, 2, 3) + EncodeTime(10, 30, 0, 0);
    TDateTime second = EncodeDate(2021, 7, 9) + EncodeTime(8, 15, 0, 0);
    dates->AppendRecord({Variant(1), Variant::FromDate(first)});
    dates->AppendRecord({Variant(2), Variant::FromDate(second)});
    dates->First();
    source->SetDataSet(dates);
    Bind();
    // The cell shows text that cannot be read as a date; the drop-down must still open on the
    // field's own value.
    grid->OnCellLoaded = [](TObject*, Integer col, const Variant&, Variant& value) {
        if (col == 2) value = Variant(std::string("on the day"));
    };
    grid->Col(2)->SetButtonType(btDateTimeDropDown);
    grid->SetDateTimeDef(new TgrDateTimeDefComponent(form));
    Variant opened;
    TTestDateTimeEditors editors;
    editors.Answer = [&](TgrDateTimeEditor& e) {
        opened = e.Value;
        e.OnCancel();
    };
    editors.Register();
    // The second record, so that the record window's active record is not
    // the one read.
    MakeCurrent(2, 2);
    ASSERT_TRUE(grid->DropDownDateTime());
    ASSERT_EQ(opened.Type(), varDate);
    // Compared as doubles, so the value the editor opened on must equal the second record's
    // TDateTime exactly.
    EXPECT_DOUBLE_EQ(opened.AsDouble(), double(second));
    // Opening and cancelling the drop-down leaves the dataset on the second record.
    EXPECT_EQ(dates->FieldByName("ID")->AsInteger(), 2);
}

// A press and release on a vertical spin button fires down, one repeat with count 1, click and up,
// all naming the current record. The mask-refusal events also name the current record, and they
// reset accept to false before calling the handler.
TEST_F(DBGridEvents, SpinPressesAndMaskRefusalsNameTheCurrentRecord) {
    Bind();
    grid->Col(3)->SetButtonType(btVertSpin);
    MakeCurrent(3, 2);
    Variant second(BookmarkOf(2));
    std::vector<std::string> events;
    auto name = [&](const Variant& row) { return row == second ? std::string("second") : std::string("other"); };
    grid->OnSpinButtonDown = [&](TObject*, Integer col, const Variant& row, TgrSpinButton b) {
        events.push_back("down " + std::to_string(col) + " " + name(row) + (b == spbUp ? " up" : " down"));
    };
    grid->OnSpinRepeat = [&](TObject*, Integer col, const Variant& row, Integer count, TgrSpinButton) {
        events.push_back("repeat " + std::to_string(col) + " " + name(row) + " " + std::to_string(count));
    };
    grid->OnSpinButtonUp = [&](TObject*, Integer col, const Variant& row, TgrSpinButton) {
        events.push_back("up " + std::to_string(col) + " " + name(row));
    };
    grid->OnSpinButtonClick = [&](TObject*, Integer col, const Variant& row, TgrSpinButton) {
        events.push_back("click " + std::to_string(col) + " " + name(row));
    };
    TgrCellPaintInfo info;
    ASSERT_TRUE(grid->FillDrawInfo(3, 2, info));
    ASSERT_EQ(info.ButtonType, btVertSpin);
    // The horizontal middle of the button, 2 pixels below its top; the expected events record this
    // press as the up button.
    int x = (info.ButtonRect.Left + info.ButtonRect.Right) / 2, y = info.ButtonRect.Top + 2;
    grid->MouseDown(mbLeft, TShiftState({ssLeft}), x, y);
    grid->MouseUp(mbLeft, TShiftState(), x, y);
    EXPECT_EQ(events, (std::vector<std::string>{"down 3 second up", "repeat 3 second 1", "click 3 second",
                                                 "up 3 second"}));

    // Keys a mask refuses, and a value it does not accept: Accept starts
    // False, the handler may let them through.
    std::vector<std::string> masks;
    // Accept only for the keys "ok". No " accepted" suffix in the expected list means accept was
    // false on entry, although the caller passed true.
    grid->OnInvalidMaskEdit = [&](TObject*, const std::string& keys, Integer col, const Variant& row, bool& accept) {
        masks.push_back(keys + " " + std::to_string(col) + " " + name(row) + (accept ? " accepted" : ""));
        accept = keys == "ok";
    };
    // Leaves accept untouched, so the caller gets the value the grid reset it to.
    grid->OnInvalidMaskValue = [&](TObject*, Integer col, const Variant& row, bool& accept) {
        masks.push_back("value " + std::to_string(col) + " " + name(row) + (accept ? " accepted" : ""));
    };
    // Set to true before each call, so a false result shows that the grid reset it.
    bool accept = true;
    grid->FireInvalidMaskEdit("x", accept);
    EXPECT_FALSE(accept);
    grid->FireInvalidMaskEdit("ok", accept);
    EXPECT_TRUE(accept);
    accept = true;
    grid->FireInvalidMaskValue(accept);
    EXPECT_FALSE(accept);
    EXPECT_EQ(masks, (std::vector<std::string>{"x 3 second", "ok 3 second", "value 3 second"}));
}

}  // namespace
