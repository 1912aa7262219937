// The profile database: created when missing, upgraded in place from the
// older schema (once), and the wizard's profile operations.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ProfileStore.h"
#include "app/tests/PromptScript.h"
#include "app/tests/SqliteShell.h"
#include "dbclient/LdbError.h"
#include "dbclient/LdbQuery.h"
#include "platform/core/FileUtils.h"

namespace {

// Fixture for the profile database tests. Each test gets a fresh temporary folder that will hold
// DataDB.ldd, a form that owns the connection and every query made through Query, and a prompt
// script whose transcript the tests check.
class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable
        // std::string passed through data(). The returned pointer is the path of the folder it
        // made.
        std::string tmpl = (std::filesystem::temp_directory_path() / "profilestore-XXXXXX").string();
        folder = ::mkdtemp(tmpl.data());
        file = folder + "/DataDB.ldd";
        // The form owns conn, which is created with the form as its owner, and it also owns the
        // queries. Resetting the form in TearDown frees them, so conn stays a plain pointer and is
        // never deleted here.
        form = std::make_unique<TComponent>(nullptr);
        form->SetName("frmTestWork");
        conn = new TLdbConnection(form.get());
        conn->SetName("LdbConnection1");
        // The connection is local-server only and has no login dialog, so connecting never raises
        // a prompt the script did not expect.
        conn->LdbServerTypes = {stADS_LOCAL};
        conn->LoginPrompt = false;
    }
    void TearDown() override {
        // The form is reset before the folder is removed, so the connection and queries are gone
        // before their file is deleted. remove_all takes an error_code so a failed cleanup cannot
        // throw out of TearDown.
        form.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Queries reach the database through the connection name "LdbConnection1" set in SetUp, not
    // through the pointer. The form owns them too, while the unique_ptr lets a caller free one
    // early.
    std::unique_ptr<TLdbQuery> Query(const std::string& sql) {
        auto q = std::make_unique<TLdbQuery>(form.get());
        q->SetDatabaseName("LdbConnection1");
        q->SQL().SetText(sql);
        return q;
    }
    void Exec(const std::string& sql) { Query(sql)->ExecSQL(); }
    std::string Scalar(const std::string& sql) {
        auto q = Query(sql);
        q->Open();
        return q->IsEmpty() ? "<none>" : q->Fields()[0]->AsString();
    }
    // "where 1 = 0" opens a result with no rows, so only the column's field type is read. For
    // example, after the upgrade TypeOf("Points", "PVValue") gives ftFloat.
    TFieldType TypeOf(const std::string& table, const std::string& column) {
        auto q = Query("select " + column + " from " + table + " where 1 = 0");
        q->Open();
        return q->Fields()[0]->DataType();
    }
    // Sorting and joining the names with commas gives one fixed string to compare, whatever order
    // the connection reports the tables in.
    std::string Tables() {
        TStringList list;
        conn->GetTableNames(&list, "");
        list.SetSorted(true);
        return list.CommaText();
    }

    // file is always folder + "/DataDB.ldd", the name OpenProfileDatabase is expected to create
    // inside the folder it is given.
    std::string folder, file;
    std::unique_ptr<TComponent> form;
    TLdbConnection* conn = nullptr;
    // Any prompt the test did not script becomes a failure, so an empty Lines() means no message
    // appeared at all.
    TPromptScript prompts;
};

// The first OpenProfileDatabase call must create the file, connect and build all seven tables. A
// second call must find nothing to change and show nothing.
TEST_F(ProfileStoreTest, AMissingDatabaseIsCreatedWithEveryTableOnFirstUse) {
    ASSERT_FALSE(FileExists(file));
    OpenProfileDatabase(conn, folder);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(conn->IsConnected());
    EXPECT_EQ(Tables(), "DataDetail,DataSets,GroupQ,Groups,Master,Points,Profiles");
    // These three columns are the ones the upgrade changes, so a new file must already carry the
    // upgraded types.
    EXPECT_EQ(TypeOf("Points", "PVValue"), ftFloat);
    EXPECT_EQ(TypeOf("DataDetail", "DDStdID"), ftLargeint);
    EXPECT_EQ(TypeOf("DataDetail", "DDComment"), ftMemo);
    // Opening again finds it up to date.
    OpenProfileDatabase(conn, folder);
    EXPECT_TRUE(prompts.Lines().empty());
}

