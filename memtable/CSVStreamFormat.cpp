/*
 * Reads and writes an in-memory table as CSV text. A save first writes an optional definition
 * block of file version, field lines and index lines. It then writes a header of display names and
 * one line per visible row, all gathered in out_ and written to the work stream in 64 KiB batches
 * and at EndSave. Values are enclosed in CSVQuote with inner quotes doubled, text is %-escaped,
 * binary goes through EncodeSixBit, and numbers and dates use either fixed or local format
 * settings. A load reads the stream through an 8 KiB buffer one line at a time and splits it with
 * NextField. ReadDefinition rebuilds fields and indexes and leaves the first line after the block
 * in line_ with pos_ reset. That line is then taken by ReadFieldNames as the header, or by
 * ReadRows as the first row when there is no header.
 */
#include "memtable/CSVStreamFormat.h"

#include <charconv>
#include <cstring>

#include "memtable/MemTable.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"
#include "platform/core/Strings.h"
#include "platform/data/StdFields.h"

namespace {

// Names are matched by position: qmtFieldTypeName indexes this table by the TFieldType value, and
// ReadDefinitionLine turns a name back into its index, so each entry must sit at its type's
// number.
const char* const kTypeNames[] = {
    "Unknown",  "String",      "SmallInt",   "Integer",  "Word",       "Boolean",  "Float",      "Currency",
    "BCD",      "Date",        "Time",       "DateTime", "Bytes",      "VarBytes", "AutoInc",    "Blob",
    "Memo",     "Graphic",     "FmtMemo",    "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor",  "FixedChar",
    "WideString", "LargeInt",  "ADT",        "Array",    "Reference",  "DataSet",  "HugeBlob",   "HugeClob",
    "Variant",  "Interface",   "Dispatch",   "Guid",     "SQLTimeStamp", "FMTBcdField"};
// Indexed by TFieldKind value; its five entries are the bound used by qmtFieldKindName and by the
// kind lookup in ReadDefinitionLine.
const char* const kKindNames[] = {"Data", "Calculated", "Lookup", "InternalCalc", "Aggregate"};
constexpr int kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// Text types are %-escaped on save and unescaped on load, and they stay quoted even under
// sfQuoteOnlyStrings.
bool IsTextType(TFieldType t) {
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftOraClob;
}

// Binary types are saved through EncodeSixBit and loaded through DecodeSixBit.
bool IsBinaryType(TFieldType t) {
    switch (t) {
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
        case ftTypedBinary: case ftOraBlob:
            return true;
        default:
            return false;
    }
}

// Appends text enclosed in q with every q doubled (q == NUL: as it is).
void AppendQuoted(std::string& out, std::string_view text, char q) {
    // A NUL quote character means values are written unquoted.
    if (q == '\0') {
        out.append(text);
        return;
    }
    out += q;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == q) {
            // Copies up to and including the quote, then adds a second one: with q '"', the text
            // a"b becomes "a""b".
            out.append(text.substr(start, i + 1 - start));
            out += q;
            start = i + 1;
        }
    out.append(text.substr(start));
    out += q;
}

// Appends the escaped form of text (EscapeText) without a temporary.
void AppendEscaped(std::string& out, std::string_view text) {
    // Each of NUL, LF, CR and % becomes a two-character code, so "x\ny" becomes x%ny and "5%"
    // becomes 5%%.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* rep = nullptr;
        switch (text[i]) {
            case '\0': rep = "%0"; break;
            case '\n': rep = "%n"; break;
            case '\r': rep = "%c"; break;
            case '%': rep = "%%"; break;
            default: continue;
        }
        out.append(text.substr(start, i - start));
        out.append(rep, 2);
        start = i + 1;
    }
    out.append(text.substr(start));
}

// Lets callers skip building an escaped copy when nothing needs escaping.
bool NeedsEscape(std::string_view text) {
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r' || c == '%') return true;
    return false;
}

// Whether one of items[from, to) is word: option words follow the quoted
// texts of a definition, so a name or label holding one stays text.
bool HasWord(const std::vector<std::string>& items, size_t from, size_t to, std::string_view word) {
    // The range is also clipped to items.size(), so a start past the end finds nothing.
    for (size_t i = from; i < to && i < items.size(); ++i)
        if (items[i] == word) return true;
    return false;
}

// Locale-independent settings, used unless sfLocalFormat is set for the direction; dates read as
// dd/mm/yyyy, and the empty currency string keeps symbols out of currency text.
TFormatSettings FixedSettings() {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    fs.ThousandSeparator = ',';
    fs.DecimalSeparator = '.';
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.CurrencyString = "";
    fs.CurrencyFormat = 0;
    fs.NegCurrFormat = 1;
    return fs;
}

}  // namespace

