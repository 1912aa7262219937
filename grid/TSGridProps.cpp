// The grid's published-property setters, its events and what the column,
// row and cell property objects ask of it.
#include <algorithm>

#include "grid/GRGLibValues.h"
#include "grid/TSGrid.h"
#include "platform/core/Strings.h"

// ================================================================ setters

// Plain setters: nothing when unchanged; a visual attribute repaints.
#define GR_SETTER(Type, Name, field, after) \
    void TgrBaseGrid::Set##Name(Type value) { \
        if (field == value) return;          \
        field = value;                       \
        after;                               \
    }
// The after step runs only when the stored value really changed; GR_REPAINT repaints the whole
// control, while setters that pass InvalidateRow(0) or InvalidateCol(0) instead repaint only the
// heading row or the row bar column.
#define GR_REPAINT Invalidate()
// An expression that does nothing, so the macro's trailing `after;` stays a well-formed statement
// for setters that only store their value.
#define GR_NOTHING (void)0

// Rows the new mode cannot hold lose their selection: all under rsNone
// (and at design time under rsMulti), all but a selected current row under
// rsSingle.
void TgrBaseGrid::SetRowSelectMode(TgrRowSelectMode value) {
    // Unchanged modes end here, and so does a combo's drop-down grid outside design time, which
    // keeps its mode whatever is asked.
    if (value == rowSelectMode_ || (comboGrid_ && !IsDesigning())) return;
    // The in-cell control is hidden before the selection changes under it; when it was shown,
    // Update flushes the pending paint first.
    if (HideCellControlIfShown(true)) Update();
    rowSelectMode_ = value;
    // Nothing is dropped when switching to rsMulti at run time. For example, going from rsMulti to
    // rsSingle with display rows 2 and 5 selected and row 5 current leaves only row 5 selected.
    if (rowSelection_->Count() > 0 && (value != rsMulti || IsDesigning())) {
        // Worked out before DeselectAllRows, which would make IsDisplayRowSelected false; row 0 is
        // the heading and can never be the kept row.
        bool keep = value == rsSingle && curDisplayRow_ >= 1 && IsDisplayRowSelected(curDisplayRow_);
        DeselectAllRows();
        if (keep) SelectDisplayRows(curDisplayRow_, curDisplayRow_);
        // Kind 0 is the row selection, so the FireSelectChanged call below reports stpRows.
        MarkSelectChanged(0);
    }
    RefreshCellControl();
    SyncListBoxSelection(false);
    // Reports only the selection kinds whose change flag is set, with byUser false because the
    // change comes from code.
    FireSelectChanged(false);
    CheckGridStatusChanged();
}
// Selection, cursor, moving and resizing options are only stored, with no repaint.
GR_SETTER(TgrColSelectMode, ColSelectMode, colSelectMode_, GR_NOTHING)
GR_SETTER(bool, SelectFixed, selectFixed_, GR_NOTHING)
GR_SETTER(TCursor, SelectedAreaCursor, selectedAreaCursor_, GR_NOTHING)
GR_SETTER(bool, ColMoving, colMoving_, GR_NOTHING)
GR_SETTER(TgrResizeCols, ResizeCols, resizeCols_, GR_NOTHING)
GR_SETTER(TgrResizeRows, ResizeRows, resizeRows_, GR_NOTHING)
GR_SETTER(bool, ResizeColsInGrid, resizeColsInGrid_, GR_NOTHING)
GR_SETTER(bool, ResizeRowsInGrid, resizeRowsInGrid_, GR_NOTHING)
void TgrBaseGrid::SetGridLines(TgrGridLines value) {
    if (gridLines_ == value) return;
    gridLines_ = value;
    // Each line kind gets a width of one pixel or none. For example, glVertLines gives
    // horzLineWidth_ 0 and vertLineWidth_ 1, and glBoth gives 1 to both.
    horzLineWidth_ = value == glHorzLines || value == glBoth ? 1 : 0;
    vertLineWidth_ = value == glVertLines || value == glBoth ? 1 : 0;
    Invalidate();
    // The line widths change where cells lie, so the in-cell control is placed anew after the
    // repaint.
    ResetCellControl(true);
}
// Colour and 3D options for the body repaint everything; the heading ones that follow repaint only
// row 0.
GR_SETTER(TColor, LineColor, lineColor_, GR_REPAINT)
GR_SETTER(TColor, FixedLineColor, fixedLineColor_, GR_REPAINT)
GR_SETTER(bool, Is3D, is3D_, GR_REPAINT)
GR_SETTER(bool, Heading3D, heading3D_, InvalidateRow(0))
GR_SETTER(TColor, HeadingColor, headingColor_, InvalidateRow(0))
void TgrBaseGrid::SetHeadingHorzAlignment(TgrHorzAlignment value) {
    if (value == headingHorzAlignment_) return;
    headingHorzAlignment_ = value;
    // Older form files read the heading's alignment as a TAlignment.
    legacyHeadingAlignment_ = HorzAlignmentToAlignment(value);
    // Repaints the heading only when it is shown and no paint is running; a change made during a
    // paint is shown by that paint.
    if (headingOn_ && !painting_) InvalidateRow(0);
}
GR_SETTER(TgrVertAlignment, HeadingVertAlignment, headingVertAlignment_, InvalidateRow(0))
GR_SETTER(TgrWordWrap, HeadingWordWrap, headingWordWrap_, InvalidateRow(0))
GR_SETTER(TgrHeadingButton, HeadingButton, headingButton_, InvalidateRow(0))
GR_SETTER(TgrHorzAlignment, HorzAlignment, horzAlignment_, GR_REPAINT)
GR_SETTER(TgrVertAlignment, VertAlignment, vertAlignment_, GR_REPAINT)
GR_SETTER(TgrVertAlignment, RowBarAlignment, rowBarAlignment_, InvalidateCol(0))
GR_SETTER(TgrWordWrap, WordWrap, wordWrap_, GR_REPAINT)
GR_SETTER(TColor, EditColor, editColor_, GR_NOTHING)
GR_SETTER(TColor, EditFontColor, editFontColor_, GR_NOTHING)
// Edit mode follows: on, the control shows on every editable current cell;
// off, it shows only while an edit runs.
void TgrBaseGrid::SetAlwaysShowEditor(bool value) {
    if (value == alwaysShowEditor_) return;
    alwaysShowEditor_ = value;
    // Passes the grid's current editSelectMode_ so that only the edit mode itself changes.
    SetEditMode(value, true, editSelectMode_);
}
// These focus and keyboard options are stored with no repaint.
GR_SETTER(bool, AlwaysShowFocus, alwaysShowFocus_, GR_NOTHING)
GR_SETTER(bool, SkipReadOnly, skipReadOnly_, GR_NOTHING)
GR_SETTER(bool, TabRowWrap, tabRowWrap_, GR_NOTHING)
GR_SETTER(bool, CheckMouseFocus, checkMouseFocus_, GR_NOTHING)
GR_SETTER(TScrollStyle, ScrollBars, scrollBars_, UpdateScrollBars(); UpdateScrollPos())
GR_SETTER(TScrollStyle, AlwaysShowScrollBar, alwaysShowScrollBar_, UpdateScrollBars())
GR_SETTER(TgrScrollSpeed, ScrollSpeed, scrollSpeed_, GR_NOTHING)
// The base's thumb-tracking option goes with it.
GR_SETTER(bool, ThumbTracking, thumbTracking_,
          SetGridOptions(value ? TGridOptions_ts(GridOptions() | gxThumbTracking)
                               : TGridOptions_ts(GridOptions() & ~gxThumbTracking)))
