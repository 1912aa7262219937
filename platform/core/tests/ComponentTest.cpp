/*
 * Exercises TComponent through gtest: ownership and the order in which an owner frees what it
 * owns, free-notification links within and across owners, and components that stop hearing their
 * owner. It also covers name validation and case-insensitive lookup, ownership moves, and the
 * designing and loading states. TTracked records frees and removal notifications in a shared log
 * so tests can compare exact sequences, and it clears its Peer pointer when told that component is
 * being removed. The second half registers properties for test classes through TPublished during
 * static initialization. It then checks listing, text conversion of each kind, typed access,
 * rejection messages, and binary data that is written as hex and stored only when asked.
 */
#include "platform/core/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what happens to it in a shared log.
class TTracked : public TComponent {
public:
    TTracked(TComponent* owner, std::string label, std::vector<std::string>* log)
        : TComponent(owner), label_(std::move(label)), log_(log) {}
    ~TTracked() override {
        // The suffix shows whether an owner marked the component before freeing it.
        log_->push_back("free " + label_ +
                        (ComponentState().Contains(csDestroying) ? " destroying" : ""));
    }

    // A reference to another component that must be cleared when it goes.
    TComponent* Peer = nullptr;
    int RemoveCount = 0;
    int InsertCount = 0;
    bool LoadedCalled = false;
    void StopHearingOwner() { SetHearsOwnerNotifications(false); }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        // The base runs first, so components this one owns log their line before it does, which is
        // why a1 precedes a in the teardown log.
        TComponent::Notification(component, operation);
        // Its own insertion and removal are neither counted nor logged.
        if (component == this) return;
        if (operation == opInsert) ++InsertCount;
        if (operation == opRemove) {
            ++RemoveCount;
            // Clearing the pointer on removal is what the tests check to show that no reference is
            // left dangling.
            if (component == Peer) Peer = nullptr;
            log_->push_back(label_ + " hears removal");
        }
    }
    void Loaded() override {
        TComponent::Loaded();
        LoadedCalled = true;
    }

private:
    std::string label_;
    std::vector<std::string>* log_;
};

TEST(ComponentTest, OwnerFreesItsComponentsLastFirstAfterMarkingThemDestroying) {
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    auto* a = new TTracked(owner, "a", &log);
    auto* b = new TTracked(owner, "b", &log);
    // a1 is owned by a, not by owner, so it hears of removals among owner's components only
    // through a, as its log lines show.
    auto* grandchild = new TTracked(a, "a1", &log);
    (void)grandchild;
    a->Peer = b;
    b->Peer = a;
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(b->ComponentIndex(), 1);

    delete owner;
    // b goes first; a (and, through a, what a owns) hears of it before b is
    // freed, so a forgets its pointer. Then a is removed and freed; a's own
    // destructor runs before the TComponent part frees a1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1 hears removal", "a hears removal",
                                             "free b destroying", "a1 hears removal",
                                             "free a destroying", "free a1 destroying"}));
}

TEST(ComponentTest, ComponentFreedByItselfLeavesOwnerAndSiblingsAreToldOnce) {
    std::vector<std::string> log;
    TComponent owner(nullptr);
    auto* a = new TTracked(&owner, "a", &log);
    auto* b = new TTracked(&owner, "b", &log);
    // a and b share an owner, so b's removal reaches a both through the owner and through the
    // link; RemoveCount of 1 shows it is delivered once.
    a->FreeNotification(b);  // same owner: must still be told only once
    a->Peer = b;
    EXPECT_EQ(a->InsertCount, 1);  // told of b's insertion

    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(a->RemoveCount, 1);
    EXPECT_EQ(a->Peer, nullptr);
    // Index 1 is past the single remaining component, and the call throws rather than returning
    // null.
    EXPECT_THROW(owner.Components(1), EListError);
}

