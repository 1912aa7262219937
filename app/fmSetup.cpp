/*
 * Lets the user choose the scanner's COM port from ports 1 to 24 or find it automatically, and
 * start a calibration. A port is probed by sending the attention command. A ready reply proves the
 * scanner is there, and Timer1 moves on to the next port when no reply comes within the wait time.
 * Calibrate sends attention too, but its ready reply requests the firmware version. The version
 * reply then opens the calibration dialog on the same port. Posted callbacks hold a weak pointer
 * to alive_, so they do nothing once the form has been destroyed.
 */
#include "app/fmSetup.h"

#include <exception>

#include "app/Brand.h"
#include "app/fmCalibrate.h"
#include "app/uLogFileOq.h"
#include "platform/core/Program.h"
#include "platform/core/UiQueue.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"

namespace {
// Item index k in cbComPort stands for port k + 1.
constexpr int kLastPort = 24;
const int kTraceHeight = 132;  // room for the trace memo when it is shown
}  // namespace

TfrmSetup::TfrmSetup(TComponent* owner) : TForm(owner) {
    SetName("frmSetup");
    SetCaption("Ombrix Setup");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(204);

    GroupBox1 = PlaceControl<TGroupBox>(this, this, "GroupBox1", 12, 8, 306, 96, " COM Port ");

    cbComPort = PlaceControl<TComboBox>(this, GroupBox1, "cbComPort", 16, 26, 120, 24);
    cbComPort->SetStyle(csDropDownList);
    for (int k = 1; k <= kLastPort; ++k) cbComPort->Items()->Add("Port " + IntToStr(k));

    btnAutodetect = PlaceControl<TButton>(this, GroupBox1, "btnAutodetect", 156, 24, 134, 27, "&Autodetect Port");

    lblCheck = PlaceControl<TLabel>(this, GroupBox1, "lblCheck", 16, 64, 200, 16);
    lblCheck->Font()->SetColor(clNavy);
    lblCheck->SetCaption("Checking Port 1");
    lblCheck->SetVisible(false);

    btnCalibrate = PlaceControl<TButton>(this, this, "btnCalibrate", 12, 116, 306, 29, "&Calibrate Ombrix Machine");

    btnOK = PlaceControl<TButton>(this, this, "btnOK", 150, 162, 80, 29, "OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);

    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 238, 162, 80, 29, "Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    // The memo sits just below the base height of 204 and leaves a 12-pixel margin within
    // kTraceHeight.
    memTrace = PlaceControl<TMemo>(this, this, "memTrace", 12, 204, 306, kTraceHeight - 12);
    memTrace->SetScrollBars(ssBoth);
    memTrace->SetWordWrap(false);
    memTrace->SetReadOnly(true);
    memTrace->SetVisible(false);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    // Each probe waits this long for a ready reply before the next port is tried.
    Timer1->SetInterval(kScannerReplyWaitMs);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    btnCalibrate->OnClick = [this](TObject* s) { btnCalibrateClick(s); };
    btnAutodetect->OnClick = [this](TObject* s) { btnAutodetectClick(s); };
    cbComPort->OnChange = [this](TObject* s) { cbComPortChange(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    DoCreate();
}

TfrmSetup::~TfrmSetup() {
    // Releasing alive_ makes every queued callback's lock fail, so none of them can reach a
    // destroyed form.
    alive_.reset();
    DoDestroy();
}

void TfrmSetup::ApplyBrand() {
    brandName_ = BrandName(TBrand::Ombrix);
    if (CurrentBrand() == TBrand::Ombrix) return;
    brandName_ = BrandName(TBrand::Veltrane);
    btnCalibrate->SetCaption("&Calibrate Veltmach");
    SetCaption("Veltmach Setup");
}

void TfrmSetup::SetPortNo(int n) {
    // n is 1-based. With n of 0, nothing is selected and FormShow starts autodetection.
    cbComPort->SetItemIndex(n - 1);
    probePort_ = n;
}

// With no selection, ItemIndex is -1 and this returns 0.
int TfrmSetup::GetPortNo() const { return cbComPort->ItemIndex() + 1; }

void TfrmSetup::UpdateButtons() {
    // OK and Calibrate are enabled only while a port is selected.
    bool chosen = cbComPort->ItemIndex() >= 0;
    btnOK->SetEnabled(chosen);
    btnCalibrate->SetEnabled(chosen);
}

double TfrmSetup::ParseVersion(const std::string& reply) const { return ParseScannerVersion(reply); }

void TfrmSetup::AttachReceiver() {
    SioComPort1->SetOnTriggerAvail([this](TObject* cp, Word count) { SioComPort1TriggerAvail(cp, count); });
}

void TfrmSetup::DetachReceiver() {
    if (SioComPort1) SioComPort1->SetOnTriggerAvail(nullptr);
}

void TfrmSetup::FormShow(TObject*) {
    ApplyBrand();
    // Passing TRACE as the first command-line argument shows the trace memo and makes the dialog
    // taller.
    if (ParamStr(1) == "TRACE") {
        memTrace->SetVisible(true);
        SetClientHeight(204 + kTraceHeight);
    }
    btnOK->SetEnabled(false);
    btnCalibrate->SetEnabled(false);
    calibrateRequested_ = false;
    AttachReceiver();
    // With no stored port, the port is set to 0 and autodetection starts at once.
    if (probePort_ == 0) {
        SioComPort1->SetComNumber(0);
        btnAutodetect->Click();
        return;
    }
    try {
        SioComPort1->SetComNumber(static_cast<Word>(probePort_));
        SioComPort1->WriteString(kScanCmdAttention);
    } catch (const Exception&) {
        // The stored port cannot be opened (the scanner was moved or
        // unplugged). Say so, but keep the dialog: it is the place to pick
        // or detect another port.
        Application->HandleException(std::current_exception());
    }
}

void TfrmSetup::FormClose(TObject*, TCloseAction&) { LogWrite("Close Setup Window"); }

void TfrmSetup::FormDestroy(TObject*) { DetachReceiver(); }

void TfrmSetup::cbComPortChange(TObject*) {
    // Choosing a port probes it immediately, and that port becomes the one a ready reply reports.
    probePort_ = cbComPort->ItemIndex() + 1;
    SioComPort1->SetComNumber(static_cast<Word>(probePort_));
    UpdateButtons();
    SioComPort1->WriteString(kScanCmdAttention);
}

void TfrmSetup::btnAutodetectClick(TObject*) {
    LogWrite("Setup AutoDetect Clicked");
    Screen->SetCursor(crHourGlass);
    // Because ProbeNextPort increments before probing, starting from 0 tries port 1 first.
    probePort_ = 0;
    found_ = false;
    lblCheck->SetVisible(true);
    ProbeNextPort();
}

void TfrmSetup::ProbeNextPort() {
    // Once a port has been found, late timer ticks or queued retries stop here.
    if (found_) return;
    bool sent = false;
    // Example: if ports 1 and 2 cannot be opened and port 3 can, probePort_ ends at 3. If no port
    // can be opened, the loop stops at 24 and the timer reports the failure.
    while (!sent && probePort_ < kLastPort) {
        ++probePort_;
        lblCheck->SetCaption("Checking Port " + IntToStr(probePort_));
        lblCheck->Repaint();
        try {
            SioComPort1->SetComNumber(static_cast<Word>(probePort_));
            if (SioComPort1->ShuttingDown()) {
                // The old port closes only once it has handed over what it
                // is delivering. The port is tried after that: one that
                // cannot be opened must be passed by here, not told of.
                SioComPort1->SetOpen(false);
                // The decrement makes the queued call try the same port again after the old one
                // has closed.
                --probePort_;
                std::weak_ptr<bool> alive = alive_;
                UiQueue::Post([this, alive] {
                    if (alive.lock()) ProbeNextPort();
                });
                return;
            }
            SioComPort1->WriteString(kScanCmdAttention);
            sent = true;
        } catch (const std::exception&) {
            // A port that cannot be opened: try the next one at once.
        }
    }
    // The timer runs even when no port took the command, so Timer1Timer can report the failure.
    Timer1->SetEnabled(true);
}

void TfrmSetup::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    // Port 24 is the last one, so the search ends here with an error message.
    if (probePort_ >= kLastPort) {
        Screen->SetCursor(crDefault);
        lblCheck->SetVisible(false);
        MessageDlg("Error!  Could not detect " + brandName_ + " machine.\r\nCheck all cable and driver installations.",
                   mtError, {mbOK});
    } else {
        ProbeNextPort();
    }
}

void TfrmSetup::btnCalibrateClick(TObject*) {
    LogWrite("Setup Calibrate Clicked");
    calibrateRequested_ = true;
    SioComPort1->WriteString(kScanCmdAttention);
}

void TfrmSetup::SioComPort1TriggerAvail(TObject*, Word count) {
    std::string received;
    for (Word i = 0; i < count; ++i) received += SioComPort1->ReadChar();
    // Line ends ahead of a reply are dropped: a stray CR or LF before "K"
    // would otherwise keep the buffer from ever being recognised.
    std::string buffer = receiver_.Buffer() + received;
    // If the buffer holds only line ends, find returns npos, which min clamps to the size, so
    // everything is erased. For example, "\r\nK" becomes "K".
    buffer.erase(0, std::min(buffer.size(), buffer.find_first_not_of("\r\n")));
    receiver_.Clear();
    receiver_.Append(buffer);
    if (ParamStr(1) == "TRACE") memTrace->Lines()->Add("*****\r\n" + receiver_.Buffer());

    std::string reply;
    switch (receiver_.Classify(&reply)) {
    case srReady: ReadyReply(); break;
    case srVersion: VersionReport(reply); break;
    case srDiscarded:
    case srWaiting: break;
    }
}

void TfrmSetup::ReadyReply() {
    Timer1->SetEnabled(false);
    // During a calibration request, the ready reply asks for the version instead of announcing
    // that the scanner was found.
    if (calibrateRequested_) {
        SioComPort1->WriteString(kScanCmdVersion);
        return;
    }
    Screen->SetCursor(crDefault);
    cbComPort->SetItemIndex(probePort_ - 1);
    found_ = true;
    MessageDlg(brandName_ + " machine found on COM port " + IntToStr(probePort_) + ".", mtInformation, {mbOK});
    // The port is set again to the one that answered, so it stays open for later commands.
    SioComPort1->SetComNumber(static_cast<Word>(probePort_));
    lblCheck->SetVisible(false);
    btnOK->SetEnabled(true);
    btnCalibrate->SetEnabled(true);
}

void TfrmSetup::VersionReport(const std::string& reply) {
    // This form stops receiving before the calibration dialog installs its own handler on the
    // shared port.
    DetachReceiver();
    // The calibration dialog opens once this notification has returned: the
    // port announces nothing more while one of its handlers is running, and
    // the dialog lives on the scanner's replies.
    double version = ParseVersion(reply);
    std::weak_ptr<bool> alive = alive_;
    UiQueue::Post([this, alive, version] {
        if (alive.lock()) RunCalibration(version);
    });
}

void TfrmSetup::RunCalibration(double version) {
    // Both paths delete the dialog and reattach this form's receiver, and an exception is rethrown
    // after that cleanup.
    auto* calibrate = new TfrmCalibrate(this);
    try {
        // The dialog uses this form's port and depends on it being set before SetFirmwareVersion
        // and ShowModal.
        calibrate->SioComPort1 = SioComPort1;
        calibrate->SetFirmwareVersion(version);
        calibrate->ShowModal();
    } catch (...) {
        delete calibrate;
        AttachReceiver();
        throw;
    }
    delete calibrate;
    AttachReceiver();
}
