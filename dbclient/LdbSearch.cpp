// TLdbDataSet: the Filter handed to the engine, FindFirst/FindNext/...,
// Locate and Lookup.

#include <cstring>
#include <vector>

#include "dbclient/LdbDataSet.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/data/Field.h"

namespace {

// The index of the ")" that closes the "(" at open, passing over quoted
// text and square brackets; npos when there is none.
std::size_t MatchingParen(const std::string& s, std::size_t open) {
    // depth counts open parentheses; quoted text and bracketed runs are skipped whole, so
    // parentheses inside them do not count. Example: in (a ")" (b)) the open at index 0 matches
    // the close at index 10.
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'' || c == '[') {
            std::size_t end = s.find(c == '[' ? ']' : c, i + 1);
            // An unclosed quote or bracket gives npos.
            if (end == std::string::npos) return std::string::npos;
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

// Copies the filter. A literal ending in "*" just before its closing quote loses the "*" and
// clears exact. Example: Name = 'Sm*' becomes Name = 'Sm' with exact false, while a literal made
// only of stars, such as '*', is copied unchanged.
std::string LdbRewriteFilter(const std::string& filter, bool& exact) {
    exact = true;
    std::string out;
    bool inLiteral = false;
    char quote = 0;
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < filter.size()) {
        // Matched case-insensitively; a whole CONTAINS call, up to its matching parenthesis, is
        // copied as is, so any stars inside it are kept.
        if (i + 8 < filter.size() && UpperCase(filter.substr(i, 8)) == "CONTAINS") {
            std::size_t j = i + 8;
            while (j < filter.size() && filter[j] == ' ') ++j;
            if (j < filter.size() && filter[j] == '(') {
                std::size_t close = MatchingParen(filter, j);
                // With no matching parenthesis, the text is copied up to and including the "(" and
                // scanning resumes after it.
                std::size_t next = close == std::string::npos ? j + 1 : close + 1;
                out += filter.substr(i, next - i);
                i = next;
                continue;
            }
        }
        char c = filter[i];
        if (!inLiteral && (c == '"' || c == '\'')) {
            inLiteral = true;
            quote = c;
            out += c;
            // Marks where this literal's content starts in out, for the test that it is not made
            // only of stars.
            literalStart = out.size();
            ++i;
            continue;
        }
        if (inLiteral && c == '*' && i + 1 < filter.size() && filter[i + 1] == quote) {
            std::string content = out.substr(literalStart) + '*';
            if (content.find_first_not_of('*') != std::string::npos) {
                exact = false;
                out += quote;
                inLiteral = false;
                i += 2;
                continue;
            }
        } else if (inLiteral && c == quote) {
            inLiteral = false;
        }
        out += c;
        ++i;
    }
    return out;
}

std::uint16_t TLdbDataSet::AofOptions() const {
    // atKeySet gives 4, atFixed gives 8 and other types give 0, plus 1 when resolved immediately
    // or 2 otherwise. Example: a keyset resolved immediately gives 5.
    std::uint16_t kind = tableOptions_->LdbAOFType == atKeySet ? 4 : (tableOptions_->LdbAOFType == atFixed ? 8 : 0);
    return static_cast<std::uint16_t>(kind + (tableOptions_->LdbAOFResolveImmediate ? 1 : 2));
}

void TLdbDataSet::ActivateFilter() {
    if (Filter().empty()) {
        DeactivateFilter();
        return;
    }
    std::string text = Filter();
    // For ADT tables the filter is converted to short form before the rewrite and back to long
    // form after it.
    if (TableType() == LdbTableAdt) {
        std::vector<char> buffer(Filter().size() + 51);
        // Capped at 65535 because the engine takes a 16-bit length.
        auto len = static_cast<std::uint16_t>(std::min<std::size_t>(buffer.size(), 65535));
        CheckAdsResult(this, LdbExpressionLongToShort(cursor_, Filter().c_str(), buffer.data(), &len));
        text.assign(buffer.data(), len);
    }
    bool exact = true;
    text = LdbRewriteFilter(text, exact);
    if (TableType() == LdbTableAdt) {
        std::vector<char> buffer(text.size() + 52);
        auto len = static_cast<std::uint16_t>(std::min<std::size_t>(buffer.size(), 65535));
        CheckAdsResult(this, LdbExpressionShortToLong(cursor_, text.c_str(), buffer.data(), &len));
        text.assign(buffer.data(), len);
    }
    // Exact matching is set on the cursor before the filter, from what the rewrite found.
    CheckAdsResult(this, LdbSetExact22(cursor_, exact ? 1 : 0));
    // Optimized filters go in as an AOF with the table's AOF options; otherwise as a plain filter.
    if (tableOptions_->LdbOptimizedFilters())
        CheckAdsResult(this, LdbSetAOF(cursor_, text.c_str(), AofOptions()));
    else
        CheckAdsResult(this, LdbSetFilter(cursor_, text.c_str()));
}

void TLdbDataSet::DeactivateFilter() {
    LdbResult r = tableOptions_->LdbOptimizedFilters() ? LdbClearAOF(cursor_) : LdbClearFilter(cursor_);
    // Clearing when no filter is set is not an error.
    if (r != LdbErrNoFilter) CheckAdsResult(this, r);
}

void TLdbDataSet::SetFiltered(bool value) {
    TDataSet::SetFiltered(value);
    // With no cursor, only the flag is stored and the engine is not touched.
    if (!IsCursorOpen()) return;
    if (value)
        ActivateFilter();
    else
        DeactivateFilter();
    // Moves to the first record under the new setting.
    if (Active()) First();
}

void TLdbDataSet::SetFilterText(const std::string& value) {
    TDataSet::SetFilterText(value);
    if (Active() && Filtered()) {
        ActivateFilter();
        // The records shown follow the new filter at once.
        First();
    }
}

bool TLdbDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    bool temporary = !Filtered();
    // An unfiltered dataset gets the filter text only for this search; it is removed again on both
    // the normal and the failing path.
    if (temporary) ActivateFilter();
    std::uint16_t atEnd = 1, atStart = 1;
    try {
        if (goForward) {
            // restart goes to the top or bottom; otherwise the cursor moves one record forward or
            // back.
            CheckAdsResult(this, restart ? LdbGotoTop(active_) : LdbSkip(active_, 1));
        } else {
            CheckAdsResult(this, restart ? LdbGotoBottom(active_) : LdbSkip(active_, -1));
        }
        CheckAdsResult(this, LdbAtEOF(cursor_, &atEnd));
        CheckAdsResult(this, LdbAtBOF(cursor_, &atStart));
    } catch (...) {
        if (temporary) DeactivateFilter();
        throw;
    }
    if (temporary) DeactivateFilter();
    // Either end means no record matched; the dataset is not resynced and Found stays false.
    if (atEnd || atStart) return false;
    Resync(rmExact | rmCenter);
    SetFound(true);
    DoAfterScroll();
    return true;
}

