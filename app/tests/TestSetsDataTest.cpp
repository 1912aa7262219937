// The test sets dialog's logic: the wizard's students saved as test sets,
// loaded back by replacing or appending, deleted, and exchanged as .tsf
// files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/TestSetsData.h"
#include "platform/gui/Forms.h"
#include "platform/ldb/Ldb.h"
#include "app/tests/SavedFilesTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/WorkTestSupport.h"

namespace {

// Each test starts with two students in the students' table and the dialog shown over a database
// opened in the test's home directory; Rows, Scalar and Exec read and change that database, with a
// row's columns joined by '|'.
class TestSetsDataTest : public WorkFixture, public TSavedDatabase {
protected:
    void SetUp() override {
        // A save that waits for another program shows its wait window after
        // a second, as in the program, which always has its application.
        Application->Initialize();
        Configure(3, 3, 4);
        OpenDatabase(home.Dir());
        // The trailing space leaves the third answer blank, which is why a saved set's third
        // DataDetail row for 1234 has an empty DDValue.
        AddStudent(1234, "AB ");
        AddStudent(4321, "CCD");
        // The dialog has no owner and belongs to this pointer, so TearDown must destroy it
        // explicitly.
        dialog = std::make_unique<TTestSetsData>(nullptr);
        dialog->DatabaseName = "LdbConnection1";
        dialog->QtyQuestions = 3;
        // Loads write into the same table that Students() reads, so their effect shows there.
        dialog->DataTable = work->qmtData;
        dialog->TestName = "Unit 3";
        dialog->TestID = "T7";
        // FormShow runs as it would when the dialog appears; qrySets keeps the sets as they were
        // when last opened, which is why later tests close and reopen it after changing the
        // database behind it.
        dialog->FormShow();
    }
    void TearDown() override {
        // The dialog is released first because it points at work->qmtData, which the fixture's own
        // teardown may free; ResetForTesting undoes the Initialize in SetUp.
        dialog.reset();
        form.reset();
        WorkFixture::TearDown();
        Application->ResetForTesting();
    }
    // The name goes through the edit box as typed, so trimming is the dialog's work: " Monday " is
    // stored as "Monday".
    void SaveAs(const std::string& name) {
        dialog->edtPFName.SetText(name);
        dialog->btnSaveClick();
    }
    // RecNo, IDNo and answers of every student in record-number order.
    std::vector<std::string> Students() {
        std::vector<std::string> rows;
        TqmtMemTable* t = work->qmtData;
        for (t->First(); !t->Eof(); t->Next())
            rows.push_back(t->FieldByName("RecNo")->AsString() + " " + t->FieldByName("IDNo")->AsString() + " " + Answers(3));
        // The rows are sorted as strings, which matches record-number order only while record
        // numbers stay below 10, as they do here; "10 ..." would sort before "2 ...".
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Names are appended straight to home.Dir(), as with DataDB.ldd below.
    std::string Path(const std::string& name) const { return home.Dir() + name; }

    std::unique_ptr<TTestSetsData> dialog;
};

TEST_F(TestSetsDataTest, SavingUnderAnExistingNameReplacesItsDetailsAndKeepsItsNumber) {
    // Replace stays disabled until some set exists to replace.
    EXPECT_FALSE(dialog->btnReplace.Enabled());
    SaveAs(" Monday ");
    EXPECT_EQ(Rows("select DSID, DSType, DSName, DSNumQuest, DSTestName, DSTestID from DataSets"),
              std::vector<std::string>{"1|TEST|Monday|3|Unit 3|T7"});
    // Two students times three questions gives six detail rows, numbered from 1 in student then
    // question order.
    EXPECT_EQ(Rows("select DDID, DDQuestion, DDValue, DDRecNo, DDStdID from DataDetail order by DDID"),
              (std::vector<std::string>{"1|1|A|1|1234", "2|2|B|1|1234", "3|3||1|1234", "4|1|C|2|4321",
                                        "5|2|C|2|4321", "6|3|D|2|4321"}));
    EXPECT_TRUE(dialog->btnReplace.Enabled());
    EXPECT_FALSE(dialog->pbRecords.Visible());

    // 99999999999 is larger than 2147483647, the largest signed 32-bit value.
    AddStudent(99999999999, "BBB");
    // Declining the replace leaves the six rows; accepting keeps DSID 1 and saves three students
    // times three questions, nine rows.
    prompts.No("Do you want to replace this Test Set?");
    SaveAs("Monday");
    EXPECT_EQ(Scalar("select count(*) from DataDetail"), "6");
    prompts.Yes("Do you want to replace this Test Set?");
    SaveAs("Monday");
    EXPECT_EQ(Rows("select DSID from DataSets"), std::vector<std::string>{"1"});
    EXPECT_EQ(Scalar("select count(*) from DataDetail"), "9");
    // An ID above the 32-bit range is kept whole.
    EXPECT_EQ(Scalar("select distinct DDStdID from DataDetail where DDRecNo = 3"), "99999999999");

    SaveAs("Tuesday");
    EXPECT_EQ(Rows("select DSID, DSName from DataSets order by DSID"),
              (std::vector<std::string>{"1|Monday", "2|Tuesday"}));
}

// After the save a third student, 5555, is added, so a set that is loaded differs from the table.
TEST_F(TestSetsDataTest, ReplaceLoadsTheSetAloneAndAppendAddsNewRowsWithNewRecordNumbers) {
    SaveAs("Monday");
    AddStudent(5555, "DDD");
    ASSERT_TRUE(dialog->qrySets->Locate("DSName", Variant("Monday"), 0));

    // Declining the replace leaves all three students and does not end the dialog.
    prompts.No("replace all the current data");
    dialog->btnReplaceClick();
    EXPECT_FALSE(dialog->CloseWithOk);
    EXPECT_EQ(Students().size(), 3u);

    prompts.Yes("append the current data");
    // Appending gives the saved students the record numbers that follow the highest one already
    // present: with 1 to 3 taken, they become 4 and 5, and LastRecNo reports 5.
    dialog->btnAppendClick();
    EXPECT_TRUE(dialog->CloseWithOk);
    EXPECT_EQ(Students(), (std::vector<std::string>{"1 1234 AB ", "2 4321 CCD", "3 5555 DDD", "4 1234 AB ",
                                                    "5 4321 CCD"}));
    EXPECT_EQ(dialog->LastRecNo, 5);

    // CloseWithOk is still true from the append and is cleared so that the next check shows the
    // replace set it.
    dialog->CloseWithOk = false;
    prompts.Yes("replace all the current data");
    dialog->btnReplaceClick();
    EXPECT_TRUE(dialog->CloseWithOk);
    EXPECT_EQ(Students(), (std::vector<std::string>{"1 1234 AB ", "2 4321 CCD"}));
}

// A load that fails while the students' table is being filled puts the
// table back as it was: Replace never leaves it empty or half-filled.
TEST_F(TestSetsDataTest, AReplaceOrAppendThatFailsLeavesTheStudentsAsTheyWere) {
    SaveAs("Monday");
    AddStudent(5555, "DDD");
    const std::vector<std::string> before = Students();
    ASSERT_TRUE(dialog->qrySets->Locate("DSName", Variant("Monday"), 0));
    // Both buttons are checked, each with its own post counter, which is declared inside the loop.
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "append");
        // The second saved student cannot be posted.
        int posts = 0;
        work->qmtData->BeforePost = [&](TDataSet*) {
            // Throwing on the second post means one saved student has already gone in when the
            // load fails.
            if (++posts == 2) throw Exception("The row cannot be posted.");
        };
        prompts.Yes(replace ? "replace all the current data" : "append the current data");
        if (replace)
            EXPECT_THROW(dialog->btnReplaceClick(), Exception);
        else
            EXPECT_THROW(dialog->btnAppendClick(), Exception);
        // The hook is removed before the check so that Students() and the next pass post normally.
        work->qmtData->BeforePost = nullptr;
        EXPECT_EQ(Students(), before);
    }
}

