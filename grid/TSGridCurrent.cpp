// The grid's selection sets and current cell: where the current cell is,
// how its value is loaded into the in-cell control and how edits reach the
// stored cell values.

#include <algorithm>

#include "grid/TSGrid.h"
#include "platform/core/Strings.h"

// Keeps the grid's current cell in display and data coordinates, loads its value into the in-cell
// control, and keeps the row selection and the provisional insert row in step. Moves go through
// ChangeCurrentCell, or through CurrentCellMoved when the base has already moved the cell. Both
// record the new position, leave the old cell's edit state when the data cell differs, settle the
// insert row, and then report column, row and cell changes against the last reported position.
// LoadEditorValue picks the control for the current control type, places it and hands the value to
// SetEditorValue, which lets text and check controls store it through their own change
// notification and stores other types itself. Data starts at display index 1, so a total of 1
// leaves no cell that can be current.
bool TgrBaseGrid::HasCurrentCell() const {
    if (IsDesigning() || gridMode_ == gmListBox || gridStatus_ != gsNormal) return false;
    return ColTotal() > 1 && RowTotal() > 1;
}

bool TgrBaseGrid::CanEdit() { return !IsDesigning() && IsEditMode() && ColTotal() > 1 && RowTotal() > 1; }

// Each lock raises a counter and each unlock lowers it, never below zero, so nested locks need as
// many unlocks and an extra unlock is ignored.
void TgrBaseGrid::LockEditStart(bool unlock) {
    if (!unlock) ++editStartLock_;
    else if (editStartLock_ > 0) --editStartLock_;
}

bool TgrBaseGrid::CanEditOrBrowse() {
    return !IsDesigning() && (IsEditMode() || gridMode_ == gmBrowse) && ColTotal() > 1 && RowTotal() > 1;
}

// Stands in for an empty cell value when a control is loaded: empty text, a grayed check box, a
// null picture, and an empty value for any other type.
Variant TgrBaseGrid::DefaultCellValue(TgrControlType type) {
    switch (type) {
        case ctText: return Variant(std::string());
        case ctCheck: return Variant(Byte(cbGrayed));
        case ctPicture: return Variant::NullValue();
        default: return Variant();
    }
}

void TgrBaseGrid::LoadEditorValue(const Variant& value, bool editing) { LoadEditorValue(value, editing, false); }

// Does nothing while the grid can neither edit nor browse. Otherwise the value is recorded as the
// cell's loaded value before the control gets it, then the mask is applied and the selection set.
void TgrBaseGrid::LoadEditorValue(const Variant& value, bool asEdit, bool byUser) {
    if (!CanEditOrBrowse()) return;
    TgrControlType type = GetCurrentControlType();
    activeControl_ = GetControlForType(type);
    PositionCellControl(activeControl_);
    currentCell_->StoreLoadedValue(value, false);
    Variant used;
    SetEditorValue(type, value, used, byUser, asEdit);
    ApplyEditorMask();
    // The selection is set only for a visible text or check control showing a non-null value: mode
    // 0 selects everything, mode 2 puts the caret at the end of the text with nothing selected,
    // and mode 1 leaves the control's selection alone.
    if ((type == ctText || type == ctCheck) && !used.IsEmpty() && !used.IsNull() && activeControl_->GetVisible()) {
        if (editSelectMode_ == 0) {
            activeControl_->SelectAll();
        } else if (editSelectMode_ == 2) {
            activeControl_->SetSelStart(int(Utf8Length(used.AsString())));
            activeControl_->SetSelLength(0);
        }
    }
    // Later loads in the same cell fall back to mode 1 and keep the user's selection;
    // ClearEditState sets mode 0 again when the cell is left, and EnterInsertRow sets it before
    // entering the insert row.
    editSelectMode_ = 1;
}

