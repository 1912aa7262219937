// Connections, errors, statements and parameters of the engine.

#include <sqlite3.h>

#include <thread>

#include "platform/ldb/tests/LdbTestSupport.h"

namespace {

class LdbEngine : public ::testing::Test {
protected:
    // Connects through the extended call to the local server type; if it fails, ASSERT_EQ ends
    // setup with the engine's last error text, so no test body runs without a connection.
    void SetUp() override {
        file = folder.NewDatabase();
        ASSERT_EQ(LdbConnect60(file.c_str(), LdbServerLocal, "admin", "secret", 0, &conn), 0u) << LastErrorText();
    }
    void TearDown() override {
        // conn stays 0 when setup failed to connect, so disconnect is only called on a connection
        // that opened.
        if (conn) LdbDisconnect(conn);
    }
    LdbTempFolder folder;
    std::string file;
    LdbHandle conn = 0;
};

TEST(LdbErrors, FailedConnectReportsCodeAndTextThroughGetLastError) {
    LdbTempFolder folder;
    // Starts nonzero so that the check below proves a failed connect writes 0 to the handle
    // instead of leaving it as it was.
    LdbHandle conn = 123;
    std::string missing = folder.path + "/Missing.ldd";
    EXPECT_EQ(LdbConnect60(missing.c_str(), LdbServerLocal, "", "", 0, &conn), LdbErrDatabaseNotFound);
    EXPECT_EQ(conn, 0);
    LdbResult code = 0;
    // The text begins with the code as "Error N:" and names the full path that was asked for.
    EXPECT_EQ(LastErrorText(&code), "Error 7008: The database " + missing + " does not exist.");
    EXPECT_EQ(code, LdbErrDatabaseNotFound);

    // A file that is not a database fails at once, as an SQL error.
    std::string junk = folder.path + "/Junk.ldd";
    // The temporary ofstream writes and closes at the end of this statement, so the file is
    // complete before the connect reads it.
    std::ofstream(junk) << "this is not a database file, not at all, no";
    EXPECT_EQ(LdbConnect(junk.c_str(), &conn), LdbErrSql);
    EXPECT_NE(LastErrorText().find("NativeError = 26;"), std::string::npos) << LastErrorText();

    // The database exists, so this failure comes from the remote server type alone.
    EXPECT_EQ(LdbConnect60(folder.NewDatabase().c_str(), LdbServerRemote, "", "", 0, &conn), LdbErrServerUnavailable);
}

TEST(LdbErrors, GetLastErrorCutsTextToTheBufferAndSetLastErrorReturnsItsCode) {
    // The call returns the code it stores, so a caller can set an error and return it in one
    // statement.
    EXPECT_EQ(LdbSetLastError(5054, "Update permission not granted on this table."), 5054u);
    LdbResult code = 0;
    char buffer[11] = {};
    // len is the buffer size including the terminating null: 10 bytes hold 9 characters plus the
    // null, and on return len counts the 9 characters written.
    std::uint16_t len = 10;
    EXPECT_EQ(LdbGetLastError(&code, buffer, &len), 0u);
    EXPECT_EQ(code, 5054u);
    EXPECT_STREQ(buffer, "Update pe");
    EXPECT_EQ(len, 9);
    // Multi-byte characters are not split.
    LdbSetLastError(1, "\xC3\xA9\xC3\xA9\xC3\xA9");
    // Each é is two bytes, and a 4-byte buffer leaves 3 bytes for text; the second é would be
    // split, so only the first whole character is copied.
    len = 4;
    LdbGetLastError(&code, buffer, &len);
    EXPECT_STREQ(buffer, "\xC3\xA9");
}

TEST(LdbErrors, LastErrorBelongsToTheThread) {
    LdbSetLastError(5022, "main thread");
    std::string other;
    // The worker sets and reads its own error and is joined before the checks, so each thread sees
    // only the error it set.
    std::thread([&] {
        LdbSetLastError(5068, "worker");
        other = LastErrorText();
    }).join();
    EXPECT_EQ(other, "worker");
    EXPECT_EQ(LastErrorText(), "main thread");
}

TEST(LdbConnections, FolderConnectionKeepsItsTablesInOneFileOfThatFolder) {
    LdbTempFolder folder;
    LdbHandle conn = 0;
    // A path ending in a slash names a folder rather than a database file.
    ASSERT_EQ(LdbConnect((folder.path + "/").c_str(), &conn), 0u) << LastErrorText();
    RunSql(conn, "create table Scores (ID integer)");
    char name[64];
    std::uint16_t len = sizeof name;
    LdbHandle find = 0;
    // The match is reported as the table name with the ldt extension, while the folder's one file,
    // FreeTables.ldb, is checked after disconnecting.
    ASSERT_EQ(LdbFindFirstTable(conn, (folder.path + "\\*.ldt").c_str(), name, &len, &find), 0u);
    EXPECT_STREQ(name, "Scores.ldt");
    EXPECT_EQ(LdbFindClose(conn, find), 0u);
    EXPECT_EQ(LdbDisconnect(conn), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/FreeTables.ldb"));
    // A second disconnect on the same handle reports not connected instead of succeeding again.
    EXPECT_EQ(LdbDisconnect(conn), LdbErrNotConnected);
    // A folder that does not exist fails as database not found, the same code as a missing file.
    EXPECT_EQ(LdbConnect((folder.path + "/nowhere").c_str(), &conn), LdbErrDatabaseNotFound);
}

TEST_F(LdbEngine, FindTablesListsEveryTableThenReportsTheEnd) {
    char name[64];
    std::uint16_t len = sizeof name;
    // Nonzero at first, so the check below shows that a search finding nothing resets the handle
    // to 0.
    LdbHandle find = 77;
    // An empty pattern matches every table.
    EXPECT_EQ(LdbFindFirstTable(conn, "", name, &len, &find), LdbErrNoMoreTables);
    EXPECT_EQ(find, 0);
    RunSql(conn, "create table Points (PVProfile integer)");
    RunSql(conn, "create table DataSets (DSID integer)");
    std::vector<std::string> names;
    len = sizeof name;
    ASSERT_EQ(LdbFindFirstTable(conn, "", name, &len, &find), 0u);
    names.push_back(name);
    for (;;) {
        // len is both input and output, so it is reset before each call; otherwise a short name
        // would shrink the room for the next one.
        len = sizeof name;
        LdbResult r = LdbFindNextTable(conn, find, name, &len);
        if (r == LdbErrNoMoreTables) break;
        ASSERT_EQ(r, 0u);
        names.push_back(name);
    }
    EXPECT_EQ(LdbFindClose(conn, find), 0u);
    // Names come back in name order, not creation order: DataSets before Points.
    EXPECT_EQ(names, (std::vector<std::string>{"DataSets", "Points"}));
}

TEST_F(LdbEngine, CallerBuffersReportTheLengthWrittenOrTheLengthNeeded) {
    LdbHandle cur = RunSql(conn, "select 1 as AVeryLongColumnName");
    char name[8];
    std::uint16_t len = sizeof name;
    // The name has 19 characters; with too small a buffer, len is set to 20, the size needed
    // including the null.
    EXPECT_EQ(LdbGetFieldName(cur, 1, name, &len), LdbErrInsufficientBuffer);
    EXPECT_EQ(len, 20);
    char big[129];
    len = sizeof big;
    EXPECT_EQ(LdbGetFieldName(cur, 1, big, &len), 0u);
    EXPECT_STREQ(big, "AVeryLongColumnName");
    // On success len counts characters without the null, one less than the size reported when the
    // buffer was short.
    EXPECT_EQ(len, 19);
    // Field numbers start at 1 and the query has one column, so 2 is out of range.
    EXPECT_EQ(LdbGetFieldName(cur, 2, big, &len), LdbErrInvalidFieldNumber);
    // 9999 is a number the engine never handed out as a handle.
    EXPECT_EQ(LdbGetFieldName(9999, 1, big, &len), LdbErrInvalidHandle);
    LdbCloseTable(cur);
}

TEST_F(LdbEngine, HandleTypesAndClosingAStatementClosesItsCursors) {
    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    std::uint16_t type = 0;
    EXPECT_EQ(LdbGetHandleType(st, &type), 0u);
    EXPECT_EQ(type, LdbHandleStatement);
    EXPECT_EQ(LdbGetHandleType(conn, &type), 0u);
    EXPECT_EQ(type, LdbHandleConnection);
    // Executing before any prepare fails with not prepared.
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrNotPrepared);
    ASSERT_EQ(LdbPrepareSQL(st, "select 1"), 0u);
    ASSERT_EQ(LdbExecuteSQL(st, &cur), 0u);
    EXPECT_EQ(LdbGetHandleType(cur, &type), 0u);
    EXPECT_EQ(type, LdbHandleCursor);
    // Closing the statement also closes the cursor it produced, so that cursor handle is invalid
    // afterwards.
    EXPECT_EQ(LdbCloseSQLStatement(st), 0u);
    EXPECT_EQ(LdbGetHandleType(cur, &type), LdbErrInvalidHandle);
    // A closed statement is still recognised: closing it again gives statement closed, not invalid
    // handle.
    EXPECT_EQ(LdbCloseSQLStatement(st), LdbErrStatementClosed);
}

TEST_F(LdbEngine, SqlErrorsCarryTheNativeCodeAndTheStatement) {
    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    ASSERT_EQ(LdbPrepareSQL(st, "select * from Nowhere"), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrSql);
    LdbResult code = 0;
    std::string text = LastErrorText(&code);
    EXPECT_EQ(code, LdbErrSql);
    // rfind at position 0 checks that the text starts with this prefix: the engine code, SQLite's
    // message and its native code, with the SQL text further on.
    EXPECT_EQ(text.rfind("Error 7200: no such table: Nowhere (NativeError = 1;", 0), 0u) << text;
    EXPECT_NE(text.find("select * from Nowhere"), std::string::npos);
    // A failed execute leaves the cursor handle at 0.
    EXPECT_EQ(cur, 0);
}

TEST_F(LdbEngine, ParametersAreNumberedByFirstAppearanceAndBoundByKind) {
    RunSql(conn,
           "create table T (I integer, D double, L logical, Dt date, Tm time, Ts timestamp, S char(10), "
           "N integer)");
    char names[64];
    std::uint16_t len = sizeof names;
    // :PI differs from :pI only in case and counts as the same parameter, so eight placeholders
    // give seven parameters and N receives the value of the first.
    const char* sql = "insert into T (I, D, L, Dt, Tm, Ts, S, N) values (:pI, :pD, :pL, :pDt, :pTm, :pTs, :pS, :PI)";
    ASSERT_EQ(LdbGetSQLStmtParams(sql, names, &len), 0u);
    // Names are listed without their colons, joined by semicolons, in order of first appearance.
    EXPECT_STREQ(names, "pI;pD;pL;pDt;pTm;pTs;pS");

    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    ASSERT_EQ(LdbPrepareSQL(st, sql), 0u);
    // Executing with a parameter not set fails and names it.
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrParameterNotSet);
    // The error names the first unset parameter with its colon.
    EXPECT_NE(LastErrorText().find(":pI"), std::string::npos);

