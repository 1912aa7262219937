/*
 * Keeps sorted lists of record pointers (indexes) over a host's record store and keeps them in
 * step with inserts, edits and deletes. A TqmtIndex holds its rows, a slot-to-position table and
 * an optional array of 8-byte key heads. ReloadRows fills an index from the store's slots,
 * SortAndCheck orders it, and SearchKey, LocateSlot and LocateRow find positions in it, using
 * linear scans when ordered_ is false. TqmtIndexes owns every index, with the row-order index
 * fixed at entry 0. MaintainIndexes edits ordered indexes in place; any index it cannot maintain
 * is marked unordered so the next RefreshIndex rebuilds it.
 */
#include "memtable/Indexes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Exception.h"

namespace {

// Compares names or field lists ignoring ASCII case by folding a–z to upper case, so "ab" equals
// "AB"; strings of different lengths never match.
bool SameIndexText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Row count above which SearchKey and LocateRow use binary search; lists of 20 rows or fewer are
// scanned linearly.
constexpr int kBinaryThreshold = 20;

}  // namespace

// ---- TqmtIndex ----------------------------------------------------------------

std::uint64_t TqmtIndex::HeadOf(const char* key, size_t length) {
    // Packs the first 8 key bytes big-endian into one integer, zero-padding short keys, so
    // unsigned comparison of heads follows byte order; for example "AB" gives 0x4142000000000000.
    std::uint64_t h = 0;
    for (size_t k = 0; k < 8; ++k) h = (h << 8) | (k < length ? static_cast<unsigned char>(key[k]) : 0u);
    return h;
}

// Every field's identity, number and options must agree, so a search over another list never uses
// heads_ built from keys_.
bool TqmtIndex::SameKeys(const TqmtFieldList& list) const {
    if (&list == &keys_) return true;
    if (list.Count() != keys_.Count()) return false;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Field(i).Field != keys_.Field(i).Field || list.Field(i).FieldNo != keys_.Field(i).FieldNo ||
            list.Options(i) != keys_.Options(i))
            return false;
    return true;
}

TqmtIndex::TqmtIndex(std::string name, bool internal, int kind, Byte options, std::string fieldNames,
                     const TqmtFieldList& keys, TqmtIndexHost* host)
    : name_(std::move(name)), host_(host), fieldNames_(std::move(fieldNames)), keys_(keys), options_(options),
      kind_(kind), internal_(internal) {
    // Index-wide per-field options are copied onto every key field so the store's comparisons see
    // them field by field.
    const Byte perField = options & (mtcoDescending | mtcoCaseInsensitive | mtcoPartialKey | mtcoIgnoreNullKey |
                                      mtcoIgnoreLocale);
    for (int i = 0; i < keys_.Count(); ++i) keys_.SetOptions(i, keys_.Options(i) | perField);
    // An index over a store with no slots has nothing to sort and starts ordered; otherwise it
    // waits for RefreshIndex.
    ordered_ = host_->IndexStore().SlotCount() == 0;
}

bool TqmtIndex::AcceptsRow(TqmtRecord* row) { return host_->IndexAcceptsRow(this, row); }

// Orders rows whose keys are equal: two rows without FetchPos go by Slot, a key with FetchPos
// sorts after a row without it and the reverse sorts before, two rows with FetchPos tie; a
// descending first key flips the sign.
int TqmtIndex::TieBreak(const TqmtRecord* key, const TqmtRecord* row) const {
    int r;
    if (key->FetchPos < 0 && row->FetchPos < 0)
        r = key->Slot - row->Slot;
    else if (key->FetchPos >= 0 && row->FetchPos < 0)
        r = 1;
    else if (key->FetchPos < 0)
        r = -1;
    else
        r = 0;
    if (keys_.Count() > 0 && (keys_.Options(0) & mtcoDescending)) r = -r;
    return r;
}

int TqmtIndex::CompareRows(const TqmtFieldList* fields, const TqmtRecord* key, const TqmtRecord* row, bool partial,
                           bool tieBreak) const {
    const TqmtFieldList& list = fields ? *fields : keys_;
    int r = host_->IndexStore().CompareKeyFields(list, 0, key, row, false, partial, 0);
    if (r == 0 && tieBreak) r = TieBreak(key, row);
    return r;
}

