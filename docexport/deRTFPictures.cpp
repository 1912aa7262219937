// The RTF writer's pictures, drawing objects and tables: picture groups in
// JPEG, PNG, enhanced-metafile or wrapped-bitmap form, lines, rectangles,
// ellipses and polygons as drawing objects, and tables as RTF table rows.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "docexport/deConsts.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deMetafile.h"
#include "docexport/deRTFEng.h"
#include "docexport/deUtils.h"

namespace {

// Little-endian hexadecimal of a value of the given number of bytes.
std::string LeHex(std::uint32_t v, int bytes) {
    // Builds the text from the low byte up, two lowercase hex digits per byte; bytes beyond the
    // value come out as 00. Example: LeHex(0x1234, 2) gives "3412" and LeHex(0x1234, 4) gives
    // "34120000".
    std::string out;
    char buf[4];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", unsigned((v >> (8 * i)) & 0xFF));
        out += buf;
    }
    return out;
}

// Raw picture bytes cannot go through the code-page conversion of the text:
// they are kept aside, and the text holds a reference to them. The
// reference is a control word only this writer emits; text reaches the
// document escaped ("\\" for "\"), so no text can form one.
constexpr const char* kBinaryRef = "\\debinref";

}  // namespace

// For every kind but JPEG and PNG the goal size words repeat, in twips, the same width and height
// written as \picw and \pich; JPEG and PNG get an empty string.
std::string TdeRTFEngine::GoalSize(TdeOutputImageFormat kind, double w, double h) const {
    // Readers take a metafile's width and height words in hundredths of a
    // millimetre: without the goal size a picture shows at about a third
    // of its size.
    if (kind == ifJPEG || kind == ifPNG) return {};
    return "\\picwgoal" + Num(Twips(w)) + "\\pichgoal" + Num(Twips(h));
}

// With binaryAllowed set and the GraphicDataInBinary preference on, the bytes are copied into
// binaryData_ and the text gets "\bin<size> " plus the reference word and the copy's index, so the
// first kept picture is 0 and the second 1. Otherwise the bytes come back as hexadecimal.
std::string TdeRTFEngine::PictureData(const std::vector<std::uint8_t>& bytes, bool binaryAllowed) {
    if (binaryAllowed && Preferences()->GraphicDataInBinary) {
        binaryData_.emplace_back(bytes.begin(), bytes.end());
        return "\\bin" + Num(static_cast<long>(bytes.size())) + " " + kBinaryRef +
               Num(static_cast<long>(binaryData_.size() - 1)) + " ";
    }
    return BytesToHex(bytes);
}

// Replaces each reference left by PictureData with the kept bytes at its index and copies all
// other text unchanged; with nothing kept the document is returned as it is. A match counts only
// as a control word followed by at least one digit and a space, with an index below
// binaryData_.size().
std::string TdeRTFEngine::InsertBinaryData(const std::string& document) const {
    if (binaryData_.empty()) return document;
    const std::string ref = kBinaryRef;
    std::string out;
    std::size_t at = 0;
    for (std::size_t found = document.find(ref); found != std::string::npos; found = document.find(ref, found + 1)) {
        // A control word only after an odd run of backslashes: an even run
        // is escaped text.
        std::size_t run = 1;
        while (found >= run && document[found - run] == '\\') ++run;
        // Example: with no backslash before the match, run stays 1 and it is used; one more
        // backslash before it (escaped text) makes run 2 and it is skipped; two more make run 3, a
        // real control word after an escaped backslash.
        if (run % 2 == 0) continue;
        std::size_t end = found + ref.size();
        std::size_t index = 0;
        const std::size_t digits = end;
        while (end < document.size() && std::isdigit(static_cast<unsigned char>(document[end])))
            index = index * 10 + std::size_t(document[end++] - '0');
        if (end == digits || end >= document.size() || document[end] != ' ' || index >= binaryData_.size())
            continue;
        // The reference, its digits and the one space after them are dropped, so "\bin3 \debinref0
        // " becomes "\bin3 " followed by the three kept bytes.
        out.append(document, at, found - at);
        out += binaryData_[index];
        at = end + 1;
        found = end;
    }
    out.append(document, at, std::string::npos);
    return out;
}

