// The data-aware grid in a form file and copied from another grid. Its
// row and cell properties are kept by record, so its collections name
// records by DataRow (the bookmark text or the record id); what is read
// before the dataset
// opens waits until the link becomes active.

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridCols.h"
#include "dbgrid/DBGridFormItems.h"
#include "dbgrid/DBGridRecordFacades.h"
#include <mutex>

#include "platform/core/Format.h"
#include "platform/core/Strings.h"

namespace {

// Wraps every refusal in an EReadError with one common prefix. Being noreturn, callers need no
// value or return after it.
[[noreturn]] void RefuseRecordItem(const std::string& what) {
    throw EReadError("Invalid grid form file: " + what);
}

}  // namespace

// ------------------------------------------------------------ the grid

void TgrCustomDBGrid::RegisterPublished() {
    // call_once runs the whole registration once per process, even when several grids file
    // themselves at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // The base grid's and the column class's published properties are registered before this
        // grid's own.
        RegisterGridPublished();
        TgrDBCol::RegisterPublished();
        using G = TgrCustomDBGrid;
        TPublished<G, TgrBaseGrid>()
            .Boolean("AutoInsert", &G::AutoInsert, &G::SetAutoInsert)
            .Enumeration("BookmarkCompareType", {"bctDefault", "bctAsString"}, &G::BookmarkCompareType,
                         &G::SetBookmarkCompareType)
            .Enumeration("BookmarkType", {"bmtDefault", "bmtNonOrdered"}, &G::BookmarkType, &G::SetBookmarkType)
            .Boolean("ConfirmDelete", &G::ConfirmDelete, &G::SetConfirmDelete)
            .Enumeration("DatasetType", {"dstStandard", "dstBDE"}, &G::DatasetType, &G::SetDatasetType)
            .Boolean("ExactRowCount", &G::ExactRowCount, &G::SetExactRowCount)
            .Enumeration("FieldState", {"fsDefault", "fsCustomized"}, &G::FieldState, &G::SetFieldState)
            .Enumeration("RecordSelection", {"rseBookmarkRange", "rseBookmarkSet"}, &G::GetRecordSelection,
                         &G::SetRecordSelection)
            .Boolean("UseRecordIds", &G::UseRecordIds, &G::SetUseRecordIds)
            .Integer("Rows", [](G& g) { return g.GetRows(); }, [](G& g, Integer v) { g.SetRows(v); });
    });
}

// RegisterPublished runs first so the published table exists before any property is read or
// written.
void TgrCustomDBGrid::DefineProperties(TgrFiler& filer) {
    RegisterPublished();
    // The final true means DataBound is always stored.
    filer.DefineProperty(
        "DataBound", [this](TReader& r) { ReadDataBound(r); }, [this](TWriter& w) { WriteDataBound(w); }, true);
    // ColPropCount is stored only when writing a customized field state against an ancestor, and
    // only if properties may be stored.
    filer.DefineProperty(
        "ColPropCount", [this](TReader& r) { ReadColPropCount(r); }, [this](TWriter& w) { WriteColPropCount(w); },
        filer.Writing() && CanStoreProperties() && fieldState_ == fsCustomized && filer.Ancestor() != nullptr);
    TgrBaseGrid::DefineProperties(filer);
}

// Decides whether column properties go to the form. Unbound grids, or grids without an ancestor,
// leave the choice to the base grid. A bound grid stores nothing in the default field state. It
// always stores when a data-aware ancestor has a different field state.
bool TgrCustomDBGrid::IsColPropertiesStored(TgrBaseGrid* ancestor) {
    if (!IsWriting() || !CanStoreProperties()) return false;
    if (!dataBound_ || !ancestor) return TgrBaseGrid::IsColPropertiesStored(ancestor);
    if (fieldState_ != fsCustomized) return false;
    auto* db = dynamic_cast<TgrCustomDBGrid*>(ancestor);
    if (db && db->fieldState_ != fieldState_) return true;
    return TgrBaseGrid::IsColPropertiesStored(ancestor);
}

void TgrCustomDBGrid::WriteDataBound(TWriter& w) { w.WriteBoolean(dataBound_); }

// Only the first true read sets streamedPending_, so Loaded applies the streamed properties once.
// A false value unbinds a grid that is bound only if no earlier read said true.
void TgrCustomDBGrid::ReadDataBound(TReader& r) {
    if (r.ReadBoolean()) {
        if (!streamedDataBound_) streamedPending_ = true;
        streamedDataBound_ = true;
    }
    // A form that says the grid is not bound unbinds it.
    if (!streamedDataBound_ && dataBound_) SetDataSource(nullptr);
}

