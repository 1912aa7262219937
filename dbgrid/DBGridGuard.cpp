/*
 * Implements the record guard. The constructor saves the current record's bookmark and disables
 * controls. Restore clears ds_ first, so only its first call, or the destructor's, goes back to a
 * still-valid bookmark and re-enables the controls.
 */
#include "dbgrid/DBGridGuard.h"

#include <utility>

#include "platform/data/DataSet.h"

TDataSetRecordGuard::TDataSetRecordGuard(TDataSet* ds)
    : ds_(ds), back_(ds->IsEmpty() ? std::string() : std::string(ds->GetBookmark())) {
    ds_->DisableControls();
}

void TDataSetRecordGuard::Restore() {
    TDataSet* ds = std::exchange(ds_, nullptr);
    if (!ds) return;
    try {
        if (!back_.empty() && ds->BookmarkValid(back_)) ds->GotoBookmark(back_);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

TDataSetRecordGuard::~TDataSetRecordGuard() {
    try {
        Restore();
    } catch (...) {
    }
}
