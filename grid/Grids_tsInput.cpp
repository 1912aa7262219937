// The interactive side of the grid base: the mouse state machine
// (selecting, resizing and moving lines, with a 60 ms timer while the
// pointer is held past the cells), the resize zone and its cursors, the
// default keyboard, and the in-place editor with the grid's side of editing.

#include <algorithm>

#include <QKeyEvent>
#include <QString>

#include "grid/Grids_ts.h"
#include "platform/core/Clock.h"
#include "platform/gui/Forms.h"

namespace {
constexpr Cardinal kDragTimerMs = 60;
}

// ------------------------------------------------------------ resize zone

void TCustomGrid_ts::SizingHit(Integer x, Integer y, const TGridLayout_ts& l, TGridState_ts& state, Integer& index,
                               Integer& position, Integer& offset) {
    // The outputs start as "no hit"; position and offset are written only on a hit, so a caller
    // reads them only when state is not gstNormal.
    state = gstNormal;
    index = -1;
    TGridOptions_ts options = gridOptions_;
    // In design mode the design options are added, so lines can be resized in the designer even
    // when the grid's own options forbid sizing.
    if (Designing()) options |= designGridOptions_;
    if (!(options & (gxRowSizing | gxColSizing))) return;
    auto axisTest = [&](const TAxisLayout_ts& a, Integer n, TGridState_ts hitState) {
        Integer lw = a.LineWidth;
        // The hit zone is at least 7 pixels wide and centred on a thin line. With a 1-pixel line,
        // lead is 3 and zone is 7, so for a cell ending at e = 100 any n from 97 to 104 hits.
        Integer zone = std::max(lw, 7);
        Integer lead = lw < 7 ? (7 - lw) / 2 : 0;
        Integer e = a.FixedEnd;
        // Only scrolling cells are tested, so fixed lines cannot be resized here. Starting at
        // FixedEnd, e becomes the pixel just after cell i and before its line.
        for (Integer i = a.FirstScrollCell; i < a.CellCount; ++i) {
            e += a.ExtentOf(i);
            // A cell that ends past GridEnd is cut off, so the walk stops there.
            if (e > a.GridEnd) break;
            if (e - lead <= n && n <= e - lead + zone) {
                state = hitState;
                position = e;
                offset = e - n;
                index = i;
                return;
            }
            e += lw;
        }
        // When the last shown cell is cut off at the client edge, the lead pixels before the edge
        // still hit. The index is then LastFullCell + 1, which may lie past the last line; MouseUp
        // checks it against the count.
        if (a.GridEnd == a.ClientExtent && a.ClientExtent - lead <= n && n <= a.ClientExtent) {
            state = hitState;
            position = a.ClientExtent;
            offset = a.ClientExtent - n;
            index = a.LastFullCell + 1;
        }
    };
    // Under right-to-left alignment x is mirrored, so the test runs in left-laid-out pixels.
    Integer hx = rightToLeft_ ? ClientWidth() - x : x;
    // Column sizing is hit only in the fixed rows, right of the fixed columns. Row sizing is hit
    // only in the fixed columns, below the fixed rows.
    if (hx > l.Horz.FixedEnd && (options & gxColSizing)) {
        if (y < l.Vert.FixedEnd) axisTest(l.Horz, hx, gstColSizing);
    } else if (y > l.Vert.FixedEnd && (options & gxRowSizing) && hx < l.Horz.FixedEnd) {
        axisTest(l.Vert, y, gstRowSizing);
    }
}

bool TCustomGrid_ts::IsOnSizingLine(Integer x, Integer y) {
    // While any mouse mode is active, including selecting or moving, the point counts as on a
    // sizing line.
    if (mouseState_ != gstNormal) return true;
    TGridLayout_ts l;
    ComputeLayout(l);
    TGridState_ts state;
    Integer index, position, offset;
    SizingHit(x, y, l, state, index, position, offset);
    return state != gstNormal;
}

TCursor TCustomGrid_ts::CursorAt(Integer x, Integer y) {
    // A sizing drag in progress keeps its split cursor even after the pointer leaves the zone;
    // otherwise the zone under the point decides.
    TGridState_ts state = mouseState_;
    if (state == gstNormal) {
        TGridLayout_ts l;
        ComputeLayout(l);
        Integer index, position, offset;
        SizingHit(x, y, l, state, index, position, offset);
    }
    if (state == gstRowSizing) return crVSplit;
    if (state == gstColSizing) return crHSplit;
    // Outside every resize zone the control's own cursor is shown.
    return Cursor();
}

bool TCustomGrid_ts::CursorRequest(int x, int y, TCursor& cursor) {
    cursor = CursorAt(x, y);
    return true;
}

// ---------------------------------------------------------------- markers