TEST(ComponentTest, FreeNotificationWorksBothWaysAcrossOwnersAndCanBeWithdrawn) {
    std::vector<std::string> log;
    TComponent form1(nullptr), form2(nullptr);
    auto* a = new TTracked(&form1, "a", &log);
    auto* b = new TTracked(&form2, "b", &log);
    auto* c = new TTracked(&form2, "c", &log);
    // a and b have different owners, so only this link tells a of b's removal.
    a->FreeNotification(b);
    a->FreeNotification(c);
    a->RemoveFreeNotification(c);

    delete b;
    EXPECT_EQ(a->RemoveCount, 1);
    delete c;  // link withdrawn: a is not told
    EXPECT_EQ(a->RemoveCount, 1);

    auto* d = new TTracked(&form2, "d", &log);
    d->FreeNotification(a);
    delete a;  // the other direction
    EXPECT_EQ(d->RemoveCount, 1);
    log.clear();
    delete d;  // a is gone: d must not call into it
    // Only d's own free line appears, with no suffix since d is deleted directly, so nothing tried
    // to notify a.
    EXPECT_EQ(log, (std::vector<std::string>{"free d"}));
}

TEST(ComponentTest, LinksMadeByOwnedComponentsDuringTeardownDoNotDangle) {
    std::vector<std::string> log;
    auto* outsider = new TTracked(nullptr, "out", &log);
    {
        TComponent form(nullptr);
        auto* a = new TTracked(&form, "a", &log);
        // The link crosses owners; when form leaves scope it frees a, and outsider must hear of
        // that once and hold no link back to a when it is deleted.
        a->FreeNotification(outsider);
    }
    EXPECT_EQ(outsider->RemoveCount, 1);
    delete outsider;
}

// A component that stops hearing its owner learns of insertions and
// removals only through its free-notification links (same owner or not,
// told once); the others hear the owner as before.
TEST(ComponentTest, ComponentsDeafToTheirOwnerHearOnlyTheirLinks) {
    std::vector<std::string> log;
    TComponent owner(nullptr);
    auto* deaf = new TTracked(&owner, "deaf", &log);
    // Done before hearing and target exist, so deaf is never told of their insertion, while
    // hearing is told of target's.
    deaf->StopHearingOwner();
    auto* hearing = new TTracked(&owner, "hearing", &log);
    auto* target = new TTracked(&owner, "target", &log);
    target->StopHearingOwner();
    EXPECT_EQ(deaf->InsertCount, 0);
    EXPECT_EQ(hearing->InsertCount, 1);
    deaf->Peer = target;
    hearing->Peer = target;
    deaf->FreeNotification(target);
    // hearing learns of target both through its owner and through this link, yet its RemoveCount
    // of 1 shows it is told once.
    hearing->FreeNotification(target);
    delete target;
    EXPECT_EQ(deaf->RemoveCount, 1);
    EXPECT_EQ(deaf->Peer, nullptr);
    EXPECT_EQ(hearing->RemoveCount, 1);
    EXPECT_EQ(hearing->Peer, nullptr);
    auto* other = new TTracked(&owner, "other", &log);
    delete other;  // no link: the deaf one hears nothing of it
    EXPECT_EQ(deaf->InsertCount, 0);
    EXPECT_EQ(deaf->RemoveCount, 1);
    EXPECT_EQ(hearing->RemoveCount, 2);
}

