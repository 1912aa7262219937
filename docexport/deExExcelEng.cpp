/*
 * Turns the engine's lines, boxes, ellipses, polygons, text boxes and pictures into spreadsheet
 * drawing objects, written as binary records into the cell buffer or the stream given. Each
 * shape's pixel box goes through AnchorOf, which maps it to a start and end cell with fractional
 * offsets. AnchorOf uses column widths and the row heights that RenderText records as formatted
 * texts arrive, so only rows already closed when a shape is placed have their own height.
 * WriteCommon writes the header all objects share, and each writer adds its own fields up to the
 * length it declared. Pictures follow their object record with their bytes split over IMDATA and
 * CONTINUE records.
 */
#include "docexport/deExExcelEng.h"

#include <algorithm>
#include <cmath>

#include "docexport/deBiffBytes.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deSprShtDlg.h"
#include "platform/core/CodePage.h"
#include "platform/core/Strings.h"
#include "platform/gui/Metafile.h"
#include "platform/gui/MetafileWmf.h"

namespace {

constexpr Word kObj = 0x005D, kImData = 0x007F, kContinue = 0x003C, kCoordList = 0x00A9;
constexpr std::size_t kImDataChunk = 2068;  // picture bytes per IMDATA or CONTINUE record

Byte PenStyle(const TPen& pen) {
    switch (pen.Style()) {
        case psDash: return 1;
        case psDot: return 2;
        case psDashDot: return 3;
        case psDashDotDot: return 4;
        case psClear: return 5;
        default: return 0;
    }
}

// The format's line weights: hairline, single, double, thick.
Byte PenWeight(const TPen& pen) { return Byte(std::clamp(pen.Width() - 1, 0, 3)); }

}  // namespace

TdeExExcelEngine::TdeExExcelEngine(TComponent* owner) : TdeCustomExcelEngine(owner) {}

TdeExExcelEngine::~TdeExExcelEngine() = default;

// Each document starts with no recorded row heights and no row still collecting text.
void TdeExExcelEngine::StartDocument() {
    TdeCustomExcelEngine::StartDocument();
    rowHeights_.clear();
    lastTextRow_ = -1;
    tallest_ = BaseRowHeight();
}

void TdeExExcelEngine::FinishDocument() {
    TdeCustomExcelEngine::FinishDocument();
    rowHeights_.clear();
}

void TdeExExcelEngine::StartPage() {
    TdeCustomExcelEngine::StartPage();
    lastTextRow_ = -1;
}

// Only formatted items, which carry a row, feed row heights. Texts on one sheet row raise
// tallest_; the first text on another row stores tallest_ for the previous row, filling gaps with
// the base height. With heights 15 and 20 on row 3 and then a text on row 4, rowHeights_[3]
// becomes the larger of the base and 20, and row 4 stays open.
void TdeExExcelEngine::RenderText(TdeTextItem* item) {
    TdeCustomExcelEngine::RenderText(item);
    auto* fm = dynamic_cast<TdeFmTextItem*>(item);
    if (!fm) return;
    const Integer row = fm->Row + RowOffset();
    const double h = TextExtent("W", item->Font).cy;
    if (row == lastTextRow_) {
        tallest_ = std::max(tallest_, h);
        return;
    }
    if (lastTextRow_ >= 0) {
        if (static_cast<Integer>(rowHeights_.size()) <= lastTextRow_) rowHeights_.resize(lastTextRow_ + 1, BaseRowHeight());
        rowHeights_[static_cast<std::size_t>(lastTextRow_)] = tallest_;
    }
    // Only indices below row are made here; the entry of row itself is written when that row
    // closes.
    if (static_cast<Integer>(rowHeights_.size()) < row) rowHeights_.resize(static_cast<std::size_t>(row), BaseRowHeight());
    tallest_ = std::max<double>(BaseRowHeight(), h);
    lastTextRow_ = row;
}

