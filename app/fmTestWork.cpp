// The scoring wizard's window: creating its pages and controls, showing and
// closing it, and the configuration and point-value pages. The scan, output
// and finished pages' handlers are in fmTestWorkPages.cpp.

#include "app/fmTestWork.h"
#include "app/fmTestWorkControls.h"

#include <QEvent>
#include <algorithm>
#include <memory>

#include "app/AppSettings.h"
#include "app/Brand.h"
#include "app/BrandResources.h"
#include "app/DBEdit.h"
#include "app/QuestionEditors.h"
#include "app/WorkGrids.h"
#include "app/WorkPrompts.h"
#include "app/WorkReports.h"
#include "app/fmAbout.h"
#include "app/uLogFileOq.h"
#include "dbgrid/DBGrid.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/core/Strings.h"
#include "platform/core/UiQueue.h"
#include "platform/data/DB.h"
#include "platform/print/Printers.h"

using namespace testwork_controls;

namespace {

// The bottom row of every page: Exit and About on the left, Back and Next
// on the right. Placed at the design size of the window, then kept at
// these distances from the page's bottom and right edges.
constexpr int kRowTop = 388, kBackLeft = 430, kNextLeft = 528;
// The gaps are the design offsets: 388 + 40 = 428 and 430 + 202 = 528 + 104 = 632, so on a 632 by
// 428 page the bottom row stays exactly where it is placed.
constexpr int kRowBottomGap = 40;
constexpr int kBackRightGap = 202;
constexpr int kNextRightGap = 104;

}  // namespace

// The working unit and the reports exist before the pages, so the page controls can be bound to
// the unit right after they are made.
TfrmTestWork::TfrmTestWork(TComponent* owner) : TForm(owner) {
    SetName("frmTestWork");
    SetCaption("Ombrix Scorvane");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 640, 480);

    // 1. Decimals 1 with the general format; no profile loaded yet.
    work_ = new TTestWorkData(this);
    work_->SetName("TestWorkData");
    reports_ = new TWorkReports(work_, this);
    reports_->SetName("WorkReports");
    CreatePages();
    BindWorkFields();
    // 2. The profiles database; a connection error ends the creation.
    CreateDatabase();
    // 4. Raw-frame log and raw mark-byte mode from the first argument.
    const std::string first = ParamCount() >= 1 ? UpperCase(ParamStr(1)) : std::string();
    // The first argument is upper-cased and compared whole: "trace" turns the raw-frame log on,
    // "/TRACE" does not.
    work_->RawFrameLogOn = first == "TRACE";
    work_->RawFrameLog.clear();
    work_->RawMarkBytes = first == "GREEN";

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    DoCreate();
}

TfrmTestWork::~TfrmTestWork() {
    // Reset first, so a Close queued by FormShow finds its weak pointer expired and does nothing.
    alive_.reset();
    DoDestroy();
    FreePointEditors();
    // The unit's callbacks are cleared and the port detached, so the working unit no longer calls
    // into this form or holds the main window's port.
    work_->OnControlsChanged = nullptr;
    work_->OnPrintStudentReport = nullptr;
    work_->DetachPort();
}

// ------------------------------------------------------------------ creation

