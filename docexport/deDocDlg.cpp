/*
 * Builds the engine setup dialog entirely in code: a list box on the left picks among tab-less
 * pages of a page control, and a caption strip shows the picked page's text. DoShow loads the
 * engine's preferences and page range into the controls. OkClick writes them back and closes with
 * mrOk only when the engine keeps the typed range unchanged. Each drop-down list has a parallel
 * vector of enumeration values that SelectValue, SelectedValue and RemoveItem keep in step by
 * index. listedPages_ pairs page-list items with pages, so a page that is built but not listed,
 * like the e-mail page, is never reachable from the list.
 */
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

// Every control gets fixed client coordinates in pixels. The handlers are lambdas capturing this,
// so they can use any member created later in the constructor.
TdeDocumentDlg::TdeDocumentDlg(TComponent* owner) : TdeBaseDlg(owner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(479);
    SetClientHeight(458);
    Font()->SetName("Verdana");
    Font()->SetSize(8);

    // Clicking an item goes through PageListClick, which maps the item index to a page through
    // listedPages_.
    PageList = PlaceControl<TListBox>(this, this, "", 8, 8, 121, 409);
    PageList->OnClick = [this](TObject*) { PageListClick(); };
    CaptionStrip = PlaceControl<TPanel>(this, this, "", 136, 8, 335, 25);
    CaptionStrip->Font()->SetStyle(TFontStyles{fsBold});
    Pages = PlaceControl<TPageControl>(this, this, "", 136, 36, 335, 381);
    // MakeListedPage hides each tab, so ShowPage is the only way to switch pages. LoadCaptions
    // does not list EmailPage, so the page list never selects it.
    PrefPage = MakeListedPage(this, Pages, SdePreferences);
    ContentPage = MakeListedPage(this, Pages, SdeContent);
    BackgroundPage = MakeListedPage(this, Pages, SdeBackground);
    EmailPage = MakeListedPage(this, Pages, "EMail Information");
    OKBtn = PlaceControl<TButton>(this, this, "", 316, 425, 75, 25, SdeOK);
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](TObject*) { OkClick(); };
    CancelBtn = PlaceControl<TButton>(this, this, "", 396, 425, 75, 25, SdeCancel);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    RangeGroup = PlaceControl<TGroupBox>(this, PrefPage, "", 8, 8, 313, 121, SdePageRange);
    AllPagesRadio = PlaceControl<TRadioButton>(this, RangeGroup, "", 8, 20, 120, 17, SdeAllPages);
    // The check is set before the OnClick handler below is attached, while PagesEdit does not
    // exist yet.
    AllPagesRadio->SetChecked(true);
    // Choosing all pages clears the range text, so the edit never holds a range that OkClick would
    // ignore.
    AllPagesRadio->OnClick = [this](TObject*) { PagesEdit->SetText(""); };
    PagesRadio = PlaceControl<TRadioButton>(this, RangeGroup, "", 8, 44, 64, 17, SdePages);
    PagesEdit = PlaceControl<TEdit>(this, RangeGroup, "", 76, 42, 229, 21);
    PagesRadio->OnClick = [this](TObject*) {
        if (PagesEdit->CanFocus()) PagesEdit->SetFocus();
    };
    // Only digits, ',', '-' and backspace reach the range edit, enough for ranges such as "1-3,5".
    PagesEdit->OnKeyPress = [](TObject*, char& key) {
        KeepNumberKey(key, ",-");
    };
    // The radios follow the edit: any text selects PagesRadio, and empty text selects
    // AllPagesRadio.
    PagesEdit->OnChange = [this](TObject*) {
        if (!PagesEdit->Text().empty())
            PagesRadio->SetChecked(true);
        else
            AllPagesRadio->SetChecked(true);
    };
    ExampleLabel = PlaceControl<TLabel>(this, RangeGroup, "", 8, 70, 297, 45);
    UseImagesAsResourcesCheck = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 140, 250, 17, SdeUseImagesAsResources);
    OpenAfterCreateCheck = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 164, 250, 17, SdeOpenAfterCreate);
    ProcessAfterEachPageCheck = PlaceControl<TCheckBox>(this, PrefPage, "", 8, 188, 250, 17, SdeProcessAfterEachPage);

    ItemsGroup = PlaceControl<TGroupBox>(this, ContentPage, "", 8, 8, 313, 177, SdeItemsToRender);
    TextCheck = PlaceControl<TCheckBox>(this, ItemsGroup, "", 8, 20, 80, 17, SdeText);
    ShapeCheck = PlaceControl<TCheckBox>(this, ItemsGroup, "", 100, 20, 80, 17, SdeShape);
    ImageCheck = PlaceControl<TCheckBox>(this, ItemsGroup, "", 200, 20, 80, 17, SdeImage);
    ImageGroup = PlaceControl<TGroupBox>(this, ItemsGroup, "", 8, 44, 297, 125);
    OutputFormatLabel = PlaceControl<TLabel>(this, ImageGroup, "", 8, 16, 140, 16, SdeOutputImageFormat);
    OutputFormatList = PlaceControl<TComboBox>(this, ImageGroup, "", 150, 12, 139, 21);
    OutputFormatList->SetStyle(csDropDownList);
    OutputFormatList->OnChange = [this](TObject*) { UpdateJpegQuality(); };
    JpegQualityLabel = PlaceControl<TLabel>(this, ImageGroup, "", 8, 44, 140, 16, SdeJpegQuality);
    JpegQualityEdit = PlaceControl<TEdit>(this, ImageGroup, "", 150, 40, 49, 21);
    // Three characters cover qualities up to "100".
    JpegQualityEdit->SetMaxLength(3);
    PixelFormatLabel = PlaceControl<TLabel>(this, ImageGroup, "", 8, 72, 140, 16, SdeImagePixelFormat);
    PixelFormatList = PlaceControl<TComboBox>(this, ImageGroup, "", 150, 68, 139, 21);
    PixelFormatList->SetStyle(csDropDownList);
    SourceDpiLabel = PlaceControl<TLabel>(this, ImageGroup, "", 8, 100, 140, 16, SdeSourceDpi);
    SourceDpiEdit = PlaceControl<TEdit>(this, ImageGroup, "", 150, 96, 49, 21);
    // An empty extra set lets only digits and backspace through. KeepNumberKey's key != 0 test
    // keeps strchr from matching the terminator.
    SourceDpiEdit->OnKeyPress = [](TObject*, char& key) { KeepNumberKey(key, ""); };
    DocInfoGroup = PlaceControl<TGroupBox>(this, ContentPage, "", 8, 192, 313, 150, SdeDocumentInformation);
    // Places a caption label and an edit in row `row`, with rows 25 pixels apart and the label 4
    // pixels lower than its edit. For example, row 2 puts the label at y 70 and the edit at y 66.
    // Only the edit is returned and kept.
    auto infoEdit = [this](const std::string& caption, int row) {
        PlaceControl<TLabel>(this, DocInfoGroup, "", 8, 20 + row * 25, 80, 16, caption);
        return PlaceControl<TEdit>(this, DocInfoGroup, "", 96, 16 + row * 25, 209, 21);
    };
    AuthorEdit = infoEdit(SdeAuthor, 0);
    CreatorEdit = infoEdit(SdeCreator, 1);
    KeywordsEdit = infoEdit(SdeKeywords, 2);
    SubjectEdit = infoEdit(SdeSubject, 3);
    TitleEdit = infoEdit(SdeTitle, 4);

    PlaceControl<TLabel>(this, BackgroundPage, "", 8, 8, 150, 16, SdeBackgroundImage);
    // The lowered panel frames the picture: the image sits 2 pixels in on each side, so 150 - 2*2
    // = 146.
    auto* sunken = PlaceControl<TPanel>(this, BackgroundPage, "", 8, 28, 150, 150);
    sunken->SetBevelOuter(bvLowered);
    BackgroundImage = PlaceControl<TImage>(this, sunken, "", 2, 2, 146, 146);
    BackgroundImage->SetStretch(true);
    SelectImageBtn = PlaceControl<TButton>(this, BackgroundPage, "", 166, 28, 110, 25, "&Select Image");
    SelectImageBtn->OnClick = [this](TObject*) { SelectImageClick(); };
    PreviewImageBtn = PlaceControl<TButton>(this, BackgroundPage, "", 166, 58, 110, 25, "&Preview");
    PreviewImageBtn->OnClick = [this](TObject*) { PreviewImageClick(); };
    // The filter limits selection to .bmp, .jpg and .jpeg files, which SelectImageClick loads into
    // BackgroundImage.
    OpenPictureDialog = new TOpenDialog(this);
    OpenPictureDialog->Filter = "Pictures (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg";
    ClearImageBtn = PlaceControl<TButton>(this, BackgroundPage, "", 166, 88, 110, 25, "C&lear");
    ClearImageBtn->OnClick = [this](TObject*) { ClearImageClick(); };
    DisplayTypeLabel = PlaceControl<TLabel>(this, BackgroundPage, "", 8, 188, 200, 16, SdeBackgroundDisplayType);
    DisplayTypeList = PlaceControl<TComboBox>(this, BackgroundPage, "", 8, 206, 150, 21);
    DisplayTypeList->SetStyle(csDropDownList);
    BackgroundColorLabel = PlaceControl<TLabel>(this, BackgroundPage, "", 8, 240, 150, 16, SdeBackgroundColor);
    BackgroundColorBox = PlaceControl<TPanel>(this, BackgroundPage, "", 8, 258, 50, 25);
    BackgroundColorBox->SetHint("Click to Select Background Color");
    BackgroundColorBox->SetShowHint(true);
    ColorDialog = new TColorDialog(this);
    // A press and a release at the same spot is a click on the box.
    BackgroundColorBox->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        // Only the left button counts; the position is relative to the colour box.
        if (button != mbLeft) return;
        colorDownX_ = x;
        colorDownY_ = y;
    };
    // The stored press is reset on every release, so each click needs its own press. A press at
    // (10,5) with a release at (10,5) opens the colour dialog; a release at (12,5) does not.
    BackgroundColorBox->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != mbLeft) return;
        const bool click = x == colorDownX_ && y == colorDownY_;
        colorDownX_ = colorDownY_ = -1;
        if (click) BackgroundColorClick();
    };

    // The e-mail fields are built but, apart from the checks and the credential edits, not kept in
    // members.
    EmailAfterCreateCheck = PlaceControl<TCheckBox>(this, EmailPage, "", 8, 8, 200, 17, SdeEmailAfterCreate);
    EmailGroup = PlaceControl<TGroupBox>(this, EmailPage, "", 8, 30, 313, 300);
    int row = 0;
    // Seven label/edit pairs are placed 24 pixels apart; each label sits 4 pixels lower than its
    // edit.
    for (const char* caption : {"Host: ", "Port #: ", "From: ", "To: ", "CC: ", "BCC: ", "Subject: "}) {
        PlaceControl<TLabel>(this, EmailGroup, "", 8, 18 + row * 24, 70, 16, caption);
        PlaceControl<TEdit>(this, EmailGroup, "", 80, 14 + row * 24, 225, 21);
        ++row;
    }
    // After the loop row is 7, so the memo starts at y 14 + 7*24 = 182.
    PlaceControl<TLabel>(this, EmailGroup, "", 8, 18 + row * 24, 70, 16, "Message: ");
    PlaceControl<TMemo>(this, EmailGroup, "", 80, 14 + row * 24, 225, 60);
    AuthenticationCheck = PlaceControl<TCheckBox>(this, EmailPage, "", 8, 336, 250, 17, "Server Requires Authentication");
    PlaceControl<TLabel>(this, EmailPage, "", 8, 356, 70, 16, "UserID: ");
    UserIdEdit = PlaceControl<TEdit>(this, EmailPage, "", 80, 352, 100, 21);
    PlaceControl<TLabel>(this, EmailPage, "", 186, 356, 70, 16, "Password: ");
    PasswordEdit = PlaceControl<TEdit>(this, EmailPage, "", 250, 352, 70, 21);
    PasswordEdit->SetPasswordChar('*');
    // The whole e-mail group is enabled or disabled with the "Email After Create" check.
    EmailAfterCreateCheck->OnClick = [this](TObject*) { EnableControls(EmailGroup, UpdateEMailInfo()); };
    // The credentials are editable only while authentication is checked.
    AuthenticationCheck->OnClick = [this](TObject*) {
        UserIdEdit->SetEnabled(AuthenticationCheck->Checked());
        PasswordEdit->SetEnabled(AuthenticationCheck->Checked());
    };

    // The page list must be filled before ShowPage, which finds the item to select through
    // listedPages_.
    LoadCaptions();
    // The lists hold the names of their enumerations' values, the pixel
    // formats without the last ("Custom").
    auto fill = [](TComboBox* list, std::vector<int>& values, const std::vector<std::string>& names,
                   std::size_t count) {
        // Item i of the list gets value i, so the list index and the enumeration value match until
        // RemoveItem removes an item.
        for (std::size_t i = 0; i < count; ++i) {
            list->Items()->Add(names[i]);
            values.push_back(int(i));
        }
    };
    fill(OutputFormatList, OutputFormatValues, SdeImageFormatNames, SdeImageFormatNames.size());
    fill(PixelFormatList, PixelFormatValues, SdePixelFormatNames, SdePixelFormatNames.size() - 1);
    fill(DisplayTypeList, DisplayTypeValues, SdeDisplayTypeNames, SdeDisplayTypeNames.size());
    // PrefPage is listed first, so item 0 is selected and its text fills the caption strip.
    ShowPage(PrefPage);
}

