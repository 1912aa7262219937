// What the in-cell control tells its grid, and what the grid does about it.
//
// The control's events arrive at the grid's handlers (HandleControl*),
// which only pick the sender; the work is done here, in operations a
// descendant can override. Points arrive in the control's client
// coordinates and are handed on in the grid's.

#include "grid/GridControlTypes.h"
#include "grid/TSGrid.h"

namespace {

// Raises the key lock for a scope, so that keys of the in-cell control fire
// the grid's key events without being processed as navigation there.
// (The lock is the grid's own: its owner hands the step in.)
struct KeyLockScope {
    KeyLockScope(TgrBaseGrid& g, void (TgrBaseGrid::*l)(bool)) : grid(g), lock(l) { (grid.*lock)(false); }
    ~KeyLockScope() { (grid.*lock)(true); }
    KeyLockScope(const KeyLockScope&) = delete;
    KeyLockScope& operator=(const KeyLockScope&) = delete;
    TgrBaseGrid& grid;
    void (TgrBaseGrid::*lock)(bool);
};

TPoint ToGrid(const TgrCustomGridControl* control, int x, int y) {
    return control ? TPoint(x + control->Left(), y + control->Top()) : TPoint(x, y);
}

}  // namespace

// ------------------------------------------------------------ edits

void TgrBaseGrid::ControlStartEdit(bool& cancel) {
    // Values the grid itself puts into the control are no edits.
    if (!IsEditStartUnlocked() || painting_) return;
    // The start events fire once: BeginCellEdit fires the start-cell-edit
    // and then the start-row-edit event, and answers at once while the cell
    // edit runs.
    cancel = !BeginCellEdit();
}

void TgrBaseGrid::ControlPrepareEdit(bool allowed, bool& refuse) {
    refuse = false;
    if (!painting_ && IsEditStartUnlocked() && allowed) refuse = !PrepareCellEdit(curDataCol_, true);
}

void TgrBaseGrid::ControlValueChanged(bool startEdit, bool byUser, bool autoFill) {
    CellValueEdited(startEdit, byUser, autoFill);
}

void TgrBaseGrid::ControlValueStored(bool withValue) {
    if (!activeControl_ || !currentCell_) return;
    currentCell_->NoteSelection(activeControl_->GetSelStart(), activeControl_->GetSelLength());
    if (!withValue || !HasCurrentCell()) return;
    Variant value = activeControl_->GetValue();
    currentCell_->NoteEditedValue(value);
    if (storeData_ && IsEditStartUnlocked() && curDataCol_ >= 1 && curDataCol_ <= Cols() && curDataRow_ >= 1 &&
        curDataRow_ <= Rows())
        StoreCellValue(curDataCol_, curDataRow_, value, GetCurrentControlType());
}

void TgrBaseGrid::ControlUndo(bool byUser, bool& notHandled) {
    // Esc closes an open drop-down first; the edit stays as it is.
    if (droppedCombo_ || IsAnyDropDownShown()) {
        CloseDropDowns(false);
        notHandled = true;
        return;
    }
    bool undone = false, kept = false;
    bool allowed = UndoEdit(false, byUser, undone, kept);
    notHandled = !(allowed && kept);
}

void TgrBaseGrid::ControlWantsEscape(Word16 key, bool& wanted) {
    if (key != VK_ESCAPE) {
        wanted = true;
        return;
    }
    wanted = cellEditing_ || rowEditing_ || (mouseStatus_ != msNone && mouseStatus_ != msButtonDown) ||
             !comboSearchText_.empty() || droppedCombo_ != nullptr || IsAnyDropDownShown() ||
             IsInsertRowPos(curDisplayRow_);
}

void TgrBaseGrid::ControlInvalidMaskEdit(const std::string& keys, bool& accept) { FireInvalidMaskEdit(keys, accept); }

void TgrBaseGrid::ControlEditTextResized(bool byUser) { DoEditTextResized(byUser); }

void TgrBaseGrid::ControlChange() {}

// ------------------------------------------------------------ keys

void TgrBaseGrid::ControlKeyDown(Word16& key, TShiftState shift) {
    // Keys the grid itself forwarded to the control come back here once.
    if (forwardingKey_ || key == 0) return;
    ProcessKeyDown(key, shift);
}

void TgrBaseGrid::ControlKeyPress(char& key) {
    if (static_cast<unsigned char>(key) >= 32) ComboCharKey(key);
}

void TgrBaseGrid::ControlKeyDownEvent(Word16& key, TShiftState shift) {
    // Keys the grid itself hands to the control have fired the grid's
    // events already.
    if (forwardingKey_) return;
    // A caret key means the user edits the text where the caret is.
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_F2)
        typingReplacesCell_ = false;
    KeyLockScope scope(*this, &TgrBaseGrid::LockKeys);
    KeyDown(key, shift);
}