const char* qmtFieldTypeName(TFieldType type) {
    int i = static_cast<int>(type);
    // Out-of-range values are written as "Unknown" instead of indexing past the table.
    return i >= 0 && i < kTypeCount ? kTypeNames[i] : "Unknown";
}

const char* qmtFieldKindName(TFieldKind kind) {
    int i = static_cast<int>(kind);
    // Out-of-range kinds are written as "Data".
    return i >= 0 && i < 5 ? kKindNames[i] : "Data";
}

TqmtCustomCSVStreamFormat::TqmtCustomCSVStreamFormat(TComponent* owner) : TqmtCustomStreamFormat(owner) {}

void TqmtCustomCSVStreamFormat::Assign(const TPersistent* source) {
    // Only another CSV format supplies CSV settings; any other source reaches only the base
    // Assign.
    if (auto* s = dynamic_cast<const TqmtCustomCSVStreamFormat*>(source)) {
        CSVQuote = s->CSVQuote;
        SetCSVFieldDelimiter(s->CSVFieldDelimiter());
        CSVRecordDelimiter = s->CSVRecordDelimiter;
        CSVTrueString = s->CSVTrueString;
        CSVFalseString = s->CSVFalseString;
        sfLocalFormat = s->sfLocalFormat;
        sfPlaceHolders = s->sfPlaceHolders;
    }
    TqmtCustomStreamFormat::Assign(source);
}

// ---- saving -----------------------------------------------------------------------

void TqmtCustomCSVStreamFormat::BeginSave(TqmtCustomMemTable* table) {
    // A delta save is refused before any save state is touched.
    if (sfDeltas & sfSave) throw EMemTableError(qmtmsg::DeltasBinaryOnly);
    // The settings are chosen anew for each save, from the save bit of sfLocalFormat.
    settings_ = (sfLocalFormat & sfSave) ? DefaultFormatSettings() : FixedSettings();
    out_.clear();
    TqmtCustomStreamFormat::BeginSave(table);
}

void TqmtCustomCSVStreamFormat::EndSave(TqmtCustomMemTable* table) {
    try {
        // Forces out whatever is left, however small; if that write fails, the buffer is dropped
        // and the base EndSave still runs before the exception is rethrown.
        Flush(true);
    } catch (...) {
        out_.clear();
        TqmtCustomStreamFormat::EndSave(table);
        throw;
    }
    TqmtCustomStreamFormat::EndSave(table);
}

// A buffer whose write failed is dropped with it: the save has stopped,
// and the clean-up's flush must not write it again.
void TqmtCustomCSVStreamFormat::Flush(bool force) {
    // Writes only when forced or once the buffer holds 65536 bytes: 70000 pending bytes are
    // written, while 1000 pending bytes wait unless forced.
    if (out_.empty() || (!force && out_.size() < 65536)) return;
    try {
        WorkStream()->WriteBuffer(out_.data(), static_cast<Integer>(out_.size()));
    } catch (...) {
        out_.clear();
        throw;
    }
    out_.clear();
}

