/*
 * Implements the data-link relay, the shared window logic and the standard window, which shows its
 * rows straight from the data link's record buffer. Every link event drops the grid's paint cell
 * lookup before it reaches the grid. TgrGridData turns bookmarks and positions into rows (0 before
 * the window, count + 1 after it) and saves and restores a window position; it also nests control
 * locks so that the dataset's controls are disabled at most once per lock. TgrStandardDataset maps
 * rows 1..n to the link's zero-based active record and caches bookmarks and record ids per row.
 * Those caches are shifted when the window scrolls and cleared whenever the buffer may have moved;
 * neighbours outside the window are read by stepping the dataset under a record guard.
 */
#include "dbgrid/DBGridData.h"

#include <algorithm>

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridGuard.h"
#include "dbgrid/DBGridSelection.h"
#include "platform/data/DataSet.h"

namespace {

// A window grows by refilling from the dataset; the walk stops after this
// many steps even when a dataset never reports its beginning.
constexpr Integer kRefillStepCap = 1000;

}  // namespace

// A function-local static, so every caller shares one reference to a single Variant holding an
// empty string.
const Variant& EmptyDataRow() {
    static const Variant empty{std::string()};
    return empty;
}

// The shared Null data row, built once on first use.
const Variant& NullDataRow() {
    static const Variant null = Variant::NullValue();
    return null;
}

