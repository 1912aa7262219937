/*
 * Reads typed values out of the byte buffer of one record and converts them between types for
 * report fields. TVizeDataRow owns the buffer, checks every offset against its size, and finds
 * each column's value and text through an 8-byte-per-column offset table. A TVizeDataField reaches
 * its row through its parent as an IVizeRowSource and checks IsNull before each read. Subclasses
 * decode their own stored form (little-endian integers, 10-byte extended, raw currency, double
 * date-time, counted blobs) and fall back to NullText, row text or a display format for strings.
 * The end of the file builds class descriptors with their properties, queues their registration
 * under "VZCL", and maps data type numbers to names and back.
 */
#include "reportproject/VzDataField.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/core/Filer.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "reportproject/VzUtil.h"

// ================================================================ row

namespace {

// Assembles four bytes with the least significant first, e.g. bytes 01 02 00 00 give 0x0201 = 513.
Integer ReadLE32(const Byte* p) {
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24;
    return Integer(v);
}

Int64 ReadLE64(const Byte* p) {
    std::uint64_t v = 0;
    // Walks from the highest byte down, shifting left each time, so p[0] ends up in the lowest 8
    // bits.
    for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
    return Int64(v);
}

// Reads the 8 little-endian bytes as the bit pattern of a double; memcpy copies the bits without
// an aliasing cast.
double ReadDouble(const Byte* p) {
    std::uint64_t bits = std::uint64_t(ReadLE64(p));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

// Clear runs first and releases the capacity, so an n of zero or less leaves an empty row, which
// every accessor treats as null.
void TVizeDataRow::SetSize(int n) {
    Clear();
    if (n > 0) data_.assign(size_t(n), 0);
}

// The self check matters because copying and then clearing would empty the only buffer.
void TVizeDataRow::MoveTo(TVizeDataRow& row) {
    if (&row == this) return;
    row.data_ = data_;
    Clear();
}

// Negative offsets are rejected before the size_t cast, so offset + 4 cannot wrap; a 10-byte
// buffer accepts offsets 0 to 6.
bool TVizeDataRow::ReadInt(int offset, Integer& v) const {
    if (offset < 0 || size_t(offset) + 4 > data_.size()) return false;
    v = ReadLE32(data_.data() + offset);
    return true;
}

// Column i's value offset is the first half of its 8-byte slot in the table, e.g. column 2 reads
// it at byte 16; that offset must itself land inside the buffer.
const Byte* TVizeDataRow::ValuePtr(int i) const {
    Integer off;
    if (data_.empty() || i < 0 || !ReadInt(8 * i, off)) return nullptr;
    if (off < 0 || size_t(off) >= data_.size()) return nullptr;
    return data_.data() + off;
}

// The text offset is the second half of the slot; unlike a value offset, 0 is refused, because it
// marks a column without text.
const Byte* TVizeDataRow::TextPtr(int i) const {
    Integer off;
    if (data_.empty() || i < 0 || !ReadInt(8 * i + 4, off)) return nullptr;
    if (off <= 0 || size_t(off) >= data_.size()) return nullptr;
    return data_.data() + off;
}

// The range check comes before the subtraction, so the result is never negative; with a 100-byte
// buffer and p at byte 60 it is 40.
int TVizeDataRow::Available(const Byte* p) const {
    if (!p || data_.empty() || p < data_.data() || p >= data_.data() + data_.size()) return 0;
    return int(data_.data() + data_.size() - p);
}

// Each chunk is an 8-byte header (kind, length) followed by its bytes. A kind of 0 or less ends
// the text; chunks of other kinds are skipped by their length. Each kind-1 chunk replaces the text
// so far, so (1,3,"abc") then (1,2,"de") yields "de".
std::string TVizeDataRow::ReadText(const Byte* p) const {
    std::string text;
    int left = Available(p);
    while (left >= 8) {
        Integer kind = ReadLE32(p), len = ReadLE32(p + 4);
        if (kind <= 0) break;
        p += 8;
        left -= 8;
        // A chunk running past the buffer ends the text.
        if (len < 0 || len > left) break;
        if (kind == 1) text.assign(reinterpret_cast<const char*>(p), size_t(len));
        p += len;
        left -= len;
    }
    return text;
}

// A counted value is a 4-byte count followed by its bytes; with 20 bytes available and a count of
// 50, the count is cut to 16.
const Byte* TVizeDataRow::BlobData(int i, Integer& count) const {
    count = 0;
    const Byte* p = ValuePtr(i);
    int left = Available(p);
    if (left < 4) return nullptr;
    Integer n = ReadLE32(p);
    // A count beyond the buffer is cut to the bytes that are there.
    if (n < 0) n = 0;
    if (n > left - 4) n = left - 4;
    count = n;
    return p + 4;
}

// ============================================================== fields

TVizeDataRow* TVizeDataField::Row() {
    // A parent that is not a row source gives a null from dynamic_cast, so such a field has no
    // row.
    auto* source = dynamic_cast<IVizeRowSource*>(Parent());
    return source ? source->PresentedRow() : nullptr;
}

// A field is null when there is no source, the view is empty, there is no row, or this column's
// value offset is invalid; having text alone does not make it non-null.
bool TVizeDataField::IsNull() {
    auto* source = dynamic_cast<IVizeRowSource*>(Parent());
    if (!source || source->IsEmptyView()) return true;
    TVizeDataRow* row = source->PresentedRow();
    return !row || !row->ValuePtr(dataIndex_);
}

// Once IsNull passes, Row() is used without a null check, relying on the source presenting the
// same row it just did; n = 0 asks only that the pointer lies inside the buffer.
const Byte* TVizeDataField::Value(int n) {
    if (IsNull()) return nullptr;
    TVizeDataRow* row = Row();
    const Byte* p = row->ValuePtr(dataIndex_);
    return row->Available(p) >= n ? p : nullptr;
}

// A null text pointer gives Available 0 in ReadText, so a column without text yields an empty
// string.
std::string TVizeDataField::RowText() {
    TVizeDataRow* row = Row();
    return row ? row->ReadText(row->TextPtr(dataIndex_)) : std::string();
}

// Fixed-width types return their size; other types (strings, blobs) read the 4-byte count at the
// start of the value, or 0 when it is null or shorter than 4 bytes.
int TVizeDataField::DataSize() {
    switch (DataType()) {
        case dtInteger: return 4;
        case dtBoolean: return 1;
        case dtFloat: return 10;
        case dtCurrency: case dtBCD: case dtDate: case dtTime: case dtDateTime: case dtInt64: return 8;
        default: {
            const Byte* p = Value(4);
            return p ? ReadLE32(p) : 0;
        }
    }
}

// Counted types skip their 4-byte count, so the pointer lands on the first data byte; other types
// point at the value itself.
const Byte* TVizeDataField::AsBlob() {
    const Byte* p = Value(0);
    if (!p) return nullptr;
    switch (DataType()) {
        case dtString: case dtBlob: case dtMemo: case dtGraphic:
            return Row()->Available(p) >= 4 ? p + 4 : nullptr;
        default: return p;
    }
}

// The base conversions all parse AsString, which here is the row text, and fall back to 0 or a
// default value when parsing fails.
std::string TVizeDataField::AsString() { return RowText(); }
bool TVizeDataField::AsBoolean() { return AsInteger() != 0; }
Integer TVizeDataField::AsInteger() { return StrToIntDef(Trim(AsString()), 0); }
Int64 TVizeDataField::AsInt64() { return StrToInt64Def(Trim(AsString()), 0); }
double TVizeDataField::AsFloat() { return StrToFloatDef(AsString(), 0); }

Currency TVizeDataField::AsCurrency() {
    Currency c;
    return TryStrToCurr(AsString(), c) ? c : Currency();
}

TDateTime TVizeDataField::AsDateTime() {
    TDateTime d;
    return TryStrToDateTime(AsString(), d) ? d : 0;
}

TDateTime TVizeDataField::AsDate() {
    TDateTime d;
    return TryStrToDate(AsString(), d) ? d : 0;
}

TDateTime TVizeDataField::AsTime() {
    TDateTime d;
    return TryStrToTime(AsString(), d) ? d : 0;
}

// FullName follows the new name only while it still equals the old name without brackets; once it
// is set apart, it is kept.
void TVizeDataField::SetFieldName(const std::string& name) {
    if (name == fieldName_) return;
    if (fullName_ == RemoveBrackets(fieldName_)) fullName_ = RemoveBrackets(name);
    fieldName_ = QuoteFieldName(name);
}

// ---------------------------------------------------------- per class

std::string TVizeStringField::AsString() {
    // The row text comes first; without it, the value itself is read as chunked text.
    if (IsNull()) return NullText();
    std::string t = RowText();
    if (t.empty()) t = Row()->ReadText(Value(0));
    return t;
}

// On null, the result comes from comparing NullText with TextTrue; otherwise any nonzero stored
// byte is true.
bool TVizeBooleanField::AsBoolean() {
    if (IsNull()) return NullText() == textTrue_;
    const Byte* p = Value(1);
    return p && *p != 0;
}

// Preference order: the configured TextTrue/TextFalse, then the row text, then "True"/"False";
// with TextTrue empty, a row text of "Y" and value 1, the result is "Y".
std::string TVizeBooleanField::AsString() {
    if (IsNull()) return NullText();
    std::string t = RowText();
    bool b = AsBoolean();
    const std::string& chosen = b ? textTrue_ : textFalse_;
    if (!chosen.empty()) return chosen;
    if (!t.empty()) return t;
    return b ? "True" : "False";
}

// On null the NullText is trimmed and parsed, so " 5 " gives 5.
Integer TVizeIntegerField::AsInteger() {
    if (IsNull()) return StrToIntDef(Trim(NullText()), 0);
    const Byte* p = Value(4);
    return p ? ReadLE32(p) : 0;
}

// A display format wins over the row text; with neither, the value is printed in decimal.
std::string TVizeIntegerField::AsString() {
    if (IsNull()) return NullText();
    if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), AsInteger());
    std::string t = RowText();
    return t.empty() ? std::to_string(AsInteger()) : t;
}

