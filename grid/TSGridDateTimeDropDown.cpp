// The date-time drop-down of a cell: the definition that applies to it, the
// registered editor opened next to the cell with its init, drop-down and
// roll-up notifications (each once per opening), and the editor's value
// taken into the cell or given up.

#include <string>

#include <QWidget>

#include "grid/GRGLibValues.h"
#include "grid/GridDropDown.h"
#include "grid/TSGrid.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

namespace {
// A function-local static, built on first use, so a factory registered before any grid asks for
// one is seen whatever order static objects are initialised in.
TgrDateTimeEditorFactory& EditorFactory() {
    static TgrDateTimeEditorFactory factory;
    return factory;
}
bool IsDateTimeButton(TgrButtonType type) { return type == btDateTimeDropDown || type == btDateTimePopup; }
}  // namespace

// Registration replaces any earlier factory; DateTimeEditorRegistered asks the stored factory
// whether it holds one.
void RegisterDateTimeEditor(TgrDateTimeEditorFactory factory) { EditorFactory() = std::move(factory); }
bool DateTimeEditorRegistered() { return bool(EditorFactory()); }

// Out-of-range cells have no definition. A cell whose own button is a date-time one uses the
// cell's definition. Otherwise, when rows draw on top, a row with a date-time button uses the
// row's definition and any other row uses the column's. In any other draw order, a date-time
// column uses its own definition and any other column uses the row's. If the chosen one is null,
// the grid's own definition applies, which may be null too.
TgrDateTimeDefComponent* TgrBaseGrid::EffectiveDateTimeDef(Integer dataCol, Integer dataRow) {
    if (dataCol < 1 || dataCol > Cols() || dataRow < 1 || dataRow > Rows()) return nullptr;
    TgrDateTimeDefComponent* def = nullptr;
    TgrCol* col = Col(dataCol);
    bool colDateTime = col && IsDateTimeButton(col->ButtonType());
    TgrDateTimeDefComponent* colDef = col ? col->DateTimeDef() : nullptr;
    if (IsDateTimeButton(GetCellButtonType(dataCol, dataRow)))
        def = GetCellDateTimeDef(dataCol, dataRow);
    else if (DrawOverlap() == doDrawRowOnTop)
        def = IsDateTimeButton(GetRowButtonType(dataRow)) ? GetRowDateTimeDef(dataRow) : colDef;
    else
        def = colDateTime ? colDef : GetRowDateTimeDef(dataRow);
    return def ? def : dateTimeDef_;
}

bool TgrBaseGrid::CanDropDownDateTime(Integer dataCol, Integer dataRow) {
    // Needs a registered editor, an editable grid, a writable cell, a date-time button and some
    // definition for the cell.
    if (!DateTimeEditorRegistered() || !CanEdit() || IsCellReadOnly(dataCol, dataRow)) return false;
    TgrDropDownStyle style;
    if (!IsDateTimeButton(ResolveButtonType(dataCol, dataRow, style))) return false;
    return EffectiveDateTimeDef(dataCol, dataRow) != nullptr;
}

bool TgrBaseGrid::ToggleDateTimeDropDown(Integer dataCol, Integer dataRow) {
    // A second press on the cell whose drop-down is open closes it.
    if (IsDateTimeDropDownShown() && dropDownCol_ == dataCol && dropDownRow_ == dataRow) {
        CloseDropDowns(false);
        return true;
    }
    return DropDownDateTime();
}

bool TgrBaseGrid::DropDownDateTime() { return DropDownDateTimeAt(curDataCol_, curDataRow_); }

bool TgrBaseGrid::DropDownDateTimeAt(Integer dataCol, Integer dataRow) {
    if (IsDateTimeDropDownShown() && dropDownCol_ == dataCol && dropDownRow_ == dataRow) {
        CloseDropDowns(false);
        return true;
    }
    if (!HasWindow() || !CanDropDownDateTime(dataCol, dataRow)) return false;
    // Any other open drop-down, combo or date-time, is closed before the new one opens.
    CloseDropDowns(false);
    if (!ShowDateTimeDropDown(dataCol, dataRow)) return false;
    // A press elsewhere closes an open drop-down (a popup has run already).
    if (IsDateTimeDropDownShown() && static_cast<TgrDropDownForm*>(dateTimeForm_)->DropDownStyle())
        InstallDropDownHook();
    return true;
}

