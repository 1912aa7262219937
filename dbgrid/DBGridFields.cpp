/*
 * Adapts each dataset field for the grid and keeps the list of adapters. The list rebuilds one
 * adapter per field, choosing its class by the first matching field class, and unbinds every
 * column holding an adapter before freeing them. Every write goes through StartEdit, which asks
 * CanModify and then the grid's cell and row start events before the record is put into edit. The
 * Boolean adapter maps check-box states 0, 1 and 2 to field values, and the graphic adapter stores
 * bitmaps as bytes. Field layouts capture a field's attributes so that a later Matches can tell
 * whether they changed.
 */
#include "dbgrid/DBGridFields.h"

#include <cstdint>
#include <vector>

#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridCols.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"
#include "platform/data/StdFields.h"
#include "platform/gui/Bitmap.h"

// ------------------------------------------------------------ adapters

bool TgrDBField::CanModify() const {
    // A data-bound grid over a read-only dataset refuses before the field is asked; with no grid
    // only the field decides.
    if (grid_ && grid_->DataBound() && grid_->IsDataSetReadOnly()) return false;
    // The field refuses when it is read-only, calculated or a lookup field.
    return field_->CanModify();
}

bool TgrDBField::StartEdit() {
    if (!CanModify()) return false;
    // Without a grid there are no start events to ask, so a modifiable field answers True without
    // putting the record into edit.
    if (!grid_) return true;
    if (col_) {
        Integer dataCol = col_->GetDataCol();
        // The cell start event is asked only when this column holds the current cell; a refusal by
        // either event stops before the record goes into edit.
        if (dataCol == grid_->CurrentDataCol() && !grid_->FireStartCellEdit()) return false;
        if (!grid_->FireStartRowEdit()) return false;
        return grid_->StartFieldEdit(dataCol);
    }
    // Unbound to a column, only the row event is asked, and the data link puts the record into
    // edit.
    if (!grid_->FireStartRowEdit()) return false;
    grid_->DataLink()->Edit();
    return true;
}

// ------------------------------------------------------------ field layouts

void TgrFieldLayout::Capture(const TField* field) {
    fieldName_ = field->FieldName();
    displayLabel_ = field->DisplayLabel();
    displayWidth_ = field->DisplayWidth();
    readOnly_ = field->ReadOnly();
    visible_ = field->Visible();
    auto* b = dynamic_cast<const TBooleanField*>(field);
    // Only Boolean fields keep display values; the others store an empty text, which Matches
    // compares the same way.
    displayValues_ = b ? b->DisplayValues() : std::string();
}

bool TgrFieldLayout::Matches(const TField* field) const {
    auto* b = dynamic_cast<const TBooleanField*>(field);
    // A difference in any one attribute, even in the letter case of the name or label, makes the
    // layout stale.
    return fieldName_ == field->FieldName() && displayLabel_ == field->DisplayLabel() &&
           displayWidth_ == field->DisplayWidth() && readOnly_ == field->ReadOnly() &&
           visible_ == field->Visible() && displayValues_ == (b ? b->DisplayValues() : std::string());
}

std::string TgrDBNumericField::GetDisplayFormat() const {
    auto* f = dynamic_cast<TNumericField*>(Field());
    return f ? f->DisplayFormat() : std::string();
}

std::string TgrDBNumericField::GetEditFormat() const {
    auto* f = dynamic_cast<TNumericField*>(Field());
    return f ? f->EditFormat() : std::string();
}

Variant TgrDBBooleanField::GetAsVariant() const {
    // Null gives 2, so the check box shows its grayed state; True gives 1 and False gives 0.
    if (IsNull()) return Variant(2);
    return Variant(GetAsBoolean() ? 1 : 0);
}

void TgrDBBooleanField::SetAsVariant(const Variant& value) {
    if (!StartEdit()) return;
    // Check-box states: 0 unchecked, 1 checked, 2 grayed (no value).
    if (value.IsNull() || value.IsEmpty()) {
        Field()->SetAsVariant(Variant::NullValue());
        return;
    }
    // A real Boolean is written as it is, without going through AsInteger.
    if (value.Type() == varBoolean) {
        Field()->SetAsVariant(value);
        return;
    }
    // Any other value counts as a check-box state: 2 writes Null, 1 writes True, and every other
    // integer, such as 0 or 5, writes False.
    Integer state = value.AsInteger();
    if (state == 2) Field()->SetAsVariant(Variant::NullValue());
    else Field()->SetAsBoolean(state == 1);
}

std::string TgrDBMemoField::MemoText(bool displayText) const {
    TField* f = Field();
    // Without an OnGetText handler, display text and edit text are both the plain string value.
    if (!f->OnGetText) return f->AsString();
    std::string text;
    f->OnGetText(f, text, displayText);
    return text;
}

