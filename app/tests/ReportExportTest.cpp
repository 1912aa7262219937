// The summary, a student's and the analysis report saved as RTF documents
// and as workbooks the way a user saves them: the report's output window
// with a file and a format, then the format's own setup window answered
// with OK. LibreOffice turns each RTF document into a PDF whose words
// (pdftotext) are the report's own PDF's words in the same order; xlrd
// reads each workbook: every word of the report in a cell, none lost and
// none twice, and with "Auto Format Cells" ticked numbers as numbers.

#include "app/tests/ReportTestSupport.h"

#include <QTimer>

#include <map>
#include <algorithm>
#include <cctype>
#include <regex>

#include "app/OmbxVpFormSetup.h"
#include "app/fmAReport.h"
#include "docexport/deExExcelEng.h"
#include "docexport/deRTFEng.h"
#include "docexport/deRTFEngDlg.h"
#include "docexport/deSprShtDlg.h"
#include "docexport/tests/CheckerSupport.h"
#include "report/SetupForm.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Python() { return checkers::Python(); }

// Every non-empty cell of the workbook as "type<TAB>text" lines (xlrd's
// cell types: 1 text, 2 number), from the cells as Python writes them:
// texts quoted, numbers bare.
std::string XlrdTypedCells(const std::string& path) {
    std::istringstream in(checkers::XlrdCells(path));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            out += "?\t" + line + "\n";  // not a cell: xlrd's complaint
            continue;
        }
        const std::string v = line.substr(eq + 1);
        const bool quoted = v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front();
        out += quoted ? "1\t" + v.substr(1, v.size() - 2) + "\n" : "2\t" + v + "\n";
    }
    return out;
}

class ReportExportTest : public ReportClassFixture {
protected:
    void SetUp() override {
        ReportClassFixture::SetUp();
        AddName("789", "Tara Underwood");
        for (TVzSystem* s : {reports->rsSummary, reports->rsReports})
            s->SystemOptions &= ~(1u << soShowStatus);
        reports->deRTFEngine1->Preferences()->SetOpenAfterCreate(false);
        reports->deExcelEngine1->Preferences()->SetOpenAfterCreate(false);
    }

    // Runs `action` once a window of class T is the active one (the report
    // windows open one after the other).
    template <class T>
    void WhenShown(std::function<void(T*)> action, int tries = 200) {
        UiQueue::Post([this, action, tries] {
            if (auto* form = dynamic_cast<T*>(Screen->ActiveForm())) {
                action(form);
            } else if (tries > 0) {
                // Asked again a little later, from the window's own loop.
                QTimer::singleShot(20, [this, action, tries] { WhenShown<T>(action, tries - 1); });
            } else {
                ADD_FAILURE() << "a window did not show";
            }
        });
    }

    // The format's own setup window at the document's start: OK, with
    // "Auto Format Cells" ticked for workbooks when asked.
    void AnswerEngineSetup(const std::string& file, bool autoFormat) {
        if (file.size() > 4 && file.substr(file.size() - 4) == ".xls") {
            WhenShown<TdeExcelEngineDlg>([autoFormat](TdeExcelEngineDlg* d) {
                EXPECT_EQ(d->Caption(), "Excel Setup");
                d->chkAutoFormatCells->SetChecked(autoFormat);
                d->OKBtn->Click();
            });
        } else {
            WhenShown<TdeRTFEngineDlg>([](TdeRTFEngineDlg* d) {
                EXPECT_EQ(d->Caption(), "RTF Setup");
                d->OKBtn->Click();
            });
        }
    }

    // The summary through the program's output-options window.
    void SaveSummary(const std::string& file, const std::string& format, bool autoFormat = false) {
        WhenShown<TfrmOmbxVPSetupForm>([this, file, format, autoFormat](TfrmOmbxVPSetupForm* d) {
            d->FileRB->SetChecked(true);
            d->FileRBClick();
            d->editFileName->SetText(file);
            d->cboxFormat->SetItemIndex(d->cboxFormat->Items()->IndexOf(format));
            if (format != "Adobe Acrobat (PDF)") AnswerEngineSetup(file, autoFormat);
            d->bbtnOKClick();
        });
        reports->btnSummaryClick();
    }

    // A report run through the report library's setup window.
    void SaveThroughSetup(const std::function<void()>& run, const std::string& file, const std::string& format,
                          bool autoFormat = false) {
        WhenShown<TVPSetupForm>([this, file, format, autoFormat](TVPSetupForm* d) {
            d->FileRadio->SetChecked(true);
            d->FileRadio->Click();
            d->FileNameEdit->SetText(file);
            d->FormatList->SetItemIndex(d->FormatList->Items()->IndexOf(format));
            if (format != "Adobe Acrobat (PDF)") AnswerEngineSetup(file, autoFormat);
            d->OKBtn->Click();
        });
        run();
    }

    std::string PdfWords(const std::string& pdf) {
        const TToolResult t = RunTool("pdftotext -layout '" + pdf + "' -");
        EXPECT_EQ(t.Exit, 0) << t.Output;
        return t.Output;
    }

