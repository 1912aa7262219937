#pragma once
// The PDF renderer: a played snapshot becomes a PDF 1.3 file written byte by
// byte here: header, catalog, outlines, page tree, pages with their content
// streams, procedure set, fonts, patterns, images, document information,
// cross-reference table and trailer. Buffered mode builds the whole file in
// memory and writes it at the end; streaming mode writes each page as it
// ends and patches the page-tree references at the end.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Format.h"
#include "platform/gui/Bitmap.h"
#include "report/Render.h"
#include "report/TrueTypeFile.h"

enum TPDFFontEncoding { feMacRomanEncoding, feMacExpertEncoding, feWinAnsiEncoding, fePDFDocEncoding, feStandardEncoding };
const char* PDFEncodingName(TPDFFontEncoding encoding);

// Compresses InStream (at 0) into the empty OutStream; the method text may
// be replaced by the handler.
using TCompressEvent = std::function<void(TStream& inStream, TStream& outStream, std::string& compressMethod)>;

class TVPPDFDocInfo : public TPersistent {
public:
    std::string Title, Author, Subject, KeyWords;
    std::string Creator = "Scorvane Reports";
    std::string Producer = "Scorvane";
};

class TVzRenderPDF;

class TVPPDFObject {
public:
    explicit TVPPDFObject(TVzRenderPDF* owner) : Owner(owner) {}
    virtual ~TVPPDFObject() = default;
    // Writes the object's complete text ("n 0 obj" ... "endobj", empty
    // line) into Body.
    virtual void WriteObject() = 0;
    // Objects written right after this one and numbered after it (a font's
    // descriptor and font file, a pattern's resources).
    virtual std::vector<TVPPDFObject*> Dependents() { return {}; }
    int ObjectCount() { return 1 + int(Dependents().size()); }
    TVzRenderPDF* Owner;
    int Number = 0;
    std::string Body;

protected:
    void Line(const std::string& text) { Body += text + "\r\n"; }
    void Begin() { Line(std::to_string(Number) + " 0 obj"); }
    void End() {
        Line("endobj");
        Line("");
    }
};

class TVPPDFPageContent : public TVPPDFObject {
public:
    explicit TVPPDFPageContent(TVzRenderPDF* owner) : TVPPDFObject(owner) { Content = "2 J\r\n"; }
    void WriteObject() override;
    std::string Content;
};

class TVPPDFPage : public TVPPDFObject {
public:
    explicit TVPPDFPage(TVzRenderPDF* owner) : TVPPDFObject(owner), PageContent(owner) {}
    void WriteObject() override;
    std::string Name;
    TVPPDFPageContent PageContent;
    double PageWidth = 8.5, PageHeight = 11;
    TColor FontColor = clBlack, PenColor = clBlack, BrushColor = clWhite;
    std::vector<std::unique_ptr<TVPPDFObject>> Annotations;
    Int64 StreamOffset = 0;  // streaming mode: where the page object starts
    // What the content stream last set; nothing counts as set on a new page.
    TPenStyle LastPenStyle = psSolid;
    TColor LastPenColor = clBlack, LastBrushColor = clWhite, LastFontColor = clBlack;
    TBrushStyle LastBrushStyle = bsSolid;
    double LastLineWidth = 0;
    bool PenStyleSet = false, PenColorSet = false, BrushColorSet = false, BrushStyleSet = false,
         LineWidthSet = false, FontColorSet = false;
    std::string LastBrushPicture;  // key of the brush picture last set ("" : none)
};

// Font metrics in thousandths of the em.
struct TVPPDFFontMetrics {
    TTextMetric Text;
    int BBox[4] = {};  // left, top, right, bottom
    int ItalicAngle = 0;  // degrees
    Byte Panose[10] = {};
    bool Embeddable = false;
    int FirstChar = 32, LastChar = 255;
    std::string FileName;  // the font program's file
    std::shared_ptr<const std::string> Program;  // its bytes
};

