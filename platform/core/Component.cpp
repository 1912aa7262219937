#include "platform/core/Component.h"

#include <algorithm>

#include "platform/core/Actions.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAsciiKey(const std::string& s) {
    std::string key = s;
    for (char& ch : key) ch = LowerAscii(ch);
    return key;
}

bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Components mostly go in the reverse order of their coming (an owner frees
// the last one first), so the search starts at the end.
void EraseOne(std::vector<TComponent*>& list, TComponent* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}

// Lists of free-notification partners longer than this get a hashed index.
constexpr std::size_t kLinkIndexFrom = 32;

const bool g_componentPublished = [] {
    TPublished<TComponent>()
        .String("Name", &TComponent::Name, &TComponent::SetName)
        .Integer("Tag", &TComponent::Tag, &TComponent::SetTag);
    return true;
}();

}  // namespace

bool IsValidIdent(const std::string& name) {
    if (name.empty() || !IsIdentStart(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
    // Links made while this component was being torn down (by its owned
    // components, for instance) must not outlive it either.
    RemoveFreeNotifications();
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_) {
        owner_->ValidateRename(this, name_, name);
        auto& names = owner_->byName_;
        if (!name_.empty()) {
            auto it = names.find(LowerAsciiKey(name_));
            if (it != names.end() && it->second == this) names.erase(it);
        }
        if (!name.empty()) names[LowerAsciiKey(name)] = this;
    }
    name_ = name;
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) const {
    if (newName.empty() || SameAscii(currentName, newName)) return;
    TComponent* existing = FindComponent(newName);
    if (existing && existing != component)
        throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = byName_.find(LowerAsciiKey(name));
    return it == byName_.end() ? nullptr : it->second;
}

TComponent::TLinkList::TLinkList() = default;
TComponent::TLinkList::~TLinkList() = default;

std::size_t TComponent::TLinkList::Find(TComponent* c) const {
    // The last one linked is the usual one to go (pages freed last first).
    if (!items_.empty() && items_.back() == c) return items_.size() - 1;
    if (index_) {
        // The index may still hold a position an earlier removal left: it
        // counts only where the list agrees.
        auto it = index_->find(c);
        return it != index_->end() && it->second < items_.size() && items_[it->second] == c ? it->second
                                                                                             : items_.size();
    }
    for (std::size_t i = items_.size(); i > 0; --i)
        if (items_[i - 1] == c) return i - 1;
    return items_.size();
}

bool TComponent::TLinkList::Contains(TComponent* c) const { return Find(c) < items_.size(); }

void TComponent::TLinkList::Add(TComponent* c) {
    items_.push_back(c);
    ++live_;
    if (index_)
        (*index_)[c] = items_.size() - 1;
    else if (items_.size() > kLinkIndexFrom)
        Reindex();
}

void TComponent::TLinkList::Remove(TComponent* c) {
    std::size_t pos = Find(c);
    if (pos >= items_.size()) return;
    items_[pos] = nullptr;
    // The index entry is left to go stale (Find checks the list), so the
    // common removal touches no hash table; stale entries are swept out
    // when the index has grown to twice the list.
    --live_;
    while (!items_.empty() && !items_.back()) items_.pop_back();
    if (items_.size() > 2 * live_ + kLinkIndexFrom || (index_ && index_->size() > 2 * live_ + kLinkIndexFrom))
        Reindex();
}

void TComponent::TLinkList::Reindex() {
    std::erase(items_, nullptr);
    if (items_.size() <= kLinkIndexFrom) {
        index_.reset();
        return;
    }
    if (!index_) index_ = std::make_unique<std::unordered_map<TComponent*, std::size_t>>();
    index_->clear();
    for (std::size_t i = 0; i < items_.size(); ++i) (*index_)[items_[i]] = i;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->owner_ == this) return;
    for (const TComponent* c = this; c; c = c->owner_)
        if (c == component) throw EComponentError("A component cannot own itself or its owner");
    ValidateRename(component, std::string(), component->name_);
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    if (component->hearsOwner_) listeners_.push_back(component);
    if (!component->name_.empty()) byName_[LowerAsciiKey(component->name_)] = component;
    component->owner_ = this;
    if (state_.Contains(csDesigning)) component->SetDesigning(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this) return;
    Notification(component, opRemove);
    EraseOne(components_, component);
    if (component->hearsOwner_) EraseOne(listeners_, component);
    if (!component->name_.empty()) {
        auto it = byName_.find(LowerAsciiKey(component->name_));
        if (it != byName_.end() && it->second == component) byName_.erase(it);
    }
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Removing first tells the remaining components, so none of them
        // keeps a pointer to one that is gone.
        RemoveComponent(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (!freeNotifies_.Contains(component)) freeNotifies_.Add(component);
    if (!component->freeNotifies_.Contains(this)) component->freeNotifies_.Add(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (component) Unlink(component);
}

void TComponent::Unlink(TComponent* other) {
    freeNotifies_.Remove(other);
    other->freeNotifies_.Remove(this);
}

void TComponent::RemoveFreeNotifications() {
    while (!freeNotifies_.Empty()) {
        TComponent* other = freeNotifies_.Back();
        Unlink(other);
        // Components of the same owner that hear their owner learn of this
        // one's removal from it; telling them here as well would notify
        // them twice.
        if (owner_ && other->owner_ == owner_ && other->hearsOwner_) continue;
        other->Notification(this, opRemove);
    }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // The list may change while components react; walk it from the end and
    // re-clamp the position each step.
    std::size_t i = listeners_.size();
    while (i > 0) {
        --i;
        if (i >= listeners_.size()) {
            i = listeners_.size();
            continue;
        }
        listeners_[i]->Notification(component, operation);
    }
}

void TComponent::SetHearsOwnerNotifications(bool value) {
    if (value == hearsOwner_) return;
    hearsOwner_ = value;
    if (!owner_) return;
    if (value)
        owner_->listeners_.push_back(this);
    else
        EraseOne(owner_->listeners_, this);
}

void TComponent::Destroying() {
    if (state_.Contains(csDestroying)) return;
    state_.Include(csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    if (value)
        state_.Include(csDesigning);
    else
        state_.Exclude(csDesigning);
    if (setChildren)
        for (TComponent* c : components_) c->SetDesigning(value, true);
}

void TComponent::BeginLoading() {
    state_.Include(csLoading);
    state_.Include(csReading);
}

void TComponent::EndLoading() {
    state_.Exclude(csReading);
    Loaded();
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

bool TComponent::ExecuteAction(TBasicAction* action) { return action && action->ExecuteOn(this); }

bool TComponent::UpdateAction(TBasicAction* action) { return action && action->UpdateOn(this); }
