// The in-cell control on the real grid class, shown on a form: where it
// shows, where it goes and what it takes, edit mode, and keys and clicks as
// the window system delivers them to the focused control.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "grid/GridCheckBox.h"
#include "grid/GridEditBox.h"
#include "grid/tests/GridOnForm.h"
#include "grid/tests/KeysAsTyped.h"
#include "platform/gui/StdCtrls.h"

namespace {

class GridActivation : public TGridOnFormTest {
protected:
    void SetUp() override {
        ShowGrid(400, 200, 4, 5);
        // The form is the active window, so that focus moves as on a desktop.
        form->Widget()->activateWindow();
        QApplication::processEvents();
        grid->SetFocus();
        grid->SetStoreData(true);
        for (Integer c = 1; c <= 4; ++c)
            for (Integer r = 1; r <= 5; ++r)
                grid->PutCellValue(c, r, Variant(std::to_string(c) + "," + std::to_string(r)));
        Paint();
    }
    // The window system paints: a waiting control shows after the paint.
    void Paint() { grid->Update(); }
    TgrCustomGridControl* Control() { return grid->ActiveControl(); }
    bool ControlShown() { return Control() && Control()->GetVisible(); }
    // A key pressed and released where the window system sends it: the
    // focused window.
    void Press(int qtKey, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(target, &up);
        Paint();
    }
    void TypeText(const std::string& s) {
        for (char ch : s) Press(Qt::Key_A + (ch >= 'a' && ch <= 'z' ? ch - 'a' : 0), QString(QChar(ch)));
    }
    void Click(QWidget* w, QPoint at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(w, &up);
        Paint();
    }
    QPoint Inside(Integer col, Integer row) {
        TRect r = grid->CellPixels(col, row);
        return QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    }
    std::string Value(Integer c, Integer r) { return grid->GetCellValue(c, r).AsString(); }
};

TEST_F(GridActivation, TheControlStaysOnEveryEditableCurrentCellAndHasTheFocus) {
    ASSERT_TRUE(ControlShown());
    EXPECT_EQ(Control(), grid->EditControl());
    EXPECT_TRUE(Control()->Focused());
    EXPECT_TRUE(grid->IsGridFocused());
    EXPECT_EQ(Control()->GetValue().AsString(), "1,1");
    // It moves with the current cell and takes the new cell's value.
    grid->MoveToDisplayCell(2, 3);
    Paint();
    ASSERT_TRUE(ControlShown());
    EXPECT_EQ(Control()->GetValue().AsString(), "2,3");
    TRect cell = grid->CellPixels(2, 3);
    EXPECT_EQ(Control()->Left(), cell.Left + 3);
    EXPECT_EQ(Control()->Top(), cell.Top);
    EXPECT_TRUE(Control()->Focused());
    EXPECT_FALSE(grid->EndEditing()) << "AlwaysShowEditor keeps edit mode";
    EXPECT_FALSE(grid->StartEditing(0, false)) << "in edit mode already";
}

TEST_F(GridActivation, WhereTheControlNeverShows) {
    struct Case {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"read-only cell", [&] { grid->Col(2)->SetReadOnly(true); }},
        {"browse mode", [&] { grid->SetGridMode(gmBrowse); }},
        {"list-box mode", [&] { grid->SetGridMode(gmListBox); }},
        {"selected rows", [&] {
             grid->SelectDisplayRows(1, 2);
             grid->UpdateSelectType();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetSkipReadOnly(false);
        grid->MoveToDisplayCell(2, 1);
        c.set();
        grid->ResetCellControl(true);
        Paint();
        EXPECT_FALSE(grid->CanShowControl());
        EXPECT_FALSE(ControlShown());
        EXPECT_FALSE(grid->StartEditing(0, false));
        // Out of sight: the focus went back to the grid.
        EXPECT_FALSE(Control()->Focused());
        TearDown();
        SetUp();
    }
}

TEST_F(GridActivation, TheControlTakesTheCellsPlaceLessItsButtonAndLines) {
    grid->Col(2)->SetWidth(60);
    grid->MoveToDisplayCell(2, 1);
    Paint();
    ASSERT_TRUE(ControlShown());
    EXPECT_EQ(Control()->Width(), 60 - 1 - 3);
    EXPECT_EQ(Control()->Height(), grid->GetRowHeightAt(1) - 1);
    EXPECT_TRUE(Control()->GetAllowEdit());
    // A list-only combo: the button's width is the cell's, and no typing.
    grid->Col(2)->SetButtonType(btCombo);
    Integer button = grid->CellButtonWidth(2, 1);
    ASSERT_GT(button, 0);
    grid->Col(2)->CreateCombo();
    grid->Col(2)->Combo()->SetDropDownStyle(ddDropDownList);
    Paint();
    EXPECT_EQ(Control()->Width(), 60 - 1 - 3 - button);
    EXPECT_FALSE(Control()->GetAllowEdit());
    // A column narrower than the margins gives a control of no width.
    grid->Col(2)->SetButtonType(btNone);
    grid->Col(2)->SetWidth(2);
    Paint();
    EXPECT_EQ(Control()->Width(), 0);
}

TEST_F(GridActivation, KeysTypedIntoTheFocusedEditorEditStoreUndoAndMove) {
    std::string log;
    grid->OnKeyDown = [&](TObject*, Word16& key, TShiftState) { log += "down " + std::to_string(key) + ";"; };
    grid->OnStartCellEdit = [&](TObject*, Integer c, Integer r, bool&) {
        log += "start " + std::to_string(c) + "," + std::to_string(r) + ";";
    };
    TypeText("hi");
    EXPECT_TRUE(grid->IsCellEditing());
    EXPECT_EQ(Value(1, 1), "hi") << "the first key replaces the selected text";
    // The editor's keys fire the grid's key event once each.
    EXPECT_EQ(log, "down 72;start 1,1;down 73;");
    Press(Qt::Key_Return);
    EXPECT_FALSE(grid->IsCellEditing());
    EXPECT_EQ(Value(1, 1), "hi");
    EXPECT_EQ(grid->CurrentDisplayCol(), 2) << "Enter moves on";
    ASSERT_TRUE(ControlShown());
    EXPECT_TRUE(Control()->Focused());

    Press(Qt::Key_Tab);
    EXPECT_EQ(grid->CurrentDisplayCol(), 3);
    Press(Qt::Key_Down);
    EXPECT_EQ(grid->CurrentDisplayRow(), 2);
    EXPECT_EQ(Control()->GetValue().AsString(), "3,2");
}

TEST_F(GridActivation, EscInTheFocusedEditorRestoresTheValueFromBeforeTheEdit) {
    // Esc on the first edit of a row brings the cell's old value back.
    TypeText("x");
    ASSERT_TRUE(grid->IsCellEditing());
    Press(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsCellEditing());
    EXPECT_EQ(Value(1, 1), "1,1");
    EXPECT_EQ(Control()->GetValue().AsString(), "1,1");
    ASSERT_TRUE(ControlShown());
    EXPECT_TRUE(Control()->Focused());

    // After the first edit of a row is stored, Esc on the next cell's edit
    // brings that cell's old value back, never an empty one, and leaves
    // the stored edit alone; a second Esc takes back the row.
    Press(Qt::Key_Down);
    ASSERT_EQ(grid->CurrentDisplayRow(), 2);
    TypeText("x");
    Press(Qt::Key_Return);
    ASSERT_EQ(grid->CurrentDisplayCol(), 2);
    TypeText("yz");
    EXPECT_EQ(Value(2, 2), "yz");
    Press(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsCellEditing());
    EXPECT_EQ(Value(2, 2), "2,2");
    EXPECT_EQ(Control()->GetValue().AsString(), "2,2");
    EXPECT_EQ(Value(1, 2), "x");
    Press(Qt::Key_Escape);
    EXPECT_EQ(Value(1, 2), "1,2");
    EXPECT_EQ(Value(2, 2), "2,2");
    EXPECT_EQ(Control()->GetValue().AsString(), "2,2");
}

TEST_F(GridActivation, CheckBoxesToggleBySpaceInTheControlAndByClick) {
    grid->Col(2)->SetControlType(ctCheck);
    grid->PutCellValue(2, 1, Variant(0));
    grid->MoveToDisplayCell(2, 1);
    Paint();
    ASSERT_EQ(Control(), grid->CheckControl());
    ASSERT_TRUE(ControlShown());
    ASSERT_TRUE(Control()->Focused());
    Press(Qt::Key_Space, " ");
    EXPECT_EQ(grid->GetCellValue(2, 1).AsInteger(), 1);
    // A click on another check cell makes it current; its control follows.
    grid->PutCellValue(2, 3, Variant(0));
    Click(grid->Widget(), Inside(2, 3));
    EXPECT_EQ(grid->CurrentDisplayRow(), 3);
    EXPECT_TRUE(ControlShown());
    EXPECT_EQ(grid->GetCellValue(2, 3).AsInteger(), 0) << "the first click only makes it current";
}

TEST_F(GridActivation, AClickOnATextCellPlacesTheEditorsCaretThere) {
    grid->PutCellValue(2, 2, Variant(std::string("abcdefgh")));
    TRect cell = grid->CellPixels(2, 2);
    Click(grid->Widget(), QPoint(cell.Left + 5, cell.Top + cell.Height() / 2));
    ASSERT_TRUE(ControlShown());
    EXPECT_TRUE(Control()->Focused());
    EXPECT_EQ(grid->EditControl()->GetSelLength(), 0);
    EXPECT_LT(grid->EditControl()->EditBox()->CaretPos(), 3) << "near the left edge, not at the end";

    // Typed then, as in a spreadsheet, the first character replaces the
    // text of the cell the click entered; the next ones follow it.
    TypeText("xy");
    EXPECT_EQ(Control()->GetValue().AsString(), "xy");
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(2, 2), "xy");

    // A second click, in the editor of the cell already current, places
    // the caret for editing the text there; so does a caret key after the
    // click that entered the cell.
    grid->PutCellValue(3, 3, Variant(std::string("abcdefgh")));
    cell = grid->CellPixels(3, 3);
    const QPoint nearLeft(cell.Left + 5, cell.Top + cell.Height() / 2);
    Click(grid->Widget(), nearLeft);
    ASSERT_TRUE(ControlShown());
    QWidget* editor = Control()->Window()->Widget();
    GridLastPress().Time = 0;  // a while later: no double click
    Click(editor, editor->mapFrom(grid->Widget(), nearLeft));
    TypeText("x");
    EXPECT_NE(Control()->GetValue().AsString(), "x");
    EXPECT_EQ(Control()->GetValue().AsString().size(), 9u) << Control()->GetValue().AsString();
    Press(Qt::Key_Escape);
    grid->PutCellValue(4, 3, Variant(std::string("abc")));
    Click(grid->Widget(), Inside(4, 3));
    Press(Qt::Key_End);
    TypeText("d");
    EXPECT_EQ(Control()->GetValue().AsString(), "abcd");
}

// Letters beyond ASCII typed by the keyboard (one key event each, its text
// the letter) reach the cell whole as UTF-8, and punctuation as itself
// (not as the key its character code is the code of): into the editor a click
// opened, into the editor a first typed letter starts from the grid, into
// a one-character column (which takes one letter, not its two bytes); the
// grid's ASCII filter still refuses them.
TEST_F(GridActivation, LettersBeyondAsciiAreTypedWholeIntoTheCell) {
    const struct {
        const char* name;
        bool click;          // one click on the cell, else typed with the grid focused
        Integer maxLength;   // of the column, 0 for none
        bool digitFilter;    // the grid's OnKeyPress takes digits only
        bool keyless;        // the letters come with no key code, as an input method sends them
        const char* stored;
    } cases[] = {
        {"after one click on the cell", true, 0, false, false, "\xC3\xA9\xCE\xA9\xD0\x96-('."},
        {"typing starts the editor", false, 0, false, false, "\xC3\xA9\xCE\xA9\xD0\x96-('."},
        {"a one-letter column", true, 1, false, false, "\xC3\xA9"},
        {"a digit filter", true, 0, true, false, "7"},
        {"no key code", true, 0, false, true, "\xC3\xA9\xCE\xA9\xD0\x96-('."},
    };
    // é, Ω, Ж, and punctuation whose character codes are those of the
    // Insert, Down, Right and Delete keys.
    const char* letters[] = {"\xC3\xA9", "\xCE\xA9", "\xD0\x96", "-", "(", "'", "."};
    Integer row = 0;  // a row of its own for each case
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++row;
        grid->GetCol(Variant(Integer(2)))->SetMaxLength(c.maxLength);
        grid->OnKeyPress = nullptr;
        if (c.digitFilter)
            grid->OnKeyPress = [](TObject*, char& key) {
                if (!(key >= '0' && key <= '9') && key != '\b') key = 0;
            };
        grid->SetAlwaysShowEditor(c.click);
        if (c.click) {
            Click(grid->Widget(), Inside(2, row));
            ASSERT_TRUE(ControlShown());
        } else {
            grid->MoveToDisplayCell(2, row);
            Paint();
            ASSERT_FALSE(ControlShown());
            ASSERT_EQ(QApplication::focusWidget(), grid->Widget());
        }
        if (c.digitFilter) Press(Qt::Key_7, "7");
        for (const char* letter : letters) {
            // The window system's key code for a letter is its capital's.
            const QString text = QString::fromUtf8(letter);
            Press(c.keyless ? 0 : text.toUpper()[0].unicode(), text);
        }
        if (c.digitFilter) Press(Qt::Key_A, "a");
        Press(Qt::Key_Return);
        EXPECT_EQ(Value(2, row), c.stored);
    }
}