void TgrBaseGrid::SetEditorValue(TgrControlType type, const Variant& value, Variant& used, bool byUser, bool asEdit) {
    TgrCustomGridControl* control = GetControlForType(type);
    // An empty value is replaced by the type's default only for the control; the default branch
    // below stores the value as it came, so an empty cell stays empty.
    used = value.IsEmpty() ? DefaultCellValue(type) : value;
    switch (type) {
        case ctText:
        case ctCheck: {
            // A null value leaves a text or check control as it was.
            if (used.IsNull()) break;
            if (type == ctCheck) {
                // Set before the value, so the control takes it with the current cell's check-box
                // values and the column's grayed setting.
                checkControl_->SetCheckBoxValues(GetCurrentCheckBoxValues());
                if (TgrCol* col = gridCols_->ColAt(curDataCol_)) checkControl_->SetAllowGrayed(col->GetAllowGrayed());
            }
            // The control's change notification copies its value into the
            // current cell (and, unless loading, into the stored cell).
            if (asEdit) control->SetValueByUser(used, byUser);
            else control->SetValue(used);
            break;
        }
        default:
            // Controls without a value of their own keep what they were given.
            if (IsEditStartUnlocked() && storeData_ && curDataCol_ >= 1 && curDataCol_ <= Cols() && curDataRow_ >= 1 &&
                curDataRow_ <= Rows())
                StoreCellValue(curDataCol_, curDataRow_, value, type);
            // The grid's picture options are copied onto the current cell on each load, and the
            // load is reported through CellValueEdited with the caller's edit and user flags.
            if (type == ctPicture) {
                currentCell_->SetStretchOption(stretchPicture_);
                currentCell_->SetShrinkOption(shrinkPicture_);
                currentCell_->SetCenterOption(centerPicture_);
                currentCell_->SetKeepAspectRatioOption(keepAspectRatio_);
                currentCell_->SetTransparentColorOption(transparentColor_);
                CellValueEdited(asEdit, byUser, false);
            }
            break;
    }
}

bool TgrBaseGrid::CopyCell() { return currentCell_->CopyToClipboard(); }

// Cut and paste need a text cell, an editable grid and a control that allows editing.
// EnsureEditing runs first, so the clipboard change happens inside a cell edit, and a refused edit
// start returns false.
bool TgrBaseGrid::CutCell() {
    if (GetCurrentControlType() != ctText || !CanEdit() || !activeControl_ || !activeControl_->GetAllowEdit())
        return false;
    return EnsureEditing(false) && currentCell_->CutToClipboard(true);
}

bool TgrBaseGrid::PasteCell() {
    if (GetCurrentControlType() != ctText || !CanEdit() || !activeControl_ || !activeControl_->GetAllowEdit())
        return false;
    return EnsureEditing(false) && currentCell_->PasteText(true);
}

// Moves to the insert row, the last display row, in the given column. The row bar is invalidated
// before and after the move so both rows repaint. The control is hidden and the window updated
// first, so the old cell paints without it, and mode 0 makes the new cell's text load selected
// whole.
void TgrBaseGrid::EnterInsertRow(Integer displayCol) {
    if (rowBarOn_) InvalidateDisplayCell(0, curDisplayRow_);
    if (HideCellControlIfShown(false) && HasWindow()) Update();
    DeselectAllRows();
    InvalidateFocusCell(false);
    editSelectMode_ = 0;
    ChangeCurrentCell(displayCol, RowTotal() - 1);
    ScrollCurrentCellIntoView();
    ResetCellControl(true);
    if (rowBarOn_) InvalidateDisplayCell(0, curDisplayRow_);
    RepaintFocusCell(false);
    CheckGridStatusChanged();
    if (HasWindow()) Update();
}

void TgrBaseGrid::ScrollCurrentCellIntoView() {
    ScrollCellIntoView(TCellCoord_ts{curDisplayCol_, curDisplayRow_});
    if (HasWindow()) Update();
}

bool TgrBaseGrid::IsReachableCol(Integer displayCol, bool skipReadOnly) {
    return IsEnterableColAt(displayCol, skipReadOnly, false);
}

bool TgrBaseGrid::IsEnterableRow(Integer displayRow, bool skipReadOnly) {
    return IsEnterableRowAt(displayRow, skipReadOnly, false);
}

