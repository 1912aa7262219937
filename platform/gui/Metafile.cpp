/*
 * Records, stores and plays back metafiles: a stream of little-endian records after a fixed
 * header. TMetafileCanvas appends drawing calls to records_ through Emit, creating pen, brush and
 * font objects only when they change. Its Close writes the header in front once the counts and
 * bounds are known, then hands the bytes to its TMetafile through Adopt. Reading goes through
 * ReadMetafileHeader and WalkMetafile, which frame every record before any is visited;
 * TMetafileRecord's readers then throw EMetafileError for fields past a record's end. TMetafile
 * keeps the bytes with a pixel size taken from the header's frame.
 */
#include "platform/gui/Metafile.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gui/MetafilePrivate.h"

// ------------------------------------------------------------- records

const std::uint8_t* TMetafileRecord::Bytes(std::size_t offset, std::size_t length) const {
    // When Has refuses the range the read throws, naming the record's index and type.
    if (!Has(offset, length))
        throw EMetafileError("Metafile record " + std::to_string(Index) + " (type " + std::to_string(Type) +
                             ") is too short for its fields");
    return Data + offset;
}

std::uint16_t TMetafileRecord::U16(std::size_t offset) const {
    const std::uint8_t* p = Bytes(offset, 2);
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t TMetafileRecord::U32(std::size_t offset) const {
    const std::uint8_t* p = Bytes(offset, 4);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

float TMetafileRecord::F32(std::size_t offset) const {
    std::uint32_t u = U32(offset);
    float f;
    std::memcpy(&f, &u, 4);
    // A NaN or infinity read from the data becomes 0 before it is used.
    return std::isfinite(f) ? f : 0.0f;
}

std::vector<TPoint> TMetafileRecord::Points16(std::size_t offset, std::uint32_t count) const {
    Bytes(offset, std::size_t(count) * 4);  // one range check for all of them
    std::vector<TPoint> pts;
    pts.reserve(count);
    // Each point takes 4 bytes: x, then y, as signed 16-bit values.
    for (std::uint32_t i = 0; i < count; ++i) pts.emplace_back(I16(offset + 4 * i), I16(offset + 4 * i + 2));
    return pts;
}

std::vector<TPoint> TMetafileRecord::Points32(std::size_t offset, std::uint32_t count) const {
    Bytes(offset, std::size_t(count) * 8);
    std::vector<TPoint> pts;
    pts.reserve(count);
    // Each point takes 8 bytes here, as two signed 32-bit values.
    for (std::uint32_t i = 0; i < count; ++i) pts.emplace_back(I32(offset + 8 * i), I32(offset + 8 * i + 4));
    return pts;
}

namespace {

// Has no range check of its own; callers make sure four bytes remain, as WalkMetafile does with
// its 8-byte test.
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}

}  // namespace

TMetafileHeader ReadMetafileHeader(const std::vector<std::uint8_t>& data) {
    if (data.size() < kMetafileHeaderSize) throw EMetafileError("Metafile is too short for its header");
    TMetafileRecord r{Le32(data, 0), Le32(data, 4), data.data(), 0};
    if (r.Type != EMR_HEADER) throw EMetafileError("Metafile does not start with a header record");
    // The header's own size must be at least the fixed header size, a multiple of 4 and within the
    // data; its fields are then read through r's checked readers.
    if (r.Size < kMetafileHeaderSize || r.Size % 4 != 0 || r.Size > data.size())
        throw EMetafileError("Metafile header has a bad size");
    if (r.U32(40) != kMetafileSignature) throw EMetafileError("Metafile header has no metafile signature");
    TMetafileHeader h;
    h.Bounds = r.RectL(8);
    h.Frame = r.RectL(24);
    h.Bytes = r.U32(48);
    h.Records = r.U32(52);
    h.Handles = r.U16(56);
    // These fields sit at offsets 72 to 84, where Close writes a reference device of 960 × 960
    // pixels over 254 × 254 mm.
    h.Device = TSize(r.I32(72), r.I32(76));
    h.Millimeters = TSize(r.I32(80), r.I32(84));
    return h;
}

void WalkMetafile(const std::vector<std::uint8_t>& data, const std::function<bool(const TMetafileRecord&)>& visit) {
    // The header is checked first; its record is also the first one framed and visited, with index
    // 0.
    ReadMetafileHeader(data);
    // Framing first: a broken record anywhere refuses the whole metafile
    // before a single record is played.
    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while (pos < data.size()) {
        if (data.size() - pos < 8) throw EMetafileError("Metafile ends inside a record");
        std::uint32_t type = Le32(data, pos), size = Le32(data, pos + 4);
        // A size below the 8-byte record head, not a multiple of 4, or running past the data
        // refuses the whole file. The size is compared with the remaining length so the sum cannot
        // wrap.
        if (size < 8 || size % 4 != 0 || size > data.size() - pos)
            throw EMetafileError("Metafile record " + std::to_string(starts.size()) + " has a bad size (" +
                                 std::to_string(size) + ")");
        starts.push_back(pos);
        pos += size;
        // Bytes after the end record are never framed or visited.
        if (type == EMR_EOF) break;
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::size_t at = starts[i];
        TMetafileRecord r{Le32(data, at), Le32(data, at + 4), data.data() + at, i};
        // A visitor that returns false stops the walk early.
        if (!visit(r)) return;
    }
}

std::vector<std::uint8_t> MetafileBitmapFile(const TMetafileRecord& record, std::uint32_t offBmi, std::uint32_t cbBmi,
                                             std::uint32_t offBits, std::uint32_t cbBits) {
    // An empty header part or bits part gives an empty result instead of an error.
    if (cbBmi == 0 || cbBits == 0) return {};
    if (cbBmi < 40) throw EMetafileError("Metafile bitmap header is too short");
    // Both parts are range-checked against the record before anything is copied.
    const std::uint8_t* bmi = record.Bytes(offBmi, cbBmi);
    const std::uint8_t* bits = record.Bytes(offBits, cbBits);
    std::uint16_t bitCount = record.U16(offBmi + 14);
    std::uint32_t compression = record.U32(offBmi + 16);
    std::uint32_t used = record.U32(offBmi + 32);
    // Sets the colour table length after the 40-byte header. Compression 3 takes 12 bytes, and an
    // uncompressed image of 9 bits or more with no used count takes none. Otherwise it is 4 bytes
    // per colour, so 8 bits with used 0 gives 4 × 256 = 1024. At 32 bits or more with no count the
    // table is empty.
    std::uint64_t table = 0;
    if (compression == 3) table = 12;
    else if (compression != 0 || bitCount < 9 || used != 0)
        table = 4 * (used != 0 ? std::uint64_t(used) : (bitCount < 32 ? (std::uint64_t(1) << bitCount) : 0));
    // Clamped so the copy below never reads past the header area that was range-checked.
    table = std::min<std::uint64_t>(table, cbBmi - 40);
    std::vector<std::uint8_t> out;
    out.reserve(14 + std::size_t(cbBmi) + cbBits);
    auto put16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The 14-byte file head holds the total length, two zero reserved words and the pixel offset
    // 14 + cbBmi, so the pixels follow the whole header area.
    put16(0x4D42);
    put32(cbBmi + cbBits + 14);
    put16(0);
    put16(0);
    put32(cbBmi + 14);
    out.insert(out.end(), bmi, bmi + 40 + table);
    out.resize(14 + std::size_t(cbBmi), 0);  // the rest of the header area
    out.insert(out.end(), bits, bits + cbBits);
    return out;
}

// -------------------------------------------------------------- metafile

namespace {

// Pixels per inch used to convert the frame, which is in hundredths of a millimetre; 2540 of those
// make an inch.
constexpr double kScreenPpi = 96.0;

// The frame's extent in screen pixels, worked out wide: a hostile frame's
// corners may lie at the two ends of the integer range.
int FramePixels(int from, int to) {
    // A frame from 0 to 2539 spans 2540 hundredths of a millimetre, one inch, which gives 96
    // pixels; a negative extent clamps to 0.
    const double pixels = std::round((double(to) - double(from) + 1) * kScreenPpi / 2540.0);
    return int(std::clamp(pixels, 0.0, double(std::numeric_limits<int>::max())));
}

}  // namespace

// Every change of content goes through here, so Changed fires only once the bytes and the size
// agree.
void TMetafile::Adopt(std::vector<std::uint8_t> data, int width, int height) {
    data_ = std::move(data);
    width_ = width;
    height_ = height;
    Changed();
}

void TMetafile::Clear() { Adopt({}, 0, 0); }

void TMetafile::LoadFromBytes(const std::vector<std::uint8_t>& data) {
    TMetafileHeader h = ReadMetafileHeader(data);
    // The full framing walk runs before Adopt, so a damaged file throws and the current content
    // stays.
    WalkMetafile(data, [](const TMetafileRecord&) { return true; });
    Adopt(data, std::max(0, FramePixels(h.Frame.Left, h.Frame.Right)),
          std::max(0, FramePixels(h.Frame.Top, h.Frame.Bottom)));
}

void TMetafile::LoadFromFile(const std::string& path) { LoadFromBytes(ReadGraphicFile(path)); }

void TMetafile::SaveToFile(const std::string& path) { WriteGraphicFile(path, data_); }

QImage TMetafile::ToImage() const {
    if (data_.empty() || width_ <= 0 || height_ <= 0) return QImage();
    // A frame may claim any size; the image keeps the aspect within bounds
    // rather than allocating what a length field asks for.
    const double scale = std::min(1.0, double(kMetafileImageMaxSide) / std::max(width_, height_));
    return MetafileToImage(data_, std::max(1, int(width_ * scale)), std::max(1, int(height_ * scale)));
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r) {
    if (data_.empty() || !canvas) return;
    auto painter = canvas->BeginPainter();
    if (!painter) return;
    PlayMetafileWithPainter(*painter, data_, QRectF(r.Left, r.Top, r.Width(), r.Height()));
}

void TMetafile::Assign(const TGraphic* source) {
    if (!source) {
        Clear();
        return;
    }
    if (auto m = dynamic_cast<const TMetafile*>(source)) {
        Adopt(m->data_, m->width_, m->height_);
        return;
    }
    // Any other picture becomes one bitmap record of its size.
    TMetafile recorded;
    recorded.SetWidth(source->Width());
    recorded.SetHeight(source->Height());
    {
        TMetafileCanvas c(&recorded);
        c.StretchDraw(TRect(0, 0, source->Width(), source->Height()), const_cast<TGraphic*>(source));
    }
    Adopt(recorded.data_, source->Width(), source->Height());
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
    auto m = std::make_unique<TMetafile>();
    // Adopt takes its bytes by value, so the clone owns its own copy.
    m->Adopt(data_, width_, height_);
    return m;
}

// ------------------------------------------------------- recording canvas

namespace {

// Little-endian writers matching TMetafileRecord's readers; PutF stores a float's bits unchanged.
void PutWord(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void PutDword(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutWord(b, v & 0xFFFF);
    PutWord(b, v >> 16);
}
void PutF(std::vector<std::uint8_t>& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutDword(b, u);
}
void PutRect(std::vector<std::uint8_t>& b, const TRect& r) {
    PutDword(b, std::uint32_t(r.Left));
    PutDword(b, std::uint32_t(r.Top));
    PutDword(b, std::uint32_t(r.Right));
    PutDword(b, std::uint32_t(r.Bottom));
}
// Bounds records carry inclusive rectangles.
void PutBounds(std::vector<std::uint8_t>& b, const TRect& r) {
    // A rectangle from 0,0 to 10,10 is written as 0,0 to 9,9.
    PutRect(b, TRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1));
}

// Only the low 24 bits are kept, so a stored colour never equals the 0xFFFFFFFF that the text
// state caches use for unknown.
std::uint32_t Rgb(TColor c) { return std::uint32_t(ColorToRGB(c)) & 0xFFFFFF; }

std::uint32_t PenStyleCode(TPenStyle s) {
    switch (s) {
        case psDash: return 1;
        case psDot: return 2;
        case psDashDot: return 3;
        case psDashDotDot: return 4;
        case psClear: return 5;
        case psInsideFrame: return 6;
        default: return 0;
    }
}

TRect PointsBounds(const std::vector<TPoint>& pts) {
    // Right and bottom are exclusive, one past the furthest point. pts must not be empty, which
    // Points16Record checks.
    TRect r(pts[0].X, pts[0].Y, pts[0].X + 1, pts[0].Y + 1);
    for (const TPoint& p : pts) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X + 1);
        r.Bottom = std::max(r.Bottom, p.Y + 1);
    }
    return r;
}

