/*
 * Holds the per-column and per-row properties of the grid. TgrColRowBase keeps the drawing and
 * editing attributes that columns and rows share: color, alignment, font, mask, button type,
 * combo, pictures and date-time def. TgrCol adds width, visibility, display position and heading,
 * and TgrRow adds height and visibility. Each setter compares the new value with the stored one,
 * stores it, and then tells the grid through grid_ what to invalidate or reset, using
 * HoldsCurrentCell to decide whether the in-cell control must follow. Fonts live in TgrOwnFont,
 * which keeps a copy and reports edits to it unless its lock counter is raised. TgrDesignRow
 * reaches a row's properties through the grid by row number.
 */
#include "grid/GridColRow.h"

#include "grid/GRGLib.h"
#include "grid/GRGLibValues.h"
#include "grid/GridCollections.h"
#include "grid/GridButtons.h"
#include "grid/TSGrid.h"

namespace {
// Passed to RaiseGridError when IsValidCheckValues rejects a value given to SetCheckBoxValues.
constexpr const char* kCheckBoxValuesMessage =
    "Invalid CheckBoxValues. CheckBoxValues have the format 'Checked|Unchecked|Grayed'. The Grayed value is optional";

// Kinds outside this range, such as pkNoPicture, are refused by GetPicture and SetPicture, so they
// never index pictures_, whose slot is kind - 1.
bool IsPictureKind(TgrPictureKind kind) { return kind >= pkStretchPicture && kind <= pkKeepAspectRatio; }

// The 1-based position of the accelerator '&' ("&&" is a literal '&').
Integer AcceleratorPosition(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled "&&" is skipped as a pair, so for "A&&B" no accelerator is found and 0 is
        // returned.
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Returns i + 1, the 1-based position of the lone '&': "&File" gives 1 and "Fi&le" gives
        // 3. A trailing '&', as in "File&", gives 0 because no character follows it.
        return i + 1 < text.size() ? Integer(i + 1) : 0;
    }
    return 0;
}
}  // namespace

// ------------------------------------------------------------------ own font

void TgrOwnFont::SetObject(const TFont* font) {
    // The same pointer, including two nulls, is a no-op, which also keeps the owned copy from
    // being assigned to itself.
    if (font == font_) return;
    // Null deletes the owned copy, so Get() returns null, and callers read that as having no own
    // font.
    if (!font) {
        delete font_;
        font_ = nullptr;
        return;
    }
    // The first non-null font creates the copy and hooks its OnChange. Later calls reuse the copy
    // and Assign into it, so the hook is installed once.
    if (!font_) {
        font_ = new TFont();
        font_->Assign(*font);
        // Changes reach OnUserChange only while counter_ is 0. The first Assign above runs before
        // this hook exists, so the initial copy is never reported.
        font_->OnChange = [this](TGraphicsObject*) {
            if (counter_ == 0 && OnUserChange) OnUserChange();
        };
    } else {
        font_->Assign(*font);
    }
}

// Works like SetObject but with counter_ raised for the call, so OnChange from this Assign does
// not count as a user change. On an exception the counter is lowered again before rethrowing.
void TgrOwnFont::SetObjectLocked(const TFont* font) {
    ++counter_;
    try {
        SetObject(font);
    } catch (...) {
        --counter_;
        throw;
    }
    // The guard keeps counter_ from going below zero.
    if (counter_ > 0) --counter_;
}

// --------------------------------------------------------------- col and row

TgrColRowBase::TgrColRowBase(TgrPropGrid* grid) : grid_(grid) {
    // An edit made through the own font object goes to OwnFontChanged, which detaches the font
    // from its parent.
    font_.OnUserChange = [this] { OwnFontChanged(); };
}

// Called by the destructors. While grid_ is set, the grid rolls up the combo if it is active and
// frees it, and forgets and unlinks the date-time def. Without a grid the pointers are only
// cleared.
void TgrColRowBase::ReleaseComboAndDateTimeDef() {
    if (combo_ && grid_) {
        grid_->RollUpComboIfActive(combo_, true);
        grid_->FreeComboObject(combo_);
    }
    combo_ = nullptr;
    if (dateTimeDef_ && grid_) {
        grid_->ForgetDateTimeDefIfActive(dateTimeDef_);
        grid_->UnlinkDateTimeDef(dateTimeDef_);
    }
    dateTimeDef_ = nullptr;
}

void TgrColRowBase::DrawingChanged(bool refreshControl) {
    // InvalidateUnlessPainting runs first in every case. The cell control is reset only when it
    // reports true, refreshControl is set and this item holds the current cell.
    if (InvalidateUnlessPainting() && refreshControl && HoldsCurrentCell()) grid_->ResetCellControl(true);
}

void TgrColRowBase::EditingChanged() {
    // Unlike DrawingChanged, an editing change resets the current cell's control whatever the
    // invalidation returns.
    InvalidateItem();
    if (HoldsCurrentCell()) grid_->ResetCellControl(true);
}

// ---- fonts

TFont* TgrColRowBase::StreamedFont(TgrOwnFont& own, bool parent, bool heading) {
    // While the grid writes, a font that follows its parent yields null, so nothing is written for
    // it.
    if (parent && grid_->IsWriting()) return nullptr;
    // While reading, or under keepFontObject_, a missing own font is created as a locked copy of
    // the parent font, so the caller gets an object to fill.
    if (!own.Get() && (grid_->IsReading() || keepFontObject_)) {
        own.SetObjectLocked(ParentFontObject(heading));
        return own.Get();
    }
    // Outside reading and without keepFontObject_, a font that follows its parent drops any own
    // copy and reads as null.
    if (own.Get() && parent && !keepFontObject_ && !grid_->IsReading()) {
        own.SetObjectLocked(nullptr);
        return nullptr;
    }
    return own.Get();
}