void TqmtCustomCSVStreamFormat::WriteDefinition(TqmtCustomMemTable* table) {
    // With a NUL quote, neither the marker lines nor the definition lines are quoted.
    const char q = CSVQuote;
    const std::string crlf = "\r\n";
    if (sfDef & sfSave) {
        AppendQuoted(out_, "@@FILE VERSION@@", q);
        out_ += fieldDelimiter_;
        AppendQuoted(out_, "251", q);
        out_ += crlf;
        AppendQuoted(out_, "@@TABLEDEF START@@", q);
        out_ += crlf;
        for (int i = 0; i < table->FieldCount(); ++i) {
            // A field with no save mapping is left out unless placeholders are saved, in which
            // case its definition is still written.
            if (saveFieldMap_[static_cast<size_t>(i)] < 0 && !(sfPlaceHolders & sfSave)) continue;
            TField* f = table->Fields()[i];
            // Builds Name=Type,Size,"Label","",Width, then the flags, the kind and the quoted
            // default; the empty item keeps the width at the fifth position, where the reader
            // looks for it.
            std::string def = f->FieldName() + "=" + qmtFieldTypeName(f->DataType()) + "," +
                              std::to_string(f->Size()) + "," + QuoteValue(f->DisplayName(), '"') + "," +
                              QuoteValue("", '"') + "," + std::to_string(f->DisplayWidth());
            if (f->Required()) def += ",REQ";
            if (f->ReadOnly()) def += ",RO";
            if (!f->Visible()) def += ",INV";
            // Without sfFieldKind every field is written as "Data", so it loads back as a data
            // field.
            def += std::string(",") + ((sfFieldKind & sfSave) ? qmtFieldKindName(f->FieldKind()) : "Data");
            // The default always comes last, and the line always has at least seven items, so the
            // reader's rule of taking the last item when there are more than six always finds it.
            def += "," + QuoteValue(f->DefaultExpression(), '"');
            AppendQuoted(out_, def, q);
            out_ += crlf;
        }
        if (sfIndexDef & sfSave) {
            AppendQuoted(out_, "@@INDEXDEF START@@", q);
            out_ += crlf;
            TIndexDefs& defs = table->IndexDefs();
            for (int i = 0; i < defs.Count(); ++i) {
                TIndexDef* d = defs[i];
                // The reader ends the leading name at its first '=' and takes
                // the quoted name that follows, so the leading copy drops '='.
                std::string key = d->Name();
                std::erase(key, '=');
                // Fields come first, then the name, then the option words, which the reader looks
                // for only from the third item on.
                std::string line = key + "=" + QuoteValue(d->Fields(), q) + "," + QuoteValue(d->Name(), q);
                if (d->Options() & ixDescending) line += ",DESC";
                if (d->Options() & ixCaseInsensitive) line += ",CASE";
                if (d->Options() & ixNonMaintained) line += ",NONMT";
                if (d->Options() & ixUnique) line += ",UNIQ";
                AppendQuoted(out_, line, q);
                out_ += crlf;
            }
            AppendQuoted(out_, "@@INDEXDEF END@@", q);
            out_ += crlf;
        }
        AppendQuoted(out_, "@@TABLEDEF END@@", q);
        out_ += crlf;
    }
    // The header holds display names, which MatchFieldName compares on load, in the same columns
    // as the rows.
    if (!(sfNoHeader & sfSave)) {
        bool first = true;
        for (int i = 0; i < table->FieldCount(); ++i) {
            if (saveFieldMap_[static_cast<size_t>(i)] < 0 && !(sfPlaceHolders & sfSave)) continue;
            if (!first) out_ += fieldDelimiter_;
            first = false;
            AppendQuoted(out_, table->Fields()[i]->DisplayName(), q);
        }
        // An optional record delimiter goes before each CRLF, both here and after every row.
        if (CSVRecordDelimiter != '\0') out_ += CSVRecordDelimiter;
        out_ += crlf;
    }
    Flush(false);
}

void TqmtCustomCSVStreamFormat::WriteValue(TqmtCustomMemTable* table, TField* field, std::string& out) {
    const TFieldType type = field->DataType();
    bool null = false;
    std::string text;
    TqmtCommon& store = table->Store();
    TqmtRecord* row = table->OverrideRow();
    const int no = field->FieldNo();
    // Only data fields kept inside the row (positive FieldNo, not stored out of line) can be read
    // straight from row memory.
    const bool fixed = field->FieldKind() == fkData && no > 0 && !store.IsOutOfLine(no);
    // Under sfQuoteOnlyStrings, only text and binary values are quoted; everything else is written
    // bare.
    const bool quoteIt = !(sfQuoteOnlyStrings & sfSave) || IsTextType(type) || IsBinaryType(type);
    // The direct path is skipped when OnFormatSaveField is set, because the handler must see and
    // may change the text.
    if (fixed && (type == ftString || type == ftFixedChar) && !OnFormatSaveField) {
        // Straight from the row: the common case of short text fields.
        const Byte* p = store.FieldValuePointer(row, no);
        // The first byte marks null, and a null writes nothing, leaving an empty field.
        if (p[0] == qmtNull) return;
        // The text ends at the first NUL or after FieldValueSize bytes: with a size of 10 and the
        // stored bytes "abc\0", the value is "abc".
        std::string_view v(reinterpret_cast<const char*>(p + 1),
                           strnlen(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(store.FieldValueSize(no))));
        if (!NeedsEscape(v)) {
            AppendQuoted(out, v, quoteIt ? CSVQuote : '\0');
            return;
        }
        std::string escaped;
        AppendEscaped(escaped, v);
        AppendQuoted(out, escaped, quoteIt ? CSVQuote : '\0');
        return;
    }
    if (field->IsNull()) {
        null = true;
    } else if (IsTextType(type)) {
        AppendEscaped(text, field->AsString());
    } else if (IsBinaryType(type)) {
        text = EncodeSixBit(field->AsString());
    } else {
        switch (type) {
            case ftBoolean: text = field->AsBoolean() ? CSVTrueString : CSVFalseString; break;
            case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
                char buf[24];
                // 24 bytes hold any signed 64-bit value in decimal.
                auto r = std::to_chars(buf, buf + sizeof buf, field->AsLargeInt());
                text.assign(buf, r.ptr);
                break;
            }
            case ftFloat: case ftCurrency: text = FloatToStr(field->AsFloat(), settings_); break;
            case ftBCD: case ftFMTBcd: {
                Int64 raw = 0;
                // The exact currency value is used when the field is a TBCDField whose GetValue
                // succeeds; otherwise the value goes through float text.
                auto* bcd = dynamic_cast<TBCDField*>(field);
                if (bcd && bcd->GetValue(raw))
                    text = CurrToStr(Currency::FromRaw(raw), settings_);
                else
                    text = FloatToStr(field->AsFloat(), settings_);
                break;
            }
            case ftDate: text = DateToStr(field->AsDateTime(), settings_); break;
            case ftTime: text = TimeToStr(field->AsDateTime(), settings_); break;
            case ftDateTime: case ftTimeStamp: text = DateTimeToStr(field->AsDateTime(), settings_); break;
            default: text = field->AsString(); break;
        }
    }
    // The handler may rewrite the text or set null; a null result writes nothing.
    if (OnFormatSaveField) OnFormatSaveField(this, field, null, text);
    if (null) return;
    AppendQuoted(out, text, quoteIt ? CSVQuote : '\0');
}