GR_SETTER(bool, FlatButtons, flatButtons_, GR_REPAINT)
GR_SETTER(bool, ReadOnlyButton, readOnlyButton_, GR_REPAINT)
// Button sizes change the cells' layout: the in-cell control is placed anew.
#define GR_BUTTONS(release) \
    release;                \
    Invalidate();           \
    ResetCellControl(true)
GR_SETTER(Integer, ButtonEdgeWidth, buttonEdgeWidth_, GR_BUTTONS((void)0))
GR_SETTER(Integer, DefaultButtonWidth, defaultButtonWidth_, GR_BUTTONS(ReleaseDefaultButtons()))
GR_SETTER(Integer, DefaultButtonHeight, defaultButtonHeight_, GR_BUTTONS(ReleaseDefaultButtons()))
GR_SETTER(Integer, SpinButtonWidth, spinButtonWidth_, GR_BUTTONS(ReleaseSpinButtons()))
GR_SETTER(Integer, SpinButtonHeight, spinButtonHeight_, GR_BUTTONS(ReleaseSpinButtons()))
#undef GR_BUTTONS
GR_SETTER(Integer, SpinStartDelay, spinStartDelay_, GR_NOTHING)
GR_SETTER(Integer, SpinRepeatDelay, spinRepeatDelay_, GR_NOTHING)
GR_SETTER(TgrInactiveButtonState, InactiveButtonState, inactiveButtonState_, GR_REPAINT)
GR_SETTER(std::string, PrintTitle, printTitle_, GR_NOTHING)
GR_SETTER(Integer, PrintLinesPerPage, printLinesPerPage_, GR_NOTHING)
GR_SETTER(TgrPrintMode, PrintOrientation, printOrientation_, GR_NOTHING)
GR_SETTER(bool, PrintTotals, printTotals_, GR_NOTHING)
GR_SETTER(Integer, PrintCols, printCols_, GR_NOTHING)
GR_SETTER(bool, PrintWithGridFormats, printWithGridFormats_, GR_NOTHING)
GR_SETTER(bool, ProvideGridMenu, provideGridMenu_, GR_NOTHING)
GR_SETTER(bool, RowMoving, rowMoving_, GR_NOTHING)
GR_SETTER(TgrCellSelectMode, CellSelectMode, cellSelectMode_, GR_NOTHING)
#undef GR_SETTER
#undef GR_REPAINT
#undef GR_NOTHING

bool TgrBaseGrid::HasSelection() const {
    // Any status other than gsNormal counts as a selection even when both selection lists are
    // empty, so InvalidateIfSelection repaints in that case too.
    if (gridStatus_ != gsNormal) return true;
    return colSelection_->Count() > 0 || rowSelection_->Count() > 0;
}

