// The report export bridge: document engines listed as report output
// formats, and report snapshots played into an engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "docexport/deConsts.h"
#include "docexport/deExExcelEng.h"
#include "docexport/deRTFEng.h"
#include "docexport/deVzXportIntf.h"
#include "docexport/tests/CheckerSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/core/UiQueue.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/VSFWriter.h"
#include "report/tests/ReportTestSupport.h"

namespace {

// A fixed creation time read in UTC, for byte-exact documents.
class FixedTime {
public:
    FixedTime() : clock_(0, std::chrono::system_clock::from_time_t(1772600760)) {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        SetCurrentClock(&clock_);
    }
    ~FixedTime() {
        SetCurrentClock(nullptr);
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    ManualClock clock_;
    std::string oldTz_;
    bool hadTz_ = false;
};

// An RTF engine that asks nothing and opens nothing.
class TQuietRtf : public TdeRTFEngine {
public:
    explicit TQuietRtf(TComponent* owner = nullptr) : TdeRTFEngine(owner) {
        Preferences()->SetShowSetupDialog(false);
        Preferences()->SetOpenAfterCreate(false);
    }
};

class ExportBridgeTest : public ReportPrinterFixture {
protected:
    void SetUp() override {
        ReportPrinterFixture::SetUp();
        SetScreenPPI(96);
    }
    void Generate(const std::function<void(TVzVSFWriter&)>& body) {
        snapshot.SetSize(0);
        TVzVSFWriter w(nullptr);
        w.StreamMode = smUser;
        w.Stream = &snapshot;
        w.OnPrint = [&](TObject*) { body(w); };
        w.Execute();
    }
    static std::vector<std::string> Names() {
        std::vector<std::pair<std::string, TVPRender*>> list;
        ListRendererNames(list);
        std::vector<std::string> names;
        for (auto& e : list) names.push_back(e.first);
        return names;
    }
    // Plays the snapshot through the bridge into an RTF engine without
    // margins, leaving the document open.
    void PlayInto(TQuietRtf& rtf, TdeVizeExportInterface& bridge, TMemoryStream& out) {
        rtf.Page()->SetLeftMargin(0);
        rtf.Page()->SetTopMargin(0);
        bridge.SetEngine(&rtf);
        bridge.SetDoEndDoc(false);
        bridge.Renderer()->OutputStream = &out;
        bridge.Renderer()->Render(&snapshot);
    }
    TMemoryStream snapshot;
};

// The first item of the kind in the list, or null.
template <class T>
T* FirstOf(const TdeItemList& items) {
    for (auto* item : items)
        if (auto* t = dynamic_cast<T*>(item)) return t;
    return nullptr;
}

bool Listed(const std::string& name) {
    std::vector<std::pair<std::string, TVPRender*>> list;
    ListRendererNames(list);
    for (auto& e : list)
        if (e.first == name) return true;
    return false;
}

// Binding follows the engine and Visible: the renderer is listed under the
// engine's description and extension, and as "VPRender" otherwise; two
// bridges are listed in the order they were bound; a freed engine unbinds.
TEST_F(ExportBridgeTest, RegistryEntryFollowsEngineAndVisible) {
    auto excel = std::make_unique<TQuietRtf>();
    excel->SetFileDescription("Microsoft Excel Workbook");
    excel->SetFileExtension("xls");
    auto rtf = std::make_unique<TQuietRtf>();
    rtf->SetFileDescription("Rich Text Format");
    rtf->SetFileExtension("rtf");
    rtf->SetMeasurementUnit(muPixels);

    TdeVizeExportInterface a(nullptr), b(nullptr);
    EXPECT_EQ(a.Renderer()->DisplayName(), "VPRender");
    EXPECT_EQ(a.Renderer()->FileExtension, "*.vsf");
    EXPECT_EQ(a.Renderer()->Owner(), &a);

    b.SetEngine(rtf.get());
    a.SetEngine(excel.get());
    EXPECT_EQ(rtf->MeasurementUnit(), muInches);
    EXPECT_EQ(b.Renderer()->FileExtension, "*.rtf");
    std::vector<std::string> names = Names();
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    ASSERT_LT(at("Rich Text Format"), long(names.size()));
    ASSERT_LT(at("Microsoft Excel Workbook"), long(names.size()));
    EXPECT_LT(at("Rich Text Format"), at("Microsoft Excel Workbook"));

    b.SetVisible(false);
    EXPECT_FALSE(Listed("Rich Text Format"));
    EXPECT_EQ(b.Renderer()->BoundEngine(), nullptr);
    EXPECT_EQ(b.Engine(), rtf.get());
    b.SetVisible(true);
    EXPECT_TRUE(Listed("Rich Text Format"));
    EXPECT_EQ(b.Renderer()->BoundEngine(), rtf.get());

    rtf.reset();
    EXPECT_EQ(b.Engine(), nullptr);
    EXPECT_EQ(b.Renderer()->BoundEngine(), nullptr);
    EXPECT_EQ(b.Renderer()->DisplayName(), "VPRender");
    EXPECT_FALSE(Listed("Rich Text Format"));
}

// A two-page report with text, a line, a filled box and a right-aligned
// and centred text saved through the bridge as an RTF document, compared
// byte for byte with the golden file.
TEST_F(ExportBridgeTest, ReportSavedAsRtfMatchesGolden) {
    FixedTime fixed;
    Generate([](TVzVSFWriter& w) {
        w.SetFont("Arial", 12);
        w.PrintXY(1, 1, "Scores of group A");
        w.SetFont("Arial", 10);
        w.PrintXY(1, 1.5, "Anna");
        w.PrintXY(3, 1.5, "17");
        w.MoveTo(1, 1.7);
        w.LineTo(4, 1.7);
        w.SetBrush(clSilver, bsSolid, nullptr);
        w.Rectangle(1, 2, 2, 2.5);
        w.NewPage();
        w.PrintXY(1, 1, "Page two");
    });
    TQuietRtf rtf;
    rtf.SetFileDescription("Rich Text Format");
    rtf.SetFileExtension("rtf");
    TdeVizeExportInterface bridge(nullptr);
    bridge.SetEngine(&rtf);
    TMemoryStream out;
    bridge.Renderer()->OutputStream = &out;
    bridge.Renderer()->OutputFileName = "scores.rtf";
    bridge.Renderer()->Render(&snapshot);
    EXPECT_FALSE(bridge.DocStarted());
    EXPECT_FALSE(rtf.Started());

    std::string text(out.Memory(), size_t(out.Size()));
    EXPECT_NE(text.find("Scores of group A"), std::string::npos);
    EXPECT_NE(text.find("Page two"), std::string::npos);
    const std::string golden = std::string(OMR_TEST_DATA) + "/bridge.rtf";
    if (std::getenv("OMR_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    std::ifstream in(golden, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(text, ss.str());
}

// The golden RTF of the bridge is checked by an independent reader: unrtf
// finds the report's texts on their two pages.
TEST(ExportBridgeGolden, UnrtfReadsTheGoldenDocument) {
    ASSERT_EQ(checkers::MissingReaders({"unrtf"}), "");
    const std::string folder = checkers::TempFolder("bridge-golden");
    int rc = 0;
    const std::string text = checkers::Run("cd '" + folder + "' && unrtf --text '" + std::string(OMR_TEST_DATA) +
                                               "/bridge.rtf'",
                                           &rc);
    EXPECT_EQ(rc, 0) << text;
    for (const char* expected : {"Scores of group A", "Anna", "17", "Page two"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_LT(text.find("Anna"), text.find("Page two"));
    checkers::RemoveTree(folder);
}

// With DoEndDoc False the engine's document stays open after the report,
// so its recorded page shows where the records landed: a fill record of
// (72, 72, 144, 144) points is a one-inch square one inch from the corner;
// 12-point subscript text moves down one line height at 7 points. The
// engine's own EndDoc then resets the bridge, and the next report starts a
// new document.
TEST_F(ExportBridgeTest, RecordsLandInInchesAndEngineEndResetsBridge) {
    Generate([](TVzVSFWriter& w) {
        w.SetBrush(clBlack, bsSolid, nullptr);
        // Device units of the report's printer for (72, 72, 144, 144) points.
        w.FillRect(TRect(w.XI2D(1), w.YI2D(1), w.XI2D(2), w.YI2D(2)));
        w.SetFont("Arial", 12);
        w.PrintXY(1, 3, "plain");
        w.SetSubscript(true);
        w.PrintXY(2, 3, "low");
    });
    TQuietRtf rtf;
    int afterEnd = 0;
    rtf.OnAfterEndDoc = [&](TObject*) { ++afterEnd; };
    TdeVizeExportInterface bridge(nullptr);
    bridge.SetEngine(&rtf);
    bridge.SetDoEndDoc(false);  // PlayInto sets it again: a second hook must not chain onto itself
    TMemoryStream out;
    PlayInto(rtf, bridge, out);
    ASSERT_TRUE(rtf.Started());
    EXPECT_TRUE(bridge.DocStarted());

    TdePageItem* page = rtf.PageItem(1);
    ASSERT_NE(page, nullptr);
    auto* box = FirstOf<TdeShapeItem>(page->GraphicItems);
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->PointCount(), 2);
    EXPECT_NEAR(box->Points[0].X, 96, 1e-6);
    EXPECT_NEAR(box->Points[0].Y, 96, 1e-6);
    EXPECT_NEAR(box->Points[1].X, 192, 1e-6);
    EXPECT_NEAR(box->Points[1].Y, 192, 1e-6);
    ASSERT_NE(box->Brush, nullptr);

    std::vector<TdeTextItem*> texts;
    for (auto* list : {&page->TextItems, &page->GraphicItems})
        for (auto* item : *list)
            if (auto* t = dynamic_cast<TdeTextItem*>(item)) texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u);
    TdeTextItem* plain = texts[0]->Lines[0] == "plain" ? texts[0] : texts[1];
    TdeTextItem* low = texts[0] == plain ? texts[1] : texts[0];
    EXPECT_EQ(plain->Font.Size(), 12);
    EXPECT_EQ(low->Font.Size(), 7);
    EXPECT_GT(low->Y - plain->Y, 0.1 * 96);
    EXPECT_EQ(rtf.MeasurementUnit(), muInches);  // restored after the fill

    rtf.EndDoc();
    EXPECT_EQ(afterEnd, 1);
    EXPECT_FALSE(bridge.DocStarted());
    out.SetSize(0);
    bridge.Renderer()->Render(&snapshot);
    EXPECT_TRUE(rtf.Started());
    rtf.EndDoc();
    EXPECT_EQ(afterEnd, 2);
    EXPECT_GT(out.Size(), 0);
}

// A recorded picture in the snapshot is recorded anew at its rectangle's
// size and played onto the page there.
TEST_F(ExportBridgeTest, RecordedPictureLandsInItsRectangle) {
    TMetafile picture;
    RecordHalfBluePicture(picture);
    Generate([&](TVzVSFWriter& w) { w.StretchDraw(TRect(w.XI2D(1), w.YI2D(1), w.XI2D(3), w.YI2D(2)), &picture); });
    TQuietRtf rtf;
    TdeVizeExportInterface bridge(nullptr);
    TMemoryStream out;
    PlayInto(rtf, bridge, out);
    ASSERT_TRUE(rtf.Started());
    ASSERT_NE(rtf.PageItem(1), nullptr);
    auto* image = FirstOf<TdeImageItem>(rtf.PageItem(1)->GraphicItems);
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->X, 96, 1);
    EXPECT_NEAR(image->Y, 96, 1);
    EXPECT_NEAR(image->Width, 192, 1);
    EXPECT_NEAR(image->Height, 96, 1);
    // The picture's left half is blue, its right half white.
    const QImage shown = rtf.GetImage(image->ImageIndex)->ToImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(3 * shown.width() / 4, shown.height() / 2), QColor(Qt::white));
    rtf.EndDoc();
}

// A bridge that, while a snapshot plays, follows each "start" text with a
// word advanced along the line; the snapshot format carries no record for
// that operation, so the test reaches it from inside the play. Without an
// owning export component the play ends the document, so the texts placed
// on the first page are taken just before that.
class TAdvancingXport : public TdeVizeXport {
public:
    TAdvancingXport() : TdeVizeXport(nullptr) {}
    void PrintLeft(const std::string& text, double x, double y) override {
        TdeVizeXport::PrintLeft(text, x, y);
        if (text != "start") return;
        startX = x;
        advancedX = x;
        advancedY = y;
        AdvanceAndPrint(advancedX, advancedY, 1.5, "end");
    }
    void EndDoc() override {
        if (TdePageItem* page = BoundEngine()->PageItem(1))
            for (auto* list : {&page->TextItems, &page->GraphicItems})
                for (auto* item : *list)
                    if (auto* t = dynamic_cast<TdeTextItem*>(item)) {
                        Placed& p = t->Lines[0] == "start" ? start : end;
                        p = {true, t->X, t->Y, double(BoundEngine()->TextExtent(t->Lines[0], t->Font).cx)};
                    }
        TdeVizeXport::EndDoc();
    }
    struct Placed {
        bool Found = false;
        double X = 0, Y = 0, Width = 0;
    };
    double startX = 0, advancedX = 0, advancedY = 0;
    Placed start, end;
};

// The position moves by the distance along a level line and the word is
// printed right-aligned there, so it ends exactly at the new position.
TEST_F(ExportBridgeTest, AdvanceAndPrintEndsTheWordAtTheAdvancedPosition) {
    Generate([](TVzVSFWriter& w) {
        w.SetFont("Arial", 12);
        w.PrintXY(1, 2, "start");
    });
    TQuietRtf rtf;
    rtf.Page()->SetLeftMargin(0);
    rtf.Page()->SetTopMargin(0);
    TAdvancingXport bridge;
    bridge.BindEngine(&rtf);
    TMemoryStream out;
    bridge.OutputStream = &out;
    bridge.Render(&snapshot);
    EXPECT_NEAR(bridge.advancedX, bridge.startX + 1.5, 1e-9);
    EXPECT_NEAR(bridge.advancedY, 2, 0.2);
    ASSERT_TRUE(bridge.start.Found);
    ASSERT_TRUE(bridge.end.Found);
    ASSERT_GT(bridge.end.Width, 0);
    EXPECT_NEAR(bridge.end.X + bridge.end.Width, bridge.advancedX * 96, 1);
    EXPECT_NEAR(bridge.end.Y, bridge.start.Y, 1e-6);
    EXPECT_GT(out.Size(), 0);
}

// The report setup window offers the bridge's entry in its format list.
TEST_F(ExportBridgeTest, SetupWindowOffersTheBridge) {
    UsePrinters({"Lab"}, "Lab");
    UiQueue::Reset();
    Application->Initialize();
    TQuietRtf rtf;
    rtf.SetFileDescription("Rich Text Format");
    rtf.SetFileExtension("rtf");
    TdeVizeExportInterface bridge(nullptr);
    bridge.SetEngine(&rtf);
    auto system = std::make_unique<TVzSystem>(nullptr);
    {
        TVPSetupForm f(nullptr);
        f.ReportSystem = system.get();
        bool found = false;
        UiQueue::Post([&] {
            for (int i = 2; i < f.FormatList->Items()->Count(); ++i)
                if (f.FormatList->Items()->Objects(i) == bridge.Renderer()) {
                    found = true;
                    EXPECT_EQ(f.FormatList->Items()->Strings(i), "Rich Text Format");
                }
            EXPECT_NE(f.SaveDialog->Filter.find("Rich Text Format|*.rtf"), std::string::npos);
            f.CancelBtn->Click();
        });
        f.ShowModal();
        EXPECT_TRUE(found);
    }
    system.reset();
    Application->ResetForTesting();
}


// A long summary report drawn the way the scoring program draws its own.
// The header of every page: the title and the test's lines. The texts
// printed, in order.
std::vector<std::string> PrintLongSummaryHeader(TBaseReport& w) {
    std::vector<std::string> texts;
    auto left = [&](const std::string& t, double x) {
        w.PrintLeft(t, x);
        texts.push_back(t);
    };
    auto right = [&](const std::string& t, double x) {
        w.PrintRight(t, x);
        texts.push_back(t);
    };
    w.SetMarginTop(0.25);
    w.SetFont("Arial", 18);
    w.Home();
    w.PrintCenter("Test Summary Report", w.GetPageWidth() / 2);
    texts.push_back("Test Summary Report");
    w.CRLF();
    w.CRLF();
    w.SetFont("Arial", 14);
    w.AdjustLine();
    w.CRLF();
    right("Test Name: ", 2.2);
    left("Algebra", 2.25);
    right("Date: ", 6.75);
    left("3/14/2026", 6.8);
    w.CRLF();
    right("Questions: ", 2.2);
    left("40", 2.25);
    right("Page: ", 6.75);
    left(std::to_string(w.CurrentPage()), 6.8);
    w.CRLF();
    w.SetMarginTop(2.0);
    w.Home();
    w.SetFont("Arial", 10);
    w.AdjustLine();
    return texts;
}

// The body: per group a shaded heading box and the boxed column headings
// "ID", "Name", "Score", "Pct" over one line per student, in two columns
// per page. The texts printed, in order.
std::vector<std::string> PrintLongSummary(TBaseReport& w, int students) {
    std::vector<std::string> texts;
    auto tab = [&](const std::string& t) {
        w.PrintTab(t);
        if (t != " ") texts.push_back(t);
    };
    w.SetColumns(2, 0);
    const double widths[] = {1.0, 1.55, 0.75, 0.7};
    const char* groups[] = {"Overall", "Sub Group: Algebra", "Sub Group: Geometry"};
    for (int g = 0; g < 3; ++g) {
        if (g > 0) w.NewColumn();
        w.ClearTabs();
        w.SetTab(0.25, pjCenter, 4.0, 5, BOXLINEALL, 10);
        tab(groups[g]);
        w.CRLF();
        w.ClearTabs();
        for (int i = 0; i < 4; ++i) w.SetTab(i == 0 ? 0.25 : -1, pjCenter, widths[i], 5, BOXLINEALL, 10);
        for (const char* heading : {"ID", "Name", "Score", "Pct"}) tab(heading);
        w.CRLF();
        w.ClearTabs();
        for (int i = 0; i < 4; ++i) w.SetTab(i == 0 ? 0.25 : -1, pjLeft, widths[i], 5, BOXLINEALL, 0);
        for (int s = 0; s < students / 3; ++s) {
            const int id = 100 + s * 7 + g;
            tab(std::to_string(id));
            tab("Student " + std::string(1, char('A' + s % 26)) + std::to_string(s));
            tab(std::to_string(10 + s % 30) + "." + std::to_string(25 * (s % 4)));
            tab(std::to_string(40 + s % 60) + "%");
            w.CRLF();
        }
        tab(" ");
        tab("Group Total");
        tab("21.5");
        tab("53.75%");
        w.CRLF();
    }
    return texts;
}

// The long summary report saved as a workbook through the bridge and read
// back by xlrd: every text of the report is in a cell of its own, none
// lost and none written twice.
TEST_F(ExportBridgeTest, LongSummaryReportSavedAsWorkbookKeepsEveryText) {
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile"}), "");
    std::vector<std::string> texts;
    snapshot.SetSize(0);
    {
        TVzVSFWriter w(nullptr);
        w.StreamMode = smUser;
        w.Stream = &snapshot;
        w.OnPrintHeader = [&](TObject*) {
            for (auto& t : PrintLongSummaryHeader(w)) texts.push_back(t);
        };
        w.OnPrint = [&](TObject*) {
            for (auto& t : PrintLongSummary(w, 150)) texts.push_back(t);
        };
        w.Execute();
    }
    TdeExcelEngine xls(nullptr);
    xls.Preferences()->SetShowSetupDialog(false);
    xls.Preferences()->SetOpenAfterCreate(false);
    xls.SetFileDescription("Microsoft Excel Workbook");
    xls.SetFileExtension("xls");
    TdeVizeExportInterface bridge(nullptr);
    bridge.SetEngine(&xls);
    const std::string folder = checkers::TempFolder("summary-xls");
    bridge.Renderer()->OutputFileName = folder + "/summary.xls";
    bridge.Renderer()->Render(&snapshot);
    ASSERT_TRUE(std::ifstream(folder + "/summary.xls").good());
    EXPECT_EQ(checkers::OlefileStrictProblems(folder + "/summary.xls"), "");
    const std::string cells = checkers::XlrdCells(folder + "/summary.xls");
    std::multiset<std::string> got;
    std::istringstream in(cells);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line << "\n" << cells;
        std::string value = line.substr(eq + 1);
        ASSERT_GE(value.size(), 2u) << line;
        got.insert(value.substr(1, value.size() - 2));  // the quotes of the text's repr
    }
    std::multiset<std::string> want;
    for (const auto& t : texts) want.insert(Trim(t));
    std::vector<std::string> lost, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(lost));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_TRUE(lost.empty() && extra.empty())
        << "lost: " << testing::PrintToString(lost) << "\nextra: " << testing::PrintToString(extra) << "\n" << cells;
    checkers::RemoveTree(folder);
}

