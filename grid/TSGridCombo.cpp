// Combos of the grid class: which combo governs the current cell, dropping
// its list grid down in a frameless tool window below the cell (inside the
// work area of the cell's screen), keys and clicks in the list, and taking
// the chosen value into the cell.

#include <algorithm>

#include <QGuiApplication>
#include <QString>
#include <QScreen>
#include <QWidget>

#include "grid/GridCombo.h"
#include "grid/GridDropDown.h"
#include "grid/TSGrid.h"
#include "platform/core/Clock.h"
#include "platform/gui/Forms.h"

namespace {

// While the grid itself sizes a list, the list's size message must not size
// the drop-down again from a form that is not placed yet.
struct DropDownSizeLocked {
    // The list's drop-down sizing is locked while the guard lives; the destructor unlocks it, also
    // when an exception leaves the scope.
    explicit DropDownSizeLocked(TgrBaseGrid& list) : g(list) { g.LockDropDownSize(false); }
    ~DropDownSizeLocked() { g.LockDropDownSize(true); }
    // Copying is deleted so the lock is released exactly once.
    DropDownSizeLocked(const DropDownSizeLocked&) = delete;
    DropDownSizeLocked& operator=(const DropDownSizeLocked&) = delete;
    TgrBaseGrid& g;
};

}  // namespace

// ------------------------------------------------------------ settings

void TgrBaseGrid::FreeComboObject(TgrCombo* combo) {
    if (!combo) return;
    // A list this combo has open is closed and the grid's references to it are dropped before it
    // is freed.
    ForgetActiveCombo(combo);
    delete combo;
}

TgrDropDownStyle TgrBaseGrid::ComboDropDownStyle(const TgrCombo* combo) const {
    // Without a combo the style reads as ddDropDown.
    return combo ? combo->GetDropDownStyle() : ddDropDown;
}

void TgrBaseGrid::SetComboDropDownStyle(TgrCombo* combo, TgrDropDownStyle style) {
    if (combo) combo->SetDropDownStyle(style);
}

void TgrBaseGrid::AssignComboSettings(TgrCombo* dest, const TgrCombo* source) {
    if (dest && source) dest->Assign(source);
}

void TgrBaseGrid::SetComboDropDownWidth(TgrCombo* combo, Integer width) {
    // The width is handed to the combo's list grid.
    if (TgrBaseGrid* list = combo ? combo->ComboGrid() : nullptr) list->SetComboColWidth(width);
}

void TgrBaseGrid::SetComboColWidth(Integer width) {
    // The list's columns are a little wider than the owner column, so a
    // one-column drop-down covers the cell.
    if (comboGrid_) SetDefaultColWidth(std::max<Integer>(0, width) + 10);
}

void TgrBaseGrid::RollUpComboIfActive(TgrCombo* combo, bool reset) {
    // Only a grid that is not itself a combo list rolls up, and only for the combo it took up as
    // its source.
    if (!comboGrid_ && combo && combo == sourceCombo_) RollUpCombo(reset);
}

void TgrBaseGrid::ForgetActiveCombo(TgrCombo* combo) {
    // An open list of this combo is closed before the references go.
    if (combo && combo == droppedCombo_) CloseDropDowns(false);
    if (combo && combo == workCombo_) {
        // With the working combo forgotten, GetCombo makes a new one.
        comboSelected_ = false;
        workCombo_ = nullptr;
    }
    ReleaseSourceCombo(combo);
}

void TgrBaseGrid::RollUpCombo(bool reset) {
    // A combo's list grid rolls up nothing.
    if (comboGrid_) return;
    // The open list shows what the selection loaded; it goes up with it.
    if (droppedCombo_) CloseDropDowns(false);
    if (comboSelected_) {
        comboSelected_ = false;
        // The working combo is reset only when asked and when it was loaded from a source combo.
        if (reset && sourceCombo_ && workCombo_) workCombo_->Reset();
    }
    ForgetSourceCombo();
}

void TgrBaseGrid::EnsureCombo() {
    // Made once; a combo's list grid never makes a working combo.
    if (workCombo_ || comboGrid_) return;
    workCombo_ = CreateCombo();
    if (TgrBaseGrid* list = workCombo_ ? workCombo_->ComboGrid() : nullptr) {
        // A combo made while the grid is read skips its defaults; the
        // working combo is never read, so its list takes them here.
        if (list->IsReading()) InitComboGridDefaults(list);
        // The list stays hidden until it drops down.
        list->SetVisible(false);
    }
}

TgrCombo* TgrBaseGrid::GetCombo() {
    EnsureCombo();
    return workCombo_;
}

// ------------------------------------------------------------ dropping down

bool TgrBaseGrid::IsOwnWindow(const QWidget* window) const {
    // The grid, its drop-down form and any child of either count as the grid's own.
    if (!window) return false;
    for (const QWidget* own : {Widget(), dropDownForm_ ? dropDownForm_->Widget() : nullptr})
        if (own && (window == own || own->isAncestorOf(window))) return true;
    return IsDropDownWindow(window);
}

bool TgrBaseGrid::DropDownCombo() {
    // Refused while a list is already down, without a window, or when editing is not allowed.
    if (droppedCombo_ || !HasWindow() || !CanEdit()) return false;
    // The mask holds only the btCombo bit: the current cell must allow a combo drop-down.
    if (!CanDropDownCell(curDataCol_, curDataRow_, 1u << unsigned(btCombo))) return false;
    return DropDownComboAt(curDataCol_, curDataRow_);
}