// An installed face's font file, found and read once per document.
struct TVPPDFFontSource {
    std::string FileName;
    std::shared_ptr<const std::string> Program;
    bool TrueType = false;  // a face the platform knows, with TrueType outlines
};

class TVPPDFFontDescriptor : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    virtual void SetMetrics(const TVPPDFFontMetrics& metrics, int missingWidth);
    std::string FontName, FaceName;
    int Flags = 32, BBox[4] = {}, MissingWidth = 0, StemV = 80, StemH = 80, ItalicAngle = 0, CapHeight = 0,
        XHeight = 0, Ascent = 0, Descent = 0, Leading = 0, MaxWidth = 0, AvgWidth = 0;
    Byte Panose[10] = {};
    bool HasFontFile = false;
};

class TVPPDFFontDescriptorComposite : public TVPPDFFontDescriptor {
public:
    using TVPPDFFontDescriptor::TVPPDFFontDescriptor;
    void WriteObject() override;
    void SetMetrics(const TVPPDFFontMetrics& metrics, int missingWidth) override;
    std::string Style;
    TVPPDFObject* FontFileObject = nullptr;  // the embedded program, when there is one
};

// An embedded font program: Program when it is set, else the subset of
// Source that its font prepares just before the objects are written.
class TVPPDFFontFile : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    std::string Program;
    std::shared_ptr<const std::string> Source;
};

class TVPPDFFont : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    std::string Subtype = "Type1";
    std::string ResourceName, FaceName, BaseFont;
    TFontStyles Style = 0;
    int Charset = 1;
    SmallInt Widths[256] = {};
    int FirstChar = 32, LastChar = 255;
    virtual bool Composite() const { return false; }
    virtual bool ReEncoded() const { return false; }
};

class TVPPDFFontTrueType : public TVPPDFFont {
public:
    explicit TVPPDFFontTrueType(TVzRenderPDF* owner);
    void WriteObject() override;
    std::vector<TVPPDFObject*> Dependents() override;
    TVPPDFFontDescriptor Descriptor;
    std::unique_ptr<TVPPDFFontFile> FontFile;
    bool Embeddable = false;
    // The codes the document's texts used, whose glyphs the embedded
    // program keeps.
    bool UsedCodes[256] = {};
};

class TVPPDFFontDescendant : public TVPPDFFont {
public:
    using TVPPDFFont::TVPPDFFont;
    void WriteObject() override;
    std::string Registry = "Adobe", Ordering = "Identity";
    int Supplement = 1;
    bool Monospaced = false;
    TVPPDFFontDescriptor* Descriptor = nullptr;
    // The map from character codes to the embedded program's glyphs, the
    // width of an unmapped code and the widths of every mapped one (the
    // body of the /W array).
    TVPPDFObject* CidMap = nullptr;
    int DefaultWidth = 1000;
    std::string WidthArray;
};

// The glyph of each code of an embedded composite font, two bytes a code.
class TVPPDFCidToGidMap : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    std::string Map;
};

// The ToUnicode map of a composite font: its texts are written as UTF-16
// code units, so each used high byte maps a range of 256 codes to itself.
class TVpPdfUnicode : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    const bool* Used = nullptr;
};

// The ToUnicode map of a re-encoded font: codes 32 to 126 are themselves,
// each code given to a character is that character.
class TVPPDFCodeUnicode : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    const char32_t* CharOf = nullptr;
};

