// Keyboard navigation in data mode: moves by record, new records that
// nobody typed into, Tab across records, and the list moves of a grid
// that shows no current cell.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include "grid/tests/KeysAsTyped.h"
#include "platform/data/DataSet.h"

namespace {

class DBGridNavigation : public DBGridFixture {
protected:
    void Press(Word16 key, TShiftState shift = TShiftState()) { grid->ProcessKeyDown(key, shift); }
    int CurrentId() { return table->FieldByName("ID")->AsInteger(); }
    Integer Col() { return grid->CurrentDisplayCol(); }
    // One left click near the left edge of the name cell (column 2) of a
    // display row, press and release as the mouse sends them, then the paint.
    void ClickNameCell(Integer row) {
        const TRect cell = grid->CellPixels(2, row);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const QPointF at(cell.Left + 4, (cell.Top + cell.Bottom) / 2);
            QMouseEvent e(type, at, grid->Widget()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->Widget(), &e);
        }
        grid->Update();
    }
};

TEST_F(DBGridNavigation, CtrlMovesReachTheFirstAndLastRecordAndColumn) {
    Fill(30);
    Bind();
    table->MoveBy(9);
    ASSERT_TRUE(grid->MoveToDisplayCell(2, grid->CurrentDisplayRow()));
    struct Case {
        const char* name;
        Word16 key;
        int id;
        Integer col;
    } cases[] = {
        {"Ctrl+Down: last record, same column", VK_DOWN, 30, 2},
        {"Ctrl+Up: first record, same column", VK_UP, 1, 2},
        {"Ctrl+End: last record, last column", VK_END, 30, 3},
        {"Ctrl+Home: first record, first column", VK_HOME, 1, 1},
    };
    for (const Case& c : cases) {
        Press(c.key, TShiftState{ssCtrl});
        EXPECT_EQ(CurrentId(), c.id) << c.name;
        EXPECT_EQ(Col(), c.col) << c.name;
        EXPECT_EQ(grid->CurrentBookmark(), Bookmark()) << c.name;
    }
}

// The same keys typed in the editor of the shown, active window, the Ctrl
// key going down first: after one click on a name (the caret in its text)
// the first Ctrl+End takes the caret to the text's end and the second goes
// to the last record; while typing the first goes at once, posting the
// record typed into; Ctrl+Home likewise to the first record.
TEST_F(DBGridNavigation, CtrlEndAndCtrlHomeReachTheRecordsFromTheEditor) {
    Fill(30);
    Bind();
    form->Widget()->activateWindow();
    QApplication::processEvents();
    grid->SetFocus();
    auto clickName = [this](Integer row) {
        ClickNameCell(row);
        ASSERT_NE(QApplication::focusWidget(), grid->Widget()) << "the click opened the editor";
        ASSERT_TRUE(grid->Widget()->isAncestorOf(QApplication::focusWidget()));
    };
    auto ctrl = [this](int qtKey) {
        SendKeyAsTyped(qtKey, Qt::ControlModifier);
        grid->Update();
    };
    clickName(3);
    ASSERT_EQ(CurrentId(), 3);
    ctrl(Qt::Key_End);
    EXPECT_EQ(CurrentId(), 3) << "the caret went to the name's end";
    ctrl(Qt::Key_End);
    EXPECT_EQ(CurrentId(), 30);
    EXPECT_EQ(Col(), 3);

    clickName(grid->CurrentDisplayRow() - 1);
    ASSERT_EQ(CurrentId(), 29);
    ctrl(Qt::Key_Home);
    ctrl(Qt::Key_Home);
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_EQ(Col(), 1);

    clickName(2);
    for (const char* ch : {"x", "y"}) SendKeyAsTyped(Qt::Key_X + (ch[0] - 'x'), Qt::NoModifier, ch);
    ASSERT_EQ(table->State(), dsEdit);
    ctrl(Qt::Key_End);
    EXPECT_EQ(CurrentId(), 30);
    EXPECT_EQ(table->State(), dsBrowse);
    table->Locate("ID", Variant(2), {});
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "xy");
}

