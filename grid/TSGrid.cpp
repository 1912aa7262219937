/*
 * Implements the base grid's life cycle, its display-to-data position maps, its count changes and
 * its cell value access. The constructor builds the maps, collections and cell controls, and
 * InitDefaults then sets the counts. Destroy takes them down in a fixed order. colMap_ and rowMap_
 * are indexed by display position and hold data numbers; gridRows_ may also keep a reverse display
 * array, which DisplayRowOfData prefers. SetCols and SetRows first move the positions that are
 * going to the right or bottom end, drop their cell records, and then change the count, which
 * SizeChanged follows up. EffectiveControlType picks each cell's control kind, and both
 * GetCellValue and PutCellValue depend on it.
 */
#include "grid/TSGrid.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "grid/GRGLibValues.h"
#include "grid/GridDropDown.h"
#include "grid/GridLinks.h"
#include "platform/core/Format.h"

namespace {

// Only these four integer variant kinds count; any other numeric kind falls to default, so
// CheckCellValueType rejects it for checkbox and picture cells.
bool IsIntegerVariant(const Variant& v) {
    switch (v.Type()) {
        case varSmallint:
        case varInteger:
        case varByte:
        case varInt64: return true;
        default: return false;
    }
}

// A map of display positions to data numbers after a count change: entries
// kept, new entries map to themselves.
void ResizeIdentityMap(std::vector<Integer>& map, Integer count) {
    // Existing entries are kept, and a smaller count truncates the map; a negative count empties
    // it. Example: {0,3,1,2} resized to 6 gives {0,3,1,2,4,5}; resized to 3 it gives {0,3,1}, and
    // the loop does not run.
    Integer had = Integer(map.size());
    map.resize(std::size_t(std::max<Integer>(count, 0)));
    for (Integer i = had; i < count; ++i) map[std::size_t(i)] = i;
}

}  // namespace

// ================================================================ lifetime

TgrBaseGrid::TgrBaseGrid(TComponent* owner) : TCustomGrid_ts(owner) {
    // The steps run in order: the maps and collections exist before InitDefaults changes the
    // counts, and the selections and visible lists are sized afterwards, so they match the counts
    // InitDefaults set.
    designFlag_ = false;
    cellCacheInvalid_ = true;
    // Display maps, lists and the cell property model for the base's counts.
    ResizeIdentityMap(colMap_, ColTotal());
    ResizeIdentityMap(rowMap_, RowTotal());
    gridCols_ = CreateGridCols();
    gridRows_ = CreateGridRows();
    colCellSets_.SetCount(ColTotal());
    rowCellSets_.SetCount(RowTotal());
    cellProps_ = std::make_unique<TgrCellPropSet>(this);
    maskLink_ = std::make_unique<TgrGridMaskLink>(this);
    imageLink_ = std::make_unique<TgrGridImageLink>(this);
    imageNames_.SetSorted(true);
    dateTimeLink_ = std::make_unique<TgrGridDateTimeLink>(this);
    visibleCols_ = std::make_unique<TgrVisibleItems>();
    visibleRows_ = std::make_unique<TgrVisibleItems>();
    InitDefaults();
    // Sized only now, from the totals that ChangeCounts in InitDefaults set (default counts plus
    // the fixed column and row).
    colSelection_->SetSize(ColTotal());
    rowSelection_->SetSize(RowTotal());
    currentCell_ = CreateCurrentCell();
    CreateCellControls();
    visibleCols_->SetVisibleCount(Cols(), 1);
    visibleRows_->SetVisibleCount(Rows(), 1);
    skipReadOnly_ = true;
    rowChangedIndicator_ = riOn;
    alwaysShowEditor_ = true;
    alwaysShowFocus_ = false;
    controlHiddenByGrid_ = true;
    // Edit mode starts equal to alwaysShowEditor_, which is true at this point.
    editModeFlag_ = alwaysShowEditor_;
    editSelectMode_ = 2;
    // CreateCellControls must already have run, because the active control is the edit control it
    // made.
    activeControl_ = editControl_.get();
    activeControl_->SetGrid(this);
    // One changed flag per row total, indexed by data row; entry 0 belongs to the heading row.
    rowChanged_.assign(std::size_t(RowTotal()), false);
    // The grid manages ScrollBars itself; the base shows none.
    SetScrollBarKind(ssNone);
    // scrollBars_ records that both bars are wanted, while the base class was told to show none.
    scrollBars_ = ssBoth;
}

void TgrBaseGrid::InstallDropDownHook() { RegisterDropDownGrid(this); }

void TgrBaseGrid::RemoveDropDownHook() { UnregisterDropDownGrid(this); }

