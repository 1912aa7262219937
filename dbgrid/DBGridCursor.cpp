// The engine-cursor record window: its slots, how it reads and moves its
// cursor, how it numbers its rows and learns the record count, and the row
// and bookmark queries.
#include "dbgrid/DBGridCursor.h"

#include <algorithm>
#include <cstdlib>

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridLdbCursor.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/core/Format.h"

// Keeps a window of row slots filled from a clone of the grid dataset's engine cursor, so the grid
// reads and scrolls records through that clone. Each slot holds one record's values, bookmark,
// number and record id. top_ and bottom_ are the record numbers of the first and last rows, and
// cursorNo_ is the number of the clone's position; PositionCursorAt, MoveBy and FillSlots keep it
// in step as the clone moves. CountStep and UpdateCounts turn each step into a counter anchored at
// the start or the end, and knownCount_ and the exact or estimated record count follow from it;
// ShiftNumbers and NormalizePositions keep the numbering inside that count. First, Last, ScrollBy,
// Resync and SetWindowSize return early until Open succeeds, and Close or SetBufferCount resets
// all numbering.
TgrScrollDataset::TgrScrollDataset(TgrCustomDBGrid* grid) : TgrGridData(grid) {
    // Reset clears the copies of the filter and master link, and ResetCounters then puts the
    // numbering back to an empty window before the first record.
    TgrScrollDataset::Reset();
    ResetCounters();
}

TgrScrollDataset::~TgrScrollDataset() {
    // Closing the clone reports no error here.
    active_ = false;
    cursor_.reset();
}

// ------------------------------------------------------------ opening

void TgrScrollDataset::ActiveChanged(bool active) {
    // Opening and closing happen only when the flag differs from the current state, so a repeated
    // notification does not reopen the clone.
    if (active && !active_) Open();
    else if (!active && active_) Close();
    // The dataset's own buffer holds only its current record.
    if (grid_->DataLink()->Active()) grid_->DataLink()->SetBufferCount(1);
    // Layouts are rebuilt after both opening and closing, so they match the window's new state.
    BuildFieldLayouts();
}

void TgrScrollDataset::Reset() {
    // The base reset runs first, then the filter and master-link copies that Open takes from the
    // dataset are cleared.
    TgrGridData::Reset();
    filter_.clear();
    filtered_ = false;
    filterOptions_ = 0;
    masterSource_ = nullptr;
    masterFields_.clear();
    masterValues_ = Variant();
    // skNone keeps IsSequenced false and leaves RecNo at -1 until Open reads the clone's kind.
    sequenceKind_ = skNone;
    updateRecordTypes_ = 0;
}

bool TgrScrollDataset::Open() {
    // Returns false without changes when there is no dataset, it is inactive, or it offers no
    // engine cursor. The filter, index and master settings are copied before cloning, so they
    // describe the state the clone was taken in.
    if (active_) return true;
    TDataSet* ds = grid_->DataSet();
    if (!ds || !ds->Active() || !OffersEngineCursor(ds)) return false;
    dataSet_ = ds;
    RememberIndex();
    filter_ = ds->Filter();
    filtered_ = ds->Filtered();
    filterOptions_ = ds->FilterOptions();
    masterSource_ = GetMasterSource();
    masterFields_ = GetMasterFields();
    masterValues_ = GetMasterValues();
    try {
        // A throwing clone clears dataSet_ and hands the message to RaiseGridErrorText; a null
        // clone with no exception returns false below.
        cursor_ = CloneEngineCursor(ds);
    } catch (const Exception& e) {
        dataSet_ = nullptr;
        grid_->RaiseGridErrorText(e.Message);
    }
    if (!cursor_) {
        dataSet_ = nullptr;
        return false;
    }
    // Refresh(false) pushes the update record types to the new clone without reading any rows.
    Refresh(false);
    // The sequence kind is read before any slot is filled, because ReadSlot uses it to number each
    // record.
    sequenceKind_ = cursor_->SequenceKind();
    // The window size follows the grid's visible record count, clamped at zero; SetBufferCount
    // resets all counters, and active_ is set only after that.
    SetBufferCount(std::max<Integer>(grid_->GetVisibleRecordCount(), 0));
    active_ = true;
    return true;
}

void TgrScrollDataset::Close() {
    // Does nothing when already closed. The clone and slots are dropped before Reset clears the
    // filter copies, so a later Open takes fresh ones.
    if (!active_) return;
    active_ = false;
    dataSet_ = nullptr;
    cursor_.reset();
    FreeBuffers();
    Reset();
}

void TgrScrollDataset::Reopen() {
    // Close then Open takes a new clone with the dataset's current filter, index and master
    // settings.
    Close();
    Open();
}

bool TgrScrollDataset::CheckStatus(int status) {
    // Returns true only for kEngineOk. Otherwise the message comes from the clone when there is
    // one, or the status formatted as four hex digits, and it goes to RaiseGridErrorText.
    if (status == kEngineOk) return true;
    std::string message = cursor_ ? cursor_->StatusMessage(status) : Format("Engine error $%.4x", {status});
    grid_->RaiseGridErrorText(message);
}

// ------------------------------------------------------------ slots

void TgrScrollDataset::ResetCounters() {
    // top_ 1 and bottom_ 0 form an empty range just before the first record; activeRow_ -1 means
    // no active row.
    lookupCount_ = 0;
    top_ = 1;
    bottom_ = 0;
    cursorNo_ = 0;
    zone_ = zStart;
    counter_ = 0;
    fromEnd_ = false;
    activeRow_ = -1;
    bof_ = eof_ = false;
    endReached_ = false;
    uncertain_ = false;
    inserting_ = atPlaceholder_ = false;
    activeBookmark_.clear();
    ResetRecordCount();
}