double TdeExExcelEngine::ColumnPixels(Integer column) const {
    const double scale = const_cast<TdeExExcelEngine*>(this)->Formatting()->ScaleX;
    for (const auto& [c, chars] : ColumnWidths())
        if (c == column) return std::max(1.0, std::nearbyint(ColumnWidth() * chars / scale / 8.43));
    return std::max(1.0, std::nearbyint(ColumnWidth() / scale));
}

double TdeExExcelEngine::RowPixels(Integer row) const {
    if (row >= 0 && row < static_cast<Integer>(rowHeights_.size())) return rowHeights_[static_cast<std::size_t>(row)];
    return BaseRowHeight();
}

// Offsets are 1024ths of a column and 256ths of a row. The start column comes from the even grid
// of ColumnWidth(), while the fractions and the walk to the end column use each column's own
// width: with 64-pixel columns, x 96 and width 100 give column 1 at 512 to column 3 at 64.
TdeExExcelEngine::TAnchor TdeExExcelEngine::AnchorOf(double x, double y, double w, double h) {
    TAnchor a;
    const double cw = ColumnWidth(), rh = RowHeight();
    // Columns.
    const double c = std::max(0.0, x) / cw;
    Integer col = static_cast<Integer>(c);
    double width = ColumnPixels(col);
    a.Col1 = Word(col);
    a.Dx1 = Word(std::clamp(std::trunc((c - col) * cw / width * 1024), 0.0, 1023.0));
    double r = (c - col) * cw + std::max(0.0, w);
    a.Col2 = Word(col);
    a.Dx2 = a.Dx1;
    for (int guard = 0; r > 0 && guard < 256; ++guard) {
        if (r <= width) {
            a.Col2 = Word(col);
            a.Dx2 = Word(std::clamp(std::nearbyint(r / width * 1024), 0.0, 1024.0));
            break;
        }
        r -= width;
        ++col;
        width = ColumnPixels(col);
    }
    // Rows, counted on the sheet: the page's rows start at its offset.
    const double q = std::fabs(std::max(0.0, y) / rh);
    const Integer inPage = static_cast<Integer>(std::trunc(q));
    const Integer top = inPage + RowOffset() - SheetRowBase();
    const double topHeight = RowPixels(top);
    const double offset = std::min(256.0, std::trunc((q - inPage) * rh / topHeight * 256));
    a.Row1 = Word(std::max<Integer>(0, top));
    a.Dy1 = Word(offset);
    // g is how far the box reaches past its top row, negative when it ends inside it. With
    // 20-pixel rows, offset equal to base, y 30 and height 50 give row 1 at 128, g 40 and row 4 at
    // 0.
    double g = h - topHeight + topHeight * offset / 256;
    if (g < 0) {
        a.Row2 = a.Row1;
        a.Dy2 = Word(std::clamp(std::nearbyint((topHeight + g) / topHeight * 256), 0.0, 256.0));
        return a;
    }
    Integer row = top + 1;
    double sum = 0;
    for (int guard = 0; guard < 65536; ++guard, ++row) {
        const double rhRow = RowPixels(row);
        if (g < sum + rhRow) break;
        sum += rhRow;
    }
    a.Row2 = Word(std::max<Integer>(0, row));
    a.Dy2 = Word(std::clamp(std::trunc((g - sum) / RowPixels(row) * 256), 0.0, 256.0));
    // The bottom row, turned back into page terms, raises the page's maximum row when it lies
    // lower.
    const Integer bottomInPage = row - RowOffset() + SheetRowBase();
    if (bottomInPage > PageMaxRow()) SetPageMaxRow(bottomInPage);
    return a;
}

