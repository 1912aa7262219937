/*
 * Writes a report as HTML pages, one file per page unless an output stream is given, placing each
 * text run, line, box and picture as an absolutely positioned DIV measured in pixels at 96 per
 * inch. BeginDoc derives the page file names from OutputFileName and clears leftovers of a killed
 * save. Each BeginPage opens that page's file and prints the head and a navigation script; EndPage
 * prints the footer, with its variables filled in, and finishes the file. Every drawing call ends
 * in WriteBlock, which also records the lowest block edge so the footer can sit below it. Colour
 * boxes, pattern brushes and pictures are written as separate files through the output file set,
 * and EndDoc, after a successful play, removes older pages and pictures of the same report that
 * this save did not write again.
 */
#include "report/RenderHTML.h"

#include <QBuffer>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Canvas.h"
#include "report/ReportNumbers.h"

namespace {

// The pages are UTF-8; without the declaration a browser guesses another
// character set and shows accented names garbled.
const char* const HeadLines[] = {"<HTML><HEAD>", "<meta charset=\"utf-8\">", "<STYLE TYPE=\"text/css\">", "<!--", "DIV {position:absolute}",
                                 "-->", "</STYLE>", "</HEAD>", "<BODY>"};
// The footer's placeholders are filled by ReplaceVariables at EndPage; {%MaxY%} puts it below the
// lowest block written on the page.
const char* const FootLines[] = {
    "<DIV style=\"COLOR: #000000; FONT: 10pt 'Arial'; LEFT: 0px; TOP: {%MaxY%}px\">",
    "<HR><P ALIGN=CENTER>",
    "<A HREF=\"{%PrevPageURL%}\">Previous Page</A>",
    " --------- ",
    "<A HREF=\"{%NextPageURL%}\">Next Page</A>",
    "</P></DIV></BODY></HTML>"};

// Each line is followed by CR LF.
std::string JoinLines(const char* const* lines, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += std::string(lines[i]) + "\r\n";
    return s;
}

// Extension (with its dot) and the rest of a file name.
void SplitExtension(const std::string& name, std::string& base, std::string& ext) {
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder name: "dir.x/st" gives base "dir.x/st" and
    // no extension, while "out/st.html" gives "out/st" and ".html".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot);
    }
}

std::string FileNamePart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    // Keeps the trailing slash so a file name can be appended directly; empty when there is no
    // slash.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Matching is done on upper-cased copies, but the pieces copied out come from the original text at
// the same positions, so text outside the placeholders keeps its case and "{%pageno%}" matches
// "{%PageNo%}".
void ReplaceAllNoCase(std::string& text, const std::string& name, const std::string& value) {
    std::string upper = AnsiUpperCase(text);
    std::string key = AnsiUpperCase(name);
    std::string out;
    size_t from = 0;
    for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, from)) {
        out += text.substr(from, at - from) + value;
        from = at + key.size();
    }
    out += text.substr(from);
    text = out;
}

// The RGB value's three bytes are written lowest first, two uppercase hex digits each, giving the
// six digits used both for CSS colours and for colour-box file names.
std::string Hex6(TColor color) {
    TColor c = ColorToRGB(color);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                  unsigned((c >> 16) & 0xFF));
    return buf;
}

// Points with at most two decimals, "." as separator.
std::string PointsText(double points) {
    // Rounded to hundredths, then trailing zeros and a bare point are dropped: 10.5 gives "10.50"
    // then "10.5"; 12.0 gives "12.00", "12." and finally "12".
    double r = std::nearbyint(points * 100) / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// UTF-8 continuation bytes have 10 as their top bits; skipping them counts characters, so the
// two-byte "é" counts as one.
bool IsUtf8Continuation(char c) { return (Byte(c) & 0xC0) == 0x80; }

// The picture folder beside the pages is named after them: "st_files".
constexpr const char* kPictureFolderSuffix = "_files";

// Empty text is not a number.
bool AllDecimalDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A page number as the page file names carry it: no leading zero.
bool IsWebPageNumber(const std::string& text) { return AllDecimalDigits(text) && text[0] != '0' && text.size() < 10; }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// upper chooses which case of A–F is accepted, so colour-box names (uppercase, from Hex6) and
// pattern names (lowercase, from %x) are each checked in their own case; empty text fails.
bool IsHexDigits(const std::string& text, bool upper) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(upper ? c >= 'A' && c <= 'F' : c >= 'a' && c <= 'f'))
            return false;
    return !text.empty();
}

