/*
 * Implements the window the grid places over a cell. It asks the owner's handlers whether an edit
 * or change may go ahead, tells the dialog which keys it wants, and paints through one memory
 * canvas that all such windows share. Every left press goes through MouseDown, which consults one
 * shared last-press record to turn a quick second press at the same spot into a double click.
 * LeftButtonDown or LeftDoubleClick then marks the press so that the matching MouseUp fires Click.
 * Focus changes run after the widget's own handling: gaining focus keeps the grid as the form's
 * active control, and losing it is reported through OnKillFocus.
 */
#include "grid/GridControl.h"

#include <memory>

#include <QEvent>
#include <QKeyEvent>

#include "grid/Grids_ts.h"
#include "platform/core/Clock.h"
#include "platform/gui/Forms.h"

// One static off-screen canvas serves every window; Paint locks it around each use and the
// destructor releases it only if this window marked it in use.
TgrMemoryCanvas* InCellMemoryCanvas() {
    static TgrMemoryCanvas canvas;
    return &canvas;
}

// A single last-press record shared by every window and by RecordGridPress; a Time of 0 means
// there is no press to pair a double click with.
TgrLastPress& GridLastPress() {
    static TgrLastPress press;
    return press;
}

// Stores the press with the current tick so that the next MouseDown can judge whether its own
// press completes a double click.
void RecordGridPress(const TPoint& screenPos, bool leftInKeys) {
    TgrLastPress& last = GridLastPress();
    last.LeftInKeys = leftInKeys;
    last.Time = CurrentClock().TickMs();
    last.Pos = screenPos;
}

TgrGridControl::TgrGridControl(TComponent* owner) : TCustomControl(owner) {
    SetShowHint(false);
    // The window's mouse input is its own: the grid hears of it through the
    // window's events, never as a press of its own under the window.
    if (Widget()) Widget()->setAttribute(Qt::WA_NoMousePropagation);
}

TgrGridControl::~TgrGridControl() {
    // Set before the widget goes, so that no kill-focus notification fires.
    grid_ = nullptr;
    OnKillFocus = nullptr;
    // canvasInUse_ is set through UseFor in Paint, so a window that never painted leaves the
    // shared canvas alone.
    if (canvasInUse_) InCellMemoryCanvas()->Release();
}

void TgrGridControl::SetHorzAlignment(TgrHorzAlignment value) { horzAlignment_ = value; }
void TgrGridControl::SetVertAlignment(TgrVertAlignment value) { vertAlignment_ = value; }
void TgrGridControl::SetWordWrap(TgrWordWrap value) { wordWrap_ = value; }

// With no handler the change is allowed; a handler vetoes it by setting cancel.
bool TgrGridControl::CanChange(bool byUser) {
    bool cancel = false;
    if (OnCanChange) OnCanChange(this, byUser, cancel);
    return !cancel;
}

// AllowEdit is checked only for edits started by a key; after OnCanEdit, the change check always
// runs as a change by the user.
bool TgrGridControl::CanEdit(bool byKey) {
    if (byKey && !AllowEdit) return false;
    bool cancel = false;
    if (OnCanEdit) OnCanEdit(this, cancel);
    if (cancel) return false;
    return CanChange(true);
}

bool TgrGridControl::WantsKey(Word16 key) const {
    bool want = false;
    // The handler takes a non-const control, hence the const_cast; with no handler no key is
    // wanted.
    if (OnWantKey) OnWantKey(const_cast<TgrGridControl*>(this), key, want);
    return want;
}

unsigned TgrGridControl::DialogCode(Word16 keyDown, TShiftState shift) const {
    // Arrows and characters are always wanted. Tab is wanted only without Ctrl, so Ctrl+Tab still
    // reaches the dialog. Escape is claimed only when the handler wants it; Return always is.
    unsigned code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (WantTabs && !shift.Contains(ssCtrl)) code |= DLGC_WANTTAB;
    if (keyDown == VK_ESCAPE && WantsKey(VK_ESCAPE)) code |= DLGC_WANTALLKEYS;
    if (keyDown == VK_RETURN) code |= DLGC_WANTALLKEYS;
    return code;
}

void TgrGridControl::SetFocus() {
    // Returning early when already focused keeps the form's active control from being set again.
    if (Focused()) return;
    TWinControl::SetFocus();
    // The form keeps the grid as its focused control.
    if (TCustomForm* form = GetParentForm(this); form && grid_) form->SetActiveControl(grid_);
}

bool TgrGridControl::HasFocusOrGridHas() const { return Focused() || (grid_ && grid_->Focused()); }

bool TgrGridControl::WidgetEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            // The widget's own focus handling runs first; the grid's response is dispatched after
            // it.
            bool r = TCustomControl::WidgetEvent(event);
            DispatchGuarded([this] { FocusReceived(); });
            return r;
        }
        case QEvent::FocusOut: {
            bool r = TCustomControl::WidgetEvent(event);
            DispatchGuarded([this] { FocusLost(); });
            return r;
        }
        case QEvent::KeyPress: {
            // The command-key object lives until this case returns, so it spans the base handling
            // of the key.
            TGridCommandKey command(*static_cast<QKeyEvent*>(event));
            return TCustomControl::WidgetEvent(event);
        }
        default: return TCustomControl::WidgetEvent(event);
    }
}

void TgrGridControl::FocusReceived() {
    // The form keeps the grid as its focused control.
    if (TCustomForm* form = GetParentForm(this); form && grid_) form->SetActiveControl(grid_);
}

