/*
 * Tests the form and control layer that wraps Qt widgets, using a gtest fixture that gives each
 * test a freshly initialised application and a 400 x 300 form. Each test sets properties through
 * the wrapper API. It then checks the results through the wrapper's getters, or by reaching the
 * underlying Qt widget (Widget(), Surface(), grab()) and sending synthetic events with QTest.
 * Controls made with Make are owned by and parented to the fixture's form. Nested controls get
 * another parent by hand. Helpers in anonymous namespaces sample painted pixels, hover the mouse
 * and build a small cursor picture. Tests that type keys first show the form and wait until it is
 * the active window, and only then send keys.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QAbstractScrollArea>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <tuple>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Fixture shared by every test below. Its SetUp and TearDown bracket each test, so no form,
// control or scripted answer carries over from one test to the next.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiQueue::Reset();
        Application->Initialize();
        // Any failure the scripted prompts report becomes a non-fatal gtest failure through
        // ADD_FAILURE, so the test runs on and the message shows in the report.
        script.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
        // The form is created with Application as its owner. Tests never delete it themselves.
        form = new TForm(Application);
        // Later tests compute from these numbers. For example, 300 - ClientHeight() is the height
        // the frame takes outside the client area.
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { Application->ResetForTesting(); }
    // Builds a control of type T with the form as owner (constructor argument) and as parent
    // (SetParent). Owner and parent are set separately, so a test that nests a control elsewhere
    // calls new and SetParent itself.
    template <class T>
    T* Make() {
        auto* c = new T(form);
        c->SetParent(form);
        return c;
    }
    // A page control filling the form, with two pages; the first is shown.
    std::tuple<TPageControl*, TTabSheet*, TTabSheet*> TwoPages() {
        // alClient makes the page control fill the form, so the page sizes follow form resizes in
        // the tests that use this helper.
        auto* pc = Make<TPageControl>();
        pc->SetAlign(alClient);
        // The sheets are owned by the form but joined to the page control through SetPageControl.
        // The first one joined is the page shown.
        auto* first = new TTabSheet(form);
        first->SetPageControl(pc);
        auto* second = new TTabSheet(form);
        second->SetPageControl(pc);
        return {pc, first, second};
    }
    // Supplies queued answers to dialogs and keeps a transcript of each request, as the
    // save-dialog test reads back.
    TScriptedPrompts script;
    TForm* form = nullptr;
};

}  // namespace

// The '&' marks an accelerator and is not drawn, so the auto-sized label must measure exactly
// "Start". The reference is a separate canvas given the same font.
TEST_F(ControlsTest, LabelSizesToItsTextAndHidesAccelerators) {
    auto* l = Make<TLabel>();
    l->SetCaption("&Start");
    TCanvas measure;
    // Assign copies the label's font into the measuring canvas, so both measure with the same
    // face, size and style.
    measure.Font()->Assign(*l->Font());
    EXPECT_EQ(l->Width(), measure.TextWidth("Start"));
    EXPECT_EQ(l->Height(), measure.TextHeight("Start"));
    // Making the label bold must resize it as well. The same style is set on the measuring canvas
    // to keep the comparison fair.
    l->Font()->SetStyle(fsBold);
    measure.Font()->SetStyle(fsBold);
    EXPECT_EQ(l->Width(), measure.TextWidth("Start"));
    // After its own font was changed, the label is expected to report ParentFont false. That is
    // why the form's later font change reaches only the second label.
    EXPECT_FALSE(l->ParentFont());
    // The form's font reaches children that keep ParentFont.
    auto* other = Make<TLabel>();
    form->Font()->SetName("Times New Roman");
    EXPECT_EQ(other->Font()->Name(), "Times New Roman");
    // The label with its own font keeps the face name it had before the form's change.
    EXPECT_EQ(l->Font()->Name(), "MS Sans Serif");
}

// OnClick fires only when the checked state actually changes. The second SetChecked(true) is a
// no-op, so clicks stays 1.
TEST_F(ControlsTest, CheckAndRadioButtonsClickWhenSetInCode) {
    auto* box = Make<TCheckBox>();
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box->Checked());
    auto* a = Make<TRadioButton>();
    auto* b = Make<TRadioButton>();
    int aClicks = 0;
    a->OnClick = [&](TObject*) { ++aClicks; };
    // Both radio buttons share the form as parent. Checking b therefore unchecks a, and a's
    // OnClick is not fired by that uncheck (aClicks stays 1).
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(aClicks, 1);
    // Clearing the checked button in code is allowed and leaves no button of the pair checked.
    b->SetChecked(false);
    EXPECT_FALSE(b->Checked());
}

// Index changes made by the program do not raise OnChange. Only the Qt "activated" signal, which
// Qt emits for a user's pick, does.
TEST_F(ControlsTest, ComboChangeFiresForTheUserOnly) {
    auto* c = Make<TComboBox>();
    c->SetStyle(csDropDownList);
    for (int k = 1; k <= 24; ++k) c->Items()->Add("Port " + std::to_string(k));
    int changes = 0;
    c->OnChange = [&](TObject*) { ++changes; };
    // A new combo has no selection, reported as -1.
    EXPECT_EQ(c->ItemIndex(), -1);
    c->SetItemIndex(2);
    EXPECT_EQ(c->Text(), "Port 3");
    EXPECT_EQ(changes, 0);
    // Reaches the QComboBox behind the wrapper to act like a user. setCurrentIndex moves the
    // selection, and invoking "activated" with the same index (4) is what fires OnChange once.
    auto* q = static_cast<QComboBox*>(c->Widget());
    q->setCurrentIndex(4);
    QMetaObject::invokeMethod(q, "activated", Q_ARG(int, 4));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c->ItemIndex(), 4);
    // Index -1 deselects and empties the displayed text.
    c->SetItemIndex(-1);
    EXPECT_EQ(c->Text(), "");
    // Editable combo: typed text is the text.
    auto* e = Make<TComboBox>();
    e->Items()->Add("one");
    e->SetText("free text");
    EXPECT_EQ(e->Text(), "free text");
    EXPECT_EQ(e->ItemIndex(), -1);
}

// MaxLength also cuts text set in code, so "abcdefgh" becomes "abcde". OnChange already sees the
// cut text, as changes.front() shows.
TEST_F(ControlsTest, EditLimitsLengthAndReadOnlyBlocksTyping) {
    auto* e = Make<TEdit>();
    std::vector<std::string> changes;
    e->OnChange = [&](TObject*) { changes.push_back(e->Text()); };
    e->SetMaxLength(5);
    e->SetText("abcdefgh");
    EXPECT_EQ(e->Text(), "abcde");
    e->SetText("");
    // The form is shown and the edit focused before typing, since QTest sends its key events to
    // the widget as a user's keys.
    form->Show();
    e->SetFocus();
    // Typing seven digits into a 5-character limit keeps only the first five.
    QTest::keyClicks(e->Widget(), "1234567");
    EXPECT_EQ(e->Text(), "12345");
    // A read-only edit ignores typed keys, so the text and the last recorded change stay "12345".
    e->SetReadOnly(true);
    QTest::keyClicks(e->Widget(), "x");
    EXPECT_EQ(e->Text(), "12345");
    EXPECT_EQ(changes.front(), "abcde");
    EXPECT_EQ(changes.back(), "12345");
    // A key handler can swallow or replace characters.
    e->SetReadOnly(false);
    e->SetText("");
    e->SetMaxLength(0);
    // Setting the key to 0 swallows it. Subtracting 32 maps a lowercase ASCII letter to its
    // capital ('a' 97 -> 'A' 65). Typing "axb" therefore leaves "AB".
    e->OnKeyPress = [](TObject*, char& k) {
        if (k == 'x') k = 0;
        else if (k >= 'a' && k <= 'z') k = char(k - 32);
    };
    QTest::keyClicks(e->Widget(), "axb");
    EXPECT_EQ(e->Text(), "AB");
}

// A digit filter sees typed characters only: Tab moves on, Ctrl+A and
// Ctrl+V reach the edit, Enter and Esc press the form's default and cancel
// buttons. Edits in a coloured group keep the palette's base colour.
TEST_F(ControlsTest, CharacterFiltersLeaveControlKeysAlone) {
    // The group is given the face colour, so the colour check at the end shows that the edits do
    // not inherit it.
    auto* group = Make<TGroupBox>();
    group->SetBounds(0, 0, 300, 200);
    group->SetColor(clBtnFace);
    auto* digits = new TEdit(form);
    digits->SetParent(group);
    digits->SetBounds(10, 20, 100, 22);
    std::vector<char> seen;
    // Records every character the filter sees and refuses anything but digits and backspace by
    // clearing the key.
    digits->OnKeyPress = [&](TObject*, char& k) {
        seen.push_back(k);
        if (!(k >= '0' && k <= '9') && k != '\b') k = 0;
    };
    auto* other = new TEdit(form);
    other->SetParent(group);
    other->SetBounds(10, 60, 100, 22);
    // A default button and a cancel button on the form, for the Enter and Esc checks below.
    auto* ok = Make<TButton>();
    ok->SetBounds(10, 220, 75, 25);
    ok->SetDefault(true);
    auto* cancel = Make<TButton>();
    cancel->SetBounds(100, 220, 75, 25);
    cancel->SetCancel(true);
    std::string clicked;
    ok->OnClick = [&](TObject*) { clicked += "ok "; };
    cancel->OnClick = [&](TObject*) { clicked += "cancel "; };
    // Tab navigation and focus checks need the form to be the active window. The ASSERT stops the
    // test if activation does not happen in time.
    form->Show();
    form->Widget()->activateWindow();
    QApplication::setActiveWindow(form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    digits->SetFocus();
    // 'x' is refused by the filter, so "4x2" leaves "42".
    QTest::keyClicks(digits->Widget(), "4x2");
    EXPECT_EQ(digits->Text(), "42");
    // Ctrl+A must reach the edit and select all its text rather than be filtered as a character.
    QTest::keyClick(digits->Widget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(digits->SelText(), "42");
    // Ctrl+C copies "42", Tab moves focus to the next edit, and Ctrl+V pastes there.
    QTest::keyClick(digits->Widget(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(digits->Widget(), Qt::Key_Tab);
    EXPECT_TRUE(other->Focused());
    QTest::keyClick(other->Widget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->Text(), "42");
    // Shift+Tab goes back, so Enter and Esc are sent while the filtered edit has focus.
    QTest::keyClick(other->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(digits->Focused());
    QTest::keyClick(digits->Widget(), Qt::Key_Return);
    QTest::keyClick(digits->Widget(), Qt::Key_Escape);
    // Enter pressed the default button and Esc the cancel button, in that order.
    EXPECT_EQ(clicked, "ok cancel ");
    // The filter saw only the three typed characters. Ctrl combinations, Tab, Enter and Esc never
    // reached it.
    EXPECT_EQ(seen, (std::vector<char>{'4', 'x', '2'}));

    const QPalette palette = QApplication::palette();
    // Samples a point 6 pixels in from the right edge, halfway down, to read the field's
    // background rather than its text.
    const QImage image = digits->Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2), palette.color(QPalette::Active, QPalette::Base));
    other->SetEnabled(false);
    // A disabled edit's field must show the palette's disabled base colour.
    const QImage disabled = other->Widget()->grab().toImage();
    EXPECT_EQ(disabled.pixelColor(disabled.width() / 2, disabled.height() / 2),
              palette.color(QPalette::Disabled, QPalette::Base));
}

// A custom-drawn control that keeps the text of what it is typed.
class TTypedTextControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Text appended for each key the control accepts, read back by the non-ASCII test.
    std::string typed;

protected:
    // If the base class reports the key as handled, nothing is recorded. Otherwise the text for
    // the key from TypedText is appended, the key is cleared and true is returned, so every key
    // reaching that point is consumed here.
    bool DoKeyPress(char& key) override {
        if (TCustomControl::DoKeyPress(key)) return true;
        typed += TypedText(key);
        key = 0;
        return true;
    }
};

// Letters beyond ASCII, each one key event carrying its text as the window
// system sends it, reach every control that takes text whole, and go
// through the character filters: a digit filter refuses them as it
// refuses "a", a filter may put another character in their place, and a
// filter that lets them pass leaves them whole.
TEST_F(ControlsTest, LettersBeyondAsciiGoThroughTheFiltersWhole) {
    // Filter that refuses anything but digits and backspace.
    const TKeyPressEvent digitsOnly = [](TObject*, char& k) {
        if (!(k >= '0' && k <= '9') && k != '\b') k = 0;
    };
    const TKeyPressEvent nonAsciiAsQuery = [](TObject*, char& k) {
        if (static_cast<unsigned char>(k) >= 0x80) k = '?';
    };
    // Filter that refuses only '/', so it lets the letters pass untouched.
    const TKeyPressEvent noSlash = [](TObject*, char& k) {
        if (k == '/') k = 0;
    };
    enum Kind { edit, combo, memo, custom };
    const struct {
        const char* name;
        Kind kind;
        TKeyPressEvent filter;
        bool formPreview;  // the filter is the form's, with KeyPreview
        const char* expected;
    } cases[] = {
        {"edit", edit, nullptr, false, "7\xC3\xA9\xCE\xA9\xD0\x96/a"},
        {"edit, digit filter", edit, digitsOnly, false, "7"},
        {"edit, filter replacing", edit, nonAsciiAsQuery, false, "7?\?\?/a"},
        {"edit, filter passing", edit, noSlash, false, "7\xC3\xA9\xCE\xA9\xD0\x96" "a"},
        {"edit, form's digit filter", edit, digitsOnly, true, "7"},
        {"editable combo, digit filter", combo, digitsOnly, false, "7"},
        {"memo, filter replacing", memo, nonAsciiAsQuery, false, "7?\?\?/a"},
        {"custom-drawn", custom, nullptr, false, "7\xC3\xA9\xCE\xA9\xD0\x96/a"},
        {"custom-drawn, digit filter", custom, digitsOnly, false, "7"},
    };
    // Focus and key routing are checked on an active window, as in the filter test above.
    form->Show();
    form->Widget()->activateWindow();
    QApplication::setActiveWindow(form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // drawn is set only for the custom-drawn kind. The check at the end reads its typed text
        // instead of Text().
        TWinControl* control = nullptr;
        TTypedTextControl* drawn = nullptr;
        switch (c.kind) {
            case edit: control = Make<TEdit>(); break;
            case combo: control = Make<TComboBox>(); break;
            case memo: control = Make<TMemo>(); break;
            case custom: control = drawn = Make<TTypedTextControl>(); break;
        }
        control->SetBounds(10, 10, 200, 60);
        (c.formPreview ? form->OnKeyPress : control->OnKeyPress) = c.filter;
        // With KeyPreview on, the form's OnKeyPress sees the keys before the control does.
        form->SetKeyPreview(c.formPreview);
        control->SetFocus();
        ASSERT_TRUE(control->Focused());
        for (const char* typed : {"7", "\xC3\xA9", "\xCE\xA9", "\xD0\x96", "/", "a"}) {
            // The window system's key code for a letter is its capital's.
            const QString text = QString::fromUtf8(typed);
            // Sends a press and release to whatever widget has focus, which is the Qt widget
            // behind the control, or a child of it for the combo.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(text.toUpper()[0].unicode()), text,
                                Qt::NoModifier);
        }
        EXPECT_EQ(drawn ? drawn->typed : control->Text(), c.expected);
        // Clears the form's handler and deletes the control, so the next case starts with no
        // filter left on the form and only its own new control.
        form->OnKeyPress = nullptr;
        delete control;
    }
}

// SetItemIndex in code does not raise OnClick. Sorting reorders the stored items, so "a" moves to
// index 0.
TEST_F(ControlsTest, ListBoxAndMemoLines) {
    auto* l = Make<TListBox>();
    l->Items()->Add("b");
    l->Items()->Add("a");
    int clicks = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    l->SetItemIndex(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(l->Items()->Get(l->ItemIndex()), "a");
    l->SetSorted(true);
    EXPECT_EQ(l->Items()->Get(0), "a");
    l->Items()->Add("c");
    // The list's Text ends every line, the last one included, with CRLF.
    EXPECT_EQ(l->Items()->Text(), "a\r\nb\r\nc\r\n");
    // Reading past the last item (there are three) throws EStringListError.
    EXPECT_THROW(l->Items()->Get(7), EStringListError);

    auto* m = Make<TMemo>();
    m->Lines()->Add("first");
    m->Lines()->Add("second");
    EXPECT_EQ(m->Lines()->Count(), 2);
    // The memo's Text joins its lines with CRLF but, unlike the list's Text above, has no CRLF
    // after the last line.
    EXPECT_EQ(m->Text(), "first\r\nsecond");
    m->SetText("x\r\ny\r\nz");
    EXPECT_EQ(m->Lines()->Get(2), "z");
    m->Lines()->Delete(0);
    EXPECT_EQ(m->Lines()->Get(0), "y");
    m->Clear();
    EXPECT_EQ(m->Lines()->Count(), 0);
}

// Unlike the list box, a radio group raises OnClick when its index is set in code, so clicks is 1
// after SetItemIndex(1).
TEST_F(ControlsTest, RadioGroupItemIndexAndLayout) {
    auto* g = Make<TRadioGroup>();
    g->SetBounds(0, 0, 200, 100);
    g->Items()->Add("4 sheets");
    g->Items()->Add("8 sheets");
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    g->SetItemIndex(1);
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // The group builds one QRadioButton per item as children of its widget. They are stacked in
    // item order, the first above the second.
    auto buttons = g->Widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_LT(buttons[0]->y(), buttons[1]->y());
    // A click on the Qt button updates ItemIndex and raises OnClick a second time.
    buttons[0]->click();
    EXPECT_EQ(g->ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, PageControlProgressAndDatePicker) {
    auto* pc = Make<TPageControl>();
    auto* p1 = new TTabSheet(form);
    // One page joins through SetPageControl and the other through SetParent. Both routes are
    // expected to count as pages.
    p1->SetPageControl(pc);
    p1->SetCaption("One");
    auto* p2 = new TTabSheet(form);
    p2->SetParent(pc);
    auto* onPage = new TButton(form);
    onPage->SetParent(p2);
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(pc->PageCount(), 2);
    // Activating a page in code does not raise OnChange.
    pc->SetActivePage(p2);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_EQ(changes, 0);
    // With the first tab hidden, moving to the next page wraps past it and stays on the only
    // visible page.
    p1->SetTabVisible(false);
    pc->SelectNextPage(true);
    EXPECT_EQ(pc->ActivePage(), p2);
    // Deleting a sheet removes it from the page control.
    delete p1;
    EXPECT_EQ(pc->PageCount(), 1);

    auto* bar = Make<TProgressBar>();
    // Steps of 10 reach 10 and then 20. The third step would reach 30, past Max 25, and wraps to
    // 30 - 25 = 5.
    bar->SetMax(25);
    bar->SetStep(10);
    bar->StepIt();
    bar->StepIt();
    EXPECT_EQ(bar->Position(), 20);
    bar->StepIt();
    EXPECT_EQ(bar->Position(), 5);
    // A position beyond Max is clamped to Max.
    bar->SetPosition(99);
    EXPECT_EQ(bar->Position(), 25);

    auto* dt = Make<TDateTimePicker>();
    // The date-time is a count of days. Its whole part is the date and its fraction the time of
    // day, so 0.75 is 18 hours.
    dt->SetDateTime(45000.75);  // 2023-03-15 18:00
    EXPECT_DOUBLE_EQ(dt->Date(), 45000.0);
    EXPECT_NEAR(dt->Time(), 0.75, 1e-9);
    // Setting the date replaces the whole part and keeps the time fraction: 2.0 + 0.75.
    dt->SetDate(2.0);
    EXPECT_NEAR(dt->DateTime(), 2.75, 1e-9);
}

TEST_F(ControlsTest, ImagePlacesItsPicture) {
    auto* img = Make<TImage>();
    img->SetBounds(0, 0, 100, 50);
    TBitmap pic;
    pic.SetSize(40, 40);
    pic.Canvas()->Brush()->SetColor(clRed);
    pic.Canvas()->FillRect(Rect(0, 0, 40, 40));
    // A 40 x 40 red picture shown in a 100 x 50 control.
    img->Picture()->SetGraphic(&pic);
    // Centring puts it at ((100-40)/2, (50-40)/2) = (30, 5). Stretching fills all of 100 x 50.
    // Proportional stretch scales by min(100/40, 50/40) = 1.25 to 50 x 50, and centring that gives
    // left (100-50)/2 = 25.
    struct Case { bool stretch, proportional, center; TRect dest; };
    const Case cases[] = {
        {false, false, false, TRect(0, 0, 40, 40)},
        {false, false, true, TRect(30, 5, 70, 45)},
        {true, false, false, TRect(0, 0, 100, 50)},
        {true, true, false, TRect(0, 0, 50, 50)},
        {true, true, true, TRect(25, 0, 75, 50)},
    };
    for (const auto& k : cases) {
        img->SetStretch(k.stretch);
        img->SetProportional(k.proportional);
        img->SetCenter(k.center);
        EXPECT_EQ(img->DestRect(), k.dest);
    }
    // After the last case (stretched, proportional, centred), x 50 lies inside the picture and x
    // 10 left of it.
    img->Repaint();
    QImage s = img->Surface();
    EXPECT_EQ(QColor(s.pixel(50, 25)), QColor(Qt::red));
    EXPECT_NE(QColor(s.pixel(10, 25)), QColor(Qt::red));
    // Drawing on the image's canvas draws on its picture and shows.
    img->Picture()->Clear();
    img->Canvas()->Brush()->SetColor(clBlue);
    img->Canvas()->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(img->Picture()->Width(), 100);
    EXPECT_TRUE(img->HasInvalidRegion());
    img->Update();
    EXPECT_EQ(QColor(img->Surface().pixel(5, 5)), QColor(Qt::blue));
}

TEST_F(ControlsTest, CustomControlPaintsOnlyItsInvalidRegion) {
    auto* box = Make<TPaintBox>();
    box->SetBounds(0, 0, 50, 40);
    std::vector<TRect> clips;
    TColor paintColor = clWhite;
    box->OnPaint = [&](TObject*) {
        clips.push_back(box->Canvas()->ClipRect());
        box->Canvas()->Brush()->SetColor(paintColor);
        box->Canvas()->FillRect(Rect(0, 0, 50, 40));
    };
    // The first Update paints everything. Its clip is discarded so that only the partial repaint
    // below is inspected.
    box->Update();
    clips.clear();
    paintColor = clLime;
    // Only the invalidated rectangle is repainted. OnPaint runs once with that rectangle as its
    // clip, so filling the whole box turns only (5,5)-(15,10) lime.
    box->InvalidateRect(Rect(5, 5, 15, 10));
    EXPECT_EQ(box->InvalidBounds(), TRect(5, 5, 15, 10));
    box->Update();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], TRect(5, 5, 15, 10));
    // clLime is pure green, which QColor(Qt::green) also is.
    EXPECT_EQ(QColor(box->Surface().pixel(6, 6)), QColor(Qt::green));
    EXPECT_NE(QColor(box->Surface().pixel(20, 20)), QColor(Qt::green));
    // Invalidation is flushed by the loop without an explicit update.
    box->Invalidate();
    Application->ProcessMessages();
    EXPECT_FALSE(box->HasInvalidRegion());
    EXPECT_EQ(clips.back(), TRect(0, 0, 50, 40));
}

TEST_F(ControlsTest, ATallCustomControlShowsItsSurfacePixelForPixel) {
    // Shown in bands of lines: every line of the surface, the whole height
    // and a tall part repainted, reaches the screen as it stands.
    auto* box = Make<TPaintBox>();
    // Each row gets its own colour, and the green part also depends on the round. A row left stale
    // after the repaint in round 1 would therefore not match the surface.
    box->SetBounds(0, 0, 90, 230);
    int round = 0;
    box->OnPaint = [&](TObject*) {
        for (int y = 0; y < 230; ++y) {
            box->Canvas()->Brush()->SetColor(TColor(RGB(y, (y * 7 + round * 50) & 255, (y * 3) & 255)));
            box->Canvas()->FillRect(Rect(0, y, 90, y + 1));
        }
    };
    form->Show();
    for (round = 0; round < 2; ++round) {
        // Round 1 repaints rows 3 to 200 only. The comparison covers every row, including those
        // outside the repainted band.
        if (round == 1) box->InvalidateRect(Rect(0, 3, 90, 201));
        Application->ProcessMessages();
        const QImage shown = box->Widget()->grab().toImage();
        ASSERT_EQ(shown.height(), 230);
        int differ = 0;
        for (int y = 0; y < 230; ++y)
            for (int x = 0; x < 90; ++x) differ += (shown.pixel(x, y) & 0xFFFFFF) != (box->Surface().pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << "round " << round;
    }
}

namespace {
// Shows the split cursor over its left half.
class TSplitLeft : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Pointer tracking makes moves without a pressed button reach the control, so it can be asked
    // for a cursor on each move.
    void Track() { SetPointerTracking(true); }

protected:
    // Answers only for the left half (x below Width()/2, so below 50 for a width of 100).
    // Returning false leaves the choice to the control's own Cursor.
    bool CursorRequest(int x, int, TCursor& cursor) override {
        if (x >= Width() / 2) return false;
        cursor = crHSplit;
        return true;
    }
};

// Sends a synchronous no-button mouse move at the control's local point, with its global position
// mapped from it, then reads the cursor the widget now carries.
Qt::CursorShape HoverAt(TControl* c, int x, int y) {
    QPointF at(x, y);
    QMouseEvent e(QEvent::MouseMove, at, c->Widget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &e);
    return c->Widget()->cursor().shape();
}
}  // namespace

TEST_F(ControlsTest, ACursorRequestChoosesTheCursorByPoint) {
    auto* c = Make<TSplitLeft>();
    c->SetBounds(0, 0, 100, 50);
    c->Track();
    EXPECT_TRUE(c->Widget()->hasMouseTracking());
    // The control's own cursor is the I-beam, used wherever the request does not answer.
    c->SetCursor(crIBeam);
    EXPECT_EQ(HoverAt(c, 10, 10), Qt::SplitHCursor);
    EXPECT_EQ(HoverAt(c, 80, 10), Qt::IBeamCursor) << "unanswered: the control's Cursor";
    EXPECT_EQ(c->Cursor(), crIBeam) << "a request leaves Cursor alone";
    // Shown now, the cursor stays until the next request.
    c->ShowCursorNow(crDrag);
    EXPECT_EQ(c->Widget()->cursor().shape(), Qt::DragCopyCursor);
    // No request while a control holds the capture or a screen-wide cursor
    // is set.
    c->SetMouseCapture(true);
    EXPECT_EQ(HoverAt(c, 10, 10), Qt::DragCopyCursor);
    c->SetMouseCapture(false);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(HoverAt(c, 10, 10), Qt::DragCopyCursor);
    Screen->SetCursor(crDefault);
    // With the screen cursor back to default, requests run again.
    EXPECT_EQ(HoverAt(c, 10, 10), Qt::SplitHCursor);
    c->SetCursor(crDefault);
    // With the control's cursor back to default, the unanswered right half shows the arrow.
    EXPECT_EQ(HoverAt(c, 80, 10), Qt::ArrowCursor);
}

namespace {
// A 4 x 3 picture: a black pixel at (1, 1) ringed by white, the right
// column see-through.
TCursorPicture SmallPicture() {
    // The planes are row-major with width 4, so index y*4 + x. Every fourth entry of Shown is
    // false, which hides column 3.
    TCursorPicture p;
    p.Width = 4;
    p.Height = 3;
    p.Shown = {true, true, true, false, true, true, true, false, true, true, true, false};
    p.Black.assign(12, false);
    // Index 5 is 1*4 + 1, the pixel at (1, 1), which is also the hot spot.
    p.Black[5] = true;
    p.HotX = 1;
    p.HotY = 1;
    return p;
}
}  // namespace

TEST_F(ControlsTest, PictureCursorsAreLoadedByNameAndShownAsTheirPictures) {
    // An unregistered name loads as crDefault.
    EXPECT_EQ(LoadCursorResource("NOSUCHCURSOR"), crDefault);
    RegisterCursorResource("TESTDOT", SmallPicture());
    TCursor dot = LoadCursorResource("TESTDOT");
    EXPECT_GT(dot, 0) << "picture cursors take numbers apart from the built-in ones";
    // Registering the same name again keeps its number.
    RegisterCursorResource("TESTDOT", SmallPicture());
    EXPECT_EQ(LoadCursorResource("TESTDOT"), dot) << "registered again, the same number";
    ASSERT_NE(CursorPicture(dot), nullptr);
    // Built-in cursors have no picture.
    EXPECT_EQ(CursorPicture(crIBeam), nullptr);

    auto* c = Make<TSplitLeft>();
    c->SetBounds(0, 0, 100, 50);
    c->Track();
    c->SetCursor(dot);
    // The registered picture becomes a Qt bitmap cursor of the picture's size, with the hot spot
    // carried over.
    QCursor shown = c->Widget()->cursor();
    EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown.hotSpot(), QPoint(1, 1));
    QImage image = shown.bitmap().toImage(), mask = shown.mask().toImage();
    ASSERT_EQ(image.size(), QSize(4, 3));
    // Black where both planes are set, white where only the mask is.
    EXPECT_EQ(image.pixelIndex(1, 1), mask.pixelIndex(1, 1));
    EXPECT_NE(image.pixelIndex(0, 0), image.pixelIndex(1, 1));
    EXPECT_EQ(mask.pixelIndex(0, 0), mask.pixelIndex(1, 1));
    EXPECT_NE(mask.pixelIndex(3, 0), mask.pixelIndex(0, 0)) << "the right column is see-through";
    EXPECT_EQ(HoverAt(c, 80, 10), Qt::BitmapCursor) << "unanswered: the control's picture cursor";
    EXPECT_EQ(HoverAt(c, 10, 10), Qt::SplitHCursor);
    // A picture cursor set screen-wide becomes the application's override cursor.
    Screen->SetCursor(dot);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    Screen->SetCursor(crDefault);

    // Pictures that cannot be shown are refused.
    TCursorPicture noPixels;
    TCursorPicture shortPlane = SmallPicture();
    shortPlane.Black.pop_back();
    TCursorPicture hotOutside = SmallPicture();
    hotOutside.HotX = 4;
    for (const TCursorPicture& bad : {noPixels, shortPlane, hotOutside})
        EXPECT_THROW(RegisterCursorResource("TESTBAD", bad), EInvalidOperation);
    // A refused registration leaves the name unknown.
    EXPECT_EQ(LoadCursorResource("TESTBAD"), crDefault);
}

TEST_F(ControlsTest, PanelAndAlignment) {
    // The top-aligned panel takes the full client width at height 30, and the client-aligned one
    // takes everything below it.
    auto* top = Make<TPanel>();
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto* client = Make<TPanel>();
    client->SetAlign(alClient);
    client->SetCaption("Centre");
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, form->ClientWidth(), 30));
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 30, form->ClientWidth(), form->ClientHeight() - 30));
    // Shrinking the client height to 200 leaves 200 - 30 = 170 for the client panel.
    form->SetClientHeight(200);
    EXPECT_EQ(client->Height(), 170);
    client->Repaint();
    // The caption's ink lies around the centre.
    const QImage& s = client->Surface();
    int dark = 0;
    // Counts dark pixels (grey below 100) across the middle row, where the centred caption lies.
    for (int x = 0; x < s.width(); ++x) dark += qGray(s.pixel(x, s.height() / 2)) < 100;
    EXPECT_GT(dark, 0);
    // 5 pixels in from the left edge, the middle row shows the plain face colour.
    EXPECT_EQ(qGray(s.pixel(5, s.height() / 2)), qGray(ToQColor(clBtnFace).rgb()));
}

TEST_F(ControlsTest, ButtonsWithGlyphsAndKinds) {
    auto* b = Make<TBitBtn>();
    // The OK kind sets the caption, the modal result and the default flag together.
    b->SetKind(bkOK);
    EXPECT_EQ(b->Caption(), "OK");
    EXPECT_EQ(b->ModalResult(), mrOk);
    EXPECT_TRUE(b->Default());
    TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
    glyph.Canvas()->Brush()->SetColor(clNavy);
    glyph.Canvas()->FillRect(Rect(4, 4, 12, 12));
    // The fuchsia background of the glyph comes out fully transparent and the navy centre fully
    // opaque.
    QImage icon = GlyphImage(&glyph, 1);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(8, 8)), 255);

    auto* s1 = Make<TSpeedButton>();
    auto* s2 = Make<TSpeedButton>();
    // Speed buttons with the same group index act as a set: pressing one releases the other.
    s1->SetGroupIndex(1);
    s2->SetGroupIndex(1);
    int clicks = 0;
    s1->OnClick = [&](TObject*) { ++clicks; };
    s1->Click();
    EXPECT_TRUE(s1->Down());
    s2->Click();
    EXPECT_FALSE(s1->Down());
    EXPECT_TRUE(s2->Down());
    // Releasing s1 through s2's click does not raise s1's OnClick, so clicks stays 1.
    EXPECT_EQ(clicks, 1);
    s2->SetGlyph(&glyph);
    EXPECT_EQ(s2->Glyph()->Width(), 16);
}

TEST_F(ControlsTest, MenuItemsClickAndFileDialogsAsk) {
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Copy");
    int clicks = 0;
    item->OnClick = [&](TObject*) { ++clicks; };
    menu->Items()->Add(item);
    // A disabled item ignores Click, so only the first call counts.
    item->Click();
    item->SetEnabled(false);
    item->Click();
    EXPECT_EQ(clicks, 1);

    TSaveDialog save(nullptr);
    save.Filter = "Comma separated (*.csv)|*.csv|All files (*.*)|*.*";
    save.DefaultExt = "csv";
    save.Title = "Export results";
    // Answers are consumed in order: the first Execute gets a file name, the second a cancel.
    script.AnswerFile("/tmp/results").AnswerCancel("Export");
    EXPECT_TRUE(save.Execute());
    // DefaultExt is appended to a name given without an extension.
    EXPECT_EQ(save.FileName, "/tmp/results.csv");
    EXPECT_FALSE(save.Execute());
    // A cancelled Execute returns false and keeps the earlier file name.
    EXPECT_EQ(save.FileName, "/tmp/results.csv");
    // Each request is recorded with the dialog's title, and its filter is passed on unchanged.
    EXPECT_EQ(script.TranscriptText(), "Save: Export results\nSave: Export results\n");
    EXPECT_EQ(script.Transcript()[0].Request.Filter, save.Filter);
}

// A window's menu bar sits above the client area, shows each item's
// shortcut, and runs an item when its key reaches any control of the
// window, before the window's own key handlers; a disabled item takes its
// key and does nothing.
TEST_F(ControlsTest, MenuBarTakesItsRoomAndRunsShortcuts) {
    // KeyPreview lets the form's OnKeyDown see keys typed in its controls, so the shortcut checks
    // can tell whether a key reached the form.
    form->SetKeyPreview(true);
    auto* top = Make<TPanel>();
    top->SetAlign(alTop);
    top->SetHeight(26);
    auto* edit = Make<TEdit>();
    edit->SetBounds(10, 40, 100, 21);
    // Taken before the menu is set, so the drop in client height measures the bar.
    const int clientBefore = form->ClientHeight();
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    int prints = 0, nexts = 0, keyDowns = 0;
    auto* print = new TMenuItem(form);
    print->SetCaption("&Print");
    print->SetShortCut("Ctrl+P");
    print->OnClick = [&](TObject*) { ++prints; };
    file->Add(print);
    auto* line = new TMenuItem(form);
    // A "-" caption becomes a separator.
    line->SetCaption("-");
    file->Add(line);
    auto* next = new TMenuItem(form);
    next->SetCaption("&Next");
    next->SetShortCut("Ctrl+PgDn");
    next->OnClick = [&](TObject*) { ++nexts; };
    file->Add(next);
    form->OnKeyDown = [&](TObject*, Word16& key, TShiftState) {
        // The Ctrl key itself also arrives as a key-down, so it is not counted.
        if (key != VK_CONTROL) ++keyDowns;
    };
    form->SetMenu(menu);
    form->Show();
    const int bar = form->MenuHeight();
    EXPECT_GT(bar, 10);
    EXPECT_EQ(form->ClientHeight(), clientBefore - bar);
    // The panel and the edit keep their client positions, below the bar.
    EXPECT_EQ(top->Widget()->mapTo(form->Widget(), QPoint(0, 0)), QPoint(0, bar));
    EXPECT_EQ(edit->Widget()->mapTo(form->Widget(), QPoint(0, 0)), QPoint(10, 40 + bar));
    QMenuBar* qbar = menu->MenuBar();
    ASSERT_EQ(qbar->actions().size(), 1);
    EXPECT_EQ(qbar->actions()[0]->text(), "&File");
    ASSERT_TRUE(qbar->actions()[0]->menu());
    // The Qt action text carries the shortcut after a tab.
    EXPECT_EQ(qbar->actions()[0]->menu()->actions()[0]->text(), "&Print\tCtrl+P");
    QAction* separator = qbar->actions()[0]->menu()->actions()[1];
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_TRUE(separator->text().isEmpty());  // no stray "-" beside the line

    // Shortcuts typed in the edit run their items and never reach the form's OnKeyDown.
    QTest::keyClick(edit->Widget(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(edit->Widget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(keyDowns, 0);
    print->SetEnabled(false);
    // A disabled item still takes its shortcut, so the form does not see Ctrl+P.
    QTest::keyClick(edit->Widget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(keyDowns, 0);
    QTest::keyClick(edit->Widget(), Qt::Key_Q, Qt::ControlModifier);  // no item: the form sees it
    EXPECT_GT(keyDowns, 0);
    // Resizing keeps the bar across the top and the client area below it.
    form->SetBounds(0, 0, 500, 350);
    EXPECT_EQ(qbar->width(), form->ClientWidth());
    // 300 - clientBefore is the frame's share of the old height. The new client height is 350
    // minus that share minus the bar.
    EXPECT_EQ(form->ClientHeight(), 350 - (300 - clientBefore) - bar);
    EXPECT_EQ(top->Width(), form->ClientWidth());

    Word16 key;
    TShiftState shift;
    EXPECT_TRUE(TextToShortCut("Ctrl+Shift+F5", key, shift));
    // Function keys are consecutive codes, so F5 is VK_F1 + 4.
    EXPECT_EQ(key, VK_F1 + 4);
    EXPECT_EQ(shift, (TShiftState{ssCtrl, ssShift}));
    // An unknown modifier or key name makes the parse fail.
    EXPECT_FALSE(TextToShortCut("Hyper+P", key, shift));
    EXPECT_FALSE(TextToShortCut("Ctrl+Banana", key, shift));
}

namespace {
// The darkest pixel of a control as painted, by its grey level.
int DarkestGrey(TControl* c) {
    // Grey level of every pixel of the control as grabbed. 255 is the result only if every pixel
    // is white.
    QImage image = c->Widget()->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}
}  // namespace

// A disabled control's text is painted in the palette's disabled colour,
// also when its font has a colour of its own.
TEST_F(ControlsTest, DisabledControlsPaintGreyedText) {
    const int disabledGrey = qGray(form->Widget()->palette().color(QPalette::Disabled, QPalette::ButtonText).rgb());
    // Below about 60 the disabled colour could not be told apart from black text, and the checks
    // below would prove nothing.
    ASSERT_GT(disabledGrey, 60) << "the style's disabled text is not lighter than black";
    auto* button = Make<TButton>();
    button->SetBounds(10, 10, 160, 30);
    button->SetCaption("&Store Results");
    auto* label = Make<TLabel>();
    label->SetBounds(10, 60, 160, 20);
    label->Font()->SetColor(clNavy);
    label->SetCaption("Checking Port 1");
    form->Show();
    for (TControl* c : {static_cast<TControl*>(button), static_cast<TControl*>(label)}) {
        SCOPED_TRACE(c->ClassName());
        c->SetEnabled(true);
        // Enabled text must be clearly darker than the disabled grey. Disabled, nothing may be
        // darker than that grey by more than 8 levels, even for the label's navy font.
        EXPECT_LT(DarkestGrey(c), disabledGrey - 30);
        c->SetEnabled(false);
        EXPECT_GE(DarkestGrey(c), disabledGrey - 8);
    }
}

TEST_F(ControlsTest, AnchoredControlsKeepTheirDistanceToTheEdges) {
    // Anchored distances are measured from this client size.
    const int w = form->ClientWidth(), h = form->ClientHeight();
    auto* all = Make<TPanel>();
    all->SetBounds(8, 56, w - 35, h - 175);
    all->SetAnchors(akLeft | akTop | akRight | akBottom);
    auto* corner = Make<TButton>();
    corner->SetBounds(w - 90, h - 40, 80, 28);
    corner->SetAnchors(akRight | akBottom);
    auto* plain = Make<TButton>();
    plain->SetBounds(10, 10, 80, 28);

    form->SetBounds(0, 0, 600, 450);
    // The anchored controls follow the growth in client size: the four-side panel grows by dw and
    // dh, and the corner button moves by them. The unanchored button stays put.
    const int dw = form->ClientWidth() - w, dh = form->ClientHeight() - h;
    ASSERT_GT(dw, 0);
    EXPECT_EQ(all->BoundsRect(), Bounds(8, 56, w - 35 + dw, h - 175 + dh));
    EXPECT_EQ(corner->BoundsRect(), Bounds(w - 90 + dw, h - 40 + dh, 80, 28));
    EXPECT_EQ(plain->BoundsRect(), Bounds(10, 10, 80, 28));

    // Placed again by the program, the control takes its new distances.
    all->SetBounds(8, 56, 100, 100);
    form->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(all->Width(), 100 - (600 - 500));
    EXPECT_EQ(all->Height(), 100 - (450 - 400));
}

TEST_F(ControlsTest, PagesNotShownYetHaveTheShownPagesSize) {
    // Every page of a page control has the size of the one shown, so a
    // control anchored on a page not shown yet keeps its distances when the
    // page comes up (a grid stretched to the page's edges once covered the
    // buttons below it that way).
    auto [pc, first, second] = TwoPages();
    form->Show();
    // Lets the layout settle before the sizes are read.
    QApplication::processEvents();
    ASSERT_GT(first->Width(), 100);
    EXPECT_EQ(second->Width(), first->Width());
    EXPECT_EQ(second->Height(), first->Height());

    auto* grid = new TPanel(form);
    grid->SetParent(second);
    // The grid is laid out against the hidden page's size. If that size were wrong, activating the
    // page would stretch the grid over the button below it.
    grid->SetBounds(8, 56, second->ClientWidth() - 30, second->ClientHeight() - 120);
    grid->SetAnchors(akLeft | akTop | akRight | akBottom);
    auto* button = new TButton(form);
    button->SetParent(second);
    button->SetBounds(8, second->ClientHeight() - 40, 80, 28);
    pc->SetActivePage(second);
    QApplication::processEvents();
    // After the page is shown, the grid still ends above the button and keeps its 30-pixel margin.
    EXPECT_LT(grid->BoundsRect().Bottom, button->Top());
    EXPECT_EQ(grid->Width(), second->ClientWidth() - 30);

    // Resized while another page is shown, the hidden page follows too.
    pc->SetActivePage(first);
    // Resized while the first page is shown, the hidden page and its anchored grid follow too.
    form->SetBounds(0, 0, 500, 400);
    QApplication::processEvents();
    EXPECT_EQ(second->Width(), first->Width());
    EXPECT_EQ(grid->Width(), second->ClientWidth() - 30);
}

TEST_F(ControlsTest, ScrollBoxScrollsOnlyWhatDoesNotFit) {
    // Filled while its page was not shown yet, then shown at its full size:
    // a content that fits needs no scrolling; a taller one scrolls down only.
    auto [pc, first, second] = TwoPages();
    auto* box = new TScrollBox(form);
    box->SetParent(second);
    // The three rows end at 10 + 50 + 22 = 82 down and 50 across, well within 300 x 200, so
    // neither bar has any range.
    box->SetBounds(8, 8, 300, 200);
    for (int row = 0; row < 3; ++row) {
        auto* edit = new TEdit(form);
        edit->SetParent(box);
        edit->SetBounds(10, 10 + 25 * row, 40, 22);
    }
    form->Show();
    pc->SetActivePage(second);
    QApplication::processEvents();
    auto* area = static_cast<QAbstractScrollArea*>(box->Widget());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

    auto* low = new TEdit(form);
    low->SetParent(box);
    // An edit ending at 422 makes the content taller than the view, so only the vertical bar gets
    // a range.
    low->SetBounds(10, 400, 40, 22);
    QApplication::processEvents();
    EXPECT_GT(area->verticalScrollBar()->maximum(), 200);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the vertical bar's room is left for it";
}

namespace {
// The first row, from the top, where the column x of a control is darker
// than the form's face colour; -1 where it never is.
int FirstDarkRow(TControl* c, int x) {
    const QImage image = c->Widget()->grab().toImage();
    // A pixel counts as dark when its grey level is more than 40 below the face colour's.
    const int face = qGray(ToQColor(clBtnFace).rgb());
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < face - 40) return y;
    return -1;
}
}  // namespace

// The frame of a group box and of a radio group runs through the middle of
// its caption: forms place their first control about 16 pixels down, and a
// frame drawn below the caption crossed that control (the "Printer" radio
// button of the output options, the first radio button of the analysis
// dialog).
TEST_F(ControlsTest, GroupFramesRunThroughTheCaption) {
    auto* box = Make<TGroupBox>();
    box->SetBounds(10, 10, 160, 120);
    // The radio button inside sits 16 pixels down, where a frame drawn below the caption would
    // cross it.
    box->SetCaption("Report &Destination");
    auto* radio = new TRadioButton(form);
    radio->SetParent(box);
    radio->SetBounds(8, 16, 140, 17);
    radio->SetCaption("Printer");
    auto* group = Make<TRadioGroup>();
    group->SetBounds(200, 10, 160, 120);
    group->SetCaption("Range");
    form->Show();
    QApplication::processEvents();
    for (TControl* c : {static_cast<TControl*>(box), static_cast<TControl*>(group)}) {
        SCOPED_TRACE(c->ClassName());
        // Half the font's line height is where the frame's top line is expected.
        const int half = QFontMetrics(c->Widget()->font()).height() / 2;
        // Left of the caption the frame's top line is the first dark pixel;
        // inside the caption the text comes first, above the line.
        EXPECT_EQ(FirstDarkRow(c, 3), half);
        EXPECT_LT(FirstDarkRow(c, 3), radio->Top());
        int inCaption = -1;
        // Within columns 9 to 20 the caption's ink begins above the line.
        for (int x = 9; x <= 20; ++x)
            if (const int y = FirstDarkRow(c, x); y >= 0 && (inCaption < 0 || y < inCaption)) inCaption = y;
        EXPECT_GE(inCaption, 0);
        EXPECT_LT(inCaption, half);
        // The right edge stays inside the control.
        EXPECT_EQ(FirstDarkRow(c, c->Width() - 2), half);
    }
}
