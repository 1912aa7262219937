/*
 * Reads and writes the project stream format over a stack of streams: the bottom is the caller's
 * stream, and every primitive uses the top one. Write blocks collect in a pushed memory stream.
 * EndWriteBlock then puts them on the stream below as a method byte, a four-byte size and the
 * compressed bytes. BeginReadBlock reads that layout back and expands it into a pushed memory
 * stream, which EndReadBlock discards, so Begin and End calls must pair. Helpers made on one
 * thread while the first is alive share that first helper's expansion budget, which caps what all
 * blocks of a load may expand to.
 */
#include "reportproject/VzStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exception.h"
#include "platform/core/Filer.h"
#include "report/ReportDefs.h"
#include "reportproject/VzCmHuff.h"

Byte& DefaultCompressionMethod() {
    // Returned by reference, so setting it changes the method of helpers constructed afterwards.
    static Byte method = 0;
    return method;
}

namespace {
// The budget of the load running on this thread (its first helper's).
thread_local TStreamHelper::TExpansionBudget* t_loadBudget = nullptr;
}  // namespace

TStreamHelper::TStreamHelper(TStream& stream) : CompressionMethod(DefaultCompressionMethod()) {
    stack_.push_back(&stream);
    // Only the first helper on the thread creates a budget, and nested helpers share it. Example:
    // a 1 MiB stream gives 64 MiB + 32 MiB = 96 MiB.
    if (!t_loadBudget) {
        ownBudget_ = std::make_unique<TExpansionBudget>();
        ownBudget_->Limit = VizeMaxExpandedLoad + VizeExpandedLoadPerByte * std::max<Int64>(0, stream.Size());
        t_loadBudget = ownBudget_.get();
    }
    budget_ = t_loadBudget;
}

TStreamHelper::~TStreamHelper() {
    while (stack_.size() > 1) {
        delete stack_.back();
        stack_.pop_back();
    }
    // Only the owning helper clears the thread's budget, and only while it is still the thread's,
    // so the next load starts a fresh one.
    if (ownBudget_ && t_loadBudget == ownBudget_.get()) t_loadBudget = nullptr;
}

void TStreamHelper::PushStream(std::unique_ptr<TStream> s) { stack_.push_back(s.release()); }

std::unique_ptr<TStream> TStreamHelper::PopStream() {
    // stack_[0] is never popped; with nothing pushed the caller gets null.
    if (stack_.size() <= 1) return nullptr;
    std::unique_ptr<TStream> s(stack_.back());
    stack_.pop_back();
    return s;
}

// The mark is a position in whichever stream is current when called.
Int64 TStreamHelper::MarkPosition() { return mark_ = Stream().Position(); }
void TStreamHelper::ReturnToMark() { Stream().SetPosition(mark_); }

void TStreamHelper::WriteBuf(const void* p, Integer n) {
    if (n > 0) Stream().WriteBuffer(p, n);
}

void TStreamHelper::ReadBuf(void* p, Integer n) {
    if (n > 0) Stream().ReadBuffer(p, n);
}

namespace {

template <class T>
void PutLE(TStreamHelper& h, T v, int n) {
    Byte b[8];
    // Going through int64 sign-extends, so the low n bytes are the two's-complement form:
    // WriteSmallInt(-2) writes FE FF.
    auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    for (int k = 0; k < n; ++k) b[k] = Byte(u >> (8 * k));
    h.WriteBuf(b, n);
}

std::uint64_t GetLE(TStreamHelper& h, int n) {
    Byte b[8];
    h.ReadBuf(b, n);
    std::uint64_t u = 0;
    // Assembles from the last byte down, so b[0] ends up as the lowest byte.
    for (int k = n - 1; k >= 0; --k) u = (u << 8) | b[k];
    return u;
}

}  // namespace

void TStreamHelper::WriteByte(Byte v) { WriteBuf(&v, 1); }
void TStreamHelper::WriteSmallInt(SmallInt v) { PutLE(*this, v, 2); }
void TStreamHelper::WriteInteger(Integer v) { PutLE(*this, v, 4); }
void TStreamHelper::WriteInt64(Int64 v) { PutLE(*this, v, 8); }

void TStreamHelper::WriteFloat(double v) {
    Byte b[10];
    // Stored as a 10-byte extended float.
    DoubleToExtended(v, b);
    WriteBuf(b, 10);
}

void TStreamHelper::WriteIndex(Integer v) {
    std::uint8_t bytes[4];
    // Values wider than 29 bits lose their top bits, and negative ones come out as large indexes.
    WriteBuf(bytes, EncodeVizeIndex(std::uint32_t(v) & 0x1FFFFFFFu, bytes));
}

void TStreamHelper::WriteString(const std::string& s) {
    WriteIndex(Integer(s.size()));
    WriteBuf(s.data(), Integer(s.size()));
}

Byte TStreamHelper::ReadByte() {
    Byte b;
    ReadBuf(&b, 1);
    return b;
}