Int64 TVizeInt64Field::AsInt64() {
    if (IsNull()) return StrToInt64Def(Trim(NullText()), 0);
    const Byte* p = Value(8);
    return p ? ReadLE64(p) : 0;
}

std::string TVizeInt64Field::AsString() {
    if (IsNull()) return NullText();
    if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), double(AsInt64()));
    std::string t = RowText();
    return t.empty() ? std::to_string(AsInt64()) : t;
}

namespace {

// Truncation toward zero that stays defined for values out of range.
Int64 TruncInt64(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    // Both bounds are 2^63, where Int64 conversion stops being defined, so 1e19 clamps to
    // INT64_MAX.
    if (t >= 9.2233720368547758e18) return INT64_MAX;
    if (t <= -9.2233720368547758e18) return INT64_MIN;
    return Int64(t);
}

}  // namespace

// The value is a 10-byte extended float converted by ExtendedToDouble; fewer than 10 bytes reads
// as 0.
double TVizeFloatField::AsFloat() {
    if (IsNull()) return StrToFloatDef(NullText(), 0);
    const Byte* p = Value(10);
    return p ? ExtendedToDouble(p) : 0;
}

// Keeps the low 32 bits of the truncated Int64, so 4294967297.5 becomes 4294967297 and then 1.
Integer TVizeFloatField::AsInteger() { return Integer(std::uint32_t(std::uint64_t(TruncInt64(AsFloat())))); }
Int64 TVizeFloatField::AsInt64() { return TruncInt64(AsFloat()); }

