/*
 * Holds the page, document information, preference, frame, table, border, text and image settings
 * of the export engines, and a shared settings component that keeps several engines in step.
 * TdeDocSettings owns a TdeDocInfo, TdePageSettings and TdePreferences whose setters call back
 * into it before storing the new value; each callback then updates just those attached engines
 * whose own value still equals the shared old value, so an engine's deliberate override survives.
 * AttachEngine copies all shared values into an engine and registers for free notification, so
 * Notification drops the engine when it is destroyed. Each settings class copies itself through
 * Assign, and static initializers at the end publish properties under their enumeration names.
 */
#include "docexport/deDocSettings.h"

#include <algorithm>

#include "docexport/deConsts.h"
#include "docexport/deCstDocEng.h"
#include "docexport/deUtils.h"
#include "platform/gui/Prompts.h"

// Returns portrait width and height in inches, indexed by enum value: A4, index 8, gives 8.2677 by
// 11.6929. Custom, and any value outside the enumeration, gives 0 by 0.
std::pair<double, double> PaperSizeInches(TdePaperSize size) {
    static const std::pair<double, double> sizes[] = {
        {8.5, 11}, {8.5, 11}, {11, 17}, {17, 11}, {8.5, 14}, {5.5, 8.5}, {7.25, 10.5},
        {11.6929, 16.5354}, {8.2677, 11.6929}, {8.2677, 11.6929}, {5.8267, 8.2677},
        {9.8425, 13.8976}, {6.9291, 9.8425}, {8.5, 13}, {8.4645, 10.8267}, {10, 14},
        {10, 17},  // the 11 X 17 entry is 10 inches wide
        {8.5, 11}, {4.125, 9.5}, {4.5, 10.375}, {4.75, 11}, {5, 11.5}, {17, 22}, {22, 34},
        {34, 44}, {4.3307, 8.6614}, {6.3779, 9.0157}, {12.7559, 18.0314}, {9.1057, 12.7559},
        {4.4881, 6.3779}, {4.4881, 9.0157}, {9.8425, 13.8976}, {6.9291, 9.8425},
        {6.9291, 4.9212}, {4.3307, 9.0551}, {3.875, 7.5}, {3.625, 6.5}, {14.875, 11},
        {8.5, 12}, {9.8425, 13.8976}, {0, 0}};
    // Adding a paper size to the enumeration without a row here stops the build, which keeps this
    // table's indices aligned with the enumeration.
    static_assert(sizeof sizes / sizeof sizes[0] == dePaperSizeCount);
    int i = static_cast<int>(size);
    if (i < 0 || i >= dePaperSizeCount) return {0, 0};
    return sizes[i];
}

// ---- page ----------------------------------------------------------------------

TdePageSettings::TdePageSettings(TdeDocSettings* sharedOwner) : shared_(sharedOwner) { ApplyPaperSize(A4); }

// The shared owner is told first, while paperSize_ still holds the old value it compares engines
// against; an engine whose paper size matched that old value follows to the new one.
void TdePageSettings::SetPaperSize(TdePaperSize size) {
    if (shared_) shared_->PaperSizeChanging(size);
    ApplyPaperSize(size);
}

// Recomputes pixel width and height from the table as inches times 72 points, times
// PointsToPixels(); A4 portrait width is 8.2677 × 72 ≈ 595.3 points before that factor.
void TdePageSettings::ApplyPaperSize(TdePaperSize size) {
    paperSize_ = size;
    // Custom keeps the current pixel width and height, which then change only through SetWidth and
    // SetHeight.
    if (size == Custom) return;
    auto [w, h] = PaperSizeInches(size);
    // Table sizes are portrait; in landscape, Letter becomes 11 inches wide and 8.5 high.
    if (orientation_ == poLandscape) std::swap(w, h);
    px_[plWidth] = w * 72 * PointsToPixels();
    px_[plHeight] = h * 72 * PointsToPixels();
}

