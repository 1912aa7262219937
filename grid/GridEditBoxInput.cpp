// Keyboard, mouse and caret of the grid's edit box.

#include <algorithm>

#include "grid/GRCommon.h"
#include "grid/GridEditBox.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Caret.h"

namespace {

// These modifiers are pressed before the key they modify, so their key-downs do not count as
// repeats.
bool IsModifierKey(Word16 key) { return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU; }

}  // namespace

// ---------------------------------------------------------------- keyboard

bool TgrGridEditBox::DoKeyDown(Word16& key, TShiftState shift) {
    // A key held down reaches the box again before its release: the second
    // key-down is a repeat. A modifier is pressed before the key it goes
    // with (Ctrl, then End), so its own key-down says nothing about that
    // key: counted, it would make Ctrl+End a repeat and keep it in the box.
    const bool repeats = !IsModifierKey(key);
    // When the base control takes the key, it never reaches HandleKey, but the repeat flag is
    // still set.
    if (TgrGridControl::DoKeyDown(key, shift)) {
        if (repeats) keyRepeating_ = true;
        return true;
    }
    bool textChanged = false, undone = false;
    // A consumed key is set to 0, so the after-key handler and the caller see it as handled.
    if (key != 0 && (AllowEdit || AllowSelect) && HandleKey(key, shift, textChanged, undone)) key = 0;
    // This is set after handling, so the first press sees false and only an auto-repeated key-down
    // sees true; DoKeyUp and FocusLost clear it.
    if (repeats) keyRepeating_ = true;
    if (key != 0 && OnAfterKeyDown) OnAfterKeyDown(this, key, shift);
    if ((textChanged || undone) && OnCaretChange) OnCaretChange(this, true);
    if (textChanged && OnTextChange) OnTextChange(this, true, false, true);
    return key == 0;
}

// One key of the edit box; True when it is consumed.
bool TgrGridEditBox::HandleKey(Word16 key, TShiftState shift, bool& textChanged, bool& undone) {
    const bool ctrl = shift.Contains(ssCtrl);
    const bool ext = shift.Contains(ssShift);
    // The repeat state is read before any call below can change it.
    const bool repeating = keyRepeating_;
    const bool multiContent = lines_.Count() > 1;
    const bool multiMode = MultiLineMode();
    const bool wholeSelected = Length() > 0 && selStart_ == 0 && selLength_ == Length();
    // A move takes its key only when the caret moved, or while the key
    // repeats; at the edge the key goes on to the grid.
    auto edge = [&](bool moved) { return moved || repeating; };
    auto navigation = [&](Word16 k) {
        return k == VK_LEFT || k == VK_RIGHT || k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT ||
               ((k == VK_HOME || k == VK_END) && ctrl);
    };
    // With the whole text selected, an unshifted move is passed to the grid, so arrows leave the
    // cell; shifted moves still change the selection.
    if (wholeSelected && !ext && navigation(key)) return false;

    switch (key) {
        case VK_BACK:
            textChanged = DeleteAtCaret(false);
            return true;
        case VK_DELETE:
            if (ext) {
                CutToClipboard(true);
                return true;
            }
            textChanged = DeleteAtCaret(true);
            return true;
        // Esc is consumed only when there is undo text to restore.
        case VK_ESCAPE: return RequestUndo(undone);
        case 'Z':
            if (ctrl) return RequestUndo(undone);
            return false;
        case VK_LEFT: {
            // Ctrl moves by words. At the start of the text the clamp in MoveCaretTo leaves the
            // caret where it was, the move reports false, and the key goes to the grid unless it
            // is repeating.
            int step = ctrl ? WordBackLength(text_, caretPos_) : PrevCharLength(text_, caretPos_);
            return edge(MoveCaretTo(caretPos_ - step, ext, 0.25));
        }
        case VK_RIGHT: {
            int step = ctrl ? WordForwardLength(text_, caretPos_) : CharLengthAt(text_, caretPos_);
            return edge(MoveCaretTo(caretPos_ + step, ext, 0.25));
        }
        case VK_UP:
        case VK_DOWN: {
            // With one display line, Up and Down go straight to the grid.
            if (!multiContent || !multiMode) return edge(false);
            int line = caretLine_ + (key == VK_UP ? -1 : 1);
            if (line < 0 || line >= lines_.Count()) return edge(false);
            bool atEnd = false;
            // The caret keeps its x on the new line; atEnd keeps it at the end of a soft-wrapped
            // line.
            int pos = PosAtX(line, caretPoint_.X, atEnd);
            return edge(MoveCaretTo(pos, ext, 0, !atEnd));
        }
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multiMode) return edge(false);
            int count = lines_.Count();
            // A page is the number of whole lines fitting in the height, at least 1: height 100
            // with pitch 16 gives 6.
            int page = std::max(1, Height() / std::max(1, LineHeight()));
            int n = key == VK_PRIOR ? std::min(page, caretLine_) : std::min(page, count - 1 - caretLine_);
            if (n <= 0) return edge(false);
            int dir = key == VK_PRIOR ? -1 : 1;
            // The top line moves by the same amount but never beyond the last full page.
            int maxTop = std::max(0, count - page);
            topLine_ = std::clamp(topLine_ + dir * n, 0, maxTop);
            // The old x is saved before ComputeCaretPoint recomputes the point for the new top
            // line.
            int x = caretPoint_.X;
            ComputeCaretPoint();
            bool atEnd = false;
            int pos = PosAtX(caretLine_ + dir * n, x, atEnd);
            Invalidate();
            return edge(MoveCaretTo(pos, ext, 0, !atEnd));
        }
        case VK_HOME:
            if (ctrl) return edge(MoveCaretTo(0, ext, 0));
            // Plain Home is always consumed and goes to the start of the display line.
            MoveCaretTo(multiMode ? lines_[caretLine_] : 0, ext, 0);
            return true;
        case VK_END:
            if (ctrl) return edge(MoveCaretTo(Length(), ext, 0));
            // Passing false for atNextLine keeps the caret at the end of a soft-wrapped line
            // instead of moving it to the next line.
            MoveCaretTo(multiMode ? DrawnLineEnd(caretLine_) : Length(), ext, 0, false);
            return true;
        case VK_F2:
            // F2 collapses the selection at the caret without moving the caret.
            SetSelStart(caretPos_);
            return true;
        case VK_RETURN:
            if (!ctrl) return false;
            // A bare CR is inserted; InsertText turns it into CR LF.
            textChanged = InsertText("\r", true);
            return true;
        case 'A':
            if (!ctrl) return false;
            SelectAll();
            return true;
        case 'C':
            if (!ctrl) return false;
            CopyToClipboard();
            return true;
        case VK_INSERT:
            if (ctrl) {
                CopyToClipboard();
                return true;
            }
            if (ext) {
                PasteFromClipboard(true);
                return true;
            }
            return false;
        case 'V':
            if (!ctrl) return false;
            PasteFromClipboard(true);
            return true;
        case 'X':
            if (!ctrl) return false;
            CutToClipboard(true);
            return true;
        default: return false;
    }
}

