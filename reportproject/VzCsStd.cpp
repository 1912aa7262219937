/*
 * Defines and registers the standard report components: shared fonts, a font master, a page-number
 * initialiser, single-line text, memos, free-drawing sections, and bitmap and metafile images.
 * Each StaticClass builds its class entry once, with a factory and a chain of published
 * properties. RegisterVzCsStdClasses hands seven of those entries to RegisterComponentGroup.
 * During a run, each component's PrintSelf draws on the project's TBaseReport. Memos keep a
 * prepared TMemoBuf that can span several prints until IsPrintComplete, and images load a
 * per-print picture that is released again when PrintSelf returns.
 */
#include "reportproject/VzCsStd.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/gui/Metafile.h"
#include "report/BaseReport.h"
#include "report/Memo.h"
#include "report/ReportDefs.h"
#include "reportproject/VzData.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzUtil.h"

namespace {
// Names published for the Style set; TVizeFont::SetStyle keeps only the low four bits, one for
// each name here.
const std::vector<std::string> FontStyles = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
// Names published for MatchSide, listed in TMatchSide order so a stored index is the enum value.
const std::vector<std::string> MatchSides = {"msWidth", "msHeight", "msBoth", "msInside"};

// Class entry whose factory builds a T owned by the component it is given.
template <class T>
TVizeClass* NewStdClass(const char* name, TVizeClassRef parent) {
    return new TVizeClass(name, parent, [](TComponent* owner) { return new T(owner); }, true);
}

// Copies name, size, bold, italic and underline, keeps the target's own strike-out bit and leaves
// colour alone. Example: target strike-out+bold, source italic gives strike-out+italic.
void CopyFontParts(TFont& to, const TFont& from) {
    to.SetName(from.Name());
    to.SetSize(from.Size());
    to.SetStyle((to.Style() & fsStrikeOut) | (from.Style() & (fsBold | fsItalic | fsUnderline)));
}
}  // namespace

// Null-safe: a null component or one without a project yields null rather than a crash.
TBaseReport* ProjectReport(const TVizeComponent* c) {
    return c && c->Project() ? c->Project()->BaseReport() : nullptr;
}

bool ProjectPrinting(const TVizeComponent* c) { return c && c->Project() && c->Project()->Printing(); }

// ------------------------------------------------------------- classes

TVizeClassRef TVizeFont::StaticClass() {
    // Built once on first call by the static initialiser and never freed, so every caller gets the
    // same pointer; the factory ignores the owner because a font is a persistent, not a component.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeFont", TVizePersistent::StaticClass(),
                                 [](TComponent*) { return new TVizeFont; }, false);
        TVizeProps<TVizeFont>(*c)
            .String("Name", &TVizeFont::Name, &TVizeFont::SetName)
            .Integer("Size", &TVizeFont::Size, &TVizeFont::SetSize, NoDefault)
            .Set("Style", FontStyles, &TVizeFont::Style, &TVizeFont::SetStyle)
            .Integer("Color", &TVizeFont::Color, &TVizeFont::SetColor);
        return c;
    }();
    return cls;
}

// Defaults a fresh font to Arial 10 with no style and colour 0.
TVizeFont::TVizeFont() {
    font_.SetName("Arial");
    font_.SetSize(10);
    font_.SetStyle(0);
    font_.SetColor(0);
}

TVizeClassRef TVizeFontMaster::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewStdClass<TVizeFontMaster>("TVizeFontMaster", TVizeComponent::StaticClass());
        TVizeProps<TVizeFontMaster>(*c).Object<TVizeFont>("Font", &TVizeFontMaster::Font,
                                                          &TVizeFontMaster::SetFont);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizePageNumInit::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewStdClass<TVizePageNumInit>("TVizePageNumInit", TVizeComponent::StaticClass());
        TVizeProps<TVizePageNumInit>(*c)
            .Integer("InitValue", &TVizePageNumInit::InitValue, &TVizePageNumInit::SetInitValue, NoDefault)
            .Object<TVizeBaseDataView>("InitDataView", &TVizePageNumInit::InitDataView,
                                       &TVizePageNumInit::SetInitDataView)
            .String("InitDataField", &TVizePageNumInit::InitDataField, &TVizePageNumInit::SetInitDataField);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeCustomText::StaticClass() {
    // No factory, so this entry only carries the hierarchy; the static object keeps the returned
    // address stable.
    static const TVizeClass cls("TVizeCustomText", TVizeControl::StaticClass(), nullptr, true);
    return &cls;
}