    EXPECT_EQ(LdbSetString(st, 1, "42", 2), 0u);  // integer sent as its text
    EXPECT_EQ(LdbSetDouble(st, 2, 2.5), 0u);
    EXPECT_EQ(LdbSetLogical(st, 3, 1), 0u);
    EXPECT_EQ(LdbSetJulian(st, 4, 2451545), 0u);  // 1 January 2000
    // 43200000 milliseconds is 12 hours after midnight, read back as 12:00:00.000.
    EXPECT_EQ(LdbSetMilliseconds(st, 5, 43200000), 0u);
    // A raw timestamp is two 32-bit values, the day then the milliseconds into it, 8 bytes in all;
    // 3723004 ms is 1 h 2 min 3.004 s, stored as 2000-01-01 01:02:03.004.
    std::int32_t ts[2] = {2451545, 3723004};
    EXPECT_EQ(LdbSetTimeStampRaw(st, 6, ts, 8), 0u);
    // Empty is stored as SQL null, which the check below reads as "S is null" equal to 1.
    EXPECT_EQ(LdbSetEmpty(st, 7), 0u);
    // Only seven parameters exist, so number 8 is refused.
    EXPECT_EQ(LdbSetString(st, 8, "x", 1), LdbErrInvalidFieldNumber);
    ASSERT_EQ(LdbExecuteSQL(st, &cur), 0u) << LastErrorText();
    // An insert produces no cursor.
    EXPECT_EQ(cur, 0);
    // Counted on the statement, the record count is the number of rows the insert changed.
    EXPECT_EQ(RecordCount(st), 1u);