// Builds hexadecimal text for \wmetafile8 from a fixed record sequence. Its size fields come from
// s, and its dimension fields hold the bitmap's height and width as 2-byte values. The bitmap
// without its file header follows, then a fixed tail.
std::string TdeRTFEngine::WrapBitmapAsMetafile(TBitmap& bitmap) {
    std::vector<std::uint8_t> file = bitmap.SaveToBytes();
    const std::uint32_t w = std::uint32_t(bitmap.Width()), h = std::uint32_t(bitmap.Height());
    // Example: a saved bitmap file of 1,000 bytes gives s = 500 + 7 = 507, and the header carries
    // 507 and 543 (s + 36).
    const std::uint32_t s = std::uint32_t(file.size() / 2) + 7;  // the stretch record in words
    std::string out = "010009000003" + LeHex(s + 36, 4) + "0000" + LeHex(s, 4) +
                      "0000050000000b0200000000050000000c02" + LeHex(h, 2) + LeHex(w, 2) +
                      "05000000090200000000050000000102ffffff000400000007010300" + LeHex(s, 4) +
                      "430f2000cc000000" + LeHex(h, 2) + LeHex(w, 2) + "00000000" + LeHex(h, 2) + LeHex(w, 2) +
                      "00000000" + "\r\n";
    // Skips the first 14 bytes, the bitmap file header. A file shorter than that gives an empty
    // tail rather than a read past the end.
    std::vector<std::uint8_t> dib(file.begin() + std::min<std::size_t>(14, file.size()), file.end());
    return out + BytesToHex(dib) + "030000000000";
}

// A metafile takes its natural size from the converted metafile. The other formats take it from
// the bitmap: JPEG and PNG data go through PictureData, and any other format is wrapped as a
// hexadecimal metafile.
std::string TdeRTFEngine::PictureSpec(TdeImageItem* item) {
    const TdeOutputImageFormat kind = item->Settings.OutputImageFormat();
    double w = 0, h = 0;
    std::string word, data;
    if (kind == ifMetafile) {
        auto mf = ImageItemToMetafile(item);
        w = mf->Width();
        h = mf->Height();
        word = "\\emfblip";
        data = PictureData(mf->Data(), true);
    } else {
        auto bmp = ImageItemToBitmap(item);
        const Integer dpi = item->Settings.SourceDPI;
        // A positive SourceDPI rescales the pixel size to screen resolution, rounded; any other
        // value keeps the bitmap's size. Example: 300 pixels at 192 dpi on a 96 ppi screen gives
        // 150.
        w = dpi == -1 || dpi <= 0 ? bmp->Width() : std::nearbyint(double(bmp->Width()) * ScreenPPI() / dpi);
        h = dpi == -1 || dpi <= 0 ? bmp->Height() : std::nearbyint(double(bmp->Height()) * ScreenPPI() / dpi);
        if (kind == ifJPEG) {
            word = "\\jpegblip";
            auto jpeg = BitmapToJpegStream(bmp.get(), item->Settings.JPEGQuality);
            data = PictureData(std::vector<std::uint8_t>(jpeg->Memory(), jpeg->Memory() + jpeg->Size()), true);
        } else if (kind == ifPNG) {
            word = "\\pngblip";
            auto png = WritePngImage(bmp.get(), clWhite);
            data = PictureData(std::vector<std::uint8_t>(png->Memory(), png->Memory() + png->Size()), true);
        } else {
            word = "\\wmetafile8";
            data = WrapBitmapAsMetafile(*bmp);
        }
    }
    // The scale is the item's size as a rounded percentage of the natural size; a zero natural
    // size gives 100. Example: natural width 150 and item Width 300 give \picscalex200.
    const double sw = w > 0 ? item->Width / w * 100 : 100, sh = h > 0 ? item->Height / h * 100 : 100;
    return word + "\\picw" + Num(Twips(w)) + "\\pich" + Num(Twips(h)) + GoalSize(kind, w, h) + "\\picscalex" +
           Num(static_cast<long>(std::nearbyint(sw))) + "\\picscaley" + Num(static_cast<long>(std::nearbyint(sh))) +
           "\\picbmp\\picbpp4 " + data;
}

