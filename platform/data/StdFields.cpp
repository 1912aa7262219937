/*
 * Implements the concrete field classes that turn a record's raw native bytes into strings,
 * integers, floats, booleans, dates, currency values and variants, and back again. Each class
 * reads through GetValue, which calls GetData into a fixed-size local buffer and returns false for
 * a null field. Each setter checks the value, converts it to the native layout and passes the
 * bytes to SetData. Within a class, most conversion getters and setters go through one typed
 * accessor, so the range checks sit in one place. BCD fields hold a 64-bit integer scaled by
 * 10000, with helpers that pack it into and out of TBcd digit nibbles; CreateFieldOfType picks a
 * class for each field type, and blob fields read and write through a stream the owning dataset
 * creates.
 */
#include "platform/data/StdFields.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"
#include "platform/data/DBConsts.h"
#include "platform/data/DBError.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldText.h"

using namespace DBConsts;

namespace {
// Compares the first prefix.size() characters after toupper on each byte, so ("True","tr") is
// true, a prefix longer than whole is false and an empty prefix matches anything.
bool StartsWithNoCase(const std::string& whole, const std::string& prefix) {
    if (prefix.size() > whole.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(whole[i]), b = static_cast<unsigned char>(prefix[i]);
        if (std::toupper(a) != std::toupper(b)) return false;
    }
    return true;
}

// Rounds half to even and checks the 64-bit range.
bool RoundToInt64(double v, Int64& out) {
    // NaN and infinities cannot be rounded and are rejected before nearbyint.
    if (!std::isfinite(v)) return false;
    // nearbyint follows the current rounding mode; under the default mode 2.5 becomes 2 and 3.5
    // becomes 4.
    double r = std::nearbyint(v);
    // The bounds are -2^63 and 2^63 as exact doubles; 2^63 itself is excluded because it does not
    // fit, which keeps the cast below defined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
    out = static_cast<Int64>(r);
    return true;
}

// Formats the message with text as its only argument and throws, so no caller continues past it.
[[noreturn]] void ConvertError(const char* fmt, const std::string& text) {
    throw EConvertError(FormatMessageArgs(fmt, {text}));
}
}  // namespace

// ================================================================ TStringField

TStringField::TStringField(TComponent* owner) : TField(owner) {
    // A new string field is ftString with size 20 until SetFieldType or SetSize change it.
    SetDataType(ftString);
    SetSize(20);
}

void TStringField::CheckTypeSize(int size) const {
    // Only a negative size is rejected; zero is allowed.
    if (size < 0) DatabaseError(SInvalidFieldSize);
}

void TStringField::SetFieldType(TFieldType type) {
    // Other types are ignored without error, so CreateFieldOfType can pass any string-family type.
    if (type == ftString || type == ftFixedChar || type == ftWideString) SetDataType(type);
}

bool TStringField::GetValue(std::string& value) const {
    // One extra zero byte past DataSize guarantees a terminator even when the stored text fills
    // the whole field.
    std::vector<char> buf(static_cast<std::size_t>(DataSize()) + 1, '\0');
    if (!GetData(buf.data())) return false;
    // strnlen stops at the first NUL or at DataSize, so a fully used field without a terminator
    // still yields DataSize characters.
    value.assign(buf.data(), strnlen(buf.data(), static_cast<std::size_t>(DataSize())));
    // Fixed-width values are padded with spaces, so trailing spaces are trimmed and an all-space
    // value becomes empty.
    if (FixedChar()) {
        auto e = value.find_last_not_of(' ');
        value.erase(e == std::string::npos ? 0 : e + 1);
    }
    return true;
}

std::string TStringField::GetAsString() const {
    std::string s;
    // A null field reads as an empty string.
    if (!GetValue(s)) return {};
    return s;
}

void TStringField::SetAsStringValue(const std::string& value) {
    // Runs once per value written: short fields (the common case) use a
    // buffer on the stack, zeroed with a fixed-size store instead of a
    // library call, and the text is copied in one pass.
    const std::size_t size = static_cast<std::size_t>(DataSize());
    // The stack array serves data sizes up to 256 bytes; larger sizes fall back to a zero-filled
    // vector.
    char small[256];
    std::vector<char> large;
    char* buf = small;
    if (size > sizeof small) {
        large.assign(size, '\0');
        buf = large.data();
    } else if (size <= 32) {
        // Zeroing 32 bytes when size is smaller stays inside the 256-byte array and still clears
        // every byte SetData can read.
        std::memset(buf, 0, 32);
    } else {
        std::memset(buf, 0, size);
    }
    const char* src = value.data();
    // The text is cut at Size() characters. For "aé" (bytes 61 C3 A9) with Size 2, n starts at 2
    // and src[2] is a continuation byte, so n drops to 1 and only "a" is stored.
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(Size()));
    // Never cut a UTF-8 character: back up to the start of the one cut.
    if (n < value.size())
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    // A NUL inside the text would end it early; keep what precedes it.
    for (std::size_t i = 0; i < n && src[i] != '\0'; ++i) buf[i] = src[i];
    // buf is zero past the copied text, so a value shorter than the buffer is stored
    // NUL-terminated.
    SetData(buf);
}

