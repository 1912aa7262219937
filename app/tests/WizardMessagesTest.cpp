// What the wizard tells the user when something is wrong: a names file
// with lines that are not students, a sheet scanned before the test is set
// up, a program folder the database cannot be made in or a folder where
// its file goes, a profile whose names file is not on this computer, a
// database file damaged as a whole or only in a profile's parts. Each
// message says what to do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppSettings.h"
#include "app/ProfileStore.h"
#include "app/fmProfile.h"
#include "app/fmTestMain.h"
#include "app/tests/ScannerTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/StoreWaitTestSupport.h"
#include "app/tests/WizardFixture.h"
#include "platform/ldb/Ldb.h"

namespace {

class WizardMessagesTest : public WizardFixture {
protected:
    void Click(TControl* control) { QTest::mouseClick(control->Widget(), Qt::LeftButton); }
};

}  // namespace

// A names file with a heading, commas in place of the TAB and binary bytes:
// the students load, and one message names each other line with its
// reason; past 20 such lines, it says how many more.
TEST_F(WizardMessagesTest, ABadNamesFileLoadsItsStudentsAndSaysWhatWasLeft) {
    const std::string file = home.Dir() + "class.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << "ID\tName\r\n"
            << "101\tAda Byron\r\n"
            << "102,Alan Turing\r\n"
            << std::string("\x00\x01\xff\x7f\t\x03", 6) << "\r\n"
            << "\r\n"
            << "103\tGrace Hopper\n";
    }
    Open();
    Click(wizard->cbNamesC);
    ASSERT_TRUE(wizard->btnNamesC->Enabled());
    script.AnswerFile(file);
    script.Answer(mrOk, "3 lines of " + file +
                            " were not read:\r\nline 1: the ID \"ID\" is not a number\r\nline 3: there is no TAB "
                            "between the ID and the name\r\nline 4: it holds characters that are not text");
    Click(wizard->btnNamesC);
    EXPECT_EQ(script.Transcript().back().Request.Type, mtWarning);
    EXPECT_EQ(wizard->edtNamesC->Text(), file);
    TDataSet* names = wizard->Work()->qmtNames;
    ASSERT_EQ(names->RecordCount(), 2);
    names->First();
    EXPECT_EQ(names->FieldByName("ID")->AsString(), "101");
    EXPECT_EQ(names->FieldByName("Name")->AsString(), "Ada Byron");
    names->Next();
    EXPECT_EQ(names->FieldByName("Name")->AsString(), "Grace Hopper");

    // A good file says nothing.
    {
        std::ofstream out(file, std::ios::binary);
        out << "0042\tZoe Quinn\r\n";
    }
    script.AnswerFile(file);
    Click(wizard->btnNamesC);
    EXPECT_EQ(names->RecordCount(), 1);

    // 25 lines with commas, between two students: the first 20 named.
    {
        std::ofstream out(file, std::ios::binary);
        out << "0041\tAnn Lee\r\n";
        for (int i = 2; i <= 26; ++i) out << "00" << i << ",Student " << i << "\r\n";
        out << "0042\tZoe Quinn\r\n";
    }
    std::string listed = "25 lines of " + file + " were not read:";
    for (int i = 2; i <= 21; ++i) listed += "\r\nline " + std::to_string(i) + ": there is no TAB between the ID and the name";
    script.AnswerFile(file).Answer(mrOk, listed + "\r\nand 5 more");
    Click(wizard->btnNamesC);
    EXPECT_EQ(names->RecordCount(), 2);
}

// A sheet dropped through the scanner before Configuration Next is not
// read; the message says what to do first, and Next works afterwards.
TEST_F(WizardMessagesTest, ASheetBeforeTheTestIsSetUpSaysWhatToDo) {
    Open();
    wizard->edtTestName->SetText("Algebra");
    wizard->edtFormNo->SetText("0503");
    script.Answer(mrOk,
                  "A sheet came through the scanner before the test was set up, so it was not read.\r\n"
                  "Fill in the Configuration page and click Next, then scan the sheet again.");
    EXPECT_NO_THROW(wizard->Work()->ReceiveBytes(Frame("7", "ABCDE")));
    EXPECT_EQ(script.Transcript().back().Request.Type, mtWarning);
    EXPECT_FALSE(wizard->Work()->qmtData->Active());

    Click(wizard->btnNext[0]);
    EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
}

