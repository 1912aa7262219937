// Cursors: field descriptions, record encodings, navigation, bookmarks and
// writing through a live cursor.

#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "platform/ldb/tests/LdbTestSupport.h"

namespace {

// Each test gets a fresh database in a temporary folder, with table Names holding rows ID 1 to 5
// named "N1" to "N5". The connection is closed after every test, so no cursor made from it
// outlives its test.
class LdbCursors : public ::testing::Test {
protected:
    void SetUp() override {
        // Local connection with an empty user name and password. A nonzero result stops the test
        // at once, because every later call needs conn.
        ASSERT_EQ(LdbConnect60(folder.NewDatabase().c_str(), LdbServerLocal, "", "", 0, &conn), 0u);
        RunSql(conn, "create table Names (ID integer, Name char(8))");
        // One insert per row, so the five rows are created in ID order and record numbers match
        // IDs when no order is given.
        for (int i = 1; i <= 5; ++i)
            RunSql(conn, "insert into Names values (" + std::to_string(i) + ", 'N" + std::to_string(i) + "')");
    }
    void TearDown() override { LdbDisconnect(conn); }

    // The IDs of the visible records from the top, by skipping.
    std::string Walk(LdbHandle cur) {
        std::string out;
        // Each walk starts again from the top and leaves the cursor at end of file. On a live
        // cursor this move also writes a pending append, which the append tests rely on.
        LdbGotoTop(cur);
        while (!AtEof(cur)) {
            // Field 1 is read as a 4-byte integer, so Walk only suits cursors whose first field is
            // the integer ID.
            out += (out.empty() ? "" : " ") + std::to_string(RecordValue<std::int32_t>(cur, 1));
            LdbSkip(cur, 1);
        }
        return out;
    }

    LdbTempFolder folder;
    LdbHandle conn = 0;
};

// The expected engine description of one declared column type. Decimals are expected to be 0 for
// every case except numeric.
struct TypeCase {
    const char* declared;
    std::uint16_t type;
    std::uint32_t length;
    std::uint16_t decimals;
};

TEST_F(LdbCursors, DeclaredTypesGiveEngineTypesLengthsAndOffsets) {
    // Memo, blob and image all take 9 record bytes whatever their content, which is kept beside
    // the record.
    const TypeCase cases[] = {
        {"logical", LdbTypeLogical, 1, 0},     {"numeric(6,2)", LdbTypeNumeric, 6, 2},
        {"Date", LdbTypeDate, 4, 0},           {"CHAR(30)", LdbTypeString, 30, 0},
        {"Memo", LdbTypeMemo, 9, 0},           {"blob", LdbTypeBinary, 9, 0},
        {"image", LdbTypeImage, 9, 0},         {"raw(3)", LdbTypeRaw, 3, 0},
        {"Double", LdbTypeDouble, 8, 0},       {"Integer", LdbTypeInteger, 4, 0},
        {"short", LdbTypeShort, 2, 0},         {"time", LdbTypeTime, 4, 0},
        {"timestamp", LdbTypeTimeStamp, 8, 0}, {"curdouble", LdbTypeCurDouble, 8, 0},
        {"money", LdbTypeMoney, 8, 0},
    };
    std::string ddl = "create table Types (";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ddl += (i ? ", C" : "C") + std::to_string(i) + " " + cases[i].declared;
    RunSql(conn, ddl + ")");
    LdbHandle cur = RunSql(conn, "select * from Types");
    ASSERT_EQ(FieldCount(cur), std::size(cases));
    std::uint32_t expectedOffset = 0;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].declared);
        // decimals starts at 9, so a call that leaves it unset cannot pass for the expected 0.
        std::uint16_t type = 0, decimals = 9;
        std::uint32_t length = 0;
        EXPECT_EQ(LdbGetFieldType(cur, i + 1, &type), 0u);
        EXPECT_EQ(LdbGetFieldLength(cur, i + 1, &length), 0u);
        EXPECT_EQ(LdbGetFieldDecimals(cur, i + 1, &decimals), 0u);
        EXPECT_EQ(type, cases[i].type);
        EXPECT_EQ(length, cases[i].length);
        EXPECT_EQ(decimals, cases[i].decimals);
        // Fields lie back to back in declaration order: logical at 0, numeric(6,2) at 1, Date at
        // 7, CHAR(30) at 11, Memo at 41, and so on.
        EXPECT_EQ(OffsetOf(cur, i + 1), expectedOffset);
        expectedOffset += length;
    }
    std::uint32_t recordLength = 0;
    LdbGetRecordLength(cur, &recordLength);
    // The record length is the sum of the field lengths, 113 bytes for these fifteen cases, with
    // no padding.
    EXPECT_EQ(recordLength, expectedOffset);
}