// A triangle drawn by a report reaches the document as a polygon of three
// points at their places (not squeezed into a line and a dot), and the
// RTF drawing object spans it.
TEST_F(ExportBridgeTest, PolygonKeepsItsPoints) {
    Generate([](TVzVSFWriter& w) {
        w.SetBrush(clRed, bsSolid, nullptr);
        w.Polygon({TPoint(w.XI2D(1), w.YI2D(1)), TPoint(w.XI2D(3), w.YI2D(1)), TPoint(w.XI2D(2), w.YI2D(2))});
    });
    TQuietRtf rtf;
    TdeVizeExportInterface bridge(nullptr);
    TMemoryStream out;
    PlayInto(rtf, bridge, out);
    ASSERT_TRUE(rtf.Started());
    auto* shape = FirstOf<TdeShapeItem>(rtf.PageItem(1)->GraphicItems);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->PointCount(), 3);
    const double want[3][2] = {{96, 96}, {288, 96}, {192, 192}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shape->Points[i].X, want[i][0], 1) << i;
        EXPECT_NEAR(shape->Points[i].Y, want[i][1], 1) << i;
    }
    rtf.EndDoc();
    const std::string text(out.Memory(), std::size_t(out.Size()));
    EXPECT_NE(text.find("\\dppolygon\\dppolycount3"), std::string::npos) << text;
    EXPECT_NE(text.find("\\dpxsize2880\\dpysize1440"), std::string::npos) << text;
    EXPECT_NE(text.find("{\\sv 8;3;(0,0);(2880,0);(1440,1440)}"), std::string::npos) << text;
}