void TqmtCustomCSVStreamFormat::WriteRows(TqmtCustomMemTable* table) {
    if (!(sfData & sfSave)) return;
    int saved = 0;
    // SavedCompletely stays true unless the save limit cuts the loop short.
    table->SetSavedCount(0);
    table->SetSavedCompletely(true);
    // Rows are taken by position in the current index order, so the index must exist before
    // CurrentCount and RowAt are used.
    table->EnsureCurrentIndex();
    const int count = table->CurrentCount();
    const int limit = table->SaveLimit();
    const bool placeholders = (sfPlaceHolders & sfSave) != 0;
    std::vector<TField*> fields(table->Fields().List());
    // The previous override row is restored on normal exit and before any exception is rethrown.
    TqmtRecord* previous = table->OverrideRow();
    try {
        for (int p = 0; p < count; ++p) {
            // A limit of 0 or less means no limit; with 10 rows and a limit of 10, the loop ends
            // by count and SavedCompletely stays true.
            if (limit > 0 && saved >= limit) {
                table->SetSavedCompletely(false);
                break;
            }
            // Progress is reported every 100 rows; the product is taken in 64 bits so that p*100
            // cannot overflow int.
            if (p % 100 == 0) table->DoProgress(static_cast<int>(static_cast<long long>(p) * 100 / count), mtpcSave);
            TqmtRecord* row = table->RowAt(p);
            // WriteValue's direct path reads table->OverrideRow(), so the row is set, and its
            // calculated fields computed, before any value is written.
            table->SetOverrideRow(row);
            table->CalcFieldsOf(row);
            // Rows that IsRowVisible rejects, and rows the handler refuses, are skipped and do not
            // count toward the limit.
            if (!table->IsRowVisible(row, false)) continue;
            bool accept = true;
            if (table->OnSaveRecord) table->OnSaveRecord(table, accept);
            if (!accept) continue;
            bool first = true;
            for (size_t i = 0; i < fields.size(); ++i) {
                const bool mapped = saveFieldMap_[i] >= 0;
                if (!mapped && !placeholders) continue;
                // The delimiter is written for placeholder columns too, so each unmapped field
                // becomes an empty field and later columns keep their positions.
                if (!first) out_ += fieldDelimiter_;
                first = false;
                if (!mapped) continue;
                if (table->OnSaveField) table->OnSaveField(table, static_cast<int>(i), fields[i]);
                WriteValue(table, fields[i], out_);
            }
            if (CSVRecordDelimiter != '\0') out_ += CSVRecordDelimiter;
            out_ += "\r\n";
            ++saved;
            // The count is updated per row, so it stays right even if a later flush throws.
            table->SetSavedCount(saved);
            Flush(false);
        }
    } catch (...) {
        table->SetOverrideRow(previous);
        throw;
    }
    table->SetOverrideRow(previous);
}

// ---- reading lines and fields ------------------------------------------------------

