/*
 * Draws report pages into a bitmap shown inside a scroll box, for on-screen preview. The snapshot
 * stream is either one the caller supplies or a file stream opened and owned here, and it is
 * handed page by page to Convert. BeginPage sizes the bitmap from the page size, zoom, shadow and
 * rulers, then paints the surround, rulers, blank page and grid. The inherited drawing maps report
 * inches to pixels through XToDevice and YToDevice, and EndPage finishes the bitmap and restores
 * the cursor. Zoom and margin factors come from the scroll area's size, scroll-bar extent and
 * frame width.
 */
#include "report/RenderPreview.h"
#include "report/ReportNumbers.h"

#include <algorithm>
#include <cmath>

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

// A left ruler belongs to the vertical and both-sides ruler types, in either unit.
bool HasLeftRuler(TRulerType t) { return t == rtVertCm || t == rtBothCm || t == rtVertIn || t == rtBothIn; }
bool HasTopRuler(TRulerType t) { return t == rtHorizCm || t == rtBothCm || t == rtHorizIn || t == rtBothIn; }
// Only the three centimetre types are metric; every other type with ticks counts eighths of an
// inch.
bool Metric(TRulerType t) { return t == rtHorizCm || t == rtVertCm || t == rtBothCm; }

}  // namespace

// The component starts inactive.
TVzRenderPreview::TVzRenderPreview(TComponent* owner) : TVzRenderCanvas(owner) { Active = false; }

TVzRenderPreview::~TVzRenderPreview() = default;

void TVzRenderPreview::SetZoomFactor(double value) {
    // Negative values choose a fit mode: -2 fits the page width, and -1 fits the whole page. Other
    // values are held to 10..200, so 5 becomes 10 and 250 becomes 200. The fit results themselves
    // are not clamped.
    if (value <= -1.9)
        value = ZoomPageWidthFactor();
    else if (value < 0)
        value = ZoomPageFactor();
    else if (value < 10)
        value = 10;
    else if (value > 200)
        value = 200;
    zoom_ = value;
    // A zoom-change handler, when set, takes over the redraw; otherwise the page is redrawn at
    // once.
    if (OnZoomChange)
        OnZoomChange(this);
    else
        RedrawPage();
}

void TVzRenderPreview::SetMonochrome(bool value) {
    // Monochrome and shadow exclude each other here: turning monochrome on zeroes the shadow.
    monochrome_ = value;
    if (value) shadow_ = 0;
}

void TVzRenderPreview::SetShadowDepth(int value) {
    // Negative depths become 0, and any positive depth switches monochrome off.
    shadow_ = std::max(0, value);
    if (shadow_ > 0) monochrome_ = false;
}

TBitmap* TVzRenderPreview::PageBitmap() const { return image_ ? image_->Picture()->Bitmap() : nullptr; }

TCanvas* TVzRenderPreview::GetCanvas() {
    // Drawing needs the image that BeginPage creates, so drawing before the first page raises.
    if (!image_) RaiseReportError(Trans("ScrollBox must be assigned for RenderPreview component"));
    return image_->Picture()->Bitmap()->Canvas();
}

int TVzRenderPreview::GetXDPI() { return Screen->PixelsPerInch(); }
int TVzRenderPreview::GetYDPI() { return Screen->PixelsPerInch(); }
// Report inches to bitmap pixels, shifted past the left ruler. At 96 dpi, zoom 50 and a 20-pixel
// ruler, x = 1.0 gives 48 + 20 = 68.
int TVzRenderPreview::XToDevice(double x) { return RoundInt(GetXDPI() * x * zoom_ / 100) + leftRuler_; }
int TVzRenderPreview::YToDevice(double y) { return RoundInt(GetYDPI() * y * zoom_ / 100) + topRuler_; }

double TVzRenderPreview::TextWidth(const std::string& text) {
    // Scales the base measure by 100/zoom so it does not depend on zoom: at zoom 50, a base result
    // of 0.5 becomes 1.0.
    return TVzRenderCanvas::TextWidth(text) * 100 / zoom_;
}

