/*
 * Checks TStringList through what its callers see: editing and bounds errors, Text joining and
 * splitting, name=value access, comma and delimited text both ways, sorted lists under each
 * duplicate policy, objects kept with their strings, and loading from and saving to files and
 * streams. Each test builds its list with ListOf and compares whole contents as vectors through
 * Items, so a failure prints the full list. Exception messages are compared word for word, so
 * rewording one in the list code means changing these expectations.
 */
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace {
// Adds in argument order to an unsorted list, so index i holds the i-th argument.
TStringList ListOf(std::initializer_list<const char*> items) {
    TStringList l;
    for (const char* s : items) l.Add(s);
    return l;
}
// A vector lets EXPECT_EQ compare and print the whole list at once.
std::vector<std::string> Items(const TStrings& l) { return l.ToVector(); }
using V = std::vector<std::string>;
}  // namespace

TEST(StringList, EditingAndIndexErrors) {
    TStringList l = ListOf({"a", "b"});
    // Trace: Insert(0) gives z,a,b; Insert(3) at Count appends to give z,a,b,end; Delete(1) gives
    // z,b,end; SetStrings(0) then replaces z with Z.
    l.Insert(0, "z");
    l.Insert(3, "end");
    l.Delete(1);
    l.SetStrings(0, "Z");
    EXPECT_EQ((V{"Z", "b", "end"}), Items(l));
    EXPECT_EQ(1, l.IndexOf("B"));  // case-insensitive by default
    EXPECT_EQ(-1, l.IndexOf("q"));
    // Move takes "Z" out of index 0 and puts it at index 2, so the items after it shift down one.
    l.Move(0, 2);
    EXPECT_EQ((V{"b", "end", "Z"}), Items(l));
    l.Exchange(0, 1);
    EXPECT_EQ((V{"end", "b", "Z"}), Items(l));

    // Only EStringListError is caught, so any other exception type escapes and fails the test.
    auto expectIndexError = [](auto op, const char* message) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ(message, e.Message);
        }
    };
    expectIndexError([&] { l.Get(3); }, "List index out of bounds (3)");
    expectIndexError([&] { l.Delete(-1); }, "List index out of bounds (-1)");
    expectIndexError([&] { l.Insert(5, "x"); }, "List index out of bounds (5)");
    expectIndexError([&] { l.SetObjects(9, nullptr); }, "List index out of bounds (9)");
}

TEST(StringList, TextJoinsWithCrLfAndSplitsAnyLineEnd) {
    TStringList l = ListOf({"one", "", "three"});
    // Every line, the last one included, ends with CRLF, and an empty item becomes an empty line.
    EXPECT_EQ("one\r\n\r\nthree\r\n", l.Text());
    struct Case { const char* text; V lines; };
    // A final line break adds no empty item; a lone CR, a lone LF and CRLF each end a line, so
    // "a\r\r\n" is CR and then CRLF: two lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same list is reused, so each SetText must replace the previous contents.
        l.SetText(c.text);
        EXPECT_EQ(c.lines, Items(l));
    }
}

TEST(StringList, NamesAndValues) {
    TStringList l = ListOf({"PortNo=3", "noequals", "Path=a=b", "Empty="});
    // The name is matched without regard to case, and the value is everything after the first '=',
    // so "Path=a=b" yields "a=b".
    EXPECT_EQ("3", l.Values("portno"));
    EXPECT_EQ("a=b", l.Values("PATH"));
    EXPECT_EQ("", l.Values("missing"));
    EXPECT_EQ("", l.Names(1));
    EXPECT_EQ("Path", l.Names(2));
    EXPECT_EQ("a=b", l.ValueFromIndex(2));
    EXPECT_EQ(3, l.IndexOfName("empty"));
    l.SetValue("PORTNO", "4");  // the line keeps its position, takes the new name
    EXPECT_EQ("PORTNO=4", l[0]);
    // A name not present is appended at the end, index 4.
    l.SetValue("New", "x");
    EXPECT_EQ("New=x", l[4]);
    l.SetValue("path", "");  // empty value deletes
    EXPECT_EQ((V{"PORTNO=4", "noequals", "Empty=", "New=x"}), Items(l));

    TStringList sorted = ListOf({"b=2", "a=1"});
    // On a sorted list SetValue replaces an existing name in place and inserts a new one at its
    // sorted position.
    sorted.SetSorted(true);
    sorted.SetValue("a", "9");
    sorted.SetValue("c", "3");
    EXPECT_EQ((V{"a=9", "b=2", "c=3"}), Items(sorted));
}

