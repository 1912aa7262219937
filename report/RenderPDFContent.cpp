// What a PDF page's content stream holds: paths with their pen, brush and
// hatch state, text, JPEG pictures and link annotations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/core/CodePage.h"
#include "platform/core/MathUtils.h"
#include "platform/core/Strings.h"
#include "report/RenderPDF.h"
#include "report/ReportNumbers.h"

namespace {

// The control-point distance, as a fraction of the radius, that makes one cubic Bezier curve
// follow a quarter of a circle or ellipse. RoundRect and Ellipse scale it by each radius: a radius
// of 1 inch puts the control point about 0.5523 inch from the end point along the tangent.
constexpr double kCurve = 0.5522847498307935;  // 4/3 (sqrt 2 - 1)

// Every coordinate and size in the content stream goes through this helper, so all of them carry
// four decimals.
std::string Num4(double v) { return TVzRenderPDF::FormatNumber("%.4f", {v}); }

// PDF path and text operators take a coordinate pair as two numbers separated by a space, in that
// order.
std::string Point(double x, double y) { return Num4(x) + " " + Num4(y); }

// Writes the text of a composite font as UTF-16 code units in hexadecimal,
// recording each high byte used.
std::string CompositeText(const std::string& text, TVPPDFFontComposite& font) {
    std::u16string units;
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        // When the decoder reports zero bytes consumed, the loop still steps one byte, so a
        // malformed byte cannot stall it.
        size_t n = Utf8DecodeChar(text, i, c);
        i += n > 0 ? n : 1;
        // Code points above the Basic Multilingual Plane become a surrogate pair. For U+1F600, c
        // becomes 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 +
        // 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            units += char16_t(0xD800 + (c >> 10));
            units += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    std::string hex = "<";
    char b[5];
    for (char16_t u : units) {
        // Both records are made per code unit, so each half of a surrogate pair is marked as used
        // on its own.
        font.Used[u >> 8] = true;
        font.UsedChars.insert(u);
        // Each unit becomes exactly four hex digits, and the five-byte buffer holds them plus the
        // terminator. "A" yields "<0041>".
        std::snprintf(b, sizeof b, "%04X", unsigned(u));
        hex += b;
    }
    return hex + ">";
}

}  // namespace

// ------------------------------------------------------------------ objects

void TVPPDFXObject::WriteObject() {
    // Body is cleared first, so writing the object again does not append a second copy of it.
    Body.clear();
    Begin();
    // The data is already JPEG, hence DCTDecode. When it is compressed as well, FlateDecode is
    // listed first because a reader applies the filters in the listed order.
    std::string filter = "[/DCTDecode ]";
    std::string data = Data;
    if (Owner->UseCompression && Owner->OnCompress) {
        TMemoryStream in, out;
        if (!data.empty()) in.WriteBuffer(data.data(), Integer(data.size()));
        in.SetPosition(0);
        filter = "[/FlateDecode /DCTDecode ]";
        Owner->OnCompress(in, out, filter);
        // The data is replaced by the compressed bytes, so the /Length written below counts what
        // is actually stored.
        data.assign(size_t(out.Size()), '\0');
        out.SetPosition(0);
        if (!data.empty()) out.ReadBuffer(data.data(), Integer(data.size()));
    }
    Line("<<");
    Line("/Type /XObject");
    Line("/Subtype /Image");
    Line("/Name /" + Name);
    Line("/Width " + std::to_string(Image.Width()) + " /Height " + std::to_string(Image.Height()) + " ");
    Line("/BitsPerComponent 8");
    Line("/ColorSpace /DeviceRGB /Length " + std::to_string(data.size()) + " /Filter " + filter);
    Line(">>");
    Line("stream");
    Body += data;
    Line("endstream");
    End();
}

// The resource dictionary of an image pattern binds the name /Im1 to the image object. This is the
// name its cell draws with "/Im1 Do". A hatch pattern gets an empty dictionary.
void TVPPDFPatternResource::WriteObject() {
    Body.clear();
    Begin();
    if (Image)
        Line("<< /XObject << /Im1 " + std::to_string(Image->Number) + " 0 R >> >>");
    else
        Line("<< >>");
    End();
}

// Holds uncompressed RGB samples, three bytes per pixel with no filter. /Length counts only the
// samples, and the empty line after them puts endstream on its own line.
void TVPPDFPatternImage::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /XObject");
    Line("/Subtype /Image");
    Line("/Width " + std::to_string(Width) + " /Height " + std::to_string(Height));
    Line("/BitsPerComponent 8");
    Line("/ColorSpace /DeviceRGB /Length " + std::to_string(Samples.size()));
    Line(">>");
    Line("stream");
    Body += Samples;
    Line("");
    Line("endstream");
    End();
}

// A coloured tiling pattern (PaintType 1) whose cell carries its own colours, repeated at a
// constant spacing. A hatch cell is always 8 by 8 units, while a picture cell takes the picture's
// size in points.
void TVPPDFPattern::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Pattern");
    Line("/PatternType 1");
    Line("/PaintType 1");
    Line("/TilingType 1");
    if (Image) {
        std::string w = TVzRenderPDF::FormatNumber("%.4f", {CellWidth}), h = TVzRenderPDF::FormatNumber("%.4f", {CellHeight});
        Line("/BBox [0 0 " + w + " " + h + "]");
        Line("/XStep " + w);
        Line("/YStep " + h);
    } else {
        Line("/BBox [0 0 8 8]");
        Line("/XStep 8");
        Line("/YStep 8");
    }
    // The resource dictionary is a separate object referenced by number, so its Number must be
    // assigned before this is written.
    Line("/Resources " + std::to_string(Resource.Number) + " 0 R");
    Line("/Length " + std::to_string(Cell.size()));
    Line(">>");
    Line("stream");
    Line(Cell);
    Line("endstream");
    End();
}

