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
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AppSettings.h"
#include "app/OmbxVpFormSetup.h"
#include "app/ProgramStart.h"
#include "app/tests/DocumentSettingsSupport.h"
#include "app/OQ_XLS_Export.h"
#include "app/tests/ScannerTestSupport.h"
#include "docexport/deDocDlg.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/office/CalcAutomation.h"
#include "report/PreviewForm.h"
#include "report/RenderHTML.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/ReportTestSupport.h"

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
        EXPECT_EQ(shown, FullDiskMessage(disk.Dir() + c.Typed));
        prompts.Clear();
    }
    EXPECT_EQ(FilesOnDisk(disk.Dir()), Older(all));
}

// ---------------------------------------------------- late failures

// Every file and folder under dir (folders as "name/"), hidden files
// included, with its bytes; the filler of a small disk left out.
std::map<std::string, std::string> TreeOnDisk(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(e.path(), dir).string();
        if (name == "filler") continue;
        files[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : ReadWholeFile(e.path().string());
    }
    return files;
}

// The room the files of a tree take on a small disk: whole pages.
std::uintmax_t TreeRoom(const std::map<std::string, std::string>& tree) {
    std::uintmax_t bytes = 0;
    for (const auto& [name, content] : tree) bytes += (content.size() + 4095) / 4096 * 4096;
    return bytes;
}

// A filled small disk with `room` bytes free again (whole pages, rounded
// down), so that a file longer than that fails at its last bytes.
void LeaveRoom(const TSmallDisk& disk, std::uintmax_t room) {
    const std::string filler = disk.Dir() + "filler";
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - room / 4096 * 4096);
}

// Runs body on the window of kind F once it is the active one.
template <class F>
void WhenActive(std::function<void(F*)> body, int turns = 400) {
    QTimer::singleShot(25, [body, turns] {
        if (auto* window = dynamic_cast<F*>(Screen->ActiveForm()))
            body(window);
        else if (turns > 0)
            WhenActive<F>(body, turns - 1);
        else
            ADD_FAILURE() << "the window did not show";
    });
}

// The text of the report status window while it shows; "" when none does.
std::string StatusShown() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* status = dynamic_cast<TVpStatusForm*>(Screen->Forms(i)); status && status->Visible())
            return status->StatusLabel->Caption();
    return {};
}