void TfrmTestWork::CreatePages() {
    PageControl1 = PlaceControl<TPageControl>(this, this, "PageControl1", 0, 0, 640, 480);
    PageControl1->SetAlign(alClient);
    // PageControl1Changing always refuses, so the tabs cannot be clicked; the page changes only
    // through ShowPage.
    PageControl1->OnChanging = [this](TObject* s, bool& allow) { PageControl1Changing(s, allow); };
    const char* names[] = {"TabSheet1", "tsPoints", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"};
    const char* captions[] = {"Configuration", "Point Values", "Scan Master", "Scan Tests", "Output", "Finished"};
    TTabSheet** sheets[] = {&TabSheet1, &tsPoints, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5};
    // Each of the six pages gets Exit, About and Back; the first five get Next and the last gets
    // Done, all stored by page index.
    for (int i = 0; i < 6; ++i) {
        auto* sheet = new TTabSheet(this);
        sheet->SetName(names[i]);
        sheet->SetPageControl(PageControl1);
        sheet->SetCaption(captions[i]);
        *sheets[i] = sheet;

        const std::string no = std::to_string(i);
        // Names carry the page index, e.g. "btnExit0" to "btnExit5".
        btnExit[i] = MakeButton(this, sheet, "btnExit" + no, 8, kRowTop, 90, "E&xit");
        btnExit[i]->OnClick = [this](TObject*) { ConfirmExit(); };
        btnAbout[i] = PlaceControl<TSpeedButton>(this, sheet, "btnAbout" + no, 106, kRowTop - 2, 32, 32);
        btnAbout[i]->SetHint("About");
        btnAbout[i]->SetShowHint(true);
        btnAbout[i]->OnClick = [this](TObject*) { ShowAbout(); };
        btnBack[i] = MakeButton(this, sheet, "btnBack" + no, kBackLeft, kRowTop, 90, "  &Back");
        if (i < 5) {
            btnNext[i] = MakeButton(this, sheet, "btnNext" + no, kNextLeft, kRowTop, 90, "&Next  ");
        } else {
            btnDone = MakeButton(this, sheet, "btnDone", kNextLeft, kRowTop, 90, "&Done  ");
        }
    }
    btnNext[0]->OnClick = [this](TObject*) { btnNext0Click(); };
    btnBack[0]->OnClick = [this](TObject*) { btnBack0Click(); };
    btnNext[1]->OnClick = [this](TObject*) { btnNext1Click(); };
    btnBack[1]->OnClick = [this](TObject*) { btnBack1Click(); };
    btnNext[2]->OnClick = [this](TObject*) { btnNext2Click(); };
    // Next on Scan Master starts disabled; it is bound to the working unit below, which then sets
    // its state.
    btnNext[2]->SetEnabled(false);
    btnBack[2]->OnClick = [this](TObject*) { btnBack2Click(); };
    btnNext[3]->OnClick = [this](TObject*) { btnNext3Click(); };
    btnBack[3]->OnClick = [this](TObject*) { btnBack3Click(); };
    btnNext[4]->OnClick = [this](TObject*) { btnNext4Click(); };
    btnBack[4]->OnClick = [this](TObject*) { btnBack4Click(); };
    btnBack[5]->OnClick = [this](TObject*) { btnBack5Click(); };
    btnDone->OnClick = [this](TObject*) { btnDoneClick(); };

    // All pages are filled before the measuring loop, which needs every control in place.
    CreateConfigurationPage();
    CreatePointsPage();
    CreateScanPages();
    CreateOutputPage();
    CreateFinishedPage();
    // Every control at its design place: the room the pages need. (Below
    // the design size the layout keeps the design's places.)
    for (TTabSheet** sheet : sheets)
        for (int k = 0; k < (*sheet)->ControlCount(); ++k) {
            // The largest right and bottom edge of any control on any page, measured at design
            // places; on the Configuration page the Print box alone reaches 348 + 276 = 624.
            const TControl* c = (*sheet)->Controls(k);
            pageNeedsWidth_ = std::max(pageNeedsWidth_, c->Left() + c->Width());
            pageNeedsHeight_ = std::max(pageNeedsHeight_, c->Top() + c->Height());
        }
    for (int i = 0; i < 6; ++i) {
        (*sheets[i])->OnResize = [this, i](TObject*) { LayoutPage(i); };
        LayoutPage(i);
    }
}

void TfrmTestWork::ApplyMinimumSize(const TTabSheet* page) {
    // What lies around a page is known once the window system has laid the
    // pages out; the smallest window follows from it.
    if (page->ClientWidth() <= 0 || page->ClientHeight() <= 0) return;
    // Window size minus page client size is the frame, tabs and borders; adding what the pages
    // need gives the smallest window. Example: window 640 wide, page 632, need 624 gives a minimum
    // width of 632.
    TSizeConstraints smallest;
    smallest.MinWidth = Width() - page->ClientWidth() + pageNeedsWidth_;
    smallest.MinHeight = Height() - page->ClientHeight() + pageNeedsHeight_;
    // An unchanged minimum is not set again, so resizes that change nothing leave the constraints
    // alone.
    if (smallest.MinWidth == Constraints().MinWidth && smallest.MinHeight == Constraints().MinHeight) return;
    SetConstraints(smallest);
}

void TfrmTestWork::LayoutPage(int index) {
    // The window stretches: the bottom row keeps to the page's bottom edge
    // (Back, Next and Done to its right edge), and the point editors' box
    // and the errors grid grow with the page. Worked out from the page's
    // size whenever it changes, so it holds whenever the window system
    // first lays the pages out. The key's and the students' grids are
    // anchored where they are placed for their page.
    TTabSheet* sheets[] = {TabSheet1, tsPoints, TabSheet2, TabSheet3, TabSheet4, TabSheet5};
    const int width = sheets[index]->ClientWidth(), height = sheets[index]->ClientHeight();
    if (width <= 0 || height <= 0) return;
    ApplyMinimumSize(sheets[index]);
    // Never above or left of where the design puts them: a window smaller
    // than the design keeps the design's places.
    const int top = std::max(kRowTop, height - kRowBottomGap);
    btnExit[index]->SetTop(top);
    btnAbout[index]->SetTop(top - 2);
    // On a page 800 wide Back goes to 598 and Next to 696; on one 600 wide both stay at 430 and
    // 528.
    btnBack[index]->SetLeft(std::max(kBackLeft, width - kBackRightGap));
    btnBack[index]->SetTop(top);
    TButton* forward = index < 5 ? btnNext[index] : btnDone;
    forward->SetLeft(std::max(kNextLeft, width - kNextRightGap));
    forward->SetTop(top);
    // Fills from 74 down to 14 above the bottom row; at the design size, 632 by 428, this gives
    // 612 by 300, the box's placed size.
    if (index == 1) sbPoints->SetBounds(8, 74, std::max(0, width - 20), std::max(0, top - 14 - 74));
    if (index == 2) btnClear2->SetTop(top);
    if (index == 3) {
        // The Scan Tests page's extra buttons follow the bottom row, and the errors grid ends 28
        // pixels above it.
        for (TControl* c : std::vector<TControl*>{btnClear3, BitBtn5, btnTestSets}) c->SetTop(top);
        dbgErrors->SetHeight(std::max(0, top - 28 - dbgErrors->Top()));
    }
}

void TfrmTestWork::CreateConfigurationPage() {
    TTabSheet* p = TabSheet1;
    MakeLabel(this, p, "lblTestName", 12, 14, "TestName:");
    edtTestName = PlaceControl<TEdit>(this, p, "edtTestName", 120, 10, 200, 22);
    MakeLabel(this, p, "lblTestID", 12, 42, "Test ID:");
    edtTestID = PlaceControl<TEdit>(this, p, "edtTestID", 120, 38, 200, 22);
    MakeLabel(this, p, "lblDate", 12, 70, "Date:");
    dtpDate = PlaceControl<TDateTimePicker>(this, p, "dtpDate", 120, 66, 120, 22);
    dtpDate->SetDateFormat(dfShort);
    MakeLabel(this, p, "lblFormNo", 12, 98, "Form Number:");
    edtFormNo = PlaceControl<TEdit>(this, p, "edtFormNo", 120, 94, 60, 22);
    // Four digits only; the rest of the form number is not typed here.
    edtFormNo->SetMaxLength(4);
    MakeLabel(this, p, "lblFormHelp1", 12, 120, "Enter the first four numbers of the form number.");
    MakeLabel(this, p, "lblFormHelp2", 12, 136, "(Last 4 numbers are version numbers.)");
    MakeLabel(this, p, "lblFormQty", 12, 162, "Form Question Qty:");
    edtFormQty = PlaceControl<TEdit>(this, p, "edtFormQty", 130, 158, 40, 22);
    // Read-only and skipped by Tab: ParseFormNumber fills them from the working unit's Q and D.
    edtFormQty->SetReadOnly(true);
    edtFormQty->SetTabStop(false);
    MakeLabel(this, p, "lblFormID", 186, 162, "Form ID Digits:");
    edtFormID = PlaceControl<TEdit>(this, p, "edtFormID", 284, 158, 36, 22);
    edtFormID->SetReadOnly(true);
    edtFormID->SetTabStop(false);
    MakeLabel(this, p, "lblQty", 12, 190, "Number of Relevant Questions:");
    edtQty = PlaceControl<TEdit>(this, p, "edtQty", 196, 186, 50, 22);
    MakeLabel(this, p, "lblQtyRange", 254, 190, "(1-300)");

    auto* labels = PlaceControl<TGroupBox>(this, p, "gbLabels", 8, 216, 330, 84, " Answer Labels ");
    MakeLabel(this, labels, "lblOdd", 8, 26, "Odd Questions");
    MakeLabel(this, labels, "lblEven", 8, 54, "Even Questions");
    // Made row by row: Tab goes along the odd row, then the even row.
    const char letters[] = "ABCDEF";
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 6; ++i) {
            const std::string l(1, letters[i]);
            // Each letter box is 26 pixels right of the last; row 0 at top 22, row 1 at 50, so F
            // on the odd row sits at 112 + 5 × 26 = 242.
            auto* e = PlaceControl<TEdit>(this, labels, (row == 0 ? "edtOdd" : "edtEven") + l, 112 + i * 26,
                                  22 + row * 28, 22, 22);
            e->SetMaxLength(1);
            e->SetCharCase(ecUpperCase);
            (row == 0 ? edtOdd : edtEven)[i] = e;
        }
    }
    // Default puts A to F back into both rows.
    BitBtn4 = MakeButton(this, labels, "BitBtn4", 272, 34, 50, "&Default");
    BitBtn4->OnClick = [this](TObject*) { BitBtn4Click(); };

    MakeLabel(this, p, "lblDisplay", 12, 308, "Display");
    MakeLabel(this, p, "lblDecimals", 12, 324, "Decimal Places");
    cbDecimals = PlaceControl<TComboBox>(this, p, "cbDecimals", 110, 312, 50, 22);
    cbDecimals->SetStyle(csDropDownList);
    for (const char* d : {"1", "2", "3", "4"}) cbDecimals->Items()->Add(d);
    // The first entry, 1, matches the unit's starting Decimals, so nothing is sent until the user
    // picks another.
    cbDecimals->SetItemIndex(0);
    cbDecimals->OnChange = [this](TObject*) { cbDecimalsChange(); };
    cbSoundOn = MakeCheck(this, p, "cbSoundOn", 180, 314, 150, "Use Drop &Sounds", true);
    btnProfile = MakeButton(this, p, "btnProfile", 12, 346, 120, "Load &Profile");
    btnProfile->OnClick = [this](TObject*) { btnProfileClick(); };

    auto* print = PlaceControl<TGroupBox>(this, p, "gbPrintC", 348, 8, 276, 366, " Print ");
    cbNamesC = MakeCheck(this, print, "cbNamesC", 8, 20, 250, kNamesBoxCaption, false);
    cbFieldNamesC = MakeCheck(this, print, "cbFieldNamesC", 8, 42, 260, "Field names in first record of file", false);
    // The field-names box and Browse start disabled.
    cbFieldNamesC->SetEnabled(false);
    edtNamesC = PlaceControl<TEdit>(this, print, "edtNamesC", 8, 68, 170, 22);
    edtNamesC->SetReadOnly(true);
    btnNamesC = MakeButton(this, print, "btnNamesC", 184, 65, 84, "Browse ...");
    btnNamesC->SetEnabled(false);
    dbgNamesC = NewWorkGrid(this, print, "dbgNamesC", wgNamesC, work_->dsNames.get());
    dbgNamesC->SetBounds(8, 98, 260, 180);
    cbPrintScan = MakeCheck(this, print, "cbPrintScan", 8, 286, 260, "Print Student Reports when Scanned", false);
    MakeLabel(this, print, "lblPrintTo", 8, 316, "Print to:");
    cbxPrintScanTo = PlaceControl<TComboBox>(this, print, "cbxPrintScanTo", 64, 312, 204, 22);
    cbxPrintScanTo->SetStyle(csDropDownList);

    // The clicked box is passed in, so one handler serves this page's copy of the names box.
    cbNamesC->OnClick = [this](TObject*) { cbNamesClick(cbNamesC); };
    btnNamesC->OnClick = [this](TObject*) { btnNamesClick(); };

    // Every change to the form number is parsed at once, which refreshes the quantity fields.
    edtFormNo->OnChange = [this](TObject*) { ParseFormNumber(); };
    for (TEdit* e : {edtFormNo, edtQty})
        e->OnKeyPress = [](TObject*, char& key) {
            // Setting key to 0 drops the keystroke; DigitKey lets digits and Backspace through.
            if (!DigitKey(key)) key = 0;
        };
    for (TEdit* e : {edtTestName, edtTestID})
        e->OnKeyPress = [](TObject*, char& key) {
            if (!NameKey(key)) key = 0;
        };
}