// Returns the sign of key against the row at position (negative when key sorts first) and sets
// found when that row's keys match; MaintainIndexes uses the position as an insertion point.
int TqmtIndex::SearchKey(const TqmtFieldList* fields, TqmtRecord* key, bool& found, int& position,
                         bool respectVisibility, bool nearest) {
    const TqmtFieldList& list = fields ? *fields : keys_;
    TqmtCommon& store = host_->IndexStore();
    TqmtStoreGuard g(store);
    host_->IndexProgress(0, mtpcSearch);
    found = false;
    int result = 0;
    const int count = Count();
    // The row-order index is sorted by slot, not key, so it always takes the linear branch here.
    if (ordered_ && !IsRowOrder() && count > kBinaryThreshold) {
        int lo = 0, hi = count;
        // heads_ is used only while it has one entry per row and was built from the same keys; the
        // two bounds on the key's head narrow [lo, hi) to rows sharing its first 8 key bytes.
        if (heads_.size() == static_cast<size_t>(count) && SameKeys(list)) {
            std::string k;
            store.AppendSortKey(keys_, key, k);
            const std::uint64_t h = HeadOf(k.data(), k.size());
            lo = static_cast<int>(std::lower_bound(heads_.begin(), heads_.end(), h) - heads_.begin());
            hi = static_cast<int>(std::upper_bound(heads_.begin() + lo, heads_.end(), h) - heads_.begin());
        }
        const int rangeEnd = hi;
        // Lower-bound search: stops at the first row not below key, so among equal keys the first
        // one is found.
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            host_->IndexPrepareRow(rows_[static_cast<size_t>(mid)]);
            int c = store.CompareKeyFields(list, 0, key, rows_[static_cast<size_t>(mid)], false, false, 0);
            if (c > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        position = lo;
        // Past the narrowed range nothing matches: result is -1 when a greater row follows and 1
        // when key sorts after every row.
        if (lo < rangeEnd) {
            result = store.CompareKeyFields(list, 0, key, rows_[static_cast<size_t>(lo)], false, false, 0);
            found = result == 0;
        } else {
            result = lo < count ? -1 : 1;
        }
        // When the row found is hidden, scans forward past lower and hidden rows for the first
        // visible match; with nearest the first visible row above key also counts, otherwise the
        // first greater row ends the scan.
        if (respectVisibility && host_->IndexAnyVisibilityRule() && position < count &&
            !host_->IndexRowVisible(rows_[static_cast<size_t>(position)])) {
            found = false;
            for (int p = position; p < count; ++p) {
                TqmtRecord* r = rows_[static_cast<size_t>(p)];
                int c = store.CompareKeyFields(list, 0, key, r, false, false, 0);
                if (c > 0 || (c < 0 && !nearest)) {
                    if (c < 0) break;
                    continue;
                }
                if (!host_->IndexRowVisible(r)) continue;
                position = p;
                result = c;
                found = c == 0;
                if (c == 0 || nearest) break;
            }
        }
    } else {
        // position stays at count and found false when nothing matches; with nearest, the first
        // visible row that key sorts before is also accepted.
        position = count;
        for (int p = 0; p < count; ++p) {
            // Progress is a percent every 100 rows; row 300 of 1200 reports 25.
            if (p % 100 == 0 && count > 0) host_->IndexProgress(p * 100 / count, mtpcSearch);
            TqmtRecord* r = rows_[static_cast<size_t>(p)];
            host_->IndexPrepareRow(r);
            int c = store.CompareKeyFields(list, 0, key, r, false, nearest, 0);
            result = c;
            if ((c == 0 || (nearest && c < 0)) && (!respectVisibility || host_->IndexRowVisible(r))) {
                position = p;
                found = true;
                break;
            }
        }
    }
    host_->IndexProgress(100, mtpcSearch);
    return result;
}

// Returns the first position at or after from holding the slot, or -1; a negative from starts at
// 0.
int TqmtIndex::SequentialSlotScan(int slot, int from) {
    const int count = Count();
    for (int p = from < 0 ? 0 : from; p < count; ++p) {
        if (p % 100 == 0 && p > 0) host_->IndexProgress(p * 100 / count, mtpcSearch);
        if (rows_[static_cast<size_t>(p)]->Slot == slot) return p;
    }
    return -1;
}

int TqmtIndex::LocateSlot(int slot) {
    TqmtStoreGuard g(host_->IndexStore());
    // The hint counts only if its row really holds the slot, so a stale hint costs one check.
    if (int h = HintFor(slot); h >= 0 && rows_[static_cast<size_t>(h)]->Slot == slot) return h;
    // Binary search on Slot relies on the row-order index being ascending by Slot, as ReloadRows
    // fills it.
    if (ordered_ && IsRowOrder()) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), slot,
                                   [](const TqmtRecord* r, int s) { return r->Slot < s; });
        if (it != rows_.end() && (*it)->Slot == slot) return static_cast<int>(it - rows_.begin());
    }
    return SequentialSlotScan(slot, 0);
}