void TgrBaseGrid::InvalidateIfSelection() {
    // The selection colours and type are drawn only where something is selected, so a grid without
    // a selection skips the repaint.
    if (HasSelection()) Invalidate();
}

void TgrBaseGrid::SetSelectionColor(TColor value) {
    if (value == selectionColor_) return;
    selectionColor_ = value;
    // The blend bitmap is rebuilt before the repaint so that the repaint already uses the new
    // colour.
    UpdateBlendBitmap(false);
    InvalidateIfSelection();
}

void TgrBaseGrid::SetSelectionFontColor(TColor value) {
    if (value == selectionFontColor_) return;
    selectionFontColor_ = value;
    InvalidateIfSelection();
}

void TgrBaseGrid::SetSelectionType(TgrSelectionType value) {
    if (value == selectionType_) return;
    selectionType_ = value;
    InvalidateIfSelection();
}

void TgrBaseGrid::SetFocusBorder(TgrFocusBorder value) {
    if (value == focusBorder_) return;
    focusBorder_ = value;
    // Focus settings repaint only the focus cell, never the whole grid.
    RepaintFocusCell(false);
}

void TgrBaseGrid::SetFocusColor(TColor value) {
    if (value == focusColor_) return;
    focusColor_ = value;
    // No colour left: the blend pattern goes.
    InvalidateFocusAreaForColors(false);
    RepaintFocusCell(false);
}

void TgrBaseGrid::SetFocusFontColor(TColor value) {
    if (value == focusFontColor_) return;
    focusFontColor_ = value;
    RepaintFocusCell(false);
}

void TgrBaseGrid::SetCheckBoxValues(const std::string& value) {
    // The comparison comes before validation, so setting the same string again is accepted without
    // a check.
    if (value == checkBoxValues_) return;
    // The error is raised before anything is stored, so a rejected string leaves the old values in
    // both the grid and the check control.
    if (!IsValidCheckValues(value))
        RaiseGridError(
            "Invalid CheckBoxValues. CheckBoxValues have the format 'Checked|Unchecked|Grayed'. The Grayed value is "
            "optional");
    checkBoxValues_ = value;
    // checkControl_ may not exist yet; RefreshCheckBoxValues pushes the stored values to it later
    // in the same way.
    if (checkControl_) checkControl_->SetCheckBoxValues(value);
    Invalidate();
}

void TgrBaseGrid::SetWantTabs(bool value) {
    if (value == wantTabs_) return;
    wantTabs_ = value;
    // Only the active in-cell control takes the new value; the grid keeps it in wantTabs_ as well.
    if (activeControl_) activeControl_->SetWantTabs(value);
}

void TgrBaseGrid::SetRowBarIndicator(bool value) {
    if (value == rowBarIndicator_) return;
    rowBarIndicator_ = value;
    // The indicator is drawn in the row bar (column 0) of the current display row, so only that
    // one cell is repainted, and only while the bar is shown.
    if (rowBarOn_) InvalidateDisplayCell(0, curDisplayRow_);
}

void TgrBaseGrid::SetCheckBoxStyle(TgrCheckBoxStyle value) {
    if (value == checkBoxStyle_) return;
    checkBoxStyle_ = value;
    if (checkControl_) checkControl_->SetCheckBoxStyle(value);
    Invalidate();
    // The check box's size and look can move the in-cell control, so it is placed anew after the
    // repaint.
    ResetCellControl(true);
}

void TgrBaseGrid::SetDrawOverlap(TgrDrawOverlap value) {
    if (value == drawOverlap_) return;
    drawOverlap_ = value;
    Invalidate();
    ResetCellControl(true);
    DropUnsuitableValues(-1, -1);
}

void TgrBaseGrid::SetRowChangedIndicator(TgrRowChangedIndicator value) {
    if (value == rowChangedIndicator_) return;
    rowChangedIndicator_ = value;
    // The changed-row indicator lives in the row bar, so column 0 is repainted only when the bar
    // is shown.
    if (rowBarOn_) InvalidateCol(0);
}

void TgrBaseGrid::SetGridMode(TgrGridMode value) {
    if (value == gridMode_) return;
    // A combo's drop-down grid keeps its mode outside design time; only the
    // list-box mode needs the current cell's edit to end first.
    if (comboGrid_ && !IsDesigning()) return;
    // If the current cell refuses to be left (for example, its edit cannot end), list-box mode is
    // not entered and the grid keeps its old mode.
    if (value == gmListBox && !CanLeaveCell(curDataCol_, curDataRow_, true)) return;
    // StoreGridMode applies the mode without the combo and leave-cell checks made above.
    StoreGridMode(value);
}

void TgrBaseGrid::StoreGridMode(TgrGridMode value) {
    if (value == gridMode_) return;
    gridMode_ = value;
    // The insert row below the last row exists only in gmEditInsert.
    Integer insertRows = value == gmEditInsert ? 1 : 0;
    if (insertRows != insertRowCount_) {
        // The row count is read before SetInsertRowState changes it, so UpdateRowCount learns the
        // count from before the change. For example, going from gmEdit to gmEditInsert makes
        // insertRows 1 against 0, and the insert row is added.
        Integer rows = Rows();
        SetInsertRowState(insertRows);
        UpdateRowCount(rows);
    }
    // Each new mode starts with the editor flag reset to AlwaysShowEditor, so the editor is shown
    // at once only when that option is on.
    editModeFlag_ = alwaysShowEditor_;
    ResetCellControl(true);
}

