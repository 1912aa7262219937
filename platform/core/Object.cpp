/*
 * Gives objects a readable class name and a fallback for assignment, and keeps one process-wide
 * registry of published properties keyed by std::type_index. DeclareClass links a class to its
 * parent and an instance test, and AddProperty adds or replaces a TPropInfo; both clear the cache
 * of resolved lists. Lookups resolve an object's dynamic type to its registered class or deepest
 * registered ancestor and merge properties from root to leaf, under the registry mutex. The Get
 * and Set functions find a property by name regardless of ASCII case, check its Kind and call its
 * accessors.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// Only A to Z are folded; other bytes must match exactly.
bool SameAsciiName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// __cxa_demangle returns a malloc'd buffer and status 0 on success; on failure the mangled text is
// returned unchanged, and std::free of a null pointer does nothing.
std::string Demangle(const char* mangled) {
    int status = 0;
    char* raw = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && raw) ? raw : mangled;
    std::free(raw);
    return name;
}

}  // namespace

std::string TObject::ClassName() const { return Demangle(typeid(*this).name()); }

// A non-null source is asked to write itself into this; the base AssignTo accepts nothing and
// raises the error in the destination's name, giving "Cannot assign a X to a Y", and a null source
// is reported as "nil".
void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    std::string sourceName = source ? source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

namespace {

// Parent counts only when HasParent is set; IsInstance lets objects of unregistered subclasses
// find this class, and an entry first made by AddProperty has no parent and no instance test.
struct ClassEntry {
    std::type_index Parent = typeid(void);
    bool HasParent = false;
    std::function<bool(const TObject&)> IsInstance;
    // unique_ptr keeps TPropInfo addresses stable for callers.
    std::vector<std::unique_ptr<TPropInfo>> Props;
};

struct Registry {
    std::mutex Lock;
    std::unordered_map<std::type_index, ClassEntry> Classes;
    // Resolved property lists per dynamic type; cleared on registration.
    std::unordered_map<std::type_index, std::vector<const TPropInfo*>> Cache;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

// Caller holds the lock.
std::vector<const TPropInfo*> ChainOf(Registry& r, std::type_index cls) {
    // Walks up through registered parents, stopping at a root, at a parent with no entry or after
    // 257 classes, which ends a parent cycle. Properties are then gathered from the root down:
    // Base with A and B and Derived redeclaring B and adding C give A, Derived's B, C. A cls with
    // no entry yields an empty list.
    std::vector<std::type_index> chain;
    std::type_index cur = cls;
    for (;;) {
        auto it = r.Classes.find(cur);
        if (it == r.Classes.end()) break;
        chain.push_back(cur);
        if (!it->second.HasParent || chain.size() > 256) break;
        cur = it->second.Parent;
    }
    std::vector<const TPropInfo*> list;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        for (const auto& p : r.Classes.at(*c).Props) {
            // A derived class may redeclare a base property; keep the
            // base's position and use the derived accessors.
            bool replaced = false;
            for (auto& existing : list) {
                if (SameAsciiName(existing->Name, p->Name)) {
                    existing = p.get();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) list.push_back(p.get());
        }
    }
    return list;
}

// Counts registered classes from cls to its root, so a root is 1 and a class with no entry 0, with
// a cap like ChainOf's.
std::size_t Depth(Registry& r, std::type_index cls) {
    std::size_t depth = 0;
    for (;;) {
        auto it = r.Classes.find(cls);
        if (it == r.Classes.end() || depth > 256) return depth;
        ++depth;
        if (!it->second.HasParent) return depth;
        cls = it->second.Parent;
    }
}

// The lock must be held; the returned reference into Cache lasts until a registration clears it.
// Every dynamic type is cached after its first lookup, even one resolved to typeid(void).
const std::vector<const TPropInfo*>& ListFor(const TObject& obj) {
    Registry& r = TheRegistry();
    std::type_index dyn = typeid(obj);
    auto cached = r.Cache.find(dyn);
    if (cached != r.Cache.end()) return cached->second;
    std::type_index best = typeid(void);
    if (r.Classes.count(dyn)) {
        best = dyn;
    } else {
        // Unregistered subclass: the deepest registered ancestor.
        std::size_t bestDepth = 0;
        // Ties in depth go to whichever class the unordered map yields first, since only a
        // strictly greater depth replaces best.
        for (const auto& [cls, entry] : r.Classes) {
            if (!entry.IsInstance || !entry.IsInstance(obj)) continue;
            std::size_t d = Depth(r, cls);
            if (d > bestDepth) {
                bestDepth = d;
                best = cls;
            }
        }
    }
    return r.Cache.emplace(dyn, ChainOf(r, best)).first->second;
}

const TPropInfo& Require(const TObject& obj, const std::string& name) {
    const TPropInfo* info = GetPropInfo(obj, name);
    if (!info) throw EPropertyError("Property " + name + " does not exist");
    return *info;
}

const char* KindName(TPropKind kind) {
    switch (kind) {
        case pkString: return "string";
        case pkInteger: return "integer";
        case pkBoolean: return "boolean";
        case pkFloat: return "floating-point";
        case pkEnumeration: return "enumeration";
        case pkBinary: return "binary";
    }
    return "unknown";
}

void KindError(const TPropInfo& info, const char* wanted) {
    throw EPropertyError("Property " + info.Name + " is a " + KindName(info.Kind) +
                         " property, not " + wanted);
}

void InvalidPropValue(const TPropInfo& info, const std::string& text) {
    throw EPropertyError("Invalid property value '" + text + "' for " + info.Name);
}

// Valid ordinals run from 0 to EnumNames.size() - 1.
void CheckEnumOrdinal(const TPropInfo& info, Int64 ordinal) {
    if (ordinal < 0 || ordinal >= static_cast<Int64>(info.EnumNames.size()))
        InvalidPropValue(info, std::to_string(ordinal));
}

}  // namespace

namespace published_detail {

// Declaring a class again replaces its parent and instance test but keeps properties already
// added.
void DeclareClass(std::type_index cls, std::type_index parent, bool hasParent,
                  std::function<bool(const TObject&)> isInstance) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.Lock);
    ClassEntry& e = r.Classes[cls];
    e.Parent = parent;
    e.HasParent = hasParent;
    e.IsInstance = std::move(isInstance);
    r.Cache.clear();
}

// A name already present, regardless of ASCII case, is overwritten in place, keeping its position
// and the address callers hold.
void AddProperty(std::type_index cls, TPropInfo info) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.Lock);
    auto& props = r.Classes[cls].Props;
    for (auto& p : props) {
        if (SameAsciiName(p->Name, info.Name)) {
            *p = std::move(info);
            r.Cache.clear();
            return;
        }
    }
    props.push_back(std::make_unique<TPropInfo>(std::move(info)));
    r.Cache.clear();
}

}  // namespace published_detail

std::vector<const TPropInfo*> GetPropList(const TObject& obj) {
    // The cached list is copied while the lock is held, so the caller's vector is not touched by
    // later cache clears.
    std::lock_guard<std::mutex> lock(TheRegistry().Lock);
    return ListFor(obj);
}

const TPropInfo* GetPropInfo(const TObject& obj, const std::string& name) {
    std::lock_guard<std::mutex> lock(TheRegistry().Lock);
    for (const TPropInfo* p : ListFor(obj))
        if (SameAsciiName(p->Name, name)) return p;
    return nullptr;
}

bool IsPublishedProp(const TObject& obj, const std::string& name) {
    return GetPropInfo(obj, name) != nullptr;
}

bool IsStoredProp(TObject& obj, const std::string& name) { return Require(obj, name).IsStored(obj); }

TPropValue GetPropValue(TObject& obj, const std::string& name) {
    return Require(obj, name).Get(obj);
}

// The value's alternative must match Kind with no conversion: string and binary take std::string,
// integer and enumeration Int64, boolean bool, float double, so an Int64 for a float property
// throws. Enumeration ordinals are range-checked before Set.
void SetPropValue(TObject& obj, const std::string& name, const TPropValue& value) {
    const TPropInfo& info = Require(obj, name);
    if (info.ReadOnly()) throw EPropertyError("Property " + info.Name + " is read-only");
    bool fits = false;
    switch (info.Kind) {
        case pkString:
        case pkBinary: fits = std::holds_alternative<std::string>(value); break;
        case pkInteger: fits = std::holds_alternative<Int64>(value); break;
        case pkEnumeration:
            fits = std::holds_alternative<Int64>(value);
            if (fits) CheckEnumOrdinal(info, std::get<Int64>(value));
            break;
        case pkBoolean: fits = std::holds_alternative<bool>(value); break;
        case pkFloat: fits = std::holds_alternative<double>(value); break;
    }
    if (!fits) throw EPropertyError("Value of the wrong type for property " + info.Name);
    info.Set(obj, value);
}

std::string GetStrProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkString) KindError(info, "string");
    // std::get throws std::bad_variant_access if Get returns a different alternative than Kind
    // implies.
    return std::get<std::string>(info.Get(obj));
}

void SetStrProp(TObject& obj, const std::string& name, const std::string& value) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkString) KindError(info, "string");
    SetPropValue(obj, name, value);
}

Int64 GetOrdProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    TPropValue v = info.Get(obj);
    if (info.Kind == pkInteger || info.Kind == pkEnumeration) return std::get<Int64>(v);
    // Booleans read as 0 or 1.
    if (info.Kind == pkBoolean) return std::get<bool>(v) ? 1 : 0;
    KindError(info, "ordinal");
    // KindError always throws; this return only completes the function.
    return 0;
}

void SetOrdProp(TObject& obj, const std::string& name, Int64 value) {
    const TPropInfo& info = Require(obj, name);
    // For booleans any nonzero value is true; an enumeration ordinal outside the names is rejected
    // inside SetPropValue.
    if (info.Kind == pkInteger || info.Kind == pkEnumeration)
        SetPropValue(obj, name, value);
    else if (info.Kind == pkBoolean)
        SetPropValue(obj, name, value != 0);
    else
        KindError(info, "ordinal");
}

bool GetBoolProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkBoolean) KindError(info, "boolean");
    return std::get<bool>(info.Get(obj));
}

void SetBoolProp(TObject& obj, const std::string& name, bool value) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkBoolean) KindError(info, "boolean");
    SetPropValue(obj, name, value);
}

double GetFloatProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkFloat) KindError(info, "floating-point");
    return std::get<double>(info.Get(obj));
}

void SetFloatProp(TObject& obj, const std::string& name, double value) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkFloat) KindError(info, "floating-point");
    SetPropValue(obj, name, value);
}

std::string GetEnumProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkEnumeration) KindError(info, "enumeration");
    Int64 ordinal = std::get<Int64>(info.Get(obj));
    // An ordinal with no name comes back as its decimal text instead of throwing.
    if (ordinal < 0 || ordinal >= static_cast<Int64>(info.EnumNames.size()))
        return std::to_string(ordinal);
    return info.EnumNames[static_cast<std::size_t>(ordinal)];
}

void SetEnumProp(TObject& obj, const std::string& name, const std::string& value) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkEnumeration) KindError(info, "enumeration");
    // The first name that matches regardless of ASCII case gives its index as the ordinal.
    for (std::size_t i = 0; i < info.EnumNames.size(); ++i) {
        if (SameAsciiName(info.EnumNames[i], value)) {
            SetPropValue(obj, name, static_cast<Int64>(i));
            return;
        }
    }
    InvalidPropValue(info, value);
}

std::string GetBinaryProp(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkBinary) KindError(info, "binary");
    return std::get<std::string>(info.Get(obj));
}

void SetBinaryProp(TObject& obj, const std::string& name, const std::string& bytes) {
    const TPropInfo& info = Require(obj, name);
    if (info.Kind != pkBinary) KindError(info, "binary");
    SetPropValue(obj, name, bytes);
}

std::string GetPropText(TObject& obj, const std::string& name) {
    const TPropInfo& info = Require(obj, name);
    // Each case goes through its typed getter, which checks the kind again.
    switch (info.Kind) {
        case pkString: return GetStrProp(obj, name);
        case pkInteger: return std::to_string(GetOrdProp(obj, name));
        case pkBoolean: return GetBoolProp(obj, name) ? "True" : "False";
        case pkEnumeration: return GetEnumProp(obj, name);
        case pkBinary: {
            // Two uppercase hex digits per byte, high half first: bytes 0x0A and 0xFF give "0AFF",
            // and no bytes give "".
            static const char digits[] = "0123456789ABCDEF";
            const std::string bytes = GetBinaryProp(obj, name);
            std::string text;
            text.reserve(bytes.size() * 2);
            for (unsigned char b : bytes) {
                text += digits[b >> 4];
                text += digits[b & 15];
            }
            return text;
        }
        case pkFloat: {
            char buf[64];
            // to_chars without a format writes the shortest text that reads back to the same
            // double.
            auto res = std::to_chars(buf, buf + sizeof buf, GetFloatProp(obj, name));
            return std::string(buf, res.ptr);
        }
    }
    return {};
}

void SetPropText(TObject& obj, const std::string& name, const std::string& text) {
    const TPropInfo& info = Require(obj, name);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    switch (info.Kind) {
        case pkString: SetStrProp(obj, name, text); return;
        case pkEnumeration: SetEnumProp(obj, name, text); return;
        case pkBinary: {
            auto nibble = [](char c) {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                return -1;
            };
            std::string bytes;
            int high = -1;
            // Whitespace is skipped anywhere, and hex digits of either case pair up high first:
            // "0a ff" gives bytes 0x0A and 0xFF; any other character or an odd digit count throws
            // with the whole text.
            for (char c : text) {
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
                const int n = nibble(c);
                if (n < 0) InvalidPropValue(info, text);
                if (high < 0) {
                    high = n;
                } else {
                    bytes += static_cast<char>(high << 4 | n);
                    high = -1;
                }
            }
            if (high >= 0) InvalidPropValue(info, text);
            SetBinaryProp(obj, name, bytes);
            return;
        }
        case pkBoolean:
            // Only "True" or "False" in any ASCII case; "1" and "0" are rejected.
            if (SameAsciiName(text, "True"))
                SetBoolProp(obj, name, true);
            else if (SameAsciiName(text, "False"))
                SetBoolProp(obj, name, false);
            else
                InvalidPropValue(info, text);
            return;
        case pkInteger: {
            Int64 v = 0;
            // from_chars reads base 10 with an optional '-' but no '+' or blanks, and must use the
            // whole text; an out-of-range number sets ec and is rejected.
            auto res = std::from_chars(first, last, v);
            if (text.empty() || res.ec != std::errc() || res.ptr != last) InvalidPropValue(info, text);
            SetOrdProp(obj, name, v);
            return;
        }
        case pkFloat: {
            double v = 0;
            // The same rules hold for doubles, and from_chars also accepts inf and nan spellings.
            auto res = std::from_chars(first, last, v);
            if (text.empty() || res.ec != std::errc() || res.ptr != last) InvalidPropValue(info, text);
            SetFloatProp(obj, name, v);
            return;
        }
    }
}
