/*
 * Reads, writes and sizes the script type and identifier tables of a compiled module.
 * TBaseType::Read picks a subclass from a structure code, and each subclass reads its own body.
 * Type references travel as a module and number pair resolved through TTypeHelper; during a
 * TTypeManager read they are held back until the whole table is in. Sizes are derived lazily from
 * kinds, array dimensions and members, capped, and cached in Size or Instance, with a thread-local
 * depth guard stopping walks through types that refer to each other. TIDManager keeps identifiers
 * sorted case-insensitively and rejects duplicate names.
 */
#include "reportproject/VzLEType.h"

#include <algorithm>
#include <cctype>

#include "reportproject/VizeException.h"
#include "reportproject/VzLEBytes.h"
#include "reportproject/VzLEString.h"

namespace {

// Fallback value size for each value kind, indexed by Kind. The static_assert keeps the table
// exactly vkLastKind + 1 entries long, so every kind that passes the read check has a size.
constexpr std::int32_t kKindSize[] = {1, 1, 1, 2, 2, 4, 4, 8, 10, 8, 1, 4, 4, 0};
static_assert(sizeof(kKindSize) / sizeof(kKindSize[0]) == vkLastKind + 1);

// Sizes computed from a file are capped so a forged table cannot overflow.
constexpr std::int64_t kMaxValueSize = 0x1000000;

// Slot is the address of a type pointer inside an object being read. The vectors holding such
// pointers are resized before they are filled, and types are held through unique_ptr, so the
// addresses stay valid until the pending list is resolved.
struct PendingRef {
    TBaseType** Slot;
    std::uint32_t Module, Number;
};
// Type references read while a table is being read are resolved after the
// whole table is in, so a type may name one that follows it.
thread_local std::vector<PendingRef>* tPending = nullptr;

// The pair (0, 0) means no type and leaves the slot null. Any other pair is resolved at once, or
// queued when a type table is being read.
void ReadRef(TModuleReader& r, TTypeHelper& h, TBaseType*& slot) {
    const std::uint32_t m = r.Index();
    const std::uint32_t t = r.Index();
    slot = nullptr;
    if (m == 0 && t == 0) return;
    if (tPending)
        tPending->push_back({&slot, m, t});
    else
        slot = h.ResolveType(m, t);
}

// A null type is written as (0, 0), which ReadRef turns back into null.
void WriteRef(TModuleWriter& w, TTypeHelper& h, const TBaseType* type) {
    std::uint32_t m = 0, t = 0;
    if (type) h.TypeReference(type, m, t);
    w.Index(m);
    w.Index(t);
}

// Compares byte by byte through tolower, so only single-byte case folding applies. When one name
// is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
int CompareNameNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Types read from a file may refer to each other in a ring; walking such a
// ring stops with an error instead of exhausting the native stack.
thread_local int tDepth = 0;
// Each guarded call adds one level. Past 64 the counter is reset to 0 before raising, because a
// guard whose constructor throws never runs its destructor. The outer guards' destructors then
// stop decrementing at 0.
struct DepthGuard {
    DepthGuard() {
        if (++tDepth > 64) {
            tDepth = 0;
            RaiseVizeError("Script type refers to itself");
        }
    }
    ~DepthGuard() {
        if (tDepth > 0) --tDepth;
    }
};

// Negative sizes and sizes above the cap raise, so any value returned fits the int32 size fields.
std::int32_t CheckedSize(std::int64_t v) {
    if (v < 0 || v > kMaxValueSize) RaiseVizeError("Script type is too large");
    return std::int32_t(v);
}

}  // namespace

// TBaseType -----------------------------------------------------------------

std::unique_ptr<TBaseType> TBaseType::Read(TModuleReader& r, TTypeHelper& h) {
    // The header is a structure code byte, a 4-byte little-endian size and a kind byte. The kind
    // is checked before it can ever index kKindSize, and the size is checked before it is stored.
    // A size of 0 means it is derived later.
    const std::uint8_t code = r.Byte();
    const std::int32_t size = std::int32_t(r.LE(4));
    const std::uint8_t kind = r.Byte();
    if (kind > vkLastKind) RaiseVizeErrorFmt("Unknown value kind in type table (%s)", std::to_string(kind));
    std::unique_ptr<TBaseType> t;
    switch (code) {
    case scSimple: t = std::make_unique<TSimpleType>(kind); break;
    case scEnumerated: t = std::make_unique<TEnumeratedType>(kind); break;
    case scArray: t = std::make_unique<TArrayType>(kind); break;
    case scRecord: t = std::make_unique<TRecordType>(kind); break;
    case scFunc: t = std::make_unique<TFuncType>(kind); break;
    case scClass: t = std::make_unique<TClassType>(kind); break;
    default: RaiseVizeErrorFmt("Unknown type structure code (%s)", std::to_string(code));
    }
    if (size < 0 || size > kMaxValueSize) RaiseVizeError("Script type is too large");
    t->Size = size;
    t->ReadBody(r, h);
    return t;
}

