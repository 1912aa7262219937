/*
 * Draws each converter operation onto the canvas that GetCanvas supplies, turning inch positions
 * into device pixels with XToDevice and YToDevice. The printer renderer supplies a printer
 * device's canvas, resolution and unprintable margins, and sets up and ends the print job from the
 * report header. FontChanged builds font_ from the converter's FontData. Text calls build it on
 * first use if no font record has arrived yet, and EndDoc clears it so the next play rebuilds it.
 * PrintAligned and TextWidth put the canvas's own font, brush and alignment back afterwards, so
 * later shapes keep their settings.
 */
#include "report/RenderCanvas.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "report/ReportNumbers.h"
#include "report/VSFWriter.h"

// ---------------------------------------------------------- canvas renderer

double TVzRenderCanvas::TextWidth(const std::string& text) {
    // Measures in the report's font even before the first font record; the pixel width divided by
    // the X resolution gives inches, e.g. 144 pixels at 72 dpi is 2.0.
    if (!fontBuilt_ && Converter()) FontChanged(&Converter()->Font);
    TCanvas* canvas = GetCanvas();
    TFont saved;
    saved.Assign(*canvas->Font());
    canvas->Font()->Assign(font_);
    int w = canvas->TextWidth(text);
    canvas->Font()->Assign(saved);
    return double(w) / GetXDPI();
}

// The colour of the gaps between a hatched brush's lines.
void TVzRenderCanvas::SetBKColor(TColor color) { GetCanvas()->SetBackgroundColor(color); }

// The converter's brush, with the picture the report gave it as its pattern.
void TVzRenderCanvas::SetBrush(TBrush* brush) {
    TCanvas* canvas = GetCanvas();
    canvas->Brush()->Assign(*brush);
    TBitmap* pattern = Converter() ? Converter()->BrushBitmap.get() : nullptr;
    // A missing or empty picture clears the pattern, so a plain brush never keeps an earlier
    // brush's pattern.
    canvas->SetBrushPattern(pattern && !pattern->Empty() ? pattern->ToImage() : QImage());
}

void TVzRenderCanvas::SetPen(TPen* pen) {
    TPen* p = GetCanvas()->Pen();
    p->Assign(*pen);
    // The width is a difference of two converted positions, so a page offset inside XToDevice
    // cancels: 0.01 inch at 600 dpi gives 6 pixels.
    p->SetWidth(XToDevice(PenWidth) - XToDevice(0));
}

void TVzRenderCanvas::FontChanged(TFont*) {
    if (!Converter()) return;
    const TSaveFont& r = Converter()->FontData;
    int height;
    // Sub- and superscript text is drawn at Height / 1.667 (about 60%); measuring a difference of
    // two device positions keeps any page offset out of the size.
    if (r.Subscript || r.Superscript)
        height = YToDevice(0) - YToDevice(r.Height / 1.667);
    else
        height = YToDevice(0) - YToDevice(r.Height);
    font_.SetName(r.Name);
    // A height that rounds to zero becomes -1, so a tiny font never gets height 0.
    font_.SetHeight(height == 0 ? -1 : height);
    TFontStyles style = 0;
    if (r.Bold) style |= fsBold;
    if (r.Italic) style |= fsItalic;
    if (r.Underline) style |= fsUnderline;
    if (r.Strikeout) style |= fsStrikeOut;
    font_.SetStyle(style);
    font_.SetCharset(ResolveDefaultCharset(r.CharSet));
    font_.SetPitch(r.Pitch);
    font_.SetColor(r.Color);
    fontBuilt_ = true;
}

