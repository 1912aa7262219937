/*
 * Keeps a data grid's record selection in one of two forms: a set of bookmark strings in set mode,
 * or a sorted array of non-overlapping position ranges R(1..count_) in range mode, alongside a
 * record id set and an all-selected flag. The public calls (AddRange, RemoveRange, ToggleRange,
 * SetBookmarkSelected and the queries) dispatch on rangeMode_. In range mode they locate slots by
 * binary search over the record window's position order, merge or cut ranges, shift slots with
 * MoveRanges and blank the left-over slots with FinalizeRanges. Each changing operation ends in
 * Changed through a scope guard, so the grid status and row cache follow the selection. Calls that
 * may move the dataset hold a TgrDatasetKeeper, which puts the position back. RecordDeleted and
 * DropGoneRecords repair ends and bookmarks after records disappear.
 */
#include "dbgrid/DBGridSelection.h"

#include <algorithm>

#include "dbgrid/DBGrid.h"

// ------------------------------------------------------------ bookmark set

int TgrBookmarkSetNode::Compare(TgrCustomSet*, const void* key) const {
    // The key is a std::string passed by pointer and is compared as text with this node's Key; the
    // sign of the result maps onto the set's before, equal and after codes.
    int c = CompareBookmarkStrings(nullptr, *static_cast<const std::string*>(key), Key, bctAsString);
    return c < 0 ? grKeyBefore : (c == 0 ? grKeyEqual : grKeyAfter);
}

// Every change to the set goes through here, so the next ordered access rebuilds list_ instead of
// reading a stale order.
void TgrBookmarkSet::InvalidateList() {
    list_.clear();
    listValid_ = false;
}

void TgrBookmarkSet::Clear() {
    InvalidateList();
    // The cursor indexes the old ordered list, so it no longer means anything once the contents
    // change.
    cursor_ = 0;
    TgrStringSet::Clear();
}

void TgrBookmarkSet::CopyFrom(const TgrCustomSet& other) {
    // A source that is not a bookmark set is ignored: nothing is cleared and the cursor stays.
    if (!dynamic_cast<const TgrBookmarkSet*>(&other)) return;
    InvalidateList();
    cursor_ = 0;
    TgrStringSet::CopyFrom(other);
}

void TgrBookmarkSet::Add(const std::string& bookmark) {
    TgrStringSet::Add(bookmark);
    InvalidateList();
}

void TgrBookmarkSet::Remove(const std::string& bookmark) {
    TgrStringSet::Remove(bookmark);
    InvalidateList();
}

// The ordered list is cached until InvalidateList; it starts from the set's own text order, and
// the stable sort then applies the grid's bookmark order on top of it.
const std::vector<std::string>& TgrBookmarkSet::GetOrderedList() {
    if (listValid_) return list_;
    list_ = Texts();
    // Text order first, then the dataset's; a grid without active data
    // (-2) keeps the text order.
    std::stable_sort(list_.begin(), list_.end(), [this](const std::string& a, const std::string& b) {
        // Only a result of -1 puts a before b; pairs that compare equal or are not comparable keep
        // their text order because the sort is stable.
        return grid_->CompareBookmarks(a, b) == -1;
    });
    listValid_ = true;
    return list_;
}

// The index is 1-based and must lie in 1..Count(); Entry(1) is element 0 of the ordered list.
const std::string& TgrBookmarkSet::Entry(Integer index) { return GetOrderedList()[std::size_t(index - 1)]; }

// Returns a copy, so the caller keeps it after later changes invalidate the cache.
std::vector<std::string> TgrBookmarkSet::Ordered() { return GetOrderedList(); }

std::vector<std::string> TgrBookmarkSet::Texts() {
    // The ordered list's items are string pointers, indexed from 1; the unique_ptr frees the list
    // when Texts returns.
    std::unique_ptr<TgrSetList> texts(CreateOrderedList());
    std::vector<std::string> result;
    result.reserve(std::size_t(texts->Count()));
    for (int i = 1; i <= texts->Count(); ++i) result.push_back(*static_cast<const std::string*>(texts->GetItem(i)));
    return result;
}

Variant TgrBookmarkSet::First() {
    // The cache is dropped first, so the answer follows the dataset's current bookmark order
    // rather than an older sort.
    InvalidateList();
    if (Count() == 0) return Variant();
    cursor_ = 1;
    return Variant(Entry(1));
}

Variant TgrBookmarkSet::Last() {
    InvalidateList();
    if (Count() == 0) return Variant();
    // The cursor is left on the last entry, so a following Previous call with this answer steps
    // straight to the entry before it.
    cursor_ = Count();
    return Variant(Entry(cursor_));
}

// A binary search over Entry(lo..hi) in dataset order. On a match lo and hi both land on it.
// Otherwise lo ends on the first entry that sorts after the bookmark. Example with A, C, E and D:
// mid 2 gives C before D, so lo becomes 3; mid 3 gives E after D, so hi becomes 2 and lo stays 3.
void TgrBookmarkSet::FindIndex(const std::string& bookmark, Integer& lo, Integer& hi) {
    while (hi >= lo) {
        Integer mid = (lo + hi) / 2;
        int c = grid_->CompareBookmarks(Entry(mid), bookmark);
        if (c > 0) hi = mid - 1;
        else if (c < 0) lo = mid + 1;
        else {
            lo = hi = mid;
            return;
        }
    }
}

