// The program's output-options window for the summary report.

#include "app/OmbxVpFormSetup.h"

#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"
#include "platform/gui/Prompts.h"
#include "report/RenderCanvas.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"

namespace {

// Only the ASCII digits 0 to 9 count; the key handlers below add backspace and, for the selection,
// "-" and ",".
bool IsDigitKey(char key) { return key >= '0' && key <= '9'; }

}  // namespace

// Builds every control in code at fixed pixel places inside its group box, then hooks the
// handlers; DoCreate comes last, once every control and handler is in place.
TfrmOmbxVPSetupForm::TfrmOmbxVPSetupForm(TComponent* owner) : TForm(owner) {
    SetName("frmOmbxVPSetupForm");
    SetCaption("Output Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(295);
    SetClientHeight(242);
    gbPrinter = PlaceControl<TGroupBox>(this, this, "gbPrinter", 8, 4, 279, 40, "Selected Printer");
    PrinterLabel = PlaceControl<TLabel>(this, gbPrinter, "PrinterLabel", 8, 16, 263, 16, "(none)");
    bbtnOK = PlaceControl<TButton>(this, this, "bbtnOK", 8, 210, 75, 25, "   OK   ");
    bbtnOK->SetDefault(true);
    CancelBB = PlaceControl<TButton>(this, this, "CancelBB", 110, 210, 75, 25, "Cancel");
    CancelBB->SetCancel(true);
    CancelBB->SetModalResult(mrCancel);
    SetupBB = PlaceControl<TButton>(this, this, "SetupBB", 212, 210, 75, 25, "&Setup");
    gbOptions = PlaceControl<TGroupBox>(this, this, "gbOptions", 176, 48, 111, 154, "Options");
    CopiesLabel = PlaceControl<TLabel>(this, gbOptions, "CopiesLabel", 8, 20, 40, 16, "&Copies");
    CopiesED = PlaceControl<TEdit>(this, gbOptions, "CopiesED", 56, 16, 47, 21);
    CollateCK = PlaceControl<TCheckBox>(this, gbOptions, "CollateCK", 8, 48, 95, 17, "C&ollate");
    DuplexCK = PlaceControl<TCheckBox>(this, gbOptions, "DuplexCK", 8, 72, 95, 17, "&Duplex");

    // The two pages have their tabs hidden, so the user never switches between them: FormShow
    // makes one active, the range page when RangeMode is set and the destination page otherwise.
    PageControl1 = PlaceControl<TPageControl>(this, this, "PageControl1", 8, 48, 163, 154);
    tsDestination = new TTabSheet(this);
    tsDestination->SetName("tsDestination");
    tsDestination->SetPageControl(PageControl1);
    tsDestination->SetTabVisible(false);
    tsRange = new TTabSheet(this);
    tsRange->SetName("tsRange");
    tsRange->SetPageControl(PageControl1);
    tsRange->SetTabVisible(false);

    gbDestination = PlaceControl<TGroupBox>(this, tsDestination, "gbDestination", 0, 0, 161, 150, "Report Destination");
    PrinterRB = PlaceControl<TRadioButton>(this, gbDestination, "PrinterRB", 8, 16, 145, 17, "&Printer");
    PreviewRB = PlaceControl<TRadioButton>(this, gbDestination, "PreviewRB", 8, 36, 145, 17, "Pre&view");
    FileRB = PlaceControl<TRadioButton>(this, gbDestination, "FileRB", 8, 56, 145, 17, "&File");
    editFileName = PlaceControl<TEdit>(this, gbDestination, "editFileName", 8, 78, 121, 21);
    FileNameSB = PlaceControl<TButton>(this, gbDestination, "FileNameSB", 132, 78, 21, 21, "...");
    lblFormat = PlaceControl<TLabel>(this, gbDestination, "lblFormat", 8, 104, 60, 16, "Format:");
    cboxFormat = PlaceControl<TComboBox>(this, gbDestination, "cboxFormat", 8, 120, 145, 21);
    cboxFormat->SetStyle(csDropDownList);

    gbRange = PlaceControl<TGroupBox>(this, tsRange, "gbRange", 0, 0, 161, 150, "Print Range");
    AllRB = PlaceControl<TRadioButton>(this, gbRange, "AllRB", 8, 16, 145, 17, "All");
    AllRB->SetChecked(true);
    SelectionRB = PlaceControl<TRadioButton>(this, gbRange, "SelectionRB", 8, 36, 145, 17, "Selection");
    PagesRB = PlaceControl<TRadioButton>(this, gbRange, "PagesRB", 8, 56, 145, 17, "Pages");
    lblSelection = PlaceControl<TLabel>(this, gbRange, "lblSelection", 8, 84, 50, 16, "Selection");
    SelectionED = PlaceControl<TEdit>(this, gbRange, "SelectionED", 60, 80, 93, 21);
    lblFrom = PlaceControl<TLabel>(this, gbRange, "lblFrom", 8, 112, 30, 16, "From");
    FromED = PlaceControl<TEdit>(this, gbRange, "FromED", 40, 108, 40, 21);
    lblTo = PlaceControl<TLabel>(this, gbRange, "lblTo", 86, 112, 16, 16, "to");
    ToED = PlaceControl<TEdit>(this, gbRange, "ToED", 104, 108, 49, 21);

    dlogSave = new TSaveDialog(this);
    dlogSave->SetName("dlogSave");
    // No default extension of the dialog's own: a name typed without one
    // gets the extension of the format chosen (ChooseReportFile), not a
    // snapshot's ".vsf" beside a PDF filter.
    dlogSave->Filter = "All Files|*.*";
    dlogSave->Options = ofOverwritePrompt | ofPathMustExist | ofHideReadOnly;

    // FormCreate: the range edits wait for their radio button; no page is
    // active until the window is shown.
    for (TControl* c : std::initializer_list<TControl*>{lblFrom, FromED, lblTo, ToED}) c->SetVisible(false);
    // The selection edit waits for SelectionRB, and the file name and its browse button wait for
    // FileRB.
    for (TControl* c : std::initializer_list<TControl*>{lblSelection, SelectionED, editFileName, FileNameSB})
        c->SetEnabled(false);

    // Setting key to 0 drops the keystroke; backspace is let through so a digit can still be
    // deleted.
    auto digits = [](TObject*, char& key) {
        if (!IsDigitKey(key) && key != '\b') key = 0;
    };
    CopiesED->OnKeyPress = digits;
    FromED->OnKeyPress = digits;
    ToED->OnKeyPress = digits;
    // A selection is a list of pages and ranges such as "1-3,5", hence "-" and "," beside the
    // digits.
    SelectionED->OnKeyPress = [](TObject*, char& key) {
        if (!IsDigitKey(key) && key != '-' && key != ',' && key != '\b') key = 0;
    };
    OnShow = [this](TObject*) { FormShow(); };
    // Printer and preview share one handler, which reads PrinterRB's state to tell them apart.
    PrinterRB->OnClick = [this](TObject*) { PrinterRBClick(); };
    PreviewRB->OnClick = [this](TObject*) { PrinterRBClick(); };
    FileRB->OnClick = [this](TObject*) { FileRBClick(); };
    editFileName->OnChange = [this](TObject*) { editFileNameChange(); };
    FileNameSB->OnClick = [this](TObject*) { FileNameSBClick(); };
    cboxFormat->OnChange = [this](TObject*) { cboxFormatChange(); };
    SetupBB->OnClick = [this](TObject*) { SetupBBClick(); };
    bbtnOK->OnClick = [this](TObject*) { bbtnOKClick(); };
    AllRB->OnClick = [this](TObject*) { AllRBClick(); };
    SelectionRB->OnClick = [this](TObject*) { SelectionRBClick(); };
    PagesRB->OnClick = [this](TObject*) { PagesRBClick(); };
    DoCreate();
}

// Without a report system every setup counts as not allowed, so each option it gates stays off.
bool TfrmOmbxVPSetupForm::HasSetup(int setup) const {
    return ReportSystem && ReportSystem->HasSetup(TSystemSetup(setup));
}

bool TfrmOmbxVPSetupForm::PrinterUsable() const {
    TVpPrinterDevice* device = GetPrinterDevice();
    return device && !device->NoPrinters();
}

// Asks for a non-empty printer list as well as NoPrinters being false, a stricter test than
// PrinterUsable; the label reads "name on port", or the bare name when there is no port.
void TfrmOmbxVPSetupForm::ShowPrinter() {
    TVpPrinterDevice* device = GetPrinterDevice();
    const auto* printers = device ? device->GetPrinters() : nullptr;
    if (device && printers && !printers->empty() && !device->NoPrinters()) {
        device->SetContextKind(1);
        if (!device->GetPort().empty())
            PrinterLabel->SetCaption(Format(Trans("%s on %s"), {device->GetDeviceName(), device->GetPort()}));
        else
            PrinterLabel->SetCaption(Trans(device->GetDeviceName()));
    } else {
        PrinterLabel->SetCaption(Trans("No printers installed!"));
    }
}

// The format list is rebuilt on each show from the registered renderers, each item carrying its
// renderer as the item's object. The save dialog's filter is replaced only when a non-empty one
// was built; otherwise it stays "All Files|*.*".
void TfrmOmbxVPSetupForm::FormShow() {
    cboxFormat->Items()->Clear();
    std::vector<std::pair<std::string, TVPRender*>> renderers;
    ListRendererNames(renderers);
    for (auto& [name, renderer] : renderers) cboxFormat->Items()->AddObject(name, renderer);
    const std::string filter = BuildRendererFilter();
    if (!filter.empty()) dlogSave->Filter = filter;
    // When no format is chosen, the first one is.
    if (cboxFormat->ItemIndex() < 0 && cboxFormat->Items()->Count() > 0) cboxFormat->SetItemIndex(0);
    ShowPrinter();
    if (RangeMode)
        ShowRangePage();
    else
        ShowDestinationPage();
}

// Without a usable printer, both the printer and the file choice are disabled. Preview is checked
// when it is allowed; otherwise every destination is disabled. With a printer, the report system's
// default destination is checked, and preview is used when there is no report system.
void TfrmOmbxVPSetupForm::ShowDestinationPage() {
    PageControl1->SetActivePage(tsDestination);
    const bool printer = PrinterUsable();
    if (!printer) {
        PrinterRB->SetEnabled(false);
        FileRB->SetEnabled(false);
        if (HasSetup(ssAllowDestPreview)) {
            PreviewRB->SetChecked(true);
            PrinterRBClick();
        } else {
            PreviewRB->SetEnabled(false);
        }
    } else {
        PrinterRB->SetEnabled(HasSetup(ssAllowDestPrinter));
        PreviewRB->SetEnabled(HasSetup(ssAllowDestPreview));
        FileRB->SetEnabled(HasSetup(ssAllowDestFile));
        const TReportDest dest = ReportSystem ? ReportSystem->DefaultDest : rdPreview;
        // The file choice goes through FileRBClick, so OK is enabled only once a file name is
        // filled in.
        if (dest == rdFile) {
            FileRB->SetChecked(true);
            FileRBClick();
        } else {
            (dest == rdPrinter ? PrinterRB : PreviewRB)->SetChecked(true);
            PrinterRBClick();
        }
    }
    const TSystemPrinter* settings = ReportSystem ? &ReportSystem->SystemPrinter : nullptr;
    // One copy is shown when there is no report system to supply the printer settings.
    const int copies = settings ? settings->Copies : 1;
    CopiesED->SetText(std::to_string(copies));
    // Without a printer every print option is disabled, and the per-setup checks below are
    // skipped.
    if (!printer) {
        for (TControl* c : std::initializer_list<TControl*>{CollateCK, CopiesED, CopiesLabel, DuplexCK, SetupBB})
            c->SetEnabled(false);
        return;
    }
    if (!HasSetup(ssAllowCollate)) CollateCK->SetEnabled(false);
    CollateCK->SetChecked(settings && settings->Collate);
    if (!HasSetup(ssAllowCopies)) {
        CopiesED->SetEnabled(false);
        CopiesLabel->SetEnabled(false);
    }
    if (!HasSetup(ssAllowDuplex)) DuplexCK->SetEnabled(false);
    // Any duplex mode other than simplex ticks the box.
    DuplexCK->SetChecked(settings && settings->Duplex != dupSimplex);
    if (!HasSetup(ssAllowPrinterSetup)) SetupBB->SetEnabled(false);
}

void TfrmOmbxVPSetupForm::ShowRangePage() {
    PageControl1->SetActivePage(tsRange);
    // With no printer renderer the page count is 0. From starts at 1 and To at the count; the
    // selection shows "1-count".
    const int count = PrinterRenderer ? PrinterRenderer->GetPageCount() : 0;
    FromED->SetText("1");
    ToED->SetText(std::to_string(count));
    SelectionED->SetText("1-" + std::to_string(count));
}

// Serves both printer and preview. OK is always enabled because no file name is needed. Copies,
// collate and duplex apply only when the printer is the choice.
void TfrmOmbxVPSetupForm::PrinterRBClick() {
    editFileName->SetEnabled(false);
    FileNameSB->SetEnabled(false);
    cboxFormat->SetEnabled(false);
    bbtnOK->SetEnabled(true);
    SetupBB->SetEnabled(HasSetup(ssAllowPrinterSetup));
    const bool printer = PrinterRB->Checked();
    CopiesED->SetEnabled(printer);
    CopiesLabel->SetEnabled(printer);
    CollateCK->SetEnabled(printer);
    DuplexCK->SetEnabled(printer);
}

void TfrmOmbxVPSetupForm::FileRBClick() {
    editFileName->SetEnabled(true);
    FileNameSB->SetEnabled(true);
    cboxFormat->SetEnabled(true);
    SetupBB->SetEnabled(HasSetup(ssAllowPrinterSetup));
    // Runs the name check again, so OK reflects the name already typed.
    editFileNameChange();
}

void TfrmOmbxVPSetupForm::editFileNameChange() {
    // The name gates OK only in file mode; a name of blanks counts as empty.
    if (FileRB->Checked()) bbtnOK->SetEnabled(!Trim(editFileName->Text()).empty());
}

// One entry per format item, an empty pattern where an item has no renderer, so each index still
// matches the combo box.
std::vector<std::string> TfrmOmbxVPSetupForm::FormatPatterns() const {
    std::vector<std::string> patterns;
    for (int i = 0; i < cboxFormat->Items()->Count(); ++i) {
        auto* renderer = dynamic_cast<TVPRender*>(cboxFormat->Items()->Objects(i));
        patterns.push_back(renderer ? renderer->GetFileExtension() : std::string());
    }
    return patterns;
}

void TfrmOmbxVPSetupForm::FileNameSBClick() {
    if (!dlogSave->Execute()) return;
    // FilterIndex counts from 1 and format indexes from 0: picking the second filter gives
    // FilterIndex 2 and format 1. ChooseReportFile returns the final name and format.
    const TReportFileChoice choice = ChooseReportFile(dlogSave->FileName, dlogSave->FilterIndex - 1, FormatPatterns());
    editFileName->SetText(choice.FileName);
    cboxFormat->SetItemIndex(choice.Format);
    cboxFormatChange();
}

// The code treats the filter's entries as being in the combo box's order: format item 0 is filter
// 1.
void TfrmOmbxVPSetupForm::cboxFormatChange() { dlogSave->FilterIndex = cboxFormat->ItemIndex() + 1; }

void TfrmOmbxVPSetupForm::SetupBBClick() {
    RunPrinterSetup(ReportSystem, CopiesED, CollateCK, DuplexCK);
    // The printer setup may have chosen another printer, so the label is refreshed.
    ShowPrinter();
}

// Only disables; the selection and page controls stay as they were shown, until SelectionRB or
// PagesRB swaps which set is visible.
void TfrmOmbxVPSetupForm::AllRBClick() {
    for (TControl* c : std::initializer_list<TControl*>{lblSelection, SelectionED, lblFrom, FromED, lblTo, ToED})
        c->SetEnabled(false);
}

void TfrmOmbxVPSetupForm::SelectionRBClick() {
    for (TControl* c : std::initializer_list<TControl*>{lblFrom, FromED, lblTo, ToED}) c->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{lblSelection, SelectionED}) {
        c->SetVisible(true);
        c->SetEnabled(true);
    }
}

