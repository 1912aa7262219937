/*
 * TStrings builds adding, finding, moving, the name=value, text and delimited views, and stream
 * and file I/O on a few virtual primitives (Count, Get, Put, GetObject, PutObject, Insert, Delete,
 * Clear). TStringList supplies these over a vector of string and object-pointer pairs. It adds a
 * sorted mode in which Add inserts at the binary-search position under CompareStrings, while Put
 * and Insert throw. The parsers clear the list and refill it through Add, so a sorted list takes
 * parsed items in order under its duplicates policy. Bulk changes are bracketed by BeginUpdate and
 * EndUpdate, which here only move a counter.
 */
#include "platform/core/StringList.h"
#include "platform/core/ReplacingFileStream.h"

#include <algorithm>
#include <numeric>

#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"

// ---- TStrings ----------------------------------------------------------------------

void TStrings::Put(Integer index, const std::string& s) {
    // The object is read first because Delete drops the pair; the base Put is Delete plus
    // InsertObject, so it needs only the primitives.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

// Appends at Count; the returned index is where the line went.
Integer TStrings::Add(const std::string& s) {
    const Integer index = Count();
    Insert(index, s);
    return index;
}

Integer TStrings::AddObject(const std::string& s, TObject* object) {
    // Uses the index Add reports: on a sorted TStringList that is the sorted slot, and with
    // dupIgnore it is the existing equal line, whose object is then replaced.
    const Integer index = Add(s);
    PutObject(index, object);
    return index;
}

Integer TStrings::AddPair(const std::string& name, const std::string& value) {
    // Builds name, separator and value with no check for an existing name, so repeated names are
    // kept.
    return Add(name + NameValueSeparator + value);
}

void TStrings::InsertObject(Integer index, const std::string& s, TObject* object) {
    // Insert and then PutObject at the same index; a sorted TStringList throws in Insert before
    // any object is set.
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    // Each line goes through AddObject, so a sorted target places it in order and applies its
    // duplicates policy; objects are copied as pointers.
    for (Integer i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    // Needed because Clear would otherwise empty the source before anything is copied.
    if (&other == this) return;
    BeginUpdate();
    Clear();
    // Only the four TStrings settings are copied; a TStringList's sorting, case sensitivity and
    // duplicates policy stay as they were.
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    NameValueSeparator = other.NameValueSeparator;
    StrictDelimiter = other.StrictDelimiter;
    AddStrings(other);
    EndUpdate();
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
    return AnsiCompareText(a, b);
}

// Linear scan for the first line equal under the virtual CompareStrings, so a TStringList's case
// setting applies.
Integer TStrings::IndexOf(const std::string& s) const {
    for (Integer i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

Integer TStrings::IndexOfName(const std::string& name) const {
    for (Integer i = 0; i < Count(); ++i) {
        const std::string s = Get(i);
        const std::size_t p = s.find(NameValueSeparator);
        // Only the text before the first separator is the name: "a=b=c" has name "a". Lines
        // without a separator never match.
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

// Compares pointers, so nullptr finds the first line that has no object.
Integer TStrings::IndexOfObject(const TObject* object) const {
    for (Integer i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TStrings::Exchange(Integer index1, Integer index2) {
    // The string and object of index1 are saved first because Put and PutObject on index1
    // overwrite them; TStringList swaps its pairs directly instead.
    const std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
}

void TStrings::Move(Integer curIndex, Integer newIndex) {
    // Moving to the same index does nothing. Otherwise newIndex counts in the list after the
    // removal: [a,b,c] with Move(0,2) deletes to [b,c] and inserts at 2, giving [b,c,a].
    if (curIndex == newIndex) return;
    const std::string s = Get(curIndex);
    TObject* object = GetObject(curIndex);
    BeginUpdate();
    Delete(curIndex);
    InsertObject(newIndex, s, object);
    EndUpdate();
}

// Byte-exact comparison of the strings in order; objects and CompareStrings play no part.
bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count()) return false;
    for (Integer i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

std::string TStrings::Names(Integer index) const {
    const std::string s = Get(index);
    const std::size_t p = s.find(NameValueSeparator);
    // Empty when the line has no separator.
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(Integer index) const {
    const std::string s = Get(index);
    const std::size_t p = s.find(NameValueSeparator);
    // Everything after the first separator: "a=b=c" gives "b=c".
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStrings::Values(const std::string& name) const {
    const Integer i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
    const Integer i = IndexOfName(name);
    // Only the first line with that name is deleted; an empty value for a missing name changes
    // nothing.
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    const std::string line = name + NameValueSeparator + value;
    if (i < 0) {
        Add(line);
        return;
    }
    // A sorted list refuses Put; re-adding keeps it in order.
    const auto* sorted = dynamic_cast<const TStringList*>(this);
    if (sorted != nullptr && sorted->Sorted()) {
        TObject* object = GetObject(i);
        Delete(i);
        AddObject(line, object);
    } else {
        Put(i, line);
    }
}

void TStrings::SetValueFromIndex(Integer index, const std::string& value) {
    if (value.empty()) {
        Delete(index);
        return;
    }
    // Goes by the line's name, so with repeated names it acts on the first line bearing that name,
    // which need not be index.
    SetValue(Names(index), value);
}

std::string TStrings::Text() const {
    std::string r;
    for (Integer i = 0; i < Count(); ++i) {
        r += Get(i);
        // Every line, the last included, ends in CR LF; an empty list gives an empty string.
        r += "\r\n";
    }
    return r;
}

void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        // Any CR or LF ends a line, and a CR directly followed by LF counts as one break.
        // "a\r\nb\n\nc" gives a, b, an empty line and c. Text ending in a break stops when i
        // reaches the end, so it adds no extra line.
        std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            Add(text.substr(i));
            break;
        }
        Add(text.substr(i, j - i));
        if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
        i = j + 1;
    }
    EndUpdate();
}

std::string TStrings::CommaText() const { return JoinDelimited(',', '"'); }

void TStrings::SetCommaText(const std::string& text) {
    const char oldDelimiter = Delimiter, oldQuote = QuoteChar;
    Delimiter = ',';
    QuoteChar = '"';
    // The delimiter and quote are put back on both paths, since SetDelimitedText can throw, for
    // instance through Add on a sorted list with dupError.
    try {
        SetDelimitedText(text);
    } catch (...) {
        Delimiter = oldDelimiter;
        QuoteChar = oldQuote;
        throw;
    }
    Delimiter = oldDelimiter;
    QuoteChar = oldQuote;
}

namespace {
// Every byte up to space counts, control characters and NUL included; bytes of 0x80 and above
// never do.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= ' '; }
// NUL is excluded so the skipping loops stop on it and endsAt can treat it as the end.
bool IsSkippableBlank(char c) { return c != '\0' && IsBlankByte(c); }
}  // namespace

std::string TStrings::DelimitedText() const { return JoinDelimited(Delimiter, QuoteChar); }

std::string TStrings::JoinDelimited(char delimiter, char quoteChar) const {
    const Integer n = Count();
    // Without this, the single empty item would join to an empty string, the same as an empty
    // list; two quotes read back as one empty item.
    if (n == 1 && Get(0).empty()) return std::string(2, quoteChar);
    std::string r;
    for (Integer i = 0; i < n; ++i) {
        const std::string s = Get(i);
        bool quote = false;
        for (char c : s) {
            // An item is quoted if it holds the quote or the delimiter, or, unless
            // StrictDelimiter, any blank or control byte. With the defaults, ["a b", "c"] gives "a
            // b",c.
            if (c == quoteChar || c == delimiter || (!StrictDelimiter && IsBlankByte(c))) {
                quote = true;
                break;
            }
        }
        // Other empty items are written as nothing, so [a, empty, b] gives a,,b.
        if (i > 0) r += delimiter;
        r += quote ? AnsiQuotedStr(s, quoteChar) : s;
    }
    return r;
}

// Unless StrictDelimiter, text such as ` a , "b,c" d` yields a, b,c and d: blanks end an unquoted
// item and are skipped, and both blanks and the delimiter separate items.
void TStrings::SetDelimitedText(const std::string& text) {
    BeginUpdate();
    Clear();
    const std::size_t n = text.size();
    std::size_t p = 0;
    if (!StrictDelimiter)
        while (p < n && IsSkippableBlank(text[p])) ++p;
    // A NUL byte outside quotes ends the text, as the end of the string
    // does: it is no blank to skip, and an item cannot start on it.
    auto endsAt = [&](std::size_t q) { return q >= n || (!StrictDelimiter && text[q] == '\0'); };
    while (!endsAt(p)) {
        std::string item;
        if (text[p] == QuoteChar) {
            // The quoted item ends at its closing quote with p just past it; what follows is not
            // checked, so "a"b gives the items a and b.
            item = AnsiExtractQuotedStr(text, p, QuoteChar);
        } else {
            // Under StrictDelimiter only the delimiter ends an unquoted item, so blanks stay
            // inside it; two delimiters in a row give an empty item here.
            const std::size_t start = p;
            while (p < n && text[p] != Delimiter && (StrictDelimiter || !IsBlankByte(text[p]))) ++p;
            item = text.substr(start, p - start);
        }
        Add(item);
        if (!StrictDelimiter)
            while (p < n && IsSkippableBlank(text[p])) ++p;
        // At most one delimiter is consumed per item; a second one right after it starts an empty
        // item on the next pass.
        if (p < n && text[p] == Delimiter) {
            if (endsAt(p + 1)) Add("");  // a trailing delimiter ends with an empty item
            ++p;
            if (!StrictDelimiter)
                while (p < n && IsSkippableBlank(text[p])) ++p;
        }
    }
    EndUpdate();
}

void TStrings::LoadFromStream(TStream& stream) {
    // Reads from the current position to the end, so a partly consumed stream loads only its rest;
    // a position past the end reads nothing.
    const Int64 left = stream.Size() - stream.Position();
    std::string bytes(static_cast<std::size_t>(std::max<Int64>(0, left)), '\0');
    // ReadBuffer throws EReadError if fewer bytes arrive than Size promised.
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    // compare against a text shorter than three bytes just reports inequality, so short input
    // needs no length check.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) const {
    // Written exactly as Text gives it: CR LF after every line and no byte order mark.
    const std::string bytes = Text();
    stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // TFileStream raises EFOpenError when the file cannot be opened, and the list is then left
    // untouched.
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TReplacingFileStream f(fileName);
    SaveToStream(f);
    // Commit is reached only after every byte was written; if SaveToStream throws, Commit is
    // skipped.
    f.Commit();
}

// Copies the strings only; objects are not included.
std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> r;
    r.reserve(static_cast<std::size_t>(Count()));
    for (Integer i = 0; i < Count(); ++i) r.push_back(Get(i));
    return r;
}

// ---- TStringList -------------------------------------------------------------------

void TStringList::CheckIndex(Integer index) const {
    // Valid indexes are 0 to Count-1; the message carries the rejected index.
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string TStringList::Get(Integer index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].s;
}

void TStringList::Put(Integer index, const std::string& s) {
    // The sorted check comes first, so on a sorted list even a bad index gets this message.
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)].s = s;
}

TObject* TStringList::GetObject(Integer index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(Integer index, TObject* object) {
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)].object = object;
}

void TStringList::InsertItem(Integer index, const std::string& s, TObject* object) {
    // No checks here: callers validate, and index may equal Count to append.
    items_.insert(items_.begin() + index, Item{s, object});
}

void TStringList::Insert(Integer index, const std::string& s) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    // Count itself is allowed here, unlike in CheckIndex, so Insert can append.
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertItem(index, s, nullptr);
}

void TStringList::Delete(Integer index) {
    // Deleting needs no sorted check because removal keeps the remaining order.
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

Integer TStringList::Add(const std::string& s) {
    // Unsorted lists append, and the new index is Count-1 after the insert.
    if (!sorted_) {
        InsertItem(Count(), s, nullptr);
        return Count() - 1;
    }
    Integer index;
    // Find leaves index at the first equal item or at the insert position. dupAccept therefore
    // inserts the new line before its equals, and dupIgnore returns the existing index without
    // adding.
    if (Find(s, index)) {
        switch (duplicates_) {
            case dupIgnore: return index;
            case dupError: throw EStringListError("String list does not allow duplicates");
            case dupAccept: break;
        }
    }
    InsertItem(index, s, nullptr);
    return index;
}

Integer TStringList::IndexOf(const std::string& s) const {
    // Sorted lists use binary search and report the first of equal items.
    if (!sorted_) return TStrings::IndexOf(s);
    Integer index;
    return Find(s, index) ? index : -1;
}

void TStringList::Exchange(Integer index1, Integer index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    // Swaps whole pairs, so each object stays with its string.
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

bool TStringList::Find(const std::string& s, Integer& index) const {
    // Lower-bound binary search under CompareStrings, assuming the items are in that order. For
    // [a,b,b,c] and b: mid 1 is equal, so hi becomes 0; mid 0 is less, so lo becomes 1. The result
    // is index 1, found. For d, index ends at 4.
    Integer lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const Integer mid = lo + (hi - lo) / 2;
        const int c = CompareStrings(items_[static_cast<std::size_t>(mid)].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;  // keep going left to the first equal item
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    // Goes through CustomSort, which returns early when sorted_ is set, so Sort does nothing on a
    // list already marked sorted.
    CustomSort([](TStringList& list, Integer a, Integer b) {
        return list.CompareStrings(list.items_[static_cast<std::size_t>(a)].s,
                                   list.items_[static_cast<std::size_t>(b)].s);
    });
}

void TStringList::CustomSort(const std::function<int(TStringList&, Integer, Integer)>& compare) {
    // Fewer than two items need no work, and a list marked sorted is left as it is.
    if (sorted_ || Count() < 2) return;
    // Sort a permutation so the callback can look items up by index.
    std::vector<Integer> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal items in their current order; items_ stays untouched until the swap,
    // so the callback's indexes are the original ones.
    std::stable_sort(order.begin(), order.end(),
                     [&](Integer a, Integer b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sortedItems;
    sortedItems.reserve(items_.size());
    // Objects move with their strings.
    for (Integer i : order) sortedItems.push_back(items_[static_cast<std::size_t>(i)]);
    items_.swap(sortedItems);
}

void TStringList::SetSorted(bool value) {
    if (value == sorted_) return;
    // Sort runs before the flag is set because CustomSort returns early on a sorted list; turning
    // sorting off keeps the current order.
    if (value) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    if (sorted_) {
        // sorted_ is cleared so Sort actually runs under the new comparison, then restored. With
        // case sensitivity on, "B" comes before "a" by byte order.
        sorted_ = false;
        Sort();
        sorted_ = true;
    }
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
    // CompareStr orders by bytes; AnsiCompareText orders by the lower-cased forms.
    return caseSensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}