namespace {
// The text properties every text component publishes.
template <class T>
void AddTextProps(TVizeClass& c) {
    // Color goes through ColorOrd, which reads VizeNoColor while a font master is named, and Text
    // reads StoredText, the raw text before any OnGetText handler. FontJustify defaults to pjLeft,
    // matching the field's initial value.
    TVizeProps<T>(c)
        .Integer("Color", &T::ColorOrd, &T::SetColorOrd)
        .template Object<TVizeFont>("Font", &T::Font, &T::SetFont)
        .Enumeration("FontJustify", VizeJustifyNames, &T::FontJustify, &T::SetFontJustify, pjLeft)
        .template Object<TVizeFontMaster>("FontMirror", &T::FontMirror, &T::SetFontMirror)
        .String("Text", &T::StoredText, [](T& t, const std::string& v) { t.SetText(v); })
        .template Object<TVizeStringEvent>("OnGetText", &T::OnGetText, &T::SetOnGetText);
}
}  // namespace

TVizeClassRef TVizeText::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewStdClass<TVizeText>("TVizeText", TVizeCustomText::StaticClass());
        // Adds the shared text properties first, then the ones only single-line text has.
        AddTextProps<TVizeText>(*c);
        TVizeProps<TVizeText>(*c)
            .Integer("Rotation", &TVizeText::Rotation, &TVizeText::SetRotation)
            .Boolean("Truncate", &TVizeText::Truncate, &TVizeText::SetTruncate);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizePrintEvent::StaticClass() {
    static TVizeClass* cls = [] {
        // Print events publish no properties of their own; the factory ignores the owner.
        auto* c = new TVizeClass("TVizePrintEvent", TVizeSimpleEvent::StaticClass(),
                                 [](TComponent*) { return new TVizePrintEvent; }, false);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeSection::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewStdClass<TVizeSection>("TVizeSection", TVizeContainerControl::StaticClass());
        TVizeProps<TVizeSection>(*c)
            .Boolean("WasteFit", &TVizeSection::WasteFit, &TVizeSection::SetWasteFit)
            .Object<TVizePrintEvent>("OnPrint", &TVizeSection::OnPrint, &TVizeSection::SetOnPrint);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeBaseImage::StaticClass() {
    static TVizeClass* cls = [] {
        // No factory: only bitmap and metafile are created, and they inherit these image
        // properties.
        auto* c = new TVizeClass("TVizeBaseImage", TVizeControl::StaticClass(), nullptr, true);
        TVizeProps<TVizeBaseImage>(*c)
            .Enumeration("MatchSide", MatchSides, &TVizeBaseImage::MatchSide, &TVizeBaseImage::SetMatchSide)
            .String("FileLink", &TVizeBaseImage::FileLink, &TVizeBaseImage::SetFileLink)
            .String("DataField", &TVizeBaseImage::DataField, &TVizeBaseImage::SetDataField)
            .Object<TVizeBaseDataView>("DataView", &TVizeBaseImage::DataView, &TVizeBaseImage::SetDataView);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeGraphicImage::StaticClass() {
    static const TVizeClass cls("TVizeGraphicImage", TVizeBaseImage::StaticClass(), nullptr, true);
    return &cls;
}

TVizeClassRef TVizeBitmap::StaticClass() {
    static TVizeClass* cls = NewStdClass<TVizeBitmap>("TVizeBitmap", TVizeGraphicImage::StaticClass());
    return cls;
}

TVizeClassRef TVizeMetaFile::StaticClass() {
    static TVizeClass* cls = NewStdClass<TVizeMetaFile>("TVizeMetaFile", TVizeGraphicImage::StaticClass());
    return cls;
}

TVizeClassRef TVizeMailMergeItem::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeMailMergeItem", TVizePersistent::StaticClass(),
                                 [](TComponent*) { return new TVizeMailMergeItem; }, false);
        using M = TVizeMailMergeItem;
        // The item's fields are public, so lambdas stand in for getters and setters.
        TVizeProps<M>(*c)
            .String("SearchToken", [](M& m) { return m.SearchToken; },
                    [](M& m, const std::string& v) { m.SearchToken = v; })
            .String("ReplaceString", [](M& m) { return m.ReplaceString; },
                    [](M& m, const std::string& v) { m.ReplaceString = v; })
            .Boolean("CaseMatters", [](M& m) { return m.CaseMatters; }, [](M& m, bool v) { m.CaseMatters = v; });
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeMailMergeList::StaticClass() {
    static const TVizeClass cls("TVizeMailMergeList", TVizePersistentList::StaticClass(), nullptr, false);
    return &cls;
}

// Every streamed list item becomes a TVizeMailMergeItem, whatever class name or owner is passed.
TPersistent* TVizeMailMergeList::CreateItem(const std::string&, TComponent*) { return new TVizeMailMergeItem; }

TVizeClassRef TVizeMemo::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewStdClass<TVizeMemo>("TVizeMemo", TVizeCustomText::StaticClass());
        AddTextProps<TVizeMemo>(*c);
        TVizeProps<TVizeMemo>(*c)
            .Boolean("ExpandParent", &TVizeMemo::ExpandParent, &TVizeMemo::SetExpandParent, true)
            .Object<TVizeMailMergeList>("MailMergeItems", &TVizeMemo::MailMergeItems, &TVizeMemo::SetMailMergeItems)
            .Boolean("Truncate", &TVizeMemo::Truncate, &TVizeMemo::SetTruncate);
        return c;
    }();
    return cls;
}

// ---------------------------------------------------------- font master

TVizeFontMaster::TVizeFontMaster(TComponent* owner) : TVizeComponent(owner), font_(std::make_unique<TVizeFont>()) {}

// Copies the given font's settings into the owned one instead of taking the pointer; null or the
// own font is ignored, so Assign never runs on itself.
void TVizeFontMaster::SetFont(TVizeFont* f) {
    if (f && f != font_.get()) font_->Assign(*f);
}

// ------------------------------------------------------ page-number init

TVizePageNumInit::TVizePageNumInit(TComponent* owner) : TVizeComponent(owner) {}

TVizePageNumInit::~TVizePageNumInit() { Destroying(); }

void TVizePageNumInit::SetInitDataView(TVizeBaseDataView* v) {
    initDataView_ = v;
}

// Without a data field the stored InitValue is used. Otherwise the field's text is reduced to
// numeric text, parsed with 1 as the fallback and truncated toward zero: "12.7" gives 12 and
// "-3.9" gives -3. The offset is value minus the current page: page 5 with value 1 stores -4.
void TVizePageNumInit::PrintSelf(TBaseReport* report) {
    Integer value = initValue_;
    if (!initDataField_.empty()) {
        std::string text = NumericText(EvaluateDataText(this, initDataView_, initDataField_));
        value = Integer(std::trunc(StrToFloatDot(text, 1)));
    }
    report->PageNumOffset = value - report->CurrentPage();
}

void TVizePageNumInit::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeComponent::ReplaceReference(oldRef, newRef);
    // The oldRef check keeps a null old reference from matching an empty link; dynamic_cast clears
    // the link when newRef is not a data view.
    if (oldRef && oldRef == initDataView_) SetInitDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

// ---------------------------------------------------------- custom text

TVizeCustomText::TVizeCustomText(TComponent* owner) : TVizeControl(owner), font_(std::make_unique<TVizeFont>()) {}

TVizeCustomText::~TVizeCustomText() {
    // Events are freed after Destroying, and OnGetText is dropped separately below.
    Destroying();
    FreeEvents();
    // OnGetText is published by the text class below this one, which the
    // walk over this class's events no longer sees here.
    SetOnGetText(nullptr);
}

void TVizeCustomText::SetFont(TVizeFont* f) {
    // Unlike SetFontJustify, this refreshes even when nothing was copied.
    if (f && f != font_.get()) font_->Assign(*f);
    Refresh();
}

void TVizeCustomText::SetFontJustify(Int64 j) {
    // An equal value returns early so the control is not refreshed for nothing.
    if (j == fontJustify_) return;
    fontJustify_ = j;
    Refresh();
}

void TVizeCustomText::SetFontMirror(TVizeFontMaster* m) {
    // No equality check: naming the same master again still refreshes.
    fontMirror_ = m;
    Refresh();
}

void TVizeCustomText::SetOnGetText(TVizeStringEvent* e) { SwapEvent(onGetText_, e, this); }

void TVizeCustomText::SetText(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    Refresh();
}

void TVizeCustomText::SetForeColor(Integer colour) {
    // Always writes the own font, even while a master is named; GetForeColor keeps reporting
    // VizeNoColor until the master is cleared.
    font_->SetColor(colour);
    Refresh();
}

// While a master is named, the colour reads as VizeNoColor and GetFont as null.
Integer TVizeCustomText::GetForeColor() const { return fontMirror_ ? VizeNoColor : Integer(font_->Color()); }

TVizeFont* TVizeCustomText::GetFont() const { return fontMirror_ ? nullptr : font_.get(); }

const TFont& TVizeCustomText::PrintFont() const {
    // A named master with no font falls back to the own font, so a TFont is always returned.
    return fontMirror_ && fontMirror_->Font() ? fontMirror_->Font()->Font() : font_->Font();
}

// Parts 3 to 5 clear one style bit and copy just that bit from the source. Example: own
// bold+italic, source underline only; part 5 gives bold+italic+underline, part 3 gives italic. An
// unknown part changes nothing but still signals the designer.
void TVizeCustomText::ApplyFont(int part, const TFont& font) {
    TFont& own = font_->Font();
    auto style = [&](TFontStyle bit) { own.SetStyle((own.Style() & ~unsigned(bit)) | (font.Style() & bit)); };
    switch (part) {
        case 0: CopyFontParts(own, font); break;
        case 1: own.SetName(font.Name()); break;
        case 2: own.SetSize(font.Size()); break;
        case 3: style(fsBold); break;
        case 4: style(fsItalic); break;
        case 5: style(fsUnderline); break;
        default: break;
    }
    DesignerChanged();
}

void TVizeCustomText::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeControl::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == fontMirror_) SetFontMirror(dynamic_cast<TVizeFontMaster*>(newRef));
}

