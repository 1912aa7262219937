#include "app/fmTestMain.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "app/AppSettings.h"
#include "app/Brand.h"
#include "app/BrandResources.h"
#include "app/fmAbout.h"
#include "app/fmSetup.h"
#include "app/fmTestWork.h"
#include "app/uLogFileOq.h"
#include "platform/core/Program.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"
#include "platform/os/SerialPorts.h"

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner) {
    SetName("frmMain");
    SetCaption("Ombrix Scorvane");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 494, 399);
    // The controls keep their places: a smaller window would hide buttons.
    SetConstraints({494, 399});

    lblTitle = PlaceControl<TLabel>(this, this, "lblTitle", 16, 14, 400, 24);
    lblTitle->Font()->SetSize(14);
    lblTitle->Font()->SetStyle(fsBold);
    lblTitle->Font()->SetColor(clNavy);
    lblTitle->SetCaption("Welcome to the Ombrix Scorvane!");

    Image1 = PlaceControl<TImage>(this, this, "Image1", 16, 60, 240, 144);
    Image1->SetStretch(true);
    Image1->SetProportional(true);
    LoadEmbeddedPicture(kOmbrixLogo, Image1->Picture());

    Image2 = PlaceControl<TImage>(this, this, "Image2", 250, 230, 190, 114);
    Image2->SetStretch(true);
    Image2->SetProportional(true);
    Image2->SetVisible(false);
    LoadEmbeddedPicture(kVeltraneLogo, Image2->Picture());

    btnAbout = PlaceControl<TSpeedButton>(this, this, "btnAbout", 440, 10, 32, 32);
    btnAbout->SetHint("About");
    btnAbout->SetShowHint(true);
    {
        TBitmap glyph;
        LoadEmbeddedBitmap(kOmbrixAboutGlyph, &glyph);
        btnAbout->SetGlyph(&glyph);
    }

    sbGen = PlaceControl<TSpeedButton>(this, this, "sbGen", 400, 10, 32, 32);
    sbGen->SetVisible(false);
    {
        TBitmap glyph;
        LoadEmbeddedBitmap(kVeltraneAboutGlyph, &glyph);
        sbGen->SetGlyph(&glyph);
    }

    btnSetup = PlaceControl<TButton>(this, this, "btnSetup", 300, 80, 160, 36, "Setup");

    btnStart = PlaceControl<TButton>(this, this, "btnStart", 300, 130, 160, 36, "&Start  ");

    btnExit = PlaceControl<TButton>(this, this, "btnExit", 300, 180, 160, 36, "Exit");

    lblCopyright = PlaceControl<TLabel>(this, this, "lblCopyright", 16, 326, 456, 16);
    lblCopyright->SetAutoSize(false);
    lblCopyright->SetCaption(BrandMakerLine(TBrand::Ombrix));

    SioComPort1 = new TSioComPort(this);
    SioComPort1->SetName("SioComPort1");
    SioComPort1->SetBufferFull(3686);
    SioComPort1->SetBufferResume(409);
    // The serial trace and dispatch log go to the program folder, beside
    // the diagnostic log.
    SioComPort1->SetTraceName(ProgramFolder() + "SIO.TRC");
    SioComPort1->SetLogName(ProgramFolder() + "SIO.LOG");
    SioComPort1->SetUseEventWord(false);

    tmrCommDetect = new TTimer(this);
    tmrCommDetect->SetName("tmrCommDetect");
    tmrCommDetect->SetEnabled(false);
    tmrCommDetect->SetInterval(5000);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    btnStart->OnClick = [this](TObject* s) { btnStartClick(s); };
    btnSetup->OnClick = [this](TObject* s) { btnSetupClick(s); };
    btnExit->OnClick = [this](TObject* s) { btnExitClick(s); };
    btnAbout->OnClick = [this](TObject* s) { btnAboutClick(s); };
    tmrCommDetect->OnTimer = [this](TObject* s) { tmrCommDetectTimer(s); };
    DoCreate();
}

TfrmMain::~TfrmMain() { DoDestroy(); }

void TfrmMain::ApplyBrand() {
    brandName_ = BrandName(TBrand::Ombrix);
    settingsFileName_ = BrandSettingsFileName(TBrand::Ombrix);
    if (CurrentBrand() == TBrand::Ombrix) return;
    brandName_ = BrandName(TBrand::Veltrane);
    settingsFileName_ = BrandSettingsFileName(TBrand::Veltrane);
    btnAbout->SetGlyph(sbGen->Glyph());
    Image2->SetLeft(Image1->Left() + 26);
    Image2->SetTop(Image1->Top() + 2);
    Image1->SetVisible(false);
    Image2->SetVisible(true);
    lblCopyright->SetCaption(BrandMakerLine(TBrand::Veltrane));
    lblTitle->SetCaption("Welcome to the Veltrane Scorvane!");
    SetCaption("Veltrane Scorvane");
}

