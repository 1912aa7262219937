// The summary and student score reports of a scanned class written to PDF
// and read back by qpdf and pdftotext; the summary through the program's
// output-options window; print on scan on a recording printer.

#include "app/tests/ReportTestSupport.h"

#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "app/OmbxVpFormSetup.h"
#include "platform/print/Printers.h"
#include "report/RenderPDF.h"

namespace {

class WorkReportsTest : public ReportClassFixture {};

TEST_F(WorkReportsTest, SummaryReportListsEveryGroupWithItsTotal) {
    ScanClass();
    const std::string pdf = home.Dir() + "summary.pdf";
    RunToPdf(reports->rsSummary, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    EXPECT_EQ(TextLines(text), TextLines(Golden("summary.txt"))) << text;
    // The groups table is left on its first row.
    EXPECT_EQ(work->qmtGroupsGGroupNo->AsInteger(), 1);
}

TEST_F(WorkReportsTest, StudentReportsPrintOnePagePerStudent) {
    ScanClass();
    reports->cbStdOverall = false;  // the overall group is left out
    const std::string pdf = home.Dir() + "students.pdf";
    RunToPdf(reports->rsReports, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    EXPECT_EQ(TextLines(text), TextLines(Golden("students.txt"))) << text;
}

TEST_F(WorkReportsTest, StudentReportsWithoutCorrectAnswers) {
    ScanClass();
    reports->cbStdCorrect = false;
    reports->cbStdOverall = true;
    const std::string pdf = home.Dir() + "students-overall.pdf";
    RunToPdf(reports->rsReports, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    // Student 456: the wrong answer with a penalty loses it, the blank and
    // the multiple mark score 0, with "X " and no key answer.
    for (const char* expected : {"2 C X -0.5", "3 - X 0", "4 ? X 0", "Ttl-> 50% 9 4.5"})
        EXPECT_TRUE(HasLine(text, expected)) << expected << "\n" << text;
}

// A full score at every precision: the student report's total line and
// the summary's student and total lines keep every digit and the percent
// sign ("Ttl-> 100.0 20.00 20.00" was cut from the tabs).
TEST_F(WorkReportsTest, TotalLinesKeepEveryDigitAtEveryPrecision) {
    const struct {
        int Decimals;
        const char* Line;
        const char* Summary;
    } cases[] = {{1, "Ttl-> 100% 20 20", "Group Total 20 100%"},
                 {2, "Ttl-> 100.00% 20.00 20.00", "Group Total 20.00 100.00%"},
                 {3, "Ttl-> 100.000% 20.000 20.000", "Group Total 20.000 100.000%"},
                 {4, "Ttl-> 100.0000% 20.0000 20.0000", "Group Total 20.0000 100.0000%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Decimals);
        Configure(3, 5, 3);
        work->Decimals = c.Decimals;
        SetKey("ABC", {"10", "5", "5"});
        AddStudent(5, "ABC");
        reports = std::make_unique<TWorkReports>(work.get());
        const std::string pdf = home.Dir() + "total-" + std::to_string(c.Decimals) + ".pdf";
        RunToPdf(reports->rsReports, pdf);
        const std::string text = CheckedPdfText(pdf);
        if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
        EXPECT_TRUE(HasLine(text, c.Line)) << c.Line << "\n" << text;
        const std::string summaryPdf = home.Dir() + "summary-" + std::to_string(c.Decimals) + ".pdf";
        RunToPdf(reports->rsSummary, summaryPdf);
        const std::string summary = CheckedPdfText(summaryPdf);
        EXPECT_TRUE(HasLine(summary, c.Summary)) << c.Summary << "\n" << summary;
        // The student's line and the total line, each with the whole percentage.
        const std::string percent = std::string(c.Summary).substr(std::string(c.Summary).rfind(' ') + 1);
        std::size_t found = 0;
        for (std::size_t at = summary.find(percent); at != std::string::npos; at = summary.find(percent, at + 1))
            ++found;
        EXPECT_EQ(found, 2u) << summary;
    }
}

// No word's box, as pdftotext places it, reaches into another's.
void ExpectNoWordOver(const std::vector<TPdfWord>& words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const TPdfWord& a = words[i];
            const TPdfWord& b = words[j];
            const bool overlap = a.Page == b.Page && a.X0 < b.X1 - 0.1 && b.X0 < a.X1 - 0.1 && a.Y0 < b.Y1 - 0.1 &&
                                 b.Y0 < a.Y1 - 0.1;
            EXPECT_FALSE(overlap) << "\"" << a.Text << "\" over \"" << b.Text << "\"";
        }
}

// A student's name of 40 wide letters, Latin, Cyrillic or Greek, and a test
// name as long: as pdftotext places the words, the student line reads the
// ID and the whole name, which ends before "Date:" begins, and no two
// words of the page overlap (the test name and the score neither, nor the
// test name and the summary's "Date:").
TEST_F(WorkReportsTest, ALongNameIsPrintedWholeBesideTheDate) {
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
    auto times = [](const std::string& letter, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += letter;
        return text;
    };
    const struct {
        const char* script;
        std::string name;
    } cases[] = {
        {"Latin", times("W", 40)},
        {"Cyrillic", times("\xD0\xA9", 40)},                              // Щ
        {"Greek", times("\xCE\xA9\xCE\xA8", 10) + " " + times("\xCE\x9C", 19)},  // ΩΨ, Μ
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Configure(3, 5, 3);
        SetKey("ABC");
        AddStudent(123, "ABA");
        work->cbNames = true;
        AddName("123", c.name);
        work->TestName = times("W", 40);
        reports = std::make_unique<TWorkReports>(work.get());
        reports->TestDate = EncodeDate(2026, 3, 14);
        const std::string pdf = home.Dir() + "long-name-" + c.script + ".pdf";
        RunToPdf(reports->rsReports, pdf);
        const std::vector<TPdfWord> words = PdfWords(pdf);
        // The student line: the words right of "Student:" on its height.
        auto at = [&](const std::string& text) {
            return std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) { return w.Text == text; });
        };
        const auto student = at("Student:"), date = at("Date:");
        ASSERT_NE(student, words.end());
        ASSERT_NE(date, words.end());
        std::string line;
        double end = 0;
        for (const TPdfWord& w : words) {
            const double middle = (w.Y0 + w.Y1) / 2;
            if (w.Page != 1 || w.X0 < student->X1 || w.X0 >= date->X0 || middle < student->Y0 || middle > student->Y1)
                continue;
            line += (line.empty() ? "" : " ") + w.Text;
            end = std::max(end, w.X1);
        }
        EXPECT_EQ(line, "123 - " + c.name);
        EXPECT_LT(end, date->X0);
        ExpectNoWordOver(words);
        // The summary's header: the test name ends before its "Date:".
        const std::string summary = home.Dir() + "long-test-name-" + c.script + ".pdf";
        RunToPdf(reports->rsSummary, summary);
        ExpectNoWordOver(PdfWords(summary));
    }
}

TEST_F(WorkReportsTest, OverallGroupAloneAndUntickedPrintsNoGroups) {
    Configure(3, 5, 3);
    SetKey("ABC");
    AddStudent(5, "ABC");
    reports = std::make_unique<TWorkReports>(work.get());
    reports->cbSumOverall = false;
    const std::string pdf = home.Dir() + "empty.pdf";
    RunToPdf(reports->rsSummary, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    EXPECT_EQ(text.find("Group Total"), std::string::npos) << text;
    EXPECT_NE(text.find("Test Summary Report"), std::string::npos) << text;
}

TEST_F(WorkReportsTest, NoStudentsAndNoPointsStillCompleteWithZeros) {
    Configure(2, 5, 3);
    SetKey("AB", {"0", "0"});
    reports = std::make_unique<TWorkReports>(work.get());
    const std::string pdf = home.Dir() + "zero.pdf";
    RunToPdf(reports->rsSummary, pdf);
    const std::string text = CheckedPdfText(pdf);
    if (missingTool) GTEST_SKIP() << "qpdf or pdftotext is missing";
    EXPECT_TRUE(HasLine(text, "Group Total 0 0%")) << text;
}

TEST_F(WorkReportsTest, SummaryAsksTheOutputOptionsWindowForItsFile) {
    ScanClass();
    const std::string base = home.Dir() + "chosen";
    reports->rsSummary->SystemOptions &= ~(1u << soShowStatus);
    std::string caption;
    UiQueue::Post([&] {
        auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
        if (!dialog) {
            ADD_FAILURE() << "the output options window is not showing";
            return;
        }
        caption = dialog->Caption();
        EXPECT_FALSE(dialog->RangeMode);
        dialog->FileRB->SetChecked(true);
        dialog->FileRBClick();
        dialog->editFileName->SetText(base);
        const int pdf = dialog->cboxFormat->Items()->IndexOf("Adobe Acrobat (PDF)");
        ASSERT_GE(pdf, 0);
        dialog->cboxFormat->SetItemIndex(pdf);
        dialog->bbtnOKClick();
    });
    reports->btnSummaryClick();
    EXPECT_EQ(caption, "Output Options");
    EXPECT_FALSE(reports->rsSummary->Aborted);
    EXPECT_TRUE(FileExists(base + ".pdf"));

    // Cancel runs nothing.
    UiQueue::Post([&] {
        if (auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm())) dialog->CancelBB->Click();
    });
    DeleteFile(base + ".pdf");
    reports->btnSummaryClick();
    EXPECT_TRUE(reports->rsSummary->Aborted);
    EXPECT_FALSE(FileExists(base + ".pdf"));
}

TEST_F(WorkReportsTest, PrintOnScanPrintsEachCompletedStudentOnTheChosenPrinter) {
    reports->cbxPrintScanTo = "OFFICE";  // letter case is ignored
    work->cbPrintScan = true;
    work->OnPrintStudentReport = [&](TObject*) { reports->PrintStudentOnScan(); };
    reports->rsReports->SystemOptions &= ~(1u << soShowStatus);
    TVpPrinterDevice* device = GetPrinterDevice();
    ASSERT_NE(device, nullptr);
    device->SetPrinterIndex(0);

    work->ScanTestsShow();
    work->ReceiveBytes(SheetFrame("123", "ABCDE"));  // incomplete: nothing printed
    EXPECT_TRUE(RecordedPrintJobs().empty());
    work->ReceiveBytes(SheetFrame("123", "FB"));
    work->ReceiveBytes(SheetFrame("456", "AC-?E"));
    work->ReceiveBytes(SheetFrame("456", "FA"));
    ASSERT_EQ(RecordedPrintJobs().size(), 2u);
    for (const TRecordedJob& job : RecordedPrintJobs()) {
        EXPECT_EQ(job.Printer, "Office");
        EXPECT_EQ(job.Pages.size(), 1u);
        EXPECT_TRUE(job.Ended);
    }
    // The chosen printer and the report's own settings are back.
    EXPECT_EQ(device->GetDeviceName(), "Lab Printer");
    EXPECT_EQ(reports->rsReports->DefaultDest, rdPreview);
    EXPECT_TRUE(reports->rsReports->HasSetup(ssAllowSetup));
    EXPECT_FALSE(reports->PrintingOnScan());

    // No printer of that name: the default printer, still without a dialog.
    RecordedPrintJobs().clear();
    reports->cbxPrintScanTo = "";
    device->SetPrinterIndex(1);
    work->ReceiveBytes(SheetFrame("789", "ABCDE"));
    work->ReceiveBytes(SheetFrame("789", "FA"));
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].Printer, "Lab Printer");
    EXPECT_EQ(device->GetDeviceName(), "Office");
}

