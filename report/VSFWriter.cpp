/*
 * Writes a report as a binary record stream, a header followed by one chained record per page,
 * each page holding the drawing, text and state records the report engine produces through the
 * overridden canvas and print methods. Bytes collect in a small buffer before reaching the output
 * stream. Positions that are unknown when a record is written (page count, next-page links,
 * late-bound values) are left as placeholders and patched in place later. The expected order is
 * BeginDoc, which writes the header and opens page 1, then NewPage or AbortPage for each page, and
 * finally EndDoc, which closes the last page, fills the page count and commits or copies the file.
 * Pen, brush and font changes are caught through canvas change handlers and written only where
 * they differ from the last written state.
 */
#include "report/VSFWriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/gui/Icon.h"
#include "platform/gui/Metafile.h"
#include "platform/core/DateTime.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/core/UiQueue.h"
#include "report/FormatCodes.h"

namespace {

// Writes smaller than this are gathered in buffer_; larger ones go to the stream directly, so the
// buffer never grows past this size.
constexpr size_t BufferSize = 16384;

// Variable names are stored under this upper-cased key, so PIVar and SetPIVar find the same entry
// whatever the case of the name.
std::string UpperName(const std::string& s) { return AnsiUpperCase(s); }

// A new, empty file "RV....tmp" in the system's temporary folder.
std::string NewTempFileName() {
    std::error_code ec;
    // When the system cannot report its temporary folder, the error code is set and "/tmp" is used
    // instead of throwing.
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::random_device rd;
    // Each attempt picks a random four-hex-digit name and takes the first one not present; after
    // 100 names that all exist it gives up with EFCreateError.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "RV" + IntToHex(int(rd() & 0xFFFF), 4) + ".tmp";
        std::filesystem::path p = dir / name;
        if (!std::filesystem::exists(p)) return p.string();
    }
    throw EFCreateError("Cannot create a temporary file in " + dir.string());
}

}  // namespace

TVzVSFWriter::TVzVSFWriter(TComponent* owner) : TBaseReport(owner) {}

// Handlers are restored before the device pointer is cleared, because UnhookCanvas needs
// OutputDevice() to reach the canvas; the device itself is not released here.
TVzVSFWriter::~TVzVSFWriter() {
    UnhookCanvas();
    if (fontHooked_) UnhookFontChange();
    outputDevice_ = nullptr;
}

// Pen and brush state records and the change handlers all work on this canvas of the current
// output device.
TCanvas* TVzVSFWriter::GetCanvas() { return OutputDevice()->GetCanvas(); }

// ------------------------------------------------------------------ output

void TVzVSFWriter::Flush() {
    // Nothing is written when there is no output stream, but the buffer is cleared either way, so
    // buffered bytes are dropped rather than kept.
    if (!buffer_.empty() && out_) out_->WriteBuffer(buffer_.data(), Integer(buffer_.size()));
    buffer_.clear();
}

// While suppress_ is set, every write is silently discarded. For example, with 16000 bytes
// buffered, a 500-byte write first flushes the 16000 and then buffers the 500; a 20000-byte write
// flushes and then goes straight to the stream.
void TVzVSFWriter::WriteBuf(const void* data, size_t count) {
    if (suppress_ || count == 0 || !out_) return;
    if (buffer_.size() + count > BufferSize) Flush();
    if (count > BufferSize)
        out_->WriteBuffer(data, Integer(count));
    else
        buffer_.append(static_cast<const char*>(data), count);
}

// The logical end of the output, meaning the stream size plus what is still buffered. Record
// positions and placeholders are taken from this value, so it assumes the stream is written only
// at its end.
Int64 TVzVSFWriter::WritePos() const { return out_ ? out_->Size() + Int64(buffer_.size()) : 0; }

// Low byte first; WriteInt32 and PatchInt32 use the same little-endian order.
void TVzVSFWriter::WriteInt16(SmallInt v) {
    Byte b[2] = {Byte(v & 0xFF), Byte((v >> 8) & 0xFF)};
    WriteBuf(b, 2);
}

void TVzVSFWriter::WriteInt32(std::int32_t v) {
    std::uint32_t u = std::uint32_t(v);
    Byte b[4] = {Byte(u), Byte(u >> 8), Byte(u >> 16), Byte(u >> 24)};
    WriteBuf(b, 4);
}

// Reals are narrowed to single precision and stored as the four bytes of the float, through
// WriteInt32's byte order.
void TVzVSFWriter::WriteReal(double v) {
    float f = float(v);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    WriteInt32(std::int32_t(u));
}

void TVzVSFWriter::WriteText(const std::string& text) {
    // Texts beyond the longest storable length are cut, never split inside
    // a character.
    std::string s = text;
    // A byte of the form 10xxxxxx is a UTF-8 continuation byte; the cut point moves back until it
    // sits on the first byte of a character, so the kept text ends on a whole character.
    if (s.size() > size_t(vsf::MaxTextLength)) {
        size_t n = vsf::MaxTextLength;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.resize(n);
    }
    // Lengths under 192 take one byte. Longer ones take two bytes, high byte first, after adding
    // 0xC000: a 300-byte text gives 0xC12C, written as 0xC1 0x2C, so the first byte is 192 or
    // more.
    if (s.size() < 192) {
        WriteByte(Byte(s.size()));
    } else {
        unsigned v = 0xC000u + unsigned(s.size());
        Byte b[2] = {Byte(v >> 8), Byte(v & 0xFF)};
        WriteBuf(b, 2);
    }
    WriteBuf(s.data(), s.size());
}

// Report units become inches, the origin is added and the scale is applied as a percentage: x at 2
// inches with origin 0.5 and scale 50 becomes (2 + 0.5) * 50 / 100 = 1.25.
void TVzVSFWriter::WriteXY(double x, double y) {
    WriteReal((UnitsToInchesX(x) + originX_) * scaleX_ / 100);
    WriteReal((UnitsToInchesY(y) + originY_) * scaleY_ / 100);
}

