// Row and cell properties of the data-aware grid by record: the accessors
// that take a DataRow, the lookups in front of the record stores, and the
// grid class's getters by window row answered for the record shown there,
// which is how the attributes set for a record reach painting, editing and
// the in-cell controls. Not bound, everything passes to the grid class with
// the DataRow as a row number.

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridSelection.h"
#include "grid/GRGLib.h"
#include "grid/GridButtons.h"
#include "grid/GridCombo.h"
#include "platform/gui/Graphics.h"

namespace {

// The not-set answer of an attribute without a record.
Variant NotSet(TgrPropId id) { return id == gpPicture ? Variant(Byte(dopDefault)) : DefaultPropValue(id); }

// The last-lookup cache takes two DataRows with the same text for one
// record (the integer 12 and the text "12"); Null is a key of its own.
bool SameDataRowText(const Variant& a, const Variant& b) {
    // Null is tested before the texts are compared, so Null and an empty string are different keys
    // here.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    return VarToStr(a) == VarToStr(b);
}

// Unlike SameDataRowText, both sides must agree on being text and on being Null before the keys
// are compared. So the integer 12 and the text "12" do not match here.
bool SameDataRow(const Variant& a, const Variant& b) {
    return a.IsString() == b.IsString() && a.IsNull() == b.IsNull() && CompareDataRowKeys(a, b) == 0;
}

// The font is scaled only when sfFont is set and the element keeps a font of its own. For example,
// size 10 with m 3 and d 2 gives MulDiv 15. A combo's list grid is rescaled whatever the flags.
void ScaleRecordElement(TgrCustomPropElement* e, Integer m, Integer d, TScalingFlags flags) {
    if ((flags & sfFont) && !e->ParentFont && e->Font) e->Font->SetSize(MulDiv(e->Font->Size(), m, d));
    if (TgrBaseGrid* list = e->Combo ? e->Combo->ComboGrid() : nullptr) list->ChangeScale(m, d);
}

}  // namespace

// ------------------------------------------------------------ rows by record

TgrDBRowElement* TgrCustomDBGrid::FindRowElement(const Variant& dataRow) {
    // A one-entry cache sits in front of the row store. An empty key means nothing is cached,
    // which is how ClearRowPropertyCache empties it. A hit returns the cached element even when it
    // is nullptr, and it does so before CheckDataRow runs.
    if (!rowLookupKey_.IsEmpty() && SameDataRowText(rowLookupKey_, dataRow)) return rowLookup_;
    // A DataRow that fails the check, or an empty store, returns nullptr and leaves the previous
    // cache entry as it was.
    if (!CheckDataRow(dataRow) || rowProps_.Count() == 0) return nullptr;
    // The result is cached even when it is nullptr, so asking again for a record without
    // attributes skips the store search.
    rowLookup_ = rowProps_.FindRow(dataRow);
    rowLookupKey_ = dataRow;
    return rowLookup_;
}

void TgrCustomDBGrid::ClearRowPropertyCache() {
    // Resetting the key to an empty Variant is what makes the next FindRowElement search the store
    // again.
    rowLookupKey_ = Variant();
    rowLookup_ = nullptr;
    // A record made or freed, or a property stored: the rows look their
    // records up again.
    if (window_) window_->ClearRowPropertyCache();
}

Variant TgrCustomDBGrid::RecordRowProp(const Variant& dataRow, TgrPropId id, TgrPictureKind kind) {
    // Not bound, the DataRow is read as an integer row number.
    if (!dataBound_) return TgrBaseGrid::GetRowProp(dataRow.AsInteger(), id, kind);
    TgrDBRowElement* e = FindRowElement(dataRow);
    // A record with no element answers NotSet: dopDefault for a picture, the stock default for
    // every other property.
    return e ? e->GetValue(id, kind) : NotSet(id);
}

void TgrCustomDBGrid::SetRecordRowProp(const Variant& dataRow, TgrPropId id, TgrPictureKind kind,
                                       const Variant& value, bool repaint) {
    if (!dataBound_) {
        TgrBaseGrid::SetRowProp(dataRow.AsInteger(), id, kind, value);
        return;
    }
    TgrCustomPropElement* e = FindRowElement(dataRow);
    // The found element, possibly nullptr, goes to SetPropValue together with the record's key, so
    // the store can make an element for a record that has none yet.
    rowProps_.SetPropValue(DBRowKey(dataRow), repaint, kind, id, value, e);
}