// Matches by pointer, not key; returns -1 for null, for a hidden row when respectVisibility is
// set, or when the row is absent.
int TqmtIndex::LocateRow(TqmtRecord* stored, bool respectVisibility) {
    TqmtStoreGuard g(host_->IndexStore());
    if (!stored) return -1;
    if (respectVisibility && !host_->IndexRowVisible(stored)) return -1;
    if (int h = HintFor(stored->Slot); h >= 0 && rows_[static_cast<size_t>(h)] == stored) return h;
    int start = 0;
    if (ordered_ && Count() > kBinaryThreshold) {
        if (IsRowOrder()) {
            auto it = std::lower_bound(rows_.begin(), rows_.end(), stored->Slot,
                                       [](const TqmtRecord* r, int s) { return r->Slot < s; });
            if (it != rows_.end() && *it == stored) return static_cast<int>(it - rows_.begin());
        } else {
            // Key search lands on the first row with equal keys, so the slot scan starts in the
            // run of equals; a second scan from 0 covers rows before start.
            bool found = false;
            int pos = 0;
            SearchKey(nullptr, stored, found, pos, false, false);
            start = found ? pos : 0;
        }
    }
    int p = SequentialSlotScan(stored->Slot, start);
    if (p < 0 && start > 0) p = SequentialSlotScan(stored->Slot, 0);
    return p;
}

// Refills in store slot order with non-null rows the host accepts; slotPos_ and heads_ are dropped
// because positions change, and ordered_ is left to the caller.
void TqmtIndex::ReloadRows() {
    TqmtCommon& store = host_->IndexStore();
    TqmtStoreGuard g(store);
    rows_.clear();
    slotPos_.clear();
    heads_.clear();
    rows_.reserve(store.Slots().size());
    for (TqmtRecord* r : store.Slots())
        if (r && AcceptsRow(r)) rows_.push_back(r);
}

// Relies on rows_ being sorted so equal keys are neighbours; any equal adjacent pair throws
// EMemTableDupKey.
void TqmtIndex::CheckUnique() const {
    TqmtCommon& store = host_->IndexStore();
    for (size_t i = 1; i < rows_.size(); ++i)
        if (store.CompareKeyFields(keys_, 0, rows_[i - 1], rows_[i], false, false, 0) == 0)
            throw EMemTableDupKey(qmtmsg::DupKey);
}