// The names the renderer gives pictures: the counter as at least four
// digits + ".jpg", a picture brush "pattern" + 16 hexadecimal digits + ".png".
bool IsWebPictureName(const std::string& name) {
    // At least four characters before ".jpg", matching the zero padding of UniquePictureName:
    // "0007.jpg" or "12345.jpg".
    if (EndsWith(name, ".jpg")) return name.size() >= 8 && AllDecimalDigits(name.substr(0, name.size() - 4));
    // 27 characters: "pattern", sixteen lowercase hex digits, ".png".
    return name.size() == 7 + 16 + 4 && name.compare(0, 7, "pattern") == 0 && EndsWith(name, ".png") &&
           IsHexDigits(name.substr(7, 16), false);
}

// A colour box's picture: six hexadecimal digits + ".gif".
bool IsColorBoxName(const std::string& name) {
    // Ten characters: the six uppercase hex digits from Hex6 and ".gif".
    return name.size() == 10 && EndsWith(name, ".gif") && IsHexDigits(name.substr(0, 6), true);
}

// Counts characters rather than bytes; TextContent uses it in its two-space test.
int HtmlTextLength(const std::string& text) {
    int n = 0;
    for (char c : text)
        if (!IsUtf8Continuation(c)) ++n;
    return n;
}

}  // namespace

// NameFiles takes the first extension of this filter when the output name has none.
TVzRenderHTML::TVzRenderHTML(TComponent* owner) : TVPRenderStream(owner) {
    SetDisplayName("Web Page (HTML)");
    FileExtension = "*.html;*.htm";
    HeadTemplate = JoinLines(HeadLines, std::size(HeadLines));
    FootTemplate = JoinLines(FootLines, std::size(FootLines));
}

// Inches to CSS pixels at 96 per inch, rounded: 1.5 inches gives 144.
int TVzRenderHTML::P(double inches) { return SafeRound(inches * 96); }

// Works one character at a time, so an ampersand that an entity produced is never escaped a second
// time; single quotes pass through, which is why FontStyle strips them from font names.
std::string TVzRenderHTML::EscapeHTML(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': s += "&amp;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '"': s += "&quot;"; break;
            default: s += c;
        }
    }
    return s;
}

// Builds a small picture from fixed byte runs, with the colour's three bytes, lowest first, after
// the head and followed by 45 zero bytes; ColorBox stretches it to the box through the IMG width
// and height.
std::string TVzRenderHTML::ColorGIF(TColor color) {
    static const Byte head[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xB3, 0x00, 0x00};
    static const Byte tail[] = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00,
                                0x00, 0x04, 0x03, 0x10, 0x48, 0x10, 0x00, 0x3B};
    TColor c = ColorToRGB(color);
    std::string s(reinterpret_cast<const char*>(head), sizeof head);
    s += char(c & 0xFF);
    s += char((c >> 8) & 0xFF);
    s += char((c >> 16) & 0xFF);
    s.append(45, '\0');
    s.append(reinterpret_cast<const char*>(tail), sizeof tail);
    return s;
}

// Without a converter, the count saved at the last BeginPage is used.
int TVzRenderHTML::PageCount() const {
    return converter_ ? converter_->ReportHeader.PageCount : lastPageCount_;
}

// Without a converter the page number is 0.
std::string TVzRenderHTML::ReplaceVariables(const std::string& text) const {
    std::string s = text;
    int page = converter_ ? converter_->CurrentPage : 0;
    int count = PageCount();
    ReplaceAllNoCase(s, "{%PageNo%}", std::to_string(page));
    ReplaceAllNoCase(s, "{%TotalPages%}", std::to_string(count));
    // One inch below the lowest block edge: with maxY_ at 10 inches the footer's top is 1056
    // pixels.
    ReplaceAllNoCase(s, "{%MaxY%}", std::to_string(P(maxY_ + 1)));
    // These links call the functions WriteScript puts into every page's head.
    ReplaceAllNoCase(s, "{%PrevPageURL%}", "javascript:PrevPage();");
    ReplaceAllNoCase(s, "{%NextPageURL%}", "javascript:NextPage();");
    ReplaceAllNoCase(s, "{%FirstPageURL%}", "javascript:GotoPage(1);");
    ReplaceAllNoCase(s, "{%LastPageURL%}", "javascript:GotoPage(" + std::to_string(count) + ");");
    return s;
}

