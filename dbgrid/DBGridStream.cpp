// The data-aware grid's layouts: its stream component and the grids it
// does layout work with.

#include "dbgrid/DBGridStream.h"

#include "platform/core/Strings.h"

// Answers the grid's current binding, not the flag read from the stream; without a grid it answers
// false.
bool TgrDBGridStreamComponent::DataBound() const {
    TgrCustomDBGrid* g = DBGrid();
    return g && g->DataBound();
}

// The flag is stored here as well as passed on, so GridRead can hand it to the grid again later.
void TgrDBGridStreamComponent::SetDataBound(bool value) {
    streamedDataBound_ = value;
    if (TgrCustomDBGrid* g = DBGrid()) g->SetStreamedDataBound(value);
}

// Passes the stored flag on to the grid again; with no grid it only stays stored here.
void TgrDBGridStreamComponent::GridRead() {
    if (TgrCustomDBGrid* g = DBGrid()) g->SetStreamedDataBound(streamedDataBound_);
}

void TgrDBGridStreamComponent::WritePublished(TWriter& w) {
    TgrGridStreamComponent::WritePublished(w);
    w.WriteString("DataBound");
    w.WriteBoolean(DataBound());
}

// Reading DataBound sets the grid's streamed flag, which makes its row and cell readers stage
// their items instead of applying them.
bool TgrDBGridStreamComponent::ReadPublished(const std::string& name, TReader& r) {
    if (!SameText(name, "DataBound")) return TgrGridStreamComponent::ReadPublished(name, r);
    SetDataBound(r.ReadBoolean());
    return true;
}

// Record row and cell properties are reset only on a data-bound grid, and only when some ids are
// named.
void TgrDBGridStreamComponent::ResetLayoutProperties(TgrPropKinds kinds, const TgrPropIdSet& ids) {
    TgrGridStreamComponent::ResetLayoutProperties(kinds, ids);
    TgrCustomDBGrid* g = DBGrid();
    if (!g || !g->DataBound() || ids.Empty()) return;
    if (kinds & PropKindBit(pkRows)) g->ResetRowProperties(ids);
    if (kinds & PropKindBit(pkCells)) g->ResetCellProperties(ids);
}

// The streamed flag must drop first: ApplyStreamedProperties returns at once while it is set.
// Staged items are kept (false) until the dataset is active.
void TgrDBGridStreamComponent::Loaded() {
    TgrCustomDBGrid* g = DBGrid();
    if (!g) return;
    g->SetStreamedDataBound(false);
    g->ApplyStreamedProperties(false);
}

// A failed read drops every staged item, so none is applied later.
void TgrDBGridStreamComponent::ReadAborted() {
    TgrCustomDBGrid* g = DBGrid();
    if (!g) return;
    g->SetStreamedDataBound(false);
    g->DropStreamedItems();
}

// ---------------------------------------------------------------- grid

std::unique_ptr<TgrGridStreamComponent> TgrCustomDBGrid::CreateStreamComponent() {
    return std::make_unique<TgrDBGridStreamComponent>(this);
}

// Made with no owner; the data source is shared only when this grid does not own it.
TgrBaseGrid* TgrCustomDBGrid::CreateLayoutGrid() {
    // Bound to the same data source, so that a layout reset to a new
    // grid's keeps the grid on its dataset.
    auto* grid = new TgrDBGrid(nullptr);
    if (DataSource() && !OwnsDataSource()) grid->SetDataSource(DataSource());
    return grid;
}
