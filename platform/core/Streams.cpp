/*
 * Implements the generic stream operations and three kinds of stream: two kept in memory (a byte
 * vector and a string) and one over a POSIX file descriptor. TStream's Size, ReadBuffer,
 * WriteBuffer and CopyFrom are built only on the virtual Read, Write and Seek, so each kind
 * supplies just those, plus SetSize where it can. Both memory streams share templates that read
 * and write at a position that may lie past the end. Loading from a file goes through TFileStream.
 * Saving goes through TReplacingFileStream and its Commit, so a failed save leaves the old file.
 */
#include "platform/core/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Exception.h"
#include "platform/core/ReplacingFileStream.h"

// ---- TStream ---------------------------------------------------------------------

Int64 TStream::Size() {
    // The size is found by seeking to the end, and the caller's position is then put back.
    const Int64 pos = Seek(0, soCurrent);
    const Int64 size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

// Streams that cannot be resized raise EStreamError; the memory and file streams override this.
void TStream::SetSize(Int64) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, Integer count) {
    // Unlike Read, a short count is an error here, and a count of 0 never calls Read.
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
    // A count of 0 means the whole source from its start. A 100 KiB source is then copied as one
    // 64 KiB chunk and one 36 KiB chunk.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const Int64 total = count;
    std::vector<char> buf(static_cast<std::size_t>(std::min<Int64>(count, 64 * 1024)));
    while (count > 0) {
        const Integer n = static_cast<Integer>(std::min<Int64>(count, static_cast<Int64>(buf.size())));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        count -= n;
    }
    return total;
}

// ---- Memory-backed helpers -------------------------------------------------------------

namespace {

template <class Bytes>
Integer ReadFrom(const Bytes& data, Int64& pos, void* buffer, Integer count) {
    // Reading at or past the end gives 0, not an error. The count is clipped to the bytes left:
    // asking for 5 at position 7 of 10 bytes gives 3.
    if (count <= 0 || pos >= static_cast<Int64>(data.size())) return 0;
    const Int64 n = std::min<Int64>(count, static_cast<Int64>(data.size()) - pos);
    std::memcpy(buffer, data.data() + pos, static_cast<std::size_t>(n));
    pos += n;
    return static_cast<Integer>(n);
}

template <class Bytes>
Integer WriteTo(Bytes& data, Int64& pos, const void* buffer, Integer count) {
    if (count <= 0) return 0;
    // Writing past the end grows the buffer to the write's end, and resize zero-fills any gap.
    // Writing 3 bytes at position 10 of a 4-byte buffer gives 13 bytes, with bytes 4 to 9 zero.
    const Int64 end = pos + count;
    if (end > static_cast<Int64>(data.size())) data.resize(static_cast<std::size_t>(end));
    std::memcpy(data.data() + pos, buffer, static_cast<std::size_t>(count));
    pos = end;
    return count;
}

Int64 SeekIn(Int64 size, Int64& pos, Int64 offset, TSeekOrigin origin) {
    Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? pos : size;
    // The position is kept at 0 or above but is not limited to the size, so a later write can
    // leave a zero-filled gap.
    pos = std::max<Int64>(0, base + offset);
    return pos;
}

}  // namespace

// ---- TMemoryStream ---------------------------------------------------------------------

Integer TMemoryStream::Read(void* buffer, Integer count) { return ReadFrom(data_, pos_, buffer, count); }
Integer TMemoryStream::Write(const void* buffer, Integer count) { return WriteTo(data_, pos_, buffer, count); }
Int64 TMemoryStream::Seek(Int64 offset, TSeekOrigin origin) { return SeekIn(Size(), pos_, offset, origin); }

void TMemoryStream::SetSize(Int64 newSize) {
    data_.resize(static_cast<std::size_t>(std::max<Int64>(0, newSize)));
    // When shrinking, a position past the new end is moved back to that end.
    if (pos_ > Size()) pos_ = Size();
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    // The source is read from its start in a single ReadBuffer, so a short read raises EReadError.
    // The old content is swapped out only after that read succeeds.
    stream.SetPosition(0);
    const Int64 size = stream.Size();
    std::vector<char> data(static_cast<std::size_t>(size));
    if (size > 0) stream.ReadBuffer(data.data(), static_cast<Integer>(size));
    data_.swap(data);
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& stream) {
    if (!data_.empty()) stream.WriteBuffer(data_.data(), static_cast<Integer>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    // If SaveToStream raises, f is never committed, so its destructor removes the hidden file and
    // the target stays as it was.
    TReplacingFileStream f(fileName);
    SaveToStream(f);
    f.Commit();
}

// ---- TStringStream ---------------------------------------------------------------------

Integer TStringStream::Read(void* buffer, Integer count) { return ReadFrom(data_, pos_, buffer, count); }
Integer TStringStream::Write(const void* buffer, Integer count) { return WriteTo(data_, pos_, buffer, count); }
Int64 TStringStream::Seek(Int64 offset, TSeekOrigin origin) { return SeekIn(Size(), pos_, offset, origin); }

void TStringStream::SetSize(Int64 newSize) {
    data_.resize(static_cast<std::size_t>(std::max<Int64>(0, newSize)));
    if (pos_ > Size()) pos_ = Size();
}

std::string TStringStream::ReadString(Integer count) {
    // A negative count reads the rest; at or past the end the result is empty.
    const Int64 left = std::max<Int64>(0, Size() - pos_);
    const Int64 n = count < 0 ? left : std::min<Int64>(count, left);
    std::string r = n > 0 ? data_.substr(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n)) : std::string();
    pos_ += n;
    return r;
}

// ---- TFileStream -----------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, Word mode) : fileName_(fileName) {
    // fmCreate is checked as a whole bit pattern before the access bits. It opens for reading and
    // writing, truncates, and asks for mode 0666 before the umask.
    if ((mode & fmCreate) == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
        return;
    }
    int flags = O_CLOEXEC;
    // The access mode is taken from the low two bits; any value other than write or read-write
    // opens read-only.
    switch (mode & 0x3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    fd_ = ::open(fileName.c_str(), flags);
    // errno is saved before fstat and close can change it.
    int err = errno;
    if (fd_ >= 0) {
        struct stat st;
        // open can succeed on a folder opened for reading, so fstat rejects it with EISDIR,
        // reported through the same EFOpenError message.
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            err = EISDIR;
        }
    }
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

Integer ReadFromDescriptor(int fd, void* buffer, Integer count) {
    Integer done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
        // A read interrupted by a signal is retried. End of file or an error stops the loop and
        // returns the bytes read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<Integer>(n);
    }
    return done;
}

Int64 SeekDescriptor(int fd, Int64 offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
    // A failed lseek gives -1 instead of raising.
    return r < 0 ? -1 : static_cast<Int64>(r);
}

Integer TFileStream::Read(void* buffer, Integer count) { return ReadFromDescriptor(fd_, buffer, count); }

Integer TFileStream::Write(const void* buffer, Integer count) {
    Integer done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
        // A failed write returns the short count without raising; WriteBuffer turns that count
        // into EWriteError.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<Integer>(n);
    }
    return done;
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) { return SeekDescriptor(fd_, offset, origin); }

void TFileStream::SetSize(Int64 newSize) {
    const Int64 pos = Position();
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError("Cannot set the size of \"" + fileName_ + "\". " + std::strerror(errno));
    // A position past the new end is moved to it; growing the file leaves the position unchanged.
    if (pos > newSize) Seek(newSize, soBeginning);
}