// Returns early when unchanged, since the swap below would otherwise exchange width and height a
// second time.
void TdePageSettings::SetOrientation(TdeOrientation o) {
    if (o == orientation_) return;
    if (shared_) shared_->OrientationChanging(o);
    orientation_ = o;
    // Swapping rather than recomputing also preserves Custom sizes, which have no table entry.
    std::swap(px_[plWidth], px_[plHeight]);
}

// Ignored unless the paper size is Custom, since a named size recomputes both dimensions from the
// table.
void TdePageSettings::SetWidth(double v) {
    if (paperSize_ == Custom) Set(plWidth, v);
}

void TdePageSettings::SetHeight(double v) {
    if (paperSize_ == Custom) Set(plHeight, v);
}

// v is in the current measurement unit and f_ converts it to pixels, so with an f_ of 3 a value of
// 10 stores 30. The owner gets the new pixel value before px_ changes, because PageChanging
// compares engines with the still-old value here.
void TdePageSettings::Set(TdePageLength which, double v) {
    if (shared_) shared_->PageChanging(which, v * f_);
    px_[which] = v * f_;
}

// Copies stored pixels and selectors directly, so no setter runs: no owner callback fires and
// nothing is recomputed from the table. f_ and the shared owner stay as they were on this object;
// any other source type goes to TPersistent::Assign.
void TdePageSettings::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdePageSettings*>(source)) {
        px_ = s->px_;
        paperSize_ = s->paperSize_;
        orientation_ = s->orientation_;
        binNumber_ = s->binNumber_;
        return;
    }
    TPersistent::Assign(source);
}

// ---- frame, table, formatting, border, effects ------------------------------------

std::array<double, 4> TdeFrame::InsetsPixels() const {
    // Insets are scaled by the engine's unit factor; without an engine they come back unscaled.
    std::array<double, 4> r = Insets;
    if (engine_)
        for (auto& v : r) v *= engine_->UnitFactorValue();
    return r;
}

// Copies only from a source of the same type; any other source goes to the base, as in the other
// Assign methods here.
void TdeFrame::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeFrame*>(source)) {
        DrawLeft = s->DrawLeft;
        DrawRight = s->DrawRight;
        DrawTop = s->DrawTop;
        DrawBottom = s->DrawBottom;
        Insets = s->Insets;
        return;
    }
    TPersistent::Assign(source);
}

void TdeTableSettings::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeTableSettings*>(source)) {
        columnWidth_ = s->columnWidth_;
        rowHeight_ = s->rowHeight_;
        titleHeight_ = s->titleHeight_;
        cellInsets_ = s->cellInsets_;
        AutoFitColumns = s->AutoFitColumns;
        ShowTitles = s->ShowTitles;
        return;
    }
    TPersistent::Assign(source);
}

void TdeBorder::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeBorder*>(source)) {
        DrawLeft = s->DrawLeft;
        DrawRight = s->DrawRight;
        DrawTop = s->DrawTop;
        DrawBottom = s->DrawBottom;
        Color = s->Color;
        Style = s->Style;
        Width = s->Width;
        return;
    }
    TPersistent::Assign(source);
}

void TdeParaBorder::Assign(const TPersistent* source) {
    // The base copies the border fields from a TdeBorder or a TdeParaBorder; Spacing is copied
    // only from a TdeParaBorder, so assigning a plain border keeps this object's Spacing.
    TdeBorder::Assign(source);
    if (auto s = dynamic_cast<const TdeParaBorder*>(source)) Spacing = s->Spacing;
}

void TdeTextFormatting::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeTextFormatting*>(source)) {
        spaceBefore_ = s->spaceBefore_;
        leftIndent_ = s->leftIndent_;
        rightIndent_ = s->rightIndent_;
        firstLineIndent_ = s->firstLineIndent_;
        LineSpacing = s->LineSpacing;
        Alignment = s->Alignment;
        // Unlike TdePageSettings::Assign, the factor f_ is copied along with the values.
        f_ = s->f_;
        // Border is copied through its own Assign, so that type's rules for which fields come
        // along apply.
        Border.Assign(&s->Border);
        return;
    }
    TPersistent::Assign(source);
}

