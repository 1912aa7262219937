// The mouse status each press starts, and the click of a release: OnClick
// and the click-cell notification with the cells of press and release,
// sent as the window system delivers them to the grid class.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <string>

#include "grid/TSGrid.h"
#include "grid/tests/GridOnForm.h"

namespace {

// Records OnClick and the click-cell notification in one transcript.
class TClickGrid : public TInputGrid {
public:
    using TInputGrid::TInputGrid;
    // Transcript shared by the OnClick handler set in SetUp, which adds "click;", and by
    // FireClickCell, which adds "cell ...;". The tests compare the whole string, so they clear it
    // between drags.
    std::string Clicks;
    // Writes the pressed cell and its position, then ">" and the released cell and its position.
    // Positions are printed as their enum numbers: a drag from cell 2,3 to 4,5 gives "cell
    // 2,3:3>4,5:3;".
    bool FireClickCell(Integer downCol, Integer downRow, Integer upCol, Integer upRow, TgrClickPosition downPos,
                       TgrClickPosition upPos) override {
        Clicks += "cell " + std::to_string(downCol) + "," + std::to_string(downRow) + ":" + std::to_string(downPos) +
                  ">" + std::to_string(upCol) + "," + std::to_string(upRow) + ":" + std::to_string(upPos) + ";";
        return false;
    }
};

class GridClick : public ::testing::Test {
protected:
    // Builds a 5 x 10 grid on a shown form and gives it focus. The handlers are attached last.
    void SetUp() override {
        Application->Initialize();
        form = new TForm(Application);
        form->SetBounds(0, 0, 500, 400);
        grid = new TClickGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 400, 200);
        grid->SetCols(5);
        grid->SetRows(10);
        form->Show();
        grid->SetFocus();
        grid->OnClick = [this](TObject*) { grid->Clicks += "click;"; };
        // Only the new status is recorded, as a number. A corner press and its release give
        // "4;0;".
        grid->OnMouseStatusChanged = [this](TObject*, TgrMouseStatus, TgrMouseStatus n) {
            statuses += std::to_string(int(n)) + ";";
        };
    }
    void TearDown() override { Application->ResetForTesting(); }
    // Every event uses the left button and goes to the grid's own widget, so points are in grid
    // client pixels.
    void Send(QEvent::Type type, TPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        SendLeftMouse(grid->Widget(), type, p, keys);
    }
    // A press, one move to b, and a release at b. With a equal to b this is a plain click.
    void Drag(TPoint a, TPoint b) {
        Send(QEvent::MouseButtonPress, a);
        Send(QEvent::MouseMove, b);
        Send(QEvent::MouseButtonRelease, b);
    }
    // The integer midpoint of the cell's rectangle. Left 10 and Right 75 give x = 42.
    TPoint Mid(Integer c, Integer r) {
        TRect rc = grid->CellPixels(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
    // The last pixel column inside column c, 3 pixels below row 0's top. A column at Left 0 with
    // width 64 gives x = 63.
    TPoint ColBorder(Integer c) {
        TRect rc = grid->CellPixels(c, 0);
        return {rc.Left + grid->GetColWidthAt(c) - 1, rc.Top + 3};
    }
    // The last pixel row inside row r. x defaults to 3, near the left edge; the heading-border
    // case passes column 3's middle instead.
    TPoint RowBorder(Integer r, Integer x = 3) {
        TRect rc = grid->CellPixels(0, r);
        return {x, rc.Top + grid->GetRowHeightAt(r) - 1};
    }
    TForm* form = nullptr;
    TClickGrid* grid = nullptr;
    std::string statuses;
};

}  // namespace

TEST_F(GridClick, EachPressStartsItsOwnMouseStatus) {
    // Multi selection on both axes lets the row bar and the heading start selections rather than
    // clicks.
    grid->SetRowSelectMode(rsMulti);
    grid->SetColSelectMode(csMulti);
    struct Case {
        const char* name;
        TPoint at;
        TgrMouseStatus status;
    } cases[] = {
        {"row bar", Mid(0, 3), msRowSelect},
        {"heading", Mid(2, 0), msColSelect},
        {"data cell: a click", Mid(2, 3), msNone},
        {"data cell's left margin: a range", TPoint(grid->CellPixels(2, 3).Left + 2, Mid(2, 3).Y), msCellSelect},
        {"one pixel right of the margin: a click", TPoint(grid->CellPixels(2, 3).Left + 3, Mid(2, 3).Y), msNone},
        {"row border", RowBorder(2), msRowResize},
        {"column border", ColBorder(2), msColResize},
        {"heading border away from the row bar", RowBorder(0, Mid(3, 0).X), msHeadingResize},
        {"row bar border", ColBorder(0), msRowBarResize},
    };
    // Each press is checked while it is held, and the release must bring the status back to
    // msNone.
    for (const Case& c : cases) {
        Send(QEvent::MouseButtonPress, c.at);
        EXPECT_EQ(grid->MouseStatus(), c.status) << c.name;
        Send(QEvent::MouseButtonRelease, c.at);
        EXPECT_EQ(grid->MouseStatus(), msNone) << c.name;
    }
    // The corner selects every row while it holds msSelectAll (4).
    statuses.clear();
    // The statuses transcript shows the corner's msSelectAll taking effect, then the return to
    // none.
    Drag(Mid(0, 0), Mid(0, 0));
    EXPECT_EQ(statuses, "4;0;");

    // Moving by the heading without column selection, and a heading that
    // acts as a button.
    grid->SetColSelectMode(csNone);
    // With column selection off and moving on, a heading press becomes a move.
    grid->SetColMoving(true);
    Send(QEvent::MouseButtonPress, Mid(2, 0));
    EXPECT_EQ(grid->MouseStatus(), msColMove);
    Word16 esc = VK_ESCAPE;
    // Esc is sent while the move is held, before its release.
    grid->DoKeyDown(esc, {});
    Send(QEvent::MouseButtonRelease, Mid(2, 0));
    grid->SetColMoving(false);
    grid->SetHeadingButton(hbCell);
    Send(QEvent::MouseButtonPress, Mid(2, 0));
    EXPECT_EQ(grid->MouseStatus(), msHeadingButtonDown);
    Send(QEvent::MouseButtonRelease, Mid(2, 0));
    EXPECT_EQ(int(msHeadingButtonDown), 12);
}

TEST_F(GridClick, AReleaseClicksWithThePressedAndReleasedCells) {
    // Pressed on one cell and released on another, each with its position.
    Drag(Mid(2, 3), Mid(4, 5));
    // Both ends lie on data cells, and each prints cpCell as 3.
    EXPECT_EQ(grid->Clicks, "click;cell 2,3:3>4,5:3;");
    grid->Clicks.clear();
    Drag(Mid(1, 0), Mid(0, 2));
    // A heading press (1,0 prints as position 0) released on the row bar (0,2 prints as position
    // 1).
    EXPECT_EQ(grid->Clicks, "click;cell 1,0:0>0,2:1;");
    grid->Clicks.clear();
    // A release 20 pixels past the client width has no cell. It gives -1,-1 and position 4.
    Drag(Mid(3, 2), TPoint(grid->ClientWidth() + 20, Mid(3, 2).Y));
    EXPECT_EQ(grid->Clicks, "click;cell 3,2:3>-1,-1:4;");

    // Resizing and moving give no click.
    grid->Clicks.clear();
    TPoint border = ColBorder(2);
    Drag(border, TPoint(border.X + 10, border.Y));
    grid->SetRowMoving(true);
    grid->SetRowSelectMode(rsMulti);
    // This first click selects row 3, so the drag from its row bar below is a row move.
    Drag(Mid(0, 3), Mid(0, 3));  // selects row 3
    grid->Clicks.clear();
    Drag(Mid(0, 3), Mid(0, 6));
    // Neither the column resize nor the row move added anything, not even OnClick.
    EXPECT_EQ(grid->Clicks, "");
}

TEST_F(GridClick, ClickPositionsByDataNumbers) {
    struct Case {
        Integer col, row;
        TgrClickPosition pos;
    } cases[] = {{0, 0, cpCorner}, {0, 5, cpRowBar}, {3, 0, cpHeading}, {-1, 2, cpOutside}, {2, -1, cpOutside},
                 {3, 4, cpCell}};
    // GetClickPosition is static and depends only on the data numbers. A negative column or row is
    // outside.
    for (const Case& c : cases)
        EXPECT_EQ(TgrBaseGrid::GetClickPosition(c.col, c.row), c.pos) << c.col << "," << c.row;
}

TEST_F(GridClick, APlainPressOnTheSelectionMayStartADrag) {
    grid->SetRowSelectMode(rsMulti);
    Drag(Mid(0, 3), Mid(0, 3));  // row 3 selected
    // The cases rely on row 3 being the selection.
    ASSERT_TRUE(grid->IsDisplayRowSelected(3));
    int asked = 0;
    grid->OnCanStartDrag = [&](TObject*) { ++asked; };
    struct Case {
        const char* name;
        TPoint at;
        Qt::KeyboardModifiers keys;
        bool rowMoving;
        int asked;
    } cases[] = {
        {"a selected row's cell", Mid(2, 3), Qt::NoModifier, false, 1},
        {"with Shift: a selection press", Mid(2, 3), Qt::ShiftModifier, false, 0},
        {"with Ctrl: a selection press", Mid(0, 3), Qt::ControlModifier, false, 0},
        {"an unselected cell", Mid(2, 4), Qt::NoModifier, false, 0},
        {"the row bar of a selected row that moves", Mid(0, 3), Qt::NoModifier, true, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from row 3 alone selected.
        grid->SetRowMoving(false);
        // A plain row-bar click with moving off reselects row 3 alone. Only then is the case's
        // moving flag set, because with moving on a row-bar press moves the row instead (the last
        // case).
        Drag(Mid(0, 3), Mid(0, 3));
        grid->SetRowMoving(c.rowMoving);
        asked = 0;
        Send(QEvent::MouseButtonPress, c.at, c.keys);
        EXPECT_EQ(asked, c.asked) << c.name;
        Send(QEvent::MouseButtonRelease, c.at, c.keys);
    }
}

TEST_F(GridClick, AHeldHeadingButtonClicksWhenLetGoOnIt) {
    grid->SetHeadingButton(hbCell);
    std::string events;
    grid->OnHeadingUp = [&](TObject*, Integer c) { events += "up " + std::to_string(c) + ";"; };
    grid->OnHeadingClick = [&](TObject*, Integer c) { events += "click " + std::to_string(c) + ";"; };
    struct Case {
        const char* name;
        bool escape;
        TPoint end;
        const char* events;
    } cases[] = {
        {"released on it", false, Mid(2, 0), "up 2;click 2;"},
        {"released off it", false, Mid(2, 3), "up 2;"},
        {"Esc on it", true, Mid(2, 0), "up 2;click 2;"},
        {"Esc off it", true, Mid(2, 3), "up 2;"},
    };
    for (const Case& c : cases) {
        events.clear();
        // Every case presses heading 2, so OnHeadingUp names column 2. OnHeadingClick follows only
        // when the pointer ends on that heading.
        Send(QEvent::MouseButtonPress, Mid(2, 0));
        Send(QEvent::MouseMove, c.end);
        if (c.escape) {
            Word16 esc = VK_ESCAPE;
            grid->DoKeyDown(esc, {});
            // Esc drops the held status at once. The events still come with the release that
            // follows.
            EXPECT_EQ(grid->MouseStatus(), msNone) << c.name;
        }
        Send(QEvent::MouseButtonRelease, c.end);
        EXPECT_EQ(events, c.events) << c.name;
    }
}

TEST_F(GridClick, AHeadingActingAsAButtonIsHeldOnlyByAPressWithoutModifiers) {
    grid->SetHeadingButton(hbCell);
    grid->SetColSelectMode(csMulti);
    // With Shift or Ctrl the heading selects its column instead.
    for (Qt::KeyboardModifiers keys : {Qt::ShiftModifier, Qt::ControlModifier}) {
        // Clearing first makes the selection check below reflect only this press.
        grid->ClearSelection({}, false);
        Send(QEvent::MouseButtonPress, Mid(2, 0), keys);
        EXPECT_NE(grid->MouseStatus(), msHeadingButtonDown) << keys;
        EXPECT_TRUE(grid->IsDisplayColSelected(2)) << keys;
        Send(QEvent::MouseButtonRelease, Mid(2, 0), keys);
    }
    grid->ClearSelection({}, false);
    Send(QEvent::MouseButtonPress, Mid(3, 0));
    EXPECT_EQ(grid->MouseStatus(), msHeadingButtonDown);
    // A plain press holds the heading as a button and leaves column 3 unselected.
    EXPECT_FALSE(grid->IsDisplayColSelected(3));
    Send(QEvent::MouseButtonRelease, Mid(3, 0));
}