void TVzRenderPreview::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    // A null bitmap is ignored rather than drawn.
    if (!bitmap) return;
    GetCanvas()->StretchDraw(TRect(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2)), bitmap);
}

QScrollArea* TVzRenderPreview::Area() const {
    // Null when there is no ScrollBox or its widget is not a QScrollArea. Callers skip the
    // scroll-bar work in that case.
    return ScrollBox ? qobject_cast<QScrollArea*>(ScrollBox->Widget()) : nullptr;
}

void TVzRenderPreview::SetInputStream(TStream* stream) {
    // A stream set from outside is not owned, so any stream opened here is released first.
    ownedInput_.reset();
    input_ = stream;
}

void TVzRenderPreview::OpenFile(const std::string& name) {
    ReportFileName = name;
    ownedInput_ = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
    input_ = ownedInput_.get();
    // The page count is reset so RenderPage does not clamp page 1 against the previous report's
    // count.
    pageCount_ = 0;
    RenderPage(1);
}

void TVzRenderPreview::FreeInputStream() {
    ownedInput_.reset();
    input_ = nullptr;
}

void TVzRenderPreview::Render(TStream* stream) {
    if (busy_) return;
    if (stream) {
        // An owned stream is dropped only when a different stream replaces it. Passing the current
        // input again keeps the stream alive.
        if (stream != input_) ownedInput_.reset();
        input_ = stream;
    } else if (!input_) {
        ownedInput_ = std::make_unique<TFileStream>(ReportFileName, fmOpenRead | fmShareDenyWrite);
        input_ = ownedInput_.get();
    }
    pageCount_ = 0;
    RenderPage(1);
}

void TVzRenderPreview::RenderPage(int page) {
    if (page < 1) page = 1;
    // The upper clamp applies only once a page count is known; while it is 0, any page of 1 or
    // more passes.
    if (pageCount_ > 0 && page > pageCount_) page = pageCount_;
    currentPage_ = page;
    // The requested page is recorded even while busy, but no conversion starts.
    if (busy_) return;
    Convert(page);
}

int TVzRenderPreview::GetPageCount() { return pageCount_; }

void TVzRenderPreview::NextPage() {
    int n = currentPage_ + PageInc;
    // Stepping past the end wraps to page 1, unless already on page 1. With 5 pages, page 4 and
    // PageInc 2, it goes to 1.
    if (n > GetPageCount()) {
        if (currentPage_ == 1) return;
        n = 1;
    }
    RenderPage(n);
}

void TVzRenderPreview::PreviousPage() {
    int n = currentPage_ - PageInc;
    // Stepping before page 1 wraps to the last page, unless already on it.
    if (n < 1) {
        if (currentPage_ == GetPageCount()) return;
        n = GetPageCount();
    }
    RenderPage(n);
}

void TVzRenderPreview::ZoomOut() {
    // Only a zoom above the increment is reduced, so 25 with an increment of 10 gives 15, while 10
    // stays 10.
    if (zoom_ > ZoomInc) SetZoomFactor(zoom_ - ZoomInc);
}

double TVzRenderPreview::PageW() const {
    if (PageWidth > 0) return PageWidth;
    // An explicit PageWidth wins, then the snapshot's paper width, then 8.5 inches.
    return converter_ ? converter_->ReportHeader.PaperWidth : 8.5;
}

double TVzRenderPreview::PageH() const {
    if (PageHeight > 0) return PageHeight;
    return converter_ ? converter_->ReportHeader.PaperHeight : 11;
}

void TVzRenderPreview::MeasureScrollBox() {
    QScrollArea* a = Area();
    if (!a) return;
    // Both scroll bars are taken to be as thick as the style's scroll-bar extent, and each border
    // is the frame on both sides.
    int extent = a->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, a);
    hBar_ = extent;
    vBar_ = extent;
    borderW_ = 2 * a->frameWidth();
    borderH_ = 2 * a->frameWidth();
}

