// PDF fonts: the standard Type 1 fonts by name, TrueType fonts with their
// widths, descriptors and (on request) embedded programs, and composite fonts
// for the East Asian character sets.
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/CodePage.h"
#include "platform/core/Strings.h"
#include "report/RenderPDF.h"
#include "report/TrueTypeFile.h"

namespace {

// Used for every case-insensitive comparison of face, family and font names in this file; the
// argument is taken by value and lowered in place.
std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Drops spaces only, so "Times New Roman" becomes "TimesNewRoman"; other characters pass through
// unchanged.
std::string NoBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Style part of a TrueType base font name, after a comma. Bold and italic together give
// ",BoldItalic", and a plain style gives nothing. Underline and strikeout bits play no part.
std::string TrueTypeSuffix(TFontStyles style) {
    bool bold = style & fsBold, italic = style & fsItalic;
    return bold && italic ? ",BoldItalic" : bold ? ",Bold" : italic ? ",Italic" : "";
}

// Style part of a standard Type 1 name, after a hyphen, as in "Helvetica-BoldOblique". Times is
// spelled out in PdfFontName because its names use Italic and Roman instead.
std::string StandardSuffix(TFontStyles style) {
    bool bold = style & fsBold, italic = style & fsItalic;
    return bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
}

// Big-endian unsigned 16-bit read, the byte order of TrueType tables. A read past the end gives 0
// rather than failing, so a short file yields zeros. Example: bytes 08 00 give 2048.
unsigned FontU16(const std::string& d, size_t at) {
    return at + 2 <= d.size() ? (Byte(d[at]) << 8) | Byte(d[at + 1]) : 0;
}
// The same two bytes as a signed value: FF FF gives -1, and 7F FF gives 32767.
int S16(const std::string& d, size_t at) { return std::int16_t(FontU16(d, at)); }
// Two 16-bit reads, high half first. A half that runs off the end of the data reads as zero.
unsigned FontU32(const std::string& d, size_t at) { return (FontU16(d, at) << 16) | FontU16(d, at + 2); }

// The table of a TrueType file: offset and length, or false.
bool FindTable(const std::string& file, const char* tag, size_t& offset, size_t& length) {
    // Layout of the table directory: the table count is at offset 4, then come 16-byte records
    // from offset 12. Each record holds the tag, a checksum, the offset at +8 and the length at
    // +12.
    unsigned count = FontU16(file, 4);
    for (unsigned i = 0; i < count; ++i) {
        size_t entry = 12 + 16 * size_t(i);
        // A directory cut short by the end of the file ends the search with no table found.
        if (entry + 16 > file.size()) return false;
        if (file.compare(entry, 4, tag) == 0) {
            offset = FontU32(file, entry + 8);
            length = FontU32(file, entry + 12);
            // A table that would run past the end of the file counts as absent, so callers can
            // read anywhere inside offset and length.
            return offset + length <= file.size();
        }
    }
    return false;
}

// The file of the installed face with the style, through fontconfig.
std::string FontFileOf(const std::string& family, TFontStyles style) {
    // The pattern asks for the family with regular or bold weight and roman or italic slant. The
    // two substitution calls fill in fontconfig's configured and default properties before
    // matching.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* found = nullptr;
        // The match is taken only when fontconfig returned the family asked for, case aside. A
        // fallback to another family gives an empty path, so metrics are never read from an
        // unrelated face.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
            LowerAscii(reinterpret_cast<const char*>(found)) == LowerAscii(family) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// Gives an empty string when the file cannot be opened.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The installed face the platform draws a report face with, when that face
// is one it knows; empty for faces it only replaces by its default.
std::string InstalledFamily(const std::string& face) {
    std::string family = SubstituteFontName(face);
    if (LowerAscii(family) == "liberation sans" && LowerAscii(face) != "liberation sans") return {};
    return family;
}

// Names CreateFont passes through as standard Type 1 fonts, with no widths, descriptor or program.
// Symbol is not listed: CreateFont treats it as standard only when no installed TrueType Symbol is
// found.
const char* const kStandardNames[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                                      "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
                                      "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                      "ZapfDingbats"};

// The six capital letters and "+" that lead the name of an embedded font
// program cut down to some glyphs: readers tell a subset from the whole
// font by them. Worked out from the font's name and its glyphs, so two
// different subsets of one document get different tags and the same
// document always the same ones.
std::string SubsetTag(const std::string& name, const std::set<std::uint16_t>& glyphs) {
    // A 64-bit FNV-1a hash, built from its offset basis and prime. It runs over the name's bytes,
    // then over each glyph number, high byte first. A std::set iterates in ascending order, so the
    // same glyphs give the same hash whatever order they were inserted in.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](unsigned byte) {
        hash ^= byte & 0xFF;
        hash *= 1099511628211ull;
    };
    for (char c : name) mix(static_cast<unsigned char>(c));
    for (std::uint16_t g : glyphs) {
        mix(g >> 8);
        mix(g);
    }
    std::string tag;
    // Six base-26 digits of the hash, least significant first, each written as a capital letter. A
    // remainder of 0 gives 'A' and 25 gives 'Z'.
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + hash % 26);
        hash /= 26;
    }
    return tag + "+";
}

// Two upper-case hexadecimal digits of the low byte only: 0x1F4 gives "F4".
std::string Hex2(unsigned v) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

}  // namespace

// ------------------------------------------------------------------ objects

void TVPPDFFont::WriteObject() {
    // A standard Type 1 font carries only its name and encoding, with no widths or descriptor. The
    // body is cleared first, so writing again replaces it rather than appending.
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /" + Subtype);
    Line("/Name /" + ResourceName);
    Line("/BaseFont /" + BaseFont);
    Line(std::string("/Encoding /") + PDFEncodingName(Owner->FontEncoding));
    Line(">>");
    End();
}