// Device pixels are turned into inches through the resolution read in BeginDoc, then shifted by
// the unprintable margin; at 600 dpi with a 0.25 inch left margin, x = 300 becomes 0.75.
void TVzVSFWriter::WriteDevicePoint(int x, int y) {
    WriteReal(double(x) / xdpi_ + leftWaste_);
    WriteReal(double(y) / ydpi_ + topWaste_);
}

void TVzVSFWriter::WriteDeviceRect(const TRect& r) {
    WriteDevicePoint(r.Left, r.Top);
    WriteDevicePoint(r.Right, r.Bottom);
}

void TVzVSFWriter::WriteGraphic(TGraphic* graphic) {
    // Type codes are 1 bitmap, 2 metafile, 3 icon and 4 anything else, including a null graphic,
    // which is then written as a zero-length payload.
    Byte type = dynamic_cast<TBitmap*>(graphic)     ? 1
                : dynamic_cast<TMetafile*>(graphic) ? 2
                : dynamic_cast<TIcon*>(graphic)     ? 3
                                                    : 4;
    // After ReuseGraphic, only a reference is written: the type plus 128 and the stored position
    // of an earlier payload. The request is used up, so the next graphic is written in full again.
    if (reusePos_ != 0) {
        WriteByte(Byte(type + 128));
        WriteInt32(reusePos_);
        reusePos_ = 0;
        return;
    }
    std::vector<std::uint8_t> data = graphic ? graphic->SaveToBytes() : std::vector<std::uint8_t>{};
    WriteByte(type);
    // The position of the size field, not of the type byte; RegisterGraphic copies this value into
    // a slot for later reuse.
    lastGraphicPos_ = std::int32_t(WritePos());
    WriteInt32(std::int32_t(data.size()));
    WriteBuf(data.data(), data.size());
}

// Flushes so the target bytes are in the stream, overwrites four bytes at the given position, then
// seeks back to the end so later writes append. The position must lie inside bytes already
// written.
void TVzVSFWriter::PatchInt32(Int64 position, std::int32_t value) {
    Flush();
    Int64 end = out_->Size();
    out_->SetPosition(position);
    std::uint32_t u = std::uint32_t(value);
    Byte b[4] = {Byte(u), Byte(u >> 8), Byte(u >> 16), Byte(u >> 24)};
    out_->WriteBuffer(b, 4);
    out_->SetPosition(end);
}

// Every drawing and text method starts here; false means the current page is outside the selection
// or output is invalid, and the record is skipped.
bool TVzVSFWriter::BeginRecord() {
    CheckPrinting();
    return !GetOutputInvalid();
}

// State records (pen, brush, font, scale and the like) need an open document with a stream and a
// page that is being kept; otherwise they are dropped and only the base class state changes.
bool TVzVSFWriter::StateWritable() { return printing_ && out_ && !pageInvalid_; }

// ------------------------------------------------------------------ header

void TVzVSFWriter::WriteHeader() {
    // Without a printer or its settings, fixed fallback values are written for the bin, copies,
    // paper size and paper dimensions.
    TVpPrinterDevice* printer = NoPrinter() ? nullptr : GetPrinterDevice();
    TPrinterSettings* dm = printer ? printer->GetDevMode() : nullptr;
    WriteByte('Z');
    WriteInt16(vsf::StreamVersion);
    WriteText(Title);
    // The total page count is not known yet: four zero bytes are reserved here and EndDoc patches
    // them with totalPages_.
    pageCountPos_ = WritePos();
    WriteInt32(0);
    WriteInt32(FirstPage);
    WriteInt32(LastPage);
    WriteReal(PageWidthIn());
    WriteReal(PageHeightIn());
    WriteReal(leftWaste_);
    WriteReal(rightWaste_);
    WriteReal(topWaste_);
    WriteReal(bottomWaste_);
    WriteByte(Byte(appliedOrientation_));
    WriteInt16(SmallInt(dm ? dm->DefaultSource : 265));
    WriteBool(Collate());
    WriteByte(Byte(Duplex()));
    WriteInt16(SmallInt(dm ? dm->Copies : 1));
    WriteInt16(SmallInt(dm ? dm->PaperSize : 1));
    WriteInt16(SmallInt(dm ? dm->PaperWidth : 0));
    WriteInt16(SmallInt(dm ? dm->PaperLength : 0));
    WriteText(outputName_);
}

// ------------------------------------------------------------------- pages

void TVzVSFWriter::PageStart() {
    // Pages outside the selection get no record at all, so the chain links only pages that are
    // kept.
    if (pageInvalid_) return;
    // Everything before the page must already be in the stream, because AbortPage drops buffer_
    // and truncates the stream at the record start; buffered bytes of the previous page would
    // otherwise be lost.
    Flush();
    Int64 p = WritePos();
    pageRecordPos_ = p;
    Int64 prev = prevPagePos_;
    WriteByte(vsf::NewPage);
    // Back link to the previous page record, 0 for the first page. The forward link follows at p +
    // 5 (one code byte plus these four) and is filled by PageEnd.
    WriteInt32(std::int32_t(prevPagePos_));
    prevPagePos_ = p;
    Flush();
    nextLinkPos_ = p + 5;
    // Marks are kept so AbortPage can restore the stream end, the back link and the forward link
    // of the page before.
    pages_.push_back({p, nextLinkPos_, prev});
    TVpPrinterDevice* printer = NoPrinter() ? nullptr : GetPrinterDevice();
    TPrinterSettings* dm = printer ? printer->GetDevMode() : nullptr;
    WriteInt32(0);
    WriteInt32(totalPages_);
    WriteReal(PageWidthIn());
    WriteReal(PageHeightIn());
    WriteByte(Byte(appliedOrientation_));
    WriteInt16(SmallInt(dm ? dm->DefaultSource : 512));
    // Each page begins with the complete pen, brush, font, scale and background state, so a reader
    // can start at any page without replaying earlier ones.
    force_ = true;
    WriteBrushRecords(true);
    WriteFontRecords(true);
    WritePenRecords(true);
    WriteByte(vsf::ScaleX);
    WriteReal(scaleX_);
    WriteByte(vsf::ScaleY);
    WriteReal(scaleY_);
    WriteByte(vsf::BKMode);
    WriteByte(Byte(textBKMode_));
    WriteByte(vsf::BKColor);
    WriteInt32(bkColor_);
    // Each known late-bound value is repeated on the page as a four-byte record holding its stored
    // position, with 254 in the length byte in place of a text length.
    for (const auto& [name, pos] : variables_) {
        std::string data(4, '\0');
        std::uint32_t u = std::uint32_t(pos);
        for (int i = 0; i < 4; ++i) data[i] = char(Byte(u >> (8 * i)));
        WriteVariableRecord(name, 4, 254, data);
    }
    force_ = false;
}

