// The one error path: CheckAdsResult and ELdbDatabaseError.

#include "dbclient/LdbError.h"
#include "dbclient/tests/DbTestSupport.h"

namespace {

// A zero result never throws, whether or not the raising flag is set.
TEST(LdbErrorPath, ZeroRaisesNothingWhateverTheFlag) {
    EXPECT_NO_THROW(CheckAdsResult(nullptr, 0));
    SetRaisingEngineError(true);
    EXPECT_NO_THROW(CheckAdsResult(nullptr, 0));
    // The flag is process-wide, so each test that sets it clears it again.
    SetRaisingEngineError(false);
}

// A nonzero result only triggers the raise. The code and text come from the last error stored by
// LdbSetLastError, and with no dataset DataSetName is empty.
TEST(LdbErrorPath, TheCodeIsTheEnginesLastErrorNotTheResultPassed) {
    LdbSetLastError(5022, "Error 5022: The cursor is not positioned on a record.");
    try {
        CheckAdsResult(nullptr, 1);
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.EngineErrorCode, 5022);
        EXPECT_EQ(e.Message, "Error 5022: The cursor is not positioned on a record.");
        EXPECT_EQ(e.DataSetName, "");
    }
    // Building and throwing the error leaves the flag cleared again.
    EXPECT_FALSE(RaisingEngineError());
}

// While an error is being built, a failing result raises nothing. A further error built meanwhile
// comes out empty, with code 0, so a failure inside error building cannot start a second error.
TEST(LdbErrorPath, AFailureWhileAnErrorIsBeingBuiltIsDropped) {
    SetRaisingEngineError(true);
    EXPECT_NO_THROW(CheckAdsResult(nullptr, 7200));
    ELdbDatabaseError inner(nullptr, "text", 5121);
    EXPECT_EQ(inner.Message, "");
    EXPECT_EQ(inner.EngineErrorCode, 0);
    SetRaisingEngineError(false);
}

struct SqlCodeCase {
    const char* message;
    Integer expected;
};

// The marker "NativeError =" is found in any letter case, and the number runs up to ";" or the end
// of the text. A non-number gives 0. The fourth case shows that the message's own error number
// counts: text naming 5022 gives 0 even though 7200 is passed.
TEST(LdbErrorPath, NativeSqlCodeIsReadFromSqlErrorMessages) {
    const SqlCodeCase cases[] = {
        {"Error 7200: bad statement. nAtIvEeRrOr = 2121; more", 2121},
        {"error 7200: bad statement NativeError = 2121", 2121},
        {"Error 7200: NativeError = abc; x", 0},
        {"Error 5022: NativeError = 2121;", 0},
        {"Error 7200: no marker", 0},
    };
    for (const auto& c : cases) {
        ELdbDatabaseError e(nullptr, c.message, 7200);
        EXPECT_EQ(e.SQLErrorCode, c.expected) << c.message;
        // Reading the SQL code never changes the message.
        EXPECT_EQ(e.Message, c.message);
    }
}

// The column name is taken only for codes like 5147 and 5148, not 5146, and only from text in
// double quotes, so "column PFName" gives nothing.
TEST(LdbErrorPath, ColumnNameIsTakenForColumnErrorsOnly) {
    DbTempFolder folder;
    TComponent owner(nullptr);
    auto* q = new TLdbQuery(&owner);
    const std::string text = "The value is too long for column \"PFName\".";
    ELdbDatabaseError columnError(q, text, 5147);
    EXPECT_EQ(columnError.ColumnName, "PFName");
    ELdbDatabaseError other(q, text, 5146);
    EXPECT_EQ(other.ColumnName, "");
    ELdbDatabaseError noMarker(q, "column PFName", 5148);
    EXPECT_EQ(noMarker.ColumnName, "");
}

class LdbErrorOnQuery : public DbFixture {};

TEST_F(LdbErrorOnQuery, EngineFailuresCarryTheQueryAndItsDatabase) {
    TLdbQuery* q = NewQuery("select * from Nowhere");
    q->SetName("qryMisc");
    try {
        q->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        // rfind at position 0 tests for a prefix. The query's name and ": " come before the engine
        // text.
        EXPECT_EQ(e.Message.rfind("qryMisc: Error 7200: no such table: Nowhere", 0), 0u) << e.Message;
        EXPECT_EQ(e.EngineErrorCode, 7200);
        // A failed query carries its dataset, its owner's name, and its connection's name and
        // path. TableName stays empty because a query has no single table.
        EXPECT_EQ(e.SQLErrorCode, 1);
        EXPECT_EQ(e.DataSetName, "qryMisc");
        EXPECT_EQ(e.DataSetOwnerName, "frmTestWork");
        EXPECT_EQ(e.DatabaseName, "LdbConnection1");
        EXPECT_EQ(e.DatabasePath, folder.path);
        EXPECT_EQ(e.TableName, "");
    }
    // A failed Open leaves the query closed.
    EXPECT_FALSE(q->Active());
    // Without a name the engine's text stands alone.
    TLdbQuery* unnamed = NewQuery("select * from Nowhere");
    try {
        unnamed->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        // This query was given no name, so the message starts with the engine's text.
        EXPECT_EQ(e.Message.rfind("Error 7200: no such table", 0), 0u) << e.Message;
    }
}

// The table is created after the query, since the SQL is only run at Open. Opening a statement
// that returns no cursor gives code 5121 and a message prefixed with the dataset name.
TEST_F(LdbErrorOnQuery, StateErrorsCarryCode5121) {
    TLdbQuery* q = NewQuery("insert into T values (1)");
    q->SetName("qryMisc");
    Exec("create table T (A integer)");
    try {
        q->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.EngineErrorCode, 5121);
        EXPECT_EQ(e.Message,
                  "qryMisc: The SQL statement did not generate a cursor handle.  Use TLdbQuery.ExecSQL to execute SQL "
                  "statements that are not SELECT statements");
    }
}

// The connection's own engine failures carry the engine's SQL code as the
// dataset failures do, so the program can tell them by code: a second
// connection beginning a transaction while the first holds the lock.
TEST_F(LdbErrorOnQuery, ConnectionFailuresCarryTheSqlCode) {
    // The second connection opens the same file, so the two contend for one transaction lock.
    auto* other = new TLdbConnection(form.get());
    other->SetName("Other");
    other->LdbServerTypes = {stADS_LOCAL};
    other->LoginPrompt = false;
    other->SetConnectPath(conn->ConnectPath());
    other->Connect();
    conn->BeginTransaction();
    // The short busy timeout makes the second BeginTransaction fail quickly instead of waiting. It
    // is set back to 30000 before the test ends.
    ASSERT_EQ(LdbSetBusyTimeout(50), 0u);
    try {
        other->BeginTransaction();
        ADD_FAILURE() << "two transactions at once";
    } catch (const Exception& e) {
        EXPECT_NE(dynamic_cast<const LdbError*>(&e), nullptr) << e.Message;
        // The low byte of the engine's SQL code is what the test compares. An exception not from
        // the engine gives 0.
        EXPECT_EQ(EngineSqlCode(e) & 0xFF, 5) << e.Message;
    }
    LdbSetBusyTimeout(30000);
    // The rollback releases the lock held by the first connection.
    conn->Rollback();
    EXPECT_EQ(EngineSqlCode(Exception("plain")), 0);
}

}  // namespace