bool TqmtCustomCSVStreamFormat::FillReadBuffer() {
    // After the stream returns 0 or less once, no further reads are tried; fills_ counts
    // successful reads, which ReadRows uses to pace progress reports.
    if (atEnd_) return false;
    Integer n = WorkStream()->Read(buffer_.data(), static_cast<Integer>(buffer_.size()));
    bufferPos_ = 0;
    bufferLen_ = n > 0 ? static_cast<size_t>(n) : 0;
    if (n <= 0) {
        atEnd_ = true;
        return false;
    }
    ++fills_;
    return true;
}

// A line ends at CR, LF or NUL, may span several buffer fills, and is followed by a skip over the
// whole run of break characters, so CRLF counts as one break.
bool TqmtCustomCSVStreamFormat::ReadLine() {
    line_.clear();
    pos_ = 0;
    bool any = false;
    for (;;) {
        // End of stream ends the current line; callers test line_.empty() for the end.
        if (bufferPos_ >= bufferLen_ && !FillReadBuffer()) break;
        const char* start = buffer_.data() + bufferPos_;
        const char* end = buffer_.data() + bufferLen_;
        const char* p = start;
        while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
        line_.append(start, static_cast<size_t>(p - start));
        any = true;
        bufferPos_ = static_cast<size_t>(p - buffer_.data());
        if (p < end) {
            // Skip the whole run of line-break characters.
            for (;;) {
                while (bufferPos_ < bufferLen_ &&
                       (buffer_[bufferPos_] == '\r' || buffer_[bufferPos_] == '\n' || buffer_[bufferPos_] == '\0'))
                    ++bufferPos_;
                // The skip carries on into the next fill, so a CR at the end of one buffer and an
                // LF at the start of the next still count as one break.
                if (bufferPos_ < bufferLen_ || !FillReadBuffer()) break;
            }
            break;
        }
    }
    haveLine_ = any;
    return any;
}

// Returns the field at pos_ and moves pos_ past it; a call at or past the end of the line returns
// an empty text with null set.
std::string TqmtCustomCSVStreamFormat::NextField(bool& null) {
    null = false;
    const char q = CSVQuote;
    const char fd = fieldDelimiter_;
    const size_t n = line_.size();
    if (pos_ >= n) {
        null = true;
        return {};
    }
    if (q != '\0') {
        // Quoted field: a doubled quote yields one quote. With line "a""b",c the first call
        // returns a"b and leaves pos_ at c.
        if (line_[pos_] == q) {
            std::string v;
            size_t i = pos_ + 1;
            size_t lastQuoteEnd = std::string::npos;  // length of v after the last quote read
            for (;;) {
                // Example: "ab""cd has no closing quote, so v grows to ab"cd and is then cut back
                // to ab", the length after the last doubled quote.
                if (i >= n) {
                    // No closing quote: what followed the last quote is dropped.
                    if (lastQuoteEnd != std::string::npos) v.resize(lastQuoteEnd);
                    else v.clear();
                    pos_ = n;
                    return v;
                }
                size_t next = i;
                while (next < n && line_[next] != q) ++next;
                // No quote remains, so the rest of the line is appended and the loop ends at the
                // unterminated case.
                if (next == n) next = std::string::npos;
                if (next == std::string::npos) {
                    v.append(line_, i, n - i);
                    i = n;
                    continue;
                }
                v.append(line_, i, next - i);
                if (next + 1 < n && line_[next + 1] == q) {
                    v += q;
                    lastQuoteEnd = v.size();
                    i = next + 2;
                    continue;
                }
                // Closing quote; the character after it is skipped.
                pos_ = next + 2 > n ? n : next + 2;
                return v;
            }
        }
        // An empty unquoted field is null, while a quoted "" returns an empty, non-null text.
        if (line_[pos_] == fd) {
            ++pos_;
            null = true;
            return {};
        }
        // An unquoted field in quoting mode runs to the next field delimiter and keeps any quote
        // characters as they are.
        size_t next = pos_;
        while (next < n && line_[next] != fd) ++next;
        std::string v = line_.substr(pos_, next - pos_);
        pos_ = next < n ? next + 1 : n;
        return v;
    }
    // Without quoting, a field also ends at the record delimiter, when one is set.
    const char rd = CSVRecordDelimiter;
    size_t i = pos_;
    while (i < n && line_[i] != fd && (rd == '\0' || line_[i] != rd)) ++i;
    std::string v = line_.substr(pos_, i - pos_);
    pos_ = i < n ? i + 1 : n;
    // An empty field is always null here, so an empty text cannot be told apart from null.
    null = v.empty();
    return v;
}

// ---- loading ------------------------------------------------------------------------

