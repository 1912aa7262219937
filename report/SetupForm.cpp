/*
 * Builds the output-options dialog entirely in code and connects its controls to handlers. The
 * constructor lays the controls out on two pages of one page control whose tabs are hidden.
 * FormShow fills the format list from the renderer registry and two built-in entries, then shows
 * either the destination page or, when PrintRangeMode is set, the print-range page, enabling each
 * option by the report system's setup flags and whether a usable printer exists. Browse and OK map
 * a file name to a format entry through ChooseReportFile. OKClick writes the choices to
 * PrinterRenderer or ReportSystem, both read at show time, so set them before showing.
 */
#include "report/SetupForm.h"

#include <algorithm>

#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"
#include "report/ReportSystem.h"

namespace {

// Accepts only the ASCII digits; the key filters below use it.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The file patterns of the two built-in outputs.
constexpr const char* kSnapshotPattern = "*.vsf";
// Listed in the same order as the first two format-list entries, which FormatPatterns relies on.
constexpr const char* kPrinterFilePattern = "*.prn";

}  // namespace

// Every control gets a fixed pixel position. Because the page tabs are hidden, only the
// SetActivePage call in FormShow decides which page is seen. DoCreate runs only after every
// control and handler exists.
TVPSetupForm::TVPSetupForm(TComponent* owner) : TForm(owner) {
    SetName("VPSetupForm");
    SetCaption("Output Options");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(295);
    SetClientHeight(242);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);
    // Enter and Esc close the modal form with mrOk or mrCancel; OKClick is attached as the OK
    // button's click handler.
    OKBtn = PlaceControl<TButton>(this, this, "OKBtn", 8, 210, 75, 25, "   OK   ");
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    CancelBtn = PlaceControl<TButton>(this, this, "CancelBtn", 110, 210, 75, 25, "Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    SetupBtn = PlaceControl<TButton>(this, this, "SetupBtn", 212, 210, 75, 25, "&Setup");
    PrinterGroup = PlaceControl<TGroupBox>(this, this, "PrinterGroup", 8, 4, 279, 40, "Selected Printer");
    PrinterLabel = PlaceControl<TLabel>(this, PrinterGroup, "PrinterLabel", 8, 16, 263, 16, "(none)");
    OptionsGroup = PlaceControl<TGroupBox>(this, this, "OptionsGroup", 176, 48, 111, 154, "Options");
    CopiesLabel = PlaceControl<TLabel>(this, OptionsGroup, "CopiesLabel", 8, 20, 40, 16, "&Copies");
    CopiesEdit = PlaceControl<TEdit>(this, OptionsGroup, "CopiesEdit", 56, 16, 47, 21);
    CollateCheck = PlaceControl<TCheckBox>(this, OptionsGroup, "CollateCheck", 8, 48, 95, 17, "C&ollate");
    DuplexCheck = PlaceControl<TCheckBox>(this, OptionsGroup, "DuplexCheck", 8, 72, 95, 17, "&Duplex");

    PageControl = PlaceControl<TPageControl>(this, this, "PageControl", 8, 48, 163, 154);
    DestPage = new TTabSheet(this);
    DestPage->SetName("DestPage");
    DestPage->SetPageControl(PageControl);
    // With the tab hidden, the user cannot switch pages; the dialog mode alone picks the page.
    DestPage->SetTabVisible(false);
    RangePage = new TTabSheet(this);
    RangePage->SetName("RangePage");
    RangePage->SetPageControl(PageControl);
    RangePage->SetTabVisible(false);

    DestGroup = PlaceControl<TGroupBox>(this, DestPage, "DestGroup", 0, 0, 161, 150, "Report Destination");
    PrinterRadio = PlaceControl<TRadioButton>(this, DestGroup, "PrinterRadio", 8, 16, 145, 17, "&Printer");
    PreviewRadio = PlaceControl<TRadioButton>(this, DestGroup, "PreviewRadio", 8, 36, 145, 17, "Pre&view");
    FileRadio = PlaceControl<TRadioButton>(this, DestGroup, "FileRadio", 8, 56, 145, 17, "&File");
    FileNameEdit = PlaceControl<TEdit>(this, DestGroup, "FileNameEdit", 8, 78, 121, 21);
    BrowseBtn = PlaceControl<TButton>(this, DestGroup, "BrowseBtn", 132, 78, 21, 21, "...");
    FormatLabel = PlaceControl<TLabel>(this, DestGroup, "FormatLabel", 8, 104, 60, 16, "Format:");
    FormatList = PlaceControl<TComboBox>(this, DestGroup, "FormatList", 8, 120, 145, 21);
    FormatList->SetStyle(csDropDownList);

    RangeGroup = PlaceControl<TGroupBox>(this, RangePage, "RangeGroup", 0, 0, 161, 150, "Print Range");
    AllRadio = PlaceControl<TRadioButton>(this, RangeGroup, "AllRadio", 8, 16, 145, 17, "All");
    // All is the initial range, so the From/To fields start hidden and the selection field starts
    // disabled, as set further down.
    AllRadio->SetChecked(true);
    SelectionRadio = PlaceControl<TRadioButton>(this, RangeGroup, "SelectionRadio", 8, 36, 145, 17, "Selection");
    PagesRadio = PlaceControl<TRadioButton>(this, RangeGroup, "PagesRadio", 8, 56, 145, 17, "Pages");
    SelectionLabel = PlaceControl<TLabel>(this, RangeGroup, "SelectionLabel", 8, 84, 50, 16, "Selection");
    SelectionEdit = PlaceControl<TEdit>(this, RangeGroup, "SelectionEdit", 60, 80, 93, 21);
    FromLabel = PlaceControl<TLabel>(this, RangeGroup, "FromLabel", 8, 112, 30, 16, "From");
    FromEdit = PlaceControl<TEdit>(this, RangeGroup, "FromEdit", 40, 108, 40, 21);
    ToLabel = PlaceControl<TLabel>(this, RangeGroup, "ToLabel", 86, 112, 16, 16, "to");
    ToEdit = PlaceControl<TEdit>(this, RangeGroup, "ToEdit", 104, 108, 49, 21);

    SaveDialog = new TSaveDialog(this);
    SaveDialog->SetName("SaveDialog");
    // No default extension of the dialog's own: a name without one gets
    // the extension of the format chosen (ChooseReportFile).
    SaveDialog->Options = ofOverwritePrompt | ofPathMustExist | ofHideReadOnly | ofEnableSizing;

    // On creation.
    FromLabel->SetVisible(false);
    // These defaults match the All range and a non-file destination, before FormShow applies the
    // real state.
    FromEdit->SetVisible(false);
    ToLabel->SetVisible(false);
    ToEdit->SetVisible(false);
    SelectionLabel->SetEnabled(false);
    SelectionEdit->SetEnabled(false);
    // File-name controls stay disabled until DestClick sees the File button checked.
    FileNameEdit->SetEnabled(false);
    BrowseBtn->SetEnabled(false);

    // A rejected key is replaced by 0, which discards it; backspace is let through so typed text
    // can still be erased. Since a minus sign cannot be typed, copies and page numbers entered by
    // keyboard are never negative.
    auto digitsOnly = [](TObject*, char& key) {
        if (!IsDigit(key) && key != '\b') key = 0;
    };
    CopiesEdit->OnKeyPress = digitsOnly;
    FromEdit->OnKeyPress = digitsOnly;
    ToEdit->OnKeyPress = digitsOnly;
    // Page selections such as "1-3,5" need the hyphen and the comma as well as digits.
    SelectionEdit->OnKeyPress = [](TObject*, char& key) {
        if (!IsDigit(key) && key != '-' && key != ',' && key != '\b') key = 0;
    };
    OnShow = [this](TObject*) { FormShow(); };
    SetupBtn->OnClick = [this](TObject*) { SetupClick(); };
    BrowseBtn->OnClick = [this](TObject*) { BrowseClick(); };
    OKBtn->OnClick = [this](TObject*) { OKClick(); };
    // FilterIndex is 1-based and ItemIndex is 0-based. For example, list entry 0 (the snapshot)
    // selects filter 1, "*.VSF". FormShow builds the filter in the list's order.
    FormatList->OnChange = [this](TObject*) { SaveDialog->FilterIndex = FormatList->ItemIndex() + 1; };
    // The edit is enabled only while File is chosen, so in practice this keeps OK disabled for a
    // blank file name only in that case.
    FileNameEdit->OnChange = [this](TObject*) { OKBtn->SetEnabled(!Trim(FileNameEdit->Text()).empty()); };
    // Each lambda captures its own button by value, so one handler can tell which destination was
    // clicked.
    for (TRadioButton* b : {PrinterRadio, PreviewRadio, FileRadio})
        b->OnClick = [this, b](TObject*) { DestClick(b); };
    for (TRadioButton* b : {AllRadio, SelectionRadio, PagesRadio})
        b->OnClick = [this, b](TObject*) { RangeClick(b); };
    DoCreate();
}