void TVzVSFWriter::PageEnd(bool last) {
    // The forward link of the last kept page is patched with the current end of the stream, or 0
    // for the last page. While skipped pages write nothing, it keeps pointing to where the next
    // record begins.
    if (!pageInvalid_) WriteByte(vsf::EndPage);
    if (nextLinkPos_ != 0) {
        Flush();
        PatchInt32(nextLinkPos_, last ? 0 : std::int32_t(WritePos()));
    }
}

void TVzVSFWriter::NewPage() {
    // The closing steps of the old page (footer, end handlers, end record) must come before the
    // base class moves to the next page, and the new page's record must exist before its start
    // handlers and header draw on it.
    DoPrintFooter();
    RunPageEndHandlers();
    PageEnd(false);
    // Anything the base class would write while switching pages is dropped; the flag is cleared
    // again even when it throws.
    suppress_ = true;
    try {
        TBaseReport::NewPage();
        if (!NoPrinter()) UpdateDeviceMetrics();
    } catch (...) {
        suppress_ = false;
        throw;
    }
    suppress_ = false;
    if (!pageInvalid_) ++totalPages_;
    PageStart();
    RunPageStartHandlers();
    DoNewPage();
    if (columns_ > 1) DoNewColumn();
    DoPrintHeader();
}

void TVzVSFWriter::AbortPage() {
    // Validity is read before the base call, which may change it; a page that was already invalid
    // wrote nothing and there is nothing to take back.
    bool wasValid = !pageInvalid_;
    TBaseReport::AbortPage();
    if (!wasValid || pages_.empty()) return;
    // Take the page back: the stream returns to the start of its record and
    // the chain to the page before it.
    PageMark mark = pages_.back();
    pages_.pop_back();
    buffer_.clear();
    // Truncating works because PageStart flushed everything before the record, so only this page's
    // bytes lie past RecordPos.
    out_->SetSize(mark.RecordPos);
    out_->SetPosition(mark.RecordPos);
    prevPagePos_ = mark.PrevPagePos;
    // The page before becomes the one whose forward link the next PageEnd patches.
    nextLinkPos_ = pages_.empty() ? 0 : pages_.back().NextLinkPos;
    --totalPages_;
    hLines_.clear();
    vLines_.clear();
    // Nothing may point into the discarded bytes: late-bound values and
    // graphics written on the page are forgotten.
    for (auto it = variables_.begin(); it != variables_.end();)
        it = std::abs(Int64(it->second)) >= mark.RecordPos ? variables_.erase(it) : std::next(it);
    for (auto& slot : graphicSlots_)
        if (slot >= mark.RecordPos) slot = 0;
    if (lastGraphicPos_ >= mark.RecordPos) lastGraphicPos_ = 0;
    if (reusePos_ >= mark.RecordPos) reusePos_ = 0;
}

// --------------------------------------------------------------- document

void TVzVSFWriter::BeginDoc() {
    // All per-document state is reset here, so a writer can produce several documents one after
    // another.
    CheckNotPrinting();
    ReportDateTime = Now();
    allowState_ = vsf::AllowAll;
    allowedKinds_ = 0x1F;
    currentPage_ = 0;
    totalPages_ = 0;
    prevPagePos_ = nextLinkPos_ = pageCountPos_ = 0;
    pages_.clear();
    variables_.clear();
    std::fill(std::begin(graphicSlots_), std::end(graphicSlots_), 0);
    lastGraphicPos_ = reusePos_ = 0;
    aborted_ = false;
    hasWrittenFont_ = hasWrittenBrush_ = hasWrittenPen_ = false;
    DoBeforePrint();

    memory_.reset();
    replacing_ = nullptr;
    ownedStream_.reset();
    out_ = nullptr;
    // smMemory keeps the output in memory (copied to FileName at EndDoc when one is given), smFile
    // writes through a replacing file stream, smUser writes to the caller's Stream from position
    // 0, and smTempFile creates a new temporary file and stores its name in FileName.
    switch (StreamMode) {
        case smMemory:
            memory_ = std::make_unique<TMemoryStream>();
            out_ = memory_.get();
            break;
        case smFile: {
            // Written beside the file and put in its place when whole.
            auto file = std::make_unique<TReplacingFileStream>(FileName);
            replacing_ = file.get();
            ownedStream_ = std::move(file);
            out_ = ownedStream_.get();
            break;
        }
        case smUser:
            // smUser requires the caller to have assigned Stream before BeginDoc.
            if (!Stream) RaiseReportError(Trans("StreamMode is smUser but Stream is nil"));
            out_ = Stream;
            out_->SetPosition(0);
            break;
        case smTempFile:
            FileName = NewTempFileName();
            ownedStream_ = std::make_unique<TFileStream>(FileName, fmCreate);
            out_ = ownedStream_.get();
            break;
    }
    buffer_.clear();
    buffer_.reserve(BufferSize);

    // Device: the printer measures text unless there is none or another
    // device was given.
    if (NoPrinter() || outputDevice_) {
        if (!outputDevice_) {
            renderDevice_ = std::make_unique<TVPRenderDevice>();
            outputDevice_ = renderDevice_.get();
        }
    } else {
        GetPrinterDevice()->SetContextKind(1);
    }
    // Margins are applied before the header reads the page size and waste values; the resolution
    // is read first because device coordinates and pen widths are divided by it.
    ReapplyMargins();
    printing_ = true;
    xdpi_ = OutputDevice()->GetXDPI();
    ydpi_ = OutputDevice()->GetYDPI();
    WriteHeader();
    // The header is the only thing written before this; the drawing state reset that follows
    // produces no records, because PageStart writes the full state anyway.
    suppress_ = true;

    hLines_.clear();
    vLines_.clear();
    HookFontChange();
    HookCanvas();
    PushTabs();
    ResetDrawingState();
    PopTabs();
    fontCache_.clear();
    fontDirty_ = true;

    currentPage_ = 1;
    // Page 1 is kept only when it lies in the page selection and the report was not aborted, for
    // instance by a before-print handler.
    pageInvalid_ = !(PageInSelection(1) && !aborted_);
    if (!pageInvalid_) ++totalPages_;
    UpdateStatus();
    suppress_ = false;
    PageStart();
    if (!aborted_) {
        RunPageStartHandlers();
        DoNewPage();
        DoPrintHeader();
    }
}

