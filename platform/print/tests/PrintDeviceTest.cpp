/*
 * Tests the printer-driver layer: a recording driver, installed through the test factory, stands
 * for a printer named "Lab", and its metrics and recorded pages are checked. The PDF-file printer
 * is then exercised with no print server, writing real PDF files that are read back with the
 * pdfinfo, pdftotext and pdftoppm command-line tools. The fixture clears the recorded-job list
 * around each test and removes the factory afterwards, so jobs from one test never show in
 * another.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>

#include "platform/print/CupsQueue.h"
#include "platform/print/PrintDevice.h"

namespace {
class PrintDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordedPrintJobs().clear();
        SetPrinterDriverFactoryForTesting([](const std::string& name) -> std::unique_ptr<TPrinterDriver> {
            // Any name other than "Lab" yields null, which the "Elsewhere" check below expects
            // from OpenPrinterDriver.
            if (name != "Lab") return nullptr;
            return std::make_unique<TRecordingPrinterDriver>(name, TRecordingPrinterSpec{});
        });
    }
    void TearDown() override {
        SetPrinterDriverFactoryForTesting(nullptr);
        RecordedPrintJobs().clear();
    }
};
}  // namespace

TEST_F(PrintDeviceTest, MetricsFollowPaperAndOrientation) {
    auto driver = OpenPrinterDriver("Lab");
    ASSERT_TRUE(driver);
    EXPECT_FALSE(OpenPrinterDriver("Elsewhere"));
    TPrinterSettings s = driver->DefaultSettings();
    TPageMetrics m = driver->Metrics(s);
    EXPECT_EQ(m.XDPI, 100);
    // Letter is 2159 x 2794 tenths of a millimetre; at 100 dpi that is 2159 / 254 * 100 = 850 by
    // 2794 / 254 * 100 = 1100 pixels.
    EXPECT_EQ(m.PhysicalWidth, 850);   // letter at 100 dpi
    EXPECT_EQ(m.PhysicalHeight, 1100);
    // The printable size is the physical size less the default spec's borders: 850 - 25 - 25 = 800
    // wide and 1100 - 20 - 30 = 1050 high.
    EXPECT_EQ(m.PrintableWidth, 800);
    EXPECT_EQ(m.PrintableHeight, 1050);
    s.Orientation = DMORIENT_LANDSCAPE;
    m = driver->Metrics(s);
    EXPECT_EQ(m.PhysicalWidth, 1100);
    EXPECT_EQ(m.PhysicalHeight, 850);
    s.Orientation = DMORIENT_PORTRAIT;
    s.PaperSize = DMPAPER_USER;
    s.PaperWidth = 1270;
    s.PaperLength = 2540;
    // A custom paper of 1270 x 2540 tenths of a millimetre is 5 x 10 inches, so 500 x 1000 pixels
    // at 100 dpi.
    m = driver->Metrics(s);
    EXPECT_EQ(m.PhysicalWidth, 500);
    EXPECT_EQ(m.PhysicalHeight, 1000);
}

TEST_F(PrintDeviceTest, JobRecordsEveryPageAsAnImage) {
    auto driver = OpenPrinterDriver("Lab");
    TPrinterSettings s = driver->DefaultSettings();
    auto job = driver->StartJob("Summary", "", s);
    TCanvas* c = job->StartPage(s);
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(10, 10, 20, 20));
    job->EndPage();
    s.Orientation = DMORIENT_LANDSCAPE;
    job->StartPage(s);
    job->EndPage();
    job->EndDoc();
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    const TRecordedJob& rec = RecordedPrintJobs()[0];
    EXPECT_EQ(rec.Title, "Summary");
    EXPECT_TRUE(rec.Ended);
    ASSERT_EQ(rec.Pages.size(), 2u);
    // The fill covers pixels 10 to 19, so (15,15) is black and (25,25) keeps the white page; the
    // mask drops the alpha byte.
    EXPECT_EQ(rec.Pages[0].Image.pixel(15, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(rec.Pages[0].Image.pixel(25, 25) & 0xFFFFFF, 0xFFFFFFu);
    // The second page was started landscape: 1100 pixels wide, less 50 pixels of border.
    EXPECT_EQ(rec.Pages[1].Image.width(), 1050);
}

// With no print system to ask (no queue on the machine), the list still
// holds the PDF-file printer: the locale's paper, no unprintable border,
// and a job that writes a PDF file keeping its texts.
TEST(PdfFilePrinterTest, AlwaysListedAndWritesPdfFiles) {
    // A server socket that does not exist leaves no print-system queue, so the list holds only the
    // PDF-file printer.
    UsePrintServer("/nonexistent/print-server.sock");
    SetPrinterListForTesting(false);
    EXPECT_EQ(Printer()->Printers().Count(), 1);
    EXPECT_EQ(Printer()->PrinterName(), PdfFilePrinterName);
    auto driver = OpenPrinterDriver(PdfFilePrinterName);
    ASSERT_TRUE(driver);
    TPrinterSettings s = driver->DefaultSettings();
    EXPECT_EQ(s.PaperSize, DefaultPaperForLocale());
    s.PaperSize = DMPAPER_LETTER;
    s.Orientation = DMORIENT_LANDSCAPE;
    TPageMetrics m = driver->Metrics(s);
    EXPECT_EQ(m.XDPI, 300);
    // Landscape Letter at 300 dpi is 11 * 300 = 3300 wide and 8.5 * 300 = 2550 high; with no
    // border, the printable width equals the physical width.
    EXPECT_EQ(m.PhysicalWidth, 3300);
    EXPECT_EQ(m.PhysicalHeight, 2550);
    EXPECT_EQ(m.PrintableWidth, 3300);
    EXPECT_EQ(m.OffsetX, 0);
    EXPECT_EQ(driver->MaxCopies(), 1);

    std::string file = std::string(::testing::TempDir()) + "pdf-printer.pdf";
    auto job = driver->StartJob("check", file, s);
    ASSERT_TRUE(job);
    TCanvas* page = job->StartPage(s);
    page->Rectangle(100, 100, 400, 400);
    TPrintText text;
    text.X = 300;
    text.Y = 300;
    text.Font = QFont("Liberation Sans");
    text.Font.setPixelSize(50);
    text.Color = Qt::black;
    text.Text = "Printed to a file";
    EXPECT_TRUE(job->DrawText(text));
    job->EndPage();
    job->EndDoc();
    std::string out;
    // The output of both tools, errors included, goes into one string, so a missing tool shows up
    // in the failure messages below.
    if (FILE* p = ::popen(("pdfinfo '" + file + "' 2>&1; pdftotext '" + file + "' - 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    // PDF pages are measured in points: 11 * 72 = 792 by 8.5 * 72 = 612 for landscape Letter.
    EXPECT_NE(out.find("792 x 612"), std::string::npos) << out;
    EXPECT_NE(out.find("Printed to a file"), std::string::npos) << out;
    std::remove(file.c_str());
    // Returns to the default print server and reloads the system list for later tests.
    UsePrintServer("");
    SetPrinterListForTesting(false);
}

// The pages of one job share their drawing surface: each printed page of
// the file shows its own drawing and nothing of the pages before it, a page
// without drawing comes out white, and a page of another orientation has
// its drawing where it was put. Read back as pictures by a PDF renderer.
TEST(PdfFilePrinterTest, EachPageShowsOnlyItsOwnDrawing) {
    auto driver = OpenPrinterDriver(PdfFilePrinterName);
    ASSERT_TRUE(driver);
    struct Page {
        int Orientation;
        std::optional<TRect> Box;  // filled black, in 300 dpi pixels
    };
    // The fourth page is landscape, and its box lies beyond the 2550-pixel width of a portrait
    // page.
    const std::vector<Page> pages{
        {DMORIENT_PORTRAIT, TRect(100, 100, 700, 700)},
        {DMORIENT_PORTRAIT, TRect(1500, 2000, 2100, 2600)},
        {DMORIENT_PORTRAIT, std::nullopt},
        {DMORIENT_LANDSCAPE, TRect(2600, 100, 3200, 700)},
        {DMORIENT_PORTRAIT, TRect(1500, 100, 2100, 700)},
    };
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "pdf-pages";
    // Starts from an empty directory, so no image from an earlier run can be read.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "pages.pdf").string();
    TPrinterSettings s = driver->DefaultSettings();
    s.PaperSize = DMPAPER_LETTER;
    auto job = driver->StartJob("pages", file, s);
    ASSERT_TRUE(job);
    for (const Page& page : pages) {
        s.Orientation = page.Orientation;
        TCanvas* c = job->StartPage(s);
        if (page.Box) {
            c->Brush()->SetColor(clBlack);
            c->FillRect(*page.Box);
        }
        job->EndPage();
    }
    job->EndDoc();
    // A tenth of the drawing resolution: 30 pixels per inch.
    ASSERT_EQ(std::system(("pdftoppm -r 30 -png '" + file + "' '" + (dir / "page").string() + "'").c_str()), 0);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        QImage shown(QString::fromStdString((dir / ("page-" + std::to_string(n + 1) + ".png")).string()));
        ASSERT_FALSE(shown.isNull()) << "page " << n + 1;
        EXPECT_EQ(shown.width() > shown.height(), pages[n].Orientation == DMORIENT_LANDSCAPE) << "page " << n + 1;
        // The centre of every page's box: black on its own page, white on
        // the others (where it lies within them).
        for (std::size_t other = 0; other < pages.size(); ++other) {
            if (!pages[other].Box) continue;
            const TRect& b = *pages[other].Box;
            // At 30 dpi the 300 dpi coordinates shrink tenfold, so the centre is the box's
            // mid-point divided by 10: (100 + 700) / 20 = 40 for the first box.
            const QPoint centre((b.Left + b.Right) / 20, (b.Top + b.Bottom) / 20);
            // The landscape box's centre x is (2600 + 3200) / 20 = 290, beyond a portrait page 8.5
            // * 30 = 255 pixels wide, so it is tested only where it lies within the page.
            if (!shown.rect().contains(centre)) continue;
            const int grey = qGray(shown.pixel(centre));
            // On the 0 to 255 grey scale, below 40 counts as black and above 215 as white, leaving
            // a margin for the renderer's edges.
            if (other == n)
                EXPECT_LT(grey, 40) << "page " << n + 1 << " lacks its drawing";
            else
                EXPECT_GT(grey, 215) << "page " << n + 1 << " shows the drawing of page " << other + 1;
        }
    }
    std::filesystem::remove_all(dir);
}
