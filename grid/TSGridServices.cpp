// What the data-aware grid and the application ask of the grid beyond its
// properties: the attributes a row or a cell holds itself, the shown part
// of the view, and whether the current cell can be edited now.

#include <algorithm>
#include <cmath>

#include "grid/GridCombo.h"
#include "grid/TSGrid.h"

namespace {

// Answers null when there is no row list or the data row lies outside its count; every caller
// takes null to mean the row holds no attributes of its own and answers the default.
TgrRow* GridRowObject(TgrGridRows* rows, Integer dataRow) {
    return rows && dataRow >= 0 && dataRow < rows->Count() ? rows->GetRow(dataRow) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- rows

// Each getter checks its data row as the setters do (1 to the last display
// row, the insert row included).
#define GR_ROW_GETTER(Type, Name, expr, none)              \
    Type TgrBaseGrid::Name(Integer dataRow) {              \
        CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);   \
        TgrRow* row = GridRowObject(gridRows_.get(), dataRow); \
        return row ? (expr) : (none);                      \
    }
// A row without its own record answers the last macro argument, so GetRowColor gives grColorNotSet
// and GetRowParentFont gives true.
GR_ROW_GETTER(TColor, GetRowColor, row->Color(), grColorNotSet)
GR_ROW_GETTER(TFont*, GetRowFont, row->OwnFont(), nullptr)
GR_ROW_GETTER(bool, GetRowParentFont, row->ParentFont(), true)
GR_ROW_GETTER(TgrHorzAlignment, GetRowHorzAlignment, row->HorzAlignment(), htaDefault)
GR_ROW_GETTER(TgrVertAlignment, GetRowVertAlignment, row->VertAlignment(), vtaDefault)
GR_ROW_GETTER(TgrWordWrap, GetRowWordWrap, row->WordWrap(), wwDefault)
GR_ROW_GETTER(TgrButtonType, GetRowButtonType, row->ButtonType(), btDefault)
GR_ROW_GETTER(TgrDropDownStyle, GetRowDropDownStyle, row->GetDropDownStyle(), ddDropDown)
GR_ROW_GETTER(bool, GetRowIs3D, row->Is3D(), false)
GR_ROW_GETTER(std::string, GetRowMaskName, row->MaskName(), std::string())
GR_ROW_GETTER(TgrControlType, GetRowControlType, row->ControlType(), ctDefault)
GR_ROW_GETTER(TgrSpinOptions, GetRowSpinOptions, row->SpinOptions(), grAllSpinOptions)
GR_ROW_GETTER(double, GetRowSpinIncrement, row->SpinIncrement(), 1.0)
GR_ROW_GETTER(TgrCombo*, GetRowCombo, row->Combo(), nullptr)
GR_ROW_GETTER(bool, GetRowParentCombo, row->ParentCombo(), true)
GR_ROW_GETTER(TgrDateTimeDefComponent*, GetRowDateTimeDef, row->DateTimeDef(), nullptr)
#undef GR_ROW_GETTER

TgrDrawOption TgrBaseGrid::GetRowPicture(Integer dataRow, TgrPictureKind kind) {
    // The check matches the getters above; a row without its own record answers dopDefault for
    // every picture kind.
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    TgrRow* row = GridRowObject(gridRows_.get(), dataRow);
    return row ? row->GetPicture(kind) : dopDefault;
}

// Unlike the getters, EnsureRow makes a record when the row has none, so the combo has somewhere
// to live; if no record comes back, the answer is null.
TgrCombo* TgrBaseGrid::CreateRowCombo(Integer dataRow) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    TgrRow* row = gridRows_->EnsureRow(dataRow);
    if (!row) return nullptr;
    row->CreateCombo();
    return row->Combo();
}

// Rows outside 1 to Rows() answer false without the index check, so this never raises for a bad
// row.
bool TgrBaseGrid::IsRowReadOnly(Integer dataRow) {
    if (dataRow < 1 || dataRow > Rows()) return false;
    TgrRow* row = GridRowObject(gridRows_.get(), dataRow);
    return row && row->ReadOnly();
}

// Row 0 is accepted here. A row without a record counts as visible, so only a record whose Visible
// is false hides a row.
bool TgrBaseGrid::IsRowVisible(Integer dataRow) {
    if (dataRow < 0 || dataRow > Rows()) return false;
    TgrRow* row = GridRowObject(gridRows_.get(), dataRow);
    return !row || row->Visible();
}

// The selection is kept by display row, so the data row is mapped first.
bool TgrBaseGrid::IsRowSelected(Integer dataRow) {
    if (dataRow < 1 || dataRow > Rows()) return false;
    return rowSelection_->IsSelected(DisplayRowOfData(dataRow));
}

// --------------------------------------------------------------- cells

