/*
 * Maps forms, a scroll box, the application loop and the screen onto Qt widgets. A form keeps its
 * outer bounds, including an estimated frame, while its window widget is sized to the client area
 * plus any menu bar. TScreen keeps the shown forms in order, with the last one active, and
 * activates and deactivates them as they are shown and hidden. TApplication runs rounds of Qt
 * events, the UI call queue and due timers, then goes idle or sleeps. ShowModal nests that same
 * loop until a modal result is accepted or the program terminates.
 */
#include "platform/gui/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/core/Actions.h"
#include "platform/core/Clock.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ControlsPrivate.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timers.h"

// Every form constructor registers with Screen, so Screen must exist before the first form is
// built.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen;

namespace {
// Actions without a handler go to the focused control, then to the
// controls around it, up to its form; without a focused control to the
// active form.
const bool g_actionTargets = [] {
    // The list is rebuilt on each call, innermost first: the focused control, then each Parent in
    // turn. The active form is added only when no control has focus.
    SetActionTargets([] {
        std::vector<TComponent*> targets;
        TWinControl* c = Screen->ActiveControl();
        for (; c; c = c->Parent()) targets.push_back(c);
        if (targets.empty())
            if (TCustomForm* f = Screen->ActiveForm()) targets.push_back(f);
        return targets;
    });
    return true;
}();
}  // namespace

// ------------------------------------------------------------------ forms

namespace {
// A parentless top-level window; each form owns one.
class FormWidget : public QWidget {
public:
    FormWidget() : QWidget(nullptr, Qt::Window) {}
};
}  // namespace

// A form starts hidden with clBtnFace as its set colour. The widget must exist first, because
// ApplyWindowFlags does nothing without it.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    visible_ = false;
    colorSet_ = true;
    color_ = clBtnFace;
    SetWidget(new FormWidget);
    ApplyWindowFlags();
    ApplyColor();
    Screen->AddForm(this);
}

// OnDestroy runs while everything is still alive. Hiding goes through Screen so that another form
// becomes active, and the form leaves Screen's lists before its owned components go.
TCustomForm::~TCustomForm() {
    DoDestroy();
    if (visible_) {
        visible_ = false;
        if (widget_) widget_->hide();
        Screen->FormHidden(this);
    }
    Screen->RemoveForm(this);
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    Destroying();
    DestroyComponents();
}

// The flag makes OnCreate fire once, however often this is called.
void TCustomForm::DoCreate() {
    if (createdFired_) return;
    createdFired_ = true;
    if (OnCreate) OnCreate(this);
}

// The flag keeps OnDestroy to one firing, even when this is called before the destructor also
// calls it.
void TCustomForm::DoDestroy() {
    if (destroyedFired_) return;
    destroyedFired_ = true;
    if (OnDestroy) DispatchGuarded([this] { OnDestroy(this); });
}

// Total horizontal frame estimate, both sides together; ClientWidth subtracts it from the outer
// width.
int TCustomForm::FrameWidth() const {
    switch (borderStyle_) {
        case bsNone: return 0;
        case bsSizeable:
        case bsSizeToolWin: return 8;
        default: return 6;
    }
}

// Frame plus title bar: a 400x300 bsSizeable form has a client area of 392x269 before any menu bar
// is taken off.
int TCustomForm::FrameHeight() const {
    switch (borderStyle_) {
        case bsNone: return 0;
        case bsSizeable: return 8 + 23;
        case bsToolWindow: return 6 + 17;
        case bsSizeToolWin: return 8 + 17;
        default: return 6 + 23;
    }
}

int TCustomForm::ClientWidth() const { return std::max(0, width_ - FrameWidth()); }
// The menu bar is taken off too, because it sits inside the window widget above the client widget.
int TCustomForm::ClientHeight() const { return std::max(0, height_ - FrameHeight() - MenuHeight()); }
void TCustomForm::SetClientWidth(int w) { SetWidth(w + FrameWidth()); }
void TCustomForm::SetClientHeight(int h) { SetHeight(h + FrameHeight() + MenuHeight()); }
// The window widget's height, which holds the menu bar and the client area together.
int TCustomForm::WindowClientHeight() const { return std::max(0, height_ - FrameHeight()); }