// Writes the first 34 data bytes every object shares: the object number as 32 and as 16 bits, the
// type, a fixed word, the eight anchor words and byte 30, which background pictures set to 10;
// length must cover the whole record, which callers complete.
void TdeExExcelEngine::WriteCommon(TStream& s, Word length, Word type, const TAnchor& a, Byte byte30) {
    WriteBiffRecord(kObj, length, s);
    Put32(s, std::uint32_t(objectNumber_));
    Put16(s, type);
    Put16(s, Word(objectNumber_));
    Put16(s, 0x0604);
    for (Word v : {a.Col1, a.Dx1, a.Row1, a.Dy1, a.Col2, a.Dx2, a.Row2, a.Dy2}) Put16(s, v);
    PutZeros(s, 4);
    Put8(s, byte30);
    PutZeros(s, 3);
}

// The box is taken from its top-left corner and size, so corners may come in any order. Lines
// (type 1) end after colour, style and weight; other shapes add background colour, fill colour (0
// without a brush), pattern and roundness, both forms reaching 44 bytes.
void TdeExExcelEngine::WriteShape(Word type, const TPen& pen, const TBrush* brush, double x1, double y1, double x2,
                                  double y2, Word roundness) {
    const double l = std::min(x1, x2), t = std::min(y1, y2);
    const TAnchor a = AnchorOf(l, t, std::fabs(x2 - x1), std::fabs(y2 - y1));
    TStream& s = CellBuffer();
    WriteCommon(s, 44, type, a);
    if (type == 1) {
        Put8(s, Byte(SheetColorIndex(pen.Color()) + 8));
        Put8(s, PenStyle(pen));
        Put8(s, PenWeight(pen));
        PutZeros(s, 7);
        return;
    }
    Put8(s, Byte(SheetColorIndex(clWhite) + 8));
    Put8(s, brush ? Byte(SheetColorIndex(brush->Color()) + 8) : 0);
    Put8(s, SheetFillPattern(brush));
    Put8(s, 0);
    Put8(s, Byte(SheetColorIndex(pen.Color()) + 8));
    Put8(s, PenStyle(pen));
    Put8(s, PenWeight(pen));
    Put8(s, 0);
    Put16(s, roundness);
}

void TdeExExcelEngine::RenderLine(const TPen& pen, double x1, double y1, double x2, double y2) {
    WriteShape(1, pen, nullptr, x1, y1, x2, y2, 0);
}

// Searches only the current page's body band; a text counts when its first line is not blank and
// its origin lies in the box, left and top edges in, right and bottom out.
bool TdeExExcelEngine::FillBehindTexts(const TBrush& brush, double x1, double y1, double x2, double y2) {
    const TdePageItem* page = PageItem(CurrentPage());
    if (!page || CurrentBand() != bdBody) return false;
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    bool any = false;
    for (auto* item : page->TextItems) {
        auto* text = dynamic_cast<TdeTextItem*>(item);
        if (!text || text->Lines.Count() == 0 || Trim(text->Lines[0]).empty()) continue;
        if (text->X < l || text->X >= r || text->Y < t || text->Y >= b) continue;
        text->Brush.Assign(brush);
        any = true;
    }
    return any;
}

void TdeExExcelEngine::RenderRectangle(const TPen& pen, const TBrush* brush, double x1, double y1, double x2,
                                       double y2) {
    // Drawing objects float over the cells, so a filled box under texts
    // would hide them: its fill becomes the fill of those texts' cells and
    // the object keeps only its outline.
    if (brush && brush->Style() != bsClear && FillBehindTexts(*brush, x1, y1, x2, y2)) brush = nullptr;
    WriteShape(2, pen, brush, x1, y1, x2, y2, 0);
}

void TdeExExcelEngine::RenderRoundRect(const TPen& pen, const TBrush* brush, double x1, double y1, double x2,
                                       double y2, double cornerWidth, double cornerHeight) {
    // Roundness is four times the rounded mean corner size plus one: corners 10 and 6 give 33.
    WriteShape(2, pen, brush, x1, y1, x2, y2, Word(4 * std::nearbyint((cornerWidth + cornerHeight) / 2) + 1));
}

void TdeExExcelEngine::RenderEllipse(const TPen& pen, const TBrush* brush, double x1, double y1, double x2,
                                     double y2) {
    WriteShape(3, pen, brush, x1, y1, x2, y2, 0);
}