    // What was stored, read back through SQLite itself.
    sqlite3* db = nullptr;
    // Opens the file directly with SQLite, so stored values are read without the engine's own
    // conversions.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select typeof(I), I, D, L, Dt, Tm, Ts, S is null, N from T", -1, &q, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, i))); };
    EXPECT_EQ(text(0), "integer");
    EXPECT_EQ(sqlite3_column_int(q, 1), 42);
    EXPECT_EQ(sqlite3_column_double(q, 2), 2.5);
    EXPECT_EQ(sqlite3_column_int(q, 3), 1);
    EXPECT_EQ(text(4), "2000-01-01");
    EXPECT_EQ(text(5), "12:00:00.000");
    EXPECT_EQ(text(6), "2000-01-01 01:02:03.004");
    EXPECT_EQ(sqlite3_column_int(q, 7), 1);
    EXPECT_EQ(sqlite3_column_int(q, 8), 42);  // the same parameter twice
    sqlite3_finalize(q);
    sqlite3_close(db);

    // A SELECT gives no row count.
    LdbHandle sel = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &sel), 0u);
    ASSERT_EQ(LdbPrepareSQL(sel, "select * from T"), 0u);
    ASSERT_EQ(LdbExecuteSQL(sel, &cur), 0u);
    std::uint32_t n = 0;
    // For a select, the statement gives no count; the count comes from the cursor instead.
    EXPECT_EQ(LdbGetRecordCount(sel, LdbIgnoreFilters, &n), LdbErrNoRowCount);
    EXPECT_EQ(RecordCount(cur), 1u);
}