TEST_F(WorkReportsTest, TheReportImageIsPrintedBesideTheLogo) {
    ScanClass();
    QImage picture(30, 15, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(home.Dir() + "school.Bmp"), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(home.Dir() + "school.gif"), "GIF") ||
                picture.save(QString::fromStdString(home.Dir() + "school.gif"), "BMP"));
    // Images of the page: the logo, and the report image when it is one.
    auto images = [&](const std::string& image) {
        reports->edtImage = image;
        const std::string pdf = home.Dir() + "image.pdf";
        RunToPdf(reports->rsSummary, pdf);
        const std::string bytes = ReadWholeFile(pdf);
        int count = 0;
        for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
             at = bytes.find("/Subtype /Image", at + 1))
            ++count;
        return count;
    };
    const int logoOnly = images("");
    EXPECT_EQ(images(home.Dir() + "school.Bmp"), logoOnly + 1);
    EXPECT_EQ(images(home.Dir() + "school.gif"), logoOnly);
    EXPECT_EQ(images(home.Dir() + "missing.jpg"), logoOnly);
}

TEST(ReportImageTest, OnlyBmpAndJpgFilesAreLoaded) {
    TempFolder folder;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "logo.BMP"), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "logo.jpg"), "JPG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "logo.gif.bmp"), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "logo.png"), "PNG"));
    std::ofstream(folder / "broken.bmp") << "not a picture";
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {{"logo.BMP", true}, {"logo.jpg", true}, {"logo.gif.bmp", true},
                 {"logo.png", false}, {"broken.bmp", false}, {"missing.jpg", false}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        EXPECT_EQ(LoadReportImage(folder / c.name, bitmap), c.loads) << c.name;
        if (c.loads) { EXPECT_EQ(bitmap.Width(), 4) << c.name; }
    }
}

}  // namespace

