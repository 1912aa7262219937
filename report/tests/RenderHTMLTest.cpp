// The HTML renderer: one page file per report page with its navigation
// script, positioned text blocks, colour boxes and picture files.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include "report/tests/ReportTestSupport.h"
#include "report/tests/ToolRunner.h"

#include "platform/core/Clock.h"
#include "report/RenderHTML.h"
#include "report/VSFWriter.h"

namespace fs = std::filesystem;

namespace {

// An XPath query on an HTML file through libxml2's parser (its complaints
// about the doubled head of the page format are left out).
std::string XPath(const fs::path& file, const std::string& expression, int& code) {
    std::string out = RunTool("(xmllint --html --xpath \"" + expression + "\" '" + file.string() + "' 2>/dev/null)", code);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RenderHTMLTest : public ReportPrinterFixture {
protected:
    void SetUp() override {
        ReportPrinterFixture::SetUp();
        dir_ = fs::temp_directory_path() / ("omr_html_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cache");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ReportPrinterFixture::TearDown();
    }
    void Generate(const std::function<void(TVzVSFWriter&)>& body) {
        snapshot_.SetSize(0);
        TVzVSFWriter w(nullptr);
        w.StreamMode = smUser;
        w.Stream = &snapshot_;
        w.OnPrint = [&](TObject*) { body(w); };
        w.Execute();
    }
    // The page body between the head and the foot, one block per line.
    std::string RenderBody(TVzRenderHTML& html) {
        TMemoryStream out;
        html.OutputStream = &out;
        html.CacheDir = (dir_ / "cache").string();
        html.OutputFileName = (dir_ / "page").string();
        html.Render(&snapshot_);
        std::string s(size_t(out.Size()), '\0');
        out.SetPosition(0);
        if (!s.empty()) out.ReadBuffer(s.data(), Integer(s.size()));
        const std::string head = "</SCRIPT>\r\n</HEAD>\r\n<BODY>\r\n";
        size_t from = s.find(head);
        size_t to = s.find("<DIV style=\"COLOR: #000000");
        EXPECT_NE(from, std::string::npos);
        from += head.size();
        return s.substr(from, to - from);
    }
    fs::path dir_;
    TMemoryStream snapshot_;
};

// Three pages with text (markup characters among them), a hyperlink, a
// justified block, lines, a box and a picture, saved under a name without
// extension: the pages are compared byte for byte with the golden files
// (the test folder written as "{DIR}").
TEST_F(RenderHTMLTest, ThreePagesMatchGoldenFilesWithNavigationAndPictures) {
    Generate([](TVzVSFWriter& w) {
        w.SetFont("Arial", 10);
        w.PrintXY(1, 1, "Score <b> & \"more\"");
        w.GotoXY(0, 1.5);
        w.PrintCenter("Centred  title", 4.25);
        w.PrintRight("Right", 7.5);
        w.SetPen(clRed, psSolid, 1, pmCopy);
        w.MoveTo(1, 2);
        w.LineTo(3, 2);
        w.MoveTo(1, 2.5);
        w.LineTo(3, 3.5);  // diagonal: nothing
        w.SetBrush(clYellow, bsSolid, nullptr);
        w.Rectangle(1, 4, 2, 4.5);
        TBitmap picture;
        picture.SetSize(8, 8);
        w.PrintBitmapRect(5, 4, 6, 5, &picture);
        w.NewPage();
        w.SetBold(true);
        w.GotoXY(1, 1);
        w.PrintBlock("one two  three", 1, 3);
        w.SetHyperlink("http://example.com/?a=1&b=\"2\"");
        w.PrintXY(1, 2, "link");
        w.ClearHyperlink();
        w.NewPage();
        w.SetFontColor(clBlue);
        w.PrintXY(1, 1, "last");
    });
    TVzRenderHTML html(nullptr);
    html.CacheDir = (dir_ / "cache").string();
    html.RenderToFile(&snapshot_, (dir_ / "report").string());

    std::string dir = dir_.string();
    for (int page = 1; page <= 3; ++page) {
        std::string name = "report" + std::to_string(page) + ".html";
        ASSERT_TRUE(fs::exists(dir_ / name)) << name;
        std::string got = ReadFile(dir_ / name);
        for (size_t at = got.find(dir); at != std::string::npos; at = got.find(dir, at)) got.replace(at, dir.size(), "{DIR}");
        fs::path golden = fs::path(OMR_TEST_DATA) / "html" / name;
        if (std::getenv("OMR_UPDATE_GOLDEN")) {
            fs::create_directories(golden.parent_path());
            std::ofstream(golden, std::ios::binary) << got;
        }
        EXPECT_EQ(got, ReadFile(golden)) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "report4.html"));
    // The picture went to the cache folder as a JPEG; the colour boxes lie
    // beside the pages as 78-byte GIFs.
    std::string jpeg = ReadFile(dir_ / "cache" / "0000.jpg");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ReadFile(dir_ / "FF0000.gif"), TVzRenderHTML::ColorGIF(clRed));
    EXPECT_EQ(ReadFile(dir_ / "FFFF00.gif"), TVzRenderHTML::ColorGIF(clYellow));
}

