/*
 * Registers the bar code control classes and their published properties, and implements the shared
 * base control, which keeps an encoder object in step with the control's position and size. Each
 * property setter moves either the encoder or the control and then lets DesignerChanged bring the
 * other into line, with the justification deciding which edge (left, right or centre) stays fixed.
 * Printing and painting move the encoder to page coordinates for the rotation and draw through it;
 * a TEncoderRestore puts its position back afterwards. InitializeVzCsBars only adds the
 * registration procedure to the registration list.
 */
#include "reportproject/VzCsBars.h"

#include <cmath>

#include "platform/gui/Canvas.h"
#include "report/ReportDefs.h"
#include "reportproject/VzDesigner.h"
#include "reportproject/VzUtil.h"

namespace {
// Shared by BarCodeJustify and TextJustify.
const std::vector<std::string> Justifies = {"pjCenter", "pjLeft", "pjRight", "pjBlock"};
const std::vector<std::string> Rotations = {"Rot0", "Rot90", "Rot180", "Rot270"};
// Widths are compared as they are shown, to the engine's length tolerance.
constexpr int WidthDecimals = 4;

// Left, Right and Center are each stored only when they match the justification, so a stream keeps
// just the anchor the encoder is positioned by.
void AddBarCodeProps(TVizeClass& c) {
    using B = TVizeBaseBarCode;
    TVizeProps<B>(c)
        .String("DataField", &B::DataField, &B::SetDataField)
        .Object<TVizeBaseDataView>("DataView", &B::DataView, &B::SetDataView)
        .Boolean("AutoSize", &B::AutoSize, &B::SetAutoSize, true)
        .Enumeration("BarCodeJustify", Justifies, &B::BarCodeJustify, &B::SetBarCodeJustify, pjLeft)
        .Float("Top", &B::GetTop, &B::SetTop)
        .Float("Height", &B::GetHeight, &B::SetHeight)
        .Float("Width", &B::GetWidth, &B::SetWidth)
        .Float("BarWidth", &B::BarWidth, &B::SetBarWidth)
        .Float("BarHeight", &B::BarHeight, &B::SetBarHeight)
        .Float("BarTop", &B::BarTop, &B::SetBarTop)
        .Float("Left", &B::GetLeft, &B::SetLeft)
        .StoredIf([](B& b) { return b.BarCodeJustify() == pjLeft; })
        .Float("Right", &B::GetRight, &B::SetRight)
        .StoredIf([](B& b) { return b.BarCodeJustify() == pjRight; })
        .Float("Center", &B::GetCenter, &B::SetCenter)
        .StoredIf([](B& b) { return b.BarCodeJustify() == pjCenter; })
        .Enumeration("TextJustify", Justifies, &B::TextJustify, &B::SetTextJustify, pjLeft)
        .Boolean("UseChecksum", &B::UseChecksum, &B::SetUseChecksum)
        .Float("WideFactor", &B::WideFactor, &B::SetWideFactor)
        .Boolean("PrintReadable", &B::PrintReadable, &B::SetPrintReadable, true)
        .Boolean("PrintChecksum", &B::PrintChecksum, &B::SetPrintChecksum)
        .Boolean("PrintTop", &B::PrintTop, &B::SetPrintTop)
        .Enumeration("BarCodeRotation", Rotations, &B::BarCodeRotation, &B::SetBarCodeRotation, Rot0);
}

// The class record for a concrete bar code: its ancestor is the base class and its factory creates
// a T with the given owner. Text is added for each concrete class, so the base record, which has
// no factory, publishes no Text.
template <class T>
TVizeClass* BarClass(const char* name) {
    auto* c = new TVizeClass(name, TVizeBaseBarCode::StaticClass(), [](TComponent* o) { return new T(o); }, true);
    TVizeProps<T>(*c).String("Text", &T::GetText, &T::SetText);
    return c;
}
}  // namespace