// Narrowing through the unsigned type of the same width restores the sign, so FE FF reads back as
// -2.
SmallInt TStreamHelper::ReadSmallInt() { return SmallInt(std::uint16_t(GetLE(*this, 2))); }
Integer TStreamHelper::ReadInteger() { return Integer(std::uint32_t(GetLE(*this, 4))); }
Int64 TStreamHelper::ReadInt64() { return Int64(GetLE(*this, 8)); }

double TStreamHelper::ReadFloat() {
    Byte b[10];
    ReadBuf(b, 10);
    return ExtendedToDouble(b);
}

Integer TStreamHelper::ReadIndex() {
    return Integer(DecodeVizeIndex([this] { return ReadByte(); }));
}

std::string TStreamHelper::ReadString() {
    Integer n = ReadIndex();
    // A length beyond the stream is a damaged stream, not a huge allocation.
    if (n > Stream().Size() - Stream().Position()) throw EReadError("Stream read error");
    std::string s(size_t(n), '\0');
    ReadBuf(s.data(), n);
    return s;
}

Int64 TStreamHelper::WriteSizePlaceholder() {
    Int64 pos = Stream().Position();
    WriteInteger(0);
    return pos;
}

void TStreamHelper::PatchSize(Int64 pos) {
    Int64 end = Stream().Position();
    Stream().SetPosition(pos);
    // The stored size excludes the four-byte field itself: a placeholder at 10 with the end at 30
    // records 16.
    WriteInteger(Integer(end - pos - 4));
    Stream().SetPosition(end);
}

void TStreamHelper::BeginWriteBlock() { PushStream(std::make_unique<TMemoryStream>()); }

void TStreamHelper::EndWriteBlock() {
    std::unique_ptr<TStream> block = PopStream();
    if (!block) return;
    WriteByte(CompressionMethod);
    Int64 pos = WriteSizePlaceholder();
    // Compression must start at the block's first byte, after the writes left the position at its
    // end.
    block->SetPosition(0);
    CompressBlock(CompressionMethod, *block, Stream());
    PatchSize(pos);
}

namespace {

// A memory stream that refuses to grow beyond a limit: an expanding block
// stops at the first write past it instead of filling memory. The limit is
// the block's own cap or what is left of the load's, whichever is less.
class TCappedMemoryStream : public TMemoryStream {
public:
    TCappedMemoryStream(Int64 blockCap, const TStreamHelper::TExpansionBudget& load)
        : limit_(std::min(blockCap, std::max<Int64>(0, load.Limit - load.Used))),
          loadLimited_(load.Limit - load.Used < blockCap),
          loadLimit_(load.Limit) {}
    Integer Write(const void* buffer, Integer count) override {
        // A write past the limit is refused before any byte of it lands.
        if (count > 0 && Position() + count > limit_) Refuse();
        return TMemoryStream::Write(buffer, count);
    }
    void SetSize(Int64 newSize) override {
        if (newSize > limit_) Refuse();
        TMemoryStream::SetSize(newSize);
    }

private:
    [[noreturn]] void Refuse() const {
        if (loadLimited_)
            throw EReadError(Trans("The compressed blocks of the stream expand to more than ") +
                             std::to_string(loadLimit_) + Trans(" bytes in all."));
        throw EReadError(Trans("A compressed block of the stream expands to more than ") + std::to_string(limit_) +
                         Trans(" bytes."));
    }
    Int64 limit_;
    bool loadLimited_;
    Int64 loadLimit_;
};

}  // namespace

void TStreamHelper::BeginReadBlock() {
    Byte method = ReadByte();
    Integer size = ReadInteger();
    // A negative size, or one beyond the remaining bytes, is a damaged stream.
    if (size < 0 || size > Stream().Size() - Stream().Position()) throw EReadError("Stream read error");
    auto copy = std::make_unique<TMemoryStream>();
    // The raw block is copied, which leaves the outer stream positioned after it.
    if (size > 0) copy->CopyFrom(Stream(), size);
    copy->SetPosition(0);
    if (method != cmStored) {
        auto expanded = std::make_unique<TCappedMemoryStream>(MaxExpandedBlock, *budget_);
        ExpandBlock(method, *copy, *expanded);
        // Only expanded blocks count towards the budget; stored ones use none of it.
        budget_->Used += expanded->Size();
        copy = std::move(expanded);
    }
    copy->SetPosition(0);
    PushStream(std::move(copy));
}

void TStreamHelper::EndReadBlock() { PopStream(); }

void TStreamHelper::SkipBlock() {
    // Reads the same header as BeginReadBlock, then seeks past the bytes without reading or
    // expanding them.
    ReadByte();  // the compression method
    Integer size = ReadInteger();
    if (size < 0 || size > Stream().Size() - Stream().Position()) throw EReadError("Stream read error");
    Stream().Seek(size, soCurrent);
}

// Measures the current stream, so inside a read block this means the block's end.
bool TStreamHelper::AtEnd() { return Stream().Position() >= Stream().Size(); }
