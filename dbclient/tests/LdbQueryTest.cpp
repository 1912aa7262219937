// TLdbQuery: SQL text and parameters, cursors and statements without
// result, statement reuse, master data sources, reading the rows again.

#include <sqlite3.h>

#include "dbclient/tests/DbTestSupport.h"
#include "platform/core/DateTime.h"
#include "platform/ldb/Ldb.h"

namespace {

// Each test starts from DbFixture's database plus an empty DataDetail table, so row counts and
// maximum IDs below begin from nothing.
class LdbQueryTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        Exec("create table DataDetail (DDID integer, DSID integer, DDValue Char(10), DDPoints Char(6))");
    }
};

TEST_F(LdbQueryTest, ParametersByNameAsStatementAndAsCursor) {
    // The text holds three :name parameters, and one of them follows the line break, so the
    // parameter list is built from the whole text.
    TLdbQuery* ins = NewQuery("insert into DataDetail (DDID, DSID, DDValue)\nvalues(:pDDID, :pDSID, :pDDVal)");
    ASSERT_EQ(ins->Params().Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        ins->ParamByName("pDDID")->SetAsInteger(i);
        // "pdsid" is found as "pDSID": the name lookup ignores case, since the loop completes
        // without throwing.
        ins->ParamByName("pdsid")->SetAsInteger(7);
        ins->ParamByName("pDDVal")->SetAsString(i == 2 ? "B" : "A");
        ins->ExecSQL();
        EXPECT_EQ(ins->RowsAffected(), 1);
    }
    // An unknown name throws EDatabaseError instead of answering a null parameter.
    EXPECT_THROW(ins->ParamByName("pMissing"), EDatabaseError);

    // Rows with DSID 7 and DDValue 'A' are IDs 1 and 3 (ID 2 got 'B'), so descending order yields
    // 3 first and then 1.
    TLdbQuery* sel = NewQuery("select * from DataDetail where DSID = :pDSID and DDValue = :v order by DDID desc");
    sel->ParamByName("pDSID")->SetAsInteger(7);
    sel->ParamByName("v")->SetAsString("A");
    sel->Open();
    EXPECT_EQ(sel->RecordCount(), 2);
    EXPECT_EQ(sel->FieldByName("DDID")->AsInteger(), 3);
    sel->Next();
    EXPECT_EQ(sel->FieldByName("DDID")->AsInteger(), 1);
    // A cursor reports -1 for RowsAffected, not the number of rows it read.
    EXPECT_EQ(sel->RowsAffected(), -1);

    TLdbQuery* del = NewQuery("delete from DataDetail where DSID = :pDSID");
    del->ParamByName("pDSID")->SetAsInteger(7);
    del->ExecSQL();
    // The delete reaches all three rows inserted above.
    EXPECT_EQ(del->RowsAffected(), 3);
}

TEST_F(LdbQueryTest, OpenNeedsACursorAndExecSqlTakesAnyStatement) {
    TLdbQuery* max = NewQuery("select max(DDID) as MaxID from DataDetail");
    max->Open();
    EXPECT_EQ(max->RecordCount(), 1);
    // Max over an empty table is one row holding null, not an empty result; AsInteger reads that
    // null as 0, so adding 1 gives the first ID, 1.
    EXPECT_TRUE(max->FieldByName("MaxID")->IsNull());
    EXPECT_EQ(max->FieldByName("MaxID")->AsInteger() + 1, 1);

    TLdbQuery* ins = NewQuery("insert into DataDetail (DDID) values (1)");
    // Open demands a statement that returns rows; for an insert it throws ELdbDatabaseError and
    // the query stays inactive.
    EXPECT_THROW(ins->Open(), ELdbDatabaseError);
    EXPECT_FALSE(ins->Active());
    ins->SQL().SetText("insert into DataDetail (DDID) values (2)");
    EXPECT_NO_THROW(ins->ExecSQL());
    // A SELECT passed to ExecSQL runs and its cursor is closed.
    TLdbQuery* sel = NewQuery("select * from DataDetail");
    EXPECT_NO_THROW(sel->ExecSQL());
    EXPECT_FALSE(sel->Active());
    // Closed and opened again so the maximum is recomputed and sees ID 2 written by ExecSQL.
    max->Close();
    max->Open();
    EXPECT_EQ(max->FieldByName("MaxID")->AsInteger(), 2);
}

