// The program at rest: starts the real program (Scorvane beside this
// benchmark) on its welcome window with a stored port, lets it settle, and
// then watches it for ten seconds from outside through /proc: how often its
// user-interface thread wakes up (voluntary context switches: each one is a
// wait of the message loop that ended), how often the whole process does,
// and the CPU time it spends. A program that sleeps while nothing happens
// wakes about never and spends next to no CPU time.
//
// Usage: idle_bench [--display :N] [--seconds S] [--program PATH]
// Without --display the program runs on Qt's offscreen platform; with it,
// on that X server as well (both rows are printed).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Sample {
    long long cpuTicks = 0;       // user + system time of the whole process
    long long cpuNs = 0;          // time on a processor of every thread (scheduler count)
    long long uiSwitches = 0;     // context switches of the UI thread
    long long allSwitches = 0;    // of every thread of the process
};

long long SwitchesOf(const fs::path& status) {
    std::ifstream in(status);
    std::string line;
    long long n = 0;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            n += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    return n;
}

bool Read(pid_t pid, Sample& s) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // Fields after the command name in parentheses; utime and stime are
    // fields 14 and 15 of the line.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> f;
    std::string w;
    while (rest >> w) f.push_back(w);
    if (f.size() < 13) return false;
    s.cpuTicks = std::atoll(f[11].c_str()) + std::atoll(f[12].c_str());
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    s.uiSwitches = SwitchesOf(tasks / std::to_string(pid) / "status");
    s.allSwitches = 0;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
        s.allSwitches += SwitchesOf(t.path() / "status");
        std::ifstream sched(t.path() / "schedstat");
        long long ns = 0;
        if (sched >> ns) s.cpuNs += ns;
    }
    return true;
}

struct Figures {
    double uiWakeups = 0, allWakeups = 0, cpuMsPer10s = 0;
    bool ok = false;
};

Figures Measure(const std::string& program, const std::string& platform, const std::string& display,
                double seconds) {
    Figures out;
    const fs::path home = fs::temp_directory_path() / ("idle_bench_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "ports");
    {
        // A stored port keeps the set-up dialog closed: the welcome window
        // alone is on screen.
        std::ofstream ini(home / "VeltmachSettings.ini");
        ini << "[Main]\nPortNo=5\n";
    }
    pid_t pid = fork();
    if (pid == 0) {
        setenv("OMR_HOME", home.c_str(), 1);
        setenv("OMR_PORTS", (home / "ports").c_str(), 1);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::perror(program.c_str());
        _exit(127);
    }
    if (pid < 0) return out;
    // Start-up, first paint and the window system's first exchanges.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Sample a, b;
    const bool first = Read(pid, a);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const bool second = Read(pid, b);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    fs::remove_all(home);
    if (!first || !second) return out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    out.uiWakeups = double(b.uiSwitches - a.uiSwitches) / elapsed;
    out.allWakeups = double(b.allSwitches - a.allSwitches) / elapsed;
    // The scheduler's count is exact to the nanosecond; the clock-tick count
    // of /proc/<pid>/stat only to 10 ms, kept where the other is missing.
    const double cpuMs = b.cpuNs > 0 ? double(b.cpuNs - a.cpuNs) / 1e6 : double(b.cpuTicks - a.cpuTicks) * 1000.0 / tick;
    out.cpuMsPer10s = cpuMs * 10.0 / elapsed;
    out.ok = true;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string display;
    double seconds = 10;
    std::string program = (fs::path(argv[0]).parent_path() / "Scorvane").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--display")) display = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--program")) program = argv[i + 1];
    }
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s\n", program.c_str());
        return 1;
    }
    std::printf("The welcome window at rest, %.0f s watched (goal: at most 2 wake-ups/s, under 20 ms CPU per 10 s)\n",
                seconds);
    std::printf("%-14s %18s %18s %16s\n", "platform", "UI wake-ups/s", "all wake-ups/s", "CPU ms per 10 s");
    std::vector<std::pair<std::string, std::string>> runs = {{"offscreen", ""}};
    if (!display.empty()) runs.push_back({"xcb", display});
    for (const auto& [platform, disp] : runs) {
        Figures f = Measure(program, platform, disp, seconds);
        std::string label = disp.empty() ? platform : platform + " " + disp;
        if (!f.ok) {
            std::printf("%-14s %18s\n", label.c_str(), "(the program did not stay up)");
            continue;
        }
        std::printf("%-14s %18.1f %18.1f %16.1f\n", label.c_str(), f.uiWakeups, f.allWakeups, f.cpuMsPer10s);
        std::fflush(stdout);
    }
    return 0;
}