TVizeClassRef TVizeBaseBarCode::StaticClass() {
    // The lambda runs once, on the first call, so the property table is built a single time
    // however often StaticClass is called.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeBaseBarCode", TVizeControl::StaticClass(), nullptr, true);
        AddBarCodeProps(*c);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizePostNetBarCode::StaticClass() {
    static TVizeClass* cls = BarClass<TVizePostNetBarCode>("TVizePostNetBarCode");
    return cls;
}
TVizeClassRef TVizeI2of5BarCode::StaticClass() {
    static TVizeClass* cls = BarClass<TVizeI2of5BarCode>("TVizeI2of5BarCode");
    return cls;
}
TVizeClassRef TVizeCode39BarCode::StaticClass() {
    // Extended lives on the encoder and is reached through a cast to TVPBarsCode39, so it holds
    // only while CreateBarCode gives this class an encoder of that kind.
    static TVizeClass* cls = [] {
        TVizeClass* c = BarClass<TVizeCode39BarCode>("TVizeCode39BarCode");
        TVizeProps<TVizeCode39BarCode>(*c).Boolean(
            "Extended", [](TVizeCode39BarCode& b) { return static_cast<TVPBarsCode39*>(b.Encoder())->Extended; },
            [](TVizeCode39BarCode& b, bool v) { static_cast<TVPBarsCode39*>(b.Encoder())->Extended = v; });
        return c;
    }();
    return cls;
}
TVizeClassRef TVizeCode128BarCode::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = BarClass<TVizeCode128BarCode>("TVizeCode128BarCode");
        // CodePage (default cpCodeB) and Optimize (default true) are read and written on the
        // encoder, cast to TVPBarsCode128, not kept on the control.
        TVizeProps<TVizeCode128BarCode>(*c)
            .Enumeration(
                "CodePage", {"cpCodeA", "cpCodeB", "cpCodeC"},
                [](TVizeCode128BarCode& b) { return Int64(static_cast<TVPBarsCode128*>(b.Encoder())->CodePage); },
                [](TVizeCode128BarCode& b, Int64 v) {
                    static_cast<TVPBarsCode128*>(b.Encoder())->CodePage = TCodePage128(v);
                },
                cpCodeB)
            .Boolean(
                "Optimize", [](TVizeCode128BarCode& b) { return static_cast<TVPBarsCode128*>(b.Encoder())->Optimize; },
                [](TVizeCode128BarCode& b, bool v) { static_cast<TVPBarsCode128*>(b.Encoder())->Optimize = v; },
                true);
        return c;
    }();
    return cls;
}
TVizeClassRef TVizeUPCBarCode::StaticClass() {
    static TVizeClass* cls = BarClass<TVizeUPCBarCode>("TVizeUPCBarCode");
    return cls;
}
TVizeClassRef TVizeEANBarCode::StaticClass() {
    static TVizeClass* cls = BarClass<TVizeEANBarCode>("TVizeEANBarCode");
    return cls;
}

TVizePostNetBarCode::TVizePostNetBarCode(TComponent* owner) : TVizeBaseBarCode(owner) {
    // A font size of 0 leaves the font as it is; the readable text is switched off for this kind.
    InitBarCode(0.125, 0);
    SetPrintReadable(false);
}
// The requested height is ignored: the bar code is always 0.125 inch high.
void TVizePostNetBarCode::SetHeight(double) { TVizeBaseBarCode::SetHeight(0.125); }
TVizeI2of5BarCode::TVizeI2of5BarCode(TComponent* owner) : TVizeBaseBarCode(owner) { InitBarCode(0.25, 0); }
TVizeCode39BarCode::TVizeCode39BarCode(TComponent* owner) : TVizeBaseBarCode(owner) { InitBarCode(0.25, 0); }
TVizeCode128BarCode::TVizeCode128BarCode(TComponent* owner) : TVizeBaseBarCode(owner) { InitBarCode(0.25, 0); }
// Taller than the other kinds, and the font size is set to 11.
TVizeUPCBarCode::TVizeUPCBarCode(TComponent* owner) : TVizeBaseBarCode(owner) { InitBarCode(0.5, 11); }
TVizeEANBarCode::TVizeEANBarCode(TComponent* owner) : TVizeBaseBarCode(owner) { InitBarCode(0.5, 11); }

