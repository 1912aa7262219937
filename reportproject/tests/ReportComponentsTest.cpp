// The printable components in a report run: memos that continue or stop,
// RTF memo text, the page-number initialiser, the data-aware texts in the
// designer and in print, and the mirror section's choice of section.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/gui/Metafile.h"
#include "report/tests/ReportTestSupport.h"
#include "reportproject/VzInit.h"
#include "reportproject/tests/BandTestSupport.h"

namespace {

class ReportComponentsTest : public ReportPrinterFixture {
protected:
    void SetUp() override {
        ReportPrinterFixture::SetUp();
        InitializeReportProject();
        RegisterGenView();
        page = project.NewReport()->FirstPage();
    }
    TVizeProjectManager project{nullptr};
    TVizePage* page = nullptr;
};

bool Contains(const std::vector<std::string>& texts, const std::string& s) {
    for (const std::string& t : texts)
        if (t.find(s) != std::string::npos) return true;
    return false;
}

}  // namespace

// Each pass of the loop builds its own project, so the truncated and continuing runs share no
// state. The region is 2 inches tall and the band half an inch, which is far too little for 41
// memo lines.
TEST_F(ReportComponentsTest, MemoInABandContinuesOnTheNextPageUnlessTruncated) {
    for (bool truncate : {false, true}) {
        TVizeProjectManager p(nullptr);
        TVizePage* pg = p.NewReport()->FirstPage();
        auto* region = Place<TVizeRegion>(pg, pg, "R");
        region->SetBoundsRect({0.5, 0.5, 8, 2.5});
        auto* band = Place<TVizeBand>(pg, region, "B");
        band->SetHeight(0.5);
        auto* memo = Place<TVizeMemo>(pg, band, "M");
        memo->SetBoundsRect({0, 0, 6, 0.5});
        memo->SetTruncate(truncate);
        std::string text;
        // Forty numbered lines, then an unterminated "Last line": 41 lines in all, and only the
        // first 40 start with "Line ".
        for (int i = 1; i <= 40; ++i) text += "Line " + std::to_string(i) + "\n";
        memo->SetText(text + "Last line");
        // A fixed text beside the memo prints with the band's first part
        // only; the continued band prints its stretching memo.
        AddText<TVizeText>(pg, band, "Fixed", 6.5, 1)->SetText("Fixed");
        // PageTexts gives one list of printed strings per page, so pages.size() is the page count.
        auto pages = PageTexts(p);
        int fixed = 0;
        // Counts exact matches of "Fixed" on every page; a band part that printed its fixed text
        // again would make this 2.
        for (const auto& pageTexts : pages) fixed += int(std::count(pageTexts.begin(), pageTexts.end(), "Fixed"));
        EXPECT_EQ(fixed, 1);
        // A truncating memo keeps the band on one page and drops whatever does not fit, so the
        // final line never prints.
        if (truncate) {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_TRUE(Contains(pages[0], "Line 1"));
            EXPECT_FALSE(Contains(pages[0], "Last line"));
        } else {
            ASSERT_GE(pages.size(), 2u);
            EXPECT_TRUE(Contains(pages[0], "Line 1"));
            EXPECT_FALSE(Contains(pages[0], "Last line"));
            EXPECT_TRUE(Contains(pages.back(), "Last line"));
            int lines = 0;
            for (const auto& pageTexts : pages)
                for (const std::string& t : pageTexts) lines += t.rfind("Line ", 0) == 0;
            EXPECT_EQ(lines, 40) << "a line lost or repeated at the break";
        }
    }
}