bool TgrBaseGrid::DropDownComboAt(Integer dataCol, Integer dataRow) {
    EnsureCombo();
    if (!workCombo_ || !workCombo_->ComboGrid()) return false;
    // Any other open drop-down is closed first.
    CloseDropDowns(false);
    if (!PrepareComboDropDown(dataCol, dataRow)) return false;
    if (!IsGridFocused() && CanFocus()) SetFocus();
    // A press elsewhere or another window becoming active closes the list.
    InstallDropDownHook();
    // The press that opened the list may go on into it: leaving the list
    // right away must not scroll it.
    droppedCombo_->ComboGrid()->SetAutoScrollHold(true);
    return true;
}

bool TgrBaseGrid::PrepareComboDropDown(Integer dataCol, Integer dataRow) {
    // The cell's combo is taken up first: its combo-init notification may
    // fill the list.
    SelectComboForCell(dataCol, dataRow);
    // The working combo drops down, loaded from the cell's own combo.
    TgrCombo* combo = workCombo_;
    TgrBaseGrid* list = combo->ComboGrid();
    // The list moves onto the drop-down form before it is filled and sized.
    list->SetParent(GetDropDownForm());
    // An empty list is not dropped down, and droppedCombo_ stays unset.
    if (list->Rows() < 1) return false;
    OpenListAtFirstRow(combo);
    // droppedCombo_ is set before the drop-down notification, which InitComboForCell fires once
    // until EndComboForCell.
    droppedCombo_ = combo;
    InitComboForCell(dataCol, dataRow);
    // Without DropDownCols the list is as wide as the combo asks (the
    // cell's width without), which decides whether it needs a horizontal
    // bar, so it takes that width first.
    if (combo->GetDropDownCols() <= 0) {
        Integer asked = combo->GetDropDownWidth() > 0
                            ? combo->GetDropDownWidth()
                            : std::max<Integer>(CellPixels(curDisplayCol_, curDisplayRow_).Width(), 40);
        DropDownSizeLocked sizeLocked(*list);
        list->SetBounds(list->Left(), list->Top(), asked, list->Height());
    }
    // At least one row is asked for.
    list->SetDropDownSize(combo->GetDropDownCols(), std::max<Integer>(1, combo->GetDropDownRows()));
    // The list finds the cell's value and syncs its selection before it is placed and shown; its
    // bars and painting are updated once it is visible.
    ShowCellValueInList(combo);
    list->SyncListBoxSelection(true);
    PositionDropDown(list);
    ArmComboTracking();
    ShowComboDropDown();
    if (HasWindow()) Update();
    list->UpdateScrollBars();
    list->Invalidate();
    return true;
}

void TgrBaseGrid::ShowComboDropDown() {
    TgrBaseGrid* list = droppedCombo_ ? droppedCombo_->ComboGrid() : nullptr;
    if (!list) return;
    // At design time the list is shown on the designed form itself.
    if (IsDesigning()) {
        // At design time the list goes back onto the designed form instead of the drop-down form.
        if (TCustomForm* form = GetParentForm(this)) list->SetParent(form);
        list->SetVisible(true);
        return;
    }
    list->SetVisible(true);
    // PrepareDropDownForm left the form disabled; it is enabled only when shown.
    dropDownForm_->SetEnabled(true);
    dropDownForm_->Show();
}

TForm* TgrBaseGrid::GetDropDownForm() {
    if (!dropDownForm_) {
        // Created on first request and kept in dropDownForm_ for later drop-downs.
        dropDownForm_ = new TgrDropDownForm(this);
        InitDropDownForm(dropDownForm_);
    }
    return dropDownForm_;
}

void TgrBaseGrid::InitDropDownForm(TForm* form) { PrepareDropDownForm(form); }

void TgrBaseGrid::PrepareDropDownForm(TForm* form) {
    if (!form) return;
    form->Hide();
    form->SetEnabled(false);
    // Only the left edge comes from the grid; PositionComboDropDown sets the real bounds.
    form->SetBounds(Left(), form->Top(), form->Width(), form->Height());
    form->Font()->Assign(*Font());
}

bool TgrBaseGrid::IsComboDropDownShown() const {
    // True only while a combo is dropped and its form is visible.
    return droppedCombo_ && dropDownForm_ && dropDownForm_->Visible();
}

bool TgrBaseGrid::ToggleComboDropDown(Integer dataCol, Integer dataRow) {
    // A toggle on the cell already dropped down closes it; otherwise any list is closed and the
    // current cell's combo is tried.
    if (IsDroppedDownAt(dataCol, dataRow)) {
        CloseDropDowns();
        return true;
    }
    CloseDropDowns();
    return DropDownCombo();
}

bool TgrBaseGrid::CloseComboDropDown(bool reactivate, bool update) {
    TgrCombo* combo = droppedCombo_;
    if (!combo) return false;
    // Captured before droppedCombo_ is cleared, because IsComboDropDownShown reads false from then
    // on.
    bool shown = IsComboDropDownShown();
    droppedCombo_ = nullptr;
    trackOnFirstMove_ = false;
    TgrBaseGrid* list = combo->ComboGrid();
    // A list still following the pointer lets it go.
    if (list && list->mouseStatus_ != msNone) list->CancelMouseAction();
    if (dropDownForm_) dropDownForm_->Hide();
    // A list placed elsewhere, as at design time, goes back onto the drop-down form.
    if (list && dropDownForm_ && list->Parent() != dropDownForm_) list->SetParent(dropDownForm_);
    if (update && HasWindow()) Update();
    RemoveDropDownHook();
    // The grid's form, when it is the active one, comes back to the front.
    if (reactivate && shown)
        if (TCustomForm* form = GetParentForm(this); form && form == Screen->ActiveForm()) form->Show();
    return shown;
}