void TfrmTestWork::CreatePointsPage() {
    TTabSheet* p = tsPoints;
    MakeLabel(this, p, "lblPoints", 12, 12, "Enter the point values of each question.");
    MakeLabel(this, p, "lblDPoint", 12, 44, "Default Point Value:");
    edtDPoint = PlaceControl<TEdit>(this, p, "edtDPoint", 136, 40, 50, 22);
    edtDPoint->SetText("1");
    edtDPoint->OnKeyPress = [](TObject*, char& key) {
        if (!PointKey(key)) key = 0;
    };
    BitBtn1 = MakeButton(this, p, "BitBtn1", 196, 37, 80, "Set &All");
    BitBtn1->OnClick = [this](TObject*) { BitBtn1Click(); };
    btnGroupSetup = MakeButton(this, p, "btnGroupSetup", 290, 37, 160, "Set Question &Groups");
    btnGroupSetup->OnClick = [this](TObject*) { btnGroupSetupClick(); };
    btnPenalty = MakeButton(this, p, "btnPenalty", 458, 37, 160, "Set Penalty &Values");
    btnPenalty->OnClick = [this](TObject*) { btnPenaltyClick(); };
    // Holds the per-question point editors that BuildPointEditors places and FreePointEditors
    // deletes.
    sbPoints = PlaceControl<TScrollBox>(this, p, "sbPoints", 8, 74, 612, 300);
}

