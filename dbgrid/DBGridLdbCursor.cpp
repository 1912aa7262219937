// The engine-cursor window's cursor over the program's database engine.
// This file meets the database client, whose headers the grid's own
// cannot share a file with, so it includes no grid header.

#include "dbgrid/DBGridLdbCursor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dbclient/LdbDataSet.h"
#include "platform/core/Exception.h"
#include "platform/data/Field.h"

namespace {

// Day 0 of the engine's Julian day numbers is this many days before the
// platform's day 0 (30 December 1899).
constexpr std::int32_t kJulianOfDateTimeZero = 2415019;
// Dividing a time's milliseconds by this gives the fraction of a day. For example, 43200000 ms
// gives 0.5.
constexpr double kMsPerDay = 86400000.0;

// memcpy reads the value from a byte position inside the record buffer that may not be aligned for
// T.
template <typename T>
T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Returns true when all n bytes are zero, and also when n is 0.
bool AllNul(const char* p, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Engine statuses in the window's terms.
int Status(LdbResult r) {
    if (r == LdbSuccess) return kEngineOk;
    if (r == LdbErrNoCurrentRecord || r == LdbErrRecordDeleted) return kEngineNoCurrent;
    return int(r);
}

}  // namespace

// Field numbers are 1-based in the engine and 0-based in fields_. A slot beyond the given TField
// list, or a null one, gets a null Field, and Read leaves that value empty.
TgrLdbCursor::TgrLdbCursor(LdbHandle clone, LdbHandle bookmarkHandle, std::vector<const TField*> fields)
    : clone_(clone), bookmarkHandle_(bookmarkHandle) {
    LdbGetRecordLength(clone_, &recordLength_);
    std::uint16_t count = 0;
    LdbGetNumFields(clone_, &count);
    fields_.resize(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        FieldDesc& f = fields_[i];
        LdbGetFieldType(clone_, i + 1u, &f.Type);
        LdbGetFieldLength(clone_, i + 1u, &f.Length);
        LdbGetFieldOffset(clone_, i + 1u, &f.Offset);
        f.Field = i < fields.size() ? fields[i] : nullptr;
    }
}

// The cursor owns the cloned table handle and closes it.
TgrLdbCursor::~TgrLdbCursor() { LdbCloseTable(clone_); }

bool TgrLdbCursor::AtEof() {
    // eof starts at 1, so a call that leaves it unwritten reads as end of table.
    std::uint16_t eof = 1;
    LdbAtEOF(clone_, &eof);
    return eof != 0;
}

void TgrLdbCursor::SetToBegin() { LdbGotoBOF(clone_); }

// The cursor goes to the last record and then skips once more, so it stands past the end. A
// following Prior then reaches the last record.
void TgrLdbCursor::SetToEnd() {
    LdbGotoBottom(clone_);
    LdbSkip(clone_, 1);
}

int TgrLdbCursor::Next(TgrEngineRecord* record) {
    if (LdbResult r = LdbSkip(clone_, 1); r != LdbSuccess) return Status(r);
    if (AtEof()) return kEngineAtEnd;
    return Current(record);
}

// A record number of 0 after stepping back means the cursor left the first record. It is set back
// to BOF and reports kEngineAtStart.
int TgrLdbCursor::Prior(TgrEngineRecord* record) {
    if (LdbResult r = LdbSkip(clone_, -1); r != LdbSuccess) return Status(r);
    std::uint32_t recno = 0;
    LdbGetRecordNum(clone_, LdbIgnoreFilters, &recno);
    if (recno == 0) {
        LdbGotoBOF(clone_);
        return kEngineAtStart;
    }
    return Current(record);
}

// A null record only checks that a live record is current. A non-null one is also filled.
int TgrLdbCursor::Current(TgrEngineRecord* record) {
    std::uint32_t recno = 0;
    LdbGetRecordNum(clone_, LdbIgnoreFilters, &recno);
    if (recno == 0) return kEngineNoCurrent;
    std::uint16_t deleted = 0;
    // A record deleted through the dataset leaves the clone on its gap.
    if (LdbIsRecordDeleted(clone_, &deleted) == LdbSuccess && deleted) return kEngineNoCurrent;
    if (!record) return kEngineOk;
    return Read(*record);
}

// One buffer of the full record length is read. The record gets one Variant per engine field, and
// fields without a TField stay empty.
int TgrLdbCursor::Read(TgrEngineRecord& record) {
    std::vector<char> bytes(recordLength_);
    std::uint32_t len = recordLength_;
    if (LdbResult r = LdbGetRecord(clone_, bytes.data(), &len); r != LdbSuccess) return Status(r);
    record.assign(fields_.size(), Variant());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDesc& f = fields_[i];
        if (!f.Field) continue;
        Variant value = FieldValue(std::uint32_t(i + 1), f, bytes);
        record[i] = ToEngineValue(f.Field, value);
    }
    return kEngineOk;
}

