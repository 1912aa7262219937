/*
 * Shows an About dialog with the program's logo, name, version and maker line. The constructor
 * builds both brand logos but leaves the second one hidden. On show, ApplyBrand swaps the logo,
 * caption and maker line when a non-default brand is active. FormShow then fills the name and
 * version labels from the executable's version resource. Closing the dialog writes a log entry.
 */
#include "app/fmAbout.h"

#include "app/Brand.h"
#include "app/BrandResources.h"
#include "app/ProgramVersion.h"
#include "app/uLogFileOq.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/gui/PlaceControl.h"

TfrmAbout::TfrmAbout(TComponent* owner) : TForm(owner) {
    SetName("frmAbout");
    SetCaption("About Ombrix");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(200);

    Image1 = PlaceControl<TImage>(this, this, "Image1", 16, 16, 120, 72);
    Image1->SetStretch(true);
    Image1->SetProportional(true);
    LoadEmbeddedPicture(kOmbrixLogo, Image1->Picture());

    // Second logo starts hidden at its own position; ApplyBrand later moves it onto the first
    // logo's bounds.
    Image2 = PlaceControl<TImage>(this, this, "Image2", 200, 110, 120, 72);
    Image2->SetStretch(true);
    Image2->SetProportional(true);
    Image2->SetVisible(false);
    LoadEmbeddedPicture(kVeltraneLogo, Image2->Picture());

    lblName = PlaceControl<TLabel>(this, this, "lblName", 152, 24, 190, 16);
    lblName->SetAutoSize(false);
    lblName->Font()->SetStyle(fsBold);
    lblName->SetCaption("lblName");

    lblVersion = PlaceControl<TLabel>(this, this, "lblVersion", 152, 48, 190, 16);
    lblVersion->SetAutoSize(false);
    lblVersion->SetCaption("lblVersion");

    lblCopyright = PlaceControl<TLabel>(this, this, "lblCopyright", 16, 104, 328, 32);
    lblCopyright->SetAutoSize(false);
    lblCopyright->SetWordWrap(true);
    lblCopyright->SetCaption(BrandMakerLine(TBrand::Ombrix));

    BitBtn1 = PlaceControl<TBitBtn>(this, this, "BitBtn1", 142, 156, 75, 25);
    BitBtn1->SetKind(bkOK);
    BitBtn1->SetCancel(true);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

void TfrmAbout::ApplyBrand() {
    // The default brand keeps everything the constructor set, so nothing changes.
    if (CurrentBrand() == TBrand::Ombrix) return;
    lblCopyright->SetCaption(BrandMakerLine(TBrand::Veltrane));
    // Copying Image1's bounds makes the second logo appear exactly where the first one was drawn.
    Image2->SetBounds(Image1->Left(), Image1->Top(), Image1->Width(), Image1->Height());
    Image1->SetVisible(false);
    Image2->SetVisible(true);
    SetCaption("About Veltrane Wizard");
}

void TfrmAbout::FormShow(TObject*) {
    ApplyBrand();
    TProgramVersionInfo info = ProgramVersionInfo();
    if (!info.Present) return;  // both labels keep their design texts
    std::string version;
    // A failed query leaves the text empty, so the label reads "Version " with nothing after it.
    if (!info.QueryValue(kFileVersionQuery, version)) version.clear();
    lblVersion->SetCaption("Version " + version);
    // Only the file name part of the running program's path is shown.
    lblName->SetCaption(ExtractFileName(ProgramFileName()));
}

void TfrmAbout::FormClose(TObject*, TCloseAction&) { LogWrite("Close About Window"); }