// The golden pages read back by libxml2's HTML parser: the blocks, their
// places and the links hold what the test report drew, worked out by hand
// (96 pixels per inch; a 10-point line is 13.3 pixels high).
// A report of three pages over an older one whose second page cannot be
// written (a folder stands in its place): nothing of the new report is put
// in place, every older page stays byte for byte, no hidden file is left,
// and the message names the report's file and the page. Once the page can be written, all
// three are the new report's.
TEST_F(RenderHTMLTest, APageThatCannotBeWrittenLeavesEveryOlderPage) {
    Generate([](TVzVSFWriter& w) {
        w.SetFont("Arial", 10);
        for (const char* text : {"first", "second", "third"}) {
            if (std::string(text) != "first") w.NewPage();
            w.PrintXY(1, 1, text);
        }
    });
    const std::vector<std::string> older = {"older page 1\r\n", "", "older page 3\r\n"};
    std::ofstream(dir_ / "report1.html", std::ios::binary) << older[0];
    fs::create_directory(dir_ / "report2.html");
    std::ofstream(dir_ / "report3.html", std::ios::binary) << older[2];
    auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    TVzRenderHTML html(nullptr);
    html.CacheDir = (dir_ / "cache").string();
    try {
        html.RenderToFile(&snapshot_, (dir_ / "report").string());
        ADD_FAILURE() << "a page in place of a folder was taken as written";
    } catch (const EFileWriteError& e) {
        EXPECT_EQ(e.Message, "Cannot write file \"" + (dir_ / "report").string() +
                                 "\". \"report2.html\" beside it is a folder. The file was left as it was.");
    }
    EXPECT_EQ(ReadFile(dir_ / "report1.html"), older[0]);
    EXPECT_EQ(ReadFile(dir_ / "report3.html"), older[2]);
    EXPECT_EQ(entries(), (std::vector<std::string>{"cache", "report1.html", "report2.html", "report3.html"}));

    fs::remove(dir_ / "report2.html");
    html.RenderToFile(&snapshot_, (dir_ / "report").string());
    for (const auto& [page, text] : {std::pair{"report1.html", "first"}, std::pair{"report2.html", "second"},
                                      std::pair{"report3.html", "third"}})
        EXPECT_NE(ReadFile(dir_ / page).find(text), std::string::npos) << page;
    EXPECT_EQ(entries(), (std::vector<std::string>{"cache", "report1.html", "report2.html", "report3.html"}));
}