// Texts a report records at their own measured width (block texts) keep
// their single blanks, however the screen measures them; a block wider
// than its text is still filled out with blanks.
TEST_F(ExportBridgeTest, BlockTextsKeepSingleBlanksUnlessWider) {
    const std::vector<std::string> names = {"Tara Underwood", "Sub Group: Algebra", "Group Total",
                                            "Willemijn van der Berg-Oosterhout"};
    Generate([&](TVzVSFWriter& w) {
        w.AccuracyMethod = amPositioning;
        w.SetFont("Arial", 10);
        double y = 1;
        for (const auto& n : names) w.PrintXY(1, y += 0.3, n);
        w.SetFont("Arial", 10);
        w.SetYPos(y + 0.5);
        w.PrintBlock("wide block", 1, 3);
    });
    TQuietRtf rtf;
    TdeVizeExportInterface bridge(nullptr);
    TMemoryStream out;
    PlayInto(rtf, bridge, out);
    ASSERT_TRUE(rtf.Started());
    std::vector<std::string> lines;
    for (auto* list : {&rtf.PageItem(1)->TextItems, &rtf.PageItem(1)->GraphicItems})
        for (auto* item : *list)
            if (auto* t = dynamic_cast<TdeTextItem*>(item)) lines.push_back(t->Lines[0]);
    for (const auto& n : names) EXPECT_NE(std::find(lines.begin(), lines.end(), n), lines.end()) << n;
    bool widened = false;
    for (const auto& l : lines) widened |= l.rfind("wide", 0) == 0 && l.find("    ") != std::string::npos;
    EXPECT_TRUE(widened) << testing::PrintToString(lines);
    rtf.EndDoc();
}
}  // namespace