void TdeExExcelEngine::RenderPolygon(const TdePoints& points, const TBrush* brush, const TPen& pen, bool closed) {
    if (points.empty()) return;
    double minX = points[0].X, minY = points[0].Y, maxX = minX, maxY = minY;
    for (const TdePoint& p : points) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    const bool filled = closed && brush;
    // A filled polygon repeats its first point to close the outline; more than 0x3FFF points in
    // all write nothing.
    const std::size_t count = points.size() + (filled ? 1 : 0);
    if (count > 0x3FFF) return;  // beyond what one coordinate list holds
    const TAnchor a = AnchorOf(minX, minY, maxX - minX, maxY - minY);
    TStream& s = CellBuffer();
    WriteCommon(s, 66, 9, a);
    Put8(s, Byte(SheetColorIndex(clWhite) + 8));
    Put8(s, filled ? Byte(SheetColorIndex(brush->Color()) + 8) : 0);
    Put8(s, filled ? SheetFillPattern(brush) : 0);
    Put8(s, 0);
    Put8(s, Byte(SheetColorIndex(pen.Color()) + 8));
    Put8(s, PenStyle(pen));
    Put8(s, PenWeight(pen));
    PutZeros(s, 3);
    Put8(s, filled ? 1 : 0);  // byte 44
    PutZeros(s, 11);
    Put16(s, Word(count));  // bytes 56-57
    PutZeros(s, 8);
    WriteBiffRecord(kCoordList, Word(4 * count), s);
    // Readers take the points as fractions of the object's box in steps of
    // 1/16384; offsets in pixels shrank a figure to a dot in its corner.
    const double w = maxX - minX, h = maxY - minY;
    // A point 25 pixels into a 100-pixel box gets 4096; along a zero extent every point gets 0.
    auto scaled = [](double offset, double extent) {
        return Word(extent > 0 ? std::nearbyint(std::clamp(offset / extent, 0.0, 1.0) * 16384) : 0);
    };
    auto put = [&](const TdePoint& p) {
        Put16(s, scaled(p.X - minX, w));
        Put16(s, scaled(p.Y - minY, h));
    };
    for (const TdePoint& p : points) put(p);
    if (filled) put(points[0]);
}

void TdeExExcelEngine::RenderTextBox(TdeTextBoxItem* item) {
    std::string text;
    // Lines are trimmed and joined with nothing between them, then variables, page ones included,
    // are substituted.
    for (int i = 0; i < item->Lines.Count(); ++i) text += Trim(item->Lines[i]);
    // The text follows once the workbook's code page is known: the record
    // is written as if empty, its two text lengths at record bytes 48 and
    // 82 and the text itself at 74.
    text = SubstituteVariables(text, true);
    const Word n = 0;
    const TAnchor a = AnchorOf(item->X, item->Y, item->Width, item->Height);
    TStream& s = CellBuffer();
    const Int64 start = s.Size();
    WriteCommon(s, Word(n + 86), 6, a);
    Put8(s, Byte(SheetColorIndex(clWhite) + 8));
    Put8(s, Byte(SheetColorIndex(item->Brush.Color()) + 8));
    Put8(s, SheetFillPattern(&item->Brush));
    Put8(s, 0);
    Put8(s, Byte(SheetColorIndex(item->Pen.Color()) + 8));
    Put8(s, PenStyle(item->Pen));
    Put8(s, PenWeight(item->Pen));
    PutZeros(s, 43 - 41 + 1);  // to byte 43
    Put16(s, n);            // bytes 44-45
    PutZeros(s, 2);
    Put8(s, 16);  // byte 48
    PutZeros(s, 5);
    // The alignment byte adds horizontal 2, 4, 6 or 14 to vertical 16, 32 or 48; right and bottom
    // give 54.
    Byte h = 2;
    if (item->HAlign == haRight) h = 6;
    else if (item->HAlign == haCenter) h = 4;
    else if (item->HAlign == haJustify) h = 14;
    const Byte v = item->VAlign == vaCenter ? 32 : item->VAlign == vaBottom ? 48 : 16;
    Put8(s, Byte(h + v));  // byte 54
    PutZeros(s, 69 - 54);
    Put16(s, 0);
    Put16(s, Word(SheetFontIndex(item->Font) + 5));
    PutZeros(s, 4);
    Put16(s, n);
    Put16(s, 0);
    PutZeros(s, 4);
    // Offset 2 is the record header's length word, listed with the two text lengths; the limit
    // keeps the fixed 86 bytes plus the text within that 16-bit length.
    AddPendingText(start, 74, {2, 48, 82}, std::move(text), 0xFFFF - 86);
}