// Only the part before a ';' is the file name.
void TVzRenderHTML::NameFiles() {
    std::string name = OutputFileName;
    size_t semi = name.find(';');
    if (semi != std::string::npos) name.erase(semi);
    std::string base;
    SplitExtension(name, base, pageExt_);
    // Falls back to the filter's first extension: in "*.html;*.htm" the first dot is at 1 and the
    // ';' at 6, giving ".html"; with no ';' the rest of the filter is taken.
    if (pageExt_.empty() || pageExt_ == ".") {
        size_t dot = FileExtension.find('.');
        pageExt_ =
            dot == std::string::npos ? std::string() : FileExtension.substr(dot, FileExtension.find(';', dot) - dot);
    }
    // "out/st.html" gives folder "out/", name "st" and extension ".html".
    pageFolder_ = FolderPart(base);
    pageName_ = FileNamePart(base);
}

// Name and number join with nothing between them: page 3 of the above is "out/st3.html".
std::string TVzRenderHTML::PageFileName(int page) const {
    return pageFolder_ + pageName_ + std::to_string(page) + pageExt_;
}

std::string TVzRenderHTML::OwnPictureFolder() const { return pageFolder_ + pageName_ + kPictureFolderSuffix + "/"; }

void TVzRenderHTML::BeginDoc() {
    pictureCounter_ = 0;
    wrotePageFiles_ = false;
    // Output to a stream, or with no file name, puts nothing on disk that could need cleaning.
    if (OutputStream || OutputFileName.empty()) return;
    NameFiles();
    if (pageName_.empty()) return;
    // A save of this report killed half-way left its files beside the
    // pages and in the picture folder: a shorter report does not write
    // them all again.
    const std::string name = pageName_, ext = pageExt_;
    // Beside the pages, this report's leftovers are any colour-box file and any name made of the
    // page name, a page number without a leading zero, and the page extension.
    RemoveStaleTemporaries(pageFolder_, [&](const std::string& own) {
        return IsColorBoxName(own) || (own.size() > name.size() + ext.size() && own.compare(0, name.size(), name) == 0 &&
                                       EndsWith(own, ext) &&
                                       IsWebPageNumber(own.substr(name.size(), own.size() - name.size() - ext.size())));
    });
    // In the picture folder, only names the renderer gives pictures count.
    RemoveStaleTemporaries(OwnPictureFolder(), IsWebPictureName);
}

void TVzRenderHTML::EndDoc() {
    // Only after a successful play that wrote page files, so a failed save or stream output never
    // removes older pages.
    if (!PlayFailed() && wrotePageFiles_) LeaveOutOlderFiles();
    wrotePageFiles_ = false;
}