void TCustomGrid_ts::DrawSizeLine(const TGridLayout_ts& l) {
    TCanvas* c = Canvas();
    // The pen is saved and restored so that this XOR drawing leaves the canvas pen as ordinary
    // painting expects.
    TPen saved;
    saved.Assign(*c->Pen());
    c->Pen()->SetStyle(psDot);
    // XOR mode makes a second identical draw erase the line. Callers therefore draw once to show
    // it and once more at the same sizePos_ to hide it; sizePos_ may change only between a hide
    // and the next show.
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clWhite);
    // sizePos_ is a client pixel here (MouseDown mirrors it under right-to-left). The line runs
    // across the cells up to the GridEnd of the other axis.
    if (mouseState_ == gstRowSizing) {
        c->MoveTo(0, sizePos_);
        c->LineTo(l.Horz.GridEnd, sizePos_);
    } else {
        c->MoveTo(sizePos_, 0);
        c->LineTo(sizePos_, l.Vert.GridEnd);
    }
    c->Pen()->Assign(saved);
}

void TCustomGrid_ts::DrawMoveMarker() {
    TCanvas* c = Canvas();
    TPen saved;
    saved.Assign(*c->Pen());
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetWidth(5);
    c->Pen()->SetColor(clWhite);
    // The marker lies on the edge the moved line would land against: the bottom of the target when
    // moving down, the top when moving up. For example, moving row 3 to row 6 draws it at the
    // bottom of row 6.
    if (mouseState_ == gstRowMoving) {
        TRect r = CellPixels(0, moveToIndex_);
        Integer y = moveFromIndex_ < moveToIndex_ ? r.Bottom : r.Top;
        c->MoveTo(0, y);
        c->LineTo(ClientWidth(), y);
    } else {
        TRect r = CellPixels(moveToIndex_, 0);
        bool after = moveFromIndex_ < moveToIndex_;
        // Columns run from the right under right-to-left alignment, so "after" becomes the left
        // edge there.
        if (rightToLeft_) after = !after;
        Integer x = after ? r.Right : r.Left;
        c->MoveTo(x, 0);
        c->LineTo(x, ClientHeight());
    }
    c->Pen()->Assign(saved);
}

void TCustomGrid_ts::DragScroll(Integer n, Integer cellIndex, const TAxisLayout_ts& axis, bool horizontal) {
    // n is a client pixel; on the horizontal axis it is mirrored so it can be compared with the
    // left-laid-out axis values.
    if (horizontal && rightToLeft_) n = ClientWidth() - n;
    Integer lastLine = axis.CellCount - 1;
    // In these cases the target cannot change: the pointer's cell is already the target, the
    // target is already the first movable line with the pointer over the fixed part, or it is the
    // last line with the pointer past the grid. Returning before either DrawMoveMarker call keeps
    // the XOR marker shown once.
    if (cellIndex == moveToIndex_ || (moveToIndex_ == axis.FixedCount && n < axis.FixedEnd) ||
        (moveToIndex_ == lastLine && n > axis.GridEnd))
        return;
    // This hides the marker at the old target before moveToIndex_ changes; the call at the end
    // shows it at the new one.
    DrawMoveMarker();
    Integer target = cellIndex;
    // With the pointer over the fixed part, the target is the first scrolling cell. If lines lie
    // before it, one line is scrolled back (code 0) and the layout is read again. Update paints
    // the scrolled cells before the marker is drawn over them.
    if (n < axis.FixedEnd) {
        target = axis.FirstScrollCell;
        if (moveToIndex_ > axis.FixedCount) {
            HandleScroll(horizontal, 0, 0, false);
            Update();
            TGridLayout_ts l;
            ComputeLayout(l);
            target = (horizontal ? l.Horz : l.Vert).FirstScrollCell;
        }
    } else if (n >= axis.FullCellsEnd) {
        target = axis.LastFullCell;
        if (moveToIndex_ == axis.LastFullCell && moveToIndex_ != lastLine) {
            HandleScroll(horizontal, 1, 0, false);
            Update();
            TGridLayout_ts l;
            ComputeLayout(l);
            target = (horizontal ? l.Horz : l.Vert).LastFullCell;
        }
    } else if (cellIndex < 0) {
        target = moveToIndex_;
    }
    TPoint p = lastMouse_;
    // The descendant may change the target or refuse it. On refusal moveToIndex_ stays, and the
    // marker is drawn back where it was.
    bool accepted = horizontal ? AcceptColumnDragTarget(moveFromIndex_, target, p)
                               : AcceptRowDragTarget(moveFromIndex_, target, p);
    if (accepted) moveToIndex_ = target;
    DrawMoveMarker();
}

void TCustomGrid_ts::EndMouseMode() {
    // Each mode undoes its own visible state: the timer for selecting, a second XOR draw for the
    // size line or move marker.
    switch (mouseState_) {
        case gstSelecting: timer_->SetEnabled(false); break;
        case gstRowSizing:
        case gstColSizing: {
            TGridLayout_ts l;
            ComputeLayout(l);
            DrawSizeLine(l);
            break;
        }
        case gstRowMoving:
        case gstColMoving:
            DrawMoveMarker();
            timer_->SetEnabled(false);
            break;
        default: break;
    }
    mouseState_ = gstNormal;
}

// ------------------------------------------------------------------ mouse

