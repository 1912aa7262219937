/*
 * Stores and loads report projects: a project manager owns reports, global pages and data objects,
 * and a module manager owns compiled modules that the project uses. A saved project starts with a
 * signature, a format version and a zero header byte, then the modules, the active report's name
 * and the project's own record. Each item follows as a type byte, a name and its data in a block.
 * Loading sets the loading flag and a fixup list for its whole length, reads every item with a
 * read report made active, applies the fixups, then resolves each report's loaded pages and
 * activates one report. An import runs the same load with the importing flags set: it drops the
 * incoming project settings, settles name clashes and records renames so references stored under
 * the old names still resolve.
 */
#include "reportproject/VzProj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include <sys/stat.h>

#include "platform/core/Exception.h"
#include "platform/core/Program.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"
#include "report/ReportDefs.h"
#include "reportproject/VzEvents.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzSecurity.h"
#include "reportproject/VzStream.h"
#include "reportproject/VzUtil.h"

namespace {
// The first four bytes of every project stream; LoadFromStream rejects a stream that starts
// otherwise.
const char Signature[4] = {'D', 'U', 'D', 0x1A};
// Item types of project records.
enum : Byte { itDirectDataView = 2, itGlobalPage = 3, itReport = 4, itDataObject = 6 };
// Versions from which the stream carries modules, and a report its last
// active page.
constexpr Integer ModulesSince = 40005;
// Reports in streams older than this start directly with their page count; a report with no
// project always reads the page name.
constexpr Integer LastPageSince = 30004;

// A count read from a stream must fit in what is left of it (each entry
// takes at least one byte), so no length field can make the reader
// allocate without bound.
void CheckCount(TStreamHelper& h, Integer count) {
    TStream& s = h.Stream();
    // A negative count throws, and so does one larger than the bytes left: with 10 bytes left, a
    // count of 11 fails.
    if (count < 0 || count > s.Size() - s.Position()) throw EReadError("Stream read error");
}

// Strings of the framework's component streams, as defined properties
// hold them: byte 6 and a 1-byte length, or byte 12 and a 4-byte length.
enum : Byte { fwNull = 0, fwList = 1, fwString = 6, fwLString = 12 };

// "abc" becomes 6, 3, then the three bytes. A 300-byte string becomes 12, then its length in four
// little-endian bytes, 0x2C 0x01 0x00 0x00, then the text. An empty string writes only 6, 0.
void WriteFrameworkString(TStream& s, const std::string& text) {
    if (text.size() <= 255) {
        Byte head[2] = {fwString, Byte(text.size())};
        s.WriteBuffer(head, 2);
    } else {
        Byte head[5] = {fwLString};
        for (int k = 0; k < 4; ++k) head[1 + k] = Byte((text.size() >> (8 * k)) & 0xFF);
        s.WriteBuffer(head, 5);
    }
    if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
}

// A short read throws instead of returning an unset byte.
Byte ReadFrameworkByte(TStream& s) {
    Byte b;
    if (s.Read(&b, 1) != 1) throw EReadError("Stream read error");
    return b;
}

// The string after its type byte; the length is checked against the stream.
std::string ReadFrameworkString(TStream& s, Byte type) {
    Int64 len = 0;
    if (type == fwString) {
        len = ReadFrameworkByte(s);
    } else if (type == fwLString) {
        // The four bytes are read little-endian into a 64-bit value, so the length cannot be
        // negative. It is checked against the bytes left before the string is allocated.
        for (int k = 0; k < 4; ++k) len |= Int64(ReadFrameworkByte(s)) << (8 * k);
    } else {
        throw EReadError("Invalid property value");
    }
    if (len > s.Size() - s.Position()) throw EReadError("Stream read error");
    std::string text(size_t(len), '\0');
    if (len > 0) s.ReadBuffer(text.data(), Integer(len));
    return text;
}

// Embedded quotes are doubled: a"b becomes "a""b".
std::string QuoteParam(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Which list of the project an item belongs to: 0 reports, 1 global
// pages, 2 data objects.
int ItemKind(const TVizeComponent* c) {
    // A report is tested before a page; anything else, data objects included, falls into kind 2.
    if (dynamic_cast<const TVizeReport*>(c)) return 0;
    if (dynamic_cast<const TVizePage*>(c)) return 1;
    return 2;
}
}  // namespace

// ============================================================== report

TVizeClassRef TVizeReport::StaticClass() {
    // Built once, like the page class; PageList is read through a lambda that hands out the
    // report's own list.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeReport", TVizeProjectItem::StaticClass(),
                                 [](TComponent* owner) { return new TVizeReport(owner); }, true);
        TVizeProps<TVizeReport>(*c)
            .String("Category", &TVizeReport::Category, &TVizeReport::SetCategory)
            .Integer("Copies", &TVizeReport::Copies, &TVizeReport::SetCopies)
            .Object<TVizePage>("FirstPage", &TVizeReport::FirstPage, &TVizeReport::SetFirstPage)
            .Object<TVizeComponentList>(
                "PageList", [](TVizeReport& r) { return r.pageList_.get(); }, &TVizeReport::SetPageList)
            .Enumeration("Collate", {"pcFalse", "pcTrue", "pcDefault"}, &TVizeReport::Collate,
                         &TVizeReport::SetCollate, pcDefault)
            .Enumeration("Duplex", {"pdSimplex", "pdHorizontal", "pdVertical", "pdDefault"}, &TVizeReport::Duplex,
                         &TVizeReport::SetDuplex, pdDefault)
            .Enumeration("Resolution", {"prDraft", "prLow", "prMedium", "prHigh", "prDefault"},
                         &TVizeReport::Resolution, &TVizeReport::SetResolution, prDefault)
            .Integer("MaxPages", &TVizeReport::MaxPages, &TVizeReport::SetMaxPages)
            .String("Printer", &TVizeReport::Printer, &TVizeReport::SetPrinter)
            .Object<TVizeBaseSecurity>("SecurityControl", &TVizeReport::SecurityControl,
                                       &TVizeReport::SetSecurityControl)
            .Boolean("AlwaysGenerate", &TVizeReport::AlwaysGenerate, &TVizeReport::SetAlwaysGenerate);
        return c;
    }();
    return cls;
}

