/*
 * Builds the reflected class descriptions and published properties of the report component
 * hierarchy. It also holds the component base that keeps a parent/child tree, the container,
 * project item and list types, and a registry that maps classes to modules. Lifecycle passes such
 * as BeforeReport, Print, PrepareContent and the state save/restore calls recurse from a component
 * through its children in list order. When a linked component is freed, Notification walks this
 * component's published class-kind properties and events and clears any that still point at it.
 * Start-up code only queues InitializeVzClass's procedure; registration state is created on first
 * use and dropped by FinalizeVizeRegistration.
 */
#include "reportproject/VzClass.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "reportproject/VzEvents.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzUtil.h"
#include "report/ReportDefs.h"

// ------------------------------------------------------------ class info

TVizeClassRef VizeClassOf(const TObject* obj) {
    // Only components and persistent objects have a reflected class; any other object yields null,
    // and the reference walks then visit nothing.
    if (auto* c = dynamic_cast<const TVizeComponent*>(obj)) return c->VizeClass();
    if (auto* p = dynamic_cast<const TVizePersistent*>(obj)) return p->VizeClass();
    return nullptr;
}

TVizeClassRef TVizeComponent::StaticClass() {
    // The description is built once on the first call, by a function-local static initializer, and
    // is never freed. No parent and no factory are passed for the base class.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeComponent", nullptr, nullptr, true);
        auto name = [](TVizeComponent& o) { return o.Name(); };
        // The setter goes through SetName, so a name written through the property meets the same
        // reserved-word and design-mode checks as a direct call.
        auto setName = [](TVizeComponent& o, const std::string& v) { o.SetName(v); };
        // Visible is registered with default true, matching the constructor's visible_ = true. The
        // four event properties are class-kind, which is what ForEachEvent and ForEachReference
        // look for.
        TVizeProps<TVizeComponent>(*c)
            .String("Name", name, setName)
            .Other("Tag", tkVariant)
            .Boolean("DevLocked", &TVizeComponent::DevLocked, &TVizeComponent::SetDevLocked)
            .Boolean("Visible", &TVizeComponent::Visible, &TVizeComponent::SetVisible, true)
            .Boolean("Locked", &TVizeComponent::Locked, &TVizeComponent::SetLocked)
            .Object<TVizeSimpleEvent>("OnBeforeReport", &TVizeComponent::OnBeforeReport,
                                      &TVizeComponent::SetOnBeforeReport)
            .Object<TVizeSimpleEvent>("OnAfterReport", &TVizeComponent::OnAfterReport,
                                      &TVizeComponent::SetOnAfterReport)
            .Object<TVizeSimpleEvent>("OnBeforePrint", &TVizeComponent::OnBeforePrint,
                                      &TVizeComponent::SetOnBeforePrint)
            .Object<TVizeSimpleEvent>("OnAfterPrint", &TVizeComponent::OnAfterPrint,
                                      &TVizeComponent::SetOnAfterPrint);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeContainerComponent::StaticClass() {
    // The parent class here is TVizeComponent's description, so the descriptions form a chain that
    // RegisteredClassName can walk upward.
    static const TVizeClass cls("TVizeContainerComponent", TVizeComponent::StaticClass(),
                                [](TComponent* owner) { return new TVizeContainerComponent(owner); }, true);
    return &cls;
}

TVizeClassRef TVizeProjectItem::StaticClass() {
    static TVizeClass* cls = [] {
        // Adds the three item properties on top of the container's class; the factory constructs
        // the item with the given owner.
        auto* c = new TVizeClass("TVizeProjectItem", TVizeContainerComponent::StaticClass(),
                                 [](TComponent* owner) { return new TVizeProjectItem(owner); }, true);
        TVizeProps<TVizeProjectItem>(*c)
            .String("Description", &TVizeProjectItem::Description, &TVizeProjectItem::SetDescription)
            .String("FullName", &TVizeProjectItem::FullName, &TVizeProjectItem::SetFullName)
            .Boolean("CompileNeeded", &TVizeProjectItem::CompileNeeded, &TVizeProjectItem::SetCompileNeeded);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataObject::StaticClass() {
    static const TVizeClass cls("TVizeDataObject", TVizeProjectItem::StaticClass(),
                                [](TComponent* owner) { return new TVizeDataObject(owner); }, true);
    return &cls;
}

// ------------------------------------------------------------ component

namespace {

// The walk starts at start itself, so an owner that is already a T is returned before any of its
// owners.
template <class T>
T* NearestOwner(TComponent* start) {
    for (TComponent* c = start; c; c = c->Owner())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

}  // namespace

TVizeComponent::TVizeComponent(TComponent* owner) : TComponent(owner) {
    // Constructors of the project manager, reports and pages adjust their
    // own references afterwards.
    page_ = dynamic_cast<TVizePage*>(owner);
    // With no owner, project_ and report_ keep their initial values; page_ is set only when the
    // direct owner is a page.
    if (owner) {
        project_ = NearestOwner<TVizeProjectManager>(owner);
        report_ = NearestOwner<TVizeReport>(owner);
    }
    visible_ = true;
    // Every reference a report component holds is linked to its target
    // (FreeNotification), so the owner's word on each insertion and removal
    // among its other components adds nothing; without it an owner of many
    // thousands of pages takes and frees each in constant time.
    SetHearsOwnerNotifications(false);
    // The designer hears (nullptr, this) on creation; the destructor sends (this, nullptr) on
    // removal.
    if (VizeDesigner().DesignMode && VizeDesigner().NotifyDesigner) VizeDesigner().NotifyDesigner(nullptr, this);
}

TVizeComponent::~TVizeComponent() {
    // Marking destruction first makes Notification and ReleaseReference return early for this
    // component while its links and events are torn down.
    Destroying();
    FreeEvents();
    if (VizeDesigner().DesignMode && VizeDesigner().NotifyDesigner) VizeDesigner().NotifyDesigner(this, nullptr);
    CallComponentDeleted(this);
    // Inside this destructor virtual calls resolve to TVizeComponent's own versions, so containers
    // delete their children in their own destructors before this one runs.
    DestroyChildren();
    SetParent(nullptr);
}

namespace {
// Visits the published class-kind values of obj: components, component
// lists and, to the given depth, the objects (events) obj holds and theirs.
template <class Visit>
void ForEachReference(TObject& obj, int depth, Visit&& visit) {
    // Recursion is limited by depth, not by the object graph. With depth 1, a component's events
    // are visited, then each event's own class-kind values are visited at depth 0 with no further
    // descent.
    TVizeClassRef cls = VizeClassOf(&obj);
    if (!cls) return;
    for (const TVizePropInfo* prop : cls->PropList()) {
        if (prop->Kind != tkClass || !prop->GetObj) continue;
        TObject* value = prop->GetObj(obj);
        if (!value) continue;
        visit(obj, *prop, value);
        // Components and component lists are reported but never entered, so the walk stays inside
        // objects this component holds and does not reach another component's properties.
        if (depth > 0 && !dynamic_cast<TComponent*>(value) && !dynamic_cast<TVizeComponentList*>(value))
            ForEachReference(*value, depth - 1, visit);
    }
}

// The nesting of held objects the reference walks follow: a component's
// events and what they refer to.
constexpr int kHeldObjectDepth = 1;

// Visits the events c holds in its published properties.
template <class Visit>
void ForEachEvent(TVizeComponent& c, Visit&& visit) {
    for (const TVizePropInfo* prop : c.VizeClass()->PropList()) {
        // A property counts as an event only if its declared class inherits from TVizeEvent; the
        // held value must also cast to TVizeEvent.
        if (prop->Kind != tkClass || !prop->PropClass() || !prop->GetObj) continue;
        if (!prop->PropClass()->InheritsFrom(TVizeEvent::StaticClass())) continue;
        if (auto* event = dynamic_cast<TVizeEvent*>(prop->GetObj(c))) visit(*prop, *event);
    }
}

// Clears the component references of obj that hold target. target may be
// past its own destructor: only addresses are compared.
void ClearReferences(TObject& obj, const TComponent* target) {
    // A direct reference is cleared through its setter; a property without a setter keeps the
    // pointer.
    ForEachReference(obj, kHeldObjectDepth, [target](TObject& holder, const TVizePropInfo& prop, TObject* value) {
        if (value == target) {
            if (prop.SetObj) prop.SetObj(holder, nullptr);
        } else if (auto* list = dynamic_cast<TVizeComponentList*>(value)) {
            std::vector<TVizeComponent*> keep;
            for (TVizeComponent* c : list->Items())
                if (static_cast<const TComponent*>(c) != target) keep.push_back(c);
            // The list is rebuilt only when something was dropped; re-adding the kept items
            // preserves their order.
            if (int(keep.size()) != list->Count()) {
                list->Clear();
                for (TVizeComponent* c : keep) list->Add(c);
            }
        }
    });
}
}  // namespace

void TVizeComponent::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Insertions, notices about itself, and notices arriving while this component is being
    // destroyed are all ignored.
    if (operation != opRemove || component == this || ComponentState().Contains(csDestroying)) return;
    // Only a component being freed: one that merely changes owner stays
    // a valid target.
    if (!component->ComponentState().Contains(csDestroying)) return;
    ClearReferences(*this, component);
    // Events hold their sender unpublished in some classes.
    ForEachEvent(*this, [component](const TVizePropInfo&, TVizeEvent& event) {
        // Both sides are compared as TComponent pointers, so only addresses are checked and the
        // freed target is never dereferenced.
        if (static_cast<TComponent*>(event.Sender()) == component) event.SetSender(nullptr);
        if (static_cast<TComponent*>(event.ModuleOwner()) == component) event.SetModuleOwner(nullptr);
    });
}

// Checks the published references, the members of published component lists, and every event's
// sender and module owner. The walks do not stop at the first hit.
bool TVizeComponent::RefersTo(const TComponent* target) {
    bool found = false;
    ForEachReference(*this, kHeldObjectDepth, [&](TObject&, const TVizePropInfo&, TObject* value) {
        if (value == target) found = true;
        else if (auto* list = dynamic_cast<TVizeComponentList*>(value))
            for (TVizeComponent* c : list->Items())
                if (static_cast<const TComponent*>(c) == target) found = true;
    });
    ForEachEvent(*this, [&](const TVizePropInfo&, TVizeEvent& event) {
        if (static_cast<const TComponent*>(event.Sender()) == target ||
            static_cast<const TComponent*>(event.ModuleOwner()) == target)
            found = true;
    });
    return found;
}

void TVizeComponent::ReleaseReference(TComponent* old) {
    // A component being freed drops all its links itself (old may be past
    // its own destructor when a freed target is cleared: nothing but its
    // state is read then).
    if (ComponentState().Contains(csDestroying) || old->ComponentState().Contains(csDestroying)) return;
    // One link serves every reference between the two components, both
    // ways: it stays while either still refers to the other.
    if (RefersTo(old)) return;
    auto* other = dynamic_cast<TVizeComponent*>(old);
    // If old is not a report component, its own references cannot be checked, so the link is kept.
    if (!other || other->RefersTo(this)) return;
    RemoveFreeNotification(old);
}

void TVizeComponent::FreeEvents() {
    // Going through the setter also nulls the property; an event with no setter is deleted
    // directly.
    ForEachEvent(*this, [this](const TVizePropInfo& prop, TVizeEvent& event) {
        if (prop.SetObj)
            prop.SetObj(*this, nullptr);  // the setter frees the old event
        else
            delete &event;
    });
}

void TVizeComponent::AdoptEvent(TVizeEvent& event, TVizeComponent* sender) {
    // The holder is always reset, while the sender is replaced only when one is given.
    event.SetHolder(this);
    if (sender) event.SetSender(sender);
}

// The sender of these events stays as it is: the reader or the script
// source sets it.
void TVizeComponent::SetOnBeforeReport(TVizeSimpleEvent* event) { SwapEvent(onBeforeReport_, event, nullptr); }
// The third argument of nullptr leaves the event's sender untouched, as the comment above these
// setters says.
void TVizeComponent::SetOnAfterReport(TVizeSimpleEvent* event) { SwapEvent(onAfterReport_, event, nullptr); }
void TVizeComponent::SetOnBeforePrint(TVizeSimpleEvent* event) { SwapEvent(onBeforePrint_, event, nullptr); }
void TVizeComponent::SetOnAfterPrint(TVizeSimpleEvent* event) { SwapEvent(onAfterPrint_, event, nullptr); }

void TVizeComponent::SetDevLocked(bool value) {
    if (value != devLocked_) devLocked_ = value;
}

void TVizeComponent::SetLocked(bool value) {
    if (value != locked_) locked_ = value;
}

void TVizeComponent::SetVisible(bool value) {
    // visible_ is not assigned here: the change goes through Show or Hide.
    if (value == visible_) return;
    if (value)
        Show();
    else
        Hide();
}

// The match ignores case: "end" becomes "END" and is found in the list.
bool IsReservedName(const std::string& name) {
    static const char* const words[] = {"IMPORT", "CONST", "TYPE", "VAR", "FUNCTION",
                                        "IMPLEMENTATION", "END", "CREATION", "DESTRUCTION"};
    const std::string upper = UpperCase(name);
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return upper == w; });
}

void TVizeComponent::SetName(const std::string& newName) {
    // Rejected names are dropped silently, with no error: an empty name in design mode and any
    // listed word at any time.
    if (VizeDesigner().DesignMode && newName.empty()) return;
    if (IsReservedName(newName)) return;
    DoSetName(newName);
}

// Skips SetName's checks; the name-change hook and the designer repaint follow the rename.
void TVizeComponent::DoSetName(const std::string& newName) {
    TComponent::SetName(newName);
    if (VizeHooks().NameChanged) VizeHooks().NameChanged(this, newName);
    Refresh();
}

void TVizeComponent::Refresh() {
    TVizeDesignerLink& designer = VizeDesigner();
    if (!designer.CurrentPageDesigner || !designer.RepaintDesigner) return;
    // A repaint happens only when both designer callbacks are set and this component's page is the
    // one shown in the current page designer.
    if (page_ && page_->Designer() == designer.CurrentPageDesigner) designer.RepaintDesigner();
}

void TVizeComponent::DestroyChildren() {
    while (ChildCount() > 0) delete GetChild(ChildCount() - 1);
}

void TVizeComponent::ProjectLoaded() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->ProjectLoaded();
}

