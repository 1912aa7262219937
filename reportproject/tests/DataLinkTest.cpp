// The engine side of data-link drivers against a scripted fake driver:
// blocks filled and read back, failures logged and never raised, and
// driver answers that do not fit refused.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/core/Exception.h"
#include "reportproject/VzDLBase.h"
#include "reportproject/VzInit.h"

namespace {

// Scripted driver: public fields set what each call answers and record the handles it was asked to
// close, so tests can steer the engine and inspect it.
class FakeDriver : public TDataLinkDriver {
public:
    // A non-zero OpenResult makes the connection open fail; OpenHandle is handed back either way.
    std::int32_t OpenResult = 0, OpenHandle = 7;
    std::int32_t FieldCount = 2;
    int Rows = 2;
    int Pos = 0;
    bool ThrowOnNext = false;
    std::vector<std::int32_t> Closed, ResultSetsClosed;
    int EofCalls = 0;
    // Two field descriptors; the null entries check that a missing full name or description is
    // accepted.
    TDLFieldDescriptor Fields[2] = {{"ID", 1, 4, "T.ID", nullptr}, {"Name", 0, 20, nullptr, "the name"}};
    std::vector<std::uint8_t> Row{1, 2, 3};
    std::string LastSource;

    // Records each closed connection handle so tests can check that a handle is closed exactly
    // once.
    void ConnectionClose(TDLHandleBlock& b) override { Closed.push_back(b.Handle); }
    void DataConnectionOpen(TDLConnectionOpenBlock& b) override {
        LastSource = std::string(b.DataSource) + "|" + b.UserName + "|" + b.Password;
        b.Result = OpenResult;
        b.Connection = OpenHandle;
    }
    void GetErrorText(TDLErrorTextBlock& b) override {
        // Static so the C string handed back stays valid after the call returns; each call
        // overwrites the previous text.
        static std::string text;
        text = "failure of handle " + std::to_string(b.Handle);
        b.Text = text.c_str();
    }
    void DataResultSetClose(TDLHandleBlock& b) override { ResultSetsClosed.push_back(b.Handle); }
    // Counts calls so a test can show that the engine remembers the end state instead of asking
    // the driver again.
    void DataResultSetEOF(TDLEofBlock& b) override {
        ++EofCalls;
        b.AtEnd = Pos >= Rows;
    }
    void DataResultSetFirst(TDLHandleBlock&) override { Pos = 0; }
    void DataResultSetGetRow(TDLGetRowBlock& b) override {
        // The first byte carries the position, and every row shares one buffer, so the check that
        // rows differ holds only if each row is copied out before the next fetch.
        Row[0] = std::uint8_t(Pos);
        b.Row = Row.data();
        b.RowSize = std::int32_t(Row.size());
    }
    void DataResultSetNext(TDLHandleBlock&) override {
        // A driver call that throws; the engine is expected to catch it and log its message.
        if (ThrowOnNext) throw std::runtime_error("lost the server");
        ++Pos;
    }
    void DataResultSetOpen(TDLResultSetOpenBlock& b) override {
        // Always answers result set 11; a zero field count gives a null field array.
        b.ResultSet = 11;
        b.FieldCount = FieldCount;
        b.Fields = FieldCount > 0 ? Fields : nullptr;
    }
};

// Every row from First to the end, as the driver handed them over.
std::vector<std::vector<std::uint8_t>> ReadRows(TDataResultSet& rs) {
    // Runs First, then reads until Eof; a GetRow failure before the end is reported as a test
    // failure and stops the loop so it cannot spin.
    std::vector<std::vector<std::uint8_t>> rows;
    rs.First();
    // The row vector lives in the loop header and is refilled by GetRow on each pass; push_back
    // stores a copy.
    for (std::vector<std::uint8_t> row; !rs.Eof(); rs.Next()) {
        if (!rs.GetRow(row)) {
            ADD_FAILURE() << "no row before the end";
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

struct DataLink : ::testing::Test {
    // Shared ownership: the driver table keeps one reference and the fixture keeps another to
    // script and inspect the driver.
    std::shared_ptr<FakeDriver> Driver = std::make_shared<FakeDriver>();
    std::vector<std::pair<std::string, std::string>> Logged;
    void SetUp() override {
        // Replaces the whole driver table with the single fake, installed under type SQLT, and
        // routes every log line into Logged.
        DataLinkDrivers() = {{"SQLT", "Test Link", true, Driver}};
        DataLinkLog() = [this](const std::string& op, const std::string& msg) { Logged.emplace_back(op, msg); };
    }
    // Clears the global table and log sink so later tests neither see this fixture's driver nor
    // call a lambda that captured a dead fixture.
    void TearDown() override {
        DataLinkDrivers().clear();
        DataLinkLog() = nullptr;
    }
};

}  // namespace

TEST_F(DataLink, RowsFlowThroughAnOpenResultSet) {
    auto c = FindLink("SQLT");
    c->DataSource = "db";
    c->UserName = "u";
    c->Password = "p";
    // Open passes source, user and password to the driver, recorded here as db|u|p, and stores the
    // returned handle 7.
    c->Open();
    EXPECT_EQ(c->Handle, 7);
    EXPECT_EQ(Driver->LastSource, "db|u|p");
    {
        TDataResultSet rs(*c, "select 1");
        rs.Open();
        ASSERT_EQ(rs.FieldCount(), 2u);
        EXPECT_EQ(rs.Fields[0].FullName, "T.ID");
        EXPECT_EQ(rs.Fields[1].Description, "the name");
        EXPECT_EQ(rs.Fields[1].Size, 20);
        // Transfer holds one byte per field, both set to 1 for these two fields.
        EXPECT_EQ(rs.Transfer, std::vector<std::uint8_t>(2, 1));
        const auto rows = ReadRows(rs);
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], i);
    }
    // Leaving the block destroyed the result set, which closed its handle 11.
    EXPECT_EQ(Driver->ResultSetsClosed, std::vector<std::int32_t>{11});
    // Dropping the last reference closes connection handle 7.
    c.reset();
    EXPECT_EQ(Driver->Closed, std::vector<std::int32_t>{7});
    EXPECT_TRUE(Logged.empty());
}

TEST_F(DataLink, FailuresAreLoggedNotRaised) {
    // The open reports failure 5 yet still hands back handle 3, so the engine must fetch the error
    // text for 3 and then close it.
    Driver->OpenResult = 5;
    Driver->OpenHandle = 3;
    auto c = FindLink("SQLT");
    c->Open();
    // On failure the handle is reset to -1 and nothing is thrown.
    EXPECT_EQ(c->Handle, -1);
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_EQ(Logged[0].first, "DataConnectionOpen");
    EXPECT_EQ(Logged[0].second, "failure of handle 3");
    EXPECT_EQ(Driver->Closed, std::vector<std::int32_t>{3});

    TDataResultSet rs(*c, "select 1");
    rs.Open();  // the driver answers, but the view on a dead connection still reports at end
    rs.Close();
    // After Close the result set reports end of data.
    EXPECT_TRUE(rs.Eof());
    const int calls = Driver->EofCalls;
    // A second Eof does not reach the driver, as the unchanged call count shows.
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(Driver->EofCalls, calls);

    Driver->OpenResult = 0;
    c->Open();
    Driver->ThrowOnNext = true;
    TDataResultSet live(*c, "q");
    live.Open();
    // Next throws inside the driver; the exception is caught and its message logged under the
    // operation name.
    live.Next();
    EXPECT_EQ(Logged.back(), (std::pair<std::string, std::string>{"DataResultSetNext", "lost the server"}));
}

TEST_F(DataLink, DriverAnswersThatDoNotFitAreRefused) {
    auto c = FindLink("SQLT");
    c->Open();
    // Zero fields gives an empty field list and an empty Transfer.
    Driver->FieldCount = 0;
    TDataResultSet none(*c, "q");
    none.Open();
    EXPECT_EQ(none.FieldCount(), 0u);
    EXPECT_TRUE(none.Transfer.empty());

    Driver->FieldCount = 1 << 30;  // a count no field array can hold
    TDataResultSet bad(*c, "q");
    bad.Open();
    // The oversized count is refused: the handle stays -1, the set reads as at end, and the open
    // failure is the first log entry.
    EXPECT_EQ(bad.Handle, -1);
    EXPECT_TRUE(bad.Eof());
    EXPECT_EQ(Logged.front().first, "DataResultSetOpen");
}

TEST_F(DataLink, UnknownAndMissingDrivers) {
    try {
        // Lookup is case sensitive, so lowercase sqlt matches no registered type and throws.
        FindLink("sqlt");
        FAIL() << "link types are compared exactly";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unknown DATA link type. (sqlt)");
    }
    // With the driver marked not installed FindLink still succeeds; the failure comes on Open and
    // names the driver by its display name.
    DataLinkDrivers()[0].Installed = false;
    auto c = FindLink("SQLT");
    try {
        c->Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Test Link is not installed.");
    }
}

// A driver file built by the build (tests/driver/TinyDriver.cpp) is loaded
// through its exported entry points: rows flow, its failures are logged
// with its own text, and a file that does not load, or lacks an entry
// point, is listed as not installed.
TEST_F(DataLink, ADriverLoadedFromItsFileAnswersThroughItsEntryPoints) {
    // Empties the table so that only the loaded driver is present.
    DataLinkDrivers().clear();
    // OMR_TINY_DRIVER names the driver file; AddDataLinkLibrary returns true once the file loads
    // with its entry points.
    ASSERT_TRUE(AddDataLinkLibrary("TINY", "Tiny Link", OMR_TINY_DRIVER));
    auto c = FindLink("TINY");
    c->DataSource = "people";
    c->Open();
    // The loaded driver answers handle 4 for the people data source.
    EXPECT_EQ(c->Handle, 4);
    {
        TDataResultSet rs(*c, "all");
        rs.Open();
        ASSERT_EQ(rs.FieldCount(), 2u);
        EXPECT_EQ(rs.Fields[0].Name, "Name");
        EXPECT_EQ(rs.Fields[0].FullName, "People.Name");
        EXPECT_EQ(rs.Fields[1].DataType, 1);
        const auto rows = ReadRows(rs);
        ASSERT_EQ(rows.size(), 3u);
        // The last row: "Cleo", 27, in the data-row layout.
        const std::vector<std::uint8_t>& row = rows.back();
        // The name bytes are read at 24 to 27, and the last byte of the row holds 27.
        ASSERT_GE(row.size(), 16u);
        EXPECT_EQ(std::string(row.begin() + 24, row.begin() + 28), "Cleo");
        EXPECT_EQ(row[row.size() - 4], 27);
    }
    EXPECT_TRUE(Logged.empty());

    auto other = FindLink("TINY");
    other->DataSource = "cars";
    other->Open();
    // A data source the driver does not know fails the open, and the driver's own error text is
    // logged.
    EXPECT_EQ(other->Handle, -1);
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_EQ(Logged[0], (std::pair<std::string, std::string>{"DataConnectionOpen", "no data source \"cars\""}));

    // Not a driver: a missing file, and a library without the entry points.
    Logged.clear();
    // A file that does not load and a library lacking the entry points both return false and log
    // one line each.
    EXPECT_FALSE(AddDataLinkLibrary("NONE", "No Link", "/nonexistent/driver.so"));
    EXPECT_FALSE(AddDataLinkLibrary("LIBC", "C Library", "libc.so.6"));
    ASSERT_EQ(Logged.size(), 2u);
    EXPECT_EQ(Logged[0].first, "LoadDataLinkDriver");
    EXPECT_NE(Logged[1].second.find("lacks the entry point \"ConnectionClose\""), std::string::npos)
        << Logged[1].second;
    // Both failed types are still listed, so FindLink succeeds, but Open throws as not installed.
    for (const char* link : {"NONE", "LIBC"}) {
        auto missing = FindLink(link);
        EXPECT_THROW(missing->Open(), Exception) << link;
    }
    try {
        FindLink("NONE")->Open();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "No Link is not installed.");
    }
}

// The unit's global state lives from start-up to shut-down.
TEST(DataLinkGlobals, CreatedAtStartUpAndReleasedAtShutDown) {
    // Start-up creates the globals with empty connection and result-set managers and no stored C
    // strings.
    InitializeReportProject();
    TDataLinkGlobals* g = DataLinkGlobals();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ConnectionManager.Counter, 0);
    EXPECT_TRUE(g->ConnectionManager.Items.empty());
    EXPECT_EQ(g->ResultSetManager.Counter, 0);
    EXPECT_EQ(g->CStringCount(), 0);
    // Each SetCString replaces the current string; CString answers the last one set.
    g->SetCString("first");
    g->SetCString("second");
    EXPECT_EQ(g->CString(), "second");
    // Finalizing releases the globals, and a fresh initialize starts again with an empty string.
    FinalizeVzDLBase();
    EXPECT_EQ(DataLinkGlobals(), nullptr);
    InitializeVzDLBase();
    ASSERT_NE(DataLinkGlobals(), nullptr);
    EXPECT_EQ(DataLinkGlobals()->CString(), "");
}