std::string TLdbDataSet::BuildFilterString(const std::vector<TField*>& fields, bool caseInsensitive) {
    // KeySearch calls this in dsFilter with filterBuffer_ on the key record, so the fields read
    // the key values.
    if (State() != dsFilter) RaiseLdbError(this, "Internal Error, << BuildFilterString >>");
    std::string expression;
    for (TField* field : fields) {
        std::string term;
        const std::string& name = field->FieldName();
        if (field->IsNull()) {
            term = "(empty(" + name + "))";
        } else {
            // A field without a positive FieldNo gets type 0 and takes the default branch.
            std::uint16_t type = field->FieldNo() > 0 ? lceFieldDefs_[field->FieldNo() - 1].EngineType : 0;
            std::string value;
            switch (type) {
            case LdbTypeLogical: value = field->AsBoolean() ? ".TRUE." : ".FALSE."; break;
            case LdbTypeDate:
            case LdbTypeCompactDate:
                value = "ctod(\"" + FormatDateTime("yyyy-mm-dd", field->AsDateTime()) + "\")";
                break;
            case LdbTypeTime: value = "ctot(\"" + FormatDateTime("hh:nn:ss.zzz", field->AsDateTime()) + "\")"; break;
            case LdbTypeTimeStamp:
                value = "ctots(\"" + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", field->AsDateTime()) + "\")";
                break;
            case LdbTypeString: {
                std::string text = field->AsString();
                std::string quoted;
                // Each double quote ends the literal, adds Chr(34) and starts a new literal.
                // Example: ab"c becomes "ab" + Chr(34) + "c".
                for (char c : text) quoted += c == '"' ? std::string("\" + Chr(34) + \"") : std::string(1, c);
                value = "\"" + quoted + "\"";
                break;
            }
            // Numbers and other types go in their string form.
            default: value = field->AsString(); break;
            }
            if (type == LdbTypeString && caseInsensitive)
                term = "(UPPER(" + name + ")=UPPER(" + value + "))";
            else
                term = "(" + name + "=" + value + ")";
        }
        // Example: Name 'Smith' and a null City give (Name="Smith") AND (empty(City)).
        expression += (expression.empty() ? "" : " AND ") + term;
    }
    return expression;
}