// A row that became hidden, read-only or went: the next enterable row from
// there (the last data row rather than the insert row), else the one
// before; 0 when none is left. The column is kept.
void TgrBaseGrid::MoveToRow(Integer displayRow, bool repaint, bool forSelection, bool skipReadOnly) {
    Integer found = 0;
    if (FindNextEnterableRow(displayRow - 1, skipReadOnly, found, forSelection)) {
        Integer before = 0;
        if (IsInsertRowPos(found) && FindPrevEnterableRow(found, skipReadOnly, before, forSelection)) found = before;
    } else if (!FindPrevEnterableRow(displayRow, skipReadOnly, found, forSelection)) {
        found = 0;
    }
    // Nothing moves when the same display row still maps to the same data row.
    if (found == curDisplayRow_ && DataRowOfDisplay(found) == curDataRow_) return;
    Integer old = curDisplayRow_;
    if (repaint) RepaintFocusCell(false);
    ChangeCurrentCell(curDisplayCol_, found);
    // The old row's bar and the new row's indicator are painted at the
    // next paint.
    if (rowBarOn_ && rowBarIndicator_) {
        // The old row is invalidated only while its index still lies among the data rows.
        if (old > 0 && old < RowTotal()) InvalidateDisplayCell(0, old);
        if (found > 0) InvalidateDisplayCell(0, found);
    }
}

// The focus area is invalidated at both cells, and the edit state is left only when the data cell
// changes, so a display move that maps to the same data cell keeps an edit going. The insert row
// is settled before the change events fire, so handlers see the final row count.
void TgrBaseGrid::ChangeCurrentCell(Integer displayCol, Integer displayRow) {
    Integer oldDataCol = curDataCol_, oldDataRow = curDataRow_;
    Integer oldDisplayRow = curDisplayRow_;
    InvalidateFocusArea(curDisplayCol_, curDisplayRow_);
    StoreCurrentCellPos(displayCol, displayRow);
    InvalidateFocusArea(displayCol, displayRow);
    if (curDataCol_ != oldDataCol || curDataRow_ != oldDataRow) LeaveCellEditState();
    InsertRowMoved(oldDisplayRow);
    CheckCurrentCellChanged();
}

void TgrBaseGrid::StoreCurrentCellPos(Integer displayCol, Integer displayRow) {
    // The position being left is kept as the previous display cell.
    prevDisplayCell_ = current_;
    // The anchor moves with the current cell, as a plain key or click moves
    // it; only range extension keeps it.
    if (displayCol != current_.Col || DataColOfDisplay(displayCol) != curDataCol_) {
        current_.Col = displayCol;
        curDataCol_ = DataColOfDisplay(displayCol);
    }
    if (displayRow != current_.Row || DataRowOfDisplay(displayRow) != curDataRow_) {
        current_.Row = displayRow;
        curDataRow_ = DataRowOfDisplay(displayRow);
    }
    anchor_ = current_;
}

// Leaving the provisional row unedited turns it back into the insert row
// (the row count shrinks); entering the insert row makes it provisional.
void TgrBaseGrid::InsertRowMoved(Integer oldDisplayRow) {
    // Returns at once while the insert row is being updated, or when the row did not change.
    // Leaving the last row with no insert rows counted and nothing in use reverts it;
    // UpdateInsertRowState then confirms the row if the current cell is now on it.
    if (gridMode_ != gmEditInsert || updatingInsertRow_ || oldDisplayRow == curDisplayRow_) return;
    if (insertRowCount_ == 0 && oldDisplayRow == RowTotal() - 1 && !insertRowInUse_) RevertInsertedRow();
    UpdateInsertRowState(true);
}

void TgrBaseGrid::UpdateInsertRowState(bool invalidate) {
    if (gridMode_ != gmEditInsert || updatingInsertRow_) return;
    // Only the last display row, with exactly one insert row counted, is confirmed.
    if (curDisplayRow_ != RowTotal() - 1 || insertRowCount_ != 1) return;
    ConfirmInsertRow();
    if (invalidate) InvalidateRow(RowTotal() - 1);
}