// The drop-down hook and both timers go before any member is released.
void TgrBaseGrid::Destroy() {
    Destroying();
    RemoveDropDownHook();
    KillGridTimer(SpinTimerId);
    KillGridTimer(HotButtonTimerId);
    SetDateTimeDef(nullptr);
    FreeComboObject(std::exchange(workCombo_, nullptr));
    // activeControl_ points at the edit control, so it is cleared before that control is freed.
    activeControl_ = nullptr;
    editControl_.reset();
    checkControl_.reset();
    defaultControl1_.reset();
    defaultControl2_.reset();
    currentCell_.reset();
    storage_.reset();
    ReleaseMemoryCanvas();
    // Cell records ask the grid to unindex them while they go.
    cellProps_.reset();
    // The collections go last, after the cell records that were released just above.
    gridCols_.reset();
    gridRows_.reset();
}

// The handlers of a control's keys, clicks, mouse and drags, and its
// kill-focus handler, which does nothing.
void TgrBaseGrid::HandleControlKeyMouse(TgrCustomGridControl* c) {
    using namespace std::placeholders;
    c->SetOnKeyDown(std::bind(&TgrBaseGrid::HandleControlKeyDown, this, _1, _2, _3));
    c->SetOnKeyUp(std::bind(&TgrBaseGrid::HandleControlKeyUp, this, _1, _2, _3));
    c->SetOnKeyPress(std::bind(&TgrBaseGrid::HandleControlKeyPress, this, _1, _2));
    c->SetOnClick(std::bind(&TgrBaseGrid::HandleControlClick, this, _1));
    c->SetOnDblClick(std::bind(&TgrBaseGrid::HandleControlDblClick, this, _1));
    c->SetOnMouseDown(std::bind(&TgrBaseGrid::HandleControlMouseDown, this, _1, _2, _3, _4, _5));
    c->SetOnMouseUp(std::bind(&TgrBaseGrid::HandleControlMouseUp, this, _1, _2, _3, _4, _5));
    c->SetOnMouseMove(std::bind(&TgrBaseGrid::HandleControlMouseMove, this, _1, _2, _3, _4));
    c->SetOnDragDrop(std::bind(&TgrBaseGrid::HandleControlDragDrop, this, _1, _2, _3, _4));
    c->SetOnDragOver(std::bind(&TgrBaseGrid::HandleControlDragOver, this, _1, _2, _3, _4, _5, _6));
    c->SetOnEndDrag(std::bind(&TgrBaseGrid::HandleControlEndDrag, this, _1, _2, _3, _4));
    c->SetOnStartDrag(std::bind(&TgrBaseGrid::HandleControlStartDrag, this, _1, _2));
    c->SetOnKillFocus(std::bind(&TgrBaseGrid::HandleControlKillFocus, this, _1));
}

void TgrBaseGrid::InitDefaults() {
    // While initialising_ is set, HeadingFontChanged returns at once, so font set-up below cannot
    // mark columns or repaint.
    initialising_ = true;
    SetGridOptions(0);
    drawOverlap_ = doDrawColOnTop;
    gridMode_ = gmEdit;
    colSelectMode_ = csMulti;
    rowSelectMode_ = rsMulti;
    cellSelectMode_ = cmRange;
    colMoving_ = rowMoving_ = true;
    resizeRows_ = rrAll;
    resizeCols_ = rcSingle;
    resizeColsInGrid_ = resizeRowsInGrid_ = false;
    gridLines_ = glBoth;
    SetDefaultRowHeight(14);
    SetDefaultColWidth(64);
    savedDefaultRowHeight_ = 14;
    savedDefaultColWidth_ = 64;
    curDisplayCol_ = curDisplayRow_ = curDataCol_ = curDataRow_ = 1;
    // Each count gets one extra for the fixed column and row that SetFixedColTotal and
    // SetFixedRowTotal then declare.
    ChangeCounts(GetDefaultCols() + 1, GetDefaultRows() + 1);
    SetFixedColTotal(1);
    SetFixedRowTotal(1);
    rowBarWidth_ = 14;
    headingHeight_ = 15;
    // Column 0 holds the row bar and row 0 holds the heading; their sizes are set first, and the
    // fixed-area extents are then recalculated from them.
    SetColWidthAt(0, rowBarWidth_);
    SetRowHeightAt(0, headingHeight_);
    RecalcFixedAreaWidth();
    RecalcFixedAreaHeight();
    fixedColCount_ = 0;
    selectFixed_ = true;
    SetGridLinePixels(0);
    editColor_ = editFontColor_ = grColorNotSet;
    lineColor_ = TColor(0xC0C0C0);
    headingColor_ = TColor(0x8000000F);
    selectedAreaCursor_ = 0;
    fixedLineColor_ = TColor(0);
    horzLineWidth_ = vertLineWidth_ = 1;
    scrollSpeed_ = spVariable;
    thumbTracking_ = false;
    is3D_ = false;
    heading3D_ = true;
    inactiveButtonState_ = ibsBackGround;
    buttonEdgeWidth_ = 2;
    defaultButtonWidth_ = 11;
    defaultButtonHeight_ = 9;
    spinButtonWidth_ = 11;
    spinButtonHeight_ = 9;
    spinStartDelay_ = 500;
    spinRepeatDelay_ = 80;
    spinStart_ = true;
    headingButton_ = hbNone;
    headingHorzAlignment_ = horzAlignment_ = htaDefault;
    headingVertAlignment_ = vertAlignment_ = rowBarAlignment_ = vtaDefault;
    headingWordWrap_ = wwDefault;
    headingFont_ = std::make_unique<TFont>();
    // The heading font starts as a copy of the grid font; its OnChange is hooked only after the
    // copy is made.
    headingFont_->Assign(*Font());
    headingFont_->OnChange = [this](TGraphicsObject*) { HeadingFontChanged(); };
    // The heading font follows the grid font until HeadingFontChanged clears this flag.
    headingParentFont_ = true;
    initialising_ = false;
}