// Letters beyond ASCII typed into the data-aware grid of the shown, active
// window (one key event each, carrying the letter) reach the record whole
// as UTF-8: after one click on a name, and when the first letter starts
// the editor from the grid; an answer-key filter on the grid still takes
// only its letters.
TEST_F(DBGridNavigation, LettersBeyondAsciiArePostedWhole) {
    Fill(5);
    Bind();
    form->Widget()->activateWindow();
    QApplication::processEvents();
    const struct {
        const char* name;
        bool click;          // one click on the name, else typed with the grid focused
        bool answerFilter;   // the grid's OnKeyPress takes A-E, made capitals
        const char* stored;
    } cases[] = {
        {"after one click on the name", true, false, "\xC3\xA9\xCE\xA9\xD0\x96" "b"},
        {"typing starts the editor", false, false, "\xC3\xA9\xCE\xA9\xD0\x96" "b"},
        {"an answer-key filter", true, true, "B"},
    };
    int id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        grid->OnKeyPress = nullptr;
        if (c.answerFilter)
            grid->OnKeyPress = [](TObject*, char& key) {
                if (key >= 'a' && key <= 'e') key = static_cast<char>(key - 'a' + 'A');
                if (!(key >= 'A' && key <= 'E') && key != '\b') key = 0;
            };
        table->Locate("ID", Variant(id), {});
        grid->SetAlwaysShowEditor(c.click);
        const Integer row = grid->CurrentDisplayRow();
        if (c.click) {
            ClickNameCell(row);
            ASSERT_TRUE(grid->Widget()->isAncestorOf(QApplication::focusWidget())) << "the click opened the editor";
        } else {
            grid->MoveToDisplayCell(2, row);
            grid->SetFocus();
            grid->Update();
            ASSERT_EQ(QApplication::focusWidget(), grid->Widget());
        }
        for (const char* typed : {"\xC3\xA9", "\xCE\xA9", "\xD0\x96", "b"}) {
            // The window system's key code for a letter is its capital's.
            const QString text = QString::fromUtf8(typed);
            SendKeyAsTyped(text.toUpper()[0].unicode(), Qt::NoModifier, text);
            grid->Update();
        }
        SendKeyAsTyped(Qt::Key_Return);
        table->Locate("ID", Variant(id), {});
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(table->FieldByName("Name")->AsString(), c.stored);
    }
}

// Letters held with Alt or Ctrl that are no shortcut, sent to the focused
// data-aware grid as a keyboard sends them (the modifier first), type
// nothing: no editor opens, the record stays unedited and unchanged, on a
// text and on a number column. The same in the cell's editor, opened by
// one click or reached with Up, where X's text for a key with Ctrl is its
// control character (0x05 for Ctrl+E). AltGr, a modifier of its own,
// still types.
TEST_F(DBGridNavigation, LettersHeldWithAltOrCtrlEditNoRecord) {
    Fill(5);
    Bind();
    form->Widget()->activateWindow();
    QApplication::processEvents();
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } keys[] = {
        {"Alt+E", Qt::Key_E, Qt::AltModifier, "e"},
        {"Alt+N", Qt::Key_N, Qt::AltModifier, "n"},
        {"Alt+Shift+E", Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier, "E"},
        {"Alt+4", Qt::Key_4, Qt::AltModifier, "4"},
        {"Ctrl+4", Qt::Key_4, Qt::ControlModifier, "4"},
        {"Ctrl+Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "e"},
        // The text X sends with these keys.
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, "\x05"},
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, "\x02"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "\x06"},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "\x11"},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "\x13"},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "\x10"},
        {"Ctrl+Shift+E", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "\x05"},
        {"Ctrl+Alt+E as X sends it", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\x05"},
    };
    enum class Reached { Grid, Click, Up };
    const std::pair<Reached, const char*> ways[] = {
        {Reached::Grid, " to the grid"},
        {Reached::Click, " in the editor one click opened"},
        {Reached::Up, " in the editor reached with Up"},
    };
    for (const auto& [way, where] : ways) {
        for (Integer col : {1, 2}) {
            // One click opens the name's editor only.
            if (way == Reached::Click && col == 1) continue;
            for (const auto& k : keys) {
                SCOPED_TRACE(std::string(k.name) + where + " on column " + std::to_string(col));
                grid->SetAlwaysShowEditor(way != Reached::Grid);
                table->Locate("ID", Variant(way == Reached::Up ? 4 : 3), {});
                const Integer row = grid->CurrentDisplayRow();
                if (way == Reached::Click) {
                    ClickNameCell(row);
                } else {
                    grid->MoveToDisplayCell(col, row);
                    grid->SetFocus();
                    grid->Update();
                    if (way == Reached::Up) SendKeyAsTyped(Qt::Key_Up);
                    grid->Update();
                }
                ASSERT_EQ(CurrentId(), 3);
                ASSERT_EQ(QApplication::focusWidget() == grid->Widget(), way == Reached::Grid);
                const std::string shown = grid->ActiveControl() ? grid->ActiveControl()->GetValue().AsString() : "";
                SendKeyAsTyped(k.key, k.modifiers, QString::fromUtf8(k.text));
                grid->Update();
                if (way == Reached::Grid) {
                    EXPECT_EQ(QApplication::focusWidget(), grid->Widget()) << "an editor opened";
                } else {
                    EXPECT_EQ(grid->ActiveControl()->GetValue().AsString(), shown);
                }
                EXPECT_FALSE(grid->IsCellEditing());
                EXPECT_EQ(table->State(), dsBrowse);
                SendKeyAsTyped(Qt::Key_Escape);
                table->Locate("ID", Variant(3), {});
                EXPECT_EQ(table->FieldByName("Name")->AsString(), "N3");
            }
        }
    }
    grid->SetAlwaysShowEditor(false);
    // AltGr types the sign, which starts the editor.
    table->Locate("ID", Variant(4), {});
    grid->MoveToDisplayCell(2, grid->CurrentDisplayRow());
    grid->SetFocus();
    grid->Update();
    SendKeyAsTyped(Qt::Key_Q, Qt::GroupSwitchModifier, "@");
    grid->Update();
    SendKeyAsTyped(Qt::Key_Return);
    table->Locate("ID", Variant(4), {});
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "@");
}