// One component linked to thousands (a report to its pages): links come and
// go in any order and each partner is told exactly once; an owner of
// thousands of deaf components tells none of them anything.
TEST(ComponentTest, ManyLinksAndManyDeafComponents) {
    std::vector<std::string> log;
    constexpr int kCount = 3000;
    auto* hub = new TTracked(nullptr, "hub", &log);
    auto* owner = new TComponent(nullptr);
    std::vector<TTracked*> parts;
    for (int i = 0; i < kCount; ++i) {
        parts.push_back(new TTracked(owner, "p" + std::to_string(i), &log));
        parts.back()->StopHearingOwner();
        hub->FreeNotification(parts.back());
        // A repeated FreeNotification adds no second link; the per-part RemoveCount of 1 after hub
        // is deleted checks that.
        hub->FreeNotification(parts.back());  // twice: still one link
    }
    std::vector<bool> linked(kCount, true);
    int freedLinked = 0;
    // Counts only linked parts, since only those notify hub; slots already freed are skipped.
    auto free = [&](int i) {
        if (!parts[i]) return;
        if (linked[i]) ++freedLinked;
        delete parts[i];
        parts[i] = nullptr;
    };
    // Every third one freed, from the front and the back alternately; every
    // fifth of the rest unlinked; then every seventh freed.
    for (int i = 0; i < kCount; i += 3) free((i / 3) % 2 ? i : kCount - 1 - i);
    for (int i = 0; i < kCount; i += 5)
        if (parts[i]) {
            hub->RemoveFreeNotification(parts[i]);
            linked[i] = false;
        }
    for (int i = 0; i < kCount; i += 7) free(i);
    EXPECT_EQ(hub->RemoveCount, freedLinked);
    delete hub;  // the linked ones still standing are told once each
    for (int i = 0; i < kCount; ++i) {
        if (!parts[i]) continue;
        EXPECT_EQ(parts[i]->RemoveCount, linked[i] ? 1 : 0) << i;
        // Zero because every part stopped hearing its owner before its next sibling was added.
        EXPECT_EQ(parts[i]->InsertCount, 0) << i;
    }
    log.clear();
    delete owner;
    // hub is gone and every remaining part is deaf, so freeing them logs no removal lines.
    for (const std::string& line : log) EXPECT_EQ(line.find("hears"), std::string::npos) << line;
}

TEST(ComponentTest, NamesMustBeIdentifiersUniqueWithinTheOwner) {
    struct Case {
        const char* name;
        bool valid;
    };
    // By these cases, valid names are empty or start with an ASCII letter or underscore followed
    // by letters, digits or underscores; spaces, hyphens, a leading digit and non-ASCII letters
    // are refused.
    const Case cases[] = {{"", true},          {"Button1", true}, {"_x", true},   {"a_1", true},
                          {"1Button", false},  {"my button", false}, {"é", false}, {"a-b", false}};
    for (const Case& c : cases) {
        TComponent comp(nullptr);
        if (c.valid) {
            EXPECT_NO_THROW(comp.SetName(c.name)) << c.name;
            EXPECT_EQ(comp.Name(), c.name);
        } else {
            try {
                comp.SetName(c.name);
                ADD_FAILURE() << c.name;
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message, std::string("'") + c.name + "' is not a valid component name");
            }
            // A refused name leaves the old one, here empty, in place.
            EXPECT_EQ(comp.Name(), "");
        }
    }

    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    auto* unnamed = new TComponent(&owner);  // several empty names are fine
    (void)unnamed;
    a->SetName("Edit1");
    try {
        // Uniqueness within the owner ignores case, and the failed set leaves b unnamed.
        b->SetName("EDIT1");
        ADD_FAILURE();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, "A component named EDIT1 already exists");
    }
    EXPECT_EQ(b->Name(), "");
    a->SetName("EDIT1");  // changing only the case of its own name
    EXPECT_EQ(owner.FindComponent("edit1"), a);
    // Empty names are never found by lookup, though several components here have one.
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("nothing"), nullptr);

    // An owner that already has the name refuses the newcomer and leaves it
    // where it was.
    TComponent other(nullptr);
    // Every component created with new in this test is freed by owner or other when they leave
    // scope.
    auto* c = new TComponent(&other);
    c->SetName("Edit1");
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
}

