// The grid class's structure on a shown grid: the insert row of
// gmEditInsert added and confirmed, the fixed counts kept within the
// counts with their pixel extent, the font-keeping lists following a
// removal, and a held spin button repeating and coming up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/tests/GridOnForm.h"
#include "platform/core/Clock.h"
#include "platform/gui/Timers.h"

namespace {

// Reports the insert-row notifications and reaches the real repeat tick.
class TCountsGrid : public TInputGrid {
public:
    using TInputGrid::TInputGrid;
    using TgrBaseGrid::GridTimerInterval;
    using TgrBaseGrid::GridTimerRunning;
    // Overrides only to forward to the base step, so the repeats counted in the spin test come
    // from the grid's own step.
    void SpinRepeatStep() override { TgrBaseGrid::SpinRepeatStep(); }
    // Notification log in firing order. Each entry ends in a semicolon, and the tests compare the
    // log whole and clear it between phases.
    std::string Events;

protected:
    // Logs each insert-row notification as "insert <row>", adding " user" when byUser is set. The
    // base notification is not called.
    void FireInsertRow(Integer r, bool byUser) override {
        Events += "insert " + std::to_string(r) + (byUser ? " user;" : ";");
    }
};

// Shows a grid of 3 data columns and 4 data rows under a manual clock. Row-count changes go into
// the same log as insert notifications, so the order between them can be checked.
class GridCounts : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock installed, timers fire only through Advance. TearDown puts nullptr
        // back.
        SetCurrentClock(&clock);
        grid = ShownGrid<TCountsGrid>(form, 3, 4, TPoint(400, 200), TPoint(500, 400));
        // Appends "count <old>><new>;", so a confirm that adds a data row logs the count change
        // ahead of its insert entry.
        grid->OnRowCountChanged = [this](TObject*, Integer o, Integer n) {
            grid->Events += "count " + std::to_string(o) + ">" + std::to_string(n) + ";";
        };
        // The form is shown and the grid focused before any test runs, since the spin test sends
        // mouse events to the grid's widget.
        form->Show();
        grid->SetFocus();
    }
    void TearDown() override {
        // Resets the application first, then removes the clock so no later test reads this
        // fixture's time.
        Application->ResetForTesting();
        SetCurrentClock(nullptr);
    }
    // Moves the manual clock ahead, then fires every timer now due. For example, Advance(500) lets
    // the spin button's first 500 ms delay run out.
    void Advance(std::uint64_t ms) {
        clock.Advance(ms);
        FireDueTimers();
    }
    ManualClock clock{1000};
    TForm* form = nullptr;
    TCountsGrid* grid = nullptr;
};

// 5 is the heading row plus the 4 data rows, unchanged by both calls.
TEST_F(GridCounts, TheInsertRowIsAddedAndConfirmedOnlyInEditInsert) {
    // Outside gmEditInsert there is no insert row to add or confirm.
    grid->AddInsertRow();
    grid->ConfirmInsertRow();
    EXPECT_EQ(grid->RowTotal(), 5);
    EXPECT_EQ(grid->Events, "");

    // Entering gmEditInsert shows the insert row at once. Rows() still counts 4 data rows, while
    // RowTotal() counts heading + 4 + insert row = 6.
    grid->SetGridMode(gmEditInsert);
    EXPECT_TRUE(grid->InsertRowShown());
    EXPECT_EQ(grid->PreviousInsertRowState(), 0);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->RowTotal(), 6);
    grid->AddInsertRow();  // shown already: nothing
    EXPECT_EQ(grid->RowTotal(), 6);
    grid->Events.clear();

    // Confirmed: the shown row counts as data row 5, the display rows stay.
    grid->ConfirmInsertRow();
    // The shown row became data row 5, so Rows() rises to 5 while RowTotal() stays 6 with no
    // insert row shown.
    EXPECT_FALSE(grid->InsertRowShown());
    EXPECT_EQ(grid->PreviousInsertRowState(), 1);
    EXPECT_EQ(grid->Rows(), 5);
    EXPECT_EQ(grid->RowTotal(), 6);
    // The count change is reported before the insert notification, and the confirm counts as by
    // the user.
    EXPECT_EQ(grid->Events, "count 4>5;insert 5 user;");
    grid->Events.clear();

    // A new one shows after it; the data rows stay.
    grid->AddInsertRow();
    EXPECT_TRUE(grid->InsertRowShown());
    EXPECT_EQ(grid->Rows(), 5);
    // 7 is the heading, 5 data rows and the new insert row, which sits at display row 6.
    EXPECT_EQ(grid->RowTotal(), 7);
    EXPECT_TRUE(grid->IsInsertRow(6));
    EXPECT_EQ(grid->Events, "");

    // No data rows: the heading and the insert row remain.
    grid->SetRows(0);
    // After SetRows(0), 2 is the heading plus the insert row, which now sits at position 1.
    EXPECT_EQ(grid->RowTotal(), 2);
    EXPECT_TRUE(grid->IsInsertRowPos(1));
}

