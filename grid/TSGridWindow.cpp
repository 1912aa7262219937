// The grid's window side: parent and name, dialog codes and accelerators,
// font changes, size changes and its two timers.
#include <QWidget>
#include <cctype>

#include "grid/GridControl.h"
#include "grid/TSGrid.h"
#include "platform/gui/Forms.h"

// Handles the grid as a window: its name and parent, dialog keys and heading accelerators, font
// changes, resizing, two timers and a paint lock. Setting a parent or creating the window
// reattaches the cell controls and puts the current cell and scroll bars back in place. A grid
// font change flows down to the columns, rows and cell records that keep copies of it, and marks
// the canvas for priming. One timer polls the hot button; the other drives the spin buttons, first
// with a start delay and then with a repeat delay.
void TgrBaseGrid::SetName(const std::string& name) {
    if (IsReading() && readingLayout_) return;  // a layout never renames the grid
    TComponent::SetName(name);
}

void TgrBaseGrid::SetParent(TWinControl* parent) {
    TCustomGrid_ts::SetParent(parent);
    AttachCellControls();
    // Only a real parent gets a window built at once.
    if (parent) CreateWnd();
}

void TgrBaseGrid::CreateWnd() {
    AttachCellControls();
    // Re-entering the current cell places it and its control again for the new window.
    ChangeCurrentCell(curDisplayCol_, curDisplayRow_);
    if (activeControl_ && activeControl_->GetVisible()) HideActiveControl(false);
    editSelectMode_ = 0;
    RefreshCellControl();
    UpdateScrollBars();
}

unsigned TgrBaseGrid::DialogCode(bool ctrlDown) {
    unsigned code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // With Ctrl held, Tab is left to the dialog.
    if ((IsEditMode() || ShowsFocus()) && wantTabs_ && !ctrlDown) code |= DLGC_WANTTAB;
    return code;
}

bool TgrBaseGrid::DialogChar(char ch) {
    if (!CanTakeFocus()) return false;
    Integer dataCol = FindHeadingAccelerator(ch);
    // 0 means no heading answers to `ch`, so the key is not taken.
    if (!dataCol) return false;
    DoHeadingClick(dataCol);
    return true;
}

void TgrBaseGrid::CMFontChanged() {
    TCustomGrid_ts::ApplyFont();
    GridFontChanged();
}

void TgrBaseGrid::GridFontChanged() {
    if (!gridCols_ || !gridRows_ || !cellProps_) return;  // still constructing
    // The copies follow without turning into the user's own fonts.
    for (Integer i = 0; i < fontCols_.Count(); ++i)
        if (TgrCol* c = gridCols_->ColAt(fontCols_[i])) c->FollowGridFont();
    for (Integer i = 0; i < fontRows_.Count(); ++i)
        if (TgrRow* r = gridRows_->GetRow(fontRows_[i])) r->FollowGridFont();
    RefreshCellElementFonts();
    if (dropDownForm_) dropDownForm_->Font()->Assign(*Font());
    // The next direct cell paint primes the canvas again with the new font.
    canvasNeedsPriming_ = true;
    Invalidate();
}

// Returns true when at least one kept cell pair still has a cell record; pairs without a record
// are skipped.
bool TgrBaseGrid::RefreshKeptCellFonts() {
    if (!cellProps_) return false;
    bool any = false;
    Integer index = 0, col = 0, row = 0;
    while (fontCells_.NextCellPair(index, col, row))
        if (TgrCellElement* e = cellProps_->FindCell(col, row)) {
            e->GridFontChanged();
            any = true;
        }
    return any;
}

void TgrBaseGrid::CMParentFontChanged() {
    TCustomGrid_ts::ParentFontChanged();
    if (Parent()) ParentFontChangedTo(*Parent()->Font());
}

void TgrBaseGrid::ParentFontChangedTo(const TFont& font) {
    // A heading font that is not following the parent keeps its own settings.
    if (!headingParentFont_ || !headingFont_) return;
    headingFont_->Assign(font);
    headingParentFont_ = true;  // the copy follows the parent still
}

void TgrBaseGrid::WMSize() {
    TCustomGrid_ts::BoundsChanged();
    // The drop-down size and DoResize react only to a real size change, and DoResize is held back
    // while loading; the scroll bars update every time.
    bool sized = Width() != lastWidth_ || Height() != lastHeight_;
    lastWidth_ = Width();
    lastHeight_ = Height();
    if (sized) UpdateDropDownSize(GetDropDownCols(), GetDropDownRows());
    if (sized && !ComponentState().Contains(csLoading)) DoResize();
    UpdateScrollBars();
}

// ---------------------------------------------------------------- timers

void TgrBaseGrid::StartGridTimer(Integer id, bool restart, Integer interval) {
    if (id < AutoScrollTimerId || id > SpinTimerId) return;
    TTimer*& t = timers_[id - 1];
    // Without `restart`, a running timer keeps its interval and countdown.
    if (t && t->Enabled() && !restart) return;
    if (!t) {
        t = new TTimer(this);
        t->OnTimer = [this, id](TObject*) {
            if (id == SpinTimerId) ButtonRepeatTick();
            else TrackHotButton();
        };
    }
    // Turning the timer off before setting the interval starts the countdown fresh.
    t->SetEnabled(false);
    t->SetInterval(Cardinal(interval));
    t->SetEnabled(true);
}

bool TgrBaseGrid::KillGridTimer(Integer id) {
    if (id < AutoScrollTimerId || id > SpinTimerId) return false;
    TTimer* t = timers_[id - 1];
    // The timer object is kept for reuse; the return value tells whether it was running.
    bool running = t && t->Enabled();
    if (t) t->SetEnabled(false);
    return running;
}

bool TgrBaseGrid::GridTimerRunning(Integer id) const {
    if (id < AutoScrollTimerId || id > SpinTimerId) return false;
    return timers_[id - 1] && timers_[id - 1]->Enabled();
}

Integer TgrBaseGrid::GridTimerInterval(Integer id) const {
    if (!GridTimerRunning(id)) return 0;
    return Integer(timers_[id - 1]->Interval());
}

void TgrBaseGrid::StartHotButtonTimer() { StartGridTimer(AutoScrollTimerId, false, 50); }

void TgrBaseGrid::StartSpinTimer(bool first) {
    if (GridTimerRunning(SpinTimerId)) return;
    // spinStart_ lets SwitchSpinTimerToRepeat swap the start delay for the repeat delay once.
    spinStart_ = first;
    StartGridTimer(SpinTimerId, false, first ? spinStartDelay_ : spinRepeatDelay_);
}

void TgrBaseGrid::SwitchSpinTimerToRepeat() {
    if (!GridTimerRunning(SpinTimerId) || !spinStart_) return;
    spinStart_ = false;
    StartGridTimer(SpinTimerId, true, spinRepeatDelay_);
}



void TgrBaseGrid::LockPaint(bool unlock) {
    if (!unlock)
        ++paintLock_;
    else if (paintLock_ > 0)
        --paintLock_;
    ApplyRedraw();
    if (!HasWindow()) return;
    // Only the release of the last lock repaints, and it does so at once.
    if (paintLock_ == 0) {
        Invalidate();
        Update();
    }
}
