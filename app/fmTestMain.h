#pragma once
// The welcome window: the program's main window. It owns the one serial
// port of the scanner and the unplug watchdog, and opens the port set-up
// dialog, the scoring wizard and the About box.
//
// The watchdog never ends the program: a scanner unplugged while the wizard
// holds a class would cost the teacher those students. It says once that
// the scanner has gone, closes the port and keeps watching; when the port
// is there again, the wizard starts the scanner anew.

#include <string>

#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "serial/SioComPort.h"

class TfrmTestWork;

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);
    ~TfrmMain() override;

    TLabel* lblTitle;
    TLabel* lblCopyright;
    TImage* Image1;  // Ombrix logo
    TImage* Image2;  // Veltrane logo, hidden
    TSpeedButton* btnAbout;
    TSpeedButton* sbGen;  // hidden; holds the Veltrane About glyph
    TButton* btnExit;
    TButton* btnSetup;
    TButton* btnStart;
    TSioComPort* SioComPort1;
    TTimer* tmrCommDetect;  // the unplug watchdog

    void ApplyBrand();

    void FormShow(TObject* sender);
    void FormDestroy(TObject* sender);
    void btnStartClick(TObject* sender);
    void btnSetupClick(TObject* sender);
    void btnExitClick(TObject* sender);
    void btnAboutClick(TObject* sender);
    void tmrCommDetectTimer(TObject* sender);

    const std::string& BrandNameText() const { return brandName_; }
    const std::string& SettingsFileName() const { return settingsFileName_; }
    int PortNo() const { return portNo_; }
    // Whether the watchdog found the scanner's port gone and has not seen
    // it back yet.
    bool ScannerLost() const { return scannerLost_; }

private:
    void ScannerGone(int port);
    void ScannerBack();

    std::string brandName_ = "Ombrix";
    std::string settingsFileName_ = "OmbrixSettings.ini";
    int portNo_ = 0;  // 0: not set up
    TfrmTestWork* wizard_ = nullptr;  // while the wizard is open
    bool setupOpen_ = false;          // the set-up dialog has the port
    bool scannerLost_ = false;
};