// Answers the entry just before dataRow in dataset order, or an empty Variant when there is none
// or dataRow is not a string.
Variant TgrBookmarkSet::Previous(const Variant& dataRow) {
    Integer count = Count();
    if (count == 0 || !dataRow.IsString()) return Variant();
    // A walk backwards passes its last answer back in: the cursor is on it.
    if (!(cursor_ >= 1 && cursor_ <= count && Variant(Entry(cursor_)) == dataRow)) {
        Integer lo = 1, hi = count;
        FindIndex(dataRow.AsString(), lo, hi);
        // When the bookmark is not in the set, lo is its insertion point, and it can be count + 1
        // when the bookmark sorts after every entry.
        cursor_ = lo;
    }
    // The upper bound count + 1 lets a bookmark past the end answer the last entry. With A, C, E:
    // D gives cursor 3 and answers C, F gives 4 and answers E, and A gives 1 and answers nothing.
    if (cursor_ > 1 && cursor_ <= count + 1) {
        --cursor_;
        return Variant(Entry(cursor_));
    }
    return Variant();
}

// ------------------------------------------------------------ scan lists

const std::string& TgrSelectedList::GetString(Integer index) const {
    // Indexes here are 0-based, unlike the bookmark set's Entry; an out-of-range index gets a
    // shared empty string instead of touching the vector.
    static const std::string none;
    return index >= 0 && index < Count() ? (*this)[std::size_t(index)] : none;
}

void TgrSelectedList::PutString(Integer index, const std::string& bookmark) {
    // Writes outside 0..Count()-1 are dropped without notice.
    if (index >= 0 && index < Count()) (*this)[std::size_t(index)] = bookmark;
}

void TgrSelectedList::ClearStrings() {
    // Swapping each string with an empty temporary releases its storage, and the list keeps its
    // length.
    for (std::string& bookmark : *this) std::string().swap(bookmark);
}

// ------------------------------------------------------------ selection

TgrDatasetKeeper::TgrDatasetKeeper(TgrCustomDBGrid* grid) : grid_(grid), saved_(grid->SaveDatasetPosition()) {}

// Destructors are implicitly noexcept, so a throw escaping here would call std::terminate; the
// catch keeps any failure inside.
TgrDatasetKeeper::~TgrDatasetKeeper() {
    try {
        grid_->RestoreDatasetPosition(saved_, true);
    } catch (...) {
        // The records moved under the grid; the window stays where it is.
    }
}

// The bookmark set gets the grid so that its ordered list follows the grid's bookmark comparison;
// ids_ is built from idOrder.
TgrDBSelection::TgrDBSelection(TgrCustomDBGrid* grid, const TgrDataRowCompare* idOrder)
    : grid_(grid), set_(grid), ids_(idOrder) {}

// Dereferences the grid's record window without a null test, so range code may only run while the
// grid has a window; Changed and Ids test for null instead.
TgrGridData& TgrDBSelection::Window() const { return *grid_->RecordWindow(); }

namespace {

// Every changing operation ends with Changed, also when it fails.
struct TChangedOnExit {
    TgrDBSelection& selection;
    // Runs at scope exit, including when an exception unwinds, so a failed change still refreshes
    // the status and the row cache.
    ~TChangedOnExit() { selection.Changed(); }
};

}  // namespace

void TgrDBSelection::Changed() {
    // The status is set while anything is selected, but is only reset to normal when it is still
    // gsRowsSelected, so any other status set by the grid stays as it is.
    if (HasSelection() || !ids_.Empty()) grid_->SetGridStatus(gsRowsSelected);
    else if (grid_->GridStatus() == gsRowsSelected) grid_->SetGridStatus(gsNormal);
    // The rows ask again whether their records are selected.
    if (TgrGridData* w = grid_->RecordWindow()) w->ClearRowPropertyCache();
}

TgrRecordIdSet& TgrDBSelection::Ids() {
    // The cache is cleared before the mutable reference is handed out, because the caller may
    // change the ids and rows would otherwise keep old answers.
    if (TgrGridData* w = grid_->RecordWindow()) w->ClearRowPropertyCache();
    return ids_;
}

void TgrDBSelection::Clear() {
    TChangedOnExit changed{*this};
    // The grid is told of a change only when something was selected before.
    if (!Empty()) grid_->MarkSelectChanged(0);
    set_.Clear();
    // Slots 1..count_ are blanked before count_ drops to zero, which releases their bookmarks
    // while the capacity stays allocated.
    FinalizeRanges(1, count_, true);
    count_ = 0;
    ids_.Clear();
    allSelected_ = false;
}

void TgrDBSelection::SetRangeMode(bool value) {
    if (value == rangeMode_) return;
    // Ranges and single bookmarks do not translate into each other, so a mode switch discards the
    // current selection.
    if (!Empty()) Clear();
    rangeMode_ = value;
}

bool TgrDBSelection::Assign(const TgrDBSelection& source) {
    // The result tells whether the selection may have changed: false only when both sides were
    // empty.
    bool result = !Empty() || !source.Empty();
    // Clear runs under its own guard, before this one is made, so Changed fires after the clear
    // and again after the copy.
    Clear();
    TChangedOnExit changed{*this};
    rangeMode_ = source.rangeMode_;
    allSelected_ = source.allSelected_;
    if (source.set_.Count() > 0) set_.CopyFrom(source.set_);
    if (source.count_ > 0) CopyRanges(source);
    ids_ = source.ids_;
    return result;
}

// ------------------------------------------------------------ range slots

void TgrDBSelection::FinalizeRanges(Integer from, Integer to, bool) {
    // Both bounds are clamped to 1..capacity, so callers may pass an empty span or an end past the
    // capacity, and the loop then does nothing for those slots.
    from = std::max<Integer>(from, 1);
    to = std::min(to, RangeCapacity());
    for (Integer k = from; k <= to; ++k) R(k) = TgrSelectedRange{};
}

