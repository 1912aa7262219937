/*
 * Stores per-cell display and editing attributes in records that exist only while some value
 * differs from its default, and offers them to code through a published TgrCell facade.
 * TgrCustomPropElement holds the attributes and keeps linked fields consistent: the three
 * alignment fields, the own or parent font, an own combo and the date-time definition. It calls
 * back into the grid for combos, fonts and repaints. TgrCustomPropSet creates a record on the
 * first non-default value and removes it once everything is default again. TgrCellPropSet keys
 * records by data column and row, indexes them in the grid and repaints the changed cell, while
 * TgrCell reads and writes through the grid's GetCellProp and SetCellProp.
 */
#include "grid/GridCellProps.h"

#include <memory>
#include <mutex>

#include "grid/GRGLib.h"
#include "grid/GridEnumNames.h"
#include "grid/GRGLibValues.h"
#include "grid/TSDateTimeDef.h"
#include "platform/core/Strings.h"

namespace {

// Ids a cell record holds; the others (display position, sizes, visibility,
// selection and so on) live only on columns and rows.
bool IsRecordPropId(TgrPropId id) {
    // The listed ids are refused first. Every other id counts only inside 0..grMaxPropId, so
    // negative or too large ids are refused too.
    switch (id) {
        case gpDisplayPos:
        case gpWidth:
        case gpHeight:
        case gpSelected:
        case gpVisible:
        case gpChanged:
        case gpHeadingButton:
        case gpSortPicture:
        case gpMaxLength:
        case gpUnused: return false;
        default: return id >= 0 && id <= grMaxPropId;
    }
}

// Only kinds from pkStretchPicture to pkKeepAspectRatio have a field to store their draw option
// in.
bool ValidPictureKind(TgrPictureKind kind) { return kind >= pkStretchPicture && kind <= pkKeepAspectRatio; }

}  // namespace

// ------------------------------------------------------------ prop element

TgrCustomPropElement::TgrCustomPropElement(TgrPropGrid* grid) : TgrCustomElement(grid) {}

// The order matters. An open drop-down of the combo and an active date-time definition are
// released in the grid before the font is deleted and the combo and definition are freed or
// unlinked. Each grid call is skipped when the record has no grid.
TgrCustomPropElement::~TgrCustomPropElement() {
    if (Combo && Grid) Grid->RollUpComboIfActive(Combo, true);
    if (DateTimeDef && Grid) Grid->ForgetDateTimeDefIfActive(DateTimeDef);
    delete Font;
    Font = nullptr;
    if (Combo && Grid) Grid->FreeComboObject(Combo);
    Combo = nullptr;
    if (DateTimeDef && Grid) Grid->UnlinkDateTimeDef(DateTimeDef);
    DateTimeDef = nullptr;
}

// Maps a picture kind to the byte holding its draw option. Any other kind gives null, which
// callers treat as no value.
Byte* TgrCustomPropElement::PictureField(TgrPictureKind kind) {
    switch (kind) {
        case pkStretchPicture: return &StretchPicture;
        case pkShrinkPicture: return &ShrinkPicture;
        case pkCenterPicture: return &CenterPicture;
        case pkKeepAspectRatio: return &KeepAspectRatio;
        default: return nullptr;
    }
}

// Shares the mapping of the non-const overload; the result is only read.
const Byte* TgrCustomPropElement::PictureField(TgrPictureKind kind) const {
    return const_cast<TgrCustomPropElement*>(this)->PictureField(kind);
}

// Font, combo, date-time definition and the object come back as references in integer variants,
// and enumerations as bytes. The drop-down style is the combo's own when a combo exists. Unknown
// ids, and a picture id whose kind has no field, give Empty.
Variant TgrCustomPropElement::GetPropValue(TgrPropId id, TgrPictureKind kind) const {
    switch (id) {
        case gpColor: return Variant(Integer(Color));
        case gpFont: return ObjectToVariant(Font);
        case gpReadOnlyFlag: return Variant(ReadOnlyFlag);
        case gpAlign: return Variant(Align);
        case gpAlignment: return Variant(Alignment);
        case gpIs3D: return Variant(Is3D);
        case gpWordWrap: return Variant(WordWrap);
        case gpButtonType: return Variant(ButtonType);
        case gpDropDownStyle: return Variant(Byte(GetDropDownStyle()));
        case gpReadOnly: return Variant(ReadOnly);
        case gpParentFont: return Variant(ParentFont);
        case gpMaskName: return Variant(MaskName);
        case gpCombo: return ObjectToVariant(Combo);
        case gpParentCombo: return Variant(ParentCombo);
        case gpPicture: {
            const Byte* f = PictureField(kind);
            return f ? Variant(*f) : Variant();
        }
        case gpControlType: return Variant(ControlType);
        case gpSpinOptions: return Variant(Byte(SpinOptions));
        case gpSpinIncrement: return Variant(SpinIncrement);
        case gpHorzAlignment: return Variant(HorzAlignment);
        case gpVertAlignment: return Variant(VertAlignment);
        case gpDateTimeDef: return ObjectToVariant(DateTimeDef);
        case gpTag: return Variant(Integer(Tag));
        case gpObject: return ObjectToVariant(Object);
        default: return Variant();
    }
}

