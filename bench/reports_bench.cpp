// Report speed: the summary report, the student score reports and the
// analysis report of a class of 1,000 students (50 questions, three
// groups, penalties) written to PDF, with pages per second and the total
// time of each; then the customer spreadsheet export (format 10) of 200
// students through LibreOffice Calc from the click to the saved file, cold
// (on the first run and on later ones), step by step, beside the time per
// cell of writing the same cells one call per cell.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchPlatform.h"
#include "app/TestWorkData.h"
#include "app/WorkReports.h"
#include "bench/ScoredClass.h"
#include "app/fmAReport.h"
#include "app/OQ_XLS_Export.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Forms.h"
#include "platform/office/CalcAutomation.h"
#include "report/RenderPDF.h"

namespace {

constexpr int kStudents = 1000;
constexpr int kSpreadsheetStudents = 200;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void RunToPdf(TVzSystem* system, TVPRender* renderer, const std::string& fileName) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->SystemOptions &= ~(1u << soShowStatus);
    system->DefaultDest = rdFile;
    system->PrinterFileOutput = false;
    system->SetFileRenderer(renderer);
    system->OutputFileName = fileName;
    system->RunReport();
}

void Report(const char* name, const std::string& fileName, Clock::time_point start) {
    const double seconds = Seconds(start);
    const int pages = PdfPages(fileName);
    std::printf("%-22s %5d pages  %8.3f s  %8.1f pages/s\n", name, pages, seconds, pages / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatform();
    Application->Initialize();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "reports-bench";
    std::filesystem::create_directories(dir);
    bool keep = false, spreadsheetOnly = false;
    for (int k = 1; k < argc; ++k) {
        keep = keep || std::string(argv[k]) == "--keep";
        spreadsheetOnly = spreadsheetOnly || std::string(argv[k]) == "--spreadsheet";
    }
    auto start = Clock::now();
    if (!spreadsheetOnly) {
        const auto total = Clock::now();

        TTestWorkData work(nullptr);
        FillClass(work, kStudents);
        work.TestName = "Benchmark";
        work.TestID = "1";
        TWorkReports reports(&work);
        std::printf("%d students, %d questions, three groups\n", kStudents, kScoredClassQuestions);

        start = Clock::now();
        const std::string summary = (dir / "summary.pdf").string();
        RunToPdf(reports.rsSummary, reports.VPRenderPDF1, summary);
        Report("summary report", summary, start);

        start = Clock::now();
        const std::string students = (dir / "students.pdf").string();
        RunToPdf(reports.rsReports, reports.VPRenderPDF1, students);
        Report("student reports", students, start);

        start = Clock::now();
        const std::string analysis = (dir / "analysis.pdf").string();
        {
            TfrmAReport dialog(nullptr);
            dialog.MasterTable = work.qmtMaster;
            dialog.DataTable = work.qmtData;
            dialog.TotalPoints = work.TotalPossiblePoints();
            dialog.TestName = work.TestName;
            dialog.TestID = work.TestID;
            dialog.QtyQuestions = work.N;
            dialog.OddLabels = work.OddLabels;
            dialog.EvenLabels = work.EvenLabels;
            dialog.FormShow();
            RunToPdf(dialog.rsAnalysis, dialog.VPRenderPDF1, analysis);
        }
        Report("analysis report", analysis, start);
        std::printf("%-22s %8.3f s\n", "all three reports", Seconds(total));
    }

    // Whether the suite is there: asked before any figure, as the export
    // asks it on the user's click (the answer is kept for the run).
    start = Clock::now();
    std::string why;
    const bool available = TCalcApplication::Available(&why);
    const double probe = Seconds(start);
    if (!available) {
        std::printf("format 10 skipped: %s\n", why.c_str());
    } else {
        TTestWorkData small(nullptr);
        FillClass(small, kSpreadsheetStudents);
        const std::string templ = (dir / "template.xls").string();
        {
            TCalcApplication calc;
            TCalcWorkbook book = calc.NewWorkbook(10);
            book.Sheets().Item(10).Protect(kCtapivSheetPassword);
            book.SaveCopyAs(templ, "MS Excel 97");
            calc.Quit();
        }
        TCalcApplication::WaitUntilAllEnded();

        // The whole export from the user's click to the saved file, cold:
        // nothing of the spreadsheet application runs beforehand. First as
        // on the first export after installing (no kept office profile, in
        // a cache folder of its own), then as on every later one.
        auto exportClass = [&](const std::string& name) {
            const auto begin = Clock::now();
            small.ExportCtapivExcel((dir / name).string(), templ);
            const double seconds = Seconds(begin);
            TCalcApplication::WaitUntilAllEnded();
            return seconds;
        };
        const char* oldCache = std::getenv("XDG_CACHE_HOME");
        const std::string savedCache = oldCache ? oldCache : "";
        ::setenv("XDG_CACHE_HOME", (dir / "first-cache").c_str(), 1);
        const double first = exportClass("first.xls");
        exportClass("second.xls");  // leaves the kept profile as every later run finds it
        double cold = 1e9;
        for (int run = 0; run < 3; ++run) cold = std::min(cold, exportClass("filled.xls"));
        std::printf("format 10, %d students, cold, first run   %8.3f s  %8.2f ms per student\n",
                    kSpreadsheetStudents, first, 1000.0 * first / kSpreadsheetStudents);
        std::printf("format 10, %d students, cold (best of 3)  %8.3f s  %8.2f ms per student "
                    "(the students' columns in one call)\n",
                    kSpreadsheetStudents, cold, 1000.0 * cold / kSpreadsheetStudents);

        // Where the time goes, step by step through the same calls.
        {
            const std::string target = (dir / "steps.xls").string();
            start = Clock::now();
            TCalcApplication calc;
            const double started = Seconds(start);
            start = Clock::now();
            std::filesystem::copy_file(templ, target, std::filesystem::copy_options::overwrite_existing);
            TCalcWorkbook book = calc.OpenWorkbook(target);
            const double opened = Seconds(start);
            TCalcSheet sheet = book.Sheets().Item(kCtapivSheet);
            start = Clock::now();
            sheet.Unprotect(kCtapivSheetPassword);
            const double unprotected = Seconds(start);
            std::vector<TCalcSheet::TCellText> cells;
            int students = 0;
            for (small.qmtData->First(); !small.qmtData->Eof(); small.qmtData->Next()) {
                const int column = ++students + 5;
                cells.push_back({4, column, small.qmtData->FieldByName("IDNo")->AsString()});
                for (int q = 1; q <= small.N; ++q) {
                    const std::string field = "Q" + std::to_string(q);
                    const std::string answer = small.qmtData->FieldByName(field)->AsString().substr(0, 1);
                    if (answer != small.qmtMaster->FieldByName(field)->AsString())
                        cells.push_back({q + 9, column, answer});
                }
            }
            start = Clock::now();
            sheet.SetCells(cells);
            const double written = Seconds(start);
            start = Clock::now();
            sheet.Protect(kCtapivSheetPassword);
            const double protectedAgain = Seconds(start);
            start = Clock::now();
            book.Save();
            const double saved = Seconds(start);
            start = Clock::now();
            calc.Quit();
            const double quit = Seconds(start);
            start = Clock::now();
            TCalcApplication::WaitUntilAllEnded();
            const double ended = Seconds(start);
            std::printf("  steps: suite looked for %.3f s, start and connect %.3f s, copy and open %.3f s, "
                        "unprotect %.3f s, %zu cells in one call %.3f s, protect %.3f s, save %.3f s, "
                        "close and quit %.3f s (the office then ends in the background in %.3f s)\n",
                        probe, started, opened, unprotected, cells.size(), written, protectedAgain, saved, quit,
                        ended);
        }

        // The same cells written one call per cell, for a part of the class:
        // the time per cell and what the whole class would take that way.
        constexpr int kPerCellStudents = 20;
        TCTAPIV_Export exporter(nullptr);
        exporter.TemplateFile = templ;
        exporter.OpenWorkbook((dir / "percell.xls").string());
        const TCalcSheet sheet = exporter.ExcelApp->ActiveWorkbook().Sheets().Item(kCtapivSheet);
        int cells = 0, students = 0;
        start = Clock::now();
        for (small.qmtData->First(); !small.qmtData->Eof() && students < kPerCellStudents; small.qmtData->Next()) {
            ++students;
            const int column = students + 5;
            sheet.Cells(4, column).SetValue(small.qmtData->FieldByName("IDNo")->AsString());
            ++cells;
            for (int q = 1; q <= small.N; ++q) {
                const std::string field = "Q" + std::to_string(q);
                const std::string answer = small.qmtData->FieldByName(field)->AsString().substr(0, 1);
                if (answer == small.qmtMaster->FieldByName(field)->AsString()) continue;
                sheet.Cells(q + 9, column).SetValue(answer);
                ++cells;
            }
        }
        const double perCell = Seconds(start) / std::max(1, cells);
        exporter.CloseWorkbook();
        const double perStudent = perCell * cells / std::max(1, students);
        std::printf("format 10, one call per cell  %8.3f ms per cell, %d cells for %d students; "
                    "%d students that way  %8.3f s (%.1f times the cold export)\n",
                    1000.0 * perCell, cells, students, kSpreadsheetStudents, perStudent * kSpreadsheetStudents,
                    perStudent * kSpreadsheetStudents / std::max(cold, 1e-9));
        if (oldCache)
            ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        TCalcApplication::WaitUntilAllEnded();
    }
    std::error_code ignored;
    if (!keep) std::filesystem::remove_all(dir, ignored);
    return 0;
}