void TgrScrollDataset::SetBufferCount(Integer count) {
    // Counters are reset first. top_ 0 and bottom_ -1 then mark no rows, and every slot is
    // replaced with an empty one; for example, count 20 gives 20 empty slots and a row property
    // cache of 20.
    ResetCounters();
    size_ = count;
    LayoutLookupFields();
    // No rows yet.
    top_ = 0;
    bottom_ = -1;
    slots_.assign(std::size_t(count), Slot{});
    scratchSlot_ = Slot{};
    singleStack_.clear();
    SetRowPropertyCacheSize(count);
}

void TgrScrollDataset::FreeBuffers() {
    // Slots, the single-slot stack and the row cache are emptied before the counters reset,
    // leaving no rows.
    slots_.clear();
    singleStack_.clear();
    scratchSlot_ = Slot{};
    SetRowPropertyCacheSize(0);
    ResetCounters();
}

void TgrScrollDataset::ResizeSlots(Integer count) {
    // Negative counts become zero. Existing slots keep their place at the front, new slots start
    // empty, and size_ follows the vector's real size.
    slots_.resize(std::size_t(std::max<Integer>(count, 0)));
    size_ = Integer(slots_.size());
    SetRowPropertyCacheSize(size_);
}

void TgrScrollDataset::ForceReread() {
    if (cursor_) cursor_->ForceReread();
}

TgrScrollDataset::Slot* TgrScrollDataset::SlotOfRow(Integer row) {
    // Rows are 1-based, so row 1 is slots_[0]. The check is against the slot count, not the row
    // count; callers that need a filled row also compare with GetRowCount.
    return row >= 1 && row <= Integer(slots_.size()) ? &slots_[std::size_t(row - 1)] : nullptr;
}

void TgrScrollDataset::MoveSlots(Integer from, Integer to, Integer count) {
    // Moves count slots starting at row from to start at row to. The row property cache is cleared
    // because its entries belong to row positions.
    if (count <= 0 || from == to) return;
    ClearRowPropertyCache();
    // The count is clipped so neither range runs past the last slot. For example, with 10 slots,
    // from 4, to 1 and count 10, it becomes min(10, 7, 10) = 7, so rows 4..10 go to 1..7.
    count = std::min({count, Integer(slots_.size()) - from + 1, Integer(slots_.size()) - to + 1});
    if (count <= 0) return;
    auto first = slots_.begin() + (from - 1), last = first + count, dest = slots_.begin() + (to - 1);
    // Moving up copies forward and moving down copies backward, so overlapping ranges are not
    // overwritten before they are read.
    if (to < from) std::move(first, last, dest);
    else std::move_backward(first, last, dest + count);
}

void TgrScrollDataset::MakePlaceholder(Integer row) {
    // The slot is emptied and marked as a placeholder; GetRowBookmark then gives an empty bookmark
    // and GetRowRecordId gives NullDataRow for it.
    Slot* s = SlotOfRow(row);
    if (!s) return;
    ClearRowPropertyCache();
    *s = Slot{};
    s->Kind = kPlaceholderSlot;
    s->RecordId = NullDataRow();
}

void TgrScrollDataset::ResizeWindowBy(Integer delta) {
    // Growth that still leaves rows plus delta below size_ changes nothing.
    if (!active_) return;
    Integer rows = GetRowCount();
    if (delta > 0 && rows + delta < size_) return;
    // For example, size 10 with 10 rows and delta -3 gives c = 3: rows 4..10 move to 1..7, top_
    // rises by 3, and the slots shrink to 7.
    if (delta < 0 && size_ + delta < rows) {
        // The rows that no longer fit leave at the top.
        Integer c = rows - (size_ + delta);
        MoveSlots(c + 1, 1, rows - c);
        top_ += c;
    }
    ResizeSlots(size_ + delta);
}

bool TgrScrollDataset::SetWindowSize(Integer count) {
    // Returns false when the window is inactive or the size is unchanged. When shrinking below the
    // row count, bottom_ is trimmed to top_ + count - 1.
    count = std::max<Integer>(count, 0);
    if (!active_) return false;
    if (count == size_) return false;
    ResizeSlots(count);
    if (count < GetRowCount()) bottom_ = top_ + count - 1;
    Integer rows = GetRowCount();
    // When slots are left over, the clone is placed on the last row and the gap is read forward;
    // reaching the end re-anchors with Last, which reads backward from the end. An empty window is
    // filled by First.
    if (rows > 0 && rows < count) {
        // The missing rows are read after the last one.
        CheckStatus(PositionCursorAt(rows));
        Integer read = 0;
        int status = FillSlots(rows + 1, count, read, 1);
        if (status == kEngineAtEnd) Last();
        else CheckStatus(status);
    } else if (rows == 0) {
        First();
    }
    if (activeRow_ > GetRowCount()) SetActiveRow(-1);
    return true;
}

void TgrScrollDataset::BeginSingleSlot() {
    // The rows' states stay with the rows they were looked up for.
    ClearRowPropertyCache();
    // The whole slot vector and its numbers are pushed onto a stack, and the window becomes one
    // slot at row 1. Nested calls push further levels, and each EndSingleSlot pops one, so the
    // calls must pair.
    singleStack_.push_back({std::move(slots_), size_, top_, bottom_});
    slots_.assign(1, Slot{});
    size_ = 1;
    top_ = bottom_ = 1;
}

void TgrScrollDataset::EndSingleSlot() {
    // Without a matching BeginSingleSlot this does nothing. Otherwise the saved slots and numbers
    // come back and the single slot's cache entries are dropped.
    if (singleStack_.empty()) return;
    TSavedBlock& b = singleStack_.back();
    slots_ = std::move(b.Slots);
    size_ = b.Size;
    top_ = b.Top;
    bottom_ = b.Bottom;
    singleStack_.pop_back();
    ClearRowPropertyCache();
}

