/*
 * Tests the text filter of the in-memory table against a five-row table whose rows include null
 * fields, a quote inside a name and a lowercase name. The parameterised cases set a filter and its
 * options, switch filtering on and compare the IDs of the visible rows with an expected list. The
 * FilterFormat fixture fixes the process-wide short date format while a test runs, so that text
 * constants such as '2001-01-01' read as dates. The other tests cover the messages of bad
 * expressions, a root value that is not boolean, the record window after a switch, parsing on
 * open, FindFirst/FindNext, mask matching, refusal of deep nesting and checked 64-bit arithmetic.
 */
#include <gtest/gtest.h>

#include "memtable/FilterExpr.h"
#include "memtable/MemTable.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

namespace {

// Rows are written with sentinel values for fields that must stay null; People() skips a field
// whose value is the sentinel.
struct Row {
    int Id;
    const char* Name;  // nullptr: null
    int Score;         // -1: null
    TDateTime Born;    // 0: null
};

// ID integer, Name text, Score integer, Born date.
std::unique_ptr<TqmtMemTable> People() {
    // The fields must be defined before Open. MemTableTests shows that opening a table with no
    // fields throws.
    auto t = std::make_unique<TqmtMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("Name", ftString, 20);
    t->FieldDefs().Add("Score", ftInteger);
    t->FieldDefs().Add("Born", ftDate);
    t->Open();
    // Row 3 has a null Score and row 4 has a null Name and Born, which the null tests rely on. Row
    // 2's lowercase "bob" serves the case tests, and row 5's quote serves the doubled-quote test.
    const Row rows[] = {
        {1, "Anna", 10, EncodeDate(2001, 5, 3)},
        {2, "bob", 20, EncodeDate(1999, 12, 31)},
        {3, "Alfred", -1, EncodeDate(2001, 1, 1)},
        {4, nullptr, 1, 0},
        {5, "O'Brien", 15, EncodeDate(2010, 7, 14)},
    };
    for (const Row& r : rows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.Id);
        // A skipped Set call leaves the field null after Post, so "Score IS NULL" accepts only row
        // 3.
        if (r.Name) t->FieldByName("Name")->SetAsString(r.Name);
        if (r.Score >= 0) t->FieldByName("Score")->SetAsInteger(r.Score);
        if (r.Born != 0) t->FieldByName("Born")->SetAsDateTime(r.Born);
        t->Post();
    }
    return t;
}

// Walks the visible rows from First to Eof and joins their IDs with single spaces, giving "" when
// no row passes. Because it moves the cursor over every row, it is also what makes a filter be
// evaluated.
std::string Ids(TqmtMemTable& t) {
    std::string out;
    t.First();
    while (!t.Eof()) {
        if (!out.empty()) out += ' ';
        out += t.FieldByName("ID")->AsString();
        t.Next();
    }
    return out;
}

class FilterFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // The process-wide settings are saved before the change and restored in TearDown; without
        // this, tests that run later would read dates as yyyy-mm-dd.
        saved_ = DefaultFormatSettings();
        DefaultFormatSettings().ShortDateFormat = "yyyy-mm-dd";
        DefaultFormatSettings().DateSeparator = '-';
    }
    void TearDown() override { DefaultFormatSettings() = saved_; }
    TFormatSettings saved_;
};

}  // namespace

// One parameter row: the filter text, the option flags and the expected ID list in row order.
struct FilterCase {
    const char* Filter;
    TFilterOptions Options;
    const char* Expected;
};

class FilterCases : public FilterFormat, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCases, ShowsTheRowsTheExpressionAccepts) {
    auto t = People();
    // The options are set before Filtered is switched on, so the first pass already uses them.
    t->SetFilterOptions(GetParam().Options);
    t->SetFilter(GetParam().Filter);
    t->SetFiltered(true);
    EXPECT_EQ(Ids(*t), GetParam().Expected) << GetParam().Filter;
}