// A clear pen gives no border words at all, and any style without its own case, solid included,
// gives a single line. Side words are added only when a frame is passed; table cells pass null and
// put their own side words before the result.
std::string TdeRTFEngine::FrameBorderSpec(const TPen& pen, const TdeFrame* frame) {
    if (pen.Style() == psClear) return {};
    std::string s;
    switch (pen.Style()) {
        case psDash: s = "\\brdrdash"; break;
        case psDot: s = "\\brdrdot"; break;
        case psDashDot: s = "\\brdrdashd"; break;
        case psDashDotDot: s = "\\brdrdashdd"; break;
        default: s = "\\brdrs"; break;
    }
    s += "\\brdrw" + Num(Twips(pen.Width())) + "\\brdrcf" + Num(ColorIndex(pen.Color()));
    if (frame) {
        if (frame->DrawTop) s += "\\brdrt";
        if (frame->DrawRight) s += "\\brdrr";
        if (frame->DrawBottom) s += "\\brdrb";
        if (frame->DrawLeft) s += "\\brdrl";
    }
    return s;
}

void TdeRTFEngine::RenderImage(TdeImageItem* item) {
    // Nothing is written when the item's image index does not resolve to an image.
    if (!GetImage(item->ImageIndex)) return;
    std::string s = "{\\pard\\pvpg\\phpg\\absw" + Num(Twips(item->BoxRect.Width())) + "\\absh" +
                    Num(Twips(item->BoxRect.Height())) + "\\posx" + Num(Twips(item->X)) + "\\posy" +
                    Num(Twips(item->Y)) + "\\overlay";
    // A border is written only when the settings ask for a frame, while shading from the item's
    // brush is always added.
    if (item->Settings.Framed) s += FrameBorderSpec(item->Pen, &item->Frame);
    s += ParaShading(item->Brush) + "{\\pict" + PictureSpec(item) + "}\\par}";
    WriteToBand(s);
}

// Uses the engine-wide image settings rather than an item's, with the bitmap's own pixel size and
// no scale words. A null or empty bitmap writes nothing.
void TdeRTFEngine::RenderBitmap(TBitmap* bitmap, double x, double y) {
    if (!bitmap || bitmap->Empty()) return;
    const TdeOutputImageFormat kind = ImageSettings()->OutputImageFormat();
    std::string word, data;
    double w = bitmap->Width(), h = bitmap->Height();
    if (kind == ifJPEG) {
        word = "\\jpegblip";
        auto jpeg = BitmapToJpegStream(bitmap, ImageSettings()->JPEGQuality);
        data = PictureData(std::vector<std::uint8_t>(jpeg->Memory(), jpeg->Memory() + jpeg->Size()), true);
    } else if (kind == ifPNG) {
        word = "\\pngblip";
        auto png = WritePngImage(bitmap, clWhite);
        data = PictureData(std::vector<std::uint8_t>(png->Memory(), png->Memory() + png->Size()), true);
    } else if (kind == ifMetafile) {
        // A metafile of the bitmap's size with the bitmap at (0, 0).
        TMetafile mf;
        mf.SetWidth(bitmap->Width());
        mf.SetHeight(bitmap->Height());
        {
            // The canvas lives only in this block, so its drawing is finished before mf.Data() is
            // read below.
            TMetafileCanvas c(&mf);
            c.Draw(0, 0, bitmap);
        }
        word = "\\emfblip";
        data = PictureData(mf.Data(), true);
    } else {
        word = "\\wmetafile8";
        data = WrapBitmapAsMetafile(*bitmap);
    }
    WriteToBand("{\\pard\\pvpg\\phpg\\posx" + Num(Twips(x)) + "\\posy" + Num(Twips(y)) + "\\overlay{\\pict" + word +
                "\\picw" + Num(Twips(w)) + "\\pich" + Num(Twips(h)) + GoalSize(kind, w, h) + "\\picbmp\\picbpp4 " + data +
                "}\\par}");
}