void TgrGridEditBox::DoKeyUp(Word16& key, TShiftState shift) {
    keyRepeating_ = false;
    TgrGridControl::DoKeyUp(key, shift);
    if (key != 0 && OnAfterKeyUp) OnAfterKeyUp(this, key, shift);
}

bool TgrGridEditBox::DoKeyPress(char& key) {
    if (TgrGridControl::DoKeyPress(key)) return true;
    switch (key) {
        // These control characters are never inserted as text; only the after-key handler sees
        // them.
        case 1: case 3: case 8: case 9: case 10: case 13: case 22: case 24: case 26: case 27:
            // Handled as keys in DoKeyDown.
            if (key != 0 && OnAfterKeyPress) OnAfterKeyPress(this, key);
            return key == 0;
        default: break;
    }
    // A read-only box inserts nothing; the key counts as handled only if the handler sets it to 0.
    if (!AllowEdit) {
        if (OnAfterKeyPress) OnAfterKeyPress(this, key);
        return key == 0;
    }
    // The whole character the key stands for; a byte that is no
    // character is refused, never kept as half of one.
    const std::string insert = TypedText(key);
    // The key is consumed even when InsertText refuses the text, so the character never reaches
    // the grid.
    key = 0;
    if (!insert.empty() && InsertText(insert, true)) {
        if (OnCaretChange) OnCaretChange(this, true);
        if (OnTextChange) OnTextChange(this, true, true, true);
    }
    return true;
}

// ------------------------------------------------------------------- mouse

void TgrGridEditBox::LeftButtonDown(TShiftState shift, int x, int y) {
    // While this flag is set, FocusReceived only notes that the caret must be shown; it is shown
    // below, once the click has placed it.
    insideMouseDown_ = true;
    if (!Designing() && CanFocus()) SetFocus();
    if (AllowEdit || AllowSelect) {
        bool atEnd = false;
        int pos = PosAtX(LineAtY(y), x, atEnd);
        caretPos_ = pos;
        caretAtNextLine_ = !atEnd;
        SetSelStart(pos);
        if (selLength_ > 0) SetSelLength(0);
        PlaceCaret();
        KeepCaretVisible(0);
        mouseDownPoint_ = TPoint(x, y);
        mouseNotMoved_ = true;
        // anchor_ is the fixed end of the selection for the whole drag.
        anchor_ = pos;
        tracking_ = true;
        // Capturing the mouse keeps moves outside the box arriving here while the button is down.
        SetMouseCapture(true);
    }
    insideMouseDown_ = false;
    if (caretShowPending_) {
        caretShowPending_ = false;
        ShowCaret(this);
    }
    TgrGridControl::LeftButtonDown(shift, x, y);
}

void TgrGridEditBox::LeftDoubleClick(TShiftState shift, int x, int y) {
    if (AllowEdit || AllowSelect) SelectAll();
    TgrGridControl::LeftDoubleClick(shift, x, y);
}