TEST(StringList, CommaTextWriting) {
    struct Case { V items; const char* text; };
    // Space, comma, quote and tab force quoting, with inner quotes doubled; non-ASCII bytes do
    // not. A single empty item is written as "", but among others it is written as nothing.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b c", "d,e", "f\"g", ""}, "a,\"b c\",\"d,e\",\"f\"\"g\","},
        {{"", ""}, ","},
        {{"é", "x\ty"}, "é,\"x\ty\""},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(c.text, l.CommaText());
    }
    // With StrictDelimiter a space no longer forces quoting; CommaText still joins with ',' and so
    // leaves "d;e" bare, while DelimitedText quotes it because it holds the delimiter.
    TStringList strict = ListOf({"b c", "d;e"});
    strict.StrictDelimiter = true;
    strict.Delimiter = ';';
    EXPECT_EQ("b c,d;e", strict.CommaText());
    EXPECT_EQ("b c;\"d;e\"", strict.DelimitedText());
}

TEST(StringList, CommaTextReading) {
    struct Case { const char* text; V items; };
    // Unquoted blanks separate items and surrounding blanks are dropped; adjacent commas or a
    // trailing comma give an empty item; an unterminated quote takes the rest of the text.
    const Case cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},  // blanks separate
        {"  a ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"b c\",\"d,e\",\"f\"\"g\"", {"b c", "d,e", "f\"g"}},
        {"\"\"", {""}},
        {"\"open", {"open"}},
        {"é,ü", {"é", "ü"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(c.items, Items(l));
    }
}

// A NUL byte outside quotes ends the text, as the end of the string does
// (form files and hostile input may hold one); inside quotes it is kept,
// and an item holding one is written quoted, so it reads back. Reading once
// never returned here and added empty items until memory ran out.
TEST(StringList, ANulOutsideQuotesEndsTheText) {
    using namespace std::string_literals;
    struct Case { std::string text; V items; };
    const Case cases[] = {
        {"pic1\0pic2"s, {"pic1"}},
        {"\0"s, {}},
        {"a, \0,b"s, {"a"}},
        {"a,\0b"s, {"a", ""}},
        {"\"a\"\0b"s, {"a"}},
        {"a,\"x\0y\",b"s, {"a", "x\0y"s, "b"}},
    };
    for (const auto& c : cases) {
        // The size is traced, since a NUL would cut the text short in the trace output.
        SCOPED_TRACE(c.text.size());
        TStringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(c.items, Items(l));
        TStringList semi;
        semi.Delimiter = ';';
        std::string text = c.text;
        // The same cases read with ';' as the delimiter must give identical items, so NUL handling
        // does not depend on the delimiter.
        for (char& ch : text) if (ch == ',') ch = ';';
        semi.SetDelimitedText(text);
        EXPECT_EQ(c.items, Items(semi));
    }
    TStringList source;
    source.Add("a\0b"s);
    source.Add("c");
    TStringList back;
    back.SetCommaText(source.CommaText());
    EXPECT_EQ(Items(source), Items(back));
}

TEST(StringList, DelimitedTextStrictAndRoundTrip) {
    TStringList l;
    l.StrictDelimiter = true;
    l.Delimiter = '\t';
    // With a strict tab delimiter, spaces stay inside items and only tabs separate; a quoted item
    // is still unquoted, its "" becoming one quote.
    l.SetDelimitedText(" a b\t c \t\"q\"\"x\"");
    EXPECT_EQ((V{" a b", " c ", "q\"x"}), Items(l));
    // SetCommaText uses ',' for that call only and leaves Delimiter unchanged.
    l.SetCommaText("x,y");
    EXPECT_EQ('\t', l.Delimiter);

    // Each item needs a different quoting rule, so the round trip covers every case that forces
    // quotes.
    TStringList source = ListOf({"plain", "with space", "", "quote\"d", "comma,d", "tab\t"});
    TStringList back;
    back.SetCommaText(source.CommaText());
    EXPECT_EQ(Items(source), Items(back));
}

