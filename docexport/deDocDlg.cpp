#include "docexport/deDocDlg.h"

#include <algorithm>

#include "docexport/deDlgUtils.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deDocSettings.h"
#include "docexport/deUtils.h"
#include "platform/core/Strings.h"

namespace {

// The preview's frame around the picture.
constexpr int PreviewBorder = 5;

}  // namespace

TdeDocumentDlg::TdeDocumentDlg(TComponent* owner) : TdeBaseDlg(owner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(479);
    SetClientHeight(458);
    Font()->SetName("Verdana");
    Font()->SetSize(8);

    PageList = MakeControl<TListBox>(this, this, "", 8, 8, 121, 409);
    PageList->OnClick = [this](TObject*) { PageListClick(); };
    CaptionStrip = MakeControl<TPanel>(this, this, "", 136, 8, 335, 25);
    CaptionStrip->Font()->SetStyle(TFontStyles{fsBold});
    Pages = MakeControl<TPageControl>(this, this, "", 136, 36, 335, 381);
    PrefPage = MakeListedPage(this, Pages, SdePreferences);
    ContentPage = MakeListedPage(this, Pages, SdeContent);
    BackgroundPage = MakeListedPage(this, Pages, SdeBackground);
    EmailPage = MakeListedPage(this, Pages, "EMail Information");
    OKBtn = MakeControl<TButton>(this, this, SdeOK, 316, 425, 75, 25);
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](TObject*) { OkClick(); };
    CancelBtn = MakeControl<TButton>(this, this, SdeCancel, 396, 425, 75, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    RangeGroup = MakeControl<TGroupBox>(PrefPage, this, SdePageRange, 8, 8, 313, 121);
    AllPagesRadio = MakeControl<TRadioButton>(RangeGroup, this, SdeAllPages, 8, 20, 120, 17);
    AllPagesRadio->SetChecked(true);
    AllPagesRadio->OnClick = [this](TObject*) { PagesEdit->SetText(""); };
    PagesRadio = MakeControl<TRadioButton>(RangeGroup, this, SdePages, 8, 44, 64, 17);
    PagesEdit = MakeControl<TEdit>(RangeGroup, this, "", 76, 42, 229, 21);
    PagesRadio->OnClick = [this](TObject*) {
        if (PagesEdit->CanFocus()) PagesEdit->SetFocus();
    };
    PagesEdit->OnKeyPress = [](TObject*, char& key) {
        KeepNumberKey(key, ",-");
    };
    PagesEdit->OnChange = [this](TObject*) {
        if (!PagesEdit->Text().empty())
            PagesRadio->SetChecked(true);
        else
            AllPagesRadio->SetChecked(true);
    };
    ExampleLabel = MakeControl<TLabel>(RangeGroup, this, "", 8, 70, 297, 45);
    UseImagesAsResourcesCheck = MakeControl<TCheckBox>(PrefPage, this, SdeUseImagesAsResources, 8, 140, 250, 17);
    OpenAfterCreateCheck = MakeControl<TCheckBox>(PrefPage, this, SdeOpenAfterCreate, 8, 164, 250, 17);
    ProcessAfterEachPageCheck = MakeControl<TCheckBox>(PrefPage, this, SdeProcessAfterEachPage, 8, 188, 250, 17);

    ItemsGroup = MakeControl<TGroupBox>(ContentPage, this, SdeItemsToRender, 8, 8, 313, 177);
    TextCheck = MakeControl<TCheckBox>(ItemsGroup, this, SdeText, 8, 20, 80, 17);
    ShapeCheck = MakeControl<TCheckBox>(ItemsGroup, this, SdeShape, 100, 20, 80, 17);
    ImageCheck = MakeControl<TCheckBox>(ItemsGroup, this, SdeImage, 200, 20, 80, 17);
    ImageGroup = MakeControl<TGroupBox>(ItemsGroup, this, "", 8, 44, 297, 125);
    OutputFormatLabel = MakeControl<TLabel>(ImageGroup, this, SdeOutputImageFormat, 8, 16, 140, 16);
    OutputFormatList = MakeControl<TComboBox>(ImageGroup, this, "", 150, 12, 139, 21);
    OutputFormatList->SetStyle(csDropDownList);
    OutputFormatList->OnChange = [this](TObject*) { UpdateJpegQuality(); };
    JpegQualityLabel = MakeControl<TLabel>(ImageGroup, this, SdeJpegQuality, 8, 44, 140, 16);
    JpegQualityEdit = MakeControl<TEdit>(ImageGroup, this, "", 150, 40, 49, 21);
    JpegQualityEdit->SetMaxLength(3);
    PixelFormatLabel = MakeControl<TLabel>(ImageGroup, this, SdeImagePixelFormat, 8, 72, 140, 16);
    PixelFormatList = MakeControl<TComboBox>(ImageGroup, this, "", 150, 68, 139, 21);
    PixelFormatList->SetStyle(csDropDownList);
    SourceDpiLabel = MakeControl<TLabel>(ImageGroup, this, SdeSourceDpi, 8, 100, 140, 16);
    SourceDpiEdit = MakeControl<TEdit>(ImageGroup, this, "", 150, 96, 49, 21);
    SourceDpiEdit->OnKeyPress = [](TObject*, char& key) { KeepNumberKey(key, ""); };
    DocInfoGroup = MakeControl<TGroupBox>(ContentPage, this, SdeDocumentInformation, 8, 192, 313, 150);
    auto infoEdit = [this](const std::string& caption, int row) {
        MakeControl<TLabel>(DocInfoGroup, this, caption, 8, 20 + row * 25, 80, 16);
        return MakeControl<TEdit>(DocInfoGroup, this, "", 96, 16 + row * 25, 209, 21);
    };
    AuthorEdit = infoEdit(SdeAuthor, 0);
    CreatorEdit = infoEdit(SdeCreator, 1);
    KeywordsEdit = infoEdit(SdeKeywords, 2);
    SubjectEdit = infoEdit(SdeSubject, 3);
    TitleEdit = infoEdit(SdeTitle, 4);

    MakeControl<TLabel>(BackgroundPage, this, SdeBackgroundImage, 8, 8, 150, 16);
    auto* sunken = MakeControl<TPanel>(BackgroundPage, this, "", 8, 28, 150, 150);
    sunken->SetBevelOuter(bvLowered);
    BackgroundImage = MakeControl<TImage>(sunken, this, "", 2, 2, 146, 146);
    BackgroundImage->SetStretch(true);
    SelectImageBtn = MakeControl<TButton>(BackgroundPage, this, "&Select Image", 166, 28, 110, 25);
    SelectImageBtn->OnClick = [this](TObject*) { SelectImageClick(); };
    PreviewImageBtn = MakeControl<TButton>(BackgroundPage, this, "&Preview", 166, 58, 110, 25);
    PreviewImageBtn->OnClick = [this](TObject*) { PreviewImageClick(); };
    OpenPictureDialog = new TOpenDialog(this);
    OpenPictureDialog->Filter = "Pictures (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg";
    ClearImageBtn = MakeControl<TButton>(BackgroundPage, this, "C&lear", 166, 88, 110, 25);
    ClearImageBtn->OnClick = [this](TObject*) { ClearImageClick(); };
    DisplayTypeLabel = MakeControl<TLabel>(BackgroundPage, this, SdeBackgroundDisplayType, 8, 188, 200, 16);
    DisplayTypeList = MakeControl<TComboBox>(BackgroundPage, this, "", 8, 206, 150, 21);
    DisplayTypeList->SetStyle(csDropDownList);
    BackgroundColorLabel = MakeControl<TLabel>(BackgroundPage, this, SdeBackgroundColor, 8, 240, 150, 16);
    BackgroundColorBox = MakeControl<TPanel>(BackgroundPage, this, "", 8, 258, 50, 25);
    BackgroundColorBox->SetHint("Click to Select Background Color");
    BackgroundColorBox->SetShowHint(true);
    ColorDialog = new TColorDialog(this);
    // A press and a release at the same spot is a click on the box.
    BackgroundColorBox->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != mbLeft) return;
        colorDownX_ = x;
        colorDownY_ = y;
    };
    BackgroundColorBox->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != mbLeft) return;
        const bool click = x == colorDownX_ && y == colorDownY_;
        colorDownX_ = colorDownY_ = -1;
        if (click) BackgroundColorClick();
    };

    EmailAfterCreateCheck = MakeControl<TCheckBox>(EmailPage, this, SdeEmailAfterCreate, 8, 8, 200, 17);
    EmailGroup = MakeControl<TGroupBox>(EmailPage, this, "", 8, 30, 313, 300);
    int row = 0;
    for (const char* caption : {"Host: ", "Port #: ", "From: ", "To: ", "CC: ", "BCC: ", "Subject: "}) {
        MakeControl<TLabel>(EmailGroup, this, caption, 8, 18 + row * 24, 70, 16);
        MakeControl<TEdit>(EmailGroup, this, "", 80, 14 + row * 24, 225, 21);
        ++row;
    }
    MakeControl<TLabel>(EmailGroup, this, "Message: ", 8, 18 + row * 24, 70, 16);
    MakeControl<TMemo>(EmailGroup, this, "", 80, 14 + row * 24, 225, 60);
    AuthenticationCheck = MakeControl<TCheckBox>(EmailPage, this, "Server Requires Authentication", 8, 336, 250, 17);
    MakeControl<TLabel>(EmailPage, this, "UserID: ", 8, 356, 70, 16);
    UserIdEdit = MakeControl<TEdit>(EmailPage, this, "", 80, 352, 100, 21);
    MakeControl<TLabel>(EmailPage, this, "Password: ", 186, 356, 70, 16);
    PasswordEdit = MakeControl<TEdit>(EmailPage, this, "", 250, 352, 70, 21);
    PasswordEdit->SetPasswordChar('*');
    EmailAfterCreateCheck->OnClick = [this](TObject*) { EnableControls(EmailGroup, UpdateEMailInfo()); };
    AuthenticationCheck->OnClick = [this](TObject*) {
        UserIdEdit->SetEnabled(AuthenticationCheck->Checked());
        PasswordEdit->SetEnabled(AuthenticationCheck->Checked());
    };

    LoadCaptions();
    // The lists hold the names of their enumerations' values, the pixel
    // formats without the last ("Custom").
    auto fill = [](TComboBox* list, std::vector<int>& values, const std::vector<std::string>& names,
                   std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            list->Items()->Add(names[i]);
            values.push_back(int(i));
        }
    };
    fill(OutputFormatList, OutputFormatValues, SdeImageFormatNames, SdeImageFormatNames.size());
    fill(PixelFormatList, PixelFormatValues, SdePixelFormatNames, SdePixelFormatNames.size() - 1);
    fill(DisplayTypeList, DisplayTypeValues, SdeDisplayTypeNames, SdeDisplayTypeNames.size());
    ShowPage(PrefPage);
}

