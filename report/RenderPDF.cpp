/*
 * Builds the PDF file from objects that each write their own text into Body, and hands that text
 * to the output one object at a time while recording each object's offset for the cross-reference
 * table. In buffered mode the whole file is built in a memory stream at EndDoc: NumberObjects
 * assigns every number first, so references can be written before their targets, and the memory is
 * then copied to the output. In streaming mode the header, catalog, outlines and procedure set are
 * written at BeginDoc, and each page with its images and annotations is written at EndPage.
 * Objects are numbered as they are written, so the page-tree number is only known at EndDoc and is
 * patched into blanks left in the catalog and page objects. BeginDoc must run before any page, and
 * EndDoc releases everything.
 */
#include "report/RenderPDF.h"

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"

// Indexed by the enum, so the names keep the order of TPDFFontEncoding.
const char* PDFEncodingName(TPDFFontEncoding e) {
    static const char* names[] = {"MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding", "PDFDocEncoding",
                                  "StandardEncoding"};
    return names[e];
}

// ------------------------------------------------------------------ objects

void TVPPDFPageContent::WriteObject() {
    // The text is rebuilt on each call, so an object can be written again after its Body was
    // freed.
    Body.clear();
    Begin();
    std::string data = Content;
    // The uncompressed stream puts "endstream" right after the data, so the data must end with a
    // line break for that keyword to start its own line.
    if (data.size() < 2 || data.compare(data.size() - 2, 2, "\r\n") != 0) data += "\r\n";
    Body += Owner->StreamObject(data, "FlateDecode");
    End();
}

void TVPPDFPage::WriteObject() {
    Body.clear();
    Begin();
    Line("<<");
    Line("/Type /Page");
    // In streaming the page tree is numbered only at EndDoc, so this leaves blanks that EndDoc's
    // Patch overwrites with its number.
    if (Owner->Streaming())
        Line("/Parent        0 R");
    else
        Line("/Parent " + std::to_string(Owner->PageTreeNumber()) + " 0 R");
    Line("/Resources <<");
    if (!Owner->Fonts().empty()) {
        Line("/Font <<");
        for (const auto& f : Owner->Fonts())
            Line("/" + static_cast<TVPPDFFont*>(f.Object.get())->ResourceName + " " + std::to_string(f.Object->Number) +
                 " 0 R ");
        Line(">>");
    }
    if (!Owner->Patterns().empty()) {
        Line("/Pattern <<");
        for (const auto& p : Owner->Patterns())
            Line("/" + static_cast<TVPPDFPattern*>(p.Object.get())->Name + " " + std::to_string(p.Object->Number) +
                 " 0 R ");
        Line(">>");
    }
    if (!Owner->Images().empty()) {
        Line("/XObject <<");
        for (const auto& i : Owner->Images()) Line("/" + i.Name + " " + std::to_string(i.Object->Number) + " 0 R");
        Line(">>");
    }
    Line("/ProcSet " + std::to_string(Owner->ProcSetNumber()) + " 0 R");
    Line(">>");
    Line(TVzRenderPDF::FormatNumber("/MediaBox [0 0 %.0f %.0f]", {PageWidth * 72, PageHeight * 72}));
    // The content object is always numbered right after its page, by NumberObjects in buffered
    // mode and by the write order in EndPage in streaming mode.
    Line("/Contents " + std::to_string(Number + 1) + " 0 R");
    if (!Annotations.empty()) {
        Line("/Annots [");
        for (const auto& a : Annotations) Line(std::to_string(a->Number) + " 0 R");
        Line("]");
    }
    Line(">>");
    End();
}

// ----------------------------------------------------------------- renderer

TVzRenderPDF::TVzRenderPDF(TComponent* owner) : TVPRenderStream(owner) {
    SetDisplayName("Adobe Acrobat (PDF)");
    // RenderToFile takes the default extension from the part of this pattern that starts at its
    // dot.
    FileExtension = "*.pdf";
}

TVzRenderPDF::~TVzRenderPDF() { FreeDocument(); }

// PDF numbers need "." whatever the locale's decimal separator is.
std::string TVzRenderPDF::FormatNumber(const std::string& format, const std::vector<FormatArg>& args) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return Format(format, args, fs);
}

void TVzRenderPDF::PrintF(const std::string& format, const std::vector<FormatArg>& args) {
    Print(FormatNumber(format, args));
}

void TVzRenderPDF::PrintLnF(const std::string& format, const std::vector<FormatArg>& args) {
    Print(FormatNumber(format, args) + "\r\n");
}

// Backslashes go before parentheses and backslashes so the text can sit inside a "( )" literal
// string.
std::string TVzRenderPDF::EscapeText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

bool TVzRenderPDF::HasImages() const { return !images_.empty(); }