// Each value is converted to its field's type, and ids without a case are ignored. Font, combo,
// alignments, button type, drop-down style, parent flags and date-time definition go through
// setters that keep linked fields and the grid in step. gpFont and gpCombo copy settings from the
// given object instead of keeping it.
void TgrCustomPropElement::SetValue(const Variant& value, TgrPropId id, TgrPictureKind kind) {
    switch (id) {
        case gpColor: Color = TColor(value.AsInteger()); break;
        case gpFont: SetFont(static_cast<TFont*>(VariantToObject(value))); break;
        case gpReadOnlyFlag: ReadOnlyFlag = value.AsBoolean(); break;
        case gpAlign: SetAlign(value.AsBoolean()); break;
        case gpAlignment: SetAlignment(TAlignment(value.AsByte())); break;
        case gpIs3D: Is3D = value.AsBoolean(); break;
        case gpWordWrap: WordWrap = value.AsByte(); break;
        case gpButtonType: SetButtonType(TgrButtonType(value.AsByte())); break;
        case gpDropDownStyle: SetDropDownStyle(TgrDropDownStyle(value.AsByte())); break;
        case gpReadOnly: ReadOnly = value.AsByte(); break;
        case gpParentFont: SetParentFont(value.AsBoolean()); break;
        case gpMaskName: MaskName = value.AsString(); break;
        case gpCombo: SetCombo(static_cast<const TgrCombo*>(VariantToObject(value))); break;
        case gpParentCombo: SetParentCombo(value.AsBoolean()); break;
        case gpPicture:
            if (Byte* f = PictureField(kind)) *f = value.AsByte();
            break;
        case gpControlType: ControlType = value.AsByte(); break;
        case gpSpinOptions: SpinOptions = value.AsByte(); break;
        case gpSpinIncrement: SpinIncrement = value.AsDouble(); break;
        case gpHorzAlignment: SetHorzAlignment(TgrHorzAlignment(value.AsByte())); break;
        case gpVertAlignment: VertAlignment = value.AsByte(); break;
        case gpDateTimeDef: SetDateTimeDef(static_cast<TgrDateTimeDefComponent*>(VariantToObject(value))); break;
        case gpTag: Tag = value.AsInteger(); break;
        case gpObject: Object = VariantToObject(value); break;
        default: break;
    }
}

// Alignment and Align together decide HorzAlignment, which is htaDefault whenever Align is off.
// That is why SetAlignment and SetAlign both recompute it.
void TgrCustomPropElement::SetAlignment(TAlignment value) {
    if (Byte(value) == Alignment) return;
    Alignment = Byte(value);
    HorzAlignment = Byte(AlignmentToHorzAlignment(value, Align));
}

void TgrCustomPropElement::SetAlign(bool value) {
    if (value == Align) return;
    Align = value;
    HorzAlignment = Byte(AlignmentToHorzAlignment(TAlignment(Alignment), Align));
}

// Works in the other direction: a horizontal alignment sets Alignment to its platform equivalent
// and turns Align on for anything but htaDefault. Setting htaDefault therefore leaves Align false.
void TgrCustomPropElement::SetHorzAlignment(TgrHorzAlignment value) {
    if (Byte(value) == HorzAlignment) return;
    HorzAlignment = Byte(value);
    Alignment = Byte(HorzAlignmentToAlignment(value));
    Align = value != htaDefault;
}

// Switching to either date-time button type makes the grid drop its active date-time definition.
void TgrCustomPropElement::SetButtonType(TgrButtonType value) {
    if (Byte(value) == ButtonType) return;
    ButtonType = Byte(value);
    if ((value == btDateTimeDropDown || value == btDateTimePopup) && Grid) Grid->ForgetActiveDateTimeDef();
}

// An own combo's style wins over the stored byte, so the byte matters only while there is no
// combo.
TgrDropDownStyle TgrCustomPropElement::GetDropDownStyle() const {
    if (Combo && Grid) return Grid->ComboDropDownStyle(Combo);
    return TgrDropDownStyle(DropDownStyle);
}

// The new value is compared with the effective style, then stored and, when a combo exists, pushed
// into it, so that both agree.
void TgrCustomPropElement::SetDropDownStyle(TgrDropDownStyle value) {
    if (value == GetDropDownStyle()) return;
    DropDownStyle = Byte(value);
    if (Combo && Grid) Grid->SetComboDropDownStyle(Combo, value);
}

// The grid may return no combo, and ParentCombo is cleared either way. A new combo takes the style
// stored in DropDownStyle.
void TgrCustomPropElement::CreateCombo() {
    if (Combo) return;
    Combo = Grid->CreateCombo();
    ParentCombo = false;
    if (Combo) Grid->SetComboDropDownStyle(Combo, TgrDropDownStyle(DropDownStyle));
}

// The drop-down is closed first, and Combo is cleared before the grid frees the object, so the
// record never points at a freed combo.
void TgrCustomPropElement::FreeCombo() {
    if (!Combo) return;
    TgrCombo* c = Combo;
    if (Grid) Grid->RollUpComboIfActive(c, true);
    Combo = nullptr;
    if (Grid) Grid->FreeComboObject(c);
}

// The record never shares the given combo. It gets its own combo, created when missing, and the
// source's settings are copied into it. A null source frees the own combo.
void TgrCustomPropElement::SetCombo(const TgrCombo* source) {
    if (source == Combo) return;
    if (!source) {
        FreeCombo();
        return;
    }
    CreateCombo();
    if (!Combo) return;
    Grid->AssignComboSettings(Combo, source);
    Grid->RollUpComboIfActive(Combo, false);
}

// Turning ParentCombo on frees the own combo; turning it off creates nothing.
void TgrCustomPropElement::SetParentCombo(bool value) {
    if (value == ParentCombo) return;
    ParentCombo = value;
    if (value) FreeCombo();
}

// The grid's active definition is dropped and the old definition unlinked before the new one is
// linked with UseDateTimeDef. A null definition only unlinks.
void TgrCustomPropElement::SetDateTimeDef(TgrDateTimeDefComponent* def) {
    if (def == DateTimeDef) return;
    if (Grid) {
        Grid->ForgetActiveDateTimeDef();
        if (DateTimeDef) Grid->UnlinkDateTimeDef(DateTimeDef);
    }
    DateTimeDef = def;
    if (Grid && def) Grid->UseDateTimeDef(def);
}

