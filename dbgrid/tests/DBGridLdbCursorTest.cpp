// The engine-cursor window over the program's own database engine: a live
// query of a few thousand rows in a real database file, walked through a
// clone of the query's cursor.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <filesystem>

#include "dbgrid/DBGridCursor.h"
#include "dbgrid/tests/LdbTestTable.h"
#include "platform/data/DataSet.h"

namespace {

constexpr int kRows = 3000;

class DBGridLdbCursor : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        char tmpl[] = "/tmp/dbgrid-ldbcursor-XXXXXX";
        folder = ::mkdtemp(tmpl) ? tmpl : "";
        query = OpenProfilesQuery(form, folder, kRows);
        source->SetDataSet(query);
        Bind();
        // A database dataset takes the engine-cursor window when asked.
        grid->SetDatasetType(dstBDE);
        window = dynamic_cast<TgrScrollDataset*>(grid->RecordWindow());
    }
    void TearDown() override {
        DBGridFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string Name(Integer row) { return grid->GetCellValue(2, row).AsString(); }
    int QueryPid() { return query->FieldByName("PID")->AsInteger(); }

    std::string folder;
    TDataSet* query = nullptr;
    TgrScrollDataset* window = nullptr;
};

}  // namespace

TEST_F(DBGridLdbCursor, BoundByDefaultADatabaseQueryKeepsTheStandardWindow) {
    grid->SetDataSource(nullptr);
    grid->SetDatasetType(dstBDE);
    Bind();
    EXPECT_EQ(grid->DatasetType(), dstStandard);
    grid->SetDatasetType(dstBDE);
    EXPECT_EQ(grid->DatasetType(), dstBDE);
    EXPECT_NE(dynamic_cast<TgrScrollDataset*>(grid->RecordWindow()), nullptr);
}

TEST_F(DBGridLdbCursor, TheWindowCountsAndScrollsTheQueryWithoutMovingIt) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(grid->DataActive());
    Integer v = grid->Rows();
    ASSERT_GE(v, 3);
    EXPECT_EQ(Name(1), "P1");
    EXPECT_EQ(window->GetRecordCount(), kRows);
    EXPECT_EQ(grid->VertScrollFigures().Count, kRows);
    grid->WMVScroll(scLineDown);
    grid->WMVScroll(scPageDown);
    EXPECT_EQ(Name(1), "P" + std::to_string(2 + v));
    EXPECT_EQ(QueryPid(), 1) << "the query stays on its record";
    // The thumb names a record number; the edges show the first and last.
    grid->WMVScroll(scThumbPosition, 1500);
    EXPECT_EQ(Name(1), "P1500");
    EXPECT_EQ(grid->VertScrollPos(), 1500);
    grid->WMVScroll(scBottom);
    EXPECT_EQ(Name(grid->Rows()), "P" + std::to_string(kRows));
    EXPECT_EQ(window->Top(), kRows - grid->Rows() + 1);
    grid->WMVScroll(scTop);
    EXPECT_EQ(Name(1), "P1");
    EXPECT_EQ(QueryPid(), 1);
}

TEST_F(DBGridLdbCursor, TheWindowFollowsTheQueryAndItsBookmarksAreTheQuerys) {
    query->Last();
    Integer row = window->GetCurrentRecordRow();
    ASSERT_GE(row, 1);
    EXPECT_EQ(Name(row), "P" + std::to_string(kRows));
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(query->GetBookmark()));
    ASSERT_TRUE(query->Locate("PID", Variant(1234), {}));
    row = window->GetCurrentRecordRow();
    ASSERT_GE(row, 1);
    EXPECT_EQ(Name(row), "P1234");
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(query->GetBookmark()));
    // A click on another row moves the query there.
    Integer other = row == 1 ? 2 : row - 1;
    std::string expected = Name(other);
    grid->MoveToDisplayCell(1, grid->GetDisplayRow(other));
    EXPECT_EQ("P" + std::to_string(QueryPid()), expected);
}

TEST_F(DBGridLdbCursor, RecordsPostedAndDeletedThroughTheQueryReachTheWindow) {
    query->Last();
    query->Append();
    query->FieldByName("PID")->SetAsInteger(kRows + 1);
    query->FieldByName("PName")->SetAsString("Added");
    query->Post();
    grid->ResetWindow(true);
    EXPECT_EQ(window->GetRecordCount(), kRows + 1);
    grid->WMVScroll(scBottom);
    EXPECT_EQ(Name(grid->Rows()), "Added");
    query->First();
    query->Delete();
    grid->ResetWindow(true);
    EXPECT_EQ(window->GetRecordCount(), kRows);
    grid->WMVScroll(scTop);
    EXPECT_EQ(Name(1), "P2");
}