// The owner's lookup by name follows every rename, move and free of what it
// owns, also among many thousands of names.
TEST(ComponentTest, NamesAreFoundAfterRenamesMovesAndFrees) {
    TComponent owner(nullptr), other(nullptr);
    std::vector<TComponent*> pages;
    for (int i = 0; i < 2000; ++i) {
        auto* c = new TComponent(&owner);
        c->SetName("Page" + std::to_string(i));
        pages.push_back(c);
    }
    EXPECT_EQ(owner.FindComponent("PAGE1999"), pages[1999]);
    // Renaming to another component's name fails regardless of case.
    EXPECT_THROW(pages[5]->SetName("page7"), EComponentError);

    pages[7]->SetName("Cover");
    EXPECT_EQ(owner.FindComponent("page7"), nullptr);
    EXPECT_EQ(owner.FindComponent("cover"), pages[7]);
    pages[5]->SetName("Page7");  // the old name is free again
    EXPECT_EQ(owner.FindComponent("Page7"), pages[5]);
    pages[9]->SetName("");
    EXPECT_EQ(owner.FindComponent("Page9"), nullptr);

    // Moving a component moves its name from one owner's lookup to the other's.
    other.InsertComponent(pages[11]);
    EXPECT_EQ(owner.FindComponent("Page11"), nullptr);
    EXPECT_EQ(other.FindComponent("Page11"), pages[11]);
    // Freeing a component removes its name, so the name can be reused at once.
    delete pages[12];
    EXPECT_EQ(owner.FindComponent("Page12"), nullptr);
    auto* again = new TComponent(&owner);
    again->SetName("Page12");
    EXPECT_EQ(owner.FindComponent("page12"), again);

    // Named without an owner, then taken over.
    auto* loose = new TComponent(nullptr);
    // A name set while unowned is added to the owner's lookup on insertion.
    loose->SetName("Loose");
    owner.InsertComponent(loose);
    EXPECT_EQ(owner.FindComponent("LOOSE"), loose);
}

TEST(ComponentTest, InsertComponentMovesOwnershipAndRefusesCycles) {
    std::vector<std::string> log;
    TComponent first(nullptr), second(nullptr);
    auto* a = new TTracked(&first, "a", &log);
    second.InsertComponent(a);
    EXPECT_EQ(a->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 1);

    auto* child = new TComponent(a);
    // child is owned by a, so letting it own a would make a cycle; a owning itself is refused too.
    EXPECT_THROW(child->InsertComponent(a), EComponentError);
    EXPECT_THROW(a->InsertComponent(a), EComponentError);
    EXPECT_EQ(a->Owner(), &second);

    // An empty log shows that a was not freed; once unowned, it must be deleted here, which also
    // frees child.
    second.RemoveComponent(a);  // given up, not freed
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_TRUE(log.empty());
    delete a;
}

TEST(ComponentTest, DesigningAndLoadingStates) {
    std::vector<std::string> log;
    TComponent form(nullptr);
    auto* a = new TTracked(&form, "a", &log);
    // Designing spreads to owned components and to any created later under the form, and clearing
    // it empties their state.
    form.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    auto* late = new TComponent(&form);
    EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
    form.SetDesigning(false);
    EXPECT_TRUE(a->ComponentState().Empty());

    a->BeginLoading();
    // BeginLoading sets both csLoading and csReading; EndLoading clears them and calls Loaded.
    EXPECT_EQ(a->ComponentState(), (TComponentState{csLoading, csReading}));
    a->EndLoading();
    EXPECT_TRUE(a->LoadedCalled);
    EXPECT_TRUE(a->ComponentState().Empty());
}

TEST(ObjectTest, ClassNameAndAssignError) {
    TComponent c(nullptr);
    EXPECT_EQ(c.ClassName(), "TComponent");
    TComponent d(nullptr);
    try {
        // Plain TComponent supports no Assign, so copying between two of them, or from null,
        // throws EConvertError.
        d.Assign(&c);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "Cannot assign a TComponent to a TComponent");
    }
    EXPECT_THROW(d.Assign(nullptr), EConvertError);
}

// --- published properties -------------------------------------------------

enum TAlign { alNone, alTop, alClient };

class TPanelLike : public TComponent {
public:
    using TComponent::TComponent;
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    double Ratio() const { return ratio_; }
    void SetRatio(double v) { ratio_ = v; }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign v) { align_ = v; }
    // Registered below with no setter, so the property is read-only.
    int Version() const { return 7; }

