// Date and time text: FormatDateTime and the date/time parsers declared in
// Format.h.
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// Upper: Uppercases through unsigned char, so bytes above 127 are passed to std::toupper as valid
// values instead of negative ones.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// An empty `what`, or one that would run past the end of s, never matches, so callers can probe
// any position without their own bounds check.
bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
    if (what.empty() || pos + what.size() > s.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Upper(s[pos + i]) != Upper(what[i])) return false;
    return true;
}

// Zeros are only added, never cut: Pad(7, 3) gives "007" while Pad(12345, 2) keeps "12345".
std::string Pad(int value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// Holds the decoded fields of one TDateTime that mask tokens pick from; Dow indexes the day-name
// tables as Dow - 1.
struct DateParts {
    Word Year, Month, Day, Hour, Min, Sec, MSec;
    int Dow;  // 1 = Sunday
    // Exactly midnight counts as no time, so the c token then shows the short date alone.
    bool HasTime() const { return Hour || Min || Sec || MSec; }
};

// Whether the h at `pos` is shown on a 12-hour clock: an am/pm, a/p or ampm
// marker follows before the next h.
bool Uses12Hour(const std::string& fmt, size_t pos) {
    // Scans from pos, which the caller sets just past the run of h letters, and skips quoted text;
    // the first unquoted a or A decides the answer, so a stray a that starts no marker ends the
    // search with false, and meeting another h first means this h is on a 24-hour clock.
    char quote = 0;
    for (size_t i = pos; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == 'a' || c == 'A') {
            return StartsWithNoCase(fmt, i, "AM/PM") || StartsWithNoCase(fmt, i, "A/P") ||
                   StartsWithNoCase(fmt, i, "AMPM");
        } else if (c == 'h' || c == 'H') {
            return false;
        }
    }
    return false;
}

