/*
 * Declares TVzVSFWriter, a TBaseReport whose overrides turn canvas, text, state and page calls
 * into snapshot records. Private writers gather the bytes in buffer_ before they reach out_.
 * StreamMode decides what out_ is: the caller's Stream, memory_, or ownedStream_ opened for
 * FileName. Font, brush and pen records go through the Write*Records helpers, which keep the last
 * written values in the written* fields. A page's forward link and the header's page count are
 * known only later, so their positions are kept and filled in with PatchInt32.
 */
#pragma once
// The snapshot writer: the report canvas whose every drawing call and state
// change becomes a record of the report snapshot stream. The stream holds a
// header, then one page record per output page (chained both ways by
// absolute positions) with its state and drawing records. Numbers are
// little-endian; lengths and positions are inches as single-precision
// reals; texts carry a one- or two-byte length.

#include <map>
#include <memory>
#include <string>

#include "platform/core/Streams.h"
#include "report/BaseReport.h"

// Record codes of the snapshot stream.
namespace vsf {
// Each record begins with one of these bytes. Drawing and text codes lie below 40, brush codes
// from 40, font codes from 50, pen codes from 70 and page control from 80. A reader expects
// NewPage to open every page record and EndPage to be its last byte. It refuses any other code
// with an error that names it.
enum : Byte {
    Arc = 1, BrushCopy = 2, Chord = 3, CopyRect = 4, Draw = 5, DrawFocusRect = 6, Ellipse = 7, FillRect = 8,
    FloodFill = 9, FrameRect = 10, LineTo = 11, MoveTo = 12, Pie = 13, Polygon = 14, PolyLine = 15,
    PrintBitmap = 16, PrintBitmapRect = 17, Rectangle = 18, TabRectangle = 19, RoundRect = 20, StretchDraw = 21,
    TextRect = 22, CenterText = 23, LeftText = 24, RightText = 25, BKMode = 26, BKColor = 27, ScaleX = 28,
    ScaleY = 29, PrintData = 30, PrintDataStream = 31, BlockTextOld = 32, BlockText = 33, TransparentPrefix = 34,
    FrameMode = 35, PrintImageRect = 36, Variable = 37, Hyperlink = 38, Brush = 40, BrushColor = 41,
    BrushStyle = 42, BrushBitmap = 43, Font = 50, FontName = 51, FontColor = 52, FontPitch = 53, FontHeight = 54,
    FontBold = 55, FontUnderline = 56, FontItalic = 57, FontStrikeout = 58, FontSuperscript = 59,
    FontSubscript = 60, FontRotation = 61, FontAlign = 62, FontCharset = 63, Pen = 70, PenColor = 71, PenMode = 72,
    PenStyle = 73, PenWidth = 74, NewPage = 80, EndPage = 82, ResetLineHeight = 83, AllowPreviewOnly = 84,
    AllowPrinterOnly = 85, AllowAll = 86, Orientation = 87, Bin = 88
};
// Written into the header right after the one-byte marker, as a 16-bit number. Readers choose the
// text length encoding from it and accept the two-byte form only from version 2016 on.
inline constexpr SmallInt StreamVersion = 5130;
// A two-byte length has its top two bits set, so its first byte is 192 or more. 0xC000 plus 16383
// is 0xFFFF, the largest value that form holds.
inline constexpr int MaxTextLength = 16383;
inline constexpr int VariableCapacity = 128;
}  // namespace vsf

// The sample measured for a font's reference width.
inline constexpr const char* FontWidthSample =
    "abcdefg hijklmnop qrstuv wxyz ABCDEFG HIJKLMNOP QRSTUV WXYZ 0123456789";

class TReplacingFileStream;

// Driven by setting StreamMode and its target, assigning OnPrint and calling Execute. Drawing in
// OnPrint lands on the current page, and NewPage closes it and opens the next, so a run of n pages
// calls NewPage n-1 times.
class TVzVSFWriter : public TBaseReport {
public:
    explicit TVzVSFWriter(TComponent* owner);
    ~TVzVSFWriter() override;

    // smMemory writes into memory_, which outlives the run and is read through MemoryStream;
    // smUser writes into Stream.
    TStreamMode StreamMode = smMemory;
    std::string FileName;
    TAccuracyMethod AccuracyMethod = amAppearance;
    // The stream for smUser; written from position 0 and must be empty.
    TStream* Stream = nullptr;
    // The memory stream of an smMemory run, kept after the run.
    TMemoryStream* MemoryStream() const { return memory_.get(); }

