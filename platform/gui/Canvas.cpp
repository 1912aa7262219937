#include "platform/gui/Canvas.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QPainterPath>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <deque>
#include <list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gui/Bitmap.h"

namespace {

// 0x00BBGGRR to the surface's 0x00RRGGBB layout.
std::uint32_t ToSurface(TColor c) {
    TColor v = ColorToRGB(c);
    return (std::uint32_t(GetRValue(v)) << 16) | (std::uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}

TColor FromSurface(std::uint32_t px) {
    return RGB(Byte((px >> 16) & 0xFF), Byte((px >> 8) & 0xFF), Byte(px & 0xFF));
}

// The writable rows of a surface, its pixels detached from any shared copy
// once for a whole drawing operation: QImage::scanLine checks for sharing
// on every call, and a grid's paint asks for thousands of rows.
class TSurfaceRows {
public:
    explicit TSurfaceRows(QImage& image) : bits_(image.bits()), stride_(image.bytesPerLine()) {}
    QRgb* operator[](int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }

private:
    uchar* bits_;
    qsizetype stride_;
};

// A row's span of pixels set to one colour, and a span copied from another
// surface with every pixel opaque: the two loops of every grid paint, four
// pixels at a time where the processor has the registers for it.
void FillSpan(QRgb* d, int count, QRgb colour) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), four);
#endif
    for (; i < count; ++i) d[i] = colour;
}

void CopyOpaqueSpan(QRgb* d, const QRgb* s, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(v, alpha));
    }
#endif
    for (; i < count; ++i) d[i] = 0xFF000000u | s[i];
}

// On/off runs of the one-pixel pen styles.
const std::vector<int>& StylePattern(TPenStyle s) {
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

bool PatternOn(const std::vector<int>& pattern, int pos) {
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

bool HatchOn(TBrushStyle s, int x, int y) {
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

double RadialAngle(double cx, double cy, int x, int y) {
    double a = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
    if (a < 0) a += 360.0;
    return a;
}

}  // namespace

std::uint32_t ApplyRop3(TCopyMode rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    unsigned index = (rop >> 16) & 0xFF;
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(index & (1u << i))) continue;
        std::uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

namespace {

// The memory of coverage masks, kept for the next mask of this thread: a
// page's shapes come one after another, and memory fetched anew for each
// of them costs more than drawing it (fresh pages from the system, each
// cleared by it). A block is given back clear, so the next mask need not
// clear it; large blocks are not kept. A block keeps its image too, and
// with it the painter's engine that the image made: making that engine
// again for each shape costs as much as a small shape's drawing, and a
// form repeats its boxes' sizes, so a block of the same size is taken first.
class TMaskMemory {
public:
    struct Block {
        std::vector<unsigned char> Bytes;
        QImage Image;
    };
    static constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
    static Block Take(int width, int height) {
        const qsizetype stride = qsizetype(width) * 4;
        const std::size_t bytes = std::size_t(stride) * std::size_t(height);
        Block block;
        auto& kept = Kept();
        if (!kept.empty()) {
            auto same = std::find_if(kept.rbegin(), kept.rend(), [&](const Block& b) {
                return b.Image.width() == width && b.Image.height() == height;
            });
            auto it = same != kept.rend() ? std::prev(same.base()) : std::prev(kept.end());
            block = std::move(*it);
            kept.erase(it);
        }
        block.Bytes.resize(bytes);  // bytes added are zero, those kept are clear
        if (block.Image.width() != width || block.Image.height() != height ||
            block.Image.constBits() != block.Bytes.data())
            block.Image = QImage(block.Bytes.data(), width, height, stride, QImage::Format_ARGB32_Premultiplied);
        return block;
    }
    static void Give(Block&& block) {
        auto& kept = Kept();
        if (block.Bytes.capacity() <= kKeptBytes && kept.size() < 4) kept.push_back(std::move(block));
    }

private:
    static std::vector<Block>& Kept() {
        thread_local std::vector<Block> kept;
        return kept;
    }
};

}  // namespace

// A coverage mask over an area of the surface, drawn with an aliased
// painter: each pixel holds what covers it, the later drawing winning (the
// fill, then the gaps of a styled pen, then the pen). Opaque inks on a
// clear mask keep those values exact; the painter is quickest on 32-bit
// pixels.
//
// Each row has a span, the columns that the drawing may reach on it: the
// whole row, or what the Cover calls give for a mask made with limited
// rows. Only the spans are read when the mask is put on the surface, and
// only they are cleared when it is done with (its memory starts clear):
// a thin or slanted shape costs what it covers, not its bounding box.
class TCanvas::Mask {
public:
    enum Kind : std::uint32_t { kNone = 0, kFill = 0xFF555555u, kGaps = 0xFFAAAAAAu, kPen = 0xFFFFFFFFu };
    static QColor Ink(Kind k) { return QColor::fromRgba(k); }
    enum class Rows { Whole, Limited };

    explicit Mask(const TRect& a, Rows rows = Rows::Whole) : area(a) {
        if (area.IsEmpty()) return;
        TMaskMemory::Block block = TMaskMemory::Take(area.Width(), area.Height());
        memory_ = std::move(block.Bytes);
        img = std::move(block.Image);
        const bool whole = rows == Rows::Whole;
        spans_.assign(std::size_t(area.Height()), whole ? Span{area.Left, area.Right} : Span{area.Right, area.Left});
    }
    ~Mask() {
        Clear();
        if (!memory_.empty()) TMaskMemory::Give({std::move(memory_), std::move(img)});
    }
    Mask(Mask&& other) noexcept
        : area(other.area), img(std::move(other.img)), memory_(std::move(other.memory_)),
          spans_(std::move(other.spans_)) {
        other.spans_.clear();
    }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    Mask& operator=(Mask&&) = delete;

    bool Empty() const { return area.IsEmpty(); }
    const std::uint32_t* Row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y - area.Top));
    }
    // A painter in surface coordinates.
    std::unique_ptr<QPainter> Painter() {
        auto p = std::make_unique<QPainter>(&img);
        p->setRenderHint(QPainter::Antialiasing, false);
        p->translate(-area.Left, -area.Top);
        return p;
    }
    // The columns [Left, Right) of row y that the drawing may reach, but
    // for the hole [HoleLeft, HoleRight) within them that it never reaches.
    struct Span {
        int Left, Right;
        int HoleLeft = 0, HoleRight = 0;
    };
    Span RowSpan(int y) const { return spans_[std::size_t(y - area.Top)]; }
    // Row y's span made clear again, once it has been put on the surface.
    void ClearRow(int y) {
        Span& s = spans_[std::size_t(y - area.Top)];
        auto clear = [&](int from, int to) {
            if (from < to)
                std::memset(memory_.data() + (std::size_t(y - area.Top) * std::size_t(area.Width()) +
                                              std::size_t(from - area.Left)) * 4,
                            0, std::size_t(to - from) * 4);
        };
        if (s.HoleLeft < s.HoleRight) {
            clear(s.Left, s.HoleLeft);
            clear(s.HoleRight, s.Right);
        } else {
            clear(s.Left, s.Right);
        }
        s = {area.Right, area.Left};
    }

    // The rows of a mask with limited rows reach what these cover: the
    // points within `reach` of the segment from a to b, or of the ellipse
    // (its inside) bounded by e. Every point within reach of the geometry
    // on a row lies within reach (across) of a point of the geometry less
    // than reach above or below that row, so each row takes the geometry's
    // extent over the band of rows around it, grown by reach.
    void CoverSegment(QPointF a, QPointF b, double reach) {
        const double low = std::min(a.y(), b.y()), high = std::max(a.y(), b.y());
        const double dy = b.y() - a.y();
        const double slope = dy == 0 ? 0 : (b.x() - a.x()) / dy;
        CoverRows(low, high, reach, [&](double from, double to, double& left, double& right) {
            if (dy == 0) {
                left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
                return;
            }
            const double x0 = a.x() + (from - a.y()) * slope, x1 = a.x() + (to - a.y()) * slope;
            left = std::min(x0, x1), right = std::max(x0, x1);
        });
    }
    // An ellipse's rows, and for its outline alone (`hollow`) the holes in
    // them too.
    void CoverEllipse(const QRectF& e, double reach, bool hollow) {
        const TEllipseWidths widths(e, reach, area.Top, area.Bottom);
        CoverRows(e.top(), e.bottom(), reach, [&](double from, double to, double& left, double& right) {
            // The band's widest row is the one nearest the centre.
            const double half = widths.Half(std::clamp(widths.Cy, from, to));
            left = widths.Cx - half, right = widths.Cx + half;
        });
        if (hollow) HollowEllipse(widths, reach);
    }

    TRect area;
    QImage img;