// These comparisons decide whether SelectTools creates a new object; a property not compared here
// never causes one.
bool SamePen(const TPen& a, const TPen& b) {
    return a.Color() == b.Color() && a.Width() == b.Width() && a.Style() == b.Style();
}
bool SameBrush(const TBrush& a, const TBrush& b) { return a.Color() == b.Color() && a.Style() == b.Style(); }
bool SameFont(const TFont& a, const TFont& b) {
    return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() && a.Pitch() == b.Pitch() &&
           a.Charset() == b.Charset();
}

// Bottom-up 24-bit rows padded to 4 bytes, as a device-independent bitmap.
std::vector<std::uint8_t> DibBits(const QImage& img) {
    QImage src = img.convertToFormat(QImage::Format_RGB32);
    // Rows are padded to 4 bytes, so 5 pixels need 15 bytes and are stored in 16; output row 0
    // holds the image's last row.
    int stride = (src.width() * 3 + 3) & ~3;
    std::vector<std::uint8_t> bits(std::size_t(stride) * src.height(), 0);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(src.height() - 1 - y));
        std::uint8_t* out = bits.data() + std::size_t(stride) * y;
        for (int x = 0; x < src.width(); ++x) {
            out[3 * x] = std::uint8_t(qBlue(line[x]));
            out[3 * x + 1] = std::uint8_t(qGreen(line[x]));
            out[3 * x + 2] = std::uint8_t(qRed(line[x]));
        }
    }
    return bits;
}

}  // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile* target) : target_(target) { EnsureGuiApplication(); }