// The bar counts only once SetMenu has made the client widget; its height is the bar's size hint.
int TCustomForm::MenuHeight() const {
    if (!menu_ || !client_) return 0;
    return menu_->MenuBar()->sizeHint().height();
}

// Once a menu has been set, controls live on client_, which is kept even after the menu goes.
QWidget* TCustomForm::ContainerWidget() const { return client_ ? client_ : widget_.data(); }

// The old bar is hidden and detached, not deleted.
void TCustomForm::SetMenu(TMainMenu* menu) {
    if (menu == menu_ || !widget_) return;
    if (menu_) {
        menu_->RemoveFreeNotification(this);
        menu_->MenuBar()->hide();
        menu_->MenuBar()->setParent(nullptr);
    }
    menu_ = menu;
    if (menu_) {
        menu_->FreeNotification(this);
        if (!client_) {
            // The controls move onto a client widget below the bar.
            client_ = new QWidget(widget_);
            const QObjectList children = widget_->children();  // a copy: reparenting changes it
            for (QObject* child : children)
                if (auto* w = qobject_cast<QWidget*>(child); w && w != client_ && !w->isWindow()) {
                    QPoint at = w->pos();
                    bool shown = w->isVisibleTo(widget_);
                    w->setParent(client_);
                    w->move(at);
                    w->setVisible(shown);
                }
            client_->show();
        }
        QMenuBar* bar = menu_->MenuBar();
        bar->setParent(widget_);
        bar->show();
    }
    // The window keeps its outer size; the client area shrinks or grows.
    PlaceMenuBar();
    AlignControls();
}

// Bar across the top, client below it, each at least 1 pixel wide and high.
void TCustomForm::PlaceMenuBar() {
    if (!client_) return;
    int top = MenuHeight();
    if (menu_) menu_->MenuBar()->setGeometry(0, 0, std::max(1, ClientWidth()), top);
    client_->setGeometry(0, top, std::max(1, ClientWidth()), std::max(1, ClientHeight()));
}

// Shortcuts are looked up only in the form's main menu.
bool TCustomForm::IsShortCut(Word16 key, TShiftState shift) { return menu_ && menu_->IsShortCut(key, shift); }

// The client size is scaled, not the outer size, so the estimated frame keeps its fixed size.
void TCustomForm::ScaleBounds(int m, int d) {
    SetClientWidth(MulDiv(ClientWidth(), m, d));
    SetClientHeight(MulDiv(ClientHeight(), m, d));
}

// Sizes are clamped to zero and the minimum constraints; a MinWidth of 200 turns a width of 150
// into 200. A call that changes nothing returns at once.
void TCustomForm::SetBounds(int left, int top, int width, int height) {
    width = std::max({0, width, constraints_.MinWidth});
    height = std::max({0, height, constraints_.MinHeight});
    bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // applyingBounds_ is set when WidgetEvent calls this after a user resize; the widget already
    // has that size then, and it also stops the resize from reentering.
    if (widget_ && !applyingBounds_) {
        applyingBounds_ = true;
        widget_->move(left_, top_);
        widget_->resize(std::max(1, ClientWidth()), std::max(1, WindowClientHeight()));
        // Non-sizeable styles are pinned to the size so the user cannot drag them.
        if (borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin)
            widget_->setFixedSize(std::max(1, ClientWidth()), std::max(1, WindowClientHeight()));
        applyingBounds_ = false;
    }
    PlaceMenuBar();
    AlignControls();
    // OnResize fires only for a change of size, not for a move.
    if (sized && OnResize) OnResize(this);
}