std::string TVizeCustomText::TextWithEvent(const std::string& text) {
    // The handler receives the text in Value and may rewrite it; whatever Value holds after
    // Execute is printed.
    if (!onGetText_) return text;
    onGetText_->Value = text;
    onGetText_->Execute();
    return onGetText_->Value;
}

void TVizeCustomText::Notification(TComponent* component, TOperation operation) {
    // Drops the raw master pointer when the master is removed, so PrintFont stops reading it, then
    // lets the base class do its own handling.
    if (operation == opRemove && component == fontMirror_) fontMirror_ = nullptr;
    TVizeControl::Notification(component, operation);
}

// ----------------------------------------------------------------- text

TVizeText::TVizeText(TComponent* owner) : TVizeCustomText(owner) { SetWidth(1.0); }

// Example: a 12-point font gives 0.2 inch and a size of -30 gives 0.5 inch.
double TVizeText::GetHeight() const { return std::abs(PrintFont().Size()) / 60.0; }

void TVizeText::PrintSelf(TBaseReport* report) {
    if (!IsVisible()) return;
    // The text goes through OnGetText before the font is assigned, and the font is assigned before
    // TruncateText, so truncation measures with the printing font.
    std::string text = TextWithEvent(GetText());
    report->AssignFont(PrintFont());
    report->SetFontRotation(rotation_);
    report->SetLineTop(PageTop());
    if (truncate_) text = report->TruncateText(text, GetWidth());
    report->TextFieldWidth = GetWidth();
    // The cast relies on VizeJustifyNames following the TPrintJustify order.
    report->PrintJustify(text, TPrintJustify(FontJustify()), PageLeft(), 0, GetWidth());
}

