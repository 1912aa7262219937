// Row attributes by data row: what the row proxy of form files and the
// application set and read. A row without a row object has every attribute
// at its default, so a setter that gives such a row its default makes no
// object, and a row object whose attributes are all default again is let go.

#include "grid/GRGLib.h"
#include "grid/GridCombo.h"
#include "grid/TSDateTimeDef.h"
#include "grid/TSGrid.h"
#include "platform/gui/Graphics.h"

// The first switch answers display position, height, changed and selected from grid-wide state for
// any row, with or without a row object. The other ids come from the row object. A row that is out
// of range or has no object answers DefaultPropValue, except visible (true) and picture
// (dopDefault).
Variant TgrBaseGrid::GetRowProp(Integer dataRow, TgrPropId id, TgrPictureKind kind) {
    switch (id) {
        case gpDisplayPos: return Variant(DisplayRowOfData(dataRow));
        case gpHeight: return Variant(gridRows_->GetHeight(dataRow));
        case gpChanged: return Variant(IsRowChanged(dataRow));
        case gpSelected: return Variant(IsRowSelected(dataRow));
        default: break;
    }
    // Checking the index against Count() keeps GetRow from being asked for a row the list does not
    // hold.
    TgrRow* row = dataRow >= 0 && dataRow < gridRows_->Count() ? gridRows_->GetRow(dataRow) : nullptr;
    if (!row) {
        if (id == gpVisible) return Variant(true);
        if (id == gpPicture) return Variant(Byte(dopDefault));
        return DefaultPropValue(id);
    }
    switch (id) {
        case gpColor: return Variant(Integer(row->Color()));
        case gpFont: return ObjectToVariant(row->OwnFont());
        case gpParentFont: return Variant(row->ParentFont());
        case gpReadOnlyFlag: return Variant(row->ReadOnly());
        case gpAlign: return Variant(row->Align());
        case gpAlignment: return Variant(Byte(row->Alignment()));
        case gpHorzAlignment: return Variant(Byte(row->HorzAlignment()));
        case gpVertAlignment: return Variant(Byte(row->VertAlignment()));
        case gpIs3D: return Variant(row->Is3D());
        case gpVisible: return Variant(row->Visible());
        case gpWordWrap: return Variant(Byte(row->WordWrap()));
        case gpButtonType: return Variant(Byte(row->ButtonType()));
        case gpDropDownStyle: return Variant(Byte(row->GetDropDownStyle()));
        case gpMaskName: return Variant(row->MaskName());
        case gpCombo: return ObjectToVariant(row->Combo());
        case gpParentCombo: return Variant(row->ParentCombo());
        case gpPicture: return Variant(Byte(row->GetPicture(kind)));
        case gpControlType: return Variant(Byte(row->ControlType()));
        case gpSpinOptions: return Variant(Byte(row->SpinOptions()));
        case gpSpinIncrement: return Variant(row->SpinIncrement());
        case gpDateTimeDef: return ObjectToVariant(row->DateTimeDef());
        default: return DefaultPropValue(id);
    }
}

// Display position, height, changed, selected and visible go straight to their setters, which do
// their own index checks. The other ids are written to a row object. For example, setting gpColor
// on a row without an object to the colour GetRowProp already answers returns early and creates
// nothing.
void TgrBaseGrid::SetRowProp(Integer dataRow, TgrPropId id, TgrPictureKind kind, const Variant& value) {
    switch (id) {
        case gpDisplayPos: SetDisplayRow(dataRow, value.AsInteger()); return;
        case gpHeight: SetRowHeight(dataRow, value.AsInteger()); return;
        case gpChanged: SetRowChanged(dataRow, value.AsBoolean()); return;
        case gpSelected: SetRowSelected(dataRow, value.AsBoolean()); return;
        case gpVisible: SetRowVisible(dataRow, value.AsBoolean()); return;
        default: break;
    }
    // A setter takes the rows its getter answers for: the data rows and
    // the insert row, not the heading.
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    // What a row without an object already answers needs no object.
    if (!gridRows_->GetRow(dataRow) && SameVariantValue(value, GetRowProp(dataRow, id, kind))) return;
    // Once past the range check and the same-value test, the row gets an object here. If EnsureRow
    // yields none, the value is dropped.
    TgrRow* row = gridRows_->EnsureRow(dataRow);
    if (!row) return;
    // Each id goes to the row's own setter, with the Variant converted to that setter's type:
    // enums are cast from AsInteger, and fonts, combos and date-time definitions come from
    // VariantToObject.
    switch (id) {
        case gpColor: row->SetColor(TColor(value.AsInteger())); break;
        case gpFont: row->SetFont(static_cast<const TFont*>(VariantToObject(value))); break;
        case gpParentFont: row->SetParentFont(value.AsBoolean()); break;
        case gpReadOnlyFlag: row->SetReadOnly(value.AsBoolean()); break;
        case gpAlign: row->SetAlign(value.AsBoolean()); break;
        case gpAlignment: row->SetAlignment(TAlignment(value.AsInteger())); break;
        case gpHorzAlignment: row->SetHorzAlignment(TgrHorzAlignment(value.AsInteger())); break;
        case gpVertAlignment: row->SetVertAlignment(TgrVertAlignment(value.AsInteger())); break;
        case gpIs3D: row->SetIs3D(value.AsBoolean()); break;
        case gpWordWrap: row->SetWordWrap(TgrWordWrap(value.AsInteger())); break;
        case gpButtonType: row->SetButtonType(TgrButtonType(value.AsInteger())); break;
        case gpDropDownStyle: row->SetDropDownStyle(TgrDropDownStyle(value.AsInteger())); break;
        case gpMaskName: row->SetMaskName(value.AsString()); break;
        case gpCombo: row->SetCombo(static_cast<const TgrCombo*>(VariantToObject(value))); break;
        case gpParentCombo: row->SetParentCombo(value.AsBoolean()); break;
        case gpPicture:
            // Only picture kinds from pkStretchPicture to pkKeepAspectRatio are stored; other
            // kinds are ignored. The object EnsureRow may have just made is still let go below if
            // it stays default.
            if (kind >= pkStretchPicture && kind <= pkKeepAspectRatio)
                row->SetPicture(kind, TgrDrawOption(value.AsInteger()));
            break;
        case gpControlType: row->SetControlType(TgrControlType(value.AsInteger())); break;
        case gpSpinOptions: row->SetSpinOptions(TgrSpinOptions(value.AsInteger())); break;
        case gpSpinIncrement: row->SetSpinIncrement(value.AsDouble()); break;
        case gpDateTimeDef:
            row->SetDateTimeDef(static_cast<TgrDateTimeDefComponent*>(VariantToObject(value)));
            break;
        default: break;
    }
    // Run after every write, this keeps the rule that a row object exists only while some
    // attribute differs from its default.
    gridRows_->ReleaseIfDefault(dataRow);
}

