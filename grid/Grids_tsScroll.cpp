// The movement side of the grid base: the top-left cell and how the window
// pixels follow it, the scroll bars, the current cell and the selection
// between the current cell and the anchor, and exactly which cells a
// selection change repaints.

#include <algorithm>
#include <cstdlib>

#include "grid/Grids_ts.h"

namespace {
// Scroll bars range from 0 to this whenever the grid can scroll.
constexpr Integer kScrollRange = 127;

// The sum of extent + line width over the cells from a to b (exclusive),
// negative when b < a; fails when it passes limit.
bool AxisDistance(const TAxisLayout_ts& axis, Integer from, Integer to, Integer limit, Integer& result) {
    // The sum runs over the cells between the lower and the higher index, so it is the same
    // whichever way the move goes. Each cell adds its extent plus one grid line, so extents 50 and
    // 60 with a line width of 1 give 112.
    Integer lo = std::min(from, to), hi = std::max(from, to);
    Integer sum = 0;
    for (Integer i = lo; i < hi; ++i) {
        sum += axis.ExtentOf(i) + axis.LineWidth;
        // Stops as soon as the total passes the limit. In that case result is left untouched and
        // the caller repaints everything instead of shifting pixels.
        if (sum > limit) return false;
    }
    // Scrolling forward moves the contents back, toward the origin, so the sign is flipped. Going
    // from cell 2 to cell 4 with the cells above gives -112, and going from 4 back to 2 gives
    // +112.
    result = to > from ? -sum : sum;
    return true;
}
}  // namespace

// Fills out with at most four rectangles that together cover the symmetric difference of a and b,
// and returns how many were written. The shared part is left out, so it is not repainted.
int SelectionDifferenceRects(const TRect& a, const TRect& b, TRect out[4]) {
    int n = 0;
    TRect inter;
    // When the rectangles do not overlap, each one that is not empty is returned whole.
    if (!IntersectRect(inter, a, b)) {
        if (!a.IsEmpty()) out[n++] = a;
        if (!b.IsEmpty()) out[n++] = b;
        return n;
    }
    // Each strip comes from the one rectangle that reaches past the
    // intersection on that side; left and right strips take that
    // rectangle's full height, top and bottom strips the intersection's
    // width, so no two overlap.
    const TRect* left = a.Left < inter.Left ? &a : (b.Left < inter.Left ? &b : nullptr);
    const TRect* right = a.Right > inter.Right ? &a : (b.Right > inter.Right ? &b : nullptr);
    const TRect* top = a.Top < inter.Top ? &a : (b.Top < inter.Top ? &b : nullptr);
    const TRect* bottom = a.Bottom > inter.Bottom ? &a : (b.Bottom > inter.Bottom ? &b : nullptr);
    // For a=(0,0,10,10) and b=(5,5,15,15) the intersection is (5,5,10,10). The strips are left
    // (0,0,5,10) and top (5,0,10,5) from a, then right (10,5,15,15) and bottom (5,10,10,15) from
    // b.
    if (left) out[n++] = TRect(left->Left, left->Top, inter.Left, left->Bottom);
    if (top) out[n++] = TRect(inter.Left, top->Top, inter.Right, inter.Top);
    if (right) out[n++] = TRect(inter.Right, right->Top, right->Right, right->Bottom);
    if (bottom) out[n++] = TRect(inter.Left, inter.Bottom, inter.Right, bottom->Bottom);
    return n;
}

// ------------------------------------------------------------ current cell

void TCustomGrid_ts::ResetPositions() {
    // The old current cell is kept so that CurrentCellMoved fires only when the cell really
    // changes.
    TCellCoord_ts oldCurrent = current_;
    topLeft_ = {fixedColTotal_, fixedRowTotal_};
    current_ = topLeft_;
    anchor_ = topLeft_;
    // With row selection the anchor sits in the last column, so the selection spans the whole row.
    if (gridOptions_ & gxRowSelect) anchor_.Col = colTotal_ - 1;
    if (!(oldCurrent == current_)) CurrentCellMoved(oldCurrent);
}

