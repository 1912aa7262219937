// Column types as the engine keeps them: a value that does not convert to
// its column's type is refused when the row is written, by every path that
// writes (bound parameters, a live cursor, literal SQL on tables made by
// the engine); tables made before are moved over by retyping a column.
// The table listing with file names, the single bookmark, and the wait for
// another program's write.

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/ldb/tests/LdbTestSupport.h"

namespace {

class LdbTypes : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder.NewDatabase();
        ASSERT_EQ(LdbConnect(file.c_str(), &conn), 0u) << LastErrorText();
        RunSql(conn, "create table T (I integer, S short, L longlong, B logical, D double, DT date, C char(10))");
    }
    void TearDown() override {
        if (conn) LdbDisconnect(conn);
    }
    // Runs sql with one text parameter :p; the engine's result.
    LdbResult WithParam(const std::string& sql, const std::string& value) {
        LdbHandle st = 0, cur = 0;
        EXPECT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
        EXPECT_EQ(LdbPrepareSQL(st, sql.c_str()), 0u) << LastErrorText();
        EXPECT_EQ(LdbSetString(st, 1, value.c_str(), static_cast<std::uint32_t>(value.size())), 0u);
        LdbResult r = LdbExecuteSQL(st, &cur);
        LdbCloseSQLStatement(st);
        return r;
    }
    // One value as the sqlite3 library reads the file: "type:value".
    std::string Stored(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        std::string out = "<none>";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 1);
            out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + ":" +
                  (t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    int Rows() { return std::atoi(Stored("select 'n', count(*) from T").substr(2).c_str()); }

    LdbTempFolder folder;
    std::string file;
    LdbHandle conn = 0;
};

struct TConversionCase {
    const char* column;
    const char* value;
    const char* stored;  // "type:value" as kept, or nullptr when refused
    const char* error;   // part of the refusal's text
};

