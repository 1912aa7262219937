// The analysis report of the scanned class: statistics worked out by hand,
// the popularity tables and score distribution as exported files, the
// report read back by qpdf and pdftotext and its chart checked on the
// rendered page.

#include "app/tests/ReportTestSupport.h"

#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/ScoreChart.h"
#include "app/fmAReport.h"
#include "app/tests/ScannerTestSupport.h"
#include "report/RenderPDF.h"
#include "report/SetupForm.h"

namespace {

// Fixture for the analysis dialog, built on the scanned class that ReportClassFixture provides;
// each test opens a fresh dialog through OpenDialog.
class AnalysisReportTest : public ReportClassFixture {
protected:
    std::unique_ptr<TfrmAReport> OpenDialog() { return OpenAnalysisDialog(); }
    // Export files are named from a base inside the test home folder, so File("") is the base
    // entered in the dialog and File("_PopNumbers.txt") is one exported table.
    std::string File(const std::string& suffix) const { return home.Dir() + "class" + suffix; }
};

TEST_F(AnalysisReportTest, StatisticsFollowTheRoundedAverages) {
    ScanClass();
    auto dialog = OpenDialog();
    // Scores 8, 8, 4.5, 6 of 9 points; 6, 6, 4, 5 of 7 answers right.
    EXPECT_DOUBLE_EQ(dialog->AverageCorrect(), 5.2);  // 5.25: a half, to the even neighbour
    EXPECT_DOUBLE_EQ(dialog->AverageScore(), 6.6);    // 6.625
    // Deviations from the rounded averages, of the stored per-student values:
    // percent correct 85.7, 85.7, 57.1, 71.4 from 74.3; percent score
    // 88.9, 88.9, 50, 66.7 from 73.3.
    const double correct = 2 * 0.8 * 0.8 + 1.2 * 1.2 + 0.2 * 0.2;
    // Each sum squares the distances from the rounded averages (6.6 for score, 5.2 for correct),
    // not from the exact 6.625 and 5.25, so a dialog using unrounded averages would miss the 1e-9
    // tolerance.
    const double score = 2 * 1.4 * 1.4 + 2.1 * 2.1 + 0.6 * 0.6;
    const double pctCorrect = 2 * 11.4 * 11.4 + 17.2 * 17.2 + 2.9 * 2.9;
    const double pctScore = 2 * 15.6 * 15.6 + 23.3 * 23.3 + 6.6 * 6.6;
    // Unbiased divides by N-1 = 3 and biased by N = 4 for the four students.
    struct Case {
        bool biased;
        double divisor;
    } cases[] = {{false, 3}, {true, 4}};
    for (const Case& c : cases) {
        const TAnalysisDeviations sd = dialog->StandardDeviations(c.biased);
        // The biased flag is streamed on failure to show which divisor broke.
        EXPECT_NEAR(sd.Correct, std::sqrt(correct / c.divisor), 1e-9) << c.biased;
        EXPECT_NEAR(sd.Score, std::sqrt(score / c.divisor), 1e-9) << c.biased;
        EXPECT_NEAR(sd.PercentCorrect, std::sqrt(pctCorrect / c.divisor), 1e-9) << c.biased;
        EXPECT_NEAR(sd.PercentScore, std::sqrt(pctScore / c.divisor), 1e-9) << c.biased;
    }
}

// Checks that a zero divisor gives zeros: 0 total points, a lone student (N-1 = 0), and then an
// empty table.
TEST_F(AnalysisReportTest, NothingToDivideByGivesZeros) {
    // One student on a test worth 0 points.
    Configure(2, 5, 3);
    // Both key values are "0", so TotalPoints is 0 and every percent of score would divide by
    // zero.
    SetKey("AB", {"0", "0"});
    AddStudent(1, "AC");
    reports = std::make_unique<TWorkReports>(work.get());
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->TotalPoints, 0);
    const TAnalysisDeviations unbiased = dialog->StandardDeviations(false);
    // With one student the unbiased divisor N-1 is 0; the dialog must report 0 rather than NaN or
    // infinity.
    EXPECT_EQ(unbiased.Score, 0);
    EXPECT_EQ(unbiased.PercentScore, 0);
    EXPECT_EQ(dialog->qmtSD->FieldByName("PTPoints")->AsFloat(), 0);
    // The biased divisor is 1 here, but the percent score still divides by the 0 total points, so
    // only finiteness is required.
    EXPECT_TRUE(std::isfinite(dialog->StandardDeviations(true).PercentScore));

