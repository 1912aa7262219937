/*
 * Keeps a per-index selection flag set and the state of a grid's focused cell. TgrSelection stores
 * one bool per index plus a cached count and first and last set index (-1 when none). Every
 * mutator updates those three or calls Recompute, and the lookups lean on them to cut their scans
 * short. TgrCurrentCell reads the focus position and control type from the grid and caches one
 * value with the data column and row it belongs to. Readers call LoadValue first, which asks the
 * grid for the cell value only when the focus position differs from the cached one; clipboard and
 * selection calls act on the grid's active control.
 */
#include "grid/GridSelection.h"

#include <algorithm>

#include "grid/GridColRow.h"
#include "grid/TSGrid.h"
#include "grid/TSMbcs.h"
#include "platform/gui/Clipboard.h"

// ================================================================ selection

void TgrSelection::Recompute() {
    // Rebuilds the cached count, first and last from the bits with one full scan; Move relies on
    // it because it shifts every index between its two ends.
    count_ = 0;
    first_ = last_ = -1;
    for (Integer i = 0; i < GetSize(); ++i) {
        if (!bits_[std::size_t(i)]) continue;
        ++count_;
        if (first_ < 0) first_ = i;
        last_ = i;
    }
}

bool TgrSelection::Assign(const TgrSelection& other) {
    if (&other == this) return false;
    // A copy counts as a change only when either side had members, so two empty selections report
    // false even when the bits were resized.
    bool hadAny = count_ > 0 || other.count_ > 0;
    // The old bits are kept so the result can compare them with the copied ones.
    std::vector<bool> old = bits_;
    bits_ = other.bits_;
    first_ = other.first_;
    last_ = other.last_;
    count_ = other.count_;
    if (!hadAny) return false;
    return old != bits_;
}

void TgrSelection::Clear() {
    std::fill(bits_.begin(), bits_.end(), false);
    count_ = 0;
    first_ = last_ = -1;
}

void TgrSelection::SetSize(Integer n) {
    n = std::max<Integer>(n, 0);
    if (n == GetSize()) return;
    if (n < GetSize() && count_ > 0) {
        // Members at n and above leave; every bit counts here, index 0
        // included, so that count stays the number of set bits.
        for (Integer i = n; i < GetSize(); ++i)
            if (bits_[std::size_t(i)]) --count_;
        // PrevSelected still sees the old bits and the old first_ here, since the resize comes
        // later, so it finds the highest member below n; e.g. members {2, 5, 9} with n = 6 give
        // last 5.
        if (last_ >= n) last_ = PrevSelected(n);
        // first_ at or past n means every member was at or past n, so count has dropped to 0 and
        // the check below resets both ends.
        if (first_ >= n) first_ = -1;
        if (count_ <= 0) {
            count_ = 0;
            first_ = last_ = -1;
        }
    }
    // When growing, the new slots start unselected.
    bits_.resize(std::size_t(n), false);
}

bool TgrSelection::IsSelected(Integer i) const { return i > 0 && i < GetSize() && bits_[std::size_t(i)]; }

Integer TgrSelection::NextSelected(Integer i) const {
    // Returns -1 when no member lies past i; the scan stops at last_, and a negative i starts it
    // at 0.
    if (count_ <= 0 || i >= last_) return -1;
    for (Integer k = std::max<Integer>(i + 1, 0); k <= last_; ++k)
        if (bits_[std::size_t(k)]) return k;
    return -1;
}

Integer TgrSelection::PrevSelected(Integer i) const {
    // Searches downward from i - 1, clamped to the last slot, and stops at first_; -1 when no
    // member lies below i.
    if (count_ <= 0 || first_ >= i) return -1;
    for (Integer k = std::min<Integer>(i - 1, GetSize() - 1); k >= first_ && k >= 0; --k)
        if (bits_[std::size_t(k)]) return k;
    return -1;
}