TVPPDFFontTrueType::TVPPDFFontTrueType(TVzRenderPDF* owner) : TVPPDFFont(owner), Descriptor(owner) {
    Subtype = "TrueType";
}

// The order counts. AddFont numbers dependents in this order, straight after the font. The
// descriptor therefore gets the font's number plus one and the program the number after that, and
// the descriptor's /FontFile2 reference to Number + 1 relies on it.
std::vector<TVPPDFObject*> TVPPDFFontTrueType::Dependents() {
    if (FontFile) return {&Descriptor, FontFile.get()};
    return {&Descriptor};
}

// Widths "%d " each, a line break after every code ending in 9.
static std::string WidthList(const SmallInt* widths, int first, int last, int codeOffset = 0) {
    std::string s;
    for (int c = first; c <= last; ++c) {
        s += std::to_string(widths[c - codeOffset]) + " ";
        if (c % 10 == 9) s += "\r\n";
    }
    return s;
}

void TVPPDFFontTrueType::WriteObject() {
    // The cut happens once. After it Program is non-empty, so a later WriteObject neither cuts
    // again nor adds a second tag.
    if (FontFile && FontFile->Program.empty() && FontFile->Source) {
        // The program keeps the glyphs of the used codes, under their own
        // numbers, with its character map.
        TTrueTypeFile parsed = ParseTrueType(*FontFile->Source);
        // Each used code is looked up as its Windows-1252 character to find the glyph. An
        // unparsable file leaves the set empty and the subset default, so the whole program from
        // Source is embedded.
        std::set<std::uint16_t> glyphs;
        if (parsed.Valid())
            for (int c = 0; c < 256; ++c)
                if (UsedCodes[c]) glyphs.insert(parsed.GlyphOf[std::uint16_t(Cp1252ToChar(Byte(c)))]);
        TTrueTypeSubset subset = parsed.Valid() ? SubsetTrueType(*FontFile->Source, glyphs, false) : TTrueTypeSubset();
        // Only a real subset gets a tag, and font and descriptor get the same one so their names
        // agree. When cutting gave nothing, the full program goes in under the untagged name.
        if (!subset.Program.empty()) {
            const std::string tag = SubsetTag(BaseFont, glyphs);
            BaseFont = tag + BaseFont;
            Descriptor.FontName = tag + Descriptor.FontName;
        }
        FontFile->Program = subset.Program.empty() ? *FontFile->Source : std::move(subset.Program);
    }
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /" + Subtype);
    Line("/Name /" + ResourceName);
    Line("/BaseFont /" + BaseFont);
    Line(std::string("/Encoding /") + PDFEncodingName(Owner->FontEncoding));
    Line("/FirstChar " + std::to_string(FirstChar));
    Line("/LastChar " + std::to_string(LastChar));
    Body += "/Widths [" + WidthList(Widths, FirstChar, LastChar);
    // Puts the closing bracket on a line of its own. When the last code ends in 9, WidthList has
    // already broken the line.
    if (Body.size() < 2 || Body.compare(Body.size() - 2, 2, "\r\n") != 0) Body += "\r\n";
    Line("]");
    Line("/FontDescriptor " + std::to_string(Descriptor.Number) + " 0 R");
    Line(">>");
    End();
}

void TVPPDFFontDescriptor::SetMetrics(const TVPPDFFontMetrics& m, int missingWidth) {
    // PDF font flag bits. 32 (nonsymbolic) is always set. 1 (fixed pitch) is added when the Panose
    // proportion byte, index 3, is 9 (monospaced). 8 (script) is added when the Panose family
    // kind, index 0, is 3. 64 (italic) is added for any nonzero italic angle. Example: a
    // monospaced upright face gives 33.
    Flags = 32;
    if (m.Panose[3] == 9) Flags += 1;
    if (m.Panose[0] == 3) Flags += 8;
    if (m.ItalicAngle != 0) Flags += 64;
    // ReadMetrics stores left, top, right, bottom, but FontBBox wants left, bottom, right, top,
    // hence indices 1 and 3 are swapped.
    BBox[0] = m.BBox[0];
    BBox[1] = m.BBox[3];
    BBox[2] = m.BBox[2];
    BBox[3] = m.BBox[1];
    MissingWidth = missingWidth;
    StemV = StemH = 80;
    ItalicAngle = m.ItalicAngle;
    // Cap height is taken as the ascent, and x-height as half of it, rounded: an ascent of 1810
    // gives 905. The descent is negated because PDF counts depth below the baseline as negative.
    CapHeight = Ascent = m.Text.tmAscent;
    XHeight = int(std::nearbyint(m.Text.tmAscent / 2.0));
    Descent = -m.Text.tmDescent;
    Leading = m.Text.tmInternalLeading + m.Text.tmExternalLeading;
    MaxWidth = m.Text.tmMaxCharWidth;
    AvgWidth = m.Text.tmAveCharWidth;
    std::copy(std::begin(m.Panose), std::end(m.Panose), Panose);
}

void TVPPDFFontDescriptor::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /FontDescriptor");
    Line("/FontName /" + FontName);
    Line("/Flags " + std::to_string(Flags));
    Line("/FontBBox [" + std::to_string(BBox[0]) + " " + std::to_string(BBox[1]) + " " + std::to_string(BBox[2]) +
         " " + std::to_string(BBox[3]) + "]");
    Line("/MissingWidth " + std::to_string(MissingWidth));
    Line("/StemV " + std::to_string(StemV));
    Line("/StemH " + std::to_string(StemH));
    Line("/ItalicAngle " + std::to_string(ItalicAngle));
    Line("/CapHeight " + std::to_string(CapHeight));
    Line("/XHeight " + std::to_string(XHeight));
    Line("/Ascent " + std::to_string(Ascent));
    Line("/Descent " + std::to_string(Descent));
    Line("/Leading " + std::to_string(Leading));
    Line("/MaxWidth " + std::to_string(MaxWidth));
    Line("/AvgWidth " + std::to_string(AvgWidth));
    // Relies on the program being numbered directly after the descriptor, as
    // TVPPDFFontTrueType::Dependents orders them.
    if (HasFontFile) Line("/FontFile2 " + std::to_string(Number + 1) + " 0 R");
    Line(">>");
    End();
}

