// The export formats: the ten text layouts against golden files, and the
// Export to File steps (default names, dialogs, overwrite, last folder).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/AppSettings.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Program.h"
#include "platform/core/ReplacingFileStream.h"

namespace {

// Indexed by export format number, so the digit at the front of each name is the format that
// WriteAllFormats passes to WriteExport; only format 8 writes a .csv file.
const char* const kFormatFiles[] = {"0-generic.txt",   "1-gradequick.txt", "2-gradespeed.txt", "3-detailed.txt",
                                    "4-utsis.txt",     "5-summary.txt",    "6-groups.txt",     "7-points.txt",
                                    "8-individual.csv", "9-ctapiv.txt"};

// Setting OMR_UPDATE_GOLDEN rewrites the golden files from the output.
void CompareWithGolden(const std::string& written, const std::string& golden) {
    SCOPED_TRACE(golden);
    // An ASSERT inside a void helper returns from this helper only, so a missing file fails the
    // test but the caller's loop goes on to the next format.
    ASSERT_TRUE(std::filesystem::exists(written));
    // Any value of the variable turns this on. The golden file is then overwritten before the
    // comparison below, so that comparison passes; create_directories makes the variant folder the
    // first time.
    if (std::getenv("OMR_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        WriteAll(golden, ReadAll(written));
    }
    // Whole contents are compared, so line ends and trailing text count too.
    EXPECT_EQ(ReadAll(written), ReadAll(golden));
}

}  // namespace

class ExportTest : public WorkFixture {
protected:
    // Four students against a five-question key with point values (one of
    // them not a number), penalties, a group of two questions and a group
    // without questions.
    void MakeFixture() {
        // Five questions, five per sheet, four ID digits, as the four-digit IDs such as "0045" in
        // the expected output show.
        Configure(5, 5, 4);
        // Traced against the generic export in the Export to File test: student 45 earns 1 + 0 +
        // 1.5 + 1 + 0 = 3.5; student 7 earns only question 5 and pays 0.5 + 1 + 0.25, giving
        // -0.75.
        SetKey("ABCDE", {"1", "2", "1.5", "1", "abc"}, {"0.5", "", "1", "0.25", ""});
        AddGroup(2, "Part Two");
        // Group 3 gets no question, yet it still gets its own summary file and columns of 0 and
        // 0%.
        AddGroup(3, "Nothing");
        // Questions 2 and 3 join groups 1 and 2. Student 45 then scores 1.5 of the 2 + 1.5 = 3.5
        // group points, the "42.9%" expected in the test of the current student.
        SetQuestionGroups(2, "(1,2)");
        SetQuestionGroups(3, "(1,2)");
        AddStudent(123, "ABCDE");        // all right
        AddStudent(45, "ACCD?");         // wrong without penalty, multiple mark
        AddStudent(123456789, "B-C E");  // wrong with penalty, blank, unscanned
        AddStudent(7, "DCBAE");          // a score below zero
        AddName("0123", "Ada Lovelace");
        AddName("0045", "Alan Turing");
        AddName("0007", "Grace Hopper");
        // The Output page shows (and exports) the students by ID.
        work->OutputShow();
    }
    // Names are appended straight to home.Dir(), which therefore ends with its separator.
    std::string Out(const std::string& name) { return home.Dir() + name; }
    std::string Golden(const std::string& variant, const std::string& name) {
        return std::string(OMR_TEST_DATA) + "/export/" + variant + "/" + name;
    }
    void WriteAllFormats(const std::string& variant) {
        for (int format = 0; format < 10; ++format) {
            work->WriteExport(format, Out(kFormatFiles[format]));
            CompareWithGolden(Out(kFormatFiles[format]), Golden(variant, kFormatFiles[format]));
        }
        // The summary format also writes one file per group, with "_Grp-<number>" before the
        // extension. Group 1 gets no such file, as the check below requires.
        for (const char* group : {"5-summary_Grp-2.txt", "5-summary_Grp-3.txt"})
            CompareWithGolden(Out(group), Golden(variant, group));
        EXPECT_FALSE(std::filesystem::exists(Out("5-summary_Grp-1.txt")));
    }
    // Reads the settings file back, so the check sees the folder that was saved, not one held in
    // memory.
    std::string LastDirSetting() { return ReadWizardSettings(SettingsFilePath()).LastDir; }
};

TEST_F(ExportTest, TextFormatsWithZerosNamesAndOneDecimal) {
    MakeFixture();
    work->cbZeros = true;
    work->cbNames = true;
    work->cbQuotes = false;
    work->Decimals = 1;
    WriteAllFormats("zeros");
}

TEST_F(ExportTest, TextFormatsWithQuotesTwoDecimalsAndNoNames) {
    MakeFixture();
    work->cbZeros = false;
    work->cbNames = false;
    work->cbQuotes = true;
    work->Decimals = 2;
    WriteAllFormats("quotes");
}

TEST_F(ExportTest, WritingLeavesTheCurrentStudentAndTheGroupsAlone) {
    MakeFixture();
    ASSERT_TRUE(work->LocateId(45));
    work->ScoreCurrentRecord();
    const std::string line = work->lblScore.Text();
    work->qmtGroups->Last();
    // Writing the group summary walks every student and every group. The checks below show that
    // the student cursor and the score label are the same afterwards.
    work->WriteExport(efSummaryGroups, Out("g.txt"));
    EXPECT_EQ(CurrentId(), 45);
    EXPECT_EQ(work->lblScore.Text(), line);
    EXPECT_EQ(work->qmtGroupsGGroupNo->AsInteger(), 1);
    // The further groups of the current student, as format 6 appends them.
    EXPECT_EQ(work->GroupScoresText(), "\t1.5\t42.9%\t0\t0%");
}

// No MakeFixture here, so the students table stays empty; every format still creates its file,
// with no bytes in it.
TEST_F(ExportTest, AnEmptyStudentsTableGivesEmptyFiles) {
    Configure(3, 3, 2);
    SetKey("ABC");
    AddGroup(4, "Four");
    for (int format = 0; format < 10; ++format) {
        work->WriteExport(format, Out(kFormatFiles[format]));
        EXPECT_EQ(ReadAll(Out(kFormatFiles[format])), "") << format;
    }
    // The per-group summary file is created even though there are no students.
    EXPECT_TRUE(std::filesystem::exists(Out("5-summary_Grp-4.txt")));
    EXPECT_EQ(ReadAll(Out("5-summary_Grp-4.txt")), "");
}

TEST_F(ExportTest, TheDefaultFileNameFollowsTheTestNameAndId) {
    Configure(1, 1, 2);
    // The program file name chooses the prefix of the default names; the "Score.exe" case further
    // down gets a different prefix.
    SetProgramFileNameForTesting("/opt/scoring/OMBXScore.exe");
    struct Case {
        std::string name, id;
        int format;
        std::string file;
    } cases[] = {
        {"Algebra", "7", efGeneric, "Ombrix - Algebra - 7 - Export.txt"},
        {" Algebra ", "", efGradeSpeed, "Ombrix - Algebra - GradeSpeed.txt"},
        {"", " 7 ", efIndividual, "Ombrix - 7 - IndTestExport.csv"},
        {"  ", "", efGeneric, "Export.txt"},
        {"", "", efIndividual, "IndividualTestExport.csv"},
        {"", "", efGradeQuick, "Gradequick.txt"},
        {"History", "B2", efCtapivText, "Ombrix - History - B2 - CTAPIV-R4SDSS-report.txt"},
    };
    // Test name and ID are trimmed, and an empty part is left out together with its " - ". When
    // both are empty the prefix goes too, and some formats then use a longer base name, for
    // example "IndividualTestExport" instead of "IndTestExport".
    for (const Case& c : cases) {
        work->TestName = c.name;
        work->TestID = c.id;
        EXPECT_EQ(work->DefaultExportFileName(c.format), c.file) << c.name << "/" << c.id;
    }
    work->TestName = "Algebra";
    work->TestID = "";
    // The template's name keeps its folder and gets the prefix. With no test name the prefix
    // becomes "CTAPIV-".
    EXPECT_EQ(work->DefaultTemplateExportName("/data/tmpl/Sheet.xls"), "/data/tmpl/Ombrix - Algebra - Sheet.xls");
    work->TestName = "";
    EXPECT_EQ(work->DefaultTemplateExportName("/data/tmpl/Sheet.xls"), "/data/tmpl/CTAPIV-Sheet.xls");
    SetProgramFileNameForTesting("/opt/scoring/Score.exe");
    work->TestID = "9";
    EXPECT_EQ(work->DefaultExportFileName(efSummary), "Veltrane - 9 - SummaryExport.txt");
    // Clears the name so later tests get the default prefix back.
    SetProgramFileNameForTesting("");
    EXPECT_EQ(ExportFormatCaption(efUtSis), "Export - UT SIS 2000+ (Nebo)");
    // A format number past the list gives an empty caption.
    EXPECT_EQ(ExportFormatCaption(11), "");
}

TEST_F(ExportTest, ExportToFileAsksForTheFileAndRemembersItsFolder) {
    MakeFixture();
    work->TestName = "Algebra";
    work->TestID = "7";
    // The blanks around the folder are trimmed before it becomes the dialog's starting folder.
    // After a successful export this field holds the chosen file's folder.
    work->edtFileName = " " + home.Dir() + " ";
    work->cbExport = efGeneric;
    const std::string target = Out("scores.txt");
    // Scripted answers are used in order, one for each dialog or message the click raises.
    prompts.File(target);
    work->btnExportClick();
    ASSERT_EQ(prompts.Seen().size(), 1u);
    EXPECT_EQ(prompts.Seen()[0].Line, "Save: Save As");
    EXPECT_EQ(prompts.Seen()[0].InitialDir, home.Dir());
    EXPECT_NE(prompts.Seen()[0].Value.find("Algebra - 7 - Export.txt"), std::string::npos);
    // Sorted by ID, with CR LF line ends. Student 123456789 appears as "1234" and scores -0.5 +
    // 1.5 + 1 - 0.25 (unscanned question 4) = 1.75.
    EXPECT_EQ(ReadAll(target), "0007\t-0.75\r\n0045\t3.5\r\n0123\t6.5\r\n1234\t1.75\r\n");
    EXPECT_EQ(work->edtFileName, home.Dir());
    EXPECT_EQ(LastDirSetting(), home.Dir());
    EXPECT_FALSE(TPromptScript::BusyCursor());

    // An existing file is overwritten only after Yes.
    prompts.Clear();
    WriteAll(target, "keep");
    work->cbExport = efDetailed;
    // With No the existing file keeps its contents. The Yes that follows lets the detailed format,
    // which starts with student 0007's answers, replace it.
    prompts.File(target).No("File already exists.  Are you sure that you want to overwrite it?");
    work->btnExportClick();
    EXPECT_EQ(ReadAll(target), "keep");
    prompts.File(target).Yes("overwrite");
    work->btnExportClick();
    EXPECT_EQ(ReadAll(target).substr(0, 11), "0007\tD\tC\tB\t");

    // A cancelled dialog writes nothing.
    prompts.Cancel();
    work->btnExportClick();
    // No scripted answer is left over, so the save dialog was shown and cancelled.
    EXPECT_EQ(prompts.Pending(), 0u);
}

TEST_F(ExportTest, AnExportWithoutAFormatIsRefused) {
    MakeFixture();
    // A value of -1 means no format is chosen. The message comes before any dialog, so no folder
    // is remembered.
    work->cbExport = -1;
    prompts.Ok();
    work->btnExportClick();
    EXPECT_EQ(Prompted(), std::vector<std::string>{"Information: Please select an export format before exporting."});
    EXPECT_EQ(work->edtFileName, "");
    EXPECT_EQ(LastDirSetting(), "");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenKeepsTheLastFolder) {
    MakeFixture();
    work->cbExport = efPoints;
    work->edtFileName = "/earlier/";
    prompts.File(home.Dir() + "missing/folder/points.txt");
    // The write error leaves btnExportClick as an EFileWriteError. The hourglass is still cleared,
    // while the field and the saved folder are left unchanged.
    try {
        work->btnExportClick();
        ADD_FAILURE() << "an export into a missing folder succeeded";
    } catch (const EFileWriteError& e) {
        EXPECT_EQ(e.Message,
                  "Cannot write file \"" + home.Dir() + "missing/folder/points.txt\". The folder does not exist.");
    }
    EXPECT_FALSE(TPromptScript::BusyCursor());
    EXPECT_EQ(work->edtFileName, "/earlier/");
    EXPECT_EQ(LastDirSetting(), "");
}

TEST_F(ExportTest, TheSpreadsheetFormatStartsFromATemplate) {
    MakeFixture();
    work->cbExport = efCtapivExcel;
    std::string gotFile, gotTemplate;
    // This hook receives the target file and the template path in place of the spreadsheet
    // writing.
    work->OnExportCtapivExcel = [&](const std::string& file, const std::string& templ) {
        gotFile = file;
        gotTemplate = templ;
    };
    // Without a template nothing happens.
    prompts.Cancel("Select \"Template\" File");
    work->btnExportClick();
    EXPECT_EQ(gotFile, "");

    const std::string templ = Out("Customer.xls");
    prompts.File(templ, "Select \"Template\" File").File(Out("filled.xls"), "Save File with Data To...");
    work->btnExportClick();
    const auto seen = prompts.Seen();
    ASSERT_EQ(seen.size(), 3u);
    // Seen() still holds the cancelled prompt, so index 2 is the save dialog. Its suggested name
    // sits in the template's folder and carries "CTAPIV-", because MakeFixture sets no test name.
    EXPECT_EQ(seen[2].Value, home.Dir() + "CTAPIV-Customer.xls");
    EXPECT_EQ(gotFile, Out("filled.xls"));
    EXPECT_EQ(gotTemplate, templ);
    EXPECT_EQ(LastDirSetting(), home.Dir());
}
