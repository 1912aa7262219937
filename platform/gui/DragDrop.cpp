// Drag and drop between controls over Qt's drag and drop: the drag carries
// its source in its mime data; the controls it passes hear of it through
// their drag events and answer whether they take the drop.

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

#include "platform/gui/Controls.h"

namespace {

// The mime type of a drag between the program's controls; such a drag
// never leaves the program.
const char* const kControlDragType = "application/x-scorvane-control";

// What a drag carries: the control it started from and the object that
// stands for it (the control itself unless OnStartDrag gave another).
class ControlDragData : public QMimeData {
public:
    ControlDragData(TControl* source, TObject* dragObject) : source_(source), dragObject_(dragObject) {
        setData(kControlDragType, QByteArray());
    }
    TObject* DragObject() const { return dragObject_; }

private:
    TControl* source_;
    TObject* dragObject_;
};

// The target and point of the drop of the drag running now.
struct DropSeen {
    TObject* Source = nullptr;
    TControl* Target = nullptr;
    TPoint Point;
};
DropSeen* currentDrop = nullptr;

TDragRunner& Runner() {
    static TDragRunner runner;
    return runner;
}

const ControlDragData* ControlDrag(QEvent* e) {
    auto* de = static_cast<QDropEvent*>(e);
    return dynamic_cast<const ControlDragData*>(de->mimeData());
}

}  // namespace

TDragRunner SetDragRunner(TDragRunner runner) {
    TDragRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

void TControl::DoStartDrag(TObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = false;
    if (!OnDragOver) return;
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::BeginDrag(bool immediate) {
    if (Dragging() || !widget_) return;
    if (immediate) {
        RunDrag();
        return;
    }
    // The move is measured from the press that came before.
    dragState_ = 1;
}

void TControl::EndDrag(bool drop) {
    // A running drag ends with Qt's loop; one that waits ends here.
    if (dragState_ != 1) return;
    dragState_ = 0;
    DoEndDrag(nullptr, 0, 0);
}

bool TControl::DragPointerMoved(QEvent* e) {
    if (dragState_ != 1) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    if (!(me->buttons() & Qt::LeftButton)) return false;
    QPoint p = me->position().toPoint();
    if ((p - QPoint(dragStart_.X, dragStart_.Y)).manhattanLength() < QApplication::startDragDistance()) return false;
    dragState_ = 0;
    RunDrag();
    return true;
}

void TControl::RunDrag() {
    TObject* dragObject = nullptr;
    DoStartDrag(dragObject);
    if (!dragObject) dragObject = this;
    QPointer<QWidget> source = widget_;
    DropSeen seen;
    seen.Source = dragObject;
    DropSeen* outer = currentDrop;
    currentDrop = &seen;
    dragState_ = 2;
    Qt::DropAction action = Qt::IgnoreAction;
    try {
        // Qt frees the drag (and its data) when its loop ends.
        auto* drag = new QDrag(widget_);
        drag->setMimeData(new ControlDragData(this, dragObject));
        action = Runner() ? Runner()(*drag) : drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        if (Runner()) drag->deleteLater();
    } catch (...) {
        currentDrop = outer;
        if (source) dragState_ = 0;
        throw;
    }
    currentDrop = outer;
    // The source may have gone while the drag ran.
    if (!source) return;
    dragState_ = 0;
    if (action == Qt::IgnoreAction || !seen.Target) DoEndDrag(nullptr, 0, 0);
    else DoEndDrag(seen.Target, seen.Point.X, seen.Point.Y);
}

bool TControl::DragEvent(QEvent* e) {
    if (e->type() == QEvent::DragLeave) {
        // Only a drag of the program's controls that this control heard of.
        if (!dropAccepted_ && dropPoint_.X < 0) return false;
        bool accept = false;
        // The leave carries no data; the drag running now is the one.
        DragOver(currentDrop ? currentDrop->Source : nullptr, dropPoint_.X, dropPoint_.Y, dsDragLeave, accept);
        dropAccepted_ = false;
        dropPoint_ = TPoint(-1, -1);
        return true;
    }
    const ControlDragData* data = ControlDrag(e);
    if (!data) return false;
    auto* de = static_cast<QDropEvent*>(e);
    QPoint p = de->position().toPoint();
    dropPoint_ = TPoint(p.x(), p.y());
    if (e->type() == QEvent::Drop) {
        if (!dropAccepted_) {
            dropPoint_ = TPoint(-1, -1);
            de->ignore();
            return true;
        }
        dropAccepted_ = false;
        dropPoint_ = TPoint(-1, -1);
        de->acceptProposedAction();
        if (currentDrop) {
            currentDrop->Target = this;
            currentDrop->Point = TPoint(p.x(), p.y());
        }
        DragDrop(data->DragObject(), p.x(), p.y());
        return true;
    }
    bool accept = false;
    DragOver(data->DragObject(), p.x(), p.y(), e->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove, accept);
    dropAccepted_ = accept;
    if (accept) {
        de->acceptProposedAction();
    } else if (e->type() == QEvent::DragEnter) {
        // Entered all the same, so that the moves go on to be asked about.
        de->setDropAction(Qt::IgnoreAction);
        de->accept();
    } else {
        de->ignore();
    }
    return true;
}