#define GR_CELL_GETTER(Type, Name, expr, none)                     \
    Type TgrBaseGrid::Name(Integer dataCol, Integer dataRow) {     \
        TgrCustomPropElement* e = CellRecord(dataCol, dataRow);          \
        return e ? (expr) : (none);                                \
    }
// CellRecord answers null for a cell with no stored properties, giving the defaults; the enum
// fields are stored as plain values and cast back.
GR_CELL_GETTER(TColor, GetCellColor, e->Color, grColorNotSet)
GR_CELL_GETTER(TFont*, GetCellFont, e->Font, nullptr)
GR_CELL_GETTER(bool, GetCellParentFont, e->ParentFont, true)
GR_CELL_GETTER(TgrHorzAlignment, GetCellHorzAlignment, TgrHorzAlignment(e->HorzAlignment), htaDefault)
GR_CELL_GETTER(TgrVertAlignment, GetCellVertAlignment, TgrVertAlignment(e->VertAlignment), vtaDefault)
GR_CELL_GETTER(TgrWordWrap, GetCellWordWrap, TgrWordWrap(e->WordWrap), wwDefault)
GR_CELL_GETTER(bool, GetCellIs3D, e->Is3D, false)
GR_CELL_GETTER(TgrButtonType, GetCellButtonType, TgrButtonType(e->ButtonType), btDefault)
GR_CELL_GETTER(TgrDropDownStyle, GetCellDropDownStyle, e->GetDropDownStyle(), ddDropDown)
GR_CELL_GETTER(std::string, GetCellMaskName, e->MaskName, std::string())
GR_CELL_GETTER(TgrControlType, GetCellControlType, TgrControlType(e->ControlType), ctDefault)
GR_CELL_GETTER(TgrSpinOptions, GetCellSpinOptions, e->SpinOptions, grAllSpinOptions)
GR_CELL_GETTER(double, GetCellSpinIncrement, e->SpinIncrement, 1.0)
GR_CELL_GETTER(TgrCombo*, GetCellCombo, e->Combo, nullptr)
GR_CELL_GETTER(bool, GetCellParentCombo, e->ParentCombo, true)
GR_CELL_GETTER(TgrDateTimeDefComponent*, GetCellDateTimeDef, e->DateTimeDef, nullptr)
#undef GR_CELL_GETTER

TgrDrawOption TgrBaseGrid::GetCellPicture(Integer dataCol, Integer dataRow, TgrPictureKind kind) {
    // The picture is kept as a generic value under gpPicture and the kind, and it is read back as
    // an integer.
    TgrCustomPropElement* e = CellRecord(dataCol, dataRow);
    return e ? TgrDrawOption(e->GetValue(gpPicture, kind).AsInteger()) : dopDefault;
}

// While comboGrid_ is set, this call changes nothing.
void TgrBaseGrid::SetCellButtonType(Integer dataCol, Integer dataRow, TgrButtonType value) {
    if (comboGrid_) return;
    SetCellProp(dataCol, dataRow, gpButtonType, pkNoPicture, Variant(Integer(value)));
}

void TgrBaseGrid::SetCellCombo(Integer dataCol, Integer dataRow, const TgrCombo* combo) {
    if (comboGrid_) return;
    CheckColRowIndex(1, dataCol, Cols(), 1);
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    // An existing record is looked up directly, without creating one, so clearing a combo on a
    // bare cell costs nothing.
    TgrCustomPropElement* e = cellProps_->FindCell(dataCol, dataRow);
    if (!combo) {
        if (e) {
            // Once the combo is gone, the record is dropped if nothing else in it differs from the
            // defaults.
            e->FreeCombo();
            cellProps_->RemoveIfDefault(e);
        }
        return;
    }
    if (!e) {
        // A cell with no record yet gets one keyed by its column and row before the combo is set.
        e = cellProps_->CreateElement(CellKey(dataCol, dataRow));
        cellProps_->AddElement(e);
    }
    e->SetCombo(combo);
}

// ---------------------------------------------------------------- view

Integer TgrBaseGrid::GetVisibleColCount() const {
    if (!HasWindow()) return 0;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    // Counts the whole scrolling columns from the left column to the last full one; with the left
    // column 3 and the last full 7 this gives 5, and it never goes below 0.
    return std::max<Integer>(0, layout.Horz.LastFullCell - TopLeftCell().Col + 1);
}

Integer TgrBaseGrid::GetVisibleRowCount() const {
    if (!HasWindow()) return 0;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    return std::max<Integer>(0, layout.Vert.LastFullCell - TopLeftCell().Row + 1);
}

