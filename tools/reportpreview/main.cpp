// Shows a small class's score list in the report preview window until the
// window is closed, for scripts/window-shots.sh: names in several scripts,
// boxed table cells, a shaded heading and a second page.
//
//   report_preview
//   report_preview students
//
// "students" shows the wizard's student score reports of a class of 90
// questions in two groups instead, one page per student, as the program
// previews them (its report system, at 100 percent).

#include <cstdio>
#include <string>
#include <vector>

#include "app/TestWorkData.h"
#include "app/WorkReports.h"
#include "platform/core/DateTime.h"
#include "platform/gui/Forms.h"
#include "report/PreviewForm.h"
#include "report/ReportSystem.h"
#include "report/VSFWriter.h"

namespace {

// A score is out of 20, so the percentage printed is score times 5; for example, 18.5 gives "18.5"
// and "92.5%".
struct Student {
    const char* id;
    const char* name;
    double score;
};

// This fills snapshot with a two-page report in the writer's stream format; main later hands that
// stream to the preview form.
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
    // In smUser mode the output goes to the caller's stream rather than to one the writer creates.
    w.StreamMode = smUser;
    w.Stream = &snapshot;
    w.Title = "Summary Report";
    // The lambda captures students and w by reference, which is valid because Execute runs it
    // before this function returns.
    w.OnPrint = [&](TObject*) {
        for (int page = 1; page <= 2; ++page) {
            // A new page is started only before page 2, so the report does not begin with a blank
            // page.
            if (page > 1) w.NewPage();
            w.SetFont("Arial", 16);
            w.SetBold(true);
            w.PrintXY(0.75, 1, "Summary Report - Fractions (Q3)");
            w.SetBold(false);
            w.SetFont("Arial", 10);
            w.GotoXY(0.75, 1.5);
            w.ClearTabs();
            const double widths[] = {1.0, 2.2, 0.9, 0.9};
            // The first cell starts at the title's 0.75 left margin; the heading tabs differ from
            // the body tabs only in the final argument, 20 instead of 0.
            for (int i = 0; i < 4; ++i) w.SetTab(i == 0 ? 0.75 : -1, pjLeft, widths[i], 0.05, BOXLINEALL, 20);
            for (const char* heading : {"ID", "Name", "Score", "Pct"}) w.PrintTab(heading);
            w.NewLine();
            // The heading tabs are cleared first so that the body tabs replace them instead of
            // being appended to them.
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
    // Execute is what invokes OnPrint, and the pages are written to snapshot while it runs.
    w.Execute();
}

// A class of 90 questions: "algèbre" 1-54 and "écologie" 55-90, the key
// "ABCD..." worth a point each, three students with some wrong answers,
// blanks and multiple marks.
void FillStudentClass(TTestWorkData& work) {
    constexpr int kQuestions = 90;
    // These values are set before RebuildTables, and the Q and P fields used below are then looked
    // up by name.
    work.N = kQuestions;
    work.Q = 100;
    work.D = 4;
    work.TestName = "Sciences";
    work.TestID = "S2";
    work.RebuildTables();
    work.qmtGroups->Open();
    const std::pair<int, const char*> groups[] = {
        {1, "Overall Group"}, {2, "alg\xC3\xA8" "bre"}, {3, "\xC3\xA9" "cologie"}};
    for (const auto& [no, description] : groups) {
        work.qmtGroups->Append();
        work.qmtGroupsGGroupNo->SetAsInteger(no);
        work.qmtGroupsGGroupDesc->SetAsString(description);
        work.qmtGroups->Post();
    }
    work.qmtQGroups->Open();
    for (int q = 1; q <= kQuestions; ++q) {
        work.qmtQGroups->Append();
        work.qmtQGroupsQQuestionNo->SetAsInteger(q);
        // Every question belongs to overall group 1 as well as to its topic group: questions 1-54
        // go to group 2 and 55-90 to group 3.
        work.qmtQGroupsQGroups->SetAsString(q <= 54 ? "(1,2)" : "(1,3)");
        work.qmtQGroups->Post();
    }
    // The key cycles through A to F; for example, q=1 gives A, q=6 gives F and q=7 gives A again.
    auto answerOf = [](int q) { return std::string(1, char('A' + (q - 1) % 6)); };
    TqmtMemTable* key = work.qmtMaster;
    key->Append();
    key->FieldByName("RecNo")->SetAsInteger(1);
    for (int q = 1; q <= kQuestions; ++q) {
        key->FieldByName("Q" + std::to_string(q))->SetAsString(answerOf(q));
        key->FieldByName("P" + std::to_string(q))->SetAsString("1");
    }
    key->Post();
    work.cbNames = true;
    work.qmtNames->Open();
    const std::pair<const char*, const char*> names[] = {
        {"1037", "Chlo\xC3\xA9 Dubois"}, {"1038", "Jean-Pierre Martin"}, {"1039", "Ada Byron"}};
    for (const auto& [id, name] : names) {
        work.qmtNames->Append();
        work.qmtNamesID->SetAsString(id);
        work.qmtNamesName->SetAsString(name);
        work.qmtNames->Post();
    }
    for (int s = 0; s < 3; ++s) {
        TqmtMemTable* data = work.qmtData;
        data->Append();
        data->FieldByName("RecNo")->SetAsInteger(++work.RecordCounter);
        // The IDs 1037 to 1039 match the rows written to qmtNames above, so each answer sheet has
        // a student name.
        data->FieldByName("IDNo")->SetAsLargeInt(1037 + s);
        for (int q = 1; q <= kQuestions; ++q) {
            std::string answer = answerOf(q);
            // The later rules override the earlier ones. For s=0, q=7 becomes "B"; for s=1, q=16
            // gives q+s=17, so the answer becomes "-". When q+s=119, which is both 7×17, "-" wins.
            if ((q + s) % 7 == 0) answer = "B";
            if ((q + s) % 17 == 0) answer = "-";
            if ((q + s) % 23 == 0) answer = "?";
            data->FieldByName("Q" + std::to_string(q))->SetAsString(answer);
        }
        data->Post();
    }
    work.OutputShow();
}

int ShowStudentReports() {
    TTestWorkData work(nullptr);
    FillStudentClass(work);
    TWorkReports reports(&work);
    // A fixed date keeps the shots of repeated runs identical.
    reports.TestDate = EncodeDate(2026, 3, 14);
    TVzSystem* system = reports.rsReports;
    // The setup and option sets are bit masks indexed by enum, so each line clears exactly one
    // flag.
    system->SystemSetups &= ~(1u << ssAllowSetup);
    system->SystemOptions &= ~(1u << soShowStatus);
    system->DefaultDest = rdPreview;
    system->SystemPreview.FormWidth = 1000;
    system->SystemPreview.FormHeight = 740;
    // The default handler runs first; only in mode 1 with a created form are the bounds forced and
    // the line printed. The flush lets a script reading a pipe see the line at once.
    system->OverridePreview = [system](TVzSystem* s, TOverrideMode mode, TForm*& form) {
        system->DefaultPreviewHandler(s, mode, form);
        if (mode == 1 && form) {
            form->SetBounds(0, 0, 1000, 740);
            std::printf("preview shown\n");
            std::fflush(stdout);
        }
    };
    reports.btnReportsClick();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Application->Initialize();
    // The "students" argument is checked before any snapshot is built, so that path never runs
    // WriteReport.
    if (argc > 1 && std::string(argv[1]) == "students") return ShowStudentReports();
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
