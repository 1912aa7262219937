// Moving the view: the top-left scrolling cell is kept within the limits
// and on visible lines, the in-cell control leaves the screen for the
// move, the window pixels that stay visible are moved and only the strips
// they uncover repainted. Three scroll modes choose which pixels move, so
// that the previous current cell or row, which is repainted anyway, is not
// moved first. The pacing of auto-scroll steps by ScrollSpeed lives here
// too.

#include <algorithm>
#include <cstdlib>

#include "grid/GridScrollDelays.h"
#include "grid/TSGrid.h"
#include "platform/core/Clock.h"
#include "platform/gui/Forms.h"

namespace {

// W and F are the pixel ends of the fixed columns and fixed rows from the fixed layout; CW and CH
// are the client width and height.
struct FixedArea {
    Integer W = 0, F = 0, CW = 0, CH = 0;
};

FixedArea AreaOf(TgrBaseGrid& g) {
    TGridLayout_ts l;
    g.ComputeFixedLayout(l);
    return {l.Horz.FixedEnd, l.Vert.FixedEnd, g.ClientWidth(), g.ClientHeight()};
}

// Pixels move only while at least a fifth of the scrolling area stays.
bool KeepsFifth(Integer client, Integer fixed, Integer amount) {
    // Example: client 500, fixed 100, amount 60 gives 340 ≥ 80, so pixels move; amount 330 gives
    // 70 < 80, so the callers repaint the whole scrolling area instead.
    return double(client - (fixed + std::abs(amount))) >= double(client - fixed) / 5.0;
}
}  // namespace

// ------------------------------------------------------------ the top-left cell

void TgrBaseGrid::SetTopLeft(Integer col, Integer row) {
    // While layout is suspended the cell is stored as given, with no limits and no search for a
    // visible line; TopLeftMoved only notes the move then.
    if (IsLayoutSuspended()) {
        TCustomGrid_ts::SetTopLeftCell(col, row);
        return;
    }
    // The limits are applied only with a window, since without one the maximum top-left is 0.
    if (HasWindow()) {
        TCellCoord_ts max = GetMaxTopLeft();
        col = std::min(col, max.Col);
        row = std::min(row, max.Row);
    }
    Integer found = 0;
    // A line that cannot be found keeps the current left column or top row, so a failed search
    // leaves that axis where it is.
    col = FindVisibleCol(col, found) ? found : LeftCol();
    row = FindVisibleRow(row, found) ? found : TopRow();
    // An unchanged view returns before the in-cell control is touched.
    if (col == LeftCol() && row == TopRow()) return;
    // The control is shown again after the move only if it was showing before it.
    bool wasHidden = !controlShown_;
    HideCellControlIfShown(false);
    TCellCoord_ts current = current_;
    TCustomGrid_ts::SetTopLeftCell(col, row);
    if (!wasHidden) RefreshCellControl();
    // The base move may change current_; the old current cell is then repainted.
    if (!(current == current_)) InvalidateDisplayCell(current.Col, current.Row);
}

void TgrBaseGrid::TopLeftMoved(const TCellCoord_ts& oldTopLeft) {
    // While layout is suspended the move is only noted; the end of the
    // suspension reacts to it once.
    if (IsLayoutSuspended()) {
        pendingLayout_ |= 2u;
        return;
    }
    // Without a window nothing on screen can move, so the base reaction is skipped.
    if (HasWindow()) TCustomGrid_ts::TopLeftMoved(oldTopLeft);
}

void TgrBaseGrid::NotifyTopLeftChanged() {
    TCustomGrid_ts::NotifyTopLeftChanged();
    // Clamping after the base notice pulls a view beyond the limits back and, at the outermost
    // nesting, reports the change.
    ClampTopLeft();
}

