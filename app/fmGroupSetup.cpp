/*
 * Presents question groups and the questions assigned to them in two grids, with buttons for
 * creating and deleting groups, assigning questions, and saving or reading settings files. The
 * form only builds controls. Every button and the question grid's double-click forward to the
 * TGroupSetupData object it creates with itself as owner. On show, Data prepares first, then
 * supplies the caption, and then both grids are bound to their tables.
 */
#include "app/fmGroupSetup.h"

#include "platform/gui/PlaceControl.h"

namespace {

// Every action button shares left 436, width 212 and height 30, so only the top position differs
// between them.
TButton* NewButton(TForm* form, const char* name, const char* caption, int top) {
    return PlaceControl<TButton>(form, form, name, 436, top, 212, 30, caption);
}

}  // namespace

TfrmGroupSetup::TfrmGroupSetup(TComponent* owner) : TForm(owner), Data(new TGroupSetupData(this)) {
    SetName("frmGroupSetup");
    SetCaption("Ombrix Question Groups Setup");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(660);
    SetClientHeight(470);

    Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 8, 100, 16);
    Label1->SetCaption("Groups");
    dbgGroups = new TDialogGrid(this, this, "dbgGroups");
    dbgGroups->SetBounds(12, 28, 412, 150);
    // Each column maps a heading to a field name, followed by a width value.
    dbgGroups->AddColumn("Group", "GGroupNo", 6);
    dbgGroups->AddColumn("Description", "GGroupDesc", 30);

    Label2 = PlaceControl<TLabel>(this, this, "Label2", 12, 188, 412, 16);
    Label2->SetCaption("Questions  -  Shorthand: Double Click to assign to current Group");
    dbgQuestions = new TDialogGrid(this, this, "dbgQuestions");
    dbgQuestions->SetBounds(12, 208, 412, 250);
    dbgQuestions->AddColumn("Question", "QQuestionNo", 9);
    dbgQuestions->AddColumn("Group(s)", "QGroups", 30);

    // Buttons are spaced 38 pixels apart within each pair, with larger gaps separating the group,
    // question, file and OK sections.
    BitBtn3 = NewButton(this, "BitBtn3", "&New Group", 46);
    btnDeleteGroup = NewButton(this, "btnDeleteGroup", "&Delete Group", 84);
    btnAddQuestion = NewButton(this, "btnAddQuestion", "&Add Question to Group", 226);
    btnRemoveQuestion = NewButton(this, "btnRemoveQuestion", "&Remove Question from Group", 264);
    btnSave = NewButton(this, "btnSave", "   &Save Settings to File     ", 340);
    btnRead = NewButton(this, "btnRead", "    Read Settings from &File", 378);
    btnOK = NewButton(this, "btnOK", "&OK", 428);
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);

    OnShow = [this](TObject* s) { FormShow(s); };
    BitBtn3->OnClick = [this](TObject*) { Data->BitBtn3Click(); };
    btnDeleteGroup->OnClick = [this](TObject*) { Data->btnDeleteGroupClick(); };
    btnAddQuestion->OnClick = [this](TObject*) { Data->btnAddQuestionClick(); };
    btnRemoveQuestion->OnClick = [this](TObject*) { Data->btnRemoveQuestionClick(); };
    dbgQuestions->OnDblClick = [this] { Data->dbgQuestionsDblClick(); };
    btnSave->OnClick = [this](TObject*) { Data->btnSaveClick(); };
    btnRead->OnClick = [this](TObject*) { Data->btnReadClick(); };
    // Open cell edits in either grid are ended before OK closes the dialog.
    EndGridEditsOnOk(this, {[this] { return dbgGroups->EndEdit(); }, [this] { return dbgQuestions->EndEdit(); }});
    DoCreate();
}

TfrmGroupSetup::~TfrmGroupSetup() {
    // Both grids are detached from their tables before DoDestroy runs.
    dbgGroups->SetDataSet(nullptr);
    dbgQuestions->SetDataSet(nullptr);
    DoDestroy();
}

void TfrmGroupSetup::FormShow(TObject*) {
    // Data->FormShow must run before Caption is read and before the tables are bound.
    Data->FormShow();
    SetCaption(Data->Caption);
    dbgGroups->SetDataSet(GroupsTable);
    dbgQuestions->SetDataSet(QuestionGroupsTable);
}