bool TgrColRowBase::ReplaceOwnFont(TgrOwnFont& own, bool& parent, const TFont* value) {
    // Returns false on the same pointer. Otherwise parent ends true only if the own font is now
    // null: a font detaches the item, and null makes it follow its parent again.
    if (value == own.Get()) return false;
    own.SetObject(value);
    parent = own.Get() == nullptr;
    return true;
}

// Returns true only when the visible font may change, so callers repaint only then.
bool TgrColRowBase::ChangeParentFont(TgrOwnFont& own, bool& parent, bool value, bool heading) {
    if (value == parent) return false;
    parent = value;
    if (!value) {
        // The copy of the grid's font changes nothing on screen.
        own.SetObjectLocked(ParentFontObject(heading));
        return false;
    }
    // On rejoining the parent, an own object survives only under keepFontObject_, refreshed from
    // the parent font. Otherwise it is deleted and the parent font is used directly.
    if (keepFontObject_) {
        if (own.Get()) own.SetObjectLocked(ParentFontObject(heading));
    } else {
        own.SetObjectLocked(nullptr);
    }
    return true;
}

void TgrColRowBase::CopyOwnFont(TgrOwnFont& own, bool& parent, const TgrOwnFont& source, bool sourceParent,
                                bool heading) {
    // The flag is copied first. A following font refreshes any own object from this item's parent,
    // and a detached font copies the source's own font under lock.
    parent = sourceParent;
    if (parent) {
        if (own.Get()) own.SetObjectLocked(ParentFontObject(heading));
    } else {
        own.SetObjectLocked(source.Get());
    }
}

TFont* TgrColRowBase::GetFont() { return StreamedFont(font_, parentFont_, false); }

void TgrColRowBase::SetFont(const TFont* value) {
    if (ReplaceOwnFont(font_, parentFont_, value)) DrawingChanged(true);
}

// Reached through OnUserChange. Editing the object that GetFont returned, for example its size,
// detaches the font from the parent, repaints the item and refreshes the grid's cell element
// fonts.
void TgrColRowBase::OwnFontChanged() {
    parentFont_ = false;
    DrawingChanged(true);
    grid_->RefreshCellElementFonts();
}

void TgrColRowBase::FollowGridFont() {
    // When the parent font changes, an own copy that still follows it is refreshed under lock, so
    // the update is not taken for a user edit.
    if (parentFont_ && font_.Get()) font_.SetObjectLocked(ParentFontObject(false));
}

void TgrColRowBase::SetParentFont(bool value) {
    if (ChangeParentFont(font_, parentFont_, value, false)) DrawingChanged(true);
}

// ---- drawing attributes

void TgrColRowBase::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    DrawingChanged(true);
}

void TgrColRowBase::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    // horzAlignment_ is derived from alignment_ and align_. SetHorzAlignment derives the other two
    // back, which keeps the three fields in step.
    horzAlignment_ = AlignmentToHorzAlignment(alignment_, align_);
    DrawingChanged(true);
}

void TgrColRowBase::SetAlign(bool value) {
    if (value == align_) return;
    align_ = value;
    horzAlignment_ = AlignmentToHorzAlignment(alignment_, align_);
    DrawingChanged(true);
}

void TgrColRowBase::SetHorzAlignment(TgrHorzAlignment value) {
    if (value == horzAlignment_) return;
    horzAlignment_ = value;
    alignment_ = HorzAlignmentToAlignment(value);
    // align_ is true for every value but htaDefault.
    align_ = value != htaDefault;
    DrawingChanged(true);
}

void TgrColRowBase::SetVertAlignment(TgrVertAlignment value) {
    if (value == vertAlignment_) return;
    vertAlignment_ = value;
    DrawingChanged(true);
}

void TgrColRowBase::SetWordWrap(TgrWordWrap value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    DrawingChanged(true);
}

TgrDrawOption TgrColRowBase::GetPicture(TgrPictureKind kind) const {
    // Kinds outside the picture range read as dopDefault.
    return IsPictureKind(kind) ? pictures_[kind - 1] : dopDefault;
}

void TgrColRowBase::SetPicture(TgrPictureKind kind, TgrDrawOption value) {
    if (!IsPictureKind(kind) || pictures_[kind - 1] == value) return;
    pictures_[kind - 1] = value;
    DrawingChanged(false);  // pictures need no in-cell control refresh
}

// ---- editing attributes

void TgrColRowBase::SetIs3D(bool value) {
    if (value == is3D_) return;
    is3D_ = value;
    EditingChanged();
}

void TgrColRowBase::SetButtonType(TgrButtonType value) {
    // Ignored on a combo grid. btCombo makes the grid ensure its combo. For the current cell, the
    // date-time button types also make the grid forget its active date-time def after the control
    // reset.
    if (value == buttonType_ || grid_->IsComboGrid()) return;
    buttonType_ = value;
    if (value == btCombo) grid_->EnsureCombo();
    InvalidateItem();
    if (HoldsCurrentCell()) {
        grid_->ResetCellControl(true);
        if (value == btDateTimeDropDown || value == btDateTimePopup) grid_->ForgetActiveDateTimeDef();
    }
}

TgrDropDownStyle TgrColRowBase::GetDropDownStyle() const {
    // With an own combo, the combo's style is the one that counts. dropDownStyle_ is used only
    // without a combo, and CreateCombo copies it into a new one.
    return combo_ ? grid_->ComboDropDownStyle(combo_) : dropDownStyle_;
}

void TgrColRowBase::SetDropDownStyle(TgrDropDownStyle value) {
    // Compared with the effective style, so giving the style the combo already has changes
    // nothing, even if dropDownStyle_ differs.
    if (value == GetDropDownStyle()) return;
    dropDownStyle_ = value;
    if (combo_) grid_->SetComboDropDownStyle(combo_, value);
    if (HoldsCurrentCell()) grid_->ResetCellControl(true);
}