void TgrDBGraphicField::Assign(TBitmap& bitmap) {
    if (!StartEdit()) return;
    // An empty bitmap stores Null, not an empty picture.
    if (bitmap.Empty()) {
        Field()->SetAsVariant(Variant::NullValue());
        return;
    }
    // Each byte of the saved bitmap becomes one character of the string written to the field.
    std::vector<std::uint8_t> data = bitmap.SaveToBytes();
    Field()->SetAsString(std::string(data.begin(), data.end()));
}

// ------------------------------------------------------------ field list

TgrDBField* TgrFieldList::Items(Integer index) const {
    // An index out of range gives nullptr instead of raising.
    return index >= 0 && index < Count() ? adapters_[std::size_t(index)].get() : nullptr;
}

void TgrFieldList::ClearAdapters() {
    // No column may keep an adapter that is about to go (several columns
    // may show the same field).
    if (grid_ && !adapters_.empty())
        for (Integer c = 0; c <= grid_->Cols(); ++c)
            if (auto* col = dynamic_cast<TgrDBCol*>(grid_->Col(c)); col && col->Adapter()) col->UnbindField();
    // Adapters are freed only after the loop above, which checks every column from 0 through
    // Cols().
    adapters_.clear();
}

void TgrFieldList::Rebuild() {
    ClearAdapters();
    TDataSet* ds = grid_ ? grid_->DataSet() : nullptr;
    // The list stays empty, because it was cleared first.
    if (!ds || (!ds->Active() && ds->DefaultFields())) return;
    // Adapters are appended in field order, so index i matches field i, as Items and IndexOfField
    // expect.
    for (int i = 0; i < ds->FieldCount(); ++i) adapters_.push_back(CreateAdapter(ds->Fields()[i]));
}

std::unique_ptr<TgrDBField> TgrFieldList::CreateAdapter(TField* field) const {
    // A null field gets no adapter.
    if (!field) return nullptr;
    // Tested in this order, the first match wins. The small-integer, word
    // and auto-increment fields derive from the integer field (and so on),
    // so they get their ancestor's adapter.
    if (dynamic_cast<TStringField*>(field)) return std::make_unique<TgrDBStringField>(grid_, field);
    if (dynamic_cast<TIntegerField*>(field)) return std::make_unique<TgrDBIntegerField>(grid_, field);
    if (dynamic_cast<TSmallintField*>(field)) return std::make_unique<TgrDBSmallintField>(grid_, field);
    if (dynamic_cast<TWordField*>(field)) return std::make_unique<TgrDBWordField>(grid_, field);
    if (dynamic_cast<TAutoIncField*>(field)) return std::make_unique<TgrDBAutoIncField>(grid_, field);
    if (dynamic_cast<TFloatField*>(field)) return std::make_unique<TgrDBFloatField>(grid_, field);
    if (dynamic_cast<TCurrencyField*>(field)) return std::make_unique<TgrDBCurrencyField>(grid_, field);
    if (dynamic_cast<TBCDField*>(field)) return std::make_unique<TgrDBBCDField>(grid_, field);
    if (dynamic_cast<TBooleanField*>(field)) return std::make_unique<TgrDBBooleanField>(grid_, field);
    if (dynamic_cast<TDateTimeField*>(field)) return std::make_unique<TgrDBDateTimeField>(grid_, field);
    if (dynamic_cast<TDateField*>(field)) return std::make_unique<TgrDBDateField>(grid_, field);
    if (dynamic_cast<TTimeField*>(field)) return std::make_unique<TgrDBTimeField>(grid_, field);
    if (dynamic_cast<TBinaryField*>(field)) return std::make_unique<TgrDBBinaryField>(grid_, field);
    if (dynamic_cast<TBytesField*>(field)) return std::make_unique<TgrDBBytesField>(grid_, field);
    if (dynamic_cast<TVarBytesField*>(field)) return std::make_unique<TgrDBVarBytesField>(grid_, field);
    if (dynamic_cast<TMemoField*>(field)) return std::make_unique<TgrDBMemoField>(grid_, field);
    if (dynamic_cast<TGraphicField*>(field)) return std::make_unique<TgrDBGraphicField>(grid_, field);
    if (dynamic_cast<TBlobField*>(field)) return std::make_unique<TgrDBBlobField>(grid_, field);
    // A field of none of the tested classes gets the base adapter, which edits as text with no
    // length limit.
    return std::make_unique<TgrDBField>(grid_, field);
}

TgrDBField* TgrFieldList::FindByName(const std::string& name) const {
    for (const auto& a : adapters_)
        if (AnsiCompareText(a->GetFieldName(), name) == 0) return a.get();
    return nullptr;
}

Integer TgrFieldList::IndexOfField(const TField* field) const {
    for (std::size_t i = 0; i < adapters_.size(); ++i)
        if (adapters_[i]->Field() == field) return Integer(i);
    return -1;
}
