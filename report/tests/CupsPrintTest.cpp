// Printing for real: a private CUPS daemon with a PDF queue (started by
// scripts/cups-pdf-queue.sh, which gives the queue paper sources, two-sided
// printing and a limit of 42 copies) receives reports from the printer
// renderer through the platform's printer path. The PDF the queue writes,
// and a printer file written through the same path, are read back with
// pdftotext and pdfinfo; the daemon itself reports the options each job
// carried, and its spool keeps the documents it received.
//
// These tests run as the ctest entry report_cups (OMR_CUPS_TESTS=1), which
// ctest shows as skipped, with the reason in the output, when the daemon
// cannot run here (not root, packages missing, the daemon does not start).
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/core/ReplacingFileStream.h"
#include "platform/core/UiQueue.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/Printers.h"
#include "report/PrinterDevice.h"
#include "report/RenderCanvas.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/VSFWriter.h"
#include "report/tests/ReportTestSupport.h"
#include "report/tests/ToolRunner.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kQueue = "replib-pdf";

// A job as the daemon reports it: its document format and the options it
// was printed with, as text.
struct TJobReport {
    int Id = 0;
    std::string Format;
    std::map<std::string, std::string> Attributes;
};

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("OMR_CUPS_TESTS"))
            GTEST_SKIP() << "printing through a private print system runs as the ctest entry report_cups "
                            "(OMR_CUPS_TESTS=1)";
        if (geteuid() != 0) GTEST_SKIP() << "starting a CUPS daemon needs root";
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf"})
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (cups, printer-driver-cups-pdf)";
        for (const char* tool : {"pdftotext", "pdfinfo"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (poppler-utils)";
        dir_ = fs::path("/tmp") / ("replib-cups-" + std::to_string(getpid()));
        int code;
        std::string out = RunTool("sh '" + Script() + "' start '" + dir_.string() + "'", code);
        started_ = true;  // a half-started daemon is stopped too
        size_t at = out.find("CUPS_SERVER=");
        if (code != 0 || at == std::string::npos)
            GTEST_SKIP() << "the CUPS daemon could not be started here (exit " << code << "): " << out;
        std::string server = out.substr(at + 12);
        server.erase(server.find_last_not_of("\r\n") + 1);
        UsePrintServer(server);
        setenv("CUPS_SERVER", server.c_str(), 1);
        Printer()->Refresh();
        ResetPrinterDeviceForTesting();
    }
    void TearDown() override {
        ResetPrinterDeviceForTesting();
        if (!started_) return;
        int code;
        RunTool("sh '" + Script() + "' stop '" + dir_.string() + "'", code);
        UsePrintServer("");
        unsetenv("CUPS_SERVER");
        Printer()->Refresh();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static std::string Script() { return std::string(OMR_TEST_DATA) + "/../../../scripts/cups-pdf-queue.sh"; }

    // Three pages, each with its number, a Greek name and a frame; raw
    // printer data on the first page when given.
    static void Draw(TBaseReport& w, const std::string& raw) {
        for (int p = 1; p <= 3; ++p) {
            if (p > 1) w.NewPage();
            if (p == 1 && !raw.empty()) w.PrintData(raw);
            w.SetFont("Arial", 14);
            w.PrintXY(1, 1.5, "Scorvane page " + std::to_string(p) + " of 3");
            w.SetFont("DejaVu Sans", 12);
            w.PrintXY(1, 2, "Student \xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82");  // Νίκος
            w.Rectangle(1, 3, 4, 4);
        }
    }
    static void Generate(TMemoryStream& stream) {
        TVzVSFWriter w(nullptr);
        w.StreamMode = smUser;
        w.Stream = &stream;
        w.Title = "replib check";
        w.OnPrint = [&](TObject*) { Draw(w, ""); };
        w.Execute();
    }
    // The PDF the queue wrote of the report's pages, waited for up to 60
    // seconds (the PDF backend also makes a file of a raw job).
    fs::path WaitForOutput() {
        for (int i = 0; i < 600; ++i) {
            if (fs::exists(dir_ / "out"))
                for (const auto& e : fs::directory_iterator(dir_ / "out"))
                    if (e.path().extension() == ".pdf" && Complete(e.path()) && IsReport(e.path())) return e.path();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // The backend writes the file in pieces; it is whole once it ends with
    // the end-of-file marker.
    static bool Complete(const fs::path& pdf) {
        std::ifstream f(pdf, std::ios::binary);
        f.seekg(0, std::ios::end);
        auto size = std::streamoff(f.tellg());
        if (size < 16) return false;
        f.seekg(size - 16);
        std::string tail(16, '\0');
        f.read(tail.data(), 16);
        return tail.find("%%EOF") != std::string::npos;
    }
    static bool IsReport(const fs::path& pdf) {
        int code;
        return RunTool("pdftotext -q '" + pdf.string() + "' -", code).find("Scorvane page") != std::string::npos;
    }
    static std::string Text(const fs::path& pdf) {
        int code;
        std::string text = RunTool("pdftotext -q '" + pdf.string() + "' -", code);
        EXPECT_EQ(code, 0) << text;
        return text;
    }
    static void ExpectThreePages(const std::string& text) {
        for (int p = 1; p <= 3; ++p)
            EXPECT_NE(text.find("Scorvane page " + std::to_string(p) + " of 3"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << text;
    }
    // Every job of the queue, oldest first, with the options it carried.
    static std::vector<TJobReport> Jobs() {
        std::vector<TJobReport> list;
        cups_job_t* jobs = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count; ++i) {
            TJobReport job;
            job.Id = jobs[i].id;
            job.Format = jobs[i].format ? jobs[i].format : "";
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
            std::string uri = "ipp://localhost/jobs/" + std::to_string(job.Id);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
            if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
                for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
                    if (!ippGetName(a)) continue;
                    char value[512];
                    ippAttributeString(a, value, sizeof value);
                    job.Attributes[ippGetName(a)] = value;
                }
                ippDelete(response);
            }
            list.push_back(job);
        }
        cupsFreeJobs(count, jobs);
        std::sort(list.begin(), list.end(), [](const TJobReport& a, const TJobReport& b) { return a.Id < b.Id; });
        return list;
    }
    // The first document of a job as the daemon keeps it in its spool.
    std::string SpooledDocument(int job) const {
        char name[32];
        std::snprintf(name, sizeof name, "d%05d-001", job);
        std::ifstream in(dir_ / "spool" / name, std::ios::binary);
        std::stringstream data;
        data << in.rdbuf();
        return data.str();
    }

    fs::path dir_;
    bool started_ = false;
};

}  // namespace

TEST_F(CupsPrintTest, ThreePagesReachThePdfQueueAndAPrinterFile) {
    TVpPrinterDevice* device = GetPrinterDevice();
    ASSERT_TRUE(device->SelectPrinter(kQueue, true)) << "the queue is not listed";
    TMemoryStream snapshot;
    Generate(snapshot);

    TVzRenderPrinter printer(nullptr);
    printer.Render(&snapshot);
    fs::path printed = WaitForOutput();
    ASSERT_FALSE(printed.empty()) << "no PDF from the queue; see " << (dir_ / "log/error_log");
    ExpectThreePages(Text(printed));

    // A printer file goes through the same path into a file of its own.
    fs::path prn = dir_ / "report.prn";
    TVzRenderPrinter toFile(nullptr);
    toFile.RenderToFile(&snapshot, prn.string());
    ASSERT_TRUE(fs::exists(prn));
    std::string text = Text(prn);
    ExpectThreePages(text);
    EXPECT_NE(text.find("Student \xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82"), std::string::npos) << text;
}

// A queue's printer file replaces an older file only when whole: over the
// older file with room it is the report, read by qpdf, with nothing left
// beside it; on a disk with room for all of it but its last bytes the
// older file stays byte for byte and the job fails naming the file.
TEST_F(CupsPrintTest, APrinterFileReplacesAnOlderFileOnlyWhenWhole) {
    TVpPrinterDevice* device = GetPrinterDevice();
    ASSERT_TRUE(device->SelectPrinter(kQueue, true)) << "the queue is not listed";
    TMemoryStream snapshot;
    Generate(snapshot);
    const std::string older = "an older printer file\r\n";
    const fs::path prn = dir_ / "file" / "report.prn";
    fs::create_directories(prn.parent_path());
    std::ofstream(prn, std::ios::binary) << older;
    TVzRenderPrinter toFile(nullptr);
    toFile.RenderToFile(&snapshot, prn.string());
    ExpectThreePages(Text(prn));
    int code;
    const std::string check = RunTool("qpdf --check '" + prn.string() + "'", code);
    EXPECT_EQ(code, 0) << check;
    EXPECT_EQ(std::distance(fs::directory_iterator(prn.parent_path()), fs::directory_iterator()), 1);
    const auto whole = fs::file_size(prn);

    TSmallDisk disk(2048);
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    const std::string target = disk.Dir() + "report.prn";
    std::ofstream(target, std::ios::binary) << older;
    ASSERT_TRUE(disk.Fill());
    const std::string filler = disk.Dir() + "filler";
    fs::resize_file(filler, fs::file_size(filler) - (whole - 1) / 4096 * 4096);
    try {
        toFile.RenderToFile(&snapshot, target);
        ADD_FAILURE() << "a cut printer file was taken as printed";
    } catch (const EFileWriteError& e) {
        EXPECT_EQ(e.Message, "Cannot write file \"" + target + "\". The disk is full. The file was left as it was.");
    }
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.Dir()), fs::directory_iterator()), 2);  // and the filler
    EXPECT_FALSE(device->Printing);
}

