// The record selection when records go: a range end on a deleted record
// moves onto its neighbour inside the range, so exactly the other records
// of the range stay selected, in range and in set mode, over the memory
// table and over a live query; a record gone where the grid could not see
// it leaves no record selected that was not.

#include "dbgrid/DBGridSelection.h"
#include "dbgrid/tests/DBGridTestSupport.h"

#include <filesystem>

#include "dbgrid/tests/LdbTestTable.h"
#include "platform/data/DataSet.h"

namespace {

// The number of records in runs such as "2-5,8".
Integer RecordsIn(const std::string& runs) {
    Integer n = 0;
    std::size_t at = 0;
    while (at < runs.size()) {
        std::size_t end = runs.find(',', at);
        if (end == std::string::npos) end = runs.size();
        std::string run = runs.substr(at, end - at);
        std::size_t dash = run.find('-');
        n += dash == std::string::npos ? 1 : std::stoi(run.substr(dash + 1)) - std::stoi(run.substr(0, dash)) + 1;
        at = end + 1;
    }
    return n;
}

class DBGridDeletedRecords : public DBGridFixture {
protected:
    TDataSet* Data() { return query ? query : table; }
    std::string Key() { return query ? "PID" : "ID"; }
    // The bookmark of a record by key ("" when it is gone); the dataset
    // stays where it was.
    std::string BookmarkOfKey(int id) {
        std::string back = Data()->GetBookmark(), bm;
        if (Data()->Locate(Key(), Variant(id), {})) bm = Data()->GetBookmark();
        Data()->GotoBookmark(back);
        return bm;
    }
    // The selected records among keys 1..records as runs; a deleted record
    // breaks a run.
    std::string Selected(int records) {
        return IdRuns(records, [this](int id) {
            std::string bm = BookmarkOfKey(id);
            return !bm.empty() && grid->IsRecordSelected(Variant(bm));
        });
    }
    // The selection's checks: the records shown selected, and that nothing
    // gone is handed out or counted as selected.
    void ExpectSelected(int records, const std::string& expected) {
        EXPECT_EQ(Selected(records), expected);
        EXPECT_EQ(Integer(grid->SelectedRecords().size()), RecordsIn(expected));
        if (grid->GetRecordSelection() == rseBookmarkSet) {
            EXPECT_EQ(grid->RecordSelectionSet().BookmarkSet().Count(), RecordsIn(expected));
        }
        EXPECT_EQ(grid->GridStatus(), expected.empty() ? gsNormal : gsRowsSelected);
    }
    void Select(int from, int to) {
        grid->SelectRows(Variant(BookmarkOfKey(from)), Variant(BookmarkOfKey(to)), true);
    }
    // Deletes a record through the dataset, the grid's current record on it.
    void Delete(int id) {
        ASSERT_TRUE(Data()->Locate(Key(), Variant(id), {})) << id;
        Data()->Delete();
    }
    void Refill(int count) {
        table->EmptyTable();
        Fill(count);
        if (!grid->DataSource()) Bind();
    }

