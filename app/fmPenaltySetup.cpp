/*
 * Lets the user set a penalty value for each question through editors placed in a scroll box.
 * There is also a default value with a button to apply it to all questions. On each show the form
 * binds dsMaster to the master table and prepares the key. It then rebuilds one label and edit per
 * question and sizes the scroll area to fit them. The editors are freed before each rebuild and
 * again when the form is destroyed.
 */
#include "app/fmPenaltySetup.h"

#include <algorithm>
#include <string>

#include "app/QuestionEditors.h"
#include "platform/gui/PlaceControl.h"

TfrmPenaltySetup::TfrmPenaltySetup(TComponent* owner) : TForm(owner) {
    SetName("frmPenaltySetup");
    SetCaption("Ombrix Question Penalty Setup");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(500);
    SetClientHeight(376);

    Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 14, 140, 16);
    Label1->SetCaption("Default Penalty Value:");
    edtDPoint = PlaceControl<TEdit>(this, this, "edtDPoint", 160, 10, 60, 24);
    BitBtn1 = PlaceControl<TButton>(this, this, "BitBtn1", 232, 8, 90, 28, "Set &All");
    btnOK = PlaceControl<TButton>(this, this, "btnOK", 398, 338, 90, 30, "&OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    sbPoints = PlaceControl<TScrollBox>(this, this, "sbPoints", 12, 44, 476, 286);
    sbPoints->SetAnchors(akLeft | akTop | akRight | akBottom);
    dsMaster = new TDataSource(this);
    dsMaster->SetName("dsMaster");

    // Data reads and writes the default penalty value through this bound edit.
    Data.edtDPoint.Bind(edtDPoint);
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    DoCreate();
}

TfrmPenaltySetup::~TfrmPenaltySetup() { DoDestroy(); }

void TfrmPenaltySetup::FormShow(TObject*) {
    SetCaption(TPenaltySetupData::Caption());
    dsMaster->SetDataSet(MasterTable);
    // The key is prepared before the editors are created against dsMaster.
    Data.PrepareKey();
    BuildEditors();
}

void TfrmPenaltySetup::BuildEditors() {
    // The previous editors are freed first, so showing the form again does not stack duplicate
    // controls.
    FreeEditors();
    int right = 0, bottom = 0;
    // Questions are numbered from 1. With QtyQuestions at zero, no editors are made and the scroll
    // area is 0 by 0.
    for (int n = 1; n <= QtyQuestions; ++n) {
        const TQuestionEditor editor = PlaceQuestionEditor(
            this, sbPoints, "S", n, dsMaster, [](TObject*, char& key) { TPenaltySetupData::PenaltyKeyPress(key); });
        labels_.push_back(editor.Label);
        edits_.push_back(editor.Edit);
        const TQuestionPlace place = QuestionPlace(n);
        // Scroll extent is the furthest edit's right edge plus 8 and its top plus 30. For example,
        // EditTop 200 gives a bottom of 230.
        right = std::max(right, place.EditLeft + kQuestionEditWidth + 8);
        bottom = std::max(bottom, place.EditTop + 30);
    }
    sbPoints->SetScrollAreaSize(right, bottom);
}

void TfrmPenaltySetup::FreeEditors() {
    // Last first, as they were made.
    while (!edits_.empty()) {
        // Each edit is unbound from the data source before it is deleted.
        edits_.back()->SetDataSource(nullptr);
        delete edits_.back();
        edits_.pop_back();
    }
    while (!labels_.empty()) {
        delete labels_.back();
        labels_.pop_back();
    }
}

void TfrmPenaltySetup::FormDestroy(TObject*) { FreeEditors(); }
