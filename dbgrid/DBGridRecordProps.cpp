/*
 * Keeps the grid's per-record row and cell properties in sets keyed by record, not by row number.
 * A row record holds its DataRow, and a cell record holds its data column and DataRow. Both
 * compare through the grid's CompareRecordKeys, and cells compare by column first. Creating,
 * destroying or reassigning a record empties the grid's property look-up caches, and a cell record
 * also updates the grid's count for its DataRow. A property change repaints the record's row or
 * cell only while the window shows it, and it resets the cell control when the current cell is
 * hit.
 */
#include "dbgrid/DBGridRecordProps.h"

#include <memory>

#include "dbgrid/DBGrid.h"

namespace {

// A comparison answer of "key against record" as the sets' code.
int KeyCode(int compared) { return compared < 0 ? grKeyBefore : compared == 0 ? grKeyEqual : grKeyAfter; }

// Orders cells by column first, then by record. For example, key column 3 against a record in
// column 2 gives grKeyAfter without comparing records; only equal columns reach CompareRecordKeys.
int CompareCells(TgrCustomDBGrid* grid, Integer keyCol, const Variant& keyRow, Integer col, const Variant& row) {
    if (keyCol > col) return grKeyAfter;
    if (keyCol < col) return grKeyBefore;
    return KeyCode(grid->CompareRecordKeys(keyRow, row));
}

// Lists a set's elements in the set's own order, skipping any that are not of type Element.
template <class Element>
std::vector<Element*> OrderedRecords(const TgrCustomSet& set) {
    // The list is numbered from 1 and is freed here when the function returns.
    std::unique_ptr<TgrSetList> list(set.CreateOrderedList());
    std::vector<Element*> out;
    out.reserve(std::size_t(list->Count()));
    for (int i = 1; i <= list->Count(); ++i)
        if (auto* e = dynamic_cast<Element*>(static_cast<TgrSetElement*>(list->GetItem(i)))) out.push_back(e);
    return out;
}

}  // namespace

// A row key has one value, the DataRow. A cell key has the data column at index 0 and the DataRow
// at index 1, which is the layout that CompareKey and CreateElement read.
TgrKeyValues DBRowKey(const Variant& dataRow) { return {dataRow}; }
TgrKeyValues DBCellKey(Integer dataCol, const Variant& dataRow) { return {Variant(dataCol), dataRow}; }

// ------------------------------------------------------------ row record

TgrDBRowElement::TgrDBRowElement(TgrCustomDBGrid* grid, const Variant& dataRow)
    : TgrCustomPropElement(grid), DBGrid(grid), DataRow(dataRow) {
    // Any cached look-up of row properties may now miss this record, so the cache is emptied on
    // creation and again on destruction.
    DBGrid->ClearRowPropertyCache();
}

TgrDBRowElement::~TgrDBRowElement() { DBGrid->ClearRowPropertyCache(); }

// The other element's DataRow is passed as the key, so the answer reads "other against this". An
// element that is not a row record compares as before.
int TgrDBRowElement::CompareElement(TgrCustomSet*, const TgrSetElement* other) const {
    auto* o = dynamic_cast<const TgrDBRowElement*>(other);
    return o ? KeyCode(DBGrid->CompareRecordKeys(o->DataRow, DataRow)) : -1;
}

// An empty key cannot name a record and sorts before every record.
int TgrDBRowElement::CompareKey(TgrCustomSet*, const TgrKeyValues& key, Integer) const {
    return key.empty() ? -1 : KeyCode(DBGrid->CompareRecordKeys(key[0], DataRow));
}

// DataRow is taken first, then the base class copies the properties.
void TgrDBRowElement::Assign(const TgrCustomPropElement& source) {
    if (auto* r = dynamic_cast<const TgrDBRowElement*>(&source)) DataRow = r->DataRow;
    TgrCustomPropElement::Assign(source);
}