void ClickOn(TControl* control) {
    QWidget* w = control->Widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// How the teacher asks for a report file: the students' reports through
// the report library's output window or the preview's Save, the summary
// printed to a file or saved as a file through the output options window.
enum class TAskedBy { OutputWindow, PreviewSave, PrintToFile, SummaryFile };

// Where a report file fails late.
enum class TLateFault { FolderAtPage2, DiskFullHalfway, RoomButTheLastBytes };

class LateFailureTest : public OutputFilesTest {
protected:
    // The students' reports written as `format` into `file` through the
    // report library's output window or the preview's Save, or the summary
    // printed with Print to File (the printer of a desktop without a print
    // queue); the message the teacher read, "" when none. `afterDialog`
    // runs as the file dialog of Print to File closes.
    std::string AskFor(TAskedBy way, const std::string& format, const std::string& file, bool fails,
                       std::function<void()> afterDialog = {}) {
        prompts.Clear();
        if (way == TAskedBy::PrintToFile) {
            UiQueue::Post([] {
                auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
                ASSERT_NE(dialog, nullptr) << "the output options window is not showing";
                ASSERT_EQ(dialog->PrinterLabel->Caption(), PdfFilePrinterName);
                ClickOn(dialog->PrinterRB);
                QTest::mouseClick(dialog->bbtnOK->Widget(), Qt::LeftButton);
            });
            prompts.FileThen(file, "Print to File", std::move(afterDialog));
            return Raised([&] { reports->btnSummaryClick(); });
        }
        if (way == TAskedBy::SummaryFile) {
            UiQueue::Post([&] {
                auto* dialog = dynamic_cast<TfrmOmbxVPSetupForm*>(Screen->ActiveForm());
                ASSERT_NE(dialog, nullptr) << "the output options window is not showing";
                ClickOn(dialog->FileRB);
                QTest::keyClicks(dialog->editFileName->Widget(), QString::fromStdString(file));
                dialog->cboxFormat->SetItemIndex(dialog->cboxFormat->Items()->IndexOf(format));
                QTest::mouseClick(dialog->bbtnOK->Widget(), Qt::LeftButton);
            });
            std::string message = Raised([&] { reports->btnSummaryClick(); });
            if (message.empty() && !prompts.Seen().empty()) message = prompts.Seen().back().Text;
            return message;
        }
        UiQueue::Post([&] {
            auto* dialog = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
            ASSERT_NE(dialog, nullptr) << "the report library's output window is not showing";
            if (way == TAskedBy::OutputWindow) {
                ClickOn(dialog->FileRadio);
                QTest::keyClicks(dialog->FileNameEdit->Widget(), QString::fromStdString(file));
                dialog->FormatList->SetItemIndex(dialog->FormatList->Items()->IndexOf(format));
            } else {
                ClickOn(dialog->PreviewRadio);
            }
            QTest::mouseClick(dialog->OKBtn->Widget(), Qt::LeftButton);
        });
        if (way == TAskedBy::OutputWindow) return Raised([&] { reports->btnReportsClick(); });
        WhenActive<TVizePreviewForm>([&](TVizePreviewForm* preview) {
            prompts.File(file, "Save File");
            if (fails) prompts.Ok();
            QTest::mouseClick(preview->Action("Save").Button->Widget(), Qt::LeftButton);
            QTest::mouseClick(preview->Action("Exit").Button->Widget(), Qt::LeftButton);
        });
        std::string message = Raised([&] { reports->btnReportsClick(); });
        const std::vector<TPromptSeen> seen = prompts.Seen();
        if (message.empty() && seen.size() > 1) message = seen.back().Text;
        return message;
    }
};

// A report fails late wherever the teacher asks for it, and the older
// report stays whole, byte for byte, with nothing new beside it: page 2 of
// web pages cannot be written (a folder stands where it goes), the disk
// fills half-way through the pages, or it has room for all of a PDF file
// but its last bytes. The message names the report's file. Asked for
// again with room, each writes the report whole, read back by its reader.
TEST_F(LateFailureTest, AReportFailingLateLeavesTheOlderReportWhole) {
    for (const char* tool : {"qpdf", "xmllint"}) ASSERT_TRUE(HaveTool(tool)) << tool << " is not installed";
    ScanClass();
    TNoPrintQueue noQueue;
    const struct {
        TAskedBy Way;
        const char* Format;
        const char* File;
        TLateFault Fault;
        const char* Cause;  // after "Cannot write file "DIR/FILE"."
    } cases[] = {
        {TAskedBy::OutputWindow, "Web Page (HTML)", "st.html", TLateFault::FolderAtPage2, " \"st2.html\" beside it is a folder."},
        {TAskedBy::PreviewSave, "", "st.html", TLateFault::FolderAtPage2, " \"st2.html\" beside it is a folder."},
        {TAskedBy::OutputWindow, "Web Page (HTML)", "st.html", TLateFault::DiskFullHalfway, " The disk is full."},
        {TAskedBy::PreviewSave, "", "st.html", TLateFault::DiskFullHalfway, " The disk is full."},
        {TAskedBy::OutputWindow, "Adobe Acrobat (PDF)", "st.pdf", TLateFault::RoomButTheLastBytes, " The disk is full."},
        {TAskedBy::PreviewSave, "", "st.pdf", TLateFault::RoomButTheLastBytes, " The disk is full."},
        {TAskedBy::PrintToFile, "", "summary.pdf", TLateFault::RoomButTheLastBytes, " The disk is full."},
    };
    const std::string older = "an older report\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " by way " + std::to_string(int(c.Way)) + ", fault " + std::to_string(int(c.Fault)));
        // Written with room, over an older file of every name it writes.
        const std::string roomy = home.Dir() + "roomy" + std::to_string(&c - cases) + "/";
        std::filesystem::create_directories(roomy);
        ASSERT_EQ(AskFor(c.Way, c.Format, roomy + c.File, false), "");
        const std::map<std::string, std::string> report = TreeOnDisk(roomy);
        ASSERT_FALSE(report.empty());
        std::map<std::string, std::string> olderReport;
        for (const auto& [name, bytes] : report) olderReport[name] = name.back() == '/' ? "" : older;
        std::filesystem::remove_all(roomy);
        std::filesystem::create_directories(roomy);
        for (const auto& [name, bytes] : olderReport)
            if (name.back() == '/') std::filesystem::create_directories(roomy + name);
            else WriteAll(roomy + name, bytes);
        ASSERT_EQ(AskFor(c.Way, c.Format, roomy + c.File, false), "");
        const std::map<std::string, std::string> again = TreeOnDisk(roomy);
        EXPECT_EQ(again.size(), report.size()) << "files beside the report";
        for (const auto& [name, bytes] : again) {
            if (name.back() == '/') continue;
            EXPECT_NE(bytes, older) << name << " was not replaced";
            const std::string path = roomy + name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
                const TToolResult check = RunTool("qpdf --check '" + path + "'");
                EXPECT_EQ(check.Exit, 0) << name << "\n" << check.Output;
            } else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
                const TToolResult check = RunTool("xmllint --html --noout '" + path + "'");
                EXPECT_EQ(check.Exit, 0) << name << "\n" << check.Output;
            }
        }
        if (c.Fault == TLateFault::FolderAtPage2) { ASSERT_GT(report.count("st2.html"), 0u) << "the report has one page"; }

        // The fault, placed where the report fails late.
        TSmallDisk disk(4096);
        if (!disk.Ready()) {
            std::cout << "late failure case not run: " << disk.WhyNot() << "\n";
            continue;
        }
        std::map<std::string, std::string> before = olderReport;
        if (c.Fault == TLateFault::FolderAtPage2) {
            before.erase("st2.html");
            before["st2.html/"] = "";
        }
        for (const auto& [name, bytes] : before)
            if (name.back() == '/') std::filesystem::create_directories(disk.Dir() + name);
            else WriteAll(disk.Dir() + name, bytes);
        if (c.Fault != TLateFault::FolderAtPage2) {
            ASSERT_TRUE(disk.Fill());
            const std::uintmax_t whole = TreeRoom(report);
            LeaveRoom(disk, c.Fault == TLateFault::DiskFullHalfway ? whole / 2 : whole - 1);
        }
        const std::string message = AskFor(c.Way, c.Format, disk.Dir() + c.File, true);
        EXPECT_EQ(message, "Cannot write file \"" + disk.Dir() + c.File + "\"." + c.Cause + " The file was left as it was.");
        EXPECT_EQ(TreeOnDisk(disk.Dir()), before);
    }
}