std::string TVzRenderPDF::StreamObject(const std::string& data, const std::string& method) {
    // Without both the option and a handler the data is written as it is, with no /Filter. The
    // handler may rename the method, and that name becomes the filter.
    if (UseCompression && OnCompress) {
        TMemoryStream in, out;
        if (!data.empty()) in.WriteBuffer(data.data(), Integer(data.size()));
        in.SetPosition(0);
        std::string m = method;
        OnCompress(in, out, m);
        std::string packed(size_t(out.Size()), '\0');
        out.SetPosition(0);
        if (!packed.empty()) out.ReadBuffer(packed.data(), Integer(packed.size()));
        return "<<\r\n/Length " + std::to_string(packed.size()) + "\r\n/Filter [/" + m + "]\r\n>>\r\nstream\r\n" +
               packed + "\r\nendstream\r\n";
    }
    return "<< /Length " + std::to_string(data.size()) + " >>\r\nstream\r\n" + data + "endstream\r\n";
}

void TVzRenderPDF::WriteOut(const std::string& bytes) {
    if (!bytes.empty()) out_->WriteBuffer(bytes.data(), Integer(bytes.size()));
}

Int64 TVzRenderPDF::OutPos() { return out_->Size(); }

// The cross-reference entry of an object; objects written later than their
// number (fonts cut to the glyphs used) fill their entry when written.
void TVzRenderPDF::MarkObjectOffset(int number) {
    if (number < 1) return;
    // The table grows to the highest number seen. Entries of objects not yet written stay 0 until
    // they are.
    if (xref_.size() < size_t(number)) xref_.resize(size_t(number), 0);
    xref_[size_t(number) - 1] = OutPos();
}

void TVzRenderPDF::EmitObject(TVPPDFObject& object) {
    // Streaming numbers objects in the order they are written, which overwrites any number set
    // before.
    if (Streaming()) object.Number = ++counter_;
    object.WriteObject();
    MarkObjectOffset(object.Number);
    WriteOut(object.Body);
    // The text is freed once it is written, so only one object's text is held at a time.
    object.Body.clear();
    object.Body.shrink_to_fit();
}

void TVzRenderPDF::EmitGroup(TVPPDFObject& object) {
    std::vector<TVPPDFObject*> parts{&object};
    for (auto* d : object.Dependents()) parts.push_back(d);
    // A group that already has a number (a deferred font numbered when it was created) keeps it,
    // and so do its dependents.
    if (Streaming() && object.Number == 0)
        for (auto* p : parts) p->Number = ++counter_;
    for (auto* p : parts) {
        p->WriteObject();
        MarkObjectOffset(p->Number);
        WriteOut(p->Body);
        p->Body.clear();
        p->Body.shrink_to_fit();
    }
}

// The second line is a comment made of bytes above 127.
void TVzRenderPDF::WriteHeader() { WriteOut(std::string("%PDF-1.3\r\n\x25\xE2\xE3\xCF\xD3\r\n\r\n")); }

namespace {
// A document-level object written from a function.
class TextObject : public TVPPDFObject {
public:
    TextObject(TVzRenderPDF* owner, int number, std::function<void(TextObject&)> body)
        : TVPPDFObject(owner), body_(std::move(body)) {
        // In buffered mode this number, set by NumberObjects, is kept. In streaming mode
        // EmitObject replaces it, and each writer stores the number back into its member.
        Number = number;
    }
    void WriteObject() override {
        Body.clear();
        Begin();
        body_(*this);
        End();
    }
    void Add(const std::string& line) { Line(line); }

private:
    std::function<void(TextObject&)> body_;
};
}  // namespace

void TVzRenderPDF::WriteCatalog() {
    TextObject o(this, catalogNumber_, [this](TextObject& t) {
        t.Add("<<");
        t.Add("/Type /Catalog");
        if (Streaming()) {
            // Streaming writes the outlines right after the catalog (object 1), so they are always
            // object 2.
            t.Add("/Outlines 2 0 R");
            t.Add("/Pages        0 R");
        } else {
            t.Add("/Outlines " + std::to_string(outlinesNumber_) + " 0 R");
            t.Add("/Pages " + std::to_string(pageTreeNumber_) + " 0 R");
        }
        t.Add(">>");
    });
    EmitObject(o);
    catalogNumber_ = o.Number;
}

void TVzRenderPDF::WriteOutlines() {
    TextObject o(this, outlinesNumber_, [](TextObject& t) {
        t.Add("<<");
        t.Add("/Type /Outlines");
        t.Add("/Count 0");
        t.Add(">>");
    });
    EmitObject(o);
    outlinesNumber_ = o.Number;
}