    // No students at all.
    work->qmtData->EmptyTable();
    // FormShow is called again so the figures are worked out from the emptied table.
    dialog->FormShow();
    EXPECT_EQ(dialog->AverageCorrect(), 0);
    EXPECT_EQ(dialog->AverageScore(), 0);
    const TAnalysisDeviations none = dialog->StandardDeviations(true);
    EXPECT_EQ(none.Correct, 0);
    EXPECT_EQ(none.PercentCorrect, 0);
    const std::string pdf = home.Dir() + "empty-analysis.pdf";
    RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf);
    const std::string text = CheckedPdfText(pdf);
    // The PDF is written before the skip, so a machine without the tools still runs the report
    // itself.
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    EXPECT_TRUE(HasLine(text, "Average Percent Score: 0")) << text;
    EXPECT_TRUE(HasLine(text, "Score Percent Std Dev: 0")) << text;
}

TEST_F(AnalysisReportTest, ReportAndExportsOfTheClass) {
    ScanClass();
    auto dialog = OpenDialog();
    // With export checked, the run writes five tab-separated files next to the base name as well
    // as the PDF.
    dialog->cbExport->SetChecked(true);
    dialog->edtExport->SetText(File(""));
    const std::string pdf = home.Dir() + "analysis.pdf";
    RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf);

    // Each exported table must match its golden copy byte for byte.
    for (const char* suffix :
         {"_PointValues.txt", "_PenaltyValues.txt", "_PopNumbers.txt", "_PopPercent.txt", "_ScoreDist.txt"})
        EXPECT_EQ(ReadWholeFile(File(suffix)), Golden(std::string("analysis") + suffix)) << suffix;

    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    // pdftotext joins a table row's cells with spaces, so each expected line is one whole row or
    // heading.
    for (const char* line : {"Test Name: Algebra Test Date: 3/14/2026", "Ttl Points: 9 Form No: 0503",
                             "Students: 4 Test ID: 7", "Question Point Values", "1 2 3 4 5 6 7", "1 2 1 1 1 2 1",
                             "Question Penalty Values", "0.5", "Question Correct Answer A B C D E F - ?",
                             "2 3 B 0 3 1 0 0 0 0 0", "7 25% A 25% 50% 0% 0% 0% 0% 0% 0%",
                             "Average Number Correct: 5.2", "Average Percent Correct: 74.3", "Average Score: 6.6",
                             "Average Percent Score: 73.3", "Standard Deviation Calculated with Un-Biased (N-1) Method",
                             "Student Score Distribution", "Points Earned"})
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
}