// Print to File shows the report being written: once the file dialog
// closes, the status window says which page is printed, the busy cursor
// shows and the program's windows are repainted (a task waiting for the
// window system runs) while the file is written; its Cancel stops the
// printing and leaves the older file as it was, with nothing said.
TEST_F(LateFailureTest, PrintToFileShowsTheReportBeingWrittenAndCancelStopsIt) {
    ScanClass();
    TNoPrintQueue noQueue;
    const std::string file = home.Dir() + "summary.pdf";
    const std::string older = "an older report\r\n";
    WriteAll(file, older);
    struct {
        bool Ran = false;
        bool Busy = false;
        std::string Status;
        std::string File;
    } seen;
    auto look = [&] {
        seen.Ran = true;
        seen.Busy = TPromptScript::BusyCursor();
        seen.Status = StatusShown();
        seen.File = ReadWholeFile(file);
    };
    EXPECT_EQ(AskFor(TAskedBy::PrintToFile, "", file, false, [&] { UiQueue::Post(look); }), "");
    EXPECT_TRUE(seen.Ran) << "nothing was shown while the file was written";
    EXPECT_EQ(seen.Status, "Printing page 1");
    EXPECT_TRUE(seen.Busy);
    EXPECT_EQ(seen.File, older) << "the file was replaced before it was whole";
    EXPECT_EQ(ReadWholeFile(file).compare(0, 5, "%PDF-"), 0);
    EXPECT_FALSE(TPromptScript::BusyCursor());
    EXPECT_EQ(StatusShown(), "");

    WriteAll(file, older);
    EXPECT_EQ(AskFor(TAskedBy::PrintToFile, "", file, false,
                     [&] {
                         UiQueue::Post([] {
                             for (int i = 0; i < Screen->FormCount(); ++i)
                                 if (auto* status = dynamic_cast<TVpStatusForm*>(Screen->Forms(i)))
                                     QTest::mouseClick(status->CancelButton->Widget(), Qt::LeftButton);
                         });
                     }),
              "");
    EXPECT_EQ(prompts.Pending(), 0u);
    EXPECT_TRUE(reports->rsSummary->Aborted);
    EXPECT_EQ(ReadWholeFile(file), older);
    for (const auto& e : std::filesystem::directory_iterator(home.Dir()))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

// ------------------------------------- a web report over a longer one

constexpr const char* kWebPages = "Web Page (HTML)";

// The hidden files (a save's, ".NAME.~PID-N") anywhere under dir.
std::vector<std::string> HiddenFilesUnder(const std::string& dir) {
    std::vector<std::string> hidden;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.path().filename().string().find(".~") != std::string::npos) hidden.push_back(e.path().string());
    return hidden;
}

