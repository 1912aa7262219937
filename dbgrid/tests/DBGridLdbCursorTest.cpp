// The engine-cursor window over the program's own database engine: a live
// query of a few thousand rows in a real database file, walked through a
// clone of the query's cursor.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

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

namespace {

// 61 profiles in a real database file; the query filtered to the 21 with
// PID 1..10 and 51..61, so that a record's place among the records shown
// differs from its place in the table.
constexpr int kTableRows = 61;
const std::vector<int> kShownPids = [] {
    std::vector<int> pids;
    for (int pid = 1; pid <= kTableRows; ++pid)
        if (pid <= 10 || pid > 50) pids.push_back(pid);
    return pids;
}();

class DBGridLdbFilter : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        char tmpl[] = "/tmp/dbgrid-ldbfilter-XXXXXX";
        folder = ::mkdtemp(tmpl) ? tmpl : "";
        query = OpenProfilesQuery(form, folder, kTableRows);
        query->SetFilterText("PID <= 10 OR PID > 50");
        query->SetFiltered(true);
        source->SetDataSet(query);
    }
    void TearDown() override {
        DBGridFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Binds at a client height, first with the standard window (its row
    // count answered), then takes the engine-cursor window.
    Integer BindBoth(Integer clientHeight) {
        grid->SetBounds(0, 0, 400, clientHeight + grid->Height() - grid->ClientHeight());
        Bind();
        Integer standardRows = grid->Rows();
        grid->SetDatasetType(dstBDE);
        window = dynamic_cast<TgrScrollDataset*>(grid->RecordWindow());
        return standardRows;
    }
    std::string Name(Integer row) { return grid->GetCellValue(2, row).AsString(); }
    // The rows show consecutive records of the filtered query, the first of
    // them at the given index of kShownPids; "" when they do.
    std::string RowsOffTheRecords(std::size_t first) {
        std::string off;
        for (Integer r = 1; r <= grid->Rows(); ++r) {
            std::size_t i = first + std::size_t(r - 1);
            std::string want = i < kShownPids.size() ? "P" + std::to_string(kShownPids[i]) : "<none>";
            if (Name(r) != want) off += "row " + std::to_string(r) + " shows '" + Name(r) + "' not " + want + "; ";
        }
        return off;
    }
    std::size_t IndexOfShown(const std::string& name) {
        for (std::size_t i = 0; i < kShownPids.size(); ++i)
            if (name == "P" + std::to_string(kShownPids[i])) return i;
        return kShownPids.size();
    }
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
        QPointF at(x, y);
        QMouseEvent e(type, at, grid->Widget()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &e);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(grid->Widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(grid->Widget(), &up);
    }
    std::string folder;
    TDataSet* query = nullptr;
    TgrScrollDataset* window = nullptr;
};

}  // namespace

// The engine-cursor window holds the records of as many whole rows as the
// standard window in the same grid: none fewer (an empty last row), none
// more (a record in a row cut off at the bottom).
TEST_F(DBGridLdbFilter, TheWindowHoldsTheWholeRowsTheStandardWindowHolds) {
    for (Integer height : {137, 196, 300}) {
        Integer standardRows = BindBoth(height);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(grid->Rows(), standardRows) << "client height " << height;
        EXPECT_EQ(grid->GetVisibleRecordCount(), standardRows) << "client height " << height;
        EXPECT_LE(grid->CellPixels(1, grid->Rows()).Bottom, grid->ClientHeight() + 1) << "client height " << height;
        grid->SetDataSource(nullptr);
        source->SetDataSet(query);
    }
}

// A filtered query over the real engine, with the count the dataset gives
// (ExactRowCount) and with the one the window learns itself: the bar counts
// the records shown, the thumb dragged with the mouse takes the rows to the
// records at its place among them, and Ctrl+End shows the last record in
// the last whole row.
TEST_F(DBGridLdbFilter, AFilteredQueryIsPositionedByItsRecords) {
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "ExactRowCount" : "the grid's own row count");
        grid->SetExactRowCount(exact);
        query->First();
        Integer standardRows = BindBoth(196);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Name(1), "P1");
        ASSERT_LT(grid->Rows(), Integer(kShownPids.size()));
        if (exact) EXPECT_EQ(grid->VertScrollFigures().Count, Integer(kShownPids.size()));
        else EXPECT_LT(grid->VertScrollFigures().Count, kTableRows);
        grid->Repaint();

        // The thumb, at the top of its track, dragged half way down.
        const int x = int(grid->ClientWidth()) + ScrollBarThickness / 2;
        const int from = ScrollBarThickness + 2, to = from + int(grid->ClientHeight()) / 3;
        Mouse(QEvent::MouseButtonPress, x, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, x, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, x, to, Qt::NoButton);
        std::size_t top = IndexOfShown(Name(1));
        EXPECT_GT(top, 0u) << "the rows left the first record";
        EXPECT_EQ(grid->TopRow(), 1) << "the window's rows fill the grid";
        EXPECT_EQ(RowsOffTheRecords(top), "");
        if (exact) {
            EXPECT_EQ(window->Top(), Integer(top + 1)) << "the top row's number is its place among the records";
            EXPECT_EQ(grid->VertScrollPos(), Integer(top + 1));
        }
        EXPECT_EQ(query->FieldByName("PID")->AsInteger(), 1) << "the query stays on its record";

        grid->SetFocus();
        Key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(query->FieldByName("PID")->AsInteger(), kShownPids.back());
        EXPECT_EQ(grid->Rows(), standardRows);
        EXPECT_EQ(Name(grid->Rows()), "P" + std::to_string(kShownPids.back())) << "no empty row below the last";
        EXPECT_EQ(RowsOffTheRecords(kShownPids.size() - std::size_t(grid->Rows())), "");
        EXPECT_EQ(grid->CurrentDisplayRow(), grid->GetDisplayRow(grid->Rows()));
        EXPECT_EQ(grid->TopRow(), 1) << "the window's rows fill the grid";
        if (exact) {
            TCustomControl::TScrollInfo bar = grid->GetScrollInfo(TCustomControl::sbVertical);
            EXPECT_EQ(bar.Pos + bar.Page - 1, bar.Max) << "the thumb at the end of its track";
        }
        grid->SetDataSource(nullptr);
        source->SetDataSet(query);
    }
}