// Size is written as it is stored. A lazily derived size therefore reaches the file only if
// ValueSize ran first; otherwise 0 is written and derived again on reading.
void TBaseType::Write(TModuleWriter& w, TTypeHelper& h) {
    w.Byte(Code);
    w.LE(std::uint32_t(Size), 4);
    w.Byte(Kind);
    WriteBody(w, h);
}

// A Size of 0 means not yet known. The kind's fallback size is cached in Size, so later calls
// return it directly.
std::int32_t TBaseType::ValueSize() {
    if (Size == 0) Size = kKindSize[Kind];
    return Size;
}

bool TBaseType::NeedsFinalization() { return Kind == vkString; }

// The 4-byte handle is copied out and the slot is zeroed before the release, so finalizing the
// same memory again finds a zeroed slot.
void TBaseType::Finalize(std::uint8_t* p) {
    if (Kind != vkString) return;
    TScriptString s;
    std::memcpy(&s, p, 4);
    std::memset(p, 0, 4);
    ScriptStrings::Release(s);
}

void TSimpleType::ReadBody(TModuleReader& r, TTypeHelper&) {
    LowBound = std::int32_t(r.LE(4));
    HighBound = std::int32_t(r.LE(4));
}
void TSimpleType::WriteBody(TModuleWriter& w, TTypeHelper&) {
    w.LE(std::uint32_t(LowBound), 4);
    w.LE(std::uint32_t(HighBound), 4);
}

void TEnumeratedType::ReadBody(TModuleReader& r, TTypeHelper&) { HighOrdinal = r.Byte(); }
void TEnumeratedType::WriteBody(TModuleWriter& w, TTypeHelper&) { w.Byte(HighOrdinal); }

// TArrayType ----------------------------------------------------------------

std::int64_t TArrayType::LowBound(int d) const {
    return d >= 0 && d < DimensionCount() ? Dimensions[std::size_t(d)].Low : 0;
}
std::int64_t TArrayType::HighBound(int d) const {
    return d >= 0 && d < DimensionCount() ? Dimensions[std::size_t(d)].High : 0;
}
// A dimension number out of range gives 0 for both bounds, so its Length is 1.
std::int64_t TArrayType::Length(int d) const { return HighBound(d) - LowBound(d) + 1; }

// Multiplies the element size by the length of each dimension, counting negative lengths as 0, and
// caches the product in Size. Example: 4-byte elements over [1..10] and [0..2] give 4*10*3 = 120.
// The loop stops once the product passes the cap, and CheckedSize then raises.
std::int32_t TArrayType::ValueSize() {
    if (Size != 0) return Size;
    DepthGuard guard;
    std::int64_t n = Element ? Element->ValueSize() : 0;
    for (int d = 0; d < DimensionCount(); ++d) {
        const std::int64_t len = std::max<std::int64_t>(Length(d), 0);
        n *= len;
        if (n > kMaxValueSize) break;
    }
    Size = CheckedSize(n);
    return Size;
}

// An array whose element type is the array itself counts as needing nothing, which ends that
// recursion at once.
bool TArrayType::NeedsFinalization() {
    DepthGuard guard;
    return Element && Element != this && Element->NeedsFinalization();
}

// Finalizes whole elements only. The loop stops when the next element would pass the total size,
// and a zero or negative element size returns before the loop starts.
void TArrayType::Finalize(std::uint8_t* p) {
    DepthGuard guard;
    if (!NeedsFinalization()) return;
    const std::int32_t step = Element->ValueSize();
    if (step <= 0) return;
    const std::int32_t total = ValueSize();
    for (std::int32_t off = 0; off + step <= total; off += step) Element->Finalize(p + off);
}

// Dimensions is resized before it is filled, so the IndexType slots queued by ReadRef keep their
// addresses.
void TArrayType::ReadBody(TModuleReader& r, TTypeHelper& h) {
    const std::uint32_t n = r.Count("array dimensions", 4);
    Dimensions.resize(n);
    for (auto& d : Dimensions) {
        d.Low = r.Index();
        d.High = r.Index();
        ReadRef(r, h, d.IndexType);
    }
    ReadRef(r, h, Element);
}