void TVzRenderCanvas::PrintAligned(const std::string& text, double x, double y, unsigned align) {
    if (text.empty()) return;
    if (!fontBuilt_ && Converter()) FontChanged(&Converter()->Font);
    const TSaveFont* r = Converter() ? &Converter()->FontData : nullptr;
    // Shifts the baseline by half the font height: minus for superscript, plus for subscript.
    if (r && r->Superscript) y -= r->Height / 2;
    if (r && r->Subscript) y += r->Height / 2;
    TCanvas* canvas = GetCanvas();
    TFont savedFont;
    savedFont.Assign(*canvas->Font());
    TBrushStyle savedStyle = canvas->Brush()->Style();
    TColor savedColor = canvas->Brush()->Color();
    unsigned savedAlign = canvas->TextAlign();
    canvas->Font()->Assign(font_);
    // Baseline alignment is added so y names the text's baseline, whatever horizontal alignment
    // the caller asked for.
    canvas->SetTextAlign(align | TA_BASELINE);
    // Text always goes on a transparent background.
    canvas->Brush()->SetStyle(bsClear);
    // Rotation is taken modulo 360: 450 becomes 90, while -90 stays -90.
    int rotation = r ? r->Rotation % 360 : 0;
    // A device that draws text itself (a printer job) goes first; if it declines, rotated text
    // goes through a painter and unrotated text through TextOut. The empty branch is deliberate.
    if (DrawTextOnDevice(text, XToDevice(x), YToDevice(y), align, rotation)) {
    } else if (rotation != 0)
        PrintRotated(canvas, text, XToDevice(x), YToDevice(y), align, rotation);
    else
        canvas->TextOut(XToDevice(x), YToDevice(y), text);
    // Restores brush, alignment and font in reverse order, so following shapes are not drawn with
    // a clear brush or text alignment.
    canvas->Brush()->SetColor(savedColor);
    canvas->Brush()->SetStyle(savedStyle);
    canvas->SetTextAlign(savedAlign);
    canvas->Font()->Assign(savedFont);
}

// Rotated text turns about its reference point on the baseline,
// counter-clockwise by the font's rotation in degrees; the alignment moves
// the text along its own baseline.
void TVzRenderCanvas::PrintRotated(TCanvas* canvas, const std::string& text, int x, int y, unsigned align,
                                   int degrees) {
    auto painter = canvas->BeginPainter();
    if (!painter) return;
    QFont font = font_.ToQFont();
    QString qs = QString::fromStdString(text);
    int width = QFontMetrics(font).horizontalAdvance(qs);
    // Width 100 gives -50 when centred, -100 when right-aligned and 0 when left-aligned; centre is
    // checked first with its whole mask, so a centre value sharing bits with TA_RIGHT is not taken
    // as right-aligned.
    int offset = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
    painter->setFont(font);
    painter->setPen(ToQColor(font_.Color()));
    painter->translate(x, y);
    // Painter rotation is clockwise on a downward y axis, so the angle is negated to turn
    // counter-clockwise.
    painter->rotate(-degrees);
    painter->drawText(QPoint(offset, 0), qs);
}

void TVzRenderCanvas::AdvanceAndPrint(double& x, double& y, double distance, const std::string& text) {
    // Moves the point along the text angle, then prints right-aligned so the piece ends at the new
    // point, as LayOutBlock's printNext requires.
    AdvanceByAngle(x, y, distance);
    PrintAligned(text, x, y, TA_RIGHT);
}

void TVzRenderCanvas::PrintBlock(const std::string& text, double x, double y, double width) {
    // Leading blanks are not stretched (countLeading is false); widths come from TextWidth in
    // inches, the same unit as width.
    LayOutBlock(
        text, x, y, width, false, [this](const std::string& t) { return TextWidth(t); },
        [this](const std::string& word, double wx, double wy) { PrintAligned(word, wx, wy, TA_LEFT); },
        [this](double& px, double& py, double distance, const std::string& blanks, const std::string& word) {
            AdvanceAndPrint(px, py, distance, blanks + word);
        });
}

void TVzRenderCanvas::TextRect(const TRect& r, double x, double y, const std::string& text) {
    TCanvas* canvas = GetCanvas();
    // Uses the converter's Font as it stands rather than the scaled font_ that PrintAligned uses.
    if (Converter()) canvas->Font()->Assign(Converter()->Font);
    unsigned saved = canvas->TextAlign();
    canvas->SetTextAlign(TA_BASELINE);
    canvas->TextRect(r, XToDevice(x), YToDevice(y), text);
    canvas->SetTextAlign(saved);
}

