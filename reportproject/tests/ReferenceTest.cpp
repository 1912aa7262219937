// Component references: every published reference of every registered
// class is cleared when its target is freed, however it was set (by code,
// a designer or a script, not only by a project file's reader), and a
// project whose referenced data view was freed still saves and checks its
// users.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "reportproject/VzClass.h"
#include "reportproject/VzCsBars.h"
#include "reportproject/VzCsData.h"
#include "reportproject/VzDataView.h"
#include "reportproject/VzEvents.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzSecurity.h"
#include "reportproject/VzTypeInfo.h"

namespace {

// A component of cls where a designer would put one: projects stand
// alone, reports and data objects belong to the project, pages to its
// report, everything else to the report's page; laid on its owner when
// the two take each other (so that a save writes it).
TVizeComponent* Build(TVizeClassRef cls, TVizeProjectManager& project) {
    TComponent* owner = project.ActiveReport()->FirstPage();
    if (cls->InheritsFrom(TVizeProjectManager::StaticClass()))
        owner = nullptr;
    else if (cls->InheritsFrom(TVizePage::StaticClass()))
        owner = project.ActiveReport();
    else if (cls->InheritsFrom(TVizeReport::StaticClass()) || cls->InheritsFrom(TVizeDataObject::StaticClass()))
        owner = &project;
    auto* c = dynamic_cast<TVizeComponent*>(cls->Construct(owner));
    auto* parent = dynamic_cast<TVizeComponent*>(owner);
    if (c && parent && !c->Parent() && c->AcceptParent(parent->VizeClass()) && parent->AcceptChild(cls))
        c->SetParent(parent);
    return c;
}

bool IsComponentReference(const TVizePropInfo& prop) {
    TVizeClassRef declared = prop.PropClass();
    return prop.Kind == tkClass && prop.GetObj && prop.SetObj && declared &&
           declared->InheritsFrom(TVizeComponent::StaticClass());
}

// One place a component can be referred to from a holder: a published
// reference, an entry of a published component list, a reference of an
// item in a published list of items (the holder's own list), or one held
// by an event of the holder.
struct ReferencePlace {
    std::string name;
    TVizeClassRef targetClass;
    std::function<void(TVizeComponent*)> set;
    std::function<TObject*()> get;
};

std::vector<ReferencePlace> PlacesOf(TVizeComponent& holder) {
    std::vector<ReferencePlace> places;
    const std::string holderName = holder.VizeClass()->Name() + ".";
    for (const TVizePropInfo* prop : holder.VizeClass()->PropList()) {
        if (prop->Kind != tkClass || !prop->GetObj || !prop->PropClass()) continue;
        if (IsComponentReference(*prop)) {
            places.push_back({holderName + prop->Name, prop->PropClass(),
                             [&holder, prop](TVizeComponent* c) { prop->SetObj(holder, c); },
                             [&holder, prop] { return prop->GetObj(holder); }});
        } else if (prop->PropClass()->InheritsFrom(TVizeComponentList::StaticClass()) && prop->SetObj) {
            places.push_back({holderName + prop->Name + "[0]", TVizeComponent::StaticClass(),
                             [&holder, prop](TVizeComponent* c) {
                                 TVizeComponentList list;
                                 list.Add(c);
                                 prop->SetObj(holder, &list);
                             },
                             [&holder, prop]() -> TObject* {
                                 auto* list = dynamic_cast<TVizeComponentList*>(prop->GetObj(holder));
                                 return list && list->Count() > 0 ? list->Items(0) : nullptr;
                             }});
        } else if (prop->PropClass()->InheritsFrom(TVizeEvent::StaticClass()) && prop->SetObj) {
            // An event the holder owns, set from code: its module owner and
            // its sender (published by simple events only, held by all).
            auto* event = dynamic_cast<TVizeEvent*>(prop->GetObj(holder));
            if (!event) {
                event = dynamic_cast<TVizeEvent*>(prop->PropClass()->Construct(nullptr));
                if (!event) continue;
                prop->SetObj(holder, event);
            }
            const std::string eventName = holderName + prop->Name + ".";
            places.push_back({eventName + "ModuleOwner", TVizeProjectItem::StaticClass(),
                             [event](TVizeComponent* c) { event->SetModuleOwner(dynamic_cast<TVizeProjectItem*>(c)); },
                             [event]() -> TObject* { return event->ModuleOwner(); }});
            places.push_back({eventName + "Sender", TVizeComponent::StaticClass(),
                             [event](TVizeComponent* c) { event->SetSender(c); },
                             [event]() -> TObject* { return event->Sender(); }});
        } else if (auto* list = dynamic_cast<TVizePersistentList*>(prop->GetObj(holder))) {
            // An item the holder's list makes for itself.
            TPersistent* made = list->CreateItem("", holder.Owner());
            auto* item = dynamic_cast<TVizePersistent*>(made);
            if (!item) {
                delete made;
                continue;
            }
            list->Add(item);
            for (const TVizePropInfo* itemProp : item->VizeClass()->PropList()) {
                if (!IsComponentReference(*itemProp)) continue;
                places.push_back({holderName + prop->Name + "[0]." + itemProp->Name, itemProp->PropClass(),
                                 [item, itemProp](TVizeComponent* c) { itemProp->SetObj(*item, c); },
                                 [item, itemProp] { return itemProp->GetObj(*item); }});
            }
        }
    }
    return places;
}

// A fresh component of a class the place takes (the holder's own class
// first: a mirror takes only its kind), placed as a designer would.
TVizeComponent* TargetFor(const ReferencePlace& place, TVizeClassRef holderClass, TVizeProjectManager& project) {
    std::vector<TVizeClassRef> candidates{holderClass};
    for (TVizeClassRef c : RegisteredVizeClasses()) candidates.push_back(c);
    for (TVizeClassRef c : candidates) {
        if (!c->IsComponent() || !c->CanConstruct() || !c->InheritsFrom(place.targetClass)) continue;
        TVizeComponent* target = Build(c, project);
        if (!target) continue;
        place.set(target);
        if (place.get() == target) return target;
        delete target;
    }
    return nullptr;
}

}  // namespace