// Alt+Up or Alt+Down closes the drop-down and swallows the key; other Alt keys pass on untouched.
// Tab and Shift+Tab close it and keep the key for the grid, and F4 closes it and is swallowed.
// Enter, Esc, page and arrow keys go to the editor. Ctrl combinations fall through and are
// swallowed.
void TgrBaseGrid::DateTimeKeyDown(Word16& key, TShiftState shift) {
    bool alt = shift.Contains(ssAlt), ctrl = shift.Contains(ssCtrl), shifted = shift.Contains(ssShift);
    if (alt && !ctrl && !shifted) {
        if (key == VK_UP || key == VK_DOWN) {
            CloseDropDowns(false);
            key = 0;
        }
        return;
    }
    if (shifted && !ctrl && !alt && key == VK_TAB) {
        CloseDropDowns(false);
        return;
    }
    if (!shifted && !ctrl && !alt) {
        switch (key) {
            case VK_TAB: CloseDropDowns(false); return;
            case VK_F4: CloseDropDowns(false); break;
            case VK_RETURN:
            case VK_ESCAPE:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN: HandKeyToDateTimeEditor(key, shift); break;
            default: break;
        }
    }
    // Every other key is the open drop-down's.
    key = 0;
}

bool TgrBaseGrid::ShowDateTimeDropDown(Integer dataCol, Integer dataRow) {
    // Creates the form on first use, so the editor prepared next has a form to be made for and
    // parented to.
    TForm* form = GetDateTimeForm();
    TgrDateTimeDefComponent* def = PrepareDateTimeEditor(dataCol, dataRow);
    if (!def || !dateTimeEditor_) return false;
    // The editor's value is cleared before the init and drop-down events so a handler can supply
    // one; if none does, the current cell's stored value is taken.
    dateTimeEditor_->Value = Variant();
    TgrDropDownStyle style;
    TgrButtonType type = ResolveButtonType(dataCol, dataRow, style);
    InitDateTimeEditor(dataCol, dataRow, type);
    // The init and drop-down events each fire once per opening, guarded by the initialised flag
    // and by dropDownCol_.
    BeginDateTimeDropDown(dataCol, dataRow);
    SetDateTimeFormStyle(type);
    if (dateTimeEditor_->Value.IsEmpty()) GetCurrentDateTime(dateTimeEditor_->Value);
    PositionDateTimeForm(dataCol, dataRow);
    // For a popup this runs the modal loop, so the lines after it run only once the popup has
    // closed and its value has been applied or given up.
    ShowDateTimeForm();
    if (HasWindow()) Update();
    UpdateDateTimeEditor();
    (void)form;
    return true;
}

TgrDateTimeDefComponent* TgrBaseGrid::PrepareDateTimeEditor(Integer dataCol, Integer dataRow) {
    TgrDateTimeDefComponent* def = EffectiveDateTimeDef(dataCol, dataRow);
    // Another definition (or none) makes the editor start afresh.
    if (!def || def != editorDateTimeDef_) {
        ResetDateTimeEditor();
        dateTimeEditor_.reset();
    }
    // Returns the definition without an editor when none is registered; ShowDateTimeDropDown then
    // gives up, since it needs both.
    if (!def || dateTimeEditor_ || !DateTimeEditorRegistered()) return def;
    dateTimeEditor_ = EditorFactory()(def, GetDateTimeForm());
    // A factory that makes no editor yields no definition either, so the caller stops.
    if (!dateTimeEditor_) return nullptr;
    if (TControl* control = dateTimeEditor_->Control()) control->SetParent(dateTimeForm_);
    // The editor's accept and cancel answers come back here, whatever style the form has.
    dateTimeEditor_->OnAccept = [this] { DateTimeAccepted(); };
    dateTimeEditor_->OnCancel = [this] { DateTimeCancelled(); };
    return def;
}

