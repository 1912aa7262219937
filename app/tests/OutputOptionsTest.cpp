// The program's output-options window: the formats of the registered
// renderers, the extension a file name gets, what OK stores, and the
// choices left when no printer is installed.

#include "app/tests/ReportTestSupport.h"

#include <QTest>
#include <QTimer>

#include "app/OmbxVpFormSetup.h"
#include "app/tests/DocumentSettingsSupport.h"
#include "docexport/deDocDlg.h"
#include "platform/print/Printers.h"
#include "report/RenderCanvas.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/ReportTestSupport.h"

namespace {

// The extension comes from the first pattern alone, without its leading asterisk: "*.html;*.htm"
// gives ".html", and "*.rtf ; *.doc" gives ".rtf" even with blanks around the separator. A pattern
// with no real extension, "*.*", gives an empty string, and so does an empty pattern list.
TEST(RendererExtensionTest, TheFirstPatternGivesTheExtension) {
    struct Case {
        const char* patterns;
        const char* extension;
    } cases[] = {{"*.pdf", ".pdf"}, {"*.html;*.htm", ".html"}, {"*.*", ""}, {"", ""}, {"*.rtf ; *.doc", ".rtf"}};
    for (const Case& c : cases) EXPECT_EQ(RendererFileExtension(c.patterns), c.extension) << c.patterns;
}

// Drives the window through its own handlers, as a click would, without a modal loop, so one
// window can take several OK clicks in a row.
class OutputOptionsTest : public ReportClassFixture {
protected:
    // ReportSystem is set before FormShow because FormShow fills the formats, printer label and
    // destination from that system. The caller owns the returned window.
    std::unique_ptr<TfrmOmbxVPSetupForm> Shown(TVzSystem* system) {
        auto dialog = std::make_unique<TfrmOmbxVPSetupForm>(nullptr);
        dialog->ReportSystem = system;
        dialog->FormShow();
        return dialog;
    }
    // SetChecked alone does not run the radio's handler, so FileRBClick is called explicitly. The
    // format is picked by the display name shown in the box.
    void ChooseFile(TfrmOmbxVPSetupForm& dialog, const std::string& name, const std::string& format) {
        dialog.FileRB->SetChecked(true);
        dialog.FileRBClick();
        dialog.editFileName->SetText(name);
        dialog.cboxFormat->SetItemIndex(dialog.cboxFormat->Items()->IndexOf(format));
    }
};

// Runs on the fixture's summary report, which has its renderers registered.
TEST_F(OutputOptionsTest, FileNamesTakeTheChosenFormatsExtension) {
    TVzSystem* system = reports->rsSummary;
    auto dialog = Shown(system);
    // Only the registered renderers: no snapshot or printer-file format.
    for (int i = 0; i < dialog->cboxFormat->Items()->Count(); ++i) {
        EXPECT_EQ(dialog->cboxFormat->Items()->Strings(i).find("VSF"), std::string::npos);
        EXPECT_EQ(dialog->cboxFormat->Items()->Strings(i).find("PRN"), std::string::npos);
    }
    for (const char* format : {"Adobe Acrobat (PDF)", "Web Page (HTML)", "Microsoft Excel Workbook", "Rich Text Format"})
        EXPECT_GE(dialog->cboxFormat->Items()->IndexOf(format), 0) << format;
    // The first format is preselected, so a typed name already has an extension to take.
    EXPECT_EQ(dialog->cboxFormat->ItemIndex(), 0);
    EXPECT_EQ(dialog->PrinterLabel->Caption(), "Lab Printer");
    // The system's default destination is preview, so the Preview radio is checked when the window
    // opens.
    EXPECT_TRUE(dialog->PreviewRB->Checked());  // the system's default destination

    // Each case traces the stored name. With "report" and PDF, the name becomes "report.pdf". "
    // report.txt " is trimmed, and ".txt" is no registered format's extension, so ".pdf" is
    // appended. In "/tmp/a.b/scores", the dot in the folder is not taken as an extension, and
    // ".html" is added.
    struct Case {
        const char* typed;
        const char* format;
        std::string stored;
    } cases[] = {{"report", "Adobe Acrobat (PDF)", "report.pdf"},
                 {" report.txt ", "Adobe Acrobat (PDF)", "report.txt.pdf"},
                 {"scores", "Web Page (HTML)", "scores.html"},
                 {"/tmp/a.b/scores", "Web Page (HTML)", "/tmp/a.b/scores.html"}};
    // Every case reuses the same window, so each one also checks that a new choice overwrites what
    // the last OK stored.
    for (const Case& c : cases) {
        ChooseFile(*dialog, c.typed, c.format);
        EXPECT_TRUE(dialog->bbtnOK->Enabled());
        dialog->bbtnOKClick();
        // mrOk is what would close a modal window, so OK is accepted here.
        EXPECT_EQ(dialog->ModalResult(), mrOk);
        EXPECT_EQ(system->ReportDest, rdFile);
        EXPECT_EQ(system->OutputFileName, c.stored) << c.typed;
        ASSERT_NE(system->FileRenderer(), nullptr);
        // The system's file renderer is the one whose display name was chosen, not just any
        // registered renderer.
        EXPECT_EQ(system->FileRenderer()->DisplayName(), c.format);
    }
    // A blank name leaves OK disabled.
    dialog->editFileName->SetText("  ");
    // The name is trimmed before the check, so blanks alone count as no name.
    EXPECT_FALSE(dialog->bbtnOK->Enabled());

    // Switching to the printer clears the stored file name, and OK copies the copies and collate
    // settings onto the system's printer.
    dialog->PrinterRB->SetChecked(true);
    dialog->PrinterRBClick();
    dialog->CopiesED->SetText("3");
    dialog->CollateCK->SetChecked(true);
    dialog->bbtnOKClick();
    EXPECT_EQ(system->ReportDest, rdPrinter);
    EXPECT_EQ(system->OutputFileName, "");
    EXPECT_EQ(system->SystemPrinter.Copies, 3);
    EXPECT_TRUE(system->SystemPrinter.Collate);
}

TEST_F(OutputOptionsTest, FileWithoutAnyFormatKeepsTheWindowOpen) {
    // Resetting the fixture's reports drops every registered renderer, so the new system's format
    // box opens empty.
    reports.reset();  // no renderer registered any more
    TVzSystem system(nullptr);
    auto dialog = Shown(&system);
    EXPECT_EQ(dialog->cboxFormat->Items()->Count(), 0);
    dialog->FileRB->SetChecked(true);
    dialog->FileRBClick();
    dialog->editFileName->SetText("report");
    // Registers the message the window is expected to show and answers it with OK.
    prompts.Ok("Please choose a format for the output file.");
    // Starts from mrOk so the test can see bbtnOKClick put the result back to mrNone, which keeps
    // the window open.
    dialog->SetModalResult(mrOk);  // as the button would have it
    dialog->bbtnOKClick();
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    EXPECT_EQ(system.OutputFileName, "");
    EXPECT_EQ(system.FileRenderer(), nullptr);
}

// An empty printer list, and a reset device so no printer is picked up from an earlier test.
TEST_F(OutputOptionsTest, WithoutPrintersOnlyThePreviewIsOffered) {
    SetPrinterListForTesting(true, {}, "");
    ResetPrinterDeviceForTesting();
    TVzSystem system(nullptr);
    // Even with the printer as the default destination, the window falls back to preview, because
    // that is the one destination left enabled.
    system.DefaultDest = rdPrinter;
    auto dialog = Shown(&system);
    EXPECT_EQ(dialog->PrinterLabel->Caption(), "No printers installed!");
    EXPECT_FALSE(dialog->PrinterRB->Enabled());
    EXPECT_FALSE(dialog->FileRB->Enabled());
    EXPECT_TRUE(dialog->PreviewRB->Enabled());
    EXPECT_TRUE(dialog->PreviewRB->Checked());
    EXPECT_FALSE(dialog->SetupBB->Enabled());
    EXPECT_FALSE(dialog->CopiesED->Enabled());

    // With the preview permission bit cleared as well, no destination is left to enable or check.
    system.SystemSetups &= ~(1u << ssAllowDestPreview);
    auto without = Shown(&system);
    EXPECT_FALSE(without->PreviewRB->Enabled());
    EXPECT_FALSE(without->PreviewRB->Checked());
}

// A desktop without any printer queue: the window offers the printer (the
// PDF-file printer) and files, and the summary is saved as PDF on the
// paper of that printer, as HTML, RTF and a workbook, each read back by
// its own reader with every student in it.
TEST_F(OutputOptionsTest, WithoutAPrinterQueueTheSummaryIsSavedInEveryFormat) {
    // The readers used below must be installed, so a missing tool is reported as a setup failure
    // and not as wrong output.
    for (const char* tool : {"pdfinfo", "pdftotext", "xmllint", "unrtf", "/usr/bin/python3"})
        ASSERT_TRUE(HaveTool(tool)) << tool << " is not installed (scripts/deps.sh)";
    ASSERT_EQ(RunTool("/usr/bin/python3 -c 'import xlrd'").Exit, 0) << "python3-xlrd is not installed";
    ScanClass();
    // While this object lives, the window reports the PDF-file printer, and Printer and File stay
    // enabled.
    TNoPrintQueue noQueue;
    TVzSystem* system = reports->rsSummary;
    // The posted callback looks for the options window as the active form, so no status window
    // should be showing.
    system->SystemOptions &= ~(1u << soShowStatus);
    // Written can differ from Name. For the HTML format, a "1" is inserted before the extension.
    // Engine marks the formats that open a document-settings window after OK.
    const struct {
        const char* Format;
        const char* Name;
        const char* Written;
        bool Engine;
        std::string Reader;
    } cases[] = {
        {"Adobe Acrobat (PDF)", "saved-pdf", "saved-pdf.pdf", false, "pdftotext -layout '%s' -"},
        {"Web Page (HTML)", "saved-html", "saved-html1.html", false, "xmllint --html --xpath 'string(//body)' '%s'"},
        {"Rich Text Format", "saved-rtf", "saved-rtf.rtf", true, "unrtf --text '%s'"},
        {"Microsoft Excel Workbook", "saved-xls", "saved-xls.xls", true,
         "/usr/bin/python3 -c \"import sys, xlrd\n"
         "for s in xlrd.open_workbook(sys.argv[1]).sheets():\n"
         "    for r in range(s.nrows): print(' '.join(str(v) for v in s.row_values(r)))\" '%s'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        // The callback runs once btnSummaryClick has shown the window. It captures c by reference,
        // which is valid because btnSummaryClick returns only after the report is written, still
        // inside this iteration.
        UiQueue::Post([&] {
            auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
            if (!dialog) {
                ADD_FAILURE() << "the output options window is not showing";
                return;
            }
            EXPECT_EQ(dialog->PrinterLabel->Caption(), PdfFilePrinterName);
            EXPECT_TRUE(dialog->PrinterRB->Enabled());
            EXPECT_TRUE(dialog->FileRB->Enabled());
            // On the button's circle: a radio button takes clicks on its
            // circle and caption only.
            QWidget* file = dialog->FileRB->Widget();
            // x = 6 lands on the circle at the radio's left edge, and the click is at half the
            // widget's height.
            QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(6, file->height() / 2));
            EXPECT_TRUE(dialog->FileRB->Checked());
            // Types the full path into the field key by key, so the field's own text handling
            // runs.
            QTest::keyClicks(dialog->editFileName->Widget(), QString::fromStdString(home.Dir() + c.Name));
            dialog->cboxFormat->SetItemIndex(dialog->cboxFormat->Items()->IndexOf(c.Format));
            QTest::mouseClick(dialog->bbtnOK->Widget(), Qt::LeftButton);
            // The document formats ask for their own settings once the
            // report is generated.
            if (c.Engine) ClickDocumentSettingsOk(400);
        });
        // Blocks until the window is closed and the file is written.
        reports->btnSummaryClick();
        const std::string file = home.Dir() + c.Written;
        ASSERT_TRUE(FileExists(file));
        std::string command = c.Reader;
        // Replaces the first "%s" only, which is enough because each reader command has exactly
        // one.
        command.replace(command.find("%s"), 2, file);
        const TToolResult read = RunTool(command);
        EXPECT_EQ(read.Exit, 0) << read.Output;
        // Web pages place words (and letters) apart, with breaking and
        // non-breaking blanks: blanks are no evidence.
        std::string words;
        // Strips every blank so that words split across cells or runs still match. The two-byte
        // sequence is skipped as a whole, since checking its bytes one at a time with isspace
        // would not catch it.
        for (std::size_t i = 0; i < read.Output.size(); ++i) {
            if (read.Output.compare(i, 2, "\xC2\xA0") == 0) {
                ++i;
                continue;
            }
            if (!std::isspace(static_cast<unsigned char>(read.Output[i]))) words += read.Output[i];
        }
        // Each student's number and name, and the group total, must appear in every format.
        for (const char* student : {"123", "321", "456", "789", "Ann", "Bob", "Cy", "GroupTotal"})
            EXPECT_NE(words.find(student), std::string::npos) << student << "\n" << read.Output;
    }
    // The PDF page must match the locale's paper size within one point in each direction.
    const auto size = PdfPageSize(home.Dir() + "saved-pdf.pdf");
    const auto paper = LocalePaperPoints();
    EXPECT_NEAR(size.first, paper.first, 1);
    EXPECT_NEAR(size.second, paper.second, 1);
}

// A text without its blanks: readers line their fields up with them.
std::string Unspaced(const std::string& text) {
    // Keeps only the non-blank characters, so column padding in a reader's output does not affect
    // a match.
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// A report file is the format its name says, whatever the format box
// shows: the student reports through the report library's own window,
// which opens on the snapshot format, with the name typed and OK clicked;
// each file read back by its own reader.
TEST_F(OutputOptionsTest, StudentReportFileIsTheFormatItsNameSays) {
    for (const char* tool : {"pdfinfo", "xmllint", "unrtf"})
        ASSERT_TRUE(HaveTool(tool)) << tool << " is not installed (scripts/deps.sh)";
    ScanClass();
    // Uses the student reports, whose output window is the report library's own form, not the
    // program's.
    TVzSystem* system = reports->rsReports;
    system->SystemOptions &= ~(1u << soShowStatus);
    // In these cases, the extension of the typed name beats the box. "report.PDF" with Rich Text
    // Format chosen is written as a PDF. "letter.rtf" with PDF chosen becomes RTF and opens
    // document settings. "plain" with PDF chosen gains ".pdf". "pages.html" is written as
    // "pages1.html".
    const struct {
        const char* Typed;
        const char* Format;  // chosen in the format box; empty: as it opens
        const char* Written;
        bool Engine;
        const char* Reader;
        const char* Expected;
    } cases[] = {
        {"students.pdf", "", "students.pdf", false, "pdfinfo '%s'", "Pages:          4"},
        {"report.PDF", "Rich Text Format", "report.PDF", false, "pdfinfo '%s'", "Pages:          4"},
        {"pages.html", "", "pages1.html", false, "xmllint --html --noout '%s' && echo read", "read"},
        {"letter.rtf", "Adobe Acrobat (PDF)", "letter.rtf", true, "unrtf --text '%s'", "Student Score Report"},
        {"plain", "Adobe Acrobat (PDF)", "plain.pdf", false, "pdfinfo '%s'", "Pages:          4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        std::string opened;
        UiQueue::Post([&] {
            auto* dialog = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
            if (!dialog) {
                ADD_FAILURE() << "the report library's output window is not showing";
                return;
            }
            // Records the format the window opened on, which is checked after the window has
            // closed.
            opened = dialog->FormatList->Text();
            QWidget* file = dialog->FileRadio->Widget();
            QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(6, file->height() / 2));
            EXPECT_TRUE(dialog->FileRadio->Checked());
            QTest::keyClicks(dialog->FileNameEdit->Widget(), QString::fromStdString(home.Dir() + c.Typed));
            // An empty Format leaves the box at the format it opened on.
            if (*c.Format) dialog->FormatList->SetItemIndex(dialog->FormatList->Items()->IndexOf(c.Format));
            QTest::mouseClick(dialog->OKBtn->Widget(), Qt::LeftButton);
            if (c.Engine) ClickDocumentSettingsOk(400);
        });
        reports->btnReportsClick();
        EXPECT_EQ(opened, "Vize Snapshot File (VSF)");
        const std::string written = home.Dir() + c.Written;
        ASSERT_TRUE(FileExists(written));
        std::string command = c.Reader;
        command.replace(command.find("%s"), 2, written);
        const TToolResult read = RunTool(command);
        EXPECT_EQ(read.Exit, 0) << read.Output;
        // Both sides are compared without blanks, so the spacing pdfinfo uses before the page
        // count does not matter.
        EXPECT_NE(Unspaced(read.Output).find(Unspaced(c.Expected)), std::string::npos) << read.Output;
    }
}

// The summary's browse button: a name chosen without an extension gets the
// extension of the format chosen (not ".vsf"), and a name with the
// extension of another format takes that format.
TEST_F(OutputOptionsTest, BrowsedSummaryFileIsTheFormatItsNameSays) {
    for (const char* tool : {"pdfinfo", "xmllint"})
        ASSERT_TRUE(HaveTool(tool)) << tool << " is not installed (scripts/deps.sh)";
    ScanClass();
    TVzSystem* system = reports->rsSummary;
    // Again keeps a status window from becoming the active form while the callback looks for the
    // options window.
    system->SystemOptions &= ~(1u << soShowStatus);
    const struct {
        const char* Chosen;
        const char* Format;  // what the box shows after browsing
        const char* Written;
        const char* Reader;
        const char* Expected;
    } cases[] = {
        {"browsed", "Adobe Acrobat (PDF)", "browsed.pdf", "pdfinfo '%s'", "Pages:          1"},
        {"web.htm", "Web Page (HTML)", "web1.htm", "xmllint --html --noout '%s' && echo read", "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        std::string field, format;
        // Sets the path the file chooser will return when the browse button is clicked.
        prompts.File(home.Dir() + c.Chosen);
        UiQueue::Post([&] {
            auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
            if (!dialog) {
                ADD_FAILURE() << "the output options window is not showing";
                return;
            }
            QWidget* file = dialog->FileRB->Widget();
            QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(6, file->height() / 2));
            dialog->cboxFormat->SetItemIndex(dialog->cboxFormat->Items()->IndexOf("Adobe Acrobat (PDF)"));
            // SetItemIndex does not run the change handler, so it is called explicitly before
            // browsing.
            dialog->cboxFormatChange();
            QTest::mouseClick(dialog->FileNameSB->Widget(), Qt::LeftButton);
            // Field and format are captured after browsing. The format is checked against the
            // expected one, and the field is shown if the file is missing.
            field = dialog->editFileName->Text();
            format = dialog->cboxFormat->Text();
            QTest::mouseClick(dialog->bbtnOK->Widget(), Qt::LeftButton);
        });
        reports->btnSummaryClick();
        const std::string written = home.Dir() + c.Written;
        EXPECT_EQ(format, c.Format);
        ASSERT_TRUE(FileExists(written)) << field;
        // No snapshot file may appear beside the chosen name.
        EXPECT_FALSE(FileExists(home.Dir() + c.Chosen + ".vsf"));
        std::string command = c.Reader;
        command.replace(command.find("%s"), 2, written);
        const TToolResult read = RunTool(command);
        EXPECT_EQ(read.Exit, 0) << read.Output;
        EXPECT_NE(Unspaced(read.Output).find(Unspaced(c.Expected)), std::string::npos) << read.Output;
    }
}

// Format indices refer to this list: 0 snapshot, 1 printer file, 2 PDF, 3 HTML, 4 "*.*". Matching
// is case-blind, "*.*" adds nothing, and a name whose extension matches a format picks that format
// even when the index passed is -1.
TEST(ReportFileChoiceTest, TheNameChoosesTheFormatItsExtensionSays) {
    const std::vector<std::string> formats = {"*.vsf", "*.prn", "*.pdf", "*.html;*.htm", "*.*"};
    const struct {
        const char* Typed;
        int Chosen;
        const char* Name;
        int Format;
    } cases[] = {
        {"students.pdf", 0, "students.pdf", 2},      // the snapshot chosen, the name says PDF
        {"Report.PDF", 1, "Report.PDF", 2},          // any letter case
        {"pages.htm", 2, "pages.htm", 3},            // a second pattern
        {"scores", 2, "scores.pdf", 2},              // no extension: the chosen format's
        {"scores", 3, "scores.html", 3},             // the first pattern's
        {" scores.txt ", 2, "scores.txt.pdf", 2},    // no format's extension: the chosen one's added
        {"Class 3.1", 3, "Class 3.1.html", 3},       // a dot inside the name
        {"run.2024/scores", 0, "run.2024/scores.vsf", 0},  // a dotted folder is no extension
        {"scores", 4, "scores", 4},                  // "*.*" names no extension
        {"scores", -1, "scores", -1},                // nothing chosen, nothing named
        {"scores.prn", -1, "scores.prn", 1},
    };
    for (const auto& c : cases) {
        const TReportFileChoice choice = ChooseReportFile(c.Typed, c.Chosen, formats);
        EXPECT_EQ(choice.FileName, c.Name) << c.Typed;
        EXPECT_EQ(choice.Format, c.Format) << c.Typed;
    }
}

// Range mode with a printer renderer attached opens the window on the page-range tab, and OK
// writes the range onto that renderer.
TEST_F(OutputOptionsTest, PrintRangePageStoresTheRangeOnThePrinterRenderer) {
    TVzRenderPrinter printer(nullptr);
    TVzSystem system(nullptr);
    auto dialog = std::make_unique<TfrmOmbxVPSetupForm>(nullptr);
    dialog->ReportSystem = &system;
    dialog->RangeMode = true;
    dialog->PrinterRenderer = &printer;
    dialog->FormShow();
    EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->tsRange);
    EXPECT_EQ(dialog->FromED->Text(), "1");
    // The selection field starts as the full range, from 1 to the value shown in the To field.
    EXPECT_EQ(dialog->SelectionED->Text(), "1-" + dialog->ToED->Text());

    dialog->PagesRB->SetChecked(true);
    // Choosing Pages shows the from/to fields and hides the selection field.
    dialog->PagesRBClick();
    EXPECT_TRUE(dialog->FromED->Visible());
    EXPECT_FALSE(dialog->SelectionED->Visible());
    dialog->FromED->SetText("2");
    dialog->ToED->SetText("3");
    dialog->CopiesED->SetText("2");
    dialog->bbtnOKClick();
    EXPECT_EQ(printer.FirstPage, 2);
    EXPECT_EQ(printer.LastPage, 3);
    EXPECT_EQ(printer.Copies, 2);

    // With Selection chosen, the text is stored as typed, and the test expects the bounds 1 and
    // 9999 to be stored alongside it.
    dialog->SelectionRB->SetChecked(true);
    dialog->SelectionRBClick();
    dialog->SelectionED->SetText("1,3-4");
    dialog->bbtnOKClick();
    EXPECT_EQ(printer.Selection, "1,3-4");
    EXPECT_EQ(printer.FirstPage, 1);
    EXPECT_EQ(printer.LastPage, 9999);
}

}  // namespace