void TVizeComponent::SetParent(TVizeComponent* newParent) {
    // The child leaves its old parent before the new one is recorded.
    if (parent_) parent_->RemoveChild(this);
    parent_ = newParent;
    if (!parent_) return;
    try {
        parent_->AddChild(this);
    } catch (...) {
        // A parent that refuses the child must not stay recorded as its
        // parent: it does not list the child and may be freed first.
        parent_ = nullptr;
        // The caller still sees the exception, now with the child detached from both parents.
        throw;
    }
}

void TVizeComponent::AddChild(TVizeComponent* child) {
    // The base class refuses every child, so SetParent on a non-container parent always throws;
    // containers override this.
    throw EVizeClass(VizeMessage("Class cannot accept children classes: \"%s\"", VizeClass()->Name()));
}

int TVizeComponent::IndexInParent() const {
    // Returns 0 both for the first child and for a component with no parent or one its parent does
    // not list.
    if (!parent_) return 0;
    for (int i = 0; i < parent_->ChildCount(); ++i)
        if (parent_->GetChild(i) == this) return i;
    return 0;
}

bool TVizeComponent::IsPrintComplete() {
    // A component with no children is complete; otherwise one incomplete child makes the whole
    // subtree incomplete.
    for (int i = 0; i < ChildCount(); ++i)
        if (!GetChild(i)->IsPrintComplete()) return false;
    return true;
}