void TCustomGrid_ts::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    lastMouse_ = TPoint(x, y);
    hitTestPoint_ = lastMouse_;
    // The editor keeps the time of this left press before it is hidden.
    if (button == mbLeft && editor_) editor_->ClickTime = CurrentClock().TickMs();
    // Every press first stores the editor's text and hides the editor; the paths below or MouseUp
    // place it again.
    RemoveEditor();
    // Outside design mode a press takes the focus. If the grid still does not hold the focus
    // afterwards, the capture is released and the press is ignored.
    if (!Designing() && (CanFocus() || !GetParentForm(this))) {
        if (CanFocus() && !IsFocusHolder(this)) SetFocus();
        if (!IsFocusHolder(this)) {
            SetMouseCapture(false);
            return;
        }
    }
    bool startedMove = false;
    // Double clicks and other buttons skip the mouse modes and go straight to the inherited
    // handler.
    if (!shift.Contains(ssDouble) && button == mbLeft) {
        TGridLayout_ts l;
        ComputeLayout(l);
        TGridState_ts state;
        Integer index = -1, position = 0, offset = 0;
        SizingHit(x, y, l, state, index, position, offset);
        if (state != gstNormal) {
            mouseState_ = state;
            sizeIndex_ = index;
            // position is in left-laid-out pixels, but sizePos_ is kept as a client pixel for
            // DrawSizeLine; MouseUp mirrors it back.
            sizePos_ = rightToLeft_ ? ClientWidth() - position : position;
            // The offset keeps the line at the same distance from the pointer while dragging,
            // because MouseMove sets sizePos_ to the pointer plus this offset.
            sizeOffset_ = offset;
            SetMouseCapture(true);
            DrawSizeLine(l);
            return;
        }
        TCellCoord_ts cell = CellAtPoint(x, y, l);
        if (cell.Col < 0 || cell.Row < 0) {
            // Outside every cell: nothing to select.
        } else if (cell.Col < fixedColTotal_ || cell.Row < fixedRowTotal_) {
            TPoint p(x, y);
            // A press on a fixed-column cell of a scrolling row starts a row move, and one on a
            // fixed-row cell of a scrolling column starts a column move. Each needs its option and
            // the descendant's consent, and the descendant may change both indexes. The fixed
            // corner starts nothing.
            if ((gridOptions_ & gxRowMoving) && cell.Col < fixedColTotal_ && cell.Row >= fixedRowTotal_) {
                moveFromIndex_ = moveToIndex_ = cell.Row;
                if (StartRowDrag(moveFromIndex_, moveToIndex_, p)) {
                    mouseState_ = gstRowMoving;
                    // Update runs before the first XOR draw, so the marker is drawn over cells
                    // that are already painted.
                    Update();
                    DrawMoveMarker();
                    timer_->SetEnabled(true);
                    startedMove = true;
                }
            } else if ((gridOptions_ & gxColMoving) && cell.Row < fixedRowTotal_ && cell.Col >= fixedColTotal_) {
                moveFromIndex_ = moveToIndex_ = cell.Col;
                if (StartColumnDrag(moveFromIndex_, moveToIndex_, p)) {
                    mouseState_ = gstColMoving;
                    Update();
                    DrawMoveMarker();
                    timer_->SetEnabled(true);
                    startedMove = true;
                }
            }
        } else if (gridOptions_ & gxEditing) {
            // With editing on, a click on the current cell opens the editor and a click elsewhere
            // moves the current cell and anchor there. No selecting mode starts, so dragging does
            // not extend a selection.
            if (cell == current_) OpenEditor();
            else {
                MoveCurrentCell(cell.Col, cell.Row, true, true);
                PlaceEditor();
            }
            Click();
        } else {
            // Without editing a press starts selecting and the timer runs. Shift extends the
            // selection from the anchor instead of moving the current cell.
            mouseState_ = gstSelecting;
            timer_->SetEnabled(true);
            if (shift.Contains(ssShift)) ExtendAnchor(cell);
            else MoveCurrentCell(cell.Col, cell.Row, true, true);
        }
        // The capture keeps move events coming to the grid after the pointer leaves it; MouseMove,
        // and through lastMouse_ also TimerTick, depend on this.
        if (mouseState_ != gstNormal) SetMouseCapture(true);
    }
    // If the inherited handler or its event throws, a move marker just drawn is erased before the
    // exception goes on.
    try {
        TCustomControl::MouseDown(button, shift, x, y);
    } catch (...) {
        if (startedMove) DrawMoveMarker();
        throw;
    }
}

