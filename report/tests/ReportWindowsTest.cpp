// The output-options window and the preview window driven through their
// controls, with scripted prompts for their dialogs.
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "platform/core/FileUtils.h"
#include "platform/core/UiQueue.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "report/RenderHTML.h"
#include "report/RenderPDF.h"
#include "report/PreviewForm.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/RecordingRender.h"
#include "report/tests/ReportTestSupport.h"

namespace {

class ReportWindowsTest : public ReportPrinterFixture {
protected:
    void SetUp() override {
        // The base set-up installs an empty printer list; this call replaces it so every test here
        // starts with the single printer "Lab" as the default.
        ReportPrinterFixture::SetUp();
        UsePrinters({"Lab"}, "Lab");
        UiQueue::Reset();
        Application->Initialize();
        // A prompt that the script has no answer for becomes a test failure carrying the script's
        // message.
        script.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() / ("rwin" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        system = std::make_unique<TVzSystem>(nullptr);
    }
    void TearDown() override {
        system.reset();
        std::filesystem::remove_all(dir);
        Application->ResetForTesting();
        // An answer scripted but never asked for fails the test here, after the windows are gone.
        EXPECT_EQ(script.Pending(), 0u);
        ReportPrinterFixture::TearDown();
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }
    // Fills the fixture's snapshot with a report of the given number of pages, each holding "Page
    // n" at (1, 1); for example 3 gives pages "Page 1" to "Page 3".
    void Generate(int pages) {
        // Emptied first so that a second call in one test replaces the earlier report instead of
        // appending to it.
        snapshot.SetSize(0);
        TVzVSFWriter w(nullptr);
        w.StreamMode = smUser;
        w.Stream = &snapshot;
        w.OnPrint = [&](TObject*) {
            for (int p = 1; p <= pages; ++p) {
                // A new page is started only between pages, so 3 pages give three page breaks less
                // one, not an extra empty page.
                if (p > 1) w.NewPage();
                w.PrintXY(1, 1, "Page " + std::to_string(p));
            }
        };
        w.Execute();
    }
    // Shows the setup window modally; the body runs inside and ends it.
    int ShowSetup(TVPSetupForm& f, std::function<void()> body) {
        // The body is queued before the modal loop starts and runs inside it; it must close the
        // form (for example through OKBtn), or ShowModal never returns. The return value is the
        // modal result, such as mrOk.
        UiQueue::Post(body);
        return f.ShowModal();
    }
    std::unique_ptr<TVizePreviewForm> OpenPreview(int pages) {
        Generate(pages);
        // The form reads the fixture's snapshot without copying it here, so the fixture must
        // outlive the returned form.
        auto f = std::make_unique<TVizePreviewForm>(nullptr);
        f->ReportSystem = system.get();
        f->InputStream = &snapshot;
        f->Start();
        f->Show();
        return f;
    }
    // Passes a copy of the key, so any change the handler makes is lost; tests that check whether
    // a key is dropped call FormKeyPress with their own variable.
    static void Press(TVizePreviewForm& f, char key) { f.FormKeyPress(key); }

    TScriptedPrompts script;
    std::filesystem::path dir;
    std::unique_ptr<TVzSystem> system;
    TMemoryStream snapshot;
};

}  // namespace

// With no printer at all, the printer destination asked for by DefaultDest is overruled: only
// preview stays open, and OK stores rdPreview.
TEST_F(ReportWindowsTest, SetupWithoutPrintersOffersOnlyPreview) {
    UsePrinters({}, "");
    TVPSetupForm f(nullptr);
    f.ReportSystem = system.get();
    system->DefaultDest = rdPrinter;
    ShowSetup(f, [&] {
        EXPECT_EQ(f.PrinterLabel->Caption(), "No printers installed!");
        EXPECT_EQ(f.PageControl->ActivePage(), f.DestPage);
        EXPECT_FALSE(f.PrinterRadio->Enabled());
        EXPECT_FALSE(f.FileRadio->Enabled());
        EXPECT_TRUE(f.PreviewRadio->Checked());
        EXPECT_FALSE(f.SetupBtn->Enabled());
        EXPECT_FALSE(f.CopiesEdit->Enabled());
        EXPECT_EQ(f.CopiesEdit->Text(), "1");
        f.OKBtn->Click();
    });
    EXPECT_EQ(system->ReportDest, rdPreview);
}

TEST_F(ReportWindowsTest, SetupChoosesFileFormatsAndNames) {
    TRecordingRender web;
    web.SetDisplayName("Web Page");
    web.FileExtension = "*.html;*.htm";
    // Format 0 is the snapshot file and format 1 the native printer file; a renderer case is found
    // by its object among the entries from index 2 onward. The expected names show a typed name
    // trimmed of spaces and given the format's extension even when it already has one.
    struct Case {
        const char* name;
        int format;
        const char* expect;
        bool printerFile;
        TVPRender* renderer;
    } cases[] = {
        {"summary", 0, "summary.vsf", false, nullptr},
        {"summary", 1, "summary.prn", true, nullptr},
        {"summary", 2, "summary.html", false, &web},
        {"  scores.txt ", 0, "scores.txt.vsf", false, nullptr},
        // A dotted folder is not an extension of the file.
        {"run.2024/summary", 0, "run.2024/summary.vsf", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVPSetupForm f(nullptr);
        f.ReportSystem = system.get();
        ASSERT_EQ(ShowSetup(f, [&] {
                      // Two fixed entries come before the registered renderers, and the save
                      // dialog's filter lists them in the same order.
                      EXPECT_EQ(f.FormatList->Items()->Count(), RegisteredRendererCount() + 2);
                      EXPECT_EQ(f.FormatList->Items()->Strings(0), "Vize Snapshot File (VSF)");
                      EXPECT_EQ(f.FormatList->Items()->Strings(1), "Native Printer Output (PRN)");
                      EXPECT_EQ(f.SaveDialog->Filter, "Vize Snapshot File (VSF)|*.VSF|Native Printer Output "
                                                      "(PRN)|*.PRN|" + BuildRendererFilter());
                      // The caption starts with the printer's name; only the first three
                      // characters are compared.
                      EXPECT_EQ(f.PrinterLabel->Caption().substr(0, 3), "Lab");
                      EXPECT_TRUE(f.PreviewRadio->Checked());
                      f.FileRadio->SetChecked(true);
                      EXPECT_TRUE(f.FileNameEdit->Enabled());
                      // OK stays disabled while the file destination has an empty name.
                      EXPECT_FALSE(f.OKBtn->Enabled());  // no name yet
                      f.FileNameEdit->SetText(c.name);
                      EXPECT_TRUE(f.OKBtn->Enabled());
                      int index = c.format;
                      // Searching by object keeps the test independent of the order in which
                      // renderers were registered.
                      if (c.renderer)
                          for (int i = 2; i < f.FormatList->Items()->Count(); ++i)
                              if (f.FormatList->Items()->Objects(i) == c.renderer) index = i;
                      f.FormatList->SetItemIndex(index);
                      f.OKBtn->Click();
                  }),
                  mrOk);
        EXPECT_EQ(system->ReportDest, rdFile);
        EXPECT_EQ(system->OutputFileName, c.expect);
        EXPECT_EQ(system->PrinterFileOutput, c.printerFile);
        EXPECT_EQ(system->FileRenderer(), c.renderer);
    }
}

// Duplex is switched off in the system's set-ups, so the check shows the printer's current duplex
// setting but cannot be changed.
TEST_F(ReportWindowsTest, SetupBrowseAndPrinterOptions) {
    TVPSetupForm f(nullptr);
    f.ReportSystem = system.get();
    system->DefaultDest = rdFile;
    system->SystemSetups &= ~(1u << ssAllowDuplex);
    system->SystemPrinter.Duplex = dupHorizontal;
    script.AnswerWith([&](const PromptRequest& r) {
        EXPECT_EQ(r.Kind, PromptKind::SaveFile);
        PromptAnswer a;
        a.Result = mrOk;
        // FilterIndex counts from 1, so filter 2 (PRN) selects format list entry 1, as checked
        // after Browse.
        a.Value = Path("chosen.prn");
        a.FilterIndex = 2;
        return a;
    });
    ShowSetup(f, [&] {
        EXPECT_TRUE(f.FileRadio->Checked());
        EXPECT_FALSE(f.DuplexCheck->Enabled());
        EXPECT_TRUE(f.DuplexCheck->Checked());
        f.BrowseBtn->Click();
        EXPECT_EQ(f.FormatList->ItemIndex(), 1);
        f.CopiesEdit->SetText("3");
        f.CollateCheck->SetChecked(true);
        // Letters do not reach the copies edit; the file name takes anything.
        char key = 'a';
        // The handler takes the key by reference; a key set to 0 is dropped.
        f.CopiesEdit->OnKeyPress(f.CopiesEdit, key);
        EXPECT_EQ(key, 0);
        key = '7';
        f.CopiesEdit->OnKeyPress(f.CopiesEdit, key);
        EXPECT_EQ(key, '7');
        // The file name edit has no key handler at all.
        EXPECT_FALSE(f.FileNameEdit->OnKeyPress);
        f.OKBtn->Click();
    });
    EXPECT_EQ(system->OutputFileName, Path("chosen.prn"));
    EXPECT_TRUE(system->PrinterFileOutput);
    EXPECT_EQ(system->SystemPrinter.Copies, 3);
    EXPECT_TRUE(system->SystemPrinter.Collate);
    EXPECT_EQ(system->SystemPrinter.Duplex, dupHorizontal);  // not offered: unchanged
}

// In range mode the form opens on the range page with From and To filled from 1 to StoredPageCount
// (12 here) and the selection "1-12".
TEST_F(ReportWindowsTest, SetupPrintRangeFromThePreview) {
    Generate(12);
    TVzRenderPrinter printer(nullptr);
    printer.StoredPageCount = 12;
    TVPSetupForm f(nullptr);
    f.ReportSystem = system.get();
    f.PrintRangeMode = true;
    f.PrinterRenderer = &printer;
    ShowSetup(f, [&] {
        EXPECT_EQ(f.PageControl->ActivePage(), f.RangePage);
        EXPECT_EQ(f.FromEdit->Text(), "1");
        EXPECT_EQ(f.ToEdit->Text(), "12");
        EXPECT_EQ(f.SelectionEdit->Text(), "1-12");
        EXPECT_TRUE(f.AllRadio->Checked());
        // Choosing the pages radio shows From and To and hides the selection field.
        f.PagesRadio->SetChecked(true);
        EXPECT_TRUE(f.FromEdit->Visible());
        EXPECT_FALSE(f.SelectionEdit->Visible());
        f.FromEdit->SetText("2");
        f.ToEdit->SetText("5");
        f.DuplexCheck->SetChecked(true);
        f.OKBtn->Click();
    });
    // On OK the range goes to the printer renderer, the unused selection is left empty, and the
    // checked duplex box becomes dupVertical.
    EXPECT_EQ(printer.FirstPage, 2);
    EXPECT_EQ(printer.LastPage, 5);
    EXPECT_EQ(printer.Selection, "");
    EXPECT_EQ(printer.Duplex, dupVertical);
}

TEST_F(ReportWindowsTest, PreviewPagingActionsAndKeys) {
    auto one = OpenPreview(1);
    // With a single page every paging action is disabled.
    for (const char* a : {"First", "Previous", "Next", "Last"}) EXPECT_FALSE(one->Action(a).Enabled) << a;
    // The first preview is destroyed before the second is opened.
    one.reset();

    auto f = OpenPreview(3);
    EXPECT_EQ(f->PageCountLabel->Caption(), "of 3");
    EXPECT_EQ(f->StatusBar->Caption(), "Page 1 of 3");
    EXPECT_TRUE(f->Action("Next").Enabled);
    f->Action("Last").Run();
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 3);
    EXPECT_EQ(f->PageEdit->Text(), "3");
    EXPECT_FALSE(f->Action("Next").Enabled);
    // Paging by key stops at both ends: 'n' and 'p' do nothing on the last and first page, while
    // 'b' and 'E' jump to the first and last.
    Press(*f, 'n');  // not on the last page
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 3);
    Press(*f, 'b');
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 1);
    Press(*f, 'p');  // not before the first
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 1);
    Press(*f, 'E');
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 3);

    // "0" typed into the page field shows page 1.
    f->PageEdit->SetText("0");
    char enter = '\r';
    // Enter applies the page field, and the 0 in it is raised to page 1.
    f->PageEditKeyPress(enter);
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 1);
    char dot = '.';
    f->PageEditKeyPress(dot);
    // A dot is not accepted in the page field and is cleared to 0.
    EXPECT_EQ(dot, 0);

    // The answer is given only to a prompt that shows this text.
    script.AnswerInput("2", "Enter page to move to:");
    f->Action("GoToPage").Run();
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 2);

    // Zoom by keys and by the zoom field.
    Press(*f, '+');
    // One zoom-in step goes from 100 to 110, and the zoom field shows it with one decimal.
    EXPECT_DOUBLE_EQ(f->RenderPreview()->ZoomFactor(), 110);
    EXPECT_EQ(f->ZoomEdit->Text(), "110.0");
    f->ZoomEdit->SetText("75");
    // The zoom field is applied when it loses focus, and the current page is kept.
    f->ZoomEditExit();
    EXPECT_DOUBLE_EQ(f->RenderPreview()->ZoomFactor(), 75);
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 2);

    // "X" is dropped, "x" closes.
    char big = 'X';
    f->FormKeyPress(big);
    EXPECT_EQ(big, 0);
    EXPECT_TRUE(f->Visible());
    Press(*f, 'x');
    EXPECT_FALSE(f->Visible());
    // Closing both hides the window and sets Closed.
    EXPECT_TRUE(f->Closed);
}