Variant TgrLdbCursor::FieldValue(std::uint32_t fieldNo, const FieldDesc& f, const std::vector<char>& bytes) {
    // The sum is taken in Int64 so that an offset plus length cannot wrap. A field that does not
    // fit in the buffer reads as empty.
    if (Int64(f.Offset) + Int64(f.Length) > Int64(bytes.size())) return Variant();
    const char* p = bytes.data() + f.Offset;
    switch (f.Type) {
        case LdbTypeLogical:
            // Only T, t, F and f are boolean values; any other byte reads as empty.
            if (*p == 'T' || *p == 't') return Variant(true);
            if (*p == 'F' || *p == 'f') return Variant(false);
            return Variant();
        case LdbTypeNumeric: {
            if (AllNul(p, f.Length)) return Variant();
            std::string text(p, f.Length);
            // Leading spaces and NULs are skipped, because the count of 2 includes the terminating
            // NUL. For example, "  12.50" gives 12.5.
            std::size_t b = text.find_first_not_of(" \0", 0, 2);
            if (b == std::string::npos) return Variant();
            char* end = nullptr;
            double v = std::strtod(text.c_str() + b, &end);
            return Variant(v);
        }
        case LdbTypeDate: {
            std::int32_t julian = Load<std::int32_t>(p);
            // A Julian day of 0 is empty. Otherwise day 2415020 becomes 1.0, one day after the
            // platform's day 0.
            return julian == 0 ? Variant() : Variant::FromDate(double(julian - kJulianOfDateTimeZero));
        }
        case LdbTypeString: {
            // strnlen stops at f.Length when no NUL ends the text. An empty string reads as empty.
            std::string text(p, strnlen(p, f.Length));
            return text.empty() ? Variant() : Variant(text);
        }
        case LdbTypeMemo:
        case LdbTypeBinary:
        case LdbTypeImage: {
            // A zero in the field's first four record bytes reads as empty without asking the
            // engine. Otherwise the memo or binary length is fetched.
            if (Load<std::int32_t>(p) == 0) return Variant();
            std::uint32_t size = 0;
            if (f.Type == LdbTypeMemo) LdbGetMemoLength(clone_, fieldNo, &size);
            else LdbGetBinaryLength(clone_, fieldNo, &size);
            // The buffer has one more byte than the content, and the result is cut to at most
            // size. For example, with size 5 the buffer has 6 bytes, and a returned len of 6 keeps
            // 5.
            std::string content(std::size_t(size) + 1, '\0');
            std::uint32_t len = size + 1;
            if (LdbGetField(clone_, fieldNo, content.data(), &len, 0) != LdbSuccess) return Variant();
            content.resize(std::min<std::size_t>(len, size));
            return Variant(content);
        }
        case LdbTypeDouble:
        case LdbTypeCurDouble:
            // One fixed 8-byte pattern reads as empty; any other bytes are the double itself.
            if (Load<std::uint32_t>(p) == 32 && Load<std::uint32_t>(p + 4) == 0x80000000u) return Variant();
            return Variant(Load<double>(p));
        case LdbTypeInteger:
        case LdbTypeAutoInc: {
            std::int32_t v = Load<std::int32_t>(p);
            // The smallest 32-bit integer is read as empty, as are the smallest 16-bit value below
            // and the smallest 64-bit values for money and long integers.
            return v == std::numeric_limits<std::int32_t>::min() ? Variant() : Variant(Integer(v));
        }
        case LdbTypeShort: {
            std::int16_t v = Load<std::int16_t>(p);
            return v == std::numeric_limits<std::int16_t>::min() ? Variant() : Variant(Integer(v));
        }
        case LdbTypeTime: {
            std::int32_t ms = Load<std::int32_t>(p);
            // A time of -1 is empty.
            return ms == -1 ? Variant() : Variant::FromDate(ms / kMsPerDay);
        }
        case LdbTypeTimeStamp: {
            std::int32_t julian = Load<std::int32_t>(p), ms = Load<std::int32_t>(p + 4);
            if (julian == 0) return Variant();
            // The day part and the time fraction are added. For example, Julian 2415020 with
            // 43200000 ms gives 1.5.
            return Variant::FromDate(double(julian - kJulianOfDateTimeZero) + ms / kMsPerDay);
        }
        case LdbTypeRaw:
            // An all-NUL raw field is empty. Any other value keeps all f.Length bytes, NULs
            // included.
            return AllNul(p, f.Length) ? Variant() : Variant(std::string(p, f.Length));
        case LdbTypeMoney: {
            Int64 raw = Load<Int64>(p);
            return raw == std::numeric_limits<Int64>::min() ? Variant() : Variant(Currency::FromRaw(raw));
        }
        case LdbTypeLongLong: {
            Int64 v = Load<Int64>(p);
            return v == std::numeric_limits<Int64>::min() ? Variant() : Variant(v);
        }
        // Types not listed read as empty.
        default: return Variant();
    }
}

std::string TgrLdbCursor::GetBookmark() {
    std::uint32_t recno = 0;
    // A failed call, or record number 0, gives an empty bookmark.
    if (LdbGetRecordNum(clone_, LdbIgnoreFilters, &recno) != LdbSuccess || recno == 0) return std::string();
    // The dataset's form: the record number, then the handle of its cursor.
    std::string bookmark(8, '\0');
    std::memcpy(bookmark.data(), &recno, 4);
    std::memcpy(bookmark.data() + 4, &bookmarkHandle_, 4);
    return bookmark;
}