void TdeDocumentDlg::LoadCaptions() {
    PageList->Items()->Clear();
    listedPages_.clear();
    ListPage(SdePreferences, PrefPage);
    ListPage(SdeContent, ContentPage);
    ListPage(SdeBackground, BackgroundPage);
}

void TdeDocumentDlg::ListPage(const std::string& text, TTabSheet* page) {
    PageList->Items()->Add(text);
    listedPages_.push_back(page);
}

void TdeDocumentDlg::ShowPage(TTabSheet* page) {
    Pages->SetActivePage(page);
    const auto at = std::find(listedPages_.begin(), listedPages_.end(), page);
    if (at == listedPages_.end()) return;
    const int i = int(at - listedPages_.begin());
    PageList->SetItemIndex(i);
    CaptionStrip->SetCaption(PageList->Items()->Strings(i));
}

void TdeDocumentDlg::BackgroundColorClick() {
    ColorDialog->Color = ColorToRGB(BackgroundColorBox->Color());
    if (ColorDialog->Execute()) BackgroundColorBox->SetColor(TColor(ColorDialog->Color));
}

void TdeDocumentDlg::DoShow() {
    if (!Engine) return;
    TdePreferences* p = Engine->Preferences();
    EmailAfterCreateCheck->SetChecked(p->EmailAfterCreate());
    OpenAfterCreateCheck->SetChecked(p->OpenAfterCreate());
    ProcessAfterEachPageCheck->SetChecked(p->ProcessAfterEachPage());
    UseImagesAsResourcesCheck->SetChecked(p->UseImagesAsResources());
    EnableControls(EmailGroup, UpdateEMailInfo());
    UserIdEdit->SetEnabled(AuthenticationCheck->Checked());
    PasswordEdit->SetEnabled(AuthenticationCheck->Checked());
    // The dialog opens on its first listed page, selected in the list.
    ShowPage(listedPages_.empty() ? PrefPage : listedPages_.front());
    ExampleLabel->SetCaption(SdePageRangeHint);
    if (!Engine->PagesToRender().empty()) {
        PagesRadio->SetChecked(true);
        PagesEdit->SetText(Engine->PagesToRender());
    }
}