TEST_F(LdbCursors, ValuesAreEncodedInTheRecordAndNullsAreMarked) {
    RunSql(conn,
           "create table V (L logical, N numeric(6,2), D date, S char(4), M memo, F double, I integer, Sh short, "
           "T time, Ts timestamp, Mo money)");
    RunSql(conn,
           "insert into V values (1, 123.456, '2000-01-01', 'abcdef', 'memo text', 2.5, -7, 300, '12:00:00', "
           "'2000-01-01 00:00:01.5', 12.3456)");
    // A default-values row leaves every column null, giving the second record.
    RunSql(conn, "insert into V default values");
    LdbHandle cur = RunSql(conn, "select * from V");
    ASSERT_EQ(LdbGotoTop(cur), 0u);
    std::vector<char> rec = RecordOf(cur);
    auto at = [&](std::uint32_t f) { return rec.data() + OffsetOf(cur, f); };
    EXPECT_EQ(*at(1), 'T');
    // numeric(6,2) is kept as 6 text characters rounded to two decimals, so 123.456 becomes
    // "123.46".
    EXPECT_EQ(std::string(at(2), 6), "123.46");
    // Dates are Julian day numbers; 2000-01-01 is day 2451545.
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 3), 2451545);
    // char(4) keeps only the first 4 bytes of "abcdef".
    EXPECT_EQ(std::string(at(4), 4), "abcd");
    // A memo field's record bytes read -1 as an integer, while its text comes through StringField
    // rather than from the record.
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 5), -1);
    EXPECT_EQ(StringField(cur, 5), "memo text");
    EXPECT_EQ(RecordValue<double>(cur, 6), 2.5);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 7), -7);
    EXPECT_EQ(RecordValue<std::int16_t>(cur, 8), 300);
    // Times are milliseconds since midnight: 12 × 3 600 000 = 43 200 000.
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 9), 43200000);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 10), 2451545);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 10 + 0) + 0, 2451545);
    std::int32_t tsMs;
    // A timestamp is the Julian day in its first four bytes and milliseconds in the next four, so
    // the .5 second of 00:00:01.5 gives 1500.
    std::memcpy(&tsMs, at(10) + 4, 4);
    EXPECT_EQ(tsMs, 1500);
    // Money is a 64-bit integer scaled by 10 000, so 12.3456 becomes 123456.
    EXPECT_EQ(RecordValue<std::int64_t>(cur, 11), 123456);
    for (std::uint32_t f = 1; f <= 11; ++f) EXPECT_FALSE(IsEmptyField(cur, f)) << f;

    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    rec = RecordOf(cur);
    for (std::uint32_t f = 1; f <= 11; ++f) EXPECT_TRUE(IsEmptyField(cur, f)) << f;
    // Null markers differ by type: a blank logical, the minimum of each integer width, -1 for a
    // time, and the 64-bit minimum for money.
    EXPECT_EQ(*at(1), ' ');
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 7), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(RecordValue<std::int16_t>(cur, 8), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 9), -1);
    EXPECT_EQ(RecordValue<std::int64_t>(cur, 11), std::numeric_limits<std::int64_t>::min());
    std::uint32_t words[2];
    // The null double is checked as two 32-bit words in memory order, not as a double value.
    std::memcpy(words, at(6), 8);
    EXPECT_EQ(words[0], 32u);
    EXPECT_EQ(words[1], 0x80000000u);

    // A cleared record buffer is the same all-null record.
    std::vector<char> cleared(rec.size(), 'x');
    ASSERT_EQ(LdbClearRecordBuffer(cur, cleared.data(), static_cast<std::uint32_t>(cleared.size())), 0u);
    EXPECT_EQ(cleared, rec);
}