TEST_F(LdbQueryTest, TheSameTextKeepsAnOpenQueryOpenAndTheStatementIsReused) {
    Exec("insert into DataDetail (DDID, DSID) values (1, 5)");
    Exec("insert into DataDetail (DDID, DSID) values (2, 6)");
    TLdbQuery* q = NewQuery("select * from DataDetail where DSID = :pDSID");
    q->ParamByName("pDSID")->SetAsInteger(5);
    q->Open();
    // The prepared statement handle is kept so that reopening can be compared against it.
    LdbHandle statement = q->StatementHandle();
    // Assigning text identical to the current text leaves the open query open.
    q->SetSQLText("select * from DataDetail where DSID = :pDSID");
    EXPECT_TRUE(q->Active());
    q->Close();
    // The value changes while closed; reopening reuses the same handle (checked next) yet binds 6,
    // so the row found is DDID 2.
    q->ParamByName("pDSID")->SetAsInteger(6);
    q->Open();
    EXPECT_EQ(q->StatementHandle(), statement);
    EXPECT_EQ(q->FieldByName("DDID")->AsInteger(), 2) << "prepared again with the new value";
    // A new text closes the query and keeps the values of parameters of the
    // same name.
    q->SetSQLText("select * from DataDetail where DSID = :pDSID order by DDID");
    EXPECT_FALSE(q->Active());
    // The value 6 survives the new text because that text has a parameter of the same name.
    EXPECT_EQ(q->ParamByName("pDSID")->AsInteger(), 6);
    // With ParamCheck off, new text does not rebuild the parameter list, so it still holds only
    // pDSID and not :other.
    q->ParamCheck = false;
    q->SQL().SetText("select * from DataDetail where DDID = :other");
    EXPECT_EQ(q->Params().Count(), 1);
    EXPECT_EQ(q->Params()[0]->Name(), "pDSID");
}

TEST_F(LdbQueryTest, ParameterKindsReachTheDatabaseAsTheirValues) {
    // One column per parameter kind, using the engine's type names.
    Exec("create table K (B logical, F double, C curdouble, D date, T time, Ts timestamp, L double, S char(10), "
         "N integer)");
    TLdbQuery* q = NewQuery("insert into K values (:b, :f, :c, :d, :t, :ts, :l, :s, :n)");
    q->ParamByName("b")->SetAsBoolean(true);
    q->ParamByName("f")->SetAsFloat(2.25);
    q->ParamByName("c")->SetAsCurrency(::Currency(12.5));
    q->ParamByName("d")->SetAsDate(EncodeDate(2000, 1, 1));
    // Half a day is noon, hence the '12:00:00.000' the check below expects.
    q->ParamByName("t")->SetAsTime(0.5);
    q->ParamByName("ts")->SetAsDateTime(EncodeDate(2024, 3, 5) + 0.5);
    q->ParamByName("l")->SetAsLargeInt(5000000000LL);
    q->ParamByName("s")->SetAsString("text");
    // Clear leaves the parameter null, matched by "N is null".
    q->ParamByName("n")->Clear();
    q->ExecSQL();
    // The single matching row shows each value was written in the form these literals equal: dates
    // as 'YYYY-MM-DD', times with milliseconds, the boolean as 1.
    EXPECT_EQ(Scalar("select count(*) from K where D = '2000-01-01' and T = '12:00:00.000' and "
                     "Ts = '2024-03-05 12:00:00.000' and B = 1 and F = 2.25 and C = 12.5 and L = 5000000000 "
                     "and S = 'text' and N is null"),
              "1");

    TLdbQuery* bad = NewQuery("select * from K where S = :s");
    bad->ParamByName("s")->SetDataType(ftUnknown);
    bad->ParamByName("s")->SetValue(Variant(std::string("x")));
    // Set again after SetValue so that, when Open binds it, the parameter holds a value but its
    // type is ftUnknown.
    bad->ParamByName("s")->SetDataType(ftUnknown);
    try {
        bad->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.Message, "The field named: 's' has the DataType of ftUnknown, which is invalid.");
    }
    // ftWideString is a named type, yet binding refuses it with a different message from the
    // ftUnknown case.
    bad->ParamByName("s")->SetDataType(ftWideString);
    try {
        bad->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.Message, "The field named: 's' has a DataType that is not supported.");
    }
}