// A target inside the fixed lines is raised to the first scrolling one; the insert row in last
// position counts as visible although it is not in the list.
bool TgrBaseGrid::FindVisibleLine(bool rows, Integer target, Integer& result) {
    TgrVisibleItems* list = rows ? visibleRows_.get() : visibleCols_.get();
    Integer fixed = rows ? FixedRowTotal() : FixedColTotal();
    Integer first = rows ? TopRow() : LeftCol();
    auto visible = [&](Integer i) {
        bool found = false;
        list->Find(i, found);
        return found || (rows && i == RowTotal() - 1 && IsInsertRowPos(i));
    };
    Integer c = std::max(target, fixed);
    if (visible(c)) {
        result = c;
        return true;
    }
    bool found = false;
    // Positions in the visible list are 1-based, so at - 1 below 1 means nothing precedes.
    Integer at = list->Find(c, found);  // the entry that would follow c
    Integer prev = at - 1 >= 1 ? list->Get(at - 1) : -1;
    Integer next = at <= list->VisibleCount() ? list->Get(at) : -1;
    bool prevOk = prev >= fixed && prev > 0;
    bool nextOk = next > c;
    // A target before the view prefers the previous visible line, any other the next. Example:
    // visible rows 1, 2, 5, 6, top row 5, target 3 gives 2; with top row 2 it gives 5.
    if (target < first) {
        if (prevOk) result = prev;
        else if (nextOk) result = next;
        else return false;
    } else {
        if (nextOk) result = next;
        else if (prevOk) result = prev;
        else return false;
    }
    return true;
}

// ------------------------------------------------------------ scroll modes

void TgrBaseGrid::SetScrollMode(TgrScrollMode mode) {
    // The previous cell's rectangle is recorded before the move, because the area scrolls keep its
    // pixels out of the moved part.
    scrollMode_ = mode;
    TCellCoord_ts prev = PreviousCell();
    prevCellRect_ = CellRect(prev.Col, prev.Row);
    if (!prevCellRect_.IsEmpty()) {
        // The left edge is inset by three pixels, and pulled back one pixel left and up when the
        // focus cell has a single or double border.
        prevCellRect_.Left += 3;
        if (IsFocusCell(prev.Col, prev.Row) && (focusBorder_ == fbSingle || focusBorder_ == fbDouble)) {
            --prevCellRect_.Left;
            --prevCellRect_.Top;
        }
    }
    prevRowRect_ = CellRect(0, prev.Row);
}

void TgrBaseGrid::ScrollWithMode(Integer col, Integer row, TgrScrollMode mode) {
    SetScrollMode(mode);
    // The destructor restores the scroll mode even when the move raises.
    struct Reset {
        TgrBaseGrid& g;
        ~Reset() { g.ResetScrollMode(); }
    } reset{*this};
    bool colMoves = col != LeftCol(), rowMoves = row != TopRow();
    // A move on both axes goes through SetTopLeft as one move, so it arrives as one diagonal
    // scroll.
    if (colMoves && rowMoves) SetTopLeft(col, row);
    else if (colMoves) SetLeftCol(col);
    else if (rowMoves) SetTopRow(row);
}

void TgrBaseGrid::ScrollDrawArea(Integer dx, Integer dy, const TGridLayout_ts& layout) {
    // With no painting possible now, the whole grid waits for the next paint.
    if (!CanPaintNow()) {
        Invalidate();
        return;
    }
    switch (scrollMode_) {
        case smKeepCell: ScrollKeepingCell(dx, dy, layout); break;
        case smKeepRow: ScrollRowAreaAroundRow(dy); break;
        default: ScrollPlain(dx, dy, layout); break;
    }
}

void TgrBaseGrid::ScrollPlain(Integer dx, Integer dy, const TGridLayout_ts& layout) {
    // Single-axis moves have their own strip routines; diagonal moves go to the base scroll.
    if (dx == 0 && dy < 0) ScrollRowAreaUp(dy);
    else if (dx == 0 && dy > 0) ScrollRowAreaDown(dy);
    else if (dx < 0 && dy == 0) ScrollColAreaLeft(dx);
    else if (dx > 0 && dy == 0) ScrollColAreaRight(dx);
    else TCustomGrid_ts::ScrollDrawArea(dx, dy, layout);
}

