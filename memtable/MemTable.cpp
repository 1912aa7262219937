// TqmtCustomMemTable: construction, open and close, field access, row
// visibility, navigation, record count and number.

#include "memtable/MemTable.h"

#include <algorithm>
#include <cstring>

#include "memtable/FilterExpr.h"
#include "memtable/StreamFormat.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DataSource.h"

TqmtCustomMemTable::TqmtCustomMemTable(TComponent* owner)
    : TDataSet(owner), store_(std::make_shared<TqmtCommon>(this)), indexDefs_(this) {
    attachNo_ = store_->AttachTable(this);
    masterLink_ = std::make_unique<TMasterDataLink>(this);
    masterLink_->OnMasterChange = [this](TMasterDataLink*) { ApplyMasterRange(); };
    masterLink_->OnMasterDisable = [this](TMasterDataLink*) { ResetMasterRange(); };
    indexes_ = std::make_unique<TqmtIndexes>(this);
    currentIndex_ = indexes_->RowOrder();
    SetBookmarkSize(qmtBookmarkSize);
}

// Close runs first, while the store, indexes and fields are all still in place; any exception it
// throws is dropped so the rest of the teardown still runs.
TqmtCustomMemTable::~TqmtCustomMemTable() {
    try {
        Close();
    } catch (...) {
    }
    // The master link's handlers capture this table, so they are cleared before the link is
    // destroyed; no master event arriving during teardown can reach ApplyMasterRange or
    // ResetMasterRange.
    SetDeltaHandler(nullptr);
    masterLink_->OnMasterChange = nullptr;
    masterLink_->OnMasterDisable = nullptr;
    masterLink_.reset();
    // Tables attached to this one get stores of their own; this one leaves
    // the store it shares.
    while (!attachedChildren_.empty()) {
        // The loop ends only if SetAttachedTo(nullptr) takes the child off attachedChildren_; when
        // it throws, the child is unhooked and popped here so the loop still makes progress.
        try {
            attachedChildren_.back()->SetAttachedTo(nullptr);
        } catch (...) {
            attachedChildren_.back()->attachedTo_ = nullptr;
            attachedChildren_.pop_back();
        }
    }
    // This table leaves its owner's child list, so the owner's own destructor will not reach it
    // later.
    if (attachedTo_) {
        auto& list = attachedTo_->attachedChildren_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // A lock left held would block every other user of the store.
    if (lockDepth_ > 0) store_->SetTableLocked(false);
    // Each LockTable call acquired the store once, so the store is released once per level of
    // lockDepth_; two nested locks mean two ReleaseStore calls.
    for (; lockDepth_ > 0; --lockDepth_) store_->ReleaseStore();
    // Each non-null slot notifies its format and is then cleared, so no slot keeps a pointer to a
    // format after this table is gone.
    for (auto*& f : formats_) {
        if (f) f->TableDetached(this);
        f = nullptr;
    }
    // The indexes and the shared store reference are dropped last, after every step above that
    // still calls into the store.
    store_->DetachTable(this);
    indexes_.reset();
    store_.reset();
}

// Replaces the format in one slot. The old format is told of the detach only when no other slot
// still holds it: with one format in slots 0 and 1, replacing slot 0 leaves it attached. The new
// format is notified even if another slot already held it.
void TqmtCustomMemTable::SetFormat(int slot, TqmtCustomStreamFormat* f) {
    TqmtCustomStreamFormat* old = formats_[slot];
    if (old == f) return;
    formats_[slot] = f;
    bool stillUsed = false;
    for (auto* x : formats_) stillUsed |= x == old;
    if (old && !stillUsed) old->TableDetached(this);
    if (f) f->TableAttached(this);
}

// Clears every slot holding the given format without calling back into it.
void TqmtCustomMemTable::FormatDetached(TqmtCustomStreamFormat* format) {
    for (auto*& f : formats_)
        if (f == format) f = nullptr;
}

void TqmtCustomMemTable::SetPerformance(TqmtPerformance p) {
    // Performance is a store setting and can change only while the cursor is closed.
    if (cursorOpen_) throw EMemTableError(qmtmsg::TableMustBeClosed);
    store_->SetPerformance(p);
}

void TqmtCustomMemTable::SetStandalone(bool v) {
    // An unchanged value returns at once; a real change needs a closed cursor and a table not
    // attached to another.
    if (v == store_->Standalone()) return;
    if (cursorOpen_) throw EMemTableError(qmtmsg::TableMustBeClosed);
    if (attachedTo_) throw EMemTableError(qmtmsg::TableIsAttached);
    store_->SetStandalone(v);
}

void TqmtCustomMemTable::DoProgress(int percent, TqmtProgressCode code) {
    // OnProgress fires only for codes whose bit is set in progressFlags_.
    if (OnProgress && (progressFlags_ & qmtProgressBit(code))) OnProgress(this, percent, code);
}

// Locks nest: each call acquires the store and raises lockDepth_. The store stays marked locked
// until the matching outermost UnlockTable.
void TqmtCustomMemTable::LockTable() {
    store_->AcquireStore();
    ++lockDepth_;
    store_->SetTableLocked(true);
}

// A call with no lock held does nothing. Only the outermost unlock clears the lock flag, and it
// does so before releasing the store. TableUnlocked runs after that release, once the depth is
// zero; with depth 2 the first call only releases the store.
void TqmtCustomMemTable::UnlockTable() {
    if (lockDepth_ == 0) return;
    const bool last = --lockDepth_ == 0;
    if (last) store_->SetTableLocked(false);
    store_->ReleaseStore();
    if (last) store_->TableUnlocked();
}

// Events still reach the base class while the store is locked, but they are noted. Layout-type
// events (a layout or field list change, or a state update while inactive) also set heldLayout_,
// so StoreClientUnlocked can replay the stronger event.
void TqmtCustomMemTable::DataEvent(TDataEvent event, std::intptr_t info) {
    if (store_->TableLocked()) {
        heldEvents_ = true;
        if (event == deLayoutChange || event == deFieldListChange || (event == deUpdateState && State() == dsInactive))
            heldLayout_ = true;
    }
    TDataSet::DataEvent(event, info);
}

// Replays held events after the store unlocks. Both flags are cleared before DataEvent runs,
// because that call checks the lock again and may set them anew. An open table gets a layout
// change if any held event was layout-type, otherwise a plain data set change.
void TqmtCustomMemTable::StoreClientUnlocked() {
    if (!heldEvents_) return;
    const bool layout = heldLayout_;
    heldEvents_ = heldLayout_ = false;
    DataEvent(deUpdateState, 0);
    if (Active()) DataEvent(layout ? deLayoutChange : deDataSetChange, 0);
}

// ---- open and close ---------------------------------------------------------

std::vector<TqmtColumnDef> TqmtCustomMemTable::ColumnDefs() {
    // Turns the field definitions into the store's column list, recursing through child
    // definitions so nested types keep their tree; the display name is the field name.
    std::vector<TqmtColumnDef> defs;
    // A std::function is used so the lambda can call itself through the captured reference.
    std::function<void(TFieldDefs&, std::vector<TqmtColumnDef>&)> walk = [&](TFieldDefs& list,
                                                                             std::vector<TqmtColumnDef>& out) {
        for (int i = 0; i < list.Count(); ++i) {
            TFieldDef* d = list[i];
            TqmtColumnDef c;
            c.Name = d->Name();
            c.DisplayName = d->Name();
            c.DataType = d->DataType();
            c.Size = d->Size();
            if (d->HasChildDefs()) walk(d->ChildDefs(), c.Children);
            out.push_back(std::move(c));
        }
    };
    walk(FieldDefs(), defs);
    return defs;
}

void TqmtCustomMemTable::InternalInitFieldDefs() {
    // Persistent field objects define the columns: rebuild the definitions
    // from every data and internal-calc field.
    if (FieldCount() == 0) return;
    // With no data or internal-calc field, FieldDefs are left as they were. Otherwise they are
    // rebuilt in field order; lookup and calculated fields are skipped, and an internal-calc field
    // keeps that mark on its definition.
    bool any = false;
    for (TField* f : Fields().List()) any |= f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc;
    if (!any) return;
    FieldDefs().Clear();
    for (TField* f : Fields().List()) {
        if (f->FieldKind() != fkData && f->FieldKind() != fkInternalCalc) continue;
        TFieldDef* d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (f->FieldKind() == fkInternalCalc) d->SetInternalCalcField(true);
    }
}

void TqmtCustomMemTable::ResetAutoInc() {
    // The counter starts one below AutoIncMinValue, computed in Int64; a minimum of 1 gives 0.
    // Only the first ftAutoInc field in field order is kept.
    store_->SetAutoIncValue(static_cast<Int64>(store_->AutoIncMinValue()) - 1);
    autoIncField_ = nullptr;
    for (TField* f : Fields().List())
        if (f->DataType() == ftAutoInc) {
            autoIncField_ = f;
            break;
        }
}

// An attached table opens its owner first and then reuses the owner's layout. Otherwise, under the
// store guard, fields are made from the definitions, the table's events are bridged into the
// store's hooks, the layout is built and the cursor is opened.
void TqmtCustomMemTable::InternalOpen() {
    if (attachedTo_) {
        if (!attachedTo_->Active()) attachedTo_->Open();
        InternalOpenAttached();
        return;
    }
    TqmtStoreGuard g(*store_);
    InternalInitFieldDefs();
    // A table with no definitions after InternalInitFieldDefs cannot be opened.
    if (FieldDefs().Count() == 0) throw EMemTableError(qmtmsg::NoFields);
    // Records whether the field objects were made here from definitions.
    ownFieldsFromDefs_ = DefaultFields();
    if (DefaultFields()) CreateFields();
    SetBookmarkSize(qmtBookmarkSize);
    BindFields(true);
    ResetAutoInc();
    // The setup hook stays empty unless OnSetupField is assigned; field numbers with no field
    // object are skipped.
    TqmtSetupFieldHook setup;
    if (OnSetupField)
        setup = [this](int fieldNo, Byte& flags) {
            if (TField* f = FieldByNumber(fieldNo)) OnSetupField(this, f, flags);
        };
    store_->SetOwner(this);
    // The store's hooks are cleared before being set, so handlers from an earlier open do not
    // remain once the table's events are empty.
    store_->OnCompressField = nullptr;
    store_->OnDecompressField = nullptr;
    store_->OnCompareFields = nullptr;
    if (OnCompressField)
        store_->OnCompressField = [this](int fieldNo, std::string_view in, std::string& out) {
            out.assign(in);
            OnCompressField(this, FieldByNumber(fieldNo), out);
            return true;
        };
    if (OnDecompressField)
        store_->OnDecompressField = [this](int fieldNo, std::string_view in, std::string& out) {
            out.assign(in);
            OnDecompressField(this, FieldByNumber(fieldNo), out);
            return true;
        };
    if (OnCompareFields)
        store_->OnCompareFields = [this](const TqmtKeyField& f, const Byte* k, const Byte* r, Byte options,
                                         bool& fullMatch, int& result) {
            // result starts at 0, meaning equal, for the handler to change; fullMatch is passed
            // through as given.
            result = 0;
            OnCompareFields(this, f.Field, k, r, f.DataType, options, fullMatch, result);
            return true;
        };
    // The layout covers the stored columns plus CalcFieldsSize bytes for calculated values.
    store_->BuildLayout(ColumnDefs(), CalcFieldsSize(), setup);
    OpenCursorOnStore();
}

// An attached table builds no layout of its own; its fields bind to the owner's store. Unlike
// ResetAutoInc, the store's counter is left as the owner set it.
void TqmtCustomMemTable::InternalOpenAttached() {
    TqmtStoreGuard g(*store_);
    // The layout is the owner's: same definitions, so the same field numbers.
    FieldDefs().Assign(attachedTo_->FieldDefs());
    ownFieldsFromDefs_ = DefaultFields();
    if (DefaultFields()) CreateFields();
    SetBookmarkSize(qmtBookmarkSize);
    BindFields(true);
    autoIncField_ = nullptr;
    for (TField* f : Fields().List())
        if (f->DataType() == ftAutoInc) {
            autoIncField_ = f;
            break;
        }
    OpenCursorOnStore();
}

// Last step shared by both kinds of open. It allocates the set-key row, parses the detail keys and
// places the cursor before the first row. It drops the indexes and syncs them to the definitions,
// then reapplies the saved index choice. IndexFieldNames wins over IndexName, and both are copied
// before either setter runs.
void TqmtCustomMemTable::OpenCursorOnStore() {
    setKeyRow_ = store_->NewRecordBlock();
    detailKeys_.Clear();
    if (!detailFields_.empty()) ParseKeyFields(detailFields_, detailKeys_);
    cursorOpen_ = true;
    position_ = -1;
    rememberedPosition_ = -1;
    indexes_->DropAllIndexes();
    sortIndex_ = nullptr;
    currentIndex_ = indexes_->RowOrder();
    indexKeys_.Clear();
    indexes_->MarkAllUnordered();
    SyncIndexesWithDefs();
    std::string names = indexFieldNames_, name = indexName_;
    if (!names.empty())
        SetIndexFieldNames(names);
    else if (!name.empty())
        SetIndexName(name);
    // With a master range in force, the master key row is filled now so visibility checks have a
    // key to compare.
    if (MasterRangeActive()) FillMasterKey();
}

void TqmtCustomMemTable::DoAfterOpen() {
    // The flag keeps a nested call from loading window data, the persistent file or the filter a
    // second time. It is also reset on the error path, so a later open loads normally.
    if (!afterOpenRunning_) {
        afterOpenRunning_ = true;
        try {
            LoadWindowData();
            LoadPersistentFile();
            // Filter text set while the table was closed is parsed here, since SetFilterText
            // parses only on an active table.
            if (!Trim(Filter()).empty()) ParseFilter(Filter(), FilterOptions());
        } catch (...) {
            afterOpenRunning_ = false;
            throw;
        }
        afterOpenRunning_ = false;
    }
    // Cleared so the next DoBeforeClose fires the inherited event again.
    beforeCloseFired_ = false;
    TDataSet::DoAfterOpen();
}

void TqmtCustomMemTable::DoBeforeClose() {
    // Pending edits are cancelled before closing. The inherited before-close event fires at most
    // once per open.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    if (!beforeCloseFired_) {
        beforeCloseFired_ = true;
        TDataSet::DoBeforeClose();
    }
}

