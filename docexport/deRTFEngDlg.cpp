/*
 * Settings window for the RTF writer. The constructor adds a binary-graphics check box and a
 * two-choice encoding group to the preferences page, removes GIF output and the tile display type,
 * and hides the background colour controls. DoShow copies the engine's settings into the controls
 * and OkClick writes them back, both only when Engine casts to TdeRTFEngine.
 */
#include "docexport/deRTFEngDlg.h"

#include "docexport/deDlgUtils.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deDocSettings.h"
#include "docexport/deRTFEng.h"

TdeRTFEngineDlg::TdeRTFEngineDlg(TComponent* owner) : TdePlainSheetDlg(owner) {
    GraphicDataInBinaryCheck = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 236, 250, 17);
    EncodingGroup = PlaceControl<TRadioGroup>(this, PrefPage, "", 8, 260, 313, 45);
    EncodingGroup->SetColumns(2);
    // Runs once the new controls exist, so their captions and the two encoding items get filled.
    LoadCaptions();
    RemoveItem(OutputFormatList, OutputFormatValues, SdeImageFormatNames[ifGIF]);
    RemoveItem(DisplayTypeList, DisplayTypeValues, SdeDisplayTypeNames[dtTile]);
    BackgroundColorLabel->SetVisible(false);
    BackgroundColorBox->SetVisible(false);
}

void TdeRTFEngineDlg::LoadCaptions() {
    TdePlainSheetDlg::LoadCaptions();
    SetCaption(SdeRtfSetup);
    if (!GraphicDataInBinaryCheck) return;  // still being built
    GraphicDataInBinaryCheck->SetCaption(SdeGraphicDataInBinary);
    EncodingGroup->SetCaption(SdeEncodingType);
    EncodingGroup->Items()->Clear();
    EncodingGroup->Items()->Add(SdePositionalAccuracy);
    EncodingGroup->Items()->Add(SdeEaseOfEditing);
}

void TdeRTFEngineDlg::DoShow() {
    auto* rtf = dynamic_cast<TdeRTFEngine*>(Engine);
    if (rtf) {
        GraphicDataInBinaryCheck->SetChecked(rtf->Preferences()->GraphicDataInBinary);
        // The engine's encoding value is used directly as the item index: item 0 is positional
        // accuracy and item 1 is ease of editing, in the order LoadCaptions adds them.
        EncodingGroup->SetItemIndex(rtf->DocumentEncodingType());
        SelectValue(OutputFormatList, OutputFormatValues, rtf->ImageSettings()->OutputImageFormat());
        JpegQualityEdit->SetText(std::to_string(rtf->ImageSettings()->JPEGQuality));
        UpdateJpegQuality();
        TGraphic* g = rtf->BackgroundImage()->Graphic();
        BackgroundImage->Picture()->SetGraphic(g);
        SelectValue(DisplayTypeList, DisplayTypeValues, rtf->BackgroundImageDisplayType());
        if (!g || g->Empty()) ClearImageClick();
    }
    TdePlainSheetDlg::DoShow();
    UpdateJpegQuality();
}

void TdeRTFEngineDlg::OkClick() {
    auto* rtf = dynamic_cast<TdeRTFEngine*>(Engine);
    // The base dialog's values are taken first, and only then the RTF-specific ones.
    TdePlainSheetDlg::OkClick();
    if (!rtf) return;
    rtf->Preferences()->GraphicDataInBinary = GraphicDataInBinaryCheck->Checked();
    // Any index other than 1, including -1 when nothing is selected, is stored as positional
    // accuracy.
    rtf->SetDocumentEncodingType(EncodingGroup->ItemIndex() == 1 ? etEaseOfEditing : etPositionalAccuracy);
    rtf->BackgroundImage()->SetGraphic(BackgroundImage->Picture()->Graphic());
    int type = SelectedValue(DisplayTypeList, DisplayTypeValues, rtf->BackgroundImageDisplayType());
    rtf->SetBackgroundImageDisplayType(TdeBackgroundDisplayType(type));
}