// A report is its own report reference.
TVizeReport::TVizeReport(TComponent* owner) : TVizeProjectItem(owner) { SetReportRef(this); }

// Destroying runs first; the loaded-page list is then emptied without deactivating or notifying
// anything.
TVizeReport::~TVizeReport() {
    Destroying();
    loadedPages_.clear();
}

// Only direct children that are pages, in child order; global pages loaded by the report are not
// among them.
std::vector<TVizePage*> TVizeReport::Pages() const {
    std::vector<TVizePage*> pages;
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* p = dynamic_cast<TVizePage*>(GetChild(i))) pages.push_back(p);
    return pages;
}

// The new page is owned and parented by the report, named "Page" with a number making it unique,
// then loaded, which activates it.
TVizePage* TVizeReport::NewPage() {
    auto* page = new TVizePage(this);
    page->SetParent(this);
    page->SetName(MakeUniqueName("Page", this, false));
    LoadPage(page);
    if (Project()) Project()->SetChanged(true);
    return page;
}

// Null or an already loaded page is a no-op, so a page is never listed or activated twice.
void TVizeReport::LoadPage(TVizePage* page) {
    if (!page || std::find(loadedPages_.begin(), loadedPages_.end(), page) != loadedPages_.end()) return;
    loadedPages_.push_back(page);
    // The report hears when a loaded page (a global one too) is freed.
    FreeNotification(page);
    page->Activate();
}

// A page that is not loaded is ignored; a loaded one is deactivated before it leaves the list.
void TVizeReport::UnloadPage(TVizePage* page) {
    auto it = std::find(loadedPages_.begin(), loadedPages_.end(), page);
    if (it == loadedPages_.end()) return;
    page->Deactivate();
    loadedPages_.erase(it);
}

void TVizeReport::SetFirstPage(TVizePage* page) {
    firstPage_ = page;
}

// A null or empty list drops the report's list. Otherwise the entries are assigned into the
// report's own list, created on first use, and each non-null entry is linked for free
// notification.
void TVizeReport::SetPageList(TVizeComponentList* list) {
    if (!list || list->Count() == 0) {
        pageList_.reset();
        return;
    }
    if (!pageList_) pageList_ = std::make_unique<TVizeComponentList>();
    pageList_->Assign(*list);
    for (TVizeComponent* page : pageList_->Items())
        if (page) FreeNotification(page);
}

// Children are activated together with the report, and so are loaded global pages, which are not
// children. Fixups run on every call, also when the report was already active.
void TVizeReport::Activate() {
    if (!Active()) {
        TVizeProjectItem::Activate();
        for (int i = 0; i < ChildCount(); ++i)
            if (auto* item = dynamic_cast<TVizeProjectItem*>(GetChild(i))) item->Activate();
        for (TVizePage* page : loadedPages_)
            if (page->IsGlobal()) page->Activate();
    }
    // A report activated while a load runs (an import replacing the
    // active report) leaves the load's references to the load.
    TVizeProjectManager* project = Project();
    if (project && !project->Loading()) project->ApplyFixups();
}

void TVizeReport::SetSecurityControl(TVizeBaseSecurity* security) { securityControl_ = security; }

// Every loaded page is deactivated, the report's own and global ones alike.
void TVizeReport::Deactivate() {
    if (!Active()) return;
    TVizeProjectItem::Deactivate();
    for (TVizePage* page : loadedPages_) page->Deactivate();
}

// The page list is rebuilt with each old entry swapped for the new one, or dropped when the new
// one is null: [A, B, A] with A replaced by null becomes [B]. If nothing is left, the setter drops
// the list.
void TVizeReport::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeProjectItem::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == firstPage_) SetFirstPage(dynamic_cast<TVizePage*>(newRef));
    if (oldRef == securityControl_) SetSecurityControl(dynamic_cast<TVizeBaseSecurity*>(newRef));
    if (pageList_) {
        TVizeComponentList kept;
        for (TVizeComponent* c : pageList_->Items()) {
            if (c != oldRef)
                kept.Add(c);
            else if (newRef)
                kept.Add(newRef);
        }
        // Through the setter, which links every entry.
        SetPageList(&kept);
    }
}

// A loaded page counts as referenced, so a global page in use by a report shows as referenced.
bool TVizeReport::RefersTo(const TComponent* target) {
    for (TVizePage* page : loadedPages_)
        if (static_cast<const TComponent*>(page) == target) return true;
    return TVizeProjectItem::RefersTo(target);
}

// Stale pointers to a removed component are cleared: loaded pages, first page and security
// control.
void TVizeReport::Notification(TComponent* component, TOperation operation) {
    TVizeProjectItem::Notification(component, operation);
    if (operation != opRemove) return;
    // Pages are freed last first: the usual case takes the last entry.
    if (!loadedPages_.empty() && static_cast<TComponent*>(loadedPages_.back()) == component)
        loadedPages_.pop_back();
    else
        std::erase_if(loadedPages_, [component](TVizePage* p) { return static_cast<TComponent*>(p) == component; });
    if (static_cast<TComponent*>(firstPage_) == component) firstPage_ = nullptr;
    if (static_cast<TComponent*>(securityControl_) == component) securityControl_ = nullptr;
}