void TqmtCustomMemTable::SetActive(bool value) {
    // While loading from a stream, opening is deferred: streamedActive_ records the request only
    // when DesignActivation is set. The call returns unless it closes a table that is already
    // active, which goes through.
    if (ComponentState().Contains(csLoading)) {
        // A table stored as active opens once its window has finished
        // loading, when everything read after Active (formats, window data)
        // is in place; without DesignActivation it stays closed.
        streamedActive_ = value && designActivation_;
        if (value || !Active()) return;
    }
    // A persistent table saves its file before the inherited close runs, while its rows are still
    // present.
    if (!value && Active() && persistent_) SavePersistentFile();
    TDataSet::SetActive(value);
    // Cleared after a close so the before-close event fires again on the next one.
    if (!value) beforeCloseFired_ = false;
}

void TqmtCustomMemTable::InternalClose() {
    {
        TqmtStoreGuard g(*store_);
        // Only the store's owner, or a table on an ownerless store, empties every table and closes
        // the other tables on the store. Progress reports 0 and 100 around the emptying. Any other
        // table drops only its own indexes, rows and buffers.
        if (store_->Owner() == this || store_->Owner() == nullptr) {
            DoProgress(0, mtpcEmpty);
            store_->EmptyAllTables();
            DoProgress(100, mtpcEmpty);
            store_->CloseOtherTables(this);
        }
        indexes_->DropAllIndexes();
        sortIndex_ = nullptr;
        currentIndex_ = indexes_->RowOrder();
        currentIndex_->ClearRows();
        cursorOpen_ = false;
        position_ = -1;
        // The set-key and master key rows own their out-of-line values, so they are released with
        // them. The filter and override rows only point at rows held elsewhere and are just
        // cleared.
        if (setKeyRow_) store_->ReleaseRecord(setKeyRow_, true, false);
        setKeyRow_ = nullptr;
        if (masterKeyRow_) store_->ReleaseRecord(masterKeyRow_, true, false);
        masterKeyRow_ = nullptr;
        filterRow_ = nullptr;
        overrideRow_ = nullptr;
    }
    BindFields(false);
    // Fields made from definitions at open are destroyed; persistent field objects stay.
    if (DefaultFields()) DestroyFields();
    autoIncField_ = nullptr;
}

