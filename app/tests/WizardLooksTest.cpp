// The wizard's window as it looks: stretched with its frame, its edits in
// the palette's colours, the Veltrane brand's texts and pictures, and the
// About buttons that open the box without a log entry.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <fstream>
#include <algorithm>
#include <sstream>

#include "app/fmAbout.h"
#include "app/uLogFileOq.h"
#include "app/tests/ScannerTestSupport.h"
#include "app/tests/WizardFixture.h"
#include "app/tests/WizardTestSupport.h"

namespace {

class WizardLooksTest : public WizardFixture {
protected:
    // From the configuration page to the Scan Tests page with one student
    // scanned: `questions` questions on one sheet.
    void ScanOneStudent(int questions) {
        wizard->edtTestName->SetText("Algebra");
        const std::string form = (questions < 10 ? "0" : "") + std::to_string(questions) + "03";
        wizard->edtFormNo->SetText(form);
        wizard->btnNext[0]->Click();
        wizard->btnNext[1]->Click();
        const std::string answers(static_cast<std::size_t>(questions), 'A');
        wizard->Work()->ReceiveBytes(Frame("", answers));
        wizard->btnNext[2]->Click();
        wizard->Work()->ReceiveBytes(Frame("7", answers));
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
    }
    // Where a control is in the window's client area, as Qt placed it.
    static QRect InWindow(TControl* control) {
        QWidget* w = control->Widget();
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    }
    // The colour the window system shows in the middle of a control.
    static QColor MiddleColour(TControl* control) {
        const QImage image = control->Widget()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

};

}  // namespace

// Enlarged to 1200 x 900, the page buttons keep to the bottom corners and
// the grids fill the room; the students' ID stays in view while the
// answers scroll.
TEST_F(WizardLooksTest, TheWizardStretchesWithItsWindow) {
    Open();
    QWidget* window = wizard->Widget();
    const QSize design = window->size();
    const QRect nextBefore = InWindow(wizard->btnNext[0]);
    const QRect exitBefore = InWindow(wizard->btnExit[0]);
    // At the design size the bottom row sits in the window's bottom right.
    EXPECT_LT(nextBefore.bottom(), design.height());
    EXPECT_GT(nextBefore.top(), design.height() - 110);
    EXPECT_GT(nextBefore.left(), design.width() - 130);
    window->resize(1200, 900);
    QApplication::processEvents();
    // Enlarged, the row keeps to the bottom edge, Back and Next to the right.
    const QRect next = InWindow(wizard->btnNext[0]), exit = InWindow(wizard->btnExit[0]);
    EXPECT_LT(900 - next.bottom(), 60);
    EXPECT_LT(1200 - next.right(), 30);
    EXPECT_EQ(next.top(), exit.top());
    EXPECT_EQ(exit.left(), exitBefore.left());

    ScanOneStudent(40);
    TControl* data = AsControl(wizard->dbgData);
    TControl* errors = AsControl(wizard->dbgErrors);
    const QRect grid = InWindow(data);
    EXPECT_GT(grid.width(), 1000);
    EXPECT_GT(grid.height(), 650);
    EXPECT_LT(InWindow(errors).bottom(), InWindow(wizard->btnNext[3]).top());
    EXPECT_GT(InWindow(errors).height(), 600);
    // Back to the design size: everything where the design put it.
    window->resize(design);
    QApplication::processEvents();
    EXPECT_EQ(InWindow(wizard->btnNext[3]).topLeft(), nextBefore.topLeft());
    EXPECT_LT(InWindow(data).right(), design.width());

    // The answers paged through with the grid's horizontal scroll bar: the
    // ID is still the first column shown.
    EXPECT_EQ(FieldShownAt(wizard->dbgData, 30), "IDNo");
    QWidget* bar = data->Widget();
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - ScrollBarThickness - 30, bar->height() - 6));
    EXPECT_GT(LeftColumn(wizard->dbgData), 40);
    EXPECT_EQ(FieldShownAt(wizard->dbgData, 30), "IDNo");
}

