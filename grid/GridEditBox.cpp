/*
 * Implements the grid's cell text editor: storing the text, breaking it into display lines,
 * placing and scrolling the caret, selecting, editing with one level of undo, the clipboard, mask
 * checks and painting. Every path that changes text_ clears the cached character counts and calls
 * Layout. Layout fills lines_ with the byte offset where each display line starts, resets
 * horizontal scrolling and clamps topLine_. PlaceCaret then derives caretLine_, caretColumn_ and
 * caretPoint_, and KeepCaretVisible scrolls topLine_ or scrollOffset_ until the caret fits. All
 * widths are measured on the canvas of a 1x1 bitmap that is given the box's font before each use.
 */
#include "grid/GridEditBox.h"

#include <algorithm>
#include <cmath>

#include "grid/GRCommon.h"
#include "platform/gui/Caret.h"
#include "platform/gui/Clipboard.h"

namespace {

// Both ends are clamped, so bounds that are out of range or reversed give a shorter or empty view
// instead of throwing. For "abc", (2, 1) gives an empty view at 2 and (-1, 9) gives all of "abc".
std::string_view EditSlice(const std::string& text, int from, int to) {
    int n = static_cast<int>(text.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    return std::string_view(text).substr(std::size_t(from), std::size_t(to - from));
}

// Counts the characters over all bytes of the view; MaxLength checks and the character-based
// selection values are built on this.
int CharCount(std::string_view s) {
    int n = static_cast<int>(s.size());
    return CharsInBytes(s, n, n);
}

// Width of a piece with its line breaks shown as blanks.
int PieceWidth(TCanvas* canvas, const TgrTextMetric& tm, std::string_view s) {
    int w = 0;
    TextWidthWithBreaks(canvas, tm, s, w, false, false, static_cast<int>(s.size()));
    return w;
}

// Every CR that is not followed by an LF gets one.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The i + 1 >= size test also covers a CR at the very end. "a\rb" becomes "a\r\nb",
        // "a\r\n" stays as it is, and a trailing "\r" becomes "\r\n".
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
    }
    return out;
}

}  // namespace

// Clearing the cache makes the next Mask() call look the mask up again by name through maskLink_.
void TgrEditMaskLink::MaskDefsChanged() { box_->ClearCachedMask(); }
void TgrEditMaskLink::MaskDefsRemoved() { box_->ClearCachedMask(); }

// Posted auto-scroll tasks watch alive_ through a weak_ptr; maskLink_ keeps a pointer back to this
// box.
TgrGridEditBox::TgrGridEditBox(TComponent* owner)
    : TgrGridControl(owner), maskLink_(std::make_unique<TgrEditMaskLink>(this)), alive_(std::make_shared<bool>(true)) {
    // One line starting at 0 keeps lines_[0], LineEnd and caret placement valid before the first
    // Layout; the code assumes lines_ is never empty.
    lines_.Add(0);
    SetCursor(crDefault);
    // The bitmap is never shown; it exists only to supply a canvas for text metrics, so 1x1 is
    // enough.
    measure_.SetSize(1, 1);
}

TgrGridEditBox::~TgrGridEditBox() {
    *alive_ = false;
    // The caret is destroyed only when this box still owns it, because another window may have
    // created its own since then.
    if (CaretState().Owner == this) DestroyCaret();
}

TCanvas* TgrGridEditBox::MeasureCanvas() {
    TCanvas* c = measure_.Canvas();
    // The font is copied on every call, so metrics follow font changes made since the last
    // measurement.
    c->Font()->Assign(*Font());
    return c;
}

int TgrGridEditBox::LineHeight() { return LinePitch(GetTextMetric(MeasureCanvas())); }

bool TgrGridEditBox::MultiLineMode() {
    TgrTextMetric tm = GetTextMetric(MeasureCanvas());
    // This is recomputed from the current font and height on every call, so resizing the box can
    // switch it between single-line and multi-line behaviour.
    return WordWrap() != wwOff && WrapPossible(Height() - ExtraLineSpacing(tm), LinePitch(tm));
}

TCursor TgrGridEditBox::CursorShown() const { return (AllowEdit || AllowSelect) ? crIBeam : Cursor(); }

// ------------------------------------------------------------------ layout