// ------------------------------------------------------- the working unit

void TfrmTestWork::BindWorkFields() {
    // The scan pages' controls hold the unit's control states from now on.
    work_->imgMaster.Bind(imgMaster);
    work_->dbgMaster.Bind(dbgMaster);
    work_->btnNext2.Bind(btnNext[2]);
    work_->lblMaster.Bind(lblMaster);
    work_->imgTests.Bind(imgTests);
    work_->dbgData.Bind(dbgData);
    work_->dbgErrors.Bind(dbgErrors);
    work_->lblError.Bind(lblError);
    work_->lblScore.Bind(lblScore);
    work_->lblStudent.Bind(lblStudent);
    // After the unit changes its state (e.g. the export folder), ShowWorkState copies it back to
    // the Output controls.
    work_->OnControlsChanged = [this](TObject*) { ShowWorkState(); };
    work_->OnPrintStudentReport = [this](TObject*) {
        // The report fields are brought up to date first, so the scan-time report prints what the
        // form now shows.
        SyncReportFields();
        reports_->PrintStudentOnScan();
    };
    // Each change is copied into the unit at once; the assignments below copy the starting states,
    // so the unit agrees before any click.
    cbZeros->OnClick = [this](TObject*) { work_->cbZeros = cbZeros->Checked(); };
    cbQuotes->OnClick = [this](TObject*) { work_->cbQuotes = cbQuotes->Checked(); };
    cbPrintScan->OnClick = [this](TObject*) { work_->cbPrintScan = cbPrintScan->Checked(); };
    cbExport->OnChange = [this](TObject*) { work_->cbExport = cbExport->ItemIndex(); };
    edtFileName->OnChange = [this](TObject*) { work_->edtFileName = edtFileName->Text(); };
    work_->cbZeros = cbZeros->Checked();
    work_->cbQuotes = cbQuotes->Checked();
    work_->cbPrintScan = cbPrintScan->Checked();
    work_->cbNames = cbNames->Checked();
    work_->cbExport = cbExport->ItemIndex();
    work_->edtFileName = edtFileName->Text();
    ShowWorkState();
}