// ---------------------------------------------------------------- base

TVizeBaseBarCode::TVizeBaseBarCode(TComponent* owner) : TVizeControl(owner) { font_.SetName("Arial"); }

TVizeBaseBarCode::~TVizeBaseBarCode() = default;

// Called by each concrete constructor. The encoder is created first so that the SetHeight and
// SetWidth calls below go through it, and autoSize_ is set before SetWidth, so the 0.5 passed
// there is discarded and the width becomes the encoder's symbol width. With pjLeft justification,
// no re-anchoring follows.
void TVizeBaseBarCode::InitBarCode(double height, int fontSize) {
    encoder_ = CreateBarCode();
    encoder_->SetBarCodeJustify(pjLeft);
    encoder_->TextJustify = pjLeft;
    encoder_->BarCodeRotation = Rot0;
    if (fontSize > 0) font_.SetSize(fontSize);
    autoSize_ = true;
    SetHeight(height);
    SetWidth(0.5);
}

// The coordinate the encoder is fixed by for its justification; pjBlock and any other value use
// the left edge.
double TVizeBaseBarCode::AnchorValue() const {
    switch (encoder_->BarCodeJustify()) {
        case pjCenter: return encoder_->CenterX();
        case pjRight: return encoder_->RightEdge();
        default: return encoder_->LeftEdge();
    }
}

void TVizeBaseBarCode::ApplyAnchor(TPrintJustify justify, double value) {
    switch (justify) {
        case pjCenter: encoder_->SetCenter(value); break;
        case pjRight: encoder_->SetRight(value); break;
        default: encoder_->SetLeft(value); break;
    }
}

// Picks the candidate that belongs to the justification. The justification is then set again
// because moving an edge can change it, which is why SetLeft restores it as well.
void TVizeBaseBarCode::PlaceAnchor(TPrintJustify justify, double centre, double right, double left) {
    ApplyAnchor(justify, justify == pjCenter ? centre : justify == pjRight ? right : left);
    encoder_->SetBarCodeJustify(justify);
}

// The members are initialised in declaration order, so self must stay first: top, justification
// and anchor are read from the encoder when the object is made. The destructor puts them back and
// clears the report and callback, even when printing throws.
struct TVizeBaseBarCode::TEncoderRestore {
    TVizeBaseBarCode* self;
    double top = self->encoder_->Top;
    TPrintJustify justify = self->encoder_->BarCodeJustify();
    double anchor = self->AnchorValue();
    ~TEncoderRestore() {
        self->ApplyAnchor(justify, anchor);
        self->encoder_->Top = top;
        self->encoder_->SetBarCodeJustify(justify);
        self->encoder_->BaseReport = nullptr;
        self->encoder_->BarCallback = nullptr;
    }
};

void TVizeBaseBarCode::SetText(const std::string& text) {
    encoder_->SetText(text);
    Refresh();
    DesignerChanged();
}

void TVizeBaseBarCode::SetLeft(double v) {
    // The guard lets SetLeft run before InitBarCode has created the encoder.
    if (encoder_) {
        TPrintJustify j = encoder_->BarCodeJustify();
        encoder_->SetLeft(v);
        encoder_->SetBarCodeJustify(j);
    }
    TVizeControl::SetLeft(v);
    DesignerChanged();
}

void TVizeBaseBarCode::SetRight(double v) {
    // Needs an encoder. The control's left comes from the right edge: a right edge of 3 with a
    // width of 1.2 gives a left of 1.8.
    encoder_->SetRight(v);
    TVizeControl::SetLeft(v - GetWidth());
    DesignerChanged();
}