// ---- fonts

void TgrCustomPropElement::HookFont() {
    // Changes reported by the own font object reach this record's FontChanged.
    if (Font)
        Font->OnChange = [this](TGraphicsObject*) { FontChanged(); };
}

// The record keeps its own font object and copies the given font's settings into it. That object
// is created and hooked on first use and deleted for a null font; the given object itself is never
// stored.
void TgrCustomPropElement::SetFontObject(const TFont* font) {
    if (font == Font) return;
    if (font) {
        if (!Font) {
            Font = new TFont();
            Font->Assign(*font);
            HookFont();
        } else {
            Font->Assign(*font);
        }
    } else {
        delete Font;
        Font = nullptr;
    }
}

// FontUpdateCount is raised for the copy, so FontChanged, which acts only while IsFontUnlocked,
// does not take the copy for a user change. The count is lowered again even when the copy throws.
void TgrCustomPropElement::SetFontObjectLocked(const TFont* font) {
    LockFontUpdate(false);
    try {
        SetFontObject(font);
    } catch (...) {
        LockFontUpdate(true);
        throw;
    }
    LockFontUpdate(true);
}

// With unlock set the count is lowered, never below zero; otherwise it is raised. Calls nest.
void TgrCustomPropElement::LockFontUpdate(bool unlock) {
    if (unlock) {
        if (FontUpdateCount > 0) --FontUpdateCount;
    } else {
        ++FontUpdateCount;
    }
}

// Drops only a font object held while the parent font is in use. A font the record uses as its own
// stays.
void TgrCustomPropElement::DropParentFontCopy() {
    if (ParentFont && Font) SetFontObjectLocked(nullptr);
}

// A non-null font makes the record use its own copy (ParentFont false); a null font returns it to
// the parent font.
void TgrCustomPropElement::SetFont(TFont* font) {
    if (font == Font) return;
    SetFontObject(font);
    ParentFont = Font == nullptr;
}

// A change to the own font, made outside a locked copy, marks the font as no longer the parent's.
void TgrCustomPropElement::FontChanged() {
    if (!IsFontUnlocked()) return;
    ParentFont = false;
}

// Turned off, the grid font is copied in as the own font to start from. Turned on with
// KeepFontObject, an existing font object is kept and refreshed from the grid font. Turned on
// otherwise, the own font is dropped.
void TgrCustomPropElement::SetParentFont(bool value) {
    if (value == ParentFont) return;
    ParentFont = value;
    if (!value) {
        SetFontObjectLocked(Grid->GridFont());
    } else if (KeepFontObject) {
        if (Font) SetFontObjectLocked(Grid->GridFont());
    } else {
        SetFontObjectLocked(nullptr);
    }
}

// Only a font object kept while the parent font is in use is refreshed.
void TgrCustomPropElement::GridFontChanged() {
    if (ParentFont && Font) SetFontObjectLocked(Grid->GridFont());
}

// ---- default test and copying

bool TgrCustomPropElement::IsDefault() const {
    // A record passes only when every field holds its default, including SpinOptions equal to
    // grAllSpinOptions and SpinIncrement exactly 1.0. A passing record holds nothing, so its set
    // may remove it.
    return Color == grColorNotSet && !Font && ParentFont && Alignment == Byte(taLeftJustify) && !Align &&
           HorzAlignment == Byte(htaDefault) && VertAlignment == Byte(vtaDefault) && !Is3D && !ReadOnlyFlag &&
           WordWrap == Byte(wwDefault) && ButtonType == Byte(btDefault) && DropDownStyle == Byte(ddDropDown) &&
           ReadOnly == Byte(roDefault) && MaskName.empty() && !KeepFontObject && !Combo && ParentCombo &&
           StretchPicture == Byte(dopDefault) && ShrinkPicture == Byte(dopDefault) &&
           CenterPicture == Byte(dopDefault) && KeepAspectRatio == Byte(dopDefault) &&
           ControlType == Byte(ctDefault) && SpinOptions == grAllSpinOptions && SpinIncrement == 1.0 &&
           !DateTimeDef && Tag == 0 && !Object;
}

// Plain fields are copied directly. Button type, date-time definition and combo go through their
// setters, so the grid is told and the record gets its own combo; a source with a combo therefore
// leaves ParentCombo false. ParentFont is set before the font: a parent-font source only refreshes
// a kept copy, and otherwise the source font is copied under lock. KeepFontObject, Tag and Object
// are not copied.
void TgrCustomPropElement::CopyAttributes(const TgrCustomPropElement& s) {
    Color = s.Color;
    Alignment = s.Alignment;
    Align = s.Align;
    HorzAlignment = s.HorzAlignment;
    VertAlignment = s.VertAlignment;
    Is3D = s.Is3D;
    ReadOnlyFlag = s.ReadOnlyFlag;
    WordWrap = s.WordWrap;
    DropDownStyle = s.DropDownStyle;
    ReadOnly = s.ReadOnly;
    MaskName = s.MaskName;
    StretchPicture = s.StretchPicture;
    ShrinkPicture = s.ShrinkPicture;
    CenterPicture = s.CenterPicture;
    KeepAspectRatio = s.KeepAspectRatio;
    ParentCombo = s.ParentCombo;
    ControlType = s.ControlType;
    SpinOptions = s.SpinOptions;
    SpinIncrement = s.SpinIncrement;
    SetButtonType(TgrButtonType(s.ButtonType));
    SetDateTimeDef(s.DateTimeDef);
    SetCombo(s.Combo);
    ParentFont = s.ParentFont;
    if (s.ParentFont)
        GridFontChanged();
    else
        SetFontObjectLocked(s.Font);
}