// A key held with Alt or Ctrl that is no shortcut types nothing, as in the
// other controls. Sent as the keyboard sends it (the modifier's own key
// down first) to the focused grid it opens no editor, and to the editor
// one click opened, or an Up arrow reached with its text selected, it adds
// nothing: the cell keeps its value. Under X a key with Ctrl carries its
// control character (Ctrl+E comes with 0x05), which is no typing either.
// AltGr, a modifier of its own with which keyboards type signs and
// letters, types.
TEST_F(GridActivation, KeysHeldWithAltOrCtrlTypeNothingIntoTheCell) {
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } keys[] = {
        {"Alt+E", Qt::Key_E, Qt::AltModifier, "e"},
        {"Alt+Shift+E", Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier, "E"},
        {"Alt+7", Qt::Key_7, Qt::AltModifier, "7"},
        {"Alt+\xC3\xA9", Qt::Key_Eacute, Qt::AltModifier, "\xC3\xA9"},
        {"Ctrl+7", Qt::Key_7, Qt::ControlModifier, "7"},
        {"Ctrl+Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "e"},
        // The text X sends with these keys.
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, "\x05"},
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, "\x02"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "\x06"},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "\x11"},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "\x13"},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "\x10"},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, "\x08"},
        {"Ctrl+Shift+E", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "\x05"},
        {"Ctrl+Alt+E as X sends it", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\x05"},
    };
    enum class Reached { Grid, Click, Up };
    const std::pair<Reached, const char*> ways[] = {
        {Reached::Grid, " to the grid"},
        {Reached::Click, " in the editor one click opened"},
        {Reached::Up, " in the editor reached with Up"},
    };
    Integer row = 0;
    for (const auto& [way, where] : ways) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.name) + where);
            row = row % 4 + 1;
            const std::string before = Value(2, row);
            grid->SetAlwaysShowEditor(way != Reached::Grid);
            if (way == Reached::Click) {
                Click(grid->Widget(), Inside(2, row));
                ASSERT_TRUE(ControlShown());
            } else {
                grid->MoveToDisplayCell(2, way == Reached::Up ? row + 1 : row);
                grid->SetFocus();
                Paint();
                if (way == Reached::Up) SendKeyAsTyped(Qt::Key_Up);
                Paint();
                ASSERT_EQ(grid->CurrentDisplayRow(), row);
                ASSERT_EQ(ControlShown(), way == Reached::Up);
            }
            SendKeyAsTyped(k.key, k.modifiers, QString::fromUtf8(k.text));
            Paint();
            EXPECT_FALSE(grid->IsCellEditing());
            if (way != Reached::Grid) {
                EXPECT_EQ(Control()->GetValue().AsString(), before);
            } else {
                EXPECT_FALSE(ControlShown()) << "an editor opened";
            }
            Press(Qt::Key_Escape);
            EXPECT_EQ(Value(2, row), before);
        }
    }
    // AltGr types: into the grid, which starts the editor, and then on.
    grid->SetAlwaysShowEditor(false);
    grid->MoveToDisplayCell(3, 2);
    grid->SetFocus();
    Paint();
    SendKeyAsTyped(Qt::Key_Q, Qt::GroupSwitchModifier, "@");
    SendKeyAsTyped(Qt::Key_E, Qt::GroupSwitchModifier, QString::fromUtf8("\xE2\x82\xAC"));
    Paint();
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(3, 2), "@\xE2\x82\xAC");
}