Integer TgrBaseGrid::ParseEditModeName(const std::string& identifier) {
    std::string mode = LowerCase(identifier);
    // The match ignores case: "EmBrowse" becomes "embrowse" and gives 3. Any name not listed,
    // "emedit" included, gives 1.
    return mode == "emnone" ? 0 : mode == "emeditinsert" ? 2 : mode == "embrowse" ? 3 : 1;
}

TgrGridMode TgrBaseGrid::EditModeToGridMode(Integer editMode) {
    static const TgrGridMode modes[] = {gmListBox, gmEdit, gmEditInsert, gmBrowse};
    // The table uses the numbering of ParseEditModeName: 0 list box, 1 edit, 2 edit-insert, 3
    // browse. An out-of-range number such as 7 or -1 gives gmEdit, just as an unknown name does.
    return editMode >= 0 && editMode <= 3 ? modes[editMode] : gmEdit;
}

bool TgrBaseGrid::IsEditOrBrowseMode() const {
    // The editing modes count only while no row, column or cell selection status is active.
    return (gridMode_ == gmEdit || gridMode_ == gmEditInsert || gridMode_ == gmBrowse) && gridStatus_ == gsNormal;
}

void TgrBaseGrid::MoveToDataRow(Integer dataRow) {
    // Indexes outside 0 to RowTotal() - 1 are ignored; the move keeps the current display column.
    if (dataRow < 0 || dataRow > RowTotal() - 1) return;
    MoveToDisplayCell(curDisplayCol_, DisplayRowOfData(dataRow));
}

void TgrBaseGrid::SetLegacyEditMode(Integer value) {
    SetGridMode(EditModeToGridMode(value));
}

void TgrBaseGrid::SetHeadingOn(bool value) {
    if (value == headingOn_) return;
    headingOn_ = value;
    // The heading is row 0. Turning it off gives that row a height of 0, and turning it on gives
    // back headingHeight_.
    SetRowHeightAt(0, value ? headingHeight_ : 0);
    Invalidate();
}

void TgrBaseGrid::SetHeadingHeight(Integer height) {
    if (height == headingHeight_) return;
    headingHeight_ = height;
    // restHeadingHeight_ follows only heights set outside a heading sizing step (sizingHeading_
    // false), so it keeps the height to come back to.
    if (!sizingHeading_) restHeadingHeight_ = height;
    // While the heading is off, the height is only stored, and SetHeadingOn applies it later.
    if (headingOn_ && GetRowHeightAt(0) != height) SetRowHeightAt(0, height);
}

void TgrBaseGrid::SetRowBarOn(bool value) {
    if (value == rowBarOn_) return;
    rowBarOn_ = value;
    // The row bar is column 0; it is given zero width when off and rowBarWidth_ when on.
    SetColWidthAt(0, value ? rowBarWidth_ : 0);
    Invalidate();
}

void TgrBaseGrid::SetRowBarWidth(Integer width) {
    if (width == rowBarWidth_) return;
    rowBarWidth_ = width;
    // As with the heading, restRowBarWidth_ ignores widths set while the row bar is being sized.
    if (!sizingRowBar_) restRowBarWidth_ = width;
    if (rowBarOn_ && GetColWidthAt(0) != width) SetColWidthAt(0, width);
}

// The requested fixed counts stay as set and are applied within what the
// grid holds (the last display column and row always scroll), again
// whenever the counts change.
void TgrBaseGrid::SetFixedColCount(Integer value) {
    // Negative counts are ignored without an error; zero is accepted and means no fixed columns.
    if (value < 0) return;
    fixedColCount_ = value;
    ApplyFixedColCount();
}

void TgrBaseGrid::SetFixedRowCount(Integer value) {
    if (value < 0) return;
    fixedRowCount_ = value;
    ApplyFixedRowCount();
}

void TgrBaseGrid::SetImageList(TgrImageListComponent* list) {
    // The list is compared with the one held by imageLink_, which is the only place it is stored.
    if (list == imageLink_->ImageList()) return;
    imageLink_->SetImageList(list);
    Invalidate();
}

void TgrBaseGrid::SetMaskDefs(TgrMaskDefsComponent* defs) {
    if (defs == maskLink_->MaskDefs()) return;
    maskLink_->SetMaskDefs(defs);
    // The edit control, when one exists, gets the same definitions so that its masks match the
    // grid's.
    if (editControl_) editControl_->SetMaskDefs(defs);
}

void TgrBaseGrid::SetDateTimeDef(TgrDateTimeDefComponent* def) {
    if (def == dateTimeDef_) return;
    // The old definition is detached before the new one is stored and attached, so the link never
    // holds both at once.
    UnlinkDateTimeDef(dateTimeDef_);
    dateTimeDef_ = def;
    LinkDateTimeDef(def);
}

void TgrBaseGrid::SetGridStatus(TgrGridStatus status) {
    if (status == gridStatus_) return;
    // Only the status is stored here; CheckGridStatusChanged decides on its own whether a change
    // is reported.
    gridStatus_ = status;
    CheckGridStatusChanged();
}

