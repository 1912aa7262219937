// Reading the character map and advances of TrueType font files.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>

#include <chrono>
#include <functional>

#include "report/TrueTypeFile.h"
#include "report/tests/FontFileSupport.h"

using fontfile::Get32;
using fontfile::InstalledFile;
using fontfile::Set32;
using fontfile::TableOf;

TEST(TrueTypeFileTest, CharactersMapToGlyphsWithTheirAdvances) {
    std::string file = InstalledFile("Liberation Sans");
    ASSERT_FALSE(file.empty());
    TTrueTypeFile font = ParseTrueType(file);
    ASSERT_TRUE(font.Valid());
    EXPECT_EQ(font.UnitsPerEm, 2048);
    // Metric-compatible with Helvetica: A 667, space 278, and Greek nu.
    EXPECT_EQ(font.Width(font.GlyphOf['A']), 667);
    EXPECT_EQ(font.Width(font.GlyphOf[' ']), 278);
    EXPECT_NE(font.GlyphOf[0x03BD], 0);
    EXPECT_EQ(font.GlyphOf[0x4E2D], 0);  // no Chinese in this face
}

// Cut or scrambled files give an invalid result, never a read past the end.
TEST(TrueTypeFileTest, DamagedFilesAreRefused) {
    std::string file = InstalledFile("Liberation Sans");
    ASSERT_FALSE(file.empty());
    for (size_t length : {size_t(0), size_t(11), size_t(100), size_t(1000), file.size() / 2}) {
        std::string cut = file.substr(0, length);
        EXPECT_FALSE(ParseTrueType(cut).Valid()) << length;
    }
    std::string scrambled = file;
    for (size_t i = 12; i < 12 + 16 * 20 && i < scrambled.size(); i += 16) scrambled[i + 8] = char(0x7F);
    EXPECT_FALSE(ParseTrueType(scrambled).Valid());  // tables now lie beyond the file
    EXPECT_FALSE(ParseTrueType("not a font at all").Valid());
}

// A subset keeps the outlines and advances of the wanted glyphs (and of the
// parts of composite ones) and little else; FreeType, through Qt's raw
// font, reads it and draws every kept glyph as the whole font does.
TEST(TrueTypeFileTest, SubsetsKeepTheWantedGlyphs) {
    std::string file = InstalledFile("DejaVu Sans");
    ASSERT_FALSE(file.empty());
    TTrueTypeFile font = ParseTrueType(file);
    ASSERT_TRUE(font.Valid());
    // Latin, Greek, Cyrillic; "é" and "Й" are composite glyphs in this face.
    std::u16string text = u"Dubois Chlo\u00E9 \u039D\u03AF\u03BA\u03BF\u03C2 \u0419\u0432\u0430\u043D";
    std::set<std::uint16_t> glyphs;
    for (char16_t c : text) glyphs.insert(font.GlyphOf[c]);
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    static QGuiApplication* app = qGuiApp ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QRawFont whole(QByteArray(file.data(), qsizetype(file.size())), 100);
    ASSERT_TRUE(whole.isValid());
    for (bool renumber : {true, false}) {
        TTrueTypeSubset subset = SubsetTrueType(file, glyphs, renumber);
        ASSERT_FALSE(subset.Program.empty());
        EXPECT_LT(subset.Program.size(), renumber ? 20000u : 150000u) << file.size();
        QRawFont cut(QByteArray(subset.Program.data(), qsizetype(subset.Program.size())), 100);
        ASSERT_TRUE(cut.isValid()) << renumber;
        for (std::uint16_t g : glyphs) {
            ASSERT_TRUE(subset.NewGlyph.count(g));
            std::uint16_t n = subset.NewGlyph.at(g);
            EXPECT_EQ(cut.pathForGlyph(n).boundingRect(), whole.pathForGlyph(g).boundingRect()) << g;
            EXPECT_FALSE(cut.pathForGlyph(n).isEmpty() && g != font.GlyphOf[' ']) << g;
            EXPECT_EQ(cut.advancesForGlyphIndexes(QList<quint32>{n}).at(0),
                      whole.advancesForGlyphIndexes(QList<quint32>{g}).at(0));
        }
        if (renumber) {
            // Glyph 0 and the parts of composite glyphs (é, Й, ί) come along.
            EXPECT_GT(subset.NewGlyph.size(), glyphs.size() + 2);
            EXPECT_FALSE(ParseTrueType(subset.Program).Valid());  // no character map
        } else {
            TTrueTypeFile kept = ParseTrueType(subset.Program);
            ASSERT_TRUE(kept.Valid());
            EXPECT_EQ(kept.GlyphOf[u'\u0419'], font.GlyphOf[u'\u0419']);
            // A glyph nobody asked for is empty.
            EXPECT_TRUE(cut.pathForGlyph(font.GlyphOf['Q']).isEmpty());
        }
    }
    EXPECT_TRUE(SubsetTrueType(file.substr(0, 1000), glyphs, true).Program.empty());
    EXPECT_TRUE(SubsetTrueType("not a font", glyphs, true).Program.empty());
}

// A font whose glyph index (loca) was rewritten so that glyph ranges
// overlap or run past the glyph table is refused at once: before, every
// glyph kept was copied with its range as it stood, so a font whose glyphs
// each span the whole table gave a copy holding the table once per glyph.
TEST(TrueTypeFileTest, GlyphRangesThatOverlapOrRunPastTheTableAreRefused) {
    const std::string file = InstalledFile("Liberation Sans");
    ASSERT_FALSE(file.empty());
    const size_t locaAt = TableOf(file, "loca").first, locaLength = TableOf(file, "loca").second;
    const size_t glyfLength = TableOf(file, "glyf").second;
    ASSERT_GT(glyfLength, 0u);
    ASSERT_NE(file[TableOf(file, "head").first + 51], 0);  // long offsets, as the cases write them
    const size_t entries = locaLength / 4;
    TTrueTypeFile font = ParseTrueType(file);
    ASSERT_TRUE(font.Valid());
    std::set<std::uint16_t> glyphs;
    for (char16_t c = 0x20; c < 0x250; ++c) glyphs.insert(font.GlyphOf[c]);
    struct Case {
        const char* what;
        std::function<void(std::string&)> craft;
    };
    const Case cases[] = {
        {"every other glyph spans the whole table",
         [](std::string& f) { f = fontfile::WithOverlappingGlyphRanges(f); }},
        {"the last glyph runs past the table's end",
         [&](std::string& f) { Set32(f, locaAt + 4 * (entries - 1), std::uint32_t(glyfLength + 4)); }},
        {"one glyph starts back inside the glyph before it",
         [&](std::string& f) {
             const size_t a = locaAt + 4 * size_t(font.GlyphOf['A']);
             Set32(f, a, Get32(f, a) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string crafted = file;
        c.craft(crafted);
        EXPECT_TRUE(ParseTrueType(crafted).Valid());  // the character map and advances still read
        for (bool renumber : {true, false}) {
            const auto start = std::chrono::steady_clock::now();
            TTrueTypeSubset subset = SubsetTrueType(crafted, glyphs, renumber);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_TRUE(subset.Program.empty()) << renumber << ": a copy of " << subset.Program.size() << " bytes";
        }
    }
    // The font as it was still gives its copy, smaller than its glyph table.
    for (bool renumber : {true, false}) {
        TTrueTypeSubset subset = SubsetTrueType(file, glyphs, renumber);
        EXPECT_FALSE(subset.Program.empty());
        EXPECT_LT(TableOf(subset.Program, "glyf").second, glyfLength);
    }
}