void TgrBaseGrid::InitDateTimeEditor(Integer dataCol, Integer dataRow, TgrButtonType type) {
    // Runs once per opening, because the flag is cleared when the drop-down ends or the editor is
    // reset.
    if (dateTimeEditorInitialised_ || !dateTimeEditor_) return;
    TgrDateTimeDefComponent* def = EffectiveDateTimeDef(dataCol, dataRow);
    if (!def) return;
    // The definition's settings are copied into the editor only when the definition changes; Reset
    // and the init event run on every opening, after the popup flag is set.
    if (def != editorDateTimeDef_) {
        editorDateTimeDef_ = def;
        dateTimeEditor_->TakeSettings(def);
    }
    dateTimePopup_ = type == btDateTimePopup;
    dateTimeEditor_->Popup = dateTimePopup_;
    dateTimeEditor_->Reset();
    FireDateTimeInit(def, dataCol, dataRow);
    dateTimeEditorInitialised_ = true;
}

void TgrBaseGrid::ResetDateTimeEditor() {
    dateTimeEditorInitialised_ = false;
    ForgetDateTimeDef();
}

void TgrBaseGrid::BeginDateTimeDropDown(Integer dataCol, Integer dataRow) {
    // dropDownCol_ is -1 while no drop-down is open, so the drop-down event fires once per opening
    // and the cell is recorded for EndDateTimeDropDown.
    if (dropDownCol_ >= 0) return;
    FireDateTimeDropDown(EffectiveDateTimeDef(dataCol, dataRow), dataCol, dataRow);
    dropDownCol_ = dataCol;
    dropDownRow_ = dataRow;
}

void TgrBaseGrid::EndDateTimeDropDown() {
    if (dropDownCol_ < 0) return;
    Integer col = dropDownCol_, row = dropDownRow_;
    // The cell is cleared before the roll-up event fires, so the event sees no drop-down open and
    // a second call does nothing.
    dropDownCol_ = dropDownRow_ = -1;
    // The next opening initialises the editor again.
    dateTimeEditorInitialised_ = false;
    // The roll-up reports the editor's definition, falling back to the one that applies to the
    // cell.
    FireDateTimeRollUp(editorDateTimeDef_ ? editorDateTimeDef_ : EffectiveDateTimeDef(col, row), col, row);
}

// ------------------------------------------------------------ the form

TForm* TgrBaseGrid::GetDateTimeForm() {
    // Made on first use and kept for later openings.
    if (!dateTimeForm_) {
        dateTimeForm_ = new TgrDropDownForm(this);
        InitDropDownForm(dateTimeForm_);
    }
    return dateTimeForm_;
}

void TgrBaseGrid::SetDateTimeFormStyle(TgrButtonType type) {
    auto* form = static_cast<TgrDropDownForm*>(GetDateTimeForm());
    // The frame changes only when the style differs from the form's current one. A drop-down is
    // borderless with no caption; a popup is a tool window with a system menu, captioned with the
    // editor's caption on every popup.
    if (type == btDateTimeDropDown && !form->DropDownStyle()) {
        form->SetBorderStyle(bsNone);
        form->SetBorderIcons(0);
        form->SetCaption("");
        form->SetDropDownStyle(true);
    } else if (type == btDateTimePopup && form->DropDownStyle()) {
        form->SetBorderStyle(bsToolWindow);
        form->SetBorderIcons(biSystemMenu);
        form->SetDropDownStyle(false);
    }
    if (type == btDateTimePopup && dateTimeEditor_) form->SetCaption(dateTimeEditor_->Caption);
}