// The editor's own commands, sent with the control characters X gives
// them, still act: select all, cut, paste, undo, copy.
TEST_F(GridActivation, EditorCommandsWithCtrlActUnderTheirControlCharacters) {
    auto ctrl = [](int key, const char* text) { SendKeyAsTyped(key, Qt::ControlModifier, QString::fromUtf8(text)); };
    Click(grid->Widget(), Inside(3, 3));
    ASSERT_TRUE(ControlShown());
    ctrl(Qt::Key_A, "\x01");
    ctrl(Qt::Key_X, "\x18");
    Paint();
    EXPECT_EQ(Control()->GetValue().AsString(), "");
    ctrl(Qt::Key_V, "\x16");
    ctrl(Qt::Key_V, "\x16");
    Paint();
    EXPECT_EQ(Control()->GetValue().AsString(), "3,33,3");
    ctrl(Qt::Key_Z, "\x1A");
    Paint();
    EXPECT_EQ(Control()->GetValue().AsString(), "3,3");
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(3, 3), "3,3");

    Click(grid->Widget(), Inside(4, 4));
    ASSERT_TRUE(ControlShown());
    ctrl(Qt::Key_A, "\x01");
    ctrl(Qt::Key_C, "\x03");
    SendKeyAsTyped(Qt::Key_End);
    ctrl(Qt::Key_V, "\x16");
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(4, 4), "4,44,4");
}

