// Component references: every published reference of every registered
// class is cleared when its target is freed, however it was set (by code,
// a designer or a script, not only by a project file's reader), and a
// project whose referenced data view was freed still saves and checks its
// users.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "reportproject/VzClass.h"
#include "reportproject/VzCsBars.h"
#include "reportproject/VzDataView.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzSecurity.h"
#include "reportproject/VzTypeInfo.h"

namespace {

// A component of cls where a designer would put one: projects stand
// alone, reports and data objects belong to the project, pages to its
// report, everything else to the report's page.
TVizeComponent* Build(TVizeClassRef cls, TVizeProjectManager& project) {
    TComponent* owner = project.ActiveReport()->FirstPage();
    if (cls->InheritsFrom(TVizeProjectManager::StaticClass()))
        owner = nullptr;
    else if (cls->InheritsFrom(TVizePage::StaticClass()))
        owner = project.ActiveReport();
    else if (cls->InheritsFrom(TVizeReport::StaticClass()) || cls->InheritsFrom(TVizeDataObject::StaticClass()))
        owner = &project;
    return dynamic_cast<TVizeComponent*>(cls->Construct(owner));
}

bool IsComponentReference(const TVizePropInfo& prop) {
    TVizeClassRef declared = prop.PropClass();
    return prop.Kind == tkClass && prop.GetObj && prop.SetObj && declared &&
           declared->InheritsFrom(TVizeComponent::StaticClass());
}

}  // namespace

// Walks the class registry, so a reference added to any class later is
// checked too: each published component reference is set to a fresh
// target the setter accepts, the target is freed, and the reference must
// read back empty (not a dangling pointer a later save or print would
// follow).
TEST(References, EveryPublishedComponentReferenceIsClearedWhenItsTargetIsFreed) {
    InitializeReportProject();
    const std::vector<TVizeClassRef> classes = RegisteredVizeClasses();
    std::set<std::string> checked;
    for (TVizeClassRef holderClass : classes) {
        if (!holderClass->IsComponent() || !holderClass->CanConstruct()) continue;
        for (const TVizePropInfo* prop : holderClass->PropList()) {
            if (!IsComponentReference(*prop)) continue;
            const std::string name = holderClass->Name() + "." + prop->Name;
            SCOPED_TRACE(name);
            TVizeProjectManager project(nullptr);
            project.NewReport();
            TVizeComponent* holder = Build(holderClass, project);
            ASSERT_NE(holder, nullptr);

            // The holder's own class first: a mirror takes only its kind.
            std::vector<TVizeClassRef> candidates{holderClass};
            for (TVizeClassRef c : classes) candidates.push_back(c);
            TVizeComponent* target = nullptr;
            for (TVizeClassRef c : candidates) {
                if (!c->IsComponent() || !c->CanConstruct() || !c->InheritsFrom(prop->PropClass())) continue;
                target = Build(c, project);
                if (!target) continue;
                prop->SetObj(*holder, target);
                if (prop->GetObj(*holder) == target) break;
                delete target;
                target = nullptr;
            }
            ASSERT_NE(target, nullptr) << "no component the setter takes";

            delete target;
            EXPECT_EQ(prop->GetObj(*holder), nullptr) << "still refers to the freed component";
            checked.insert(name);
            if (holder != &project && !holder->Owner()) delete holder;
        }
    }
    // The walk reaches references of every kind of holder.
    for (const char* name : {"TVizeCode128BarCode.DataView", "TVizePostNetBarCode.DataView",
                             "TVizeLookupSecurity.DataView", "TVizeText.Mirror", "TVizePage.GotoPage",
                             "TVizeReport.FirstPage", "TVizeProjectManager.SecurityControl",
                             "TVizeDriverDataView.Database", "TVizeCalcOp.Src2DataView"})
        EXPECT_TRUE(checked.count(name)) << name << " was not walked";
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
