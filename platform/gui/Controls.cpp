/*
 * Connects control objects to Qt widgets. Each TControl owns a widget, and an event filter
 * installed on it routes Qt events through a guarded dispatch into WidgetEvent, which turns mouse,
 * key, drag, context-menu and geometry events into the control's own virtual handlers and
 * callbacks. TWinControl keeps the list of child controls, lays them out by alignment and anchors,
 * and passes font and colour down to them. It runs each key through form shortcuts, key preview,
 * key-down and a per-character key-press step. TCustomControl paints into an off-screen RGB32
 * image through its canvas: invalidations gather in a region, a queued flush calls Update to
 * repaint that region into the image, and the widget's paint event copies the image to the screen
 * and draws the caret. Mouse capture, the double-click time and the nesting of synthetic keys and
 * typed characters are file-wide state.
 */
#include "platform/gui/Controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <cstdio>

#include "platform/core/Strings.h"
#include "platform/gui/Caret.h"
#include "platform/gui/ControlsPrivate.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

// ------------------------------------------------------------- exceptions

namespace {
// The handler lives in a function-local static, so it exists on first use whatever order other
// files' statics are initialised in.
std::function<void(std::exception_ptr)>& GuiExceptionHandler() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
}  // namespace

void SetGuiExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    GuiExceptionHandler() = std::move(handler);
}

// Runs fn and never lets an exception leave. With a handler installed, the handler gets the
// current exception; without one, the message goes to stderr. Event filters, paint events and
// queued flushes call through here, so no exception unwinds into Qt's event loop.
void DispatchGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        auto& h = GuiExceptionHandler();
        if (h) {
            try {
                // An exception thrown by the handler itself is swallowed too, after a note on
                // stderr.
                h(std::current_exception());
            } catch (...) {
                std::fprintf(stderr, "Exception in the exception handler\n");
            }
        } else {
            try {
                // Rethrowing inside the catch-all recovers the exception's type, so what() can be
                // read when it derives from std::exception.
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Unhandled exception\n");
            }
        }
    }
}

