// What the data-aware grid shows of its records: the scroll bars following
// the top-left cell, cells painted by the application with their buttons
// kept, and no record marks while the dataset is closed.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QImage>

#include "platform/data/DataSet.h"

namespace {

using DBGridCellValues = DBGridFixture;

TEST_F(DBGridCellValues, TheHorizontalBarFollowsTheLeftColumnBeforeTheHandlerHears) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "not bound");
        if (bound) {
            // Enough fields for the columns to scroll.
            table->Close();
            table->FieldDefs().Clear();
            for (int i = 1; i <= 20; ++i) table->FieldDefs().Add("F" + std::to_string(i), ftInteger);
            table->Open();
            table->Append();
            table->Post();
            Bind();
        } else {
            grid->SetCols(20);
        }
        grid->SetScrollBars(ssBoth);
        grid->Repaint();
        std::vector<int> seen;
        int fired = 0;
        grid->OnTopLeftChanged = [&](TObject*, Integer, const Variant&, Integer, const Variant&, bool) {
            ++fired;
            seen.push_back(grid->GetScrollPos(TCustomControl::sbHorizontal));
        };
        for (Integer col : {4, 7}) {
            grid->SetLeftCol(col);
            EXPECT_EQ(grid->GetScrollPos(TCustomControl::sbHorizontal), grid->GetHorzScrollPos()) << col;
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), grid->GetHorzScrollPos()) << col;
        }
        EXPECT_GT(seen.back(), seen.front());
        // Nothing changed, nothing reported.
        int before = fired;
        grid->SetLeftCol(7);
        grid->Repaint();
        EXPECT_EQ(fired, before);
        grid->OnTopLeftChanged = nullptr;
        grid->SetDataSource(nullptr);
    }
}

TEST_F(DBGridCellValues, ACellPaintedByTheHandlerKeepsItsButton) {
    Fill(3);
    Bind();
    grid->Col(2)->SetButtonType(btNormal);
    const Integer displayCol = grid->DisplayColOfData(2);
    grid->OnPaintCell = [&](TObject* sender, Integer col, const Variant& row, const TRect& rect, TgrPaintCellState,
                            bool& cancel) {
        if (col != 2 || !row.IsString() || row.AsString() != BookmarkOf(2)) return;
        auto* g = static_cast<TgrCustomDBGrid*>(sender);
        g->Canvas()->Brush()->SetColor(TColor(0x0000FF));
        g->Canvas()->FillRect(rect);
        cancel = true;
    };
    table->Last();
    grid->Repaint();
    const QImage& img = grid->Surface();
    TRect painted = grid->CellPixels(displayCol, 2), plain = grid->CellPixels(displayCol, 1);
    EXPECT_EQ(img.pixel(painted.Left + 3, painted.Top + 3), qRgb(255, 0, 0));
    // The button strip at the cell's right edge looks as in a cell the
    // grid painted itself.
    for (int dx = 2; dx <= 12; ++dx)
        for (int y = 2; y < painted.Height() - 2; ++y)
            ASSERT_EQ(img.pixel(painted.Right - dx, painted.Top + y), img.pixel(plain.Right - dx, plain.Top + y))
                << dx << "," << y;
}

TEST_F(DBGridCellValues, AClosedDatasetShowsNoCurrentRecordMark) {
    Fill(3);
    grid->SetRowBarOn(true);
    Bind();
    grid->Repaint();
    EXPECT_GT(DarkInRowBar(grid, 1), 4);
    table->Close();
    grid->Repaint();
    EXPECT_EQ(DarkInRowBar(grid, 1), 0);
    // The grid not bound has its own rows and marks its current one.
    grid->SetDataSource(nullptr);
    grid->Repaint();
    EXPECT_GT(DarkInRowBar(grid, grid->CurrentDisplayRow()), 4);
}

}  // namespace