// A class of one script printed as a report (ID and name at tab stops, a
// heading in the same script) and saved as a workbook: the workbook takes
// the script's code page, so xlrd and LibreOffice read every name back
// exactly. A class mixing Greek and Russian names fits no single code page:
// the names that lose characters are said once, and the rest come back.
class ExcelCodePageTest : public ExportBridgeTest {
protected:
    // The workbook of a report listing `names`; its file name.
    std::string SaveClass(const std::string& heading, const std::vector<std::string>& names,
                          const std::string& folder, const std::string& file, Integer* codePage = nullptr) {
        Generate([&](TVzVSFWriter& w) {
            w.SetFont("Arial", 10);
            w.SetMarginTop(0.5);
            w.Home();
            w.ClearTabs();
            w.SetTab(0.5, pjLeft, 1.0, 0, 0, 0);
            w.SetTab(-1, pjLeft, 3.0, 0, 0, 0);
            w.PrintTab("ID");
            w.PrintTab(heading);
            w.CRLF();
            for (std::size_t i = 0; i < names.size(); ++i) {
                w.PrintTab(std::to_string(1001 + i));
                w.PrintTab(names[i]);
                w.CRLF();
            }
        });
        TdeExcelEngine xls(nullptr);
        xls.Preferences()->SetShowSetupDialog(false);
        xls.Preferences()->SetOpenAfterCreate(false);
        xls.SetFileDescription("Microsoft Excel Workbook");
        xls.SetFileExtension("xls");
        TdeVizeExportInterface bridge(nullptr);
        bridge.SetEngine(&xls);
        bridge.Renderer()->OutputFileName = folder + "/" + file;
        bridge.Renderer()->Render(&snapshot);
        if (codePage) *codePage = xls.CodePage();
        return folder + "/" + file;
    }
    // The texts of the first sheet as xlrd reads them, one per line.
    static std::string XlrdTexts(const std::string& path) {
        return checkers::Run(checkers::Python() +
                             " -c \"import sys, xlrd\n"
                             "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "for r in range(s.nrows):\n"
                             "  for c in range(s.ncols):\n"
                             "    v = s.cell_value(r, c)\n"
                             "    if v != '': sys.stdout.buffer.write((str(v) + '\\\\n').encode('utf-8'))\n\" '" +
                             path + "'");
    }
    // The texts of the first sheet as LibreOffice saves it as UTF-8 CSV.
    static std::string LibreOfficeTexts(const std::string& path, const std::string& folder) {
        const std::string csv =
            checkers::LibreOfficeConvert(path, "csv:\"Text - txt - csv (StarCalc)\":44,34,76", folder);
        if (csv.empty()) return "LibreOffice did not open " + path;
        std::string out;
        std::istringstream in(checkers::ReadBytes(csv));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            for (std::string f; std::getline(fields, f, ',');)
                if (!f.empty()) out += f + "\n";
        }
        return out;
    }
    static std::string Expected(const std::string& heading, const std::vector<std::string>& names) {
        std::string out = "ID\n" + heading + "\n";
        for (std::size_t i = 0; i < names.size(); ++i) out += std::to_string(1001 + i) + "\n" + names[i] + "\n";
        return out;
    }
};