// The data band is bound to a two-row view, and a 0.3 inch memo beside it holds 30 remarks.
// SetExpandParent(false) keeps the memo from stretching the band.
TEST_F(ReportComponentsTest, MemoThatDoesNotGrowLeavesTheRegionDone) {
    // Its band fits, so the band is done; the region does not print its
    // rows again because the memo still holds lines.
    auto* view = Place<TGenView>(&project, &project, "V");
    // Two rows, so the expected names are Row001 and Row002.
    view->SetRowCount(2);
    Place<TVizeStringField>(&project, view, "VName")->SetFieldName("Name");
    auto* region = Place<TVizeRegion>(page, page, "R");
    region->SetBoundsRect({0.5, 0.5, 8, 9});
    auto* data = Place<TVizeDataBand>(page, region, "D");
    data->SetDataView(view);
    data->SetHeight(0.5);
    auto* name = AddText<TVizeDataText>(page, data, "Name", 0, 1);
    name->SetDataView(view);
    name->SetDataField("Name");
    auto* memo = Place<TVizeMemo>(page, data, "M");
    memo->SetBoundsRect({2, 0, 6, 0.3});
    memo->SetExpandParent(false);
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "Remark " + std::to_string(i) + "\n";
    memo->SetText(text);
    auto pages = PageTexts(project);
    ASSERT_EQ(pages.size(), 1u);
    // A count of 1 for each row name shows that the region went through the rows only once. A
    // second pass over the rows would make these counts 2.
    EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), "Row001"), 1);
    EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), "Row002"), 1);
}

// The text starts with spaces and an uppercase \RTF1 header. The expectations show it is still
// read as RTF rather than printed literally.
TEST_F(ReportComponentsTest, MemoReadsRtfAndMergesData) {
    auto* memo = Place<TVizeMemo>(page, page, "M");
    memo->SetBoundsRect({1, 1, 7, 3});
    memo->SetText("  {\\RTF1\\ansi Dear {\\b NAME}, welcome.}");
    // The merge item replaces the token NAME with its ReplaceString 'Ada', written as a quoted
    // literal. The memo's list receives the item through Add.
    auto* item = new TVizeMailMergeItem;
    item->SearchToken = "NAME";
    item->ReplaceString = "'Ada'";
    memo->MailMergeItems()->Add(item);
    auto pages = PageTexts(project);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "Ada")) << ::testing::PrintToString(pages[0]);
    EXPECT_FALSE(Contains(pages[0], "rtf")) << ::testing::PrintToString(pages[0]);
    // The token itself must be gone once merged.
    EXPECT_FALSE(Contains(pages[0], "NAME"));
}

// Three initialiser setups on fresh projects. A field whose value is 'Week 12' gives 12, a field
// giving '' gives 1, and no field at all falls back to InitValue 5.
TEST_F(ReportComponentsTest, PageNumberInitialiserSetsThePrintedNumber) {
    struct Case {
        const char* field;
        const char* expected;
    };
    for (const Case& c : {Case{"'Week 12'", "12"}, Case{"''", "1"}, Case{"", "5"}}) {
        TVizeProjectManager p(nullptr);
        TVizePage* pg = p.NewReport()->FirstPage();
        auto* init = Place<TVizePageNumInit>(pg, pg, "Init");
        init->SetInitValue(5);
        init->SetInitDataField(c.field);
        auto* number = AddText<TVizeDataText>(pg, pg, "Number", 1, 2);
        // The page's only printed text reads the report's relative page number, so the initialiser
        // itself prints nothing.
        number->SetDataField("REPORT.RelativePage");
        auto pages = PageTexts(p);
        ASSERT_EQ(pages.size(), 1u);
        // The single-element expectation also shows that the initialiser component leaves no text
        // of its own on the page.
        EXPECT_EQ(pages[0], (std::vector<std::string>{c.expected})) << c.field;
    }
}

// At design time a data text with no field shows its component name. With a lookup it shows the
// data field, a separator byte sequence, the lookup view's name, a dot and the display field.
TEST_F(ReportComponentsTest, DataTextsShowFieldNamesInTheDesignerAndDataInPrint) {
    auto* view = Place<TGenView>(&project, &project, "Names");
    view->SetRowCount(2);
    Place<TVizeStringField>(&project, view, "NamesName")->SetFieldName("Name");
    Place<TVizeStringField>(&project, view, "NamesTeam")->SetFieldName("Team");
    auto* text = AddText<TVizeDataText>(page, page, "Who", 1, 2);
    EXPECT_EQ(text->GetText(), "Who");
    text->SetDataField("Customer");
    text->SetLookupDataView(view);
    text->SetLookupField("Name");
    text->SetLookupDisplay("Title");
    EXPECT_EQ(text->GetText(), "Customer\xC2\xBBNames.Title");

    auto* memo = Place<TVizeDataMemo>(page, page, "Note");
    // A data memo shows its name in brackets until a field is set, then the field name in
    // brackets.
    EXPECT_EQ(memo->GetText(), "[Note]");
    memo->SetDataField("Team");
    EXPECT_EQ(memo->GetText(), "[Team]");
    memo->SetDataView(view);

    // In print: a lookup into the same view shows the display field of
    // the same row.
    text->SetDataView(view);
    text->SetDataField("Name");
    text->SetLookupDisplay("Team");
    // The memo is only given a bounding box now, before the print run.
    memo->SetBoundsRect({1, 2, 5, 3});
    auto pages = PageTexts(project);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "Team A")) << ::testing::PrintToString(pages[0]);
}