void TgrBaseGrid::OpenListAtFirstRow(TgrCombo* combo) {
    TgrBaseGrid* list = combo ? combo->ComboGrid() : nullptr;
    if (!list || list->Rows() < 1) return;
    // Scrolled to the first row below the fixed rows, keeping its left column.
    list->SetTopLeft(list->TopLeftCell().Col, list->FixedRowTotal());
    // The current column is kept, but never below 1.
    list->ChangeCurrentCell(std::max<Integer>(1, list->CurrentDisplayCol()), list->DisplayRowOfData(1));
}

void TgrBaseGrid::ShowCellValueInList(TgrCombo* combo) {
    TgrBaseGrid* list = combo ? combo->ComboGrid() : nullptr;
    if (!list || list->Rows() < 1) return;
    if (list->GetAutoSearch() != asNone) {
        // With auto search the list finds the row by its search rules.
        LocateComboRow();
    } else {
        // Without a search the row whose whole text is the cell's value.
        std::string current = GetCellValue(curDataCol_, curDataRow_).AsString();
        // Example: a value column of 0 becomes 1; 5 in a three-column list becomes 3.
        Integer valueCol = std::clamp<Integer>(combo->GetValueCol(), 1, std::max<Integer>(1, list->Cols()));
        // The first matching row wins; without a match the current row stays.
        for (Integer r = 1; r <= list->Rows(); ++r)
            if (list->GetCellValue(valueCol, r).AsString() == current) {
                list->ChangeCurrentCell(list->CurrentDisplayCol(), list->DisplayRowOfData(r));
                break;
            }
    }
    // The chosen row is scrolled into view in either case.
    list->ScrollCurrentCellIntoView(false, true);
}

void TgrBaseGrid::PositionDropDown(TgrBaseGrid* list) {
    if (list) PositionComboDropDown(list, list->Width(), list->Height());
}

TRect TgrBaseGrid::WorkAreaAt(const TPoint& point) const {
    // The screen under the point, else the primary screen; without either, the whole screen size
    // is used.
    if (QScreen* s = QGuiApplication::screenAt(QPoint(point.X, point.Y)); s || (s = QGuiApplication::primaryScreen())) {
        QRect a = s->availableGeometry();
        return TRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
    }
    return TRect(0, 0, Screen->Width(), Screen->Height());
}

void TgrBaseGrid::FitDropDownToWorkArea(Integer dataCol, Integer dataRow, const TPoint& size, TPoint& point) {
    // The cell's screen: a grid on a second screen drops down on that one.
    TRect work = WorkAreaAt(point);
    Integer displayRow = DisplayRowOfData(dataRow);
    // A row outside the display gives zero height, so the cell rectangle is empty in height.
    Integer rowHeight = displayRow >= 0 && displayRow < RowTotal() ? GetRowHeightAt(displayRow) : 0;
    // The point is the cell's bottom-left, so the cell rectangle runs one row height up from it.
    TRect cell(point.X, point.Y - rowHeight, point.X + size.X, point.Y);
    TRect place = PlaceDropDown(cell, int(size.X), int(size.Y), work);
    point = TPoint(place.Left, place.Top);
}

void TgrBaseGrid::CenterInWorkArea(Integer, Integer, const TPoint& size, TPoint& point) {
    TPoint at = ClientToScreen(TPoint(0, 0));
    // Example: a work area 1920 wide starting at 1920 and a popup 400 wide give X = 1920 + 760 =
    // 2680.
    TRect work = WorkAreaAt(at);
    // Centred within the work area, its origin included, so a grid on a
    // second screen opens its popup there.
    point = TPoint(work.Left + (work.Width() - size.X) / 2, work.Top + (work.Height() - size.Y) / 2);
}

void TgrBaseGrid::PositionComboDropDown(TgrBaseGrid* list, Integer width, Integer height) {
    if (!list) return;
    // The list takes the size it is given here.
    DropDownSizeLocked sizeLocked(*list);
    Integer dataCol = curDataCol_, dataRow = curDataRow_;
    // While the list is shown for a cell, that cell is used even when the current cell has moved.
    if (dropDownCol_ > 0 && dropDownRow_ > 0 && IsComboDropDownShown()) {
        dataCol = dropDownCol_;
        dataRow = dropDownRow_;
    }
    Integer displayCol = DisplayColOfData(dataCol), displayRow = DisplayRowOfData(dataRow);
    TRect cell = CellPixels(displayCol, displayRow);
    // The list's top-left starts at the cell's bottom-left in screen coordinates.
    TPoint point = ClientToScreen(TPoint(cell.Left, cell.Bottom));
    // A list narrower than its cell lines up with the cell's right edge.
    if (width < cell.Width()) point.X += cell.Width() - width;
    if (IsDesigning()) {
        TCustomForm* form = GetParentForm(this);
        // At design time the list is placed in the parent form's coordinates.
        if (form) point = form->ScreenToClient(point);
        TgrUpdateLocked locked(*list);
        list->SetBounds(point.X, point.Y, width, height);
        list->UpdateScrollBars();
        return;
    }
    if (!dropDownForm_) return;
    FitDropDownToWorkArea(dataCol, dataRow, TPoint(width, height), point);
    // The list fills the form at its origin; its bounds and bars are reset only when they differ.
    if (list->Left() != 0 || list->Top() != 0 || list->Width() != width || list->Height() != height) {
        list->SetBounds(0, 0, width, height);
        list->UpdateScrollBars();
    }
    dropDownForm_->SetBounds(point.X, point.Y, width, height);
}