private:
    // The half widths across of an ellipse at the rows' band edges: a
    // band's edge is that of other bands, for the cover and the hole alike,
    // so each is worked out once (a square root per row, not several).
    class TEllipseWidths {
    public:
        // Those of the rows [top, bottom) of a mask are kept (others, not
        // asked for, are worked out when asked).
        TEllipseWidths(const QRectF& e, double reach, int top, int bottom)
            : Cx(e.center().x()), Cy(e.center().y()), Rx(e.width() / 2), Ry(e.height() / 2),
              base_(std::max(std::floor(e.top() - reach), double(top) - reach) - 1) {
            const double last = std::min(std::floor(e.bottom() + reach), double(bottom) + reach) + 2;
            const double rows = last - base_ + 1;
            if (rows > 0 && rows < 1 << 20) {
                // All at once: the rows do not wait on one another.
                known_.resize(std::size_t(rows));
                for (std::size_t i = 0; i < known_.size(); ++i) known_[i] = Compute(base_ + double(i));
            }
        }
        // At row v, the width of the ellipse's inside on either side of the
        // centre; none past its top and bottom.
        double Half(double v) const {
            const double at = v - base_;
            if (at >= 0 && at < double(known_.size()) && at == std::floor(at)) return known_[std::size_t(at)];
            return Compute(v);
        }
        const double Cx, Cy, Rx, Ry;

    private:
        double Compute(double v) const {
            const double d = Ry > 0 ? (v - Cy) / Ry : 0;
            return Rx * std::sqrt(std::max(0.0, 1 - d * d));
        }
        double base_;
        std::vector<double> known_;
    };

    // Only the outline of the ellipse is drawn, every point of it within
    // reach of the ellipse: the rows' middles, farther than reach from it,
    // stay clear and are neither read nor cleared.
    void HollowEllipse(const TEllipseWidths& widths, double reach) {
        const double cx = widths.Cx, cy = widths.Cy;
        if (widths.Rx <= reach || widths.Ry <= reach) return;
        for (int y = area.Top; y < area.Bottom && std::size_t(y - area.Top) < spans_.size(); ++y) {
            // The band's narrowest row is the one farthest from the centre.
            const double above = y - reach, below = y + 1 + reach;
            const double half = widths.Half(std::abs(above - cy) >= std::abs(below - cy) ? above : below) - reach;
            if (half <= 2) continue;
            Span& span = spans_[std::size_t(y - area.Top)];
            const int left = std::max(int(std::ceil(cx - half)) + 1, span.Left);
            const int right = std::min(int(std::floor(cx + half)) - 1, span.Right);
            if (left < right) span.HoleLeft = left, span.HoleRight = right;
        }
    }

    // extent(from, to, left, right) gives the geometry's extent across over
    // its rows [from, to], within [low, high].
    template <class Extent>
    void CoverRows(double low, double high, double reach, Extent extent) {
        if (spans_.empty()) return;
        const int top = int(std::max(std::floor(low - reach), double(area.Top)));
        const int bottom = int(std::min(std::floor(high + reach), double(area.Bottom) - 1));
        for (int y = top; y <= bottom; ++y) {
            const double from = std::max(low, y - reach), to = std::min(high, y + 1 + reach);
            if (from > to) continue;
            double left = 0, right = 0;
            extent(from, to, left, right);
            // Geometry past the mask's sides still widens the span to that
            // side: a polygon's inside lies between edges on either side.
            // Within the sides (an int holds them) the column below the left
            // end, and the one past the right end, plus one.
            const int l = int(std::clamp(left - reach, double(area.Left), double(area.Right))) - 1;
            const int r = int(std::clamp(right + reach, double(area.Left), double(area.Right))) + 2;
            Span& s = spans_[std::size_t(y - area.Top)];
            s.Left = std::max(area.Left, std::min(s.Left, l));
            s.Right = std::min(area.Right, std::max(s.Right, r));
        }
    }
    void Clear() {
        for (int y = area.Top; y < area.Top + int(spans_.size()); ++y) ClearRow(y);
        spans_.clear();
    }

    std::vector<unsigned char> memory_;
    std::vector<Span> spans_;
};

namespace {

// r grown by d on every side, kept within what an int holds (coordinates
// far outside any surface come from damaged files).
TRect Grown(const TRect& r, int d) {
    auto fit = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return TRect(fit(std::int64_t(r.Left) - d), fit(std::int64_t(r.Top) - d), fit(std::int64_t(r.Right) + d),
                 fit(std::int64_t(r.Bottom) + d));
}

// Where the run of values equal to k that starts at `from` ends (before
// `to`): sixteen, then four at a time while they all match.
int RunEnd(const std::uint32_t* values, int from, int to, std::uint32_t k) {
    int i = from;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(k));
    auto same = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + at)), four);
    };
    while (i + 16 <= to) {
        const __m128i all = _mm_and_si128(_mm_and_si128(same(i), same(i + 4)), _mm_and_si128(same(i + 8), same(i + 12)));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
        i += 16;
    }
    while (i + 4 <= to) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, four)) != 0xFFFF) break;
        i += 4;
    }
#endif
    while (i < to && values[i] == k) ++i;
    return i;
}

}  // namespace

TCanvas::TCanvas() = default;

TCanvas::TCanvas(QImage* surface) { SetSurface(surface); }

TCanvas::~TCanvas() = default;

void TCanvas::SetSurface(QImage* surface) {
    surface_ = surface;
    if (surface_ && !surface_->isNull() && surface_->format() != QImage::Format_RGB32 &&
        surface_->format() != QImage::Format_ARGB32) {
        *surface_ = surface_->convertToFormat(QImage::Format_RGB32);
    }
}

bool TCanvas::Ready() const { return surface_ && !surface_->isNull(); }

TRect TCanvas::SurfaceRect() const { return Ready() ? TRect(0, 0, surface_->width(), surface_->height()) : TRect(); }

TRect TCanvas::EffectiveClip() const {
    TRect s = SurfaceRect();
    if (!clipped_) return s;
    TRect r;
    IntersectRect(r, s, clip_);
    return r;
}

