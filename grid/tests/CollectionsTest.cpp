// Visible lists and the column and row collections: the three numberings
// under hiding and moving, and stable ids.

#include <gtest/gtest.h>

#include "grid/GridCollections.h"
#include "grid/tests/PropGridRecorder.h"

namespace {

std::string ItemTexts(const TgrVisibleItems& v) {
    std::string s;
    for (Integer i = 1; i <= v.VisibleCount(); ++i) s += std::to_string(v.Get(i)) + " ";
    return s;
}

// Makes positions 1 to 5 visible and then hides position 3, leaving the list 1 2 4 5 that the
// later tests start from.
void HideThreeOfFive(TgrVisibleItems& v) {
    v.SetVisibleCount(5, 1);
    v.RemoveValue(3);
}

}  // namespace

// With no stored list, Get and Find map each index to itself. Find clamps a value out of range and
// reports it not found: -1 gives 1, and 12 gives VisibleCount + 1 = 9. Adding a value that is
// already visible stores nothing.
TEST(VisibleItemsTest, NothingHiddenIsTheIdentity) {
    TgrVisibleItems v;
    v.SetVisibleCount(8, 1);
    bool found = false;
    EXPECT_EQ(v.Get(7), 7);
    EXPECT_EQ(v.Find(7, found), 7);
    EXPECT_TRUE(found);
    EXPECT_EQ(v.Find(0, found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(v.Find(-1, found), 1);
    EXPECT_FALSE(found);
    EXPECT_EQ(v.Find(12, found), 9);
    EXPECT_FALSE(found);
    v.AddValue(3);  // everything is visible already
    EXPECT_FALSE(v.Materialized());
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.VisibleCount(), 8);
}

// Hiding a position stores the list. Get past VisibleCount returns 0. Find on the hidden position
// 3 returns 3, the index where it would fall (now holding 4), with found false.
TEST(VisibleItemsTest, HidingStoresTheListAndShowingRestoresIt) {
    TgrVisibleItems v;
    HideThreeOfFive(v);
    EXPECT_TRUE(v.Materialized());
    EXPECT_EQ(ItemTexts(v), "1 2 4 5 ");
    EXPECT_EQ(v.VisibleCount(), 4);
    bool found = true;
    EXPECT_EQ(v.Get(3), 4);
    EXPECT_EQ(v.Get(5), 0);
    EXPECT_EQ(v.Find(3, found), 3);
    EXPECT_FALSE(found);
    EXPECT_EQ(v.Find(4, found), 3);
    EXPECT_TRUE(found);
    EXPECT_EQ(v.Find(2, found), 2);
    EXPECT_TRUE(found);
    v.AddValue(3);
    EXPECT_EQ(ItemTexts(v), "1 2 3 4 5 ");
    EXPECT_TRUE(v.Materialized());  // once stored, stays stored
}

// MovePosition renumbers positions as if the item at from moved to to, and a hidden position
// follows its item. For 5->2, old 2, 3 and 4 become 3, 4 and 5, so hidden 3 becomes 4 and the list
// reads 1 2 3 5.
TEST(VisibleItemsTest, MovingAPositionKeepsItsVisibility) {
    struct Case {
        Integer from, to;
        const char* expected;
    } cases[] = {
        {5, 2, "1 2 3 5 "},  // the moved column now at 2, the hidden one at 4
        {1, 4, "1 3 4 5 "},  // 2 -> 1, 4 -> 3, 1 -> 4; hidden 3 -> 2
        {3, 5, "1 2 3 4 "},  // the hidden position goes to the end
        {2, 2, "1 2 4 5 "},
    };
    for (const Case& c : cases) {
        TgrVisibleItems v;
        HideThreeOfFive(v);
        v.MovePosition(c.from, c.to);
        EXPECT_EQ(ItemTexts(v), c.expected) << c.from << "->" << c.to;
    }
    // When every position is visible, a move keeps the list unstored.
    TgrVisibleItems identity;
    identity.SetVisibleCount(5, 1);
    identity.MovePosition(5, 2);
    EXPECT_FALSE(identity.Materialized());
}

TEST(VisibleItemsTest, CountChangesExtendOrCutTheStoredList) {
    TgrVisibleItems v;
    HideThreeOfFive(v);
    // Two more data columns (5 -> 7): VisibleCount + 2, new positions from 6.
    v.SetVisibleCount(v.VisibleCount() + 2, 6);
    EXPECT_EQ(ItemTexts(v), "1 2 4 5 6 7 ");
    // Down to 4 data columns (ColCount 5): cut off the positions from 5 on.
    bool found;
    // In 1 2 4 5 6 7, Find(5) gives index 4, so the visible count becomes 3, which drops positions
    // 5 and up.
    v.SetVisibleCount(v.Find(5, found) - 1, 0);
    EXPECT_EQ(ItemTexts(v), "1 2 4 ");
    TgrVisibleItems copy;
    // Assign copies the stored list, so the copy is stored as well.
    copy.Assign(v);
    EXPECT_TRUE(copy.Materialized());
    EXPECT_EQ(ItemTexts(copy), "1 2 4 ");
}

// A column takes its width from the recorder's colWidths entry for its slot, and 64 otherwise.
TEST(GridColsTest, ColumnsTakeTheirSlotWidthAndIdsAreNeverReused) {
    PropGridRecorder grid;
    grid.colWidths[2] = 90;
    TgrGridCols cols(4, &grid);
    ASSERT_EQ(cols.Count(), 4);
    for (Integer i = 0; i < 4; ++i) {
        EXPECT_EQ(cols.ColAt(i)->DisplayCol(), i);
        EXPECT_EQ(cols.ColAt(i)->ColId(), i);
    }
    EXPECT_EQ(cols.ColAt(2)->Width(), 90);
    EXPECT_EQ(cols.ColAt(2)->RequestedWidth(), 90);
    EXPECT_EQ(cols.ColAt(1)->Width(), 64);
    // SetCount gets the previous count and reads the new one from grid.colCount. After shrinking
    // to 2 and growing to 5, slots 2 to 4 get ids 4, 5 and 6, because ids 0 to 3 were already
    // handed out.
    grid.colCount = 2;
    cols.SetCount(4);
    grid.colCount = 5;
    cols.SetCount(2);
    EXPECT_EQ(cols.Count(), 5);
    EXPECT_EQ(cols.ColAt(2)->ColId(), 4);
    EXPECT_EQ(cols.ColAt(4)->ColId(), 6);
    EXPECT_EQ(cols.NextColId(), 7);
}

TEST(GridColsTest, LookupByNumberAndFieldName) {
    PropGridRecorder grid;
    TgrGridCols cols(4, &grid);
    cols.ColAt(2)->SetFieldName("Score");
    cols.ColAt(0)->SetFieldName("Bar");  // the row bar is never found by name
    // Field names match regardless of case, and column 0 is skipped in the name search.
    EXPECT_EQ(cols.GetCol(Variant("SCORE")), cols.ColAt(2));
    EXPECT_EQ(cols.GetCol(Variant("bar")), nullptr);
    EXPECT_EQ(cols.GetCol(Variant(3)), cols.ColAt(3));
    EXPECT_EQ(cols.GetCol(Variant(4)), nullptr);
    // A number out of range gives nullptr. With rangeErrors set, it throws this message instead.
    grid.rangeErrors = true;
    try {
        cols.GetCol(Variant(4));
        FAIL() << "no range error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Column index 4 out of range");
    }
}