void TVizeComponent::BeforeReport() {
    // Pre-order: this component's handler runs before its children's. AfterReport is the mirror
    // image, with children first and the handler last.
    if (onBeforeReport_) onBeforeReport_->Execute();
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->BeforeReport();
}

void TVizeComponent::AfterReport() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->AfterReport();
    if (onAfterReport_) onAfterReport_->Execute();
}

void TVizeComponent::BeforePrint() {
    ++printNesting_;
    // printNesting_ counts entries, and the handler fires only on the outermost one. If Print is
    // entered again from inside, the count reaches 2, the handler is skipped, and AfterPrint fires
    // only when the count is back to 0.
    if (printNesting_ > 1 || !onBeforePrint_) return;
    try {
        onBeforePrint_->Execute();
    } catch (...) {
        // A failed handler leaves the count as it found it: callers pair
        // AfterPrint only with a BeforePrint that returned, and the next
        // run must fire the handler again.
        --printNesting_;
        throw;
    }
}

void TVizeComponent::Print(TBaseReport* report) {
    // BeforePrint is outside the try: if it throws, AfterPrint must not run, because BeforePrint
    // has already undone its own count.
    BeforePrint();
    try {
        // An invisible component still runs its Before/AfterPrint pair but prints neither itself
        // nor any of its children.
        if (IsVisible()) {
            PrintSelf(report);
            for (int i = 0; i < ChildCount(); ++i) GetChild(i)->Print(report);
        }
    } catch (...) {
        AfterPrint();
        throw;
    }
    AfterPrint();
}