// The paper sources and the copy limit are the print system's; what the
// user chooses in the printer set-up dialog (opened from the output-options
// window) is all kept and reaches the job, paper source included; the
// report's raw printer data goes to the queue as a raw job of its own.
TEST_F(CupsPrintTest, EverySetupChoiceReachesTheJobAndRawDataIsAJobOfItsOwn) {
    Application->Initialize();
    UiQueue::Reset();
    TVpPrinterDevice* device = GetPrinterDevice();
    ASSERT_TRUE(device->SelectPrinter(kQueue, true)) << "the queue is not listed";
    std::vector<std::string> bins;
    for (const TPrinterBin& bin : *device->GetBins()) bins.push_back(bin.Name);
    EXPECT_EQ(bins, (std::vector<std::string>{"Automatically Select", "Upper Tray", "Manual Feed"}));
    EXPECT_EQ(device->GetMaxCopies(), 42);
    EXPECT_TRUE(device->SupportsDuplex());

    TScriptedPrompts prompts;
    prompts.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
    prompts.AnswerWith([](const PromptRequest& r) {
        EXPECT_EQ(r.Kind, PromptKind::PrinterSetup);
        EXPECT_EQ(r.PrinterName, kQueue);
        EXPECT_NE(std::find(r.Printers.begin(), r.Printers.end(), PdfFilePrinterName), r.Printers.end());
        EXPECT_EQ(r.Sources, (std::vector<std::string>{"Automatically Select", "Upper Tray", "Manual Feed"}));
        EXPECT_NE(std::find(r.Papers.begin(), r.Papers.end(), "A4"), r.Papers.end());
        EXPECT_EQ(r.MaxCopies, 42);
        EXPECT_TRUE(r.CanDuplex);
        return SetupAnswer(kQueue, "A4", "Manual Feed", 1, 1, 3);
    });

    const std::string raw = "\x1B%-12345X@PJL JOB NAME=\"scores\"\r\n\x1B%-12345X";
    TVzSystem system(nullptr);
    system.DefaultDest = rdPrinter;
    system.SystemOptions &= ~(1u << soShowStatus);
    system.OnPrint = [&](TObject* sender) { Draw(*static_cast<TBaseReport*>(sender), raw); };
    std::string copiesShown;
    bool duplexShown = false;
    UiQueue::Post([&] {
        auto* form = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
        if (!form) {
            ADD_FAILURE() << "the output options window is not showing";
            return;
        }
        EXPECT_TRUE(form->PrinterRadio->Checked());
        QTest::mouseClick(form->SetupBtn->Widget(), Qt::LeftButton);
        copiesShown = form->CopiesEdit->Text();
        duplexShown = form->DuplexCheck->Checked();
        QTest::mouseClick(form->OKBtn->Widget(), Qt::LeftButton);
    });
    system.RunReport();
    EXPECT_EQ(prompts.Pending(), 0u);
    EXPECT_EQ(copiesShown, "3");
    EXPECT_TRUE(duplexShown);
    TPrinterSettings* kept = device->GetDevMode();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Copies, 3);
    EXPECT_EQ(kept->Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(kept->Duplex, 2);
    EXPECT_EQ(kept->PaperSize, DMPAPER_A4);

    fs::path printed = WaitForOutput();
    ASSERT_FALSE(printed.empty()) << "no PDF from the queue; see " << (dir_ / "log/error_log");
    ExpectThreePages(Text(printed));
    // A4 paper, whichever way up the queue's converter turned the pages.
    auto size = PdfPageSize(printed.string());
    EXPECT_NEAR(std::min(size.first, size.second), 595.28, 1);
    EXPECT_NEAR(std::max(size.first, size.second), 841.89, 1);

    std::vector<TJobReport> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    // The raw data first, as its own job, byte for byte.
    EXPECT_EQ(jobs[0].Format, CUPS_FORMAT_RAW);
    EXPECT_EQ(SpooledDocument(jobs[0].Id), raw);
    // Then the pages, with every choice of the dialog.
    TJobReport& pages = jobs[1];
    EXPECT_EQ(pages.Format, "application/pdf");
    EXPECT_EQ(pages.Attributes["copies"], "3");
    EXPECT_EQ(pages.Attributes["sides"], "two-sided-long-edge");
    EXPECT_EQ(pages.Attributes["media"], "A4");
    EXPECT_EQ(pages.Attributes["media-source"], "manual");
    EXPECT_EQ(SpooledDocument(pages.Id).find(raw), std::string::npos);
}