void TgrGridControl::FocusLost() {
    // When there is no handler nothing happens; the destructor clears both fields, so a focus-out
    // during destruction fires nothing.
    if (!grid_ && !OnKillFocus) return;
    if (OnKillFocus) OnKillFocus(this);
}

void TgrGridControl::SetVisible(bool v) {
    // An unchanged value skips the base call entirely.
    if (v == Visible()) return;
    TCustomControl::SetVisible(v);
}

void TgrGridControl::SetBounds(int left, int top, int width, int height) {
    // A moved window forgets the last press (no double click across moves).
    if (left != Left() || top != Top()) GridLastPress().Time = 0;
    // A change of size alone leaves the last press intact.
    TCustomControl::SetBounds(left, top, width, height);
}

void TgrGridControl::ApplyFont() {
    TCustomControl::ApplyFont();
    // Repaints so that text drawn with the old font does not stay on screen.
    Invalidate();
}

void TgrGridControl::Paint() {
    TgrMemoryCanvas* mem = InCellMemoryCanvas();
    TCanvas* screen = Canvas();
    TRect clip = screen->ClipRect();
    // An empty clip means the whole client area is repainted.
    if (clip.IsEmpty()) clip = ClientRect();
    mem->Lock(this);
    // The guard unlocks the shared canvas on every return, including the early one when no memory
    // context is available.
    struct Unlock {
        TgrMemoryCanvas* m;
        ~Unlock() { m->Unlock(); }
    } unlock{mem};
    mem->UseFor(screen, Width(), Height(), canvasInUse_);
    TCanvas* c = mem->MemDC();
    if (!c) return;
    c->ResetClip();
    c->SetClipRect(clip);
    c->Font()->Assign(*Font());
    // Paints into memory and then copies only the clip rectangle to the screen with a plain source
    // copy, restoring the screen's copy mode afterwards.
    PaintWindow(c);
    c->ResetClip();
    TCopyMode mode = screen->CopyMode();
    screen->SetCopyMode(cmSrcCopy);
    screen->CopyRect(clip, c, clip);
    screen->SetCopyMode(mode);
}

void TgrGridControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft) {
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    TgrLastPress& last = GridLastPress();
    TPoint screenPos = ClientToScreen(TPoint(x, y));
    if (shift.Contains(ssDouble)) {
        // The platform's double-click message: a double click when this
        // window's first press was a candidate, else an ordinary press.
        last.Time = 0;
        if (candidate_) {
            candidate_ = false;
            LeftDoubleClick(shift, x, y);
        } else {
            shift.Exclude(ssDouble);
            LeftButtonDown(shift, x, y);
        }
        return;
    }
    // A press counts as a possible first click only if the window can edit or select, double
    // clicks are allowed, and the left button is held.
    candidate_ = (AllowEdit || AllowSelect) && AllowDblClick && shift.Contains(ssLeft);
    if (candidate_) {
        UInt64 now = CurrentClock().TickMs();
        // now >= last.Time keeps the unsigned subtraction from wrapping. For example, with
        // last.Time 1000, now 1300 and a double-click time of 500, the gap of 300 is within the
        // limit; if the screen position also matches exactly, this press becomes the double click.
        if (last.Time != 0 && last.LeftInKeys && now >= last.Time && now - last.Time <= GetDoubleClickTime() &&
            last.Pos == screenPos) {
            // The second press of a double click that began elsewhere (on
            // the grid): handled here as the double click.
            last.Time = 0;
            candidate_ = false;
            shift.Include(ssDouble);
            LeftDoubleClick(shift, x, y);
            DblClick();
            return;
        }
    }
    // Every single press is recorded, candidate or not, so that the next press can pair with it.
    last.LeftInKeys = shift.Contains(ssLeft);
    last.Time = CurrentClock().TickMs();
    last.Pos = screenPos;
    LeftButtonDown(shift, x, y);
}

void TgrGridControl::LeftButtonDown(TShiftState shift, int x, int y) {
    // Marks the press so that MouseUp treats the release as a click even if the window lacks
    // focus.
    mouseDown_ = true;
    TCustomControl::MouseDown(mbLeft, shift, x, y);
}

void TgrGridControl::LeftDoubleClick(TShiftState shift, int x, int y) {
    mouseDown_ = true;
    TCustomControl::MouseDown(mbLeft, shift, x, y);
}

void TgrGridControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // A release counts as a click when the press began here or the window has focus.
    if (button == mbLeft && (mouseDown_ || Focused())) clickPending_ = true;
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft) {
        bool click = clickPending_;
        // Both flags are cleared before Click, so a handler that starts a new press sees fresh
        // state.
        clickPending_ = false;
        mouseDown_ = false;
        if (click) Click();
    }
}

void TgrGridControl::MouseMove(TShiftState shift, int x, int y) { TCustomControl::MouseMove(shift, x, y); }

bool TgrGridControl::DoKeyDown(Word16& key, TShiftState shift) { return TCustomControl::DoKeyDown(key, shift); }
bool TgrGridControl::DoKeyPress(char& key) {
    // A command key types nothing into the cell.
    if (IsCommandCharacter(key)) {
        // Clearing the key and returning true stops it before the base handler sees it.
        key = 0;
        return true;
    }
    return TCustomControl::DoKeyPress(key);
}
void TgrGridControl::DoKeyUp(Word16& key, TShiftState shift) { TCustomControl::DoKeyUp(key, shift); }
