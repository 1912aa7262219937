/*
 * Runs compiled report script byte code and keeps a process-wide registry of the native functions
 * that code calls. Natives are registered under uppercased module and function names and numbered
 * from 1, and BindModule writes those numbers into a module's code before it runs.
 * TRCPURunner::Run starts a module at its entry offset on a fresh stack, or resumes a suspend
 * state, then fetches one opcode at a time and dispatches it through Impl::Step, which hands
 * native calls to Call and operators, conversions and compound assignments to Binary. The loop
 * ends on a halt, on a return from the outermost frame, or on a suspension. Every memory access
 * uses a 32-bit address whose top byte selects a region (stack, each module's data and code, host
 * blocks) and whose low 24 bits give a bounds-checked offset; any fault throws EReportPrinter.
 */
#include "reportproject/VzLERun.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "report/ReportDefs.h"
#include "reportproject/VzLEModule.h"
#include "reportproject/VzLEString.h"
#include "reportproject/VzStream.h"

// LoadExt and StoreExt copy exactly 10 bytes, which holds the whole long double only when it is
// the 64-bit-mantissa extended format.
static_assert(LDBL_MANT_DIG == 64, "the extended kind is stored as the x87 80-bit format");

namespace {

// Opcodes named where the dispatch needs a name; the rest are numbered
// groups documented at their cases.
enum : std::uint8_t {
    // Run skips opNop itself and never passes it to Step; opNop2 is the no-op that reaches Step.
    opNop = 136, opHalt = 137, opConcat = 138, opTest = 139, opSuspend = 140, opNop2 = 141,
};

// Args has one cell more than this, so a string-result call can append its destination address
// after a full list.
constexpr int kArgCells = 256;
// An address is region << 24 | offset. For example, offset 0x10 in region 3 is 0x03000010.
constexpr std::uint32_t kRegionShift = 24;
constexpr std::uint32_t kOffsetMask = (1u << kRegionShift) - 1;
// Region numbers must fit in the top 8 bits; region 0 stays empty, so address 0 never resolves and
// works as a null address.
constexpr std::uint32_t kMaxRegions = 255;
constexpr std::uint32_t kStackRegion = 1;

// Every runtime fault goes through here, so scripts see one exception type with translated text.
[[noreturn]] void FailRun(const std::string& text) { throw EReportPrinter(Trans(text)); }

// Only the low byte is printed; it is used for opcodes and result kinds in error messages.
std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

std::string Hex8(std::uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// Registry keys are uppercased so lookups ignore case. Each char goes through unsigned char
// because toupper is undefined for negative values.
std::string UpperName(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct NativeRegistry {
    // Numbers start at 1 so that 0 can mean unbound. Unregistering nulls the slot rather than
    // erasing it, so every other number stays valid.
    std::vector<TNativeEntry> Entries;  // number n is Entries[n-1]
    // Maps the uppercased module name to its uppercased function names, and each name to its
    // number in Entries.
    std::map<std::string, std::map<std::string, std::uint32_t>> Modules;
};
NativeRegistry& Natives() {
    // A function-local static is built on first use and shared by every runner in the process.
    static NativeRegistry r;
    return r;
}

// Even codes are non-negative and odd codes negative: 0→0, 1→-1, 2→1, 3→-2, 4→2.
std::int32_t ZigZag(std::uint32_t v) { return (v & 1) ? -std::int32_t((v + 1) / 2) : std::int32_t(v / 2); }

long double LoadExt(const std::uint8_t* p) {
    // The value starts zeroed, so any padding bytes past the 10 copied ones are zero.
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}
void StoreExt(std::uint8_t* p, long double v) { std::memcpy(p, &v, 10); }

// memcpy lets script memory hold values at any alignment; byte order is the host's.
template <class T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> void Store(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// Byte code may move zero bytes; an empty region has no base address, and
// the C library's copy must not be handed a null pointer even for no bytes.
void MoveBytes(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n) {
    if (n != 0) std::memmove(dst, src, n);
}

// Floating results are checked so a fault stops the script like the
// processor's exception would.
long double CheckFloat(long double r, long double a, long double b) {
    // Only a non-finite result from finite operands is a fault. NaN or infinite inputs pass
    // through unchanged, while 1e3000L * 1e3000L overflows the extended range and fails as an
    // overflow.
    if (!std::isfinite(r) && std::isfinite(a) && std::isfinite(b))
        FailRun(std::isnan(r) ? "Invalid floating point operation" : "Floating point overflow");
    return r;
}

std::int64_t ToInt64(long double v) {
    // Rounds with the current rounding mode, which by default takes ties to even (2.5 becomes 2).
    // NaN fails both comparisons and is reported as an overflow.
    const long double r = std::nearbyint(v);
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) FailRun("Floating point overflow");
    return std::int64_t(r);
}

}  // namespace

// Registry ------------------------------------------------------------------

void RegisterNative(TNativeEntry entry, const std::string& function, const std::string& module) {
    // A duplicate module and function pair is ignored, so the first entry wins and keeps its
    // number. Otherwise the new number is the vector size after the push, so the first native ever
    // registered gets 1.
    auto& r = Natives();
    auto& fns = r.Modules[UpperName(module)];
    if (fns.count(UpperName(function))) return;
    r.Entries.push_back(entry);
    fns[UpperName(function)] = std::uint32_t(r.Entries.size());
}

// The slot is nulled, not removed. Numbers are never reused, and code already bound to this number
// fails with "Native function is not bound" when it calls it. Re-registering the same name appends
// a new number.
void UnregisterNative(const std::string& function, const std::string& module) {
    auto& r = Natives();
    const auto m = r.Modules.find(UpperName(module));
    if (m == r.Modules.end()) return;
    const auto f = m->second.find(UpperName(function));
    if (f == m->second.end()) return;
    r.Entries[f->second - 1] = nullptr;
    m->second.erase(f);
    if (m->second.empty()) r.Modules.erase(m);
}

// Must run before the module executes its native calls, because Call reads the function number
// from the 4 code bytes patched here. Names the module cannot place, or whose slot would run past
// the code, are skipped.
void BindModule(TRCPUModule& module) {
    const auto m = Natives().Modules.find(UpperName(module.ModuleName));
    if (m == Natives().Modules.end()) return;
    for (const auto& [name, number] : m->second) {
        std::uint32_t offset;
        if (module.FindNativeSlot(name, offset) && std::uint64_t(offset) + 4 <= module.Code.size())
            Store<std::uint32_t>(&module.Code[offset], number);
    }
}

TNativeEntry NativeByNumber(std::uint32_t number) {
    const auto& e = Natives().Entries;
    // Returns null both for unknown numbers (including 0) and for unregistered slots.
    return number >= 1 && number <= e.size() ? e[number - 1] : nullptr;
}

// The machine -----------------------------------------------------------------

struct TRCPURunner::Impl {
    // A region stores a raw base pointer, so the block must not move or shrink while the runner
    // can reach it.
    struct Region {
        std::uint8_t* Base = nullptr;
        std::uint32_t Size = 0;
    };
    // Region 1 is the stack; every module the run meets gets a data and a
    // code region on first use.
    std::vector<Region> Regions{Region{}, Region{}};
    // The data and code regions are pushed together, so the code region is always the data index
    // plus one.
    std::map<const TRCPUModule*, std::uint32_t> DataRegion;  // code is DataRegion + 1

    // The stack grows down from StackLimit toward 0. StackTop and FrameBase are byte offsets into
    // Stack, and CodeOffset indexes the current module's code.
    std::int32_t StackTop = 0, FrameBase = 0, CodeOffset = 0, StackLimit = 0;
    TRCPUModule* Module = nullptr;
    std::unique_ptr<std::uint8_t[]> Stack;
    std::uint8_t* Data = nullptr;
    const std::uint8_t* CodeP = nullptr;
    std::uint32_t CodeSize = 0;
    std::uint32_t DataReg = 0;
    // Set by opTest and read by the conditional jumps 25–30: negative, zero or positive.
    std::int8_t Flag = 0;
    bool Done = false;
    // Filled only by opSuspend; Run moves it out to its caller.
    std::unique_ptr<TRCPUSuspendState> Suspended;
    TRCPURunner* Owner = nullptr;

    std::uint32_t Args[kArgCells + 1];
    int ArgCount = 0;
    std::uint64_t Executed = 0;

    // Each module gets its regions once per runner. The size test caps the table at 255 entries,
    // so 253 existing entries still admit the last two, indices 253 and 254.
    std::uint32_t RegionsOf(TRCPUModule* m) {
        const auto it = DataRegion.find(m);
        if (it != DataRegion.end()) return it->second;
        if (Regions.size() + 2 > kMaxRegions) FailRun("Too many modules in one script run");
        // Offsets are 24 bits: a larger block could not be addressed whole.
        if (m->DataSize > kOffsetMask || m->Code.size() > kOffsetMask) FailRun("Module code or data block is too large");
        const std::uint32_t r = std::uint32_t(Regions.size());
        Regions.push_back({m->DataBlock(), m->DataSize});
        Regions.push_back({m->Code.data(), std::uint32_t(m->Code.size())});
        DataRegion[m] = r;
        return r;
    }

    void Switch(TRCPUModule* m) {
        // Fails on a null module, which covers returns to a stale handle.
        if (!m) FailRun("Invalid module reference");
        Module = m;
        DataReg = RegionsOf(m);
        // Data and CodeP cache the current module's bases, so operand decoding needs no lookups.
        Data = Regions[DataReg].Base;
        CodeP = m->Code.data();
        CodeSize = std::uint32_t(m->Code.size());
    }

    TRCPUModule* Imported(std::uint32_t number) {
        // The number is resolved through the current module's import list, so the same number can
        // name different modules in different callers.
        TRCPUModule* m = Module->ModuleByNumber(number);
        if (!m) FailRun("Module number " + std::to_string(number) + " is not imported");
        return m;
    }

    static std::uint32_t Address(std::uint32_t region, std::int64_t offset, std::uint32_t size) {
        // An offset equal to the size is allowed, so an end address such as an empty stack top can
        // be formed. For region 2 of size 16, offset 16 gives 0x02000010, but Mem(..., 4) on it
        // then fails.
        if (offset < 0 || offset > std::int64_t(size)) FailRun("Invalid address");
        return (region << kRegionShift) | std::uint32_t(offset);
    }

    std::uint8_t* Mem(std::uint32_t address, std::uint32_t n) {
        const std::uint32_t r = address >> kRegionShift;
        const std::uint32_t off = address & kOffsetMask;
        // Checks every access, including its length. A zero-length access at the very end passes
        // and returns a pointer one past the data.
        if (r == 0 || r >= Regions.size() || std::uint64_t(off) + n > Regions[r].Size)
            FailRun("Invalid address (" + Hex8(address) + ")");
        return Regions[r].Base + off;
    }

    // Code reading -------------------------------------------------------
    std::uint8_t Fetch() {
        // Every code byte is bounds-checked, so a jump outside the code fails on its next fetch
        // instead of reading stray memory.
        if (CodeOffset < 0 || std::uint32_t(CodeOffset) >= CodeSize) FailRun("Code offset out of range");
        return CodeP[CodeOffset++];
    }
    std::uint32_t Index() {
        // Variable-length operands are decoded by DecodeVizeIndex, which pulls each byte through
        // Fetch and so through its bounds check.
        return DecodeVizeIndex([this] { return Fetch(); });
    }
    std::int32_t Signed() { return ZigZag(Index()); }
    // Fixed width, least significant byte first. Native numbers patched in place by BindModule
    // need a slot of known size.
    std::uint32_t Raw4() {
        std::uint32_t v = Fetch();
        v |= std::uint32_t(Fetch()) << 8;
        v |= std::uint32_t(Fetch()) << 16;
        return v | (std::uint32_t(Fetch()) << 24);
    }
    std::uint32_t Addr() {
        // The top 2 bits pick the mode and the low 6 bits give a value, with 63 meaning the value
        // follows as an Index. Modes: 0 is frame-relative and signed, 1 is stack-top-relative and
        // signed, 2 is an offset in the current module's data, and 3 is an imported module number
        // followed by an offset in that module's data. For example, 0x05 is FrameBase−3 and 0x86
        // is data offset 6.
        const std::uint8_t a = Fetch();
        std::uint32_t v = a & 0x3F;
        if (v == 63) v = Index();
        switch (a >> 6) {
        case 0: return Address(kStackRegion, std::int64_t(FrameBase) + ZigZag(v), std::uint32_t(StackLimit));
        case 1: return Address(kStackRegion, std::int64_t(StackTop) + ZigZag(v), std::uint32_t(StackLimit));
        case 2: return Address(DataReg, v, Regions[DataReg].Size);
        default: {
            const std::uint32_t r = RegionsOf(Imported(v));
            return Address(r, Index(), Regions[r].Size);
        }
        }
    }
    // The address of code offset off of the current module.
    std::uint32_t CodeAddress(std::int64_t off) { return Address(DataReg + 1, off, CodeSize); }

    // Stack -----------------------------------------------------------------
    std::uint8_t* PushBytes(std::uint32_t n) {
        // The stack grows downward: with StackTop 8, pushing 4 bytes leaves StackTop at 4. Going
        // below 0 fails.
        if (std::int64_t(StackTop) - n < 0) FailRun("Stack Overflow");
        StackTop -= std::int32_t(n);
        return Stack.get() + StackTop;
    }
    void PopBytes(std::uint32_t n) {
        // StackTop may never rise above StackLimit, the bottom of the stack.
        if (std::int64_t(StackTop) + n > StackLimit) FailRun("Stack Underflow");
        StackTop += std::int32_t(n);
    }
    void Push(std::uint32_t v) { Store(PushBytes(4), v); }
    std::uint32_t Pop() {
        if (std::int64_t(StackTop) + 4 > StackLimit) FailRun("Stack Underflow");
        const std::uint32_t v = Load<std::uint32_t>(Stack.get() + StackTop);
        StackTop += 4;
        return v;
    }

    // Strings -----------------------------------------------------------------
    TScriptString& StrAt(std::uint32_t address) {
        // Returns a reference into region memory, which is only valid while that region is
        // unchanged.
        return *reinterpret_cast<TScriptString*>(Mem(address, 4));
    }
    void SetStr(std::uint32_t address, TScriptString s) {
        // The handle is copied in and out with memcpy because the cell may be unaligned.
        // ScriptStrings::Assign replaces the old handle with s in the local copy.
        TScriptString cur = Load<TScriptString>(Mem(address, 4));
        ScriptStrings::Assign(cur, s);
        Store(Mem(address, 4), cur);
    }
    void SetText(std::uint32_t address, const std::string& text) {
        // The temporary handle is released on both paths, so a bad address still leaves no extra
        // hold on it.
        const TScriptString s = ScriptStrings::Make(text);
        try {
            SetStr(address, s);
        } catch (...) {
            ScriptStrings::Release(s);
            throw;
        }
        ScriptStrings::Release(s);
    }
    const std::string& TextAt(std::uint32_t address) { return ScriptStrings::Text(Load<TScriptString>(Mem(address, 4))); }
    // Zero-terminated text inside n inline code bytes.
    std::string Inline(std::uint32_t start, std::uint32_t n) {
        // Reads up to n bytes and stops at the first zero byte, so with n = 6 and bytes "AB\0..."
        // the result is "AB".
        if (std::uint64_t(start) + n > CodeSize) FailRun("Code offset out of range");
        const char* p = reinterpret_cast<const char*>(CodeP + start);
        return std::string(p, strnlen(p, n));
    }

    void AddArg(std::uint32_t v) {
        // Cells gather here across opcodes 17 and 18 until Call consumes them.
        if (ArgCount >= kArgCells) FailRun("Too many arguments for a native call");
        Args[ArgCount++] = v;
    }

    void Call(std::uint8_t op);
    void Step(std::uint8_t op);
    void Binary(std::uint8_t op);
};

// One instruction; the dispatch tests opcode 136 before this.
void TRCPURunner::Impl::Step(std::uint8_t op) {
    switch (op) {
    // Stack, data and strings
    case 1: Push(Addr()); break;
    // Opcode 2 slips the address in under the current top, keeping the top value above it.
    case 2: { const std::uint32_t x = Pop(); Push(Addr()); Push(x); break; }
    // Opcode 3 pushes the 4-byte value stored at the operand.
    case 3: { const std::uint32_t a = Addr(); Push(Load<std::uint32_t>(Mem(a, 4))); break; }
    case 4: {
        const std::uint32_t n = Index();
        const std::uint8_t* src = Mem(Addr(), n);
        // The source may be stack memory the push is about to overwrite, so it is copied out
        // first.
        std::vector<std::uint8_t> tmp(src, src + n);  // src may lie in the part the push overwrites
        std::uint8_t* dst = PushBytes(n);
        if (n) std::memcpy(dst, tmp.data(), n);
        break;
    }
    // Opcode 5 pushes the code address of n inline bytes and steps past them, so the data is never
    // executed.
    case 5: {
        const std::uint32_t n = Index();
        const std::uint32_t at = CodeAddress(CodeOffset);
        if (std::uint64_t(CodeOffset) + n > CodeSize) FailRun("Code offset out of range");
        Push(at);
        CodeOffset += std::int32_t(n);
        break;
    }
    // Opcodes 6 and 7 set the operand's string cell from n inline bytes, push its address and skip
    // the bytes. Opcode 7 first pops the top value and pushes it back above the address.
    case 6:
    case 7: {
        std::uint32_t x = 0;
        if (op == 7) x = Pop();
        const std::uint32_t n = Index();
        const std::uint32_t a = Addr();
        const std::string text = Inline(std::uint32_t(CodeOffset), n);
        SetText(a, text);
        Push(a);
        CodeOffset += std::int32_t(n);
        if (op == 7) Push(x);
        break;
    }
    case 8: Push(0); break;
    case 9: PopBytes(Index()); break;
    // Frame entry: the caller's FrameBase is saved, FrameBase then points at that saved cell, and
    // n zeroed bytes are reserved for locals at negative offsets. Returns 19 and 20 undo exactly
    // this.
    case 10: {
        const std::uint32_t n = Index();
        Push(std::uint32_t(FrameBase));
        FrameBase = StackTop;
        if (std::uint8_t* frame = PushBytes(n); n != 0) std::memset(frame, 0, n);
        break;
    }
    // Opcode 11: the first operand is a cell holding an address, and n bytes are copied from there
    // into the second operand.
    case 11: {
        const std::uint32_t n = Index();
        const std::uint32_t a1 = Addr();
        const std::uint32_t a2 = Addr();
        const std::uint8_t* src = Mem(Load<std::uint32_t>(Mem(a1, 4)), n);
        MoveBytes(Mem(a2, n), src, n);
        break;
    }
    // Opcode 12 is the string form of opcode 11: the string handle found through the pointer cell
    // is assigned to the second operand.
    case 12: {
        const std::uint32_t a1 = Addr();
        const std::uint32_t a2 = Addr();
        SetStr(a2, Load<TScriptString>(Mem(Load<std::uint32_t>(Mem(a1, 4)), 4)));
        break;
    }
    // Opcode 13 works like opcode 11, but a null pointer cell makes it copy from code offset t of
    // the current module instead.
    case 13: {
        const std::uint32_t n = Index();
        const std::uint32_t a1 = Addr();
        const std::uint32_t a2 = Addr();
        const std::uint32_t t = Index();
        const std::uint32_t from = Load<std::uint32_t>(Mem(a1, 4));
        const std::uint8_t* src = from ? Mem(from, n) : Mem(CodeAddress(t), n);
        MoveBytes(Mem(a2, n), src, n);
        break;
    }
    case 14: {
        // The third operand's cell gives the code offset of zero-terminated
        // default text when the first cell holds no address.
        const std::uint32_t a1 = Addr();
        const std::uint32_t a2 = Addr();
        const std::uint32_t a3 = Addr();
        // Reserves 4 stack bytes without writing them.
        PushBytes(4);
        const std::uint32_t from = Load<std::uint32_t>(Mem(a1, 4));
        if (from) {
            SetStr(a2, Load<TScriptString>(Mem(from, 4)));
        } else {
            const std::uint32_t off = Load<std::uint32_t>(Mem(a3, 4));
            if (off >= CodeSize) FailRun("Code offset out of range");
            // Reads up to the first zero byte or the end of the code.
            SetText(a2, Inline(off, CodeSize - off));
        }
        break;
    }
    // Opcode 15 assigns the empty handle 0 to the operand's string cell.
    case 15: SetStr(Addr(), 0); break;
    // Opcode 16 finalises a value in place using a type taken from an imported module. The type's
    // ValueSize bounds the memory handed over.
    case 16: {
        const std::uint32_t a = Addr();
        const std::uint32_t m = Index();
        const std::uint32_t t = Index();
        TBaseType* type = Imported(m)->TypeByNumber(t);
        if (!type) FailRun("Unknown type number " + std::to_string(t));
        type->Finalize(Mem(a, std::uint32_t(type->ValueSize())));
        break;
    }
    // Opcode 117 makes a one-character string from the byte that the first operand's pointer cell
    // addresses.
    case 117: {
        const std::uint32_t a1 = Addr();
        const std::uint32_t a2 = Addr();
        const char c = char(*Mem(Load<std::uint32_t>(Mem(a1, 4)), 1));
        SetText(a2, std::string(1, c));
        break;
    }
    // Block move of n bytes between two popped addresses. Opcode 121 pops the destination first,
    // and opcodes 120 and 121 push the destination back.
    case 119:
    case 120:
    case 121: {
        const std::uint32_t n = Index();
        std::uint32_t s, d;
        if (op == 121) { d = Pop(); s = Pop(); } else { s = Pop(); d = Pop(); }
        MoveBytes(Mem(d, n), Mem(s, n), n);
        if (op != 119) Push(d);
        break;
    }
    // Opcodes 122–124 are the string-assignment versions of 119–121, with the same pop order and
    // push rules.
    case 122:
    case 123:
    case 124: {
        std::uint32_t s, d;
        if (op == 124) { d = Pop(); s = Pop(); } else { s = Pop(); d = Pop(); }
        SetStr(d, Load<TScriptString>(Mem(s, 4)));
        if (op != 122) Push(d);
        break;
    }
    // The right operand is on top, so it is popped first. The joined text goes to the operand
    // cell, whose address is pushed.
    case opConcat: {
        const std::uint32_t b = Pop();
        const std::uint32_t l = Pop();
        const std::uint32_t r = Addr();
        const std::string text = TextAt(l) + TextAt(b);
        SetText(r, text);
        Push(r);
        break;
    }
    // Native calls
    case 17: { const std::uint32_t a = Addr(); AddArg(Load<std::uint32_t>(Mem(a, 4))); break; }
    // Opcode 18 passes an n-byte record as cells, the partial tail first and then words from last
    // to first. For n = 10 that is bytes 8–9 zero-extended, then bytes 4–7, then bytes 0–3, the
    // order TNativeCall::Extended reassembles.
    case 18: {
        const std::uint32_t a = Addr();
        const std::uint32_t n = Index();
        const std::uint8_t* p = Mem(Load<std::uint32_t>(Mem(a, 4)), n);
        const std::uint32_t tail = n % 4;
        if (tail) {
            std::uint32_t c = 0;
            std::memcpy(&c, p + (n - tail), tail);
            AddArg(c);
        }
        for (std::uint32_t w = n / 4; w-- > 0;) AddArg(Load<std::uint32_t>(p + 4 * w));
        break;
    }
    case 22:
    case 23: Call(op); break;
    // Control flow
    case 19:
    case 20: {
        const std::uint32_t n = Index();
        StackTop = FrameBase;
        FrameBase = std::int32_t(Pop());
        if (op == 19 && StackTop >= StackLimit) { Done = true; break; }
        CodeOffset = std::int32_t(Pop());
        if (op == 19 && CodeOffset < 0) { Done = true; break; }
        TRCPUModule* m = TRCPUModule::ByHandle(Pop());
        PopBytes(n);
        Switch(m);
        break;
    }
    // Opcode 21 is a near call in the current module. It pushes the handle, then the return
    // offset, because returns pop them in the reverse order.
    case 21: {
        const std::uint32_t n = Index();
        Push(Module->Handle());
        Push(std::uint32_t(CodeOffset));
        CodeOffset = std::int32_t(n);
        break;
    }
    // Jump to offset t in an imported module. Opcode 24 pushes return information first; opcode 32
    // does not.
    case 24:
    case 32: {
        const std::uint32_t m = Index();
        const std::uint32_t t = Index();
        TRCPUModule* target = Imported(m);
        if (op == 24) {
            Push(Module->Handle());
            Push(std::uint32_t(CodeOffset));
        }
        Switch(target);
        CodeOffset = std::int32_t(t);
        break;
    }
    case 25: case 26: case 27: case 28: case 29: case 30: case 31: {
        // The displacement is relative to the byte after the opcode: an opcode at 100 with
        // displacement −5 jumps to 96. Opcode 31 always jumps.
        const std::int32_t at = CodeOffset;
        const std::int32_t s = Signed();
        bool go = true;
        switch (op) {
        case 25: go = Flag == 0; break;
        case 26: go = Flag != 0; break;
        case 27: go = Flag < 0; break;
        case 28: go = Flag <= 0; break;
        case 29: go = Flag > 0; break;
        case 30: go = Flag >= 0; break;
        default: break;
        }
        if (go) CodeOffset = at + s;
        break;
    }
    case opHalt: Done = true; break;
    // A non-zero byte sets Flag to 0, so opcode 25 (jump if Flag is 0) is taken when the tested
    // value is true.
    case opTest: Flag = *Mem(Pop(), 1) != 0 ? 0 : 1; break;
    case opSuspend: {
        auto s = std::make_unique<TRCPUSuspendState>();
        s->StackTop = StackTop;
        s->FrameBase = FrameBase;
        s->CurrentModule = Module;
        s->ModuleHandle = Module->Handle();
        s->CodeOffset = CodeOffset;
        // The stack moves into the state, so the release at the end of Run cannot free it.
        // CodeOffset is already past this opcode, so a resume continues at the next one.
        s->StackMemory = std::move(Stack);
        s->StackLimit = StackLimit;
        s->ConditionFlag = Flag;
        Suspended = std::move(s);
        Done = true;
        break;
    }
    case opNop2: break;
    // Opcodes 117 and 120–124 are caught by their own cases before this point. Anything else
    // outside the two operator ranges, including 0 and 142–255, is an error.
    default:
        if (op >= 33 && op <= 116) {
            Binary(op);
            break;
        }
        if (op >= 118 && op <= 135 && op != 119) {
            Binary(op);
            break;
        }
        FailRun("Cannot execute command (" + Hex2(op) + ")");
    }
}

void TRCPURunner::Impl::Call(std::uint8_t op) {
    // Opcode 22 returns a value: a kind byte plus an operand whose cell holds the destination
    // address. Opcode 23 discards any result.
    std::uint8_t kind = 0;
    std::uint32_t dest = 0;
    if (op == 22) {
        kind = Fetch();
        dest = Load<std::uint32_t>(Mem(Addr(), 4));
    }
    // These are the 4 code bytes patched by BindModule.
    const std::uint32_t fn = Raw4();
    TNativeEntry entry = NativeByNumber(fn);
    if (!entry) FailRun("Native function is not bound");
    // A string result (kind 11) clears its destination, then appends the destination's address as
    // the extra last cell, which SetStringResult writes through.
    if (op == 22 && kind == 11) {
        SetStr(dest, 0);
        // Equality is allowed here because Args has one spare cell beyond kArgCells.
        if (ArgCount > kArgCells) FailRun("Too many arguments for a native call");
        Args[ArgCount++] = dest;  // the one cell beyond the block
    }
    TNativeCall call(*Owner, Args, ArgCount);
    // The count is reset before the native runs, so the next call starts with an empty list even
    // if this one throws.
    ArgCount = 0;
    entry(call);
    if (op != 22 || kind == 11) return;
    switch (kind) {
    // Results are stored by kind: 1 byte, 2 bytes, 4 bytes, float, double, extended, or 8 bytes.
    case 0: case 1: case 2: case 10: *Mem(dest, 1) = std::uint8_t(call.IntResult); break;
    case 3: case 4: Store(Mem(dest, 2), std::uint16_t(call.IntResult)); break;
    case 5: case 12: case 13: Store(Mem(dest, 4), std::uint32_t(call.IntResult)); break;
    case 6: Store(Mem(dest, 4), float(call.FloatResult)); break;
    case 7: Store(Mem(dest, 8), double(call.FloatResult)); break;
    case 8: StoreExt(Mem(dest, 10), call.FloatResult); break;
    case 9: Store(Mem(dest, 8), call.IntResult); break;
    default: FailRun("Unknown result kind (" + Hex2(kind) + ")");
    }
}

// Operators, conversions and compound assignments: operands are addresses.
void TRCPURunner::Impl::Binary(std::uint8_t op) {
    // Comparisons come in six blocks of six: bytes (33–38 and 57–62), int32, extended, int64 and
    // strings. rel = (op−33)%6 picks equal, not equal, less, greater, less-or-equal or
    // greater-or-equal, so opcode 41 is int32 less-than. A byte of 1 or 0 is written and its
    // address pushed.
    if (op >= 33 && op <= 68) {
        const std::uint32_t b = Pop();
        const std::uint32_t l = Pop();
        const std::uint32_t r = Addr();
        const int rel = (op - 33) % 6;
        int c;  // sign of L compared with B
        auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        if (op <= 38 || (op >= 57 && op <= 62)) c = sign(*Mem(l, 1), *Mem(b, 1));
        else if (op <= 44) c = sign(Load<std::int32_t>(Mem(l, 4)), Load<std::int32_t>(Mem(b, 4)));
        else if (op <= 50) {
            const long double x = LoadExt(Mem(l, 10)), y = LoadExt(Mem(b, 10));
            // Unordered operands give c = 2, so only "not equal" is true for them.
            c = std::isunordered(x, y) ? 2 : sign(x, y);
        } else if (op <= 56) {
            // The extended format's 64-bit mantissa holds any int64 exactly, so this comparison
            // loses nothing.
            c = sign((long double)Load<std::int64_t>(Mem(l, 8)), (long double)Load<std::int64_t>(Mem(b, 8)));
        } else c = TextAt(l).compare(TextAt(b)) < 0 ? -1 : (TextAt(l) == TextAt(b) ? 0 : 1);
        bool res = false;
        switch (rel) {
        case 0: res = c == 0; break;
        case 1: res = c != 0; break;
        case 2: res = c == -1; break;
        case 3: res = c == 1; break;
        case 4: res = c == -1 || c == 0; break;
        default: res = c == 1 || c == 0; break;
        }
        *Mem(r, 1) = res ? 1 : 0;
        Push(r);
        return;
    }
    // Binary arithmetic: the right operand is popped first and the result goes to the address
    // operand, which is pushed. Opcodes 69–71 are byte or/xor/and, 72–81 int32, 82–85 extended and
    // 86–89 int64.
    if (op >= 69 && op <= 89) {
        const std::uint32_t b = Pop();
        const std::uint32_t l = Pop();
        const std::uint32_t r = Addr();
        if (op <= 71) {
            const std::uint8_t x = *Mem(l, 1), y = *Mem(b, 1);
            *Mem(r, 1) = op == 69 ? (x || y) : op == 70 ? std::uint8_t(x ^ y) : (x && y);
        } else if (op <= 81) {
            const std::int32_t x = Load<std::int32_t>(Mem(l, 4)), y = Load<std::int32_t>(Mem(b, 4));
            const std::uint32_t ux = std::uint32_t(x), uy = std::uint32_t(y);
            std::uint32_t v = 0;
            // Arithmetic is done unsigned so overflow wraps. Division truncates, INT_MIN / −1
            // gives INT_MIN with remainder 0, and shifts use the low 5 bits (a shift of 33 acts as
            // 1). Opcode 81 shifts right logically.
            switch (op) {
            case 72: v = ux + uy; break;
            case 73: v = ux - uy; break;
            case 74: v = ux * uy; break;
            case 75:
            case 76:
                if (y == 0) FailRun("Division by zero");
                if (x == INT_MIN && y == -1) v = op == 75 ? ux : 0;
                else v = std::uint32_t(op == 75 ? x / y : x % y);
                break;
            case 77: v = ux | uy; break;
            case 78: v = ux ^ uy; break;
            case 79: v = ux & uy; break;
            case 80: v = ux << (uy & 31); break;
            default: v = ux >> (uy & 31); break;
            }
            Store(Mem(r, 4), v);
        } else if (op <= 85) {
            const long double x = LoadExt(Mem(l, 10)), y = LoadExt(Mem(b, 10));
            if (op == 85 && y == 0) FailRun("Floating point division by zero");
            const long double v = op == 82 ? x + y : op == 83 ? x - y : op == 84 ? x * y : x / y;
            StoreExt(Mem(r, 10), CheckFloat(v, x, y));
        } else {
            const long double x = Load<std::int64_t>(Mem(l, 8)), y = Load<std::int64_t>(Mem(b, 8));
            if (op == 89 && y == 0) FailRun("Floating point division by zero");
            // These values are scaled by 10000, so a product is divided back and a quotient
            // multiplied. With 1.5 stored as 15000 and 2 stored as 20000, the product is 30000 (3)
            // and the quotient 7500 (0.75), rounded by ToInt64.
            const long double v = op == 86 ? x + y : op == 87 ? x - y : op == 88 ? x * y / 10000 : x / y * 10000;
            Store(Mem(r, 8), ToInt64(v));
        }
        Push(r);
        return;
    }
    // Unary operators: opcode 90 flips the low bit of a byte, and the int32 and int64 negations
    // wrap through unsigned arithmetic.
    if (op >= 90 && op <= 94) {
        const std::uint32_t x = Pop();
        const std::uint32_t r = Addr();
        switch (op) {
        case 90: *Mem(r, 1) = *Mem(x, 1) ^ 1; break;
        case 91: Store(Mem(r, 4), ~Load<std::uint32_t>(Mem(x, 4))); break;
        case 92: Store(Mem(r, 4), 0u - Load<std::uint32_t>(Mem(x, 4))); break;
        case 93: StoreExt(Mem(r, 10), -LoadExt(Mem(x, 10))); break;
        default: {
            const std::int64_t v = Load<std::int64_t>(Mem(x, 8));
            Store(Mem(r, 8), std::int64_t(0ull - std::uint64_t(v)));
        }
        }
        Push(r);
        return;
    }
    // Conversions read the source into I (integer) or E (extended) by kind k1, then store it by
    // kind k2. Opcode 118 reads k1 and k2 from the next two code bytes; the single-byte forms use
    // the opcode for both. The result address is pushed before the store.
    if ((op >= 95 && op <= 116) || op == 118) {
        std::uint8_t k1 = op, k2 = op;
        if (op == 118) {
            k1 = Fetch();
            k2 = Fetch();
        }
        const std::uint32_t x = Pop();
        const std::uint32_t r = Addr();
        Push(r);
        std::int32_t I = 0;
        long double E = 0;
        switch (k1) {
        case 95: I = std::int8_t(*Mem(x, 1)); break;
        case 96: I = *Mem(x, 1); break;
        case 97: I = Load<std::int16_t>(Mem(x, 2)); break;
        case 98: I = Load<std::uint16_t>(Mem(x, 2)); break;
        case 99: case 100: case 101: case 102: case 103: case 104: case 105: case 106:
            if (op != 118) I = Load<std::int32_t>(Mem(x, 4));
            break;
        case 107: E = std::int8_t(*Mem(x, 1)); break;
        case 108: E = *Mem(x, 1); break;
        case 109: E = Load<std::int16_t>(Mem(x, 2)); break;
        case 110: E = Load<std::uint16_t>(Mem(x, 2)); break;
        case 111: E = Load<float>(Mem(x, 4)); break;
        case 112: E = Load<double>(Mem(x, 8)); break;
        case 113: E = (long double)Load<std::int64_t>(Mem(x, 8)) / 10000; break;
        case 114: case 115: case 116:
            if (op != 118) E = LoadExt(Mem(x, 10));
            break;
        default: break;
        }
        // Opcodes 95–98 sign- or zero-extend a byte or word into a 32-bit cell.
        if (op >= 95 && op <= 98) k2 = 0;  // widening to 32 bits
        if (op == 105) { StoreExt(Mem(r, 10), I); return; }
        // Opcodes 107–113 load into E and always store an extended value. Opcode 113 divides an
        // int64 scaled by 10000, so 12345 becomes 1.2345.
        if (op >= 107 && op <= 113) { StoreExt(Mem(r, 10), E); return; }
        switch (k2) {
        case 0: Store(Mem(r, 4), I); break;
        case 99: case 100: *Mem(r, 1) = std::uint8_t(I); break;
        case 101: case 102: Store(Mem(r, 2), std::uint16_t(I)); break;
        case 103: Store(Mem(r, 4), float(I)); break;
        case 104: Store(Mem(r, 8), double(I)); break;
        case 106: Store(Mem(r, 8), std::int64_t(I) * 10000); break;
        case 114:
            // Narrowing checks only finite values, so infinities and NaN pass into the float.
            if (std::isfinite(E) && std::fabs(E) > FLT_MAX) FailRun("Floating point overflow");
            Store(Mem(r, 4), float(E));
            break;
        case 115:
            if (std::isfinite(E) && std::fabs(E) > DBL_MAX) FailRun("Floating point overflow");
            Store(Mem(r, 8), double(E));
            break;
        // Extended to scaled: 1.23456 becomes 12345.6, which rounds to 12346.
        case 116: Store(Mem(r, 8), ToInt64(E * 10000)); break;
        default: break;
        }
        return;
    }
    // 125-135: compound assignment, nothing pushed.
    const std::uint32_t s = Pop();
    const std::uint32_t d = Pop();
    if (op <= 127) {
        const std::uint32_t x = Load<std::uint32_t>(Mem(d, 4)), y = Load<std::uint32_t>(Mem(s, 4));
        Store(Mem(d, 4), op == 125 ? x + y : op == 126 ? x - y : x * y);
    } else if (op <= 131) {
        const long double x = LoadExt(Mem(d, 10)), y = LoadExt(Mem(s, 10));
        if (op == 131 && y == 0) FailRun("Floating point division by zero");
        const long double v = op == 128 ? x + y : op == 129 ? x - y : op == 130 ? x * y : x / y;
        StoreExt(Mem(d, 10), CheckFloat(v, x, y));
    } else {
        const long double x = Load<std::int64_t>(Mem(d, 8)), y = Load<std::int64_t>(Mem(s, 8));
        if (op == 135 && y == 0) FailRun("Floating point division by zero");
        const long double v = op == 132 ? x + y : op == 133 ? x - y : op == 134 ? x * y / 10000 : x / y * 10000;
        Store(Mem(d, 8), ToInt64(v));
    }
}

// TNativeCall -----------------------------------------------------------------

std::uint32_t TNativeCall::Cell(int i) const {
    // Every argument read is bounds-checked against the cells this call received.
    if (i < 0 || i >= Count) throw EReportPrinter(Trans("Native call reads a missing argument"));
    return Cells[i];
}
double TNativeCall::Double(int i) const {
    // Cell i holds the high word and cell i+1 the low word.
    const std::uint64_t v = (std::uint64_t(Cell(i)) << 32) | Cell(i + 1);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
long double TNativeCall::Extended(int i) const {
    std::uint8_t b[10];
    // Three cells in the order opcode 18 pushes a 10-byte record: the 2-byte tail, then bytes 4–7,
    // then bytes 0–3.
    const std::uint32_t w0 = Cell(i + 2), w1 = Cell(i + 1), tail = Cell(i);
    std::memcpy(b, &w0, 4);
    std::memcpy(b + 4, &w1, 4);
    std::memcpy(b + 8, &tail, 2);
    return LoadExt(b);
}
std::string TNativeCall::Str(int i) const { return ScriptStrings::Text(Cell(i)); }
// Assigns the text to a script string cell at any valid script address.
void TNativeCall::SetStringAt(std::uint32_t address, const std::string& text) { Runner.d_->SetText(address, text); }
std::uint8_t* TNativeCall::Memory(std::uint32_t address, std::uint32_t size) const {
    return Runner.Memory(address, size);
}
void TNativeCall::SetStringResult(const std::string& text) {
    // The last cell is the destination Call appends for a string result (kind 11), so this is only
    // meaningful for such calls.
    if (Count < 1) throw EReportPrinter(Trans("Native call has no string result"));
    Runner.d_->SetText(Cells[Count - 1], text);
}

// TRCPURunner -------------------------------------------------------------------

TRCPURunner::TRCPURunner() : d_(std::make_unique<Impl>()) { d_->Owner = this; }
TRCPURunner::~TRCPURunner() = default;

std::uint8_t* TRCPURunner::Memory(std::uint32_t address, std::uint32_t size) { return d_->Mem(address, size); }

// Adds caller-owned memory as a region and returns its base address, so host offset o is the
// returned value | o. Regions are never cleared by Run, so the block must stay valid for the
// runner's lifetime.
std::uint32_t TRCPURunner::AddHostBlock(std::uint8_t* base, std::uint32_t size) {
    if (d_->Regions.size() + 1 > kMaxRegions) FailRun("Too many host blocks in one script run");
    if (size > kOffsetMask) FailRun("Host block too large");
    const std::uint32_t r = std::uint32_t(d_->Regions.size());
    d_->Regions.push_back({base, size});
    return r << kRegionShift;
}

void TRCPURunner::Run(TRCPUModule& module, const std::vector<std::uint32_t>* parameters,
                      std::unique_ptr<TRCPUSuspendState>& suspend) {
    Impl& d = *d_;
    // Resume path: the state is consumed even when the module check fails, and the stack region is
    // pointed at the restored stack.
    if (suspend) {
        d.StackTop = suspend->StackTop;
        d.FrameBase = suspend->FrameBase;
        d.CodeOffset = suspend->CodeOffset;
        d.Stack = std::move(suspend->StackMemory);
        d.StackLimit = suspend->StackLimit;
        d.Flag = suspend->ConditionFlag;
        TRCPUModule* m = suspend->CurrentModule;
        // The module must still resolve by its saved handle to the same object, or the saved
        // pointer could be stale.
        if (TRCPUModule::ByHandle(suspend->ModuleHandle) != m || !m) {
            suspend.reset();
            FailRun("The suspended script's module is gone");
        }
        suspend.reset();
        d.Regions[kStackRegion] = {d.Stack.get(), std::uint32_t(d.StackLimit)};
        d.Switch(m);
    } else {
        d.Flag = 0;
        if (module.StackBytes > kOffsetMask) FailRun("Module stack is too large");
        d.Switch(&module);
        d.CodeOffset = std::int32_t(module.EntryOffset);
        d.StackLimit = std::int32_t(module.StackBytes);
        d.StackTop = d.FrameBase = d.StackLimit;
        // Parameters are pushed in order, then two 0xFFFFFFFF cells take the place of a caller's
        // module handle and return offset. Opcode 19 reads that offset as −1 and ends the run.
        d.Stack = std::make_unique<std::uint8_t[]>(std::size_t(d.StackLimit) + 1);
        d.Regions[kStackRegion] = {d.Stack.get(), std::uint32_t(d.StackLimit)};
        if (parameters) {
            for (std::uint32_t p : *parameters) d.Push(p);
            d.Push(0xFFFFFFFFu);
            d.Push(0xFFFFFFFFu);
        }
    }
    d.Done = false;
    d.ArgCount = 0;
    d.Executed = 0;
    // The stack is released on every way out unless a suspension owns it.
    struct Release {
        Impl& D;
        ~Release() { D.Stack.reset(); }
    } release{d};
    std::uint64_t n = 0;
    try {
        while (!d.Done) {
            // A MaxSteps of 0 means no limit. The count includes no-ops, so with MaxSteps 1000 the
            // 1001st fetch fails.
            if (++n > MaxSteps && MaxSteps) FailRun("Script ran longer than its step limit");
            const std::uint8_t op = d.Fetch();
            if (op == opNop) continue;
            d.Step(op);
        }
    } catch (...) {
        Executed = n;
        throw;
    }
    Executed = n;
    // After a finished run this hands back null, because Suspended is set only by opSuspend and is
    // empty otherwise.
    suspend = std::move(d.Suspended);
}
