// The data-aware grid's row and cell items: written from the record
// stores through the facades, read into staged facades, kept by the grid
// until its dataset is open and then applied to the records.

#include <vector>

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridFormItems.h"
#include "dbgrid/DBGridRecordFacades.h"
#include "grid/GRGLib.h"
#include "platform/core/Strings.h"

namespace {

[[noreturn]] void RefuseItem(const std::string& what) { throw EReadError("Invalid grid form file: " + what); }

Variant ReadPlainValue(TReader& r) {
    switch (r.NextValue()) {
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: return Variant(r.ReadString());
        case vaFalse:
        case vaTrue: return Variant(r.ReadBoolean());
        case vaExtended:
        case vaDouble:
        case vaSingle: return Variant(r.ReadFloat());
        case vaInt8:
        case vaInt16:
        case vaInt32: return Variant(r.ReadInteger());
        case vaInt64: return Variant(r.ReadInt64());
        default: RefuseItem("a property value was expected");
    }
}

// Older files: "Prop<id>" names a property id 0..32.
bool LegacyPropId(const std::string& name, TgrPropId& id) {
    if (name.size() < 5 || !SameText(name.substr(0, 4), "Prop")) return false;
    int n = 0;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100) return false;
        n = n * 10 + (name[i] - '0');
    }
    if (n > grMaxPropId) RefuseItem("property id " + std::to_string(n) + " out of range");
    id = TgrPropId(n);
    return true;
}

// The attributes those files carried as plain values; a value read for any
// other id (fonts, combos, definitions, objects) is dropped.
bool IsLegacyValueId(TgrPropId id) {
    switch (id) {
        case gpColor:
        case gpReadOnlyFlag:
        case gpAlign:
        case gpAlignment:
        case gpIs3D:
        case gpWordWrap:
        case gpButtonType:
        case gpDropDownStyle:
        case gpReadOnly:
        case gpParentFont:
        case gpMaskName:
        case gpParentCombo:
        case gpControlType:
        case gpSpinOptions:
        case gpSpinIncrement:
        case gpHorzAlignment:
        case gpVertAlignment: return true;
        default: return false;
    }
}

// A facade's properties under a prefix: the published ones that differ
// from a blank record's, then the own font.
template <class Facade>
void WriteFacade(TWriter& w, Facade& facade, Facade& blank, const std::string& prefix) {
    blank.Staging = true;
    WritePublished(w, facade, prefix, &blank);
    TFont* font = facade.GetParentFont() ? nullptr : facade.GetFont();
    if (font) WriteFont(w, prefix + "Font.", *font);
}

// One property of a facade being read: a published one, a part of its
// font, or a value by id from an older file.
template <class Facade>
bool ReadFacadeProperty(TReader& r, Facade& facade, const std::string& prefix, const std::string& name) {
    TgrPropId id;
    if (LegacyPropId(name, id)) {
        Variant v = ReadPlainValue(r);
        if (IsLegacyValueId(id)) facade.Stage(id, v);
        return true;
    }
    std::string sub, part;
    if (!SubName(name, prefix, sub)) return false;
    if (SubName(sub, "Font.", part)) return ReadFontProperty(r, part, *facade.GetFont());
    return ReadPublished(r, facade, sub);
}

// The records of a store, each node before its left and right subtrees,
// so that reading them back builds the same tree without rotations.
template <class Element>
std::vector<Element*> PreorderRecords(const TgrCustomSet& set) {
    std::vector<Element*> out;
    std::vector<TgrSetNode*> stack;
    if (set.Root()) stack.push_back(set.Root());
    while (!stack.empty()) {
        TgrSetNode* n = stack.back();
        stack.pop_back();
        if (auto* e = dynamic_cast<Element*>(static_cast<TgrSetElement*>(n->NodeData()))) out.push_back(e);
        if (n->Right) stack.push_back(n->Right);
        if (n->Left) stack.push_back(n->Left);
    }
    return out;
}

