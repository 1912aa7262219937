/*
 * Reads, applies and writes the formatting code blocks embedded in report text. NextFormatCode is
 * the one scanner: ForEachFormatCode drives it over a whole text, and ApplyFormatCodes and
 * JustifyOfCodes consume the codes it yields, each parameter read through TFormatCode.
 * FormatStateDifference goes the other way, emitting codes for changed fields through
 * AppendFormatCode, which leaves closing the block to the caller. Numbers are written and read
 * with "." as the decimal separator whatever the locale.
 */
#include "report/FormatCodes.h"

#include <cstdlib>

#include "platform/core/Format.h"
#include "platform/core/Strings.h"

namespace {

// Matches TFormatCode::Number, so written numbers read back under any locale.
std::string Number(double v) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    return FloatToStr(v, fs);
}

}  // namespace

// Surrounding spaces are trimmed, and text that is not a whole number gives colour 0.
TColor TFormatCode::Color() const { return TColor(StrToInt64Def(Trim(Parameter), 0)); }

TFontPitch TFormatCode::Pitch() const {
    if (Parameter.empty()) return fpDefault;
    return Parameter[0] == 'V' ? fpVariable : Parameter[0] == 'F' ? fpFixed : fpDefault;
}

TPrintJustify TFormatCode::Justify(TPrintJustify current) const {
    if (Parameter.empty()) return current;
    char c = Parameter[0];
    return c == 'C' ? pjCenter : c == 'R' ? pjRight : c == 'B' ? pjBlock : pjLeft;
}

double TFormatCode::Number(double fallback) const {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    return StrToFloatDef(Trim(Parameter), fallback, fs);
}

// Each NextFormatCode call moves pos forward and, once no code remains, past the end, which ends
// the loop. The ' ' it then reports is not passed to f.
void ForEachFormatCode(const std::string& text, const std::function<void(const TFormatCode& code)>& f) {
    int pos = 1;
    while (pos <= int(text.size())) {
        TFormatCode code;
        NextFormatCode(text, pos, code.Code, code.Parameter);
        if (code.Code != ' ') f(code);
    }
}

bool HasFormatCodes(const std::string& text) { return text.find(FormatBlockStart) != std::string::npos; }

// Position is left on the separator or end marker, so the next scan starts there. For
// "ab\x01B1\x02I0\x04cd" from 1, the calls yield B "1" with position 6, then I "0" with position
// 9, then ' ' with position 12.
void NextFormatCode(const std::string& text, int& position, char& code, std::string& parameter) {
    if (position < 1) position = 1;
    code = ' ';
    parameter.clear();
    size_t i = size_t(position - 1);
    while (i < text.size() && text[i] != FormatBlockStart && text[i] != FormatCodeSeparator) ++i;
    // A start or separator as the last character has no letter after it, so it also counts as the
    // end.
    if (i + 1 >= text.size()) {
        position = int(text.size()) + 1;
        return;
    }
    ++i;
    code = text[i++];
    while (i < text.size() && text[i] != FormatCodeSeparator && text[i] != FormatBlockEnd) {
        if (text[i] != FormatIgnored) parameter += text[i];
        ++i;
    }
    position = int(i) + 1;
}

// Only blocks beginning exactly at position are gathered, markers included, and an unterminated
// block takes the rest of text. "\x01B1\x04ab\x01B0\x04" from 1 gives codes "\x01B1\x04", plain
// "ab" and position 7.
void SplitFormatRun(const std::string& text, int& position, std::string& codes, std::string& plain) {
    codes.clear();
    plain.clear();
    if (position < 1) position = 1;
    size_t i = size_t(position - 1);
    while (i < text.size() && text[i] == FormatBlockStart) {
        size_t end = text.find(FormatBlockEnd, i);
        if (end == std::string::npos) end = text.size() - 1;
        codes += text.substr(i, end - i + 1);
        i = end + 1;
    }
    size_t next = text.find(FormatBlockStart, i);
    if (next == std::string::npos) next = text.size();
    plain = text.substr(i, next - i);
    position = int(next) + 1;
}

// Only an end marker inside a block closes it; one outside is counted as text. "a\x01B1\x04bc"
// gives 3.
int CodeFreeLength(const std::string& text) {
    int n = 0;
    bool inBlock = false;
    for (char c : text) {
        if (c == FormatBlockStart)
            inBlock = true;
        else if (c == FormatBlockEnd && inBlock)
            inBlock = false;
        else if (!inBlock)
            ++n;
    }
    return n;
}