// Assigning a record to itself does nothing.
void TgrCustomPropElement::Assign(const TgrCustomPropElement& source) {
    if (&source == this) return;
    CopyProperties(source);
}

// --------------------------------------------------------------- cell record

TgrKeyValues CellKey(Integer dataCol, Integer dataRow) { return {Variant(dataCol), Variant(dataRow)}; }

// Creating a record, like destroying one, clears the grid's cell-record cache, because the set of
// records changes.
TgrCellElement::TgrCellElement(TgrPropGrid* grid, Integer dataCol, Integer dataRow)
    : TgrCustomPropElement(grid), DataCol(dataCol), DataRow(dataRow) {
    if (Grid) Grid->ClearCellElementCache();
}

TgrCellElement::~TgrCellElement() {
    if (Grid) Grid->ClearCellElementCache();
}

namespace {
// Compares row first, then column. Record (5, 2) against key (1, 3) gives grKeyAfter because row 3
// follows row 2; only equal rows fall back to the columns.
int CompareCellKeys(Integer col, Integer row, Integer keyCol, Integer keyRow) {
    if (keyRow > row) return grKeyAfter;
    if (keyRow < row) return grKeyBefore;
    if (keyCol > col) return grKeyAfter;
    if (keyCol < col) return grKeyBefore;
    return grKeyEqual;
}
}  // namespace

// Compared with anything but a cell record, the result is -1.
int TgrCellElement::CompareElement(TgrCustomSet*, const TgrSetElement* other) const {
    auto* o = dynamic_cast<const TgrCellElement*>(other);
    if (!o) return -1;
    return CompareCellKeys(DataCol, DataRow, o->DataCol, o->DataRow);
}

// A key with fewer than two values gives -1. The first value is the column and the second the row.
int TgrCellElement::CompareKey(TgrCustomSet*, const TgrKeyValues& key, Integer) const {
    if (key.size() < 2) return -1;
    return CompareCellKeys(DataCol, DataRow, key[0].AsInteger(), key[1].AsInteger());
}

std::string TgrCellElement::KeyText() const {
    std::string text;
    MakeKeyText("", DataCol, DataRow, text);
    return text;
}

// A cell source also passes on its coordinates, so the copy takes the source's place in the key
// order.
void TgrCellElement::Assign(const TgrCustomPropElement& source) {
    if (auto* c = dynamic_cast<const TgrCellElement*>(&source)) {
        DataCol = c->DataCol;
        DataRow = c->DataRow;
    }
    TgrCustomPropElement::Assign(source);
}

// Data coordinates are turned into display ones. When the cell was invalidated and is the current
// cell, the cell control is reset so that the editor shows the new font.
void TgrCellElement::RepaintForFont() {
    if (!Grid) return;
    Integer dc = Grid->DisplayColOfData(DataCol);
    Integer dr = Grid->DisplayRowOfData(DataRow);
    if (Grid->InvalidateCellUnlessPainting(dc, dr) && dc == Grid->CurrentDisplayCol() &&
        dr == Grid->CurrentDisplayRow())
        Grid->ResetCellControl(true);
}

// Works like the base, and also repaints the cell for the new font.
void TgrCellElement::FontChanged() {
    if (!IsFontUnlocked()) return;
    ParentFont = false;
    RepaintForFont();
}

// Follows the same cases as the base, adding a repaint when a kept font object is refreshed from
// the grid font.
void TgrCellElement::SetParentFont(bool value) {
    if (value == ParentFont) return;
    ParentFont = value;
    if (!value) {
        SetFontObjectLocked(Grid->GridFont());
    } else if (KeepFontObject) {
        if (Font) {
            SetFontObjectLocked(Grid->GridFont());
            RepaintForFont();
        }
    } else {
        SetFontObjectLocked(nullptr);
    }
}

// A font object kept while the parent font is in use is refreshed from the font the grid reports
// for this cell, not from the plain grid font.
void TgrCellElement::GridFontChanged() {
    if (ParentFont && Font) SetFontObjectLocked(Grid->EffectiveCellFont(DataCol, DataRow));
}

// The combo of a cell in data columns 1..Cols() gets a drop-down width equal to that column's
// width.
void TgrCellElement::CreateCombo() {
    if (Combo) return;
    TgrCustomPropElement::CreateCombo();
    if (Combo && DataCol >= 1 && DataCol <= Grid->Cols())
        Grid->SetComboDropDownWidth(Combo, Grid->DataColWidth(DataCol));
}

// --------------------------------------------------------------------- sets

TgrSetNode* TgrCustomPropSet::NewNode(const void* key) {
    // While the set is being copied, the key handed in is a record of the source set, so the node
    // gets a clone of it. In every other case the base node is built.
    if (CopyInProgress()) {
        auto* source = dynamic_cast<const TgrCustomPropElement*>(static_cast<const TgrSetElement*>(key));
        if (source) return new TgrObjectSetNode(CloneElement(*source));
    }
    return TgrObjectSet::NewNode(key);
}

void TgrCustomPropSet::AddElement(TgrCustomPropElement* element) { Add(element); }