// Three sections share the same box, and each records its own probe name when printed. A mirror
// section picks one of them by comparing its data value with each item's DataValue.
TEST_F(ReportComponentsTest, MirrorSectionChoosesItsSectionByDataValue) {
    auto section = [&](const std::string& name) {
        auto* s = Place<TVizeSection>(page, page, name);
        s->SetBoundsRect({0.5, 5, 2, 6});
        Probe(page, s, "In" + name);
        return s;
    };
    TVizeSection* a = section("A");
    TVizeSection* b = section("B");
    TVizeSection* c = section("C");
    auto* m = Place<TVizeDataMirrorSection>(page, page, "M");
    m->SetBoundsRect({3, 1, 5, 2});
    // Appends an item that mirrors section s when the value matches, or as the fallback when
    // isDefault is set.
    auto add = [&](TVizeDataMirrorList* list, const char* value, TVizeSection* s, bool isDefault) {
        auto* item = new TVizeDataMirror;
        item->DataValue = value;
        item->SectionMirror = s;
        item->IsDefault = isDefault;
        list->Add(item);
    };
    struct Case {
        const char* value;
        bool withDefault, compareCase;
        const char* expected;
    };
    // Cases: 'C' matches C; 'X' matches nothing and falls back to default B; 'X' without a default
    // prints no mirror. 'a' matches A when case is ignored, but falls to B when case is compared.
    const Case cases[] = {{"'C'", true, false, "InC"}, {"'X'", true, false, "InB"}, {"'X'", false, false, ""},
                          {"'a'", true, false, "InA"}, {"'a'", true, true, "InB"}};
    for (const Case& k : cases) {
        // Clears and rebuilds the list so that each case starts from the same three items, with
        // only B's default flag varying.
        m->DataMirrors()->Clear();
        add(m->DataMirrors(), "A", a, false);
        add(m->DataMirrors(), "B", b, k.withDefault);
        add(m->DataMirrors(), "C", c, false);
        // The data field is an expression; the quoted literal fixes the value being compared.
        m->SetDataField(k.value);
        m->SetCompareCase(k.compareCase);
        // Printed() collects across runs, so it is emptied before each one.
        Printed().clear();
        TMemoryStream s;
        RunToSnapshot(project, s);
        // Each section prints its own probe, then the mirror section prints
        // the chosen one's at its place.
        std::vector<std::string> expected{"InA", "InB", "InC"};
        // An empty expected name means the mirror prints nothing after the three probes.
        if (*k.expected) expected.push_back(k.expected);
        EXPECT_EQ(Printed(), expected) << k.value << " default " << k.withDefault << " case " << k.compareCase;
        // After each run the mirror section no longer holds a chosen section.
        EXPECT_EQ(m->Mirror(), nullptr) << "the mirror chosen for the print stays after it";
    }

    // A section freed after it was chosen leaves its item mirroring
    // nothing.
    delete c;
    // C's item now mirrors nothing. A match on 'C' prints only the A and B probes, with no
    // fallback to the default B that the last case left set.
    m->SetDataField("'C'");
    m->SetCompareCase(false);
    Printed().clear();
    {
        TMemoryStream s;
        RunToSnapshot(project, s);
    }
    EXPECT_EQ(Printed(), (std::vector<std::string>{"InA", "InB"}));

    // Two mirror sections choosing each other end with an error, not a
    // loop.
    auto* n = Place<TVizeDataMirrorSection>(page, page, "N");
    n->SetVisible(false);
    m->DataMirrors()->Clear();
    add(m->DataMirrors(), "", n, true);
    add(n->DataMirrors(), "", m, true);
    TMemoryStream s;
    EXPECT_THROW(RunToSnapshot(project, s), EVizeException);
}