void TdeTextEffects::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeTextEffects*>(source)) {
        TextRenderMode = s->TextRenderMode;
        TextRise = s->TextRise;
        return;
    }
    TPersistent::Assign(source);
}

// ---- images -------------------------------------------------------------------------

TdeImageSettings::TdeImageSettings(TdeCustomDocumentEngine* engine) : SourceDPI(ScreenPPI()), engine_(engine) {}

// With an engine, the format is kept only if CheckImageFormat accepts it; on refusal the engine's
// message appears in an error dialog and the previous format stays. Without an engine any format
// is taken.
void TdeImageSettings::SetOutputImageFormat(TdeOutputImageFormat f) {
    if (engine_) {
        std::string message;
        if (!engine_->CheckImageFormat(f, message)) {
            MessageDlg(message, mtError, TMsgDlgButtons{mbOK});
            return;
        }
    }
    format_ = f;
}

void TdeImageSettings::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeImageSettings*>(source)) {
        Center = s->Center;
        ActualSize = s->ActualSize;
        Stretch = s->Stretch;
        Transparent = s->Transparent;
        KeepAspectRatio = s->KeepAspectRatio;
        Framed = s->Framed;
        // Goes through the setter, so this object's engine may refuse the source's format and show
        // a dialog; the remaining fields are still copied.
        SetOutputImageFormat(s->format_);
        ImagePixelFormat = s->ImagePixelFormat;
        JPEGQuality = s->JPEGQuality;
        SourceDPI = s->SourceDPI;
        return;
    }
    TPersistent::Assign(source);
}

// ---- document information and preferences --------------------------------------------

void TdeDocInfo::Set(TdeDocInfoField f, const std::string& v) {
    // The owner is notified before the store, so DocInfoChanging compares engines with the old
    // text.
    if (shared_) shared_->DocInfoChanging(f, v);
    values_[f] = v;
}

void TdeDocInfo::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeDocInfo*>(source)) {
        values_ = s->values_;
        return;
    }
    TPersistent::Assign(source);
}

// Opening after create, showing the setup dialog, calculating variables and using images as
// resources start on; email, user-stream output and per-page processing start off.
TdePreferences::TdePreferences(TdeDocSettings* sharedOwner) : shared_(sharedOwner) {
    values_[prOpenAfterCreate] = true;
    values_[prEmailAfterCreate] = false;
    values_[prOutputToUserStream] = false;
    values_[prProcessAfterEachPage] = false;
    values_[prShowSetupDialog] = true;
    values_[prCalculateVariables] = true;
    values_[prUseImagesAsResources] = true;
}

void TdePreferences::Set(TdePreference p, bool v) {
    // Same order as TdeDocInfo::Set: the owner is told first, then the value is stored.
    if (shared_) shared_->PreferenceChanging(p, v);
    values_[p] = v;
}

void TdePreferences::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdePreferences*>(source)) {
        values_ = s->values_;
        return;
    }
    TPersistent::Assign(source);
}

// ---- shared settings -------------------------------------------------------------------

TdeDocSettings::TdeDocSettings(TComponent* owner)
    : TdeComponent(owner), docInfo_(this), page_(this), preferences_(this) {
    // The page's factor has to match unit_ from the start; SetMeasurementUnit keeps it in step
    // afterwards.
    page_.SetF(UnitFactor(unit_));
}

TdeDocSettings::~TdeDocSettings() {
    // Iterates a copy, so the loop stays valid even if SetSettings changes engines_.
    auto engines = engines_;
    for (auto* e : engines) e->SetSettings(nullptr);
}