    // The RTF document as LibreOffice prints it, in words.
    std::string RtfAsPdfText(const std::string& rtf) {
        const std::string folder = home.Dir() + "lo";
        RunTool("timeout 180 soffice -env:UserInstallation=" + checkers::LibreOfficeProfile() +
                " --headless --norestore --convert-to pdf --outdir '" + folder + "' '" + rtf + "'");
        std::string pdf = folder + "/" + ExtractFileName(rtf);
        pdf = pdf.substr(0, pdf.size() - 3) + "pdf";
        EXPECT_TRUE(FileExists(pdf)) << "LibreOffice did not convert " << rtf;
        return FileExists(pdf) ? PdfWords(pdf) : std::string();
    }

    // Saves the report in the three formats and checks the RTF document
    // and the workbooks against the report's own PDF.
    void CheckFormats(const std::string& name, const std::function<void(const std::string&, const std::string&, bool)>& save) {
        SCOPED_TRACE(name);
        const std::string base = home.Dir() + name;
        save(base + ".pdf", "Adobe Acrobat (PDF)", false);
        save(base + ".rtf", "Rich Text Format", false);
        save(base + ".xls", "Microsoft Excel Workbook", false);
        save(base + "-auto.xls", "Microsoft Excel Workbook", true);
        for (const char* ext : {".pdf", ".rtf", ".xls", "-auto.xls"})
            ASSERT_TRUE(FileExists(base + ext)) << base + ext;
        const std::vector<std::string> want = Words(PdfWords(base + ".pdf"));
        ASSERT_FALSE(want.empty());

        // RTF: the same words in the same order.
        const std::string rtfText = RtfAsPdfText(base + ".rtf");
        EXPECT_EQ(Words(rtfText), want) << rtfText;

        // Workbook: every text of the report in a cell of its own. Blanks
        // are no evidence (pdftotext joins "X - A" into one word), so each
        // cell's text without blanks must stand on one line of the report,
        // and the characters of all cells are the report's characters,
        // none lost and none twice.
        auto noBlanks = [](std::string t) {
            t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                    t.end());
            return t;
        };
        const std::string pdfText = PdfWords(base + ".pdf");
        std::vector<std::string> pdfLines;
        {
            std::istringstream lines(pdfText);
            for (std::string l; std::getline(lines, l);) pdfLines.push_back(noBlanks(l));
        }
        const std::string cells = XlrdTypedCells(base + ".xls");
        std::string cellChars;
        std::istringstream in(cells);
        std::size_t cellCount = 0;
        for (std::string line; std::getline(in, line);) {
            ASSERT_EQ(line.rfind("1\t", 0), 0u) << "a text cell: " << line << "\n" << cells;
            ++cellCount;
            const std::string text = noBlanks(line.substr(2));
            cellChars += text;
            bool found = false;
            for (const auto& l : pdfLines) found |= l.find(text) != std::string::npos;
            EXPECT_TRUE(found) << "not a text of the report: " << line;
        }
        std::string pdfChars = noBlanks(pdfText);
        std::sort(pdfChars.begin(), pdfChars.end());
        std::sort(cellChars.begin(), cellChars.end());
        EXPECT_EQ(cellChars, pdfChars) << cells;

        // With "Auto Format Cells" the cells holding a plain number are
        // numbers, every other cell stays text, and no cell is lost.
        const std::string autoCells = XlrdTypedCells(base + "-auto.xls");
        const std::regex plainNumber("-?[0-9]+(\\.[0-9]+)?");
        std::istringstream autoIn(autoCells);
        std::size_t autoCount = 0, numbers = 0;
        for (std::string line; std::getline(autoIn, line);) {
            ++autoCount;
            const std::string type = line.substr(0, line.find('\t')), value = line.substr(line.find('\t') + 1);
            if (type == "2") {
                ++numbers;
            } else {
                EXPECT_EQ(type, "1") << line;
                EXPECT_FALSE(std::regex_match(value, plainNumber)) << "a number written as text: " << line;
            }
        }
        EXPECT_EQ(autoCount, cellCount) << autoCells;
        EXPECT_GT(numbers, 0u) << autoCells;
    }

    std::unique_ptr<TfrmAReport> AnalysisDialog() {
        auto dialog = OpenAnalysisDialog();
        dialog->rsAnalysis->SystemOptions &= ~(1u << soShowStatus);
        return dialog;
    }

    bool ReadersMissing() {
        for (const char* tool : {"soffice", "pdftotext"})
            if (!HaveTool(tool)) return true;
        return RunTool(Python() + " -c 'import xlrd'").Exit != 0;
    }
};

TEST_F(ReportExportTest, SummaryStudentAndAnalysisReportsReadTheSameInEveryFormat) {
    ASSERT_FALSE(ReadersMissing()) << "soffice, pdftotext or python3-xlrd is missing (scripts/deps.sh installs them)";
    ScanClass();
    CheckFormats("summary", [&](const std::string& file, const std::string& format, bool autoFormat) {
        SaveSummary(file, format, autoFormat);
    });
    // The student reports: a page per student, one of them with a name of
    // two words.
    CheckFormats("student", [&](const std::string& file, const std::string& format, bool autoFormat) {
        SaveThroughSetup([&] { reports->btnReportsClick(); }, file, format, autoFormat);
    });
    auto analysis = AnalysisDialog();
    CheckFormats("analysis", [&](const std::string& file, const std::string& format, bool autoFormat) {
        SaveThroughSetup([&] { analysis->btnPrintClick(); }, file, format, autoFormat);
    });
}

}  // namespace