std::unique_ptr<TgrGridCols> TgrBaseGrid::CreateGridCols() { return std::make_unique<TgrGridCols>(ColTotal(), this); }

std::unique_ptr<TgrGridRows> TgrBaseGrid::CreateGridRows() { return std::make_unique<TgrGridRows>(RowTotal(), this); }

std::unique_ptr<TgrCurrentCell> TgrBaseGrid::CreateCurrentCell() { return std::make_unique<TgrCurrentCell>(this); }

// Fresh collections and a fresh current cell are built, and then the current maps are replayed
// into them.
void TgrBaseGrid::RecreateGridCollections() {
    gridCols_.reset();
    gridRows_.reset();
    gridCols_ = CreateGridCols();
    gridRows_ = CreateGridRows();
    currentCell_ = CreateCurrentCell();
    // Each column object learns the display position its data number has in colMap_.
    for (Integer p = 1; p < ColTotal(); ++p)
        if (TgrCol* c = gridCols_->ColAt(colMap_[std::size_t(p)])) c->RenumberDisplayCol(p);
    bool rowsMoved = false;
    // A row display array is built only if some row has moved. Example: rowMap_ {0,1,2,3} needs
    // none, while {0,2,1,3} builds one and records data 2 at display 1 and data 1 at display 2.
    for (Integer p = 1; p < RowTotal(); ++p) rowsMoved = rowsMoved || rowMap_[std::size_t(p)] != p;
    if (rowsMoved) {
        gridRows_->EnsureDisplayArray();
        for (Integer p = 1; p < RowTotal(); ++p) gridRows_->SetDisplayRowOf(rowMap_[std::size_t(p)], p);
    }
}

void TgrBaseGrid::CreateCellControls() {
    using namespace std::placeholders;
    // The grid's handlers of the control's events, in the order they are
    // handed over; OnEnter, OnExit and OnAfterKeyUp stay unset.
    auto wire = [this](TgrCustomGridControl* c) {
        c->SetCursor(Cursor());
        c->SetOnAfterKeyDown(std::bind(&TgrBaseGrid::HandleControlAfterKeyDown, this, _1, _2, _3));
        c->SetOnAfterKeyPress(std::bind(&TgrBaseGrid::HandleControlAfterKeyPress, this, _1, _2));
        c->SetOnCaretChange(std::bind(&TgrBaseGrid::HandleControlChange, this, _1, _2));
        c->SetOnTextChange(std::bind(&TgrBaseGrid::HandleControlEdited, this, _1, _2, _3, _4));
        c->SetOnCanEdit(std::bind(&TgrBaseGrid::HandleControlCanEdit, this, _1, _2));
        c->SetOnCanChange(std::bind(&TgrBaseGrid::HandleControlCanChange, this, _1, _2, _3));
        c->SetOnUndo(std::bind(&TgrBaseGrid::HandleControlUndo, this, _1, _2, _3));
        HandleControlKeyMouse(c);
        c->SetOnWantKey(std::bind(&TgrBaseGrid::HandleControlWantKey, this, _1, _2, _3));
        c->SetOnMaskError(std::bind(&TgrBaseGrid::HandleControlMaskError, this, _1, _2, _3));
        c->SetOnTextResize(std::bind(&TgrBaseGrid::HandleControlTextResize, this, _1, _2));
    };
    editControl_ = std::make_unique<TgrEditGridControl>(this);
    // A negative left equal to width plus one keeps each control wholly outside the client area
    // until it is placed on a cell.
    editControl_->SetLeft(-editControl_->Width() - 1);
    editControl_->SetHorzAlignment(htaDefault);
    wire(editControl_.get());
    checkControl_ = std::make_unique<TgrCheckGridControl>(this);
    checkControl_->SetLeft(-checkControl_->Width() - 1);
    checkControl_->SetCheckBoxStyle(stCheck);
    checkControl_->SetAllowGrayed(false);
    // The checkbox control takes the grid's checkBoxValues_ when it is created.
    checkControl_->SetCheckBoxValues(checkBoxValues_);
    wire(checkControl_.get());
    // The two default controls get no handlers from wire.
    defaultControl1_ = std::make_unique<TgrDefaultGridControl>(this);
    defaultControl2_ = std::make_unique<TgrDefaultGridControl>(this);
}