// Outside server mode, backslashes become slashes so the address works as a relative URL in the
// browser.
std::string TVzRenderHTML::ScriptURLLine() const {
    std::string url = PageURLTemplate;
    if (!ServerMode)
        for (char& c : url)
            if (c == '\\') c = '/';
    // The address stands in a script string: quotes and backslashes must not
    // end it early.
    std::string quoted;
    for (char c : url) {
        // Each quote or backslash gets a backslash before it: a"b becomes a\"b.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "var GPageURL = \"" + quoted + "\";";
}

// An older page of this report is a page this renderer wrote for the same
// name: its script names the same page addresses and this page number. A
// page of another report whose name this one begins ("st12.html" is page
// 12 of "st.html" but page 2 of "st1.html") or a file of the user's is not.
bool TVzRenderHTML::IsOlderPage(const std::string& path, const std::string& number) const {
    // The script follows the head; a custom head may make that long.
    constexpr std::streamsize kHeadRoom = 64 * 1024;
    // Reads at most the first 64 KiB; a shorter file just yields fewer bytes, and an unreadable
    // one is never an older page.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string head(kHeadRoom, '\0');
    in.read(head.data(), kHeadRoom);
    head.resize(static_cast<size_t>(in.gcount()));
    // Both lines must appear whole, after a newline and followed by CR LF, so "var GPageNo = 1;"
    // does not match a page numbered 12, and a page whose script names a different address pattern
    // is left alone.
    return head.find("\n" + ScriptURLLine() + "\r\n") != std::string::npos &&
           head.find("\nvar GPageNo = " + number + ";\r\n") != std::string::npos;
}

void TVzRenderHTML::LeaveOutOlderFiles() {
    TReplacingFileSet& files = OutputFiles();
    namespace fs = std::filesystem;
    // Errors end the iteration instead of throwing, so an unreadable folder removes nothing.
    std::error_code ec;
    // An empty page folder means the current folder.
    const std::string folder = pageFolder_.empty() ? "." : pageFolder_;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string own = it->path().filename().string();
        if (own.size() <= pageName_.size() + pageExt_.size() || own.compare(0, pageName_.size(), pageName_) != 0 ||
            !EndsWith(own, pageExt_))
            continue;
        const std::string number = own.substr(pageName_.size(), own.size() - pageName_.size() - pageExt_.size());
        if (!IsWebPageNumber(number)) continue;
        const std::string path = pageFolder_ + own;
        std::error_code kind;
        // Files this save wrote are kept; symlink_status keeps links, and what they point to, out
        // of the removal, and only pages whose script shows they came from this report are
        // removed.
        if (!files.Holds(path) && fs::is_regular_file(fs::symlink_status(path, kind)) && IsOlderPage(path, number))
            files.Remove(path);
    }
    // The picture folder named after the pages is the report's own; a
    // cache folder, which may hold others' pictures, is not.
    const std::string pictures = OwnPictureFolder();
    // When the cache folder is the page picture folder, its pictures are left alone.
    if (!CacheDir.empty() && fs::equivalent(pictures, CacheDir, ec)) return;
    for (fs::directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = pictures + it->path().filename().string();
        std::error_code kind;
        if (IsWebPictureName(it->path().filename().string()) && !files.Holds(path) &&
            fs::is_regular_file(fs::symlink_status(path, kind)))
            files.Remove(path);
    }
    // Called only when the picture folder exists.
    if (fs::is_directory(pictures, ec)) files.RemoveFolderIfEmpty(pictures);
}

// maxY_ starts over on each page, since the footer position is per page.
void TVzRenderHTML::BeginPage() {
    maxY_ = 0;
    NameFiles();
    // GotoPage in the script replaces "{%PAGENO%}" with the target number; in server mode the
    // template set by the caller stays.
    if (!ServerMode) PageURLTemplate = pageName_ + "{%PAGENO%}" + pageExt_;
    // Saved so PageCount still answers when no converter is present.
    if (converter_) lastPageCount_ = converter_->ReportHeader.PageCount;
    ownsPageFile_ = false;
    if (!OutputStream) {
        // Each page waits, whole, for the rest of the report: the pages
        // replace the older report's all together or not at all.
        OpenOutputFile(PageFileName(converter_ ? converter_->CurrentPage : 1));
        ownsPageFile_ = true;
        wrotePageFiles_ = true;
    }
    // With a custom head the order is custom head, script, then the standard head template;
    // otherwise the template comes first.
    if (CustomHead.empty()) {
        Print(ReplaceVariables(HeadTemplate));
        WriteScript();
    } else {
        Print(ReplaceVariables(CustomHead));
        WriteScript();
        Print(ReplaceVariables(HeadTemplate));
    }
    PrintLn("</HEAD>");
    PrintLn("<BODY>");
}