void TdeDocumentDlg::OkClick() {
    if (!Engine) {
        FinishOk();
        return;
    }
    TdePreferences* p = Engine->Preferences();
    p->SetEmailAfterCreate(EmailAfterCreateCheck->Checked());
    p->SetOpenAfterCreate(OpenAfterCreateCheck->Checked());
    p->SetProcessAfterEachPage(ProcessAfterEachPageCheck->Checked());
    p->SetUseImagesAsResources(UseImagesAsResourcesCheck->Checked());
    if (AllPagesRadio->Checked()) {
        Engine->SetPagesToRender("");
        FinishOk();
    } else if (PagesRadio->Checked()) {
        Engine->SetPagesToRender(PagesEdit->Text());
        if (Engine->PagesToRender() == PagesEdit->Text()) FinishOk();
    } else {
        FinishOk();
    }
}

void TdeDocumentDlg::FinishOk() { SetModalResult(mrOk); }

void TdeDocumentDlg::PageListClick() {
    const int i = PageList->ItemIndex();
    if (i < 0 || i >= int(listedPages_.size())) return;
    ShowPage(listedPages_[std::size_t(i)]);
}

void TdeDocumentDlg::UpdateJpegQuality() {
    int i = OutputFormatList->ItemIndex();
    bool on = ImageCheck->Checked() && i >= 0 && OutputFormatList->Items()->Strings(i) == SdeImageFormatNames[ifJPEG];
    JpegQualityLabel->SetEnabled(on);
    JpegQualityEdit->SetEnabled(on);
    JpegQualityEdit->SetColor(on ? clWindow : clInactiveBorder);
}

