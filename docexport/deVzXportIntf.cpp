/*
 * Passes a render stream's page, shape, image and text calls to a bound document engine. Before
 * drawing, the methods copy the converter's pen, brush or font into the engine. Coordinates go in
 * inches, the unit BindEngine sets, except inside InPoints, which switches to points around the
 * TRect-based calls. BeginDoc picks stream or file output, BeginPage sizes each page and starts
 * the document on the first one, and EndDoc ends it; with a TdeExportInterface owner, starting and
 * ending go through that owner. TdeVizeExportInterface creates one renderer owned by itself and
 * binds engines to it.
 */
#include "docexport/deVzXportIntf.h"

#include <cmath>
#include <cstdlib>

#include "docexport/deConsts.h"
#include "docexport/deDocEngIntf.h"
#include "docexport/deUtils.h"

// owner_ is null unless owner is a TdeExportInterface. With no engine bound, the name and pattern
// are VPRender and *.vsf.
TdeVizeXport::TdeVizeXport(TComponent* owner)
    : TVPRenderStream(owner), owner_(dynamic_cast<TdeExportInterface*>(owner)) {
    BindEngine(nullptr);
}

void TdeVizeXport::BindEngine(TdeCustomDocumentEngine* engine) {
    engine_ = engine;
    if (engine) {
        engine->SetMeasurementUnit(muInches);
        SetDisplayName(engine->FileDescription());
        FileExtension = "*." + engine->FileExtension();
    } else {
        SetDisplayName("VPRender");
        FileExtension = "*.vsf";
    }
}

// engine_ is not checked here; every caller reaches this only after Ready() or an engine_ check.
IdeDocumentEngine* TdeVizeXport::Intf() const { return engine_->DocumentInterface(); }

bool TdeVizeXport::Fill() const { return converter_->Brush.Style() != bsClear; }

// The width is PenWidth times ScreenPPI(), rounded to nearest: 0.01 at 96 gives 1.
void TdeVizeXport::UsePen() {
    Intf()->SetPen(&converter_->Pen);
    engine_->Pen()->SetWidth(int(std::nearbyint(ScreenPPI() * PenWidth)));
}

void TdeVizeXport::UsePenAndBrush() {
    UsePen();
    Intf()->SetBrush(&converter_->Brush);
}

// Restores the previous unit both on return and on an exception, so a throwing engine call cannot
// leave later coordinates read as points.
template <class F>
void TdeVizeXport::InPoints(F body) {
    TdeUnitType old = engine_->MeasurementUnit();
    engine_->SetMeasurementUnit(muPoints);
    try {
        body();
    } catch (...) {
        engine_->SetMeasurementUnit(old);
        throw;
    }
    engine_->SetMeasurementUnit(old);
}

// firstPage_ is set before the Ready() check, so the next BeginPage starts the document instead of
// adding a page. Custom paper lets the width and height set in BeginPage apply.
void TdeVizeXport::BeginDoc() {
    TVPRenderStream::BeginDoc();
    firstPage_ = true;
    if (!Ready()) return;
    if (OutputStream) {
        engine_->Preferences()->SetOutputToUserStream(true);
        engine_->SetUserStream(OutputStream);
    } else {
        engine_->Preferences()->SetOutputToUserStream(false);
        engine_->SetUserStream(nullptr);
    }
    Intf()->SetFileName(OutputFileName);
    Intf()->SetFont(&converter_->Font);
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    engine_->Page()->SetPaperSize(Custom);
}

void TdeVizeXport::BeginPage() {
    TVPRenderStream::BeginPage();
    if (!Ready()) return;
    Intf()->SetFileName(OutputFileName);
    Intf()->SetFont(&converter_->Font);
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    engine_->Page()->SetOrientation(converter_->ReportHeader.Orientation == poLandscape ? poLandscape
                                                                                      : poPortrait);
    engine_->Page()->SetHeight(PageHeight);
    engine_->Page()->SetWidth(PageWidth);
    // Size and orientation are set before this, so the first page already has them. When owner_ is
    // set, it starts the document instead of the engine.
    if (firstPage_) {
        firstPage_ = false;
        if (owner_)
            owner_->StartPage();
        else
            Intf()->BeginDoc();
    } else {
        Intf()->NewPage();
    }
}

void TdeVizeXport::EndDoc() {
    TVPRenderStream::EndDoc();
    // Only engine_ is checked, not Ready(), so a bound engine is always ended.
    if (!engine_) return;
    if (owner_)
        owner_->Finish();
    else
        Intf()->EndDoc();
}

void TdeVizeXport::MoveTo(double x, double y) {
    TVPRenderStream::MoveTo(x, y);
    if (!converter_) return;
    // LineTo draws from this position and does not move it.
    converter_->CurrentX = x;
    converter_->CurrentY = y;
}

void TdeVizeXport::LineTo(double x, double y) {
    if (!Ready()) return;
    UsePen();
    Intf()->Line(converter_->CurrentX, converter_->CurrentY, x, y);
}

