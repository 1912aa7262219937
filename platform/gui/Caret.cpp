#include "platform/gui/Caret.h"

#include <QWidget>
#include <algorithm>

#include "platform/gui/Controls.h"

namespace {
TCaretState caret;

// The screen shows the caret over its owner's window (TCustomControl draws
// it there): the window is painted again where the caret stands, before
// and after each change.
void RepaintCaretArea() {
    if (!caret.Owner) return;
    if (QWidget* w = caret.Owner->Widget())
        w->update(caret.Pos.X, caret.Pos.Y, std::max(caret.Width, 1), std::max(caret.Height, 1));
}
}  // namespace

void CreateCaret(TControl* owner, int width, int height, const QImage& shape) {
    RepaintCaretArea();
    caret = TCaretState();
    caret.Owner = owner;
    caret.Shape = shape;
    caret.Width = shape.isNull() ? width : shape.width();
    caret.Height = shape.isNull() ? height : shape.height();
}

void DestroyCaret() {
    RepaintCaretArea();
    caret = TCaretState();
}

void ShowCaret(TControl* owner) {
    if (caret.Owner && caret.Owner == owner) ++caret.ShowCount;
    RepaintCaretArea();
}

void HideCaret(TControl* owner) {
    if (caret.Owner && caret.Owner == owner) --caret.ShowCount;
    RepaintCaretArea();
}

void SetCaretPos(int x, int y) {
    if (!caret.Owner || (caret.Pos.X == x && caret.Pos.Y == y)) return;
    RepaintCaretArea();
    caret.Pos = TPoint(x, y);
    RepaintCaretArea();
}

const TCaretState& CaretState() { return caret; }