TEST_F(RenderHTMLTest, GoldenPagesReadBackByAnHtmlParser) {
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed: the golden pages cannot be read back";
    const std::string nbsp = "\xC2\xA0";
    struct Check {
        int page;
        std::string xpath, expected;
    } checks[] = {
        {1, "count(//div)", "11"},
        {1, "string(//div[1])", "Score" + nbsp + "<b>" + nbsp + "&" + nbsp + "\"more\""},
        {1, "string(//div[1]/@style)", "left:96;top:83;width:1728;font:normal normal 10pt 'Arial';color:#000000"},
        {1, "string(//div[2])", "Centred" + nbsp + nbsp + "title"},
        {1, "string(//div[2]/@style)", "text-align:center;left:0;top:130;width:816;font:normal normal 10pt 'Arial';color:#000000"},
        {1, "string(//div[3]/@style)", "text-align:right;left:0;top:131;width:720;font:normal normal 10pt 'Arial';color:#000000"},
        // The yellow box, then its four red edges: left, bottom, right, top.
        {1, "string(//div[4]/img/@src)", "FFFF00.gif"},
        {1, "concat(//div[4]/img/@width, 'x', //div[4]/img/@height)", "96x48"},
        {1, "string(//div[6]/@style)", "left:96;top:431;width:96;height:1;font:normal normal 10pt 'Arial';color:#000000"},
        {1, "string(//div[7]/@style)", "left:191;top:384;width:1;height:48;font:normal normal 10pt 'Arial';color:#000000"},
        {1, "string(//div[9]/img/@src)", "{DIR}/cache/0000.jpg"},
        {1, "string(//div[10]/@style)", "left:96;top:192;width:192;font:normal normal 10pt 'Arial';color:#000000"},
        {1, "string(//div[11]/@style)", "COLOR: #000000; FONT: 10pt 'Arial'; LEFT: 0px; TOP: 576px"},
        {1, "string(//div[11]//a[2]/@href)", "javascript:NextPage();"},
        {1, "contains(string(//script), 'var GPageCount = 3;')", "true"},
        {2, "count(//div)", "5"},
        {2, "concat(//div[1], '|', //div[2], '|', //div[3])", "one|" + nbsp + "two|" + nbsp + nbsp + "three"},
        {2, "string(//div[3]/@style)", "text-align:right;left:0;top:83;width:384;font:normal bold 10pt 'Arial';color:#000000"},
        {2, "string(//div[4]/a/@href)", "http://example.com/?a=1&b=\"2\""},
        {2, "string(//div[4]/a)", "link"},
        {2, "string(//div[5]/@style)", "COLOR: #000000; FONT: 10pt 'Arial'; LEFT: 0px; TOP: 275px"},
        {3, "string(//div[1])", "last"},
        {3, "string(//div[1]/@style)", "left:96;top:83;width:384;font:normal bold 10pt 'Arial';color:#0000FF"},
        {3, "contains(string(//script), 'var GPageNo = 3;')", "true"},
    };
    for (const Check& c : checks) {
        fs::path golden = fs::path(OMR_TEST_DATA) / "html" / ("report" + std::to_string(c.page) + ".html");
        int code;
        std::string out = XPath(golden, c.xpath, code);
        EXPECT_EQ(code, 0) << c.xpath;
        EXPECT_EQ(out, c.expected) << "page " << c.page << ": " << c.xpath;
    }
}

// With no cache folder the pictures go into a folder named after the pages,
// beside them, and the pages link to them relatively: a copy of the pages
// and that folder elsewhere still shows them.
TEST_F(RenderHTMLTest, PicturesGoBesideThePagesAndTravelWithThem) {
    Generate([](TVzVSFWriter& w) {
        TBitmap logo;
        logo.SetSize(6, 4);
        logo.Canvas()->Brush()->SetColor(clRed);
        logo.Canvas()->FillRect(TRect(0, 0, 6, 4));
        w.PrintBitmapRect(1, 1, 2, 2, &logo);
        w.NewPage();
        w.PrintBitmapRect(1, 1, 2, 2, &logo);
    });
    fs::create_directories(dir_ / "made");
    TVzRenderHTML html(nullptr);
    html.RenderToFile(&snapshot_, (dir_ / "made" / "Fractions - Q3").string());
    EXPECT_TRUE(fs::exists(dir_ / "made" / "Fractions - Q3_files" / "0000.jpg"));
    EXPECT_TRUE(fs::exists(dir_ / "made" / "Fractions - Q3_files" / "0001.jpg"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "0000.jpg"));
    fs::rename(dir_ / "made", dir_ / "copied");
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed: the links are not read back";
    for (int page = 1; page <= 2; ++page) {
        fs::path file = dir_ / "copied" / ("Fractions - Q3" + std::to_string(page) + ".html");
        int code;
        std::string src = XPath(file, "string(//img/@src)", code);
        EXPECT_EQ(src, "Fractions%20-%20Q3_files/000" + std::to_string(page - 1) + ".jpg");
        std::string decoded = src;
        for (size_t at; (at = decoded.find("%20")) != std::string::npos;) decoded.replace(at, 3, " ");
        QImage picture(QString::fromStdString((file.parent_path() / decoded).string()));
        ASSERT_FALSE(picture.isNull()) << src;
        EXPECT_EQ(picture.size(), QSize(6, 4));
        EXPECT_GT(qRed(picture.pixel(3, 2)), 200);
    }
}