TRect TCanvas::ClipRect() const { return clipped_ ? clip_ : SurfaceRect(); }

void TCanvas::SetClipRect(const TRect& r) {
    clipped_ = true;
    clip_ = r;
}

void TCanvas::IntersectClipRect(const TRect& r) {
    TRect c = ClipRect();
    TRect out;
    IntersectRect(out, c, r);
    SetClipRect(out);
}

void TCanvas::ResetClip() { clipped_ = false; }

unsigned TCanvas::SetTextAlign(unsigned flags) {
    unsigned old = textAlign_;
    textAlign_ = flags;
    return old;
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

std::unique_ptr<QPainter> TCanvas::BeginPainter() {
    if (!Ready()) return nullptr;
    auto p = std::make_unique<QPainter>(surface_);
    TRect c = EffectiveClip();
    p->setClipRect(QRect(c.Left, c.Top, c.Width(), c.Height()));
    return p;
}

void TCanvas::Plot(int x, int y, std::uint32_t rgb, TPenMode mode) {
    TRect c = EffectiveClip();
    if (!c.Contains({x, y})) return;
    QRgb* line = reinterpret_cast<QRgb*>(surface_->scanLine(y));
    std::uint32_t d = line[x] & 0xFFFFFF;
    line[x] = 0xFF000000u | ApplyPenMode(mode, rgb, d);
}

void TCanvas::SetBrushPattern(const QImage& pattern) {
    brushPattern_ = pattern.isNull() ? QImage() : pattern.convertToFormat(QImage::Format_RGB32);
}

std::uint32_t TCanvas::BrushPixel(int x, int y, bool& draw) const {
    draw = brush_.Style() != bsClear;
    if (!draw) return 0;
    if (!brushPattern_.isNull()) {
        int w = brushPattern_.width(), h = brushPattern_.height();
        int px = ((x % w) + w) % w, py = ((y % h) + h) % h;
        return reinterpret_cast<const QRgb*>(brushPattern_.constScanLine(py))[px] & 0xFFFFFF;
    }
    if (HatchOn(brush_.Style(), x, y)) return ToSurface(brush_.Color());
    draw = backColor_ != clNone;
    return ToSurface(backColor_);
}

void TCanvas::BrushSpan(QRgb* line, int y, int from, int to, TPenMode mode) const {
    if (from >= to || brush_.Style() == bsClear) return;
    auto put = [&](int x, std::uint32_t c) {
        line[x] = 0xFF000000u | (mode == pmCopy ? c : ApplyPenMode(mode, c, line[x] & 0xFFFFFF));
    };
    if (!brushPattern_.isNull()) {
        const int w = brushPattern_.width(), h = brushPattern_.height();
        const QRgb* row = reinterpret_cast<const QRgb*>(brushPattern_.constScanLine(((y % h) + h) % h));
        int px = ((from % w) + w) % w;
        for (int x = from; x < to; ++x) {
            put(x, row[px] & 0xFFFFFF);
            if (++px == w) px = 0;
        }
        return;
    }
    const std::uint32_t bc = ToSurface(brush_.Color());
    if (brush_.Style() == bsSolid) {
        if (mode == pmCopy) {
            FillSpan(line + from, to - from, 0xFF000000u | bc);
            return;
        }
        for (int x = from; x < to; ++x) put(x, bc);
        return;
    }
    // A hatch repeats every eight pixels along a row.
    bool on[8];
    for (int i = 0; i < 8; ++i) on[i] = HatchOn(brush_.Style(), i, y);
    const bool gaps = backColor_ != clNone;
    const std::uint32_t gc = ToSurface(backColor_);
    for (int x = from; x < to; ++x) {
        if (on[x & 7]) put(x, bc);
        else if (gaps) put(x, gc);
    }
}

TColor TCanvas::GetPixel(int x, int y) const {
    if (!Ready() || !SurfaceRect().Contains({x, y})) return clNone;
    return FromSurface(reinterpret_cast<const QRgb*>(surface_->constScanLine(y))[x] & 0xFFFFFF);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (!Ready()) return;
    Plot(x, y, ToSurface(c), pmCopy);
    Changed();
}

// ------------------------------------------------------------------ lines

namespace {

// Every pen pattern repeats after this many pixels.
constexpr std::int64_t kPatternPeriod = 24;
// Lines are walked pixel by pixel only within this distance of the origin,
// far beyond any surface.
constexpr double kLineReach = 1 << 18;

bool Far(int v) { return v < -kLineReach || v > kLineReach; }

// Cuts a line to its part within kLineReach of the origin and advances the
// pattern position by the pixels cut off before that part. Returns false
// when no part is within reach.
bool CutToReach(int& x0, int& y0, int& x1, int& y1, int& patternPos) {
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

}  // namespace

void TCanvas::StyledLine(int x0, int y0, int x1, int y1, int& patternPos,
                         std::vector<std::pair<int, int>>* on, std::vector<std::pair<int, int>>* off) {
    // A line reaching far outside any surface (a coordinate clamped from a
    // damaged file, say) is walked only within reach: walking it whole would
    // take seconds and gigabytes. The pattern goes on as if it were whole.
    const bool cut = Far(x0) || Far(y0) || Far(x1) || Far(y1);
    int endPos = patternPos;
    if (cut) {
        const std::int64_t steps = std::max(std::llabs(std::int64_t(x1) - x0), std::llabs(std::int64_t(y1) - y0));
        endPos = int((patternPos + steps) % kPatternPeriod);
        if (!CutToReach(x0, y0, x1, y1, patternPos)) {
            patternPos = endPos;
            return;
        }
    }
    const auto& pattern = StylePattern(pen_.Style());
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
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

void TCanvas::StrokePolyline(const std::vector<TPoint>& pts, bool closed, bool distinctPixels) {
    if (!Ready() || pts.size() < 2 || pen_.Style() == psClear) return;
    if (pen_.Width() <= 1 && pts.size() == 2 && !closed && StylePattern(pen_.Style()).empty() &&
        (pts[0].X == pts[1].X || pts[0].Y == pts[1].Y)) {
        // A solid one-pixel line along an axis (a grid draws hundreds per
        // paint): the pixels from the start up to, not including, the end,
        // as the walk below gives them, written span by span.
        const TPoint a = pts[0], b = pts[1];
        const bool across = a.Y == b.Y;
        const int from = across ? a.X : a.Y, to = across ? b.X : b.Y;
        if (from == to) return;
        const int low = from < to ? from : to + 1, high = from < to ? to - 1 : from;  // inclusive
        const TRect clip = EffectiveClip();
        const std::uint32_t pc = ToSurface(pen_.Color());
        const TPenMode mode = pen_.Mode();
        const TSurfaceRows rows(*surface_);
        auto put = [&](int x, int y) {
            QRgb* line = rows[y];
            line[x] = 0xFF000000u | ApplyPenMode(mode, pc, line[x] & 0xFFFFFF);
        };
        if (across) {
            if (a.Y < clip.Top || a.Y >= clip.Bottom) return;
            const int l = std::max(low, clip.Left), r = std::min(high, clip.Right - 1);
            for (int x = l; x <= r; ++x) put(x, a.Y);
        } else {
            if (a.X < clip.Left || a.X >= clip.Right) return;
            const int t = std::max(low, clip.Top), btm = std::min(high, clip.Bottom - 1);
            for (int y = t; y <= btm; ++y) put(a.X, y);
        }
        return;
    }
    std::vector<TPoint> path = pts;
    if (closed && !(path.front() == path.back())) path.push_back(path.front());
    if (pen_.Width() <= 1) {
        std::vector<std::pair<int, int>> on, off;
        int pos = 0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            StyledLine(path[i].X, path[i].Y, path[i + 1].X, path[i + 1].Y, pos, &on,
                       OpaqueBackground() ? &off : nullptr);
        std::uint32_t pc = ToSurface(pen_.Color());
        std::uint32_t bc = ToSurface(brush_.Color());
        // Each pixel gets the raster operation once even where segments
        // meet; the clip is looked at once here, not again for every pixel.
        const TRect clip = EffectiveClip();
        const TPenMode mode = pen_.Mode();
        const TSurfaceRows rows(*surface_);
        auto plot = [&](int x, int y, std::uint32_t rgb) {
            QRgb* line = rows[y];
            line[x] = 0xFF000000u | ApplyPenMode(mode, rgb, line[x] & 0xFFFFFF);
        };
        if (path.size() == 2 || distinctPixels) {
            // One segment never visits a pixel twice: no mark-off needed.
            for (auto [x, y] : on)
                if (clip.Contains({x, y})) plot(x, y, pc);
            for (auto [x, y] : off)
                if (clip.Contains({x, y})) plot(x, y, bc);
            return;
        }
        // Where segments meet or cross, a pixel drawn by the pen stays the
        // pen's, else the first visit counts: the visits sorted by pixel,
        // the pen's before the gaps' (the lowest bit), each pixel kept once.
        // This costs what the outline has, not what it encloses.
        std::vector<std::uint64_t> visits;
        visits.reserve(on.size() + off.size());
        auto visit = [&](int x, int y, std::uint64_t gap) {
            if (!clip.Contains({x, y})) return;
            visits.push_back((std::uint64_t(std::uint32_t(y - clip.Top)) << 33) |
                             (std::uint64_t(std::uint32_t(x - clip.Left)) << 1) | gap);
        };
        for (auto [x, y] : on) visit(x, y, 0);
        for (auto [x, y] : off) visit(x, y, 1);
        std::sort(visits.begin(), visits.end());
        for (std::size_t i = 0; i < visits.size(); ++i) {
            if (i > 0 && (visits[i] >> 1) == (visits[i - 1] >> 1)) continue;
            const int x = clip.Left + int((visits[i] >> 1) & 0xFFFFFFFFu), y = clip.Top + int(visits[i] >> 33);
            plot(x, y, (visits[i] & 1) ? bc : pc);
        }
        return;
    }
    // Wide pens: solid, round ends and joins, centred on the pixel centres;
    // the mask covers the path's bounds and the pen's reach beyond them, and
    // each of its rows what the pen reaches of the segments near it.
    TRect bounds(path[0].X, path[0].Y, path[0].X, path[0].Y);
    for (const TPoint& p : path) {
        bounds.Left = std::min(bounds.Left, p.X);
        bounds.Top = std::min(bounds.Top, p.Y);
        bounds.Right = std::max(bounds.Right, p.X);
        bounds.Bottom = std::max(bounds.Bottom, p.Y);
    }
    TRect area;
    if (!IntersectRect(area, Grown(bounds, pen_.Width() + 2), EffectiveClip())) return;
    Mask penMask(area, Mask::Rows::Limited);
    StrokeWideInto(penMask, *penMask.Painter(), path, closed);
    ApplyMask(penMask);
}

void TCanvas::StrokeWideInto(Mask& mask, QPainter& p, const std::vector<TPoint>& path, bool closed) const {
    QPainterPath qp;
    auto centre = [](const TPoint& pt) { return QPointF(pt.X + 0.5, pt.Y + 0.5); };
    qp.moveTo(centre(path[0]));
    for (std::size_t i = 1; i < path.size(); ++i) {
        qp.lineTo(centre(path[i]));
        mask.CoverSegment(centre(path[i - 1]), centre(path[i]), pen_.Width() / 2.0 + 2);
    }
    if (closed) qp.closeSubpath();
    p.strokePath(qp, QPen(Mask::Ink(Mask::kPen), pen_.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    StrokePolyline({penPos_, {x, y}}, false);
    penPos_ = {x, y};
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    StrokePolyline(points, false);
    Changed();
}

TCanvas::MaskInk TCanvas::InkOfTools() const {
    return {ToSurface(pen_.Color()), ToSurface(brush_.Color()), pen_.Mode()};
}

void TCanvas::PutMaskRun(const MaskInk& ink, QRgb* line, int y, int from, int to, std::uint32_t kind) {
    if (kind == Mask::kPen || kind == Mask::kGaps) {
        const std::uint32_t c = kind == Mask::kPen ? ink.Pen : ink.Gaps;
        if (ink.Mode == pmCopy) {
            FillSpan(line + from, to - from, 0xFF000000u | c);
        } else {
            for (int i = from; i < to; ++i) line[i] = 0xFF000000u | ApplyPenMode(ink.Mode, c, line[i] & 0xFFFFFF);
        }
    } else if (kind == Mask::kFill) {
        BrushSpan(line, y, from, to, ink.Mode);
    }
}

void TCanvas::ApplyMaskRow(const MaskInk& ink, const std::uint32_t* kinds, int from, int to, int y) {
    QRgb* line = TSurfaceRows(*surface_)[y];
    const QRgb pen = 0xFF000000u | ink.Pen;
    for (int x = from; x < to;) {
        const std::uint32_t kind = kinds[x - from];
        const int end = from + RunEnd(kinds, x - from, to - from, kind);
        // Clear runs, and an outline's short runs of a copying pen, are most
        // of a row's runs: they are done here, not through a call.
        if (kind == Mask::kPen && ink.Mode == pmCopy && end - x <= 8) {
            for (int i = x; i < end; ++i) line[i] = pen;
        } else if (kind != Mask::kNone) {
            PutMaskRun(ink, line, y, x, end, kind);
        }
        x = end;
    }
}

void TCanvas::ApplyMask(Mask& mask) {
    TRect area;
    if (IntersectRect(area, mask.area, EffectiveClip())) {
        const MaskInk ink = InkOfTools();
        for (int y = area.Top; y < area.Bottom; ++y) {
            const Mask::Span span = mask.RowSpan(y);
            auto apply = [&](int from, int to) {
                from = std::max(from, area.Left), to = std::min(to, area.Right);
                if (from < to) ApplyMaskRow(ink, mask.Row(y) + (from - mask.area.Left), from, to, y);
            };
            if (span.HoleLeft < span.HoleRight) {
                apply(span.Left, span.HoleLeft);
                apply(span.HoleRight, span.Right);
            } else {
                apply(span.Left, span.Right);
            }
            mask.ClearRow(y);
        }
    }
}

void TCanvas::FillInPenMode(const TRect& rect) {
    TRect r;
    if (brush_.Style() == bsClear || !IntersectRect(r, rect, EffectiveClip())) return;
    const TSurfaceRows rows(*surface_);
    for (int y = r.Top; y < r.Bottom; ++y) BrushSpan(rows[y], y, r.Left, r.Right, pen_.Mode());
}

// ----------------------------------------------------------------- shapes

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (!Ready()) return;
    int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    // Sides may span more than an int holds (far coordinates from a file).
    if (std::int64_t(r) - l < 1 || std::int64_t(b) - t < 1) return;
    if (pen_.Style() == psClear) {
        // Without a pen the filled area is one pixel smaller on the right and
        // bottom, as the platform draws it.
        FillInPenMode(TRect(l, t, r - 1, b - 1));
        Changed();
        return;
    }
    if (pen_.Width() > 1) {
        WideRectangle(l, t, r, b);
        Changed();
        return;
    }
    FillInPenMode(TRect(l + 1, t + 1, r - 1, b - 1));
    if (std::int64_t(r) - l == 1 || std::int64_t(b) - t == 1) {
        // Degenerate: a single row or column, all pen; only its part
        // within the clip is visited (it may be a billion pixels long).
        const std::uint32_t pc = ToSurface(pen_.Color());
        const TPenMode mode = pen_.Mode();
        TRect line;
        if (IntersectRect(line, TRect(l, t, r, b), EffectiveClip())) {
            const TSurfaceRows rows(*surface_);
            for (int y = line.Top; y < line.Bottom; ++y)
                for (int x = line.Left; x < line.Right; ++x)
                    rows[y][x] = 0xFF000000u | ApplyPenMode(mode, pc, rows[y][x] & 0xFFFFFF);
        }
    } else {
        StrokePolyline({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}, true, true);
    }
    Changed();
}

// A rectangle with a wide pen: the frame stroked along a path inset into
// the rectangle and the inside filled, each through the mask. Below the
// top corners' reach and above the bottom ones' every row of the shape is
// the same, so the mask holds the top rows, one middle row (put on every
// row between) and the bottom rows: a large frame costs its outline.
void TCanvas::WideRectangle(int l, int t, int r, int b) {
    const int w = pen_.Width();
    const double inset = pen_.Style() == psInsideFrame ? w / 2.0 : 0.5;
    const QRectF path(l + inset, t + inset, (double(r) - l) - 2 * inset, (double(b) - t) - 2 * inset);
    const bool fills = brush_.Style() != bsClear;
    const int reachOut = w + 3;
    TRect reach;
    if (!IntersectRect(reach, Grown(TRect(l, t, r, b), reachOut), EffectiveClip())) return;
    auto draw = [&](const TRect& area) {
        TRect part;
        if (!IntersectRect(part, area, reach)) return Mask(TRect{});
        Mask m(part);
        {
            auto p = m.Painter();
            if (fills) p->fillRect(path, Mask::Ink(Mask::kFill));
            QPainterPath qp;
            qp.addRect(path);
            p->strokePath(qp, QPen(Mask::Ink(Mask::kPen), w, Qt::SolidLine, Qt::SquareCap,
                                   pen_.Style() == psInsideFrame ? Qt::MiterJoin : Qt::RoundJoin));
        }
        return m;
    };
    // The rows of the straight sides, where the corners reach no more.
    const TRect sides = Grown(TRect(l, t, r, b), -reachOut);
    const int midTop = std::max(sides.Top, reach.Top), midBottom = std::min(sides.Bottom, reach.Bottom);
    auto apply = [this](Mask mask) { ApplyMask(mask); };
    if (midBottom - midTop < 2) {
        apply(draw(reach));
        return;
    }
    apply(draw(TRect(reach.Left, reach.Top, reach.Right, midTop)));
    {
        // The middle row's runs of coverage, found once and put on every
        // row between: an outline's rows are two short runs of pen.
        const Mask middle = draw(TRect(reach.Left, midTop, reach.Right, midTop + 1));
        struct Run {
            int From, To;
            std::uint32_t Kind;
        };
        std::vector<Run> runs;
        if (!middle.Empty()) {
            const std::uint32_t* kinds = middle.Row(midTop);
            for (int x = reach.Left; x < reach.Right;) {
                const std::uint32_t kind = kinds[x - reach.Left];
                const int end = reach.Left + RunEnd(kinds, x - reach.Left, reach.Right - reach.Left, kind);
                if (kind != Mask::kNone) runs.push_back({x, end, kind});
                x = end;
            }
        }
        const MaskInk ink = InkOfTools();
        const TSurfaceRows rows(*surface_);
        for (int y = midTop; y < midBottom; ++y)
            for (const Run& run : runs) PutMaskRun(ink, rows[y], y, run.From, run.To, run.Kind);
    }
    apply(draw(TRect(reach.Left, midBottom, reach.Right, reach.Bottom)));
}

void TCanvas::DrawShape(Shape shape, TRect bounds, const std::vector<TPoint>& pts, int rx, int ry, double start,
                        double span) {
    if (!Ready()) return;
    // The mask covers only the shape's bounds (with room for a wide pen)
    // within the clip; nothing outside them is drawn.
    TRect reach = pts.empty() ? bounds : TRect(pts[0].X, pts[0].Y, pts[0].X + 1, pts[0].Y + 1);
    for (const TPoint& p : pts) {
        reach.Left = std::min(reach.Left, p.X);
        reach.Top = std::min(reach.Top, p.Y);
        reach.Right = std::max(reach.Right, p.X + 1);
        reach.Bottom = std::max(reach.Bottom, p.Y + 1);
    }
    // A polygon's wide copying pen goes on the fill's mask, over the fill,
    // as it would over the filled surface: one mask and one pass, not two.
    const bool penOnMask = shape == Shape::Polygon && pen_.Style() != psClear && pen_.Width() > 1 &&
                           pen_.Mode() == pmCopy;
    TRect clip;
    if (!IntersectRect(clip, Grown(reach, std::max(1, pen_.Width()) + (penOnMask ? 2 : 1)), EffectiveClip())) return;
    // The rows of a polygon reach what its edges do, those of the shapes
    // on an ellipse what the ellipse does, with room for the pen (a miter
    // reaches out as far as the pen is wide).
    const bool onEllipse = shape != Shape::RoundRect && shape != Shape::Polygon;
    Mask mask(clip, shape == Shape::RoundRect ? Mask::Rows::Whole : Mask::Rows::Limited);
    if (mask.Empty()) return;
    if (shape == Shape::Polygon)
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const TPoint& a = pts[i];
            const TPoint& b = pts[(i + 1) % pts.size()];
            mask.CoverSegment(QPointF(a.X, a.Y), QPointF(b.X, b.Y), 2);
        }
    if (onEllipse) {
        const QRectF ellipse(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        const double penReach = std::max(1, pen_.Width()) + 2;
        // An arc, or an ellipse with a clear brush, is only its outline.
        mask.CoverEllipse(ellipse, penReach,
                          shape == Shape::Arc || (shape == Shape::Ellipse && brush_.Style() == bsClear));
    }
    int l = bounds.Left, t = bounds.Top, r = bounds.Right, b = bounds.Bottom;
    bool penVisible = pen_.Style() != psClear;
    int w = pen_.Width();
    double inset = (pen_.Style() == psInsideFrame && w > 1) ? w / 2.0 : 0.5;
    // The geometric outline passes through pixel centres.
    QRectF geo(l + inset, t + inset, (r - l) - 2 * inset, (b - t) - 2 * inset);
    // Cosmetic aliased outlines land right of and below the given points.
    QRectF cosmetic(l, t, (r - l) - 1, (b - t) - 1);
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
    auto p = mask.Painter();
    // Fill (a clear brush fills nothing).
    if (shape != Shape::Arc && brush_.Style() != bsClear) {
        p->setPen(Qt::NoPen);
        p->setBrush(Mask::Ink(Mask::kFill));
        if (shape == Shape::Polygon) {
            QPolygonF poly;
            for (auto& pt : pts) poly << QPointF(pt.X, pt.Y);
            p->drawPolygon(poly, Qt::OddEvenFill);
        } else {
            drawGeometry(*p, penVisible ? geo : QRectF(l, t, r - l, b - t));
        }
    }
    if (penVisible && shape != Shape::Polygon) {
        auto stroke = [&](Mask::Kind kind, bool dashed) {
            p->setBrush(Qt::NoBrush);
            if (w <= 1) {
                QPen qpen(Mask::Ink(kind), 0);
                if (dashed && !StylePattern(pen_.Style()).empty()) {
                    QVector<qreal> dashes;
                    for (int v : StylePattern(pen_.Style())) dashes << v;
                    qpen.setDashPattern(dashes);
                }
                p->setPen(qpen);
                drawGeometry(*p, cosmetic);
            } else {
                p->setPen(QPen(Mask::Ink(kind), w, Qt::SolidLine, Qt::FlatCap,
                               pen_.Style() == psInsideFrame ? Qt::MiterJoin : Qt::RoundJoin));
                drawGeometry(*p, geo);
            }
        };
        // The gaps of a styled one-pixel pen take the brush colour over an
        // opaque background: the whole outline first, the pen over it.
        if (w <= 1 && !StylePattern(pen_.Style()).empty() && OpaqueBackground()) stroke(Mask::kGaps, false);
        stroke(Mask::kPen, true);
    }
    if (penOnMask) {
        std::vector<TPoint> path = pts;
        if (!(path.front() == path.back())) path.push_back(path.front());
        StrokeWideInto(mask, *p, path, true);
    }
    p.reset();
    ApplyMask(mask);
    if (penVisible && shape == Shape::Polygon && !penOnMask) StrokePolyline(pts, true);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    TRect r(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (r.Width() < 1 || r.Height() < 1) return;
    DrawShape(Shape::Ellipse, r, {}, 0, 0, 0, 0);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    TRect r(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (r.Width() < 1 || r.Height() < 1) return;
    DrawShape(Shape::RoundRect, r, {}, std::min(x3, r.Width()), std::min(y3, r.Height()), 0, 0);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    DrawShape(Shape::Polygon, {}, points, 0, 0, 0, 0);
}

namespace {
void ArcAngles(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, double& start, double& span) {
    double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    start = RadialAngle(cx, cy, x3, y3);
    double end = RadialAngle(cx, cy, x4, y4);
    span = end - start;
    while (span <= 0) span += 360.0;
    if (x3 - cx == 0 && y3 - cy == 0) span = 360.0;
}
}  // namespace

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    double start, span;
    ArcAngles(x1, y1, x2, y2, x3, y3, x4, y4, start, span);
    DrawShape(Shape::Arc, TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), {}, 0, 0,
              start, span);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    double start, span;
    ArcAngles(x1, y1, x2, y2, x3, y3, x4, y4, start, span);
    DrawShape(Shape::Pie, TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), {}, 0, 0,
              start, span);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    double start, span;
    ArcAngles(x1, y1, x2, y2, x3, y3, x4, y4, start, span);
    DrawShape(Shape::Chord, TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), {}, 0,
              0, start, span);
}

namespace {
// Hands put every pixel of the rectangle's outline that lies inside the
// clip, each once: the top and bottom rows, then the side columns between
// them. Only the part of each edge inside the clip is walked, so a frame
// far larger than the surface costs no more than the surface.
template <class Put>
void WalkFrame(const TRect& rect, const TRect& clip, Put put) {
    const int x0 = std::max(rect.Left, clip.Left), x1 = std::min(rect.Right, clip.Right);
    for (int x = x0; x < x1; ++x) {
        put(x, rect.Top);
        if (rect.Bottom - 1 > rect.Top) put(x, rect.Bottom - 1);
    }
    const int y0 = std::max(rect.Top + 1, clip.Top), y1 = std::min(rect.Bottom - 1, clip.Bottom);
    for (int y = y0; y < y1; ++y) {
        put(rect.Left, y);
        if (rect.Right - 1 > rect.Left) put(rect.Right - 1, y);
    }
}
}  // namespace

void TCanvas::FillRect(const TRect& rect) {
    if (!Ready() || brush_.Style() == bsClear) return;
    TRect r;
    if (!IntersectRect(r, rect, EffectiveClip())) return;
    const TSurfaceRows rows(*surface_);
    for (int y = r.Top; y < r.Bottom; ++y) BrushSpan(rows[y], y, r.Left, r.Right, pmCopy);
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    if (!Ready() || brush_.Style() == bsClear || rect.IsEmpty()) return;
    TRect c = EffectiveClip();
    auto put = [&](int x, int y) {
        bool draw;
        std::uint32_t color = BrushPixel(x, y, draw);
        if (c.Contains({x, y}) && draw) Plot(x, y, color, pmCopy);
    };
    WalkFrame(rect, c, put);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    if (!Ready() || rect.IsEmpty()) return;
    auto inv = [&](int x, int y) {
        if (((x + y) & 1) == 0) Plot(x, y, 0xFFFFFF, pmXor);
    };
    WalkFrame(rect, EffectiveClip(), inv);
    Changed();
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
    if (!Ready() || brush_.Style() == bsClear) return;
    TRect clip = EffectiveClip();
    if (!clip.Contains({x, y})) return;
    std::uint32_t target = ToSurface(color);
    auto pixel = [&](int px, int py) {
        return reinterpret_cast<const QRgb*>(surface_->constScanLine(py))[px] & 0xFFFFFF;
    };
    auto inside = [&](int px, int py) {
        std::uint32_t v = pixel(px, py);
        return style == fsSurface ? v == target : v != target;
    };
    if (!inside(x, y)) return;
    // The pixels reached, a bit each, kept only for the rows reached: the
    // fill costs the area it fills, not the clip's.
    std::vector<std::vector<std::uint64_t>> seen(std::size_t(clip.Height()));
    const std::size_t words = (std::size_t(clip.Width()) + 63) / 64;
    auto bit = [&](int px, int py, bool set) {
        std::vector<std::uint64_t>& row = seen[std::size_t(py - clip.Top)];
        if (row.empty()) {
            if (!set) return false;
            row.assign(words, 0);
        }
        const std::size_t i = std::size_t(px - clip.Left);
        const bool was = (row[i / 64] >> (i % 64)) & 1;
        if (set) row[i / 64] |= std::uint64_t(1) << (i % 64);
        return was;
    };
    TRect reached(x, y, x + 1, y + 1);
    std::vector<TPoint> stack{{x, y}};
    while (!stack.empty()) {
        TPoint p = stack.back();
        stack.pop_back();
        if (!clip.Contains(p) || bit(p.X, p.Y, false) || !inside(p.X, p.Y)) continue;
        bit(p.X, p.Y, true);
        reached.Left = std::min(reached.Left, p.X);
        reached.Right = std::max(reached.Right, p.X + 1);
        reached.Top = std::min(reached.Top, p.Y);
        reached.Bottom = std::max(reached.Bottom, p.Y + 1);
        stack.push_back({p.X + 1, p.Y});
        stack.push_back({p.X - 1, p.Y});
        stack.push_back({p.X, p.Y + 1});
        stack.push_back({p.X, p.Y - 1});
    }
    for (int py = reached.Top; py < reached.Bottom; ++py)
        for (int px = reached.Left; px < reached.Right; ++px)
            if (bit(px, py, false)) {
                bool draw;
                std::uint32_t v = BrushPixel(px, py, draw);
                if (draw) Plot(px, py, v, pmCopy);
            }
    Changed();
}

// ------------------------------------------------------------------- text

namespace {

// Drawn texts shaped into glyphs, placed from the start of the baseline, for
// one font of one canvas. They stay within a memory budget, the least
// recently drawn text going first. A text that comes back soon after it was
// dropped shows that the texts drawn again and again (a grid's repaint)
// outnumber what the budget holds: the budget then doubles, up to its most.
// At its most such a text is drawn without being kept while the least
// recently drawn kept text was drawn lately, so that a repaint drawing more
// texts than fit reuses those that fit instead of dropping each of them just
// before it is drawn again.
class ShapedTextCache {
public:
    // The text's glyphs if kept; it becomes the most recently drawn.
    const QList<QGlyphRun>* Find(std::string_view text) {
        ++draws_;
        auto it = index_.find(text);
        if (it == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, it->second);
        it->second->LastDrawn = draws_;
        return &it->second->Runs;
    }

    // Whether a text just missed by Find is to be kept, making room for it.
    bool MakeRoomFor(std::string_view text) {
        const std::size_t bytes = Weight(text);
        // A very long text would push out a great many short ones.
        if (bytes > TCanvas::kShapedTextBytesFirst / 16) return false;
        const std::size_t key = std::hash<std::string_view>{}(text);
        const bool cameBack = dropped_.count(key) != 0;
        if (bytes_ + bytes > budget_ && cameBack && budget_ < TCanvas::kShapedTextBytesMost)
            budget_ = std::min(2 * budget_, TCanvas::kShapedTextBytesMost);
        while (bytes_ + bytes > budget_ && !entries_.empty()) {
            // Lately: within two rounds of a repaint that keeps what fits.
            if (cameBack && draws_ - entries_.back().LastDrawn <= 2 * entries_.size()) return false;
            Drop();
        }
        return bytes_ + bytes <= budget_;
    }

    const QList<QGlyphRun>* Keep(std::string text, QList<QGlyphRun> runs) {
        const std::size_t bytes = Weight(text);
        entries_.push_front(Entry{std::move(text), std::move(runs), bytes, draws_});
        index_.emplace(entries_.front().Text, entries_.begin());
        bytes_ += bytes;
        return &entries_.front().Runs;
    }

    // A text drawn without glyphs kept from before: shaped now.
    void CountShaped() { ++shaped_; }

    TCanvas::TShapedTexts Figures() const { return {entries_.size(), bytes_, budget_, shaped_}; }

private:
    struct Entry {
        std::string Text;
        QList<QGlyphRun> Runs;
        std::size_t Bytes;
        std::uint64_t LastDrawn;
    };

    // The memory a kept text takes, about (measured on the heap): its entry,
    // index node and glyph run, then per byte of text the byte itself, a
    // glyph index and a glyph position.
    static constexpr std::size_t kEntryBytes = 440;
    static constexpr std::size_t kBytesPerTextByte = 21;
    static std::size_t Weight(std::string_view text) { return kEntryBytes + kBytesPerTextByte * text.size(); }
    // As many dropped texts are remembered as the most budget keeps of short
    // texts; a remembered one takes some 50 bytes.
    static constexpr std::size_t kDroppedRemembered = TCanvas::kShapedTextBytesMost / kEntryBytes;

    void Drop() {
        Entry& last = entries_.back();
        const std::size_t key = std::hash<std::string_view>{}(last.Text);
        dropped_.insert(key);
        droppedOrder_.push_back(key);
        if (droppedOrder_.size() > kDroppedRemembered) {
            dropped_.erase(dropped_.find(droppedOrder_.front()));
            droppedOrder_.pop_front();
        }
        bytes_ -= last.Bytes;
        index_.erase(last.Text);
        entries_.pop_back();
    }

    // Most recently drawn first.
    std::list<Entry> entries_;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
    // Hashes of the texts dropped lately, oldest first.
    std::unordered_multiset<std::size_t> dropped_;
    std::deque<std::size_t> droppedOrder_;
    std::size_t bytes_ = 0;
    std::size_t budget_ = TCanvas::kShapedTextBytesFirst;
    std::uint64_t draws_ = 0;
    std::uint64_t shaped_ = 0;
};

}  // namespace

struct TCanvas::FontCache {
    std::string Name;
    int Height;
    TFontStyles Style;
    TFontPitch Pitch;
    int Charset;
    QFont Font;
    QFontMetrics Metrics;
    TTextMetric Tm;
    // Widths of measured texts; dropped whole when it grows large.
    std::unordered_map<std::string, int> Widths;
    // Drawn texts shaped into glyphs.
    ShapedTextCache Glyphs;
    // The font used before this one, and so on: a canvas switching between
    // a few fonts (a grid's heading and cell fonts on every paint) keeps
    // what each has measured and shaped.
    std::shared_ptr<FontCache> Older;

    bool Matches(const TFont& font) const {
        return Name == font.Name() && Height == font.Height() && Style == font.Style() && Pitch == font.Pitch() &&
               Charset == font.Charset();
    }
    // The text's glyphs (shaped once), or none for a text the painter must
    // lay out itself.
    const QList<QGlyphRun>* ShapedGlyphs(const std::string& text);
};

namespace {

// The fonts a canvas keeps measured and shaped.
constexpr int kCanvasFontsKept = 4;

// Whether a text is well-formed UTF-8 without control characters: such a
// text's kept glyphs draw exactly what the painter's own text drawing does
// (a tab it lays out, and bytes it must replace it may place otherwise).
bool IsPlainUtf8Text(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return false;
            ++p;
            continue;
        }
        int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
        if (more < 0 || end - p <= more) return false;
        // The second byte's range excludes overlong forms, surrogates and
        // code points beyond U+10FFFF.
        const unsigned char second = p[1];
        const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high) return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        // C1 controls (U+0080-U+009F).
        if (b == 0xC2 && second < 0xA0) return false;
        p += more + 1;
    }
    return true;
}

}  // namespace