void TgrGridEditBox::Layout() {
    TCanvas* c = MeasureCanvas();
    // lines_ receives the start offset of each display line; the wrap flag follows the WordWrap
    // setting.
    WrapIntoLineList(c, text_, Height(), 0, lines_, WordWrap() != wwOff, HorzAlignment(), Width());
    rightMargin_ = RightAligned() ? 1 : 0;
    // Right-aligned single-line text scrolls from its end: an offset of Length puts the end of the
    // text at the right edge, and XAt lays everything else out to the left of it.
    scrollOffset_ = RightAligned() ? Length() : 0;
    // The text may now have fewer lines, so the top line is pulled back to an existing one.
    topLine_ = std::clamp(topLine_, 0, std::max(0, lines_.Count() - 1));
    PlaceCaret();
    KeepCaretVisible(0.25);
}

void TgrGridEditBox::PlaceCaret() {
    // The order matters: the position is clamped first, the line is derived from the position, and
    // the point is derived from the line.
    caretPos_ = std::clamp(caretPos_, 0, Length());
    ComputeCaretLine();
    ComputeCaretPoint();
}

// A line ends where the next one begins, so LineEnd includes any line-break bytes; the last line
// ends at the end of the text.
int TgrGridEditBox::LineEnd(int line) const { return line + 1 < lines_.Count() ? lines_[line + 1] : Length(); }

int TgrGridEditBox::DrawnLineEnd(int line) const {
    int end = LineEnd(line);
    std::string_view t(text_);
    if (end > lines_[line] && EndsWithLineBreak(t.substr(0, std::size_t(end)), end)) end -= PrevCharLength(t, end);
    return std::max(end, lines_[line]);
}

void TgrGridEditBox::ComputeCaretLine() {
    int count = lines_.Count();
    // If no line ends at or after the caret, the caret falls on the last line.
    int line = count - 1;
    for (int i = 0; i < count; ++i)
        if (LineEnd(i) >= caretPos_) {
            line = i;
            break;
        }
    if (line + 1 < count && caretPos_ == LineEnd(line) &&
        (caretAtNextLine_ || EndsWithLineBreak(text_, caretPos_)))
        ++line;
    caretLine_ = line;
    caretColumn_ = caretPos_ - lines_[line];
}

int TgrGridEditBox::FirstLineY() {
    TCanvas* c = MeasureCanvas();
    TgrTextMetric tm = GetTextMetric(c);
    int extra = ExtraLineSpacing(tm);
    TgrIntegerList shown;
    // Only the lines from topLine_ on are passed, so vertical alignment is computed for what is
    // actually shown, and the result is the y of topLine_.
    for (int i = topLine_; i < lines_.Count(); ++i) shown.Add(lines_[i]);
    // The rect starts at -TextIndent, the same rect PaintWindow draws into, so caret positions
    // match the painted text.
    return FirstLineTop(extra, TRect(-TextIndent(), 0, Width(), Height()), &shown, tm, VertAlignment(), extra);
}