TEST_F(LdbCursors, ExpressionColumnsTakeTheirTypeFromTheirValues) {
    // Columns without a declared type take it from their values: max over integers stays integer,
    // concatenation gives a string, and avg gives a double.
    LdbHandle cur = RunSql(conn, "select max(ID) as MaxNo, 'x' || Name as Label, avg(ID) as A from Names");
    std::uint16_t type = 0;
    LdbGetFieldType(cur, 1, &type);
    EXPECT_EQ(type, LdbTypeInteger);
    LdbGetFieldType(cur, 2, &type);
    EXPECT_EQ(type, LdbTypeString);
    LdbGetFieldType(cur, 3, &type);
    EXPECT_EQ(type, LdbTypeDouble);
    ASSERT_EQ(LdbGotoTop(cur), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 5);

    // The maximum of an empty table is one null row.
    RunSql(conn, "create table Empty (PFNo integer)");
    // An aggregate over no rows still yields one row, whose field reads as null.
    cur = RunSql(conn, "select Max(PFNo) as MaxNo from Empty");
    EXPECT_EQ(RecordCount(cur), 1u);
    LdbGotoTop(cur);
    EXPECT_TRUE(IsEmptyField(cur, 1));

    // Names stay unique.
    cur = RunSql(conn, "select ID, ID from Names");
    char name[32];
    std::uint16_t len = sizeof name;
    LdbGetFieldName(cur, 2, name, &len);
    EXPECT_STREQ(name, "ID_1");
}

TEST_F(LdbCursors, NavigationStopsAtBothEnds) {
    // Descending order, so record 1 holds ID 5 and record 5 holds ID 1.
    LdbHandle cur = RunSql(conn, "select * from Names order by ID desc");
    // A new cursor stands before the first record, so no record can be read until it moves.
    EXPECT_TRUE(AtBof(cur));
    EXPECT_FALSE(AtEof(cur));
    std::uint32_t len = 64;
    char rec[64];
    EXPECT_EQ(LdbGetRecord(cur, rec, &len), LdbErrNoCurrentRecord);
    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 5);
    EXPECT_EQ(RecNo(cur), 1u);
    // Three skips from record 1 reach record 4, which is ID 2.
    ASSERT_EQ(LdbSkip(cur, 3), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 2);
    // Skipping past the end stops at end of file with record number 0 and reports no error.
    ASSERT_EQ(LdbSkip(cur, 5), 0u);
    EXPECT_TRUE(AtEof(cur));
    EXPECT_EQ(RecNo(cur), 0u);
    // One step back from end of file lands on the last record, ID 1.
    ASSERT_EQ(LdbSkip(cur, -1), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 1);
    ASSERT_EQ(LdbSkip(cur, -10), 0u);
    EXPECT_TRUE(AtBof(cur));
    ASSERT_EQ(LdbGotoBottom(cur), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 1);
    ASSERT_EQ(LdbGotoRecord(cur, 2), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 4);
    // A record number beyond the count is an error, not a move to an end.
    EXPECT_EQ(LdbGotoRecord(cur, 99), LdbErrNoCurrentRecord);
    EXPECT_EQ(RecordCount(cur), 5u);

    // An empty result is at both ends from the start and stays there after GotoTop.
    LdbHandle none = RunSql(conn, "select * from Names where ID > 99");
    EXPECT_TRUE(AtBof(none));
    EXPECT_TRUE(AtEof(none));
    LdbGotoTop(none);
    EXPECT_TRUE(AtEof(none));
    EXPECT_TRUE(AtBof(none));
}