TEST_F(ReportWindowsTest, PreviewSavesAnExactCopyAndOpensIt) {
    auto f = OpenPreview(3);
    f->Action("Next").Run();
    // The Save dialog's answer is this path; the saved file must then match the snapshot byte for
    // byte.
    script.AnswerFile(Path("copy.vsf"));
    f->Action("Save").Run();
    // Saving does not move the preview off the page it shows.
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 2);
    TMemoryStream saved;
    saved.LoadFromFile(Path("copy.vsf"));
    ASSERT_EQ(saved.Size(), snapshot.Size());
    EXPECT_EQ(std::memcmp(saved.Memory(), snapshot.Memory(), size_t(saved.Size())), 0);

    // Opening a file makes the form own the stream it reads, restarts at page 1 and adds the file
    // name to the caption.
    f->OpenFile(Path("copy.vsf"));
    EXPECT_TRUE(f->OwnsStream);
    EXPECT_EQ(f->RenderPreview()->CurrentPage(), 1);
    EXPECT_EQ(f->RenderPreview()->GetPageCount(), 3);
    EXPECT_NE(f->Caption().find(" - [ copy.vsf ]"), std::string::npos);

    system->SystemOptions &= ~(1u << soAllowSaveFromPreview);
    // A cleared option takes effect on Save only after the actions are refreshed.
    f->UpdateActions();
    EXPECT_FALSE(f->Action("Save").Enabled);
}

