/*
 * File and path helpers built on POSIX calls and std::filesystem. The existence tests use stat,
 * which follows links, so a link to a regular file counts as a file. CopyFileTo and
 * ReplaceFileContents write through TReplacingFileStream and report failure as an errno value:
 * CopyFileTo returns false with errno set, and ReplaceFileContents returns the code. The path
 * functions work on text alone, with '/' as the delimiter; only ExpandFileName reads the disk
 * state, and only for the current folder.
 */
#include "platform/core/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/ReplacingFileStream.h"

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    // The error code is ignored and success is judged by DirectoryExists afterwards, so a folder
    // that already existed also gives true.
    fs::create_directories(ExcludeTrailingPathDelimiter(dir), ec);
    return DirectoryExists(dir);
}

bool DeleteFile(const std::string& path) {
    if (DirectoryExists(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    struct stat st;
    // lstat rather than stat, so even a dangling link at newName blocks the rename that
    // std::rename would otherwise carry out over it.
    if (::lstat(newName.c_str(), &st) == 0) return false;
    return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        // close may change errno, so the cause is saved before closing and restored after it.
        errno = error;
        return false;
    }
    // st is reused here; lstat makes a link at the target count as existing.
    if (failIfExists && ::lstat(target.c_str(), &st) == 0) {
        ::close(in);
        errno = EEXIST;
        return false;
    }
    // The copy is written beside the target and replaces it only when
    // whole: an older file there stays byte for byte until then.
    int error = 0;
    try {
        TReplacingFileStream out(target);
        std::vector<char> buf(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(in, buf.data(), buf.size());
            // A read interrupted by a signal is retried instead of being taken as a failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;
            out.WriteBuffer(buf.data(), static_cast<Integer>(n));
        }
        // A read error leaves error set, so Commit is skipped.
        if (error == 0) out.Commit();
    } catch (const EFileWriteError& e) {
        error = e.ErrorCode;
    }
    ::close(in);
    // errno is set to 0 on success as well, so callers can read it either way.
    errno = error;
    return error == 0;
}

int ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
    try {
        WriteWholeFile(fileName, bytes);
        return 0;
    } catch (const EFileWriteError& e) {
        return e.ErrorCode;
    }
}

Int64 FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<Int64>(st.st_size);
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t at = path.rfind(PathDelim);
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t at = path.rfind(PathDelim);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string ExtractFileDir(std::string_view path) {
    const std::size_t at = path.rfind(PathDelim);
    if (at == std::string_view::npos) return {};
    // A path like "/name" has its only delimiter at position 0, so the root "/" is returned
    // instead of an empty string.
    if (at == 0) return "/";
    return std::string(path.substr(0, at));
}

std::string ExtractFileExt(std::string_view path) {
    const std::size_t slash = path.rfind(PathDelim);
    const std::size_t dot = path.rfind('.');
    // A dot before the last delimiter belongs to a folder name: "a.b/c" gives "". A leading dot
    // counts, so ".bashrc" gives ".bashrc".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::string old = ExtractFileExt(path);
    // For "a/b.txt" and ".md", the old extension ".txt" takes 4 characters off, leaving "a/b", and
    // the result is "a/b.md".
    return std::string(path.substr(0, path.size() - old.size())) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string r(path);
    if (r.empty() || r.back() != PathDelim) r += PathDelim;
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string r(path);
    // Size greater than 1 keeps the root "/" from becoming empty.
    if (r.size() > 1 && r.back() == PathDelim) r.pop_back();
    return r;
}

std::string ExpandFileName(std::string_view path) {
    if (path.empty()) return {};
    std::string full(path);
    if (full.front() != PathDelim) {
        std::error_code ec;
        std::string cwd = fs::current_path(ec).string();
        full = IncludeTrailingPathDelimiter(cwd) + full;
    }
    // Resolve "." and ".." by hand; keep a trailing delimiter if there was one.
    const bool trailing = full.back() == PathDelim;
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < full.size()) {
        std::size_t j = full.find(PathDelim, i);
        if (j == std::string::npos) j = full.size();
        const std::string part = full.substr(i, j - i);
        // A ".." at the root is dropped rather than climbing further: "/../a" gives "/a".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string r;
    for (const auto& p : parts) r += PathDelim + p;
    // With no parts left the result is the root, so "/a/.." gives "/".
    if (r.empty() || trailing) r += PathDelim;
    return r;
}