// Layout, mirrored by LoadFromStream: last active page name, page count with a 0 byte and a name
// per page, loaded page names, the report's record, then each page in its own block. Writing the
// names first lets a reader create the pages before the record that may refer to them.
void TVizeReport::SaveToStream(TStream& stream) {
    TStreamHelper h(stream);
    h.WriteString(lastActivePage_);
    std::vector<TVizePage*> pages = Pages();
    h.WriteIndex(Integer(pages.size()));
    for (TVizePage* page : pages) {
        h.WriteByte(0);
        h.WriteString(page->Name());
    }
    h.WriteIndex(Integer(loadedPages_.size()));
    for (TVizePage* page : loadedPages_) h.WriteString(page->Name());
    TVizeWriter(h).WriteComponent(this, false);
    for (TVizePage* page : pages) {
        h.BeginWriteBlock();
        page->SaveToStream(h.Stream());
        h.EndWriteBlock();
    }
}

void TVizeReport::LoadFromStream(TStream& stream) {
    TStreamHelper h(stream);
    TVizeProjectManager* project = Project();
    // A stream older than LastPageSince has no page name here; without a project the name is
    // always read.
    if (!project || project->FormatVersion() >= LastPageSince) lastActivePage_ = h.ReadString();
    Integer count = h.ReadIndex();
    CheckCount(h, count);
    for (Integer i = 0; i < count; ++i) {
        // Only the 0 marker is written, so any other byte means an unknown item class.
        if (h.ReadByte() != 0) throw EClassNotFound(Trans("TVizeProjectItem class not found"));
        auto* page = new TVizePage(this);
        page->SetParent(this);
        page->SetName(h.ReadString());
    }
    Integer loaded = h.ReadIndex();
    CheckCount(h, loaded);
    loadedNames_.clear();
    std::unordered_set<std::string> listed;  // in lower case: names compare ignoring case
    // Loaded names keep their stored order, then each page of the report that is not yet listed is
    // added. Stored ["page1"] with pages Page1 and Page2 gives ["page1", "Page2"], so every page
    // the report owns ends up loaded.
    for (Integer i = 0; i < loaded; ++i) {
        loadedNames_.push_back(h.ReadString());
        listed.insert(LowerCase(loadedNames_.back()));
    }
    for (TVizePage* page : Pages())
        if (listed.insert(LowerCase(page->Name())).second) loadedNames_.push_back(page->Name());
    {
        // The reader stays in scope across the page blocks, so its fixups can resolve references
        // to pages read after the report's record.
        TVizeReader reader(h);
        reader.UseProject(project);
        reader.ReadRootItem(this);
        for (TVizePage* page : Pages()) {
            h.BeginReadBlock();
            page->LoadFromStream(h.Stream());
            h.EndReadBlock();
        }
        // References to pages read after the report's own record.
        reader.ApplyFixups();
    }
    // An imported report's references wait for the whole load, but names
    // of its pages are only found while it is the active report.
    if (project && project->Importing()) project->ResolveWaiting(false);
}

// Names are looked up through the project, which also finds global pages, or among the report's
// own components when there is no project. Names that are not pages, or pages already loaded, are
// skipped. The names are cleared, so a second call adds nothing.
void TVizeReport::ResolveLoadedPages() {
    TVizeProjectManager* project = Project();
    std::unordered_set<TVizePage*> known(loadedPages_.begin(), loadedPages_.end());
    for (const std::string& name : loadedNames_) {
        TVizeComponent* c = project ? project->FindVizeComponent(name, this)
                                    : dynamic_cast<TVizeComponent*>(FindComponent(name));
        if (auto* page = dynamic_cast<TVizePage*>(c)) {
            if (known.insert(page).second) {
                loadedPages_.push_back(page);
                FreeNotification(page);
            }
        }
    }
    loadedNames_.clear();
}

// ====================================================== module manager

TVizeModuleManager::~TVizeModuleManager() {
    // The manager owns every module in its list and deletes each one here.
    for (Entry& e : modules_) delete e.Module;
}

// Names compare ignoring case; the first match wins, and -1 means none.
int TVizeModuleManager::IndexOfModule(const std::string& name) const {
    for (size_t i = 0; i < modules_.size(); ++i)
        if (SameText(modules_[i].Name, name)) return int(i);
    return -1;
}

TVizeModule* TVizeModuleManager::FindModule(const std::string& name) const {
    int i = IndexOfModule(name);
    return i < 0 ? nullptr : modules_[size_t(i)].Module;
}

// A module not yet listed is loaded from its file; LoadModuleFile throws on any failure, so the
// index used is always valid.
TVizeModule* TVizeModuleManager::ModuleByName(const std::string& name) {
    int i = IndexOfModule(name);
    if (i < 0) i = LoadModuleFile(name);
    return modules_[size_t(i)].Module;
}

// No duplicate check; the manager takes ownership, as the destructor shows.
void TVizeModuleManager::AddModule(const std::string& name, TVizeModule* module) {
    modules_.push_back({name, module});
}

// Backslashes become slashes and the exact path is tried first. Otherwise only the file name is
// matched ignoring case, inside a folder named exactly: "reports\\Sales.vzp" finds
// "reports/sales.vzp". The result is empty when the name ends in a separator, nothing matches or
// the folder cannot be read.
std::string VizeFindFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    fs::path folder = fs::path(p).parent_path();
    std::string base = fs::path(p).filename().string();
    if (base.empty()) return {};
    if (folder.empty()) folder = ".";
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (SameText(entry.path().filename().string(), base)) return entry.path().string();
    }
    return {};
}