TEST_F(DBGridNavigation, ANewRecordNobodyTypedIntoIsNeitherPostedNorLeftByArrows) {
    Fill(3);
    Bind();
    table->Last();
    // Down from the last record appends; Down and Up on it do nothing.
    Press(VK_DOWN);
    ASSERT_EQ(table->State(), dsInsert);
    EXPECT_FALSE(grid->MayMoveDown());
    Press(VK_DOWN);
    Press(VK_UP);
    EXPECT_EQ(table->State(), dsInsert);
    EXPECT_EQ(table->RecordCount(), 3);
    // Typed into, Up posts it and moves on.
    ASSERT_TRUE(grid->EditCurrentCell("4"));
    EXPECT_TRUE(grid->MayMoveDown());
    Press(VK_UP);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(CurrentId(), 3);
    // An inserted record: Down is refused, Up drops it.
    table->First();
    table->Next();
    Word16 key = VK_INSERT;
    grid->ProcessKeyDown(key, TShiftState());
    ASSERT_EQ(table->State(), dsInsert);
    Press(VK_DOWN);
    EXPECT_EQ(table->State(), dsInsert);
    Press(VK_UP);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(CurrentId(), 1);
}

TEST_F(DBGridNavigation, TabWrapsToTheNextRecordAndAppendsPastTheLast) {
    Fill(3);
    Bind();
    ASSERT_TRUE(grid->MoveToDisplayCell(3, grid->CurrentDisplayRow()));
    Press(VK_TAB);
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_EQ(Col(), 1);
    // Shift+Tab from the first column: the last column of the record before.
    Press(VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(CurrentId(), 1);
    EXPECT_EQ(Col(), 3);
    // From the last column of the last record: a new record, first column.
    table->Last();
    Press(VK_TAB);
    EXPECT_EQ(table->State(), dsInsert);
    EXPECT_EQ(Col(), 1);
    Press(VK_ESCAPE);
    EXPECT_EQ(table->RecordCount(), 3);
    // Without the wrap Tab stays in the record.
    table->Last();
    ASSERT_TRUE(grid->MoveToDisplayCell(3, grid->CurrentDisplayRow()));
    grid->SetTabRowWrap(false);
    Press(VK_TAB);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(Col(), 3);
}

// A browse grid without a focus rectangle is a list: its moves are the
// grid's own, and a selected row follows the current record.
TEST_F(DBGridNavigation, ListMovesCarryTheRowSelectionWithTheCurrentRecord) {
    Fill(30);
    grid->SetGridMode(gmBrowse);
    grid->SetFocusBorder(fbNone);
    Bind();
    ASSERT_FALSE(grid->ShowsCurrentCell());
    Integer v = grid->GetVisibleRecordCount();
    // With nothing selected, a list move selects the record it reaches;
    // a move of the dataset from elsewhere selects nothing.
    Press(VK_DOWN);
    EXPECT_EQ(IdRuns(30, [&](int id) { return grid->IsRecordSelected(Variant(BookmarkOf(id))); }), "2");
    grid->DeselectAllRows();
    table->Next();
    EXPECT_TRUE(grid->RecordSelectionSet().Empty());
    table->First();
    grid->SelectRows(Variant(BookmarkOf(1)), Variant(BookmarkOf(1)), true);
    ASSERT_TRUE(grid->IsRecordSelected(Variant(BookmarkOf(1))));
    bool sawListMove = false;
    table->AfterScroll = [&](TDataSet*) { sawListMove = sawListMove || grid->GridMovesDataset(); };
    struct Case {
        const char* name;
        Word16 key;
        TShiftState shift;
        int id;
    } cases[] = {
        {"Down", VK_DOWN, {}, 2},
        {"Page Down", VK_NEXT, {}, 2 + int(v)},
        {"Ctrl+Down", VK_DOWN, {ssCtrl}, 30},
        {"Up", VK_UP, {}, 29},
        {"Ctrl+Up", VK_UP, {ssCtrl}, 1},
    };
    for (const Case& c : cases) {
        sawListMove = false;
        Press(c.key, c.shift);
        EXPECT_EQ(CurrentId(), c.id) << c.name;
        EXPECT_TRUE(sawListMove) << c.name;
        EXPECT_EQ(IdRuns(30, [&](int id) { return grid->IsRecordSelected(Variant(BookmarkOf(id))); }),
                  std::to_string(c.id))
            << c.name;
    }
    EXPECT_FALSE(grid->GridMovesDataset());
}

}  // namespace

