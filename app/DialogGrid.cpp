/*
 * Wraps a data-aware grid in two bindings, each owning its grid and a private data source through
 * which the grid reaches the dataset. TDialogGrid turns zero-based row numbers into dataset
 * bookmarks by walking from the first record. It uses those bookmarks to read cells, find the
 * selected and top rows, and move the dataset's cursor when a row is chosen. TDialogRecordGrid
 * addresses cells of the dataset's current row by column number from 1 and forwards key presses
 * and cell loads to its callbacks. EndGridEditsOnOk makes a dialog's OK close commit pending grid
 * edits first.
 */
#include "app/DialogGrid.h"

#include <algorithm>

#include "app/RecordWalk.h"
#include "dbgrid/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Forms.h"

namespace {
// Pixels a column takes per character of its width.
constexpr int kCharWidth = 8;
}  // namespace

TDialogGrid::TDialogGrid(TComponent* owner, TWinControl* parent, const std::string& name) : TComponent(owner) {
    SetName(name + "Binding");
    // The grid belongs to this binding and goes with it.
    grid_ = new TodcDBGrid(this);
    grid_->SetName(name);
    grid_->SetParent(parent);
    grid_->SetFieldState(fsCustomized);
    grid_->SetGridMode(gmListBox);
    grid_->SetRowSelectMode(rsSingle);
    source_ = new TDataSource(this);
    grid_->SetDataSource(source_);
    // Clicks on an empty grid are swallowed, so the callbacks fire only when there is a row for
    // the dataset to stand on; ClickRow and DblClickRow repeat the same guard.
    grid_->OnClick = [this](TObject*) {
        if (OnClick && RowCount() > 0) OnClick();
    };
    grid_->OnDblClick = [this](TObject*) {
        if (OnDblClick && RowCount() > 0) OnDblClick();
    };
}

TDialogGrid::~TDialogGrid() = default;

void TDialogGrid::AddColumn(const std::string& heading, const std::string& fieldName, int width) {
    // Widths are clamped to at least one character. The new column is always the last, so its grid
    // index is the new count: adding a third column sets Cols to 3 and configures column 3.
    columns_.push_back({heading, fieldName, std::max(width, 1)});
    const auto n = static_cast<Integer>(columns_.size());
    grid_->SetCols(n);
    TgrCol* col = grid_->GetCol(Variant(n));
    col->SetFieldName(fieldName);
    col->SetHeading(heading);
    // Eight pixels per character plus eight, so a width of 10 characters gives 88 pixels.
    col->SetWidth(columns_.back().Width * kCharWidth + 8);
}

void TDialogGrid::SetDataSet(TDataSet* dataSet) {
    source_->SetDataSet(dataSet);
    // Columns are rebuilt only when a dataset is attached; detaching with nullptr leaves the
    // grid's columns as they are.
    if (dataSet) grid_->RebuildColumns(true, false, true);
}

TDataSet* TDialogGrid::DataSet() const { return source_->DataSet(); }

void TDialogGrid::SetBounds(int left, int top, int width, int height) { grid_->SetBounds(left, top, width, height); }

int TDialogGrid::RowCount() const {
    TDataSet* data = DataSet();
    // A missing or inactive dataset counts as zero rows, which is the range every row-indexed
    // method checks against.
    return data && data->Active() ? data->RecordCount() : 0;
}

TBookmark TDialogGrid::BookmarkOf(int row) const {
    TDataSet* data = DataSet();
    // A row outside 0..RowCount-1 yields an empty bookmark, which RowText and Choose treat as no
    // such row.
    if (!data || row < 0 || row >= RowCount()) return {};
    TBookmark mark;
    // The walk moves the dataset's cursor, so it runs inside KeepingPosition. Row 3, for example,
    // is reached by First and then MoveBy(3).
    KeepingPosition(data, [&] {
        data->First();
        data->MoveBy(row);
        mark = data->GetBookmark();
    });
    return mark;
}

std::string TDialogGrid::RowText(int row) const {
    const TBookmark mark = BookmarkOf(row);
    if (mark.empty()) return {};
    std::string line;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        // Grid columns count from 1, so columns_[k] is grid column k+1. The row is named by its
        // bookmark passed as a string Variant.
        std::string cell = grid_->GetCellValue(static_cast<Integer>(k) + 1, Variant(std::string(mark))).AsString();
        const auto width = static_cast<std::size_t>(columns_[k].Width);
        if (cell.size() > width) cell.resize(width);
        // Each cell but the last is cut or padded to its width plus one blank. With widths 4 and
        // 6, the cells "Alphabet" and "x" give "Alph x".
        if (k + 1 < columns_.size()) cell.append(width - cell.size() + 1, ' ');
        line += cell;
    }
    return line;
}

int TDialogGrid::SelectedRow() const {
    TDataSet* data = DataSet();
    if (!data || RowCount() == 0) return -1;
    const TBookmark here = data->GetBookmark();
    // Each BookmarkOf call walks again from the first record, so the search compares every earlier
    // row's bookmark with the current one until a match.
    for (int row = 0; row < RowCount(); ++row)
        if (data->CompareBookmarks(BookmarkOf(row), here) == 0) return row;
    return -1;
}

int TDialogGrid::TopRow() const {
    const Variant top = grid_->GetTopDataRow();
    TDataSet* data = DataSet();
    if (!data || top.IsEmpty()) return -1;
    // The grid reports its top row as a Variant holding the bookmark text; an empty Variant means
    // no row is shown.
    const TBookmark mark(top.AsString());
    for (int row = 0; row < RowCount(); ++row)
        if (data->CompareBookmarks(BookmarkOf(row), mark) == 0) return row;
    return -1;
}

