// Printing speed: a class's student reports printed through the program's
// own report code to "Print to File (PDF)" (the printer of a machine
// without a print queue), with the CPU time per page; then every kind of
// shape the canvas draws, on a page image at 300 dpi (2550 x 3300), beside
// QPainter drawing the same shape on the same image, with their ratio.
//
//   print_bench [students] [--shapes] [--print] [--shape TEXT]
//
// students: the class size (30 by default); --shapes or --print runs that
// part alone; --shape TEXT draws only the shapes whose name holds TEXT (a
// profiler then sees one shape).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/TestWorkData.h"
#include "app/WorkReports.h"
#include "bench/BenchPlatform.h"
#include "bench/ScoredClass.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"
#include "platform/print/Printers.h"
#include "report/PrinterDevice.h"

namespace {

// Seconds on the given clock; with CLOCK_PROCESS_CPUTIME_ID this is the CPU time of all threads of
// the process.
double CpuSeconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Seconds on the steady clock since its own epoch; only differences of two readings mean anything.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


// The student reports sent to the printer as the program sends them when
// no output window is asked (printing on scan): the report system's
// printer destination, the file named in the file dialog of Print to File.
void PrintClass(int students, const std::filesystem::path& dir) {
    // A class of the given size, with a test name and ID set before the reports are built on it.
    TTestWorkData work(nullptr);
    FillClass(work, students);
    work.TestName = "Benchmark";
    work.TestID = "1";
    TWorkReports reports(&work);
    TVpPrinterDevice* device = GetPrinterDevice();
    // If the PDF printer is not in the list, a message is printed and nothing is timed.
    if (!device->SelectPrinter(PdfFilePrinterName, true)) {
        std::printf("the printer \"%s\" is not in the printer list\n", PdfFilePrinterName);
        return;
    }
    const std::string file = (dir / "students.pdf").string();
    // Any earlier file is removed so that the page count comes from this run only.
    std::filesystem::remove(file);
    TScriptedPrompts prompts;
    // Scripted prompts replace the current prompt service, whose pointer is kept and restored
    // after printing. AnswerFile supplies the file name the Print to File dialog asks for.
    TPromptService* before = SetPromptService(&prompts);
    prompts.AnswerFile(file);
    reports.rsReports->DefaultDest = rdPrinter;
    // Clears only the ssAllowSetup bit of SystemSetups and leaves the other bits as they are.
    reports.rsReports->SystemSetups &= ~(1u << ssAllowSetup);
    const double wall = WallSeconds();
    // The start readings are taken right before RunStudentReports, so building the class and
    // choosing the printer are not counted.
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    reports.RunStudentReports();
    const double cpuUsed = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    const double wallUsed = WallSeconds() - wall;
    SetPromptService(before);
    // Pages are counted from the written PDF. The per-page line needs at least one page so that it
    // never divides by zero.
    const int pages = PdfPages(file);
    std::printf("student reports, %d students, to \"%s\": %d pages, %.2f s CPU, %.2f s wall\n", students,
                PdfFilePrinterName, pages, cpuUsed, wallUsed);
    if (pages > 0)
        std::printf("CPU time per page: %.3f s   (wall %.3f s per page)\n", cpuUsed / pages, wallUsed / pages);
}

// ------------------------------------------------------------------ shapes

struct ShapeCase {
    // Printed in the table and matched against the --shape text.
    const char* Name;
    std::function<void(TCanvas&)> Canvas;
    std::function<void(QPainter&)> Painter;
};

// The same tools on both sides: pen colour and width (0 for none), brush
// colour (clNone for none), aliased as the canvas draws.
void Tools(TCanvas& c, int penWidth, TPenStyle style = psSolid, TBrushStyle brush = bsSolid) {
    // Width 0 is carried by the psClear style, and the width itself is kept at least 1.
    c.Pen()->SetColor(clNavy);
    c.Pen()->SetWidth(std::max(1, penWidth));
    c.Pen()->SetStyle(penWidth == 0 ? psClear : style);
    c.Pen()->SetMode(pmCopy);
    c.Brush()->SetColor(clSilver);
    c.Brush()->SetStyle(brush);
}

// Every call sets each state it uses, including the composition mode that the xor case changes, so
// a case never depends on what the drawing before it left. A requested width of 1 becomes Qt's
// cosmetic width 0, a one-pixel pen.
void Tools(QPainter& p, int penWidth, Qt::PenStyle style = Qt::SolidLine, Qt::BrushStyle brush = Qt::SolidPattern) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (penWidth == 0)
        p.setPen(Qt::NoPen);
    else
        p.setPen(QPen(QColor(0, 0, 128), penWidth == 1 ? 0 : penWidth, style));
    p.setBrush(brush == Qt::NoBrush ? QBrush() : QBrush(QColor(192, 192, 192), brush));
}