TEST(GridColsTest, MoveBlockKeepsIdsWithTheirColumns) {
    PropGridRecorder grid;
    TgrGridCols cols(5, &grid);
    TgrCol* c1 = cols.ColAt(1);
    TgrCol* c4 = cols.ColAt(4);
    // MoveBlock copies the column objects and leaves refilling the source slot to the caller. That
    // is why c4 is saved first and put back into slot 1.
    cols.MoveBlock(1, 4, 1);  // 4's object is taken by the caller first
    cols.PutCol(1, c4);
    EXPECT_EQ(cols.ColAt(4), c1);
    EXPECT_EQ(cols.ColAt(4)->ColId(), 1);
    EXPECT_EQ(cols.ColAt(1)->ColId(), 4);
    // Slots 2 and 3 land in 3 and 4. The object in slot 4, c1, is overwritten and goes back into
    // the emptied slot 2.
    cols.MoveBlock(2, 3, 2);  // overlapping: 2,3 -> 3,4; slot 2 emptied
    EXPECT_EQ(cols.ColAt(2), nullptr);
    EXPECT_EQ(cols.ColAt(4)->ColId(), 3);
    cols.PutCol(2, c1);  // the caller refills the emptied slot
}

// Row 0 keeps its object even through ReleaseIfDefault. Other rows get one only while their height
// or requested height differs from the default of 14, and they lose it when the value returns to
// 14.
TEST(GridRowsTest, HeadingRowAlwaysHasItsObjectOthersOnlyWhileNotDefault) {
    PropGridRecorder grid;
    TgrGridRows rows(5, &grid);
    ASSERT_NE(rows.GetRow(0), nullptr);
    rows.ReleaseIfDefault(0);
    EXPECT_NE(rows.GetRow(0), nullptr);
    EXPECT_EQ(rows.GetRow(3), nullptr);
    rows.SetHeightValue(3, grid.defaultRowHeight);  // default, no object made
    EXPECT_EQ(rows.GetRow(3), nullptr);
    rows.SetHeightValue(3, 30);
    ASSERT_NE(rows.GetRow(3), nullptr);
    EXPECT_EQ(rows.GetHeight(3), 30);
    EXPECT_EQ(rows.GetHeight(2), 14);
    rows.SetHeightValue(3, 14);
    EXPECT_EQ(rows.GetRow(3), nullptr);
    rows.SetRequestedHeight(2, 20);
    EXPECT_EQ(rows.GetRequestedHeight(2), 20);
    rows.SetRequestedHeight(2, 14);
    EXPECT_EQ(rows.GetRow(2), nullptr);
    EXPECT_EQ(rows.GetRow(5), nullptr);
}

