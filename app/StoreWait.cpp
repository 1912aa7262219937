// The window of a wait for another program's lock on the database.

#include "app/StoreWait.h"

#include <memory>

#include "app/uLogFileOq.h"
#include "platform/core/Clock.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PlaceControl.h"
#include "platform/gui/StdCtrls.h"

namespace {

// The window a long wait shows. Stopped turns true on Cancel (Esc too, as the button is the cancel
// button) or on closing the window, and StoreWaitStep reads it after each step's events.
class TfrmStoreWait : public TForm {
public:
    TfrmStoreWait(TStoreWork work, const std::string& file) : TForm(nullptr) {
        SetName("frmStoreWait");
        SetCaption("Please Wait");
        SetBorderStyle(bsDialog);
        SetBorderIcons(biSystemMenu);
        SetPosition(poScreenCenter);
        SetClientWidth(420);
        SetClientHeight(124);

        lblWait = PlaceControl<TLabel>(this, this, "lblWait", 16, 14, 388, 48);
        lblWait->SetAutoSize(false);
        lblWait->SetWordWrap(true);
        lblWait->SetCaption(StoreWaitText(file));

        lblCancel = PlaceControl<TLabel>(this, this, "lblCancel", 16, 64, 388, 16);
        lblCancel->SetAutoSize(false);
        lblCancel->SetCaption(StoreWaitCancelText(work));

        btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 172, 90, 75, 25, "Cancel");
        btnCancel->SetCancel(true);
        btnCancel->OnClick = [this](TObject*) {
            LogWrite("Wait Cancel Clicked");
            Stopped = true;
        };
        OnClose = [this](TObject*, TCloseAction&) { Stopped = true; };
        SetActiveControl(btnCancel);
        DoCreate();
    }

    TLabel* lblWait;
    TLabel* lblCancel;
    TButton* btnCancel;
    bool Stopped = false;
};

// The tick at which the current wait began, set at the first step of each wait.
std::uint64_t g_waitStart = 0;
// At most one wait window. It stays null until a wait has lasted kStoreWaitShownAfterMs and is
// emptied again by StoreWaitEnd.
std::unique_ptr<TfrmStoreWait> g_window;

}  // namespace

std::string StoreWaitText(const std::string& file) {
    return "Waiting for another program to finish saving to the database \"" + file + "\"...";
}

std::string StoreWaitCancelText(TStoreWork work) {
    switch (work) {
    case TStoreWork::Saving:
        return "Cancel stops waiting; nothing is saved then.";
    case TStoreWork::Opening:
        return "Cancel stops waiting; the database is not opened then.";
    case TStoreWork::Reading:
        break;
    }
    return "Cancel stops waiting; nothing is read then.";
}

bool StoreWaitStep(bool first, TStoreWork work, const std::string& file) {
    // Off the user-interface thread no window is made and true keeps the caller waiting.
    if (!UiQueue::IsUiThread()) return true;
    const std::uint64_t now = CurrentClock().TickMs();
    if (first) g_waitStart = now;
    // Example: the first step at 5000 ms sets the start to 5000. A step at 5999 shows nothing, and
    // one at 6000 makes the window, which then stays for the rest of that wait.
    if (!g_window && now - g_waitStart >= kStoreWaitShownAfterMs) {
        g_window = std::make_unique<TfrmStoreWait>(work, file);
        g_window->ShowDuringWait();
    }
    // Before the window shows, the forms are only painted and no user input is handled.
    if (!g_window) {
        PaintShownForms();
        return true;
    }
    ProcessWaitEvents();
    // False once the user stopped the wait or the window is no longer visible.
    return !g_window->Stopped && g_window->Visible();
}

void StoreWaitEnd() {
    if (!g_window) return;
    // g_window is empty before Hide runs, and the local pointer destroys the window on return, so
    // the next wait builds a new one.
    std::unique_ptr<TfrmStoreWait> window = std::move(g_window);
    window->Hide();
}