void TdeDocumentDlg::edKeyPress(TObject*, char& key) {
    KeepNumberKey(key, ".");
}

bool TdeDocumentDlg::UpdateEMailInfo() { return EmailAfterCreateCheck->Checked(); }

void TdeDocumentDlg::SelectImageClick() {
    if (!OpenPictureDialog->Execute()) return;
    BackgroundImage->Picture()->LoadFromFile(OpenPictureDialog->FileName);
    EnablePictureControls(true);
}

void TdeDocumentDlg::PreviewImageClick() {
    TdeImgPrvwDlg preview(this);
    preview.ShowPicture(BackgroundImage->Picture());
    preview.ShowModal();
}

TdeImgPrvwDlg::TdeImgPrvwDlg(TComponent* owner) : TForm(owner) {
    SetCaption(SdePreview);
    SetBorderStyle(bsSizeToolWin);
    SetPosition(poScreenCenter);
    Frame = MakeControl<TPanel>(this, this, "", 0, 0, 100, 100);
    Frame->SetAlign(alClient);
    Image = MakeControl<TImage>(Frame, this, "", PreviewBorder, PreviewBorder, 90, 90);
    Image->SetCenter(true);
    Image->SetStretch(true);
}

void TdeImgPrvwDlg::ShowPicture(const TPicture* picture) {
    Image->Picture()->SetGraphic(picture->Graphic());
    Image->SetBounds(PreviewBorder, PreviewBorder, picture->Width(), picture->Height());
    SetClientWidth(picture->Width() + 2 * PreviewBorder);
    SetClientHeight(picture->Height() + 2 * PreviewBorder);
}

void TdeDocumentDlg::ClearImageClick() {
    BackgroundImage->Picture()->SetGraphic(nullptr);
    EnablePictureControls(false);
}

void TdeDocumentDlg::EnablePictureControls(bool on) {
    PreviewImageBtn->SetEnabled(on);
    ClearImageBtn->SetEnabled(on);
    DisplayTypeLabel->SetEnabled(on);
    DisplayTypeList->SetEnabled(on);
}

void TdeDocumentDlg::ShowPictureSettings(const TdeImageSettings* image) {
    SelectValue(PixelFormatList, PixelFormatValues, image->ImagePixelFormat);
    SourceDpiEdit->SetText(std::to_string(image->SourceDPI));
}

void TdeDocumentDlg::TakePictureSettings(TdeImageSettings* image) {
    image->SetOutputImageFormat(
        TdeOutputImageFormat(SelectedValue(OutputFormatList, OutputFormatValues, image->OutputImageFormat())));
    image->ImagePixelFormat =
        TPixelFormat(SelectedValue(PixelFormatList, PixelFormatValues, image->ImagePixelFormat));
    image->SourceDPI = StrToInt(SourceDpiEdit->Text());
}

void TdeDocumentDlg::SelectValue(TComboBox* list, const std::vector<int>& values, int value) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) {
            list->SetItemIndex(int(i));
            return;
        }
    list->SetItemIndex(-1);
}

int TdeDocumentDlg::SelectedValue(TComboBox* list, const std::vector<int>& values, int fallback) {
    int i = list->ItemIndex();
    return i >= 0 && i < int(values.size()) ? values[std::size_t(i)] : fallback;
}

void TdeDocumentDlg::RemoveItem(TComboBox* list, std::vector<int>& values, const std::string& text) {
    int i = list->Items()->IndexOf(text);
    if (i < 0) return;
    list->Items()->Delete(i);
    values.erase(values.begin() + i);
}