// A URI link annotation. Its rectangle is kept in inches from the page top and converted here to
// points from the page bottom.
void TPDFLink::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/A << /S /URI /URI (" + TVzRenderPDF::EscapeText(Target) + ") >>");
    Line("/Type /Annot");
    Line("/Subtype /Link");
    // The conversion multiplies by 72 and flips y against the page height: on an 11-inch page, Y1
    // = 1 becomes (11 - 1) * 72 = 720.
    Line("/Rect [" + Num4(Left * 72) + " " + Num4((PageHeight - Y1) * 72) + " " + Num4(Right * 72) + " " +
         Num4((PageHeight - Y2) * 72) + "]");
    // The third Border entry is the border width, and 0 means no border is drawn around the link.
    Line("/Border [16 16 0]");
    Line(">>");
    End();
}

// ----------------------------------------------------------------- helpers

std::string TVzRenderPDF::ColorToPdf(TColor color) {
    // The low byte of TColor is red, then green, then blue. A negative colour is written as black.
    // 0x0000FF gives "1 0 0", and a component of 128 gives 0.502.
    std::uint32_t c = color < 0 ? 0 : std::uint32_t(color);
    return FormatNumber("%.3g %.3g %.3g", {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0});
}

// Builds the lookup key for a hatch pattern from the style name and eight hex digits of the
// colour: bsCross in 0xFF gives "bsCross000000FF". The table is indexed by the style's value, so
// it follows the enum's order. Values outside 0 to 7 map to "bsClear".
std::string TVzRenderPDF::PatternKey(TBrushStyle style, TColor color) {
    static const char* names[] = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                  "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
    const char* name = int(style) >= 0 && int(style) < 8 ? names[style] : "bsClear";
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", color < 0 ? 0u : unsigned(color));
    return std::string(name) + hex;
}

TPen& TVzRenderPDF::ConvPen() {
    // Without a converter a static pen is returned, so callers always get a reference. Any change
    // made to it lasts across calls.
    static TPen fallback;
    return Converter() ? Converter()->Pen : fallback;
}

TBrush& TVzRenderPDF::ConvBrush() {
    static TBrush fallback;
    return Converter() ? Converter()->Brush : fallback;
}

bool TVzRenderPDF::PenVisible() { return ConvPen().Style() != psClear; }
bool TVzRenderPDF::BrushVisible() { return ConvBrush().Style() != bsClear; }

void TVzRenderPDF::SetColours() {
    currentPage_->PenColor = ConvPen().Color();
    currentPage_->BrushColor = ConvBrush().Color();
}

// "b" closes the path, fills it and strokes it. "f" fills only and "S" strokes only. With neither
// pen nor brush visible, no operator is written.
void TVzRenderPDF::PaintPath() {
    bool pen = PenVisible(), brush = BrushVisible();
    if (pen && brush)
        OutLn("b");
    else if (brush)
        OutLn("f");
    else if (pen)
        OutLn("S");
}

// A closed figure drawn with the pen only still needs its closing side: "s"
// closes the path before stroking it, as the canvas closes a polygon.
void TVzRenderPDF::PaintClosedPath() {
    if (PenVisible() && !BrushVisible())
        OutLn("s");
    else
        PaintPath();
}

// Patterns are shared: a style and colour already in the list return that pattern's name. New
// names run P1, P2 and so on from the list size, which counts picture patterns as well.
std::string TVzRenderPDF::AddPattern(TBrushStyle style, TColor color) {
    std::string key = PatternKey(style, color);
    for (auto& p : patterns_)
        if (p.Name == key)
            return static_cast<TVPPDFPattern*>(p.Object.get())->Name;
    auto pattern = std::make_unique<TVPPDFPattern>(this);
    pattern->Name = "P" + std::to_string(patterns_.size() + 1);
    // The lines are drawn in the 8-unit cell. The diagonals also run through neighbouring cells
    // (to -8 and 16), so after the clip to 0 0 8 8 their cut ends meet across tile edges.
    std::string h = "0 4 m\r\n8 4 l", v = "4 0 m\r\n4 8 l";
    std::string f = "0 0 m\r\n8 -8 l\r\n0 8 m\r\n8 0 l\r\n8 8 m\r\n16 0 l";
    std::string b = "0 0 m\r\n8 8 l\r\n0 -8 m\r\n8 0 l\r\n0 8 m\r\n8 16 l";
    std::string segments;
    switch (style) {
        case bsHorizontal: segments = h; break;
        case bsVertical: segments = v; break;
        case bsFDiagonal: segments = f; break;
        case bsBDiagonal: segments = b; break;
        case bsCross: segments = h + "\r\n" + v; break;
        case bsDiagCross: segments = f + "\r\n" + b; break;
        default: break;
    }
    // Only hatch styles get a cell body. It strokes the lines in the pattern colour with a
    // 0.5-unit width, round caps and a solid dash, inside q/Q so nothing leaks out of the cell.
    if (!segments.empty())
        pattern->Cell = "q\r\n" + ColorToPdf(color) + " RG\r\n1 i\r\n0 0 8 8 re\r\nW n\r\n1 J 0 j 0.5 w 10 M []0 d\r\n" +
                        segments + "\r\nS Q";
    std::string name = pattern->Name;
    // The raw pointer is taken before the unique_ptr moves into the list, so it still reaches the
    // object the list now owns.
    TVPPDFPattern* raw = pattern.get();
    // The list is keyed by style and colour; the page resources use the
    // pattern's own name.
    patterns_.push_back({key, std::move(pattern)});
    // When streaming, the new pattern is handed to EmitGroup as soon as it is created.
    if (Streaming()) EmitGroup(*raw);
    return name;
}

