#pragma once
// The window the program shows while it waits for another program to
// finish saving to the database, as the user meets it: found among the
// shown windows, read, and clicked through the window system (so a window
// the wait keeps from input really gets none). Steps run while the program
// waits, fired by a Qt timer from the wait's own event processing.

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StoreWait.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

// The wait window when it is shown, else null.
inline TCustomForm* ShownStoreWait() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f->Name() == "frmStoreWait" && f->Visible() && f->Widget()->isVisible()) return f;
    }
    return nullptr;
}

// What the wait window says: its caption and its labels, one a line.
inline std::string StoreWaitWords(TCustomForm* wait) {
    std::string words = wait->Caption();
    for (const char* name : {"lblWait", "lblCancel"})
        if (auto* label = dynamic_cast<TLabel*>(wait->FindComponent(name))) words += "\n" + label->Caption();
    return words;
}

// A left click in the middle of a control, delivered to its window by the
// window system as a user's click is.
inline void ClickThroughWindow(TControl* control) {
    QWidget* w = control->Widget();
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(w->mapToGlobal(w->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::KeyboardModifiers(), at);
}

inline void ClickWaitCancel(TCustomForm* wait) {
    auto* cancel = dynamic_cast<TControl*>(wait->FindComponent("btnCancel"));
    ASSERT_NE(cancel, nullptr);
    ClickThroughWindow(cancel);
}

// Runs the steps one after another, `gapMs` apart, from the event
// processing of whatever waits then. Steps not run when it goes never run.
class TStepsDuringWait {
public:
    explicit TStepsDuringWait(std::vector<std::function<void()>> steps, int gapMs = 150)
        : state_(std::make_shared<TState>()) {
        state_->Steps = std::move(steps);
        state_->GapMs = gapMs;
        Next(state_);
    }
    ~TStepsDuringWait() { state_->Alive = false; }
    TStepsDuringWait(const TStepsDuringWait&) = delete;
    TStepsDuringWait& operator=(const TStepsDuringWait&) = delete;
    std::size_t Ran() const { return state_->Ran; }
    bool AllRan() const { return state_->Ran == state_->Steps.size(); }

private:
    struct TState {
        std::vector<std::function<void()>> Steps;
        std::size_t Ran = 0;
        int GapMs = 150;
        bool Alive = true;
    };
    static void Next(const std::shared_ptr<TState>& state) {
        if (state->Ran >= state->Steps.size()) return;
        QTimer::singleShot(state->GapMs, [state] {
            if (!state->Alive) return;
            state->Steps[state->Ran]();
            ++state->Ran;
            Next(state);
        });
    }
    std::shared_ptr<TState> state_;
};