// Removes hotkey markers: a single '&' is dropped and a doubled one becomes one literal '&'.
// Example: "Save && &Exit" gives "Save & Exit". A trailing lone '&' is dropped.
std::string StripHotkey(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// ------------------------------------------------------------ translation

bool HeadlessPlatform() {
    // True under Qt's offscreen or minimal platform plugins, where no real window system exists;
    // BringToFront uses it to skip raising top-level windows.
    QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}

// Several cursors share one Qt shape (both wait cursors, both drag cursors, both no-drop cursors).
// Any cursor not listed falls back to the arrow.
Qt::CursorShape QtCursorShape(TCursor c) {
    switch (c) {
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass:
        case crSQLWait: return Qt::WaitCursor;
        case crDrag:
        case crMultiDrag: return Qt::DragCopyCursor;
        case crNoDrop:
        case crNo: return Qt::ForbiddenCursor;
        case crHSplit: return Qt::SplitHCursor;
        case crVSplit: return Qt::SplitVCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        default: return Qt::ArrowCursor;
    }
}

// Key events pass Qt::NoButton, so for them only the keyboard modifiers count.
TShiftState ShiftFromQt(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s.Include(ssShift);
    if (m & Qt::ControlModifier) s.Include(ssCtrl);
    if (m & Qt::AltModifier) s.Include(ssAlt);
    if (b & Qt::LeftButton) s.Include(ssLeft);
    if (b & Qt::RightButton) s.Include(ssRight);
    if (b & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Letters and digits keep Qt's key code as their key code. Function keys are counted from VK_F1,
// so F3 gives VK_F1 + 2.
Word16 VirtualKeyFromQt(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return Word16(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return Word16(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return Word16(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default:
            // A key typing a character other than a letter, a digit or the
            // space ("-", "(", "'", "é") is known by that character alone;
            // its character code is no key code ("-" is 0x2D, Insert's; "("
            // is 0x28, Down's). A key of the window system the program has
            // no name for (Caps Lock, Pause) is no key at all.
            return key < Qt::Key_Escape ? VK_PACKET : 0;
    }
}

namespace {
// Counts live SyntheticKeyScope objects. While it is above zero, TWinControl::WidgetEvent lets key
// presses through to the widget untouched, so a key event it re-sends itself is not translated a
// second time.
int g_syntheticKey = 0;
}  // namespace

bool SyntheticKey() { return g_syntheticKey > 0; }
// Scopes may nest; the counter returns to its earlier value when the innermost scope ends.
SyntheticKeyScope::SyntheticKeyScope() { ++g_syntheticKey; }
SyntheticKeyScope::~SyntheticKeyScope() { --g_syntheticKey; }

namespace {
// Any button other than right or middle, extra buttons included, reads as the left button.
TMouseButton ButtonFromQt(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}
}  // namespace

// ---------------------------------------------------------------- filter

class TControl::EventFilter : public QObject {
public:
    // The control's destructor clears owner. The filter is a child of the widget and may outlive
    // the control, so a null owner makes it pass every event on.
    explicit EventFilter(TControl* o) : owner(o) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        // Only events for the owner's own widget are handled. Returning true stops Qt from
        // delivering the event to the widget.
        if (!owner || obj != owner->widget_.data()) return false;
        bool consumed = false;
        TControl* o = owner;
        DispatchGuarded([&] { consumed = o->WidgetEvent(e); });
        return consumed;
    }
    TControl* owner;
};

// --------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // The font's change callback marks the font as the control's own, unless ParentFontChanged is
    // copying the parent's font (syncingFont_ set). Either way the font is then pushed to the
    // widget.
    font_.OnChange = [this](TGraphicsObject*) {
        if (!syncingFont_) parentFont_ = false;
        ApplyFont();
    };
}

TControl::~TControl() {
    // Capture is released first, while widget_ still exists, so the Qt grab can be released.
    if (MouseCapture()) SetMouseCapture(false);
    // Detaches the filter, which belongs to the widget, so events raised while the widget is
    // deleted no longer reach this half-destroyed control.
    if (filter_) filter_->owner = nullptr;
    if (parent_) parent_->RemoveControl(this);
    parent_ = nullptr;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    // Deleting the widget also deletes its Qt children, the event filter among them.
    delete widget_.data();
}

// The position resets to 0,0 and the size comes from the control's width and height, at least 1 by
// 1. WA_DeleteOnClose is turned off so that closing a window never deletes the widget this control
// owns.
void TControl::SetWidget(QWidget* w) {
    widget_ = w;
    filter_ = new EventFilter(this);
    filter_->setParent(w);
    w->installEventFilter(filter_);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Every control can be a drop target (it accepts only with a handler).
    w->setAcceptDrops(true);
    left_ = 0;
    top_ = 0;
    w->resize(std::max(1, width_), std::max(1, height_));
    ApplyFont();
}

// Reparenting: the control leaves its old parent's list, joins the new one's and moves its widget
// into the new parent's container widget. It then re-syncs geometry, font, colour and visibility
// and lets the parent re-align. With no parent the widget is detached and hidden. Without a
// widget, only the parent link is recorded and the control is not added to the new parent's list.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (!widget_) return;
    if (parent_) {
        parent_->InsertControl(this);
        widget_->setParent(parent_->ContainerWidget());
        widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
        ParentFontChanged();
        if (parentColor_) ParentColorChanged();
        widget_->setVisible(visible_);
        if (align_ != alNone) parent_->AlignControls();
        parent_->ChildBoundsChanged(this);
    } else {
        widget_->setParent(nullptr);
        widget_->hide();
    }
}

// Negative sizes clamp to zero. Unchanged bounds return at once, which ends the round trips
// between this, Qt's Resize and Move events, AlignControls and anchoring.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    bool moved = left != left_ || top != top_;
    bool sized = width != width_ || height != height_;
    if (!moved && !sized) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // applyingBounds_ is set around setGeometry, so any Resize or Move event it raises is not
    // turned back into a SetBounds call.
    if (widget_ && !applyingBounds_) {
        applyingBounds_ = true;
        widget_->setGeometry(left_, top_, width_, height_);
        applyingBounds_ = false;
    }
    BoundsChanged();
    // A move made by code or by Qt records new right and bottom gaps. A move made by the parent's
    // anchoring pass (anchoring_ set) keeps the old gaps, which is what holds an anchored control
    // at its distance from the edge.
    if (parent_ && !parent_->anchoring_) TakeAnchorGaps();
    if (parent_ && align_ != alNone) parent_->AlignControls();
    if (parent_) parent_->ChildBoundsChanged(this);
    // OnResize fires only on a size change, after the control's own children and the parent's
    // alignment have been updated.
    if (sized && OnResize) OnResize(this);
}

void TControl::SetAnchors(TAnchors a) {
    anchors_ = a;
    TakeAnchorGaps();
}

// Records the distances from the control's right and bottom edges to the parent's client edges.
// Example: a client 400 wide and a control at left 300, width 80 give rightGap_ 20. If the client
// grows to 500, an akRight-only control moves to left 500 - 20 - 80 = 400.
void TControl::TakeAnchorGaps() {
    if (!parent_) return;
    rightGap_ = parent_->ClientWidth() - (left_ + width_);
    bottomGap_ = parent_->ClientHeight() - (top_ + height_);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    if (!widget_) return p;
    QPoint g = widget_->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    if (!widget_) return p;
    QPoint l = widget_->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

void TControl::SetAlign(TAlign a) {
    if (a == align_) return;
    align_ = a;
    if (parent_) parent_->AlignControls();
}

// Showing a control that has no parent leaves its widget alone; SetParent later applies visible_.
// Hiding always reaches the widget.
void TControl::SetVisible(bool v) {
    visible_ = v;
    if (widget_ && (parent_ || !v)) widget_->setVisible(v);
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

// The widget must really be visible, which in Qt also needs every ancestor widget to be visible.
bool TControl::Showing() const { return widget_ && widget_->isVisible(); }

void TControl::SetEnabled(bool e) {
    enabled_ = e;
    if (widget_) widget_->setEnabled(e);
}

void TControl::SetCaption(const std::string& c) {
    if (c == caption_) return;
    caption_ = c;
    CaptionChanged();
}

void TControl::SetHint(const std::string& h) {
    hint_ = h;
    if (widget_) widget_->setToolTip(QString::fromStdString(h));
}

void TControl::SetParentFont(bool p) {
    parentFont_ = p;
    if (p) ParentFontChanged();
}

// The copy is made with syncingFont_ set, so the font's change callback keeps parentFont_ true.
void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    syncingFont_ = true;
    font_.Assign(*parent_->Font());
    syncingFont_ = false;
}

// Scales by m/d; equal factors or a zero divisor do nothing. Example: a 100-wide control scaled by
// 144/96 becomes MulDiv(100, 144, 96) = 150 wide.
void TControl::ChangeScale(int m, int d) {
    if (m == d || d == 0) return;
    ScaleBounds(m, d);
    ScaleFont(m, d);
}

void TControl::ScaleBounds(int m, int d) {
    SetBounds(MulDiv(left_, m, d), MulDiv(top_, m, d), MulDiv(width_, m, d), MulDiv(height_, m, d));
}

void TControl::ScaleFont(int m, int d) {
    // A control that follows its parent's font takes the parent's scaled one.
    if (parentFont_ && parent_) return;
    font_.SetSize(MulDiv(font_.Size(), m, d));
}

void TControl::ApplyFont() {
    if (!widget_) return;
    widget_->setFont(font_.ToQFont());
    // The font colour is the text colour of an enabled control only; a
    // disabled one keeps the palette's disabled (greyed) text colour.
    QPalette pal = widget_->palette();
    QColor c = ToQColor(font_.Color());
    // Only the Active and Inactive colour groups are set; the Disabled group keeps the palette's
    // colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, c);
        pal.setColor(group, QPalette::Text, c);
        pal.setColor(group, QPalette::ButtonText, c);
    }
    widget_->setPalette(pal);
}

// An explicit colour breaks the link to the parent's colour.
void TControl::SetColor(TColor c) {
    color_ = c;
    colorSet_ = true;
    parentColor_ = false;
    ApplyColor();
}

void TControl::SetParentColor(bool p) {
    parentColor_ = p;
    if (p) ParentColorChanged();
}

// colorSet_ is what lets ApplyColor paint the copied colour.
void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    color_ = parent_->Color();
    colorSet_ = true;
    ApplyColor();
}