std::string TVzRenderPDF::BrushPictureKey() {
    TBitmap* picture = Converter() ? Converter()->BrushBitmap.get() : nullptr;
    // An empty key means no picture brush: there is no bitmap, the bitmap is empty, or the brush
    // is clear.
    if (!picture || picture->Empty() || ConvBrush().Style() == bsClear) return {};
    QImage image = picture->ToImage();
    // The same picture object keeps its key; another one with the same
    // pixels gets the same key, so it shares the pattern.
    if (image.cacheKey() != pictureImageKey_ || pictureKey_.empty()) {
        // The pixels are flattened to packed RGB rows of width * 3 bytes. They serve both as the
        // hashed content of the key and as the image samples.
        QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::string samples;
        for (int y = 0; y < rgb.height(); ++y)
            samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
        // The key joins the size with a hash of the samples, for example "bsBitmap16x16:" followed
        // by the hash.
        pictureKey_ = "bsBitmap" + std::to_string(rgb.width()) + "x" + std::to_string(rgb.height()) + ":" +
                      std::to_string(std::hash<std::string>{}(samples));
        pictureImageKey_ = image.cacheKey();
        // A pattern is built only when no entry already carries this key. Otherwise the existing
        // pattern is reused through AddPicturePattern.
        if (std::none_of(patterns_.begin(), patterns_.end(), [&](const TVPPDFNamed& n) { return n.Name == pictureKey_; })) {
            auto pattern = std::make_unique<TVPPDFPattern>(this);
            pattern->Name = "P" + std::to_string(patterns_.size() + 1);
            pattern->Image = std::make_unique<TVPPDFPatternImage>(this);
            pattern->Image->Width = rgb.width();
            pattern->Image->Height = rgb.height();
            pattern->Image->Samples = std::move(samples);
            pattern->Resource.Image = pattern->Image.get();
            // A pixel at 96 per inch is 72/96 = 0.75 points, so a 64-pixel-wide picture gives a
            // 48-point cell.
            pattern->CellWidth = rgb.width() * 0.75;  // 96 pixels per inch
            pattern->CellHeight = rgb.height() * 0.75;
            // The cm operator scales the image's unit square to the full cell before drawing it.
            pattern->Cell = "q\r\n" + FormatNumber("%.4f 0 0 %.4f 0 0 cm", {pattern->CellWidth, pattern->CellHeight}) +
                            "\r\n/Im1 Do\r\nQ";
            TVPPDFPattern* raw = pattern.get();
            patterns_.push_back({pictureKey_, std::move(pattern)});
            if (Streaming()) EmitGroup(*raw);
        }
    }
    return pictureKey_;
}

std::string TVzRenderPDF::AddPicturePattern(const std::string& key) {
    // Only looks the pattern up. BrushPictureKey must already have added it, and an unknown key
    // returns an empty name.
    for (auto& p : patterns_)
        if (p.Name == key) return static_cast<TVPPDFPattern*>(p.Object.get())->Name;
    return {};
}

// Each part of the state is written only when it differs from the value last written on this page,
// or when its Set flag has been cleared. Callers call this before the path's first point, since
// state operators cannot appear inside path construction.
void TVzRenderPDF::SyncGraphicsState() {
    TVPPDFPage& p = *currentPage_;
    TPenStyle ps = ConvPen().Style();
    if (!p.PenStyleSet || p.LastPenStyle != ps) {
        switch (ps) {
            // Dash lengths are in user-space units, that is, points. Any style without its own
            // case, including psSolid, gets a solid line.
            case psDash: OutLn("[13 6] 0 d"); break;
            case psDot: OutLn("[2] 0 d"); break;
            case psDashDot: OutLn("[8 4 1 4] 0 d"); break;
            case psDashDotDot: OutLn("[10 3 2 2 2 3] 0 d"); break;
            default: OutLn("[] 0 d"); break;
        }
        p.LastPenStyle = ps;
        p.PenStyleSet = true;
    }
    if (!p.PenColorSet || p.LastPenColor != p.PenColor) {
        OutLn(ColorToPdf(p.PenColor) + " RG");
        p.LastPenColor = p.PenColor;
        p.PenColorSet = true;
        // A new colour clears the text colour flag, so the next text writes its rg again.
        p.FontColorSet = false;
    }
    if (!p.BrushColorSet || p.LastBrushColor != p.BrushColor) {
        OutLn(ColorToPdf(p.BrushColor) + " rg");
        p.LastBrushColor = p.BrushColor;
        p.BrushColorSet = true;
        p.FontColorSet = false;
        // The hatch pattern key includes the brush colour, so a colour change forces the pattern
        // to be chosen again.
        p.BrushStyleSet = false;
    }
    TBrushStyle bs = ConvBrush().Style();
    std::string picture = BrushPictureKey();
    if (!p.BrushStyleSet || p.LastBrushStyle != bs || p.LastBrushPicture != picture) {
        bool hatch = bs != bsSolid && bs != bsClear;
        // The previous fill was a pattern: either a hatch style or a picture.
        bool wasHatch = (p.LastBrushStyle != bsSolid && p.LastBrushStyle != bsClear) || !p.LastBrushPicture.empty();
        if (!picture.empty()) {
            OutLn("/Pattern cs");
            OutLn("/" + AddPicturePattern(picture) + " scn");
        } else if (hatch) {
            std::string name = AddPattern(bs, p.BrushColor);
            OutLn("/Pattern cs");
            OutLn("/" + name + " scn");
        } else if (wasHatch) {
            // Switching back from the pattern colour space resets the fill colour, so both colours
            // are written again after /DeviceRGB cs.
            OutLn("/DeviceRGB cs");
            OutLn(ColorToPdf(p.PenColor) + " RG");
            OutLn(ColorToPdf(p.BrushColor) + " rg");
        }
        p.LastBrushStyle = bs;
        p.LastBrushPicture = picture;
        p.BrushStyleSet = true;
    }
    // PenWidth is in inches. A PenWidth of 0.01 writes "0.7200 w".
    if (!p.LineWidthSet || p.LastLineWidth != PenWidth) {
        OutLn(FormatNumber("%.4f w ", {PenWidth * 72}));
        p.LastLineWidth = PenWidth;
        p.LineWidthSet = true;
    }
}