void TVizeComponent::AfterPrint() {
    --printNesting_;
    // The after-print handler runs only when the outermost print ends, even if the print threw.
    if (printNesting_ == 0 && onAfterPrint_) onAfterPrint_->Execute();
}

void TVizeComponent::PrepareContent() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->PrepareContent();
}

void TVizeComponent::ReleaseContent() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->ReleaseContent();
}

void TVizeComponent::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    // Children are updated first. A null oldRef only recurses, since otherwise events with no
    // sender would be retargeted.
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    ForEachEvent(*this, [oldRef, newRef](const TVizePropInfo&, TVizeEvent& event) {
        if (event.Sender() == oldRef) event.SetSender(newRef);
        // When newRef is not a project item, the module owner becomes null.
        if (event.ModuleOwner() == oldRef) event.SetModuleOwner(dynamic_cast<TVizeProjectItem*>(newRef));
    });
}

void TVizeComponent::SaveDesignState() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->SaveDesignState();
}

void TVizeComponent::RestoreDesignState() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->RestoreDesignState();
}

void TVizeComponent::SaveAdjustedState() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->SaveAdjustedState();
}

void TVizeComponent::RestoreAdjustedState() {
    for (int i = 0; i < ChildCount(); ++i) GetChild(i)->RestoreAdjustedState();
}

bool TVizeComponent::ChildShownInDesigner(const TVizeComponent* child) const {
    // The child argument is unused; each component asks its own parent about itself, so the answer
    // is true only if no ancestor hides its child, and a root answers true.
    return parent_ ? parent_->ChildShownInDesigner(this) : true;
}

void TVizeComponent::SetParentComponent(TComponent* value) {
    // A parent that is not a report component is ignored, and the current parent stays.
    if (auto* c = dynamic_cast<TVizeComponent*>(value)) SetParent(c);
}

void TVizeComponent::AskParentToMove(int kind) {
    // The move kind is handed to the parent's MoveChild, which reorders its own child list.
    if (parent_) parent_->MoveChild(this, kind);
}

// Without a project the factor is 1, so the conversions change nothing. U2I divides and I2U
// multiplies: with a factor of 2, 10 becomes 5 and back becomes 10.
double TVizeComponent::UnitsFactor() const { return project_ ? project_->UnitsFactor() : 1.0; }
double TVizeComponent::XU2I(double x) const { return x / UnitsFactor(); }
double TVizeComponent::YU2I(double y) const { return y / UnitsFactor(); }
double TVizeComponent::XI2U(double x) const { return x * UnitsFactor(); }
double TVizeComponent::YI2U(double y) const { return y * UnitsFactor(); }

