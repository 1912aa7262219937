#pragma once
// The sqlite3 command-line shell as the independent reader of the program's
// database file in tests, as the guide to a table's pages when a test
// damages only those, and as another program holding the database.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline bool HaveSqliteShell() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

// Runs one statement on the file; the rows come back one a line, columns
// separated by "|", without the last line's newline.
inline std::string SqliteShell(const std::string& file, const std::string& sql) {
    const std::string command = "sqlite3 -batch -noheader -separator '|' '" + file + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

#define REQUIRE_SQLITE_SHELL() \
    do { \
        if (!HaveSqliteShell()) GTEST_SKIP() << "the sqlite3 shell is not installed (Debian package sqlite3)"; \
    } while (0)

// Overwrites with garbage every page of the tables named (an SQL list such
// as "'DataDetail','Master'") and of their indexes, as a disk fault that
// spares the rest of the file: the shell's dbstat table tells which pages
// they are. Returns the page numbers damaged; none when the shell cannot
// tell.
inline std::vector<long> DamageTablePages(const std::string& file, const std::string& tables) {
    const std::string size = SqliteShell(file, "pragma page_size");
    const std::string list = SqliteShell(
        file, "select pageno from dbstat where name in (select name from sqlite_master where tbl_name in (" +
                  tables + ")) order by pageno");
    std::vector<long> pages;
    long pageSize = 0;
    try {
        pageSize = std::stol(size);
        std::istringstream in(list);
        for (std::string line; std::getline(in, line);) pages.push_back(std::stol(line));
    } catch (...) {
        return {};
    }
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    for (long page : pages) {
        f.seekp((page - 1) * pageSize);
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    return pages;
}

// Another program (the sqlite3 shell) holding the whole database file, so
// that nothing can be read or written, until the test lets it go.
class THeldDatabase {
public:
    THeldDatabase(const std::string& file, const std::string& dir)
        : ready_(dir + "held"), go_(dir + "go"), gone_(dir + "gone") {
        for (const std::string* f : {&ready_, &go_, &gone_}) std::remove(f->c_str());
        const std::string command = "sqlite3 '" + file + "' \"begin exclusive;\" \".shell touch '" + ready_ +
                                    "'\" \".shell while [ ! -e '" + go_ + "' ]; do sleep 0.02; done\" \"rollback;\" "
                                    "\".shell touch '" + gone_ + "'\" >/dev/null 2>&1 &";
        std::system(command.c_str());
        held_ = WaitFor(ready_);
    }
    ~THeldDatabase() { LetGo(); }
    bool Held() const { return held_; }
    // Also ends a shell that never took the database.
    void LetGo() {
        if (letGo_) return;
        letGo_ = true;
        std::ofstream(go_).flush();
        if (held_) WaitFor(gone_);
        held_ = false;
    }

private:
    static bool WaitFor(const std::string& file) {
        for (int k = 0; k < 500; ++k) {
            if (std::ifstream(file).good()) return true;
            ::usleep(10000);
        }
        return false;
    }
    std::string ready_, go_, gone_;
    bool held_ = false, letGo_ = false;
};