void TControl::ApplyColor() {
    // Until a colour is set, the widget keeps its style's palette and does not fill its own
    // background.
    if (!widget_ || !colorSet_) return;
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, ToQColor(color_));
    // Base is the background of text fields and lists. Only a control that
    // is one takes its colour there: set on a page or a group, it would
    // pass down and paint every edit inside in the page's colour. The
    // disabled look stays the palette's.
    if (DefaultColor() == clWindow)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            pal.setColor(group, QPalette::Base, ToQColor(color_));
    widget_->setPalette(pal);
    // With auto-fill on, Qt paints the Window colour behind the widget's contents.
    widget_->setAutoFillBackground(true);
}

void TControl::SetCursor(TCursor c) {
    cursor_ = c;
    ShowCursorNow(c);
}

// Qt is touched only when the shape would change. crDefault clears a cursor set on the widget; any
// other cursor is set unless the widget already shows it. AskCursor calls this on every press and
// move, so this avoids repeated setCursor calls.
void TControl::ShowCursorNow(TCursor c) {
    if (!widget_) return;
    if (c == crDefault) {
        if (widget_->testAttribute(Qt::WA_SetCursor)) widget_->unsetCursor();
    } else {
        QCursor wanted = QtCursor(c);
        if (!widget_->testAttribute(Qt::WA_SetCursor) || widget_->cursor() != wanted) widget_->setCursor(wanted);
    }
}

// CursorRequest may pick a cursor for the point under the pointer. If it returns false, the
// control's own cursor is shown.
void TControl::AskCursor(int x, int y) {
    // While a control holds the capture its operation owns the cursor, as
    // does a screen-wide cursor.
    if (GetCaptureControl() || (Screen && Screen->Cursor() != crDefault)) return;
    TCursor c = cursor_;
    if (!CursorRequest(x, y, c)) c = cursor_;
    ShowCursorNow(c);
}

void TControl::SetPointerTracking(bool on) {
    if (widget_) widget_->setMouseTracking(on);
}

// The old menu's free notification is removed first. FreeNotification on the new menu lets
// Notification clear popupMenu_ when that menu is destroyed.
void TControl::SetPopupMenu(TPopupMenu* m) {
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = m;
    if (m) m->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Invalidate() {
    if (widget_) widget_->update();
}

void TControl::Repaint() {
    if (widget_) widget_->repaint();
}

// Update and Repaint both paint synchronously through the widget's repaint.
void TControl::Update() {
    if (widget_) widget_->repaint();
}

// On a headless platform top-level windows are not raised; child widgets still are.
void TControl::BringToFront() {
    if (widget_ && !(widget_->isWindow() && HeadlessPlatform())) widget_->raise();
}

void TControl::SendToBack() {
    if (widget_) widget_->lower();
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}

void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}

