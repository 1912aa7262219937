/*
 * Implements the link between a dataset and its data-aware consumers. A dataset reports events to
 * TDataSource::DataEvent, which either recomputes the source's state or passes the event to each
 * attached TDataLink and then fires the source's own handlers. Each link derives its active and
 * editing flags from the source's state_. It also keeps a window of bufferCount_ rows, starting at
 * firstRecord_, that slides over the dataset's buffers so that the active record stays inside it.
 * Links attach through SetDataSource, which calls AddDataLink and RemoveDataLink; TMasterDataLink
 * turns master events into callbacks for a detail dataset.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

#include "platform/core/Actions.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBError.h"
#include "platform/data/DataSet.h"

using namespace DBConsts;

// ================================================================ TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

// The handlers are cleared first so that the drop to dsInactive caused by SetDataSet(nullptr)
// reaches no user code. Each link is then detached, which makes it inactive.
TDataSource::~TDataSource() {
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    SetDataSet(nullptr);
    while (!dataLinks_.empty()) RemoveDataLink(dataLinks_.back());
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // IsLinkedTo follows each dataset's own data source upward. If dataset B is fed by this
    // source, attaching B here would close a loop, so it raises an error.
    if (dataSet && IsLinkedTo(dataSet)) DatabaseError(SCircularDataLink, Name());
    if (dataSet_) dataSet_->RemoveDataSource(this);
    // UpdateState is called here only on detaching, which lets the source fall to dsInactive.
    if (dataSet)
        dataSet->AddDataSource(this);
    else
        UpdateState();
}

void TDataSource::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateState();
}

void TDataSource::Edit() {
    if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
    while (dataSet) {
        TDataSource* src = dataSet->GetDataSource();
        if (!src) return false;
        if (src == this) return true;
        dataSet = src->DataSet();
    }
    return false;
}

// Links hear the new state before OnStateChange runs. Leaving dsInactive also fires OnDataChange
// with no field, so handlers see the newly opened data.
void TDataSource::SetState(TDataSetState value) {
    if (value == state_) return;
    TDataSetState prior = state_;
    state_ = value;
    NotifyDataLinks(deUpdateState, 0);
    if (OnStateChange) OnStateChange(this);
    if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::UpdateState() {
    if (enabled_ && dataSet_)
        SetState(dataSet_->State());
    else
        SetState(dsInactive);
}

void TDataSource::NotifyDataLinks(TDataEvent event, std::intptr_t info) {
    // A link may leave (or add another) while it is told; tell each link
    // that is still attached exactly once.
    std::vector<TDataLink*> links = dataLinks_;
    // Links added during the loop are not in the copy and are not told of this event.
    for (TDataLink* link : links)
        if (std::find(dataLinks_.begin(), dataLinks_.end(), link) != dataLinks_.end()) link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    // Only deUpdateState gets through while the source is inactive; every other event is dropped.
    // Links hear an event before OnDataChange or OnUpdateData fires.
    if (state_ == dsInactive) return;
    NotifyDataLinks(event, info);
    switch (event) {
    case deFieldChange:
        // For deFieldChange, info carries the changed field's pointer.
        if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deRecordRefresh:
        if (OnDataChange) OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::AddDataLink(TDataLink* link) {
    dataLinks_.push_back(link);
    // The link's back pointer is set here, not in SetDataSource. The dataset then recounts buffers
    // for the changed set of links, and the link takes on the source's state.
    link->dataSource_ = this;
    if (dataSet_) dataSet_->UpdateBufferCount();
    link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    // The pointer is cleared first so that UpdateState sees no source: the link turns inactive,
    // stops editing and resets firstRecord_ to 0.
    link->dataSource_ = nullptr;
    dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), link), dataLinks_.end());
    link->UpdateState();
    if (dataSet_) dataSet_->UpdateBufferCount();
}

// ================================================================ TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    dataSourceFixed_ = false;
    if (dataSource_) dataSource_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    if (dataSourceFixed_) DatabaseError(SDataSourceChange);
    if (dataSource_) dataSource_->RemoveDataLink(this);
    if (dataSource) dataSource->AddDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    UpdateState();
}

int TDataLink::ActiveRecord() const {
    if (!active_ || !DataSet()) return 0;
    // For example, dataset activeRecord_ 7 and firstRecord_ 5 give row 2.
    return DataSet()->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(int value) {
    if (active_ && DataSet()) DataSet()->SetActiveRecord(value + firstRecord_);
}

void TDataLink::SetBufferCount(int value) {
    // Values below 1 become 1. When the link is active, the dataset recounts buffers and the
    // window is clamped again.
    if (value < 1) value = 1;
    if (value == bufferCount_) return;
    bufferCount_ = value;
    if (active_ && DataSet()) {
        DataSet()->UpdateBufferCount();
        UpdateRange();
    }
}

int TDataLink::RecordCount() const {
    if (!active_ || !DataSet()) return 0;
    // For example, recordCount_ 10, firstRecord_ 8 and bufferCount_ 5 give 2. A window starting
    // past the last record gives 0.
    int n = DataSet()->recordCount_ - firstRecord_;
    return std::clamp(n, 0, bufferCount_);
}

bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }
bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }

int TDataLink::MoveBy(int distance) { return DataSet() ? DataSet()->MoveBy(distance) : 0; }

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_) dataSource_->Edit();
    return editing_;
}

void TDataLink::UpdateRecord() {
    // updating_ prevents UpdateData from re-entering. It also mutes RecordChanged, so fields
    // written from UpdateData do not echo back. The flag is reset before an exception propagates,
    // so later posts still run.
    if (updating_) return;
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

bool TDataLink::ExecuteAction(TBasicAction* action) { return action && action->ExecuteOn(dataSource_); }

bool TDataLink::UpdateAction(TBasicAction* action) { return action && action->UpdateOn(dataSource_); }

void TDataLink::UpdateState() {
    SetActive(dataSource_ && dataSource_->State() != dsInactive);
    TDataSetState s = dataSource_ ? dataSource_->State() : dsInactive;
    // Editing requires an active link, a read-write link and an edit, insert or set-key state.
    // SetReadOnly re-runs this check.
    SetEditing(active_ && (s == dsEdit || s == dsInsert || s == dsSetKey) && !readOnly_);
}

void TDataLink::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    // On activation the window is clamped around the current record; on deactivation its start
    // returns to 0. ActiveChanged runs after either.
    if (value)
        UpdateRange();
    else
        firstRecord_ = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
    if (value == editing_) return;
    editing_ = value;
    EditingChanged();
}

void TDataLink::UpdateRange() {
    TDataSet* ds = DataSet();
    if (!ds) return;
    // lo keeps the active record in the window's last row or earlier. hi keeps the window inside
    // the dataset's buffers and no later than the active record. For example, activeRecord_ 6,
    // link bufferCount_ 3 and dataset bufferCount_ 10 give lo 4 and hi 6, so a firstRecord_ of 0
    // becomes 4.
    int lo = std::max(0, ds->activeRecord_ - bufferCount_ + 1);
    int hi = std::clamp(ds->bufferCount_ - bufferCount_, 0, ds->activeRecord_);
    if (firstRecord_ < lo) firstRecord_ = lo;
    if (firstRecord_ > hi) firstRecord_ = hi;
    if (firstRecord_ < 0) firstRecord_ = 0;
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
    case deRecordRefresh: {
        int count = 0;
        TDataSet* ds = DataSet();
        if (ds && dataSource_->State() != dsSetKey) {
            int active = ds->activeRecord_;
            // info is how far the dataset's buffers shifted. The window moves with them, then
            // slides just enough to contain the active record. For example, firstRecord_ 2, info
            // -1, bufferCount_ 3 and active 5 give first 1, last 3 and count 2, so firstRecord_
            // becomes 3.
            int first = firstRecord_ + static_cast<int>(info);
            int last = first + bufferCount_ - 1;
            if (active > last)
                count = active - last;
            else if (active < first)
                count = active - first;
            firstRecord_ = first + count;
        }
        // count, the extra slide, is what DataSetScrolled and RecordRefreshed receive. In dsSetKey
        // it stays 0 and the window is left alone.
        if (event == deDataSetChange)
            DataSetChanged();
        else if (event == deRecordRefresh)
            RecordRefreshed(count);
        else if (event == deDataSetScroll)
            DataSetScrolled(count);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl: {
        TField* field = reinterpret_cast<TField*>(info);
        FocusControl(field);
        break;
    }
    default:
        break;
    }
}

// ================================================================ TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& names) {
    if (names == fieldNames_) return;
    // Changing the names resolves the key fields again and informs the detail.
    fieldNames_ = names;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    // Fields are resolved only while the link is active. A failed lookup leaves the list empty and
    // the error propagates. An active detail gets OnMasterChange when fields were found, and
    // OnMasterDisable otherwise, including when the names match nothing.
    fields_.clear();
    if (Active()) {
        try {
            DataSet()->GetFieldList(fields_, fieldNames_);
        } catch (...) {
            fields_.clear();
            throw;
        }
    }
    if (detail_ && detail_->Active()) {
        if (Active() && !fields_.empty()) {
            if (OnMasterChange) OnMasterChange(this);
        } else if (OnMasterDisable) {
            OnMasterDisable(this);
        }
    }
}

void TMasterDataLink::CheckBrowseMode() {
    if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
    if (!DataSource() || DataSource()->State() == dsSetKey || !detail_ || !detail_->Active() || fields_.empty())
        return;
    // A null field, meaning a whole-record or dataset change, always fires OnMasterChange. A
    // specific field fires it only when it is one of the key fields.
    if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
    if (OnMasterChange) OnMasterChange(this);
}
