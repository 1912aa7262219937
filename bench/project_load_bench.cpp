// Loading and freeing a report project whose report holds many pages: the
// report owns every page, so whatever an owner does per owned component on
// each insertion or removal shows here as a time per page that grows with
// the number of pages. A project of 10,000, 20,000, 40,000 and 80,000 pages
// (each page with one text) is saved into memory, loaded back and freed;
// prints the load and free times, the time per page and its ratio to the
// first row (near 1 when both are linear). Last, a small file whose blocks
// expand to a gigabyte in all is loaded: the time until it is refused.
//
// Usage: project_load_bench [pages...]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/core/Exception.h"
#include "reportproject/VzCmHuff.h"
#include "reportproject/VzCsStd.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzStream.h"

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

struct Timing {
    std::size_t bytes = 0;
    double loadSeconds = 0;
    double freeSeconds = 0;
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Timing LoadAndFree(int pages) {
    Timing t;
    TMemoryStream stream;
    {
        TVizeProjectManager saved(nullptr);
        BuildProject(saved, pages);
        saved.SaveToStream(stream);
    }
    t.bytes = std::size_t(stream.Size());
    stream.SetPosition(0);
    auto* loaded = new TVizeProjectManager(nullptr);
    auto start = std::chrono::steady_clock::now();
    loaded->LoadFromStream(stream);
    t.loadSeconds = Since(start);
    if (loaded->Reports().size() != 1 || int(loaded->Reports()[0]->Pages().size()) != pages) {
        std::fprintf(stderr, "the project of %d pages did not load whole\n", pages);
        std::exit(1);
    }
    start = std::chrono::steady_clock::now();
    delete loaded;
    t.freeSeconds = Since(start);
    return t;
}

// A file of sixteen global pages whose blocks each expand to just under
// the block cap (a gigabyte in all from under half a megabyte): the time
// until the load gives up, and its message.
void HostileFile() {
    TMemoryStream file;
    {
        TVizeProjectManager empty(nullptr);
        empty.SaveToStream(file);
    }
    TMemoryStream block;
    {
        TMemoryStream run;
        run.SetSize(VizeMaxExpandedBlock - 1);
        run.SetPosition(0);
        TStreamHelper h(block);
        h.CompressionMethod = cmCompressed;
        h.BeginWriteBlock();
        h.Stream().CopyFrom(run, 0);
        h.EndWriteBlock();
    }
    std::string bytes(std::size_t(block.Size()), '\0');
    block.SetPosition(0);
    block.ReadBuffer(bytes.data(), Integer(bytes.size()));
    file.SetPosition(file.Size());
    {
        TStreamHelper h(file);
        for (int i = 1; i <= 16; ++i) {
            h.WriteByte(3);
            h.WriteString("Page" + std::to_string(i));
            h.WriteBuf(bytes.data(), Integer(bytes.size()));
        }
    }
    file.SetPosition(0);
    TVizeProjectManager loaded(nullptr);
    std::string outcome = "loaded";
    const auto start = std::chrono::steady_clock::now();
    try {
        loaded.LoadFromStream(file);
    } catch (const Exception& e) {
        outcome = e.Message;
    }
    std::printf("\nA file of 16 blocks of %lld bytes each expanding to %lld bytes: %lld bytes, %.2f s: %s\n",
                static_cast<long long>(bytes.size()), static_cast<long long>(VizeMaxExpandedBlock - 1),
                static_cast<long long>(file.Size()), Since(start), outcome.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    InitializeReportProject();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10000, 20000, 40000, 80000};
    std::printf("Time per page against the first row (linear: near 1.0; goal: at most 1.5)\n");
    std::printf("%8s %12s %9s %9s %7s %9s %9s %7s\n", "pages", "file bytes", "load s", "us/page", "ratio",
                "free s", "us/page", "ratio");
    double loadFirst = 0, freeFirst = 0;
    for (int pages : counts) {
        if (pages < 1) continue;
        const Timing t = LoadAndFree(pages);
        const double loadPer = t.loadSeconds * 1e6 / pages, freePer = t.freeSeconds * 1e6 / pages;
        if (loadFirst == 0) {
            loadFirst = loadPer;
            freeFirst = freePer;
        }
        std::printf("%8d %12zu %9.3f %9.2f %7.2f %9.3f %9.2f %7.2f\n", pages, t.bytes, t.loadSeconds, loadPer,
                    loadPer / loadFirst, t.freeSeconds, freePer, freePer / freeFirst);
        std::fflush(stdout);
    }
    // PROJECT_LOAD_BENCH_PAGES_ONLY leaves the small hostile file out (so
    // that callgrind's counts of the load and free are the pages' alone).
    if (!std::getenv("PROJECT_LOAD_BENCH_PAGES_ONLY")) HostileFile();
    return 0;
}
