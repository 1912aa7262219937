// Speed of the spreadsheet export: one page of 2,500, 5,000, 10,000 and
// 20,000 rows of 10 cells laid out into sheet cells, and 50,000 cells
// (100 pages of 50 rows x 10 cells) written through the workbook engine.
// Each layout line prints its time (the best of three runs) and the ratio
// to the line before: close to 2 means the layout grows linearly with the
// items of a page.
//
// Usage: docexport_bench [largest rows]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchPlatform.h"
#include "docexport/deCstSprShtEng.h"
#include "docexport/deExExcelEng.h"
#include "platform/core/Streams.h"

namespace {

constexpr int kColumns = 10;

void SetUp(TdeCustomDocumentEngine& e, double pageHeight) {
    e.Preferences()->SetShowSetupDialog(false);
    e.Preferences()->SetOpenAfterCreate(false);
    e.SetMeasurementUnit(muPixels);
    e.Page()->SetPaperSize(Custom);
    e.Page()->SetWidth(1200);
    e.Page()->SetHeight(pageHeight);
    e.Page()->SetLeftMargin(0);
    e.Page()->SetRightMargin(0);
    e.Page()->SetTopMargin(0);
    e.Page()->SetBottomMargin(0);
    e.Font()->SetName("Arial");
    e.Font()->SetSize(10);
}

// A report row: a name, then numbers whose right edges meet the next
// column's left edge.
void DrawRows(TdeCustomSpreadSheetEngine& e, int rows, int firstStudent) {
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    for (int r = 0; r < rows; ++r) {
        const double y = r * rh;
        e.TextOut("Student " + std::to_string(firstStudent + r), 0, y);
        for (int c = 1; c < kColumns; ++c) {
            const std::string v = std::to_string((r * 7 + c * 13) % 100);
            e.TextOut(v, (c + 1) * cw - e.TextExtent(v, *e.Font()).cx, y);
        }
    }
}

class TLayoutOnly : public TdeCustomSpreadSheetEngine {
public:
    TLayoutOnly() : TdeCustomSpreadSheetEngine(nullptr) {}
    long Cells = 0;
    void RenderText(TdeTextItem*) override { ++Cells; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatform();
    const int largest = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::printf("%-34s %10s %8s\n", "work", "seconds", "ratio");
    double before = 0;
    for (int rows = 2500; rows <= largest; rows *= 2) {
        // The best of three runs, so a machine shared with other work
        // shows the layout's own growth rather than its neighbours' load.
        double t = 0;
        long cells = 0;
        for (int run = 0; run < 3; ++run) {
            TLayoutOnly e;
            SetUp(e, 20.0 * (rows + 2));
            e.BeginDoc();
            DrawRows(e, rows, 1);
            const auto start = std::chrono::steady_clock::now();
            e.EndDoc();  // the page is laid out and its cells handed on here
            const double took = Seconds(start);
            t = run == 0 ? took : std::min(t, took);
            cells = e.Cells;
        }
        const std::string what = "layout " + std::to_string(rows) + " rows x 10";
        if (before > 0) std::printf("%-34s %10.3f %8.2f\n", what.c_str(), t, t / before);
        else std::printf("%-34s %10.3f %8s\n", what.c_str(), t, "-");
        if (cells != long(rows) * kColumns) std::printf("  (%ld cells handed on)\n", cells);
        before = t;
    }
    {
        TdeExcelEngine e(nullptr);
        TMemoryStream out;
        SetUp(e, 20.0 * 52);
        e.Preferences()->SetOutputToUserStream(true);
        e.SetUserStream(&out);
        const auto start = std::chrono::steady_clock::now();
        e.BeginDoc();
        for (int p = 0; p < 100; ++p) {
            if (p > 0) e.NewPage();
            DrawRows(e, 50, 1 + 50 * p);
        }
        e.EndDoc();
        std::printf("%-34s %10.3f %8s  (%lld bytes)\n", "workbook of 50000 cells", Seconds(start), "-",
                    static_cast<long long>(out.Size()));
    }
    return 0;
}
