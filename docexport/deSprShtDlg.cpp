/*
 * Settings windows for spreadsheet output. TdeSpreadSheetDlg adds an auto-format box and a
 * Formatting page of spacing and scale edits. TdeExcelEngineDlg builds on it with
 * pages-per-worksheet, margin, grid line and image controls, and disables document info and
 * display type. Each DoShow fills the controls from the engine and each OkClick writes them back,
 * only when Engine casts to the matching engine type.
 */
#include "docexport/deSprShtDlg.h"

#include "docexport/deDlgUtils.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deDocSettings.h"
#include "docexport/deExExcelEng.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"

namespace {

// Uses the same default format settings that OkClick passes to StrToFloat, so a scale shown here
// reads back with the same decimal separator.
std::string FloatText(double v) { return FloatToStr(v, DefaultFormatSettings()); }

}  // namespace

// ---- spreadsheet dialog ----------------------------------------------------------------

TdeSpreadSheetDlg::TdeSpreadSheetDlg(TComponent* owner) : TdeDocumentDlg(owner) {
    chkAutoFormatCells = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 212, 250, 17, SdeAutoFormatCells);
    tsFormatting = MakeListedPage(this, Pages, SdeFormatting);
    gbFormattingOptions = PlaceControl<TGroupBox>(this, tsFormatting, "", 8, 8, 313, 125);
    // Row r puts its label at top 20 + 25r and its edit 4 pixels higher, so row 2 gets tops 70 and
    // 66.
    auto row = [&](const std::string& caption, int r, TLabel*& label, TEdit*& edit) {
        label = PlaceControl<TLabel>(this, gbFormattingOptions, "", 8, 20 + r * 25, 120, 16, caption);
        edit = PlaceControl<TEdit>(this, gbFormattingOptions, "", 136, 16 + r * 25, 80, 21);
    };
    row(SdeColumnSpacing, 0, lblColumnSpacing, edColumnSpacing);
    row(SdeRowSpacing, 1, lblRowSpacing, edRowSpacing);
    row(SdeScaleX, 2, lblScaleX, edScaleX);
    row(SdeScaleY, 3, lblScaleY, edScaleY);
    edColumnSpacing->OnKeyPress = edSpacingKeyPress;
    edRowSpacing->OnKeyPress = edSpacingKeyPress;
    // Scale edits go through edKeyPress, which allows a single '.', while spacing edits go through
    // KeepNumberKey with "-".
    edScaleX->OnKeyPress = [this](TObject*, char& key) { edKeyPress(edScaleX, key); };
    edScaleY->OnKeyPress = [this](TObject*, char& key) { edKeyPress(edScaleY, key); };
    LoadCaptions();
}

void TdeSpreadSheetDlg::LoadCaptions() {
    TdeDocumentDlg::LoadCaptions();
    ListPage(SdeFormatting, tsFormatting);
    if (!chkAutoFormatCells) return;  // still being built
    tsFormatting->SetCaption(SdeFormatting);
    chkAutoFormatCells->SetCaption(SdeAutoFormatCells);
    lblColumnSpacing->SetCaption(SdeColumnSpacing);
    lblRowSpacing->SetCaption(SdeRowSpacing);
    lblScaleX->SetCaption(SdeScaleX);
    lblScaleY->SetCaption(SdeScaleY);
}

void TdeSpreadSheetDlg::DoShow() {
    TdeDocumentDlg::DoShow();
    auto* sheet = dynamic_cast<TdeCustomSpreadSheetEngine*>(Engine);
    if (!sheet) return;
    chkAutoFormatCells->SetChecked(sheet->Preferences()->AutoFormatCells);
    const TdeItemsToRender items = sheet->ItemsToRender();
    // Each check box follows its own bit in the ItemsToRender set.
    TextCheck->SetChecked(items & ItemBit(irText));
    ShapeCheck->SetChecked(items & ItemBit(irShape));
    const TdeSheetFormatting* f = sheet->Formatting();
    edColumnSpacing->SetText(std::to_string(f->ColumnSpacing));
    edRowSpacing->SetText(std::to_string(f->RowSpacing));
    edScaleX->SetText(FloatText(f->ScaleX));
    edScaleY->SetText(FloatText(f->ScaleY));
}

void TdeSpreadSheetDlg::OkClick() {
    if (auto* sheet = dynamic_cast<TdeCustomSpreadSheetEngine*>(Engine)) {
        sheet->Preferences()->AutoFormatCells = chkAutoFormatCells->Checked();
        TdeSheetFormatting* f = sheet->Formatting();
        // The sheet values are written before the base dialog's OkClick runs.
        f->ColumnSpacing = StrToInt(edColumnSpacing->Text());
        f->RowSpacing = StrToInt(edRowSpacing->Text());
        f->ScaleX = StrToFloat(edScaleX->Text(), DefaultFormatSettings());
        f->ScaleY = StrToFloat(edScaleY->Text(), DefaultFormatSettings());
    }
    TdeDocumentDlg::OkClick();
}

void TdeSpreadSheetDlg::edKeyPress(TEdit* edit, char& key) {
    TdeDocumentDlg::edKeyPress(edit, key);
    // Example: with "1.5" in the edit, a second '.' is turned into 0 and dropped.
    if (key == '.' && edit->Text().find('.') != std::string::npos) key = 0;
}