void TgrBaseGrid::CheckGridStatusChanged() {
    // Compared with the last reported status, not the previous value. So a status that goes
    // gsNormal to gsColsSelected and back to gsNormal between two checks reports nothing.
    if (gridStatus_ == notifiedGridStatus_) return;
    if (gridStatus_ != gsNormal) {
        // A selection takes the place of the current cell's edit and of
        // the control over it.
        ClearEditState();
        ResetEditorShown();
        HideCellControl(true);
    }
    TgrGridStatus old = notifiedGridStatus_;
    // The reported status is updated before RefreshCellControl and the event run, so a nested call
    // made by either of them sees no change and returns at once.
    notifiedGridStatus_ = gridStatus_;
    // Back to the current cell alone: its control returns.
    if (gridStatus_ == gsNormal) RefreshCellControl();
    DoGridStatusChanged(old, gridStatus_);
}

void TgrBaseGrid::SetMouseStatus(TgrMouseStatus status) {
    // There is no unchanged check here; CheckMouseStatusChanged compares the value with the last
    // one reported.
    mouseStatus_ = status;
    CheckMouseStatusChanged();
}

void TgrBaseGrid::CheckMouseStatusChanged() {
    if (mouseStatus_ == notifiedMouseStatus_) return;
    // The selecting states repaint the current cell in edit mode, whose
    // look depends on whether the mouse holds it.
    if (IsEditMode() && mouseStatus_ >= msRowSelect && mouseStatus_ <= msSelectAll)
        InvalidateDisplayCell(curDisplayCol_, curDisplayRow_);
    TgrMouseStatus old = notifiedMouseStatus_;
    notifiedMouseStatus_ = mouseStatus_;
    DoMouseStatusChanged(old, mouseStatus_);
}

// ================================================================ events

#define GR_FIRE(event, ...) \
    if (event && CanFireEvents()) event(this, __VA_ARGS__)

// Events without extra arguments cannot use GR_FIRE, because an empty __VA_ARGS__ would leave
// `event(this, )` behind.
void TgrBaseGrid::DoCanStartDrag() {
    if (OnCanStartDrag && CanFireEvents()) OnCanStartDrag(this);
}
// Every GR_FIRE call does nothing when no handler is assigned or CanFireEvents is false; such a
// skipped event is not queued.
void TgrBaseGrid::DoColChanged(Integer oldCol, Integer newCol) { GR_FIRE(OnColChanged, oldCol, newCol); }
void TgrBaseGrid::DoColCountChanged(Integer oldCount, Integer newCount) {
    GR_FIRE(OnColCountChanged, oldCount, newCount);
}
void TgrBaseGrid::DoColMoved(Integer to, Integer count, bool byUser) { GR_FIRE(OnColMoved, to, count, byUser); }
void TgrBaseGrid::DoColResized(Integer dataCol) { GR_FIRE(OnColResized, dataCol); }
void TgrBaseGrid::DoDeleteCol(Integer dataCol, bool byUser) { GR_FIRE(OnDeleteCol, dataCol, byUser); }
void TgrBaseGrid::DoGridStatusChanged(TgrGridStatus o, TgrGridStatus n) { GR_FIRE(OnGridStatusChanged, o, n); }
void TgrBaseGrid::DoEditTextResized(bool byUser) { GR_FIRE(OnEditTextResized, byUser); }
void TgrBaseGrid::DoPaint() {
    if (OnPaint && CanFireEvents()) OnPaint(this);
}
void TgrBaseGrid::DoResize() {
    if (OnResize && CanFireEvents()) OnResize(this);
}
void TgrBaseGrid::DoHeadingClick(Integer dataCol) { GR_FIRE(OnHeadingClick, dataCol); }
void TgrBaseGrid::DoInsertCol(Integer dataCol, bool byUser) { GR_FIRE(OnInsertCol, dataCol, byUser); }
void TgrBaseGrid::DoMouseStatusChanged(TgrMouseStatus o, TgrMouseStatus n) { GR_FIRE(OnMouseStatusChanged, o, n); }
void TgrBaseGrid::DoRowCountChanged(Integer oldCount, Integer newCount) {
    GR_FIRE(OnRowCountChanged, oldCount, newCount);
}
void TgrBaseGrid::NotifyRowCountChanged(Integer oldCount, Integer newCount) {
    // DoRowCountChanged fires even for equal counts; this wrapper is the one that filters them
    // out.
    if (oldCount != newCount) DoRowCountChanged(oldCount, newCount);
}
void TgrBaseGrid::DoRowMoved(Integer to, Integer count, bool byUser) { GR_FIRE(OnRowMoved, to, count, byUser); }
void TgrBaseGrid::DoRowResized(Integer dataRow) { GR_FIRE(OnRowResized, dataRow); }
void TgrBaseGrid::DoSelectChanged(TgrSelectType t, bool byUser) { GR_FIRE(OnSelectChanged, t, byUser); }
#undef GR_FIRE

void TgrBaseGrid::FireSelectChanged(bool byUser) {
    // Once for each selection kind that changed.
    for (Integer kind = 0; kind <= 2; ++kind) FireSelectChangedKind(kind, byUser);
}