// With [a,b,c], moving c behind gives target 1 and [a,c,b]; any kind not named in the switch moves
// the child to the end.
bool MoveInList(std::vector<TVizeComponent*>& list, TVizeComponent* child, int kind) {
    const auto it = std::find(list.begin(), list.end(), child);
    if (it == list.end()) return false;
    const int i = static_cast<int>(it - list.begin());
    const int n = static_cast<int>(list.size());
    int target;
    switch (kind) {
        case mkSendToBack: target = 0; break;
        case mkMoveBehind: target = i - 1; break;
        case mkMoveForward: target = i + 1; break;
        default: target = n - 1; break;
    }
    // Returns false for a child that is not in the list, a move past either end, or a move that
    // changes nothing, and leaves the list untouched.
    if (target < 0 || target >= n || target == i) return false;
    list.erase(it);
    // Erasing first shifts later indices down, which the target already allows for: moving a
    // forward in [a,b,c] erases it to get [b,c], then inserts at 1 to get [b,a,c].
    list.insert(list.begin() + target, child);
    return true;
}

// ------------------------------------------------------------ containers

TVizeContainerComponent::TVizeContainerComponent(TComponent* owner) : TVizeComponent(owner) { SetContainer(); }

TVizeContainerComponent::~TVizeContainerComponent() {
    // Children freed now must not find this half-destroyed component whole.
    Destroying();
    // Here the container's ChildCount and GetChild are still in effect, so the children really are
    // deleted.
    DestroyChildren();
}

void TVizeContainerComponent::DestroyChildren() {
    TVizeComponent::DestroyChildren();
    // Each child has already removed itself, so only the empty vector is released.
    children_.reset();
}

void TVizeContainerComponent::AddChild(TVizeComponent* child) {
    // The vector is created on the first child; nothing checks for a child added twice.
    if (!children_) children_ = std::make_unique<std::vector<TVizeComponent*>>();
    children_->push_back(child);
}

void TVizeContainerComponent::RemoveChild(TVizeComponent* child) {
    if (!children_) return;
    // Children are freed last first: the search starts at the end.
    const auto it = std::find(children_->rbegin(), children_->rend(), child);
    // Only the last matching entry is removed; std::next(it).base() turns the reverse iterator
    // into the forward iterator of that same element.
    if (it != children_->rend()) children_->erase(std::next(it).base());
}

TVizeComponent* TVizeContainerComponent::GetChild(int index) const {
    // Out-of-range indices, and a container that never had children, give null rather than an
    // error.
    if (!children_ || index < 0 || index >= static_cast<int>(children_->size())) return nullptr;
    return (*children_)[static_cast<std::size_t>(index)];
}

int TVizeContainerComponent::ChildCount() const {
    return children_ ? static_cast<int>(children_->size()) : 0;
}

void TVizeContainerComponent::MoveChild(TVizeComponent* child, int kind) {
    // Whether the move happened is not reported.
    if (children_) MoveInList(*children_, child, kind);
}

// ------------------------------------------------------------ project items

TVizeProjectItem::TVizeProjectItem(TComponent* owner) : TVizeContainerComponent(owner) {}

TVizeProjectItem::~TVizeProjectItem() {
    // Children go before this item's module, so anything they do on the way out still finds the
    // module.
    DestroyChildren();
    FreeModule();
}

void TVizeProjectItem::FreeModule() {
    if (!module_) return;
    // Modules that import this one must not keep reaching it once freed;
    // when the whole project goes, they all go with it.
    TVizeProjectManager* project = dynamic_cast<TVizeProjectManager*>(this);
    if (!project) project = Project();
    // When the whole project is being destroyed, unlinking is skipped.
    if (project && !project->ComponentState().Contains(csDestroying))
        project->ModuleManager().UnlinkModule(module_);
    delete module_;
    module_ = nullptr;
}

void TVizeProjectItem::SetActive(bool value) {
    // A repeated value does nothing; otherwise the change goes through Activate or Deactivate.
    if (value == active_) return;
    if (value)
        Activate();
    else
        Deactivate();
}

void TVizeProjectItem::SaveToStream(TStream& stream) {
    TStreamHelper helper(stream);
    // The item is written as the root of the stream, with its owned components.
    TVizeWriter(helper).WriteComponent(this, true);
}

void TVizeProjectItem::LoadFromStream(TStream& stream) {
    TStreamHelper helper(stream);
    TVizeReader reader(helper);
    // The reader is told the project before reading, and fixups run only after the whole item is
    // read, so references can point to components read later.
    reader.UseProject(Project());
    reader.ReadRootItem(this);
    reader.ApplyFixups();
}

