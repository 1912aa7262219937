/*
 * Guides the user through a scanner calibration in which blank sheets are dropped one at a time,
 * and the scanner's serial replies drive every step. The owner must assign SioComPort1 before the
 * form is shown. It should also call SetFirmwareVersion, which picks four or eight sheets.
 * Activation resets the cancel and complete flags and sends the attention command. Each ready
 * reply then sends calibrate, sends store, or closes, depending on those flags. The Store and
 * Cancel buttons only send attention, so the next ready reply decides what happens.
 */
#include "app/fmCalibrate.h"

#include "app/Brand.h"
#include "app/ScannerProtocol.h"
#include "app/UiPause.h"
#include "app/uLogFileOq.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"

namespace {
// Example: Instruction(name, 4) yields the text with "drop 4 blank test sheets" and the machine
// name inserted.
std::string Instruction(const std::string& brand, int sheets) {
    return "To calibrate your " + brand + " machine you will need  to drop " + IntToStr(sheets) +
           " blank test sheets through your machine.  ";
}

// Indexed by sheet number minus one, so only sheets 1 to 8 have a text.
const char* const kSheetTexts[] = {
    "Please drop the first sheet through now.",   "Please drop the second sheet through now.",
    "Please drop the third sheet through now.",   "Please drop the fourth sheet through now.",
    "Please drop the fifth sheet through now.",   "Please drop the sixth sheet through now.",
    "Please drop the seventh sheet through now.", "Please drop the eighth sheet through now.",
};
}  // namespace

TfrmCalibrate::TfrmCalibrate(TComponent* owner) : TForm(owner) {
    SetName("frmCalibrate");
    SetCaption("Calibrate Ombrix Machine");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(196);

    lblInst = PlaceControl<TLabel>(this, this, "lblInst", 12, 12, 336, 48);
    lblInst->SetAutoSize(false);
    lblInst->SetAlignment(taCenter);
    lblInst->SetWordWrap(true);
    lblInst->SetCaption(Instruction("Ombrix", 8));

    lblText = PlaceControl<TLabel>(this, this, "lblText", 12, 68, 336, 40);
    lblText->SetAutoSize(false);
    lblText->SetAlignment(taCenter);
    lblText->SetWordWrap(true);
    lblText->SetCaption("Starting Calibration.  Please Wait...");

    lblNumber = PlaceControl<TLabel>(this, this, "lblNumber", 120, 116, 52, 20);
    lblNumber->SetAutoSize(false);
    lblNumber->SetAlignment(taRightJustify);
    lblNumber->Font()->SetStyle(fsBold);
    lblNumber->SetCaption("1");

    lblTtl = PlaceControl<TLabel>(this, this, "lblTtl", 178, 116, 60, 20);
    lblTtl->Font()->SetStyle(fsBold);
    lblTtl->SetCaption("of 8");

    btnStore = PlaceControl<TButton>(this, this, "btnStore", 84, 154, 110, 29, "&Store Results");
    btnStore->SetDefault(true);

    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 202, 154, 80, 29, "Cancel");
    btnCancel->SetCancel(true);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    btnStore->OnClick = [this](TObject* s) { btnStoreClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
    DoCreate();
}

TfrmCalibrate::~TfrmCalibrate() { DoDestroy(); }

// Resets brandName_ to the default brand first, so repeated calls always end with the current
// brand's name.
void TfrmCalibrate::ApplyBrand() {
    brandName_ = BrandName(TBrand::Ombrix);
    if (CurrentBrand() == TBrand::Ombrix) return;
    brandName_ = BrandName(TBrand::Veltrane);
    SetCaption("Calibrate Veltmach");
}