// Returns whether a value changed. With no record, the default stands for the current value, so
// setting a default creates nothing. The first non-default value creates a record for the key, and
// a value that brings a record back to all defaults removes it and nulls element. For example, a
// new colour on a cell without a record creates one, and setting it back to its default removes
// that record again if nothing else is set.
bool TgrCustomPropSet::SetPropValueCore(const TgrKeyValues& key, TgrPictureKind kind, TgrPropId id,
                                        const Variant& value, TgrCustomPropElement*& element) {
    // An id a record does not hold cannot change a record (its "current"
    // value would read Empty and look different from every default).
    if (!IsRecordPropId(id)) return false;
    // A picture value needs one of the four kinds that has a field.
    if (id == gpPicture && !ValidPictureKind(kind)) return false;
    Variant current = element ? element->GetValue(id, kind) : DefaultPropValue(id);
    // Equal values change nothing, and the false result keeps callers from repainting.
    if (SameVariantValue(current, value)) return false;
    if (element) {
        element->SetValue(value, id, kind);
        // Removal is tried only when the new value is a default, and RemoveIfDefault still checks
        // every field.
        if (SameVariantValue(value, DefaultPropValue(id)) && RemoveIfDefault(element)) element = nullptr;
    } else {
        // A failing SetValue frees the new record before the exception goes on, so no half-made
        // record is added.
        TgrCustomPropElement* e = CreateElement(key);
        try {
            e->SetValue(value, id, kind);
        } catch (...) {
            e->FreeElement(0);
            throw;
        }
        AddElement(e);
    }
    return true;
}

// The base set has nothing to repaint, so the repaint flag is ignored.
bool TgrCustomPropSet::SetPropValue(const TgrKeyValues& key, bool, TgrPictureKind kind, TgrPropId id,
                                    const Variant& value, TgrCustomPropElement*& element) {
    return SetPropValueCore(key, kind, id, value, element);
}

// KeepFontObject is stored like a property. Setting it on a cell without a record creates one, and
// clearing it removes the record if everything else is default.
void TgrCustomPropSet::SetKeepFontObject(const TgrKeyValues& key, bool flag, TgrCustomPropElement*& element) {
    bool current = element ? element->KeepFontObject : false;
    if (current == flag) return;
    if (element) {
        element->KeepFontObject = flag;
        if (!flag && RemoveIfDefault(element)) element = nullptr;
    } else {
        element = CreateElement(key);
        element->KeepFontObject = flag;
        AddElement(element);
    }
}

// Resets the ids in ids to their defaults in a fixed order and stops as soon as a reset removes
// the record. Because element is checked before every call, the zero key is never used to create a
// record.
void TgrCustomPropSet::ResetElementProperties(TgrCustomPropElement*& element, const TgrPropIdSet& ids,
                                              bool repaint) {
    static const TgrPropId order[] = {gpColor,       gpFont,        gpIs3D,          gpAlign,      gpAlignment,
                                      gpHorzAlignment, gpVertAlignment, gpReadOnlyFlag, gpWordWrap, gpButtonType,
                                      gpDropDownStyle, gpReadOnly,  gpParentFont,    gpCombo,      gpParentCombo,
                                      gpPicture,     gpControlType, gpSpinOptions,   gpSpinIncrement,
                                      gpDateTimeDef, gpMaskName,    gpSelected,      gpTag,        gpObject};
    const TgrKeyValues zeroKey = CellKey(0, 0);
    // pending carries the repaint request only until the first reset that changes a value, so a
    // repaint is asked for at most once through it. The date-time definition passes false and the
    // mask name true, while selection, tag and object pass pending without using it up.
    bool pending = repaint;
    for (TgrPropId id : order) {
        if (!element) return;
        if (!ids.Contains(id)) continue;
        if (id == gpPicture) {
            // Each of the four picture kinds is reset on its own.
            for (int k = pkStretchPicture; k <= pkKeepAspectRatio && element; ++k) {
                if (SetPropValue(zeroKey, pending, TgrPictureKind(k), id, DefaultPropValue(id), element))
                    pending = false;
            }
            continue;
        }
        switch (id) {
            case gpDateTimeDef: SetPropValue(zeroKey, false, pkNoPicture, id, DefaultPropValue(id), element); break;
            case gpMaskName: SetPropValue(zeroKey, true, pkNoPicture, id, DefaultPropValue(id), element); break;
            case gpSelected:
            case gpTag:
            case gpObject: SetPropValue(zeroKey, pending, pkNoPicture, id, DefaultPropValue(id), element); break;
            default:
                if (SetPropValue(zeroKey, pending, pkNoPicture, id, DefaultPropValue(id), element)) pending = false;
                break;
        }
    }
}

// The ordered list is taken before any reset and is owned here, because resets may remove records
// from the set while the list is walked. Its items are numbered from 1.
void TgrCustomPropSet::ResetProperties(const TgrPropIdSet& ids, bool repaint) {
    if (ids.Empty()) return;
    std::unique_ptr<TgrSetList> list(CreateOrderedList());
    for (int i = 1; i <= list->Count(); ++i) {
        auto* e = dynamic_cast<TgrCustomPropElement*>(static_cast<TgrSetElement*>(list->GetItem(i)));
        if (e) ResetElementProperties(e, ids, repaint);
    }
}

// ---- cell set

TgrCellPropSet::~TgrCellPropSet() { Clear(); }

// A missing key value gives column or row 0.
TgrCustomPropElement* TgrCellPropSet::CreateElement(const TgrKeyValues& key) {
    Integer col = key.size() > 0 ? key[0].AsInteger() : 0;
    Integer row = key.size() > 1 ? key[1].AsInteger() : 0;
    return new TgrCellElement(Grid, col, row);
}

// The clone is built with the source's coordinates and then takes all its properties through
// Assign.
TgrCustomPropElement* TgrCellPropSet::CloneElement(const TgrCustomPropElement& source) {
    auto* c = dynamic_cast<const TgrCellElement*>(&source);
    auto* e = new TgrCellElement(Grid, c ? c->DataCol : 0, c ? c->DataRow : 0);
    e->Assign(source);
    return e;
}

// Each added record is also entered in the grid's cell index.
void TgrCellPropSet::AddElement(TgrCustomPropElement* element) {
    Add(element);
    if (auto* c = dynamic_cast<TgrCellElement*>(element)) Grid->IndexCellElement(c);
}

