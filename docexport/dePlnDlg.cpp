/*
 * Settings dialog for plain-sheet export engines. DoShow copies the engine's render flags, image
 * settings and document info into the controls, and OkClick writes them back before handing on to
 * the base dialog. The hyperlink box is read or written only when the engine is a
 * TdeCustomPlainsheetEngine. With no engine, DoShow returns without calling the base, while
 * OkClick goes straight to the base.
 */
#include "docexport/dePlnDlg.h"

#include "docexport/deCstPlnEng.h"
#include "docexport/deDlgUtils.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deDocSettings.h"
#include "platform/core/Strings.h"

TdePlainSheetDlg::TdePlainSheetDlg(TComponent* owner) : TdeDocumentDlg(owner) {
    // The box sits on the preferences page under the inherited controls; its value is only moved
    // to and from the engine in DoShow and OkClick.
    ActiveHyperLinksCheck = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 212, 250, 17, SdeActiveHyperLinks);
    // Toggling images enables the image group and refreshes the JPEG quality control, the same
    // state DoShow sets when the dialog opens.
    ImageCheck->OnClick = [this](TObject*) { ImageClick(); };
}

void TdePlainSheetDlg::LoadCaptions() {
    TdeDocumentDlg::LoadCaptions();
    if (ActiveHyperLinksCheck) ActiveHyperLinksCheck->SetCaption(SdeActiveHyperLinks);
}

void TdePlainSheetDlg::DoShow() {
    if (!Engine) return;
    if (auto* plain = dynamic_cast<TdeCustomPlainsheetEngine*>(Engine))
        ActiveHyperLinksCheck->SetChecked(plain->Preferences()->ActiveHyperLinks);
    TdeItemsToRender items = Engine->ItemsToRender();
    TextCheck->SetChecked(items & ItemBit(irText));
    ShapeCheck->SetChecked(items & ItemBit(irShape));
    ImageCheck->SetChecked(items & ItemBit(irImage));
    // The image settings stay editable only while images are rendered.
    ImageGroup->SetEnabled(ImageCheck->Checked());
    ShowPictureSettings(Engine->ImageSettings());
    TdeDocInfo* info = Engine->DocInfo();
    AuthorEdit->SetText(info->Author());
    CreatorEdit->SetText(info->Creator());
    KeywordsEdit->SetText(info->Keywords());
    SubjectEdit->SetText(info->Subject());
    TitleEdit->SetText(info->Title());
    TdeDocumentDlg::DoShow();
}

void TdePlainSheetDlg::ImageClick() {
    ImageGroup->SetEnabled(ImageCheck->Checked());
    UpdateJpegQuality();
}

void TdePlainSheetDlg::OkClick() {
    if (!Engine) {
        TdeDocumentDlg::OkClick();
        return;
    }
    if (auto* plain = dynamic_cast<TdeCustomPlainsheetEngine*>(Engine))
        plain->Preferences()->ActiveHyperLinks = ActiveHyperLinksCheck->Checked();
    TdeItemsToRender items = Engine->ItemsToRender();
    // Each box sets or clears only its own bit, so any other bits of the engine's render set
    // survive unchanged.
    auto apply = [&](TCheckBox* box, TdeItemToRender item) {
        if (box->Checked())
            items |= ItemBit(item);
        else
            items &= ~ItemBit(item);
    };
    apply(TextCheck, irText);
    apply(ShapeCheck, irShape);
    apply(ImageCheck, irImage);
    Engine->SetItemsToRender(items);
    TdeImageSettings* image = Engine->ImageSettings();
    Integer quality = 0;
    // An empty or non-numeric quality, such as "abc", leaves the stored JPEG quality as it was.
    if (!JpegQualityEdit->Text().empty() && TryStrToInt(JpegQualityEdit->Text(), quality))
        image->JPEGQuality = quality;
    // A Source DPI that is not a number raises the conversion error here;
    // the dialog stays open with the rest unwritten.
    TakePictureSettings(image);
    TdeDocInfo* info = Engine->DocInfo();
    info->SetAuthor(AuthorEdit->Text());
    info->SetCreator(CreatorEdit->Text());
    info->SetKeywords(KeywordsEdit->Text());
    info->SetSubject(SubjectEdit->Text());
    info->SetTitle(TitleEdit->Text());
    // The base runs last, after every field has reached the engine.
    TdeDocumentDlg::OkClick();
}