// The list and listedPages_ are cleared together and rebuilt, so calling this again does not
// duplicate items, and both stay the same length.
void TdeDocumentDlg::LoadCaptions() {
    PageList->Items()->Clear();
    listedPages_.clear();
    ListPage(SdePreferences, PrefPage);
    ListPage(SdeContent, ContentPage);
    ListPage(SdeBackground, BackgroundPage);
}

// Appending to both in one call keeps list item i and listedPages_[i] for the same page.
void TdeDocumentDlg::ListPage(const std::string& text, TTabSheet* page) {
    PageList->Items()->Add(text);
    listedPages_.push_back(page);
}

// An unlisted page, such as EmailPage, is still activated, but the list selection and caption
// strip keep their previous state. For ContentPage at index 1, item 1 is selected and the caption
// becomes its text.
void TdeDocumentDlg::ShowPage(TTabSheet* page) {
    Pages->SetActivePage(page);
    const auto at = std::find(listedPages_.begin(), listedPages_.end(), page);
    if (at == listedPages_.end()) return;
    const int i = int(at - listedPages_.begin());
    PageList->SetItemIndex(i);
    CaptionStrip->SetCaption(PageList->Items()->Strings(i));
}

void TdeDocumentDlg::BackgroundColorClick() {
    // ColorToRGB turns a system colour constant into a plain RGB value for the dialog. A cancelled
    // dialog leaves the box's colour unchanged.
    ColorDialog->Color = ColorToRGB(BackgroundColorBox->Color());
    if (ColorDialog->Execute()) BackgroundColorBox->SetColor(TColor(ColorDialog->Color));
}

