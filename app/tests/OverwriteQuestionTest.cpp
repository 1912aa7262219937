// Exporting over an existing file, as the teacher meets it on a real
// desktop: the save dialog shows, the name of a file already there is typed
// and Enter pressed, and every question that shows is answered Yes. The
// teacher is asked once.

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

#include "app/tests/DesktopTestSupport.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/tests/TextTestSupport.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Prompts.h"

namespace {

class OverwriteQuestionTest : public WorkFixture {};

TEST_F(OverwriteQuestionTest, ExportingOverAFileAsksOnce) {
    std::string skip;
    if (!OnADesktop(home.Dir(), skip)) {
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