// Each case is named by its index because filter text cannot form a test name. Worked examples:
// "Score <> 1" gives "1 2 5" because the null Score of row 3 fails and row 4 holds 1, yet "not
// Score = 1" keeps row 3. With case-insensitive options, "Name <> 'a*'" drops Anna and Alfred by
// prefix and the null name of row 4. "substring(Name, 2, 3)" counts from 1, so Alfred gives "lfr".
INSTANTIATE_TEST_SUITE_P(
    MemTable, FilterCases,
    ::testing::Values(
        // comparisons; a null value fails both = and <>
        FilterCase{"Score = 1", 0, "4"}, FilterCase{"Score <> 1", 0, "1 2 5"},
        FilterCase{"Score > 10", 0, "2 5"}, FilterCase{"Score >= 10", 0, "1 2 5"},
        FilterCase{"Score < 15 and Score <= 10", 0, "1 4"}, FilterCase{"10 < Score", 0, "2 5"},
        // logic
        FilterCase{"ID = 1 OR ID = 3", 0, "1 3"}, FilterCase{"not (ID = 1 or ID = 2)", 0, "3 4 5"},
        FilterCase{"ID > 1 and (Name = 'bob' or Score = 1)", 0, "2 4"},
        FilterCase{"not Score = 1", 0, "1 2 3 5"},
        // null tests
        FilterCase{"Score IS NULL", 0, "3"}, FilterCase{"Name is not null and Score is not null", 0, "1 2 5"},
        FilterCase{"Born = NULL", 0, "4"},
        // text, quotes inside text, bracketed and quoted names
        FilterCase{"Name = 'O''Brien'", 0, "5"}, FilterCase{"[Name] = 'bob'", 0, "2"},
        FilterCase{"\"ID\" = 2", 0, "2"},
        // like with the mask rules
        FilterCase{"Name like 'A*'", 0, "1 3"}, FilterCase{"Name like '?ob'", 0, "2"},
        FilterCase{"Name like '[a-b]*'", 0, "1 2 3"}, FilterCase{"Name like '[!a]*'", 0, "2 5"},
        FilterCase{"Name not like '*e*'", 0, "1 2 4"},
        // partial and case-insensitive equality
        FilterCase{"Name = 'Al*'", 0, "3"}, FilterCase{"Name = 'Al*'", foNoPartialCompare, ""},
        FilterCase{"Name = 'BOB'", foCaseInsensitive, "2"}, FilterCase{"Name = 'BOB'", 0, ""},
        FilterCase{"Name <> 'a*'", foCaseInsensitive, "2 5"},
        // in lists
        FilterCase{"ID in (1, 3, 5)", 0, "1 3 5"}, FilterCase{"ID not in (1, 3, 5)", 0, "2 4"},
        FilterCase{"Name in ('bob')", 0, "2"},
        // arithmetic
        FilterCase{"Score * 2 + 1 = 21", 0, "1"}, FilterCase{"Score / 4 = 5", 0, "2"},
        FilterCase{"ID mod 2 = 0", 0, "2 4"}, FilterCase{"-Score = -15", 0, "5"},
        FilterCase{"Name + '!' = 'bob!'", 0, "2"},
        // dates: text constants read with the short date format
        FilterCase{"Born >= '2001-01-01'", 0, "1 3 5"}, FilterCase{"Born = '1999-12-31'", 0, "2"},
        FilterCase{"year(Born) = 2001 and month(Born) = 5", 0, "1"},
        // functions
        FilterCase{"upper(Name) = 'BOB'", 0, "2"}, FilterCase{"lower(Name) = 'anna'", 0, "1"},
        FilterCase{"substring(Name, 2, 3) = 'lfr'", 0, "3"}, FilterCase{"substring(Name, 3) = 'b'", 0, "2"},
        FilterCase{"trim('  ' + Name) = 'bob'", 0, "2"}, FilterCase{"TRUE", 0, "1 2 3 4 5"},
        FilterCase{"day(date('14-07-2010', 'dd-mm-yyyy')) = day(Born)", 0, "5"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Each bad filter must raise EMemTableFilterError from SetFilter, from switching filtering on or
// from the row walk. Ids sits inside the try so that errors found only while evaluating rows, such
// as division by zero, are caught too.
TEST_F(FilterFormat, ErrorsCarryTheirMessages) {
    struct Bad {
        const char* Filter;
        const char* Message;  // nullptr: only the class matters
    } cases[] = {
        {"Name = 'abc", nullptr},
        {"ID = ", "Unexpected end of filter expression."},
        {"(ID = 1", "Missing ')' in filter expression."},
        {"ID = 1 )", nullptr},
        {"ID # 1", nullptr},
        {"Nobody = 1", nullptr},
        {"ID = 1 and", "Unexpected end of filter expression."},
        {"Born = 'not a date'", nullptr},
        {"[] = 1", nullptr},
        {"ID = NULL + 1", nullptr},
        {"ID / 0 = 1", "Division by zero in filter expression."},
        {"frobnicate(ID) = 1", "Invalid function name FROBNICATE"},
        {"substring(Name) = 'x'", "Invalid or missing parameter for function SUBSTRING"},
        {"substring(Name, 'x', 1) = 'x'", "Invalid or missing parameter for function SUBSTRING"},
        {"date('x', 'yyyy') = Born", "Invalid or missing parameter for function DATE"},
    };
    for (const Bad& c : cases) {
        // A fresh table per case keeps a failed filter from one case away from the next.
        auto t = People();
        try {
            t->SetFilter(c.Filter);
            t->SetFiltered(true);
            Ids(*t);
            // Reached only when none of the three steps threw.
            ADD_FAILURE() << c.Filter << " was accepted";
        } catch (const EMemTableFilterError& e) {
            if (c.Message) { EXPECT_EQ(e.Message, c.Message) << c.Filter; }
        }
        // The table stays usable.
        t->SetFiltered(false);
        // Switching filtering off and counting all five rows is how the test shows the table still
        // works after the error.
        EXPECT_EQ(t->RecordCount(), 5) << c.Filter;
    }
}

// "Score + 1" yields a number rather than a boolean, and the failure is the variant conversion
// error, not EMemTableFilterError.
TEST(Filter, RootValueNotBooleanFailsTheConversion) {
    auto t = People();
    t->SetFilter("Score + 1");  // null for row 3
    EXPECT_THROW(
        {
            t->SetFiltered(true);
            Ids(*t);
        },
        EVariantError);
}

TEST(Filter, SwitchingTheFilterRefillsTheRecordWindow) {
    // Controls read the current record through the record window; it must
    // show the rows of the new state, not the ones seen before the switch.
    auto t = People();
    // The cursor is on row 1 before the switch. Filtering on shows row 3, the first accepted row,
    // and filtering off from row 5 returns to row 1, so the current record is refilled from the
    // new state rather than kept.
    t->First();
    t->SetFilter("ID > 2");
    t->SetFiltered(true);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3);
    t->Last();
    t->SetFiltered(false);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(t->RecordCount(), 5);
}

// A row must pass both the expression and OnFilterRecord: "ID > 2" leaves 3 4 5, and the handler
// then removes 4.
TEST(Filter, ParsedAgainAfterOpenAndCombinedWithOnFilterRecord) {
    auto t = People();
    t->SetFilter("ID > 2");
    t->SetFiltered(true);
    EXPECT_EQ(Ids(*t), "3 4 5");
    t->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() != 4; };
    // The handler is read on the next walk without Filtered being set again.
    EXPECT_EQ(Ids(*t), "3 5");
    t->OnFilterRecord = nullptr;
    // A filter of only blanks counts as no expression at all.
    t->SetFilter("  ");
    EXPECT_FALSE(t->HasFilterExpression());
    EXPECT_EQ(Ids(*t), "1 2 3 4 5");

    TqmtMemTable u;
    u.FieldDefs().Add("ID", ftInteger);
    // The text is kept while the table is closed, and HasFilterExpression becomes true only once
    // Open parses it.
    u.SetFilter("ID = 2");  // set while closed: parsed on open
    u.SetFiltered(true);
    u.Open();
    EXPECT_TRUE(u.HasFilterExpression());
    for (int i = 1; i <= 3; ++i) u.AppendRecord({Variant(i)});
    EXPECT_EQ(Ids(u), "2");
}

// FindFirst and FindNext apply the filter text while Filtered is false. The Scores are 10, 20,
// null, 1 and 15, so only rows 2 and 5 have a Score of at least 15, and a third search fails.
TEST(Filter, FindNextAppliesTheFilterWhenNotFiltered) {
    auto t = People();
    t->SetFilter("Score >= 15");
    t->First();
    EXPECT_TRUE(t->FindFirst());
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(t->FindNext());
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 5);
    EXPECT_FALSE(t->FindNext());
}