TEST_F(GridCounts, FixedCountsStayWithinTheCountsAndKeepTheirExtent) {
    grid->SetFixedColCount(5);
    EXPECT_EQ(grid->FixedColCount(), 5);
    // The request of 5 is capped below the 3 data columns so that one still scrolls: 1 row bar +
    // min(5, 3 - 1) = 3. With 10 columns this gives 1 + 5 = 6.
    EXPECT_EQ(grid->FixedColTotal(), 3) << "the row bar and two data columns; the last one scrolls";
    grid->SetCols(10);
    EXPECT_EQ(grid->FixedColTotal(), 6) << "the requested count applies again";
    // A negative count is refused, and the earlier request of 5 is kept.
    grid->SetFixedColCount(-1);
    EXPECT_EQ(grid->FixedColCount(), 5);

    // Sums the widths of every fixed display column, row bar included. FixedAreaWidth must match
    // this sum after each change.
    auto fixedWidth = [this] {
        Integer w = 0;
        for (Integer c = 0; c < grid->FixedColTotal(); ++c) w += grid->GetColWidthAt(c);
        return w;
    };
    EXPECT_EQ(grid->FixedAreaWidth(), fixedWidth());
    grid->Col(2)->SetWidth(90);
    grid->SetRowBarWidth(30);
    EXPECT_EQ(grid->FixedAreaWidth(), fixedWidth());
    grid->SetFixedColCount(1);
    // With one fixed column, the width is the row bar set to 30 plus data column 1.
    EXPECT_EQ(grid->FixedAreaWidth(), 30 + grid->GetColWidthAt(1));
    grid->SetRowBarOn(false);
    EXPECT_EQ(grid->FixedAreaWidth(), grid->GetColWidthAt(1));

    grid->SetFixedRowCount(2);
    // 3 is the heading plus 2 fixed data rows. The heading height drops out of the extent once the
    // heading is off.
    EXPECT_EQ(grid->FixedRowTotal(), 3);
    EXPECT_EQ(grid->FixedAreaHeight(), grid->HeadingHeight() + grid->GetRowHeightAt(1) + grid->GetRowHeightAt(2));
    grid->SetHeadingOn(false);
    EXPECT_EQ(grid->FixedAreaHeight(), grid->GetRowHeightAt(1) + grid->GetRowHeightAt(2));
    grid->SetRows(1);
    // With one data row none can be fixed, so only the heading is left. Going back to 6 rows
    // restores the requested 2.
    EXPECT_EQ(grid->FixedRowTotal(), 1) << "the only data row scrolls";
    grid->SetRows(6);
    EXPECT_EQ(grid->FixedRowTotal(), 3);
}

TEST_F(GridCounts, KeptFontsFollowTheirColumnsAndRowsPastARemoval) {
    grid->SetCols(4);
    grid->Col(3)->SetKeepFontObject(true);
    grid->SetRowKeepFontObject(3, true);
    // Removes column 2 and row 1, so the keeper column 3 and the keeper row 3 both shift to index
    // 2.
    grid->DeleteCols(2, 2);
    grid->DeleteRows(1, 1);
    TgrCol* col = grid->Col(2);  // was column 3
    TgrRow* row = grid->GridRows()->GetRow(2);  // was row 3
    ASSERT_TRUE(col->GetFont());
    ASSERT_TRUE(col->GetHeadingFont());
    ASSERT_TRUE(row && row->GetFont());

    // The grid font's size reaches the own fonts of both shifted keepers, which shows the keeper
    // lists followed the shift.
    grid->Font()->SetSize(17);
    EXPECT_EQ(col->OwnFont()->Size(), 17);
    EXPECT_EQ(row->OwnFont()->Size(), 17);
    TFont heading;
    heading.SetSize(13);
    grid->SetHeadingFont(heading);
    EXPECT_EQ(col->OwnHeadingFont()->Size(), 13);

    // A removed keeper leaves the lists: the grid font reaches no other.
    grid->DeleteCols(2, 2);
    grid->Font()->SetSize(9);
    for (Integer c = 1; c <= grid->Cols(); ++c) EXPECT_FALSE(grid->Col(c)->KeepFontObject()) << c;
}