void TVzVSFWriter::EndDoc() {
    if (!printing_) RaiseReportError(Trans("Invalid method call.  ReportPrinter is not printing."));
    // An abort raised by the footer or end handlers is swallowed and the document is closed
    // normally. Any other error closes the document through a second call with aborted_ set, which
    // skips these handlers, and is then rethrown.
    try {
        if (!aborted_) {
            DoPrintFooter();
            RunPageEndHandlers();
        }
    } catch (const EReportAbort&) {
    } catch (...) {
        // The document is still closed; the error goes on afterwards.
        std::exception_ptr error = std::current_exception();
        try {
            aborted_ = true;
            EndDoc();
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    // Errors while finishing the file are held until the cleanup below has run, so hooks, devices
    // and streams are released on every path and the first error is rethrown last.
    std::exception_ptr error;
    try {
        if (out_) {
            PageEnd(true);
            // Fills the header's page count now that every page is known; the forward link of the
            // last page was set to 0 just before.
            PatchInt32(pageCountPos_, totalPages_);
            Flush();
            if (replacing_) replacing_->Commit();
        }
    } catch (...) {
        error = std::current_exception();
    }
    buffer_.clear();
    buffer_.shrink_to_fit();
    UnhookCanvas();
    UnhookFontChange();
    fontCache_.clear();
    hLines_.clear();
    vLines_.clear();
    if (renderDevice_) {
        outputDevice_ = nullptr;
        renderDevice_.reset();
    }
    try {
        // The memory copy is written to FileName only when finishing the stream succeeded, again
        // through a replacing stream that is committed once the copy is complete.
        if (!error && StreamMode == smMemory && memory_ && !FileName.empty()) {
            TReplacingFileStream file(FileName);
            memory_->SetPosition(0);
            file.CopyFrom(*memory_, 0);
            file.Commit();
        }
    } catch (...) {
        error = std::current_exception();
    }
    replacing_ = nullptr;
    ownedStream_.reset();
    out_ = nullptr;
    printing_ = false;
    DoAfterPrint();
    if (error) std::rethrow_exception(error);
}

// ------------------------------------------------------------ state records

void TVzVSFWriter::HookCanvas() {
    // Hooking twice would store this writer's own handlers as the previous ones, and each change
    // would then call itself without end.
    if (canvasHooked_) return;
    TCanvas* canvas = GetCanvas();
    prevPenChange_ = canvas->Pen()->OnChange;
    prevBrushChange_ = canvas->Brush()->OnChange;
    // Handlers installed earlier still run first; then only the pen or brush fields that differ
    // from the last written state are recorded.
    canvas->Pen()->OnChange = [this](TGraphicsObject* s) {
        if (prevPenChange_) prevPenChange_(s);
        WritePenRecords(false);
    };
    canvas->Brush()->OnChange = [this](TGraphicsObject* s) {
        if (prevBrushChange_) prevBrushChange_(s);
        WriteBrushRecords(false);
    };
    canvasHooked_ = true;
}

void TVzVSFWriter::UnhookCanvas() {
    if (!canvasHooked_) return;
    TVPBaseDevice* device = OutputDevice();
    // Without a device the canvas is gone, and only the saved handlers are forgotten.
    if (device) {
        device->GetCanvas()->Pen()->OnChange = prevPenChange_;
        device->GetCanvas()->Brush()->OnChange = prevBrushChange_;
    }
    prevPenChange_ = prevBrushChange_ = nullptr;
    canvasHooked_ = false;
}

void TVzVSFWriter::FontChanged() {
    TBaseReport::FontChanged();
    // While fontAssigning_ is set, font changes update only the base class and no records are
    // written.
    if (!fontAssigning_) WriteFontRecords(false);
}

void TVzVSFWriter::WriteFontRecords(bool force) {
    if (!StateWritable()) return;
    const TSaveFont& f = font_;
    const TSaveFont& w = writtenFont_;
    // With force or before any font has been written, every field is recorded; otherwise only the
    // changed ones are.
    bool all = force || !hasWrittenFont_;
    // Name, pitch, charset and style changes set this flag, because they change the text widths,
    // so the height record with its reference width is written again.
    bool major = false;
    if (all || f.Name != w.Name) {
        WriteByte(vsf::FontName);
        WriteText(f.Name);
        major = true;
    }
    if (all || f.Color != w.Color) {
        WriteByte(vsf::FontColor);
        WriteInt32(f.Color);
    }
    if (all || f.Pitch != w.Pitch) {
        WriteByte(vsf::FontPitch);
        WriteByte(Byte(f.Pitch));
        major = true;
    }
    if (all || f.CharSet != w.CharSet) {
        WriteByte(vsf::FontCharset);
        WriteByte(f.CharSet);
        major = true;
    }
    auto flag = [&](Byte code, bool a, bool b) {
        if (all || a != b) {
            WriteByte(code);
            WriteBool(a);
            major = true;
        }
    };
    flag(vsf::FontBold, f.Bold, w.Bold);
    flag(vsf::FontItalic, f.Italic, w.Italic);
    flag(vsf::FontUnderline, f.Underline, w.Underline);
    flag(vsf::FontStrikeout, f.Strikeout, w.Strikeout);
    flag(vsf::FontSuperscript, f.Superscript, w.Superscript);
    flag(vsf::FontSubscript, f.Subscript, w.Subscript);
    if (all || f.Rotation != w.Rotation) {
        WriteByte(vsf::FontRotation);
        WriteInt16(f.Rotation);
    }
    if (all || f.Align != w.Align) {
        WriteByte(vsf::FontAlign);
        WriteByte(Byte(f.Align));
    }
    // Captured before measuring, so the height written and the state remembered as written are the
    // font as it stood before TextWidth ran.
    TSaveFont snapshot = font_;
    if (all || major || f.Height != w.Height) {
        bool wasSuppressed = suppress_;
        // Writes caused by measuring the sample text are dropped, and the previous setting is
        // restored even when measuring throws.
        suppress_ = true;
        double reference = 0;
        try {
            // The sample width is divided by the scale percentage to give an unscaled value: a
            // width of 3 at scale 150 is stored as 2.
            reference = TextWidth(FontWidthSample) * 100 / scaleX_;
        } catch (...) {
            suppress_ = wasSuppressed;
            throw;
        }
        suppress_ = wasSuppressed;
        WriteByte(vsf::FontHeight);
        WriteReal(snapshot.Height);
        WriteReal(reference);
    }
    writtenFont_ = snapshot;
    hasWrittenFont_ = true;
}

void TVzVSFWriter::WriteBrushRecords(bool force) {
    if (!StateWritable()) return;
    TBrush* b = GetCanvas()->Brush();
    bool all = force || !hasWrittenBrush_;
    if (all || b->Color() != writtenBrushColor_) {
        WriteByte(vsf::BrushColor);
        WriteInt32(b->Color());
    }
    if (all || b->Style() != writtenBrushStyle_) {
        WriteByte(vsf::BrushStyle);
        WriteByte(Byte(b->Style()));
    }
    // A brush bitmap is written again on every call while one is set; the record saying there is
    // none is written only on a full write or when the last written brush had a bitmap.
    bool hasBitmap = brushBitmap_ && !brushBitmap_->Empty();
    if (hasBitmap) {
        WriteByte(vsf::BrushBitmap);
        WriteByte(1);
        WriteGraphic(brushBitmap_.get());
    } else if (all || writtenBrushBitmap_) {
        WriteByte(vsf::BrushBitmap);
        WriteByte(0);
    }
    writtenBrushColor_ = b->Color();
    writtenBrushStyle_ = b->Style();
    writtenBrushBitmap_ = hasBitmap;
    hasWrittenBrush_ = true;
}

void TVzVSFWriter::SetBrush(TColor color, TBrushStyle style, TBitmap* bitmap) {
    TBaseReport::SetBrush(color, style, bitmap);
}

void TVzVSFWriter::WritePenRecords(bool force) {
    if (!StateWritable()) return;
    TPen* p = GetCanvas()->Pen();
    bool all = force || !hasWrittenPen_;
    if (all || p->Color() != writtenPenColor_) {
        WriteByte(vsf::PenColor);
        WriteInt32(p->Color());
    }
    if (all || p->Mode() != writtenPenMode_) {
        WriteByte(vsf::PenMode);
        WriteByte(Byte(p->Mode()));
    }
    if (all || p->Style() != writtenPenStyle_) {
        WriteByte(vsf::PenStyle);
        WriteByte(Byte(p->Style()));
    }
    if (all || p->Width() != writtenPenWidth_) {
        WriteByte(vsf::PenWidth);
        // Pen widths are stored in inches: 6 pixels at 600 dpi give 0.01.
        WriteReal(double(p->Width()) / xdpi_);
    }
    writtenPenColor_ = p->Color();
    writtenPenMode_ = p->Mode();
    writtenPenStyle_ = p->Style();
    writtenPenWidth_ = p->Width();
    hasWrittenPen_ = true;
}

void TVzVSFWriter::HyperlinkChanged() {
    // Written on every change, with no comparison against an earlier value.
    if (!StateWritable()) return;
    WriteByte(vsf::Hyperlink);
    WriteText(hyperlink_);
}

void TVzVSFWriter::SetFrameMode(Byte mode) {
    TBaseReport::SetFrameMode(mode);
    if (!StateWritable()) return;
    WriteByte(vsf::FrameMode);
    WriteByte(mode);
}

void TVzVSFWriter::SetBKColor(TColor color) {
    TBaseReport::SetBKColor(color);
    if (!StateWritable()) return;
    WriteByte(vsf::BKColor);
    WriteInt32(bkColor_);
}

void TVzVSFWriter::SetScaleX(double p) {
    TBaseReport::SetScaleX(p);
    if (!StateWritable()) return;
    WriteByte(vsf::ScaleX);
    WriteReal(p);
}

void TVzVSFWriter::SetScaleY(double p) {
    TBaseReport::SetScaleY(p);
    if (!StateWritable()) return;
    WriteByte(vsf::ScaleY);
    WriteReal(p);
}

void TVzVSFWriter::SetTextBKMode(TBKMode mode) {
    TBaseReport::SetTextBKMode(mode);
    if (!StateWritable()) return;
    WriteByte(vsf::BKMode);
    WriteByte(Byte(mode));
}

void TVzVSFWriter::SetOrientation(TOrientation o) {
    TBaseReport::SetOrientation(o);
    if (!StateWritable()) return;
    WriteByte(vsf::Orientation);
    WriteByte(Byte(o));
}

void TVzVSFWriter::SelectBin(const std::string& name) {
    TBaseReport::SelectBin(name);
    if (!StateWritable()) return;
    WriteByte(vsf::Bin);
    WriteText(name);
}

void TVzVSFWriter::ResetLineHeight() {
    TBaseReport::ResetLineHeight();
    if (!StateWritable()) return;
    WriteByte(vsf::ResetLineHeight);
    WriteReal(ascent_);
    WriteReal(descent_);
    WriteReal(lineHeight_);
}

void TVzVSFWriter::AllowPreviewOnly() {
    TBaseReport::AllowPreviewOnly();
    // Restricting output to preview or printer marks bit 4 in allowedKinds_ even when no record
    // can be written; AllowAll leaves that bit in place.
    allowedKinds_ |= 4u;
    // Repeating the current permission writes nothing, so only real changes reach the stream.
    if (!StateWritable() || allowState_ == vsf::AllowPreviewOnly) return;
    WriteByte(vsf::AllowPreviewOnly);
    allowState_ = vsf::AllowPreviewOnly;
}

void TVzVSFWriter::AllowPrinterOnly() {
    TBaseReport::AllowPrinterOnly();
    allowedKinds_ |= 4u;
    if (!StateWritable() || allowState_ == vsf::AllowPrinterOnly) return;
    WriteByte(vsf::AllowPrinterOnly);
    allowState_ = vsf::AllowPrinterOnly;
}

void TVzVSFWriter::AllowAll() {
    TBaseReport::AllowAll();
    if (!StateWritable() || allowState_ == vsf::AllowAll) return;
    WriteByte(vsf::AllowAll);
    allowState_ = vsf::AllowAll;
}

// -------------------------------------------------------------------- text

void TVzVSFWriter::WriteTextRecord(Byte code, const std::string& text, double x, double width) {
    WriteByte(code);
    // Y comes from the current cursor line and x from the caller, both shifted by the origin and
    // scaled; only block text carries a width.
    WriteReal((cursorY_ + originY_) * scaleY_ / 100);
    WriteText(text);
    WriteReal((x + originX_) * scaleX_ / 100);
    if (code == vsf::BlockText) WriteReal(width);
}

namespace {
// Positioning as a block applies only to unrotated text with a space, no format codes and no
// late-bound value marker, which is the same prefix PIVar puts in its markers.
bool PlainForPositioning(const std::string& text, int rotation) {
    return rotation == 0 && text.find("\xFD$VPC") == std::string::npos && !HasFormatCodes(text) &&
           text.find(' ') != std::string::npos;
}
}  // namespace

void TVzVSFWriter::PrintCenterInch(const std::string& text, double x) {
    if (!BeginRecord()) return;
    double w = UnitsToInchesX(TextWidth(text));
    if (AccuracyMethod == amPositioning && PlainForPositioning(text, font_.Rotation)) {
        // The measured width is divided by the scale fraction twice: at scale 200, a measured
        // width of 2 inches gives 2 * 10000 / 40000 = 0.5.
        double bw = w * 10000 / (scaleX_ * scaleX_);
        WriteTextRecord(vsf::BlockText, text, x - bw / 2, bw);
    } else {
        WriteTextRecord(vsf::CenterText, text, x, 0);
    }
    // The cursor moves to the scaled x and then on by half the text width, to the text's right
    // edge.
    cursorX_ = x * scaleX_ / 100;
    AdvanceCursor(InchesToUnitsX(w / 2));
    ProcessMessages();
}

void TVzVSFWriter::PrintLeftInch(const std::string& text, double x) {
    if (!BeginRecord()) return;
    double w = UnitsToInchesX(TextWidth(text));
    if (AccuracyMethod == amPositioning && PlainForPositioning(text, font_.Rotation)) {
        double bw = w * 10000 / (scaleX_ * scaleX_);
        WriteTextRecord(vsf::BlockText, text, x, bw);
    } else {
        WriteTextRecord(vsf::LeftText, text, x, 0);
    }
    cursorX_ = x * scaleX_ / 100;
    AdvanceCursor(InchesToUnitsX(w));
    ProcessMessages();
}

void TVzVSFWriter::PrintRightInch(const std::string& text, double x) {
    if (!BeginRecord()) return;
    // Text is measured only in positioning mode, and the cursor stays at x after right-aligned
    // text.
    if (AccuracyMethod == amPositioning && PlainForPositioning(text, font_.Rotation)) {
        double w = UnitsToInchesX(TextWidth(text));
        double bw = w * 10000 / (scaleX_ * scaleX_);
        WriteTextRecord(vsf::BlockText, text, x - bw, bw);
    } else {
        WriteTextRecord(vsf::RightText, text, x, 0);
    }
    cursorX_ = x * scaleX_ / 100;
    ProcessMessages();
}

void TVzVSFWriter::PrintBlockInch(const std::string& text, double x, double width) {
    if (!BeginRecord()) return;
    // The block width is scaled here, while x is scaled inside WriteTextRecord; the cursor then
    // advances by the unscaled width.
    WriteTextRecord(vsf::BlockText, text, x, width * scaleX_ / 100);
    cursorX_ = x * scaleX_ / 100;
    AdvanceCursor(InchesToUnitsX(width));
    ProcessMessages();
}

// ----------------------------------------------------------------- drawing

void TVzVSFWriter::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Arc);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    WriteXY(x3, y3);
    WriteXY(x4, y4);
    ProcessMessages();
}