// Every editor a cell opens takes the rule: a text cell, a combo cell, a
// date-time cell and a masked cell, each after one click and End, add
// nothing for Ctrl with a letter and still take what is typed.
TEST_F(GridActivation, EveryKindOfCellEditorDropsCtrlWithALetter) {
    class AnyTextMask : public TgrEditMask {
    public:
        bool ValidateInsert(const std::string&, int, int, std::string&) override { return true; }
    };
    class AnyTextMaskDefs : public TgrMaskDefsComponent {
    public:
        using TgrMaskDefsComponent::TgrMaskDefsComponent;
        void AddLink(TgrMaskLink* link) override { link->MaskDefsComponent = this; }
        void RemoveLink(TgrMaskLink* link) override { link->MaskDefsComponent = nullptr; }
        TObject* FindMask(const Variant& name) override { return name.AsString() == "any" ? &Mask : nullptr; }
        AnyTextMask Mask;
    };
    AnyTextMaskDefs defs(nullptr);
    grid->SetMaskDefs(&defs);
    grid->Col(2)->SetButtonType(btCombo);
    grid->Col(3)->SetButtonType(btDateTimeDropDown);
    grid->Col(4)->SetMaskName("any");
    grid->SetAlwaysShowEditor(true);
    const char* kinds[] = {"text", "combo", "date-time", "masked"};
    for (Integer col = 1; col <= 4; ++col) {
        SCOPED_TRACE(kinds[col - 1]);
        const std::string before = Value(col, 2);
        Click(grid->Widget(), Inside(col, 2));
        ASSERT_TRUE(ControlShown());
        SendKeyAsTyped(Qt::Key_End);
        SendKeyAsTyped(Qt::Key_E, Qt::ControlModifier, "\x05");
        SendKeyAsTyped(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "\x02");
        SendKeyAsTyped(Qt::Key_X, Qt::NoModifier, "x");
        SendKeyAsTyped(Qt::Key_P, Qt::ControlModifier, "\x10");
        Paint();
        Press(Qt::Key_Return);
        EXPECT_EQ(Value(col, 2), before + "x");
    }
    grid->SetMaskDefs(nullptr);
}

