/*
 * Builds the Test Sets dialog: a grid of saved test sets, buttons to delete, load (replace or
 * append) and save a set, a popup menu for .tsf files, and two progress bars that start hidden.
 * The form only places the controls and forwards their events to the TTestSetsData unit in Data,
 * which is given the controls it updates through Bind. On each show the unit runs its own show
 * step first, and only then is the grid attached to the unit's qrySets query. The destructor
 * detaches the grid before the form's components are destroyed.
 */
#include "app/fmTestSets.h"

#include "platform/gui/PlaceControl.h"

namespace {

// Every button on this dialog is 30 pixels high; only the place, width and caption differ.
TButton* NewSetsButton(TForm* form, const char* name, const char* caption, int left, int top, int width) {
    return PlaceControl<TButton>(form, form, name, left, top, width, 30, caption);
}

// Labels start 200 by 16; lblSaveAs is widened to 280 after it is made.
TLabel* NewLabel(TForm* form, const char* name, const char* caption, int left, int top) {
    auto* l = PlaceControl<TLabel>(form, form, name, left, top, 200, 16);
    l->SetCaption(caption);
    return l;
}

}  // namespace

// Data is owned by the form and is created before any control, so the Bind calls and event lambdas
// below can use it.
TfrmTstSets::TfrmTstSets(TComponent* owner) : TForm(owner), Data(new TTestSetsData(this)) {
    SetName("frmTstSets");
    SetCaption("Test Sets");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(620);
    SetClientHeight(412);

    Label1 = NewLabel(this, "Label1", "Saved Test Sets", 12, 8);
    dbgTestSets = new TDialogGrid(this, this, "dbgTestSets");
    dbgTestSets->SetBounds(12, 28, 596, 200);
    dbgTestSets->AddColumn("No", "DSID", 5);
    dbgTestSets->AddColumn("Name", "DSName", 22);
    dbgTestSets->AddColumn("Test Name", "DSTestName", 20);
    dbgTestSets->AddColumn("Test ID", "DSTestID", 12);
    dbgTestSets->AddColumn("Questions", "DSNumQuest", 9);

    btnDelete = NewSetsButton(this, "btnDelete", "Delete Selected Test Set", 12, 238, 180);
    btnReplace = NewSetsButton(this, "btnReplace", "Load Test Set: &Replace", 200, 238, 170);
    btnAppend = NewSetsButton(this, "btnAppend", "Load Test Set: &Append", 378, 238, 170);
    // Append carries mrOk as its modal result, so the dialog closes with OK after its click
    // handler runs; Replace has no modal result and closes only through the check in its handler.
    btnAppend->SetModalResult(mrOk);
    btnFiles = NewSetsButton(this, "btnFiles", ".tsf &Files", 12, 276, 110);

    lblSaveAs = NewLabel(this, "lblSaveAs", "Save Current Data As Test Set Named:", 12, 318);
    lblSaveAs->SetBounds(12, 318, 280, 16);
    edtPFName = PlaceControl<TEdit>(this, this, "edtPFName", 12, 338, 300, 24);
    btnSave = NewSetsButton(this, "btnSave", "&Save", 324, 335, 90);
    btnCancel = NewSetsButton(this, "btnCancel", "Cancel", 518, 372, 90);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    lblRecords = NewLabel(this, "lblRecords", "Save Records", 430, 276);
    pbRecords = PlaceControl<TProgressBar>(this, this, "pbRecords", 430, 294, 178, 8);
    lblQuest = NewLabel(this, "lblQuest", "Save Question", 430, 306);
    pbQuest = PlaceControl<TProgressBar>(this, this, "pbQuest", 430, 324, 178, 8);
    // The save labels and progress bars are hidden at creation; the data unit holds them through
    // the bindings below.
    for (TControl* c : {static_cast<TControl*>(lblRecords), static_cast<TControl*>(pbRecords),
                        static_cast<TControl*>(lblQuest), static_cast<TControl*>(pbQuest)})
        c->SetVisible(false);

    pmFiles = new TPopupMenu(this);
    pmFiles->SetName("pmFiles");
    SaveSelectedFormtoFile1 = new TMenuItem(this);
    SaveSelectedFormtoFile1->SetName("SaveSelectedFormtoFile1");
    SaveSelectedFormtoFile1->SetCaption("Save Selected Test Set to .tsf File");
    pmFiles->Items()->Add(SaveSelectedFormtoFile1);
    LoadFormFile1 = new TMenuItem(this);
    LoadFormFile1->SetName("LoadFormFile1");
    LoadFormFile1->SetCaption("Load Test Set From .tsf File");
    pmFiles->Items()->Add(LoadFormFile1);

    // From here on the data unit reads and changes these controls through its bound fields, not
    // through the form.
    Data->edtPFName.Bind(edtPFName);
    Data->btnDelete.Bind(btnDelete);
    Data->btnReplace.Bind(btnReplace);
    Data->btnAppend.Bind(btnAppend);
    Data->btnSave.Bind(btnSave);
    Data->lblRecords.Bind(lblRecords);
    Data->lblQuest.Bind(lblQuest);
    Data->pbRecords.Bind(pbRecords);
    Data->pbQuest.Bind(pbQuest);

    OnShow = [this](TObject* s) { FormShow(s); };
    edtPFName->OnChange = [this](TObject*) { Data->edtPFNameChange(); };
    dbgTestSets->OnClick = [this] { Data->dbgTestSetsClick(); };
    btnSave->OnClick = [this](TObject*) { Data->btnSaveClick(); };
    btnDelete->OnClick = [this](TObject*) { Data->btnDeleteClick(); };
    btnReplace->OnClick = [this](TObject*) {
        Data->btnReplaceClick();
        // A Replace load closes the dialog with OK only when the data unit set CloseWithOk during
        // the click.
        if (Data->CloseWithOk) SetModalResult(mrOk);
    };
    btnAppend->OnClick = [this](TObject*) { Data->btnAppendClick(); };
    btnFiles->OnClick = [this](TObject* s) { btnFilesClick(s); };
    SaveSelectedFormtoFile1->OnClick = [this](TObject*) { Data->SaveSelectedFormtoFile1Click(); };
    LoadFormFile1->OnClick = [this](TObject*) { Data->LoadFormFile1Click(); };
    EndGridEditsOnOk(this, {[this] { return dbgTestSets->EndEdit(); }});
    DoCreate();
}

TfrmTstSets::~TfrmTstSets() {
    // The grid lets go of the data unit's query before DoDestroy, so it no longer points at the
    // query while the form's components are destroyed.
    dbgTestSets->SetDataSet(nullptr);
    DoDestroy();
}

void TfrmTstSets::FormShow(TObject*) {
    // Reset on every show, so a Replace from an earlier showing cannot close this one.
    Data->CloseWithOk = false;
    Data->FormShow();
    // The grid is attached only after the data unit's show step, so it shows the query as that
    // step left it.
    dbgTestSets->SetDataSet(Data->qrySets);
}

void TfrmTstSets::btnFilesClick(TObject*) {
    // Screen position from the form's outer corner plus the button's place: for a form at 100,50
    // and the button at 12,276 the menu opens at 122,361, five pixels past the button's 30-pixel
    // height.
    pmFiles->Popup(Left() + btnFiles->Left() + 10, Top() + btnFiles->Top() + 35);
}