// The grid's index entry is removed first, while the record is still in the set. Records that are
// not cell records are ignored.
void TgrCellPropSet::RemoveElement(TgrCustomPropElement* element) {
    auto* c = dynamic_cast<TgrCellElement*>(element);
    if (!c) return;
    Grid->UnindexCellElement(c);
    RemoveKey(CellKey(c->DataCol, c->DataRow));
}

bool TgrCellPropSet::RemoveIfDefault(TgrCustomPropElement* element) {
    bool isDefault = element->IsDefault();
    if (isDefault) RemoveElement(element);
    return isDefault;
}

// Null when the cell has no record, that is, when all its properties are default.
TgrCellElement* TgrCellPropSet::FindCell(Integer dataCol, Integer dataRow) {
    return dynamic_cast<TgrCellElement*>(FindElement(CellKey(dataCol, dataRow)));
}

// The coordinates are read before the change, because SetPropValueCore may remove the record and
// null element. A mask-name change is reported to the grid instead of repainting. Other changes
// repaint when asked, limited to drawing when the grid calls the id a drawing property.
bool TgrCellPropSet::SetPropValue(const TgrKeyValues& key, bool repaint, TgrPictureKind kind, TgrPropId id,
                                  const Variant& value, TgrCustomPropElement*& element) {
    Integer col, row;
    if (auto* c = dynamic_cast<TgrCellElement*>(element)) {
        col = c->DataCol;
        row = c->DataRow;
    } else {
        col = key.size() > 0 ? key[0].AsInteger() : 0;
        row = key.size() > 1 ? key[1].AsInteger() : 0;
    }
    if (!SetPropValueCore(key, kind, id, value, element)) return false;
    if (id == gpMaskName)
        Grid->CellMaskChanged(col, Variant(row));
    else if (repaint)
        RepaintCell(col, row, Grid->IsDrawingProperty(id));
    return true;
}

// After the base change, the grid's list of cells with a kept font follows it. A cell is added
// once, searched for first so it is not listed twice, or else removed. On clearing, a font object
// kept for the parent font is dropped and the record removed if it is now default.
void TgrCellPropSet::SetKeepFontObject(const TgrKeyValues& key, bool flag, TgrCustomPropElement*& element) {
    Integer col, row;
    if (auto* c = dynamic_cast<TgrCellElement*>(element)) {
        col = c->DataCol;
        row = c->DataRow;
    } else {
        col = key.size() > 0 ? key[0].AsInteger() : 0;
        row = key.size() > 1 ? key[1].AsInteger() : 0;
    }
    TgrCustomPropSet::SetKeepFontObject(key, flag, element);
    TgrCoordList& list = Grid->KeptFontCells();
    if (element && element->KeepFontObject) {
        Integer i = 0, c = 0, r = 0;
        while (list.NextCellPair(i, c, r))
            if (c == col && r == row) return;
        list.AddCellPair(col, row);
    } else {
        list.RemoveCellPair(col, row);
        if (element) {
            element->DropParentFontCopy();
            if (RemoveIfDefault(element)) element = nullptr;
        }
    }
}

// Nothing is repainted while updates are suspended, during destruction, or outside data columns
// 0..ColCount()-1 and rows 0..RowCount()-1. A drawing-only change invalidates the cell unless the
// grid is painting, and other changes always invalidate it. When the cell is current and was
// invalidated, the cell control and focus frame are refreshed too.
void TgrCellPropSet::RepaintCell(Integer dataCol, Integer dataRow, bool drawingOnly) {
    if (Grid->IsUpdateSuspended() || Grid->IsDestroying()) return;
    if (dataCol < 0 || dataCol >= Grid->ColCount() || dataRow < 0 || dataRow >= Grid->RowCount()) return;
    Integer dc = Grid->DisplayColOfData(dataCol);
    Integer dr = Grid->DisplayRowOfData(dataRow);
    bool invalidated = true;
    if (drawingOnly)
        invalidated = Grid->InvalidateCellUnlessPainting(dc, dr);
    else
        Grid->InvalidateDisplayCell(dc, dr);
    if (invalidated && dc == Grid->CurrentDisplayCol() && dr == Grid->CurrentDisplayRow()) {
        Grid->ResetCellControl(true);
        Grid->InvalidateCellFocusFrame(dc, dr, false);
    }
}

// ------------------------------------------------------------ small helpers

Variant BitmapToVariant(const TBitmap* bitmap) { return ObjectToVariant(bitmap); }
TBitmap* VariantToBitmap(const Variant& value) { return static_cast<TBitmap*>(VariantToObject(value)); }

TgrCellRange MakeCellRange(Integer left, Integer top, Integer right, Integer bottom) {
    return TgrCellRange{left, top, right, bottom};
}

// Case is ignored, so "TACENTER" gives taCenter, and any other identifier, such as "taJustify",
// gives taLeftJustify.
Byte AlignmentIdentValue(const std::string& ident) {
    std::string s = LowerCase(ident);
    if (s == "tarightjustify") return Byte(taRightJustify);
    if (s == "tacenter") return Byte(taCenter);
    return Byte(taLeftJustify);
}

Byte ReadAlignmentIdent(TReader& reader) { return AlignmentIdentValue(reader.ReadIdent()); }

// ------------------------------------------------------------- cell facade

