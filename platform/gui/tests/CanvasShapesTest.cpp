#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "platform/gui/Canvas.h"
#include "platform/gui/tests/WholeClipCanvas.h"

// The canvas draws each shape over the shape's own area; the pictures must
// stay what the earlier whole-clip drawing made of them, pixel for pixel,
// for every shape, tool, raster operation, clip and position (inside the
// surface, cut by its edges, far past them).

// Named, not anonymous: the folder's tests are compiled together in batches.
namespace canvas_shapes {

using wholeclip::TWholeClipCanvas;

// A surface whose pixels all differ from their neighbours, so raster
// operations and hatch gaps that leave or change them show.
QImage Backdrop(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return image;
}

struct PenCase {
    const char* Name;
    int Width;
    TPenStyle Style;
};

struct BrushCase {
    const char* Name;
    TBrushStyle Style;
    TColor Gaps;  // colour of hatch gaps, clNone: left alone
    bool Picture;
};

struct ClipCase {
    const char* Name;
    bool Clipped;
    TRect Rect;
};

// Corners of the shapes' bounds: inside, swapped, cut by the left and top
// edges, by the right and bottom ones, around the whole surface, thin,
// reaching far past the edges, and past the reach of a walked line.
const TRect kBounds[] = {
    {20, 15, 130, 100},   {131, 101, 21, 16},  {-30, -20, 60, 50},          {100, 80, 200, 170},
    {-50, -50, 250, 200}, {40, 30, 42, 90},    {-5000, 30, 5000, 70},       {10, -4000, 150, 4000},
    {-1000000, 30, 1000000, 70}, {10, -900000, 150, 900000},
};

// Whether the bounds lie past the reach of a line walked pixel by pixel:
// such lines cost their reach, so only shapes drawn mostly through the
// mask are drawn there.
bool PastLineReach(const TRect& b) { return b.Left < -300000 || b.Top < -300000; }

const PenCase kPens[] = {
    {"pen 1", 1, psSolid},          {"dashed pen", 1, psDash},        {"dotted pen", 1, psDot},
    {"no pen", 1, psClear},         {"pen 2", 2, psSolid},            {"pen 5", 5, psSolid},
    {"pen 7 inside", 7, psInsideFrame}, {"pen 4 dash-dot", 4, psDashDot},
};

const BrushCase kBrushes[] = {
    {"solid brush", bsSolid, clNone, false},
    {"clear brush", bsClear, clNone, false},
    {"cross hatch on yellow", bsCross, clYellow, false},
    {"diagonal hatch", bsDiagCross, clNone, false},
    {"picture brush", bsSolid, clNone, true},
};

const TPenMode kModes[] = {pmCopy, pmXor, pmMaskNotPen, pmNot};

const ClipCase kClips[] = {
    {"no clip", false, {}},
    {"clip inside", true, {25, 20, 110, 85}},
    {"clip past the edges", true, {-40, 50, 400, 300}},
};

using Draw = std::function<void(TCanvas&, TWholeClipCanvas*, const TRect&)>;

struct ShapeCase {
    const char* Name;
    Draw Both;  // draws on the canvas, or with the reference when given
    bool Walked = false;  // the outline is walked pixel by pixel
};

std::vector<TPoint> Star(const TRect& b) {
    const int w = b.Right - b.Left, h = b.Bottom - b.Top;
    return {{b.Left + w / 2, b.Top}, {b.Left + w * 2 / 3, b.Bottom}, {b.Left, b.Top + h / 3},
            {b.Right, b.Top + h / 3}, {b.Left + w / 4, b.Bottom}};
}

std::vector<TPoint> Zigzag(const TRect& b) {
    std::vector<TPoint> points;
    for (int i = 0; i <= 6; ++i) points.push_back({b.Left + (b.Right - b.Left) / 6 * i, i % 2 ? b.Bottom : b.Top});
    points.push_back({b.Left, b.Top + 3});  // back across the others
    return points;
}

const std::vector<ShapeCase>& Shapes() {
    static const std::vector<ShapeCase> shapes{
        {"Rectangle",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Rectangle(b.Left, b.Top, b.Right, b.Bottom) : c.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
         }},
        {"Ellipse",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Ellipse(b.Left, b.Top, b.Right, b.Bottom) : c.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
         }},
        {"RoundRect",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->RoundRect(b.Left, b.Top, b.Right, b.Bottom, 30, 20)
                 : c.RoundRect(b.Left, b.Top, b.Right, b.Bottom, 30, 20);
         }},
        {"Polygon",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) { ref ? ref->Polygon(Star(b)) : c.Polygon(Star(b)); },
         true},
        {"Polyline",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Polyline(Zigzag(b)) : c.Polyline(Zigzag(b));
         },
         true},
        {"Line",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             if (ref) return ref->Line(b.Left, b.Bottom, b.Right, b.Top);
             c.MoveTo(b.Left, b.Bottom);
             c.LineTo(b.Right, b.Top);
         },
         true},
        {"Arc",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Arc(b.Left, b.Top, b.Right, b.Bottom, b.Right, b.Top, b.Left, b.Top)
                 : c.Arc(b.Left, b.Top, b.Right, b.Bottom, b.Right, b.Top, b.Left, b.Top);
         }},
        {"Pie",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Pie(b.Left, b.Top, b.Right, b.Bottom, b.Right, b.Bottom, b.Left, b.Top)
                 : c.Pie(b.Left, b.Top, b.Right, b.Bottom, b.Right, b.Bottom, b.Left, b.Top);
         }},
        {"Chord",
         [](TCanvas& c, TWholeClipCanvas* ref, const TRect& b) {
             ref ? ref->Chord(b.Left, b.Top, b.Right, b.Bottom, b.Left, b.Bottom, b.Right, b.Top)
                 : c.Chord(b.Left, b.Top, b.Right, b.Bottom, b.Left, b.Bottom, b.Right, b.Top);
         }},
    };
    return shapes;
}