void TgrCustomDBGrid::InvalidateDataRow(const Variant& dataRow, bool useIds, TgrPropId id) {
    // Nothing is repainted while the grid is being destroyed.
    if (IsDestroying()) return;
    Integer row = WindowPositionOfDataRow(dataRow, useIds);
    // Only records shown in window rows 1 to RowCount() - 1 are repainted; others have nothing on
    // screen.
    if (row < 1 || row > RowCount() - 1) return;
    Integer display = DisplayRowOfData(row);
    bool invalidated = true;
    // For a drawing property the invalidation can be declined while painting is in progress. The
    // cell control is reset only if the row really was invalidated and it is the current row, so
    // the in-cell control picks up the new attribute.
    if (IsDrawingProperty(id))
        invalidated = InvalidateRowUnlessPainting(display);
    else
        InvalidateRow(display);
    if (invalidated && display == CurrentDisplayRow()) ResetCellControl(true);
}

void TgrCustomDBGrid::SetRowParentFont(const Variant& dataRow, bool value) {
    if (!dataBound_) {
        TgrBaseGrid::SetRowParentFont(dataRow.AsInteger(), value);
        return;
    }
    // Setting the value it already has does nothing, so the row's own font is not replaced.
    if (GetRowParentFont(dataRow) == value) return;
    // The flag is stored without a repaint; the font call that follows repaints. Taking the parent
    // font clears the row's font, and leaving it hands the grid's Font() to SetRowFont.
    SetRecordRowProp(dataRow, gpParentFont, pkNoPicture, Variant(value), false);
    SetRowFont(dataRow, value ? nullptr : Font());
}

void TgrCustomDBGrid::SetRowButtonType(const Variant& dataRow, TgrButtonType value) {
    // A combo grid does not take button types.
    if (IsComboGrid()) return;
    SetRecordRowProp(dataRow, gpButtonType, pkNoPicture, Variant(Byte(value)));
}

Integer TgrCustomDBGrid::GetRowHeight(const Variant& r) {
    // Bound, record rows have no heights of their own. Every record row answers the default
    // height, and the height, visible, display-position and changed setters below do nothing.
    return dataBound_ ? DefaultRowHeight() : TgrBaseGrid::GetRowHeight(r.AsInteger());
}

void TgrCustomDBGrid::SetRowHeight(const Variant& r, Integer height) {
    if (!dataBound_) TgrBaseGrid::SetRowHeight(r.AsInteger(), height);
}

bool TgrCustomDBGrid::GetRowVisible(const Variant& r) {
    return dataBound_ || TgrBaseGrid::GetRowVisible(r.AsInteger());
}

void TgrCustomDBGrid::SetRowVisible(const Variant& r, bool visible) {
    if (!dataBound_) TgrBaseGrid::SetRowVisible(r.AsInteger(), visible);
}

Integer TgrCustomDBGrid::GetDisplayRow(const Variant& r) {
    if (!dataBound_) return TgrBaseGrid::GetDisplayRow(r.AsInteger());
    // Bound, the display row is the record's position in the window, or -1 when the record is not
    // shown.
    Integer row = WindowPositionOfDataRow(r);
    return row < 1 ? -1 : row;
}

void TgrCustomDBGrid::SetDisplayRow(const Variant& r, Integer position) {
    if (!dataBound_) TgrBaseGrid::SetDisplayRow(r.AsInteger(), position);
}

bool TgrCustomDBGrid::GetRowChanged(const Variant& r) {
    // Bound, records are never reported as changed, and their row id is -1.
    return !dataBound_ && TgrBaseGrid::GetRowChanged(r.AsInteger());
}

void TgrCustomDBGrid::SetRowChanged(const Variant& r, bool changed) {
    if (!dataBound_) TgrBaseGrid::SetRowChanged(r.AsInteger(), changed);
}

Integer TgrCustomDBGrid::GetRowId(const Variant& r) {
    return dataBound_ ? -1 : TgrBaseGrid::GetRowId(r.AsInteger());
}