void TgrBaseGrid::AttachCellControls() {
    // Without a widget the controls are not parented; the call can be repeated once one exists.
    if (!Widget()) return;
    editControl_->SetParent(this);
    checkControl_->SetParent(this);
}

void TgrBaseGrid::HeadingFontChanged() {
    // Only columns listed in fontCols_ are told to follow the new heading font.
    if (initialising_) return;
    for (Integer i = 0; i < fontCols_.Count(); ++i)
        if (TgrCol* c = gridCols_->ColAt(fontCols_[i])) c->FollowGridHeadingFont();
    // A heading font change in any form means the heading no longer follows the grid font.
    headingParentFont_ = false;
    // Row 0 is repainted only when the heading is shown and no paint is in progress.
    if (headingOn_ && !painting_) InvalidateRow(0);
}

// ================================================================ errors

void TgrBaseGrid::RaiseGridError(const std::string& message) {
    // A combo grid with an owner reports under the owner's name plus ".Combo", so the message
    // points at the owning grid. Both paths throw.
    if (comboGrid_ && ownerGrid_) throw EInvalidGridOperation(ownerGrid_->Name() + ".Combo: " + message);
    throw EInvalidGridOperation(Name() + ": " + message);
}

void TgrBaseGrid::RaiseMaskError(const std::string& message) {
    if (comboGrid_ && ownerGrid_) throw EtsMaskError(ownerGrid_->Name() + ".Combo: " + message);
    throw EtsMaskError(Name() + ": " + message);
}

bool TgrBaseGrid::CheckColRowIndex(Integer kind, Integer index, Integer high, Integer low) {
    // The bounds are inclusive and the method never returns false; it throws instead. Example:
    // kind 1, index 5, high 4 raises "Column index 5 out of range".
    if (index >= low && index <= high) return true;
    RaiseGridError((kind == 0 ? "Row index " : "Column index ") + std::to_string(index) + " out of range");
}

bool TgrBaseGrid::CheckColRowIndex(Integer index, Integer count, TgrIndexKind kind) {
    // Valid indexes run from 0 to count-1.
    return CheckColRowIndex(kind == ikRow ? 0 : 1, index, count - 1, 0);
}

bool TgrBaseGrid::CheckNotInCellLoaded() {
    // GetCellValue calls this first, so reading a cell value inside OnCellLoaded throws.
    if (inCellLoaded_) RaiseGridError("Cannot get Cell property value while in OnCellLoaded event");
    return true;
}

bool TgrBaseGrid::CheckCellValueType(TgrControlType controlType, const Variant& value) {
    // Values are not checked at design time.
    if (IsDesigning()) return true;
    switch (controlType) {
        case ctText:
            if (!value.IsString()) RaiseGridError("Invalid cell value. A text column requires a value of type string");
            break;
        // Checkbox cells accept integers, strings or null.
        case ctCheck:
            if (!IsIntegerVariant(value) && !value.IsString() && !value.IsNull())
                RaiseGridError(
                    "Invalid cell value. A checkbox column requires a value of type TCheckBoxState or string");
            break;
        case ctPicture:
            if (!IsIntegerVariant(value) && !value.IsString())
                RaiseGridError("Invalid cell value. A picture column requires a value of type TBitmap or string");
            break;
        // The remaining control kinds take any value.
        default: break;
    }
    return true;
}

// ================================================================ state

bool TgrBaseGrid::IsDesigning() const {
    // A combo grid with an owner takes its design state from the owner only; its own flags are
    // ignored.
    if (comboGrid_ && ownerGrid_) return ownerGrid_->IsDesigning();
    return ComponentState().Contains(csDesigning) || designFlag_;
}

bool TgrBaseGrid::IsReading() const {
    // Reading is true if either this grid or, for a combo grid, its owner is reading.
    if (readingLayout_ || ComponentState().Contains(csReading)) return true;
    return comboGrid_ && ownerGrid_ && ownerGrid_->IsReading();
}