TEST_F(LdbEngine, PreparingAgainReplacesTheTextAndItsParameters) {
    RunSql(conn, "create table T (A integer)");
    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    ASSERT_EQ(LdbPrepareSQL(st, "insert into T values (:a)"), 0u);
    LdbSetString(st, 1, "1", 1);
    ASSERT_EQ(LdbExecuteSQL(st, &cur), 0u);
    // Preparing the same text again drops the values bound earlier, so execution fails until :a is
    // set again.
    ASSERT_EQ(LdbPrepareSQL(st, "insert into T values (:a)"), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrParameterNotSet);
    // A trailing semicolon and space are accepted.
    ASSERT_EQ(LdbPrepareSQL(st, "select count(*) as N from T; "), 0u);
    ASSERT_EQ(LdbExecuteSQL(st, &cur), 0u);
    // A new cursor starts before the first row and has to be moved to the top before any value is
    // read.
    EXPECT_TRUE(AtBof(cur));
    ASSERT_EQ(LdbGotoTop(cur), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 1);
}

TEST_F(LdbEngine, TransactionsCommitAndRollBack) {
    RunSql(conn, "create table T (A integer)");
    // Commit with no open transaction is an error, and so is a second begin below: transactions do
    // not nest.
    EXPECT_EQ(LdbCommitTransaction(conn), LdbErrTransaction);
    ASSERT_EQ(LdbBeginTransaction(conn), 0u);
    EXPECT_EQ(LdbBeginTransaction(conn), LdbErrTransaction);
    RunSql(conn, "insert into T values (1)");
    // The row inserted before the rollback is discarded and only 2 is committed, so the count
    // below is 1.
    ASSERT_EQ(LdbRollbackTransaction(conn), 0u);
    ASSERT_EQ(LdbBeginTransaction(conn), 0u);
    RunSql(conn, "insert into T values (2)");
    ASSERT_EQ(LdbCommitTransaction(conn), 0u);
    LdbHandle cur = RunSql(conn, "select A from T");
    EXPECT_EQ(RecordCount(cur), 1u);
}