void TVizeProjectItem::Activate() {
    if (active_) return;
    active_ = true;
    // Fires the activation hook only on an actual change from inactive to active; Deactivate below
    // does the same for the reverse.
    if (VizeHooks().ItemActivation) VizeHooks().ItemActivation(this, true, 0);
}

void TVizeProjectItem::Deactivate() {
    if (!active_) return;
    active_ = false;
    if (VizeHooks().ItemActivation) VizeHooks().ItemActivation(this, false, 0);
}

void TVizeProjectItem::PrepareItem(Integer a, Integer b) {
    // The hook runs for this item first. Recursion continues only into children that are project
    // items, so other children and everything under them are not visited.
    if (VizeHooks().ItemPrepare) VizeHooks().ItemPrepare(this, a, b);
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* item = dynamic_cast<TVizeProjectItem*>(GetChild(i))) item->PrepareItem(a, b);
}

void TVizeProjectItem::SetParameters(const TStrings& lines) {
    parameters_.Clear();
    for (Integer i = 0; i < lines.Count(); ++i) {
        std::string line = lines[i];
        // Angle brackets become underscores: "<a>" is stored as "_a_".
        std::replace(line.begin(), line.end(), '<', '_');
        std::replace(line.begin(), line.end(), '>', '_');
        parameters_.Add(line);
    }
}

void TVizeProjectItem::SetCompileNeeded(bool value) {
    compileNeeded_ = value;
    // Setting true marks the project as well; setting false clears only this item. The Project()
    // != this test keeps the project from calling itself.
    if (value && Project() && Project() != this) Project()->SetCompileNeeded(true);
}

void TVizeProjectItem::SetModule(TVizeModule* module) {
    // Setting the same module does nothing; otherwise the old one is unlinked and freed before the
    // new one is taken over and told its owner item.
    if (module == module_) return;
    FreeModule();
    module_ = module;
    if (module_) module_->SetOwnerItem(this);
}

void TVizeProjectItem::SetName(const std::string& newName) {
    // FullName follows the name only when the rename takes place.
    const std::string oldName = Name();
    // FullName follows only if it equaled the old name: with name "Rep1" and fullName "Rep1",
    // renaming to "Sales" sets fullName to "Sales". A rejected rename leaves both unchanged.
    const bool follows = fullName_ == oldName;
    TVizeComponent::SetName(newName);
    if (follows && Name() != oldName) fullName_ = Name();
}

void TVizeProjectItem::ProjectLoaded() {
    // The module resolves its references before the children's ProjectLoaded runs.
    if (module_) module_->ResolveReferences();
    TVizeContainerComponent::ProjectLoaded();
}

void TVizeProjectItem::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeContainerComponent::ReplaceReference(oldRef, newRef);
    auto* oldItem = dynamic_cast<TVizeProjectItem*>(oldRef);
    if (module_ && oldItem && newRef) {
        auto* newItem = dynamic_cast<TVizeProjectItem*>(newRef);
        // Asks the module to forget references to the old item's module, pointing them to the new
        // item's module, or to null when newRef is not a project item.
        module_->ForgetReference(oldItem->Module(), newItem ? newItem->Module() : nullptr);
    }
}

void TVizeProjectItem::WriteModuleData(TStream& stream) {
    if (!module_) return;
    TMemoryStream data;
    module_->SaveToStream(data);
    const auto size = static_cast<std::uint32_t>(data.Size());
    // The length goes first as 4 little-endian bytes: 300 (0x012C) is written as 2C 01 00 00.
    const Byte count[4] = {Byte(size), Byte(size >> 8), Byte(size >> 16), Byte(size >> 24)};
    stream.WriteBuffer(count, 4);
    data.SetPosition(0);
    if (size > 0) stream.CopyFrom(data, size);
}

void TVizeProjectItem::ReadModuleData(TStream& stream) {
    // Any current module is freed before reading, so a failed read leaves the item with no module.
    SetModule(nullptr);
    try {
        Byte count[4];
        stream.ReadBuffer(count, 4);
        const std::uint32_t size = count[0] | (count[1] << 8) | (count[2] << 16) | (std::uint32_t(count[3]) << 24);
        // Never trust the count beyond what the stream holds.
        if (static_cast<Int64>(size) > stream.Size() - stream.Position()) throw EReadError("Stream read error");
        TMemoryStream data;
        if (size > 0) data.CopyFrom(stream, size);
        data.SetPosition(0);
        // Without a loader hook the bytes are consumed but no module is set, and no error results.
        if (VizeHooks().ModuleLoader)
            SetModule(VizeHooks().ModuleLoader(data, this, dynamic_cast<TVizeProjectItem*>(Owner())));
    } catch (...) {
        // Every failure, including one thrown by the loader hook, is swallowed here and only marks
        // the item as needing compilation.
        SetCompileNeeded(true);
    }
}

void TVizeProjectItem::DefineModuleProperty(TVizeFiler& filer) {
    // The binary "Module" property is written only when HasModuleData is true; reading and writing
    // use the length-prefixed format above.
    filer.DefineBinaryProperty(
        "Module", [this](TStream& s) { ReadModuleData(s); }, [this](TStream& s) { WriteModuleData(s); },
        HasModuleData());
}