void TCustomGrid_ts::MoveCurrentCell(Integer col, Integer row, bool show, bool moveAnchor) {
    // An out-of-range cell raises an error, while a cell that CanSelectCell refuses is ignored
    // without a sound. Nothing changes in either case.
    if (col < 0 || col >= colTotal_ || row < 0 || row >= rowTotal_) RaiseGridIndexError();
    if (!CanSelectCell(col, row)) return;
    // The selection is recorded before the anchor moves, so that SelectionChanged can repaint only
    // what differs.
    TCellRange_ts oldSelection = SelectionRange();
    TCellCoord_ts oldCurrent = current_;
    current_ = {col, row};
    if (!(gridOptions_ & gxAlwaysShowEditor)) CloseEditor();
    // The anchor follows the current cell unless range selection is on and the caller asked to
    // keep it. Keeping it is what lets the selection stretch.
    if (moveAnchor || !(gridOptions_ & gxRangeSelect)) {
        anchor_ = current_;
        if (gridOptions_ & gxRowSelect) anchor_.Col = colTotal_ - 1;
    }
    // With row selection the current cell's column is pinned to the first scrolling column,
    // whatever column was asked for.
    if (gridOptions_ & gxRowSelect) current_.Col = fixedColTotal_;
    if (!(oldCurrent == current_)) CurrentCellMoved(oldCurrent);
    if (show) ScrollCellIntoView(current_);
    SelectionChanged(oldSelection);
    RepaintCell(oldCurrent.Col, oldCurrent.Row);
    RepaintCell(col, row);
}

void TCustomGrid_ts::ExtendAnchor(const TCellCoord_ts& cell) {
    // Stretching the selection needs range selection without editing. Otherwise this falls back to
    // a plain move of both the current cell and the anchor.
    if (!((gridOptions_ & gxRangeSelect) && !(gridOptions_ & gxEditing))) {
        MoveCurrentCell(cell.Col, cell.Row, true, true);
        return;
    }
    TCellRange_ts oldSelection = SelectionRange();
    // Only the anchor moves here. The current cell stays put, so the selection is the rectangle
    // between the two.
    anchor_ = cell;
    if (gridOptions_ & gxRowSelect) anchor_.Col = colTotal_ - 1;
    ScrollCellIntoView(cell);
    SelectionChanged(oldSelection);
}

// Moves first, so that PlaceEditor and Click see the new current cell.
void TCustomGrid_ts::FocusCellAt(Integer col, Integer row, bool moveAnchor) {
    MoveCurrentCell(col, row, true, moveAnchor);
    PlaceEditor();
    Click();
}

void TCustomGrid_ts::SelectionChanged(const TCellRange_ts& oldRange) {
    if (!Widget()) return;
    TRect pieces[4];
    // Both ranges are turned into pixels, and only the strips where the old and new selections
    // differ are invalidated.
    int n = SelectionDifferenceRects(RangePixels(oldRange, true), RangePixels(SelectionRange(), true), pieces);
    for (int i = 0; i < n; ++i) InvalidateArea(pieces[i]);
}

// Mask bits 1, 2, 4 and 8 step the anchor left, right, up and down. Each step stops at the edge of
// the scrolling cells, so a mask of 5 at fixed column 1, row 3 moves only up.
void TCustomGrid_ts::AutoExtendSelection(unsigned mask) {
    TCellCoord_ts cell = anchor_;
    if ((mask & 1) && cell.Col > fixedColTotal_) --cell.Col;
    if ((mask & 2) && cell.Col < colTotal_ - 1) ++cell.Col;
    if ((mask & 4) && cell.Row > fixedRowTotal_) --cell.Row;
    if ((mask & 8) && cell.Row < rowTotal_ - 1) ++cell.Row;
    if (!(cell == anchor_)) ExtendAnchor(cell);
}

// ---------------------------------------------------------------- top-left

void TCustomGrid_ts::ScrollCellIntoView(const TCellCoord_ts& cell) {
    if (!Widget()) return;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    // A cell that is already fully visible needs no scrolling.
    if (cell.Col <= layout.Horz.LastFullCell && cell.Row <= layout.Vert.LastFullCell && cell.Col >= topLeft_.Col &&
        cell.Row >= topLeft_.Row)
        return;
    TCellCoord_ts old = topLeft_;
    // The last possible top-left cell is worked out from the layout before topLeft_ changes.
    TCellCoord_ts last = LastTopLeft(cell, layout);
    // Pending painting is flushed while the pixels still match the old top-left cell, before the
    // scroll in TopLeftMoved moves them.
    Update();
    // A fixed cell is always shown: it never becomes the first scrolling
    // cell.
    if (cell.Col < topLeft_.Col) topLeft_.Col = std::max(cell.Col, fixedColTotal_);
    else if (cell.Col > layout.Horz.LastFullCell) topLeft_.Col = last.Col;
    if (cell.Row < topLeft_.Row) topLeft_.Row = std::max(cell.Row, fixedRowTotal_);
    else if (cell.Row > layout.Vert.LastFullCell) topLeft_.Row = last.Row;
    // TopLeftMoved runs only if one of the axes actually changed.
    if (!(old == topLeft_)) TopLeftMoved(old);
}