void TdeDocumentDlg::DoShow() {
    // Without an engine nothing is loaded and the controls keep their current state.
    if (!Engine) return;
    TdePreferences* p = Engine->Preferences();
    EmailAfterCreateCheck->SetChecked(p->EmailAfterCreate());
    OpenAfterCreateCheck->SetChecked(p->OpenAfterCreate());
    ProcessAfterEachPageCheck->SetChecked(p->ProcessAfterEachPage());
    UseImagesAsResourcesCheck->SetChecked(p->UseImagesAsResources());
    // The group's state is set after the checks are loaded, so it follows the engine's value.
    // AuthenticationCheck is not loaded from the preferences and keeps its own state.
    EnableControls(EmailGroup, UpdateEMailInfo());
    UserIdEdit->SetEnabled(AuthenticationCheck->Checked());
    PasswordEdit->SetEnabled(AuthenticationCheck->Checked());
    // The dialog opens on its first listed page, selected in the list.
    ShowPage(listedPages_.empty() ? PrefPage : listedPages_.front());
    ExampleLabel->SetCaption(SdePageRangeHint);
    // An empty engine range leaves the radios as they are; a non-empty one selects PagesRadio and
    // shows the range.
    if (!Engine->PagesToRender().empty()) {
        PagesRadio->SetChecked(true);
        PagesEdit->SetText(Engine->PagesToRender());
    }
}

