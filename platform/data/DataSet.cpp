/*
 * Implements a generic dataset: open and close, a state machine of browse, edit, insert and
 * temporary states, a window of record buffers, navigation, editing, field binding and conversion,
 * and linear Locate and Lookup. Storage comes from hooks such as InternalOpen, GetRecord,
 * InternalPost and the bookmark flag accessors, while this code keeps the window: buffers_ holds
 * bufferCount_ buffers plus a spare, the first recordCount_ hold records, activeRecord_ is the row
 * the user sees and currentRecord_ the buffer the underlying cursor stands on, or -1 when unknown.
 * Changes reach data sources through DataEvent, which holds them while controls are disabled and
 * sums them up for EnableControls.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Strings.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DataSource.h"
#include "platform/data/StdFields.h"

using namespace DBConsts;

namespace {
constexpr int DateDelta = 693594;  // days from 1 January of year 1 to 30 December 1899
// Used both as the multiplier between days and milliseconds and as the exclusive upper bound of a
// time-of-day value.
constexpr double MSecsPerDay = 86400000.0;

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fields_(this), fieldDefs_(this) {}

TDataSet::~TDataSet() {
    // Descendants close in their own destructor; if one did not, the
    // buffers cannot be freed through it any more, so only the links are
    // told that the dataset is gone.
    state_ = dsInactive;
    // destroying_ makes UpdateBufferCount return at once, so detaching each source below does not
    // resize the buffers of a dataset being destroyed.
    destroying_ = true;
    while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
    // The list is copied and emptied before any field is deleted, so the loop walks a copy that
    // deleting cannot change.
    std::vector<TField*> fields = fields_.list_;
    fields_.list_.clear();
    for (TField* f : fields) {
        f->dataSet_ = nullptr;
        // Only fields with no owner or owned by this dataset are deleted; fields owned by another
        // component are only unlinked.
        if (f->Owner() == nullptr || f->Owner() == this) delete f;
    }
}

// ---------------------------------------------------------------- state

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(SDataSetClosed, Name());
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError(SDataSetOpen, Name());
}

void TDataSet::SetState(TDataSetState value) {
    // An unchanged state sends no deUpdateState, and each real change resets modified_.
    if (state_ == value) return;
    state_ = value;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
    // Unlike SetState this sends no event and keeps modified_; raising disableCount_ makes
    // DataEvent hold notifications until the paired RestoreState.
    TDataSetState old = state_;
    state_ = value;
    ++disableCount_;
    return old;
}

void TDataSet::RestoreState(TDataSetState value) {
    state_ = value;
    // The guard keeps the count from going below zero when RestoreState is called without
    // SetTempState.
    if (disableCount_ > 0) --disableCount_;
}

void TDataSet::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        DoBeforeOpen();
        // OpenCursorComplete runs whether the open succeeds or throws; it reads
        // internalOpenComplete_ to decide between browse and undoing the open.
        try {
            OpenCursor(false);
        } catch (...) {
            OpenCursorComplete();
            throw;
        }
        OpenCursorComplete();
    } else {
        DoBeforeClose();
        // The state becomes inactive before the cursor closes, so links hear deUpdateState while
        // the buffers still exist.
        SetState(dsInactive);
        CloseCursor();
        DoAfterClose();
    }
}

void TDataSet::OpenCursor(bool infoQuery) {
    // An information query only reads the field definitions; no cursor is opened.
    if (infoQuery) {
        InternalInitFieldDefs();
        return;
    }
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
    // Records whether the field list was empty when opening began; CloseCursor clears it again.
    defaultFields_ = fields_.Count() == 0;
    internalOpenComplete_ = false;
    InternalOpen();
    // Set only after InternalOpen returns, so a throw leaves it false for OpenCursorComplete.
    internalOpenComplete_ = true;
    // bufferCount_ is 0 after CloseCursor, so the new count differs and SetBufferCount, now that
    // the open is complete, also makes the first fill of the window.
    UpdateBufferCount();
    bof_ = true;
}

void TDataSet::OpenCursorComplete() {
    if (internalOpenComplete_) {
        SetState(dsBrowse);
        DoAfterOpen();
        // AfterScroll fires only when a record was read.
        if (!IsEmpty()) DoAfterScroll();
    } else {
        // On a failed open the state is reset and any error from closing is swallowed, so
        // SetActive rethrows the open's own error.
        SetState(dsInactive);
        try {
            CloseCursor();
        } catch (...) {
            // The open already failed; that error is the one to report.
        }
    }
}

void TDataSet::CloseCursor() {
    // Everything is reset before InternalClose, and the IsCursorOpen check lets this run after an
    // open that failed before a cursor existed.
    blockReadSize_ = 0;
    internalOpenComplete_ = false;
    FreeFieldBuffers();
    ClearBuffers();
    SetBufListSize(0);
    bufferCount_ = 0;
    if (IsCursorOpen()) InternalClose();
    defaultFields_ = false;
}

void TDataSet::InitFieldDefs() {
    InternalInitFieldDefs();
    fieldDefs_.SetUpdated(true);
}

// ---------------------------------------------------------------- buffers

void TDataSet::SetBufListSize(int count) {
    // count buffers plus the spare; 0 frees everything.
    std::size_t want = count > 0 ? static_cast<std::size_t>(count) + 1 : 0;
    // Shrinking frees buffers from the back, skipping null entries. Example: count 3 keeps 4
    // buffers, the fourth being the spare that GetNextRecord reads into when the window is full.
    while (buffers_.size() > want) {
        TRecordBuffer b = buffers_.back();
        buffers_.pop_back();
        if (b) FreeRecordBuffer(b);
    }
    while (buffers_.size() < want) buffers_.push_back(AllocRecordBuffer());
}

void TDataSet::SetActiveRecord(int value) {
    if (bufferCount_ <= 0) return;
    // Example: bufferCount_ 5 and value 7 give 4; with no buffers the call does nothing.
    activeRecord_ = std::clamp(value, 0, bufferCount_ - 1);
}

void TDataSet::ClearBuffers() {
    // The window becomes empty and the cursor position unknown; the allocated buffers are kept for
    // reuse.
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

void TDataSet::ActivateBuffers() {
    // Exactly one record, held in buffer 0, where the cursor stands.
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

void TDataSet::MoveBuffer(int curIndex, int newIndex) {
    // Rotates one buffer from curIndex to newIndex, shifting those between by one. Example:
    // [A,B,C,D] with curIndex 0 and newIndex 3 becomes [B,C,D,A], and a currentRecord_ of 2 (C)
    // becomes 1.
    if (curIndex == newIndex) return;
    auto b = buffers_.begin();
    if (curIndex < newIndex)
        std::rotate(b + curIndex, b + curIndex + 1, b + newIndex + 1);
    else
        std::rotate(b + newIndex, b + curIndex, b + curIndex + 1);
    // Keep CurrentRecord pointing at the buffer the cursor stands on.
    if (currentRecord_ == curIndex)
        currentRecord_ = newIndex;
    else if (curIndex < newIndex && currentRecord_ > curIndex && currentRecord_ <= newIndex)
        --currentRecord_;
    else if (curIndex > newIndex && currentRecord_ >= newIndex && currentRecord_ < curIndex)
        ++currentRecord_;
}

void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    // Positions the cursor by the buffer's flag: a real or inserted record by its own data, a BOF
    // or EOF placeholder at the first or last record; any other flag only updates currentRecord_.
    TRecordBuffer buffer = buffers_[static_cast<std::size_t>(index)];
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(buffer);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    // Puts the cursor back on the active record before acting on it; an empty window has nothing
    // to stand on.
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
    // Reads the record after the window's last one into buffers_[recordCount_], the first free
    // buffer, or the spare when the window is full.
    TGetMode mode = gmNext;
    if (recordCount_ > 0) {
        SetCurrentRecord(recordCount_ - 1);
        // In insert state, when the active buffer is the last one and flagged bfCurrent, the
        // record the cursor stands on is read itself instead of the one after it.
        if (state_ == dsInsert && currentRecord_ == activeRecord_ &&
            GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    bool ok = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], mode, true) == grOK;
    if (!ok) {
        // On failure the window is left as it was and only the cursor position is marked unknown.
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
        ++recordCount_;
        currentRecord_ = recordCount_ - 1;
    } else {
        // Window full: the first buffer leaves, the new record is last.
        currentRecord_ = -1;
        MoveBuffer(0, recordCount_);
        currentRecord_ = recordCount_ - 1;
    }
    return true;
}

bool TDataSet::GetPriorRecord() {
    // The record before the first one goes into the buffer after the last and is then rotated to
    // the front; in a full window the old last record falls into the spare.
    if (recordCount_ > 0) SetCurrentRecord(0);
    bool ok = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], gmPrior, true) == grOK;
    if (!ok) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else {
        currentRecord_ = -1;
        MoveBuffer(recordCount_, 0);
        // With room, recordCount_ grows and activeRecord_ moves up one so it still points at the
        // same record; when full, both stay.
        if (recordCount_ < bufferCount_) {
            ++recordCount_;
            ++activeRecord_;
        }
        currentRecord_ = 0;
    }
    return true;
}

int TDataSet::GetNextRecords() {
    int n = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
    return n;
}

int TDataSet::GetPriorRecords() {
    int n = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
    return n;
}

void TDataSet::UpdateBufferCount() {
    if (destroying_ || !IsCursorOpen()) return;
    // The window is as large as the largest buffer count any link asks for, and at least 1.
    int count = 1;
    for (TDataSource* ds : dataSources_)
        for (TDataLink* link : ds->dataLinks_) count = std::max(count, link->bufferCount_);
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value) {
    if (value < 1) value = 1;
    if (value == bufferCount_) return;
    // Example: bufferCount_ 10, recordCount_ 10, activeRecord_ 8, value 4 give minDelta 5; a link
    // whose firstRecord_ is 6 makes delta 6, inside the clamp of 5 to 9, so six records leave the
    // front, leaving recordCount_ 4, activeRecord_ 2 and that link's firstRecord_ 0.
    if (value < bufferCount_ && recordCount_ > 0) {
        // Drop records from the front so that the active record stays in
        // the window, preferring to keep the links' first records.
        int minDelta = std::max(0, activeRecord_ - value + 1);
        int delta = activeRecord_;
        for (TDataSource* ds : dataSources_)
            for (TDataLink* link : ds->dataLinks_)
                if (link->active_) delta = std::min(delta, link->firstRecord_);
        delta = std::clamp(delta, minDelta, std::max(minDelta, recordCount_ - 1));
        if (delta > 0) {
            int cur = currentRecord_;
            // The dropped buffers move behind the kept records, where SetBufListSize frees them
            // from the back.
            std::rotate(buffers_.begin(), buffers_.begin() + delta, buffers_.begin() + recordCount_);
            recordCount_ -= delta;
            activeRecord_ -= delta;
            currentRecord_ = cur >= delta ? cur - delta : -1;
            for (TDataSource* ds : dataSources_)
                for (TDataLink* link : ds->dataLinks_)
                    if (link->active_) link->firstRecord_ = std::max(0, link->firstRecord_ - delta);
        }
        // Records still past the new size are cut off, and a cursor buffer beyond it no longer
        // counts.
        if (recordCount_ > value) recordCount_ = value;
        if (currentRecord_ >= value) currentRecord_ = -1;
    }
    // Reallocates to value plus the spare; a grown window keeps its records and gains empty
    // buffers.
    SetBufListSize(value);
    bufferCount_ = value;
    if (recordCount_ > bufferCount_) recordCount_ = bufferCount_;
    // A grown window is filled forwards (the first fill of an opening
    // dataset included).
    if (internalOpenComplete_) GetNextRecords();
}

// ---------------------------------------------------------------- events to links

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
    switch (event) {
    case deFieldChange: {
        // For deFieldChange, info carries the changed field, or 0 when there is none.
        TField* field = reinterpret_cast<TField*>(info);
        // Only data and internal-calc fields mark the record modified; calculated and lookup
        // changes do not.
        if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
            SetModified(true);
        if (field) field->Change();
        if (calcFieldsSize_ > 0) UpdateCalcFields();
        break;
    }
    case deFieldListChange:
    case dePropertyChange:
        break;
    default:
        break;
    }
    // Held while controls are disabled (SetTempState included), during block reads, or while
    // notifications are held.
    bool notify = !(ControlsDisabled() || state_ == dsBlockRead || NotificationsHeld());
    // heldRecordChange_ and heldOtherEvent_ are tracked only while the disable count is above
    // zero; deCheckBrowseMode and deUpdateRecord count as neither.
    if (!notify && ControlsDisabled()) {
        // What EnableControls must tell: a change of the current record's
        // fields alone, or anything more.
        if (event == deFieldChange || event == deRecordChange)
            heldRecordChange_ = true;
        else if (event != deCheckBrowseMode && event != deUpdateRecord)
            heldOtherEvent_ = true;
    }
    if (notify) {
        if (!dataSources_.empty()) NotifyDataSources(event, info);
    } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
        enableEvent_ = deLayoutChange;
    }
}

void TDataSet::NotifyDataSources(TDataEvent event, std::intptr_t info) {
    // A source may leave while others are told: each is told only while
    // still attached.
    std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* ds : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), ds) != dataSources_.end())
            ds->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Only the outermost call snapshots the state and resets the summary; nested calls only count.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
        heldRecordChange_ = heldOtherEvent_ = false;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // Extra calls are ignored, and only the call that brings the count to zero sends anything, the
    // state change first.
    if (disableCount_ == 0) return;
    if (--disableCount_ != 0) return;
    if (disableState_ != state_) DataEvent(deUpdateState, 0);
    // Fields of the current record set in a batch (a scanned sheet's
    // answers) change only that record: the links need not read all.
    TDataEvent event = enableEvent_;
    // A held deLayoutChange is never reduced, since only deDataSetChange can become
    // deRecordRefresh.
    if (event == deDataSetChange && disableState_ == state_ && heldRecordChange_ && !heldOtherEvent_)
        event = deRecordRefresh;
    // Nothing is sent if the dataset was inactive when disabled or is inactive now.
    if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(event, 0);
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
    // The window is resized for the new source's links before the source updates its own state.
    dataSources_.push_back(dataSource);
    dataSource->dataSet_ = this;
    UpdateBufferCount();
    dataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
    // The window is recomputed after removal, so the removed source's links no longer count.
    dataSource->dataSet_ = nullptr;
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), dataSource),
                       dataSources_.end());
    dataSource->UpdateState();
    UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* dataSource) {
    TDataSet* ds = this;
    // Follows the chain of masters: this dataset's source, that source's dataset's source, and so
    // on, true once dataSource appears.
    while (ds) {
        TDataSource* src = ds->GetDataSource();
        if (!src) return false;
        if (src == dataSource) return true;
        ds = src->DataSet();
    }
    return false;
}

void TDataSet::FieldListChanged() {
    // A closed dataset has no layout to tell the links about.
    if (Active()) DataEvent(deLayoutChange, 0);
}

// ---------------------------------------------------------------- navigation

void TDataSet::First() {
    // Any pending edit is posted or cancelled before moving.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        // InternalFirst places the cursor before the first record; GetNextRecord reads it and
        // GetNextRecords fills the rest of the window.
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
    } catch (...) {
        // The links still get deDataSetChange, so they do not show a window that was cleared;
        // AfterScroll is skipped.
        bof_ = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    // ActivateBuffers cleared bof_, so it is set again; eof_ stays true from ClearBuffers only
    // when no record was read.
    bof_ = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        // InternalLast places the cursor after the last record; each prior record read with room
        // moves activeRecord_ up, so the active row stays on the last record.
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        eof_ = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    eof_ = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int result = 0;
    DoBeforeScroll();
    // Moving forward at the end or back at the start sends no scroll events at all and returns 0.
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        // How far the buffered records moved inside the buffer list; the
        // links turn it into the distance their own window moved.
        int shift = 0;
        // Example: a full window of 3 with the active record at 2 and MoveBy(2) needs two fetches,
        // each rotating out the first buffer, so shift is -2. Moving back past the top always
        // rotates the fetched record to the front, adding 1 each time.
        try {
            while (distance > 0) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                } else {
                    // Taken before the fetch, since GetNextRecord grows recordCount_ when there is
                    // room; only a full window rotates.
                    bool full = recordCount_ >= bufferCount_;
                    if (!GetNextRecord()) {
                        eof_ = true;
                        break;
                    }
                    if (full) --shift;
                    activeRecord_ = recordCount_ - 1;
                }
                --distance;
                ++result;
            }
            while (distance < 0) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                } else {
                    if (!GetPriorRecord()) {
                        bof_ = true;
                        break;
                    }
                    ++shift;
                    activeRecord_ = 0;
                }
                ++distance;
                --result;
            }
        } catch (...) {
            // The links get the shift even on error, so their windows match the buffers moved so
            // far.
            DataEvent(deDataSetScroll, shift);
            throw;
        }
        DataEvent(deDataSetScroll, shift);
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Resync(TResyncMode mode) {
    TRecordBuffer spare = TempBuffer();
    // rmExact demands the cursor's current record; otherwise the current, next and then prior
    // record are tried, and none at all leaves an empty window.
    if (mode & rmExact) {
        CursorPosChanged();
        if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, Name());
    } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
               GetRecord(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // How many records to read before the active one: rmCenter puts it mid-window, 2 for a window
    // of 5; otherwise it keeps its row.
    int count = (mode & rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    currentRecord_ = -1;
    // The buffer after the last record moves to the front as the only record; then up to count
    // prior records are read before it, the window is filled forward, and any room left is filled
    // backward.
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    try {
        while (count > 0 && GetPriorRecord()) --count;
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    DoBeforeRefresh();
    // The cursor stands on the active record before InternalRefresh, so Resync(0) finds it again
    // at the same row.
    UpdateCursorPos();
    InternalRefresh();
    Resync(0);
    DoAfterRefresh();
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckCanModify() {
    if (!CanModify()) DatabaseError(SDataSetReadOnly, Name());
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Links first write pending control values into the fields; then a modified edit or insert is
    // posted and an unmodified one cancelled.
    DataEvent(deCheckBrowseMode, 0);
    switch (state_) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord() {
    // deUpdateRecord asks the links to write their values into the fields.
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(SNotEditing, Name());
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& errorEvent) {
    // Retries until the operation succeeds or the error handler leaves daFail or daAbort; each try
    // first puts the cursor back on the active record, and only EDatabaseError reaches the
    // handler.
    for (;;) {
        try {
            UpdateCursorPos();
            operation();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (errorEvent) errorEvent(this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) throw EAbort();
        }
    }
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
    // A new empty record flagged bfInserted; callers may change the flag afterwards.
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::BeginInsertAppend() {
    // A pending edit is resolved and modification checked before the Before events fire.
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend(TDataEvent event, std::intptr_t info) {
    SetState(dsInsert);
    try {
        // If OnNewRecord throws, the new record is dropped: the cursor returns, the state goes
        // back to browse and Resync rebuilds the window.
        DoOnNewRecord();
    } catch (...) {
        UpdateCursorPos();
        FreeFieldBuffers();
        SetState(dsBrowse);
        Resync(0);
        throw;
    }
    // Values set in OnNewRecord do not count as changes, so an insert left untouched is cancelled,
    // not posted, by CheckBrowseMode.
    modified_ = false;
    DataEvent(event, info);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Taken before the buffers move, while the active buffer still holds the record the new one
    // goes before.
    TBookmark oldCurrent = GetBookmark();
    currentRecord_ = -1;
    // The buffer after the last moves into the active row. Example: [A,B,C] with active 1 and
    // bufferCount_ 4 becomes [A,new,B,C]; in a full window the last record drops into the spare.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    // In an empty window bfBOF makes SetCurrentRecord move to the first record.
    if (recordCount_ == 0)
        SetBookmarkFlag(buffer, bfBOF);
    else
        SetBookmarkData(buffer, oldCurrent);
    if (recordCount_ < bufferCount_) ++recordCount_;
    bof_ = false;
    eof_ = false;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // The new record goes last and the window shows the records before it.
    // When the window already ends at the last record those are the records
    // it holds: keep them rather than fetching a whole window again, which
    // made every record appended under a grid cost a window of fetches.
    auto windowEndsAtLast = [this] {
        // Only in browse, with a non-empty window whose last buffer holds a real record.
        if (state_ != dsBrowse || recordCount_ == 0) return false;
        const int last = recordCount_ - 1;
        if (GetBookmarkFlag(buffers_[static_cast<std::size_t>(last)]) != bfCurrent) return false;
        SetCurrentRecord(last);
        // Probes for a following record; CursorPosChanged is needed because the probe moved the
        // cursor.
        const bool atLast = GetRecord(TempBuffer(), gmNext, false) != grOK;
        CursorPosChanged();
        return atLast;
    };
    int kept = 0;
    const int held = recordCount_;
    const bool windowKept = windowEndsAtLast();
    if (windowKept) {
        // Keeps up to bufferCount_ - 1 records to leave room for the new one. Example:
        // bufferCount_ 4 and recordCount_ 4 keep 3, rotating the first record behind them, so one
        // record leaves.
        kept = std::min(recordCount_, bufferCount_ - 1);
        auto b = buffers_.begin();
        std::rotate(b, b + (recordCount_ - kept), b + recordCount_);
    }
    // When the window is not kept, kept is 0: the new record takes buffer 0 and GetPriorRecords
    // reads the window before it.
    recordCount_ = kept;
    activeRecord_ = kept;
    currentRecord_ = -1;
    TRecordBuffer buffer = buffers_[static_cast<std::size_t>(kept)];
    InitRecord(buffer);
    // bfEOF makes SetCurrentRecord move to the last record for this placeholder.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = kept + 1;
    bof_ = false;
    // Reads earlier records into any room left; a kept window that was already full reads none.
    const int fetched = GetPriorRecords();
    eof_ = true;
    InternalInsert();
    // The kept records moved up by the ones that left the window: the links
    // hear it as a scroll with only the new record read.
    if (windowKept && fetched == 0)
        EndInsertAppend(deRecordRefresh, kept - held);
    else
        EndInsertAppend();
}

void TDataSet::Edit() {
    // Already editing does nothing; an empty dataset turns Edit into Insert.
    if (state_ == dsEdit || state_ == dsInsert) return;
    CheckActive();
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    // Run through CheckOperation so OnEditError can retry or abort.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    // Calculated fields are computed before the state changes and links hear deRecordChange.
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(SNotEditing, Name());
    DataEvent(deCheckBrowseMode, 0);
    UpdateRecord();
    DoBeforePost();
    // Taken before InternalPost and SetState: an append still shows the active last buffer flagged
    // bfEOF, Append's placeholder.
    const bool appended = state_ == dsInsert && activeRecord_ == recordCount_ - 1 &&
                          GetBookmarkFlag(ActiveBuffer()) == bfEOF;
    const bool edited = state_ == dsEdit;
    CheckOperation([this] { InternalPost(); }, OnPostError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    // After an append the window holds the records before the new one. When
    // the stored record still follows the window's second-to-last record and
    // nothing the window has room for follows it, only the record itself is
    // fetched again; otherwise (an index placed it elsewhere) the whole
    // window is refilled.
    auto keepWindow = [this] {
        // Rereads the posted record into its own buffer; if room remains it must be the last
        // record, and the record before it must carry the bookmark of the buffer before it in the
        // window.
        const int active = activeRecord_;
        TRecordBuffer self = buffers_[static_cast<std::size_t>(active)];
        CursorPosChanged();
        if (GetRecord(self, gmCurrent, false) != grOK) return false;
        currentRecord_ = active;
        // In a full window a record after the new one would not fit anyway, so only a window with
        // room checks that none follows.
        if (recordCount_ < bufferCount_) {
            const bool more = GetRecord(TempBuffer(), gmNext, false) == grOK;
            CursorPosChanged();
            if (more) return false;
            // The next-probe moved the cursor; it goes back onto the posted record so gmPrior
            // reads relative to it.
            SetCurrentRecord(active);
        }
        TBookmark expected, found;
        if (active > 0) {
            TRecordBuffer before = buffers_[static_cast<std::size_t>(active - 1)];
            if (GetBookmarkFlag(before) != bfCurrent) return false;
            GetBookmarkData(before, expected);
            if (expected.empty()) return false;
        }
        const bool prior = GetRecord(TempBuffer(), gmPrior, false) == grOK;
        CursorPosChanged();
        if (prior) GetBookmarkData(TempBuffer(), found);
        // With no record before the window the new one must be the first.
        if (prior != (active > 0) || found != expected) return false;
        bof_ = false;
        eof_ = false;
        return true;
    };
    // An edited record still between the same neighbours leaves the other
    // buffered records where they were: only it is read again.
    auto stayedInPlace = [this] {
        // Any neighbour that is not a real record or has no bookmark forces a full resync.
        const int active = activeRecord_;
        if (active < 0 || active >= recordCount_) return false;
        auto bookmarkOf = [this](int index, TBookmark& bookmark) {
            TRecordBuffer buffer = buffers_[static_cast<std::size_t>(index)];
            if (GetBookmarkFlag(buffer) != bfCurrent) return false;
            GetBookmarkData(buffer, bookmark);
            return !bookmark.empty();
        };
        const bool hasPrior = active > 0, hasNext = active < recordCount_ - 1;
        TBookmark prior, next;
        if ((hasPrior && !bookmarkOf(active - 1, prior)) || (hasNext && !bookmarkOf(active + 1, next))) return false;
        CursorPosChanged();
        if (GetRecord(buffers_[static_cast<std::size_t>(active)], gmCurrent, false) != grOK) return false;
        currentRecord_ = active;
        // Each probe returns the cursor to the edited record, so the second probe starts from it
        // too.
        auto neighbourIs = [&](TGetMode mode, const TBookmark& expected) {
            TBookmark found;
            const bool ok = GetRecord(TempBuffer(), mode, false) == grOK;
            if (ok) GetBookmarkData(TempBuffer(), found);
            CursorPosChanged();
            SetCurrentRecord(active);
            return ok && found == expected;
        };
        return (!hasPrior || neighbourIs(gmPrior, prior)) && (!hasNext || neighbourIs(gmNext, next));
    };
    if ((appended && keepWindow()) || (edited && stayedInPlace())) {
        // Only the active record changed, so the links reread just that record.
        DataEvent(deRecordRefresh, 0);
    } else {
        // The probes moved the cursor: back onto the posted record, which
        // the full refill starts from.
        if (appended && currentRecord_ != activeRecord_ &&
            GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            SetCurrentRecord(activeRecord_);
        // Resync(0) keeps the active row where it was.
        Resync(0);
    }
    DoAfterPost();
}

void TDataSet::Cancel() {
    // Does nothing outside edit and insert.
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    // Rebuilds the window, which drops an inserted placeholder buffer.
    Resync(0);
    DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    // In insert state deleting means dropping the new record; in dsSetKey it goes through Cancel
    // as well.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(SDataSetEmpty, Name());
    CheckCanModify();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    // Run through CheckOperation so OnDeleteError can retry or abort.
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    // Refills the window around the record that takes the deleted one's place.
    Resync(0);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::ClearFields() {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(SNotEditing, Name());
    DataEvent(deCheckBrowseMode, 0);
    // Only writable data fields are cleared; calculated and lookup fields are left alone.
    for (TField* f : fields_.list_)
        if (f->FieldKind() == fkData && !f->ReadOnly()) f->Clear();
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : fields_.list_) {
        // The first missing required field gets focus and is reported through DatabaseErrorFmt
        // with its display name.
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(SFieldRequired, {f->DisplayName()});
        }
    }
}

// ---------------------------------------------------------------- bookmarks

bool TDataSet::BookmarkAvailable() {
    // Only real records carry a bookmark, not inserted or BOF/EOF placeholders; otherwise
    // GetBookmark returns an empty one.
    return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
    TBookmark result;
    if (BookmarkAvailable()) GetBookmarkData(ActiveBuffer(), result);
    return result;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    // An empty bookmark is ignored.
    if (bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    // rmExact fails if the record is gone; rmCenter puts it mid-window.
    Resync(rmExact | rmCenter);
    DoAfterScroll();
}

// ---------------------------------------------------------------- fields

void TDataSet::GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const {
    // Appends in name order and leaves any fields already in the list.
    for (const std::string& name : SplitFieldNames(fieldNames)) list.push_back(FieldByName(name));
}

void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        TFieldDef* def = fieldDefs_[i];
        // Definitions of unknown type get no field.
        if (def->DataType() == ftUnknown) continue;
        TField* f = def->CreateField(this);
        // Marks fields made here so DestroyFields deletes only these and leaves persistent fields.
        f->createdByDataSet_ = true;
    }
}

void TDataSet::DestroyFields() {
    // A copy, because Remove changes list_ during the loop.
    std::vector<TField*> fields = fields_.list_;
    for (TField* f : fields) {
        if (!f->createdByDataSet_) continue;
        fields_.Remove(f);
        f->dataSet_ = nullptr;
        delete f;
    }
}

namespace {
bool SameFamily(TFieldType a, TFieldType b) {
    // Types in one family are compatible, e.g. a ftString field on a ftWideString definition;
    // every other type matches only itself, 100 plus its value keeping it apart from families 1 to
    // 4.
    auto family = [](TFieldType t) {
        switch (t) {
        case ftString: case ftFixedChar: case ftWideString: return 1;
        case ftMemo: case ftFmtMemo: case ftOraClob: return 2;
        case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
        case ftOraBlob: return 3;
        case ftBCD: case ftFMTBcd: return 4;
        default: return 100 + static_cast<int>(t);
        }
    };
    return family(a) == family(b);
}
}  // namespace

void TDataSet::BindFields(bool binding) {
    // The layout of calculated values is rebuilt on every bind.
    calcFieldsSize_ = 0;
    internalCalcFields_ = false;
    for (TField* f : fields_.list_) {
        if (binding) {
            if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) {
                // -1 marks a field with no definition behind it.
                f->fieldNo_ = -1;
                // Each gets DataSize() + 1 bytes. Example: two calculated fields of data sizes 8
                // and 20 get offsets 0 and 9, and calcFieldsSize_ ends at 30.
                f->offset_ = calcFieldsSize_;
                calcFieldsSize_ += f->DataSize() + 1;
            } else if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
                // A data field must match a definition by name, and its type family and, for sized
                // types, its size must agree.
                int i = fieldDefs_.IndexOf(f->FieldName());
                if (i < 0) DatabaseErrorFmt(SFieldNotFound, {f->DisplayName()}, Name());
                TFieldDef* def = fieldDefs_[i];
                if (!SameFamily(f->DataType(), def->DataType()))
                    DatabaseErrorFmt(SFieldTypeMismatch,
                                     {f->DisplayName(), FieldTypeName(f->DataType()),
                                      FieldTypeName(def->DataType())},
                                     Name());
                // The dataset copies Size-dependent values into buffers sized
                // by the field, so the sizes must agree.
                if (f->DataSize() > 0 && f->Size() != def->Size() &&
                    (f->DataType() == ftString || f->DataType() == ftFixedChar ||
                     f->DataType() == ftWideString || f->DataType() == ftBytes ||
                     f->DataType() == ftVarBytes))
                    DatabaseErrorFmt(SFieldSizeMismatch,
                                     {f->DisplayName(), std::to_string(f->Size()),
                                      std::to_string(def->Size())},
                                     Name());
                // With an internal calc field GetCalcFields runs even when calcFieldsSize_ is 0.
                if (f->FieldKind() == fkInternalCalc || def->InternalCalcField()) internalCalcFields_ = true;
                f->fieldNo_ = def->FieldNo();
            }
        }
        f->Bind(binding);
        // Unbinding resets fieldNo_ after the field has been told.
        if (!binding) f->fieldNo_ = 0;
    }
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
    // Conversion happens only on request and when NeedsConversion says so; otherwise the native
    // read is returned as is.
    if (nativeFormat || buffer == nullptr || !NeedsConversion(field))
        return GetFieldData(field, buffer);
    // At least 8 bytes plus a TBcd, room for the native form of any converted type. Example:
    // DataSize 4 gives 8 + sizeof(TBcd).
    std::vector<char> temp(static_cast<std::size_t>(std::max(field->DataSize(), 8)) + sizeof(TBcd));
    bool present = GetFieldData(field, temp.data());
    if (present) DataConvert(field, temp.data(), buffer, false);
    return present;
}

void TDataSet::SetConvertedFieldData(TField* field, const void* buffer) {
    std::vector<char> temp(static_cast<std::size_t>(std::max(field->DataSize(), 8)) + sizeof(TBcd));
    // The reverse path: the caller's form is converted into native form and then stored.
    DataConvert(field, buffer, temp.data(), true);
    SetFieldData(field, temp.data());
}

void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
    switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // toNative turns days since 30 December 1899 into native form: a date as int32 days from
        // year 1, a time as int32 milliseconds, a datetime as double milliseconds. Example: 1.5
        // gives date 693595 and time 43200000.
        if (toNative) {
            double dt;
            std::memcpy(&dt, source, sizeof dt);
            double day = std::trunc(dt);
            std::int32_t date = static_cast<std::int32_t>(day) + DateDelta;
            // For a negative value the time is the positive fraction: -1.25 gives day -1, date
            // 693593 and time 21600000.
            std::int32_t time = static_cast<std::int32_t>(std::llround(std::fabs(dt - day) * MSecsPerDay));
            // Example: 0.9999999999 rounds to 86400000 ms, which becomes time 0 on the next day.
            if (time >= static_cast<std::int32_t>(MSecsPerDay)) {
                // Rounding reached midnight: that is the next day.
                time = 0;
                date += dt < 0 ? -1 : 1;
            }
            if (field->DataType() == ftDate) {
                std::memcpy(dest, &date, sizeof date);
            } else if (field->DataType() == ftTime) {
                std::memcpy(dest, &time, sizeof time);
            } else {
                double ms = static_cast<double>(date) * MSecsPerDay + time;
                std::memcpy(dest, &ms, sizeof ms);
            }
        } else {
            double dt = 0;
            if (field->DataType() == ftDate) {
                std::int32_t date;
                std::memcpy(&date, source, sizeof date);
                dt = static_cast<double>(date - DateDelta);
            } else if (field->DataType() == ftTime) {
                std::int32_t time;
                std::memcpy(&time, source, sizeof time);
                dt = time / MSecsPerDay;
            } else {
                double ms;
                std::memcpy(&ms, source, sizeof ms);
                // Undoes the forward split: ms for date 693593 plus 21600000 gives days 693593 and
                // time 21600000, so dt is -1 and the fraction is subtracted, giving -1.25 again.
                double days = std::floor(ms / MSecsPerDay);
                double time = ms - days * MSecsPerDay;
                dt = days - DateDelta;
                dt = dt >= 0 ? dt + time / MSecsPerDay : dt - time / MSecsPerDay;
            }
            std::memcpy(dest, &dt, sizeof dt);
        }
        break;
    }
    case ftBCD:
    case ftFMTBcd: {
        if (toNative) {
            Int64 raw;
            std::memcpy(&raw, source, sizeof raw);
            auto* bcdField = dynamic_cast<TBCDField*>(field);
            // Precision 20 is used when the field is not a TBCDField or has no precision set.
            int precision = bcdField && bcdField->Precision() > 0 ? bcdField->Precision() : 20;
            TBcd bcd = CurrencyRawToBcd(raw, precision);
            std::memcpy(dest, &bcd, sizeof bcd);
        } else {
            TBcd bcd;
            std::memcpy(&bcd, source, sizeof bcd);
            Int64 raw = 0;
            // A BCD value that does not fit the raw currency form is reported with the field's
            // name.
            if (!BcdToCurrencyRaw(bcd, raw)) DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
            std::memcpy(dest, &raw, sizeof raw);
        }
        break;
    }
    default:
        // Other types are copied byte for byte, DataSize() bytes.
        std::memcpy(dest, source, static_cast<std::size_t>(field->DataSize()));
        break;
    }
}

// ---------------------------------------------------------------- calculated fields

void TDataSet::UpdateCalcFields() {
    // Skipped inside temporary states; otherwise recomputes only while editing or inserting with
    // AutoCalcFields on.
    if (state_ == dsSetKey || state_ == dsCalcFields || state_ == dsFilter || state_ == dsNewValue) return;
    if (calcFieldsSize_ > 0 && autoCalcFields_ && (state_ == dsEdit || state_ == dsInsert))
        GetCalcFields(ActiveBuffer());
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ <= 0 && !internalCalcFields_) return;
    // Under dsCalcFields with calcBuffer_ set, field access reads and writes the given buffer; the
    // previous buffer and state come back even on error, so nested calls keep the outer buffer.
    TDataSetState saved = SetTempState(dsCalcFields);
    TRecordBuffer savedBuffer = calcBuffer_;
    calcBuffer_ = buffer;
    try {
        ClearCalcFields(buffer);
        CalculateFields(buffer);
    } catch (...) {
        calcBuffer_ = savedBuffer;
        RestoreState(saved);
        throw;
    }
    calcBuffer_ = savedBuffer;
    RestoreState(saved);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
    for (TField* f : fields_.list_) {
        // Lookup fields are filled before OnCalcFields, so the handler can use their values; a
        // null key leaves the field as ClearCalcFields left it.
        if (f->FieldKind() != fkLookup) continue;
        TDataSet* lookup = f->LookupDataSet();
        if (!lookup || !lookup->Active()) continue;
        Variant key = FieldValues(f->KeyFields());
        if (key.IsNull()) continue;
        f->SetAsVariant(lookup->Lookup(f->LookupKeyFields(), key, f->LookupResultField()));
    }
    DoOnCalcFields();
}

// ---------------------------------------------------------------- filtering

void TDataSet::SetFiltered(bool value) { filtered_ = value; }

void TDataSet::SetFilterText(const std::string& value) { filterText_ = value; }

void TDataSet::SetFilterOptions(TFilterOptions value) { filterOptions_ = value; }

bool TDataSet::FindRecord(bool restart, bool goForward) { return false; }

void TDataSet::SetBlockReadSize(int value) {
    // Positive sizes resolve any edit and enter dsBlockRead, where DataEvent tells the links
    // nothing; zero or less goes back to browse.
    if (value > 0) {
        CheckActive();
        CheckBrowseMode();
        blockReadSize_ = value;
        SetState(dsBlockRead);
    } else {
        blockReadSize_ = 0;
        if (state_ == dsBlockRead) SetState(dsBrowse);
    }
}

// ---------------------------------------------------------------- values

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
    // Reads the field as it appears in the given state, restoring the previous one even on error.
    TDataSetState saved = SetTempState(state);
    Variant v;
    try {
        v = field->AsVariant();
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
    return v;
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
    // Values go to fields by position; extra values are ignored, and an Empty variant leaves its
    // field untouched.
    int n = std::min(static_cast<int>(values.size()), fields_.Count());
    for (int i = 0; i < n; ++i) {
        const Variant& v = values[static_cast<std::size_t>(i)];
        if (v.IsEmpty()) continue;
        fields_[i]->SetAsVariant(v);
    }
}

void TDataSet::PostNew(bool append) {
    try {
        DataEvent(deCheckBrowseMode, 0);
        UpdateRecord();
        DoBeforePost();
        // InternalAddRecord is used instead of InternalPost; any failure cancels the insert before
        // rethrowing.
        CheckOperation([this, append] { InternalAddRecord(ActiveBuffer(), append); }, OnPostError);
    } catch (...) {
        Cancel();
        throw;
    }
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    DoAfterPost();
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
    Append();
    // A failed SetFields cancels, so no half-filled record stays in insert.
    try {
        SetFields(values);
    } catch (...) {
        Cancel();
        throw;
    }
    PostNew(true);
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
    Insert();
    try {
        SetFields(values);
    } catch (...) {
        Cancel();
        throw;
    }
    PostNew(false);
}

Variant TDataSet::FieldValues(const std::string& fieldNames) const {
    std::vector<TField*> list;
    GetFieldList(list, fieldNames);
    // One field returns its value directly; several return an array in field order.
    if (list.size() == 1) return list[0]->AsVariant();
    std::vector<Variant> values;
    for (TField* f : list) values.push_back(f->AsVariant());
    return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const std::string& fieldNames, const Variant& values) {
    std::vector<TField*> list;
    GetFieldList(list, fieldNames);
    if (list.size() == 1 && !values.IsArray()) {
        list[0]->SetAsVariant(values);
        return;
    }
    // Field i takes element LowBound() + i, so arrays need not start at 0.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetAsVariant(values[values.LowBound() + static_cast<int>(i)]);
}

// ---------------------------------------------------------------- Locate and Lookup

namespace {
// One key value per field: a single value for one field, else the
// elements of an array of as many values.
std::vector<Variant> KeyValueList(const Variant& keyValues, std::size_t count, const std::string& dsName) {
    std::vector<Variant> values;
    if (keyValues.IsArray()) {
        for (int i = keyValues.LowBound(); i <= keyValues.HighBound(); ++i) values.push_back(keyValues[i]);
    } else {
        values.push_back(keyValues);
    }
    // Example: two key fields with a single non-array value raise SKeyValueCount.
    if (values.size() != count) DatabaseError(SKeyValueCount, dsName);
    return values;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool FieldMatches(TField* field, const Variant& key, TLocateOptions options) {
    // A null or empty key matches only a null field. Strings and memos compare as text,
    // upper-cased under loCaseInsensitive, and loPartialKey matches a prefix, so "Sm" finds
    // "Smith"; other types compare as variants, and a conversion error counts as no match.
    if (key.IsNull() || key.IsEmpty()) return field->IsNull();
    if (field->IsNull()) return false;
    if (dynamic_cast<TStringField*>(field) || dynamic_cast<TMemoField*>(field)) {
        std::string value = field->AsString();
        std::string want = VarToStr(key);
        if (options & loCaseInsensitive) {
            value = AnsiUpperCase(value);
            want = AnsiUpperCase(want);
        }
        return (options & loPartialKey) ? StartsWith(value, want) : value == want;
    }
    try {
        return VarCompareValue(field->AsVariant(), key) == vrEqual;
    } catch (const EVariantError&) {
        return false;
    } catch (const EConvertError&) {
        return false;
    }
}
}  // namespace

bool TDataSet::ScanRecords(const std::function<bool()>& match) {
    // Scans from the first record into TempBuffer under dsCalcFields, with calcBuffer_ on that
    // buffer, so field reads inside match see the scanned record.
    TRecordBuffer buffer = TempBuffer();
    CursorPosChanged();
    InternalFirst();
    TDataSetState saved = SetTempState(dsCalcFields);
    TRecordBuffer savedCalc = calcBuffer_;
    calcBuffer_ = buffer;
    bool found = false;
    try {
        while (GetRecord(buffer, gmNext, false) == grOK) {
            calcBuffer_ = buffer;
            if (match()) {
                found = true;
                break;
            }
        }
    } catch (...) {
        calcBuffer_ = savedCalc;
        RestoreState(saved);
        CursorPosChanged();
        throw;
    }
    calcBuffer_ = savedCalc;
    RestoreState(saved);
    // On a hit the cursor stays on the found record for the caller's Resync(rmExact); on a miss
    // its position is marked unknown.
    if (!found) CursorPosChanged();
    return found;
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    std::vector<Variant> values = KeyValueList(keyValues, fields.size(), Name());
    DoBeforeScroll();
    bool found = ScanRecords([&] {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!FieldMatches(fields[i], values[i], options)) return false;
        return true;
    });
    SetFound(found);
    if (found) {
        // Builds the window around the found record, centred.
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) {
    CheckBrowseMode();
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    std::vector<TField*> results;
    GetFieldList(results, resultFields);
    std::vector<Variant> values = KeyValueList(keyValues, fields.size(), Name());
    Variant result = Null();
    bool found = ScanRecords([&] {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!FieldMatches(fields[i], values[i], 0)) return false;
        if (results.size() == 1) {
            result = results[0]->AsVariant();
        } else {
            std::vector<Variant> r;
            for (TField* f : results) r.push_back(f->AsVariant());
            result = VarArrayOf(r);
        }
        return true;
    });
    // The visible record stays where it was.
    CursorPosChanged();
    SetFound(found);
    return result;
}
