/*
 * Tests the PNG writer by rendering small bitmaps through WritePngImage and checking the bytes
 * three ways. The first check walks the chunk layout directly, the second decodes the result with
 * Qt, and the third runs the external pngcheck tool. Helper functions copy the output stream into
 * a byte vector, read big-endian words and split the bytes after the signature into chunks. The
 * tests cover one pixel, a gradient with one transparent pixel, incompressible noise that must
 * span several IDAT chunks, and an empty bitmap.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "docexport/deCstDocEng.h"
#include "docexport/tests/CheckerSupport.h"
#include "platform/gui/Bitmap.h"

namespace {

// A concrete engine with no owner, so the tests can call WritePngImage without building a
// document.
class TPngEngine : public TdeCustomDocumentEngine {
public:
    TPngEngine() : TdeCustomDocumentEngine(nullptr) {}
};

// Copies Size() bytes starting at Memory() into a vector, so the checks work on plain bytes rather
// than on the stream.
std::vector<std::uint8_t> PngBytes(TdeExtMemStream& s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.Memory());
    return {p, p + s.Size()};
}

// Reads four bytes as a big-endian unsigned value, as PNG stores lengths and CRCs; for example,
// the bytes 0, 0, 0, 13 give 13.
std::uint32_t BE32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// One parsed chunk: its declared length, its four-character type, its data bytes and the CRC
// stored after them.
struct Chunk {
    std::string Type;
    std::uint32_t Length, Crc;
    std::vector<std::uint8_t> Data;
};

// Starts at offset 8, after the signature, and steps over 12 + Length bytes per chunk (length,
// type and CRC words plus the data); for example, an empty IEND takes exactly 12 bytes. The loop
// stops once fewer than 12 bytes remain.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& b) {
    std::vector<Chunk> out;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        Chunk c;
        c.Length = BE32(b, at);
        c.Type.assign(reinterpret_cast<const char*>(&b[at + 4]), 4);
        c.Data.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      b.begin() + static_cast<std::ptrdiff_t>(at + 8 + c.Length));
        c.Crc = BE32(b, at + 8 + c.Length);
        out.push_back(c);
        at += 12 + c.Length;
    }
    return out;
}

// Runs pngcheck on the bytes; false with the reason when it complains.
::testing::AssertionResult PassesPngcheck(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() / ("omr-" + name + ".png");
    {
        // The inner block closes the file, flushing it, before pngcheck reads it.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Output is discarded, so only the exit status decides the result.
    const std::string cmd = "pngcheck -q '" + path.string() + "' > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // The file is removed whether or not pngcheck accepted it.
    std::filesystem::remove(path);
    if (rc == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pngcheck rejects " << name;
}

}  // namespace

TEST(PngWriter, OneWhitePixelWithWhiteTransparent) {
    TPngEngine e;
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->SetPixel(0, 0, clWhite);
    auto png = e.WritePngImage(&bmp, clWhite);
    const auto b = PngBytes(*png);
    const std::vector<std::uint8_t> sig = {137, 80, 78, 71, 13, 10, 26, 10};
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8), sig);
    const auto chunks = Chunks(b);
    // The writer must emit exactly IHDR, tRNS, IDAT and IEND, in that order, with nothing between
    // them.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].Type, "IHDR");
    EXPECT_EQ(chunks[0].Data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].Type, "tRNS");
    EXPECT_EQ(chunks[1].Data, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(chunks[2].Type, "IDAT");
    EXPECT_EQ(chunks[3].Type, "IEND");
    EXPECT_EQ(chunks[3].Length, 0u);
    EXPECT_EQ(chunks[3].Crc, 0xAE426082u);
    // The zlib stream format: a 2-byte header of a level-9 stream.
    EXPECT_EQ(chunks[2].Data.at(0), 0x78);
    EXPECT_EQ(chunks[2].Data.at(1), 0xDA);

    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(b.data(), static_cast<int>(b.size()), "PNG"));
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);  // the one pixel is transparent
}

TEST(PngWriter, PixelsSurviveAndOtherProgramsReadIt) {
    TPngEngine e;
    TBitmap bmp;
    bmp.SetSize(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            bmp.Canvas()->SetPixel(x, y, static_cast<TColor>((x * 7) | ((y * 11) << 8) | (((x + y) * 3) << 16)));
    bmp.Canvas()->SetPixel(5, 5, clFuchsia);
    auto png = e.WritePngImage(&bmp, clFuchsia);
    const auto b = PngBytes(*png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(b.data(), static_cast<int>(b.size()), "PNG"));
    ASSERT_EQ(decoded.width(), 37);
    ASSERT_EQ(decoded.height(), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const QRgb p = decoded.pixel(x, y);
            if (x == 5 && y == 5) {
                EXPECT_EQ(qAlpha(p), 0);
                continue;
            }
            // The low byte of a TColor is red, the next is green and the third is blue, matching
            // the shifts in the fill loop above.
            const TColor c = bmp.Canvas()->GetPixel(x, y);
            ASSERT_EQ(qRed(p), int(c & 0xFF)) << x << "," << y;
            ASSERT_EQ(qGreen(p), int((c >> 8) & 0xFF)) << x << "," << y;
            ASSERT_EQ(qBlue(p), int((c >> 16) & 0xFF)) << x << "," << y;
            ASSERT_EQ(qAlpha(p), 255);
        }
    // The test fails, rather than skipping, when pngcheck is not installed.
    ASSERT_EQ(checkers::MissingReaders({"pngcheck"}), "");
    EXPECT_TRUE(PassesPngcheck(b, "pixels"));
}

TEST(PngWriter, LargeDataIsCutIntoChunksOf10240Bytes) {
    TPngEngine e;
    TBitmap bmp;
    bmp.SetSize(200, 100);
    std::uint32_t seed = 12345;  // noise does not compress
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // A linear congruential step; shifting right by 8 drops the low bits, which repeat
            // quickly, before taking 24 colour bits.
            seed = seed * 1103515245u + 12345u;
            bmp.Canvas()->SetPixel(x, y, static_cast<TColor>((seed >> 8) & 0xFFFFFF));
        }
    auto png = e.WritePngImage(&bmp, clBlack);
    const auto b = PngBytes(*png);
    std::vector<std::uint32_t> idat;
    for (const auto& c : Chunks(b))
        if (c.Type == "IDAT") idat.push_back(c.Length);
    ASSERT_GE(idat.size(), 5u);  // 60000 raw bytes of noise
    // Every IDAT but the last must be exactly 10240 bytes, and the last must be strictly shorter.
    for (std::size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i], 10240u);
    EXPECT_LT(idat.back(), 10240u);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(b.data(), static_cast<int>(b.size()), "PNG"));
    EXPECT_EQ(FromQColor(decoded.pixelColor(199, 99)), bmp.Canvas()->GetPixel(199, 99));
    ASSERT_EQ(checkers::MissingReaders({"pngcheck"}), "");
    EXPECT_TRUE(PassesPngcheck(b, "chunks"));
}

TEST(PngWriter, EmptyBitmapGivesOneTransparentPixel) {
    TPngEngine e;
    TBitmap empty;
    // A bitmap that was never sized still produces a valid 1x1 image, whose pixel is transparent.
    auto png = e.WritePngImage(&empty, clWhite);
    const auto b = PngBytes(*png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(b.data(), static_cast<int>(b.size()), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
    ASSERT_EQ(checkers::MissingReaders({"pngcheck"}), "");
    EXPECT_TRUE(PassesPngcheck(b, "empty"));
}