namespace {

using DBGridCurrentRecord = DBGridFixture;

// A record made current from outside: the dataset moves to it, within the
// rows shown and far off them, and a list-box selection follows.
TEST_F(DBGridCurrentRecord, ARecordMadeCurrentFromOutsideMovesTheDatasetAndTheSelection) {
    Fill(40);
    Bind();
    grid->SetGridMode(gmListBox);
    grid->SetRowSelectMode(rsSingle);
    std::vector<std::string> rows;
    Variant third(BookmarkOf(3)), thirtyThird(BookmarkOf(33));
    auto makeCurrent = [&](const Variant& row) {
        grid->OnRowChanged = [&](TObject*, const Variant&, const Variant& now) {
            rows.push_back(now == third ? "3" : now == thirtyThird ? "33" : "?");
        };
        bool made = grid->SetCurrentDataRow(row);
        grid->OnRowChanged = nullptr;
        return made;
    };
    EXPECT_TRUE(makeCurrent(third));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(SelectedRuns(40), "3");
    table->Locate("ID", Variant(3), {});
    EXPECT_TRUE(makeCurrent(thirtyThird));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 33);
    EXPECT_EQ(grid->GetCurrentDataRow(), thirtyThird);
    EXPECT_EQ(SelectedRuns(40), "33");
    EXPECT_EQ(rows, (std::vector<std::string>{"3", "33"}));
    // A record being edited whose post is refused stays current.
    table->Locate("ID", Variant(33), {});
    grid->SetGridMode(gmEdit);
    table->BeforePost = [](TDataSet*) { throw Exception("refused"); };
    prompts->Answer(mrOk, "refused");
    ASSERT_TRUE(grid->MoveToDisplayCell(2, grid->CurrentDisplayRow()));
    ASSERT_TRUE(grid->EditCurrentCell("X"));
    EXPECT_FALSE(grid->SetCurrentDataRow(third));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 33);
    EXPECT_EQ(table->State(), dsEdit);
    table->BeforePost = nullptr;
    table->Cancel();
}

// The record adopted again in another column: only the column is taken;
// the view neither scrolls to it nor repaints, and the dataset stays on
// the record.
TEST_F(DBGridCurrentRecord, TheSameRecordInAnotherColumnOnlyTakesTheColumn) {
    Fill(10);
    Bind();
    for (Integer c = 1; c <= 3; ++c) grid->Col(c)->SetWidth(250);
    table->Locate("ID", Variant(4), {});
    ASSERT_EQ(grid->TopLeftCell().Col, 1);
    Integer row = grid->CurrentDisplayRow();
    std::vector<Integer> cols;
    grid->OnColChanged = [&](TObject*, Integer, Integer now) { cols.push_back(now); };
    grid->SetRowBarOn(false);
    grid->Repaint();
    grid->SetCurrentRecord(3, Bookmark(), false);
    EXPECT_FALSE(grid->HasInvalidRegion());
    grid->OnColChanged = nullptr;
    EXPECT_EQ(grid->CurrentDisplayCol(), 3);
    EXPECT_EQ(grid->CurrentDisplayRow(), row);
    EXPECT_EQ(grid->TopLeftCell().Col, 1);
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(cols, (std::vector<Integer>{3}));
}

// The grid's record deleted behind its back (the dataset's controls
// disabled): bringing the dataset back takes the record now at its row.
TEST_F(DBGridCurrentRecord, ReturningToADeletedRecordTakesTheRecordAtItsRow) {
    Fill(10);
    Bind();
    table->Locate("ID", Variant(3), {});
    ASSERT_EQ(grid->GetCurrentDataRow(), Variant(BookmarkOf(3)));
    Integer row = grid->CurrentDataRow();
    table->DisableControls();
    table->Delete();
    table->Last();
    grid->ReturnToCurrentRecord();
    EXPECT_NE(table->FieldByName("ID")->AsInteger(), 10);
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
    table->EnableControls();
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(Bookmark()));
    EXPECT_EQ(grid->CurrentDataRow(), row);
    // In step again: nothing moves.
    grid->ReturnToCurrentRecord();
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
}

}  // namespace
