/*
 * Passes one record's row or cell properties to the data-aware grid, keyed by DataRow and DataCol,
 * or keeps them in a private staged element. RegimeOf picks one of three regimes on every call. In
 * the direct regime each getter and setter calls a grid accessor. While staging, setters fill the
 * staged element and mark ids in AssignedProps. While applying, getters answer the staged element
 * and ForGrid lets a setter through only for marked ids. Each facade makes its staged element on
 * first use and frees it when destroyed. The row facade's published properties are registered
 * once.
 */
#include "dbgrid/DBGridRecordFacades.h"

#include <mutex>

#include "dbgrid/DBGrid.h"
#include "grid/GRGLib.h"

namespace {

// The id a cell property marks: its own, but the cell's ReadOnly marks the
// row flag's id.
TgrPropId CellMark(TgrPropId id) { return id == gpReadOnly ? gpReadOnlyFlag : id; }

// A staged record's font changes come from the reader, not from the grid:
// they repaint nothing.
template <class Element>
Element* MakeStaged(Element* e) {
    e->LockFontUpdate(false);
    return e;
}

// The font a staged record gets when the reader starts on its Font.
TFont* StagedFont(TgrCustomPropElement* e, TgrPropIdSet& assigned, TgrPropGrid* grid) {
    // The font comes from the grid font only when the element has none yet, so later calls return
    // the same object; gpFont is marked on every call so the parts the reader writes are applied
    // later.
    if (!e->Font) e->SetFontObject(grid->GridFont());
    assigned.Include(gpFont);
    return e->Font;
}

// A record facade hands on what was staged while streamed items are
// applied, stages while it or the grid reads a form file, and otherwise
// works on the record directly.
TgrFacadeRegime RegimeOf(const TgrCustomDBGrid* grid, bool staging) {
    // Applying is checked first, so a facade whose Staging flag is set still answers from its
    // staged record, and stops staging, once the grid applies streamed items.
    if (grid->ApplyingStreamedItems()) return frApplying;
    if (staging || grid->StreamedDataBound()) return frStaging;
    return frDirect;
}

}  // namespace

// ------------------------------------------------------------ cell

TgrDBCell::TgrDBCell(TgrCustomDBGrid* grid, const Variant& dataRow, Integer dataCol)
    : TgrCell(grid, dataCol, dataRow), DBGrid(grid) {}

TgrDBCell::~TgrDBCell() {
    // The staged element is in no store, so only the facade frees it.
    if (staged_) staged_->FreeElement(0);
}

TgrDBCellElement* TgrDBCell::StagedElement() const {
    if (!staged_) staged_ = MakeStaged(new TgrDBCellElement(DBGrid, DataRow, DataCol));
    // The coordinates are copied on every call, not only when the element is made, so the staged
    // record follows the facade's current DataCol and DataRow.
    staged_->DataCol = DataCol;
    staged_->DataRow = DataRow;
    return staged_;
}

TgrFacadeRegime TgrDBCell::Regime() const { return RegimeOf(DBGrid, Staging); }

void TgrDBCell::Stage(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    StagedElement()->SetValue(value, id, kind);
    // The mark goes under the mapped id. Staging ReadOnly marks gpReadOnlyFlag, and ForGrid checks
    // that same mapped id when applying.
    AssignedProps.Include(CellMark(id));
}

// False means the value went to the staged record, or it was never marked while applying; only
// then does the caller skip the grid.
bool TgrDBCell::ForGrid(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    switch (Regime()) {
        case frStaging: Stage(id, value, kind); return false;
        case frApplying: return AssignedProps.Contains(CellMark(id));
        case frDirect: break;
    }
    return true;
}

Variant TgrDBCell::Get(TgrPropId id, TgrPictureKind kind) const {
    // Outside the direct regime reads come from the staged record. An applying self-assignment
    // therefore reads back exactly what the file gave.
    if (Regime() != frDirect) return StagedElement()->GetValue(id, kind);
    return DBGrid->RecordCellProp(DataCol, DataRow, id, kind);
}

void TgrDBCell::Set(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    if (ForGrid(id, value, kind)) DBGrid->SetRecordCellProp(DataCol, DataRow, id, kind, value, id != gpDateTimeDef);
}

TFont* TgrDBCell::GetFont() const {
    // The reader sets a staged font's parts through the object it gets.
    if (Regime() == frStaging) return StagedFont(StagedElement(), const_cast<TgrDBCell*>(this)->AssignedProps, Grid);
    return TgrCell::GetFont();
}

