/*
 * Draws the designer's line and shape controls, both on a report page and on the design canvas.
 * TVizeGraphicBase keeps the pen colour, style and width that every shape applies through
 * ApplyReportPen or ApplyCanvasPen. TVizeSurface adds a brush and a canvas rectangle pulled in by
 * the pen's insets. A line stores only its bounds box plus the NESW flag that picks which diagonal
 * it runs, so drags, hit tests and drawing all rebuild its ends through DrawnEnds. Squares and
 * circles keep equal sides by constraining moves and creation points, and each StaticClass builds
 * its property record once, on first use.
 */
#include "reportproject/VzCsDraw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/MathUtils.h"
#include "platform/gui/Canvas.h"
#include "report/BaseReport.h"
#include "report/ReportDefs.h"

namespace {
// Names in ordinal order: LineStyle and BorderStyle store the index of a name, and SetLineStyle
// accepts the values from psSolid up to psInsideFrame, the first and last entries here.
const std::vector<std::string> PenStyles = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                            "psInsideFrame"};
// Ordinal names for FillStyle; fsNone, the last entry, is the upper bound SetFillStyle accepts and
// the one style BrushStyleOf does not pass through unchanged.
const std::vector<std::string> FillStyles = {"fsSolid", "fsClear", "fsHorizontal", "fsVertical", "fsFDiagonal",
                                             "fsBDiagonal", "fsCross", "fsDiagCross", "fsNone"};
// Ordinal names for the width unit: ApplyReportPen and ApplyCanvasPen treat wtPoints as 1/72 inch
// and wtPixels as whole pixels.
const std::vector<std::string> WidthTypes = {"wtPoints", "wtPixels"};

// Length tolerance shared by the straight-line tests in ContainsPoint and IntersectsRect and by
// the margins of Between.
constexpr double kDrawTolerance = 0.0001;

// A pen width in whole pixels or ten-thousandths of an inch. A width read
// from a damaged project stays within what an int holds.
int WholeWidth(double v) {
    // NaN is caught first because clamp would let it through; clamping before rounding keeps the
    // result inside int. For example 1e9 becomes 1000000 and 2.4 becomes 2.
    constexpr double limit = 1e6;
    if (std::isnan(v)) return 0;
    return int(RoundHalfEven(std::clamp(v, -limit, limit), 0));
}

// When lo passed hi, the two swap, and so do the remembered ends of the
// drag; true when they did.
bool TurnOver(double& lo, double& hi, double& startLo, double& startHi) {
    // Example: dragging the top edge from 1 down to 4 while the bottom stays at 3 gives lo 4, hi
    // 3; after the swap lo is 3 and hi 4, and the start ends swap too, so later offsets taken from
    // drag.Start move the edge that is now held.
    if (lo <= hi) return false;
    std::swap(lo, hi);
    std::swap(startLo, startHi);
    return true;
}

// v lies between a and b (either order), with the length tolerance.
bool Between(double v, double a, double b) {
    // The tolerance widens the span on both sides: with a 0 and b 1, 1.00005 counts as inside and
    // 1.001 does not.
    return v >= std::min(a, b) - kDrawTolerance && v <= std::max(a, b) + kDrawTolerance;
}

template <class T>
TVizeClass* NewDrawClass(const char* name, TVizeClassRef parent) {
    // The lambda lets the class record build a T for a given owner; the bases without instances
    // pass nullptr instead.
    return new TVizeClass(name, parent, [](TComponent* owner) { return new T(owner); }, true);
}
}  // namespace

// ------------------------------------------------------------- classes

TVizeClassRef TVizeGraphicBase::StaticClass() {
    // No factory: this record only carries the ancestry that the shapes inherit.
    static const TVizeClass cls("TVizeGraphicBase", TVizeControl::StaticClass(), nullptr, true);
    return &cls;
}

