// Exporting over an existing file, as the teacher meets it on a real
// desktop: the save dialog shows, the name of a file already there is typed
// and Enter pressed, and every question that shows is answered Yes. The
// teacher is asked once. The test runs again in a child process on an X
// server of its own (xvfb-run), since dialogs are not shown off-screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "app/tests/WorkTestSupport.h"
#include "platform/core/tests/TextTestSupport.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Prompts.h"

namespace {

class OverwriteQuestionTest : public WorkFixture {
protected:
    // The test again under an X server; true in the child, which goes on.
    bool OnADesktop(std::string& skip) {
        if (std::getenv("OMR_ON_A_DESKTOP")) return true;
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
            skip = "xvfb-run is not installed";
            return false;
        }
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        char exe[4096] = {};
        if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
            skip = "the test program's own file is unknown";
            return false;
        }
        const std::string log = home.Dir() + "child.log";
        const std::string command = "OMR_ON_A_DESKTOP=1 QT_QPA_PLATFORM=xcb xvfb-run -a -n 30 '" + std::string(exe) +
                                    "' --gtest_filter=" + info->test_suite_name() + "." + info->name() + " >'" +
                                    log + "' 2>&1";
        const int rc = std::system(command.c_str());
        const std::string out = ReadAll(log);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return false;
    }
};

TEST_F(OverwriteQuestionTest, ExportingOverAFileAsksOnce) {
    std::string skip;
    if (!OnADesktop(skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    Configure(3, 3, 4);
    AddStudent(1234, "ABC");
    work->OutputShow();
    work->cbExport = efGeneric;
    work->edtFileName = home.Dir();
    const std::string target = home.Dir() + "scores.txt";
    WriteAll(target, "older");

    std::vector<std::string> questions;
    bool done = false, typed = false;
    std::function<void()> answer = [&] {
        if (done) return;
        QTimer::singleShot(50, answer);
        QWidget* shown = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(shown); dialog && !typed) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name || !name->isVisible()) return;
            typed = true;
            name->selectAll();
            QTest::keyClicks(name, "scores.txt");
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible()) {
            questions.push_back(box->text().toStdString());
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        }
    };
    EnsureGuiApplication();
    TPromptService* scripted = SetPromptService(nullptr);  // the real dialogs
    QTimer::singleShot(50, answer);
    work->btnExportClick();
    done = true;
    SetPromptService(scripted);

    EXPECT_TRUE(typed) << "the save dialog did not show";
    EXPECT_EQ(questions, std::vector<std::string>{"File already exists.  Are you sure that you want to overwrite it?"});
    EXPECT_EQ(ReadAll(target), "1234\t0\r\n");  // no key yet: nothing earned
}

}  // namespace