const TCanvas::FontCache& TCanvas::CachedFont() const {
    const FontCache* c = fontCache_.get();
    if (c && c->Matches(font_)) return *c;
    // A font used lately comes to the front.
    int kept = 1;
    for (std::shared_ptr<FontCache>* link = c ? &fontCache_->Older : nullptr; link && *link;
         link = &(*link)->Older, ++kept) {
        if (!(*link)->Matches(font_)) continue;
        std::shared_ptr<FontCache> found = std::move(*link);
        *link = std::move(found->Older);
        found->Older = std::move(fontCache_);
        fontCache_ = std::move(found);
        return *fontCache_;
    }
    QFont f = font_.ToQFont();
    QFontMetrics m(f);
    TTextMetric tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    tm.tmExternalLeading = std::max(0, m.leading());
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    auto made = std::make_shared<FontCache>(
        FontCache{font_.Name(), font_.Height(), font_.Style(), font_.Pitch(), font_.Charset(), f, m, tm, {}, {}, {}});
    // The least recently used font goes when too many are kept.
    if (kept >= kCanvasFontsKept) {
        FontCache* last = fontCache_.get();
        for (int i = 2; i < kCanvasFontsKept && last; ++i) last = last->Older.get();
        if (last) last->Older.reset();
    }
    made->Older = std::move(fontCache_);
    fontCache_ = std::move(made);
    return *fontCache_;
}