// Takes the coordinates as given, with no clamping. Callers keep them inside the scrolling range.
void TCustomGrid_ts::SetTopLeftCell(Integer col, Integer row) {
    TCellCoord_ts next{col, row};
    if (next == topLeft_) return;
    TCellCoord_ts old = topLeft_;
    Update();
    topLeft_ = next;
    TopLeftMoved(old);
}

void TCustomGrid_ts::SetLeftCol(Integer col) {
    if (col != topLeft_.Col) SetTopLeftCell(col, topLeft_.Row);
}

void TCustomGrid_ts::SetTopRow(Integer row) {
    if (row != topLeft_.Row) SetTopLeftCell(topLeft_.Col, row);
}

void TCustomGrid_ts::TopLeftMoved(const TCellCoord_ts& oldTopLeft) {
    SyncScrollPos();
    TGridLayout_ts layout;
    ComputeLayout(layout);
    Integer dx = 0, dy = 0;
    // The limit is the pixel extent of the scrolling area on that axis. If the move is farther
    // than that, no old pixels stay on screen, so the whole grid is repainted instead.
    bool fits = AxisDistance(layout.Horz, oldTopLeft.Col, topLeft_.Col, layout.Horz.GridEnd - layout.Horz.FixedEnd, dx) &&
                AxisDistance(layout.Vert, oldTopLeft.Row, topLeft_.Row, layout.Vert.GridEnd - layout.Vert.FixedEnd, dy);
    if (fits) ScrollDrawArea(dx, dy, layout);
    else RepaintAll();
    NotifyTopLeftChanged();
}

// Blits the parts of the client area whose content survives the move. When both axes move, the
// fixed-row strip shifts only sideways, the fixed-column strip only vertically, and the body both
// ways.
void TCustomGrid_ts::ScrollDrawArea(Integer dx, Integer dy, const TGridLayout_ts& l) {
    auto move = [&](TRect r, Integer x, Integer y) {
        // In right-to-left mode each rectangle is mirrored across the client width and the
        // horizontal shift is negated.
        if (rightToLeft_) {
            Integer w = ClientWidth();
            r = TRect(w - r.Right, r.Top, w - r.Left, r.Bottom);
            x = -x;
        }
        ScrollWindow(x, y, r, r);
    };
    if (dy == 0) {
        // A purely horizontal move also shifts the fixed rows above the body, starting right of
        // the fixed columns.
        move(TRect(l.Horz.FixedEnd, 0, l.Horz.ClientExtent, l.Vert.ClientExtent), dx, 0);
    } else if (dx != 0) {
        move(TRect(l.Horz.FixedEnd, 0, l.Horz.ClientExtent, l.Vert.FixedEnd), dx, 0);
        move(TRect(0, l.Vert.FixedEnd, l.Horz.FixedEnd, l.Vert.ClientExtent), 0, dy);
        move(TRect(l.Horz.FixedEnd, l.Vert.FixedEnd, l.Horz.ClientExtent, l.Vert.ClientExtent), dx, dy);
    } else {
        // A purely vertical move shifts the full width below the fixed rows, fixed columns
        // included.
        move(TRect(0, l.Vert.FixedEnd, l.Horz.ClientExtent, l.Vert.ClientExtent), 0, dy);
    }
    if (gridOptions_ & gxRowSelect) RepaintRange(SelectionRange());
}

void TCustomGrid_ts::ScrollCells(Integer dx, Integer dy) {
    TGridLayout_ts layout;
    ComputeLayout(layout);
    ScrollDrawArea(dx, dy, layout);
}

// ------------------------------------------------------------- scroll bars

