// TqmtCustomMemTable: editing, bookmarks, searching, loading and saving.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "memtable/MemTable.h"
#include "memtable/BlobStream.h"
#include "memtable/DeltaHandler.h"
#include "memtable/StreamFormat.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DataSource.h"

// ---- editing ------------------------------------------------------------------

TStream* TqmtCustomMemTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    return new TqmtBlobStream(field, mode);
}

// The link is kept two-way: the old handler loses its table, and a handler taken from another
// table is cleared from that table, so the handler and this table end up pointing at each other.
// Setting the current handler again changes nothing.
void TqmtCustomMemTable::SetDeltaHandler(TqmtCustomDeltaHandler* handler) {
    if (handler == deltaHandler_) return;
    if (deltaHandler_) deltaHandler_->table_ = nullptr;
    deltaHandler_ = handler;
    if (handler) {
        if (handler->table_ && handler->table_ != this) handler->table_->deltaHandler_ = nullptr;
        handler->table_ = this;
    }
}

void TqmtCustomMemTable::BlobChanged(TField* field) {
    // A field whose number is 0 or above the store's field count gets no changed flag, but the
    // record is still marked modified and the field-change event is still raised.
    if (field->FieldNo() > 0 && field->FieldNo() <= store_->FieldCount())
        store_->FieldFlags(field->FieldNo()) |= qmtFieldChanged;
    SetModified(true);
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

void TqmtCustomMemTable::DoBeforeInsert() {
    // The record number where the insert starts is kept for InternalPost, which passes it as the
    // position hint to index maintenance.
    insertRecNo_ = GetRecNo();
    TDataSet::DoBeforeInsert();
}

// Changed flags are cleared when an insert starts, so only the fields set during this insert are
// flagged when it is posted.
void TqmtCustomMemTable::InternalInsert() { store_->ClearChangedFlags(); }

void TqmtCustomMemTable::InternalEdit() {}

// Values are applied in a fixed order, and each step can overwrite the one before it. Field
// defaults come first, except on Largeint fields. Master key values come next, then the base
// class's new-record handling. The auto-increment value is set last, to the store's counter plus
// one, unless ignoreAutoInc_ is set.
void TqmtCustomMemTable::DoOnNewRecord() {
    TqmtRecord* row = Rec(ActiveBuffer());
    for (TField* f : Fields().List())
        if (!f->DefaultExpression().empty() && f->DataType() != ftLargeint)
            SetValueFromVariant(row, f, Variant(f->DefaultExpression()));
    // A detail row starts with its master's key values.
    if (MasterRangeActive()) {
        const TqmtFieldList& keys = MasterKeyList();
        const auto& master = MasterLink().Fields();
        // Only as many fields as both lists hold are copied. With two master fields and three key
        // fields, only the first two key fields are set.
        const int n = std::min(static_cast<int>(master.size()), keys.Count());
        for (int i = 0; i < n; ++i)
            SetValueFromVariant(row, keys.Field(i).Field, master[static_cast<size_t>(i)]->AsVariant());
    }
    TDataSet::DoOnNewRecord();
    if (autoIncField_ && !ignoreAutoInc_)
        SetValueFromVariant(row, autoIncField_, Variant(static_cast<long long>(store_->AutoIncValue() + 1)));
}

void TqmtCustomMemTable::DoBeforePost() {
    TDataSet::DoBeforePost();
    // A posted auto-increment value above the store's counter raises the counter. If the counter
    // is 10 and the value 50 is posted, the counter becomes 50 and the next new record proposes
    // 51. Lower values leave the counter as it is.
    if (autoIncField_ && !autoIncField_->IsNull()) {
        TqmtStoreGuard g(*store_);
        Int64 v = autoIncField_->AsLargeInt();
        if (v > store_->AutoIncValue()) store_->SetAutoIncValue(v);
    }
}

// Posting takes two paths. An edit updates the stored row that the working buffer stands for. An
// insert copies the working buffer into a new stored block. Both check unique keys first. The edit
// check passes the stored row so that the row does not clash with itself.
void TqmtCustomMemTable::InternalPost() {
    TDataSet::InternalPost();
    TqmtStoreGuard g(*store_);
    TqmtRecord* w = Rec(ActiveBuffer());
    if (State() == dsEdit) {
        TqmtRecord* s = StoredRowOf(w);
        if (!s) throw EMemTableError(qmtmsg::BookmarkRowGone);
        indexes_->CheckUniqueKeys(w, s, enableIndexes_);
        if (Modified()) {
            // In mtvmAllSinceCheckPoint mode, every posted edit saves a version. Otherwise only
            // the first edit of an unmodified row saves one, so the original values are the ones
            // kept.
            if (store_->EnableVersioning() &&
                (store_->VersioningMode() == mtvmAllSinceCheckPoint || w->UpdateStatus == qmtUnmodified)) {
                w->UpdateStatus = qmtModified;
                TqmtRecord* old = store_->CloneRecord(s, true);
                // ReleaseRecord follows a record's Previous link only when that record is
                // store-owned, so this flag lets a later release reach versions older than this
                // copy.
                old->Flags |= qmtStoreOwned;
                w->Previous = old;
            }
            store_->SetDataModified(true);
            // Indexes are updated before the contents move, while the stored row still has its old
            // values and the working row has the new ones. Change kind 1 is used for edits here;
            // inserts pass 0 and deletes pass 2.
            store_->UpdateAllIndexes(this, 1, position_, w, s);
            store_->MoveRecordContents(w, s);
            s->Flags |= qmtStoreOwned;
            s->TransLevel = store_->TransactionLevel();
        }
    } else {
        indexes_->CheckUniqueKeys(w, nullptr, enableIndexes_);
        // The clone gets its own copies of the out-of-line values, so the working buffer's buffers
        // are freed next.
        TqmtRecord* s = store_->CloneRecord(w, true);
        store_->ReleaseOutOfLineValues(w);
        s->FetchPos = -1;
        try {
            store_->StoreRecord(s);
        } catch (const EMemTableFatalError&) {
            // The row is stored; the counter warning still reaches the user.
            s->TransLevel = store_->TransactionLevel();
            // Without this step the row would sit in a slot but be missing from every index.
            store_->UpdateAllIndexes(this, 0, -1, s, s);
            throw;
        }
        s->TransLevel = store_->TransactionLevel();
        // Byte 8 of the bookmark entry holds the bookmark flag. A row appended at the end (bfEOF)
        // gets hint -1; any other insert uses the record number saved in DoBeforeInsert.
        const Byte flag = store_->BookmarkEntry(w, attachNo_)[8];
        const int hint = flag == static_cast<Byte>(bfEOF) ? -1 : insertRecNo_;
        // The value is reset so that any value present after the index update came from this
        // insert. That value moves the cursor to the new row.
        rememberedPosition_ = -1;
        store_->UpdateAllIndexes(this, 0, hint, s, s);
        if (rememberedPosition_ >= 0) position_ = rememberedPosition_;
        store_->SetDataModified(true);
    }
    store_->ClearChangedFlags();
}

void TqmtCustomMemTable::InternalAddRecord(TRecordBuffer buffer, bool append) {
    (void)buffer;
    (void)append;
    // The buffer and append arguments are ignored; the active buffer is posted as usual.
    InternalPost();
}

void TqmtCustomMemTable::DoAfterPost() {
    if (attachedAutoRefresh_) store_->RefreshOtherTables(this);
    // The remembered position is applied only once: it is cleared here, then the cursor is moved
    // and the buffers resynced.
    if (autoReposition_ && rememberedPosition_ >= 0) {
        position_ = rememberedPosition_;
        rememberedPosition_ = -1;
        CursorPosChanged();
        Resync(0);
    }
    TDataSet::DoAfterPost();
}

void TqmtCustomMemTable::InternalDelete() {
    TqmtStoreGuard g(*store_);
    EnsureCurrentIndex();
    // An out-of-range position, such as on an empty table, deletes nothing and raises nothing.
    if (position_ < 0 || position_ >= CurrentCount()) return;
    TqmtRecord* s = RowAt(position_);
    // Indexes are updated while the row still holds its values.
    store_->UpdateAllIndexes(this, 2, position_, nullptr, s);
    // With versioning on, the row stays in its slot, marked deleted, with a saved copy, so a
    // rollback can bring it back. Without versioning, the row and its versions are freed.
    if (store_->EnableVersioning()) {
        TqmtRecord* old = store_->CloneRecord(s, true);
        old->Flags |= qmtStoreOwned;
        s->Previous = old;
        s->UpdateStatus = qmtDeleted;
        s->TransLevel = store_->TransactionLevel();
        store_->AddDeleted(1);
    } else {
        store_->DropRecord(s);
    }
    store_->SetDataModified(true);
    // The position is clamped to the new end. Deleting row 4 of 5 leaves position 3; deleting the
    // only row leaves -1.
    if (position_ >= CurrentCount()) position_ = CurrentCount() - 1;
}

void TqmtCustomMemTable::DoAfterDelete() {
    if (attachedAutoRefresh_) store_->RefreshOtherTables(this);
    TDataSet::DoAfterDelete();
}

void TqmtCustomMemTable::EmptyTableRows() {
    if (!cursorOpen_) return;
    // A pending edit or insert is cancelled first, so its buffer is not posted against the emptied
    // store.
    if (State() == dsEdit || State() == dsInsert) Cancel();
    DisableControls();
    // Controls are enabled again on both the normal path and the error path.
    try {
        TqmtStoreGuard g(*store_);
        DoProgress(0, mtpcEmpty);
        store_->EmptyAllTables();
        ResetAutoInc();
        DoProgress(100, mtpcEmpty);
        First();
        store_->RefreshOtherTables(this);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ---- bookmarks ------------------------------------------------------------------

namespace {

// Holds the three 4-byte integers a bookmark carries, in order: slot, serial and store identity.
struct BookmarkParts {
    Integer slot = -1, serial = -1, identity = -1;
};

bool DecodeBookmark(const TBookmark& b, BookmarkParts& p) {
    // Only a bookmark of exactly qmtBookmarkSize bytes is accepted. The first 8 bytes are the
    // per-table bookmark entry, and the next 4 are the identity that GetBookmarkData appends.
    if (b.size() != static_cast<size_t>(qmtBookmarkSize)) return false;
    std::memcpy(&p.slot, b.data(), 4);
    std::memcpy(&p.serial, b.data() + 4, 4);
    std::memcpy(&p.identity, b.data() + 8, 4);
    return true;
}

// The argument is long long so that a difference of two Integer slots cannot overflow.
int SignOfDiff(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// The identity is taken from the store at the moment the bookmark is made. ClearStore picks a new
// identity, so bookmarks taken before the table was emptied no longer decode to this store.
void TqmtCustomMemTable::GetBookmarkData(TRecordBuffer buffer, TBookmark& data) {
    const Byte* e = store_->BookmarkEntry(Rec(buffer), attachNo_);
    data.assign(reinterpret_cast<const char*>(e), 8);
    Integer id = store_->Identity();
    data.append(reinterpret_cast<const char*>(&id), 4);
}

void TqmtCustomMemTable::SetBookmarkData(TRecordBuffer buffer, const TBookmark& data) {
    // Only the 8-byte row entry is written back; the identity part is not kept per row. Data
    // shorter than 8 bytes is ignored.
    if (data.size() < 8) return;
    std::memcpy(store_->BookmarkEntry(Rec(buffer), attachNo_), data.data(), 8);
}

TBookmarkFlag TqmtCustomMemTable::GetBookmarkFlag(TRecordBuffer buffer) {
    return static_cast<TBookmarkFlag>(store_->BookmarkEntry(Rec(buffer), attachNo_)[8]);
}

void TqmtCustomMemTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    store_->BookmarkEntry(Rec(buffer), attachNo_)[8] = static_cast<Byte>(flag);
}

bool TqmtCustomMemTable::BookmarkValid(const TBookmark& bookmark) {
    BookmarkParts p;
    // A bookmark is valid only when the cursor is open, the bytes decode, the identity matches,
    // and the slot still holds a live, undeleted row with the same serial.
    if (!cursorOpen_ || !DecodeBookmark(bookmark, p) || p.identity != store_->Identity()) return false;
    TqmtStoreGuard g(*store_);
    TqmtRecord* r = store_->StoredRow(p.slot, p.serial);
    return r && r->Data && r->UpdateStatus != qmtDeleted;
}

int TqmtCustomMemTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // A bookmark the table no longer holds (its row deleted, its slot
    // reused, the table emptied or another store's) names no live record:
    // it never equals a live one, and sorts after every live one, so a
    // scan toward it runs to the end instead of stopping at the first
    // record. Two dead bookmarks are the same only byte for byte.
    bool validA = BookmarkValid(a), validB = BookmarkValid(b);
    if (!validA || !validB) {
        // If only one side is valid, the valid one sorts first (-1 when only a is valid).
        if (validA != validB) return validA ? -1 : 1;
        int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    BookmarkParts pa, pb;
    DecodeBookmark(a, pa);
    DecodeBookmark(b, pb);
    TqmtStoreGuard g(*store_);
    // In row order, bookmarks compare by slot alone. Otherwise the current index compares them,
    // with FetchPos and then Slot as tie-breakers. Two live rows never share a slot, so distinct
    // rows do not compare equal.
    if (currentIndex_->IsRowOrder()) return SignOfDiff(static_cast<long long>(pa.slot) - pb.slot);
    TqmtRecord* ra = store_->StoredRow(pa.slot, pa.serial);
    TqmtRecord* rb = store_->StoredRow(pb.slot, pb.serial);
    int r = currentIndex_->CompareRows(nullptr, ra, rb, false, true);
    if (r == 0) r = ra->FetchPos - rb->FetchPos;
    if (r == 0) r = ra->Slot - rb->Slot;
    return SignOfDiff(r);
}

void TqmtCustomMemTable::InternalGotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) throw EMemTableError(Format(qmtmsg::BookmarkNotFound, {-200}));
    BookmarkParts p;
    TqmtStoreGuard g(*store_);
    // A bookmark names a row by slot and serial in one store: a row that
    // was deleted, or whose slot was reused, is reported instead of
    // silently landing on another row.
    if (!DecodeBookmark(bookmark, p) || p.identity != store_->Identity())
        throw EMemTableError(qmtmsg::BookmarkRowGone);
    TqmtRecord* row = store_->StoredRow(p.slot, p.serial);
    if (!row || row->UpdateStatus == qmtDeleted) throw EMemTableError(qmtmsg::BookmarkRowGone);
    EnsureCurrentIndex();
    // If the row is not in the current index (LocateRow is negative), the position stays
    // unchanged.
    int pos = currentIndex_->LocateRow(row, true);
    if (pos >= 0) position_ = pos;
}

// ---- searching --------------------------------------------------------------------

namespace {

// Returns true when the given fields are a prefix of the index keys, in the same order. An index
// on (A,B,C) matches (A,B) but not (B) or (A,C).
bool StartsWithFields(const TqmtFieldList& index, const TqmtFieldList& given) {
    if (index.Count() < given.Count()) return false;
    for (int i = 0; i < given.Count(); ++i)
        if (index.Field(i).Field != given.Field(i).Field) return false;
    return true;
}

}  // namespace

int TqmtCustomMemTable::FindKeyPosition(const std::string& fieldNames, const Variant& values,
                                        TLocateOptions options) {
    // Returns the row's position in the current index, or -1. Values given as a multi-dimensional
    // array are rejected.
    if (VarIsArray(values) && VarArrayDimCount(values) > 1) throw EMemTableError(qmtmsg::BadDimensions);
    CheckBrowseMode();
    CursorPosChanged();
    TqmtFieldList given;
    ParseKeyFields(fieldNames, given);
    Byte extra = 0;
    if (options & loCaseInsensitive) extra |= mtcoCaseInsensitive;
    if (options & loPartialKey) extra |= mtcoPartialKey;
    // The locate options are added to every given field's own options.
    for (int i = 0; i < given.Count(); ++i) given.SetOptions(i, given.Options(i) | extra);

    TqmtStoreGuard g(*store_);
    EnsureCurrentIndex();
    // The key is a scratch row. The deleter frees it and its values even when a comparison throws.
    std::unique_ptr<TqmtRecord, std::function<void(TqmtRecord*)>> key(
        store_->NewRecordBlock(), [this](TqmtRecord* r) { store_->ReleaseRecord(r, true, false); });
    SetKeyValues(key.get(), fieldNames, values);

    // 1. An ordered index that begins with the fields, 2. or one added.
    TqmtIndex* use = nullptr;
    // A helper index is looked for only when the current index is ordered and holds more than 20
    // rows. Index 0 is never tried, and later indexes are tried first.
    if (currentIndex_->Ordered() && currentIndex_->Count() > 20)
        for (int i = indexes_->Count() - 1; i >= 1 && !use; --i) {
            TqmtIndex* x = indexes_->At(i);
            if (x->Ordered() && StartsWithFields(x->Keys(), given)) use = x;
        }
    if (!use && autoAddIndexes_) {
        std::string joined;
        // For fields A and B, the automatic index is named with qmtAutoIndexPrefix followed by
        // "A;B". It is defined once, case-insensitive, and reused on later calls.
        for (int i = 0; i < given.Count(); ++i) joined += (i ? ";" : "") + given.Field(i).Name;
        std::string name = std::string(qmtAutoIndexPrefix) + joined;
        if (!indexes_->IndexByName(name)) DefineIndex(name, joined, ixCaseInsensitive);
        use = indexes_->IndexByName(name);
        if (use && !use->Ordered()) use->RefreshIndex();
    }
    if (use) {
        // Search in the index's order, then confirm with the caller's own
        // options: the index may compare more loosely (case-insensitive).
        TqmtFieldList ordered;
        // The index's own key fields and options for the first given.Count() keys are taken;
        // MergeInto then ORs the caller's options into them, position by position.
        for (int i = 0; i < given.Count(); ++i) ordered.Add(use->Keys().Field(i), use->Keys().Options(i));
        given.MergeInto(ordered);
        bool found = false;
        int pos = -1;
        int r = use->SearchKey(&ordered, key.get(), found, pos, true, false);
        if (r != 0 || !found || pos < 0) return -1;
        TqmtRecord* hit = nullptr;
        // From the first match, rows are scanned while they still equal the key under the index's
        // options. The first visible row that also matches under the caller's stricter options
        // wins.
        for (int p = pos; p < use->Count(); ++p) {
            TqmtRecord* row = use->Row(p);
            if (store_->CompareKeyFields(ordered, 0, key.get(), row, false, false, 0) != 0) break;
            if (store_->CompareKeyFields(given, 0, key.get(), row, false, false, 0) == 0 &&
                IsRowVisible(row, false)) {
                hit = row;
                break;
            }
        }
        if (!hit) return -1;
        // If the helper index is the current index, its position is the answer. Otherwise the row
        // is located again in the current index.
        if (use == currentIndex_) {
            for (int p = pos; p < use->Count(); ++p)
                if (use->Row(p) == hit) return p;
            return -1;
        }
        int at = currentIndex_->LocateRow(hit, false);
        return at >= 0 && at < CurrentCount() ? at : -1;
    }
    // 4. A scan of the current index over the given fields.
    for (int p = 0; p < CurrentCount(); ++p) {
        TqmtRecord* row = RowAt(p);
        if (recalcOnIndex_) CalcFieldsOf(row);
        if (store_->CompareKeyFields(given, 0, key.get(), row, false, false, 0) == 0 && IsRowVisible(row, false))
            return p;
    }
    return -1;
}

bool TqmtCustomMemTable::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckActive();
    CheckBrowseMode();
    // DoBeforeScroll runs even when nothing is found, but DoAfterScroll runs only after a
    // successful move.
    DoBeforeScroll();
    int pos = FindKeyPosition(keyFields, keyValues, options);
    SetFound(pos >= 0);
    if (pos < 0) return false;
    position_ = pos;
    CursorPosChanged();
    Resync(0);
    DoAfterScroll();
    return true;
}

namespace {

// The variant type follows the field type: small integers become int, Largeint becomes long long,
// float, currency and BCD become double, date and time types become date variants, and everything
// else is read as a string. A null field gives Null.
Variant FieldValue(TField* f) {
    if (f->IsNull()) return Null();
    switch (f->DataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return Variant(f->AsInteger());
        case ftLargeint: return Variant(static_cast<long long>(f->AsLargeInt()));
        case ftBoolean: return Variant(f->AsBoolean());
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return Variant(f->AsFloat());
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return Variant::FromDate(f->AsDateTime());
        default: return Variant(f->AsString());
    }
}

}  // namespace

Variant TqmtCustomMemTable::Lookup(const std::string& keyFields, const Variant& keyValues,
                                   const std::string& resultFields) {
    CheckActive();
    Variant result = Null();
    // Lookup matches exactly (options 0) and does not move the cursor.
    int pos = FindKeyPosition(keyFields, keyValues, 0);
    SetFound(pos >= 0);
    if (pos < 0) return result;
    TqmtStoreGuard g(*store_);
    TqmtRecord* row = RowAt(pos);
    std::vector<TField*> fields;
    GetFieldList(fields, resultFields);
    // overrideRow_ points at the found row while calculated fields and values are read. Its
    // previous value is restored on both the normal and the error path.
    TqmtRecord* saved = overrideRow_;
    overrideRow_ = row;
    try {
        CalcFieldsOf(row);
        // A single result field gives a scalar; several give a variant array in the order listed.
        if (fields.size() == 1) {
            result = FieldValue(fields[0]);
        } else {
            std::vector<Variant> items;
            for (TField* f : fields) items.push_back(FieldValue(f));
            result = VarArrayOf(items);
        }
    } catch (...) {
        overrideRow_ = saved;
        throw;
    }
    overrideRow_ = saved;
    return result;
}

// ---- loading and saving -----------------------------------------------------------

void TqmtCustomMemTable::SaveWithFormat(TStream& stream, TqmtCustomStreamFormat* format) {
    // The order is BeginSave, RunSave, EndSave. The streams are detached on every exit. If
    // BeginSave throws, EndSave is not called.
    if (!format) throw EMemTableError(qmtmsg::NoFormat);
    format->SetStreams(&stream);
    try {
        format->BeginSave(this);
        try {
            format->RunSave(this);
        } catch (...) {
            // The failure that stopped the save is the one reported, not
            // one of the clean-up's.
            try {
                format->EndSave(this);
            } catch (...) {
            }
            throw;
        }
        format->EndSave(this);
    } catch (...) {
        format->SetStreams(nullptr);
        throw;
    }
    format->SetStreams(nullptr);
}

void TqmtCustomMemTable::LoadWithFormat(TStream& stream, TqmtCustomStreamFormat* format) {
    if (!format) throw EMemTableError(qmtmsg::NoFormat);
    // EndLoad runs after a failed RunLoad too, before the error is rethrown. The streams are
    // detached on every exit.
    format->SetStreams(&stream);
    try {
        format->BeginLoad(this);
        try {
            format->RunLoad(this);
        } catch (...) {
            format->EndLoad(this);
            throw;
        }
        format->EndLoad(this);
    } catch (...) {
        format->SetStreams(nullptr);
        throw;
    }
    format->SetStreams(nullptr);
}

void TqmtCustomMemTable::WriteFileWithFormat(const std::string& fileName, TqmtCustomStreamFormat* format) {
    CheckActive();
    if (!format) throw EMemTableError(qmtmsg::NoFormat);
    // In append mode an existing file is opened and written from its end. OnSave sees the stream
    // before any bytes are written.
    if (format->SaveAppend() && FileExists(fileName)) {
        TFileStream file(fileName, fmOpenReadWrite | fmShareDenyWrite);
        file.Seek(0, soEnd);
        if (OnSave) OnSave(this, qmtStorageFile, &file);
        SaveWithFormat(file, format);
        return;
    }
    // A new file replaces an older one only when written whole.
    TReplacingFileStream file(fileName);
    if (OnSave) OnSave(this, qmtStorageFile, &file);
    SaveWithFormat(file, format);
    // Commit is reached only if the save did not throw.
    file.Commit();
}

void TqmtCustomMemTable::ReadFileWithFormat(const std::string& fileName, TqmtCustomStreamFormat* format) {
    if (!format) throw EMemTableError(qmtmsg::NoFormat);
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    // OnLoad gets the open file stream before the format reads from it.
    if (OnLoad) OnLoad(this, qmtStorageFile, &file);
    LoadWithFormat(file, format);
}

// The table is written beside its file and replaces it only when whole:
// until then the older file stays where it was, and a failure (a full disk,
// a folder in the file's place) raises with the file named and leaves the
// table open with its records. The backup is a copy of the older file, made
// before the new one replaces it; the copy too replaces an older backup only
// when whole. A backup that cannot be made stops the save: the older file
// and the older backup both stay as they were.
void TqmtCustomMemTable::SavePersistentFile() {
    // persistentSaved_ stops a second save until LoadPersistentFile clears it.
    if (!cursorOpen_ || persistentSaved_ || !persistent_ || persistentFile_.empty() || !PersistentFormat()) return;
    TReplacingFileStream file(persistentFile_);
    if (OnSave) OnSave(this, qmtStorageFile, &file);
    SaveWithFormat(file, PersistentFormat());
    // The backup is copied from the file still on disk, before Commit replaces it with the new
    // contents.
    if (persistentBackup_ && FileExists(persistentFile_)) {
        const std::string backup = ChangeFileExt(persistentFile_, persistentBackupExt_);
        if (!CopyFileTo(persistentFile_, backup, false)) {
            // errno is read at once, before building the message can change it.
            const int error = errno;
            std::string message = "Cannot make the backup \"" + backup + "\" of \"" + persistentFile_ + "\". " +
                                  WriteFailureCause(backup, error);
            message += FileExists(backup) ? " The older backup was kept, and \"" + persistentFile_ + "\" was left as it was."
                                          : " \"" + persistentFile_ + "\" was left as it was.";
            throw EFileWriteError(message, error);
        }
    }
    file.Commit();
    persistentSaved_ = true;
}

void TqmtCustomMemTable::LoadPersistentFile() {
    // The flag is cleared even when no file is loaded, so the next SavePersistentFile writes
    // again.
    persistentSaved_ = false;
    if (!persistent_ || persistentFile_.empty() || !PersistentFormat() || !FileExists(persistentFile_)) return;
    // persistent_ is off while the file is read, and it is restored whether the read succeeds or
    // throws.
    persistent_ = false;
    try {
        ReadFileWithFormat(persistentFile_, PersistentFormat());
    } catch (...) {
        persistent_ = true;
        throw;
    }
    persistent_ = true;
    First();
}