private:
    std::string caption_;
    int width_ = 0;
    bool visible_ = true;
    double ratio_ = 0;
    TAlign align_ = alNone;
};

// Property lookup resolves it to TPanelLike's registration, which gives the same list.
class TSpecialPanel : public TPanelLike {  // not registered itself
public:
    using TPanelLike::TPanelLike;
};

// Runs during static initialization, before any test; naming TComponent as the base puts its Name
// and Tag ahead of these in the list.
const bool g_panelPublished = [] {
    TPublished<TPanelLike, TComponent>()
        .String("Caption", &TPanelLike::Caption, &TPanelLike::SetCaption)
        .Integer("Width", &TPanelLike::Width, &TPanelLike::SetWidth)
        .Boolean("Visible", &TPanelLike::Visible, &TPanelLike::SetVisible)
        .Float("Ratio", &TPanelLike::Ratio, &TPanelLike::SetRatio)
        .Enumeration("Align", {"alNone", "alTop", "alClient"}, &TPanelLike::Align,
                     &TPanelLike::SetAlign)
        .Integer("Version", &TPanelLike::Version);
    return true;
}();

// Collects property names in the order GetPropList returns them.
std::vector<std::string> Names(const TObject& obj) {
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(obj)) names.push_back(p->Name);
    return names;
}

TEST(PublishedTest, ListsBasePropertiesFirstAndResolvesUnregisteredSubclasses) {
    TPanelLike panel(nullptr);
    const std::vector<std::string> expected{"Name",  "Tag",   "Caption", "Width",
                                            "Visible", "Ratio", "Align",   "Version"};
    EXPECT_EQ(Names(panel), expected);
    TSpecialPanel special(nullptr);
    EXPECT_EQ(Names(special), expected);
    EXPECT_EQ(Names(TComponent(nullptr)), (std::vector<std::string>{"Name", "Tag"}));
    EXPECT_TRUE(IsPublishedProp(panel, "caption"));
    EXPECT_FALSE(IsPublishedProp(panel, "Height"));
}

TEST(PublishedTest, TextRoundTripsEveryKind) {
    TPanelLike panel(nullptr);
    struct Case {
        const char* prop;
        const char* text;
    };
    // Each text must come back exactly, so floats read back as written here and booleans read back
    // as False.
    const Case cases[] = {{"Name", "Panel1"}, {"Tag", "-12"},      {"Caption", "Total: 3 €"},
                          {"Width", "640"},   {"Visible", "False"}, {"Ratio", "0.1"},
                          {"Ratio", "1e+300"}, {"Align", "alClient"}};
    for (const Case& c : cases) {
        SetPropText(panel, c.prop, c.text);
        EXPECT_EQ(GetPropText(panel, c.prop), c.text) << c.prop;
    }
    EXPECT_EQ(panel.Align(), alClient);
    EXPECT_EQ(panel.Name(), "Panel1");

    SetPropText(panel, "visible", "TRUE");  // names and booleans ignore case
    EXPECT_TRUE(panel.Visible());
    // Enumeration values match case-insensitively, read back in their registered spelling, and
    // have an ordinal equal to their position.
    SetPropText(panel, "Align", "altop");
    EXPECT_EQ(GetEnumProp(panel, "Align"), "alTop");
    EXPECT_EQ(GetOrdProp(panel, "Align"), 1);
    SetOrdProp(panel, "Width", 12);
    EXPECT_EQ(GetOrdProp(panel, "Width"), 12);
    SetFloatProp(panel, "Ratio", 2.5);
    EXPECT_DOUBLE_EQ(GetFloatProp(panel, "Ratio"), 2.5);
}

