/*
 * Tests TCanvas text drawing and font mapping on a 200 by 100 TBitmap, the canvas's store of
 * shaped texts and its byte budget, and the loading, saving and drawing of bitmap and JPEG
 * pictures. TextTest gives each test a fresh bitmap whose canvas font is Arial at height -20. Box
 * and Ink return bounding boxes of matching pixels, and several tests compare the canvas's output
 * pixel for pixel with text that QPainter draws itself in the canvas's font. The picture tests
 * write temporary files named with the process id and expect malformed input to raise
 * EInvalidGraphic or EFOpenError.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <malloc.h>
#include <filesystem>

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        bmp.SetSize(200, 100);
        c = bmp.Canvas();
        c->Font()->SetName("Arial");
        c->Font()->SetHeight(-20);
    }
    // Bounding box of pixels of exactly this colour.
    TRect Box(TColor color) {
        // The box starts inverted, so the first match sets every edge; with no match it stays
        // inverted and equals no real cell. Right and Bottom are exclusive, hence x + 1.
        TRect r(1 << 20, 1 << 20, -1, -1);
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (c->GetPixel(x, y) == color) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r;
    }
    // Bounding box of dark (glyph) pixels.
    TRect Ink() {
        TRect r(1 << 20, 1 << 20, -1, -1);
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (GetGValue(c->GetPixel(x, y)) < 100) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r;
    }
    TBitmap bmp;
    TCanvas* c = nullptr;
};

}  // namespace

TEST_F(TextTest, FaceNamesAreSubstitutedByInstalledFonts) {
    // Asked faces, in any letter case, map to installed families, and an unknown name falls back
    // to the sans face.
    EXPECT_EQ(QFontInfo(c->Font()->ToQFont()).family(), "Liberation Sans");
    struct Case { const char* asked; const char* used; };
    const Case cases[] = {{"Times New Roman", "Liberation Serif"}, {"courier new", "Liberation Mono"},
                          {"MS Sans Serif", "Liberation Sans"}, {"No Such Face", "Liberation Sans"}};
    for (const auto& k : cases) {
        TFont f;
        f.SetName(k.asked);
        EXPECT_EQ(QFontInfo(f.ToQFont()).family().toStdString(), k.used) << k.asked;
    }
    // Monospaced face: every character is equally wide.
    c->Font()->SetName("Courier New");
    // Four W are exactly four single widths, so spacing does not change with the letters'
    // neighbours.
    EXPECT_EQ(c->TextWidth("iiii"), c->TextWidth("WWWW"));
    EXPECT_EQ(c->TextWidth("WWWW"), 4 * c->TextWidth("W"));
}

TEST_F(TextTest, SizeAndHeightFollowNinetySixPixelsPerInch) {
    TFont f;
    f.SetSize(12);
    // Points and pixels convert at 96 per inch: 12 pt is 12 × 96 / 72 = 16 px, kept negative as a
    // character height. In reverse, -11 px is 8.25 pt, which rounds to 8, while the Qt font keeps
    // pixel size 11.
    EXPECT_EQ(f.Height(), -16);
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.ToQFont().pixelSize(), 11);
    c->Font()->SetSize(12);
    TTextMetric tm = c->TextMetrics();
    // The text height equals the metric height, which is ascent plus descent; for 16 px characters
    // the line must come to 17..20.
    EXPECT_EQ(tm.tmHeight, c->TextHeight("Xg"));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 17);
    EXPECT_LE(tm.tmHeight, 20);
}

TEST_F(TextTest, AlignmentPlacesTheTextCell) {
    // A solid brush fills the text cell behind the glyphs.
    c->Brush()->SetColor(clYellow);  // opaque: the text cell is filled
    const int w = c->TextWidth("Hg"), h = c->TextHeight("Hg");
    const int ascent = c->TextMetrics().tmAscent;
    struct Case { unsigned align; TRect cell; };
    const int x = 100, y = 50;
    // For the point (100, 50): TA_RIGHT moves the cell left by its width, TA_CENTER by half the
    // width in integer division, TA_BASELINE starts it one ascent above y, and TA_BOTTOM ends it
    // at y.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, Bounds(x, y, w, h)},
        {TA_RIGHT | TA_TOP, Bounds(x - w, y, w, h)},
        {TA_CENTER | TA_TOP, Bounds(x - w / 2, y, w, h)},
        {TA_LEFT | TA_BASELINE, Bounds(x, y - ascent, w, h)},
        {TA_LEFT | TA_BOTTOM, Bounds(x, y - h, w, h)},
        {TA_RIGHT | TA_BOTTOM, Bounds(x - w, y - h, w, h)},
    };
    for (const auto& k : cases) {
        // Each case clears to white first, so only its own ink and fill remain.
        bmp.Canvas()->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, 200, 100));
        c->Brush()->SetColor(clYellow);
        c->SetTextAlign(k.align);
        c->TextOut(x, y, "Hg");
        TRect ink = Ink();
        EXPECT_GE(ink.Left, k.cell.Left) << k.align;
        EXPECT_LE(ink.Right, k.cell.Right) << k.align;
        EXPECT_GE(ink.Top, k.cell.Top) << k.align;
        EXPECT_LE(ink.Bottom, k.cell.Bottom) << k.align;
        // The filled background is exactly the cell (where no glyph covers it).
        TRect bg = Box(clYellow);
        EXPECT_EQ(bg, k.cell) << k.align;
    }
}

TEST_F(TextTest, TransparentTextLeavesTheBackgroundAndTextRectClips) {
    c->Brush()->SetColor(clAqua);
    c->FillRect(Rect(0, 0, 200, 100));
    // With bsClear only the glyphs are drawn, and the aqua behind them stays.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clRed);
    c->TextOut(10, 10, "Hello");
    TRect ink = Box(clRed);
    EXPECT_GE(ink.Left, 10);
    EXPECT_LE(ink.Right, 10 + c->TextWidth("Hello"));
    int aqua = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) aqua += c->GetPixel(x, y) == clAqua;
    // At least every pixel outside the text cell must still be aqua.
    EXPECT_GT(aqua, 200 * 100 - c->TextWidth("Hello") * c->TextHeight("Hello"));

    // TextRect: opaque fill of the rectangle, no ink outside it.
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 200, 100));
    c->Brush()->SetColor(clLime);
    c->Font()->SetColor(clBlack);
    c->SetTextAlign(TA_LEFT | TA_TOP);
    // The text starts at x 15, left of the clip 20..40 by 60..80, so ink left of 20 is cut off
    // while the rectangle is filled with lime.
    c->TextRect(Rect(20, 60, 40, 80), 15, 60, "WWWWWW");
    EXPECT_EQ(Ink().Left >= 20 && Ink().Right <= 40, true);
    // The bottom-left corner is lime, or lime darkened by glyph coverage (green under 255).
    EXPECT_EQ(c->GetPixel(20, 79) == clLime || GetGValue(c->GetPixel(20, 79)) < 255, true);
    // Just outside both sides stays white, so fill and ink stop at the rectangle, whose Right of
    // 40 is exclusive.
    EXPECT_EQ(c->GetPixel(19, 70), clWhite);
    EXPECT_EQ(c->GetPixel(40, 70), clWhite);
}

TEST_F(TextTest, UpdateCurrentPositionAdvancesThePen) {
    // With TA_UPDATECP the x and y arguments are ignored: text starts at the pen, which then moves
    // on by the text width.
    c->SetTextAlign(TA_UPDATECP);
    c->MoveTo(5, 5);
    c->TextOut(0, 0, "abc");
    EXPECT_EQ(c->PenPos().X, 5 + c->TextWidth("abc"));
}

TEST_F(TextTest, TextIsThePaintersOwnPixelForPixelAcrossFontSwitches) {
    // The canvas keeps its texts shaped per font: what it draws, the first
    // time and from what it kept, switching through more fonts than it
    // keeps, is what the painter draws itself.
    struct Face { const char* name; int height; TFontStyles style; };
    const Face faces[] = {{"Arial", -11, 0},           {"Arial", -13, fsBold},
                          {"Times New Roman", -16, fsItalic}, {"Courier New", -12, fsUnderline},
                          {"Arial", -21, fsStrikeOut | fsBold}, {"Arial", -9, 0}};
    // Latin, accented and CJK letters, right-to-left, a zero-width space,
    // a byte that is no UTF-8, a replacement character, a tab, nothing.
    const char* texts[] = {"A",
                           "177",
                           "104007014",
                           "Score: 46/198, 23.2%",
                           "AVAWAV To ffi",
                           "\xc3\x9c" "n" "\xc3\xaf" "c" "\xc3\xb6" "d" "\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
                           "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc",
                           "\xe2\x80\x8b zero",
                           "x\xafy",
                           "\xef\xbf\xbd",
                           "a\tb",
                           ""};
    c->Brush()->SetStyle(bsClear);
    // The TColor is stored blue, green, red from the low byte, which is why the painter below uses
    // QColor(0x10, 0x20, 0x40).
    c->Font()->SetColor(TColor(0x402010));
    // The second round repeats every font and text, so drawing from kept shapes is compared as
    // well as first shaping.
    for (int round = 0; round < 2; ++round)
        for (const Face& face : faces)
            for (const char* text : texts) {
                // The font is set again before each text, so each draw switches font, even within
                // one face.
                c->Font()->SetName(face.name);
                c->Font()->SetHeight(face.height);
                c->Font()->SetStyle(face.style);
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(clWhite);
                c->FillRect(Rect(0, 0, 200, 100));
                c->Brush()->SetStyle(bsClear);
                c->TextOut(7, 30, text);
                QImage painted(200, 100, QImage::Format_RGB32);
                painted.fill(Qt::white);
                {
                    const QFont font = c->Font()->ToQFont();
                    QPainter p(&painted);
                    p.setFont(font);
                    p.setPen(QColor(0x10, 0x20, 0x40));
                    // The baseline sits at 30 plus the ascent because TextOut, with the default
                    // alignment, puts the cell's top at y.
                    p.drawText(QPoint(7, 30 + QFontMetrics(font).ascent()), QString::fromUtf8(text));
                }
                int differ = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 200; ++x) differ += c->Surface()->pixel(x, y) != painted.pixel(x, y);
                EXPECT_EQ(differ, 0) << face.name << " " << face.height << " style " << int(face.style) << " \""
                                     << text << "\" round " << round;
            }
}

// ------------------------------------------------------ kept shaped texts

namespace {

// A repaint of a grid: one text per cell, all different, drawn as a grid
// draws them on every paint.
std::vector<std::string> CellTexts(int count, std::size_t length = 0) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        // Row i / 30 + 1 and column i % 30 + 1; for example, i = 31 gives "R2C2". Padding with a
        // letter from i % 26 keeps the texts distinct, since their prefixes already differ.
        std::string t = "R" + std::to_string(i / 30 + 1) + "C" + std::to_string(i % 30 + 1);
        if (t.size() < length) t += std::string(length - t.size(), char('a' + i % 26));
        texts.push_back(t);
    }
    return texts;
}

void Repaint(TCanvas* c, const std::vector<std::string>& texts) {
    // Every text goes to the same spot: only shaping and the kept counts matter here, not the
    // picture.
    for (const std::string& t : texts) c->TextOut(2, 2, t);
}

// Pixels that differ between the text drawn by the canvas and by the
// painter itself.
int DifferFromPainter(TBitmap& bmp, const std::string& text) {
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
    c->Brush()->SetStyle(bsClear);
    // The canvas draws at (3, 20) with a transparent brush on white; the painter then draws the
    // same text in black with its top at the same y.
    c->TextOut(3, 20, text);
    QImage painted(bmp.Width(), bmp.Height(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        const QFont font = c->Font()->ToQFont();
        QPainter p(&painted);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(3, 20 + QFontMetrics(font).ascent()), QString::fromUtf8(text));
    }
    int differ = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) differ += c->Surface()->pixel(x, y) != painted.pixel(x, y);
    return differ;
}

}  // namespace

TEST_F(TextTest, RepaintsOfMoreTextsThanFitAtFirstShapeNoneAgain) {
    // Around and well past what the first budget holds: once a repaint has
    // come round, the next ones shape nothing again.
    for (int count : {1020, 1080, 3000}) {
        TBitmap grid;
        grid.SetSize(60, 20);
        TCanvas* g = grid.Canvas();
        g->Font()->SetName("Arial");
        g->Font()->SetHeight(-11);
        const std::vector<std::string> texts = CellTexts(count);
        Repaint(g, texts);
        // All texts differ, so the first repaint shapes each one once.
        EXPECT_EQ(g->ShapedTexts().Shaped, std::uint64_t(count)) << count;
        Repaint(g, texts);
        // Only the third repaint is compared with the second, which leaves the second free to
        // shape while what is kept settles.
        const TCanvas::TShapedTexts second = g->ShapedTexts();
        Repaint(g, texts);
        const TCanvas::TShapedTexts third = g->ShapedTexts();
        EXPECT_EQ(third.Shaped, second.Shaped) << count << " texts: shaped again on the third repaint";
        EXPECT_EQ(third.Texts, std::size_t(count));
        EXPECT_LE(third.Bytes, third.Budget);
        EXPECT_LE(third.Budget, TCanvas::kShapedTextBytesMost);
    }
}

TEST_F(TextTest, TextsDrawnOnEveryPaintStayWhileManyOthersPassThrough) {
    // A few texts drawn on every paint (headings) between ever new ones
    // (a grid scrolled page by page): the few are shaped once, and what is
    // kept stays within the first budget, in the process's own memory too.
    c->Font()->SetHeight(-11);
    const std::vector<std::string> headings = CellTexts(40);
    const std::size_t heapBefore = mallinfo2().uordblks;
    std::uint64_t drawn = 0;
    // 50 pages of 400 new cells each, 20,000 texts drawn once each, with the same 40 headings
    // before every page.
    for (int page = 0; page < 50; ++page) {
        Repaint(c, headings);
        std::vector<std::string> cells;
        for (int i = 0; i < 400; ++i) cells.push_back("p" + std::to_string(page) + "r" + std::to_string(i));
        Repaint(c, cells);
        drawn += cells.size();
    }
    const TCanvas::TShapedTexts kept = c->ShapedTexts();
    // Each cell is shaped once, and the headings only 40 times in all, so no heading was dropped
    // and shaped again.
    EXPECT_EQ(kept.Shaped, headings.size() + drawn);
    // Texts drawn once each do not raise the budget beyond kShapedTextBytesFirst.
    EXPECT_EQ(kept.Budget, TCanvas::kShapedTextBytesFirst);
    EXPECT_LE(kept.Bytes, kept.Budget);
    // 20,000 texts kept would take some 12 MB.
    const std::size_t heapAfter = mallinfo2().uordblks;
    // Heap growth, clamped at zero if the heap shrank, must stay within the first budget plus 2
    // MB.
    EXPECT_LT(heapAfter - std::min(heapAfter, heapBefore), TCanvas::kShapedTextBytesFirst + 2 * 1024 * 1024);
}

TEST_F(TextTest, RepaintsOfMoreTextsThanEverFitReuseTheKeptOnesWithTheSamePixels) {
    // Long texts, so that the most a font may keep is reached: what does
    // not fit is drawn by the painter, and what fits is drawn from what was
    // kept, not dropped just before it comes round again; either way with
    // the painter's own pixels.
    c->Font()->SetHeight(-11);
    c->Font()->SetColor(clBlack);
    // 1300 texts padded to 200 bytes each.
    const std::vector<std::string> texts = CellTexts(1300, 200);
    Repaint(c, texts);
    Repaint(c, texts);
    const TCanvas::TShapedTexts before = c->ShapedTexts();
    // Two repaints raise the budget to its most, which holds more than half of the texts but not
    // all.
    ASSERT_EQ(before.Budget, TCanvas::kShapedTextBytesMost);
    ASSERT_LT(before.Texts, texts.size());
    ASSERT_GT(before.Texts, texts.size() / 2);
    std::size_t fromKept = 0, differing = 0;
    for (const std::string& t : texts) {
        const std::uint64_t shaped = c->ShapedTexts().Shaped;
        differing += DifferFromPainter(bmp, t) != 0;
        // A draw counts as coming from what was kept when Shaped does not change. Exactly the kept
        // texts must be drawn that way, and the count kept must stay the same after the pass.
        fromKept += c->ShapedTexts().Shaped == shaped;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(fromKept, before.Texts);
    const TCanvas::TShapedTexts after = c->ShapedTexts();
    EXPECT_EQ(after.Texts, before.Texts);
    EXPECT_LE(after.Bytes, TCanvas::kShapedTextBytesMost);
}

// ------------------------------------------------------------- pictures

namespace {
std::string TempPath(const std::string& name) {
    // The process id keeps runs that happen at the same time from sharing files.
    return (std::filesystem::temp_directory_path() / ("gui_test_" + std::to_string(::getpid()) + "_" + name))
        .string();
}
}  // namespace

TEST(Pictures, BitmapFileRoundTripKeepsPixels) {
    TBitmap b;
    b.SetSize(7, 5);
    b.Canvas()->Pixels[0][0] = clRed;
    // The index is [x][y], so this is the bottom-right corner of the 7 by 5 bitmap.
    b.Canvas()->Pixels[6][4] = RGB(1, 2, 3);
    std::string path = TempPath("a.bmp");
    b.SaveToFile(path);
    TBitmap l;
    l.LoadFromFile(path);
    EXPECT_EQ(l.Width(), 7);
    EXPECT_EQ(l.Height(), 5);
    EXPECT_EQ(TColor(l.Canvas()->Pixels[0][0]), clRed);
    EXPECT_EQ(TColor(l.Canvas()->Pixels[6][4]), RGB(1, 2, 3));
    // Pixels never set in a new bitmap read as white.
    EXPECT_EQ(TColor(l.Canvas()->Pixels[3][3]), clWhite);
    std::remove(path.c_str());
}

TEST(Pictures, BitmapFileWithoutItsPixelRowsIsRefused) {
    TBitmap small;
    small.SetSize(4, 3);
    std::vector<std::uint8_t> bytes = small.SaveToBytes();
    TBitmap back;
    // Loading the saved 4 by 3 bitmap first proves the bytes valid, so only the patched header
    // causes the refusal below.
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Height(), 3);
    // The header claims eight million rows; the file holds three.
    bytes[22] = 0x03;
    bytes[23] = 0x00;
    bytes[24] = 0x7A;
    try {
        back.LoadFromBytes(bytes);
        FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "Bitmap image is truncated: its pixel rows are missing");
    }
    // A refused load leaves the previous image as it was.
    EXPECT_EQ(back.Height(), 3);
}

TEST(Pictures, JpegClaimingMorePixelsThanAllowedIsRefusedBeforeDecoding) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(0xFF204080u);
    std::vector<std::uint8_t> bytes = EncodeJpeg(img, 75, false, false);
    // The frame header's height and width become 65,000 each: 17 GB of
    // pixels from a file of a few hundred bytes.
    std::size_t sof = 0;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bytes.size());
    for (std::size_t at : {sof + 5, sof + 7}) {
        bytes[at] = 65000 >> 8;
        bytes[at + 1] = 65000 & 0xFF;
    }
    try {
        // The image is refused from the header's dimensions alone, and the message names them.
        DecodeJpeg(bytes);
        FAIL() << "decoded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "JPEG error: image too large (65000 x 65000 pixels)");
    }
}

TEST(Pictures, JpegRoundTripThroughLibjpeg) {
    TBitmap b;
    b.SetSize(32, 16);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 0, 16, 16));
    b.Canvas()->Brush()->SetColor(clBlue);
    b.Canvas()->FillRect(Rect(16, 0, 32, 16));
    TJPEGImage j;
    j.Assign(&b);
    // Quality 95 keeps both halves close to pure red and pure blue after the round trip.
    j.SetCompressionQuality(95);
    std::string path = TempPath("a.jpg");
    j.SaveToFile(path);
    TPicture pic;
    pic.LoadFromFile(path);
    // TPicture chooses the graphic class from the file: here TJPEGImage.
    ASSERT_NE(dynamic_cast<TJPEGImage*>(pic.Graphic()), nullptr);
    EXPECT_EQ(pic.Width(), 32);
    EXPECT_EQ(pic.Height(), 16);
    TBitmap out;
    out.Assign(pic.Graphic());
    // Samples lie well inside each half, away from the colour edge, where compression blurs.
    TColor left = out.Canvas()->GetPixel(4, 8), right = out.Canvas()->GetPixel(28, 8);
    EXPECT_GT(GetRValue(left), 220);
    EXPECT_LT(GetBValue(left), 40);
    EXPECT_GT(GetBValue(right), 220);
    EXPECT_LT(GetRValue(right), 40);
    // Lower quality, smaller file.
    TJPEGImage low;
    low.Assign(&b);
    low.SetCompressionQuality(10);
    EXPECT_LT(low.SaveToBytes().size(), j.SaveToBytes().size());
    std::remove(path.c_str());
}

TEST(Pictures, BadFilesRaiseClearErrors) {
    TJPEGImage j;
    // A start-of-image marker with nothing valid after it, and a BMP signature with no header, are
    // both refused. A .gif name raises EInvalidGraphic, while a missing .bmp raises EFOpenError.
    EXPECT_THROW(j.LoadFromBytes({0xFF, 0xD8, 0x00, 0x01, 0x02}), EInvalidGraphic);
    TBitmap b;
    EXPECT_THROW(b.LoadFromBytes({'B', 'M', 0, 0}), EInvalidGraphic);
    TPicture p;
    EXPECT_THROW(p.LoadFromFile("picture.gif"), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromFile(TempPath("missing.bmp")), EFOpenError);
}

TEST(Pictures, StretchDrawAndTransparentBitmaps) {
    TBitmap glyph;
    glyph.SetSize(2, 2);
    glyph.Canvas()->Pixels[0][0] = clRed;  // bottom-left stays white: transparent
    TBitmap dst;
    dst.SetSize(10, 10);
    dst.Canvas()->Brush()->SetColor(clBlue);
    dst.Canvas()->FillRect(Rect(0, 0, 10, 10));
    // Drawn transparent, the glyph's red pixel lands at (3, 3) while its white pixels let the blue
    // show through, as at (4, 4).
    glyph.SetTransparent(true);
    dst.Canvas()->Draw(3, 3, &glyph);
    EXPECT_EQ(dst.Canvas()->GetPixel(3, 3), clRed);
    EXPECT_EQ(dst.Canvas()->GetPixel(4, 4), clBlue);
    glyph.SetTransparent(false);
    // Stretching 2 by 2 onto 4 by 4 makes each source pixel a 2 by 2 block, so (3, 3) takes source
    // pixel (1, 1), which is white, and (4, 4) lies outside.
    dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &glyph);
    EXPECT_EQ(dst.Canvas()->GetPixel(3, 3), clWhite);
    EXPECT_EQ(dst.Canvas()->GetPixel(4, 4), clBlue);
    // Copy modes: source invert twice restores.
    TBitmap other;
    other.SetSize(10, 10);
    other.Canvas()->Brush()->SetColor(clYellow);
    other.Canvas()->FillRect(Rect(0, 0, 10, 10));
    QImage before = dst.ToImage();
    dst.Canvas()->SetCopyMode(cmSrcInvert);
    dst.Canvas()->CopyRect(Rect(0, 0, 10, 10), other.Canvas(), Rect(0, 0, 10, 10));
    // cmSrcInvert XORs the source into the destination: a blue pixel becomes blue ^ yellow, and a
    // second XOR with the same source gives the first image back.
    EXPECT_EQ(dst.Canvas()->GetPixel(8, 8), TColor(ColorToRGB(clBlue) ^ ColorToRGB(clYellow)));
    dst.Canvas()->CopyRect(Rect(0, 0, 10, 10), other.Canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(dst.ToImage(), before);
}
