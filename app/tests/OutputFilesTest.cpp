// Every file the program writes for the teacher, written over an older file
// of the same name on a disk that is full: the export formats through the
// Output page's export, the analysis exports, the report files through the
// output windows. The older file stays byte for byte, nothing is left
// beside it, and the teacher reads which file and why. The disk is a small
// tmpfs the test mounts in a mount namespace of its own thread and fills.

#include "app/tests/ReportTestSupport.h"

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "app/OmbxVpFormSetup.h"
#include "app/tests/DocumentSettingsSupport.h"
#include "app/OQ_XLS_Export.h"
#include "app/tests/ScannerTestSupport.h"
#include "docexport/deDocDlg.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/office/CalcAutomation.h"
#include "report/SetupForm.h"

namespace {

const std::string kOlderFile = "an older file\r\nof the teacher's\r\n";

// Every file of a folder but the filler, hidden ones included.
std::map<std::string, std::string> FilesOnDisk(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != "filler") files[e.path().filename().string()] = ReadWholeFile(e.path().string());
    return files;
}

std::string FullDiskMessage(const std::string& file) {
    return "Cannot write file \"" + file + "\". The disk is full. The file was left as it was.";
}

class OutputFilesTest : public ReportClassFixture {
protected:
    // The older files on a small disk, which is then filled; false (with
    // the reason printed) where no disk can be mounted.
    bool FullDiskWith(TSmallDisk& disk, const std::vector<std::string>& names) {
        if (!disk.Ready()) {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
            return false;
        }
        for (const std::string& name : names) WriteAll(disk.Dir() + name, kOlderFile);
        EXPECT_TRUE(disk.Fill());
        return true;
    }
    std::map<std::string, std::string> Older(const std::vector<std::string>& names) {
        std::map<std::string, std::string> files;
        for (const std::string& name : names) files[name] = kOlderFile;
        return files;
    }
    // What an action raised, as the program's message box would show it.
    static std::string Raised(const std::function<void()>& action) {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message;
        }
        return {};
    }
};

// The eleven formats of the Output page's export, each chosen and written
// over an older file (the summary's group files too) after the teacher
// says Yes to replacing it.
TEST_F(OutputFilesTest, AnExportOverAnOlderFileOnAFullDiskLeavesItAsItWas) {
    ScanClass();
    const std::string templ = home.Dir() + "template.xls";
    WriteAll(templ, std::string(20000, 't'));
    std::string noCalc;
    const bool calc = TCalcApplication::Available(&noCalc);
    const struct {
        int Format;
        std::vector<std::string> Files;  // the first is the one chosen
    } cases[] = {
        {efGeneric, {"generic.txt"}},
        {efGradeQuick, {"gradequick.txt"}},
        {efGradeSpeed, {"gradespeed.txt"}},
        {efDetailed, {"detailed.txt"}},
        {efUtSis, {"utsis.txt"}},
        {efSummary, {"summary.txt", "summary_Grp-2.txt", "summary_Grp-3.txt"}},
        {efSummaryGroups, {"groups.txt"}},
        {efPoints, {"points.txt"}},
        {efIndividual, {"individual.csv"}},
        {efCtapivText, {"ctapiv.txt"}},
        {efCtapivExcel, {"ctapiv.xls"}},
    };
    std::vector<std::string> all;
    for (const auto& c : cases) all.insert(all.end(), c.Files.begin(), c.Files.end());
    TSmallDisk disk(64);
    if (!FullDiskWith(disk, all)) return;
    for (const auto& c : cases) {
        SCOPED_TRACE(ExportFormatCaption(c.Format));
        const std::string target = disk.Dir() + c.Files.front();
        work->cbExport = c.Format;
        if (c.Format == efCtapivExcel) prompts.File(templ, "Select \"Template\" File");
        prompts.File(target).Yes("File already exists.  Are you sure that you want to overwrite it?");
        const std::string message = Raised([&] { work->btnExportClick(); });
        EXPECT_EQ(prompts.Pending(), 0u);
        if (c.Format == efCtapivExcel && !calc)
            EXPECT_NE(message.find("LibreOffice Calc"), std::string::npos) << message;
        else
            EXPECT_EQ(message, FullDiskMessage(target));
        EXPECT_FALSE(TPromptScript::BusyCursor());
        prompts.Clear();
    }
    EXPECT_EQ(FilesOnDisk(disk.Dir()), Older(all));
}