// A box filled with a picture brush shows the picture, repeated, as its
// background: a PNG file beside the pages holding the brush's pixels.
TEST_F(RenderHTMLTest, PictureBrushesFillTheirBoxWithThePicture) {
    Generate([](TVzVSFWriter& w) { DrawBrushPatterns(w); });
    TVzRenderHTML html(nullptr);
    html.RenderToFile(&snapshot_, (dir_ / "boxes").string());
    fs::path page = dir_ / "boxes1.html";
    ASSERT_TRUE(fs::exists(page));
    if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed: the page is not read back";
    int code;
    std::string style = XPath(page, "string(//span/@style)", code);
    const std::string prefix = "display:block;width:96px;height:96px;background-image:url(boxes_files/";
    ASSERT_EQ(style.compare(0, prefix.size(), prefix), 0) << style;
    std::string name = style.substr(prefix.size(), style.find(')') - prefix.size());
    QImage picture(QString::fromStdString((dir_ / "boxes_files" / name).string()));
    ASSERT_EQ(picture.size(), QSize(4, 4)) << name;
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(2, 0) & 0xFFFFFF, 0x00FF00u);
    std::string box = XPath(page, "string(//span/parent::div/@style)", code);
    EXPECT_EQ(box.compare(0, 31, "left:288;top:96;width:96;height"), 0) << box;
}

TEST_F(RenderHTMLTest, ColourGifBytes) {
    std::string gif = TVzRenderHTML::ColorGIF(TColor(0x00332211));
    ASSERT_EQ(gif.size(), 78u);
    EXPECT_EQ(gif.substr(0, 16), std::string("GIF89a\x02\0\x02\0\xB3\0\0\x11\x22\x33", 16));
    EXPECT_EQ(gif.substr(16, 45), std::string(45, '\0'));
    EXPECT_EQ(gif.substr(61), std::string("\x2C\0\0\0\0\x02\0\x02\0\0\x04\x03\x10\x48\x10\0\x3B", 17));
}

TEST_F(RenderHTMLTest, TextBlocksEscapeMarkupAndFixBlanksAsConfigured) {
    struct Case {
        std::string text;
        bool breaking;
        std::string content;
    } cases[] = {
        {"a  b", false, "a&nbsp;&nbsp;b"},
        {"a  b", true, "a  b"},
        {"  ab", true, "&nbsp;&nbsp;ab"},
        {"  ", true, "  "},
        {"<script>x</script>", false, "&lt;script&gt;x&lt;/script&gt;"},
        {"Tom & \"Jerry\"", true, "Tom &amp; &quot;Jerry&quot;"},
    };
    for (const Case& c : cases) {
        Generate([&](TVzVSFWriter& w) { w.PrintXY(1, 1, c.text); });
        TVzRenderHTML html(nullptr);
        html.UseBreakingSpaces = c.breaking;
        std::string body = RenderBody(html);
        EXPECT_NE(body.find("\">" + c.content + "</DIV>"), std::string::npos) << c.text << "\n" << body;
    }
}

// A single word is justified by spreading its characters, never splitting a
// multi-byte character; the last one ends at the right edge.
TEST_F(RenderHTMLTest, SingleWordBlockSpreadsItsCharacters) {
    Generate([](TVzVSFWriter& w) {
        w.GotoXY(0, 1);
        w.PrintBlock("\xC3\xA4" "b", 1, 2);
    });
    TVzRenderHTML html(nullptr);
    std::string body = RenderBody(html);
    EXPECT_NE(body.find("<DIV STYLE=\"left:96;top:83;width:96;font:normal normal 10pt 'Arial';color:#000000\">\xC3\xA4</DIV>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<DIV STYLE=\"text-align:right;left:0;top:83;width:288;font:normal normal 10pt 'Arial';color:#000000\">&nbsp;b</DIV>"),
              std::string::npos)
        << body;
}

