#pragma once
// Font files for the font tests: an installed face's file as bytes, its
// tables, and copies with a glyph index (loca) rewritten as a damaged or
// crafted font has it, or with licence flags that forbid embedding.

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace fontfile {

// The bytes of the file fontconfig gives for family ("" when none).
inline std::string InstalledFile(const char* family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t Get32(const std::string& d, size_t at) {
    std::uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | std::uint8_t(d[at + k]);
    return v;
}

inline void Set32(std::string& d, size_t at, std::uint32_t v) {
    for (size_t k = 0; k < 4; ++k) d[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
}

// Offset and length of a table of a font file ({0, 0} when it has none).
inline std::pair<size_t, size_t> TableOf(const std::string& font, const char* tag) {
    const unsigned count = (unsigned(std::uint8_t(font[4])) << 8) | std::uint8_t(font[5]);
    for (unsigned i = 0; i < count; ++i)
        if (font.compare(12 + 16 * i, 4, tag) == 0) return {Get32(font, 12 + 16 * i + 8), Get32(font, 12 + 16 * i + 12)};
    return {0, 0};
}

// The font with every other glyph spanning its whole glyph table (a font
// with long offsets; the others get empty ranges that run backwards).
inline std::string WithOverlappingGlyphRanges(std::string font) {
    const size_t locaAt = TableOf(font, "loca").first, locaLength = TableOf(font, "loca").second;
    const std::uint32_t glyfLength = std::uint32_t(TableOf(font, "glyf").second);
    for (size_t g = 0; g < locaLength / 4; ++g) Set32(font, locaAt + 4 * g, g % 2 ? glyfLength : 0);
    return font;
}

// The font with the embedding-licence flags of its OS/2 table set to
// `flags` (2: restricted, the font may not go with a document).
inline std::string WithLicenceFlags(std::string font, std::uint16_t flags) {
    const size_t at = TableOf(font, "OS/2").first;
    font[at + 8] = char(flags >> 8);
    font[at + 9] = char(flags & 0xFF);
    return font;
}

// The font with each `from` (in both the one-byte and the UTF-16 names) of
// its name table replaced by `to`, a name of the same length: a family of
// its own, so that it can be installed beside the font it was made from.
inline std::string Renamed(std::string font, const std::string& from, const std::string& to) {
    const size_t at = TableOf(font, "name").first, length = TableOf(font, "name").second;
    auto replace = [&](const std::string& a, const std::string& b) {
        for (size_t p = font.find(a, at); p != std::string::npos && p + a.size() <= at + length; p = font.find(a, p + 1))
            font.replace(p, b.size(), b);
    };
    auto wide = [](const std::string& s) {
        std::string w;
        for (char c : s) w += std::string(1, '\0') + c;
        return w;
    };
    replace(from, to);
    replace(wide(from), wide(to));
    return font;
}

}  // namespace fontfile