void TgrDBCell::SetFont(TFont* value) {
    if (Regime() == frStaging) {
        StagedElement()->SetFontObject(value);
        AssignedProps.Include(gpFont);
        return;
    }
    TgrCell::SetFont(value);
}

void TgrDBCell::SetParentFont(bool value) {
    // Going through ForGrid means ParentFont is staged and marked like any other property.
    if (ForGrid(gpParentFont, Variant(value), pkNoPicture)) DBGrid->SetCellParentFont(DataCol, DataRow, value);
}

void TgrDBCell::SetButtonType(TgrButtonType value) {
    if (ForGrid(gpButtonType, Variant(Byte(value)), pkNoPicture))
        DBGrid->SetCellButtonType(DataCol, DataRow, value);
}

void TgrDBCell::SetCombo(TgrCombo* value) {
    if (Regime() == frStaging) {
        // A non-null combo is set on a combo the staged element has just created; a null value
        // goes straight to SetCombo.
        if (value) StagedElement()->CreateCombo();
        StagedElement()->SetCombo(value);
        AssignedProps.Include(gpCombo);
        return;
    }
    if (ForGrid(gpCombo, ObjectToVariant(value), pkNoPicture)) DBGrid->SetCellCombo(DataCol, DataRow, value);
}

TgrCombo* TgrDBCell::CreateCombo() {
    if (Regime() == frStaging) {
        StagedElement()->CreateCombo();
        AssignedProps.Include(gpCombo);
        return StagedElement()->Combo;
    }
    return DBGrid->CreateCellCombo(DataCol, DataRow);
}

bool TgrDBCell::GetKeepFontObject() const {
    // An unbound grid keeps the plain cell's behaviour. Bound, a record with no element reads as
    // false.
    if (!DBGrid->DataBound()) return TgrCell::GetKeepFontObject();
    TgrDBCellElement* e = DBGrid->FindCellElement(DataCol, DataRow, false);
    return e && e->KeepFontObject;
}

void TgrDBCell::SetKeepFontObject(bool value) {
    if (!DBGrid->DataBound()) {
        TgrCell::SetKeepFontObject(value);
        return;
    }
    TgrCustomPropElement* e = DBGrid->FindCellElement(DataCol, DataRow, true);
    DBGrid->RecordCellProps().SetKeepFontObject(DBCellKey(DataCol, DataRow), value, e);
}

void TgrDBCell::Assign(const TPersistent* source) {
    // Only an applying self-assignment copies the cell onto itself. Through Get and Set this
    // applies the marked, staged values to the record.
    if (source == this && Regime() == frApplying) CopyCell(*this);
    else TgrCell::Assign(source);
}

// ------------------------------------------------------------ row

TgrDBRow::TgrDBRow(TgrCustomDBGrid* grid, const Variant& dataRow) : TgrDesignRow(grid, dataRow), DBGrid(grid) {
    // The published properties are registered once, on the first row facade made.
    RegisterPublished();
}

TgrDBRow::~TgrDBRow() {
    if (staged_) staged_->FreeElement(0);
}

TgrDBRowElement* TgrDBRow::StagedElement() const {
    if (!staged_) staged_ = MakeStaged(new TgrDBRowElement(DBGrid, DataRow));
    staged_->DataRow = DataRow;
    return staged_;
}

TgrFacadeRegime TgrDBRow::Regime() const { return RegimeOf(DBGrid, Staging); }

void TgrDBRow::Stage(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    // The staged selection lives in the Selected field, not in the element, and Get answers it for
    // gpSelected outside the direct regime.
    if (id == gpSelected) Selected = value.AsBoolean();
    else StagedElement()->SetValue(value, id, kind);
    AssignedProps.Include(id);
}

bool TgrDBRow::ForGrid(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    switch (Regime()) {
        case frStaging: Stage(id, value, kind); return false;
        case frApplying: return AssignedProps.Contains(id);
        case frDirect: break;
    }
    return true;
}