// Renders fmt into out one token at a time. Letters match without case, and each run of one letter
// is a single token whose length picks the form: "d", "dd", "ddd", "dddd", "ddddd" and longer give
// day number, padded day, short day name, long day name, short date and long date. level counts
// nesting into format strings taken from fs.
void AppendFormatted(std::string& out, const std::string& fmt, const DateParts& dp, const TFormatSettings& fs,
                     int level) {
    // The mask runs at level 0 and settings at 1 and 2, so a setting reaching level 3 adds
    // nothing; this ends loops such as a ShortDateFormat that holds "ddddd".
    if (level > 2) return;  // settings that refer to each other endlessly
    // The last letter token seen, kept across separators such as ':', so that "hh:mm" still reads
    // mm as minutes.
    char lastToken = 0;
    const size_t n = fmt.size();
    size_t i = 0;
    // Consumes the run of letters equal to upper from i, moves i past it and returns its length;
    // every letter case below advances through this.
    auto count = [&](char upper) {
        size_t j = i;
        while (j < n && Upper(fmt[j]) == upper) ++j;
        const int c = static_cast<int>(j - i);
        i = j;
        return c;
    };
    while (i < n) {
        const char c = fmt[i];
        char token = Upper(c);
        if (token >= 'A' && token <= 'Z') {
            // An m run right after an h run means minutes, shown as token N; anywhere else m is
            // the month.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        switch (token) {
            case 'Y': {
                const int k = count('Y');
                // One or two y give the year modulo 100, three or more the padded full year: for
                // 1987 "yy" gives "87" and "yyy" gives "1987".
                out += k <= 2 ? Pad(dp.Year % 100, 2) : Pad(dp.Year, 4);
                break;
            }
            case 'M': {
                const int k = count('M');
                // The name tables are indexed by Month - 1, so Month must lie from 1 to 12; four
                // or more m give the long name.
                if (k == 1) out += std::to_string(dp.Month);
                else if (k == 2) out += Pad(dp.Month, 2);
                else if (k == 3) out += fs.ShortMonthNames[dp.Month - 1];
                else out += fs.LongMonthNames[dp.Month - 1];
                break;
            }
            case 'N': {
                // Counts the letter actually seen: an m turned into N counts m letters, and a
                // literal n counts n letters, both meaning minutes.
                const int k = count(Upper(c));
                out += k == 1 ? std::to_string(dp.Min) : Pad(dp.Min, 2);
                break;
            }
            case 'D': {
                const int k = count('D');
                switch (k) {
                    case 1: out += std::to_string(dp.Day); break;
                    case 2: out += Pad(dp.Day, 2); break;
                    case 3: out += fs.ShortDayNames[dp.Dow - 1]; break;
                    case 4: out += fs.LongDayNames[dp.Dow - 1]; break;
                    case 5: AppendFormatted(out, fs.ShortDateFormat, dp, fs, level + 1); break;
                    default: AppendFormatted(out, fs.LongDateFormat, dp, fs, level + 1); break;
                }
                break;
            }
            case 'H': {
                const int k = count('H');
                // i is already past the run, so only the rest of the mask is checked. Example: "h
                // am/pm" with Hour 0 gives 0 % 12 = 0, shown as 12; Hour 15 gives 3.
                const bool twelve = Uses12Hour(fmt, i);
                int h = dp.Hour;
                if (twelve) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += k == 1 ? std::to_string(h) : Pad(h, 2);
                break;
            }
            case 'S': {
                const int k = count('S');
                out += k == 1 ? std::to_string(dp.Sec) : Pad(dp.Sec, 2);
                break;
            }
            case 'Z': {
                const int k = count('Z');
                // Two or more z pad milliseconds to three digits: 7 ms gives "007".
                out += k == 1 ? std::to_string(dp.MSec) : Pad(dp.MSec, 3);
                break;
            }
            case 'T': {
                const int k = count('T');
                // One t picks the short time format, two or more the long one, each rendered
                // recursively.
                AppendFormatted(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dp, fs, level + 1);
                break;
            }
            case 'C': {
                // A run of c is one token: the short date, then a space and the long time only
                // when the value has a time part.
                count('C');
                AppendFormatted(out, fs.ShortDateFormat, dp, fs, level + 1);
                if (dp.HasTime()) {
                    out += ' ';
                    AppendFormatted(out, fs.LongTimeFormat, dp, fs, level + 1);
                }
                break;
            }
            case 'A': {
                const bool pm = dp.Hour >= 12;
                // The markers are tried in the order AM/PM, A/P, AMPM; a lone a that starts none
                // of them is copied as it stands.
                if (StartsWithNoCase(fmt, i, "AM/PM")) {
                    // Keeps the case written in the mask: "am/pm" gives "pm".
                    out.append(fmt, pm ? i + 3 : i, 2);
                    i += 5;
                } else if (StartsWithNoCase(fmt, i, "A/P")) {
                    // The character at i stands for morning and the one two places on for
                    // afternoon, again in the mask's own case.
                    out += fmt[pm ? i + 2 : i];
                    i += 3;
                } else if (StartsWithNoCase(fmt, i, "AMPM")) {
                    // AMPM takes its text from fs rather than from the mask.
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                break;
            }
            case '/':
                // A slash or colon becomes the separator from fs, so with a '.' DateSeparator
                // "dd/mm" gives "05.03" for the fifth of March.
                out += fs.DateSeparator;
                ++i;
                break;
            case ':':
                out += fs.TimeSeparator;
                ++i;
                break;
            case '\'':
            case '"': {
                // Quoted text is copied without its quotes; an unclosed quote copies the rest of
                // the mask and ends the loop.
                const size_t end = fmt.find(c, i + 1);
                if (end == std::string::npos) {
                    out.append(fmt, i + 1, std::string::npos);
                    i = n;
                } else {
                    out.append(fmt, i + 1, end - i - 1);
                    i = end + 1;
                }
                break;
            }
            default:
                // Any other character, digits and spaces included, is copied unchanged.
                out += c;
                ++i;
                break;
        }
    }
}

// ------------------------------------------------------------ parsing

enum class DateOrder { MDY, DMY, YMD };

// The first unquoted d, y or m letter sets the order: "yyyy/mm/dd" gives YMD, "dd.mm.yy" gives
// DMY, and a mask with none of them counts as month first.
DateOrder GetDateOrder(const std::string& fmt) {
    char quote = 0;
    for (char c : fmt) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        switch (Upper(c)) {
            case 'D': return DateOrder::DMY;
            case 'Y': return DateOrder::YMD;
            case 'M': return DateOrder::MDY;
            default: break;
        }
    }
    return DateOrder::MDY;
}