void TgrBaseGrid::ApplyComboRow() {
    TgrCombo* combo = droppedCombo_;
    TgrBaseGrid* list = combo ? combo->ComboGrid() : nullptr;
    if (!list) return;
    Integer valueCol = combo->GetValueCol();
    // An out-of-range value column becomes 0, which GetComboValue treats as no value column.
    if (valueCol < 0 || valueCol > list->Cols()) valueCol = 0;
    // The list is closed before its value is taken, without an update; shown records whether it
    // was visible.
    bool shown = CloseComboDropDown(false, false);
    bool rowChosen = list->CurrentDataRow() >= 1 && list->CurrentDataRow() <= list->Rows();
    try {
        // Nothing is applied at design time or when no data row is current in the list.
        if (rowChosen && !IsDesigning()) {
            ApplyComboValue(GetComboValue(valueCol));
            // A row chosen from the list is the cell's new value at once.
            if (currentCell_) currentCell_->ClearValue();
            EndCellEdit(true);
        }
    } catch (...) {
        // Even when applying throws, the control is refreshed and the roll-up fired before
        // rethrowing.
        RefreshCellControl();
        EndComboForCell();
        throw;
    }
    RefreshCellControl();
    // The roll-up is fired when the list was shown or a drop-down cell is still recorded.
    if (shown || dropDownCol_ >= 0) EndComboForCell();
    if (HasWindow() && !IsGridFocused() && CanFocus()) SetFocus();
}

// Keys while the list is down: moves go to the list, Enter takes its value,
// Esc and Tab close it.
bool TgrBaseGrid::ComboKeyDown(Word16& key, TShiftState shift) {
    TgrBaseGrid* list = droppedCombo_ ? droppedCombo_->ComboGrid() : nullptr;
    if (!list) return false;
    bool alt = shift.Contains(ssAlt);
    switch (key) {
        case VK_UP:
        case VK_DOWN:
            // Alt with an arrow closes the list instead of moving in it.
            if (alt) {
                CloseDropDowns(false);
                key = 0;
                return true;
            }
            [[fallthrough]];
        case VK_PRIOR:
        case VK_NEXT: {
            // The list handles its own copy of the key; the grid's key is then consumed.
            Word16 k = key;
            list->ProcessKeyDown(k, {});
            key = 0;
            return true;
        }
        case VK_RETURN:
            ApplyComboRow();
            key = 0;
            return true;
        case VK_ESCAPE:
        case VK_F4:
            CloseDropDowns(false);
            key = 0;
            return true;
        case VK_TAB:
            CloseDropDowns(false);
            // Tab closes the list but returns false, so the grid still handles the Tab.
            return false;
        default: return false;
    }
}

// ------------------------------------------------------------ searching

namespace {
// Keys 2000 ms or more apart start a new search text.
constexpr UInt64 kComboSearchExpiry = 2000;  // ms between keys of one search
QString FirstChars(const std::string& text, Integer length) {
    // Lengths here count QString code units, not std::string bytes.
    return QString::fromStdString(text).left(int(length));
}
Integer CharLength(const std::string& text) { return Integer(QString::fromStdString(text).size()); }
}  // namespace

bool TgrBaseGrid::ResetComboSearchText() {
    // Reports whether there was text to clear.
    bool had = !comboSearchText_.empty();
    comboSearchText_.clear();
    comboLastKeyTick_ = 0;
    return had;
}

void TgrBaseGrid::ExpireComboSearchText() {
    // Example: keys 1500 ms apart keep the text; 2000 ms apart clear it.
    if (CurrentClock().TickMs() - comboLastKeyTick_ >= kComboSearchExpiry) comboSearchText_.clear();
}

TgrBaseGrid* TgrBaseGrid::SelectedComboGrid() const {
    // A list is returned only while a combo is taken up for a cell.
    return comboSelected_ && workCombo_ ? workCombo_->ComboGrid() : nullptr;
}

Integer TgrBaseGrid::ComboValueCol(TgrBaseGrid* list) const {
    // Without a selected combo column 1 is used; the result stays within 1..Cols.
    Integer col = comboSelected_ && workCombo_ ? workCombo_->GetValueCol() : 1;
    return std::clamp<Integer>(col, 1, std::max<Integer>(1, list->Cols()));
}

std::string TgrBaseGrid::ComboRowText(Integer row) {
    TgrBaseGrid* list = SelectedComboGrid();
    // A row outside the list gives an empty text.
    if (!list || row < 1 || row > list->Rows()) return {};
    return list->GetCellValue(ComboValueCol(list), row).AsString();
}

void TgrBaseGrid::InitComboForCell(Integer dataCol, Integer dataRow) {
    // dropDownCol_ of -1 means no notification is pending; a second call for the open list does
    // nothing.
    if (dropDownCol_ >= 0) return;
    ResetComboSearchText();
    FireComboDropDown(dataCol, Variant(dataRow));
    dropDownCol_ = dataCol;
    dropDownRow_ = dataRow;
}

void TgrBaseGrid::EndComboForCell() {
    if (dropDownCol_ < 0) return;
    ResetComboSearchText();
    Integer col = dropDownCol_, row = dropDownRow_;
    // Cleared before the notification, so a call made during it returns at once.
    dropDownCol_ = dropDownRow_ = -1;
    FireComboRollUp(col, Variant(row));
    // The pointer may have left the button while the list was down.
    if (!IsDestroying()) TrackHotButton();
}

