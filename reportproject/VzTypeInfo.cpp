/*
 * Implements the class information lookups and the name registry of the project component family.
 * Property lookups walk the parent chain, where a class's own property hides an ancestor's of the
 * same name. The registry is one map keyed by the upper-cased name, holding both class names and
 * aliases.
 */
#include "reportproject/VzTypeInfo.h"

#include <map>

#include "platform/core/Strings.h"

TVizeClass::TVizeClass(std::string name, TVizeClassRef parent, std::function<TPersistent*(TComponent*)> construct,
                       bool isComponent)
    : name_(std::move(name)), parent_(parent), construct_(std::move(construct)), isComponent_(isComponent) {}

bool TVizeClass::InheritsFrom(TVizeClassRef other) const {
    // The chain starts with the class itself, so a class counts as inheriting from itself.
    for (TVizeClassRef c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}

std::vector<const TVizePropInfo*> TVizeClass::PropList() const {
    std::vector<const TVizePropInfo*> list = parent_ ? parent_->PropList() : std::vector<const TVizePropInfo*>{};
    for (const auto& p : props_) {
        bool replaced = false;
        for (auto& q : list) {
            if (SameText(q->Name, p.Name)) {
                // An own property with an ancestor's name, matched ignoring case, takes that
                // entry's place instead of being appended.
                q = &p;
                replaced = true;
                break;
            }
        }
        if (!replaced) list.push_back(&p);
    }
    return list;
}

const TVizePropInfo* TVizeClass::FindProp(const std::string& name) const {
    for (TVizeClassRef c = this; c; c = c->parent_)
        for (const auto& p : c->props_)
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

void TVizeClass::AddProp(TVizePropInfo info) {
    for (auto& p : props_) {
        if (SameText(p.Name, info.Name)) {
            // A duplicate name replaces the earlier description in place.
            p = std::move(info);
            return;
        }
    }
    props_.push_back(std::move(info));
}

namespace {

std::map<std::string, TVizeClassRef>& ClassRegistry() {
    static std::map<std::string, TVizeClassRef> registry;
    return registry;
}

}  // namespace

void RegisterVizeClass(TVizeClassRef cls) {
    // A later class of the same name replaces the earlier one.
    if (cls) ClassRegistry()[UpperCase(cls->Name())] = cls;
}

void RegisterVizeClassAlias(const std::string& alias, TVizeClassRef cls) {
    if (cls && !alias.empty()) ClassRegistry()[UpperCase(alias)] = cls;
}

TVizeClassRef FindVizeClass(const std::string& name) {
    const auto it = ClassRegistry().find(UpperCase(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

void UnregisterVizeClass(TVizeClassRef cls) {
    if (!cls) return;
    const auto it = ClassRegistry().find(UpperCase(cls->Name()));
    // Only the class's own name is removed, and only if it still maps to this class; aliases stay.
    if (it != ClassRegistry().end() && it->second == cls) ClassRegistry().erase(it);
}

std::vector<TVizeClassRef> RegisteredVizeClasses() {
    std::vector<TVizeClassRef> classes;
    for (const auto& [key, cls] : ClassRegistry())
        if (key == UpperCase(cls->Name())) classes.push_back(cls);
    return classes;
}

TVizeClassRef TVizePersistent::StaticClass() {
    // The root of the family: no parent, no constructor, not a component.
    static const TVizeClass cls("TVizePersistent", nullptr, nullptr, false);
    return &cls;
}