void TdeVizeXport::Rectangle(double x1, double y1, double x2, double y2) {
    if (!Ready()) return;
    UsePenAndBrush();
    Intf()->Rectangle(x1, y1, x2, y2, Fill());
}

void TdeVizeXport::Ellipse(double x1, double y1, double x2, double y2) {
    if (!Ready()) return;
    UsePenAndBrush();
    Intf()->Ellipse(x1, y1, x2, y2, Fill());
}

void TdeVizeXport::RoundRect(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!Ready()) return;
    // Unlike Rectangle and Ellipse, the pen width is not taken from PenWidth here; Arc, Chord,
    // Pie, Polygon and PolyLine do the same.
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    Intf()->RoundRect(x1, y1, x2, y2, x3, y3, Fill());
}

void TdeVizeXport::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!Ready()) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

void TdeVizeXport::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4) {
    if (!Ready()) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    Intf()->Chord(x1, y1, x2, y2, x3, y3, x4, y4, Fill());
}

void TdeVizeXport::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!Ready()) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    Intf()->Pie(x1, y1, x2, y2, x3, y3, x4, y4, Fill());
}

namespace {
TdePoints ToPoints(const std::vector<std::pair<double, double>>& points) {
    TdePoints result;
    result.reserve(points.size());
    for (const auto& p : points) result.push_back({p.first, p.second});
    return result;
}
}  // namespace

void TdeVizeXport::Polygon(const std::vector<std::pair<double, double>>& points) {
    if (!Ready()) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    Intf()->Polygon(ToPoints(points), Fill());
}

void TdeVizeXport::PolyLine(const std::vector<std::pair<double, double>>& points) {
    if (!Ready()) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->PolyLine(ToPoints(points));
}

void TdeVizeXport::FillRect(const TRect& r) {
    if (!Ready()) return;
    InPoints([&] {
        Intf()->SetPen(&converter_->Pen);
        Intf()->SetBrush(&converter_->Brush);
        Intf()->Rectangle(r.Left, r.Top, r.Right, r.Bottom, Fill());
    });
}

void TdeVizeXport::Draw(double x, double y, TGraphic* graphic) {
    if (!Ready() || !graphic) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    // Stretch is cleared here and set by the rectangle calls, so each call sets it for itself.
    engine_->ImageSettings()->Stretch = false;
    Intf()->DrawImage(x, y, graphic);
}

void TdeVizeXport::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    if (!Ready() || !bitmap) return;
    Intf()->SetPen(&converter_->Pen);
    Intf()->SetBrush(&converter_->Brush);
    engine_->ImageSettings()->Stretch = true;
    Intf()->DrawImageRect(TdeRect{x1, y1, x2, y2}, bitmap);
}

void TdeVizeXport::PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) {
    if (!bitmap) return;
    // The size is pixels times scale divided by ScreenPPI(): 192 pixels at scale 1 and 96 per inch
    // span 2.
    PrintBitmapRect(x, y, x + bitmap->Width() * scaleX / ScreenPPI(), y + bitmap->Height() * scaleY / ScreenPPI(),
                    bitmap);
}

// A metafile is recorded anew at the rectangle's size and its items go to
// the page; any other graphic is placed as a picture stretched over the
// rectangle.
void TdeVizeXport::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!Ready() || !graphic) return;
    if (dynamic_cast<TMetafile*>(graphic)) {
        InPoints([&] {
            TMetafile sized;
            // Converts points to pixels at ScreenPPI(); abs keeps the size of a reversed rectangle
            // positive. 144 points at 96 gives 192.
            sized.SetWidth(int(std::lround(std::abs(r.Right - r.Left) * ScreenPPI() / 72.0)));
            sized.SetHeight(int(std::lround(std::abs(r.Bottom - r.Top) * ScreenPPI() / 72.0)));
            {
                TMetafileCanvas c(&sized);
                c.StretchDraw(TRect(0, 0, sized.Width(), sized.Height()), graphic);
            }
            Intf()->PlayMetafileAt(sized, r.Left, r.Top);
        });
        return;
    }
    InPoints([&] {
        Intf()->SetPen(&converter_->Pen);
        Intf()->SetBrush(&converter_->Brush);
        engine_->ImageSettings()->Stretch = true;
        Intf()->DrawImageRect(TdeRect{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}, graphic);
    });
}

void TdeVizeXport::PrepareText(double& y, TdeHAlignment align, bool setAlign, bool scripts) {
    Intf()->SetFont(&converter_->Font);
    const TSaveFont& record = converter_->FontData;
    if (scripts && (record.Subscript || record.Superscript)) {
        double lh = converter_->LineHeight;
        int s = converter_->Font.Size();
        if (record.Superscript)
            y += s <= 10 ? -lh / 8 : s <= 40 ? -lh / 5 : -lh / 4;
        else
            y += s <= 10 ? lh / 2 : s < 30 ? lh : 2 * lh;
        engine_->Font()->SetSize(int(std::nearbyint(0.62 * record.Size)));
    }
    Intf()->SetBrush(&converter_->Brush);
    engine_->Brush()->SetStyle(bsClear);
    Intf()->SetRotation(record.Rotation);
    if (setAlign) engine_->TextFormatting()->Alignment = align;
    Intf()->SetTextAlignment(engine_->TextFormatting()->Alignment);
}