// A record that is not in the record window has nothing on screen to repaint.
void TgrDBRowElement::FontChanged() {
    if (!IsFontUnlocked()) return;
    Integer row = DBGrid->WindowPositionOfDataRow(DataRow);
    if (row < 1) return;
    Integer display = DBGrid->DisplayRowOfData(row);
    // The cell control is rebuilt only when the repainted row is the current row, so that it picks
    // up the new font.
    if (DBGrid->InvalidateRowUnlessPainting(display) && display == DBGrid->CurrentDisplayRow())
        DBGrid->ResetCellControl(true);
}

// ------------------------------------------------------------ cell record

TgrDBCellElement::TgrDBCellElement(TgrCustomDBGrid* grid, const Variant& dataRow, Integer dataCol)
    : TgrCustomPropElement(grid), DBGrid(grid), DataCol(dataCol), DataRow(dataRow) {
    // Each cell record adds one to the grid's count for its DataRow, and the destructor takes that
    // one away again, so the count always matches the live records.
    DBGrid->ClearCellElementCache();
    DBGrid->CountNewRecordCell(DataRow, 1);
}

TgrDBCellElement::~TgrDBCellElement() {
    DBGrid->CountNewRecordCell(DataRow, -1);
    DBGrid->ClearCellElementCache();
}

int TgrDBCellElement::CompareElement(TgrCustomSet*, const TgrSetElement* other) const {
    auto* o = dynamic_cast<const TgrDBCellElement*>(other);
    return o ? CompareCells(DBGrid, o->DataCol, o->DataRow, DataCol, DataRow) : -1;
}

// A key shorter than two values has no column or record and sorts first.
int TgrDBCellElement::CompareKey(TgrCustomSet*, const TgrKeyValues& key, Integer) const {
    return key.size() < 2 ? -1 : CompareCells(DBGrid, key[0].AsInteger(), key[1], DataCol, DataRow);
}

void TgrDBCellElement::Assign(const TgrCustomPropElement& source) {
    if (auto* c = dynamic_cast<const TgrDBCellElement*>(&source)) {
        DataCol = c->DataCol;
        // The count moves from the old DataRow to the new one, keeping it balanced when Assign
        // changes the record.
        DBGrid->CountNewRecordCell(DataRow, -1);
        DataRow = c->DataRow;
        DBGrid->CountNewRecordCell(DataRow, 1);
    }
    TgrCustomPropElement::Assign(source);
}

void TgrDBCellElement::FontChanged() {
    // Column 0 and columns from ColCount upward are skipped, matching the bound that SetPropValue
    // uses.
    if (!IsFontUnlocked() || DataCol < 1 || DataCol >= DBGrid->ColCount()) return;
    Integer row = DBGrid->WindowPositionOfDataRow(DataRow);
    if (row < 1) return;
    Integer dc = DBGrid->DisplayColOfData(DataCol), dr = DBGrid->DisplayRowOfData(row);
    if (DBGrid->InvalidateCellUnlessPainting(dc, dr) && dc == DBGrid->CurrentDisplayCol() &&
        dr == DBGrid->CurrentDisplayRow())
        DBGrid->ResetCellControl(true);
}

void TgrDBCellElement::CreateCombo() {
    if (Combo) return;
    TgrCustomPropElement::CreateCombo();
    // A combo's drop-down starts as wide as its data column.
    if (Combo && DataCol >= 1 && DataCol <= DBGrid->Cols())
        DBGrid->SetComboDropDownWidth(Combo, DBGrid->DataColWidth(DataCol));
}

// ------------------------------------------------------------ row set

TgrDBRowPropSet::TgrDBRowPropSet(TgrCustomDBGrid* grid) : TgrCustomPropSet(grid), DBGrid(grid) {}

// Clear runs here so that each element's destructor still sees a live grid and can update its
// caches.
TgrDBRowPropSet::~TgrDBRowPropSet() { Clear(); }