namespace {

// Long classes: the summary flows over two columns and several pages, a
// student of 300 questions over four columns and two pages; no line may be
// lost or printed twice at a break.
class LongReportsTest : public ReportClassFixture {
protected:
    static int Count(const std::vector<std::string>& lines, const std::regex& pattern) {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return std::regex_match(line, pattern); }));
    }
};

TEST_F(LongReportsTest, SummaryBreaksKeepEveryStudentOncePerGroup) {
    Configure(4, 10, 4);
    SetKey("ABCD");
    AddGroup(2, "Half");
    SetQuestionGroups(1, "(1,2)");
    SetQuestionGroups(2, "(1,2)");
    constexpr int kStudents = 150;
    for (int s = 0; s < kStudents; ++s) AddStudent(1000 + s, s % 2 ? "ABCD" : "AB--");
    reports = std::make_unique<TWorkReports>(work.get());
    const std::string pdf = home.Dir() + "long-summary.pdf";
    RunToPdf(reports->rsSummary, pdf);
    if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
    ASSERT_EQ(RunTool("qpdf --check '" + pdf + "'").Exit, 0);
    const std::vector<std::string> lines = TextLines(RunTool("pdftotext -raw '" + pdf + "' -").Output);
    std::map<std::string, int> seen;
    const std::regex student("(1[0-9]{3})(4100%|250%|2100%)");
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, student)) ++seen[m[1]];
    }
    ASSERT_EQ(seen.size(), std::size_t(kStudents));
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 2) << id;
    // Overall: 75 students score 4 and 75 score 2, average 3 of 4; the
    // half group: every student 2 of 2.
    EXPECT_EQ(Count(lines, std::regex("GroupTotal375%")), 1);
    EXPECT_EQ(Count(lines, std::regex("GroupTotal2100%")), 1);
    EXPECT_EQ(Count(lines, std::regex(".*Page:[0-9]+.*")), Count(lines, std::regex("TestSummaryReport")));
    EXPECT_GE(Count(lines, std::regex("TestSummaryReport")), 2);
}