TEST(Filter, MaskMatching) {
    // "a*d" matching "Alfred" shows that the comparison ignores case. Star matches any run
    // including the empty one, question mark matches exactly one character, and the whole text
    // must be used, so "ab" does not match "abc".
    EXPECT_TRUE(qmtMatchesMask("Alfred", "a*d"));
    EXPECT_TRUE(qmtMatchesMask("", "*"));
    EXPECT_FALSE(qmtMatchesMask("", "?"));
    EXPECT_TRUE(qmtMatchesMask("x-ray", "?-*"));
    // The test expects "?" to take the single character ë.
    EXPECT_TRUE(qmtMatchesMask("Zoë", "Zo?"));
    EXPECT_FALSE(qmtMatchesMask("abc", "ab"));
    EXPECT_TRUE(qmtMatchesMask("a[b", "a[b"));  // an unclosed set is literal
    // "*bc?" matches the final "bcd", but "*bc?d" needs four trailing characters starting "bc",
    // and "cbcd" does not start that way.
    EXPECT_TRUE(qmtMatchesMask("abcbcd", "*bc?"));
    EXPECT_FALSE(qmtMatchesMask("abcbcd", "*bc?d"));
    EXPECT_TRUE(qmtMatchesMask("xay", "*[a-c]*"));
    // Many stars against a long text that fails at the end: no blow-up.
    EXPECT_FALSE(qmtMatchesMask(std::string(5000, 'a'), "*a*a*a*a*a*a*a*a*a*a*b"));
}