void TVzRenderCanvas::MoveTo(double x, double y) { GetCanvas()->MoveTo(XToDevice(x), YToDevice(y)); }

void TVzRenderCanvas::LineTo(double x, double y) { GetCanvas()->LineTo(XToDevice(x), YToDevice(y)); }

// For pen width 5 with FrameMode 0, offset 2 and shrink 3 give the rectangle (L+2, T+2, R-1, B-1).
// Inside-frame pens or FrameMode 1 give (L, T, R+1, B+1), and a clear pen gives (L, T, R+2, B+2).
void TVzRenderCanvas::ShapeBounds(double x1, double y1, double x2, double y2, TRect& r) {
    double left = std::min(x1, x2), right = std::max(x1, x2);
    double top = std::min(y1, y2), bottom = std::max(y1, y2);
    TPen* pen = GetCanvas()->Pen();
    int w = pen->Width();
    int offset = 0, shrink = 0;
    if (pen->Style() == psClear) {
    } else if (pen->Style() == psInsideFrame || FrameMode == 1) {
        shrink = 1;
    } else if (FrameMode == 0) {
        offset = w / 2;
        shrink = w - w / 2;
    } else {
        // Outside the bounds on every side.
        offset = -(w / 2);
        shrink = -(w - w / 2) + 1;
    }
    r = TRect(XToDevice(left) + offset, YToDevice(top) + offset, XToDevice(right) - shrink + 2,
              YToDevice(bottom) - shrink + 2);
}

void TVzRenderCanvas::Rectangle(double x1, double y1, double x2, double y2) {
    TRect r;
    ShapeBounds(x1, y1, x2, y2, r);
    GetCanvas()->Rectangle(r);
}

void TVzRenderCanvas::Ellipse(double x1, double y1, double x2, double y2) {
    TRect r;
    ShapeBounds(x1, y1, x2, y2, r);
    GetCanvas()->Ellipse(r);
}

void TVzRenderCanvas::RoundRect(double x1, double y1, double x2, double y2, double x3, double y3) {
    // The corner sizes are lengths, not positions, so they are only scaled: 0.25 inch at 72 dpi is
    // 18 pixels.
    GetCanvas()->RoundRect(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2), RoundInt(x3 * GetXDPI()),
                           RoundInt(y3 * GetYDPI()));
}

void TVzRenderCanvas::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    GetCanvas()->Arc(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2), XToDevice(x3), YToDevice(y3),
                     XToDevice(x4), YToDevice(y4));
}

void TVzRenderCanvas::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    GetCanvas()->Chord(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2), XToDevice(x3), YToDevice(y3),
                       XToDevice(x4), YToDevice(y4));
}

void TVzRenderCanvas::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    GetCanvas()->Pie(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2), XToDevice(x3), YToDevice(y3),
                     XToDevice(x4), YToDevice(y4));
}

void TVzRenderCanvas::Polygon(const std::vector<std::pair<double, double>>& points) {
    std::vector<TPoint> pts;
    for (const auto& p : points) pts.emplace_back(XToDevice(p.first), YToDevice(p.second));
    GetCanvas()->Polygon(pts);
}

void TVzRenderCanvas::PolyLine(const std::vector<std::pair<double, double>>& points) {
    std::vector<TPoint> pts;
    for (const auto& p : points) pts.emplace_back(XToDevice(p.first), YToDevice(p.second));
    GetCanvas()->Polyline(pts);
}

void TVzRenderCanvas::FillRect(const TRect& r) { GetCanvas()->FillRect(r); }
void TVzRenderCanvas::FrameRect(const TRect& r) { GetCanvas()->FrameRect(r); }
void TVzRenderCanvas::DrawFocusRect(const TRect& r) { GetCanvas()->DrawFocusRect(r); }

void TVzRenderCanvas::FloodFill(double x, double y, TColor color, int style) {
    // Style 1 fills the area of the given colour; any other style fills up to a border of that
    // colour.
    GetCanvas()->FloodFill(XToDevice(x), YToDevice(y), color,
                           style == 1 ? TCanvas::fsSurface : TCanvas::fsBorder);
}

void TVzRenderCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) {
    if (!bitmap) return;
    GetCanvas()->DrawImage(bitmap->ToImage(), dest, source, true, color);
}

void TVzRenderCanvas::Draw(double x, double y, TGraphic* graphic) {
    if (graphic) GetCanvas()->Draw(XToDevice(x), YToDevice(y), graphic);
}

void TVzRenderCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (graphic) GetCanvas()->StretchDraw(r, graphic);
}

void TVzRenderCanvas::DrawBitmap(const TRect& dest, TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    TCanvas* canvas = GetCanvas();
    TCopyMode saved = canvas->CopyMode();
    // With TransparentBitmaps the picture is AND-combined with the page, so its white pixels leave
    // the page unchanged; the copy mode is restored afterwards.
    canvas->SetCopyMode(TransparentBitmaps ? cmSrcAnd : cmSrcCopy);
    QImage image = bitmap->ToImage();
    canvas->DrawImage(image, dest, TRect(0, 0, image.width(), image.height()));
    canvas->SetCopyMode(saved);
}

void TVzRenderCanvas::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    DrawBitmap(TRect(XToDevice(x1), YToDevice(y1), XToDevice(x2), YToDevice(y2)), bitmap);
}

void TVzRenderCanvas::PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) {
    if (!bitmap) return;
    int left = XToDevice(x), top = YToDevice(y);
    // The size is the bitmap's pixels times the scale: 200 pixels wide at scaleX 0.5 covers 100
    // device pixels from the converted left.
    DrawBitmap(TRect(left, top, left + RoundInt(bitmap->Width() * scaleX), top + RoundInt(bitmap->Height() * scaleY)),
               bitmap);
}

void TVzRenderCanvas::EndDoc() {
    TVPRenderStream::EndDoc();
    // Cleared after the base EndDoc so the next play builds font_ from its own FontData.
    fontBuilt_ = false;
}

// --------------------------------------------------------- printer renderer

TVzRenderPrinter::TVzRenderPrinter(TComponent* owner) : TVzRenderCanvas(owner) { Active = false; }

TVpPrinterDevice* TVzRenderPrinter::Device() {
    TVpPrinterDevice* device = GetPrinterDevice();
    // Every printer operation gets its device here, so with no usable printer each one fails with
    // this report error.
    if (!device) RaiseReportError(Trans("No printers are installed or the printer cannot be used."));
    return device;
}

TCanvas* TVzRenderPrinter::GetCanvas() { return Device()->GetCanvas(); }

// When the device has a print job, the text goes to it whole with position, angle, font, colour
// and the same alignment offset as PrintRotated. Without a job it answers false and PrintAligned
// draws on the canvas.
bool TVzRenderPrinter::DrawTextOnDevice(const std::string& text, int x, int y, unsigned align, int degrees) {
    TPrintJob* job = Device()->PrintJob();
    if (!job) return false;
    TPrintText t;
    t.X = x;
    t.Y = y;
    t.Angle = degrees;
    t.Font = RenderFont().ToQFont();
    t.Color = ToQColor(RenderFont().Color());
    t.Text = QString::fromStdString(text);
    int width = QFontMetrics(t.Font).horizontalAdvance(t.Text);
    t.Offset = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
    return job->DrawText(t);
}
int TVzRenderPrinter::GetXDPI() { return Device()->GetXDPI(); }
int TVzRenderPrinter::GetYDPI() { return Device()->GetYDPI(); }

int TVzRenderPrinter::XToDevice(double x) {
    int dpi = GetXDPI();
    // The left waste is in device pixels; dividing it by the dpi turns it into inches. 1.0 inch at
    // 600 dpi with waste 50 gives 600 - 50 = 550.
    return RoundInt(dpi * (x - double(Device()->GetWaste().Left) / dpi));
}

int TVzRenderPrinter::YToDevice(double y) {
    int dpi = GetYDPI();
    return RoundInt(dpi * (y - double(Device()->GetWaste().Top) / dpi));
}