void TgrDBSelection::CopyRanges(const TgrDBSelection& source) {
    // The copy takes the source's capacity; only its count_ used slots are copied and the rest
    // stay blank.
    ranges_.assign(source.ranges_.size(), TgrSelectedRange{});
    count_ = source.count_;
    std::copy_n(source.ranges_.begin(), count_, ranges_.begin());
}

void TgrDBSelection::EnsureCapacity(Integer count) {
    // Grows with four spare slots and never shrinks: asking for 5 at capacity 3 gives capacity 9.
    if (RangeCapacity() < count) SetCapacity(count + 4);
}

void TgrDBSelection::SetCapacity(Integer capacity) {
    capacity = std::max<Integer>(capacity, 0);
    // Slots beyond the new capacity are blanked before the resize drops them, and count_ is
    // clipped so it never exceeds the capacity.
    FinalizeRanges(capacity + 1, RangeCapacity(), true);
    ranges_.resize(std::size_t(capacity));
    count_ = std::min(count_, capacity);
}

// Moves count slots from index from to index to, both 1-based; the destination must already fit in
// the capacity, which callers ensure with EnsureCapacity.
void TgrDBSelection::MoveRanges(Integer from, Integer to, Integer count) {
    if (count <= 0 || from == to) return;
    auto first = ranges_.begin() + (from - 1), last = first + count, dest = ranges_.begin() + (to - 1);
    // The bookmarks move with their slots; what the block left behind is
    // emptied.
    if (to < from) {
        std::move(first, last, dest);
        // Only the source slots the block no longer covers are blanked: from 3 to 2 with count 2
        // moves slots 3 and 4 to 2 and 3, then blanks slot 4.
        FinalizeRanges(std::max(to + count, from), from + count - 1, false);
    } else {
        // An overlapping move to the right needs move_backward: from 2 to 3 with count 2 fills
        // slots 4 and 3 from 3 and 2, then blanks slot 2 only.
        std::move_backward(first, last, dest + count);
        FinalizeRanges(from, std::min(from + count, to) - 1, false);
    }
}

// ------------------------------------------------------------ range search

void TgrDBSelection::FindRange(Integer lo, Integer hi, const TgrBkmPos& pos, Integer& index, bool& found) {
    found = false;
    index = 0;
    TgrGridData& w = Window();
    while (hi >= lo) {
        Integer mid = (lo + hi) / 2;
        if (w.PositionLess(pos, R(mid).Start)) {
            if (mid - 1 < lo) {
                index = mid;
                return;
            }
            hi = mid - 1;
        } else if (w.PositionGreater(pos, R(mid).End)) {
            if (mid + 1 > hi) {
                index = mid;
                return;
            }
            lo = mid + 1;
        } else {
            found = true;
            index = mid;
            return;
        }
    }
}

// Yields first, the lowest slot whose end is not before range.Start, and last, the highest slot
// whose start is not after range.End. last < first means the range falls wholly in a gap. With
// [10-20], [30-40] and range 45-50, first becomes 3 and last stays 2.
void TgrDBSelection::LocateRange(const TgrSelectedRange& range, Integer& first, Integer& last, bool& startFound,
                                 bool& endFound) {
    TgrGridData& w = Window();
    FindRange(1, Count(), range.Start, first, startFound);
    if (!startFound && first >= 1 && first <= Count() && w.PositionGreater(range.Start, R(first).End)) ++first;
    FindRange(1, Count(), range.End, last, endFound);
    if (!endFound && last >= 1 && last <= Count() && w.PositionLess(range.End, R(last).Start)) --last;
}

// Tests whether the range at index - 1 reaches the record just before pos, touching included. If
// it does, index walks down to the lowest range that reaches it. adopt replaces pos with that
// record's position. index must lie in 2..Count()+1 for a merge to be tried.
bool TgrDBSelection::MergeWithPrevious(TgrBkmPos& pos, Integer& index, bool adopt) {
    if (index <= 1 || index - 1 > Count()) return false;
    TgrGridData& w = Window();
    TgrBkmPos before = w.PositionBefore(pos);
    if (!w.PositionLessOrEqual(before, R(index - 1).End)) return false;
    if (adopt) pos = before;
    --index;
    // Ranges further down join while they reach the record before pos:
    // a range that only touches it must join as well, or two ranges with
    // no record between them would stay apart.
    while (index >= 2 && !w.PositionGreater(before, R(index - 1).End)) --index;
    return true;
}

// Mirror of MergeWithPrevious: index must lie in 0..Count()-1, and it walks up through every range
// whose start is reached by the record after pos.
bool TgrDBSelection::MergeWithNext(TgrBkmPos& pos, Integer& index, bool adopt) {
    if (index < 0 || index >= Count()) return false;
    TgrGridData& w = Window();
    TgrBkmPos after = w.PositionAfter(pos);
    if (!w.PositionGreaterOrEqual(after, R(index + 1).Start)) return false;
    if (adopt) pos = after;
    ++index;
    while (index + 1 <= Count() && !w.PositionLess(after, R(index + 1).Start)) ++index;
    return true;
}

// ------------------------------------------------------------ range changes