// Answers only -1, 0 or 1. Ordered comparison treats an empty bookmark as lower than any other: ""
// against "A" gives -1. Without a dataset, differing strings fall back to byte order.
int CompareBookmarkStrings(TDataSet* dataSet, const std::string& a, const std::string& b,
                           TgrBookmarkCompareType compareType) {
    if (compareType == bctAsString) {
        int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a == b) return 0;
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    if (!dataSet) return a < b ? -1 : 1;
    int c = dataSet->CompareBookmarks(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ------------------------------------------------------------ data link

// Each event may move the rows' records: a paint in progress looks its
// cells up again.
void TgrGridDataLink::ActiveChanged() {
    grid_->DropPaintCellLookup();
    grid_->DataLinkActiveChanged(Active());
}
void TgrGridDataLink::CheckBrowseMode() { grid_->DataLinkCheckBrowseMode(); }
void TgrGridDataLink::DataSetChanged() {
    grid_->DropPaintCellLookup();
    grid_->DataLinkChanged();
}
void TgrGridDataLink::DataSetScrolled(int distance) {
    grid_->DropPaintCellLookup();
    grid_->DataLinkScrolled(distance);
}
void TgrGridDataLink::EditingChanged() {
    grid_->DropPaintCellLookup();
    grid_->DataLinkEditingChanged();
}
void TgrGridDataLink::LayoutChanged() {
    grid_->DropPaintCellLookup();
    grid_->DataLinkLayoutChanged();
}
void TgrGridDataLink::RecordChanged(TField* field) {
    grid_->DropPaintCellLookup();
    grid_->DataLinkRecordChanged(field);
}
void TgrGridDataLink::RecordRefreshed(int distance) {
    grid_->DropPaintCellLookup();
    grid_->DataLinkRecordRefreshed(distance);
}

// The flag is set for the grid's call and put back to its earlier value, also when an exception
// passes, so a nested call leaves the outer call's flag set.
void TgrGridDataLink::UpdateData() {
    bool was = inUpdate_;
    inUpdate_ = true;
    try {
        grid_->DataLinkUpdateData();
    } catch (...) {
        inUpdate_ = was;
        throw;
    }
    inUpdate_ = was;
}

// ------------------------------------------------------------ window base

TgrGridData::TgrGridData(TgrCustomDBGrid* grid) : grid_(grid) {}

// Snapshot that IndexChanged compares against; both parts are empty while there is no dataset.
void TgrGridData::RememberIndex() {
    indexName_ = dataSet_ ? dataSet_->OrderIndexName() : std::string();
    indexFieldNames_ = dataSet_ ? dataSet_->OrderIndexFieldNames() : std::string();
}

// Example: both names empty and field names "A;B" against a remembered "A" gives true. A
// remembered name "ByName" against a current "" gives true, whatever the field names are. An
// inactive window never reports a change.
bool TgrGridData::IndexChanged() {
    if (!IsActive()) return false;
    // An index chosen by name decides; the field names only when no
    // name is set.
    std::string name = dataSet_->OrderIndexName();
    if (!name.empty() || !indexName_.empty()) return name != indexName_;
    return dataSet_->OrderIndexFieldNames() != indexFieldNames_;
}

int TgrGridData::CompareBookmarks(const std::string& a, const std::string& b) {
    return CompareBookmarkStrings(dataSet_, a, b, grid_->BookmarkCompareType());
}

namespace {

// One step of the dataset from a bookmark's record; "" when it cannot go.
std::string StepByDataset(TDataSet* ds, const std::string& bookmark, int distance) {
    // MoveBy answers the distance actually moved, so at the last record a step of 1 answers 0 and
    // the result is "".
    if (!ds || !ds->Active() || bookmark.empty() || !ds->BookmarkValid(bookmark)) return std::string();
    TDataSetRecordGuard walk(ds);
    ds->GotoBookmark(bookmark);
    return ds->MoveBy(distance) == distance ? ds->GetBookmark() : std::string();
}

// The bookmark of the first (last) record, "" for an empty dataset.
std::string EndBookmark(TDataSet* ds, bool last) {
    // Emptiness is checked again after First or Last, and a dataset found empty then yields "".
    if (!ds || ds->IsEmpty()) return std::string();
    TDataSetRecordGuard walk(ds);
    if (last) ds->Last();
    else ds->First();
    return ds->IsEmpty() ? std::string() : ds->GetBookmark();
}

}  // namespace

bool TgrGridData::GetFirstBookmark(std::string& bookmark) {
    bookmark = IsActive() ? EndBookmark(dataSet_, false) : std::string();
    return !bookmark.empty();
}

bool TgrGridData::GetLastBookmark(std::string& bookmark) {
    bookmark = IsActive() ? EndBookmark(dataSet_, true) : std::string();
    return !bookmark.empty();
}

// An empty text answers start with found false. A record becomes the best match only when its
// compared length beats the best so far. That length is the whole text when wholeText is set,
// otherwise the shorter of the text and the cell value. Example: for "abc", the value "ab" matches
// with length 2; a later "abcd" matches with length 3 and ends the scan. Any std::exception clears
// the result.
std::string TgrGridData::ScanForValue(const std::string& start, const std::string& stop, const std::string& text,
                                      Integer dataCol, bool wholeText, const TgrValueMatch& match, bool& found) {
    found = false;
    if (text.empty()) return start;
    TDataSet* ds = dataSet_;
    if (!IsActive() || !ds) return std::string();
    std::string best;
    std::size_t bestLen = 0;
    TDataSetRecordGuard walk(ds);
    try {
        if (start.empty() || !ds->BookmarkValid(start)) ds->First();
        else ds->GotoBookmark(start);
        // Stop is tested after a record's match, so the stop record itself is still examined.
        for (; !ds->Eof(); ds->Next()) {
            std::string bookmark = ds->GetBookmark();
            Variant v = grid_->ReadActiveRecordCellValue(dataCol, grid_->DataRowOfDataSetRecord());
            std::string value = v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
            std::size_t len = wholeText ? text.size() : std::min(text.size(), value.size());
            if (len > bestLen && match(value, text.substr(0, len))) {
                best = bookmark;
                bestLen = len;
                found = true;
                if (len == text.size()) break;
            }
            if (!stop.empty() && CompareBookmarks(bookmark, stop) == 0) break;
        }
    } catch (const std::exception&) {
        found = false;
        best.clear();
    }
    return best;
}

// Row 1 is made active just to read its RecNo, and the former active row comes back even when
// GetRecNo throws. The answer is 0 while inactive or with no rows.
Integer TgrGridData::GetTopRecNo() {
    if (!IsActive() || GetRowCount() == 0) return 0;
    Integer active = GetActiveRow();
    SetActiveRow(1);
    Integer recNo = 0;
    try {
        recNo = GetRecNo();
    } catch (...) {
        SetActiveRow(active);
        throw;
    }
    SetActiveRow(active);
    return recNo;
}

// A linear search of the rows answers 1..count on a hit. Otherwise it answers 0 for an empty
// window, for unordered bookmarks, or for a bookmark ordered before row 1, and count + 1 for
// anything after it.
Integer TgrGridData::FindBookmarkRow(const std::string& bookmark) {
    if (!IsActive()) return 0;
    Integer count = GetRowCount();
    for (Integer row = 1; row <= count; ++row)
        if (GetRowBookmark(row) == bookmark) return row;
    if (count == 0) return 0;
    // Not in the window: before it, after it, or (ordered bookmarks) in a
    // gap the window does not show, which counts as after.
    if (grid_->BookmarkType() == bmtNonOrdered) return 0;
    if (CompareBookmarks(bookmark, GetRowBookmark(1)) < 0) return 0;
    return count + 1;
}

// Folds the "after the window" answer into 0, so only rows actually shown are answered.
Integer TgrGridData::GetBookmarkRow(const std::string& bookmark) {
    Integer row = FindBookmarkRow(bookmark);
    return row > GetRowCount() ? 0 : row;
}

// Example with 10 rows: bpPrior of row 3 is row 2, bpPrior of row 1 is 0, and bpNext of row 10 is
// 11.
Integer TgrGridData::GetPositionRow(const TgrBkmPos& pos) {
    if (!IsActive()) return 0;
    Integer count = GetRowCount();
    switch (pos.Kind) {
        case bpBeforeFirst: return 0;
        case bpAfterLast: return count + 1;
        case bpAt: return FindBookmarkRow(pos.Bookmark);
        case bpPrior:
        case bpNext: {
            bool prior = pos.Kind == bpPrior;
            Integer r = FindBookmarkRow(pos.Bookmark);
            if (r >= 1 && r <= count) return prior ? r - 1 : r + 1;
            // The reference record lies outside the window, but its
            // neighbour may be the window's edge row: the record just after
            // the window has the last row before it, the one just before
            // has row 1 after it. The edges are taken before the dataset
            // is asked for the neighbour.
            std::string edge = GetRowBookmark(prior ? count : 1);
            std::string neighbour;
            {
                TgrDatasetKeeper keep(grid_);
                if (!(prior ? GetPriorBookmark(pos.Bookmark, neighbour) : GetNextBookmark(pos.Bookmark, neighbour)))
                    return prior ? 0 : count + 1;
            }
            if (!edge.empty() && CompareBookmarks(neighbour, edge) == 0) return prior ? count : 1;
            // Otherwise the neighbour lies on the reference record's side;
            // unordered bookmarks cannot tell which side that is.
            if (grid_->BookmarkType() == bmtNonOrdered) return prior ? count + 1 : 0;
            // Here r is 0 or count + 1, and the neighbour lies on the same side of the window as
            // its reference record.
            return r;
        }
    }
    return 0;
}

// Scroll is the part of the move that lies beyond the window's edges. Example: active row 3 and
// distance -5 give -3. Active row 8, distance 4 and 10 rows give 2.
Integer TgrGridData::MoveByRows(Integer distance, Integer& scroll) {
    scroll = 0;
    if (!IsActive()) return 0;
    Integer active = GetActiveRow();
    Integer moved = ScrollBy(distance);
    scroll = distance <= 0 ? std::min<Integer>(distance + active - 1, 0)
                           : std::max<Integer>(distance + active - GetRowCount(), 0);
    return moved;
}

// Answers false only when inactive or empty; it answers true when the bookmark is already on top.
// The dataset's controls stay disabled during the moves and are re-enabled when an exception
// passes.
bool TgrGridData::SetTopBookmark(const std::string& bookmark) {
    if (!IsActive() || GetRowCount() == 0) return false;
    dataSet_->DisableControls();
    bool moved = false;
    try {
        if (GetRowBookmark(1) != bookmark) {
            moved = true;
            GotoBookmark(bookmark);
            // Moving forward by a window and back leaves the record on top.
            Integer rows = GetRowCount();
            // Moving back by the distance actually moved, rather than by rows - 1, returns to the
            // same record near the end of the data, where fewer records follow.
            if (GetCurrentRecordRow() > 1 && rows > 1) {
                Integer forward = ScrollBy(rows - 1);
                ScrollBy(-forward);
            }
        }
    } catch (...) {
        dataSet_->EnableControls();
        ClearCaches();
        throw;
    }
    dataSet_->EnableControls();
    // The rows moved while the controls were off: what was kept per row
    // belongs to other records now.
    if (moved) ClearCaches();
    return true;
}

// The bookmark of the record in the grid's top visible row ("" for none).
static std::string TopRowBookmark(TgrCustomDBGrid* grid) {
    // A data row that is not a string (Null, Unassigned) gives "".
    Variant top = grid->GetTopDataRow();
    return top.IsString() ? top.AsString() : std::string();
}

// An inactive window saves a default position.
TgrDatasetPosition TgrGridData::SavePosition() {
    TgrDatasetPosition pos;
    if (!IsActive()) return pos;
    pos.TopRowId = TopRowBookmark(grid_);
    pos.ActiveRow = GetCurrentRecordRow();
    return pos;
}

// Distinct strings may still compare equal as bookmarks, so the position counts as changed only
// when both tests differ.
bool TgrGridData::PositionChanged(const TgrDatasetPosition& saved) {
    if (!IsActive()) return false;
    if (GetCurrentRecordRow() != saved.ActiveRow) return true;
    std::string top = TopRowBookmark(grid_);
    return top != saved.TopRowId && CompareBookmarks(top, saved.TopRowId) != 0;
}

// The saved row is clamped to the rows now shown: row 12 in a 10-row window becomes row 10.
// DisableControlsOnce acts only inside a LockControls(true) pair.
void TgrGridData::RestorePosition(const TgrDatasetPosition& saved) {
    if (!IsActive() || !PositionChanged(saved)) return;
    DisableControlsOnce();
    dataSet_->DisableControls();
    try {
        if (!saved.TopRowId.empty()) SetTopBookmark(saved.TopRowId);
        Integer target = std::min(saved.ActiveRow, GetRowCount());
        Integer current = GetCurrentRecordRow();
        if (target >= 1 && target != current) ScrollBy(target - current);
    } catch (...) {
        dataSet_->EnableControls();
        throw;
    }
    dataSet_->EnableControls();
}

// Unlocks without a matching lock are ignored. Only the unlock that brings the depth to 0
// re-enables the controls, and only if DisableControlsOnce disabled them.
void TgrGridData::LockControls(bool lock) {
    if (lock) {
        ++lockDepth_;
        return;
    }
    if (lockDepth_ == 0) return;
    if (--lockDepth_ == 0 && controlsDisabled_) {
        controlsDisabled_ = false;
        if (dataSet_) dataSet_->EnableControls();
    }
}

// Disables the controls at most once per outermost lock, so one EnableControls in LockControls
// balances it.
void TgrGridData::DisableControlsOnce() {
    if (lockDepth_ == 0 || controlsDisabled_ || !dataSet_) return;
    controlsDisabled_ = true;
    dataSet_->DisableControls();
}

// ------------------------------------------------------------ standard window

TgrGridDataLink* TgrStandardDataset::Link() const { return grid_->DataLink(); }

// The caches are sized from the visible record count (at least 1) before the link's buffer count
// is taken from that size. Deactivating empties the caches and resets the window.
void TgrStandardDataset::ActiveChanged(bool active) {
    if (active) {
        dataSet_ = Link()->DataSet();
        SetCacheSize(std::max<Integer>(grid_->GetVisibleRecordCount(), 1));
        ClearCaches();
        SetRowPropertyCacheSize(Integer(bookmarks_.size()));
        RememberIndex();
        Link()->SetBufferCount(int(bookmarks_.size()));
    } else {
        dataSet_ = nullptr;
        SetCacheSize(0);
        SetRowPropertyCacheSize(0);
        Reset();
    }
    // Without a dataset the layouts empty.
    BuildFieldLayouts();
}

bool TgrStandardDataset::IsActive() { return dataSet_ && dataSet_->Active(); }

// The rows are the records the link currently buffers.
Integer TgrStandardDataset::GetRowCount() { return IsActive() ? Link()->RecordCount() : 0; }

void TgrStandardDataset::First() {
    if (IsActive()) dataSet_->First();
}

void TgrStandardDataset::Last() {
    if (IsActive()) dataSet_->Last();
}

// Rows count from 1 and the link's active record from 0.
void TgrStandardDataset::SetActiveRow(Integer row) {
    if (IsActive()) Link()->SetActiveRecord(int(row - 1));
}

Integer TgrStandardDataset::GetActiveRow() { return IsActive() ? Link()->ActiveRecord() + 1 : 0; }

Integer TgrStandardDataset::GetRecNo() { return IsActive() ? dataSet_->RecNo() : 0; }

Integer TgrStandardDataset::GetRecordCount() { return IsActive() ? dataSet_->RecordCount() : 0; }

bool TgrStandardDataset::IsSequenced() { return IsActive() && dataSet_->IsSequenced(); }

// Answers "" outside 1..count. A bookmark not yet cached is read by making its row active and
// putting the former active row back, also on an exception; it is cached only while the controls
// are enabled.
std::string TgrStandardDataset::GetRowBookmark(Integer row) {
    if (!IsActive() || row < 1 || row > GetRowCount()) return std::string();
    std::size_t i = std::size_t(row - 1);
    // With the controls disabled the buffer may be anywhere: read afresh.
    bool cache = !dataSet_->ControlsDisabled() && i < bookmarks_.size();
    if (cache && !bookmarks_[i].IsEmpty()) return bookmarks_[i].AsString();
    Integer active = GetActiveRow();
    std::string bookmark;
    SetActiveRow(row);
    try {
        bookmark = dataSet_->GetBookmark();
    } catch (...) {
        SetActiveRow(active);
        throw;
    }
    SetActiveRow(active);
    if (cache) bookmarks_[i] = Variant(bookmark);
    return bookmark;
}

// The count is at least 1. Answers true only when more records are buffered than before the
// resize.
bool TgrStandardDataset::SetWindowSize(Integer count) {
    count = std::max<Integer>(count, 1);
    // The buffer may move while it is resized: nothing cached holds.
    SetCacheSize(count);
    SetRowPropertyCacheSize(count);
    ClearCaches();
    if (!IsActive()) return false;
    Integer before = Link()->RecordCount();
    Link()->SetBufferCount(int(count));
    ClearCaches();
    // A grown window over the end of the data is refilled from above: move
    // to the first buffered record, then back one record at a time.
    Integer steps = 0;
    bool windowFull = Link()->RecordCount() >= count;
    bool atStart = false;
    // Each pass scrolls back by the active row and forward again by the distance actually moved.
    // That lets the buffer take records from above, and the loop ends at a full window, the start
    // of the data, or after kRefillStepCap passes.
    for (; steps < kRefillStepCap && !windowFull && !atStart; ++steps) {
        Integer active = GetActiveRow();
        Integer moved = ScrollBy(-active);
        // Example: active row 5 but only 3 records moved (-3 > -5), so the data starts above the
        // window.
        atStart = moved > -active || dataSet_->Bof();
        ScrollBy(-moved);
        windowFull = Link()->RecordCount() >= count;
    }
    return Link()->RecordCount() > before;
}

// An invalid bookmark answers false without moving. A failure during the move resyncs the dataset
// and also answers false.
bool TgrStandardDataset::GotoBookmark(const std::string& bookmark) {
    if (!IsActive()) return false;
    try {
        if (!dataSet_->BookmarkValid(bookmark)) return false;
        dataSet_->GotoBookmark(bookmark);
        return true;
    } catch (const std::exception&) {
        dataSet_->Resync({});
        return false;
    }
}

std::string TgrStandardDataset::GetCurrentBookmark() {
    return IsActive() && !dataSet_->IsEmpty() ? dataSet_->GetBookmark() : std::string();
}

// Answers the records actually moved, which is fewer than distance at either end of the data.
Integer TgrStandardDataset::ScrollBy(Integer distance) { return IsActive() ? dataSet_->MoveBy(int(distance)) : 0; }

bool TgrStandardDataset::GetEof() { return IsActive() && dataSet_->Eof(); }
bool TgrStandardDataset::GetBof() { return IsActive() && dataSet_->Bof(); }

// A negative size gives empty caches, and recordIds_ always matches bookmarks_ in length.
void TgrStandardDataset::SetCacheSize(Integer n) {
    bookmarks_.resize(std::size_t(std::max<Integer>(n, 0)));
    recordIds_.resize(bookmarks_.size());
}

// Unassigned entries mean "not read yet", so each is read again on next use.
void TgrStandardDataset::ClearCaches() {
    std::fill(bookmarks_.begin(), bookmarks_.end(), Variant());
    std::fill(recordIds_.begin(), recordIds_.end(), Variant());
    ClearRowPropertyCache();
}

// The window's first record moved forward by distance: row r now shows
// what row r + distance showed.
static void ShiftRowCache(std::vector<Variant>& cache, Integer distance) {
    Integer n = Integer(cache.size());
    if (distance == 0 || n == 0) return;
    if (distance >= n || -distance >= n) {
        std::fill(cache.begin(), cache.end(), Variant());
        return;
    }
    if (distance > 0) {
        std::move(cache.begin() + distance, cache.end(), cache.begin());
        std::fill(cache.end() - distance, cache.end(), Variant());
    } else {
        std::move_backward(cache.begin(), cache.end() + distance, cache.end());
        std::fill(cache.begin(), cache.begin() - distance, Variant());
    }
}

// The row property cache is not shifted; any real move clears it.
void TgrStandardDataset::ShiftCaches(Integer distance) {
    ShiftRowCache(bookmarks_, distance);
    ShiftRowCache(recordIds_, distance);
    if (distance != 0) ClearRowPropertyCache();
}

// Answers "" unless the bookmark's row lies above the last row, leaving the step to the dataset.
std::string TgrStandardDataset::NextInWindow(const std::string& bookmark) {
    Integer row = GetBookmarkRow(bookmark);
    return row > 0 && row < GetRowCount() ? GetRowBookmark(row + 1) : std::string();
}

std::string TgrStandardDataset::PriorInWindow(const std::string& bookmark) {
    Integer row = GetBookmarkRow(bookmark);
    return row > 1 ? GetRowBookmark(row - 1) : std::string();
}

std::string TgrStandardDataset::NextByDataset(const std::string& bookmark) {
    return StepByDataset(dataSet_, bookmark, 1);
}

std::string TgrStandardDataset::PriorByDataset(const std::string& bookmark) {
    return StepByDataset(dataSet_, bookmark, -1);
}

// An empty bookmark clears next and answers false. Otherwise the window is asked first and the
// dataset only when the window has no next row.
bool TgrStandardDataset::GetNextBookmark(const std::string& bookmark, std::string& next) {
    if (bookmark.empty()) next.clear();
    else if (next = NextInWindow(bookmark); next.empty()) next = NextByDataset(bookmark);
    return !next.empty();
}

bool TgrStandardDataset::GetPriorBookmark(const std::string& bookmark, std::string& prior) {
    if (bookmark.empty()) prior.clear();
    else if (prior = PriorInWindow(bookmark); prior.empty()) prior = PriorByDataset(bookmark);
    return !prior.empty();
}
