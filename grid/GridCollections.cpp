/*
 * Keeps a grid's column and row attribute objects, plus a lazy list of visible positions.
 * TgrGridCols holds one TgrCol per data column and makes every column when it resizes. TgrGridRows
 * holds a TgrRow only where one was asked for, along with a row id per data row and an optional
 * data-to-display map. Both collections own their objects and delete them when they shrink and in
 * their destructors. Block moves go through MoveEntries, which clears the vacated object slots.
 * TgrVisibleItems stores nothing until its first removal and treats each position as visible at
 * its own index.
 */
#include "grid/GridCollections.h"

#include <algorithm>

#include "grid/Grids_ts.h"
#include "platform/core/Strings.h"

// ------------------------------------------------------------ visible items

void TgrVisibleItems::Assign(const TgrSortIntList& source) {
    if (&source == this) return;
    TgrSortIntList::Assign(source);
    // The count and the materialized flag exist only on TgrVisibleItems, so a plain sorted list as
    // source copies the items and leaves both fields as they were.
    if (auto* v = dynamic_cast<const TgrVisibleItems*>(&source)) {
        visibleCount_ = v->visibleCount_;
        materialized_ = v->materialized_;
    }
}

// Until materialized the list is the identity, so index 3 yields position 3.
Integer TgrVisibleItems::Get(Integer index) const {
    return materialized_ ? TgrSortIntList::Get(index) : index;
}

Integer TgrVisibleItems::Find(Integer position, bool& found) const {
    // Every position up to the first hidden one sits at its own index.
    if (position >= 0 && position <= visibleCount_ && Get(position) == position) {
        found = true;
        return position;
    }
    // Not materialized, every position from 0 to visibleCount_ matched above, so a miss lies below
    // zero (insertion point 1) or past the end; with count 5, position 8 gives 6.
    if (materialized_) return TgrSortIntList::Find(position, found);
    found = false;
    return position > 0 ? visibleCount_ + 1 : 1;
}

// Not materialized, every position already counts as visible, so nothing is stored and the count
// stays.
void TgrVisibleItems::AddValue(Integer position) {
    if (!materialized_) return;  // everything is visible already
    TgrSortIntList::AddValue(position);
    visibleCount_ = Count();
}

// The first removal turns the implicit list into real entries 1..visibleCount_: with count 4 it
// stores 1,2,3,4, and removing 2 then leaves 1,3,4 and a count of 3.
void TgrVisibleItems::RemoveValue(Integer position) {
    if (!materialized_) {
        EnsureCapacity(visibleCount_);
        for (Integer i = 1; i <= visibleCount_; ++i) Insert(i, i);
        materialized_ = true;
    }
    TgrSortIntList::RemoveValue(position);
    visibleCount_ = Count();
}

// Once materialized, entries are trimmed from the end or extended with consecutive values starting
// at first; entries 1,3,4 with count 5 and first 7 become 1,3,4,7,8.
void TgrVisibleItems::SetVisibleCount(Integer count, Integer first) {
    if (count == visibleCount_) return;
    if (count < 0) count = 0;
    visibleCount_ = count;
    if (!materialized_) return;
    while (Count() > count) Delete(Count());
    Integer next = first;
    while (Count() < count) Insert(Count() + 1, next++);
}

void TgrVisibleItems::MovePosition(Integer from, Integer to) {
    if (!materialized_ || from == to) return;
    // Every stored position follows the move: the moved one goes to its new
    // place, those between shift one step towards the old place.
    std::vector<Integer> items;
    items.reserve(std::size_t(Count()));
    for (Integer i = 1; i <= Count(); ++i) items.push_back(AdjustMovedIndex(TgrSortIntList::Get(i), from, to));
    // AdjustMovedIndex can change the order of the values, so they are sorted again before being
    // written back in place; the count is unchanged.
    std::sort(items.begin(), items.end());
    for (Integer i = 1; i <= Count(); ++i) Put(i, items[std::size_t(i - 1)]);
}

// ------------------------------------------------------------------- columns

TgrGridCols::TgrGridCols(Integer count, TgrPropGrid* grid) : grid_(grid) { Resize(0, count); }

TgrGridCols::~TgrGridCols() {
    for (TgrCol* c : cols_) delete c;
}

TgrCol* TgrGridCols::CreateCol() { return new TgrCol(grid_); }