void TVPPDFFontDescriptorComposite::SetMetrics(const TVPPDFFontMetrics& m, int missingWidth) {
    TVPPDFFontDescriptor::SetMetrics(m, missingWidth);
    // Twelve bytes of Panose. Five come from the metrics in the order written (indices 7, 6, 0, 1,
    // 2), then seven zero bytes follow. The first ">" of the trailing three closes the hexadecimal
    // string and the other two close the dictionary.
    Style = "<< /Panose <" + Hex2(m.Panose[7]) + Hex2(m.Panose[6]) + Hex2(m.Panose[0]) + Hex2(m.Panose[1]) +
            Hex2(m.Panose[2]) + "00000000000000>>>";
}

void TVPPDFFontDescriptorComposite::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /FontDescriptor");
    Line("/FontName /" + FontName);
    Line("/Ascent " + std::to_string(Ascent));
    Line("/CapHeight " + std::to_string(CapHeight));
    Line("/Descent " + std::to_string(Descent));
    Line("/Flags " + std::to_string(Flags));
    Line("/FontBBox [" + std::to_string(BBox[0]) + " " + std::to_string(BBox[1]) + " " + std::to_string(BBox[2]) +
         " " + std::to_string(BBox[3]) + "]");
    Line("/ItalicAngle " + std::to_string(ItalicAngle));
    Line("/StemV " + std::to_string(StemV));
    Line("/XHeight " + std::to_string(XHeight));
    Line("/StemH " + std::to_string(StemH));
    Line("/Style " + Style);
    // The reference uses the program's own number rather than Number + 1. A composite font numbers
    // its ToUnicode map between the descriptor and the program.
    if (FontFileObject) Line("/FontFile2 " + std::to_string(FontFileObject->Number) + " 0 R");
    Line(">>");
    End();
}

void TVPPDFFontFile::WriteObject() {
    Body.clear();
    Begin();
    // /Length1 is always the uncompressed size of the program, while /Length is the number of
    // bytes actually written after it.
    std::string size = std::to_string(Program.size());
    // Compression runs only when it is enabled and a callback is set. The callback may change the
    // filter name, and whatever it leaves in method goes into /Filter.
    if (Owner->UseCompression && Owner->OnCompress) {
        TMemoryStream in, out;
        // An empty program writes nothing, so the callback sees an empty input stream.
        if (!Program.empty()) in.WriteBuffer(Program.data(), Integer(Program.size()));
        in.SetPosition(0);
        std::string method = "FlateDecode";
        Owner->OnCompress(in, out, method);
        std::string packed(size_t(out.Size()), '\0');
        out.SetPosition(0);
        if (!packed.empty()) out.ReadBuffer(packed.data(), Integer(packed.size()));
        Line("<<");
        Line("/Length " + std::to_string(packed.size()) + " ");
        Line("/Length1 " + size);
        Line("/Filter [/" + method + "]");
        Line(">>");
        Line("stream");
        Body += packed;
    } else {
        Line("<< /Length " + size + " ");
        Line("/Length1 " + size + " >>");
        Line("stream");
        Body += Program;
    }
    Line("");
    Line("endstream");
    End();
}

TVPPDFFontReEncoded::TVPPDFFontReEncoded(TVzRenderPDF* owner) : TVPPDFFontTrueType(owner), Unicode(owner) {
    // The ToUnicode object tests CharOf for null, so it holds a pointer. It points at this font's
    // codes, so characters given later by ReEncodedRuns appear in its map when it is written.
    Unicode.CharOf = CharOf;
}

// The glyph name readers know a character by: "uni" and four hexadecimal
// digits, or "u" and five or six beyond the first 65536 characters.
static std::string GlyphNameOf(char32_t c) {
    char b[12];
    std::snprintf(b, sizeof b, c > 0xFFFF ? "u%05X" : "uni%04X", unsigned(c));
    return b;
}

void TVPPDFFontReEncoded::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /" + Subtype);
    Line("/Name /" + ResourceName);
    Line("/BaseFont /" + BaseFont);
    // With no code given yet, the widths stop at 126, the end of ASCII. Otherwise they reach the
    // last code handed out, whose width ReEncodedRuns has already stored.
    LastChar = NextCode > kFirstGiven ? NextCode - 1 : 126;
    if (NextCode > kFirstGiven) {
        // Codes 32 to 126 keep their standard names, whatever FontEncoding
        // says, as the texts are written with them as ASCII.
        Line("/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding");
        // Names start at kFirstGiven, eight to a line. With ten given codes, a line break goes
        // before the first name and before the ninth.
        std::string differences = "/Differences [" + std::to_string(kFirstGiven);
        for (int code = kFirstGiven; code < NextCode; ++code) {
            differences += (code - kFirstGiven) % 8 == 0 ? "\r\n/" : " /";
            differences += GlyphNameOf(CharOf[code]);
        }
        Line(differences + "] >>");
    } else {
        Line("/Encoding /WinAnsiEncoding");
    }
    Line("/FirstChar " + std::to_string(FirstChar));
    Line("/LastChar " + std::to_string(LastChar));
    Body += "/Widths [" + WidthList(Widths, FirstChar, LastChar);
    if (Body.compare(Body.size() - 2, 2, "\r\n") != 0) Body += "\r\n";
    Line("]");
    Line("/FontDescriptor " + std::to_string(Descriptor.Number) + " 0 R");
    Line("/ToUnicode " + std::to_string(Unicode.Number) + " 0 R");
    Line(">>");
    End();
}