Integer TgrBaseGrid::ComboCompareCaseSensitive(const std::string& first, const std::string& second, Integer length) {
    // A non-positive length compares only emptiness: 0 when both are empty, 1 when the first has
    // text, otherwise -1.
    if (length <= 0) return first.empty() && second.empty() ? 0 : !first.empty() ? 1 : -1;
    // Independent of the machine's locale, so a sorted list sorts alike
    // everywhere.
    return FirstChars(first, length).compare(FirstChars(second, length), Qt::CaseSensitive);
}

Integer TgrBaseGrid::ComboCompareCaseInsensitive(const std::string& first, const std::string& second, Integer length) {
    if (length <= 0) return first.empty() && second.empty() ? 0 : !first.empty() ? 1 : -1;
    return FirstChars(first, length).compare(FirstChars(second, length), Qt::CaseInsensitive);
}

Integer TgrBaseGrid::ComboCompareOwn(const std::string& first, const std::string& second, Integer length) {
    Integer result = 0;
    DoComboCompareValue(first, second, result);
    // Both notifications get the same result by reference; the second runs last, so a value it
    // sets stands.
    DoComboLCompareValue(first, second, length, result);
    return result;
}

Integer TgrBaseGrid::ComboCompare(const std::string& first, const std::string& second, Integer length) {
    TgrBaseGrid* list = SelectedComboGrid();
    // Without a list the comparison is case sensitive.
    switch (list ? list->GetCompareType() : ctCaseSensitive) {
        case ctOwn: return ComboCompareOwn(first, second, length);
        case ctCaseInsensitive: return ComboCompareCaseInsensitive(first, second, length);
        case ctCaseSensitive: break;
    }
    return ComboCompareCaseSensitive(first, second, length);
}

bool TgrBaseGrid::ComboTextEquals(const std::string& first, const std::string& second) {
    Integer n = CharLength(first);
    // Equal only with the same length and a zero comparison over that length.
    return n == CharLength(second) && ComboCompare(first, second, n) == 0;
}

Integer TgrBaseGrid::SearchComboSorted(const std::string& text, Integer lo, Integer hi, Integer minLength,
                                       bool& found) {
    Integer row = 0;
    Integer textLength = CharLength(text);
    // Binary search that keeps looking for a longer matching prefix.
    while (hi >= lo) {
        Integer mid = (lo + hi) / 2;
        std::string s = ComboRowText(mid);
        // Only the shared prefix is compared.
        Integer n = std::min(CharLength(s), textLength);
        // Example: rows aa, abc, b and text ab: mid 2 (abc) matches two characters, so row 2 is
        // found and hi drops to 1; mid 1 (aa) is smaller, lo becomes 2 and the loop ends at row 2.
        Integer d = ComboCompare(s, text, n);
        if (d >= 1) {
            hi = mid - 1;
        } else if (d < 0 || n < minLength) {
            lo = mid + 1;
        } else {
            row = mid;
            found = true;
            minLength = n;
            Integer sLength = CharLength(s);
            // A longer row looks left for a closer one, a shorter row looks right, an equal-length
            // match stops the search.
            if (textLength < sLength) hi = mid - 1;
            else if (sLength < textLength) lo = mid + 1;
            else break;
        }
    }
    if (!found) {
        TgrBaseGrid* list = SelectedComboGrid();
        // Without a match, the row before the insertion point, kept within 1..Rows; e.g. lo 4 in a
        // three-row list gives 3, lo 1 gives 1.
        row = std::max<Integer>(std::min<Integer>(lo - 1, list ? list->Rows() : 0), 1);
    }
    return row;
}

Integer TgrBaseGrid::SearchComboLinear(const std::string& text, Integer lo, Integer hi, bool& found) {
    found = false;
    Integer best = 0, row = 0, textLength = CharLength(text);
    for (Integer r = lo; r <= hi; ++r) {
        std::string s = ComboRowText(r);
        Integer n = std::min(textLength, CharLength(s));
        // Only a longer match replaces the best; a match on the whole text stops. An empty text
        // never matches.
        if (ComboCompare(text, s, n) == 0 && n > best) {
            row = r;
            found = true;
            best = n;
            if (n == textLength) break;
        }
    }
    return row;
}

Integer TgrBaseGrid::FindComboRow(const std::string& text, bool full, bool& found) {
    found = false;
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list) return 0;
    Integer start = list->Rows() >= 1 ? list->CurrentDataRow() : 0;
    // An empty text starts at the first row, or 0 in an empty list.
    if (text.empty()) start = std::min<Integer>(1, list->Rows());
    Integer row = 0;
    // A sorted list with an empty text searches nothing and returns row 0, not found.
    if (list->GetValueColSorted() && !text.empty())
        row = SearchComboSorted(text, 1, list->Rows(), full ? CharLength(text) : 1, found);
    else if (!list->GetValueColSorted())
        row = SearchComboLinear(text, 1, list->Rows(), found);
    // An unsorted list without a match returns the start row.
    if (!found && !list->GetValueColSorted()) row = start;
    return row;
}