void TqmtCustomCSVStreamFormat::BeginLoad(TqmtCustomMemTable* table) {
    settings_ = (sfLocalFormat & sfLoad) ? DefaultFormatSettings() : FixedSettings();
    // All read state is reset for each load.
    buffer_.assign(8192, '\0');
    bufferPos_ = bufferLen_ = 0;
    fills_ = 0;
    reportedFills_ = 0;
    atEnd_ = false;
    line_.clear();
    pos_ = 0;
    haveLine_ = false;
    defsLoaded_ = false;
    TqmtCustomStreamFormat::BeginLoad(table);
    // The bytes from the current position to the end; zero or less makes ReadDefinition and
    // ReadRows return at once.
    streamSize_ = WorkStream()->Size() - WorkStream()->Position();
}

void TqmtCustomCSVStreamFormat::EndLoad(TqmtCustomMemTable* table) {
    buffer_.clear();
    // Releases the 8 KiB read buffer between loads.
    buffer_.shrink_to_fit();
    line_.clear();
    TqmtCustomStreamFormat::EndLoad(table);
}

void TqmtCustomCSVStreamFormat::ReadFieldNames(TqmtCustomMemTable* table, bool loading,
                                               std::vector<std::string>& names) {
    names.clear();
    // The names come from the header line already in line_, and pos_ is reset afterwards so the
    // line can be parsed again; otherwise the base class supplies the names.
    if (loading && !line_.empty() && !(sfNoHeader & sfLoad)) {
        pos_ = 0;
        while (LineHasMore()) {
            bool null;
            names.push_back(NextField(null));
        }
        pos_ = 0;
        return;
    }
    TqmtCustomStreamFormat::ReadFieldNames(table, loading, names);
}

int TqmtCustomCSVStreamFormat::MatchFieldName(TqmtCustomMemTable* table, const std::string& name) {
    // The match ignores case and compares display names, the same names the header is written
    // from; the first match wins, and -1 means no field matches.
    for (int i = 0; i < table->FieldCount(); ++i)
        if (SameText(table->Fields()[i]->DisplayName(), name)) return i;
    return -1;
}

void TqmtCustomCSVStreamFormat::ReadDefinitionLine(TqmtCustomMemTable* table, bool index) {
    // The whole line is unquoted first, so the name ends at the first '=' and the rest is split as
    // comma text.
    const std::string whole = UnquoteValue(line_, CSVQuote);
    const size_t eq = whole.find('=');
    const std::string name = eq == std::string::npos ? whole : whole.substr(0, eq);
    const std::string rest = eq == std::string::npos ? std::string() : whole.substr(eq + 1);
    TStringList items;
    items.SetCommaText(rest);
    // Missing items read as empty text, so short lines do not index past the end.
    auto item = [&](int i) { return i < items.Count() ? items[i] : std::string(); };
    std::vector<std::string> parts;
    for (int i = 0; i < items.Count(); ++i) parts.push_back(items[i]);
    if (index) {
        // Fields, name, then the option words.
        TIndexOptions options = 0;
        // The search starts at the third item, so an index whose fields or name equals an option
        // word does not gain that option.
        if (HasWord(parts, 2, parts.size(), "CASE")) options |= ixCaseInsensitive;
        if (HasWord(parts, 2, parts.size(), "DESC")) options |= ixDescending;
        if (HasWord(parts, 2, parts.size(), "UNIQ")) options |= ixUnique;
        if (HasWord(parts, 2, parts.size(), "NONMT")) options |= ixNonMaintained;
        // A definition the table could not build is refused as it is read,
        // not only when the section's end builds the indexes.
        if (SplitFieldNames(item(0)).empty() || (name.empty() && item(1).empty())) throw EMemTableError(qmtmsg::MissingIndexFields);
        // The index is added under the leading name, which lost any '=' when saved, and is renamed
        // to the quoted name when one is present.
        TIndexDef* d = table->IndexDefs().Add(name, item(0), options);
        if (!item(1).empty()) d->SetName(item(1));
        return;
    }
    // Type, size, label, an empty text and width; then the flag words, the
    // kind and (last, when there are more than six items) the default.
    const size_t flagsEnd = parts.size() > 6 ? parts.size() - 1 : parts.size();
    const bool required = HasWord(parts, 5, flagsEnd, "REQ");
    const bool readOnly = HasWord(parts, 5, flagsEnd, "RO");
    const bool invisible = HasWord(parts, 5, flagsEnd, "INV");
    std::string defaultExpr;
    if (parts.size() > 6) {
        defaultExpr = parts.back();
        parts.pop_back();
    }
    // Once the default is removed, the kind is the last item if six or more remain; shorter lines
    // load as Data.
    std::string kindName = parts.size() >= 6 ? parts.back() : "Data";
    const std::string typeName = parts.empty() ? std::string() : parts[0];
    int type = -1;
    for (int i = 0; i < kTypeCount; ++i)
        if (typeName == kTypeNames[i]) type = i;
    // A type name that is absent from the table or not supported throws with the name and the
    // whole line.
    if (type < 0 || !TqmtCommon::IsSupportedType(static_cast<TFieldType>(type)))
        throw EMemTableError(Format(qmtmsg::UnknownCsvType, {typeName, whole}));
    int kind = 0;
    // An unknown kind name leaves kind 0, Data.
    for (int i = 0; i < 5; ++i)
        if (kindName == kKindNames[i]) kind = i;
    // A missing or empty size or width reads as 0, and a width of 0 keeps the field's own width.
    const int size = parts.size() > 1 && !parts[1].empty() ? StrToInt(parts[1]) : 0;
    const int width = parts.size() > 4 && !parts[4].empty() ? StrToInt(parts[4]) : 0;
    TFieldDef* def = table->FieldDefs().Add(name, static_cast<TFieldType>(type), size, required);
    TField* f = def->CreateField(nullptr);
    // The field is attached to the table if CreateField did not attach it.
    if (f->DataSet() == nullptr) f->SetDataSet(table);
    f->SetFieldKind(static_cast<TFieldKind>(kind));
    // For a non-data kind the definition just added is removed again and the field kept, so
    // FieldDefs ends up holding only data fields.
    if (kind != 0) table->FieldDefs().Delete(table->FieldDefs().Count() - 1);
    if (parts.size() > 2) f->SetDisplayLabel(parts[2]);
    f->SetReadOnly(readOnly);
    if (width > 0) f->SetDisplayWidth(width);
    f->SetDefaultExpression(defaultExpr);
    f->SetVisible(!invisible);
}