void TgrDBSelection::InsertRange(Integer index, const TgrSelectedRange& range, int mergeMode) {
    // The first range into an empty selection needs no merging or shifting.
    if (count_ == 0) {
        EnsureCapacity(1);
        R(1) = range;
        count_ = 1;
        return;
    }
    // lo..hi starts as the empty span index..index-1. mergeMode 0 widens it downwards, 1 upwards
    // and 2 both ways. If it becomes non-empty, those slots are replaced by one joined range.
    // Example with [1-3], [7-9] and [4-5] at index 2 in mode 2: record 3 reaches slot 1, so lo
    // becomes 1 and [1-5] replaces it.
    Integer lo = index, hi = index - 1;
    TgrBkmPos start = range.Start, end = range.End;
    if (mergeMode == 0 || mergeMode == 2) MergeWithPrevious(start, lo, false);
    if (mergeMode == 1 || mergeMode == 2) MergeWithNext(end, hi, false);
    if (hi >= lo) {
        ReplaceRanges(lo, hi, range);
        return;
    }
    index = std::clamp<Integer>(index, 1, Count() + 1);
    EnsureCapacity(count_ + 1);
    // Slots index..count_ shift up one to free slot index.
    MoveRanges(index, index + 1, count_ - index + 1);
    R(index) = range;
    ++count_;
}

// The joined range takes R(i).Start when that is not later than range.Start, and R(j).End when
// that is not earlier than range.End, so it covers both. i may be 0 and j may be Count()+1, and
// those bounds take part only as slot limits.
void TgrDBSelection::ReplaceRanges(Integer i, Integer j, const TgrSelectedRange& range) {
    TgrSelectedRange joined = range;
    if (i >= 1 && grid_->ComparePositions(range.Start, R(i).Start) != -1) joined.Start = R(i).Start;
    if (j >= 1 && j <= Count() && grid_->ComparePositions(range.End, R(j).End) != 1) joined.End = R(j).End;
    Integer slot = std::max<Integer>(i, 1);
    Integer stop = std::min(j, Count());
    // Slots slot..stop give way to the joined range; the ranges after stop
    // follow it.
    Integer count = count_ + slot - stop;
    EnsureCapacity(count);
    MoveRanges(stop + 1, slot + 1, count_ - stop);
    R(slot) = joined;
    FinalizeRanges(count + 1, count_, true);
    count_ = count;
}

bool TgrDBSelection::AddRangeMerged(const TgrSelectedRange& range) {
    TChangedOnExit changed{*this};
    Integer first = 0, last = 0;
    bool startFound = false, endFound = false;
    LocateRange(range, first, last, startFound, endFound);
    // The cases in order: the range lies in a gap, the selection is empty, the range lies after
    // every range, the range spans several ranges, or first equals last.
    if (last < first) InsertRange(first, range, 2);
    else if (first == 0 && last == 0) InsertRange(1, range, 2);
    else if (first > Count() && last > Count()) InsertRange(Count() + 1, range, 2);
    else if (first < last) {
        TgrBkmPos start = range.Start, end = range.End;
        MergeWithPrevious(start, first, false);
        MergeWithNext(end, last, false);
        // The spanned slots widen to any ranges that touch the new ends, and then become one
        // range.
        ReplaceRanges(first, last, range);
    } else if (startFound && endFound) {
        // Inside one range already.
        return false;
    } else {
        // One range is partly covered; InsertRange's merge with the next and previous slots folds
        // the new range into it.
        InsertRange(first, range, 2);
    }
    return true;
}

bool TgrDBSelection::RemoveRangeCut(const TgrSelectedRange& range) {
    Integer first = 0, last = 0;
    bool startFound = false, endFound = false;
    LocateRange(range, first, last, startFound, endFound);
    // Nothing selected lies within the range, so nothing is cut and the result is false.
    if (last < first || count_ == 0 || (first > Count() && last > Count())) return false;
    CutRange(first, last, range);
    return true;
}

bool TgrDBSelection::HoldsRecord(const TgrSelectedRange& range) {
    // The markers and the neighbours of the end records are positions that
    // hold no record: a piece between such a position and the next record
    // is empty and is not kept.
    TgrGridData& w = Window();
    // Positions are normalised first, so that markers and neighbour positions compare as the
    // records they stand for.
    TgrBkmPos start = w.NormalizePosition(range.Start), end = w.NormalizePosition(range.End);
    if (start.Kind == bpAfterLast || end.Kind == bpBeforeFirst) return false;
    return !w.PositionGreater(start, end);
}

void TgrDBSelection::CutRange(Integer first, Integer last, const TgrSelectedRange& range) {
    TChangedOnExit changed{*this};
    TgrGridData& w = Window();
    // hasLeft means part of R(first) starts before the cut; hasRight means part of R(last) ends
    // after it. Each piece is then kept only if it holds a record.
    bool hasLeft = first > 0 && grid_->ComparePositions(range.Start, R(first).Start) == 1;
    bool hasRight = last <= Count() && grid_->ComparePositions(range.End, R(last).End) == -1;
    TgrSelectedRange left, right;
    if (hasLeft) left = {R(first).Start, w.PositionBefore(range.Start)};
    if (hasRight) right = {w.PositionAfter(range.End), R(last).End};
    hasLeft = hasLeft && HoldsRecord(left);
    hasRight = hasRight && HoldsRecord(right);
    if (hasLeft && hasRight && first == last) {
        // The cut lies inside one range: it splits.
        EnsureCapacity(count_ + 1);
        // Slots after first shift up one and R(first) is duplicated into first + 1, so the left
        // and right pieces each get their own slot.
        MoveRanges(first + 1, first + 2, count_ - first);
        R(first + 1) = R(first);
        ++count_;
        last = first + 1;
    }
    if (hasLeft) R(first) = left;
    else --first;
    if (hasRight) R(last) = right;
    else ++last;
    // What lies between the kept pieces goes.
    if (last - 1 >= first + 1) {
        // Example with [1-3], [5-6], [8-10] and cut [2-9]: slots 1 and 3 keep [1] and [10], slot 2
        // goes, slot 3 moves to 2, and the count becomes 3 + 1 - 3 + 1 = 2.
        MoveRanges(last, first + 1, count_ - last + 1);
        Integer count = count_ + first - last + 1;
        FinalizeRanges(count + 1, count_, true);
        count_ = count;
    }
}

