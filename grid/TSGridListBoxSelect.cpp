// The selection of one row and the list-box selection: in a list box that
// selects single rows (gmListBox, rsSingle) the current row is the one
// selected row after every press and every row selection.

#include <algorithm>

#include "grid/TSGrid.h"

void TgrBaseGrid::SelectOnlyRow(Integer row, bool noPaint) {
    if (RowTotal() < 2) return;
    if (row < 1 || row >= RowTotal()) row = 1;
    TgrSelectionPaintLock lock(*this, !noPaint);
    if (!noPaint) {
        PaintSelectedRows(1, row - 1, false);
        PaintSelectedRows(row + 1, LastShownRow(), false);
    }
    // A row selected already is never shown unselected in between.
    bool was = IsDisplayRowSelected(row);
    DeselectAllRows();
    if (was) SelectDisplayRows(row, row);
    Integer old = curDisplayRow_;
    ChangeCurrentCell(curDisplayCol_, row);
    if (old != row && noPaint) {
        InvalidateDisplayCell(0, old);
        InvalidateDisplayCell(0, row);
    } else if (old != row) {
        RepaintRowBarCell(old);
        if (was) DrawRowIndicatorSelected(row);
        else DrawRowIndicator(row);
    }
    if (!was) {
        SelectDisplayRows(row, row);
        if (noPaint) InvalidateRow(row);
        else PaintRowRangeSelection(row, row, true);
    }
    // A drag that follows goes on from the current cell.
    rowDragEnd_ = curDisplayRow_;
    colDragEnd_ = curDisplayCol_;
    CheckCurrentCellChanged();
}

void TgrBaseGrid::SyncListBoxSelection(bool noPaint) {
    if (!IsListBoxSelect()) return;
    if (gridStatus_ == gsNormal || (gridStatus_ == gsRowsSelected && !IsCurrentRowSelected()))
        SelectOnlyRow(curDisplayRow_, noPaint);
}