void TgrBaseGrid::RevertInsertedRow() {
    if (gridMode_ != gmEditInsert || insertRowCount_ != 0 || updatingInsertRow_) return;
    // The flag is set for the whole revert and cleared by the guard's destructor even when a
    // notification throws, so InsertRowMoved and UpdateInsertRowState return at once if they are
    // called meanwhile.
    updatingInsertRow_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{updatingInsertRow_};
    SetInsertRowState(1);
    sizedInsertRows_ = 1;
    if (visibleRows_ && !visibleRows_->Materialized()) visibleRows_->SetVisibleCount(Rows(), 1);
    // The count is reported as shrinking from Rows() + 1 to Rows(), and row Rows() + 1 is reported
    // deleted; with 10 data rows left, 11 becomes 10 and row 11 goes.
    NotifyRowCountChanged(Rows() + 1, Rows());
    FireDeleteRow(Rows() + 1, true);
    InvalidateRow(RowTotal() - 1);
}

bool TgrBaseGrid::CheckColChanged(Integer& oldCol) {
    // Compares with the last column reported, not with the previous position, so several moves
    // between checks give one event carrying the first old column. List-box mode records the
    // column without the event.
    oldCol = notifiedCol_;
    if (curDataCol_ == notifiedCol_) return false;
    notifiedCol_ = curDataCol_;
    if (gridMode_ != gmListBox) DoColChanged(oldCol, curDataCol_);
    return true;
}

bool TgrBaseGrid::CheckRowChanged(Variant& oldRow) {
    // As with columns, the old row is the last one reported, passed on as a Variant.
    oldRow = Variant(notifiedRow_);
    if (curDataRow_ == notifiedRow_) return false;
    notifiedRow_ = curDataRow_;
    DoRowChanged(oldRow, Variant(curDataRow_));
    return true;
}

void TgrBaseGrid::FireCellChanged(Integer oldCol, const Variant& oldRow) {
    DoCellChanged(oldCol, curDataCol_, oldRow, Variant(curDataRow_));
}

void TgrBaseGrid::CheckCurrentCellChanged() {
    Integer oldCol = 0;
    Variant oldRow;
    // Both checks run before returning, so both reported positions are brought up to date; the
    // combo search text and any open combo are cleared only on a real change.
    bool colChanged = CheckColChanged(oldCol);
    bool rowChanged = CheckRowChanged(oldRow);
    if (!colChanged && !rowChanged) return;
    ResetComboSearchText();
    RollUpCombo(false);
    FireCellChanged(oldCol, oldRow);
}

void TgrBaseGrid::CurrentCellMoved(const TCellCoord_ts& oldCurrent) {
    // Called after the base has moved current_ itself; without grid columns or rows only the
    // previous cell is recorded.
    prevDisplayCell_ = oldCurrent;
    if (!gridCols_ || !gridRows_) return;
    InvalidateFocusArea(oldCurrent.Col, oldCurrent.Row);
    Integer dataCol = DataColOfDisplay(curDisplayCol_), dataRow = DataRowOfDisplay(curDisplayRow_);
    // A move that keeps the same data cell only repaints the old focus area.
    if (dataCol == curDataCol_ && dataRow == curDataRow_) return;
    // The base has moved the display cell already; the record of the move
    // is the grid's.
    TCellCoord_ts moved = current_, anchor = anchor_;
    // current_ is set back so that StoreCurrentCellPos records the old cell as previous and
    // computes the data coordinates. The anchor the base set is restored afterwards, so a range
    // extension keeps its anchor.
    current_ = oldCurrent;
    StoreCurrentCellPos(moved.Col, moved.Row);
    anchor_ = anchor;
    LeaveCellEditState();
    // The control stays where it is when HoldCellControlForMove says so; otherwise it is reset for
    // the new cell.
    if (!HoldCellControlForMove()) ResetCellControl(false);
    if (rowBarOn_ && oldCurrent.Row != curDisplayRow_) {
        if (oldCurrent.Row > 0 && oldCurrent.Row < RowTotal()) InvalidateDisplayCell(0, oldCurrent.Row);
        InvalidateDisplayCell(0, curDisplayRow_);
    }
    InsertRowMoved(oldCurrent.Row);
    CheckCurrentCellChanged();
}

void TgrBaseGrid::LeaveCellEditState() {
    ClearEditState();
    cellEditing_ = false;
    ResetEditorShown();
}