// --------------------------------------------------------------- section

// The handler's Report is the canvas object itself, as scripts pass it to
// the drawing API's functions.
void TVizePrintEvent::PushParams(TVizeModule& module) { module.PushObject(Report); }

TVizeSection::TVizeSection(TComponent* owner) : TVizeContainerControl(owner) {
    // A new section starts as a 3 by 3 square.
    SetHeight(3.0);
    SetWidth(3.0);
}

TVizeSection::~TVizeSection() {
    Destroying();
    FreeEvents();
}

void TVizeSection::SetOnPrint(TVizePrintEvent* e) { SwapEvent(onPrint_, e, this); }

bool TVizeSection::IsPrintComplete() {
    // A suspended OnPrint handler keeps the section incomplete whatever its children report.
    if (onPrint_ && onPrint_->IsSuspended()) return false;
    return TVizeContainerControl::IsPrintComplete();
}

// With WasteFit set, the bounds are clamped into the printable area: each margin is the
// unprintable waste plus 0.01 inch, all in inches. Example: 8.5 inch page, 0.25 inch right waste,
// so mR = 8.24 and a right edge at 8.4 moves to 8.24. Bounds are rewritten only when a side lies
// outside, within FloatLess/FloatGreater tolerance, and before the base BeforePrint runs.
void TVizeSection::BeforePrint() {
    TBaseReport* r = ProjectReport(this);
    if (wasteFit_ && r) {
        double mL = r->UnitsToInchesX(r->GetLeftWaste()) + 0.01;
        double mT = r->UnitsToInchesY(r->GetTopWaste()) + 0.01;
        double mR = r->UnitsToInchesX(r->GetPageWidth()) - (r->UnitsToInchesX(r->GetRightWaste()) + 0.01);
        double mB = r->UnitsToInchesY(r->GetPageHeight()) - (r->UnitsToInchesY(r->GetBottomWaste()) + 0.01);
        TVizeRect b = GetBoundsRect();
        if (FloatLess(b.Left, mL) || FloatLess(b.Top, mT) || FloatGreater(b.Right, mR) ||
            FloatGreater(b.Bottom, mB))
            SetBoundsRect({std::max(mL, b.Left), std::max(mT, b.Top), std::min(mR, b.Right), std::min(mB, b.Bottom)});
    }
    TVizeContainerControl::BeforePrint();
}