void TdeDocumentDlg::OkClick() {
    // Without an engine there is nothing to write, so the dialog just closes.
    if (!Engine) {
        FinishOk();
        return;
    }
    TdePreferences* p = Engine->Preferences();
    // The preferences are written before the page range is checked, so they stay written even when
    // the dialog stays open.
    p->SetEmailAfterCreate(EmailAfterCreateCheck->Checked());
    p->SetOpenAfterCreate(OpenAfterCreateCheck->Checked());
    p->SetProcessAfterEachPage(ProcessAfterEachPageCheck->Checked());
    p->SetUseImagesAsResources(UseImagesAsResourcesCheck->Checked());
    if (AllPagesRadio->Checked()) {
        Engine->SetPagesToRender("");
        FinishOk();
    } else if (PagesRadio->Checked()) {
        // The engine may reject or rewrite the range. The dialog closes only when the stored text
        // equals the typed text; otherwise it stays open for correction.
        Engine->SetPagesToRender(PagesEdit->Text());
        if (Engine->PagesToRender() == PagesEdit->Text()) FinishOk();
    } else {
        // Reached when neither radio is checked.
        FinishOk();
    }
}

// Setting the modal result ends ShowModal in Execute with mrOk.
void TdeDocumentDlg::FinishOk() { SetModalResult(mrOk); }