const QList<QGlyphRun>* TCanvas::FontCache::ShapedGlyphs(const std::string& text) {
    if (const QList<QGlyphRun>* kept = Glyphs.Find(text)) return kept;
    Glyphs.CountShaped();
    // Underlined or struck-out text keeps the painter's own drawing: its
    // lines are placed by the whole text, not by each run of glyphs.
    if (Font.underline() || Font.strikeOut()) return nullptr;
    if (!IsPlainUtf8Text(text) || !Glyphs.MakeRoomFor(text)) return nullptr;
    // Shaped as the painter's own text drawing shapes it, so the pixels are
    // the same; a grid draws the same few texts on every repaint.
    QTextLayout layout(QString::fromStdString(text), Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    const qreal ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& run : runs) {
        QList<QPointF> at = run.positions();
        for (QPointF& point : at) point.ry() -= ascent;
        run.setPositions(at);
    }
    return Glyphs.Keep(text, std::move(runs));
}

TCanvas::TShapedTexts TCanvas::ShapedTexts() const { return CachedFont().Glyphs.Figures(); }

int TCanvas::CachedWidth(const std::string& text) const {
    const FontCache& c = CachedFont();
    auto& widths = const_cast<FontCache&>(c).Widths;
    if (auto it = widths.find(text); it != widths.end()) return it->second;
    if (widths.size() >= 8192) widths.clear();
    int w = c.Metrics.horizontalAdvance(QString::fromStdString(text));
    widths.emplace(text, w);
    return w;
}