int TgrGridEditBox::XAt(int line, int pos) {
    TCanvas* c = MeasureCanvas();
    TgrTextMetric tm = GetTextMetric(c);
    int w = Width();
    // In multi-line mode x is measured within the display line; in single-line mode it is measured
    // from scrollOffset_, and positions before that offset get negative x.
    if (MultiLineMode()) {
        line = std::clamp(line, 0, lines_.Count() - 1);
        int start = lines_[line];
        int end = DrawnLineEnd(line);
        pos = std::clamp(pos, start, end);
        switch (HorzAlignment()) {
            case htaRight: {
                // A right-aligned line starts drawing after its leading blanks, so those blanks
                // take no width.
                int drawnStart = start + SkipBlanks(EditSlice(text_, start, end), end - start);
                int lineWidth = PieceWidth(c, tm, EditSlice(text_, drawnStart, end));
                // The line's right edge sits at the width minus margin and overhang. With w 100,
                // margin 1, overhang 0 and lineWidth 40, x0 is 59.
                int x0 = w - rightMargin_ - tm.tmOverhang - lineWidth;
                // Positions inside the skipped blanks are mapped to x0 by the max.
                return x0 + PieceWidth(c, tm, EditSlice(text_, drawnStart, std::max(pos, drawnStart)));
            }
            case htaCenter: {
                int lineWidth = PieceWidth(c, tm, EditSlice(text_, start, end));
                // With w 100, indent 2, lineWidth 40 and overhang 0, x0 is (100 + 2 - 40) / 2 - 2
                // = 29. A line wider than the box is held at 0.
                int x0 = std::max(0, (w + TextIndent() - lineWidth - tm.tmOverhang) / 2 - TextIndent());
                return x0 + PieceWidth(c, tm, EditSlice(text_, start, pos));
            }
            default: return PieceWidth(c, tm, EditSlice(text_, start, pos));
        }
    }
    pos = std::clamp(pos, 0, Length());
    int s = std::clamp(scrollOffset_, 0, Length());
    auto offset = [&] {
        return pos >= s ? PieceWidth(c, tm, EditSlice(text_, s, pos)) : -PieceWidth(c, tm, EditSlice(text_, pos, s));
    };
    switch (HorzAlignment()) {
        // The scroll position sits at the right edge, so with scrollOffset_ equal to Length every
        // position gets a negative offset left of that edge.
        case htaRight: return w - rightMargin_ - tm.tmOverhang + offset();
        case htaCenter: {
            int whole = PieceWidth(c, tm, EditSlice(text_, s, Length()));
            // The text from the scroll position on is centred; room goes negative when that text
            // overflows the box, and the max then starts it at 0.
            int room = (w - whole) / 2;
            return std::max(0, room) + offset();
        }
        default: return offset();
    }
}

void TgrGridEditBox::ComputeCaretPoint() {
    TgrTextMetric tm = GetTextMetric(MeasureCanvas());
    if (MultiLineMode()) {
        caretPoint_.X = XAt(caretLine_, caretPos_);
        // For lines outside the view the y can be negative or beyond the height; KeepCaretVisible
        // relies on this to decide which way to scroll.
        caretPoint_.Y = FirstLineY() + (caretLine_ - topLine_) * LinePitch(tm);
        return;
    }
    caretPoint_.X = XAt(0, caretPos_);
    int top = ExtraLineSpacing(tm);
    int y = top;
    // The single line is pushed to the bottom, or centred only when more than one pixel is spare.
    // With height 20, top 2 and tmHeight 15, 3 pixels are spare and y is 2 + 1 = 3.
    if (VertAlignment() == vtaBottom) y = Height() - tm.tmHeight;
    else if (VertAlignment() == vtaCenter && Height() - top - tm.tmHeight > 1)
        y = top + (Height() - top - tm.tmHeight) / 2;
    caretPoint_.Y = y;
}

// fraction sets how far into the box, as a share of the width, a horizontally scrolled caret ends
// up: 0 only brings it inside, 0.25 leaves a quarter of the width beyond it.
bool TgrGridEditBox::KeepCaretVisible(double fraction) {
    bool scrolled = false;
    TgrTextMetric tm = GetTextMetric(MeasureCanvas());
    if (MultiLineMode()) {
        int pitch = LinePitch(tm);
        // Scrolls down one line at a time but never past the caret's line, so a box shorter than
        // one line cannot loop forever.
        while (caretPoint_.Y + pitch > Height() && topLine_ < caretLine_) {
            ++topLine_;
            scrolled = true;
            ComputeCaretPoint();
        }
        while (caretPoint_.Y < 0 && topLine_ > 0) {
            --topLine_;
            scrolled = true;
            ComputeCaretPoint();
        }
    } else {
        int w = Width();
        int ov = tm.tmOverhang;
        if (caretPoint_.X + ov >= w) {
            // With w 100 and fraction 0.25, scrolling right goes on until x plus overhang is below
            // 75; with fraction 0 the limit is 100.
            int limit = static_cast<int>(std::floor((1.0 - fraction) * w));
            while (caretPoint_.X + ov >= limit && caretPoint_.X > 0 && scrollOffset_ < Length()) {
                // Each step moves by a whole character, and by at least one byte, so the loop
                // always makes progress.
                scrollOffset_ += std::max(1, CharLengthAt(text_, scrollOffset_));
                scrolled = true;
                ComputeCaretPoint();
            }
        } else if (caretPoint_.X < 0) {
            // Scrolling left goes on until the caret is at least fraction times the width from the
            // left edge, or the text start is reached.
            int limit = static_cast<int>(std::floor(fraction * w));
            while (caretPoint_.X < limit && scrollOffset_ > 0) {
                scrollOffset_ -= std::max(1, PrevCharLength(text_, scrollOffset_));
                scrolled = true;
                ComputeCaretPoint();
            }
        }
    }
    // The system caret is moved even without scrolling, because caretPoint_ may have changed
    // before this call.
    MoveSystemCaret();
    if (scrolled) Invalidate();
    return scrolled;
}

