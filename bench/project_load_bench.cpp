// Loading a report project whose report holds many pages: each page gets
// its name checked against every component its report already owns, so the
// load time shows whether that check grows with the number of names. A
// project of 10,000, 20,000 and 40,000 pages (each page with one text) is
// saved into memory and loaded back; prints the load time and the time per
// page (flat when the load is linear).
//
// Usage: project_load_bench [pages...]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "reportproject/VzCsStd.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"

namespace {

void BuildProject(TVizeProjectManager& project, int pages) {
    TVizeReport* report = project.NewReport();
    // Automatic page names stop at 9,999: the others are named here.
    for (int i = 2; i <= pages; ++i) {
        auto* page = new TVizePage(report);
        page->SetParent(report);
        page->SetName("Page" + std::to_string(i));
        report->LoadPage(page);
    }
    for (TVizePage* page : report->Pages()) {
        auto* text = new TVizeText(page);
        text->SetName("Title");
        text->SetParent(page);
        text->SetText(page->Name());
    }
}

// The projects are left for the process's end to free: freeing an owner of
// n components tells each of them about every other one's removal, a cost
// this benchmark does not measure and would spend most of its time on.
double LoadSeconds(int pages, std::size_t& bytes) {
    TMemoryStream stream;
    auto* saved = new TVizeProjectManager(nullptr);
    BuildProject(*saved, pages);
    saved->SaveToStream(stream);
    bytes = std::size_t(stream.Size());
    stream.SetPosition(0);
    auto* loaded = new TVizeProjectManager(nullptr);
    const auto start = std::chrono::steady_clock::now();
    loaded->LoadFromStream(stream);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (loaded->Reports().size() != 1 || int(loaded->Reports()[0]->Pages().size()) != pages) {
        std::fprintf(stderr, "the project of %d pages did not load whole\n", pages);
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    InitializeReportProject();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10000, 20000, 40000};
    std::printf("%10s %12s %12s %16s\n", "pages", "file bytes", "load s", "us per page");
    for (int pages : counts) {
        if (pages < 1) continue;
        std::size_t bytes = 0;
        const double seconds = LoadSeconds(pages, bytes);
        std::printf("%10d %12zu %12.3f %16.2f\n", pages, bytes, seconds, seconds * 1e6 / pages);
        std::fflush(stdout);
    }
    return 0;
}
