// The wizard and its dialogs as a keyboard-only user meets them: keys go to
// the real widgets of a shown, active window, and the test reads where the
// focus went and what the controls hold.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/DesktopTestSupport.h"
#include "app/tests/WizardFixture.h"
#include "app/tests/WizardTestSupport.h"

namespace {

class WizardKeyboardTest : public WizardFixture {
protected:
    TfrmTestWork* OpenActive() {
        Open();
        EXPECT_TRUE(ActivateWindow(wizard));
        return wizard;
    }
    // The control holding the keyboard focus, by name ("" for none of ours).
    std::string Focused() const {
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; focus && i < wizard->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TControl*>(wizard->Components(i)); c && c->Widget() == focus) return c->Name();
        return focus ? "<other>" : "";
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
        if (modifiers & Qt::AltModifier) WaitForMnemonicClick();
    }
    // A key as the window system delivers it: the press to the focused
    // widget, the release to the widget focused after the press (a Tab
    // that moved the focus is released on the control it reached).
    static void KeyAsTyped(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyPress(focus, key, modifiers);
        QWidget* now = QApplication::focusWidget();
        QTest::keyRelease(now ? now : focus, key, modifiers);
    }
    static void Type(const char* text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClicks(focus, text);
    }
    // Tab until the control of that name has the focus; false when it is
    // not reached within `limit` presses.
    bool TabTo(const std::string& name, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            if (Focused() == name) return true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return Focused() == name;
    }

};

}  // namespace