void TCustomForm::ApplyWindowFlags() {
    if (!widget_) return;
    Qt::WindowFlags f;
    switch (borderStyle_) {
        case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
        case bsDialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
        case bsToolWindow:
        case bsSizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
        default: {
            f = Qt::Window | Qt::WindowTitleHint;
            // Border icons apply only to the default styles; dialog, tool and frameless windows
            // ignore them.
            if (borderIcons_ & biSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons_ & biMinimize) f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons_ & biMaximize) f |= Qt::WindowMaximizeButtonHint;
        }
    }
    // Changing window flags hides a shown Qt widget, so it is shown again afterwards.
    bool wasVisible = widget_->isVisible();
    widget_->setWindowFlags(f);
    if (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin) {
        // The minimum constraints are outer sizes; the widget's minimum is that size less the
        // frame.
        widget_->setMinimumSize(std::max(0, constraints_.MinWidth - FrameWidth()),
                                std::max(0, constraints_.MinHeight - FrameHeight()));
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (width_ > 0 && height_ > 0) {
        widget_->setFixedSize(std::max(1, ClientWidth()), std::max(1, WindowClientHeight()));
    }
    if (wasVisible) widget_->show();
}

// The outer size stays and the widget is resized to the new client area. applyingBounds_ keeps
// WidgetEvent from turning that resize back into new bounds.
void TCustomForm::SetBorderStyle(TFormBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    ApplyWindowFlags();
    // The outer size stays; the client area changes with the frame.
    if (widget_) {
        applyingBounds_ = true;
        widget_->resize(std::max(1, ClientWidth()), std::max(1, WindowClientHeight()));
        applyingBounds_ = false;
    }
    PlaceMenuBar();
    AlignControls();
}

// Constraints can grow a form that is below the new minimum, but never shrink it.
void TCustomForm::SetConstraints(const TSizeConstraints& c) {
    constraints_ = c;
    ApplyWindowFlags();
    if (width_ < c.MinWidth || height_ < c.MinHeight)
        SetBounds(left_, top_, std::max(width_, c.MinWidth), std::max(height_, c.MinHeight));
}

void TCustomForm::SetBorderIcons(TBorderIcons i) {
    borderIcons_ = i;
    ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState s) {
    // The state is stored even without a widget.
    windowState_ = s;
    if (!widget_) return;
    if (s == wsMaximized) widget_->setWindowState(Qt::WindowMaximized);
    else if (s == wsMinimized) widget_->setWindowState(Qt::WindowMinimized);
    else widget_->setWindowState(Qt::WindowNoState);
}

void TCustomForm::CaptionChanged() {
    if (widget_) widget_->setWindowTitle(QString::fromStdString(caption_));
}

// A free notification lets Notification clear the pointer when the control is destroyed.
void TCustomForm::SetActiveControl(TWinControl* c) {
    if (c == activeControl_) return;
    if (activeControl_) activeControl_->RemoveFreeNotification(this);
    activeControl_ = c;
    if (c) c->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Both pointers are cleared on removal. During the form's own destruction the layout is
    // skipped.
    if (operation == opRemove && component == activeControl_) activeControl_ = nullptr;
    if (operation == opRemove && component == menu_) {
        // The menu's bar goes with it; the client area keeps the controls.
        menu_ = nullptr;
        if (!ComponentState().Contains(csDestroying)) {
            PlaceMenuBar();
            AlignControls();
        }
    }
}

// Runs only on the first show. A 400-wide form on a 1024-wide screen gets left (1024-400)/2 = 312.
// A centre on the main or owner form falls back to the screen when that form is missing, is not a
// form, or is this form.
void TCustomForm::PlaceOnScreen() {
    if (placed_) return;
    placed_ = true;
    TCustomForm* relative = nullptr;
    if (position_ == poMainFormCenter && Application) relative = Application->MainForm();
    if (position_ == poOwnerFormCenter) relative = dynamic_cast<TCustomForm*>(Owner());
    if (relative == this) relative = nullptr;
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !relative)) {
        SetBounds((Screen->Width() - width_) / 2, (Screen->Height() - height_) / 2, width_, height_);
    } else if (relative) {
        SetBounds(relative->Left() + (relative->Width() - width_) / 2,
                  relative->Top() + (relative->Height() - height_) / 2, width_, height_);
    }
}