// ------------------------------------------------------------ reading

int TgrScrollDataset::ReadSlot(Integer row, int direction) {
    // Rows outside the slots give kEngineNoCurrent. Direction above zero reads Next, below zero
    // Prior, and zero the record the clone stands on.
    Slot* s = SlotOfRow(row);
    if (!s) return kEngineNoCurrent;
    ClearRowPropertyCache();
    s->Values.clear();
    int status = direction > 0 ? cursor_->Next(&s->Values)
                 : direction < 0 ? cursor_->Prior(&s->Values)
                                 : cursor_->Current(&s->Values);
    // On a failed read the slot keeps its cleared values and its earlier kind, bookmark and
    // number.
    if (status != kEngineOk) return status;
    // Sequenced clones number by sequence number and physical ones by physical record number; any
    // other kind, or a failed lookup, leaves -1.
    s->RecNo = -1;
    if (sequenceKind_ == skSequenced) {
        Integer n = -1;
        if (cursor_->GetSequenceNumber(n) == kEngineOk) s->RecNo = n;
    } else if (sequenceKind_ == skPhysical) {
        s->RecNo = cursor_->PhysicalRecordNumber();
    }
    s->Bookmark = cursor_->GetBookmark();
    s->Kind = kRecordSlot;
    s->RecordId = Variant();
    s->Lookups.clear();
    // The adapters read the row as the active one meanwhile.
    Integer savedRow = activeRow_;
    std::string savedBookmark = activeBookmark_;
    activeRow_ = row;
    activeBookmark_ = s->Bookmark;
    try {
        ResolveLookups();
        FetchRecordId(*SlotOfRow(row));
    } catch (...) {
        activeRow_ = savedRow;
        activeBookmark_ = savedBookmark;
        throw;
    }
    activeRow_ = savedRow;
    activeBookmark_ = savedBookmark;
    return status;
}

void TgrScrollDataset::FetchRecordId(Slot& slot) {
    // Grids that do not use record ids get an empty variant, and GetRowRecordId fetches the id
    // later if ids are switched on.
    slot.RecordId = grid_->UsesRecordIds() ? grid_->FetchRecordId(slot.Bookmark) : Variant();
}

int TgrScrollDataset::FillSlots(Integer from, Integer to, Integer& count, int direction) {
    // Reads rows from from toward to in steps of direction, and returns with count 0 when to lies
    // on the other side. For example, from 5 to 10 with direction 1 gives want = 6.
    count = 0;
    ClearRowPropertyCache();
    if ((to - from) * direction < 0) return kEngineOk;
    Integer want = std::abs(to - from) + 1;
    Integer row = from;
    int status = kEngineOk;
    while (count < want && status != kEngineAtEnd && status != kEngineAtStart) {
        bool previousAfter = CursorAfterInsertion(kEngineOk);
        // Going backward from a placeholder reads Current, because the clone stands on the record
        // just before the placeholder.
        status = ReadSlot(row, atPlaceholder_ && direction < 0 ? 0 : direction);
        // When MarkerStep reports true outside a placeholder, the step is treated as a successful
        // read.
        if (!atPlaceholder_ && MarkerStep(previousAfter, CursorAfterInsertion(status), direction, row))
            status = kEngineOk;
        Slot* s = SlotOfRow(row);
        atPlaceholder_ = s && s->Kind == kPlaceholderSlot;
        // cursorNo_ moves even on a failed step, so after running off the start it is 0, one
        // position before the first record.
        cursorNo_ += direction;
        CountStep(status, direction);
        if (status != kEngineOk) break;
        ++count;
        row += direction;
        // Each record read extends the numbered range: forward reads raise bottom_, backward reads
        // lower top_.
        if (direction > 0) ++bottom_;
        else --top_;
    }
    // An end hit against the reading direction is reported as the end in that direction, so
    // callers check only one end status each.
    if (status == kEngineAtEnd && direction < 0) status = kEngineAtStart;
    else if (status == kEngineAtStart && direction > 0) status = kEngineAtEnd;
    UpdateCounts(status);
    return status;
}

// ------------------------------------------------------------ numbering

void TgrScrollDataset::SetToBegin(bool keepRows) {
    // cursorNo_ 0 and a start anchor put the clone before the first record. With keepRows the
    // range is empty (1..0) and the following forward fill grows it; without it, the rows already
    // held are numbered 1..rows.
    cursor_->SetToBegin();
    atPlaceholder_ = uncertain_ = false;
    cursorNo_ = 0;
    zone_ = zStart;
    Integer rows = GetRowCount();
    top_ = 1;
    bottom_ = keepRows ? 0 : rows;
    fromEnd_ = false;
    counter_ = 0;
    bof_ = true;
    eof_ = false;
}

void TgrScrollDataset::SetToEnd(bool keepRows) {
    // For example, with an estimate of 500 and 20 rows, keepRows false gives top_ 481 and bottom_
    // 500. keepRows true gives the empty range 501..500, which Last's backward fill lowers top_
    // into.
    cursor_->SetToEnd();
    atPlaceholder_ = uncertain_ = false;
    Integer estimate = GetRecordCount(), rows = GetRowCount();
    cursorNo_ = estimate + 1;
    zone_ = zEnd;
    bottom_ = estimate;
    top_ = bottom_ - (keepRows ? 0 : rows) + 1;
    fromEnd_ = true;
    counter_ = 0;
    eof_ = true;
    endReached_ = true;
    bof_ = false;
}