int TCanvas::TextWidth(const std::string& text) const { return TextExtent(text).cx; }

int TCanvas::TextHeight(const std::string& text) const { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(const std::string& text) const {
    const FontCache& c = CachedFont();
    return {CachedWidth(text), c.Tm.tmHeight};
}

TTextMetric TCanvas::TextMetrics() const { return CachedFont().Tm; }

void TCanvas::TextOutImpl(int x, int y, const std::string& text, const TRect* clipRect, bool opaqueRect) {
    if (!Ready()) return;
    const FontCache& cache = CachedFont();
    const QFont& f = cache.Font;
    int width = CachedWidth(text);
    int ascent = cache.Tm.tmAscent, descent = cache.Tm.tmDescent;
    if (textAlign_ & TA_UPDATECP) {
        x = penPos_.X;
        y = penPos_.Y;
    }
    int left = x;
    unsigned h = textAlign_ & TA_CENTER;
    if (h == TA_CENTER) left = x - width / 2;
    else if (h == TA_RIGHT) left = x - width;
    int baseline;
    unsigned v = textAlign_ & TA_BASELINE;
    if (v == TA_BASELINE) baseline = y;
    else if (v == TA_BOTTOM) baseline = y - descent;
    else baseline = y + ascent;
    if (textAlign_ & TA_UPDATECP) {
        if (h == TA_RIGHT) penPos_.X = left;
        else if (h != TA_CENTER) penPos_.X = left + width;
    }

    TRect clip = EffectiveClip();
    if (clipRect) IntersectRect(clip, clip, *clipRect);
    QPainter p(surface_);
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    bool opaque = brush_.Style() != bsClear;
    if (opaqueRect && clipRect && opaque) {
        p.fillRect(QRect(clipRect->Left, clipRect->Top, clipRect->Width(), clipRect->Height()),
                   ToQColor(brush_.Color()));
    } else if (opaque && width > 0) {
        p.fillRect(QRect(left, baseline - ascent, width, ascent + descent), ToQColor(brush_.Color()));
    }
    p.setFont(f);
    p.setPen(ToQColor(font_.Color()));
    if (const QList<QGlyphRun>* runs = const_cast<FontCache&>(cache).ShapedGlyphs(text)) {
        for (const QGlyphRun& run : *runs) p.drawGlyphRun(QPointF(left, baseline), run);
    } else {
        p.drawText(QPoint(left, baseline), QString::fromStdString(text));
    }
    p.end();
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) { TextOutImpl(x, y, text, nullptr, false); }

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) { TextOutImpl(x, y, text, &r, true); }