void TgrGridEditBox::MoveSystemCaret() {
    // Only the box that created the caret and still owns it may move it.
    if (caretCreated_ && CaretState().Owner == this) SetCaretPos(caretPoint_.X, caretPoint_.Y);
}

int TgrGridEditBox::LineAtY(int y) {
    if (!MultiLineMode()) return 0;
    int pitch = LineHeight();
    int rel = y - FirstLineY();
    // A floor division keeps rows above the first line negative: with pitch 16, rel -1 gives
    // topLine_ - 1 and rel -17 gives topLine_ - 2; the result is then clamped to existing lines.
    int line = topLine_ + (rel >= 0 ? rel / pitch : -((-rel + pitch - 1) / pitch));
    return std::clamp(line, 0, lines_.Count() - 1);
}

int TgrGridEditBox::PosAtX(int line, int x, bool& atLineEnd) {
    atLineEnd = false;
    int start = 0, end = Length();
    bool multi = MultiLineMode();
    if (multi) {
        line = std::clamp(line, 0, lines_.Count() - 1);
        start = lines_[line];
        end = DrawnLineEnd(line);
    }
    int best = start;
    int bestDistance = std::abs(XAt(line, start) - x);
    // Scans the line one whole character at a time and keeps the first position with the smallest
    // distance, so ties go to the earlier one. With boundaries at x 0, 8, 16 and x = 12, the
    // result is 8.
    for (int p = start; p < end;) {
        p += std::max(1, CharLengthAt(text_, p));
        p = std::min(p, end);
        int d = std::abs(XAt(line, p) - x);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    // After a hard break, end is DrawnLineEnd, which stops before LineEnd, so atLineEnd can only
    // be true at the end of a soft-wrapped line.
    atLineEnd = multi && line + 1 < lines_.Count() && best == LineEnd(line);
    return best;
}

// --------------------------------------------------------------- the text

void TgrGridEditBox::SetText(const std::string& text, bool edited, bool byUser) {
    // Only a user edit on an editable box keeps undo text; SaveUndo keeps an earlier saved text if
    // there is one. Any other call forgets the undo text.
    if (edited && byUser && (AllowEdit || AllowSelect)) {
        SaveUndo();
    } else {
        undoText_.clear();
        undoSaved_ = false;
    }
    text_ = text;
    // Caret, selection and top line are reset before Layout, so Layout never works with positions
    // from the old text.
    caretPos_ = 0;
    selStart_ = 0;
    selLength_ = 0;
    ClearCharCache();
    caretAtNextLine_ = true;
    topLine_ = 0;
    Layout();
    // A second Layout runs when the grid's handlers changed the box height.
    if (edited && NotifyTextChanged(byUser)) Layout();
    scrollOffset_ = RightAligned() ? Length() : 0;
    // The caret is set after the layouts because Layout resets scrollOffset_; the selection then
    // collapses at the caret.
    caretPos_ = (MultiLineMode() || !RightAligned()) ? 0 : Length();
    selStart_ = caretPos_;
    PlaceCaret();
    KeepCaretVisible(0);
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, edited, false, byUser);
}

void TgrGridEditBox::SetTextIfAllowed(const std::string& text) {
    if (CanChange(false)) SetText(text, false, false);
}

void TgrGridEditBox::SetTextByUser(const std::string& text, bool byUser) {
    if (CanEdit(false)) SetText(text, true, byUser);
}

bool TgrGridEditBox::NotifyTextChanged(bool byUser) {
    // The height is compared before and after the handlers because OnTextResize may resize the
    // box; true tells callers to lay out again.
    int height = Height();
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextResize) OnTextResize(this, byUser);
    return Height() != height;
}

void TgrGridEditBox::SaveUndo() {
    // Only the text from before the first edit is kept, so several edits in a row undo back to
    // that text.
    if (undoSaved_) return;
    undoText_ = text_;
    undoSaved_ = true;
}