// Columns past newCount are deleted and the earlier ones kept. New ones get the grid's width at
// that display column and the next id; nextId_ only grows, so ids are not reused after a shrink.
void TgrGridCols::Resize(Integer oldCount, Integer newCount) {
    if (newCount < 0) newCount = 0;
    if (oldCount == newCount && Integer(cols_.size()) == newCount) {
        count_ = newCount;
        return;
    }
    for (Integer i = newCount; i < Integer(cols_.size()); ++i) {
        delete cols_[std::size_t(i)];
        cols_[std::size_t(i)] = nullptr;
    }
    Integer had = std::min<Integer>(Integer(cols_.size()), newCount);
    cols_.resize(std::size_t(newCount), nullptr);
    count_ = newCount;
    for (Integer i = had; i < newCount; ++i) {
        TgrCol* c = CreateCol();
        c->InitSlot(i, grid_->DisplayColWidth(i), nextId_++);
        cols_[std::size_t(i)] = c;
    }
}

void TgrGridCols::SetCount(Integer oldCount) { Resize(oldCount, grid_->ColCount()); }

TgrCol* TgrGridCols::ColAt(Integer dataCol) const {
    return dataCol >= 0 && dataCol < count_ ? cols_[std::size_t(dataCol)] : nullptr;
}

// A string names a column by field name; anything else is a data-column index checked by the grid,
// giving nullptr when out of range.
TgrCol* TgrGridCols::GetCol(const Variant& which) {
    if (which.IsString()) return GetColByFieldName(which.AsString());
    Integer c = which.AsInteger();
    if (!grid_->CheckColRowIndex(c, count_, ikCol)) return nullptr;
    return ColAt(c);
}

TgrCol* TgrGridCols::GetColByFieldName(const std::string& name) {
    // Starts at 1, so column 0 never matches; the comparison ignores case.
    for (Integer i = 1; i < count_; ++i) {
        TgrCol* c = cols_[std::size_t(i)];
        if (c && AnsiLowerCase(c->FieldName()) == AnsiLowerCase(name)) return c;
    }
    return nullptr;
}

// Stores the pointer without deleting the column it replaces, and only for an index in
// 0..count_-1.
void TgrGridCols::PutCol(Integer dataCol, TgrCol* col) {
    if (dataCol >= 0 && dataCol < count_) cols_[std::size_t(dataCol)] = col;
}

namespace {
// Moves n entries of v from from to to (overlap-safe), clipped to the
// vector; with clear, source entries the destination does not cover get
// the empty value.
template <class T>
void MoveEntries(std::vector<T>& v, Integer from, Integer to, Integer n, bool clear, T empty) {
    // The block is copied out before any write, so overlapping ranges move correctly; with size 5,
    // from 1, to 3, n 2 and clear, [a,b,c,d,e] becomes [a,∅,∅,b,c].
    Integer size = Integer(v.size());
    if (n <= 0 || from == to) return;
    std::vector<T> block;
    for (Integer i = 0; i < n; ++i) {
        Integer s = from + i;
        block.push_back(s >= 0 && s < size ? v[std::size_t(s)] : empty);
    }
    // Clearing the vacated slots keeps one object from sitting in two slots, which the collection
    // destructors would otherwise delete twice.
    if (clear)
        for (Integer i = 0; i < n; ++i) {
            Integer s = from + i;
            if (s >= 0 && s < size && (s < to || s >= to + n)) v[std::size_t(s)] = empty;
        }
    for (Integer i = 0; i < n; ++i) {
        Integer d = to + i;
        if (d >= 0 && d < size) v[std::size_t(d)] = block[std::size_t(i)];
    }
}
}  // namespace

// Only the pointer slots move; nothing here changes a column's display number.
void TgrGridCols::MoveBlock(Integer from, Integer to, Integer n) {
    MoveEntries<TgrCol*>(cols_, from, to, n, true, nullptr);
}

// ---------------------------------------------------------------------- rows

TgrGridRows::TgrGridRows(Integer count, TgrPropGrid* grid) : grid_(grid) { Resize(0, count); }

TgrGridRows::~TgrGridRows() {
    for (TgrRow* r : rows_) delete r;
}

TgrRow* TgrGridRows::CreateRow() { return new TgrRow(grid_); }

// Rows are sparse: a new slot stays nullptr and only gets a fresh id and, when the display map
// exists, an identity display row. Growing from zero makes row 0's object at once.
void TgrGridRows::Resize(Integer oldCount, Integer newCount) {
    if (newCount < 0) newCount = 0;
    Integer had = Integer(rows_.size());
    if (had == newCount) {
        count_ = newCount;
        return;
    }
    for (Integer i = newCount; i < had; ++i) {
        delete rows_[std::size_t(i)];
        rows_[std::size_t(i)] = nullptr;
    }
    rows_.resize(std::size_t(newCount), nullptr);
    ids_.resize(std::size_t(newCount), 0);
    if (!display_.empty()) display_.resize(std::size_t(newCount), 0);
    count_ = newCount;
    for (Integer i = had; i < newCount; ++i) {
        ids_[std::size_t(i)] = nextId_++;
        if (!display_.empty()) display_[std::size_t(i)] = i;
    }
    if (had == 0 && newCount > 0) EnsureRow(0);
}