void TgrBaseGrid::ScrollKeepingCell(Integer dx, Integer dy, const TGridLayout_ts& layout) {
    // A vertical move with no previous cell rectangle falls back to keeping the whole previous
    // row.
    if (dy == 0) ScrollColAreaAroundCell(dx);
    else if (dx != 0) TCustomGrid_ts::ScrollDrawArea(dx, dy, layout);
    else if (prevCellRect_.IsEmpty()) ScrollRowAreaAroundRow(dy);
    else ScrollRowAreaAroundCell(dy);
}

// ------------------------------------------------------------ area scrolls

void TgrBaseGrid::ScrollClientArea(Integer left, Integer top, Integer right, Integer bottom, Integer amount,
                                   bool horizontal) {
    // In right-to-left layout the rectangle is mirrored and the horizontal amount negated, so the
    // pixels move the way the columns do.
    TRect r = MirroredX(TRect(left, top, right, bottom));
    if (horizontal && UseRightToLeftAlignment()) amount = -amount;
    // The same rectangle is source and clip, so pixels outside it stay put.
    ScrollWindow(horizontal ? amount : 0, horizontal ? 0 : amount, r, r);
}

// The bottom is the last visible row's bottom, or the insert row's when it is shown, plus the
// horizontal grid line, never past the client height; a row not on screen gives the client height.
Integer TgrBaseGrid::GetRowsBottom() {
    if (!HasWindow()) return 0;
    TgrVisibleItems* list = visibleRows_.get();
    Integer count = list->VisibleCount();
    Integer last = count > 0 ? list->Get(count) : 0;
    if (InsertRowShown()) last = RowTotal() - 1;
    TRect r = CellRectRaw(0, last);
    Integer bottom = r.IsEmpty() ? ClientHeight() : r.Bottom + horzLineWidth_;
    return std::min<Integer>(bottom, ClientHeight());
}

// Whole rows from the top row are added while they fit. Example: F 20, amount -30, height 200,
// rows of 40: 50, 90, 130, 170, then 210 does not fit, so 170.
Integer TgrBaseGrid::GetRowAreaExtent(Integer amount) {
    if (!HasWindow()) return 0;
    FixedArea a = AreaOf(*this);
    Integer extent = a.F + std::abs(amount);
    for (Integer r = TopRow(); r < RowTotal(); ++r) {
        Integer h = GetRowHeightAt(r);
        if (extent + h > a.CH) break;
        extent += h;
    }
    return extent;
}

Integer TgrBaseGrid::GetColAreaExtent(Integer amount) {
    if (!HasWindow()) return 0;
    FixedArea a = AreaOf(*this);
    Integer extent = a.W + std::abs(amount);
    for (Integer c = LeftCol(); c < ColTotal(); ++c) {
        Integer w = GetColWidthAt(c);
        if (extent + w > a.CW) break;
        extent += w;
    }
    return extent;
}

namespace {
// A strip whose pixels the move left stale: marked for the next paint,
// which draws it with everything else that waits (the parts waiting before
// the move moved with its pixels). Painting those at once as well would
// paint the grid twice for one scroll, the new row's append among them.
void DeferStrip(TgrBaseGrid& g, const TRect& strip) { g.InvalidateRect(strip); }
}  // namespace

void TgrBaseGrid::ScrollRowAreaUp(Integer dy) {
    FixedArea a = AreaOf(*this);
    if (!KeepsFifth(a.CH, a.F, dy)) {
        InvalidateRect(TRect(0, a.F, a.CW, a.CH));
        return;
    }
    // With the example above, rows from F to 170 move up 30 and the strip from 140 down is stale.
    Integer bottom = std::min(a.CH, GetRowAreaExtent(dy));
    if (topFocusBoundary_) {
        // The one-pixel line just above the scrolling area is painted at once, before the pixels
        // move.
        InvalidateRect(TRect(0, a.F - 1, a.CW, a.F));
        Update();
    }
    ScrollClientArea(0, a.F, a.CW, bottom, dy, false);
    DeferStrip(*this, TRect(0, bottom + dy, a.CW, a.CH));
}

