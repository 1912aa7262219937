#pragma once
// Reading the wizard's data-aware grids in its window tests, as the user
// sees them. Kept in a source file of its own: the grid's headers and the
// database components' headers (which the store dialogs bring) may not
// meet in one source file.

#include <string>

#include "platform/data/DataTypes.h"
#include "platform/gui/Graphics.h"

class TgrDBGrid;
class TgrCustomDBGrid;
class TodcDBGrid;
class QWidget;
class TControl;

// A grid as the control it is.
TControl* AsControl(TgrDBGrid* grid);

// The grid's data column showing a field; 0 when none does.
int ColumnOf(TgrDBGrid* grid, const std::string& fieldName);
// The text and the colour of the field's cell in the record `row` (a
// bookmark), loaded as the grid shows it; a cell without a colour of its
// own shows the grid's.
std::string ShownCellText(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row);
TColor ShownCellColor(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row);
// Types text into the field's cell of the record `row` and leaves the
// cell, as the user does; false when the grid refused.
bool TypeIntoShownCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row, const std::string& text);
// Makes the field's cell of the record `row` the grid's current cell and
// gives the grid the keyboard focus (its cell's editor, where the grid
// shows one on the current cell), nothing typed yet; false when the cell
// is not shown or the focus went elsewhere.
bool FocusCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row);
// Whether the grid edits a cell: something was typed into it.
bool EditingACell(TgrDBGrid* grid);
// Where the user clicks on a cell (data column, record bookmark): a point
// inside it in the grid's client pixels, away from its text; (-1, -1) when
// the cell is not shown.
struct TCellPoint {
    int X = -1, Y = -1;
};
TCellPoint CellPoint(TgrCustomDBGrid* grid, int dataCol, const TBookmark& row);
// One left click on the field's cell of the record `row`, as the user
// clicks; true when the cell was shown and the keyboard focus went into the
// grid (its cell editor, for a text cell).
bool ClickCell(TgrDBGrid* grid, const std::string& fieldName, const TBookmark& row);
// Whether the row of the record `row` (a bookmark) lies wholly in the
// grid's client area (above a horizontal scroll bar): its top edge below
// the headings, its bottom edge not cut off.
bool RowWhollyShown(TgrCustomDBGrid* grid, const TBookmark& row);
// The colour painted at that point of the grid's surface (what the screen
// shows once the invalid region is painted), and whether the point lies in
// the invalid region (waiting to be painted again).
TColor PaintedColorAt(TgrCustomDBGrid* grid, TCellPoint at);
bool InvalidAt(TgrCustomDBGrid* grid, TCellPoint at);
// A dialog's grid as the data-aware grid it is, and a grid's window.
TgrCustomDBGrid* AsDBGrid(TodcDBGrid* grid);
TgrCustomDBGrid* AsDBGrid(TgrDBGrid* grid);
QWidget* WidgetOf(TgrCustomDBGrid* grid);
// The errors grid's column count and the heading of a column.
int ColumnCount(TgrDBGrid* grid);
std::string ColumnHeading(TgrDBGrid* grid, int dataCol);
// The field of the column the grid shows at pixel x of its client area (""
// for the row bar or no column), and the display position of the first
// scrolling column shown.
std::string FieldShownAt(TgrDBGrid* grid, int x);
int LeftColumn(TgrDBGrid* grid);