Integer TgrSelection::CountSelected(Integer a, Integer b) const {
    // The bounds may come in either order and are clamped to 1..size-1; e.g. (7, 2) with size 5
    // becomes 2..4.
    if (b < a) std::swap(a, b);
    a = std::max<Integer>(a, 1);
    b = std::min<Integer>(b, GetSize() - 1);
    if (count_ == 0 || last_ < a || b < first_ || b < a) return 0;
    // When the range covers first_ through last_, the cached count answers without scanning.
    if (a <= first_ && last_ <= b) return count_;
    Integer n = IsSelected(a) ? 1 : 0;
    // Counts a itself, then hops with NextSelected until past b; e.g. members {2, 3, 6} and range
    // 3..5 give 1, since the hop from 3 reaches 6 > 5.
    for (Integer i = NextSelected(a); i > 0 && i <= b; i = NextSelected(i)) ++n;
    return n;
}

bool TgrSelection::SetSelected(Integer i, bool selected) {
    // Out-of-range indices and no-op changes return false, so the caches move only on a real flip.
    if (i < 0 || i >= GetSize() || bits_[std::size_t(i)] == selected) return false;
    bits_[std::size_t(i)] = selected;
    if (selected) {
        ++count_;
        if (first_ < 0 || i < first_) first_ = i;
        if (i > last_) last_ = i;
    } else {
        --count_;
        if (count_ == 0) {
            first_ = last_ = -1;
        } else {
            // The bit is already cleared but first_ and last_ still hold i, so NextSelected and
            // PrevSelected scan from the old end and find the new one.
            if (i == first_) first_ = NextSelected(i);
            if (i == last_) last_ = PrevSelected(i);
        }
    }
    return true;
}

void TgrSelection::Move(Integer from, Integer to) {
    if (from == to || from < 0 || to < 0 || from >= GetSize() || to >= GetSize()) return;
    // The flag travels with its slot, shifting every flag between from and to by one place; e.g.
    // bits 0,1,0,0 moving 1 to 3 give 0,0,0,1.
    bool v = bits_[std::size_t(from)];
    bits_.erase(bits_.begin() + from);
    bits_.insert(bits_.begin() + to, v);
    Recompute();
}

// ================================================================ current cell

Integer TgrCurrentCell::GetDataCol() const {
    // -1 without a current cell; otherwise the display column is mapped to its data column.
    if (!grid_->HasCurrentCell()) return -1;
    return grid_->DataColOfDisplay(grid_->CurrentDisplayCol());
}

Integer TgrCurrentCell::GetDataRow() const {
    if (!grid_->HasCurrentCell()) return -1;
    return grid_->DataRowOfDisplay(grid_->CurrentDisplayRow());
}

TgrControlType TgrCurrentCell::GetControlType() const {
    if (!grid_->HasCurrentCell()) return ctNone;
    return grid_->GetCurrentControlType();
}

Variant TgrCurrentCell::GetValue() {
    if (!grid_->HasCurrentCell()) return Variant();
    LoadValue();
    return value_;
}

void TgrCurrentCell::LoadValue() {
    Integer col = GetDataCol(), row = GetDataRow();
    // Positions outside 1..Cols and 1..Rows load nothing and leave the cache as it is.
    if (col < 1 || col > grid_->Cols() || row < 1 || row > grid_->Rows()) return;
    // Reads at the position already cached skip the grid round trip.
    if (loadedCol_ == col && loadedRow_ == row) return;
    // LockEditStart(false) is paired with LockEditStart(true) on both the normal and the throwing
    // path, so a failing load never leaves the grid in the false state.
    grid_->LockEditStart(false);
    try {
        Variant v = grid_->GetCellValue(col, row);
        grid_->LoadEditorValue(v, false);
    } catch (...) {
        grid_->LockEditStart(true);
        throw;
    }
    grid_->LockEditStart(true);
}

void TgrCurrentCell::StoreLoadedValue(const Variant& value, bool ownsObject) {
    if (!grid_->HasCurrentCell()) return;
    // ClearValue runs first, so the position is recorded fresh below and picture options restart
    // from their defaults for each newly loaded cell.
    ClearValue();
    loadedCol_ = GetDataCol();
    loadedRow_ = GetDataRow();
    ResetPictureOptions();
    value_ = value;
    ownsObject_ = ownsObject;
}

void TgrCurrentCell::ClearValue() {
    loadedCol_ = loadedRow_ = -1;
    // Values hold no object references here, so nothing is freed.
    value_ = Variant();
    ownsObject_ = false;
}