void TArrayType::WriteBody(TModuleWriter& w, TTypeHelper& h) {
    w.Index(std::uint32_t(Dimensions.size()));
    for (const auto& d : Dimensions) {
        w.Index(d.Low);
        w.Index(d.High);
        WriteRef(w, h, d.IndexType);
    }
    WriteRef(w, h, Element);
}

// Structures ----------------------------------------------------------------

TStructureType::TFound TStructureType::FindMember(const std::string& name) {
    // Members lie back to back from BaseOffset, so a member's offset is the sum of the sizes
    // before it, and Position is 1-based. Example: with BaseOffset 0 and members A (4 bytes) then
    // b, looking up "B" gives Position 2 and Offset 4. Members with no type, or typed as this
    // structure, add nothing to the offset.
    DepthGuard guard;
    TFound f;
    std::int64_t off = BaseOffset;
    for (std::size_t i = 0; i < Members.size(); ++i) {
        if (CompareNameNoCase(Members[i].Name, name) == 0) {
            f.Found = true;
            f.Position = int(i) + 1;
            f.Member = &Members[i];
            f.Offset = std::int32_t(off);
            return f;
        }
        const auto* t = Members[i].Type;
        off += t && t != this ? Members[i].Type->ValueSize() : 0;
    }
    return f;
}

bool TStructureType::NeedsFinalization() {
    DepthGuard guard;
    for (const auto& m : Members)
        if (m.Type && m.Type != this && m.Type->NeedsFinalization()) return true;
    return false;
}

// A class value is a reference, so nothing under it is released here. For records, each member
// that needs it is finalized at its running offset. The walk stops if a member would run past the
// total size.
void TStructureType::Finalize(std::uint8_t* p) {
    DepthGuard guard;
    if (Code == scClass) return;  // a class value is a reference; instances are not ours
    std::int64_t off = 0;
    const std::int32_t total = ValueSize();
    for (const auto& m : Members) {
        if (!m.Type || m.Type == this) continue;
        const std::int32_t sz = m.Type->ValueSize();
        if (off + sz > total) break;
        if (m.Type->NeedsFinalization()) m.Type->Finalize(p + off);
        off += sz;
    }
}

// For each member: name, code, type reference, then a visibility byte for codes from mcClass on, a
// byte that is read and dropped for methods, and read and write indices for properties. Members is
// resized first so that the queued type slots stay valid.
void TStructureType::ReadMembers(TModuleReader& r, TTypeHelper& h) {
    const std::uint32_t n = r.Count("members", 4);
    Members.resize(n);
    for (auto& m : Members) {
        m.Name = r.String();
        m.Code = r.Byte();
        if (m.Code > mcLastCode) RaiseVizeErrorFmt("Unknown member code (%s)", std::to_string(m.Code));
        m.Structure = this;
        ReadRef(r, h, m.Type);
        if (m.Code >= mcClass) m.Visibility = r.Byte();
        if (m.Code == mcMethod) r.Byte();
        if (m.Code == mcProperty) {
            m.ReadIndex = r.Index();
            m.WriteIndex = r.Index();
        }
    }
}

// Mirrors ReadMembers field for field; the byte that is dropped on reading a method is written as
// 0.
void TStructureType::WriteMembers(TModuleWriter& w, TTypeHelper& h) {
    w.Index(std::uint32_t(Members.size()));
    for (const auto& m : Members) {
        w.String(m.Name);
        w.Byte(m.Code);
        WriteRef(w, h, m.Type);
        if (m.Code >= mcClass) w.Byte(m.Visibility);
        if (m.Code == mcMethod) w.Byte(0);
        if (m.Code == mcProperty) {
            w.Index(m.ReadIndex);
            w.Index(m.WriteIndex);
        }
    }
}

// The sum of the member sizes with no padding, cached in Size. A member typed as this record
// itself contributes nothing.
std::int32_t TRecordType::ValueSize() {
    if (Size != 0) return Size;
    DepthGuard guard;
    std::int64_t n = 0;
    for (const auto& m : Members)
        if (m.Type && m.Type != this) n += m.Type->ValueSize();
    Size = CheckedSize(n);
    return Size;
}