std::string TVizeProjectItem::QualifiedName() const {
    auto* ownerItem = dynamic_cast<TVizeProjectItem*>(Owner());
    // Top-level items, those owned by the project manager or by a non-item, keep their plain name.
    // Otherwise "Page1" owned by item "Rep" becomes "Rep_Page1".
    if (!ownerItem || dynamic_cast<TVizeProjectManager*>(ownerItem)) return Name();
    return ownerItem->Name() + "_" + Name();
}

// ------------------------------------------------------------ lists

TVizeClassRef TVizePersistentList::StaticClass() {
    // The list classes have no parent and no factory, so CreateItem cannot construct them by name.
    static const TVizeClass cls("TVizePersistentList", nullptr, nullptr, false);
    return &cls;
}

TVizeClassRef TVizeComponentList::StaticClass() {
    static const TVizeClass cls("TVizeComponentList", nullptr, nullptr, false);
    return &cls;
}

TPersistent* TVizePersistentList::CreateItem(const std::string& className, TComponent* owner) {
    TVizeClassRef cls = FindVizeClass(className);
    // An unknown or non-constructible class name gives null; only component classes are given the
    // owner.
    if (!cls || !cls->CanConstruct()) return nullptr;
    return cls->Construct(cls->IsComponent() ? owner : nullptr);
}

void TVizePersistentList::Clear() {
    std::vector<TPersistent*> items;
    // Swapping first means a destructor that reaches back into this list sees it empty.
    items.swap(items_);
    for (TPersistent* item : items) delete item;
}

void TVizeComponentList::Remove(TVizeComponent* c) {
    // Only the first occurrence is removed, and nothing is deleted.
    const auto it = std::find(items_.begin(), items_.end(), c);
    if (it != items_.end()) items_.erase(it);
}

void CopyComponentList(const TVizeComponentList& source, TVizeComponentList& dest) { dest.Assign(source); }

void TVizeMethodList::Remove(const TVizeMethod& method) {
    // Only the last matching entry is removed.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (*it == method) {
            items_.erase(std::next(it).base());
            return;
        }
    }
}

void TVizeMethodList::RemoveObject(const TObject* object) {
    // Unlike Remove, this drops every entry bound to the object.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [object](const TVizeMethod& m) { return m.Object == object; }),
                 items_.end());
}

bool TVizeMethodList::HasObject(const TObject* object) const {
    return std::any_of(items_.begin(), items_.end(), [object](const TVizeMethod& m) { return m.Object == object; });
}

void TVizeMethodList::Retarget(const TObject* oldObject, TObject* newObject) {
    for (auto& m : items_)
        if (m.Object == oldObject) m.Object = newObject;
}

void TVizeMethodList::Notify(TObject* sender, void* argument) const {
    // The copy also means that a listener removed during the pass is still called in that pass.
    const std::vector<TVizeMethod> copy = items_;  // a listener may change the list
    for (const auto& m : copy)
        if (m.Code) m.Code(m.Object, sender, argument);
}

void SaveAdjusted(TVizeComponent* control) {
    // A null control is ignored; RestoreAdjusted below does the same.
    if (control) control->SaveAdjustedState();
}

void RestoreAdjusted(TVizeComponent* control) {
    if (control) control->RestoreAdjustedState();
}

// ------------------------------------------------------------ registration

namespace {

struct RegistrationState {
    std::vector<TVizeRegistration> procs;
    // Keys are upper-case class names; each value holds the name as registered and its module.
    std::map<std::string, std::pair<std::string, std::string>> moduleOfClass;  // upper name -> (name, module)
};

std::unique_ptr<RegistrationState>& RegistrationStorage() {
    // Kept apart from Registration so FinalizeVizeRegistration can drop the state, and a later
    // call recreates it empty.
    static std::unique_ptr<RegistrationState> state;
    return state;
}

RegistrationState& Registration() {
    auto& state = RegistrationStorage();
    if (!state) state = std::make_unique<RegistrationState>();
    return *state;
}

int LastValidIndex(const std::vector<TVizeClassRef>& classes, int lastIndex) {
    // Clamps lastIndex to the last element: lastIndex 3 with two classes gives 1, and an empty
    // list gives -1, so the callers' loops run zero times.
    return std::min(lastIndex, static_cast<int>(classes.size()) - 1);
}

}  // namespace

void RegisterProc(const std::string& groupName, TVizeRegisterProc procedure) {
    // The procedure is only queued here; it runs when the queue returned by RegistrationList is
    // walked.
    Registration().procs.push_back({groupName, procedure});
}

const std::vector<TVizeRegistration>& RegistrationList() { return Registration().procs; }

void RegisterClasses(const std::string& groupName, const std::vector<TVizeClassRef>& classes, int lastIndex) {
    // A registration hook replaces the default registration entirely.
    if (VizeHooks().ClassRegistration) {
        VizeHooks().ClassRegistration(groupName, classes, lastIndex);
        return;
    }
    for (int i = 0; i <= LastValidIndex(classes, lastIndex); ++i) RegisterVizeClass(classes[i]);
}