void TgrGridEditBox::EraseSelection() {
    // This leaves selStart_ and the layout alone; every caller lays out afterwards.
    if (selLength_ <= 0) return;
    text_.erase(std::size_t(selStart_), std::size_t(selLength_));
    caretPos_ = selStart_;
    selLength_ = 0;
    ClearCharCache();
}

bool TgrGridEditBox::InsertText(std::string text, bool byUser) {
    // Line breaks are normalised first so the length limit counts the text that will actually be
    // inserted.
    text = WithLineFeeds(text);
    // The limit is in characters: the current text, plus the new text, minus the selection it
    // replaces. With limit 5, "abcd" and "bc" selected, inserting "xy" gives 4 + 2 - 2 = 4 and is
    // allowed. A refusal changes nothing.
    if (maxLength_ > 0 &&
        CharCount(text_) + CharCount(text) - CharCount(EditSlice(text_, selStart_, selStart_ + selLength_)) > maxLength_)
        return false;
    if (!CanEdit(byUser)) return false;
    if (auto* mask = dynamic_cast<TgrEditMask*>(Mask())) {
        std::string adjusted = text;
        // The mask receives a 1-based position and may rewrite the inserted text.
        if (!mask->ValidateInsert(text_, selStart_ + 1, selLength_, adjusted)) {
            bool accept = false;
            // The handler may set accept, and the unmodified text is then inserted despite the
            // mask.
            if (OnMaskError) OnMaskError(this, text, accept);
            if (!accept) return false;
        } else {
            text = WithLineFeeds(adjusted);
        }
    }
    // Text that replaces a selection is inserted at the selection's start.
    if (selLength_ > 0) caretPos_ = selStart_;
    SaveUndo();
    EraseSelection();
    int pos = std::clamp(caretPos_, 0, Length());
    text_.insert(std::size_t(pos), text);
    int n = static_cast<int>(text.size());
    if (pos < scrollOffset_) scrollOffset_ += n;
    caretPos_ = pos;
    selStart_ = pos;
    ClearCharCache();
    Layout();
    if (NotifyTextChanged(byUser)) Layout();
    // The caret is moved past the inserted text only after the layouts; caretAtNextLine_ then puts
    // a caret at a wrap boundary at the start of the next line.
    caretPos_ = pos + n;
    selStart_ = caretPos_;
    caretAtNextLine_ = true;
    PlaceCaret();
    KeepCaretVisible(0.25);
    Invalidate();
    return true;
}

bool TgrGridEditBox::DeleteAtCaret(bool forward) {
    int from, to;
    if (selLength_ > 0) {
        from = selStart_;
        to = selStart_ + selLength_;
    } else if (forward) {
        // The range is checked before CanEdit, so a Backspace at the start or a Delete at the end
        // returns false and the key passes on.
        if (caretPos_ >= Length()) return false;
        from = caretPos_;
        // Deletes one whole character, and at least one byte; a CR LF pair goes as one.
        to = caretPos_ + std::max(1, CharLengthAt(text_, caretPos_));
    } else {
        if (caretPos_ <= 0) return false;
        to = caretPos_;
        from = caretPos_ - std::max(1, PrevCharLength(text_, caretPos_));
    }
    if (!CanEdit(true)) return false;
    SaveUndo();
    text_.erase(std::size_t(from), std::size_t(to - from));
    caretPos_ = from;
    selStart_ = from;
    selLength_ = 0;
    ClearCharCache();
    caretAtNextLine_ = true;
    Layout();
    if (NotifyTextChanged(true)) Layout();
    PlaceCaret();
    KeepCaretVisible(0.25);
    Invalidate();
    return true;
}

bool TgrGridEditBox::RequestUndo(bool& undone) {
    undone = false;
    if (!undoSaved_) return false;
    // Taken before the handler runs: a grid that ends its cell edit there
    // puts a value into this box, which forgets what was saved, and the
    // text from before the edit must not turn into an empty one.
    std::string saved = undoText_;
    bool cancel = false;
    // The handler can cancel the undo, yet true is still returned because undo text existed, so
    // the key counts as handled.
    if (OnUndo) OnUndo(this, true, cancel);
    if (!cancel) {
        SetText(saved, false, false);
        // SetText with edited false does not notify the grid, so the notification is sent here.
        NotifyTextChanged(false);
        undoSaved_ = false;
        undone = true;
    }
    return true;
}