// For each parameter: name, kind byte, type reference and two index values. The result type
// reference follows the last parameter.
void TFuncType::ReadBody(TModuleReader& r, TTypeHelper& h) {
    const std::uint32_t n = r.Count("parameters", 5);
    Params.resize(n);
    for (auto& p : Params) {
        p.Name = r.String();
        p.Kind = r.Byte();
        ReadRef(r, h, p.Type);
        p.Value1 = r.Index();
        p.Value2 = r.Index();
    }
    ReadRef(r, h, Result);
}

void TFuncType::WriteBody(TModuleWriter& w, TTypeHelper& h) {
    w.Index(std::uint32_t(Params.size()));
    for (const auto& p : Params) {
        w.String(p.Name);
        w.Byte(p.Kind);
        WriteRef(w, h, p.Type);
        w.Index(p.Value1);
        w.Index(p.Value2);
    }
    WriteRef(w, h, Result);
}

// An Instance of -1 means not yet computed. The walk goes up through the ancestors, adding their
// member sizes. A parent whose Instance is already known adds that value and ends the walk,
// because that value is taken to cover its own ancestors. The walk also ends on reaching this
// class again or after 1000 steps. The class's own members are added last, and the total is
// cached.
std::int32_t TClassType::InstanceSize() {
    if (Instance != -1) return Instance;
    DepthGuard guard;
    std::int64_t n = 0;
    // A forged chain of parents could loop; a class chain is never this deep.
    int depth = 0;
    for (TClassType* p = Parent(); p && depth < 1000; p = p->Parent(), ++depth) {
        if (p == this) break;
        if (p->Instance != -1) {
            n += p->Instance;
            break;
        }
        for (const auto& m : p->Members)
            if (m.Type && m.Type != p) n += m.Type->ValueSize();
    }
    for (const auto& m : Members)
        if (m.Type && m.Type != this) n += m.Type->ValueSize();
    Instance = CheckedSize(n);
    return Instance;
}

// Searches this class first and then each ancestor, so a name in a derived class hides the same
// name further up. Offset is measured from the BaseOffset of the class where the name was found.
// The walk stops on coming back to this class or after 1000 steps.
TStructureType::TFound TClassType::FindMember(const std::string& name) {
    int depth = 0;
    for (TClassType* c = this; c && depth < 1000; c = c->Parent(), ++depth) {
        TFound f = c->TStructureType::FindMember(name);
        if (f.Found) return f;
        if (c->Parent() == this) break;
    }
    return {};
}

void TClassType::ReadBody(TModuleReader& r, TTypeHelper& h) {
    ReadMembers(r, h);
    ReadRef(r, h, ParentType);
    ClassName = r.String();
    // Instance comes straight from the file, so InstanceSize returns it without recomputing unless
    // it equals -1.
    Instance = std::int32_t(r.Index());
}

// InstanceSize is called so that a class whose size was never computed still writes a real value.
void TClassType::WriteBody(TModuleWriter& w, TTypeHelper& h) {
    WriteMembers(w, h);
    WriteRef(w, h, ParentType);
    w.String(ClassName);
    w.Index(std::uint32_t(InstanceSize()));
}

// TTypeManager --------------------------------------------------------------

void TTypeManager::Read(TModuleReader& r, TTypeHelper& h) {
    // Clears first, then installs a thread-local pending list so that every ReadRef during the
    // loop queues its slot instead of resolving it. On failure the pointer is cleared before
    // rethrowing, so later reads do not queue into the destroyed local vector. Slots are resolved
    // only after every type has been added and numbered, which lets a type refer to one later in
    // the table.
    Clear();
    const std::uint32_t n = r.Count("types", 6);
    std::vector<PendingRef> pending;
    tPending = &pending;
    try {
        for (std::uint32_t i = 0; i < n; ++i) Add(TBaseType::Read(r, h));
    } catch (...) {
        tPending = nullptr;
        throw;
    }
    tPending = nullptr;
    for (const auto& p : pending) *p.Slot = h.ResolveType(p.Module, p.Number);
}

void TTypeManager::Write(TModuleWriter& w, TTypeHelper& h) {
    w.Index(std::uint32_t(types_.size()));
    for (const auto& t : types_) t->Write(w, h);
}

// Numbers are 1-based positions in the table. A type with no owner takes the manager's owner.
TBaseType* TTypeManager::Add(std::unique_ptr<TBaseType> type) {
    if (!type->Owner) type->Owner = Owner;
    type->Number = std::uint32_t(types_.size() + 1);
    types_.push_back(std::move(type));
    return types_.back().get();
}