// Showing an already shown form only raises it. Otherwise the order is: place, mark visible,
// OnShow, show the widget, tell Screen (which activates the form), then focus.
void TCustomForm::SetVisible(bool v) {
    if (v == visible_) {
        if (v && widget_ && !HeadlessPlatform()) widget_->raise();
        return;
    }
    if (v) {
        PlaceOnScreen();
        visible_ = true;
        // A failing OnShow still leaves the window on screen; its exception
        // goes to the caller once the window is shown and active.
        std::exception_ptr showError;
        try {
            DoShow();
        } catch (...) {
            showError = std::current_exception();
        }
        // OnShow may hide the form itself; then no widget is shown and Screen is not told.
        if (!visible_) {  // hidden again by OnShow
            if (showError) std::rethrow_exception(showError);
            return;
        }
        if (widget_) {
            widget_->move(left_, top_);
            widget_->show();
            if (!HeadlessPlatform()) {
                widget_->raise();
                widget_->activateWindow();
            }
        }
        Screen->FormShown(this);
        if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
        if (showError) std::rethrow_exception(showError);
    } else {
        // The hide branch also ends a wait show's application modality before OnHide runs, then
        // lets Screen pass activation on.
        visible_ = false;
        if (widget_) widget_->hide();
        if (duringWait_) {
            duringWait_ = false;
            if (widget_) widget_->setWindowModality(Qt::NonModal);
        }
        DoHide();
        Screen->FormHidden(this);
    }
}

void TCustomForm::Show() {
    SetVisible(true);
}

