/*
 * Helpers that read and drive the wizard's data-aware grids as a user sees them. Each one maps a
 * field name to a data column through ColumnOf and a bookmark to a window row through
 * WindowPositionOfDataRow. It then turns both into display positions before asking the grid for a
 * cell's text, colour, rectangle or painted pixel. A cell that is not shown gives a marker text,
 * clNone, false or the (-1, -1) point. The focus and click helpers succeed only when the keyboard
 * focus lands on the grid's widget or inside it.
 */
#include "app/tests/WizardTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "dbgrid/DBGrid.h"

TControl* AsControl(TgrDBGrid* grid) { return grid; }

// Data columns start at 1, so 0 is free to mean that no column shows the field; columns without a
// field are skipped.
int ColumnOf(TgrDBGrid* grid, const std::string& fieldName) {
    for (Integer c = 1; c <= grid->Cols(); ++c)
        if (TField* f = grid->FieldOfCol(c); f && f->FieldName() == fieldName) return c;
    return 0;
}

std::string ShownCellText(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row) {
    const int col = ColumnOf(grid, fieldName);
    // The marker text names the missing column, so a failed comparison in a test shows why it
    // failed.
    return col ? VarToStr(grid->GetCellValue(col, Variant(row))) : "<no column " + fieldName + ">";
}

TColor ShownCellColor(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row) {
    const int col = ColumnOf(grid, fieldName);
    if (!col) return clNone;
    grid->GetCellValue(col, Variant(row));
    const TColor color = grid->GetCellColor(col, Variant(row));
    // grColorNotSet means the cell has no colour of its own, so a cell shown in the plain colour
    // compares equal to the grid's own colour.
    return color == grColorNotSet ? grid->Color() : color;
}

bool TypeIntoShownCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row, const std::string& text) {
    const int col = ColumnOf(grid, fieldName);
    const Integer windowRow = grid->WindowPositionOfDataRow(Variant(row));
    // A window row of 0 means the record is not in the grid's window, and the current cell is
    // never moved there.
    if (!col || !windowRow) return false;
    grid->ChangeCurrentCell(grid->GetDisplayCol(col), grid->GetDisplayRow(windowRow));
    // EndCellEdit runs only after EditCurrentCell succeeded, and both must succeed.
    return grid->EditCurrentCell(text) && grid->EndCellEdit();
}

bool FocusCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row) {
    const int col = ColumnOf(grid, fieldName);
    const Integer windowRow = grid->WindowPositionOfDataRow(Variant(row));
    if (!col || !windowRow) return false;
    grid->ChangeCurrentCell(grid->GetDisplayCol(col), grid->GetDisplayRow(windowRow));
    grid->SetFocus();
    grid->Update();
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit in the cell's editor, a child of the grid's widget, which also counts.
    return focus && (focus == grid->Widget() || grid->Widget()->isAncestorOf(focus));
}

bool EditingACell(TgrDBGrid* grid) { return grid->IsCellEditing(); }

int ColumnCount(TgrDBGrid* grid) { return grid->Cols(); }

std::string ColumnHeading(TgrDBGrid* grid, int dataCol) {
    TgrCol* col = grid->Col(dataCol);
    return col ? col->GetHeading() : std::string();
}

TCellPoint CellPoint(TgrCustomDBGrid* grid, int dataCol, const TBookmark& row) {
    const Integer windowRow = grid->WindowPositionOfDataRow(Variant(row));
    if (!windowRow) return {};
    const TRect r = grid->CellRect(grid->GetDisplayCol(dataCol), grid->GetDisplayRow(windowRow));
    // An empty or inverted rectangle counts as a cell that is not shown.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return {};
    // Two pixels inside the top left corner: the cell's background.
    return {r.Left + 2, r.Top + 2};
}

bool RowWhollyShown(TgrCustomDBGrid* grid, const TBookmark& row) {
    const Integer windowRow = grid->WindowPositionOfDataRow(Variant(row));
    if (!windowRow) return false;
    const Integer displayRow = grid->GetDisplayRow(windowRow);
    const Integer top = grid->GetRowTop(displayRow);
    // Top 300 with height 20 in a client height of 310 ends at 320, which is cut off.
    return top >= 0 && top + grid->DisplayRowHeight(displayRow) <= grid->ClientHeight();
}

TColor PaintedColorAt(TgrCustomDBGrid* grid, TCellPoint at) {
    const QImage& surface = grid->Surface();
    if (at.X < 0 || at.Y < 0 || at.X >= surface.width() || at.Y >= surface.height()) return clNone;
    const QColor c = surface.pixelColor(at.X, at.Y);
    // The alpha is dropped and only red, green and blue go into the TColor.
    return RGB(static_cast<Byte>(c.red()), static_cast<Byte>(c.green()), static_cast<Byte>(c.blue()));
}

bool InvalidAt(TgrCustomDBGrid* grid, TCellPoint at) { return grid->IsInvalid(at.X, at.Y); }

TgrCustomDBGrid* AsDBGrid(TodcDBGrid* grid) { return grid; }

TgrCustomDBGrid* AsDBGrid(TgrDBGrid* grid) { return grid; }

QWidget* WidgetOf(TgrCustomDBGrid* grid) { return grid->Widget(); }

bool ClickCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row) {
    const TCellPoint at = CellPoint(grid, ColumnOf(grid, fieldName), row);
    if (at.X < 0) return false;
    QWidget* widget = grid->Widget();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(at.X, at.Y));
    // Processing events lets the click open the editor before the focus is read.
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

std::string FieldShownAt(TgrDBGrid* grid, int x) {
    const Integer displayCol = grid->ColAtX(x);
    if (displayCol < 1) return "";
    TField* field = grid->FieldOfCol(grid->DataColOfDisplay(displayCol));
    return field ? field->FieldName() : "";
}

int LeftColumn(TgrDBGrid* grid) { return grid->LeftCol(); }