// A face whose program cannot go with the document (its licence forbids it,
// or the file is damaged), for the texts the Windows code page cannot hold.
// A composite font without its program draws nothing sound: its codes are
// glyph numbers that only the program knows. This simple TrueType font is
// drawn by a reader with a face of its own, found by the font's name, glyph
// by glyph through the glyph names of its encoding: codes 32 to 126 are the
// ASCII characters of the standard encoding, and codes 128 to 255 are given
// to the other characters as the texts use them, each named after its
// Unicode value in the encoding's differences, with its width and its
// ToUnicode entry. When a face's texts use more characters than that, a
// further font of the same kind takes the next ones.
class TVPPDFFontReEncoded : public TVPPDFFontTrueType {
public:
    explicit TVPPDFFontReEncoded(TVzRenderPDF* owner);
    void WriteObject() override;
    std::vector<TVPPDFObject*> Dependents() override { return {&Descriptor, &Unicode}; }
    bool ReEncoded() const override { return true; }
    static constexpr int kFirstGiven = 128;
    // The character each code was given (0: none).
    char32_t CharOf[256] = {};
    int NextCode = kFirstGiven;
    TVPPDFCodeUnicode Unicode;
    // Kept by the face's first such font: every font of the face in the
    // order made, and the font and code of each character given one.
    std::vector<TVPPDFFontReEncoded*> Family;
    std::map<char32_t, std::pair<TVPPDFFontReEncoded*, Byte>> Codes;
};

// A stretch of a text in one font: the font and its string operand.
struct TVPPDFTextRun {
    TVPPDFFont* Font;
    std::string Operand;
};

class TVPPDFFontComposite : public TVPPDFFont {
public:
    explicit TVPPDFFontComposite(TVzRenderPDF* owner);
    void WriteObject() override;
    std::vector<TVPPDFObject*> Dependents() override;
    bool Composite() const override { return true; }
    TVPPDFFontDescendant Descendant;
    TVPPDFFontDescriptorComposite Descriptor;
    TVpPdfUnicode Unicode;
    // High bytes of the codes used (for the ToUnicode map) and the codes
    // themselves (UTF-16 units).
    bool Used[256] = {};
    std::set<char16_t> UsedChars;
    // The embedded program and its glyph map (a face whose program cannot
    // be embedded gets re-encoded simple fonts instead); the program is cut
    // down to the glyphs of the used codes when the font is written.
    std::unique_ptr<TVPPDFFontFile> FontFile;
    std::unique_ptr<TVPPDFCidToGidMap> CidMap;
    TTrueTypeFile Parsed;
    // Builds the program's subset, the glyph map and the widths of the used
    // codes.
    void Prepare();
};

class TVPPDFXObject : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    std::string Name;
    TJPEGImage Image;
    std::string Data;
};

// The picture of a brush pattern, as plain RGB samples.
class TVPPDFPatternImage : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    int Width = 0, Height = 0;
    std::string Samples;
};

class TVPPDFPatternResource : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    TVPPDFPatternImage* Image = nullptr;  // the picture the cell draws, if any
};

// A tiling pattern: a hatch drawn in an 8-point cell, or a brush picture
// repeated at 96 pixels per inch.
class TVPPDFPattern : public TVPPDFObject {
public:
    explicit TVPPDFPattern(TVzRenderPDF* owner) : TVPPDFObject(owner), Resource(owner) {}
    void WriteObject() override;
    std::vector<TVPPDFObject*> Dependents() override {
        if (Image) return {&Resource, Image.get()};
        return {&Resource};
    }
    std::string Name, Cell;
    TVPPDFPatternResource Resource;
    std::unique_ptr<TVPPDFPatternImage> Image;
    double CellWidth = 8, CellHeight = 8;  // points
};

class TPDFLink : public TVPPDFObject {
public:
    using TVPPDFObject::TVPPDFObject;
    void WriteObject() override;
    std::string Target;
    double Left = 0, Right = 0, Y1 = 0, Y2 = 0;  // inches, the edges in writing order
    double PageHeight = 11;
};

// A named object of the font, pattern and image lists.
struct TVPPDFNamed {
    std::string Name;
    std::unique_ptr<TVPPDFObject> Object;
};

class TVzRenderPDF : public TVPRenderStream {
public:
    explicit TVzRenderPDF(TComponent* owner);
    ~TVzRenderPDF() override;