bool TLdbDataSet::KeySearch(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    // Where the cursor stands, to go back to when nothing is found.
    LdbHandle mark = 0;
    // If the bookmark cannot be read, a failed search leaves the cursor where the search left it.
    const bool marked = LdbGetBookmark(cursor_, &mark) == LdbSuccess;
    auto notFound = [&] {
        if (marked) LdbGotoBookmark(cursor_, static_cast<std::uint32_t>(mark));
        return false;
    };
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    std::vector<Variant> values;
    // A single key field takes a plain value or an array's first element; several fields need an
    // array with one value per field.
    if (fields.size() == 1)
        values.push_back(keyValues.IsArray() ? keyValues[keyValues.LowBound()] : keyValues);
    else if (keyValues.IsArray())
        for (int i = keyValues.LowBound(); i <= keyValues.HighBound(); ++i) values.push_back(keyValues[i]);
    if (values.size() != fields.size()) RaiseLdbError(this, "The number of key values does not match the key fields.");

    // The key values as the fields hold them, in a record of their own.
    std::string expression;
    LdbHandle index = 0;
    std::uint16_t seekFound = 0;
    // A record buffer of its own holds the key values; dsFilter and filterBuffer_ make the fields
    // write into it.
    TRecordBuffer buffer = AllocRecordBuffer();
    TDataSetState saved = SetTempState(dsFilter);
    TRecordBuffer savedFilter = filterBuffer_;
    filterBuffer_ = buffer;
    try {
        // Cleared to engine empty values first, so bytes no key field sets hold nothing stale.
        CheckAdsResult(this, LdbClearRecordBuffer(cursor_, buffer, recordSize_));
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(values[i]);
        std::string lastSegment;
        // Case-insensitive searches never seek; they always use the filter string with UPPER.
        if (!(options & loCaseInsensitive)) index = IndexForKey(fields, lastSegment);
        if (index) {
            // Seek on an index whose leading segments are the key fields.
            CheckAdsResult(this, LdbInitRawKey(index));
            for (TField* field : fields) {
                const TLceFieldDef& def = lceFieldDefs_[field->FieldNo() - 1];
                auto n = static_cast<std::uint32_t>(def.FieldNumber);
                const char* p = buffer + def.Offset;
                if (field->IsNull()) {
                    CheckAdsResult(this, LdbSetEmpty(index, n));
                } else if (def.EngineType == LdbTypeString) {
                    std::uint32_t len = def.Length;
                    // Only the last key segment of a partial key is shortened, to its text without
                    // trailing blanks. Example: 'Sm' in a 10-character field is sent with length
                    // 2, not 10.
                    if ((options & loPartialKey) && SameText(field->FieldName(), lastSegment)) {
                        len = static_cast<std::uint32_t>(strnlen(p, def.Length));
                        while (len > 0 && p[len - 1] == ' ') --len;
                    }
                    CheckAdsResult(this, LdbSetField(index, n, p, len));
                } else {
                    CheckAdsResult(this, LdbSetFieldRaw(index, n, p, def.Length));
                }
            }
            char key[257];
            std::uint16_t keyLength = sizeof key;
            CheckAdsResult(this, LdbBuildRawKey(index, key, &keyLength));
            CheckAdsResult(this, LdbSeek(index, key, keyLength, 1, 1, &seekFound));
        } else {
            expression = BuildFilterString(fields, (options & loCaseInsensitive) != 0);
        }
    } catch (...) {
        // On failure the filter buffer, state and record buffer are put back in the same order as
        // on success.
        filterBuffer_ = savedFilter;
        RestoreState(saved);
        FreeRecordBuffer(buffer);
        CursorPosChanged();
        throw;
    }
    filterBuffer_ = savedFilter;
    RestoreState(saved);
    FreeRecordBuffer(buffer);
    if (index) {
        CursorPosChanged();
        // On a miss, notFound goes back to the bookmark and yields false.
        return seekFound != 0 || notFound();
    }

    // A temporary filter of the key values, joined with the one in force.
    std::string oldAof;
    bool hadAof = false;
    std::uint16_t len = 0;
    // Asked for the size with no buffer: insufficient buffer means an AOF is set and len is its
    // size; no filter means none is set.
    LdbResult r = LdbGetAOF(cursor_, nullptr, &len);
    if (r == LdbErrInsufficientBuffer) {
        std::vector<char> text(len + 1u, '\0');
        std::uint16_t room = static_cast<std::uint16_t>(text.size());
        CheckAdsResult(this, LdbGetAOF(cursor_, text.data(), &room));
        oldAof.assign(text.data(), room);
        hadAof = true;
    } else if (r != LdbErrNoFilter) {
        CheckAdsResult(this, r);
    }
    std::uint16_t oldExact = 1;
    CheckAdsResult(this, LdbGetExact22(cursor_, &oldExact));
    // The key expression is ANDed with the filter already in force, so a found record also passes
    // that filter.
    if (hadAof) expression += " AND (" + oldAof + ")";
    std::uint16_t atEnd = 1;
    // Puts back the previous exact setting and filter; the results of these calls are not checked.
    auto restore = [&] {
        LdbSetExact22(cursor_, oldExact);
        if (hadAof)
            LdbSetAOF(cursor_, oldAof.c_str(), AofOptions());
        else
            LdbClearAOF(cursor_);
    };
    try {
        CheckAdsResult(this, LdbSetExact22(cursor_, (options & loPartialKey) ? 0 : 1));
        CheckAdsResult(this, LdbSetAOF(cursor_, expression.c_str(), 2));
        CheckAdsResult(this, LdbGotoTop(active_));
        CheckAdsResult(this, LdbAtEOF(cursor_, &atEnd));
    } catch (...) {
        restore();
        CursorPosChanged();
        throw;
    }
    restore();
    // CursorPosChanged runs here only on a miss; on a hit, Locate resyncs to the found record.
    if (atEnd) CursorPosChanged();
    return !atEnd || notFound();
}