void TgrBaseGrid::ScrollRowAreaDown(Integer dy) {
    FixedArea a = AreaOf(*this);
    if (!KeepsFifth(a.CH, a.F, dy)) {
        InvalidateRect(TRect(0, a.F, a.CW, a.CH));
        return;
    }
    ScrollClientArea(0, a.F, a.CW, GetRowsBottom(), dy, false);
    // The uncovered strip starts one pixel above the fixed end, so the line under the fixed rows
    // is redrawn too.
    DeferStrip(*this, TRect(0, a.F - 1, a.CW, a.F + dy));
}

void TgrBaseGrid::ScrollColAreaLeft(Integer dx) {
    FixedArea a = AreaOf(*this);
    if (!KeepsFifth(a.CW, a.W, dx)) {
        InvalidateRect(MirroredX(TRect(a.W, 0, a.CW, a.CH)));
        return;
    }
    Integer right = std::min(a.CW, GetColAreaExtent(dx));
    if (leftFocusBoundary_) {
        InvalidateRect(MirroredX(TRect(a.W - 1, 0, a.W, a.CH)));
        Update();
    }
    ScrollClientArea(a.W, 0, right, a.CH, dx, true);
    DeferStrip(*this, MirroredX(TRect(right + dx, 0, a.CW, a.CH)));
}

void TgrBaseGrid::ScrollColAreaRight(Integer dx) {
    FixedArea a = AreaOf(*this);
    if (!KeepsFifth(a.CW, a.W, dx)) {
        InvalidateRect(MirroredX(TRect(a.W, 0, a.CW, a.CH)));
        return;
    }
    ScrollClientArea(a.W, 0, a.CW, a.CH, dx, true);
    DeferStrip(*this, MirroredX(TRect(a.W - 1, 0, a.W + dx, a.CH)));
}

namespace {
// Unlike DeferStrip, the strip and everything else waiting is painted at once.
void RepaintStrip(TgrBaseGrid& g, const TRect& strip) {
    DeferStrip(g, strip);
    g.Update();
}
}  // namespace

void TgrBaseGrid::ScrollRowAreaAroundCell(Integer dy) {
    FixedArea a = AreaOf(*this);
    const TRect& p = prevCellRect_;
    if (dy < 0) {
        // If the previous cell stays below the fixed rows after the move, only the pixels above it
        // move; everything from its new top down is repainted, the cell included.
        if (p.Bottom + dy > a.F) {
            ScrollClientArea(0, a.F, a.CW, p.Top, dy, false);
            DeferStrip(*this, TRect(0, p.Top + dy, a.CW, a.CH));
        } else {
            ScrollRowAreaUp(dy);
        }
    } else if (dy > 0) {
        if (p.Top + dy < a.CH) {
            // Only the pixels below the previous cell move down; the strip from the fixed rows to
            // the cell's new bottom is repainted.
            ScrollClientArea(0, p.Bottom, a.CW, GetRowsBottom(), dy, false);
            TRect strip(0, a.F, a.CW, p.Bottom + dy);
            ValidateRect(strip);
            InvalidateRect(strip);
        } else {
            ScrollRowAreaDown(dy);
        }
    }
    Update();
}

void TgrBaseGrid::ScrollColAreaAroundCell(Integer dx) {
    FixedArea a = AreaOf(*this);
    const TRect& p = prevCellRect_;
    if (dx < 0) {
        // Subtracting three takes away the inset added in SetScrollMode.
        ScrollClientArea(a.W, 0, p.Left - 3, a.CH, dx, true);
        RepaintStrip(*this, MirroredX(TRect(p.Left + dx - 3, 0, a.CW, a.CH)));
    } else if (dx > 0) {
        ScrollClientArea(p.Right, 0, a.CW, a.CH, dx, true);
        RepaintStrip(*this, MirroredX(TRect(a.W, 0, p.Right + dx, a.CH)));
    }
}