TgrCombo* TgrCustomDBGrid::CreateRowCombo(const Variant& dataRow) {
    // Not bound, the row number is checked as by every row setter.
    if (!dataBound_) return TgrBaseGrid::CreateRowCombo(dataRow.AsInteger());
    // Bound, the combo lives on the record's element, which is made here if the record has none
    // yet.
    TgrCustomPropElement* e = FindRowElement(dataRow);
    if (!e) {
        e = rowProps_.CreateElement(DBRowKey(dataRow));
        rowProps_.AddElement(e);
    }
    e->CreateCombo();
    // If this record is the current row with a combo dropped down, the list is rolled up, so it is
    // not left showing the previous combo.
    RollUpRecordRowCombo(dataRow);
    return e->Combo;
}

TgrCombo* TgrCustomDBGrid::CreateRowCombo(Integer dataRow) {
    // A window row's combo is its record's, where GetRowCombo finds it; the
    // rows it does not answer for by record are the grid class's.
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::CreateRowCombo(dataRow);
    Variant record;
    return WindowRecordOfRow(dataRow, record) ? CreateRowCombo(record) : nullptr;
}

void TgrCustomDBGrid::RollUpRecordRowCombo(const Variant& dataRow) {
    Integer row = WindowPositionOfDataRow(dataRow);
    // The roll-up happens only for a record shown in the window, on the current row, while a combo
    // is dropped down.
    if (row >= 1 && row <= RowCount() - 1 && DisplayRowOfData(row) == CurrentDisplayRow() && DroppedCombo())
        RollUpCombo(false);
}

// ------------------------------------------------------------ cells by record

TgrDBCellElement* TgrCustomDBGrid::FindCellElement(Integer dataCol, const Variant& dataRow, bool check) {
    // The index checks run only when asked for; the window-row overload has already made its own
    // checks.
    if (check && (!CheckColRowIndex(1, dataCol, Cols(), 1) || !CheckDataRow(dataRow))) return nullptr;
    if (cellProps_.Count() == 0) return nullptr;
    // The cache key is the column and the DataRow's text, with Null keyed as the empty string.
    // Null and "" therefore share a key, and the comparison below tells them apart.
    std::pair<Integer, std::string> key{dataCol, dataRow.IsNull() ? std::string() : VarToStr(dataRow)};
    auto known = cellLookups_.find(key);
    // Two texts under one key are the same text; other kinds are compared.
    if (known != cellLookups_.end() &&
        ((dataRow.IsString() && known->second.Row.IsString()) || SameDataRow(known->second.Row, dataRow)))
        return known->second.Element;
    // On a cache miss, or a key held by a different DataRow such as 12 against "12", the store is
    // searched. The entry is then overwritten, a nullptr result included.
    TgrDBCellElement* found = cellProps_.FindCell(dataCol, dataRow);
    // Bounded: a scroll through a large table looks up many cells.
    if (cellLookups_.size() >= 8192) cellLookups_.clear();
    cellLookups_[std::move(key)] = {dataRow, found};
    return found;
}

TgrCustomPropElement* TgrCustomDBGrid::FindCellElement(Integer dataCol, Integer dataRow, bool checkIndexes) {
    // Not bound, or outside window rows 1 to Rows(), the row is the grid class's.
    if (!dataBound_ || dataRow < 1 || dataRow > Rows())
        return TgrBaseGrid::FindCellElement(dataCol, dataRow, checkIndexes);
    if (checkIndexes && !CheckColRowIndex(1, dataCol, Cols(), 1)) return nullptr;
    // Inactive data, or a row past the window's record count, has no record, so it has no cell
    // attributes.
    if (!dataActive_ || dataRow > window_->GetRowCount() || cellProps_.Count() == 0) return nullptr;
    // While painting, a one-cell cache keyed by window column and row saves the map lookup for
    // repeated queries on the same cell. ClearCellElementCache makes it stale.
    if (painting_ && paintCellKnown_ && paintCellCol_ == dataCol && paintCellRow_ == dataRow) return paintCell_;
    // The indexes are already checked, so the record lookup runs unchecked.
    TgrCustomPropElement* found = FindCellElement(dataCol, window_->GetRowDataRow(dataRow), false);
    if (painting_) {
        paintCellKnown_ = true;
        paintCellCol_ = dataCol;
        paintCellRow_ = dataRow;
        paintCell_ = found;
    }
    return found;
}

TgrCustomPropElement* TgrCustomDBGrid::CreateCellElement(Integer dataCol, Integer dataRow) {
    Variant record;
    // A window row that shows no record gets a grid-class element.
    if (!WindowRecordOfRow(dataRow, record)) return TgrBaseGrid::CreateCellElement(dataCol, dataRow);
    TgrCustomPropElement* e = cellProps_.CreateElement(DBCellKey(dataCol, record));
    cellProps_.AddElement(e);
    return e;
}