// A date-time or time of day that rounds up to 24:00 is midnight of the
// next day, through parameters and through fields alike.
TEST_F(LdbQueryTest, InstantsAtTheEndOfADayRoundIntoTheNextDay) {
    Exec("create table E (N integer, T time, Ts timestamp)");
    // The last millisecond of a day, as a fraction of a day.
    const double lastTick = EncodeTime(23, 59, 59, 999);
    struct Case {
        double dayFraction;  // of 31 December 1999
        const char* time;
        const char* stamp;
    };
    // Offsets are fractions of a millisecond past the last tick: 0.4 stays at .999, while 0.5 and
    // 0.9 round up to 24:00, so the time column wraps to 00:00:00.000 and the stamp moves to
    // 2000-01-01.
    const Case cases[] = {
        {lastTick, "23:59:59.999", "1999-12-31 23:59:59.999"},
        {lastTick + 0.4 / 86400000.0, "23:59:59.999", "1999-12-31 23:59:59.999"},
        {lastTick + 0.5 / 86400000.0, "00:00:00.000", "2000-01-01 00:00:00.000"},
        {lastTick + 0.9 / 86400000.0, "00:00:00.000", "2000-01-01 00:00:00.000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        const TDateTime when = EncodeDate(1999, 12, 31) + c.dayFraction;
        TLdbQuery* q = NewQuery("insert into E values (:n, :t, :ts)");
        q->ParamByName("n")->SetAsInteger(++n);
        // SetAsTime receives the full date-time; only the time of day is expected in T.
        q->ParamByName("t")->SetAsTime(when);
        q->ParamByName("ts")->SetAsDateTime(when);
        q->ExecSQL();
        const std::string row = "select count(*) from E where N = " + std::to_string(n);
        EXPECT_EQ(Scalar(row + " and T = '" + c.time + "' and Ts = '" + c.stamp + "'"), "1");

        // A query on just this row, so the same instant is also written through a field instead of
        // a parameter.
        TLdbQuery* live = NewQuery("select * from E where N = " + std::to_string(n), true);
        live->Open();
        live->Edit();
        live->FieldByName("Ts")->SetAsDateTime(when);
        live->Post();
        // Writing through the field must round to the same stamp as the parameter path did.
        EXPECT_EQ(Scalar(row + " and Ts = '" + c.stamp + "'"), "1");
    }
}

TEST_F(LdbQueryTest, NamesPathsAndTableTypesAreChecked) {
    // Made without NewQuery, this query has no DatabaseName, and Open fails on that before running
    // the SQL.
    auto* q = new TLdbQuery(form.get());
    q->SQL().SetText("select * from DataDetail");
    try {
        q->Open();
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.Message, "The DatabaseName property has not been assigned a value.");
    }
    // A folder as DatabaseName: the query connects to that folder itself.
    q->SetDatabaseName(folder.path);
    // With a folder as DatabaseName, no Connection object is attached.
    EXPECT_EQ(q->Connection(), nullptr);
    q->SQL().SetText("create table Free (A integer)");
    q->ExecSQL();
    auto* other = new TLdbQuery(form.get());
    // The same folder written with a trailing slash reaches the table created through q.
    other->SetDatabaseName(folder.path + "/");
    other->SQL().SetText("select * from Free");
    EXPECT_NO_THROW(other->Open());
    try {
        // The NTX table type is refused when it is set, not later at Open.
        q->SetSourceTableType(ttAdsNTX);
        FAIL() << "no exception";
    } catch (const ELdbDatabaseError& e) {
        EXPECT_EQ(e.Message, "The TLdbQuery component does not support the NTX table type");
    }
    // Switching to the connection gives a statement on the connection.
    q->SetDatabaseName("LdbConnection1");
    q->SQL().SetText("select * from DataDetail");
    EXPECT_NO_THROW(q->Open());
    // Once the query is open on the connection, setting a folder name throws ELdbDatabaseError.
    EXPECT_THROW(q->SetDatabaseName(folder.path), ELdbDatabaseError);
}