// Refers to the string rather than holding a copy, so the string must outlive the scanner. Each
// read first skips spaces and tabs, so "1 / 2" scans like "1/2"; a failed read still leaves the
// position past those blanks.
class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}

    // True when only spaces or tabs remain.
    bool AtEnd() {
        SkipBlanks();
        return pos_ >= s_.size();
    }
    void SkipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    // Up to `maxDigits` digits; returns the digit count in `len`.
    bool Number(int& value, int& len, int maxDigits = 4) {
        SkipBlanks();
        size_t p = pos_;
        value = 0;
        while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) {
            // A number longer than maxDigits fails as a whole instead of being cut: with the
            // default 4, "12345" is rejected, not read as 1234.
            if (static_cast<int>(p - pos_) >= maxDigits) return false;
            value = value * 10 + (s_[p] - '0');
            ++p;
        }
        len = static_cast<int>(p - pos_);
        // No digit at the position is a failure and the position stays where it was.
        if (len == 0) return false;
        pos_ = p;
        return true;
    }
    bool Char(char c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Text(std::string_view t) {
        SkipBlanks();
        // Matches t without case; an empty t never matches.
        if (StartsWithNoCase(s_, pos_, t)) {
            pos_ += t.size();
            return true;
        }
        return false;
    }
    size_t Pos() const { return pos_; }
    void SetPos(size_t p) { pos_ = p; }
    const std::string& Str() const { return s_; }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

// Supplies the year for dates given without one and the base of the two-digit year window.
int CurrentYear() {
    Word y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
}

// Reads two or three numbers joined by fs.DateSeparator and assigns them by the first field letter
// of fs.ShortDateFormat. With two numbers the current year is used, and day and month come in DMY
// order or else month first, so a YMD mask reads "03/05" as month 3, day 5.
bool ScanDate(Scanner& sc, TDateTime& date, const TFormatSettings& fs) {
    const DateOrder order = GetDateOrder(fs.ShortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2)) return false;
    int y, m, d, yLen;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3)) return false;
        switch (order) {
            case DateOrder::MDY: m = n1; d = n2; y = n3; yLen = l3; break;
            case DateOrder::DMY: d = n1; m = n2; y = n3; yLen = l3; break;
            default: y = n1; yLen = l1; m = n2; d = n3; break;
        }
    } else {
        y = CurrentYear();
        yLen = 4;
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One- or two-digit years fall in the hundred years starting at pivot. With current year 2030
    // and a window of 50, pivot is 1980: "95" becomes 1995, and "05" becomes 1905, which is below
    // the pivot and so moves to 2005. With a window of 0 the digits join the current century
    // unshifted; a three-digit year stays as written.
    if (yLen <= 2) {
        const int pivot = CurrentYear() - fs.TwoDigitYearCenturyWindow;
        y += pivot / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < pivot) y += 100;
    }
    // A coarse range check; the result of TryEncodeDate settles days the month does not have.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date);
}

// 0 for AM, 12 for PM, -1 when no marker is at the scanner.
int ScanAmPm(Scanner& sc, const TFormatSettings& fs) {
    // The fs strings are tried before the plain "AM" and "PM", and morning before afternoon; an
    // empty fs string is skipped.
    if ((!fs.TimeAMString.empty() && sc.Text(fs.TimeAMString)) || sc.Text("AM")) return 0;
    if ((!fs.TimePMString.empty() && sc.Text(fs.TimePMString)) || sc.Text("PM")) return 12;
    return -1;
}

bool ScanTime(Scanner& sc, TDateTime& time, const TFormatSettings& fs) {
    // The marker may stand before the hour, as in "PM 3:15", or after the time.
    int baseHour = ScanAmPm(sc, fs);
    int hour, min = 0, sec = 0, msec = 0, len;
    // Hour, minute and second take at most two digits each; minute and second default to zero, so
    // "7" alone is 7:00:00.
    if (!sc.Number(hour, len, 2)) return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(min, len, 2)) return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(sec, len, 2)) return false;
            if (sc.Char(fs.DecimalSeparator)) {
                // A fraction of a second, read as a fraction: ".5" is 500 ms.
                int frac;
                if (!sc.Number(frac, len, 3)) return false;
                // Two digits count as hundredths: ".25" gives 250 ms and ".250" the same; a
                // fraction of four or more digits fails the whole time.
                msec = frac * (len == 1 ? 100 : len == 2 ? 10 : 1);
            }
        }
    }
    if (baseHour < 0) baseHour = ScanAmPm(sc, fs);
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12, and 12 maps to 0 before the base is added: "12
        // AM" is hour 0, "12 PM" is 12 and "3 PM" is 15.
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        hour += baseHour;
    }
    // The result of TryEncodeTime settles minute, second and hour ranges.
    return TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(min), static_cast<Word>(sec),
                         static_cast<Word>(msec), time);
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// ---------------------------------------------------------------- formatting