void TfrmOmbxVPSetupForm::PagesRBClick() {
    for (TControl* c : std::initializer_list<TControl*>{lblSelection, SelectionED}) c->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{lblFrom, FromED, lblTo, ToED}) {
        c->SetVisible(true);
        c->SetEnabled(true);
    }
}

// Each value is written only when its setup is allowed. Copies keep their old value when the text
// is not an integer. Unticked duplex becomes simplex; ticked duplex keeps an existing duplex mode
// and turns simplex into vertical.
void TfrmOmbxVPSetupForm::StoreOptions(int& copies, bool& collate, TDuplex& duplex) {
    Integer n = 0;
    if (HasSetup(ssAllowCopies) && TryStrToInt(CopiesED->Text(), n)) copies = n;
    if (HasSetup(ssAllowCollate)) collate = CollateCK->Checked();
    if (HasSetup(ssAllowDuplex)) {
        if (!DuplexCK->Checked())
            duplex = dupSimplex;
        else if (duplex == dupSimplex)
            duplex = dupVertical;
    }
}

// Called only with a report system. It returns false only for a file without a renderer; when no
// destination is checked, nothing changes and it returns true.
bool TfrmOmbxVPSetupForm::StoreDestination() {
    TVzSystem* system = ReportSystem;
    if (PrinterRB->Checked()) {
        system->ReportDest = rdPrinter;
        system->OutputFileName.clear();
    } else if (PreviewRB->Checked()) {
        system->ReportDest = rdPreview;
        system->OutputFileName.clear();
    } else if (FileRB->Checked()) {
        // The format the name's extension says, or the one chosen.
        const TReportFileChoice choice = ChooseReportFile(editFileName->Text(), cboxFormat->ItemIndex(), FormatPatterns());
        const int entry = choice.Format;
        // A format index below 0 means no format was found, which is handled like a missing
        // renderer.
        auto* renderer = entry >= 0 ? dynamic_cast<TVPRender*>(cboxFormat->Items()->Objects(entry)) : nullptr;
        if (!renderer) {
            // Without a renderer nothing could write the file.
            MessageDlg(Trans("Please choose a format for the output file."), mtInformation, {mbOK});
            return false;
        }
        // The combo box and the dialog's filter index follow the format the name chose.
        cboxFormat->SetItemIndex(entry);
        cboxFormatChange();
        system->ReportDest = rdFile;
        system->PrinterFileOutput = false;
        system->SetFileRenderer(renderer);
        system->OutputFileName = choice.FileName;
    }
    return true;
}