TMetafileCanvas::~TMetafileCanvas() { Close(); }

void TMetafileCanvas::Emit(std::uint32_t type, const std::vector<std::uint8_t>& body) {
    // The body is padded with zeros to a multiple of 4, so a 10-byte body makes a 20-byte record.
    std::size_t size = 8 + ((body.size() + 3) & ~std::size_t(3));
    PutDword(records_, type);
    PutDword(records_, std::uint32_t(size));
    records_.insert(records_.end(), body.begin(), body.end());
    records_.resize(records_.size() + (size - 8 - body.size()), 0);
    ++recordCount_;
}

void TMetafileCanvas::Include(const TRect& r) {
    // Empty rectangles never widen the bounds; the first non-empty one starts them.
    if (r.IsEmpty()) return;
    if (!hasBounds_) {
        bounds_ = r;
        hasBounds_ = true;
    } else {
        UnionRect(bounds_, bounds_, r);
    }
}

std::uint32_t TMetafileCanvas::NewHandle() {
    // Freed handles are reused last-freed first. New numbers count up from 1, so maxHandle_ is the
    // highest number ever handed out.
    if (!freeHandles_.empty()) {
        std::uint32_t h = freeHandles_.back();
        freeHandles_.pop_back();
        return h;
    }
    return ++maxHandle_;
}