// Ctrl+End and Ctrl+Home typed in the editor, the Ctrl key going down
// first: a press that moves the caret to the text's end (start) stays in
// the editor, the next takes the current cell to the last (first) cell.
// After one click the caret is in the text; while typing it is at the end,
// so the first Ctrl+End already leaves, keeping what was typed.
TEST_F(GridActivation, CtrlEndAndCtrlHomeReachTheGridFromTheEditor) {
    auto clickNearLeft = [this](Integer col, Integer row) {
        const TRect cell = grid->CellPixels(col, row);
        Click(grid->Widget(), QPoint(cell.Left + 5, cell.Top + cell.Height() / 2));
        ASSERT_TRUE(ControlShown());
        ASSERT_TRUE(Control()->Focused());
        ASSERT_EQ(grid->EditControl()->GetSelLength(), 0);
    };
    auto ctrl = [this](int qtKey) {
        SendKeyAsTyped(qtKey, Qt::ControlModifier);
        Paint();
    };
    auto at = [this] { return std::pair(grid->CurrentDisplayCol(), grid->CurrentDisplayRow()); };
    auto cell = [](Integer col, Integer row) { return std::pair(col, row); };
    grid->PutCellValue(2, 3, Variant(std::string("abcdef")));
    clickNearLeft(2, 3);
    ctrl(Qt::Key_End);
    EXPECT_EQ(at(), cell(2, 3)) << "the caret went to the text's end";
    ctrl(Qt::Key_End);
    EXPECT_EQ(at(), cell(4, 5));

    grid->PutCellValue(3, 4, Variant(std::string("abcdef")));
    clickNearLeft(3, 4);
    ctrl(Qt::Key_Home);
    ctrl(Qt::Key_Home);
    EXPECT_EQ(at(), cell(1, 1));

    clickNearLeft(3, 4);
    TypeText("xy");
    ASSERT_TRUE(grid->IsCellEditing());
    ctrl(Qt::Key_End);
    EXPECT_EQ(at(), cell(4, 5));
    EXPECT_EQ(Value(3, 4), "xy");
    clickNearLeft(2, 2);
    TypeText("q");
    ctrl(Qt::Key_Home);
    ctrl(Qt::Key_Home);
    EXPECT_EQ(at(), cell(1, 1));
    EXPECT_EQ(Value(2, 2), "q");
}