void TfrmTestWork::ShowWorkState() {
    // The export writes the folder it used back into the unit.
    if (edtFileName->Text() != work_->edtFileName) edtFileName->SetText(work_->edtFileName);
    if (cbExport->ItemIndex() != work_->cbExport) cbExport->SetItemIndex(work_->cbExport);
}

// ------------------------------------------------------------ show, close

void TfrmTestWork::ApplyBrand() {
    const TBrand brand = CurrentBrand();
    brandName_ = BrandName(brand);
    settingsFileName_ = BrandSettingsFileName(brand);
    // Run on every show, so the window follows whichever brand is current at that moment.
    const bool ombrix = brand == TBrand::Ombrix;
    SetCaption(brandName_ + " Scorvane");
    lblTitle->SetCaption(ombrix ? "Thank you for using Ombrix." : "Thank you for using the Veltrane machine.");
    imgLogo->SetVisible(ombrix);
    imgLogo2->SetVisible(!ombrix);
    // The scanner pictures: the brand's own takes the place (and the shown
    // state, which the working unit keeps) of the other.
    struct {
        TImage *ombrixPicture, *veltranePicture;
        TDialogControl& state;
    } pictures[] = {{imgMaster, imgMaster2, work_->imgMaster}, {imgTests, imgTests2, work_->imgTests}};
    for (auto& p : pictures) {
        TImage* shown = ombrix ? p.ombrixPicture : p.veltranePicture;
        TImage* hidden = ombrix ? p.veltranePicture : p.ombrixPicture;
        // Already bound to the brand's picture: nothing to move, so later shows leave the pictures
        // as they are.
        if (p.state.Control() == shown) continue;
        // The brand's picture takes the other's place, size and shown state, and the unit's state
        // is bound to it, so the unit's later show and hide act on the picture in view.
        shown->SetBounds(hidden->Left(), hidden->Top(), hidden->Width(), hidden->Height());
        shown->SetVisible(hidden->Visible());
        hidden->SetVisible(false);
        p.state.Bind(shown);
    }
    TBitmap glyph;
    LoadEmbeddedBitmap(ombrix ? kOmbrixAboutGlyph : kVeltraneAboutGlyph, &glyph);
    // One glyph, loaded once, goes on all six About buttons.
    for (TSpeedButton* b : btnAbout) b->SetGlyph(&glyph);
}

