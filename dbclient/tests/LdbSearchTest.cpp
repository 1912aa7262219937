// Filters handed to the engine, FindFirst/FindNext, Locate and Lookup.

#include <memory>

#include "dbclient/tests/DbTestSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

namespace {

// LdbRewriteFilter answers the rewritten text and sets exact through its reference parameter: a
// trailing * in a quoted literal is dropped and the filter is marked inexact; a literal made only
// of stars, a star inside CONTAINS(...) in any case and spacing, a star that is not last, and an
// unclosed literal all stay as they are and remain exact.
TEST(LdbFilterRewrite, TrailingWildcardsBecomePrefixMatches) {
    struct Case {
        const char* filter;
        const char* text;
        bool exact;
    } cases[] = {
        {"LastName = 'Smi*'", "LastName = 'Smi'", false},
        {"LastName = '*'", "LastName = '*'", true},
        {"LastName = \"**\"", "LastName = \"**\"", true},
        {"CONTAINS(Notes, 'a*')", "CONTAINS(Notes, 'a*')", true},
        {"contains (Notes, \"(x*\") and A = 'b*'", "contains (Notes, \"(x*\") and A = 'b'", false},
        {"A = 'it''s*'", "A = 'it''s'", false},
        {"A = 'x*y'", "A = 'x*y'", true},
        {"CONTAINS(Notes, 'open", "CONTAINS(Notes, 'open", true},
    };
    for (const auto& c : cases) {
        // Starting with the opposite of the expected value proves the function writes exact in
        // every case.
        bool exact = !c.exact;
        EXPECT_EQ(LdbRewriteFilter(c.filter, exact), c.text) << c.filter;
        EXPECT_EQ(exact, c.exact) << c.filter;
    }
}

class LdbSearchTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        Exec("create table People (ID integer, Last char(20), Age integer, Born date)");
        Exec("insert into People values (1, 'Smith', 30, '1994-05-01')");
        Exec("insert into People values (2, 'Smithers', 41, '1983-02-11')");
        Exec("insert into People values (3, 'Jones', 25, '1999-12-31')");
        Exec("insert into People values (4, 'Say \"Hi\"', null, null)");
        // q is owned here, so TearDown can release it before the fixture's own teardown.
        q.reset(NewQuery("select * from People order by ID"));
        q->Open();
    }
    void TearDown() override {
        // The query is released first, before the base fixture tears down the database it reads.
        q.reset();
        DbFixture::TearDown();
    }
    // Walks from the first record to the end, so it also moves the current record.
    std::string Ids() {
        std::string out;
        for (q->First(); !q->Eof(); q->Next()) out += (out.empty() ? "" : " ") + q->FieldByName("ID")->AsString();
        return out;
    }
    std::unique_ptr<TLdbQuery> q;
};

TEST_F(LdbSearchTest, FilterShowsOnlyMatchingRecordsWhileFiltered) {
    q->SetFilter("Last = 'Smi*'");
    EXPECT_EQ(Ids(), "1 2 3 4") << "not filtered yet";
    q->SetFiltered(true);
    EXPECT_EQ(Ids(), "1 2");
    // RecordCount stays at 4 while the filter hides records.
    EXPECT_EQ(q->RecordCount(), 4) << "the default count ignores filters";
    q->SetFilter("Age < 35");
    // A new filter takes effect at once while filtered and places the cursor on the first match,
    // ID 1 (age 30).
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    // Age < 35 keeps ID 1 (30) and ID 3 (25); ID 2 is 41 and ID 4 has a null age.
    EXPECT_EQ(Ids(), "1 3");
    q->Close();
    q->Open();
    EXPECT_EQ(Ids(), "1 3") << "a filtered dataset opens filtered";
    q->SetFiltered(false);
    EXPECT_EQ(Ids(), "1 2 3 4");
    q->LdbTableOptions().SetLdbOptimizedFilters(false);
    q->SetFiltered(true);
    // With optimized filters off, the same filter still yields 1 and 3.
    EXPECT_EQ(Ids(), "1 3");
    // Switching the filter kind while filtered moves the filter over.
    q->LdbTableOptions().SetLdbOptimizedFilters(true);
    EXPECT_EQ(Ids(), "1 3");
    q->SetFiltered(false);
    EXPECT_EQ(Ids(), "1 2 3 4");
    q->SetFilter("Nowhere = 1");
    // A filter naming an unknown column is accepted as text and fails only when filtering is
    // switched on.
    EXPECT_THROW(q->SetFiltered(true), ELdbDatabaseError);
}