void TgrColRowBase::SetMaskName(const std::string& value) {
    if (value == maskName_) return;
    maskName_ = value;
    // The editor mask is applied again only when this item is the current data column or row.
    if (IsCurrentDataItem()) grid_->ApplyEditorMask();
}

void TgrColRowBase::SetDateTimeDef(TgrDateTimeDefComponent* value) {
    if (value == dateTimeDef_) return;
    // The grid first drops its active or cached use of the old def, then unlinks it, and only then
    // links the new one. Null only clears the def.
    if (HoldsCurrentCell())
        grid_->ForgetActiveDateTimeDef();
    else if (dateTimeDef_)
        grid_->DropCachedDateTimeDef(dateTimeDef_);
    if (dateTimeDef_) grid_->UnlinkDateTimeDef(dateTimeDef_);
    dateTimeDef_ = value;
    if (value) grid_->UseDateTimeDef(value);
}

// ---- combo

void TgrColRowBase::SetCombo(const TgrCombo* source) {
    // Ignored on a combo grid or for the same pointer. Null frees the own combo.
    if (grid_->IsComboGrid() || source == combo_) return;
    if (!source) {
        FreeCombo();
        return;
    }
    CreateCombo();
    // CreateCombo may leave combo_ null, and then the source's settings are not copied.
    if (!combo_) return;
    grid_->AssignComboSettings(combo_, source);
    // For the current cell an active combo is rolled up. Otherwise the grid forgets the combo as
    // its active one.
    if (HoldsCurrentCell())
        grid_->RollUpComboIfActive(combo_, false);
    else
        grid_->ForgetActiveCombo(combo_);
    ComboAssigned();
}

void TgrColRowBase::SetParentCombo(bool value) {
    if (value == parentCombo_) return;
    parentCombo_ = value;
    // Following the parent frees the own combo. Setting false creates no combo.
    if (value) FreeCombo();
}

// ---- defaults, reset and copy

bool TgrColRowBase::IsCommonDefault() const {
    // True only when every shared field holds its initial value, the own font is absent and its
    // lock counter is 0. The IsDefault of a column and of a row build on this.
    return color_ == grColorNotSet && !font_.Get() && parentFont_ && alignment_ == taLeftJustify && !align_ &&
           horzAlignment_ == htaDefault && vertAlignment_ == vtaDefault && wordWrap_ == wwDefault && visible_ &&
           !readOnly_ && !is3D_ && maskName_.empty() && !keepFontObject_ && font_.Counter() == 0 &&
           buttonType_ == btDefault && dropDownStyle_ == ddDropDown && !combo_ && parentCombo_ &&
           pictures_[0] == dopDefault && pictures_[1] == dopDefault && pictures_[2] == dopDefault &&
           pictures_[3] == dopDefault && controlType_ == ctDefault && spinOptions_ == grAllSpinOptions &&
           spinIncrement_ == 1.0 && !dateTimeDef_;
}

// The plain copies come first: the combo setters below read them.
void TgrColRowBase::CopyCommonProperties(const TgrColRowBase& s) {
    color_ = s.color_;
    alignment_ = s.alignment_;
    align_ = s.align_;
    horzAlignment_ = s.horzAlignment_;
    vertAlignment_ = s.vertAlignment_;
    wordWrap_ = s.wordWrap_;
    visible_ = s.visible_;
    readOnly_ = s.readOnly_;
    is3D_ = s.is3D_;
    maskName_ = s.maskName_;
    dropDownStyle_ = s.dropDownStyle_;
    parentCombo_ = s.parentCombo_;
    for (int i = 0; i < 4; ++i) pictures_[i] = s.pictures_[i];
    controlType_ = s.controlType_;
    spinOptions_ = s.spinOptions_;
    spinIncrement_ = s.spinIncrement_;
    // These go through setters so the grid is told of the change. On a combo grid SetButtonType
    // and SetCombo return early and keep this item's own values.
    SetButtonType(s.buttonType_);
    SetDateTimeDef(s.dateTimeDef_);
    SetCombo(s.combo_);
    // The font comes last, after the combo and date-time setters.
    CopyOwnFont(font_, parentFont_, s.font_, s.parentFont_, false);
}

bool TgrColRowBase::ResetCommonProperty(TgrPropId id) {
    // Returns false for ids that are not shared, so the col and row versions can handle those
    // themselves.
    switch (id) {
        // Null drops the own font, and ReplaceOwnFont then marks the font as following its parent
        // again.
        case gpFont: SetFont(nullptr); return true;
        case gpIs3D: SetIs3D(false); return true;
        case gpAlign: SetAlign(false); return true;
        case gpAlignment: SetAlignment(taLeftJustify); return true;
        case gpHorzAlignment: SetHorzAlignment(htaDefault); return true;
        case gpVertAlignment: SetVertAlignment(vtaDefault); return true;
        case gpWordWrap: SetWordWrap(wwDefault); return true;
        case gpMaskName: SetMaskName(""); return true;
        case gpButtonType: SetButtonType(btDefault); return true;
        case gpCombo: SetCombo(nullptr); return true;
        case gpParentCombo: SetParentCombo(true); return true;
        case gpPicture:
            for (int k = pkStretchPicture; k <= pkKeepAspectRatio; ++k) SetPicture(TgrPictureKind(k), dopDefault);
            return true;
        // The spin values are stored directly, with no repaint or control reset.
        case gpSpinOptions: spinOptions_ = grAllSpinOptions; return true;
        case gpSpinIncrement: spinIncrement_ = 1.0; return true;
        case gpDateTimeDef: SetDateTimeDef(nullptr); return true;
        default: return false;
    }
}

// ----------------------------------------------------------------------- col

TgrCol::TgrCol(TgrPropGrid* grid) : TgrColRowBase(grid) {
    // An edit made through the heading font object detaches it from its parent and repaints only
    // the heading cell.
    headingFont_.OnUserChange = [this] { OwnHeadingFontChanged(); };
    // Both the current and the requested width start at the grid's default width.
    if (grid_) width_ = requestedWidth_ = grid_->DefaultColWidth();
}