void TgrBaseGrid::ControlKeyUpEvent(Word16& key, TShiftState shift) { KeyUp(key, shift); }

void TgrBaseGrid::ControlKeyPressEvent(char& key) {
    if (forwardingKey_) return;
    KeyLockScope scope(*this, &TgrBaseGrid::LockKeys);
    KeyPress(key);
    // The first character typed on a cell entered by one click replaces
    // the cell's text, as when the grid itself takes the key: the click
    // left the editor's caret where it was clicked, and the character would
    // otherwise be put beside the old text (or refused by a one-character
    // field).
    const auto ch = static_cast<unsigned char>(key);
    if (ch < 32 || ch == 127 || !typingReplacesCell_) return;
    typingReplacesCell_ = false;
    if (cellEditing_ || !activeControl_ || activeControl_ != editControl_.get()) return;
    TgrGridEditBox* box = editControl_->EditBox();
    if (box->SelLength() == 0) box->SelectAll();
}

// ------------------------------------------------------------ mouse

// A click on the control is a click on the current cell: it is the cell
// of the release and both cells of the click notification.
void TgrBaseGrid::ControlClick() {
    if (OnClick) OnClick(this);
    SetMouseUpCell(curDisplayCol_, curDisplayRow_);
    NotifyClickCell(curDataCol_, curDataRow_, curDataCol_, curDataRow_);
}

void TgrBaseGrid::ControlDblClick() {
    typingReplacesCell_ = false;
    if (OnDblClick) OnDblClick(this);
    FireDblClickCell(curDataCol_, curDataRow_);
}

void TgrBaseGrid::ControlMouseDown(TgrCustomGridControl* control, TMouseButton button, TShiftState shift, int x,
                                   int y) {
    // A press in the editor places its caret for editing the text there.
    typingReplacesCell_ = false;
    TPoint p = ToGrid(control, x, y);
    if ((IsGridFocused() || !checkMouseFocus_) && button == mbLeft) {
        SetMouseDownCell(curDisplayCol_, curDisplayRow_);
        // A control that edits no text lies over a cell whose list is all
        // it offers: a press anywhere on it is a press on the cell's button,
        // held by the grid until the release.
        if (control && !control->IsTextEditing() && PressListOnlyButton(p.X, p.Y)) SetMouseCapture(true);
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, p.X, p.Y);
}

bool TgrBaseGrid::PressListOnlyButton(Integer x, Integer y) {
    TCellCoord_ts under = MouseCoord(int(x), int(y));
    if (under.Col < 1 || under.Row < 1 || under.Col >= ColTotal() || under.Row >= RowTotal()) return false;
    TgrDropDownStyle style = ddDropDown;
    TgrButtonType type = ResolveButtonType(DataColOfDisplay(under.Col), DataRowOfDisplay(under.Row), style);
    if ((type != btCombo && type != btDateTimeDropDown) || style != ddDropDownList) return false;
    return PressCellButton(under.Col, under.Row, x, y);
}

void TgrBaseGrid::ControlMouseUp(TgrCustomGridControl* control, TMouseButton button, TShiftState shift, int x,
                                 int y) {
    TPoint p = ToGrid(control, x, y);
    if (OnMouseUp) OnMouseUp(this, button, shift, p.X, p.Y);
}

void TgrBaseGrid::ControlMouseMove(TgrCustomGridControl* control, TShiftState shift, int x, int y) {
    TPoint p = ToGrid(control, x, y);
    if (OnMouseMove) OnMouseMove(this, shift, p.X, p.Y);
}

void TgrBaseGrid::ControlDragDrop(TgrCustomGridControl* control, TObject* source, int x, int y) {
    TPoint p = ToGrid(control, x, y);
    if (OnDragDrop) OnDragDrop(this, source, p.X, p.Y);
}

void TgrBaseGrid::ControlDragOver(TgrCustomGridControl* control, TObject* source, int x, int y, TDragState state,
                                  bool& accept) {
    accept = false;
    if (!OnDragOver) return;
    TPoint p = ToGrid(control, x, y);
    accept = true;
    OnDragOver(this, source, p.X, p.Y, state, accept);
}

void TgrBaseGrid::ControlEndDrag(TgrCustomGridControl* control, TObject* target, int x, int y) {
    // No target: the drag ended nowhere, at no point.
    TPoint p = target ? ToGrid(control, x, y) : TPoint();
    if (OnEndDrag) OnEndDrag(this, target, p.X, p.Y);
}

void TgrBaseGrid::ControlStartDrag(TObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}
