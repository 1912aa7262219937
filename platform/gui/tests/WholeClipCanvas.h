/*
 * Each drawing call builds one or more Mask coverage images over the effective clip (the surface
 * bounds met with the canvas clip), marks them with an aliased Qt painter or pixel by pixel, and
 * then ApplyMasks visits every pixel of their area, choosing the pen colour, the gap colour or the
 * brush pixel in that order and writing it through Plot with the pen mode. Thin straight outlines
 * (lines, polylines, polygon edges and thin rectangle frames) instead come from StyledLine's
 * Bresenham walk, whose dash phase carries across the segments of one path. Ellipses, rounded
 * rectangles, arcs, pies, chords and polygons share DrawShape; Arc, Pie and Chord first turn their
 * two radial points into a start angle and a span. The canvas tools are read at each call, so a
 * change between calls applies to the next shape.
 */
#pragma once
// The reference the canvas's shapes are checked against: the canvas's
// earlier drawing of its shapes, kept here whole. Every mask it builds
// covers the whole clip and every pixel is looked up one by one: slow on a
// large page, but the pictures it draws are the ones the canvas has always
// drawn, so the faster drawing must give the same pixels. It reads the
// canvas's tools (pen, brush, gap colour, brush picture, clip) and draws
// into the canvas's surface.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/gui/Canvas.h"

namespace wholeclip {

// Packs a canvas colour as 0xRRGGBB, which is the layout of a surface pixel with its alpha byte
// masked off, so results can be compared with surface pixels and written into them.
inline std::uint32_t ToSurface(TColor c) {
    TColor v = ColorToRGB(c);
    return (std::uint32_t(GetRValue(v)) << 16) | (std::uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}

// Alternating on and off run lengths in pixels, starting with an on run; an empty pattern means
// solid. The totals are 24, 6, 24 and 24, and each of them divides kPatternPeriod.
inline const std::vector<int>& StylePattern(TPenStyle s) {
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (s) {
        case psDash: return dash;
        case psDot: return dot;
        case psDashDot: return dashDot;
        case psDashDotDot: return dashDotDot;
        default: return solid;
    }
}

// The position is reduced modulo the pattern's total length and then walked through the runs,
// where even-indexed runs are on. Example with a dash of {18, 6}: pos 20 gives p 20, which passes
// the 18 run and leaves 2; 2 falls inside the 6 run at index 1, so the pixel is off.
inline bool PatternOn(const std::vector<int>& pattern, int pos) {
    if (pattern.empty()) return true;
    int total = 0;
    for (int v : pattern) total += v;
    int p = pos % total;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i]) return i % 2 == 0;
        p -= pattern[i];
    }
    return true;
}

// Hatches repeat on an 8×8 cell, and the & 7 keeps negative coordinates in 0..7 as well.
// bsFDiagonal lights the cells where hx equals hy, and bsBDiagonal lights those where hx + hy is
// 7. Every style that is not a hatch, solid included, counts as on.
inline bool HatchOn(TBrushStyle s, int x, int y) {
    int hx = x & 7, hy = y & 7;
    switch (s) {
        case bsHorizontal: return hy == 0;
        case bsVertical: return hx == 0;
        case bsFDiagonal: return ((hx - hy) & 7) == 0;
        case bsBDiagonal: return ((hx + hy) & 7) == 7;
        case bsCross: return hx == 0 || hy == 0;
        case bsDiagCross: return ((hx - hy) & 7) == 0 || ((hx + hy) & 7) == 7;
        default: return true;
    }
}

// Degrees counter-clockwise from the positive x axis, in [0, 360). The y difference is negated
// because surface y grows downward, so a point straight above the centre gives 90.
inline double RadialAngle(double cx, double cy, int x, int y) {
    double a = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
    if (a < 0) a += 360.0;
    return a;
}

// Every dash pattern's total divides 24, so a pattern position taken modulo 24 keeps the same dash
// phase.
constexpr std::int64_t kPatternPeriod = 24;
constexpr double kLineReach = 1 << 18;

// Coordinates past ±kLineReach make a line get cut before its Bresenham walk. This keeps the step
// count bounded and keeps dx, dy and 2*err within int range.
inline bool Far(int v) { return v < -kLineReach || v > kLineReach; }

