// A class scanned at the line's pace, as a teacher's machine runs it: the
// program (its own start-up, welcome window, serial port and message loop)
// in a process of its own, with its scanner's port linked to a pseudo-
// terminal where the scanner simulator plays the scanner. The program is
// taken to the wizard's Scan Tests page for form 9909 (99 questions and 9
// ID digits per sheet, 99 relevant questions), its key scanned, and then
// the simulator sends one sheet of each of 1,000 students every frame time
// of a 19200-baud line (about 62 ms), on a fixed schedule, as a scanner
// feeding sheets back to back does. The program's CPU time is read from
// outside (the process's CPU clock: every thread, those that ended
// included), at the first sheet, after the first hundred, before the last
// hundred and once the last sheet is handled and the program is quiet.
//
// It prints the CPU time per sheet over the first hundred, the last hundred
// and all students with its share of the line time, the last hundred's
// over the first's, how many sheets were handled and students stored, and
// ends with "CPU share of the line time: X %". The window is painted on the
// X server DISPLAY names when it is set, offscreen otherwise
// (QT_QPA_PLATFORM, when set, has the last word).
//
//   scan_line_bench [students [ms between sheets]]
//
// A longer time between sheets than the line's lets a program slowed down
// by an instruction profiler keep up with the sheets, so that its profile
// shows one sheet handled at a time as the real line has it; the figures
// are still given against the line's frame time.
//
// The program folder it makes is removed at the end.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramStart.h"
#include "bench/BenchSheets.h"
#include "app/fmTestMain.h"
#include "app/fmTestWork.h"
#include "platform/data/DB.h"
#include "platform/gui/Forms.h"
#include "tools/scansim/ScannerSimulator.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPerSheet = 99;
constexpr int kIdDigits = 9;
constexpr int kPortNo = 5;
constexpr int kBaud = 19200;
constexpr int kWindow = 100;  // students in the first and the last figure
// The program side: the pipe it reports on, and the class size.
constexpr const char* kReportFdVar = "SCAN_LINE_BENCH_REPORT_FD";
constexpr const char* kStudentsVar = "SCAN_LINE_BENCH_STUDENTS";

// ------------------------------------------------------------ program side

// Steps the program through its windows from its idle handler, as a
// teacher clicks: Start, the configuration and point values pages, the key
// (sent by the bench), Next to Scan Tests. Every line it writes to the
// report pipe tells the bench where the program stands.
struct TProgramDriver {
    int ReportFd = -1;
    int Students = 0;
    int Step = 0;
    int Sheets = 0;  // student sheets handled (one drop sound each)
    int Good = 0;
    TfrmTestWork* Wizard = nullptr;

    void Report(const std::string& line) const {
        const std::string text = line + "\n";
        if (write(ReportFd, text.data(), text.size()) < 0) std::perror("scan_line_bench: report");
    }

    void Idle() {
        switch (Step) {
        case 0: {
            auto* main = dynamic_cast<TfrmMain*>(Application->MainForm());
            if (!main || !main->Active()) return;
            ++Step;
            main->btnStart->Click();  // the wizard's modal loop runs the next steps
            return;
        }
        case 1: {
            Wizard = dynamic_cast<TfrmTestWork*>(Screen->ActiveForm());
            if (!Wizard) return;
            Wizard->edtTestName->SetText("Line");
            Wizard->edtFormNo->SetText("9909");
            Wizard->edtQty->SetText(std::to_string(kPerSheet));
            Wizard->btnNext[0]->Click();
            Wizard->btnNext[1]->Click();
            if (Wizard->PageControl1->ActivePageIndex() != 2) {
                Report("failed: the wizard did not reach the Scan Master page");
                Step = 4;
                return;
            }
            ++Step;
            Report("key");
            return;
        }
        case 2: {
            if (!Wizard->btnNext[2]->Enabled()) return;
            Wizard->btnNext[2]->Click();
            TTestWorkData* work = Wizard->Work();
            work->OnDropSound = [this, work](TObject*, bool good) {
                ++Sheets;
                if (good) ++Good;
                if (Sheets == Students)
                    Report("done " + std::to_string(Sheets) + " " + std::to_string(Good) + " " +
                           std::to_string(work->qmtData->RecordCount()));
            };
            ++Step;
            Report("scan");
            return;
        }
        default:
            return;
        }
    }
};

