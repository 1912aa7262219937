#include "platform/core/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(all, Utf8ToCp1252(utf8));
}

TEST(CodePage, KnownCharacters) {
    EXPECT_EQ("\x80\x96\x9F\xE9\xFF", Utf8ToCp1252("€–Ÿéÿ"));
    EXPECT_EQ("€ Š œ ™", Cp1252ToUtf8("\x80 \x8A \x9C \x99"));
    EXPECT_EQ("plain ASCII", Utf8ToCp1252("plain ASCII"));
}

TEST(CodePage, UnmappableAndMalformedBecomeTheReplacement) {
    EXPECT_EQ("a?b?c", Utf8ToCp1252("a😀bЖc"));  // one replacement per character
    EXPECT_EQ("a_b", Utf8ToCp1252("a\xC3" "b", '_'));  // stray lead byte
    EXPECT_EQ("??", Utf8ToCp1252("\xC2\x80\xC2\x9F"));  // U+0080, U+009F are not in the code page
    unsigned char b = 0;
    EXPECT_FALSE(CharToCp1252(0x0100, b));
    EXPECT_TRUE(CharToCp1252(0x2122, b));
    EXPECT_EQ(0x99, b);
}

namespace {

// The character the C library's converter reads from one byte; 0 when it
// calls the byte undefined.
char32_t LibraryChar(int codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-32LE", ("CP" + std::to_string(codePage)).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {char(byte)};
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = sizeof out;
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    // The Vietnamese converter holds a letter back until it knows no tone
    // mark follows.
    if (r != std::size_t(-1)) r = iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    if (r == std::size_t(-1) || ol != 4) return 0;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// The C library's bytes for a UTF-8 text.
std::string LibraryBytes(int codePage, const std::string& utf8) {
    iconv_t cd = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

}  // namespace

// Every byte of every code page against the C library's own tables; the
// bytes the library calls undefined are undefined here too.
TEST(CodePage, EveryTableAgreesWithTheCLibrary) {
    for (int cp : KnownCodePages()) {
        if (LibraryChar(cp, 'A') != U'A') {
            ADD_FAILURE() << "the C library has no CP" << cp;
            continue;
        }
        for (int b = 0; b < 256; ++b) {
            const char32_t lib = LibraryChar(cp, static_cast<unsigned char>(b));
            const char32_t ours = CodePageToChar(cp, static_cast<unsigned char>(b));
            if (lib != 0) {
                EXPECT_EQ(ours, lib) << "CP" << cp << " byte " << b;
                std::string bytes;
                EXPECT_TRUE(CharToCodePage(cp, lib, bytes)) << "CP" << cp << " byte " << b;
                EXPECT_EQ(bytes, std::string(1, char(b))) << "CP" << cp << " byte " << b;
            } else {
                EXPECT_TRUE(ours == 0xFFFD || ours == char32_t(b)) << "CP" << cp << " byte " << b;
            }
        }
    }
}

TEST(CodePage, ScriptsOfTheirOwnCodePage) {
    struct Case {
        int CodePage;
        std::string Text;
    } cases[] = {
        {1253, "Παπαδοπούλου Ελένη, Ϊΐ"},
        {1251, "Иванова Анна Сергеевна, Ёжик, Їжак"},
        {1250, "Łukasz Żółć, Dvořák, Ő"},
        {1254, "Çağrı Şimşek, İğde"},
        {1257, "Jānis Bērziņš, Žemaitė"},
        {1258, "Nguyễn Thị Ánh, Trần Văn Đức, Lý Ỹ, Ĩ ũ"},
    };
    for (const Case& c : cases) {
        std::size_t lost = 99;
        const std::string bytes = Utf8ToCodePage(c.Text, c.CodePage, '?', &lost);
        EXPECT_EQ(lost, 0u) << c.Text;
        EXPECT_TRUE(CodePageHolds(c.CodePage, c.Text)) << c.Text;
        EXPECT_EQ(CodePageToUtf8(bytes, c.CodePage), c.Text);
        const std::string lib = LibraryBytes(c.CodePage, c.Text);
        if (!lib.empty()) { EXPECT_EQ(bytes, lib) << c.Text; }
        // Western Windows-1252 holds none of these texts whole.
        EXPECT_FALSE(CodePageHolds(1252, c.Text)) << c.Text;
    }
    // Letters of another script are replaced and counted.
    std::size_t lost = 0;
    EXPECT_EQ(Utf8ToCodePage("Aβγ Жd", 1251, '?', &lost), "A?? \xC6" "d");
    EXPECT_EQ(lost, 2u);
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage("Aβγ Жd", 1251), 1251), "A?? Жd");
    std::string bytes;
    EXPECT_FALSE(CharToCodePage(1251, 0x03B2, bytes));
    EXPECT_FALSE(CharToCodePage(437, 'A', bytes));  // not known here
    EXPECT_FALSE(IsKnownCodePage(437));
}