TEST_F(GridCounts, AHeldSpinButtonRepeatsUntilItComesUp) {
    grid->Col(1)->SetButtonType(btVertSpin);
    grid->Col(1)->SetSpinOptions(SpinOptionBit(spoAutoRepeat));
    grid->Col(1)->SetWidth(120);
    grid->SetDefaultRowHeight(30);
    grid->PutCellValue(1, 1, Variant(std::string("5")));
    std::vector<Integer> counts;
    // Collects the repeat count of each OnSpinRepeat call in order.
    grid->OnSpinRepeat = [&](TObject*, Integer, Integer, Integer count, TgrSpinButton) { counts.push_back(count); };
    std::string clicks;
    grid->OnSpinButtonClick = [&](TObject*, Integer, Integer, TgrSpinButton) { clicks += "click;"; };

    TRect b = CellButtonRect(grid, 1, 1);
    TPoint up(b.Left + 3, b.Top + 2);
    ASSERT_EQ(grid->HitTestSpinButton(up.X, up.Y, 1, 1), spbUp);
    // The press itself fires repeat 1 and starts the spin timer with a first delay of 500 ms.
    SendLeftMouse(grid->Widget(), QEvent::MouseButtonPress, up);
    EXPECT_EQ(counts, (std::vector<Integer>{1}));
    EXPECT_EQ(grid->GridTimerInterval(TgrBaseGrid::SpinTimerId), 500);
    Advance(500);
    // Once the first delay has run out, the timer switches to an 80 ms interval.
    EXPECT_EQ(grid->GridTimerInterval(TgrBaseGrid::SpinTimerId), 80);
    Advance(80);
    // Counts 2 and 3 come from the 500 ms expiry and from one 80 ms tick.
    EXPECT_EQ(counts, (std::vector<Integer>{1, 2, 3}));

    SendLeftMouse(grid->Widget(), QEvent::MouseButtonRelease, up);
    // Releasing over the button gives one click and stops the timer, so 500 ms more adds no
    // repeat.
    EXPECT_EQ(clicks, "click;");
    EXPECT_FALSE(grid->GridTimerRunning(TgrBaseGrid::SpinTimerId));
    Advance(500);
    EXPECT_EQ(counts.size(), 3u);

    // Released by the grid while still held: no more repeats, no click.
    counts.clear();
    SendLeftMouse(grid->Widget(), QEvent::MouseButtonPress, up);
    // ReleaseCellButtons ends the hold from the grid's side. The timer stops, the count stays at
    // the press's 1, and the later mouse release gives no second click.
    grid->ReleaseCellButtons();
    EXPECT_FALSE(grid->GridTimerRunning(TgrBaseGrid::SpinTimerId));
    Advance(1000);
    EXPECT_EQ(counts, (std::vector<Integer>{1}));
    SendLeftMouse(grid->Widget(), QEvent::MouseButtonRelease, up);
    EXPECT_EQ(clicks, "click;");
}

TEST_F(GridCounts, ButtonFacesAtRest) {
    grid->Col(1)->SetButtonType(btNormal);
    // With the default inactive-button state, a non-current cell's button still gets the face
    // colour. With ibsNone it gets grColorNotSet.
    EXPECT_EQ(grid->GetButtonBackColor(1, 2), clBtnFace) << "ibsBackGround: every button has a face";
    grid->SetInactiveButtonState(ibsNone);
    EXPECT_EQ(grid->GetButtonBackColor(1, 2), grColorNotSet) << "not the current cell";
    grid->SetAlwaysShowEditor(true);
    // AlwaysShowEditor puts current cell 1,1 in edit mode, which brings the face back until its
    // column is made read-only.
    EXPECT_EQ(grid->GetButtonBackColor(1, 1), clBtnFace) << "the current cell in edit mode";
    grid->Col(1)->SetReadOnly(true);
    EXPECT_EQ(grid->GetButtonBackColor(1, 1), grColorNotSet);
}

}  // namespace