void TVizeSection::PrintSelf(TBaseReport* report) {
    // Without a handler nothing is drawn, not even a frame.
    if (!onPrint_) return;
    // Moves the report origin to the section's top-left corner and sets the section box from 0 to
    // its width and height in report units, so the script draws in section-relative coordinates
    // starting from Home.
    report->SetOriginX(report->InchesToUnitsX(PageLeft()));
    report->SetOriginY(report->InchesToUnitsY(PageTop()));
    report->SetSectionLeft(0);
    report->SetSectionRight(report->InchesToUnitsX(GetWidth()));
    report->SetSectionTop(0);
    report->SetSectionBottom(report->InchesToUnitsY(GetHeight()));
    report->Home();
    onPrint_->Report = report;
    // Restores the origin to 0 on every exit, including an exception from Execute, so later
    // components print in page coordinates again; the section box is left as set.
    struct Reset {
        TBaseReport* r;
        ~Reset() {
            r->SetOriginX(0);
            r->SetOriginY(0);
        }
    } reset{report};
    onPrint_->Execute();
}

// ---------------------------------------------------------------- images

void PlaceImage(TMatchSide side, double x1, double y1, double& x2, double& y2, int iw, int ih, bool integer) {
    // A non-positive image size leaves the rectangle unchanged and keeps the divisions below from
    // dividing by zero.
    if (iw <= 0 || ih <= 0) return;
    double w = x2 - x1, h = y2 - y1;
    auto div = [integer](double a, double b) { return integer ? std::trunc(a / b) : a / b; };
    // Keeps the width and derives the height from the image's aspect ratio. Example: a 3 by 3 inch
    // box with a 200x100 image gives y2 = y1 + 1.5; byHeight instead gives x2 = x1 + 6.
    auto byWidth = [&] { y2 = y1 + div(w * ih, iw); };
    auto byHeight = [&] { x2 = x1 + div(h * iw, ih); };
    switch (side) {
        case msWidth: byWidth(); break;
        case msHeight: byHeight(); break;
        // msBoth keeps the box as given, so the image stretches to fill it.
        case msBoth: break;
        case msInside:
            // The ratio is (iw/ih)/(w/h); above 1 the image is wider than the box, so matching the
            // width keeps it inside. The 200x100 image in a 3 by 3 box gives 2, so it is fitted by
            // width. A box of zero width always takes the height branch.
            if (w > 0 && double(iw) * h / (double(ih) * w) > 1)
                byWidth();
            else
                byHeight();
            break;
    }
}

TVizeBaseImage::TVizeBaseImage(TComponent* owner) : TVizeControl(owner) {
    // A new image starts as a 3 by 3 square.
    SetHeight(3.0);
    SetWidth(3.0);
}

TVizeBaseImage::~TVizeBaseImage() { Destroying(); }

void TVizeBaseImage::SetFileLink(const std::string& v) {
    // Trimmed before comparing, so a change in surrounding blanks alone neither stores nor
    // refreshes.
    std::string t = Trim(v);
    if (t == fileLink_) return;
    fileLink_ = t;
    Refresh();
}

void TVizeBaseImage::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeBaseImage::LoadImageFile(const std::string& name) {
    std::error_code ec;
    // An empty name, a missing path or a non-file does nothing; the error_code overload stops
    // is_regular_file from throwing.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return;
    TFileStream file(name, fmOpenRead);
    LoadImageStream(file);
}