void TgrBaseGrid::PositionDateTimeForm(Integer dataCol, Integer dataRow) {
    TForm* form = GetDateTimeForm();
    Integer displayCol = DisplayColOfData(dataCol), displayRow = DisplayRowOfData(dataRow);
    TRect cell = CellPixels(displayCol, displayRow);
    TControl* control = dateTimeEditor_ ? dateTimeEditor_->Control() : nullptr;
    // Without a control the form is one line high under the cell.
    TPoint size = control ? FitDropDownToControl(control)
                          : TPoint(cell.Width() + form->Width() - form->ClientWidth(),
                                   15 + form->Height() - form->ClientHeight());
    // The form's top-left goes under the cell's bottom-left on screen. A form narrower than the
    // cell moves right so their right edges meet: a cell 120 wide and a form 80 wide move it 40
    // pixels.
    TPoint point = ClientToScreen(TPoint(cell.Left, cell.Bottom));
    if (size.X < cell.Width()) point.X += cell.Width() - size.X;
    // The control keeps its size and sits at the client's origin.
    if (control) control->SetBounds(0, 0, control->Width(), control->Height());
    // A drop-down is fitted into the work area near the cell; a popup is centred.
    if (static_cast<TgrDropDownForm*>(form)->DropDownStyle())
        FitDropDownToWorkArea(dataCol, dataRow, size, point);
    else
        CenterInWorkArea(dataCol, dataRow, size, point);
    form->SetBounds(point.X, point.Y, size.X, size.Y);
}

// Adds the form's frame to the control's size: a control 180 wide on a form 210 wide with a client
// 200 wide gives 190.
TPoint TgrBaseGrid::FitDropDownToControl(TControl* control) {
    if (!control) return TPoint(0, 0);
    TForm* form = GetDateTimeForm();
    return TPoint(control->Width() + form->Width() - form->ClientWidth(),
                  control->Height() + form->Height() - form->ClientHeight());
}

void TgrBaseGrid::ShowDateTimeForm() {
    auto* form = static_cast<TgrDropDownForm*>(GetDateTimeForm());
    form->SetEnabled(true);
    // A drop-down is shown without a modal loop and returns at once; its accept and cancel are
    // applied straight away by the editor's callbacks.
    if (form->DropDownStyle()) {
        form->Show();
        ActivateDateTimeEditor();
        return;
    }
    // For a popup the answer flags are cleared and dateTimeModal_ is set, so the callbacks only
    // end the loop and the answer is applied after it.
    dateTimeAccepted_ = dateTimeCancelled_ = false;
    dateTimeModal_ = true;
    form->OnActivate = [this](TObject*) { ActivateDateTimeEditor(); };
    form->OnClose = [this](TObject*, TCloseAction&) { DateTimeFormClosed(); };
    // Removes the activate and close handlers on every path out of the loop, including an
    // exception.
    auto unhook = [&] {
        form->OnActivate = nullptr;
        form->OnClose = nullptr;
    };
    try {
        // The loop ends when the form closes: the editor's answer, the close
        // button, or the application ending.
        form->ShowModal();
    } catch (...) {
        unhook();
        dateTimeModal_ = false;
        throw;
    }
    unhook();
    try {
        // A close after an accept also raises the cancel flag through the close handler, so accept
        // is checked first and wins.
        if (dateTimeAccepted_) ApplyDateTimeValue();
        else if (dateTimeCancelled_) CancelDateTimeValue();
    } catch (...) {
        dateTimeModal_ = false;
        throw;
    }
    dateTimeModal_ = false;
    // Closed in any other way, the drop-down still ends.
    if (dropDownCol_ >= 0) EndDateTimeDropDown();
}

void TgrBaseGrid::ActivateDateTimeEditor() {
    if (dateTimeEditor_) dateTimeEditor_->Activate();
}

// Closing the form by any means counts as cancelling; after an accept, the cancel leaves the mrOk
// result in place.
void TgrBaseGrid::DateTimeFormClosed() { DateTimeCancelled(); }

void TgrBaseGrid::DateTimeAccepted() {
    // Outside a modal loop the value is applied at once; inside one, mrOk ends the loop and
    // ShowDateTimeForm applies the value.
    dateTimeAccepted_ = true;
    if (!dateTimeModal_) {
        ApplyDateTimeValue();
        return;
    }
    if (dateTimeForm_ && dateTimeForm_->Modal()) dateTimeForm_->SetModalResult(mrOk);
}