// A box of a report at 300 dpi: an inch and a half by three quarters.
constexpr int L = 600, T = 800, W = 470, H = 235;

std::vector<ShapeCase> Shapes() {
    // The points are built once, and the lambdas capture them by value, so the cases stay valid
    // after this returns.
    const QRect box(L, T, W, H);
    std::vector<TPoint> star{{L + 235, T}, {L + 320, T + 235}, {L, T + 80}, {L + 470, T + 80}, {L + 150, T + 235}};
    QPolygon qstar;
    for (const TPoint& p : star) qstar << QPoint(p.X, p.Y);
    std::vector<TPoint> zigzag;
    // Eleven points from L to L + 470 in steps of 47, alternating between the top and bottom
    // edges, e.g. i = 1 gives (647, 1035).
    for (int i = 0; i <= 10; ++i) zigzag.push_back({L + 47 * i, T + (i % 2 ? H : 0)});
    QPolygon qzigzag;
    for (const TPoint& p : zigzag) qzigzag << QPoint(p.X, p.Y);
    // QPainter outlines a QRect one pixel wider and taller than its size, hence adjusted(0, 0, -1,
    // -1) wherever a pen draws. The pen-6 cases use a QRectF of 469 x 234 starting at (600.5,
    // 800.5). Qt's arc angles are in sixteenths of a degree, so 27 * 16 is 27 degrees.
    return {
        {"Rectangle, pen 1, filled",
         [](TCanvas& c) { Tools(c, 1); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 1); p.drawRect(box.adjusted(0, 0, -1, -1)); }},
        {"Rectangle, no pen, filled",
         [](TCanvas& c) { Tools(c, 0); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 0); p.drawRect(box); }},
        {"Rectangle, pen 1, outline",
         [](TCanvas& c) { Tools(c, 1, psSolid, bsClear); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 1, Qt::SolidLine, Qt::NoBrush); p.drawRect(box.adjusted(0, 0, -1, -1)); }},
        {"Rectangle, pen 6, filled",
         [](TCanvas& c) { Tools(c, 6); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 6); p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5)); }},
        {"Rectangle, pen 6, outline",
         [](TCanvas& c) { Tools(c, 6, psSolid, bsClear); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) {
             Tools(p, 6, Qt::SolidLine, Qt::NoBrush);
             p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
         }},
        {"Rectangle, dashed, hatched",
         [](TCanvas& c) { Tools(c, 1, psDash, bsCross); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 1, Qt::DashLine, Qt::CrossPattern); p.drawRect(box.adjusted(0, 0, -1, -1)); }},
        {"Rectangle, xor pen mode",
         [](TCanvas& c) { Tools(c, 1); c.Pen()->SetMode(pmXor); c.Rectangle(L, T, L + W, T + H); },
         [box](QPainter& p) {
             Tools(p, 1);
             // Set after Tools, which resets the mode, just as the canvas side sets pmXor after
             // its Tools call.
             p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
             p.drawRect(box.adjusted(0, 0, -1, -1));
         }},
        {"RoundRect, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.RoundRect(L, T, L + W, T + H, 60, 60); },
         [box](QPainter& p) { Tools(p, 1); p.drawRoundedRect(box.adjusted(0, 0, -1, -1), 30, 30); }},
        {"Ellipse, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.Ellipse(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 1); p.drawEllipse(box.adjusted(0, 0, -1, -1)); }},
        {"Ellipse, pen 6",
         [](TCanvas& c) { Tools(c, 6); c.Ellipse(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 6); p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5)); }},
        {"Ellipse, pen 1, outline",
         [](TCanvas& c) { Tools(c, 1, psSolid, bsClear); c.Ellipse(L, T, L + W, T + H); },
         [box](QPainter& p) { Tools(p, 1, Qt::SolidLine, Qt::NoBrush); p.drawEllipse(box.adjusted(0, 0, -1, -1)); }},
        {"Polygon, pen 1",
         [star](TCanvas& c) { Tools(c, 1); c.Polygon(star); },
         [qstar](QPainter& p) { Tools(p, 1); p.drawPolygon(qstar, Qt::OddEvenFill); }},
        {"Polygon, pen 6",
         [star](TCanvas& c) { Tools(c, 6); c.Polygon(star); },
         [qstar](QPainter& p) { Tools(p, 6); p.drawPolygon(qstar, Qt::OddEvenFill); }},
        {"Polyline, pen 1",
         [zigzag](TCanvas& c) { Tools(c, 1); c.Polyline(zigzag); },
         [qzigzag](QPainter& p) { Tools(p, 1); p.drawPolyline(qzigzag); }},
        {"Line, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.MoveTo(L, T); c.LineTo(L + W, T + H); },
         [](QPainter& p) { Tools(p, 1); p.drawLine(L, T, L + W, T + H); }},
        {"Line, pen 6",
         [](TCanvas& c) { Tools(c, 6); c.MoveTo(L, T); c.LineTo(L + W, T + H); },
         [](QPainter& p) { Tools(p, 6); p.drawLine(L, T, L + W, T + H); }},
        {"Arc, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.Arc(L, T, L + W, T + H, L + W, T, L, T + H); },
         [box](QPainter& p) { Tools(p, 1); p.drawArc(box, 27 * 16, 180 * 16); }},
        {"Pie, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.Pie(L, T, L + W, T + H, L + W, T, L, T + H); },
         [box](QPainter& p) { Tools(p, 1); p.drawPie(box, 27 * 16, 180 * 16); }},
        {"Chord, pen 1",
         [](TCanvas& c) { Tools(c, 1); c.Chord(L, T, L + W, T + H, L + W, T, L, T + H); },
         [box](QPainter& p) { Tools(p, 1); p.drawChord(box, 27 * 16, 180 * 16); }},
        {"FillRect",
         [](TCanvas& c) { Tools(c, 1); c.FillRect(TRect(L, T, L + W, T + H)); },
         [box](QPainter& p) { p.fillRect(box, QColor(192, 192, 192)); }},
        {"FrameRect",
         [](TCanvas& c) { Tools(c, 1); c.FrameRect(TRect(L, T, L + W, T + H)); },
         [box](QPainter& p) { Tools(p, 1, Qt::SolidLine, Qt::NoBrush); p.drawRect(box.adjusted(0, 0, -1, -1)); }},
        {"Text with background",
         [](TCanvas& c) {
             Tools(c, 1);
             c.Font()->SetName("Arial");
             c.Font()->SetHeight(-42);
             c.TextRect(TRect(L, T, L + W, T + 60), L, T, "Student 100042");
         },
         [box](QPainter& p) {
             QFont f("Liberation Sans");
             f.setPixelSize(42);
             p.setFont(f);
             // This case calls no Tools; it fills the text's background and sets a black pen
             // itself.
             p.fillRect(QRect(L, T, W, 60), QColor(192, 192, 192));
             p.setPen(Qt::black);
             p.drawText(QPoint(L, T + 38), "Student 100042");
         }},
    };
}

