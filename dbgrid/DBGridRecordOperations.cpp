// The grid class's row operations in data mode: a bound grid's rows are a
// window over records, so what the grid class does by row number (counting
// rows, moving the current cell to a row) and a column the user sized are
// decided here by record.
#include "dbgrid/DBGrid.h"
#include "dbgrid/DBGridCols.h"

void TgrCustomDBGrid::NotifyRowCountChanged(Integer oldCount, Integer newCount) {
    if (!dataBound_) TgrBaseGrid::NotifyRowCountChanged(oldCount, newCount);
}

void TgrCustomDBGrid::MoveToRow(Integer displayRow, bool show, bool listBoxSelect, bool skipReadOnly) {
    // The current row follows the current record, never a row number.
    if (!dataBound_) TgrBaseGrid::MoveToRow(displayRow, show, listBoxSelect, skipReadOnly);
}

void TgrCustomDBGrid::ColResized(Integer dataCol) {
    // Only a width the user dragged counts as set: the widths the grid
    // gives its columns (from their fields, its default) stay defaults.
    if (!constructing_ && dataCol != -1 && userColSizing_)
        if (auto* col = dynamic_cast<TgrDBCol*>(Col(dataCol))) col->MarkWidthAssigned();
    TgrBaseGrid::ColResized(dataCol);
}