void TgrBaseGrid::FireSelectChangedKind(Integer kind, bool byUser) {
    // A reference to the flag for the kind, so the clear below changes the member itself.
    bool& mark = kind == 0 ? rowSelectionChanged_ : kind == 1 ? colSelectionChanged_ : cellSelectionChanged_;
    if (!mark) return;
    // Cleared before the event, so a handler that changes the selection again sets the flag anew
    // instead of having it wiped.
    mark = false;
    DoSelectChanged(kind == 0 ? stpRows : kind == 1 ? stpCols : stpCells, byUser);
}

// ================================================================ owner side

Integer TgrBaseGrid::DataColWidth(Integer dataCol) {
    TgrCol* c = gridCols_ ? gridCols_->ColAt(dataCol) : nullptr;
    // When there is no column list or no column object, the grid's default width is used.
    return c ? c->Width() : DefaultColWidth();
}

bool TgrBaseGrid::InvalidateCellUnlessPainting(Integer displayCol, Integer displayRow) {
    // What changes while the grid paints is shown by the next paint.
    if (painting_) return false;
    InvalidateDisplayCell(displayCol, displayRow);
    // The result tells the caller whether the repaint was asked for now or left to the running
    // paint.
    return true;
}

bool TgrBaseGrid::InvalidateColUnlessPainting(Integer displayCol) {
    if (painting_) return false;
    InvalidateCol(displayCol);
    return true;
}

bool TgrBaseGrid::InvalidateRowUnlessPainting(Integer displayRow) {
    if (painting_) return false;
    InvalidateRow(displayRow);
    return true;
}

// The third argument is ignored; the whole cell is repainted instead of only its focus frame.
void TgrBaseGrid::InvalidateCellFocusFrame(Integer displayCol, Integer displayRow, bool) {
    InvalidateDisplayCell(displayCol, displayRow);
}

void TgrBaseGrid::CellMaskChanged(Integer dataCol, const Variant& dataRow) {
    // The row comes as a Variant and is compared as an integer; the editor's mask is applied again
    // only for the current cell.
    if (dataCol == curDataCol_ && dataRow.AsInteger() == curDataRow_) ApplyEditorMask();
}

namespace {

// Enters key in the set at index (made on first use) or takes it out (a set
// that empties is freed); indexes outside the list are not kept.
void NoteInSet(TgrIntegerSetList& list, Integer index, Integer key, bool add) {
    if (index < 0 || index >= list.Count()) return;
    TgrIntegerSet* set = list.Get(index);
    if (add) {
        if (!set) {
            // Sets are made on demand, the first time a key is entered for an index, and the list
            // holds them from then on.
            set = new TgrIntegerSet;
            list.Put(index, set);
        }
        set->Add(key);
    } else if (set) {
        set->Remove(key);
        if (set->Count() == 0) list.Put(index, nullptr);
    }
}

}  // namespace

void TgrBaseGrid::IndexCellRecord(TgrCellElement* e) {
    // Each record is indexed twice: the column's set holds row numbers and the row's set holds
    // column numbers, so ColHasCellRecords and RowHasCellRecords are only a null test.
    NoteInSet(colCellSets_, e->DataCol, e->DataRow, true);
    NoteInSet(rowCellSets_, e->DataRow, e->DataCol, true);
    // Any change to the index makes the one-cell cache of FindCellElement stale.
    cellCacheInvalid_ = true;
}

void TgrBaseGrid::UnindexCellRecord(TgrCellElement* e) {
    NoteInSet(colCellSets_, e->DataCol, e->DataRow, false);
    NoteInSet(rowCellSets_, e->DataRow, e->DataCol, false);
    cellCacheInvalid_ = true;
}

bool TgrBaseGrid::ColHasCellRecords(Integer dataCol) const {
    // Because sets that empty are replaced by nullptr, a non-null entry means the column holds at
    // least one cell record.
    return dataCol >= 0 && dataCol < colCellSets_.Count() && colCellSets_.Get(dataCol);
}

bool TgrBaseGrid::RowHasCellRecords(Integer dataRow) const {
    return dataRow >= 0 && dataRow < rowCellSets_.Count() && rowCellSets_.Get(dataRow);
}


TgrCombo* TgrBaseGrid::CreateCombo() {
    // Always raises in this class; no combo is made here.
    RaiseGridError("Cannot create combo box. Method CreateCombo has not been not implemented in derived class");
}

TgrBaseGrid* TgrBaseGrid::CreateComboGrid() {
    RaiseGridError("Cannot create combo box. Method CreateComboGrid has not been not implemented in derived class");
}

void TgrBaseGrid::UnlinkDateTimeDef(TgrDateTimeDefComponent* def) { dateTimeLink_->Detach(def); }
void TgrBaseGrid::LinkDateTimeDef(TgrDateTimeDefComponent* def) { dateTimeLink_->Attach(def); }
// A column, row or cell that takes a definition adds its reference.
void TgrBaseGrid::UseDateTimeDef(TgrDateTimeDefComponent* def) { LinkDateTimeDef(def); }