void TVzRenderPDF::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    // The "c" operator takes two control points and the end point. It starts from wherever the
    // current path point is.
    OutLn(Point(PtX(x1), PtY(y1)) + " " + Point(PtX(x2), PtY(y2)) + " " + Point(PtX(x3), PtY(y3)) + " c");
}

// ----------------------------------------------------------------- drawing

// The start point waits for the path that follows, so that the state that
// path needs is written before it and never inside it.
void TVzRenderPDF::MoveTo(double x, double y) {
    if (!PenVisible() && !BrushVisible()) return;
    pendingMove_ = true;
    moveX_ = x;
    moveY_ = y;
}

// Writes the pending "m" at most once. A second call writes nothing until MoveTo sets the flag
// again.
void TVzRenderPDF::FlushMove() {
    if (!pendingMove_) return;
    pendingMove_ = false;
    OutLn(Point(PtX(moveX_), PtY(moveY_)) + " m");
}

void TVzRenderPDF::LineTo(double x, double y) {
    // Only the pen is drawn here. The brush is set clear for the duration, so SyncGraphicsState
    // and PaintPath see a stroke-only path and PaintPath writes "S". The brush colour and style
    // are restored afterwards.
    if (!PenVisible()) return;
    currentPage_->PenColor = ConvPen().Color();
    TBrush& brush = ConvBrush();
    TColor color = brush.Color();
    TBrushStyle style = brush.Style();
    brush.SetStyle(bsClear);
    SyncGraphicsState();
    // The state is synced before the pending move is flushed, so d, RG and w come before "m" and
    // never between path operators.
    FlushMove();
    Out(Point(PtX(x), PtY(y)) + " l ");
    PaintPath();
    brush.SetColor(color);
    brush.SetStyle(style);
}

void TVzRenderPDF::RectPath(double x1, double y1, double x2, double y2) {
    SyncGraphicsState();
    // The "re" operator takes a corner plus a width and height. The height is (y1 - y2) * 72
    // because page inches grow downward: y1 = 1 and y2 = 2 give -72, extending down from the top
    // corner.
    Out(Point(PtX(x1), PtY(y1)) + " " + Point((x2 - x1) * 72, (y1 - y2) * 72) + " re ");
    PaintPath();
}

void TVzRenderPDF::Rectangle(double x1, double y1, double x2, double y2) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    RectPath(x1, y1, x2, y2);
}

void TVzRenderPDF::FillRect(const TRect& r) {
    if (!PenVisible() && !BrushVisible()) return;
    // TRect coordinates are in points, which is why they are divided by 72 to get inches. The pen
    // is hidden for the fill and restored afterwards.
    TPen& pen = ConvPen();
    currentPage_->PenColor = pen.Color();
    TPenStyle style = pen.Style();
    pen.SetStyle(psClear);
    currentPage_->BrushColor = ConvBrush().Color();
    RectPath(r.Left / 72.0, r.Top / 72.0, r.Right / 72.0, r.Bottom / 72.0);
    pen.SetStyle(style);
}

// Mode 0 moves each edge in by half the pen so the stroke stays inside the bounds, and mode 2
// moves it out. Any other mode leaves the box unchanged. With halfPen 0.005 in mode 0, x1 = 1 and
// x2 = 2 become 1.005 and 1.995.
static void FrameAdjust(Byte mode, double halfPen, double& x1, double& y1, double& x2, double& y2) {
    double d = mode == 0 ? halfPen : mode == 2 ? -halfPen : 0;
    x1 += d;
    y1 += d;
    x2 -= d;
    y2 -= d;
}