// A program folder nobody can write to: Start keeps the platform's message
// and adds the folder and the two remedies.
TEST_F(WizardMessagesTest, AReadOnlyProgramFolderIsNamedWithItsRemedy) {
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 5);
    auto* main = new TfrmMain(Application);
    main->Show();
    // /proc/sys takes no new files, whoever runs the test.
    setenv("OMR_HOME", "/proc/sys", 1);
    script.Answer(mrOk, "Cannot create the database file \"/proc/sys/DataDB.ldd\".\r\n"
                        "The program folder \"/proc/sys/\" cannot be written. Give your user write permission "
                        "on it, or set OMR_HOME to a folder you can write to before starting the program.");
    Click(main->btnStart);
    setenv("OMR_HOME", home.Dir().c_str(), 1);
    EXPECT_EQ(script.Transcript().size(), 1u);
}

// A folder where the database file goes (made by hand, or a copy unpacked
// under its name): Start names it as a folder, not as a program folder that
// cannot be written, and leaves it as it was.
TEST_F(WizardMessagesTest, AFolderWhereTheDatabaseFileGoesIsNamedAsAFolder) {
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 5);
    const std::string file = home.Dir() + "DataDB.ldd";
    ASSERT_TRUE(std::filesystem::create_directory(file));
    std::ofstream(file + "/kept.txt") << "kept";
    auto* main = new TfrmMain(Application);
    main->Show();
    script.Answer(mrOk, "In place of the database file \"" + file +
                            "\" there is a folder, so it could not be made ready.\r\nMove the folder out of the way "
                            "or rename it, then start again: the program then uses the database file put in its "
                            "place, or makes a new, empty one.");
    Click(main->btnStart);
    EXPECT_EQ(script.Transcript().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(std::filesystem::exists(file + "/kept.txt"));
}

namespace {

// A saved file line as the program stores it: each byte as two upper-case
// hexadecimal digits.
std::string HexLineOfProfile(const std::string& line) {
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : line) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace

// A profile brought from another computer names that computer's class
// list. It loads whole (answer labels, leading zeros, print settings and
// key); one message names the file and says what to do; the names box is
// left unticked and a scanned sheet scores full marks. Loaded from a .pff
// file, then chosen again from the saved profiles in a new window.
TEST_F(WizardMessagesTest, AProfileWhoseNamesFileIsMissingLoadsWholeAndScoresWithoutNames) {
    const std::string missing = home.Dir() + "other-computer/class 7B.txt";
    const std::string pff = home.Dir() + "Titration.pff";
    const std::string message = "The students' names file of this profile cannot be read:\r\nCannot open file \"" +
                                missing +
                                "\". No such file or directory\r\nThe sheets are scored without names. To show the "
                                "names, tick \"Use student names file\" and choose the names file again.";
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from a .pff file" : "from the saved profiles");
        Open();
        ASSERT_GT(wizard->cbxPrintScanTo->Items()->Count(), 0);
        const std::string printer = wizard->cbxPrintScanTo->Items()->Strings(0);
        if (fromFile) {
            std::vector<std::string> lines = {
                "<PROFILES>",
                "  <PFName>Titration</PFName>",
                "  <PFTestName>Titration</PFTestName>",
                "  <PFTestID>C-4</PFTestID>",
                "  <PFFormNo>0302</PFFormNo>",
                "  <PFRelQuest>3</PFRelQuest>",
                "  <PFSounds>True</PFSounds>",
                "  <PFDefExpFmt>0</PFDefExpFmt>",
                "  <PFLastSaveDir></PFLastSaveDir>",
                "  <PFUseQuotes>False</PFUseQuotes>",
                "  <PFUseStdNames>True</PFUseStdNames>",
                "  <PFNamesFile>" + missing + "</PFNamesFile>",
                "  <PFUseLeadingZeros>True</PFUseLeadingZeros>",
                "  <PFPrintScan>False</PFPrintScan>",
                "  <PFPrintScanTo>" + printer + "</PFPrintScanTo>",
                "  <OddLbls>VWXYZ-</OddLbls>",
                "  <EvenLbls>VWXYZ-</EvenLbls>",
            };
            const char* key = "VWX";
            for (int n = 1; n <= 3; ++n) {
                const std::string q = std::to_string(n);
                for (const std::string& l :
                     {std::string("  <MASTER>"), "    <PMQuestion>" + q + "</PMQuestion>",
                      "    <PMValue>" + std::string(1, key[n - 1]) + "</PMValue>", std::string("  </MASTER>"),
                      std::string("  <POINTS>"), "    <PVQuestion>" + q + "</PVQuestion>",
                      std::string("    <PVValue>1</PVValue>"), std::string("    <PVPenalty>0</PVPenalty>"),
                      std::string("  </POINTS>")})
                    lines.push_back(l);
            }
            lines.push_back("</PROFILES>");
            std::ofstream out(pff, std::ios::binary);
            for (const std::string& l : lines) out << HexLineOfProfile(l) << "\r\n";
        }
        // What the wizard held before: the profile's values must replace it.
        wizard->cbPrintScan->SetChecked(true);
        wizard->cbxPrintScanTo->SetItemIndex(-1);
        wizard->cbZeros->SetChecked(false);
        wizard->Work()->OddLabels = wizard->Work()->EvenLabels = "ABCDEF";

        if (fromFile) script.AnswerFile(pff);
        script.Answer(mrOk, message);
        {
            IdleDriver driver([&] {
                if (auto* profiles = ActiveAs<TfrmProfiles>()) {
                    if (fromFile) profiles->LoadFormFile1->Click();
                    ASSERT_TRUE(profiles->ProfilesQuery->Locate("PFName", Variant(std::string("Titration")), 0));
                    profiles->btnOK->Click();
                }
            });
            wizard->btnProfile->Click();
        }
        ASSERT_EQ(script.Pending(), 0u) << script.TranscriptText();
        EXPECT_EQ(script.Transcript().back().Request.Type, mtWarning);
        EXPECT_EQ(wizard->edtTestName->Text(), "Titration");
        EXPECT_EQ(wizard->edtFormNo->Text(), "0302");
        EXPECT_EQ(wizard->Work()->OddLabels, "VWXYZ-");
        EXPECT_EQ(wizard->Work()->EvenLabels, "VWXYZ-");
        EXPECT_TRUE(wizard->cbZeros->Checked());
        EXPECT_FALSE(wizard->cbPrintScan->Checked());
        EXPECT_EQ(wizard->cbxPrintScanTo->Text(), printer);
        EXPECT_EQ(wizard->edtNames->Text(), missing);
        EXPECT_FALSE(wizard->cbNames->Checked());
        EXPECT_FALSE(wizard->cbNamesC->Checked());

        // The profile's key, then a correct sheet of student 7.
        wizard->btnNext[0]->Click();
        wizard->btnNext[1]->Click();
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
        EXPECT_EQ(wizard->Work()->qmtMaster->FieldByName("Q1")->AsString(), "V");
        wizard->btnNext[2]->Click();
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
        wizard->Work()->ReceiveBytes(Frame("7", "123"));
        ASSERT_EQ(wizard->Work()->qmtData->RecordCount(), 1);
        EXPECT_EQ(wizard->Work()->qmtData->FieldByName("Q2")->AsString(), "W");
        EXPECT_EQ(wizard->lblScore->Caption(), "Score: 3/3, 100%");
        CloseWizard();
    }
}