TEST_F(TestSetsDataTest, ASetWithADifferentQuestionCountWarnsAndLoadsOnlyTheQuestionsThatFit) {
    SaveAs("Monday");
    // The same set as if saved from a test of 4 questions.
    Exec("update DataSets set DSNumQuest = 4");
    Exec("insert into DataDetail (DDID, DSID, DDQuestion, DDValue, DDRecNo, DDStdID) values (7, 1, 4, 'E', 1, 1234)");
    // Moving record 2's rows to DDIDs 14 to 16 puts the new DDID 7 right after record 1's other
    // three rows, so record 1's four answers come first in DDID order.
    Exec("update DataDetail set DDID = DDID + 10 where DDRecNo = 2");
    dialog->qrySets->Close();
    // Reopening lets the list see the changed question count.
    dialog->qrySets->Open();

    // Declining the warning loads nothing, so only the two students from SetUp remain.
    prompts.No("Current data has 3 questions \r\nSaved data has 4 questions");
    dialog->btnAppendClick();
    EXPECT_TRUE(dialog->CloseWithOk);  // the append button ends the dialog whatever the answers
    EXPECT_EQ(Students().size(), 2u);

    // The answers are used in order: the first for the question-count warning, the second for the
    // replace question; the fourth answer, E, is dropped.
    prompts.Yes("different number of questions").Yes("replace all the current data");
    dialog->btnReplaceClick();
    EXPECT_EQ(Students(), (std::vector<std::string>{"1 1234 AB ", "2 4321 CCD"}));
}