bool TgrBaseGrid::IsWriting() const {
    if (writingLayout_ || ComponentState().Contains(csWriting)) return true;
    return comboGrid_ && ownerGrid_ && ownerGrid_->IsWriting();
}

bool TgrBaseGrid::IsEditMode() {
    // Both edit grid modes count, but only while the grid status is normal.
    return (gridMode_ == gmEdit || gridMode_ == gmEditInsert) && gridStatus_ == gsNormal;
}

bool TgrBaseGrid::IsListBoxSelect() { return gridMode_ == gmListBox && rowSelectMode_ == rsSingle; }

bool TgrBaseGrid::SkipsReadOnly() { return !IsDesigning() && skipReadOnly_ && gridMode_ != gmListBox; }

// ================================================================ data model

// The maps answer for every position of the grid, fixed ones included;
// outside it a data position maps to display position 0 and a display
// position to data -1.
Integer TgrBaseGrid::DisplayColOfData(Integer dataCol) {
    // Position 0 is fixed and maps to itself. A number missing from colMap_ maps to itself.
    // Example: with colMap_ {0,3,1,2}, data 3 is display 1 and data 1 is display 2, found by a
    // linear search.
    if (dataCol < 0 || dataCol >= ColTotal()) return 0;
    if (dataCol == 0) return 0;
    for (std::size_t i = 1; i < colMap_.size(); ++i)
        if (colMap_[i] == dataCol) return Integer(i);
    return dataCol;
}

Integer TgrBaseGrid::DisplayRowOfData(Integer dataRow) {
    if (dataRow < 0 || dataRow >= RowTotal()) return 0;
    if (dataRow == 0) return 0;
    // Once the reverse display array exists, it answers without a search.
    if (gridRows_ && gridRows_->HasDisplayArray()) return gridRows_->DisplayRowOf(dataRow);
    for (std::size_t i = 1; i < rowMap_.size(); ++i)
        if (rowMap_[i] == dataRow) return Integer(i);
    return dataRow;
}

Integer TgrBaseGrid::DataColOfDisplay(Integer displayCol) {
    if (displayCol < 0 || displayCol >= ColTotal()) return -1;
    // Positions beyond the map's size map to themselves.
    if (displayCol == 0 || displayCol >= Integer(colMap_.size())) return displayCol;
    return colMap_[std::size_t(displayCol)];
}

Integer TgrBaseGrid::DataRowOfDisplay(Integer displayRow) {
    if (displayRow < 0 || displayRow >= RowTotal()) return -1;
    if (displayRow == 0 || displayRow >= Integer(rowMap_.size())) return displayRow;
    return rowMap_[std::size_t(displayRow)];
}

Integer TgrBaseGrid::GetDataCol(Integer displayCol) {
    // The Get forms exclude the fixed position 0 and return -1 for it, unlike the maps.
    return displayCol >= 1 && displayCol < ColTotal() ? DataColOfDisplay(displayCol) : -1;
}

Integer TgrBaseGrid::GetDisplayCol(Integer dataCol) {
    return dataCol >= 1 && dataCol < ColTotal() ? DisplayColOfData(dataCol) : -1;
}

Integer TgrBaseGrid::GetDisplayRow(Integer dataRow) {
    return dataRow >= 1 && dataRow < RowTotal() ? DisplayRowOfData(dataRow) : -1;
}

Integer TgrBaseGrid::GetDataRowOfDisplay(Integer displayRow) {
    return displayRow >= 1 && displayRow < RowTotal() ? DataRowOfDisplay(displayRow) : -1;
}

// A data number outside the grid is ignored like a display position
// outside it: kept in the map, it would be followed to a column (row) that
// does not exist the next time the user moves onto that position.
void TgrBaseGrid::SetDataColOfDisplay(Integer displayCol, Integer dataCol) {
    if (displayCol < 1 || displayCol >= ColTotal() || displayCol >= Integer(colMap_.size())) return;
    if (dataCol < 1 || dataCol >= ColTotal()) return;
    // Only this one entry changes; any other position that already held dataCol keeps it.
    colMap_[std::size_t(displayCol)] = dataCol;
    if (TgrCol* c = gridCols_->ColAt(dataCol)) c->RenumberDisplayCol(displayCol);
}

void TgrBaseGrid::SetDataRowOfDisplay(Integer displayRow, Integer dataRow) {
    if (displayRow < 1 || displayRow >= RowTotal() || displayRow >= Integer(rowMap_.size())) return;
    // The insert row, while shown, is a data row of the map too.
    if (dataRow < 1 || dataRow >= RowTotal()) return;
    rowMap_[std::size_t(displayRow)] = dataRow;
    // The first row write creates the display array, and DisplayRowOfData uses it from then on.
    gridRows_->EnsureDisplayArray();
    gridRows_->SetDisplayRowOf(dataRow, displayRow);
}