Integer TStringField::GetAsInteger() const {
    // Parsing goes through the 64-bit reader, so a numeric string beyond int range fails here with
    // SInvalidInteger instead of wrapping.
    Int64 v = GetAsLargeInt();
    if (v < INT_MIN || v > INT_MAX) ConvertError(SInvalidInteger, GetAsString());
    return static_cast<Integer>(v);
}

void TStringField::SetAsIntegerValue(Integer value) { SetAsString(FieldText::IntToStr(value)); }

Int64 TStringField::GetAsLargeInt() const {
    std::string s = GetAsString();
    Int64 v;
    // Text that is not an integer raises EConvertError carrying that text.
    if (!FieldText::TryStrToInt64(s, v)) ConvertError(SInvalidInteger, s);
    return v;
}

void TStringField::SetAsLargeIntValue(Int64 value) { SetAsString(FieldText::IntToStr(value)); }

double TStringField::GetAsFloat() const {
    std::string s = GetAsString();
    double v;
    if (!FieldText::TryStrToFloat(s, v)) ConvertError(SInvalidFloat, s);
    return v;
}

void TStringField::SetAsFloatValue(double value) { SetAsString(FieldText::FloatToStr(value)); }

bool TStringField::GetAsBoolean() const {
    std::string s = GetAsString();
    // Only the first character counts: "yes" and "True" are true, while "1", "no" and an empty or
    // null value are false.
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

// Writes the single letters the getter recognises, so a round trip keeps the value.
void TStringField::SetAsBooleanValue(bool value) { SetAsString(value ? "T" : "F"); }

TDateTime TStringField::GetAsDateTime() const {
    std::string s = GetAsString();
    TDateTime v;
    // Parsed with the 'c' kind code, the same code the setter below passes to DateTimeToText.
    if (!FieldText::TryTextToDateTime(s, 'c', v)) ConvertError(SInvalidDateTime, s);
    return v;
}

void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsString(FieldText::DateTimeToText(value, 'c')); }

// ================================================================ TNumericField

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

// Assigning the same format again skips the PropertyChanged notification.
void TNumericField::SetDisplayFormat(const std::string& v) {
    if (v == displayFormat_) return;
    displayFormat_ = v;
    PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::string& v) {
    if (v == editFormat_) return;
    editFormat_ = v;
    PropertyChanged(false);
}

// ================================================================ TIntegerField

TIntegerField::TIntegerField(TComponent* owner) : TIntegerField(owner, ftInteger, INT_MIN, INT_MAX) {}

// minRange and maxRange are the hard limits of the native type; the subclass constructors below
// supply them.
TIntegerField::TIntegerField(TComponent* owner, TFieldType type, Int64 minRange, Int64 maxRange)
    : TNumericField(owner), minRange_(minRange), maxRange_(maxRange) {
    SetDataType(type);
}

bool TIntegerField::GetValue(Integer& value) const {
    // Eight zeroed bytes cover every integer width read below; a 2-byte type fills only the front.
    char buf[8] = {};
    if (!GetData(buf)) return false;
    switch (DataType()) {
    // ftSmallint is sign-extended and ftWord zero-extended into Integer; every other type,
    // ftInteger and ftAutoInc included, is read as 4 bytes.
    case ftSmallint: {
        std::int16_t v;
        std::memcpy(&v, buf, 2);
        value = v;
        break;
    }
    case ftWord: {
        std::uint16_t v;
        std::memcpy(&v, buf, 2);
        value = v;
        break;
    }
    default:
        std::memcpy(&value, buf, 4);
        break;
    }
    return true;
}

void TIntegerField::CheckRange(Int64 value) const {
    Int64 lo = minRange_, hi = maxRange_;
    // If minValue_ and maxValue_ are both zero there is no user limit. Otherwise they narrow the
    // native range: a smallint limited to 0..100 accepts only 0 through 100, and limits wider than
    // the type cannot widen it.
    if (minValue_ != 0 || maxValue_ != 0) {
        lo = std::max<Int64>(lo, minValue_);
        hi = std::min<Int64>(hi, maxValue_);
    }
    // The error message carries the value, the field's display name and the effective bounds.
    if (value < lo || value > hi)
        DatabaseErrorFmt(SFieldRangeError, {FieldText::IntToStr(value), DisplayName(), FieldText::IntToStr(lo),
                                            FieldText::IntToStr(hi)});
}

Integer TIntegerField::GetAsInteger() const {
    Integer v = 0;
    // A null field reads as 0, which cannot be told apart here from a stored zero.
    return GetValue(v) ? v : 0;
}