namespace {
// Runs its action once, when the report prints it: what a handler of the
// running report does.
class TPrintHook : public TVizeText {
public:
    using TVizeText::TVizeText;
    // The hook's action, run on the hook's next print.
    std::function<void()> Action;
    void PrintSelf(TBaseReport*) override {
        if (!Action) return;
        // Moving the action out and clearing it before the call makes it run at most once. This
        // holds even if the action causes the hook to print again.
        std::function<void()> run = std::move(Action);
        Action = nullptr;
        run();
    }
};
}  // namespace

// A mirror section handed another section's list while the report prints
// shares it only while that section lives. Freed in the same run (with the
// section inside it that its item mirrors), it leaves the sharer with its
// own list: the sharer prints its own choice and saves its own items.
TEST_F(ReportComponentsTest, AMirrorListSharedWhilePrintingIsLetGoWhenItsSectionIsFreed) {
    // The expected output has no InInner, so the hook's action frees the lender before the lender
    // prints.
    auto* hook = Place<TPrintHook>(page, page, "Hook");
    auto* own = Place<TVizeSection>(page, page, "Own");
    own->SetBoundsRect({0.5, 5, 2, 6});
    Probe(page, own, "InOwn");
    auto* lender = Place<TVizeDataMirrorSection>(page, page, "Lender");
    lender->SetBoundsRect({3, 3, 5, 4});
    auto* inner = Place<TVizeSection>(page, lender, "Inner");
    Probe(page, inner, "InInner");
    auto* m = Place<TVizeDataMirrorSection>(page, page, "M");
    m->SetBoundsRect({3, 1, 5, 2});
    auto add = [](TVizeDataMirrorList* list, TVizeSection* s) {
        auto* item = new TVizeDataMirror;
        item->SectionMirror = s;
        item->IsDefault = true;
        list->Add(item);
    };
    add(lender->DataMirrors(), inner);
    add(m->DataMirrors(), own);
    hook->Action = [&] {
        // The pointer comparison shows that the list is shared, not copied. A failing ASSERT here
        // only returns from the lambda.
        m->SetDataMirrors(lender->DataMirrors());
        ASSERT_EQ(m->DataMirrors(), lender->DataMirrors());
        // Deleting the lender also frees Inner, the section that the shared item mirrors.
        delete lender;
    };
    Printed().clear();
    {
        TMemoryStream s;
        RunToSnapshot(project, s);
    }
    // Own prints its probe, then M prints Own's again: M went back to its own list and its own
    // choice.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"InOwn", "InOwn"}));
    ASSERT_EQ(m->DataMirrors()->Count(), 1);
    EXPECT_EQ(static_cast<TVizeSection*>(m->DataMirrors()->Item(0)->SectionMirror), own);

    // A save and reload shows that M stored its own item, which refers to the reloaded Own, and
    // that the freed lender is not in the file.
    TMemoryStream saved;
    project.SaveToStream(saved);
    TVizeProjectManager loaded(nullptr);
    saved.SetPosition(0);
    loaded.LoadFromStream(saved);
    TVizePage* p = loaded.ActiveReport()->FirstPage();
    auto* back = dynamic_cast<TVizeDataMirrorSection*>(p->FindComponent("M"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(p->FindComponent("Lender"), nullptr);
    ASSERT_EQ(back->DataMirrors()->Count(), 1);
    EXPECT_EQ(static_cast<TVizeSection*>(back->DataMirrors()->Item(0)->SectionMirror), p->FindComponent("Own"));
}

TEST_F(ReportComponentsTest, ImagesPrintFromTheirFileOrAsAPlaceholder) {
    // The process id in the file name keeps concurrent test runs from sharing one bitmap file.
    std::string file = (std::filesystem::temp_directory_path() / ("rbands-" + std::to_string(getpid()) + ".bmp")).string();
    {
        TBitmap bmp;
        bmp.SetSize(40, 20);
        // Saved inside its own scope, so the file is written before any report reads it.
        bmp.SaveToFile(file);
    }
    struct Case {
        const char* link;
        bool picture;
    };
    // The empty and missing links must print a placeholder. A null link stands for the real file
    // padded with spaces, so the link must be trimmed before the file is opened.
    for (const Case& c : {Case{"", false}, Case{"/nonexistent/rbands.bmp", false}, Case{nullptr, true}}) {
        TVizeProjectManager p(nullptr);
        TVizePage* pg = p.NewReport()->FirstPage();
        auto* image = Place<TVizeBitmap>(pg, pg, "Pic");
        image->SetBoundsRect({1, 1, 3, 3});
        image->SetFileLink(c.link ? c.link : "  " + file + " ");
        struct TImageRender : TRecordingRender {
            // Logs the target rectangle and the bitmap's pixel width, with 0 for a null bitmap.
            void PrintBitmapRect(double x1, double y1, double x2, double y2, TBitmap* b) override {
                Log.push_back("PrintBitmapRect " + N(x1) + " " + N(y1) + " " + N(x2) + " " + N(y2) + " " +
                              std::to_string(b ? b->Width() : 0));
            }
        } render;
        TMemoryStream snapshot;
        RunToSnapshot(p, snapshot);
        snapshot.SetPosition(0);
        render.Render(&snapshot);
        const std::vector<std::string>& log = render.Log;
        // Counts the log lines that start with op.
        auto has = [&](const std::string& op) {
            return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(op, 0) == 0; }));
        };
        const std::string name = c.link ? c.link : file;
        if (c.picture) {
            // Matched to the box's width: 40 x 20 pixels make 2 x 1 inches.
            EXPECT_EQ(std::count(log.begin(), log.end(), "PrintBitmapRect 1.000 1.000 3.000 2.000 40"), 1) << name;
            EXPECT_EQ(has("Rectangle"), 0) << name;
        } else {
            // A grey frame with both diagonals.
            EXPECT_EQ(has("PrintBitmapRect"), 0) << name;
            EXPECT_EQ(has("Rectangle"), 1) << name;
            EXPECT_EQ(has("LineTo"), 2) << name;
        }
    }
    // Removed only when the loop completes; a failed ASSERT above would leave the file behind.
    std::filesystem::remove(file);
}