void TgrDBSelection::ToggleRangeMerged(const TgrSelectedRange& range, int mergeMode) {
    TChangedOnExit changed{*this};
    Integer first = 0, last = 0;
    bool startFound = false, endFound = false;
    LocateRange(range, first, last, startFound, endFound);
    // A range that touches no selected slot is simply added with the caller's mergeMode; otherwise
    // its span is inverted in place.
    if (last < first) InsertRange(first, range, mergeMode);
    else if (count_ == 0) InsertRange(1, range, mergeMode);
    else if (first > Count() && last > Count()) InsertRange(Count() + 1, range, mergeMode);
    else ToggleWithin(range, first, last);
    // The grid is told of a change in every case, whether or not a slot changed.
    grid_->MarkSelectChanged(0);
}

TgrDBSelection::TgrTogglePiece TgrDBSelection::ToggleLeftEdge(const TgrSelectedRange& range, Integer first) {
    TgrGridData& w = Window();
    // A gap before range first becomes selected (joining the range before
    // when it touches it), or the part of range first before the span
    // stays.
    TgrTogglePiece left;
    left.Index = first;
    // When the range starts exactly at R(first).Start (c is 0), no left piece is produced and none
    // is kept.
    int c = grid_->ComparePositions(range.Start, R(first).Start);
    if (c == -1 && HoldsRecord({range.Start, w.PositionBefore(R(first).Start)})) {
        left.Piece = {range.Start, w.PositionBefore(R(first).Start)};
        TgrBkmPos start = range.Start;
        // A gap piece that reaches the range before it joins that range; Index then names the
        // lowest slot of the join, and the piece is not stored on its own.
        left.Joins = MergeWithPrevious(start, left.Index, true);
        left.Kept = !left.Joins;
    } else if (c == 1) {
        left.Piece = {R(first).Start, w.PositionBefore(range.Start)};
        left.Kept = HoldsRecord(left.Piece);
    }
    return left;
}

TgrDBSelection::TgrTogglePiece TgrDBSelection::ToggleRightEdge(const TgrSelectedRange& range, Integer last) {
    TgrGridData& w = Window();
    // The mirror image of the left edge.
    TgrTogglePiece right;
    right.Index = last;
    // When the range ends exactly at R(last).End (c is 0), no right piece is produced and none is
    // kept.
    int c = grid_->ComparePositions(range.End, R(last).End);
    if (c == 1 && HoldsRecord({w.PositionAfter(R(last).End), range.End})) {
        right.Piece = {w.PositionAfter(R(last).End), range.End};
        TgrBkmPos end = range.End;
        right.Joins = MergeWithNext(end, right.Index, true);
        right.Kept = !right.Joins;
    } else if (c == -1) {
        right.Piece = {w.PositionAfter(range.End), R(last).End};
        right.Kept = HoldsRecord(right.Piece);
    }
    return right;
}

// Inverts the selection across ranges first..last. Example with [2-3] and [6-7] toggled over
// [1-8]: the left piece [1] and right piece [8] are kept, the gap between them becomes [4-5], a
// slot is added, and the result is [1], [4-5], [8].
void TgrDBSelection::ToggleWithin(const TgrSelectedRange& range, Integer first, Integer last) {
    TgrGridData& w = Window();
    TgrTogglePiece leftEdge = ToggleLeftEdge(range, first);
    TgrTogglePiece rightEdge = ToggleRightEdge(range, last);
    const TgrSelectedRange& left = leftEdge.Piece;
    const TgrSelectedRange& right = rightEdge.Piece;
    bool leftKept = leftEdge.Kept, leftJoins = leftEdge.Joins, rightKept = rightEdge.Kept, rightJoins = rightEdge.Joins;
    Integer p = leftEdge.Index, q = rightEdge.Index;
    // The gaps between ranges first..last become the selected ranges.
    if (leftKept) {
        // Counting down from last keeps each R(k-1) unread-over until its gap has been written,
        // since the gaps shift up one to leave slot first for the left piece.
        for (Integer k = last; k >= first + 1; --k)
            R(k) = {w.PositionAfter(R(k - 1).End), w.PositionBefore(R(k).Start)};
    } else {
        for (Integer k = first; k <= last - 1; ++k)
            R(k) = {w.PositionAfter(R(k).End), w.PositionBefore(R(k + 1).Start)};
    }
    if (leftKept && rightKept) {
        // n ranges have n - 1 gaps, so keeping both edge pieces needs one extra slot after last.
        EnsureCapacity(count_ + 1);
        MoveRanges(last + 1, last + 2, count_ - last);
        ++count_;
        ++last;
    } else if (!leftKept && !rightKept) {
        // With neither piece kept, one slot is freed: the slots after last shift down and the tail
        // is blanked. q follows the shift.
        MoveRanges(last + 1, last, count_ - last);
        FinalizeRanges(count_, count_, true);
        --count_;
        --last;
        --q;
    }
    if (leftKept) R(first) = left;
    if (rightKept) R(last) = right;
    // The higher join first, so the lower one's indexes still hold.
    if (rightJoins) ReplaceRanges(last + 1, q, right);
    if (leftJoins) ReplaceRanges(p, first - 1, left);
}

// ------------------------------------------------------------ set mode

bool TgrDBSelection::SingleBookmark(const TgrSelectedRange& range, std::string& bookmark) {
    std::string other;
    TgrGridData& w = Window();
    return w.ResolvePosition(range.Start, bookmark) && w.ResolvePosition(range.End, other) &&
           grid_->CompareBookmarks(bookmark, other) == 0;
}