void TVizeBaseBarCode::SetCenter(double v) {
    // The left comes from the encoder's resulting centre, not from v: a centre of 2 with a width
    // of 1 gives a left of 1.5.
    encoder_->SetCenter(v);
    TVizeControl::SetLeft(encoder_->CenterX() - GetWidth() / 2);
    DesignerChanged();
}

void TVizeBaseBarCode::SetTop(double v) {
    if (encoder_) encoder_->Top = v;
    TVizeControl::SetTop(v);
    DesignerChanged();
}

// v is the full height, readable text included: the bars get what is left after the readable
// height, and the control then takes whatever total the encoder reports.
void TVizeBaseBarCode::SetHeight(double v) {
    if (!encoder_) {
        TVizeControl::SetHeight(v);
        return;
    }
    encoder_->BarHeight = v - encoder_->ReadableHeight();
    TVizeControl::SetHeight(encoder_->TotalHeight());
}

// With autosize on, the requested width is ignored. The anchor is read before resizing so that a
// centred or right-justified code keeps its anchor: with a right edge at 4 and a symbol width of
// 1.5, the width becomes 1.5 and SetRight(4) sets the left to 2.5.
void TVizeBaseBarCode::SetWidth(double v) {
    if (!encoder_ || !autoSize_) {
        TVizeControl::SetWidth(v);
        return;
    }
    TPrintJustify j = encoder_->BarCodeJustify();
    double anchor = AnchorValue();
    TVizeControl::SetWidth(encoder_->SymbolWidth());
    if (j == pjCenter) SetCenter(anchor);
    if (j == pjRight) SetRight(anchor);
}

// For either value, the control is resized to the encoder's current total height and symbol width.
void TVizeBaseBarCode::SetAutoSize(bool v) {
    autoSize_ = v;
    if (!encoder_) return;
    SetHeight(encoder_->TotalHeight());
    SetWidth(encoder_->SymbolWidth());
    DesignerChanged();
}

// Values outside the enumeration are ignored. The new anchor is computed from the control's
// current box, so the code stays where it is on the page: with a left of 1 and a width of 2,
// pjCenter anchors at 2. pjBlock sets no anchor.
void TVizeBaseBarCode::SetBarCodeJustify(Int64 v) {
    if (!IsMemberOrdinal(v, pjBlock)) return;
    double l = GetLeft();
    encoder_->SetBarCodeJustify(TPrintJustify(v));
    switch (v) {
        case pjCenter: encoder_->SetCenter(l + GetWidth() / 2); break;
        case pjLeft: encoder_->SetLeft(l); break;
        case pjRight: encoder_->SetRight(l + GetWidth()); break;
        default: break;
    }
    DesignerChanged();
}

void TVizeBaseBarCode::SetBarWidth(double v) {
    encoder_->BarWidth = v;
    DesignerChanged();
}

void TVizeBaseBarCode::SetBarHeight(double v) {
    encoder_->BarHeight = v;
    DesignerChanged();
}

void TVizeBaseBarCode::SetWideFactor(double v) {
    encoder_->WideFactor = v;
    DesignerChanged();
}

// The encoder derives its Top from the bar top, and the control's top follows it.
void TVizeBaseBarCode::SetBarTop(double v) {
    encoder_->SetBarTop(v);
    SetTop(encoder_->Top);
}

void TVizeBaseBarCode::SetUseChecksum(bool v) {
    encoder_->SetUseChecksum(v);
    DesignerChanged();
}

void TVizeBaseBarCode::SetPrintTop(bool v) {
    encoder_->PrintTop = v;
    Refresh();
}

void TVizeBaseBarCode::SetDataField(const std::string& v) {
    dataField_ = v;
    Refresh();
}