// A printer counts as usable only when a device exists and it reports installed printers.
bool TVPSetupForm::UsablePrinter() {
    TVpPrinterDevice* d = GetPrinterDevice();
    return d && !d->NoPrinters();
}

// When no port is known, the label shows the device name alone; otherwise it shows the translated
// "name on port" form.
void TVPSetupForm::UpdatePrinterLabel() {
    TVpPrinterDevice* d = GetPrinterDevice();
    if (d && !d->NoPrinters()) {
        d->SetContextKind(1);
        if (d->GetPort().empty())
            PrinterLabel->SetCaption(d->GetDeviceName());
        else
            PrinterLabel->SetCaption(Format(Trans("%s on %s"), {d->GetDeviceName(), d->GetPort()}));
    } else {
        PrinterLabel->SetCaption(Trans("No printers installed!"));
    }
}

// Returns at once unless b is checked, so only the selected button's state is applied. For File,
// the copies, collate and duplex controls are left as they were; for Printer or Preview, they
// follow the choice.
void TVPSetupForm::DestClick(TRadioButton* b) {
    if (!b->Checked()) return;
    bool file = b == FileRadio;
    FileNameEdit->SetEnabled(file);
    BrowseBtn->SetEnabled(file);
    FormatList->SetEnabled(file);
    // OK stays disabled while File is chosen with a blank or all-space name.
    OKBtn->SetEnabled(!file || !Trim(FileNameEdit->Text()).empty());
    // Setup needs a report system that allows printer setup, plus a usable printer, whatever
    // destination is chosen.
    SetupBtn->SetEnabled(ReportSystem && ReportSystem->HasSetup(ssAllowPrinterSetup) && UsablePrinter());
    if (!file) {
        bool printer = b == PrinterRadio;
        CopiesEdit->SetEnabled(printer);
        CollateCheck->SetEnabled(printer);
        DuplexCheck->SetEnabled(printer);
    }
}

