/*
 * Tests the default rendering in TdeCustomDocumentEngine by capturing what it hands to the
 * per-format hooks. TCaptureEngine sets up a 1000 x 300 pixel page with margins 10/20/30/40,
 * giving a body 970 wide and 230 high that starts at (10, 30). It records text items and bitmaps,
 * and it either counts rectangles and lines or, when built with false, passes them to the base
 * class, which turns them into bitmaps. The tests trace tables across pages, paragraph alignment,
 * text boxes, clipping, shape bitmaps cut to the page, format conversions, image placement and
 * page ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "docexport/deCstDocEng.h"
#include "docexport/deUtils.h"
#include "platform/gui/Bitmap.h"

#include <QPainter>

namespace {

// One captured text item: the page current when it was rendered, its position and its first line
// only.
struct TextOutput {
    int Page;
    double X, Y;
    std::string Text;
};
// One captured bitmap: its size and position, plus a copy of its pixels, since the engine's bitmap
// may not outlive the call.
struct BitmapOutput {
    int Width, Height;
    double X, Y;
    QImage Image;
};

// Keeps what the default rendering hands to the format: text items,
// rectangles, lines and bitmaps.
class TCaptureEngine : public TdeCustomDocumentEngine {
public:
    // With captureShapes false, rectangles and lines go to the base class, so they reach
    // RenderBitmap instead of being counted.
    explicit TCaptureEngine(bool captureShapes = true) : TdeCustomDocumentEngine(nullptr), shapes_(captureShapes) {
        Preferences()->SetShowSetupDialog(false);
        Preferences()->SetOpenAfterCreate(false);
        SetMeasurementUnit(muPixels);
        Page()->SetPaperSize(Custom);
        Page()->SetWidth(1000);
        Page()->SetHeight(300);
        Page()->SetLeftMargin(10);
        Page()->SetRightMargin(20);
        Page()->SetTopMargin(30);
        Page()->SetBottomMargin(40);
    }
    std::vector<TextOutput> Texts;
    std::vector<BitmapOutput> Bitmaps;
    int Rectangles = 0, Lines = 0;

    void RenderText(TdeTextItem* item) override {
        // Only Lines[0] is kept, so the tests see a single line per text item.
        Texts.push_back({CurrentPage(), item->X, item->Y, item->Lines[0]});
    }
    void RenderRectangle(const TPen& pen, const TBrush* brush, double x1, double y1, double x2,
                         double y2) override {
        if (!shapes_) return TdeCustomDocumentEngine::RenderRectangle(pen, brush, x1, y1, x2, y2);
        ++Rectangles;
    }
    void RenderLine(const TPen& pen, double x1, double y1, double x2, double y2) override {
        if (!shapes_) return TdeCustomDocumentEngine::RenderLine(pen, x1, y1, x2, y2);
        ++Lines;
    }
    void RenderBitmap(TBitmap* bitmap, double x, double y) override {
        Bitmaps.push_back({bitmap->Width(), bitmap->Height(), x, y, bitmap->ToImage()});
    }
    // The height of "W" in the engine's font, used as the line height in the expected positions.
    double L() { return TextExtent("W", *Font()).cy; }

private:
    bool shapes_;
};

// Keeps the captured texts of one page in their rendering order.
std::vector<TextOutput> OnPage(const std::vector<TextOutput>& all, int page) {
    std::vector<TextOutput> out;
    for (const auto& t : all)
        if (t.Page == page) out.push_back(t);
    return out;
}

}  // namespace

TEST(DefaultRendering, TableOverThreePagesWithTitles) {
    TCaptureEngine e;
    TdeTableSettings ts;
    ts.ShowTitles = true;
    ts.SetTitleHeight(20);
    e.SetTableSettings(ts);
    e.BeginDoc();
    auto cols = e.BeginTable(0, 0, 2);
    cols[0]->SetWidth(50);
    cols[0]->Title = "A";
    cols[1]->SetWidth(60);
    cols[1]->Title = "B";
    for (int r = 0; r < 5; ++r) {
        e.NewRow(100);
        e.TableCellText(0, "r" + std::to_string(r));
        if (r == 0) {
            e.TableCellText(1, "x");
            // This second item for column 0 of row 0 does not appear, which is why page 1 holds 5
            // texts rather than 6.
            e.TableCellText(0, "second");  // a second item of the same column is not shown
        }
    }
    e.EndTable();
    ASSERT_EQ(e.PageCount(), 3);
    e.EndDoc();

    const double l = e.L();
    // The title row is as tall as the larger of the set 20 and one line, so a title row never
    // clips its text.
    const double title = std::max(20.0, l);
    auto p1 = OnPage(e.Texts, 1);
    // The body is 230 high and the rows are 100 each, so page 1 holds the title and rows 0 and 1
    // (title + 200, given the title is at most 30), page 2 holds rows 2 and 3, and page 3 holds
    // row 4.
    ASSERT_EQ(p1.size(), 5u);
    // Title row first, then rows 0 and 1 below it; the table starts at the
    // margins (10, 30).
    EXPECT_EQ(p1[0].Text, "A");
    EXPECT_DOUBLE_EQ(p1[0].X, 10);
    EXPECT_DOUBLE_EQ(p1[0].Y, 30);
    EXPECT_EQ(p1[1].Text, "B");
    // Column B starts at 10 + 50, the left margin plus column A's width.
    EXPECT_DOUBLE_EQ(p1[1].X, 60);
    EXPECT_EQ(p1[2].Text, "r0");
    EXPECT_DOUBLE_EQ(p1[2].Y, 30 + title);
    EXPECT_EQ(p1[3].Text, "x");
    EXPECT_DOUBLE_EQ(p1[3].X, 60);
    EXPECT_EQ(p1[4].Text, "r1");
    EXPECT_DOUBLE_EQ(p1[4].Y, 30 + title + 100);
    // Later pages start at the body top without titles.
    auto p2 = OnPage(e.Texts, 2);
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(p2[0].Text, "r2");
    EXPECT_DOUBLE_EQ(p2[0].Y, 30);
    EXPECT_EQ(p2[1].Text, "r3");
    EXPECT_DOUBLE_EQ(p2[1].Y, 130);
    auto p3 = OnPage(e.Texts, 3);
    ASSERT_EQ(p3.size(), 1u);
    EXPECT_EQ(p3[0].Text, "r4");
    EXPECT_DOUBLE_EQ(p3[0].Y, 30);
    // Every cell (2 titles + 5 rows x 2 columns) gets a background and four
    // frame lines.
    EXPECT_EQ(e.Rectangles, 12);
    EXPECT_EQ(e.Lines, 48);
}

TEST(DefaultRendering, TableColumnsBeyondTheAreaAreSkipped) {
    TCaptureEngine e;
    e.BeginDoc();
    auto cols = e.BeginTable(0, 0, 3);
    // Column 1 spans 610 to 1210 and still appears, while column 2, which starts at 1210, is
    // dropped, leaving 2 texts and 2 rectangles.
    for (auto* c : cols) c->SetWidth(600);  // the area is 970 wide
    e.NewRow(30);
    for (int c = 0; c < 3; ++c) e.TableCellText(c, "c" + std::to_string(c));
    e.EndTable();
    e.EndDoc();
    ASSERT_EQ(e.Texts.size(), 2u);
    EXPECT_EQ(e.Texts[1].Text, "c1");
    EXPECT_DOUBLE_EQ(e.Texts[1].X, 610);
    EXPECT_EQ(e.Rectangles, 2);
}

TEST(DefaultRendering, ParagraphLinesAlignedAndSpaced) {
    TCaptureEngine e;
    TdeParagraphItem p;
    p.X = 10;
    p.Y = 50;
    p.Width = 200;
    p.Font.Assign(*e.Font());
    p.Lines.Add("ab");
    p.Lines.Add("cd");
    p.Formatting.SetFirstLineIndent(15);
    p.Formatting.SetLeftIndent(5);
    p.Formatting.LineSpacing = 1.5;
    const double l = e.L();
    // Line widths are measured in the paragraph's own font, since alignment depends on them.
    const double wab = e.TextExtent("ab", p.Font).cx, wcd = e.TextExtent("cd", p.Font).cx;

    struct Case {
        TdeHAlignment Align;
        // Expected x of the first line (X0) and the second line (X1). The first line has 200 - 15
        // wide to fit into, after its extra indent. For example, left alignment gives 10 + 5 + 15
        // = 30 and 10 + 5 = 15.
        double X0, X1;
    } cases[] = {
        {haLeft, 10 + 5 + 15, 10 + 5},
        {haRight, 10 + 5 + 15 + (200 - 15 - wab), 10 + 5 + (200 - wcd)},
        {haCenter, 10 + 5 + 15 + (200 - 15 - wab) / 2, 10 + 5 + (200 - wcd) / 2},
    };
    for (const auto& c : cases) {
        e.Texts.clear();
        p.Formatting.Alignment = c.Align;
        e.RenderParagraph(&p);
        ASSERT_EQ(e.Texts.size(), 2u);
        EXPECT_DOUBLE_EQ(e.Texts[0].X, c.X0) << c.Align;
        EXPECT_DOUBLE_EQ(e.Texts[0].Y, 50);
        EXPECT_DOUBLE_EQ(e.Texts[1].X, c.X1) << c.Align;
        // Lines are l * 1.5 apart, matching LineSpacing 1.5.
        EXPECT_DOUBLE_EQ(e.Texts[1].Y, 50 + l * 1.5);
    }
    // Justified: every line but the last is widened to the available width.
    e.Texts.clear();
    p.Lines.Put(0, "a b");
    p.Formatting.Alignment = haJustify;
    e.RenderParagraph(&p);
    ASSERT_EQ(e.Texts.size(), 2u);
    // Justification adds characters to "a b", so the first line grows longer than 3 characters,
    // while the last line stays unchanged.
    EXPECT_GT(e.Texts[0].Text.size(), 3u);
    EXPECT_EQ(e.Texts[1].Text, "cd");
}

TEST(DefaultRendering, TextBoxShowsOnlyTheLinesThatFit) {
    TCaptureEngine e;
    TdeTextBoxItem box;
    box.Font.Assign(*e.Font());
    const double l = e.L();
    box.X = 100;
    box.Y = 200;
    box.Width = 300;
    // A height of 2.4 lines fits two whole lines; a third would need 3 lines.
    box.Height = 2.4 * l;
    for (int i = 0; i < 5; ++i) box.Lines.Add("line" + std::to_string(i));
    box.Frame.DrawTop = box.Frame.DrawBottom = false;
    e.RenderTextBox(&box);
    ASSERT_EQ(e.Texts.size(), 2u);
    EXPECT_DOUBLE_EQ(e.Texts[0].Y, 200);
    EXPECT_DOUBLE_EQ(e.Texts[1].Y, 200 + l);
    // With the top and bottom frame sides off, only two lines are drawn, and the single rectangle
    // is the background.
    EXPECT_EQ(e.Lines, 2);  // left and right sides only
    EXPECT_EQ(e.Rectangles, 1);
    EXPECT_EQ(box.Brush.Style(), bsSolid);  // the item is left as recorded

    // Bottom alignment puts the last fitting line at the bottom edge.
    e.Texts.clear();
    box.VAlign = vaBottom;
    e.RenderTextBox(&box);
    ASSERT_EQ(e.Texts.size(), 2u);
    // With bottom alignment, the two fitting lines end at 200 + 2.4l, so the first one starts at
    // 200 + 0.4l.
    EXPECT_DOUBLE_EQ(e.Texts[0].Y, 200 + 2.4 * l - 2 * l);
}

TEST(DefaultRendering, ClippedTextMovesToTheClipLeft) {
    TCaptureEngine e;
    TdeTextItem t;
    t.Font.Assign(*e.Font());
    t.Lines.Add("abc");
    t.X = 10;
    t.Y = 10;
    t.SetClipped(true);
    t.ClipRect = {50, 0, 200, 100};
    // Calls the base RenderText directly, bypassing the capture override, so that the item's own X
    // is changed.
    e.TdeCustomDocumentEngine::RenderText(&t);
    EXPECT_DOUBLE_EQ(t.X, 50);
    TdeTextItem empty;
    empty.Font.Assign(*e.Font());
    empty.Lines.Add("");
    empty.X = 10;
    empty.SetClipped(true);
    empty.ClipRect = {50, 0, 200, 100};
    e.TdeCustomDocumentEngine::RenderText(&empty);
    // Empty text stays where it was, even though it is clipped.
    EXPECT_DOUBLE_EQ(empty.X, 10);
}

TEST(DefaultRendering, ShapesBecomeTransparentBitmaps) {
    TCaptureEngine e(false);
    TPen pen;
    pen.SetColor(clBlack);
    TBrush red;
    red.SetColor(clRed);

    // The base RenderLine turns the line into a bitmap whose corner is the line's start point.
    e.RenderLine(pen, 10, 20, 10, 80);  // a vertical line has no width
    ASSERT_EQ(e.Bitmaps.size(), 1u);
    EXPECT_EQ(e.Bitmaps[0].Width, 0);
    EXPECT_DOUBLE_EQ(e.Bitmaps[0].X, 10);
    EXPECT_DOUBLE_EQ(e.Bitmaps[0].Y, 20);

    e.RenderRectangle(pen, &red, 25, 15, 5, 5);  // corners in any order
    ASSERT_EQ(e.Bitmaps.size(), 2u);
    const auto& r = e.Bitmaps[1];
    // The corners are put in order: from (25, 15) and (5, 5) the box is 20 by 10 at (5, 5). Its
    // inside is the brush colour and its corner pixel is the pen colour.
    EXPECT_EQ(r.Width, 20);
    EXPECT_EQ(r.Height, 10);
    EXPECT_DOUBLE_EQ(r.X, 5);
    EXPECT_DOUBLE_EQ(r.Y, 5);
    EXPECT_EQ(FromQColor(r.Image.pixelColor(10, 5)), clRed);
    EXPECT_EQ(FromQColor(r.Image.pixelColor(0, 0)), clBlack);

    e.RenderPolygon({{10, 10}, {30, 10}, {20, 40}}, &red, pen, true);
    ASSERT_EQ(e.Bitmaps.size(), 3u);
    // The points span 20 by 30, and the bitmap is 2 pixels larger each way, while X stays at the
    // smallest x.
    EXPECT_EQ(e.Bitmaps[2].Width, 22);
    EXPECT_EQ(e.Bitmaps[2].Height, 32);
    EXPECT_DOUBLE_EQ(e.Bitmaps[2].X, 10);

    // A shape item goes through the dispatch by type.
    TdeShapeItem ellipse;
    ellipse.ShapeType = stEllipse;
    ellipse.Points = {{100, 100}, {140, 120}};
    e.RenderShape(&ellipse);
    ASSERT_EQ(e.Bitmaps.size(), 4u);
    // The ellipse's two points give its 40 by 20 box.
    EXPECT_EQ(e.Bitmaps[3].Width, 40);
    EXPECT_EQ(e.Bitmaps[3].Height, 20);

    // Coordinates far beyond any page (a recorded picture may hold them)
    // give a bitmap clipped to 4096 pixels a side, not one of their size.
    e.RenderRectangle(pen, &red, -1e12, 0, 1e12, 50);
    e.RenderPolygon({{0, 0}, {3e9, 10}, {0, 3e9}}, &red, pen, true);
    ASSERT_EQ(e.Bitmaps.size(), 6u);
    // The rectangle is 2e12 wide but 50 high, so only the width is capped at 4096, and its middle
    // is still filled red.
    EXPECT_EQ(e.Bitmaps[4].Width, 4096);
    EXPECT_EQ(e.Bitmaps[4].Height, 50);
    EXPECT_EQ(FromQColor(e.Bitmaps[4].Image.pixelColor(100, 25)), clRed);
    EXPECT_EQ(e.Bitmaps[5].Width, 4096);
    EXPECT_EQ(e.Bitmaps[5].Height, 4096);
}

namespace {

// The bitmaps handed to the format laid on a white page of the capture
// engine's size (their white is their transparent colour).
QImage LaidOnPage(const std::vector<BitmapOutput>& bitmaps) {
    // Matches the capture page's 1000 x 300 size, so that bitmaps laid at their X and Y show what
    // a page would.
    QImage page(1000, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    for (const auto& b : bitmaps) painter.drawImage(QPointF(b.X, b.Y), b.Image);
    return page;
}

}  // namespace

TEST(DefaultRendering, ShapesOnAPageAreCutToItAndShowWhatTheyShowedDrawnWhole) {
    TPen pen;
    pen.SetColor(clBlack);
    pen.SetWidth(3);
    TBrush red;
    red.SetColor(clRed);
    auto draw = [&](TCaptureEngine& e) {
        e.RenderEllipse(pen, &red, -150, -60, 250, 200);                            // over the top-left corner
        e.RenderPie(pen, &red, {{700, 200}, {1150, 420}, {1100, 200}, {700, 300}});  // over the bottom-right
        e.RenderPolygon({{900, 20}, {1100, 60}, {950, 120}}, &red, pen, true);        // over the right edge
        e.RenderPolyBezier({{-40, 250}, {60, 150}, {160, 350}, {300, 260}}, pen);     // over the left edge
    };
    // With no BeginDoc there is no page, so each shape's bitmap covers its whole box; cut, by
    // contrast, renders on page 1 and must clip.
    TCaptureEngine whole(false);  // outside a page: bitmaps of the shapes' whole boxes
    draw(whole);
    TCaptureEngine cut(false);
    cut.BeginDoc();
    draw(cut);
    ASSERT_EQ(cut.Bitmaps.size(), 4u);
    for (const auto& b : cut.Bitmaps) {
        EXPECT_GE(b.X, 0);
        EXPECT_GE(b.Y, 0);
        EXPECT_LE(b.X + b.Width, 1000);
        EXPECT_LE(b.Y + b.Height, 300);
    }
    // The ellipse from (-150, -60) to (250, 200) is cut to the part from (0, 0) to (250, 200).
    EXPECT_EQ(cut.Bitmaps[0].Width, 250);
    EXPECT_EQ(cut.Bitmaps[0].Height, 200);
    // Clipping must not change a single visible pixel compared with the uncut bitmaps.
    EXPECT_TRUE(LaidOnPage(cut.Bitmaps) == LaidOnPage(whole.Bitmaps));

    // Far beyond the page nothing is drawn; across it, the part on the page.
    cut.Bitmaps.clear();
    cut.RenderPolygon({{1e9, 1e9}, {2e9, 1e9}, {1e9, 2e9}}, &red, pen, true);
    cut.RenderRectangle(pen, &red, -1e12, 100, 1e12, 150);
    ASSERT_EQ(cut.Bitmaps.size(), 2u);
    // A polygon that lies wholly off the page still yields one bitmap, but it has zero area.
    EXPECT_EQ(cut.Bitmaps[0].Width * cut.Bitmaps[0].Height, 0);
    const auto& band = cut.Bitmaps[1];
    // The band keeps the page's full 1000 width at y 100 to 150. Its top row is the pen colour and
    // its middle is the brush colour.
    EXPECT_EQ(band.Width, 1000);
    EXPECT_EQ(band.Height, 50);
    EXPECT_DOUBLE_EQ(band.X, 0);
    EXPECT_DOUBLE_EQ(band.Y, 100);
    EXPECT_EQ(FromQColor(band.Image.pixelColor(500, 25)), clRed);
    EXPECT_EQ(FromQColor(band.Image.pixelColor(500, 0)), clBlack);
    cut.EndDoc();
}

TEST(DefaultRendering, ConversionsForFormats) {
    TCaptureEngine e;
    TBitmap one;
    one.SetSize(3, 1);
    auto jpeg = e.BitmapToJpegStream(&one, 80);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(jpeg->Size()));
    jpeg->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    QImage decoded = DecodeJpeg(bytes);
    EXPECT_EQ(decoded.width(), 3);
    // A 3x1 bitmap decodes as 3x2, because one-pixel-high pictures are doubled.
    EXPECT_EQ(decoded.height(), 2);  // one-pixel-high pictures are doubled

    TdeTextItem t;
    t.Font.Assign(*e.Font());
    t.Lines.Add("Up");
    t.X = 100;
    t.Y = 100;
    t.Rotation = 90;
    auto bmp = e.TextItemToBitmap(&t);
    const TSize size = e.TextExtent("Up", t.Font);
    EXPECT_EQ(bmp->Width(), size.cy);  // a quarter turn swaps the sides
    EXPECT_EQ(bmp->Height(), size.cx);
    EXPECT_TRUE(bmp->Transparent());
}

TEST(DefaultRendering, ImageItemToBitmapPlacesTheGraphic) {
    TCaptureEngine e;
    e.BeginDoc();
    TBitmap red;
    red.SetSize(10, 6);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect(0, 0, 10, 6));
    TdeImageItem item;
    item.ImageIndex = e.RegisterImage(&red, true);
    ASSERT_GE(item.ImageIndex, 0);
    item.Width = 20;
    item.Height = 12;
    item.BoxRect = {0, 0, 20, 12};
    item.Brush.SetColor(clBlue);

    struct Case {
        const char* Name;
        bool Stretch, Center;
        int W, H;
        TPoint RedAt, BlueAt;
    } cases[] = {
        {"as is", false, false, 20, 12, {0, 0}, {15, 10}},
        {"centred", false, true, 20, 12, {5, 3}, {1, 1}},
        {"stretched", true, false, 20, 12, {19, 11}, {-1, -1}},
    };
    for (const auto& c : cases) {
        item.Settings.Stretch = c.Stretch;
        item.Settings.Center = c.Center;
        auto bmp = e.ImageItemToBitmap(&item);
        EXPECT_EQ(bmp->Width(), c.W) << c.Name;
        EXPECT_EQ(bmp->Height(), c.H) << c.Name;
        EXPECT_EQ(bmp->Canvas()->GetPixel(c.RedAt.X, c.RedAt.Y), clRed) << c.Name;
        if (c.BlueAt.X >= 0) { EXPECT_EQ(bmp->Canvas()->GetPixel(c.BlueAt.X, c.BlueAt.Y), clBlue) << c.Name; }
    }
    // An item claiming a kilometre (a hostile picture record once asked for
    // a bitmap of 100 TB) gets one no larger than a page at screen
    // resolution, well under 2000 pixels a side.
    item.Width = item.Height = 4e6;
    item.BoxRect = {0, 0, 4e6, 4e6};
    for (const bool stretch : {true, false}) {
        item.Settings.Stretch = stretch;
        item.Settings.Center = false;
        auto bmp = e.ImageItemToBitmap(&item);
        EXPECT_GT(bmp->Width(), 0) << stretch;
        EXPECT_LT(bmp->Width(), 2000) << stretch;
        EXPECT_LT(bmp->Height(), 2000) << stretch;
        EXPECT_EQ(bmp->Canvas()->GetPixel(0, 0), clRed) << stretch;
    }
    e.EndDoc();
}

TEST(DefaultRendering, TableOfAPageOutsideTheRangeDoesNotStandInForTheNext) {
    TCaptureEngine e;
    // Only page 2 is rendered, so the first table, on page 1, must produce no output and must not
    // stand in for the second table.
    e.SetPagesToRender("2");
    e.BeginDoc();
    auto a = e.BeginTable(0, 0, 1);
    a[0]->SetWidth(300);
    e.NewRow(20);
    e.TableCellText(0, "first table");
    e.EndTable();
    e.NewPage();
    auto b = e.BeginTable(0, 0, 1);
    b[0]->SetWidth(300);
    e.NewRow(20);
    e.TableCellText(0, "second table");
    e.EndTable();
    e.EndDoc();
    ASSERT_EQ(e.Texts.size(), 1u);
    EXPECT_EQ(e.Texts[0].Text, "second table");
}