// "lib\\Tools" becomes "Tools", looked up as Tools.vzc in the program's folder, matched ignoring
// case; the empty string means no file.
std::string TVizeModuleManager::ModuleFilePath(const std::string& name) const {
    namespace fs = std::filesystem;
    // Names may carry either path separator; only the file name counts.
    std::string base = name;
    std::replace(base.begin(), base.end(), '\\', '/');
    base = fs::path(base).filename().string();
    if (base.empty()) return {};
    return VizeFindFile((fs::path(ProgramFolder()) / (base + ".vzc")).string());
}

// The whole file is read into memory before the loader hook runs. The new module is appended
// without a duplicate check, so callers check first; its index is returned.
int TVizeModuleManager::LoadModuleFile(const std::string& name) {
    std::string path = ModuleFilePath(name);
    if (path.empty()) throw EFOpenError("Cannot open file \"" + name + ".VZC\". No such file or directory");
    TFileStream file(path, fmOpenRead);
    TMemoryStream data;
    data.CopyFrom(file, file.Size());
    data.SetPosition(0);
    if (!VizeHooks().ModuleLoader) throw EVizeException(Trans("No module loader is installed."));
    TVizeModule* module = VizeHooks().ModuleLoader(data, project_, nullptr);
    if (!module) throw EVizeException(Trans("Module \"") + name + Trans("\" could not be loaded."));
    modules_.push_back({name, module});
    if (VizeHooks().ModuleLoaded) VizeHooks().ModuleLoaded(module);
    return int(modules_.size()) - 1;
}

// Count, then each name followed by its module in a block, so a reader can skip a module without
// parsing it.
void TVizeModuleManager::SaveModules(TStreamHelper& h) {
    h.WriteIndex(Integer(modules_.size()));
    for (Entry& e : modules_) {
        h.WriteString(e.Name);
        h.BeginWriteBlock();
        e.Module->SaveToStream(h.Stream());
        h.EndWriteBlock();
    }
}

// A stored module is skipped when a file for it exists or no loader hook is installed; a null
// result from the loader is skipped too. A module replacing one with the same name is unlinked
// from every other holder first, then the old module is deleted.
void TVizeModuleManager::LoadModules(TStreamHelper& h) {
    Integer count = h.ReadIndex();
    CheckCount(h, count);
    for (Integer i = 0; i < count; ++i) {
        std::string name = h.ReadString();
        if (!ModuleFilePath(name).empty()) {
            // A module file in the program's folder wins over the stored copy.
            h.SkipBlock();
            if (IndexOfModule(name) < 0) LoadModuleFile(name);
            continue;
        }
        if (!VizeHooks().ModuleLoader) {
            h.SkipBlock();
            continue;
        }
        h.BeginReadBlock();
        TVizeModule* module = VizeHooks().ModuleLoader(h.Stream(), project_, nullptr);
        h.EndReadBlock();
        if (!module) continue;
        int at = IndexOfModule(name);
        if (at >= 0) {
            UnlinkModule(modules_[size_t(at)].Module);
            delete modules_[size_t(at)].Module;
            modules_[size_t(at)].Module = module;
        } else {
            modules_.push_back({name, module});
        }
        if (VizeHooks().ModuleLoaded) VizeHooks().ModuleLoaded(module);
    }
}

namespace {
// Walks owned components recursively, not children; each project item whose module is not the one
// going away forgets it.
void ForgetInItems(TComponent* c, TVizeModule* module) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
        auto* item = dynamic_cast<TVizeProjectItem*>(c->Components(i));
        if (!item) continue;
        if (item->Module() && item->Module() != module) item->Module()->ForgetReference(module, nullptr);
        ForgetInItems(item, module);
    }
}
}  // namespace

// Every other module, the project's own module and each item's module forget this one; the module
// itself is not deleted here.
void TVizeModuleManager::UnlinkModule(TVizeModule* module) {
    if (!module) return;
    for (Entry& e : modules_)
        if (e.Module != module) e.Module->ForgetReference(module, nullptr);
    if (project_) {
        if (project_->Module() && project_->Module() != module) project_->Module()->ForgetReference(module, nullptr);
        ForgetInItems(project_, module);
    }
}

// ===================================================== project manager

TVizeClassRef TVizeProjectManager::StaticClass() {
    // Categories is declared as a class property; its stream form is handled in
    // DefinePropertyOverrides.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeProjectManager", TVizeProjectItem::StaticClass(),
                                 [](TComponent* owner) { return new TVizeProjectManager(owner); }, true);
        TVizeProps<TVizeProjectManager>(*c)
            .Enumeration("Units", {"unInch", "unMM", "unCM", "unPoint", "unUser"}, &TVizeProjectManager::Units,
                         &TVizeProjectManager::SetUnits, NoDefault)
            .Float("UnitsFactor", &TVizeProjectManager::UnitsFactor, &TVizeProjectManager::SetUnitsFactor)
            .String("AdminPassword", &TVizeProjectManager::AdminPassword, &TVizeProjectManager::SetAdminPassword)
            .Object<TVizeBaseSecurity>("SecurityControl", &TVizeProjectManager::SecurityControl,
                                       &TVizeProjectManager::SetSecurityControl)
            .Other("Categories", tkClass);
        return c;
    }();
    return cls;
}

// A process-wide slot; each project manager copies its value when it is constructed.
TBaseReport*& VizeCurrentReport() {
    static TBaseReport* report = nullptr;
    return report;
}