// Microseconds of CPU time per call: calls repeated until a fifth of a
// second has gone (at least twice). The process's time, all its threads:
// the painter hands large fills to a pool of threads.
double MicrosecondsPerCall(const std::function<void()>& draw) {
    // The first call is left out of the timing.
    draw();  // warm: fonts, caches
    int calls = 0;
    const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double used = 0;
    do {
        draw();
        ++calls;
        used = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    } while ((used < 0.2 || calls < 2) && calls < 100000);
    return used * 1e6 / calls;
}

void CompareShapes(const std::string& only) {
    // One page image serves every case, and it is never cleared between them, so the drawings pile
    // up on it.
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    TCanvas canvas(&page);
    std::printf("\nshapes on a page image of 2550 x 3300 at 300 dpi, a %d x %d box at (%d, %d)\n", W, H, L, T);
    std::printf("%-30s %14s %14s %10s\n", "shape", "canvas us", "QPainter us", "ratio");
    double worst = 0;
    for (const ShapeCase& s : Shapes()) {
        // An empty filter matches every name, because find of an empty string returns 0.
        if (std::string(s.Name).find(only) == std::string::npos) continue;
        const double own = MicrosecondsPerCall([&] { s.Canvas(canvas); });
        double painter = 0;
        {
            // The painter exists only inside this scope, so its painting on the page ends before
            // the next case's canvas drawing.
            QPainter p(&page);
            painter = MicrosecondsPerCall([&] { s.Painter(p); });
        }
        // A ratio above 1 means the canvas is slower than QPainter for that shape; worst keeps the
        // largest.
        const double ratio = own / painter;
        worst = std::max(worst, ratio);
        std::printf("%-30s %14.1f %14.1f %10.2f\n", s.Name, own, painter, ratio);
    }
    std::printf("largest ratio to QPainter: %.2f\n", worst);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform and the application are set up before any canvas, image painter or
    // report is created.
    UseOffscreenPlatform();
    Application->Initialize();
    int students = 30;
    bool shapes = true, print = true;
    std::string only;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // --shape takes the next argument as its filter and turns the printing part off.
        if (arg == "--shape" && k + 1 < argc) {
            only = argv[++k];
            print = false;
        } else if (arg == "--shapes") print = false;
        else if (arg == "--print") shapes = false;
        else students = std::max(1, std::atoi(arg.c_str()));
    }
    // The output directory is created if it is absent and is left in place afterwards.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "print-bench";
    std::filesystem::create_directories(dir);
    if (print) PrintClass(students, dir);
    if (shapes) CompareShapes(only);
    return 0;
}