    bool UseCompression = false;
    bool EmbedFonts = false;
    TCompressEvent OnCompress;
    int ImageQuality = 90;
    int MetafileDPI = 300;
    TPDFFontEncoding FontEncoding = feWinAnsiEncoding;
    TVPPDFDocInfo DocInfo;
    bool BufferDocument = true;
    bool DisableHyperlinks = false;

    void BeginDoc() override;
    void EndDoc() override;
    void FontChanged(TFont* font) override { FontChangedFlag = true; }
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void Rectangle(double x1, double y1, double x2, double y2) override;
    void FillRect(const TRect& r) override;
    void RoundRect(double x1, double y1, double x2, double y2, double w, double h) override;
    void Ellipse(double x1, double y1, double x2, double y2) override;
    void Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void PolyLine(const std::vector<std::pair<double, double>>& points) override;
    void Polygon(const std::vector<std::pair<double, double>>& points) override;
    void PrintLeft(const std::string& text, double x, double y) override;
    void PrintCenter(const std::string& text, double x, double y) override;
    void PrintRight(const std::string& text, double x, double y) override;
    void PrintBlock(const std::string& text, double x, double y, double width) override;
    void TextRect(const TRect& r, double x, double y, const std::string& text) override;
    void PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) override;
    void PrintBitmap(double x, double y, double scaleX, double scaleY, TBitmap* bitmap) override;
    void StretchDraw(const TRect& r, TGraphic* graphic) override;
    void Draw(double x, double y, TGraphic* graphic) override;
    // Advances along the text angle by distance - width, then by the width,
    // and prints the text so that it ends at the new point.
    void AdvanceAndPrint(double& x, double& y, double distance, const std::string& text);

    // Fonts: the current PDF font after the report font's changes.
    void SyncFont();
    TVPPDFFont* CurrentFont();
    double CurrentFontSize();
    std::string PdfFontName(const std::string& face, TFontStyles style, int charset);
    bool IsTrueTypeFont(const std::string& face, TFontStyles style, int charset);
    bool NeedsCompositeFont();
    // Inches of the text in the current font.
    double TextWidthInches(const std::string& text);
    static std::string ColorToPdf(TColor color);
    static std::string PatternKey(TBrushStyle style, TColor color);
    void BeginPage() override;
    void EndPage() override;
    void RenderToFile(TStream* stream, const std::string& fileName) override;
    // Formats with "." as the decimal separator and writes to the output.
    void PrintF(const std::string& format, const std::vector<FormatArg>& args);
    void PrintLnF(const std::string& format, const std::vector<FormatArg>& args);

    // The document being written (for page content, fonts and images).
    TVPPDFPage* CurrentPage() const { return currentPage_; }
    const std::vector<std::unique_ptr<TVPPDFPage>>& Pages() const { return pages_; }
    std::vector<TVPPDFNamed>& Fonts() { return fonts_; }
    std::vector<TVPPDFNamed>& Patterns() { return patterns_; }
    std::vector<TVPPDFNamed>& Images() { return images_; }
    int ProcSetNumber() const { return procSetNumber_; }
    int PageTreeNumber() const { return pageTreeNumber_; }
    bool Streaming() const { return !BufferDocument; }
    bool HasImages() const;
    // Writes a stream object's dictionary and data, compressed when asked.
    std::string StreamObject(const std::string& data, const std::string& method);
    bool FontChangedFlag = true;
    static std::string EscapeText(const std::string& text);
    static std::string FormatNumber(const std::string& format, const std::vector<FormatArg>& args);

