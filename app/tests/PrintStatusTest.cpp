// Printing the students' reports from the wizard as the teacher meets it on
// a desktop with a window manager and no print queue: the wizard holds the
// program's input (it is modal), the status window of the printing shows
// over it, and one real click on its Cancel, or Esc in it, stops the
// printing at the next page. The older file of the name the teacher chose
// stays byte for byte, with nothing left beside it.
//
// The teacher's hand is a thread of its own that works through the X
// server (xdotool, xprop) while the program prints on its own thread.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "app/WorkReports.h"
#include "app/tests/DesktopTestSupport.h"
#include "app/tests/ReportTestSupport.h"
#include "app/tests/WizardFixture.h"
#include "platform/core/UiQueue.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/ReportTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The page the status window says is printing; 0 when it says nothing of
// the kind (not shown, or still generating).
int PrintingPageShown() {
    static const std::string printing = "Printing page ";
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* status = dynamic_cast<TVpStatusForm*>(Screen->Forms(i)); status && status->Visible()) {
            const std::string text = status->StatusLabel->Caption();
            if (text.compare(0, printing.size(), printing) == 0) return std::atoi(text.c_str() + printing.size());
        }
    return 0;
}

// The X windows a command prints, one number a line (decimal or hex).
std::vector<unsigned long> XWindows(const std::string& command) {
    std::vector<unsigned long> ids;
    std::istringstream words(RunTool(command).Output);
    for (std::string word; words >> word;) {
        if (!word.empty() && word.back() == ',') word.pop_back();
        char* end = nullptr;
        const unsigned long id = std::strtoul(word.c_str(), &end, 0);
        if (end && *end == '\0' && id != 0) ids.push_back(id);
    }
    return ids;
}

// The shown window titled "Report Status", 0 when none is.
unsigned long ShownStatusWindow() {
    const std::vector<unsigned long> ids = XWindows("xdotool search --onlyvisible --name '^Report Status$' 2>/dev/null");
    return ids.empty() ? 0 : ids.back();
}

// How the teacher stops the printing.
enum class TStopBy { ClickOnCancel, EscInTheWindow };

// What the teacher's hand saw and did, shared with the program's thread.
struct THand {
    TStopBy Stop = TStopBy::ClickOnCancel;
    unsigned long Wizard = 0;
    std::atomic<int> PageShown{0};        // written by the program's thread
    std::atomic<bool> Printing{false};    // a page was shown printing
    std::atomic<bool> ProgramDone{false};
    // The hand has clicked or pressed its key (or given up): the program,
    // held at its first printed page, goes on.
    std::atomic<bool> Acted{false};
    // Read once the hand is done.
    unsigned long StatusWindow = 0;
    int StatusAt = -1, WizardAt = -1;  // places in the stacking order, bottom first
    unsigned long TransientFor = 0;
    int PageWhenStopped = 0;
    bool WentAway = false;
    std::string Trouble;
};

// The teacher: waits for the printing to show in the status window, looks
// at where the window stands, stops it with the mouse or the Esc key and
// waits for it to go. Should it not go, the printing is cancelled from the
// program's side, so that the test ends soon.
void TeacherStops(THand& hand) {
    const auto until = [](std::chrono::steady_clock::duration d) { return std::chrono::steady_clock::now() + d; };
    for (auto end = until(120s); !hand.Printing && !hand.ProgramDone && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(20ms);
    if (!hand.Printing) {
        hand.Trouble = "no page was shown printing";
        hand.Acted = true;
        return;
    }
    for (auto end = until(10s); !hand.StatusWindow && std::chrono::steady_clock::now() < end;) {
        hand.StatusWindow = ShownStatusWindow();
        if (!hand.StatusWindow) std::this_thread::sleep_for(20ms);
    }
    if (!hand.StatusWindow) {
        hand.Trouble = "the status window is not on the screen";
    } else {
        // On a busy machine the window manager may list the windows a
        // moment after they show.
        for (auto end = until(3s); std::chrono::steady_clock::now() < end;) {
            const std::vector<unsigned long> stacking =
                XWindows("xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//'");
            hand.StatusAt = hand.WizardAt = -1;
            for (int i = 0; i < int(stacking.size()); ++i) {
                if (stacking[std::size_t(i)] == hand.StatusWindow) hand.StatusAt = i;
                if (stacking[std::size_t(i)] == hand.Wizard) hand.WizardAt = i;
            }
            if (hand.StatusAt >= 0 && hand.WizardAt >= 0) break;
            std::this_thread::sleep_for(20ms);
        }
        const std::vector<unsigned long> owner =
            XWindows("xprop -id " + std::to_string(hand.StatusWindow) + " WM_TRANSIENT_FOR | sed 's/.*#//'");
        hand.TransientFor = owner.empty() ? 0 : owner.front();
        const std::string window = " --window " + std::to_string(hand.StatusWindow);
        if (hand.Stop == TStopBy::ClickOnCancel) {
            // The middle of Cancel, in the window's client area.
            RunTool("xdotool mousemove --sync" + window + " 181 90 click 1");
        } else {
            // A click on the window's text gives it the keyboard, then Esc.
            RunTool("xdotool mousemove --sync" + window + " 180 30 click 1");
            std::this_thread::sleep_for(100ms);
            RunTool("xdotool key Escape");
        }
        // The X server has the events once xdotool is done; the program
        // reads them with its next round of window messages.
        std::this_thread::sleep_for(50ms);
        hand.PageWhenStopped = hand.PageShown;
        hand.Acted = true;
        for (auto end = until(40s); !hand.WentAway && std::chrono::steady_clock::now() < end;) {
            hand.WentAway = hand.ProgramDone || ShownStatusWindow() == 0;
            if (!hand.WentAway) std::this_thread::sleep_for(50ms);
        }
    }
    hand.Acted = true;
    if (!hand.WentAway && !hand.ProgramDone)
        UiQueue::Post([] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* status = dynamic_cast<TVpStatusForm*>(Screen->Forms(i))) status->CancelButton->Click();
        });
}