void TMetafileCanvas::SelectTools(bool pen, bool brush, bool font) {
    // The new object is created and selected before the old one is deleted, so the old one is
    // never deleted while selected; its handle then returns to the free list.
    auto replace = [&](std::uint32_t& current, const std::vector<std::uint8_t>& create, std::uint32_t createType,
                       std::uint32_t handle) {
        Emit(createType, create);
        std::vector<std::uint8_t> sel;
        PutDword(sel, handle);
        Emit(EMR_SELECTOBJECT, sel);
        if (current != 0) {
            std::vector<std::uint8_t> del;
            PutDword(del, current);
            Emit(EMR_DELETEOBJECT, del);
            freeHandles_.push_back(current);
        }
        current = handle;
    };
    // A tool is emitted only when none is selected yet, or when it differs from the one last
    // selected as kept in selPen_, selBrush_ and selFont_.
    if (pen && (penHandle_ == 0 || !SamePen(pen_, selPen_))) {
        std::uint32_t h = NewHandle();
        std::vector<std::uint8_t> b;
        PutDword(b, h);
        PutDword(b, PenStyleCode(pen_.Style()));
        PutDword(b, std::uint32_t(pen_.Width()));
        PutDword(b, 0);
        PutDword(b, Rgb(pen_.Color()));
        replace(penHandle_, b, EMR_CREATEPEN, h);
        selPen_.Assign(pen_);
    }
    if (brush && (brushHandle_ == 0 || !SameBrush(brush_, selBrush_))) {
        std::uint32_t h = NewHandle();
        std::vector<std::uint8_t> b;
        PutDword(b, h);
        std::uint32_t style = 0, hatch = 0;
        switch (brush_.Style()) {
            case bsSolid: break;
            case bsClear: style = 1; break;
            // The hatch index is the style's distance from bsHorizontal, so the hatch styles must
            // follow it in enum order.
            default: style = 2; hatch = std::uint32_t(brush_.Style() - bsHorizontal); break;
        }
        PutDword(b, style);
        PutDword(b, Rgb(brush_.Color()));
        PutDword(b, hatch);
        replace(brushHandle_, b, EMR_CREATEBRUSHINDIRECT, h);
        selBrush_.Assign(brush_);
    }
    if (font && (fontHandle_ == 0 || !SameFont(font_, selFont_))) {
        std::uint32_t h = NewHandle();
        std::vector<std::uint8_t> b;
        PutDword(b, h);
        PutDword(b, std::uint32_t(font_.Height()));
        PutDword(b, 0);  // width
        PutDword(b, 0);  // escapement
        PutDword(b, 0);  // orientation
        PutDword(b, (font_.Style() & fsBold) ? 700 : 400);
        b.push_back((font_.Style() & fsItalic) ? 1 : 0);
        b.push_back((font_.Style() & fsUnderline) ? 1 : 0);
        b.push_back((font_.Style() & fsStrikeOut) ? 1 : 0);
        b.push_back(std::uint8_t(font_.Charset()));
        b.push_back(0);  // output precision
        b.push_back(0);  // clip precision
        b.push_back(0);  // quality
        b.push_back(font_.Pitch() == fpFixed ? 1 : font_.Pitch() == fpVariable ? 2 : 0);
        // The face name field holds 32 UTF-16 units; at most 31 are copied, so a terminating zero
        // always remains.
        QString face = QString::fromStdString(font_.Name()).left(31);
        for (int i = 0; i < 32; ++i) PutWord(b, i < face.size() ? face.at(i).unicode() : 0);
        replace(fontHandle_, b, EMR_EXTCREATEFONTINDIRECTW, h);
        selFont_.Assign(font_);
    }
}