void TdeExExcelEngine::WritePicture(TStream& s, TBitmap& bitmap, const TAnchor& a, bool background) {
    // The picture's data: a 12-byte core header and 24-bit bottom-up rows.
    const int w = bitmap.Width(), h = bitmap.Height();
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes plus one pad byte.
    const int stride = (w * 3 + 3) & ~3;
    std::string data;
    // Six 16-bit values make the 12-byte header (size, width, height, one plane, 24 bits); rows
    // then go bottom first, blue, green, red per pixel.
    for (unsigned v : {12u, 0u, unsigned(w), unsigned(h), 1u, 24u}) Append16(data, v);
    const QImage img = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            data += char(qBlue(line[x]));
            data += char(qGreen(line[x]));
            data += char(qRed(line[x]));
        }
        data.append(std::size_t(stride - 3 * w), '\0');
    }
    WritePictureRecords(s, 9, data, a, background);
}

void TdeExExcelEngine::WriteMetafilePicture(TStream& s, const TMetafile& metafile, const TAnchor& a) {
    // An 8-byte picture header (anisotropic mapping, the frame's right and
    // bottom in hundredths of a millimetre) before the older metafile form.
    const TMetafileHeader h = ReadMetafileHeader(metafile.Data());
    const std::vector<std::uint8_t> wmf = MetafileToWindowsMetafile(metafile.Data(), metafile.Width(), metafile.Height());
    std::string data;
    // Each value is clamped to 0..0x7FFF to fit its field.
    for (long v : {8L, long(h.Frame.Right), long(h.Frame.Bottom), 0L})
        Append16(data, Word(std::clamp<long>(v, 0, 0x7FFF)));
    data.append(reinterpret_cast<const char*>(wmf.data()), wmf.size());
    WritePictureRecords(s, 2, data, a, false);
}

void TdeExExcelEngine::WritePictureRecords(TStream& s, Word format, const std::string& data, const TAnchor& a,
                                           bool background) {
    // A background picture's record is 12 bytes longer for the length byte, the name and a closing
    // zero.
    if (background) {
        WriteCommon(s, 72, 8, a, 10);
    } else {
        WriteCommon(s, 60, 8, a);
    }
    for (int b : {0x08, 0x09, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00}) Put8(s, Byte(b));
    Put16(s, format);
    PutZeros(s, 4);
    Put8(s, 0x3D);
    PutZeros(s, 4);
    Put8(s, 1);
    PutZeros(s, 4);  // to byte 59
    if (background) {
        Put8(s, 10);  // byte 60: the name's length
        s.WriteBuffer("__BkgndObj", 10);
        Put8(s, 0);
    }
    // The first IMDATA holds eight header bytes, the total size among them, and up to 2068 picture
    // bytes; the rest follows in CONTINUE records of up to 2068, so 5000 bytes go out as 2068,
    // 2068 and 864.
    const std::size_t first = std::min(data.size(), kImDataChunk);
    WriteBiffRecord(kImData, Word(8 + first), s, {format, 1});
    Put32(s, std::uint32_t(data.size()));
    s.WriteBuffer(data.data(), static_cast<Integer>(first));
    for (std::size_t at = first; at < data.size(); at += kImDataChunk) {
        const std::size_t n = std::min(kImDataChunk, data.size() - at);
        WriteBiffRecord(kContinue, Word(n), s);
        s.WriteBuffer(data.data() + at, static_cast<Integer>(n));
    }
}