// A database file damaged on disk (its pages overwritten): Start names the
// file, says it is damaged and what to do, and the welcome window stays;
// the file is left as it was for the user to restore or move away.
TEST_F(WizardMessagesTest, ADamagedDatabaseIsNamedWithItsRemedy) {
    Open();
    CloseWizard();
    const std::string file = home.Dir() + "DataDB.ldd";
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        ASSERT_GT(size, 8192);
        // Every page after the first (the table list) is garbage now.
        f.seekp(4096);
        const std::string garbage(static_cast<std::size_t>(size - 4096), '\xA5');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    std::string damaged;
    {
        std::ifstream in(file, std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
    }
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 5);
    auto* main = new TfrmMain(Application);
    main->Show();
    script.Answer(mrOk, "The database file \"" + file + "\" is damaged and cannot be read.\r\n"
                        "Restore it from a copy, or move it out of the folder \"" + home.Dir() +
                        "\" so that the program starts with a new, empty database.");
    Click(main->btnStart);
    ASSERT_EQ(script.Transcript().size(), 1u);
    EXPECT_EQ(script.Transcript().back().Request.Type, mtError);
    EXPECT_TRUE(main->Visible());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);

    // Moved away, as the message says: the wizard opens on a new one.
    ASSERT_EQ(std::rename(file.c_str(), (file + ".damaged").c_str()), 0);
    Open();
    EXPECT_TRUE(wizard->qryProfiles->Active());
    EXPECT_EQ(script.Transcript().size(), 1u);
}