// The button and combo are released through grid_, so the destructor must run these while the
// pointer is still set.
TgrCol::~TgrCol() {
    heading_.clear();
    DropNormalButton();
    ReleaseComboAndDateTimeDef();
}

// Fills the slot without telling the grid, unlike the setters.
void TgrCol::InitSlot(Integer displayCol, Integer width, Integer colId) {
    displayCol_ = displayCol;
    width_ = requestedWidth_ = width;
    colId_ = colId;
}

// Only displayCol_ is stored, so the data column comes from the grid's mapping and changes as
// columns move.
Integer TgrCol::GetDataCol() const { return grid_->DataColOfDisplay(displayCol_); }

bool TgrCol::HoldsCurrentCell() const { return displayCol_ == grid_->CurrentDisplayCol(); }

bool TgrCol::InvalidateUnlessPainting() { return grid_->InvalidateColUnlessPainting(displayCol_); }

void TgrCol::InvalidateItem() { grid_->InvalidateCol(displayCol_); }

bool TgrCol::IsCurrentDataItem() const { return GetDataCol() == grid_->CurrentDataCol(); }

// A column's heading is display row 0.
void TgrCol::HeadingChanged() { grid_->InvalidateDisplayCell(displayCol_, 0); }

// ---- editing attributes

void TgrCol::SetAllowGrayed(bool value) {
    if (value == allowGrayed_) return;
    allowGrayed_ = value;
    EditingChanged();
}

void TgrCol::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    grid_->InvalidateCol(displayCol_);
    Integer current = grid_->CurrentDisplayCol();
    // The grid is asked for an enterable column when this column holds the current cell or no
    // column is current (current <= 0), using its SkipsReadOnly setting.
    if (HoldsCurrentCell() || current <= 0)
        grid_->MoveToEnterableCol(current, true, false, grid_->SkipsReadOnly());
}

void TgrCol::SetControlType(TgrControlType value) {
    if (value == controlType_) return;
    // The focus cell is repainted both before and after the type changes. The data column is then
    // passed to DropUnsuitedColValues.
    bool current = HoldsCurrentCell();
    if (current) grid_->RepaintFocusCell(false);
    controlType_ = value;
    grid_->InvalidateCol(displayCol_);
    if (current) {
        grid_->ResetCellControl(true);
        grid_->RepaintFocusCell(false);
    }
    grid_->DropUnsuitedColValues(GetDataCol());
}

void TgrCol::SetMaxLength(Integer value) {
    // Negative lengths are stored as 0, so -5 stores 0, the default.
    if (value < 0) value = 0;
    if (value == maxLength_) return;
    maxLength_ = value;
    if (HoldsCurrentCell()) grid_->SetControlMaxLength(DisplayCol(), value);
}

void TgrCol::SetCheckBoxValues(const std::string& value) {
    if (value == checkBoxValues_) return;
    // Checked before the value is stored.
    if (!IsValidCheckValues(value)) grid_->RaiseGridError(kCheckBoxValuesMessage);
    checkBoxValues_ = value;
    // Only the current data column refreshes the check box values and repaints.
    if (IsCurrentDataItem()) {
        grid_->RefreshCheckBoxValues();
        grid_->InvalidateCol(displayCol_);
    }
}

// ---- combo

void TgrCol::CreateCombo() {
    // A column has at most one combo. A new combo takes the column's stored drop-down style and
    // its width, and parentCombo_ turns false.
    if (combo_) return;
    combo_ = grid_->CreateCombo();
    if (!combo_) return;
    parentCombo_ = false;
    grid_->SetComboDropDownStyle(combo_, dropDownStyle_);
    grid_->SetComboDropDownWidth(combo_, width_);
    if (HoldsCurrentCell()) grid_->RollUpCombo(false);
}

// The designer shows a drop-down list combo's new settings at once.
void TgrCol::ComboAssigned() {
    if (grid_->IsDesigning() && HoldsCurrentCell() && grid_->ComboDropDownStyle(combo_) == ddDropDownList) {
        grid_->SelectAllCurrentCell();
        grid_->ResetCellControl(true);
    }
}

// combo_ is cleared before FreeComboObject, so it is already null while the grid frees the object.
void TgrCol::FreeCombo() {
    if (!combo_) return;
    TgrCombo* c = combo_;
    if (HoldsCurrentCell()) grid_->ResetCellControl(true);
    grid_->RollUpComboIfActive(c, true);
    combo_ = nullptr;
    grid_->FreeComboObject(c);
}

// ---- size, visibility, position, selection

void TgrCol::SetWidth(Integer value) {
    // requestedWidth_ keeps the asked-for width. Resetting gpWidth goes back to it through
    // SetWidthInternal, which does not change it.
    requestedWidth_ = value;
    SetWidthInternal(value);
}

void TgrCol::SetWidthInternal(Integer value) {
    if (value == width_) return;
    Integer old = width_;
    width_ = value;
    WidthChanged(old);
    grid_->ResetCellControl(true);
}

void TgrCol::WidthChanged(Integer oldWidth) {
    if (oldWidth == width_) return;
    // A hidden column keeps width_, but its width entry in the grid is 0.
    if (visible_)
        grid_->SetColWidthEntry(displayCol_, width_);
    else if (grid_->DisplayColWidth(displayCol_) != 0)
        grid_->SetColWidthEntry(displayCol_, 0);
    grid_->ColResized(GetDataCol());
    if (combo_) grid_->SetComboDropDownWidth(combo_, width_);
    // Display column 0 is the row bar, so its width goes to the grid unless the grid is sizing the
    // row bar itself.
    if (displayCol_ == 0 && !grid_->IsSizingRowBar()) grid_->SetRowBarWidth(width_);
}