void TqmtIndex::SortAndCheck() {
    // Row-order rows already arrive from ReloadRows in slot order, so no sort is needed.
    if (IsRowOrder()) {
        ordered_ = true;
        return;
    }
    TqmtCommon& store = host_->IndexStore();
    TqmtStoreGuard g(store);
    host_->IndexProgress(0, mtpcSort);
    for (TqmtRecord* r : rows_) host_->IndexPrepareRow(r);
    // Equal keys keep slot order (reversed for a descending first field),
    // so the sort is stable over the rows' stored order.
    const bool descending = keys_.Count() > 0 && (keys_.Options(0) & mtcoDescending);
    // When the store can encode keys as bytes, each row gets one encoded key in a shared arena and
    // the sort compares bytes instead of calling CompareKeyFields.
    if (store.SortKeyable(keys_)) {
        // One binary key per row, then byte comparisons only.
        struct Entry {
            std::uint64_t head;  // 8 bytes after the prefix all keys share
            size_t offset;
            size_t length;
            size_t keyLength;  // without the slot that breaks ties
            TqmtRecord* row;
            Integer slot;
        };
        std::string arena;
        arena.reserve(rows_.size() * 80);
        std::vector<Entry> entries;
        entries.reserve(rows_.size());
        // Rows are visited in slot order; fetch a few ahead.
        const int firstNo = keys_.Count() > 0 ? keys_.Field(0).FieldNo : 0;
        // Prefetch lands at the first key field's offset past the record header when that field is
        // inline, else at the record's start.
        const int ahead = firstNo > 0 && !store.IsOutOfLine(firstNo) ? store.FieldOffset(firstNo) : 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (i + 16 < rows_.size())
                __builtin_prefetch(reinterpret_cast<const char*>(rows_[i + 16]) + sizeof(TqmtRecord) + ahead);
            TqmtRecord* r = rows_[i];
            size_t start = arena.size();
            store.AppendSortKey(keys_, r, arena);
            const size_t keyLength = arena.size() - start;
            // Flipping the sign bit makes signed slots sort as unsigned big-endian bytes (-1
            // becomes 0x7FFFFFFF, 0 becomes 0x80000000); inverting for descending keys puts equal
            // keys in reverse slot order.
            std::uint32_t slot = static_cast<std::uint32_t>(r->Slot) ^ 0x80000000u;
            if (descending) slot = ~slot;
            const char slotBytes[4] = {static_cast<char>(slot >> 24), static_cast<char>((slot >> 16) & 0xFF),
                                       static_cast<char>((slot >> 8) & 0xFF), static_cast<char>(slot & 0xFF)};
            arena.append(slotBytes, 4);
            entries.push_back({0, start, arena.size() - start, keyLength, r, r->Slot});
        }
        const char* base = arena.data();
        // common becomes the prefix length every entry shares with entry 0; keys "AAX…" and "AAY…"
        // give 2, so heads start at the byte that differs.
        size_t common = entries.empty() ? 0 : entries[0].length;
        for (size_t i = 1; i < entries.size() && common > 0; ++i) {
            const char* a = base + entries[0].offset;
            const char* b = base + entries[i].offset;
            size_t k = 0, m = std::min(common, entries[i].length);
            while (k < m && a[k] == b[k]) ++k;
            common = k;
        }
        for (Entry& e : entries) {
            std::uint64_t h = 0;
            for (size_t k = 0; k < 8; ++k) {
                size_t at = common + k;
                h = (h << 8) | (at < e.length ? static_cast<unsigned char>(base[e.offset + at]) : 0u);
            }
            e.head = h;
        }
        // Equal heads: the shared prefix and the head bytes are equal too.
        const size_t skip = common + 8;
        std::sort(entries.begin(), entries.end(), [base, skip](const Entry& a, const Entry& b) {
            if (a.head != b.head) return a.head < b.head;
            // With equal heads, an entry ending inside the head is a prefix of the other and sorts
            // first; otherwise the bytes past the head decide, then length.
            if (a.length <= skip || b.length <= skip) return a.length < b.length;
            size_t n = (a.length < b.length ? a.length : b.length) - skip;
            int c = std::memcmp(base + a.offset + skip, base + b.offset + skip, n);
            return c != 0 ? c < 0 : a.length < b.length;
        });
        // slotPos_ maps each store slot to its position here, -1 for slots not in the index;
        // out-of-range slots are skipped.
        slotPos_.assign(store.Slots().size(), -1);
        heads_.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            rows_[i] = entries[i].row;
            // Stored heads are the key's first 8 bytes without the slot suffix and without
            // skipping the shared prefix, matching HeadOf in SearchKey.
            heads_[i] = HeadOf(base + entries[i].offset, entries[i].keyLength);
            if (entries[i].slot >= 0 && static_cast<size_t>(entries[i].slot) < slotPos_.size())
                slotPos_[static_cast<size_t>(entries[i].slot)] = static_cast<Integer>(i);
        }
    } else {
        // heads_ stays empty so SearchKey skips narrowing; equal keys fall back to slot order,
        // reversed for a descending first key.
        heads_.clear();
        std::sort(rows_.begin(), rows_.end(), [&](const TqmtRecord* a, const TqmtRecord* b) {
            int c = store.CompareKeyFields(keys_, 0, a, b, false, false, 0);
            if (c != 0) return c < 0;
            return descending ? a->Slot > b->Slot : a->Slot < b->Slot;
        });
        slotPos_.assign(store.Slots().size(), -1);
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->Slot >= 0 && static_cast<size_t>(rows_[i]->Slot) < slotPos_.size())
                slotPos_[static_cast<size_t>(rows_[i]->Slot)] = static_cast<Integer>(i);
    }
    // Marked ordered before the uniqueness check, so a duplicate throws with the rows already
    // sorted.
    ordered_ = true;
    if (options_ & mtcoUnique) CheckUnique();
    host_->IndexProgress(100, mtpcSort);
}