void TVzRenderPrinter::BeginDoc() {
    TVpPrinterDevice* d = Device();
    // Runs only during a play, since it reads the converter's report header.
    const TVPReportHeader& h = Converter()->ReportHeader;
    // Kept for GetPageCount.
    headerPageCount_ = h.PageCount;
    d->Title = h.Title;
    d->SetOrientation(TOrientation(h.Orientation));
    // A custom paper size is given by its width and length codes; any other size is passed by its
    // paper code alone.
    if (h.PaperSize == DMPAPER_USER)
        d->SetPaperSize(0, h.PaperWidthCode, h.PaperLengthCode);
    else
        d->SetPaperSize(h.PaperSize, 0, 0);
    // UseOwnSettings prefers the renderer's copies, collate and duplex; the header's duplex is
    // capped at 2, so 5 becomes 2.
    d->SetCopies(UseOwnSettings ? Copies : h.Copies);
    d->SetCollate(UseOwnSettings ? Collate : h.Collate);
    d->SetDuplex(UseOwnSettings ? Duplex : TDuplex(std::min<int>(h.Duplex, 2)));
    d->SetOutputName(OutputFileName);
    d->StartJob();
}

void TVzRenderPrinter::EndDoc() {
    TVzRenderCanvas::EndDoc();
    TVpPrinterDevice* d = Device();
    // A job that never started printing has nothing to end or drop.
    if (!d->Printing) return;
    // A play that failed or was stopped part-way prints nothing: the job is
    // dropped, and a printer file does not replace an older one.
    if (PlayFailed())
        d->AbortDoc();
    else
        d->EndDoc();
}

void TVzRenderPrinter::BeginPage() {
    TVpPrinterDevice* d = Device();
    d->SetOrientation(TOrientation(Converter()->ReportHeader.Orientation));
    // A bin chosen in the printer setup wins; otherwise the header's bin becomes the device
    // settings' default source.
    if (d->SetupBinChosen) {
        d->SetBinNumber(d->SetupBin);
    } else if (TPrinterSettings* dm = d->GetDevMode()) {
        dm->DefaultSource = Converter()->ReportHeader.Bin;
    }
    d->ClosePage(true);
}

void TVzRenderPrinter::SelectBin(const std::string& name) {
    TVpPrinterDevice* d = Device();
    d->SelectBin(name, false);
    // Writes the bin the device settled on back into ReportHeader.Bin, so the next BeginPage
    // applies it again when no setup bin was chosen.
    if (TPrinterSettings* dm = d->GetDevMode()) Converter()->ReportHeader.Bin = SmallInt(dm->DefaultSource);
}

void TVzRenderPrinter::SetBin(int bin) {
    const std::vector<TPrinterBin>* bins = Device()->GetBins();
    if (!bins) return;
    // An unknown number, or a device with no bin list, leaves the bin unchanged.
    for (const TPrinterBin& b : *bins)
        if (b.Number == bin) {
            SelectBin(b.Name);
            return;
        }
}

void TVzRenderPrinter::PrintData(const std::string& data) {
    if (!data.empty()) Device()->SendPassThrough(data);
}

void TVzRenderPrinter::PrintDataStream(TStream* stream, Int64 count) {
    if (!stream) return;
    // A count of 0 means the rest of the stream. Data goes in pieces of at most 4096 bytes: 10000
    // bytes are sent as 4096, 4096 and 1808.
    if (count == 0) count = stream->Size() - stream->Position();
    std::string piece;
    while (count > 0) {
        Integer n = Integer(std::min<Int64>(count, 4096));
        piece.resize(size_t(n));
        stream->ReadBuffer(piece.data(), n);
        Device()->SendPassThrough(piece);
        count -= n;
    }
}

// The header's count when positive, otherwise StoredPageCount: a header count of 0 with 12 stored
// gives 12.
int TVzRenderPrinter::GetPageCount() { return headerPageCount_ > 0 ? headerPageCount_ : StoredPageCount; }

int TVzRenderPrinter::GetMaxCopies() { return Device()->GetMaxCopies(); }