void TIntegerField::SetAsIntegerValue(Integer value) {
    // The range check runs before the narrowing casts, so an out-of-range value for a 2-byte type
    // raises instead of being truncated.
    CheckRange(value);
    char buf[4] = {};
    if (DataType() == ftSmallint) {
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(buf, &v, 2);
    } else if (DataType() == ftWord) {
        auto v = static_cast<std::uint16_t>(value);
        std::memcpy(buf, &v, 2);
    } else {
        std::memcpy(buf, &value, 4);
    }
    // Only the first 2 or 4 bytes of buf carry the value, matching the widths GetValue reads.
    SetData(buf);
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloatValue(double value) {
    Int64 v;
    // NaN, infinities and values outside 64 bits raise a range error that quotes the native
    // limits.
    if (!RoundToInt64(value, v))
        DatabaseErrorFmt(SFieldRangeError, {FieldText::FloatToStr(value), DisplayName(),
                                            FieldText::IntToStr(minRange_), FieldText::IntToStr(maxRange_)});
    // Rounding comes first, so 2.5 becomes 2, while 40000.4 on a smallint becomes 40000, which
    // CheckRange then rejects.
    CheckRange(v);
    SetAsIntegerValue(static_cast<Integer>(v));
}

std::string TIntegerField::GetAsString() const {
    Integer v;
    return GetValue(v) ? FieldText::IntToStr(v) : std::string();
}

void TIntegerField::SetAsStringValue(const std::string& value) {
    // An empty string sets the field to null instead of being parsed.
    if (value.empty()) {
        Clear();
        return;
    }
    Int64 v;
    // Parsing into 64 bits first lets CheckRange report the real value before it is narrowed.
    if (!FieldText::TryStrToInt64(value, v)) DatabaseErrorFmt(SInvalidIntegerValue, {value, DisplayName()});
    CheckRange(v);
    SetAsIntegerValue(static_cast<Integer>(v));
}

void TIntegerField::GetText(std::string& text, bool displayText) const {
    Integer v;
    if (!GetValue(v)) {
        text.clear();
        return;
    }
    // A display request, or an edit request when no EditFormat is set, uses DisplayFormat;
    // EditFormat is used only for editing when it is set.
    const std::string& mask = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    // With no mask the plain decimal text is used; otherwise the integer is formatted as a float
    // with the mask.
    text = mask.empty() ? FieldText::IntToStr(v) : FieldText::FormatFloat(mask, v);
}

// Each subclass fixes its data type and native range; for example, TWordField rejects -1 and
// 65536.
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint, -32768, 32767) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535) {}
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner, ftAutoInc, INT_MIN, INT_MAX) {}

// ================================================================ TLargeintField

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(Int64& value) const {
    char buf[8] = {};
    if (!GetData(buf)) return false;
    std::memcpy(&value, buf, 8);
    return true;
}

void TLargeintField::CheckRange(Int64 value) const {
    // With no user limits set, every 64-bit value is accepted, since there is no native range
    // beyond the type itself.
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        DatabaseErrorFmt(SFieldRangeError, {FieldText::IntToStr(value), DisplayName(),
                                            FieldText::IntToStr(minValue_), FieldText::IntToStr(maxValue_)});
}

Int64 TLargeintField::GetAsLargeInt() const {
    Int64 v = 0;
    return GetValue(v) ? v : 0;
}

void TLargeintField::SetAsLargeIntValue(Int64 value) {
    CheckRange(value);
    // The 8-byte value is passed directly as the native data.
    SetData(&value);
}

Integer TLargeintField::GetAsInteger() const {
    Int64 v = GetAsLargeInt();
    // Values outside the 32-bit range raise a range error instead of being truncated.
    if (v < INT_MIN || v > INT_MAX)
        DatabaseErrorFmt(SFieldRangeError, {FieldText::IntToStr(v), DisplayName(), FieldText::IntToStr(INT_MIN),
                                            FieldText::IntToStr(INT_MAX)});
    return static_cast<Integer>(v);
}

void TLargeintField::SetAsIntegerValue(Integer value) { SetAsLargeIntValue(value); }

double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

void TLargeintField::SetAsFloatValue(double value) {
    Int64 v;
    // Non-finite or out-of-range doubles raise SFieldValueError; other values are rounded (1.5
    // becomes 2) and then range-checked.
    if (!RoundToInt64(value, v)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    SetAsLargeIntValue(v);
}

std::string TLargeintField::GetAsString() const {
    Int64 v;
    return GetValue(v) ? FieldText::IntToStr(v) : std::string();
}

void TLargeintField::SetAsStringValue(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    Int64 v;
    if (!FieldText::TryStrToInt64(value, v)) DatabaseErrorFmt(SInvalidIntegerValue, {value, DisplayName()});
    SetAsLargeIntValue(v);
}

void TLargeintField::GetText(std::string& text, bool displayText) const {
    Int64 v;
    if (!GetValue(v)) {
        text.clear();
        return;
    }
    const std::string& mask = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    text = mask.empty() ? FieldText::IntToStr(v) : FieldText::FormatFloat(mask, static_cast<double>(v));
}

// ================================================================ TFloatField

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(ftFloat); }

void TFloatField::SetPrecision(int v) {
    // The precision is forced into 2..15 before the comparison, so setting 20 stores 15, and
    // setting 15 after that sends no notification.
    v = std::clamp(v, 2, 15);
    if (v == precision_) return;
    precision_ = v;
    PropertyChanged(false);
}