// A NaN or an infinity gives the default Currency instead of a conversion.
Currency TVizeFloatField::AsCurrency() {
    double v = AsFloat();
    return std::isfinite(v) ? Currency(v) : Currency();
}

std::string TVizeFloatField::AsString() {
    if (IsNull()) return NullText();
    if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), AsFloat());
    std::string t = RowText();
    return t.empty() ? FloatToStrF(AsFloat(), ffGeneral, 15, 0) : t;
}

// The stored 8 bytes are the currency's raw scaled integer, passed straight to FromRaw.
Currency TVizeCurrencyField::AsCurrency() {
    if (IsNull()) {
        Currency c;
        return TryStrToCurr(NullText(), c) ? c : Currency();
    }
    const Byte* p = Value(8);
    return p ? Currency::FromRaw(ReadLE64(p)) : Currency();
}

std::string TVizeCurrencyField::AsString() {
    if (IsNull()) return NullText();
    if (!DisplayFormat().empty()) return FormatCurr(DisplayFormat(), AsCurrency());
    std::string t = RowText();
    return t.empty() ? CurrToStr(AsCurrency()) : t;
}

// A NaN or infinite stored double reads as 0, like a missing value.
TDateTime TVizeDateTimeField::StoredOrNull() {
    if (IsNull()) {
        TDateTime d;
        return TryStrToDateTime(NullText(), d) ? d : 0;
    }
    const Byte* p = Value(8);
    double d = p ? ReadDouble(p) : 0;
    return std::isfinite(d) ? d : 0;
}

