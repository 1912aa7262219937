// The spreadsheet application over a helper process: commands as lines of
// tab-separated, escaped fields; replies "OK" or "ERR" with one text.

#include "platform/office/CalcAutomation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Program.h"
#include "platform/office/CalcBridgeScript.h"

// The helper gets this process's environment through posix_spawn, so PATH and the other variables
// reach it and the office program it starts.
extern char** environ;

namespace {

// How long the application may take to start, and to answer one call.
constexpr int kStartTimeoutMs = 120000;
// Each Call and the reply to "quit" wait at most this long; the first reply after start waits
// kStartTimeoutMs instead.
constexpr int kCallTimeoutMs = 60000;
const char* const kNotInstalled = "The spreadsheet application (LibreOffice Calc) is not installed.";

bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Tries each PATH entry in order and returns the first "<dir>/<name>" that can be executed, or an
// empty string. An unset PATH is searched as "/usr/bin:/bin".
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // `<=` lets the segment after the last colon be tried too: for "/a:/b" the loop tries
    // "/a/name", then "/b/name", and stops once start passes the end.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (Executable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::string OfficeProgram() {
    // When OMR_OFFICE is set, only that program is considered. If it cannot be executed, the
    // result is empty, with no fallback to PATH or the installed path.
    if (const char* forced = std::getenv("OMR_OFFICE")) return Executable(forced) ? forced : std::string();
    for (const char* name : {"soffice", "libreoffice"})
        if (std::string found = FindOnPath(name); !found.empty()) return found;
    const std::string installed = "/usr/lib/libreoffice/program/soffice";
    return Executable(installed) ? installed : std::string();
}

// The Python that carries the suite's bridge: the system's first, as the
// bridge is installed for it.
std::string BridgePython() {
    // Computed once per process, because each probe runs a shell. Later calls, including Available
    // and the constructor, return the cached result.
    static const std::string found = [] {
        std::vector<std::string> candidates{"/usr/bin/python3"};
        if (std::string onPath = FindOnPath("python3"); !onPath.empty()) candidates.push_back(onPath);
        for (const std::string& python : candidates) {
            if (!Executable(python)) continue;
            // The probe succeeds only when this interpreter can import the uno module. Its output
            // is discarded, and only the exit status counts.
            const std::string probe = "'" + python + "' -c 'import uno' >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) return python;
        }
        return std::string();
    }();
    return found;
}

// Makes a field unable to break the line protocol: tabs separate fields and a newline ends a
// command. For example, the text a<TAB>b is sent as the five characters a\tb.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A backslash followed by t, n or r becomes that control character; followed by
// anything else, it becomes that character, so "\\" gives one backslash. A lone backslash at the
// end is kept as it is.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Owns the helper's pipes, its pid and process group, and the temporary folder holding the script
// and private profile. Stop releases all of them and may be called more than once.
struct TCalcApplication::TProcess {
    pid_t Pid = -1;
    pid_t Group = -1;
    int ToHelper = -1;
    int FromHelper = -1;
    std::string Pending;  // bytes read past the last reply
    std::filesystem::path Folder;

    ~TProcess() { Stop(); }

    // Closing ToHelper first gives the helper end of input, which is its signal to end. Only after
    // that does the wait begin.
    void Stop() {
        if (ToHelper >= 0) ::close(ToHelper);
        if (FromHelper >= 0) ::close(FromHelper);
        ToHelper = FromHelper = -1;
        if (Pid > 0) {
            // The helper ends its office process on end of input; give it
            // time, then end the whole group.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
            while (Pid > 0 && std::chrono::steady_clock::now() < deadline) {
                // WNOHANG lets the 25-second wait poll every 20 ms instead of blocking. An error
                // other than EINTR means the child is already gone.
                const pid_t ended = ::waitpid(Pid, nullptr, WNOHANG);
                if (ended == Pid || (ended < 0 && errno != EINTR)) Pid = -1;
                else ::usleep(20000);
            }
            // Group equals Pid, so killing -Pid and later -Group hit the same process group. The
            // second kill also reaches office processes that outlived the helper.
            if (Pid > 0) {
                ::kill(-Pid, SIGKILL);
                ::waitpid(Pid, nullptr, 0);
            }
            // Whatever the helper started ends with it.
            ::kill(-Group, SIGKILL);
            Pid = -1;
        }
        std::error_code ignored;
        // Removes the script and private profile. Errors are ignored, so Stop cannot throw from
        // the destructor.
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
        Folder.clear();
    }

