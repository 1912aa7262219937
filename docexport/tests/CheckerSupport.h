#pragma once
// Running the independent readers that check written files: python3 with
// xlrd and olefile for workbooks, LibreOffice headless for conversions,
// poppler's pdftotext and pdftoppm, unrtf. A test whose reader is missing
// fails and names it: scripts/deps.sh installs every one of them.

#include <unistd.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>

namespace checkers {

// Output (stdout and stderr) of a shell command; rc gets its exit status.
inline std::string Run(const std::string& cmd, int* rc = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        if (rc) *rc = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// The system's python, where the Debian modules are installed.
inline std::string Python() {
    return std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
}

inline bool HavePythonModule(const std::string& module) {
    return std::system((Python() + " -c 'import " + module + "' > /dev/null 2>&1").c_str()) == 0;
}

// "" when every reader named is installed, otherwise which are missing;
// names starting with "python3-" are python modules.
inline std::string MissingReaders(std::initializer_list<const char*> names) {
    std::string missing;
    for (std::string n : names) {
        const bool module = n.rfind("python3-", 0) == 0;
        if (module ? HavePythonModule(n.substr(8)) : HaveTool(n)) continue;
        missing += (missing.empty() ? "" : ", ") + n;
    }
    return missing.empty() ? missing : missing + " not installed (scripts/deps.sh installs the readers)";
}

// A fresh empty folder under /tmp whose name says who made it.
inline std::string TempFolder(const std::string& tag) {
    std::string pattern = "/tmp/docx-" + tag + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string("/tmp");
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void RemoveTree(const std::string& folder) {
    if (folder.rfind("/tmp/docx-", 0) == 0) std::system(("rm -rf '" + folder + "'").c_str());
}

// Opens the compound file with olefile in strict mode (every defect it
// notices is an error) and lists its streams; "" when it reads cleanly,
// otherwise what olefile said.
inline std::string OlefileStrictProblems(const std::string& path) {
    int rc = 0;
    std::string out = Run(Python() +
                              " -c \"import sys, olefile\n"
                              "f = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
                              "assert f.exists('Book'), 'no Book stream'\n"
                              "f.openstream('Book').read()\n\" '" +
                              path + "'",
                          &rc);
    return rc == 0 ? std::string() : (out.empty() ? std::string("olefile failed") : out);
}

// Every non-empty cell xlrd reads with formatting information on, as
// "sheet!row,col=value" lines; a python error ends the text.
inline std::string XlrdCells(const std::string& path) {
    return Run(Python() +
               " -c \"import sys, xlrd\n"
               "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
               "for s in b.sheets():\n"
               "  for r in range(s.nrows):\n"
               "    for c in range(s.ncols):\n"
               "      v = s.cell_value(r, c)\n"
               "      if v != '': print('%s!%d,%d=%r' % (s.name, r, c, v))\n\" '" +
               path + "'");
}

// The suite's version as its own registry states it ("7.4"), or "" when it
// cannot be read.
inline std::string LibreOfficeVersion() {
    const std::string office = Run("readlink -f \"$(command -v soffice)\"");
    const std::string program = office.substr(0, office.find_last_of('/'));
    std::ifstream in(program + "/../share/registry/main.xcd");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tag = "<prop oor:name=\"ooSetupVersion\">";
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        const std::size_t open = text.find_first_not_of(" \t\r\n", at + tag.size());
        if (open == std::string::npos || text.compare(open, 7, "<value>") != 0) continue;
        const std::size_t end = text.find("</value>", open);
        if (end == std::string::npos) break;
        return text.substr(open + 7, end - open - 7);
    }
    return "";
}

// One LibreOffice profile for every conversion of this test program (its
// file URL), private to the process so parallel test programs never meet,
// and removed when the program ends. It records the suite's version as
// already run: a headless start with a profile that does not runs the
// suite's graphics self-test every time, several seconds per conversion.
inline const std::string& LibreOfficeProfile() {
    struct TProfile {
        std::string Folder, Url;
        TProfile() {
            char name[] = "/tmp/omr-lo-profile-XXXXXX";
            if (!mkdtemp(name)) return;
            Folder = name;
            Url = "file://" + Folder;
            const std::string version = LibreOfficeVersion();
            if (version.empty()) return;
            Run("mkdir -p '" + Folder + "/user'");
            std::ofstream(Folder + "/user/registrymodifications.xcu")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                   "oor:op=\"fuse\"><value>"
                << version << "</value></prop></item>\n</oor:items>\n";
        }
        ~TProfile() {
            if (!Folder.empty()) Run("rm -rf '" + Folder + "'");
        }
    };
    static const TProfile profile;
    return profile.Url;
}

// Converts a file with LibreOffice headless into the folder; returns the
// converted file's path or "".
inline std::string LibreOfficeConvert(const std::string& input, const std::string& toFormat,
                                      const std::string& folder) {
    const std::string& profile = LibreOfficeProfile();
    Run("timeout 180 soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to " +
        toFormat + " --outdir '" + folder + "' '" + input + "'");
    std::string base = input.substr(input.find_last_of('/') + 1);
    base = base.substr(0, base.find_last_of('.'));
    std::string ext = toFormat.substr(0, toFormat.find(':'));
    std::string out = folder + "/" + base + "." + ext;
    return std::ifstream(out).good() ? out : std::string();
}

// The first page of a document as LibreOffice prints it, at 96 pixels per
// inch: the file written with the bytes is converted to PDF and the page
// rendered by pdftoppm. A null image when either step failed; the folder
// is removed.
inline QImage LibreOfficeFirstPage(const std::string& bytes, const std::string& fileName) {
    const std::string folder = TempFolder("lo-page");
    WriteBytes(folder + "/" + fileName, bytes);
    const std::string pdf = LibreOfficeConvert(folder + "/" + fileName, "pdf", folder);
    QImage page;
    if (!pdf.empty()) {
        Run("pdftoppm -r 96 -f 1 -l 1 -png '" + pdf + "' '" + folder + "/p'");
        page = QImage((folder + "/p-1.png").c_str());
    }
    RemoveTree(folder);
    return page;
}

}  // namespace checkers