bool TgrDBSelection::AddSingleBookmark(const TgrSelectedRange& range) {
    TChangedOnExit changed{*this};
    std::string bookmark;
    if (!SingleBookmark(range, bookmark)) return false;
    Integer before = set_.Count();
    set_.Add(bookmark);
    // A bookmark that was already present leaves the count unchanged, so the result is false.
    return set_.Count() != before;
}

bool TgrDBSelection::RemoveSingleBookmark(const TgrSelectedRange& range) {
    TChangedOnExit changed{*this};
    std::string bookmark;
    if (!SingleBookmark(range, bookmark)) return false;
    Integer before = set_.Count();
    set_.Remove(bookmark);
    if (set_.Count() == before) return false;
    // Removing any bookmark means not every record is selected any longer.
    allSelected_ = false;
    return true;
}

void TgrDBSelection::ToggleSingleBookmark(const TgrSelectedRange& range) {
    TChangedOnExit changed{*this};
    std::string bookmark;
    if (!SingleBookmark(range, bookmark)) return;
    ToggleBookmark(bookmark);
    grid_->MarkSelectChanged(0);
}

void TgrDBSelection::ToggleBookmark(const std::string& bookmark) {
    if (set_.Contains(bookmark)) {
        set_.Remove(bookmark);
        allSelected_ = false;
    } else {
        set_.Add(bookmark);
    }
}

// The row numbers count within the record window and are clamped to 1..row count; each row's
// bookmark is toggled on its own.
void TgrDBSelection::ToggleDataRows(Integer from, Integer to) {
    TChangedOnExit changed{*this};
    from = std::max<Integer>(from, 1);
    to = std::min(to, Window().GetRowCount());
    if (to < from) return;
    for (Integer row = from; row <= to; ++row) ToggleBookmark(Window().GetRowBookmark(row));
    grid_->MarkSelectChanged(0);
}

bool TgrDBSelection::ApplyBookmarkList(const TgrSelectedList& list, bool select, bool clearFirst, bool scanAll,
                                       bool& cancel) {
    // An empty list returns before the guard, so Changed does not fire.
    if (list.empty()) return false;
    TChangedOnExit changed{*this};
    // All or nothing: a cancel or an error puts the set back.
    TgrBookmarkSet backup(grid_);
    backup.CopyFrom(set_);
    bool backupAll = allSelected_;
    auto putBack = [&] {
        set_.Clear();
        set_.CopyFrom(backup);
        allSelected_ = backupAll;
    };
    try {
        // clearFirst empties the whole selection, but on a cancel or error putBack restores only
        // the bookmark set and the flag.
        if (clearFirst) Clear();
        Integer count = 0;
        for (const std::string& bookmark : list) {
            // The scan event fires before each bookmark with a 1-based running count, and a
            // handler can stop the loop by setting cancel.
            grid_->FireScanRecords(scanAll, scsApplied, ++count, cancel);
            if (cancel) break;
            if (select) set_.Add(bookmark);
            else set_.Remove(bookmark);
        }
        grid_->MarkSelectChanged(0);
    } catch (...) {
        cancel = true;
        putBack();
        // After the set is put back, the exception continues to the caller with cancel set to
        // true.
        throw;
    }
    if (cancel) {
        putBack();
        return false;
    }
    // Only removal can undo an all-selected state; adding keeps the flag as it was.
    if (!select) allSelected_ = false;
    return true;
}

bool TgrDBSelection::AddBookmarkList(const TgrSelectedList& list, bool clearFirst, bool scanAll, bool& cancel) {
    return ApplyBookmarkList(list, true, clearFirst, scanAll, cancel);
}

bool TgrDBSelection::RemoveBookmarkList(const TgrSelectedList& list, bool scanAll, bool& cancel) {
    return ApplyBookmarkList(list, false, false, scanAll, cancel);
}

// ------------------------------------------------------------ dispatch

bool TgrDBSelection::AddRange(const TgrBkmPos& start, const TgrBkmPos& end) {
    // Range mode merges the span into the ranges; set mode accepts only a span of one record.
    return rangeMode_ ? AddRangeMerged({start, end}) : AddSingleBookmark({start, end});
}

bool TgrDBSelection::RemoveRange(const TgrBkmPos& start, const TgrBkmPos& end) {
    return rangeMode_ ? RemoveRangeCut({start, end}) : RemoveSingleBookmark({start, end});
}

void TgrDBSelection::ToggleRange(const TgrBkmPos& start, const TgrBkmPos& end, int mergeMode) {
    if (rangeMode_) ToggleRangeMerged({start, end}, mergeMode);
    else ToggleSingleBookmark({start, end});
}

bool TgrDBSelection::SetRangeSelected(const TgrBkmPos& start, const TgrBkmPos& end, bool select) {
    bool changed = select ? AddRange(start, end) : RemoveRange(start, end);
    // The grid is told of a change only when the add or remove reports one.
    if (changed) grid_->MarkSelectChanged(0);
    return changed;
}

namespace {

// A descending pair of ordered bookmarks names no run.
bool InOrder(TgrCustomDBGrid* grid, const std::string& a, const std::string& b) {
    // Bookmarks of a non-ordered type pass whatever their order; otherwise a pair whose first
    // compares after its second is rejected.
    return grid->BookmarkType() == bmtNonOrdered || grid->CompareBookmarks(a, b) != 1;
}

}  // namespace

void TgrDBSelection::SetBookmarksSelected(const std::string& bookmark1, const std::string& bookmark2, bool select) {
    // A descending pair is ignored without notice, and the selection stays as it is.
    if (InOrder(grid_, bookmark1, bookmark2))
        SetRangeSelected(MakeAtPosition(bookmark1), MakeAtPosition(bookmark2), select);
}