void TgrCol::SetVisible(bool value) {
    if (value == visible_) return;
    // If this column holds the current cell and CanLeaveCell refuses, nothing changes.
    if (HoldsCurrentCell() && !grid_->CanLeaveCell(0, grid_->CurrentDataRow(), false)) return;
    visible_ = value;
    // Display column 0 is never added to or removed from VisibleCols.
    if (displayCol_ > 0) {
        if (value)
            grid_->VisibleCols()->AddValue(displayCol_);
        else
            grid_->VisibleCols()->RemoveValue(displayCol_);
    }
    if (value) {
        // When shown, the width entry is restored and the top-left is rechecked. If no column is
        // current, the grid moves to an enterable one.
        grid_->SetColWidthEntry(displayCol_, width_);
        grid_->RecheckTopLeft(true);
        if (grid_->CurrentDisplayCol() <= 0) grid_->MoveToEnterableCol(0, false, false, grid_->SkipsReadOnly());
    } else {
        // When hidden, the width entry drops to 0 and the selection and current cell leave the
        // column. The top-left recheck runs under LockUpdate, and UnlockUpdate runs even if it
        // throws.
        grid_->SetColWidthEntry(displayCol_, 0);
        if (displayCol_ > 0) {
            if (grid_->IsDisplayColSelected(displayCol_)) grid_->DeselectDisplayCols(displayCol_, displayCol_);
            if (HoldsCurrentCell()) grid_->MoveToEnterableCol(displayCol_, false, false, grid_->SkipsReadOnly());
            if (displayCol_ >= grid_->LeftCol()) {
                grid_->LockUpdate();
                try {
                    grid_->RecheckTopLeft(true);
                } catch (...) {
                    grid_->UnlockUpdate();
                    throw;
                }
                grid_->UnlockUpdate();
            }
            grid_->AdjustCellRangeForHiddenCol(displayCol_);
        }
    }
    // These run after either branch.
    grid_->UpdateScrollBars();
    grid_->ResetCellControl(true);
    grid_->FireSelectChanged(false);
    grid_->CheckGridStatusChanged();
}

void TgrCol::SetDisplayCol(Integer value) {
    // Targets outside 1..Cols() are ignored, so nothing moves to or from the row bar. The grid
    // moves its index, visible set, widths, selection and current column from old to value, then
    // reports DoColMoved with byUser false.
    if (value == displayCol_ || value <= 0 || value > grid_->Cols()) return;
    Integer old = displayCol_;
    grid_->MoveColIndex(old, value);
    displayCol_ = value;
    grid_->MoveVisibleCol(old, value);
    grid_->MoveColWidth(old, value);
    grid_->MoveColSelection(old, value);
    grid_->MoveCurrentColIndex(old, value);
    grid_->DoColMoved(value, 1, false);
    Integer fixed = grid_->FixedCols();
    Integer first = grid_->LeftCol();
    Integer last = grid_->LastVisibleCol();
    // The grid is invalidated only if the old or new position is fixed or lies in
    // LeftCol..LastVisibleCol. With FixedCols 1, LeftCol 5 and LastVisibleCol 9, moving 12 to 15
    // skips InvalidateGrid and moving 12 to 7 does not.
    auto shown = [&](Integer c) { return c < fixed || (c >= first && c <= last); };
    if (shown(old) || shown(value)) grid_->InvalidateGrid();
    grid_->UpdateScrollBars();
    grid_->RecheckTopLeft(false);
    grid_->ResetCellControl(true);
}

bool TgrCol::GetSelected() const { return grid_->IsDisplayColSelected(displayCol_); }

void TgrCol::SetSelected(bool value) {
    if (value != GetSelected()) grid_->SelectDisplayCols(displayCol_, displayCol_, value);
}

// ---- heading

std::string TgrCol::GetHeading() const { return heading_.empty() ? fieldName_ : heading_; }

void TgrCol::SetHeading(const std::string& value) {
    if (value == heading_) return;
    heading_ = value;
    // accelPos_ is recomputed on each heading change, so "&Name" gives 1.
    accelPos_ = AcceleratorPosition(value);
    HeadingChanged();
}

void TgrCol::SetHeadingButton(TgrColHeadingButton value) {
    if (value == headingButton_) return;
    headingButton_ = value;
    HeadingChanged();
}

void TgrCol::SetHeadingAlignment(TAlignment value) {
    if (value == headingAlignment_) return;
    headingAlignment_ = value;
    headingHorzAlignment_ = AlignmentToHorzAlignment(headingAlignment_, headingAlign_);
    HeadingChanged();
}

void TgrCol::SetHeadingAlign(bool value) {
    if (value == headingAlign_) return;
    headingAlign_ = value;
    headingHorzAlignment_ = AlignmentToHorzAlignment(headingAlignment_, headingAlign_);
    HeadingChanged();
}

void TgrCol::SetHeadingHorzAlignment(TgrHorzAlignment value) {
    if (value == headingHorzAlignment_) return;
    headingHorzAlignment_ = value;
    headingAlignment_ = HorzAlignmentToAlignment(value);
    // Keeps the heading alignment fields in step, as SetHorzAlignment does for the cell.
    headingAlign_ = value != htaDefault;
    HeadingChanged();
}

void TgrCol::SetHeadingVertAlignment(TgrVertAlignment value) {
    if (value == headingVertAlignment_) return;
    headingVertAlignment_ = value;
    HeadingChanged();
}

void TgrCol::SetHeadingWordWrap(TgrWordWrap value) {
    if (value == headingWordWrap_) return;
    headingWordWrap_ = value;
    HeadingChanged();
}

void TgrCol::SetHeadingColor(TColor value) {
    if (value == headingColor_) return;
    headingColor_ = value;
    HeadingChanged();
}