TEST_F(LongReportsTest, StudentOfThreeHundredQuestionsGoesOnOverColumnsAndPages) {
    Configure(300, 100, 3);
    SetKey(std::string(300, 'A'));
    AddStudent(1, std::string(300, 'A'));
    AddStudent(2, std::string(300, 'B'));
    reports = std::make_unique<TWorkReports>(work.get());
    const std::string pdf = home.Dir() + "long-students.pdf";
    RunToPdf(reports->rsReports, pdf);
    if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
    ASSERT_EQ(RunTool("qpdf --check '" + pdf + "'").Exit, 0);
    const std::vector<std::string> lines = TextLines(RunTool("pdftotext -raw '" + pdf + "' -").Output);
    std::set<int> right, wrong;
    int rightLines = 0, wrongLines = 0;
    const std::regex rightLine("([0-9]+)A1"), wrongLine("([0-9]+)BX-A0");
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, rightLine)) {
            right.insert(std::stoi(m[1]));
            ++rightLines;
        } else if (std::regex_match(line, m, wrongLine)) {
            wrong.insert(std::stoi(m[1]));
            ++wrongLines;
        }
    }
    EXPECT_EQ(rightLines, 300);
    EXPECT_EQ(wrongLines, 300);
    EXPECT_EQ(right.size(), 300u);
    EXPECT_EQ(wrong.size(), 300u);
    EXPECT_EQ(Count(lines, std::regex("Ttl->100%300300")), 1);
    EXPECT_EQ(Count(lines, std::regex("Ttl->0%3000")), 1);
}

}  // namespace