TEST_F(TestSetsDataTest, DeleteRemovesTheSetAndItsDetails) {
    SaveAs("Monday");
    SaveAs("Tuesday");
    ASSERT_TRUE(dialog->qrySets->Locate("DSName", Variant("Monday"), 0));
    prompts.Yes("Are you sure you want to delete the selected Test Set data?");
    dialog->btnDeleteClick();
    EXPECT_EQ(Rows("select DSName from DataSets"), std::vector<std::string>{"Tuesday"});
    EXPECT_EQ(Rows("select distinct DSID from DataDetail"), std::vector<std::string>{"2"});
    // One set remains, so Delete stays enabled; deleting the last one disables it.
    EXPECT_TRUE(dialog->btnDelete.Enabled());
    prompts.Yes("Are you sure you want to delete the selected Test Set data?");
    dialog->btnDeleteClick();
    EXPECT_FALSE(dialog->btnDelete.Enabled());
    EXPECT_EQ(Scalar("select count(*) from DataDetail"), "0");
}

TEST_F(TestSetsDataTest, ATsfFileIsWrittenByteExactAndReadsBackAsANewSet) {
    SaveAs("Monday");
    // Fixing the date and PFNo makes the file comparable byte for byte with the stored golden file
    // on any day.
    Exec("update DataSets set DSModifyDate = '2026-03-02', PFNo = 4");
    dialog->qrySets->Close();
    dialog->qrySets->Open();
    dialog->SaveTestSetToFile(Path("Monday.tsf"));
    EXPECT_EQ(ReadBytes(Path("Monday.tsf")), ReadBytes(SavedGolden("Monday.tsf")));

    dialog->LoadTestSetFromFile(Path("Monday.tsf"));
    // The expected rows take DSID 1's select * row and swap its leading 1 for 2, which holds only
    // while that row's columns come in the listed order and the ID is one digit.
    EXPECT_EQ(Rows("select DSID, DSType, DSName, PFNo, DSNumQuest, DSModifyDate, DSTestName, DSTestID from DataSets"
                   " order by DSID"),
              (std::vector<std::string>{Scalar("select * from DataSets where DSID = 1"),
                                        "2" + Scalar("select * from DataSets where DSID = 1").substr(1)}));
    EXPECT_EQ(Rows("select DDQuestion, DDValue, DDRecNo, DDStdID, DDPoints from DataDetail where DSID = 2 order by DDID"),
              Rows("select DDQuestion, DDValue, DDRecNo, DDStdID, DDPoints from DataDetail where DSID = 1 order by DDID"));
    EXPECT_EQ(dialog->qrySets->RecordCount(), 2);

    // The loaded set fills the students' table like the saved one.
    ASSERT_TRUE(dialog->qrySets->Locate("DSID", Variant(2), 0));
    prompts.Yes("replace all the current data");
    dialog->btnReplaceClick();
    EXPECT_EQ(Students(), (std::vector<std::string>{"1 1234 AB ", "2 4321 CCD"}));
}

TEST_F(TestSetsDataTest, AFailingDetailRecordAsksWhetherToContinueLoading) {
    // The first detail has a tag that names no DataDetail column; the second one is valid.
    const std::vector<std::string> lines{
        "<DATASETS>", "  <DSType>TEST</DSType>", "  <DSName>Hand</DSName>", "  <DSTestName></DSTestName>",
        "  <DATADETAIL>", "    <DDQuestion>1</DDQuestion>", "    <DDBogus>A</DDBogus>", "    <DDStdID>7</DDStdID>",
        "  </DATADETAIL>",
        "  <DATADETAIL>", "    <DDQuestion>2</DDQuestion>", "    <DDValue>B</DDValue>", "    <DDStdID>7</DDStdID>",
        "  </DATADETAIL>",
        "</DATASETS>"};
    WriteEncoded(Path("hand.tsf"), lines);
    // Answering Yes to continue skips the failing detail, so only question 2's row is stored.
    prompts.Yes("Detail Data section");
    dialog->LoadTestSetFromFile(Path("hand.tsf"));
    EXPECT_EQ(Rows("select DSID, DSName, DSTestName from DataSets"), std::vector<std::string>{"1|Hand|"});
    EXPECT_EQ(Rows("select DSID, DDQuestion, DDValue from DataDetail"), std::vector<std::string>{"1|2|B"});
    // rfind with position 0 tests whether the last prompt begins with the header text.
    EXPECT_EQ(Prompted().back().rfind("Error: Error encountered while loading file (Detail Data section) with message\r\n", 0), 0u);
    EXPECT_NE(Prompted().back().find("The tag <DDBOGUS> in the file \"" + Path("hand.tsf") + "\" names no column of the "
                                     "table DataDetail."),
              std::string::npos)
        << Prompted().back();

    // No ends the load and takes back what the file had added.
    prompts.No("Do you want to continue loading?");
    // The second load is the one undone: the first load's set and its single detail row remain,
    // and the list shows one set.
    EXPECT_THROW(dialog->LoadTestSetFromFile(Path("hand.tsf")), Exception);
    EXPECT_EQ(Rows("select DSID, DSName from DataSets order by DSID"), (std::vector<std::string>{"1|Hand"}));
    EXPECT_EQ(Scalar("select count(*) from DataDetail"), "1");
    EXPECT_EQ(dialog->qrySets->RecordCount(), 1);
}