// DisplayRowOf is the identity until EnsureDisplayArray runs. MoveBlock(3, 1, 1) copies row 3's id
// and display entry into row 1 and leaves row 3 unchanged.
TEST(GridRowsTest, DisplayArrayAppearsOnFirstMoveAndMovesWithIds) {
    PropGridRecorder grid;
    TgrGridRows rows(5, &grid);
    EXPECT_EQ(rows.DisplayRowOf(3), 3);
    rows.SetDisplayRowOf(3, 1);  // ignored without the array
    EXPECT_EQ(rows.DisplayRowOf(3), 3);
    rows.EnsureDisplayArray();
    rows.SetDisplayRowOf(3, 1);
    EXPECT_EQ(rows.DisplayRowOf(3), 1);
    rows.MoveBlock(3, 1, 1);
    EXPECT_EQ(rows.RowId(1), 3);
    EXPECT_EQ(rows.DisplayRowOf(1), 1);
    EXPECT_EQ(rows.RowId(3), 3);  // ids and display entries are only copied
    // Rows added by growing get an id equal to their index. After shrinking to 3 and growing to 4,
    // row 3 gets id 7, since ids 0 to 6 were used.
    grid.rowCount = 7;
    rows.SetCount(5);
    EXPECT_EQ(rows.Count(), 7);
    EXPECT_EQ(rows.RowId(6), 6);
    EXPECT_EQ(rows.DisplayRowOf(6), 6);
    grid.rowCount = 3;
    rows.SetCount(7);
    grid.rowCount = 4;
    rows.SetCount(3);
    EXPECT_EQ(rows.RowId(3), 7);  // a new slot gets a new id
}

TEST(GridRowsTest, SetHeightPushesTheSizeAndReleasesDefaultRows) {
    PropGridRecorder grid;
    TgrGridRows rows(5, &grid);
    grid.rows = &rows;
    // SetHeight records the height, then the resize, then a reset, in that order.
    rows.SetHeight(2, 25);
    EXPECT_EQ(grid.Take(), "rowHeight 2,25;rowResized 2;reset;");
    rows.SetRequestedHeight(2, 14);  // SetHeight touched Height only
    rows.SetHeight(2, 14);
    EXPECT_EQ(rows.GetRow(2), nullptr);
    // The link is cleared because rows, declared after grid, is destroyed first, and grid must not
    // keep a pointer to it.
    grid.rows = nullptr;
}