// All only disables the fields and does not hide them, so whichever of Selection or From/To was
// last shown stays visible but greyed.
void TVPSetupForm::RangeClick(TRadioButton* b) {
    if (!b->Checked()) return;
    if (b == AllRadio) {
        for (TControl* c : std::initializer_list<TControl*>{SelectionLabel, SelectionEdit, FromLabel, FromEdit,
                                                            ToLabel, ToEdit})
            c->SetEnabled(false);
    } else if (b == SelectionRadio) {
        // Selection and From/To share space in the group, so only one set is visible at a time.
        for (TControl* c : std::initializer_list<TControl*>{FromLabel, FromEdit, ToLabel, ToEdit})
            c->SetVisible(false);
        SelectionLabel->SetVisible(true);
        SelectionLabel->SetEnabled(true);
        SelectionEdit->SetVisible(true);
        SelectionEdit->SetEnabled(true);
    } else {
        SelectionLabel->SetVisible(false);
        SelectionEdit->SetVisible(false);
        for (TControl* c : std::initializer_list<TControl*>{FromLabel, FromEdit, ToLabel, ToEdit}) {
            c->SetVisible(true);
            c->SetEnabled(true);
        }
    }
}

// The list is rebuilt on every show. Renderer entries come first, then the two built-ins are
// inserted at the front. That gives index 0 the snapshot, index 1 printer output, and indexes 2
// and up the renderers, each with its TVPRender object.
void TVPSetupForm::FormShow() {
    FormatList->Items()->Clear();
    std::vector<std::pair<std::string, TVPRender*>> renderers;
    ListRendererNames(renderers);
    for (auto& [name, r] : renderers) FormatList->Items()->AddObject(name, r);
    FormatList->Items()->Insert(0, Trans(FormatSnapshotText));
    FormatList->Items()->Insert(1, Trans(FormatPrinterText));
    // Built in the same order as FormatList, so a filter index minus one is always the matching
    // list index.
    std::string filter = std::string(FormatSnapshotText) + "|*.VSF|" + FormatPrinterText + "|*.PRN";
    std::string extra = BuildRendererFilter();
    if (!extra.empty()) filter += "|" + extra;
    SaveDialog->Filter = filter;

    UpdatePrinterLabel();
    bool printer = UsablePrinter();
    TSystemPrinter* settings = ReportSystem ? &ReportSystem->SystemPrinter : nullptr;
    auto has = [this](TSystemSetup s) { return ReportSystem && ReportSystem->HasSetup(s); };
    // With no PrinterRenderer, the page count is 0, giving To "0" and a selection of "1-0".
    if (PrintRangeMode) {
        PageControl->SetActivePage(RangePage);
        int count = PrinterRenderer ? PrinterRenderer->GetPageCount() : 0;
        FromEdit->SetText("1");
        ToEdit->SetText(std::to_string(count));
        SelectionEdit->SetText("1-" + std::to_string(count));
    } else {
        PageControl->SetActivePage(DestPage);
        // When nothing is selected, the snapshot entry is.
        if (FormatList->ItemIndex() < 0) FormatList->SetItemIndex(0);
        // Without a usable printer, only Preview can be chosen, and only if the setup flags allow
        // it. DestClick is not called here, so the file controls keep their constructor state.
        if (!printer) {
            PrinterRadio->SetEnabled(false);
            FileRadio->SetEnabled(false);
            if (has(ssAllowDestPreview))
                PreviewRadio->SetChecked(true);
            else
                PreviewRadio->SetEnabled(false);
        } else {
            PrinterRadio->SetEnabled(has(ssAllowDestPrinter));
            PreviewRadio->SetEnabled(has(ssAllowDestPreview));
            FileRadio->SetEnabled(has(ssAllowDestFile));
            // Any default other than printer or file falls back to Preview. DestClick is called
            // directly so the dependent controls follow the button just checked.
            TReportDest dest = ReportSystem ? ReportSystem->DefaultDest : rdPreview;
            TRadioButton* b = dest == rdPrinter ? PrinterRadio : dest == rdFile ? FileRadio : PreviewRadio;
            b->SetChecked(true);
            DestClick(b);
        }
    }
    // Copies defaults to 1 when there is no report system.
    int copies = settings ? settings->Copies : 1;
    if (!printer) {
        CollateCheck->SetEnabled(false);
        CopiesEdit->SetEnabled(false);
        CopiesLabel->SetEnabled(false);
        DuplexCheck->SetEnabled(false);
        SetupBtn->SetEnabled(false);
        CopiesEdit->SetText(std::to_string(copies));
    } else {
        // The setup flags only ever disable these controls here; a control that DestClick disabled
        // stays disabled.
        if (!has(ssAllowCollate)) CollateCheck->SetEnabled(false);
        CollateCheck->SetChecked(settings && settings->Collate);
        if (!has(ssAllowCopies)) CopiesEdit->SetEnabled(false);
        CopiesEdit->SetText(std::to_string(copies));
        if (!has(ssAllowDuplex)) DuplexCheck->SetEnabled(false);
        // Any duplex mode other than simplex shows as checked.
        DuplexCheck->SetChecked(settings && settings->Duplex != dupSimplex);
        if (!has(ssAllowPrinterSetup)) SetupBtn->SetEnabled(false);
    }
}