void TCustomGrid_ts::MouseMove(TShiftState shift, int x, int y) {
    lastMouse_ = TPoint(x, y);
    hitTestPoint_ = lastMouse_;
    switch (mouseState_) {
        case gstRowSizing:
        case gstColSizing: {
            TGridLayout_ts l;
            ComputeLayout(l);
            DrawSizeLine(l);
            // The size line follows the pointer: it is erased at the old position, moved, then
            // drawn at the new one.
            sizePos_ = (mouseState_ == gstRowSizing ? y : x) + sizeOffset_;
            DrawSizeLine(l);
            break;
        }
        case gstSelecting:
        case gstRowMoving:
        case gstColMoving: {
            TGridLayout_ts l;
            ComputeLayout(l);
            TCellCoord_ts cell = CellAtPoint(x, y, l);
            // Only scrolling cells up to one past the last whole cell count here. A point over
            // fixed cells or far past the grid leaves extending and drag scrolling to TimerTick.
            if (cell.Col >= fixedColTotal_ && cell.Row >= fixedRowTotal_ && cell.Col <= l.Horz.LastFullCell + 1 &&
                cell.Row <= l.Vert.LastFullCell + 1) {
                if (mouseState_ == gstSelecting) {
                    // ExtendAnchor is called only when the pointer's cell differs from the anchor.
                    if (!(cell == anchor_)) ExtendAnchor(cell);
                } else if (mouseState_ == gstRowMoving) {
                    DragScroll(y, cell.Row, l.Vert, false);
                } else {
                    DragScroll(x, cell.Col, l.Horz, true);
                }
            }
            break;
        }
        default: break;
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid_ts::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The guard resets the mode and releases the capture on every exit, thrown exceptions
    // included, after the inherited MouseUp has run.
    struct Reset {
        TCustomGrid_ts* g;
        ~Reset() {
            g->mouseState_ = gstNormal;
            g->SetMouseCapture(false);
        }
    } reset{this};
    lastMouse_ = TPoint(x, y);
    switch (mouseState_) {
        case gstSelecting:
            // The release point is applied as a last move before selecting ends.
            MouseMove(shift, x, y);
            timer_->SetEnabled(false);
            PlaceEditor();
            Click();
            break;
        case gstRowSizing:
        case gstColSizing: {
            TGridLayout_ts l;
            ComputeLayout(l);
            // The XOR line is erased first; sizePos_ is then turned back into left-laid-out pixels
            // to match the layout.
            DrawSizeLine(l);
            if (rightToLeft_) sizePos_ = ClientWidth() - sizePos_;
            const TAxisLayout_ts& a = mouseState_ == gstColSizing ? l.Horz : l.Vert;
            Integer start = a.FixedEnd;
            // The sized line's start is the sum of the sizes and lines before it, counted from the
            // first scrolling cell. For example, with FixedEnd 65, line width 1, cells 64 wide,
            // first scrolling cell 1 and sizeIndex_ 3: start = 65 + 2 × 65 = 195, and a release at
            // 250 gives size 55.
            for (Integer i = a.FirstScrollCell; i < sizeIndex_; ++i) start += a.ExtentOf(i) + a.LineWidth;
            Integer size = sizePos_ - start;
            // A line cannot be dragged narrower than 2 pixels; an index past
            // the last line (a cut-off edge) names no line.
            Integer count = mouseState_ == gstColSizing ? colTotal_ : rowTotal_;
            if (size >= 2 && sizeIndex_ >= 0 && sizeIndex_ < count) {
                if (mouseState_ == gstColSizing) SetColWidthAt(sizeIndex_, size);
                else SetRowHeightAt(sizeIndex_, size);
                NotifyDesignerModified();
            }
            break;
        }
        case gstRowMoving:
        case gstColMoving: {
            DrawMoveMarker();
            timer_->SetEnabled(false);
            TPoint p(x, y);
            bool rows = mouseState_ == gstRowMoving;
            // The descendant may change the indexes or refuse the move; an unchanged index moves
            // nothing.
            bool ok = rows ? FinishRowDrag(moveFromIndex_, moveToIndex_, p)
                           : FinishColumnDrag(moveFromIndex_, moveToIndex_, p);
            if (ok && moveFromIndex_ != moveToIndex_) {
                // The mode is back to normal before the line moves, so code reached from MoveRowTo
                // or MoveColumnTo sees no move in progress.
                mouseState_ = gstNormal;
                if (rows) MoveRowTo(moveFromIndex_, moveToIndex_);
                else MoveColumnTo(moveFromIndex_, moveToIndex_);
                NotifyDesignerModified();
            }
            PlaceEditor();
            break;
        }
        default: PlaceEditor(); break;
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGrid_ts::TimerTick() {
    // Only the modes that start the timer act; any other tick does nothing.
    if (mouseState_ != gstSelecting && mouseState_ != gstRowMoving && mouseState_ != gstColMoving) return;
    // The pointer's last known client position (the grid holds the mouse
    // capture, so every move reaches it).
    Integer x = lastMouse_.X, y = lastMouse_.Y;
    TGridLayout_ts l;
    ComputeLayout(l);
    TCellCoord_ts cell = CellAtPoint(x, y, l);
    if (mouseState_ == gstSelecting) {
        unsigned mask = 0;
        // Bit 1 is set when the pointer is over the fixed columns, 2 when it is past the whole
        // cells; both edges are mirrored under right-to-left. Bit 4 is set above the scrolling
        // rows and 8 below the whole rows. For example, a point below the grid but within it
        // horizontally gives 8.
        if (rightToLeft_) {
            if (x < ClientWidth() - l.Horz.FullCellsEnd) mask |= 2;
            if (x > ClientWidth() - l.Horz.FixedEnd) mask |= 1;
        } else {
            if (x < l.Horz.FixedEnd) mask |= 1;
            if (x > l.Horz.FullCellsEnd) mask |= 2;
        }
        if (y < l.Vert.FixedEnd) mask |= 4;
        if (y > l.Vert.FullCellsEnd) mask |= 8;
        if (mask) AutoExtendSelection(mask);
    } else if (mouseState_ == gstRowMoving) {
        // The move modes reuse DragScroll, which scrolls when the pointer is over the fixed part
        // or past the whole cells.
        DragScroll(y, cell.Row, l.Vert, false);
    } else {
        DragScroll(x, cell.Col, l.Horz, true);
    }
}

// --------------------------------------------------------------- keyboard

void TCustomGrid_ts::KeyDown(Word16& key, TShiftState shift) {
    // The inherited handler runs the key-down event first. A handler that zeroes the key, or
    // AcceptsGridKey refusing it, skips the default keyboard.
    TCustomControl::KeyDown(key, shift);
    if (key == 0 || !AcceptsGridKey(key, shift)) return;
    ProcessKeyDown(key, shift);
}

void TCustomGrid_ts::ProcessKeyDown(Word16& key, TShiftState shift) {
    TGridLayout_ts l;
    ComputeLayout(l);
    // A page is the number of scrolling lines before the last whole one, at least 1. With top row
    // 1 and LastFullCell 10, PageDown moves both the current row and the top row by 9.
    Integer hPage = std::max(1, l.Horz.LastFullCell - topLeft_.Col);
    Integer vPage = std::max(1, l.Vert.LastFullCell - topLeft_.Row);
    // Under right-to-left alignment, Left moves to the next column and Right to the previous one.
    Integer d = rightToLeft_ ? -1 : 1;
    bool rowSelect = gridOptions_ & gxRowSelect;
    TCellCoord_ts cell = current_, top = topLeft_;
    bool ctrl = shift.Contains(ssCtrl);
    bool handled = true;
    switch (key) {
        case VK_PRIOR:
            // Ctrl+PageUp goes to the top shown row and Ctrl+PageDown to the last whole row,
            // without scrolling.
            if (ctrl) cell.Row = topLeft_.Row;
            else {
                cell.Row -= vPage;
                top.Row -= vPage;
            }
            break;
        case VK_NEXT:
            if (ctrl) cell.Row = l.Vert.LastFullCell;
            else {
                cell.Row += vPage;
                top.Row += vPage;
            }
            break;
        case VK_HOME:
            if (ctrl) cell = {fixedColTotal_, fixedRowTotal_};
            else if (rowSelect) cell.Row = fixedRowTotal_;
            else cell.Col = fixedColTotal_;
            break;
        case VK_END:
            if (ctrl) cell = {colTotal_ - 1, rowTotal_ - 1};
            else if (rowSelect) cell.Row = rowTotal_ - 1;
            else cell.Col = colTotal_ - 1;
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            Integer step = key == VK_LEFT ? -d : d;
            if (ctrl) {
                // With row select, Ctrl+Left and Ctrl+Right do nothing, and the plain arrows move
                // the row instead of the column.
                if (!rowSelect) {
                    cell.Col += step * hPage;
                    top.Col += step * hPage;
                }
            } else if (rowSelect) cell.Row += step;
            else cell.Col += step;
            break;
        }
        case VK_UP:
            // Ctrl+Up and Ctrl+Down scroll one row and leave the current cell where it is.
            if (ctrl) top.Row -= 1;
            else cell.Row -= 1;
            break;
        case VK_DOWN:
            if (ctrl) top.Row += 1;
            else cell.Row += 1;
            break;
        case VK_TAB:
            // Ctrl+Tab and Alt+Tab are not handled here.
            if (ctrl || shift.Contains(ssAlt)) {
                handled = false;
                break;
            }
            if (shift.Contains(ssShift)) {
                // Tab wraps past the last column to the first scrolling column of the next row,
                // and past the last row back to the first scrolling row; Shift+Tab does the
                // reverse.
                if (--cell.Col < fixedColTotal_) {
                    cell.Col = colTotal_ - 1;
                    if (--cell.Row < fixedRowTotal_) cell.Row = rowTotal_ - 1;
                }
            } else if (++cell.Col >= colTotal_) {
                cell.Col = fixedColTotal_;
                if (++cell.Row >= rowTotal_) cell.Row = fixedRowTotal_;
            }
            break;
        case VK_F2:
            if (ctrl) handled = false;
            else SetEditingActive(true);
            break;
        default: handled = false; break;
    }
    if (!handled) return;
    // The top-left is clamped between the first scrolling cell and the last top-left that still
    // shows the bottom-right cell whole, so paging cannot scroll past the end. std::max keeps the
    // range valid when every cell fits.
    TCellCoord_ts last = LastTopLeft({colTotal_ - 1, rowTotal_ - 1}, l);
    top.Col = std::clamp(top.Col, fixedColTotal_, std::max(fixedColTotal_, last.Col));
    top.Row = std::clamp(top.Row, fixedRowTotal_, std::max(fixedRowTotal_, last.Row));
    // Scrolling happens before the current cell moves, so FocusCellAt's show step starts from the
    // new top-left.
    if (!(top == topLeft_)) SetTopLeftCell(top.Col, top.Row);
    cell.Col = std::clamp(cell.Col, fixedColTotal_, colTotal_ - 1);
    cell.Row = std::clamp(cell.Row, fixedRowTotal_, rowTotal_ - 1);
    // Shift keeps the anchor, so the keys extend a selection. FocusCellAt also places the editor
    // and sends the click notification.
    if (!(cell == current_)) FocusCellAt(cell.Col, cell.Row, !shift.Contains(ssShift));
    // Under right-to-left alignment, Ctrl+Home and Ctrl+End repaint the whole client.
    if (rightToLeft_ && ctrl && (key == VK_HOME || key == VK_END)) Invalidate();
}

// ------------------------------------------------------------ command keys

namespace {
// The modifiers of the key press being delivered, as command-key bits.
constexpr unsigned kCommandAlt = 1, kCommandCtrl = 2;
// Nonzero only while a key press is being delivered. Guards nest, and each restores the outer
// value when it ends.
unsigned deliveringCommandKey = 0;
}  // namespace

// outer_ saves the value of any enclosing delivery so the destructor can restore it.
TGridCommandKey::TGridCommandKey(const QKeyEvent& event) : outer_(deliveringCommandKey) {
    // AltGr comes as Qt's GroupSwitchModifier, not as Alt or Ctrl.
    const Qt::KeyboardModifiers held = event.modifiers();
    deliveringCommandKey =
        ((held & Qt::AltModifier) ? kCommandAlt : 0u) | ((held & Qt::ControlModifier) ? kCommandCtrl : 0u);
}

TGridCommandKey::~TGridCommandKey() { deliveringCommandKey = outer_; }

bool IsCommandCharacter(char key) {
    const auto c = static_cast<unsigned char>(key);
    if (deliveringCommandKey & kCommandCtrl) {
        // Select all, copy, paste, cut, undo: their keys act on the key-down
        // and their characters type nothing anywhere; every other character
        // of a key with Ctrl would be typed as it is.
        return !(c == 0x01 || c == 0x03 || c == 0x16 || c == 0x18 || c == 0x1A);
    }
    // With Alt alone only printable characters, from the space up and without DEL, are commands;
    // control characters pass through.
    return (deliveringCommandKey & kCommandAlt) && c >= 32 && c != 0x7F;
}

bool TCustomGrid_ts::WidgetEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return TCustomControl::WidgetEvent(event);
    // The guard lives for the inherited delivery, so every DoKeyPress reached during it sees this
    // key's modifiers.
    TGridCommandKey command(*static_cast<QKeyEvent*>(event));
    return TCustomControl::WidgetEvent(event);
}

bool TCustomGrid_ts::DoKeyPress(char& key) {
    // Zeroing the key and reporting it handled ends the press here.
    if (IsCommandCharacter(key)) {
        key = 0;
        return true;
    }
    return TCustomControl::DoKeyPress(key);
}

void TCustomGrid_ts::KeyPress(char& key) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    // Without the always-shown editor, Enter toggles editing. With it, Enter falls through, and as
    // 13 is below 32 it does not open the editor with a character.
    if (!(gridOptions_ & gxAlwaysShowEditor) && key == '\r') {
        if (editingActive_) CloseEditor();
        else OpenEditor();
        key = 0;
        return;
    }
    // The character message: typing opens the editor with the character.
    if ((gridOptions_ & gxEditing) && (key == '\b' || static_cast<unsigned char>(key) >= 32)) {
        OpenEditorWithChar(key);
        key = 0;
    }
}