void TgrDBSelection::SetBookmarkSelected(const std::string& bookmark, bool select) {
    // Building and resolving positions may move the dataset; the keeper puts it back when the call
    // returns.
    TgrDatasetKeeper keep(grid_);
    SetBookmarksSelected(bookmark, bookmark, select);
}

void TgrDBSelection::ToggleBookmarks(const std::string& bookmark1, const std::string& bookmark2) {
    if (InOrder(grid_, bookmark1, bookmark2)) ToggleRange(MakeAtPosition(bookmark1), MakeAtPosition(bookmark2), 2);
}

// ------------------------------------------------------------ queries

bool TgrDBSelection::IsSelected(const std::string& bookmark) {
    if (!HasSelection()) return false;
    TgrDatasetKeeper keep(grid_);
    // Set mode needs no positions, only membership of the bookmark set.
    if (!rangeMode_) return set_.Contains(bookmark);
    TgrBkmPos pos = MakeAtPosition(bookmark);
    Integer index = 0;
    bool found = false;
    FindRange(1, Count(), pos, index, found);
    if (found) return true;
    // When the search finds no range, the neighbouring range is tested again with the grid's own
    // comparison, ends included.
    return index >= 1 && index <= Count() && grid_->ComparePositions(pos, R(index).Start) != -1 &&
           grid_->ComparePositions(pos, R(index).End) != 1;
}

Variant TgrDBSelection::BookmarkOfEnd(const TgrBkmPos& pos) {
    std::string bookmark;
    // The before-first and after-last markers map to the first and last records; any other
    // position is resolved to its record. An empty Variant means no record was found.
    bool found = pos.Kind == bpBeforeFirst  ? Window().GetFirstBookmark(bookmark)
                 : pos.Kind == bpAfterLast ? Window().GetLastBookmark(bookmark)
                                           : Window().ResolvePosition(pos, bookmark);
    return found ? Variant(bookmark) : Variant();
}

Variant TgrDBSelection::FirstSelected() {
    if (!rangeMode_) return set_.First();
    if (count_ == 0) return Variant();
    TgrDatasetKeeper keep(grid_);
    return BookmarkOfEnd(R(1).Start);
}

Variant TgrDBSelection::LastSelected() {
    if (!rangeMode_) return set_.Last();
    if (count_ == 0) return Variant();
    TgrDatasetKeeper keep(grid_);
    return BookmarkOfEnd(R(Count()).End);
}

TgrBkmPos TgrDBSelection::FirstSelectedPos() {
    if (!grid_->DataBound() || !grid_->DataActive() || !HasSelection()) return MakeAtPosition(std::string());
    // Range mode returns the stored start position as it is, without resolving it to a record.
    if (rangeMode_) return R(1).Start;
    Variant first = FirstSelected();
    return MakeAtPosition(first.IsString() ? first.AsString() : std::string());
}

TgrBkmPos TgrDBSelection::LastSelectedPos() {
    if (!grid_->DataBound() || !grid_->DataActive() || !HasSelection()) return MakeAtPosition(std::string());
    if (rangeMode_) return R(Count()).End;
    Variant last = LastSelected();
    return MakeAtPosition(last.IsString() ? last.AsString() : std::string());
}

Variant TgrDBSelection::PrevSelected(const Variant& dataRow) {
    // Set mode walks the bookmark set's cursor; range mode searches the ranges each time.
    if (!rangeMode_) return set_.Previous(dataRow);
    return PrevSelectedInRanges(dataRow);
}

Variant TgrDBSelection::PrevSelectedInRanges(const Variant& dataRow) {
    if (!dataRow.IsString() || count_ == 0) return Variant();
    TgrDatasetKeeper keep(grid_);
    TgrBkmPos pos = MakeAtPosition(dataRow.AsString());
    TgrBkmPos prev = MakeBeforeFirstPosition();
    Integer index = 0;
    bool found = false;
    FindRange(1, Count(), pos, index, found);
    if (found) {
        // The record before is in the same range, unless this one starts it.
        if (grid_->ComparePositions(pos, R(index).Start) == 1) prev = Window().PositionBefore(pos);
        else if (index > 1) prev = R(index - 1).End;
    } else if (index >= 1 && index <= Count()) {
        if (grid_->ComparePositions(pos, R(index).End) == 1) prev = R(index).End;
        else if (index > 1) prev = R(index - 1).End;
    }
    // A before-first result means no selected record lies before dataRow.
    if (prev.Kind == bpBeforeFirst) return Variant();
    return BookmarkOfEnd(prev);
}

bool TgrDBSelection::IsAllSelected() {
    // In set mode, or while record ids are held, the stored flag is the answer.
    if (!rangeMode_ || !ids_.Empty()) return allSelected_;
    if (Count() != 1) return false;
    TgrDatasetKeeper keep(grid_);
    TgrGridData& w = Window();
    // Range mode counts as all selected only with a single range whose outer neighbours do not lie
    // inside the window's first and last positions.
    return !w.PositionLess(w.GetFirstPosition(), w.PositionBefore(R(1).Start)) &&
           !w.PositionGreater(w.GetLastPosition(), w.PositionAfter(R(1).End));
}

// ------------------------------------------------------------ records that went

namespace {

bool NamesRecord(const TgrBkmPos& pos, const std::string& bookmark) {
    // Only prior, at and next positions carry a record's bookmark; the markers name no record.
    return (pos.Kind == bpPrior || pos.Kind == bpAt || pos.Kind == bpNext) && pos.Bookmark == bookmark;
}

}  // namespace