void TVzRenderHTML::WriteScript() {
    PrintLn("<SCRIPT Language=Javascript>");
    PrintLn(ScriptURLLine());
    // GPageNo and GPageCount bound NextPage and PrevPage, which show an alert at either end
    // instead of leaving the report's pages.
    PrintLn("var GPageNo = " + std::to_string(converter_ ? converter_->CurrentPage : 1) + ";");
    PrintLn("var GPageCount = " + std::to_string(PageCount()) + ";");
    PrintLn("");
    PrintLn("function GotoPage(APageNo) {");
    // Without the g flag the JavaScript replace changes only the first {%PAGENO%} in the address.
    PrintLn("  location.href = GPageURL.replace(/{%PAGENO%}/,APageNo);");
    PrintLn("}");
    PrintLn("");
    PrintLn("function NextPage() {");
    PrintLn("  if (GPageNo < GPageCount)");
    PrintLn("    {GotoPage(GPageNo + 1);}");
    PrintLn("  else");
    PrintLn("    {window.alert(\"This is the last page.\")}");
    PrintLn("}");
    PrintLn("");
    PrintLn("function PrevPage() {");
    PrintLn("  if (GPageNo > 1)");
    PrintLn("    {GotoPage(GPageNo - 1);}");
    PrintLn("  else");
    PrintLn("    {window.alert(\"This is the first page.\")}");
    PrintLn("}");
    PrintLn("");
    PrintLn("</SCRIPT>");
}

void TVzRenderHTML::EndPage() {
    // Printed after all of the page's blocks, so {%MaxY%} covers the whole page.
    Print(ReplaceVariables(FootTemplate));
    if (ownsPageFile_) {
        ownsPageFile_ = false;
        // Only the file BeginPage opened is finished here; an OutputStream given by the caller is
        // not.
        FinishOutput();
    }
}

std::string TVzRenderHTML::FontStyle() const {
    if (!converter_) return {};
    const TSaveFont& f = converter_->FontData;
    std::string s = "font:";
    s += f.Italic ? "italic " : "normal ";
    s += f.Bold ? "bold " : "normal ";
    // A quote in the name would end the CSS string.
    std::string name;
    for (char c : f.Name)
        if (c != '\'') name += c;
    // Height in inches times 72 gives points: 0.15 inch gives "10.8pt".
    s += PointsText(f.Height * 72) + "pt '" + EscapeHTML(name) + "'";
    // Underlined when either the saved font data or the converter's current font asks for it; no
    // colour is written for clNone.
    if (f.Underline || (converter_->Font.Style() & fsUnderline)) s += ";text-decoration:underline";
    if (f.Color != clNone) s += ";color:#" + Hex6(f.Color);
    return s;
}

void TVzRenderHTML::WriteBlock(const std::string& content, TBlockAlign align, double left, double top, double width,
                               double height) {
    std::string s = "<DIV STYLE=\"";
    // Blocks holding a link are raised so that overlapping blocks without a link do not cover the
    // link and take its clicks.
    if (content.find("<a href") != std::string::npos) s += "z-index:1;";
    // Centre and right alignment act within the block's width, which is why PrintCenter,
    // PrintRight and AdvanceAndPrint start their blocks at 0.
    s += align == TBlockAlign::Center ? "text-align:center;left:"
         : align == TBlockAlign::Right ? "text-align:right;left:"
                                        : "left:";
    s += std::to_string(P(left)) + ";top:" + std::to_string(P(top)) + ";";
    // A zero or negative width or height is left out, so the block takes the size of its content.
    if (width > 0) s += "width:" + std::to_string(P(width)) + ";";
    if (height > 0) s += "height:" + std::to_string(P(height)) + ";";
    s += FontStyle() + "\">" + content + "</DIV>";
    PrintLn(s);
    // The lowest bottom edge, in inches, feeds {%MaxY%}.
    if (top + height > maxY_) maxY_ = top + height;
}

std::string TVzRenderHTML::TextContent(const std::string& text, bool forceLeading) const {
    size_t lead = text.find_first_not_of(' ');
    if (lead == std::string::npos) lead = text.size();
    // Leading spaces are made fixed when forced, when breaking spaces are off, or when text longer
    // than two characters starts with two spaces: "  ab" keeps both leading blanks as &nbsp;,
    // while " ab" keeps a plain space, which the browser may collapse.
    bool leadingFixed = forceLeading || !UseBreakingSpaces ||
                        (HtmlTextLength(text) > 2 && text.compare(0, 2, "  ") == 0);
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // With breaking spaces off every space becomes &nbsp;, not only leading ones.
        if (c == ' ' && (!UseBreakingSpaces || (i < lead && leadingFixed)))
            s += "&nbsp;";
        else
            s += EscapeHTML(std::string(1, c));
    }
    return s;
}