// Returning true consumes the event so the widget never sees it; false lets Qt carry on.
bool TControl::WidgetEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            TShiftState s = ShiftFromQt(me->modifiers(), me->buttons());
            if (e->type() == QEvent::MouseButtonDblClick) s.Include(ssDouble);
            QPoint p = me->position().toPoint();
            AskCursor(p.x(), p.y());
            // The press point becomes the drag origin unless a drag is already running.
            if (!Dragging()) dragStart_ = TPoint(p.x(), p.y());
            MouseDown(ButtonFromQt(me->button()), s, p.x(), p.y());
            if (e->type() == QEvent::MouseButtonDblClick) DblClick();
            else if (dragMode_ == dmAutomatic && me->button() == Qt::LeftButton && !Dragging()) BeginDrag(false);
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint p = me->position().toPoint();
            // A drag still waiting for the pointer to move is given up.
            if (dragState_ == 1 && me->button() == Qt::LeftButton) EndDrag(false);
            MouseUp(ButtonFromQt(me->button()), ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
            return false;
        }
        case QEvent::MouseMove: {
            // DragPointerMoved may claim the move for a pending or running drag; then the ordinary
            // move handlers do not run.
            if (DragPointerMoved(e)) return true;
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint p = me->position().toPoint();
            AskCursor(p.x(), p.y());
            MouseMove(ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: return DragEvent(e);
        case QEvent::ContextMenu:
            // The menu learns which control invoked it and opens at the event's screen position.
            // The event is consumed, so Qt shows no menu of its own.
            if (popupMenu_) {
                auto* ce = static_cast<QContextMenuEvent*>(e);
                popupMenu_->SetPopupComponent(this);
                popupMenu_->Popup(ce->globalPos().x(), ce->globalPos().y());
                return true;
            }
            return false;
        case QEvent::Resize:
        case QEvent::Move:
            // Size changes made by Qt (layouts, the user resizing a window).
            if (!applyingBounds_ && widget_ && !widget_->isWindow()) {
                QRect g = widget_->geometry();
                // Only a real difference calls SetBounds, and applyingBounds_ keeps it from
                // pushing the same geometry back to the widget. Windows are skipped because their
                // geometry is relative to the screen rather than to a parent.
                if (g.x() != left_ || g.y() != top_ || g.width() != width_ || g.height() != height_) {
                    applyingBounds_ = true;
                    SetBounds(g.x(), g.y(), g.width(), g.height());
                    applyingBounds_ = false;
                }
            }
            return false;
        default: return false;
    }
}

// ------------------------------------------------------------ TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Children keep their widgets (their owners free them later).
    for (TControl* c : controls_) {
        c->parent_ = nullptr;
        if (c->widget_) {
            c->widget_->hide();
            c->widget_->setParent(nullptr);
        }
    }
    controls_.clear();
}

// Inserting ignores a duplicate. Removing drops every occurrence and ignores a control that is not
// in the list.
void TWinControl::InsertControl(TControl* c) {
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
}

void TWinControl::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

// Throws unless this control and every ancestor are visible and enabled.
void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (widget_) {
        widget_->setFocus(Qt::OtherFocusReason);
        // In an active window the control that had the focus may have
        // taken it back (its exit handler refocusing itself); then this
        // control did not become the active one.
        if (widget_->isActiveWindow() && !widget_->hasFocus()) return;
        // The form takes this control as active once Qt holds the focus here, or at once when the
        // window is not active.
        if (auto* form = GetParentForm(this)) form->SetActiveControl(this);
    }
}

bool TWinControl::Focused() const { return widget_ && widget_->hasFocus(); }

// Walks up the parent chain; any hidden or disabled ancestor makes the control unfocusable.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetTabStop(bool t) {
    tabStop_ = t;
    if (widget_) widget_->setFocusPolicy(t ? Qt::StrongFocus : Qt::NoFocus);
}

// A windowed control re-lays its children whenever its own bounds change.
void TWinControl::BoundsChanged() { AlignControls(); }

// Aligned children are laid out in the order top, bottom, left, right, then client, each strip
// taken off the remaining rectangle r. Within one alignment, children are ordered by their current
// position (ties keep list order), bottoms and rights from the edge inward. Hidden children take
// no space, and every alClient child gets the whole remainder. Example: a 400x300 client with a
// 30-high top and a 20-high bottom leaves y 30 to 280, so a 100-wide left child gets 100x250 at
// (0, 30).
void TWinControl::AlignControls() {
    TRect r = ClientRect();
    auto visibleAligned = [&](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == a && c->Visible()) list.push_back(c);
        return list;
    };
    auto byTop = [](TControl* a, TControl* b) { return a->Top() < b->Top(); };
    auto byLeft = [](TControl* a, TControl* b) { return a->Left() < b->Left(); };
    auto tops = visibleAligned(alTop);
    std::stable_sort(tops.begin(), tops.end(), byTop);
    for (TControl* c : tops) {
        // A top child keeps its height and takes the full width of what remains.
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
    }
    auto bottoms = visibleAligned(alBottom);
    std::stable_sort(bottoms.begin(), bottoms.end(), [&](TControl* a, TControl* b) { return byTop(b, a); });
    for (TControl* c : bottoms) {
        r.Bottom -= c->Height();
        c->SetBounds(r.Left, r.Bottom, r.Width(), c->Height());
    }
    auto lefts = visibleAligned(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(), byLeft);
    for (TControl* c : lefts) {
        c->SetBounds(r.Left, r.Top, c->Width(), std::max(0, r.Height()));
        r.Left += c->Width();
    }
    auto rights = visibleAligned(alRight);
    std::stable_sort(rights.begin(), rights.end(), [&](TControl* a, TControl* b) { return byLeft(b, a); });
    for (TControl* c : rights) {
        r.Right -= c->Width();
        c->SetBounds(r.Right, r.Top, c->Width(), std::max(0, r.Height()));
    }
    for (TControl* c : visibleAligned(alClient))
        c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));

    // Anchoring pass: unaligned children anchored right or bottom are moved or stretched to keep
    // their recorded gaps. anchoring_ stays set for the pass, and the guard's destructor resets it
    // even if SetBounds throws, so these SetBounds calls do not take new gaps.
    const int w = ClientWidth(), h = ClientHeight();
    struct Anchoring {
        bool& flag;
        explicit Anchoring(bool& f) : flag(f) { flag = true; }
        ~Anchoring() { flag = false; }
    } anchoring(anchoring_);
    for (TControl* c : controls_) {
        if (c->Align() != alNone || !(c->Anchors() & (akRight | akBottom))) continue;
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        if (c->Anchors() & akRight) {
            // Anchored on both sides, the control stretches and its width never drops below 0.
            // Anchored right only, it moves.
            if (c->Anchors() & akLeft)
                width = std::max(0, w - c->rightGap_ - left);
            else
                left = w - c->rightGap_ - width;
        }
        if (c->Anchors() & akBottom) {
            if (c->Anchors() & akTop)
                height = std::max(0, h - c->bottomGap_ - top);
            else
                top = h - c->bottomGap_ - height;
        }
        c->SetBounds(left, top, width, height);
    }
}