TEST_F(LdbCursors, BookmarksCarryTheRecordNumberAndCompareByOrder) {
    LdbHandle cur = RunSql(conn, "select * from Names");
    std::uint32_t length = 0;
    LdbGetBookmarkLength(cur, &length);
    // Bookmarks are 8 bytes, and their first four hold the record number, so record 4 gives 4.
    ASSERT_EQ(length, 8u);
    char b2[8], b4[8];
    std::uint32_t len = 8;
    // No bookmark can be taken before the cursor stands on a record.
    EXPECT_EQ(LdbGetBookmark60(cur, b2, &len), LdbErrNoCurrentRecord);
    LdbGotoRecord(cur, 2);
    ASSERT_EQ(LdbGetBookmark60(cur, b2, &len), 0u);
    LdbGotoRecord(cur, 4);
    ASSERT_EQ(LdbGetBookmark60(cur, b4, &len), 0u);
    std::uint32_t recno;
    std::memcpy(&recno, b4, 4);
    EXPECT_EQ(recno, 4u);
    std::int32_t order = 0;
    // Bookmarks compare by record number: 2 against 4 is negative, reversed it is positive, and
    // equal bookmarks give zero.
    ASSERT_EQ(LdbCompareBookmarks(b2, b4, &order), 0u);
    EXPECT_LT(order, 0);
    ASSERT_EQ(LdbCompareBookmarks(b4, b2, &order), 0u);
    EXPECT_GT(order, 0);
    ASSERT_EQ(LdbCompareBookmarks(b2, b2, &order), 0u);
    EXPECT_EQ(order, 0);
    // GotoBookmark takes the record number itself, not the bookmark bytes. A number beyond the
    // five records gives no current record.
    ASSERT_EQ(LdbGotoBookmark(cur, 2), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 2);
    EXPECT_EQ(LdbGotoBookmark(cur, 77), LdbErrNoCurrentRecord);
}

TEST_F(LdbCursors, StaticCursorsRefuseChanges) {
    LdbHandle cur = RunSql(conn, "select * from Names");
    std::uint16_t live = 9;
    // Peek reports 0 for a static cursor and 1 for a live one.
    LdbSqlPeekStatement(cur, &live);
    EXPECT_EQ(live, 0);
    std::uint32_t options = 0;
    LdbGetTableOpenOptions(cur, &options);
    EXPECT_EQ(options, LdbOpenReadOnly);
    LdbGotoTop(cur);
    // Locking a static cursor has its own error, while append and delete report permission denied.
    EXPECT_EQ(LdbLockRecord(cur, 1), LdbErrStaticCursor);
    EXPECT_EQ(LdbAppendRecord(cur), LdbErrPermissionDenied);
    EXPECT_EQ(LdbDeleteRecord(cur), LdbErrPermissionDenied);
    // Asking for live rows of a join still gives a static cursor.
    cur = RunSql(conn, "select a.ID from Names a, Names b where a.ID = b.ID", true);
    LdbSqlPeekStatement(cur, &live);
    EXPECT_EQ(live, 0);
    cur = RunSql(conn, "select distinct Name from Names", true);
    LdbSqlPeekStatement(cur, &live);
    EXPECT_EQ(live, 0);
}