// The parent folders of this path do not exist. The open must throw, the connection must stay
// down, and no partial database file may be left.
TEST_F(ProfileStoreTest, AFolderThatCannotHoldTheDatabaseFailsWithoutLeavingAFile) {
    EXPECT_THROW(OpenProfileDatabase(conn, folder + "/missing/sub"), Exception);
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_FALSE(FileExists(folder + "/missing/sub/DataDB.ldd"));
}

TEST_F(ProfileStoreTest, AnOlderDatabaseIsUpgradedOnceKeepingItsData) {
    // Made by an older program (the sqlite3 shell stands in for it): an
    // integer point value, a 32-bit student ID column holding a wider ID.
    REQUIRE_SQLITE_SHELL();
    // 4000000000 is above the 32-bit signed maximum of 2147483647. Reading it back unchanged after
    // the upgrade proves DDStdID was widened without truncation.
    SqliteShell(file,
                "create table Profiles (PFNo integer, PFName char(30), PFTestName char(30), PFTestID char(30), "
                "PFFormNo char(10), PFRelQuest integer, PFSounds logical, PFDefExpFmt integer, PFLastSaveDir char(255), "
                "PFUseQuotes logical, PFUseStdNames logical, PFNamesFile char(255), PFUseLeadingZeros logical);"
                "create table Master (PMProfile integer, PMQuestion integer, PMValue char(10));"
                "create table Points (PVProfile integer, PVQuestion integer, PVValue integer);"
                "create table Groups (PGProfile integer, PGGroupNo integer, PGDesc char(30));"
                "create table GroupQ (PGQProfile integer, PGQQuestion integer, PGQGroups char(1500));"
                "create table DataSets (DSID integer, DSType char(5), DSName char(30), PFNo Integer, DSNumQuest integer, "
                "DSModifyDate Date, DSTestName char(30), DSTestID char(30));"
                "create table DataDetail (DDID integer, DSID integer, DDQuestion integer, DDValue Char(10), "
                "DDRecNo integer, DDStdID integer, DDPoints Char(6));"
                "insert into Points values (1, 1, 2);"
                "insert into DataDetail values (1, 1, 1, 'A', 1, 4000000000, '1');");
    // Connects by hand rather than through OpenProfileDatabase, so only UpdateDatabase acts on the
    // old file.
    conn->SetConnectPath(file);
    conn->Connect();
    UpdateDatabase(conn);
    EXPECT_EQ(TypeOf("Points", "PVValue"), ftFloat);
    EXPECT_EQ(TypeOf("Points", "PVPenalty"), ftFloat);
    // The integer 2 that was stored in the old column still reads as "2" once the column is a
    // float.
    EXPECT_EQ(Scalar("select PVValue from Points"), "2");
    EXPECT_EQ(TypeOf("Profiles", "PFPrintScanTo"), ftString);
    EXPECT_EQ(TypeOf("Profiles", "EvenLbls"), ftString);
    EXPECT_EQ(TypeOf("DataDetail", "DDComment"), ftMemo);
    EXPECT_EQ(TypeOf("DataDetail", "DDStdID"), ftLargeint);
    EXPECT_EQ(Scalar("select DDStdID from DataDetail"), "4000000000");
    // A second UpdateDatabase on a schema that is already current must neither fail a step nor
    // prompt.
    UpdateDatabase(conn);
    EXPECT_TRUE(prompts.Lines().empty());
}