void TfrmCalibrate::SetFirmwareVersion(double v) {
    // The brand must be settled before brandName_ goes into the instruction text, because this can
    // run before FormShow.
    ApplyBrand();
    version_ = v;
    fourSheets_ = UsesFourSheetCalibration(v);
    if (fourSheets_) {
        lblTtl->SetCaption("of 4");
        lblInst->SetCaption(Instruction(brandName_, 4));
    } else {
        lblInst->SetCaption(Instruction(brandName_, 8));
    }
}

void TfrmCalibrate::FormCreate(TObject*) {}

void TfrmCalibrate::FormShow(TObject*) {
    ApplyBrand();
    // The receiver is installed on show and removed in FormDestroy, so replies are handled only
    // while this form exists.
    SioComPort1->SetOnTriggerAvail([this](TObject* cp, Word count) { SioComPort1TriggerAvail(cp, count); });
    // Store stays disabled until the scanner reports that calibration is complete.
    btnStore->SetEnabled(false);
}

void TfrmCalibrate::FormActivate(TObject*) {
    cancelled_ = false;
    complete_ = false;
    // The attention command makes the scanner answer with a ready reply, and that reply starts the
    // calibration.
    SioComPort1->WriteString(kScanCmdAttention);
}

void TfrmCalibrate::FormDestroy(TObject*) {
    LogWrite("Calibrate Closed");
    if (SioComPort1) SioComPort1->SetOnTriggerAvail(nullptr);
}

void TfrmCalibrate::btnCancelClick(TObject*) {
    // Cancel does not close the form directly; the ready reply to this attention command sees
    // cancelled_ and closes it.
    cancelled_ = true;
    SioComPort1->WriteString(kScanCmdAttention);
}

void TfrmCalibrate::btnStoreClick(TObject*) {
    LogWrite("Calibrate Store Results Clicked");
    Screen->SetCursor(crHourGlass);
    // With complete_ set, the ready reply to this command sends the store command.
    SioComPort1->WriteString(kScanCmdAttention);
}

void TfrmCalibrate::Prompt(const char* text, int sheet) {
    lblText->SetCaption(text);
    lblNumber->SetCaption(IntToStr(sheet));
}

void TfrmCalibrate::SioComPort1TriggerAvail(TObject*, Word count) {
    std::string reply;
    // Exactly count characters are read, which is how many the port reported as available.
    for (Word i = 0; i < count; ++i) reply += SioComPort1->ReadChar();

    TCalibrationReply kind = ClassifyCalibrationReply(reply);
    int sheet = CalibrationSheetNumber(kind, fourSheets_);
    // A positive sheet number means the reply asks for another sheet, and the remaining cases are
    // skipped.
    if (sheet > 0) {
        Prompt(kSheetTexts[sheet - 1], sheet);
        return;
    }
    switch (kind) {
    case crReady:
        // Cancel takes priority over store, and store over starting calibration.
        if (cancelled_)
            Close();
        else if (complete_)
            SioComPort1->WriteString(kScanCmdStore);
        else
            SioComPort1->WriteString(kScanCmdCalibrate);
        break;
    case crComplete:
        lblText->SetCaption("Calibration complete.\r\nClick \"Store Results\" to save the calibration data.");
        complete_ = true;
        Screen->SetCursor(crHourGlass);
        // The pause runs before Store is enabled and clicked in code, so results are stored
        // without the user pressing the button.
        BlockingPause(5000);
        btnStore->SetEnabled(true);
        btnStore->Click();
        break;
    case crStored:
        Screen->SetCursor(crDefault);
        MessageDlg("Calibration data stored successfully!", mtInformation, {mbOK});
        Close();
        break;
    case crStoreFailed:
        MessageDlg("Error, calibration data failed to store.  Machine MUST be re-calibrated.", mtError, {mbOK});
        // Clicking Cancel sets cancelled_ and sends attention, so the next ready reply closes the
        // form.
        btnCancel->Click();
        break;
    case crTimedOut:
        MessageDlg("Timed out starting the calibration.  Try again.", mtInformation, {mbOK});
        Close();
        break;
    default:
        break;
    }
}