// The tools of one case on a canvas over the image.
void SetTools(TCanvas& c, const PenCase& pen, const BrushCase& brush, TPenMode mode, const ClipCase& clip) {
    c.Pen()->SetColor(clRed);
    c.Pen()->SetWidth(pen.Width);
    c.Pen()->SetStyle(pen.Style);
    c.Pen()->SetMode(mode);
    c.Brush()->SetColor(clBlue);
    c.Brush()->SetStyle(brush.Style);
    c.SetBackgroundColor(brush.Gaps);
    if (brush.Picture) {
        QImage picture(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgb(40 * x, 80 * y, 200));
        c.SetBrushPattern(picture);
    }
    if (clip.Clipped) c.SetClipRect(clip.Rect);
}

// The first pixel where the images differ and how many do, "" when none.
std::string PixelDifference(const QImage& got, const QImage& want) {
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF)) {
                if (count++ == 0)
                    first << "at (" << x << ", " << y << ") " << std::hex << (got.pixel(x, y) & 0xFFFFFF)
                          << " instead of " << (want.pixel(x, y) & 0xFFFFFF) << std::dec;
            }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, first " + first.str();
}

TEST(CanvasShapes, EveryShapeDrawsTheWholeClipPicture) {
    const QImage backdrop = Backdrop(160, 120);
    int failures = 0, index = 0;
    for (const ShapeCase& shape : Shapes())
        for (const TRect& bounds : kBounds)
            for (const PenCase& pen : shape.Walked && PastLineReach(bounds) ? std::span<const PenCase>()
                                                                            : std::span<const PenCase>(kPens))
                for (const ClipCase& clip : kClips) {
                    // Brushes and raster operations taken in turn, so that
                    // each meets every shape, pen and position.
                    const BrushCase& brush = kBrushes[index % std::size(kBrushes)];
                    const TPenMode mode = kModes[(index / std::size(kBrushes)) % std::size(kModes)];
                    ++index;
                    QImage want = backdrop, got = backdrop;
                    TCanvas reference(&want), canvas(&got);
                    SetTools(reference, pen, brush, mode, clip);
                    SetTools(canvas, pen, brush, mode, clip);
                    TWholeClipCanvas whole(reference);
                    shape.Both(reference, &whole, bounds);
                    shape.Both(canvas, nullptr, bounds);
                    const std::string difference = PixelDifference(got, want);
                    if (!difference.empty() && ++failures <= 20)
                        ADD_FAILURE() << shape.Name << " (" << bounds.Left << ", " << bounds.Top << ")-("
                                      << bounds.Right << ", " << bounds.Bottom << "), " << pen.Name << ", "
                                      << brush.Name << ", pen mode " << int(mode) << ", " << clip.Name << ": "
                                      << difference;
                }
    EXPECT_EQ(failures, 0);
}

TEST(CanvasShapes, FloodFillFillsWhatTheWholeClipFillFilled) {
    struct Case {
        const char* Name;
        TCanvas::TFillStyle Style;
        TPoint Seed;
        ClipCase Clip;
        TBrushStyle Brush;
        bool Fills;
    };
    const Case cases[] = {
        {"inside the ring, up to its border", TCanvas::fsBorder, {80, 60}, kClips[0], bsSolid, true},
        {"the white around the ring", TCanvas::fsSurface, {2, 2}, kClips[0], bsCross, true},
        {"inside the ring within a clip", TCanvas::fsBorder, {80, 60}, kClips[1], bsDiagCross, true},
        {"seed outside the clip", TCanvas::fsSurface, {2, 2}, kClips[1], bsSolid, false},
    };
    for (const Case& k : cases) {
        QImage base(160, 120, QImage::Format_RGB32);
        base.fill(Qt::white);
        {
            TCanvas ring(&base);
            ring.Pen()->SetColor(clBlack);
            ring.Pen()->SetWidth(3);
            ring.Brush()->SetStyle(bsClear);
            ring.Ellipse(20, 10, 140, 110);
        }
        QImage want = base, got = base;
        TCanvas reference(&want), canvas(&got);
        for (TCanvas* c : {&reference, &canvas}) {
            c->Brush()->SetColor(clGreen);
            c->Brush()->SetStyle(k.Brush);
            if (k.Clip.Clipped) c->SetClipRect(k.Clip.Rect);
        }
        const TColor colour = k.Style == TCanvas::fsBorder ? clBlack : clWhite;
        TWholeClipCanvas(reference).FloodFill(k.Seed.X, k.Seed.Y, colour, k.Style);
        canvas.FloodFill(k.Seed.X, k.Seed.Y, colour, k.Style);
        EXPECT_EQ(PixelDifference(got, want), "") << k.Name;
        EXPECT_EQ(got != base, k.Fills) << k.Name;
    }
}

}  // namespace canvas_shapes