TVizeClassRef TVizeLine::StaticClass() {
    // Built on the first call and kept for the program's life; the lambda runs once, and it asks
    // for TVizeGraphicBase::StaticClass first so the parent record exists.
    static TVizeClass* cls = [] {
        TVizeClass* c = NewDrawClass<TVizeLine>("TVizeLine", TVizeGraphicBase::StaticClass());
        TVizeProps<TVizeLine>(*c)
            .Integer("Color", &TVizeLine::ForeColorOrd, &TVizeLine::SetForeColorOrd)
            .Enumeration("LineStyle", PenStyles, &TVizeLine::LineStyleOrd, &TVizeLine::SetLineStyleOrd)
            .Float("LineWidth", &TVizeLine::GetLineWidth, &TVizeLine::SetLineWidth)
            .Enumeration("LineWidthType", WidthTypes, &TVizeLine::LineWidthTypeOrd, &TVizeLine::SetLineWidthTypeOrd,
                         wtPixels)
            .Boolean("NESW", &TVizeLine::NESW, &TVizeLine::SetNESW);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeHLine::StaticClass() {
    static TVizeClass* cls = NewDrawClass<TVizeHLine>("TVizeHLine", TVizeLine::StaticClass());
    return cls;
}

TVizeClassRef TVizeVLine::StaticClass() {
    static TVizeClass* cls = NewDrawClass<TVizeVLine>("TVizeVLine", TVizeLine::StaticClass());
    return cls;
}

TVizeClassRef TVizeSurface::StaticClass() {
    static TVizeClass* cls = [] {
        // Made without a factory, so only its subclasses can be built from records; the Border
        // names reach the same pen getters that a line exposes as Color, LineStyle and LineWidth,
        // and the Fill names reach the brush.
        auto* c = new TVizeClass("TVizeSurface", TVizeGraphicBase::StaticClass(), nullptr, true);
        TVizeProps<TVizeSurface>(*c)
            .Integer("BorderColor", &TVizeSurface::ForeColorOrd, &TVizeSurface::SetForeColorOrd)
            .Enumeration("BorderStyle", PenStyles, &TVizeSurface::LineStyleOrd, &TVizeSurface::SetLineStyleOrd)
            .Float("BorderWidth", &TVizeSurface::GetLineWidth, &TVizeSurface::SetLineWidth)
            .Enumeration("BorderWidthType", WidthTypes, &TVizeSurface::LineWidthTypeOrd,
                         &TVizeSurface::SetLineWidthTypeOrd, wtPixels)
            .Integer("FillColor", &TVizeSurface::BackColorOrd, &TVizeSurface::SetBackColorOrd, 0xFFFFFF)
            .Enumeration("FillStyle", FillStyles, &TVizeSurface::FillStyleOrd, &TVizeSurface::SetFillStyleOrd);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeRectangle::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewDrawClass<TVizeRectangle>("TVizeRectangle", TVizeSurface::StaticClass());
        TVizeProps<TVizeRectangle>(*c)
            .Float("HRadius", &TVizeRectangle::HRadius, &TVizeRectangle::SetHRadius)
            .Float("VRadius", &TVizeRectangle::VRadius, &TVizeRectangle::SetVRadius);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeSquare::StaticClass() {
    static TVizeClass* cls = NewDrawClass<TVizeSquare>("TVizeSquare", TVizeRectangle::StaticClass());
    return cls;
}

TVizeClassRef TVizeEllipse::StaticClass() {
    static TVizeClass* cls = NewDrawClass<TVizeEllipse>("TVizeEllipse", TVizeSurface::StaticClass());
    return cls;
}

TVizeClassRef TVizeCircle::StaticClass() {
    static TVizeClass* cls = NewDrawClass<TVizeCircle>("TVizeCircle", TVizeEllipse::StaticClass());
    return cls;
}

// ---------------------------------------------------------------- pens

TVizeGraphicBase::TVizeGraphicBase(TComponent* owner) : TVizeControl(owner) {}

void TVizeGraphicBase::SetForeColor(Integer colour) {
    penColor_ = colour;
    Refresh();
}

void TVizeGraphicBase::SetLineStyle(Integer style) {
    // An out-of-range value changes nothing and skips the refresh.
    if (style < psSolid || style > psInsideFrame) return;
    penStyle_ = style;
    Refresh();
}

// Any width above 1 pixel, or any width in points, forces the style back to solid; a width of 0
// pixels keeps the style, and the pen appliers then draw it clear.
void TVizeGraphicBase::SetLineWidth(double width) {
    lineWidth_ = width;
    // Wide pens draw solid only.
    if (lineWidth_ > 1 || lineWidthType_ != wtPixels) penStyle_ = psSolid;
    Refresh();
}

void TVizeGraphicBase::SetLineWidthType(TLineWidthType type) {
    lineWidthType_ = type;
    // Reapplies the stored width so the solid-only rule is checked against the new unit; a dashed
    // 1-pixel line switched to wtPoints turns solid.
    SetLineWidth(lineWidth_);
}

void TVizeGraphicBase::ApplyReportPen(TBaseReport* report) const {
    // A zero width in either unit prints no outline at all.
    if (lineWidth_ == 0) {
        report->SetPen(0, psClear, 0, pmCopy);
        return;
    }
    // Pixel widths pass as whole numbers. Point widths become ten-thousandths of an inch, are
    // rounded, have 10000 added and are negated: 1 point gives 10000/72, about 138.9, rounded to
    // 139, so the width passed is -10139.
    int width = lineWidthType_ == wtPixels ? WholeWidth(lineWidth_) : -(10000 + WholeWidth(lineWidth_ * 10000 / 72));
    report->SetPen(TColor(penColor_), TPenStyle(penStyle_), width, pmCopy);
}

// Besides setting the pen, reports how many pixels a shape must pull its near and far edges in so
// the stroke stays inside its box; PrepareCanvas uses the two values and line painting ignores
// them.
void TVizeGraphicBase::ApplyCanvasPen(TCanvas* canvas, int& inset, int& farInset) const {
    TPen* pen = canvas->Pen();
    pen->SetColor(TColor(penColor_));
    pen->SetStyle(TPenStyle(penStyle_));
    pen->SetMode(pmCopy);
    // Width 1 is the starting point for every branch, so a clear pen also leaves width 1 behind.
    pen->SetWidth(1);
    // Point widths become inches (width / 72) and then designer pixels, never fewer than 1.
    if (lineWidth_ == 0)
        pen->SetStyle(psClear);
    else if (lineWidthType_ == wtPixels)
        pen->SetWidth(WholeWidth(lineWidth_));
    else
        pen->SetWidth(std::max(1, DesignScale().Pixels(lineWidth_ / 72)));
    // Reads the style back after the zero-width override, so width 0 counts as clear. A normal pen
    // of width 3 gives inset 1 and farInset 2, width 1 gives 0 and 1, and an inside-frame pen
    // gives 0 and 1 whatever its width.
    switch (pen->Style()) {
        case psClear: inset = farInset = 0; break;
        case psInsideFrame:
            inset = 0;
            farInset = 1;
            break;
        default:
            inset = pen->Width() / 2;
            farInset = pen->Width() - inset;
            break;
    }
}

// ---------------------------------------------------------------- lines

TVizeLine::TVizeLine(TComponent* owner) : TVizeGraphicBase(owner) { SetBoundsRect({0, 0, 1, 1}); }

void TVizeLine::SetNESW(bool v) {
    nesw_ = v;
    Refresh();
}

void TVizeLine::DrawnEnds(const TVizeRect& box, TVizePoint& start, TVizePoint& end) const {
    // The start is always on the left edge. A plain line runs top-left to bottom-right; with NESW
    // set, box (0,0,2,1) gives start (0,1) and end (2,0).
    start = {box.Left, nesw_ ? box.Bottom : box.Top};
    end = {box.Right, nesw_ ? box.Top : box.Bottom};
}

void TVizeLine::PrintSelf(TBaseReport* report) {
    if (!IsVisible()) return;
    ApplyReportPen(report);
    TVizePoint start, end;
    DrawnEnds({PageLeft(), PageTop(), PageRight(), PageBottom()}, start, end);
    report->MoveTo(start.X, start.Y);
    report->LineTo(end.X, end.Y);
}

void TVizeLine::PaintSelf(TCanvas* canvas) {
    int inset = 0, farInset = 0;
    ApplyCanvasPen(canvas, inset, farInset);
    const TVizePageDesigner& d = DesignScale();
    TVizePoint start, end;
    DrawnEnds({PageLeft(), PageTop(), PageRight(), PageBottom()}, start, end);
    // The same page-unit ends that PrintSelf uses, turned into designer pixels through XI2D and
    // YI2D.
    canvas->MoveTo(d.XI2D(start.X), d.YI2D(start.Y));
    canvas->LineTo(d.XI2D(end.X), d.YI2D(end.Y));
}

void TVizeLine::ShowHandles() {
    TVizePoint start, end;
    DrawnEnds({PageLeft(), PageTop(), PageRight(), PageBottom()}, start, end);
    // Handle numbers 0 and 1 mark the start and end that DrawnEnds gives; DragHandle reads these
    // numbers back.
    TellHandles({{0, start, crCross}, {1, end, crCross}});
}

void TVizeLine::DragHandle(TVizeDragRecord& drag, double dx, double dy) {
    // Other handle numbers are ignored.
    if (drag.Handle != 0 && drag.Handle != 1) return;
    TVizeRect& start = drag.Start;
    // The offsets apply to the box the drag started with, not to the current bounds, so dx and dy
    // measure the whole drag so far.
    TVizeRect box = start;
    const bool leftEnd = drag.Handle == 0;
    // Handle 0 is the left end, at the top of a plain line and at the
    // bottom of a NESW one.
    const bool upperEnd = leftEnd != nesw_;
    (leftEnd ? box.Left : box.Right) += dx;
    (upperEnd ? box.Top : box.Bottom) += dy;
    // Turned over, the line keeps its two end points by running the other
    // diagonal of its box.
    if (TurnOver(box.Top, box.Bottom, start.Top, start.Bottom)) nesw_ = !nesw_;
    // Crossing the other end sideways flips the diagonal and makes the held end the other handle.
    // For a plain line in box (0,0,2,1), dragging handle 0 by dx 3 gives Left 3, Right 2; they
    // swap, NESW turns on, the fixed end (2,1) becomes handle 0 and the dragged end (3,0) handle
    // 1.
    if (TurnOver(box.Left, box.Right, start.Left, start.Right)) {
        nesw_ = !nesw_;
        drag.Handle = 1 - drag.Handle;
        TellDragContinues(drag.Handle);
    }
    SetBoundsRect(box);
}

bool TVizeLine::ContainsPoint(const TVizePoint& point) const {
    if (!IsVisible()) return false;
    // Works in parent coordinates, the space of GetBoundsRect.
    const TVizePoint p = ToParent(point);
    const TVizeRect box = GetBoundsRect();
    TVizePoint a, b;
    DrawnEnds(box, a, b);
    // The foot of the perpendicular from the point to the line.
    TVizePoint foot;
    // Near-vertical and near-flat lines take the foot straight across from the point; the vertical
    // test comes first because the slope test divides by the run.
    if (std::fabs(b.X - a.X) <= kDrawTolerance) {
        foot = {a.X, p.Y};
    } else if (std::fabs((b.Y - a.Y) / (b.X - a.X)) < kDrawTolerance) {
        foot = {p.X, a.Y};
    } else {
        double ux = b.X - a.X, uy = b.Y - a.Y;
        // t is the projection of a→p onto a→b as a fraction of its length: a (0,0), b (2,2) and p
        // (2,0) give t = 4/8 = 0.5 and foot (1,1), at distance √2 from p.
        double t = ((p.X - a.X) * ux + (p.Y - a.Y) * uy) / (ux * ux + uy * uy);
        foot = {a.X + t * ux, a.Y + t * uy};
    }
    // The foot must lie in the box, so points past either end miss even when close to the line's
    // extension.
    return PointInRect(box, foot) && std::hypot(p.X - foot.X, p.Y - foot.Y) < Reach() && ShownByParent();
}

bool TVizeLine::IntersectsRect(const TVizeRect& rect) const {
    // The bounding box test comes first; an upright or flat line fills its box, so meeting the box
    // is enough for it.
    if (!TVizeControl::IntersectsRect(rect)) return false;
    TVizePoint a, b;
    DrawnEnds(GetBoundsRect(), a, b);
    if (std::fabs(b.X - a.X) <= kDrawTolerance || std::fabs(b.Y - a.Y) <= kDrawTolerance) return true;
    // A slanted line must cross the rectangle, not only its box.
    const TVizeRect r = ToParent(rect);
    // xAt and yAt give the line's x at a given y and its y at a given x; both divisors exceed the
    // tolerance after the test above.
    auto xAt = [&](double y) { return a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y); };
    auto yAt = [&](double x) { return a.Y + (x - a.X) * (b.Y - a.Y) / (b.X - a.X); };
    // The line meets the rectangle when it crosses one of the rectangle's four side lines within
    // that side's span.
    return Between(xAt(r.Top), r.Left, r.Right) || Between(xAt(r.Bottom), r.Left, r.Right) ||
           Between(yAt(r.Left), r.Top, r.Bottom) || Between(yAt(r.Right), r.Top, r.Bottom);
}

void TVizeLine::SetBoundsFromPoints(TVizePoint first, TVizePoint second) {
    // ConstrainPoints runs first, so the ordering and the NESW choice see the constrained point.
    ConstrainPoints(first, second);
    if (second.X < first.X) std::swap(first, second);
    // After ordering by x, NESW holds when the right point has the smaller y: (3,1) and (1,4) swap
    // to (1,4), (3,1), which sets NESW and the bounds (1,1,3,4).
    nesw_ = second.Y < first.Y;
    SetBoundsRect({first.X, std::min(first.Y, second.Y), second.X, std::max(first.Y, second.Y)});
}

// Zero height: a horizontal line lies on its top edge.
TVizeHLine::TVizeHLine(TComponent* owner) : TVizeLine(owner) { SetBoundsRect({0, 0, 1, 0}); }

bool TVizeHLine::ContainsPoint(const TVizePoint& point) const {
    if (!IsVisible()) return false;
    const TVizePoint p = ToParent(point);
    // Hits anywhere along the x span, widened by the tolerance, within Reach of the top edge.
    return Between(p.X, GetLeft(), GetRight()) && std::fabs(p.Y - GetTop()) <= Reach() && ShownByParent();
}

// Vertical movement is dropped; when the ends cross, a flat line needs only the handle swap, with
// no NESW change.
void TVizeHLine::DragHandle(TVizeDragRecord& drag, double dx, double) {
    if (drag.Handle != 0 && drag.Handle != 1) return;
    TVizeRect& start = drag.Start;
    TVizeRect box = start;
    (drag.Handle == 0 ? box.Left : box.Right) += dx;
    if (TurnOver(box.Left, box.Right, start.Left, start.Right)) {
        drag.Handle = 1 - drag.Handle;
        TellDragContinues(drag.Handle);
    }
    SetBoundsRect(box);
}

TVizeVLine::TVizeVLine(TComponent* owner) : TVizeLine(owner) { SetBoundsRect({0, 0, 0, 1}); }

bool TVizeVLine::ContainsPoint(const TVizePoint& point) const {
    if (!IsVisible()) return false;
    const TVizePoint p = ToParent(point);
    return Between(p.Y, GetTop(), GetBottom()) && std::fabs(p.X - GetLeft()) <= Reach() && ShownByParent();
}

void TVizeVLine::DragHandle(TVizeDragRecord& drag, double, double dy) {
    if (drag.Handle != 0 && drag.Handle != 1) return;
    TVizeRect& start = drag.Start;
    TVizeRect box = start;
    // Handle 0 starts the drawn line: the upper end unless NESW is set.
    ((drag.Handle == 0) != NESW() ? box.Top : box.Bottom) += dy;
    // After a crossing, Top and Bottom have swapped in both boxes and the other handle number is
    // held, so the dragged end keeps following the pointer while NESW stays as it was.
    if (TurnOver(box.Top, box.Bottom, start.Top, start.Bottom)) {
        drag.Handle = 1 - drag.Handle;
        TellDragContinues(drag.Handle);
    }
    SetBoundsRect(box);
}

// ------------------------------------------------------------- surfaces

TVizeSurface::TVizeSurface(TComponent* owner) : TVizeGraphicBase(owner) {}

void TVizeSurface::SetBackColor(Integer colour) {
    brushColor_ = colour;
    Refresh();
}

void TVizeSurface::SetFillStyle(TVizeFillStyle style) {
    // An out-of-range value changes nothing and skips the refresh.
    if (style < fsSolid || style > fsNone) return;
    fillStyle_ = style;
    Refresh();
}

namespace {
// The fill styles follow the platform's brush styles; "none" fills nothing.
TBrushStyle BrushStyleOf(TVizeFillStyle style) { return style == fsNone ? bsClear : TBrushStyle(style); }
}  // namespace

void TVizeSurface::ApplyReportBrush(TBaseReport* report) const {
    report->SetBrush(TColor(brushColor_), BrushStyleOf(fillStyle_), nullptr);
}

// Applies pen and brush, then returns the shape's box in designer pixels, pulled in by the pen's
// insets, with 2 added to right and bottom after the far inset. A page box at pixels 10..50 with a
// 3-pixel pen gives left 11 and right 50.
TRect TVizeSurface::PrepareCanvas(TCanvas* canvas) const {
    int inset = 0, farInset = 0;
    ApplyCanvasPen(canvas, inset, farInset);
    canvas->Brush()->SetColor(TColor(brushColor_));
    canvas->Brush()->SetStyle(BrushStyleOf(fillStyle_));
    const TVizePageDesigner& d = DesignScale();
    return {d.XI2D(PageLeft()) + inset, d.YI2D(PageTop()) + inset, d.XI2D(PageRight()) - farInset + 2,
            d.YI2D(PageBottom()) - farInset + 2};
}

TVizeRectangle::TVizeRectangle(TComponent* owner) : TVizeSurface(owner) { SetBoundsRect({0, 0, 2, 1}); }

void TVizeRectangle::SetHRadius(double v) {
    hRadius_ = v;
    Refresh();
}

void TVizeRectangle::SetVRadius(double v) {
    vRadius_ = v;
    Refresh();
}

// Rounded corners need both radii nonzero; the report and canvas calls take the corner size, twice
// each radius, so HRadius 0.1 passes 0.2.
void TVizeRectangle::PrintSelf(TBaseReport* report) {
    if (!IsVisible()) return;
    ApplyReportPen(report);
    ApplyReportBrush(report);
    if (hRadius_ != 0 && vRadius_ != 0)
        report->RoundRect(PageLeft(), PageTop(), PageRight(), PageBottom(), 2 * hRadius_, 2 * vRadius_);
    else
        report->Rectangle(PageLeft(), PageTop(), PageRight(), PageBottom());
}

void TVizeRectangle::PaintSelf(TCanvas* canvas) {
    TRect box = PrepareCanvas(canvas);
    if (hRadius_ != 0 && vRadius_ != 0) {
        const TVizePageDesigner& d = DesignScale();
        // Each radius is converted to designer pixels on its own and then doubled.
        canvas->RoundRect(box.Left, box.Top, box.Right, box.Bottom, 2 * d.Pixels(hRadius_), 2 * d.Pixels(vRadius_));
    } else {
        canvas->Rectangle(box);
    }
}

TVizeSquare::TVizeSquare(TComponent* owner) : TVizeRectangle(owner) { SetBoundsRect({0, 0, 1, 1}); }

// Only the handles that CornerHandles keeps are shown.
void TVizeSquare::ShowHandles() { TellHandles(CornerHandles(*this)); }

void TVizeSquare::ConstrainMove(const TVizePoint& reference, TVizePoint& point) {
    // Moves are held to the diagonal through the reference point, as ConstrainToDiagonal works it
    // out.
    ConstrainToDiagonal(reference, point);
}

// New bounds get equal sides through ConstrainToSquare.
void TVizeSquare::ConstrainPoints(const TVizePoint& first, TVizePoint& second) { ConstrainToSquare(first, second); }

TVizeEllipse::TVizeEllipse(TComponent* owner) : TVizeSurface(owner) { SetBoundsRect({0, 0, 2, 1}); }

void TVizeEllipse::PrintSelf(TBaseReport* report) {
    if (!IsVisible()) return;
    ApplyReportPen(report);
    ApplyReportBrush(report);
    report->Ellipse(PageLeft(), PageTop(), PageRight(), PageBottom());
}

void TVizeEllipse::PaintSelf(TCanvas* canvas) { canvas->Ellipse(PrepareCanvas(canvas)); }

TVizeCircle::TVizeCircle(TComponent* owner) : TVizeEllipse(owner) { SetBoundsRect({0, 0, 1, 1}); }

void TVizeCircle::ShowHandles() { TellHandles(CornerHandles(*this)); }

void TVizeCircle::ConstrainMove(const TVizePoint& reference, TVizePoint& point) {
    ConstrainToDiagonal(reference, point);
}

void TVizeCircle::ConstrainPoints(const TVizePoint& first, TVizePoint& second) { ConstrainToSquare(first, second); }

std::vector<TVizeHandle> CornerHandles(const TVizeControl& control) {
    // Keeps the handles numbered 0, 2, 5 and 7 from the control's full sizing set and drops the
    // rest.
    std::vector<TVizeHandle> handles = control.SizingHandles();
    std::erase_if(handles, [](const TVizeHandle& h) { return h.Number != 0 && h.Number != 2 && h.Number != 5 &&
                                                             h.Number != 7; });
    return handles;
}

void ConstrainToDiagonal(const TVizePoint& reference, TVizePoint& point) {
    // Moves the point onto the slope-one diagonal through the reference, keeping the smaller
    // signed offset: from (0,0), (3,5) becomes (3,3) and (-2,4) becomes (-2,-2).
    double dx = point.X - reference.X, dy = point.Y - reference.Y;
    if (dx < dy)
        point.Y = reference.Y + dx;
    else
        point.X = reference.X + dy;
}

void ConstrainToSquare(const TVizePoint& first, TVizePoint& second) {
    double dx = second.X - first.X, dy = second.Y - first.Y;
    // A zero offset on either axis leaves second as it is.
    if (dx == 0 || dy == 0) return;
    // The longer side shrinks to the shorter one's length and keeps its own sign: from (0,0),
    // (5,-2) becomes (2,-2).
    if (std::fabs(dx) > std::fabs(dy))
        second.X = first.X + std::copysign(std::fabs(dy), dx);
    else
        second.Y = first.Y + std::copysign(std::fabs(dx), dy);
}

namespace {
void RegisterVzCsDrawClasses() {
    // Registers the seven shapes that have factories in one group; the two bases without factories
    // stay out.
    RegisterComponentGroup("Graphics", Trans("Drawing"), "VzCsDraw",
                           {TVizeLine::StaticClass(), TVizeHLine::StaticClass(), TVizeVLine::StaticClass(),
                            TVizeRectangle::StaticClass(), TVizeSquare::StaticClass(), TVizeEllipse::StaticClass(),
                            TVizeCircle::StaticClass()},
                           6);
}
}  // namespace

// Hands the registration function to RegisterProc rather than calling it here.
void InitializeVzCsDraw() { RegisterProc("VZCL", RegisterVzCsDrawClasses); }