// Applies a collection's items in order under the grid's applying flag,
// which goes down again whatever happens: each item's facade is assigned
// to itself and the item freed; one that raises stays, with those after it.
template <class Item, class Facade>
void ApplyEachItem(TgrCustomDBGrid* grid, std::vector<std::unique_ptr<TgrCollectionItem>>& items,
                   Facade* (Item::*facadeOf)()) {
    grid->SetApplyingStreamedItems(true);
    try {
        for (std::size_t n = items.size(); n > 0 && !items.empty(); --n) {
            Facade* facade = (static_cast<Item*>(items.front().get())->*facadeOf)();
            facade->Assign(facade);
            items.erase(items.begin());
        }
    } catch (...) {
        grid->SetApplyingStreamedItems(false);
        throw;
    }
    grid->SetApplyingStreamedItems(false);
}

}  // namespace

// ------------------------------------------------------------ rows

TgrDBRowItem::TgrDBRowItem(TgrDBRowCollection* collection) : TgrCollectionItem(collection) {
    if (collection->Reading()) {
        ownRow_ = std::make_unique<TgrDBRow>(collection->DBGrid(), EmptyDataRow());
        ownRow_->Staging = true;
        row_ = ownRow_.get();
    } else {
        row_ = collection->SharedRow();
    }
}

TgrDBRowItem::~TgrDBRowItem() = default;

TgrDBRow* TgrDBRowItem::GetRow() {
    row_->DataRow = DataRow;
    return row_;
}

void TgrDBRowItem::WriteItem(TWriter& w) {
    auto* c = static_cast<TgrDBRowCollection*>(collection_);
    TgrDBRow blank(c->DBGrid(), DataRow);
    WriteFacade(w, *GetRow(), blank, "Row.");
    w.WriteString("DataRow");
    WriteVariantValue(w, DataRow);
}

bool TgrDBRowItem::ReadItemProperty(const std::string& name, TReader& r) {
    if (SameText(name, "DataRow")) {
        ReadVariantValue(r, DataRow);
        return true;
    }
    return ReadFacadeProperty(r, *GetRow(), "Row.", name);
}

TgrDBRowCollection::TgrDBRowCollection(TgrCustomDBGrid* grid, bool reading)
    : TgrPropCollection(grid), grid_(grid), reading_(reading), row_(CreateRow()) {}

TgrDBRowCollection::~TgrDBRowCollection() {
    // The items go first: they may point at the shared facade.
    items_.clear();
}

std::unique_ptr<TgrDBRow> TgrDBRowCollection::CreateRow() { return std::make_unique<TgrDBRow>(grid_, EmptyDataRow()); }

TgrCollectionItem* TgrDBRowCollection::Add() {
    items_.push_back(std::make_unique<TgrDBRowItem>(this));
    return items_.back().get();
}

void TgrDBRowCollection::ApplyItems() { ApplyEachItem(grid_, items_, &TgrDBRowItem::GetRow); }

// ------------------------------------------------------------ cells

TgrDBCellItem::TgrDBCellItem(TgrDBCellCollection* collection) : TgrCollectionItem(collection) {
    if (collection->Reading()) {
        ownCell_ = std::make_unique<TgrDBCell>(collection->DBGrid(), EmptyDataRow(), 0);
        ownCell_->Staging = true;
        cell_ = ownCell_.get();
    } else {
        cell_ = collection->SharedDBCell();
    }
}

TgrDBCellItem::~TgrDBCellItem() = default;

TgrDBCell* TgrDBCellItem::GetCell() {
    cell_->DataCol = DataCol;
    cell_->DataRow = DataRow;
    return cell_;
}

void TgrDBCellItem::WriteItem(TWriter& w) {
    auto* c = static_cast<TgrDBCellCollection*>(collection_);
    w.WriteString("DataCol");
    w.WriteInteger(DataCol);
    TgrDBCell blank(c->DBGrid(), DataRow, DataCol);
    WriteFacade(w, *GetCell(), blank, "Cell.");
    w.WriteString("DataRow");
    WriteVariantValue(w, DataRow);
}

bool TgrDBCellItem::ReadItemProperty(const std::string& name, TReader& r) {
    if (SameText(name, "DataCol")) {
        DataCol = r.ReadInteger();
        if (DataCol < 1) RefuseItem("cell column " + std::to_string(DataCol) + " out of range");
        return true;
    }
    if (SameText(name, "DataRow")) {
        ReadVariantValue(r, DataRow);
        return true;
    }
    return ReadFacadeProperty(r, *GetCell(), "Cell.", name);
}