void TgrBaseGrid::NotifyCountsChanged(Integer oldColTotal, Integer oldRowTotal) {
    // The totals from before the change are forwarded.
    SizeChanged(oldColTotal, oldRowTotal);
}

// A moved column (row) carries its size along: only the fixed extent may
// change, and no resize is reported.
void TgrBaseGrid::NotifyColWidthsChanged() {
    TCustomGrid_ts::NotifyColWidthsChanged();
    if (movingColWidths_) RecalcFixedAreaWidth();
    else ColWidthsUpdated();
}

void TgrBaseGrid::NotifyRowHeightsChanged() {
    TCustomGrid_ts::NotifyRowHeightsChanged();
    if (movingRowHeights_) RecalcFixedAreaHeight();
    else RowHeightsUpdated();
}

void TgrBaseGrid::SizeChanged(Integer oldColCount, Integer oldRowCount) {
    // Until both collections exist, a count change only resizes nothing.
    if (!gridCols_ || !gridRows_) return;  // still constructing
    // The storage hint uses data counts, without the fixed column and row.
    SetStorageSizeHint(Cols(), Rows());
    bool colsChanged = oldColCount != ColTotal(), rowsChanged = oldRowCount != RowTotal();
    if (colsChanged || rowsChanged) {
        ResetDragPositions();
        ValidateButtonPositions();
        ResizeIntegerSets(oldColCount, oldRowCount);
    }
    if (colsChanged) {
        // Columns leave from the right end; data numbers beyond the count go.
        std::vector<Integer> kept;
        // Example: colMap_ {0,3,1,2,4} with ColTotal falling from 5 to 4 keeps {0,3,1,2}; growing
        // to 6 instead gives {0,3,1,2,4,5}.
        for (Integer d : colMap_)
            if (d < ColTotal()) kept.push_back(d);
        colMap_ = kept;
        ResizeIdentityMap(colMap_, ColTotal());
        gridCols_->SetCount(oldColCount);
        for (Integer p = 1; p < ColTotal(); ++p)
            if (TgrCol* c = gridCols_->ColAt(colMap_[std::size_t(p)])) c->RenumberDisplayCol(p);
        colSelection_->SetSize(ColTotal());
        // A materialized visible list drops vacated positions from the top down and appends new
        // ones in order; otherwise it is simply given the new visible count.
        if (visibleCols_->Materialized()) {
            for (Integer p = oldColCount - 1; p >= ColTotal(); --p) visibleCols_->RemoveValue(p);
            for (Integer p = oldColCount; p < ColTotal(); ++p) visibleCols_->AddValue(p);
        } else {
            visibleCols_->SetVisibleCount(Cols(), 1);
        }
        // Stored values of the columns that left are deleted, for data numbers ColTotal to
        // oldColCount-1.
        if (ColTotal() < oldColCount) DeleteStoredColumns(ColTotal(), oldColCount - 1);
    }
    // The old data row count is the old total minus the insert rows counted at the previous resize
    // minus the heading row. Example: 12 total with 1 insert row gives 10.
    Integer oldRows = oldRowCount - sizedInsertRows_ - 1;
    // The insert row count is remembered so that the next call can compute its old data count the
    // same way.
    sizedInsertRows_ = insertRowCount_;
    if (rowsChanged) {
        std::vector<Integer> kept;
        for (Integer d : rowMap_)
            if (d < RowTotal()) kept.push_back(d);
        rowMap_ = kept;
        ResizeIdentityMap(rowMap_, RowTotal());
        gridRows_->SetCount(oldRowCount);
        if (gridRows_->HasDisplayArray())
            for (Integer p = 1; p < RowTotal(); ++p) gridRows_->SetDisplayRowOf(rowMap_[std::size_t(p)], p);
        ResizeChangedRowBits();
        rowSelection_->SetSize(RowTotal());
        if (visibleRows_->Materialized()) {
            for (Integer p = oldRowCount - 1; p >= RowTotal(); --p) visibleRows_->RemoveValue(p);
            for (Integer p = oldRowCount; p < RowTotal(); ++p) visibleRows_->AddValue(p);
        } else {
            visibleRows_->SetVisibleCount(Rows(), 1);
        }
        if (RowTotal() < oldRowCount) DeleteStoredRows(RowTotal(), oldRowCount - 1);
    }
    EnsureFixedCols();
    EnsureFixedRows();
    // The current position is clamped to the last position, but not below 1. Example: ColTotal 1,
    // which means no data columns, leaves curDisplayCol_ at 1.
    curDisplayCol_ = std::min(curDisplayCol_, std::max<Integer>(ColTotal() - 1, 1));
    curDisplayRow_ = std::min(curDisplayRow_, std::max<Integer>(RowTotal() - 1, 1));
    curDataCol_ = DataColOfDisplay(curDisplayCol_);
    curDataRow_ = DataRowOfDisplay(curDisplayRow_);
    // The loaded value may belong to a cell that moved or went.
    ForgetEditValue();
    cellCacheInvalid_ = true;
    // The events carry data counts (the insert row left out).
    if (colsChanged) DoColCountChanged(oldColCount - 1, ColTotal() - 1);
    if (rowsChanged) NotifyRowCountChanged(oldRows, RowTotal() - insertRowCount_ - 1);
    UpdateScrollBars();
}

