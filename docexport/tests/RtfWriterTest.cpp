/*
 * Exercises the RTF export engine by writing documents into memory and checking the produced RTF
 * text, either whole against a golden file or as expected fragments. TMemRtf gives each test an
 * engine whose output lands in a memory stream, and Text() turns that stream into a string. Most
 * tests that write a document first create a FixedRtfTime, which pins the engine's clock and the
 * process time zone for the test's lifetime. The static helpers (escaping, encoding, numbers,
 * links) are called directly. Count, ReadFile and BinaryRuns inspect the output.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "docexport/tests/EngineTestSupport.h"
#include "docexport/deDocEngIntf.h"
#include "docexport/deRTFEng.h"
#include "platform/core/Clock.h"
#include "platform/core/Streams.h"

namespace {

// A fixed creation time (4 March 2026, 05:06 UTC) read in UTC.
class FixedRtfTime {
public:
    // The clock is given the fixed instant, and TZ is saved before it is overwritten so the
    // destructor can put it back. tzset must follow setenv, or local-time conversions keep the old
    // zone.
    FixedRtfTime() : clock_(0, std::chrono::system_clock::from_time_t(1772600760)) {
        const char* tz = std::getenv("TZ");
        if (tz) oldTz_ = tz;
        // Kept apart from oldTz_ so that an unset TZ is unset again on exit, rather than being
        // restored as an empty value.
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        // The global clock now points at clock_, so this object must outlive every engine call
        // that reads the time.
        SetCurrentClock(&clock_);
    }
    ~FixedRtfTime() {
        // Cleared first, while clock_ still exists, so the global never points at a destroyed
        // member.
        SetCurrentClock(nullptr);
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        // Re-reads the restored TZ; without it the process would go on converting times as UTC.
        tzset();
    }

private:
    ManualClock clock_;
    std::string oldTz_;
    bool hadTz_ = false;
};

// An RTF engine writing to memory, in pixels, on an 800 x 600 page with
// 40-pixel margins.
class TMemRtf : public TdeRTFEngine {
public:
    // Out is a member, so it is already constructed when the body hands it to WriteIntoMemory.
    TMemRtf() : TdeRTFEngine(nullptr) {
        WriteIntoMemory(*this, Out, 40, 10);
    }
    TMemoryStream Out;
    // Copies exactly Size() bytes, so NUL bytes and binary picture data survive; building the
    // string from a C string would stop at the first NUL.
    std::string Text() { return std::string(Out.Memory(), static_cast<std::size_t>(Out.Size())); }
    using TdeCustomDocumentEngine::SetTextSortTolerance;
};

// Counts overlapping matches, because each search restarts one byte after the last hit:
// Count("aaa", "aa") is 2.
int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// If the file cannot be opened, the result is empty, so the golden comparison fails instead of
// throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TEST(RtfWriter, SmallDocumentMatchesTheGoldenFile) {
    FixedRtfTime time;
    TMemRtf e;
    e.DocInfo()->SetTitle("Scores {2026}");
    e.DocInfo()->SetAuthor("Ann");
    e.PageBorder()->DrawTop = true;
    e.Page()->SetFooterHeight(30);
    e.BeginDoc();
    e.BeginFooter();
    e.TextOut("Page <%Pg#%> of <%PgCnt%>", 0, 0);
    e.EndFooter();
    e.TextOut("a{b}\\c", 10, 10);
    e.TextOut("a{b}\\c", 10, 10);  // the same text at the same place is written once
    e.Font()->SetStyle(fsBold);
    e.Font()->SetColor(clRed);
    e.TextOut("\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC 5", 10, 40);  // "Łódź € 5"
    e.Font()->SetStyle(0);
    e.Font()->SetColor(clBlack);
    e.TextOut("Body page <%Pg#%>", 10, 70);
    e.NewPage();
    e.TextOut("see www.example.com", 20, 20);
    e.EndDoc();
    const std::string rtf = e.Text();
    const std::string golden = ReadFile(std::string(OMR_TEST_DATA) + "/small.rtf");
    // With OMR_WRITE_GOLDEN set, the file is rewritten from this run's output. golden was read
    // before the write, so a changed output still fails this run and passes the next.
    if (std::getenv("OMR_WRITE_GOLDEN")) {
        std::ofstream(std::string(OMR_TEST_DATA) + "/small.rtf", std::ios::binary) << rtf;
    }
    EXPECT_EQ(rtf, golden);
}

TEST(RtfWriter, EscapesAndEncodings) {
    // Each of the three RTF specials gets a backslash in front; other characters are unchanged.
    EXPECT_EQ(TdeRTFEngine::RTFEscape("a{b}\\c"), "a\\{b\\}\\\\c");
    // Cyrillic in a Cyrillic font: the Unicode word and the code page 1251 byte.
    EXPECT_EQ(TdeRTFEngine::EncodeText("\xD0\x96", 204), "\\u1046\\'C6");
    // ASCII letters pass through unchanged even in the Cyrillic font; only the brace is escaped.
    EXPECT_EQ(TdeRTFEngine::EncodeText("a}", 204), "a\\}");
    // Characters above 32767 are written as the signed words RTF reads.
    EXPECT_EQ(TdeRTFEngine::EncodeText("\xEA\xB0\x80", 129).substr(0, 8), "\\u-21504");
    // The document's code page: Windows-1252 bytes, \u escapes for the rest.
    EXPECT_EQ(TdeRTFEngine::ToDocumentBytes("\xC3\xA9\xE2\x82\xAC\xC5\x81"), "\xE9\x80\\u321?");
    EXPECT_EQ(TdeRTFEngine::ToDocumentBytes("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?");
    TFont f;
    f.SetCharset(1);
    // Charsets 0 and 1 need no encoding; the Cyrillic 204 does.
    EXPECT_FALSE(TdeRTFEngine::NeedsEncoding(f));
    f.SetCharset(0);
    EXPECT_FALSE(TdeRTFEngine::NeedsEncoding(f));
    f.SetCharset(204);
    EXPECT_TRUE(TdeRTFEngine::NeedsEncoding(f));
}

// Numbers go into control words with no separators, padding or plus sign;
// a negative one keeps its "-" (RTF reads "\\sl-240" as minus 240).
TEST(RtfWriter, NumbersAsControlWordsTakeThem) {
    // The range reaches both ends of a 32-bit long. The lowest is spelled -2147483647L - 1 so no
    // literal beyond 32 bits is needed.
    const struct {
        long value;
        const char* text;
    } cases[] = {{0, "0"},           {7, "7"},           {-1, "-1"},
                 {1440, "1440"},     {12345678, "12345678"}, {-32768, "-32768"},
                 {2147483647L, "2147483647"}, {-2147483647L - 1, "-2147483648"}};
    for (const auto& c : cases) EXPECT_EQ(TdeRTFEngine::Num(c.value), c.text);
}

// "one" and "two" both end up under \f0 Arial, so switching back to Arial with charset 1 reuses
// the first entry. Courier New with charset 204 gets its own entry, f1, carrying \fcharset204.
TEST(RtfWriter, FontAndColourTables) {
    FixedRtfTime time;
    TMemRtf e;
    e.BeginDoc();
    e.TextOut("one", 0, 0);
    e.Font()->SetName("Courier New");
    e.Font()->SetCharset(204);
    e.TextOut("\xD0\x96", 0, 20);
    e.Font()->SetCharset(1);
    e.Font()->SetName("Arial");
    e.TextOut("two", 0, 40);
    e.EndDoc();
    const std::string rtf = e.Text();
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Courier New;}}"), std::string::npos) << rtf;
    // The empty entry before the first ';' is RTF's auto colour, so black is colour 1 and the
    // texts use \cf1.
    EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\f1\\cf1\\fs20 \\u1046\\'C6\\par}"), std::string::npos) << rtf;
    // No title or subject: neither group; author and keywords always.
    EXPECT_EQ(rtf.find("{\\title"), std::string::npos);
    EXPECT_EQ(rtf.find("{\\subject"), std::string::npos);
    EXPECT_NE(rtf.find("{\\author }{\\keywords }"), std::string::npos);
}

// The five items are sorted by Y, and those near a line share its Y. After sorting, 105 and 112
// join 100, 116 becomes 120, and 121 stays. A failing EXPECT does not return, so the items are
// still deleted at the end.
TEST(RtfWriter, EaseOfEditingSnapsItemsToLines) {
    TMemRtf e;
    TdeItemList list;
    for (double y : {121.0, 100.0, 116.0, 112.0, 105.0}) {
        auto* t = new TdeTextItem;
        t->Font.SetHeight(-20);
        t->Y = y;
        t->X = y;  // keeps them apart
        t->Lines.Add("t");
        list.push_back(t);
    }
    e.SortTextItems(list);
    std::vector<double> ys;
    for (auto* i : list) ys.push_back(static_cast<TdeTextItem*>(i)->Y);
    EXPECT_EQ(ys, (std::vector<double>{100, 100, 100, 120, 121}));
    for (auto* i : list) delete i;
}

// "right" is written before "left" on the same Y. The output must still give that line two tab
// stops, with "left" first, then put "next" on a line of its own.
TEST(RtfWriter, EaseOfEditingWritesTabbedLines) {
    FixedRtfTime time;
    TMemRtf e;
    e.SetDocumentEncodingType(etEaseOfEditing);
    e.BeginDoc();
    e.TextOut("right", 300, 10);
    e.TextOut("left", 0, 10);
    e.TextOut("next", 0, 100);
    e.EndDoc();
    const std::string rtf = e.Text();
    // One line with two tab stops in X order, then the next line; none lost.
    const auto first = rtf.find("{\\pard \\sl-0\\tx600\\tx5100{\\tab");
    ASSERT_NE(first, std::string::npos) << rtf;
    // Items on one line are written in X order, not in the order they were sent.
    EXPECT_LT(rtf.find(" left}", first), rtf.find(" right}", first));
    // The lower line has only one item, so it carries the single \tx600 stop.
    EXPECT_NE(rtf.find("\\tx600{\\tab\\f0\\cf1\\fs20 next}\\par }"), std::string::npos) << rtf;
}

TEST(RtfWriter, ParagraphsAndTextBoxes) {
    FixedRtfTime time;
    TMemRtf e;
    e.BeginDoc();
    TdeTextFormatting fmt;
    fmt.Alignment = haCenter;
    fmt.SetLeftIndent(20);
    fmt.Border.DrawTop = true;
    e.SetTextFormatting(fmt);
    e.BeginPara();
    e.ParagraphText("x{y}");
    e.EndPara();
    e.Font()->SetCharset(1);
    // The box height is five lines of "W" in the current font, so with vaBottom the three lines of
    // text are preceded by two empty \par.
    e.TextBox({0, 200, 300, 200.0 + 5 * e.TextExtent("W", *e.Font()).cy}, "a\r\nb\r\nc", haLeft, vaBottom);
    e.EndDoc();
    const std::string rtf = e.Text();
    EXPECT_NE(rtf.find("{\\pard\\qc\\fi0\\li300\\ri0\\sb0\\sl"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\brdrt\\brdrs\\brdrw15\\brdrcf"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" x\\{y\\}\\par}"), std::string::npos) << rtf;
    // Three lines at the bottom of a five-line box: two blank lines first.
    EXPECT_NE(rtf.find("\\fs20 \\par \\par a\r\n\\par b\r\n\\par c\\par}"), std::string::npos) << rtf;
    // Rearranged, this says that opening braces minus escaped \{ equal closing braces minus
    // escaped \}, that is, the unescaped braces pair up.
    EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}") - Count(rtf, "\\}") + Count(rtf, "\\{")) << "braces balance";
}

TEST(RtfWriter, BackgroundTileIsRefused) {
    TRecordingPrompts prompts;
    TMemRtf e;
    e.SetBackgroundImageDisplayType(dtTopLeft);
    e.SetBackgroundImageDisplayType(dtTile);
    // Asking for Tile raises one error prompt and leaves the earlier dtTopLeft in place.
    EXPECT_EQ(e.BackgroundImageDisplayType(), dtTopLeft) << "the old value stays";
    ASSERT_EQ(prompts.Requests.size(), 1u);
    EXPECT_EQ(prompts.Requests[0].Text, "The RTF Engine does not support Tile display type");
    EXPECT_EQ(prompts.Requests[0].Type, mtError);
    // Shared settings asking for tiling reach the engine without an escape.
    TdeDocSettings settings(nullptr);
    settings.SetBackgroundImageDisplayType(dtTile);
    e.SetSettings(&settings);
    EXPECT_EQ(e.BackgroundImageDisplayType(), dtTopLeft);
    e.SetSettings(nullptr);
    EXPECT_TRUE(e.Preferences()->ActiveHyperLinks);
    EXPECT_FALSE(e.Preferences()->GraphicDataInBinary);
    EXPECT_EQ(e.Capabilities(), 0x3F);
    EXPECT_EQ(e.ImageSettings()->OutputImageFormat(), ifJPEG);
}

TEST(PlainSheet, TableOfContentsEntries) {
    FixedRtfTime time;
    TMemRtf e;
    // Before BeginDoc there is no entry list, so the engine refuses the entry with -1.
    EXPECT_EQ(e.AddTOCEntry("before", -1, 1, 0, 0), -1);
    e.BeginDoc();
    // Levels 0 and 2 are refused; only level 1 is accepted here.
    EXPECT_EQ(e.AddTOCEntry("zero", -1, 0, 0, 0), -1);
    EXPECT_EQ(e.AddTOCEntry("beyond", -1, 2, 0, 0), -1);
    EXPECT_EQ(e.AddTOCEntry("first", -1, 1, 7, 8), 0);
    // A parent must be the index of an existing entry: 0 is taken, and 5 is not.
    EXPECT_EQ(e.AddTOCEntry("child", 0, 1, 0, 0), 1);
    EXPECT_EQ(e.AddTOCEntry("orphan", 5, 1, 0, 0), -1);
    EXPECT_EQ(e.AddTOCLink("link", 2, "x"), -1);  // parent = the number of entries
    EXPECT_EQ(e.AddTOCLink("link", 1, "x"), 2);
    ASSERT_NE(e.TOCEntries(), nullptr);
    // Value2 is the fifth argument, 8, as stored for entry 0.
    EXPECT_EQ(e.TOCEntries()->at(0).Value2, 8);
    e.EndDoc();
    // EndDoc discards the entry list.
    EXPECT_EQ(e.TOCEntries(), nullptr);
}

TEST(EngineInterface, EntriesReachTheEngineAndItsOverrides) {
    FixedRtfTime time;
    TMemRtf e;
    IdeDocumentEngine* i = e.DocumentInterface();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i, e.DocumentInterface());  // one interface per engine

    TPen pen;
    pen.SetWidth(7);
    pen.SetColor(clGreen);
    i->SetPen(&pen);
    // SetPen copies the values into the engine's own pen, whereas SetPageBorder below keeps the
    // caller's pointer.
    EXPECT_EQ(i->Pen(), e.Pen());  // the engine's own pen, with the new values
    EXPECT_EQ(e.Pen()->Width(), 7);
    EXPECT_EQ(e.Pen()->Color(), clGreen);

    TdeBorder border;
    i->SetPageBorder(&border);
    EXPECT_EQ(e.PageBorder(), &border);  // the caller's object itself

    i->SetBackgroundImageDisplayType(dtCenter);
    EXPECT_EQ(e.BackgroundImageDisplayType(), dtCenter);

    i->SetFileName("report.txt");
    // The extension is removed: "report.txt" is read back as "report".
    EXPECT_EQ(i->FileName(), "report");

    i->BeginDoc();
    i->TextOut("through the interface", 0, 0);
    i->EndDoc();
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(e.Text().rfind("{\\rtf1", 0), 0u);  // the RTF engine's own document
    EXPECT_NE(e.Text().find("through the interface"), std::string::npos);
}

TEST(RtfWriter, LinksBecomeHyperlinkFields) {
    TMemRtf e;
    struct Case {
        std::string Text, Target;
    } cases[] = {
        {"mail ann@example.com now", "mailto:ann@example.com"},
        {"see http://example.com/a", "http://example.com/a"},
        {"see www.example.com", "http://www.example.com"},
    };
    for (const auto& c : cases) {
        const std::string r = e.ConvertLinks(c.Text);
        EXPECT_NE(r.find("{\\field{\\*\\fldinst {HYPERLINK \"" + c.Target + "\"}}"), std::string::npos) << r;
    }
    // A link written twice gets two fields, never a field inside a field.
    const std::string twice = e.ConvertLinks("www.a.com or www.a.com");
    // Each occurrence gets its own field; converting the first must not leave text that the second
    // match would wrap again.
    EXPECT_EQ(Count(twice, "{\\field"), 2) << twice;
    EXPECT_EQ(e.ConvertLinks("no links here"), "no links here");
}

TEST(RtfWriter, SameTextAtTheSamePlaceOnTheNextPageIsKept) {
    FixedRtfTime time;
    TMemRtf e;
    e.BeginDoc();
    e.TextOut("Heading", 10, 10);
    e.TextOut("Heading", 10, 10);
    e.NewPage();
    e.TextOut("Heading", 10, 10);
    e.EndDoc();
    // Repeated text is dropped only within one page; after NewPage the same text at the same place
    // is written again, so two shapes are expected.
    EXPECT_EQ(Count(e.Text(), "\\shptxt \\pard\\plain\\f0\\cf1\\fs20 Heading\\par}"), 2);
}

TEST(RtfWriter, ClippedTextIsCutToItsBox) {
    FixedRtfTime time;
    TMemRtf e;
    e.BeginDoc();
    e.TextRect({0, 0, 30, 20}, "abcdefghijklmnop", 0, 0);
    e.EndDoc();
    const std::string rtf = e.Text();
    // A negative \absh in RTF means an exact frame height.
    const auto at = rtf.find("\\absh-300\\absw600 ");
    ASSERT_NE(at, std::string::npos) << rtf;
    // 18 is the length of the marker "\absh-300\absw600 " (9 + 8 + 1 characters), so shown runs
    // from just after it up to "\par}".
    const std::string shown = rtf.substr(at + 18, rtf.find("\\par}", at) - at - 18);
    EXPECT_LT(shown.size(), 16u);
    EXPECT_GE(e.TextExtent(shown, *e.Font()).cx, 30);  // the last character may pass the width
    // Together with the line above: characters are kept while the text so far is narrower than 30,
    // so only the last one may overrun the box.
    EXPECT_LT(e.TextExtent(shown.substr(0, shown.size() - 1), *e.Font()).cx, 30);
}

TEST(RtfWriter, EaseOfEditingKeepsALineInTheFirstGridStep) {
    FixedRtfTime time;
    TMemRtf e;
    e.Page()->SetTopMargin(0);
    e.SetDocumentEncodingType(etEaseOfEditing);
    e.BeginDoc();
    // With a zero top margin, text at y = 2 lies inside the first grid step and must still be
    // written.
    e.TextOut("top", 0, 2);
    e.TextOut("below", 0, 100);
    e.EndDoc();
    const std::string rtf = e.Text();
    EXPECT_NE(rtf.find(" top}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" below}"), std::string::npos) << rtf;
}

namespace {

// The raw bytes that follow each "\binN " of the document.
std::vector<std::string> BinaryRuns(const std::string& rtf) {
    std::vector<std::string> runs;
    for (std::size_t at = rtf.find("\\bin"); at != std::string::npos; at = rtf.find("\\bin", at + 1)) {
        std::size_t end = at + 4;
        while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end]))) ++end;
        // Skips matches not followed by digits and a space, such as a longer control word that
        // begins with "\bin".
        if (end == at + 4 || end >= rtf.size() || rtf[end] != ' ') continue;
        const std::size_t n = std::stoul(rtf.substr(at + 4, end - at - 4));
        runs.push_back(rtf.substr(end + 1, n));
        // The next search starts past the N raw bytes, so picture bytes that happen to spell
        // "\bin" are not read as another run. If N exceeds the remaining text, substr returns only
        // what is there.
        at = end + n;
    }
    return runs;
}

}  // namespace

// Picture bytes written after \bin are kept out of the text: texts holding
// control bytes or what looks like the writer's own words come out as they
// were written, and each picture's bytes appear once, whole, after its \bin.
TEST(RtfWriter, BinaryPictureDataLeavesTextsAlone) {
    TMemRtf e;
    e.Preferences()->GraphicDataInBinary = true;
    e.ImageSettings()->SetOutputImageFormat(ifJPEG);
    e.BeginDoc();
    // "\x01" "0\x01" is split so that the hex escape does not absorb the following '0'.
    const std::vector<std::string> texts = {"one\x01two", "\x01" "0\x01", "x\x01", "\\debinref0 tail"};
    double y = 0;
    for (const auto& t : texts) e.TextOut(t, 0, y += 20);
    TBitmap red;
    red.SetSize(20, 10);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect(0, 0, 20, 10));
    e.DrawImageRect(TdeRect{100, 100, 140, 120}, &red);
    e.TextOut("after\x01", 0, 200);
    ASSERT_NO_THROW(e.EndDoc());
    const std::string rtf = e.Text();
    ASSERT_FALSE(rtf.empty());
    // The writer's backslash is doubled in the expected text, which shows the look-alike control
    // word was escaped as plain text.
    for (const std::string& t : {std::string("one\x01two"), std::string(" \x01" "0\x01\\par}"),
                                 std::string(" x\x01\\par}"), std::string(" \\\\debinref0 tail\\par}"),
                                 std::string(" after\x01\\par}")})
        EXPECT_NE(rtf.find(t), std::string::npos) << "missing text " << t;
    const std::vector<std::string> runs = BinaryRuns(rtf);
    ASSERT_EQ(runs.size(), 1u);
    const std::string& jpeg = runs[0];
    ASSERT_GE(jpeg.size(), 4u);
    // A JPEG stream begins with the FF D8 marker and ends with FF D9.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    EXPECT_EQ(Count(rtf, "\xFF\xD8\xFF"), 1) << "the picture is written once";
    // The document still closes with its outer brace after the binary data.
    EXPECT_EQ(rtf.back(), '}');
}