void TgrGridEditBox::MouseMove(TShiftState shift, int x, int y) {
    if (tracking_) {
        // A move reported at the exact press point, before any real movement, is passed on without
        // touching the selection.
        if (mouseNotMoved_ && TPoint(x, y) == mouseDownPoint_) {
            TgrGridControl::MouseMove(shift, x, y);
            return;
        }
        mouseNotMoved_ = false;
        ExtendByMouse(x, y);
    }
    TgrGridControl::MouseMove(shift, x, y);
}

void TgrGridEditBox::ExtendByMouse(int x, int y) {
    bool scrolled = false;
    int oldScroll = scrollOffset_, oldTop = topLine_;
    int pos;
    // Left of the box, or right of a single-line box, the caret steps one character per move, and
    // KeepCaretVisible scrolls the text.
    if (x < 0 || (!MultiLineMode() && x >= Width())) {
        // Outside the box: one character per move, scrolling the text.
        pos = x < 0 ? caretPos_ - PrevCharLength(text_, caretPos_) : caretPos_ + CharLengthAt(text_, caretPos_);
        caretAtNextLine_ = true;
    } else {
        bool atEnd = false;
        pos = PosAtX(LineAtY(y), x, atEnd);
        caretAtNextLine_ = !atEnd;
    }
    caretPos_ = std::clamp(pos, 0, static_cast<int>(text_.size()));
    SetSelection(anchor_, caretPos_);
    PlaceCaret();
    KeepCaretVisible(0);
    scrolled = scrollOffset_ != oldScroll || topLine_ != oldTop;
    // If the view scrolled while the mouse is captured, a posted move repeats the scroll even when
    // the mouse itself stays still.
    if (scrolled && MouseCapture()) PostAutoScroll(x, y);
}

void TgrGridEditBox::PostAutoScroll(int x, int y) {
    // One posted move at a time stands in for "a mouse message is waiting".
    if (autoScrollPosted_) return;
    autoScrollPosted_ = true;
    // The task holds only a weak reference, so it sees an expired or false flag once the box is
    // destroyed.
    std::weak_ptr<bool> alive = alive_;
    UiQueue::Post([this, alive, x, y] {
        auto a = alive.lock();
        if (!a || !*a) return;
        // The flag is cleared before the replayed move so that this move can post the next one.
        autoScrollPosted_ = false;
        // The same point is replayed only while the drag is still going on.
        if (tracking_ && MouseCapture()) MouseMove(TShiftState{ssLeft}, x, y);
    });
}

void TgrGridEditBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        tracking_ = false;
        // Only the left button ends the drag and releases the capture.
        if (MouseCapture()) SetMouseCapture(false);
    }
    TgrGridControl::MouseUp(button, shift, x, y);
}

// ------------------------------------------------------------ focus, caret

void TgrGridEditBox::CreateSystemCaret() {
    TgrTextMetric tm = GetTextMetric(MeasureCanvas());
    TFontStyles style = Font()->Style();
    // Bold text makes the slant one pixel narrower.
    int overhang = tm.tmOverhang - ((style & fsBold) ? 1 : 0);
    if ((style & fsItalic) && overhang > 0) {
        // A slanted caret: black with a white line from bottom-left to
        // top-right.
        slantedCaret_ = std::make_unique<TBitmap>();
        // With overhang 3 and height 16, the bitmap is 4 x 16 and the line runs from (0, 15)
        // toward (4, -1).
        slantedCaret_->SetSize(overhang + 1, tm.tmHeight);
        TCanvas* c = slantedCaret_->Canvas();
        c->Brush()->SetColor(clBlack);
        c->FillRect(TRect(0, 0, overhang + 1, tm.tmHeight));
        c->Pen()->SetColor(clWhite);
        c->MoveTo(0, tm.tmHeight - 1);
        c->LineTo(overhang + 1, -1);
        // The bitmap is kept in slantedCaret_ as long as the caret exists and is freed in
        // FocusLost.
        CreateCaret(this, 0, 0, slantedCaret_->Image());
    } else {
        CreateCaret(this, 1, tm.tmHeight);
    }
    caretCreated_ = true;
    MoveSystemCaret();
}

void TgrGridEditBox::FocusReceived() {
    TgrGridControl::FocusReceived();
    CreateSystemCaret();
    // During a mouse press, showing the caret waits until LeftButtonDown has placed it at the
    // click.
    if (insideMouseDown_) caretShowPending_ = true;
    else ShowCaret(this);
    // The selection is drawn only while focused, so gaining focus needs a repaint.
    if (selLength_ > 0) Invalidate();
}

void TgrGridEditBox::FocusLost() {
    // The system caret is hidden and destroyed only when this box still owns it.
    if (caretCreated_ && CaretState().Owner == this) {
        HideCaret(this);
        DestroyCaret();
    }
    slantedCaret_.reset();
    caretCreated_ = false;
    caretShowPending_ = false;
    // Losing focus ends any drag and repeat state, so no auto-scroll or repeat carries over to the
    // next focus.
    tracking_ = false;
    keyRepeating_ = false;
    if (selLength_ > 0) Invalidate();
    TgrGridControl::FocusLost();
}