namespace {

// Registers TgrCell's published properties once per program, however many cells are made, and
// CopyPublishedProperties copies only these. Alignment, Align, Font, Combo, DateTimeDef and
// KeepFontObject are not registered, so copying reaches alignment through HorzAlignment and the
// objects only through explicit code.
void RegisterCellProperties() {
    static std::once_flag once;
    std::call_once(once, [] {
        TPublished<TgrCell>()
            .Enumeration("ButtonType", GrButtonTypeNames(), &TgrCell::GetButtonType, &TgrCell::SetButtonType)
            .Enumeration("CenterPicture", GrDrawOptionNames(), &TgrCell::GetCenterPicture, &TgrCell::SetCenterPicture)
            .Integer("Color", &TgrCell::GetColor, &TgrCell::SetColor)
            .Enumeration("ControlType", GrControlTypeNames(), &TgrCell::GetControlType, &TgrCell::SetControlType)
            .Enumeration("DropDownStyle", GrDropDownStyleNames(), &TgrCell::GetDropDownStyle,
                         &TgrCell::SetDropDownStyle)
            .Enumeration("HorzAlignment", GrHorzAlignmentNames(), &TgrCell::GetHorzAlignment,
                         &TgrCell::SetHorzAlignment)
            .Boolean("Is3D", &TgrCell::GetIs3D, &TgrCell::SetIs3D)
            .Enumeration("KeepAspectRatio", GrDrawOptionNames(), &TgrCell::GetKeepAspectRatio,
                         &TgrCell::SetKeepAspectRatio)
            .String("MaskName", &TgrCell::GetMaskName, &TgrCell::SetMaskName)
            .Boolean("ParentCombo", &TgrCell::GetParentCombo, &TgrCell::SetParentCombo)
            .Boolean("ParentFont", &TgrCell::GetParentFont, &TgrCell::SetParentFont)
            .Enumeration("ReadOnly", GrReadOnlyNames(), &TgrCell::GetReadOnly, &TgrCell::SetReadOnly)
            .Enumeration("ShrinkPicture", GrDrawOptionNames(), &TgrCell::GetShrinkPicture, &TgrCell::SetShrinkPicture)
            .Float("SpinIncrement", &TgrCell::GetSpinIncrement, &TgrCell::SetSpinIncrement)
            .Integer("SpinOptions", &TgrCell::GetSpinOptions, &TgrCell::SetSpinOptions)
            .Enumeration("StretchPicture", GrDrawOptionNames(), &TgrCell::GetStretchPicture,
                         &TgrCell::SetStretchPicture)
            .Enumeration("VertAlignment", GrVertAlignmentNames(), &TgrCell::GetVertAlignment,
                         &TgrCell::SetVertAlignment)
            .Enumeration("WordWrap", GrWordWrapNames(), &TgrCell::GetWordWrap, &TgrCell::SetWordWrap);
    });
}

}  // namespace

TgrCell::TgrCell(TgrPropGrid* grid, Integer dataCol, const Variant& dataRow)
    : Grid(grid), DataCol(dataCol), DataRow(dataRow) {
    RegisterCellProperties();
}

// An Empty or Null data row reads as row 0.
Integer TgrCell::Row() const { return DataRow.IsEmpty() || DataRow.IsNull() ? 0 : DataRow.AsInteger(); }
// Every getter and setter below goes through this pair, with the data column and Row().
Variant TgrCell::Get(TgrPropId id, TgrPictureKind kind) const { return Grid->GetCellProp(DataCol, Row(), id, kind); }
void TgrCell::Set(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    Grid->SetCellProp(DataCol, Row(), id, kind, value);
}