void TgrCustomDBGrid::WriteColPropCount(TWriter& w) { w.WriteInteger(Cols()); }

// Counts below 0 or above 10000 are refused before SetCols. For example, -1 raises EReadError with
// "ColPropCount -1 out of range".
void TgrCustomDBGrid::ReadColPropCount(TReader& r) {
    Integer n = r.ReadInteger();
    if (n < 0 || n > 10000) RefuseRecordItem("ColPropCount " + std::to_string(n) + " out of range");
    SetCols(n);
}

// Both flags are cleared before applying, so a later Loaded finds nothing pending. The columns are
// rebuilt only after the base grid has finished loading.
void TgrCustomDBGrid::Loaded() {
    if (streamedDataBound_ && streamedPending_) {
        streamedDataBound_ = streamedPending_ = false;
        ApplyStreamedProperties(false);
    }
    TgrBaseGrid::Loaded();
    RebuildColumns(true, true, true);
}

// A null source is named "nil" in the error, and so is a grid of another kind. Only then does the
// base Assign run.
void TgrCustomDBGrid::Assign(const TPersistent* source) {
    // Only another data-aware grid's layout fits: its columns are fields
    // and its properties are kept by record.
    if (!dynamic_cast<const TgrCustomDBGrid*>(source))
        RaiseGridError(Format("Cannot assign %s to %s",
                              {source ? source->ClassName() : std::string("nil"), ClassName()}));
    TgrBaseGrid::Assign(source);
}

// ------------------------------------------------------------ layout copying

void TgrCustomDBGrid::CopyGridProperties(TgrBaseGrid* source, const std::string& exclusions) {
    // The base copy comes first. The data source follows unless the source is not data-aware or
    // the exclusions contain "datasource" in any case. A source that owns its data source hands
    // over nullptr instead, leaving this grid unbound.
    TgrBaseGrid::CopyGridProperties(source, exclusions);
    auto* db = dynamic_cast<TgrCustomDBGrid*>(source);
    if (!db || LowerCase(exclusions).find("datasource") != std::string::npos) return;
    SetDataSource(db->OwnsDataSource() ? nullptr : db->DataSource());
}

// Bound to a data-aware source, the grid copies the record-keyed collection as a whole. Any other
// case falls back to the base grid's copy.
void TgrCustomDBGrid::CopyRowProperties(TgrBaseGrid* source) {
    auto* db = dynamic_cast<TgrCustomDBGrid*>(source);
    if (!dataBound_ || !db) {
        TgrBaseGrid::CopyRowProperties(source);
        return;
    }
    rowProps_.AssignFrom(db->rowProps_);
}

// Same rule as for rows: record-keyed cell properties are copied only between bound data-aware
// grids.
void TgrCustomDBGrid::CopyCellProperties(TgrBaseGrid* source) {
    auto* db = dynamic_cast<TgrCustomDBGrid*>(source);
    if (!dataBound_ || !db) {
        TgrBaseGrid::CopyCellProperties(source);
        return;
    }
    cellProps_.AssignFrom(db->cellProps_);
}

void TgrCustomDBGrid::AssignRowSelection(TgrBaseGrid* source) {
    auto* db = dynamic_cast<TgrCustomDBGrid*>(source);
    if (!dataBound_ || !db) {
        TgrBaseGrid::AssignRowSelection(source);
        return;
    }
    // The selection change is marked only when Assign reports that the selection differs.
    if (selection_->Assign(*db->selection_)) MarkSelectChanged(0);
}

// A bound grid keeps its own cell selection; only an unbound grid takes the source's.
void TgrCustomDBGrid::AssignCellSelection(TgrBaseGrid* source) {
    if (!dataBound_) TgrBaseGrid::AssignCellSelection(source);
}

// In a bound grid, any selected display column wins over selected records. Otherwise the grid is
// rows-selected when the record selection is non-empty, and normal when it is empty.
void TgrCustomDBGrid::UpdateSelectType() {
    if (!dataBound_) {
        TgrBaseGrid::UpdateSelectType();
        return;
    }
    bool cols = false;
    // The scan starts at column 1 and stops at the first selected column.
    for (Integer c = 1; c < ColTotal() && !cols; ++c) cols = IsDisplayColSelected(c);
    SetGridStatus(cols ? gsColsSelected : !selection_->Empty() ? gsRowsSelected : gsNormal);
}