// After the widget gets the font, each child that follows its parent's font is told to copy it.
void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    for (TControl* c : controls_) c->ParentFontChanged();
}

// Scales this control and then each child. Child bounds are saved first because resizing this
// control re-anchors its children. Each child is put back where it was and then scales itself,
// recursively for windowed children, and alignment is redone at the new size. Example: at 3/2, a
// right-anchored child at left 100, width 50 ends at left 150, width 75.
void TWinControl::ChangeScale(int m, int d) {
    if (m == d || d == 0) return;
    // The scale loop works on a copy of the list.
    std::vector<TControl*> children = controls_;
    std::vector<TRect> before;
    for (TControl* c : children) before.push_back(c->BoundsRect());
    TControl::ChangeScale(m, d);
    // Growing this control moved its anchored children already; each is
    // scaled from where it was, its distances to the edges taken anew.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TRect& r = before[i];
        children[i]->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        children[i]->ChangeScale(m, d);
    }
    AlignControls();
}

void TWinControl::ApplyColor() {
    TControl::ApplyColor();
    for (TControl* c : controls_) c->ParentColorChanged();
}

// The key counts as taken when the handler set it to 0.
bool TWinControl::DoKeyDown(Word16& key, TShiftState shift) {
    KeyDown(key, shift);
    return key == 0;
}

bool TWinControl::DoKeyPress(char& key) {
    KeyPress(key);
    return key == 0;
}

void TWinControl::DoKeyUp(Word16& key, TShiftState shift) { KeyUp(key, shift); }

void TWinControl::KeyDown(Word16& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

// Codes below 32 and DEL are control characters, except Backspace, Enter (CR) and Esc, which stay
// typed characters. So Ctrl+A (1) and Tab (9) are control characters and '\r' is not.
bool IsControlCharacter(char key) {
    const auto c = static_cast<unsigned char>(key);
    return (c < 32 && key != '\b' && key != '\r' && key != '\x1B') || c == 0x7F;
}

namespace {
// Each TTypedCharacter links to the one it shadows and restores it on destruction, forming a
// stack; TypedText reads the top to recover a multi-byte character from its key.
const TTypedCharacter* typedCharacter = nullptr;  // the innermost being delivered
}  // namespace

// Keeps only the first whole UTF-8 character of text. A lone byte of 0x80 or more counts as
// malformed and leaves the text empty.
TTypedCharacter::TTypedCharacter(std::string text) : outer_(typedCharacter) {
    // One whole character: a malformed byte is none, and stands for nothing.
    const std::size_t size = Utf8CharSize(text, 0);
    const bool whole = size > 1 || (size == 1 && static_cast<unsigned char>(text[0]) < 0x80);
    text_ = whole ? text.substr(0, size) : std::string();
    typedCharacter = this;
}

TTypedCharacter::~TTypedCharacter() { typedCharacter = outer_; }

// ASCII stands for itself. A byte of 0x80 or more yields the multi-byte character being delivered
// only when that character's key is the same byte; anything else yields empty text.
std::string TypedText(char key) {
    if (static_cast<unsigned char>(key) < 0x80) return std::string(1, key);
    if (typedCharacter && typedCharacter->Text().size() > 1 && typedCharacter->Key() == key)
        return typedCharacter->Text();
    return std::string();
}

// Delivers text one UTF-8 character at a time, each inside its own TTypedCharacter, so TypedText
// works during press. A character with no key passes its first byte instead.
void TypeCharacters(std::string_view text, const std::function<void(char& key)>& press) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t size = Utf8CharSize(text, i);
        TTypedCharacter typing{std::string(text.substr(i, size))};
        char key = typing.Key() != '\0' ? typing.Key() : text[i];
        press(key);
        i += size;
    }
}

void TWinControl::KeyPress(char& key) {
    // A character filter sees what is typed: keys with Ctrl (select all,
    // copy, paste, cut) and Tab reach the control untouched.
    if (OnKeyPress && !IsControlCharacter(key)) OnKeyPress(this, key);
}

