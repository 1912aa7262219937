#pragma once
// Writes that fail part-way, as a school computer meets them:
// - TSmallDisk: a small memory file system (tmpfs) mounted on a fresh
//   folder in a mount namespace of the calling thread only, so nothing else
//   on the machine sees it; it needs root (as CI runs), and says why not
//   otherwise. Fill() takes all its room, so the next write meets a full
//   disk.
// - TFileSizeLimit: the process may not make a file longer than a few
//   bytes (RLIMIT_FSIZE), so any write of a longer file fails part-way with
//   EFBIG; it works for every user.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

class TSmallDisk {
public:
    explicit TSmallDisk(std::size_t kilobytes = 64) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "omrdiskXXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            why_ = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        folder_ = tmpl;
        if (::geteuid() != 0) {
            why_ = "mounting a small disk needs root";
            return;
        }
        home_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        cwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (home_ < 0 || cwd_ < 0 || ::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("no mount namespace: ") + std::strerror(errno);
            return;
        }
        unshared_ = true;
        // Mounts made here must not reach the machine's namespace.
        const std::string size = "size=" + std::to_string(kilobytes) + "k,mode=0777";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0) {
            why_ = std::string("no tmpfs mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~TSmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        if (unshared_ && home_ >= 0) {
            ::setns(home_, CLONE_NEWNS);
            const int back = cwd_ >= 0 ? ::fchdir(cwd_) : -1;
            (void)back;  // a folder gone meanwhile leaves the thread at the root
        }
        if (home_ >= 0) ::close(home_);
        if (cwd_ >= 0) ::close(cwd_);
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Ready() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    // The disk's folder with a trailing "/".
    std::string Dir() const { return folder_ + "/"; }
    // Fills every byte left with a file of its own; true when the disk is
    // full afterwards.
    bool Fill() {
        const int fd = ::open((Dir() + "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, 'f');
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string folder_, why_;
    int home_ = -1, cwd_ = -1;
    bool unshared_ = false, mounted_ = false;
};

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};