void TVPPDFCodeUnicode::WriteObject() {
    Body.clear();
    Begin();
    std::vector<int> given;
    // Only codes given a character get an entry, since 0 in CharOf marks a free code.
    for (int code = 0; code < 256; ++code)
        if (CharOf && CharOf[code] != 0) given.push_back(code);
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
        "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
        "1 begincodespacerange\r\n<00> <FF>\r\nendcodespacerange\r\n"
        "1 beginbfrange\r\n<20> <7E> <0020>\r\nendbfrange\r\n";
    // Entries go in blocks of at most 100, the limit for one bfchar block in a CMap. 250 given
    // codes make blocks of 100, 100 and 50.
    for (size_t start = 0; start < given.size(); start += 100) {
        size_t n = std::min<size_t>(100, given.size() - start);
        cmap += std::to_string(n) + " beginbfchar\r\n";
        for (size_t i = start; i < start + n; ++i) {
            const char32_t c = CharOf[given[i]];
            auto unit = [](unsigned u) { return Hex2(u >> 8) + Hex2(u); };
            const std::string utf16 =
                c > 0xFFFF ? unit(0xD800 + ((c - 0x10000) >> 10)) + unit(0xDC00 + ((c - 0x10000) & 0x3FF)) : unit(c);
            cmap += "<" + Hex2(unsigned(given[i])) + "> <" + utf16 + ">\r\n";
        }
        cmap += "endbfchar\r\n";
    }
    cmap += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
    Body += Owner->StreamObject(cmap, "FlateDecode");
    End();
}

TVPPDFFontComposite::TVPPDFFontComposite(TVzRenderPDF* owner)
    : TVPPDFFont(owner), Descendant(owner), Descriptor(owner), Unicode(owner) {
    Subtype = "Type0";
    Descendant.Descriptor = &Descriptor;
    Unicode.Used = Used;
}

std::vector<TVPPDFObject*> TVPPDFFontComposite::Dependents() {
    // AddFont numbers these in this order, straight after the font: descendant, descriptor,
    // ToUnicode, then program and map when present.
    std::vector<TVPPDFObject*> parts{&Descendant, &Descriptor, &Unicode};
    if (FontFile) parts.push_back(FontFile.get());
    if (CidMap) parts.push_back(CidMap.get());
    return parts;
}

void TVPPDFCidToGidMap::WriteObject() {
    Body.clear();
    Begin();
    // Map goes out as it is: two bytes per CID, high byte first, each holding a glyph number.
    Body += Owner->StreamObject(Map, "FlateDecode");
    End();
}

void TVPPDFFontComposite::Prepare() {
    // Runs once, and only for fonts with a program and a map to fill. Once Program is set, later
    // calls return at once.
    if (!FontFile || !CidMap || !FontFile->Program.empty()) return;
    std::set<std::uint16_t> glyphs;
    // Glyph numbers here are those of the whole, original font.
    for (char16_t c : UsedChars) glyphs.insert(Parsed.GlyphOf[c]);
    TTrueTypeSubset subset = SubsetTrueType(*FontFile->Source, glyphs, true);
    bool cut = !subset.Program.empty();
    FontFile->Program = cut ? std::move(subset.Program) : *FontFile->Source;
    if (cut) {
        const std::string tag = SubsetTag(BaseFont, glyphs);
        BaseFont = tag + BaseFont;
        Descendant.BaseFont = tag + Descendant.BaseFont;
        Descriptor.FontName = tag + Descriptor.FontName;
    }
    // With a cut program, glyphs take the numbers the subset gave them, and any glyph missing from
    // it falls to 0. Without a cut, numbers stay as they are.
    auto newGlyph = [&](std::uint16_t g) -> std::uint16_t {
        if (!cut) return g;
        auto it = subset.NewGlyph.find(g);
        return it == subset.NewGlyph.end() ? 0 : it->second;
    };
    // The map runs up to the last code used; the widths are those of the
    // used codes that have a glyph, in runs of neighbouring codes.
    unsigned last = UsedChars.empty() ? 0 : unsigned(*UsedChars.rbegin());
    std::string& map = CidMap->Map;
    // Two bytes per code from 0 to the last used one. Zero bytes leave every unused code on glyph
    // 0. Example: last used U+4E2D (20013) gives 40028 bytes.
    map.assign(2 * (size_t(last) + 1), '\0');
    std::string widths;
    int run = 0;
    unsigned previous = 0;
    for (char16_t c : UsedChars) {
        std::uint16_t glyph = Parsed.GlyphOf[c];
        // Characters the font has no glyph for are left out of both map and widths. As previous
        // does not move, the next character starts a new run.
        if (glyph == 0) continue;
        std::uint16_t g = newGlyph(glyph);
        map[2 * size_t(c)] = char(g >> 8);
        map[2 * size_t(c) + 1] = char(g & 0xFF);
        // A gap in the codes closes the run. Example: used 65, 66, 67 and 70 give "65 [w w w]" and
        // "70 [w]" on separate lines. Inside a run, the line breaks after every 16 widths.
        if (run > 0 && unsigned(c) != previous + 1) {
            widths += "]\r\n";
            run = 0;
        }
        if (run == 0) widths += std::to_string(unsigned(c)) + " [";
        else widths += run % 16 == 0 ? "\r\n" : " ";
        // Width of the original glyph, as Parsed describes the uncut font.
        widths += std::to_string(Parsed.Width(glyph));
        ++run;
        previous = c;
    }
    if (run > 0) widths += "]\r\n";
    Descendant.WidthArray = std::move(widths);
}