void TdeVizeXport::PrintLeft(const std::string& text, double x, double y) {
    if (!Ready()) return;
    PrepareText(y, haLeft, true, true);
    // The engine receives y less the font record's Height, as in the other text calls.
    Intf()->TextOut(text, x, y - converter_->FontData.Height);
}

void TdeVizeXport::PrintRight(const std::string& text, double x, double y) {
    if (!Ready()) return;
    PrepareText(y, haRight, true, true);
    // TextExtent is in pixels; divided by ScreenPPI() it is in the engine's unit, so x is where
    // the text ends.
    double w = engine_->TextExtent(text, *engine_->Font()).cx;
    Intf()->TextOut(text, x - w / ScreenPPI(), y - converter_->FontData.Height);
}

void TdeVizeXport::PrintCenter(const std::string& text, double x, double y) {
    if (!Ready()) return;
    PrepareText(y, haCenter, true, true);
    double t = converter_->TextWidth(text);
    // Uses the absolute values of x and y, with x moved left by half the converter's text width.
    Intf()->TextOut(text, std::fabs(x) - t / 2, std::fabs(y) - converter_->FontData.Height);
}

void TdeVizeXport::TextRect(const TRect& r, double x, double y, const std::string& text) {
    if (!Ready()) return;
    InPoints([&] {
        Intf()->SetPen(&converter_->Pen);
        Intf()->SetBrush(&converter_->Brush);
        Intf()->Rectangle(r.Left, r.Top, r.Right, r.Bottom, Fill());
    });
    // The text gets no script shift and no change of alignment.
    PrepareText(y, haLeft, false, false);
    Intf()->TextOut(text, x, y - converter_->FontData.Height);
}

// Moves x, y through AdvanceByAngle by distance minus the text width, then by the width, and
// prints right-aligned there. The text therefore ends at distance, and the caller's x, y end there
// too.
void TdeVizeXport::AdvanceAndPrint(double& x, double& y, double distance, const std::string& text) {
    if (!Ready()) return;
    const double w = converter_->TextWidth(text);
    AdvanceByAngle(x, y, distance - w);
    AdvanceByAngle(x, y, w);
    PrintRight(text, x, y);
}

void TdeVizeXport::PrintBlock(const std::string& text, double x, double y, double width) {
    if (!Ready()) return;
    PrepareText(y, haLeft, false, true);
    // The block's width was measured with the report's metrics. Only the
    // room beyond the text's own width there becomes blanks: a text
    // recorded at its own width keeps its single blanks, however the screen
    // measure rounds its width.
    // The blanks go to every gap alike or to none, so that a measuring
    // difference of a blank or two never doubles a single blank.
    const double room = ScreenPPI() * (width - converter_->TextWidth(text));
    const double own = TextSize(text, converter_->Font).cx, blank = TextSize(" ", converter_->Font).cx;
    // The places JustifyText puts blanks: between its words (each ending at
    // a blank), or between the characters of a single word.
    long pieces = 0, chars = 0;
    const std::size_t first = text.find_first_not_of(' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) are skipped, so chars counts UTF-8 characters.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
        if (first != std::string::npos && i >= first && (text[i] == ' ' || i + 1 == text.size())) ++pieces;
    }
    const long gaps = pieces > 1 ? pieces - 1 : std::max(chars, 1L) - 1;
    long extra = blank > 0 && room > 0 ? long(room / blank) : 0;
    // Rounded down to a multiple of gaps so every gap gets the same count: room 48 over blank 4
    // gives 12, and with 5 gaps that becomes 10.
    extra = gaps > 0 ? extra / gaps * gaps : 0;
    // The half blank survives JustifyText's truncation: with blank 4 and extra 10, JustifyText is
    // given own + 42, and trunc(42 / 4) is 10 again, two per gap over 5 gaps.
    std::string wide = JustifyText(text, converter_->Font, own + extra * blank + blank / 2);
    Intf()->TextOut(wide, x, y - converter_->FontData.Height);
}

// Because this interface owns the renderer, the renderer's owner_ is set, so its document start
// and end go through StartPage and Finish here.
TdeVizeExportInterface::TdeVizeExportInterface(TComponent* owner)
    : TdeExportInterface(owner), renderer_(new TdeVizeXport(this)) {}

TdeVizeExportInterface::~TdeVizeExportInterface() = default;

void TdeVizeExportInterface::BindRenderer(TdeCustomDocumentEngine* engine) { renderer_->BindEngine(engine); }
