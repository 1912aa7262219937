/*
 * Writes integers and doubles to a stream lowest byte first, builds and patches byte strings in
 * the same order, and maps a brush's style to a fill-pattern code.
 */
#include "docexport/deBiffBytes.h"

#include <cstring>

void Put8(TStream& s, Byte b) { s.WriteBuffer(&b, 1); }

void Put16(TStream& s, unsigned v) {
    // Byte() keeps only the low 8 bits, so 0x1234 writes 0x34 then 0x12, and any bits above 16 are
    // dropped.
    const Byte b[2] = {Byte(v), Byte(v >> 8)};
    s.WriteBuffer(b, 2);
}

void Put32(TStream& s, std::uint32_t v) {
    const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    s.WriteBuffer(b, 4);
}

void PutDouble(TStream& s, double d) {
    std::uint64_t u;
    // Copies the double's bit pattern unchanged; writing the low half first keeps all eight bytes
    // in lowest-first order.
    std::memcpy(&u, &d, 8);
    Put32(s, std::uint32_t(u));
    Put32(s, std::uint32_t(u >> 32));
}

void PutBytes(TStream& s, std::initializer_list<int> bytes) {
    for (int b : bytes) Put8(s, Byte(b));
}

void PutZeros(TStream& s, int n) {
    for (int i = 0; i < n; ++i) Put8(s, 0);
}

void Append16(std::string& s, unsigned v) {
    s += char(Byte(v));
    s += char(Byte(v >> 8));
}

void Poke32(std::string& s, std::size_t at, std::uint32_t v) {
    // At least four bytes must follow the offset; operator[] does no bounds check.
    for (int i = 0; i < 4; ++i) s[at + i] = char(Byte(v >> (8 * i)));
}

std::string StreamBytes(TMemoryStream& m) { return std::string(m.Memory(), static_cast<std::size_t>(m.Size())); }

Byte SheetFillPattern(const TBrush* brush) {
    if (!brush) return 0;
    switch (brush->Style()) {
        case bsSolid: return 1;
        case bsHorizontal: return 11;
        case bsVertical: return 12;
        case bsFDiagonal: return 7;
        case bsBDiagonal: return 8;
        case bsCross: return 15;
        case bsDiagCross: return 9;
        // Every other style, including a clear brush, gives 0.
        default: return 0;
    }
}