Integer TgrBaseGrid::FindNextComboRow(const std::string& key, bool& found) {
    found = false;
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list) return 0;
    Integer at = list->CurrentDataRow();
    if (list->GetValueColSorted()) {
        // At the last row the search starts over from the key alone.
        if (at >= list->Rows()) return FindComboRow(key, false, found);
        std::string next = ComboRowText(at + 1);
        // The next row with the same initial is taken, so repeated keys step through those rows.
        if (!next.empty() && ComboTextEquals(FirstChars(next, 1).toStdString(), key)) {
            found = true;
            return at + 1;
        }
        return FindComboRow(key, false, found);
    }
    // Unsorted lists search after the current row, then wrap round to the rows before it; without
    // a match the current row stays.
    Integer row = SearchComboLinear(key, at + 1, list->Rows(), found);
    if (!found) row = SearchComboLinear(key, 1, at - 1, found);
    return found ? row : at;
}

Integer TgrBaseGrid::ComboSearchSameKey(const std::string& key, bool& found) {
    std::string value = currentCell_ ? currentCell_->GetStoredValue().AsString() : std::string();
    // The current cell's stored value is preferred; the cell's data is used when it is empty.
    if (value.empty() && curDataCol_ >= 1 && curDataRow_ >= 1) value = GetCellValue(curDataCol_, curDataRow_).AsString();
    // When the value starts with the key, the key steps on from the current or nearest row instead
    // of starting over.
    if (!value.empty() && ComboTextEquals(FirstChars(value, 1).toStdString(), key)) {
        TgrBaseGrid* list = SelectedComboGrid();
        if (list && ComboTextEquals(value, ComboRowText(list->CurrentDataRow()))) return FindNextComboRow(key, found);
        bool dropped = false;
        // The row nearest the value; when it starts with the key, the search steps on from there.
        std::string near = ComboRowText(FindComboRow(value, false, dropped));
        if (!near.empty() && ComboTextEquals(FirstChars(near, 1).toStdString(), key))
            return FindNextComboRow(key, found);
    }
    return FindComboRow(key, false, found);
}

Integer TgrBaseGrid::ComboIncrementalSearch(const std::string& key, bool& found) {
    ExpireComboSearchText();
    found = false;
    Integer row = 0;
    if (!comboSearchText_.empty()) {
        std::string text = comboSearchText_ + key;
        row = FindComboRow(text, true, found);
        if (found) {
            std::string s = ComboRowText(row);
            // Found only when the row begins with the whole text; e.g. text abx against row ab
            // fails.
            found = CharLength(s) >= CharLength(text) &&
                    ComboTextEquals(FirstChars(s, CharLength(text)).toStdString(), text);
        }
        if (found) {
            comboSearchText_ = text;
        } else if (CharLength(comboSearchText_) == 1 && ComboTextEquals(comboSearchText_, key)) {
            row = ComboSearchSameKey(key, found);
            if (found) comboSearchText_ = key;
        }
    } else {
        row = FindComboRow(key, true, found);
        if (found) comboSearchText_ = key;
    }
    // The tick is recorded after every key, matched or not.
    comboLastKeyTick_ = CurrentClock().TickMs();
    return row;
}

Variant TgrBaseGrid::PickedComboValue(Integer row) {
    TgrBaseGrid* list = SelectedComboGrid();
    Variant value;
    // The notification may supply the value; otherwise the value column's text is used, and an
    // empty text leaves the value empty.
    FireComboGetValue(curDataCol_, Variant(curDataRow_), row, value);
    if (value.IsEmpty() && list) {
        std::string text = list->GetCellValue(ComboValueCol(list), row).AsString();
        if (!text.empty()) value = Variant(text);
    }
    return value;
}

Variant TgrBaseGrid::ComboSearchKey(char key) {
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list || list->GetAutoSearch() == asNone) return Variant();
    const std::string k = TypedText(key);
    if (k.empty()) return Variant();
    bool found = false;
    // Sorted lists search incrementally; unsorted lists step through rows sharing the key's
    // initial.
    Integer row = list->GetValueColSorted() ? ComboIncrementalSearch(k, found) : ComboSearchSameKey(k, found);
    if (!found || row == 0) return Variant();
    SelectComboRow(row);
    Variant value = PickedComboValue(row);
    // In an unsorted list a picked value that does not start with the key gives no value.
    if (!list->GetValueColSorted() && !value.IsEmpty() &&
        !ComboTextEquals(FirstChars(value.AsString(), 1).toStdString(), k))
        return Variant();
    return value;
}

void TgrBaseGrid::SelectComboRow(Integer row) {
    TgrBaseGrid* list = SelectedComboGrid();
    // Nothing happens for a row outside the list or the row already current.
    if (!list || row < 1 || row > list->Rows() || row == list->CurrentDataRow()) return;
    // Updates are locked while the row moves and the list scrolls.
    TgrUpdateLocked locked(*list);
    list->MoveToDataRow(row);
    Integer displayRow = list->DisplayRowOfData(row);
    Integer shown = std::max<Integer>(1, list->GetDropDownRows());
    Integer top = list->TopRow();
    switch (list->GetAutoSearch()) {
        // Example: five rows shown and display row 20: asTop gives 20, asBottom 16, asCenter 18.
        case asTop: top = displayRow; break;
        case asBottom: top = displayRow - shown + 1; break;
        case asCenter: top = displayRow - (shown - 1) / 2; break;
        case asNone: break;
    }
    // The top is kept between the first non-fixed row and the last row.
    top = std::clamp<Integer>(top, list->FixedRowTotal(), std::max(list->FixedRowTotal(), list->RowTotal() - 1));
    if (top != list->TopRow()) list->SetTopLeft(list->TopLeftCell().Col, top);
}