void TgrBaseGrid::ScrollRowAreaAroundRow(Integer dy) {
    FixedArea a = AreaOf(*this);
    const TRect& q = prevRowRect_;
    if (dy < 0) {
        ScrollClientArea(0, a.F, a.CW, q.Top, dy, false);
        RepaintStrip(*this, TRect(0, q.Top + dy, a.CW, a.CH));
    } else if (dy > 0) {
        // The moved area starts below the previous row's grid line, but never inside the fixed
        // rows.
        Integer b = std::max<Integer>(q.Bottom + horzLineWidth_, a.F);
        ScrollClientArea(0, b, a.CW, GetRowsBottom(), dy, false);
        RepaintStrip(*this, TRect(0, a.F, a.CW, b + dy));
    }
}

// ------------------------------------------------------------ auto-scroll pacing

Integer TgrBaseGrid::ScrollDelayFor(Integer screenX, Integer screenY, Integer direction) {
    // High and low speed use fixed delays; any other speed measures the pointer's distance.
    return scrollSpeed_ == spHigh  ? kHighSpeedDelay
           : scrollSpeed_ == spLow ? kLowSpeedDelay
                                   : VariableScrollDelay(screenX, screenY, direction);
}

bool TgrBaseGrid::ScrollDelayElapsed(Integer screenX, Integer screenY, Integer direction) {
    // A zero high-speed delay returns at once and leaves the timer untouched.
    if (scrollSpeed_ == spHigh && kHighSpeedDelay == 0) return true;
    Integer delay = ScrollDelayFor(screenX, screenY, direction);
    UInt64 now = CurrentClock().TickMs();
    // Zero means no wait is running, so the first call starts one.
    if (scrollDelayStart_ == 0) scrollDelayStart_ = now;
    // The wait does not block: the auto-scroll loop waits for the rest and
    // asks again.
    if (now - scrollDelayStart_ >= UInt64(delay)) {
        // The timer is reset so the next step waits its full delay again.
        scrollDelayStart_ = 0;
        return true;
    }
    return false;
}

// Direction 0 measures horizontally, 1 vertically, 2 both. The distance is how far the pointer
// lies past the data area's edge; the range is at most 30 pixels and no more than the room between
// that edge and the screen's edge.
Integer TgrBaseGrid::VariableScrollDelay(Integer screenX, Integer screenY, Integer direction) {
    TPoint p = ScreenToClient(TPoint(screenX, screenY));
    FixedArea a = AreaOf(*this);
    TPoint corner = ClientToScreen(TPoint(a.W, a.F));
    Integer range = 30, horz = 0, vert = 0;
    if (direction == 0 || direction == 2) {
        if (p.X >= a.CW) {
            horz = p.X - a.CW;
            range = std::min<Integer>(range, Screen->Width() - screenX);
        } else if (p.X <= a.W) {
            horz = a.W - p.X;
            // corner.X is the screen position of the fixed columns' end, the room to the screen's
            // left edge.
            range = std::min<Integer>(range, corner.X);
        }
    }
    if (direction == 1 || direction == 2) {
        Integer rowsBottom = GetRowsBottom();
        if (p.Y >= rowsBottom) {
            vert = p.Y - rowsBottom;
            range = std::min<Integer>(range, Screen->Height() - screenY);
        } else if (p.Y <= a.F) {
            vert = a.F - p.Y;
            range = std::min<Integer>(range, corner.Y);
        }
    }
    // A grid reaching past the screen's edge leaves no range to measure in:
    // the step goes at full speed rather than dividing by nothing.
    if (range <= 0) return kHighSpeedDelay;
    Integer distance = std::min(direction == 2 ? std::max(horz, vert) : direction == 1 ? vert : horz, range);
    // Example: distance 20 in range 30 gives two thirds of the gap between the delays, which
    // reaches half the low delay whenever the high delay is below it, so the step goes at high
    // speed.
    Integer s = distance * std::abs(kLowSpeedDelay - kHighSpeedDelay) / range;
    return s >= kLowSpeedDelay / 2 ? kHighSpeedDelay : kLowSpeedDelay;
}
