/*
 * Lets the user edit the master table in two grids bound to the same data set. The upper grid
 * shows the table's visible fields. The lower grid shows the point columns that Data supplies.
 * Both grids share one key-press handler and one cell-loaded handler, which colours each cell by
 * its value. Data sets are attached on show and detached in the destructor before DoDestroy.
 */
#include "app/fmEditMasterData.h"

#include "platform/data/Field.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PlaceControl.h"

TfrmEditMasterData::TfrmEditMasterData(TComponent* owner) : TForm(owner) {
    SetName("frmEditMasterData");
    SetCaption("Edit Master Data");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(640);
    SetClientHeight(260);

    Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 8, 200, 16);
    Label1->SetCaption("Question Values");
    dbgMaster = new TDialogRecordGrid(this, this, "dbgMaster");
    dbgMaster->SetBounds(12, 28, 616, 80);

    Label2 = PlaceControl<TLabel>(this, this, "Label2", 12, 116, 200, 16);
    Label2->SetCaption("Point Values");
    dbgPoints = new TDialogRecordGrid(this, this, "dbgPoints");
    dbgPoints->SetBounds(12, 136, 616, 80);

    btnOK = PlaceControl<TButton>(this, this, "btnOK", 440, 224, 90, 30, "OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 538, 224, 90, 30, "Cancel");
    // Esc cancels: it must not keep a half-corrected key.
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    OnShow = [this](TObject* s) { FormShow(s); };
    // The grid pointer is captured so each loaded cell is coloured in the grid that loaded it, not
    // always in dbgMaster.
    for (TDialogRecordGrid* grid : {dbgMaster, dbgPoints}) {
        grid->OnKeyPress = [this](char& key) { dbgMasterKeyPress(key); };
        grid->OnCellLoaded = [this, grid](int dataCol, const std::string& value) {
            dbgMasterCellLoaded(grid, dataCol, value);
        };
    }
    // OK keeps a correction still being typed into a cell.
    EndGridEditsOnOk(this, {[this] { return dbgMaster->EndEdit(); }, [this] { return dbgPoints->EndEdit(); }});
    DoCreate();
}

TfrmEditMasterData::~TfrmEditMasterData() {
    // Both grids are detached from the table before the form is destroyed.
    dbgMaster->SetDataSet(nullptr);
    dbgPoints->SetDataSet(nullptr);
    DoDestroy();
}

void TfrmEditMasterData::FormShow(TObject*) {
    // Data prepares itself before the table and its columns are read.
    Data.FormShow();
    TDataSet* table = MasterTable();
    // The key answers: the table's visible columns.
    std::vector<TField*> shown;
    // A null table ends the loop at once, leaving the master grid with zero columns.
    for (int k = 0; table && k < table->FieldCount(); ++k)
        if (table->Fields()[k]->Visible()) shown.push_back(table->Fields()[k]);
    dbgMaster->SetCols(static_cast<int>(shown.size()));
    // Grid columns are numbered from 1. With three visible fields, for example, columns 1 to 3 get
    // those fields in table order.
    for (std::size_t k = 0; k < shown.size(); ++k)
        dbgMaster->SetColumn(static_cast<int>(k) + 1, shown[k]->FieldName(), shown[k]->DisplayLabel());
    dbgMaster->SetDataSet(table);
    const auto points = Data.PointColumns();
    dbgPoints->SetCols(static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k)
        dbgPoints->SetColumn(static_cast<int>(k) + 1, points[k].FieldName, points[k].Heading);
    // Both grids show the same table, so their record position and edits go to one data set.
    dbgPoints->SetDataSet(table);
}

void TfrmEditMasterData::dbgMasterCellLoaded(TDialogRecordGrid* grid, int dataCol, const std::string& value) {
    // Cells whose value Highlighted accepts get HighlightColor; every other cell is reset to the
    // window colour.
    grid->SetCellColor(dataCol, TEditMasterData::Highlighted(value) ? HighlightColor : clWindow);
}