namespace {

TEST_F(WorkReportsTest, PrintOnScanWithoutAnyPrinterKeepsTheSheet) {
    SetPrinterListForTesting(true, {}, "");
    ResetPrinterDeviceForTesting();
    work->cbPrintScan = true;
    work->OnPrintStudentReport = [&](TObject*) { reports->PrintStudentOnScan(); };
    reports->rsReports->SystemOptions &= ~(1u << soShowStatus);
    work->ScanTestsShow();
    work->ReceiveBytes(SheetFrame("123", "ABCDE"));
    try {
        work->ReceiveBytes(SheetFrame("123", "FB"));
    } catch (const Exception& e) {
        // The report library's own message, for the application to show.
        EXPECT_FALSE(e.Message.empty());
    }
    EXPECT_EQ(work->qmtData->RecordCount(), 1);
    EXPECT_EQ(Answers(7), "ABCDEFB");
    EXPECT_EQ(reports->rsReports->DefaultDest, rdPreview);
    EXPECT_TRUE(reports->rsReports->HasSetup(ssAllowSetup));
    EXPECT_TRUE(RecordedPrintJobs().empty());
}

}  // namespace

namespace {

// The reports on A4 paper, where the page is narrower than the tables of
// Letter paper: every text stays inside its cell, as pdftotext places the
// words and the page content draws the cell lines, and a group heading is
// printed once where its group starts.
class ReportCellsTest : public ReportClassFixture {
protected:
    void UsePaper(int paper) {
        TRecordingPrinterSpec spec;
        spec.Defaults.Fields = DM_ORIENTATION | DM_PAPERSIZE;
        spec.Defaults.PaperSize = paper;
        SetPrinterDriverFactoryForTesting([spec](const std::string& name) -> std::unique_ptr<TPrinterDriver> {
            return std::make_unique<TRecordingPrinterDriver>(name, spec);
        });
        ResetPrinterDeviceForTesting();
    }
    // Texts cut by a cell line or outside every cell, with the first few
    // of them shown.
    void ExpectEveryTextInItsCell(const std::string& pdf) {
        const std::vector<std::string> faults =
            WordsOutsideTheirCells(PdfWords(pdf), PdfRules(pdf, pdf + ".qdf"));
        std::string shown;
        for (std::size_t i = 0; i < faults.size() && i < 8; ++i) shown += faults[i] + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their cells in " << pdf << ":\n" << shown;
    }
    // Group headings ("Sub Group: <name>", "Overall Group") printed more
    // than once in one column of one page.
    static std::vector<std::string> RepeatedHeadings(const std::vector<TPdfWord>& words) {
        std::map<std::tuple<int, long, std::string>, int> seen;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            const TPdfWord& w = words[i];
            std::string heading;
            if (w.Text == "Overall" && words[i + 1].Text == "Group") heading = "Overall Group";
            if (w.Text == "Sub" && i + 2 < words.size() && words[i + 1].Text == "Group:")
                heading = "Sub Group: " + words[i + 2].Text;
            if (!heading.empty()) ++seen[{w.Page, std::lround(w.X0 / 20), heading}];
        }
        std::vector<std::string> repeated;
        for (const auto& [where, times] : seen)
            if (times > 1)
                repeated.push_back("page " + std::to_string(std::get<0>(where)) + ": " + std::get<2>(where) + " x" +
                                   std::to_string(times));
        return repeated;
    }
};