void TCustomForm::ShowDuringWait() {
    // Like ShowModal, but Show returns at once; the caller's own pumping keeps the form up.
    if (visible_ || modal_) throw EInvalidOperation("Cannot show a visible window for a wait");
    // The window system keeps every other window from input, as for a
    // modal form, while the waiting handler pumps.
    if (widget_) widget_->setWindowModality(Qt::ApplicationModal);
    duringWait_ = true;
    try {
        Show();
    } catch (...) {
        // If OnShow threw but the form is on screen, wait mode stays; SetVisible(false) clears it
        // later.
        if (!visible_) {
            duringWait_ = false;
            if (widget_) widget_->setWindowModality(Qt::NonModal);
        }
        throw;
    }
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

// Activate and Deactivate fire their events only on a real change of state.
void TCustomForm::Activate() {
    if (active_) return;
    active_ = true;
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (!active_) return;
    active_ = false;
    if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::Active() const { return active_; }

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

// Returns false and resets modalResult_ when the query or OnClose leaves caNone, so the modal loop
// keeps running.
bool TCustomForm::CloseModal() {
    TCloseAction action = CloseQuery() ? caHide : caNone;
    DoClose(action);
    if (action == caNone) {
        modalResult_ = mrNone;
        return false;
    }
    return true;
}

// Runs a nested message loop. modalLevel_ counts the nesting, and the cursor is reset to the
// default and restored afterwards. finish runs on both the normal and the exception path, hiding
// the form before the result is returned.
int TCustomForm::ShowModal() {
    if (visible_ || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    if (!Application) throw EInvalidOperation("No application");
    modal_ = true;
    modalResult_ = mrNone;
    TCursor savedCursor = Screen->Cursor();
    Screen->SetCursor(crDefault);
    if (widget_) widget_->setWindowModality(Qt::ApplicationModal);
    ++Application->modalLevel_;
    auto finish = [&] {
        --Application->modalLevel_;
        modal_ = false;
        if (widget_) {
            SetVisible(false);
            widget_->setWindowModality(Qt::NonModal);
        }
        Screen->SetCursor(savedCursor);
    };
    try {
        Show();
        while (true) {
            Application->HandleMessageGuarded();
            // A termination during the modal loop ends it with mrCancel, without asking
            // CloseQuery.
            if (Application->Terminated()) {
                modalResult_ = mrCancel;
                break;
            }
            // Each round checks modalResult_, which Close or other code sets; CloseModal may
            // refuse and reset it.
            if (modalResult_ != mrNone && CloseModal()) break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return modalResult_;
}

void TCustomForm::Close() {
    // A modal form only records mrCancel; the modal loop then asks CloseQuery.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    bool isMain = Application && Application->MainForm() == this;
    // The main form defaults to caFree, but any action other than caNone on it terminates the
    // application.
    TCloseAction action = isMain ? caFree : caHide;
    DoClose(action);
    if (action == caNone) return;
    if (isMain) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

// Hides the form now and deletes it later from the UI queue. The deletion is skipped when the
// window widget has been destroyed by then. The empty queued call wakes an event loop sleeping in
// WaitForEvents.
void TCustomForm::Release() {
    Hide();
    QPointer<QWidget> w = widget_;
    TCustomForm* self = this;
    UiQueue::Post([w, self] {
        if (w) delete self;
    });
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

bool TCustomForm::DialogKey(Word16 key) {
    // The stack is filled reversed, so controls are visited depth first in their own order.
    std::vector<TControl*> stack(controls_.rbegin(), controls_.rend());
    TButton* focused = dynamic_cast<TButton*>(activeControl_);
    // Return clicks the focused button first, whatever its Default setting.
    if (key == VK_RETURN && focused && focused->Focused() && focused->CanFocus()) {
        focused->Click();
        return true;
    }
    while (!stack.empty()) {
        TControl* c = stack.back();
        stack.pop_back();
        // A hidden or disabled control is skipped along with everything inside it.
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c)) {
            if ((key == VK_RETURN && b->Default()) || (key == VK_ESCAPE && b->Cancel())) {
                b->Click();
                return true;
            }
        }
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            for (int i = wc->ControlCount() - 1; i >= 0; --i) stack.push_back(wc->Controls(i));
    }
    return false;
}

bool TCustomForm::WidgetEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::Close:
            // The Qt close is ignored so that Close decides, through CloseQuery and OnClose,
            // whether the window goes.
            e->ignore();
            Close();
            return true;
        case QEvent::Resize:
            if (!applyingBounds_ && widget_) {
                QSize s = widget_->size();
                // A user resize turns the widget size back into outer bounds by adding the
                // estimated frame; the widget size already includes any menu bar.
                int w = s.width() + FrameWidth(), h = s.height() + FrameHeight();
                if (w != width_ || h != height_) {
                    applyingBounds_ = true;
                    SetBounds(left_, top_, w, h);
                    applyingBounds_ = false;
                }
            }
            return false;
        case QEvent::Move:
            // Positions stay as the code set them (window managers shift
            // windows by their own frames).
            return false;
        default: return TWinControl::WidgetEvent(e);
    }
}

// ------------------------------------------------------------- scroll box

namespace {
// The inner widget is not resized with the area; SetScrollAreaSize sets its size.
class ScrollArea : public QScrollArea {
public:
    ScrollArea() {
        setFrameShape(QFrame::StyledPanel);
        setWidgetResizable(false);
        auto* inner = new QWidget;
        inner->resize(1, 1);
        setWidget(inner);
    }
};
}  // namespace

// 185x41 is the box's starting size.
TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
    auto* area = new ScrollArea;
    inner_ = area->widget();
    SetWidget(area);
    SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ContainerWidget() const { return inner_; }

void TScrollBox::SetScrollAreaSize(int width, int height) {
    // The room inside the frame, worked out from the box's own size: the
    // viewport keeps an old size until Qt lays the box out again (a box on
    // a page not shown yet has never been laid out). A bar needed in one
    // direction takes room from the other.
    auto* area = static_cast<QScrollArea*>(widget_.data());
    QSize view = area->maximumViewportSize();
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    // Worked example: view 200x100, bar 16, content 190x150. The vertical bar is needed, which
    // leaves 184 across, so the horizontal bar is needed too. The view becomes 184x84 and the
    // inner widget 190x150.
    bool needH = width > view.width(), needV = height > view.height();
    if (needH && !needV) needV = height > view.height() - bar;
    if (needV && !needH) needH = width > view.width() - bar;
    if (needV) view.rwidth() -= bar;
    if (needH) view.rheight() -= bar;
    // The inner widget is never smaller than the view, so it fills the box.
    inner_->resize(std::max(width, view.width()), std::max(height, view.height()));
}

void TScrollBox::BoundsChanged() {
    TWinControl::BoundsChanged();
    ChildBoundsChanged(nullptr);
}

// The extent is the furthest right and bottom edge of the visible children; hidden children do not
// count.
void TScrollBox::ChildBoundsChanged(TControl*) {
    int w = 0, h = 0;
    for (TControl* c : controls_) {
        if (!c->Visible()) continue;
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    SetScrollAreaSize(w, h);
}

void TScrollBox::ScrollInView(TControl* control) {
    // Does nothing for a null control or one without a widget.
    if (!control || !control->Widget()) return;
    static_cast<QScrollArea*>(widget_.data())->ensureWidgetVisible(control->Widget());
}

// ------------------------------------------------------------ application

namespace {

// While set, the queue is left for later (the windows are being painted
// before a prompt, and no queued call may run inside that).
bool g_drainHeld = false;
// Records that a drain was refused while held, so that it can be asked for again.
bool g_drainSkipped = false;

// Drains the UI call queue; an exception from one callback is shown and the
// rest run on.
int DrainUiQueue() {
    // Only the UI thread drains.
    if (!UiQueue::IsUiThread()) return 0;
    if (g_drainHeld) {
        g_drainSkipped = true;
        return 0;
    }
    int ran = 0;
    // ProcessPending stops at a throwing callback, so it is called again. At most 100 failures are
    // reported per call, and each failure counts as one call run.
    for (int attempts = 0; attempts < 100; ++attempts) {
        try {
            ran += UiQueue::ProcessPending();
            return ran;
        } catch (...) {
            ++ran;
            if (Application) Application->HandleException(std::current_exception());
        }
    }
    return ran;
}

}  // namespace

namespace {

// Pending window-system events, user input only when asked, and no queued
// call; then every shown window is painted.
void ProcessEventsAndPaint(QEventLoop::ProcessEventsFlags flags) {
    // Needs a QApplication, not just a core application, and the UI thread.
    if (!QCoreApplication::instance() || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        !UiQueue::IsUiThread())
        return;
    // The previous hold is saved, so a nested call does not release an outer one; only the
    // outermost call asks for the skipped drain again.
    bool held = g_drainHeld;
    g_drainHeld = true;
    QCoreApplication::processEvents(flags);
    g_drainHeld = held;
    if (!held && g_drainSkipped) {
        // A wake-up was spent while held: ask for the drain again, so that
        // the prompt's own loop runs the queued calls.
        g_drainSkipped = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DrainUiQueue(); }, Qt::QueuedConnection);
    }
    // repaint paints each visible top-level widget at once rather than at the next paint event.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
}

}  // namespace

void PaintShownForms() {
    // Pending window-system events first (a window shown just now learns
    // that it is exposed), without user input and without queued calls.
    ProcessEventsAndPaint(QEventLoop::ExcludeUserInputEvents);
}

// Like PaintShownForms, but user input is processed too; queued calls still wait.
void ProcessWaitEvents() { ProcessEventsAndPaint(QEventLoop::AllEvents); }

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    EnsureGuiApplication();
    // Closing the last window does not end the loop; only Terminate does.
    QApplication::setQuitOnLastWindowClosed(false);
    UiQueue::SetUiThread();
    UiQueue::SetWakeHandler([] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { DrainUiQueue(); }, Qt::QueuedConnection);
    });
    UiQueue::SetProcessMessagesHook([] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        FireDueTimers();
    });
    SetGuiExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
    // With no explicit title, prompts default to the title made from the program name; SetTitle
    // updates it afterwards.
    if (title_.empty()) SetPromptDefaultTitle(Title());
    initialized_ = true;
}