TEST_F(ExcelCodePageTest, GreekAndRussianClassesComeBackExactly) {
    ASSERT_EQ(checkers::MissingReaders({"python3-xlrd", "python3-olefile", "soffice"}), "");
    struct Class {
        std::string Heading;
        std::vector<std::string> Names;
        Integer CodePage;
    } classes[] = {
        {"Ονοματεπώνυμο", {"Παπαδοπούλου Ελένη", "Γεωργίου Νίκος", "Ξανθή Ψαρρά-Ωραιόπουλου"}, 1253},
        {"Фамилия и имя", {"Иванова Анна", "Щукин Юрий", "Соловьёв Эдуард"}, 1251},
        {"Imię i nazwisko", {"Łukasz Żółć", "Agnieszka Wąs"}, 1250},
        {"Họ và tên", {"Nguyễn Thị Ánh", "Trần Văn Đức"}, 1258},
    };
    TRecordingPrompts prompts;
    const std::string folder = checkers::TempFolder("codepage-xls");
    for (const Class& c : classes) {
        Integer codePage = 0;
        const std::string path = SaveClass(c.Heading, c.Names, folder, "class" + std::to_string(c.CodePage) + ".xls",
                                           &codePage);
        EXPECT_EQ(codePage, c.CodePage) << c.Heading;
        EXPECT_EQ(checkers::OlefileStrictProblems(path), "");
        const std::string want = Expected(c.Heading, c.Names);
        if (c.CodePage == 1258) {
            // xlrd hands the letters back as base letter and tone mark:
            // compared in composed form.
            EXPECT_EQ(checkers::Run(checkers::Python() +
                                    " -c \"import sys, unicodedata\n"
                                    "sys.stdout.write(unicodedata.normalize('NFC', sys.stdin.read()))\" <<'EOF'\n" +
                                    XlrdTexts(path) + "EOF\n"),
                      want);
        } else {
            EXPECT_EQ(XlrdTexts(path), want) << c.Heading;
            EXPECT_EQ(LibreOfficeTexts(path, folder), want) << c.Heading;
        }
    }
    EXPECT_TRUE(prompts.Requests.empty()) << "a class of one script loses nothing";

    // Two Greek names and one Russian: Greek is chosen, the Russian name is
    // named once and the Greek ones come back.
    Integer codePage = 0;
    const std::string mixed = SaveClass("Όνομα", {"Παπαδοπούλου Ελένη", "Иванова Анна", "Γεωργίου Νίκος"}, folder,
                                        "mixed.xls", &codePage);
    EXPECT_EQ(codePage, 1253);
    ASSERT_EQ(prompts.Requests.size(), 1u);
    EXPECT_EQ(prompts.Requests[0].Type, mtWarning);
    const std::string& said = prompts.Requests[0].Text;
    EXPECT_NE(said.find("code page 1253"), std::string::npos) << said;
    EXPECT_NE(said.find("\nИванова Анна"), std::string::npos) << said;
    EXPECT_EQ(said.find("Ελένη"), std::string::npos) << said;
    EXPECT_EQ(XlrdTexts(mixed), "ID\nΌνομα\n1001\nΠαπαδοπούλου Ελένη\n1002\n??????? ????\n1003\nΓεωργίου Νίκος\n");
    checkers::RemoveTree(folder);
}