void TfrmMain::FormShow(TObject*) {
    // Serial diagnostics follow the first argument as the diagnostic log
    // does: "TRACE", also behind one leading character ("/TRACE").
    TTraceLogState diagnostics = IsTraceArgument(ParamStr(1)) ? tlOn : tlOff;
    SioComPort1->SetLogging(diagnostics);
    SioComPort1->SetTracing(diagnostics);
    LogWrite("Application Show Main Form");
    ApplyBrand();
    portNo_ = ReadPortNo(ProgramFolder() + settingsFileName_);
    if (portNo_ != 0) {
        SioComPort1->SetComNumber(static_cast<Word>(portNo_));
    } else {
        MessageDlg("Com Port not set up yet.  Setup dialog will now open.", mtInformation, {mbOK});
        btnSetup->Click();
    }
}

void TfrmMain::FormDestroy(TObject*) { LogWrite("Close Main Form"); }

void TfrmMain::btnSetupClick(TObject*) {
    LogWrite("Click Setup");
    auto* setup = new TfrmSetup(this);
    // The dialog tries one port after another: the watchdog leaves the port
    // to it meanwhile, and checks the port it chose afterwards.
    setupOpen_ = true;
    try {
        setup->SioComPort1 = SioComPort1;
        setup->SetPortNo(portNo_);
        if (setup->ShowModal() == mrOk) {
            LogWrite("Setup OK Clicked");
            portNo_ = setup->GetPortNo();
            WritePortNo(ProgramFolder() + settingsFileName_, portNo_);
        }
    } catch (...) {
        setupOpen_ = false;
        delete setup;
        throw;
    }
    setupOpen_ = false;
    delete setup;
}

void TfrmMain::btnStartClick(TObject*) {
    LogWrite("Start Clicked");
    tmrCommDetect->SetEnabled(true);
    auto* work = new TfrmTestWork(this);
    wizard_ = work;
    try {
        work->SioComPort1 = SioComPort1;
        work->ShowModal();
    } catch (...) {
        wizard_ = nullptr;
        delete work;
        throw;
    }
    wizard_ = nullptr;
    delete work;
}

void TfrmMain::btnExitClick(TObject*) {
    LogWrite("Click Exit");
    if (MessageDlg("Are you sure you want to exit?", mtConfirmation, mbYesNo) == mrYes) Application->Terminate();
}

void TfrmMain::btnAboutClick(TObject*) {
    LogWrite("Click About");
    auto* about = new TfrmAbout(this);
    try {
        about->ShowModal();
    } catch (...) {
        delete about;
        throw;
    }
    delete about;
}

void TfrmMain::tmrCommDetectTimer(TObject*) {
    // Off for the whole check, so its message boxes cannot stack up; on
    // again afterwards in every case.
    tmrCommDetect->SetEnabled(false);
    struct TOnAgain {
        TTimer* Timer;
        ~TOnAgain() { Timer->SetEnabled(true); }
    } onAgain{tmrCommDetect};
    if (setupOpen_) return;
    std::vector<std::string> ports;
    if (!ListSerialPorts(ports)) {
        ShowMessage("Error opening registry to check comm ports");
        return;
    }
    const int port = SioComPort1->ComNumber();
    const bool present = std::find(ports.begin(), ports.end(), "COM" + IntToStr(port)) != ports.end();
    // A cable pulled and put back between two checks: the port is listed,
    // but the device the port had open has gone. Nothing to tell; the port
    // is opened on the new device and the scanner started again.
    const TSioBaseDispatcher* open = SioComPort1->Dispatcher();
    const bool replugged = present && !scannerLost_ && open && open->DeviceLost();
    if (!present && !scannerLost_) {
        ScannerGone(port);
    } else if (replugged) {
        scannerLost_ = true;
        if (wizard_) wizard_->Work()->ScannerUnplugged();
        SioComPort1->SetOpen(false);
        ScannerBack();
    } else if (present && scannerLost_) {
        ScannerBack();
    }
}

void TfrmMain::ScannerGone(int port) {
    // Told once: the checks that find the port still missing say nothing.
    scannerLost_ = true;
    if (wizard_) wizard_->Work()->ScannerUnplugged();
    // Closed now, so that no worker thread waits on a device that has gone.
    // A failure to close (its trace not written) is shown after the message.
    std::exception_ptr closeFailure;
    try {
        SioComPort1->SetOpen(false);
    } catch (...) {
        closeFailure = std::current_exception();
    }
    std::string text = brandName_ + " machine not found on comm port " + IntToStr(port) + "\r\n";
    if (wizard_) text += "The students scanned so far are kept: they can be saved, exported and reported.\r\n";
    text += "Scanning goes on when the machine is plugged in again on comm port " + IntToStr(port) + ".";
    MessageDlg(text, mtWarning, {mbOK});
    if (closeFailure) std::rethrow_exception(closeFailure);
}

void TfrmMain::ScannerBack() {
    if (wizard_) {
        // The scanner forgot its start command: it is asked again, as when
        // the wizard opened, and scanning goes on where the wizard stands.
        try {
            wizard_->Work()->StartScanner();
        } catch (const std::exception&) {
            // Listed but not to be opened yet (a device still settling):
            // the next check tries again.
            return;
        }
    }
    scannerLost_ = false;
}