TgrCustomPropElement* TgrDBRowPropSet::CreateElement(const TgrKeyValues& key) {
    // A key with no value maps to the empty DataRow.
    return DBGrid->CreateRowElement(key.empty() ? EmptyDataRow() : key[0]);
}

TgrCustomPropElement* TgrDBRowPropSet::CloneElement(const TgrCustomPropElement& source) {
    auto* r = dynamic_cast<const TgrDBRowElement*>(&source);
    // The clone is built on the source's DataRow, and Assign then copies everything else.
    auto* e = new TgrDBRowElement(DBGrid, r ? r->DataRow : EmptyDataRow());
    e->Assign(source);
    return e;
}

void TgrDBRowPropSet::RemoveElement(TgrCustomPropElement* element) {
    if (auto* r = dynamic_cast<TgrDBRowElement*>(element)) RemoveKey(DBRowKey(r->DataRow));
}

bool TgrDBRowPropSet::RemoveIfDefault(TgrCustomPropElement* element) {
    bool isDefault = element->IsDefault();
    // Only an element with all properties at their defaults is removed, by its key, so the set
    // keeps no empty records.
    if (isDefault) RemoveElement(element);
    return isDefault;
}

bool TgrDBRowPropSet::SetPropValue(const TgrKeyValues& key, bool repaint, TgrPictureKind kind, TgrPropId id,
                                   const Variant& value, TgrCustomPropElement*& element) {
    auto* r = dynamic_cast<TgrDBRowElement*>(element);
    // The DataRow comes from the existing element when there is one, otherwise from the key, and
    // it is read before the core call.
    Variant dataRow = r ? r->DataRow : key.empty() ? EmptyDataRow() : key[0];
    DBGrid->ClearRowPropertyCache();
    if (!SetPropValueCore(key, kind, id, value, element)) return false;
    // A mask change is reported for the current data column rather than for a column of its own;
    // other properties repaint the record's row when asked.
    if (id == gpMaskName)
        DBGrid->CellMaskChanged(DBGrid->CurrentDataCol(), dataRow);
    else if (repaint)
        DBGrid->InvalidateDataRow(dataRow, true, id);
    return true;
}

TgrDBRowElement* TgrDBRowPropSet::FindRow(const Variant& dataRow) {
    // An empty set is answered without a search.
    return Count() == 0 ? nullptr : dynamic_cast<TgrDBRowElement*>(FindElement(DBRowKey(dataRow)));
}

std::vector<TgrDBRowElement*> TgrDBRowPropSet::Records() const { return OrderedRecords<TgrDBRowElement>(*this); }

void TgrDBRowPropSet::AssignFrom(const TgrDBRowPropSet& other) {
    if (&other == this) return;
    Clear();
    // Cloning in set order rebuilds the same keys; each clone goes through AddElement.
    for (TgrDBRowElement* source : other.Records()) AddElement(CloneElement(*source));
}

// ------------------------------------------------------------ cell set

TgrDBCellPropSet::TgrDBCellPropSet(TgrCustomDBGrid* grid) : TgrCustomPropSet(grid), DBGrid(grid) {}

TgrDBCellPropSet::~TgrDBCellPropSet() { Clear(); }

TgrCustomPropElement* TgrDBCellPropSet::CreateElement(const TgrKeyValues& key) {
    // Missing key values give column 0 and the empty DataRow.
    return new TgrDBCellElement(DBGrid, key.size() > 1 ? key[1] : EmptyDataRow(),
                                key.empty() ? 0 : key[0].AsInteger());
}

void TgrDBCellPropSet::AddElement(TgrCustomPropElement* element) {
    TgrCustomPropSet::AddElement(element);
    // A new record empties the grid's look-ups (one that found no record
    // for its cell is out of date); the cell that got it is looked up again
    // at once, when the grid paints it.
    if (auto* c = dynamic_cast<TgrDBCellElement*>(element)) DBGrid->RememberCellElement(c);
}