// A paper of the queue without a platform paper number ("B5 (ISO)" among
// 35 of its 65) chosen in the set-up: the job carries the queue's own media
// name of it, and the pages have its size.
TEST_F(CupsPrintTest, APaperWithoutAPaperNumberReachesTheJobByName) {
    Application->Initialize();
    UiQueue::Reset();
    TVpPrinterDevice* device = GetPrinterDevice();
    ASSERT_TRUE(device->SelectPrinter(kQueue, true)) << "the queue is not listed";
    TScriptedPrompts prompts;
    prompts.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
    prompts.AnswerWith([](const PromptRequest& r) {
        EXPECT_NE(std::find(r.Papers.begin(), r.Papers.end(), "B5 (ISO)"), r.Papers.end());
        return SetupAnswer(kQueue, "B5 (ISO)", "", 0, 0, 1);
    });
    TVzSystem system(nullptr);
    system.DefaultDest = rdPrinter;
    system.SystemOptions &= ~(1u << soShowStatus);
    system.OnPrint = [&](TObject* sender) { Draw(*static_cast<TBaseReport*>(sender), ""); };
    UiQueue::Post([&] {
        auto* form = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
        if (!form) {
            ADD_FAILURE() << "the output options window is not showing";
            return;
        }
        QTest::mouseClick(form->SetupBtn->Widget(), Qt::LeftButton);
        QTest::mouseClick(form->OKBtn->Widget(), Qt::LeftButton);
    });
    system.RunReport();
    EXPECT_EQ(prompts.Pending(), 0u);

    fs::path printed = WaitForOutput();
    ASSERT_FALSE(printed.empty()) << "no PDF from the queue; see " << (dir_ / "log/error_log");
    ExpectThreePages(Text(printed));
    auto size = PdfPageSize(printed.string());
    EXPECT_NEAR(std::min(size.first, size.second), 498.9, 1);
    EXPECT_NEAR(std::max(size.first, size.second), 708.7, 1);
    std::vector<TJobReport> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Attributes["media"], "ISOB5");
}