TEST_F(AnalysisReportTest, ChartBarsFollowTheScoreDistribution) {
    ScanClass();
    auto dialog = OpenDialog();
    // With the other sections off, page one holds only the chart, so any red on it comes from the
    // bars.
    for (TCheckBox* box : {dialog->cbValues, dialog->cbNumbers, dialog->cbPercent, dialog->cbStatistics})
        box->SetChecked(false);
    const std::string pdf = home.Dir() + "chart.pdf";
    RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf);
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing";
    // Only page one is rendered, at 60 dpi, to files prefixed "page" in the home folder.
    const TToolResult rendered = RunTool("pdftoppm -r 60 -png -f 1 -l 1 '" + pdf + "' '" + home.Dir() + "page'");
    ASSERT_EQ(rendered.Exit, 0) << rendered.Output;
    std::string png;
    // Only one page was rendered, so at most one PNG exists; png stays empty if none was written,
    // and the null check below catches that.
    for (const auto& entry : std::filesystem::directory_iterator(home.Dir()))
        if (entry.path().extension() == ".png") png = entry.path().string();
    QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    // Columns holding red, grouped into bars; a bar's height is its red
    // run in its middle column.
    auto red = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    struct Bar {
        int First, Last, Height;
    };
    std::vector<Bar> bars;
    // Every column with any red pixel joins the bar ending in the previous column, or starts a new
    // one, so a gap of one column separates bars.
    for (int x = 0; x < page.width(); ++x) {
        bool any = false;
        for (int y = 0; y < page.height() && !any; ++y) any = red(x, y);
        if (!any) continue;
        if (!bars.empty() && bars.back().Last == x - 1)
            bars.back().Last = x;
        else
            bars.push_back({x, x, 0});
    }
    // Three distinct scores (4.5, 6, 8) give three bars.
    ASSERT_EQ(bars.size(), 3u);
    for (Bar& bar : bars) {
        // The middle column avoids the bar's antialiased edges; its red pixel count is the bar
        // height.
        const int x = (bar.First + bar.Last) / 2;
        for (int y = 0; y < page.height(); ++y) bar.Height += red(x, y) ? 1 : 0;
    }
    // Scores 4.5 and 6 once, 8 twice, on an axis from 0 to 9.
    EXPECT_NEAR(bars[0].Height, bars[1].Height, 2);
    // Score 8 was reached twice, so its bar is about twice the others; the tolerance allows for
    // rounding of both heights.
    EXPECT_NEAR(bars[2].Height, 2.0 * bars[0].Height, 3);
    const double c0 = (bars[0].First + bars[0].Last) / 2.0, c1 = (bars[1].First + bars[1].Last) / 2.0,
                 c2 = (bars[2].First + bars[2].Last) / 2.0;
    // Bar centres lie on a linear axis: (6 - 4.5) / (8 - 4.5) = 0.43 of the way from the first bar
    // to the third.
    EXPECT_NEAR((c1 - c0) / (c2 - c0), (6 - 4.5) / (8 - 4.5), 0.05);
}

TEST_F(AnalysisReportTest, ChoiceHeadingsAndValueBlocks) {
    Configure(45, 50, 3);
    SetKey(std::string(45, 'A'));
    work->EvenLabels = "UVWXYZ";
    reports = std::make_unique<TWorkReports>(work.get());
    auto dialog = OpenDialog();
    // With six even labels the heading pairs the plain letter with the even label: choice 1 is
    // "A/U", choice 6 "F/Z".
    EXPECT_EQ(dialog->ChoiceHeading(1), "A/U");
    EXPECT_EQ(dialog->ChoiceHeading(6), "F/Z");
    dialog->EvenLabels = "ABC";  // not six long: the plain letters
    EXPECT_EQ(dialog->ChoiceHeading(2), "B");
    // Labels equal to the plain letters give a single letter, as for "ABC".
    dialog->EvenLabels = "ABCDEF";
    EXPECT_EQ(dialog->ChoiceHeading(4), "D");

    // Only the point values section stays on, so the value block headings are the numbers read.
    for (TCheckBox* box : {dialog->cbNumbers, dialog->cbPercent, dialog->cbStatistics, dialog->cbGraph})
        box->SetChecked(false);
    const std::string pdf = home.Dir() + "values.pdf";
    RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    // Blocks of 20, 20 and 5 questions, each heading its own numbers.
    std::string first, second, third = "4142434445";
    // A heading reads as its question numbers run together: questions 41 to 45 give "4142434445".
    for (int q = 1; q <= 20; ++q) first += std::to_string(q);
    for (int q = 21; q <= 40; ++q) second += std::to_string(q);
    const std::vector<std::string> lines = TextLines(text);
    for (const std::string& heading : {first, second, third})
        EXPECT_NE(std::find(lines.begin(), lines.end(), heading), lines.end()) << heading << "\n" << text;
    // The key sets no penalties here, so the penalty block must be left out.
    EXPECT_EQ(text.find("Question Penalty Values"), std::string::npos);
}