void TgrCol::SetSortPicture(TgrSortPicture value) {
    if (value == sortPicture_) return;
    sortPicture_ = value;
    HeadingChanged();
}

TFont* TgrCol::GetHeadingFont() { return StreamedFont(headingFont_, headingParentFont_, true); }

void TgrCol::SetHeadingFont(const TFont* value) {
    if (ReplaceOwnFont(headingFont_, headingParentFont_, value)) grid_->InvalidateCellUnlessPainting(displayCol_, 0);
}

void TgrCol::OwnHeadingFontChanged() {
    headingParentFont_ = false;
    grid_->InvalidateCellUnlessPainting(displayCol_, 0);
}

void TgrCol::SetHeadingParentFont(bool value) {
    if (ChangeParentFont(headingFont_, headingParentFont_, value, true))
        grid_->InvalidateCellUnlessPainting(displayCol_, 0);
}

void TgrCol::FollowGridHeadingFont() {
    if (headingParentFont_ && headingFont_.Get()) headingFont_.SetObjectLocked(ParentFontObject(true));
}

// Tells the grid whether this data column keeps font objects. Turning it off deletes own copies of
// fonts that still follow their parent, as StreamedFont would.
void TgrCol::SetKeepFontObject(bool value) {
    if (value == keepFontObject_) return;
    keepFontObject_ = value;
    grid_->SetKeptFontCol(GetDataCol(), value);
    if (!value) {
        if (parentFont_) font_.SetObjectLocked(nullptr);
        if (headingParentFont_) headingFont_.SetObjectLocked(nullptr);
    }
}

// ---- defaults, reset and copy

bool TgrCol::IsDefault() const {
    // A column is default only at its own data position (displayCol_ equals the data column) and
    // at the grid's default width.
    return IsCommonDefault() && displayCol_ == GetDataCol() && headingColor_ == grColorNotSet &&
           !headingFont_.Get() && headingParentFont_ && heading_.empty() && !allowGrayed_ &&
           headingAlignment_ == taLeftJustify && !headingAlign_ && headingHorzAlignment_ == htaDefault &&
           headingVertAlignment_ == vtaDefault && headingWordWrap_ == wwDefault && headingButton_ == cbGrid &&
           sortPicture_ == spNone && maxLength_ == 0 && fieldName_.empty() && width_ == grid_->DefaultColWidth() &&
           checkBoxValues_.empty();
}

void TgrCol::CopyProperties(const TgrCol& s) {
    heading_ = s.heading_;
    // The width is copied without notifying the grid, so Assign calls WidthChanged itself
    // afterwards.
    width_ = requestedWidth_ = s.width_;
    allowGrayed_ = s.allowGrayed_;
    headingButton_ = s.headingButton_;
    headingAlignment_ = s.headingAlignment_;
    headingAlign_ = s.headingAlign_;
    headingHorzAlignment_ = s.headingHorzAlignment_;
    headingVertAlignment_ = s.headingVertAlignment_;
    headingWordWrap_ = s.headingWordWrap_;
    headingColor_ = s.headingColor_;
    sortPicture_ = s.sortPicture_;
    maxLength_ = s.maxLength_;
    fieldName_ = s.fieldName_;
    accelPos_ = s.accelPos_;
    checkBoxValues_ = s.checkBoxValues_;
    CopyCommonProperties(s);
    CopyButton(s.normalButton_.get());
    CopyOwnFont(headingFont_, headingParentFont_, s.headingFont_, s.headingParentFont_, true);
}

// ---- normal button

void TgrCol::DropNormalButton() {
    if (!normalButton_) return;
    // The grid may hold it as its current button.
    if (auto* grid = dynamic_cast<TgrBaseGrid*>(grid_)) grid->ForgetCellButton(normalButton_.get());
    normalButton_.reset();
}

void TgrCol::SetButton(const TBitmap* glyph, Integer height, Integer width, TColor color) {
    DropNormalButton();
    // A null glyph only removes the button, and the item is repainted either way.
    if (glyph) normalButton_ = std::make_unique<TgrNormalButton>(dynamic_cast<TgrBaseGrid*>(grid_), height,
                                                                 width, color, glyph);
    DrawingChanged(true);
}

void TgrCol::FreeButton() {
    DropNormalButton();
    if (!grid_->IsDestroying()) InvalidateUnlessPainting();
}

void TgrCol::CopyButton(const TgrNormalButton* button) {
    if (button == normalButton_.get()) return;
    if (!button) {
        FreeButton();
        return;
    }
    // The copy is built before the current button is dropped. A null source frees the own button
    // instead.
    auto copy = std::make_unique<TgrNormalButton>(dynamic_cast<TgrBaseGrid*>(grid_), button->GetHeight(),
                                                  button->GetWidth(), button->GetColor(), button->GetBitmap());
    DropNormalButton();
    normalButton_ = std::move(copy);
    DrawingChanged(true);
}

void TgrCol::CopyFrom(const TgrCol& source) {
    // Unlike Assign, this also takes grid_ and displayCol_ and tells the grid nothing.
    grid_ = source.grid_;
    displayCol_ = source.displayCol_;
    CopyProperties(source);
}