TEST_F(RenderHTMLTest, LinesAndBoxes) {
    Generate([](TVzVSFWriter& w) {
        w.SetPen(clBlack, psSolid, 1, pmCopy);
        w.MoveTo(2, 1);
        w.LineTo(2, 3);  // vertical: width 0 shown one pixel wide
        w.MoveTo(3, 1);
        w.LineTo(1, 1);  // drawn leftwards
    });
    TVzRenderHTML html(nullptr);
    std::string body = RenderBody(html);
    EXPECT_NE(body.find("<DIV STYLE=\"left:192;top:96;height:192;"), std::string::npos) << body;
    EXPECT_NE(body.find("<IMG SRC=\"000000.gif\" WIDTH=1 HEIGHT=192>"), std::string::npos) << body;
    EXPECT_NE(body.find("<DIV STYLE=\"left:96;top:96;width:192;"), std::string::npos) << body;
    EXPECT_NE(body.find("<IMG SRC=\"000000.gif\" WIDTH=192 HEIGHT=1>"), std::string::npos) << body;
}

TEST_F(RenderHTMLTest, PicturesSkipExistingNamesAndServerModeUsesServerPaths) {
    std::ofstream(dir_ / "cache" / "0000.jpg") << "taken";
    Generate([](TVzVSFWriter& w) {
        TBitmap picture;
        picture.SetSize(4, 4);
        w.PrintBitmapRect(1, 1, 2, 2, &picture);
        w.SetBrush(clLime, bsSolid, nullptr);
        w.SetPen(clLime, psClear, 1, pmCopy);
        w.Rectangle(1, 3, 2, 4);
    });
    {
        TVzRenderHTML html(nullptr);
        std::string body = RenderBody(html);
        EXPECT_NE(body.find("<IMG Src=\"" + (dir_ / "cache").string() + "/0001.jpg\" width=96 height=96>"),
                  std::string::npos)
            << body;
        EXPECT_EQ(ReadFile(dir_ / "cache" / "0000.jpg"), "taken");
        EXPECT_TRUE(fs::exists(dir_ / "cache" / "0001.jpg"));
        // A clear pen draws no edges: the fill is the only box.
        EXPECT_EQ(body.find("00FF00.gif"), body.rfind("00FF00.gif"));
        EXPECT_TRUE(fs::exists(dir_ / "00FF00.gif"));
    }
    fs::remove(dir_ / "00FF00.gif");
    {
        TVzRenderHTML html(nullptr);
        html.ServerMode = true;
        std::string body = RenderBody(html);
        EXPECT_NE(body.find("<IMG Src=\"/Cache/0002.jpg\""), std::string::npos) << body;
        EXPECT_NE(body.find("<IMG SRC=\"/Color/00FF00.gif\""), std::string::npos) << body;
        EXPECT_FALSE(fs::exists(dir_ / "00FF00.gif"));
    }
}

// Every file and folder under dir (folders as "name/"), hidden ones
// included, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        files[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : ReadFile(e.path());
    }
    return files;
}

// A report of `pages` pages, each with its text and, when asked, a picture.
void WebReportPages(TVzVSFWriter& w, int pages, const std::string& text, bool pictures) {
    TBitmap picture;
    picture.SetSize(4, 4);
    w.SetFont("Arial", 10);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) w.NewPage();
        w.PrintXY(1, 1, text + " " + std::to_string(page));
        if (pictures) w.PrintBitmapRect(1, 2, 2, 3, &picture);
    }
}

