// The scoring wizard's later pages: Scan Master, Scan Tests, Output and
// Finished, the names-file controls shared with the configuration page,
// and the hand-offs to the dialogs.

#include "app/fmTestWork.h"
#include "app/fmTestWorkControls.h"

#include "app/BrandResources.h"
#include "app/WorkGrids.h"
#include "app/WorkPrompts.h"
#include "app/WorkReports.h"
#include "app/uLogFileOq.h"
#include "dbgrid/DBGrid.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/core/Strings.h"
#include "platform/core/UiQueue.h"
#include "platform/data/DB.h"
#include "platform/gui/Prompts.h"

using namespace testwork_controls;

namespace {

// The folder part of a file name, with its trailing "/".
std::string FolderOf(const std::string& fileName) {
    // Only "/" is looked for as a separator: "exports/result.csv" gives "exports/", and a name
    // with no "/" gives an empty string.
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace

// ------------------------------------------------------------------ creation

void TfrmTestWork::CreateScanPages() {
    // The key's picture and grid share one area at the same place. The grid starts hidden, and of
    // the two pictures only the default brand's is visible at creation.
    TTabSheet* m = TabSheet2;
    lblMaster = MakeLabel(this, m, "lblMaster", 12, 16, "Please scan the master test form now.");
    lblMaster->Font()->SetStyle(fsBold);
    lblMaster->Font()->SetSize(10);
    imgMaster = MakePicture(this, m, "imgMaster", 150, 60, 320, 240, kScanMasterPicture);
    imgMaster2 = MakePicture(this, m, "imgMaster2", 150, 60, 320, 240, kVeltraneScanMasterPicture);
    imgMaster2->SetVisible(false);
    // The grid is bound to the working unit's data source here, so work_ and its dsMaster must
    // already exist when the pages are made.
    dbgMaster = NewWorkGrid(this, m, "dbgMaster", wgMaster, work_->dsMaster.get());
    dbgMaster->SetBounds(8, 56, 605, 305);
    dbgMaster->SetVisible(false);
    btnClear2 = MakeButton(this, m, "btnClear2", 190, 388, 110, "Clear Values");
    btnClear2->OnClick = [this](TObject*) { btnClear2Click(); };

    // Scan Tests page. The errors grid, the students' grid, their label and the score start
    // hidden, and the scanner pictures fill the page until they are shown.
    TTabSheet* t = TabSheet3;
    lblTests = MakeLabel(this, t, "lblTests", 12, 12, "Drop Test Forms Through Scanner Now");
    lblTests->Font()->SetStyle(fsBold);
    lblTests->Font()->SetSize(10);
    // A double click on the heading shows the raw frame log, and only when that log is switched on
    // (see lblTestsDblClick).
    lblTests->OnDblClick = [this](TObject*) { lblTestsDblClick(); };
    lblStudent = MakeLabel(this, t, "lblStudent", 12, 34, " ");
    lblStudent->Font()->SetStyle(fsBold);
    lblScore = MakeLabel(this, t, "lblScore", 300, 34, "");
    imgTests = MakePicture(this, t, "imgTests", 150, 60, 320, 240, kScanTestsPicture);
    imgTests2 = MakePicture(this, t, "imgTests2", 150, 60, 320, 240, kVeltraneScanTestsPicture);
    imgTests2->SetVisible(false);
    lblError = MakeLabel(this, t, "lblError", 8, 56, "Errors");
    dbgErrors = NewWorkGrid(this, t, "dbgErrors", wgErrors, work_->dsError.get());
    dbgErrors->SetBounds(8, 74, 92, 286);
    dbgData = NewWorkGrid(this, t, "dbgData", wgData, work_->dsData.get());
    dbgData->SetBounds(107, 56, 506, 305);
    // The score label is hidden with the grids, so no empty score shows before the first sheet.
    for (TControl* c : std::vector<TControl*>{lblError, dbgErrors, dbgData, lblScore}) c->SetVisible(false);
    btnClear3 = MakeButton(this, t, "btnClear3", 146, 388, 90, "Delete Record");
    btnClear3->OnClick = [this](TObject*) { btnClear3Click(); };
    BitBtn5 = MakeButton(this, t, "BitBtn5", 240, 388, 120, "Edit Master Answers");
    BitBtn5->OnClick = [this](TObject*) { BitBtn5Click(); };
    btnTestSets = MakeButton(this, t, "btnTestSets", 364, 388, 62, "Test Sets");
    btnTestSets->OnClick = [this](TObject*) { btnTestSetsClick(); };
    // BindGrids wires all three grids, so it must run only after dbgMaster, dbgErrors and dbgData
    // have all been made, as the last step here.
    BindGrids();
}

// The left column holds the export box and the report buttons. The right "Print" box holds the
// question groups, the names file and the report image.
void TfrmTestWork::CreateOutputPage() {
    TTabSheet* p = TabSheet4;
    cbZeros = MakeCheck(this, p, "cbZeros", 12, 8, 290, "Use Leading Zeros for All ID Output", true);

    auto* exportBox = PlaceControl<TGroupBox>(this, p, "gbExport", 8, 32, 300, 150, " Export ");
    cbExport = PlaceControl<TComboBox>(this, exportBox, "cbExport", 8, 20, 284, 22);
    cbExport->SetStyle(csDropDownList);
    // The captions are added in format order, so the combo's ItemIndex is the format number that
    // work_->cbExport and a profile's DefExpFmt hold.
    for (int i = 0; i < kExportFormatCount; ++i) cbExport->Items()->Add(ExportFormatCaption(i));
    MakeLabel(this, exportBox, "lblFileName", 8, 48, "Last Save Directory:");
    edtFileName = PlaceControl<TEdit>(this, exportBox, "edtFileName", 8, 66, 284, 22);
    // Read-only: the folder is filled from a profile or from the unit through ShowWorkState after
    // an export. The Browse button that could set it starts hidden.
    edtFileName->SetReadOnly(true);
    cbQuotes = MakeCheck(this, exportBox, "cbQuotes", 8, 94, 284, "Use &Quotes (\") in Output File", false);
    btnExport = MakeButton(this, exportBox, "btnExport", 8, 116, 130, "&Export to File");
    btnExport->OnClick = [this](TObject*) { btnExportClick(); };
    btnExpBrowse = MakeButton(this, exportBox, "btnExpBrowse", 200, 116, 90, "Browse ...");
    btnExpBrowse->SetVisible(false);
    btnExpBrowse->OnClick = [this](TObject*) { btnExpBrowseClick(); };

    cbStdCorrect = MakeCheck(this, p, "cbStdCorrect", 12, 190, 290, "Print Correct Answers", true);
    cbSumOverall = MakeCheck(this, p, "cbSumOverall", 12, 212, 140, "Print Overall Results", true);
    cbStdOverall = MakeCheck(this, p, "cbStdOverall", 160, 212, 140, "Print Overall Results", true);
    btnSummary = MakeButton(this, p, "btnSummary", 12, 240, 144, "&Summary Report Output");
    btnSummary->OnClick = [this](TObject*) { btnSummaryClick(); };
    btnReports = MakeButton(this, p, "btnReports", 160, 240, 148, "Student &Reports Output");
    btnReports->OnClick = [this](TObject*) { btnReportsClick(); };
    btnAReport = MakeButton(this, p, "btnAReport", 12, 274, 144, "&Analysis Report");
    btnAReport->OnClick = [this](TObject*) { btnAReportClick(); };
    BitBtn3 = MakeButton(this, p, "BitBtn3", 160, 274, 148, "Save Profile As...");
    BitBtn3->OnClick = [this](TObject*) { BitBtn3Click(); };

    auto* print = PlaceControl<TGroupBox>(this, p, "gbPrint", 316, 4, 308, 374, " Print ");
    BitBtn2 = MakeButton(this, print, "BitBtn2", 8, 18, 160, "Set Question &Groups");
    BitBtn2->OnClick = [this](TObject*) { btnGroupSetupClick(); };
    // This uses the same caption as the configuration page's box; cbNamesClick keeps the two
    // ticked alike.
    cbNames = MakeCheck(this, print, "cbNames", 8, 50, 290, kNamesBoxCaption, false);
    cbNames->OnClick = [this](TObject*) { cbNamesClick(cbNames); };
    cbFieldNames = MakeCheck(this, print, "cbFieldNames", 8, 72, 290, "Field names in first record of file", false);
    // Both the field-names box and Browse start disabled. UpdateNamesControls enables Browse when
    // names are switched on.
    cbFieldNames->SetEnabled(false);
    edtNames = PlaceControl<TEdit>(this, print, "edtNames", 8, 96, 200, 22);
    edtNames->SetReadOnly(true);
    btnNames = MakeButton(this, print, "btnNames", 214, 93, 86, "Browse ...");
    btnNames->SetEnabled(false);
    btnNames->OnClick = [this](TObject*) { btnNamesClick(); };
    dbgNames = NewWorkGrid(this, print, "dbgNames", wgNames, work_->dsNames.get());
    dbgNames->SetBounds(8, 124, 292, 120);
    MakeLabel(this, print, "lblImage", 8, 252, "Image");
    MakeLabel(this, print, "lblImageFile", 8, 274, "File Name:");
    edtImage = PlaceControl<TEdit>(this, print, "edtImage", 72, 270, 136, 22);
    edtImage->SetReadOnly(true);
    btnImage = MakeButton(this, print, "btnImage", 214, 267, 86, "Browse ...");
    btnImage->OnClick = [this](TObject*) { btnImageClick(); };
    BitBtn6 = MakeButton(this, print, "BitBtn6", 214, 299, 86, "Clear");
    BitBtn6->OnClick = [this](TObject*) { BitBtn6Click(); };
    // AutoSize is turned off so that the word wrap breaks the hint inside the 200-pixel width set
    // just after.
    auto* hint = MakeLabel(this, print, "lblImageSize", 8, 304, "Image size shuold be 1.5\" wide x 0.75\" high (.bmp)");
    hint->SetAutoSize(false);
    hint->SetWordWrap(true);
    hint->SetBounds(8, 302, 200, 34);

    // The dialogs are owned by the window. OpenDialog1 picks the names file, OpenDialog2 picks the
    // report image, and SaveDialog2 picks the export folder.
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->DefaultExt = "TXT";
    OpenDialog1->Filter = "Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*";
    OpenDialog2 = new TOpenDialog(this);
    OpenDialog2->SetName("OpenDialog2");
    OpenDialog2->Filter = "Bitmap Files (*.bmp)|*.bmp";
    SaveDialog2 = new TSaveDialog(this);
    SaveDialog2->SetName("SaveDialog2");
}

// The thank-you page shows the default brand's logo. The other brand's logo and Image1, which has
// no picture, start hidden.
void TfrmTestWork::CreateFinishedPage() {
    TTabSheet* p = TabSheet5;
    lblTitle = MakeLabel(this, p, "lblTitle", 16, 16, "Thank you for using Ombrix.");
    lblTitle->Font()->SetSize(14);
    lblTitle->Font()->SetStyle(fsBold);
    lblTitle->Font()->SetColor(clNavy);
    imgLogo = MakePicture(this, p, "imgLogo", 150, 80, 320, 192, kOmbrixLogo);
    imgLogo2 = MakePicture(this, p, "imgLogo2", 150, 80, 320, 192, kVeltraneLogo);
    imgLogo2->SetVisible(false);
    Image1 = MakePicture(this, p, "Image1", 8, 330, 108, 54, nullptr);
    Image1->SetVisible(false);
}

// ------------------------------------------------------------------- grids

void TfrmTestWork::BindGrids() {
    // Cell colours: the key's blanks and multiple marks; the students'
    // wrong, blank and multiple answers against the key; each error row in
    // the colour of its kind. The students' IDs show with D digits.
    dbgMaster->OnCellLoaded = [this](TObject*, Integer dataCol, const Variant& dataRow, Variant& value) {
        // The key's colour depends only on the cell's own text.
        dbgMaster->SetCellColor(dataCol, dataRow, work_->MasterCellColor(VarToStr(value)));
    };
    dbgData->OnCellLoaded = [this](TObject*, Integer dataCol, const Variant& dataRow, Variant& value) {
        // Columns with no field are left as the grid paints them.
        TField* field = dbgData->FieldOfCol(dataCol);
        if (!field) return;
        const std::string& name = field->FieldName();
        // For the ID column, the value itself is replaced, so the grid shows the unit's text
        // instead of the stored one. Every field whose name begins with "Q" is an answer, and only
        // its colour changes.
        if (name == "IDNo") {
            value = Variant(work_->DataCellIdText(VarToStr(value)));
        } else if (!name.empty() && name[0] == 'Q') {
            dbgData->SetCellColor(dataCol, dataRow, work_->DataCellColor(field, VarToStr(value)));
        }
    };
    dbgErrors->OnCellLoaded = [this](TObject*, Integer dataCol, const Variant& dataRow, Variant&) {
        // ErrorsCellColor gets the row's colour from the error table's colour field; clNone leaves
        // the cell in the grid's own colour.
        const TColor color = ErrorsCellColor(dataCol, static_cast<TColor>(work_->qmtErrordColor->AsInteger()));
        if (color != clNone) dbgErrors->SetCellColor(dataCol, dataRow, color);
    };
    // Editing a student's answer rescores at once; leaving the cell posts
    // the record once the grid has written the value.
    dbgData->OnCellEdit = [this](TObject*, Integer, const Variant&, bool) { work_->ScoreCurrentRecord(); };
    // The post is queued rather than done here, so it runs after the grid has written the cell.
    // The weak copy of alive_ makes the queued call do nothing if the window was freed meanwhile.
    dbgData->OnEndCellEdit = [this](TObject*, Integer, const Variant&, bool&) {
        std::weak_ptr<bool> alive = alive_;
        UiQueue::Post([this, alive] {
            if (alive.expired()) return;
            TDataSet* data = work_->qmtData;
            if (data->State() == dsEdit || data->State() == dsInsert) data->Post();
        });
    };
    // The working unit calls these two to clear every row's selected bit and to select one row, a
    // range from the bookmark to itself.
    work_->OnResetRowState = [this](TObject*) { dbgData->ResetRowState(RowStateBit(rskSelected)); };
    work_->OnSelectRow = [this](TObject*, const TBookmark& row) {
        dbgData->SelectRows(Variant(row), Variant(row), true);
    };
    // Typing into the key and the students' answers: labels, "-" and "?";
    // any key in the students' ID column.
    dbgMaster->OnKeyPress = [this](TObject*, char& key) { dbgMasterKeyPress(key); };
    dbgData->OnKeyPress = [this](TObject*, char& key) { dbgDataKeyPress(key); };
}

void TfrmTestWork::RepaintAnswerColours() {
    // The colours come from the cell-loaded event, which runs as a cell is
    // painted; every answer cell may have changed.
    dbgData->Invalidate();
}

void TfrmTestWork::dbgMasterKeyPress(char& key) {
    if (!AnswerKey(key)) key = 0;
}

void TfrmTestWork::dbgDataKeyPress(char& key) {
    // The ID column is found by its field, whatever number the table's
    // layout gives it.
    TField* field = dbgData->FieldOfCol(dbgData->CurrentDataCol());
    if (field && field->FieldName() == "IDNo") return;
    if (!AnswerKey(key)) key = 0;
}

// --------------------------------------------------------------- Scan Master

void TfrmTestWork::btnNext2Click() {
    LogWrite("Scan Master Next Clicked");
    work_->ScanMasterNext();
    // The grid's size follows the window's size at this moment, and the anchors let it grow with
    // the window afterwards. For example, a 760 by 620 window gives a grid 626 wide and 445 high.
    dbgData->SetBounds(107, 56, Width() - 134, Height() - 175);
    dbgData->SetAnchors(akLeft | akTop | akRight | akBottom);
    // The students' ID stays in view while the answers scroll past it: the
    // columns up to it (the hidden record number before it) are fixed.
    for (Integer c = 1; c <= dbgData->Cols(); ++c)
        if (TField* field = dbgData->FieldOfCol(c); field && field->FieldName() == "IDNo")
            dbgData->SetFixedColCount(dbgData->GetDisplayCol(c));
    // Page indices run 0 configuration, 1 points, 2 scan master, 3 scan tests, 4 output, 5
    // finished.
    ShowPage(3);
}

void TfrmTestWork::btnBack2Click() {
    LogWrite("Scan Master Back Clicked");
    ShowPage(1);
}

void TfrmTestWork::btnClear2Click() {
    LogWrite("Scan Master Clear Values Clicked");
    // An empty key has nothing to clear, so no question is asked.
    if (work_->qmtMaster->IsEmpty()) return;
    if (!WorkConfirm("Are you sure that you want to clear the values of the current record?")) return;
    work_->ClearMasterAnswers();
}

bool TfrmTestWork::AnswerKey(char& key) const {
    // Backspace passes unchanged so a cell's text can still be deleted.
    if (key == '\b') return true;
    // Only a to z are upper-cased. The allowed set is built from the current labels at each key,
    // so changed labels apply at once. With labels "ABCD" and "FGHJ", "b" becomes "B" and is
    // accepted; "e" is refused, and the caller then sets the key to 0.
    const char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    const std::string allowed = work_->OddLabels + work_->EvenLabels + "-?";
    if (allowed.find(upper) == std::string::npos) return false;
    key = upper;
    return true;
}

// ---------------------------------------------------------------- Scan Tests

void TfrmTestWork::TabSheet3Show() { work_->ScanTestsShow(); }

void TfrmTestWork::btnNext3Click() {
    LogWrite("Scan Tests Next Clicked");
    // The page's values reach the working unit and the reports before the summary file is named,
    // and the names controls match the box before the Output page shows.
    SyncReportFields();
    reports_->SetSummaryFileName();
    UpdateNamesControls();
    ShowPage(4);
}

void TfrmTestWork::btnBack3Click() {
    LogWrite("Scan Tests Back Clicked");
    // Only a Yes answer goes back; No keeps the scanned tests and this page.
    if (WorkConfirm("Going back to the 'Scan Master' screen will clear all scanned tests.\r\n"
                    "Are you sure you want to go back?"))
        ShowPage(2);
}

void TfrmTestWork::btnClear3Click() {
    LogWrite("Scan Tests Delete Record Clicked");
    TDataSet* data = work_->qmtData;
    // With an inactive or empty table there is nothing to delete, so no question is asked.
    if (!data->Active() || data->IsEmpty()) return;
    if (!WorkConfirm("Are you sure that you want to delete this record and all of its values?")) return;
    // A row still in edit or insert is posted first, so Delete acts on a stored record.
    if (data->State() == dsEdit || data->State() == dsInsert) data->Post();
    data->Delete();
}

void TfrmTestWork::lblTestsDblClick() {
    // Without the raw frame log, the double click does nothing.
    if (work_->RawFrameLogOn) WorkMessage(wmInformation, work_->RawFrameLog);
}

// -------------------------------------------------------------------- Output

void TfrmTestWork::TabSheet4Show() {
    // The unit prepares the page first, and then the combo is set from the unit's format so both
    // agree.
    work_->OutputShow();
    cbExport->SetItemIndex(work_->cbExport);
}

void TfrmTestWork::btnNext4Click() {
    LogWrite("Output Next Clicked");
    ShowPage(5);
}

void TfrmTestWork::btnBack4Click() {
    LogWrite("Output Back Clicked");
    ShowPage(3);
}

void TfrmTestWork::cbNamesClick(TCheckBox* clicked) {
    // Setting the other box fires its OnClick, which comes back here. The flag stops that second
    // pass, so each click mirrors once and updates the unit and the controls once.
    if (updatingNames_) return;
    updatingNames_ = true;
    TCheckBox* other = clicked == cbNames ? cbNamesC : cbNames;
    other->SetChecked(clicked->Checked());
    updatingNames_ = false;
    work_->cbNames = clicked->Checked();
    UpdateNamesControls();
}

void TfrmTestWork::UpdateNamesControls() {
    // Both pages' names edits, grids and Browse buttons follow cbNames. Disabled ones are greyed
    // with the button face colour.
    const bool on = cbNames->Checked();
    const std::vector<TControl*> shown = {edtNames, edtNamesC, dbgNames, dbgNamesC};
    for (TControl* c : shown) {
        c->SetEnabled(on);
        c->SetColor(on ? clWindow : clBtnFace);
    }
    btnNames->SetEnabled(on);
    btnNamesC->SetEnabled(on);
}

void TfrmTestWork::LoadNamesFile(const std::string& fileName) {
    // If the unit cannot load the file, the exception leaves before either edit changes, so they
    // keep the name of the last file loaded.
    work_->LoadNamesFile(fileName);
    edtNames->SetText(fileName);
    edtNamesC->SetText(fileName);
}

void TfrmTestWork::btnNamesClick() {
    LogWrite("Output Student File Name Browse Clicked");
    // A cancelled dialog leaves the names table and both edits as they were.
    if (!OpenDialog1->Execute()) return;
    LoadNamesFile(OpenDialog1->FileName);
}

void TfrmTestWork::btnImageClick() {
    LogWrite("Output Image File Name Browse Clicked");
    if (OpenDialog2->Execute()) edtImage->SetText(OpenDialog2->FileName);
}

void TfrmTestWork::BitBtn6Click() { edtImage->SetText(""); }

void TfrmTestWork::btnExpBrowseClick() {
    // Only the folder of the chosen name is kept, since the export makes its own file name there.
    if (SaveDialog2->Execute()) edtFileName->SetText(FolderOf(SaveDialog2->FileName));
}

void TfrmTestWork::btnExportClick() {
    // The Output page's choices are copied into the unit just before it exports. ShowWorkState
    // then puts the unit's save folder back into the read-only edit.
    work_->cbExport = cbExport->ItemIndex();
    work_->cbQuotes = cbQuotes->Checked();
    work_->cbZeros = cbZeros->Checked();
    work_->edtFileName = edtFileName->Text();
    work_->btnExportClick();
    ShowWorkState();
}

void TfrmTestWork::SyncReportFields() {
    work_->TestName = edtTestName->Text();
    work_->TestID = edtTestID->Text();
    work_->cbZeros = cbZeros->Checked();
    work_->cbNames = cbNames->Checked();
    reports_->TestDate = dtpDate->Date();
    reports_->FormNo = edtFormNo->Text();
    reports_->edtImage = edtImage->Text();
    reports_->cbSumOverall = cbSumOverall->Checked();
    reports_->cbStdOverall = cbStdOverall->Checked();
    reports_->cbStdCorrect = cbStdCorrect->Checked();
    reports_->cbxPrintScanTo = cbxPrintScanTo->Text();
}

void TfrmTestWork::btnSummaryClick() {
    // Each report button copies the current options first, so a report never uses values left from
    // an earlier click.
    SyncReportFields();
    reports_->btnSummaryClick();
}

void TfrmTestWork::btnReportsClick() {
    SyncReportFields();
    reports_->btnReportsClick();
}

void TfrmTestWork::btnAReportClick() {
    SyncReportFields();
    reports_->btnAReportClick();
}

// ------------------------------------------------------------------ dialogs

// ------------------------------------------------------------------ Finished

void TfrmTestWork::btnBack5Click() {
    LogWrite("Finished Back Clicked");
    ShowPage(4);
}

void TfrmTestWork::btnDoneClick() {
    LogWrite("Finished Done Clicked");
    // A No answer keeps the wizard open on the Finished page.
    if (WorkConfirm("Are you sure you are done?")) Close();
}