void TVzRenderPDF::RoundRect(double x1, double y1, double x2, double y2, double w, double h) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    FrameAdjust(FrameMode, PenWidth / 2, x1, y1, x2, y2);
    // w and h are the full width and height of the corner ellipse, so the radii are half of them.
    double rx = w / 2, ry = h / 2, kx = rx * kCurve, ky = ry * kCurve;
    SyncGraphicsState();
    // The path starts on the top edge just past the left corner and runs around the four corners,
    // each drawn as one quarter-ellipse curve. The last curve ends back at the start point.
    OutLn(Point(PtX(x1 + rx), PtY(y1)) + " m");
    OutLn(Point(PtX(x2 - rx), PtY(y1)) + " l");
    CurveTo(x2 - rx + kx, y1, x2, y1 + ry - ky, x2, y1 + ry);
    OutLn(Point(PtX(x2), PtY(y2 - ry)) + " l");
    CurveTo(x2, y2 - ry + ky, x2 - rx + kx, y2, x2 - rx, y2);
    OutLn(Point(PtX(x1 + rx), PtY(y2)) + " l");
    CurveTo(x1 + rx - kx, y2, x1, y2 - ry + ky, x1, y2 - ry);
    OutLn(Point(PtX(x1), PtY(y1 + ry)) + " l");
    CurveTo(x1, y1 + ry - ky, x1 + rx - kx, y1, x1 + rx, y1);
    PaintPath();
}

void TVzRenderPDF::Ellipse(double x1, double y1, double x2, double y2) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    FrameAdjust(FrameMode, PenWidth / 2, x1, y1, x2, y2);
    // For a box from (0,0) to (2,1): centre (1, 0.5), rx 1, ry 0.5, and control offsets of about
    // 0.552 and 0.276.
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    double kx = rx * kCurve, ky = ry * kCurve;
    SyncGraphicsState();
    // The path starts at the top centre and draws four quarter curves, ending where it began.
    OutLn(Point(PtX(cx), PtY(y1)) + " m");
    CurveTo(cx + kx, y1, x2, cy - ky, x2, cy);
    CurveTo(x2, cy + ky, cx + kx, y2, cx, y2);
    CurveTo(cx - kx, y2, x1, cy + ky, x1, cy);
    CurveTo(x1, cy - ky, cx - kx, y1, cx, y1);
    PaintPath();
}

void TVzRenderPDF::ArcPath(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    // The radius is taken from the box width alone, so the arc is circular, centred on the box
    // centre.
    double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, r = (x2 - x1) / 2;
    // Gives the angle of a point around the centre in degrees, counter-clockwise as seen on the
    // page, with page y pointing down. For (cx+1, cy-1), atan gives -45 and the result is 45. For
    // (cx-1, cy-1), it gives 180 - 45 = 135. A point straight below the centre is 270.
    auto angle = [&](double x, double y) {
        if (x == cx) return y >= cy ? 270.0 : 90.0;
        double a = std::atan((y - cy) / (x - cx)) * 180 / Pi;
        if (x > cx) {
            a = 360 - a;
            if (a > 360) a -= 360;
            return a;
        }
        return 180 - a;
    };
    double start = angle(x3, y3), end = angle(x4, y4);
    // A NaN or infinite point has no angle: nothing is drawn.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(r) || start == end) return;
    // The sweep runs counter-clockwise from start to end and is wrapped into 0 to 360: from 300 to
    // 30 it is 90.
    double sweep = end - start;
    if (sweep < 0) sweep += 360;
    // Each Bezier segment covers at most 90 degrees, with 1 to 4 segments in all. The epsilon
    // keeps an exact 90 at one segment. A sweep of 135 gives n = 2 and s = 67.5, so phi = 33.75
    // degrees.
    int n = std::max(1, std::min(4, int(std::ceil(sweep / 90 - 1e-9))));
    double s = sweep / n, phi = s / 2 * Pi / 180;
    double c = std::cos(phi), sn = std::sin(phi);
    struct P { double x, y; };
    std::vector<std::array<P, 4>> segs;
    for (int i = 0; i < n; ++i) {
        double mid = (start + s * i + s / 2) * Pi / 180;
        // These are the four points of a standard arc of s degrees, symmetric about the x-axis
        // from -phi to +phi. The middle two are its control points.
        P pts[4] = {{r * c, -r * sn},
                    {r * (4 - c) / 3, r * (1 - c) * (c - 3) / (3 * sn)},
                    {r * (4 - c) / 3, -r * (1 - c) * (c - 3) / (3 * sn)},
                    {r * c, r * sn}};
        std::array<P, 4> out;
        for (int k = 0; k < 4; ++k) {
            // Each point is rotated to the segment's middle angle, and y is negated into page
            // coordinates around the centre.
            double x = pts[k].x * std::cos(mid) - pts[k].y * std::sin(mid);
            double y = pts[k].x * std::sin(mid) + pts[k].y * std::cos(mid);
            out[k] = {cx + x, cy - y};
        }
        segs.push_back(out);
    }
    // Only the path is built here. The callers paint it.
    SyncGraphicsState();
    // The forward case starts at the given start point itself. Otherwise the same segments are
    // walked backwards from the end point, with each curve's control points swapped, ending on the
    // start point of the first segment.
    if (start <= end) {
        OutLn(Point(PtX(x3), PtY(y3)) + " m");
        for (auto& sg : segs) CurveTo(sg[1].x, sg[1].y, sg[2].x, sg[2].y, sg[3].x, sg[3].y);
    } else {
        OutLn(Point(PtX(x4), PtY(y4)) + " m");
        for (auto it = segs.rbegin(); it != segs.rend(); ++it)
            CurveTo((*it)[2].x, (*it)[2].y, (*it)[1].x, (*it)[1].y, (*it)[0].x, (*it)[0].y);
    }
}

