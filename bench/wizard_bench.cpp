// The wizard's own cost per sheet with its window on screen: the scoring
// wizard's window is shown (offscreen unless a display is given), set up
// for form 9909 (99 questions and 9 ID digits per sheet, 99 relevant
// questions), the key is scanned, and 1,000 students of one sheet each go
// through the wizard's receive handler, called directly, the window
// repainting after every sheet. Prints the time per sheet over the first
// and the last hundred students beside the time the 19200-baud line needs
// to deliver one frame, the last hundred's time over the first's, and the
// wizard's share of the line time; the share must stay small and must not
// grow with the class. The share is given twice: in wall time, and in the
// process's CPU time (all its threads), which a loaded machine does not
// blur.
//
// This is the wizard alone: the sheets reach its handler without the serial
// port, its threads and the message loop's waits between sheets, so the
// figure is below what the program spends on a sheet. scan_line_bench
// measures the program as a user's machine runs it.
// The program folder it makes is removed at the end.
//
//   wizard_bench [students]      (WIZARD_BENCH_BUCKETS=1 also prints every hundred)

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPlatform.h"
#include "bench/BenchSheets.h"
#include "app/fmTestWork.h"
#include "platform/core/Program.h"
#include "platform/data/DB.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"
#include "tools/scansim/SimScript.h"

namespace {

constexpr int kPerSheet = 99;
constexpr int kIdDigits = 9;

// The CPU time of the whole process so far, in seconds.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    const int students = argc > 1 ? std::atoi(argv[1]) : 1000;
    UseDisplayOrOffscreenPlatform();
    char folder[] = "/tmp/wizard-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // The program folder goes however the run ends.
    struct TFolderGuard {
        std::string Path;
        ~TFolderGuard() {
            std::error_code ec;
            std::filesystem::remove_all(Path, ec);
        }
    } folderGuard{folder};
    setenv("OMR_HOME", folder, 1);
    SetCommandLine(1, argv);
    Application->Initialize();
    // No message box may stop the run.
    TScriptedPrompts prompts;
    prompts.OnFailure = [](const std::string& m) { std::fprintf(stderr, "unexpected prompt: %s\n", m.c_str()); };
    SetPromptService(&prompts);

    auto* wizard = new TfrmTestWork(Application);
    wizard->Show();
    wizard->edtTestName->SetText("Bench");
    wizard->edtFormNo->SetText("9909");
    wizard->edtQty->SetText(std::to_string(kPerSheet));
    wizard->btnNext[0]->Click();
    wizard->btnNext[1]->Click();
    Application->ProcessMessages();

    TSimScript script;
    script.Questions = kPerSheet;
    script.IdDigits = kIdDigits;
    auto frame = [&](const std::string& id, const std::string& answers) {
        TSimSheet sheet;
        sheet.Id = id;
        sheet.Answers = answers;
        return EncodeSimFrame(script, sheet, false);
    };
    std::mt19937 rng(9909);
    TTestWorkData* work = wizard->Work();
    work->ReceiveBytes(frame("000000000", RandomAnswers(rng, kPerSheet)));
    wizard->btnNext[2]->Click();
    Application->ProcessMessages();

    std::vector<double> perStudent, cpuPerStudent;
    perStudent.reserve(static_cast<std::size_t>(students));
    cpuPerStudent.reserve(static_cast<std::size_t>(students));
    std::size_t frameBytes = 0;
    double handlerSeconds = 0;  // in the receive handler; the rest is painting
    for (int s = 0; s < students; ++s) {
        const std::string id = std::to_string(100000000 + s * 7919 % 900000000);
        const std::string sheet = frame(id, RandomAnswers(rng, kPerSheet));
        frameBytes = sheet.size();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        work->ReceiveBytes(sheet);
        handlerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Application->ProcessMessages();
        perStudent.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuPerStudent.push_back(ProcessCpuSeconds() - cpuStart);
    }
    if (work->qmtData->RecordCount() != students) {
        std::fprintf(stderr, "expected %d students, the table holds %d\n", students, work->qmtData->RecordCount());
        return 1;
    }
    auto sheetMsOf = [](const std::vector<double>& times, std::size_t from, std::size_t count) {
        double sum = 0;
        for (std::size_t i = from; i < from + count; ++i) sum += times[i];
        return 1000.0 * sum / static_cast<double>(count);
    };
    auto sheetMs = [&](std::size_t from, std::size_t count) { return sheetMsOf(perStudent, from, count); };
    auto cpuMs = [&](std::size_t from, std::size_t count) { return sheetMsOf(cpuPerStudent, from, count); };
    const std::size_t window = std::min<std::size_t>(100, perStudent.size());
    // 8 data bits, 1 start and 1 stop bit per byte.
    const double lineMs = 1000.0 * static_cast<double>(frameBytes) * 10.0 / 19200.0;
    const double first = sheetMs(0, window), last = sheetMs(perStudent.size() - window, window);
    const double all = sheetMs(0, perStudent.size());
    const double cpuFirst = cpuMs(0, window), cpuLast = cpuMs(perStudent.size() - window, window);
    const double cpuAll = cpuMs(0, perStudent.size());
    std::printf("wizard benchmark: form 9909, %d students of one sheet, %zu-byte frames, window shown\n", students,
                frameBytes);
    std::printf("  the wizard alone: sheets handed to its receive handler, without the serial port and its threads\n"
                "  (scan_line_bench measures the whole program on a scanner's line)\n");
    std::printf("                      wall time per sheet          CPU time per sheet\n");
    auto line = [&](const char* what, double wall, double cpu) {
        std::printf("  %-19s %8.3f ms (%5.2f%% of line)   %8.3f ms (%5.2f%% of line)\n", what, wall,
                    100.0 * wall / lineMs, cpu, 100.0 * cpu / lineMs);
    };
    line(window == 100 ? "first 100 students:" : "first students:", first, cpuFirst);
    line(window == 100 ? "last  100 students:" : "last students:", last, cpuLast);
    line("all students:", all, cpuAll);
    const double handlerMs = 1000.0 * handlerSeconds / static_cast<double>(perStudent.size());
    std::printf("    receive handler:  %8.3f ms per sheet; painting and events: %.3f ms\n", handlerMs, all - handlerMs);
    if (getenv("WIZARD_BENCH_BUCKETS"))
        for (std::size_t b = 0; b + window <= perStudent.size(); b += window)
            std::printf("  students %4zu-%4zu: %8.3f ms per sheet, CPU %8.3f ms\n", b + 1, b + window,
                        sheetMs(b, window), cpuMs(b, window));
    std::printf("  19200-baud line:    %8.3f ms per frame\n", lineMs);
    std::printf("  last / first hundred: %6.3f\n", last / first);
    std::printf("  wizard's share of line time: %6.2f%% wall, %6.2f%% CPU (all students)\n", 100.0 * all / lineMs,
                100.0 * cpuAll / lineMs);
    delete wizard;
    SetPromptService(nullptr);
    return 0;
}