TVizeProjectManager::TVizeProjectManager(TComponent* owner)
    : TVizeProjectItem(owner), modules_(std::make_unique<TVizeModuleManager>(this)), baseReport_(VizeCurrentReport()) {
    SetProjectRef(this);
    SetReportRef(nullptr);
}

// The active report is cleared before Clear destroys the children.
TVizeProjectManager::~TVizeProjectManager() {
    Destroying();
    activeReport_ = nullptr;
    Clear();
}

// Factors at or below zero are ignored. Units follow the factor within 0.0001: 25.4 gives unMM, 10
// gives unUser.
void TVizeProjectManager::SetUnitsFactor(double value) {
    if (value <= 0) return;
    unitsFactor_ = value;
    auto near = [value](double x) { return std::fabs(value - x) <= 0.0001; };
    units_ = near(1) ? unInch : near(25.4) ? unMM : near(2.54) ? unCM : near(72) ? unPoint : unUser;
}

// unUser, and any other value, keeps the current factor.
void TVizeProjectManager::SetUnits(Int64 units) {
    units_ = int(units);
    switch (units) {
        case unInch: unitsFactor_ = 1.0; break;
        case unMM: unitsFactor_ = 25.4; break;
        case unCM: unitsFactor_ = 2.54; break;
        case unPoint: unitsFactor_ = 72.0; break;
        default: break;
    }
}

// Items in the export list count as referenced.
bool TVizeProjectManager::RefersTo(const TComponent* target) {
    if (exportList_)
        for (TVizeProjectItem* item : *exportList_)
            if (static_cast<const TComponent*>(item) == target) return true;
    return TVizeProjectItem::RefersTo(target);
}

void TVizeProjectManager::Notification(TComponent* component, TOperation operation) {
    TVizeProjectItem::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == activeReport_) activeReport_ = nullptr;
    if (static_cast<TComponent*>(securityControl_) == component) securityControl_ = nullptr;
    if (exportList_)
        std::erase_if(*exportList_, [component](TVizeProjectItem* i) { return static_cast<TComponent*>(i) == component; });
}

void TVizeProjectManager::SetSecurityControl(TVizeBaseSecurity* security) {
    securityControl_ = security;
}

void TVizeProjectManager::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeProjectItem::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == securityControl_) SetSecurityControl(dynamic_cast<TVizeBaseSecurity*>(newRef));
}

// The warning shows only on the change to true, after a save or load and with a file name, when
// the file has no write bit for anyone; a failed stat counts as writable.
void TVizeProjectManager::SetChanged(bool value) {
    if (value && !changed_ && saved_ && !fileName_.empty()) {
        struct stat st;
        bool readOnly = ::stat(fileName_.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (readOnly)
            ShowMessage(Trans("The report project file you are modifying is marked read only.  You will be "
                              "prompted for another file name when saving."));
    }
    changed_ = value;
}

// Only children of the moved item's kind are reordered, in the slots they already hold. With
// children [R1, P1, R2, D1, R3], the reports sit in slots 0, 2 and 4; if MoveInList turns them
// into [R3, R1, R2], the children become [R3, P1, R1, D1, R2].
void TVizeProjectManager::MoveChild(TVizeComponent* child, int kind) {
    std::vector<TVizeComponent*>* children = ChildList();
    if (!children || !dynamic_cast<TVizeProjectItem*>(child)) return;
    if (std::find(children->begin(), children->end(), child) == children->end()) return;
    // The items of the child's kind move among themselves; the others keep
    // their places.
    std::vector<TVizeComponent*> same;
    std::vector<size_t> places;
    for (size_t i = 0; i < children->size(); ++i)
        if (ItemKind((*children)[i]) == ItemKind(child)) {
            same.push_back((*children)[i]);
            places.push_back(i);
        }
    if (!MoveInList(same, child, kind)) return;
    for (size_t k = 0; k < places.size(); ++k) (*children)[places[k]] = same[k];
}

// The items are copied into a new list, and each one is linked so a freed item leaves it through
// Notification.
void TVizeProjectManager::SetExportList(const std::vector<TVizeProjectItem*>& items) {
    exportList_ = std::make_unique<std::vector<TVizeProjectItem*>>(items);
    for (TVizeProjectItem* item : items)
        if (item) FreeNotification(item);
}

// Stored only when StreamParamValues is set and there is at least one parameter. The text is
// "name","value"; per parameter: "a","1";"b","2"; for two.
void TVizeProjectManager::DefineProperties(TVizeFiler& filer) {
    filer.DefineBinaryProperty(
        "Params",
        [this](TStream& s) {
            std::string text = ReadFrameworkString(s, ReadFrameworkByte(s));
            // Pairs of quoted name and value, one character after each.
            while (!text.empty() && text[0] == '"') {
                std::string name = ExtractQuoted(text, '"');
                if (!text.empty()) text.erase(0, 1);
                std::string value = ExtractQuoted(text, '"');
                if (!text.empty()) text.erase(0, 1);
                text = Trim(text);
                SetParam(name, value);
            }
        },
        [this](TStream& s) {
            std::string text;
            for (Integer i = 0; i < Parameters().Count(); ++i)
                text += QuoteParam(Parameters().Names(i)) + "," + QuoteParam(Parameters().ValueFromIndex(i)) + ";";
            WriteFrameworkString(s, text);
        },
        StreamParamValues && Parameters().Count() > 0);
}

// Categories is stored as a nested object whose one defined property,
// "Strings", holds the lines as a framework list.
void TVizeProjectManager::DefinePropertyOverrides(TVizeFiler& filer) {
    // Read layout: byte 8, then name and value pairs until an empty name. Only "Strings" is
    // accepted, and its value is a counted blob holding a list marker, framework strings and a
    // null byte. Nothing is written when there are no categories.
    filer.OverrideProperty(
        "Categories",
        [this](TVizeFiler& f) {
            TStreamHelper& h = f.Helper();
            if (h.ReadByte() != 8) throw EReadError("Invalid property value");
            categories_.Clear();
            for (std::string name; !(name = h.ReadString()).empty();) {
                if (!SameText(name, "Strings")) throw EReadError("Invalid property value");
                Integer count = h.ReadIndex();
                CheckCount(h, count);
                TMemoryStream data;
                if (count > 0) data.CopyFrom(h.Stream(), count);
                data.SetPosition(0);
                if (ReadFrameworkByte(data) != fwList) throw EReadError("Invalid property value");
                for (Byte type; (type = ReadFrameworkByte(data)) != fwNull;)
                    categories_.Add(ReadFrameworkString(data, type));
            }
        },
        [this](TVizeFiler& f) {
            if (categories_.Count() == 0) return;
            TStreamHelper& h = f.Helper();
            TMemoryStream data;
            Byte list = fwList, end = fwNull;
            data.WriteBuffer(&list, 1);
            for (Integer i = 0; i < categories_.Count(); ++i) WriteFrameworkString(data, categories_[i]);
            data.WriteBuffer(&end, 1);
            h.WriteString("Categories");
            h.WriteByte(8);
            h.WriteString("Strings");
            h.WriteIndex(Integer(data.Size()));
            data.SetPosition(0);
            h.Stream().CopyFrom(data, data.Size());
            h.WriteString("");
        });
}

// Direct children that are reports, in child order; the same holds for global pages and data
// objects below.
std::vector<TVizeReport*> TVizeProjectManager::Reports() const {
    std::vector<TVizeReport*> list;
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* r = dynamic_cast<TVizeReport*>(GetChild(i))) list.push_back(r);
    return list;
}

