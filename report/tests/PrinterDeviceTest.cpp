/*
 * Tests of TVpPrinterDevice against a fixture whose UsePrinters installs named printers with one
 * default, and whose RecordedPrintJobs keeps each job with its title, its pages, their images and
 * their settings. Each test takes the device from GetPrinterDevice, changes settings or runs
 * BeginDoc, ClosePage and EndDoc, and then checks the device's answers or the recorded job.
 * Settings change only between jobs: while Printing is set, SetCopies and StartJob throw
 * EReportPrinter. The last test checks TVPRenderDevice on its own, with no printer behind it.
 */
#include "report/tests/ReportTestSupport.h"

#include "platform/core/MathUtils.h"
#include "platform/gui/Prompts.h"

using PrinterDeviceTest = ReportPrinterFixture;

TEST_F(PrinterDeviceTest, DefaultPrinterIsSelectedAndMeasured) {
    UsePrinters({"Office", "Lab", "Plotter"}, "Lab");
    TVpPrinterDevice* d = GetPrinterDevice();
    EXPECT_FALSE(d->NoPrinters());
    EXPECT_EQ(d->GetPrinterIndex(), 1);
    EXPECT_EQ(d->GetDeviceName(), "Lab");
    // At 100 dpi a letter page is 850 by 1100 pixels; less the waste of 25+25 across and 20+30
    // down, that gives 800 by 1050.
    EXPECT_EQ(d->GetXDPI(), 100);
    EXPECT_EQ(d->GetPageWidth(), 800);
    EXPECT_EQ(d->GetPageHeight(), 1050);
    TRect waste = d->GetWaste();
    EXPECT_EQ(waste, TRect(25, 20, 25, 30));
    // The printer device reports at least 1 even for empty text, while the render device further
    // down reports 0.
    EXPECT_EQ(d->TextWidth(""), 1);
    EXPECT_GT(d->TextWidth("Hello"), 1);
}

TEST_F(PrinterDeviceTest, WithoutADefaultTheLastPrinterIsTaken) {
    UsePrinters({"Office", "Lab", "Plotter"}, "");
    // With no default named, the zero-based index lands on the third and last printer.
    EXPECT_EQ(GetPrinterDevice()->GetPrinterIndex(), 2);
}

TEST_F(PrinterDeviceTest, NoPrinterInstalled) {
    // No UsePrinters call here, so the fixture installs no printer and every getter falls back to
    // its default.
    TVpPrinterDevice* d = GetPrinterDevice();
    EXPECT_TRUE(d->NoPrinters());
    EXPECT_EQ(d->GetDevMode(), nullptr);
    EXPECT_EQ(d->GetMaxCopies(), 1);
    EXPECT_EQ(d->GetCopies(), 1);
    EXPECT_EQ(d->GetOrientation(), 0);
    EXPECT_EQ(d->GetXDPI(), 100);
    EXPECT_FALSE(d->SelectBin("Upper", false));
    EXPECT_FALSE(d->SelectPaper("Letter", false));
    EXPECT_FALSE(d->SetPaperSize(9, 0, 0));
    EXPECT_THROW(d->BeginDoc(), EReportPrinter);
    EXPECT_FALSE(d->Printing);
}

TEST_F(PrinterDeviceTest, SelectPrinterByPartOrExactName) {
    UsePrinters({"HP LaserJet Office", "Lab Printer"}, "Lab Printer");
    TVpPrinterDevice* d = GetPrinterDevice();
    // With the flag false a case-insensitive part of the name is enough; with it true the
    // lowercase full name fails.
    EXPECT_TRUE(d->SelectPrinter("laserjet", false));
    EXPECT_EQ(d->GetDeviceName(), "HP LaserJet Office");
    EXPECT_FALSE(d->SelectPrinter("lab printer", true));
    EXPECT_TRUE(d->SelectPrinter("Lab Printer", true));
    EXPECT_EQ(d->GetDeviceName(), "Lab Printer");
    EXPECT_TRUE(d->SelectPrinter("printer on ", true));  // " on " makes it a part match
    EXPECT_FALSE(d->SelectPrinter("Nowhere", false));
}