void TdeExExcelEngine::RenderImage(TdeImageItem* item) {
    TGraphic* g = GetImage(item->ImageIndex);
    if (!g) return;
    // The object number advances before any conversion; a bitmap meant for BMP output goes in as a
    // bitmap picture, anything else as a metafile, and an empty conversion writes no object.
    ++objectNumber_;
    const TAnchor a = AnchorOf(item->X, item->Y, item->Width, item->Height);
    if (dynamic_cast<TBitmap*>(g) && item->Settings.OutputImageFormat() == ifBMP) {
        auto bmp = ImageItemToBitmap(item);
        if (!bmp || bmp->Empty()) return;
        WritePicture(CellBuffer(), *bmp, a, false);
        return;
    }
    // Anything else goes into the workbook as a metafile picture.
    auto mf = ImageItemToMetafile(item);
    if (!mf || mf->Empty()) return;
    WriteMetafilePicture(CellBuffer(), *mf, a);
}

void TdeExExcelEngine::RenderBitmap(TBitmap* bitmap, double x, double y) {
    if (!bitmap || bitmap->Empty()) return;
    WritePicture(CellBuffer(), *bitmap, AnchorOf(x, y, bitmap->Width(), bitmap->Height()), false);
}

void TdeExExcelEngine::WriteDrawingObjects(TStream& s) {
    TGraphic* g = BackgroundImage()->Graphic();
    if (!g || g->Empty()) return;
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(g->Width(), g->Height());
    bmp.Canvas()->Draw(0, 0, g);
    const Integer offset = RowOffset(), base = SheetRowBase();
    // Anchored at the sheet's top-left corner whatever page is current.
    SetRowOffset(base);
    const TAnchor a = AnchorOf(0, 0, g->Width(), g->Height());
    // Restored right after AnchorOf, which reads it and may raise the page's maximum row.
    SetRowOffset(offset);
    WritePicture(s, bmp, a, true);
}

void TdeExExcelEngine::ProcessMetafile(const TMetafile& metafile, double x, double y) {
    // Without MetafileAsImage the base engine handles the metafile; otherwise it is registered as
    // an image and queued as a stretched metafile image item placed relative to the area's
    // top-left corner. Before the document starts, for an empty metafile or on a negative index
    // nothing is queued.
    if (!Preferences()->MetafileAsImage) {
        TdeCustomExcelEngine::ProcessMetafile(metafile, x, y);
        return;
    }
    if (!Started() || metafile.Empty()) return;
    const Integer index = RegisterImage(const_cast<TMetafile*>(&metafile), TdeCustomDocumentEngine::Preferences()->UseImagesAsResources());
    if (index < 0) return;
    auto* item = new TdeImageItem;
    item->Settings.Assign(ImageSettings());
    item->Settings.SetOutputImageFormat(ifMetafile);
    item->Settings.Stretch = true;
    item->SetFromRect(TdeRect{x + AreaLeft(), y + AreaTop(), x + AreaLeft() + metafile.Width(),
                              y + AreaTop() + metafile.Height()});
    item->ImageIndex = index;
    GraphicItems().push_back(item);
}

// Accepts the two forms RenderImage writes; message is set only on refusal.
bool TdeExExcelEngine::CheckImageFormat(TdeOutputImageFormat format, std::string& message) {
    if (format == ifBMP || format == ifMetafile) return true;
    message = SdeExcelImageFormats;
    return false;
}

int TdeExExcelEngine::ExecuteSetupDialog() {
    TdeExcelEngineDlg dlg(nullptr);
    dlg.Engine = this;
    return dlg.Execute() == mrOk ? deModalOk : deModalCancel;
}