void TVzVSFWriter::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Chord);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    WriteXY(x3, y3);
    WriteXY(x4, y4);
    ProcessMessages();
}

void TVzVSFWriter::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Pie);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    WriteXY(x3, y3);
    WriteXY(x4, y4);
    ProcessMessages();
}

void TVzVSFWriter::Ellipse(double x1, double y1, double x2, double y2) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Ellipse);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    ProcessMessages();
}

void TVzVSFWriter::Rectangle(double x1, double y1, double x2, double y2) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Rectangle);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    ProcessMessages();
}

void TVzVSFWriter::TabRectangle(double x1, double y1, double x2, double y2) {
    if (!BeginRecord()) return;
    WriteByte(vsf::TabRectangle);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    ProcessMessages();
}

void TVzVSFWriter::RoundRect(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!BeginRecord()) return;
    WriteByte(vsf::RoundRect);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    // Corner sizes are plain inches, with no origin and no scale applied.
    WriteReal(UnitsToInchesX(x3));
    WriteReal(UnitsToInchesY(y3));
    ProcessMessages();
}

void TVzVSFWriter::MoveTo(double x, double y) {
    if (!BeginRecord()) return;
    // With NoBufferLine each move and line goes out at once; otherwise moves are only remembered
    // by the base class and written with a following line.
    if (NoBufferLine) {
        WriteByte(vsf::MoveTo);
        WriteXY(x, y);
    } else {
        BufferMoveTo(x, y);
    }
}

