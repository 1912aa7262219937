#pragma once
// The sqlite3 command-line shell as the independent reader of the program's
// database file in tests, and as the guide to a table's pages when a test
// damages only those.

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
