// What the wizard tells the user when something is wrong: a names file
// with lines that are not students, a sheet scanned before the test is set
// up, a program folder the database cannot be made in. Each message says
// what to do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/AppSettings.h"
#include "app/fmTestMain.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/WizardFixture.h"
#include "platform/ldb/Ldb.h"

namespace {

class WizardMessagesTest : public WizardFixture {
protected:
    void Click(TControl* control) { QTest::mouseClick(control->Widget(), Qt::LeftButton); }
};

}  // namespace

// A names file with a heading, commas in place of the TAB and binary bytes:
// the students load, the other lines are counted once in one message.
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
    script.Answer(mrOk, "3 lines of " + file + " were not read: line 1: the ID \"ID\" is not a number");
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