// Another instance of the program saved a set of the same name after this
// dialog listed the sets: the name is looked up in the database, so the
// set is replaced, not saved a second time.
TEST_F(TestSetsDataTest, ASetSavedMeanwhileByAnotherProgramIsReplacedNotSavedTwice) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    // The sqlite3 shell writes straight to the database file, so qrySets, listed in SetUp, does
    // not see this set.
    SqliteShell(file, "insert into DataSets (DSID, DSType, DSName, DSNumQuest) values (1, 'TEST', 'Monday', 3);"
                      "insert into DataDetail (DDID, DSID, DDQuestion, DDValue, DDRecNo, DDStdID) values (1, 1, 1, 'X', 1, 9)");
    EXPECT_EQ(dialog->qrySets->RecordCount(), 0);
    // The replace question can only come from finding Monday in the database, because the list is
    // empty.
    prompts.Yes("Do you want to replace this Test Set?");
    SaveAs("Monday");
    EXPECT_EQ(SqliteShell(file, "select DSID, DSName, DSTestName from DataSets"), "1|Monday|Unit 3");
    // Six rows whose smallest ID is 1234 show that the shell's row for student 9 is gone and the
    // dialog's six rows took its place.
    EXPECT_EQ(SqliteShell(file, "select count(*), min(DDStdID) from DataDetail"), "6|1234");
}

// Another program holds the database while this one saves: a save waits
// for it when it finishes soon enough, and otherwise tells the user so in
// plain words, without SQL, and changes nothing.
TEST_F(TestSetsDataTest, ASaveWaitsForAnotherProgramOrSaysItIsSavingAndToTryAgain) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    auto holdFor = [&](const char* seconds) {
        const std::string ready = home.Dir() + "held";
        std::remove(ready.c_str());
        // The background sqlite3 takes the write lock with begin immediate, touches the ready
        // file, sleeps, then rolls back, so its table is never kept.
        const std::string command = "sqlite3 '" + file + "' \"begin immediate; create table Held (X integer);\" \".shell touch '" +
                                    ready + "'\" \".shell sleep " + seconds + "\" \"rollback;\" >/dev/null 2>&1 &";
        std::system(command.c_str());
        // This polls for up to 500 times 10 ms, five seconds, so the save starts only once the
        // lock is held.
        for (int k = 0; k < 500 && !std::ifstream(ready).good(); ++k) ::usleep(10000);
    };
    // A one-second hold ends within the busy timeout, so the save waits and then writes its six
    // rows.
    holdFor("1");
    SaveAs("Monday");
    EXPECT_EQ(SqliteShell(file, "select count(*) from DataDetail"), "6");

    // With a 200 ms timeout, the two-second hold outlasts the wait, so the save must fail.
    ASSERT_EQ(LdbSetBusyTimeout(200), 0u);
    holdFor("2");
    AddStudent(5555, "DDD");
    prompts.Yes("Do you want to replace this Test Set?");
    try {
        SaveAs("Monday");
        ADD_FAILURE() << "saved while another program held the database";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, kDatabaseBusyMessage);
    }
    // The normal timeout is restored, and the two-second sleep lets the holder roll back before
    // the file is read.
    LdbSetBusyTimeout(30000);
    ::sleep(2);
    // Still six rows and not nine, so the failed save with student 5555 left nothing behind.
    EXPECT_EQ(SqliteShell(file, "select count(*) from DataDetail"), "6");
    EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
    EXPECT_EQ(dialog->qrySets->RecordCount(), 1);
}

}  // namespace