// ---------------------------------------------------------------- by name

void TgrBaseGrid::SetRowHeight(Integer dataRow, Integer height) {
    // Giving a row without an object the default row height makes no object. Any other height is
    // stored on the object, which is let go again if its attributes are all default.
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 0);
    if (!gridRows_->GetRow(dataRow) && height == DefaultRowHeight()) return;
    if (TgrRow* row = gridRows_->EnsureRow(dataRow)) row->SetHeight(height);
    gridRows_->ReleaseIfDefault(dataRow);
}

Integer TgrBaseGrid::GetRowHeight(Integer dataRow) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 0);
    // The height comes from the row list, which also answers rows that have no object.
    return gridRows_->GetHeight(dataRow);
}

void TgrBaseGrid::SetRowVisible(Integer dataRow, bool visible) {
    // Bounds here use Rows() rather than RowTotal() - 1. Visible is the default, so only hiding a
    // row without an object creates one.
    CheckColRowIndex(0, dataRow, Rows(), 1);
    if (!gridRows_->GetRow(dataRow) && visible) return;
    if (TgrRow* row = gridRows_->EnsureRow(dataRow)) row->SetVisible(visible);
    gridRows_->ReleaseIfDefault(dataRow);
}

bool TgrBaseGrid::GetRowVisible(Integer dataRow) {
    CheckColRowIndex(0, dataRow, Rows(), 1);
    // Answered through IsRowVisible rather than read from the row object.
    return IsRowVisible(dataRow);
}

bool TgrBaseGrid::GetRowReadOnly(Integer dataRow) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    TgrRow* row = gridRows_->GetRow(dataRow);
    // A row without an object is never read-only.
    return row && row->ReadOnly();
}

// Selection is kept by display row, so the data row is mapped first. A request that matches the
// current state returns early, so no select or deselect call runs.
void TgrBaseGrid::SetRowSelected(Integer dataRow, bool selected) {
    CheckColRowIndex(0, dataRow, Rows(), 1);
    Integer display = DisplayRowOfData(dataRow);
    if (rowSelection_->IsSelected(display) == selected) return;
    if (selected) SelectDisplayRows(display, display);
    else DeselectDisplayRows(display, display);
}

bool TgrBaseGrid::GetRowSelected(Integer dataRow) {
    CheckColRowIndex(0, dataRow, Rows(), 1);
    // Reads the selection at the row's display position, the same mapping the setter uses.
    return rowSelection_->IsSelected(DisplayRowOfData(dataRow));
}

bool TgrBaseGrid::GetRowChanged(Integer dataRow) {
    CheckColRowIndex(0, dataRow, Rows(), 1);
    // The current row counts as changed while its row edit changed it.
    return IsRowChanged(dataRow) || (dataRow == curDataRow_ && rowModified_);
}

// Keeping the font object is the non-default state, so clearing it on a row without an object
// makes none.
void TgrBaseGrid::SetRowKeepFontObject(Integer dataRow, bool keep) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    if (!gridRows_->GetRow(dataRow) && !keep) return;
    if (TgrRow* row = gridRows_->EnsureRow(dataRow)) row->SetKeepFontObject(keep);
    gridRows_->ReleaseIfDefault(dataRow);
}

bool TgrBaseGrid::GetRowKeepFontObject(Integer dataRow) {
    CheckColRowIndex(0, dataRow, RowTotal() - 1, 1);
    TgrRow* row = gridRows_->GetRow(dataRow);
    // A row without an object answers false, matching the default the setter leaves unstored.
    return row && row->KeepFontObject();
}