// Label sets that share a letter: odd questions "ABCDEF", even "FGHJKL".
// An "F" on an odd question is its sixth choice, not the even set's first,
// and counts as right only where the key says "F"; the headings stay.
TEST_F(AnalysisReportTest, SharedLettersCountByTheQuestionsOwnLabels) {
    Configure(4, 10, 3);
    work->OddLabels = "ABCDEF";
    work->EvenLabels = "FGHJKL";
    // Key per question: 1 A (odd, first), 2 F (even, first), 3 F (odd, sixth), 4 L (even, sixth).
    SetKey("AFFL");
    reports = std::make_unique<TWorkReports>(work.get());
    work->ScanTestsShow();
    work->ReceiveBytes(SheetFrame("101", "AFFL"));
    // Sheet 102's F on question 1 is the odd set's sixth choice and wrong against A; its A on
    // question 3 is wrong against F.
    work->ReceiveBytes(SheetFrame("102", "FFAF"));
    // Sheet 103's G on question 2 is the even set's second choice, and its "-" on question 4 is
    // counted as blank.
    work->ReceiveBytes(SheetFrame("103", "FGF-"));
    work->OutputShow();
    // All three sheets must be stored before the report runs, or the counts below would be off.
    ASSERT_EQ(work->qmtData->RecordCount(), 3);
    auto dialog = OpenDialog();
    dialog->cbExport->SetChecked(true);
    dialog->edtExport->SetText(File(""));
    const std::string pdf = home.Dir() + "shared.pdf";
    RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf);

    // Question, right answers, key, the six choices, blank, several marks.
    EXPECT_EQ(ReadWholeFile(File("_PopNumbers.txt")),
              "Quest.\tCorrect\tAnswer\tA/F\tB/G\tC/H\tD/J\tE/K\tF/L\t-\t?\r\n"
              "1\t1\tA\t1\t0\t0\t0\t0\t2\t0\t0\r\n"
              "2\t2\tF\t2\t1\t0\t0\t0\t0\t0\t0\r\n"
              "3\t2\tF\t1\t0\t0\t0\t0\t2\t0\t0\r\n"
              "4\t1\tL\t1\t0\t0\t0\t0\t1\t1\t0\r\n");
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    // Three students give percents of 1/3 = 33.3% and 2/3 = 66.7%.
    for (const char* line : {"Question Correct Answer A/F B/G C/H D/J E/K F/L - ?", "1 1 A 1 0 0 0 0 2 0 0",
                             "3 2 F 1 0 0 0 0 2 0 0", "1 33.3% A 33.3% 0% 0% 0% 0% 66.7% 0% 0%"})
        EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
}

TEST_F(AnalysisReportTest, ExportNeedsAnExistingFolderAndAName) {
    ScanClass();
    auto dialog = OpenDialog();
    // Clearing ssAllowSetup and sending to a file means a report that did start would write
    // never.pdf with no window shown.
    dialog->rsAnalysis->SystemSetups &= ~(1u << ssAllowSetup);
    dialog->rsAnalysis->DefaultDest = rdFile;
    dialog->rsAnalysis->SetFileRenderer(dialog->VPRenderPDF1);
    dialog->rsAnalysis->OutputFileName = home.Dir() + "never.pdf";
    dialog->cbExport->SetChecked(true);
    const std::string message = "A valid directory and file name must be specified before a file can be exported.";
    // The first base names a folder that does not exist; the second is the folder alone with no
    // file name.
    for (const std::string& base : {home.Dir() + "missing/class", home.Dir()}) {
        // Each click must show this message once and be answered OK, before any report runs.
        prompts.Ok(message);
        dialog->edtExport->SetText(base);
        dialog->btnPrintClick();
    }
    EXPECT_FALSE(FileExists(home.Dir() + "never.pdf"));
    // One prompt for each bad base, and no PDF from either click.
    EXPECT_EQ(Prompted().size(), 2u);
}