// Clips the segment parametrically (t in [0,1]) against the square ±kLineReach, one inequality per
// side. A segment parallel to a side and lying outside it, or one whose entry t passes its exit t,
// is rejected with false. The pattern phase is advanced by the Chebyshev distance from the old
// start to the new start, which is the number of Bresenham steps that were skipped.
inline bool CutToReach(int& x0, int& y0, int& x1, int& y1, int& patternPos) {
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kLineReach, kLineReach - x0, y0 + kLineReach, kLineReach - y0};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
    const int nx0 = int(std::lround(x0 + t0 * dx)), ny0 = int(std::lround(y0 + t0 * dy));
    const int nx1 = int(std::lround(x0 + t1 * dx)), ny1 = int(std::lround(y0 + t1 * dy));
    const std::int64_t skipped = std::max(std::llabs(std::int64_t(nx0) - x0), std::llabs(std::int64_t(ny0) - y0));
    patternPos = int((patternPos + skipped) % kPatternPeriod);
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

// A coverage mask over an area of the surface, drawn with an aliased painter.
class Mask {
public:
    // With an empty area no image is allocated. Each pixel starts at alpha 0, meaning not covered.
    explicit Mask(const TRect& a) : area(a) {
        if (!area.IsEmpty()) {
            img = QImage(area.Width(), area.Height(), QImage::Format_ARGB32_Premultiplied);
            img.fill(0);
        }
    }
    bool Empty() const { return area.IsEmpty(); }
    // A pixel counts as covered when its alpha exceeds 127. Positions outside the area read as
    // uncovered.
    bool Get(int x, int y) const {
        if (!area.Contains({x, y})) return false;
        return qAlpha(reinterpret_cast<const QRgb*>(img.constScanLine(y - area.Top))[x - area.Left]) > 127;
    }
    // Positions outside the area are ignored, so callers may pass any coordinates.
    void Set(int x, int y) {
        if (!area.Contains({x, y})) return;
        reinterpret_cast<QRgb*>(img.scanLine(y - area.Top))[x - area.Left] = 0xFF000000u;
    }
    // The translation lets callers draw in surface coordinates. Antialiasing is off so that
    // coverage is all or nothing. Every caller lets the returned painter go out of scope before
    // the mask is read.
    std::unique_ptr<QPainter> Painter() {
        auto p = std::make_unique<QPainter>(&img);
        p->setRenderHint(QPainter::Antialiasing, false);
        p->translate(-area.Left, -area.Top);
        return p;
    }

    TRect area;
    QImage img;
};

// The earlier drawing of the canvas's shapes onto its surface.
class TWholeClipCanvas {
public:
    // Keeps a reference to the canvas and a pointer to its surface, and reads the pen, brush and
    // clip at each call.
    explicit TWholeClipCanvas(TCanvas& canvas) : c_(canvas), surface_(canvas.Surface()) {}