void TqmtCustomMemTable::StoreClientEmpty() {
    // Called when the store is emptied: pending edits are cancelled, every index loses its rows
    // and the cursor goes before the first row.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    indexes_->EmptyAllIndexes();
    position_ = -1;
    CursorPosChanged();
}

void TqmtCustomMemTable::StoreClientRefresh() {
    // Only a browsing table refreshes; one in edit or insert keeps its buffer.
    if (State() == dsBrowse) RefreshKeepingPlace();
}

void TqmtCustomMemTable::RefreshKeepingPlace() {
    if (!Active()) return;
    // Another table on the store (or a rollback) may have removed the row
    // this one stands on; then start again from the first row.
    bool gone = false;
    if (!IsEmpty()) {
        TqmtStoreGuard g(*store_);
        // The active buffer's bookmark entry leads back to the stored row; a null result or a
        // deleted status counts as gone.
        TqmtRecord* s = StoredRowOf(Rec(ActiveBuffer()));
        gone = !s || s->UpdateStatus == qmtDeleted;
    }
    if (gone)
        First();
    else
        Refresh();
}

void TqmtCustomMemTable::StoreClientRebuildIndexes() {
    // Reorders only indexes marked unordered; ordered ones are left alone.
    for (int i = 0; i < indexes_->Count(); ++i) {
        TqmtIndex* x = indexes_->At(i);
        if (!x->Ordered()) x->RefreshIndex();
    }
}