TDateTime TVizeDateTimeField::AsDateTime() { return StoredOrNull(); }
// AsDate truncates toward zero; AsTime keeps the size of the fraction, so -1.25 gives a date of -1
// and a time of 0.25.
TDateTime TVizeDateTimeField::AsDate() { return std::trunc(AsDateTime()); }
TDateTime TVizeDateTimeField::AsTime() {
    double v = AsDateTime();
    return std::fabs(v - std::trunc(v));
}

std::string TVizeDateTimeField::AsString() {
    if (IsNull()) return NullText();
    if (!DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsDateTime());
    std::string t = RowText();
    return t.empty() ? FormatDateTime("c", AsDateTime()) : t;
}

// The stored value is returned as is; only a value from NullText is truncated, so a NullText that
// converts to 3.5 gives 3.
TDateTime TVizeDateField::AsDate() {
    double v = StoredOrNull();
    return IsNull() ? std::trunc(v) : v;
}

// With a format, the date part is formatted; the fallback formats AsDateTime, which for this class
// is AsDate.
std::string TVizeDateField::AsString() {
    if (!IsNull() && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsDate());
    if (IsNull()) return NullText();
    std::string t = RowText();
    return t.empty() ? FormatDateTime("c", AsDateTime()) : t;
}

// Mirrors TVizeDateField: only a value from NullText is cut down to its fraction.
TDateTime TVizeTimeField::AsTime() {
    double v = StoredOrNull();
    return IsNull() ? std::fabs(v - std::trunc(v)) : v;
}

std::string TVizeTimeField::AsString() {
    if (!IsNull() && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsTime());
    if (IsNull()) return NullText();
    std::string t = RowText();
    return t.empty() ? FormatDateTime("c", AsDateTime()) : t;
}

// Empty for null, for no row, or when the value has no 4-byte count.
std::string TVizeBlobField::Bytes() {
    TVizeDataRow* row = Row();
    if (IsNull() || !row) return {};
    Integer n;
    const Byte* p = row->BlobData(DataIndex(), n);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : std::string();
}

std::string TVizeBlobField::AsString() {
    if (IsNull()) return NullText();
    return Bytes();
}

// A graphic without bytes shows the placeholder "(Graphic)" instead of an empty string.
std::string TVizeGraphicField::AsString() {
    if (IsNull()) return NullText();
    std::string b = Bytes();
    return b.empty() ? "(Graphic)" : b;
}

// ============================================================ classes

TVizeClassRef TVizeDataField::StaticClass() {
    // Built once on first call as a function-local static; it links to the parent class's
    // descriptor and has a null factory, so this class is not created through it. The default of
    // 10 for Size matches size_.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeDataField", TVizeComponent::StaticClass(), nullptr, true);
        TVizeProps<TVizeDataField>(*c)
            .String("FieldName", &TVizeDataField::FieldName, &TVizeDataField::SetFieldName)
            .Integer("Size", &TVizeDataField::Size, &TVizeDataField::SetSize, 10)
            .String("FullName", &TVizeDataField::FullName, &TVizeDataField::SetFullName)
            .String("Description", &TVizeDataField::Description, &TVizeDataField::SetDescription)
            .String("NullText", &TVizeDataField::NullText, &TVizeDataField::SetNullText)
            .Boolean("Calculated", &TVizeDataField::Calculated, &TVizeDataField::SetCalculated);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeFormattedField::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeFormattedField", TVizeDataField::StaticClass(), nullptr, true);
        TVizeProps<TVizeFormattedField>(*c).String("DisplayFormat", &TVizeFormattedField::DisplayFormat,
                                                   &TVizeFormattedField::SetDisplayFormat);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeBooleanField::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeBooleanField", TVizeDataField::StaticClass(),
                                 [](TComponent* o) { return new TVizeBooleanField(o); }, true);
        TVizeProps<TVizeBooleanField>(*c)
            .String("TextTrue", &TVizeBooleanField::TextTrue, &TVizeBooleanField::SetTextTrue)
            .String("TextFalse", &TVizeBooleanField::TextFalse, &TVizeBooleanField::SetTextFalse);
        return c;
    }();
    return cls;
}

