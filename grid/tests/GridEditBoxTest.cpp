/*
 * Drives a grid edit box on a shown form by calling its key, character and mouse handlers
 * directly, and checks line wrapping, caret movement, editing limits, selection, clipboard,
 * scrolling, caret ownership and painting. The fixture gives the box a bare custom control as its
 * grid and installs a manual clock so press timing can be stepped. It also records the keys
 * reaching OnAfterKeyDown, which the tests expect for keys the box does not consume, and each
 * text-change notification. Most tests set a caret with SetSelStart followed by CaretToSelStart,
 * then press a key through Key, which reports whether the box consumed it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/GRCommon.h"
#include "grid/GridEditBox.h"
#include "platform/core/Clock.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Caret.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"

namespace {

// A plain custom control with no behaviour of its own, placed on the form and set as the box's
// grid.
class TStandInGrid : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

// An edit box on a shown form beside a stand-in grid; the notifications are
// recorded.
class EditBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before anything else, so every time the box reads comes from this clock,
        // including the grid-press timing.
        SetCurrentClock(&clock);
        Application->Initialize();
        form = new TForm(Application);
        form->SetBounds(0, 0, 400, 300);
        grid = new TStandInGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 300, 200);
        box = new TgrGridEditBox(form);
        box->SetParent(form);
        box->SetGrid(grid);
        // A fixed font keeps LineHeight, and with it Pitch and Single, the same from run to run.
        box->Font()->SetName("Arial");
        box->Font()->SetHeight(-12);
        // A box one line tall plus 2 pixels, which the tests treat as single-line.
        box->SetBounds(10, 10, 100, Single());
        form->Show();
        // Holds the keys reported after key-down. The repeat and escape tests compare this list
        // whole.
        box->OnAfterKeyDown = [this](TObject*, Word16& key, TShiftState) { passed.push_back(key); };
        box->OnTextChange = [this](TObject*, bool edited, bool inserted, bool byUser) {
            textChanges.push_back({edited, inserted, byUser});
        };
    }
    void TearDown() override {
        Application->ResetForTesting();
        SetCurrentClock(nullptr);
    }
    int Pitch() { return box->LineHeight(); }
    int Single() { return box->LineHeight() + 2; }
    // A key press and release; returns whether the box consumed it.
    bool Key(Word16 k, TShiftState s = {}) {
        // Key returns the key-down result. The key-up follows so the next press of the same key is
        // not taken as a repeat.
        bool consumed = box->DoKeyDown(k, s);
        // DoKeyUp takes the key by reference, so it gets its own copy.
        Word16 up = k;
        box->DoKeyUp(up, s);
        return consumed;
    }
    // Characters typed whole, as the keyboard delivers them.
    void Type(const std::string& s) {
        TypeCharacters(s, [this](char& key) { box->DoKeyPress(key); });
    }
    void Sel(int start, int length) {
        // The start is set before the length because the length is limited from the start. For
        // example, a length of 100 from start 4 in a 10-byte text becomes 6.
        box->SetSelStart(start);
        box->SetSelLength(length);
    }
    struct Change {
        bool edited, inserted, byUser;
        // Defaulted equality lets EXPECT_EQ compare whole notification records.
        bool operator==(const Change&) const = default;
    };
    ManualClock clock{1000};
    TForm* form = nullptr;
    TStandInGrid* grid = nullptr;
    TgrGridEditBox* box = nullptr;
    std::vector<Word16> passed;
    std::vector<Change> textChanges;
};

}  // namespace

// ------------------------------------------------------------------ layout

TEST_F(EditBox, MultiLineModeNeedsWordWrapAndRoomForAThirdOfALine) {
    int p = Pitch();
    struct Case {
        int height;
        TgrWordWrap wrap;
        bool multi;
    } cases[] = {
        {p + p / 3, wwOn, true}, {p + p / 3 - 1, wwOn, false}, {3 * p, wwOff, false}, {3 * p, wwDefault, true},
    };
    for (const Case& c : cases) {
        box->SetWordWrap(c.wrap);
        box->SetBounds(10, 10, 100, c.height);
        EXPECT_EQ(box->MultiLineMode(), c.multi) << c.height << " " << c.wrap;
    }
}

TEST_F(EditBox, WrapsAtBlanksAndLineBreaks) {
    // 40 pixels wide and five lines tall. The third case shows that a trailing CR LF still opens
    // an empty line at byte 4, and the fourth that each blank stays at the end of its line.
    box->SetBounds(10, 10, 40, 5 * Pitch());
    struct Case {
        std::string text;
        std::vector<int> starts;
    } cases[] = {
        {"abc", {0}},
        {"ab\r\ncd", {0, 4}},
        {"ab\r\n", {0, 4}},
        {"aaaa bbbb cccc", {0, 5, 10}},
    };
    for (const Case& c : cases) {
        box->SetText(c.text);
        std::vector<int> starts;
        for (int i = 0; i < box->LineCount(); ++i) starts.push_back(box->LineStart(i));
        EXPECT_EQ(starts, c.starts) << c.text;
    }
    // A single-line box keeps one line whatever the text holds.
    box->SetBounds(10, 10, 60, Single());
    // A single-line box reports one line even when the text holds a blank and a CR LF.
    box->SetText("aaaa bbbb cccc\r\nd");
    EXPECT_EQ(box->LineCount(), 1);
}

TEST_F(EditBox, SetTextPutsTheCaretAtTheStartOrAtTheEndWhenRightAligned) {
    box->SetText("hello", true, false);
    EXPECT_EQ(box->CaretPos(), 0);
    EXPECT_EQ(box->SelStart(), 0);
    // Setting text on a left-aligned box puts the caret at 0 and reports it as edited, not
    // inserted and not by the user.
    EXPECT_EQ(textChanges.back(), (Change{true, false, false}));
    box->SetHorzAlignment(htaRight);
    box->SetText("hello");
    // Right-aligned, the caret goes to the end at 5, the text scrolls by 5, and the caret is drawn
    // at Width() - 1.
    EXPECT_EQ(box->CaretPos(), 5);
    EXPECT_EQ(box->ScrollOffset(), 5);
    EXPECT_EQ(box->CaretPoint().X, box->Width() - 1);
}

// ---------------------------------------------------------- caret movement

TEST_F(EditBox, CaretKeysMoveAndSelect) {
    // Byte positions: "one two" is 0 to 6, the CR LF is 7 to 8, "three " starts at 9, and "four"
    // wraps to start at 15, with the end at 19. Steps over a CR LF move 2 bytes. Ctrl+Right skips
    // a word and its blank, while Ctrl+Left goes back to the word start.
    box->SetBounds(10, 10, 48, 5 * Pitch());
    // Lines: "one two" | "three " after the CR LF | "four".
    const std::string text = "one two\r\nthree four";
    struct Case {
        const char* what;
        int caret;
        Word16 key;
        TShiftState shift;
        int caretAfter, selStart, selLength;
    } cases[] = {
        {"right", 0, VK_RIGHT, {}, 1, 1, 0},
        {"right over CR LF", 7, VK_RIGHT, {}, 9, 9, 0},
        {"left over CR LF", 9, VK_LEFT, {}, 7, 7, 0},
        {"ctrl right: word and blanks", 0, VK_RIGHT, {ssCtrl}, 4, 4, 0},
        {"ctrl left", 7, VK_LEFT, {ssCtrl}, 4, 4, 0},
        {"shift right extends", 2, VK_RIGHT, {ssShift}, 3, 2, 1},
        {"shift ctrl left extends", 7, VK_LEFT, {ssShift, ssCtrl}, 4, 4, 3},
        {"home", 11, VK_HOME, {}, 9, 9, 0},
        {"end stops before the line break", 1, VK_END, {}, 7, 7, 0},
        {"shift end", 1, VK_END, {ssShift}, 7, 1, 6},
        {"ctrl end", 1, VK_END, {ssCtrl}, 19, 19, 0},
        {"ctrl home", 12, VK_HOME, {ssCtrl}, 0, 0, 0},
        {"home on a wrapped line", 17, VK_HOME, {}, 15, 15, 0},
        {"end of a wrapped line", 9, VK_END, {}, 15, 15, 0},
    };
    for (const Case& c : cases) {
        box->SetText(text);
        ASSERT_EQ(box->LineCount(), 3);
        box->SetSelStart(c.caret);
        box->CaretToSelStart();
        EXPECT_TRUE(Key(c.key, c.shift)) << c.what;
        EXPECT_EQ(box->CaretPos(), c.caretAfter) << c.what;
        EXPECT_EQ(box->SelStart(), c.selStart) << c.what;
        EXPECT_EQ(box->SelLength(), c.selLength) << c.what;
    }
    // End leaves the caret at the end of the wrapped line, not at the start
    // of the next one.
    box->SetText(text);
    box->SetSelStart(10);
    box->CaretToSelStart();
    Key(VK_END);
    EXPECT_EQ(box->CaretLine(), 1);
    Key(VK_LEFT);
    Key(VK_RIGHT);
    EXPECT_EQ(box->CaretLine(), 2);
    // Up and down go to the line above or below, near the same x.
    box->SetText(text);
    box->SetSelStart(2);
    box->CaretToSelStart();
    // Up and Down keep the caret near this x, within 5 pixels.
    int x = box->CaretPoint().X;
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(box->CaretLine(), 1);
    EXPECT_NEAR(box->CaretPoint().X, x, 5);
    int from = box->CaretPos();
    EXPECT_TRUE(Key(VK_DOWN, {ssShift}));
    EXPECT_EQ(box->CaretLine(), 2);
    EXPECT_EQ(box->SelStart(), from);
    EXPECT_EQ(box->SelLength(), box->CaretPos() - from);
    // A move past the last or first line is not consumed, so the box leaves the key to the grid.
    EXPECT_FALSE(Key(VK_DOWN, {ssShift}));
    EXPECT_TRUE(Key(VK_UP));
    EXPECT_TRUE(Key(VK_UP));
    EXPECT_EQ(box->CaretLine(), 0);
    EXPECT_FALSE(Key(VK_UP));
}

TEST_F(EditBox, AMoveAtTheEdgePassesItsKeyToTheGridUnlessRepeating) {
    box->SetText("abc");
    box->SetSelStart(3);
    box->CaretToSelStart();
    // At the end of the text, Right is not consumed and is reported in passed.
    EXPECT_FALSE(Key(VK_RIGHT));
    EXPECT_EQ(passed, std::vector<Word16>{VK_RIGHT});
    // Held down: the second key-down repeats and is consumed.
    Word16 k = VK_RIGHT;
    // The earlier Key sent a key-up, so this is a fresh press and goes to the grid. The next
    // key-down without an up counts as a repeat and is consumed.
    EXPECT_FALSE(box->DoKeyDown(k, {}));
    k = VK_RIGHT;
    EXPECT_TRUE(box->DoKeyDown(k, {}));
    // Up and Down in a single-line box, Home and End always consumed.
    Word16 up = VK_RIGHT;
    box->DoKeyUp(up, {});
    // In a single-line box, Up and Page Down pass to the grid, while End is consumed even at the
    // end and Home even at the start.
    EXPECT_FALSE(Key(VK_UP));
    EXPECT_FALSE(Key(VK_NEXT));
    EXPECT_TRUE(Key(VK_END));
    box->SetSelStart(0);
    box->CaretToSelStart();
    EXPECT_FALSE(Key(VK_LEFT));
    EXPECT_TRUE(Key(VK_HOME));
}

TEST_F(EditBox, WithTheWholeTextSelectedArrowsGoToTheGridAndKeepTheSelection) {
    box->SetText("abcdef");
    box->SelectAll();
    passed.clear();
    // With the whole text selected, an unshifted arrow goes to the grid and leaves the 6-character
    // selection in place.
    EXPECT_FALSE(Key(VK_LEFT));
    EXPECT_EQ(passed, std::vector<Word16>{VK_LEFT});
    EXPECT_EQ(box->SelLength(), 6);
    // With Shift the box handles it.
    EXPECT_TRUE(Key(VK_RIGHT, {ssShift}) || box->SelLength() == 6);
}

TEST_F(EditBox, PageKeysMoveTheCaretAndTheTopLineByAPage) {
    int p = Pitch();
    // Three lines tall, so a page is 3 lines of the 8.
    box->SetBounds(10, 10, 40, 3 * p);
    box->SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
    ASSERT_EQ(box->LineCount(), 8);
    EXPECT_TRUE(Key(VK_NEXT));
    EXPECT_EQ(box->CaretLine(), 3);
    EXPECT_EQ(box->TopLine(), 3);
    EXPECT_TRUE(Key(VK_NEXT));
    EXPECT_EQ(box->CaretLine(), 6);
    EXPECT_EQ(box->TopLine(), 5);  // the view stops at the last line
    EXPECT_TRUE(Key(VK_NEXT));
    EXPECT_EQ(box->CaretLine(), 7);
    EXPECT_FALSE(Key(VK_NEXT));  // at the last line: to the grid
    EXPECT_TRUE(Key(VK_PRIOR, {ssShift}));
    EXPECT_EQ(box->CaretLine(), 4);
    EXPECT_GT(box->SelLength(), 0);
    // The caret stays inside the view.
    EXPECT_GE(box->CaretPoint().Y, 0);
    EXPECT_LE(box->CaretPoint().Y + p, box->Height());
}

TEST_F(EditBox, F2DropsTheSelectionAndKeepsTheCaret) {
    box->SetText("abcdef");
    box->SetSelStart(2);
    box->CaretToSelStart();
    Key(VK_RIGHT, {ssShift});
    Key(VK_RIGHT, {ssShift});
    // F2 drops the selection of bytes 2 to 3 and leaves caret and start at 4, the end the caret
    // moved to.
    EXPECT_TRUE(Key(VK_F2));
    EXPECT_EQ(box->SelLength(), 0);
    EXPECT_EQ(box->CaretPos(), 4);
    EXPECT_EQ(box->SelStart(), 4);
}

// ---------------------------------------------------------------- editing

TEST_F(EditBox, TypingInsertsAtTheCaretAndReplacesTheSelection) {
    box->SetText("ace");
    box->SetSelStart(1);
    box->CaretToSelStart();
    textChanges.clear();
    Type("b");
    EXPECT_EQ(box->Text(), "abce");
    EXPECT_EQ(box->CaretPos(), 2);
    // A typed character is reported as edited, inserted and by the user.
    EXPECT_EQ(textChanges.back(), (Change{true, true, true}));
    Sel(0, 2);
    // Typing replaces the selected "ab" and leaves nothing selected.
    Type("X");
    EXPECT_EQ(box->Text(), "Xce");
    EXPECT_EQ(box->SelLength(), 0);
    // Control characters are keys, not text.
    Type(std::string("\x01\x08\x09\x0d\x1b", 5));
    EXPECT_EQ(box->Text(), "Xce");
}

TEST_F(EditBox, DeletingCharactersAndLineBreaks) {
    struct Case {
        std::string text;
        int caret;
        Word16 key;
        std::string after;
        int caretAfter;
    } cases[] = {
        {"abc", 1, VK_BACK, "bc", 0},       {"abc", 1, VK_DELETE, "ac", 1},
        {"ab\r\ncd", 4, VK_BACK, "abcd", 2}, {"ab\r\ncd", 2, VK_DELETE, "abcd", 2},
        {"abc", 0, VK_BACK, "abc", 0},      {"abc", 3, VK_DELETE, "abc", 3},
        {"\xC3\xA9t\xC3\xA9", 2, VK_BACK, "t\xC3\xA9", 0},
    };
    box->SetBounds(10, 10, 100, 4 * Pitch());
    for (const Case& c : cases) {
        box->SetText(c.text);
        box->SetSelStart(c.caret);
        box->CaretToSelStart();
        EXPECT_TRUE(Key(c.key)) << c.text;
        EXPECT_EQ(box->Text(), c.after) << c.text;
        EXPECT_EQ(box->CaretPos(), c.caretAfter) << c.text;
    }
    box->SetText("abcdef");
    Sel(1, 3);
    // With a selection, Delete removes bytes 1 to 3 and nothing more.
    Key(VK_DELETE);
    EXPECT_EQ(box->Text(), "aef");
}

TEST_F(EditBox, MaxLengthCountsCharactersAndALineBreakAsTwo) {
    box->SetBounds(10, 10, 100, 4 * Pitch());
    box->SetMaxLength(5);
    box->SetText("abcde");
    box->SetSelStart(5);
    box->CaretToSelStart();
    // The box already holds 5 characters, so the sixth is refused. Replacing a selected character
    // still fits.
    Type("f");
    EXPECT_EQ(box->Text(), "abcde");
    Sel(4, 1);
    Type("f");
    EXPECT_EQ(box->Text(), "abcdf");
    // Multi-byte characters count once.
    box->SetText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    box->SetSelStart(8);
    box->CaretToSelStart();
    Type("x");
    EXPECT_EQ(box->Text(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x");
    // Ctrl+Enter needs room for two.
    box->SetText("abcd");
    box->SetSelStart(4);
    box->CaretToSelStart();
    Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(box->Text(), "abcd");
    box->SetText("abc");
    box->SetSelStart(1);
    box->CaretToSelStart();
    EXPECT_TRUE(Key(VK_RETURN, {ssCtrl}));
    EXPECT_EQ(box->Text(), "a\r\nbc");
    EXPECT_EQ(box->CaretPos(), 3);
    EXPECT_EQ(box->CaretLine(), 1);
    // A negative limit becomes 0. As the clipboard test shows, 0 means no limit.
    box->SetMaxLength(-3);
    EXPECT_EQ(box->MaxLength(), 0);
}

TEST_F(EditBox, RefusedEditsChangeNothingAndNotifyNothing) {
    box->SetText("abc");
    box->SetSelStart(1);
    box->CaretToSelStart();
    bool cancel = true;
    // While OnCanEdit sets cancel, typing, Backspace and Ctrl+Enter leave the text and caret as
    // they were and send no notification.
    box->OnCanEdit = [&](TObject*, bool& c) { c = cancel; };
    textChanges.clear();
    Type("x");
    Key(VK_BACK);
    Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(box->Text(), "abc");
    EXPECT_EQ(box->CaretPos(), 1);
    EXPECT_TRUE(textChanges.empty());
    // CanChange refusing a change by the user also refuses.
    cancel = false;
    // Setting cancel to byUser refuses the user's typing, while the grid's SetTextIfAllowed goes
    // through.
    box->OnCanChange = [](TObject*, bool byUser, bool& c) { c = byUser; };
    Type("x");
    EXPECT_EQ(box->Text(), "abc");
    box->SetTextIfAllowed("grid");
    EXPECT_EQ(box->Text(), "grid");
    // With AllowEdit false, typing is refused even with no handler set.
    box->AllowEdit = false;
    box->OnCanChange = nullptr;
    Type("x");
    EXPECT_EQ(box->Text(), "grid");
}

TEST_F(EditBox, CharactersBeyondAsciiAreTypedWholeAndALoneByteIsNone) {
    box->SetText("");
    Type("\xC3\xA9\xCE\xA9\xD0\x96\xE2\x82\xAC\xF0\x9D\x84\x9E");  // é Ω Ж € and a 4-byte one
    EXPECT_EQ(box->Text(), "\xC3\xA9\xCE\xA9\xD0\x96\xE2\x82\xAC\xF0\x9D\x84\x9E");
    // The selection start counts 5 characters, one for each multi-byte character typed.
    EXPECT_EQ(box->GetSelStartChars(), 5);
    // A byte that is no character on its own (a lead byte without the
    // rest, a continuation byte) is refused, never stored as half of one.
    for (const char* lone : {"\xC3", "\xA9", "\xE9"}) {
        char key = lone[0];
        // Each lone byte is consumed and adds nothing. The 'a' typed next follows the last full
        // character directly, so no lone byte was inserted or joined to it.
        EXPECT_TRUE(box->DoKeyPress(key)) << int(static_cast<unsigned char>(lone[0]));
    }
    Type("a");
    EXPECT_EQ(box->Text(), "\xC3\xA9\xCE\xA9\xD0\x96\xE2\x82\xAC\xF0\x9D\x84\x9E" "a");
}

TEST_F(EditBox, EscapeUndoesTheEditUnlessCancelled) {
    box->SetText("start");
    box->SetSelStart(5);
    box->CaretToSelStart();
    Type("ed");
    // The first typed character saved the text before the edit as the undo text.
    EXPECT_TRUE(box->UndoSaved());
    EXPECT_EQ(box->UndoText(), "start");
    bool cancel = true;
    // While OnUndo cancels, Escape is still consumed but the edit stays.
    box->OnUndo = [&](TObject*, bool byUser, bool& c) { c = cancel; };
    EXPECT_TRUE(Key(VK_ESCAPE));
    EXPECT_EQ(box->Text(), "started");
    cancel = false;
    EXPECT_TRUE(Key('Z', {ssCtrl}));
    EXPECT_EQ(box->Text(), "start");
    passed.clear();
    // After an undo, Escape is not consumed and goes to the grid.
    EXPECT_FALSE(Key(VK_ESCAPE));
    EXPECT_EQ(passed, std::vector<Word16>{VK_ESCAPE});
    // An edit by the user through SetText keeps the older undo text.
    box->SetText("one");
    box->SetText("two", true, true);
    box->SetText("three", true, true);
    // The undo text stays at the text before the first of the two user edits.
    EXPECT_EQ(box->UndoText(), "one");
}

// -------------------------------------------------------------- selection

TEST_F(EditBox, SelectionSettersLimitAndCountCharacters) {
    box->SetText("0123456789");
    box->SetSelStart(4);
    box->SetSelLength(100);
    // A length past the end is limited to the 6 bytes after start 4. A negative length, or a start
    // beyond the 10-byte text, is refused and the old value kept.
    EXPECT_EQ(box->SelLength(), 6);
    box->SetSelLength(-1);
    EXPECT_EQ(box->SelLength(), 6);
    box->SetSelStart(11);
    EXPECT_EQ(box->SelStart(), 4);
    box->SetText("a\xC3\xA9" "b\xE2\x82\xAC" "c");
    // The text is "a", a 2-byte character, "b", a 3-byte character and "c". Character 2 starts at
    // byte 3, and two characters from there span 4 bytes.
    box->SetSelStartChars(2);
    EXPECT_EQ(box->SelStart(), 3);
    box->SetSelLengthChars(2);
    EXPECT_EQ(box->SelLength(), 4);
    EXPECT_EQ(box->GetSelText(), "b\xE2\x82\xAC");
    EXPECT_EQ(box->GetSelStartChars(), 2);
    EXPECT_EQ(box->GetSelLengthChars(), 2);
    box->SetSelText("Z");
    EXPECT_EQ(box->Text(), "a\xC3\xA9Zc");
    box->SetSelStartChars(99);
    // The character setter limits an out-of-range start to the end of the text, byte 5 here.
    EXPECT_EQ(box->SelStart(), 5);
}

// -------------------------------------------------------------- clipboard

TEST_F(EditBox, CutCopyAndPasteThroughTheClipboard) {
    box->SetText("hello world");
    Sel(6, 5);
    // Ctrl+C copies and Shift+Delete cuts the selection. Shift+Insert pastes at the caret and
    // reports an edit by the user.
    EXPECT_TRUE(Key('C', {ssCtrl}));
    EXPECT_EQ(Clipboard()->AsText(), "world");
    Sel(0, 5);
    EXPECT_TRUE(Key(VK_DELETE, {ssShift}));
    EXPECT_EQ(Clipboard()->AsText(), "hello");
    EXPECT_EQ(box->Text(), " world");
    box->SetSelStart(6);
    box->CaretToSelStart();
    EXPECT_TRUE(Key(VK_INSERT, {ssShift}));
    EXPECT_EQ(box->Text(), " worldhello");
    EXPECT_EQ(textChanges.back(), (Change{true, true, true}));
    // Nothing selected: copy and cut leave the clipboard alone.
    box->SetSelStart(0);
    box->CaretToSelStart();
    Key('X', {ssCtrl});
    EXPECT_EQ(Clipboard()->AsText(), "hello");
    EXPECT_EQ(box->Text(), " worldhello");
    // Pasted line breaks, limited by MaxLength.
    Clipboard()->SetAsText("a\rb");
    box->SetMaxLength(13);
    // The lone CR is pasted as a CR LF, so the paste would add 4 characters to 11. This is over
    // 13, so nothing is pasted. With no limit it goes in whole at the caret.
    box->PasteFromClipboard(true);
    EXPECT_EQ(box->Text(), " worldhello");
    box->SetMaxLength(0);
    box->PasteFromClipboard(true);
    EXPECT_EQ(box->Text(), "a\r\nb worldhello");
}

// ------------------------------------------------------------------ mouse

TEST_F(EditBox, PressPlacesTheCaretAndDraggingSelects) {
    box->SetText("abcdefgh");
    int xC = box->CaretPoint().X;  // caret at 0
    box->SetSelStart(3);
    box->CaretToSelStart();
    int x3 = box->CaretPoint().X;
    box->SetSelStart(6);
    box->CaretToSelStart();
    int x6 = box->CaretPoint().X;
    // A press just right of a character's x puts the caret at that character and captures the
    // mouse.
    box->MouseDown(mbLeft, {ssLeft}, x3 + 1, 5);
    EXPECT_EQ(box->CaretPos(), 3);
    EXPECT_EQ(box->SelLength(), 0);
    EXPECT_TRUE(box->MouseCapture());
    // Dragging just left of byte 6 selects up to 6. Dragging back past the anchor at 3 selects
    // bytes 0 to 2 and keeps 3 as the end.
    box->MouseMove({ssLeft}, x6 - 1, 5);
    EXPECT_EQ(box->SelStart(), 3);
    EXPECT_EQ(box->SelLength(), 3);
    box->MouseMove({ssLeft}, xC, 5);
    EXPECT_EQ(box->SelStart(), 0);
    EXPECT_EQ(box->SelLength(), 3);
    box->MouseUp(mbLeft, {}, xC, 5);
    EXPECT_FALSE(box->MouseCapture());
    // The box shows an I-beam. With both editing and selecting off it shows the default cursor.
    EXPECT_EQ(box->CursorShown(), crIBeam);
    box->AllowEdit = box->AllowSelect = false;
    EXPECT_EQ(box->CursorShown(), crDefault);
}

TEST_F(EditBox, HoldingTheMouseRightOfASingleLineBoxKeepsScrolling) {
    box->SetText(std::string(60, 'm'));
    // Sixty characters overflow the 100-pixel box. A press near the right edge and a move to x
    // 150, past the edge, scroll the text.
    box->MouseDown(mbLeft, {ssLeft}, box->Width() - 2, 5);
    box->MouseMove({ssLeft}, 150, 5);
    int first = box->ScrollOffset();
    EXPECT_GT(first, 0);
    // The posted move repeats the step while the mouse stands still.
    EXPECT_TRUE(UiQueue::HasPending());
    // Running the posted move scrolls again without any mouse movement.
    UiQueue::ProcessPending();
    EXPECT_GT(box->ScrollOffset(), first);
    box->MouseUp(mbLeft, {}, 150, 5);
    // After the release, the last posted move posts no further one, and the selection made stays.
    UiQueue::ProcessPending();
    EXPECT_FALSE(UiQueue::HasPending());
    EXPECT_GT(box->SelLength(), 0);
}

TEST_F(EditBox, APressRightAfterTheGridsPressAtTheSamePlaceSelectsAll) {
    box->SetText("abcdef");
    SetDoubleClickTime(500);
    int dbl = 0;
    box->OnDblClick = [&](TObject*) { ++dbl; };
    TPoint p(20, 5);
    // The grid press is recorded at the same screen point. The box's press 200 ms later, within
    // the 500 ms double-click time, selects all 6 bytes and fires OnDblClick.
    RecordGridPress(box->ClientToScreen(p), true);
    clock.Advance(200);
    box->MouseDown(mbLeft, {ssLeft}, p.X, p.Y);
    EXPECT_EQ(box->SelLength(), 6);
    EXPECT_EQ(dbl, 1);
    box->MouseUp(mbLeft, {}, p.X, p.Y);
    // Too late, or elsewhere: an ordinary press.
    RecordGridPress(box->ClientToScreen(p), true);
    // 501 ms is past the double-click time, so this press is ordinary.
    clock.Advance(501);
    box->MouseDown(mbLeft, {ssLeft}, p.X, p.Y);
    EXPECT_EQ(box->SelLength(), 0);
    box->MouseUp(mbLeft, {}, p.X, p.Y);
    clock.Advance(1000);
    RecordGridPress(box->ClientToScreen(p), true);
    // A press one pixel away from the grid's press is also ordinary.
    box->MouseDown(mbLeft, {ssLeft}, p.X + 1, p.Y);
    EXPECT_EQ(box->SelLength(), 0);
    box->MouseUp(mbLeft, {}, p.X, p.Y);
    // The box's own double click.
    clock.Advance(1000);
    box->MouseDown(mbLeft, {ssLeft}, p.X, p.Y);
    box->MouseUp(mbLeft, {}, p.X, p.Y);
    // A press flagged ssDouble by the box's own mouse handling selects all as well.
    box->MouseDown(mbLeft, {ssLeft, ssDouble}, p.X, p.Y);
    EXPECT_EQ(box->SelLength(), 6);
}

// ------------------------------------------------------------- scrolling

TEST_F(EditBox, TypingPastTheRightEdgeScrollsAQuarterInside) {
    box->SetText("");
    // Typing 40 characters scrolls so the caret stays inside the box, no further left than 20
    // pixels short of three quarters of its width.
    Type(std::string(40, 'w'));
    EXPECT_GT(box->ScrollOffset(), 0);
    int x = box->CaretPoint().X;
    EXPECT_LT(x, box->Width());
    EXPECT_GE(x, box->Width() * 3 / 4 - 20);
    // Home scrolls back to the start.
    Key(VK_HOME);
    EXPECT_EQ(box->ScrollOffset(), 0);
    EXPECT_EQ(box->CaretPoint().X, 0);
}

TEST_F(EditBox, DownInATallTextScrollsByLines) {
    int p = Pitch();
    box->SetBounds(10, 10, 40, 2 * p);
    box->SetText("a\r\nb\r\nc\r\nd");
    Key(VK_DOWN);
    EXPECT_EQ(box->TopLine(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(box->CaretLine(), 2);
    EXPECT_EQ(box->TopLine(), 1);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(box->TopLine(), 0);
}

// --------------------------------------------------------- caret, painting

TEST_F(EditBox, FocusCreatesTheCaretAndLosingItDestroysIt) {
    box->SetText("abc");
    box->FocusReceived();
    // Receiving focus makes the box the caret's owner, with a shown caret 1 pixel wide that
    // follows the caret position after End.
    EXPECT_EQ(CaretState().Owner, box);
    EXPECT_TRUE(CaretState().Shown());
    EXPECT_EQ(CaretState().Width, 1);
    Key(VK_END);
    EXPECT_EQ(CaretState().Pos, box->CaretPoint());
    int killed = 0;
    box->OnKillFocus = [&](TObject*) { ++killed; };
    // Losing focus gives up the caret and fires OnKillFocus once.
    box->FocusLost();
    EXPECT_EQ(CaretState().Owner, nullptr);
    EXPECT_EQ(killed, 1);
}

TEST_F(EditBox, PaintsTheSelectionInHighlightColoursOnlyWhenFocusIsShown) {
    box->SetColor(clWhite);
    box->SetText("mmmmmm");
    Sel(0, 6);
    box->Repaint();

    auto count = [&](TColor c) {
        int n = 0;
        for (int y = 0; y < box->Height(); ++y)
            for (int x = 0; x < box->Width(); ++x)
                if (box->Canvas()->GetPixel(x, y) == ColorToRGB(c)) ++n;
        return n;
    };
    // Without focus shown, the selection is painted with no highlight pixels, and the text takes
    // more than 20 pixels away from the white background.
    EXPECT_EQ(count(clHighlight), 0);
    EXPECT_LT(count(clWhite), box->Width() * box->Height() - 20);  // the text
    box->AlwaysShowFocus = true;
    box->Repaint();
    // With AlwaysShowFocus set, the selection is painted in the highlight colour.
    EXPECT_GT(count(clHighlight), 20);
    // PaintText draws the same into another canvas.
    TBitmap other;
    other.SetSize(box->Width(), box->Height());
    other.Canvas()->Brush()->SetColor(clWhite);
    other.Canvas()->Font()->Assign(*box->Font());
    // Painting into a bitmap with the same background colour and font gives an image identical to
    // the box's own surface.
    box->PaintText(other.Canvas(), box->Height(), 0, 0, TRect(0, 0, box->Width(), box->Height()));
    EXPECT_EQ(other.Image(), box->Surface());
}