void TCustomGrid_ts::SyncScrollRange() {
    // The sizes below are measured as if neither bar were shown, so the ranges come out right
    // whether or not a bar appears.
    if (scrollBarKind_ == ssNone || !Widget() || !Showing()) return;
    Integer width = ClientWidth(), height = ClientHeight();
    if (ScrollBarShown(sbHorizontal)) height += ScrollBarThickness;
    if (ScrollBarShown(sbVertical)) width += ScrollBarThickness;
    TCellCoord_ts remembered = topLeft_;
    TScrollStyle kind = scrollBarKind_;
    // While the kind reads ssNone, SyncScrollPos and nested calls of this method return at once.
    // The catch block and the code after it put the real kind back.
    scrollBarKind_ = ssNone;
    try {
        bool flushed = false;
        auto horizontal = [&] {
            if (kind != ssHorizontal && kind != ssBoth) return;
            // A single column scrolls by pixels. A 500-pixel column in a 300-pixel client gets the
            // range 0 to 200.
            if (colTotal_ == 1) {
                SetScrollRange(sbHorizontal, 0, std::max(0, GetColWidthAt(0) - ClientWidth()));
                return;
            }
            TGridLayout_ts layout;
            ComputeLayoutFor(layout, width, height);
            TCellCoord_ts m = LastTopLeft({colTotal_ - 1, rowTotal_ - 1}, layout);
            // The bar spans 0 to 127 only when the last top-left column lies past the fixed ones.
            // Otherwise its range is 0.
            SetScrollRange(sbHorizontal, 0, fixedColTotal_ < m.Col ? kScrollRange : 0);
            // If the grid grew or the data shrank so that the remembered top-left cell lies past
            // the new last one, it is pulled back. Pending painting is flushed once, before the
            // first such change.
            if (m.Col < remembered.Col) {
                if (!flushed) Update();
                flushed = true;
                topLeft_.Col = m.Col;
            }
        };
        horizontal();
        // The height is read again because the horizontal bar may have just appeared or gone.
        height = ClientHeight();
        Integer clientWidthBefore = ClientWidth();
        if (kind == ssVertical || kind == ssBoth) {
            TGridLayout_ts layout;
            ComputeLayoutFor(layout, width, height);
            TCellCoord_ts m = LastTopLeft({colTotal_ - 1, rowTotal_ - 1}, layout);
            SetScrollRange(sbVertical, 0, fixedRowTotal_ < m.Row ? kScrollRange : 0);
            if (m.Row < remembered.Row) {
                if (!flushed) Update();
                flushed = true;
                topLeft_.Row = m.Row;
            }
        }
        // A change in the vertical bar alters the client width, so the horizontal range is
        // computed again.
        if (ClientWidth() != clientWidthBefore) {
            width = ClientWidth();
            horizontal();
        }
    } catch (...) {
        scrollBarKind_ = kind;
        throw;
    }
    scrollBarKind_ = kind;
    SyncScrollPos();
    // The top-left cell is moved only after the real kind is restored, so that the scroll bar
    // positions are updated.
    if (!(topLeft_ == remembered)) TopLeftMoved(remembered);
}

void TCustomGrid_ts::SyncScrollPos() {
    if (!Widget() || scrollBarKind_ == ssNone) return;
    TGridLayout_ts layout;
    ComputeLayout(layout);
    TCellCoord_ts m = LastTopLeft({colTotal_ - 1, rowTotal_ - 1}, layout);
    auto update = [&](TScrollBarKind bar, Integer pos) {
        if (GetScrollPos(bar) != pos) SetScrollPos(bar, pos);
    };
    if (scrollBarKind_ == ssHorizontal || scrollBarKind_ == ssBoth) {
        Integer pos;
        if (colTotal_ == 1) {
            Integer w = GetColWidthAt(0), room = ClientWidth() - layout.Horz.FixedEnd;
            // A positive offset that leaves blank space to the right of the column is corrected by
            // a pixel scroll. That scroll sets the bar itself, which is why this method returns
            // here.
            if (pixelScrollOffset_ >= 1 && w - pixelScrollOffset_ < room) {
                // The offset shows empty space after the column: correct it.
                HandleScroll(true, 4, w - room, true);
                return;
            }
            pos = pixelScrollOffset_;
            if (rightToLeft_) pos = w - room - pos;
        } else {
            // The scroll position is proportional between the first scrolling cell and the last
            // top-left cell. With 1 fixed column and a last top-left column of 11, column 6 gives
            // 5*127/10, about 64.
            pos = MulDiv(topLeft_.Col - fixedColTotal_, kScrollRange, m.Col - fixedColTotal_);
            if (rightToLeft_) pos = kScrollRange - pos;
        }
        update(sbHorizontal, pos);
    }
    if (scrollBarKind_ == ssVertical || scrollBarKind_ == ssBoth)
        update(sbVertical, MulDiv(topLeft_.Row - fixedRowTotal_, kScrollRange, m.Row - fixedRowTotal_));
}

