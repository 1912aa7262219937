/*
 * Turns the report's text items into a BIFF5 workbook written as a compound file. Each text
 * becomes a number record or a label record in `cells_`. A label's string is held back in `texts_`
 * because the code page is not chosen yet. When a sheet ends (page count, row limit, `NewSheet` or
 * the end of the document), `WriteWorksheet` moves `cells_` after the sheet's header records into
 * `sheetsArea_`, shifts the pending-text offsets to match, and records the sheet's name and end
 * offset in `sheets_`. `FinishDocument` must then run `EncodeTexts` (choose the code page, splice
 * the strings in, fix the sheet offsets) before `WorkbookGlobals`, which needs `codePage_` and the
 * final sheet sizes. `CompoundFile` wraps the result.
 */
#include "docexport/deExcelEng.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "docexport/deBiffBytes.h"
#include "docexport/deDocResStrs.h"
#include "platform/core/CodePage.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"

namespace {

// Checked by RenderText and FinishPage against the row measured from sheetRowBase_, so that a
// sheet is started before this count is passed.
constexpr Integer kMaxRows = 16384;    // rows of one BIFF5 sheet (Excel 5 and 95)
constexpr Integer kMaxColumns = 256;   // columns of one BIFF5 sheet
// Also caps the encoded font names in WriteFont.
constexpr std::size_t kMaxText = 255;  // bytes of a LABEL or name
constexpr std::size_t kMaxSheetName = 31;
// Texts named at most in the message about characters lost.
constexpr std::size_t kLossyShown = 20;

// The font character set of a code page.
int CodePageCharset(Integer codePage) {
    // Used only by WriteFont, for fonts of character set 0 or 1 when the code page is not 1252;
    // unlisted code pages give 0.
    switch (codePage) {
        case 1250: return 238;
        case 1251: return 204;
        case 1253: return 161;
        case 1254: return 162;
        case 1257: return 186;
        case 1258: return 163;
        default: return 0;
    }
}

// Little-endian; the caller keeps at + 1 inside the string.
void Poke16At(std::string& s, std::size_t at, Word v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

// Little-endian read with the same bound as Poke16At.
Word Peek16At(const std::string& s, std::size_t at) {
    return Word(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

}  // namespace

// The base copies the shared settings first; the workbook fields change only when the source is
// also a TdeExcelPreferences.
void TdeExcelPreferences::Assign(const TPersistent* source) {
    TdeSpreadSheetPreferences::Assign(source);
    if (auto s = dynamic_cast<const TdeExcelPreferences*>(source)) {
        PagesPerWorksheet = s->PagesPerWorksheet;
        PrintGridLines = s->PrintGridLines;
        PageMargins = s->PageMargins;
        MetafileAsImage = s->MetafileAsImage;
    }
}

// Any other source type goes to the base Assign.
void TdeCellBorder::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeCellBorder*>(source)) {
        Enabled = s->Enabled;
        Style = s->Style;
        Color = s->Color;
        return;
    }
    TPersistent::Assign(source);
}

TdeCustomExcelEngine::TdeCustomExcelEngine(TComponent* owner) : TdeCustomSpreadSheetEngine(owner) {
    InitPreferences();
    SetFileExtension("xls");
    SetFileDescription(SdeExcelDescription);
    SetItemsToRender(ItemBit(irText) | ItemBit(irImage));
    ImageSettings()->SetOutputImageFormat(ifMetafile);
}

TdeCustomExcelEngine::~TdeCustomExcelEngine() = default;

std::unique_ptr<TdePreferences> TdeCustomExcelEngine::CreatePreferences() {
    return std::make_unique<TdeExcelPreferences>();
}

// The length is written as given, not counted from words, so bytes a caller appends afterwards
// must be included: 0x0203 has length 14, which is 6 bytes of words plus an 8-byte double.
void TdeCustomExcelEngine::WriteBiffRecord(Word id, Word length, TStream& stream, const std::vector<Word>& words) {
    Put16(stream, id);
    Put16(stream, length);
    for (Word w : words) Put16(stream, w);
}

// With Note as 17 it maps to 18, and the next size maps to 20.
Word TdeCustomExcelEngine::PaperSizeCode(TdePaperSize size) {
    // The codes run 1..18 for Letter..Note, then skip 19.
    if (size <= Note) return Word(size + 1);
    if (size <= FanfoldStdGerman) return Word(size + 2);
    if (size == ISOB4) return 42;
    return 9;  // custom sizes print on A4
}

// -1 in the range fields means the current sheet has no cell yet; WriteWorksheet and
// FinishDocument test this.
void TdeCustomExcelEngine::Clear() {
    cells_.Clear();
    sheetsArea_.Clear();
    sheets_.clear();
    sheetCount_ = 0;
    nameLengths_ = 0;
    texts_.clear();
    firstRow_ = lastRow_ = firstCol_ = lastCol_ = -1;
    sheetRowBase_ = 0;
    pendingCells_ = false;
    pagesSinceSheet_ = 0;
}

// If the file can't be created, out_ stays null, and then RenderText, NewSheet and FinishDocument
// write nothing.
void TdeCustomExcelEngine::StartDocument() {
    TdeCustomSpreadSheetEngine::StartDocument();
    out_ = nullptr;
    file_.reset();
    Clear();
    ClearTables();
    if (TdeCustomDocumentEngine::Preferences()->OutputToUserStream() && UserStream()) {
        out_ = UserStream();
    } else {
        const std::string name = FileName() + "." + FileExtension();
        file_ = CreateOutputFile(name);
        if (!file_) return;
        OutputFiles().Add(name);
        out_ = file_.get();
    }
}

void TdeCustomExcelEngine::RenderText(TdeTextItem* item) {
    // Only the first line of a text item is used.
    if (!out_ || item->Lines.Count() == 0) return;
    std::string text = Trim(SubstituteVariables(item->Lines[0], true));
    if (text.empty()) return;
    {
        // A trailing minus on a digits-only text moves to the front: "1,234.50-" becomes
        // "-1,234.50"; "ab-" is left alone.
        std::string bare;
        for (char c : text)
            if (c != ',' && c != '-' && c != '.') bare += c;
        const bool digits = !bare.empty() && std::all_of(bare.begin(), bare.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
        if (digits && text.back() == '-') text = "-" + text.substr(0, text.size() - 1);
    }
    // `format` is set in both branches below; align 4 is the default passed on to the cell
    // attributes.
    Byte align = 4, format;
    bool wrap = Preferences()->WordWrap;
    Integer row, col;
    if (auto* s = dynamic_cast<TdeSheetTextItem*>(item)) {
        align = s->AlignmentCode;
        format = s->FormatCode;
        wrap = s->WordWrap;
    } else {
        // For plain items, the code returned by ParseCellValue picks both the number format and
        // the number/label choice below.
        format = static_cast<Byte>(ParseCellValue(text));
    }
    if (auto* fm = dynamic_cast<TdeFmTextItem*>(item)) {
        row = fm->Row;
        col = fm->Column;
    } else {
        // Texts that did not go through the layout (table cells) are placed
        // by their position.
        row = static_cast<Integer>(std::lround(std::max(0.0, item->Y) / RowHeight()));
        col = static_cast<Integer>(std::lround(std::max(0.0, item->X) / ColumnWidth()));
    }
    // Indexed by format code 0..8; codes of 9 or more get number format 0.
    static const Word numberFormat[9] = {0, 1, 2, 7, 19, 15, 22, 3, 4};
    const Word nf = format < 9 ? numberFormat[format] : 0;
    // WorkbookGlobals writes 15 fixed XF records and then the background XF before CellAttribs(),
    // hence 16 +; the font offset likewise skips the fonts written ahead of Fonts().
    const Integer xf = 16 + CellAttribIndex(SheetFontIndex(item->Font) + 5, align, wrap, item->Brush, nf);
    row += RowOffset();
    // A text whose column is outside the sheet is dropped.
    if (col < 0 || col >= kMaxColumns) return;  // beyond the sheet's last column
    // WriteWorksheet zeroes RowOffset and PageMaxRow, so they are saved and restored; with
    // sheetRowBase_ = row this text lands on row 0 of the new sheet, e.g. row 16384 over base 0.
    if (row - sheetRowBase_ >= kMaxRows) {
        // The sheet is full: the rest of the rows go on a new sheet.
        ++sheetCount_;
        const Integer offset = RowOffset(), maxRow = PageMaxRow();
        WriteWorksheet();
        SetRowOffset(offset);
        SetPageMaxRow(maxRow);
        sheetRowBase_ = row;
    }
    const Integer r = row - sheetRowBase_;
    // These format codes are written as an 8-byte double; a text in parentheses is negative, so
    // "(12.5)" gives -12.5.
    if (format == 1 || format == 2 || format == 3 || format == 7 || format == 8) {
        std::string t = text;
        if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = "-" + t.substr(1, t.size() - 2);
        const double v = StrToFloat(NormalizeNumberText(t), DefaultFormatSettings());
        WriteBiffRecord(0x0203, 14, cells_, {Word(r), Word(col), Word(xf)});
        PutDouble(cells_, v);
    } else {
        // The text follows once the workbook's code page is known.
        const Int64 at = cells_.Size();
        WriteBiffRecord(0x0204, 8, cells_, {Word(r), Word(col), Word(xf), 0});
        AddPendingText(at, 12, {2, 10}, Utf8Copy(text, 0, kMaxText), kMaxText);
    }
    // The used range feeds the dimensions record in WriteWorksheet.
    pendingCells_ = true;
    firstRow_ = firstRow_ < 0 ? r : std::min(firstRow_, r);
    lastRow_ = std::max(lastRow_, r);
    firstCol_ = firstCol_ < 0 ? col : std::min(firstCol_, col);
    lastCol_ = std::max(lastCol_, col);
}

// A sheet ends when a nonzero PagesPerWorksheet divides the page number (ppw 2 ends one after
// pages 2, 4, ...) or when this page's rows would pass kMaxRows on the current sheet; ppw 0 ends
// sheets only by rows.
void TdeCustomExcelEngine::FinishPage() {
    TdeCustomSpreadSheetEngine::FinishPage();
    ++pagesSinceSheet_;
    const Integer ppw = Preferences()->PagesPerWorksheet;
    const TdePageItem* page = PageItem(CurrentPage());
    const double h = page ? page->Settings.Pixels(plHeight) : Page()->Pixels(plHeight);
    // Page height in base rows, rounded.
    const Integer pageRows = static_cast<Integer>(std::lround(std::round(h) / BaseRowHeight()));
    if ((ppw == 0 || CurrentPage() % ppw != 0) && pageRows + RowOffset() - sheetRowBase_ < kMaxRows + 1) return;
    ++sheetCount_;
    WriteWorksheet();
}

// Without output this does nothing, not even the page break.
void TdeCustomExcelEngine::NewSheet(bool newPage) {
    if (!out_) return;
    if (newPage) NewPage();
    ++sheetCount_;
    WriteWorksheet();
}

// The caller increments sheetCount_ first; the sheetCount_ == 1 test below depends on it. Records
// go out in this order: header, column widths, used range, page setup, optional margins and
// gridlines, drawing objects, cells, end record.
void TdeCustomExcelEngine::WriteWorksheet() {
    TMemoryStream& s = sheetsArea_;
    WriteBiffRecord(0x0809, 8, s, {0x0000, 0x0010, 4715, 1996});
    // Width is clamped to 0..255 and stored in 1/256 units.
    for (const auto& [column, width] : ColumnWidths()) {
        WriteBiffRecord(0x007D, 11, s,
                        {Word(column), Word(column), Word(std::lround(std::clamp(width, 0.0, 255.0) * 256)), 15, 0});
        Put8(s, 0);
    }
    // The used range; an empty sheet states one empty cell.
    const bool any = lastRow_ >= 0;
    WriteBiffRecord(0x0200, 10, s,
                    {Word(any ? firstRow_ : 0), Word(any ? lastRow_ + 1 : 1), Word(any ? firstCol_ : 0),
                     Word(any ? lastCol_ + 1 : 1), 0});
    // These extra bytes are written on the first sheet only.
    if (sheetCount_ == 1) PutBytes(s, {0x3E, 0x02, 0x0A, 0x00, 0xB6, 0x02, 0, 0, 0, 0, 0, 0, 0, 0});
    const TdePageSettings& p = *Page();
    WriteBiffRecord(0x00A1, 34, s,
                    {PaperSizeCode(p.PaperSize()), 100, 1, 1, 1, Word(p.Orientation() == poLandscape ? 0 : 2), 600,
                     600});
    PutDouble(s, 0.0);
    PutDouble(s, 0.0);
    Put16(s, 1);
    // Record ids 0x26..0x29 take left, right, top and bottom margins, converted from pixels to
    // inches.
    if (Preferences()->PageMargins) {
        const double perInch = TFont::PixelsPerInch;
        const TdePageLength m[4] = {plLeftMargin, plRightMargin, plTopMargin, plBottomMargin};
        for (int i = 0; i < 4; ++i) {
            WriteBiffRecord(Word(0x0026 + i), 8, s);
            PutDouble(s, p.Pixels(m[i]) / perInch);
        }
    }
    if (Preferences()->PrintGridLines) {
        WriteBiffRecord(0x002B, 4, s);
        PutBytes(s, {1, 0, 0, 0});
    }
    WriteDrawingObjects(s);
    // Cells come after the drawing objects, so the pending offsets are shifted by the area's size
    // here. InSheets stops texts of earlier sheets from being shifted twice.
    const Int64 base = s.Size();
    for (TPendingText& t : texts_)
        if (!t.InSheets) {
            t.Offset += base;
            t.InSheets = true;
        }
    s.WriteBuffer(cells_.Memory(), static_cast<Integer>(cells_.Size()));
    cells_.Clear();
    WriteBiffRecord(0x000A, 0, s);

    // The callback may rename the sheet. Forbidden characters become '_', the name is cut to
    // kMaxSheetName, and an empty result or an exact repeat of an earlier name falls back to
    // "SheetN".
    const Integer no = static_cast<Integer>(sheets_.size()) + 1;
    const std::string def = "Sheet" + std::to_string(no);
    std::string name = def;
    if (OnNeedSheetName) OnNeedSheetName(this, name, no);
    // Excel refuses names that are empty, longer than 31 characters or
    // hold any of []:*?/\ . The name stays UTF-8 until the workbook's code
    // page is known.
    for (char& c : name)
        if (std::strchr("[]:*?/\\", c)) c = '_';
    name = Utf8Copy(name, 0, kMaxSheetName);
    if (name.empty()) name = def;
    for (const auto& sh : sheets_)
        if (sh.Name == name) name = def;
    // Size is the area's length after this sheet, i.e. its end; WorkbookGlobals uses the previous
    // sheet's end as the next one's start.
    sheets_.push_back({name, s.Size()});
    nameLengths_ += static_cast<Int64>(name.size());
    // Per-sheet state is reset so the next sheet starts at row 0 with an empty used range.
    SetRowOffset(0);
    SetPageMaxRow(0);
    sheetRowBase_ = 0;
    firstRow_ = lastRow_ = firstCol_ = lastCol_ = -1;
    pendingCells_ = false;
    pagesSinceSheet_ = 0;
}

// Uses codePage_, so it is valid only after EncodeTexts. Height is in twentieths of a point (size
// 10 gives 200); bold sets weight 700, otherwise 400.
void TdeCustomExcelEngine::WriteFont(TStream& s, const TFont& f) {
    std::string name = Utf8ToCodePage(f.Name(), codePage_);
    if (name.size() > kMaxText) name.resize(kMaxText);
    const Integer color = SheetColorIndex(f.Color()) + 8;
    const TFontStyles st = f.Style();
    WriteBiffRecord(0x0031, Word(15 + name.size()), s,
                    {Word(f.Size() * 20), Word(((st & fsBold) ? 1 : 0) + ((st & fsItalic) ? 2 : 0) + ((st & fsStrikeOut) ? 8 : 0)),
                     Word(color),
                     Word((st & fsBold) ? 700 : 400), 0});
    Put8(s, (st & fsUnderline) ? 1 : 0);
    Put8(s, 0);
    // A font of the default or Western character set takes the character
    // set of the workbook's code page.
    const int charset = f.Charset();
    // For example a charset-0 font under code page 1251 is written with 204.
    Put8(s, Byte((charset == 0 || charset == 1) && codePage_ != 1252 ? CodePageCharset(codePage_) : charset));
    Put8(s, 0);
    Put8(s, Byte(name.size()));
    s.WriteBuffer(name.data(), static_cast<Integer>(name.size()));
}

// Packs one 16-byte XF. Font and format indices are little-endian. Alignment 1, 2 and 4 map to 3,
// 2 and 0, anything else to 1, and wrap adds 8. A null or clear brush gives the fixed 0xC0 fill
// byte.
void TdeCustomExcelEngine::WriteCellXF(TStream& s, Integer font, Integer format, Byte a, const TBrush* brush,
                                       bool wrap) {
    Byte b[16] = {};
    b[0] = Byte(font);
    b[1] = Byte(font >> 8);
    b[2] = Byte(format);
    b[3] = Byte(format >> 8);
    b[4] = 1;
    b[6] = Byte((a == 1 ? 3 : a == 2 ? 2 : a == 4 ? 0 : 1) + (wrap ? 8 : 0));
    if (brush && brush->Style() != bsClear) {
        b[8] = Byte((SheetColorIndex(clWhite) + 8) * 128 + SheetColorIndex(brush->Color()) + 8);
        b[10] = SheetFillPattern(brush);
    } else {
        b[8] = 0xC0;
    }
    b[9] = 0x20;
    // cellBorder_ is shared, so when enabled the same border goes into every XF written here, the
    // background XF included.
    if (cellBorder_.Enabled) {
        const int st = cellBorder_.Style, k = SheetColorIndex(cellBorder_.Color) + 8;
        b[10] = Byte(b[10] + (st % 4) * 64);
        b[11] = Byte(2 * k + st / 4);
        b[12] = Byte(st + 8 * st + (st % 4) * 64);
        b[13] = Byte(2 * k + st / 4);
        b[14] = Byte(k + 128 * (k % 2));
        b[15] = Byte(k / 2);
    }
    WriteBiffRecord(0x00E0, 16, s);
    s.WriteBuffer(b, 16);
}

// Must run after the last sheet and EncodeTexts. Each 0x0085 record takes 4 + 7 + name bytes, so
// sheetsStart is the globals' size before them, plus their total, plus 4 for the end record. With
// 1000 bytes before and names "A" and "B", sheet 1 starts at 1028 and sheet 2 at 1028 plus
// sheets_[0].Size.
std::string TdeCustomExcelEngine::WorkbookGlobals() {
    TMemoryStream g;
    WriteBiffRecord(0x0809, 8, g, {0x0500, 0x0005, 4715, 1996});
    WriteBiffRecord(0x0042, 2, g, {Word(codePage_)});
    PutBytes(g, {0x3D, 0x00, 0x12, 0x00, 0x00, 0x00, 0x69, 0x00, 0x9F, 0x33, 0x5D,
                 0x1B, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02});
    SheetColorIndex(Font()->Color());
    for (int i = 0; i < 4; ++i) WriteFont(g, *Font());
    for (const auto& f : Fonts()) WriteFont(g, *f);
    for (int i = 0; i < 15; ++i) {
        WriteBiffRecord(0x00E0, 16, g);
        PutBytes(g, {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0xF4, 0xC0, 0, 0, 0, 0, 0, 0, 0});
    }
    TBrush background;
    background.SetColor(BackgroundColor());
    // When the background equals the window colour, the background XF gets no fill.
    const bool plain = ColorToRGB(BackgroundColor()) == ColorToRGB(clWindow);
    WriteCellXF(g, 0, 0, 4, plain ? nullptr : &background, Preferences()->WordWrap);
    for (const auto& a : CellAttribs()) WriteCellXF(g, a->FontIndex, a->NumberFormat, a->Alignment, &a->Brush, a->WordWrap);
    WriteBiffRecord(0x0293, 4, g);
    PutBytes(g, {0x00, 0x80, 0x00, 0xFF});
    const std::vector<TColor> colors = PaletteColors();
    // Record length is 2 for the count plus 4 bytes per colour.
    WriteBiffRecord(0x0092, Word(2 + 4 * colors.size()), g, {Word(colors.size())});
    for (TColor c : colors) PutBytes(g, {GetRValue(c), GetGValue(c), GetBValue(c), 0});
    std::vector<std::string> names;
    for (const auto& sh : sheets_) {
        names.push_back(Utf8ToCodePage(sh.Name, codePage_));
        if (names.back().size() > kMaxSheetName) names.back().resize(kMaxSheetName);
    }
    Int64 bounds = 0;
    for (const auto& name : names) bounds += 11 + static_cast<Int64>(name.size());
    const Int64 sheetsStart = g.Size() + bounds + 4;
    Int64 before = 0;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const std::string& name = names[i];
        WriteBiffRecord(0x0085, Word(7 + name.size()), g);
        Put32(g, std::uint32_t(sheetsStart + before));
        Put16(g, 0);
        Put8(g, Byte(name.size()));
        g.WriteBuffer(name.data(), static_cast<Integer>(name.size()));
        before = sheets_[i].Size;
    }
    WriteBiffRecord(0x000A, 0, g);
    return StreamBytes(g);
}

// A last sheet is written if cells are waiting, if no sheet exists yet, or if pages came after the
// last sheet without a page-count break. The file is committed and the state cleared even when
// out_ was null.
void TdeCustomExcelEngine::FinishDocument() {
    if (out_) {
        const Integer ppw = Preferences()->PagesPerWorksheet;
        // A sheet just ended by a page break (or by a page taller than a
        // sheet) is not followed by an empty one.
        if (pendingCells_ || sheets_.empty() || (pagesSinceSheet_ > 0 && (ppw == 0 || PageCount() % ppw != 0))) {
            ++sheetCount_;
            WriteWorksheet();
        }
        // Must precede WorkbookGlobals, which reads codePage_ and the grown sheet sizes.
        EncodeTexts();
        const std::string book = WorkbookGlobals() + StreamBytes(sheetsArea_);
        const std::string file = CompoundFile(book);
        out_->WriteBuffer(file.data(), static_cast<Integer>(file.size()));
    }
    out_ = nullptr;
    CommitOutputFile(file_);
    Clear();
    ClearTables();
    TdeCustomSpreadSheetEngine::FinishDocument();
}

// Layout: the Book stream from sector 0, padded to a whole 512-byte sector count with at least one
// byte of padding and at least 4096 bytes. Then two 8-sector summary streams, the DIF sectors, the
// FAT sectors and one directory sector. Sector n starts at 512 * (n + 1), behind the header.
std::string TdeCustomExcelEngine::CompoundFile(const std::string& book) {
    const std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDif = 0xFFFFFFFC;
    const std::uint64_t S = book.size();
    const std::uint64_t B = std::max<std::uint64_t>((S / 512 + 1) * 512, 4096);
    const std::uint64_t bookSectors = B / 512, D = bookSectors + 16;
    // FAT sectors cover every sector including themselves, the DIF sectors
    // and the directory; each DIF sector lists 127 FAT sectors and chains
    // to the next.
    std::uint64_t F = 1, X = 0;
    // Repeats until stable, since added FAT sectors need FAT entries too. A 10000-byte book gives
    // 20 book sectors and D = 36; F = (36 + 0 + 1 + 1 + 127) / 128 = 1 settles at once, so the
    // directory is sector 37.
    for (;;) {
        const std::uint64_t f = (D + X + F + 1 + 127) / 128;
        const std::uint64_t x = f > 109 ? (f - 109 + 126) / 127 : 0;
        if (f == F && x == X) break;
        F = f;
        X = x;
    }
    const std::uint64_t firstDif = D, firstFat = D + X, dir = D + X + F;
    std::string out(512 * (dir + 2), '\0');
    auto sector = [&](std::uint64_t n) { return 512 * (n + 1); };
    // Header.
    const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(&out[0], magic, 8);
    const Byte ver[] = {0x3B, 0, 3, 0, 0xFE, 0xFF, 9, 0};
    std::memcpy(&out[24], ver, 8);
    const std::uint32_t head[] = {6, 0, 0, std::uint32_t(F), std::uint32_t(dir), 0, 4096, kEnd, 0,
                                  X ? std::uint32_t(firstDif) : kEnd, std::uint32_t(X)};
    for (int i = 0; i < 11; ++i) Poke32(out, 32 + 4 * i, head[i]);
    // The header lists the first 109 FAT sectors; the rest are listed in DIF sectors.
    for (std::uint64_t i = 0; i < 109; ++i) Poke32(out, 76 + 4 * i, i < F ? std::uint32_t(firstFat + i) : kFree);
    // Book stream; the summary streams stay zero.
    std::memcpy(&out[sector(0)], book.data(), book.size());
    // DIF sectors.
    for (std::uint64_t d = 0; d < X; ++d) {
        const std::size_t at = sector(firstDif + d);
        std::memset(&out[at], 0xFF, 512);
        for (std::uint64_t j = 0; j < 127; ++j) {
            const std::uint64_t fat = 109 + d * 127 + j;
            if (fat < F) Poke32(out, at + 4 * j, std::uint32_t(firstFat + fat));
        }
        Poke32(out, at + 508, d + 1 < X ? std::uint32_t(firstDif + d + 1) : kEnd);
    }
    // FAT.
    std::memset(&out[sector(firstFat)], 0xFF, 512 * F);
    auto setFat = [&](std::uint64_t n, std::uint32_t v) { Poke32(out, sector(firstFat) + 4 * n, v); };
    for (std::uint64_t n = 0; n < D; ++n) {
        // Each stream's sectors chain consecutively: the book ends at its last sector, and each
        // summary stream ends after 8 sectors.
        const bool last = n == bookSectors - 1 || n == bookSectors + 7 || n == bookSectors + 15;
        setFat(n, last ? kEnd : std::uint32_t(n + 1));
    }
    for (std::uint64_t d = 0; d < X; ++d) setFat(firstDif + d, kDif);
    for (std::uint64_t f = 0; f < F; ++f) setFat(firstFat + f, kFat);
    setFat(dir, kEnd);
    // Directory.
    auto entry = [&](int index, const std::string& name, Byte type, std::uint32_t left, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size, const Byte* clsid) {
        const std::size_t at = sector(dir) + 128 * index;
        for (std::size_t i = 0; i < name.size(); ++i) out[at + 2 * i] = name[i];
        out[at + 64] = char(2 * (name.size() + 1));
        out[at + 66] = char(type);
        out[at + 67] = 1;
        Poke32(out, at + 68, left);
        Poke32(out, at + 72, right);
        Poke32(out, at + 76, child);
        if (clsid) std::memcpy(&out[at + 80], clsid, 16);
        Poke32(out, at + 116, start);
        Poke32(out, at + 120, size);
    };
    const Byte rootClass[16] = {0x10, 0x08, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // The root's child is entry 2, whose left and right siblings are entries 1 and 3.
    entry(0, "Root Entry", 5, kFree, kFree, 2, kEnd, 0, rootClass);
    entry(1, "Book", 2, kFree, kFree, kFree, 0, std::uint32_t(B), nullptr);
    entry(2, "\005SummaryInformation", 2, 1, 3, kFree, std::uint32_t(bookSectors), 4096, nullptr);
    entry(3, "\005DocumentSummaryInformation", 2, kFree, kFree, kFree, std::uint32_t(bookSectors + 8), 4096, nullptr);
    return out;
}

// recordStart is the record's offset in cells_; textAt and lengthFields are offsets inside the
// record, used by EncodeTexts.
void TdeCustomExcelEngine::AddPendingText(Int64 recordStart, Int64 textAt, std::vector<Integer> lengthFields,
                                          std::string text, std::size_t maxBytes) {
    TPendingText t;
    t.Offset = recordStart;
    t.TextAt = textAt;
    t.LengthFields = std::move(lengthFields);
    t.Text = std::move(text);
    t.MaxBytes = maxBytes;
    texts_.push_back(std::move(t));
}

// The first code page in KnownCodePages that holds every distinct non-ASCII text wins. Otherwise
// the one holding the most whole texts wins, then the one keeping the most characters, then the
// earlier one. With no non-ASCII text the first listed page wins, since 0 whole texts equals the
// empty set.
Integer TdeCustomExcelEngine::ChooseCodePage(const std::vector<std::string>& texts, std::vector<std::string>* lossy) {
    // Only texts beyond ASCII decide; each distinct one is counted once.
    std::vector<std::string> wide;
    for (const std::string& t : texts)
        if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            wide.push_back(t);
    std::sort(wide.begin(), wide.end());
    wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
    Integer best = 1252;
    std::size_t bestWhole = 0, bestChars = 0;
    bool first = true;
    for (int cp : KnownCodePages()) {
        std::size_t whole = 0, chars = 0;
        for (const std::string& t : wide) {
            std::size_t lost = 0;
            Utf8ToCodePage(t, cp, '?', &lost);
            if (lost == 0) ++whole;
            chars += static_cast<std::size_t>(Utf8Length(t)) - lost;
        }
        if (whole == wide.size()) {
            best = cp;
            bestWhole = whole;
            break;
        }
        if (first || whole > bestWhole || (whole == bestWhole && chars > bestChars)) {
            best = cp;
            bestWhole = whole;
            bestChars = chars;
            first = false;
        }
    }
    // Texts the chosen page can't hold are listed once each, in their original order.
    if (lossy) {
        lossy->clear();
        for (const std::string& t : texts)
            if (!CodePageHolds(best, t) && std::find(lossy->begin(), lossy->end(), t) == lossy->end())
                lossy->push_back(t);
    }
    return best;
}

// Sheet names and font names join the cell texts, because they are encoded with the same code page
// in WorkbookGlobals.
void TdeCustomExcelEngine::EncodeTexts() {
    std::vector<std::string> all;
    for (const TPendingText& t : texts_) all.push_back(t.Text);
    for (const TdeSheetItem& sh : sheets_) all.push_back(sh.Name);
    all.push_back(Font()->Name());
    for (const auto& f : Fonts()) all.push_back(f->Name());
    std::vector<std::string> lossy;
    codePage_ = ChooseCodePage(all, &lossy);
    if (!lossy.empty()) {
        // Said once per workbook, naming the texts that lose characters.
        std::string list;
        for (std::size_t i = 0; i < lossy.size() && i < kLossyShown; ++i) list += "\n" + lossy[i];
        if (lossy.size() > kLossyShown) list += "\n(and " + std::to_string(lossy.size() - kLossyShown) + " more)";
        MessageDlg(Format(SdeExcelCharactersLost, {codePage_}) + list, mtWarning,
                   TMsgDlgButtons{mbOK});
    }
    // The sheets area again, each pending record with its text.
    const std::string old = StreamBytes(sheetsArea_);
    std::string out;
    out.reserve(old.size() + old.size() / 4);
    std::vector<std::pair<Int64, Int64>> growth;  // (old offset, bytes added before it)
    std::size_t pos = 0;
    // Records must be rewritten in offset order; stable_sort keeps equal offsets in order, and the
    // check below skips a second text at an offset already passed.
    std::stable_sort(texts_.begin(), texts_.end(),
                     [](const TPendingText& a, const TPendingText& b) { return a.Offset < b.Offset; });
    for (const TPendingText& t : texts_) {
        if (!t.InSheets) continue;
        const std::size_t at = static_cast<std::size_t>(t.Offset);
        // A record that starts before `pos` or past the data is skipped and its text lost.
        if (at < pos || at + 4 > old.size()) continue;
        // The record's own length field gives its extent before the text grows it.
        const std::size_t length = 4 + Peek16At(old, at + 2);
        std::string record = old.substr(at, length);
        std::string bytes = Utf8ToCodePage(t.Text, codePage_);
        if (bytes.size() > t.MaxBytes) bytes.resize(t.MaxBytes);
        for (Integer f : t.LengthFields)
            Poke16At(record, std::size_t(f), Word(Peek16At(record, std::size_t(f)) + bytes.size()));
        record.insert(std::size_t(t.TextAt), bytes);
        out.append(old, pos, at - pos);
        out += record;
        pos = at + length;
        // Each entry holds the total bytes added up to that record's old end.
        growth.emplace_back(Int64(pos), Int64(out.size()) - Int64(pos));
    }
    out.append(old, pos, std::string::npos);
    // A sheet's end grows by the total added by records ending at or before it. With one 5-byte
    // text in a record ending at 112, a sheet ending at 500 moves to 505.
    for (TdeSheetItem& sh : sheets_) {
        Int64 added = 0;
        for (const auto& [offset, grown] : growth)
            if (offset <= sh.Size) added = grown;
        sh.Size += added;
    }
    sheetsArea_.Clear();
    sheetsArea_.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
    // Texts not yet in the sheets area are dropped as well.
    texts_.clear();
}