void TdeDocSettings::AttachEngine(TdeCustomDocumentEngine* engine) {
    // Attaching the same engine a second time does nothing, so values are pushed only once.
    if (std::find(engines_.begin(), engines_.end(), engine) != engines_.end()) return;
    engines_.push_back(engine);
    // Asks to be told when the engine is freed, so that Notification removes the pointer.
    FreeNotification(engine);
    // Shared values overwrite the engine's own on attach; later changes reach it only while its
    // value still matches the shared one.
    engine->SetBackgroundColor(backgroundColor_);
    engine->BackgroundImage()->Assign(&backgroundImage_);
    engine->SetBackgroundImageDisplayType(displayType_);
    engine->DocInfo()->Assign(&docInfo_);
    engine->Page()->Assign(&page_);
    engine->Preferences()->Assign(&preferences_);
    engine->SetMeasurementUnit(unit_);
}

void TdeDocSettings::DetachEngine(TdeCustomDocumentEngine* engine) {
    auto it = std::find(engines_.begin(), engines_.end(), engine);
    if (it == engines_.end()) return;
    engines_.erase(it);
    // Only the list entry and the notification are removed; the engine keeps the values it had.
    RemoveFreeNotification(engine);
}

void TdeDocSettings::Notification(TComponent* component, TOperation operation) {
    TdeComponent::Notification(component, operation);
    if (operation == opRemove) {
        // Drops a freed engine so that no later loop touches it; other components only pass
        // through the base.
        auto it = std::find(engines_.begin(), engines_.end(), component);
        if (it != engines_.end()) engines_.erase(it);
    }
}

void TdeDocSettings::SetBackgroundColor(TColor c) {
    // Only engines still showing the shared color follow: with the shared color white, an engine
    // at white changes and one set to yellow keeps yellow.
    for (auto* e : engines_)
        if (e->BackgroundColor() == backgroundColor_) e->SetBackgroundColor(c);
    backgroundColor_ = c;
}

void TdeDocSettings::SetBackgroundImage(const TPicture* p) {
    // Unlike the other setters, every attached engine gets the new image whatever its current one
    // is.
    for (auto* e : engines_) e->BackgroundImage()->Assign(p);
    backgroundImage_.Assign(p);
}

void TdeDocSettings::SetBackgroundImageDisplayType(TdeBackgroundDisplayType t) {
    for (auto* e : engines_)
        if (e->BackgroundImageDisplayType() == displayType_) e->SetBackgroundImageDisplayType(t);
    displayType_ = t;
}

void TdeDocSettings::SetMeasurementUnit(TdeUnitType u) {
    for (auto* e : engines_)
        if (e->MeasurementUnit() == unit_) e->SetMeasurementUnit(u);
    unit_ = u;
    // Keeps the page's conversion factor on the new unit, so later SetWidth values are read in
    // that unit.
    page_.SetF(UnitFactor(u));
}

void TdeDocSettings::PageChanging(TdePageLength which, double newPixels) {
    const bool size = which == plWidth || which == plHeight;
    for (auto* e : engines_) {
        TdePageSettings* p = e->Page();
        // Engines with a named paper size skip width and height, since their size comes from the
        // table; margins and other lengths still pass.
        if (size && p->PaperSize() != Custom) continue;
        // An exact double comparison: an engine follows only while its stored pixels equal the
        // shared old value exactly.
        if (p->Pixels(which) == page_.Pixels(which)) p->SetPixels(which, newPixels);
    }
}

void TdeDocSettings::PaperSizeChanging(TdePaperSize size) {
    for (auto* e : engines_)
        if (e->Page()->PaperSize() == page_.PaperSize()) e->Page()->SetPaperSize(size);
}

void TdeDocSettings::OrientationChanging(TdeOrientation o) {
    // Engines in the shared orientation follow, and the setter on each engine swaps its width and
    // height.
    for (auto* e : engines_)
        if (e->Page()->Orientation() == page_.Orientation()) e->Page()->SetOrientation(o);
}

void TdeDocSettings::DocInfoChanging(TdeDocInfoField f, const std::string& v) {
    for (auto* e : engines_)
        if (e->DocInfo()->Get(f) == docInfo_.Get(f)) e->DocInfo()->Set(f, v);
}

void TdeDocSettings::PreferenceChanging(TdePreference p, bool v) {
    if (p == prCalculateVariables) return;  // stays with the shared object
    for (auto* e : engines_)
        if (e->Preferences()->Get(p) == preferences_.Get(p)) e->Preferences()->Set(p, v);
}