void TqmtIndex::RefreshIndex() {
    // Every path sets ordered_ and calls IndexRefreshed, even when SortAndCheck throws, which is
    // then rethrown; with the host closed the rows are left as they are.
    if (host_->IndexHostOpen()) {
        ReloadRows();
        if (!rows_.empty()) {
            try {
                SortAndCheck();
            } catch (...) {
                ordered_ = true;
                host_->IndexRefreshed(this);
                throw;
            }
        }
        ordered_ = true;
    } else {
        ordered_ = true;
    }
    host_->IndexRefreshed(this);
}

// ---- TqmtIndexes ----------------------------------------------------------------

TqmtIndexes::TqmtIndexes(TqmtIndexHost* host) : host_(host) {
    // Entry 0 is the internal row-order index with no key fields; RemoveIndex and DropAllIndexes
    // keep it.
    list_.push_back(std::make_unique<TqmtIndex>(qmtRowOrderIndexName, true, 0, 0, "", TqmtFieldList{}, host));
}

TqmtIndex* TqmtIndexes::RegisterIndex(std::unique_ptr<TqmtIndex> index) {
    list_.push_back(std::move(index));
    return list_.back().get();
}

// The row-order index and unknown pointers are ignored; a removed index is destroyed, so pointers
// to it must not be used afterwards.
void TqmtIndexes::RemoveIndex(TqmtIndex* index) {
    if (!index || index == RowOrder()) return;
    for (size_t i = 1; i < list_.size(); ++i)
        if (list_[i].get() == index) {
            list_.erase(list_.begin() + static_cast<long>(i));
            return;
        }
}

void TqmtIndexes::DropAllIndexes() { list_.resize(1); }

// Includes the row-order index; with duplicate names the first match wins.
TqmtIndex* TqmtIndexes::IndexByName(const std::string& name) const {
    for (auto& i : list_)
        if (SameIndexText(i->Name(), name)) return i.get();
    return nullptr;
}

TqmtIndex* TqmtIndexes::IndexByFields(const std::string& fields) const {
    for (size_t i = 1; i < list_.size(); ++i)
        if (SameIndexText(list_[i]->FieldNames(), fields)) return list_[i].get();
    return nullptr;
}

void TqmtIndexes::EmptyAllIndexes() {
    for (auto& i : list_) i->ClearRows();
}

void TqmtIndexes::RefreshAllIndexes() {
    for (auto& i : list_) i->RefreshIndex();
}

void TqmtIndexes::MarkAllUnordered() {
    for (auto& i : list_) i->SetOrdered(false);
}

// Throws if a unique, maintained index holds another row with working's keys; editing may match
// itself. An unordered index is refreshed first, which can throw on duplicates too.
void TqmtIndexes::CheckUniqueKeys(TqmtRecord* working, TqmtRecord* editing, bool enableIndexes) {
    if (!enableIndexes) return;
    for (auto& ip : list_) {
        TqmtIndex* i = ip.get();
        if (!(i->Options() & mtcoUnique) || (i->Options() & mtcoNonMaintained)) continue;
        if (!i->Ordered()) i->RefreshIndex();
        bool found = false;
        int pos = 0;
        i->SearchKey(nullptr, working, found, pos, false, false);
        if (!found) continue;
        // Any equal row other than the one being edited is a duplicate.
        TqmtCommon& store = host_->IndexStore();
        // SearchKey lands on the first of the equal run, so walking until keys differ visits every
        // equal row.
        for (int p = pos; p < i->Count(); ++p) {
            TqmtRecord* r = i->Row(p);
            if (store.CompareKeyFields(i->Keys(), 0, working, r, false, false, 0) != 0) break;
            if (r != editing) throw EMemTableDupKey(qmtmsg::DupKey);
        }
    }
}

