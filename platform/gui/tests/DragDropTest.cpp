// Drag and drop between controls: the drag's events at its source and at
// the controls it passes, delivered as Qt drag events by a runner that
// stands in for Qt's own drag loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/ExtCtrls.h"

namespace {

// One stop of a synthesized drag: the widget and the point in it.
struct Stop {
    QWidget* widget;
    QPoint at;
};

// A runner that carries the drag over the stops (enter, move; leave when
// it goes on to another widget) and drops it at the last one.
TDragRunner Over(std::vector<Stop> stops) {
    // The runner captures the stops by value, so it outlives the vector passed in. It needs at
    // least one stop, because the drop goes to `in` at stops.back().
    return [stops](QDrag& drag) {
        QWidget* in = nullptr;
        for (const Stop& s : stops) {
            // Only a change of widget sends a leave to the previous widget and an enter to the new
            // one. A further stop in the same widget gets only a move.
            if (s.widget != in) {
                if (in) {
                    QDragLeaveEvent leave;
                    QApplication::sendEvent(in, &leave);
                }
                in = s.widget;
                // Every event carries the drag's own mime data and offers only a move action, with
                // the left button held until the drop.
                QDragEnterEvent enter(s.at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(in, &enter);
            }
            QDragMoveEvent move(s.at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(in, &move);
        }
        QDropEvent drop(QPointF(stops.back().at), Qt::MoveAction, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(in, &drop);
        // The runner returns the drop's action when the receiver accepted it, otherwise
        // IgnoreAction. In the tests, a refused drag ends at its source as "end none 0,0".
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
}

class DragDrop : public ::testing::Test {
protected:
    // The form is 400 by 300 and holds two 100 by 50 panels, the source at (10,10) and the target
    // at (200,10). The handlers set below record each event in the log.
    void SetUp() override {
        Application->Initialize();
        form = new TForm(Application);
        form->SetBounds(0, 0, 400, 300);
        source = new TPanel(form);
        source->SetParent(form);
        source->SetBounds(10, 10, 100, 50);
        target = new TPanel(form);
        target->SetParent(form);
        target->SetBounds(200, 10, 100, 50);
        form->Show();
        source->OnStartDrag = [this](TObject*, TObject*&) { Note("start"); };
        source->OnEndDrag = [this](TObject*, TObject* t, int x, int y) {
            // The end handler names its target: "target" for the test's target, "?" for any other
            // object and "none" for null.
            Note("end " + std::string(t == target ? "target" : t ? "?" : "none") + " " + std::to_string(x) + "," +
                 std::to_string(y));
        };
        target->OnDragOver = [this](TObject*, TObject* src, int x, int y, TDragState state, bool& accept) {
            // The names map TDragState values 0, 1 and 2 to enter, leave and move, the words the
            // expected logs use.
            const char* names[] = {"enter", "leave", "move"};
            Note(std::string("over ") + names[state] + " " + std::to_string(x) + "," + std::to_string(y) +
                 (src == source ? "" : " from ?"));
            // The target's answer comes from acceptDrop, so a test can make it refuse the drag.
            accept = acceptDrop;
        };
        target->OnDragDrop = [this](TObject*, TObject* src, int x, int y) {
            Note("drop " + std::to_string(x) + "," + std::to_string(y) + (src == source ? "" : " from ?"));
        };
    }
    void TearDown() override {
        // Clearing the runner keeps one test's synthesized drag from reaching the next test.
        SetDragRunner(nullptr);
        Application->ResetForTesting();
    }
    // Entries are joined with "; ", so the log reads as an ordered sequence, for example "start;
    // end none 0,0".
    void Note(const std::string& s) { log += (log.empty() ? "" : "; ") + s; }
    TForm* form = nullptr;
    TPanel* source = nullptr;
    TPanel* target = nullptr;
    bool acceptDrop = true;
    std::string log;
};

}  // namespace

TEST_F(DragDrop, ADragAsksTheTargetDropsThereAndEndsAtItsSource) {
    SetDragRunner(Over({{target->Widget(), QPoint(5, 6)}, {target->Widget(), QPoint(20, 30)}}));
    source->BeginDrag(true);
    // The first stop gets an enter and a move at 5,6, and the second stop gets a move at 20,30.
    // The drop and the end both report the last point.
    EXPECT_EQ(log, "start; over enter 5,6; over move 5,6; over move 20,30; drop 20,30; end target 20,30");
    EXPECT_FALSE(source->Dragging());
}

TEST_F(DragDrop, ARefusedDropEndsWithoutATarget) {
    struct Case {
        const char* name;
        bool accept, handler;
        const char* expected;
    } cases[] = {
        {"the target says no", false, true, "start; over enter 5,6; over move 5,6; end none 0,0"},
        {"the target has no handler", true, false, "start; end none 0,0"},
    };
    for (const Case& c : cases) {
        log.clear();
        acceptDrop = c.accept;
        // Once cleared, the handler stays cleared for later cases, so the no-handler case must
        // come last. Without OnDragOver the target is never asked, and only start and end are
        // logged.
        if (!c.handler) target->OnDragOver = nullptr;
        SetDragRunner(Over({{target->Widget(), QPoint(5, 6)}}));
        source->BeginDrag(true);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST_F(DragDrop, LeavingATargetTellsItAndTheNextOneTakesTheDrop) {
    TPanel* other = new TPanel(form);
    other->SetParent(form);
    other->SetBounds(200, 100, 100, 50);
    other->OnDragOver = [this](TObject*, TObject*, int, int, TDragState, bool&) { Note("other over"); };
    other->OnDragDrop = [this](TObject*, TObject*, int, int) { Note("other drop"); };
    SetDragRunner(Over({{target->Widget(), QPoint(5, 6)}, {other->Widget(), QPoint(7, 8)}}));
    source->BeginDrag(true);
    // The target's leave is logged at its last point, 5,6. The end reports "?" at 7,8 because the
    // drop landed on the other panel, not on the target.
    EXPECT_EQ(log, "start; over enter 5,6; over move 5,6; over leave 5,6; other over; other over; other drop; end ? 7,8");
}

TEST_F(DragDrop, AWaitingDragStartsOnceThePointerMovesFarEnough) {
    SetDragRunner(Over({{target->Widget(), QPoint(1, 1)}}));
    // far is two pixels beyond Qt's start-drag distance, so a move from x=10 to 10+far passes it.
    // The one-pixel move to 11 is meant to stay below it.
    int far = QApplication::startDragDistance() + 2;
    // Automatic: a left press starts waiting; a small move does not start it.
    source->SetDragMode(dmAutomatic);
    QTest::mousePress(source->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Dragging() is already true after the press, while the control waits, even though no start
    // has been logged.
    EXPECT_TRUE(source->Dragging());
    // The buttons argument says the left button is still held during the move.
    QMouseEvent near(QEvent::MouseMove, QPointF(11, 10), source->Widget()->mapToGlobal(QPointF(11, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source->Widget(), &near);
    EXPECT_EQ(log, "");
    QMouseEvent away(QEvent::MouseMove, QPointF(10 + far, 10), source->Widget()->mapToGlobal(QPointF(10 + far, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source->Widget(), &away);
    EXPECT_EQ(log, "start; over enter 1,1; over move 1,1; drop 1,1; end target 1,1");
    EXPECT_FALSE(source->Dragging());
    // Released before it moved far enough: ended without a target.
    log.clear();
    QTest::mousePress(source->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(source->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A release while waiting logs only the end: there was no start and there is no target.
    EXPECT_EQ(log, "end none 0,0");
    EXPECT_FALSE(source->Dragging());
}