// ---- published properties -----------------------------------------------------------

namespace {
// Runs once during static initialization of this file to register the properties; the bool exists
// only to trigger the lambda.
const bool docSettingsRegistered = [] {
    // Stream names for each TdePaperSize in enum order; names are matched to values by position,
    // so reordering them would map stored names to other sizes.
    std::vector<std::string> paper = {"Letter", "LetterSmall", "Tabloid", "Ledger", "Legal", "Statement", "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5", "Folio", "Quarto", "ps10X14", "ps11X17", "Note", "Env10", "Env11", "Env12", "Env14", "CSheet", "DSheet", "ESheet", "EnvDL", "EnvC5", "EnvC3", "EnvC4", "EnvC6", "EnvC65", "EnvB4", "EnvB5", "EnvB6", "EnvItaly", "EnvMonarch", "EnvPersonal", "FanfoldUS", "FanfoldStdGerman", "ISOB4", "Custom"};
    TPublished<TdePageSettings>()
        .Enumeration("PaperSize", paper, &TdePageSettings::PaperSize, &TdePageSettings::SetPaperSize)
        .Float("Width", &TdePageSettings::Width, &TdePageSettings::SetWidth)
        .Float("Height", &TdePageSettings::Height, &TdePageSettings::SetHeight)
        .Enumeration("Orientation", {"poPortrait", "poLandscape"}, &TdePageSettings::Orientation,
                     &TdePageSettings::SetOrientation)
        .Float("LeftMargin", &TdePageSettings::LeftMargin, &TdePageSettings::SetLeftMargin)
        .Float("RightMargin", &TdePageSettings::RightMargin, &TdePageSettings::SetRightMargin)
        .Float("TopMargin", &TdePageSettings::TopMargin, &TdePageSettings::SetTopMargin)
        .Float("BottomMargin", &TdePageSettings::BottomMargin, &TdePageSettings::SetBottomMargin)
        .Integer("BinNumber", &TdePageSettings::BinNumber, &TdePageSettings::SetBinNumber)
        .Float("HeaderHeight", &TdePageSettings::HeaderHeight, &TdePageSettings::SetHeaderHeight)
        .Float("FooterHeight", &TdePageSettings::FooterHeight, &TdePageSettings::SetFooterHeight);
    TPublished<TdePreferences>()
        .Boolean("OpenAfterCreate", &TdePreferences::OpenAfterCreate, &TdePreferences::SetOpenAfterCreate)
        .Boolean("EmailAfterCreate", &TdePreferences::EmailAfterCreate, &TdePreferences::SetEmailAfterCreate)
        .Boolean("OutputToUserStream", &TdePreferences::OutputToUserStream,
                 &TdePreferences::SetOutputToUserStream)
        .Boolean("ProcessAfterEachPage", &TdePreferences::ProcessAfterEachPage,
                 &TdePreferences::SetProcessAfterEachPage)
        .Boolean("ShowSetupDialog", &TdePreferences::ShowSetupDialog, &TdePreferences::SetShowSetupDialog)
        .Boolean("CalculateVariables", &TdePreferences::CalculateVariables,
                 &TdePreferences::SetCalculateVariables)
        .Boolean("UseImagesAsResources", &TdePreferences::UseImagesAsResources,
                 &TdePreferences::SetUseImagesAsResources);
    TPublished<TdeDocInfo>()
        .String("Author", &TdeDocInfo::Author, &TdeDocInfo::SetAuthor)
        .String("Subject", &TdeDocInfo::Subject, &TdeDocInfo::SetSubject)
        .String("Creator", &TdeDocInfo::Creator, &TdeDocInfo::SetCreator)
        .String("Title", &TdeDocInfo::Title, &TdeDocInfo::SetTitle)
        .String("Keywords", &TdeDocInfo::Keywords, &TdeDocInfo::SetKeywords);
    return true;
}();
}  // namespace