// ----------------------------------------------------------------- images

void TCanvas::DrawImage(const QImage& image, const TRect& dest, const TRect& sourceRect, bool transparent,
                        TColor transparentColor) {
    if (!Ready() || image.isNull() || dest.IsEmpty() || sourceRect.IsEmpty()) return;
    QImage src = image.copy(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height())
                     .convertToFormat(QImage::Format_RGB32);
    if (src.width() != dest.Width() || src.height() != dest.Height())
        src = src.scaled(dest.Width(), dest.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TRect area;
    if (!IntersectRect(area, dest, EffectiveClip())) return;
    std::uint32_t key = ToSurface(transparentColor);
    std::uint32_t pat = ToSurface(brush_.Color());
    const TSurfaceRows rows(*surface_);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y - dest.Top));
        QRgb* d = rows[y];
        for (int x = area.Left; x < area.Right; ++x) {
            std::uint32_t sv = s[x - dest.Left] & 0xFFFFFF;
            if (transparent && sv == key) continue;
            std::uint32_t dv = d[x] & 0xFFFFFF;
            d[x] = 0xFF000000u | (copyMode_ == cmSrcCopy ? sv : ApplyRop3(copyMode_, pat, sv, dv));
        }
    }
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!source || !source->Ready()) return;
    const QImage& from = *source->surface_;
    if (source != this && copyMode_ == cmSrcCopy && Ready() && from.format() == QImage::Format_RGB32 &&
        !dest.IsEmpty() && dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height()) {
        // Another canvas copied as it is (a grid's memory canvas onto its
        // surface, on every paint): row by row, without copying the source
        // first. Source pixels outside its surface come out black, as in a
        // copy of the part.
        TRect area;
        if (!IntersectRect(area, dest, EffectiveClip())) return;
        const int dx = sourceRect.Left - dest.Left, dy = sourceRect.Top - dest.Top;
        // The columns the source has.
        const int inLeft = std::clamp(-dx, area.Left, area.Right);
        const int inRight = std::clamp(from.width() - dx, inLeft, area.Right);
        const TSurfaceRows rows(*surface_);
        for (int y = area.Top; y < area.Bottom; ++y) {
            QRgb* d = rows[y];
            const int sy = y + dy;
            if (sy < 0 || sy >= from.height()) {
                FillSpan(d + area.Left, area.Right - area.Left, 0xFF000000u);
                continue;
            }
            const QRgb* s = reinterpret_cast<const QRgb*>(from.constScanLine(sy));
            FillSpan(d + area.Left, inLeft - area.Left, 0xFF000000u);
            CopyOpaqueSpan(d + inLeft, s + inLeft + dx, inRight - inLeft);
            FillSpan(d + inRight, area.Right - inRight, 0xFF000000u);
        }
        Changed();
        return;
    }
    // A copy first, so that overlapping copies within one canvas are right.
    QImage snapshot = from;
    DrawImage(snapshot, dest, sourceRect);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(this, r);
}
