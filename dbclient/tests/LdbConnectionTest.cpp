// TLdbConnection: connecting, paths, aliases from "ldb.ini", binding
// datasets by name, table lists and transactions.

#include <cstdlib>

#include "dbclient/tests/DbTestSupport.h"
#include "platform/core/StringList.h"

namespace {

// Points the program folder at a temporary folder for the alias file.
class ProgramFolderAt {
public:
    explicit ProgramFolderAt(const std::string& path) {
        const char* old = std::getenv("OMR_HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("OMR_HOME", path.c_str(), 1);
    }
    ~ProgramFolderAt() {
        if (had_)
            ::setenv("OMR_HOME", old_.c_str(), 1);
        else
            ::unsetenv("OMR_HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

class LdbConnectionTest : public DbFixture {};

TEST_F(LdbConnectionTest, ConnectsAndDisconnectsWithItsHandle) {
    EXPECT_TRUE(conn->IsConnected());
    EXPECT_NE(conn->GetConnectionHandle(), 0);
    EXPECT_TRUE(conn->GetIsDictionary());
    EXPECT_EQ(conn->GetConnectionType(), "Local");
    EXPECT_EQ(conn->GetServerName(), conn->ConnectPath());
    // Changing the path is refused while connected, even when the new path is the connection's own
    // folder.
    EXPECT_THROW(conn->SetConnectPath(folder.path), LdbConnectionError);
    conn->Disconnect();
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_EQ(conn->GetConnectionHandle(), 0);
    EXPECT_EQ(conn->GetConnectionType(), "");
    // The try and FAIL form is used instead of EXPECT_THROW so that the exact message can be
    // compared.
    try {
        conn->GetServerName();
        FAIL() << "no exception";
    } catch (const LdbConnectionError& e) {
        EXPECT_EQ(e.Message, "Must be connected to get database server name.");
    }
}

TEST_F(LdbConnectionTest, FailedConnectRaisesTheEngineErrorAndStaysDisconnected) {
    // With a null owner the connection is not found by any dataset. LoginPrompt is off so no login
    // handler or dialog runs before the engine is asked.
    TLdbConnection c(nullptr);
    c.LoginPrompt = false;
    c.SetConnectPath(folder.path + "/Missing.ldd");
    try {
        c.Connect();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        // The engine's code 7008 and its text naming the missing file come through unchanged.
        EXPECT_EQ(e.EngineErrorCode, 7008);
        EXPECT_NE(e.Message.find("Missing.ldd does not exist"), std::string::npos);
    }
    // A failed Connect leaves no half-open state: the handle is still 0.
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(c.GetConnectionHandle(), 0);

    // With no path at all, Connect fails with a connection error rather than an engine error, so
    // the empty path is caught before the engine is called.
    TLdbConnection empty(nullptr);
    try {
        empty.Connect();
        FAIL() << "no exception";
    } catch (const LdbConnectionError& e) {
        EXPECT_EQ(e.Message, "Must specify connection string before getting a server connection.");
    }
}

// A path is a dictionary when it ends in .ldd in any letter case. Its folder is the text before
// the last separator, and a backslash counts as one, so ".\\DataDB.ldd" gives ".". A bare file
// name gives ".\\". A path without .ldd is a free-table folder and is its own folder.
TEST(LdbConnectionPaths, DictionaryPathsAndTheirFolder) {
    struct Case {
        const char* path;
        bool dictionary;
        const char* folder;
    } cases[] = {
        {".\\DataDB.ldd", true, "."},
        {"/opt/scorvane/DataDB.LDD", true, "/opt/scorvane"},
        {"DataDB.ldd", true, ".\\"},
        {"/data/tables", false, "/data/tables"},
    };
    for (const auto& c : cases) {
        TLdbConnection conn(nullptr);
        conn.SetConnectPath(c.path);
        EXPECT_EQ(conn.GetIsDictionary(), c.dictionary) << c.path;
        EXPECT_EQ(conn.GetDatabaseFolder(), c.folder) << c.path;
    }
}

TEST_F(LdbConnectionTest, LoginPromptAsksOnlyForDictionaries) {
    conn->Disconnect();
    conn->LoginPrompt = true;
    conn->Username = "stored";
    int asked = 0;
    // The handler is given an empty user even though Username holds "stored". Whatever it writes
    // back becomes Username and Password.
    conn->OnLogin = [&](TLdbConnection* sender, std::string& user, std::string& password) {
        ++asked;
        EXPECT_EQ(sender, conn);
        EXPECT_EQ(user, "");
        user = "typed";
        password = "secret";
    };
    conn->Connect();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(conn->Username, "typed");
    EXPECT_EQ(conn->Password, "secret");
    conn->Disconnect();

    // The platform's login dialog, refused.
    conn->OnLogin = nullptr;
    // The dialog is a process-wide hook, so it is reset after the refused connect to keep it out
    // of later tests. It gets the connection's name and the user from the previous login.
    SetLdbLoginDialog([](const std::string& name, std::string& user, std::string&) {
        EXPECT_EQ(name, "LdbConnection1");
        EXPECT_EQ(user, "typed");
        return false;
    });
    // The engine error class is caught first so that the test fails if the refusal arrives as that
    // class. It must come as a plain EDatabaseError naming the connection.
    try {
        conn->Connect();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError&) {
        FAIL() << "wrong class";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Cannot connect to database 'LdbConnection1'");
    }
    SetLdbLoginDialog(nullptr);
    EXPECT_FALSE(conn->IsConnected());
}

TEST_F(LdbConnectionTest, DatasetsBindToTheConnectionOfTheirOwnWindowFirst) {
    TComponent otherForm(nullptr);
    otherForm.SetName("frmOther");
    // The second connection has the same name as the fixture's, so only the query's owner decides
    // which one it binds to.
    auto* other = new TLdbConnection(&otherForm);
    other->SetName("LdbConnection1");
    TLdbQuery* q = NewQuery();
    EXPECT_EQ(q->Connection(), conn);
    auto* q2 = new TLdbQuery(&otherForm);
    // The name is given in lower case, so matching ignores case. The query finds the connection of
    // its own owner before the fixture's one.
    q2->SetDatabaseName("ldbconnection1");
    EXPECT_EQ(q2->Connection(), other);
    // "Owner.Name" names a connection of another window.
    auto* q3 = new TLdbQuery(nullptr);
    // q3 has no owner, so the unique_ptr frees it at the end of the test.
    std::unique_ptr<TLdbQuery> own(q3);
    q3->SetDatabaseName("frmOther.LdbConnection1");
    EXPECT_EQ(q3->Connection(), other);
    // A bound query reports the folder of its connection as its database path.
    EXPECT_EQ(q->DatabasePath(), folder.path);
}

TEST_F(LdbConnectionTest, RenamingRepointsDatasetsAndBindsThoseNamingTheNewName) {
    TLdbQuery* named = NewQuery();
    auto* waiting = new TLdbQuery(form.get());
    waiting->SetDatabaseName("MainDb");
    // No connection named MainDb exists yet, so the query waits unbound.
    EXPECT_EQ(waiting->Connection(), nullptr);
    conn->SetName("MainDb");
    // Renaming the connection also rewrites DatabaseName on the queries already bound to it. It
    // binds the query that was waiting for the new name, which gives a count of two.
    EXPECT_EQ(named->DatabaseName(), "MainDb");
    EXPECT_EQ(named->Connection(), conn);
    EXPECT_EQ(waiting->Connection(), conn);
    EXPECT_EQ(conn->GetDataSetCount(), 2);
}

TEST_F(LdbConnectionTest, DisconnectingClosesEveryAttachedQuery) {
    Exec("create table T (A integer)");
    TLdbQuery* a = NewQuery("select * from T");
    TLdbQuery* b = NewQuery("select * from T");
    a->Open();
    b->Open();
    int closing = 0;
    // Both handlers capture the local counter by reference, which is why they are cleared before
    // the test ends.
    a->BeforeClose = [&](TDataSet*) {
        ++closing;
        // The throw shows that Disconnect goes on to close b after a fails, and that the error
        // does not leave Disconnect: the call below is not wrapped.
        throw EDatabaseError("refuses to close");
    };
    b->BeforeClose = [&](TDataSet*) { ++closing; };
    conn->Disconnect();
    EXPECT_EQ(closing, 2);
    EXPECT_FALSE(b->Active());
    EXPECT_FALSE(conn->IsConnected());
    // The query connects again on its next use.
    b->Open();
    EXPECT_TRUE(conn->IsConnected());
    a->BeforeClose = nullptr;
    b->BeforeClose = nullptr;
}

TEST_F(LdbConnectionTest, TableNamesOfADictionaryAndOfAFolder) {
    TStringList names;
    // A new dictionary lists no tables.
    conn->GetTableNames(&names, "");
    EXPECT_EQ(names.Count(), 0);
    Exec("create table Profiles (PFNo integer)");
    Exec("create table DataSets (DSID integer)");
    // For a dictionary the mask is not applied. The names come back as DataSets before Profiles,
    // not in the order the tables were created.
    conn->GetTableNames(&names, "*.xyz");
    EXPECT_EQ(names.CommaText(), "DataSets,Profiles");

    TLdbConnection free(nullptr);
    // A path ending in a separator is a folder of free tables, not a dictionary.
    free.SetConnectPath(folder.path + "/");
    free.Connect();
    EXPECT_FALSE(free.GetIsDictionary());
    TLdbQuery q(nullptr);
    // Naming the folder path binds the query to that folder rather than to a connection name.
    q.SetDatabaseName(folder.path);
    q.SQL().Add("create table Scores (ID integer)");
    q.ExecSQL();
    TStringList tables;
    // Tables in a folder are listed with their .ldt extension.
    free.GetTableNames(&tables, "*.ldt");
    EXPECT_EQ(tables.CommaText(), "Scores.ldt");
    // With the files that hold them, either list optional.
    TStringList withFiles, files;
    // Each list is optional, as the call below with nullptr shows. For a folder, the file list
    // holds the single FreeTables.ldb file.
    free.GetTableAndFileNames(&withFiles, &files, "*.ldt");
    EXPECT_EQ(withFiles.CommaText(), "Scores.ldt");
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files[0], folder.path + "/FreeTables.ldb");
    TStringList dictionaryFiles;
    // A dictionary with two tables gives two file entries.
    conn->GetTableAndFileNames(nullptr, &dictionaryFiles, "");
    EXPECT_EQ(dictionaryFiles.Count(), 2);
    free.Disconnect();
    try {
        // Listing tables after Disconnect fails and does not reconnect.
        free.GetTableNames(&tables, "");
        FAIL() << "no exception";
    } catch (const LdbConnectionError& e) {
        EXPECT_EQ(e.Message, "No connection to database server.");
    }
}

TEST_F(LdbConnectionTest, TransactionsCommitAndRollBackWithTheirEvents) {
    Exec("create table T (A integer)");
    std::string events;
    conn->BeforeCommit = [&](TObject*) { events += "bc "; };
    conn->AfterCommit = [&](TObject*) { events += "ac "; };
    conn->BeforeRollback = [&](TObject*) { events += "br "; };
    conn->AfterRollback = [&](TObject*) { events += "ar "; };
    conn->BeginTransaction();
    EXPECT_TRUE(conn->GetTransactionActive());
    Exec("insert into T values (1)");
    // Rollback fires its before and after events and undoes the insert of 1, so only the committed
    // 2 remains and the count is "1".
    conn->Rollback();
    EXPECT_FALSE(conn->GetTransactionActive());
    conn->BeginTransaction();
    Exec("insert into T values (2)");
    conn->Commit();
    EXPECT_EQ(events, "br ar bc ac ");
    EXPECT_EQ(Scalar("select count(*) from T"), "1");
    // Commit with no active transaction throws an LdbError.
    EXPECT_THROW(conn->Commit(), LdbError);
    conn->Disconnect();
    // Transaction calls on a disconnected connection throw rather than reconnect.
    EXPECT_THROW(conn->BeginTransaction(), LdbConnectionError);
    EXPECT_THROW(conn->GetTransactionActive(), LdbConnectionError);
}

TEST(LdbAliases, AliasesComeFromLdbIniInTheProgramFolder) {
    DbTempFolder folder;
    // This is declared after folder, so the environment variable is restored before the folder
    // goes away.
    ProgramFolderAt home(folder.path);
    std::string db = folder.NewDatabase("Aliased.ldd");
    // Each entry of [Databases] is name=path. An optional ";" and letter after the path sets the
    // alias's letter, so Legacy gives 'N' and Plain has none.
    std::ofstream(folder.path + "/ldb.ini") << "[Databases]\nScores=" << db << "\nLegacy=" << folder.path
                                            << ";N\nPlain=" << folder.path << "\n";
    std::string path;
    char letter = 0;
    ASSERT_TRUE(LookupLdbAlias("Legacy", path, letter));
    EXPECT_EQ(path, folder.path);
    EXPECT_EQ(letter, 'N');
    EXPECT_FALSE(LookupLdbAlias("Unknown", path, letter));

    TLdbConnection conn(nullptr);
    conn.LoginPrompt = false;
    conn.SetAliasName("Scores");
    // The alias resolves to its path, and the .ldd ending makes the connection a dictionary.
    EXPECT_EQ(conn.GetEffectivePath(), db);
    EXPECT_TRUE(conn.GetIsDictionary());
    conn.Connect();
    EXPECT_TRUE(conn.IsConnected());
    // Changing the alias while connected is refused.
    EXPECT_THROW(conn.SetAliasName("Plain"), LdbConnectionError);
    conn.Disconnect();

    // An unknown alias is accepted when set and only fails at Connect.
    conn.SetAliasName("Unknown");
    try {
        conn.Connect();
        FAIL() << "no exception";
    } catch (const LdbConnectionError& e) {
        EXPECT_EQ(e.Message, "TLdbConnection.AliasName is not valid");
    }

    // A dataset naming an alias takes its path and table type.
    TLdbQuery q(nullptr);
    q.SetDatabaseName("Legacy");
    EXPECT_EQ(q.DatabasePath(), folder.path);
    // The alias letter N gives ttAdsNTX. An alias without a letter gives ttAdsADT.
    EXPECT_EQ(q.SourceTableType(), ttAdsNTX);
    q.SetDatabaseName("Plain");
    EXPECT_EQ(q.SourceTableType(), ttAdsADT);
    try {
        // While bound to an alias, the dataset refuses a table type that differs from the alias's.
        q.SetSourceTableType(ttAdsCDX);
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.Message, "The table type must remain identical to the table type associated with the alias.");
    }
    // A path with a separator is a folder, never an alias.
    q.SetDatabaseName(folder.path + "/");
    EXPECT_EQ(q.DatabasePath(), folder.path);
    q.SetDatabaseName("\\");
    EXPECT_EQ(q.DatabasePath(), "\\");
}

}  // namespace