void TMetafileCanvas::MoveTo(int x, int y) {
    // Moving needs no pen and does not widen the bounds.
    if (closed_) return;
    std::vector<std::uint8_t> b;
    PutDword(b, std::uint32_t(x));
    PutDword(b, std::uint32_t(y));
    Emit(EMR_MOVETOEX, b);
}

void TMetafileCanvas::LineTo(int x, int y) {
    if (closed_) return;
    SelectTools(true, false, false);
    std::vector<std::uint8_t> b;
    PutDword(b, std::uint32_t(x));
    PutDword(b, std::uint32_t(y));
    Emit(EMR_LINETO, b);
    Include(x, y);
}

void TMetafileCanvas::Points16Record(std::uint32_t type, const std::vector<TPoint>& points) {
    if (closed_ || points.empty()) return;
    // Only polygons need the brush as well as the pen.
    SelectTools(true, type == EMR_POLYGON16, false);
    TRect r = PointsBounds(points);
    std::vector<std::uint8_t> b;
    PutBounds(b, r);
    PutDword(b, std::uint32_t(points.size()));
    for (const TPoint& p : points) {
        // Coordinates are narrowed to 16 bits to match the record's point size.
        PutWord(b, std::uint16_t(std::int16_t(p.X)));
        PutWord(b, std::uint16_t(std::int16_t(p.Y)));
    }
    Emit(type, b);
    Include(r);
}

void TMetafileCanvas::Polyline(const std::vector<TPoint>& points) { Points16Record(EMR_POLYLINE16, points); }
void TMetafileCanvas::Polygon(const std::vector<TPoint>& points) { Points16Record(EMR_POLYGON16, points); }
void TMetafileCanvas::PolyBezier(const std::vector<TPoint>& points) { Points16Record(EMR_POLYBEZIER16, points); }