// Another program holds the database while Start has a missing table to
// make: the message says the database could not be opened and to try
// again; once the other program is done, the wizard opens.
TEST_F(WizardMessagesTest, ADatabaseHeldByAnotherProgramAtStartSaysToTryAgain) {
    REQUIRE_SQLITE_SHELL();
    Open();
    CloseWizard();
    const std::string file = home.Dir() + "DataDB.ldd";
    SqliteShell(file, "drop table GroupQ");
    const std::string ready = home.Dir() + "held";
    const std::string hold = "sqlite3 '" + file + "' \"begin immediate; create table Held (X integer);\" \".shell touch '" +
                             ready + "'\" \".shell sleep 2\" \"rollback;\" >/dev/null 2>&1 &";
    std::system(hold.c_str());
    for (int k = 0; k < 500 && !std::ifstream(ready).good(); ++k) ::usleep(10000);
    ASSERT_EQ(LdbSetBusyTimeout(200), 0u);
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 5);
    auto* main = new TfrmMain(Application);
    main->Show();
    script.Answer(mrOk, "Another program is saving to the database \"" + file +
                            "\" at the moment, so it could not be opened.\r\n"
                            "Please try again when it has finished.");
    Click(main->btnStart);
    LdbSetBusyTimeout(30000);
    EXPECT_EQ(script.Transcript().size(), 1u);
    EXPECT_TRUE(main->Visible());
    ::sleep(2);
    Open();
    EXPECT_TRUE(wizard->qryProfiles->Active());
    EXPECT_EQ(SqliteShell(file, "select count(*) from sqlite_master where name = 'GroupQ'"), "1");
}

// Waiting for another program at Start (a missing table to make) and at
// Save Profile As: after a second of waiting a window says the program
// waits for another program to finish saving and what Cancel does; its
// Cancel gives the plain message at once and the database stays as it was.
TEST_F(WizardMessagesTest, AWaitAtStartOrAtSaveProfileShowsAWindowWhoseCancelStopsIt) {
    REQUIRE_SQLITE_SHELL();
    Open();
    CloseWizard();
    const std::string file = home.Dir() + "DataDB.ldd";
    const std::string ready = home.Dir() + "held";
    auto hold = [&] {
        std::remove(ready.c_str());
        const std::string command = "sqlite3 '" + file + "' \"begin immediate; create table Held (X integer);\" \".shell touch '" +
                                    ready + "'\" \".shell sleep 3\" \"rollback;\" >/dev/null 2>&1 &";
        std::system(command.c_str());
        for (int k = 0; k < 500 && !std::ifstream(ready).good(); ++k) ::usleep(10000);
    };
    const std::string waiting = "Please Wait\nWaiting for another program to finish saving to the database \"" + file + "\"...\n";
    std::string words;
    auto stepsThatCancel = [&] {
        words.clear();
        return std::make_unique<TStepsDuringWait>(std::vector<std::function<void()>>{
            [&] { clock.Advance(kStoreWaitShownAfterMs); },
            [&] {
                if (TCustomForm* wait = ShownStoreWait()) {
                    words = StoreWaitWords(wait);
                    ClickWaitCancel(wait);
                }
            }});
    };

    // Start, with a table to make.
    SqliteShell(file, "drop table GroupQ");
    hold();
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 5);
    auto* main = new TfrmMain(Application);
    main->Show();
    script.Answer(mrOk, "Another program is saving to the database \"" + file +
                            "\" at the moment, so it could not be opened.\r\n"
                            "Please try again when it has finished.");
    {
        auto steps = stepsThatCancel();
        const auto start = std::chrono::steady_clock::now();
        ClickThroughWindow(main->btnStart);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "Cancel did not end the wait";
        EXPECT_TRUE(steps->AllRan());
    }
    EXPECT_EQ(words, waiting + "Cancel stops waiting; the database is not opened then.");
    EXPECT_EQ(script.Transcript().size(), 1u);
    EXPECT_TRUE(main->Visible());
    EXPECT_EQ(ShownStoreWait(), nullptr);
    ::sleep(3);
    EXPECT_EQ(SqliteShell(file, "select count(*) from sqlite_master where name = 'GroupQ'"), "0");

    // Save Profile As, the name given in the profiles dialog.
    Open();
    WalkToOutputPage("Algebra");
    ASSERT_TRUE(wizard->BitBtn3->Widget()->isVisible());
    hold();
    script.Answer(mrOk, kDatabaseBusyMessage);
    std::unique_ptr<TStepsDuringWait> steps;
    {
        IdleDriver driver([&] {
            if (auto* profiles = ActiveAs<TfrmProfiles>(); profiles && !steps) {
                profiles->edtPFName->SetText("Weekly quiz");
                steps = stepsThatCancel();
                profiles->btnSave->Click();
            }
        });
        ClickThroughWindow(wizard->BitBtn3);
    }
    ASSERT_TRUE(steps);
    EXPECT_TRUE(steps->AllRan());
    EXPECT_EQ(words, waiting + "Cancel stops waiting; nothing is saved then.");
    EXPECT_EQ(script.Transcript().back().Request.Text, kDatabaseBusyMessage);
    EXPECT_EQ(ShownStoreWait(), nullptr);
    EXPECT_FALSE(Screen->Cursor() == crHourGlass);
    ::sleep(3);
    EXPECT_EQ(SqliteShell(file, "select count(*) from Profiles"), "0");
}