Variant TgrDBRow::Get(TgrPropId id, TgrPictureKind kind) const {
    TgrFacadeRegime regime = Regime();
    // A row of an unbound grid acts as the plain design row.
    if (regime == frDirect && !DBGrid->DataBound()) return TgrDesignRow::Get(id, kind);
    switch (id) {
        case gpHeight:
            // A staged row reads as DefaultRowHeight and unchanged; DisplayPos and Visible always
            // come from the grid.
            return Variant(regime == frDirect ? DBGrid->GetRowHeight(DataRow) : DBGrid->DefaultRowHeight());
        case gpDisplayPos: return Variant(DBGrid->GetDisplayRow(DataRow));
        case gpVisible: return Variant(DBGrid->GetRowVisible(DataRow));
        case gpChanged: return Variant(regime == frDirect && DBGrid->GetRowChanged(DataRow));
        case gpSelected: return Variant(regime == frDirect ? DBGrid->IsDataRowSelected(DataRow) : Selected);
        default: break;
    }
    if (regime != frDirect) return StagedElement()->GetValue(id, kind);
    return DBGrid->RecordRowProp(DataRow, id, kind);
}

void TgrDBRow::Set(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    TgrFacadeRegime regime = Regime();
    if (regime == frDirect && !DBGrid->DataBound()) {
        TgrDesignRow::Set(id, value, kind);
        return;
    }
    switch (id) {
        // Record rows keep their geometry; while a layout is read or
        // applied these are not even passed on.
        case gpHeight:
            if (regime == frDirect) DBGrid->SetRowHeight(DataRow, value.AsInteger());
            return;
        case gpDisplayPos:
            if (regime == frDirect) DBGrid->SetDisplayRow(DataRow, value.AsInteger());
            return;
        case gpChanged:
            if (regime == frDirect) DBGrid->SetRowChanged(DataRow, value.AsBoolean());
            return;
        // Visible goes to the grid in every regime and is never marked, unlike the three ids
        // above.
        case gpVisible: DBGrid->SetRowVisible(DataRow, value.AsBoolean()); return;
        default: break;
    }
    // Other ids are staged while staging, pass while applying only when marked, and always pass in
    // the direct regime.
    if (!ForGrid(id, value, kind)) return;
    switch (id) {
        case gpSelected: DBGrid->SetDataRowSelected(DataRow, value.AsBoolean()); break;
        case gpParentFont: DBGrid->SetRowParentFont(DataRow, value.AsBoolean()); break;
        case gpButtonType: DBGrid->SetRowButtonType(DataRow, TgrButtonType(value.AsInteger())); break;
        default: DBGrid->SetRecordRowProp(DataRow, id, kind, value, id != gpDateTimeDef); break;
    }
}

TFont* TgrDBRow::GetFont() const {
    if (Regime() == frStaging) return StagedFont(StagedElement(), const_cast<TgrDBRow*>(this)->AssignedProps, DBGrid);
    // In the direct regime the font is read through Get, so a bound grid answers with the record's
    // row font.
    return static_cast<TFont*>(VariantToObject(Get(gpFont)));
}

void TgrDBRow::SetFont(const TFont* value) {
    if (Regime() == frStaging) {
        StagedElement()->SetFontObject(value);
        AssignedProps.Include(gpFont);
        return;
    }
    Set(gpFont, ObjectToVariant(value));
}

TgrCombo* TgrDBRow::CreateCombo() {
    if (Regime() == frStaging) {
        StagedElement()->CreateCombo();
        AssignedProps.Include(gpCombo);
        return StagedElement()->Combo;
    }
    return DBGrid->CreateRowCombo(DataRow);
}

bool TgrDBRow::GetKeepFontObject() const {
    if (!DBGrid->DataBound()) return DBGrid->GetRowKeepFontObject(DataRow.AsInteger());
    TgrDBRowElement* e = DBGrid->FindRowElement(DataRow);
    return e && e->KeepFontObject;
}

void TgrDBRow::SetKeepFontObject(bool value) {
    if (!DBGrid->DataBound()) {
        DBGrid->SetRowKeepFontObject(DataRow.AsInteger(), value);
        return;
    }
    TgrCustomPropElement* e = DBGrid->FindRowElement(DataRow);
    DBGrid->RecordRowProps().SetKeepFontObject(DBRowKey(DataRow), value, e);
}