void TqmtCustomCSVStreamFormat::ReadDefinition(TqmtCustomMemTable* table) {
    // An empty or used-up stream leaves the table as it is.
    if (streamSize_ <= 0) return;
    const bool loadDef = (sfDef & sfLoad) != 0;
    enum { kOutside, kTable, kIndex } where = kOutside;
    // However the index section is left (its end line, another section's
    // line or the end of the text), its indexes are built there, so what
    // loads is what a saved copy, which always closes the section, loads.
    auto leaveIndex = [&] {
        if (loadDef && where == kIndex) table->SyncIndexesWithDefs();
    };
    // Reads, then tests; an empty line_ means the stream has ended.
    while (ReadLine(), !line_.empty()) {
        bool null;
        const std::string key = NextField(null);
        if (key == "@@FILE VERSION@@") {
            // The version value is read and ignored.
            NextField(null);
            continue;
        }
        if (key == "@@TABLEDEF START@@") {
            leaveIndex();
            where = kTable;
            if (loadDef) {
                // A loaded definition replaces the table's fields rather than adding to them.
                table->DropFields();
                table->FieldDefs().Clear();
            }
            continue;
        }
        if (key == "@@TABLEDEF END@@") {
            leaveIndex();
            where = kOutside;
            // Opening at the end of the table section lets ReadRows append at once; ReadRows opens
            // the table itself if no definition was loaded.
            if (loadDef) table->Open();
            continue;
        }
        if (key == "@@INDEXDEF START@@") {
            where = kIndex;
            if (loadDef) {
                table->IndexDefs().Clear();
                // Syncing right after clearing removes the old indexes before the new definitions
                // arrive.
                table->SyncIndexesWithDefs();
            }
            continue;
        }
        if (key == "@@INDEXDEF END@@") {
            where = kTable;
            if (loadDef) table->SyncIndexesWithDefs();
            continue;
        }
        if (where == kOutside) {
            // NextField has consumed the first field, so pos_ is rewound for ReadFieldNames or
            // ReadRows.
            pos_ = 0;  // the header or the first row
            return;
        }
        // Without the load bit of sfDef, definition lines are read past and ignored.
        if (loadDef) ReadDefinitionLine(table, where == kIndex);
    }
    // The stream ended inside an index section, so its indexes are built here.
    leaveIndex();
}