TEST_F(GridActivation, APutValueReachesTheShownEditorUnlessTheUserIsEditingIt) {
    ASSERT_TRUE(ControlShown());
    ASSERT_EQ(Control()->GetValue().AsString(), "1,1");
    grid->PutCellValue(1, 1, Variant(std::string("new")));
    Paint();
    ASSERT_TRUE(ControlShown());
    EXPECT_EQ(Control()->GetValue().AsString(), "new");
    EXPECT_EQ(grid->EditControl()->GetSelLength(), 3) << "the whole new text is selected";
    // A value put while the user types in the editor leaves the typed text.
    TypeText("ab");
    ASSERT_TRUE(grid->IsCellEditing());
    grid->PutCellValue(1, 1, Variant(std::string("other")));
    Paint();
    EXPECT_EQ(Control()->GetValue().AsString(), "ab");
    EXPECT_EQ(Value(1, 1), "ab") << "during the edit the cell answers with its edit value";
    // Another cell's value does not touch the editor.
    grid->PutCellValue(2, 1, Variant(std::string("elsewhere")));
    Paint();
    EXPECT_EQ(Control()->GetValue().AsString(), "ab");
}

TEST_F(GridActivation, F2SentToTheFocusedGridStartsEditingWithoutAlwaysShowEditor) {
    grid->SetAlwaysShowEditor(false);
    grid->MoveToDisplayCell(2, 2);
    Paint();
    EXPECT_FALSE(ControlShown());
    ASSERT_EQ(QApplication::focusWidget(), grid->Widget());
    Press(Qt::Key_F2);
    ASSERT_TRUE(ControlShown()) << "F2 shows the editor";
    EXPECT_TRUE(Control()->Focused());
    EXPECT_EQ(Control()->GetValue().AsString(), "2,2");
    EXPECT_FALSE(grid->IsCellEditing()) << "no edit before the first change";
    // Typing in it edits after the caret F2 put at the end; Enter keeps
    // the value and edit mode ends with it.
    TypeText("q");
    EXPECT_TRUE(grid->IsCellEditing());
    Press(Qt::Key_Return);
    EXPECT_EQ(Value(2, 2), "2,2q");
    EXPECT_FALSE(grid->IsCellEditing());
    EXPECT_FALSE(ControlShown()) << "edit mode ended with the edit";
    EXPECT_EQ(QApplication::focusWidget(), grid->Widget()) << "the focus is back with the grid";
}