void TWinControl::KeyUp(Word16& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

bool TWinControl::WidgetEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            // A key event this code re-sends below, inside a SyntheticKeyScope, goes straight to
            // the widget.
            if (SyntheticKey()) return false;
            Word16 key = VirtualKeyFromQt(ke->key());
            TShiftState shift = ShiftFromQt(ke->modifiers(), Qt::NoButton);
            TCustomForm* form = GetParentForm(this);
            // Menu shortcuts come before every key handler.
            if (form && form->IsShortCut(key, shift)) return true;
            // A character may come with no key of its own (an input method
            // commits it so): there is no key-down to run, and a key of 0
            // would read as one a handler took.
            if (key != 0) {
                // With key preview, the form's key-down runs first and may take the key, then the
                // control's own. Either may change key, and later steps see the changed value.
                if (form && form != this && form->KeyPreview() &&
                    static_cast<TWinControl*>(form)->DoKeyDown(key, shift)) return true;
                if (DoKeyDown(key, shift)) return true;
            }
            // Enter and Esc belong to the form's default and cancel buttons
            // before any control sees them as characters, unless the
            // control uses them itself.
            if ((key == VK_RETURN || key == VK_ESCAPE) && !WantsKey(key) && form && form->DialogKey(key))
                return true;
            // Tab moves the focus: it is never a typed character.
            if (key == VK_TAB && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) return false;
            // Each character the key types goes through the key-press
            // operations; what they leave is typed: by the window system
            // when they left every character as it came, else by a key
            // press carrying what they made of it.
            const QString text = ke->text();
            // typed collects what the widget finally receives. asSent stays true only when every
            // character passed through unchanged; the original event then goes on to the widget.
            std::string typed;
            bool asSent = true;
            for (const char32_t codePoint : text.toStdU32String()) {
                // Delete, and the C1 controls, are no typed characters.
                if (codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)) {
                    // Delete and C1 controls are copied into typed without running any key-press
                    // handler.
                    Utf8AppendChar(typed, codePoint);
                    continue;
                }
                std::string character;
                Utf8AppendChar(character, codePoint);
                // While handlers run, delivering is the innermost typed character, so TypedText
                // can turn ch back into the whole character.
                TTypedCharacter delivering(character);
                char ch = delivering.Key();
                // Ctrl with a letter is the letter's control character,
                // whatever text the window system sent with it (Ctrl+A is
                // 1, Ctrl+C is 3); Ctrl with Alt types characters.
                if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
                    ch = char(ch & 0x1F);
                const char original = ch;
                // A handler that takes the character (sets ch to 0) drops it from typed.
                if ((form && form != this && form->KeyPreview() &&
                     static_cast<TWinControl*>(form)->DoKeyPress(ch)) ||
                    DoKeyPress(ch)) {
                    asSent = false;
                    continue;
                }
                if (ch != original) {
                    // A handler replaced the character: the new one is typed instead.
                    asSent = false;
                    // Example: a handler turning 'a' into 'A' makes typed "A".
                    typed += TypedText(ch);
                } else {
                    typed += character;
                }
            }
            if (asSent) return false;
            if (!typed.empty()) {
                // What is left is re-sent as a key event with no key code, inside a
                // SyntheticKeyScope so this filter lets it through. When nothing is left to type,
                // the original event is simply consumed.
                QKeyEvent replaced(QEvent::KeyPress, 0, ke->modifiers(), QString::fromStdString(typed));
                SyntheticKeyScope scope;
                QApplication::sendEvent(widget_, &replaced);
            }
            return true;
        }
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            Word16 key = VirtualKeyFromQt(ke->key());
            // After the key-up handler runs, the release always goes on to the widget.
            DoKeyUp(key, ShiftFromQt(ke->modifiers(), Qt::NoButton));
            return false;
        }
        case QEvent::FocusIn:
            // Focus given by Qt (a click, Tab) keeps the form's active control in step before
            // OnEnter runs.
            if (auto* form = GetParentForm(this)) form->SetActiveControl(this);
            if (OnEnter) OnEnter(this);
            return false;
        case QEvent::FocusOut:
            if (OnExit) OnExit(this);
            return false;
        default: return TControl::WidgetEvent(e);
    }
}

// --------------------------------------------------------- TCustomControl

class SurfaceWidget : public QWidget {
public:
    // WA_OpaquePaintEvent tells Qt the paint covers every pixel, so Qt skips clearing the
    // background; PaintToScreen copies the surface over the whole region.
    explicit SurfaceWidget(TCustomControl* o) : owner(o) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void paintEvent(QPaintEvent* e) override {
        // ~TCustomControl nulls owner, so a paint after the control is gone draws nothing.
        if (owner) DispatchGuarded([&] { owner->PaintToScreen(this, e->region()); });
    }
    TCustomControl* owner;
};

// alive_ is shared with queued flushes through weak_ptr. The destructor sets it false, so a flush
// that runs after destruction does nothing.
TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), alive_(std::make_shared<bool>(true)) {
    SetWidget(new SurfaceWidget(this));
    // The canvas draws on surface_, an image this control owns. Drawing outside Update, where
    // OnChange is suspended, asks the widget to repaint.
    canvas_.SetSurface(&surface_);
    canvas_.OnChange = [this](TCanvas*) {
        if (widget_) widget_->update();
    };
}

TCustomControl::~TCustomControl() {
    *alive_ = false;
    if (auto* w = dynamic_cast<SurfaceWidget*>(widget_.data())) w->owner = nullptr;
}

// On a size change the surface is rebuilt at the new size and filled with the control's colour, or
// made a null image when a side is 0. The canvas is re-pointed because surface_ was reassigned,
// and the whole area is marked invalid; old pixels are not kept.
void TCustomControl::BoundsChanged() {
    if (surface_.width() != width_ || surface_.height() != height_) {
        QImage next;
        if (width_ > 0 && height_ > 0) {
            next = QImage(width_, height_, QImage::Format_RGB32);
            next.fill(ToQColor(color_));
        }
        surface_ = next;
        canvas_.SetSurface(&surface_);
        invalid_ = QRegion(0, 0, width_, height_);
        ScheduleFlush();
    }
    TWinControl::BoundsChanged();
}

void TCustomControl::Invalidate() { InvalidateRect(ClientRect()); }

// Empty rectangles are ignored, and the invalid area is clipped to the control's size.
void TCustomControl::InvalidateRect(const TRect& r) {
    if (r.IsEmpty()) return;
    invalid_ += QRect(r.Left, r.Top, r.Width(), r.Height());
    invalid_ &= QRect(0, 0, width_, height_);
    ScheduleFlush();
}