void TVzRenderPDF::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!PenVisible()) return;
    SetColours();
    TBrush& brush = ConvBrush();
    TBrushStyle style = brush.Style();
    brush.SetStyle(bsClear);
    // Content lines starting with % are PDF comments, so this line has no effect on the drawing.
    OutLn("% arc code");
    ArcPath(x1, y1, x2, y2, x3, y3, x4, y4);
    OutLn("S");
    brush.SetStyle(style);
}

// The chord's straight side comes from closing the path: fills close it implicitly, and
// PaintClosedPath uses "s" when the pen draws alone.
void TVzRenderPDF::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    ArcPath(x1, y1, x2, y2, x3, y3, x4, y4);
    PaintClosedPath();
}

void TVzRenderPDF::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    ArcPath(x1, y1, x2, y2, x3, y3, x4, y4);
    // A line to the centre, together with the closing of the path, forms the two radii of the pie
    // slice.
    Out(Point(PtX((x1 + x2) / 2), PtY((y1 + y2) / 2)) + " l ");
    PaintClosedPath();
}

void TVzRenderPDF::PolyLine(const std::vector<std::pair<double, double>>& points) {
    // Strokes only, the same way as LineTo. The first segment starts from the point held by the
    // last MoveTo.
    if (!PenVisible()) return;
    currentPage_->PenColor = ConvPen().Color();
    TBrush& brush = ConvBrush();
    TColor color = brush.Color();
    TBrushStyle style = brush.Style();
    brush.SetStyle(bsClear);
    SyncGraphicsState();
    FlushMove();
    for (size_t i = 0; i < points.size(); ++i) {
        Out(Point(PtX(points[i].first), PtY(points[i].second)) + " l ");
        // A line break follows every fourth point: with 10 points the breaks come after the 4th
        // and the 8th.
        if ((i + 1) % 4 == 0) Out("\r\n");
    }
    PaintPath();
    brush.SetColor(color);
    brush.SetStyle(style);
}

// Unlike PolyLine, the brush stays as it is, and the figure is closed back to the MoveTo point
// when painted.
void TVzRenderPDF::Polygon(const std::vector<std::pair<double, double>>& points) {
    if (!PenVisible() && !BrushVisible()) return;
    SetColours();
    SyncGraphicsState();
    FlushMove();
    for (const auto& p : points) Out(Point(PtX(p.first), PtY(p.second)) + " l ");
    PaintClosedPath();
}

// -------------------------------------------------------------------- text

void TVzRenderPDF::AddLink(const std::string& target, double left, double y1, double right, double y2) {
    if (DisableHyperlinks || !currentPage_) return;
    auto link = std::make_unique<TPDFLink>(this);
    link->Target = target;
    link->Left = left;
    link->Right = right;
    link->Y1 = y1;
    link->Y2 = y2;
    link->PageHeight = currentPage_->PageHeight;
    currentPage_->Annotations.push_back(std::move(link));
}

// Moves the point backwards by d inches along the text direction. For a rotation strictly between
// 0 and 360, the cosine and sine give the step, with y growing because page y points down: at 90
// degrees, x stays the same and y grows by d. Any other rotation steps straight left.
void TVzRenderPDF::MoveBack(double& x, double& y, double d) {
    SyncFont();
    if (rotation_ % 360 != 0 && rotation_ > 0 && rotation_ < 360) {
        x -= d * std::cos(rotation_ * Pi / 180);
        y += d * std::sin(rotation_ * Pi / 180);
    } else {
        x -= d;
    }
}

// True when every character has a place in the Windows code page.
static bool FitsCodePage(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        size_t n = Utf8DecodeChar(text, i, c);
        unsigned char byte;
        // Any byte sequence that does not decode also counts as not fitting.
        if (n == 0 || !CharToCp1252(c, byte)) return false;
        i += n;
    }
    return true;
}