void ApplyFormatCodes(TFormatState& state, const std::string& text) {
    ForEachFormatCode(text, [&](const TFormatCode& c) {
        switch (c.Code) {
            // "R" restores every field. "r" clears only styles, pitch and colour, keeping name,
            // size, justification and indents.
            case 'R': state = TFormatState(); [[fallthrough]];
            case 'r':
                state.Bold = state.Italic = state.Underline = state.StrikeOut = false;
                state.Subscript = state.Superscript = false;
                state.Pitch = 0;
                state.Color = 0;
                break;
            case 'N': state.Name = c.Parameter.substr(0, 40); break;
            case 'Z': state.Size = c.Number(0); break;
            case 'B': state.Bold = c.On(); break;
            case 'I': state.Italic = c.On(); break;
            case 'U': state.Underline = c.On(); break;
            case 'K': state.StrikeOut = c.On(); break;
            case 'S': state.Subscript = c.On(); break;
            case 'P': state.Superscript = c.On(); break;
            case 'C': state.Color = c.Color(); break;
            case 'H': state.Pitch = Byte(c.Pitch()); break;
            case 'J': state.Justify = c.Justify(state.Justify); break;
            case 'F': state.FirstIndent = c.Number(0); break;
            case 'L': state.LeftIndent = c.Number(0); break;
            case 'G': state.RightIndent = c.Number(0); break;
            default: break;
        }
    });
}

// The first code opens the block and later ones follow a separator. No end marker is added, so the
// caller must append FormatBlockEnd.
void AppendFormatCode(std::string& block, const std::string& code) {
    block += block.empty() ? FormatBlockStart : FormatCodeSeparator;
    block += code;
}

// Only differing fields are written, in a fixed order: indents, name (compared ignoring case),
// size, flags, colour, justification.
std::string FormatStateDifference(std::string& block, const TFormatState& o, const TFormatState& n) {
    auto flag = [&](char letter, bool a, bool b) {
        if (a != b) AppendFormatCode(block, std::string(1, letter) + (b ? "1" : "0"));
    };
    if (o.FirstIndent != n.FirstIndent) AppendFormatCode(block, "F" + Number(n.FirstIndent));
    if (o.LeftIndent != n.LeftIndent) AppendFormatCode(block, "L" + Number(n.LeftIndent));
    if (o.RightIndent != n.RightIndent) AppendFormatCode(block, "G" + Number(n.RightIndent));
    if (!SameText(o.Name, n.Name)) AppendFormatCode(block, "N" + n.Name);
    if (o.Size != n.Size) AppendFormatCode(block, "Z" + Number(n.Size));
    flag('B', o.Bold, n.Bold);
    flag('I', o.Italic, n.Italic);
    flag('U', o.Underline, n.Underline);
    flag('K', o.StrikeOut, n.StrikeOut);
    flag('S', o.Subscript, n.Subscript);
    flag('P', o.Superscript, n.Superscript);
    if (o.Color != n.Color) AppendFormatCode(block, "C" + IntToStr(n.Color));
    if (o.Justify != n.Justify) {
        const char* j[] = {"JC", "JL", "JR", "JB"};
        AppendFormatCode(block, j[n.Justify]);
    }
    return block;
}

// A state differing from the defaults only in Bold gives "\x01R\x02B1\x04". Its leading "R" makes
// the reader reset first.
std::string FormatStateCode(const TFormatState& state) {
    std::string block;
    AppendFormatCode(block, "R");
    FormatStateDifference(block, TFormatState(), state);
    return block + FormatBlockEnd;
}

// An "R" before the deciding code resets the answer to pjLeft, and a "J" with an empty parameter
// does not decide. For "\x01R\x02JC\x04x\x01JR\x04" the answer is pjCenter.
TPrintJustify JustifyOfCodes(const std::string& text, TPrintJustify defaultJustify) {
    TPrintJustify answer = defaultJustify;
    bool found = false;  // the first justification code decides
    ForEachFormatCode(text, [&](const TFormatCode& c) {
        if (found) return;
        if (c.Code == 'R') answer = pjLeft;
        if (c.Code == 'J' && !c.Parameter.empty()) {
            answer = c.Justify(answer);
            found = true;
        }
    });
    return answer;
}
