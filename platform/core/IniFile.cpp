/*
 * Keeps settings in a text file of [section] headers and key=value lines, with nothing held
 * between calls: every read loads the file anew, and every write loads it, edits the line list and
 * saves the whole file again. A section name may occur more than once; SectionRanges finds its
 * bodies and ForEachKey walks them, and reads see the first line of a key in file order. Names are
 * compared with AnsiSameText, and writes load with LoadLines(true) so an existing file that cannot
 * be read raises EIniFileException instead of being replaced.
 */
#include "platform/core/IniFile.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>

#include "platform/core/Exception.h"
#include "platform/core/FileUtils.h"
#include "platform/core/StringList.h"
#include "platform/core/Strings.h"

namespace {

bool ParseSection(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    const std::size_t close = t.find(']');
    // The name runs to the first ']', or to the end when there is none, and is trimmed: "[ Main ]
    // x" and "[Main" both give "Main".
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

bool ParseKey(const std::string& line, std::string& key, std::string& value) {
    const std::string t = TrimLeft(line);
    // Lines starting with ';' and header lines are not keys.
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    // The split is at the first '=', so "a = b=c" gives key "a" and value "b=c"; a line with no
    // '=' is skipped.
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Line ranges [begin, end) of the bodies of every section with that name.
struct Range { std::size_t header, begin, end; };
// Each header of any name closes the range still open, so a body ends at the next header and takes
// the blank lines and comments before it. For "[A]", "x=1", "[B]", "[A]", "y=2" and section A the
// ranges are {0, 1, 2} and {3, 4, 5}.
std::vector<Range> SectionRanges(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<Range> ranges;
    std::string name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!ParseSection(lines[i], name)) continue;
        // An end still equal to lines.size() marks the range as open.
        if (!ranges.empty() && ranges.back().end == lines.size()) ranges.back().end = i;
        if (AnsiSameText(name, section)) ranges.push_back({i, i + 1, lines.size()});
    }
    return ranges;
}

// Calls fn(lineIndex, key, value) for each key line of the section, in order.
template <class Fn>
void ForEachKey(const std::vector<std::string>& lines, const std::string& section, Fn fn) {
    std::string key, value;
    for (const Range& r : SectionRanges(lines, section))
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (ParseKey(lines[i], key, value)) fn(i, key, value);
}

// Keys in order of first appearance with the value a read would give.
std::vector<std::pair<std::string, std::string>> SectionPairs(const std::vector<std::string>& lines,
                                                               const std::string& section) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // The linear search keeps the first value of a repeated key, across repeated sections too,
    // which is the value ReadString returns.
    ForEachKey(lines, section, [&](std::size_t, const std::string& key, const std::string& value) {
        for (const auto& p : pairs)
            if (AnsiSameText(p.first, key)) return;
        pairs.emplace_back(key, value);
    });
    return pairs;
}

// Turns CR and LF into spaces so a written name or value stays on one line and cannot start a new
// key or header.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

std::string FloatText(double value) {
    char buf[64];
    // At most 15 significant digits, in fixed or scientific form, whichever general formatting
    // picks.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    const std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // "1e+20" -> "1E20", "1.5e-05" -> "1.5E-5"
    std::string exp = s.substr(e + 1);
    std::string sign;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        if (exp[0] == '-') sign = "-";
        exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return s.substr(0, e) + "E" + sign + exp;
}