// Wraps the content in the converter's current hyperlink, if any; otherwise returns it unchanged.
std::string TVzRenderHTML::WithLink(const std::string& content) const {
    if (!converter_ || converter_->Hyperlink.empty()) return content;
    return "<a href=\"" + EscapeHTML(converter_->Hyperlink) + "\">" + content + "</a>";
}

void TVzRenderHTML::PrintLeft(const std::string& text, double x, double y) {
    double h = converter_ ? converter_->FontData.Height : 0;
    // The block's top is y less the font height.
    WriteBlock(WithLink(TextContent(text, false)), TBlockAlign::Left, x, y - h, HtmlTextLength(text), 0);
}

void TVzRenderHTML::PrintCenter(const std::string& text, double x, double y) {
    double h = converter_ ? converter_->FontData.Height : 0;
    // A block from the left edge, twice x wide, centres its text on x: x of 3 inches gives a block
    // from 0 to 6; it is also placed one pixel (1/96 inch) higher than the other prints.
    WriteBlock(WithLink(TextContent(text, false)), TBlockAlign::Center, 0, y - h - 1.0 / 96, 2 * x, 0);
}

void TVzRenderHTML::PrintRight(const std::string& text, double x, double y) {
    double h = converter_ ? converter_->FontData.Height : 0;
    // A right-aligned block from 0 to x makes the text end at x.
    WriteBlock(WithLink(TextContent(text, false)), TBlockAlign::Right, 0, y - h, x, 0);
}

// Moves the position by distance along the current angle, then ends the right-aligned text at the
// new X; leading blanks are forced fixed so the gap before the word keeps its width.
void TVzRenderHTML::AdvanceAndPrint(TPosition& position, double distance, const std::string& text) {
    AdvanceByAngle(position.X, position.Y, distance);
    double h = converter_ ? converter_->FontData.Height : 0;
    WriteBlock(WithLink(TextContent(text, true)), TBlockAlign::Right, 0, position.Y - h, position.X, 0);
}

void TVzRenderHTML::PrintBlock(const std::string& text, double x, double y, double width) {
    // The three callbacks measure text with the converter (zero without one), print a word at a
    // point, and advance along the line printing blanks and a word.
    LayOutBlock(
        text, x, y, width, true, [this](const std::string& t) { return converter_ ? converter_->TextWidth(t) : 0.0; },
        [this](const std::string& word, double wx, double wy) { PrintLeft(word, wx, wy); },
        [this](double& px, double& py, double distance, const std::string& blanks, const std::string& word) {
            // Copied into a TPosition and back, because AdvanceAndPrint moves a TPosition.
            TPosition pos{px, py};
            AdvanceAndPrint(pos, distance, blanks + word);
            px = pos.X;
            py = pos.Y;
        });
}

void TVzRenderHTML::MoveTo(double x, double y) {
    curX_ = x;
    curY_ = y;
}

void TVzRenderHTML::LineTo(double x, double y) {
    // Only horizontal or vertical lines are drawn, as a box with one side zero that ColorBox
    // widens to one pixel; sloped lines just move the pen. From (3,1) to (1,1) gives left 1, top
    // 1, width 2, height 0.
    if (converter_ && (x == curX_ || y == curY_)) {
        // Boxes run right and down from their corner, whichever way the
        // line was drawn.
        double left = std::min(x, curX_), top = std::min(y, curY_);
        ColorBox(converter_->Pen.Color(), left, top, std::fabs(x - curX_), std::fabs(y - curY_));
    }
    curX_ = x;
    curY_ = y;
}

void TVzRenderHTML::Rectangle(double x1, double y1, double x2, double y2) {
    if (!converter_) return;
    // Corners are put in order so width and height are never negative.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // t is one pixel in inches, the thickness of the edges.
    double w = x2 - x1, h = y2 - y1, t = 1.0 / 96;
    // A clear brush fills nothing and a clear pen draws no edges: an opaque
    // box would hide what lies under it.
    if (converter_->Brush.Style() != bsClear && !PatternBox(x1, y1, w, h))
        ColorBox(converter_->Brush.Color(), x1, y1, w, h);
    if (converter_->Pen.Style() == psClear) return;
    TColor pen = converter_->Pen.Color();
    // The four edges, left, bottom, right and top, are drawn inside the rectangle.
    ColorBox(pen, x1, y1, t, h);
    ColorBox(pen, x1, y2 - t, w, t);
    ColorBox(pen, x2 - t, y1, t, h);
    ColorBox(pen, x1, y1, w, t);
}