private:
    void WriteOut(const std::string& bytes);
    Int64 OutPos();
    void MarkObjectOffset(int number);
    void EmitObject(TVPPDFObject& object);
    void WriteHeader();
    void WriteCatalog();
    void WriteOutlines();
    void WritePageTree();
    void WriteProcSet(bool longForm);
    void WriteInfo();
    void WriteTrailer();
    void NumberObjects();
    void FreeDocument();
    void Patch(Int64 offset, const std::string& digits);
    void EmitGroup(TVPPDFObject& object);
    // Fonts
    TVPPDFFont* CreateFont(const std::string& pdfName);
    TVPPDFFont* CreateCompositeFont(const std::string& pdfName, const std::string& face, TFontStyles style,
                                    int charset);
    // The composite font of the face, for texts that the Windows code page
    // cannot hold.
    TVPPDFFont* CompositeFontFor(const TVPPDFFont& font);
    // The first re-encoded font of a face whose program cannot be embedded,
    // listed under key.
    TVPPDFFont* CreateReEncodedFont(const std::string& key, const std::string& face, TFontStyles style, int charset);
    // The text cut into runs of the face's re-encoded fonts, giving codes
    // to the characters that have none yet.
    std::vector<TVPPDFTextRun> ReEncodedRuns(TVPPDFFontReEncoded& first, const std::string& text);
    TVPPDFFont* AddFont(std::unique_ptr<TVPPDFFont> font, const std::string& key = {});
    const TVPPDFFontSource& FontSource(const std::string& face, TFontStyles style);
    bool ReadMetrics(const std::string& face, TFontStyles style, int charset, TVPPDFFontMetrics& metrics);
    void MeasureWidths(TVPPDFFont& font, const std::string& face, const TVPPDFFontMetrics& metrics, int scale);
    TCanvas& MeasuringCanvas(const std::string& face, TFontStyles style, int charset);
    // Page content
    TPen& ConvPen();
    TBrush& ConvBrush();
    double PtX(double x) const { return x * 72; }
    double PtY(double y) const { return (currentPage_->PageHeight - y) * 72; }
    void Out(const std::string& text) { currentPage_->PageContent.Content += text; }
    void OutLn(const std::string& text) { currentPage_->PageContent.Content += text + "\r\n"; }
    bool PenVisible();
    bool BrushVisible();
    void SetColours();
    void SyncGraphicsState();
    void PaintPath();
    void PaintClosedPath();
    void FlushMove();
    bool pendingMove_ = false;
    double moveX_ = 0, moveY_ = 0;
    void RectPath(double x1, double y1, double x2, double y2);
    void ArcPath(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void AddLink(const std::string& target, double left, double y1, double right, double y2);
    std::string AddPattern(TBrushStyle style, TColor color);
    // The key and pattern of the converter's brush picture ("" when the
    // brush has none or is clear).
    std::string BrushPictureKey();
    std::string AddPicturePattern(const std::string& key);
    qint64 pictureImageKey_ = 0;
    std::string pictureKey_;
    void DrawImage(const QImage& image, double left, double top, double right, double bottom);
    void WritePdfText(const std::string& text, double x, double y);
    void MoveBack(double& x, double& y, double distance);

    TVPPDFFont* currentFont_ = nullptr;
    bool underline_ = false, strikeout_ = false;
    double fontSize_ = 10;
    int rotation_ = 0;
    int imageCounter_ = 0;
    QImage measureImage_;
    std::unique_ptr<TCanvas> measureCanvas_;
    std::map<std::string, TVPPDFFontSource> fontSources_;
    // Streaming mode: fonts whose embedded programs are cut to the glyphs
    // used are numbered when created and written at the end.
    std::vector<TVPPDFObject*> deferred_;

    std::unique_ptr<TMemoryStream> memory_;
    TStream* out_ = nullptr;
    std::vector<Int64> xref_;
    std::vector<std::unique_ptr<TVPPDFPage>> pages_;
    std::vector<TVPPDFNamed> fonts_, patterns_, images_;
    TVPPDFPage* currentPage_ = nullptr;
    bool firstPageUsed_ = false;
    int counter_ = 0;
    int catalogNumber_ = 1, outlinesNumber_ = 2, pageTreeNumber_ = 3, procSetNumber_ = 0, infoNumber_ = 0;
};