// change 0 inserts stored, 1 moves it to where newValues' keys belong, 2 removes it; returns its
// position in current, or -1 when it was not placed there.
int TqmtIndexes::MaintainIndexes(int change, TqmtRecord* stored, int hint, TqmtRecord* newValues,
                                 TqmtIndex* current, bool enableIndexes) {
    TqmtCommon& store = host_->IndexStore();
    int remembered = -1;
    for (auto& ip : list_) {
        TqmtIndex* i = ip.get();
        auto& rows = i->Rows();
        if (change == 2) {
            // A deleted row must leave every index, ordered or not.
            int p = -1;
            // The located position is checked against the pointer, and a linear find covers
            // unordered indexes and failed lookups.
            if (i->Ordered()) p = i->IsRowOrder() ? i->LocateSlot(stored->Slot) : i->LocateRow(stored, false);
            if (p < 0 || rows[static_cast<size_t>(p)] != stored) {
                auto it = std::find(rows.begin(), rows.end(), stored);
                p = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
            }
            if (p >= 0) rows.erase(rows.begin() + p);
            // Positions after the erased row shift, so cached heads no longer line up with rows.
            i->InvalidateHeads();
            if (i == current) remembered = p;
            continue;
        }
        // The row order is cheap to keep, even while indexes are switched
        // off for a load.
        const bool keep = i->IsRowOrder() && change == 0;
        if ((i->Options() & mtcoNonMaintained) || (!enableIndexes && !keep) || !i->Ordered()) {
            // Rebuilt from the store when next needed.
            i->SetOrdered(false);
            continue;
        }
        int pos = -1;
        i->InvalidateHeads();
        if (change == 0) {
            if (!i->AcceptsRow(stored)) continue;
            if (i->IsRowOrder()) {
                if (i == current && hint > 0) {
                    // hint is one-based here: hint 3 inserts at position 2, clamped to the end.
                    pos = std::min(hint - 1, i->Count());
                    rows.insert(rows.begin() + pos, stored);
                } else {
                    pos = i->Count();
                    rows.push_back(stored);
                }
            } else {
                bool found = false;
                // nearest gives the first row not below the new key, so the row goes before
                // existing equal keys.
                i->SearchKey(nullptr, stored, found, pos, false, true);
                pos = std::clamp(pos, 0, i->Count());
                rows.insert(rows.begin() + pos, stored);
            }
            if (i == current) {
                remembered = pos;
                stored->FetchPos = pos;
            }
        } else if (change == 1) {
            // Row order does not depend on key values, so the position is kept.
            if (i->IsRowOrder()) {
                if (i == current) remembered = newValues->FetchPos;
                continue;
            }
            if (store.CompareKeyFields(i->Keys(), 0, stored, newValues, false, false, 0) == 0) {
                if (i == current) remembered = newValues->FetchPos;
                continue;
            }
            int old = -1;
            // The hint is used only for current and only while it points at stored; LocateRow
            // works because stored still holds the old keys.
            if (i == current && hint >= 0 && hint < i->Count() && rows[static_cast<size_t>(hint)] == stored)
                old = hint;
            else
                old = i->LocateRow(stored, false);
            if (old < 0 || rows[static_cast<size_t>(old)] != stored) {
                auto it = std::find(rows.begin(), rows.end(), stored);
                old = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
            }
            if (old >= 0) rows.erase(rows.begin() + old);
            // A row the index no longer accepts stays out and pos stays -1, which current then
            // reports.
            if (i->AcceptsRow(newValues)) {
                bool found = false;
                i->SearchKey(nullptr, newValues, found, pos, false, true);
                pos = std::clamp(pos, 0, i->Count());
                rows.insert(rows.begin() + pos, stored);
            }
            if (i == current) {
                remembered = pos;
                stored->FetchPos = pos;
                newValues->FetchPos = pos;
            }
        }
    }
    return remembered;
}