// A shorter report saved over a longer one of the same name leaves none of
// the longer one's pages and pictures; only those go. The pages of another
// report whose name begins the same ("st1.html" writes "st11.html", which
// is not page 11 of "st.html"), the teacher's own files among the pages
// and in the picture folder stay as they were. The picture folder goes
// when the new report has no pictures and nothing else is left in it.
TEST_F(RenderHTMLTest, AShorterReportLeavesNoneOfTheLongerOnesPagesOrPictures) {
    const fs::path dir = dir_ / "reports";
    fs::create_directories(dir / "st_files");
    const std::string st = (dir / "st.html").string();
    Generate([](TVzVSFWriter& w) { WebReportPages(w, 12, "older", true); });
    TVzRenderHTML(nullptr).RenderToFile(&snapshot_, st);
    ASSERT_TRUE(fs::exists(dir / "st12.html"));
    ASSERT_TRUE(fs::exists(dir / "st_files" / "0011.jpg"));
    Generate([](TVzVSFWriter& w) { WebReportPages(w, 2, "other", false); });
    TVzRenderHTML(nullptr).RenderToFile(&snapshot_, (dir / "st1.html").string());
    for (const char* own : {"st99.html", "st05.html", "st3.htm", "st_files/logo.png", "st_files/00a1.jpg"})
        std::ofstream(dir / own, std::ios::binary) << "the teacher's";
    std::map<std::string, std::string> kept;
    for (const char* name : {"st11.html", "st12.html", "st99.html", "st05.html", "st3.htm", "st_files/logo.png",
                             "st_files/00a1.jpg"})
        kept[name] = ReadFile(dir / name);
    ASSERT_NE(kept["st11.html"].find("other&nbsp;1"), std::string::npos);

    Generate([](TVzVSFWriter& w) { WebReportPages(w, 2, "newer", true); });
    TVzRenderHTML(nullptr).RenderToFile(&snapshot_, st);
    std::map<std::string, std::string> now = FilesUnder(dir);
    std::map<std::string, std::string> expected = kept;
    for (const char* name : {"st1.html", "st2.html", "st_files/", "st_files/0000.jpg", "st_files/0001.jpg"}) {
        ASSERT_EQ(now.count(name), 1u) << name;
        expected[name] = now[name];
    }
    EXPECT_EQ(now, expected);
    EXPECT_NE(now["st2.html"].find("newer&nbsp;2"), std::string::npos);

    // Without pictures, and without the teacher's files in the folder.
    fs::remove(dir / "st_files" / "logo.png");
    fs::remove(dir / "st_files" / "00a1.jpg");
    Generate([](TVzVSFWriter& w) { WebReportPages(w, 1, "newest", false); });
    TVzRenderHTML(nullptr).RenderToFile(&snapshot_, st);
    now = FilesUnder(dir);
    EXPECT_NE(now["st1.html"].find("newest&nbsp;1"), std::string::npos);
    kept["st1.html"] = now["st1.html"];
    kept.erase("st_files/logo.png");
    kept.erase("st_files/00a1.jpg");
    EXPECT_EQ(now, kept);
}

// A save of a web report first removes what saves of the same name killed
// half-way left, beside the pages and in the picture folder, however many
// pages the new report has: the hidden files of a process that is gone.
// Those of a live process and those of another name stay.
TEST_F(RenderHTMLTest, ASaveRemovesWhatKilledSavesOfItsNameLeft) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = ".~" + std::to_string(gone) + "-1", alive = ".~" + std::to_string(::getppid()) + "-1";
    const fs::path dir = dir_ / "reports";
    fs::create_directories(dir / "st_files");
    const std::vector<std::string> left = {".st1.html" + dead, ".st187.html" + dead, ".FF0000.gif" + dead,
                                           "st_files/.0153.jpg" + dead, "st_files/.pattern0123456789abcdef.png" + dead};
    const std::vector<std::string> kept = {".st187.html" + alive, "st_files/.0153.jpg" + alive, ".notes.txt" + dead,
                                           ".st187.htm" + dead, ".st1.html.~draft"};
    for (const auto& name : left) std::ofstream(dir / name) << "half";
    for (const auto& name : kept) std::ofstream(dir / name) << "kept";
    Generate([](TVzVSFWriter& w) { WebReportPages(w, 1, "new", false); });
    TVzRenderHTML(nullptr).RenderToFile(&snapshot_, (dir / "st.html").string());
    for (const auto& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(ReadFile(dir / name), "kept") << name;
}

TEST_F(RenderHTMLTest, RegisteredAsWebPageFormat) {
    TVzRenderHTML html(nullptr);
    EXPECT_NE(BuildRendererFilter().find("Web Page (HTML)|*.html;*.htm"), std::string::npos);
}

}  // namespace