void TVzVSFWriter::LineTo(double x, double y) {
    if (!BeginRecord()) return;
    if (NoBufferLine) {
        WriteByte(vsf::LineTo);
        WriteXY(x, y);
    } else {
        double fx, fy;
        // When the buffered line cannot be extended, the remembered start point is written as an
        // explicit move followed by this line.
        if (!BufferLineTo(x, y, fx, fy)) {
            // The remembered point already holds the origin.
            double ox = InchesToUnitsX(originX_), oy = InchesToUnitsY(originY_);
            WriteByte(vsf::MoveTo);
            WriteXY(fx - ox, fy - oy);
            WriteByte(vsf::LineTo);
            WriteXY(x, y);
        }
    }
    ProcessMessages();
}

void TVzVSFWriter::Polygon(const std::vector<TPoint>& points) {
    if (!BeginRecord() || points.empty()) return;
    WriteByte(vsf::Polygon);
    // The stored count is one less than the number of points: three points give 2. Empty lists
    // write no record.
    WriteInt16(SmallInt(points.size() - 1));
    for (const TPoint& p : points) WriteDevicePoint(p.X, p.Y);
    ProcessMessages();
}

void TVzVSFWriter::PolyLine(const std::vector<TPoint>& points) {
    if (!BeginRecord() || points.empty()) return;
    WriteByte(vsf::PolyLine);
    WriteInt16(SmallInt(points.size() - 1));
    for (const TPoint& p : points) WriteDevicePoint(p.X, p.Y);
    ProcessMessages();
}