// Leaf classes without properties of their own: each gets a static descriptor whose factory
// creates an instance owned by o.
#define VIZE_FIELD_CLASS(T, Base)                                                                       \
    TVizeClassRef T::StaticClass() {                                                                    \
        static const TVizeClass cls(#T, Base::StaticClass(), [](TComponent* o) { return new T(o); }, true); \
        return &cls;                                                                                    \
    }

VIZE_FIELD_CLASS(TVizeStringField, TVizeDataField)
VIZE_FIELD_CLASS(TVizeIntegerField, TVizeFormattedField)
VIZE_FIELD_CLASS(TVizeInt64Field, TVizeFormattedField)
VIZE_FIELD_CLASS(TVizeFloatField, TVizeFormattedField)
VIZE_FIELD_CLASS(TVizeCurrencyField, TVizeFormattedField)
VIZE_FIELD_CLASS(TVizeBCDField, TVizeCurrencyField)
VIZE_FIELD_CLASS(TVizeDateTimeField, TVizeFormattedField)
VIZE_FIELD_CLASS(TVizeDateField, TVizeDateTimeField)
VIZE_FIELD_CLASS(TVizeTimeField, TVizeDateTimeField)
VIZE_FIELD_CLASS(TVizeBlobField, TVizeDataField)
VIZE_FIELD_CLASS(TVizeMemoField, TVizeBlobField)
VIZE_FIELD_CLASS(TVizeGraphicField, TVizeBlobField)

namespace {

// Collects the descriptors of the field classes that can be instantiated and registers them under
// "VZCL" and with the "VzData" module.
void RegisterVzDataFieldClasses() {
    const std::vector<TVizeClassRef> classes = {
        TVizeStringField::StaticClass(),   TVizeBooleanField::StaticClass(), TVizeIntegerField::StaticClass(),
        TVizeInt64Field::StaticClass(),    TVizeFloatField::StaticClass(),   TVizeCurrencyField::StaticClass(),
        TVizeBCDField::StaticClass(),      TVizeDateTimeField::StaticClass(), TVizeDateField::StaticClass(),
        TVizeTimeField::StaticClass(),     TVizeBlobField::StaticClass(),    TVizeMemoField::StaticClass(),
        TVizeGraphicField::StaticClass()};
    // Registered by name too: project streams name the fields of their
    // data views.
    RegisterClasses("VZCL", classes, 12);
    RegisterModuleClasses("VzData", classes, 12);
}

}  // namespace

namespace {
// A name's position is the number that VizeDataTypeName and VizeDataTypeFromName pair with it, so
// reordering the list changes the mapping.
const char* const DataTypeNames[] = {"dtString", "dtInteger", "dtBoolean", "dtFloat", "dtCurrency",
                                     "dtBCD",    "dtDate",    "dtTime",    "dtDateTime", "dtBlob",
                                     "dtMemo",   "dtGraphic", "dtInt64"};
}  // namespace

// A number outside the table comes back as its digits, e.g. 20 gives "20".
std::string VizeDataTypeName(int type) {
    return type >= 0 && type < int(std::size(DataTypeNames)) ? DataTypeNames[type] : std::to_string(type);
}

bool VizeDataTypeFromName(const std::string& name, TVPDataType& type) {
    for (int i = 0; i < int(std::size(DataTypeNames)); ++i)
        if (SameText(name, DataTypeNames[i])) {
            type = TVPDataType(i);
            return true;
        }
    return false;
}

// Only queues the registration procedure under "VZCL"; the classes are registered when that
// procedure runs.
void InitializeVzDataField() { RegisterProc("VZCL", RegisterVzDataFieldClasses); }

// The table macros stay in this file: in a unity build the next file follows.
#undef VIZE_FIELD_CLASS