void TgrCustomDBGrid::RememberCellElement(TgrDBCellElement* element) {
    const Variant& dataRow = element->DataRow;
    if (cellLookups_.size() >= 8192) cellLookups_.clear();
    // This seeds the cache under the same key form FindCellElement builds, so the next lookup of
    // this element skips the store search.
    cellLookups_[{element->DataCol, dataRow.IsNull() ? std::string() : VarToStr(dataRow)}] = {dataRow, element};
}

void TgrCustomDBGrid::ClearCellElementCache() {
    // The map, the painting cache and the grid class's cache are all cleared together, so none of
    // them keeps a stale element.
    cellLookups_.clear();
    paintCellKnown_ = false;
    TgrBaseGrid::ClearCellElementCache();
}

Variant TgrCustomDBGrid::RecordCellProp(Integer dataCol, const Variant& dataRow, TgrPropId id,
                                        TgrPictureKind kind) {
    if (!dataBound_) return TgrBaseGrid::GetCellProp(dataCol, dataRow.AsInteger(), id, kind);
    // Like RecordRowProp: a record with no cell element answers NotSet.
    TgrDBCellElement* e = FindCellElement(dataCol, dataRow, false);
    return e ? e->GetValue(id, kind) : NotSet(id);
}

void TgrCustomDBGrid::SetRecordCellProp(Integer dataCol, const Variant& dataRow, TgrPropId id, TgrPictureKind kind,
                                        const Variant& value, bool repaint) {
    if (!dataBound_) {
        TgrBaseGrid::SetCellProp(dataCol, dataRow.AsInteger(), id, kind, value);
        return;
    }
    // With range errors off a key that fails the checks still gets its
    // record, as the grid class does.
    TgrCustomPropElement* e = FindCellElement(dataCol, dataRow, true);
    // The cell's key is stored with the value even when the lookup gave nullptr.
    cellProps_.SetPropValue(DBCellKey(dataCol, dataRow), repaint, kind, id, value, e);
}

void TgrCustomDBGrid::SetCellParentFont(Integer dataCol, const Variant& dataRow, bool value) {
    if (!dataBound_) {
        TgrBaseGrid::SetCellParentFont(dataCol, dataRow.AsInteger(), value);
        return;
    }
    // Setting the value it already has does nothing.
    if (GetCellParentFont(dataCol, dataRow) == value) return;
    // The font the cell shows now, before its own record takes a part.
    TFont shown;
    // The font is copied before the flag is stored because afterwards ResolveCellFont would answer
    // with the cell's own font. The copy is taken from the cell, column, row or grid, whichever
    // shows now, so the cell keeps its look when it stops taking the parent font.
    if (!value) shown.Assign(*ResolveCellFont(DisplayColOfData(dataCol), dataRow));
    SetRecordCellProp(dataCol, dataRow, gpParentFont, pkNoPicture, Variant(value));
    SetCellFont(dataCol, dataRow, value ? nullptr : &shown);
}

void TgrCustomDBGrid::SetCellButtonType(Integer dataCol, const Variant& dataRow, TgrButtonType value) {
    // A combo grid does not take button types. Choosing btCombo makes sure a combo exists for the
    // button to open.
    if (IsComboGrid()) return;
    SetRecordCellProp(dataCol, dataRow, gpButtonType, pkNoPicture, Variant(Byte(value)));
    if (value == btCombo) EnsureCombo();
}

void TgrCustomDBGrid::SetCellCombo(Integer dataCol, const Variant& dataRow, const TgrCombo* value) {
    if (IsComboGrid()) return;
    if (!dataBound_) {
        TgrBaseGrid::SetCellCombo(dataCol, dataRow.AsInteger(), value);
        return;
    }
    // The combo is stored in the cell's attribute as an object Variant.
    SetRecordCellProp(dataCol, dataRow, gpCombo, pkNoPicture, ObjectToVariant(value));
}

