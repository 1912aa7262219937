/*
 * Lists saved profiles and lets the user save the current setup under a name, delete a profile,
 * select one, or move profiles to and from .pff files through a popup menu. The form builds the
 * controls and binds the ones Data needs to change. Grid clicks, buttons and menu items forward to
 * the TProfilesData object. After a double-click or save, the form closes with OK only if Data has
 * set CloseWithOk.
 */
#include "app/fmProfile.h"

#include "platform/gui/PlaceControl.h"

TfrmProfiles::TfrmProfiles(TComponent* owner) : TForm(owner), Data(new TProfilesData(this)) {
    SetName("frmProfiles");
    SetCaption("Profiles");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(356);

    Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 8, 200, 16);
    Label1->SetCaption("Saved Profiles");

    dbgProfiles = new TDialogGrid(this, this, "dbgProfiles");
    dbgProfiles->SetBounds(12, 28, 536, 206);
    dbgProfiles->AddColumn("No", "PFNo", 5);
    dbgProfiles->AddColumn("Name", "PFName", 24);
    dbgProfiles->AddColumn("Test Name", "PFTestName", 20);
    dbgProfiles->AddColumn("Test ID", "PFTestID", 12);

    lblSaveAs = PlaceControl<TLabel>(this, this, "lblSaveAs", 12, 248, 200, 16);
    lblSaveAs->SetCaption("Save Setup As Profile Named:");

    edtPFName = PlaceControl<TEdit>(this, this, "edtPFName", 12, 268, 300, 24);

    btnSave = PlaceControl<TButton>(this, this, "btnSave", 324, 266, 100, 28, "&Save");

    btnDelete = PlaceControl<TButton>(this, this, "btnDelete", 12, 314, 180, 30, "Delete Selected Profile");

    btnFiles = PlaceControl<TButton>(this, this, "btnFiles", 200, 314, 110, 30, ".pff &Files");

    btnOK = PlaceControl<TButton>(this, this, "btnOK", 356, 314, 90, 30, "&Select");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);

    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 458, 314, 90, 30, "Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    pmFiles = new TPopupMenu(this);
    pmFiles->SetName("pmFiles");
    // Both menu items are owned by the form and are shown only through pmFiles.
    SaveSelectedFormtoFile1 = new TMenuItem(this);
    SaveSelectedFormtoFile1->SetName("SaveSelectedFormtoFile1");
    SaveSelectedFormtoFile1->SetCaption("Save Selected Profile to .pff File");
    pmFiles->Items()->Add(SaveSelectedFormtoFile1);
    LoadFormFile1 = new TMenuItem(this);
    LoadFormFile1->SetName("LoadFormFile1");
    LoadFormFile1->SetCaption("Load Profile From .pff File");
    pmFiles->Items()->Add(LoadFormFile1);

    // Data enables, disables and captions these controls through the bindings.
    Data->edtPFName.Bind(edtPFName);
    Data->lblSaveAs.Bind(lblSaveAs);
    Data->btnOK.Bind(btnOK);
    Data->btnSave.Bind(btnSave);
    Data->btnDelete.Bind(btnDelete);

    OnShow = [this](TObject* s) { FormShow(s); };
    edtPFName->OnChange = [this](TObject*) { Data->edtPFNameChange(); };
    dbgProfiles->OnClick = [this] { Data->dbgProfilesClick(); };
    // A double-click may pick a profile, and the form then closes if Data asked for it.
    dbgProfiles->OnDblClick = [this] {
        Data->dbgProfilesDblClick();
        CloseIfDone();
    };
    btnSave->OnClick = [this](TObject*) {
        Data->btnSaveClick();
        CloseIfDone();
    };
    btnDelete->OnClick = [this](TObject*) { Data->btnDeleteClick(); };
    btnFiles->OnClick = [this](TObject* s) { btnFilesClick(s); };
    SaveSelectedFormtoFile1->OnClick = [this](TObject*) { Data->SaveSelectedFormtoFile1Click(); };
    LoadFormFile1->OnClick = [this](TObject*) { Data->LoadFormFile1Click(); };
    EndGridEditsOnOk(this, {[this] { return dbgProfiles->EndEdit(); }});
    DoCreate();
}

TfrmProfiles::~TfrmProfiles() {
    dbgProfiles->SetDataSet(nullptr);
    DoDestroy();
}

void TfrmProfiles::FormShow(TObject*) {
    // The flag is cleared on each show, so a value left from an earlier run cannot close the
    // dialog at once.
    Data->CloseWithOk = false;
    // The grid is bound before Data->FormShow runs.
    dbgProfiles->SetDataSet(ProfilesQuery);
    Data->FormShow();
}

void TfrmProfiles::btnFilesClick(TObject*) {
    Data->btnFilesClick();
    // The popup is placed near the button from the form's position plus the button's offset. For
    // example, a form at 100,100 gives 310,449 for this button.
    pmFiles->Popup(Left() + btnFiles->Left() + 10, Top() + btnFiles->Top() + 35);
}

void TfrmProfiles::CloseIfDone() {
    // Nothing happens unless Data set CloseWithOk; setting the modal result is what ends the modal
    // loop.
    if (Data->CloseWithOk) SetModalResult(mrOk);
}