void TqmtCustomMemTable::StoreClientMaintainIndexes(int change, TqmtRecord* stored, int position,
                                                    TqmtRecord* newValues) {
    // Passes the store's change to every index. The value returned is kept in rememberedPosition_,
    // which each open resets to -1.
    rememberedPosition_ = indexes_->MaintainIndexes(change, stored, position, newValues, currentIndex_, enableIndexes_);
}

void TqmtCustomMemTable::EnsureCurrentIndex() {
    // Ordering is lazy: the current index is reordered on first use after it became unordered, but
    // not while loading_ is set.
    if (cursorOpen_ && !loading_ && !currentIndex_->Ordered()) currentIndex_->RefreshIndex();
}

void TqmtCustomMemTable::IndexRefreshed(TqmtIndex* index) {
    // Keeps position_ inside a shrunken current index: with position_ 9 and a refreshed count of
    // 5, the cursor moves to 4, and to -1 if the index is now empty.
    if (index == currentIndex_ && position_ >= index->Count()) position_ = index->Count() - 1;
}

bool TqmtCustomMemTable::IndexAcceptsRow(TqmtIndex* index, TqmtRecord* row) {
    // While OnFilterIndex runs, overrideRow_ makes field reads see the candidate row. The previous
    // override is restored even if the handler throws, so nested calls unwind in order.
    if (!OnFilterIndex) return true;
    TqmtRecord* saved = overrideRow_;
    overrideRow_ = row;
    bool accept = true;
    try {
        OnFilterIndex(this, index, accept);
    } catch (...) {
        overrideRow_ = saved;
        throw;
    }
    overrideRow_ = saved;
    return accept;
}

// ---- buffers ----------------------------------------------------------------

TRecordBuffer TqmtCustomMemTable::AllocRecordBuffer() {
    // Working buffers are record blocks of the built layout, so none can be made before open has
    // built it.
    if (!store_->LayoutBuilt()) throw EMemTableError(qmtmsg::NoFields);
    TqmtRecord* r = store_->NewRecordBlock();
    InternalInitRecord(reinterpret_cast<TRecordBuffer>(r));
    return reinterpret_cast<TRecordBuffer>(r);
}

void TqmtCustomMemTable::FreeRecordBuffer(TRecordBuffer& buffer) {
    // A working buffer owns the out-of-line values written into it.
    if (buffer) store_->ReleaseRecord(Rec(buffer), true, false);
    buffer = nullptr;
}

int TqmtCustomMemTable::GetRecordSize() { return store_->BlockSize(); }

void TqmtCustomMemTable::InternalInitRecord(TRecordBuffer buffer) {
    // Clears values and resets the block, then writes -1 as the slot and serial of every attached
    // table's bookmark entry (bytes 0-3 and 4-7 of each entry).
    TqmtRecord* r = Rec(buffer);
    store_->ReleaseOutOfLineValues(r);
    store_->ResetRecord(r);
    const Integer none = -1;
    for (int i = 0; i < store_->AttachMaxCount(); ++i) {
        Byte* e = store_->BookmarkEntry(r, i);
        std::memcpy(e, &none, 4);
        std::memcpy(e + 4, &none, 4);
    }
}

void TqmtCustomMemTable::ClearCalcFields(TRecordBuffer buffer) {
    // Calculated values sit after the fixed part of the block, from FixedSize to FixedSize plus
    // CalcSize.
    TqmtRecord* r = Rec(buffer);
    if (store_->CalcSize() > 0) std::memset(r->Data + store_->FixedSize(), 0, static_cast<size_t>(store_->CalcSize()));
}

void TqmtCustomMemTable::CalcFieldsOf(TqmtRecord* row) {
    // Computes calculated fields directly in the given row when the table has any.
    if (CalcFieldsSize() > 0 && row) GetCalcFields(reinterpret_cast<TRecordBuffer>(row));
}

// Copies a stored row into a working buffer after releasing the buffer's old out-of-line values.
// FetchPos records the current index position, so InternalSetToRecord can often skip a search.
// Only this table's bookmark entry is written: the slot in bytes 0-3, the serial in 4-7 and the
// bookmark flag in byte 8.
void TqmtCustomMemTable::FillBuffer(TqmtRecord* buffer, TqmtRecord* stored) {
    store_->ReleaseOutOfLineValues(buffer);
    store_->ResetRecord(buffer);
    store_->CopyRecordContents(stored, buffer);
    buffer->Flags = 0;
    buffer->FetchPos = position_;
    Byte* e = store_->BookmarkEntry(buffer, attachNo_);
    std::memcpy(e, &stored->Slot, 4);
    std::memcpy(e + 4, &stored->Serial, 4);
    e[8] = static_cast<Byte>(bfCurrent);
    if (recalcOnFetch_ && CalcFieldsSize() > 0) GetCalcFields(reinterpret_cast<TRecordBuffer>(buffer));
}