TgrCombo* TgrCustomDBGrid::CreateCellCombo(Integer dataCol, const Variant& dataRow) {
    if (!dataBound_) return TgrBaseGrid::CreateCellCombo(dataCol, dataRow.AsInteger());
    // Checked lookup; a missing element is made under the cell's key before its combo is created.
    TgrCustomPropElement* e = FindCellElement(dataCol, dataRow, true);
    if (!e) {
        e = cellProps_.CreateElement(DBCellKey(dataCol, dataRow));
        cellProps_.AddElement(e);
    }
    e->CreateCombo();
    // A dropped combo on this very cell is rolled up so it does not show the old list.
    RollUpRecordCellCombo(dataCol, dataRow);
    return e->Combo;
}

void TgrCustomDBGrid::RollUpRecordCellCombo(Integer dataCol, const Variant& dataRow) {
    Integer row = WindowPositionOfDataRow(dataRow);
    // The roll-up needs a record shown in the window, a dropped combo, and both the column and the
    // row of the cell being current.
    if (row < 1 || row > RowCount() - 1 || !DroppedCombo()) return;
    if (DisplayColOfData(dataCol) == CurrentDisplayCol() && DisplayRowOfData(row) == CurrentDisplayRow())
        RollUpCombo(false);
}

// ------------------------------------------------------------ effective by record

TFont* TgrCustomDBGrid::ResolveCellFont(Integer displayCol, const Variant& dataRow) {
    Integer dataCol = DataColOfDisplay(displayCol);
    if (!dataBound_) return EffectiveCellFont(dataCol, dataRow.AsInteger());
    // The cell's own font, when it does not take the parent's, wins over everything else.
    if (TgrDBCellElement* e = FindCellElement(dataCol, dataRow, false); e && !e->ParentFont && e->Font)
        return e->Font;
    TgrCol* col = Col(dataCol);
    TFont* colFont = col && !col->ParentFont() ? col->OwnFont() : nullptr;
    TgrDBRowElement* row = FindRowElement(dataRow);
    TFont* rowFont = row && !row->ParentFont ? row->Font : nullptr;
    // Next, DrawOverlap decides between the column and row fonts, then the grid font is used. For
    // example, with both set and doDrawColOnTop the column font is returned; with neither set,
    // Font() is returned.
    TFont* first = DrawOverlap() == doDrawColOnTop ? colFont : rowFont;
    TFont* second = DrawOverlap() == doDrawColOnTop ? rowFont : colFont;
    return first ? first : second ? second : Font();
}

TColor TgrCustomDBGrid::RecordCellColor(Integer dataCol, const Variant& dataRow) {
    TColor cell = GetCellColor(dataCol, dataRow);
    // The cell's own colour wins over the row and column colours.
    if ((cell != grColorNotSet)) return cell;
    TColor row = GetRowColor(dataRow);
    TgrCol* col = Col(dataCol);
    TColor column = col ? col->Color() : grColorNotSet;
    // Here doDrawRowOnTop puts the row colour first; any other overlap setting tries the column
    // first. Without either, the grid Color() is used.
    TColor first = DrawOverlap() == doDrawRowOnTop ? row : column;
    TColor second = DrawOverlap() == doDrawRowOnTop ? column : row;
    if (first != grColorNotSet) return first;
    if (second != grColorNotSet) return second;
    return Color();
}

// ------------------------------------------------------------ reset and scale

void TgrCustomDBGrid::ResetRowProperties(const TgrPropIdSet& ids) {
    if (!dataBound_) {
        TgrBaseGrid::ResetRowProperties(ids);
        return;
    }
    // An empty set resets nothing and skips the update lock.
    if (ids.Empty()) return;
    // The lock is undone on both paths; an exception is rethrown only after UnlockUpdate, so no
    // lock is left held.
    LockUpdate();
    try {
        // Deselecting reaches every record, shown or not.
        if (ids.Contains(gpSelected) && !selection_->Empty()) {
            // Selection is cleared as a whole and the grid is repainted, since selected records
            // may lie outside the window.
            selection_->Clear();
            MarkSelectChanged(0);
            Invalidate();
        }
        // This resets the stored row attributes for every record element.
        rowProps_.ResetProperties(ids, true);
    } catch (...) {
        UnlockUpdate();
        throw;
    }
    UnlockUpdate();
}

void TgrCustomDBGrid::ResetCellProperties(const TgrPropIdSet& ids) {
    if (!dataBound_) {
        TgrBaseGrid::ResetCellProperties(ids);
        return;
    }
    if (ids.Empty()) return;
    LockUpdate();
    try {
        // Cell attributes are reset under the same lock pairing as rows.
        cellProps_.ResetProperties(ids, true);
    } catch (...) {
        UnlockUpdate();
        throw;
    }
    UnlockUpdate();
}