double TVzRenderPreview::ZoomPageFactor() {
    if (!ScrollBox) return zoom_;
    MeasureScrollBox();
    // Each ruler present takes 20 pixels, as in BeginPage. The 4 subtracted below leaves a little
    // slack.
    int lr = HasLeftRuler(RulerType) ? 20 : 0, tr = HasTopRuler(RulerType) ? 20 : 0;
    double xd = GetXDPI(), yd = GetYDPI(), pw = PageW(), ph = PageH(), mp = MarginPercent;
    double aw = ScrollBox->Width() - shadow_ - lr - 4;
    double ah = ScrollBox->Height() - shadow_ - tr - 4;
    double zx, zy;
    if (MarginMethod == mmFixed) {
        // Fixed margins are a zoom-independent pixel count on each side, taken from the page
        // width.
        double m = 2 * RoundInt(xd * pw * mp / 100);
        zx = (aw - m) / (xd * pw);
        zy = (ah - m) / (yd * ph);
    } else {
        // Proportional margins scale with the zoom: the margin on each side is MarginPercent of
        // the zoomed page width. At 5% and 96 dpi, an 896-pixel width gives 896 / (96 × 8.5 × 1.1)
        // ≈ 0.998, about 99.8%.
        zx = aw / (xd * pw * (mp / 50 + 1));
        zy = ah / (yd * ph + xd * pw * mp / 50);
    }
    // The smaller factor lets the whole page fit both ways.
    return 100 * std::min(zx, zy);
}

double TVzRenderPreview::ZoomPageWidthFactor() {
    if (!ScrollBox) return zoom_;
    MeasureScrollBox();
    int lr = HasLeftRuler(RulerType) ? 20 : 0, tr = HasTopRuler(RulerType) ? 20 : 0;
    double xd = GetXDPI(), yd = GetYDPI(), pw = PageW(), ph = PageH(), mp = MarginPercent;
    auto factor = [&](double b) {
        if (MarginMethod == mmFixed) return (b - (borderW_ + 2 * RoundInt(xd * pw * mp / 100))) / (xd * pw);
        return (b - borderW_) / (xd * pw * (mp / 50 + 1));
    };
    // The first try assumes no vertical scroll bar.
    double b = ScrollBox->Width() - shadow_ - lr;
    double z = factor(b);
    double g = MarginMethod == mmFixed ? RoundInt(xd * pw * mp / 100) : RoundInt(xd * pw * mp / 100 * z);
    // If the fitted page plus its top and bottom margins is taller than the box, a vertical bar
    // will appear. The width is then refitted without the bar's width.
    if (ScrollBox->Height() - shadow_ - tr - borderH_ < z * yd * ph + 2 * g) z = factor(b - vBar_);
    return 100 * z;
}