TEST_F(LdbCursors, LiveCursorAppendsWhereTheCursorStandsAndWritesThrough) {
    // The third RunSql argument asks for live rows. An alias, a where clause and an order by on
    // one table still give a live cursor, whose options are update and insert rights.
    LdbHandle cur = RunSql(conn, "select * from Names N where ID > 0 order by ID", true);
    std::uint16_t live = 0;
    LdbSqlPeekStatement(cur, &live);
    ASSERT_EQ(live, 1);
    std::uint32_t options = 0;
    LdbGetTableOpenOptions(cur, &options);
    EXPECT_EQ(options, LdbOpenUpdateRight | LdbOpenInsertRight);

    ASSERT_EQ(LdbGotoRecord(cur, 2), 0u);
    // Appending while on record 2 places the new record there, so the walk shows it before ID 2.
    // Its record number, 6, still follows the existing five.
    ASSERT_EQ(LdbAppendRecord(cur), 0u);
    std::int32_t id = 10;
    // SetFieldRaw takes the field's record encoding, here the 4 bytes of an integer.
    ASSERT_EQ(LdbSetFieldRaw(cur, 1, &id, 4), 0u);
    // The trailing blanks of "Ten  " are not stored; the table reads back "Ten".
    ASSERT_EQ(LdbSetField(cur, 2, "Ten  ", 5), 0u);
    ASSERT_EQ(LdbWriteRecord(cur), 0u) << LastErrorText();
    EXPECT_EQ(RecNo(cur), 6u);
    EXPECT_EQ(Walk(cur), "1 10 2 3 4 5");
    LdbHandle check = RunSql(conn, "select Name from Names where ID = 10");
    LdbGotoTop(check);
    EXPECT_EQ(StringField(check, 1), "Ten");

    // An append at the end is written when the cursor moves on.
    LdbGotoBottom(cur);
    LdbSkip(cur, 1);
    ASSERT_EQ(LdbAppendRecord(cur), 0u);
    id = 11;
    ASSERT_EQ(LdbSetFieldRaw(cur, 1, &id, 4), 0u);
    EXPECT_EQ(Walk(cur), "1 10 2 3 4 5 11");
    check = RunSql(conn, "select count(*) from Names");
    LdbGotoTop(check);
    EXPECT_EQ(RecordValue<std::int32_t>(check, 1), 7);
}

TEST_F(LdbCursors, CancelDropsAnUnwrittenAppendAndRestoresAnEdit) {
    LdbHandle cur = RunSql(conn, "select * from Names", true);
    // Cancel with nothing pending is an error, not a no-op.
    EXPECT_EQ(LdbCancelUpdate(cur), LdbErrNoUpdatePending);
    LdbGotoBottom(cur);
    LdbSkip(cur, 1);
    ASSERT_EQ(LdbAppendRecord(cur), 0u);
    std::int32_t id = 6;
    LdbSetFieldRaw(cur, 1, &id, 4);
    // Cancelling an unwritten append drops it, so the count stays at 5.
    ASSERT_EQ(LdbCancelUpdate(cur), 0u);
    EXPECT_EQ(RecordCount(cur), 5u);

    ASSERT_EQ(LdbGotoRecord(cur, 3), 0u);
    ASSERT_EQ(LdbLockRecord(cur, 3), 0u);
    ASSERT_EQ(LdbSetField(cur, 2, "Changed", 7), 0u);
    EXPECT_EQ(StringField(cur, 2), "Changed");
    // Cancelling an edit puts back the value read from the table.
    ASSERT_EQ(LdbCancelUpdate(cur), 0u);
    EXPECT_EQ(StringField(cur, 2), "N3");
    // "TooLongName" is 11 bytes against char(8), so it is refused, and the error text names the
    // column.
    EXPECT_EQ(LdbSetField(cur, 2, "TooLongName", 11), LdbErrValueTooLong);
    EXPECT_NE(LastErrorText().find("column \"Name\""), std::string::npos);
    LdbCancelUpdate(cur);

    LdbHandle check = RunSql(conn, "select count(*) from Names");
    LdbGotoTop(check);
    EXPECT_EQ(RecordValue<std::int32_t>(check, 1), 5);
}

