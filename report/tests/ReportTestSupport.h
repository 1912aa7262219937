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