void TgrScrollDataset::CountStep(int status, Integer delta) {
    // The next zone follows from the status: AtStart gives the start, AtEnd the end, and anything
    // else a record.
    TZone next = status == kEngineAtStart ? zStart : status == kEngineAtEnd ? zEnd : zRecord;
    // The counter stays the cursor's offset from the end it is anchored at.
    bool counted;
    // Steps into or out of the start count only with a start anchor, and steps into or out of the
    // end only with an end anchor; steps between records always count. From the start with a start
    // anchor, one Next adds 1, and running past the end adds nothing, so counter_ stays the number
    // of records passed.
    if (next == zStart) counted = !fromEnd_;
    else if (next == zEnd) counted = fromEnd_;
    else if (zone_ == zStart) counted = !fromEnd_;
    else if (zone_ == zEnd) counted = fromEnd_;
    else counted = true;
    if (counted) counter_ += delta;
    zone_ = next;
}

void TgrScrollDataset::UpdateCounts(int status) {
    // Nothing is folded while countLock_ is above zero.
    if (countLock_ > 0) return;
    Integer before = GetRecordCount();
    Integer d = counter_;
    // With a start anchor, d records from the start are known. A negative d is added to
    // knownCount_ and the counter restarts at 0. Reaching the end makes the count exact unless the
    // numbers are uncertain; for example, First reading 20 records then hitting the end gives
    // knownCount_ 20 and recordCount_ 20.
    if (!fromEnd_) {
        if (d < 0) {
            knownCount_ += -d;
            counter_ = 0;
        } else if (d > knownCount_ || status == kEngineAtEnd) {
            knownCount_ = d;
        }
        // An exact count lower than knownCount_ is raised to it.
        if ((status == kEngineAtEnd && !uncertain_) || (recordCount_ >= 0 && recordCount_ < knownCount_))
            recordCount_ = knownCount_;
    } else {
        // With an end anchor, the counter is zero or less and -d records from the end are known.
        // For example, Last reading 20 records then reaching the start gives counter -20, so
        // knownCount_ becomes 20.
        if (d <= 0) {
            if (-d > knownCount_ || status == kEngineAtStart) knownCount_ = -d;
        } else {
            knownCount_ += d;
            counter_ = 0;
        }
        if ((status == kEngineAtStart && !uncertain_) || (recordCount_ >= 0 && recordCount_ < knownCount_))
            recordCount_ = knownCount_;
        // Rows anchored at the end move with the estimate.
        Integer after = GetRecordCount();
        // If the estimate changed, the whole window shifts by the same amount, so rows keep their
        // distance from the end.
        if (after != before) ShiftNumbers(after - before);
    }
    NormalizePositions();
}

void TgrScrollDataset::ShiftNumbers(Integer delta) {
    // All three numbers move together, so the row count and the cursor's offset within the window
    // do not change.
    top_ += delta;
    bottom_ += delta;
    cursorNo_ += delta;
}

void TgrScrollDataset::NormalizePositions() {
    // With uncertain numbers, the window is kept a tenth of the estimate away from each end. For
    // example, with an estimate of 1000 and top_ 40, everything shifts by 60 so that top_ is 100.
    Integer e = GetRecordCount();
    // Guessed numbers keep away from both ends.
    if (uncertain_) {
        if (top_ < e / 10) ShiftNumbers(e / 10 - top_);
        else if (bottom_ > e - e / 10) ShiftNumbers(e - e / 10 - bottom_);
    }
    // Then top_ is raised to at least 1, and bottom_ is pulled down to at most the count; the
    // bottom clamp runs last.
    if (top_ < 1) ShiftNumbers(1 - top_);
    if (bottom_ > e) ShiftNumbers(e - bottom_);
}

bool TgrScrollDataset::CursorAfterInsertion(int status) {
    // This is false outside insertion. Otherwise AtEnd counts as after and AtStart as before; with
    // no current bookmark only the end zone counts as after, with no insertion bookmark the answer
    // is true, and otherwise the bookmarks are compared.
    if (!inserting_) return false;
    if (status == kEngineAtEnd) return true;
    if (status == kEngineAtStart) return false;
    if (zone_ == zEnd && status != kEngineOk) return true;
    std::string at = cursor_->GetBookmark();
    if (at.empty()) return zone_ == zEnd;
    if (insertionBookmark_.empty()) return true;
    return CompareBookmarks(at, insertionBookmark_) > 0;
}

void TgrScrollDataset::RecordAdded() {
    // An unknown recordCount_ of -1 stays unknown.
    ++knownCount_;
    if (recordCount_ >= 0) ++recordCount_;
    // When the clone stands after the new record, its number and a start-anchored counter each
    // grow by one. With an end anchor and the clone before it, the distance to the end grows, so
    // the counter drops by one.
    if (CursorAfterInsertion(kEngineOk)) {
        ++cursorNo_;
        if (!fromEnd_) ++counter_;
    } else if (fromEnd_) {
        --counter_;
    }
}

void TgrScrollDataset::RecordRemoved() {
    // Neither count drops below zero, and an unknown recordCount_ of -1 stays unknown.
    if (knownCount_ > 0) --knownCount_;
    if (recordCount_ > 0) --recordCount_;
    if (atPlaceholder_) {
        // The cursor stands on the record before the placeholder; its
        // number steps back onto it.
        --cursorNo_;
        atPlaceholder_ = false;
        return;
    }
    bool saved = inserting_;
    // inserting_ is forced on for one call so that CursorAfterInsertion compares the clone with
    // insertionBookmark_, and it is then put back.
    inserting_ = true;
    bool after = CursorAfterInsertion(kEngineOk);
    inserting_ = saved;
    if (after) {
        --cursorNo_;
        if (!fromEnd_) --counter_;
    } else if (fromEnd_) {
        ++counter_;
    }
}