void TgrBaseGrid::ResizeIntegerSets(Integer oldColCount, Integer oldRowCount) {
    // New entries are empty; entries beyond a lower count go with the
    // records they listed (those left the cell property set before).
    if (ColTotal() != oldColCount) colCellSets_.SetCount(ColTotal());
    if (RowTotal() != oldRowCount) rowCellSets_.SetCount(RowTotal());
}

void TgrBaseGrid::SetCols(Integer value) {
    if (value < 0) value = 0;
    // A positive colsRemoving_ blocks re-entry while a removal is under way, and an unchanged
    // count does nothing.
    if (colsRemoving_ > 0 || value == Cols()) return;
    Integer old = Cols();
    // If the current column would go and the cell cannot be left, nothing changes.
    if (value < old && curDataCol_ > value && !CanLeaveCell(curDataCol_, curDataRow_, true)) return;
    // Bring the columns that go to the right end first, so that their widths
    // leave with them.
    for (Integer p = ColTotal() - 1; p >= 1; --p) {
        // Example: value 2 with colMap_ {0,3,1,2}: data 3 at position 1 is moved to the end,
        // giving {0,1,2,3}, and its width moves from position 1 to position 3.
        if (colMap_[std::size_t(p)] <= value) continue;
        Integer last = ColTotal() - 1;
        if (p != last) {
            Integer d = colMap_[std::size_t(p)];
            colMap_.erase(colMap_.begin() + p);
            colMap_.push_back(d);
            MoveColWidth(p, last);
            if (visibleCols_->Materialized()) visibleCols_->MovePosition(p, last);
        }
    }
    // Deleted columns lose their cell records (the set frees them).
    for (Integer c = value + 1; c <= old; ++c)
        for (Integer r = 0; r < RowTotal(); ++r)
            if (TgrCellElement* e = cellProps_->FindCell(c, r)) cellProps_->RemoveElement(e);
    UpdateColCount(value);
    // The positions are renumbered after UpdateColCount, so column objects match the final map.
    for (Integer p = 1; p < ColTotal(); ++p)
        if (TgrCol* c = gridCols_->ColAt(colMap_[std::size_t(p)])) c->RenumberDisplayCol(p);
    Invalidate();
}

void TgrBaseGrid::SetRows(Integer value) {
    if (value < 0) value = 0;
    if (rowsRemoving_ > 0 || value == Rows()) return;
    Integer old = Rows();
    // The rows that go are moved to the bottom end, in the same way as columns in SetCols, but
    // there is no CanLeaveCell check here.
    for (Integer p = RowTotal() - 1; p >= 1; --p) {
        if (rowMap_[std::size_t(p)] <= value) continue;
        Integer last = RowTotal() - 1;
        if (p != last) {
            Integer d = rowMap_[std::size_t(p)];
            rowMap_.erase(rowMap_.begin() + p);
            rowMap_.push_back(d);
            MoveRowHeight(p, last);
            if (visibleRows_->Materialized()) visibleRows_->MovePosition(p, last);
        }
    }
    // The records of the rows that go are removed for every data column; column 0 is skipped.
    for (Integer r = value + 1; r <= old; ++r)
        for (Integer c = 1; c < ColTotal(); ++c)
            if (TgrCellElement* e = cellProps_->FindCell(c, r)) cellProps_->RemoveElement(e);
    // A count change always shows the insert row again.
    bool onInsertRow = IsInsertRowPos(curDisplayRow_);
    if (gridMode_ == gmEditInsert) SetInsertRowState(1);
    UpdateRowCount(value);
    // When the grid grew while the cursor was on the insert row, the edit select mode and the
    // loaded value are reset.
    if (value > old && onInsertRow) {
        editSelectMode_ = 0;
        ForgetEditValue();
    }
    Invalidate();
    FireSelectChanged(false);
}