void TFloatField::SetCurrency(bool v) {
    if (v == currency_) return;
    currency_ = v;
    PropertyChanged(false);
}

bool TFloatField::GetValue(double& value) const {
    char buf[8] = {};
    if (!GetData(buf)) return false;
    // The 8 bytes are copied as raw double bits.
    std::memcpy(&value, buf, 8);
    return true;
}

double TFloatField::GetAsFloat() const {
    double v = 0;
    return GetValue(v) ? v : 0;
}

void TFloatField::SetAsFloatValue(double value) {
    // The user limits apply only when at least one of them is non-zero, as in the integer fields.
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        DatabaseErrorFmt(SFieldRangeError, {FieldText::FloatToStr(value), DisplayName(),
                                            FieldText::FloatToStr(minValue_), FieldText::FloatToStr(maxValue_)});
    SetData(&value);
}

Integer TFloatField::GetAsInteger() const {
    Int64 v;
    double f = GetAsFloat();
    // Rounding happens before the 32-bit check, so 2147483647.4 passes and 2147483647.6 raises.
    if (!RoundToInt64(f, v) || v < INT_MIN || v > INT_MAX)
        DatabaseErrorFmt(SFieldRangeError, {FieldText::FloatToStr(f), DisplayName(), FieldText::IntToStr(INT_MIN),
                                            FieldText::IntToStr(INT_MAX)});
    return static_cast<Integer>(v);
}

void TFloatField::SetAsIntegerValue(Integer value) { SetAsFloatValue(value); }

Int64 TFloatField::GetAsLargeInt() const {
    Int64 v;
    double f = GetAsFloat();
    if (!RoundToInt64(f, v)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    return v;
}

void TFloatField::SetAsLargeIntValue(Int64 value) { SetAsFloatValue(static_cast<double>(value)); }

std::string TFloatField::GetAsString() const {
    double v;
    // GetAsString always formats with precision_, while GetText may use a mask or currency text
    // instead.
    return GetValue(v) ? FieldText::FloatToStr(v, precision_) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    double v;
    if (!FieldText::TryStrToFloat(value, v)) DatabaseErrorFmt(SInvalidFloatValue, {value, DisplayName()});
    SetAsFloatValue(v);
}

void TFloatField::GetText(std::string& text, bool displayText) const {
    double v;
    if (!GetValue(v)) {
        text.clear();
        return;
    }
    const std::string& mask = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    // A mask takes priority; currency text is used only for display, so editing a currency field
    // shows plain digits.
    if (!mask.empty())
        text = FieldText::FormatFloat(mask, v);
    else if (currency_ && displayText)
        text = FieldText::CurrencyText(v);
    else
        text = FieldText::FloatToStr(v, precision_);
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
    SetDataType(ftCurrency);
    // The data type becomes ftCurrency and the currency flag is set, so display text goes through
    // CurrencyText.
    SetCurrency(true);
}

// ================================================================ TBcd

TBcd CurrencyRawToBcd(Int64 raw, int precision) {
    // Converts a value scaled by 10000 into packed decimal with exactly four decimal places; raw
    // -12345 with precision 20 gives the digits 00000000000000012345, sign byte 0x84 and the value
    // -1.2345.
    TBcd bcd;
    bool neg = raw < 0;
    // Negating in unsigned arithmetic keeps the minimum Int64 valid, since its magnitude does not
    // fit in Int64.
    UInt64 mag = neg ? 0 - static_cast<UInt64>(raw) : static_cast<UInt64>(raw);
    std::string digits = std::to_string(mag);
    // At least five digits give one whole digit before the four decimals; raw 5 becomes 00005,
    // that is 0.0005.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    // Precision can be neither below the digit count nor above 64, so no digit is lost and indices
    // into Fraction stay below 32.
    precision = std::clamp(precision, static_cast<int>(digits.size()), 64);
    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    bcd.Precision = static_cast<std::uint8_t>(precision);
    // The low bits hold the 4 decimal places and 0x80 marks a negative value; zero is never marked
    // negative.
    bcd.SignSpecialPlaces = static_cast<std::uint8_t>(4 | (neg && mag != 0 ? 0x80 : 0));
    // Packs two digits per byte, the even-indexed digit in the high nibble, so digits 1 and 2
    // become 0x12.
    for (int i = 0; i < precision; ++i) {
        auto d = static_cast<std::uint8_t>(digits[static_cast<std::size_t>(i)] - '0');
        if (i % 2 == 0)
            bcd.Fraction[i / 2] = static_cast<std::uint8_t>(d << 4);
        else
            bcd.Fraction[i / 2] |= d;
    }
    return bcd;
}

namespace {
// Digits of a TBcd as text and the number of decimals.
std::string BcdDigits(const TBcd& bcd, int& places) {
    std::string digits;
    // Reading is capped at 64 digits, the same limit the packer uses.
    int precision = std::min<int>(bcd.Precision, 64);
    for (int i = 0; i < precision; ++i) {
        std::uint8_t b = bcd.Fraction[i / 2];
        int d = i % 2 == 0 ? b >> 4 : b & 0x0F;
        // A nibble above 9 is read as the digit 0.
        digits += static_cast<char>('0' + (d > 9 ? 0 : d));
    }
    // The low six bits give the decimal places, capped at the digit count so the substr splits in
    // the callers never underflow.
    places = std::min<int>(bcd.SignSpecialPlaces & 0x3F, precision);
    return digits;
}
}  // namespace

// Reads a TBcd as a value scaled by 10000 and returns false when the magnitude would not fit in
// Int64. For digits 1234565 with 6 places, the split gives whole 1, frac 2345 and rest 65; v
// becomes 12345, and a rest above one half rounds it to 12346.
bool BcdToCurrencyRaw(const TBcd& bcd, Int64& raw) {
    int places;
    std::string digits = BcdDigits(bcd, places);
    // Scale to four decimals: drop extra decimals (rounding half to even)
    // or append zeros.
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
    std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(places));
    std::string rest;
    if (frac.size() > 4) {
        rest = frac.substr(4);
        frac = frac.substr(0, 4);
    }
    while (frac.size() < 4) frac += '0';
    UInt64 v = 0;
    for (char c : whole + frac) {
        // This check before each multiply keeps v*10+9 at or below the Int64 maximum.
        if (v > (static_cast<UInt64>(std::numeric_limits<Int64>::max()) - 9) / 10) return false;
        v = v * 10 + static_cast<UInt64>(c - '0');
    }
    if (!rest.empty()) {
        // Every dropped digit is considered: a rest of 51 or 6 rounds up, and a rest of 5 or 500
        // is an exact half that rounds up only when v is odd.
        bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
        if (above || (half && (v % 2) == 1)) ++v;
    }
    // The sign comes only from bit 0x80; a zero marked negative still gives 0.
    raw = (bcd.SignSpecialPlaces & 0x80) ? -static_cast<Int64>(v) : static_cast<Int64>(v);
    return true;
}