TEST_F(LdbSearchTest, FindMovesThroughMatchingRecordsWithoutFiltering) {
    // The Find methods use the Filter text without Filtered set; Age > 26 matches IDs 1 (30) and 2
    // (41).
    q->SetFilter("Age > 26");
    EXPECT_TRUE(q->FindFirst());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    EXPECT_TRUE(q->FindNext());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);
    // At the last match FindNext answers false, and Found reports the same.
    EXPECT_FALSE(q->FindNext());
    EXPECT_FALSE(q->Found());
    EXPECT_TRUE(q->FindLast());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(q->FindPrior());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(Ids(), "1 2 3 4") << "the filter is off again afterwards";
}

TEST_F(LdbSearchTest, LocateFindsByKeyValuesAndStaysPutWhenNothingMatches) {
    struct Case {
        const char* fields;
        Variant values;
        TLocateOptions options;
        int id;  // 0: not found
    } cases[] = {
        {"Last", Variant("Jones"), 0, 3},
        {"Last", Variant("jones"), 0, 0},
        {"Last", Variant("jones"), loCaseInsensitive, 3},
        {"Last", Variant("Smith"), 0, 1},
        {"Last", Variant("Smithe"), loPartialKey, 2},
        {"Last", Variant("Say \"Hi\""), 0, 4},
        {"Last;Age", VarArrayOf({Variant("Smithers"), Variant(41)}), 0, 2},
        {"Last;Age", VarArrayOf({Variant("Smithers"), Variant(40)}), 0, 0},
        {"Age", Null(), 0, 4},
        {"Born", Variant(EncodeDate(1999, 12, 31)), 0, 3},
    };
    // Each case starts from record 2, so that a failed search visibly leaves the cursor in place.
    for (const auto& c : cases) {
        q->First();
        q->Next();  // on record 2
        // Expected results: exact "Smith" skips "Smithers"; loPartialKey "Smithe" matches as a
        // prefix; several fields separated by ";" take an array of values in the same order; Null
        // matches the null Age.
        bool found = q->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.id != 0) << c.fields << " " << c.values.AsString();
        EXPECT_EQ(q->FieldByName("ID")->AsInteger(), c.id ? c.id : 2) << c.fields << " " << c.values.AsString();
        // A search that found nothing left the cursor where it stood: the
        // next record is the one after record 2.
        if (!c.id) {
            q->Next();
            EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3) << c.fields << " " << c.values.AsString();
        }
    }
    EXPECT_EQ(Ids(), "1 2 3 4") << "no filter is left behind";
}

TEST_F(LdbSearchTest, LookupAnswersWithoutMoving) {
    q->First();
    // Lookup answers the result field of the first match while the cursor stays on record 1.
    EXPECT_EQ(q->Lookup("Last", Variant("Jones"), "Age").AsInteger(), 25);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    // Several result fields come back as an array in the order they are named, indexed from
    // LowBound.
    Variant both = q->Lookup("ID", Variant(2), "Last;Age");
    ASSERT_TRUE(both.IsArray());
    EXPECT_EQ(both[both.LowBound()].AsString(), "Smithers");
    EXPECT_TRUE(VarIsNull(q->Lookup("Last", Variant("Nobody"), "Age")));
    // Both a key with no match and a null key answer null.
    EXPECT_TRUE(VarIsNull(q->Lookup("Last", Null(), "Age")));
    q->Next();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);
    // With a filter in force, a key search looks only at the records shown.
    q->SetFilter("Age < 35");
    q->SetFiltered(true);
    // Smithers (age 41) is hidden by the filter, so it is not found even though the row exists.
    EXPECT_FALSE(q->Locate("Last", Variant("Smithers"), 0));
    EXPECT_TRUE(q->Locate("Last", Variant("Jones"), 0));
    EXPECT_EQ(Ids(), "1 3");
}

}  // namespace
