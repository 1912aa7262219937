#pragma once
// Printers for report tests: a recording printer list in place of the
// machine's, and a fresh printer device for each test; a recorded picture
// they draw.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/gui/Metafile.h"
#include "platform/gui/Prompts.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/PrintDevice.h"
#include "report/BaseReport.h"
#include "report/PrinterDevice.h"

// A recorded picture of 96 x 48 pixels whose left half is blue.
inline void RecordHalfBluePicture(TMetafile& picture) {
    picture.SetWidth(96);
    picture.SetHeight(48);
    TMetafileCanvas c(&picture);
    c.Brush()->SetColor(clBlue);
    c.Pen()->SetStyle(psClear);
    c.Rectangle(0, 0, 48, 48);
}

class ReportPrinterFixture : public ::testing::Test {
protected:
    // The printers and the default one; no names: no printer installed.
    void UsePrinters(const std::vector<std::string>& names, const std::string& defaultName,
                     TRecordingPrinterSpec spec = {}) {
        spec_ = spec;
        SetPrinterListForTesting(true, names, defaultName);
        SetPrinterDriverFactoryForTesting([this](const std::string& name) -> std::unique_ptr<TPrinterDriver> {
            return std::make_unique<TRecordingPrinterDriver>(name, spec_);
        });
        ResetPrinterDeviceForTesting();
        RecordedPrintJobs().clear();
    }
    void SetUp() override { UsePrinters({}, ""); }
    void TearDown() override {
        ResetPrinterDeviceForTesting();
        SetPrinterDriverFactoryForTesting(nullptr);
        SetPrinterListForTesting(false);
        RecordedPrintJobs().clear();
    }
    TRecordingPrinterSpec spec_;
};

// A page with a background colour, a hatched box and a box filled with a
// picture brush: horizontal blue lines on yellow over (1, 1)-(2, 2) inches,
// and a 4 x 4 pixel picture of red and green 2 x 2 squares repeated over
// (3, 1)-(4, 2). No pen, so only the fills show.
inline void DrawBrushPatterns(TBaseReport& r) {
    r.SetPen(clBlack, psClear, 1, pmCopy);
    r.SetBKColor(clYellow);
    r.SetBrush(clBlue, bsHorizontal, nullptr);
    r.Rectangle(1, 1, 2, 2);
    TBitmap checker;
    checker.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) checker.Canvas()->SetPixel(x, y, ((x / 2 + y / 2) % 2) ? clLime : clRed);
    r.SetBrush(clBlack, bsSolid, &checker);
    r.Rectangle(3, 1, 4, 2);
}

// Counts of the pure colours of a picture area (by nearest of red, lime,
// blue, yellow, black, white).
struct ColourCounts {
    int red = 0, lime = 0, blue = 0, yellow = 0, black = 0, white = 0;
};
inline ColourCounts CountColours(const QImage& image, int left, int top, int right, int bottom) {
    ColourCounts c;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            QRgb p = image.pixel(x, y);
            int r = qRed(p) > 160, g = qGreen(p) > 160, b = qBlue(p) > 160;
            if (r && !g && !b) ++c.red;
            else if (!r && g && !b) ++c.lime;
            else if (!r && !g && b) ++c.blue;
            else if (r && g && !b) ++c.yellow;
            else if (!r && !g && !b) ++c.black;
            else if (r && g && b) ++c.white;
        }
    return c;
}

// The machine's own printers with no print system to ask (its client
// pointed at a socket that does not exist), as on a desktop without any
// printer queue: the list holds only the PDF-file printer.
class TNoPrintQueue {
public:
    TNoPrintQueue() {
        UsePrintServer("/nonexistent/print-server.sock");
        SetPrinterDriverFactoryForTesting(nullptr);
        SetPrinterListForTesting(false);
        ResetPrinterDeviceForTesting();
    }
    ~TNoPrintQueue() {
        UsePrintServer("");
        ResetPrinterDeviceForTesting();
        SetPrinterListForTesting(false);
    }
    TNoPrintQueue(const TNoPrintQueue&) = delete;
    TNoPrintQueue& operator=(const TNoPrintQueue&) = delete;
};

// The page size pdfinfo reads from the first page of a PDF file, in
// points; (0, 0) when it reads none.
inline std::pair<double, double> PdfPageSize(const std::string& pdf) {
    std::pair<double, double> size{0, 0};
    std::string out;
    if (FILE* p = ::popen(("pdfinfo '" + pdf + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::size_t at = out.find("Page size:");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "Page size: %lf x %lf", &size.first, &size.second);
    return size;
}

// The paper of the locale (what the PDF-file printer starts with), in
// points, portrait.
inline std::pair<double, double> LocalePaperPoints() {
    return DefaultPaperForLocale() == DMPAPER_A4 ? std::pair<double, double>{595.28, 841.89}
                                                 : std::pair<double, double>{612, 792};
}

// What DrawBrushPatterns shows on a canvas output, counted over the inside
// of each box: blue lines on a yellow background, and the picture's red
// and green with none of the brush's own black.
inline void ExpectBrushPatterns(const ColourCounts& hatch, const ColourCounts& picture) {
    EXPECT_GT(hatch.blue, 500);
    EXPECT_GT(hatch.yellow, 4 * hatch.blue);
    EXPECT_EQ(hatch.white, 0);
    EXPECT_GT(picture.red, 3000);
    EXPECT_GT(picture.lime, 3000);
    EXPECT_EQ(picture.black, 0);
}

// The answer of a printer set-up dialog closed with OK: the printer, paper
// and source by name, orientation (1 landscape), two-sided printing (1 long
// edge, 2 short edge) and copies.
inline PromptAnswer SetupAnswer(const std::string& printer, const std::string& paper, const std::string& source,
                                int orientation, int duplex, int copies) {
    PromptAnswer a;
    a.Result = mrOk;
    a.PrinterName = printer;
    a.Paper = paper;
    a.Source = source;
    a.Orientation = orientation;
    a.Duplex = duplex;
    a.Copies = copies;
    return a;
}