void TqmtCustomCSVStreamFormat::LoadValue(TqmtCustomMemTable* table, TField* field, bool null, std::string& text) {
    (void)table;
    // A null field is cleared rather than set to an empty value.
    if (null) {
        field->Clear();
        return;
    }
    const TFieldType type = field->DataType();
    if (IsTextType(type)) {
        // Unescaping runs only when a % is present, since every code starts with one.
        bool escaped = false;
        for (char c : text)
            if (c == '%') {
                escaped = true;
                break;
            }
        const std::string value = escaped ? UnescapeText(text) : text;
        field->SetAsString(value);
        // A fixed-size text field ends its text at a NUL: what would follow
        // it is refused with the load rather than dropped unseen.
        if (value.find('\0') != std::string::npos && field->AsString() != value)
            throw EMemTableError(Format(qmtmsg::CsvNulInText, {field->FieldName()}));
    } else if (IsBinaryType(type)) {
        field->SetAsString(DecodeSixBit(text));
    } else {
        switch (type) {
            // Only an exact match with CSVTrueString is true; any other text loads as false.
            case ftBoolean: field->SetAsBoolean(text == CSVTrueString); break;
            case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
                // Surrounding spaces are trimmed before an integer is parsed.
                field->SetAsLargeInt(StrToInt64(Trim(text)));
                break;
            case ftFloat: case ftCurrency: field->SetAsFloat(StrToFloat(text, settings_)); break;
            // BCD text is parsed as currency and then stored as a float.
            case ftBCD: case ftFMTBcd: field->SetAsFloat(StrToCurr(text, settings_).ToDouble()); break;
            case ftDate: field->SetAsDateTime(StrToDate(text, settings_)); break;
            case ftTime: field->SetAsDateTime(StrToTime(text, settings_)); break;
            case ftDateTime: case ftTimeStamp: field->SetAsDateTime(StrToDateTime(text, settings_)); break;
            default: field->SetAsString(text); break;
        }
    }
}

void TqmtCustomCSVStreamFormat::ReadRows(TqmtCustomMemTable* table) {
    // The load stops here when the stream is empty or data loading is off.
    if (streamSize_ <= 0 || !(sfData & sfLoad)) return;
    if (!table->Active()) table->Open();
    // The auto-increment counter is reset before any rows are appended.
    table->ResetAutoInc();
    int loaded = 0;
    table->SetLoadedCount(0);
    table->SetLoadedCompletely(true);
    const int limit = table->LoadLimit();
    bool first = true;
    std::vector<TField*> targets;
    // One target per column in loadFieldMap_; a column mapped to -1 gets nullptr and is skipped.
    for (int i : loadFieldMap_) targets.push_back(i >= 0 ? table->Fields()[i] : nullptr);
    const bool allKinds = (sfFieldKind & sfLoad) != 0;
    std::string text;
    for (;;) {
        // As with saving, the limit is checked before the next line is read: with 10 lines and a
        // limit of 10, LoadedCompletely stays true.
        if (limit > 0 && loaded >= limit) {
            table->SetLoadedCompletely(false);
            break;
        }
        // With no header, the first row is the line ReadDefinition left in line_; with a header,
        // that line is passed over by reading the next one.
        if (first && (sfNoHeader & sfLoad)) {
            pos_ = 0;
        } else {
            ReadLine();
        }
        first = false;
        if (line_.empty()) break;
        // Progress is reported once every 100 buffer fills, from the stream position.
        if (fills_ >= reportedFills_ + 100 && streamSize_ > 0) {
            reportedFills_ = fills_;
            table->DoProgress(static_cast<int>(WorkStream()->Position() * 100 / WorkStream()->Size()), mtpcLoad);
        }
        // Append starts an insert; if a value fails, the insert is cancelled before the exception
        // is rethrown, so no half-filled record is kept.
        table->Append();
        try {
            // Columns beyond the targets or beyond the line's fields are not read, so missing
            // trailing fields keep what Append gave them.
            for (size_t i = 0; i < targets.size() && LineHasMore(); ++i) {
                bool null;
                text = NextField(null);
                TField* f = targets[i];
                // Calculated and other non-data columns load only when the load bit of sfFieldKind
                // is set.
                if (!f || !(allKinds || f->FieldKind() == fkData)) continue;
                // The handler may rewrite the text or the null flag before LoadValue applies them.
                if (OnFormatLoadField) OnFormatLoadField(this, f, null, text);
                LoadValue(table, f, null, text);
                if (table->OnLoadField) table->OnLoadField(table, loadFieldMap_[i], f);
            }
            bool accept = true;
            if (table->OnLoadRecord) table->OnLoadRecord(table, accept);
            if (!accept) {
                // A refused record is cancelled and not counted.
                table->Cancel();
                continue;
            }
            table->Post();
        } catch (...) {
            if (table->State() == dsInsert) table->Cancel();
            throw;
        }
        // Only posted records are counted.
        table->SetLoadedCount(++loaded);
    }
}