void TVzVSFWriter::FillRect(const TRect& r) {
    if (!BeginRecord()) return;
    WriteByte(vsf::FillRect);
    WriteDeviceRect(r);
    ProcessMessages();
}

void TVzVSFWriter::FrameRect(const TRect& r) {
    if (!BeginRecord()) return;
    WriteByte(vsf::FrameRect);
    WriteDeviceRect(r);
    ProcessMessages();
}

void TVzVSFWriter::DrawFocusRect(const TRect& r) {
    if (!BeginRecord()) return;
    WriteByte(vsf::DrawFocusRect);
    WriteDeviceRect(r);
    ProcessMessages();
}

// Always raises, since copying from another canvas is not supported by this writer.
void TVzVSFWriter::CopyRect(const TRect&, TCanvas*, const TRect&) {
    RaiseReportError(Trans("CopyRect() not supported in file mode."));
}

void TVzVSFWriter::TextRect(const TRect& r, double x, double y, const std::string& text) {
    if (!BeginRecord()) return;
    WriteByte(vsf::TextRect);
    WriteDeviceRect(r);
    WriteXY(x, y);
    WriteText(text);
    ProcessMessages();
}

void TVzVSFWriter::FloodFill(double x, double y, TColor color, TCanvas::TFillStyle style) {
    if (!BeginRecord()) return;
    WriteByte(vsf::FloodFill);
    WriteXY(x, y);
    WriteInt32(color);
    WriteInt32(std::int32_t(style));
    ProcessMessages();
}

void TVzVSFWriter::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) {
    if (!BeginRecord()) return;
    WriteByte(vsf::BrushCopy);
    WriteGraphic(bitmap);
    WriteDeviceRect(dest);
    WriteDeviceRect(source);
    WriteInt32(color);
    ProcessMessages();
}

void TVzVSFWriter::Draw(double x, double y, TGraphic* graphic) {
    if (!BeginRecord()) return;
    WriteByte(vsf::Draw);
    WriteGraphic(graphic);
    WriteXY(x, y);
    ProcessMessages();
}

void TVzVSFWriter::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!BeginRecord()) return;
    WriteByte(vsf::StretchDraw);
    WriteGraphic(graphic);
    WriteDeviceRect(r);
    ProcessMessages();
}

void TVzVSFWriter::PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) {
    if (!BeginRecord()) return;
    WriteByte(vsf::TransparentPrefix);
    WriteBool(TransparentBitmaps);
    WriteByte(vsf::PrintBitmap);
    WriteGraphic(bitmap);
    WriteXY(x, y);
    WriteReal(scaleX);
    WriteReal(scaleY);
    ProcessMessages();
}

void TVzVSFWriter::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    if (!BeginRecord()) return;
    WriteByte(vsf::TransparentPrefix);
    WriteBool(TransparentBitmaps);
    WriteByte(vsf::PrintBitmapRect);
    WriteGraphic(bitmap);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    ProcessMessages();
}