std::string FormatDateTime(const std::string& mask, TDateTime dt) {
    return FormatDateTime(mask, dt, DefaultFormatSettings());
}

std::string FormatDateTime(const std::string& mask, TDateTime dt, const TFormatSettings& fs) {
    std::string out;
    DateTimeToString(out, mask, dt, fs);
    return out;
}

void DateTimeToString(std::string& result, const std::string& mask, TDateTime dt) {
    DateTimeToString(result, mask, dt, DefaultFormatSettings());
}

// Decodes dt once into DateParts and renders into a cleared result; an empty mask means "c", the
// short date plus the long time when there is one.
void DateTimeToString(std::string& result, const std::string& mask, TDateTime dt, const TFormatSettings& fs) {
    DateParts dp;
    DecodeDateTime(dt, dp.Year, dp.Month, dp.Day, dp.Hour, dp.Min, dp.Sec, dp.MSec);
    dp.Dow = DayOfWeek(dt);
    result.clear();
    AppendFormatted(result, mask.empty() ? std::string("c") : mask, dp, fs, 0);
}

// These use "ddddd" for the short date, "tt" for the long time and "c" for both, so their shape
// comes from the formats in fs.
std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string DateToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("ddddd", dt, fs); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }
std::string TimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("tt", dt, fs); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime("c", dt, fs); }

// ---------------------------------------------------------------- parsing

bool TryStrToDate(const std::string& s, TDateTime& value) { return TryStrToDate(s, value, DefaultFormatSettings()); }
// Apart from blanks, the whole string must be one date; value is written only on success.
bool TryStrToDate(const std::string& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(s);
    TDateTime d;
    if (!ScanDate(sc, d, fs) || !sc.AtEnd()) return false;
    value = d;
    return true;
}

bool TryStrToTime(const std::string& s, TDateTime& value) { return TryStrToTime(s, value, DefaultFormatSettings()); }
bool TryStrToTime(const std::string& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(s);
    TDateTime t;
    if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
    value = t;
    return true;
}

bool TryStrToDateTime(const std::string& s, TDateTime& value) {
    return TryStrToDateTime(s, value, DefaultFormatSettings());
}
bool TryStrToDateTime(const std::string& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(s);
    TDateTime d = 0, t = 0;
    // A date may be followed by blanks and a time. When the date scan fails, the string is read
    // again from the start as a time alone, so "14:30" succeeds with a zero date part; a date
    // followed by anything that is not a time gives false without that retry.
    if (ScanDate(sc, d, fs)) {
        if (sc.AtEnd() || (ScanTime(sc, t, fs) && sc.AtEnd())) {
            // t stays 0 when only a date was given.
            value = ComposeDateTime(d, t);
            return true;
        }
        return false;
    }
    // No date in front: a time alone.
    return TryStrToTime(s, value, fs);
}

TDateTime StrToDate(const std::string& s) { return StrToDate(s, DefaultFormatSettings()); }
TDateTime StrToDate(const std::string& s, const TFormatSettings& fs) {
    TDateTime v;
    // The Str forms throw EConvertError naming the quoted input instead of returning false.
    if (!TryStrToDate(s, v, fs)) throw EConvertError(Quoted(s) + " is not a valid date");
    return v;
}
TDateTime StrToTime(const std::string& s) { return StrToTime(s, DefaultFormatSettings()); }
TDateTime StrToTime(const std::string& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToTime(s, v, fs)) throw EConvertError(Quoted(s) + " is not a valid time");
    return v;
}
TDateTime StrToDateTime(const std::string& s) { return StrToDateTime(s, DefaultFormatSettings()); }
TDateTime StrToDateTime(const std::string& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs)) throw EConvertError(Quoted(s) + " is not a valid date and time");
    return v;
}
// The Def forms always use DefaultFormatSettings and return def on any parse failure.
TDateTime StrToDateDef(const std::string& s, TDateTime def) {
    TDateTime v;
    return TryStrToDate(s, v) ? v : def;
}
TDateTime StrToTimeDef(const std::string& s, TDateTime def) {
    TDateTime v;
    return TryStrToTime(s, v) ? v : def;
}
TDateTime StrToDateTimeDef(const std::string& s, TDateTime def) {
    TDateTime v;
    return TryStrToDateTime(s, v) ? v : def;
}