void TVPPDFFontComposite::WriteObject() {
    // Prepare comes first, so BaseFont already carries any subset tag when this body is written,
    // and the descendant's widths and the glyph map are filled.
    Prepare();
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /" + Subtype);
    Line("/Name /" + ResourceName);
    Line("/BaseFont /" + BaseFont);
    // Identity-H takes each two-byte code as the CID itself; the CIDToGIDMap then turns it into a
    // glyph number.
    Line("/Encoding /Identity-H");
    Line("/DescendantFonts [ " + std::to_string(Descendant.Number) + " 0 R ]");
    Line("/ToUnicode " + std::to_string(Unicode.Number) + " 0 R");
    Line(">>");
    End();
}

void TVPPDFFontDescendant::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /CIDFontType2");
    Line("/BaseFont /" + BaseFont);
    // A missing descriptor or map is written as a reference to object 0.
    Line("/FontDescriptor " + std::to_string(Descriptor ? Descriptor->Number : 0) + " 0 R");
    Line("/WinCharSet /" + std::to_string(Charset));
    Line("/CIDSystemInfo << /Registry (" + Registry + ")/Ordering (" + Ordering + ")/Supplement " +
         std::to_string(Supplement) + " >>");
    // The embedded program's own advances for every character it maps. (A
    // composite font is only written with its program: without it, its
    // codes would name glyphs that only the program knows.)
    Line("/DW " + std::to_string(DefaultWidth));
    Line("/W [");
    Body += WidthArray;
    Line("]");
    Line("/CIDToGIDMap " + std::to_string(CidMap ? CidMap->Number : 0) + " 0 R");
    Line(">>");
    End();
}

void TVpPdfUnicode::WriteObject() {
    Body.clear();
    Begin();
    // For each high byte marked in Used, one range maps its 256 codes to the same UTF-16 values,
    // since codes are the characters' own UTF-16 units. Example: Used[0x4E] gives <4E00> <4EFF>
    // <4E00>. Blocks hold at most 100 ranges.
    std::vector<int> highs;
    for (int i = 0; i < 256; ++i)
        if (Used && Used[i]) highs.push_back(i);
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
        "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
        "1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n";
    for (size_t start = 0; start < highs.size(); start += 100) {
        size_t n = std::min<size_t>(100, highs.size() - start);
        cmap += std::to_string(n) + " beginbfrange\r\n";
        for (size_t i = start; i < start + n; ++i) {
            std::string h = Hex2(unsigned(highs[i]));
            cmap += "<" + h + "00> <" + h + "FF> <" + h + "00>\r\n";
        }
        cmap += "endbfrange\r\n";
    }
    cmap += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
    Body += Owner->StreamObject(cmap, "FlateDecode");
    End();
}

// ----------------------------------------------------------------- renderer

TCanvas& TVzRenderPDF::MeasuringCanvas(const std::string& face, TFontStyles style, int charset) {
    // Made on first use. A one-pixel image is enough, as the canvas only measures and never draws.
    if (!measureCanvas_) {
        EnsureGuiApplication();
        measureImage_ = QImage(1, 1, QImage::Format_RGB32);
        measureCanvas_ = std::make_unique<TCanvas>(&measureImage_);
    }
    // The one canvas serves every face, so its font is reset on each call; callers must measure
    // before asking for another face.
    TFont* f = measureCanvas_->Font();
    f->SetName(face);
    f->SetStyle(style);
    f->SetCharset(charset);
    f->SetHeight(-500);  // 12 points at 3000 pixels per inch
    return *measureCanvas_;
}

const TVPPDFFontSource& TVzRenderPDF::FontSource(const std::string& face, TFontStyles style) {
    // The key is the lowered face plus only the bold and italic bits, so underline or strikeout
    // variants share one entry. Each face and style is looked up and read once.
    std::string key = LowerAscii(face) + "/" + std::to_string(style & (fsBold | fsItalic));
    auto found = fontSources_.find(key);
    if (found != fontSources_.end()) return found->second;
    TVPPDFFontSource& source = fontSources_[key];
    std::string family = InstalledFamily(face);
    bool known = !family.empty();
    // A face the platform only replaces is still read from its default family, so metrics exist.
    // Such a face never counts as TrueType.
    if (!known) family = SubstituteFontName(face);
    source.FileName = FontFileOf(family, style);
    source.Program = std::make_shared<const std::string>(source.FileName.empty() ? std::string()
                                                                                  : ReadWholeFile(source.FileName));
    size_t offset, length;
    // TrueType also needs a glyf table, so a font whose outlines are not TrueType glyphs is not
    // embedded as a TrueType font. A missing file leaves an empty program, in which no table is
    // found.
    source.TrueType = known && FindTable(*source.Program, "glyf", offset, length);
    return source;
}

bool TVzRenderPDF::IsTrueTypeFont(const std::string& face, TFontStyles style, int) {
    return FontSource(face, style).TrueType;
}

bool TVzRenderPDF::NeedsCompositeFont() {
    if (!Converter()) return false;
    int charset = ResolveDefaultCharset(Converter()->FontData.CharSet);
    // 128, 129 and 130 are the Windows charset numbers SHIFTJIS, HANGEUL and JOHAB.
    return charset == 128 || charset == 129 || charset == 130 || Converter()->FontData.Name == "Arial Unicode MS";
}

