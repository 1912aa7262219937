// Report runs through the report system: setup, generation with the status
// window, and output to the recording printer, the preview window, a
// snapshot file and a renderer from the registry.
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "platform/core/FileUtils.h"
#include "platform/core/UiQueue.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "report/PreviewForm.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/RecordingRender.h"
#include "report/tests/ReportTestSupport.h"

namespace {

// Each test gets a printer named Lab as the default, an emptied UI queue, a freshly initialized
// application, a scratch directory and a new TVzSystem whose OnPrint draws `pages` pages; the
// hooks onPage and drive let a test act in the middle of a run.
class ReportSystemTest : public ReportPrinterFixture {
protected:
    void SetUp() override {
        // The base fixture runs first so that UsePrinters and the recording print jobs have its
        // printer setup to work on.
        ReportPrinterFixture::SetUp();
        UsePrinters({"Lab"}, "Lab");
        UiQueue::Reset();
        Application->Initialize();
        // Any unexpected or mismatched prompt reaches OnFailure and becomes a test failure instead
        // of a blocked dialog.
        script.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
        // The process id in the directory name keeps test processes running side by side from
        // sharing one scratch directory.
        dir = std::filesystem::temp_directory_path() / ("rsys" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        system = std::make_unique<TVzSystem>(nullptr);
        // Each generation pass of a run calls this once, so `printed` counts generated reports,
        // not pages.
        system->OnPrint = [this](TObject* sender) {
            auto* r = static_cast<TBaseReport*>(sender);
            ++printed;
            for (int p = 1; p <= pages; ++p) {
                // The report starts on page 1, so only later pages need NewPage; with pages = 2
                // that is one NewPage call.
                if (p > 1) r->NewPage();
                // The hook runs before the page's text, while page p is still the page being
                // drawn.
                if (onPage) onPage(p);
                r->PrintXY(1, 1, "Page " + std::to_string(p));
            }
        };
    }
    void TearDown() override {
        // The system is destroyed before its scratch directory is removed, then the application is
        // reset for the next test.
        system.reset();
        std::filesystem::remove_all(dir);
        Application->ResetForTesting();
        // Zero pending means every answer a test queued with script.Answer was used by a prompt.
        EXPECT_EQ(script.Pending(), 0u);
        ReportPrinterFixture::TearDown();
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }
    int FilesIn() { return int(std::distance(std::filesystem::directory_iterator(dir), {})); }

    TScriptedPrompts script;
    std::filesystem::path dir;
    std::unique_ptr<TVzSystem> system;
    // Two pages unless a test changes it; the tests count EndPage entries or recorded pages
    // against this number.
    int pages = 2;
    int printed = 0;
    std::function<void(int)> onPage;
    // Posted to the UI queue by the preview test so it runs only once the preview window is the
    // active form.
    std::function<void()> drive;
};

// Returns null when there is no active form or the active form is not a T, so callers assert on it
// first.
template <class T>
T* ActiveForm() {
    return dynamic_cast<T*>(Screen->ActiveForm());
}

}  // namespace

TEST_F(ReportSystemTest, PrinterRunWithoutSetupUsesDefaultDestAndPrinterSettings) {
    // Clearing the ssAllowSetup bit skips the setup window, so the run goes straight to
    // DefaultDest.
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdPrinter;
    system->SystemPrinter.Title = "Scores";
    system->SystemPrinter.Copies = 2;
    system->RunReport();
    EXPECT_FALSE(system->Aborted);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].Title, "Scores");
    EXPECT_EQ(RecordedPrintJobs()[0].Pages.size(), 2u);
    // The memory snapshot lives only for the run.
    EXPECT_EQ(system->SystemFiler.Stream, nullptr);
}