// Compares the device mode's DefaultSource before and after the dialog to learn whether the paper
// source changed. A missing device mode counts as source 0: for example, no device mode before and
// source 3 after marks a bin as chosen. If the dialog returns OK with no device mode, nothing else
// is updated, but the result is still true.
bool RunPrinterSetup(TVzSystem* system, TEdit* copies, TCheckBox* collate, TCheckBox* duplex) {
    TVpPrinterDevice* d = GetPrinterDevice();
    if (!d) return false;
    TPrinterSettings* dm = d->GetDevMode();
    int before = dm ? dm->DefaultSource : 0;
    if (!d->PrinterSetupDialog()) return false;
    dm = d->GetDevMode();
    int after = dm ? dm->DefaultSource : 0;
    d->SetupBinChosen = after != before;
    // The source is narrowed to SmallInt for SetupBin.
    if (d->SetupBinChosen) d->SetupBin = SmallInt(after);
    if (!dm) return true;
    if (system) {
        TSystemPrinter& settings = system->SystemPrinter;
        settings.Orientation = d->GetOrientation();
        settings.Copies = d->GetCopies();
        settings.Collate = d->GetCollate();
        settings.Duplex = d->GetDuplex();
    }
    // Each target is optional; a null control is skipped.
    if (copies) copies->SetText(std::to_string(d->GetCopies()));
    if (collate) collate->SetChecked(d->GetCollate());
    if (duplex) duplex->SetChecked(d->GetDuplex() != dupSimplex);
    return true;
}

// The result is ignored, and the label is refreshed either way, since the dialog may have switched
// printers.
void TVPSetupForm::SetupClick() {
    RunPrinterSetup(ReportSystem, CopiesEdit, CollateCheck, DuplexCheck);
    UpdatePrinterLabel();
}