// A file an older program made (here by the sqlite3 shell) with values its
// columns' types refuse: the upgrade moves every table over once, the
// values that are of their type stay, the others become empty, and from
// then on the file itself refuses text in a number column.
TEST_F(ProfileStoreTest, AnOlderFileHoldingWrongTypesIsMovedOverOnce) {
    REQUIRE_SQLITE_SHELL();
    // The old file holds text in number columns: '40', 'T' and 'abc' in Profiles, and 'two', '1.5'
    // and 'x' in Points.
    SqliteShell(file,
                "create table Profiles (PFNo integer, PFName char(30), PFTestName char(30), PFTestID char(30), "
                "PFFormNo char(10), PFRelQuest integer, PFSounds logical, PFDefExpFmt integer, PFLastSaveDir char(255), "
                "PFUseQuotes logical, PFUseStdNames logical, PFNamesFile char(255), PFUseLeadingZeros logical, "
                "PFPrintScan logical, PFPrintScanTo char(255), OddLbls char(10), EvenLbls char(10));"
                "create table Points (PVProfile integer, PVQuestion integer, PVValue double, PVPenalty double);"
                "insert into Profiles (PFNo, PFName, PFRelQuest, PFSounds, PFDefExpFmt) values (1, 'Bad', '40', 'T', 'abc');"
                "insert into Points values (1, 'two', '1.5', 'x');");
    OpenProfileDatabase(conn, folder);
    EXPECT_TRUE(prompts.Lines().empty());
    // The check covers every one of the seven tables, including the five this file lacked. The
    // streamed name identifies which table failed.
    for (const char* table : {"Profiles", "Points", "Master", "Groups", "GroupQ", "DataSets", "DataDetail"})
        EXPECT_TRUE(conn->GetTableTypesKept(table)) << table;
    // Worked through: '40' becomes 40, 'T' becomes 1 and '1.5' becomes 1.5, while 'abc', 'two' and
    // 'x', which do not convert, become NULL.
    EXPECT_EQ(SqliteShell(file, "select PFNo, PFName, PFRelQuest, PFSounds, quote(PFDefExpFmt) from Profiles"),
              "1|Bad|40|1|NULL");
    EXPECT_EQ(SqliteShell(file, "select quote(PVQuestion), PVValue, quote(PVPenalty) from Points"), "NULL|1.5|NULL");
    // "ok" from integrity_check shows the rebuilt file is a sound SQLite database.
    EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
    // The profile reads again.
    auto profiles = Query("select * from Profiles");
    profiles->Open();
    // The NULL left in PFDefExpFmt reads back as 0.
    EXPECT_EQ(TProfileStore::ReadProfile(*profiles).DefExpFmt, 0);
    // Neither this program nor another may put text in a number column now.
    EXPECT_THROW(Exec("insert into Profiles (PFNo, PFDefExpFmt) values (2, 'abc')"), Exception);
    // The shell's own error names a CHECK constraint, so the refusal is stored in the file's
    // schema and not only in this program.
    EXPECT_NE(SqliteShell(file, "insert into Profiles (PFNo, PFDefExpFmt) values (2, 'abc')").find("CHECK constraint"),
              std::string::npos);
    auto insert = Query("insert into Profiles (PFNo, PFDefExpFmt) values (2, :p)");
    insert->ParamByName("p")->SetAsString("abc");
    try {
        insert->ExecSQL();
        ADD_FAILURE() << "text went into a number column";
    } catch (const ELdbDatabaseError& e) {
        // The bound-parameter path must raise ELdbDatabaseError carrying this engine code, the
        // column name, and the refused value in its message.
        EXPECT_EQ(e.EngineErrorCode, 5148);
        EXPECT_EQ(e.ColumnName, "PFDefExpFmt");
        EXPECT_NE(e.Message.find("'abc' is not a valid integer value"), std::string::npos) << e.Message;
    }
    // A count of 1 shows that none of the three refused inserts left a row.
    EXPECT_EQ(SqliteShell(file, "select count(*) from Profiles"), "1");
    // A second start finds nothing to move.
    const std::string dump = SqliteShell(file, ".dump");
    OpenProfileDatabase(conn, folder);
    EXPECT_EQ(SqliteShell(file, ".dump"), dump);
}

TEST_F(ProfileStoreTest, FailedUpgradeStepsAreReportedAndTheRestRuns) {
    // Writing an empty file gives a database with no tables. Only Points and a view named Profiles
    // are added, so the two Profiles column steps must fail while the other steps can still
    // succeed.
    std::ofstream(file).flush();
    conn->SetConnectPath(file);
    conn->Connect();
    Exec("create table Points (PVProfile integer, PVQuestion integer, PVValue double)");
    // A view cannot take new columns.
    Exec("create view Profiles as select 1 as PFNo");
    // The two messages are scripted in the order they must appear. Pending() being 0 afterwards
    // shows both were shown.
    prompts.Ok("Failed to add print scan columns in database.").Ok("Failed to add answer labels columns in database.");
    UpdateDatabase(conn);
    EXPECT_EQ(prompts.Pending(), 0u);
    // Even though the Profiles steps failed, Points still gained PVPenalty and the missing
    // DataSets table was created.
    EXPECT_EQ(TypeOf("Points", "PVPenalty"), ftFloat);
    EXPECT_NE(Tables().find("DataSets"), std::string::npos);
    // Not connected: nothing happens.
    conn->Disconnect();
    // With the connection down the call must return without prompting, because any prompt here is
    // unscripted and would fail the test.
    UpdateDatabase(conn);
}

