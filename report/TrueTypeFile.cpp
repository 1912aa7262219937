/*
 * Reads the parts of a TrueType font needed to measure and embed text, and builds a smaller font
 * holding only chosen glyphs. Reader gives bounds-checked big-endian reads that return 0 when out
 * of range, and finds tables in the table directory. ParseTrueType uses it to collect advance
 * widths, units per em and a 16-bit character-to-glyph map from the best Unicode cmap subtable.
 * SubsetTrueType checks the glyph tables with ReadGlyphTables (also offered as
 * TrueTypeGlyphsSound), gathers the wanted glyphs with glyph 0 and composite parts, and writes new
 * glyf, loca and hmtx tables beside copied ones into a new font. Bad input yields an empty result.
 */
#include "report/TrueTypeFile.h"

#include <cmath>

namespace {

// Overlapping ranges in a damaged map could ask for billions of entries;
// no real map holds more than this many.
constexpr size_t kMaxMapEntries = size_t(1) << 20;

// Holds a reference, so the string must outlive the Reader.
class Reader {
public:
    explicit Reader(const std::string& d) : d_(d) {}
    // Checks at before subtracting, so a huge at or n cannot wrap around and pass.
    bool Has(size_t at, size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    unsigned U16(size_t at) const {
        return Has(at, 2) ? (unsigned(std::uint8_t(d_[at])) << 8) | std::uint8_t(d_[at + 1]) : 0;
    }
    // A read partly past the end yields zeros for the missing half.
    std::uint32_t U32(size_t at) const { return (std::uint32_t(U16(at)) << 16) | U16(at + 2); }
    // The directory has its table count at offset 4 and 16-byte records from offset 12: tag,
    // checksum, offset and length. Only the first matching tag is used, and it fails when that
    // table runs past the end. Tags are compared as four bytes, so padded tags such as "cvt " must
    // include the space.
    bool Table(const char* tag, size_t& offset, size_t& length) const {
        unsigned count = U16(4);
        for (unsigned i = 0; i < count && Has(12 + 16 * i, 16); ++i) {
            size_t e = 12 + 16 * i;
            if (d_.compare(e, 4, tag) == 0) {
                offset = U32(e + 8);
                length = U32(e + 12);
                return Has(offset, length);
            }
        }
        return false;
    }

private:
    const std::string& d_;
};

// Format 4 stores end codes, a 2-byte pad, start codes, deltas and range offsets, each 2 bytes per
// segment. For example, with 2 segments at offset 0, these start at 14, 20, 24 and 28. Code 0xFFFF
// is skipped, and the budget caps the total entries across all segments.
void ReadFormat4(const Reader& r, size_t at, size_t length, std::vector<std::uint16_t>& glyphs) {
    if (!r.Has(at, 14) || length < 14) return;
    size_t segments = r.U16(at + 6) / 2;
    size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
           ranges = deltas + 2 * segments;
    if (!r.Has(ranges, 2 * segments)) return;
    size_t budget = kMaxMapEntries;
    for (size_t s = 0; s < segments; ++s) {
        unsigned end = r.U16(ends + 2 * s), start = r.U16(starts + 2 * s);
        unsigned delta = r.U16(deltas + 2 * s), range = r.U16(ranges + 2 * s);
        for (unsigned c = start; c <= end && c < 0xFFFF && budget > 0; ++c, --budget) {
            unsigned glyph;
            if (range == 0) {
                // Wraps modulo 65536; for example, code 0x41 with delta 0xFFE3 gives glyph 0x24.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // A range offset counts from its own slot in the range array, which is why the
                // slot's address is added.
                size_t where = ranges + 2 * s + range + 2 * size_t(c - start);
                if (!r.Has(where, 2)) break;
                glyph = r.U16(where);
                // A glyph of 0 from the array means "missing" and is not shifted by the delta.
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            glyphs[c] = std::uint16_t(glyph);
        }
    }
}

// Format 12 keeps its group count at offset 12 and 12-byte groups from offset 16. The map holds
// only codes below 0xFFFF and 16-bit glyph numbers. For example, a group starting at 0x20 with
// glyph 3 maps 0x21 to 4.
void ReadFormat12(const Reader& r, size_t at, std::vector<std::uint16_t>& glyphs) {
    if (!r.Has(at, 16)) return;
    std::uint32_t groups = r.U32(at + 12);
    size_t budget = kMaxMapEntries;
    for (std::uint32_t g = 0; g < groups && r.Has(at + 16 + 12 * size_t(g), 12); ++g) {
        size_t e = at + 16 + 12 * size_t(g);
        std::uint32_t start = r.U32(e), end = r.U32(e + 4), glyph = r.U32(e + 8);
        for (std::uint32_t c = start; c <= end && c < 0xFFFF && budget > 0; ++c, --budget)
            glyphs[c] = std::uint16_t(glyph + (c - start));
    }
}

}  // namespace

// Scales to 1000 units per em; glyphs past the last stored metric reuse the last advance. For
// example, an advance of 1024 at 2048 units gives 500.
int TTrueTypeFile::Width(std::uint16_t glyph) const {
    if (UnitsPerEm <= 0 || Advances.empty()) return 0;
    std::uint16_t advance = glyph < Advances.size() ? Advances[glyph] : Advances.back();
    return int(std::lround(advance * 1000.0 / UnitsPerEm));
}

TTrueTypeFile ParseTrueType(const std::string& file) {
    TTrueTypeFile font;
    Reader r(file);
    // A cut file would be embedded cut: every table must lie in the file.
    unsigned tables = r.U16(4);
    // Each directory entry is checked to lie in the file before any table is read.
    if (tables == 0 || !r.Has(12, 16 * size_t(tables))) return font;
    for (unsigned i = 0; i < tables; ++i)
        if (!r.Has(r.U32(12 + 16 * i + 8), r.U32(12 + 16 * i + 12))) return font;
    size_t off = 0, len = 0;
    if (!r.Table("head", off, len) || len < 54) return font;
    // Units per em sit at offset 18 of head, but the value is stored only after a usable cmap is
    // found, while Advances may already be filled.
    int units = int(r.U16(off + 18));
    if (!r.Table("hhea", off, len) || len < 36) return font;
    // The count of long metrics is at offset 34 of hhea; each metric is 4 bytes, of which only the
    // advance is kept.
    size_t metrics = r.U16(off + 34);
    if (!r.Table("hmtx", off, len) || metrics == 0 || 4 * metrics > len) return font;
    for (size_t i = 0; i < metrics; ++i) font.Advances.push_back(std::uint16_t(r.U16(off + 4 * i)));
    if (!r.Table("cmap", off, len) || len < 4) return font;
    unsigned count = r.U16(off + 2);
    size_t best = 0;
    int bestRank = 0;
    // Subtable offsets count from the start of cmap. Unicode platform 0, or platform 3 with
    // encoding 1 or 10, qualifies. Format 12 outranks format 4, and on equal rank the first one
    // found is kept.
    for (unsigned i = 0; i < count && r.Has(off + 4 + 8 * i, 8); ++i) {
        size_t e = off + 4 + 8 * i;
        unsigned platform = r.U16(e), encoding = r.U16(e + 2);
        size_t sub = off + r.U32(e + 4);
        unsigned format = r.U16(sub);
        bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > bestRank && r.Has(sub, 4)) {
            bestRank = rank;
            best = sub;
        }
    }
    if (bestRank == 0) return font;
    // 65536 slots, where 0 means no glyph.
    font.GlyphOf.assign(0x10000, 0);
    if (bestRank == 2)
        ReadFormat12(r, best, font.GlyphOf);
    else
        ReadFormat4(r, best, r.U16(best + 2), font.GlyphOf);
    font.UnitsPerEm = units;
    return font;
}

// ------------------------------------------------------------------ subset

namespace {

// These writers assume the bytes already exist.
void Put16(std::string& d, size_t at, unsigned v) {
    d[at] = char((v >> 8) & 0xFF);
    d[at + 1] = char(v & 0xFF);
}

void Put32(std::string& d, size_t at, std::uint32_t v) {
    Put16(d, at, v >> 16);
    Put16(d, at + 2, v & 0xFFFF);
}

void Append16(std::string& d, unsigned v) {
    d += char((v >> 8) & 0xFF);
    d += char(v & 0xFF);
}

void Append32(std::string& d, std::uint32_t v) {
    Append16(d, v >> 16);
    Append16(d, v & 0xFFFF);
}

// Sums big-endian 32-bit words, padding the last word with zeros, with wraparound modulo 2^32.
std::uint32_t CheckSum(const std::string& table) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? std::uint8_t(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Composite glyph flags.
constexpr unsigned kArgsAreWords = 0x0001, kHaveScale = 0x0008, kMoreComponents = 0x0020,
                   kHaveXYScale = 0x0040, kHaveTwoByTwo = 0x0080;

// Calls part(offset of the component's glyph number) for each component of
// a composite glyph; false when the glyph data is cut.
template <class F>
bool ForEachComponent(const std::string& glyph, F part) {
    // A negative contour count marks a composite glyph. Simple glyphs, and glyphs shorter than the
    // 10-byte header, call part never and report success.
    if (glyph.size() < 10 || std::int16_t((std::uint8_t(glyph[0]) << 8) | std::uint8_t(glyph[1])) >= 0) return true;
    Reader r(glyph);
    size_t at = 10;
    // The guard bounds a chain whose "more components" flag never clears.
    for (int guard = 0; guard < 1000; ++guard) {
        if (!r.Has(at, 4)) return false;
        unsigned flags = r.U16(at);
        part(at + 2);
        // Each record holds flags and a glyph number (4 bytes), then 2 or 4 bytes of arguments,
        // then an optional 2-, 4- or 8-byte transform.
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale) at += 2;
        else if (flags & kHaveXYScale) at += 4;
        else if (flags & kHaveTwoByTwo) at += 8;
        if (!(flags & kMoreComponents)) return true;
    }
    return false;
}

// Where each glyph's outline lies in the glyph table: glyph g is
// [starts[g], starts[g + 1]). False when a range runs backwards, past the
// table's end or into the next glyph's: a damaged or crafted index that
// would have a copy of the glyphs hold the same bytes many times over.
bool GlyphStarts(const Reader& r, size_t headOff, size_t maxpOff, size_t locaOff, size_t locaLen, size_t glyfLen,
                 std::vector<size_t>& starts) {
    const unsigned numGlyphs = r.U16(maxpOff + 4);
    // The glyph count is at maxp offset 4 and the offset format at head offset 50. Short offsets
    // are stored halved, so, for example, 0x0010 means byte 32.
    const bool longLoca = r.U16(headOff + 50) != 0;
    if (numGlyphs == 0 || locaLen < (longLoca ? 4 : 2) * (size_t(numGlyphs) + 1)) return false;
    starts.resize(size_t(numGlyphs) + 1);
    for (size_t g = 0; g <= numGlyphs; ++g) {
        starts[g] = longLoca ? r.U32(locaOff + 4 * g) : 2 * size_t(r.U16(locaOff + 2 * g));
        if (starts[g] > glyfLen || (g > 0 && starts[g] < starts[g - 1])) return false;
    }
    return true;
}

// The tables a copy of the glyphs is made from.
struct TGlyphTables {
    // Offset and length pairs of each table, as found by Reader::Table.
    size_t headOff, headLen, maxpOff, maxpLen, hheaOff, hheaLen, hmtxOff, hmtxLen, locaOff, locaLen, glyfOff, glyfLen;
    std::vector<size_t> starts;
};

bool ReadGlyphTables(const Reader& r, TGlyphTables& t) {
    unsigned tables = r.U16(4);
    if (tables == 0 || !r.Has(12, 16 * size_t(tables))) return false;
    // Short-circuits, so GlyphStarts runs only when every table exists and is long enough for the
    // fields read.
    return r.Table("head", t.headOff, t.headLen) && t.headLen >= 54 && r.Table("maxp", t.maxpOff, t.maxpLen) &&
           t.maxpLen >= 6 && r.Table("hhea", t.hheaOff, t.hheaLen) && t.hheaLen >= 36 &&
           r.Table("hmtx", t.hmtxOff, t.hmtxLen) && r.Table("loca", t.locaOff, t.locaLen) &&
           r.Table("glyf", t.glyfOff, t.glyfLen) &&
           GlyphStarts(r, t.headOff, t.maxpOff, t.locaOff, t.locaLen, t.glyfLen, t.starts);
}

}  // namespace

bool TrueTypeGlyphsSound(const std::string& file) {
    TGlyphTables t;
    return ReadGlyphTables(Reader(file), t);
}

TTrueTypeSubset SubsetTrueType(const std::string& file, const std::set<std::uint16_t>& wanted, bool renumber) {
    TTrueTypeSubset out;
    Reader r(file);
    TGlyphTables t;
    if (!ReadGlyphTables(r, t)) return out;
    const size_t headOff = t.headOff, headLen = t.headLen, maxpOff = t.maxpOff, maxpLen = t.maxpLen,
                 hheaOff = t.hheaOff, hheaLen = t.hheaLen, hmtxOff = t.hmtxOff, hmtxLen = t.hmtxLen,
                 glyfOff = t.glyfOff;
    const std::vector<size_t>& starts = t.starts;
    const unsigned numGlyphs = r.U16(maxpOff + 4);
    const unsigned metrics = r.U16(hheaOff + 34);
    // The long-metric count must lie between 1 and the glyph count, and hmtx must hold that many
    // 4-byte entries.
    if (metrics == 0 || metrics > numGlyphs || hmtxLen < 4 * size_t(metrics)) return out;
    // The ranges follow one another, so the glyphs kept never hold more
    // than the glyph table does.
    auto glyphData = [&](unsigned g) -> std::string {
        return file.substr(glyfOff + starts[g], starts[g + 1] - starts[g]);
    };
    // The glyphs kept: the wanted ones, glyph 0 and every part of a kept
    // composite glyph (parts may be composite themselves).
    std::set<std::uint16_t> keep{0};
    std::vector<std::uint16_t> todo;
    for (std::uint16_t g : wanted)
        if (g < numGlyphs) todo.push_back(g);
    while (!todo.empty()) {
        std::uint16_t g = todo.back();
        todo.pop_back();
        // Duplicates are skipped. Glyph 0 is already in keep, so the exception still gathers its
        // parts when glyph 0 itself is wanted.
        if (!keep.insert(g).second && g != 0) continue;
        std::string data = glyphData(g);
        Reader gr(data);
        // A cut composite glyph makes the whole subset empty.
        if (!ForEachComponent(data, [&](size_t at) {
                unsigned part = gr.U16(at);
                if (part < numGlyphs && !keep.count(std::uint16_t(part))) todo.push_back(std::uint16_t(part));
            }))
            return out;
    }
    // New numbering.
    std::vector<std::uint16_t> order;  // new number -> old number
    // With renumbering, new numbers follow the sorted old ones; for example, keep {0,5,9} becomes
    // 0,1,2. Without it, every glyph keeps its slot and the glyphs not kept get empty ranges.
    if (renumber) {
        order.assign(keep.begin(), keep.end());
        for (size_t i = 0; i < order.size(); ++i) out.NewGlyph[order[i]] = std::uint16_t(i);
    } else {
        for (unsigned g = 0; g < numGlyphs; ++g) order.push_back(std::uint16_t(g));
        for (std::uint16_t g : keep) out.NewGlyph[g] = g;
    }
    // glyf and loca (long offsets, glyphs on 4-byte boundaries), hmtx with a
    // full metric for every glyph.
    std::string glyf, loca, hmtx;
    for (std::uint16_t old : order) {
        Append32(loca, std::uint32_t(glyf.size()));
        if (keep.count(old)) {
            std::string data = glyphData(old);
            if (renumber) {
                Reader gr(data);
                // Edits the copy in data to point components at their new numbers.
                ForEachComponent(data, [&](size_t at) {
                    auto it = out.NewGlyph.find(std::uint16_t(gr.U16(at)));
                    Put16(data, at, it != out.NewGlyph.end() ? it->second : 0);
                });
            }
            glyf += data;
            while (glyf.size() % 4) glyf += '\0';
        }
        size_t m = std::min<size_t>(old, metrics - 1);
        unsigned advance = r.U16(hmtxOff + 4 * m);
        // Glyphs past the long metrics take the last advance, and their left side bearing from the
        // trailing array. For example, with 3 metrics, glyph 5 reads hmtxOff+12+4. It is 0 if that
        // lies outside hmtx.
        size_t lsbAt = old < metrics ? hmtxOff + 4 * size_t(old) + 2 : hmtxOff + 4 * size_t(metrics) + 2 * (old - metrics);
        unsigned lsb = lsbAt + 2 <= hmtxOff + hmtxLen ? r.U16(lsbAt) : 0;
        Append16(hmtx, advance);
        Append16(hmtx, lsb);
    }
    // A final offset closes the last glyph's range.
    Append32(loca, std::uint32_t(glyf.size()));
    std::string head = file.substr(headOff, headLen), maxp = file.substr(maxpOff, maxpLen),
                hhea = file.substr(hheaOff, hheaLen);
    // Cleared first so the table and whole-file checksums are computed with zero there.
    Put32(head, 8, 0);  // checksum adjustment, set below
    Put16(head, 50, 1);  // long loca
    // Both counts become the glyph count, since hmtx now has a full metric for each glyph.
    Put16(maxp, 4, unsigned(order.size()));
    Put16(hhea, 34, unsigned(order.size()));
    // Tables in tag order.
    std::map<std::string, std::string> kept{{"glyf", glyf}, {"head", head}, {"hhea", hhea},
                                             {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    std::vector<const char*> copied{"OS/2", "cvt ", "fpgm", "prep"};
    // cmap is copied only when glyph numbers stay unchanged.
    if (!renumber) copied.push_back("cmap");
    for (const char* tag : copied) {
        size_t off, len;
        if (r.Table(tag, off, len)) kept[tag] = file.substr(off, len);
    }
    const unsigned count = unsigned(kept.size());
    // For example, 7 tables give power 4 and log2 2, so the header holds 64, 2 and 48.
    unsigned power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    std::string& p = out.Program;
    Append32(p, 0x00010000);
    Append16(p, count);
    Append16(p, power * 16);
    Append16(p, log2);
    Append16(p, count * 16 - power * 16);
    // Data begins after the 12-byte header and the 16-byte records; each table is padded to 4
    // bytes.
    size_t offset = 12 + 16 * size_t(count);
    std::string body;
    size_t headAt = 0;
    for (const auto& [tag, data] : kept) {
        p += tag;
        Append32(p, CheckSum(data));
        Append32(p, std::uint32_t(offset + body.size()));
        Append32(p, std::uint32_t(data.size()));
        if (tag == "head") headAt = offset + body.size();
        body += data;
        while (body.size() % 4) body += '\0';
    }
    p += body;
    // Sets the head adjustment so that the finished file's checksum matches the constant shown.
    Put32(p, headAt + 8, 0xB1B0AFBAu - CheckSum(p));
    return out;
}