    // Corners are normalised first. The differences are taken in 64 bits so that extreme
    // coordinates cannot overflow, and a width or height below 1 draws nothing.
    void Rectangle(int x1, int y1, int x2, int y2) {
        int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
        if (std::int64_t(r) - l < 1 || std::int64_t(b) - t < 1) return;
        TRect clip = EffectiveClip();
        // With no pen, the fill covers [l, r-1) × [t, b-1). For example, Rectangle(0,0,4,4) fills
        // x and y from 0 to 2.
        if (Pen().Style() == psClear) {
            Mask fill(clip);
            TRect f;
            if (IntersectRect(f, TRect(l, t, r - 1, b - 1), clip))
                for (int y = f.Top; y < f.Bottom; ++y)
                    for (int x = f.Left; x < f.Right; ++x) fill.Set(x, y);
            ApplyMasks(fill, nullptr, nullptr);
            return;
        }
        int w = Pen().Width();
        // With a thin pen, the interior [l+1, r-1) × [t+1, b-1) is filled first and the frame is
        // drawn afterwards. For (0,0,4,4) the fill is x and y 1..2 and the frame runs on x = 0, x
        // = 3, y = 0 and y = 3.
        if (w <= 1) {
            Mask fill(clip);
            TRect f;
            if (IntersectRect(f, TRect(l + 1, t + 1, r - 1, b - 1), clip))
                for (int y = f.Top; y < f.Bottom; ++y)
                    for (int x = f.Left; x < f.Right; ++x) fill.Set(x, y);
            ApplyMasks(fill, nullptr, nullptr);
            // A rectangle one pixel wide or high is plotted solid in the pen colour with no dash
            // pattern, because its closed frame would collapse onto itself.
            if (std::int64_t(r) - l == 1 || std::int64_t(b) - t == 1) {
                std::uint32_t pc = ToSurface(Pen().Color());
                TRect line;
                if (IntersectRect(line, TRect(l, t, r, b), clip))
                    for (int y = line.Top; y < line.Bottom; ++y)
                        for (int x = line.Left; x < line.Right; ++x) Plot(x, y, pc, Pen().Mode());
            } else {
                StrokePolyline({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}, true);
            }
            return;
        }
        // An inside frame is inset by half the pen width, so the stroke stays within the
        // rectangle. Otherwise the path runs through pixel centres and the stroke straddles the
        // edge.
        double inset = Pen().Style() == psInsideFrame ? w / 2.0 : 0.5;
        QRectF path(l + inset, t + inset, (double(r) - l) - 2 * inset, (double(b) - t) - 2 * inset);
        Mask fill(clip), penMask(clip);
        if (!fill.Empty()) {
            auto fp = fill.Painter();
            fp->fillRect(path, Qt::black);
            auto pp = penMask.Painter();
            QPainterPath qp;
            qp.addRect(path);
            pp->strokePath(qp, QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap,
                                    Pen().Style() == psInsideFrame ? Qt::MiterJoin : Qt::RoundJoin));
        }
        // The pen mask takes precedence over the fill where the two overlap.
        ApplyMasks(fill, &penMask, nullptr);
    }

    void Ellipse(int x1, int y1, int x2, int y2) {
        TRect r(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        if (r.Width() < 1 || r.Height() < 1) return;
        DrawShape(Shape::Ellipse, r, {}, 0, 0, 0, 0);
    }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
        TRect r(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        if (r.Width() < 1 || r.Height() < 1) return;
        // The corner size is clamped to the rectangle's size, and DrawShape halves it into Qt
        // radii.
        DrawShape(Shape::RoundRect, r, {}, std::min(x3, r.Width()), std::min(y3, r.Height()), 0, 0);
    }
    void Polygon(const std::vector<TPoint>& points) {
        if (points.size() < 2) return;
        DrawShape(Shape::Polygon, {}, points, 0, 0, 0, 0);
    }
    void Polyline(const std::vector<TPoint>& points) { StrokePolyline(points, false); }
    void Line(int x0, int y0, int x1, int y1) { StrokePolyline({{x0, y0}, {x1, y1}}, false); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
        Angled(Shape::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
        Angled(Shape::Pie, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
        Angled(Shape::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
    }

    // Collects the connected region with an explicit depth-first stack, so no recursion depth
    // limit applies. With fsSurface the region is the pixels equal to the colour; with any other
    // style it is the pixels that differ from it. The region is then painted with the brush in
    // pmCopy, whatever the pen mode is.
    void FloodFill(int x, int y, TColor color, TCanvas::TFillStyle style) {
        if (c_.Brush()->Style() == bsClear) return;
        TRect clip = EffectiveClip();
        if (!clip.Contains({x, y})) return;
        std::uint32_t target = ToSurface(color);
        auto inside = [&](int px, int py) {
            std::uint32_t v = reinterpret_cast<const QRgb*>(surface_->constScanLine(py))[px] & 0xFFFFFF;
            return style == TCanvas::fsSurface ? v == target : v != target;
        };
        if (!inside(x, y)) return;
        Mask seen(clip);
        std::vector<TPoint> stack{{x, y}};
        while (!stack.empty()) {
            TPoint p = stack.back();
            stack.pop_back();
            // Positions are checked when they are popped rather than when pushed, so neighbours
            // outside the clip, already seen or outside the region are dropped here. The seen mask
            // makes each pixel enter the region once.
            if (!clip.Contains(p) || seen.Get(p.X, p.Y) || !inside(p.X, p.Y)) continue;
            seen.Set(p.X, p.Y);
            stack.push_back({p.X + 1, p.Y});
            stack.push_back({p.X - 1, p.Y});
            stack.push_back({p.X, p.Y + 1});
            stack.push_back({p.X, p.Y - 1});
        }
        for (int py = clip.Top; py < clip.Bottom; ++py)
            for (int px = clip.Left; px < clip.Right; ++px)
                if (seen.Get(px, py)) {
                    bool draw;
                    std::uint32_t v = BrushPixel(px, py, draw);
                    if (draw) Plot(px, py, v, pmCopy);
                }
    }

private:
    enum class Shape { Ellipse, RoundRect, Arc, Pie, Chord, Polygon };

    const TPen& Pen() const { return *c_.Pen(); }
    // Gaps in a dashed thin pen are painted with the brush colour only when the brush is solid.
    bool OpaqueBackground() const { return c_.Brush()->Style() == bsSolid; }

    // Recomputed at each call. When the canvas clip lies off the surface, the result is whatever
    // IntersectRect leaves for no overlap.
    TRect EffectiveClip() const {
        TRect s(0, 0, surface_->width(), surface_->height());
        TRect r;
        IntersectRect(r, s, c_.ClipRect());
        return r;
    }

    // Plot rechecks the clip for each pixel. It combines the colour with the existing pixel by the
    // pen mode and writes the result fully opaque.
    void Plot(int x, int y, std::uint32_t rgb, TPenMode mode) {
        if (!EffectiveClip().Contains({x, y})) return;
        QRgb* line = reinterpret_cast<QRgb*>(surface_->scanLine(y));
        line[x] = 0xFF000000u | ApplyPenMode(mode, rgb, line[x] & 0xFFFFFF);
    }

    // A brush picture takes precedence over the brush style. It is tiled from the surface origin,
    // and the double modulo maps negative coordinates, so x = -1 with width 8 gives column 7.
    // Hatch-off pixels get the background colour, and are drawn only when that colour is not
    // clNone.
    std::uint32_t BrushPixel(int x, int y, bool& draw) const {
        const TBrush& brush = *c_.Brush();
        draw = brush.Style() != bsClear;
        if (!draw) return 0;
        const QImage& pattern = c_.BrushPattern();
        if (!pattern.isNull()) {
            int w = pattern.width(), h = pattern.height();
            int px = ((x % w) + w) % w, py = ((y % h) + h) % h;
            return reinterpret_cast<const QRgb*>(pattern.constScanLine(py))[px] & 0xFFFFFF;
        }
        if (HatchOn(brush.Style(), x, y)) return ToSurface(brush.Color());
        draw = c_.BackgroundColor() != clNone;
        return ToSurface(c_.BackgroundColor());
    }

    // Each pixel is sent to on or off by its dash phase, and each step advances patternPos. When
    // the line is cut, endPos holds the phase that the full, uncut walk would end on, so the next
    // segment continues as if every step had been taken, even when nothing remains after the cut.
    void StyledLine(int x0, int y0, int x1, int y1, int& patternPos, std::vector<std::pair<int, int>>* on,
                    std::vector<std::pair<int, int>>* off) {
        const bool cut = Far(x0) || Far(y0) || Far(x1) || Far(y1);
        int endPos = patternPos;
        if (cut) {
            const std::int64_t steps =
                std::max(std::llabs(std::int64_t(x1) - x0), std::llabs(std::int64_t(y1) - y0));
            endPos = int((patternPos + steps) % kPatternPeriod);
            if (!CutToReach(x0, y0, x1, y1, patternPos)) {
                patternPos = endPos;
                return;
            }
        }
        const auto& pattern = StylePattern(Pen().Style());
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        int x = x0, y = y0;
        // This is Bresenham's walk, which stops on the end point without emitting it. Example
        // (0,0)→(3,1): dx 3, dy -1, err 2. The walk emits (0,0); then x steps and err becomes 1,
        // emitting (1,0); then both step and err becomes 3, emitting (2,1); then x steps, reaching
        // (3,1), and the loop ends.
        while (x != x1 || y != y1) {
            if (PatternOn(pattern, patternPos)) {
                if (on) on->emplace_back(x, y);
            } else if (off) {
                off->emplace_back(x, y);
            }
            ++patternPos;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        if (cut) patternPos = endPos;
    }

    void StrokePolyline(const std::vector<TPoint>& pts, bool closed) {
        if (pts.size() < 2 || Pen().Style() == psClear) return;
        std::vector<TPoint> path = pts;
        // A closed path gets its first point appended so the last segment returns to the start.
        // That start was emitted first, which covers the end point StyledLine never emits.
        if (closed && !(path.front() == path.back())) path.push_back(path.front());
        if (Pen().Width() <= 1) {
            std::vector<std::pair<int, int>> on, off;
            // The phase starts at 0 and runs on across all segments, so dashes continue around
            // corners.
            int pos = 0;
            for (std::size_t i = 0; i + 1 < path.size(); ++i)
                StyledLine(path[i].X, path[i].Y, path[i + 1].X, path[i + 1].Y, pos, &on,
                           OpaqueBackground() ? &off : nullptr);
            std::uint32_t pc = ToSurface(Pen().Color());
            std::uint32_t bc = ToSurface(c_.Brush()->Color());
            TRect bounds(path[0].X, path[0].Y, path[0].X + 1, path[0].Y + 1);
            for (const TPoint& p : path) {
                bounds.Left = std::min(bounds.Left, p.X);
                bounds.Top = std::min(bounds.Top, p.Y);
                bounds.Right = std::max(bounds.Right, p.X + 1);
                bounds.Bottom = std::max(bounds.Bottom, p.Y + 1);
            }
            TRect area;
            if (!IntersectRect(area, bounds, EffectiveClip())) return;
            // The done mask lets each pixel be plotted once. Pen pixels go first, and a gap pixel
            // that a pen pixel already covered is skipped, so pen modes that depend on the
            // existing pixel do not act twice on a shared vertex.
            Mask done(area);
            for (auto [x, y] : on) {
                if (done.Get(x, y) || !done.area.Contains({x, y})) continue;
                done.Set(x, y);
                Plot(x, y, pc, Pen().Mode());
            }
            for (auto [x, y] : off) {
                if (done.Get(x, y) || !done.area.Contains({x, y})) continue;
                done.Set(x, y);
                Plot(x, y, bc, Pen().Mode());
            }
            return;
        }
        // A wide pen is always stroked solid, with round caps and joins, through pixel centres.
        // The dash style is ignored here.
        Mask penMask(EffectiveClip());
        if (penMask.Empty()) return;
        {
            auto p = penMask.Painter();
            QPainterPath qp;
            qp.moveTo(path[0].X + 0.5, path[0].Y + 0.5);
            for (std::size_t i = 1; i < path.size(); ++i) qp.lineTo(path[i].X + 0.5, path[i].Y + 0.5);
            if (closed) qp.closeSubpath();
            p->strokePath(qp, QPen(Qt::black, Pen().Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        Mask none(TRect{});
        ApplyMasks(none, &penMask, nullptr);
    }

    // The work area is the union of the fill and pen areas, cut to the clip. Within it each pixel
    // takes the pen colour, else the brush colour where the gap mask is set, else the brush pixel
    // where the fill is set. Fill pixels here also use the pen mode.
    void ApplyMasks(const Mask& fill, const Mask* pen, const Mask* gaps) {
        TRect area;
        UnionRect(area, fill.area, pen ? pen->area : TRect());
        IntersectRect(area, area, EffectiveClip());
        std::uint32_t pc = ToSurface(Pen().Color());
        std::uint32_t bc = ToSurface(c_.Brush()->Color());
        for (int y = area.Top; y < area.Bottom; ++y) {
            for (int x = area.Left; x < area.Right; ++x) {
                if (pen && pen->Get(x, y)) {
                    Plot(x, y, pc, Pen().Mode());
                } else if (gaps && gaps->Get(x, y)) {
                    Plot(x, y, bc, Pen().Mode());
                } else if (fill.Get(x, y)) {
                    bool draw;
                    std::uint32_t c = BrushPixel(x, y, draw);
                    if (draw) Plot(x, y, c, Pen().Mode());
                }
            }
        }
    }

    // Angles are measured from the centre of the bounding box to the two radial points. The span
    // is brought into (0, 360]: a start of 350 and an end of 10 give -340 + 360 = 20, and equal
    // angles give a full 360. A start point exactly at the centre also gives 360.
    void Angled(Shape shape, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
        double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
        double start = RadialAngle(cx, cy, x3, y3);
        double span = RadialAngle(cx, cy, x4, y4) - start;
        while (span <= 0) span += 360.0;
        if (x3 - cx == 0 && y3 - cy == 0) span = 360.0;
        DrawShape(shape, TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), {}, 0, 0,
                  start, span);
    }

    void DrawShape(Shape shape, TRect bounds, const std::vector<TPoint>& pts, int rx, int ry, double start,
                   double span) {
        TRect reach = pts.empty() ? bounds : TRect(pts[0].X, pts[0].Y, pts[0].X + 1, pts[0].Y + 1);
        for (const TPoint& p : pts) {
            reach.Left = std::min(reach.Left, p.X);
            reach.Top = std::min(reach.Top, p.Y);
            reach.Right = std::max(reach.Right, p.X + 1);
            reach.Bottom = std::max(reach.Bottom, p.Y + 1);
        }
        // The reach is grown by the pen width plus one on every side, so a stroke centred on the
        // edge still falls inside the masks.
        int grow = std::max(1, Pen().Width()) + 1;
        reach = TRect(reach.Left - grow, reach.Top - grow, reach.Right + grow, reach.Bottom + grow);
        TRect clip;
        if (!IntersectRect(clip, reach, EffectiveClip())) return;
        Mask fill(clip), penMask(clip), full(clip);
        if (fill.Empty()) return;
        int l = bounds.Left, t = bounds.Top, r = bounds.Right, b = bounds.Bottom;
        bool penVisible = Pen().Style() != psClear;
        int w = Pen().Width();
        double inset = (Pen().Style() == psInsideFrame && w > 1) ? w / 2.0 : 0.5;
        QRectF geo(l + inset, t + inset, (r - l) - 2 * inset, (b - t) - 2 * inset);
        // The thin outline uses a rectangle one pixel smaller on the right and bottom, so the
        // one-pixel stroke ends inside the bounds.
        QRectF cosmetic(l, t, (r - l) - 1, (b - t) - 1);
        // Qt angles are in sixteenths of a degree, so 90 degrees becomes 1440.
        int a16 = int(std::lround(start * 16)), s16 = int(std::lround(span * 16));
        auto drawGeometry = [&](QPainter& p, const QRectF& rc) {
            switch (shape) {
                case Shape::Ellipse: p.drawEllipse(rc); break;
                case Shape::RoundRect: p.drawRoundedRect(rc, rx / 2.0, ry / 2.0); break;
                case Shape::Arc: p.drawArc(rc, a16, s16); break;
                case Shape::Pie: p.drawPie(rc, a16, s16); break;
                case Shape::Chord: p.drawChord(rc, a16, s16); break;
                case Shape::Polygon: break;
            }
        };
        // An arc encloses nothing, so it gets no fill. Without a pen, the fill uses the full
        // bounds instead of the inset geometry. Polygon vertices are used as they stand, with the
        // even-odd rule.
        if (shape != Shape::Arc) {
            auto p = fill.Painter();
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            if (shape == Shape::Polygon) {
                QPolygonF poly;
                for (auto& pt : pts) poly << QPointF(pt.X, pt.Y);
                p->drawPolygon(poly, Qt::OddEvenFill);
            } else {
                drawGeometry(*p, penVisible ? geo : QRectF(l, t, r - l, b - t));
            }
        }
        const Mask* gapsPtr = nullptr;
        if (penVisible && shape != Shape::Polygon) {
            auto strokeInto = [&](Mask& m, bool dashed) {
                auto p = m.Painter();
                p->setBrush(Qt::NoBrush);
                if (w <= 1) {
                    QPen qpen(Qt::black, 0);
                    if (dashed && !StylePattern(Pen().Style()).empty()) {
                        QVector<qreal> dashes;
                        for (int v : StylePattern(Pen().Style())) dashes << v;
                        qpen.setDashPattern(dashes);
                    }
                    p->setPen(qpen);
                    drawGeometry(*p, cosmetic);
                } else {
                    p->setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::FlatCap,
                                   Pen().Style() == psInsideFrame ? Qt::MiterJoin : Qt::RoundJoin));
                    drawGeometry(*p, geo);
                }
            };
            strokeInto(penMask, true);
            // For a thin dashed pen on a solid brush, the same outline is also drawn undashed into
            // full. ApplyMasks then paints the brush colour where full is set but the dash is off.
            if (w <= 1 && !StylePattern(Pen().Style()).empty() && OpaqueBackground()) {
                strokeInto(full, false);
                gapsPtr = &full;
            }
        }
        ApplyMasks(fill, penVisible && shape != Shape::Polygon ? &penMask : nullptr, gapsPtr);
        // A polygon's outline is drawn after its fill by StrokePolyline, so its edges get the same
        // pixels and dash phase as a closed polyline.
        if (penVisible && shape == Shape::Polygon) StrokePolyline(pts, true);
    }

    TCanvas& c_;
    QImage* surface_;
};

}  // namespace wholeclip