void TMetafileCanvas::BoxRecord(std::uint32_t type, int x1, int y1, int x2, int y2) {
    if (closed_) return;
    SelectTools(true, true, false);
    std::vector<std::uint8_t> b;
    PutRect(b, TRect(x1, y1, x2, y2));
    Emit(type, b);
    // Corners may come in either order, so the bounds take them sorted.
    Include(TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
}

void TMetafileCanvas::Rectangle(int x1, int y1, int x2, int y2) { BoxRecord(EMR_RECTANGLE, x1, y1, x2, y2); }
void TMetafileCanvas::Ellipse(int x1, int y1, int x2, int y2) { BoxRecord(EMR_ELLIPSE, x1, y1, x2, y2); }

void TMetafileCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    if (closed_) return;
    SelectTools(true, true, false);
    std::vector<std::uint8_t> b;
    PutRect(b, TRect(x1, y1, x2, y2));
    PutDword(b, std::uint32_t(x3));
    PutDword(b, std::uint32_t(y3));
    Emit(EMR_ROUNDRECT, b);
    Include(TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
}

void TMetafileCanvas::ArcRecord(std::uint32_t type, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (closed_) return;
    // An arc is only outlined, so only pie and chord select the brush.
    SelectTools(true, type != EMR_ARC, false);
    std::vector<std::uint8_t> b;
    PutRect(b, TRect(x1, y1, x2, y2));
    for (int v : {x3, y3, x4, y4}) PutDword(b, std::uint32_t(v));
    Emit(type, b);
    Include(TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
}

void TMetafileCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcRecord(EMR_ARC, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TMetafileCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcRecord(EMR_PIE, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TMetafileCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    ArcRecord(EMR_CHORD, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TMetafileCanvas::FillRect(const TRect& r) {
    if (closed_ || r.IsEmpty()) return;
    // A fill uses the brush alone, as a pattern-copy block transfer with no source bitmap.
    SelectTools(false, true, false);
    std::vector<std::uint8_t> b;
    PutBounds(b, r);
    for (int v : {r.Left, r.Top, r.Width(), r.Height()}) PutDword(b, std::uint32_t(v));
    PutDword(b, cmPatCopy);
    PutDword(b, 0);
    PutDword(b, 0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) PutF(b, f);
    for (int i = 0; i < 6; ++i) PutDword(b, 0);  // background colour, usage, no bitmap
    Emit(EMR_BITBLT, b);
    Include(r);
}

unsigned TMetafileCanvas::SetTextAlign(unsigned flags) {
    std::vector<std::uint8_t> b;
    PutDword(b, flags);
    // The flags are returned as given and are recorded only while the canvas is open.
    if (!closed_) Emit(EMR_SETTEXTALIGN, b);
    return flags;
}

int TMetafileCanvas::TextWidth(const std::string& text) const {
    QFontMetrics m(font_.ToQFont());
    return m.horizontalAdvance(QString::fromStdString(text));
}

int TMetafileCanvas::TextHeight([[maybe_unused]] const std::string& text) const {
    return QFontMetrics(font_.ToQFont()).height();
}

void TMetafileCanvas::TextRecord(int x, int y, const std::string& text, const TRect* clip, bool opaque) {
    if (closed_) return;
    SelectTools(false, false, true);
    std::uint32_t color = Rgb(font_.Color());
    // Text colour, background mode and background colour are emitted only when they change.
    // RestoreDC resets these caches to values Rgb never yields, so the next text emits them again.
    if (color != textColor_) {
        std::vector<std::uint8_t> b;
        PutDword(b, color);
        Emit(EMR_SETTEXTCOLOR, b);
        textColor_ = color;
    }
    // A clear brush draws text transparently (mode 1); any other brush fills behind the text with
    // its colour (mode 2).
    std::uint32_t mode = brush_.Style() == bsClear ? 1 : 2;
    if (mode != bkMode_) {
        std::vector<std::uint8_t> b;
        PutDword(b, mode);
        Emit(EMR_SETBKMODE, b);
        bkMode_ = mode;
    }
    std::uint32_t bk = Rgb(brush_.Color());
    if (mode == 2 && bk != bkColor_) {
        std::vector<std::uint8_t> b;
        PutDword(b, bk);
        Emit(EMR_SETBKCOLOR, b);
        bkColor_ = bk;
    }
    QFont qf = font_.ToQFont();
    QFontMetrics m(qf);
    QString qs = QString::fromStdString(text);
    std::vector<std::uint32_t> dx(std::size_t(qs.size()), 0);
    // Stores one advance per UTF-16 unit. A surrogate pair's advance goes on its first unit and
    // the second keeps 0, so "a" plus one pair gives three entries, the last of them 0.
    for (int i = 0; i < qs.size(); ++i) {
        if (qs.at(i).isLowSurrogate()) continue;
        int n = (qs.at(i).isHighSurrogate() && i + 1 < qs.size()) ? 2 : 1;
        dx[std::size_t(i)] = std::uint32_t(m.horizontalAdvance(qs.mid(i, n)));
    }
    int width = m.horizontalAdvance(qs);
    TRect box(x, y, x + width, y + m.height());
    std::uint32_t nChars = std::uint32_t(qs.size());
    // The string length is rounded up to 4 bytes, so 3 units take 6 bytes and are stored in 8.
    std::uint32_t stringBytes = (nChars * 2 + 3) & ~3u;
    std::vector<std::uint8_t> b;
    // The bounds are the clip rectangle when one is given, otherwise the measured text box.
    PutBounds(b, clip ? *clip : box);
    PutDword(b, 1);  // compatible graphics mode
    PutF(b, 0);
    PutF(b, 0);
    PutDword(b, std::uint32_t(x));
    PutDword(b, std::uint32_t(y));
    PutDword(b, nChars);
    // Offsets count from the record's start, 8 bytes before the body. The string sits at body byte
    // 68, which is offset 76, and the advances follow its padded length.
    PutDword(b, 76);
    PutDword(b, (opaque ? ETO_OPAQUE : 0) | (clip ? ETO_CLIPPED : 0));
    PutRect(b, clip ? *clip : TRect(0, 0, -1, -1));
    PutDword(b, 76 + stringBytes);
    for (int i = 0; i < qs.size(); ++i) PutWord(b, qs.at(i).unicode());
    b.resize(68 + stringBytes, 0);
    for (std::uint32_t d : dx) PutDword(b, d);
    Emit(EMR_EXTTEXTOUTW, b);
    Include(clip ? *clip : box);
}

void TMetafileCanvas::TextOut(int x, int y, const std::string& text) { TextRecord(x, y, text, nullptr, false); }

void TMetafileCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    // Clipped text is opaque unless the brush is clear.
    TextRecord(x, y, text, &r, brush_.Style() != bsClear);
}

void TMetafileCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic) return;
    // Draws the graphic at its own size.
    StretchDraw(TRect(x, y, x + graphic->Width(), y + graphic->Height()), graphic);
}

void TMetafileCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (closed_ || !graphic || graphic->Empty() || r.IsEmpty()) return;
    QImage img = graphic->ToImage();
    if (img.isNull()) return;
    if (img.hasAlphaChannel()) {
        // A picture with see-through pixels (an icon) is recorded as its
        // mask, ANDed onto what is below, then its colours with black where
        // it is see-through, ORed on top: what shows through stays.
        QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        QImage mask(argb.size(), QImage::Format_RGB32), colours(argb.size(), QImage::Format_RGB32);
        bool seeThrough = false;
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            QRgb* m = reinterpret_cast<QRgb*>(mask.scanLine(y));
            QRgb* c = reinterpret_cast<QRgb*>(colours.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                // Alpha below 128 counts as see-through; partial transparency is not kept.
                const bool clear = qAlpha(in[x]) < 128;
                seeThrough |= clear;
                m[x] = clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                c[x] = clear ? qRgb(0, 0, 0) : qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
            }
        }
        // Without any see-through pixel, one plain copy is enough.
        if (seeThrough) {
            StretchDibRecord(r, mask, cmSrcAnd);
            StretchDibRecord(r, colours, cmSrcPaint);
            return;
        }
    }
    StretchDibRecord(r, img, cmSrcCopy);
}