// Sizes are the differences between the corners, so they go negative when the second corner lies
// left of or above the first.
std::string TdeRTFEngine::DrawingCorners(double x1, double y1, double x2, double y2) {
    return "\\dpx" + Num(Twips(x1)) + "\\dpy" + Num(Twips(y1)) + "\\dpxsize" + Num(Twips(x2 - x1)) + "\\dpysize" +
           Num(Twips(y2 - y1));
}

void TdeRTFEngine::RenderLine(const TPen& pen, double x1, double y1, double x2, double y2) {
    WriteBody("{\\*\\do\\dobxpage\\dobypage\\dpline" + DrawingCorners(x1, y1, x2, y2) + LineAttributes(pen) + "}");
}

void TdeRTFEngine::RenderRectangle(const TPen& pen, const TBrush* brush, double x1, double y1, double x2, double y2) {
    std::string s = "{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dprect" + DrawingCorners(x1, y1, x2, y2) +
                    LineAttributes(pen);
    if (brush) s += FillAttributes(*brush);
    WriteToBand(s + "}}");
}

void TdeRTFEngine::RenderRoundRect(const TPen& pen, const TBrush* brush, double x1, double y1, double x2, double y2,
                                   double, double) {
    std::string s = "{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dprect\\dproundr" + DrawingCorners(x1, y1, x2, y2) +
                    LineAttributes(pen);
    if (brush) s += FillAttributes(*brush);
    WriteBody(s + "}}");
}

void TdeRTFEngine::RenderEllipse(const TPen& pen, const TBrush* brush, double x1, double y1, double x2, double y2) {
    std::string s = "{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dpellipse" + DrawingCorners(x1, y1, x2, y2) +
                    LineAttributes(pen);
    if (brush) s += FillAttributes(*brush);
    WriteBody(s + "}}");
}

void TdeRTFEngine::RenderPolygon(const TdePoints& points, const TBrush* brush, const TPen& pen, bool closed) {
    if (points.empty()) return;
    double minX = points[0].X, minY = points[0].Y, maxX = 0, maxY = 0;
    for (const TdePoint& p : points) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    std::string s = "{\\lang1024 {\\*\\do\\dobxpage\\dobypage";
    s += closed ? "\\dppolygon" : "\\dppolyline";
    s += "\\dppolycount" + Num(static_cast<long>(points.size()));
    // Each point is written relative to the top-left of the points' bounding box, the same offsets
    // the freeform vertices use below.
    for (const TdePoint& p : points) s += "\\dpptx" + Num(Twips(p.X - minX)) + "\\dppty" + Num(Twips(p.Y - minY));
    s += DrawingCorners(minX, minY, maxX, maxY) + LineAttributes(pen);
    if (brush) s += FillAttributes(*brush);
    s += "}}";
    // Word processors of today read the old drawing object's points badly
    // (a triangle comes out as a line): a freeform shape carries the same
    // points, with the drawing object as its result for older readers.
    const long w = std::max(1L, Twips(maxX - minX)), h = std::max(1L, Twips(maxY - minY));
    // The box is at least one twip wide and high, so points on a single horizontal or vertical
    // line still get a non-zero box.
    std::string shape = "{\\shp{\\*\\shpinst\\shpleft" + Num(Twips(minX)) + "\\shptop" + Num(Twips(minY)) +
                        "\\shpright" + Num(Twips(minX) + w) + "\\shpbottom" + Num(Twips(minY) + h) +
                        "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1";
    auto property = [&](const std::string& name, const std::string& value) {
        shape += "{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
    };
    property("shapeType", "0");
    property("geoRight", Num(w));
    property("geoBottom", Num(h));
    // Example: the triangle (10,10), (20,10), (15,20) has its box corner at (10,10) and gives the
    // vertices (0,0), (10,0), (5,10), each in twips.
    std::string vertices = "8;" + Num(static_cast<long>(points.size()));
    for (const TdePoint& p : points) vertices += ";(" + Num(Twips(p.X - minX)) + "," + Num(Twips(p.Y - minY)) + ")";
    property("pVerticies", vertices);
    // Move to the first point, lines to the others, close when closed, end.
    const long lines = static_cast<long>(points.size()) - 1;
    // lines is one less than the point count, so a triangle has two line segments after the move,
    // and the close entry appears only for closed shapes.
    property("pSegmentInfo", std::string("2;") + (closed ? "4" : "3") + ";16384;" + Num(lines) +
                                 (closed ? ";24577" : "") + ";32768");
    // An open polyline is never filled, and the fill colour is written only when the shape is
    // filled.
    const bool filled = closed && brush && brush->Style() != bsClear;
    property("fFilled", filled ? "1" : "0");
    if (filled) property("fillColor", Num(ColorToRGB(brush->Color())));
    property("fLine", pen.Style() == psClear ? "0" : "1");
    property("lineColor", Num(ColorToRGB(pen.Color())));
    // Converts twips to English Metric Units, at 635 per twip.
    property("lineWidth", Num(Twips(pen.Width()) * 635));
    WriteBody(shape + "}{\\shprslt " + s + "}}");
}

