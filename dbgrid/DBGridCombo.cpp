// Combos of the data-aware grid over their lists' datasets: lookup lists,
// incremental search while a list is down, filling in typed text, and the
// value a chosen record puts into the cell.

#include <string>
#include <vector>

#include "dbgrid/DBComboGrid.h"
#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridCols.h"
#include "dbgrid/DBGridFields.h"
#include "grid/GRGLibValues.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"

namespace {

// Splits a semicolon-separated list of field names, trims each name and drops empty ones. For
// example "Id; Code;;" gives {"Id","Code"}. The loop runs while start <= size so that the text
// after the last ';' is read too; an empty input gives no names.
std::vector<std::string> KeyFieldNames(const std::string& names) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string name = Trim(names.substr(start, end - start));
        if (!name.empty()) out.push_back(name);
        start = end + 1;
    }
    return out;
}

// A list counts only when it exists, is bound to data and its data is active. Every search and
// value path below checks this before it touches the list's dataset.
bool ListUsable(TgrDBComboGrid* list) { return list && list->DataBound() && list->DataActive(); }

}  // namespace

// The handler may fill value; without a handler, value stays as the caller passed it. Callers
// treat an empty value as "the handler gave no answer".
void TgrCustomDBGrid::DoComboGetValue(Integer gridDataCol, const Variant& gridDataRow, const Variant& comboDataRow,
                                      Variant& value) {
    if (OnComboGetValue)
        OnComboGetValue(this, WorkComboGrid(), gridDataCol, Variant(gridDataRow), Variant(comboDataRow), value);
}

void TgrCustomDBGrid::DoComboCellLoaded(Integer dataCol, const Variant& dataRow, Variant& value) {
    if (OnComboCellLoaded) OnComboCellLoaded(this, WorkComboGrid(), dataCol, Variant(dataRow), value);
}

// With active data the text is read through the current record; otherwise it comes from the base
// grid's cell store. Both empty and null give "".
std::string TgrCustomDBGrid::CurrentCellText() {
    Variant v = dataActive_ ? GetCellValue(CurrentDataCol(), GetCurrentDataRow())
                            : TgrBaseGrid::GetCellValue(CurrentDataCol(), CurrentDataRow());
    return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
}

// ------------------------------------------------------------ lookup lists

void TgrCustomDBGrid::InitComboGrid(TgrCombo* combo) {
    // Only a data-aware list takes the grid's dataset type and bookmark settings; any other list
    // goes straight to the base initialisation.
    auto* list = combo ? dynamic_cast<TgrDBComboGrid*>(combo->ComboGrid()) : nullptr;
    if (list) {
        list->SetDataSource(nullptr);
        // The setting alone: the setter would also drop stored values.
        list->ComboSettings.AutoLookup = true;
        // The dataset type first: a non-ordered bookmark kind then turns it
        // to the standard window as it does on this grid.
        list->SetDatasetType(datasetType_);
        list->SetBookmarkType(bookmarkType_);
        list->SetBookmarkCompareType(bookmarkCompareType_);
        list->SetRecordSelection(recordSelection_);
    }
    TgrBaseGrid::InitComboGrid(combo);
}

// Fills the current cell's list from its lookup field only when the list has no data source of its
// own, holds no stored data and has AutoLookup on.
void TgrCustomDBGrid::PrepareComboData(bool keepLayout) {
    if (!dataActive_) return;
    TgrDBCombo* combo = IsComboGrid() ? nullptr : GetWorkCombo();
    TgrDBComboGrid* list = combo ? combo->DBComboGrid() : nullptr;
    if (!list || list->DataSource() || list->StoreData() || !list->GetAutoLookup()) return;
    // Only a column bound to a lookup field fills its list by itself.
    if (!TgrDBCol::IsLookupColumn(Col(CurrentDataCol()))) return;
    TField* field = FieldOfCol(CurrentDataCol());
    if (!field || !field->LookupDataSet()) return;
    list->SetAutoLookupDataSet(field->LookupDataSet());
    // With keepLayout, only the lookup dataset changes; the list's columns and search settings
    // stay as they are.
    if (keepLayout) return;
    // The list's columns are replaced by a single column for the lookup's result field.
    list->SetFieldState(fsCustomized);
    list->SetCols(0);
    list->InsertFieldColumn(1, field->LookupResultField());
    // The data link follows the list's one column.
    list->RebuildColumns(true, false, true);
    combo->SetAutoSearch(asTop);
    combo->SetDropDownCols(1);
}