std::string TVizeBaseImage::ImageName() const { return Trans("Image"); }
std::string TVizeBaseImage::ImageFilter() const { return Trans("All Files") + " (*.*)|*.*"; }

void TVizeBaseImage::PrintSelf(TBaseReport* report) {
    if (!IsVisible()) return;
    // Whatever this print loads is released on every exit path, including the early return below,
    // so only the stored image remains between prints.
    struct Release {
        TVizeBaseImage* self;
        ~Release() { self->ReleaseLoadedImage(); }
    } release{this};
    if (dataView_ && !dataField_.empty()) {
        TVizeDataField* field = dataView_->FieldByName(dataField_);
        // A missing or null field prints nothing at all, not even the placeholder.
        if (!field || field->IsNull()) return;
        // Blob contents are copied into a memory stream rewound to 0; any other field type is
        // taken as a file path, made absolute against the current directory.
        if (dynamic_cast<TVizeBlobField*>(field)) {
            std::string bytes = field->AsString();
            TMemoryStream s;
            if (!bytes.empty()) s.Write(bytes.data(), Int64(bytes.size()));
            s.SetPosition(0);
            LoadImageStream(s);
        } else {
            std::error_code ec;
            auto full = std::filesystem::absolute(field->AsString(), ec);
            if (!ec) LoadImageFile(full.string());
        }
    } else {
        LoadImageFile(fileLink_);
    }
    // The placement is worked out in inches without integer truncation and converted to report
    // units only afterwards.
    double x1 = PageLeft(), y1 = PageTop(), x2 = PageRight(), y2 = PageBottom();
    if (HasImage()) {
        PlaceImage(TMatchSide(matchSide_), x1, y1, x2, y2, ImageWidth(), ImageHeight(), false);
        PrintImage(report, report->InchesToUnitsX(x1), report->InchesToUnitsY(y1), report->InchesToUnitsX(x2),
                   report->InchesToUnitsY(y2));
        return;
    }
    double ux1 = report->InchesToUnitsX(x1), uy1 = report->InchesToUnitsY(y1);
    double ux2 = report->InchesToUnitsX(x2), uy2 = report->InchesToUnitsY(y2);
    // The placeholder is a grey frame with a clear brush, so nothing is filled, crossed by both
    // diagonals.
    report->SetPen(0x808080, psSolid, 1, pmCopy);
    report->SetBrush(0, bsClear, nullptr);
    report->Rectangle(ux1, uy1, ux2, uy2);
    report->MoveTo(ux1, uy1);
    report->LineTo(ux2, uy2);
    report->MoveTo(ux1, uy2);
    report->LineTo(ux2, uy1);
}

void TVizeBaseImage::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeControl::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeBaseImage::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == dataView_) dataView_ = nullptr;
    TVizeControl::Notification(component, operation);
}

TVizeGraphicImage::TVizeGraphicImage(TComponent* owner) : TVizeBaseImage(owner) {}

TVizeGraphicImage::~TVizeGraphicImage() { Destroying(); }

TGraphic* TVizeGraphicImage::Image() {
    // Lazily creates an empty graphic of the subclass's kind.
    if (!image_) image_ = CreateGraphic();
    return image_.get();
}

void TVizeGraphicImage::SetImage(const TGraphic* g) {
    // Always replaces the stored image with a fresh one, so a null g leaves it empty.
    image_ = CreateGraphic();
    if (g) image_->Assign(g);
    Refresh();
}

void TVizeGraphicImage::LoadImageStream(TStream& stream) {
    // The previous load is released first, so a failed load falls back to the stored image through
    // CurrentImage.
    ReleaseLoadedImage();
    // Reads from the current position to the end; a negative remainder clamps to 0 and yields an
    // empty buffer.
    std::vector<std::uint8_t> bytes(size_t(std::max<Int64>(0, stream.Size() - stream.Position())));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), Int64(bytes.size()));
    loaded_ = CreateGraphic();
    try {
        loaded_->LoadFromBytes(bytes);
    } catch (const Exception&) {
        // A damaged picture prints as the placeholder.
        loaded_.reset();
        return;
    }
    // A load that succeeds but leaves no image is dropped too, so the stored image is used
    // instead.
    if (!HasImage()) ReleaseLoadedImage();
}