// ----------------------------------------------------------------- editor

bool TCustomGrid_ts::IsFocusHolder(TWinControl* control) const {
    // Inside a form the form's active control decides; without a form the control's own focus
    // decides.
    if (TCustomForm* form = GetParentForm(control)) return form->ActiveControl() == control;
    return control->Focused();
}

bool TCustomGrid_ts::EditorAllowed() {
    // The editor may show only with editing on, row select off, editing active, outside design
    // mode and with a window. It also needs the focus, unless the editor is always shown.
    return (gridOptions_ & gxEditing) && !(gridOptions_ & gxRowSelect) && editingActive_ && !Designing() &&
           Widget() && ((gridOptions_ & gxAlwaysShowEditor) || IsFocusHolder(this));
}

TInplaceEdit* TCustomGrid_ts::NewEditor() { return new TInplaceEdit(this); }

void TCustomGrid_ts::OpenEditor() {
    editingActive_ = true;
    PlaceEditor();
}

void TCustomGrid_ts::CloseEditor() {
    editingActive_ = false;
    RemoveEditor();
}

void TCustomGrid_ts::OpenEditorWithChar(char ch) {
    OpenEditor();
    // When no editor is shown, because editing is not allowed or the cell rectangle is empty, the
    // character is dropped.
    if (!editor_ || !editor_->Visible()) return;
    // The character goes to the editor as if typed: it replaces the
    // selected text.
    char key = ch;
    // The editor's own key-press handling runs first; when it reports the key handled (refused,
    // Enter, Tab, Escape) nothing is inserted.
    if (editor_->DoKeyPress(key)) return;
    // The edit's positions count UTF-16 units: the text is edited in them,
    // and the typed character goes in whole.
    QString text = QString::fromStdString(editor_->Text());
    // The selection is clamped into the text, so a stale selection cannot reach outside it.
    int start = std::clamp(editor_->SelStart(), 0, int(text.size()));
    int length = std::clamp(editor_->SelLength(), 0, int(text.size()) - start);
    if (key == '\b') {
        if (length == 0 && start > 0) {
            length = 1, --start;
            // Backspace with no selection removes one unit before the caret, or both units of a
            // surrogate pair. With a pair at 0..1 and the caret at 2, start goes to 1 and then 0,
            // and length becomes 2.
            if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) ++length, --start;
        }
        text.remove(start, length);
    } else {
        const QString typed = QString::fromStdString(TypedText(key));
        if (typed.isEmpty()) return;
        text.replace(start, length, typed);
        // The caret goes after the typed text, and the result is stored to the cell at once.
        start += int(typed.size());
    }
    editor_->SetText(text.toStdString());
    editor_->SetSelStart(start);
    editor_->SetSelLength(0);
    StoreEditorText();
}

