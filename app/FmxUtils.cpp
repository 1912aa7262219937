// File copy and attribute test.

#include "app/FmxUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"

namespace {
// Bytes read per step of the copy loop.
constexpr Integer kCopyBlock = 8192;
}

bool FileHasAttributes(const std::string& fileName, int attributes) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) return false;
    int held = 0;
    if (S_ISDIR(info.st_mode)) held |= faDirectory;
    // Read-only here means this process may not write the path, as access() reports. A directory
    // can therefore carry both bits.
    if (::access(fileName.c_str(), W_OK) != 0) held |= faReadOnly;
    // Every requested bit must be held: faDirectory|faReadOnly is false for a writable directory.
    // Asking for 0 is true for any existing path.
    return (held & attributes) == attributes;
}

void CopyFileInto(const std::string& source, TStream& out) {
    std::unique_ptr<TFileStream> in;
    try {
        in = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyWrite);
    } catch (const std::exception&) {
        // Any failure to open the source becomes EFOpenError with only the file name, not the
        // original cause.
        throw EFOpenError(Format("Cannot open file %s", {source}));
    }
    std::vector<char> buffer(static_cast<std::size_t>(kCopyBlock));
    for (;;) {
        const Integer got = in->Read(buffer.data(), kCopyBlock);
        if (got > 0) out.WriteBuffer(buffer.data(), got);
        // A short read ends the loop. A file of exactly 8192 bytes takes one full read and then
        // one read of zero bytes.
        if (got < kCopyBlock) break;
    }
}

void CopyFile(const std::string& source, const std::string& dest) {
    std::string target = ExpandFileName(dest);
    // A destination that is an existing directory gets the source's file name appended.
    if (FileHasAttributes(target, faDirectory)) target = IncludeTrailingPathDelimiter(target) + ExtractFileName(source);
    TReplacingFileStream out(target);
    CopyFileInto(source, out);
    // Commit comes only after the whole copy; if CopyFileInto throws, it is never reached.
    out.Commit();
}