void TgrCurrentCell::NoteEditedValue(const Variant& value) {
    // Records an edited value against the current position, so a later LoadValue there keeps it
    // instead of reloading from the grid.
    value_ = value;
    loadedCol_ = GetDataCol();
    loadedRow_ = GetDataRow();
}

bool TgrCurrentCell::HasValueFor(Integer dataCol, Integer dataRow) const {
    // An Empty value never counts as held, even at a matching position.
    return !value_.IsEmpty() && loadedCol_ == dataCol && loadedRow_ == dataRow;
}

bool TgrCurrentCell::SetValue(const Variant& value, bool startEdit, bool refresh) {
    // Each step is a gate: a failed edit, type, begin or prepare check returns false before the
    // cached value is touched.
    if (!grid_->CanEdit()) return false;
    TgrControlType type = GetControlType();
    if (!grid_->CheckCellValueType(type, value)) return false;
    if (!grid_->BeginCellEdit()) return false;
    if (!grid_->PrepareCellEdit(grid_->CurrentDataCol(), false)) return false;
    bool editing = false;
    if (startEdit) editing = grid_->StartEditing(0, false);
    // The cache is dropped (position -1), so the next read reloads from the grid at the current
    // position.
    ClearValue();
    grid_->SetEditSelectMode(1);
    grid_->LoadEditorValue(value, editing);
    if (refresh) grid_->RepaintFocusCell(false);
    return true;
}

void TgrCurrentCell::MoveToInsertRow(Integer dataCol) {
    // Acts only in edit-insert mode with normal status, and only when the focus is not already on
    // the insert row.
    if (grid_->GridMode() != gmEditInsert || grid_->GridStatus() != gsNormal) return;
    if (grid_->IsInsertRowPos(grid_->CurrentDisplayRow())) return;
    grid_->CheckColRowIndex(1, dataCol, grid_->Cols(), 1);
    if (!grid_->CanLeaveCell(-1, -1, true)) return;
    grid_->EnterInsertRow(grid_->DisplayColOfData(dataCol));
}

void TgrCurrentCell::MakeVisible() {
    Integer col = grid_->CurrentDisplayCol(), row = grid_->CurrentDisplayRow();
    // Does nothing at display position 0 on either axis, at or past ColCount or RowCount, or
    // without a current cell.
    if (col < 1 || col >= grid_->ColCount() || row < 1 || row >= grid_->RowCount() || !grid_->HasCurrentCell())
        return;
    grid_->ScrollCurrentCellIntoView();
}

void TgrCurrentCell::SelectAll() {
    if (!grid_->HasWindow() || !grid_->HasCurrentCell()) return;
    LoadValue();
    if (TgrCustomGridControl* c = grid_->ActiveControl()) c->SelectAll();
}

Integer TgrCurrentCell::GetSelStart() {
    if (!grid_->HasCurrentCell()) return 0;
    LoadValue();
    return selStart_;
}

Integer TgrCurrentCell::GetSelLength() {
    if (!grid_->HasCurrentCell()) return 0;
    LoadValue();
    return selLength_;
}

void TgrCurrentCell::SetSelStart(Integer position) {
    if (!grid_->HasCurrentCell()) return;
    LoadValue();
    if (TgrCustomGridControl* c = grid_->ActiveControl()) c->SetSelStart(int(position));
}

void TgrCurrentCell::SetSelLength(Integer length) {
    if (!grid_->HasCurrentCell()) return;
    LoadValue();
    if (TgrCustomGridControl* c = grid_->ActiveControl()) c->SetSelLength(int(length));
}

namespace {

// Length of a text in characters (a double-byte character counts once).
Integer SelCharCount(const std::string& text) {
    Integer n = 0;
    // Steps by CharLengthAt, at least 1 so a zero length cannot stall the loop; e.g. one
    // double-byte character plus two single-byte ones gives 3.
    for (int i = 0; i < int(text.size()); i += std::max(CharLengthAt(text, i), 1)) ++n;
    return n;
}

// Non-string values count as empty text.
std::string TextOf(const Variant& v) { return v.IsString() ? v.AsString() : std::string(); }

}  // namespace

bool TgrCurrentCell::IsAllSelected() const {
    // Non-text controls always report everything selected.
    if (GetControlType() != ctText) return true;
    return selStart_ == 0 && selLength_ == SelCharCount(TextOf(value_));
}