void TCustomGrid_ts::SetEditingActive(bool active) {
    if (active) {
        OpenEditor();
        // Turning editing on this way puts the caret at the end instead of leaving all the text
        // selected.
        if (editor_) editor_->CaretToEnd();
    } else {
        CloseEditor();
    }
}

void TCustomGrid_ts::PlaceEditor() {
    // The check is repeated before placing, because loading the cell runs virtual calls of the
    // descendant.
    if (!EditorAllowed()) return;
    auto fill = [this] {
        editorWindowCol_ = current_.Col;
        editorWindowRow_ = current_.Row;
        editor_->LoadFromGrid();
        // A maximum length of -1 marks the text read-only: TextModifiable then reports false, and
        // the editor drops the keys that change text.
        canModifyText_ = editor_->MaxLength() != -1;
        editor_->SelectAll();
    };
    // The editor is created on first need and then kept. A move to another cell stores the old
    // cell's text through RemoveEditor before loading the new one; on the same cell the text is
    // not reloaded, only placed.
    if (!editor_) {
        editor_ = NewEditor();
        editor_->AttachToGrid(this);
        editor_->SetParent(this);
        fill();
    } else if (current_.Col != editorWindowCol_ || current_.Row != editorWindowRow_) {
        RemoveEditor();
        fill();
    }
    // An empty cell rectangle, for a cell not shown, makes MoveTo hide the editor.
    if (EditorAllowed()) editor_->PlaceAndRedraw(CellPixels(current_.Col, current_.Row));
}

