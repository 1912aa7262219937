/*
 * Implements the script-callable system functions (text, numbers, dates, currency, random numbers,
 * message box and beep) as native handlers. Each handler reads its arguments from a TNativeCall
 * and leaves a result in IntResult, FloatResult or SetStringResult, or writes back through script
 * memory addresses passed as arguments. SystemFunctions builds one table of these handlers under
 * the module SYSFUNC and then appends the base report and component functions from vzsys.
 * RegisterSystemFunctions hands every entry of that table to RegisterNative.
 */
#include "reportproject/VzLESystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"
#include "report/ReportDefs.h"
#include "reportproject/VzLEString.h"
#include "reportproject/VzLESysBind.h"

#include <QApplication>

namespace {

// A date-time, double or currency argument: two cells, low word later.
std::int64_t Cells64(TNativeCall& c, int i) { return std::int64_t((std::uint64_t(c.Cell(i)) << 32) | c.Cell(i + 1)); }

// Keeps the low 16 bits of v and copies them into script memory at the given address. BREAKUPDATE
// and BREAKUPTIME use it to fill the variables whose addresses arrive as argument cells.
void Store16(TNativeCall& c, std::uint32_t address, int v) {
    const std::uint16_t w = std::uint16_t(v);
    std::memcpy(c.Memory(address, 2), &w, 2);
}

// A function-local static, so RANDOM and RANDOMIZE share one generator. Because it is seeded with
// 0, it gives the same sequence on every run until RANDOMIZE reseeds it from the steady clock.
std::mt19937& Rng() {
    static std::mt19937 rng(0);
    return rng;
}

// Pos gives a 1-based byte position, or 0 when there is no match. This turns it into a 1-based
// character position by counting the UTF-8 characters before the match. Example: in the text "éa",
// where é takes two bytes, Pos("a") is 3; the prefix holds one character, so the result is 2.
int CharPos(const std::string& part, const std::string& text) {
    const Integer at = Pos(part, text);
    return at == 0 ? 0 : Utf8Length(std::string_view(text).substr(0, std::size_t(at - 1))) + 1;
}

// Called after exp, log and sqrt so that a NaN or infinite result becomes a script error instead
// of a stored value.
void ThrowIfBad(long double v) {
    if (!std::isfinite(v)) throw EReportPrinter(Trans("Invalid floating point operation"));
}

// SYSFUNC ------------------------------------------------------------------------

void ShowMessageF(TNativeCall& c) { ShowMessage(c.Str(0)); }
void IntToStrF(TNativeCall& c) { c.SetStringResult(IntToStr(c.Int(0))); }
void StrToIntF(TNativeCall& c) { c.IntResult = StrToInt(c.Str(0)); }
void StrToIntDefF(TNativeCall& c) { c.IntResult = StrToIntDef(c.Str(0), c.Int(1)); }
void StrToFloatF(TNativeCall& c) { c.FloatResult = StrToFloat(c.Str(0)); }
void SysFloatToStrF(TNativeCall& c) { c.SetStringResult(FloatToStr(double(c.Extended(0)))); }
void CopyF(TNativeCall& c) { c.SetStringResult(Utf8Copy(c.Str(0), c.Int(1), c.Int(2))); }
// Cell 0 is the address of a script string variable. The handle stored there is read, the text is
// rebuilt without the removed characters, and the result is stored back with SetStringAt. An index
// outside 1..length, or a count of 0 or less, leaves the string untouched. Example: "hello" with
// index 2 and count 2 joins "h" with the copy from position 4, giving "hlo".
void DeleteF(TNativeCall& c) {
    const std::uint32_t at = c.Cell(0);
    std::uint32_t handle;
    std::memcpy(&handle, c.Memory(at, 4), 4);
    const std::string s = ScriptStrings::Text(handle);
    const Integer index = c.Int(1), count = c.Int(2), len = Utf8Length(s);
    if (index < 1 || index > len || count <= 0) return;
    c.SetStringAt(at, Utf8Copy(s, 1, index - 1) + Utf8Copy(s, index + std::min(count, len), len));
}
// The index is clamped to 1..length+1, so an index past the end appends and an index below 1
// prepends. Example: inserting "x" into "abc" at 10 gives "abcx".
void InsertF(TNativeCall& c) {
    const std::string src = c.Str(0);
    const std::uint32_t at = c.Cell(1);
    std::uint32_t handle;
    std::memcpy(&handle, c.Memory(at, 4), 4);
    const std::string s = ScriptStrings::Text(handle);
    const Integer len = Utf8Length(s);
    const Integer index = std::clamp<Integer>(c.Int(2), 1, len + 1);
    c.SetStringAt(at, Utf8Copy(s, 1, index - 1) + src + Utf8Copy(s, index, len));
}
void LengthF(TNativeCall& c) { c.IntResult = Utf8Length(c.Str(0)); }
void PosF(TNativeCall& c) { c.IntResult = CharPos(c.Str(0), c.Str(1)); }
void CompareF(TNativeCall& c) { c.IntResult = CompareText(c.Str(0), c.Str(1)); }
void CompareCaseF(TNativeCall& c) { c.IntResult = CompareStr(c.Str(0), c.Str(1)); }
void TrimF(TNativeCall& c) { c.SetStringResult(Trim(c.Str(0))); }
void TrimLeftF(TNativeCall& c) { c.SetStringResult(TrimLeft(c.Str(0))); }
void TrimRightF(TNativeCall& c) { c.SetStringResult(TrimRight(c.Str(0))); }
// A count above the limit raises before anything is allocated, and a negative count gives an empty
// string. The fill character is the low byte of cell 0.
void MakeStrF(TNativeCall& c) {
    const Integer n = c.Int(1);
    if (n > 0x1000000) throw EReportPrinter(Trans("Text too long"));
    c.SetStringResult(std::string(std::size_t(std::max<Integer>(n, 0)), char(c.Cell(0))));
}
void UpperCaseF(TNativeCall& c) { c.SetStringResult(UpperCase(c.Str(0))); }
void LowerCaseF(TNativeCall& c) { c.SetStringResult(LowerCase(c.Str(0))); }
// Returns the low byte of the argument as an integer result; it does not build a string.
void ChrF(TNativeCall& c) { c.IntResult = c.Cell(0) & 0xFF; }
// The currency argument is rebuilt from its raw 64-bit value spread over two cells. STRTOCURR
// returns the raw value as its integer result.
void CurrToStrF(TNativeCall& c) { c.SetStringResult(CurrToStr(Currency::FromRaw(Cells64(c, 0)))); }
void StrToCurrF(TNativeCall& c) { c.IntResult = StrToCurr(c.Str(0)).Raw(); }
void DateTimeToStrF(TNativeCall& c) { c.SetStringResult(DateTimeToStr(c.Double(0))); }
void DateToStrF(TNativeCall& c) { c.SetStringResult(DateToStr(c.Double(0))); }
void TimeToStrF(TNativeCall& c) { c.SetStringResult(TimeToStr(c.Double(0))); }
void StrToDateTimeF(TNativeCall& c) { c.FloatResult = StrToDateTime(c.Str(0)); }
void StrToDateF(TNativeCall& c) { c.FloatResult = StrToDate(c.Str(0)); }
void StrToTimeF(TNativeCall& c) { c.FloatResult = StrToTime(c.Str(0)); }
// Negates in unsigned arithmetic, so the most negative integer wraps to itself instead of
// overflowing a signed value.
void AbsF(TNativeCall& c) { c.IntResult = std::uint32_t(c.Int(0) < 0 ? 0u - c.Cell(0) : c.Cell(0)); }
void AbsExtF(TNativeCall& c) { c.FloatResult = std::fabs(c.Extended(0)); }
void ArcTanF(TNativeCall& c) { c.FloatResult = std::atan(c.Extended(0)); }
void CosF(TNativeCall& c) { c.FloatResult = std::cos(c.Extended(0)); }
void SinF(TNativeCall& c) { c.FloatResult = std::sin(c.Extended(0)); }
void ExpF(TNativeCall& c) { c.FloatResult = std::exp(c.Extended(0)); ThrowIfBad(c.FloatResult); }
void FracF(TNativeCall& c) { const long double v = c.Extended(0); c.FloatResult = v - std::trunc(v); }
void LnF(TNativeCall& c) { c.FloatResult = std::log(c.Extended(0)); ThrowIfBad(c.FloatResult); }
// The range test is written so that NaN also fails it, because every comparison with NaN is false.
// Values outside the signed 64-bit range raise instead of being converted.
std::int64_t ToInt(long double v) {
    if (!(v >= -9223372036854775808.0L && v < 9223372036854775808.0L))
        throw EReportPrinter(Trans("Invalid floating point operation"));
    return std::int64_t(v);
}
// nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5 gives 2
// and 3.5 gives 4.
void RoundF(TNativeCall& c) { c.IntResult = ToInt(std::nearbyint(c.Extended(0))); }
void TruncF(TNativeCall& c) { c.IntResult = ToInt(std::trunc(c.Extended(0))); }
void OddF(TNativeCall& c) { c.IntResult = c.Cell(0) & 1; }
void PiF(TNativeCall& c) { c.FloatResult = 3.1415926535897932385L; }
// Returns the generator output modulo n, which lies in 0..n-1. When n is 0 or less the result is 0
// and the generator does not advance.
void RandomF(TNativeCall& c) {
    const Integer n = c.Int(0);
    c.IntResult = n <= 0 ? 0 : Integer(Rng()() % std::uint32_t(n));
}
void RandomizeF(TNativeCall&) {
    Rng().seed(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}
void SqrF(TNativeCall& c) { const long double v = c.Extended(0); c.FloatResult = v * v; }
void SqrtF(TNativeCall& c) { c.FloatResult = std::sqrt(c.Extended(0)); ThrowIfBad(c.FloatResult); }
void BeepF(TNativeCall&) { QApplication::beep(); }
void DateF(TNativeCall& c) { c.FloatResult = Date(); }
void NowF(TNativeCall& c) { c.FloatResult = Now(); }
void DayOfWeekF(TNativeCall& c) { c.IntResult = DayOfWeek(c.Double(0)); }
// Cells 2 to 4 hold the addresses of script variables that receive the year, month and day as
// 16-bit values.
void BreakUpDateF(TNativeCall& c) {
    Word y, m, d;
    DecodeDate(c.Double(0), y, m, d);
    Store16(c, c.Cell(2), y);
    Store16(c, c.Cell(3), m);
    Store16(c, c.Cell(4), d);
}
// Works like BREAKUPDATE; cells 2 to 5 receive the hour, minute, second and millisecond.
void BreakUpTimeF(TNativeCall& c) {
    Word h, m, s, ms;
    DecodeTime(c.Double(0), h, m, s, ms);
    Store16(c, c.Cell(2), h);
    Store16(c, c.Cell(3), m);
    Store16(c, c.Cell(4), s);
    Store16(c, c.Cell(5), ms);
}
void CreateDateF(TNativeCall& c) { c.FloatResult = EncodeDate(Word(c.Int(0)), Word(c.Int(1)), Word(c.Int(2))); }
void CreateTimeF(TNativeCall& c) {
    c.FloatResult = EncodeTime(Word(c.Int(0)), Word(c.Int(1)), Word(c.Int(2)), Word(c.Int(3)));
}
void QuotedStrF(TNativeCall& c) { c.SetStringResult(AnsiQuotedStr(c.Str(0), char(c.Cell(1)))); }
void FormatFloatF(TNativeCall& c) { c.SetStringResult(FormatFloat(c.Str(0), double(c.Extended(1)))); }

// Each entry pairs a handler with its script name under the module SYSFUNC.
#define SYS(fn, name) {&fn, name, "SYSFUNC"}

}  // namespace

// The table is built once, on the first call, because the lambda initialises a function-local
// static. The SYSFUNC entries come first, followed by whatever the two vzsys helpers append.
const std::vector<TVizeFuncItem>& SystemFunctions() {
    static const std::vector<TVizeFuncItem> table = [] {
        std::vector<TVizeFuncItem> t = {
        SYS(ShowMessageF, "SHOWMESSAGE"), SYS(IntToStrF, "INTTOSTR"), SYS(StrToIntF, "STRTOINT"),
        SYS(StrToIntDefF, "STRTOINTDEF"), SYS(StrToFloatF, "STRTOFLOAT"), SYS(SysFloatToStrF, "FLOATTOSTR"),
        SYS(CopyF, "COPY"), SYS(DeleteF, "DELETE"), SYS(InsertF, "INSERT"), SYS(LengthF, "LENGTH"),
        SYS(PosF, "POS"), SYS(CompareF, "COMPARE"), SYS(CompareCaseF, "COMPARECASE"), SYS(TrimF, "TRIM"),
        SYS(TrimLeftF, "TRIMLEFT"), SYS(TrimRightF, "TRIMRIGHT"), SYS(MakeStrF, "MAKESTR"),
        SYS(UpperCaseF, "UPPERCASE"), SYS(LowerCaseF, "LOWERCASE"), SYS(ChrF, "CHR"),
        SYS(CurrToStrF, "CURRTOSTR"), SYS(StrToCurrF, "STRTOCURR"), SYS(DateTimeToStrF, "DATETIMETOSTR"),
        SYS(DateToStrF, "DATETOSTR"), SYS(TimeToStrF, "TIMETOSTR"), SYS(StrToDateTimeF, "STRTODATETIME"),
        SYS(StrToDateF, "STRTODATE"), SYS(StrToTimeF, "STRTOTIME"), SYS(AbsF, "ABS"), SYS(AbsExtF, "ABSEXT"),
        SYS(ArcTanF, "ARCTAN"), SYS(CosF, "COS"), SYS(SinF, "SIN"), SYS(ExpF, "EXP"), SYS(FracF, "FRAC"),
        SYS(LnF, "LN"), SYS(RoundF, "ROUND"), SYS(TruncF, "TRUNC"), SYS(OddF, "ODD"), SYS(PiF, "PI"),
        SYS(RandomF, "RANDOM"), SYS(RandomizeF, "RANDOMIZE"), SYS(SqrF, "SQR"), SYS(SqrtF, "SQRT"),
        SYS(BeepF, "BEEP"), SYS(DateF, "DATE"), SYS(NowF, "NOW"), SYS(DayOfWeekF, "DAYOFWEEK"),
        SYS(BreakUpDateF, "BREAKUPDATE"), SYS(BreakUpTimeF, "BREAKUPTIME"), SYS(CreateDateF, "CREATEDATE"),
        SYS(CreateTimeF, "CREATETIME"), SYS(QuotedStrF, "QUOTEDSTR"), SYS(FormatFloatF, "FORMATFLOAT"),
        };
        vzsys::AppendBaseReportFunctions(t);
        vzsys::AppendComponentFunctions(t);
        return t;
    }();
    return table;
}

// Registers every entry in table order, using the entry point, name and module stored in that
// entry.
void RegisterSystemFunctions() {
    for (const auto& item : SystemFunctions()) RegisterNative(item.Entry, item.Name, item.Module);
}

// The table macros stay in this file: in a unity build the next file follows.
#undef SYS
