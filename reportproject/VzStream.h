#pragma once
// The stream helper every project and module reader and writer uses:
// little-endian primitives, the 1-to-4-byte index, counted strings, size
// placeholders and length-prefixed blocks that may be compressed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/core/Types.h"

// The 1-to-4-byte index of project streams, module files and byte code,
// for values 0 to 0x1FFFFFFF: below 0x80 one byte; below 0x4000 0x80 + the
// high byte, then the low byte; below 0x200000 0xC0 + the top byte and two
// more; else 0xE0 + the top five bits and three more, high to low. Bits
// above the 29th are dropped.
// Puts the bytes of v in out and returns their number.
inline int EncodeVizeIndex(std::uint32_t v, std::uint8_t out[4]) {
    if (v < 0x80) {
        out[0] = std::uint8_t(v);
        return 1;
    }
    if (v < 0x4000) {
        out[0] = std::uint8_t(0x80 | (v >> 8));
        out[1] = std::uint8_t(v);
        return 2;
    }
    if (v < 0x200000) {
        out[0] = std::uint8_t(0xC0 | (v >> 16));
        out[1] = std::uint8_t(v >> 8);
        out[2] = std::uint8_t(v);
        return 3;
    }
    out[0] = std::uint8_t(0xE0 | ((v >> 24) & 0x1F));
    out[1] = std::uint8_t(v >> 16);
    out[2] = std::uint8_t(v >> 8);
    out[3] = std::uint8_t(v);
    return 4;
}

// Reads an index; nextByte() hands over the next byte of the input (and
// raises its reader's error at the end of it).
template <class NextByte>
std::uint32_t DecodeVizeIndex(NextByte&& nextByte) {
    const std::uint32_t first = nextByte();
    if (first < 0x80) return first;
    int more = 3;
    std::uint32_t v = first & 0x1F;
    if (first < 0xC0) {
        more = 1;
        v = first & 0x3F;
    } else if (first < 0xE0) {
        more = 2;
    }
    for (int k = 0; k < more; ++k) v = (v << 8) | std::uint32_t(nextByte());
    return v;
}

// Compression method new helpers start with.
Byte& DefaultCompressionMethod();

// The most one block may expand to. A block states only its compressed
// size, and the codec packs a run of one byte into about 1/2,500 of it, so
// no ratio to that size keeps a hostile block from filling memory; a
// project block (one item or page) stays far below this.
inline constexpr Int64 VizeMaxExpandedBlock = Int64(64) << 20;

// The most the blocks of one load may expand to in all: the same 64 MiB,
// and 32 bytes more for every byte of the stream read. Each block staying
// under its own cap, a small file of many blocks could still keep a load
// expanding for a long time; a genuine project of any size stays far below
// this.
inline constexpr Int64 VizeMaxExpandedLoad = Int64(64) << 20;
inline constexpr Int64 VizeExpandedLoadPerByte = 32;

class TStreamHelper {
public:
    // stream stays the caller's.
    explicit TStreamHelper(TStream& stream);
    ~TStreamHelper();
    TStreamHelper(const TStreamHelper&) = delete;
    TStreamHelper& operator=(const TStreamHelper&) = delete;

    TStream& Stream() { return *stack_.back(); }
    Byte CompressionMethod = 0;
    // Blocks that would expand beyond this are refused (EReadError).
    Int64 MaxExpandedBlock = VizeMaxExpandedBlock;

    // s becomes current; the helper takes ownership of it.
    void PushStream(std::unique_ptr<TStream> s);
    // Removes the top stream (never the caller's) and hands it back.
    std::unique_ptr<TStream> PopStream();

    Int64 MarkPosition();
    void ReturnToMark();

    void WriteByte(Byte v);
    void WriteChar(char v) { WriteByte(Byte(v)); }
    void WriteSmallInt(SmallInt v);
    void WriteInteger(Integer v);
    void WriteInt64(Int64 v);
    void WriteFloat(double v);
    void WriteIndex(Integer v);
    void WriteString(const std::string& s);
    void WriteBuf(const void* p, Integer n);

    Byte ReadByte();
    char ReadChar() { return char(ReadByte()); }
    SmallInt ReadSmallInt();
    Integer ReadInteger();
    Int64 ReadInt64();
    double ReadFloat();
    Integer ReadIndex();
    std::string ReadString();
    void ReadBuf(void* p, Integer n);

    Int64 WriteSizePlaceholder();
    void PatchSize(Int64 pos);

    void BeginWriteBlock();
    void EndWriteBlock();
    void BeginReadBlock();
    void EndReadBlock();
    void SkipBlock();
    bool AtEnd();

    // What the blocks read so far expanded to, and the most they may, for
    // the whole load: shared by every helper made while this one (the
    // load's first) is alive.
    struct TExpansionBudget {
        Int64 Limit = 0;
        Int64 Used = 0;
    };
    TExpansionBudget& ExpansionBudget() { return *budget_; }

private:
    std::vector<TStream*> stack_;  // [0] is the caller's
    Int64 mark_ = -1;
    std::unique_ptr<TExpansionBudget> ownBudget_;
    TExpansionBudget* budget_ = nullptr;
};