void TVzRenderPreview::BeginPage() {
    if (!ScrollBox) RaiseReportError(Trans("ScrollBox must be assigned for RenderPreview component"));
    // The page count comes from the snapshot header when a converter exists, which lets RenderPage
    // and the page stepping clamp.
    pageCount_ = converter_ ? converter_->ReportHeader.PageCount : pageCount_;
    MeasureScrollBox();
    // An image is created when there is none or its parent is another box. It belongs to the box's
    // owner, or to the box itself.
    if (!image_ || image_->Parent() != ScrollBox) {
        TComponent* owner = ScrollBox->Owner() ? ScrollBox->Owner() : ScrollBox;
        image_ = new TImage(owner);
        image_->SetParent(ScrollBox);
        image_->SetAlign(alNone);
        image_->SetAutoSize(true);
    }
    TBitmap* bmp = image_->Picture()->Bitmap();
    bmp->SetPixelFormat(monochrome_ ? pf1bit : pfDevice);
    if (monochrome_) shadow_ = 0;
    leftRuler_ = HasLeftRuler(RulerType) ? 20 : 0;
    topRuler_ = HasTopRuler(RulerType) ? 20 : 0;
    // The hourglass stays on until EndPage restores the saved cursor.
    savedCursor_ = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    if (OnPageChange) OnPageChange(this);
    QScrollArea* a = Area();
    if (a) {
        // Scroll positions are saved and set to 0 while the image is resized and moved, then
        // restored at the end.
        savedH_ = a->horizontalScrollBar()->value();
        savedV_ = a->verticalScrollBar()->value();
        a->horizontalScrollBar()->setValue(0);
        a->verticalScrollBar()->setValue(0);
    }
    int xd = GetXDPI(), yd = GetYDPI();
    double pw = PageW(), ph = PageH();
    // At 96 dpi, 8.5 inches and zoom 100, the page is 816 pixels wide. A 20-pixel ruler and a
    // 4-pixel shadow make the bitmap 840.
    int pageW = RoundInt(xd * pw * zoom_ / 100), pageH = RoundInt(yd * ph * zoom_ / 100);
    int w = pageW + shadow_ + leftRuler_, h = pageH + shadow_ + topRuler_;
    bmp->SetSize(0, 0);
    bmp->SetSize(w, h);
    TCanvas* c = bmp->Canvas();
    TPen savedPen;
    savedPen.Assign(*c->Pen());
    TBrush savedBrush;
    savedBrush.Assign(*c->Brush());
    // Outside the page, then the shadow.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(ScrollBox->Color());
    c->FillRect(TRect(0, 0, w, h));
    if (shadow_ > 0) {
        c->Brush()->SetColor(clBlack);
        // The shadow strips start shadow_ pixels below the top and right of the page's corner,
        // which gives the offset drop-shadow look.
        c->FillRect(TRect(w - shadow_, topRuler_ + shadow_, w, h));
        c->FillRect(TRect(leftRuler_ + shadow_, h - shadow_, w, h));
    }
    if (leftRuler_ > 0 && topRuler_ > 0) {
        // When both rulers are present, the corner where they meet is filled grey.
        c->Brush()->SetColor(TColor(0xC0C0C0));
        c->FillRect(TRect(0, 0, leftRuler_, topRuler_));
    }
    DrawRulers(c, pageW, pageH);
    // The page.
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->Rectangle(leftRuler_, topRuler_, w - shadow_, h - shadow_);
    // The grid.
    c->Pen()->Assign(gridPen_);
    if (GridHoriz > 0) {
        // The grid spacing is in inches: 0.5 at 96 dpi and zoom 100 puts a line every 48 pixels.
        // Lines stop one pixel inside the page border.
        double step = yd * GridHoriz * zoom_ / 100;
        for (double y = topRuler_ + step; y < h - shadow_ - 1; y += step) {
            c->MoveTo(leftRuler_ + 1, RoundInt(y));
            c->LineTo(w - shadow_ - 1, RoundInt(y));
        }
    }
    if (GridVert > 0) {
        double step = xd * GridVert * zoom_ / 100;
        for (double x = leftRuler_ + step; x < w - shadow_ - 1; x += step) {
            c->MoveTo(RoundInt(x), topRuler_ + 1);
            c->LineTo(RoundInt(x), h - shadow_ - 1);
        }
    }
    // The caller's pen and brush are put back, so the page drawing that follows starts from them.
    c->Pen()->Assign(savedPen);
    c->Brush()->Assign(savedBrush);
    // Fixed margins do not zoom: 96 dpi × 8.5 × 5% = 40.8, giving 41. Proportional ones do: at
    // zoom 50 that becomes 20.
    margin_ = MarginMethod == mmFixed ? RoundInt(xd * pw * MarginPercent / 100)
                                      : RoundInt(xd * pw * MarginPercent / 100 * zoom_ / 100);
    image_->SetBounds(margin_, margin_, w, h);
    // The scroll area holds the bitmap plus one margin on every side.
    ScrollBox->SetScrollAreaSize(w + 2 * margin_, h + 2 * margin_);
    if (a) {
        a->horizontalScrollBar()->setValue(savedH_);
        a->verticalScrollBar()->setValue(savedV_);
    }
}