void TgrCustomDBGrid::ScaleRows(Integer m, Integer d, TScalingFlags flags) {
    if (!dataBound_) {
        TgrBaseGrid::ScaleRows(m, d, flags);
        return;
    }
    // Equal factors change nothing, and a zero divisor is refused before MulDiv. For example, a
    // default height of 20 with m 144 and d 96 becomes 30.
    if (m == d || d == 0) return;
    // Record rows have no heights of their own: the default is all.
    if (flags & sfHeight) SetDefaultRowHeight(MulDiv(DefaultRowHeight(), m, d));
    // Each record element's font and combo list are scaled the same way as cells.
    for (TgrDBRowElement* e : rowProps_.Records()) ScaleRecordElement(e, m, d, flags);
}

void TgrCustomDBGrid::ScaleCells(Integer m, Integer d, TScalingFlags flags) {
    if (!dataBound_) {
        TgrBaseGrid::ScaleCells(m, d, flags);
        return;
    }
    if (m == d || d == 0) return;
    // Only fonts and combo lists scale here; record cells have no sizes of their own.
    for (TgrDBCellElement* e : cellProps_.Records()) ScaleRecordElement(e, m, d, flags);
}

// ------------------------------------------------------------ by window row

// The record row of a window row; none without active data.
#define DB_ROW_GETTER(Type, Name, expr, none)                                                 \
    Type TgrCustomDBGrid::Name(Integer dataRow) {                                             \
        if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::Name(dataRow); \
        TgrDBRowElement* e = WindowRowElement(dataRow);                                      \
        return e ? (expr) : (none);                                                           \
    }
// Each getter below sends unbound use and rows outside 1 to Rows() to the grid class. Otherwise it
// reads the element of the record in that window row. A record without one answers the listed
// value, such as true for ParentFont or 1.0 for the spin step.
DB_ROW_GETTER(TColor, GetRowColor, e->Color, grColorNotSet)
DB_ROW_GETTER(TFont*, GetRowFont, e->Font, nullptr)
DB_ROW_GETTER(bool, GetRowParentFont, e->ParentFont, true)
DB_ROW_GETTER(TgrHorzAlignment, GetRowHorzAlignment, TgrHorzAlignment(e->HorzAlignment), htaDefault)
DB_ROW_GETTER(TgrVertAlignment, GetRowVertAlignment, TgrVertAlignment(e->VertAlignment), vtaDefault)
DB_ROW_GETTER(TgrWordWrap, GetRowWordWrap, TgrWordWrap(e->WordWrap), wwDefault)
DB_ROW_GETTER(TgrButtonType, GetRowButtonType, TgrButtonType(e->ButtonType), btDefault)
DB_ROW_GETTER(TgrDropDownStyle, GetRowDropDownStyle, e->GetDropDownStyle(), ddDropDown)
DB_ROW_GETTER(bool, GetRowIs3D, e->Is3D, false)
DB_ROW_GETTER(std::string, GetRowMaskName, e->MaskName, std::string())
DB_ROW_GETTER(TgrControlType, GetRowControlType, TgrControlType(e->ControlType), ctDefault)
DB_ROW_GETTER(TgrSpinOptions, GetRowSpinOptions, e->SpinOptions, grAllSpinOptions)
DB_ROW_GETTER(double, GetRowSpinIncrement, e->SpinIncrement, 1.0)
DB_ROW_GETTER(TgrCombo*, GetRowCombo, e->Combo, nullptr)
DB_ROW_GETTER(bool, GetRowParentCombo, e->ParentCombo, true)
DB_ROW_GETTER(TgrDateTimeDefComponent*, GetRowDateTimeDef, e->DateTimeDef, nullptr)
DB_ROW_GETTER(bool, IsRowReadOnly, e->ReadOnlyFlag, false)
#undef DB_ROW_GETTER

TgrDrawOption TgrCustomDBGrid::GetRowPicture(Integer dataRow, TgrPictureKind kind) {
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::GetRowPicture(dataRow, kind);
    TgrDBRowElement* e = WindowRowElement(dataRow);
    // The picture is stored as an integer Variant and turned back into a draw option.
    return e ? TgrDrawOption(e->GetValue(gpPicture, kind).AsInteger()) : dopDefault;
}

