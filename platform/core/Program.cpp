/*
 * Reports the running program's executable path, its folders and its command line, with the shared
 * state guarded by g_mutex. The command line comes from SetCommandLine or, when that was never
 * called, is read once from /proc/self/cmdline on the first query. The executable path is read
 * from /proc/self/exe once and then reused, unless a test path set through
 * SetProgramFileNameForTesting is present. ProgramFolder chooses among an environment override,
 * the executable's folder when a probe file can be created in it, and the per-user folder built by
 * UserFolderUnder, which asks the replaceable name callback each time.
 */
#include "platform/core/Program.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "platform/core/FileUtils.h"

namespace {

// Guards every g_ variable below; CanCreateFilesIn keeps its own separate lock.
std::mutex g_mutex;
std::string g_testFileName;
// Set once arguments exist from either source, so a later lazy load never overwrites what
// SetCommandLine recorded.
bool g_haveArgs = false;
std::string g_argv0;
std::vector<std::string> g_args;  // without the program name
std::function<std::string()> g_dataFolderName;

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    // readlink writes no terminator and returns the byte count, which is what builds the string; a
    // failed read gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Without SetCommandLine the arguments come from the kernel's copy.
void LoadArgsIfNeeded() {
    // The caller holds g_mutex. The flag is set before reading, so an unreadable file still counts
    // as loaded and is not read again.
    if (g_haveArgs) return;
    g_haveArgs = true;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t i = 0;
    bool first = true;
    // The kernel separates arguments with NULs. Example: "prog\0-v\0\0" gives argv0 "prog" and
    // args {"-v", ""}, and the loop stops once i passes the last NUL.
    while (i < all.size()) {
        std::size_t j = all.find('\0', i);
        if (j == std::string::npos) j = all.size();
        if (first) g_argv0 = all.substr(i, j - i);
        else g_args.push_back(all.substr(i, j - i));
        first = false;
        i = j + 1;
    }
}

// Whether a file can be created in `folder`: tried, because permission bits
// do not tell (root passes them, read-only mounts and /proc do not).
bool CanCreateFilesIn(const std::string& folder) {
    // Only the last folder asked about is cached, so asking about two folders in turn probes each
    // time.
    static std::mutex cacheMutex;
    static std::string cachedFolder;
    static bool cachedResult = false;
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (folder == cachedFolder) return cachedResult;
    // The process id in the name keeps two processes apart. O_EXCL makes an existing file of that
    // name count as failure rather than be reused.
    std::string probe = folder + ".omr-write-probe-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    cachedFolder = folder;
    cachedResult = ok;
    return ok;
}

}  // namespace

std::string ProgramFileName() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_testFileName.empty()) return g_testFileName;
    }
    // The function-local static reads the link only on the first call, while the test override is
    // still checked on every call.
    static const std::string path = ExecutablePath();
    return path;
}

std::string ExecutableFolder() { return ExtractFilePath(ProgramFileName()); }

void SetUserDataFolderName(std::function<std::string()> name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dataFolderName = std::move(name);
}

namespace {

// The program's folder under one of the user's base folders: `variable`
// names it ($XDG_DATA_HOME, ...), else `fallback` under the home folder.
std::string UserFolderUnder(const char* variable, const char* fallback) {
    // The callback is copied under the lock and called outside it, so it may itself call functions
    // here that take g_mutex without deadlocking.
    std::function<std::string()> nameOf;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        nameOf = g_dataFolderName;
    }
    std::string name = nameOf ? nameOf() : ChangeFileExt(ExtractFileName(ProgramFileName()), "");
    // An empty name from either source gets a fixed name, so the path never ends in the bare base
    // folder.
    if (name.empty()) name = "Scorvane";
    std::string base;
    const char* xdg = std::getenv(variable);
    // Only an absolute value is accepted; an unset or relative variable falls back to HOME, then
    // /tmp. Example: with XDG_DATA_HOME unset and HOME=/home/u, the result is
    // "/home/u/.local/share/NAME/".
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && *home == '/' ? home : "/tmp") + "/" + fallback;
    }
    return IncludeTrailingPathDelimiter(base) + name + "/";
}

}  // namespace

std::string UserDataFolder() { return UserFolderUnder("XDG_DATA_HOME", ".local/share"); }

std::string UserCacheFolder() { return UserFolderUnder("XDG_CACHE_HOME", ".cache"); }

std::string ProgramFolder() {
    const char* home = std::getenv("OMR_HOME");
    if (home != nullptr && *home != '\0') return IncludeTrailingPathDelimiter(ExpandFileName(home));
    std::string exeFolder = ExecutableFolder();
    // The probe's result is cached for this folder, so repeated calls do not create files again.
    if (CanCreateFilesIn(exeFolder)) return exeFolder;
    std::string data = UserDataFolder();
    // Created here so that the first settings write or log finds it; when it
    // cannot be made, that write reports the folder.
    std::error_code ec;
    // The error is ignored through ec; the folder's path is returned even when it could not be
    // made.
    std::filesystem::create_directories(data, ec);
    return data;
}

std::string ProgramInvocationName() {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadArgsIfNeeded();
    return g_argv0;
}

void SetCommandLine(int argc, const char* const* argv) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_haveArgs = true;
    g_args.clear();
    // A null argv[0] or argc 0 gives an empty invocation name, and a null argument later becomes
    // "".
    g_argv0 = argc > 0 && argv[0] ? argv[0] : "";
    for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}

Integer ParamCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadArgsIfNeeded();
    return static_cast<Integer>(g_args.size());
}

std::string ParamStr(Integer i) {
    // Index 0 is the resolved executable path, not argv[0]; ProgramInvocationName gives the name
    // as typed.
    if (i == 0) return ProgramFileName();
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadArgsIfNeeded();
    // With two arguments, i=1 gives g_args[0], and i=3 or any negative index gives empty.
    if (i < 0 || i > static_cast<Integer>(g_args.size())) return {};
    return g_args[static_cast<std::size_t>(i - 1)];
}

void SetProgramFileNameForTesting(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testFileName = path;
}