TEST_F(ProfileStoreTest, ProfilesAreSavedOverwrittenLoadedAndDeleted) {
    OpenProfileDatabase(conn, folder);
    TProfileStore store(conn);
    // With no profiles saved, numbering starts at 1.
    EXPECT_EQ(store.NextProfileNo(), 1);
    // RequestLive makes the query updatable; WriteProfile is given this query and may overwrite
    // its current row.
    auto profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
    profiles->RequestLive = true;
    profiles->Open();
    TProfileData data;
    data.TestName = "Unit 3";
    data.RelQuest = "3";
    data.Sounds = true;
    data.DefExpFmt = 4;
    data.OddLbls = "ABCDEF";
    data.EvenLbls = "FGHJKL";
    int pf = store.WriteProfile(*profiles, "Biology", data);
    EXPECT_EQ(pf, 1);
    store.SaveGroups(pf, {{1, "Overall Group"}, {2, "Cells"}});
    store.SaveGroupQuestions(pf, {{1, "(1)"}, {2, "(1,2)"}, {3, "(1)"}});
    // Each pair is a point value and a penalty. The third question's pair is empty on both sides.
    store.SaveMasterAndPoints(pf, {"A", "C", "B"}, {{"1", "0.25"}, {"2.5", ""}, {"", ""}});
    // A point value that is no number is refused before anything changes.
    EXPECT_THROW(store.SaveMasterAndPoints(pf, {"D"}, {{"two", ""}}), Exception);
    EXPECT_EQ(Scalar("select count(*) from Points"), "3");

    // Saving under the current row's name overwrites it.
    data.TestName = "Unit 4";
    EXPECT_EQ(store.WriteProfile(*profiles, "Biology", data), 1);
    // A new name adds profile number 2 rather than overwriting, so Profiles holds two rows.
    EXPECT_EQ(store.WriteProfile(*profiles, "Chemistry", data), 2);
    EXPECT_EQ(Scalar("select count(*) from Profiles"), "2");
    EXPECT_EQ(Scalar("select PFTestName from Profiles where PFNo = 1"), "Unit 4");

    // Reopening makes the query show what the store wrote; ordered by PFName, its first row is
    // Biology.
    profiles->Close();
    profiles->Open();
    TProfileData read = TProfileStore::ReadProfile(*profiles);
    EXPECT_EQ(read.TestName, "Unit 4");
    EXPECT_EQ(read.RelQuest, "3");
    EXPECT_TRUE(read.Sounds);
    EXPECT_EQ(read.DefExpFmt, 4);
    EXPECT_EQ(read.EvenLbls, "FGHJKL");

    auto groups = store.LoadGroups(pf);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].Desc, "Cells");
    auto questions = store.LoadGroupQuestions(pf);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[1].Groups, "(1,2)");
    // The load asks for four questions, although only three rows were saved.
    auto points = store.LoadPoints(pf, 4);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].Value, "1");
    EXPECT_EQ(points[0].Penalty, "0.25");
    EXPECT_EQ(points[1].Value, "2.5");
    // The third row was saved with an empty value and loads as "0".
    EXPECT_EQ(points[2].Value, "0");
    EXPECT_EQ(points[3].Value, "0") << "questions beyond the saved rows repeat the last row";
    auto key = store.LoadAnswerKey(pf, 3);
    EXPECT_EQ(key, (std::vector<std::string>{"A", "C", "B"}));
    // Profile 2 has no Points rows, so the first value it loads is empty.
    EXPECT_EQ(store.LoadPoints(2, 2)[0].Value, "") << "a profile without points";

    profiles->Close();
    store.DeleteProfile(pf);
    for (const char* sql : {"select count(*) from Profiles where PFNo = 1", "select count(*) from Master",
                            "select count(*) from Points", "select count(*) from Groups", "select count(*) from GroupQ"})
        EXPECT_EQ(Scalar(sql), "0") << sql;
    // With profile 2 still present the next number is 3, so the deleted number 1 is not handed out
    // again.
    EXPECT_EQ(store.NextProfileNo(), 3);
}

// 98765432109876 is above 2^32 (4294967296). Bound as a large integer, it must read back digit for
// digit.
TEST_F(ProfileStoreTest, StudentIdsKeepAllTheirDigits) {
    OpenProfileDatabase(conn, folder);
    auto q = Query("insert into DataDetail (DDID, DSID, DDQuestion, DDValue, DDRecNo, DDStdID, DDPoints)\r\n"
                   "values (1, 1, 1, 'A', 1, :pStd, '1')");
    q->ParamByName("pStd")->SetAsLargeInt(98765432109876LL);
    q->ExecSQL();
    EXPECT_EQ(Scalar("select DDStdID from DataDetail"), "98765432109876");
}

}  // namespace