Integer TgrScrollDataset::GetRecordCount() {
    // An exact count of zero or more is returned as it stands. Otherwise the estimate is
    // knownCount_ plus the larger of a tenth of it and the window size; for example, known 200
    // with size 30 gives 230, and known 1000 gives 1100.
    if (recordCount_ >= 0) return recordCount_;
    return knownCount_ + std::max(knownCount_ / 10, size_);
}

Integer TgrScrollDataset::GetTotalRecordCount(bool refresh) {
    // Returns 0 when inactive. The clone's own count is used first, and the dataset's count,
    // clamped at zero, only when the clone reports a negative one; knownCount_ is then clipped to
    // it.
    if (!active_ || !dataSet_) return 0;
    if (refresh || recordCount_ < 0) {
        // The window shows the records of its cursor: a filtered dataset may
        // count the records its filter leaves out as well.
        Integer shown = cursor_ ? cursor_->RecordCount() : -1;
        recordCount_ = shown >= 0 ? shown : std::max(dataSet_->RecordCount(), 0);
        knownCount_ = std::min(knownCount_, recordCount_);
        // Rows numbered from an estimate at the end are renumbered.
        if (eof_ && bottom_ != recordCount_) ShiftNumbers(recordCount_ - bottom_);
        NormalizePositions();
    }
    return recordCount_;
}

// ------------------------------------------------------------ cursor moves

int TgrScrollDataset::PositionCursorAt(Integer row) {
    // The row's bookmark is used, or insertionBookmark_ for a placeholder; with no bookmark the
    // clone goes to the start. cursorNo_ becomes top_ + row - 1; for example, top_ 101 and row 5
    // give 105.
    Slot* s = SlotOfRow(row);
    bool placeholder = s && row <= GetRowCount() && s->Kind == kPlaceholderSlot;
    std::string bookmark = placeholder ? insertionBookmark_ : GetRowBookmark(row);
    int status = kEngineOk;
    if (!bookmark.empty()) status = cursor_->GotoBookmark(bookmark);
    else cursor_->SetToBegin();
    Integer target = top_ + row - 1, delta = target - cursorNo_;
    cursorNo_ = target;
    atPlaceholder_ = placeholder;
    if (delta != 0) {
        // Every number passed is one counted step; after the first the
        // cursor is on a record.
        Integer sign = delta > 0 ? 1 : -1;
        CountStep(kEngineOk, sign);
        CountStep(kEngineOk, delta - sign);
    } else if (zone_ != zRecord && !bookmark.empty()) {
        zone_ = zRecord;
    }
    return status;
}

int TgrScrollDataset::MoveBy(Integer distance, Integer& moved) {
    // A distance of 0 returns kEngineOk. Jumps longer than the window try sequence numbers first
    // and step record by record only when MoveBySeqNo declines.
    moved = 0;
    if (distance == 0) return kEngineOk;
    int direction = distance > 0 ? 1 : -1;
    bool wasAtPlaceholder = atPlaceholder_;
    bool previousAfter = !wasAtPlaceholder && CursorAfterInsertion(kEngineOk);
    int status = kEngineOk;
    if (!(std::abs(distance) > size_ && MoveBySeqNo(distance, moved, status))) {
        for (Integer i = 0; i < std::abs(distance); ++i) {
            // Going backward from a placeholder, the first step reads Current, because the clone
            // already stands on the record before it. moved counts only successful steps, while
            // cursorNo_ also advances on the failing one.
            status = direction > 0 ? cursor_->Next(nullptr)
                     : atPlaceholder_ ? cursor_->Current(nullptr)
                                      : cursor_->Prior(nullptr);
            cursorNo_ += direction;
            atPlaceholder_ = false;
            CountStep(status, direction);
            if (status != kEngineOk) break;
            moved += direction;
        }
    }
    int before = status;
    // When MarkerAdjust reports true during insertion for a move that ended at the end, one more
    // position is counted as moved.
    if (inserting_ &&
        MarkerAdjust(status, previousAfter, wasAtPlaceholder, direction, CursorAfterInsertion(status)) &&
        before == kEngineAtEnd)
        moved += direction;
    UpdateCounts(status);
    return status;
}

bool TgrScrollDataset::MoveBySeqNo(Integer distance, Integer& moved, int& status) {
    // Declines unless the clone is sequenced and unfiltered. On a gap left by a removed record,
    // the clone steps onto a neighbour, and adjust corrects the target; for example, landing back
    // on 7 with distance -3 gives 7 - 3 + 1 = 5.
    if (!IsSequenced()) return false;
    Integer s = -1;
    int st = cursor_->GetSequenceNumber(s);
    if (st != kEngineOk) s = -1;
    Integer adjust = 0;
    if (st == kEngineNoCurrent) {
        // On a gap (a record gone): stand on a record first.
        if (cursor_->Prior(nullptr) != kEngineAtStart) {
            if (distance < 0) adjust = 1;
        } else if (cursor_->Next(nullptr) != kEngineAtEnd && distance > 0) {
            adjust = -1;
        }
        if (cursor_->GetSequenceNumber(s) != kEngineOk) s = -1;
    }
    std::string saved = cursor_->GetBookmark();
    int go = cursor_->GotoSequenceNumber(s + distance + adjust);
    // If the jump lands, moved is distance. At the start, moved is 1 - s. At the end, the clone
    // steps back to the last record to measure; for example, s 10 with last record 40 gives 30,
    // and the clone is then put back past the end.
    if (go == kEngineOk) {
        moved = distance;
    } else if (go == kEngineAtStart) {
        moved = 1 - s;
    } else if (go == kEngineAtEnd) {
        int back = cursor_->Prior(nullptr);
        if (back == kEngineAtStart) {
            moved = 0;
        } else if (back == kEngineOk) {
            Integer n = s;
            cursor_->GetSequenceNumber(n);
            moved = n - s;
        } else {
            go = kEngineSeqStepFailed;
        }
        if (go == kEngineAtEnd) cursor_->SetToEnd();
    }
    // Any other outcome returns the clone to where it was and returns false, so MoveBy steps one
    // record at a time instead.
    if (go != kEngineOk && go != kEngineAtStart && go != kEngineAtEnd) {
        if (!saved.empty()) cursor_->GotoBookmark(saved);
        moved = 0;
        return false;
    }
    int direction = distance > 0 ? 1 : -1;
    cursorNo_ += moved;
    // Counting follows PositionCursorAt's split. An end hit puts cursorNo_ one more step along,
    // past the last record reached.
    CountStep(kEngineOk, direction);
    CountStep(go, moved - direction);
    if (go != kEngineOk) cursorNo_ += direction;
    atPlaceholder_ = false;
    status = go;
    return true;
}