// Accepts trimmed text with one optional leading '+', which from_chars alone rejects; the whole
// text must be a finite number, so "1.5x", "inf" and "nan" fail and value stays unchanged.
bool ParseFloat(const std::string& text, double& value) {
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    double v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

// Returns the file's lines, or none when LoadFromFile throws an Exception and either this is a
// read or nothing exists at the path.
std::vector<std::string> TIniFile::LoadLines(bool forWriting) const {
    TStringList list;
    try {
        list.LoadFromFile(fileName_);
    } catch (const Exception&) {
        // A missing or unreadable file reads as empty; but an existing file
        // that cannot be read must not be replaced by one holding only the
        // new key.
        struct stat st;
        // lstat does not follow symbolic links, so a link counts as an existing entry here.
        if (forWriting && ::lstat(fileName_.c_str(), &st) == 0)
            throw EIniFileException("Unable to write to " + fileName_);
        return {};
    }
    return list.ToVector();
}

// Every line, the last included, ends in CR LF.
void TIniFile::SaveLines(const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    // Written beside and then put in its place: a full disk leaves the old
    // settings as they were.
    if (ReplaceFileContents(fileName_, bytes) != 0)
        throw EIniFileException("Unable to write to " + fileName_);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    // A key present with an empty value returns "" rather than def.
    for (const auto& [k, v] : SectionPairs(LoadLines(), section))
        if (AnsiSameText(k, key)) return v;
    return def;
}

Integer TIniFile::ReadInteger(const std::string& section, const std::string& key, Integer def) const {
    // A missing key reaches StrToIntDef as empty text, with def as the fallback.
    return StrToIntDef(ReadString(section, key, std::string()), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Any stored integer other than 0 reads as true; def is passed on as 1 or 0.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    double v;
    // A missing key and text that ParseFloat rejects both give def.
    return ParseFloat(ReadString(section, key, std::string()), v) ? v : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = LoadLines(true);
    const std::string cleanValue = OneLine(value);
    bool replaced = false;
    // Only the first line of the key across all same-named bodies is rewritten; later duplicates
    // stay in the file.
    ForEachKey(lines, section, [&](std::size_t i, const std::string& k, const std::string&) {
        if (replaced || !AnsiSameText(k, key)) return;
        lines[i] = k + "=" + cleanValue;  // keeps the spelling of the name in the file
        replaced = true;
    });
    if (!replaced) {
        // A new key line uses the caller's spelling with CR and LF turned into spaces.
        const std::string line = OneLine(key) + "=" + cleanValue;
        const std::vector<Range> ranges = SectionRanges(lines, section);
        // With no header for the section, a header and the key are appended at the end of the
        // file.
        if (ranges.empty()) {
            lines.push_back("[" + OneLine(section) + "]");
            lines.push_back(line);
        } else {
            // After the last non-blank line of the section, before any blank
            // lines that separate it from the next one.
            std::size_t at = ranges.front().begin;
            for (std::size_t i = ranges.front().begin; i < ranges.front().end; ++i)
                if (!Trim(lines[i]).empty()) at = i + 1;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    // The file is rewritten even when the value did not change.
    SaveLines(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, Integer value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    // Stored as 1 or 0, which ReadBool reads back through ReadInteger.
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    // FloatText output is text that ParseFloat reads back.
    WriteString(section, key, FloatText(value));
}

bool TIniFile::SectionExists(const std::string& section) const {
    // A header with no key lines counts as absent here, though ReadSections still lists it.
    return !SectionPairs(LoadLines(), section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    for (const auto& p : SectionPairs(LoadLines(), section))
        if (AnsiSameText(p.first, key)) return true;
    return false;
}

void TIniFile::ReadSection(const std::string& section, TStrings& keys) const {
    // The target is cleared first, so it ends up with only this section's key names, in order of
    // first appearance.
    keys.BeginUpdate();
    keys.Clear();
    for (const auto& p : SectionPairs(LoadLines(), section)) keys.Add(p.first);
    keys.EndUpdate();
}

void TIniFile::ReadSections(TStrings& sections) const {
    // Lists each header name once, in order of first appearance and with its first spelling;
    // sections without keys are included.
    sections.BeginUpdate();
    sections.Clear();
    std::vector<std::string> seen;
    std::string name;
    for (const auto& line : LoadLines()) {
        if (!ParseSection(line, name)) continue;
        bool dup = false;
        for (const auto& s : seen) dup = dup || AnsiSameText(s, name);
        if (!dup) {
            seen.push_back(name);
            sections.Add(name);
        }
    }
    sections.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& values) const {
    values.BeginUpdate();
    values.Clear();
    // Entries are rebuilt as key=value from the trimmed parts, not copied from the file lines.
    for (const auto& p : SectionPairs(LoadLines(), section)) values.Add(p.first + "=" + p.second);
    values.EndUpdate();
}

void TIniFile::EraseSection(const std::string& section) {
    std::vector<std::string> lines = LoadLines(true);
    // Each occurrence goes from its header to the next header, trailing blank lines and comments
    // included; erasing from the last range back keeps earlier indices valid.
    const std::vector<Range> ranges = SectionRanges(lines, section);
    if (ranges.empty()) return;
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(r->end));
    SaveLines(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<std::string> lines = LoadLines(true);
    std::vector<std::size_t> doomed;
    // Every line of the key in every same-named body is removed; the indices arrive in ascending
    // order, so erasing from the end keeps the rest valid, and a missing key leaves the file
    // untouched.
    ForEachKey(lines, section, [&](std::size_t i, const std::string& k, const std::string&) {
        if (AnsiSameText(k, key)) doomed.push_back(i);
    });
    if (doomed.empty()) return;
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*i));
    SaveLines(lines);
}