// A database file damaged only in the pages of a profile's parts (a disk
// fault that spared the rest): the wizard opens and lists the profile, and
// the user selects it in the shown profiles dialog. The step that reads the
// damaged part (its groups on Configuration Next, its answer key on Point
// Values Next; its key also when the profile is saved to a .pff file) names
// the file as damaged and what to do, and the wizard stays on its page with
// what it shows.
TEST_F(WizardMessagesTest, AProfileDamagedInTheDatabaseFileIsNamedWithItsRemedy) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    const std::string damaged = "The database file \"" + file + "\" is damaged and cannot be read.\r\n"
                                "Restore it from a copy, or move it out of the folder \"" + home.Dir() +
                                "\" so that the program starts with a new, empty database.";
    auto bytesOf = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct TCase {
        const char* Tables;
        int FailingPage;  // the page whose Next reads the damaged part
    };
    for (const TCase& c : {TCase{"'Groups','GroupQ'", 0}, TCase{"'Master'", 1}}) {
        SCOPED_TRACE(c.Tables);
        std::remove(file.c_str());
        // A profile of 3 questions saved with its groups, points and key.
        Open();
        wizard->edtTestName->SetText("Titration");
        wizard->edtFormNo->SetText("0302");
        wizard->edtQty->SetText("3");
        wizard->btnNext[0]->Click();
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
        TDataSet* key = wizard->Work()->qmtMaster;
        key->FieldByName("P1")->SetAsString("2");
        for (const char* q : {"Q1", "Q2", "Q3"}) key->FieldByName(q)->SetAsString("B");
        TProfileData data;
        data.TestName = "Titration";
        data.FormNo = "0302";
        data.RelQuest = "3";
        wizard->Work()->SaveProfile(*wizard->qryProfiles, "Titration", data);
        CloseWizard();

        const std::vector<long> pages = DamageTablePages(file, c.Tables);
        ASSERT_FALSE(pages.empty()) << "the sqlite3 shell cannot list the pages of a table";
        EXPECT_GT(pages.front(), 1);
        EXPECT_EQ(SqliteShell(file, "select PFName from Profiles"), "Titration");
        EXPECT_EQ(SqliteShell(file, "select count(*) from Points"), "3");
        const std::string bytes = bytesOf(file);

        Open();
        ASSERT_TRUE(wizard->qryProfiles->Active());
        const std::string pff = home.Dir() + "Titration.pff";
        {
            bool done = false;
            IdleDriver driver([&] {
                auto* profiles = ActiveAs<TfrmProfiles>();
                if (!profiles || done) return;
                done = true;
                profiles->dbgProfiles->ClickRow(0);
                if (c.FailingPage == 1) {
                    // Saved to a file, the key cannot be read: no file is made.
                    script.AnswerFile(pff);
                    script.Answer(mrOk, "is damaged");
                    profiles->SaveSelectedFormtoFile1->Action()->trigger();
                    EXPECT_EQ(script.Transcript().back().Request.Text, damaged);
                    EXPECT_FALSE(std::ifstream(pff).good());
                }
                QTest::mouseClick(profiles->btnOK->Widget(), Qt::LeftButton);
            });
            Click(wizard->btnProfile);
        }
        ASSERT_EQ(script.Pending(), 0u) << script.TranscriptText();
        EXPECT_EQ(wizard->edtTestName->Text(), "Titration");
        if (c.FailingPage == 1) {
            Click(wizard->btnNext[0]);
            ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
            ASSERT_GE(wizard->PointEditors.size(), 1u);
            EXPECT_EQ(wizard->PointEditors[0]->Text(), "2");
        }
        const std::size_t before = script.Transcript().size();
        script.Answer(mrOk, "is damaged");
        Click(wizard->btnNext[c.FailingPage]);
        ASSERT_EQ(script.Transcript().size(), before + 1);
        EXPECT_EQ(script.Transcript().back().Request.Type, mtError);
        EXPECT_EQ(script.Transcript().back().Request.Text, damaged);
        EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), c.FailingPage);
        EXPECT_EQ(wizard->edtTestName->Text(), "Titration");
        if (c.FailingPage == 1) { EXPECT_EQ(wizard->PointEditors[0]->Text(), "2"); }
        CloseWizard();
        EXPECT_EQ(bytesOf(file), bytes);
    }
}