TEST_F(ReportSystemTest, StatusWindowShowsPagesAndCancelStopsTheRun) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdPrinter;
    pages = 10;
    std::string caption;
    onPage = [&](int p) {
        if (p != 3) return;
        // The status label is read while page 3 is being generated, before Cancel is clicked, so
        // the caption shows that page.
        TControl* label = system->RunningWriter()->StatusLabel();
        ASSERT_NE(label, nullptr);
        caption = label->Caption();
        auto* status = dynamic_cast<TVpStatusForm*>(label->Owner());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->Caption(), "Report Status");
        EXPECT_TRUE(status->Visible());
        status->CancelButton->Click();
    };
    system->RunReport();
    EXPECT_EQ(caption, "Generating page 3");
    EXPECT_TRUE(system->Aborted);
    EXPECT_EQ(system->LastStatusLabel(), nullptr);  // freed with its window
    // A cancelled run records no print job, even though pages 1 and 2 were already drawn.
    EXPECT_TRUE(RecordedPrintJobs().empty());
}

TEST_F(ReportSystemTest, SetupCancelledOrOverriddenGeneratesNothing) {
    // The default setup window, cancelled.
    UiQueue::Post([] {
        auto* setup = ActiveForm<TVPSetupForm>();
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->Caption(), "Output Options");
        setup->CancelBtn->Click();
    });
    system->RunReport();
    EXPECT_TRUE(system->Aborted);
    EXPECT_EQ(printed, 0);
    // An application's own setup that aborts in mode 1.
    std::vector<int> modes;
    // The override is called with modes 0 to 3 even though mode 1 sets Aborted, yet OnPrint never
    // runs.
    system->OverrideSetup = [&](TVzSystem* s, TOverrideMode m, TForm*&) {
        modes.push_back(m);
        if (m == 1) s->Aborted = true;
    };
    system->RunReport();
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(printed, 0);
}

TEST_F(ReportSystemTest, FileOutputAsSnapshotPrinterFileOrRenderer) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdFile;

    // The snapshot written straight into the file.
    system->PrinterFileOutput = false;
    system->OutputFileName = Path("out.vsf");
    system->RunReport();
    EXPECT_TRUE(RecordedPrintJobs().empty());
    {
        TFileStream f(Path("out.vsf"), fmOpenRead);
        TRecordingRender check;
        // Rendering the file back with a recording renderer proves it holds both pages: one
        // EndPage per page.
        check.Render(&f);
        EXPECT_EQ(std::count(check.Log.begin(), check.Log.end(), "EndPage"), 2);
    }
    EXPECT_TRUE(FileExists(Path("out.vsf")));

    // Through the printer into a printer file.
    system->PrinterFileOutput = true;
    system->OutputFileName = Path("out.prn");
    // With PrinterFileOutput true the same run goes through the printer, and the job's output name
    // is the file.
    system->RunReport();
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].OutputName, Path("out.prn"));

    // A renderer of the registry, from a temporary snapshot that is removed.
    TRecordingRender renderer;
    renderer.SetDisplayName("Test Format");
    system->PrinterFileOutput = false;
    system->SetFileRenderer(&renderer);
    system->OutputFileName = Path("out.tst");
    // smTempFile makes the run keep its snapshot in a temporary file; its name stays in
    // SystemFiler.FileName after the run, but the file is gone.
    system->SystemFiler.StreamMode = smTempFile;
    system->RunReport();
    EXPECT_EQ(renderer.OutputFileName, Path("out.tst"));
    EXPECT_EQ(std::count(renderer.Log.begin(), renderer.Log.end(), "EndPage"), 2);
    std::string temp = system->SystemFiler.FileName;
    EXPECT_FALSE(temp.empty());
    EXPECT_FALSE(FileExists(temp));
}

TEST_F(ReportSystemTest, SnapshotFileShownWithoutGenerating) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdFile;
    system->PrinterFileOutput = false;
    system->OutputFileName = Path("kept.vsf");
    pages = 3;
    system->RunReport();
    ASSERT_EQ(printed, 1);

    // soNoGenerate skips OnPrint and outputs the snapshot named in SystemFiler, so `printed` stays
    // 1 while the printer still gets the 3 saved pages.
    system->SystemOptions |= 1u << soNoGenerate;
    system->SystemFiler.StreamMode = smFile;
    system->SystemFiler.FileName = Path("kept.vsf");
    system->DefaultDest = rdPrinter;
    system->RunReport();
    EXPECT_EQ(printed, 1);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].Pages.size(), 3u);
    EXPECT_TRUE(FileExists(Path("kept.vsf")));

    // Nothing generated and no snapshot given: a clear error, no output.
    system->SystemFiler.StreamMode = smMemory;
    try {
        system->RunReport();
        FAIL() << "no error";
    } catch (const EReportPrinter& e) {
        EXPECT_EQ(e.Message, "There is no report snapshot to output.");
    }
    EXPECT_EQ(RecordedPrintJobs().size(), 1u);
}