// The analysis report's exports, written as the report is made: the first
// that cannot be written ends the run with its name and the cause.
TEST_F(OutputFilesTest, AnalysisExportsOverOlderFilesOnAFullDiskLeaveThemAsTheyWere) {
    ScanClass();
    const std::vector<std::string> exports = {"class_PointValues.txt", "class_PenaltyValues.txt",
                                              "class_PopNumbers.txt", "class_PopPercent.txt", "class_ScoreDist.txt"};
    TSmallDisk disk(64);
    if (!FullDiskWith(disk, exports)) return;
    auto dialog = OpenAnalysisDialog();
    dialog->cbExport->SetChecked(true);
    dialog->edtExport->SetText(disk.Dir() + "class");
    const std::string message =
        Raised([&] { RunToPdf(dialog->rsAnalysis, dialog->VPRenderPDF1, home.Dir() + "analysis.pdf"); });
    EXPECT_EQ(message, FullDiskMessage(disk.Dir() + "class_PointValues.txt"));
    EXPECT_EQ(FilesOnDisk(disk.Dir()), Older(exports));
}

// The report files of every format, chosen in the program's output-options
// window (the summary) and in the report library's own window (the
// student reports, which opens on the snapshot format), over older files.
TEST_F(OutputFilesTest, AReportFileOverAnOlderOneOnAFullDiskLeavesItAsItWas) {
    ScanClass();
    const struct {
        bool LibraryWindow;
        const char* Format;  // empty: as the window opens
        const char* Typed;
        const char* Written;
        bool Engine;
    } cases[] = {
        {false, "Adobe Acrobat (PDF)", "summary.pdf", "summary.pdf", false},
        {false, "Web Page (HTML)", "summary.html", "summary1.html", false},
        {false, "Rich Text Format", "summary.rtf", "summary.rtf", true},
        {false, "Microsoft Excel Workbook", "summary.xls", "summary.xls", true},
        {true, "", "students.vsf", "students.vsf", false},
        {true, "Adobe Acrobat (PDF)", "students.pdf", "students.pdf", false},
    };
    std::vector<std::string> all;
    for (const auto& c : cases) all.push_back(c.Written);
    TSmallDisk disk(64);
    if (!FullDiskWith(disk, all)) return;
    reports->rsSummary->SystemOptions &= ~(1u << soShowStatus);
    reports->rsReports->SystemOptions &= ~(1u << soShowStatus);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        const std::string typed = disk.Dir() + c.Typed;
        UiQueue::Post([&] {
            if (c.LibraryWindow) {
                auto* dialog = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
                ASSERT_NE(dialog, nullptr) << "the report library's output window is not showing";
                QWidget* file = dialog->FileRadio->Widget();
                QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(6, file->height() / 2));
                QTest::keyClicks(dialog->FileNameEdit->Widget(), QString::fromStdString(typed));
                if (*c.Format) dialog->FormatList->SetItemIndex(dialog->FormatList->Items()->IndexOf(c.Format));
                QTest::mouseClick(dialog->OKBtn->Widget(), Qt::LeftButton);
            } else {
                auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
                ASSERT_NE(dialog, nullptr) << "the output options window is not showing";
                QWidget* file = dialog->FileRB->Widget();
                QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(6, file->height() / 2));
                QTest::keyClicks(dialog->editFileName->Widget(), QString::fromStdString(typed));
                dialog->cboxFormat->SetItemIndex(dialog->cboxFormat->Items()->IndexOf(c.Format));
                QTest::mouseClick(dialog->bbtnOK->Widget(), Qt::LeftButton);
            }
            if (c.Engine) ClickDocumentSettingsOk(400);
        });
        const std::string message =
            Raised([&] { c.LibraryWindow ? reports->btnReportsClick() : reports->btnSummaryClick(); });
        const std::string shown = prompts.Seen().empty() ? message : prompts.Seen().back().Text;
        EXPECT_EQ(shown, FullDiskMessage(disk.Dir() + c.Written));
        prompts.Clear();
    }
    EXPECT_EQ(FilesOnDisk(disk.Dir()), Older(all));
}

}  // namespace