// The rectangle is in points; dividing by 72 gives inches.
void TVzRenderHTML::FillRect(const TRect& r) { Rectangle(r.Left / 72.0, r.Top / 72.0, r.Right / 72.0, r.Bottom / 72.0); }

// The file is named by its colour, so every box of one colour shares one picture.
void TVzRenderHTML::ColorBox(TColor color, double x, double y, double width, double height) {
    std::string name = Hex6(color) + ".gif";
    std::string address;
    if (ServerMode) {
        address = "/Color/" + name;
    } else {
        // Written beside the page files, where the page's relative address
        // finds it, once per report.
        const std::string path = pageFolder_ + name;
        // The Holds check writes each colour's file once per save.
        if (!OutputFiles().Holds(path)) OutputFiles().WriteFile(path, ColorGIF(color));
        address = name;
    }
    // At least one pixel each way, so zero-thickness lines from LineTo still show.
    std::string content = "<IMG SRC=\"" + EscapeHTML(address) + "\" WIDTH=" + std::to_string(std::max(P(width), 1)) +
                          " HEIGHT=" + std::to_string(std::max(P(height), 1)) + ">";
    WriteBlock(content, TBlockAlign::Left, x, y, width, height);
}

// Pictures go beside the pages, into a folder named after them, so that a
// copied report keeps them; a cache folder, when one is set, holds them
// instead (and the current folder when there is no page file name).
bool TVzRenderHTML::PicturesBesidePages() const { return CacheDir.empty() && !ServerMode && !pageName_.empty(); }

// A trailing separator is added so a picture name can be appended directly.
std::string TVzRenderHTML::PictureFolder() const {
    std::string dir;
    if (PicturesBesidePages()) dir = pageFolder_ + pageName_ + kPictureFolderSuffix;
    else dir = CacheDir.empty() ? std::filesystem::current_path().string() : CacheDir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir;
}

std::string TVzRenderHTML::UniquePictureName() {
    std::string dir = PictureFolder();
    while (true) {
        char buf[16];
        // "%4d" pads with spaces, which become zeros: counter 7 gives "0007", 12345 gives "12345".
        // The counter advances even for names that are skipped.
        std::snprintf(buf, sizeof buf, "%4d", pictureCounter_);
        std::string number = buf;
        for (char& c : number)
            if (c == ' ') c = '0';
        ++pictureCounter_;
        std::string name = number + ".jpg";
        // The folder beside the pages is the report's own: a report saved
        // again replaces its pictures with the pages. A cache folder may
        // hold others' pictures, which stay.
        std::error_code ec;
        // Names this save already wrote are skipped.
        if (OutputFiles().Holds(dir + name)) continue;
        // In the folder beside the pages an existing file of an older save is taken and replaced;
        // in a cache folder existing files are skipped.
        if (PicturesBesidePages() || !std::filesystem::exists(dir + name, ec)) return name;
    }
}

void TVzRenderHTML::MakePictureFolder() {
    // A cache folder or the current folder is not created here.
    if (!PicturesBesidePages()) return;
    OutputFiles().MakeFolder(PictureFolder());
}

std::string TVzRenderHTML::PictureAddress(const std::string& name) const {
    std::string address;
    if (ServerMode) {
        address = "/Cache/" + name;
    } else if (PicturesBesidePages()) {
        // Relative to the page, as a URL path.
        for (unsigned char c : pageName_ + kPictureFolderSuffix + "/" + name) {
            // Other bytes are percent-encoded: a page name "my report" gives
            // "my%20report_files/0000.jpg".
            if (std::isalnum(c) || std::strchr("-._~/", c)) {
                address += char(c);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                address += hex;
            }
        }
    } else {
        // Outside the folder beside the pages, the address is the folder path itself, with forward
        // slashes.
        address = PictureFolder() + name;
        for (char& c : address)
            if (c == '\\') c = '/';
    }
    return address;
}