void TgrCol::Assign(const TPersistent* source) {
    auto* s = dynamic_cast<const TgrCol*>(source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    if (s == this) return;
    // The source's display position is not copied. The old width is kept so WidthChanged can
    // compare against it.
    Integer old = width_;
    CopyProperties(*s);
    WidthChanged(old);
    EditingChanged();
}

void TgrCol::ResetProperties(const TgrPropIdSet& ids) {
    // Ids are handled in this table's fixed order, not in the set's order, and only the ids
    // contained in ids are reset.
    static const TgrPropId order[] = {0,  1,  8,  10, 3,  2,  6,  7,  28, 29, 13, 12, 14,
                                      5,  15, 21, 16, 22, 23, 24, 26, 27, 30, 9,  31, 32};
    for (TgrPropId id : order) {
        if (!ids.Contains(id)) continue;
        switch (id) {
            case gpColor:
                // Resetting the color clears both the cell color and the heading color.
                SetColor(grColorNotSet);
                SetHeadingColor(grColorNotSet);
                break;
            case gpVisible: SetVisible(true); break;
            case gpWidth: SetWidthInternal(requestedWidth_); break;
            // Sends the column back to its data position, so data column 3 shown at 5 moves to 3.
            case gpDisplayPos: SetDisplayCol(GetDataCol()); break;
            case gpSortPicture: SetSortPicture(spNone); break;
            case gpHeadingButton: SetHeadingButton(cbGrid); break;
            case gpMaxLength: SetMaxLength(0); break;
            case gpReadOnlyFlag: SetReadOnly(false); break;
            case gpSelected: SetSelected(false); break;
            case gpTag: tag_ = 0; break;
            case gpObject: object_ = nullptr; break;
            default: ResetCommonProperty(id); break;
        }
    }
}

std::string TgrCol::GetXmlName() const {
    // Uses the field name, or else the heading, with each space turned into an underscore: "Order
    // date" gives "Order_date".
    std::string text = fieldName_.empty() ? GetHeading() : fieldName_;
    for (char& ch : text)
        if (ch == ' ') ch = '_';
    return text;
}

// ----------------------------------------------------------------------- row

TgrRow::TgrRow(TgrPropGrid* grid) : TgrColRowBase(grid) {
    if (grid_) height_ = requestedHeight_ = grid_->DefaultRowHeight();
}

TgrRow::~TgrRow() {
    ReleaseComboAndDateTimeDef();
}

// Unlike TgrCol::InitSlot, the height and the requested height are set separately.
void TgrRow::InitSlot(Integer dataRow, Integer height, Integer requestedHeight) {
    dataRow_ = dataRow;
    height_ = height;
    requestedHeight_ = requestedHeight;
}

// Rows store dataRow_ and ask the grid for the display row, which is the reverse of columns.
Integer TgrRow::GetDisplayRow() const { return grid_->GetDisplayRow(dataRow_); }
void TgrRow::SetDisplayRow(Integer value) { grid_->SetDisplayRow(dataRow_, value); }
bool TgrRow::HoldsCurrentCell() const { return GetDisplayRow() == grid_->CurrentDisplayRow(); }
// The changed flag is stored as a row property in the grid, not in a field.
void TgrRow::SetChanged(bool value) { grid_->SetRowProp(dataRow_, gpChanged, pkNoPicture, Variant(value)); }

bool TgrRow::InvalidateUnlessPainting() { return grid_->InvalidateRowUnlessPainting(GetDisplayRow()); }

void TgrRow::InvalidateItem() { grid_->InvalidateRow(GetDisplayRow()); }

bool TgrRow::IsCurrentDataItem() const { return dataRow_ == grid_->CurrentDataRow(); }

void TgrRow::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    grid_->InvalidateRow(GetDisplayRow());
    Integer current = grid_->CurrentDisplayRow();
    // As for columns, the grid picks a row when this row holds the current cell or no row is
    // current.
    if (HoldsCurrentCell() || current <= 0) grid_->MoveToRow(current, true, false, grid_->SkipsReadOnly());
}

void TgrRow::SetControlType(TgrControlType value) {
    if (value == controlType_) return;
    bool current = HoldsCurrentCell();
    if (current) grid_->RepaintFocusCell(false);
    controlType_ = value;
    grid_->InvalidateRow(GetDisplayRow());
    if (current) {
        grid_->ResetCellControl(true);
        // After the change the focus cell is invalidated rather than repainted.
        grid_->InvalidateFocusCell(false);
    }
    grid_->DropUnsuitedRowValues(dataRow_);
}

void TgrRow::CreateCombo() {
    if (combo_) return;
    combo_ = grid_->CreateCombo();
    if (!combo_) return;
    parentCombo_ = false;
    grid_->SetComboDropDownStyle(combo_, dropDownStyle_);
    // For the current cell a row resets the cell control before rolling up. A row combo gets no
    // drop-down width.
    if (HoldsCurrentCell()) {
        grid_->ResetCellControl(true);
        grid_->RollUpCombo(false);
    }
}

void TgrRow::FreeCombo() {
    if (!combo_) return;
    TgrCombo* c = combo_;
    // A row that does not hold the current cell makes the grid forget the combo as its active one
    // before the combo is freed.
    if (HoldsCurrentCell()) {
        grid_->ResetCellControl(true);
        grid_->RollUpComboIfActive(c, true);
    } else {
        grid_->ForgetActiveCombo(c);
    }
    combo_ = nullptr;
    grid_->FreeComboObject(c);
}

void TgrRow::SetHeight(Integer value) {
    // requestedHeight_ is what resetting gpHeight returns to through ApplyHeight.
    requestedHeight_ = value;
    ApplyHeight(value);
}

void TgrRow::ApplyHeight(Integer value) {
    if (value == height_) return;
    Integer old = height_;
    height_ = value;
    HeightChanged(old);
    grid_->ResetCellControl(true);
}

void TgrRow::HeightChanged(Integer oldHeight) {
    if (oldHeight == height_) return;
    Integer display = GetDisplayRow();
    if (visible_)
        grid_->SetRowHeightEntry(display, height_);
    else if (grid_->DisplayRowHeight(display) != 0)
        grid_->SetRowHeightEntry(display, 0);
    grid_->RowResized(dataRow_);
    // Data row 0 is the heading row, so its height goes to the grid's heading height unless the
    // grid is sizing that row.
    if (dataRow_ == 0 && !grid_->IsSizingHeadingRow()) grid_->SetHeadingHeight(height_);
}