// Walks the class registry, so a reference added to any class later is
// checked too: each published component reference, component list entry,
// list item reference and reference of an event the holder owns is set to
// a fresh target the setter accepts, or set and then replaced
// (ReplaceReference) by another component that is not the holder's, the
// target is freed, and the reference must read back empty (not a dangling
// pointer a later save or print would follow); the project then saves and
// loads back.
TEST(References, EveryPublishedComponentReferenceIsClearedWhenItsTargetIsFreed) {
    InitializeReportProject();
    const std::vector<TVizeClassRef> classes = RegisteredVizeClasses();
    std::set<std::string> checked;
    for (const bool replace : {false, true}) {
        for (TVizeClassRef holderClass : classes) {
            if (!holderClass->IsComponent() || !holderClass->CanConstruct()) continue;
            // Counts the places of a throwaway holder: each place is then
            // checked on a holder of its own.
            std::size_t placeCount = 0;
            {
                TVizeProjectManager project(nullptr);
                project.NewReport();
                TVizeComponent* holder = Build(holderClass, project);
                ASSERT_NE(holder, nullptr) << holderClass->Name();
                placeCount = PlacesOf(*holder).size();
                if (holder != &project && !holder->Owner()) delete holder;
            }
            for (std::size_t i = 0; i < placeCount; ++i) {
                TVizeProjectManager project(nullptr);
                project.NewReport();
                TVizeComponent* holder = Build(holderClass, project);
                const ReferencePlace place = PlacesOf(*holder).at(i);
                SCOPED_TRACE(place.name + (replace ? " replaced" : " set"));

                TVizeComponent* target = TargetFor(place, holderClass, project);
                ASSERT_NE(target, nullptr) << "no component the setter takes";
                TVizeComponent* first = nullptr;
                if (replace) {
                    // The replacement, of the same class, is nobody the
                    // holder owns.
                    first = target;
                    target = Build(first->VizeClass(), project);
                    ASSERT_NE(target, nullptr);
                    holder->ReplaceReference(first, target);
                    if (place.get() != target) {
                        // A reference the replacement does not reach (the
                        // lookup validator's view) keeps its old target.
                        EXPECT_EQ(place.get(), first);
                        delete target;
                        delete first;
                        if (holder != &project && !holder->Owner()) delete holder;
                        continue;
                    }
                }

                delete target;
                EXPECT_EQ(place.get(), nullptr) << "still refers to the freed component";
                checked.insert(place.name + (replace ? " replaced" : ""));
                delete first;
                // The holder's project (a project holder is its own) saves
                // and loads back: the writer follows every reference.
                auto* root = dynamic_cast<TVizeProjectManager*>(holder);
                TMemoryStream saved;
                (root ? root : &project)->SaveToStream(saved);
                saved.SetPosition(0);
                TVizeProjectManager loaded(nullptr);
                EXPECT_NO_THROW(loaded.LoadFromStream(saved));
                if (holder != &project && !holder->Owner()) delete holder;
            }
        }
    }
    // The walk reaches references of every kind of holder, both ways.
    for (const std::string suffix : {"", " replaced"})
        for (const char* name :
             {"TVizeCode128BarCode.DataView", "TVizePostNetBarCode.DataView", "TVizeText.Mirror",
              "TVizePage.GotoPage", "TVizeReport.FirstPage", "TVizeReport.PageList[0]",
              "TVizeProjectManager.SecurityControl", "TVizeDriverDataView.Database", "TVizeCalcOp.Src2DataView",
              "TVizeDataMirrorSection.DataMirrors[0].SectionMirror", "TVizeText.OnBeforePrint.ModuleOwner",
              "TVizeText.OnBeforePrint.Sender", "TVizeText.OnGetText.Sender", "TVizeSection.OnPrint.ModuleOwner",
              "TVizeBand.OnGetGroup.Sender", "TVizeCalcTotal.OnCalcValue.ModuleOwner",
              "TVizeDataMirrorSection.OnMirrorValue.Sender", "TVizeProjectManager.OnAfterReport.ModuleOwner"})
            EXPECT_TRUE(checked.count(name + suffix)) << name << suffix << " was not walked";
    EXPECT_TRUE(checked.count("TVizeLookupSecurity.DataView"));
}