    TDataSet* query = nullptr;
};

struct DeleteCase {
    const char* name;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> deletes;
    const char* expected;
};

const std::vector<DeleteCase>& DeleteCases() {
    static const std::vector<DeleteCase> cases = {
        {"end", {{3, 6}}, {6}, "3-5"},
        {"end, then start", {{3, 6}}, {6, 3}, "4-5"},
        {"start", {{3, 6}}, {3}, "4-6"},
        {"only record", {{5, 5}}, {5}, ""},
        {"inside", {{3, 6}}, {4}, "3,5-6"},
        {"every record, end first", {{3, 5}}, {5, 4, 3}, ""},
        {"every record, start first", {{3, 5}}, {3, 4, 5}, ""},
        {"first record of the data", {{1, 3}}, {1}, "2-3"},
        {"last record of the data", {{8, 10}}, {10}, "8-9"},
        {"all records", {{1, 10}}, {5}, "1-4,6-10"},
        {"end before another range", {{2, 3}, {6, 8}}, {3}, "2,6-8"},
        {"start after another range", {{2, 3}, {6, 8}}, {6}, "2-3,7-8"},
        {"lone record between ranges", {{2, 3}, {5, 5}, {7, 8}}, {5}, "2-3,7-8"},
        {"unselected record", {{3, 6}}, {8}, "3-6"},
    };
    return cases;
}

TEST_F(DBGridDeletedRecords, ADeletedRangeEndMovesOntoItsNeighbourInside) {
    for (TgrRecordSelection mode : {rseBookmarkRange, rseBookmarkSet}) {
        for (const DeleteCase& c : DeleteCases()) {
            SCOPED_TRACE(std::string(c.name) + (mode == rseBookmarkRange ? " (ranges)" : " (set)"));
            Refill(10);
            grid->SetRecordSelection(mode);
            grid->DeselectAllRows();
            for (auto [from, to] : c.ranges) Select(from, to);
            for (int id : c.deletes) Delete(id);
            ExpectSelected(10, c.expected);
        }
    }
}

// A record that alone makes a range needs no neighbours when it goes:
// moving off it, at either edge of the rows shown, scrolls the dataset
// once, so a program reacting to each scroll hears only the move.
TEST_F(DBGridDeletedRecords, MovingOffALoneSelectedRecordScrollsTheDatasetOnce) {
    Refill(10);
    grid->SetRecordSelection(rseBookmarkRange);
    Integer lastShown = grid->GetVisibleRowCount();
    for (int id : {1, int(lastShown)}) {
        SCOPED_TRACE(id);
        grid->DeselectAllRows();
        Select(id, id);
        table->First();
        table->MoveBy(id - 1);
        int scrolls = 0;
        table->AfterScroll = [&](TDataSet*) { ++scrolls; };
        id == 1 ? table->Next() : table->Prior();
        table->AfterScroll = nullptr;
        EXPECT_EQ(scrolls, 1);
        Delete(id);
        ExpectSelected(10, "");
        Refill(10);
    }
}

TEST_F(DBGridDeletedRecords, ARangeEndDeletedOverALiveQuery) {
    char tmpl[] = "/tmp/dbgrid-delrange-XXXXXX";
    std::string folder = ::mkdtemp(tmpl) ? tmpl : "";
    ASSERT_FALSE(folder.empty());
    query = OpenProfilesQuery(form, folder, 10);
    source->SetDataSet(query);
    Bind();
    Select(3, 6);
    Delete(6);
    ExpectSelected(10, "3-5");
    Delete(3);
    ExpectSelected(10, "4-5");
    // A record hidden by a filter is not gone: its range keeps it.
    query->Locate("PID", Variant(5), {});
    query->SetFilter("PID <> 5");
    query->SetFiltered(true);
    query->SetFiltered(false);
    ExpectSelected(10, "4-5");
    source->SetDataSet(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Deleted while being edited: the grid cannot step from the record, but the
// window holds its neighbour.
TEST_F(DBGridDeletedRecords, ARangeEndDeletedWhileEditedKeepsTheRestOfItsRange) {
    for (TgrRecordSelection mode : {rseBookmarkRange, rseBookmarkSet}) {
        SCOPED_TRACE(mode);
        Refill(10);
        grid->SetRecordSelection(mode);
        grid->DeselectAllRows();
        Select(3, 6);
        ASSERT_TRUE(table->Locate("ID", Variant(6), {}));
        table->Edit();
        table->FieldByName("Name")->SetAsString("changed");
        table->Delete();
        ExpectSelected(10, "3-5");
    }
}

// Deleted with the controls disabled, the grid's current record elsewhere:
// where the record was is not known any more, so its range goes rather
// than reaching over records never selected; the set keeps the rest.
TEST_F(DBGridDeletedRecords, ARangeEndDeletedUnseenSelectsNothingThatWasNot) {
    struct Unseen {
        TgrRecordSelection mode;
        int deleted;
        const char* expected;
    };
    for (const Unseen& u : {Unseen{rseBookmarkRange, 6, "8-9"}, Unseen{rseBookmarkRange, 3, "8-9"},
                            Unseen{rseBookmarkRange, 4, "3,5-6,8-9"}, Unseen{rseBookmarkSet, 6, "3-5,8-9"}}) {
        SCOPED_TRACE(std::to_string(u.mode) + " " + std::to_string(u.deleted));
        Refill(10);
        grid->SetRecordSelection(u.mode);
        grid->DeselectAllRows();
        Select(3, 6);
        Select(8, 9);
        table->First();
        table->DisableControls();
        ASSERT_TRUE(table->Locate("ID", Variant(u.deleted), {}));
        table->Delete();
        table->First();
        table->EnableControls();
        ExpectSelected(10, u.expected);
    }
}

// Record ids name records by value, not by place: nothing stretches, and
// the id of a record gone is neither shown nor handed out as selected.
TEST_F(DBGridDeletedRecords, RecordIdsOfDeletedRecordsAreNotHandedOut) {
    Refill(10);
    grid->SetOnGetRecordID([this](TObject*, const Variant&, Variant& id) { id = table->FieldByName("ID")->AsVariant(); });
    grid->SetUseRecordIds(true);
    grid->SelectRows(Variant(3), Variant(6), true);
    Delete(6);
    Delete(3);
    std::string ids;
    for (const auto& [bookmark, id] : grid->SelectedRecords()) ids += (ids.empty() ? "" : ",") + id.AsString();
    EXPECT_EQ(ids, "4,5");
    std::string shown;
    for (Integer r = 1; r <= grid->Rows(); ++r)
        if (grid->IsDisplayRowSelected(r)) shown += (shown.empty() ? "" : ",") + grid->GetCellValue(1, r).AsString();
    EXPECT_EQ(shown, "4,5");
}

}  // namespace