// The window has a smallest size: asked to shrink to 100 x 100 it stops
// there, and at that size every control of every page lies wholly inside
// its page and every page inside the window; one pixel less on either side
// would cut a control.
TEST_F(WizardLooksTest, AtItsSmallestSizeEveryControlOfEveryPageIsWhole) {
    Open();
    QWidget* window = wizard->Widget();
    QApplication::processEvents();
    window->resize(100, 100);
    QApplication::processEvents();
    const QSize smallest = window->size();
    EXPECT_GT(smallest.width(), 100);
    EXPECT_GT(smallest.height(), 100);
    EXPECT_LE(smallest.width(), 640);
    EXPECT_LE(smallest.height(), 480);
    // Through the window's own bounds too.
    wizard->SetBounds(wizard->Left(), wizard->Top(), 100, 100);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), smallest);

    TTabSheet* pages[] = {wizard->TabSheet1, wizard->tsPoints, wizard->TabSheet2,
                          wizard->TabSheet3, wizard->TabSheet4, wizard->TabSheet5};
    int widest = 0, lowest = 0;
    for (TTabSheet* page : pages) {
        QWidget* p = page->Widget();
        SCOPED_TRACE(page->Name());
        const QRect pageInWindow(p->mapTo(window, QPoint(0, 0)), p->size());
        EXPECT_TRUE(window->rect().contains(pageInWindow)) << pageInWindow.x() << "," << pageInWindow.y() << " "
                                                           << pageInWindow.width() << "x" << pageInWindow.height();
        for (int k = 0; k < page->ControlCount(); ++k) {
            TControl* c = page->Controls(k);
            QWidget* w = c->Widget();
            if (!w) continue;
            const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
            EXPECT_TRUE(p->rect().contains(r)) << c->Name() << " at " << r.x() << "," << r.y() << " " << r.width()
                                               << "x" << r.height() << " on a page of " << p->width() << "x"
                                               << p->height();
            widest = std::max(widest, r.right() + 1 - p->width());
            lowest = std::max(lowest, r.bottom() + 1 - p->height());
        }
    }
    EXPECT_EQ(widest, 0) << "a narrower window would cut a control";
    EXPECT_EQ(lowest, 0) << "a lower window would cut a control";
}

// Enabled edits show the palette's base colour, disabled ones the
// palette's disabled look.
TEST_F(WizardLooksTest, EditsTakeThePalettesColours) {
    Open();
    const QPalette palette = QApplication::palette();
    for (TEdit* edit : {wizard->edtTestID, wizard->edtQty, wizard->edtOdd[2]}) {
        edit->SetText("");
        EXPECT_EQ(MiddleColour(edit), palette.color(QPalette::Active, QPalette::Base)) << edit->Name();
    }
    // The names file unticked: its box is disabled.
    ASSERT_FALSE(wizard->edtNamesC->Enabled());
    EXPECT_EQ(MiddleColour(wizard->edtNamesC), palette.color(QPalette::Disabled, QPalette::Base));
    wizard->cbNamesC->SetChecked(true);
    EXPECT_EQ(MiddleColour(wizard->edtNamesC), palette.color(QPalette::Active, QPalette::Base));
}

// The Veltrane brand: the finished page thanks the user for the machine,
// and the scan pages show the Veltrane scanner, not the Ombrix one.
TEST_F(WizardLooksTest, VeltraneTextsAndPictures) {
    Open();
    EXPECT_EQ(wizard->lblTitle->Caption(), "Thank you for using the Veltrane machine.");
    wizard->edtTestName->SetText("Algebra");
    wizard->edtFormNo->SetText("0503");
    wizard->btnNext[0]->Click();
    wizard->btnNext[1]->Click();
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
    EXPECT_FALSE(wizard->imgMaster->Showing());
    ASSERT_TRUE(wizard->imgMaster2->Showing());
    EXPECT_EQ(InWindow(wizard->imgMaster2), InWindow(wizard->imgMaster));
    const QImage veltrane = wizard->imgMaster2->Widget()->grab().toImage();
    const QImage ombrix = wizard->imgMaster->Widget()->grab().toImage();
    EXPECT_NE(veltrane, ombrix);
    // The key sheet replaces the picture with the grid, and the picture of
    // the students' page follows the brand too.
    wizard->Work()->ReceiveBytes(Frame("", "ABCDE"));
    EXPECT_FALSE(wizard->imgMaster2->Visible());
    wizard->btnNext[2]->Click();
    EXPECT_TRUE(wizard->imgTests2->Showing());
    EXPECT_FALSE(wizard->imgTests->Visible());
    EXPECT_NE(wizard->imgTests2->Widget()->grab().toImage(), veltrane);
    wizard->Work()->ReceiveBytes(Frame("7", "ABCDE"));
    EXPECT_FALSE(wizard->imgTests2->Visible());
}

TEST_F(WizardLooksTest, OmbrixKeepsItsOwnTextsAndPictures) {
    RunAs("OMBXScore");
    Open();
    EXPECT_EQ(wizard->lblTitle->Caption(), "Thank you for using Ombrix.");
    EXPECT_TRUE(wizard->imgMaster->Visible());
    EXPECT_FALSE(wizard->imgMaster2->Visible());
}

// The About buttons of the wizard open the box and write nothing to the
// diagnostic log (the welcome window's button does).
TEST_F(WizardLooksTest, AboutButtonsOpenTheBoxWithoutALogEntry) {
    Arguments("TRACE");
    InitializeLogModule();
    Open();
    bool shown = false;
    IdleDriver driver([&] {
        if (auto* about = ActiveAs<TfrmAbout>()) {
            shown = true;
            about->Close();
        }
    });
    QTest::mouseClick(wizard->btnAbout[0]->Widget(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    FinalizeLogModule();
    std::ifstream in(home.Dir() + "SIOUSR.LOG");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str().find("Click About"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Close About Window"), std::string::npos) << log.str();
}