TEST_F(LdbQueryTest, ADetailQueryFollowsItsMaster) {
    Exec("insert into DataDetail (DDID, DSID) values (1, 5)");
    Exec("insert into DataDetail (DDID, DSID) values (2, 5)");
    Exec("insert into DataDetail (DDID, DSID) values (3, 6)");
    Exec("create table DataSets (DSID integer)");
    Exec("insert into DataSets values (5)");
    Exec("insert into DataSets values (6)");
    TLdbQuery* master = NewQuery("select DSID from DataSets order by DSID");
    // The data source links the detail to the master; the detail's :DSID parameter takes its value
    // from the master's current row.
    TDataSource source;
    source.SetDataSet(master);
    TLdbQuery* detail = NewQuery("select * from DataDetail where DSID = :DSID");
    detail->SetDataSource(&source);
    master->Open();
    detail->Open();
    // The master's first row is DSID 5, which matches DDID 1 and 2.
    EXPECT_EQ(detail->RecordCount(), 2);
    // Moving the master runs the detail again: DSID 6 has only DDID 3.
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName("DDID")->AsInteger(), 3);
    TDataSource own;
    own.SetDataSet(detail);
    // A query cannot take a data source whose data set is the query itself.
    EXPECT_THROW(detail->SetDataSource(&own), ELdbDatabaseError);
    // Both links are dropped before the local data sources go out of scope, so no query is left
    // pointing at them.
    detail->SetDataSource(nullptr);
    source.SetDataSet(nullptr);
}

}  // namespace

// Reading a live query's rows again: the rows another connection wrote
// meanwhile appear, and a row the query showed that is gone goes. While
// another program holds the database whole, the statement fails before the
// query closes: it stays open on its rows and its record, editable, and
// the next Requery after the other program lets go reads the rows anew.
TEST_F(LdbQueryTest, RequeryReadsBeforeItClosesSoAFailureKeepsTheRowsShown) {
    // Three rows with DSID 1 and IDs 1 to 3.
    for (int i = 1; i <= 3; ++i) Exec("insert into DataDetail (DDID, DSID, DDValue) values (" + std::to_string(i) + ", 1, 'A')");
    TLdbQuery* list = NewQuery("select * from DataDetail where DSID = :pDSID order by DDID", true);
    list->ParamByName("pDSID")->SetAsInteger(1);
    list->Open();
    // The cursor sits on DDID 2 before the other connection writes.
    ASSERT_TRUE(list->Locate("DDID", Variant(2), 0));

    sqlite3* other = nullptr;
    // A second, plain sqlite3 connection on the same file, separate from the query's connection.
    ASSERT_EQ(sqlite3_open(conn->ConnectPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "delete from DataDetail where DDID = 3; insert into DataDetail (DDID, DSID) values (4, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    list->Requery();
    EXPECT_TRUE(list->Active());
    // Row 3 is gone and row 4 has arrived: rows 1, 2 and 4.
    EXPECT_EQ(list->RecordCount(), 3);
    list->Last();
    EXPECT_EQ(list->FieldByName("DDID")->AsInteger(), 4);
    // Back on row 2, so that the failing Requery below can show that the record is kept.
    ASSERT_TRUE(list->Locate("DDID", Variant(2), 0));

    // The exclusive transaction stays open on the other connection, so the query's statement
    // cannot read the table.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive; insert into DataDetail (DDID, DSID) values (5, 1)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // A short busy timeout makes the failing Requery throw quickly; it is restored to 30000
    // straight after, so later statements wait normally.
    ASSERT_EQ(LdbSetBusyTimeout(50), 0u);
    EXPECT_THROW(list->Requery(), EDatabaseError);
    LdbSetBusyTimeout(30000);
    // The failed Requery leaves the rows read earlier (1, 2, 4) and the record on row 2;
    // uncommitted row 5 is not shown.
    ASSERT_TRUE(list->Active());
    EXPECT_EQ(list->RecordCount(), 3);
    EXPECT_EQ(list->FieldByName("DDID")->AsInteger(), 2);
    list->Next();
    EXPECT_EQ(list->FieldByName("DDID")->AsInteger(), 4);

    // Committing makes row 5 visible, and closing releases the other connection's hold.
    ASSERT_EQ(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The kept rows remain editable: the cursor moved to row 4 above, and the post writes to row 4
    // in the database.
    list->Edit();
    list->FieldByName("DDValue")->SetAsString("B");
    list->Post();
    EXPECT_EQ(Scalar("select DDValue from DataDetail where DDID = 4"), "B");
    // Now the read succeeds: rows 1, 2, 4 and 5, with the cursor back on the first row rather than
    // the row it was on.
    list->Requery();
    EXPECT_EQ(list->RecordCount(), 4);
    EXPECT_EQ(list->FieldByName("DDID")->AsInteger(), 1);
}