Variant TgrBaseGrid::GetCellProp(Integer dataCol, Integer dataRow, TgrPropId id, TgrPictureKind kind) {
    // A cell without a record gives DefaultPropValue(id), and kind plays no part in that case.
    CheckNotInCellLoaded();
    TgrCellElement* e = cellProps_->FindCell(dataCol, dataRow);
    return e ? e->GetValue(id, kind) : DefaultPropValue(id);
}

void TgrBaseGrid::SetCellProp(Integer dataCol, Integer dataRow, TgrPropId id, TgrPictureKind kind,
                              const Variant& value) {
    CheckColRowIndex(1, dataCol, Cols(), 1);
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    TgrCustomPropElement* e = cellProps_->FindCell(dataCol, dataRow);
    // Worked out before SetPropValue, because afterwards GetCellControlType would already return
    // the new type. It applies only to data rows (1 and up) while storeData_ is set.
    const bool typeChanges = id == gpControlType && dataRow >= 1 && storeData_ &&
                             GetCellControlType(dataCol, dataRow) != TgrControlType(value.AsInteger());
    cellProps_->SetPropValue(CellKey(dataCol, dataRow), true, kind, id, value, e);
    // Giving a cell the combo button type makes sure the grid has a combo to drop down.
    if (id == gpButtonType && value.AsInteger() == btCombo) EnsureCombo();
    // A stored value the cell's new control type cannot show goes.
    if (typeChanges) DropUnsuitableValues(dataCol, dataRow);
}

TgrCustomPropElement* TgrBaseGrid::FindCellElement(Integer dataCol, Integer dataRow, bool checkIndexes) {
    // A cache hit returns at once, before the index checks, even when checkIndexes is true.
    if (!cellCacheInvalid_ && cachedCellCol_ == dataCol && cachedCellRow_ == dataRow) return cachedCell_;
    if (checkIndexes) {
        CheckColRowIndex(1, dataCol, Cols(), 1);
        CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
        // With no cell records at all, the answer is null, and the cache is left untouched.
        if (cellProps_->Count() == 0) return nullptr;
        // The sets of records by column and by row answer for a cell of a
        // column and a row that hold none without searching.
        if (!ColHasCellRecords(dataCol) && !RowHasCellRecords(dataRow)) {
            // The miss is cached, so asking again for the same cell returns without the set
            // lookups until the index changes.
            cachedCell_ = nullptr;
            cachedCellCol_ = dataCol;
            cachedCellRow_ = dataRow;
            cellCacheInvalid_ = false;
            return nullptr;
        }
    }
    // When checkIndexes is false, the checks and the set test are skipped and the cache lookup
    // runs straight away.
    return CachedCellRecord(dataCol, dataRow);
}

TgrCustomPropElement* TgrBaseGrid::CreateCellElement(Integer dataCol, Integer dataRow) {
    TgrCustomPropElement* e = cellProps_->CreateElement(CellKey(dataCol, dataRow));
    cellProps_->AddElement(e);
    return e;
}

TgrCombo* TgrBaseGrid::CreateCellCombo(Integer dataCol, Integer dataRow) {
    TgrCustomPropElement* e = FindCellElement(dataCol, dataRow, true);
    // The cell's record is made when it is missing, so the combo always has a record to live in.
    if (!e) e = CreateCellElement(dataCol, dataRow);
    e->CreateCombo();
    // An open list of the current cell belonged to its old combo.
    if (dataCol == curDataCol_ && dataRow == curDataRow_ && droppedCombo_) RollUpCombo(false);
    return e->Combo;
}

// Moves made from code report byUser false.
void TgrBaseGrid::SetDisplayRow(Integer dataRow, Integer displayRow) { MoveDataRowTo(dataRow, displayRow, false); }

void TgrBaseGrid::MoveDataRowTo(Integer dataRow, Integer displayRow, bool byUser) {
    // Like every index map, a move from or to a position outside the data
    // rows is ignored rather than raised.
    if (dataRow < 1 || dataRow > Rows() || displayRow < 1 || displayRow > Rows()) return;
    Integer from = DisplayRowOfData(dataRow);
    if (from == displayRow) return;
    // For example, data row 3 shown at display row 5 and moved to 2 calls MoveRowOrder(5, 2) and
    // then DoRowMoved(2, 1, byUser); a row already in place raises no event.
    MoveRowOrder(from, displayRow);
    DoRowMoved(displayRow, 1, byUser);
}

Integer TgrBaseGrid::LastVisibleCol() {
    TGridLayout_ts layout;
    // The whole layout is computed afresh on each call; LastFullCell is the last column shown in
    // full.
    ComputeLayout(layout);
    return layout.Horz.LastFullCell;
}


// The position counts also while the insert row is a provisional data row
// (entered, not yet edited).
bool TgrBaseGrid::IsInsertRowPos(Integer displayRow) {
    // In gmEditInsert the insert row is always the last display row, RowTotal() - 1.
    return gridMode_ == gmEditInsert && displayRow == RowTotal() - 1;
}

void TgrBaseGrid::RefreshCheckBoxValues() {
    if (checkControl_) checkControl_->SetCheckBoxValues(checkBoxValues_);
}

void TgrBaseGrid::SelectAllCurrentCell() {
    if (activeControl_) activeControl_->SelectAll();
}