void TVzRenderPDF::WritePageTree() {
    TextObject o(this, pageTreeNumber_, [this](TextObject& t) {
        std::string kids;
        for (size_t i = 0; i < pages_.size(); ++i) {
            kids += std::to_string(pages_[i]->Number) + " 0 R ";
            // Breaks the line after every 25 references once past the first (after the 26th, the
            // 51st, ...).
            if (i > 0 && i % 25 == 0) kids += "\r\n";
        }
        if (!kids.empty()) kids.pop_back();
        t.Add("<<");
        t.Add("/Type /Pages");
        t.Add("/Count " + std::to_string(pages_.size()));
        t.Add("/Kids [ " + kids + " ] ");
        t.Add(">>");
    });
    EmitObject(o);
    pageTreeNumber_ = o.Number;
}

void TVzRenderPDF::WriteProcSet(bool longForm) {
    TextObject o(this, procSetNumber_, [longForm](TextObject& t) {
        // The long form names the image procedures. Streaming always asks for it, since the images
        // are not known when it is written.
        t.Add(longForm ? "[/PDF /Text /ImageB /ImageC /ImageI]" : "[/PDF /Text]");
    });
    EmitObject(o);
    procSetNumber_ = o.Number;
}

void TVzRenderPDF::WriteInfo() {
    TextObject o(this, infoNumber_, [this](TextObject& t) {
        t.Add("<<");
        auto key = [&](const char* name, const std::string& value) {
            if (!value.empty()) t.Add(std::string("/") + name + " (" + EscapeText(value) + ")");
        };
        key("Title", DocInfo.Title);
        key("Author", DocInfo.Author);
        key("Subject", DocInfo.Subject);
        key("Keywords", DocInfo.KeyWords);
        key("Creator", DocInfo.Creator);
        key("Producer", DocInfo.Producer);
        // The date is local time with no time-zone part.
        t.Add("/CreationDate (D:" + FormatDateTime("yyyymmddhhnnss", Now()) + ")");
        t.Add(">>");
    });
    EmitObject(o);
    infoNumber_ = o.Number;
}

void TVzRenderPDF::WriteTrailer() {
    Int64 start = OutPos();
    // Entry 0 is the free head of the list, so the table and /Size count one more than the
    // objects.
    std::string s = "xref\r\n0 " + std::to_string(xref_.size() + 1) + "\r\n0000000000 65535 f\r\n";
    for (Int64 offset : xref_) {
        std::string digits = std::to_string(offset);
        // Each offset is padded with zeros to 10 digits, for example 1234 becomes 0000001234.
        s += std::string(10 - std::min<size_t>(10, digits.size()), '0') + digits + " 00000 n\r\n";
    }
    s += "\r\ntrailer\r\n<<\r\n/Size " + std::to_string(xref_.size() + 1) + "\r\n/Root " +
         std::to_string(catalogNumber_) + " 0 R\r\n/Info " + std::to_string(infoNumber_) + " 0 R\r\n>>\r\n\r\n";
    s += "startxref\r\n" + std::to_string(start) + "\r\n%%EOF\r\n";
    WriteOut(s);
}

void TVzRenderPDF::NumberObjects() {
    int n = 0;
    // This order must match the references the objects write: the content follows its page, and
    // dependents follow their font, pattern or image.
    catalogNumber_ = ++n;
    outlinesNumber_ = ++n;
    pageTreeNumber_ = ++n;
    for (auto& page : pages_) {
        page->Number = ++n;
        page->PageContent.Number = ++n;
        for (auto& a : page->Annotations) a->Number = ++n;
    }
    procSetNumber_ = ++n;
    for (auto* list : {&fonts_, &patterns_, &images_})
        for (auto& entry : *list) {
            entry.Object->Number = ++n;
            for (auto* d : entry.Object->Dependents()) d->Number = ++n;
        }
    infoNumber_ = ++n;
}

void TVzRenderPDF::Patch(Int64 offset, const std::string& digits) {
    Int64 end = out_->Size();
    // Overwrites bytes already written, then goes back to the end so later writes still append.
    out_->SetPosition(offset);
    out_->WriteBuffer(digits.data(), Integer(digits.size()));
    out_->SetPosition(end);
}

void TVzRenderPDF::BeginDoc() {
    FreeDocument();
    FontChangedFlag = true;
    xref_.clear();
    counter_ = 0;
    imageCounter_ = 0;
    firstPageUsed_ = false;
    // Buffered output goes to memory. Otherwise writing appends at the end of whatever the output
    // stream holds.
    if (BufferDocument) {
        memory_ = std::make_unique<TMemoryStream>();
        out_ = memory_.get();
    } else {
        if (!OutputStream) OpenOutputFile(OutputFileName);
        out_ = OutputStream;
        out_->SetPosition(out_->Size());
    }
    // The first page exists before any BeginPage, and firstPageUsed_ lets the first BeginPage take
    // it instead of adding a second one.
    auto first = std::make_unique<TVPPDFPage>(this);
    first->Name = "P1";
    pages_.push_back(std::move(first));
    currentPage_ = pages_.back().get();
    if (Streaming()) {
        WriteHeader();
        WriteCatalog();
        WriteOutlines();
        WriteProcSet(true);
    }
}