// For digits 00000000000000012345 with 4 places, the whole part 0000000000000001 trims to 1 and
// frac 2345 stays, giving 1.2345; raw 10000 gives "1" with no decimal point.
std::string BcdToStr(const TBcd& bcd) {
    int places;
    std::string digits = BcdDigits(bcd, places);
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
    std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(places));
    // Leading zeros are removed, and a whole part made only of zeros becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    auto e = frac.find_last_not_of('0');
    frac.erase(e == std::string::npos ? 0 : e + 1);
    std::string s = whole + (frac.empty() ? "" : "." + frac);
    // The sign is skipped when the result is zero, so a negative zero prints as "0".
    if ((bcd.SignSpecialPlaces & 0x80) && s != "0") s.insert(0, "-");
    return s;
}

// ================================================================ TBCDField

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftBCD);
    // A new BCD field defaults to size 4.
    SetSize(4);
}

void TBCDField::CheckTypeSize(int size) const {
    // BCD sizes are limited to 0..32.
    if (size < 0 || size > 32) DatabaseError(SInvalidFieldSize);
}

void TBCDField::SetFieldType(TFieldType type) {
    if (type == ftBCD || type == ftFMTBcd) SetDataType(type);
}

void TBCDField::SetCurrency(bool v) {
    if (v == currency_) return;
    currency_ = v;
    PropertyChanged(false);
}

// The native value is an Int64 scaled by 10000, read with false as GetData's second argument, as
// in SetData calls throughout this class.
bool TBCDField::GetValue(Int64& raw) const { return GetData(&raw, false); }

double TBCDField::GetAsFloat() const {
    Int64 raw = 0;
    // For example, raw 12345 reads as 1.2345; a null field reads as 0.
    return GetValue(raw) ? static_cast<double>(raw) / 10000.0 : 0;
}