std::string TApplication::ExeName() const { return ProgramFileName(); }

std::string TApplication::Title() const {
    if (!title_.empty()) return title_;
    // With no title set, the program's file name with its extension changed to empty is used.
    return ChangeFileExt(ExtractFileName(ProgramFileName()), "");
}

void TApplication::SetTitle(const std::string& t) {
    title_ = t;
    SetPromptDefaultTitle(Title());
}

void TApplication::SetIcon(const TBitmap* icon) {
    EnsureGuiApplication();
    // A null or empty bitmap clears the application icon.
    QImage image = icon ? icon->ToImage() : QImage();
    QApplication::setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

void TApplication::Run() {
    if (!initialized_) Initialize();
    if (mainForm_ && showMainForm_) {
        try {
            mainForm_->Show();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    while (!terminated_) HandleMessageGuarded();
    DestroyComponents();
}

void TApplication::Terminate() {
    terminated_ = true;
    // The empty queued call wakes a sleeping WaitForEvents so the loop sees terminated_.
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

// Returns true when any of Qt events, queued calls or timers did something; HandleMessage then
// skips idle.
bool TApplication::ProcessRound() {
    bool any = false;
    if (QCoreApplication::instance()) {
        if (auto* d = QAbstractEventDispatcher::instance()) any = d->processEvents(QEventLoop::AllEvents);
    }
    if (DrainUiQueue() > 0) any = true;
    if (FireDueTimers() > 0) any = true;
    return any;
}

void TApplication::Idle() {}

void TApplication::WaitForEvents() {
    if (!QCoreApplication::instance()) return;
    // Sleeps until the window system, a posted call (the UI call queue's
    // wake-up, Terminate) or the next due timer wakes the loop, so a program
    // at rest costs nothing. Under a test's clock, which moves only when the
    // test advances it, the wait stays short: the test's idle handler is
    // what moves time on.
    Int64 ms = NextTimerDueMs();
    if (!dynamic_cast<SystemClock*>(&CurrentClock())) {
        constexpr Int64 kTestClockPollMs = 50;
        if (ms < 0 || ms > kTestClockPollMs) ms = kTestClockPollMs;
    }
    // Zero means a timer is already due, so there is no wait. A negative value under the system
    // clock starts no waker, and the wait lasts until some event arrives.
    if (ms == 0) return;
    // Created once, parented to the application and forgotten when the application is destroyed.
    static QTimer* waker = nullptr;
    if (!waker) {
        waker = new QTimer(QCoreApplication::instance());
        waker->setSingleShot(true);
        // A coarse timer may end the wait a little early, and the loop
        // would spin until the timer is really due.
        waker->setTimerType(Qt::PreciseTimer);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { waker = nullptr; });
    }
    // The delay is clamped to 1e9 ms to fit QTimer's int.
    if (ms > 0) waker->start(int(std::min<Int64>(ms, 1000000000)));
    if (auto* d = QAbstractEventDispatcher::instance()) d->processEvents(QEventLoop::WaitForMoreEvents);
    // Stopped so that a leftover timeout cannot cut a later wait short.
    if (waker) waker->stop();
}

void TApplication::HandleMessage() {
    if (ProcessRound()) return;
    bool done = true;
    // OnIdle can set done to false to keep polling without sleeping.
    if (OnIdle) DispatchGuarded([&] { OnIdle(this, done); });
    if (done && !terminated_) WaitForEvents();
}

void TApplication::HandleMessageGuarded() {
    try {
        HandleMessage();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// A single round with no idle handling and no wait.
void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    DrainUiQueue();
    FireDueTimers();
}

void TApplication::HandleException(std::exception_ptr e) {
    static int depth = 0;
    // Reporting stops after three nested levels, so a handler that throws again cannot recurse
    // without end.
    if (depth > 2) return;
    ++depth;
    try {
        try {
            std::rethrow_exception(e);
        } catch (const EAbort&) {
        } catch (const std::exception& ex) {
            if (OnException) OnException(this, ex);
            else ShowException(ex);
        } catch (...) {
            Exception unknown("Unknown exception");
            if (OnException) OnException(this, unknown);
            else ShowException(unknown);
        }
    } catch (const std::exception& inner) {
        std::fprintf(stderr, "Exception while showing an exception: %s\n", inner.what());
    } catch (...) {
        std::fprintf(stderr, "Exception while showing an exception\n");
    }
    --depth;
}

void TApplication::ShowException(const std::exception& e) {
    std::string msg = e.what();
    // A message gets a closing full stop, as the platform adds it.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageBoxPrompt(msg, Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return MessageBoxPrompt(text, caption, flags);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The main form pointer is cleared when that form is destroyed.
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::ResetForTesting() {
    DestroyComponents();
    terminated_ = false;
    mainForm_ = nullptr;
    OnIdle = nullptr;
    OnException = nullptr;
    modalLevel_ = 0;
    // The override cursor is popped here too, so tests start with the default cursor.
    Screen->SetCursor(crDefault);
}

// ----------------------------------------------------------------- screen

void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    if (QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // At most one override cursor is pushed here, so it is popped only when the current cursor
        // is not the default. The value is stored even without a QApplication.
        if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
        if (c != crDefault) QApplication::setOverrideCursor(QtCursor(c));
    }
    cursor_ = c;
}

// The active form is the most recently shown form that is still visible.
TCustomForm* TScreen::ActiveForm() const { return shown_.empty() ? nullptr : shown_.back(); }

TWinControl* TScreen::ActiveControl() const {
    TCustomForm* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

int TScreen::Width() const {
    if (auto* s = QGuiApplication::primaryScreen()) return s->geometry().width();
    // 1024x768 is used when there is no primary screen.
    return 1024;
}

int TScreen::Height() const {
    if (auto* s = QGuiApplication::primaryScreen()) return s->geometry().height();
    return 768;
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

// Removing a form does not deactivate it; the destructor calls FormHidden first when the form is
// visible.
void TScreen::RemoveForm(TCustomForm* f) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    shown_.erase(std::remove(shown_.begin(), shown_.end(), f), shown_.end());
}

void TScreen::FormShown(TCustomForm* f) {
    TCustomForm* old = ActiveForm();
    // A form shown again moves to the end. The old form is deactivated before the new one is
    // activated.
    shown_.erase(std::remove(shown_.begin(), shown_.end(), f), shown_.end());
    shown_.push_back(f);
    if (old && old != f) old->Deactivate();
    f->Activate();
}

void TScreen::FormHidden(TCustomForm* f) {
    bool wasActive = ActiveForm() == f;
    shown_.erase(std::remove(shown_.begin(), shown_.end(), f), shown_.end());
    // Hiding the active form activates the next most recently shown form, if there is one.
    if (wasActive) {
        f->Deactivate();
        if (TCustomForm* next = ActiveForm()) next->Activate();
    }
}

// The previous cursor is restored on destruction, so nested wait cursors unwind in order.
TWaitCursor::TWaitCursor() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }

TWaitCursor::~TWaitCursor() { Screen->SetCursor(saved_); }