TEST(PublishedTest, RejectsUnknownReadOnlyMistypedAndUnreadableValues) {
    TPanelLike panel(nullptr);
    panel.SetWidth(5);
    // Returns the EPropertyError message, or "no error" when nothing was thrown; other exception
    // types pass through.
    auto message = [&](auto fn) {
        try {
            fn();
        } catch (const EPropertyError& e) {
            return e.Message;
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { GetPropText(panel, "Height"); }), "Property Height does not exist");
    EXPECT_EQ(message([&] { SetPropText(panel, "Version", "8"); }), "Property Version is read-only");
    EXPECT_EQ(message([&] { SetPropText(panel, "Width", "12px"); }),
              "Invalid property value '12px' for Width");
    EXPECT_EQ(message([&] { SetPropText(panel, "Align", "alBottom"); }),
              "Invalid property value 'alBottom' for Align");
    // Booleans accept only the true or false words, in any case; digits, other words and empty
    // text are refused.
    for (const char* bad : {"", "yes", "1"})
        EXPECT_THROW(SetPropText(panel, "Visible", bad), EPropertyError) << bad;
    EXPECT_THROW(SetPropText(panel, "Ratio", "1,5"), EPropertyError);
    EXPECT_THROW(GetStrProp(panel, "Width"), EPropertyError);
    // Align has three values, 0 to 2, so ordinal 3 is out of range.
    EXPECT_THROW(SetOrdProp(panel, "Align", 3), EPropertyError);
    // Failed sets leave Width and Align as they were.
    EXPECT_EQ(panel.Width(), 5);
    EXPECT_EQ(panel.Align(), alNone);

    // Writing Name by name still validates it.
    EXPECT_THROW(SetStrProp(panel, "Name", "not valid"), EComponentError);
}

// A component with stored bytes, written only while it keeps data.
class TBlobHolder : public TComponent {
public:
    using TComponent::TComponent;
    std::string Data() const { return data_; }
    void SetData(const std::string& v) { data_ = v; }
    bool KeepData() const { return keep_; }
    void SetKeepData(bool v) { keep_ = v; }

private:
    std::string data_;
    bool keep_ = false;
};

const bool g_blobPublished = [] {
    TPublished<TBlobHolder, TComponent>()
        .Boolean("KeepData", &TBlobHolder::KeepData, &TBlobHolder::SetKeepData)
        .Binary("Data", &TBlobHolder::Data, &TBlobHolder::SetData, &TBlobHolder::KeepData);
    return true;
}();

TEST(PublishedTest, BinaryPropertiesTravelAsHexAndAreStoredOnlyWhenAsked) {
    TBlobHolder holder(nullptr);
    EXPECT_FALSE(IsStoredProp(holder, "Data"));
    EXPECT_TRUE(IsStoredProp(holder, "KeepData"));
    holder.SetKeepData(true);
    EXPECT_TRUE(IsStoredProp(holder, "data"));

    const std::string bytes("\x00\x01\xAB\xff\n", 5);
    SetBinaryProp(holder, "Data", bytes);
    EXPECT_EQ(holder.Data(), bytes);
    // Output is two uppercase hex digits per byte with no separators.
    EXPECT_EQ(GetPropText(holder, "Data"), "0001ABFF0A");
    // Input accepts lowercase digits and whitespace, including CR and LF, between bytes.
    SetPropText(holder, "Data", "0a ff\r\n00");
    EXPECT_EQ(GetBinaryProp(holder, "Data"), std::string("\x0a\xff\x00", 3));
    SetPropText(holder, "Data", "");
    EXPECT_EQ(holder.Data(), "");

    // An odd digit count, a non-hex digit or a 0x prefix is refused, and the data stays as it was.
    for (const char* bad : {"0", "0G", "ABC", "0x00"})
        EXPECT_THROW(SetPropText(holder, "Data", bad), EPropertyError) << bad;
    EXPECT_EQ(holder.Data(), "");
    // Bytes and text are different kinds.
    EXPECT_THROW(GetStrProp(holder, "Data"), EPropertyError);
    EXPECT_THROW(GetBinaryProp(holder, "Name"), EPropertyError);
    // Binary properties accept neither string access nor an integer value.
    EXPECT_THROW(SetPropValue(holder, "Data", Int64(1)), EPropertyError);
}

}  // namespace