TqmtRecord* TqmtCustomMemTable::StoredRowOf(TqmtRecord* buffer) const {
    // Reverses FillBuffer's bookmark: it reads the slot and serial from this table's entry and
    // asks the store for the live row. memcpy avoids depending on the entry's alignment.
    const Byte* e = store_->BookmarkEntry(buffer, attachNo_);
    Integer slot, serial;
    std::memcpy(&slot, e, 4);
    std::memcpy(&serial, e + 4, 4);
    return store_->StoredRow(slot, serial);
}

// ---- the current row and field access ---------------------------------------

TqmtRecord* TqmtCustomMemTable::CurrentRow() {
    // Picks the row that field reads and writes use. An override set by filter, index or
    // evaluation code wins over the dataset state. For old values it walks the stored row's
    // Previous chain to its end, and falls back to the buffer when the row has no slot or the
    // store has no row there.
    if (overrideRow_) return overrideRow_;
    switch (State()) {
        case dsBrowse:
            return IsEmpty() ? nullptr : Rec(ActiveBuffer());
        case dsSetKey:
            return setKeyRow_;
        case dsCalcFields:
            return Rec(CalcBuffer());
        case dsFilter:
            return filterRow_;
        case dsOldValue: {
            TqmtRecord* b = Rec(ActiveBuffer());
            if (!b || b->Slot < 0) return b;
            TqmtRecord* s = store_->SlotRow(b->Slot);
            while (s && s->Previous) s = s->Previous;
            return s ? s : b;
        }
        case dsEdit:
        case dsInsert:
        case dsNewValue:
        case dsCurValue:
        case dsBlockRead:
            return Rec(ActiveBuffer());
        default:
            return nullptr;
    }
}

TqmtKeyField TqmtCustomMemTable::KeyFieldOf(TField* field) const {
    // Builds a compare key. Stored fields are found by field number; other fields are found by
    // offset and size in the calculated area and marked with FieldNo 0.
    TqmtKeyField k;
    k.Field = field;
    k.DataType = field->DataType();
    k.Name = field->FieldName();
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
        k.FieldNo = field->FieldNo();
    } else {
        k.FieldNo = 0;
        k.CalcOffset = field->Offset();
        k.ValueSize = field->DataSize();
    }
    return k;
}

bool TqmtCustomMemTable::GetFieldData(TField* field, void* buffer) {
    // Returns false when there is no current row or the value is null; a null buffer only asks
    // whether a value is present. Each value is one presence byte followed by its data.
    if (!cursorOpen_) return false;
    TqmtStoreGuard g(*store_);
    TqmtRecord* row = CurrentRow();
    if (!row) return false;
    const int no = field->FieldNo();
    // Stored means a data or internal-calc field with a positive field number; every other field
    // lives in the calculated area at the field's offset.
    const bool stored = (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) && no > 0;
    if (!stored) {
        const Byte* p = store_->CalcValuePointer(row, field->Offset());
        if (!p || p[0] == qmtNull) return false;
        if (buffer) std::memcpy(buffer, p + 1, static_cast<size_t>(field->DataSize()));
        return true;
    }
    const Byte* p = store_->FieldValuePointer(row, no);
    if (!p || p[0] == qmtNull) return false;
    if (!buffer) return true;
    // Out-of-line text is read from the store, cut to the field's size and padded with zeros. A
    // blob only reports presence; its content is not copied here.
    if (store_->IsOutOfLine(no)) {
        if (TqmtCommon::IsBlobType(store_->FieldType(no))) return true;
        std::string value;
        if (!store_->ReadOutOfLine(row, no, value)) return false;
        const size_t cap = static_cast<size_t>(store_->FieldValueSize(no));
        size_t n = value.size() < cap ? value.size() : cap;
        std::memcpy(buffer, value.data(), n);
        if (n < cap) std::memset(static_cast<char*>(buffer) + n, 0, cap - n);
        return true;
    }
    std::memcpy(buffer, p + 1, static_cast<size_t>(store_->FieldValueSize(no)));
    return true;
}

namespace {
// Zeroes the rest of a text value. Most values fill or nearly fill their
// field (one-character answers): small tails take a few fixed-size stores
// instead of a library call per value written.
inline void ZeroTail(Byte* p, size_t n) {
    static constexpr Byte zeros[8] = {};
    // Above 15 bytes the library call is used. At or below, the bits of n choose stores of 8, 4, 2
    // and 1 bytes: n = 13 (8+4+1) writes 8, then 4, then 1 byte.
    if (n > 15) {
        std::memset(p, 0, n);
        return;
    }
    if (n & 8) {
        std::memcpy(p, zeros, 8);
        p += 8;
    }
    if (n & 4) {
        std::memcpy(p, zeros, 4);
        p += 4;
    }
    if (n & 2) {
        std::memcpy(p, zeros, 2);
        p += 2;
    }
    if (n & 1) *p = 0;
}
}  // namespace