TgrCustomPropElement* TgrDBCellPropSet::CloneElement(const TgrCustomPropElement& source) {
    auto* c = dynamic_cast<const TgrDBCellElement*>(&source);
    auto* e = new TgrDBCellElement(DBGrid, c ? c->DataRow : EmptyDataRow(), c ? c->DataCol : 0);
    e->Assign(source);
    return e;
}

void TgrDBCellPropSet::RemoveElement(TgrCustomPropElement* element) {
    if (auto* c = dynamic_cast<TgrDBCellElement*>(element)) RemoveKey(DBCellKey(c->DataCol, c->DataRow));
}

bool TgrDBCellPropSet::RemoveIfDefault(TgrCustomPropElement* element) {
    bool isDefault = element->IsDefault();
    if (isDefault) RemoveElement(element);
    return isDefault;
}

bool TgrDBCellPropSet::SetPropValue(const TgrKeyValues& key, bool repaint, TgrPictureKind kind, TgrPropId id,
                                    const Variant& value, TgrCustomPropElement*& element) {
    Integer dataCol;
    Variant dataRow;
    if (auto* c = dynamic_cast<TgrDBCellElement*>(element)) {
        dataCol = c->DataCol;
        dataRow = c->DataRow;
    } else {
        dataCol = key.empty() ? 0 : key[0].AsInteger();
        dataRow = key.size() > 1 ? key[1] : EmptyDataRow();
    }
    if (!SetPropValueCore(key, kind, id, value, element)) return false;
    // While the grid is being destroyed, or for a column out of range, the value is still stored
    // and counts as set, but nothing is repainted.
    if (DBGrid->IsDestroying() || dataCol <= 0 || dataCol > DBGrid->ColCount() - 1) return true;
    if (id == gpMaskName)
        DBGrid->CellMaskChanged(dataCol, dataRow);
    else if (repaint)
        InvalidateRecordCell(dataCol, dataRow, DBGrid->IsDrawingProperty(id));
    return true;
}

void TgrDBCellPropSet::InvalidateRecordCell(Integer dataCol, const Variant& dataRow, bool drawingOnly) {
    Integer row = DBGrid->WindowPositionOfDataRow(dataRow);
    // Only records inside the window, and within the grid's rows, have a cell to repaint.
    if (row < 1 || row > DBGrid->RowCount() - 1) return;
    Integer dc = DBGrid->DisplayColOfData(dataCol), dr = DBGrid->DisplayRowOfData(row);
    bool invalidated = true;
    // A drawing-only change may be refused during a paint; a refused cell then leaves the cell
    // control as it is.
    if (drawingOnly)
        invalidated = DBGrid->InvalidateCellUnlessPainting(dc, dr);
    else
        DBGrid->InvalidateDisplayCell(dc, dr);
    // For a drawing-only change, RedressShownCellControl is tried first, and the control is
    // rebuilt only when that returns false.
    if (invalidated && dc == DBGrid->CurrentDisplayCol() && dr == DBGrid->CurrentDisplayRow() &&
        !(drawingOnly && DBGrid->RedressShownCellControl()))
        DBGrid->ResetCellControl(true);
}

TgrDBCellElement* TgrDBCellPropSet::FindCell(Integer dataCol, const Variant& dataRow) {
    return Count() == 0 ? nullptr : dynamic_cast<TgrDBCellElement*>(FindElement(DBCellKey(dataCol, dataRow)));
}

std::vector<TgrDBCellElement*> TgrDBCellPropSet::Records() const { return OrderedRecords<TgrDBCellElement>(*this); }

void TgrDBCellPropSet::AssignFrom(const TgrDBCellPropSet& other) {
    if (&other == this) return;
    Clear();
    for (TgrDBCellElement* source : other.Records()) AddElement(CloneElement(*source));
}