// Tab and Shift+Tab leave a digit-only edit, Ctrl+A selects its text for
// typing over, and the whole configuration page is filled from the keys;
// Alt+N is Next.
TEST_F(WizardKeyboardTest, TheConfigurationPageIsFilledWithKeysAlone) {
    OpenActive();
    ASSERT_EQ(Focused(), "edtTestName");
    Type("Alg/ebra");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "edtTestID");
    Type("T7");
    ASSERT_TRUE(TabTo("edtFormNo"));
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("05x03");
    EXPECT_EQ(wizard->edtFormNo->Text(), "0503");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "edtQty");
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "edtFormNo");
    // Cut, copy and paste between the digit edits.
    Key(Qt::Key_Tab);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(wizard->edtQty->Text(), "");
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_Tab);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(wizard->edtQty->Text(), "0503");
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("4");
    EXPECT_EQ(wizard->edtTestName->Text(), "Algebra");
    EXPECT_EQ(wizard->edtQty->Text(), "4");

    Key(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
    EXPECT_EQ(wizard->Work()->N, 4);

    // The point values: each editor reached with Tab, typed over, Next.
    ASSERT_TRUE(TabTo("dbeP1"));
    for (const char* value : {"2", "3.5", "1", "4"}) {
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(value);
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
    EXPECT_DOUBLE_EQ(wizard->Work()->TotalPossible, 10.5);
}

// The answer labels are typed row by row: Tab goes through the odd row's
// six edits, then the even row's.
TEST_F(WizardKeyboardTest, AnswerLabelsTabRowByRow) {
    OpenActive();
    wizard->edtOdd[0]->SetFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 12; ++i) {
        order.push_back(Focused());
        Key(Qt::Key_Tab);
    }
    const std::vector<std::string> expected = {"edtOddA",  "edtOddB",  "edtOddC",  "edtOddD",  "edtOddE",  "edtOddF",
                                               "edtEvenA", "edtEvenB", "edtEvenC", "edtEvenD", "edtEvenE", "edtEvenF"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(Focused(), "BitBtn4");
}

// Alt+N means Next on the configuration and output pages; the names-file
// boxes answer their own key.
TEST_F(WizardKeyboardTest, AltNIsNextAndTheNamesBoxHasAKeyOfItsOwn) {
    OpenActive();
    wizard->edtTestName->SetText("Algebra");
    wizard->edtFormNo->SetText("0503");
    Key(Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(wizard->cbNamesC->Checked());
    EXPECT_TRUE(wizard->cbNames->Checked());
    EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 0);
    Key(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
}

// On the Scan Tests page, with a student's ID cell current, Alt+E (no
// shortcut there) pressed as a keyboard sends it, Alt first, types nothing:
// no edit of the cell starts and the ID stays. Alt+N is still Next.
TEST_F(WizardKeyboardTest, AltWithALetterTypesNothingIntoTheStudentsGrid) {
    OpenActive();
    wizard->edtTestName->SetText("Algebra");
    wizard->edtFormNo->SetText("0502");
    wizard->edtQty->SetText("5");
    Key(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
    Key(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
    wizard->Work()->ReceiveBytes(Frame("", "ABCDE"));
    Key(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
    wizard->Work()->ReceiveBytes(Frame("07", "ABCDA"));
    const TBookmark student = wizard->Work()->qmtData->GetBookmark();
    ASSERT_TRUE(FocusCell(wizard->dbgData, "IDNo", student));
    const std::string shown = ShownCellText(wizard->dbgData, "IDNo", student);

    for (Qt::Key letter : {Qt::Key_E, Qt::Key_Q}) {
        Key(letter, Qt::AltModifier);
        EXPECT_FALSE(EditingACell(wizard->dbgData)) << "the cell is being edited";
        EXPECT_EQ(wizard->Work()->qmtData->State(), dsBrowse);
        EXPECT_EQ(ShownCellText(wizard->dbgData, "IDNo", student), shown);
        EXPECT_EQ(wizard->Work()->qmtData->FieldByName("IDNo")->AsLargeInt(), 7);
        EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
    }
    Key(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 4);
}

// Ctrl with a letter pressed on a real keyboard under X (xdotool through
// the X server) carries the letter's control character. A student's
// answer cell reached with Up from the next student's (one click there),
// its answer selected: Ctrl+E and then Enter keep the answer "C" and the
// score.
TEST_F(WizardKeyboardTest, CtrlWithALetterOnTheXKeyboardKeepsTheStudentsAnswer) {
    std::string skip;
    if (!OnADesktop(home.Dir(), skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    // A key held by xdotool must not repeat while the program is busy.
    ASSERT_EQ(std::system("xset r off >/dev/null 2>&1"), 0) << "xset failed";
    auto x = [](const std::string& args) {
        const int rc = std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
        QTest::qWait(300);
        return rc == 0;
    };
    OpenActive();
    wizard->edtTestName->SetText("Algebra");
    wizard->edtFormNo->SetText("0502");
    wizard->edtQty->SetText("5");
    wizard->btnNext[0]->Click();
    wizard->btnNext[1]->Click();
    wizard->Work()->ReceiveBytes(Frame("", "ABCDE"));
    wizard->btnNext[2]->Click();
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
    auto* data = wizard->Work()->qmtData;
    wizard->Work()->ReceiveBytes(Frame("07", "ABCDE"));
    const TBookmark student = data->GetBookmark();
    wizard->Work()->ReceiveBytes(Frame("08", "ABCDA"));
    const TBookmark next = data->GetBookmark();
    QTest::qWait(300);

    TgrCustomDBGrid* grid = AsDBGrid(wizard->dbgData);
    const TCellPoint at = CellPoint(grid, ColumnOf(wizard->dbgData, "Q3"), next);
    ASSERT_GE(at.X, 0) << "the answer cell is not shown";
    const QPoint screen = WidgetOf(grid)->mapToGlobal(QPoint(at.X, at.Y));
    ASSERT_TRUE(x("mousemove --sync " + std::to_string(screen.x()) + " " + std::to_string(screen.y()) + " click 1"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && WidgetOf(grid)->isAncestorOf(focus)) << "the click opened no editor: " << Focused();
    ASSERT_TRUE(x("key Up"));
    ASSERT_EQ(data->GetBookmark(), student) << "Up did not reach the student";
    const std::string score = wizard->Work()->lblScore.Text();
    ASSERT_EQ(score, "Score: 5/5, 100%");
    ASSERT_TRUE(x("key ctrl+e"));
    EXPECT_FALSE(EditingACell(wizard->dbgData)) << "Ctrl+E typed into the answer";
    ASSERT_TRUE(x("key Return"));
    data->GotoBookmark(student);
    EXPECT_EQ(data->FieldByName("Q3")->AsString(), "C");
    EXPECT_EQ(ShownCellText(wizard->dbgData, "Q3", student), "C");
    EXPECT_EQ(wizard->Work()->lblScore.Text(), score);
}

// Once "Use student names file" is ticked, Tab and Shift+Tab pass through
// the names grid like any other control, and the grid shows where the
// focus is: the focused grid does not look like the unfocused one, with
// its table still empty and with a class loaded.
TEST_F(WizardKeyboardTest, TheNamesGridPassesTabOnAndShowsItsFocus) {
    const std::string file = home.Dir() + "class.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << "101\tAda Byron\r\n102\tAlan Turing\r\n103\tGrace Hopper\r\n";
    }
    OpenActive();
    QTest::mouseClick(wizard->cbNamesC->Widget(), Qt::LeftButton);
    ASSERT_TRUE(wizard->cbNamesC->Checked());
    QWidget* grid = AsControl(wizard->dbgNamesC)->Widget();
    auto inGrid = [grid] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus));
    };
    auto picture = [grid] {
        QApplication::processEvents();
        return grid->grab().toImage();
    };
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "a class loaded" : "no names yet");
        if (loaded) {
            script.AnswerFile(file);
            QTest::mouseClick(wizard->btnNamesC->Widget(), Qt::LeftButton);
            ASSERT_EQ(wizard->Work()->qmtNames->RecordCount(), 3);
        }
        wizard->edtTestName->SetFocus();
        ASSERT_TRUE(TabTo("btnNamesC"));
        KeyAsTyped(Qt::Key_Tab);
        EXPECT_TRUE(inGrid()) << Focused();
        const QImage focused = picture();
        KeyAsTyped(Qt::Key_Tab);
        EXPECT_EQ(Focused(), "cbPrintScan");
        const QImage left = picture();
        EXPECT_NE(focused, left) << "the focused grid looks like the grid the focus left";
        KeyAsTyped(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(inGrid()) << Focused();
        EXPECT_NE(picture(), left);
        KeyAsTyped(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), "btnNamesC");
    }
}

// One click on a name opens the cell's editor with the caret in the text;
// from there too Tab and Shift+Tab leave the names grid, and a name typed
// over is kept as Enter would keep it.
TEST_F(WizardKeyboardTest, TabLeavesTheNamesGridFromTheEditorAClickOpened) {
    const std::string file = home.Dir() + "class.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << "101\tAda Byron\r\n102\tAlan Turing\r\n103\tGrace Hopper\r\n";
    }
    OpenActive();
    QTest::mouseClick(wizard->cbNamesC->Widget(), Qt::LeftButton);
    script.AnswerFile(file);
    QTest::mouseClick(wizard->btnNamesC->Widget(), Qt::LeftButton);
    auto* names = wizard->Work()->qmtNames;
    ASSERT_EQ(names->RecordCount(), 3);
    names->First();
    names->Next();
    const TBookmark second = names->GetBookmark();
    names->Next();
    const TBookmark third = names->GetBookmark();
    auto clickName = [&](const TBookmark& row) {
        ASSERT_TRUE(ClickCell(wizard->dbgNamesC, "Name", row)) << "the click opened the cell's editor: " << Focused();
    };
    clickName(second);
    KeyAsTyped(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "cbPrintScan");
    clickName(second);
    KeyAsTyped(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "btnNamesC");

    // A name typed over, then Tab: the new name stays with its student.
    clickName(third);
    Type("Grace B Hopper");
    KeyAsTyped(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "cbPrintScan");
    EXPECT_EQ(ShownCellText(wizard->dbgNamesC, "Name", third), "Grace B Hopper");
    names->GotoBookmark(third);
    EXPECT_EQ(names->FieldByName("Name")->AsString(), "Grace B Hopper");
}