// Destroys the types in the reverse order of their addition.
void TTypeManager::Clear() {
    while (!types_.empty()) types_.pop_back();
}

// TIDManager ----------------------------------------------------------------

bool TIDManager::Search(const std::string& name, std::size_t& pos) const {
    // Binary search over ids_, which is kept sorted by CompareNameNoCase. On a miss, pos ends at
    // the insertion point. Example: with names B and D, searching for C probes B (move right, pos
    // 1) and then D (move left, pos 1), returning false with pos 1.
    std::ptrdiff_t low = 0, high = std::ptrdiff_t(ids_.size()) - 1;
    pos = 0;
    while (low <= high) {
        const std::ptrdiff_t probe = (low + high) / 2;
        const int c = CompareNameNoCase(name, ids_[std::size_t(probe)]->Name);
        if (c == 0) {
            pos = std::size_t(probe);
            return true;
        }
        if (c < 0) {
            high = probe - 1;
            pos = std::size_t(probe);
        } else {
            low = probe + 1;
            pos = std::size_t(probe + 1);
        }
    }
    return false;
}

// A name equal to an existing one, ignoring case, is refused and the new identifier is destroyed
// with the argument. Otherwise it is inserted at the search position, which keeps the order
// sorted.
bool TIDManager::Add(std::unique_ptr<TBaseID> id) {
    std::size_t pos;
    if (Search(id->Name, pos)) return false;
    ids_.insert(ids_.begin() + std::ptrdiff_t(pos), std::move(id));
    return true;
}

TBaseID* TIDManager::Find(const std::string& name) {
    std::size_t pos;
    return Search(name, pos) ? ids_[pos].get() : nullptr;
}

void TIDManager::Clear() {
    while (!ids_.empty()) ids_.pop_back();
}

// For each identifier: code byte, name and type reference, then the fields for its code. Variables
// add an offset and a location, constants a length and that many bytes, functions and methods two
// indices, and operators one byte; type identifiers add nothing. The result of Add is not checked,
// so for a name repeated in the file only the first entry is kept.
void TIDManager::Read(TModuleReader& r, TTypeHelper& h) {
    Clear();
    const std::uint32_t n = r.Count("identifiers", 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t code = r.Byte();
        std::string name = r.String();
        std::unique_ptr<TBaseID> id;
        switch (code) {
        case idVar: id = std::make_unique<TVarID>(name); break;
        case idType: id = std::make_unique<TBaseID>(idType, name); break;
        case idConst: id = std::make_unique<TConstID>(name); break;
        case idFunc:
        case idMethod: id = std::make_unique<TFuncID>(code, name); break;
        case idOp: id = std::make_unique<TOpID>(name); break;
        default: RaiseVizeErrorFmt("Unknown identifier code (%s)", std::to_string(code));
        }
        ReadRef(r, h, id->Type);
        switch (code) {
        case idVar: {
            auto* v = static_cast<TVarID*>(id.get());
            v->Offset = r.Index();
            v->Location = r.Byte();
            break;
        }
        case idConst: {
            auto* c = static_cast<TConstID*>(id.get());
            r.Bytes(c->Data, r.Index());
            break;
        }
        case idFunc:
        case idMethod: {
            auto* f = static_cast<TFuncID*>(id.get());
            f->Entry = r.Index();
            f->Second = r.Index();
            break;
        }
        case idOp: static_cast<TOpID*>(id.get())->OpKind = r.Byte(); break;
        default: break;
        }
        Add(std::move(id));
    }
}

// Writes in the sorted order of ids_, not the order in which they were read, using the layout Read
// expects.
void TIDManager::Write(TModuleWriter& w, TTypeHelper& h) {
    w.Index(std::uint32_t(ids_.size()));
    for (const auto& id : ids_) {
        w.Byte(id->Code);
        w.String(id->Name);
        WriteRef(w, h, id->Type);
        switch (id->Code) {
        case idVar: {
            auto* v = static_cast<TVarID*>(id.get());
            w.Index(v->Offset);
            w.Byte(v->Location);
            break;
        }
        case idConst: {
            auto* c = static_cast<TConstID*>(id.get());
            w.Index(std::uint32_t(c->Data.size()));
            w.Bytes(c->Data);
            break;
        }
        case idFunc:
        case idMethod: {
            auto* f = static_cast<TFuncID*>(id.get());
            w.Index(f->Entry);
            w.Index(f->Second);
            break;
        }
        case idOp: w.Byte(static_cast<TOpID*>(id.get())->OpKind); break;
        default: break;
        }
    }
}