std::string TVzRenderPDF::PdfFontName(const std::string& face, TFontStyles style, int charset) {
    std::string lower = LowerAscii(face);
    if (NeedsCompositeFont()) {
        std::string name = NoBlanks(face) + TrueTypeSuffix(style);
        std::string out;
        // Every byte is escaped as #XX, so "Arial" gives "#41#72#69#61#6C". CompositeFontFor
        // builds the same form to find the font again.
        for (unsigned char c : name) out += "#" + Hex2(c);
        return out;
    }
    if (lower == "courier" || lower == "courier new") return "Courier" + StandardSuffix(style);
    if (lower == "times new roman" || lower == "timesroman") {
        bool bold = style & fsBold, italic = style & fsItalic;
        return bold && italic ? "Times-BoldItalic" : bold ? "Times-Bold" : italic ? "Times-Italic" : "Times-Roman";
    }
    if (lower == "symbol") return "Symbol";
    if (lower == "arial") return "Helvetica" + StandardSuffix(style);
    if (lower == "zapfdingbats") return "ZapfDingbats";
    if (IsTrueTypeFont(face, style, charset)) return NoBlanks(face) + TrueTypeSuffix(style);
    // A face that is neither a known standard one nor TrueType is drawn as Helvetica in the
    // matching style.
    return "Helvetica" + StandardSuffix(style);
}

bool TVzRenderPDF::ReadMetrics(const std::string& face, TFontStyles style, int charset, TVPPDFFontMetrics& m) {
    // PDF reads descriptor metrics in thousandths of the em, as it reads the
    // widths: the measuring font's pixels (em 500) are doubled.
    TCanvas& canvas = MeasuringCanvas(face, style, charset);
    m.Text = canvas.TextMetrics();
    for (int* v : {&m.Text.tmHeight, &m.Text.tmAscent, &m.Text.tmDescent, &m.Text.tmInternalLeading,
                   &m.Text.tmExternalLeading, &m.Text.tmAveCharWidth, &m.Text.tmMaxCharWidth})
        *v *= 2;
    const TVPPDFFontSource& source = FontSource(face, style);
    m.FileName = source.FileName;
    m.Program = source.Program;
    const std::string& file = *source.Program;
    size_t off, len;
    // In the head table, units per em sit at offset 18 and xMin, yMin, xMax, yMax at 36 to 42.
    // Values are scaled to thousandths: with 2048 units, an xMin of -1361 gives -665. Zero units
    // give a zero box.
    if (FindTable(file, "head", off, len) && len >= 54) {
        double units = FontU16(file, off + 18);
        double scale = units > 0 ? 1000.0 / units : 0;
        // Left, top, right, bottom, y growing upward.
        m.BBox[0] = int(std::nearbyint(S16(file, off + 36) * scale));
        m.BBox[3] = int(std::nearbyint(S16(file, off + 38) * scale));
        m.BBox[2] = int(std::nearbyint(S16(file, off + 40) * scale));
        m.BBox[1] = int(std::nearbyint(S16(file, off + 42) * scale));
    }
    if (FindTable(file, "OS/2", off, len) && len >= 42) {
        // Bit 1 of the embedding flags: restricted licence, no embedding.
        // A font whose glyph index is damaged is not embedded either: it is
        // described by its metrics alone, and the reader draws the text
        // with a face of its own.
        m.Embeddable = (FontU16(file, off + 8) & 0x0002) == 0 && TrueTypeGlyphsSound(file);
        // The ten Panose bytes start at offset 32 of the OS/2 table.
        for (int i = 0; i < 10; ++i) m.Panose[i] = Byte(file[off + 32 + i]);
    }
    if (FindTable(file, "post", off, len) && len >= 8) {
        // The italic angle is a 16.16 fixed-point value at offset 4: 0xFFF40000 gives -12 degrees.
        double angle = std::int32_t(FontU32(file, off + 4)) / 65536.0;
        m.ItalicAngle = int(std::nearbyint(angle));
    }
    m.FirstChar = 32;
    m.LastChar = 255;
    // False when no program was read. The canvas metrics are filled either way.
    return !file.empty();
}

void TVzRenderPDF::MeasureWidths(TVPPDFFont& font, const std::string& face, const TVPPDFFontMetrics& m, int scale) {
    TCanvas& canvas = MeasuringCanvas(face, font.Style, font.Charset);
    // A first code below 0 starts at 0, and codes above 255 are never measured, whatever LastChar
    // says.
    for (int c = std::max(0, font.FirstChar); c <= font.LastChar && c <= 255; ++c) {
        std::string s;
        Utf8AppendChar(s, Cp1252ToChar(Byte(c)));
        // Each code is measured as its Windows-1252 character, and codes below 32 get width 0.
        // With scale 2, a 278-pixel width at em 500 gives 556 thousandths.
        font.Widths[c] = SmallInt(c < 32 ? 0 : canvas.TextWidth(s) * scale);
    }
}

TVPPDFFont* TVzRenderPDF::AddFont(std::unique_ptr<TVPPDFFont> font, const std::string& key) {
    TVPPDFFont* raw = font.get();
    // Resource names run F1, F2 and so on in the order fonts are added. The key, by default
    // BaseFont, is what later lookups in fonts_ compare.
    raw->ResourceName = "F" + std::to_string(fonts_.size() + 1);
    fonts_.push_back({key.empty() ? raw->BaseFont : key, std::move(font)});
    bool cutLater = false;
    if (auto* t = dynamic_cast<TVPPDFFontTrueType*>(raw)) cutLater = t->FontFile != nullptr;
    if (auto* c = dynamic_cast<TVPPDFFontComposite*>(raw)) cutLater = c->FontFile != nullptr;
    if (Streaming() && (cutLater || raw->ReEncoded())) {
        // Numbered now, so pages can refer to it; written once every text
        // has been seen (its program cut, or its codes given).
        raw->Number = ++counter_;
        // Font and dependents get consecutive numbers, in Dependents order; the simple
        // descriptor's Number + 1 reference relies on this.
        for (auto* d : raw->Dependents()) d->Number = ++counter_;
        deferred_.push_back(raw);
    } else if (Streaming()) {
        EmitGroup(*raw);
    }
    // The new font becomes current. Callers that create helper fonts save currentFont_ first and
    // put it back afterwards.
    currentFont_ = raw;
    return raw;
}