bool TLdbDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    DoBeforeScroll();
    bool found = KeySearch(keyFields, keyValues, options);
    SetFound(found);
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

Variant TLdbDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields) {
    Variant result = Null();
    if (VarIsNull(keyValues)) return result;
    // Lookup passes no options, so neither partial nor case-insensitive matching applies.
    bool found = KeySearch(keyFields, keyValues, 0);
    if (found) {
        TRecordBuffer buffer = AllocRecordBuffer();
        TDataSetState saved = SetTempState(dsFilter);
        TRecordBuffer savedFilter = filterBuffer_;
        try {
            // The found record is read into a scratch buffer, and FieldValues reads from it in
            // dsFilter.
            if (FetchRecord(buffer, gmCurrent) == grOK) {
                filterBuffer_ = buffer;
                result = FieldValues(resultFields);
            }
        } catch (...) {
            filterBuffer_ = savedFilter;
            RestoreState(saved);
            FreeRecordBuffer(buffer);
            CursorPosChanged();
            throw;
        }
        filterBuffer_ = savedFilter;
        RestoreState(saved);
        FreeRecordBuffer(buffer);
    }
    // The dataset's visible record stays where it was.
    CursorPosChanged();
    return result;
}

LdbHandle TLdbDataSet::IndexForKey(const std::vector<TField*>& fields, std::string& lastSegment) {
    // Whether an index's leading segments are exactly the key fields.
    auto fits = [&](LdbHandle ix) {
        std::uint16_t count = 0;
        if (LdbGetNumSegments(ix, &count) != LdbSuccess) return false;
        std::vector<std::string> names;
        // At most 100 segments are read.
        for (std::uint16_t s = 1; s <= count && s <= 100; ++s) {
            char name[511] = {};
            std::uint16_t len = 510;
            if (LdbGetSegmentFieldname(ix, s, name, &len) != LdbSuccess) return false;
            names.push_back(name);
        }
        // used is indexed by segment position, starting at 1; the key fields must fill positions 1
        // up to the highest with no gap. Example: for segments A;B;C the key B,A fits with
        // lastSegment B, while A,C does not, because B is skipped.
        std::vector<bool> used(names.size() + 1, false);
        std::size_t highest = 0;
        for (TField* field : fields) {
            std::size_t at = 0;
            for (std::size_t i = 0; i < names.size() && !at; ++i)
                if (SameText(names[i], field->FieldName())) at = i + 1;
            if (!at) return false;
            used[at] = true;
            highest = std::max(highest, at);
        }
        for (std::size_t i = 1; i <= highest; ++i)
            if (!used[i]) return false;
        // The key's highest segment is the one a partial-key seek shortens.
        lastSegment = names[highest - 1];
        return true;
    };
    // An index that shows every record in plain key order.
    auto plain = [&](LdbHandle ix) {
        char buffer[256];
        for (std::uint16_t which : {1, 2}) {
            std::uint16_t len = sizeof buffer;
            LdbResult r = LdbGetScope(ix, which, buffer, &len);
            // A scope of either kind rules the index out.
            if (r == LdbSuccess || r == LdbErrInsufficientBuffer) return false;
        }
        char condition[11] = {};
        std::uint16_t len = 10;
        LdbResult r = LdbGetIndexCondition(ix, condition, &len);
        // A non-empty condition, or one too long for the buffer, rules the index out.
        if (r == LdbErrInsufficientBuffer || (r == LdbSuccess && condition[0] != 0)) return false;
        if (TableType() != LdbTableAdt) {
            std::uint16_t unique = 0;
            // Outside ADT tables a unique index is ruled out.
            if (LdbIsIndexUnique(ix, &unique) == LdbSuccess && unique) return false;
        }
        std::uint16_t custom = 0;
        r = LdbIsIndexCustom(ix, &custom);
        // A custom index is ruled out; the engine answering that it is not custom counts as plain.
        return r == LdbErrNotCustomIndex || (r == LdbSuccess && !custom);
    };
    // There is no active index when active_ is the table cursor itself or is not positive.
    bool noActive = active_ == cursor_ || active_ <= 0;
    // An active index that is not plain is used only if it fits; otherwise 0 makes the search fall
    // back to a filter. A plain active index goes on to the scan of all indexes.
    if (!noActive && !plain(active_)) return fits(active_) ? active_ : 0;
    std::uint16_t count = 0;
    if (LdbGetNumIndexes(cursor_, &count) != LdbSuccess || count == 0) return 0;
    std::vector<LdbHandle> handles(count);
    if (LdbGetAllIndexes(cursor_, handles.data(), &count) != LdbSuccess) return 0;
    for (std::uint16_t i = 0; i < count; ++i)
        if (plain(handles[i]) && fits(handles[i])) return handles[i];
    return 0;
}

void TLdbTableOptions::SetLdbOptimizedFilters(bool value) {
    if (value == optimizedFilters_) return;
    TLdbDataSet* ds = dataSet_;
    // With no active filter, or while loading, only the flag changes.
    if (!ds->Active() || !ds->Filtered() || ds->ComponentState().Contains(csLoading)) {
        optimizedFilters_ = value;
        return;
    }
    // The filter is removed under the old setting and applied under the new one, since AOF filters
    // and plain filters are cleared by different calls.
    ds->DeactivateFilter();
    optimizedFilters_ = value;
    try {
        ds->ActivateFilter();
        ds->First();
    } catch (...) {
        // On failure the old setting comes back and the filter is applied again under it; a second
        // failure is swallowed, so the first one is raised.
        optimizedFilters_ = !value;
        try {
            ds->ActivateFilter();
        } catch (...) {
        }
        throw;
    }
}