void TfrmOmbxVPSetupForm::bbtnOKClick() {
    // In range mode the renderer is first reset to all pages (1 to 9999, no selection), so only
    // the choice made now applies.
    if (RangeMode) {
        if (PrinterRenderer) {
            PrinterRenderer->FirstPage = 1;
            PrinterRenderer->LastPage = 9999;
            PrinterRenderer->Selection.clear();
            if (SelectionRB->Checked()) {
                PrinterRenderer->Selection = SelectionED->Text();
            } else if (PagesRB->Checked()) {
                // A field that does not parse keeps its default: From "3" and To "" give pages 3
                // to 9999.
                Integer from = 1, to = 9999;
                TryStrToInt(FromED->Text(), from);
                TryStrToInt(ToED->Text(), to);
                PrinterRenderer->FirstPage = from;
                PrinterRenderer->LastPage = to;
            }
            StoreOptions(PrinterRenderer->Copies, PrinterRenderer->Collate, PrinterRenderer->Duplex);
        }
    } else if (ReportSystem && !StoreDestination()) {
        // mrNone keeps the window open for the user to pick a format.
        SetModalResult(mrNone);
        return;
    }
    // The report system's printer settings take the options in both modes.
    if (ReportSystem)
        StoreOptions(ReportSystem->SystemPrinter.Copies, ReportSystem->SystemPrinter.Collate,
                     ReportSystem->SystemPrinter.Duplex);
    SetModalResult(mrOk);
}