void TMetafileCanvas::StretchDibRecord(const TRect& r, const QImage& img, std::uint32_t rop) {
    std::vector<std::uint8_t> bits = DibBits(img);
    std::vector<std::uint8_t> b;
    PutBounds(b, r);
    // Writes the destination corner, a source origin of 0,0 and the source size; the destination
    // size follows the raster operation.
    for (int v : {r.Left, r.Top, 0, 0, img.width(), img.height()}) PutDword(b, std::uint32_t(v));
    // The body before the bitmap is 72 bytes, so with the 8-byte head the 40-byte information
    // header starts at 80 and the pixels at 80 + 40 = 120.
    PutDword(b, 80);
    PutDword(b, 40);
    PutDword(b, 120);
    PutDword(b, std::uint32_t(bits.size()));
    PutDword(b, 0);  // colours are RGB values
    PutDword(b, rop);
    PutDword(b, std::uint32_t(r.Width()));
    PutDword(b, std::uint32_t(r.Height()));
    // Information header: bottom-up, 24 bits, uncompressed.
    PutDword(b, 40);
    PutDword(b, std::uint32_t(img.width()));
    PutDword(b, std::uint32_t(img.height()));
    PutWord(b, 1);
    PutWord(b, 24);
    PutDword(b, 0);
    PutDword(b, std::uint32_t(bits.size()));
    PutDword(b, 3780);  // 96 per inch in pixels per metre
    PutDword(b, 3780);
    PutDword(b, 0);
    PutDword(b, 0);
    b.insert(b.end(), bits.begin(), bits.end());
    Emit(EMR_STRETCHDIBITS, b);
    Include(r);
}

void TMetafileCanvas::IntersectClipRect(const TRect& r) {
    if (closed_) return;
    std::vector<std::uint8_t> b;
    PutRect(b, r);
    Emit(EMR_INTERSECTCLIPRECT, b);
}

