/*
 * Tests the in-memory table through its dataset calls. It runs the shared data-link conformance
 * suite against a two-field table, then checks opening, navigation and record numbers, where
 * inserted and appended rows go, deletion and bookmarks, sorting and indexes, Locate and Lookup,
 * versioning, read-only mode, progress events, defaults and auto-increment values. MakeTable
 * builds and opens an ID/Name/Big table and leaves Big null. TableIds returns the IDs in the
 * current order, and because it moves the cursor, the tests call it before setting up a position
 * they check.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "memtable/MemTable.h"
#include "platform/data/testing/DataLinkConformance.h"

namespace {

// The factory hands the conformance suite a defined but unopened table and leaves opening to the
// suite.
std::unique_ptr<TDataSet> MakeMemTable() {
    auto t = std::make_unique<TqmtMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("Name", ftString, 20);
    return t;
}

// A table of (ID integer, Name text 10, Big 64-bit) with the given rows.
std::unique_ptr<TqmtMemTable> MakeTable(std::initializer_list<std::pair<int, const char*>> rows) {
    auto t = std::make_unique<TqmtMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("Name", ftString, 10);
    t->FieldDefs().Add("Big", ftLargeint);
    t->Open();
    for (auto& [id, name] : rows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        // A null name leaves the Name field null.
        if (name) t->FieldByName("Name")->SetAsString(name);
        t->Post();
    }
    return t;
}

std::string TableIds(TqmtMemTable& t) {
    std::string out;
    t.First();
    while (!t.Eof()) {
        if (!out.empty()) out += ' ';
        out += t.FieldByName("ID")->AsString();
        t.Next();
    }
    return out;
}

}  // namespace

// There is a single factory, so the name generator returns a fixed name.
INSTANTIATE_TEST_SUITE_P(MemTable, DataLinkConformance,
                         ::testing::Values(DataSetFactory{"TqmtMemTable", MakeMemTable}),
                         [](const auto& info) { return "TqmtMemTable"; });

TEST(MemTable, OpenNeedsFieldsAndEmptyTableReadsNull) {
    // A table with no field definitions cannot be opened.
    TqmtMemTable none;
    try {
        none.Open();
        FAIL();
    } catch (const EMemTableError& e) {
        EXPECT_EQ(e.Message, "There must be at least one field");
    }
    auto t = MakeTable({});
    EXPECT_TRUE(t->FieldByName("ID")->IsNull());
    EXPECT_EQ(t->RecordCount(), 0);
    // An open empty table reads null fields, counts 0 rows and reports RecNo -1. Once the table is
    // closed, RecordCount throws.
    EXPECT_EQ(t->RecNo(), -1);
    t->Close();
    EXPECT_THROW(t->RecordCount(), EDatabaseError);
}

TEST(MemTable, NavigationRecordNumbersAndTruncatedText) {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    EXPECT_EQ(TableIds(*t), "1 2 3");
    EXPECT_EQ(t->RecordCount(), 3);
    t->Last();
    // Record numbers count from 1. SetRecNo(0) and SetRecNo(9) fall outside 1..3 and leave the
    // cursor on row 2.
    EXPECT_EQ(t->RecNo(), 3);
    t->SetRecNo(2);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 2);
    t->SetRecNo(0);
    t->SetRecNo(9);
    EXPECT_EQ(t->RecNo(), 2);
    t->Edit();
    // Name is 10 characters wide, so the 13-character text is stored as its first ten. Big keeps
    // 2^40, which a 32-bit field could not hold.
    t->FieldByName("Name")->SetAsString("abcdefghijKLM");
    t->FieldByName("Big")->SetAsLargeInt(Int64(1) << 40);
    t->Post();
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "abcdefghij");
    EXPECT_EQ(t->FieldByName("Big")->AsLargeInt(), Int64(1) << 40);
}

TEST(MemTable, InsertGoesBeforeTheCurrentRowAndAppendGoesLast) {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}});
    // Insert places the new row before current row 5, so ID 50 takes number 5 and the old row 5
    // becomes 6. Append always adds at the end.
    t->SetRecNo(5);
    t->Insert();
    t->FieldByName("ID")->SetAsInteger(50);
    t->Post();
    EXPECT_EQ(t->RecNo(), 5);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 50);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(70);
    t->Post();
    EXPECT_EQ(TableIds(*t), "1 2 3 4 50 5 6 70");
}

TEST(MemTable, DeleteAndReuseOfTheFreedSlot) {
    auto t = MakeTable({{1, "a"}});
    // After the only row is deleted, the appended row reuses its slot. The bookmark taken before
    // the deletion must still be refused, and GotoBookmark throws with the message below.
    TBookmark old = t->GetBookmark();
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 0);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(2);
    t->Post();
    EXPECT_EQ(TableIds(*t), "2");
    // The new row has the old row's slot, but the old bookmark stays dead.
    EXPECT_FALSE(t->BookmarkValid(old));
    try {
        t->GotoBookmark(old);
        FAIL();
    } catch (const EMemTableError& e) {
        EXPECT_EQ(e.Message, "Bookmark not found: the row no longer exists.");
    }
}

TEST(MemTable, BookmarksWithNulBytesCompareByRow) {
    auto t = std::make_unique<TqmtMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->Open();
    std::vector<TBookmark> marks;
    // IDs run from 299 down to 0, so the row appended 257th, marks[256], holds ID 43. Its bookmark
    // is 12 bytes and begins with a NUL, so bookmarks must be compared as bytes, not as C strings.
    for (int i = 0; i < 300; ++i) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(299 - i);
        t->Post();
        marks.push_back(t->GetBookmark());
    }
    // Slots 0 and 256 differ only after a NUL byte.
    ASSERT_EQ(marks[0].size(), 12u);
    EXPECT_EQ(marks[256][0], '\0');
    EXPECT_LT(t->CompareBookmarks(marks[0], marks[256]), 0);
    EXPECT_GT(t->CompareBookmarks(marks[256], marks[1]), 0);
    EXPECT_EQ(t->CompareBookmarks(marks[256], marks[256]), 0);
    t->GotoBookmark(marks[256]);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 43);
    // In a sorted order the comparison follows the keys.
    t->SetSortFields("ID");
    t->Sort();
    // After sorting by ID, ID 299 (marks[0]) comes after ID 43 (marks[256]), so the comparison
    // follows the key order rather than the slot order.
    EXPECT_GT(t->CompareBookmarks(marks[0], marks[256]), 0);
    // Emptying invalidates every bookmark: two dead ones are the same
    // only when they are the same bookmark.
    t->EmptyTable();
    EXPECT_FALSE(t->BookmarkValid(marks[0]));
    // Once the table has been emptied, two different dead bookmarks compare unequal, while a copy
    // of one dead bookmark equals it.
    EXPECT_NE(t->CompareBookmarks(marks[0], marks[1]), 0);
    EXPECT_EQ(t->CompareBookmarks(marks[1], TBookmark(marks[1])), 0);
}

TEST(MemTable, DeadBookmarkNeverEqualsLiveRecord) {
    // A deleted row's bookmark, and one whose slot a new row took again,
    // name no live record: in either index kind they compare unequal to
    // every live bookmark, after it, in both argument orders.
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "row order");
        auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
        if (sorted) {
            // Names a, b, c and d sort in row order, so both variants list the rows in the same
            // sequence, and only the kind of index differs.
            t->SetSortFields("Name");
            t->Sort();
        }
        t->First();
        TBookmark first = t->GetBookmark();
        t->Next();
        // dead marks row 2. After the Delete, the appended row 4 may take its slot, yet dead must
        // still not name it.
        TBookmark dead = t->GetBookmark();
        t->Delete();
        t->Append();
        t->FieldByName("ID")->SetAsInteger(4);
        t->FieldByName("Name")->SetAsString("d");
        t->Post();
        ASSERT_FALSE(t->BookmarkValid(dead));
        std::vector<TBookmark> live;
        for (t->First(); !t->Eof(); t->Next()) live.push_back(t->GetBookmark());
        ASSERT_EQ(live.size(), 3u);
        for (const TBookmark& b : live) {
            EXPECT_EQ(t->CompareBookmarks(dead, b), 1);
            EXPECT_EQ(t->CompareBookmarks(b, dead), -1);
        }
        EXPECT_EQ(t->CompareBookmarks(dead, TBookmark(dead)), 0);
        EXPECT_EQ(t->CompareBookmarks(first, live[0]), 0);
    }
}

TEST(MemTable, SortIsStableAndBlankSortFieldsRestoreRowOrder) {
    auto t = MakeTable({{1, "b"}, {2, "a"}, {3, "b"}, {4, "a"}, {5, "B"}});
    t->SetSortFields("Name");
    t->Sort();
    // Ties keep row order when ascending (2 before 4, 1 before 3). "Name:DC" gives the exact
    // reverse, ties included. Blank sort fields bring back row order, and after three sorts the
    // table still has one index.
    EXPECT_EQ(TableIds(*t), "2 4 1 3 5");
    t->SetSortFields("Name:DC");
    t->Sort();
    EXPECT_EQ(TableIds(*t), "5 3 1 4 2");
    t->SetSortFields("");
    t->Sort();
    EXPECT_EQ(TableIds(*t), "1 2 3 4 5");
    EXPECT_EQ(t->Indexes().Count(), 1);
}

TEST(MemTable, IndexFieldNamesWithoutAnIndexKeepsRowOrder) {
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}});
    t->SetIndexFieldNames("ID");
    // With no index on ID defined, SetIndexFieldNames leaves the rows in row order. Once byID
    // exists, the same call selects it, and IndexName reports it.
    EXPECT_EQ(TableIds(*t), "3 1 2");
    t->DefineIndex("byID", "ID", 0);
    t->SetIndexFieldNames("ID");
    EXPECT_EQ(TableIds(*t), "1 2 3");
    EXPECT_EQ(t->IndexName(), "byID");
    // An edit of the key moves the row within the index.
    t->First();
    // Changing the key of row ID 1 to 9 moves it to the end of byID.
    t->Edit();
    t->FieldByName("ID")->SetAsInteger(9);
    t->Post();
    EXPECT_EQ(TableIds(*t), "2 3 9");
}

// A linked window of three rows after appends into an ID index: a row
// stored last keeps the rows before it, one the index places elsewhere
// refills the window around it.
TEST(MemTable, PostedAppendShowsWhereTheIndexPutTheRow) {
    auto t = MakeTable({{10, "a"}, {20, "b"}, {30, "c"}, {40, "d"}});
    t->DefineIndex("byID", "ID", 0);
    t->SetIndexName("byID");
    TDataSource source;
    source.SetDataSet(t.get());
    RecordingDataLink link;
    // The link holds a window of three buffers, and LinkWindow brackets the current row. Appending
    // 50 or 60 keeps the rows before it, 25 lands between 20 and 30 and shows "10 20 [25]", and 5
    // goes first, so the window shows the rows after it.
    link.SetBufferCount(3);
    link.SetDataSource(&source);
    const struct {
        int Id;
        const char* Window;
    } cases[] = {{50, "30 40 [50]"}, {60, "40 50 [60]"}, {25, "10 20 [25]"}, {5, "[5] 10 20"}, {70, "50 60 [70]"}};
    for (const auto& c : cases) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(c.Id);
        t->Post();
        EXPECT_EQ(LinkWindow(link), c.Window) << c.Id;
        EXPECT_EQ(t->FieldByName("ID")->AsInteger(), c.Id);
    }
    link.SetDataSource(nullptr);
}

// A window with room to spare shows the rows an index put after the new one.
TEST(MemTable, PostedAppendIntoAShortWindowShowsTheRowsAfterIt) {
    auto t = MakeTable({{20, "b"}});
    t->DefineIndex("byID", "ID", 0);
    t->SetIndexName("byID");
    TDataSource source;
    source.SetDataSet(t.get());
    RecordingDataLink link;
    // With four buffers and only two rows, 10 goes before 20 and the window shows "[10] 20".
    // Adding 30 gives "10 20 [30]".
    link.SetBufferCount(4);
    link.SetDataSource(&source);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(10);
    t->Post();
    EXPECT_EQ(LinkWindow(link), "[10] 20");
    t->Append();
    t->FieldByName("ID")->SetAsInteger(30);
    t->Post();
    EXPECT_EQ(LinkWindow(link), "10 20 [30]");
    link.SetDataSource(nullptr);
}

TEST(MemTable, AutoRepositionFollowsAnEditedRow) {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    t->DefineIndex("byID", "ID", 0);
    t->SetIndexName("byID");
    // With AutoReposition, the cursor follows the edited row: ID 1 becomes 10, moves last in byID,
    // and RecNo becomes 3.
    t->SetAutoReposition(true);
    t->First();
    t->Edit();
    t->FieldByName("ID")->SetAsInteger(10);
    t->Post();
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 10);
    EXPECT_EQ(t->RecNo(), 3);
}

TEST(MemTable, UniqueIndexRefusesDuplicatePostAndStoresNothing) {
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    // A Post that would repeat ID 2 in the unique index throws EMemTableDupKey. Cancel then
    // discards the new row, so only 2 rows remain.
    t->DefineIndex("u", "ID", ixUnique);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(2);
    try {
        t->Post();
        FAIL();
    } catch (const EMemTableDupKey& e) {
        EXPECT_EQ(e.Message, "Duplicate index value. Operation aborted.");
    }
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 2);
    // A unique definition over values that repeat cannot be built and is
    // dropped again.
    t->Append();
    t->FieldByName("ID")->SetAsInteger(3);
    t->FieldByName("Name")->SetAsString("a");
    t->Post();
    // Name "a" now occurs in rows 1 and 3, so the unique index cannot be built, and neither
    // IndexDefs nor Indexes keeps "n".
    EXPECT_THROW(t->DefineIndex("n", "Name", ixUnique), EMemTableDupKey);
    EXPECT_EQ(t->IndexDefs().IndexOf("n"), -1);
    EXPECT_EQ(t->Indexes().IndexByName("n"), nullptr);
}

TEST(MemTable, LocateFindsTheFirstMatchWithOrWithoutAnIndex) {
    // Each check runs once as a plain scan and once with a case-insensitive index on Name. Row i+1
    // holds ID i, and Name is "Seven" whenever i ends in 7.
    for (bool indexed : {false, true}) {
        auto t = std::make_unique<TqmtMemTable>();
        t->FieldDefs().Add("ID", ftInteger);
        t->FieldDefs().Add("Name", ftString, 10);
        t->Open();
        for (int i = 0; i < 100; ++i) {
            t->Append();
            t->FieldByName("ID")->SetAsInteger(i);
            t->FieldByName("Name")->SetAsString(i % 10 == 7 ? "Seven" : "x");
            t->Post();
        }
        if (indexed) t->DefineIndex("byName", "Name", ixCaseInsensitive);
        ASSERT_TRUE(t->Locate("Name", Variant("Seven"), 0)) << indexed;
        EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 7);
        // Even with a case-insensitive index, a different case is found only with
        // loCaseInsensitive.
        EXPECT_FALSE(t->Locate("Name", Variant("SEVEN"), 0)) << indexed;
        ASSERT_TRUE(t->Locate("Name", Variant("SEVEN"), loCaseInsensitive));
        EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 7);
        ASSERT_TRUE(t->Locate("Name;ID", VarArrayOf({Variant("Seven"), Variant(57)}), 0));
        // Seven with 57 is ID 57, which is row 58. A Lookup that finds nothing returns null and
        // leaves the cursor on row 58.
        EXPECT_EQ(t->RecNo(), 58);
        EXPECT_TRUE(VarIsNull(t->Lookup("ID", Variant(1000), "Name")));
        EXPECT_EQ(t->RecNo(), 58);
        EXPECT_EQ(t->Lookup("ID", Variant(17), "Name").AsString(), "Seven");
        // With loPartialKey, "Sev" matches as a prefix, and the first match is ID 7.
        ASSERT_TRUE(t->Locate("Name", Variant("Sev"), loPartialKey));
        EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 7);
    }
}

TEST(MemTable, AutoAddedIndexServesRepeatedSearches) {
    auto t = MakeTable({});
    t->SetAutoAddIndexes(true);
    // IDs run from 100 down to 51, so ID 60 is row 100 - 60 + 1 = 41. The Locate leaves an
    // automatic index named after the field.
    for (int i = 0; i < 50; ++i) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(100 - i);
        t->Post();
    }
    ASSERT_TRUE(t->Locate("ID", Variant(60), 0));
    EXPECT_EQ(t->RecNo(), 41);
    EXPECT_NE(t->Indexes().IndexByName("__MT__AUTO_ID"), nullptr);
}

TEST(MemTable, VersioningKeepsDeletedRowsOutOfSight) {
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    // With versioning on, a deleted row is neither counted nor visited, and an edited row reports
    // usModified.
    t->SetEnableVersioning(true);
    t->First();
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(TableIds(*t), "2 3");
    t->First();
    t->Edit();
    t->FieldByName("Name")->SetAsString("B");
    t->Post();
    EXPECT_EQ(t->UpdateStatus(), usModified);
}

TEST(MemTable, ReadOnlyRefusesWritesAndProgressReportsEmpty) {
    auto t = MakeTable({{1, "a"}});
    t->SetReadOnly(true);
    EXPECT_THROW(t->Edit(), EDatabaseError);
    t->SetReadOnly(false);
    std::vector<int> seen;
    // Only the progress codes whose bits are set are reported. EmptyTable reports 0 and then 100.
    t->SetProgressFlags(qmtProgressBit(mtpcEmpty));
    t->OnProgress = [&](TqmtCustomMemTable*, int pct, TqmtProgressCode code) {
        EXPECT_EQ(code, mtpcEmpty);
        seen.push_back(pct);
    };
    t->EmptyTable();
    EXPECT_EQ(seen, (std::vector<int>{0, 100}));
    EXPECT_EQ(t->RecordCount(), 0);
    t->OnProgress = nullptr;
}

TEST(MemTable, NewRowsGetDefaultsAndAutoIncrementValues) {
    TqmtMemTable t;
    t.FieldDefs().Add("N", ftAutoInc);
    t.FieldDefs().Add("Group", ftString, 10);
    // The auto-increment field starts at 10, so three appends give 10, 11 and 12. The default
    // expression is set after Open, and the text field receives "(1)" as its text.
    t.SetAutoIncMinValue(10);
    t.Open();
    t.FieldByName("Group")->SetDefaultExpression("(1)");
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.Post();
    }
    t.Last();
    EXPECT_EQ(t.FieldByName("N")->AsInteger(), 12);
    EXPECT_EQ(t.FieldByName("Group")->AsString(), "(1)");
}