void TCustomGrid_ts::RemoveEditor() {
    // The text goes back to the cell it was loaded from. The indexes then become -1, so a second
    // call stores nothing.
    if (editor_) StoreEditorText();
    editorWindowCol_ = editorWindowRow_ = -1;
    if (editor_) editor_->HideEditorWindow();
}

void TCustomGrid_ts::StoreEditorText() {
    // -1 in either index means no cell is loaded.
    if (editorWindowCol_ != -1 && editorWindowRow_ != -1 && editor_)
        StoreEditText(editorWindowCol_, editorWindowRow_, editor_->Text());
}

void TCustomGrid_ts::FocusEntered(TWinControl* from) {
    // Focus coming back from the grid's own editor changes nothing.
    if (editor_ && from == editor_) return;
    RepaintRange(SelectionRange());
    PlaceEditor();
}

void TCustomGrid_ts::FocusLeft(TWinControl* to) {
    RepaintRange(SelectionRange());
    // Focus passing to the editor keeps it. Focus going anywhere else stores and hides it, and
    // without the always-shown editor also ends editing.
    if (!editor_ || to != editor_) RemoveEditor();
    if (!(gridOptions_ & gxAlwaysShowEditor) && (!editor_ || to != editor_)) CloseEditor();
}

// ------------------------------------------------------------ TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TEdit(owner) {
    // The editor is never reached by Tab and stays hidden until it is placed.
    SetTabStop(false);
    SetVisible(false);
}

void TInplaceEdit::AttachToGrid(TCustomGrid_ts* grid) { grid_ = grid; }

void TInplaceEdit::CaretToEnd() {
    SetSelStart(int(Text().size()));
    SetSelLength(0);
}

void TInplaceEdit::HideEditorWindow() {
    if (!Visible()) return;
    // If the hidden editor held the focus, the focus goes back to the grid so keys keep reaching
    // it.
    bool hadFocus = Focused() || (grid_ && GetParentForm(this) && GetParentForm(this)->ActiveControl() == this);
    // The editor's old area is repainted so the cell beneath it shows again.
    if (grid_) grid_->InvalidateRect(BoundsRect());
    SetVisible(false);
    if (hadFocus && grid_ && grid_->CanFocus()) grid_->SetFocus();
}