// -------------------------------------------------------------- selection

void TgrGridEditBox::SetSelStart(int p) {
    if (p < 0 || p > Length()) return;
    // Setting the start always collapses the selection; the caret is not moved.
    if (p == selStart_ && selLength_ == 0) return;
    selStart_ = p;
    selLength_ = 0;
    ClearCharCache();
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, false);
}

void TgrGridEditBox::SetSelLength(int n) {
    if (n < 0) return;
    // The length is cut off at the end of the text: with length 10 and start 7, a request of 5
    // becomes 3. Only the length cache is cleared, since the start is unchanged.
    if (selStart_ + n > Length()) n = Length() - selStart_;
    if (n == selLength_) return;
    selLength_ = n;
    selLengthChars_ = -1;
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, false);
}

int TgrGridEditBox::GetSelStartChars() {
    // Both character counts are cached, with -1 meaning not yet computed; ClearCharCache or the
    // setters reset them.
    if (selStartChars_ < 0) selStartChars_ = CharsInBytes(text_, selStart_, selStart_);
    return selStartChars_;
}

int TgrGridEditBox::GetSelLengthChars() {
    if (selLengthChars_ < 0) selLengthChars_ = CharCount(EditSlice(text_, selStart_, selStart_ + selLength_));
    return selLengthChars_;
}

void TgrGridEditBox::SetSelStartChars(int n) {
    if (n < 0) return;
    SetSelStart(BytesForChars(text_, n, Length(), false));
}

void TgrGridEditBox::SetSelLengthChars(int n) {
    if (n < 0) return;
    // The character count is converted to bytes from the selection start onward.
    std::string_view rest = EditSlice(text_, selStart_, Length());
    SetSelLength(BytesForChars(rest, n, static_cast<int>(rest.size()), false));
}

std::string TgrGridEditBox::GetSelText() const { return std::string(EditSlice(text_, selStart_, selStart_ + selLength_)); }

void TgrGridEditBox::SetSelText(const std::string& text) {
    if (text.empty() && selLength_ == 0) return;
    if (!CanEdit(false)) return;
    // This replaces the selection directly; unlike InsertText it does not save undo, consult the
    // mask, check MaxLength or call NotifyTextChanged.
    text_.replace(std::size_t(selStart_), std::size_t(selLength_), text);
    caretPos_ = selStart_ + static_cast<int>(text.size());
    selStart_ = caretPos_;
    selLength_ = 0;
    ClearCharCache();
    caretAtNextLine_ = true;
    Layout();
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, true, false, false);
}

void TgrGridEditBox::SelectAll() {
    // The caret goes to the end for right-aligned single-line text, so the visible end stays in
    // place; the selection covers the whole text.
    caretPos_ = (RightAligned() && !MultiLineMode()) ? Length() : 0;
    caretAtNextLine_ = true;
    SetSelStart(0);
    SetSelLength(Length());
    PlaceCaret();
    KeepCaretVisible(0);
}

void TgrGridEditBox::CaretToSelStart() {
    if (caretPos_ == selStart_) return;
    caretPos_ = selStart_;
    caretAtNextLine_ = true;
    PlaceCaret();
    KeepCaretVisible(0.25);
}

int TgrGridEditBox::SelectionAnchor() const {
    if (selLength_ == 0) return caretPos_;
    // The anchor is the end of the selection the caret is not on. For start 3 and length 4, a
    // caret at 3 gives 7 and a caret at 7 gives 3; with no selection it is the caret itself.
    return caretPos_ == selStart_ ? selStart_ + selLength_ : selStart_;
}

void TgrGridEditBox::SetSelection(int anchor, int caret) {
    // Either direction is normalised: anchor 7 and caret 3 give start 3 and length 4.
    int from = std::min(anchor, caret);
    int length = std::abs(anchor - caret);
    if (from != selStart_) {
        selStart_ = from;
        selLength_ = -1;  // forces the change below
        selStartChars_ = -1;
    }
    if (length != selLength_) {
        selLength_ = length;
        selLengthChars_ = -1;
        Invalidate();
        if (OnCaretChange) OnCaretChange(this, false);
    }
}