    int GetOutputKind() override { return 2; }
    TCanvas* GetCanvas() override;
    void FontChanged() override;
    void HyperlinkChanged() override;
    void PrintCenterInch(const std::string& text, double x) override;
    void PrintLeftInch(const std::string& text, double x) override;
    void PrintRightInch(const std::string& text, double x) override;
    void PrintBlockInch(const std::string& text, double x, double width) override;
    void SetFrameMode(Byte mode) override;
    void SetBKColor(TColor color) override;
    void SetScaleX(double p) override;
    void SetScaleY(double p) override;
    void SetTextBKMode(TBKMode mode) override;
    void SetOrientation(TOrientation o) override;
    void Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void Ellipse(double x1, double y1, double x2, double y2) override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void TabRectangle(double x1, double y1, double x2, double y2) override;
    void RoundRect(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void PolyLine(const std::vector<TPoint>& points) override;
    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void DrawFocusRect(const TRect& r) override;
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) override;
    void TextRect(const TRect& r, double x, double y, const std::string& text) override;
    void FloodFill(double x, double y, TColor color, TCanvas::TFillStyle style) override;
    void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) override;
    void Draw(double x, double y, TGraphic* graphic) override;
    void StretchDraw(const TRect& r, TGraphic* graphic) override;
    void PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) override;
    void PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) override;
    void PrintImageRect(double x1, double y1, double x2, double y2, TStream* imageStream,
                        const std::string& imageType) override;
    void PrintData(const std::string& data) override;
    void PrintDataStream(TStream* stream, Int64 count) override;
    void AllowPreviewOnly() override;
    void AllowPrinterOnly() override;
    void AllowAll() override;
    void RegisterGraphic(int n) override;
    void ReuseGraphic(int n) override;
    void UnregisterGraphic(int n) override;
    void BeginDoc() override;
    void EndDoc() override;
    void NewPage() override;
    void AbortPage() override;
    void SelectBin(const std::string& name) override;
    void ResetLineHeight() override;
    // Returns a marker text to print in place of the value. Playback substitutes the value given
    // to SetPIVar for that name, and a value that contains its own marker is expanded without
    // looping.
    std::string PIVar(const std::string& name) override;
    void SetPIVar(const std::string& name, const std::string& value) override;
    void SetBrush(TColor color, TBrushStyle style, TBitmap* bitmap) override;

private:
    // Output primitives (through the 16 KB buffer).
    void WriteBuf(const void* data, size_t count);
    void Flush();
    // PatchInt32 writes into bytes already sent, at an absolute position. This is how a page's
    // forward link and the header's page count get their values once later pages exist.
    Int64 WritePos() const;
    void WriteByte(Byte b) { WriteBuf(&b, 1); }
    void WriteBool(bool b) { WriteByte(b ? 1 : 0); }
    void WriteInt16(SmallInt v);
    void WriteInt32(std::int32_t v);
    // Narrows to four bytes, so values such as 1.25 or 1.5 are stored exactly and can be found as
    // floats in the written bytes.
    void WriteReal(double v);
    void WriteText(const std::string& text);
    // A position in user units, with origin and scale.
    void WriteXY(double x, double y);
    void WriteDevicePoint(int x, int y);
    void WriteDeviceRect(const TRect& r);
    void WriteGraphic(TGraphic* graphic);
    void PatchInt32(Int64 position, std::int32_t value);
    bool BeginRecord();
    bool StateWritable();
    void WriteHeader();
    void PageStart();
    // Readers follow the forward links and stop at a page whose link is not positive, so the last
    // page's link must not point onward.
    void PageEnd(bool last);
    void WriteFontRecords(bool force);
    void WriteBrushRecords(bool force);
    void WritePenRecords(bool force);
    void WriteTextRecord(Byte code, const std::string& text, double x, double width);
    void WriteVariableRecord(const std::string& name, Byte capacity, Byte length, const std::string& data);
    void HookCanvas();
    void UnhookCanvas();

    std::unique_ptr<TMemoryStream> memory_;
    std::unique_ptr<TStream> ownedStream_;
    // The owned stream when it replaces FileName on a successful end.
    TReplacingFileStream* replacing_ = nullptr;
    TStream* out_ = nullptr;
    std::string buffer_;
    bool suppress_ = false;
    bool force_ = false;
    bool hasWrittenFont_ = false;
    TSaveFont writtenFont_;
    bool hasWrittenBrush_ = false;
    TColor writtenBrushColor_ = 0;
    TBrushStyle writtenBrushStyle_ = bsSolid;
    bool writtenBrushBitmap_ = false;
    bool hasWrittenPen_ = false;
    TColor writtenPenColor_ = 0;
    TPenMode writtenPenMode_ = pmCopy;
    TPenStyle writtenPenStyle_ = psSolid;
    int writtenPenWidth_ = 1;
    // Records written after AllowPreviewOnly reach only preview playback, and those after
    // AllowPrinterOnly reach only printers, until AllowAll restores both.
    Byte allowState_ = vsf::AllowAll;
    // A reader checks that each page's backward link equals the previous page record's position,
    // and that the first page's backward link is 0.
    Int64 prevPagePos_ = 0, nextLinkPos_ = 0, pageCountPos_ = 0, pageRecordPos_ = 0;
    struct PageMark {
        Int64 RecordPos, NextLinkPos, PrevPagePos;
    };
    std::vector<PageMark> pages_;
    std::int32_t graphicSlots_[10] = {};
    std::int32_t lastGraphicPos_ = 0, reusePos_ = 0;
    std::map<std::string, std::int32_t> variables_;  // upper-cased name
    std::unique_ptr<TVPRenderDevice> renderDevice_;
    std::function<void(TGraphicsObject*)> prevPenChange_, prevBrushChange_;
    bool canvasHooked_ = false;
};
