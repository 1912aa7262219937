// The project file: a project with data objects, a global page and two
// reports saved and loaded back; refused and damaged streams; script
// modules stored in the stream and found as files next to the project.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "reportproject/VzCmHuff.h"
#include "reportproject/VzControl.h"
#include "reportproject/VzCsStd.h"
#include "reportproject/VzCsDraw.h"
#include "reportproject/VzSecurity.h"
#include "reportproject/VzEvents.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzStream.h"

namespace {

std::string Bytes(TMemoryStream& m) {
    std::string s(size_t(m.Size()), '\0');
    m.SetPosition(0);
    if (!s.empty()) m.ReadBuffer(s.data(), Integer(s.size()));
    return s;
}

// The engine's start-up registers every class a project stream names.
void RegisterAll() {
    InitializeReportProject();
    RegisterVizeClass(TVizeDataObject::StaticClass());
}

TVizeContainerControl* Box(TVizePage* page, const char* name, double top) {
    auto* c = new TVizeContainerControl(page);
    c->SetName(name);
    c->SetParent(page);
    c->SetBoundsRect({1, top, 3, top + 1});
    return c;
}

// A module that stores its text.
class TTextModule : public TVizeModule {
public:
    explicit TTextModule(std::string text) : text(std::move(text)) {}
    void ResolveReferences() override {}
    void SaveToStream(TStream& s) override { s.WriteBuffer(text.data(), Integer(text.size())); }
    void Execute(Integer, void*&) override {}
    void PushParam(void*) override {}
    void ForgetReference(TVizeModule*, TVizeModule*) override {}
    std::string text;
};
TVizeModule* LoadTextModule(TStream& s, TVizeProjectItem*, TVizeProjectItem*) {
    std::string text(size_t(s.Size() - s.Position()), '\0');
    if (!text.empty()) s.ReadBuffer(text.data(), Integer(text.size()));
    return new TTextModule(text);
}

// Builds the project the round trip and the damage cases share.
void BuildProject(TVizeProjectManager& p) {
    p.SetName("Project");
    p.SetUnitsFactor(25.40005);
    auto* data = new TVizeDataObject(&p);
    data->SetName("Clients");
    data->SetParent(&p);
    data->SetDescription("customer rows");
    auto* global = new TVizePage(&p);
    global->SetName("Letterhead");
    global->SetParent(&p);
    Box(global, "Logo", 0.5);
    auto* rule = new TVizeHLine(global);
    rule->SetName("Rule");
    rule->SetParent(global);
    rule->SetLineWidth(2);
    auto* guard = new TVizeSimpleSecurity(&p);
    guard->SetName("Guard");
    guard->SetParent(&p);
    guard->UserList().Add("ann=pw");

    TVizeReport* r1 = p.NewReport();
    TVizePage* page1 = r1->FirstPage();
    Box(page1, "Heading", 1);
    TVizePage* page2 = r1->NewPage();
    auto* copy = Box(page2, "Copy", 2);
    copy->SetMirror(dynamic_cast<TVizeControl*>(page1->FindComponent("Heading")));
    r1->SetFirstPage(page2);
    TVizeComponentList order;
    order.Add(page2);
    order.Add(page1);
    r1->SetPageList(&order);
    r1->LoadPage(global);
    r1->SetCopies(2);
    TVizeReport* r2 = p.NewReport();
    r2->SetCategory("summary");
}

// A text that counts every notification it is given.
class TCountingText : public TVizeText {
    VIZE_CLASS(TCountingText)
public:
    explicit TCountingText(TComponent* owner) : TVizeText(owner) {}
    static inline long long Told = 0;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        ++Told;
        TVizeText::Notification(component, operation);
    }
};

TVizeClassRef TCountingText::StaticClass() {
    static const TVizeClass cls("TCountingText", TVizeText::StaticClass(),
                                [](TComponent* owner) { return new TCountingText(owner); }, true);
    return &cls;
}

}  // namespace