// Aligned by index with FormatList, so it needs the list FormShow builds. An entry without a
// renderer object gets an empty pattern.
std::vector<std::string> TVPSetupForm::FormatPatterns() const {
    std::vector<std::string> patterns{kSnapshotPattern, kPrinterFilePattern};
    for (int i = 2; i < FormatList->Items()->Count(); ++i) {
        auto* renderer = dynamic_cast<TVPRender*>(FormatList->Items()->Objects(i));
        patterns.push_back(renderer ? renderer->GetFileExtension() : std::string());
    }
    return patterns;
}

void TVPSetupForm::BrowseClick() {
    // A cancelled dialog changes nothing.
    if (!SaveDialog->Execute()) return;
    // The filter index minus one is the list index. The Format returned is used directly as a list
    // index, and FilterIndex is kept one higher so the next browse opens on the same filter.
    const TReportFileChoice choice = ChooseReportFile(SaveDialog->FileName, SaveDialog->FilterIndex - 1, FormatPatterns());
    FileNameEdit->SetText(choice.FileName);
    FormatList->SetItemIndex(choice.Format);
    SaveDialog->FilterIndex = choice.Format + 1;
}

// Each option is written only when its setup flag allows it; otherwise the caller's value stands.
// Copies is kept when the text is not a number, for example when it is empty.
void TVPSetupForm::ApplyPrinterOptions(int& copies, bool& collate, TDuplex& duplex) {
    auto has = [this](TSystemSetup s) { return ReportSystem && ReportSystem->HasSetup(s); };
    Integer n;
    if (has(ssAllowCopies) && TryStrToInt(CopiesEdit->Text(), n)) copies = n;
    if (has(ssAllowCollate)) collate = CollateCheck->Checked();
    if (has(ssAllowDuplex)) {
        // Checking duplex keeps an existing two-sided mode and turns only simplex into vertical.
        // Unchecking always forces simplex.
        if (DuplexCheck->Checked()) {
            if (duplex == dupSimplex) duplex = dupVertical;
        } else {
            duplex = dupSimplex;
        }
    }
}

// Range mode writes to PrinterRenderer; otherwise the destination goes to ReportSystem. In both
// modes, ReportSystem's printer options are updated at the end, so in range mode
// ApplyPrinterOptions runs twice.
void TVPSetupForm::OKClick() {
    if (PrintRangeMode) {
        if (!PrinterRenderer) return;
        // Starts from the whole document, pages 1 to 9999 with no selection, before the chosen
        // range overrides it.
        PrinterRenderer->FirstPage = 1;
        PrinterRenderer->LastPage = 9999;
        PrinterRenderer->Selection.clear();
        if (SelectionRadio->Checked()) {
            PrinterRenderer->Selection = SelectionEdit->Text();
        } else if (PagesRadio->Checked()) {
            PrinterRenderer->FirstPage = StrToInt(FromEdit->Text());
            PrinterRenderer->LastPage = StrToInt(ToEdit->Text());
        }
        ApplyPrinterOptions(PrinterRenderer->Copies, PrinterRenderer->Collate, PrinterRenderer->Duplex);
    } else if (ReportSystem) {
        TVzSystem* s = ReportSystem;
        if (PrinterRadio->Checked()) {
            s->ReportDest = rdPrinter;
            s->OutputFileName.clear();
        } else if (PreviewRadio->Checked()) {
            s->ReportDest = rdPreview;
            s->OutputFileName.clear();
        } else if (FileRadio->Checked()) {
            s->ReportDest = rdFile;
            // The format the name's extension says, or the one chosen (the
            // snapshot when none is).
            const TReportFileChoice choice =
                ChooseReportFile(FileNameEdit->Text(), std::max(0, FormatList->ItemIndex()), FormatPatterns());
            // A negative Format from ChooseReportFile falls back to the snapshot entry.
            const int entry = std::max(0, choice.Format);
            FormatList->SetItemIndex(entry);
            SaveDialog->FilterIndex = entry + 1;
            // Entry 0 is the snapshot and entry 1 is native printer output; both clear the file
            // renderer. Any later entry hands over its renderer object.
            if (entry == 0) {
                s->PrinterFileOutput = false;
                s->SetFileRenderer(nullptr);
            } else if (entry == 1) {
                s->PrinterFileOutput = true;
                s->SetFileRenderer(nullptr);
            } else {
                s->PrinterFileOutput = false;
                s->SetFileRenderer(dynamic_cast<TVPRender*>(FormatList->Items()->Objects(entry)));
            }
            s->OutputFileName = choice.FileName;
        }
    }
    // Runs whether or not range mode applied the options to the renderer.
    if (ReportSystem)
        ApplyPrinterOptions(ReportSystem->SystemPrinter.Copies, ReportSystem->SystemPrinter.Collate,
                            ReportSystem->SystemPrinter.Duplex);
}