void TgrRow::SetVisible(bool value) {
    if (value == visible_) return;
    Integer display = GetDisplayRow();
    // The insert row position can be neither hidden nor shown.
    if (grid_->IsInsertRowPos(display)) return;
    if (HoldsCurrentCell() && !grid_->CanLeaveCell(grid_->CurrentDataCol(), 0, false)) return;
    visible_ = value;
    // Display row 0 is never added to or removed from VisibleRows.
    if (display > 0) {
        if (value)
            grid_->VisibleRows()->AddValue(display);
        else
            grid_->VisibleRows()->RemoveValue(display);
    }
    if (value) {
        grid_->SetRowHeightEntry(display, height_);
        grid_->RecheckTopLeft(true);
        if (grid_->CurrentDisplayRow() <= 0)
            grid_->MoveToRow(0, false, grid_->IsListBoxSelect(), grid_->SkipsReadOnly());
    } else {
        grid_->SetRowHeightEntry(display, 0);
        if (display > 0) {
            // Moving off the hidden row and rechecking the top-left run under LockUpdate, which is
            // released even on an exception.
            grid_->LockUpdate();
            try {
                if (HoldsCurrentCell())
                    grid_->MoveToRow(display, false, grid_->IsListBoxSelect(), grid_->SkipsReadOnly());
                if (display >= grid_->TopRow()) grid_->RecheckTopLeft(true);
            } catch (...) {
                grid_->UnlockUpdate();
                throw;
            }
            grid_->UnlockUpdate();
            grid_->AdjustCellRangeForHiddenRow(display);
        }
    }
    grid_->UpdateScrollBars();
    grid_->ResetCellControl(true);
    // Unlike columns, rows also sync the list box selection.
    grid_->SyncListBoxSelection(false);
    grid_->FireSelectChanged(false);
    grid_->CheckGridStatusChanged();
}

void TgrRow::SetKeepFontObject(bool value) {
    if (value == keepFontObject_) return;
    keepFontObject_ = value;
    grid_->SetKeptFontRow(dataRow_, value);
    // Only the cell font can follow a parent here, since rows have no heading font.
    if (!value && parentFont_) font_.SetObjectLocked(nullptr);
}

bool TgrRow::IsDefault() const {
    // Both the current and the requested height must equal the grid's default height.
    return IsCommonDefault() && height_ == grid_->DefaultRowHeight() && requestedHeight_ == grid_->DefaultRowHeight();
}

void TgrRow::CopyProperties(const TgrRow& s) {
    // The requested height takes the source's current height, not its requested one.
    height_ = requestedHeight_ = s.height_;
    CopyCommonProperties(s);
}

void TgrRow::CopyFrom(const TgrRow& source) {
    // Unlike Assign, grid_ is taken from the source and the grid is not told.
    grid_ = source.grid_;
    CopyProperties(source);
}

void TgrRow::Assign(const TPersistent* source) {
    auto* s = dynamic_cast<const TgrRow*>(source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    if (s == this) return;
    // The row first moves to the source's display position, then copies properties and reports the
    // height change.
    SetDisplayRow(s->GetDisplayRow());
    Integer old = height_;
    CopyProperties(*s);
    HeightChanged(old);
    EditingChanged();
}

void TgrRow::ResetProperties(const TgrPropIdSet& ids) {
    // Ids are handled in this table's fixed order, and only the ids contained in ids are reset.
    static const TgrPropId order[] = {0,  1,  8,  10, 11, 4,  2,  6,  7,  28, 29,
                                      5,  15, 21, 16, 22, 23, 24, 26, 27, 30, 17};
    for (TgrPropId id : order) {
        if (!ids.Contains(id)) continue;
        switch (id) {
            case gpColor: SetColor(grColorNotSet); break;
            case gpVisible: SetVisible(true); break;
            case gpChanged: SetChanged(false); break;
            case gpHeight: ApplyHeight(requestedHeight_); break;
            case gpDisplayPos: SetDisplayRow(dataRow_); break;
            case gpReadOnlyFlag: SetReadOnly(false); break;
            case gpDropDownStyle: SetDropDownStyle(ddDropDown); break;
            default: ResetCommonProperty(id); break;
        }
    }
}

// ---------------------------------------------------------------- design row

TgrDesignRow::TgrDesignRow(TgrPropGrid* grid, const Variant& dataRow) : DataRow(dataRow), grid_(grid) {}

// An empty or null DataRow is row 0.
Integer TgrDesignRow::Row() const { return DataRow.IsEmpty() || DataRow.IsNull() ? 0 : DataRow.AsInteger(); }

// Each read and write goes through the grid by row number. No row state is kept here.
Variant TgrDesignRow::Get(TgrPropId id, TgrPictureKind kind) const { return grid_->GetRowProp(Row(), id, kind); }

void TgrDesignRow::Set(TgrPropId id, const Variant& value, TgrPictureKind kind) {
    grid_->SetRowProp(Row(), id, kind, value);
}

void TgrDesignRow::Assign(const TPersistent* source) {
    auto* s = dynamic_cast<const TgrDesignRow*>(source);
    // Only a source of exactly this type is copied. Any other source goes to TPersistent::Assign.
    if (!s || typeid(*s) != typeid(*this)) {
        TPersistent::Assign(source);
        return;
    }
    if (s == this) return;
    TgrGridRows* rows = grid_->GridRows();
    TgrGridRows* sourceRows = s->grid_->GridRows();
    if (!rows || !sourceRows) return;
    TgrRow* mine = rows->GetRow(Row());
    TgrRow* theirs = sourceRows->GetRow(s->Row());
    // Nothing happens if neither grid has a row object. If only this grid has one, all its
    // properties are reset.
    if (!mine && !theirs) return;
    if (theirs) {
        mine = rows->EnsureRow(Row());
        if (mine) mine->Assign(theirs);
    } else {
        mine->ResetProperties(TgrPropIdSet::All());
    }
    // The rows collection then gets ReleaseIfDefault for this row.
    rows->ReleaseIfDefault(Row());
}