TEST_F(LdbCursors, EditsAndDeletesReachTheTableAndDeletedRecordsAreSkipped) {
    // Field Label comes from column Name, so writes through it change Name.
    LdbHandle cur = RunSql(conn, "select ID, Name as Label from Names", true);
    ASSERT_EQ(LdbGotoRecord(cur, 2), 0u);
    // Emptying a field and writing makes the column null, as the check of ID 2 shows below.
    ASSERT_EQ(LdbSetEmpty(cur, 2), 0u);
    ASSERT_EQ(LdbWriteRecord(cur), 0u);
    ASSERT_EQ(LdbGotoRecord(cur, 3), 0u);
    ASSERT_EQ(LdbDeleteRecord(cur), 0u);
    ASSERT_EQ(LdbWriteRecord(cur), 0u);
    // The record just deleted stays current, but it reports as deleted and not visible.
    std::uint16_t flag = 9;
    LdbIsRecordVisible(cur, &flag);
    EXPECT_EQ(flag, 0);
    LdbIsRecordDeleted(cur, &flag);
    EXPECT_EQ(flag, 1);
    // A bookmark to a deleted record reports it as deleted. Walks and the record count both skip
    // it, leaving 4 records.
    EXPECT_EQ(LdbGotoBookmark(cur, 3), LdbErrRecordDeleted);
    EXPECT_EQ(Walk(cur), "1 2 4 5");
    EXPECT_EQ(RecordCount(cur), 4u);

    LdbHandle check = RunSql(conn, "select ID, Name is null from Names order by ID");
    EXPECT_EQ(RecordCount(check), 4u);
    LdbGotoRecord(check, 2);
    EXPECT_EQ(RecordValue<std::int32_t>(check, 1), 2);
    EXPECT_EQ(RecordValue<std::int32_t>(check, 2), 1);
}

TEST_F(LdbCursors, RefreshRereadsALiveRecordAndReportsOneDeletedElsewhere) {
    LdbHandle cur = RunSql(conn, "select * from Names", true);
    LdbGotoRecord(cur, 1);
    // This update goes through another statement. The live cursor keeps showing its copy "N1"
    // until it is refreshed.
    RunSql(conn, "update Names set Name = 'New' where ID = 1");
    EXPECT_EQ(StringField(cur, 2), "N1");
    ASSERT_EQ(LdbRefreshRecord(cur), 0u);
    EXPECT_EQ(StringField(cur, 2), "New");
    RunSql(conn, "delete from Names where ID = 1");
    // Once the row is deleted elsewhere, refresh reports it as deleted and the walk skips it.
    EXPECT_EQ(LdbRefreshRecord(cur), LdbErrRecordDeleted);
    EXPECT_EQ(Walk(cur), "2 3 4 5");
}