// The preview's Save over an older file on a full disk, as a snapshot copy
// and through the PDF and HTML renderers: the older file stays byte for
// byte, nothing is left beside it, and the message names the file and the
// cause.
TEST_F(ReportWindowsTest, PreviewSaveOverAnOlderFileOnAFullDiskLeavesItAsItWas) {
    TVzRenderPDF pdf(nullptr);
    TVzRenderHTML html(nullptr);
    auto f = OpenPreview(3);
    const std::string older = "an older report\r\n";
    TSmallDisk disk(64);
    // When the small disk cannot be set up here, the test is skipped with the reason it gives.
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    // The message names the file chosen, also for the pages named after it.
    const struct {
        const char* Chosen;
        const char* Written;
    } cases[] = {{"copy.vsf", "copy.vsf"}, {"report.pdf", "report.pdf"}, {"pages.html", "pages1.html"}};
    for (const auto& c : cases) {
        std::ofstream(disk.Dir() + c.Written, std::ios::binary) << older;
    }
    // The older files are written before the disk is filled, so each save has a file to replace
    // and no room to write it.
    ASSERT_TRUE(disk.Fill());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        script.AnswerFile(disk.Dir() + c.Chosen);
        try {
            f->Action("Save").Run();
            // Reached only if Save returned without an exception, that is, if it wrote on the full
            // disk.
            ADD_FAILURE() << "saved on a full disk";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Cannot write file \"" + disk.Dir() + c.Chosen +
                                     "\". The disk is full. The file was left as it was.");
        }
        std::ifstream in(disk.Dir() + c.Written, std::ios::binary);
        // The older content must come back unchanged.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older);
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(disk.Dir())) {
        ++files;
        // A name containing ".~" would be a partial file left beside the older one.
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 4);  // the three older files and the filler
}