void TfrmTestWork::ShowAbout() {
    // The dialog is freed when the unique_ptr goes out of scope, also when ShowModal throws.
    auto about = std::make_unique<TfrmAbout>(this);
    about->ShowModal();
}

void TfrmTestWork::ConfirmExit() {
    // A yes ends the whole program, not only the wizard.
    if (WorkConfirm("Are you sure you want to exit?")) Application->Terminate();
}

void TfrmTestWork::FormShow(TObject*) {
    ApplyBrand();
    // The printer list is filled before ReadSettings, which looks in it for the saved printer.
    cbxPrintScanTo->Items()->Clear();
    for (int i = 0; i < Printer()->Printers().Count(); ++i)
        cbxPrintScanTo->Items()->Add(Printer()->Printers().Strings(i));
    ReadSettings();
    dtpDate->SetDate(Date());

    // The port set on SioComPort1 by the opener is attached before the first page and the scanner
    // start.
    work_->AttachPort(SioComPort1);
    ShowPage(0);
    UpdateNamesControls();
    try {
        work_->StartScanner();
    } catch (const std::exception& e) {
        WorkMessage(wmError, "An error occurred while trying to access the com port.\r\nPlease make sure that the " +
                                 brandName_ + " software is properly configured.\r\n(" + e.what() + ")");
        // The close request is handled once the show is over.
        std::weak_ptr<bool> alive = alive_;
        // The weak pointer expires in the destructor, so a window already destroyed when the queue
        // runs is not closed.
        UiQueue::Post([this, alive] {
            if (!alive.expired()) Close();
        });
    }
}

void TfrmTestWork::ReadSettings() {
    const TWizardSettings s = ReadWizardSettings(SettingsFilePath());
    work_->OddLabels = s.OddLbls;
    work_->EvenLabels = s.EvenLbls;
    ShowAnswerLabels();
    work_->DropSounds.SetEnabled(s.SoundOn);
    edtFileName->SetText(s.LastDir);
    cbPrintScan->SetChecked(s.PrintScan);
    // No item when the saved printer is not in the list; the names are matched without regard to
    // case.
    cbxPrintScanTo->SetItemIndex(-1);
    for (int i = 0; i < cbxPrintScanTo->Items()->Count(); ++i)
        if (SameText(cbxPrintScanTo->Items()->Strings(i), s.PrintScanTo)) {
            cbxPrintScanTo->SetItemIndex(i);
            break;
        }
    cbSumOverall->SetChecked(s.SumOverall);
    cbStdOverall->SetChecked(s.StdOverall);
    cbStdCorrect->SetChecked(s.StdCorrect);
    edtImage->SetText(s.ImageFile);
    // The last form is only a suggestion: the names file's IDs are checked
    // against the form in use, at Configuration Next.
    edtFormNo->SetText(s.LastForm);
    ParseFormNumber();
    // The settings' names file is only taken when the field is empty, so a file already chosen
    // stays.
    if (edtNames->Text().empty()) {
        edtNames->SetText(s.NameFile);
        edtNamesC->SetText(s.NameFile);
    }
    // UseNames is applied and the names loaded only when the file exists; otherwise the names box
    // keeps its state.
    if (!edtNames->Text().empty() && FileExists(edtNames->Text())) {
        cbNames->SetChecked(s.UseNames);
        UpdateNamesControls();
        work_->LoadNamesFile(edtNames->Text());
    }
    // The unit's sound state was set from the settings above; the box shows it.
    cbSoundOn->SetChecked(work_->DropSounds.Enabled());
}