// ------------------------------------------------------------ navigation

void TgrScrollDataset::First() {
    // The window is read forward from the start. A short read means the whole dataset fits, so
    // knownCount_ becomes the row count and the counts are settled from it.
    if (!active_) return;
    SetToBegin(true);
    Integer count = 0;
    int status = FillSlots(1, size_, count, 1);
    if (status != kEngineAtStart && status != kEngineAtEnd) CheckStatus(status);
    if (GetRowCount() < size_) {
        knownCount_ = GetRowCount();
        UpdateCounts(status);
    }
    if (activeRow_ > GetRowCount()) SetActiveRow(-1);
}

void TgrScrollDataset::Last() {
    // The window is read backward from the last slot, then renumbered so that bottom_ equals the
    // record count.
    if (!active_) return;
    SetToEnd(true);
    Integer count = 0;
    int status = FillSlots(size_, 1, count, -1);
    ShiftNumbers(GetRecordCount() - bottom_);
    // With fewer records than slots, they sit in the last slots; for example, size 20 with 8
    // records puts them in 13..20, and they move to 1..8.
    if (status == kEngineAtStart) {
        // The records read stand in the last slots: they move up.
        MoveSlots(size_ - count + 1, 1, count);
    } else {
        CheckStatus(status);
    }
    if (GetRowCount() < size_) {
        knownCount_ = GetRowCount();
        UpdateCounts(status);
    }
    if (activeRow_ > GetRowCount()) SetActiveRow(-1);
}

bool TgrScrollDataset::CheckBof() {
    // A set flag or an empty window returns at once. Otherwise the clone goes to row 1 and tries
    // one step back; reaching the start keeps the rows numbered from 1. The clone is left where
    // that step ended.
    if (bof_ || GetRowCount() == 0) return bof_;
    PositionCursorAt(1);
    Integer moved = 0;
    if (MoveBy(-1, moved) == kEngineAtStart) {
        bof_ = true;
        SetToBegin(false);
    }
    return bof_;
}

bool TgrScrollDataset::CheckEof() {
    // A set flag or an empty window returns at once. Otherwise the clone goes to the last row and
    // tries one step forward; reaching the end renumbers the rows against the end.
    if (eof_ || GetRowCount() == 0) return eof_;
    PositionCursorAt(GetRowCount());
    Integer moved = 0;
    if (MoveBy(1, moved) == kEngineAtEnd) {
        eof_ = true;
        SetToEnd(false);
    }
    return eof_;
}

// True only when the window holds the last record and the active row is the last row.
bool TgrScrollDataset::IsAtEof() { return CheckEof() && activeRow_ == GetRowCount(); }

Integer TgrScrollDataset::ScrollBy(Integer distance) {
    // Returns the number of rows scrolled, negative when scrolling up, and 0 when inactive,
    // already at that end, or asked for 0.
    if (!active_) return 0;
    if (distance > 0 && !CheckEof()) return ScrollDown(distance);
    if (distance < 0 && !CheckBof()) return -ScrollUp(-distance);
    return 0;
}

Integer TgrScrollDataset::ScrollDown(Integer count) {
    // The clone goes to the last row. A count of at least the row count first skips count - rows
    // records; for example, with 20 rows and count 50, 30 are skipped and 20 are read.
    bof_ = eof_ = false;
    Integer rows = GetRowCount();
    if (rows == 0) return 0;
    Integer oldTop = top_;
    int status = PositionCursorAt(rows);
    CheckStatus(status);
    Integer moved = 0;
    if (count >= rows) status = MoveBy(count - rows, moved);
    if (status == kEngineOk) {
        // With count below the row count the clone is still on the old last row, so bottom_ is
        // unchanged. For example, top_ 1, bottom_ 20 and count 5 move rows 6..20 to 1..15 and read
        // 16..20, ending at 6..25.
        bottom_ = cursorNo_;
        top_ += count;
        // The rows that stay move up; the rest are read.
        if (count < rows) MoveSlots(count + 1, 1, rows - count);
        Integer read = 0;
        status = FillSlots(std::max<Integer>(rows - count, 0) + 1, rows, read, 1);
    }
    // Running into the end re-anchors with Last and reports how far the top row actually moved.
    if (status == kEngineAtEnd) {
        Last();
        return top_ - oldTop;
    }
    CheckStatus(status);
    return count;
}