// MaxCopies of 1 makes the printer unable to print copies itself, so three copies must come as
// three separate print jobs.
TEST_F(ReportWindowsTest, PrintingFromThePreviewMakesCopiesThePrinterCannot) {
    TRecordingPrinterSpec spec;
    spec.MaxCopies = 1;
    UsePrinters({"Lab"}, "Lab", spec);
    auto f = OpenPreview(2);
    int afterPrint = 0;
    f->AfterPrint = [&](TObject* s) {
        EXPECT_EQ(s, f->RenderPrinter());
        ++afterPrint;
    };
    // Print opens the set-up form in range mode modally; this queued block runs inside that modal
    // loop, finds the form as the active one and confirms three copies.
    UiQueue::Post([&] {
        auto* setup = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(setup->PrintRangeMode);
        setup->CopiesEdit->SetText("3");
        setup->OKBtn->Click();
    });
    f->Action("Print").Run();
    EXPECT_EQ(RecordedPrintJobs().size(), 3u);
    // AfterPrint runs once for the whole print, not once per copy.
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(f->RenderPrinter()->UseOwnSettings);

    // Without the setup member the report prints straight away.
    RecordedPrintJobs().clear();
    system->SystemSetups &= ~(1u << ssAllowPreviewSetup);
    // The earlier dialog left Copies at 3; reset to 1 so that the straight print gives a single
    // job.
    f->RenderPrinter()->Copies = 1;
    f->Action("Print").Run();
    EXPECT_EQ(RecordedPrintJobs().size(), 1u);
}