TgrControlType TgrBaseGrid::EffectiveControlType(Integer dataCol, Integer dataRow) {
    // Fixed cells and rows beyond the base grid's last row hold no control.
    if (dataCol < 1 || dataRow < 1 || dataCol > Cols() || dataRow >= RowTotal()) return ctNone;
    // A cell record with a non-default type overrides both its column and its row.
    if (TgrCustomPropElement* e = CellRecord(dataCol, dataRow))
        if (TgrControlType(e->ControlType) != ctDefault) return TgrControlType(e->ControlType);
    TgrCol* col = gridCols_->ColAt(dataCol);
    TgrRow* row = dataRow >= 0 && dataRow < gridRows_->Count() ? gridRows_->GetRow(dataRow) : nullptr;
    TgrControlType colType = col ? col->ControlType() : ctDefault;
    TgrControlType rowType = row ? row->ControlType() : ctDefault;
    // drawOverlap_ decides which wins. Example: column ctCheck and row ctPicture give ctCheck
    // under doDrawColOnTop and ctPicture otherwise. If both are default, ctText is used.
    TgrControlType first = drawOverlap_ == doDrawColOnTop ? colType : rowType;
    TgrControlType second = drawOverlap_ == doDrawColOnTop ? rowType : colType;
    if (first != ctDefault) return first;
    if (second != ctDefault) return second;
    return ctText;
}

Variant TgrBaseGrid::GetCellValue(Integer dataCol, Integer dataRow) {
    CheckNotInCellLoaded();
    TgrControlType type = EffectiveControlType(dataCol, dataRow);
    // Cells without a control read as an empty Variant.
    if (type == ctNone) return Variant();
    // During an edit the current cell answers with its edit value.
    if (cellEditing_ && currentCell_ && dataCol == curDataCol_ && dataRow == curDataRow_ &&
        currentCell_->HasValueFor(dataCol, dataRow))
        return currentCell_->GetStoredValue();
    // The stored value passes through LoadCellValue before it is returned.
    return LoadCellValue(dataCol, dataRow, GetStoredCellValue(dataCol, dataRow, type));
}

void TgrBaseGrid::PutCellValue(Integer dataCol, Integer dataRow, const Variant& value) {
    // A value for a cell the grid does not have is kept nowhere: stored, it
    // would turn up in a column or row added later.
    if (dataCol < 1 || dataCol > Cols() || dataRow < 1 || dataRow > Rows()) return;
    Integer col = DisplayColOfData(dataCol), row = DisplayRowOfData(dataRow);
    if (storeData_) {
        TgrControlType type = EffectiveControlType(dataCol, dataRow);
        // An empty value is stored unchecked; any other value must suit the cell's control kind,
        // or CheckCellValueType throws.
        if (value.Type() != varEmpty) CheckCellValueType(type, value);
        StoreCellValue(dataCol, dataRow, value, type);
        InvalidateDisplayCell(col, row);
    } else if (CanPaintNow() && IsCellVisibleOnScreen(col, row)) {
        // Kept nowhere, the value is drawn into the cell at once; the next
        // repaint shows what the descendant loads for the cell again.
        Variant shown = value;
        TgrCellPaintInfo info;
        // directValue_ points at the local copy while the cell is drawn. The Forget guard is
        // declared after shown, so it is destroyed first and clears the pointer, even on a throw,
        // before shown goes away.
        directValue_ = &shown;
        struct Forget {
            const Variant*& value;
            ~Forget() { value = nullptr; }
        } forget{directValue_};
        if (FillDrawInfo(col, row, info)) {
            DrawCellValue(dataCol, dataRow, info.Selected, info.ControlShown, shown, info);
            FinishCellPaint(info);
        }
    }
    // A new value of the current cell reaches its shown control, unless the
    // user is editing it there.
    if (dataCol == curDataCol_ && dataRow == curDataRow_ && !cellEditing_ && currentCell_) {
        // The cached value is dropped, so the control reloads from the new value.
        currentCell_->ClearValue();
        editSelectMode_ = 0;
        if (controlShown_) RefreshCellControl();
    }
}

bool TgrBaseGrid::IsRowChanged(Integer dataRow) const {
    // An index out of range reads as unchanged instead of throwing.
    return dataRow >= 0 && dataRow < Integer(rowChanged_.size()) && rowChanged_[std::size_t(dataRow)];
}

void TgrBaseGrid::SetRowChanged(Integer dataRow, bool changed) {
    // Only rows 1 to Rows() are accepted; any other index throws.
    CheckColRowIndex(0, dataRow, Rows(), 1);
    // Setting a flag to the value it already has does nothing and repaints nothing.
    if (rowChanged_[std::size_t(dataRow)] == changed) return;
    rowChanged_[std::size_t(dataRow)] = changed;
    // Only the row-bar cell is repainted, and only when the indicator is on and the row bar is
    // shown.
    if (rowChangedIndicator_ != riOff && rowBarOn_) InvalidateDisplayCell(0, DisplayRowOfData(dataRow));
}