int RunProgramSide(const char* exe, int reportFd, int students) {
    static TProgramDriver driver;
    driver.ReportFd = reportFd;
    driver.Students = students;
    Application->OnIdle = [](TObject*, bool&) { driver.Idle(); };
    int argc = 1;
    char* argv[] = {const_cast<char*>(exe), nullptr};
    return RunProgram(argc, argv);
}

// ------------------------------------------------------------- bench side

// The CPU time of every thread of the process so far, those that ended
// included, in milliseconds; negative when it cannot be read.
double CpuMs(pid_t pid) {
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) != 0) return -1;
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return -1;
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Reads the program's report lines.
class TReportReader {
public:
    explicit TReportReader(int fd) : fd_(fd) {}
    // The next line, or "" when none came within the time or the program
    // ended.
    std::string Next(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return "";
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[256];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "scan_line_bench: %s\n", message.c_str());
    return 1;
}

int RunBench(int students, double everyMs) {
    if (students < kWindow) return Fail("at least " + std::to_string(kWindow) + " students");
    const std::string platform = getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM")
                                 : getenv("DISPLAY")       ? "xcb"
                                                           : "offscreen";
    char folder[] = "/tmp/scan-line-bench-XXXXXX";
    if (!mkdtemp(folder)) return Fail("no program folder");
    struct TFolderGuard {
        std::string Path;
        ~TFolderGuard() {
            std::error_code ec;
            fs::remove_all(Path, ec);
        }
    } folderGuard{folder};
    const fs::path home = folder;
    {
        // A stored port: the program opens on its welcome window.
        std::ofstream ini(home / "VeltmachSettings.ini");
        ini << "[Main]\nPortNo=" << kPortNo << "\n";
    }

    TSimScript script;
    script.Questions = kPerSheet;
    script.IdDigits = kIdDigits;
    std::mt19937 rng(9909);
    TSimSheet key;
    key.Answers = RandomAnswers(rng, kPerSheet);
    script.Sheets.push_back(key);
    for (int s = 0; s < students; ++s) {
        TSimSheet sheet;
        sheet.Id = std::to_string(100000000 + s * 7919 % 900000000);
        sheet.Answers = RandomAnswers(rng, kPerSheet);
        script.Sheets.push_back(sheet);
    }
    const std::size_t frameBytes = EncodeSimFrame(script, script.Sheets[1], false).size();
    // 8 data bits, a start and a stop bit per byte.
    const double lineMs = 1000.0 * static_cast<double>(frameBytes) * 10.0 / kBaud;
    // The waits for the program grow with the time asked between sheets.
    const int slow = everyMs > lineMs ? static_cast<int>(std::ceil(everyMs / lineMs)) : 1;
    TScannerSimulator sim(script);
    sim.Plug((home / "ports").string(), kPortNo);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return Fail("no pipe");
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const pid_t pid = fork();
    if (pid < 0) return Fail("no program process");
    if (pid == 0) {
        close(pipeFds[0]);
        setenv("OMR_HOME", home.c_str(), 1);
        setenv("OMR_PORTS", (home / "ports").c_str(), 1);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        setenv(kReportFdVar, std::to_string(pipeFds[1]).c_str(), 1);
        setenv(kStudentsVar, std::to_string(students).c_str(), 1);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        std::perror(exe.c_str());
        _exit(127);
    }
    close(pipeFds[1]);
    struct TProgramGuard {
        pid_t Pid;
        ~TProgramGuard() {
            kill(Pid, SIGTERM);
            int status = 0;
            waitpid(Pid, &status, 0);
        }
    } programGuard{pid};
    TReportReader reports(pipeFds[0]);

    // To the Scan Master page, the scanner started ("@", then "g" after its
    // ready reply), the key.
    std::string line = reports.Next(slow * 30000);
    if (line != "key") return Fail(line.empty() ? "the program did not reach the Scan Master page" : line);
    const auto started = Clock::now() + std::chrono::seconds(10 * slow);
    while (sim.ReceivedText().find('g') == std::string::npos && Clock::now() < started)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!sim.FeedSheet()) return Fail("the program did not start the scanner");
    line = reports.Next(slow * 30000);
    if (line != "scan") return Fail(line.empty() ? "the key was not taken" : line);
    // The Scan Tests page painted and at rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 * slow));

    // The sheets at the line's pace, on a fixed schedule.
    std::vector<double> cpuAt(static_cast<std::size_t>(students) + 1, -1);
    const auto t0 = Clock::now();
    const auto period = std::chrono::duration<double, std::milli>(everyMs > 0 ? everyMs : lineMs);
    for (int s = 0; s < students; ++s) {
        std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(period * s));
        if (s == 0 || s == kWindow || s == students - kWindow) cpuAt[static_cast<std::size_t>(s)] = CpuMs(pid);
        if (!sim.FeedSheet()) return Fail("the simulator stopped at sheet " + std::to_string(s + 1));
    }
    const double feedSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    line = reports.Next(slow * (static_cast<int>(10 * lineMs) + 30000));
    int handled = 0, good = 0, stored = 0;
    if (std::sscanf(line.c_str(), "done %d %d %d", &handled, &good, &stored) != 3)
        return Fail(line.empty() ? "the program did not handle every sheet" : line);
    // The last sheet's painting done: the CPU clock stands still.
    double last = CpuMs(pid);
    for (int quiet = 0; quiet < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double now = CpuMs(pid);
        quiet = now - last < 0.2 ? quiet + 1 : 0;
        last = now;
    }
    cpuAt[static_cast<std::size_t>(students)] = last;

    auto perSheet = [&](int from, int to) {
        return (cpuAt[static_cast<std::size_t>(to)] - cpuAt[static_cast<std::size_t>(from)]) / (to - from);
    };
    const double first = perSheet(0, kWindow), lastHundred = perSheet(students - kWindow, students);
    const double all = perSheet(0, students);
    const char* display = getenv("DISPLAY");
    std::printf("scan line benchmark: form 9909, %d students of one sheet, %zu-byte frames every %.2f ms (%d baud)\n",
                students, frameBytes, lineMs, kBaud);
    std::printf("  program on %s%s%s, sheets sent over %.1f s\n", platform.c_str(),
                platform == "xcb" && display ? " " : "", platform == "xcb" && display ? display : "", feedSeconds);
    std::printf("                         CPU per sheet   share of the line\n");
    auto row = [&](const std::string& what, double ms) {
        std::printf("  %-22s %9.3f ms   %8.2f %%\n", what.c_str(), ms, 100.0 * ms / lineMs);
    };
    row("first " + std::to_string(kWindow) + " students:", first);
    row("last " + std::to_string(kWindow) + " students:", lastHundred);
    row("all " + std::to_string(students) + " students:", all);
    std::printf("  last / first hundred:  %.3f\n", lastHundred / first);
    std::printf("  sheets handled: %d (%d good), students stored: %d\n", handled, good, stored);
    if (stored != students) return Fail("expected " + std::to_string(students) + " students in the table");
    std::printf("CPU share of the line time: %.2f %%\n", 100.0 * all / lineMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* fd = getenv(kReportFdVar)) {
        const char* students = getenv(kStudentsVar);
        return RunProgramSide(argv[0], std::atoi(fd), students ? std::atoi(students) : 0);
    }
    return RunBench(argc > 1 ? std::atoi(argv[1]) : 1000, argc > 2 ? std::atof(argv[2]) : 0);
}