Integer TgrScrollDataset::ScrollUp(Integer count) {
    bof_ = eof_ = false;
    Integer rows = GetRowCount();
    if (rows == 0) return 0;
    Integer oldTop = top_;
    // This mirrors ScrollDown from row 1, with rows - count being zero or negative. For example,
    // top_ 101, bottom_ 120 and count 5 move rows 1..15 to 6..20 and read rows 5..1 backward,
    // leaving top_ 96.
    int status = PositionCursorAt(1);
    CheckStatus(status);
    Integer moved = 0;
    if (count >= rows) status = MoveBy(rows - count, moved);
    if (status == kEngineOk) {
        top_ = cursorNo_;
        bottom_ -= count;
        if (count < rows) MoveSlots(1, count + 1, rows - count);
        Integer read = 0;
        status = FillSlots(std::min(count, rows), 1, read, -1);
    }
    if (status == kEngineAtStart) {
        First();
        return oldTop - top_;
    }
    CheckStatus(status);
    return count;
}

// number is the record number wanted for the top row; the window scrolls by the difference from
// top_.
Integer TgrScrollDataset::ScrollToPosition(Integer number) { return active_ ? ScrollBy(number - top_) : 0; }

Integer TgrScrollDataset::MoveByRows(Integer distance, Integer& scrolled) {
    // Requires an active row. Returns how far the active record moved, and scrolled gets the
    // window's share of it.
    scrolled = 0;
    if (!active_ || activeRow_ < 1 || distance == 0) return 0;
    Integer old = activeRow_, rows = GetRowCount();
    // For example, active row 3 with distance -5: two steps fit in the window, so the window
    // scrolls by -3, the active row becomes 1, and the result is -3 - 3 + 1 = -5 when the scroll
    // is complete.
    if (distance < 0) {
        Integer n = -distance;
        if (n < old) {
            SetActiveRow(old - n);
            return -n;
        }
        scrolled = ScrollBy(old - n - 1);
        SetActiveRow(1);
        return scrolled - old + 1;
    }
    // For example, active row 18 of 20 with distance 5: the window scrolls by 3, the active row
    // becomes 20, and the result is 20 + 3 - 18 = 5.
    if (old + distance <= rows) {
        SetActiveRow(old + distance);
        return distance;
    }
    scrolled = ScrollBy(distance + old - rows);
    SetActiveRow(GetRowCount());
    return GetRowCount() + scrolled - old;
}

void TgrScrollDataset::Resync(Integer row, bool reread) {
    // The window is rebuilt so that the record at row becomes row 1. It falls back to First when
    // that record is first or unreachable, and to Last when fewer than size_ records follow it.
    if (!active_) return;
    if (reread) ForceReread();
    if (GetRowCount() == 0) {
        First();
        return;
    }
    // A record gone from the cursor leaves it on the first records.
    if (PositionCursorAt(row) != kEngineOk) {
        First();
        return;
    }
    if (row > 1) eof_ = false;
    if (row == 1) bof_ = false;
    Integer moved = 0;
    // One step back tests whether the row's record is first. size_ steps forward test that a full
    // window follows it, and one more step puts the clone just past the window.
    if (MoveBy(-1, moved) == kEngineAtStart) {
        First();
        return;
    }
    if (MoveBy(size_, moved) == kEngineAtEnd) {
        Last();
        return;
    }
    MoveBy(1, moved);
    // The window is read backwards from there: row's record becomes row 1.
    top_ = cursorNo_;
    // The empty range ending at cursorNo_ - 1 is filled backward, and each read lowers top_.
    bottom_ = top_ - 1;
    Integer read = 0;
    int status = FillSlots(size_, 1, read, -1);
    if (status == kEngineAtStart) {
        First();
        return;
    }
    CheckStatus(status);
    if (activeRow_ > GetRowCount()) SetActiveRow(-1);
}

void TgrScrollDataset::Refresh(bool reread) {
    // Does nothing without a clone. The update record types go to the clone every time; reread
    // also rebuilds the window from row 1.
    if (!cursor_) return;
    updateRecordTypes_ = GetUpdateRecordTypes();
    cursor_->SetUpdateRecordTypes(updateRecordTypes_);
    if (reread) Resync(1, true);
}

bool TgrScrollDataset::ShowRecord(const std::string& bookmark) {
    // Returns true at once when the bookmark is already in the window. Otherwise the window is
    // repositioned with row 1 as the reference, and the earlier active row is restored if the
    // record still does not show.
    if (!active_ || bookmark.empty()) return false;
    if (GetRowCount() == 0) First();
    if (GetBookmarkRow(bookmark) >= 1) return true;
    bool moved = false;
    Integer saved = activeRow_;
    activeRow_ = 1;
    RepositionTo(bookmark, GetRowBookmark(1), moved, true, 1);
    if (GetBookmarkRow(bookmark) < 1) SetActiveRow(saved);
    return GetBookmarkRow(bookmark) >= 1;
}

// ------------------------------------------------------------ rows and bookmarks

void TgrScrollDataset::SetActiveRow(Integer row) {
    // Rows outside 1..GetRowCount, including -1, leave no active row and an empty bookmark; a
    // placeholder row becomes active with an empty bookmark.
    activeRow_ = -1;
    activeBookmark_.clear();
    if (row >= 1 && row <= GetRowCount()) {
        activeRow_ = row;
        activeBookmark_ = GetRowBookmark(row);
    }
}

// Filtered windows report no RecNo and never jump by sequence number.
bool TgrScrollDataset::IsSequenced() { return sequenceKind_ == skSequenced && !filtered_; }

Integer TgrScrollDataset::GetRecNo() {
    // Returns -1 when unsequenced or when the active row has no number.
    if (!IsSequenced()) return -1;
    Integer n = GetRowRecNo(activeRow_);
    return n >= 0 ? n : -1;
}

Integer TgrScrollDataset::GetRowRecNo(Integer row) {
    // Rows past the rows read and placeholders give -1.
    Slot* s = active_ && row <= GetRowCount() ? SlotOfRow(row) : nullptr;
    return s && s->Kind == kRecordSlot ? s->RecNo : -1;
}