// A value its declared column type cannot hold (left by a program that did
// not keep the types) never reads as null: the field takes its type from
// the values instead.
TEST_F(LdbCursors, ValuesThatDoNotFitTheDeclaredTypeKeepTheirValue) {
    sqlite3* db = nullptr;
    // Writes straight through SQLite into the database file the connection reads. This bypasses
    // the engine's conversions, so the rows keep values their declared types refuse.
    ASSERT_EQ(sqlite3_open((folder.path + "/DataDB.ldd").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table Wide (I integer, Big bigint, S char(3), N integer);"
                           "insert into Wide values (9876543210, -9876543210, 'abcdef', 'x12')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LdbHandle cur = RunSql(conn, "select * from Wide");
    LdbGotoTop(cur);
    struct Case {
        std::uint32_t field;
        std::uint16_t type;
        std::uint32_t length;
    } cases[] = {{1, LdbTypeLongLong, 8}, {2, LdbTypeLongLong, 8}, {3, LdbTypeString, 6}, {4, LdbTypeString, 3}};
    for (const auto& c : cases) {
        std::uint16_t type = 0;
        std::uint32_t length = 0;
        LdbGetFieldType(cur, c.field, &type);
        LdbGetFieldLength(cur, c.field, &length);
        EXPECT_EQ(type, c.type) << c.field;
        EXPECT_EQ(length, c.length) << c.field;
        EXPECT_FALSE(IsEmptyField(cur, c.field)) << c.field;
    }
    EXPECT_EQ(RecordValue<std::int64_t>(cur, 1), 9876543210LL);
    EXPECT_EQ(RecordValue<std::int64_t>(cur, 2), -9876543210LL);
    EXPECT_EQ(StringField(cur, 3), "abcdef");
    EXPECT_EQ(StringField(cur, 4), "x12");
    // A 64-bit field written raw through a live cursor stores the exact value.
    LdbHandle live = RunSql(conn, "select * from Wide", true);
    LdbGotoTop(live);
    // 1 << 40 needs more than 32 bits, so reading it back exactly shows that all 8 raw bytes were
    // stored.
    std::int64_t v = 1LL << 40;
    ASSERT_EQ(LdbSetFieldRaw(live, 2, &v, 8), 0u) << LastErrorText();
    ASSERT_EQ(LdbWriteRecord(live), 0u) << LastErrorText();
    LdbHandle again = RunSql(conn, "select Big from Wide");
    LdbGotoTop(again);
    EXPECT_EQ(RecordValue<std::int64_t>(again, 1), 1LL << 40);
}

}  // namespace

TEST_F(LdbCursors, AClonedCursorMovesOnItsOwnAndSeesWhatIsWrittenThroughTheFirst) {
    LdbHandle cur = RunSql(conn, "select * from Names", true);
    LdbHandle clone = 0;
    // A clone of a live cursor is itself read-only but shares the table's rows.
    ASSERT_EQ(LdbCloneCursor(cur, &clone), 0u);
    std::uint16_t live = 1;
    ASSERT_EQ(LdbSqlPeekStatement(clone, &live), 0u);
    EXPECT_EQ(live, 0) << "a clone is read-only";
    // Each cursor keeps its own place.
    LdbGotoTop(cur);
    // Moving cur to record 3 leaves the clone alone; the clone walks from its own top.
    LdbSkip(cur, 2);
    EXPECT_EQ(Walk(clone), "1 2 3 4 5");
    EXPECT_EQ(RecordValue<std::int32_t>(cur, 1), 3);
    // A bookmark of either cursor finds the record in the other.
    std::uint32_t recno = 0;
    // The record number, taken with filters ignored, serves as a bookmark in the clone.
    ASSERT_EQ(LdbGetRecordNum(cur, LdbIgnoreFilters, &recno), 0u);
    ASSERT_EQ(LdbGotoBookmark(clone, recno), 0u);
    EXPECT_EQ(RecordValue<std::int32_t>(clone, 1), 3);
    // Deleted and appended through the first cursor: the clone stays on
    // its record and walks what is there now.
    ASSERT_EQ(LdbDeleteRecord(cur), 0u);
    ASSERT_EQ(LdbGotoBottom(cur), 0u);
    ASSERT_EQ(LdbSkip(cur, 1), 0u);
    ASSERT_EQ(LdbAppendRecord(cur), 0u);
    EXPECT_EQ(Walk(clone), "1 2 4 5") << "a record being appended is not shown yet";
    std::int32_t six = 6;
    ASSERT_EQ(LdbSetFieldRaw(cur, 1, &six, sizeof six), 0u) << LastErrorText();
    ASSERT_EQ(LdbWriteRecord(cur), 0u) << LastErrorText();
    EXPECT_EQ(Walk(clone), "1 2 4 5 6");
    EXPECT_EQ(LdbDeleteRecord(clone), LdbErrPermissionDenied);
    // A null output pointer is an invalid argument, and handle 0 is an invalid handle.
    EXPECT_EQ(LdbCloneCursor(cur, nullptr), LdbErrInvalidArgument);
    EXPECT_EQ(LdbCloneCursor(0, &clone), LdbErrInvalidHandle);
}
