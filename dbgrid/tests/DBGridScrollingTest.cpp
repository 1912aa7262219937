// The drawn rows after the record window moved: scrolled as pixels for a
// few records, painted anew for a page or more, and in either case the
// same picture as a full repaint.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/data/DataSet.h"

namespace {

using DBGridScrolling = DBGridFixture;

TEST_F(DBGridScrolling, AFewRecordsScrollThePixelsAPageRepaintsAll) {
    Fill(40);
    Bind();
    grid->SetRowBarOn(true);
    Integer v = grid->Rows();
    ASSERT_GE(v, 3);
    auto middle = [&](Integer row) {
        TRect r = grid->CellPixels(2, row);
        return std::pair<int, int>((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    struct Case {
        const char* name;
        int move;         // records the dataset moves from the last window row
        bool page;  // everything was painted at once, nothing scrolled
    } cases[] = {
        {"one record", 1, false},
        {"two records", 2, false},
        {"a page", int(v), true},
    };
    for (const Case& c : cases) {
        table->First();
        table->MoveBy(int(v - 1));
        grid->Repaint();
        ASSERT_FALSE(grid->HasInvalidRegion()) << c.name;
        table->MoveBy(c.move);
        // The records moved up under the rows; the dataset's record is still
        // the current one, in the last row.
        EXPECT_EQ(NameAt(1), "N" + std::to_string(1 + c.move)) << c.name;
        EXPECT_EQ(grid->RecordWindow()->GetCurrentRecordRow(), v) << c.name;
        auto [x1, y1] = middle(1);
        auto [xl, yl] = middle(v);
        // A page is painted at once; the picture below shows it right.
        if (!c.page) {
            // The top rows were scrolled, only the row that came into view
            // waits to be painted.
            EXPECT_FALSE(grid->IsInvalid(x1, y1)) << c.name;
            EXPECT_TRUE(grid->IsInvalid(xl, yl)) << c.name;
        }
        grid->Update();
        QImage scrolled = grid->Surface().copy();
        grid->Repaint();
        EXPECT_TRUE(scrolled == grid->Surface()) << c.name;
    }
}

TEST_F(DBGridScrolling, ARowResizeOrAHeadingChangeFitsTheWindowToTheRecordsShown) {
    Fill(40);
    Bind();
    Integer before = grid->Rows();
    table->MoveBy(5);
    grid->SetHeadingOn(false);
    EXPECT_EQ(grid->Rows(), grid->GetVisibleRecordCount());
    EXPECT_GE(grid->Rows(), before);
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(table->GetBookmark()));
    grid->SetHeadingOn(true);
    EXPECT_EQ(grid->Rows(), before);
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(table->GetBookmark()));
}

TEST_F(DBGridScrolling, ARowCutOffAtTheBottomHoldsNoRecord) {
    Fill(40);
    // 100 pixels of client height: a heading of 20 and rows of 21 (their
    // lines included) leave 80, three whole rows and a part.
    grid->SetHeadingHeight(20);
    grid->SetDefaultRowHeight(21);
    grid->SetBounds(0, 0, 400, 100 + grid->Height() - grid->ClientHeight());
    ASSERT_EQ(grid->ClientHeight(), 100);
    Bind();
    EXPECT_EQ(grid->GetVisibleRecordCount(), 3);
    EXPECT_EQ(grid->Rows(), 3);
    grid->SetFocus();
    for (int i = 0; i < 3; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &up);
    }
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
    Integer row = grid->CurrentDisplayRow();
    EXPECT_EQ(NameAt(row), "N4");
    EXPECT_LE(grid->CellPixels(1, row).Bottom, grid->ClientHeight()) << "the current record's row is whole";
}

TEST_F(DBGridScrolling, TheVerticalBarIsEnabledOnlyWhenRecordsLieOutOfView) {
    grid->SetScrollBars(ssBoth);
    struct Case {
        const char* name;
        int records;
        bool enabled;
    } cases[] = {
        {"every record fits", 3, false},
        {"as many records as rows", 5, false},
        {"more records than rows", 40, true},
    };
    for (const Case& c : cases) {
        table->EmptyTable();
        Fill(c.records);
        Bind();
        grid->Update();
        EXPECT_TRUE(grid->ScrollBarShown(TCustomControl::sbVertical)) << c.name;
        EXPECT_EQ(grid->ScrollBarEnabled(TCustomControl::sbVertical), c.enabled) << c.name;
        grid->SetDataSource(nullptr);
    }
}

TEST_F(DBGridScrolling, RowsScrolledAsPixelsTakeNoRaisedButtonAlong) {
    Fill(40);
    Bind();
    grid->Col(2)->SetButtonType(btCombo);
    Integer v = grid->Rows();
    table->MoveBy(int(v - 1));
    grid->Repaint();
    TgrCellPaintInfo info;
    ASSERT_TRUE(grid->FillDrawInfo(2, 2, info));
    QPointF at(info.ButtonRect.Right - 3, info.ButtonRect.Top + 3);
    QMouseEvent hover(QEvent::MouseMove, at, grid->Widget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->Widget(), &hover);
    ASSERT_EQ(grid->HotButtonCell(), (TCellCoord_ts{2, 2}));
    // One record on: the rows move up by a row's pixels, the raised
    // button would stand on the record that came from below it.
    table->MoveBy(1);
    EXPECT_EQ(NameAt(1), "N2");
    EXPECT_EQ(grid->HotButtonCell().Col, -1);
}

}  // namespace