void TBCDField::SetAsFloatValue(double value) {
    // The value is scaled and then rounded, so 1.23456 becomes 12345.6 and stores 12346; a value
    // whose scaled form leaves the 64-bit range raises SFieldValueError.
    double scaled = value * 10000.0;
    Int64 raw;
    if (!RoundToInt64(scaled, raw)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    SetData(&raw, false);
}

Integer TBCDField::GetAsInteger() const {
    Int64 raw = 0;
    if (!GetValue(raw)) return 0;
    Int64 v = 0;
    // Rounds the unscaled value, so raw 25000 (2.5) becomes 2 and 35000 becomes 4.
    RoundToInt64(static_cast<double>(raw) / 10000.0, v);
    if (v < INT_MIN || v > INT_MAX) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
    return static_cast<Integer>(v);
}

void TBCDField::SetAsIntegerValue(Integer value) {
    // Widening to 64 bits before multiplying lets any Integer fit; 7 stores 70000.
    Int64 raw = static_cast<Int64>(value) * 10000;
    SetData(&raw, false);
}

std::string TBCDField::GetAsString() const {
    Int64 raw = 0;
    if (!GetValue(raw)) return {};
    // Text is built through the packed decimal form, so it is exact, unlike GetAsFloat, and
    // trailing zeros are dropped.
    return BcdToStr(CurrencyRawToBcd(raw, 20));
}

void TBCDField::SetAsStringValue(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    double v;
    // Strings are parsed as doubles, so text with more digits than a double holds is rounded
    // before it is stored.
    if (!FieldText::TryStrToFloat(value, v)) DatabaseErrorFmt(SInvalidFloatValue, {value, DisplayName()});
    SetAsFloatValue(v);
}

void TBCDField::GetText(std::string& text, bool displayText) const {
    Int64 raw = 0;
    if (!GetValue(raw)) {
        text.clear();
        return;
    }
    const std::string& mask = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
    double v = static_cast<double>(raw) / 10000.0;
    // A mask or currency display formats the double; the remaining case prints the exact decimal
    // text.
    if (!mask.empty())
        text = FieldText::FormatFloat(mask, v);
    else if (currency_ && displayText)
        text = FieldText::CurrencyText(v);
    else
        text = BcdToStr(CurrencyRawToBcd(raw, 20));
}

// ================================================================ TBooleanField

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
    SetDataType(ftBoolean);
    // The default display texts are STextTrue and STextFalse joined by ';', which SetDisplayValues
    // then splits.
    SetDisplayValues(std::string(STextTrue) + ";" + STextFalse);
}

void TBooleanField::SetDisplayValues(const std::string& v) {
    displayValues_ = v;
    // Splits at the first ';', so "Yes;No" gives Yes and No; text without ';' sets only the true
    // text and leaves the false text empty.
    auto semi = v.find(';');
    if (semi == std::string::npos) {
        trueText_ = v;
        falseText_.clear();
    } else {
        trueText_ = v.substr(0, semi);
        falseText_ = v.substr(semi + 1);
    }
    PropertyChanged(true);
}

int TBooleanField::GetDefaultWidth() const {
    // The width is the longer of the two texts, in characters.
    return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

bool TBooleanField::GetValue(bool& value) const {
    std::int16_t v = 0;
    if (!GetData(&v)) return false;
    // Any non-zero 16-bit value reads as true.
    value = v != 0;
    return true;
}

bool TBooleanField::GetAsBoolean() const {
    bool v = false;
    return GetValue(v) && v;
}

void TBooleanField::SetAsBooleanValue(bool value) {
    // True is stored as -1, with all bits set.
    std::int16_t v = value ? -1 : 0;
    SetData(&v);
}

std::string TBooleanField::GetAsString() const {
    bool v;
    if (!GetValue(v)) return {};
    // Null reads as empty, so it cannot be told apart from an empty false text.
    return v ? trueText_ : falseText_;
}

// The false text is tried first, so a prefix both texts share reads as false: with On;Off, "o"
// sets false and "on" sets true. An empty false text never matches a non-empty value.
void TBooleanField::SetAsStringValue(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    // A leading part of either display text is accepted.
    if (StartsWithNoCase(falseText_, value))
        SetAsBooleanValue(false);
    else if (StartsWithNoCase(trueText_, value))
        SetAsBooleanValue(true);
    else
        DatabaseErrorFmt(SInvalidBoolValue, {value, DisplayName()});
}

// ================================================================ TDateTimeField

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }

void TDateTimeField::SetDisplayFormat(const std::string& v) {
    if (v == displayFormat_) return;
    displayFormat_ = v;
    PropertyChanged(false);
}

char TDateTimeField::Kind() const {
    // Maps the data type to the kind code given to FieldText: 'd' for ftDate, 't' for ftTime and
    // 'c' for every other type.
    switch (DataType()) {
    case ftDate: return 'd';
    case ftTime: return 't';
    default: return 'c';
    }
}

bool TDateTimeField::GetValue(TDateTime& value) const { return GetData(&value, false); }

TDateTime TDateTimeField::GetAsDateTime() const {
    TDateTime v = 0;
    // A null field reads as 0.
    return GetValue(v) ? v : 0;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) { SetData(&value, false); }

// The date-time value is passed through as a number in both directions.
double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }

void TDateTimeField::SetAsFloatValue(double value) { SetAsDateTimeValue(value); }

std::string TDateTimeField::GetAsString() const {
    std::string s;
    // Uses the edit text, so DisplayFormat never affects GetAsString.
    GetText(s, false);
    return s;
}

void TDateTimeField::SetAsStringValue(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    TDateTime v;
    // Parsed with the same kind code GetText formats with, so date-only and time-only fields
    // accept text in their own form.
    if (!FieldText::TryTextToDateTime(value, Kind(), v))
        DatabaseErrorFmt(SInvalidDateTimeValue, {value, DisplayName()});
    SetAsDateTimeValue(v);
}

void TDateTimeField::GetText(std::string& text, bool displayText) const {
    TDateTime v;
    if (!GetValue(v)) {
        text.clear();
        return;
    }
    // DisplayFormat is applied only for display; edit text gets an empty format.
    text = FieldText::DateTimeToText(v, Kind(), displayText ? displayFormat_ : std::string());
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

// ================================================================ binary fields

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) {}