    // One reply line, or EOleError when none comes in time.
    std::string ReadLine(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (std::size_t eol = Pending.find('\n'); eol != std::string::npos) {
                std::string line = Pending.substr(0, eol);
                Pending.erase(0, eol + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw EOleError("The spreadsheet application did not answer in time.");
            pollfd p{FromHelper, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            // A poll timeout loops back so the deadline check above decides whether to throw.
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(FromHelper, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // Zero bytes means the helper closed its output, which happens when it exits. The
            // parent closed its copy of that write end right after spawning, so no other process
            // keeps the pipe open.
            if (got <= 0) throw EOleError("The spreadsheet application ended unexpectedly.");
            Pending.append(buffer, std::size_t(got));
        }
    }
};

namespace {

// Applications that were quit end in the background: their workbooks are
// closed, so nobody waits for the office process itself to go. They are
// waited for before the program ends.
class TEndingApplications {
public:
    static TEndingApplications& Instance() {
        static TEndingApplications instance;
        return instance;
    }
    ~TEndingApplications() { WaitAll(); }

    template <class Process>
    void Add(std::unique_ptr<Process> process) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each quit application gets its own thread, which runs Stop and can take up to 25
        // seconds. The thread owns the process, so the TProcess is destroyed when the thread ends.
        threads_.emplace_back([process = std::move(process)]() mutable { process->Stop(); });
    }
    // Swaps the list out under the lock and joins outside it, so Add can keep queueing while
    // earlier threads are still finishing.
    void WaitAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads) thread.join();
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

}  // namespace

void TCalcApplication::WaitUntilAllEnded() { TEndingApplications::Instance().WaitAll(); }

// Checks the office program first, so when both are missing, `why` names the office program rather
// than the bridge.
bool TCalcApplication::Available(std::string* why) {
    if (OfficeProgram().empty()) {
        if (why) *why = kNotInstalled;
        return false;
    }
    if (BridgePython().empty()) {
        if (why) *why = "The spreadsheet application's Python bridge (python3-uno) is not installed.";
        return false;
    }
    return true;
}

TCalcApplication::TCalcApplication() {
    // Made before any application ends in the background, so that it is
    // still there when the program waits for them at its end.
    TEndingApplications::Instance();
    std::string why;
    if (!Available(&why)) throw EOleError(why);
    auto process = std::make_unique<TProcess>();
    // mkdtemp replaces the X's in place, and the resulting unique folder name is then kept in
    // Folder.
    char folderTemplate[] = "/tmp/calcbridge-XXXXXX";
    if (!::mkdtemp(folderTemplate)) throw EOleError("Cannot make a folder for the spreadsheet application.");
    // From here on, any throw destroys `process`, and its Stop removes this folder.
    process->Folder = folderTemplate;
    const std::string script = (process->Folder / "bridge.py").string();
    {
        std::ofstream out(script, std::ios::binary);
        out << kCalcBridgeScript;
        if (!out) throw EOleError("Cannot write the spreadsheet application's helper.");
    }
    int toHelper[2], fromHelper[2];
    // O_CLOEXEC keeps the pipe ends out of the child. dup2 onto 0 and 1 gives the helper fresh
    // descriptors without that flag, so only its stdin and stdout survive the exec.
    if (::pipe2(toHelper, O_CLOEXEC) != 0) throw EOleError("Cannot start the spreadsheet application.");
    if (::pipe2(fromHelper, O_CLOEXEC) != 0) {
        ::close(toHelper[0]);
        ::close(toHelper[1]);
        throw EOleError("Cannot start the spreadsheet application.");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toHelper[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromHelper[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so the office process can be ended with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child a group leader whose group id is its own pid, which is why Group is
    // set to pid below.
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string python = BridgePython(), office = OfficeProgram();
    // The profile kept between runs starts the office faster than a new
    // one; the private one is for when another process has it.
    const std::string keptProfile = UserCacheFolder() + "office-profile";
    const std::string ownProfile = (process->Folder / "profile").string();
    // The helper receives its script, the office program, the kept profile path and the private
    // profile path, in that order.
    std::vector<char*> argv{const_cast<char*>(python.c_str()),      const_cast<char*>(script.c_str()),
                            const_cast<char*>(office.c_str()),      const_cast<char*>(keptProfile.c_str()),
                            const_cast<char*>(ownProfile.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `python` must be a full path; BridgePython returns one.
    const int failed = ::posix_spawn(&pid, python.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toHelper[0]);
    ::close(fromHelper[1]);
    if (failed != 0) {
        ::close(toHelper[1]);
        ::close(fromHelper[0]);
        throw EOleError("Cannot start the spreadsheet application.");
    }
    process->Pid = process->Group = pid;
    process->ToHelper = toHelper[1];
    process->FromHelper = fromHelper[0];
    // The helper's first line reports whether the office started. If it has no tab, find returns
    // npos and npos + 1 is 0, so the whole line becomes the message.
    const std::string first = process->ReadLine(kStartTimeoutMs);
    if (first.rfind("OK\t", 0) != 0) throw EOleError(Unescape(first.substr(first.find('\t') + 1)));
    process_ = std::move(process);
}

// Returns -1 once Quit has moved the process away, since process_ is then null.
int TCalcApplication::ProcessGroup() const { return process_ ? int(process_->Group) : -1; }

TCalcApplication::~TCalcApplication() {
    if (Running()) {
        try {
            Quit();
        } catch (const std::exception&) {
            // The helper is ended below in any case.
        }
    }
}

bool TCalcApplication::Running() const { return process_ != nullptr; }

// Lets callers write Call("save", {"3"}); it forwards to the vector overload.
std::string TCalcApplication::Call(const std::string& command, std::initializer_list<std::string> args) {
    return Call(command, std::vector<std::string>(args));
}

std::string TCalcApplication::Call(const std::string& command, const std::vector<std::string>& args) {
    if (!process_) throw EOleError("The spreadsheet application is not running.");
    std::string line = Escape(command);
    // For example, Call("get", {"1","2","3","4"}) sends "get\t1\t2\t3\t4\n", with every field
    // escaped.
    for (const std::string& arg : args) line += "\t" + Escape(arg);
    line += "\n";
    std::size_t written = 0;
    // write may send only part of the line, so the loop continues from the first byte not yet
    // written.
    while (written < line.size()) {
        const ssize_t n = ::write(process_->ToHelper, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EOleError("The spreadsheet application ended unexpectedly.");
        written += std::size_t(n);
    }
    const std::string reply = process_->ReadLine(kCallTimeoutMs);
    const std::size_t tab = reply.find('\t');
    const std::string status = reply.substr(0, tab);
    // A reply without a tab has empty text. "OK" alone therefore returns an empty string.
    const std::string text = tab == std::string::npos ? std::string() : Unescape(reply.substr(tab + 1));
    // Any status other than "OK" throws. If the error carries no text, a generic message is used.
    if (status != "OK") throw EOleError(text.empty() ? "The spreadsheet application refused a call." : text);
    return text;
}

TCalcWorkbook TCalcApplication::OpenWorkbook(const std::string& fileName, bool readOnly) {
    // The helper answers with a numeric workbook id, which later commands use to name the
    // workbook.
    active_ = std::stoi(Call("open", {fileName, readOnly ? "1" : "0"}));
    return TCalcWorkbook(this, active_);
}

TCalcWorkbook TCalcApplication::NewWorkbook(int sheets) {
    active_ = std::stoi(Call("new", {std::to_string(sheets)}));
    return TCalcWorkbook(this, active_);
}

TCalcWorkbook TCalcApplication::ActiveWorkbook() const {
    // active_ is 0 before any workbook is opened or made, and again after Quit.
    if (active_ == 0) throw EOleError("No workbook is open.");
    return TCalcWorkbook(const_cast<TCalcApplication*>(this), active_);
}

void TCalcApplication::Save() { ActiveWorkbook().Save(); }

void TCalcApplication::Quit() {
    if (!process_) return;
    // process_ is emptied before any I/O, so Running is false and the destructor will not quit a
    // second time, even if the write or read below fails.
    std::unique_ptr<TProcess> process = std::move(process_);
    process_ = nullptr;
    active_ = 0;
    // The helper closes the workbooks and answers; the office process then
    // ends while the caller goes on.
    const char quit[] = "quit\n";
    // The quit reply is awaited only if the whole five-byte command was written. Either way the
    // process goes to the background list.
    if (::write(process->ToHelper, quit, sizeof quit - 1) == ssize_t(sizeof quit - 1)) {
        try {
            process->ReadLine(kCallTimeoutMs);
        } catch (const EOleError&) {
            // Ended in the background all the same.
        }
    }
    TEndingApplications::Instance().Add(std::move(process));
}

void TCalcWorkbook::Save() { app_->Call("save", {std::to_string(id_)}); }

void TCalcWorkbook::SaveCopyAs(const std::string& fileName, const std::string& filterName) {
    app_->Call("saveas", {std::to_string(id_), fileName, filterName});
}

int TCalcWorkbook::MaxColumns() const { return std::stoi(app_->Call("maxcolumns", {std::to_string(id_)})); }

void TCalcWorkbook::Close() { app_->Call("close", {std::to_string(id_)}); }

// The count is asked of the helper on each call; nothing is cached here.
int TCalcSheets::Count() const { return std::stoi(app_->Call("count", {std::to_string(book_)})); }

TCalcSheet TCalcSheets::Item(int index) const {
    // Only the lower bound is checked here, since this object does not know the sheet count.
    if (index < 1) throw EOleError("Sheets count from 1.");
    return TCalcSheet(app_, book_, index);
}

void TCalcSheet::Unprotect(const std::string& password) {
    app_->Call("unprotect", {std::to_string(book_), std::to_string(index_), password});
}

void TCalcSheet::Protect(const std::string& password) {
    app_->Call("protect", {std::to_string(book_), std::to_string(index_), password});
}

bool TCalcSheet::ProtectionMode() const {
    // Any reply other than exactly "1" counts as unprotected.
    return app_->Call("protected", {std::to_string(book_), std::to_string(index_)}) == "1";
}

TCalcCell TCalcSheet::Cells(int row, int column) const {
    // Only the lower bounds are checked; the cell object is made without asking the helper.
    if (row < 1 || column < 1) throw EOleError("Cell rows and columns count from 1.");
    return TCalcCell(app_, book_, index_, row, column);
}

void TCalcCell::SetValue(const std::string& text) {
    app_->Call("set", {std::to_string(book_), std::to_string(sheet_), std::to_string(row_), std::to_string(column_),
                       text});
}

void TCalcCell::SetFormula(const std::string& formula) {
    app_->Call("setformula", {std::to_string(book_), std::to_string(sheet_), std::to_string(row_),
                              std::to_string(column_), formula});
}

void TCalcSheet::SetCells(const std::vector<TCellText>& cells) const {
    // An empty list sends nothing to the helper.
    if (cells.empty()) return;
    // The arguments are flat: book and sheet, then one row, column and text triple per cell. Two
    // cells give 2 + 6 = 8 arguments.
    std::vector<std::string> args{std::to_string(book_), std::to_string(index_)};
    for (const TCellText& cell : cells) {
        // Every cell is checked before anything is sent, so a bad entry means no cell is written.
        if (cell.Row < 1 || cell.Column < 1) throw EOleError("Cell rows and columns count from 1.");
        args.push_back(std::to_string(cell.Row));
        args.push_back(std::to_string(cell.Column));
        args.push_back(cell.Text);
    }
    app_->Call("setcells", args);
}

std::string TCalcCell::Value() const {
    // Returns the helper's reply text, unescaped; the helper decides how the cell's content is
    // rendered as text.
    return app_->Call("get", {std::to_string(book_), std::to_string(sheet_), std::to_string(row_),
                              std::to_string(column_)});
}