void TVzVSFWriter::PrintImageRect(double x1, double y1, double x2, double y2, TStream* imageStream,
                                  const std::string& imageType) {
    if (!BeginRecord()) return;
    WriteByte(vsf::TransparentPrefix);
    WriteBool(TransparentBitmaps);
    WriteByte(vsf::PrintImageRect);
    // The remaining bytes of the image stream, from its current position, are counted and then
    // copied straight to the output after a flush. The copy is skipped while writes are
    // suppressed, just as the length field is.
    Int64 n = imageStream ? imageStream->Size() - imageStream->Position() : 0;
    WriteInt32(std::int32_t(n));
    Flush();
    if (n > 0 && !suppress_) out_->CopyFrom(*imageStream, n);
    WriteText(imageType);
    WriteXY(x1, y1);
    WriteXY(x2, y2);
    ProcessMessages();
}

void TVzVSFWriter::PrintData(const std::string& data) {
    if (!BeginRecord()) return;
    WriteByte(vsf::PrintData);
    WriteText(data);
    ProcessMessages();
}

void TVzVSFWriter::PrintDataStream(TStream* stream, Int64 count) {
    if (!BeginRecord() || !stream) return;
    // A count of 0 means the rest of the stream from its current position; bytes are copied in
    // 4096-byte blocks through the normal buffer.
    if (count == 0) count = stream->Size() - stream->Position();
    WriteByte(vsf::PrintDataStream);
    WriteInt32(std::int32_t(count));
    char block[4096];
    Int64 left = count;
    while (left > 0) {
        Integer n = Integer(std::min<Int64>(left, sizeof block));
        stream->ReadBuffer(block, n);
        WriteBuf(block, size_t(n));
        left -= n;
    }
    ProcessMessages();
}

// ---------------------------------------------------------------- graphics

void TVzVSFWriter::RegisterGraphic(int n) {
    if (n < 1 || n > 10) RaiseReportError(Trans("RegisterGraphic: Index must be between 1 and ") + "10");
    // The slot holds the position of the last graphic written in full; slots are numbered 1 to 10
    // by callers and 0 to 9 here.
    graphicSlots_[n - 1] = lastGraphicPos_;
}

void TVzVSFWriter::ReuseGraphic(int n) {
    if (n < 1 || n > 10) RaiseReportError(Trans("ReuseGraphic: Index must be between 1 and ") + "10");
    // The next WriteGraphic writes a reference to this position instead of the payload; an empty
    // slot gives 0, which makes that call write the graphic in full.
    reusePos_ = graphicSlots_[n - 1];
}

void TVzVSFWriter::UnregisterGraphic(int n) {
    if (n < 1 || n > 10) RaiseReportError(Trans("UnregisterGraphic: Index must be between 1 and ") + "10");
    graphicSlots_[n - 1] = 0;
}

// ------------------------------------------------------ late-bound values

void TVzVSFWriter::WriteVariableRecord(const std::string& name, Byte capacity, Byte length, const std::string& data) {
    WriteByte(vsf::Variable);
    WriteText(name);
    WriteByte(capacity);
    WriteByte(length);
    std::string bytes = data;
    // The data field is always exactly capacity bytes long: shorter data is padded with zero bytes
    // and longer data is cut.
    bytes.resize(capacity, '\0');
    WriteBuf(bytes.data(), bytes.size());
}

std::string TVzVSFWriter::PIVar(const std::string& name) {
    // The marker is returned even when nothing can be written, so the text can still be printed.
    std::string marker = std::string("\xFD$VPCV\xFC") + name + "\xFB";
    if (!StateWritable()) return marker;
    std::string key = UpperName(name);
    auto it = variables_.find(key);
    // A placeholder that has not been filled is not written twice; later uses share the same one.
    if (it != variables_.end() && it->second > 0) return marker;  // already pending
    // A value set earlier through SetPIVar has its record position stored negated; the new
    // placeholder carries that position in its first four bytes.
    std::int32_t previous = it == variables_.end() ? 0 : -it->second;
    std::string data(vsf::VariableCapacity, '\0');
    std::uint32_t u = std::uint32_t(previous);
    for (int i = 0; i < 4; ++i) data[i] = char(Byte(u >> (8 * i)));
    // The position of the capacity byte is the record start, plus one code byte, plus one or two
    // length bytes, plus the name: at 1000 with the name TOTAL, this gives 1000 + 1 + 1 + 5 =
    // 1007.
    Int64 at = WritePos() + 1 + (name.size() < 192 ? 1 : 2) + Int64(std::min<size_t>(name.size(), vsf::MaxTextLength));
    WriteVariableRecord(name, vsf::VariableCapacity, 255, data);
    // A positive value marks a placeholder that is still waiting for its value.
    variables_[key] = std::int32_t(at);
    return marker;
}

void TVzVSFWriter::SetPIVar(const std::string& name, const std::string& value) {
    if (!StateWritable()) return;
    // Values longer than the placeholder capacity are cut to it.
    std::string v = value.substr(0, vsf::VariableCapacity);
    std::string key = UpperName(name);
    auto it = variables_.find(key);
    if (it != variables_.end() && it->second > 0) {
        // Fill the pending placeholder in place.
        Flush();
        // The capacity byte, length byte and padded data are overwritten at the stored position,
        // and the stream then returns to its end.
        Int64 end = out_->Size();
        out_->SetPosition(it->second);
        Byte head[2] = {Byte(vsf::VariableCapacity), Byte(v.size())};
        out_->WriteBuffer(head, 2);
        std::string bytes = v;
        bytes.resize(vsf::VariableCapacity, '\0');
        out_->WriteBuffer(bytes.data(), Integer(bytes.size()));
        out_->SetPosition(end);
        // Once filled, the entry is dropped, so the next PIVar for this name writes a new
        // placeholder with no earlier position.
        variables_.erase(it);
        return;
    }
    // With no placeholder waiting, the value is written as its own record, sized to fit exactly.
    Int64 at = WritePos() + 1 + (name.size() < 192 ? 1 : 2) + Int64(std::min<size_t>(name.size(), vsf::MaxTextLength));
    WriteVariableRecord(name, Byte(v.size()), Byte(v.size()), v);
    // Stored negated, so a later PIVar can link back to this record and AbortPage can tell set
    // values from placeholders.
    variables_[key] = -std::int32_t(at);
}