TVPPDFFont* TVzRenderPDF::CreateCompositeFont(const std::string& pdfName, const std::string& face, TFontStyles style,
                                              int charset) {
    auto font = std::make_unique<TVPPDFFontComposite>(this);
    font->BaseFont = pdfName;
    font->FaceName = face;
    font->Style = style;
    font->Charset = charset;
    TVPPDFFontMetrics m;
    ReadMetrics(face, style, charset, m);
    // Characters outside the reader's own fonts show only when the program
    // goes with the file: it is embedded with the glyphs of the codes the
    // texts use (codes are the characters' UTF-16 units) and their widths.
    // A face whose program cannot go is written as simple fonts instead.
    TTrueTypeFile parsed = m.Embeddable && m.Program ? ParseTrueType(*m.Program) : TTrueTypeFile();
    // A face whose program may not be embedded, or does not parse, becomes re-encoded simple fonts
    // stored under the same pdfName key.
    if (!parsed.Valid()) return CreateReEncodedFont(pdfName, face, style, charset);
    // The range starts at 31, and MeasureWidths then fills codes 31 to 255.
    font->FirstChar = m.FirstChar - 1;
    font->LastChar = m.LastChar;
    auto& d = font->Descendant;
    d.BaseFont = pdfName;
    d.FaceName = face;
    d.Charset = charset;
    // Supplement 2 for charset 128, and 1 for the other charsets.
    d.Supplement = charset == 128 ? 2 : 1;
    d.Monospaced = m.Panose[3] == 9;
    d.FirstChar = font->FirstChar;
    d.LastChar = font->LastChar;
    MeasureWidths(d, face, m, 2);  // thousandths of the em, as PDF reads them
    std::copy(std::begin(d.Widths), std::end(d.Widths), font->Widths);
    font->Descriptor.FontName = pdfName;
    font->Descriptor.FaceName = face;
    // The width of the space serves as MissingWidth.
    font->Descriptor.SetMetrics(m, d.Widths[32]);
    font->FontFile = std::make_unique<TVPPDFFontFile>(this);
    font->FontFile->Source = m.Program;
    font->Descriptor.FontFileObject = font->FontFile.get();
    font->Descriptor.HasFontFile = true;
    font->CidMap = std::make_unique<TVPPDFCidToGidMap>(this);
    d.CidMap = font->CidMap.get();
    // The default width is that of glyph 0, the glyph every unmapped code is drawn with.
    d.DefaultWidth = parsed.Width(0);
    font->Parsed = std::move(parsed);
    return AddFont(std::move(font));
}

TVPPDFFont* TVzRenderPDF::CreateReEncodedFont(const std::string& key, const std::string& face, TFontStyles style,
                                              int charset) {
    auto font = std::make_unique<TVPPDFFontReEncoded>(this);
    // BaseFont comes from face and style, while key is the name fonts_ is searched by. The first
    // font of a face is stored under its PDF name and later ones under "re-encoded N".
    font->BaseFont = NoBlanks(face) + TrueTypeSuffix(style);
    font->FaceName = face;
    font->Style = style;
    font->Charset = charset;
    TVPPDFFontMetrics m;
    ReadMetrics(face, style, charset, m);
    // Starts by covering ASCII only; WriteObject stretches LastChar to the last code given.
    font->FirstChar = 32;
    font->LastChar = 126;
    MeasureWidths(*font, face, m, 2);
    font->Descriptor.FontName = font->BaseFont;
    font->Descriptor.FaceName = face;
    font->Descriptor.SetMetrics(m, font->Widths[32]);
    // The first font holds the list of every font of its face, beginning with itself.
    font->Family = {font.get()};
    return AddFont(std::move(font), key);
}

std::vector<TVPPDFTextRun> TVzRenderPDF::ReEncodedRuns(TVPPDFFontReEncoded& first, const std::string& text) {
    std::vector<TVPPDFTextRun> runs;
    auto add = [&](TVPPDFFontReEncoded* font, Byte code) {
        // ASCII is the same in every font of the face: it stays in the run.
        if (runs.empty()) runs.push_back({font ? font : &first, ""});
        else if (font && runs.back().Font != font) runs.push_back({font, ""});
        runs.back().Operand += char(code);
    };
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        // A decode that reports no bytes still moves one byte on, so the loop always ends.
        i += std::max<size_t>(1, Utf8DecodeChar(text, i, c));
        if (c >= 32 && c <= 126) {
            add(nullptr, Byte(c));
            continue;
        }
        // Codes are looked up in first alone. Fonts added later keep empty maps and empty family
        // lists.
        auto given = first.Codes.find(c);
        if (given == first.Codes.end()) {
            TVPPDFFontReEncoded* font = first.Family.back();
            // Once the last font has used code 255, a new one is made. CreateReEncodedFont makes
            // it current through AddFont, so currentFont_ is put back afterwards.
            if (font->NextCode > 255) {
                TVPPDFFont* saved = currentFont_;
                font = static_cast<TVPPDFFontReEncoded*>(CreateReEncodedFont(
                    "re-encoded " + std::to_string(fonts_.size() + 1), first.FaceName, first.Style, first.Charset));
                currentFont_ = saved;
                font->Family.clear();
                first.Family.push_back(font);
            }
            const int code = font->NextCode++;
            font->CharOf[code] = c;
            std::string s;
            Utf8AppendChar(s, c);
            // Width in thousandths, as in MeasureWidths, capped at 32767 to fit SmallInt.
            const int width = c < 32 ? 0 : MeasuringCanvas(first.FaceName, first.Style, first.Charset).TextWidth(s) * 2;
            font->Widths[code] = SmallInt(std::min(width, 32767));
            // Example: for "a€b", with a new € that lands in a second font, "a" runs in first. €
            // opens a run in the second font, and "b" joins that same run.
            given = first.Codes.emplace(c, std::make_pair(font, Byte(code))).first;
        }
        add(given->second.first, given->second.second);
    }
    // Empty text still gives one run, written as "()", in first.
    if (runs.empty()) runs.push_back({&first, ""});
    for (TVPPDFTextRun& run : runs) run.Operand = "(" + EscapeText(run.Operand) + ")";
    return runs;
}