std::vector<TVizePage*> TVizeProjectManager::GlobalPages() const {
    std::vector<TVizePage*> list;
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* p = dynamic_cast<TVizePage*>(GetChild(i))) list.push_back(p);
    return list;
}

std::vector<TVizeProjectItem*> TVizeProjectManager::DataObjects() const {
    std::vector<TVizeProjectItem*> list;
    for (int i = 0; i < ChildCount(); ++i) {
        TVizeComponent* c = GetChild(i);
        if (dynamic_cast<TVizeReport*>(c) || dynamic_cast<TVizePage*>(c)) continue;
        if (auto* item = dynamic_cast<TVizeProjectItem*>(c)) list.push_back(item);
    }
    return list;
}

// The report is activated before its first page is created, so the page is loaded into the active
// report; the page is then set as the first page.
TVizeReport* TVizeProjectManager::NewReport() {
    auto* report = new TVizeReport(this);
    report->SetParent(this);
    report->SetName(MakeUniqueName("Report", this, false));
    CallComponentAdded(report);
    ActivateReport(report);
    TVizePage* page = report->NewPage();
    report->SetFirstPage(page);
    SetChanged(true);
    return report;
}

// The previous report is always deactivated first; a null report leaves none active and keeps the
// last active name.
void TVizeProjectManager::ActivateReport(TVizeReport* report) {
    DeactivateReport();
    activeReport_ = report;
    if (!report) return;
    report->Activate();
    lastActiveReport_ = report->Name();
}

// Clearing the active report also clears the current page designer.
void TVizeProjectManager::DeactivateReport() {
    if (!activeReport_) return;
    activeReport_->Deactivate();
    activeReport_ = nullptr;
    VizeDesigner().CurrentPageDesigner = nullptr;
}

// Deleting the only report first creates a new one, so the project always keeps one. Deleting the
// active report activates the one before it, or the second one when it is first: with [A, B, C],
// deleting active B activates A, and deleting active A activates B. A page leaves the active
// report's loaded list; if it was that report's own last page, a new first page is made.
void TVizeProjectManager::DeleteItem(TVizeProjectItem* item) {
    if (!item) return;
    if (auto* report = dynamic_cast<TVizeReport*>(item)) {
        std::vector<TVizeReport*> reports = Reports();
        if (reports.size() == 1) {
            NewReport();
        } else if (report == activeReport_) {
            auto it = std::find(reports.begin(), reports.end(), report);
            ActivateReport(it == reports.begin() ? reports[1] : *(it - 1));
        }
        delete report;
        SetChanged(true);
        return;
    }
    if (auto* page = dynamic_cast<TVizePage*>(item)) {
        TVizeReport* active = activeReport_;
        if (active) active->UnloadPage(page);
        bool reportPage = page->Owner() == active && active;
        delete page;
        if (reportPage && active->Pages().empty()) active->SetFirstPage(active->NewPage());
        SetChanged(true);
        return;
    }
    delete item;
    SetChanged(true);
}

// The active report is cleared before the children are destroyed.
void TVizeProjectManager::Clear() {
    activeReport_ = nullptr;
    DestroyChildren();
}

// Header, modules and the project's record are always written; an export list only limits which
// item records follow. Data objects are written first, then global pages, then reports. Only a
// full save clears the changed state and marks the project saved.
void TVizeProjectManager::SaveToStream(TStream& stream) {
    TStreamHelper h(stream);
    h.WriteBuf(Signature, 4);
    formatVersion_ = VizeProjectVersion;
    h.WriteInteger(formatVersion_);
    h.WriteByte(0);
    modules_->SaveModules(h);
    h.WriteString(activeReport_ ? activeReport_->Name() : lastActiveReport_);
    TVizeWriter(h).WriteComponent(this, false);
    auto writeItem = [this, &h](Byte type, TVizeProjectItem* item) {
        if (exportList_ && std::find(exportList_->begin(), exportList_->end(), item) == exportList_->end()) return;
        h.WriteByte(type);
        h.WriteString(item->Name());
        if (type == itDataObject) h.WriteString(item->VizeClass()->Name());
        h.BeginWriteBlock();
        item->SaveToStream(h.Stream());
        h.EndWriteBlock();
    };
    for (TVizeProjectItem* item : DataObjects()) writeItem(itDataObject, item);
    for (TVizePage* page : GlobalPages()) writeItem(itGlobalPage, page);
    for (TVizeReport* report : Reports()) writeItem(itReport, report);
    if (exportList_) return;  // a part of the project: its state stays
    ClearChanged();
    saved_ = true;
}