void TgrBaseGrid::LocateComboRow() {
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list || list->GetAutoSearch() == asNone) return;
    bool found = false;
    // The current cell's value when it has one, else the cell's data.
    std::string text = currentCell_ && !currentCell_->IsValueEmpty() ? currentCell_->GetStoredValue().AsString()
                                                                      : GetCellValue(curDataCol_, curDataRow_).AsString();
    SelectComboRow(FindComboRow(text, false, found));
}

bool TgrBaseGrid::ComboAutoFill(bool onExit) {
    // The cell's combo is taken up first, so SelectedComboGrid refers to it.
    SelectComboForCell(curDataCol_, curDataRow_);
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list || !list->GetAutoFill() || list->GetAutoSearch() == asNone) return false;
    // On exit, filling happens only when the combo converts case on exit.
    if (onExit && list->GetAutoFillConvertCase() != afcOnExit) return false;
    if (GetCurrentControlType() != ctText || !activeControl_) return false;
    std::string text = activeControl_->GetValue().AsString();
    if (text.empty()) return false;
    bool found = false;
    // A full search: in a sorted list a row must match the whole typed text.
    Integer row = FindComboRow(text, true, found);
    if (!found || row == 0) return false;
    SelectComboRow(row);
    AutoFillCellText(PickedComboValue(row), list->GetAutoFillConvertCase(), onExit);
    return true;
}

void TgrBaseGrid::AutoFillCellText(const Variant& value, TgrConvertCase convertCase, bool onExit) {
    // Only the grid's own edit control is filled.
    if (value.IsEmpty() || value.IsNull() || activeControl_ != editControl_.get()) return;
    std::string typed = activeControl_->GetValue().AsString();
    std::string full = value.AsString();
    QString t = QString::fromStdString(typed), v = QString::fromStdString(full);
    // The picked value must begin with the typed text under the list's comparison.
    if (!ComboTextEquals(typed, v.left(t.size()).toStdString())) return;
    // With equal lengths or on exit, text is replaced only when the lengths match, the texts
    // differ, and the case is converted on exit or on edit.
    if (v.size() == t.size() || onExit) {
        if (v.size() != t.size() || full == typed) return;
        if (!onExit && convertCase != afcOnEdit) return;
    }
    // The typed text ends at the caret: the filled-in part starts there.
    int selStart = int(t.size());
    // Example: typed ab and value Abcd give Abcd with afcOnEdit or on exit, otherwise ab plus cd,
    // abcd.
    std::string text = convertCase == afcOnEdit || onExit ? full : typed + v.mid(t.size()).toStdString();
    // The filled-in text is this cell's value, edited by the user.
    LockEditStart(false);
    activeControl_->SetValue(Variant(text));
    LockEditStart(true);
    ControlValueStored(true);
    // The filled-in tail is selected so further typing replaces it; e.g. ab filled to abcd selects
    // from 2 for 2.
    if (v.size() > t.size()) {
        activeControl_->SetSelStart(selStart);
        activeControl_->SetSelLength(int(v.size()) - selStart);
    } else {
        activeControl_->SetSelStart(selStart);
    }
}

Variant TgrBaseGrid::GetComboValue(Integer valueCol) {
    TgrBaseGrid* list = SelectedComboGrid();
    if (!list) return Variant();
    Integer row = list->CurrentDataRow();
    if (row < 1 || row > list->Rows()) return Variant();
    Variant value;
    FireComboGetValue(curDataCol_, Variant(curDataRow_), row, value);
    TgrControlType type = GetCurrentControlType();
    // Without a notification value, the list's value column is read, unless the cell has no
    // control type or the column is 0.
    if (value.IsEmpty() && type != ctNone && valueCol != 0) {
        value = list->GetCellValue(valueCol, row);
        // An empty list cell gives the control type's default when the list stores data.
        if (value.IsEmpty() && list->StoreData()) value = DefaultCellValue(type);
    } else if (type == ctText && !value.IsEmpty()) {
        // A notification value for a text cell is turned into text.
        value = Variant(value.AsString());
    }
    return value;
}

void TgrBaseGrid::ApplyComboValue(const Variant& value) {
    if (value.IsEmpty()) return;
    TgrControlType type = GetCurrentControlType();
    // A text cell takes a non-text value as its text.
    Variant v = type == ctText && !value.IsString() ? Variant(value.AsString()) : value;
    CheckCellValueType(type, v);
    SetCurrentCellValue(v, true, true);
}

bool TgrBaseGrid::SetCurrentCellValue(const Variant& value, bool selectText, bool flag) {
    if (value.IsEmpty() || !HasCurrentCell()) return false;
    Variant editValue = activeControl_ ? activeControl_->GetValue() : GetCellValue(curDataCol_, curDataRow_);
    // Nothing changes when the shown value has the same kind (text or not) and the same text.
    if (editValue.IsString() == value.IsString() && editValue.AsString() == value.AsString()) return false;
    TgrControlType type = GetCurrentControlType();
    // The whole text is selected after the edit, also when the edit throws.
    auto selectAll = [&] {
        if (!selectText || type != ctText || !activeControl_) return;
        activeControl_->SetSelStart(0);
        activeControl_->SetSelLength(int(QString::fromStdString(value.AsString()).size()));
    };
    try {
        // The edit may be refused, and then nothing changes.
        if (!BeginCellEdit()) return false;
        LockEditStart(false);
        if (activeControl_) activeControl_->SetValue(value);
        LockEditStart(true);
        // The value is stored only when the grid stores data and the current cell lies within the
        // data.
        if (storeData_ && curDataCol_ >= 1 && curDataCol_ <= Cols() && curDataRow_ >= 1 && curDataRow_ <= Rows())
            StoreCellValue(curDataCol_, curDataRow_, value, type);
        if (currentCell_) currentCell_->NoteEditedValue(value);
        FireCellEdit(curDataCol_, curDataRow_, true);
        // flag asks for a repaint of the current cell.
        if (flag) InvalidateDisplayCell(curDisplayCol_, curDisplayRow_);
    } catch (...) {
        selectAll();
        throw;
    }
    selectAll();
    return true;
}

