/*
 * Byte-position helpers for UTF-8 text in a string_view, in which a line break counts as one
 * character: a lone CR or LF, or a CR and LF together in either order. Positions are ints, and a
 * position outside the text gives false, 0 or -1 instead of failing. The search helpers take a
 * byte limit n, which is clamped to the text length.
 */
#include "grid/TSMbcs.h"

#include <algorithm>

#include "platform/core/Strings.h"

namespace {
inline int TextSize(std::string_view t) { return static_cast<int>(t.size()); }
inline bool IsBreakByte(char c) { return c == '\r' || c == '\n'; }
}  // namespace

bool IsLineBreakAt(std::string_view text, int i) { return i >= 0 && i < TextSize(text) && IsBreakByte(text[std::size_t(i)]); }

bool SkipLineBreak(std::string_view text, int& i) {
    if (!IsLineBreakAt(text, i)) return false;
    char first = text[std::size_t(i)];
    ++i;
    // A second break byte joins the break only when it differs from the first, so "\r\n" and
    // "\n\r" are one break each but "\n\n" is two.
    if (i < TextSize(text) && IsBreakByte(text[std::size_t(i)]) && text[std::size_t(i)] != first) ++i;
    return true;
}

bool IsEndOfText(std::string_view text, int i) { return i >= TextSize(text); }

int CharLengthAt(std::string_view text, int i) {
    if (i < 0 || i >= TextSize(text)) return 0;
    if (IsLineBreakAt(text, i)) {
        int j = i;
        SkipLineBreak(text, j);
        return j - i;
    }
    return static_cast<int>(Utf8CharSize(text, std::size_t(i)));
}

// Length of the character that ends just before byte n. For example, with "a\r\n" and n = 3, the
// check at n - 2 finds '\r', the skip reaches 3 == n, and the answer is 2.
int PrevCharLength(std::string_view text, int n) {
    n = std::min(n, TextSize(text));
    if (n <= 0) return 0;
    if (n == 1) return 1;
    if (IsLineBreakAt(text, n - 2)) {
        int j = n - 2;
        SkipLineBreak(text, j);
        if (j == n) return 2;
    }
    // Walk back over continuation bytes to the character's first byte.
    for (int start = n - 1; start >= std::max(0, n - 4); --start) {
        unsigned char b = static_cast<unsigned char>(text[std::size_t(start)]);
        if ((b & 0xC0) != 0x80) {
            // If the size Utf8CharSize gives for the first byte does not end exactly at n, the
            // last byte counts alone.
            return static_cast<int>(Utf8CharSize(text, std::size_t(start))) == n - start ? n - start : 1;
        }
    }
    return 1;
}

int FindByte(std::string_view text, char value, int n) {
    n = std::min(n, TextSize(text));
    for (int i = 0; i < n; ++i)
        if (text[std::size_t(i)] == value) return i;
    return -1;
}

int FindByteBack(std::string_view text, char value, int n) {
    n = std::min(n, TextSize(text));
    for (int i = n - 1; i >= 0; --i)
        if (text[std::size_t(i)] == value) return i;
    return -1;
}

int FindChar(std::string_view text, char ch, int n) {
    n = std::min(n, TextSize(text));
    for (int i = 0; i < n;) {
        // max(1, ...) makes the loop advance even when Utf8CharSize answers 0.
        int len = std::max(1, static_cast<int>(Utf8CharSize(text, std::size_t(i))));
        // Only single-byte characters can match, so ch is never found inside a multi-byte
        // sequence.
        if (len == 1 && text[std::size_t(i)] == ch) return i;
        i += len;
    }
    return -1;
}

int FindCharBack(std::string_view text, char ch, int n) {
    n = std::min(n, TextSize(text));
    int found = -1;
    // The scan runs forward so that it stays on character boundaries, and the last match it sees
    // wins.
    for (int i = 0; i < n;) {
        int len = std::max(1, static_cast<int>(Utf8CharSize(text, std::size_t(i))));
        if (len == 1 && text[std::size_t(i)] == ch) found = i;
        i += len;
    }
    return found;
}

bool IsLeadByte(unsigned char b) { return IsUtf8LeadByte(b); }