void TVzRenderHTML::PictureBlock(TGraphic* graphic, double x1, double y1, double x2, double y2) {
    // A null or empty graphic writes nothing.
    if (!graphic || graphic->Empty()) return;
    MakePictureFolder();
    std::string name = UniquePictureName();
    std::vector<std::uint8_t> bytes;
    // A JPEG is saved as it is; anything else is converted and compressed first.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) {
        bytes = jpeg->SaveToBytes();
    } else {
        TJPEGImage image;
        image.Assign(graphic);
        image.Compress();
        bytes = image.SaveToBytes();
    }
    OutputFiles().WriteFile(PictureFolder() + name,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The picture is scaled to the given rectangle through the IMG width and height.
    double w = x2 - x1, h = y2 - y1;
    std::string content = "<IMG Src=\"" + EscapeHTML(PictureAddress(name)) + "\" width=" + std::to_string(P(w)) +
                          " height=" + std::to_string(P(h)) + ">";
    WriteBlock(WithLink(content), TBlockAlign::Left, x1, y1, w, h);
}

// A box filled with the brush's picture, repeated: the picture is saved as
// a PNG file (named by its content, so a repeated brush writes one file)
// and shown as the block's background.
bool TVzRenderHTML::PatternBox(double x, double y, double width, double height) {
    // Returning false makes Rectangle fill with the plain brush colour instead.
    TBitmap* picture = converter_ ? converter_->BrushBitmap.get() : nullptr;
    if (!picture || picture->Empty()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture->ToImage().save(&buffer, "PNG");
    char hash[24];
    // A hash of the PNG bytes, zero-padded to sixteen lowercase hex digits, so identical brushes
    // share a file name that IsWebPictureName recognises.
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(png.toStdString()));
    std::string name = std::string("pattern") + hash + ".png";
    MakePictureFolder();
    const std::string path = PictureFolder() + name;
    // Each pattern file is written once per save.
    if (!OutputFiles().Holds(path)) OutputFiles().WriteFile(path, png.toStdString());
    // The CSS background repeats the picture across the box, which is at least one pixel each way.
    std::string content = "<SPAN STYLE=\"display:block;width:" + std::to_string(std::max(P(width), 1)) +
                          "px;height:" + std::to_string(std::max(P(height), 1)) + "px;background-image:url(" +
                          EscapeHTML(PictureAddress(name)) + ")\"></SPAN>";
    WriteBlock(content, TBlockAlign::Left, x, y, width, height);
    return true;
}

void TVzRenderHTML::PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* bitmap) {
    PictureBlock(bitmap, x1, y1, x2, y2);
}

void TVzRenderHTML::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic) return;
    double x1 = r.Left / 72.0, y1 = r.Top / 72.0, x2 = r.Right / 72.0, y2 = r.Bottom / 72.0;
    // Rasterised at 300 pixels per inch up to MaxRasterSide: 2 inches gives 600 pixels; an empty
    // size draws nothing.
    int w = std::min(MaxRasterSide, SafeRound(std::fabs(x2 - x1) * 300));
    int h = std::min(MaxRasterSide, SafeRound(std::fabs(y2 - y1) * 300));
    if (w <= 0 || h <= 0) return;
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    // The graphic is stretched onto the bitmap, which then goes through PictureBlock as a JPEG.
    bitmap.Canvas()->StretchDraw(TRect(0, 0, w, h), graphic);
    PictureBlock(&bitmap, x1, y1, x2, y2);
}


// Scans the folder, the current one when empty, for subfolders whose names end in "_files" and are
// not links, and returns how many stale picture files were removed in all.
int RemoveStaleWebPictureTemporaries(const std::string& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    const std::string dir = folder.empty() ? std::string(".") : folder;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string own = it->path().filename().string();
        std::error_code kind;
        // The name must have something before "_files".
        if (own.size() <= std::strlen(kPictureFolderSuffix) || !EndsWith(own, kPictureFolderSuffix) ||
            !fs::is_directory(fs::symlink_status(it->path(), kind)))
            continue;
        // Only names the renderer gives pictures are considered; after removals the folder is
        // removed too, which rmdir refuses while it still holds files.
        const int here = RemoveStaleTemporaries(it->path().string(), IsWebPictureName);
        // A folder the killed save made for its pictures, now empty.
        if (here > 0) ::rmdir(it->path().c_str());
        removed += here;
    }
    return removed;
}