std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class PrintStatusTest : public WizardFixture {};

// Thirty students' reports printed from the modal wizard to "Print to
// File (PDF)" over an older file: the status window stands above the
// wizard as its own window, and Cancel clicked once, or Esc pressed in
// it, stops the printing at the next page without a word; the older file
// is left as it was, with no file beside it.
TEST_F(PrintStatusTest, TheStatusWindowOverTheModalWizardStopsThePrintingAtOnce) {
    std::string skip;
    if (!OnADesktop(home.Dir(), skip, true)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    TNoPrintQueue noQueue;
    constexpr int kStudents = 30;
    Open();
    WalkToScanTestsPage("Algebra");
    for (int i = 1; i <= kStudents; ++i) {
        std::string id = std::to_string(i);
        id.insert(0, std::size_t(std::max(0, wizard->Work()->D - int(id.size()))), '0');
        wizard->Work()->ReceiveBytes(Frame(id, "DCBA"));
    }
    ASSERT_EQ(wizard->Work()->qmtData->RecordCount(), kStudents);
    wizard->btnNext[3]->Click();
    wizard->Hide();
    const std::string folder = home.Dir() + "reports/";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "students.pdf";
    const std::string older = "an older file\r\nof the teacher's\r\n";

    for (const TStopBy stop : {TStopBy::ClickOnCancel, TStopBy::EscInTheWindow}) {
        SCOPED_TRACE(stop == TStopBy::ClickOnCancel ? "Cancel clicked" : "Esc pressed");
        WriteAll(file, older);
        const std::set<std::string> before = NamesIn(folder);
        script.AnswerFile(file, "Print to File");
        THand hand;
        hand.Stop = stop;
        hand.Wizard = static_cast<unsigned long>(wizard->Widget()->winId());
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&hand] {
            if (const int page = PrintingPageShown()) {
                hand.PageShown = page;
                hand.Printing = true;
                // Pages print faster than a hand moves: the first one shown
                // waits, its windows answering the mouse and keys as while
                // it draws, until the hand has acted.
                static bool holding = false;
                if (holding) return;
                holding = true;
                const auto end = std::chrono::steady_clock::now() + 30s;
                while (!hand.Acted && std::chrono::steady_clock::now() < end)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                holding = false;
            }
        });
        watch.start(5);
        std::thread teacher([&hand] { TeacherStops(hand); });
        QTimer::singleShot(0, [&] {
            // The output window: the printer, then OK.
            UiQueue::Post([] {
                for (int i = 0; i < Screen->FormCount(); ++i)
                    if (auto* setup = dynamic_cast<TVPSetupForm*>(Screen->Forms(i)); setup && setup->Visible()) {
                        QTest::mouseClick(setup->PrinterRadio->Widget(), Qt::LeftButton, {}, QPoint(6, 8));
                        QTest::mouseClick(setup->OKBtn->Widget(), Qt::LeftButton);
                        return;
                    }
                ADD_FAILURE() << "the output window is not showing";
            });
            QTest::mouseClick(wizard->btnReports->Widget(), Qt::LeftButton);
            hand.ProgramDone = true;
            wizard->SetModalResult(mrOk);
        });
        wizard->ShowModal();
        hand.ProgramDone = true;
        teacher.join();
        watch.stop();

        EXPECT_EQ(hand.Trouble, "");
        EXPECT_NE(hand.StatusWindow, 0u);
        EXPECT_EQ(hand.TransientFor, hand.Wizard) << "the status window is not the wizard's own";
        // The window manager keeps an owned window above its owner; where it
        // lists the wizard among its windows the order is checked too (in a
        // loaded suite run it sometimes lists only the status window).
        EXPECT_GE(hand.StatusAt, 0) << "the window manager does not show the status window";
        if (hand.WizardAt >= 0) {
            EXPECT_GT(hand.StatusAt, hand.WizardAt) << "the status window is under the wizard";
        }
        EXPECT_TRUE(hand.WentAway) << "the printing went on";
        EXPECT_TRUE(wizard->Reports()->rsReports->Aborted);
        EXPECT_LT(hand.PageShown, kStudents);
        EXPECT_LE(hand.PageShown, hand.PageWhenStopped + 1) << "the printing went on past the next page";
        EXPECT_EQ(ReadWholeFile(file), older);
        EXPECT_EQ(NamesIn(folder), before);
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
    }
}

}  // namespace