TEST_F(LdbTypes, BoundValuesAreConvertedToTheColumnTypeOrRefusedNamingColumnAndValue) {
    const TConversionCase cases[] = {
        {"I", "12", "integer:12", nullptr},
        {"I", " 7 ", "integer:7", nullptr},
        {"I", "4.0", "integer:4", nullptr},
        {"I", "", "null:", nullptr},
        {"I", "abc", nullptr, "'abc' is not a valid integer value for column \"I\"."},
        {"I", "2.5", nullptr, "'2.5' is not a valid integer value"},
        {"I", "3000000000", nullptr, "'3000000000' is out of range for column \"I\"."},
        {"S", "40000", nullptr, "'40000' is out of range for column \"S\"."},
        {"L", "3000000000", "integer:3000000000", nullptr},
        {"B", "True", "integer:1", nullptr},
        {"B", "n", "integer:0", nullptr},
        {"B", "maybe", nullptr, "'maybe' is not a valid logical value for column \"B\"."},
        {"D", "1.25", "real:1.25", nullptr},
        {"D", "two", nullptr, "'two' is not a valid floating point value for column \"D\"."},
        {"DT", "1/5/2024", "text:2024-01-05", nullptr},
        {"DT", "2024-02-30", nullptr, "is not a valid date for column \"DT\"."},
        {"C", "007", "text:007", nullptr},
    };
    for (const TConversionCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = '" + c.value + "'");
        RunSql(conn, "delete from T");
        const std::string insert = std::string("insert into T (") + c.column + ") values (:p)";
        const LdbResult r = WithParam(insert, c.value);
        if (c.stored) {
            ASSERT_EQ(r, 0u) << LastErrorText();
            EXPECT_EQ(Stored(std::string("select typeof(") + c.column + "), " + c.column + " from T"), c.stored);
            continue;
        }
        LdbResult code = 0;
        const std::string text = LastErrorText(&code);
        EXPECT_EQ(r, LdbErrConversion);
        EXPECT_EQ(code, LdbErrConversion);
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        EXPECT_EQ(Rows(), 0);
    }
    // An UPDATE and an INSERT without a column list go the same way.
    RunSql(conn, "delete from T");
    RunSql(conn, "insert into T (I) values (1)");
    EXPECT_EQ(WithParam("update T set C = 'x', I = :p where I = 1", "x1"), LdbErrConversion);
    EXPECT_NE(LastErrorText().find("'x1' is not a valid integer value for column \"I\""), std::string::npos);
    EXPECT_EQ(WithParam("insert into T values (1, 2, 3, :p, 5, null, 'c')", "perhaps"), LdbErrConversion);
    EXPECT_NE(LastErrorText().find("column \"B\""), std::string::npos);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(LdbTypes, ALiveCursorRefusesTheRowWhenItIsWritten) {
    LdbHandle cur = RunSql(conn, "select * from T", true);
    ASSERT_EQ(LdbAppendRecord(cur), 0u) << LastErrorText();
    ASSERT_EQ(LdbSetField(cur, 1, "abc", 3), 0u) << LastErrorText();
    EXPECT_EQ(LdbWriteRecord(cur), LdbErrConversion);
    EXPECT_NE(LastErrorText().find("'abc' is not a valid integer value for column \"I\""), std::string::npos);
    EXPECT_EQ(LdbCancelUpdate(cur), 0u);
    EXPECT_EQ(Rows(), 0);
    ASSERT_EQ(LdbAppendRecord(cur), 0u);
    ASSERT_EQ(LdbSetField(cur, 1, "41", 2), 0u);
    EXPECT_EQ(LdbWriteRecord(cur), 0u) << LastErrorText();
    EXPECT_EQ(Stored("select typeof(I), I from T"), "integer:41");
    LdbCloseTable(cur);
}

TEST_F(LdbTypes, TablesMadeByTheEngineRefuseWrongTypesFromLiteralSqlToo) {
    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    ASSERT_EQ(LdbPrepareSQL(st, "insert into T (I) values ('abc')"), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrSql);
    ASSERT_EQ(LdbPrepareSQL(st, "insert into T (B) values (7)"), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrSql);
    // A column added later keeps its type as well.
    RunSql(conn, "ALTER TABLE T ADD COLUMN N integer");
    ASSERT_EQ(LdbPrepareSQL(st, "insert into T (N) values ('x')"), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrSql);
    LdbCloseSQLStatement(st);
    EXPECT_EQ(Rows(), 0);
    std::uint16_t kept = 0, len = sizeof kept;
    ASSERT_EQ(LdbDDGetTableProperty(conn, "T", LdbDDTableTypesKept, &kept, &len), 0u) << LastErrorText();
    EXPECT_EQ(kept, 1);
}

TEST(LdbTypesOld, ATableMadeBeforeIsRefusedBoundValuesAndMovedOverByRetypingAColumn) {
    LdbTempFolder folder;
    const std::string file = folder.NewDatabase();
    {
        // Made without the engine's type checks, with values no type check
        // would let in.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "create table P (PFNo integer, PFDefExpFmt integer, PFSounds logical, PVValue integer);"
                               "insert into P values (1, 'abc', 'T', 2);"
                               "insert into P values (2, '5', 'yes', 'x');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    LdbHandle conn = 0;
    ASSERT_EQ(LdbConnect(file.c_str(), &conn), 0u);
    std::uint16_t kept = 1, len = sizeof kept;
    ASSERT_EQ(LdbDDGetTableProperty(conn, "P", LdbDDTableTypesKept, &kept, &len), 0u);
    EXPECT_EQ(kept, 0);
    // Bound values are refused by the declared type all the same.
    LdbHandle st = 0, cur = 0;
    ASSERT_EQ(LdbCreateSQLStatement(conn, &st), 0u);
    ASSERT_EQ(LdbPrepareSQL(st, "insert into P (PFNo, PFDefExpFmt) values (3, :p)"), 0u);
    ASSERT_EQ(LdbSetString(st, 1, "xyz", 3), 0u);
    EXPECT_EQ(LdbExecuteSQL(st, &cur), LdbErrConversion);
    LdbCloseSQLStatement(st);

    // Retyping a column moves the table over: every value in its type,
    // values that never were of it empty, and the types kept from then on.
    RunSql(conn, "ALTER TABLE P ALTER COLUMN PVValue PVValue Double");
    len = sizeof kept;
    ASSERT_EQ(LdbDDGetTableProperty(conn, "P", LdbDDTableTypesKept, &kept, &len), 0u);
    EXPECT_EQ(kept, 1);
    LdbDisconnect(conn);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string rows;
    sqlite3_exec(
        db, "select PFNo, quote(PFDefExpFmt), quote(PFSounds), quote(PVValue) from P order by PFNo",
        [](void* out, int n, char** values, char**) {
            for (int k = 0; k < n; ++k) *static_cast<std::string*>(out) += std::string(values[k]) + (k + 1 < n ? "|" : ";");
            return 0;
        },
        &rows, nullptr);
    EXPECT_EQ(rows, "1|NULL|1|2.0;2|5|1|NULL;");
    EXPECT_NE(sqlite3_exec(db, "insert into P (PFDefExpFmt) values ('abc')", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string check;
    sqlite3_exec(
        db, "pragma integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0];
            return 0;
        },
        &check, nullptr);
    EXPECT_EQ(check, "ok");
    sqlite3_close(db);
}

TEST_F(LdbTypes, TableSearchGivesEachTableWithItsFile) {
    RunSql(conn, "create table A (X integer)");
    char name[261], path[261];
    std::uint16_t len = sizeof name, pathLen = sizeof path;
    LdbHandle find = 0;
    ASSERT_EQ(LdbFindFirstTable62(conn, "", name, &len, path, &pathLen, &find), 0u) << LastErrorText();
    std::vector<std::string> names{name}, files{path};
    for (;;) {
        len = pathLen = sizeof name;
        LdbResult r = LdbFindNextTable62(conn, find, name, &len, path, &pathLen);
        if (r == LdbErrNoMoreTables) break;
        ASSERT_EQ(r, 0u) << LastErrorText();
        names.push_back(name);
        files.push_back(path);
    }
    EXPECT_EQ(LdbFindClose(conn, find), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "T"}));
    EXPECT_EQ(files, (std::vector<std::string>{file, file}));
    // Too small a buffer for the file reports the length needed and the
    // search stays where it was.
    len = sizeof name;
    pathLen = 4;
    ASSERT_EQ(LdbFindFirstTable62(conn, "", name, &len, path, &pathLen, &find), LdbErrInsufficientBuffer);
    EXPECT_EQ(pathLen, file.size() + 1);
    EXPECT_EQ(find, 0);
}

TEST_F(LdbTypes, ABookmarkTakenIsTheRecordToGoBackTo) {
    RunSql(conn, "insert into T (I) values (1)");
    RunSql(conn, "insert into T (I) values (2)");
    RunSql(conn, "insert into T (I) values (3)");
    LdbHandle cur = RunSql(conn, "select I from T order by I");
    LdbHandle mark = 0;
    ASSERT_EQ(LdbGotoTop(cur), 0u);
    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    ASSERT_EQ(LdbGetBookmark(cur, &mark), 0u) << LastErrorText();
    ASSERT_EQ(LdbGotoBottom(cur), 0u);
    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    EXPECT_EQ(LdbGetBookmark(cur, &mark), LdbErrNoCurrentRecord);
    ASSERT_EQ(LdbGotoTop(cur), 0u);
    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    ASSERT_EQ(LdbGetBookmark(cur, &mark), 0u);
    ASSERT_EQ(LdbGotoBottom(cur), 0u);
    ASSERT_EQ(LdbGotoBookmark(cur, static_cast<std::uint32_t>(mark)), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 2);
    LdbCloseTable(cur);
}

// Another program (the sqlite3 shell) holds the write lock for a while: a
// write waits for it when the wait is long enough, and otherwise fails
// saying the database is in use, without the statement's text.
TEST_F(LdbTypes, AWriteWaitsForAnotherProgramOrSaysTheDatabaseIsInUse) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "the sqlite3 shell is missing";
    LdbDisconnect(conn);
    conn = 0;
    // The other program says when it holds the lock and when it has let go
    // (in a file named after the hold, so a late word of one hold is never
    // taken for the next one's).
    auto doneFile = [&](const char* seconds) { return folder.path + "/done-" + seconds; };
    auto holdFor = [&](const char* seconds) {
        const std::string done = doneFile(seconds);
        const std::string ready = folder.path + "/ready";
        std::remove(ready.c_str());
        std::remove(done.c_str());
        const std::string command = "sqlite3 " + file + " \"begin immediate; insert into T (I) values (100);\" \".shell touch " +
                                    ready + "\" \".shell sleep " + seconds + "\" \"commit;\" \".shell touch " + done + "\" &";
        std::system(command.c_str());
        for (int k = 0; k < 500 && !std::filesystem::exists(ready); ++k) ::usleep(10000);
    };
    ASSERT_EQ(LdbConnect(file.c_str(), &conn), 0u);
    holdFor("1");
    EXPECT_EQ(WithParam("insert into T (I) values (:p)", "1"), 0u) << LastErrorText();
    EXPECT_EQ(Rows(), 2);

    // While it waits, the wait hook is called again and again (a program
    // paints its windows there), its steps counting from 0 for each wait.
    static std::vector<int> steps;
    steps.clear();
    ASSERT_EQ(LdbSetBusyWaitHook([](int step) {
                  steps.push_back(step);
                  return true;
              }),
              nullptr);
    ASSERT_EQ(LdbSetBusyTimeout(200), 0u);
    holdFor("2");
    EXPECT_EQ(WithParam("insert into T (I) values (:p)", "2"), LdbErrSql);
    ASSERT_GE(steps.size(), 5u);
    for (std::size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k], int(k));
    const std::string text = LastErrorText();
    EXPECT_NE(text.find("in use by another program"), std::string::npos) << text;
    EXPECT_EQ(text.find("insert"), std::string::npos) << text;

    // A hook that answers false ends the wait at its step, long before
    // the time-out, with the same failure.
    ASSERT_EQ(LdbSetBusyTimeout(30000), 0u);
    steps.clear();
    LdbSetBusyWaitHook([](int step) {
        steps.push_back(step);
        return step < 3;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LdbBeginTransaction(conn), LdbErrSql);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(LastErrorText().find("in use by another program"), std::string::npos) << LastErrorText();
    LdbSetBusyWaitHook(nullptr);
    // Its rows are counted once it has committed, however slow a busy
    // machine makes it.
    for (int k = 0; k < 3000 && !std::filesystem::exists(doneFile("2")); ++k) ::usleep(10000);
    EXPECT_EQ(Rows(), 3);
}

}  // namespace