void TfrmTestWork::WriteSettings() {
    TWizardSettings s;
    s.OddLbls = work_->OddLabels;
    s.EvenLbls = work_->EvenLabels;
    // Saved trimmed; the other fields are saved as shown.
    s.LastForm = Trim(edtFormNo->Text());
    s.SoundOn = work_->DropSounds.Enabled();
    s.LastDir = edtFileName->Text();
    s.PrintScan = cbPrintScan->Checked();
    s.PrintScanTo = cbxPrintScanTo->Text();
    s.SumOverall = cbSumOverall->Checked();
    s.StdOverall = cbStdOverall->Checked();
    s.StdCorrect = cbStdCorrect->Checked();
    s.ImageFile = edtImage->Text();
    s.NameFile = edtNames->Text();
    s.UseNames = cbNames->Checked();
    WriteWizardSettings(SettingsFilePath(), s);
}

bool TfrmTestWork::WidgetEvent(QEvent* event) {
    // A close asked for by the window system (close box, Alt+F4); the
    // wizard's own closes (Back on the first page, Done after its own
    // question) do not come this way.
    if (event->type() == QEvent::Close && !WorkConfirm("Are you sure you want to exit?")) {
        // Ignoring the event and returning true keeps the window open after a No.
        event->ignore();
        return true;
    }
    return TForm::WidgetEvent(event);
}

void TfrmTestWork::FormClose(TObject*, TCloseAction&) {
    LogWrite("Work Screen Closed");
    // Written on every close, including Back on the first page.
    WriteSettings();
}

void TfrmTestWork::PageControl1Changing(TObject*, bool& allowChange) { allowChange = false; }

void TfrmTestWork::ShowPage(TTabSheet* page) { ShowPage(page->PageIndex()); }

void TfrmTestWork::ShowPage(int index) {
    PageControl1->SetActivePageIndex(index);
    // Page index to the unit's page; index must be 0 to 5.
    static const TWorkPage pages[] = {wpConfiguration, wpPointValues, wpScanMaster,
                                      wpScanTests,     wpOutput,      wpFinished};
    work_->ActivePage = pages[index];
    // Back on the Configuration page the form may be typed anew: it is in
    // use again at the next Configuration Next.
    if (index == 0) work_->SetFormInUse(false);
    // The page's own show step runs after it has become the active page.
    if (index == 0) TabSheet1Show();
    if (index == 3) TabSheet3Show();
    if (index == 4) TabSheet4Show();
}

// ------------------------------------------------------- configuration

bool TfrmTestWork::DigitKey(char key) { return (key >= '0' && key <= '9') || key == '\b'; }

bool TfrmTestWork::NameKey(char key) {
    for (char bad : std::string("/:<>\\|"))
        if (key == bad) return false;
    return true;
}

bool TfrmTestWork::PointKey(char key) { return DigitKey(key) || key == '.'; }

void TfrmTestWork::ParseFormNumber() {
    // The unit returns the text it accepted; if setting the edit's text runs OnChange again, that
    // second pass finds the text equal and stops.
    const std::string trimmed = work_->ParseFormNumber(edtFormNo->Text());
    if (trimmed != edtFormNo->Text()) edtFormNo->SetText(trimmed);
    edtFormQty->SetText(std::to_string(work_->Q));
    edtFormID->SetText(std::to_string(work_->D));
    // The relevant question count is reset to the form's full quantity on every form-number
    // change.
    edtQty->SetText(std::to_string(work_->Q));
}

void TfrmTestWork::ShowAnswerLabels() {
    work_->OddLabels = TTestWorkData::NormaliseAnswerLabels(work_->OddLabels);
    work_->EvenLabels = TTestWorkData::NormaliseAnswerLabels(work_->EvenLabels);
    for (int i = 0; i < 6; ++i) {
        edtOdd[i]->SetText(work_->OddLabels.substr(static_cast<std::size_t>(i), 1));
        edtEven[i]->SetText(work_->EvenLabels.substr(static_cast<std::size_t>(i), 1));
    }
}