void TgrGridRows::SetCount(Integer oldCount) { Resize(oldCount, grid_->RowCount()); }

TgrRow* TgrGridRows::GetRow(Integer dataRow) {
    if (!grid_->CheckColRowIndex(dataRow, count_, ikRow)) return nullptr;
    return rows_[std::size_t(dataRow)];
}

// Makes the row object on demand; its height comes from the grid at the row's display position,
// its requested height from the grid at the data row index.
TgrRow* TgrGridRows::EnsureRow(Integer dataRow) {
    if (!InRange(dataRow)) return nullptr;
    TgrRow*& slot = rows_[std::size_t(dataRow)];
    if (!slot) {
        slot = CreateRow();
        slot->InitSlot(dataRow, grid_->DisplayRowHeight(DisplayRowOf(dataRow)), grid_->DisplayRowHeight(dataRow));
    }
    return slot;
}

void TgrGridRows::FreeRow(Integer dataRow) {
    if (!InRange(dataRow)) return;
    delete rows_[std::size_t(dataRow)];
    rows_[std::size_t(dataRow)] = nullptr;
}

// Row 0 is skipped so its object stays; any other row's object is freed once CanRelease reports it
// matches the defaults.
void TgrGridRows::ReleaseIfDefault(Integer dataRow) {
    if (dataRow == 0 || !InRange(dataRow)) return;
    TgrRow* r = rows_[std::size_t(dataRow)];
    if (r && r->CanRelease()) FreeRow(dataRow);
}

// The display map is made only when asked for; until then each data row shows at its own index.
void TgrGridRows::EnsureDisplayArray() {
    if (!display_.empty() || count_ == 0) return;
    display_.resize(std::size_t(count_));
    for (Integer i = 0; i < count_; ++i) display_[std::size_t(i)] = i;
}

Integer TgrGridRows::DisplayRowOf(Integer dataRow) const {
    if (display_.empty() || !InRange(dataRow)) return dataRow;
    return display_[std::size_t(dataRow)];
}

void TgrGridRows::SetDisplayRowOf(Integer dataRow, Integer displayRow) {
    if (!display_.empty() && InRange(dataRow)) display_[std::size_t(dataRow)] = displayRow;
}

// Gives -1 for an index outside the collection.
Integer TgrGridRows::RowId(Integer dataRow) const { return InRange(dataRow) ? ids_[std::size_t(dataRow)] : -1; }

Integer TgrGridRows::GetSetHeight(Integer dataRow) const {
    TgrRow* r = InRange(dataRow) ? rows_[std::size_t(dataRow)] : nullptr;
    return r ? r->Height() : grid_->DefaultRowHeight();
}

// With default 14, setting 14 on a row without an object does nothing, 20 makes the object, and
// setting 14 back lets ReleaseIfDefault free it if nothing else differs.
void TgrGridRows::SetHeightValue(Integer dataRow, Integer height) {
    if (!InRange(dataRow)) return;
    if (height == grid_->DefaultRowHeight() && !rows_[std::size_t(dataRow)]) return;
    EnsureRow(dataRow)->SetHeightValue(height);
    ReleaseIfDefault(dataRow);
}

Integer TgrGridRows::GetRequestedHeight(Integer dataRow) const {
    TgrRow* r = InRange(dataRow) ? rows_[std::size_t(dataRow)] : nullptr;
    return r ? r->RequestedHeight() : grid_->RequestedDefaultRowHeight();
}

void TgrGridRows::SetRequestedHeight(Integer dataRow, Integer height) {
    if (!InRange(dataRow)) return;
    if (height == grid_->RequestedDefaultRowHeight() && !rows_[std::size_t(dataRow)]) return;
    EnsureRow(dataRow)->SetRequestedHeightValue(height);
    ReleaseIfDefault(dataRow);
}

// Unlike SetHeightValue, this always goes through the row object's ApplyHeight, and then drops the
// object again if it ended up default.
void TgrGridRows::SetHeight(Integer dataRow, Integer height) {
    if (!InRange(dataRow)) return;
    EnsureRow(dataRow)->ApplyHeight(height);
    ReleaseIfDefault(dataRow);
}

// Row objects move with clearing; ids and display entries are copied without it, so their source
// slots keep their old values.
void TgrGridRows::MoveBlock(Integer from, Integer to, Integer n) {
    MoveEntries<TgrRow*>(rows_, from, to, n, true, nullptr);
    MoveEntries<Integer>(ids_, from, to, n, false, 0);
    if (!display_.empty()) MoveEntries<Integer>(display_, from, to, n, false, 0);
}