// Brings the encoder into line with the control after any change. adjusting_ stops recursion,
// since SetWidth can reach SetCenter or SetRight, which call back here; Done resets it on every
// exit. The base step always runs, even on a nested call.
void TVizeBaseBarCode::DesignerChanged() {
    if (encoder_ && !adjusting_) {
        adjusting_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{adjusting_};
        switch (encoder_->BarCodeJustify()) {
            case pjCenter:
                // Differences of 0.0001 inch or less are ignored, so rounding does not cause
                // re-anchoring.
                if (std::fabs(GetCenter() - encoder_->CenterX()) > 0.0001) encoder_->SetCenter(GetCenter());
                break;
            case pjRight:
                if (std::fabs(GetRight() - encoder_->RightEdge()) > 0.0001) encoder_->SetRight(GetRight());
                break;
            default:
                if (std::fabs(encoder_->LeftEdge() - GetLeft()) > 0.0001) {
                    TPrintJustify j = encoder_->BarCodeJustify();
                    encoder_->SetLeft(GetLeft());
                    encoder_->SetBarCodeJustify(j);
                }
                break;
        }
        // The encoder's bottom is pinned to the control's bottom, and the bars get the control
        // height minus the readable text.
        encoder_->SetBottom(GetTop() + GetHeight());
        encoder_->BarHeight = GetHeight() - encoder_->ReadableHeight();
        // Compared as shown (to the length tolerance), not in whole inches.
        if (autoSize_ && FormatFloatTrim(encoder_->SymbolWidth(), WidthDecimals) !=
                             FormatFloatTrim(GetWidth(), WidthDecimals))
            SetWidth(encoder_->SymbolWidth());
    }
    TVizeControl::DesignerChanged();
}

void TVizeBaseBarCode::PrintSelf(TBaseReport* report) {
    // An invisible control prints nothing. A data field replaces the encoder's text; BeforeReport
    // and AfterReport save and restore the design text around the run.
    if (!IsVisible()) return;
    if (!dataField_.empty()) encoder_->SetText(EvaluateDataText(this, dataView_, dataField_));
    encoder_->BaseReport = report;
    report->AssignFont(font_);
    encoder_->BarCallback = nullptr;
    TEncoderRestore restore{this};
    const TPrintJustify justify = restore.justify;

    double pl = PageLeft(), pt = PageTop(), pb = PageBottom();
    double w = GetWidth(), h = GetHeight();
    // d is the encoder's offset below the control's top; Rot0 and Rot90 keep it when moving to
    // page coordinates.
    double d = encoder_->Top - TVizeControl::GetTop();
    double s = font_.Size() / 60.0;
    auto place = [&](double centre, double right, double left) { PlaceAnchor(justify, centre, right, left); };
    switch (encoder_->BarCodeRotation) {
        case Rot0:
            if (autoSize_) {
                // Shifts the encoder by the page offset: an encoder left of 1, a control left of 1
                // and a page left of 1.25 give 1.25.
                encoder_->SetLeft(encoder_->LeftEdge() - GetLeft() + pl);
                encoder_->SetBarCodeJustify(pjLeft);
            } else {
                place(GetCenter() + pl - GetLeft(), GetRight() + pl - GetLeft(), encoder_->LeftEdge() + pl - GetLeft());
            }
            encoder_->Top = pt + d;
            break;
        case Rot90:
            place(pt + h - w / 2, pt + h - w, pt + h);
            encoder_->Top = pl + d;
            break;
        case Rot180:
            place(pl + w / 2, pl, pl + w);
            encoder_->Top = pb + s;
            break;
        case Rot270:
            place(pt + w / 2, pt + w, pt);
            encoder_->Top = pl + encoder_->BarHeight + s;
            break;
    }
    encoder_->Print();
}