Integer TCustomGrid_ts::ScrollStep(const TAxisLayout_ts& axis, Integer first, Integer d, Integer code, Integer thumb,
                                   Integer min, Integer max) const {
    // Codes 0 and 1 step one cell back or forward, and 2 and 3 step one page. Codes 4 and 5 map
    // the thumb's 0 to 127 onto min to max, 6 and 7 jump to the ends, and any other code leaves
    // first unchanged.
    switch (code) {
        case 0: return first - d;
        case 1: return first + d;
        // A page back moves by the number of cells that fit before the first scrolling cell, and
        // always by at least one.
        case 2: return first - d * std::max(1, axis.FirstScrollCell - AxisLastFirstCell(axis, axis.FirstScrollCell));
        case 3: return first + d * std::max(1, axis.LastFullCell - axis.FirstScrollCell);
        case 5:
            if (!(gridOptions_ & gxThumbTracking)) return first;
            [[fallthrough]];
        case 4:
            // With min 1 and max 11, thumb 127 gives 11. A mirrored right-to-left scroll, where d
            // is -1, counts from max instead and gives 1.
            if (rightToLeft_ && d != 1) return max - MulDiv(thumb, max - min, kScrollRange);
            return min + MulDiv(thumb, max - min, kScrollRange);
        case 6: return min;
        case 7: return max;
        default: return first;
    }
}

void TCustomGrid_ts::HandleScroll(bool horizontal, Integer code, Integer thumb, bool mirror) {
    // Only horizontal scrolling is mirrored, and only when the caller asks for it in right-to-left
    // mode.
    Integer direction = rightToLeft_ && mirror ? -1 : 1;
    if (Showing() && CanFocus() && TabStop() && !Designing() && !Focused()) SetFocus();
    if (horizontal && colTotal_ == 1) {
        PixelScroll(code, thumb, direction);
        return;
    }
    TGridLayout_ts layout;
    ComputeLayout(layout);
    TCellCoord_ts m = LastTopLeft({colTotal_ - 1, rowTotal_ - 1}, layout);
    const TAxisLayout_ts& axis = horizontal ? layout.Horz : layout.Vert;
    Integer min = horizontal ? fixedColTotal_ : fixedRowTotal_;
    Integer max = horizontal ? m.Col : m.Row;
    Integer d = horizontal ? direction : 1;
    Integer first = horizontal ? topLeft_.Col : topLeft_.Row;
    Integer result = ScrollStep(axis, first, d, code, thumb, min, max);
    // Hidden lines are passed over.
    while (result >= min && result < max && result < axis.CellCount && axis.ExtentOf(result) <= 0) {
        Integer next = ScrollStep(axis, result, d, code, thumb, min, max);
        if (next == result) break;
        result = next;
    }
    // The upper bound is raised to at least min, so the clamp still has a valid range when the
    // grid cannot scroll and max is below min.
    result = std::clamp(result, min, std::max(min, max));
    TCellCoord_ts next = topLeft_;
    (horizontal ? next.Col : next.Row) = result;
    if (!(next == topLeft_)) SetTopLeftCell(next.Col, next.Row);
}

void TCustomGrid_ts::PixelScroll(Integer code, Integer thumb, Integer d) {
    TGridLayout_ts layout;
    ComputeLayout(layout);
    Integer w = GetColWidthAt(0), room = ClientWidth() - layout.Horz.FixedEnd, p = pixelScrollOffset_;
    // When the column fits in the room left of the client, the offset can only be 0.
    Integer last = std::max(0, w - room);
    Integer next = p;
    Canvas()->Font()->Assign(*Font());
    // The font is assigned before measuring, so that one line step equals the width of a "0" in
    // the grid's font. A page step is the visible room.
    Integer step = Canvas()->TextWidth("0");
    switch (code) {
        case 0: next = p - d * step; break;
        case 1: next = p + d * step; break;
        case 2: next = p - d * room; break;
        case 3: next = p + d * room; break;
        case 5:
            if (!(gridOptions_ & gxThumbTracking)) break;
            [[fallthrough]];
        case 4: next = rightToLeft_ ? w - room - thumb : thumb; break;
        case 6: next = 0; break;
        case 7: next = w - room; break;
        default: break;
    }
    // With w 500 and room 300, a page forward from 150 asks for 450 and is clamped to 200.
    next = std::clamp(next, 0, last);
    if (next == p) return;
    pixelScrollOffset_ = next;
    // The contents move opposite to the offset: raising the offset by 50 shifts the pixels 50 to
    // the left.
    ScrollCells(p - next, 0);
    RepaintRange({0, 0, 0, fixedRowTotal_});
    // The repaints are flushed before the bar position is synced to the new offset.
    Update();
    SyncScrollPos();
}