void TVizeGraphicImage::DefineProperties(TVizeFiler& filer) {
    // The reader replaces image_ only after LoadFromBytes succeeds, and its exceptions are not
    // caught here. The last argument limits writing to a present, non-empty stored image.
    filer.DefineBinaryProperty(
        "ImageData",
        [this](TStream& s) {
            std::vector<std::uint8_t> bytes(size_t(std::max<Int64>(0, s.Size() - s.Position())));
            if (!bytes.empty()) s.ReadBuffer(bytes.data(), Int64(bytes.size()));
            auto g = CreateGraphic();
            g->LoadFromBytes(bytes);
            image_ = std::move(g);
        },
        [this](TStream& s) {
            std::vector<std::uint8_t> bytes = image_->SaveToBytes();
            s.Write(bytes.data(), Int64(bytes.size()));
        },
        image_ && !image_->Empty());
}

// Checks the current image: the loaded one if any, else the stored one.
bool TVizeBitmap::HasImage() const { return CurrentImage() && !CurrentImage()->Empty(); }

void TVizeBitmap::PrintImage(TBaseReport* report, double x1, double y1, double x2, double y2) {
    // The static_cast holds because CreateGraphic only ever makes TBitmap objects for this class.
    report->PrintBitmapRect(x1, y1, x2, y2, static_cast<TBitmap*>(CurrentImage()));
}

std::string TVizeBitmap::ImageName() const { return Trans("Bitmap"); }
std::string TVizeBitmap::ImageFilter() const { return Trans("Bitmap Files") + " (*.bmp)|*.bmp"; }
std::unique_ptr<TGraphic> TVizeBitmap::CreateGraphic() const { return std::make_unique<TBitmap>(); }

bool TVizeMetaFile::HasImage() const { return CurrentImage() && !CurrentImage()->Empty(); }

void TVizeMetaFile::PrintImage(TBaseReport* report, double x1, double y1, double x2, double y2) {
    // StretchDraw takes a device rectangle, so the report-unit corners are converted first.
    report->StretchDraw(report->UnitsToDeviceRect(x1, y1, x2, y2), CurrentImage());
}

std::string TVizeMetaFile::ImageName() const { return Trans("MetaFile"); }
std::string TVizeMetaFile::ImageFilter() const { return Trans("MetaFile Files") + "(*.emf;*.wmf)|*.emf;*.wmf"; }
std::unique_ptr<TGraphic> TVizeMetaFile::CreateGraphic() const { return std::make_unique<TMetafile>(); }

// ------------------------------------------------------------------ memo

TVizeMemo::TVizeMemo(TComponent* owner)
    : TVizeCustomText(owner), mailMerge_(std::make_unique<TVizeMailMergeList>()) {
    SetHeight(2.0);
    SetWidth(3.0);
}

TVizeMemo::~TVizeMemo() { Destroying(); }

void TVizeMemo::SetMailMergeItems(TVizeMailMergeList* list) {
    // Assigning the own list does nothing; a null list clears it.
    if (list == mailMerge_.get()) return;
    mailMerge_->Clear();
    if (!list) return;
    // Copies each item field by field into new items, skipping entries that are not mail-merge
    // items.
    for (int i = 0; i < list->Count(); ++i) {
        auto* from = dynamic_cast<TVizeMailMergeItem*>(list->Items(i));
        if (!from) continue;
        auto* item = new TVizeMailMergeItem;
        item->SearchToken = from->SearchToken;
        item->ReplaceString = from->ReplaceString;
        item->CaseMatters = from->CaseMatters;
        mailMerge_->Add(item);
    }
}

void TVizeMemo::SetText(const std::string& v) { TVizeCustomText::SetText(v); }

void TVizeMemo::PrepareMemo() {
    // Runs once until UnprepareMemo or a reset clears prepared_. Outside a run the report is null,
    // and the print span stays in inches.
    if (prepared_) return;
    memoBuf_ = std::make_unique<TMemoBuf>();
    memoBuf_->BaseReport = ProjectReport(this);
    TBaseReport* r = memoBuf_->BaseReport;
    memoBuf_->PrintStart = r ? r->InchesToUnitsX(PageLeft()) : PageLeft();
    memoBuf_->PrintEnd = r ? r->InchesToUnitsX(PageRight()) : PageRight();
    memoBuf_->Justify = TPrintJustify(FontJustify());
    std::string text = GetText();
    // substr is safe on shorter text. Text is treated as RTF when ContainsRTF is set or when,
    // after trimming, it begins with {\rtf in any case.
    std::string head = Trim(text).substr(0, 5);
    if (containsRTF_ || SameText(head, "{\\rtf"))
        memoBuf_->SetRTF(text);
    else
        memoBuf_->SetText(text);
    // Items apply in list order, so a later token can match text an earlier replacement produced;
    // each replacement is evaluated as data text with no default data view.
    for (int i = 0; i < mailMerge_->Count(); ++i) {
        TVizeMailMergeItem* item = mailMerge_->Item(i);
        std::string value = EvaluateDataText(this, nullptr, item->ReplaceString);
        memoBuf_->ReplaceAll(item->SearchToken, value, item->CaseMatters);
    }
    prepared_ = true;
}