// A group's total line on the last line of a column: the next group starts
// in the next column under its own heading, with no heading of the group
// that ended standing above it without a line of its own.
TEST_F(ReportCellsTest, SummaryHeadingsEachStandAboveTheirLines) {
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
    UsePaper(DMPAPER_A4);
    for (int students = 40; students <= 58; ++students) {
        SCOPED_TRACE(students);
        Configure(4, 10, 4);
        SetKey("ABCD");
        AddGroup(2, "\xC3\xA9" "cologie");
        SetQuestionGroups(1, "(1,2)");
        for (int s = 0; s < students; ++s) AddStudent(1000 + s, "ABCD");
        reports = std::make_unique<TWorkReports>(work.get());
        const std::string pdf = home.Dir() + "headings-" + std::to_string(students) + ".pdf";
        RunToPdf(reports->rsSummary, pdf);
        const std::vector<TPdfWord> words = PdfWords(pdf);
        // Under each row of column headings ("ID Name Score Pct") the next
        // text of that column is a student's line, never another heading.
        for (const TPdfWord& id : words) {
            if (id.Text != "ID") continue;
            const TPdfWord* below = nullptr;
            for (const TPdfWord& w : words)
                if (w.Page == id.Page && w.X0 > id.X0 - 40 && w.X0 < id.X0 + 230 && w.Y0 > id.Y1 + 1 &&
                    (!below || w.Y0 < below->Y0))
                    below = &w;
            ASSERT_NE(below, nullptr) << "page " << id.Page << ": column headings without a line";
            EXPECT_TRUE(below->Text != "Sub" && below->Text != "Overall")
                << "page " << id.Page << ": a heading without lines at x = " << id.X0;
        }
        EXPECT_TRUE(RepeatedHeadings(words).empty()) << RepeatedHeadings(words).front();
    }
}

TEST_F(ReportCellsTest, SummaryColumnTwoStaysInsideItsCells) {
    for (int paper : {DMPAPER_A4, DMPAPER_LETTER}) {
        SCOPED_TRACE(paper);
        UsePaper(paper);
        Configure(4, 10, 4);
        SetKey("ABCD");
        AddGroup(2, "\xC3\xA9" "cologie");
        SetQuestionGroups(1, "(1,2)");
        SetQuestionGroups(2, "(1,2)");
        for (int s = 0; s < 90; ++s) AddStudent(1000 + s * 37, s % 3 ? "ABCD" : "AB--");
        reports = std::make_unique<TWorkReports>(work.get());
        const std::string pdf = home.Dir() + "cells-summary-" + std::to_string(paper) + ".pdf";
        RunToPdf(reports->rsSummary, pdf);
        if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
        const std::vector<TPdfWord> words = PdfWords(pdf);
        // Column 2 is used: an ID stands right of the middle of a page.
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const TPdfWord& w) {
            return w.X0 > 300 && w.Text.size() == 4 && std::isdigit(static_cast<unsigned char>(w.Text[0]));
        }));
        ExpectEveryTextInItsCell(pdf);
    }
}

// Each student's questions flow over the four columns; the groups are
// sized so that a group ends at every line of a column somewhere among
// the cases, so a group also starts right at the top of column 2 on the
// second student's page.
TEST_F(ReportCellsTest, StudentColumnsStayInsideTheirCellsWithEachHeadingOnce) {
    UsePaper(DMPAPER_A4);
    for (int first = 44; first <= 58; ++first) {
        SCOPED_TRACE(first);
        constexpr int kQuestions = 90;
        Configure(kQuestions, 100, 4);
        SetKey(std::string(kQuestions, 'A'));
        AddGroup(2, "alg\xC3\xA8" "bre");
        AddGroup(3, "\xC3\xA9" "cologie");
        for (int q = 1; q <= kQuestions; ++q) SetQuestionGroups(q, q <= first ? "(1,2)" : "(1,3)");
        for (int s = 0; s < 3; ++s) AddStudent(1037 + s, std::string(kQuestions, s % 2 ? 'A' : 'B'));
        reports = std::make_unique<TWorkReports>(work.get());
        reports->cbStdOverall = false;
        const std::string pdf = home.Dir() + "cells-students-" + std::to_string(first) + ".pdf";
        RunToPdf(reports->rsReports, pdf);
        if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
        const std::vector<TPdfWord> words = PdfWords(pdf);
        const std::vector<std::string> repeated = RepeatedHeadings(words);
        EXPECT_TRUE(repeated.empty()) << repeated.front();
        // Every question of every student once.
        const std::vector<std::string> lines = TextLines(RunTool("pdftotext -raw '" + pdf + "' -").Output);
        const std::regex question("([0-9]+)[AB](X-A0|1)");
        int questionLines = 0;
        for (const std::string& line : lines) questionLines += std::regex_match(line, question) ? 1 : 0;
        EXPECT_EQ(questionLines, 3 * kQuestions);
        ExpectEveryTextInItsCell(pdf);
    }
}

}  // namespace