bool TgrCurrentCell::CanPasteText(const std::string& text) const {
    TgrCol* col = grid_->Col(grid_->CurrentDataCol());
    // A missing column, or MaxLength 0 or less, sets no limit.
    Integer maxLength = col ? col->MaxLength() : 0;
    if (maxLength <= 0) return true;
    // The selected text is replaced by the pasted text: e.g. 8 characters, 3 selected and 4 pasted
    // give 9, allowed when MaxLength is at least 9.
    return SelCharCount(TextOf(value_)) + SelCharCount(text) - selLength_ <= maxLength;
}

bool TgrCurrentCell::CopyToClipboard() {
    if (!grid_->HasWindow() || !grid_->HasCurrentCell() || GetControlType() != ctText) return false;
    LoadValue();
    grid_->ActiveControl()->CopyToClipboard();
    return true;
}

bool TgrCurrentCell::CutToClipboard(bool byUser) {
    // Cut and paste check CanEdit rather than a current cell; outside edit mode the focus cell is
    // repainted afterwards.
    if (!grid_->HasWindow() || !grid_->CanEdit() || GetControlType() != ctText) return false;
    LoadValue();
    grid_->ActiveControl()->CutToClipboard(byUser);
    if (!grid_->EditModeFlag()) grid_->RepaintFocusCell(false);
    return true;
}

bool TgrCurrentCell::PasteText(bool byUser) {
    if (!grid_->HasWindow() || !grid_->CanEdit() || GetControlType() != ctText) return false;
    LoadValue();
    grid_->ActiveControl()->PasteFromClipboard(byUser);
    if (!grid_->EditModeFlag()) grid_->RepaintFocusCell(false);
    return true;
}

void TgrCurrentCell::CutFromMessage() {
    // Cuts only when EnsureEditing(false) succeeds.
    if (grid_->HasWindow() && grid_->EnsureEditing(false)) CutToClipboard(false);
}

void TgrCurrentCell::PasteFromClipboard() {
    if (!grid_->HasWindow() || !grid_->CanEdit() || GetControlType() != ctText) return;
    if (!Clipboard()->HasText()) return;
    LoadValue();
    // Text that would exceed the column's MaxLength is not pasted at all rather than truncated.
    if (!CanPasteText(Clipboard()->AsText())) return;
    if (grid_->EnsureEditing(false)) PasteText(false);
}

void TgrCurrentCell::ResetPictureOptions() {
    // Stretch, shrink and center default on and keep-aspect off; the transparent color takes
    // grColorNotSet.
    stretch_ = shrink_ = center_ = true;
    keepAspect_ = false;
    transparentColor_ = grColorNotSet;
}

bool TgrCurrentCell::EffectiveOption(TgrPictureKind kind, bool own) const {
    // A grid-level dopOn or dopOff overrides the cell's own flag; dopDefault or any other value
    // falls back to it.
    switch (grid_->CurrentDrawOption(kind)) {
        case dopOn: return true;
        case dopOff: return false;
        default: return own;
    }
}

bool TgrCurrentCell::GetStretchPicture() const { return EffectiveOption(pkStretchPicture, stretch_); }
bool TgrCurrentCell::GetShrinkPicture() const { return EffectiveOption(pkShrinkPicture, shrink_); }
bool TgrCurrentCell::GetCenterPicture() const { return EffectiveOption(pkCenterPicture, center_); }
bool TgrCurrentCell::GetKeepAspectRatio() const { return EffectiveOption(pkKeepAspectRatio, keepAspect_); }

Integer TgrCurrentCell::GetTextHeight() {
    if (!grid_->HasCurrentCell()) return 0;
    LoadValue();
    Integer height = 0, lines = 0;
    // Height and line count come from one call; each getter keeps only its half.
    grid_->GetCellTextHeight(GetDataCol(), GetDataRow(), height, lines);
    return height;
}

Integer TgrCurrentCell::GetTextLineCount() {
    if (!grid_->HasCurrentCell()) return 0;
    LoadValue();
    Integer height = 0, lines = 0;
    grid_->GetCellTextHeight(GetDataCol(), GetDataRow(), height, lines);
    return lines;
}