void TfrmTestWork::ReadAnswerLabels() {
    std::vector<std::string> odd, even;
    for (int i = 0; i < 6; ++i) {
        odd.push_back(edtOdd[i]->Text());
        even.push_back(edtEven[i]->Text());
    }
    // The six boxes of each row become one label string in the unit.
    work_->OddLabels = TTestWorkData::ReadAnswerLabels(odd);
    work_->EvenLabels = TTestWorkData::ReadAnswerLabels(even);
}

void TfrmTestWork::BitBtn4Click() {
    const char letters[] = "ABCDEF";
    for (int i = 0; i < 6; ++i) {
        edtOdd[i]->SetText(std::string(1, letters[i]));
        edtEven[i]->SetText(std::string(1, letters[i]));
    }
}

void TfrmTestWork::cbDecimalsChange() {
    Integer d = 1;
    // The list holds only 1 to 4; any text that is not a number falls back to 1.
    if (!TryStrToInt(cbDecimals->Text(), d)) d = 1;
    work_->Decimals = d;
}

void TfrmTestWork::TabSheet1Show() {
    cbSoundOn->SetChecked(work_->DropSounds.Enabled());
    // Focus is set only when the edit can take it.
    if (edtTestName->CanFocus()) edtTestName->SetFocus();
}

void TfrmTestWork::btnNext0Click() {
    LogWrite("Configuration Next Clicked");
    int n = 0;
    // n receives the relevant question count when the check passes.
    const auto check = TTestWorkData::CheckConfiguration(edtTestName->Text(), edtFormNo->Text(), edtQty->Text(), n);
    if (check != TTestWorkData::ccOk) {
        // Too many questions is an error; the other failures are information. Focus goes to the
        // test name for a missing name or form, to the form number for too many questions, and
        // nowhere otherwise.
        WorkMessage(check == TTestWorkData::ccTooManyQuestions ? wmError : wmInformation,
                    TTestWorkData::ConfigCheckMessage(check));
        TEdit* focus = check == TTestWorkData::ccNameOrFormMissing  ? edtTestName
                       : check == TTestWorkData::ccTooManyQuestions ? edtFormNo
                                                                    : nullptr;
        if (focus && focus->CanFocus()) focus->SetFocus();
        return;
    }
    // Labels, name and ID go into the unit first; the old point editors are freed before
    // ConfigurationNext and new ones built for its N.
    ReadAnswerLabels();
    work_->TestName = edtTestName->Text();
    work_->TestID = edtTestID->Text();
    FreePointEditors();
    work_->ConfigurationNext(n, cbSoundOn->Checked());
    BuildPointEditors();
    ShowPage(1);
}

void TfrmTestWork::btnBack0Click() {
    LogWrite("Configuration Back Clicked");
    // Close runs FormClose, which writes the settings.
    Close();
}

void TfrmTestWork::BuildPointEditors() {
    // Each build starts from a default point value of 1.
    edtDPoint->SetText("1");
    work_->PreparePointKey();
    for (int n = 1; n <= work_->N; ++n) {
        // Editors are named from "P" and the question number, bound to the master data set, and
        // filter keys as edtDPoint does.
        const TQuestionEditor editor = PlaceQuestionEditor(this, sbPoints, "P", n, work_->dsMaster.get(),
                                                           [](TObject*, char& k) {
                                                               if (!PointKey(k)) k = 0;
                                                           });
        PointLabels.push_back(editor.Label);
        PointEditors.push_back(editor.Edit);
    }
}

void TfrmTestWork::FreePointEditors() {
    // Editors are deleted before their labels, each list from its back.
    while (!PointEditors.empty()) {
        delete PointEditors.back();
        PointEditors.pop_back();
    }
    while (!PointLabels.empty()) {
        delete PointLabels.back();
        PointLabels.pop_back();
    }
}

// The text is passed as typed; the unit reads the value from it.
void TfrmTestWork::BitBtn1Click() { work_->SetAllPoints(edtDPoint->Text()); }

void TfrmTestWork::btnNext1Click() {
    LogWrite("Point Values Next Clicked");
    work_->PointValuesNext();
    // Sized from the window: at 640 by 480 the grid is 605 by 305, then anchored on all sides so
    // it grows with the window.
    dbgMaster->SetBounds(8, 56, Width() - 35, Height() - 175);
    dbgMaster->SetAnchors(akLeft | akTop | akRight | akBottom);
    ShowPage(2);
}

void TfrmTestWork::btnBack1Click() {
    LogWrite("Point Values Back Clicked");
    ShowPage(0);
}