void TgrCustomDBGrid::BindDesignLookup() {
    // Runs on the list itself, not on the grid. It points the list at its owner grid's lookup
    // dataset at design time only, and leaves the columns alone.
    auto* list = dynamic_cast<TgrDBComboGrid*>(this);
    auto* owner = list ? dynamic_cast<TgrCustomDBGrid*>(list->GetOwnerGrid()) : nullptr;
    if (!owner || !IsDesigning() || !list->GetAutoLookup() || list->DataSource() || list->StoreData()) return;
    if (!TgrDBCol::IsLookupColumn(owner->Col(owner->CurrentDataCol()))) return;
    TField* field = owner->FieldOfCol(owner->CurrentDataCol());
    if (field && field->LookupDataSet()) list->SetAutoLookupDataSet(field->LookupDataSet());
}

// ------------------------------------------------------------ values

Variant TgrCustomDBGrid::GetComboValue(TgrDBComboGrid* list, Integer valueCol) {
    // The value is chosen in this order: the handler's value; then nothing when valueCol is 0;
    // then the lookup key fields; then the list's cell at valueCol.
    Variant value;
    if (!ListUsable(list)) return value;
    std::string record = list->CurrentBookmark();
    DoComboGetValue(CurrentDataCol(), GetCurrentDataRow(), list->DataRowOfBookmark(record), value);
    if (!value.IsEmpty()) {
        // A text cell takes the handler's value as a string; a null value is kept as null.
        if (GetCurrentControlType() == ctText && !value.IsNull()) value = Variant(value.AsString());
        return value;
    }
    if (valueCol == 0) return value;
    TField* field = FieldOfCol(CurrentDataCol());
    if (field && field->Lookup() && list->ShowsAutoLookup()) {
        // The record stores the key, not the text the list shows.
        TDataSet* lookup = list->DataSet();
        std::vector<std::string> keys = KeyFieldNames(field->LookupKeyFields());
        // One key field gives its value alone. Several give an array in key order, so "A;B" gives
        // [value of A, value of B].
        if (keys.size() == 1) return lookup->FieldByName(keys[0])->AsVariant();
        std::vector<Variant> values;
        for (const std::string& k : keys) values.push_back(lookup->FieldByName(k)->AsVariant());
        return VarArrayOf(values);
    }
    return list->GetCellValue(valueCol, list->DataRowOfBookmark(record));
}

// Returns false so that the base grid applies the value when the cell is not an auto-lookup field.
// True means handled, even when nothing was written (an empty value, a refused row edit, or an
// edit that failed to start).
bool TgrCustomDBGrid::ApplyComboValue(TgrDBComboGrid* list, const Variant& value) {
    TField* field = dataActive_ ? FieldOfCol(CurrentDataCol()) : nullptr;
    if (!ListUsable(list) || !field || !field->Lookup() || !list->ShowsAutoLookup()) return false;
    if (value.IsEmpty()) return true;
    // The guard clears applyingComboValue_ on every return and on an exception.
    struct Applying {
        bool& flag;
        ~Applying() { flag = false; }
    } applying{applyingComboValue_};
    applyingComboValue_ = true;
    if (!dataLink_->Editing()) {
        if (!FireStartRowEdit()) return true;
        if (!dataLink_->Edit()) return true;
    }
    // The grid dataset's KeyFields receive the value. An array's element i, counted from its low
    // bound, goes to the i-th key; a single value goes to every key.
    std::vector<std::string> keys = KeyFieldNames(field->KeyFields());
    TDataSet* ds = DataSet();
    for (std::size_t i = 0; i < keys.size(); ++i)
        ds->FieldByName(keys[i])->SetAsVariant(value.IsArray() ? value[value.LowBound() + int(i)] : value);
    // The value went straight into the record, so the pending editor state is dropped.
    updatePending_ = cellEditing_ = false;
    pendingValue_ = Variant();
    Invalidate();
    return true;
}

// ------------------------------------------------------------ date-time drop-down

void TgrCustomDBGrid::GetCurrentDateTime(Variant& value) {
    // Falls back to the base grid when data is inactive, an update is pending, the column has no
    // adapter, or the current record has no row in the window (row < 1).
    TgrDBField* field = dataActive_ && !updatePending_ ? FieldAdapter(CurrentDataCol()) : nullptr;
    Integer row = field ? window_->GetBookmarkRow(currentRecord_) : 0;
    if (row < 1) {
        TgrBaseGrid::GetCurrentDateTime(value);
        return;
    }
    // The adapter reads the window's active record: the current one for
    // the read, the one before afterwards.
    Integer active = GetActiveWindowRow();
    SetActiveWindowRow(row);
    Variant stored;
    try {
        stored = field->GetAsVariant();
    } catch (...) {
        SetActiveWindowRow(active);
        throw;
    }
    SetActiveWindowRow(active);
    value = Variant::FromDate(VariantToDateTime(stored));
}