void TgrBaseGrid::DateTimeCancelled() {
    dateTimeCancelled_ = true;
    if (!dateTimeModal_) {
        CancelDateTimeValue();
        return;
    }
    // The result is set only when none has been chosen, so a cancel that follows an accept keeps
    // mrOk.
    if (dateTimeForm_ && dateTimeForm_->Modal() && dateTimeForm_->ModalResult() == mrNone)
        dateTimeForm_->SetModalResult(mrCancel);
}

void TgrBaseGrid::UpdateDateTimeEditor() {
    if (TControl* control = dateTimeEditor_ ? dateTimeEditor_->Control() : nullptr) control->Repaint();
}

bool TgrBaseGrid::HasDateTimeControl() const { return dateTimeEditor_ && dateTimeEditor_->Control(); }

bool TgrBaseGrid::IsInDateTimeControl(const QWidget* window) const {
    TControl* control = dateTimeEditor_ ? dateTimeEditor_->Control() : nullptr;
    QWidget* w = control ? control->Widget() : nullptr;
    // True for the control's widget itself or for any widget inside it.
    return w && window && (window == w || w->isAncestorOf(window));
}

bool TgrBaseGrid::IsDropDownWindow(const QWidget* window) const {
    if (!window || !IsDateTimeDropDownShown()) return false;
    QWidget* form = dateTimeForm_ ? dateTimeForm_->Widget() : nullptr;
    // Counts only while a drop-down is shown: the form, anything within it, or the editor's
    // control.
    return (form && (window == form || form->isAncestorOf(window))) || IsInDateTimeControl(window);
}

bool TgrBaseGrid::IsDateTimeDropDownShown() const {
    if (!dateTimeForm_) return false;
    // A hidden form still counts as shown when the editor's control has been given a parent other
    // than the form.
    if (dateTimeForm_->Visible()) return true;
    TControl* control = dateTimeEditor_ ? dateTimeEditor_->Control() : nullptr;
    return control && control->Parent() != dateTimeForm_;
}

bool TgrBaseGrid::CloseDateTimeDropDown(bool reactivate, bool update) {
    // A modal popup counts as open even once hidden, so ApplyDateTimeValue and
    // CancelDateTimeValue, which run before dateTimeModal_ is cleared, still close and end it.
    bool shown = IsDateTimeDropDownShown() || dateTimeModal_;
    if (!shown) return false;
    auto* form = static_cast<TgrDropDownForm*>(dateTimeForm_);
    form->Hide();
    // A drop-down loses its press hook; a popup still in its loop ends with mrCancel unless a
    // result is already set.
    if (form->DropDownStyle()) RemoveDropDownHook();
    else if (form->Modal() && form->ModalResult() == mrNone) form->SetModalResult(mrCancel);
    if (update && HasWindow()) Update();
    // The grid's form is shown again only when it is the active form on screen.
    if (reactivate)
        if (TCustomForm* own = GetParentForm(this); own && own == Screen->ActiveForm()) own->Show();
    return true;
}

void TgrBaseGrid::CloseDropDowns(bool reactivate) {
    // An open combo is closed and ended first; only when no combo was open is the date-time
    // drop-down tried.
    if (CloseComboDropDown(reactivate, true)) {
        EndComboForCell();
        return;
    }
    if (CloseDateTimeDropDown(reactivate, true)) EndDateTimeDropDown();
}

bool TgrBaseGrid::IsAnyDropDownShown() const { return IsComboDropDownShown() || IsDateTimeDropDownShown(); }

void TgrBaseGrid::GetCurrentDateTime(Variant& value) {
    // Without a current cell, an empty value is converted.
    Variant stored = HasCurrentCell() ? GetCellValue(curDataCol_, curDataRow_) : Variant();
    value = Variant::FromDate(VariantToDateTime(stored));
}

