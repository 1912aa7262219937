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

namespace {

// The cause of a failed write in plain words, with its leading blank;
// path is the file that failed.
std::string CauseText(const std::string& path, int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return " The disk is full.";
    case EROFS: return " The folder is read-only.";
    case EACCES:
    case EPERM:
        return FileExists(path) && ::access(path.c_str(), W_OK) != 0 ? " The file is read-only."
                                                                     : " The folder is read-only.";
    case ENOENT:
    case ENOTDIR: return " The folder does not exist.";
    case EISDIR: return " That name is a folder.";
    case EFBIG: return " The file is larger than the system allows.";
    case ENAMETOOLONG: return " The name is too long.";
    case EIO: return " The disk could not be written.";
    default: return std::string(" ") + std::strerror(error) + ".";
    }
}

}  // namespace

std::string WriteFailureCause(const std::string& fileName, int error) { return CauseText(fileName, error).substr(1); }

std::string CannotWriteFileMessage(const std::string& fileName, int error, bool oldFileKept) {
    std::string message = "Cannot write file \"" + fileName + "\"." + CauseText(fileName, error);
    if (oldFileKept) message += " The file was left as it was.";
    return message;
}

std::string CannotWriteFilesMessage(const std::string& fileName, const std::string& part, int error,
                                    bool oldFileKept) {
    if (part.empty() || part == fileName) return CannotWriteFileMessage(fileName, error, oldFileKept);
    // The part as the user finds it from the chosen file: beside it, or in
    // a folder beside it.
    const std::string folder = ExtractFilePath(fileName);
    const std::string shown =
        !folder.empty() && part.compare(0, folder.size(), folder) == 0 ? part.substr(folder.size()) : part;
    std::string message = "Cannot write file \"" + fileName + "\".";
    const std::string cause = CauseText(part, error);
    if (error == EISDIR)
        message += " \"" + shown + "\" beside it is a folder.";
    else if (cause == " The file is read-only.")
        message += " \"" + shown + "\" beside it is read-only.";
    else if (error == ENAMETOOLONG)
        message += " The name \"" + shown + "\" beside it is too long.";
    else
        message += cause;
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

// ------------------------------------------------------------ file set

// A file of the set as its writer sees it: the replacing file's stream,
// whose failures end the whole set.
class TReplacingFileSet::TMember : public TStream {
public:
    TMember(TReplacingFileSet& set, std::unique_ptr<TReplacingFileStream> file) : set_(set), file_(std::move(file)) {}

    Integer Read(void* buffer, Integer count) override { return file_->Read(buffer, count); }
    Integer Write(const void* buffer, Integer count) override {
        try {
            return file_->Write(buffer, count);
        } catch (const EFileWriteError& e) {
            set_.Fail(file_->FileName(), e.ErrorCode);
        }
    }
    Int64 Seek(Int64 offset, TSeekOrigin origin) override { return file_->Seek(offset, origin); }
    void SetSize(Int64 newSize) override {
        try {
            file_->SetSize(newSize);
        } catch (const EFileWriteError& e) {
            set_.Fail(file_->FileName(), e.ErrorCode);
        }
    }

    TReplacingFileStream& File() { return *file_; }

private:
    TReplacingFileSet& set_;
    std::unique_ptr<TReplacingFileStream> file_;
};

TReplacingFileSet::TReplacingFileSet(std::string fileName) : fileName_(std::move(fileName)) {}

TReplacingFileSet::~TReplacingFileSet() { Discard(); }

bool TReplacingFileSet::AnyOlderFile() const {
    if (olderFileSeen_) return true;
    for (const auto& m : members_)
        if (m->File().existed_) return true;
    return false;
}

void TReplacingFileSet::Fail(const std::string& part, int error) {
    const bool older = AnyOlderFile() || FileExists(part);
    Discard();
    throw EFileWriteError(CannotWriteFilesMessage(fileName_, part, error, older), error);
}

TStream& TReplacingFileSet::Open(const std::string& fileName) {
    if (committed_) Fail(fileName, EBADF);
    for (auto it = members_.begin(); it != members_.end(); ++it)
        if ((*it)->File().FileName() == fileName) {
            olderFileSeen_ = olderFileSeen_ || (*it)->File().existed_;
            members_.erase(it);
            break;
        }
    std::unique_ptr<TReplacingFileStream> file;
    try {
        file = std::make_unique<TReplacingFileStream>(fileName);
    } catch (const EFileWriteError& e) {
        Fail(fileName, e.ErrorCode);
    }
    members_.push_back(std::make_unique<TMember>(*this, std::move(file)));
    return *members_.back();
}

void TReplacingFileSet::Finish(TStream& file) {
    for (const auto& m : members_)
        if (m.get() == &file) {
            try {
                m->File().Finish();
            } catch (const EFileWriteError& e) {
                Fail(m->File().FileName(), e.ErrorCode);
            }
            return;
        }
}

void TReplacingFileSet::WriteFile(const std::string& fileName, std::string_view bytes) {
    TStream& out = Open(fileName);
    if (!bytes.empty()) out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    Finish(out);
}

bool TReplacingFileSet::Holds(const std::string& fileName) const {
    for (const auto& m : members_)
        if (m->File().FileName() == fileName) return true;
    return false;
}

void TReplacingFileSet::MakeFolder(const std::string& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = fs::path(folder).lexically_normal(); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        if (p.has_filename()) missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) Fail(it->string(), errno);
        foldersMade_.push_back(it->string());
    }
}