// A reference set anew lets go of its old target only: freeing the old
// one later leaves the new reference as it is, and the link stays while
// either component still refers to the other another way.
TEST(References, ChangingAReferenceKeepsTheOtherReferencesCleared) {
    InitializeReportProject();
    TVizeProjectManager project(nullptr);
    TVizeReport* report = project.NewReport();
    TVizePage* page = report->FirstPage();
    auto* first = new TVizeDataView(&project);
    auto* second = new TVizeDataView(&project);
    auto* bars = new TVizeCode128BarCode(page);
    auto* guard = new TVizeLookupSecurity(&project);

    bars->SetDataView(first);
    bars->SetDataView(second);
    guard->SetDataView(first);
    delete first;
    EXPECT_EQ(bars->DataView(), second);
    EXPECT_EQ(guard->DataView(), nullptr);

    // One component, two references to the same view: changing one keeps
    // the other cleared when the view goes.
    auto* band = new TVizeDataBand(page);
    band->SetDataView(second);
    band->SetMasterDataView(second);
    band->SetDataView(nullptr);
    delete second;
    EXPECT_EQ(band->MasterDataView(), nullptr);
    EXPECT_EQ(bars->DataView(), nullptr);

    // Two pages that go to each other: one lets go, the other still
    // refers to it.
    TVizePage* next = report->NewPage();
    page->SetGotoPage(next);
    next->SetGotoPage(page);
    page->SetGotoPage(nullptr);
    delete page;
    EXPECT_EQ(next->GotoPage(), nullptr);
}