TWinControl* TDialogGrid::Control() const { return grid_; }

void TDialogGrid::Choose(int row) {
    TDataSet* data = DataSet();
    const TBookmark mark = BookmarkOf(row);
    if (!data || mark.empty()) return;
    // Moving the dataset's cursor is what selects the row. An unknown row leaves the cursor where
    // it was.
    data->GotoBookmark(mark);
}

void TDialogGrid::ClickRow(int row) {
    // Choose runs first so the callback finds the dataset standing on the clicked row, as after a
    // real click.
    Choose(row);
    if (OnClick && RowCount() > 0) OnClick();
}

void TDialogGrid::DblClickRow(int row) {
    Choose(row);
    if (OnDblClick && RowCount() > 0) OnDblClick();
}

bool TDialogGrid::EndEdit() { return grid_->PostEdit(); }

// ---------------------------------------------------------------- one row

TDialogRecordGrid::TDialogRecordGrid(TComponent* owner, TWinControl* parent, const std::string& name)
    : TComponent(owner) {
    SetName(name + "Binding");
    // The grid belongs to this binding and goes with it.
    grid_ = new TodcDBGrid(this);
    grid_->SetName(name);
    grid_->SetParent(parent);
    grid_->SetFieldState(fsCustomized);
    grid_->SetRowSelectMode(rsNone);
    source_ = new TDataSource(this);
    grid_->SetDataSource(source_);
    grid_->OnKeyPress = [this](TObject*, char& key) {
        if (OnKeyPress) OnKeyPress(key);
    };
    grid_->OnCellLoaded = [this](TObject*, Integer dataCol, const Variant&, Variant& value) {
        // Null and empty cell values reach OnCellLoaded as an empty string. The column number is
        // passed on unchanged.
        if (OnCellLoaded) OnCellLoaded(static_cast<int>(dataCol), value.IsNull() || value.IsEmpty() ? std::string() : value.AsString());
    };
}

TDialogRecordGrid::~TDialogRecordGrid() = default;

void TDialogRecordGrid::SetBounds(int left, int top, int width, int height) {
    grid_->SetBounds(left, top, width, height);
}

// A negative count becomes zero columns.
void TDialogRecordGrid::SetCols(int count) { grid_->SetCols(std::max(count, 0)); }

int TDialogRecordGrid::Cols() const { return static_cast<int>(grid_->Cols()); }

void TDialogRecordGrid::SetColumn(int dataCol, const std::string& fieldName, const std::string& heading) {
    // Column numbers outside 1..Cols are ignored silently; FieldName and Heading return an empty
    // string for them.
    if (dataCol < 1 || dataCol > Cols()) return;
    TgrCol* col = grid_->GetCol(Variant(dataCol));
    col->SetFieldName(fieldName);
    col->SetHeading(heading);
    col->SetWidth(40);
    // A column given its field is shown, whether or not the field is one
    // of the table's visible fields (the key's point values are not).
    col->SetVisible(true);
}

std::string TDialogRecordGrid::FieldName(int dataCol) const {
    return dataCol >= 1 && dataCol <= Cols() ? grid_->GetCol(Variant(dataCol))->FieldName() : std::string();
}

std::string TDialogRecordGrid::Heading(int dataCol) const {
    return dataCol >= 1 && dataCol <= Cols() ? grid_->GetCol(Variant(dataCol))->GetHeading() : std::string();
}

void TDialogRecordGrid::SetDataSet(TDataSet* dataSet) {
    source_->SetDataSet(dataSet);
    if (dataSet) grid_->RebuildColumns(true, false, true);
}

Variant TDialogRecordGrid::CurrentRow() const {
    TDataSet* data = source_->DataSet();
    // Without an active, non-empty dataset, the grid calls get an empty string Variant in place of
    // a bookmark.
    if (!data || !data->Active() || data->IsEmpty()) return Variant(std::string());
    return Variant(std::string(data->GetBookmark()));
}

std::string TDialogRecordGrid::CellText(int dataCol) {
    const Variant v = grid_->GetCellValue(dataCol, CurrentRow());
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

void TDialogRecordGrid::SetCellColor(int dataCol, std::int32_t color) { grid_->SetCellColor(dataCol, CurrentRow(), color); }

std::int32_t TDialogRecordGrid::CellColor(int dataCol) { return grid_->GetCellColor(dataCol, CurrentRow()); }

void TDialogRecordGrid::TypeKey(char& key) {
    if (OnKeyPress) OnKeyPress(key);
}

bool TDialogRecordGrid::EndEdit() { return grid_->EndCellEdit(); }

void EndGridEditsOnOk(TCustomForm* dialog, std::vector<std::function<bool()>> endEdits) {
    // The edit list is moved into the handler, which replaces whatever OnCloseQuery the dialog had
    // before.
    dialog->OnCloseQuery = [dialog, endEdits = std::move(endEdits)](TObject*, bool& canClose) {
        // Only an OK close runs the edits; any other close leaves them unposted. The first refusal
        // stops the loop, so later grids are not tried and the dialog stays open.
        if (dialog->ModalResult() != mrOk) return;
        for (const auto& endEdit : endEdits)
            if (!endEdit()) {
                canClose = false;
                return;
            }
    };
}

TWinControl* TDialogRecordGrid::Control() const { return grid_; }