void TVzRenderPDF::BeginPage() {
    if (!firstPageUsed_) {
        firstPageUsed_ = true;
    } else {
        auto page = std::make_unique<TVPPDFPage>(this);
        page->Name = "P" + std::to_string(pages_.size() + 1);
        // A new page starts with the colours of the previous one. Renderer sizes that are not
        // positive keep the default 8.5 by 11 inches.
        page->FontColor = currentPage_->FontColor;
        page->PenColor = currentPage_->PenColor;
        page->BrushColor = currentPage_->BrushColor;
        pages_.push_back(std::move(page));
        currentPage_ = pages_.back().get();
    }
    pendingMove_ = false;
    if (PageWidth > 0) currentPage_->PageWidth = PageWidth;
    if (PageHeight > 0) currentPage_->PageHeight = PageHeight;
}

void TVzRenderPDF::EndPage() {
    if (!Streaming()) return;
    TVPPDFPage* page = currentPage_;
    // Images and annotations are written before the page, so the page can name their numbers.
    // Images are then cleared, so each page lists only its own, while fonts and patterns stay
    // listed for later pages.
    for (auto& image : images_) EmitObject(*image.Object);
    for (auto& a : page->Annotations) EmitObject(*a);
    // Page and content numbers follow on from counter_, and StreamOffset records where the page's
    // text starts so its /Parent blank can be found.
    page->Number = counter_ + 1;
    page->StreamOffset = OutPos();
    EmitObject(*page);
    EmitObject(page->PageContent);
    page->PageContent.Content.clear();
    images_.clear();
}

void TVzRenderPDF::EndDoc() {
    // A play that failed part-way leaves no document: its file is dropped
    // with the play's other files.
    if (PlayFailed()) {
        FreeDocument();
        CloseStreams();
        return;
    }
    try {
        if (Streaming()) {
            for (TVPPDFObject* font : deferred_) EmitGroup(*font);
            deferred_.clear();
            WritePageTree();
            std::string digits = std::to_string(pageTreeNumber_);
            Patch(72, digits);
            for (auto& page : pages_)
                if (page->Number > 0)
                    Patch(page->StreamOffset + 33 + Int64(std::to_string(page->Number).size()), digits);
            // The information object takes the next number after everything written so far.
            infoNumber_ = counter_ + 1;
            WriteInfo();
            WriteTrailer();
        } else {
            NumberObjects();
            WriteHeader();
            WriteCatalog();
            WriteOutlines();
            WritePageTree();
            for (auto& page : pages_) {
                EmitObject(*page);
                EmitObject(page->PageContent);
                for (auto& a : page->Annotations) EmitObject(*a);
            }
            WriteProcSet(HasImages());
            for (auto* list : {&fonts_, &patterns_, &images_})
                for (auto& entry : *list) EmitGroup(*entry.Object);
            WriteInfo();
            WriteTrailer();
            // The finished file is built in memory and then copied into the output in one go.
            memory_->SetPosition(0);
            if (!OutputStream) OpenOutputFile(OutputFileName);
            OutputStream->CopyFrom(*memory_, 0);
        }
        FinishOutput();
    } catch (...) {
        FreeDocument();
        CloseStreams();
        throw;
    }
    FreeDocument();
    CloseStreams();
}

void TVzRenderPDF::FreeDocument() {
    pages_.clear();
    fonts_.clear();
    patterns_.clear();
    images_.clear();
    deferred_.clear();
    fontSources_.clear();
    currentPage_ = nullptr;
    currentFont_ = nullptr;
    memory_.reset();
    // Only the reference is cleared. The output stream is closed by CloseStreams, not here.
    out_ = nullptr;
}

void TVzRenderPDF::RenderToFile(TStream* stream, const std::string& fileName) {
    std::string name = fileName;
    // Only a name with no dot anywhere gets the extension: with "*.pdf", "report" becomes
    // "report.pdf".
    if (name.find('.') == std::string::npos) {
        size_t dot = FileExtension.find('.');
        if (dot != std::string::npos) {
            size_t semi = FileExtension.find(';', dot);
            name += FileExtension.substr(dot, semi == std::string::npos ? std::string::npos : semi - dot);
        }
    }
    TVPRender::RenderToFile(stream, name);
}
