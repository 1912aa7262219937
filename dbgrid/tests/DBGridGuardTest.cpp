// The guard that keeps a dataset's record while a scope walks the dataset,
// alone and in the grid's walk over its dataset.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "dbgrid/DBGridGuard.h"
#include "dbgrid/tests/DBGridTestSupport.h"
#include "memtable/MemTable.h"

namespace {

class DataSetRecordGuard : public ::testing::Test {
protected:
    void SetUp() override {
        table = std::make_unique<TqmtMemTable>(nullptr);
        table->FieldDefs().Add("ID", ftInteger);
        table->Open();
    }
    void Fill(int count) {
        for (int i = 1; i <= count; ++i) {
            table->Append();
            table->FieldByName("ID")->SetAsInteger(i);
            table->Post();
        }
    }
    int CurrentId() { return int(table->FieldByName("ID")->AsInteger()); }
    std::unique_ptr<TqmtMemTable> table;
};

TEST_F(DataSetRecordGuard, TheWalkEndsOnTheRecordItStartedFromWithTheControlsEnabled) {
    Fill(5);
    table->First();
    table->MoveBy(2);
    {
        TDataSetRecordGuard keep(table.get());
        EXPECT_TRUE(table->ControlsDisabled());
        table->Last();
        EXPECT_EQ(CurrentId(), 5);
    }
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(DataSetRecordGuard, AnExceptionPassesAndTheRecordIsRestored) {
    Fill(5);
    table->First();
    table->Next();
    auto walk = [&] {
        TDataSetRecordGuard keep(table.get());
        table->Last();
        throw std::runtime_error("walk failed");
    };
    EXPECT_THROW(walk(), std::runtime_error);
    EXPECT_EQ(CurrentId(), 2);
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(DataSetRecordGuard, AnEmptyDatasetHasNothingToGoBackTo) {
    {
        TDataSetRecordGuard keep(table.get());
        EXPECT_TRUE(table->ControlsDisabled());
        Fill(2);
    }
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(CurrentId(), 2) << "the dataset stays where the walk ended";
}

TEST_F(DataSetRecordGuard, ADeletedRecordLeavesTheDatasetWhereTheWalkEnded) {
    Fill(4);
    table->First();
    table->Next();
    {
        TDataSetRecordGuard keep(table.get());
        table->Delete();
        table->Last();
    }
    EXPECT_EQ(CurrentId(), 4);
    EXPECT_FALSE(table->ControlsDisabled());
}

// Going back raises (here a scroll handler refuses): Restore lets the error
// through, the destructor drops it, and both enable the controls again.
TEST_F(DataSetRecordGuard, AFailedReturnStillEnablesTheControls) {
    Fill(3);
    table->First();
    bool refuse = false;
    table->BeforeScroll = [&](TDataSet*) {
        if (refuse) throw std::runtime_error("scroll refused");
    };
    {
        TDataSetRecordGuard keep(table.get());
        table->Last();
        refuse = true;
        EXPECT_THROW(keep.Restore(), std::runtime_error);
        EXPECT_FALSE(table->ControlsDisabled());
    }
    EXPECT_FALSE(table->ControlsDisabled());
    {
        refuse = false;
        TDataSetRecordGuard keep(table.get());
        table->First();
        refuse = true;
    }
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(CurrentId(), 1);
}

// The grid's walk over its dataset: when the way back is refused, the
// error reaches the caller and the grid's dataset is not left with its
// controls disabled (the grid would stop following it).
class DataSetWalkInGrid : public DBGridFixture {};

TEST_F(DataSetWalkInGrid, AWalkWhoseReturnFailsLeavesTheControlsEnabled) {
    Fill(3);
    Bind();
    table->Next();
    bool refuse = false;
    table->BeforeScroll = [&](TDataSet*) {
        if (refuse) throw std::runtime_error("scroll refused");
    };
    EXPECT_THROW(grid->KeepDataSetRecord([&](TDataSet* ds) {
        ds->Last();
        refuse = true;
    }),
                 std::runtime_error);
    EXPECT_FALSE(table->ControlsDisabled());
    refuse = false;
    table->First();
    EXPECT_EQ(grid->CurrentDisplayRow(), 1) << "the grid follows the dataset again";
}

}  // namespace