TgrDBCellCollection::TgrDBCellCollection(TgrCustomDBGrid* grid, bool reading)
    : TgrCellCollection(grid), grid_(grid), reading_(reading) {
    shared_.reset(static_cast<TgrDBCell*>(CreateCell().release()));
}

TgrDBCellCollection::~TgrDBCellCollection() { items_.clear(); }

std::unique_ptr<TgrCell> TgrDBCellCollection::CreateCell() { return std::make_unique<TgrDBCell>(grid_, EmptyDataRow(), 0); }

TgrCollectionItem* TgrDBCellCollection::Add() {
    items_.push_back(std::make_unique<TgrDBCellItem>(this));
    return items_.back().get();
}

void TgrDBCellCollection::ApplyItems() { ApplyEachItem(grid_, items_, &TgrDBCellItem::GetCell); }

// ------------------------------------------------------------ the grid

std::unique_ptr<TgrPropCollection> TgrCustomDBGrid::CreateRowCollection(bool fill) {
    if (!dataBound_ && !streamedDataBound_) return TgrBaseGrid::CreateRowCollection(fill);
    auto c = std::make_unique<TgrDBRowCollection>(this, !fill);
    if (!fill) return c;
    for (TgrDBRowElement* e : PreorderRecords<TgrDBRowElement>(rowProps_))
        static_cast<TgrDBRowItem*>(c->Add())->DataRow = e->DataRow;
    return c;
}

std::unique_ptr<TgrCellCollection> TgrCustomDBGrid::CreateCellCollection(bool fill) {
    if (!dataBound_ && !streamedDataBound_) return TgrBaseGrid::CreateCellCollection(fill);
    auto c = std::make_unique<TgrDBCellCollection>(this, !fill);
    if (!fill) return c;
    for (TgrDBCellElement* e : PreorderRecords<TgrDBCellElement>(cellProps_)) {
        if (e->IsDefault()) continue;
        auto* item = static_cast<TgrDBCellItem*>(c->Add());
        item->DataCol = e->DataCol;
        item->DataRow = e->DataRow;
    }
    return c;
}

void TgrCustomDBGrid::ReadRowProperties(TReader& reader) {
    if (!dataBound_ && !streamedDataBound_) {
        TgrBaseGrid::ReadRowProperties(reader);
        return;
    }
    auto c = std::make_shared<TgrDBRowCollection>(this, true);
    c->Read(reader);
    streamedRowItems_ = c;
}

void TgrCustomDBGrid::ReadCellProperties(TReader& reader) {
    if (!dataBound_ && !streamedDataBound_) {
        TgrBaseGrid::ReadCellProperties(reader);
        return;
    }
    auto c = std::make_shared<TgrDBCellCollection>(this, true);
    c->Read(reader);
    streamedCellItems_ = c;
}

// Properties a form file gave records, applied once the data is active:
// the rows, then the cells. A collection stays until then unless clear
// asks to let it go.
void TgrCustomDBGrid::ApplyStreamedProperties(bool clear) {
    if (streamedDataBound_) return;
    ApplyStreamedRowProperties();
    ApplyStreamedCellProperties();
    if (clear) DropStreamedItems();
}

void TgrCustomDBGrid::ApplyStreamedRowProperties() {
    if (streamedDataBound_ || !dataActive_ || !streamedRowItems_) return;
    // The collection goes whatever happens: an item the grid refuses is
    // reported once, not again at every activation.
    std::shared_ptr<TgrDBRowCollection> c = std::move(streamedRowItems_);
    c->ApplyItems();
}

void TgrCustomDBGrid::ApplyStreamedCellProperties() {
    if (streamedDataBound_ || !dataActive_ || !streamedCellItems_) return;
    std::shared_ptr<TgrDBCellCollection> c = std::move(streamedCellItems_);
    c->ApplyItems();
}

void TgrCustomDBGrid::DropStreamedItems() {
    streamedRowItems_.reset();
    streamedCellItems_.reset();
}