// The data view of a bar code or of a lookup validator freed while the
// project stays open: the project saves and loads back without it, and
// the validator turns everyone away. Both read the freed view before.
TEST(References, AProjectWhoseDataViewWasFreedSavesAndChecksUsers) {
    InitializeReportProject();
    struct Case {
        const char* className;
    };
    const Case cases[] = {{"TVizePostNetBarCode"}, {"TVizeI2of5BarCode"}, {"TVizeCode39BarCode"},
                          {"TVizeCode128BarCode"}, {"TVizeUPCBarCode"},   {"TVizeEANBarCode"},
                          {"TVizeLookupSecurity"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TMemoryStream saved;
        {
            TVizeProjectManager project(nullptr);
            project.SetName("Project");
            TVizePage* page = project.NewReport()->FirstPage();
            auto* view = new TVizeDataView(&project);
            view->SetName("People");
            view->SetParent(&project);
            TVizeClassRef cls = FindVizeClass(c.className);
            ASSERT_NE(cls, nullptr);
            const bool onPage = !cls->InheritsFrom(TVizeDataObject::StaticClass());
            auto* holder = dynamic_cast<TVizeComponent*>(cls->Construct(onPage ? static_cast<TComponent*>(page)
                                                                              : &project));
            ASSERT_NE(holder, nullptr);
            holder->SetName("Holder");
            holder->SetParent(onPage ? static_cast<TVizeComponent*>(page) : &project);
            const TVizePropInfo* dataView = cls->FindProp("DataView");
            ASSERT_NE(dataView, nullptr);
            dataView->SetObj(*holder, view);

            delete view;
            if (auto* guard = dynamic_cast<TVizeLookupSecurity*>(holder)) {
                guard->SetUserField("Name");
                guard->SetPasswordField("Password");
                EXPECT_FALSE(guard->IsValidUser("ann", "secret"));
            }
            project.SaveToStream(saved);
        }
        TVizeProjectManager loaded(nullptr);
        saved.SetPosition(0);
        loaded.LoadFromStream(saved);
        TComponent* owner = loaded.FindComponent("Holder") ? static_cast<TComponent*>(&loaded)
                                                           : loaded.ActiveReport()->FirstPage();
        TComponent* holder = owner->FindComponent("Holder");
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(FindVizeClass(c.className)->FindProp("DataView")->GetObj(*holder), nullptr);
    }
}

// A replacement that is not the holder's own: a report's first page and
// its page list moved to a global page, a mirror item and the senders of
// a text's events to a sibling section, the events' module owner to the
// global page. Freeing the replacement clears each reference, and the
// project still saves and loads back without them; the first page and
// the events' references were read after they had been freed.
TEST(References, AReplacedReferenceIsClearedWhenItsNewTargetIsFreed) {
    InitializeReportProject();
    TMemoryStream saved;
    {
        TVizeProjectManager project(nullptr);
        project.SetName("Project");
        TVizeReport* report = project.NewReport();
        TVizePage* page = report->FirstPage();
        auto* global = new TVizePage(&project);
        global->SetName("Letterhead");
        global->SetParent(&project);
        TVizeComponentList order;
        order.Add(page);
        report->SetPageList(&order);
        auto* chooser = new TVizeDataMirrorSection(page);
        chooser->SetName("Chooser");
        chooser->SetParent(page);
        TVizeSection* sections[2];
        for (TVizeSection*& s : sections) {
            s = new TVizeSection(page);
            s->SetName(MakeUniqueName("Section", page, false));
            s->SetParent(page);
        }
        TVizeDataMirrorList items;
        auto* item = new TVizeDataMirror;
        item->DataValue = "A";
        item->SectionMirror = sections[0];
        items.Add(item);
        chooser->SetDataMirrors(&items);
        auto mirrored = [chooser]() -> TVizeSection* { return chooser->DataMirrors()->Item(0)->SectionMirror; };
        // Events set from code (a simple one publishes its sender, a
        // string one holds it unpublished).
        auto* caption = new TVizeText(page);
        caption->SetName("Caption");
        caption->SetParent(page);
        caption->SetOnBeforePrint(new TVizeSimpleEvent);
        caption->SetOnGetText(new TVizeStringEvent);
        const std::vector<TVizeEvent*> events{caption->OnBeforePrint(), caption->OnGetText()};
        for (TVizeEvent* e : events) {
            e->SetBody("Value := 'x';");
            e->SetSender(sections[0]);
            e->SetModuleOwner(page);
        }

        project.ReplaceReference(page, global);
        project.ReplaceReference(sections[0], sections[1]);
        ASSERT_EQ(report->FirstPage(), global);
        ASSERT_EQ(report->PageList()->Items(0), global);
        ASSERT_EQ(mirrored(), sections[1]);
        for (TVizeEvent* e : events) {
            ASSERT_EQ(e->Sender(), sections[1]);
            ASSERT_EQ(e->ModuleOwner(), global);
        }

        delete global;
        delete sections[1];
        EXPECT_EQ(report->FirstPage(), nullptr);
        EXPECT_TRUE(!report->PageList() || report->PageList()->Count() == 0);
        EXPECT_EQ(mirrored(), nullptr);
        for (TVizeEvent* e : events) {
            EXPECT_EQ(e->Sender(), nullptr);
            EXPECT_EQ(e->ModuleOwner(), nullptr);
        }
        project.SaveToStream(saved);
    }
    TVizeProjectManager loaded(nullptr);
    saved.SetPosition(0);
    loaded.LoadFromStream(saved);
    TVizeReport* report = loaded.ActiveReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(loaded.GlobalPages().empty());
    auto* chooser = dynamic_cast<TVizeDataMirrorSection*>(report->Pages().at(0)->FindComponent("Chooser"));
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->DataMirrors()->Count(), 1);
    EXPECT_EQ(static_cast<TVizeSection*>(chooser->DataMirrors()->Item(0)->SectionMirror), nullptr);
    // The events come back without a module owner, as the reader makes
    // them: sent by their own component.
    auto* caption = dynamic_cast<TVizeText*>(report->Pages().at(0)->FindComponent("Caption"));
    ASSERT_NE(caption, nullptr);
    for (TVizeEvent* e : std::vector<TVizeEvent*>{caption->OnBeforePrint(), caption->OnGetText()}) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Body(), "Value := 'x';");
        EXPECT_EQ(e->ModuleOwner(), nullptr);
        EXPECT_EQ(e->Sender(), caption);
    }
}

namespace {
// Events that count their own freeing.
struct TCountedSimpleEvent : TVizeSimpleEvent {
    explicit TCountedSimpleEvent(int& freed) : freed_(freed) {}
    ~TCountedSimpleEvent() override { ++freed_; }
    int& freed_;
};
struct TCountedStringEvent : TVizeStringEvent {
    explicit TCountedStringEvent(int& freed) : freed_(freed) {}
    ~TCountedStringEvent() override { ++freed_; }
    int& freed_;
};
}  // namespace

// A component frees every event it holds, those its own class publishes and
// those a class above it publishes (a text's OnGetText).
TEST(References, AFreedTextFreesEveryEventItHolds) {
    int freed = 0;
    auto* text = new TVizeText(nullptr);
    text->SetOnBeforePrint(new TCountedSimpleEvent(freed));
    text->SetOnGetText(new TCountedStringEvent(freed));
    delete text;
    EXPECT_EQ(freed, 2);
}