TRect TCustomControl::InvalidBounds() const {
    QRect b = invalid_.boundingRect();
    return Bounds(b.x(), b.y(), b.width(), b.height());
}

// At most one flush is queued at a time, so many invalidations before it runs collapse into one
// Update. The flush runs later from the widget's event loop, never inside the current call.
void TCustomControl::ScheduleFlush() {
    if (flushScheduled_ || !widget_) return;
    flushScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        widget_.data(),
        [this, alive] {
            auto a = alive.lock();
            if (!a || !*a) return;
            flushScheduled_ = false;
            DispatchGuarded([this] { Update(); });
        },
        Qt::QueuedConnection);
}

namespace {
// An invalid region of more parts than this is painted as its bounding
// rectangle: each part costs a paint of its own.
constexpr int kMaxSeparateParts = 4;
}  // namespace

// Paints the invalid region into the surface. A region of two to four rectangles covering at most
// half their bounding rectangle is painted part by part; anything else is painted as the bounding
// rectangle. Example: in a 400x400 bound, strips of 10x400 and 400x10 (8000 pixels) are painted
// separately; two 200x400 halves are painted as one.
void TCustomControl::Update() {
    // An empty region or a null (zero-sized) surface only clears the region.
    if (invalid_.isEmpty() || surface_.isNull()) {
        invalid_ = QRegion();
        return;
    }
    const QRect b = invalid_.boundingRect();
    // Parts far apart (a row and a column strip of a grid) are painted each
    // on its own: their bounding rectangle would paint everything between.
    std::vector<QRect> parts;
    qint64 partsArea = 0;
    if (invalid_.rectCount() <= kMaxSeparateParts) {
        for (const QRect& r : invalid_) {
            parts.push_back(r);
            partsArea += qint64(r.width()) * r.height();
        }
    }
    if (parts.size() < 2 || 2 * partsArea > qint64(b.width()) * b.height()) parts.assign(1, b);
    // The region is cleared before painting, so invalidations made during Paint are kept for the
    // next flush.
    invalid_ = QRegion();
    // OnChange is suspended while painting, so canvas calls do not each request a widget repaint;
    // one widget update over the bounding rectangle follows. It is restored even when Paint
    // throws.
    auto onChange = std::move(canvas_.OnChange);
    canvas_.OnChange = nullptr;
    try {
        for (const QRect& r : parts) {
            // Each part runs a full Paint with the canvas clipped to that part; the clip limits
            // which pixels change.
            canvas_.SetClipRect(Bounds(r.x(), r.y(), r.width(), r.height()));
            Paint();
        }
    } catch (...) {
        canvas_.ResetClip();
        canvas_.OnChange = std::move(onChange);
        throw;
    }
    canvas_.ResetClip();
    canvas_.OnChange = std::move(onChange);
    if (widget_) widget_->update(b);
}

void TCustomControl::Repaint() {
    Invalidate();
    Update();
}

// The default paint fills the client area with the control's colour, then runs OnPaint.
void TCustomControl::Paint() {
    canvas_.Brush()->SetColor(color_);
    canvas_.FillRect(ClientRect());
    if (OnPaint) OnPaint(this);
}

// Pending invalid area is painted into the surface first, so the screen never gets pixels that are
// out of date.
void TCustomControl::PaintToScreen(QWidget* w, const QRegion& region) {
    if (!invalid_.isEmpty()) Update();
    QPainter p(w);
    // In bands of at most 64 lines: the window's picture has another pixel
    // format than the surface, and Qt hands a taller copy to its thread
    // pool in pieces, whose wake-ups cost more than the copy of a control
    // (a grid repainted after every scanned sheet). The pixels are the same.
    constexpr int kBandLines = 64;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); y += kBandLines) {
            // Example: a 150-line rectangle is copied as bands of 64, 64 and 22 lines.
            const QRect band(r.left(), y, r.width(), std::min(kBandLines, r.bottom() + 1 - y));
            p.drawImage(band.topLeft(), surface_, band);
        }
    // The caret of the control with the keyboard focus is the screen's,
    // drawn over the window and never into its surface.
    const TCaretState& caret = CaretState();
    // A caret without a shape is a black bar at least one pixel wide.
    if (caret.Owner == this && caret.Shown()) {
        if (caret.Shape.isNull())
            p.fillRect(QRect(caret.Pos.X, caret.Pos.Y, std::max(caret.Width, 1), caret.Height), Qt::black);
        else
            p.drawImage(QPoint(caret.Pos.X, caret.Pos.Y), caret.Shape);
    }
}

bool TCustomControl::WidgetEvent(QEvent* e) { return TWinControl::WidgetEvent(e); }

bool TCustomControl::IsInvalid(int x, int y) const { return invalid_.contains(QPoint(x, y)); }

