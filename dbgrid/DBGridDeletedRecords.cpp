// The record selection when records are deleted.
//
// A selected range names its ends by bookmark. Once a record has gone its
// bookmark has no place in the dataset's order any more, so an end left on
// it would stretch its range over records never selected, or empty it.
// The dataset deletes its current record and tells the grid through the
// data link: first its browse-mode check (the record still there), then a
// change (the record gone). The check notes the neighbours of a record
// that ends a range; the change moves the ends onto them.

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridSelection.h"
#include "platform/data/DataSet.h"

void TgrCustomDBGrid::NoteRangeEndNeighbours() {
    deleteWatch_ = TgrDeleteWatch{};
    if (!dataActive_ || syncDepth_ > 0 || selection_->Mode() != rseBookmarkRange || selection_->RangeCount() == 0)
        return;
    TDataSet* ds = DataSet();
    if (!ds || ds->IsEmpty()) return;
    std::string current = window_->GetCurrentBookmark();
    if (current.empty() || !selection_->EndsOnRecord(current)) return;
    TgrDeleteWatch watch{current, std::nullopt, std::nullopt};
    // Only the neighbours a range end would move onto are looked for: a
    // range of the record alone goes without them.
    bool needPrior = false, needNext = false;
    selection_->NeighboursNeeded(current, needPrior, needNext);
    // The window's rows are consecutive records: a record inside them has
    // its neighbours there, and the dataset is walked only at their edges.
    // A record being edited is not walked from (a step would post it):
    // only the rows the window holds around it are known.
    Integer row = window_->GetBookmarkRow(current);
    bool inside = row > 1 && row < window_->GetRowCount();
    if ((needPrior || needNext) && ds->State() == dsBrowse && !inside) {
        TgrDatasetKeeper keep(this);
        std::string prior, next;
        if (needPrior) {
            window_->GetPriorBookmark(current, prior);
            watch.Prior = prior;
        }
        if (needNext) {
            window_->GetNextBookmark(current, next);
            watch.Next = next;
        }
    } else if (needPrior || needNext) {
        if (row > 1) watch.Prior = window_->GetRowBookmark(row - 1);
        if (row >= 1 && row < window_->GetRowCount()) watch.Next = window_->GetRowBookmark(row + 1);
    }
    deleteWatch_ = std::move(watch);
}

void TgrCustomDBGrid::FollowDeletedRecords() {
    TgrDeleteWatch watch = std::move(deleteWatch_);
    deleteWatch_ = TgrDeleteWatch{};
    TDataSet* ds = DataSet();
    if (!dataActive_ || !ds || !selection_->HasSelection()) {
        recordsSeen_ = -1;
        return;
    }
    auto valid = [ds](const std::string& bookmark) { return !bookmark.empty() && ds->BookmarkValid(bookmark); };
    // The record current until now went, and its neighbours were noted
    // while it was still there.
    const std::string& gone = currentRecord_;
    if (!gone.empty() && !valid(gone)) {
        // A neighbour that went as well is no edge either.
        auto live = [&](const std::optional<std::string>& bookmark) -> std::optional<std::string> {
            if (bookmark && !bookmark->empty() && !valid(*bookmark)) return std::nullopt;
            return bookmark;
        };
        if (watch.Record == gone) selection_->RecordDeleted(gone, live(watch.Prior), live(watch.Next));
        else selection_->RecordDeleted(gone, std::nullopt, std::nullopt);
    }
    // Records that went unseen (controls disabled, or the record not the
    // grid's): their ranges go, for where they reached is not known. The
    // ranges' ends are few and always checked; the set, which may be
    // large, when records went since it was last checked.
    if (selection_->Mode() == rseBookmarkRange) {
        recordsSeen_ = -1;
        selection_->DropGoneRecords(valid);
        return;
    }
    Integer records = window_->GetRecordCount();
    if (recordsSeen_ < 0 || records < recordsSeen_) selection_->DropGoneRecords(valid);
    recordsSeen_ = records;
}