void TVzRenderPDF::WritePdfText(const std::string& text, double x, double y) {
    TVPPDFFont* font = CurrentFont();
    if (!font || !currentPage_) return;
    // A name in another script goes out in the face's composite font, with
    // its glyphs, instead of as question marks; or, for a face whose program
    // cannot be embedded, in its re-encoded simple fonts, font by font.
    if (!font->Composite() && !font->ReEncoded() && !FitsCodePage(text)) font = CompositeFontFor(*font);
    // Each run pairs a font with its ready-made string operand, so text can switch fonts in the
    // middle.
    std::vector<TVPPDFTextRun> runs;
    if (font->Composite()) {
        runs.push_back({font, CompositeText(text, *static_cast<TVPPDFFontComposite*>(font))});
    } else if (font->ReEncoded()) {
        runs = ReEncodedRuns(*static_cast<TVPPDFFontReEncoded*>(font), text);
    } else {
        std::string bytes = Utf8ToCp1252(text);
        // A TrueType font marks each byte code the text uses.
        if (auto* t = dynamic_cast<TVPPDFFontTrueType*>(font))
            for (unsigned char c : bytes) t->UsedCodes[c] = true;
        runs.push_back({font, "(" + EscapeText(bytes) + ")"});
    }
    TVPPDFPage& p = *currentPage_;
    double width = TextWidthInches(text);
    double lineHeight = Converter() ? Converter()->LineHeight : 0;
    std::string lower = text.substr(0, 7);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "http://") AddLink(text, x, y + 0.2 * lineHeight, x + width, y - 0.6 * lineHeight);
    if (Converter() && !Converter()->Hyperlink.empty())
        AddLink(Converter()->Hyperlink, x, y + 0.2 * lineHeight, x + width, y - 0.6 * lineHeight);
    OutLn("BT");
    // The text colour is written with rg, which also sets the fill colour shapes use. Both shape
    // colour flags are therefore cleared, so the next shape writes its colours again.
    if (!p.FontColorSet || p.LastFontColor != p.FontColor) {
        OutLn(ColorToPdf(p.FontColor) + " rg");
        p.LastFontColor = p.FontColor;
        p.FontColorSet = true;
        p.PenColorSet = false;
        p.BrushColorSet = false;
    }
    // Font sizes are in points, and the first run's font is selected before positioning.
    OutLn(FormatNumber("/%s %.2f Tf", {runs.front().Font->ResourceName, CurrentFontSize()}));
    double by = y;
    // Superscript lifts the baseline by half a line height, since a smaller y is higher on the
    // page. Subscript lowers it by the same amount.
    if (Converter() && Converter()->FontData.Superscript) by -= lineHeight / 2;
    if (Converter() && Converter()->FontData.Subscript) by += lineHeight / 2;
    OutLn(Point(PtX(x), PtY(by)) + " Td");
    if (rotation_ != 0) {
        double a = rotation_ * Pi / 180;
        // Tm replaces the whole text matrix, including the origin set by Td. It therefore repeats
        // the same point along with the rotation.
        OutLn(FormatNumber("%.4f %.4f %.4f %.4f %.4f %.4f Tm",
                           {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), PtX(x), PtY(by)}));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        // A later run only changes the font. Its Tj continues from where the previous run's text
        // ended.
        if (i > 0) OutLn(FormatNumber("/%s %.2f Tf", {runs[i].Font->ResourceName, CurrentFontSize()}));
        // The operand ends in ")" or ">", a delimiter, so no space is needed before Tj.
        OutLn(runs[i].Operand + "Tj");
    }
    OutLn("ET");
    // Lines are drawn only for unrotated text: with a solid pen in the font colour and a clear
    // brush, so PaintPath strokes them. The pen width, colour and styles are restored afterwards.
    if (rotation_ == 0 && (underline_ || strikeout_)) {
        double savedWidth = PenWidth;
        TColor savedPen = p.PenColor;
        TPen& pen = ConvPen();
        TPenStyle penStyle = pen.Style();
        TBrush& brush = ConvBrush();
        TBrushStyle brushStyle = brush.Style();
        pen.SetStyle(psSolid);
        brush.SetStyle(bsClear);
        p.PenColor = p.FontColor;
        double size = CurrentFontSize();
        auto line = [&](double ly) {
            SyncGraphicsState();
            OutLn(Point(PtX(x), PtY(ly)) + " m");
            Out(Point(PtX(x + width), PtY(ly)) + " l ");
            PaintPath();
        };
        if (underline_) {
            // The width grows with the font size: 10-point text gives (10 + 1) * 0.0014 = 0.0154
            // inch, and the line sits 0.0231 inch below the baseline.
            PenWidth = (size + 1) * 0.0014;
            line(y + 1.5 * PenWidth);
        }
        if (strikeout_) {
            // For 10-point text the strikeout is 0.0066 inch wide, placed 10/72 * 0.22, about
            // 0.031 inch, above the baseline.
            PenWidth = (size + 1) * 0.0006;
            line(y - size / 72 * 0.22);
        }
        PenWidth = savedWidth;
        p.PenColor = savedPen;
        pen.SetStyle(penStyle);
        brush.SetStyle(brushStyle);
    }
}

void TVzRenderPDF::PrintLeft(const std::string& text, double x, double y) { WritePdfText(text, x, y); }

void TVzRenderPDF::PrintCenter(const std::string& text, double x, double y) {
    // Stepping back by half the width puts the middle of the text on the given point.
    MoveBack(x, y, TextWidthInches(text) / 2);
    WritePdfText(text, x, y);
}

void TVzRenderPDF::PrintRight(const std::string& text, double x, double y) {
    MoveBack(x, y, TextWidthInches(text));
    WritePdfText(text, x, y);
}

void TVzRenderPDF::AdvanceAndPrint(double& x, double& y, double distance, const std::string& text) {
    // The two steps total distance: with distance 2 and w 0.5, x advances 1.5 and then 0.5.
    // PrintRight then steps back 0.5, so the word spans 1.5 to 2 and x, y end at the far edge.
    double w = TextWidthInches(text);
    AdvanceByAngle(x, y, distance - w);
    AdvanceByAngle(x, y, w);
    PrintRight(text, x, y);
}

void TVzRenderPDF::PrintBlock(const std::string& text, double x, double y, double width) {
    // LayOutBlock drives the layout through three callbacks: one measures a string, one writes a
    // word at a point, and one advances past a gap and prints the word that follows it.
    LayOutBlock(
        text, x, y, width, false, [this](const std::string& t) { return TextWidthInches(t); },
        [this](const std::string& word, double wx, double wy) { WritePdfText(word, wx, wy); },
        [this](double& px, double& py, double distance, const std::string&, const std::string& word) {
            // The blanks are room, not text: only the word is written.
            if (!word.empty()) AdvanceAndPrint(px, py, distance, word);
        });
}