bool TgrCustomDBGrid::IsRowVisible(Integer dataRow) {
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::IsRowVisible(dataRow);
    // Bound window rows are always visible and have the default height.
    return true;
}

Integer TgrCustomDBGrid::GetRowHeight(Integer dataRow) {
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::GetRowHeight(dataRow);
    return DefaultRowHeight();
}

Variant TgrCustomDBGrid::GetRowProp(Integer dataRow, TgrPropId id, TgrPictureKind kind) {
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::GetRowProp(dataRow, id, kind);
    // Display position, changed and selected stay with the grid class by window row even when
    // bound. Height and visible take the fixed bound answers.
    switch (id) {
        case gpDisplayPos:
        case gpChanged:
        case gpSelected: return TgrBaseGrid::GetRowProp(dataRow, id, kind);
        case gpHeight: return Variant(DefaultRowHeight());
        case gpVisible: return Variant(true);
        default: break;
    }
    TgrDBRowElement* e = WindowRowElement(dataRow);
    return e ? e->GetValue(id, kind) : NotSet(id);
}

Variant TgrCustomDBGrid::GetCellProp(Integer dataCol, Integer dataRow, TgrPropId id, TgrPictureKind kind) {
    if (!dataBound_ || dataRow < 1 || dataRow > Rows()) return TgrBaseGrid::GetCellProp(dataCol, dataRow, id, kind);
    // This goes through the window-row lookup, so the painting cache applies.
    CheckNotInCellLoaded();
    TgrCustomPropElement* e = FindCellElement(dataCol, dataRow, false);
    return e ? e->GetValue(id, kind) : NotSet(id);
}

void TgrCustomDBGrid::ResetRecordProperties(const Variant& dataRow) {
    const TgrPropIdSet all = TgrPropIdSet::All();
    for (TgrDBRowElement* e : rowProps_.Records()) {
        // Every row and cell element of the record is reset, not just the first, because the
        // record keys are compared across the whole store.
        if (CompareRecordKeys(e->DataRow, dataRow) != 0) continue;
        TgrCustomPropElement* element = e;
        rowProps_.ResetElementProperties(element, all, true);
    }
    for (TgrDBCellElement* e : cellProps_.Records()) {
        if (CompareRecordKeys(e->DataRow, dataRow) != 0) continue;
        TgrCustomPropElement* element = e;
        cellProps_.ResetElementProperties(element, all, true);
    }
}

void TgrCustomDBGrid::ResetNewRecordProperties() {
    // The new record is stored under the Null DataRow with record ids, and under the empty DataRow
    // by bookmark.
    const Variant& newRecord = UsesRecordIds() ? NullDataRow() : EmptyDataRow();
    const TgrPropIdSet all = TgrPropIdSet::All();
    TgrCustomPropElement* element = rowProps_.FindRow(newRecord);
    if (element) rowProps_.ResetElementProperties(element, all, true);
    // By bookmark, only a record kept under the empty bookmark itself is the
    // new record's; record ids are compared as the program says.
    if (!UsesRecordIds() && newRecordCells_ == 0) return;
    // Each column is searched in the store directly, not through the lookup cache.
    for (Integer dataCol = 1; dataCol <= Cols(); ++dataCol) {
        element = cellProps_.FindCell(dataCol, newRecord);
        if (element) cellProps_.ResetElementProperties(element, all, true);
    }
}

// ------------------------------------------------------------ masks and text

void TgrCustomDBGrid::CellMaskChanged(Integer dataCol, const Variant& dataRow) {
    if (!dataBound_) {
        TgrBaseGrid::CellMaskChanged(dataCol, dataRow);
        return;
    }
    // Only a change on the current column can affect the editor. Columns outside 0 to ColCount() -
    // 1 are ignored.
    if (IsDestroying() || dataCol < 0 || dataCol > ColCount() - 1 || dataCol != CurrentDataCol()) return;
    // The mask is applied again only when the change is on the record being edited.
    if (CompareRecordIdentities(GetCurrentDataRow(), dataRow) == 0) ApplyEditorMask();
}

