// The block compression codec: any bytes, read as the body of a compressed
// block of a project stream, expand or are refused with the system's error
// and never beyond the block's cap; and any bytes compress and expand back
// to themselves.
#include "fuzz/FuzzTargets.h"

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "reportproject/VzCmHuff.h"
#include "reportproject/VzStream.h"

namespace {
constexpr const char* kTarget = "lzw";

std::string Run(bool compress, const std::string& input) {
    std::size_t pos = 0;
    std::string out;
    auto read = [&](void* buffer, Integer count) -> Integer {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), input.size() - pos);
        std::copy_n(input.data() + pos, n, static_cast<char*>(buffer));
        pos += n;
        return static_cast<Integer>(n);
    };
    auto write = [&](const void* buffer, Integer count) {
        out.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    };
    if (compress)
        Compress(8, 13, read, write);
    else
        Expand(8, 13, read, write);
    return out;
}

// The input as a compressed block (method, size, bytes) read back through
// the stream helper.
void ReadAsBlock(const std::string& input) {
    TMemoryStream m;
    TStreamHelper h(m);
    h.WriteByte(cmCompressed);
    h.WriteInteger(Integer(input.size()));
    h.WriteBuf(input.data(), Integer(input.size()));
    m.SetPosition(0);
    try {
        h.BeginReadBlock();
    } catch (const Exception&) {
        return;
    }
    FUZZ_CHECK(kTarget, h.Stream().Size() <= VizeMaxExpandedBlock);
    h.EndReadBlock();
    FUZZ_CHECK(kTarget, h.AtEnd());
}
}  // namespace

void FuzzLzw(const std::string& input) {
    ReadAsBlock(input);
    FUZZ_CHECK(kTarget, Run(false, Run(true, input)) == input);
}