TEST(Project, SavesAndLoadsEveryItem) {
    RegisterAll();
    TVizeProjectManager saved(nullptr);
    BuildProject(saved);
    EXPECT_EQ(saved.Units(), unMM);
    saved.SetUnitsFactor(0);  // ignored
    EXPECT_NEAR(saved.UnitsFactor(), 25.40005, 1e-9);
    TMemoryStream m;
    saved.SaveToStream(m);
    EXPECT_FALSE(saved.IsChanged());
    // Header written by hand: signature, version 40005, header code, no
    // modules, the active report's name.
    std::string head("DUD\x1A\x45\x9C\x00\x00\x00\x00\x07Report2", 17);
    EXPECT_EQ(Bytes(m).substr(0, head.size()), head);

    TVizeProjectManager loaded(nullptr);
    m.SetPosition(0);
    loaded.LoadFromStream(m);
    EXPECT_EQ(loaded.Name(), "Project");
    EXPECT_EQ(loaded.Units(), unMM);
    ASSERT_EQ(loaded.DataObjects().size(), 2u);
    EXPECT_EQ(loaded.DataObjects()[0]->Description(), "customer rows");
    auto* guard = dynamic_cast<TVizeSimpleSecurity*>(loaded.DataObjects()[1]);
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->IsValidUser("Ann", "pw"));
    ASSERT_EQ(loaded.GlobalPages().size(), 1u);
    TVizePage* global = loaded.GlobalPages()[0];
    EXPECT_TRUE(global->IsGlobal());
    EXPECT_NE(global->FindComponent("Logo"), nullptr);
    auto* rule = dynamic_cast<TVizeHLine*>(global->FindComponent("Rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetLineWidth(), 2);
    ASSERT_EQ(loaded.Reports().size(), 2u);
    TVizeReport* r1 = loaded.Reports()[0];
    TVizeReport* r2 = loaded.Reports()[1];
    EXPECT_EQ(loaded.ActiveReport(), r2);
    EXPECT_EQ(r2->Category(), "summary");
    ASSERT_EQ(r1->Pages().size(), 2u);
    TVizePage* page1 = r1->Pages()[0];
    TVizePage* page2 = r1->Pages()[1];
    EXPECT_EQ(r1->Copies(), 2);
    EXPECT_EQ(r1->FirstPage(), page2);
    ASSERT_NE(r1->PageList(), nullptr);
    ASSERT_EQ(r1->PageList()->Count(), 2);
    EXPECT_EQ(r1->PageList()->Items(0), page2);
    EXPECT_EQ(r1->PageList()->Items(1), page1);
    auto loadedPages = r1->LoadedPages();
    EXPECT_NE(std::find(loadedPages.begin(), loadedPages.end(), global), loadedPages.end());
    // A reference from one page of the report to a control on another.
    auto* copy = dynamic_cast<TVizeControl*>(page2->FindComponent("Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Mirror(), page1->FindComponent("Heading"));

    // Saved again, the stream is the same.
    TMemoryStream again;
    loaded.SaveToStream(again);
    EXPECT_EQ(Bytes(again), Bytes(m));
}

TEST(Project, RefusesDamagedStreams) {
    RegisterAll();
    TVizeProjectManager p(nullptr);
    BuildProject(p);
    TMemoryStream m;
    p.SaveToStream(m);
    const std::string good = Bytes(m);
    std::string noClass = good;
    size_t at = noClass.find("TVizeDataObject");
    ASSERT_NE(at, std::string::npos);
    noClass[at + 1] = 'X';  // "TXizeDataObject", not registered
    std::string manyPages = good;
    // The first report's page count, just after its empty last-page name.
    size_t report = manyPages.find("\x04\x07Report1");
    ASSERT_NE(report, std::string::npos);
    size_t count = report + 9 + 1 + 4 + 1;  // type, name, method, size, last page
    ASSERT_EQ(manyPages[count], '\x02');
    std::string pageMark = manyPages;
    ASSERT_EQ(pageMark[count + 1], '\x00');
    pageMark[count + 1] = '\x01';  // the first page's record marker
    manyPages.replace(count, 1, "\xDF\xFF\xFF", 3);  // 2 million pages

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;  // null: a read error
        bool classNotFound = false;
    };
    const Case cases[] = {
        {"signature", "DUX\x1A" + good.substr(4), "Invalid Project Format"},
        {"header code", good.substr(0, 8) + '\x01' + good.substr(9), "Invalid Project Header Code"},
        {"cut short", good.substr(0, good.size() - 7), nullptr},
        {"page count", manyPages, nullptr},
        {"data object class", noClass, "Class TXizeDataObject not found", true},
        {"page record marker", pageMark, "TVizeProjectItem class not found", true},
    };
    for (const Case& c : cases) {
        TMemoryStream in;
        in.WriteBuffer(c.bytes.data(), Integer(c.bytes.size()));
        in.SetPosition(0);
        TVizeProjectManager target(nullptr);
        try {
            target.LoadFromStream(in);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EReadError&) {
            EXPECT_EQ(c.message, nullptr) << c.what;
        } catch (const EClassNotFound& e) {
            EXPECT_TRUE(c.classNotFound) << c.what;
            EXPECT_EQ(e.Message, c.message) << c.what;
        } catch (const Exception& e) {
            EXPECT_FALSE(c.classNotFound) << c.what << ": " << e.Message;
            ASSERT_NE(c.message, nullptr) << c.what << ": " << e.Message;
            EXPECT_EQ(e.Message, c.message) << c.what;
        }
    }
}

TEST(Project, ModulesInTheStreamAndAsFiles) {
    RegisterAll();
    auto savedLoader = VizeHooks().ModuleLoader;
    VizeHooks().ModuleLoader = LoadTextModule;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("rproj-modules-" + std::to_string(getpid()));
    fs::path projectDir = dir / "projects";
    fs::remove_all(dir);
    fs::create_directories(projectDir);
    // The program's folder is dir for this test.
    const char* home = std::getenv("OMR_HOME");
    const std::string savedHome = home ? home : "";
    setenv("OMR_HOME", dir.c_str(), 1);

    TVizeProjectManager p(nullptr);
    p.NewReport();
    p.ModuleManager().AddModule("Totals", new TTextModule("stored totals"));
    p.ModuleManager().AddModule("Shared", new TTextModule("stored shared"));
    TMemoryStream m;
    p.SaveToStream(m);

    // "Shared" also exists as a file in the program's folder, with the
    // extension in capitals: the file wins over the stored copy. "Totals"
    // beside the project and in the current folder is not looked for.
    std::ofstream(dir / "Shared.VZC", std::ios::binary) << "file shared";
    std::ofstream(projectDir / "Totals.vzc", std::ios::binary) << "file totals";
    const fs::path savedCurrent = fs::current_path();
    fs::current_path(projectDir);
    TVizeProjectManager back(nullptr);
    back.SetFileName((projectDir / "project.vzp").string());
    m.SetPosition(0);
    back.LoadFromStream(m);
    TVizeModuleManager& mm = back.ModuleManager();
    ASSERT_EQ(mm.Count(), 2);
    EXPECT_EQ(dynamic_cast<TTextModule*>(mm.FindModule("totals"))->text, "stored totals");
    EXPECT_EQ(dynamic_cast<TTextModule*>(mm.FindModule("SHARED"))->text, "file shared");
    // A name with a folder in either separator style finds the same file.
    EXPECT_EQ(mm.ModuleFilePath("sub\\Shared"), (dir / "Shared.VZC").string());
    EXPECT_EQ(mm.ModuleFilePath("sub/shared"), (dir / "Shared.VZC").string());
    EXPECT_EQ(mm.ModuleFilePath("Missing"), "");
    EXPECT_EQ(mm.ModuleFilePath("Totals"), "");
    EXPECT_THROW(mm.ModuleByName("Missing"), EFOpenError);
    // A module named only by the code is read from the program's folder.
    std::ofstream(dir / "extra.vzc", std::ios::binary) << "file extra";
    EXPECT_EQ(dynamic_cast<TTextModule*>(mm.ModuleByName("Extra"))->text, "file extra");
    fs::current_path(savedCurrent);

    // A project file named in other letter case and with "\\" loads.
    p.SaveToFile((dir / "Scores.VZP").string());
    TVizeProjectManager again(nullptr);
    again.LoadFromFile(dir.string() + "\\scores.vzp");
    EXPECT_EQ(again.FileName(), (dir / "Scores.VZP").string());
    EXPECT_EQ(again.Reports().size(), 1u);
    VizeHooks().ModuleLoader = savedLoader;
    if (home) setenv("OMR_HOME", savedHome.c_str(), 1);
    else unsetenv("OMR_HOME");
    fs::remove_all(dir);
}

TEST(Project, DeletingItemsKeepsAReportAndAPage) {
    RegisterAll();
    TVizeProjectManager p(nullptr);
    TVizeReport* first = p.NewReport();
    TVizeReport* second = p.NewReport();
    p.ActivateReport(first);
    p.DeleteItem(first);  // the active first report: the second takes over
    EXPECT_EQ(p.ActiveReport(), second);
    ASSERT_EQ(p.Reports().size(), 1u);
    p.DeleteItem(second);  // the only report: a new one with one page
    ASSERT_EQ(p.Reports().size(), 1u);
    TVizeReport* fresh = p.Reports()[0];
    EXPECT_EQ(p.ActiveReport(), fresh);
    ASSERT_EQ(fresh->Pages().size(), 1u);
    // The last page of the active report is replaced by a new one.
    p.DeleteItem(fresh->Pages()[0]);
    ASSERT_EQ(fresh->Pages().size(), 1u);
    EXPECT_EQ(fresh->FirstPage(), fresh->Pages()[0]);
    EXPECT_EQ(fresh->LoadedPages().size(), 1u);
}

// The start-up registration knows every class a project stream names: each
// is built by its stored name, saved in a project and read back as itself.
TEST(Project, EveryClassTheEngineRegistersLoadsByName) {
    RegisterAll();
    const char* printable[] = {
        "TVizeText", "TVizeMemo", "TVizeSection", "TVizeBitmap", "TVizeMetaFile", "TVizeFontMaster",
        "TVizePageNumInit", "TVizeBand", "TVizeDataBand", "TVizeDataCycle", "TVizeCalcText", "TVizeCalcTotal",
        "TVizeCalcOp", "TVizeCalcController", "TVizeDataText", "TVizeDataMemo", "TVizeDataMirrorSection",
        "TVizeCode128BarCode", "TVizeCode39BarCode", "TVizeEANBarCode", "TVizeI2of5BarCode", "TVizeUPCBarCode",
        "TVizePostNetBarCode", "TVizeLine", "TVizeHLine", "TVizeVLine", "TVizeRectangle", "TVizeSquare",
        "TVizeEllipse", "TVizeCircle"};
    const char* dataObjects[] = {"TVizeDataView", "TVizeDriverDataView", "TVizeDatabase", "TVizeSimpleSecurity",
                                 "TVizeLookupSecurity"};
    const char* fields[] = {"TVizeStringField", "TVizeIntegerField", "TVizeInt64Field", "TVizeFloatField",
                            "TVizeCurrencyField", "TVizeBCDField", "TVizeBooleanField", "TVizeDateField",
                            "TVizeTimeField", "TVizeDateTimeField", "TVizeMemoField", "TVizeBlobField",
                            "TVizeGraphicField"};
    auto make = [](const char* name, TComponent* owner, TVizeComponent* parent) {
        TVizeClassRef cls = FindVizeClass(name);
        EXPECT_NE(cls, nullptr) << name << " is not registered";
        auto* c = cls ? dynamic_cast<TVizeComponent*>(cls->Construct(owner)) : nullptr;
        EXPECT_NE(c, nullptr) << name << " is not built by its name";
        if (!c) return c;
        c->SetName(std::string("The") + (name + 5));
        c->SetParent(parent);
        return c;
    };

    TMemoryStream m;
    {
        TVizeProjectManager p(nullptr);
        TVizePage* page = p.NewReport()->FirstPage();
        auto* region = make("TVizeRegion", page, page);
        ASSERT_NE(region, nullptr);
        for (const char* name : printable) {
            TVizeClassRef cls = FindVizeClass(name);
            bool onPage = !cls || !cls->InheritsFrom(FindVizeClass("TVizeBand"));
            make(name, page, onPage ? static_cast<TVizeComponent*>(page) : region);
        }
        for (const char* name : dataObjects) make(name, &p, &p);
        auto* view = p.FindComponent("TheDataView");
        ASSERT_NE(view, nullptr);
        for (const char* name : fields) make(name, &p, static_cast<TVizeComponent*>(view));
        p.SaveToStream(m);
    }

    TVizeProjectManager loaded(nullptr);
    m.SetPosition(0);
    loaded.LoadFromStream(m);
    ASSERT_NE(loaded.ActiveReport(), nullptr);
    TVizePage* page = loaded.ActiveReport()->FirstPage();
    ASSERT_NE(page, nullptr);
    auto check = [](TComponent* owner, const char* name) {
        TComponent* c = owner->FindComponent(std::string("The") + (name + 5));
        ASSERT_NE(c, nullptr) << name << " did not load";
        EXPECT_EQ(VizeClassOf(c)->Name(), name);
    };
    check(page, "TVizeRegion");
    for (const char* name : printable) check(page, name);
    for (const char* name : dataObjects) check(&loaded, name);
    // A data object's children belong to it once read back.
    TComponent* view = loaded.FindComponent("TheDataView");
    ASSERT_NE(view, nullptr);
    for (const char* name : fields) check(view, name);
}

// A report of thousands of pages, each with a titled text and a reference
// to the next page, saved, loaded and freed: everything comes back, a
// reference to a freed page is cleared, and no component is told about
// every other one (the cost of that grows with the square of the pages).
TEST(Project, ManyPagesLoadAndFreeWhole) {
    RegisterAll();
    RegisterVizeClass(TCountingText::StaticClass());
    constexpr int kPages = 2000;
    TMemoryStream m;
    {
        TVizeProjectManager saved(nullptr);
        TVizeReport* report = saved.NewReport();
        for (int i = 2; i <= kPages; ++i) {
            auto* page = new TVizePage(report);
            page->SetParent(report);
            page->SetName("Page" + std::to_string(i));
            report->LoadPage(page);
        }
        std::vector<TVizePage*> pages = report->Pages();
        ASSERT_EQ(int(pages.size()), kPages);
        for (int i = 0; i < kPages; ++i) {
            auto* title = new TCountingText(pages[i]);
            title->SetName("Title");
            title->SetParent(pages[i]);
            title->SetText("page " + std::to_string(i + 1));
            if (i + 1 < kPages) pages[i]->SetGotoPage(pages[i + 1]);
        }
        saved.SaveToStream(m);
        // Freeing a page clears the reference to it, as set by hand.
        delete pages[kPages / 2];
        EXPECT_EQ(pages[kPages / 2 - 1]->GotoPage(), nullptr);
    }
    m.SetPosition(0);
    TCountingText::Told = 0;
    auto* loaded = new TVizeProjectManager(nullptr);
    loaded->LoadFromStream(m);
    EXPECT_LT(TCountingText::Told, 10LL * kPages) << "notifications while loading";
    ASSERT_EQ(loaded->Reports().size(), 1u);
    TVizeReport* report = loaded->Reports()[0];
    std::vector<TVizePage*> pages = report->Pages();
    ASSERT_EQ(int(pages.size()), kPages);
    EXPECT_EQ(int(report->LoadedPages().size()), kPages);
    for (int i = 0; i < kPages; ++i) {
        SCOPED_TRACE(i);
        auto* title = dynamic_cast<TCountingText*>(pages[i]->FindComponent("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), "page " + std::to_string(i + 1));
        EXPECT_EQ(pages[i]->GotoPage(), i + 1 < kPages ? pages[i + 1] : nullptr);
    }
    // Read back, the reference is linked as well.
    delete pages[10];
    EXPECT_EQ(pages[9]->GotoPage(), nullptr);
    EXPECT_EQ(int(report->Pages().size()), kPages - 1);
    EXPECT_EQ(int(report->LoadedPages().size()), kPages - 1);
    TCountingText::Told = 0;
    delete loaded;
    EXPECT_LT(TCountingText::Told, 10LL * kPages) << "notifications while freeing";
}

// A project file of under half a megabyte whose sixteen blocks each expand
// to just under the block cap would keep a load expanding a gigabyte: the
// load stops once its blocks have expanded to the load's cap, with an error
// that says so.
TEST(Project, AFileWhoseBlocksExpandTooMuchInAllIsRefused) {
    RegisterAll();
    TMemoryStream file;
    {
        TVizeProjectManager empty(nullptr);
        empty.SaveToStream(file);
    }
    // One global page's block: a run of zeros just under the block cap.
    TMemoryStream block;
    {
        TMemoryStream run;
        run.SetSize(VizeMaxExpandedBlock - 1);
        run.SetPosition(0);
        TStreamHelper h(block);
        h.CompressionMethod = cmCompressed;
        h.BeginWriteBlock();
        h.Stream().CopyFrom(run, 0);
        h.EndWriteBlock();
    }
    const std::string blockBytes = Bytes(block);
    file.SetPosition(file.Size());
    {
        TStreamHelper h(file);
        for (int i = 1; i <= 16; ++i) {
            h.WriteByte(3);
            h.WriteString("Page" + std::to_string(i));
            h.WriteBuf(blockBytes.data(), Integer(blockBytes.size()));
        }
    }
    ASSERT_LT(file.Size(), 1 << 20);
    const Int64 cap = VizeMaxExpandedLoad + VizeExpandedLoadPerByte * file.Size();
    ASSERT_LT(cap, 16 * (VizeMaxExpandedBlock - 1));
    file.SetPosition(0);
    TVizeProjectManager loaded(nullptr);
    try {
        loaded.LoadFromStream(file);
        ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "The compressed blocks of the stream expand to more than " + std::to_string(cap) +
                                 " bytes in all.");
    }
}