class LongerWebReportTest : public LateFailureTest {
protected:
    // The class grows by `extra` students (IDs from 800 on), each answering
    // with a pattern of its own, and shrinks back to the scanned class.
    void GrowClass(int extra) {
        for (int s = 0; s < extra; ++s) {
            std::string answers;
            for (int q = 0; q < 7; ++q) answers += char('A' + (s + q) % 5);
            AddStudent(800 + s, answers);
        }
        work->OutputShow();
    }
    void ShrinkClass() {
        TqmtMemTable* data = work->qmtData;
        data->First();
        while (!data->Eof())
            if (data->FieldByName("IDNo")->AsLargeInt() >= 800) data->Delete();
            else data->Next();
        work->OutputShow();
    }
    // A new folder under the program folder.
    std::string Folder(const std::string& name) {
        const std::string dir = home.Dir() + name + "/";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // The files of got against those expected, by name (a report's pictures
    // are too long to print).
    static void ExpectSameFiles(const std::map<std::string, std::string>& got,
                                const std::map<std::string, std::string>& expected) {
        for (const auto& [name, bytes] : got)
            if (!expected.count(name)) ADD_FAILURE() << name << " is left";
        for (const auto& [name, bytes] : expected) {
            const auto it = got.find(name);
            if (it == got.end()) ADD_FAILURE() << name << " is missing";
            else if (it->second != bytes) ADD_FAILURE() << name << " differs";
        }
    }
    // Every page of the tree read back by xmllint.
    void ExpectPagesRead(const std::string& dir, const std::map<std::string, std::string>& tree) {
        int pages = 0;
        for (const auto& [name, bytes] : tree) {
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
            ++pages;
            const TToolResult check = RunTool("xmllint --html --noout '" + dir + name + "'");
            EXPECT_EQ(check.Exit, 0) << name << "\n" << check.Output;
        }
        EXPECT_GT(pages, 0);
    }
};

// A web report saved over a longer one of the same name (the summary of a
// class of four over that of a class of 150, as the teacher saves it from
// the output options window; the students' reports from their output
// window and from the preview's Save) leaves the folder as the shorter
// report alone would, with the teacher's own files beside it: none of the
// longer report's pages past the new last one, none of its pictures. Every
// page reads back with xmllint.
TEST_F(LongerWebReportTest, AShorterWebReportLeavesNothingOfTheLongerOne) {
    ASSERT_TRUE(HaveTool("xmllint")) << "xmllint is not installed";
    ScanClass();
    TNoPrintQueue noQueue;
    const TAskedBy ways[] = {TAskedBy::SummaryFile, TAskedBy::OutputWindow, TAskedBy::PreviewSave};
    std::map<TAskedBy, std::map<std::string, std::string>> alone;
    for (const TAskedBy way : ways) {
        const std::string dir = Folder("alone" + std::to_string(int(way)));
        ASSERT_EQ(AskFor(way, kWebPages, dir + "st.html", false), "");
        alone[way] = TreeOnDisk(dir);
    }
    const std::map<std::string, std::string> teachers = {{"st99.html", "the teacher's page"},
                                                         {"st_files/", ""},
                                                         {"st_files/logo.png", "the teacher's logo"}};
    GrowClass(146);
    for (const TAskedBy way : ways) {
        const std::string dir = Folder("over" + std::to_string(int(way)));
        ASSERT_EQ(AskFor(way, kWebPages, dir + "st.html", false), "");
        ASSERT_GT(TreeOnDisk(dir).size(), alone[way].size() + 2) << "the longer report is not longer";
        for (const auto& [name, bytes] : teachers)
            if (name.back() != '/') WriteAll(dir + name, bytes);
    }
    ShrinkClass();
    for (const TAskedBy way : ways) {
        SCOPED_TRACE("way " + std::to_string(int(way)));
        const std::string dir = home.Dir() + "over" + std::to_string(int(way)) + "/";
        ASSERT_EQ(AskFor(way, kWebPages, dir + "st.html", false), "");
        std::map<std::string, std::string> expected = alone[way];
        expected.insert(teachers.begin(), teachers.end());
        const std::map<std::string, std::string> after = TreeOnDisk(dir);
        ExpectSameFiles(after, expected);
        ExpectPagesRead(dir, after);
    }
}

// A long web report killed (kill -9) while its files are written, through
// the report's file output in a child process, leaves hidden files beside
// its pages and in its picture folder. The next save of a shorter report
// of that name removes every one of them; and where another such report
// was killed in the last output folder, so does the next start of the
// program, with the picture folder the killed save made. A killed save's
// files are never those of a running one: the child is gone.
TEST_F(LongerWebReportTest, AWebReportKilledWhileWrittenLeavesNothingAfterTheNextSaveOrStart) {
    ScanClass();
    TNoPrintQueue noQueue;
    GrowClass(146);
    constexpr std::size_t kLeftAtLeast = 30;
    // The long report written by a child, killed once kLeftAtLeast hidden
    // files stand in dir (the child waits there, between two pages).
    auto killedHalfway = [&](const std::string& dir) -> bool {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            UiQueue::SetProcessMessagesHook([&] {
                if (HiddenFilesUnder(dir).size() < kLeftAtLeast) return;
                (void)!::write(fds[1], "K", 1);
                for (;;) ::pause();
            });
            try {
                RunToPdf(reports->rsReports, reports->VPRenderHTML1, dir + "st.html");
            } catch (...) {
            }
            (void)!::write(fds[1], "D", 1);
            ::_exit(0);
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        const bool told = ::poll(&p, 1, 60000) == 1 && ::read(fds[0], &c, 1) == 1;
        ::close(fds[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return told && c == 'K';
    };
    const std::string saved = Folder("saved"), last = Folder("last");
    ASSERT_TRUE(killedHalfway(saved)) << "the report ended before it was killed";
    ASSERT_TRUE(killedHalfway(last)) << "the report ended before it was killed";
    EXPECT_GE(HiddenFilesUnder(saved).size(), kLeftAtLeast);
    EXPECT_GT(HiddenFilesUnder(saved + "st_files").size(), 0u) << "no picture was half-way";

    ShrinkClass();
    const std::string alone = Folder("alone");
    ASSERT_EQ(AskFor(TAskedBy::OutputWindow, kWebPages, alone + "st.html", false), "");
    ASSERT_EQ(AskFor(TAskedBy::OutputWindow, kWebPages, saved + "st.html", false), "");
    EXPECT_EQ(HiddenFilesUnder(saved), std::vector<std::string>{});
    ExpectSameFiles(TreeOnDisk(saved), TreeOnDisk(alone));

    WriteAll(last + "notes.txt", "the teacher's");
    WriteLastDir(SettingsFilePath(), last);
    RemoveFilesOfKilledSaves();
    EXPECT_EQ(HiddenFilesUnder(last), std::vector<std::string>{});
    ExpectSameFiles(TreeOnDisk(last), {{"notes.txt", "the teacher's"}});
}

}  // namespace