void TVzRenderPreview::DrawRulers(TCanvas* c, int pageW, int pageH) {
    if (RulerType == rtNone) return;
    bool metric = Metric(RulerType);
    double pw = PageW(), ph = PageH();
    // Ticks per page side: millimetres or eighths of an inch.
    double unitsW = metric ? pw * 25.4 : pw * 8, unitsH = metric ? ph * 25.4 : ph * 8;
    auto tickLength = [metric](int i, bool& number) {
        number = false;
        if (metric) {
            // Metric ticks are 18 pixels and numbered each centimetre, 15 each half, and 5
            // otherwise. Inch ticks are 18 and numbered each inch, 15 each half, 10 each quarter,
            // and 5 each eighth.
            if (i % 10 == 0) { number = true; return 18; }
            return i % 5 == 0 ? 15 : 5;
        }
        if (i % 8 == 0) { number = true; return 18; }
        if (i % 4 == 0) return 15;
        return i % 8 == 2 || i % 8 == 6 ? 10 : 5;
    };
    auto label = [metric](int i) {
        // The label counts whole centimetres or inches, cut to three characters.
        std::string s = std::to_string(metric ? i / 10 : i / 8);
        return s.substr(0, 3);
    };
    c->Font()->SetName("Arial");
    c->Font()->SetSize(7);
    c->Font()->SetColor(clBlack);
    c->Font()->SetStyle(0);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
    unsigned savedAlign = c->TextAlign();
    if (topRuler_ > 0) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(RGB(255, 255, 128));
        c->Rectangle(leftRuler_, 0, leftRuler_ + pageW, topRuler_);
        c->Brush()->SetStyle(bsClear);
        double step = pageW / unitsW;
        // Ticks run from the first unit up to, but not including, the page edge. No tick is drawn
        // at 0.
        for (int i = 1; i * step < pageW; ++i) {
            bool number;
            int len = tickLength(i, number);
            int x = leftRuler_ + RoundInt(i * step);
            c->MoveTo(x, topRuler_ - 1);
            c->LineTo(x, topRuler_ - 1 - len);
            if (number) {
                std::string t = label(i);
                c->SetTextAlign(TA_LEFT | TA_TOP);
                // Top-ruler numbers sit at the top, ending just left of their tick.
                c->TextOut(x - 1 - c->TextWidth(t), 0, t);
            }
        }
    }
    if (leftRuler_ > 0) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(RGB(255, 255, 128));
        c->Rectangle(0, topRuler_, leftRuler_, topRuler_ + pageH);
        c->Brush()->SetStyle(bsClear);
        double step = pageH / unitsH;
        for (int i = 1; i * step < pageH; ++i) {
            bool number;
            int len = tickLength(i, number);
            int y = topRuler_ + RoundInt(i * step);
            c->MoveTo(leftRuler_ - 1, y);
            c->LineTo(leftRuler_ - 1 - len, y);
            if (number) {
                std::string t = label(i);
                c->SetTextAlign(TA_LEFT | TA_TOP);
                // Left-ruler numbers sit at the left edge, just above their tick.
                c->TextOut(2, y - 1 - c->TextHeight(t), t);
            }
        }
    }
    // The canvas text alignment is restored after ruler drawing.
    c->SetTextAlign(savedAlign);
}

void TVzRenderPreview::EndPage() {
    if (image_ && monochrome_) {
        TBitmap* bmp = image_->Picture()->Bitmap();
        // A monochrome page is converted to 1-bit with threshold dithering after all drawing is
        // done.
        bmp->SetImage(bmp->Image().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    }
    if (image_) image_->Invalidate();
    Screen->SetCursor(savedCursor_);
}
