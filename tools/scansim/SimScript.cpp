/*
 * Turns a line-based script text into a TSimScript and encodes its sheets as the frames a scanner
 * sends. Answers become mark codes in question order and are then reversed. Each ID digit becomes
 * a pair of column codes, and the whole pair string is reversed. Both parts can be mapped to raw
 * mark bytes, then framed by the lead characters, "E" and the trailer. ParseSimScript resets the
 * script and fills it line by line, stopping at the first bad line.
 */
#include "tools/scansim/SimScript.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {
// A backslash before any other character yields that character, so "\\" gives one backslash, and a
// lone trailing backslash is kept. "\x" without two hex digits after it is kept as the text "\x",
// and the characters that follow are copied normally.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        case 'x':
            // Needs both s[i+1] and s[i+2] to exist, where i is the index of the 'x'.
            if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        default: out += c; break;
        }
    }
    return out;
}

// Only a string that is entirely a number succeeds: "12x" and the empty string fail, and an
// out-of-range value throws and returns false.
bool ToInt(const std::string& s, int& v) {
    try {
        std::size_t used = 0;
        v = std::stoi(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Odd questions (1, 3, …) use OddLabels and even ones EvenLabels; the first six labels map to
// '1'–'6'. With EvenLabels "FEDCBA", 'A' on question 2 is at index 5 and gives '6'. Unknown
// characters pass through unchanged.
char MarkCode(const TSimScript& script, char answer, int question) {
    if (answer == '-') return 'B';
    if (answer == '?') return 'X';
    if (answer >= '1' && answer <= '6') return answer;
    const std::string& labels = question % 2 == 1 ? script.OddLabels : script.EvenLabels;
    std::size_t at = labels.find(answer);
    if (at != std::string::npos && at < 6) return static_cast<char>('1' + at);
    return answer;
}

// A raw mark byte: bit 0x40 keeps the byte printable; one bit per bubble.
char RawByte(char code) {
    // '1' gives 0x60 and '6' gives 0x41; X sets two bits (0x70). Other characters are returned as
    // they are.
    if (code >= '1' && code <= '6') return static_cast<char>(0x40 | (0x20 >> (code - '1')));
    if (code == 'B') return 0x40;
    if (code == 'X') return 0x70;
    return code;
}
}  // namespace

std::vector<std::string> SimCalibrationLetters(int sheets) {
    // Any count other than 4 yields the 8-sheet prompts.
    if (sheets == 4) return {"A", "B", "C", "D", "E"};
    return {"a", "b", "c", "d", "e", "B", "C", "D", "E"};
}

std::string SimSheetMarks(const TSimScript& script, const TSimSheet& sheet) {
    // A positive Questions fixes the count: missing answers become blanks and extra answers are
    // dropped.
    int q = script.Questions > 0 ? script.Questions : static_cast<int>(sheet.Answers.size());
    std::string marks;
    for (int i = 1; i <= q; ++i) {
        char a = i <= static_cast<int>(sheet.Answers.size()) ? sheet.Answers[i - 1] : '-';
        marks += MarkCode(script, a, i);
    }
    return marks;
}

std::string EncodeSimFrame(const TSimScript& script, const TSimSheet& sheet, bool rawMarkBytes) {
    std::string marks = SimSheetMarks(script, sheet);
    // Reversed so the last question comes first: "123XB" becomes "BX321".
    std::string answers(marks.rbegin(), marks.rend());

    std::string id = sheet.Id;
    // Pads with spaces, which become blank columns, or truncates; the default of -1 keeps the ID
    // as it is.
    if (script.IdDigits >= 0) id.resize(static_cast<std::size_t>(script.IdDigits), ' ');
    std::string pairs;  // first digit first, each as (x, y)
    for (char d : id) {
        // Digits 0–4 mark the first column and digits 5–9 the second: '3' gives ('5','B'), '5'
        // gives ('B','2').
        if (d >= '0' && d <= '4') pairs += {static_cast<char>(d + 2), 'B'};
        else if (d >= '5' && d <= '9') pairs += {'B', static_cast<char>(d - 3)};
        else if (d == '?') pairs += "XB";
        else if (d == '!') pairs += "34";
        else pairs += "BB";
    }
    // Reversing the whole string puts the last digit first and each pair's second column before
    // its first: "35" becomes "5BB2", then "2BB5".
    std::string idPart(pairs.rbegin(), pairs.rend());

    // Only the answers and the ID are mapped; the lead, "E" and the trailer stay as text.
    if (rawMarkBytes) {
        for (char& c : answers) c = RawByte(c);
        for (char& c : idPart) c = RawByte(c);
    }
    return std::string(script.LeadingS ? "S" : "") + (script.LeadingTilde ? "~" : "") + answers + idPart + "E" +
           script.Trailer;
}

bool ParseSimScript(const std::string& text, TSimScript& script, std::string& error) {
    // The reset happens first, so a failed parse leaves a partly filled script.
    script = TSimScript{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        // Line numbers count from 1 and include blank and comment lines.
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Stripping the CR lets CRLF files parse.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        // Only a leading "#" marks a comment; a "#" later in the line is ordinary text.
        if (start == std::string::npos || line[start] == '#') continue;
        std::istringstream words(line.substr(start));
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words, rest);
        std::size_t r = rest.find_first_not_of(" \t");
        // Leading blanks are trimmed but trailing ones kept, so texts such as the version can end
        // in spaces.
        rest = r == std::string::npos ? "" : rest.substr(r);
        std::istringstream args(rest);
        int n = 0;
        if (key == "version") {
            script.Version = Unescape(rest);
        } else if (key == "questions" || key == "id-digits" || key == "split-pause") {
            // Zero is accepted; "id-digits 0" gives an empty ID part.
            if (!ToInt(rest, n) || n < 0) return fail("a number is expected");
            (key == "questions" ? script.Questions : key == "id-digits" ? script.IdDigits : script.SplitPauseMs) = n;
        } else if (key == "batch") {
            if (!ToInt(rest, n) || n < 1) return fail("a number of sheets is expected");
            script.Batch = n;
        } else if (key == "labels") {
            // Labels are single words; anything after the second one is ignored.
            if (!(args >> script.OddLabels >> script.EvenLabels)) return fail("two label sets are expected");
        } else if (key == "calibration") {
            std::string sheets, ending;
            args >> sheets >> ending;
            if (sheets != "4" && sheets != "8") return fail("4 or 8 calibration sheets");
            script.CalibrationSheets = sheets == "4" ? 4 : 8;
            // A missing ending means stored; a missing sheet count fails the check above.
            if (ending == "stored" || ending.empty()) script.CalibrationEnding = ceStored;
            else if (ending == "failed") script.CalibrationEnding = ceFailed;
            else if (ending == "timeout") script.CalibrationEnding = ceTimeout;
            else return fail("stored, failed or timeout");
        } else if (key == "lead") {
            if (rest != "S" && rest != "~" && rest != "S~" && rest != "none") return fail("S, ~, S~ or none");
            // "none" clears both flags, since it neither starts with 'S' nor ends with '~'.
            script.LeadingS = rest[0] == 'S';
            script.LeadingTilde = rest.back() == '~';
        } else if (key == "trailer") {
            script.Trailer = Unescape(rest);
        } else if (key == "feed") {
            // Zero is allowed and feeds on every round of the simulator's loop.
            if (rest == "manual") script.FeedMs = -1;
            else if (ToInt(rest, n) && n >= 0) script.FeedMs = n;
            else return fail("manual or a number of milliseconds");
        } else if (key == "silent") {
            // Takes no argument; any text after the keyword is ignored.
            script.Silent = true;
        } else if (key == "sheet") {
            TSimSheet sheet;
            // The ID and the answers are single words. A space inside a text has to be written as
            // \s, because unescaping happens after the split.
            if (!(args >> sheet.Id >> sheet.Answers)) return fail("an ID and the answers are expected");
            // The "-" check comes before unescaping, so only a bare "-" means an empty ID.
            if (sheet.Id == "-") sheet.Id.clear();
            sheet.Id = Unescape(sheet.Id);
            std::string option;
            while (args >> option) {
                // rfind at position 0 is a starts-with test.
                if (option.rfind("split=", 0) == 0) {
                    if (!ToInt(option.substr(6), sheet.Split) || sheet.Split < 0) return fail("split=<bytes>");
                } else if (option.rfind("noise=", 0) == 0) {
                    sheet.Noise = Unescape(option.substr(6));
                } else if (option.rfind("prefix=", 0) == 0) {
                    sheet.Prefix = Unescape(option.substr(7));
                } else if (option == "unplug") {
                    sheet.Unplug = true;
                } else {
                    return fail("unknown sheet option " + option);
                }
            }
            script.Sheets.push_back(sheet);
        } else {
            return fail("unknown keyword " + key);
        }
    }
    return true;
}

bool LoadSimScript(const std::string& path, TSimScript& script, std::string& error) {
    // Opened in binary mode so CRs reach the parser, which strips them itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    return ParseSimScript(all.str(), script, error);
}