// LoadScope clears the flag and the fixup list when the load ends, also by an exception. The flag
// is cleared before ApplyFixups. The report named as last active is activated, else the first
// report.
void TVizeProjectManager::LoadFromStream(TStream& stream) {
    TStreamHelper h(stream);
    char sig[4];
    if (stream.Size() - stream.Position() < 4) throw EVizeException(Trans("Invalid Project Format"));
    h.ReadBuf(sig, 4);
    if (std::memcmp(sig, Signature, 4) != 0) throw EVizeException(Trans("Invalid Project Format"));
    formatVersion_ = h.ReadInteger();
    if (h.ReadByte() != 0) throw EVizeException(Trans("Invalid Project Header Code"));
    if (formatVersion_ >= ModulesSince) modules_->LoadModules(h);
    // References between items wait here until every item is read.
    struct LoadScope {
        TVizeProjectManager& project;
        explicit LoadScope(TVizeProjectManager& p) : project(p) {
            p.loadFixups_ = std::make_unique<TVizeFixups>();
            p.loading_ = true;
        }
        ~LoadScope() {
            project.loadFixups_.reset();
            project.loading_ = false;
        }
    } scope(*this);
    if (importing_) {
        // The imported project's own settings are read and dropped.
        h.ReadString();
        TVizeReader reader(h);
        reader.UseProject(this);
        delete reader.ReadComponent(this, this);
    } else {
        lastActiveReport_ = h.ReadString();
        TVizeReader reader(h);
        reader.UseProject(this);
        reader.ReadRootItem(this);
    }
    ReadItems(h);
    loading_ = false;
    ApplyFixups();
    TVizeReport* noted = nullptr;
    for (TVizeReport* report : Reports()) {
        report->ResolveLoadedPages();
        if (!noted && report->Name() == lastActiveReport_) noted = report;
    }
    std::vector<TVizeReport*> reports = Reports();
    if (!noted && !reports.empty()) noted = reports.front();
    if (noted) ActivateReport(noted);
    ProjectLoaded();
    if (importing_)
        changed_ = true;  // the imported items are not saved yet
    else
        ClearChanged();
    saved_ = true;
}

// Records run to the end of the stream. On an import clash, a handler that keeps the name,
// compared ignoring case, deletes the existing item; import-replace deletes it too; otherwise the
// new item gets a unique name. The guard frees the item if loading throws or the item ended up
// without a name.
void TVizeProjectManager::ReadItems(TStreamHelper& h) {
    while (!h.AtEnd()) {
        Byte type = h.ReadByte();
        std::string name = h.ReadString();
        std::string storedName = name;
        if (importing_ && !name.empty()) {
            auto* existing = dynamic_cast<TVizeProjectItem*>(FindComponent(name));
            if (existing) {
                std::string newName = name;
                if (OnImportConflict) {
                    OnImportConflict(existing, newName);
                    if (SameText(newName, name)) DeleteItem(existing);
                } else if (importReplace_) {
                    DeleteItem(existing);
                } else {
                    newName = MakeUniqueName(name, this, false);
                }
                name = newName;
            }
        }
        TVizeProjectItem* item = nullptr;
        if (type == itDataObject) {
            std::string className = h.ReadString();
            TVizeClassRef cls = FindVizeClass(className);
            if (cls && cls->IsComponent() && cls->InheritsFrom(TVizeProjectItem::StaticClass()))
                item = dynamic_cast<TVizeProjectItem*>(cls->Construct(this));
            if (!item) throw EClassNotFound(Trans("Class ") + className + Trans(" not found"));
        } else if (type == itDirectDataView) {
            TVizeClassRef cls = FindVizeClass("TVizeDataView");
            if (cls && cls->IsComponent()) item = dynamic_cast<TVizeProjectItem*>(cls->Construct(this));
            if (!item) throw EClassNotFound(Trans("Class TVizeDataView not found"));
        } else if (type == itGlobalPage) {
            item = new TVizePage(this);
        } else {
            item = new TVizeReport(this);
        }
        std::unique_ptr<TVizeProjectItem> guard(item);
        item->SetParent(this);
        if (!name.empty()) {
            item->SetName(name);
            CallComponentAdded(item);
            // References to the item name it as it was stored.
            if (item->Name() != storedName) loadFixups_->AddRename(Name() + "." + storedName, item);
        }
        auto* report = dynamic_cast<TVizeReport*>(item);
        // A report being read is made active, so lookups of page names find its pages; the
        // previous active report comes back afterwards, also when loading throws.
        TVizeReport* keep = activeReport_;
        if (report) activeReport_ = report;  // active while it is read
        try {
            h.BeginReadBlock();
            item->LoadFromStream(h.Stream());
            h.EndReadBlock();
        } catch (...) {
            activeReport_ = keep;
            throw;
        }
        activeReport_ = keep;
        if (item->Name().empty()) continue;  // freed by the guard
        guard.release();
    }
}