int TgrLdbCursor::GotoBookmark(const std::string& bookmark) {
    // Only the first four bytes, the record number, are used to move; the handle part is ignored.
    // Shorter text reports kEngineNoCurrent.
    if (bookmark.size() < 4) return kEngineNoCurrent;
    std::uint32_t recno = 0;
    std::memcpy(&recno, bookmark.data(), 4);
    return Status(LdbGotoBookmark(clone_, recno));
}

std::string TgrLdbCursor::StatusMessage(int status) const {
    LdbResult code = 0;
    // The buffer keeps one byte beyond the length given, so the text stays NUL-terminated.
    char text[601] = {};
    std::uint16_t len = sizeof text - 1;
    LdbGetLastError(&code, text, &len);
    // The engine's text is used only when its last error code is this status and the text is
    // non-empty. Otherwise the base message is used.
    return code == LdbResult(status) && text[0] ? std::string(text) : TgrEngineCursor::StatusMessage(status);
}

// number is -1 unless a key number is found. The count respects filters, and 0 reports no current
// record.
int TgrLdbCursor::GetSequenceNumber(Integer& number) {
    number = -1;
    std::uint32_t n = 0;
    if (LdbResult r = LdbGetKeyNum(clone_, LdbRespectFilters, &n); r != LdbSuccess) return Status(r);
    if (n == 0) return kEngineNoCurrent;
    number = Integer(n);
    return kEngineOk;
}

// Positions are 1-based among the filtered records. Below 1 goes to BOF, and past the count goes
// past the end. Number 3, for example, goes to the top and skips 2.
int TgrLdbCursor::GotoSequenceNumber(Integer number) {
    if (number < 1) {
        LdbGotoBOF(clone_);
        return kEngineAtStart;
    }
    std::uint32_t count = 0;
    LdbGetRecordCount(clone_, LdbRespectFilters, &count);
    if (number > Integer(count)) {
        SetToEnd();
        return kEngineAtEnd;
    }
    LdbGotoTop(clone_);
    return Status(LdbSkip(clone_, std::int32_t(number - 1)));
}

Integer TgrLdbCursor::RecordCount() {
    std::uint32_t count = 0;
    // -1 marks a count the engine could not give.
    if (LdbGetRecordCount(clone_, LdbRespectFilters, &count) != LdbSuccess) return -1;
    return Integer(count);
}

Integer TgrLdbCursor::PhysicalRecordNumber() {
    std::uint32_t recno = 0;
    LdbGetRecordNum(clone_, LdbIgnoreFilters, &recno);
    // Record number 0 means no record and is returned as -1.
    return recno ? Integer(recno) : -1;
}

// ------------------------------------------------------------ the datasets

namespace {

// Only an active database dataset with a positive cursor handle qualifies; anything else gives
// nullptr.
TLdbDataSet* DatabaseDataSet(TDataSet* dataSet) {
    auto* ldb = dynamic_cast<TLdbDataSet*>(dataSet);
    return ldb && ldb->Active() && ldb->CursorHandle() > 0 ? ldb : nullptr;
}

}  // namespace

bool OffersEngineCursor(TDataSet* dataSet) {
    return dynamic_cast<TgrCursorDataSet*>(dataSet) || DatabaseDataSet(dataSet);
}

// Own cursor datasets clone themselves. Other datasets that do not qualify give nullptr. A failed
// engine clone raises with the engine's last error text.
std::unique_ptr<TgrEngineCursor> CloneEngineCursor(TDataSet* dataSet) {
    if (auto* own = dynamic_cast<TgrCursorDataSet*>(dataSet)) return own->CloneCursor();
    TLdbDataSet* ldb = DatabaseDataSet(dataSet);
    if (!ldb) return nullptr;
    LdbHandle clone = 0;
    if (LdbCloneCursor(ldb->CursorHandle(), &clone) != LdbSuccess) {
        LdbResult code = 0;
        char text[601] = {};
        std::uint16_t len = sizeof text - 1;
        LdbGetLastError(&code, text, &len);
        throw Exception(text);
    }
    // The fields are placed by FieldNo, and those below 1 are skipped. For example, fields 2 and 4
    // give four slots with slots 0 and 2 null.
    std::vector<const TField*> fields;
    for (int i = 0; i < ldb->FieldCount(); ++i) {
        TField* f = ldb->Fields()[i];
        if (f->FieldNo() < 1) continue;
        if (int(fields.size()) < f->FieldNo()) fields.resize(std::size_t(f->FieldNo()));
        fields[std::size_t(f->FieldNo() - 1)] = f;
    }
    // Bookmarks carry the active handle when it is positive, and the cursor handle otherwise.
    LdbHandle marks = ldb->ActiveHandle() > 0 ? ldb->ActiveHandle() : ldb->CursorHandle();
    return std::make_unique<TgrLdbCursor>(clone, marks, std::move(fields));
}