void TMetafileCanvas::ResetClip() {
    if (closed_) return;
    std::vector<std::uint8_t> b;
    PutDword(b, 0);
    PutDword(b, 5);  // copy: with no region, clipping ends
    Emit(EMR_EXTSELECTCLIPRGN, b);
}

void TMetafileCanvas::SaveDC() {
    if (!closed_) Emit(EMR_SAVEDC, {});
}

void TMetafileCanvas::RestoreDC(int index) {
    if (closed_) return;
    std::vector<std::uint8_t> b;
    PutDword(b, std::uint32_t(index));
    Emit(EMR_RESTOREDC, b);
    // The restored state selects what was selected at the save: reselect
    // the tools before the next drawing call.
    for (std::uint32_t* h : {&penHandle_, &brushHandle_, &fontHandle_}) {
        if (*h == 0) continue;
        std::vector<std::uint8_t> del;
        PutDword(del, *h);
        Emit(EMR_DELETEOBJECT, del);
        freeHandles_.push_back(*h);
        *h = 0;
    }
    textColor_ = bkColor_ = 0xFFFFFFFFu;
    bkMode_ = 0;
}

void TMetafileCanvas::Close() {
    // Runs only once; the destructor calls it too, and later drawing calls are ignored.
    if (closed_) return;
    closed_ = true;
    std::vector<std::uint8_t> eof;
    PutDword(eof, 0);
    // With its 12-byte body the end record is 20 bytes long, the value of its last field.
    PutDword(eof, 16);
    PutDword(eof, 20);
    Emit(EMR_EOF, eof);
    // A positive target size wins. Otherwise the drawing's right and bottom edges, measured from
    // the origin, are used, and each is at least 1.
    int w = target_->width_ > 0 ? target_->width_ : (hasBounds_ ? std::max(1, bounds_.Right) : 1);
    int h = target_->height_ > 0 ? target_->height_ : (hasBounds_ ? std::max(1, bounds_.Bottom) : 1);
    std::vector<std::uint8_t> out;
    PutDword(out, EMR_HEADER);
    PutDword(out, kMetafileHeaderSize);
    PutBounds(out, hasBounds_ ? bounds_ : TRect(0, 0, 1, 1));
    // The frame is in hundredths of a millimetre and inclusive: 96 pixels become 2540, written as
    // 0 to 2539, which FramePixels turns back into 96.
    PutRect(out, TRect(0, 0, int(std::lround(w * 2540.0 / kScreenPpi)) - 1,
                       int(std::lround(h * 2540.0 / kScreenPpi)) - 1));
    PutDword(out, kMetafileSignature);
    PutDword(out, 0x10000);
    // The byte and record counts include the header record, which is not part of records_.
    PutDword(out, std::uint32_t(kMetafileHeaderSize + records_.size()));
    PutDword(out, recordCount_ + 1);
    // Handles run from 1 to maxHandle_, so this count covers every number up to it, plus 0.
    PutWord(out, maxHandle_ + 1);
    PutWord(out, 0);
    PutDword(out, 0);  // no description
    PutDword(out, 0);
    PutDword(out, 0);  // no palette
    // Reference device: 960 pixels over 254 mm, i.e. 96 per inch.
    PutDword(out, 960);
    PutDword(out, 960);
    PutDword(out, 254);
    PutDword(out, 254);
    out.insert(out.end(), records_.begin(), records_.end());
    // Adopt moves the bytes in and notifies the target.
    target_->Adopt(std::move(out), w, h);
}

// ------------------------------------------------------------------ player

QImage MetafileToImage(const std::vector<std::uint8_t>& data, int width, int height) {
    // The background is white, and a width or height below 1 still makes a 1-pixel image.
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    QPainter p(&img);
    PlayMetafileWithPainter(p, data, QRectF(0, 0, width, height));
    return img;
}

void PlayMetafileWithPainter(QPainter& painter, const std::vector<std::uint8_t>& data, const QRectF& target) {
    EnsureGuiApplication();
    TMetafileHeader h = ReadMetafileHeader(data);
    metafile_detail::TPainterPlayer player(painter, h, target);
    // Painter state is saved so that changes made by the records do not outlast the call. It is
    // restored on both the normal and the error path, and the error is rethrown after Finish.
    painter.save();
    try {
        WalkMetafile(data, [&](const TMetafileRecord& r) { return player.Play(r); });
    } catch (const EMetafileError&) {
        // A record too short for its fields ends the playing; what was
        // drawn before it stays.
        player.Finish();
        painter.restore();
        throw;
    }
    player.Finish();
    painter.restore();
}