TgrWordWrap TgrCustomDBGrid::ResolveCellWordWrap(Integer displayCol, const Variant& dataRow) {
    Integer dataCol = DataColOfDisplay(displayCol);
    if (!dataBound_) return EffectiveWordWrap(dataCol, dataRow.AsInteger());
    // The cell's own wrap wins. Then DrawOverlap orders the column and row values, then the grid's
    // WordWrap(), with wwDefault meaning not set.
    TgrWordWrap cell = GetCellWordWrap(dataCol, dataRow);
    if (cell != wwDefault) return cell;
    TgrCol* col = Col(dataCol);
    TgrWordWrap colValue = col ? col->WordWrap() : wwDefault, rowValue = GetRowWordWrap(dataRow);
    TgrWordWrap first = DrawOverlap() == doDrawColOnTop ? colValue : rowValue;
    TgrWordWrap second = DrawOverlap() == doDrawColOnTop ? rowValue : colValue;
    return first != wwDefault ? first : second != wwDefault ? second : WordWrap();
}

TgrButtonType TgrCustomDBGrid::ResolveCellButtonType(Integer displayCol, const Variant& dataRow,
                                                     TgrDropDownStyle& style) {
    Integer dataCol = DataColOfDisplay(displayCol);
    // The style starts as ddDropDown so every return leaves it set.
    style = ddDropDown;
    if (!dataBound_) return ResolveButtonType(dataCol, dataRow.AsInteger(), style);
    // An uneditable cell shows no button unless read-only cells keep their buttons.
    if (!ReadOnlyButton() && !IsRecordCellEditable(dataCol, dataRow)) return btNone;
    // A cell's own button type wins together with its own drop-down style. Otherwise the column
    // and row levels decide.
    if (TgrButtonType cell = GetCellButtonType(dataCol, dataRow); cell != btDefault) {
        style = GetCellDropDownStyle(dataCol, dataRow);
        return cell;
    }
    return LevelButtonType(Col(dataCol), GetRowButtonType(dataRow), GetRowDropDownStyle(dataRow), style);
}

void TgrCustomDBGrid::GetRecordCellTextSize(Integer dataCol, const Variant& dataRow, Integer& height,
                                            Integer& lines) {
    if (!dataBound_) {
        TgrBaseGrid::GetCellTextHeight(dataCol, dataRow.AsInteger(), height, lines);
        return;
    }
    // A failed check returns before height and lines are zeroed, so the caller's values are left
    // as they were.
    if (!CheckColRowIndex(1, dataCol, Cols(), 1) || !CheckDataRow(dataRow)) return;
    height = 0;
    lines = 0;
    // Without active data the answer is zero height and zero lines.
    if (!dataActive_) return;
    // A record on screen is measured as the grid class measures its rows.
    if (Integer row = WindowPositionOfDataRow(dataRow); row >= 1) {
        GetCellTextHeight(dataCol, row, height, lines);
        return;
    }
    CheckNotInCellLoaded();
    Variant record;
    // Off screen, the value is read from the record, together with the DataRow the record resolves
    // to.
    Variant value = ReadRecordCellValueAndDataRow(dataCol, dataRow, record);
    // Only a text value shown by a text control is measured; anything else stays at zero.
    if (!value.IsString() || ResolveCellControlType(dataCol, record) != ctText) return;
    Integer displayCol = DisplayColOfData(dataCol);
    TgrDropDownStyle style;
    TgrButtonType button = ResolveCellButtonType(displayCol, record, style);
    // For example, a column 100 wide with a 1-pixel line and a 16-pixel button leaves 100 - 1 - 3
    // - 16 = 80 for text.
    Integer width = Col(dataCol)->Width() - VertLineWidth() - 3;
    if (button != btNone)
        if (TgrCustomButton* b = GetCellButton(displayCol, button)) width -= b->TotalWidth();
    CalcTextHeight(dataCol, width, height, lines, ResolveCellWordWrap(displayCol, record),
                   ResolveCellAlignment(displayCol, record), *ResolveCellFont(displayCol, record), value.AsString());
}

Integer TgrCustomDBGrid::GetRecordCellTextHeight(Integer dataCol, const Variant& dataRow) {
    Integer height = 0, lines = 0;
    // Each call measures the cell once; GetRecordCellTextSize gives both height and lines from one
    // measurement.
    GetRecordCellTextSize(dataCol, dataRow, height, lines);
    return height;
}

Integer TgrCustomDBGrid::GetRecordCellTextLines(Integer dataCol, const Variant& dataRow) {
    Integer height = 0, lines = 0;
    // The height found alongside is dropped; only the line count is returned.
    GetRecordCellTextSize(dataCol, dataRow, height, lines);
    return lines;
}
