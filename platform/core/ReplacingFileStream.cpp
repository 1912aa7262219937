#include "platform/core/ReplacingFileStream.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The part of a hidden file's name after the target's: ".~PID-N".
constexpr const char* kMark = ".~";

// A target name longer than this is left out of the hidden file's name, so
// that the name still fits the folder.
constexpr std::size_t kLongestOwnName = 200;

std::string OwnName(const std::string& target) {
    std::string own = ExtractFileName(target);
    if (own.size() > kLongestOwnName) own.clear();
    return own;
}

// A new file beside target, not there before: its descriptor, its name in
// name; -1 with errno set when none could be made.
int CreateBeside(const std::string& target, std::string& name) {
    const std::string base = ExtractFilePath(target) + "." + OwnName(target) + kMark + std::to_string(::getpid()) + "-";
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = base + std::to_string(++counter);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// True when name is a hidden file ".NAME.~PID-N"; own and pid receive its
// parts.
bool ParseHiddenName(const std::string& name, std::string& own, long& pid) {
    if (name.size() < 6 || name[0] != '.') return false;
    const std::size_t mark = name.rfind(kMark);
    if (mark == std::string::npos || mark < 1) return false;
    const std::string tail = name.substr(mark + 2);
    const std::size_t dash = tail.find('-');
    if (dash == std::string::npos) return false;
    const std::string pidText = tail.substr(0, dash), number = tail.substr(dash + 1);
    if (!AllDigits(pidText) || !AllDigits(number) || pidText.size() > 9) return false;
    own = name.substr(1, mark - 1);
    pid = std::stol(pidText);
    return pid > 0;
}

bool ProcessAlive(long pid) {
    if (pid == static_cast<long>(::getpid())) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string CannotWriteFileMessage(const std::string& fileName, int error, bool oldFileKept) {
    std::string message = "Cannot write file \"" + fileName + "\".";
    switch (error) {
    case ENOSPC:
    case EDQUOT: message += " The disk is full."; break;
    case EROFS: message += " The folder is read-only."; break;
    case EACCES:
    case EPERM:
        message += FileExists(fileName) && ::access(fileName.c_str(), W_OK) != 0 ? " The file is read-only."
                                                                                 : " The folder is read-only.";
        break;
    case ENOENT:
    case ENOTDIR: message += " The folder does not exist."; break;
    case EISDIR: message += " That name is a folder."; break;
    case EFBIG: message += " The file is larger than the system allows."; break;
    case ENAMETOOLONG: message += " The name is too long."; break;
    case EIO: message += " The disk could not be written."; break;
    default: message += std::string(" ") + std::strerror(error) + "."; break;
    }
    if (oldFileKept) message += " The file was left as it was.";
    return message;
}

TReplacingFileStream::TReplacingFileStream(const std::string& fileName) : fileName_(fileName), target_(fileName) {
    if (fileName.empty()) Fail(ENOENT);
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(fs::path(target_), ec);
        if (ec) Fail(ec.value());
        target_ = resolved.string();
    }
    existed_ = ::stat(target_.c_str(), &st) == 0;
    if (existed_ && S_ISDIR(st.st_mode)) {
        existed_ = false;  // nothing of the user's is at stake
        Fail(EISDIR);
    }
    // A file the user may not write stays so, though its folder may be written.
    if (existed_ && ::access(target_.c_str(), W_OK) != 0) Fail(errno);
    if (existed_ && !S_ISREG(st.st_mode)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) Fail(errno);
        return;
    }
    RemoveStaleTemporaries(ExtractFileDir(target_), OwnName(target_));
    fd_ = CreateBeside(target_, temp_);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        Fail(error);
    }
    if (existed_) {
        // The new file takes the old one's permissions (and its owner, where
        // that is allowed).
        const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
        (void)owned;
        ::fchmod(fd_, st.st_mode & 07777);
    }
}

TReplacingFileStream::~TReplacingFileStream() { Discard(); }

void TReplacingFileStream::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void TReplacingFileStream::Fail(int error) {
    Discard();
    if (failure_ == 0) failure_ = error;
    throw EFileWriteError(CannotWriteFileMessage(fileName_, failure_, existed_), failure_);
}

Integer TReplacingFileStream::Read(void* buffer, Integer count) {
    return fd_ < 0 ? 0 : ReadFromDescriptor(fd_, buffer, count);
}

Integer TReplacingFileStream::Write(const void* buffer, Integer count) {
    if (count <= 0) return 0;
    if (fd_ < 0) Fail(EBADF);
    Integer done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno);
        if (n == 0) Fail(EIO);
        done += static_cast<Integer>(n);
    }
    return done;
}

Int64 TReplacingFileStream::Seek(Int64 offset, TSeekOrigin origin) {
    return fd_ < 0 ? -1 : SeekDescriptor(fd_, offset, origin);
}

void TReplacingFileStream::SetSize(Int64 newSize) {
    if (fd_ < 0) Fail(EBADF);
    const Int64 pos = Position();
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) Fail(errno);
    if (pos > newSize) Seek(newSize, soBeginning);
}

void TReplacingFileStream::Finish() {
    if (failure_ != 0) Fail(failure_);
    if (finished_ || committed_) return;
    if (fd_ < 0) Fail(EBADF);
    // A file written in place has nothing to flush ahead of a rename.
    if (!temp_.empty() && ::fsync(fd_) != 0) Fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(errno);
    finished_ = true;
}

void TReplacingFileStream::Commit() {
    if (failure_ != 0) Fail(failure_);
    if (committed_) return;
    Finish();
    if (temp_.empty()) {
        committed_ = true;
        return;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    temp_.clear();
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const std::string folder = ExtractFileDir(target_);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
    TReplacingFileStream out(fileName);
    if (!bytes.empty()) out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    out.Commit();
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& forName) {
    const std::string dirName = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirName.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        std::string own;
        long pid = 0;
        if (!ParseHiddenName(name, own, pid)) continue;
        if (!forName.empty() && own != forName) continue;
        if (ProcessAlive(pid)) continue;
        const std::string path = IncludeTrailingPathDelimiter(dirName) + name;
        struct stat st;
        // Only a plain file this program could have left.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