TEST_F(PrinterDeviceTest, SettingsChangeOnlyWithinWhatThePrinterAccepts) {
    UsePrinters({"Lab"}, "Lab");
    TVpPrinterDevice* d = GetPrinterDevice();
    d->SetCopies(99);
    EXPECT_EQ(d->GetCopies(), 99);
    // 0 and 100 lie outside this printer's range of 1 to 99 copies, so both calls are ignored and
    // 99 stays.
    d->SetCopies(0);
    d->SetCopies(100);
    EXPECT_EQ(d->GetCopies(), 99);
    d->SetDuplex(dupVertical);
    EXPECT_EQ(d->GetDuplex(), dupVertical);
    d->SetCollate(true);
    EXPECT_TRUE(d->GetCollate());
    // Custom paper: the extents are inclusive.
    EXPECT_TRUE(d->SetPaperSize(0, 1000, 4500));
    EXPECT_TRUE(d->SetPaperSize(0, 3000, 1500));
    // 999 is one below the lowest accepted width and 4501 one above the highest accepted height.
    EXPECT_FALSE(d->SetPaperSize(0, 999, 2000));
    EXPECT_FALSE(d->SetPaperSize(0, 2000, 4501));
    // Paper 5 turns out to be legal, as the page height checked below shows; the failed A5 call
    // leaves it in place.
    EXPECT_TRUE(d->SetPaperSize(5, 0, 0));
    EXPECT_FALSE(d->SetPaperSize(11, 0, 0));  // A5 is not among this printer's papers
    EXPECT_EQ(d->GetDevMode()->PaperSize, 5);
    EXPECT_EQ(d->GetPageHeight(), 1400 - 50);  // legal, once the change is applied
    // The part "manual" finds the "Manual feed" source, whose number is 4; as an exact name it
    // fails.
    EXPECT_TRUE(d->SelectBin("manual", false));
    EXPECT_EQ(d->GetDevMode()->DefaultSource, 4);
    EXPECT_FALSE(d->SelectBin("manual", true));
    d->SetOrientation(poLandScape);
    EXPECT_EQ(d->GetOrientation(), poLandScape);
    // poDefault changes nothing, so landscape remains.
    d->SetOrientation(poDefault);
    EXPECT_EQ(d->GetOrientation(), poLandScape);
}