bool TgrGridEditBox::MoveCaretTo(int pos, bool extend, double fraction, bool atNextLine) {
    pos = std::clamp(pos, 0, Length());
    // The anchor is taken before anything below changes the selection.
    int anchor = SelectionAnchor();
    if (!extend && selLength_ > 0) SetSelStart(caretPos_);
    int oldPos = caretPos_;
    int oldLine = caretLine_;
    caretPos_ = pos;
    caretAtNextLine_ = atNextLine;
    if (extend) SetSelection(anchor, pos);
    else SetSelStart(pos);
    PlaceCaret();
    KeepCaretVisible(fraction);
    // A move that only changes the line at a wrap boundary also counts as a move.
    return pos != oldPos || caretLine_ != oldLine;
}

// -------------------------------------------------------------- clipboard

void TgrGridEditBox::CopyToClipboard() {
    // With nothing selected the clipboard keeps its contents.
    if (selLength_ > 0) Clipboard()->SetAsText(GetSelText());
}

void TgrGridEditBox::CutToClipboard(bool byUser) {
    if (selLength_ <= 0 || !CanEdit(byUser)) return;
    CopyToClipboard();
    SaveUndo();
    EraseSelection();
    // EraseSelection has already put the caret at the selection's start; the selection collapses
    // there. Layout places the caret before the scroll check.
    selStart_ = caretPos_;
    caretAtNextLine_ = true;
    Layout();
    if (NotifyTextChanged(byUser)) Layout();
    KeepCaretVisible(0.25);
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, true, false, byUser);
}

void TgrGridEditBox::PasteFromClipboard(bool byUser) {
    if (!Clipboard()->HasText()) return;
    // The events fire only when the text was actually inserted.
    if (!InsertText(Clipboard()->AsText(), byUser)) return;
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, true, true, byUser);
}

// ------------------------------------------------------------------ masks

void TgrGridEditBox::SetMaskDefs(TgrMaskDefsComponent* defs) {
    maskLink_->SetMaskDefs(defs);
    cachedMask_ = nullptr;
}

void TgrGridEditBox::SetMaskName(const std::string& name) {
    if (name == maskName_) return;
    maskName_ = name;
    cachedMask_ = nullptr;
}

TObject* TgrGridEditBox::Mask() {
    // A null cache means either not looked up yet or not found, so a missing mask is looked up
    // again on every call.
    if (!cachedMask_) cachedMask_ = maskLink_->FindMask(maskName_);
    return cachedMask_;
}

// --------------------------------------------------------------- settings

void TgrGridEditBox::SetHorzAlignment(TgrHorzAlignment value) {
    TgrGridControl::SetHorzAlignment(value);
    Layout();
    Invalidate();
}

void TgrGridEditBox::SetVertAlignment(TgrVertAlignment value) {
    TgrGridControl::SetVertAlignment(value);
    Layout();
    Invalidate();
}

void TgrGridEditBox::SetWordWrap(TgrWordWrap value) {
    TgrGridControl::SetWordWrap(value);
    Layout();
    Invalidate();
}

void TgrGridEditBox::SetBounds(int left, int top, int width, int height) {
    // Size is compared before the base call changes it; a pure move does no layout.
    bool sized = width != Width() || height != Height();
    TgrGridControl::SetBounds(left, top, width, height);
    if (sized) Layout();
}

void TgrGridEditBox::ApplyFont() {
    TgrGridControl::ApplyFont();
    Layout();
}

// --------------------------------------------------------------- painting

void TgrGridEditBox::PaintText(TCanvas* canvas, int height, int x, int y, const TRect& rect) {
    // The selection is drawn only while the box or its grid has focus, or when AlwaysShowFocus is
    // set; otherwise it is drawn with length 0.
    bool showSelection = HasFocusOrGridHas() || AlwaysShowFocus;
    DrawEditText(canvas, text_, height, WordWrap() != wwOff, VertAlignment(), HorzAlignment(), clHighlightText,
                 clHighlight, showSelection ? selLength_ : 0, selStart_, &lines_, topLine_, scrollOffset_, y, x,
                 rect);
}

void TgrGridEditBox::PaintWindow(TCanvas* canvas) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->Font()->Assign(*Font());
    PaintText(canvas, Height(), 0, 0, TRect(-TextIndent(), 0, Width(), Height()));
}