void TInplaceEdit::MoveTo(const TRect& r, bool redraw) {
    if (r.IsEmpty()) {
        HideEditorWindow();
        return;
    }
    // The old area is repainted when redrawing or when the editor was hidden before this
    // placement.
    if (grid_ && (redraw || !Visible())) grid_->InvalidateRect(BoundsRect());
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    SetVisible(true);
    SetTextMargins();
    // The editor takes the focus only while the grid holds it, so placing the editor never pulls
    // focus from another control.
    if (grid_ && grid_->IsFocusHolder(grid_) && CanFocus()) SetFocus();
}

void TInplaceEdit::LoadFromGrid() {
    SetText("");
    if (!grid_) return;
    TCellCoord_ts c = grid_->CurrentCell();
    editMask_ = grid_->EditMaskOf(c.Col, c.Row);
    SetText(grid_->EditTextOf(c.Col, c.Row));
    // The length is set last; PlaceEditor reads it back for its read-only test.
    SetMaxLength(grid_->EditMaxLength());
}

bool TInplaceEdit::DoKeyDown(Word16& key, TShiftState shift) {
    if (!grid_) return TEdit::DoKeyDown(key, shift);
    // Navigation keys go to the grid's key-down handling and are consumed, so the edit never sees
    // them.
    auto toGrid = [&] {
        grid_->DoKeyDown(key, shift);
        key = 0;
        return true;
    };
    bool modifiable = grid_->TextModifiable();
    int len = int(Text().size()), ss = SelStart(), se = SelStart() + SelLength();
    switch (key) {
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        // Escape, paging and the vertical arrows always go to the grid.
        case VK_DOWN: return toGrid();
        case VK_TAB:
            if (!shift.Contains(ssAlt)) return toGrid();
            break;
        case VK_END:
        case VK_RIGHT:
            // With the always-shown editor, End or Right leaves for the grid when Ctrl is held or
            // the selection ends at the text's end and is empty or whole. For example, with "abc"
            // all selected, ss is 0 and se is 3, so the key goes to the grid.
            if ((grid_->GridOptions() & gxAlwaysShowEditor) &&
                (shift.Contains(ssCtrl) || ((ss == 0 || ss == se) && se == len)))
                return toGrid();
            break;
        case VK_HOME:
        case VK_LEFT:
            // Home or Left leaves for the grid when Ctrl is held or the selection starts at 0 and
            // is empty or covers the whole text.
            if ((grid_->GridOptions() & gxAlwaysShowEditor) &&
                (shift.Contains(ssCtrl) || (ss == 0 && (se == 0 || se == len))))
                return toGrid();
            break;
        case VK_INSERT:
            // Plain Insert goes to the grid, and Shift+Insert is dropped when the text is
            // read-only.
            if (shift.Empty()) return toGrid();
            if (shift.Contains(ssShift) && !modifiable) {
                key = 0;
                return true;
            }
            break;
        case VK_F2:
            // F2 never reaches the edit. The grid's key-down event sees it, and unless the handler
            // changed the key, the caret goes to the end.
            if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
            if (key == VK_F2) CaretToEnd();
            key = 0;
            return true;
        case VK_DELETE:
            if (!modifiable) {
                key = 0;
                return true;
            }
            break;
        default: break;
    }
    // Keys left for the edit also pass through the grid's key-down event first, so the grid's
    // handlers see keys typed into the editor.
    if (grid_->OnKeyDown) grid_->OnKeyDown(grid_, key, shift);
    if (key == 0) return true;
    return TEdit::DoKeyDown(key, shift);
}

bool TInplaceEdit::DoKeyPress(char& key) {
    if (!grid_) return TEdit::DoKeyPress(key);
    // The grid's key-press event sees the character first and may change or zero it.
    if (grid_->OnKeyPress) grid_->OnKeyPress(grid_, key);
    unsigned char k = static_cast<unsigned char>(key);
    // Printable characters the grid refuses are dropped.
    if (k >= 32 && !grid_->AcceptsEditKey(key)) {
        key = 0;  // refused: the platform beeps
        return true;
    }
    bool modifiable = grid_->TextModifiable();
    // On read-only text, backspace, the paste (0x16) and cut (0x18) characters and every printable
    // character are dropped.
    if (!modifiable && (key == '\b' || key == 0x16 || key == 0x18 || k >= 32)) {
        key = 0;
        return true;
    }
    if (key == '\r') {
        int len = int(Text().size());
        // Enter toggles the selection. When all the text is already selected from 0 it moves the
        // caret to the end; otherwise it selects everything.
        if (SelStart() > 0 || SelLength() != len) SelectAll();
        else CaretToEnd();
        key = 0;
        return true;
    }
    // Tab and Escape characters are dropped, since their keys were handled on key-down.
    if (key == '\t' || key == 0x1B) {
        key = 0;
        return true;
    }
    return TEdit::DoKeyPress(key);
}