namespace {
// The texts of a menu, with "-" for each separator; texts keep their "&" accelerator marks and the
// shortcut after a tab.
std::vector<std::string> WindowTexts(const QList<QAction*>& actions) {
    std::vector<std::string> out;
    for (QAction* a : actions) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}
}  // namespace

// The preview window as a user meets it: a menu bar with its commands and
// their shortcuts, tool buttons with pictures and tips, zoom buttons that
// zoom, and every listed shortcut typed on the window.
TEST_F(ReportWindowsTest, PreviewWindowHasMenusIconsAndShortcuts) {
    auto f = OpenPreview(3);
    // A fixed window size keeps the layout measured below the same on every run.
    f->SetBounds(0, 0, 760, 560);
    QMenuBar* bar = f->MainMenu->MenuBar();
    EXPECT_TRUE(bar->isVisibleTo(f->Widget()));
    // The tool bar starts exactly where the menu bar ends.
    EXPECT_EQ(f->ToolBar->Widget()->mapTo(f->Widget(), QPoint(0, 0)).y(), f->MenuHeight());
    ASSERT_EQ(WindowTexts(bar->actions()), (std::vector<std::string>{"&File", "&Page", "&Zoom"}));
    EXPECT_EQ(WindowTexts(bar->actions()[0]->menu()->actions()),
              (std::vector<std::string>{"&Open\tCtrl+O", "&Save As\tCtrl+S", "&Print\tCtrl+P", "-", "E&xit"}));
    EXPECT_EQ(WindowTexts(bar->actions()[1]->menu()->actions()),
              (std::vector<std::string>{"&First\tCtrl+Home", "&Previous\tCtrl+PgUp", "&Next\tCtrl+PgDn",
                                        "&Last\tCtrl+End", "-", "&Go to Page #\tCtrl+G"}));
    EXPECT_EQ(WindowTexts(bar->actions()[2]->menu()->actions()),
              (std::vector<std::string>{"Zoom &In", "Zoom &Out", "-", "Fit to &Page\tCtrl+F",
                                        "Fit to Page &Width\tCtrl+W"}));
    for (const char* name :
         {"Open", "Save", "Print", "First", "Previous", "Next", "Last", "ZoomIn", "ZoomOut", "FitWidth", "FitPage", "Exit"}) {
        // Each listed action has a tool button that shows only its icon, with a 16-pixel picture
        // and the action's hint as its tip.
        auto* tool = qobject_cast<QToolButton*>(f->Action(name).Button->Widget());
        ASSERT_NE(tool, nullptr) << name;
        EXPECT_FALSE(tool->icon().pixmap(16, 16).isNull()) << name;
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
        EXPECT_EQ(tool->toolTip().toStdString(), f->Action(name).Hint) << name;
    }

    // The zoom buttons zoom the page shown.
    TVzRenderPreview* r = f->RenderPreview();
    // The page picture's width at 100 percent is the baseline for the zoom buttons: in, then out
    // twice, goes 100, 110, 100, 90.
    const int width100 = r->PageBitmap()->Width();
    QTest::mouseClick(f->Action("ZoomIn").Button->Widget(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(r->ZoomFactor(), 110);
    EXPECT_EQ(f->ZoomEdit->Text(), "110.0");
    EXPECT_GT(r->PageBitmap()->Width(), width100);
    QTest::mouseClick(f->Action("ZoomOut").Button->Widget(), Qt::LeftButton);
    QTest::mouseClick(f->Action("ZoomOut").Button->Widget(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(r->ZoomFactor(), 90);
    EXPECT_LT(r->PageBitmap()->Width(), width100);

    // Shortcuts typed on the page area (or on a field of the tool bar).
    QWidget* page = f->ScrollBox->Widget();
    QTest::keyClick(page, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(r->CurrentPage(), 3);
    QTest::keyClick(page, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(r->CurrentPage(), 1);
    QTest::keyClick(page, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(r->CurrentPage(), 2);
    // The shortcut also works while a field of the tool bar has the focus.
    QTest::keyClick(f->PageEdit->Widget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(r->CurrentPage(), 1);
    QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W zooms to the page width and Ctrl+F to the whole page.
    EXPECT_DOUBLE_EQ(r->ZoomFactor(), r->ZoomPageWidthFactor());
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(r->ZoomFactor(), r->ZoomPageFactor());
    script.AnswerInput("3", "Enter page to move to:");
    QTest::keyClick(page, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(r->CurrentPage(), 3);
    // "Go to Page" from its menu.
    script.AnswerInput("2", "Enter page to move to:");
    // Entry 5 of the Page menu is "Go to Page #", after the separator at entry 4.
    bar->actions()[1]->menu()->actions()[5]->trigger();
    EXPECT_EQ(r->CurrentPage(), 2);
    // Save and Open are cancelled by their dialog titles, so neither changes the page shown.
    script.AnswerCancel("Save File");
    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
    script.AnswerCancel("Open File");
    QTest::keyClick(page, Qt::Key_O, Qt::ControlModifier);
    // Without the preview set-up member, Ctrl+P prints at once, giving the test's first and only
    // print job.
    system->SystemSetups &= ~(1u << ssAllowPreviewSetup);
    QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(r->CurrentPage(), 2);
}