// 100000 open parentheses, 100000 unary minus signs and 20000 nots must each be refused with
// EMemTableFilterError rather than exhausting the stack, and no expression may remain afterwards.
TEST(Filter, DeepNestingIsRefusedNotACrash) {
    auto t = People();
    std::string nots;
    for (int i = 0; i < 20000; ++i) nots += "not ";
    for (const std::string& f :
         {std::string(100000, '(') + "1", "ID = " + std::string(100000, '-') + "1", nots + "ID = 1"}) {
        EXPECT_THROW(t->SetFilter(f), EMemTableFilterError);
        EXPECT_FALSE(t->HasFilterExpression());
    }
}

// 64-bit integer arithmetic on large-integer fields: a result that does not
// fit is the filter's error, and the smallest value modulo -1 is 0 (the
// machine division behind it would trap).
TEST(Filter, LargeIntegerArithmeticChecksOverflow) {
    TqmtMemTable t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("Big", ftLargeint);
    t.Open();
    // Row 1 holds INT64_MAX, row 2 holds INT64_MIN and row 3 holds 5. For "Big mod 2 = 1" that
    // gives "1 3", since INT64_MAX and 5 are odd.
    const long long values[] = {INT64_MAX, INT64_MIN, 5};
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.FieldByName("ID")->SetAsInteger(i + 1);
        t.FieldByName("Big")->SetAsLargeInt(values[i]);
        t.Post();
    }
    struct Case {
        const char* Filter;
        const char* Expected;  // nullptr: the overflow error
    } cases[] = {
        {"Big mod -1 = 0", "1 2 3"},
        {"Big mod 2 = 1", "1 3"},
        {"Big + 1 = 6", nullptr},                 // the largest value plus one
        {"Big * 2 = 10", nullptr},
        {"ID = 2 and Big - 1 = 0", nullptr},      // the smallest value minus one
    };
    for (const Case& c : cases) {
        // Filtering is switched off first, so each case starts unfiltered even when the previous
        // case ended in an exception.
        t.SetFiltered(false);
        t.SetFilter(c.Filter);
        try {
            // The overflow cases fail on rows 1 or 2 before row 3 is reached. For "ID = 2 and Big
            // - 1 = 0", row 2 reaches the subtraction of INT64_MIN minus 1.
            t.SetFiltered(true);
            std::string ids = Ids(t);
            if (c.Expected) EXPECT_EQ(ids, c.Expected) << c.Filter;
            else ADD_FAILURE() << c.Filter << " was accepted: " << ids;
        } catch (const EMemTableFilterError& e) {
            if (c.Expected) ADD_FAILURE() << c.Filter << ": " << e.Message;
            else EXPECT_EQ(e.Message, "Integer overflow in filter expression.") << c.Filter;
        }
    }
}
