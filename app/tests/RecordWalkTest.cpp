// A walk over a table leaves the cursor where the user had it, and the
// controls bound to the table are told of it once, at that record: after a
// full walk, a walk stopped early, a walk that throws, and on tables with
// nothing to walk.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/RecordWalk.h"
#include "memtable/MemTable.h"
#include "platform/data/DBError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"

namespace {

// What a grid bound to the table would show: the ID of the record the
// dataset stands on whenever the link is told that anything changed.
class TShownLink : public TDataLink {
public:
    std::vector<std::string> Shown;

protected:
    void DataSetChanged() override { Shown.push_back(Current()); }
    void DataSetScrolled(int) override { Shown.push_back(Current()); }
    void RecordChanged(TField*) override { Shown.push_back(Current()); }

private:
    std::string Current() { return DataSet()->FieldByName("ID")->AsString(); }
};

class RecordWalk : public ::testing::Test {
protected:
    TqmtMemTable table;
    TDataSource source;
    TShownLink link;

    void SetUp() override {
        table.FieldDefs().Add("ID", ftInteger);
        table.Open();
        for (int id = 1; id <= 4; ++id) table.AppendRecord({Variant(id)});
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        // The user's record.
        table.First();
        table.Next();
        link.Shown.clear();
    }
    void TearDown() override { link.SetDataSource(nullptr); }

    std::string Here() { return table.FieldByName("ID")->AsString(); }
};

TEST_F(RecordWalk, VisitsEveryRecordAndComesBackBeforeTheControlsAreTold) {
    std::vector<std::string> visited;
    ForEachRecord(&table, [&] {
        EXPECT_TRUE(table.ControlsDisabled());
        visited.push_back(Here());
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Here(), "2");
    EXPECT_FALSE(table.ControlsDisabled());
    // Told once, at the user's record, never at the last one walked.
    EXPECT_EQ(link.Shown, (std::vector<std::string>{"2"}));
}

TEST_F(RecordWalk, AWalkStoppedEarlyComesBackToo) {
    std::vector<std::string> visited;
    ForEachRecord(&table, [&] {
        visited.push_back(Here());
        return Here() != "3";
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Here(), "2");
    EXPECT_EQ(link.Shown, (std::vector<std::string>{"2"}));
}

TEST_F(RecordWalk, AWalkThatThrowsComesBackAndLetsTheControlsGo) {
    EXPECT_THROW(ForEachRecord(&table,
                               [&]() -> bool {
                                   if (Here() == "3") throw std::runtime_error("disk full");
                                   return true;
                               }),
                 std::runtime_error);
    EXPECT_EQ(Here(), "2");
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(link.Shown, (std::vector<std::string>{"2"}));

    EXPECT_THROW(KeepingPosition(&table,
                                 [&] {
                                     table.Last();
                                     throw std::runtime_error("printer gone");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(Here(), "2");
    EXPECT_FALSE(table.ControlsDisabled());
}

TEST_F(RecordWalk, AFailedWayBackLetsTheControlsGoAndHidesNoEarlierFailure) {
    table.FieldByName("ID")->SetRequired(true);
    // Going back posts the half-edited record, which the table refuses.
    auto leaveUnposted = [&] {
        table.Last();
        table.Edit();
        table.FieldByName("ID")->Clear();
    };
    EXPECT_THROW(KeepingPosition(&table, leaveUnposted), EDatabaseError);
    EXPECT_FALSE(table.ControlsDisabled());
    table.Cancel();

    // When the work itself failed first, that failure is the one reported.
    EXPECT_THROW(KeepingPosition(&table,
                                 [&] {
                                     leaveUnposted();
                                     throw std::runtime_error("disk full");
                                 }),
                 std::runtime_error);
    EXPECT_FALSE(table.ControlsDisabled());
    table.Cancel();
}

TEST_F(RecordWalk, TheUsersRecordDeletedLeavesTheCursorWhereTheWorkLeftIt) {
    KeepingPosition(&table, [&] { table.Delete(); });
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_FALSE(table.ControlsDisabled());
}

TEST_F(RecordWalk, NothingToWalk) {
    int visits = 0;
    auto count = [&] {
        ++visits;
        return true;
    };
    ForEachRecord(nullptr, count);
    table.Close();
    ForEachRecord(&table, count);
    table.Open();
    table.EmptyTable();
    ForEachRecord(&table, count);
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(table.ControlsDisabled());

    // The work itself still runs where there is no position to keep.
    int runs = 0;
    KeepingPosition(nullptr, [&] { ++runs; });
    KeepingPosition(&table, [&] { ++runs; });
    table.Close();
    KeepingPosition(&table, [&] { ++runs; });
    EXPECT_EQ(runs, 3);
}

}  // namespace
