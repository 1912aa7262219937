// Shows a small class's score list in the report preview window until the
// window is closed, for scripts/window-shots.sh: names in several scripts,
// boxed table cells, a shaded heading and a second page.
//
//   report_preview

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "report/PreviewForm.h"
#include "report/ReportSystem.h"
#include "report/VSFWriter.h"

namespace {

struct Student {
    const char* id;
    const char* name;
    double score;
};

void WriteReport(TMemoryStream& snapshot) {
    const std::vector<Student> students = {
        {"101", "Ada Byron", 18.5},
        {"102", "Chlo\xC3\xA9 Dubois", 20},
        {"103", "Jean-Pierre Martin", 14},
        {"104", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xAC\xCF\x82", 16.5},
        {"105", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2", 12},
        {"106", "Grace Hopper", 19},
    };
    TVzVSFWriter w(nullptr);
    w.StreamMode = smUser;
    w.Stream = &snapshot;
    w.Title = "Summary Report";
    w.OnPrint = [&](TObject*) {
        for (int page = 1; page <= 2; ++page) {
            if (page > 1) w.NewPage();
            w.SetFont("Arial", 16);
            w.SetBold(true);
            w.PrintXY(0.75, 1, "Summary Report - Fractions (Q3)");
            w.SetBold(false);
            w.SetFont("Arial", 10);
            w.GotoXY(0.75, 1.5);
            w.ClearTabs();
            const double widths[] = {1.0, 2.2, 0.9, 0.9};
            for (int i = 0; i < 4; ++i) w.SetTab(i == 0 ? 0.75 : -1, pjLeft, widths[i], 0.05, BOXLINEALL, 20);
            for (const char* heading : {"ID", "Name", "Score", "Pct"}) w.PrintTab(heading);
            w.NewLine();
            w.ClearTabs();
            for (int i = 0; i < 4; ++i) w.SetTab(i == 0 ? 0.75 : -1, pjLeft, widths[i], 0.05, BOXLINEALL, 0);
            for (const Student& s : students) {
                char score[16], pct[16];
                std::snprintf(score, sizeof score, "%.1f", s.score);
                std::snprintf(pct, sizeof pct, "%.1f%%", s.score * 5);
                w.PrintTab(s.id);
                w.PrintTab(s.name);
                w.PrintTab(score);
                w.PrintTab(pct);
                w.NewLine();
            }
            w.GotoXY(0.75, 4.5);
            w.PrintLeft("Page " + std::to_string(page) + " of 2", 0.75);
        }
    };
    w.Execute();
}

}  // namespace

int main(int, char**) {
    Application->Initialize();
    TMemoryStream snapshot;
    WriteReport(snapshot);
    TVzSystem system(nullptr);
    auto* preview = new TVizePreviewForm(nullptr);
    preview->ReportSystem = &system;
    preview->InputStream = &snapshot;
    preview->SetBounds(0, 0, 760, 560);
    preview->Start();
    preview->Show();
    std::printf("preview shown\n");
    std::fflush(stdout);
    while (preview->Visible() && !Application->Terminated()) Application->HandleMessage();
    delete preview;
    return 0;
}