void TVizeMemo::UnprepareMemo() {
    if (!prepared_) return;
    memoBuf_.reset();
    prepared_ = false;
}

void TVizeMemo::PrintSelf(TBaseReport* report) {
    // Prepared before the visibility check, so an invisible memo still has a buffer and reports
    // completion from it.
    PrepareMemo();
    if (!IsVisible()) return;
    report->AssignFont(PrintFont());
    report->SetLineTop(report->InchesToUnitsY(PageTop()));
    // The report and print span are rebound on every call, because each continuation may sit at a
    // different place.
    memoBuf_->BaseReport = report;
    memoBuf_->PrintStart = report->InchesToUnitsX(PageLeft());
    memoBuf_->PrintEnd = report->InchesToUnitsX(PageRight());
    memoBuf_->PrintHeight(report->InchesToUnitsY(GetHeight()), false);
    // Once all text is printed, or when truncating, the buffer is dropped so IsPrintComplete turns
    // true; truncation discards whatever did not fit.
    if (memoBuf_->AtEnd() || truncate_) UnprepareMemo();
}

// No buffer counts as complete.
bool TVizeMemo::IsPrintComplete() { return !memoBuf_ || memoBuf_->AtEnd(); }

void TVizeMemo::PrepareContent() {
    // Starts over only when there is no buffer or the last one is used up; a partly printed buffer
    // is kept so printing continues where it stopped.
    if (!memoBuf_ || memoBuf_->AtEnd()) prepared_ = false;
    PrepareMemo();
}

// Zero with no buffer or no report; the fixed AdjHeight when ExpandParent is off; otherwise the
// remaining memo is measured with the printing font and the result converted to inches. This
// changes the report's font and line height despite being const.
double TVizeMemo::RequiredHeight() const {
    TBaseReport* r = ProjectReport(this);
    if (!memoBuf_ || !r) return 0;
    if (!expandParent_) return AdjHeight();
    r->AssignFont(PrintFont());
    r->ResetLineHeight();
    memoBuf_->BaseReport = r;
    return r->UnitsToInchesY(memoBuf_->MemoHeight());
}

void TVizeMemo::BeforeReport() {
    // Every run starts without a buffer. With ExpandParent, the vertical anchor becomes anStretch
    // in the high four bits while the horizontal anchor is kept; AfterReport restores the saved
    // anchor.
    prepared_ = false;
    memoBuf_.reset();
    savedAnchor_ = Anchor();
    if (expandParent_) SetAnchor((anStretch << 4) | HAnchor());
    TVizeCustomText::BeforeReport();
}

void TVizeMemo::AfterReport() {
    // Restores the anchor saved in BeforeReport and drops any leftover buffer.
    SetAnchor(savedAnchor_);
    memoBuf_.reset();
    prepared_ = false;
    TVizeCustomText::AfterReport();
}

// ------------------------------------------------------------- start-up

namespace {
void RegisterVzCsStdClasses() {
    // Seven classes form the Standard group; building them here also builds their parent class
    // entries.
    std::vector<TVizeClassRef> classes = {TVizeText::StaticClass(),       TVizeMemo::StaticClass(),
                                          TVizeSection::StaticClass(),    TVizeBitmap::StaticClass(),
                                          TVizeMetaFile::StaticClass(),   TVizeFontMaster::StaticClass(),
                                          TVizePageNumInit::StaticClass()};
    RegisterComponentGroup("Standard", Trans("Standard"), "VzCsStd", classes, 6);
}
}  // namespace

// Passes RegisterVzCsStdClasses to RegisterProc under the key VZCL; the class entries are built
// when that procedure runs.
void InitializeVzCsStd() { RegisterProc("VZCL", RegisterVzCsStdClasses); }