Variant TgrBaseGrid::GetDateTimeEditorValue(Integer dataCol, Integer dataRow) {
    // The get-value event may replace the editor's value; anything that is not a date or floating
    // value is returned as it is.
    Variant value = dateTimeEditor_ ? dateTimeEditor_->Value : Variant();
    FireDateTimeGetValue(editorDateTimeDef_ ? editorDateTimeDef_ : EffectiveDateTimeDef(dataCol, dataRow), dataCol,
                         dataRow, value);
    if (value.Type() != varDate && !VarIsFloat(value)) return value;
    const TFormatSettings& fs = DefaultFormatSettings();
    // A two-digit year is widened to four digits.
    std::string date = fs.ShortDateFormat;
    // A format that already holds yyyy is kept; otherwise the first yy becomes yyyy, so dd/mm/yy
    // becomes dd/mm/yyyy.
    if (date.find("yyyy") == std::string::npos)
        if (std::size_t y = date.find("yy"); y != std::string::npos) date.replace(y, 2, "yyyy");
    TDateTime dt = value.AsDouble();
    // Kind 1 uses the long time format alone. Kind 2 adds the long time to the date only when the
    // time of day is not zero. Every other kind, and a missing editor, uses the date alone.
    Integer kind = dateTimeEditor_ ? dateTimeEditor_->Kind : 0;
    std::string format = kind == 1 ? fs.LongTimeFormat : date;
    if (kind == 2 && TimeOf(dt) != 0) format = date + " " + fs.LongTimeFormat;
    std::string text;
    DateTimeToString(text, format, dt, fs);
    return Variant(text);
}

// Nothing is taken when the editor has no value, when designing without stored data, or without a
// current cell; in those cases the control is refreshed, the drop-downs are closed and false is
// returned.
bool TgrBaseGrid::ApplyDateTimeValue() {
    Variant editorValue = dateTimeEditor_ ? dateTimeEditor_->Value : Variant();
    if (editorValue.IsEmpty() || (IsDesigning() && !storeData_) || !HasCurrentCell()) {
        RefreshCellControl();
        CloseDropDowns(false);
        dateTimeAccepted_ = false;
        return false;
    }
    // closed tells whether this call closed the drop-down, and so whether the drop-down still has
    // to end.
    bool closed = CloseDateTimeDropDown(false, true);
    bool taken = false;
    // Runs on success and on a thrown error alike: the control shows the cell again, the drop-down
    // ends, the accept flag clears, and the grid takes focus back if it can.
    auto finish = [&] {
        RefreshCellControl();
        if (closed) EndDateTimeDropDown();
        dateTimeAccepted_ = false;
        if (HasWindow() && CanFocus() && !IsGridFocused()) SetFocus();
    };
    try {
        Variant value = GetDateTimeEditorValue(curDataCol_, curDataRow_);
        if (!value.IsEmpty()) CheckCellValueType(GetCurrentControlType(), value);
        taken = SetCurrentCellValue(value, true, true);
    } catch (...) {
        // A value the cell refuses still ends the drop-down.
        finish();
        throw;
    }
    finish();
    return taken;
}

void TgrBaseGrid::CancelDateTimeValue() {
    // The control shows the cell's value again and the drop-downs close, which ends the date-time
    // one; the cancel flag is cleared last.
    RefreshCellControl();
    CloseDropDowns(false);
    if (HasWindow() && CanFocus() && !IsGridFocused()) SetFocus();
    dateTimeCancelled_ = false;
}

void TgrBaseGrid::HandKeyToDateTimeEditor(Word16 key, TShiftState shift) {
    TControl* control = dateTimeEditor_ ? dateTimeEditor_->Control() : nullptr;
    if (!control) return;
    // A copy is passed, so the handler's change to the key does not reach the caller; a control
    // that is not windowed, or has no key-down handler, gets nothing.
    Word16 k = key;
    if (auto* win = dynamic_cast<TWinControl*>(control); win && win->OnKeyDown) win->OnKeyDown(win, k, shift);
}