TEST_F(ReportSystemTest, PreviewShowsTheSnapshotModally) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    // A zoom of 50 shows as "50.0" in the zoom edit, and rtBothCm gives the top ruler a height of
    // 20.
    system->SystemPreview.SetZoomFactor(50);
    system->SystemPreview.RulerType = rtBothCm;
    pages = 3;
    TObject* shown = nullptr;
    int pageCount = 0;
    double zoom = 0;
    std::string caption;
    // The window is driven once it is up (the status window comes first).
    system->OnPreviewShow = [&](TObject* s) { shown = s; UiQueue::Post(drive); };
    drive = [&] {
        auto* f = ActiveForm<TVizePreviewForm>();
        if (!f) {
            ADD_FAILURE() << "no preview window";
            return;
        }
        caption = f->Caption();
        pageCount = f->RenderPreview()->GetPageCount();
        zoom = f->RenderPreview()->ZoomFactor();
        EXPECT_EQ(f->ZoomEdit->Text(), "50.0");
        EXPECT_EQ(f->RenderPreview()->TopRulerHeight(), 20);
        // Next moves from page 1 to page 2; Exit closes the modal window and lets RunReport
        // return.
        f->Action("Next").Run();
        EXPECT_EQ(f->RenderPreview()->CurrentPage(), 2);
        f->Action("Exit").Run();
    };
    system->RunReport();
    EXPECT_EQ(caption, "Report Preview");
    EXPECT_EQ(pageCount, 3);
    EXPECT_DOUBLE_EQ(zoom, 50);
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(RecordedPrintJobs().empty());

    // Not modal: the run waits until the window is closed, from a
    // temporary snapshot that is removed afterwards.
    system->SystemOptions &= ~(1u << soPreviewModal);
    system->SystemFiler.StreamMode = smTempFile;
    bool modal = true;
    drive = [&] {
        auto* f = ActiveForm<TVizePreviewForm>();
        if (!f) {
            ADD_FAILURE() << "no preview window";
            return;
        }
        modal = f->Modal();
        char key = 'x';
        f->FormKeyPress(key);
    };
    system->RunReport();
    EXPECT_FALSE(modal);
    EXPECT_FALSE(system->SystemFiler.FileName.empty());
    EXPECT_FALSE(FileExists(system->SystemFiler.FileName));
}

TEST_F(ReportSystemTest, PreviewSettingsAreCheckedAndClamped) {
    TSystemPreview p;
    // Zoom is clamped to 10 to 200: 500 becomes 200 and 1 becomes 10.
    p.SetZoomFactor(500);
    EXPECT_DOUBLE_EQ(p.ZoomFactor(), 200);
    p.SetZoomFactor(1);
    EXPECT_DOUBLE_EQ(p.ZoomFactor(), 10);
    p.SetShadowDepth(2);
    // Each scripted answer must match the exact prompt text; the refused change leaves Monochrome
    // false and, later, ShadowDepth 0.
    script.Answer(mrOk, "Monochrome not allowed while shadows are in effect.\rChange ShadowDepth to 0 first");
    p.SetMonochrome(true);
    EXPECT_FALSE(p.Monochrome());
    p.SetShadowDepth(0);
    p.SetMonochrome(true);
    script.Answer(mrOk, "Shadows not allowed while monochrome in effect.\rChange Monochrome to false first");
    p.SetShadowDepth(3);
    EXPECT_EQ(p.ShadowDepth(), 0);
    TSystemPrinter printer;
    // Tab shade is capped at 100, so 140 reads back as 100.
    printer.SetTabShade(140);
    EXPECT_EQ(printer.TabShade(), 100);
}

