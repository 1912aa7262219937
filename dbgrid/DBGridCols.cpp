/*
 * Binds a grid column to a dataset field through an adapter. Width, visibility, control type,
 * maximum length, alignment and AllowGrayed each follow the field until the column's own setter
 * marks them in the assigned_ bit set. The Apply* helpers push field defaults through the TgrCol
 * setters, so they never set a flag. The Reset* helpers clear a flag and take the field's value
 * again. The flags are saved as a one-character string and read back by ReadOwnProperty.
 * BindToField asks the grid to bind a field, and BindField attaches the adapter and applies the
 * defaults.
 */
#include "dbgrid/DBGridCols.h"

#include <algorithm>

#include "dbgrid/DBComboGrid.h"
#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridFields.h"
#include "grid/TSGrid.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"
#include "platform/core/Filer.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"

namespace {

// Right and centre map across; every other alignment, including left, gives htaLeft.
TgrHorzAlignment HorzOf(TAlignment a) {
    switch (a) {
        case taRightJustify: return htaRight;
        case taCenter: return htaCenter;
        default: return htaLeft;
    }
}

}  // namespace

// The old adapter is released first, so it no longer names this column. A null adapter leaves the
// column unbound, with no defaults applied.
void TgrDBCol::BindField(TgrDBField* adapter) {
    if (adapter == adapter_) return;
    UnbindField();
    adapter_ = adapter;
    if (!adapter_) return;
    adapter_->SetCol(this);
    ApplyFieldDefaults();
}

void TgrDBCol::UnbindField() {
    // The back-link is cleared only while the adapter still names this column, so a column that
    // has since taken the adapter keeps it.
    if (adapter_ && adapter_->Col() == this) adapter_->SetCol(nullptr);
    adapter_ = nullptr;
}

void TgrDBCol::SetFieldName(const std::string& value) {
    if (value == FieldName()) return;
    auto* grid = dynamic_cast<TgrCustomDBGrid*>(Grid());
    // With no data grid, or while the grid loads or reads, only the name is stored, and no field
    // is looked up or rebound.
    if (!grid || grid->ComponentState().Contains(csLoading) || grid->IsReading()) {
        TgrCol::SetFieldName(value);
        return;
    }
    TDataSet* ds = grid->DataLink()->DataSet();
    // An empty name or a missing dataset gives a null field, which unbinds the column.
    TField* field = ds && !value.empty() ? ds->FindField(value) : nullptr;
    TgrCol::SetFieldName(value);
    BindToField(field);
    // The column shows another field now.
    EditingChanged();
}

// Returns false when the field is already bound, including when both are null. Otherwise it
// unbinds and returns true, and the grid's BindColumn does the binding only when the column has
// both a field and a data grid.
bool TgrDBCol::BindToField(TField* field) {
    TField* bound = adapter_ ? adapter_->Field() : nullptr;
    if (field == bound) return false;
    UnbindField();
    auto* grid = dynamic_cast<TgrCustomDBGrid*>(Grid());
    // Columns made from the fields keep no name without a field.
    if (grid && grid->FieldState() == fsDefault) TgrCol::SetFieldName(std::string());
    if (field && grid) grid->BindColumn(this, field);
    return true;
}

bool TgrDBCol::UsesCheckBoxValues() const {
    // Integer and boolean fields never take the column's check-box values; other fields defer to
    // TgrCol.
    if (adapter_ && (adapter_->IsIntegerField() || adapter_->IsBooleanField())) return false;
    return TgrCol::UsesCheckBoxValues();
}

std::string TgrDBCol::GetHeading() const {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    // A stored heading wins over the field's DisplayLabel. Without a field, TgrCol's heading is
    // used.
    return IsHeadingStored() || !f ? TgrCol::GetHeading() : f->DisplayLabel();
}

void TgrDBCol::ApplyDefaultWidth() {
    if (adapter_ && adapter_->Field() && !(assigned_ & avWidth)) TgrCol::SetWidth(DefaultWidth());
}

void TgrDBCol::ApplyDefaultVisible() {
    if (adapter_ && adapter_->Field() && !(assigned_ & avVisible)) TgrCol::SetVisible(adapter_->Field()->Visible());
}

void TgrDBCol::ApplyDefaultControlType() {
    if (adapter_ && adapter_->Field() && !(assigned_ & avControlType)) TgrCol::SetControlType(adapter_->DefaultControlType());
}

void TgrDBCol::ApplyDefaultMaxLength() {
    if (adapter_ && adapter_->Field() && !(assigned_ & avMaxLength)) TgrCol::SetMaxLength(adapter_->GetMaxLength());
}

void TgrDBCol::ApplyDefaultAllowGrayed() {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    // Only boolean fields get this default: the grayed state is allowed exactly when the field is
    // not required.
    if (f && !(assigned_ & avAllowGrayed) && adapter_->IsBooleanField()) TgrCol::SetAllowGrayed(!f->Required());
}