void RegisterModuleClasses(const std::string& moduleName, const std::vector<TVizeClassRef>& classes,
                           int lastIndex) {
    auto& map = Registration().moduleOfClass;
    for (int i = 0; i <= LastValidIndex(classes, lastIndex); ++i) {
        if (!classes[i]) continue;
        // emplace keeps the first module recorded for a name, ignoring case; later registrations
        // of the same name change nothing. Null entries are skipped.
        map.emplace(UpperCase(classes[i]->Name()), std::make_pair(classes[i]->Name(), moduleName));
    }
}

void RegisterComponentGroup(const std::string& groupName, const std::string& caption,
                            const std::string& moduleName, const std::vector<TVizeClassRef>& classes,
                            int lastIndex) {
    // The palette hook sees the group first; class registration and the module mapping follow.
    if (VizeHooks().Palette) VizeHooks().Palette(groupName, caption, moduleName);
    RegisterClasses(groupName, classes, lastIndex);
    RegisterModuleClasses(moduleName, classes, lastIndex);
}

std::string ModuleOfClass(const std::string& className) {
    const auto& map = Registration().moduleOfClass;
    const auto it = map.find(UpperCase(className));
    // An unknown class gives an empty string.
    return it == map.end() ? std::string() : it->second.second;
}

std::string RegisteredClassName(TVizeClassRef cls) {
    const auto& map = Registration().moduleOfClass;
    // Walks up the parent chain and returns the registered spelling of the nearest registered
    // ancestor. TVizeDataObject is not mapped here, so it resolves through TVizeProjectItem, which
    // is.
    for (TVizeClassRef c = cls; c; c = c->Parent()) {
        const auto it = map.find(UpperCase(c->Name()));
        if (it != map.end()) return it->second.first;
    }
    return {};
}

void RegisterDisplayName(const std::string& caption, TVizeClassRef cls) {
    // The caption is passed through Trans before it reaches the hook.
    if (VizeHooks().DisplayName) VizeHooks().DisplayName(Trans(caption), cls);
}

void RegisterFunction(void* routine, const std::string& name, const std::string& moduleName) {
    if (VizeHooks().FunctionRegistration) VizeHooks().FunctionRegistration(routine, name, moduleName);
}

// Frees the queued procedures and the class-to-module map; any later registration call starts a
// fresh, empty state.
void FinalizeVizeRegistration() { RegistrationStorage().reset(); }

TVizeHooks& VizeHooks() {
    static TVizeHooks hooks;
    return hooks;
}

// While this is true, CallComponentAdded and CallComponentDeleted skip their hooks.
bool VizeHookReentry = false;

void CallComponentAdded(TVizeComponent* component) {
    if (VizeHooks().ComponentAdded && !VizeHookReentry) VizeHooks().ComponentAdded(component, VizeHookReentry);
}

void CallComponentDeleted(TVizeComponent* component) {
    if (VizeHooks().ComponentDeleted && !VizeHookReentry) VizeHooks().ComponentDeleted(component, VizeHookReentry);
}

TVizeDesignerLink& VizeDesigner() {
    static TVizeDesignerLink link;
    return link;
}

std::string MakeUniqueName(const std::string& baseName, const TComponent* owner, bool firstTryPlain) {
    // Without an owner no name is taken, so the first candidate is always returned.
    auto taken = [owner](const std::string& name) { return owner && owner->FindComponent(name) != nullptr; };
    std::string base = baseName;
    if (firstTryPlain) {
        std::string rest = baseName;
        char delimiter = 0;
        // baseName may have the form "plain|base": the part before '|' is tried alone first, and
        // the numbered names use the part after it. When the token did not end at '|', the
        // numbered names have no prefix.
        const std::string plain = NextToken(rest, delimiter, "|");
        if (!taken(plain)) return plain;
        base = delimiter == '|' ? rest : std::string();
    }
    for (int i = 1; i <= 9999; ++i) {
        const std::string name = base + std::to_string(i);
        if (!taken(name)) return name;
    }
    // After 9999 taken candidates, base plus "9999" is returned without checking it.
    return base + "9999";
}

// ------------------------------------------------------------ module start-up

namespace {

void RegisterVzClassClasses() {
    // TVizePage is registered under the "VZCL" group. All four classes are mapped to the "VzClass"
    // module, and lastIndex 3 covers them all.
    RegisterClasses("VZCL", {TVizePage::StaticClass()}, 0);
    RegisterModuleClasses("VzClass",
                          {TVizeComponent::StaticClass(), TVizeContainerComponent::StaticClass(),
                           TVizeProjectItem::StaticClass(), TVizePage::StaticClass()},
                          3);
}

}  // namespace

// Only queues the registration; the classes are registered when the queued procedures are run.
void InitializeVzClass() { RegisterProc("VZCL", RegisterVzClassClasses); }