// Tests whether any range has an end tied to this bookmark.
bool TgrDBSelection::EndsOnRecord(const std::string& bookmark) const {
    for (Integer k = 1; k <= count_; ++k) {
        const TgrSelectedRange& r = Range(k);
        if (NamesRecord(r.Start, bookmark) || NamesRecord(r.End, bookmark)) return true;
    }
    return false;
}

namespace {

// Whether an end on the record moves onto the record before it (else the
// one after it) when the record goes.
bool MovesTowardsPrior(const TgrBkmPos& pos, bool start) {
    // A prior end moves to the record before it and a next end to the record after it. An at end
    // moves inwards: a start to the next record, an end to the prior one.
    return pos.Kind == bpPrior || (pos.Kind == bpAt && !start);
}

}  // namespace

// Tells the caller which neighbours of the bookmark RecordDeleted will need, so they can be looked
// up while the record still exists.
void TgrDBSelection::NeighboursNeeded(const std::string& bookmark, bool& prior, bool& next) const {
    prior = next = false;
    for (Integer k = 1; k <= count_; ++k) {
        const TgrSelectedRange& r = Range(k);
        bool start = NamesRecord(r.Start, bookmark), end = NamesRecord(r.End, bookmark);
        // A range of just this record needs neither neighbour: it is dropped either way, since
        // with none both moves fail, and with both the start lands after the end.
        if (start && end && r.Start.Kind == bpAt && r.End.Kind == bpAt) continue;
        if (start) (MovesTowardsPrior(r.Start, true) ? prior : next) = true;
        if (end) (MovesTowardsPrior(r.End, false) ? prior : next) = true;
    }
}

void TgrDBSelection::RecordDeleted(const std::string& bookmark, const std::optional<std::string>& prior,
                                   const std::optional<std::string>& next) {
    // An empty bookmark, or an empty selection, returns before the guard, so Changed does not
    // fire.
    if (bookmark.empty() || !HasSelection()) return;
    TChangedOnExit changed{*this};
    if (set_.Contains(bookmark)) set_.Remove(bookmark);
    // A dead bookmark sorts anywhere the dataset likes (after every live
    // one, say), so an end left on it would stretch or empty its range.
    // Each end moves onto the record it stood for: the record itself was
    // the range's edge, so its neighbour inward is the new edge; the
    // record before (after) it is the neighbour on that side. An end
    // whose neighbour is not known loses its range: it would reach no one
    // knows how far.
    auto move = [&](TgrBkmPos& pos, bool start) {
        if (!NamesRecord(pos, bookmark)) return true;
        bool towardsPrior = MovesTowardsPrior(pos, start);
        const std::optional<std::string>& target = towardsPrior ? prior : next;
        if (!target) return false;
        // An empty target string turns the end into the before-first or after-last marker; a
        // missing target (nullopt) makes move return false.
        if (!target->empty()) pos = MakeAtPosition(*target);
        else pos = towardsPrior ? MakeBeforeFirstPosition() : MakeAfterLastPosition();
        return true;
    };
    std::vector<std::pair<Integer, bool>> touched;
    for (Integer k = 1; k <= count_; ++k) {
        TgrSelectedRange& r = R(k);
        if (!NamesRecord(r.Start, bookmark) && !NamesRecord(r.End, bookmark)) continue;
        bool kept = move(r.Start, true);
        // Both ends are always moved, even when the start has already failed, so no end is left
        // naming the gone record.
        kept = move(r.End, false) && kept;
        touched.emplace_back(k, !kept);
    }
    // The grid is told of a change only if some range had an end on the record.
    if (!touched.empty()) grid_->MarkSelectChanged(0);
    DropEmptyRanges(touched);
}

void TgrDBSelection::DropEmptyRanges(const std::vector<std::pair<Integer, bool>>& touched) {
    // From the last so the indexes before stay where they are.
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        auto [k, lost] = *it;
        // A touched range goes when it lost an end, or when its moved start now lies after its
        // end.
        if (!lost && grid_->ComparePositions(R(k).Start, R(k).End) != 1) continue;
        MoveRanges(k + 1, k, count_ - k);
        FinalizeRanges(count_, count_, true);
        --count_;
    }
}

// valid tells whether a bookmark still names a record. Set entries and ranges with an end on a
// gone record are removed.
bool TgrDBSelection::DropGoneRecords(const std::function<bool(const std::string&)>& valid) {
    if (!HasSelection()) return false;
    auto gone = [&](const TgrBkmPos& pos) {
        return (pos.Kind == bpPrior || pos.Kind == bpAt || pos.Kind == bpNext) && !valid(pos.Bookmark);
    };
    std::vector<std::string> deadSet;
    for (const std::string& bookmark : set_.Texts())
        if (!valid(bookmark)) deadSet.push_back(bookmark);
    Integer kept = 0;
    for (Integer k = 1; k <= count_; ++k)
        if (!gone(R(k).Start) && !gone(R(k).End)) ++kept;
    // A counting pass first, so that a selection with nothing gone returns false without firing
    // Changed or marking the grid.
    if (deadSet.empty() && kept == count_) return false;
    TChangedOnExit changed{*this};
    grid_->MarkSelectChanged(0);
    for (const std::string& bookmark : deadSet) set_.Remove(bookmark);
    Integer to = 1;
    // Surviving ranges are compacted to the front in their order; to ends one past the last one
    // kept.
    for (Integer k = 1; k <= count_; ++k) {
        if (gone(R(k).Start) || gone(R(k).End)) continue;
        if (to != k) R(to) = R(k);
        ++to;
    }
    // Slots from to up to the old count are blanked, and the count becomes the number of ranges
    // kept.
    FinalizeRanges(to, count_, true);
    count_ = to - 1;
    return true;
}