double TgrBaseGrid::GetVisibleRowsExact() const {
    if (!HasWindow()) return 0;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    Integer whole = std::max<Integer>(0, layout.Vert.LastFullCell - TopLeftCell().Row + 1);
    Integer next = layout.Vert.LastFullCell + 1;
    // The pixels left after the last whole row hold part of the next row.
    Integer room = layout.Vert.ClientExtent - layout.Vert.FullCellsEnd;
    if (next >= RowTotal() || room <= 0) return whole;
    Integer h = GetRowHeightAt(next) + layout.Vert.LineWidth;
    // The part shown is added as a fraction: with 4 whole rows, 10 pixels left and a next row of
    // 19 plus a line of 1, the answer is 4.5. It is capped at 1, and a row of no height adds
    // nothing.
    return whole + (h > 0 ? std::min(1.0, double(room) / double(h)) : 0.0);
}

bool TgrBaseGrid::IsCellVisibleOnScreen(Integer displayCol, Integer displayRow) const {
    return HasWindow() && IsCellOnScreen(displayCol, displayRow);
}

bool TgrBaseGrid::IsCurrentCellVisible() const {
    if (curDisplayCol_ < 1 || curDisplayRow_ < 1 || !HasWindow()) return false;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    auto shown = [](const TAxisLayout_ts& axis, Integer cell, Integer first) {
        // Fixed cells always count; a scrolling cell must lie between the first scrolling cell and
        // the last whole one, so a cell cut by the edge counts as hidden.
        return cell < axis.FixedCount || (cell >= first && cell <= axis.LastFullCell);
    };
    return shown(layout.Horz, curDisplayCol_, TopLeftCell().Col) && shown(layout.Vert, curDisplayRow_, TopLeftCell().Row);
}

bool TgrBaseGrid::CanReclickCurrentCell() { return !IsDesigning() && IsCurrentCellVisible() && CanShowControl(); }

Integer TgrBaseGrid::CalcLeftColToShow(Integer leftCol, Integer displayCol, Integer mode) const {
    Integer fixed = FixedColTotal();
    // A fixed column is always shown, so the left column stays as it is.
    if (displayCol < fixed) return leftCol;
    Integer first = std::max(leftCol, fixed);
    TGridLayout_ts layout;
    ComputeLayout(layout);
    // The first column from which displayCol is the last one shown whole.
    auto fromRight = [&] { return std::max(fixed, LastTopLeft({displayCol, 0}, layout).Col); };
    // Modes 2 and 3 always place displayCol at the right edge.
    if (mode == 2 || mode == 3) return fromRight();
    if (displayCol < first) return displayCol;
    // Shown whole from the current left column?
    Integer room = layout.Horz.ClientExtent - layout.Horz.FixedEnd;
    Integer used = 0;
    for (Integer c = first; c <= displayCol; ++c) used += GetColWidthAt(c) + layout.Horz.LineWidth;
    if (used <= room + layout.Horz.LineWidth) return first;
    return fromRight();
}

void TgrBaseGrid::SetRowDateTimeDef(Integer dataRow, TgrDateTimeDefComponent* def) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    // Setting the same definition again returns early; otherwise the record is made and dropped
    // again if everything it now holds is default.
    if (GetRowDateTimeDef(dataRow) == def) return;
    gridRows_->EnsureRow(dataRow)->SetDateTimeDef(def);
    gridRows_->ReleaseIfDefault(dataRow);
}

TgrCol* TgrBaseGrid::GetCol(const Variant& column) {
    if (column.IsString()) {
        // A string selects by field name, and an unknown name raises a grid error; any other value
        // is taken as a data column index and checked.
        if (TgrCol* col = gridCols_->GetColByFieldName(column.AsString())) return col;
        RaiseGridErrorText("Unknown field name '" + column.AsString() + "'");
    }
    Integer dataCol = column.AsInteger();
    CheckColRowIndex(1, dataCol, ColTotal() - 1, 1);
    return gridCols_->ColAt(dataCol);
}

Integer TgrBaseGrid::DataRowOfRowId(Integer id) {
    // Ids grow with the data row.
    Integer low = 1, high = Rows();
    while (low <= high) {
        Integer mid = low + (high - low) / 2;
        Integer at = GetRowId(mid);
        if (at == id) return mid;
        if (at < id) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

Integer TgrBaseGrid::DataColOfColId(Integer id) {
    // Columns are searched one by one, and an absent id answers -1.
    for (Integer c = 1; c <= Cols(); ++c)
        if (TgrCol* col = Col(c); col && col->ColId() == id) return c;
    return -1;
}

Variant TgrBaseGrid::ConvertCellValue(TgrControlType controlType, const Variant& value) {
    // Values of type varOleStr always become plain strings; for a text control, any value that is
    // not empty, null or already a string is turned into its string form. Everything else passes
    // through unchanged.
    if (value.Type() == varOleStr ||
        (controlType == ctText && !value.IsEmpty() && !value.IsNull() && !value.IsString()))
        return Variant(value.AsString());
    return value;
}