// Each helper skips a property whose flag is set. It calls the TgrCol setter directly, because the
// overrides below would mark the value as assigned.
void TgrDBCol::ApplyFieldDefaults() {
    if (!adapter_ || !adapter_->Field()) return;
    ApplyDefaultWidth();
    ApplyDefaultVisible();
    ApplyDefaultControlType();
    ApplyDefaultMaxLength();
    ApplyDefaultAllowGrayed();
}

// True only for a TgrDBCol whose bound field is a lookup field. Any other column type gives false.
bool TgrDBCol::IsLookupColumn(const TgrCol* col) {
    auto* db = dynamic_cast<const TgrDBCol*>(col);
    TField* f = db && db->adapter_ ? db->adapter_->Field() : nullptr;
    return f && f->Lookup();
}

void TgrDBCol::WriteAssignedValues(TWriter& writer) { writer.WriteString(std::string(1, char(assigned_))); }

void TgrDBCol::ReadAssignedValues(TReader& reader) {
    std::string flags = reader.ReadString();
    // Only the low six bits are kept; for example, a stored byte of 193 gives 193 & 63 = 1. An
    // empty string clears every flag. Defaults are then applied again, so any property without a
    // flag returns to the field's value.
    assigned_ = flags.empty() ? 0 : Byte(flags[0]) & 63;
    if (adapter_) ApplyFieldDefaults();
}

void TgrDBCol::WriteOwnProperties(TWriter& writer) {
    writer.WriteString("Col.AssignedValues");
    WriteAssignedValues(writer);
}

void TgrDBCol::ResetWidthDefault() {
    // Each Reset* does nothing when its flag is clear; otherwise it clears the flag and takes the
    // field's value again.
    if (!(assigned_ & avWidth)) return;
    assigned_ &= Byte(~avWidth);
    ApplyDefaultWidth();
}

void TgrDBCol::ResetVisibleDefault() {
    if (!(assigned_ & avVisible)) return;
    assigned_ &= Byte(~avVisible);
    ApplyDefaultVisible();
}

void TgrDBCol::ResetAlignmentDefault() {
    if (!(assigned_ & avAlignment)) return;
    assigned_ &= Byte(~avAlignment);
    // Alignment has no Apply helper, because the getters read the field whenever the flag is
    // clear. The column only needs repainting.
    auto* grid = dynamic_cast<TgrBaseGrid*>(Grid());
    if (!grid) return;
    grid->InvalidateCol(DisplayCol());
    // The editor over the current cell takes the field's alignment again.
    if (grid->CurrentDataCol() == GetDataCol()) grid->ResetCellControl(true);
}

void TgrDBCol::ResetMaxLengthDefault() {
    if (!(assigned_ & avMaxLength)) return;
    assigned_ &= Byte(~avMaxLength);
    ApplyDefaultMaxLength();
}

void TgrDBCol::ResetAllowGrayedDefault() {
    if (!(assigned_ & avAllowGrayed)) return;
    assigned_ &= Byte(~avAllowGrayed);
    ApplyDefaultAllowGrayed();
}

void TgrDBCol::ResetProperties(const TgrPropIdSet& ids) {
    // The base properties are reset first, and then this column's own flags.
    TgrCol::ResetProperties(ids);
    // In the order width, visibility, alignment, maximum length,
    // AllowGrayed (id 19).
    if (ids.Contains(gpWidth)) ResetWidthDefault();
    if (ids.Contains(gpVisible)) ResetVisibleDefault();
    if (ids.Contains(gpAlignment)) ResetAlignmentDefault();
    if (ids.Contains(gpMaxLength)) ResetMaxLengthDefault();
    if (ids.Contains(gpUnused)) ResetAllowGrayedDefault();
}

// A column counts as default only when the base agrees and no property is flagged.
bool TgrDBCol::IsDefault() const { return TgrCol::IsDefault() && assigned_ == 0; }

void TgrDBCol::CopyProperties(const TgrCol& source) {
    TgrCol::CopyProperties(source);
    const auto* db = dynamic_cast<const TgrDBCol*>(&source);
    if (!db) return;
    // The flags first: binding applies the field's defaults only to what
    // the source did not set itself.
    assigned_ = db->assigned_;
    BindToField(db->adapter_ ? db->adapter_->Field() : nullptr);
}

TDataSource* TgrDBCol::GetComboDatasource() const {
    auto* combo = dynamic_cast<TgrDBCombo*>(Combo());
    return combo && combo->DBComboGrid() ? combo->DBComboGrid()->DataSource() : nullptr;
}

void TgrDBCol::SetComboDatasource(TDataSource* source) {
    auto* combo = dynamic_cast<TgrDBCombo*>(Combo());
    if (combo && combo->DBComboGrid()) combo->DBComboGrid()->SetDataSource(source);
}

