/*
 * Tests the Excel engine, which writes a workbook of records inside a compound file with 512-byte
 * sectors, here into memory. U16, U32 and Records parse the little-endian bytes so tests can check
 * the container header, FAT, directory and individual records by hand. Records walks one record
 * sequence; its first call reads the workbook globals, and the 0x0085 record there gives the
 * offset of the sheet's records for a second call. The checkers helpers then have xlrd, strict
 * olefile, LibreOffice and pdftoppm read the same bytes. Each test asserts that those tools are
 * installed before calling them.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docexport/tests/EngineTestSupport.h"
#include "docexport/deBiffBytes.h"
#include "docexport/deExExcelEng.h"
#include "docexport/tests/CheckerSupport.h"
#include "platform/core/Streams.h"
#include "platform/gui/Metafile.h"

namespace {

// An Excel engine writing to memory, in pixels, on an 800 x 600 page
// without margins.
class TMemExcel : public TdeExcelEngine {
public:
    // Margin 0 and font size 10; all positions below are in pixels.
    TMemExcel() : TdeExcelEngine(nullptr) {
        WriteIntoMemory(*this, Out, 0, 10);
    }
    TMemoryStream Out;
    // Copies out everything the engine has written to the memory stream so far.
    std::string Bytes() { return std::string(Out.Memory(), static_cast<std::size_t>(Out.Size())); }
    // Places a text at a cell of the layout grid.
    void At(double col, double row, const std::string& text) { TextOut(text, col * ColumnWidth(), row * RowHeight()); }
};

// Reads the bytes from at + 3 down to at, so bytes 01 02 03 04 give 0x04030201.
std::uint32_t U32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
unsigned U16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// Id and Data are a record's type and body, without its 4-byte header; Offset is where that header
// starts in the stream.
struct Record {
    unsigned Id;
    std::string Data;
    std::size_t Offset;
};

// The records of the Book stream from offset on, up to and including EOF.
std::vector<Record> Records(const std::string& book, std::size_t at) {
    std::vector<Record> out;
    // Each record is a 2-byte id and 2-byte length, followed by that many bytes. The walk ends
    // after the EOF record or when fewer than 4 bytes remain; a record cut short keeps whatever
    // bytes are left.
    while (at + 4 <= book.size()) {
        const unsigned id = U16(book, at), len = U16(book, at + 2);
        out.push_back({id, book.substr(at + 4, len), at});
        at += 4 + len;
        if (id == 0x000A) break;
    }
    return out;
}


// The records of the workbook's first sheet (the file's Book stream starts
// at its first sector).
std::vector<Record> FirstSheetRecords(const std::string& file) {
    // The 512-byte file header comes first, so the Book stream starts at the next 512 bytes;
    // anything after EOF is never read.
    const std::string book = file.substr(512);
    for (const auto& r : Records(book, 0))
        if (r.Id == 0x0085) return Records(book, U32(r.Data, 0));
    // An empty result means the globals had no sheet record.
    return {};
}

// Every cell xlrd reads ("sheet!row,col=value" lines, formatting
// information on); the container must also open in olefile's strict mode.
std::string ReadWithXlrd(const std::string& bytes) {
    // Each call uses its own temporary folder and removes it afterwards, so calls do not see each
    // other's files.
    const std::string folder = checkers::TempFolder("xls");
    const std::string path = folder + "/book.xls";
    checkers::WriteBytes(path, bytes);
    const std::string ole = checkers::OlefileStrictProblems(path);
    EXPECT_EQ(ole, "") << "olefile (strict) refused the workbook";
    std::string result = checkers::XlrdCells(path);
    checkers::RemoveTree(folder);
    return result;
}

}  // namespace

// The record writers against bytes worked out by hand: lowest byte first,
// values cut to their width, a double in its IEEE form.
TEST(WorkbookBytes, WritersPutTheLowestByteFirst) {
    // Put16 of 0x12345 keeps 0x2345 (bytes 45 23). PutBytes cuts each value to 8 bits, so 0x1FF
    // and -1 both give FF. The total is 1+2+2+4+8+8+3+3 = 31 bytes.
    TMemoryStream m;
    Put8(m, 0xAB);
    Put16(m, 0x1234);
    Put16(m, 0x12345);  // only the low 16 bits
    Put32(m, 0xA1B2C3D4u);
    PutDouble(m, 1.0);   // 0x3FF0000000000000
    PutDouble(m, -2.5);  // 0xC004000000000000
    PutBytes(m, {0x01, 0x1FF, -1});
    PutZeros(m, 3);
    const std::string expected("\xAB"
                               "\x34\x12"
                               "\x45\x23"
                               "\xD4\xC3\xB2\xA1"
                               "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                               "\x00\x00\x00\x00\x00\x00\x04\xC0"
                               "\x01\xFF\xFF"
                               "\x00\x00\x00",
                               31);
    EXPECT_EQ(StreamBytes(m), expected);

    std::string s;
    Append16(s, 0xBEEF);
    Append16(s, 0x10002);
    EXPECT_EQ(s, std::string("\xEF\xBE\x02\x00", 4));
    // Poke32 overwrites 4 bytes at offset 2 and leaves the dots around them alone.
    s.assign(8, '.');
    Poke32(s, 2, 0x04030201u);
    EXPECT_EQ(s, std::string("..\x01\x02\x03\x04..", 8));
}

TEST(WorkbookBytes, FillPatternOfEachBrushStyle) {
    const struct {
        TBrushStyle style;
        int code;
    } cases[] = {{bsSolid, 1},     {bsClear, 0},      {bsHorizontal, 11}, {bsVertical, 12},
                 {bsFDiagonal, 7}, {bsBDiagonal, 8}, {bsCross, 15},      {bsDiagCross, 9}};
    for (const auto& c : cases) {
        TBrush brush;
        brush.SetStyle(c.style);
        EXPECT_EQ(SheetFillPattern(&brush), c.code) << "style " << int(c.style);
    }
    // No brush gives the same code as bsClear.
    EXPECT_EQ(SheetFillPattern(nullptr), 0);
}

TEST(ExcelWriter, SmallWorkbookHasTheContainerAndRecords) {
    TMemExcel e;
    // AutoFormatCells turns "123-" into -123 and "1,234.50" into 1234.5. That leaves 2 number
    // records and 4 labels.
    e.Preferences()->AutoFormatCells = true;
    e.BeginDoc();
    e.At(0, 0, "Name");
    e.At(2, 0, "Score");
    e.At(0, 1, "Ann");
    e.At(2, 1, "123-");
    e.At(0, 2, "Bob");
    e.At(2, 2, "1,234.50");
    e.EndDoc();
    const std::string f = e.Bytes();
    // The Book stream takes 8 sectors (0 to 7) and each summary stream 8 more (8 to 15 and 16 to
    // 23). The FAT is then sector 24 and the directory sector 25, 27 sectors in all with the
    // header.
    ASSERT_EQ(f.size(), 512u * 27);  // header + 24 data sectors, FAT, directory
    EXPECT_EQ(f.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(U32(f, 0x2C), 1u);   // FAT sectors
    EXPECT_EQ(U32(f, 0x30), 25u);  // directory sector
    EXPECT_EQ(U32(f, 0x4C), 24u);  // first FAT sector
    // Sector n is at 512 * (n + 1), after the header; each FAT entry takes 4 bytes and gives the
    // next sector of its chain.
    const std::size_t fat = 512 * 25, dir = 512 * 26;
    EXPECT_EQ(U32(f, fat + 4 * 7), 0xFFFFFFFEu);   // end of Book
    EXPECT_EQ(U32(f, fat + 4 * 15), 0xFFFFFFFEu);  // end of SummaryInformation
    EXPECT_EQ(U32(f, fat + 4 * 24), 0xFFFFFFFDu);  // the FAT itself
    // Directory entries take 128 bytes each, so entry 1 (Book) is at dir + 128; within an entry,
    // the start sector is at +116 and the size at +120.
    EXPECT_EQ(f[dir + 128], 'B');
    EXPECT_EQ(U32(f, dir + 128 + 120), 4096u);
    EXPECT_EQ(U32(f, dir + 256 + 116), 8u);   // summary streams at sectors 8 and 16
    EXPECT_EQ(U32(f, dir + 384 + 116), 16u);

    const std::string book = f.substr(512, 4096);
    const auto globals = Records(book, 0);
    ASSERT_FALSE(globals.empty());
    EXPECT_EQ(globals.front().Id, 0x0809u);
    EXPECT_EQ(U16(globals.front().Data, 0), 0x0500u);
    const Record* bound = nullptr;
    for (const auto& r : globals)
        if (r.Id == 0x0085) bound = &r;
    ASSERT_NE(bound, nullptr);
    // The sheet name starts at byte 7 of the record data.
    EXPECT_EQ(bound->Data.substr(7), "Sheet1");
    const auto sheet = Records(book, U32(bound->Data, 0));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.front().Id, 0x0809u) << "the BOUNDSHEET offset points at the sheet's BOF";
    EXPECT_EQ(U16(sheet.front().Data, 2), 0x0010u);
    int labels = 0, numbers = 0, window2 = 0;
    for (const auto& r : sheet) {
        labels += r.Id == 0x0204;
        numbers += r.Id == 0x0203;
        window2 += r.Id == 0x023E;
    }
    EXPECT_EQ(labels, 4);
    EXPECT_EQ(numbers, 2);
    EXPECT_EQ(window2, 1);

    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    EXPECT_EQ(ReadWithXlrd(f),
              "Sheet1!0,0='Name'\nSheet1!0,2='Score'\nSheet1!1,0='Ann'\nSheet1!1,2=-123.0\n"
              "Sheet1!2,0='Bob'\nSheet1!2,2=1234.5\n");
}

// Without AutoFormatCells, "123-" stays text, which xlrd reads as '-123'. A 300-character text is
// cut to 255, and UTF-8 text comes back unchanged.
TEST(ExcelWriter, WithoutAutoFormatNumbersAreLabelsAndLongTextsAreCut) {
    TMemExcel e;
    e.BeginDoc();
    e.At(0, 0, "123-");
    e.At(0, 1, std::string(300, 'x'));
    e.At(0, 2, "\xC3\xA9t\xC3\xA9");  // "été"
    e.EndDoc();
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    EXPECT_EQ(ReadWithXlrd(e.Bytes()),
              "Sheet1!0,0='-123'\nSheet1!1,0='" + std::string(255, 'x') + "'\nSheet1!2,0='\xC3\xA9t\xC3\xA9'\n");
}

TEST(ExcelWriter, PagesPerWorksheetAndSheetNames) {
    TMemExcel e;
    // With 2 pages per sheet, 5 pages fill three sheets: pages 1 and 2, pages 3 and 4, and page 5.
    e.Preferences()->PagesPerWorksheet = 2;
    // Asked for sheets 1 and 2 the handler returns "Scores" both times. Sheet 2 then falls back to
    // "Sheet2", and in "Tail: [x]" the ':', '[' and ']' become '_'.
    e.OnNeedSheetName = [](TObject*, std::string& name, Integer no) {
        name = no == 3 ? "Tail: [x]" : "Scores";
    };
    e.BeginDoc();
    for (int p = 1; p <= 5; ++p) {
        if (p > 1) e.NewPage();
        e.At(0, 0, "page " + std::to_string(p));
    }
    e.EndDoc();
    ASSERT_EQ(e.Sheets().size(), 0u) << "cleared after the document";
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    const std::string cells = ReadWithXlrd(e.Bytes());
    EXPECT_NE(cells.find("Scores!0,0='page 1'"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Sheet2!0,0='page 3'"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Tail_ _x_!0,0='page 5'"), std::string::npos) << cells;
}

TEST(ExcelWriter, RowsBeyondTheSheetLimitContinueOnANewSheet) {
    TMemExcel e;
    e.Preferences()->ContinuousMode = true;
    e.BeginDoc();
    // 16388 rows: rows 0 to 16383 fill Sheet1 and r16384 starts Sheet2 at row 0.
    for (int i = 0; i < 16388; ++i) e.AddSheetText(i, 0, 4, 0, "r" + std::to_string(i));
    e.EndDoc();
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    const std::string cells = ReadWithXlrd(e.Bytes());
    EXPECT_NE(cells.find("Sheet1!16383,0='r16383'"), std::string::npos) << cells.substr(0, 1500);
    EXPECT_NE(cells.find("Sheet2!0,0='r16384'\nSheet2!1,0='r16385'"), std::string::npos);
}

TEST(ExcelWriter, LargeWorkbookChainsItsFatThroughDifSectors) {
    TMemExcel e;
    e.Preferences()->ContinuousMode = true;
    e.BeginDoc();
    const std::string filler(250, 'y');
    // About 255 bytes per row over 33000 rows need more FAT sectors than the 109 listed in the
    // header, so one DIF sector lists the rest.
    for (int i = 0; i < 33000; ++i) e.AddSheetText(i, 0, 4, 0, std::to_string(i) + filler);
    e.EndDoc();
    const std::string f = e.Bytes();
    const std::uint32_t fatSectors = U32(f, 0x2C), difSectors = U32(f, 0x48);
    ASSERT_GT(fatSectors, 109u);
    ASSERT_EQ(difSectors, 1u);
    // The DIF's sector number sits at 0x44 of the header, and sector n starts at 512 * (n + 1).
    const std::size_t dif = 512 * (std::size_t(U32(f, 0x44)) + 1);
    // The FAT sectors follow each other, so the DIF's first entry is the first FAT sector plus
    // 109.
    EXPECT_EQ(U32(f, dif), U32(f, 0x4C) + 109) << "the DIF lists the FAT sectors after the first 109";
    EXPECT_EQ(U32(f, dif + 508), 0xFFFFFFFEu) << "the last DIF sector ends the chain";
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    const std::string cells = ReadWithXlrd(f);
    // Row 32999 lands on Sheet3 at row 32999 - 2 * 16384 = 231.
    EXPECT_NE(cells.find("Sheet3!" + std::to_string(32999 - 2 * 16384) + ",0='32999" + filler + "'"),
              std::string::npos)
        << cells.substr(0, 500);
}

TEST(ExcelWriter, ReportOfManyPagesKeepsEveryName) {
    // 100 pages of 50 rows x 10 cells: a name, then numbers each starting
    // where the text before it ends, a pixel higher than the name.
    TMemExcel e;
    e.Page()->SetHeight(800);
    e.BeginDoc();
    for (int p = 0; p < 100; ++p) {
        if (p > 0) e.NewPage();
        for (int r = 0; r < 50; ++r) {
            // Each name sits one pixel below the numbers that follow it, and each number starts
            // where the previous text ends by TextExtent, so all of them must still end up on the
            // name's row.
            const double y = r * e.RowHeight() + 1;
            const std::string name = "Student " + std::to_string(p * 50 + r + 1);
            e.TextOut(name, 0, y);
            double x = e.TextExtent(name, *e.Font()).cx;
            for (int c = 1; c < 10; ++c) {
                const std::string v = std::to_string((r * 7 + c * 13) % 100);
                e.TextOut(v, x, y - 1);
                x += e.TextExtent(v, *e.Font()).cx;
            }
        }
    }
    e.EndDoc();
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    const std::string cells = ReadWithXlrd(e.Bytes());
    int missing = 0;
    // Every missing name is counted, but only the first three are reported.
    for (int s = 1; s <= 5000; ++s)
        if (cells.find("='Student " + std::to_string(s) + "'\n") == std::string::npos && ++missing <= 3)
            ADD_FAILURE() << "Student " << s << " is lost";
    EXPECT_EQ(missing, 0);
}

TEST(ExcelWriter, FontsAndPaletteReadBackWithTheirFormatting) {
    // 101 colours with the default palette (the format holds 56), and a
    // bold font: xlrd must read the colours and see the bold bit.
    TMemExcel e;
    e.Preferences()->UseDefaultPalette = true;
    e.Page()->SetHeight(2000);
    e.BeginDoc();
    for (int i = 0; i < 101; ++i) {
        e.Font()->SetColor(RGB(Byte(i * 2), Byte(255 - i), Byte(i)));
        e.At(0, i, "c" + std::to_string(i));
    }
    e.Font()->SetColor(clBlack);
    e.Font()->SetStyle(fsBold);
    e.At(1, 0, "bold");
    e.EndDoc();
    const std::string f = e.Bytes();
    // A 27-sector file holds a 4096-byte Book; every 8 sectors beyond that add 4096 more, so 35
    // sectors give 8192.
    const std::string book = f.substr(512, 4096 * ((f.size() / 512 - 27) / 8 + 1));
    for (const auto& r : Records(book, 0)) {
        if (r.Id == 0x0092) {
            EXPECT_LE(U16(r.Data, 0), 56u) << "PALETTE holds at most 56 colours";
        }
    }
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    // The last of the 101 colours must still read back, even though the palette keeps at most 56.
    EXPECT_NE(ReadWithXlrd(f).find("Sheet1!100,0='c100'"), std::string::npos);
    const std::string folder = checkers::TempFolder("xls-bold");
    checkers::WriteBytes(folder + "/b.xls", f);
    const std::string bold = checkers::Run(checkers::Python() +
                                           " -c \"import sys, xlrd\n"
                                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                           "s = b.sheet_by_index(0)\n"
                                           "for r, c in ((0, 0), (0, 1)):\n"
                                           "  f = b.font_list[b.xf_list[s.cell_xf_index(r, c)].font_index]\n"
                                           "  print(s.cell_value(r, c), f.bold, f.weight)\n\" " +
                                           folder + "/b.xls");
    checkers::RemoveTree(folder);
    // xlrd reports weight 400 for the plain font and 700 with the bold bit for the bold one.
    EXPECT_EQ(bold, "c0 0 400\nbold 1 700\n");
}

TEST(ExcelWriter, PagesTallerThanASheetLeaveNoEmptySheet) {
    TMemExcel e;
    // One page is taller than 16400 base rows. Its rows past the sheet limit must not open a sheet
    // of their own, so the second page takes Sheet2 and the workbook has just 2 sheets.
    e.Page()->SetHeight(16400.0 * e.BaseRowHeight());
    e.BeginDoc();
    e.At(0, 0, "first");
    e.NewPage();
    e.At(0, 0, "second");
    e.EndDoc();
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    EXPECT_EQ(ReadWithXlrd(e.Bytes()), "Sheet1!0,0='first'\nSheet2!0,0='second'\n");
    const std::string folder = checkers::TempFolder("xls-sheets");
    checkers::WriteBytes(folder + "/s.xls", e.Bytes());
    EXPECT_EQ(checkers::Run(checkers::Python() + " -c \"import sys, xlrd\n"
                            "print(xlrd.open_workbook(sys.argv[1]).nsheets)\" " + folder + "/s.xls"),
              "2\n");
    checkers::RemoveTree(folder);
}

TEST(ExcelWriter, PicturesAndDrawingObjectsAreAnchoredToCells) {
    TMemExcel e;
    e.SetItemsToRender(deAllItems);
    e.ImageSettings()->SetOutputImageFormat(ifBMP);
    e.BackgroundImage()->Bitmap()->SetSize(8, 8);
    e.BeginDoc();
    // Drawing positions are given in whole columns and rows, so the anchors checked below are easy
    // to predict.
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    e.At(0, 0, "Name");
    e.At(0, 1, "Ann");
    // Two columns wide from the middle of column 1: column 1 at 512 to
    // column 3 at 512.
    TBitmap picture;
    picture.SetSize(20, 10);
    e.ImageSettings()->Stretch = true;
    e.DrawImageRect(TdeRect{1.5 * cw, 2 * rh, 3.5 * cw, 4 * rh}, &picture);
    // 57 x 29 pixels: 5000 bytes of picture data.
    e.DrawImageRect(TdeRect{0, 10 * rh, 57, 10 * rh + 29}, &picture);
    e.Line(0, 5 * rh, 2 * cw, 5 * rh);
    e.Brush()->SetColor(clRed);
    e.Rectangle(0, 6 * rh, cw, 7 * rh, true);
    e.Brush()->SetColor(clBlue);
    e.Ellipse(cw, 6 * rh, 2 * cw, 7 * rh, true);
    e.Polygon({{0, 8 * rh}, {cw, 9 * rh}, {0, 9 * rh}}, true);
    e.EndDoc();
    const std::string f = e.Bytes();
    const std::string book = f.substr(512);
    std::vector<Record> objs, imdata, cont, coords;
    const Record* bound = nullptr;
    auto globals = Records(book, 0);
    for (const auto& r : globals)
        if (r.Id == 0x0085) bound = &r;
    ASSERT_NE(bound, nullptr);
    for (const auto& r : Records(book, U32(bound->Data, 0))) {
        if (r.Id == 0x005D) objs.push_back(r);
        if (r.Id == 0x007F) imdata.push_back(r);
        if (r.Id == 0x003C) cont.push_back(r);
        if (r.Id == 0x00A9) coords.push_back(r);
    }
    // Background picture, two pictures, line, rectangle, ellipse, polygon.
    ASSERT_EQ(objs.size(), 7u);
    EXPECT_EQ(objs[0].Data.size(), 72u);
    EXPECT_EQ(objs[0].Data.substr(61, 10), "__BkgndObj");
    const Record& pic = objs[1];
    // Kind 8 marks a picture; the first picture starts halfway into column 1 (offset 512) and ends
    // halfway into column 3.
    EXPECT_EQ(U16(pic.Data, 4), 8u);
    EXPECT_EQ(U16(pic.Data, 10), 1u);    // left column
    EXPECT_EQ(U16(pic.Data, 12), 512u);  // its offset
    EXPECT_EQ(U16(pic.Data, 18), 3u);    // right column
    EXPECT_EQ(U16(pic.Data, 20), 512u);
    EXPECT_EQ(U16(pic.Data, 14), 2u);  // top row
    ASSERT_EQ(imdata.size(), 3u);  // the background's and the two pictures'
    // The picture's 5000 bytes are split: the first record holds an 8-byte header and 2068 bytes
    // of data, then two continuations carry 2068 and 864, and 2068 + 2068 + 864 = 5000.
    EXPECT_EQ(imdata[2].Data.size(), 2076u);
    EXPECT_EQ(U32(imdata[2].Data, 4), 5000u);
    ASSERT_GE(cont.size(), 2u);
    EXPECT_EQ(cont[cont.size() - 2].Data.size(), 2068u);
    EXPECT_EQ(cont.back().Data.size(), 864u);
    // In the order drawn, the line, rectangle, ellipse and polygon have kinds 1, 2, 3 and 9.
    EXPECT_EQ(U16(objs[3].Data, 4), 1u);
    EXPECT_EQ(U16(objs[4].Data, 4), 2u);
    EXPECT_EQ(U16(objs[5].Data, 4), 3u);
    EXPECT_EQ(U16(objs[6].Data, 4), 9u);
    EXPECT_EQ(objs[6].Data.size(), 66u);
    ASSERT_EQ(coords.size(), 1u);
    ASSERT_EQ(coords[0].Data.size(), 16u) << "a filled triangle lists 4 points";
    // The list closes the polygon: its last point repeats the first.
    EXPECT_EQ(coords[0].Data.substr(12, 4), coords[0].Data.substr(0, 4));

    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    EXPECT_EQ(ReadWithXlrd(f), "Sheet1!0,0='Name'\nSheet1!1,0='Ann'\n");
    ASSERT_EQ(checkers::MissingReaders({"soffice"}), "");
    const std::string folder = checkers::TempFolder("xls-lo");
    checkers::WriteBytes(folder + "/drawing.xls", f);
    const std::string csv = checkers::LibreOfficeConvert(folder + "/drawing.xls", "csv", folder);
    ASSERT_FALSE(csv.empty()) << "LibreOffice did not open the workbook";
    EXPECT_EQ(checkers::ReadBytes(csv).substr(0, 9), "Name\nAnn\n");
    // The drawing objects show: a red rectangle and a blue ellipse.
    const std::string pdf = checkers::LibreOfficeConvert(folder + "/drawing.xls", "pdf", folder);
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(checkers::MissingReaders({"pdftoppm"}), "");
    checkers::Run("pdftoppm -r 60 -f 1 -l 1 -png '" + pdf + "' '" + folder + "/p'");
    QImage page((folder + "/p-1.png").c_str());
    ASSERT_FALSE(page.isNull());
    int red = 0, blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb px = page.pixel(x, y);
            // A pixel counts as red, or blue below, only when that channel is above 200 and the
            // other two are below 60.
            red += qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60;
            blue += qBlue(px) > 200 && qRed(px) < 60 && qGreen(px) < 60;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    checkers::RemoveTree(folder);
}

TEST(ExcelWriter, MetafilePicturesGoInTheOlderMetafileForm) {
    TMemExcel e;
    e.SetItemsToRender(deAllItems);
    e.BeginDoc();
    e.At(0, 0, "Chart");
    TMetafile chart;
    chart.SetWidth(120);
    chart.SetHeight(80);
    {
        TMetafileCanvas c(&chart);
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetColor(clLime);
        c.Rectangle(0, 0, 120, 80);
        c.Brush()->SetColor(clRed);
        c.Ellipse(30, 20, 90, 60);
    }
    e.ImageSettings()->Stretch = true;
    e.DrawImageRect(TdeRect{0, 2 * e.RowHeight(), 240, 2 * e.RowHeight() + 160}, &chart);
    e.EndDoc();
    const std::string f = e.Bytes();
    const std::string book = f.substr(512);
    const Record* bound = nullptr;
    auto globals = Records(book, 0);
    for (const auto& r : globals)
        if (r.Id == 0x0085) bound = &r;
    ASSERT_NE(bound, nullptr);
    std::string data;
    unsigned format = 0;
    std::vector<Record> objs;
    for (const auto& r : Records(book, U32(bound->Data, 0))) {
        if (r.Id == 0x005D) objs.push_back(r);
        if (r.Id == 0x007F) {
            format = U16(r.Data, 0);
            data = r.Data.substr(8);
        }
        // A continuation counts only once the picture data has begun.
        if (r.Id == 0x003C && !data.empty()) data += r.Data;
    }
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(U16(objs[0].Data, 44), 2u) << "the OBJ record names a metafile";
    ASSERT_EQ(format, 2u);
    // Picture header: anisotropic mapping and the frame's right and bottom
    // in hundredths of a millimetre (the picture as placed, 240 x 160
    // pixels), then the older form's own header.
    ASSERT_GT(data.size(), 26u);
    // The header is followed by the metafile itself; the extents come from the placed size at 96
    // pixels per inch, 240 px giving about 6350 and 160 px about 4233.
    EXPECT_EQ(U16(data, 0), 8u);
    EXPECT_NEAR(double(U16(data, 2)), 240 * 2540 / 96.0, 30);
    EXPECT_NEAR(double(U16(data, 4)), 160 * 2540 / 96.0, 30);
    EXPECT_EQ(U16(data, 6), 0u);
    EXPECT_EQ(U16(data, 8), 1u);
    EXPECT_EQ(U16(data, 10), 9u);
    EXPECT_EQ(U16(data, 12), 0x0300u);
    // The metafile's size, read at 14, is counted in 2-byte words, so doubling it must give all
    // the data after the 8-byte header.
    EXPECT_EQ(std::size_t(U32(data, 14)) * 2, data.size() - 8) << "the older form fills the rest";

    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    EXPECT_EQ(ReadWithXlrd(f), "Sheet1!0,0='Chart'\n");
    ASSERT_EQ(checkers::MissingReaders({"soffice"}), "");
    ASSERT_EQ(checkers::MissingReaders({"pdftoppm"}), "");
    const std::string folder = checkers::TempFolder("xls-wmf");
    checkers::WriteBytes(folder + "/chart.xls", f);
    const std::string pdf = checkers::LibreOfficeConvert(folder + "/chart.xls", "pdf", folder);
    ASSERT_FALSE(pdf.empty()) << "LibreOffice did not open the workbook";
    checkers::Run("pdftoppm -r 60 -f 1 -l 1 -png '" + pdf + "' '" + folder + "/p'");
    QImage page((folder + "/p-1.png").c_str());
    ASSERT_FALSE(page.isNull());
    int green = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb px = page.pixel(x, y);
            green += qGreen(px) > 200 && qRed(px) < 60 && qBlue(px) < 60;
            red += qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60;
        }
    EXPECT_GT(green, 200) << "the metafile's green box shows";
    EXPECT_GT(red, 100) << "and the red ellipse on it";
    checkers::RemoveTree(folder);
}

TEST(ExcelWriter, OnlyBmpAndMetafileImageFormats) {
    TMemExcel e;
    std::string message;
    EXPECT_TRUE(e.CheckImageFormat(ifBMP, message));
    EXPECT_TRUE(e.CheckImageFormat(ifMetafile, message));
    EXPECT_FALSE(e.CheckImageFormat(ifJPEG, message));
    EXPECT_EQ(message, "The Excel Engine supports only  BMP and Metafile image formats");
}

// With shapes rendered, a filled box under a text would float over the
// cell and hide it: the text's cell takes the box's fill (xlrd reads it as
// the cell's background) and the box keeps only its outline; a filled box
// without texts keeps its fill.
TEST(ExcelWriter, FilledBoxesGoBehindTheirTexts) {
    TMemExcel e;
    // Only texts and shapes are rendered, so no background picture object is added and the two
    // boxes are the sheet's only objects.
    e.SetItemsToRender(ItemBit(irText) | ItemBit(irShape));
    e.BeginDoc();
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    e.Brush()->SetColor(clSilver);
    e.Rectangle(0, 0, 3 * cw, 2 * rh, true);       // under the heading
    e.Brush()->SetColor(clRed);
    e.Rectangle(0, 5 * rh, cw, 6 * rh, true);      // no text in it
    e.Brush()->SetStyle(bsClear);
    e.At(0.1, 0.2, "Heading");
    e.At(0.1, 3, "Plain");
    e.EndDoc();
    const std::string f = e.Bytes();
    std::vector<Record> objs;
    for (const auto& r : FirstSheetRecords(f))
        if (r.Id == 0x005D) objs.push_back(r);
    ASSERT_EQ(objs.size(), 2u);
    // Byte 36 of an OBJ record holds its fill flag; the box that covers a text loses its fill.
    EXPECT_EQ(static_cast<unsigned char>(objs[0].Data[36]), 0u) << "the box under the heading has no fill";
    EXPECT_EQ(static_cast<unsigned char>(objs[1].Data[36]), 1u) << "the box without texts keeps its fill";

    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd"}), "");
    const std::string folder = checkers::TempFolder("xls-fill");
    checkers::WriteBytes(folder + "/book.xls", f);
    const std::string fills = checkers::Run(
        checkers::Python() +
        " -c \"import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "s = b.sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "  for c in range(s.ncols):\n"
        "    if s.cell_value(r, c) != '':\n"
        "      bg = b.xf_list[s.cell_xf_index(r, c)].background\n"
        "      print(s.cell_value(r, c), bg.fill_pattern, b.colour_map.get(bg.pattern_colour_index))\n\" '" +
        folder + "/book.xls'");
    checkers::RemoveTree(folder);
    // The heading's cell takes pattern 1 in the silver (192, 192, 192) of the box above it, while
    // the text outside any box keeps pattern 0.
    EXPECT_NE(fills.find("Heading 1 (192, 192, 192)"), std::string::npos) << fills;
    EXPECT_NE(fills.find("Plain 0"), std::string::npos) << fills;
}

// A filled triangle shows as a triangle in LibreOffice (not a dot in its
// corner): the red area has the drawn proportions and narrows towards its
// apex.
TEST(ExcelWriter, PolygonsShowTheirShapeInLibreOffice) {
    TMemExcel e;
    WriteRedTriangle(e, [&] { e.At(0, 0, "x"); });
    ASSERT_EQ(checkers::MissingReaders({"soffice", "pdftoppm"}), "");
    const QImage img = checkers::LibreOfficeFirstPage(e.Bytes(), "poly.xls");
    ASSERT_FALSE(img.isNull()) << "LibreOffice did not print the workbook";
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    std::vector<int> widths(std::size_t(img.height()), 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // A pixel counts as red only with red of at least 200 and green and blue of at most
            // 80.
            if (qRed(p) < 200 || qGreen(p) > 80 || qBlue(p) > 80) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
            ++widths[std::size_t(y)];
        }
    ASSERT_GE(bottom, 0) << "no red on the page";
    // The sheet is printed at the office suite's own scale: the size is
    // checked through the figure's proportions.
    EXPECT_GT(right - left, 100);
    EXPECT_GT(bottom - top, 50);
    // The triangle was drawn 200 px wide and 100 px high, so its red area is about twice as wide
    // as it is high.
    EXPECT_NEAR(double(right - left) / std::max(1, bottom - top), 2.0, 0.5);
    const int h = bottom - top;
    // The base lies along the top and the apex at the bottom, so a quarter of the way down the red
    // row is more than 40 pixels wider than three quarters down.
    EXPECT_GT(widths[std::size_t(top + h / 4)], widths[std::size_t(top + 3 * h / 4)] + 40);
}

// Every text of a workbook takes its code page: a Russian sheet name and a
// text box with a Russian line as well as the cells. The text box's record
// carries its text's length in both of its length fields.
TEST(ExcelWriter, SheetNamesAndTextBoxesTakeTheWorkbooksCodePage) {
    TMemExcel e;
    e.SetItemsToRender(deAllItems);
    e.OnNeedSheetName = [](TObject*, std::string& name, Integer) { name = "Оценки: 7А"; };
    e.BeginDoc();
    e.At(0, 0, "Иванова");
    e.TextBox(TdeRect{0, 100, 200, 160}, "Примечание", haLeft, vaTop);
    e.EndDoc();
    // The Cyrillic texts make the engine use code page 1251 for the whole workbook.
    EXPECT_EQ(e.CodePage(), 1251);
    const std::vector<Record> sheet = FirstSheetRecords(e.Bytes());
    const std::string note = "\xCF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5";  // "Примечание" in Windows-1251
    bool box = false;
    for (const Record& r : sheet)
        if (r.Id == 0x005D && U16(r.Data, 4) == 6) {
            box = true;
            // Kind 6 is the text box. Its record is 86 bytes plus the text, with the text at 70
            // and its length both at 44 and at 78 + length.
            ASSERT_EQ(r.Data.size(), 86u + note.size());
            EXPECT_EQ(U16(r.Data, 44), note.size());
            EXPECT_EQ(r.Data.substr(70, note.size()), note);
            EXPECT_EQ(U16(r.Data, 78 + note.size()), note.size());
        }
    EXPECT_TRUE(box);
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    // The ':' in the sheet name becomes '_', as in other sheet names.
    EXPECT_EQ(ReadWithXlrd(e.Bytes()), "Оценки_ 7А!0,0='Иванова'\n");
}