// "&Output Options" of the shown dialog opens the report's setup window:
// each output format is offered once, though the wizard's reports and the
// dialog both bring PDF and HTML renderers.
TEST_F(AnalysisReportTest, OutputOptionsOfferEachFormatOnce) {
    ScanClass();
    auto dialog = OpenDialog();
    dialog->Show();
    std::vector<std::string> formats;
    // The driver runs while the modal setup window waits, records its format list and cancels it,
    // so the click returns.
    IdleDriver driver([&] {
        if (auto* setup = ActiveAs<TVPSetupForm>()) {
            for (int i = 0; i < setup->FormatList->Items()->Count(); ++i)
                formats.push_back(setup->FormatList->Items()->Strings(i));
            setup->SetModalResult(mrCancel);
        }
    });
    // A real mouse click goes through the button's handler as a user's would.
    QTest::mouseClick(dialog->btnPrint->Widget(), Qt::LeftButton);
    ASSERT_FALSE(formats.empty());
    for (const char* name : {"Adobe Acrobat (PDF)", "Web Page (HTML)"})
        EXPECT_EQ(std::count(formats.begin(), formats.end(), name), 1) << name;
    std::vector<std::string> sorted = formats;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, any repeated format would sit next to its copy.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Bars of neighbouring scores stand apart on a long axis, and the axes are
// labelled at round numbers: whole students up the side.
TEST(ScoreChartTest, BarsStandApartAndAxesReadAsRoundNumbers) {
    TScoreChart chart(nullptr);
    chart.SetBounds(0, 0, 744, 224);
    chart.SetBottomMaximum(40);
    // Bars are (score, count) pairs; scores 30 to 33 sit one unit apart on the 0 to 40 axis.
    chart.SetBars({{30, 15}, {31, 4}, {32, 9}, {33, 1}, {37.5, 2}});
    const QImage image = chart.RenderImage(false);
    // Along a line just above the bottom axis, red runs with other colours
    // between them: one run a bar.
    auto red = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    // The lowest row holding red is scanned upward from the bottom; it crosses every bar just
    // above the axis.
    int lowest = -1;
    for (int y = image.height() - 1; y >= 0 && lowest < 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (red(x, y)) {
                lowest = y;
                break;
            }
    ASSERT_GE(lowest, 0);
    int runs = 0;
    for (int x = 0; x < image.width(); ++x)
        if (red(x, lowest) && (x == 0 || !red(x - 1, lowest))) ++runs;
    // Each of the five bars must be its own run, with non-red pixels between neighbours.
    EXPECT_EQ(runs, 5);

    // false asks for the vertical axis: whole counts from 0 up to at least the tallest bar, 15.
    const std::vector<double> up = chart.AxisLabelValues(false);
    ASSERT_GE(up.size(), 4u);
    EXPECT_EQ(up.front(), 0);
    EXPECT_GE(up.back(), 15);
    for (double v : up) EXPECT_EQ(v, std::round(v)) << v;
    // true asks for the bottom axis: even steps of 1, 2, 5 or 10 that do not pass the maximum of
    // 40.
    const std::vector<double> along = chart.AxisLabelValues(true);
    ASSERT_GE(along.size(), 3u);
    const double step = along[1] - along[0];
    for (std::size_t i = 1; i < along.size(); ++i) EXPECT_NEAR(along[i] - along[i - 1], step, 1e-9);
    EXPECT_TRUE(step == 1 || step == 2 || step == 5 || step == 10) << step;
    EXPECT_LE(along.back(), 40);
}

TEST(ScoreChartTest, BottomAxisNeverCollapses) {
    TScoreChart chart(nullptr);
    chart.SetBottomMaximum(0);
    // A maximum of 0 is raised to 1, so the axis keeps a nonzero length.
    EXPECT_EQ(chart.BottomMaximum(), 1);
    chart.SetBottomMaximum(12.5);
    chart.SetBars({{3, 2}, {7.5, 1}});
    EXPECT_EQ(chart.BarCount(), 2u);
    const QImage image = chart.RenderImage();
    // The default render matches the chart's own width and height.
    EXPECT_EQ(image.size(), QSize(chart.Width(), chart.Height()));
}

}  // namespace

namespace {

TEST_F(AnalysisReportTest, AnExportFileThatCannotBeWrittenEndsTheRun) {
    ScanClass();
    auto dialog = OpenDialog();
    dialog->cbExport->SetChecked(true);
    dialog->edtExport->SetText(File(""));
    // A folder where the point values file would go.
    std::filesystem::create_directories(File("_PointValues.txt"));
    const std::string pdf = home.Dir() + "unwritten.pdf";
    // The failed export throws out of the run, and no PDF is left behind.
    EXPECT_THROW(RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, pdf), Exception);
    EXPECT_FALSE(FileExists(pdf));
}

}  // namespace