// Draws a dashed outline sized for the rotation, then lets the encoder draw each bar as a filled
// rectangle through BarCallback, which maps design coordinates to page coordinates at the
// designer's scale.
void TVizeBaseBarCode::PaintSelf(TCanvas* canvas) {
    if (!encoder_) return;
    const TVizePageDesigner& d = DesignScale();
    canvas->Font()->Assign(font_);
    const double f = canvas->Font()->Size() / 60.0;
    // The outline is extended by the readable height only when the readable text is printed.
    const double readable = encoder_->PrintReadable ? f : 0.0;
    const double pl = PageLeft(), pt = PageTop(), pr = PageRight(), pb = PageBottom();
    const double w = GetWidth(), h = GetHeight();
    // Top is the encoder's, as the published property reads it; Bottom the
    // control's.
    const double left = GetLeft(), top = GetTop(), bottom = TVizeControl::GetTop() + h;

    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetStyle(psDash);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Brush()->SetStyle(bsClear);
    switch (encoder_->BarCodeRotation) {
        case Rot0:
        case Rot180: canvas->Rectangle(d.XI2D(pl), d.YI2D(pt), d.XI2D(pr) + 1, d.YI2D(pb + readable) + 1); break;
        case Rot90:
            canvas->Rectangle(d.XI2D(pl), d.YI2D(pb - w) - 1, d.XI2D(pl + h + readable), d.YI2D(pb) + 1);
            break;
        case Rot270:
            canvas->Rectangle(d.XI2D(pl), d.YI2D(pt) - 1, d.XI2D(pl + h + readable), d.YI2D(pt + w) + 1);
            break;
    }

    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsSolid);
    // The callback captures locals by reference; restore is declared after them, so it is
    // destroyed first and clears the callback before they go.
    encoder_->BarCallback = [&](double x1, double y1, double x2, double y2) {
        canvas->Rectangle(d.XI2D(x1 + pl - left), d.YI2D(y1 + pt - top), d.XI2D(x2 + pl - left),
                          d.YI2D(y2 + pt - top));
    };
    TEncoderRestore restore{this};
    const TPrintJustify justify = restore.justify;
    auto place = [&](double centre, double right, double leftAnchor) {
        PlaceAnchor(justify, centre, right, leftAnchor);
    };
    const bool printTop = encoder_->PrintTop;
    switch (encoder_->BarCodeRotation) {
        case Rot0:
            if (printTop) encoder_->Top += f;
            break;
        case Rot90:
            place(bottom - w / 2, bottom - w, encoder_->Top + encoder_->TotalHeight());
            encoder_->Top = printTop ? left + f : left;
            break;
        case Rot180:
            place(left + w / 2, left, left + w);
            encoder_->Top += printTop ? h : h + f;
            break;
        case Rot270:
            place(top + w / 2, top + w, encoder_->Top);
            encoder_->Top = printTop ? left + h : left + h + f;
            break;
    }
    encoder_->Print();
}

void TVizeBaseBarCode::BeforeReport() {
    // PrintSelf overwrites the encoder's text from the data field, so the design text is kept here
    // and put back in AfterReport.
    savedText_ = GetText();
    TVizeControl::BeforeReport();
}

void TVizeBaseBarCode::AfterReport() {
    encoder_->SetText(savedText_);
    TVizeControl::AfterReport();
}

void TVizeBaseBarCode::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeBaseBarCode::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeControl::ReplaceReference(oldRef, newRef);
    // A replacement that is not a data view leaves the reference null after the dynamic_cast.
    if (oldRef && oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

namespace {
void RegisterVzCsBarsClasses() {
    // 5 is the last index of the six-class list.
    RegisterComponentGroup("BarCodes", Trans("Bar Code"), "VZCsBars",
                           {TVizePostNetBarCode::StaticClass(), TVizeI2of5BarCode::StaticClass(),
                            TVizeCode39BarCode::StaticClass(), TVizeCode128BarCode::StaticClass(),
                            TVizeUPCBarCode::StaticClass(), TVizeEANBarCode::StaticClass()},
                           5);
}
}  // namespace

// Only queues the procedure under the group "VZCL"; the classes are registered when that list is
// run.
void InitializeVzCsBars() { RegisterProc("VZCL", RegisterVzCsBarsClasses); }