void TdeDocumentDlg::PageListClick() {
    // -1 (no selection) and indexes past listedPages_ are ignored.
    const int i = PageList->ItemIndex();
    if (i < 0 || i >= int(listedPages_.size())) return;
    ShowPage(listedPages_[std::size_t(i)]);
}

void TdeDocumentDlg::UpdateJpegQuality() {
    int i = OutputFormatList->ItemIndex();
    // The selected item's displayed text is compared with the JPEG name, not its value in
    // OutputFormatValues. Quality is editable only with images rendered and JPEG chosen.
    bool on = ImageCheck->Checked() && i >= 0 && OutputFormatList->Items()->Strings(i) == SdeImageFormatNames[ifJPEG];
    JpegQualityLabel->SetEnabled(on);
    JpegQualityEdit->SetEnabled(on);
    // The inactive colour makes the disabled edit look disabled as well as refuse input.
    JpegQualityEdit->SetColor(on ? clWindow : clInactiveBorder);
}

void TdeDocumentDlg::edKeyPress(TObject*, char& key) {
    // Static, so a descendant dialog can attach it to any numeric edit; digits, '.' and backspace
    // pass.
    KeepNumberKey(key, ".");
}

bool TdeDocumentDlg::UpdateEMailInfo() { return EmailAfterCreateCheck->Checked(); }