bool TgrBaseGrid::IsDisplayColSelected(Integer displayCol) { return colSelection_->IsSelected(displayCol); }

void TgrBaseGrid::SelectDisplayCols(Integer from, Integer to, bool select) {
    // Selecting is refused under csNone, but deselecting still works so that old selections can be
    // cleared.
    if (select && colSelectMode_ == csNone) return;
    if (to < from) std::swap(from, to);
    from = std::max<Integer>(from, 1);
    // The range is put in order and clamped. For example, SelectDisplayCols(9, 0, true) with
    // ColTotal() of 6 covers 1 to 5, and the row bar column 0 is never selected.
    to = std::min<Integer>(to, ColTotal() - 1);
    for (Integer c = from; c <= to; ++c) {
        TgrCol* col = select ? gridCols_->ColAt(DataColOfDisplay(c)) : nullptr;
        // Hidden columns are never selected, and a column whose state does not change sets no flag
        // and is not repainted.
        if ((col && !col->Visible()) || !colSelection_->SetSelected(c, select)) continue;
        colSelectionChanged_ = true;
        PaintColSelection(c, 3, nullptr, select);
    }
    // The grid status follows the list: the last column deselected returns it to gsNormal, and the
    // first one selected from gsNormal makes it gsColsSelected.
    if (!select && colSelection_->Count() == 0 && gridStatus_ == gsColsSelected) SetGridStatus(gsNormal);
    if (select && colSelection_->Count() > 0 && gridStatus_ == gsNormal) SetGridStatus(gsColsSelected);
}

void TgrBaseGrid::UnlockUpdate() {
    // An unlock without a matching lock leaves the count at zero instead of going below it.
    if (updateLock_ > 0) --updateLock_;
    // What was skipped under the lock is done now.
    if (updateLock_ == 0 && invalidatePending_) {
        invalidatePending_ = false;
        Invalidate();
    }
    // Unlike the other two pending flags, scrollBarsPending_ is not cleared here.
    if (updateLock_ == 0 && scrollBarsPending_) UpdateScrollBars();
    if (updateLock_ == 0 && dropDownSizePending_) {
        dropDownSizePending_ = false;
        UpdateDropDownSize(GetDropDownCols(), GetDropDownRows());
    }
}

void TgrBaseGrid::MoveColIndex(Integer from, Integer to) {
    if (from == to || from < 1 || to < 1 || from >= ColTotal() || to >= ColTotal()) return;
    // colMap_ is indexed by display position and holds data columns. For example, moving from 2 to
    // 4 turns [0,1,2,3,4] into [0,1,3,4,2].
    Integer d = colMap_[std::size_t(from)];
    colMap_.erase(colMap_.begin() + from);
    colMap_.insert(colMap_.begin() + to, d);
    // Every display position from 1 up is written back, since all positions between from and to
    // shift; position 0 stays as it is.
    for (Integer p = 1; p < ColTotal(); ++p) SetDataColOfDisplay(p, colMap_[std::size_t(p)]);
}

void TgrBaseGrid::MoveColWidth(Integer from, Integer to) {
    TgrFlagRaised moving(movingColWidths_);
    MoveColumnTo(from, to);
}

void TgrBaseGrid::MoveColSelection(Integer from, Integer to) { colSelection_->Move(from, to); }


void TgrBaseGrid::SetKeptFontCol(Integer dataCol, bool keep) {
    // The column is removed first so that adding it never makes a duplicate; keep false only
    // removes it.
    fontCols_.Remove(dataCol);
    if (keep) fontCols_.Add(dataCol);
}

void TgrBaseGrid::SetKeptFontRow(Integer dataRow, bool keep) {
    fontRows_.Remove(dataRow);
    if (keep) fontRows_.Add(dataRow);
}

void TgrBaseGrid::SetDefaultColWidth(Integer value) {
    // savedDefaultColWidth_ follows only widths set outside a sizing step for the default column.
    if (!sizingDefaultCol_) savedDefaultColWidth_ = value;
    TCustomGrid_ts::SetDefaultColWidth(value);
    // Dropping the size table gave the row bar the default too.
    SetColWidthAt(0, rowBarOn_ ? rowBarWidth_ : 0);
    // Runs after column 0 is set again.
    FollowDefaultColWidth();
}

void TgrBaseGrid::SetDefaultRowHeight(Integer value) {
    // A row keeps at least one pixel, so that every row can be reached.
    if (!sizingDefaultRow_) savedDefaultRowHeight_ = std::max<Integer>(value, 1);
    // For example, a value of 0 is stored and applied as 1 in both places.
    TCustomGrid_ts::SetDefaultRowHeight(std::max<Integer>(value, 1));
    // As with column widths, the heading row 0 gets its own height back after the default changes.
    SetRowHeightAt(0, headingOn_ ? headingHeight_ : 0);
    FollowDefaultRowHeight();
}

void TgrBaseGrid::SetHeadingParentFont(bool value) {
    if (value == headingParentFont_) return;
    // Turning the option off keeps the heading's current font; only turning it on, with a parent
    // present, takes the parent's font.
    headingParentFont_ = value;
    // Following the parent again takes its font now.
    if (value && Parent()) ParentFontChangedTo(*Parent()->Font());
}