namespace {

// Runs SQL on a database file as another program does.
void OtherProgram(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT in a void helper returns from the helper only; the test goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The values of the first column, one a line, as another program reads them.
std::string ReadByOtherProgram(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    // Opens read-only; if opening or preparing fails, the result is empty, which compares as no
    // rows.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + ";";
        // sqlite3_finalize and sqlite3_close accept null, so they run on every path.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// A statement whose failure is expected: its code, and the text in text.
LdbResult TrySql(LdbHandle conn, const std::string& sql, std::string& text) {
    LdbHandle st = 0, cur = 0;
    // Create and prepare are not checked here; a failure in either shows up as the execute result.
    LdbCreateSQLStatement(conn, &st);
    LdbPrepareSQL(st, sql.c_str());
    const LdbResult r = LdbExecuteSQL(st, &cur);
    // The text is read only on failure, since otherwise the last error would be left over from an
    // earlier call.
    text = r ? LastErrorText() : std::string();
    LdbCloseSQLStatement(st);
    return r;
}

// The first column of every row of a query, as the connection reads it.
std::string IdsRead(LdbHandle conn, const std::string& sql) {
    LdbHandle cur = RunSql(conn, sql);
    std::string out;
    // Reads from the top until the end, one int32 from column 1 per row.
    for (LdbGotoTop(cur); !AtEof(cur); LdbSkip(cur, 1)) out += std::to_string(RecordValue<std::int32_t>(cur, 1)) + ";";
    LdbCloseTable(cur);
    return out;
}

}  // namespace

// The database file removed, replaced by a copy or by a folder while the
// connection is open: the next call fails naming what happened, the one
// after uses the file then at the path (a missing file or a folder keeps
// failing), a live cursor read from the file that went writes nothing to
// the one in its place, and the file itself put back is the same file.
TEST_F(LdbEngine, AFileRemovedOrReplacedWhileOpenIsToldAndTheFileInPlaceIsUsed) {
    RunSql(conn, "create table T (ID integer)");
    RunSql(conn, "insert into T values (1)");
    const std::string copy = folder.path + "/copy.ldd", away = folder.path + "/away.ldd";
    // The copy is made while T holds 1, then another program changes it to hold only 7, so reads
    // can tell the two files apart.
    std::filesystem::copy_file(file, copy);
    OtherProgram(copy, "delete from T; insert into T values (7)");
    LdbHandle live = RunSql(conn, "select ID from T", true);
    std::string text;

    // Replaced by a copy, as when a backup is put back.
    std::filesystem::rename(copy, file);
    // The first call after the swap fails and reports the replacement; its insert of 2 is never
    // made, since the later reads show only 3 and 7.
    EXPECT_EQ(TrySql(conn, "insert into T values (2)", text), LdbErrDatabaseMoved);
    EXPECT_EQ(text, "Error 7010: The database file \"" + file + "\" was replaced by another file while it was open.");
    // The next call uses the file now at the path and sees the copy's row 7.
    EXPECT_EQ(IdsRead(conn, "select ID from T"), "7;");
    RunSql(conn, "insert into T values (3)");
    EXPECT_EQ(ReadByOtherProgram(file, "select ID from T order by ID"), "3;7;");
    LdbGotoTop(live);
    std::int32_t id = 9;
    // 4 is the byte size of the int32 value.
    ASSERT_EQ(LdbSetFieldRaw(live, 1, &id, 4), 0u);
    // The cursor's rows came from the replaced file, so its write is refused instead of being
    // applied to the new one.
    EXPECT_EQ(LdbWriteRecord(live), LdbErrDatabaseMoved);
    EXPECT_NE(LastErrorText().find("read them again"), std::string::npos) << LastErrorText();
    // Cancelling drops the pending edit before the cursor is closed.
    LdbCancelUpdate(live);
    LdbCloseTable(live);
    EXPECT_EQ(ReadByOtherProgram(file, "select ID from T order by ID"), "3;7;");

    // A folder in its place, then the same file put back: rows read before
    // are still its rows.
    live = RunSql(conn, "select ID from T", true);
    // Renaming keeps the file whole so that it can be put back later.
    std::filesystem::rename(file, away);
    std::filesystem::create_directory(file);
    // Unlike a replacement, a folder fails on every call, not only the first.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(TrySql(conn, "select ID from T", text), LdbErrDatabaseMoved);
        EXPECT_EQ(text, "Error 7010: In place of the database file \"" + file + "\" there is a folder.");
    }
    std::filesystem::remove(file);
    // With the original file back, the cursor opened before the move writes into it: the row 7
    // becomes 9.
    std::filesystem::rename(away, file);
    LdbGotoTop(live);
    ASSERT_EQ(LdbSetFieldRaw(live, 1, &id, 4), 0u);
    EXPECT_EQ(LdbWriteRecord(live), 0u) << LastErrorText();
    EXPECT_EQ(ReadByOtherProgram(file, "select ID from T order by ID"), "3;9;");

    // Removed during a transaction: the transaction is lost with its file
    // and only waits to be rolled back; a new file is used once it is there.
    ASSERT_EQ(LdbBeginTransaction(conn), 0u);
    RunSql(conn, "insert into T values (4)");
    // The file is removed while the open transaction still holds the uncommitted 4.
    std::filesystem::remove(file);
    EXPECT_EQ(TrySql(conn, "insert into T values (5)", text), LdbErrDatabaseMoved);
    EXPECT_EQ(text, "Error 7010: The database file \"" + file + "\" was removed while it was open.");
    // Commit cannot finish; the transaction can only be rolled back.
    EXPECT_EQ(LdbCommitTransaction(conn), LdbErrDatabaseMoved);
    // Puts a new empty database at the same path, as the read of file below shows.
    folder.NewDatabase();
    // Even with a file in place, calls fail until the lost transaction is rolled back.
    EXPECT_EQ(TrySql(conn, "select ID from T", text), LdbErrDatabaseMoved);
    EXPECT_EQ(LdbRollbackTransaction(conn), 0u);
    // After rollback the new file is used; it has no table T, so the query fails as an SQL error.
    EXPECT_EQ(TrySql(conn, "select ID from T", text), LdbErrSql);
    EXPECT_NE(text.find("no such table: T"), std::string::npos) << text;
    RunSql(conn, "create table T (ID integer)");
    RunSql(conn, "insert into T values (6)");
    EXPECT_EQ(ReadByOtherProgram(file, "select ID from T"), "6;");

    // Removed with nothing in its place: every call says so until a file is there.
    std::filesystem::remove(file);
    // With no file at the path, each call keeps failing with the same text.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(TrySql(conn, "select ID from T", text), LdbErrDatabaseMoved);
        EXPECT_EQ(text, "Error 7010: The database file \"" + file + "\" was removed while it was open.");
    }
}

TEST(LdbConversions, JulianDaysAndTheirEightCharacterText) {
    char text[13];
    std::uint16_t len = sizeof text;
    // The 13-byte buffer receives eight digits, year, month and day, plus the null.
    ASSERT_EQ(LdbConvertJulianToString(2451545, text, &len), 0u);
    EXPECT_STREQ(text, "20000101");
    double julian = 0;
    ASSERT_EQ(LdbConvertStringToJulian("20000101", 8, &julian), 0u);
    EXPECT_EQ(julian, 2451545);
    // Month/day/year with slashes is parsed too: 12/31/1899 is 2415020, which is 2451545 minus
    // 36525 days.
    ASSERT_EQ(LdbConvertStringToJulian("12/31/1899", 10, &julian), 0u);
    EXPECT_EQ(julian, 2415020);
    // Month 13 does not exist, so the text is refused as an invalid argument.
    EXPECT_EQ(LdbConvertStringToJulian("20001301", 8, &julian), LdbErrInvalidArgument);
}

}  // namespace