// ------------------------------------------------------------ searches

bool TgrCustomDBGrid::SearchComboDataset(const std::string& start, const std::string& stop, const std::string& text,
                                         bool exact, std::string& bookmark) {
    // The bookmark is cleared first, so it is empty on every false return. An empty start or stop
    // means the search is not bounded on that side.
    bookmark.clear();
    TgrDBComboGrid* list = WorkComboGrid();
    if (!ListUsable(list)) return false;
    bool found = false;
    // The sorted search starts from the first record; any other part of the
    // records is scanned.
    if (list->GetValueColSorted() && start.empty() && stop.empty())
        bookmark = list->LocateValue(text, exact, found);
    else
        bookmark = list->ScanForValue(text, exact, start, stop, found);
    if (!found) bookmark.clear();
    return found;
}

// Finds the next record after the current one whose value text starts with the key's letter,
// wrapping round to the start.
std::string TgrCustomDBGrid::ComboSearchNext(TgrDBComboGrid* list, char key) {
    std::string letter = TypedText(key), current = list->CurrentBookmark();
    std::string next;
    list->RecordWindow()->GetNextBookmark(current, next);
    if (list->GetValueColSorted()) {
        // Sorted: the next record either starts with the letter or no
        // later one does.
        if (!next.empty() && list->StartsWith(list->ValueText(next), letter)) return next;
        std::string first;
        // For a sorted list, if the next record does not match, the first match from the top is
        // taken. For example, with A1, A2, B1 and the list on A2, typing 'a' gives A1.
        return SearchComboDataset(std::string(), std::string(), letter, true, first) ? first : std::string();
    }
    if (!next.empty()) {
        std::string after;
        if (SearchComboDataset(next, std::string(), letter, true, after)) return after;
    }
    // Wrapped around: from the first record through the current one.
    std::string wrapped;
    // The current record is searched last, so it is found again only when it is the sole match.
    return SearchComboDataset(std::string(), current, letter, true, wrapped) ? wrapped : std::string();
}

// When the cell's text already starts with the letter, cycling continues from the cell's record.
// That record is the list's current one when the texts match, otherwise the record an inexact
// search for the cell text finds. In any other case the first record starting with the letter is
// taken.
std::string TgrCustomDBGrid::ComboSearchChar(TgrDBComboGrid* list, char key) {
    std::string letter = TypedText(key), cell = CurrentCellText();
    if (!cell.empty() && list->StartsWith(cell, letter)) {
        std::string current = list->CurrentBookmark();
        if (!current.empty() && cell == list->ValueText(current)) return ComboSearchNext(list, key);
        std::string record;
        if (SearchComboDataset(std::string(), std::string(), cell, false, record) && list->StartsWith(list->ValueText(record), letter)) {
            list->GotoDataRow(list->DataRowOfBookmark(record));
            return ComboSearchNext(list, key);
        }
    }
    std::string record;
    return SearchComboDataset(std::string(), std::string(), letter, true, record) ? record : std::string();
}

// For sorted lists the typed letters build up into a search text. The new letter is appended, and
// the longer text is kept only while some record starts with it.
std::string TgrCustomDBGrid::ComboSearchTyped(TgrDBComboGrid* list, char key) {
    list->ExpireSearchText();
    std::string letter = TypedText(key), text = list->SearchText(), typed = text + letter;
    if (!text.empty()) {
        std::string record;
        if (SearchComboDataset(std::string(), std::string(), typed, true, record) && list->StartsWith(list->ValueText(record), typed)) {
            list->SetSearchText(typed);
            return record;
        }
        // The same letter again steps to the next record with it.
        if (Utf8Length(text) == 1 && list->StartsWith(text, letter)) {
            record = ComboSearchChar(list, key);
            if (!record.empty()) list->SetSearchText(letter);
            return record;
        }
        // Any other miss returns nothing and leaves the search text unchanged.
        return std::string();
    }
    std::string record;
    if (!SearchComboDataset(std::string(), std::string(), letter, true, record)) return std::string();
    list->SetSearchText(letter);
    return record;
}