void TdeSpreadSheetDlg::edSpacingKeyPress(TObject*, char& key) {
    KeepNumberKey(key, "-");
}

// ---- workbook dialog --------------------------------------------------------------------

TdeExcelEngineDlg::TdeExcelEngineDlg(TComponent* owner) : TdeSpreadSheetDlg(owner) {
    lblPagesPerWorkSheet = PlaceControl<TLabel>(this, tsFormatting, "", 8, 144, 150, 16, SdePagesPerWorkSheet);
    edPagePerWorkSheet = PlaceControl<TEdit>(this, tsFormatting, "", 160, 140, 80, 21);
    edPagePerWorkSheet->OnKeyPress = edPagePerWorkSheetKeyPress;
    chkPageMargins = PlaceControl<TCheckBox>(this, tsFormatting, "", 8, 172, 250, 17, SdePageMargins);
    chkPrintGridLines = PlaceControl<TCheckBox>(this, tsFormatting, "", 8, 196, 250, 17, SdePrintGridLines);
    ImageCheck->OnClick = [this](TObject*) { chkImageClick(); };
    SelectImageBtn->OnClick = [this](TObject*) { btnSelectImageClick(); };
    DocInfoGroup->SetEnabled(false);
    DisplayTypeLabel->SetEnabled(false);
    DisplayTypeList->SetEnabled(false);
    // Workbook output offers none of GIF, JPEG or PNG.
    for (int f : {ifJPEG, ifGIF, ifPNG}) RemoveItem(OutputFormatList, OutputFormatValues, SdeImageFormatNames[f]);
    LoadCaptions();
    ShowPage(tsFormatting);
}

void TdeExcelEngineDlg::LoadCaptions() {
    TdeSpreadSheetDlg::LoadCaptions();
    SetCaption(SdeExcelSetup);
    if (!chkPrintGridLines) return;  // still being built
    chkPrintGridLines->SetCaption(SdePrintGridLines);
    chkPageMargins->SetCaption(SdePageMargins);
    lblPagesPerWorkSheet->SetCaption(SdePagesPerWorkSheet);
}

void TdeExcelEngineDlg::DoShow() {
    if (auto* xls = dynamic_cast<TdeCustomExcelEngine*>(Engine)) {
        ImageCheck->SetChecked(xls->ItemsToRender() & ItemBit(irImage));
        TGraphic* g = xls->BackgroundImage()->Graphic();
        BackgroundImage->Picture()->SetGraphic(g);
        if (!g || g->Empty()) ClearImageClick();
        BackgroundColorBox->SetColor(xls->BackgroundColor());
        SelectValue(OutputFormatList, OutputFormatValues, xls->ImageSettings()->OutputImageFormat());
        ShowPictureSettings(xls->ImageSettings());
        UpdateJpegQuality();
        edPagePerWorkSheet->SetText(std::to_string(xls->Preferences()->PagesPerWorksheet));
        LoadCaptions();
        chkPageMargins->SetChecked(xls->Preferences()->PageMargins);
        chkPrintGridLines->SetChecked(xls->Preferences()->PrintGridLines);
        // The image group follows the check box, as it does in chkImageClick.
        ImageGroup->SetEnabled(ImageCheck->Checked());
    }
    // The base DoShow runs after the workbook values are set, and the page is shown again once it
    // returns.
    TdeSpreadSheetDlg::DoShow();
    // The workbook window opens on its formatting page.
    ShowPage(tsFormatting);
}

void TdeExcelEngineDlg::chkImageClick() {
    ImageGroup->SetEnabled(ImageCheck->Checked());
    UpdateJpegQuality();
}

void TdeExcelEngineDlg::btnSelectImageClick() {
    SelectImageClick();
    // Both are switched off again after SelectImageClick, matching the constructor.
    DisplayTypeLabel->SetEnabled(false);
    DisplayTypeList->SetEnabled(false);
}

void TdeExcelEngineDlg::OkClick() {
    if (auto* xls = dynamic_cast<TdeCustomExcelEngine*>(Engine)) {
        // The set is rebuilt from zero, so an unchecked box clears its bit: text and image checked
        // give irText and irImage only.
        TdeItemsToRender items = 0;
        if (TextCheck->Checked()) items |= ItemBit(irText);
        if (ShapeCheck->Checked()) items |= ItemBit(irShape);
        if (ImageCheck->Checked()) items |= ItemBit(irImage);
        xls->SetItemsToRender(items);
        TakePictureSettings(xls->ImageSettings());
        xls->BackgroundImage()->SetGraphic(BackgroundImage->Picture()->Graphic());
        xls->SetBackgroundColor(BackgroundColorBox->Color());
        xls->Preferences()->PagesPerWorksheet = StrToInt(edPagePerWorkSheet->Text());
        xls->Preferences()->PageMargins = chkPageMargins->Checked();
        xls->Preferences()->PrintGridLines = chkPrintGridLines->Checked();
    }
    // Runs last, so the spreadsheet values and then the document values are taken after the
    // workbook ones.
    TdeSpreadSheetDlg::OkClick();
}

void TdeExcelEngineDlg::edPagePerWorkSheetKeyPress(TObject*, char& key) {
    KeepNumberKey(key, "");
}