// Writes one value into a row with no checks or events; SetFieldData and SetValueFromVariant add
// those. A null buffer marks the value null, and for in-line stored fields it also zeroes the data
// bytes. Blob fields are not written here.
void TqmtCustomMemTable::WriteFieldValue(TqmtRecord* row, TField* field, const void* buffer) {
    const int no = field->FieldNo();
    const bool stored = (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) && no > 0;
    if (!stored) {
        Byte* p = store_->CalcValuePointer(row, field->Offset());
        if (!p) return;
        p[0] = buffer ? qmtPresent : qmtNull;
        if (buffer) std::memcpy(p + 1, buffer, static_cast<size_t>(field->DataSize()));
        return;
    }
    const TFieldType type = store_->FieldType(no);
    const int size = store_->FieldValueSize(no);
    const bool text = type == ftString || type == ftFixedChar;
    if (store_->IsOutOfLine(no)) {
        if (TqmtCommon::IsBlobType(type)) return;
        if (buffer && text) {
            // Text is cut to the field's size without splitting a character.
            const char* src = static_cast<const char*>(buffer);
            size_t n = strnlen(src, static_cast<size_t>(size - 1));
            while (n > 0 && n == static_cast<size_t>(size - 1) && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
                --n;
            std::string v(src, n);
            // Padded with zeros to exactly the field's size, which is the length WriteOutOfLine is
            // given.
            v.resize(static_cast<size_t>(size), '\0');
            store_->WriteOutOfLine(row, no, v.data(), size);
        } else {
            store_->WriteOutOfLine(row, no, buffer, size);
        }
        return;
    }
    Byte* p = store_->FieldValuePointer(row, no);
    if (!buffer) {
        p[0] = qmtNull;
        std::memset(p + 1, 0, static_cast<size_t>(size));
        return;
    }
    p[0] = qmtPresent;
    if (text) {
        // Copy up to the terminator or the field's size, whichever is first
        // (values are short: a plain loop beats the library calls).
        const char* src = static_cast<const char*>(buffer);
        // cap is size-1. For size 5 and 'abcé', with é stored as bytes C3 A9: four bytes are
        // copied, src[4] = A9 is a continuation byte so n drops to 3, and the lead byte C3 is left
        // out. ZeroTail then zeroes bytes 3 and 4.
        const size_t cap = static_cast<size_t>(size - 1);
        Byte* dst = p + 1;
        size_t n = 0;
        while (n < cap && src[n] != '\0') {
            dst[n] = static_cast<Byte>(src[n]);
            ++n;
        }
        // Never keep half of a character cut at the size limit.
        if (n == cap)
            while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
        ZeroTail(dst + n, static_cast<size_t>(size) - n);
    } else {
        std::memcpy(p + 1, buffer, static_cast<size_t>(size));
    }
}

void TqmtCustomMemTable::SetFieldData(TField* field, const void* buffer) {
    if (!cursorOpen_) return;
    TqmtStoreGuard g(*store_);
    const TDataSetState st = State();
    // Writes are allowed only in states that have a writable row. Read-only checks are skipped in
    // set-key state and when ignoreReadOnly_ is set.
    if (st != dsEdit && st != dsInsert && st != dsSetKey && st != dsCalcFields && st != dsFilter &&
        st != dsNewValue && st != dsInternalCalc)
        DatabaseError(DBConsts::SNotInEditMode);
    if (!ignoreReadOnly_ && st != dsSetKey && (readOnly_ || field->ReadOnly()))
        DatabaseErrorFmt(DBConsts::SFieldIsReadOnly, {field->DisplayName()});
    // Editing and inserting (nearly every write) work on the active buffer.
    TqmtRecord* row = !overrideRow_ && (st == dsInsert || st == dsEdit) ? Rec(ActiveBuffer()) : CurrentRow();
    if (!row) return;
    // Data and calculated fields are validated; lookup fields are not.
    if (field->FieldKind() == fkData || field->FieldKind() == fkCalculated || field->FieldKind() == fkInternalCalc)
        field->Validate(buffer);
    WriteFieldValue(row, field, buffer);
    // A changed data field sets qmtFieldChanged in the store's per-field flags.
    if (field->FieldKind() == fkData && field->FieldNo() > 0) store_->FieldFlags(field->FieldNo()) |= qmtFieldChanged;
    // Writes made during calculation, filtering or new-value state raise no field-change event.
    if (st != dsCalcFields && st != dsFilter && st != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// Converts a variant into the field's native bytes in a zeroed scratch buffer, then writes it. The
// buffer is at least 17 bytes, so the 8-byte cases fit even for small fields, with one byte beyond
// the data size for a text terminator. Null or empty variants store null; unlisted types return
// without writing.
void TqmtCustomMemTable::SetValueFromVariant(TqmtRecord* row, TField* field, const Variant& value) {
    TqmtStoreGuard g(*store_);
    if (!row || !field) return;
    if (value.IsNull() || value.IsEmpty()) {
        WriteFieldValue(row, field, nullptr);
        return;
    }
    std::vector<char> buf(static_cast<size_t>(std::max(field->DataSize(), 16)) + 1, '\0');
    void* b = buf.data();
    switch (field->DataType()) {
        case ftString:
        case ftFixedChar: {
            std::string s = value.AsString();
            size_t n = std::min(s.size(), buf.size() - 1);
            std::memcpy(b, s.data(), n);
            break;
        }
        case ftSmallint: {
            SmallInt v = value.AsSmallInt();
            std::memcpy(b, &v, 2);
            break;
        }
        case ftWord: {
            Word v = static_cast<Word>(value.AsInteger());
            std::memcpy(b, &v, 2);
            break;
        }
        case ftBoolean: {
            // Booleans are stored as a 2-byte 0 or 1.
            Word v = value.AsBoolean() ? 1 : 0;
            std::memcpy(b, &v, 2);
            break;
        }
        case ftInteger:
        case ftAutoInc: {
            Integer v = value.AsInteger();
            std::memcpy(b, &v, 4);
            break;
        }
        case ftFloat:
        case ftCurrency: {
            double v = value.AsDouble();
            std::memcpy(b, &v, 8);
            break;
        }
        case ftDate:
        case ftTime:
        case ftDateTime: {
            // Numbers and date variants convert directly; other variants, such as text, go through
            // VarToDateTime. DataConvert then turns the TDateTime into the field's native date
            // format.
            TDateTime dt = VarIsNumeric(value) || VarType(value) == varDate ? value.AsDateTime()
                                                                           : VarToDateTime(value);
            DataConvert(field, &dt, b, true);
            break;
        }
        case ftLargeint: {
            // A float variant is truncated toward zero by the cast, so 2.9 becomes 2.
            Int64 v = VarIsFloat(value) ? static_cast<Int64>(value.AsDouble()) : value.AsInt64();
            std::memcpy(b, &v, 8);
            break;
        }
        default:
            return;
    }
    WriteFieldValue(row, field, b);
    if (field->FieldKind() == fkData && field->FieldNo() > 0) store_->FieldFlags(field->FieldNo()) |= qmtFieldChanged;
}

// Assigns key values to a row by field-name list. A single non-array variant is valid only for one
// field. An array must be one-dimensional and supply an element for each field, taken from its low
// bound upward; extra elements are ignored. Fields 'A;B' with an array bounded 1..3 use elements 1
// and 2.
void TqmtCustomMemTable::SetKeyValues(TqmtRecord* row, const std::string& fieldNames, const Variant& values) {
    std::vector<TField*> list;
    GetFieldList(list, fieldNames);
    if (VarIsArray(values)) {
        if (VarArrayDimCount(values) > 1) throw EMemTableError(qmtmsg::BadDimensions);
    } else if (list.size() > 1) {
        throw EMemTableError(qmtmsg::MoreFieldsThanValues);
    }
    if (list.empty()) throw EMemTableError(qmtmsg::NoFields);
    if (!VarIsArray(values)) {
        SetValueFromVariant(row, list[0], values);
        return;
    }
    int low = VarArrayLowBound(values), high = VarArrayHighBound(values);
    for (size_t i = 0; i < list.size(); ++i) {
        int at = low + static_cast<int>(i);
        if (at > high) throw EMemTableError(qmtmsg::MoreFieldsThanValues);
        SetValueFromVariant(row, list[i], values[at]);
    }
}

// ---- visibility and navigation -------------------------------------------------

bool TqmtCustomMemTable::AnyVisibilityRule() {
    // When this is false, every row in the current index is visible, so counts and steps skip
    // per-row checks. Deleted rows still in the store count as a rule because IsRowVisible hides
    // them.
    return store_->DeletedCount() > 0 || (Filtered() && (OnFilterRecord || filterExpr_)) || MasterRangeActive();
}

bool TqmtCustomMemTable::IsRowVisible(TqmtRecord* row, bool force) {
    // force makes the master range and filter apply even when the table is not filtered, as
    // FindRecord uses it. The checks run in order: deleted status, master range, then the filter.
    if (!force && !AnyVisibilityRule()) return true;
    if (row->UpdateStatus == qmtDeleted) return false;
    if (MasterRangeActive()) {
        const TqmtFieldList& keys = MasterKeyList();
        // Only as many key fields as the master link has are compared: three detail keys and two
        // master fields compare two. A missing master key row hides every row.
        const int n = std::min(static_cast<int>(masterLink_->Fields().size()), keys.Count());
        if (!masterKeyRow_ || store_->CompareKeyFields(keys, n, masterKeyRow_, row, false, false, 0) != 0)
            return false;
    }
    if (!(force || Filtered()) || (!OnFilterRecord && !filterExpr_)) return true;
    TqmtRecord* saved = filterRow_;
    filterRow_ = row;
    // The filter runs in dsFilter state with filterRow_ set, so field reads see the candidate row.
    // OnFilterRecord goes first, and the expression is evaluated only if the handler accepted the
    // row.
    TDataSetState st = SetTempState(dsFilter);
    bool accept = true;
    try {
        if (recalcOnIndex_) CalcFieldsOf(row);
        if (OnFilterRecord) OnFilterRecord(this, accept);
        if (accept && filterExpr_) accept = EvaluateFilter(row, *filterExpr_);
    } catch (...) {
        RestoreState(st);
        filterRow_ = saved;
        throw;
    }
    RestoreState(st);
    filterRow_ = saved;
    return accept;
}

// Moves position_ to the next visible row of the current index. Running off the end parks it at
// count, one past the last row: with count 3 and position 2, it returns false with position_ 3.
bool TqmtCustomMemTable::StepNext(bool force) {
    const int count = CurrentCount();
    for (;;) {
        if (position_ < count) ++position_;
        if (position_ >= count) {
            position_ = count;
            return false;
        }
        if (IsRowVisible(RowAt(position_), force)) return true;
    }
}

// Mirrors StepNext and stops at -1 before the first row. A position beyond count is first pulled
// back to count, so the first step lands on the last row.
bool TqmtCustomMemTable::StepPrior(bool force) {
    const int count = CurrentCount();
    if (position_ > count) position_ = count;
    for (;;) {
        if (position_ >= 0) --position_;
        if (position_ < 0) {
            position_ = -1;
            return false;
        }
        if (IsRowVisible(RowAt(position_), force)) return true;
    }
}

TGetResult TqmtCustomMemTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    TqmtStoreGuard g(*store_);
    EnsureCurrentIndex();
    switch (mode) {
        case gmCurrent:
            if (position_ >= CurrentCount()) return grEOF;
            if (position_ < 0) return grBOF;
            // gmCurrent reports EOF instead of skipping when the row under the cursor is no longer
            // visible; on success the buffer is filled from the row at position_.
            if (!IsRowVisible(RowAt(position_), false)) return grEOF;
            break;
        case gmNext:
            if (!StepNext(false)) return grEOF;
            break;
        case gmPrior:
            if (!StepPrior(false)) return grBOF;
            break;
    }
    FillBuffer(Rec(buffer), RowAt(position_));
    return grOK;
}

// Searches with force set, so filter and master range apply even when Filtered is off. A restart
// first moves the cursor outside the index in the search direction. With no match, no Resync or
// after-scroll event runs and Found stays false.
bool TqmtCustomMemTable::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    EnsureCurrentIndex();
    bool ok;
    if (goForward) {
        if (restart) PositionBeforeFirst();
        ok = StepNext(true);
    } else {
        if (restart) PositionAfterLast();
        ok = StepPrior(true);
    }
    if (!ok) {
        CursorPosChanged();
        return false;
    }
    Resync(0);
    SetFound(true);
    DoAfterScroll();
    return true;
}

int TqmtCustomMemTable::GetRecordCount() {
    if (!cursorOpen_) DatabaseError(DBConsts::SDataSetClosed);
    TqmtStoreGuard g(*store_);
    EnsureCurrentIndex();
    // Without visibility rules the index size is the count; otherwise every row is tested, one
    // visibility check and possibly one filter event per row.
    if (!AnyVisibilityRule()) return CurrentCount();
    int n = 0;
    for (int p = 0; p < CurrentCount(); ++p) n += IsRowVisible(RowAt(p), false);
    return n;
}

int TqmtCustomMemTable::GetRecNo() {
    if (!Active() || IsEmpty()) return -1;
    TRecordBuffer b = ActiveBuffer();
    if (!b) return -1;
    // RecNo is FetchPos plus one, so it is 1-based and counts index positions, hidden rows
    // included; -1 means no row.
    int fetch = Rec(b)->FetchPos;
    return fetch < 0 ? -1 : fetch + 1;
}

void TqmtCustomMemTable::SetRecNoValue(int value) {
    CheckActive();
    EnsureCurrentIndex();
    int current = GetRecNo();
    // Values outside 1..CurrentCount, or equal to the current number, are ignored. With no current
    // number the cursor jumps straight to the position; otherwise it moves by the difference, so
    // going from 3 to 7 is MoveBy(4).
    if (value < 1 || value > CurrentCount() || value == current) return;
    if (current < 0) {
        CheckBrowseMode();
        DoBeforeScroll();
        position_ = value - 1;
        Resync(0);
        DoAfterScroll();
    } else {
        MoveBy(value - current);
    }
    CursorPosChanged();
}

void TqmtCustomMemTable::InternalSetToRecord(TRecordBuffer buffer) {
    TqmtRecord* r = Rec(buffer);
    EnsureCurrentIndex();
    // The buffer usually knows its position; check it before searching.
    if (r->FetchPos >= 0 && r->FetchPos < CurrentCount()) {
        TqmtRecord* at = RowAt(r->FetchPos);
        // Slot and serial must both match, so a row that now holds the same slot under another
        // serial is not taken for this one; otherwise the bookmark lookup finds the row.
        if (at->Slot == r->Slot && at->Serial == r->Serial) {
            position_ = r->FetchPos;
            return;
        }
    }
    TBookmark bm;
    GetBookmarkData(buffer, bm);
    InternalGotoBookmark(bm);
}

void TqmtCustomMemTable::SetFiltered(bool value) {
    if (value == Filtered()) return;
    TDataSet::SetFiltered(value);
    // The rows seen change with the switch: refill the record window so
    // data-aware controls do not keep showing the rows of the other state.
    if (Active()) First();
}

void TqmtCustomMemTable::SetFilterText(const std::string& value) {
    // A change drops the old parsed expression at once. The new text is parsed only on an active
    // table, since DoAfterOpen parses it otherwise; a filtered table then moves to its first row.
    if (value == Filter()) return;
    filterExpr_.reset();
    TDataSet::SetFilterText(value);
    if (Active() && !Trim(value).empty()) ParseFilter(value, FilterOptions());
    if (Active() && Filtered()) First();
}

void TqmtCustomMemTable::SetFilterOptions(TFilterOptions value) {
    // New options matter only when there is filter text: it is reparsed with them, and a filtered
    // table refills from its first row.
    if (value == FilterOptions()) return;
    TDataSet::SetFilterOptions(value);
    if (Active() && !Trim(Filter()).empty()) {
        ParseFilter(Filter(), value);
        if (Filtered()) First();
    }
}

void TqmtCustomMemTable::ParseFilter(const std::string& text, TFilterOptions options) {
    // Blank or whitespace-only text leaves no expression, so only OnFilterRecord can filter.
    filterExpr_.reset();
    if (Trim(text).empty()) return;
    filterExpr_ = std::make_unique<TqmtFilterExpr>(this, text, options);
}

bool TqmtCustomMemTable::EvaluateFilter(TqmtRecord* row, const TqmtFilterExpr& filter) {
    // Evaluates the parsed tree against the given row by making it the override row for field
    // reads; the previous override is restored on success and on error.
    TqmtRecord* saved = overrideRow_;
    overrideRow_ = row;
    try {
        const bool result = qmtEvaluateNode(*this, filter.Root()).AsBoolean();
        overrideRow_ = saved;
        return result;
    } catch (...) {
        overrideRow_ = saved;
        throw;
    }
}

void TqmtCustomMemTable::SetBlockReadSize(int value) {
    TDataSet::SetBlockReadSize(value);
}

void TqmtCustomMemTable::InternalHandleException() {}

TUpdateStatus TqmtCustomMemTable::UpdateStatus() {
    // Reports the stored status of the current row, or of the override row if one is set; with no
    // row or a closed table it falls back to the inherited result.
    TqmtRecord* row = Active() ? CurrentRow() : nullptr;
    if (row) return static_cast<TUpdateStatus>(row->UpdateStatus);
    return TDataSet::UpdateStatus();
}