TEST_F(PrinterDeviceTest, JobPagesAndABinChangeBetweenPages) {
    UsePrinters({"Lab"}, "Lab");
    TVpPrinterDevice* d = GetPrinterDevice();
    d->Title = "Report";
    d->BeginDoc();
    EXPECT_THROW(d->SetCopies(2), EReportPrinter);
    EXPECT_THROW(d->StartJob(), EReportPrinter);
    TCanvas* c = d->GetCanvas();
    c->Brush()->SetColor(clBlack);
    c->FillRect(Rect(0, 0, 10, 10));
    // A bin chosen mid-job applies from the next page: ClosePage(true) starts that page, and the
    // first page keeps source 0 along with the black square.
    EXPECT_TRUE(d->SelectBin("Manual feed", true));
    d->ClosePage(true);
    d->EndDoc();
    EXPECT_FALSE(d->Printing);
    // A second EndDoc, with no job open, throws.
    EXPECT_THROW(d->EndDoc(), EReportPrinter);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    const TRecordedJob& job = RecordedPrintJobs()[0];
    EXPECT_EQ(job.Title, "Report");
    ASSERT_EQ(job.Pages.size(), 2u);
    EXPECT_EQ(job.Pages[0].Settings.DefaultSource, 0);
    EXPECT_EQ(job.Pages[1].Settings.DefaultSource, 4);
    EXPECT_EQ(job.Pages[0].Image.pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(job.Pages[1].Image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PrinterDeviceTest, AbortedJobIsNotEnded) {
    UsePrinters({"Lab"}, "Lab");
    TVpPrinterDevice* d = GetPrinterDevice();
    d->BeginDoc();
    d->AbortDoc();
    EXPECT_FALSE(d->Printing);
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_TRUE(RecordedPrintJobs()[0].Aborted);
    // An aborted job is recorded but never marked as ended.
    EXPECT_FALSE(RecordedPrintJobs()[0].Ended);
}

TEST_F(PrinterDeviceTest, SetupDialogSelectsTheChosenPrinter) {
    UsePrinters({"Office", "Lab"}, "Office");
    TVpPrinterDevice* d = GetPrinterDevice();
    d->SetCopies(3);
    TScriptedPrompts script;
    script.AnswerWith([](const PromptRequest&) {
        PromptAnswer a;
        a.Result = mrOk;
        a.PrinterName = "Office";
        return a;
    });
    EXPECT_TRUE(d->PrinterSetupDialog());
    EXPECT_EQ(d->GetCopies(), 3);  // same printer: its settings stay
    script.AnswerWith([](const PromptRequest&) {
        PromptAnswer a;
        a.Result = mrOk;
        a.PrinterName = "Lab";
        return a;
    });
    EXPECT_TRUE(d->PrinterSetupDialog());
    EXPECT_EQ(d->GetDeviceName(), "Lab");
    // Switching to another printer drops the three copies and takes that printer's own default of
    // one.
    EXPECT_EQ(d->GetCopies(), 1);
}

// The set-up dialog offers the printer's own papers, sources and copy
// limit, and keeps every choice (not only the printer), up to the pages of
// the next job.
TEST_F(PrinterDeviceTest, SetupDialogKeepsEveryChoiceForTheJob) {
    UsePrinters({"Office", "Lab"}, "Office");
    TVpPrinterDevice* d = GetPrinterDevice();
    TScriptedPrompts script;
    script.AnswerWith([](const PromptRequest& r) {
        EXPECT_EQ(r.Printers, (std::vector<std::string>{"Office", "Lab"}));
        EXPECT_EQ(r.PrinterName, "Office");
        EXPECT_EQ(r.Papers, (std::vector<std::string>{"Letter", "Legal", "A4"}));
        EXPECT_EQ(r.Paper, "Letter");
        EXPECT_EQ(r.Sources, (std::vector<std::string>{"Upper tray", "Manual feed", "Automatically select"}));
        EXPECT_EQ(r.MaxCopies, 99);
        EXPECT_TRUE(r.CanDuplex);
        // The answer brings back A4 (paper 9), the manual source (4), landscape, horizontal duplex
        // (recorded as 3) and five copies, and the recorded page shows every one of them.
        return SetupAnswer("Office", "A4", "Manual feed", 1, 2, 5);
    });
    ASSERT_TRUE(d->PrinterSetupDialog());
    EXPECT_EQ(d->GetCopies(), 5);
    EXPECT_EQ(d->GetOrientation(), poLandScape);
    EXPECT_EQ(d->GetDuplex(), dupHorizontal);
    ASSERT_NE(d->GetDevMode(), nullptr);
    EXPECT_EQ(d->GetDevMode()->PaperSize, 9);
    EXPECT_EQ(d->GetDevMode()->DefaultSource, 4);
    d->BeginDoc();
    d->EndDoc();
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    ASSERT_EQ(RecordedPrintJobs()[0].Pages.size(), 1u);
    const TPrinterSettings& page = RecordedPrintJobs()[0].Pages[0].Settings;
    EXPECT_EQ(page.PaperSize, 9);
    EXPECT_EQ(page.DefaultSource, 4);
    EXPECT_EQ(page.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(page.Duplex, 3);
    EXPECT_EQ(page.Copies, 5);
    // A4 landscape at 100 dpi, less the borders.
    EXPECT_EQ(RecordedPrintJobs()[0].Pages[0].Image.width(), 1169 - 50);
}

TEST_F(PrinterDeviceTest, RenderDeviceMeasuresAt600Dpi) {
    TVPRenderDevice r;
    EXPECT_TRUE(r.Printing);
    EXPECT_EQ(r.GetXDPI(), 600);
    // The PageWidth field is portrait, 8.5 in times 600 = 5100, while GetPageWidth reports the
    // landscape width, 11 in times 600 = 6600.
    EXPECT_EQ(r.PageWidth, 5100);
    EXPECT_EQ(r.GetPageWidth(), 6600);  // starts in landscape
    r.GetCanvas()->Font()->SetHeight(-100);
    int w = r.TextWidth("Hello");
    EXPECT_NEAR(w, r.GetCanvas()->TextWidth("Hello"), 3);
    EXPECT_EQ(r.TextWidth(""), 0);
    EXPECT_TRUE(r.SetPaperSize(9, 0, 0));
    // A4's 8.2677 in at 600 dpi rounds to 4961.
    EXPECT_EQ(r.PageWidth, int(Round(8.2677 * 600)));
}