void TgrBaseGrid::ClearEditState() {
    if (currentCell_) currentCell_->ClearValue();
    // The next cell's text is selected whole when the control loads it.
    editSelectMode_ = 0;
}

// Without AlwaysShowEditor edit mode ends with the cell.
void TgrBaseGrid::ResetEditorShown() { editModeFlag_ = alwaysShowEditor_; }

TgrDrawOption TgrBaseGrid::CurrentDrawOption(TgrPictureKind kind) {
    // A picture option set on the cell wins unless it is dopDefault; next comes the column's
    // option, and with neither the result is dopDefault.
    if (TgrCellElement* e = cellProps_->FindCell(curDataCol_, curDataRow_)) {
        Variant v = e->GetValue(gpPicture, kind);
        if (!v.IsEmpty() && TgrDrawOption(v.AsInteger()) != dopDefault) return TgrDrawOption(v.AsInteger());
    }
    if (TgrCol* c = gridCols_->ColAt(curDataCol_)) return c->GetPicture(kind);
    return dopDefault;
}

void TgrBaseGrid::SelectDisplayRows(Integer from, Integer to) {
    // The bounds may come in either order and are clamped to the data rows; for example, (8, 0)
    // with a RowTotal of 6 selects display rows 1 to 5.
    if (to < from) std::swap(from, to);
    from = std::max<Integer>(from, 1);
    to = std::min<Integer>(to, RowTotal() - 1);
    for (Integer r = from; r <= to; ++r) {
        Integer dataRow = DataRowOfDisplay(r);
        // A data row past the row list has no row object and counts as visible; hidden rows are
        // skipped.
        TgrRow* row = dataRow < gridRows_->Count() ? gridRows_->GetRow(dataRow) : nullptr;
        if (row && !row->Visible()) continue;
        // When SetSelected returns false, the row is not repainted and the changed flag stays as
        // it was.
        if (!rowSelection_->SetSelected(r, true)) continue;
        rowSelectionChanged_ = true;
        InvalidateRow(r);
    }
    // The status becomes rows-selected only from normal, so any other status is kept.
    if (gridStatus_ == gsNormal && rowSelection_->Count() > 0) SetGridStatus(gsRowsSelected);
}

void TgrBaseGrid::DeselectDisplayRows(Integer from, Integer to) {
    if (to < from) std::swap(from, to);
    from = std::max<Integer>(from, 1);
    to = std::min<Integer>(to, RowTotal() - 1);
    for (Integer r = from; r <= to; ++r) {
        if (!rowSelection_->SetSelected(r, false)) continue;
        rowSelectionChanged_ = true;
        InvalidateRow(r);
    }
    // The status goes back to normal only when no row is left selected and the status was
    // rows-selected.
    if (rowSelection_->Count() == 0 && gridStatus_ == gsRowsSelected) SetGridStatus(gsNormal);
}

void TgrBaseGrid::DeselectAllRows() {
    // With no row selected there is nothing to do and no status change.
    if (rowSelection_->Count() == 0) return;
    DeselectDisplayRows(rowSelection_->First(), rowSelection_->Last());
}

// Picture options: the grid's setting is also copied into the current cell.
#define GR_PICTURE_SETTER(Type, Name, field, option)         \
    void TgrBaseGrid::Set##Name(Type value) {                \
        if (value == field) return;                          \
        field = value;                                       \
        if (currentCell_) currentCell_->option(value);       \
        Invalidate();                                        \
    }
// An unchanged value returns at once, touching neither the current cell nor the paint.
GR_PICTURE_SETTER(bool, StretchPicture, stretchPicture_, SetStretchOption)
GR_PICTURE_SETTER(bool, ShrinkPicture, shrinkPicture_, SetShrinkOption)
GR_PICTURE_SETTER(bool, CenterPicture, centerPicture_, SetCenterOption)
GR_PICTURE_SETTER(bool, KeepAspectRatio, keepAspectRatio_, SetKeepAspectRatioOption)
GR_PICTURE_SETTER(TColor, TransparentColor, transparentColor_, SetTransparentColorOption)
#undef GR_PICTURE_SETTER