void TgrDBRow::Assign(const TPersistent* source) {
    auto* s = dynamic_cast<const TgrDBRow*>(source);
    bool applying = s == this && Regime() == frApplying;
    // A source that is not a record row, or an unbound grid that is not applying, falls back to
    // the design row's Assign.
    if (!s || (!DBGrid->DataBound() && !applying)) {
        TgrDesignRow::Assign(source);
        return;
    }
    // A self-assignment outside applying would write each record value back unchanged, so it does
    // nothing.
    if (s == this && !applying) return;
    static const TgrPropId plain[] = {gpColor,         gpAlign,         gpAlignment,     gpHorzAlignment,
                                      gpVertAlignment, gpIs3D,          gpReadOnlyFlag,  gpWordWrap,
                                      gpButtonType,    gpDropDownStyle, gpMaskName,      gpControlType,
                                      gpSpinOptions,   gpSpinIncrement, gpDateTimeDef,   gpSelected};
    // Each Set obeys the regime. Applying, only ids the file marked reach the grid; staging, they
    // are copied into this facade's staged record.
    for (TgrPropId id : plain) Set(id, s->Get(id));
    // All four picture kinds are copied, from pkStretchPicture through pkKeepAspectRatio, each
    // under gpPicture with its own kind.
    for (int k = pkStretchPicture; k <= pkKeepAspectRatio; ++k)
        Set(gpPicture, s->Get(gpPicture, TgrPictureKind(k)), TgrPictureKind(k));
    Set(gpCombo, s->Get(gpCombo));
    Set(gpParentCombo, s->Get(gpParentCombo));
    bool parentFont = s->Get(gpParentFont).AsBoolean();
    Set(gpParentFont, Variant(parentFont));
    // The font is copied last and only when the source has its own. ParentFont is set first, just
    // above, so this font is not overridden.
    if (!parentFont) Set(gpFont, s->Get(gpFont));
}

// ------------------------------------------------------------ published

void TgrDBRow::RegisterPublished() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The row facade's enumerations are written with the cell facade's
        // names. DisplayRow and Height of a record row are what every record
        // row has, so the items, which write what differs from a blank
        // row, never write them.
        TgrCell names(nullptr, 0, Variant(0));
        auto enumNames = [&names](const char* name) { return GetPropInfo(names, name)->EnumNames; };
        using R = TgrDBRow;
        // Each pair reads and writes gpPicture for one fixed kind, converting between Byte and
        // TgrDrawOption.
        auto picture = [](TgrPictureKind kind) {
            return std::make_pair([kind](R& r) { return TgrDrawOption(r.Get(gpPicture, kind).AsByte()); },
                                  [kind](R& r, TgrDrawOption v) { r.Set(gpPicture, Variant(Byte(v)), kind); });
        };
        auto stretch = picture(pkStretchPicture), shrink = picture(pkShrinkPicture),
             center = picture(pkCenterPicture), aspect = picture(pkKeepAspectRatio);
        TPublished<R>()
            .Integer("Color", &R::GetColor, &R::SetColor)
            .Integer("DisplayRow", &R::GetDisplayRow, &R::SetDisplayRow)
            .Boolean("ParentCombo", &R::GetParentCombo, &R::SetParentCombo)
            .Integer("Height", &R::GetHeight, &R::SetHeight)
            .Boolean("Is3D", &R::GetIs3D, &R::SetIs3D)
            .String("MaskName", &R::GetMaskName, &R::SetMaskName)
            .Boolean("ParentFont", &R::GetParentFont, &R::SetParentFont)
            .Boolean("ReadOnly", &R::GetReadOnly, &R::SetReadOnly)
            .Boolean("Visible", &R::GetVisible, &R::SetVisible)
            .Enumeration("WordWrap", enumNames("WordWrap"), &R::GetWordWrap, &R::SetWordWrap)
            .Enumeration("ButtonType", enumNames("ButtonType"), &R::GetButtonType, &R::SetButtonType)
            .Enumeration("StretchPicture", enumNames("StretchPicture"), stretch.first, stretch.second)
            .Enumeration("ShrinkPicture", enumNames("ShrinkPicture"), shrink.first, shrink.second)
            .Enumeration("CenterPicture", enumNames("CenterPicture"), center.first, center.second)
            .Enumeration("KeepAspectRatio", enumNames("KeepAspectRatio"), aspect.first, aspect.second)
            .Enumeration("ControlType", enumNames("ControlType"), &R::GetControlType, &R::SetControlType)
            .Integer("SpinOptions", &R::GetSpinOptions, &R::SetSpinOptions)
            .Float("SpinIncrement", &R::GetSpinIncrement, &R::SetSpinIncrement)
            .Enumeration("DropDownStyle", enumNames("DropDownStyle"), &R::GetDropDownStyle, &R::SetDropDownStyle)
            .Enumeration("HorzAlignment", enumNames("HorzAlignment"), &R::GetHorzAlignment, &R::SetHorzAlignment)
            .Enumeration("VertAlignment", enumNames("VertAlignment"), &R::GetVertAlignment, &R::SetVertAlignment);
    });
}