// The clipped text sits between q and Q: what it sets is undone by Q, so the
// page's state cache and the pen width are restored with it.
void TVzRenderPDF::TextRect(const TRect& r, double x, double y, const std::string& text) {
    // A scratch page that holds only the cached state fields while the clipped text is written.
    TVPPDFPage saved(this);
    TVPPDFPage& p = *currentPage_;
    auto copyCache = [](TVPPDFPage& to, const TVPPDFPage& from) {
        to.LastPenStyle = from.LastPenStyle;
        to.LastPenColor = from.LastPenColor;
        to.LastBrushColor = from.LastBrushColor;
        to.LastFontColor = from.LastFontColor;
        to.LastBrushStyle = from.LastBrushStyle;
        to.LastLineWidth = from.LastLineWidth;
        to.PenStyleSet = from.PenStyleSet;
        to.PenColorSet = from.PenColorSet;
        to.BrushColorSet = from.BrushColorSet;
        to.BrushStyleSet = from.BrushStyleSet;
        to.LineWidthSet = from.LineWidthSet;
        to.FontColorSet = from.FontColorSet;
    };
    copyCache(saved, p);
    double penWidth = PenWidth;
    OutLn(" q ");
    // PenWidth is zeroed for the clipped text and restored after Q.
    PenWidth = 0;
    // The clip is set only when the pen or brush is visible. Its width and height are in points
    // directly, and the negative height extends down from the top. "W n" clips without painting.
    if (PenVisible() || BrushVisible())
        OutLn(Point(PtX(r.Left / 72.0), PtY(r.Top / 72.0)) + " " +
              Point((r.Right - r.Left) * 1.0, (r.Top - r.Bottom) * 1.0) + " re W n ");
    WritePdfText(text, x, y);
    OutLn(" Q ");
    copyCache(p, saved);
    PenWidth = penWidth;
}

// ------------------------------------------------------------------ images

void TVzRenderPDF::DrawImage(const QImage& image, double left, double top, double right, double bottom) {
    if (image.isNull() || !currentPage_) return;
    // Each call adds a new image object, even for the same picture. It is JPEG-encoded at
    // ImageQuality from a 32-bit RGB copy.
    auto object = std::make_unique<TVPPDFXObject>(this);
    TBitmap bitmap;
    bitmap.SetImage(image);
    object->Image.Assign(&bitmap);
    object->Image.SetCompressionQuality(ImageQuality);
    auto jpeg = EncodeJpeg(image.convertToFormat(QImage::Format_RGB32), ImageQuality, false, false);
    object->Data.assign(jpeg.begin(), jpeg.end());
    // Streaming numbers images from a running counter, and otherwise from their position in the
    // list, giving the names G1, G2 and so on.
    int number = Streaming() ? ++imageCounter_ : int(images_.size()) + 1;
    object->Name = "G" + std::to_string(number);
    std::string name = object->Name;
    images_.push_back({name, std::move(object)});
    if (Converter() && !Converter()->Hyperlink.empty()) AddLink(Converter()->Hyperlink, left, top, right, bottom);
    OutLn("q");
    // The image's unit square is mapped onto the rectangle, with its origin at the bottom-left
    // corner. With left 1, top 1, right 3 and bottom 2 on an 11-inch page, this writes "144 0 0 72
    // 72 648 cm".
    OutLn(FormatNumber("%.4f 0 0 %.4f %.4f %.4f cm",
                       {(right - left) * 72, (bottom - top) * 72, left * 72, (currentPage_->PageHeight - bottom) * 72}));
    OutLn("/" + name + " Do");
    OutLn("Q");
}

void TVzRenderPDF::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    // The rectangle is given in inches.
    if (bitmap) DrawImage(bitmap->ToImage(), x1, y1, x2, y2);
}

void TVzRenderPDF::PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) {
    if (!bitmap) return;
    // Each bitmap pixel counts as 1/72 inch times the scale: 144 pixels at scale 1 make 2 inches.
    DrawImage(bitmap->ToImage(), x, y, x + bitmap->Width() / 72.0 * scaleX, y + bitmap->Height() / 72.0 * scaleY);
}

void TVzRenderPDF::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic) return;
    // A JPEG picture keeps its own pixels; bitmaps and drawings are
    // rasterized at the metafile resolution.
    if (dynamic_cast<TJPEGImage*>(graphic)) {
        DrawImage(graphic->ToImage(), r.Left / 72.0, r.Top / 72.0, r.Right / 72.0, r.Bottom / 72.0);
        return;
    }
    // The raster size is the rectangle in inches times MetafileDPI, capped at MaxRasterSide. A
    // 144-point-wide rectangle at a MetafileDPI of 300 gives 600 pixels. A zero or negative size
    // draws nothing.
    int w = std::min(MaxRasterSide, SafeRound((double(r.Right) - r.Left) / 72.0 * MetafileDPI));
    int h = std::min(MaxRasterSide, SafeRound((double(r.Bottom) - r.Top) / 72.0 * MetafileDPI));
    if (w <= 0 || h <= 0) return;
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    graphic->Draw(bitmap.Canvas(), TRect(0, 0, w, h));
    DrawImage(bitmap.ToImage(), r.Left / 72.0, r.Top / 72.0, r.Right / 72.0, r.Bottom / 72.0);
}

void TVzRenderPDF::Draw(double x, double y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    TBitmap bitmap;
    // The graphic is drawn at its own pixel size, each pixel taking 1/72 inch on the page.
    bitmap.SetSize(graphic->Width(), graphic->Height());
    graphic->Draw(bitmap.Canvas(), TRect(0, 0, graphic->Width(), graphic->Height()));
    DrawImage(bitmap.ToImage(), x, y, x + graphic->Width() / 72.0, y + graphic->Height() / 72.0);
}
