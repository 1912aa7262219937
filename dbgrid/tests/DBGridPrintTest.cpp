/*
 * These tests cover the grid's print window. They check totals summed from label texts, columns
 * laid out and scaled to a printable width, and the detail row height left below the headers. They
 * also check alignment, the print setup event and a single window shared by grids. Each fixture
 * test calls Fill and Bind before building a report, so LayOutColumns and BuildReport have visible
 * columns and records to read.
 */
#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/grPrintDbGrid.h"

namespace {

using DBGridPrint = DBGridFixture;

// All texts of a case go into one total through labels named Total1. In these cases a currency
// sign carries into the result, a decimal gives two places, spaces are ignored, and a non-numeric
// or empty text adds nothing.
TEST(DBGridPrintTotals, TextsAddUpByTheirKind) {
    struct Case {
        std::vector<std::string> texts;
        std::string shown;
    } cases[] = {
        {{"1,200", "$3.50", "2"}, "$1,205.50"},
        {{"1.5", "2"}, "3.50"},
        {{"4", " 6 "}, "10"},
        {{"12", "abc", ""}, "12"},
        // Whole totals beyond 32 bits are printed as they are.
        {{"2,000,000,000", "1,000,000,000"}, "3000000000"},
        {{"-2,000,000,000", "-1,000,000,000"}, "-3000000000"},
    };
    for (const Case& c : cases) {
        TosReportTotal t;
        for (const std::string& s : c.texts) {
            // Only the label's text is read for the total, so its position and size are left at
            // zero.
            TgrReportControl label{rckLabel, "Total1", 0, 0, 0, 0, s};
            TfmPrintDbGrid::AddToTotal(label, t);
        }
        EXPECT_EQ(t.Text(), c.shown) << c.texts.front();
    }
}

TEST_F(DBGridPrint, ScaleCountsThePrintedVisibleColumnsOnly) {
    Fill(2);
    Bind();
    for (Integer c = 1; c <= 3; ++c) grid->GetCol(Variant(c))->SetWidth(300);
    TfmPrintDbGrid report(nullptr);
    // Three columns of 300: 3 x 308 = 924 fit 1000 pixels unscaled.
    report.LayOutColumns(grid, 1000);
    EXPECT_DOUBLE_EQ(report.Scale(), 1.0);
    // Four would not: 1232 / 1000, each step Round(308 / 1.232) = 250.
    grid->SetCols(4);
    grid->GetCol(Variant(4))->SetWidth(300);
    // The same report is laid out again, and the scale and columns are recomputed from the grid's
    // current columns.
    report.LayOutColumns(grid, 1000);
    EXPECT_DOUBLE_EQ(report.Scale(), 1.232);
    ASSERT_EQ(report.Columns().size(), 4u);
    // The first column starts at 2 (see the check further down), so the fourth starts at 2 + 3 x
    // 250 = 752.
    EXPECT_EQ(report.Columns()[3].Left, 752);
    // The grid goes back to three columns before one is hidden, so only two visible columns of 300
    // are left.
    grid->SetCols(3);
    // A hidden column does not count.
    grid->GetCol(Variant(2))->SetVisible(false);
    report.LayOutColumns(grid, 600);
    // Two columns of 308 give 616, which is more than 600, so the scale is 616 / 600.
    EXPECT_DOUBLE_EQ(report.Scale(), 616.0 / 600.0);
    ASSERT_EQ(report.Columns().size(), 2u);
    EXPECT_EQ(report.Columns()[1].Left, 2 + 300);
    // The second printed column maps back to grid column 3 because column 2 is skipped.
    EXPECT_EQ(report.Columns()[1].DataCol, 3);
}

TEST_F(DBGridPrint, DetailRowsShareThePageBelowTheHeaders) {
    Fill(1);
    Bind();
    TfmPrintDbGrid report(nullptr);
    // Letter landscape: 816 - 40 - 24 - 30 - 48 = 674 pixels, 40 lines:
    // Round(16.85) - 1 = 16.
    report.BuildReport(grid);
    EXPECT_EQ(report.RowHeight(), 16);
    report.SetOrientation(pmPortrait);
    report.BuildReport(grid);
    EXPECT_EQ(report.RowHeight(), 22);
}

TEST_F(DBGridPrint, ColumnsPrintInTheirOwnAlignmentElseTheirFields) {
    Fill(1);
    Bind();
    // The score column set left though its number field stands right.
    grid->GetCol(Variant("Score"))->SetHorzAlignment(htaLeft);
    TfmPrintDbGrid report(nullptr);
    report.BuildReport(grid);
    struct Case {
        const char* control;
        TAlignment alignment;
    } cases[] = {{"Col1", taRightJustify}, {"Col2", taLeftJustify}, {"Col3", taLeftJustify}, {"Header3", taLeftJustify}};
    for (const Case& c : cases) {
        // The detail band is searched first, then the column header band, which is where Header3
        // is found.
        TgrReportControl* control = report.bnDetail.Find(c.control);
        if (!control) control = report.bnColumnHeader.Find(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        EXPECT_EQ(control->Alignment, c.alignment) << c.control;
    }
}

TEST_F(DBGridPrint, PrintSetupEventMayCancelOrChangeTheTitle) {
    Fill(1);
    Bind();
    grid->SetPrintTitle("Scores");
    // The handler leaves cancel false, extends the title set by SetPrintTitle and sets the end
    // text.
    grid->OnPrintGrid = [](TObject*, bool& cancel, std::string& title, std::string& endText, TgrPrintMode&) {
        title += " of today";
        endText = "end";
    };
    grid->PreparePrint();
    ASSERT_NE(grid->PrintWindow(), nullptr);
    EXPECT_EQ(grid->PrintWindow()->Title(), "Scores of today");
    EXPECT_EQ(grid->PrintWindow()->EndText(), "end");
    // Preparing again runs the new handler, and its cancel is recorded on the grid.
    grid->OnPrintGrid = [](TObject*, bool& cancel, std::string&, std::string&, TgrPrintMode&) { cancel = true; };
    grid->PreparePrint();
    EXPECT_TRUE(grid->PrintSetupCancelled());
}

TEST_F(DBGridPrint, OneWindowServesEveryGridAndForgetsAGridThatGoes) {
    Fill(2);
    Bind();
    grid->PreparePrint();
    TfmPrintDbGrid* window = grid->PrintWindow();
    ASSERT_EQ(window, TfmPrintDbGrid::Shared());
    // The page label stands 50 pixels before the printable edge, the
    // number 4 pixels after the label.
    TgrReportControl* label = window->bnPageHeader.Find("qlPageLabel");
    TgrReportControl* number = window->bnPageHeader.Find("qsPageNo");
    ASSERT_TRUE(label && number);
    EXPECT_EQ(label->Left, window->qrGrid.PrintableWidth() - 50);
    EXPECT_EQ(number->Left, label->Left + label->Width + 4);
    // A second grid over the same source is given the same shared window.
    auto* other = new TLogDBGrid(form);
    other->SetParent(form);
    other->SetDataSource(source);
    other->PreparePrint();
    EXPECT_EQ(other->PrintWindow(), window);
    // Deleting the grid that last prepared the window must leave the window with no grid, so the
    // preview prints no records.
    delete other;
    // The window no longer reaches the freed grid: a run prints nothing.
    EXPECT_NO_THROW(window->PreviewReport());
    EXPECT_EQ(window->PrintedRecords(), 0);
}

}  // namespace