void TBinaryField::CheckTypeSize(int size) const {
    if (size < 0) DatabaseError(SInvalidFieldSize);
}

std::string TBinaryField::GetAsString() const {
    // Two spare bytes beyond DataSize leave room for the 2-byte length prefix that TVarBytesField
    // writes before its bytes.
    std::vector<char> buf(static_cast<std::size_t>(DataSize()) + 2, '\0');
    if (!GetData(buf.data())) return {};
    // Unpack decides how many bytes of the native buffer belong to the value.
    return Unpack(buf.data());
}

void TBinaryField::SetAsStringValue(const std::string& value) {
    // The buffer starts zeroed, so any byte Pack does not write is stored as zero.
    std::vector<char> buf(static_cast<std::size_t>(DataSize()) + 2, '\0');
    Pack(value, buf.data());
    SetData(buf.data());
}

void TBinaryField::GetText(std::string& text, bool displayText) const {
    // Binary fields never show their bytes as text: a null field shows nothing, any other shows
    // the type name in parentheses.
    text = IsNull() ? std::string() : "(" + std::string(FieldTypeName(DataType())) + ")";
}

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) {
    SetDataType(ftBytes);
    SetSize(16);
}

std::string TBytesField::Unpack(const char* native) const {
    // Always returns exactly Size() bytes, including any zeros after a shorter value.
    return std::string(native, static_cast<std::size_t>(Size()));
}

void TBytesField::Pack(const std::string& value, char* native) const {
    // Values longer than Size() are cut; shorter ones leave the rest of the zeroed buffer as
    // padding.
    std::memcpy(native, value.data(), std::min(value.size(), static_cast<std::size_t>(Size())));
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) {
    SetDataType(ftVarBytes);
    SetSize(16);
}

std::string TVarBytesField::Unpack(const char* native) const {
    std::uint16_t len;
    // The first two bytes hold the length, which is clamped to Size() so a bad prefix cannot read
    // past the value.
    std::memcpy(&len, native, 2);
    len = std::min<std::uint16_t>(len, static_cast<std::uint16_t>(Size()));
    return std::string(native + 2, len);
}

void TVarBytesField::Pack(const std::string& value, char* native) const {
    // With Size 16, a 20-byte value stores the length 16 followed by its first 16 bytes.
    auto len = static_cast<std::uint16_t>(std::min(value.size(), static_cast<std::size_t>(Size())));
    std::memcpy(native, &len, 2);
    std::memcpy(native + 2, value.data(), len);
}

// ================================================================ blob fields

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, ftBlob) {}

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }

void TBlobField::CheckTypeSize(int size) const {
    if (size < 0) DatabaseError(SInvalidFieldSize);
}

void TBlobField::SetFieldType(TFieldType type) {
    switch (type) {
    // Only blob-family types are accepted; any other type leaves the current type unchanged.
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob:
        SetDataType(type);
        break;
    default:
        break;
    }
}

void TBlobField::GetText(std::string& text, bool displayText) const {
    std::string desc = ClassDesc();
    // A null blob shows its class description in lower case and a non-null one shows it as given,
    // both in parentheses.
    if (IsNull())
        for (char& c : desc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text = "(" + desc + ")";
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}

// ================================================================ factory

namespace {
// Maps each supported type to its field class; several types share one class, and an unknown type
// gives nullptr.
TField* NewFieldOfType(TFieldType type, TComponent* owner) {
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: return new TStringField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: case ftFMTBcd: return new TBCDField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftMemo: case ftFmtMemo: case ftOraClob: return new TMemoField(owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob: return new TBlobField(owner);
    default: return nullptr;
    }
}
}  // namespace

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
    TField* f = NewFieldOfType(type, owner);
    // The constructor sets only a default type, so setting the requested type afterwards keeps,
    // for example, ftFixedChar on a TStringField or ftOraClob on a TMemoField.
    if (f) f->SetFieldType(type);
    return f;
}

// ================================================================ variants

Variant TStringField::GetAsVariant() const {
    std::string s;
    // A null field becomes a Null variant, not an empty string.
    return GetValue(s) ? Variant(s) : Null();
}
void TStringField::SetVarValue(const Variant& value) { SetAsString(VarToStr(value)); }

Variant TIntegerField::GetAsVariant() const {
    Integer v;
    return GetValue(v) ? Variant(static_cast<int>(v)) : Null();
}
void TIntegerField::SetVarValue(const Variant& value) {
    // Strings are parsed and range-checked through SetAsString.
    if (value.IsString()) {
        SetAsString(value.AsString());
        return;
    }
    Int64 v = value.AsInt64();
    // Checking the 64-bit value before narrowing makes 2^32 raise instead of wrapping to 0.
    CheckRange(v);
    SetAsInteger(static_cast<Integer>(v));
}

