/*
 * Tests the metafile interpreter by building metafiles record by record with the emftest builder,
 * or by drawing on a metafile canvas, then playing them into a TItemEngine and checking the page
 * items that come back: their type, points, pen, brush, font and pictures. Each TItemEngine sets
 * up its page and begins a document in its constructor, so most tests make a fresh one. Its Play
 * returns only the items added by that one playback, and Of filters any item list by class.
 * Further tests cover the recording canvas, whose drawing becomes items only when a page closes,
 * rich-text rendering across pages, and the RTF engine's option to keep a metafile whole as one
 * picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "docexport/deCstDocEng.h"
#include "docexport/deMetafile.h"
#include "docexport/deDocEngIntf.h"
#include "docexport/deRTFEng.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/gui/RichText.h"
#include "platform/gui/StdCtrls.h"
#include "docexport/tests/EngineTestSupport.h"
#include "platform/gui/tests/MetafileBuilder.h"

// The metafile interpreter: metafiles built record by record become page
// items. The engine works in pixels on an 800 x 600 page without margins,
// so item coordinates are the metafile's own plus the offset played at.

namespace {

using namespace emftest;

// Log engine fixed to pixel units on an 800 by 600 custom page with no margins, so item
// coordinates can be compared directly with record coordinates.
class TItemEngine : public TLogEngine {
public:
    TItemEngine() {
        SetMeasurementUnit(muPixels);
        Page()->SetPaperSize(Custom);
        Page()->SetWidth(800);
        Page()->SetHeight(600);
        // Applies the same zero to all four margin setters through pointers to members of
        // TdePageSettings.
        for (auto m : {&TdePageSettings::SetLeftMargin, &TdePageSettings::SetRightMargin,
                       &TdePageSettings::SetTopMargin, &TdePageSettings::SetBottomMargin})
            (Page()->*m)(0);
        // The document is begun here and ended in the destructor, so an instance can take items as
        // soon as it exists.
        BeginDoc();
    }
    ~TItemEngine() override { EndDoc(); }
    // Plays the bytes at (x, y) and returns the items added.
    TdeItemList Play(const std::vector<std::uint8_t>& data, double x = 0, double y = 0) {
        // Noting the item count first lets the returned list hold only this playback's items, even
        // on an engine that has already played other metafiles.
        const std::size_t before = GraphicItems().size();
        TMetafile mf;
        mf.LoadFromBytes(data);
        PlayMetafileAt(mf, x, y);
        // The result holds the same item pointers as the tail of GraphicItems, from index `before`
        // to the end.
        return TdeItemList(GraphicItems().begin() + std::ptrdiff_t(before), GraphicItems().end());
    }
    template <class T>
    std::vector<T*> Of(const TdeItemList& items) {
        // Keeps the input order, so index 0 is the first item of that class played; dynamic_cast
        // also admits subclasses of T and skips every other item.
        std::vector<T*> out;
        for (auto* i : items)
            if (auto* t = dynamic_cast<T*>(i)) out.push_back(t);
        return out;
    }
};

// Turns a brace list of (x, y) pairs into TdePoints in the same order, so expectations read as
// coordinate lists.
TdePoints Pts(std::initializer_list<std::pair<double, double>> p) {
    TdePoints out;
    for (auto& q : p) out.push_back({q.first, q.second});
    return out;
}

}  // namespace

TEST(MetafileInterpreter, CanvasDrawingComesBackAsItems) {
    TMetafile mf;
    mf.SetWidth(300);
    mf.SetHeight(200);
    TBitmap picture;
    picture.SetSize(4, 3);
    {
        // The canvas is confined to this block, so its lifetime ends before mf is played below.
        TMetafileCanvas c(&mf);
        c.Pen()->SetColor(clRed);
        c.Brush()->SetColor(clYellow);
        c.Rectangle(10, 20, 110, 70);
        c.Ellipse(0, 0, 50, 40);
        c.MoveTo(5, 5);
        c.LineTo(95, 5);
        c.Polygon({{0, 100}, {50, 150}, {100, 100}});
        c.Font()->SetName("Arial");
        c.Font()->SetSize(12);
        c.Font()->SetStyle(fsBold);
        c.Font()->SetColor(clBlue);
        // The clear brush is set before TextOut, which is why the text item's brush is expected to
        // be bsClear while the rectangle's stays yellow.
        c.Brush()->SetStyle(bsClear);
        c.TextOut(30, 160, "Scores");
        c.StretchDraw(TRect(200, 100, 280, 160), &picture);
    }
    TItemEngine e;
    // Every expected coordinate below is the canvas coordinate plus (100, 50).
    e.PlayMetafileAt(mf, 100, 50);
    auto shapes = e.Of<TdeShapeItem>(e.GraphicItems());
    // Four shapes in drawing order: the rectangle, the ellipse, the line made from MoveTo and
    // LineTo, and the polygon.
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0]->ShapeType, stRectangle);
    // Corners (10, 20) and (110, 70) shifted by (100, 50) give (110, 70) and (210, 120).
    EXPECT_EQ(shapes[0]->Points, Pts({{110, 70}, {210, 120}}));
    EXPECT_EQ(shapes[0]->Pen.Color(), clRed);
    EXPECT_EQ(shapes[0]->Brush->Color(), clYellow);
    EXPECT_EQ(shapes[1]->ShapeType, stEllipse);
    EXPECT_EQ(shapes[2]->ShapeType, stLine);
    // MoveTo (5, 5) and LineTo (95, 5) give one line from (105, 55) to (195, 55).
    EXPECT_EQ(shapes[2]->Points, Pts({{105, 55}, {195, 55}}));
    EXPECT_EQ(shapes[3]->ShapeType, stPolygon);
    EXPECT_EQ(shapes[3]->Points, Pts({{100, 150}, {150, 200}, {200, 150}}));
    auto texts = e.Of<TdeTextItem>(e.GraphicItems());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Lines[0], "Scores");
    EXPECT_TRUE(texts[0]->FromMetafile);
    EXPECT_EQ(texts[0]->Font.Name(), "Arial");
    EXPECT_EQ(texts[0]->Font.Size(), 12);
    EXPECT_TRUE(texts[0]->Font.Style() & fsBold);
    EXPECT_EQ(texts[0]->Font.Color(), clBlue);
    EXPECT_EQ(texts[0]->Brush.Style(), bsClear);
    // TextOut at (30, 160) plus the offset gives (130, 210); Advances has one entry per character
    // of "Scores", so six.
    EXPECT_DOUBLE_EQ(texts[0]->X, 130);
    EXPECT_DOUBLE_EQ(texts[0]->Y, 210);
    EXPECT_EQ(texts[0]->Advances.size(), 6u);
    auto images = e.Of<TdeImageItem>(e.GraphicItems());
    ASSERT_EQ(images.size(), 1u);
    // The destination (200, 100)-(280, 160) gives X 300 and Y 150, and a size of 80 by 60 rather
    // than the bitmap's 4 by 3, which the stored image keeps.
    EXPECT_EQ(images[0]->X, 300);
    EXPECT_EQ(images[0]->Y, 150);
    EXPECT_EQ(images[0]->Width, 80);
    EXPECT_EQ(images[0]->Height, 60);
    ASSERT_NE(e.GetImage(images[0]->ImageIndex), nullptr);
    EXPECT_EQ(e.GetImage(images[0]->ImageIndex)->Width(), 4);
    // One end-of-file item per playback.
    EXPECT_EQ(e.Of<TdeEOFItem>(e.GraphicItems()).size(), 1u);
}

TEST(MetafileInterpreter, ShapeRecordsBecomeTheirShapes) {
    struct Case {
        const char* name;
        Rec record;
        TdeShapeType type;
        TdePoints points;
    } cases[] = {
        {"polygon", Points16(86, {{1, 2}, {3, 4}, {5, 6}}), stPolygon, Pts({{1, 2}, {3, 4}, {5, 6}})},
        {"polyline", Points16(87, {{1, 2}, {3, 4}}), stPolyLine, Pts({{1, 2}, {3, 4}})},
        {"Bezier", Points16(85, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}), stPolyBezier,
         Pts({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"ellipse", Box(42, 1, 2, 30, 40), stEllipse, Pts({{1, 2}, {30, 40}})},
        {"rectangle", Box(43, 1, 2, 30, 40), stRectangle, Pts({{1, 2}, {30, 40}})},
        {"round rectangle", Rec(44).Ints({1, 2, 30, 40, 6, 8}), stRoundRect, Pts({{1, 2}, {30, 40}, {6, 8}})},
        {"arc", Rec(45).Ints({0, 0, 10, 10, 10, 5, 0, 5}), stArc, Pts({{0, 0}, {10, 10}, {10, 5}, {0, 5}})},
        {"chord", Rec(46).Ints({0, 0, 10, 10, 10, 5, 0, 5}), stChord, Pts({{0, 0}, {10, 10}, {10, 5}, {0, 5}})},
        {"pie", Rec(47).Ints({0, 0, 10, 10, 10, 5, 0, 5}), stPie, Pts({{0, 0}, {10, 10}, {10, 5}, {0, 5}})},
        {"line from the current position", Pair(54, 40, 50), stLine, Pts({{7, 8}, {40, 50}})},
    };
    // Each case gets its own engine, so no pen, brush or position carries from one case to the
    // next.
    for (const Case& c : cases) {
        TItemEngine e;
        // Pair(27, 7, 8) is played before every record. Only the last case depends on it: its line
        // starts at (7, 8), the position that record sets.
        auto items = e.Play(Emf().Add(Pair(27, 7, 8)).Add(c.record).Bytes());
        auto shapes = e.Of<TdeShapeItem>(items);
        // The case name is streamed into the failure message so a failing row can be identified.
        ASSERT_EQ(shapes.size(), 1u) << c.name;
        EXPECT_EQ(shapes[0]->ShapeType, c.type) << c.name;
        EXPECT_EQ(shapes[0]->Points, c.points) << c.name;
    }
}

TEST(MetafileInterpreter, MultiPartShapesAndSwitches) {
    TItemEngine e;
    // Polyline record: empty bounds, 2 parts, 5 points in all, part counts 2 and 3, then the five
    // 16-bit points.
    auto polyline = Rec(90).Ints({0, 0, 0, 0}).U32(2).U32(5).U32(2).U32(3);
    for (auto q : {std::pair{0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 7}}) polyline.I16(std::int16_t(q.first)).I16(std::int16_t(q.second));
    // Polygon record: 2 parts, 6 points, counts 3 and 3, followed by points (0, 0) to (5, 5).
    auto polygon = Rec(91).Ints({0, 0, 0, 0}).U32(2).U32(6).U32(3).U32(3);
    for (int i = 0; i < 6; ++i) polygon.I16(std::int16_t(i)).I16(std::int16_t(i));
    auto items = e.Play(Emf().Add(Value(19, 1)).Add(polyline).Add(polygon).Bytes());
    auto container = e.Of<TdePolyShapeItem>(items);
    ASSERT_EQ(container.size(), 1u);
    // A multi-part polyline becomes one container with one item per part; the second part holds
    // the last three of the five points.
    ASSERT_EQ(container[0]->Items.size(), 2u);
    EXPECT_EQ(container[0]->Items[1]->Points, Pts({{5, 5}, {6, 6}, {7, 7}}));
    auto pp = e.Of<TdePolyPolygonItem>(items);
    ASSERT_EQ(pp.size(), 1u);
    // Counts starts with the total of 6 and then lists each polygon's count, 3 and 3.
    EXPECT_EQ(pp[0]->Counts, (std::vector<Integer>{6, 3, 3}));
    // Set by the Value(19, 1) record played before both shapes.
    EXPECT_TRUE(pp[0]->AlternateFill);

    // Shapes switched off: a polygon adds nothing, a Bezier still does.
    TItemEngine off;
    // Only the text bit is set, so shape items are filtered, yet the test shows a Bezier still
    // passes.
    off.SetItemsToRender(ItemBit(irText));
    auto left = off.Play(Emf().Add(Points16(86, {{1, 2}, {3, 4}, {5, 6}}))
                             .Add(Points16(85, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}))
                             .Bytes());
    auto shapes = off.Of<TdeShapeItem>(left);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->ShapeType, stPolyBezier);
}

TEST(MetafileInterpreter, MappingModesTransformsAndSavedStates) {
    {
        // Mode 8, window 100 x 100 onto viewport 50 x 25: scales 0.5, 0.25.
        TItemEngine e;
        // Each axis scales by viewport extent over window extent: the corner (100, 100) becomes
        // (100 × 50/100, 100 × 25/100) = (50, 25).
        auto items = e.Play(Emf().Add(Value(17, 8)).Add(Pair(9, 100, 100)).Add(Pair(11, 50, 25))
                                .Add(Box(43, 0, 0, 100, 100)).Bytes());
        auto r = e.Of<TdeShapeItem>(items);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->Points, Pts({{0, 0}, {50, 25}}));
        // Text mode resets origins, extents and scales.
        auto reset = e.Play(Emf().Add(Value(17, 8)).Add(Pair(9, 100, 100)).Add(Pair(11, 50, 25))
                                .Add(Pair(12, 7, 7)).Add(Value(17, 1)).Add(Box(43, 0, 0, 100, 100)).Bytes());
        EXPECT_EQ(e.Of<TdeShapeItem>(reset)[0]->Points, Pts({{0, 0}, {100, 100}}));
    }
    {
        // Left-multiplying a scale by 2 doubles every later point.
        TItemEngine e;
        // The matrix 2, 0, 0, 2, 0, 0 with mode 2 scales by 2, so (1, 2)-(3, 4) becomes (2, 4)-(6,
        // 8).
        auto items = e.Play(Emf().Add(Rec(36).F32(2).F32(0).F32(0).F32(2).F32(0).F32(0).U32(2))
                                .Add(Box(43, 1, 2, 3, 4)).Bytes());
        EXPECT_EQ(e.Of<TdeShapeItem>(items)[0]->Points, Pts({{2, 4}, {6, 8}}));
    }
    {
        // Two saves; restoring -1 brings back the second and keeps the first.
        TItemEngine e;
        // Restoring -1 each time pops the latest save. The first restore returns the state saved
        // second, whose origin is 10; the second returns the first save's, whose origin is 0; the
        // third finds no saved state.
        auto items = e.Play(Emf()
                                .Add(Rec(33))
                                .Add(Pair(12, 10, 0))  // viewport origin after the first save
                                .Add(Rec(33))
                                .Add(Pair(12, 20, 0))
                                .Add(Value(34, std::uint32_t(-1)))
                                .Add(Box(43, 0, 0, 1, 1))
                                .Add(Value(34, std::uint32_t(-1)))
                                .Add(Box(43, 0, 0, 1, 1))
                                .Add(Value(34, std::uint32_t(-1)))  // nothing left: only the clip reset
                                .Bytes());
        auto shapes = e.Of<TdeShapeItem>(items);
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[0]->Points[0].X, 10);
        EXPECT_EQ(shapes[1]->Points[0].X, 0);
        auto clips = e.Of<TdeClipItem>(items);
        ASSERT_EQ(clips.size(), 3u);
        // Each restore, including the one with nothing to pop, adds a clip item with operation 1,
        // which makes the three clips.
        for (auto* c : clips) EXPECT_EQ(c->Operation, 1);
    }
    {
        // A clip region of size 0 resets; one of a rectangle sets it.
        TItemEngine e;
        // A region holding the single rectangle (5, 6)-(50, 60), which also serves as its bounds,
        // under mode 5.
        auto region = Rec(75).U32(48).U32(5).U32(32).U32(1).U32(1).U32(16).Ints({5, 6, 50, 60}).Ints({5, 6, 50, 60});
        // The first record gives a region size of 0, so it resets the clip. The whole metafile
        // plays 10 to the right.
        auto items = e.Play(Emf().Add(Rec(75).U32(0).U32(5)).Add(region).Bytes(), 10, 0);
        auto clips = e.Of<TdeClipItem>(items);
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[0]->Operation, 1);
        EXPECT_EQ(clips[1]->Operation, 0);
        EXPECT_EQ(clips[1]->Mode, 5);
        // The region rectangle shifted by the x offset of 10: (5, 6) becomes (15, 6) and (50, 60)
        // becomes (60, 60).
        EXPECT_EQ(clips[1]->Points, Pts({{15, 6}, {60, 60}}));
    }
}

TEST(MetafileInterpreter, ObjectTableAndStockObjects) {
    TItemEngine e;
    auto items = e.Play(Emf()
                            .Add(CreateBrush(1, 0, 0x0000FF))
                            .Add(CreateBrush(2, 0, 0x00FF00))
                            .Add(CreatePen(3, 0, 1, 0xFF0000))
                            .Add(Delete(2))
                            .Add(CreateBrush(2, 0, 0x123456))
                            .Add(CreateBrush(5, 0, 0x654321))  // beyond the table: appended as entry 4
                            .Add(Select(2))
                            .Add(Select(3))
                            .Add(Box(43, 0, 0, 1, 1))
                            .Add(Select(4))
                            .Add(Box(43, 0, 0, 1, 1))
                            .Add(Select(0x80000003))  // dark gray is the same gray
                            .Add(Box(43, 0, 0, 1, 1))
                            .Add(Select(0x80000008))  // null pen
                            .Add(Box(43, 0, 0, 1, 1))
                            .Bytes());
    auto s = e.Of<TdeShapeItem>(items);
    ASSERT_EQ(s.size(), 4u);
    // Select(2) finds the recreated 0x123456 brush, not the deleted green one. Select(3) puts in
    // the 0xFF0000 pen, which stays for this box.
    EXPECT_EQ(s[0]->Brush->Color(), 0x123456);
    EXPECT_EQ(s[0]->Pen.Color(), 0xFF0000);
    // The brush created at index 5 is reached as entry 4, as the comment on its record says.
    EXPECT_EQ(s[1]->Brush->Color(), 0x654321);
    // A stock object is selected by an index with the high bit set. The expected 0x808080 comes
    // from index 3.
    EXPECT_EQ(s[2]->Brush->Color(), 0x808080);
    // The null pen clears the outline while the brush from before stays selected.
    EXPECT_EQ(s[3]->Pen.Style(), psClear);
}

TEST(MetafileInterpreter, TextFontsAndPlacement) {
    const std::u16string word = u"\u00e9t\u0101";  // "é", "t", a letter beyond one byte
    {
        // Before any font: each code unit's low byte.
        TItemEngine e;
        auto t = e.Of<TdeTextItem>(e.Play(Emf().Add(TextW(0, 0, word, {5, 5, 5})).Bytes()));
        ASSERT_EQ(t.size(), 1u);
        // With no font selected, each UTF-16 code unit keeps only its low byte: 0xE9 becomes é (C3
        // A9 in UTF-8), and 0x0101 becomes the byte 0x01.
        EXPECT_EQ(t[0]->Lines[0], "\xC3\xA9t\x01");
    }
    struct FontCase {
        int weight;
        bool bold;
    } weights[] = {{700, true}, {600, false}, {800, false}, {400, false}};
    for (const FontCase& w : weights) {
        TItemEngine e;
        auto t = e.Of<TdeTextItem>(e.Play(Emf()
                                              .Add(CreateFont(1, -16, w.weight, u"Arial"))
                                              .Add(Select(1))
                                              .Add(TextW(0, 0, word, {5, 5, 5}))
                                              .Bytes()));
        ASSERT_EQ(t.size(), 1u);
        // Once a font is selected, the 0x0101 letter comes through whole as C4 81 in UTF-8.
        EXPECT_EQ(t[0]->Lines[0], "\xC3\xA9t\xC4\x81") << "an ordinary font reads whole code units";
        EXPECT_EQ(bool(t[0]->Font.Style() & fsBold), w.bold) << w.weight;
        // A height of -16 comes out as a font size of 12.
        EXPECT_EQ(t[0]->Font.Size(), 12);
    }
    {
        // Baseline-centre at angle 0: left by half the width, up by S - D.
        TItemEngine e;
        auto t = e.Of<TdeTextItem>(e.Play(Emf()
                                              .Add(CreateFont(1, -16, 400, u"Arial"))
                                              .Add(Select(1))
                                              .Add(Value(22, 24 | 6))
                                              .Add(TextW(200, 100, u"Wide", {10, 10, 10, 10}))
                                              .Bytes()));
        ASSERT_EQ(t.size(), 1u);
        // The width is measured with the engine's own TextExtent in the item's font, so the
        // expected X uses the same measure the interpreter has.
        const double w = e.TextExtent("Wide", t[0]->Font).cx;
        EXPECT_NEAR(t[0]->X, 200 - w / 2, 0.01);
        // Only an upper bound is checked for Y, since the ascent-minus-descent shift depends on
        // the font metrics.
        EXPECT_LT(t[0]->Y, 100 - 12 + 0.01);  // up by at least the font size in points
    }
    {
        // Opaque text: the empty rectangle adds no box, a zero-height one a line.
        TItemEngine e;
        // Option 2 asks for opaque text. With no rectangle in the record, no shape is added.
        auto none = e.Play(Emf().Add(TextW(0, 0, u"a", {5}, 2)).Bytes());
        EXPECT_TRUE(e.Of<TdeShapeItem>(none).empty());
        // The rectangle (0, 10)-(50, 10) has zero height, so it comes back as one line, not a box.
        auto line = e.Play(Emf().Add(TextW(0, 0, u"a", {5}, 2, {0, 10, 50, 10})).Bytes());
        auto shapes = e.Of<TdeShapeItem>(line);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0]->ShapeType, stLine);
    }
}

TEST(MetafileInterpreter, PicturesMergeBandsJoinAndFillsWithoutBitmaps) {
    {
        // Mask then image at one place: one picture, the two combined.
        TItemEngine e;
        // Both records cover the same 20 by 10 destination at (10, 10) from a 2 by 1 source, so
        // they merge into one image.
        auto items = e.Play(Emf()
                                .Add(StretchDib(10, 10, 20, 10, 2, 1, 0x00FF00, 0x8800C6))
                                .Add(StretchDib(10, 10, 20, 10, 2, 1, 0xFF0000, 0xEE0086))
                                .Bytes());
        auto images = e.Of<TdeImageItem>(items);
        ASSERT_EQ(images.size(), 1u);
        TGraphic* g = e.GetImage(images[0]->ImageIndex);
        ASSERT_NE(g, nullptr);
        QImage img = g->ToImage();
        // Masked to RGB; yellow shows that the green pass and then the red pass both reached the
        // same pixels.
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u) << "green AND, then red OR";
    }
    {
        // Bands of a picture given from the top: one item, heights summed.
        TItemEngine e;
        Emf emf;
        for (int first : {0, 2, 4}) {
            auto dib = Dib24(3, 2, 0x0000FF);
            emf.Add(Rec(80).Ints({0, 0, 2, 5}).Ints({0, 0, 0, 0, 3, 2}).U32(76).U32(40).U32(116)
                        .U32(std::uint32_t(dib.size() - 40)).U32(0).U32(std::uint32_t(first)).U32(2).Raw(dib));
        }
        auto images = e.Of<TdeImageItem>(e.Play(emf.Bytes()));
        ASSERT_EQ(images.size(), 1u);
        // Three bands of 2 lines give a height of 6.
        EXPECT_EQ(e.GetImage(images[0]->ImageIndex)->Height(), 6);
    }
    {
        // A pattern copy without a bitmap: a filled rectangle without outline.
        TItemEngine e;
        auto shapes = e.Of<TdeShapeItem>(e.Play(Emf().Add(CreateBrush(1, 0, 0x00FFFF)).Add(Select(1))
                                                    .Add(PatBlt(5, 6, 10, 20)).Bytes()));
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0]->ShapeType, stRectangle);
        EXPECT_EQ(shapes[0]->Pen.Style(), psClear);
        EXPECT_EQ(shapes[0]->Brush->Color(), 0x00FFFF);
        // The record's origin (5, 6) and size 10 by 20 give the far corner (15, 26).
        EXPECT_EQ(shapes[0]->Points, Pts({{5, 6}, {15, 26}}));
    }
    {
        // One whose far corner lies past the 32-bit range (a damaged or
        // hostile picture): the corner is where the record puts it, not a
        // sum wrapped round to the other side of the page.
        TItemEngine e;
        // Destination x is 842072104 and width 1701601889; their sum, 2,543,673,993, is above
        // 2,147,483,647, the largest 32-bit signed value.
        auto copy = Rec(76).Ints({0, 0, 0, 0}).Ints({842072104, 6, 1701601889, 20}).U32(0xF00021).Ints({0, 0});
        copy.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).Ints({0, 0, 0, 0, 0, 0});
        auto shapes = e.Of<TdeShapeItem>(e.Play(Emf().Add(copy).Bytes()));
        ASSERT_EQ(shapes.size(), 1u);
        // The expected corner is added in double, so it cannot wrap.
        EXPECT_EQ(shapes[0]->Points, Pts({{842072104, 6}, {842072104.0 + 1701601889.0, 26}}));
    }
}

TEST(MetafileInterpreter, BadRecordsEndCleanly) {
    // A select-palette or fill-region naming no entry ends the
    // interpretation: the rectangle after it is not added.
    for (auto bad : {Rec(48).U32(7), Rec(71).Ints({0, 0, 5, 5}).U32(0).U32(9)}) {
        TItemEngine e;
        auto items = e.Play(Emf().Add(Box(43, 0, 0, 1, 1)).Add(bad).Add(Box(43, 0, 0, 2, 2)).Bytes());
        // Only the box before the bad record is added.
        EXPECT_EQ(e.Of<TdeShapeItem>(items).size(), 1u);
        // No end-of-file item is added, since interpretation stops before the end.
        EXPECT_TRUE(e.Of<TdeEOFItem>(items).empty());
    }
    // A record too short for what it claims, or broken framing: refused
    // with the metafile error, nothing read outside the buffer.
    TItemEngine e;
    // The processor is driven directly with raw bytes, so its exception reaches the test.
    TdeMetafileProcessor p(&e);
    // The polygon record claims 50000 points but carries only one.
    EXPECT_THROW(p.Play(Emf().Add(Rec(86).Ints({0, 0, 0, 0}).U32(50000).I16(1).I16(1)).Bytes(), 0, 0),
                 EMetafileError);
    auto broken = Emf().Add(Box(43, 0, 0, 1, 1)).Bytes();
    // Overwrites one byte of the recorded data so the record framing no longer matches.
    broken[88 + 4] = 12;
    const std::size_t before = e.GraphicItems().size();
    EXPECT_THROW(p.Play(broken, 0, 0), EMetafileError);
    // The broken metafile adds no items at all, not even those for the intact box before the
    // damaged byte.
    EXPECT_EQ(e.GraphicItems().size(), before);
}

TEST(MetafileInterpreter, DrawingOnTheRecordingCanvasBecomesItemsWhenThePageCloses) {
    TItemEngine e;
    TBitmap b;
    b.SetSize(10, 10);
    // Drawing goes onto the page's recording picture, so no image item exists yet.
    e.StretchGraphic(TdeRect{20, 30, 60, 50}, &b);
    EXPECT_TRUE(e.Of<TdeImageItem>(e.GraphicItems()).empty());
    // The page item is fetched before NewPage so page 1's items can be read once it has closed.
    TdePageItem* first = e.PageItem(1);
    e.NewPage();
    auto images = e.Of<TdeImageItem>(first->GraphicItems);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->X, 20);
    EXPECT_EQ(images[0]->Y, 30);
    // The rectangle (20, 30)-(60, 50) gives X 20, Y 30 and a width of 40.
    EXPECT_EQ(images[0]->Width, 40);
}

// Rich text is drawn on the recording picture in the engine's font, two
// lines to a rectangle here, continuing on a new page; the drawing comes
// back as text items when each page closes.
TEST(MetafileInterpreter, RichTextFillsItsRectangleAndContinuesOnNewPages) {
    // Collects the first line and the Y of every text item on one page, in order.
    auto texts = [](TItemEngine& e, int page) {
        std::vector<std::pair<std::string, double>> out;
        for (auto* t : e.Of<TdeTextItem>(e.PageItem(page)->GraphicItems)) out.push_back({t->Lines[0], t->Y});
        return out;
    };
    TItemEngine e;
    e.Font()->SetName("Arial");
    e.Font()->SetSize(10);
    TMetafile probe;
    TMetafileCanvas measure(&probe);
    measure.Font()->Assign(*e.Font());
    // The line height is measured on a metafile canvas in the engine's font, the same way the
    // recorded drawing measures it.
    const int line = measure.TextHeight("W");
    // \'e9 is é, and the \* generator group is skipped, so only the four paragraphs are drawn.
    const std::string source =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator hidden}\\f0 Caf\\'e9 one\\par two\\par "
        "three\\par four}";
    TMemoryStream stream;
    stream.WriteBuffer(source.data(), static_cast<Integer>(source.size()));
    // The rectangle runs from (50, 40) to x 400 and a bottom of 40 + 2.5 lines, so two lines fit.
    // The other two continue on a second page, again from y 40.
    e.RenderRichTextStream(stream, 0, 50, 40, 400, 40 + 2.5 * line, -1, clYellow);
    ASSERT_EQ(e.PageCount(), 2);
    // Page 2 is still open; closing it turns its drawing into items.
    e.NewPage();
    using Lines = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(texts(e, 1), (Lines{{"Caf\xC3\xA9 one", 40}, {"two", 40 + line}}));
    EXPECT_EQ(texts(e, 2), (Lines{{"three", 40}, {"four", 40 + line}}));
    bool yellow = false;
    for (auto* s : e.Of<TdeShapeItem>(e.PageItem(2)->GraphicItems)) yellow |= s->Brush && s->Brush->Color() == clYellow;
    EXPECT_TRUE(yellow) << "the background colour fills the rectangle";
    // Every line on page 1 starts at the rectangle's left edge, 50.
    for (auto* t : e.Of<TdeTextItem>(e.PageItem(1)->GraphicItems)) EXPECT_EQ(t->X, 50);

    // From the second paragraph up to the third's end, a word too wide for
    // the rectangle is broken; a rectangle lower than a line draws nothing
    // and makes no page.
    TRichTextDocument doc;
    // "skipped\n" is 8 characters, so a start of 8 is the second paragraph. An end of 31 lies past
    // "after" (8 + 17 + 5 = 30) and short of "not drawn".
    doc.SetText("skipped\nabcdefghijklmnop\nafter\nnot drawn");
    const int before = e.PageCount();
    // The rectangle is exactly as wide as "abcdefgh", so the 16-letter word cannot fit on one line
    // and is broken.
    e.RenderRichText(&doc, 8, 0, 0, measure.TextWidth("abcdefgh"), 10 * line, 31, clWhite);
    // This rectangle is half a line high, so nothing is drawn.
    e.RenderRichText(&doc, 0, 0, 300, 400, 300 + line / 2, -1, clWhite);
    // Neither call opened a page: the first one's ten lines of height hold its three lines.
    EXPECT_EQ(e.PageCount(), before);
    e.NewPage();
    Lines drawn = texts(e, before);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first + drawn[1].first, "abcdefghijklmnop");
    // "after" follows the two pieces of the broken word, so it sits on the third line, at 2 ×
    // line.
    EXPECT_EQ(drawn[2], (Lines::value_type{"after", 2 * line}));

    // A memo's lines are drawn as they stand.
    TMemo memo(nullptr);
    // The memo's CRLF separates two lines, drawn at 0 and at one line height.
    memo.SetText("memo one\r\nmemo two");
    e.RenderRichText(&memo, 0, 0, 0, 400, 400, -1, clWhite);
    e.NewPage();
    EXPECT_EQ(texts(e, e.PageCount() - 1), (Lines{{"memo one", 0}, {"memo two", line}}));

    // Broken RTF is refused before anything is drawn.
    for (const std::string bad : {"{\\rtf1 open", "{\\rtf1 \\bin900 x}", "{\\rtf1 \\'4"}) {
        TMemoryStream s;
        s.WriteBuffer(bad.data(), static_cast<Integer>(bad.size()));
        // Unclosed group, a \bin claiming 900 bytes that are not there, and a truncated hex
        // escape: each throws EConvertError.
        EXPECT_THROW(e.RenderRichTextStream(s, 0, 0, 0, 400, 400, -1, clWhite), EConvertError) << bad;
    }
    // A missing file throws EFOpenError instead.
    EXPECT_THROW(e.RenderRichTextFile("/nonexistent/report.rtf", 0, 0, 0, 400, 400, -1, clWhite), EFOpenError);

    // Through the engine interface, into an RTF document.
    TdeRTFEngine rtf(nullptr);
    TMemoryStream out;
    // The test-support helper sends the RTF engine's output into `out`.
    WriteIntoMemory(rtf, out, 0, 10);
    rtf.BeginDoc();
    // The stream is left at its end, yet every word is still written below.
    stream.SetPosition(stream.Size());  // the stream is read from its start
    rtf.DocumentInterface()->RenderRichTextStream(stream, 0, 0, 0, 400, 400, -1, clWhite);
    rtf.EndDoc();
    const std::string written(out.Memory(), static_cast<std::size_t>(out.Size()));
    // The checks avoid é, so they do not depend on how the RTF output encodes it.
    for (const char* word : {"Caf", " one", "two", "three", "four"})
        EXPECT_NE(written.find(word), std::string::npos) << word;
}

TEST(MetafileInterpreter, PathsPolyDrawPensAndSingleByteText) {
    TItemEngine e;
    // Three points with point types 6, 2 and 3; Pad ends the record on a 4-byte boundary.
    auto polydraw = Rec(92).Ints({0, 0, 0, 0}).U32(3).I16(1).I16(2).I16(3).I16(4).I16(5).I16(6).U8(6).U8(2).U8(3).Pad();
    auto textA = Rec(83);
    // Single-byte text at reference (10, 20), 3 characters.
    textA.Ints({0, 0, -1, -1}).U32(1).F32(0).F32(0).Ints({10, 20}).U32(3).U32(76).U32(0).Ints({0, 0, -1, -1}).U32(80);
    // The bytes 'a', 0xE9, 'b' and a zero pad, followed by three advances of 5.
    textA.U8('a').U8(0xE9).U8('b').U8(0).Ints({5, 5, 5});
    auto items = e.Play(Emf()
                            .Add(Rec(95).U32(1).U32(0).U32(0).U32(0).U32(0).U32(1).I32(0).U32(0).U32(0x00FF00).U32(0).U32(0))
                            .Add(Select(1))
                            .Add(Value(19, 1))
                            .Add(Rec(59))
                            .Add(Rec(61))
                            .Add(Rec(60))
                            .Add(Rec(63).Ints({0, 0, 0, 0}))
                            .Add(Value(67, 5))
                            .Add(polydraw)
                            .Add(textA)
                            .Bytes());
    auto paths = e.Of<TdePathItem>(items);
    ASSERT_EQ(paths.size(), 5u);
    std::vector<int> ops;
    for (auto* p : paths) ops.push_back(p->Operation);
    // Records 59, 61, 60, 63 and 67, played in that order, give operations 0, 2, 1, 5 and 7.
    EXPECT_EQ(ops, (std::vector<int>{0, 2, 1, 5, 7}));
    ASSERT_NE(paths[3]->Pen, nullptr);
    EXPECT_EQ(paths[3]->Pen->Color(), 0x00FF00);
    EXPECT_EQ(paths[3]->Pen->Style(), psDash);
    EXPECT_EQ(paths[3]->Pen->Width(), 1) << "a width of 0 is taken as 1";
    // The Value(19, 1) record before the path sets AlternateFill on the path item.
    EXPECT_TRUE(paths[3]->AlternateFill);
    // The 5 carried by the Value(67, 5) record.
    EXPECT_EQ(paths[4]->Mode, 5);
    auto pd = e.Of<TdePolyDrawItem>(items);
    ASSERT_EQ(pd.size(), 1u);
    EXPECT_EQ(pd[0]->Points, Pts({{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(pd[0]->PointTypes, (std::vector<Byte>{6, 2, 3}));
    auto t = e.Of<TdeTextItem>(items);
    ASSERT_EQ(t.size(), 1u);
    // The single byte 0xE9 comes out as é, C3 A9 in UTF-8.
    EXPECT_EQ(t[0]->Lines[0], "a\xC3\xA9" "b");
}

TEST(MetafileInterpreter, ExtentScalingClipAndStretchedPictures) {
    {
        // Scaling the viewport extent by 1/2 in mode 8 halves every point.
        TItemEngine e;
        // Window and viewport extents start equal, so the scale is 1 until the record 31 values 1,
        // 2, 1, 2 halve the viewport extent.
        auto items = e.Play(Emf().Add(Value(17, 8)).Add(Pair(9, 10, 10)).Add(Pair(11, 10, 10))
                                .Add(Rec(31).Ints({1, 2, 1, 2})).Add(Box(43, 0, 0, 40, 20)).Bytes());
        // (40, 20) halved is (20, 10).
        EXPECT_EQ(e.Of<TdeShapeItem>(items)[0]->Points, Pts({{0, 0}, {20, 10}}));
    }
    {
        // A stretch-blit picture with a source bitmap becomes a stretched
        // picture item; a mask-blit without one is a fill.
        TItemEngine e;
        auto dib = Dib24(2, 2, 0x0000FF);
        auto stretch = Rec(77);
        // Destination origin (5, 5) and size 40 by 20, with a 2 by 2 bitmap stored after the
        // record's fields.
        stretch.Ints({5, 5, 44, 24}).Ints({5, 5, 40, 20}).U32(0xCC0020).Ints({0, 0});
        stretch.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
        stretch.U32(108).U32(40).U32(148).U32(std::uint32_t(dib.size() - 40)).Ints({2, 2}).Raw(dib);
        auto mask = Rec(78);
        // This record's bitmap offsets and sizes are all zero, so it has no source bitmap.
        mask.Ints({50, 50, 59, 59}).Ints({50, 50, 10, 10}).U32(0xF00021).Ints({0, 0});
        mask.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).Ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        auto items = e.Play(Emf().Add(stretch).Add(mask).Bytes());
        auto images = e.Of<TdeImageItem>(items);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->X, 5);
        EXPECT_EQ(images[0]->Width, 40);
        EXPECT_EQ(images[0]->Height, 20);
        // The 2 by 2 bitmap drawn into 40 by 20 comes back marked to stretch.
        EXPECT_TRUE(images[0]->Settings.Stretch);
        auto fills = e.Of<TdeShapeItem>(items);
        ASSERT_EQ(fills.size(), 1u);
        // The mask blit with no bitmap becomes a rectangle fill.
        EXPECT_EQ(fills[0]->ShapeType, stRectangle);
    }
    {
        // After a picture drawn with stretch-DIB-bits the clip rectangle
        // holds its rectangle: a following bit-blit picture at another
        // place is centred.
        TItemEngine e;
        auto dib = Dib24(2, 2, 0x00FF00);
        auto blt = Rec(76);
        blt.Ints({100, 100, 109, 109}).Ints({100, 100, 10, 10}).U32(0xCC0020).Ints({0, 0});
        blt.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
        blt.U32(100).U32(40).U32(140).U32(std::uint32_t(dib.size() - 40)).Raw(dib);
        // The stretch-DIB picture sits at (10, 10); the bit-blit picture sits at (100, 100),
        // outside that rectangle.
        auto items = e.Play(Emf().Add(StretchDib(10, 10, 20, 10, 2, 1, 0xFF0000)).Add(blt).Bytes());
        auto images = e.Of<TdeImageItem>(items);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_FALSE(images[0]->Settings.Center);
        EXPECT_TRUE(images[1]->Settings.Center);
    }
}

TEST(MetafileInterpreter, InterfaceEntriesReachTheEngineAndItsOverrides) {
    // Emf(40, 30) sets the picture's frame size; the box inside runs from 0 to 10.
    auto data = Emf(40, 30).Add(Box(43, 0, 0, 10, 10)).Bytes();
    TMetafile mf;
    mf.LoadFromBytes(data);
    {
        TItemEngine e;
        e.DocumentInterface()->PlayMetafileAt(mf, 10, 20);
        auto shapes = e.Of<TdeShapeItem>(e.GraphicItems());
        ASSERT_EQ(shapes.size(), 1u);
        // Played at (10, 20) through the interface, (0, 0)-(10, 10) lands at (10, 20)-(20, 30).
        EXPECT_EQ(shapes[0]->Points, Pts({{10, 20}, {20, 30}}));
    }
    {
        // The RTF engine keeps a metafile whole as one picture when asked.
        TdeRTFEngine rtf(nullptr);
        TMemoryStream out;
        WriteIntoMemory(rtf, out, 0, 10);
        rtf.Preferences()->MetafileAsImage = true;
        rtf.BeginDoc();
        rtf.DocumentInterface()->PlayMetafile(mf);
        const TdeItemList& items = rtf.GraphicItems();
        // With MetafileAsImage set, the box does not become a shape; the whole metafile is one
        // item.
        ASSERT_EQ(items.size(), 1u);
        auto* image = dynamic_cast<TdeImageItem*>(items[0]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Settings.OutputImageFormat(), ifMetafile);
        // The width is the frame's 40.
        EXPECT_EQ(image->Width, 40);
        rtf.EndDoc();
        const std::string text(out.Memory(), static_cast<std::size_t>(out.Size()));
        // The output RTF carries the picture as an EMF picture group.
        EXPECT_NE(text.find("\\emfblip"), std::string::npos);
    }
}

TEST(MetafileInterpreter, PictureAsImageIsRasterisedNoFinerThanThePage) {
    // A frame claiming a metre-sized picture: kept whole as one image, it is
    // rasterised at most at the page's size, not at the frame's (which made
    // a 100 MB document of a picture of a few hundred bytes).
    for (const int side : {200, 100000}) {
        // Frames of 200 by 120 and 100000 by 60000, each holding one blue filled box.
        auto data = Emf(side, side * 3 / 5).Add(CreateBrush(1, 0, 0x0000FF)).Add(Select(1))
                        .Add(Box(43, 0, 0, side, side)).Bytes();
        TMetafile mf;
        mf.LoadFromBytes(data);
        TdeRTFEngine rtf(nullptr);
        TMemoryStream out;
        WriteIntoMemory(rtf, out, 20, 10);  // an 800 x 600 page
        rtf.Preferences()->MetafileAsImage = true;
        rtf.BeginDoc();
        rtf.DocumentInterface()->PlayMetafile(mf);
        rtf.EndDoc();
        const std::string text(out.Memory(), static_cast<std::size_t>(out.Size()));
        // The bound below is 2 × 3 × 800 × 600 = 2,880,000 characters for a full-page raster, plus
        // 100,000 of slack. The 200-wide picture passes either way; the 100000-wide one passes
        // only if its raster is capped at the page.
        EXPECT_NE(text.find("\\emfblip"), std::string::npos) << side;
        // Two hex digits per byte of a 24-bit raster of at most the page.
        EXPECT_LT(text.size(), 2u * 3 * 800 * 600 + 100000) << side;
    }
}