namespace {
const bool registeredTools = [] {
    TPublished<TdeBorder>()
        .Boolean("DrawLeft", [](TdeBorder& b) { return b.DrawLeft; }, [](TdeBorder& b, bool v) { b.DrawLeft = v; })
        .Boolean("DrawRight", [](TdeBorder& b) { return b.DrawRight; }, [](TdeBorder& b, bool v) { b.DrawRight = v; })
        .Boolean("DrawTop", [](TdeBorder& b) { return b.DrawTop; }, [](TdeBorder& b, bool v) { b.DrawTop = v; })
        .Boolean("DrawBottom", [](TdeBorder& b) { return b.DrawBottom; },
                 [](TdeBorder& b, bool v) { b.DrawBottom = v; })
        .Integer("Color", [](TdeBorder& b) { return b.Color; }, [](TdeBorder& b, TColor v) { b.Color = v; })
        .Enumeration("Style", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"},
                     [](TdeBorder& b) { return b.Style; }, [](TdeBorder& b, TPenStyle v) { b.Style = v; })
        .Integer("Width", [](TdeBorder& b) { return b.Width; }, [](TdeBorder& b, Integer v) { b.Width = v; });
    // Registers TdeParaBorder with TdeBorder as its base and no properties of its own, so Spacing
    // is not published.
    TPublished<TdeParaBorder, TdeBorder>();
    TPublished<TdeTextEffects>()
        .Enumeration("TextRenderMode", {"trmFill", "trmStroke", "trmFillStroke"},
                     [](TdeTextEffects& e) { return e.TextRenderMode; },
                     [](TdeTextEffects& e, TdeTextRenderMode v) { e.TextRenderMode = v; })
        .Enumeration("TextRise", {"trNormal", "trSuperscript", "trSubscript"},
                     [](TdeTextEffects& e) { return e.TextRise; },
                     [](TdeTextEffects& e, TdeTextRise v) { e.TextRise = v; });
    // OutputImageFormat uses the member setter, so a loaded format can be refused by the engine
    // check and its dialog; the other properties write fields directly.
    TPublished<TdeImageSettings>()
        .Integer("SourceDPI", [](TdeImageSettings& s) { return s.SourceDPI; },
                 [](TdeImageSettings& s, Integer v) { s.SourceDPI = v; })
        .Enumeration("OutputImageFormat", {"ifBMP", "ifJPEG", "ifGIF", "ifPNG", "ifMetafile", "ifCCITT3", "ifCCITT4"},
                     &TdeImageSettings::OutputImageFormat, &TdeImageSettings::SetOutputImageFormat)
        .Enumeration("ImagePixelFormat",
                     {"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit", "pf24bit", "pf32bit", "pfCustom"},
                     [](TdeImageSettings& s) { return s.ImagePixelFormat; },
                     [](TdeImageSettings& s, TPixelFormat v) { s.ImagePixelFormat = v; })
        .Integer("JPEGQuality", [](TdeImageSettings& s) { return s.JPEGQuality; },
                 [](TdeImageSettings& s, Integer v) { s.JPEGQuality = v; });
    // These go through the TdeDocSettings setters, so loaded values spread to attached engines by
    // the same matching rule.
    TPublished<TdeDocSettings, TdeComponent>()
        .Integer("BackgroundColor", &TdeDocSettings::BackgroundColor, &TdeDocSettings::SetBackgroundColor)
        .Enumeration("BackgroundImageDisplayType",
                     {"dtTile", "dtTopLeft", "dtTopCenter", "dtTopRight", "dtCenterLeft", "dtCenter",
                      "dtCenterRight", "dtBottomLeft", "dtBottomCenter", "dtBottomRight"},
                     &TdeDocSettings::BackgroundImageDisplayType, &TdeDocSettings::SetBackgroundImageDisplayType)
        .Enumeration("MeasurementUnit", {"muPixels", "muInches", "muMM", "muPoints", "muTwips"},
                     &TdeDocSettings::MeasurementUnit, &TdeDocSettings::SetMeasurementUnit);
    return true;
}();
}  // namespace
