/*
 * Drives a document engine through its whole life by using TLogEngine, which logs every event,
 * page call and rendered item, so each test compares log sequences or file contents with what it
 * expects. Recording and rendering are separate: items are kept per page and band, and pages are
 * rendered only at EndDoc, or as each new page begins when ProcessAfterEachPage is on. The tests
 * cover the order of events and bands, page ranges, setup dialogs, saved states, drawing areas and
 * text sorting. They then cover output files: how they are replaced, opened, deleted on failure
 * and left alone on abort. Tests that change the global document opener or PATH restore them
 * before returning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineTestSupport.h"
#include "docexport/deConsts.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Prompts.h"

namespace {

using Log = std::vector<std::string>;

// Each instance creates its directory on construction and removes it with everything inside on
// destruction, so files a test writes go away when the object leaves scope.
class TempDir {
public:
    TempDir() {
        // The process id keeps concurrent test processes apart and counter_ keeps instances in one
        // process apart: with pid 4242 the first two directories are docexport-4242-0 and
        // docexport-4242-1.
        path_ = std::filesystem::temp_directory_path() /
                ("docexport-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Joins name onto the directory; an empty name gives the directory itself, which the abort
    // test uses to list what is left in it.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    // Being an inline static, one counter is shared by every TempDir, and it needs no definition
    // outside the class.
    static inline int counter_ = 0;
};

// A document of n pages, each with a body text "p<i>".
void Pages(TLogEngine& e, int n) {
    // Page 1 is the one BeginDoc opened, so NewPage runs only between pages: n = 3 records p1,
    // NewPage, p2, NewPage, p3.
    for (int i = 1; i <= n; ++i) {
        if (i > 1) e.NewPage();
        e.Text("p" + std::to_string(i));
    }
}

}  // namespace

// Checks two things: that BeginDoc fires only document events, and that a second BeginDoc on a
// started engine logs nothing.
TEST(EngineLifecycle, EventsAndBandsComeInOrder) {
    TLogEngine e;
    e.BeginDoc();
    EXPECT_EQ(e.Log, (Log{"BeforeBeginDoc", "StartDocument", "AfterBeginDoc"}));
    EXPECT_EQ(e.Status(), esStarted);
    EXPECT_EQ(e.CurrentPage(), 1);
    e.Log.clear();
    e.BeginDoc();  // already started: nothing
    EXPECT_TRUE(e.Log.empty());

    e.BeginHeader();
    e.Text("head");
    e.EndHeader();
    e.BeginFooter();
    e.Text("foot");
    e.EndFooter();
    e.BeginUnderlay();
    e.Text("under");
    e.EndUnderlay();
    e.BeginOverlay();
    e.Text("over");
    e.EndOverlay();
    e.Text("body");
    e.EndDoc();
    // Page 1's events appear only here because pages render at EndDoc, and within a page items
    // come out by band (header 1, underlay 3, body 0, footer 2, overlay 4) whatever order they
    // were recorded in.
    EXPECT_EQ(e.Log, (Log{"BeforeBeginPage", "StartPage 1", "AfterBeginPage", "Text head band 1",
                          "Text under band 3", "Text body band 0", "Text foot band 2", "Text over band 4",
                          "BeforeEndPage", "FinishPage 1", "AfterEndPage", "BeforeEndDoc", "FinishDocument",
                          "AfterEndDoc"}));
    // The status stays esEnded while Started is false and the recorded pages are released, so
    // PageCount drops to 0.
    EXPECT_EQ(e.Status(), esEnded);
    EXPECT_FALSE(e.Started());
    EXPECT_EQ(e.PageCount(), 0);
    e.Log.clear();
    e.EndDoc();  // idle: nothing
    e.Text("lost");  // outside a document: ignored
    EXPECT_TRUE(e.Log.empty());
}

// A header recorded once on page 1 renders on each of the 3 pages unless the first-page-only
// capability is among those set, in which case it renders once; the body texts render 3 times
// either way.
TEST(EngineLifecycle, BandsRepeatOnEveryPageUnlessFirstPageOnly) {
    for (bool firstOnly : {false, true}) {
        TLogEngine e;
        // The whole capability set is passed, with the first-page-only bit added to text, image
        // and shape.
        if (firstOnly) e.SetCapabilities(capText | capImage | capShape | capHeaderFirstPageOnly);
        e.BeginDoc();
        e.BeginHeader();
        e.Text("head");
        e.EndHeader();
        Pages(e, 3);
        e.EndDoc();
        EXPECT_EQ(e.Only("Text head").size(), firstOnly ? 1u : 3u);
        EXPECT_EQ(e.Only("Text p").size(), 3u);
    }
    // Clearing a band stops it from then on.
    TLogEngine e;
    e.BeginDoc();
    e.BeginFooter();
    e.Text("foot");
    e.EndFooter();
    e.NewPage();
    // The footer is cleared on page 2 before anything was rendered, so it is missing from page 1
    // too.
    e.ClearFooter();
    e.EndDoc();
    EXPECT_TRUE(e.Only("Text foot").empty());  // cleared before any page was rendered
}

// Entries are separated by commas and may be single pages or a-b ranges. Entries that are not
// numbers, such as "x", are skipped, and so are empty entries. Order does not matter ("13, 1"
// renders p1 then p13), and a page past the end ("20") selects nothing.
TEST(EngineLifecycle, PagesToRenderSelectsPages) {
    struct Case {
        std::string range;
        std::string rendered;
    } cases[] = {
        {"", "p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 p11 p12 p13 "},
        {"1,3,5-12", "p1 p3 p5 p6 p7 p8 p9 p10 p11 p12 "},
        {"2-2", "p2 "},
        {"x,2", "p2 "},
        {"13, 1", "p1 p13 "},
        {"1,,3", "p1 p3 "},
        {"20", ""},
    };
    for (const auto& c : cases) {
        TLogEngine e;
        e.SetPagesToRender(c.range);
        e.BeginDoc();
        Pages(e, 13);
        e.EndDoc();
        std::string got;
        // Takes the text between "Text " (5 characters) and " band": "Text p10 band 0" gives
        // "p10".
        for (const auto& l : e.Only("Text ")) got += l.substr(5, l.find(" band") - 5) + " ";
        EXPECT_EQ(got, c.rendered) << c.range;
        // StartPage counts equal text counts, so pages outside the range are not even started.
        EXPECT_EQ(e.Only("StartPage").size(), e.Only("Text ").size()) << c.range;
    }
    // A bound that is not a number is an error, and the engine is left idle.
    TLogEngine e;
    // "5-" has no upper bound. The error appears only at EndDoc, when the range is applied. It
    // then leaves the engine idle, and BeginDoc works again.
    e.SetPagesToRender("5-");
    e.BeginDoc();
    Pages(e, 2);
    EXPECT_THROW(e.EndDoc(), EConvertError);
    EXPECT_FALSE(e.Started());
    e.BeginDoc();
    EXPECT_TRUE(e.Started());
}

// With the setup dialog on and cancelled, BeginDoc stops right after "Setup": StartDocument and
// AfterBeginDoc never run, and a later EndDoc logs nothing.
TEST(EngineLifecycle, SetupDialogCancelLeavesTheEngineIdle) {
    TLogEngine e;
    e.Preferences()->SetShowSetupDialog(true);
    e.SetupAnswer = deModalCancel;
    e.BeginDoc();
    EXPECT_EQ(e.Log, (Log{"BeforeBeginDoc", "Setup"}));
    EXPECT_EQ(e.Status(), esCancelled);
    EXPECT_FALSE(e.Started());
    EXPECT_EQ(e.PageCount(), 0);
    e.EndDoc();
    EXPECT_EQ(e.Log.size(), 2u);

    // A dialog component replaces the format's own dialog and sees the
    // engine only while it is shown.
    struct Dlg : TdeBaseDlg {
        using TdeBaseDlg::TdeBaseDlg;
        TdeCustomDocumentEngine* seen = nullptr;
        // Keeps the Engine it sees while executing, so the test can check that the engine is set
        // during Execute and reset to null afterwards.
        int Execute() override {
            seen = Engine;
            return deModalOk;
        }
    };
    // A GUI application must exist before a dialog component is created.
    EnsureGuiApplication();
    auto* dlg = new Dlg(nullptr);
    e.SetSetupDialog(dlg);
    e.BeginDoc();
    EXPECT_EQ(dlg->seen, &e);
    EXPECT_EQ(dlg->Engine, nullptr);
    EXPECT_TRUE(e.Started());
    e.EndDoc();
    delete dlg;
    EXPECT_EQ(e.SetupDialog(), nullptr);  // cleared when the dialog is freed
}

// Each page is rendered and then freed as soon as the next page begins, so by the time of EndDoc
// only the last page is still waiting.
TEST(EngineLifecycle, ProcessAfterEachPageRendersAsPagesStart) {
    TLogEngine e;
    e.Preferences()->SetProcessAfterEachPage(true);
    e.BeginDoc();
    e.Text("p1");
    e.NewPage();
    EXPECT_EQ(e.Only("Text p").size(), 1u);  // page 1 rendered when page 2 began
    EXPECT_EQ(e.PageItem(1), nullptr);       // and freed
    e.Text("p2");
    // Page 1 was already freed, so GotoPage neither throws nor moves off page 2.
    e.GotoPage(1);  // does nothing
    EXPECT_EQ(e.CurrentPage(), 2);
    e.EndDoc();
    EXPECT_EQ(e.Only("Text p"), (Log{"Text p1 band 0", "Text p2 band 0"}));
    EXPECT_EQ(e.Only("FinishPage"), (Log{"FinishPage 1", "FinishPage 2"}));
}

// Returning to a recorded page appends to it: "late" renders on page 1 after p1.
TEST(EngineLifecycle, GotoPageRevisitsARecordedPage) {
    TLogEngine e;
    e.BeginDoc();
    Pages(e, 3);
    e.GotoPage(1);
    e.Text("late");
    EXPECT_EQ(e.CurrentPage(), 1);
    // With 3 pages, both 0 and 4 are out of range and throw while no error handler is set.
    for (int bad : {0, 4}) {
        try {
            e.GotoPage(bad);
            FAIL() << bad;
        } catch (const EInvalidPageNumber& ex) {
            EXPECT_EQ(ex.Message, "Invalid Page Number");
        }
    }
    std::vector<std::string> errors;
    // Once OnErrorMessage is set, the same error goes to the handler instead of being thrown, and
    // the current page stays 1.
    e.OnErrorMessage = [&](TObject*, const Exception& ex) { errors.push_back(ex.Message); };
    e.GotoPage(9);
    EXPECT_EQ(errors, (Log{"Invalid Page Number"}));
    EXPECT_EQ(e.CurrentPage(), 1);
    e.EndDoc();
    EXPECT_EQ(e.Only("Text "), (Log{"Text p1 band 0", "Text late band 0", "Text p2 band 0", "Text p3 band 0"}));
}

// BeginDoc saves state 0 itself, so the first SaveState in a document returns 1; outside a
// document SaveState returns -1. RestoreState(-1) takes the latest saved state, while ids that
// were never saved, such as 2, or other negative ids throw. EndDoc restores state 0, bringing back
// the font and margins from before BeginDoc.
TEST(EngineLifecycle, SavedStatesRestore) {
    TLogEngine e;
    EXPECT_EQ(e.SaveState(), -1);  // not started
    e.Font()->SetName("Arial");
    e.BeginDoc();
    e.Font()->SetName("Courier New");
    e.Page()->SetTopMargin(1);
    Integer s = e.SaveState();
    EXPECT_EQ(s, 1);  // 0 is the state of BeginDoc
    e.Font()->SetName("Times New Roman");
    e.Page()->SetTopMargin(2);
    e.RestoreState(-1);
    EXPECT_EQ(e.Font()->Name(), "Courier New");
    EXPECT_DOUBLE_EQ(e.Page()->TopMargin(), 1);
    try {
        e.RestoreState(2);
        FAIL();
    } catch (const EInvalidEngineState& ex) {
        EXPECT_EQ(ex.Message, "Not a valid Engine State identifier");
    }
    EXPECT_THROW(e.RestoreState(-2), EInvalidEngineState);
    e.EndDoc();
    EXPECT_EQ(e.Font()->Name(), "Arial");  // the state of BeginDoc comes back
    EXPECT_DOUBLE_EQ(e.Page()->TopMargin(), 0);
}

// Page 1000 x 2000 px with margins L10 R20 T30 B40, header 100 and footer 200. The body runs from
// 30 + 100 = 130 to 2000 - 40 - 200 = 1760 and from 10 to 1000 - 20 = 980. The header fills 30 to
// 130, the footer 1760 to 1960, and the overlay spans the whole margin box.
TEST(EngineLifecycle, DrawingAreaFollowsReferencePointAndBand) {
    TLogEngine e;
    e.SetMeasurementUnit(muPixels);
    e.Page()->SetPaperSize(Custom);
    e.Page()->SetWidth(1000);
    e.Page()->SetHeight(2000);
    e.Page()->SetLeftMargin(10);
    e.Page()->SetRightMargin(20);
    e.Page()->SetTopMargin(30);
    e.Page()->SetBottomMargin(40);
    e.Page()->SetHeaderHeight(100);
    e.Page()->SetFooterHeight(200);
    e.BeginDoc();
    struct Area {
        double l, t, r, b;
    };
    auto area = [&] { return Area{e.AreaLeft(), e.AreaTop(), e.AreaRight(), e.AreaBottom()}; };
    auto expect = [&](Area a, const char* what) {
        Area g = area();
        EXPECT_EQ(g.l, a.l) << what;
        EXPECT_EQ(g.t, a.t) << what;
        EXPECT_EQ(g.r, a.r) << what;
        EXPECT_EQ(g.b, a.b) << what;
    };
    expect({10, 130, 980, 1760}, "body");
    e.BeginHeader();
    expect({10, 30, 980, 130}, "header");
    e.EndHeader();
    e.BeginFooter();
    expect({10, 1760, 980, 1960}, "footer");
    e.EndFooter();
    e.BeginOverlay();
    expect({10, 30, 980, 1960}, "overlay");
    e.EndOverlay();
    e.SetReferencePoint(vpMargin);
    expect({10, 30, 980, 1960}, "margin");
    // vpPage moves only the left and top to the paper corner, while right and bottom stay at the
    // margins.
    e.SetReferencePoint(vpPage);
    expect({0, 0, 980, 1960}, "page");
    // InArea includes the left and top edges but excludes the right and bottom ones.
    EXPECT_TRUE(e.InArea(0, 0));
    EXPECT_FALSE(e.InArea(980, 5));  // right edge excluded
    EXPECT_FALSE(e.InArea(5, 1960));
    e.EndDoc();
}

TEST(EngineLifecycle, TextSortOrdersTextItemsByPosition) {
    // c and d come after a and b in both runs because of their larger y. Only the order of a and b
    // depends on the tolerance: they share y 10 and b was recorded first.
    for (double tolerance : {0.0, 1.0}) {
        TLogEngine e;
        e.SetTextSort(true);
        e.SetTextSortTolerance(tolerance);
        e.BeginDoc();
        e.Text("c", 50, 20);
        e.Text("b", 90, 10);
        e.Text("a", 10, 10);
        e.Text("d", 0, 20.5);
        e.EndDoc();
        std::string order;
        for (const auto& l : e.Only("Text ")) order += l.substr(5, 1);
        EXPECT_EQ(order, tolerance > 0 ? "abcd" : "bacd");
    }
}

// The border is drawn at EndDoc even on an empty page. With the right and bottom margins at the
// page edge, the left line runs from (10,20) down to y 200 and the bottom line runs along y 200 to
// x 100, both with pen width 3.
TEST(EngineLifecycle, PageBorderAndRotation) {
    TLogEngine e;
    e.SetMeasurementUnit(muPixels);
    e.Page()->SetPaperSize(Custom);
    e.Page()->SetWidth(100);
    e.Page()->SetHeight(200);
    e.Page()->SetLeftMargin(10);
    e.Page()->SetTopMargin(20);
    e.PageBorder()->DrawLeft = true;
    e.PageBorder()->DrawBottom = true;
    e.PageBorder()->Width = 3;
    e.BeginDoc();
    e.EndDoc();
    EXPECT_EQ(e.Only("Line"), (Log{"Line 10,20-10,200 w3", "Line 10,200-100,200 w3"}));

    struct {
        Integer angle, stored, result;
    } rotations[] = {{370, 10, 1}, {-90, -90, 0}, {-450, -90, -1}, {720, 0, 2}, {359, 359, 0}};
    for (auto r : rotations) {
        EXPECT_EQ(e.SetRotation(r.angle), r.result) << r.angle;
        EXPECT_EQ(e.Rotation(), r.stored) << r.angle;
    }
}

// The old report.log holds 27 bytes. FinishDocument writes only 4, so a size of 4 shows that the
// file was replaced as a whole rather than written over in place.
TEST(EngineOutputFiles, CreatedReplacedAndOpened) {
    TempDir dir;
    std::string name = dir.File("report.log");
    { std::ofstream(name) << "old content that is longer"; }
    std::vector<std::string> opened;
    auto old = SetDocumentOpener([&](const std::string& f) {
        opened.push_back(f);
        return true;
    });
    TLogEngine e;
    e.WriteFile = true;
    // The engine stores the name without its extension and later appends FileExtension, "log"
    // here, in StartDocument.
    e.SetFileName(dir.File("report.txt"));  // the extension is dropped
    EXPECT_EQ(e.FileName(), dir.File("report"));
    e.Preferences()->SetOpenAfterCreate(true);
    e.BeginDoc();
    e.SetFileName("elsewhere");  // ignored while started
    EXPECT_EQ(e.FileName(), dir.File("report"));
    e.EndDoc();
    EXPECT_EQ(FileSize(name), 4);  // replaced, not overwritten in place
    // The opener receives the full name with the extension, once.
    EXPECT_EQ(opened, (Log{name}));

    // Nothing listed (a user stream): nothing is opened.
    TLogEngine quiet;
    // Without WriteFile no file is listed, so OpenAfterCreate has nothing to open and the count
    // stays 1.
    quiet.Preferences()->SetOpenAfterCreate(true);
    quiet.BeginDoc();
    quiet.EndDoc();
    EXPECT_EQ(opened.size(), 1u);
    SetDocumentOpener(old);
}

// "Open After Create" with no program for the file: the user is told, with
// the file's name, and the file stays. Once with an opener that finds no
// program, once with the desktop's own opener on a desktop whose xdg-mime
// names no program (a stand-in first on the PATH; nothing is started).
TEST(EngineOutputFiles, NoProgramToOpenTheFileIsSaid) {
    // TScriptedPrompts answers prompts in the order scripted; any prompt that does not match
    // becomes a test failure.
    TempDir dir;
    TScriptedPrompts script;
    script.OnFailure = [](const std::string& failure) { ADD_FAILURE() << failure; };
    auto run = [&](const std::string& base) {
        TLogEngine e;
        e.WriteFile = true;
        e.SetFileName(dir.File(base));
        e.Preferences()->SetOpenAfterCreate(true);
        e.BeginDoc();
        e.Text("p1");
        e.EndDoc();
        EXPECT_EQ(e.Status(), esEnded);
        // The prompt only informs the user; the document still ends normally and the file stays in
        // place.
        EXPECT_TRUE(FileExists(dir.File(base + ".log")));
    };
    std::vector<std::string> asked;
    auto old = SetDocumentOpener([&](const std::string& f) {
        asked.push_back(f);
        return false;
    });
    script.Answer(mrOk, "no program to open it was found");
    run("first");
    EXPECT_EQ(asked, (Log{dir.File("first.log")}));
    SetDocumentOpener(old);

    // A shell script that exits 0 without output is put first on PATH as xdg-mime, so the desktop
    // opener finds no program for the file; PATH is restored afterwards.
    const std::string bin = dir.File("bin");
    std::filesystem::create_directories(bin);
    { std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\nexit 0\n"; }
    std::filesystem::permissions(bin + "/xdg-mime", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    script.Answer(mrOk, "no program to open it was found");
    run("second");
    ::setenv("PATH", path.c_str(), 1);

    ASSERT_EQ(script.Transcript().size(), 2u);
    EXPECT_EQ(script.Transcript()[0].Request.Type, mtWarning);
    EXPECT_NE(script.Texts()[0].find(dir.File("first.log")), std::string::npos) << script.Texts()[0];
    EXPECT_NE(script.Texts()[1].find(dir.File("second.log")), std::string::npos) << script.Texts()[1];
    // Nothing is left pending, so both scripted answers were used: one prompt for each run.
    EXPECT_EQ(script.Pending(), 0u);
}

TEST(EngineOutputFiles, CreationFailureDeletesListedFilesAndCloses) {
    TempDir dir;
    struct Twice : TLogEngine {
        std::string first, second;
        // The first file is created, listed and closed. The second lies in a folder that does not
        // exist, so CreateOutputFile throws before it is listed.
        void StartDocument() override {
            Out = CreateOutputFile(first);
            OutputFiles().Add(first);
            Out.reset();
            auto s = CreateOutputFile(second);  // cannot be created
            OutputFiles().Add(second);
        }
    } e;
    e.first = dir.File("a.rtf");
    e.second = dir.File("missing/b.rtf");
    try {
        e.BeginDoc();
        FAIL();
    } catch (const EFileCreateError& ex) {
        EXPECT_EQ(ex.Message, "Cannot write file \"" + e.second + "\". The folder does not exist.");
    }
    // The engine deletes every file already listed, here the first one, empties the list and stays
    // idle with status esFileError.
    EXPECT_EQ(e.Status(), esFileError);
    EXPECT_FALSE(FileExists(e.first));
    EXPECT_FALSE(e.Started());
    EXPECT_EQ(e.OutputFiles().Count(), 0);
}

// An aborted document's file never takes the place of an older file of
// its name: that file stays as it was, and nothing is left beside it.
TEST(EngineOutputFiles, AbortEndsTheDocumentAndKeepsAnOlderFile) {
    TempDir dir;
    std::vector<std::string> opened;
    auto old = SetDocumentOpener([&](const std::string& f) {
        opened.push_back(f);
        return true;
    });
    TLogEngine e;
    e.WriteFile = true;
    e.SetFileName(dir.File("aborted"));
    e.Preferences()->SetOpenAfterCreate(true);
    { std::ofstream(dir.File("aborted.log")) << "older"; }
    // An older aborted.log already exists and must survive the aborted document.
    e.BeginDoc();
    e.Text("p1");
    e.SetAbortFlag(true);
    // With the abort flag set, NewPage ends the document, running FinishDocument once and clearing
    // the flag.
    e.NewPage();  // ends the document instead
    EXPECT_FALSE(e.Started());
    EXPECT_FALSE(e.AbortFlag());
    EXPECT_EQ(e.Only("FinishDocument").size(), 1u);
    std::ifstream kept(dir.File("aborted.log"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "older");
    // One entry left means no temporary or partial file sits beside the older file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1);
    EXPECT_TRUE(opened.empty());
    // An abort turns OpenAfterCreate off, so the opener is not called.
    EXPECT_FALSE(e.Preferences()->OpenAfterCreate());
    SetDocumentOpener(old);
}

TEST(EngineLifecycle, AFailingFormatLeavesTheEngineIdle) {
    struct Failing : TLogEngine {
        bool fail = true;
        // Throws from the first FinishPage during EndDoc's rendering of the two pages.
        void FinishPage() override {
            if (fail) throw EWriteError("disk full");
        }
    } e;
    e.BeginDoc();
    Pages(e, 2);
    e.BeginHeader();
    e.Text("head");
    e.EndHeader();
    // The exception reaches the caller. Before that, the engine releases its pages and goes idle,
    // which is why BeginDoc afterwards starts fresh at page 1.
    EXPECT_THROW(e.EndDoc(), EWriteError);
    EXPECT_FALSE(e.Started());
    EXPECT_EQ(e.PageCount(), 0);
    e.fail = false;
    e.BeginDoc();  // usable again
    EXPECT_EQ(e.CurrentPage(), 1);
    e.EndDoc();
}

TEST(EngineLifecycle, FormatsMayBringTheirOwnPreferences) {
    struct TMyPreferences : TdePreferences {};
    struct Format : TLogEngine {
        // InitPreferences has to be called here: while the base class is being constructed,
        // virtual calls do not reach this override of CreatePreferences.
        Format() { InitPreferences(); }
        std::unique_ptr<TdePreferences> CreatePreferences() override { return std::make_unique<TMyPreferences>(); }
    } e;
    EXPECT_NE(dynamic_cast<TMyPreferences*>(e.Preferences()), nullptr);
    // TLogEngine turned ShowSetupDialog off before the preferences were replaced, and the new
    // object still has it off.
    EXPECT_FALSE(e.Preferences()->ShowSetupDialog());  // values carried over
}
