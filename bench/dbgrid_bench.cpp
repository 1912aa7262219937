// Moving through a bound memory table: a page-down step and a jump to the
// last record with 1,000, 100,000 and 1,000,000 rows (or the row counts
// given as arguments), side by side. The record window holds only the
// visible records, so the figures should not grow with the table.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchPlatform.h"
#include "dbgrid/DBGrid.h"
#include "memtable/MemTable.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Forms.h"

namespace {

struct Figures {
    int rows;
    double pageDownUs;
    double lastUs;
};

Figures Measure(int rows) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 500, 400);
    TqmtMemTable table(&form);
    table.FieldDefs().Add("ID", ftInteger);
    table.FieldDefs().Add("Name", ftString, 20);
    table.Open();
    for (int i = 1; i <= rows; ++i) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(i);
        table.FieldByName("Name")->SetAsString("Student");
        table.Post();
    }
    table.First();
    TDataSource source(&form);
    source.SetDataSet(&table);
    TgrDBGrid grid(&form);
    grid.SetParent(&form);
    grid.SetBounds(0, 0, 480, 380);
    grid.SetDataSource(&source);
    using Clock = std::chrono::steady_clock;
    constexpr int steps = 200, rounds = 5;
    // The best of a few rounds: the machine is shared, a slow round says
    // more about the neighbours than about the grid.
    double pd = 1e300, last = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < steps; ++i) {
            grid.WMVScroll(scPageDown);
            if (table.Eof()) grid.WMVScroll(scTop);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < steps; ++i) {
            grid.WMVScroll(scBottom);
            grid.WMVScroll(scTop);
        }
        auto t2 = Clock::now();
        pd = std::min(pd, std::chrono::duration<double, std::micro>(t1 - t0).count() / steps);
        last = std::min(last, std::chrono::duration<double, std::micro>(t2 - t1).count() / (2 * steps));
    }
    grid.SetDataSource(nullptr);
    return {rows, pd, last};
}

}  // namespace

int main(int argc, char** argv) {
    UseOffscreenPlatform();
    Application->Initialize();
    // Row counts given on the command line replace the usual ones.
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k)
        if (const int rows = std::atoi(argv[k]); rows > 0) sizes.push_back(rows);
    if (sizes.empty()) sizes = {1000, 100000, 1000000};
    std::vector<Figures> all;
    for (int rows : sizes) all.push_back(Measure(rows));
    std::printf("%-12s %14s %18s\n", "rows", "page down (us)", "jump to last (us)");
    for (const Figures& f : all) std::printf("%-12d %14.1f %18.1f\n", f.rows, f.pageDownUs, f.lastUs);
    std::printf("ratio largest/smallest: page down %.2f, jump to last %.2f\n", all.back().pageDownUs / all.front().pageDownUs,
                all.back().lastUs / all.front().lastUs);
    return 0;
}