// During insertion the current bookmark is empty, so the result depends on GetBookmarkRow's answer
// for an empty bookmark.
Integer TgrScrollDataset::GetCurrentRecordRow() { return GetBookmarkRow(GetCurrentBookmark()); }

std::string TgrScrollDataset::GetRowBookmark(Integer row) {
    // Rows past the rows read and placeholders give an empty bookmark.
    Slot* s = active_ && row <= GetRowCount() ? SlotOfRow(row) : nullptr;
    return s && s->Kind == kRecordSlot ? s->Bookmark : std::string();
}

Variant TgrScrollDataset::GetRowRecordId(Integer row) {
    Slot* s = active_ && row <= GetRowCount() ? SlotOfRow(row) : nullptr;
    if (!s) return Variant();
    if (s->Kind == kPlaceholderSlot) return NullDataRow();
    // Ids switched on after the record was read are asked now.
    if (s->RecordId.IsEmpty() && grid_->UsesRecordIds()) {
        Integer savedRow = activeRow_;
        std::string savedBookmark = activeBookmark_;
        activeRow_ = row;
        activeBookmark_ = s->Bookmark;
        try {
            FetchRecordId(*s);
        } catch (...) {
            activeRow_ = savedRow;
            activeBookmark_ = savedBookmark;
            throw;
        }
        activeRow_ = savedRow;
        activeBookmark_ = savedBookmark;
    }
    return s->RecordId;
}

bool TgrScrollDataset::GotoBookmark(const std::string& bookmark) {
    // Moves the grid's dataset itself, not the clone, and only to a bookmark the dataset accepts
    // as valid.
    if (!active_ || !dataSet_->BookmarkValid(bookmark)) return false;
    dataSet_->GotoBookmark(bookmark);
    return true;
}

std::string TgrScrollDataset::GetCurrentBookmark() {
    // The new record has no bookmark yet: its placeholder is current.
    if (inserting_) return std::string();
    return GetDatasetBookmark();
}

std::string TgrScrollDataset::GetDatasetBookmark() {
    // Empty when the window is inactive, there is no dataset, or the dataset has no records.
    return active_ && dataSet_ && !dataSet_->IsEmpty() ? dataSet_->GetBookmark() : std::string();
}

bool TgrScrollDataset::GetNextBookmark(const std::string& bookmark, std::string& next) {
    next.clear();
    if (!active_ || bookmark.empty()) return false;
    // An empty result covers both a bookmark the clone cannot reach and a bookmark on the last
    // record.
    next = KeepingCursor([&] {
        if (cursor_->GotoBookmark(bookmark) != kEngineOk) return std::string();
        return cursor_->Next(nullptr) == kEngineOk ? cursor_->GetBookmark() : std::string();
    });
    return !next.empty();
}

bool TgrScrollDataset::GetPriorBookmark(const std::string& bookmark, std::string& prior) {
    prior.clear();
    if (!active_ || bookmark.empty()) return false;
    // An empty result covers both a bookmark the clone cannot reach and a bookmark on the first
    // record.
    prior = KeepingCursor([&] {
        if (cursor_->GotoBookmark(bookmark) != kEngineOk) return std::string();
        return cursor_->Prior(nullptr) == kEngineOk ? cursor_->GetBookmark() : std::string();
    });
    return !prior.empty();
}

void TgrScrollDataset::GetNextBookmarkOrSame(const std::string& bookmark, std::string& next) {
    // At the last record, or on a failed lookup, the given bookmark is returned unchanged.
    if (!GetNextBookmark(bookmark, next)) next = bookmark;
}

void TgrScrollDataset::GetPriorBookmarkOrSame(const std::string& bookmark, std::string& prior) {
    // At the first record, or on a failed lookup, the given bookmark is returned unchanged.
    if (!GetPriorBookmark(bookmark, prior)) prior = bookmark;
}

TgrBkmPos TgrScrollDataset::PriorPositionClamped() {
    // An empty window gives the before-first position. Otherwise the position is the record just
    // before row 1, or row 1 itself when nothing precedes it.
    if (GetRowCount() < 1) return MakeBeforeFirstPosition();
    std::string prior;
    GetPriorBookmarkOrSame(GetRowBookmark(1), prior);
    return MakeAtPosition(prior);
}

TgrBkmPos TgrScrollDataset::NextPositionClamped() {
    // An empty window gives the after-last position. Otherwise the position is the record just
    // after the last row, or that row itself when nothing follows it.
    if (GetRowCount() < 1) return MakeAfterLastPosition();
    std::string next;
    GetNextBookmarkOrSame(GetRowBookmark(GetRowCount()), next);
    return MakeAtPosition(next);
}

bool TgrScrollDataset::GetFirstBookmark(std::string& bookmark) {
    bookmark.clear();
    // An estimated or exact count of zero returns false without touching the clone; otherwise the
    // first record is read from the start.
    if (!active_ || GetRecordCount() == 0) return false;
    bookmark = KeepingCursor([&] {
        cursor_->SetToBegin();
        return cursor_->Next(nullptr) == kEngineOk ? cursor_->GetBookmark() : std::string();
    });
    return !bookmark.empty();
}

bool TgrScrollDataset::GetLastBookmark(std::string& bookmark) {
    bookmark.clear();
    // An estimated or exact count of zero returns false; otherwise the clone goes to the end and
    // reads back one record.
    if (!active_ || GetRecordCount() == 0) return false;
    bookmark = KeepingCursor([&] {
        cursor_->SetToEnd();
        return cursor_->Prior(nullptr) == kEngineOk ? cursor_->GetBookmark() : std::string();
    });
    return !bookmark.empty();
}