TEST_F(ReportSystemTest, UserStreamModeWithoutStreamFails) {
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdPrinter;
    // smUser expects the application to supply Stream; left null, the run throws before any print
    // job.
    system->SystemFiler.StreamMode = smUser;
    try {
        system->RunReport();
        FAIL() << "no error";
    } catch (const EReportPrinter& e) {
        EXPECT_EQ(e.Message, "StreamMode is smUser but Stream is nil");
    }
    EXPECT_TRUE(RecordedPrintJobs().empty());
}

// Printing to a file on a disk that fills up half-way stops at the next
// page: the job does not draw every page left before it finds out. Twenty
// pages go to "Print to File (PDF)" over an older file on a small disk with
// room for half of them; the status window is watched at every page, with
// the disk's room. The older file stays byte for byte, nothing is left
// beside it, and the message says why.
TEST_F(ReportSystemTest, PrintingToAFileStopsAtTheNextPageOnceTheDiskIsFull) {
    TNoPrintQueue noQueue;
    pages = 20;
    // Forty long lines per page make each page add a sizeable part of the file, so the disk can
    // fill part-way through.
    onPage = [this](int) {
        // Enough on a page that each takes its share of the file.
        auto* r = static_cast<TBaseReport*>(system->RunningWriter());
        for (int line = 0; line < 40; ++line)
            r->PrintXY(1, 1.5 + line * 0.2, std::string(60, char('A' + line % 26)) + std::to_string(line * 7919));
    };
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->DefaultDest = rdPrinter;
    // The whole file, printed where there is room.
    system->OutputFileName = Path("whole.pdf");
    system->RunReport();
    // The size of the complete file, printed where there is room, sets the size of the small disk
    // and the room left on it.
    const std::uintmax_t whole = std::filesystem::file_size(Path("whole.pdf"));

    // For example, a 400000-byte file gives 2 * 400000 / 1024 + 256 = 1037.
    TSmallDisk disk(2 * whole / 1024 + 256);
    if (!disk.Ready()) {
        std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        return;
    }
    const std::string file = disk.Dir() + "scores.pdf";
    const std::string older = "an older file\r\n";
    {
        std::ofstream out(file, std::ios::binary);
        out << older;
    }
    // Filling the disk and then shrinking the filler leaves a chosen amount of free room.
    ASSERT_TRUE(disk.Fill());
    const std::string filler = disk.Dir() + "filler";
    // Frees half the whole file, rounded down to 4096 bytes: a 400000-byte file frees 48 * 4096 =
    // 196608 bytes, so the output cannot be finished.
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - whole / 2 / 4096 * 4096);
    system->OutputFileName = file;

    int lastPage = 0, firstPageOnAFullDisk = 0;
    QTimer watch;
    // A zero-interval timer fires whenever the event loop runs during printing and reads the
    // visible status window's caption.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* status = dynamic_cast<TVpStatusForm*>(Screen->Forms(i)); status && status->Visible()) {
                const std::string text = status->StatusLabel->Caption();
                if (text.rfind("Printing page ", 0) != 0) continue;
                // Fourteen is the length of "Printing page ", so the page number starts there.
                const int page = std::stoi(text.substr(14));
                if (page == lastPage) continue;
                lastPage = page;
                // Records the first page whose status appears with no free space left on the disk.
                if (!firstPageOnAFullDisk && std::filesystem::space(disk.Dir()).available == 0)
                    firstPageOnAFullDisk = page;
            }
    });
    watch.start(0);
    std::string message;
    try {
        system->RunReport();
    } catch (const Exception& e) {
        message = e.Message;
    }
    watch.stop();
    EXPECT_EQ(message, "Cannot write file \"" + file + "\". The disk is full. The file was left as it was.");
    // Stopping before the last page shows the job noticed the full disk instead of drawing all
    // twenty pages.
    EXPECT_LT(lastPage, pages) << "every page was drawn for a file that could not be finished";
    if (firstPageOnAFullDisk) {
        EXPECT_LE(lastPage, firstPageOnAFullDisk) << "pages were drawn on a full disk";
    }
    std::ifstream in(file, std::ios::binary);
    // The older file must still hold exactly its original bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk.Dir())) names.insert(e.path().filename().string());
    // Only the filler and the older file remain; no partial or temporary output is left beside
    // them.
    EXPECT_EQ(names, (std::set<std::string>{"filler", "scores.pdf"}));
}