bool TgrCustomDBGrid::ComboSearchKey(char key, Variant& value) {
    value = Variant();
    TgrDBComboGrid* list = WorkComboGrid();
    if (!ListUsable(list) || list->GetAutoSearch() == asNone || TypedText(key).empty()) return false;
    // The list's position is saved so that a miss puts the list back where it was.
    TgrDatasetPosition saved = list->RecordWindow()->SavePosition();
    // Sorted lists search by the accumulated typed text; other lists cycle by single letter.
    std::string record = list->GetValueColSorted() ? ComboSearchTyped(list, key) : ComboSearchChar(list, key);
    if (record.empty()) {
        list->RecordWindow()->RestorePosition(saved);
        return false;
    }
    list->ShowComboRecord(record);
    DoComboGetValue(CurrentDataCol(), GetCurrentDataRow(), list->DataRowOfBookmark(record), value);
    // With no value from the handler, the record's value text is used. An unsorted list uses it
    // only when it starts with the typed letter.
    if (value.IsEmpty()) {
        std::string text = list->ValueText(record);
        if (!text.empty() && (list->GetValueColSorted() || list->StartsWith(text, TypedText(key))))
            value = Variant(text);
    }
    return true;
}

bool TgrCustomDBGrid::ComboAutoFill(bool onExit) {
    // Selecting the cell's combo first makes WorkComboGrid the current cell's list.
    SelectComboForCell(CurrentDataCol(), CurrentDataRow());
    TgrDBComboGrid* list = WorkComboGrid();
    if (!dataActive_ || !list || !list->DataBound()) return TgrBaseGrid::ComboAutoFill(onExit);
    // A list that is data-bound but unusable does no fill, and neither does the base grid. Filling
    // on exit happens only when the convert-case mode is afcOnExit.
    if (!list->DataActive() || !list->GetAutoFill() || list->GetAutoSearch() == asNone) return false;
    if (onExit && list->GetAutoFillConvertCase() != afcOnExit) return false;
    if (GetCurrentControlType() != ctText) return false;
    std::string typed = CurrentCellText();
    if (typed.empty()) return false;
    TgrDatasetPosition saved = list->RecordWindow()->SavePosition();
    std::string record;
    if (!SearchComboDataset(std::string(), std::string(), typed, true, record)) {
        list->RecordWindow()->RestorePosition(saved);
        return false;
    }
    list->ShowComboRecord(record);
    Variant value;
    DoComboGetValue(CurrentDataCol(), GetCurrentDataRow(), list->DataRowOfBookmark(record), value);
    if (value.IsEmpty()) {
        std::string text = list->ValueText(record);
        if (!text.empty()) value = Variant(text);
    }
    // The editor's text is the cell's value from here on.
    pendingValue_ = Variant();
    AutoFillCellText(value, list->GetAutoFillConvertCase(), onExit);
    return true;
}

Variant TgrCustomDBGrid::ComboSearchKey(char key) {
    TgrDBComboGrid* list = dataActive_ ? WorkComboGrid() : nullptr;
    if (!list || !list->DataBound()) return TgrBaseGrid::ComboSearchKey(key);
    Variant value;
    ComboSearchKey(key, value);
    return value;
}

Variant TgrCustomDBGrid::GetComboValue(Integer valueCol) {
    TgrDBComboGrid* list = dataActive_ ? WorkComboGrid() : nullptr;
    if (!list || !list->DataBound()) return TgrBaseGrid::GetComboValue(valueCol);
    return GetComboValue(list, valueCol);
}

void TgrCustomDBGrid::ApplyComboValue(const Variant& value) {
    if (!ApplyComboValue(dataActive_ ? WorkComboGrid() : nullptr, value)) TgrBaseGrid::ApplyComboValue(value);
}

// The combo row becomes the list's data row when the list is data-bound, and stays the plain row
// number otherwise. A bound grid passes its current data row and ignores dataRow.
void TgrCustomDBGrid::FireComboGetValue(Integer dataCol, const Variant& dataRow, Integer comboRow, Variant& value) {
    TgrDBComboGrid* list = WorkComboGrid();
    Variant comboRecord = list && list->DataBound() ? list->DataRowOfRow(comboRow) : Variant(comboRow);
    DoComboGetValue(dataCol, dataBound_ ? GetCurrentDataRow() : dataRow, comboRecord, value);
}

void TgrCustomDBGrid::KeyPress(char& key) {
    unsigned char c = static_cast<unsigned char>(key);
    // Printable keys (0x20 and up, except 0x7F) typed while a searchable list is dropped are
    // always consumed. Only a match with a non-null value is written into the cell editor.
    if (dataActive_ && DroppedCombo() && c >= 0x20 && c != 0x7F) {
        TgrDBComboGrid* list = WorkComboGrid();
        if (ListUsable(list) && list->GetAutoSearch() != asNone) {
            Variant value;
            if (ComboSearchKey(key, value) && !value.IsEmpty() && !value.IsNull()) EditCurrentCell(value.AsString());
            key = 0;
            return;
        }
    }
    TgrBaseGrid::KeyPress(key);
}