void TgrDBCol::RegisterPublished() {
    using C = TgrDBCol;
    // The combo data source is published by name. It is stored only while that name is non-empty.
    auto name = [](C& c) {
        TDataSource* source = c.GetComboDatasource();
        return source ? source->Name() : std::string();
    };
    TPublished<C, TgrCol>().String(
        "ComboDatasource", name,
        [](C& c, const std::string& value) {
            if (value.empty()) {
                c.SetComboDatasource(nullptr);
                return;
            }
            // The name is looked up among the components of the grid's owner. An unknown name, or
            // one that names something other than a data source, leaves the setting unchanged.
            auto* grid = dynamic_cast<TComponent*>(c.Grid());
            TComponent* owner = grid ? grid->Owner() : nullptr;
            if (auto* source = dynamic_cast<TDataSource*>(owner ? owner->FindComponent(value) : nullptr))
                c.SetComboDatasource(source);
        },
        [name](C& c) { return !name(c).empty(); });
}

bool TgrDBCol::ReadOwnProperty(const std::string& name, TReader& reader) {
    if (!SameText(name, "AssignedValues")) return false;
    ReadAssignedValues(reader);
    return true;
}

Integer TgrDBCol::DefaultWidth() const {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    // Without a field, the width is the grid's default column width, or the column's own width
    // when there is no grid.
    if (!f) return Grid() ? Grid()->DefaultColWidth() : Width();
    // Measured with the column's own font unless it follows the grid's. A
    // canvas of its own measures as the grid's would, without touching the
    // font the grid paints with, and needs no window.
    TFont* font = OwnFont() && !ParentFont() ? OwnFont() : Grid() ? Grid()->GridFont() : nullptr;
    TCanvas canvas;
    if (font) canvas.Font()->Assign(*font);
    // The platform's fonts draw within their advance widths: no overhang.
    constexpr Integer overhang = 0;
    // For example, a "0" width of 7 and a DisplayWidth of 10 give 7 * 10 + 6 = 76.
    Integer width = (canvas.TextWidth("0") - overhang) * f->DisplayWidth() + overhang + 6;
    auto* grid = dynamic_cast<TgrBaseGrid*>(Grid());
    // With headings on, the heading's text width plus 6 wins if it is wider: a heading 90 wide
    // gives 96.
    if (grid && grid->HeadingOn()) width = std::max<Integer>(width, canvas.TextWidth(GetHeading()) + 6);
    return width;
}

TAlignment TgrDBCol::GetAlignment() const {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    // A flagged alignment, or a column with no field, uses the column's own value; otherwise the
    // field's alignment is used.
    return !f || (assigned_ & avAlignment) ? TgrCol::GetAlignment() : f->Alignment();
}

TgrHorzAlignment TgrDBCol::GetHorzAlignment() const {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    return !f || (assigned_ & avAlignment) ? TgrCol::GetHorzAlignment() : HorzOf(f->Alignment());
}

bool TgrDBCol::GetReadOnly() const {
    TField* f = adapter_ ? adapter_->Field() : nullptr;
    // The column is read-only when either the column itself or its field says so.
    return TgrCol::GetReadOnly() || (f && f->ReadOnly());
}

void TgrDBCol::SetAlignment(TAlignment value) {
    TAlignment before = GetAlignment();
    TgrHorzAlignment beforeHorz = GetHorzAlignment();
    // The flag is set before the base setter, so the getters afterwards read the column's value
    // and not the field's.
    assigned_ |= avAlignment;
    TgrCol::SetAlignment(value);
    // The column's own value may equal what it held while the field spoke.
    if (GetAlignment() != before || GetHorzAlignment() != beforeHorz) DrawingChanged(true);
}

void TgrDBCol::SetHorzAlignment(TgrHorzAlignment value) {
    TAlignment before = GetAlignment();
    TgrHorzAlignment beforeHorz = GetHorzAlignment();
    assigned_ |= avAlignment;
    TgrCol::SetHorzAlignment(value);
    if (GetAlignment() != before || GetHorzAlignment() != beforeHorz) DrawingChanged(true);
}

void TgrDBCol::SetWidth(Integer value) {
    // Each override flags its property before storing it, so later field defaults leave the value
    // alone.
    assigned_ |= avWidth;
    TgrCol::SetWidth(value);
}

void TgrDBCol::SetVisible(bool value) {
    assigned_ |= avVisible;
    TgrCol::SetVisible(value);
}

void TgrDBCol::SetMaxLength(Integer value) {
    assigned_ |= avMaxLength;
    TgrCol::SetMaxLength(value);
}

void TgrDBCol::SetControlType(TgrControlType value) {
    assigned_ |= avControlType;
    TgrCol::SetControlType(value);
}

void TgrDBCol::SetAllowGrayed(bool value) {
    assigned_ |= avAllowGrayed;
    TgrCol::SetAllowGrayed(value);
}