TEST(StringList, SortedWithDuplicatePolicies) {
    // Sorting ignores case and keeps both spellings of apple.
    TStringList l = ListOf({"pear", "Apple", "banana", "apple"});
    l.SetSorted(true);
    EXPECT_EQ((V{"Apple", "apple", "banana", "pear"}), Items(l));  // sorting keeps duplicates
    // Add on a sorted list returns the index where the string was inserted.
    EXPECT_EQ(3, l.Add("cherry"));
    EXPECT_EQ(0, l.Add("APPLE"));  // dupIgnore: existing index, nothing added
    EXPECT_EQ(5, l.Count());
    EXPECT_EQ(3, l.IndexOf("CHERRY"));
    Integer at = -1;
    // Find returns false on a miss and still sets the index where the string would go.
    EXPECT_FALSE(l.Find("blue", at));
    EXPECT_EQ(3, at);

    l.SetDuplicates(dupError);
    try {
        l.Add("Pear");
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_EQ("String list does not allow duplicates", e.Message);
    }
    l.SetDuplicates(dupAccept);
    l.Add("Pear");
    EXPECT_EQ(6, l.Count());
    // Placing a string at a chosen index would break the order, so Insert and SetStrings both
    // throw on a sorted list.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.SetStrings(0, "x"), EStringListError);

    l.SetCaseSensitive(true);  // re-sorts in code point order
    EXPECT_EQ("Apple", l[0]);
    // In code point order uppercase letters come before lowercase, so "Pear" now follows "Apple"
    // ahead of "apple".
    EXPECT_EQ("Pear", l[1]);
    EXPECT_EQ(-1, l.IndexOf("APPLE"));
}

TEST(StringList, SortedTextLoadKeepsOrder) {
    TStringList l;
    // Lines loaded through SetText into a sorted list end up in sorted order.
    l.SetSorted(true);
    l.SetText("c\nb\na\n");
    EXPECT_EQ((V{"a", "b", "c"}), Items(l));
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
    int a = 1, b = 2;
    // The ints only give two distinct addresses; the test compares pointers and never uses them as
    // objects.
    auto* oa = reinterpret_cast<TObject*>(&a);
    auto* ob = reinterpret_cast<TObject*>(&b);
    TStringList l;
    l.AddObject("b", ob);
    l.AddObject("a", oa);
    // Sorting moves each object with its string, so "a" and oa both land at index 0.
    l.SetSorted(true);
    EXPECT_EQ(oa, l.Objects(0));
    EXPECT_EQ(1, l.IndexOfObject(ob));
    TStringList copy;
    copy.Assign(l);
    EXPECT_EQ(ob, copy.Objects(1));
}

TEST(StringList, FilesAndStreams) {
    TempFolder tmp;
    TStringList l = ListOf({"ID,Name", "1,Zoë"});
    // Saving writes CRLF line ends and keeps the UTF-8 bytes unchanged.
    l.SaveToFile(tmp / "names.txt");
    EXPECT_EQ("ID,Name\r\n1,Zoë\r\n", ReadAll(tmp / "names.txt"));

    // A leading UTF-8 byte order mark is not read as part of the first line, and LF alone ends a
    // line.
    WriteAll(tmp / "bom.txt", "\xEF\xBB\xBFx\ny");
    TStringList back;
    back.LoadFromFile(tmp / "bom.txt");
    EXPECT_EQ((V{"x", "y"}), Items(back));

    // A missing file raises EFOpenError on load; a path in a missing folder raises EFCreateError
    // on save.
    EXPECT_THROW(back.LoadFromFile(tmp / "missing.txt"), EFOpenError);
    EXPECT_THROW(l.SaveToFile(tmp / "no/such/file.txt"), EFCreateError);

    // Position 5 is just past "skip|".
    TStringStream s("skip|a\r\nb");
    s.SetPosition(5);  // reads from the current position
    back.LoadFromStream(s);
    EXPECT_EQ((V{"a", "b"}), Items(back));
}