TColor TgrCell::GetColor() const { return TColor(Get(gpColor).AsInteger()); }
void TgrCell::SetColor(TColor value) { Set(gpColor, Variant(Integer(value))); }
TgrControlType TgrCell::GetControlType() const { return TgrControlType(Get(gpControlType).AsByte()); }
void TgrCell::SetControlType(TgrControlType value) { Set(gpControlType, Variant(Byte(value))); }
TgrSpinOptions TgrCell::GetSpinOptions() const { return Get(gpSpinOptions).AsByte(); }
void TgrCell::SetSpinOptions(TgrSpinOptions value) { Set(gpSpinOptions, Variant(Byte(value))); }
double TgrCell::GetSpinIncrement() const { return Get(gpSpinIncrement).AsDouble(); }
void TgrCell::SetSpinIncrement(double value) { Set(gpSpinIncrement, Variant(value)); }
TFont* TgrCell::GetFont() const { return static_cast<TFont*>(VariantToObject(Get(gpFont))); }
void TgrCell::SetFont(TFont* value) { Set(gpFont, ObjectToVariant(value)); }
bool TgrCell::GetParentFont() const { return Get(gpParentFont).AsBoolean(); }
void TgrCell::SetParentFont(bool value) { Set(gpParentFont, Variant(value)); }
TAlignment TgrCell::GetAlignment() const { return TAlignment(Get(gpAlignment).AsByte()); }
void TgrCell::SetAlignment(TAlignment value) { Set(gpAlignment, Variant(Byte(value))); }
bool TgrCell::GetAlign() const { return Get(gpAlign).AsBoolean(); }
void TgrCell::SetAlign(bool value) { Set(gpAlign, Variant(value)); }
TgrHorzAlignment TgrCell::GetHorzAlignment() const { return TgrHorzAlignment(Get(gpHorzAlignment).AsByte()); }
void TgrCell::SetHorzAlignment(TgrHorzAlignment value) { Set(gpHorzAlignment, Variant(Byte(value))); }
TgrVertAlignment TgrCell::GetVertAlignment() const { return TgrVertAlignment(Get(gpVertAlignment).AsByte()); }
void TgrCell::SetVertAlignment(TgrVertAlignment value) { Set(gpVertAlignment, Variant(Byte(value))); }
bool TgrCell::GetIs3D() const { return Get(gpIs3D).AsBoolean(); }
void TgrCell::SetIs3D(bool value) { Set(gpIs3D, Variant(value)); }
TgrWordWrap TgrCell::GetWordWrap() const { return TgrWordWrap(Get(gpWordWrap).AsByte()); }
void TgrCell::SetWordWrap(TgrWordWrap value) { Set(gpWordWrap, Variant(Byte(value))); }
TgrButtonType TgrCell::GetButtonType() const { return TgrButtonType(Get(gpButtonType).AsByte()); }
void TgrCell::SetButtonType(TgrButtonType value) { Set(gpButtonType, Variant(Byte(value))); }
TgrDropDownStyle TgrCell::GetDropDownStyle() const { return TgrDropDownStyle(Get(gpDropDownStyle).AsByte()); }
void TgrCell::SetDropDownStyle(TgrDropDownStyle value) { Set(gpDropDownStyle, Variant(Byte(value))); }
TgrReadOnly TgrCell::GetReadOnly() const { return TgrReadOnly(Get(gpReadOnly).AsByte()); }
void TgrCell::SetReadOnly(TgrReadOnly value) { Set(gpReadOnly, Variant(Byte(value))); }
std::string TgrCell::GetMaskName() const { return Get(gpMaskName).AsString(); }
void TgrCell::SetMaskName(const std::string& value) { Set(gpMaskName, Variant(value)); }
TgrCombo* TgrCell::GetCombo() const { return static_cast<TgrCombo*>(VariantToObject(Get(gpCombo))); }
void TgrCell::SetCombo(TgrCombo* value) { Set(gpCombo, ObjectToVariant(value)); }
TgrCombo* TgrCell::CreateCombo() { return Grid->CreateCellCombo(DataCol, Row()); }
bool TgrCell::GetParentCombo() const { return Get(gpParentCombo).AsBoolean(); }
void TgrCell::SetParentCombo(bool value) { Set(gpParentCombo, Variant(value)); }
// The four picture options share gpPicture and differ only in the kind passed.
TgrDrawOption TgrCell::GetStretchPicture() const { return TgrDrawOption(Get(gpPicture, pkStretchPicture).AsByte()); }
void TgrCell::SetStretchPicture(TgrDrawOption v) { Set(gpPicture, Variant(Byte(v)), pkStretchPicture); }
TgrDrawOption TgrCell::GetShrinkPicture() const { return TgrDrawOption(Get(gpPicture, pkShrinkPicture).AsByte()); }
void TgrCell::SetShrinkPicture(TgrDrawOption v) { Set(gpPicture, Variant(Byte(v)), pkShrinkPicture); }
TgrDrawOption TgrCell::GetCenterPicture() const { return TgrDrawOption(Get(gpPicture, pkCenterPicture).AsByte()); }
void TgrCell::SetCenterPicture(TgrDrawOption v) { Set(gpPicture, Variant(Byte(v)), pkCenterPicture); }
TgrDrawOption TgrCell::GetKeepAspectRatio() const {
    return TgrDrawOption(Get(gpPicture, pkKeepAspectRatio).AsByte());
}
void TgrCell::SetKeepAspectRatio(TgrDrawOption v) { Set(gpPicture, Variant(Byte(v)), pkKeepAspectRatio); }
TgrDateTimeDefComponent* TgrCell::GetDateTimeDef() const {
    return static_cast<TgrDateTimeDefComponent*>(VariantToObject(Get(gpDateTimeDef)));
}
void TgrCell::SetDateTimeDef(TgrDateTimeDefComponent* value) { Set(gpDateTimeDef, ObjectToVariant(value)); }

// Read straight from the record: no set, an empty set or no record gives false.
bool TgrCell::GetKeepFontObject() const {
    TgrCellPropSet* set = Grid->CellPropSet();
    if (!set || set->Count() == 0) return false;
    TgrCellElement* e = set->FindCell(DataCol, Row());
    return e && e->KeepFontObject;
}

// The record may be missing. The set then creates or removes it and keeps the grid's kept-font
// list in step.
void TgrCell::SetKeepFontObject(bool value) {
    TgrCellPropSet* set = Grid->CellPropSet();
    if (!set) return;
    TgrCustomPropElement* e = set->FindCell(DataCol, Row());
    set->SetKeepFontObject(CellKey(DataCol, Row()), value, e);
}

// A combo counts as stored only when the cell has one and its button type is btCombo.
bool TgrCell::IsComboStored() const { return GetCombo() != nullptr && GetButtonType() == btCombo; }

// A source that is not a cell goes to TPersistent::Assign, and assigning a cell to itself does
// nothing.
void TgrCell::Assign(const TPersistent* source) {
    auto* s = dynamic_cast<const TgrCell*>(source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    if (s != this) CopyCell(*const_cast<TgrCell*>(s));
}

// Published properties are copied first, without Font and ParentFont, followed by the date-time
// definition and combo, which are not published. ParentFont comes before Font because turning
// ParentFont off copies the grid font, which SetFont then replaces with the source's.
void TgrCell::CopyCell(TgrCell& src) {
    CopyPublishedProperties(*this, src, "Font;ParentFont");
    SetDateTimeDef(src.GetDateTimeDef());
    SetCombo(src.GetCombo());
    SetParentFont(src.GetParentFont());
    if (!GetParentFont()) SetFont(src.GetFont());
}

// Gives the records in the set's order. set must not be null, and a null list gives an empty
// result.
std::vector<TgrCellElement*> CellRecords(TgrCellPropSet* set) {
    std::vector<TgrCellElement*> records;
    std::unique_ptr<TgrSetList> list(set->CreateOrderedList());
    for (int i = 1; list && i <= list->Count(); ++i)
        if (auto* e = dynamic_cast<TgrCellElement*>(static_cast<TgrSetElement*>(list->GetItem(i))))
            records.push_back(e);
    return records;
}