void TgrBaseGrid::AutoFillOnEndEdit() {
    TgrDropDownStyle style;
    // Only text cells with an editable drop-down combo fill in on ending the edit.
    if (GetCurrentControlType() == ctText && ResolveButtonType(curDataCol_, curDataRow_, style) == btCombo &&
        style == ddDropDown)
        ComboAutoFill(true);
}

void TgrBaseGrid::ComboValueEdited(bool autoFill) {
    TgrDropDownStyle style;
    TgrButtonType button = ResolveButtonType(curDataCol_, curDataRow_, style);
    if (button != btCombo) return;
    SelectComboForCell(curDataCol_, curDataRow_);
    // Without auto fill, or for a drop-down list, only an open list follows the value.
    if (!autoFill || style == ddDropDownList) {
        if (droppedCombo_) LocateComboRow();
        return;
    }
    // A value that auto fill cannot complete still moves the list to its nearest row.
    if (!ComboAutoFill(false)) LocateComboRow();
}

void TgrBaseGrid::ComboCharKey(char key) {
    TgrDropDownStyle style;
    // Keys are ignored on read-only cells and cells without a combo button.
    if (ResolveButtonType(curDataCol_, curDataRow_, style) != btCombo || IsCurrentCellReadOnly())
        return;
    SelectComboForCell(curDataCol_, curDataRow_);
    // A drop-down list takes every key as a search; an editable combo only keys it accepts.
    if (style == ddDropDownList || ComboAcceptsKey(key)) ApplyComboValue(ComboSearchKey(key));
}

// ------------------------------------------------------------ sizing

Integer TgrBaseGrid::CalcDropDownWidth(Integer cols) {
    // A non-positive column count keeps the current width.
    if (cols <= 0) return Width();
    Integer width = 0, taken = 0;
    // Visible columns are counted until cols are taken; e.g. two columns over widths 60, hidden,
    // 40 give 100 plus border and row bar.
    for (Integer d = 1; d < ColTotal() && taken < cols; ++d) {
        TgrCol* col = gridCols_->ColAt(DataColOfDisplay(d));
        if (col && !col->Visible()) continue;
        width += GetColWidthAt(d);
        ++taken;
    }
    if (BorderStyle() == gbsSingle) width += 2;
    if (rowBarOn_) width += rowBarWidth_;
    return width;
}

Integer TgrBaseGrid::CalcDropDownHeight(Integer rows) {
    // A non-positive row count keeps the current height.
    if (rows <= 0) return Height();
    Integer visible = 0;
    for (Integer r = 1; r < RowTotal(); ++r)
        if (IsEnterableRow(r, false)) ++visible;
    Integer height = BorderStyle() == gbsSingle ? 2 : 0;
    if (headingOn_) height += headingHeight_;
    // Example: 8 rows asked, 3 enterable, heading 20, row height 18, single border: 2 + 20 + 3 ×
    // 18 = 76.
    return height + std::min<Integer>(rows, std::max<Integer>(1, visible)) * DefaultRowHeight();
}

void TgrBaseGrid::SetDropDownSize(Integer cols, Integer rows) {
    Integer width = 0, height = 0;
    CalcDropDownSize(cols, rows, width, height);
    DropDownSizeLocked sizeLocked(*this);
    if (width != Width() || height != Height()) SetBounds(Left(), Top(), width, height);
    UpdateScrollBars();
}

void TgrBaseGrid::ApplyDropDownSize(Integer cols, Integer rows, bool force) {
    Integer width = 0, height = 0;
    CalcDropDownSize(cols, rows, width, height);
    if (!force && width == Width() && height == Height()) return;
    DropDownSizeLocked sizeLocked(*this);
    // A shown drop-down is placed again: a taller list may have to open
    // above the cell.
    if (ownerGrid_ && ownerGrid_->IsComboDropDownShown() && ownerGrid_->DroppedCombo() &&
        ownerGrid_->DroppedCombo()->ComboGrid() == this)
        ownerGrid_->PositionComboDropDown(this, width, height);
    else
        SetBounds(Left(), Top(), width, height);
}

void TgrBaseGrid::CalcDropDownSize(Integer cols, Integer rows, Integer& width, Integer& height) {
    width = CalcDropDownWidth(cols);
    height = CalcDropDownHeight(rows);
    // The height of every row tells whether a vertical bar is needed.
    Integer allRows = CalcDropDownHeight(RowTotal());
    bool horzAllowed = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    bool vertAllowed = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    bool horzAlways = alwaysShowScrollBar_ == ssHorizontal || alwaysShowScrollBar_ == ssBoth;
    bool vertAlways = alwaysShowScrollBar_ == ssVertical || alwaysShowScrollBar_ == ssBoth;
    Integer heightBefore = height;
    // A bar appears where the shown part leaves columns or rows out.
    if (rows > 0 && horzAllowed && (CalcDropDownWidth(ColTotal()) > width || horzAlways))
        height += ScrollBarThickness;
    // The vertical test uses the height before the horizontal bar was added.
    if (cols > 0 && vertAllowed && (allRows > heightBefore || vertAlways)) width += ScrollBarThickness;
}