namespace {

// A second name beside target for the older file, so that it can be put
// back; empty when the file system gives none (no hard links there). It
// has the hidden files' form, so one left by a killed save is removed.
std::string KeepOlderFile(const std::string& target) {
    const std::string base = ExtractFilePath(target) + "." + OwnName(target) + kMark + std::to_string(::getpid()) + "-";
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + std::to_string(++counter);
        if (::link(target.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

void TReplacingFileSet::Remove(const std::string& fileName) {
    if (committed_ || Holds(fileName)) return;
    for (const std::string& r : removals_)
        if (r == fileName) return;
    removals_.push_back(fileName);
    olderFileSeen_ = true;
}

void TReplacingFileSet::RemoveFolderIfEmpty(const std::string& folder) {
    if (!committed_) foldersToRemove_.push_back(folder);
}

void TReplacingFileSet::Commit() {
    if (committed_) return;
    // Every file reaches the disk before any older file is touched: a full
    // disk shows here.
    for (const auto& m : members_) {
        try {
            m->File().Finish();
        } catch (const EFileWriteError& e) {
            Fail(m->File().FileName(), e.ErrorCode);
        }
    }
    // The older files left out go first, each renamed to a hidden name
    // beside it, so that a later failure can put it back.
    std::vector<std::pair<std::string, std::string>> removed;  // (file, hidden name)
    auto putBackRemoved = [&] {
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) std::rename(it->second.c_str(), it->first.c_str());
        removed.clear();
    };
    for (const std::string& file : removals_) {
        if (Holds(file)) continue;
        std::string hidden;
        const int fd = CreateBeside(file, hidden);
        const int made = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        if (made == 0 && std::rename(file.c_str(), hidden.c_str()) == 0) {
            removed.emplace_back(file, hidden);
            continue;
        }
        const int error = made != 0 ? made : errno;
        if (made == 0) ::unlink(hidden.c_str());
        if (error == ENOENT && !FileExists(file)) continue;  // gone already
        putBackRemoved();
        Fail(file, error);
    }
    // Then each takes its place, the older file kept under a second name
    // until all have, so that a failed rename can put back those replaced.
    std::vector<std::string> kept(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const TReplacingFileStream& f = members_[i]->File();
        if (f.existed_ && !f.temp_.empty()) kept[i] = KeepOlderFile(f.target_);
    }
    auto dropKept = [&] {
        for (const std::string& k : kept)
            if (!k.empty()) ::unlink(k.c_str());
    };
    for (std::size_t i = 0; i < members_.size(); ++i) {
        try {
            members_[i]->File().Commit();
        } catch (const EFileWriteError& e) {
            for (std::size_t j = 0; j < i; ++j) {
                TReplacingFileStream& done = members_[j]->File();
                if (!kept[j].empty() && std::rename(kept[j].c_str(), done.target_.c_str()) == 0) kept[j].clear();
                else if (!done.existed_) ::unlink(done.target_.c_str());
            }
            dropKept();
            putBackRemoved();
            Fail(members_[i]->File().FileName(), e.ErrorCode);
        }
    }
    dropKept();
    for (const auto& [file, hidden] : removed) ::unlink(hidden.c_str());
    // Only empty folders go: rmdir leaves one that holds anything.
    for (const std::string& folder : foldersToRemove_) ::rmdir(folder.c_str());
    committed_ = true;
    foldersMade_.clear();
}

void TReplacingFileSet::Discard() {
    if (committed_) return;
    for (const auto& m : members_) m->File().Discard();
    // Only empty folders go: rmdir leaves one that holds anything.
    for (auto it = foldersMade_.rbegin(); it != foldersMade_.rend(); ++it) ::rmdir(it->c_str());
    foldersMade_.clear();
}

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
    TReplacingFileStream out(fileName);
    if (!bytes.empty()) out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    out.Commit();
}

int RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& ofName) {
    const std::string dirName = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirName.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        std::string own;
        long pid = 0;
        if (!ParseHiddenName(name, own, pid)) continue;
        if (ofName && !ofName(own)) continue;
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

int RemoveStaleTemporaries(const std::string& folder, const std::string& forName) {
    if (forName.empty()) return RemoveStaleTemporaries(folder, std::function<bool(const std::string&)>());
    return RemoveStaleTemporaries(folder, [&forName](const std::string& own) { return own == forName; });
}