// Keys of the form "owner.name" are tried first through the owner, then through import renames,
// and finally through FindVizeComponent. If Report1 was imported as Report2, "Report1.Page1" finds
// Report2 through the rename and then Page1 inside it. A final call drops the fixup list.
void TVizeProjectManager::ResolveWaiting(bool final) {
    if (!loadFixups_) return;
    TVizeFixups* fixups = loadFixups_.get();
    fixups->Apply(
        [this, fixups](const std::string& key) -> TVizeComponent* {
            // "owner.name": a component of that owner (an imported item is
            // found by the name it was stored with), else an item renamed
            // by an import, else wherever the project finds the name.
            size_t dot = key.find('.');
            if (dot != std::string::npos && key.find('.', dot + 1) == std::string::npos) {
                std::string ownerName = key.substr(0, dot), shortName = key.substr(dot + 1);
                std::string itemKey = LowerCase(Name()) + ".";
                TComponent* owner = SameText(ownerName, Name()) ? this : fixups->Renamed(itemKey + ownerName);
                if (!owner) owner = FindVizeComponent(ownerName, nullptr);
                if (owner)
                    if (auto* c = dynamic_cast<TVizeComponent*>(owner->FindComponent(shortName))) return c;
                if (TVizeComponent* c = fixups->Renamed(itemKey + shortName)) return c;
            }
            return FindVizeComponent(key, nullptr);
        },
        final);
    if (final) loadFixups_.reset();
}

// Both flags are reset when the import ends, also when LoadFromStream throws.
void TVizeProjectManager::ImportFromStream(TStream& stream, bool replace) {
    struct Flags {
        TVizeProjectManager& p;
        Flags(TVizeProjectManager& project, bool replace) : p(project) {
            p.importing_ = true;
            p.importReplace_ = replace;
        }
        ~Flags() { p.importing_ = p.importReplace_ = false; }
    } flags(*this, replace);
    LoadFromStream(stream);
}

// The file is found as VizeFindFile finds it and read whole into memory before the import.
void TVizeProjectManager::ImportFromFile(const std::string& fileName, bool replace) {
    std::string found = VizeFindFile(fileName);
    if (found.empty()) throw EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
    TFileStream file(found, fmOpenRead);
    TMemoryStream data;
    data.CopyFrom(file, file.Size());
    data.SetPosition(0);
    ImportFromStream(data, replace);
}

// The project is serialized in memory first and written through a replacing file stream; the file
// name is taken only after the commit succeeds.
void TVizeProjectManager::SaveToFile(const std::string& fileName) {
    TMemoryStream data;
    SaveToStream(data);
    TReplacingFileStream file(fileName);
    data.SetPosition(0);
    file.CopyFrom(data, data.Size());
    file.Commit();
    fileName_ = fileName;
}

// The found path becomes the file name before loading, so it is set even when the load throws.
void TVizeProjectManager::LoadFromFile(const std::string& fileName) {
    std::string found = VizeFindFile(fileName);
    if (found.empty()) throw EFOpenError("Cannot open file \"" + fileName + "\". No such file or directory");
    TFileStream file(found, fmOpenRead);
    TMemoryStream data;
    data.CopyFrom(file, file.Size());
    data.SetPosition(0);
    fileName_ = found;
    LoadFromStream(data);
}

// A leading dot is dropped. A plain name is looked up in defaultOwner, or in the project when that
// is null. For "Owner.Name", the owner is looked for among the active report's pages, then the
// project's children, then the project itself; no owner gives null. "Page1.Text1" finds a page of
// the active report before a global page of that name.
TVizeComponent* TVizeProjectManager::FindVizeComponent(const std::string& name, TComponent* defaultOwner) const {
    std::string full = name;
    if (!full.empty() && full[0] == '.') full.erase(0, 1);
    auto* self = const_cast<TVizeProjectManager*>(this);

    const TComponent* owner = nullptr;
    std::string shortName;
    const auto dot = full.find('.');
    if (dot == std::string::npos) {
        owner = defaultOwner ? defaultOwner : self;
        shortName = full;
    } else {
        const std::string ownerName = full.substr(0, dot);
        shortName = full.substr(dot + 1);
        if (activeReport_) {
            for (int i = 0; i < activeReport_->ChildCount() && !owner; ++i) {
                auto* page = dynamic_cast<TVizePage*>(activeReport_->GetChild(i));
                if (page && SameText(page->Name(), ownerName)) owner = page;
            }
        }
        for (int i = 0; i < ChildCount() && !owner; ++i) {
            TVizeComponent* child = GetChild(i);
            if (child && SameText(child->Name(), ownerName)) owner = child;
        }
        if (!owner && SameText(Name(), ownerName)) owner = self;
        if (!owner) return nullptr;
    }

    // If the owner lacks it, the project's own components are tried, and last the project's own
    // name.
    if (auto* found = dynamic_cast<TVizeComponent*>(owner->FindComponent(shortName))) return found;
    if (auto* found = dynamic_cast<TVizeComponent*>(FindComponent(shortName))) return found;
    if (SameText(Name(), shortName)) return self;
    return nullptr;
}

namespace {
// Both classes are registered under the "VZCL" group and as the "VzProj" module classes.
void RegisterVzProjClasses() {
    RegisterClasses("VZCL", {TVizeReport::StaticClass(), TVizeProjectManager::StaticClass()}, 1);
    RegisterModuleClasses("VzProj", {TVizeReport::StaticClass(), TVizeProjectManager::StaticClass()}, 1);
}
}  // namespace

// The registration runs later, when the "VZCL" procedure is called, not here.
void InitializeVzProj() { RegisterProc("VZCL", RegisterVzProjClasses); }