// Validated area is removed from the region, so it is not repainted.
void TCustomControl::ValidateRect(const TRect& r) {
    if (r.IsEmpty()) return;
    invalid_ -= QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Moves pixels within the scroll rectangle, clipped to clip and the control, by dx, dy. Newly
// exposed pixels are invalidated, and pending invalid area moves with the content.
void TCustomControl::ScrollWindow(int dx, int dy, const TRect& scroll, const TRect& clip) {
    QRect area = QRect(scroll.Left, scroll.Top, scroll.Width(), scroll.Height()) &
                 QRect(clip.Left, clip.Top, clip.Width(), clip.Height()) & QRect(0, 0, width_, height_);
    if (area.isEmpty() || (dx == 0 && dy == 0)) return;
    // A pure vertical scroll of a 32-bit surface by less than the area's height copies row pieces
    // with memmove. The copy direction follows dy, so no source row is overwritten before it is
    // copied; with dy = -10, row top + 10 goes to row top first.
    if (!surface_.isNull() && dx == 0 && std::abs(dy) < area.height() && surface_.depth() == 32) {
        // A vertical scroll moves whole scan-line pieces in place.
        int rows = area.height() - std::abs(dy);
        std::size_t bytes = std::size_t(area.width()) * 4;
        auto line = [&](int y) { return surface_.scanLine(y) + std::size_t(area.left()) * 4; };
        if (dy < 0) {
            for (int i = 0; i < rows; ++i) std::memmove(line(area.top() + i), line(area.top() + i - dy), bytes);
        } else {
            for (int i = rows - 1; i >= 0; --i) std::memmove(line(area.top() + i + dy), line(area.top() + i), bytes);
        }
    } else if (!surface_.isNull()) {
        // Other scrolls copy the area first so the source is not overwritten mid-draw. Source
        // composition copies pixels exactly, ignoring alpha.
        QImage copy = surface_.copy(area);
        QRect dest = area.translated(dx, dy) & area;
        QRect src = dest.translated(-dx, -dy);
        QPainter p(&surface_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest.topLeft(), copy, src.translated(-area.topLeft()));
    }
    // Example: for an area 100 rows tall and dy = -10, moved covers rows 0 to 89 and rows 90 to 99
    // are invalidated. An invalid rectangle at row 50 becomes invalid at row 40.
    QRegion moved = QRegion(area.translated(dx, dy)) & area;
    QRegion pending = (invalid_ & area).translated(dx, dy) & area;
    invalid_ += QRegion(area) - moved;
    invalid_ += pending;
    ScheduleFlush();
}

// Pos is clamped into [min, max]; when max < min the range collapses to min. The bar shows only
// when max > min.
void TCustomControl::SetScrollRange(TScrollBarKind bar, int min, int max) {
    ScrollBarState& b = bars_[bar];
    b.Min = min;
    b.Max = max;
    b.Pos = std::clamp(b.Pos, min, std::max(min, max));
    ShowScrollBar(bar, max > min);
}

TCustomControl::TScrollInfo TCustomControl::GetScrollInfo(TScrollBarKind bar) const {
    const ScrollBarState& b = bars_[bar];
    return {b.Min, b.Max, b.Page, b.Pos, b.Pos};
}

void TCustomControl::SetScrollInfo(TScrollBarKind bar, const TScrollInfo& info) {
    ScrollBarState& b = bars_[bar];
    b.Min = info.Min;
    b.Max = info.Max;
    // Page is kept at least 0. Unlike SetScrollRange, this does not show or hide the bar.
    b.Page = std::max(0, info.Page);
    b.Pos = std::clamp(info.Pos, info.Min, std::max(info.Min, info.Max));
}

void TCustomControl::ShowScrollBar(TScrollBarKind bar, bool show) {
    ScrollBarState& b = bars_[bar];
    if (b.Shown == show) return;
    b.Shown = show;
    // A shown bar takes ScrollBarThickness off ClientWidth or ClientHeight, so the whole control
    // is repainted.
    Invalidate();  // the client area changed size
}

void TCustomControl::GetScrollRange(TScrollBarKind bar, int& min, int& max) const {
    min = bars_[bar].Min;
    max = bars_[bar].Max;
}

void TCustomControl::SetScrollPos(TScrollBarKind bar, int pos) {
    ScrollBarState& b = bars_[bar];
    b.Pos = std::clamp(pos, b.Min, std::max(b.Min, b.Max));
}

int TCustomControl::GetScrollPos(TScrollBarKind bar) const { return bars_[bar].Pos; }

bool TCustomControl::ScrollBarShown(TScrollBarKind bar) const { return bars_[bar].Shown; }

int TCustomControl::ClientWidth() const {
    return std::max(0, width_ - (ScrollBarShown(sbVertical) ? ScrollBarThickness : 0));
}

int TCustomControl::ClientHeight() const {
    return std::max(0, height_ - (ScrollBarShown(sbHorizontal) ? ScrollBarThickness : 0));
}

namespace {
// The double-click time is only stored here and returned by GetDoubleClickTime. Mouse capture
// belongs to at most one control process-wide.
unsigned doubleClickTime = 500;
TControl* captureControl = nullptr;
}  // namespace

unsigned GetDoubleClickTime() { return doubleClickTime; }
void SetDoubleClickTime(unsigned ms) { doubleClickTime = ms; }
TControl* GetCaptureControl() { return captureControl; }

bool TControl::MouseCapture() const { return captureControl == this; }

// Taking the capture first releases another control's Qt grab. The Qt grab happens only for a
// visible widget, though captureControl is set either way. Releasing does nothing unless this
// control holds the capture.
void TControl::SetMouseCapture(bool capture) {
    if (capture) {
        if (captureControl == this) return;
        if (captureControl && captureControl->widget_) captureControl->widget_->releaseMouse();
        captureControl = this;
        if (widget_ && widget_->isVisible()) widget_->grabMouse();
    } else if (captureControl == this) {
        captureControl = nullptr;
        if (widget_) widget_->releaseMouse();
    }
}

// Climbs to the topmost ancestor and returns it as a form, or null when that ancestor is not one.
// A control with no parent is its own topmost ancestor.
TCustomForm* GetParentForm(TControl* control) {
    TControl* c = control;
    while (c && c->Parent()) c = c->Parent();
    return dynamic_cast<TCustomForm*>(c);
}
