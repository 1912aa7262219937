#pragma once
// A key pressed as a keyboard sends it to a shown, active window: each
// modifier's own key goes down first (Ctrl, then End) and comes up last,
// each event carrying the modifier state before it as the window system
// reports it; every press goes to the focused widget and every release to
// the widget focused after it (a Tab that moved the focus is released on
// the control it reached).

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void SendKeyAsTyped(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    auto send = [](QEvent::Type type, int key, Qt::KeyboardModifiers state, const QString& t = {}) {
        QWidget* target = QApplication::focusWidget();
        if (!target) return;
        QKeyEvent e(type, key, state, t);
        QApplication::sendEvent(target, &e);
    };
    const struct {
        Qt::KeyboardModifier modifier;
        int key;
    } keys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                {Qt::ControlModifier, Qt::Key_Control},
                {Qt::AltModifier, Qt::Key_Alt},
                {Qt::GroupSwitchModifier, Qt::Key_AltGr}};
    Qt::KeyboardModifiers held;
    for (const auto& k : keys) {
        if (!(modifiers & k.modifier)) continue;
        send(QEvent::KeyPress, k.key, held);
        held |= k.modifier;
    }
    send(QEvent::KeyPress, qtKey, held, text);
    send(QEvent::KeyRelease, qtKey, held, text);
    for (const auto& k : keys) {
        if (!(modifiers & k.modifier)) continue;
        send(QEvent::KeyRelease, k.key, held);
        held &= ~k.modifier;
    }
}