// TableRowsOnPage picks the first row and the count for this page, and nothing is written when it
// returns false. A negative row number stands for the title row.
void TdeRTFEngine::RenderTable(TdeTableItem* table) {
    int first = 0, count = 0;
    if (!TableRowsOnPage(table, first, count)) return;
    const TdeTableSettings& ts = table->Settings;

    std::string out = "{";
    for (int r = first; r < first + count; ++r) {
        // A data row past the end of RowHeights ends the loop, while the title row takes its
        // height from TitleHeightPx.
        if (r >= 0 && r >= static_cast<int>(table->RowHeights.size())) break;
        const double height = r < 0 ? ts.TitleHeightPx() : table->RowHeights[static_cast<std::size_t>(r)];
        std::string def = "\\pard\\trowd\\trgaph50\\trqc\\trrh" + Num(Twips(height)) + "\\trql\\trkeep";
        std::string cells;
        double e = 0;
        for (int c = 0; c < table->ColumnCount(); ++c) {
            // e is the running right edge: columns 50 and 80 wide put \cellx at Twips(50) and
            // Twips(130).
            e += table->Column(c)->Width();
            // Each cell starts from copies of the table's pen, brush and font, with all four sides
            // framed and the column's alignment. OnCellDraw, when set, may change any of them for
            // this row and column before they are written.
            TPen pen;
            pen.Assign(table->Pen);
            TBrush brush;
            brush.Assign(table->Brush);
            TFont font;
            font.Assign(table->Font);
            TdeFrame frame(nullptr);
            frame.DrawLeft = frame.DrawTop = frame.DrawRight = frame.DrawBottom = true;
            TdeHAlignment align = table->Column(c)->Alignment;
            if (OnCellDraw) OnCellDraw(this, r, c, pen, brush, font, frame, align);
            const std::string border = FrameBorderSpec(pen, nullptr);
            if (frame.DrawLeft) def += "\\clbrdrl" + border;
            if (frame.DrawTop) def += "\\clbrdrt" + border;
            if (frame.DrawRight) def += "\\clbrdrr" + border;
            if (frame.DrawBottom) def += "\\clbrdrb" + border;
            // A solid brush is the cell's background colour: full-strength
            // shading shows black in LibreOffice whatever its colour.
            switch (brush.Style()) {
                case bsSolid: break;
                case bsClear: def += "\\clshdng0"; break;
                case bsHorizontal: def += "\\clbghoriz"; break;
                case bsVertical: def += "\\clbgvert"; break;
                case bsFDiagonal: def += "\\clbgfdiag"; break;
                case bsBDiagonal: def += "\\clbgbdiag"; break;
                case bsCross: def += "\\clbgcross"; break;
                case bsDiagCross: def += "\\clbgdcross"; break;
            }
            // Other styles use the brush colour as the pattern colour over a white background.
            if (brush.Style() == bsSolid)
                def += "\\clcbpat" + Num(ColorIndex(brush.Color()));
            else
                def += "\\clcfpat" + Num(ColorIndex(brush.Color())) + "\\clcbpat" + Num(ColorIndex(clWhite));
            def += "\\clvertalc\\cellx" + Num(Twips(e)) + " ";
            const std::string prefix = c == 0 ? "\\pard\\intbl\\pvpg\\phpg\\posx" + Num(Twips(table->X)) + "\\posy" +
                                                    Num(Twips(table->Y))
                                              : std::string("\\pard\\intbl");
            // The title is encoded for the table font's charset when that font needs encoding, and
            // escaped otherwise.
            if (r < 0) {
                const std::string& title = table->Column(c)->Title;
                const std::string t = NeedsEncoding(table->Font) ? EncodeText(title, table->Font.Charset())
                                                                 : RTFEscape(title);
                cells += prefix + AlignSpec(align) + "{" + FontSpec(font) + " " + ConvertLinks(t) + "}\\cell";
                continue;
            }
            TdeDocumentItem* found = nullptr;
            // Takes the first text or image item whose X, cut to an integer, equals the column
            // index. A column with no match gets an empty cell.
            for (const auto& cell : table->RowCells[static_cast<std::size_t>(r)]) {
                if (auto* t = dynamic_cast<TdeTextItem*>(cell.get()); t && static_cast<int>(t->X) == c) {
                    found = t;
                    break;
                }
                if (auto* i = dynamic_cast<TdeImageItem*>(cell.get()); i && static_cast<int>(i->X) == c) {
                    found = i;
                    break;
                }
            }
            if (auto* t = dynamic_cast<TdeTextItem*>(found)) {
                std::string text;
                for (int l = 0; l < t->Lines.Count(); ++l) {
                    if (l > 0) text += "\\par ";
                    text += NeedsEncoding(t->Font) ? EncodeText(t->Lines[l], t->Font.Charset()) : RTFEscape(t->Lines[l]);
                }
                cells += prefix + AlignSpec(align) + "{" + CharShading(t->Brush) + FontSpec(font) + " " +
                         ConvertLinks(SubstituteVariables(text, true)) + "}\\cell";
            } else if (auto* i = dynamic_cast<TdeImageItem*>(found)) {
                // The cell's pen and brush are copied into the stored image item itself.
                i->Pen.Assign(pen);
                i->Brush.Assign(brush);
                cells += prefix + "{\\pict" + PictureSpec(i) + "}\\cell ";
            } else {
                cells += prefix + " \\cell";
            }
        }
        out += def + "{" + cells + "} \\pard\\intbl {\\row} ";
    }
    WriteToBand(out + "\\pard}");
}