TEST_F(ReportComponentsTest, StoredMetafileTravelsWithTheProjectAndPrintsStretched) {
    auto* chart = Place<TVizeMetaFile>(page, page, "Chart");
    chart->SetBoundsRect({1, 1, 5, 3});
    // With msBoth the drawing is matched on both sides, so the whole box is filled.
    chart->SetMatchSide(msBoth);
    {
        TMetafile drawing;
        drawing.SetWidth(96);
        drawing.SetHeight(48);
        {
            // The canvas is closed by its scope before SetImage, so the drawing is complete when
            // it is stored.
            TMetafileCanvas canvas(&drawing);
            canvas.Rectangle(0, 0, 96, 48);
            canvas.TextOut(10, 10, "Chart text");
        }
        chart->SetImage(&drawing);
    }
    TMemoryStream file;
    // Round trip: the stored image is saved with the project and read back, with its 96 unit width
    // intact.
    project.SaveToStream(file);
    TVizeProjectManager loaded(nullptr);
    file.SetPosition(0);
    loaded.LoadFromStream(file);
    auto* copy = dynamic_cast<TVizeMetaFile*>(loaded.ActiveReport()->FirstPage()->FindComponent("Chart"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->HasImage());
    EXPECT_EQ(copy->ImageWidth(), 96);

    struct TDrawRender : TRecordingRender {
        // Logs the target size in device units and whether the graphic drawn is a metafile.
        void StretchDraw(const TRect& r, TGraphic* g) override {
            Log.push_back("StretchDraw " + std::to_string(r.Right - r.Left) + "x" + std::to_string(r.Bottom - r.Top) +
                          (dynamic_cast<TMetafile*>(g) ? " metafile" : ""));
        }
    } render;
    TMemoryStream snapshot;
    RunToSnapshot(loaded, snapshot);
    snapshot.SetPosition(0);
    render.Render(&snapshot);
    int draws = 0;
    for (const std::string& l : render.Log)
        if (l.rfind("StretchDraw", 0) == 0) {
            ++draws;
            EXPECT_NE(l.find("metafile"), std::string::npos) << l;
            // Stretched over the whole 4 x 2 inch box.
            EXPECT_EQ(l, "StretchDraw " + std::to_string(render.XToDevice(4)) + "x" +
                             std::to_string(render.YToDevice(2)) + " metafile");
        }
    // One draw only; the image must not be drawn again or in pieces.
    EXPECT_EQ(draws, 1);
}