void TdeDocumentDlg::SelectImageClick() {
    // A cancelled file dialog leaves the picture and the controls unchanged.
    if (!OpenPictureDialog->Execute()) return;
    BackgroundImage->Picture()->LoadFromFile(OpenPictureDialog->FileName);
    EnablePictureControls(true);
}

void TdeDocumentDlg::PreviewImageClick() {
    // The preview lives on the stack and is destroyed when the modal window closes.
    TdeImgPrvwDlg preview(this);
    preview.ShowPicture(BackgroundImage->Picture());
    preview.ShowModal();
}

TdeImgPrvwDlg::TdeImgPrvwDlg(TComponent* owner) : TForm(owner) {
    SetCaption(SdePreview);
    SetBorderStyle(bsSizeToolWin);
    SetPosition(poScreenCenter);
    // The panel fills the window; the image starts PreviewBorder pixels in, and ShowPicture
    // replaces these initial sizes.
    Frame = PlaceControl<TPanel>(this, this, "", 0, 0, 100, 100);
    Frame->SetAlign(alClient);
    Image = PlaceControl<TImage>(this, Frame, "", PreviewBorder, PreviewBorder, 90, 90);
    Image->SetCenter(true);
    Image->SetStretch(true);
}

void TdeImgPrvwDlg::ShowPicture(const TPicture* picture) {
    Image->Picture()->SetGraphic(picture->Graphic());
    // The image takes the picture's own size, and the window adds the border on each side. A
    // 200x100 picture gives a client area of 210x110 with the image at (5,5).
    Image->SetBounds(PreviewBorder, PreviewBorder, picture->Width(), picture->Height());
    SetClientWidth(picture->Width() + 2 * PreviewBorder);
    SetClientHeight(picture->Height() + 2 * PreviewBorder);
}

void TdeDocumentDlg::ClearImageClick() {
    // Removing the graphic also disables every control that needs a picture; SelectImageBtn stays
    // enabled.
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
    // A pixel format with no matching value leaves the list without a selection. The output format
    // is not shown here.
    SelectValue(PixelFormatList, PixelFormatValues, image->ImagePixelFormat);
    SourceDpiEdit->SetText(std::to_string(image->SourceDPI));
}

void TdeDocumentDlg::TakePictureSettings(TdeImageSettings* image) {
    // SelectedValue falls back to the engine's current value, so a list without a selection leaves
    // that setting unchanged.
    image->SetOutputImageFormat(
        TdeOutputImageFormat(SelectedValue(OutputFormatList, OutputFormatValues, image->OutputImageFormat())));
    image->ImagePixelFormat =
        TPixelFormat(SelectedValue(PixelFormatList, PixelFormatValues, image->ImagePixelFormat));
    // The resolution is converted last, after both formats are written.
    image->SourceDPI = StrToInt(SourceDpiEdit->Text());
}

void TdeDocumentDlg::SelectValue(TComboBox* list, const std::vector<int>& values, int value) {
    // The first item whose value matches is selected. For example, values {0,1,2} and value 2
    // select item 2; no match clears the selection with -1.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) {
            list->SetItemIndex(int(i));
            return;
        }
    list->SetItemIndex(-1);
}

int TdeDocumentDlg::SelectedValue(TComboBox* list, const std::vector<int>& values, int fallback) {
    int i = list->ItemIndex();
    // The range check covers -1 (nothing selected) and a list with more items than values.
    return i >= 0 && i < int(values.size()) ? values[std::size_t(i)] : fallback;
}

void TdeDocumentDlg::RemoveItem(TComboBox* list, std::vector<int>& values, const std::string& text) {
    // Text not in the list changes nothing.
    int i = list->Items()->IndexOf(text);
    if (i < 0) return;
    list->Items()->Delete(i);
    // The value at the same index is erased, so the later values shift down with their items and
    // the vector stays parallel.
    values.erase(values.begin() + i);
}