TVPPDFFont* TVzRenderPDF::CompositeFontFor(const TVPPDFFont& base) {
    std::string name;
    // Same escaped form PdfFontName gives composite names, so a font made either way is found and
    // not made twice.
    for (unsigned char c : NoBlanks(base.FaceName) + TrueTypeSuffix(base.Style)) name += "#" + Hex2(c);
    for (auto& f : fonts_)
        if (f.Name == name) return static_cast<TVPPDFFont*>(f.Object.get());
    TVPPDFFont* saved = currentFont_;
    TVPPDFFont* font = CreateCompositeFont(name, base.FaceName, base.Style, base.Charset);
    currentFont_ = saved;
    return font;
}

TVPPDFFont* TVzRenderPDF::CreateFont(const std::string& pdfName) {
    const TSaveFont& data = Converter()->FontData;
    std::string face = data.Name;
    TFontStyles style = Converter()->Font.Style() & (fsBold | fsItalic);
    int charset = ResolveDefaultCharset(data.CharSet);
    std::string lower = LowerAscii(pdfName);
    // The order of choice: composite fonts first, then standard Type 1 names, then TrueType, and
    // last Helvetica.
    if (NeedsCompositeFont()) return CreateCompositeFont(pdfName, face, style, charset);
    bool standard = false;
    // The standard check looks at pdfName, not at the face, so a face PdfFontName mapped to a
    // standard name is written as that name.
    for (const char* n : kStandardNames)
        if (lower == LowerAscii(n)) standard = true;
    if (lower == "symbol" && !IsTrueTypeFont("Symbol", style, charset)) standard = true;
    if (standard) {
        auto font = std::make_unique<TVPPDFFont>(this);
        font->BaseFont = pdfName;
        font->FaceName = face;
        font->Style = style;
        font->Charset = charset;
        return AddFont(std::move(font));
    }
    if (IsTrueTypeFont(face, style, charset)) {
        auto font = std::make_unique<TVPPDFFontTrueType>(this);
        font->BaseFont = PdfFontName(face, style, charset);
        font->FaceName = face;
        font->Style = style;
        font->Charset = charset;
        TVPPDFFontMetrics m;
        ReadMetrics(face, style, charset, m);
        font->FirstChar = m.FirstChar;
        font->LastChar = std::min(255, m.LastChar);
        MeasureWidths(*font, face, m, 2);
        font->Descriptor.FontName = font->BaseFont;
        font->Descriptor.FaceName = face;
        font->Descriptor.SetMetrics(m, font->Widths[32]);
        font->Embeddable = m.Embeddable;
        // Embeds only when asked to, when the licence flags allow it and the glyph index is sound,
        // and when a file was found.
        if (EmbedFonts && m.Embeddable && !m.FileName.empty()) {
            font->FontFile = std::make_unique<TVPPDFFontFile>(this);
            font->FontFile->Source = m.Program;
            font->Descriptor.HasFontFile = true;
        }
        return AddFont(std::move(font));
    }
    std::string helvetica = "Helvetica" + StandardSuffix(style);
    for (auto& f : fonts_)
        if (f.Name == helvetica) return currentFont_ = static_cast<TVPPDFFont*>(f.Object.get());
    auto font = std::make_unique<TVPPDFFont>(this);
    font->BaseFont = helvetica;
    font->FaceName = face;
    font->Style = style;
    font->Charset = charset;
    return AddFont(std::move(font));
}

void TVzRenderPDF::SyncFont() {
    // Nothing to do when the font has not changed and one is already chosen.
    if (!FontChangedFlag && currentFont_) return;
    if (!Converter()) return;
    const TSaveFont& data = Converter()->FontData;
    TFontStyles style = Converter()->Font.Style();
    int charset = ResolveDefaultCharset(data.CharSet);
    std::string name = PdfFontName(data.Name, style & (fsBold | fsItalic), charset);
    TVPPDFFont* found = nullptr;
    for (auto& f : fonts_)
        if (LowerAscii(f.Name) == LowerAscii(name)) found = static_cast<TVPPDFFont*>(f.Object.get());
    currentFont_ = found ? found : CreateFont(name);
    underline_ = style & fsUnderline;
    strikeout_ = style & fsStrikeOut;
    // Kept in points: TextWidthInches divides it by 72.
    fontSize_ = data.Height * 72;
    rotation_ = data.Rotation;
    if (currentPage_) currentPage_->FontColor = Converter()->Font.Color();
    FontChangedFlag = false;
}

TVPPDFFont* TVzRenderPDF::CurrentFont() {
    SyncFont();
    return currentFont_;
}

double TVzRenderPDF::CurrentFontSize() {
    SyncFont();
    bool small = Converter() && (Converter()->FontData.Superscript || Converter()->FontData.Subscript);
    // Superscript and subscript are set at 62 percent: 12 points gives 7.44.
    return small ? fontSize_ * 0.62 : fontSize_;
}

double TVzRenderPDF::TextWidthInches(const std::string& text) {
    SyncFont();
    if (!currentFont_ || text.empty()) return 0;
    TCanvas& canvas = MeasuringCanvas(currentFont_->FaceName, currentFont_->Style, currentFont_->Charset);
    // Pixels at em 500 are doubled into thousandths, divided by 1000 into ems, then scaled by the
    // size in points over 72. Example: 250 pixels at 12 points gives 0.5 times 12 over 72, about
    // 0.083 inch.
    return canvas.TextWidth(text) * 2.0 / 1000.0 * CurrentFontSize() / 72.0;
}