Variant TLargeintField::GetAsVariant() const {
    Int64 v;
    return GetValue(v) ? Variant(static_cast<long long>(v)) : Null();
}
void TLargeintField::SetVarValue(const Variant& value) {
    if (value.IsString())
        SetAsString(value.AsString());
    else
        SetAsLargeInt(value.AsInt64());
}

Variant TFloatField::GetAsVariant() const {
    double v;
    return GetValue(v) ? Variant(v) : Null();
}
void TFloatField::SetVarValue(const Variant& value) {
    if (value.IsString())
        SetAsString(value.AsString());
    else
        SetAsFloat(value.AsDouble());
}

Variant TBCDField::GetAsVariant() const {
    Int64 raw;
    return GetValue(raw) ? Variant(::Currency::FromRaw(raw)) : Null();
}
void TBCDField::SetVarValue(const Variant& value) {
    if (value.IsString())
        SetAsString(value.AsString());
    else
        SetAsCurrency(value.AsCurrency());
}
::Currency TBCDField::GetAsCurrency() const {
    Int64 raw = 0;
    return GetValue(raw) ? ::Currency::FromRaw(raw) : ::Currency();
}
void TBCDField::SetAsCurrencyValue(::Currency value) {
    // The Currency's raw value is stored as it is, with no range check.
    Int64 raw = value.Raw();
    SetData(&raw, false);
}

Variant TBooleanField::GetAsVariant() const {
    bool v;
    return GetValue(v) ? Variant(v) : Null();
}
void TBooleanField::SetVarValue(const Variant& value) {
    if (value.IsString())
        SetAsString(value.AsString());
    else
        SetAsBoolean(value.AsBoolean());
}

Variant TDateTimeField::GetAsVariant() const {
    TDateTime v;
    return GetValue(v) ? Variant::FromDate(v) : Null();
}
void TDateTimeField::SetVarValue(const Variant& value) {
    if (value.IsString())
        SetAsString(value.AsString());
    else
        SetAsDateTime(VarToDateTime(value));
}

Variant TBinaryField::GetAsVariant() const {
    // A null binary field gives Null; any other gives its unpacked bytes as a string variant.
    if (IsNull()) return Null();
    return Variant(GetAsString());
}
void TBinaryField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

// ================================================================ blob values

namespace {
// Opens a stream on the field's blob through its dataset and returns it owned, so the stream is
// released when the caller's scope ends. A field without a dataset, or a dataset that returns no
// stream, raises a database error.
std::unique_ptr<TStream> OpenBlob(const TField* field, TBlobStreamMode mode) {
    if (!field->DataSet()) DatabaseErrorFmt(SDataSetMissing, {field->DisplayName()});
    TStream* s = field->DataSet()->CreateBlobStream(const_cast<TField*>(field), mode);
    if (!s) DatabaseError(SBlobNotSupported, field->DataSet()->Name());
    return std::unique_ptr<TStream>(s);
}
}  // namespace

std::string TBlobField::GetAsString() const {
    if (IsNull()) return {};
    auto s = OpenBlob(this, bmRead);
    // The string is sized from the stream, and reading starts at position 0 so the whole blob is
    // read.
    std::string out(static_cast<std::size_t>(s->Size()), '\0');
    s->SetPosition(0);
    // The read is skipped for an empty blob.
    if (!out.empty()) s->ReadBuffer(out.data(), static_cast<Integer>(out.size()));
    return out;
}

void TBlobField::SetAsStringValue(const std::string& value) {
    // The blob is opened for writing even when value is empty; in that case nothing is written.
    auto s = OpenBlob(this, bmWrite);
    if (!value.empty()) s->WriteBuffer(value.data(), static_cast<Integer>(value.size()));
}

Variant TBlobField::GetAsVariant() const {
    if (IsNull()) return Null();
    return Variant(GetAsString());
}

void TBlobField::SetVarValue(const Variant& value) { SetAsString(VarToStr(value)); }

void TBlobField::LoadFromStream(TStream& stream) {
    auto s = OpenBlob(this, bmWrite);
    // The source stream is rewound to its start before the copy.
    stream.SetPosition(0);
    s->CopyFrom(stream, 0);
}

void TBlobField::SaveToStream(TStream& stream) const {
    std::string v = GetAsString();
    // Writes at the target stream's current position; a null or empty blob writes nothing.
    if (!v.empty()) stream.WriteBuffer(v.data(), static_cast<Integer>(v.size()));
}

void TBlobField::LoadFromFile(const std::string& fileName) {
    // The file is opened read-only, and other writers are denied while it loads.
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TBlobField::SaveToFile(const std::string& fileName) const {
    // The data goes to a TReplacingFileStream and Commit runs only after SaveToStream returns, so
    // an exception while writing skips Commit.
    TReplacingFileStream f(fileName);
    SaveToStream(f);
    f.Commit();
}

Int64 TBlobField::BlobSize() const {
    // A null blob reports 0 without opening a stream; otherwise the stream's Size is returned and
    // the stream is released at once.
    if (IsNull()) return 0;
    return OpenBlob(this, bmRead)->Size();
}