// With MetafileAsImage off, the base engine handles the metafile. With it on, the metafile is
// stored with AddImage and a stretched image item is added at (x, y) offset by the area's left and
// top, sized to the metafile.
void TdeRTFEngine::ProcessMetafile(const TMetafile& metafile, double x, double y) {
    if (!Preferences()->MetafileAsImage) {
        TdeCustomDocumentEngine::ProcessMetafile(metafile, x, y);
        return;
    }
    // Nothing is added before the engine has started, for an empty metafile, or when AddImage
    // gives a negative index.
    if (!Started() || metafile.Empty()) return;
    const Integer index = AddImage(const_cast<TMetafile*>(&metafile));
    if (index < 0) return;
    auto* item = new TdeImageItem;
    // Settings start as the engine's image settings, then the format is forced to metafile
    // whatever the engine's own choice.
    item->Settings.Assign(ImageSettings());
    item->Settings.SetOutputImageFormat(ifMetafile);
    item->Settings.Stretch = true;
    item->SetFromRect(TdeRect{x + AreaLeft(), y + AreaTop(), x + AreaLeft() + metafile.Width(),
                              y + AreaTop() + metafile.Height()});
    item->ImageIndex = index;
    GraphicItems().push_back(item);
}

// Accepts BMP, JPEG, PNG and metafile. Any other format, GIF among them, gets the message set and
// a false result.
bool TdeRTFEngine::CheckImageFormat(TdeOutputImageFormat format, std::string& message) {
    if (format == ifBMP || format == ifJPEG || format == ifPNG || format == ifMetafile) return true;
    message = SdeRtfUnsupportedFormat;
    return false;
}
