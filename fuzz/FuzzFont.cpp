// TrueType font files as the PDF writer embeds them: the character map and
// advances read or refused, and a copy of some glyphs, renumbered and not,
// refused or holding no more outline bytes than the font's glyph table,
// with a glyph index of its own that is sound.
#include "fuzz/FuzzTargets.h"

#include <cstdint>
#include <set>
#include <string>

#include "report/TrueTypeFile.h"

namespace {
constexpr const char* kTarget = "font";

unsigned FontU16(const std::string& d, size_t at) {
    return at + 2 <= d.size() ? (unsigned(std::uint8_t(d[at])) << 8) | std::uint8_t(d[at + 1]) : 0;
}

// The length the table directory gives the glyph table (0: none).
size_t GlyphTableLength(const std::string& font) {
    const unsigned count = FontU16(font, 4);
    for (unsigned i = 0; i < count && 12 + 16 * size_t(i) + 16 <= font.size(); ++i)
        if (font.compare(12 + 16 * i, 4, "glyf") == 0)
            return (size_t(FontU16(font, 12 + 16 * i + 12)) << 16) | FontU16(font, 12 + 16 * i + 14);
    return 0;
}
}  // namespace

void FuzzFont(const std::string& input) {
    const TTrueTypeFile font = ParseTrueType(input);
    std::set<std::uint16_t> glyphs{0, 1, 2, 3};
    if (font.Valid()) {
        FUZZ_CHECK(kTarget, font.GlyphOf.size() == 0x10000);
        for (char16_t c : std::u16string(u"ABC Dubois Chlo\u00E9 \u039D\u03AF\u03BA\u03BF\u03C2")) glyphs.insert(font.GlyphOf[c]);
        for (std::uint16_t g : glyphs) FUZZ_CHECK(kTarget, font.Width(g) >= 0);
    }
    const size_t outlines = GlyphTableLength(input);
    for (bool renumber : {true, false}) {
        const TTrueTypeSubset subset = SubsetTrueType(input, glyphs, renumber);
        if (subset.Program.empty()) continue;
        FUZZ_CHECK(kTarget, TrueTypeGlyphsSound(input));
        FUZZ_CHECK(kTarget, TrueTypeGlyphsSound(subset.Program));
        // Each glyph kept is padded to four bytes, nothing more.
        FUZZ_CHECK(kTarget, GlyphTableLength(subset.Program) <= outlines + 3 * subset.NewGlyph.size());
        for (const auto& [old, now] : subset.NewGlyph)
            FUZZ_CHECK(kTarget, renumber ? now < subset.NewGlyph.size() : now == old);
    }
}