// Without WantTabs the grid is one stop of its window's Tab order: Tab and
// Shift+Tab leave it (from the grid or its editor) for the next and the
// previous control, never for its own editor; with it, Tab moves on a cell.
TEST_F(GridActivation, WithoutWantTabsTabAndShiftTabLeaveTheGrid) {
    auto* first = new TEdit(form);
    first->SetParent(form);
    first->SetBounds(0, 250, 80, 22);
    auto* second = new TEdit(form);
    second->SetParent(form);
    second->SetBounds(100, 250, 80, 22);
    QApplication::processEvents();
    Press(Qt::Key_Tab);
    EXPECT_EQ(grid->CurrentDisplayCol(), 2) << "WantTabs: Tab moves on a cell";
    grid->SetWantTabs(false);
    // The release goes where the press sent the focus, as on a desktop.
    auto tab = [](bool back) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        const int key = back ? Qt::Key_Backtab : Qt::Key_Tab;
        const Qt::KeyboardModifiers mods = back ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(QApplication::focusWidget(), &up);
    };
    auto inGrid = [this] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == grid->Widget() || grid->Widget()->isAncestorOf(focus));
    };
    ASSERT_TRUE(inGrid());
    tab(false);
    EXPECT_EQ(QApplication::focusWidget(), first->Widget());
    EXPECT_EQ(grid->CurrentDisplayCol(), 2);
    tab(true);
    EXPECT_TRUE(inGrid());
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), second->Widget()) << "the control before the grid, round the window";
    // From the grid window itself (no editor focused) too.
    grid->SetFocus();
    QApplication::processEvents();
    grid->Widget()->setFocus();
    tab(false);
    EXPECT_EQ(QApplication::focusWidget(), first->Widget());
}

}  // namespace
