#pragma once
// What the PDF writer needs from a TrueType font file to embed it as a
// composite font: the glyph of each character and each glyph's advance.
// Font files come from outside: every offset and count is checked against
// the file, and a damaged file gives an empty result, never a read past it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct TTrueTypeFile {
    int UnitsPerEm = 0;
    // Glyph of each character U+0000 to U+FFFF (0: none).
    std::vector<std::uint16_t> GlyphOf;
    // Advance width of each glyph in font units.
    std::vector<std::uint16_t> Advances;

    bool Valid() const { return UnitsPerEm > 0 && !GlyphOf.empty() && !Advances.empty(); }
    // Advance of the glyph in thousandths of the em.
    int Width(std::uint16_t glyph) const;
};

// Reads the tables; an invalid result when the file is not a TrueType font
// with a Unicode character map.
TTrueTypeFile ParseTrueType(const std::string& file);

// True when the font's glyph index (loca) gives every glyph a range of its
// own inside the glyph table (glyf), one after another as the format has
// them. A font whose ranges overlap or run past the table is damaged or
// crafted: copying its glyphs would copy the same bytes over and over.
bool TrueTypeGlyphsSound(const std::string& file);

// A copy of the font program that holds only the given glyphs (glyph 0 and
// the parts of composite glyphs are added), for embedding in a document.
// Renumber: the kept glyphs are numbered 0, 1, 2 ... in their old order
// (NewGlyph maps old numbers to new ones) and the character map is left
// out, as a composite font maps its codes to glyphs itself; otherwise the
// numbers and the character map stay and the other glyphs are emptied.
// Tables a document reader does not need are left out. Empty when the file
// is damaged, its glyph index among it (see TrueTypeGlyphsSound), so the
// copy never holds more outline bytes than the font's glyph table.
struct TTrueTypeSubset {
    std::string Program;
    std::map<std::uint16_t, std::uint16_t> NewGlyph;
};
TTrueTypeSubset SubsetTrueType(const std::string& file, const std::set<std::uint16_t>& glyphs, bool renumber);
