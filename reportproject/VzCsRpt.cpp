/*
 * Lays out report bands inside regions, page after page. A region prints its top-level bands
 * column by column through PrintLocation. Each band's PrintBand decides whether it prints now, by
 * group key change, occurrence, reprint while resuming and room left; when it cannot finish, it
 * asks the region for a break that names it as the band to resume at. Iterate bands walk the rows
 * of their source and print the bands they control at body, group, row, master and detail
 * locations, using trial passes that lay out without printing and then restore all layout state,
 * to keep bodies or rows together. Data bands and data cycles read rows from data views.
 */
#include "reportproject/VzCsRpt.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "report/BaseReport.h"
#include "report/ReportDefs.h"
#include "reportproject/VzData.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzUtil.h"

namespace {
// Location names for the PrintLoc and ReprintLocs sets, one per TBandPrintLoc bit that LocBit
// tests.
const std::vector<std::string> LocNames = {"plBodyHeader", "plGroupHeader", "plRowHeader", "plMaster",
                                           "plDetail",     "plRowFooter",   "plGroupFooter", "plBodyFooter"};
// Occurrence names: first print, repeat on a new page, repeat in a new column.
const std::vector<std::string> OccNames = {"poFirst", "poNewPage", "poNewColumn"};
const std::vector<std::string> PositionModes = {"pmOffset", "pmOverlay", "pmAbsolute"};
// The group text of a view at its end; it never equals a key's text.
const std::string EofGroupText = std::string("|\x1A") + "EOF\x1A";
// Listener event that iterate bands keep themselves; names compare case-insensitively through
// SameText.
const std::string ReportListenerNewData = "CalcNewData";
// A region that requests a break on this many pages in a row without
// printing anything would do so for ever.
constexpr int EmptyPagesLimit = 2;

template <class T>
TVizeClass* NewReportClass(const char* name, TVizeClassRef parent) {
    return new TVizeClass(name, parent, [](TComponent* owner) { return new T(owner); }, true);
}

// The position of the first "." outside "<...>", or npos.
size_t DotOutsideBrackets(const std::string& s) {
    // Brackets do not nest, so the first '>' ends the span: "<My.View>.Amount" gives 9, and
    // "Amount" gives npos.
    bool inside = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') inside = true;
        else if (s[i] == '>') inside = false;
        else if (s[i] == '.' && !inside) return i;
    }
    return std::string::npos;
}

void LinkReportTo(TComponent* self, TComponent* other) {
    // Null on either side is skipped.
    if (self && other) self->FreeNotification(other);
}
}  // namespace

// ------------------------------------------------------------- classes

TVizeClassRef TVizeBandStyle::StaticClass() {
    static TVizeClass* cls = [] {
        // The factory ignores the owner: a band style is a plain persistent object held by its
        // band.
        auto* c = new TVizeClass("TVizeBandStyle", TVizePersistent::StaticClass(),
                                 [](TComponent*) { return new TVizeBandStyle; }, false);
        TVizeProps<TVizeBandStyle>(*c)
            .Set("PrintLoc", LocNames, &TVizeBandStyle::PrintLocOrd, &TVizeBandStyle::SetPrintLocOrd)
            .Set("PrintOcc", OccNames, &TVizeBandStyle::PrintOccOrd, &TVizeBandStyle::SetPrintOccOrd,
                 OccBit(poFirst));
        return c;
    }();
    return cls;
}

void TVizeBandStyle::Assign(const TPersistent* source) {
    // Copies only the two sets from another band style; any other source goes to the base.
    if (auto* s = dynamic_cast<const TVizeBandStyle*>(source)) {
        PrintLoc = s->PrintLoc;
        PrintOcc = s->PrintOcc;
        return;
    }
    TVizePersistent::Assign(source);
}

TVizeClassRef TVizeRegion::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewReportClass<TVizeRegion>("TVizeRegion", TVizeContainerControl::StaticClass());
        TVizeProps<TVizeRegion>(*c)
            .Integer("Columns", &TVizeRegion::Columns, &TVizeRegion::SetColumns, 1)
            .Float("ColumnSpacing", &TVizeRegion::ColumnSpacing, &TVizeRegion::SetColumnSpacing);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeBand::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewReportClass<TVizeBand>("TVizeBand", TVizeContainerControl::StaticClass());
        using B = TVizeBand;
        TVizeProps<B>(*c)
            .Boolean("AllowSplit", &B::AllowSplit, &B::SetAllowSplit)
            .Object<TVizeBandStyle>("BandStyle", &B::BandStyle, &B::SetBandStyle)
            .Object<TVizeIterateBand>("ControllerBand", &B::ControllerBand, &B::SetControllerBand)
            .Boolean("DesignerHide", &B::DesignerHide, &B::SetDesignerHide)
            .Boolean("FinishNewPage", &B::FinishNewPage, &B::SetFinishNewPage)
            .Object<TVizeBaseDataView>("GroupDataView", &B::GroupDataView, &B::SetGroupDataView)
            .String("GroupKey", &B::GroupKey, &B::SetGroupKey)
            .Float("MinHeightLeft", &B::MinHeightLeft, &B::SetMinHeightLeft)
            .Enumeration("PositionMode", PositionModes, &B::PositionMode, &B::SetPositionMode)
            .Float("PositionValue", &B::PositionValue, &B::SetPositionValue)
            .Set("ReprintLocs", LocNames, &B::ReprintLocs, &B::SetReprintLocs, AllPrintLocs)
            .Boolean("StartNewPage", &B::StartNewPage, &B::SetStartNewPage)
            .Object<TVizeStringEvent>("OnGetGroup", &B::OnGetGroup, &B::SetOnGetGroup);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeIterateBand::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeIterateBand", TVizeBand::StaticClass(), nullptr, true);
        using B = TVizeIterateBand;
        TVizeProps<B>(*c)
            .Integer("Columns", &B::Columns, &B::SetColumns, 1)
            .Float("ColumnSpacing", &B::ColumnSpacing, &B::SetColumnSpacing)
            .String("DetailKey", &B::DetailKey, &B::SetDetailKey)
            .Boolean("KeepBodyTogether", &B::KeepBodyTogether, &B::SetKeepBodyTogether)
            .Boolean("KeepRowTogether", &B::KeepRowTogether, &B::SetKeepRowTogether)
            .Integer("MaxRows", &B::MaxRows, &B::SetMaxRows)
            .Boolean("InitToFirst", &B::InitToFirst, &B::SetInitToFirst, true)
            .Integer("OrphanRows", &B::OrphanRows, &B::SetOrphanRows)
            .Integer("WidowRows", &B::WidowRows, &B::SetWidowRows);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataBand::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewReportClass<TVizeDataBand>("TVizeDataBand", TVizeIterateBand::StaticClass());
        using B = TVizeDataBand;
        TVizeProps<B>(*c)
            .Object<TVizeBaseDataView>("DataView", &B::DataView, &B::SetDataView)
            .Object<TVizeBaseDataView>("MasterDataView", &B::MasterDataView, &B::SetMasterDataView)
            .String("MasterKey", &B::MasterKey, &B::SetMasterKey)
            .String("SortKey", &B::SortKey, &B::SetSortKey);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataCycle::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewReportClass<TVizeDataCycle>("TVizeDataCycle", TVizeComponent::StaticClass());
        using D = TVizeDataCycle;
        TVizeProps<D>(*c)
            .Object<TVizeBaseDataView>("DataView", &D::DataView, &D::SetDataView)
            .String("DetailKey", &D::DetailKey, &D::SetDetailKey)
            .Boolean("InitToFirst", &D::InitToFirst, &D::SetInitToFirst, true)
            .Object<TVizeBaseDataView>("MasterDataView", &D::MasterDataView, &D::SetMasterDataView)
            .String("MasterKey", &D::MasterKey, &D::SetMasterKey)
            .Integer("MaxRows", &D::MaxRows, &D::SetMaxRows)
            .String("SortKey", &D::SortKey, &D::SetSortKey);
        return c;
    }();
    return cls;
}

// The region, band, data band and data cycle records; TVizeIterateBand has no factory of its own.
std::vector<TVizeClassRef> VzCsRptClasses() {
    return {TVizeRegion::StaticClass(), TVizeBand::StaticClass(), TVizeDataBand::StaticClass(),
            TVizeDataCycle::StaticClass()};
}

// --------------------------------------------------------------- region

TVizeRegion::TVizeRegion(TComponent* owner) : TVizeContainerControl(owner) {
    // New regions start 3 units square.
    SetWidth(3.0);
    SetHeight(3.0);
}

void TVizeRegion::SetColumns(Int64 n) {
    // Non-positive or unchanged counts are ignored, so the setter keeps Columns from reaching
    // zero, which ColumnWidth divides by.
    if (n <= 0 || n == columns_) return;
    columns_ = Integer(n);
    Changed();
}

void TVizeRegion::SetColumnSpacing(double s) {
    if (SameFloat(s, columnSpacing_)) return;
    columnSpacing_ = s;
    Changed();
}

// Width 7, 3 columns and spacing 0.5 give (7 - 1) / 3 = 2 per column; ColumnLeft then puts column
// 3 at (2 + 0.5) * 2 = 5, relative to the region.
double TVizeRegion::ColumnWidth() const { return (GetWidth() - (columns_ - 1) * columnSpacing_) / columns_; }

double TVizeRegion::ColumnLeft() const { return (ColumnWidth() + columnSpacing_) * (currentColumn_ - 1); }

bool TVizeRegion::AcceptChild(TVizeClassRef childClass) const {
    // Only bands and their subclasses may sit in a region.
    return childClass && childClass->InheritsFrom(TVizeBand::StaticClass());
}

// A band that has more to print always asks for a break and becomes the
// resume band. A child that stays unfinished without one (a memo that
// does not grow with its band) would only make the whole region print its
// bands again on every page, so it does not count here.
bool TVizeRegion::IsPrintComplete() { return !resumeBand_; }

void TVizeRegion::BeforeReport() {
    // Resets the pagination state once per report, before the children reset theirs.
    currentOcc_ = poFirst;
    resumeBand_ = nullptr;
    finishPage_ = false;
    breakRequested_ = false;
    currentColumn_ = 1;
    emptyPages_ = 0;
    TVizeContainerControl::BeforeReport();
}

// The band named here resumes printing on the next page or column; a pending FinishPage is
// cancelled.
void TVizeRegion::RequestBreak(TVizeBand* band) {
    resumeBand_ = band;
    breakRequested_ = true;
    finishPage_ = false;
}

// The next band that tries to print in this pass requests a break in its place (PrintBand checks
// finishPage_), which clears the flag again.
void TVizeRegion::FinishPage() {
    resumeBand_ = nullptr;
    breakRequested_ = false;
    finishPage_ = true;
}

void TVizeRegion::Print(TBaseReport* report) {
    // The guard runs AfterPrint on every way out, including the invisible return and the exception
    // below.
    BeforePrint();
    struct After {
        TVizeRegion* r;
        ~After() { r->AfterPrint(); }
    } after{this};
    if (!IsVisible()) return;
    // Each page begins at the region's top with nothing printed: bands clear the printed flag that
    // StartNewPage and splitting read, and iterate bands forget their lowest column bottom.
    atTop_ = true;
    printedOnPage_ = 0;
    for (int i = 0; i < ChildCount(); ++i) {
        if (auto* b = dynamic_cast<TVizeBand*>(GetChild(i))) b->printedOnPage_ = false;
        if (auto* b = dynamic_cast<TVizeIterateBand*>(GetChild(i))) b->savedLastBottom_ = 0;
    }
    // Each column starts at position 0. With 2 columns, a break in column 1 moves on to column 2
    // as poNewColumn, a break there ends the page with poNewPage, and no break leaves the loop
    // early.
    for (int column = 1; column <= columns_; ++column) {
        currentColumn_ = column;
        breakRequested_ = false;
        currentPos_ = 0;
        PrintLocation(report, nullptr, plDetail);
        if (!breakRequested_) break;
        if (column == columns_) {
            currentOcc_ = poNewPage;
            break;
        }
        currentOcc_ = poNewColumn;
    }
    currentColumn_ = 1;
    // A band that cannot fit even on an empty page breaks to the next page
    // for ever: stop with an error instead.
    if (breakRequested_ && printedOnPage_ == 0) {
        // Counts pages in a row that request a break yet print nothing; with EmptyPagesLimit 2 the
        // second such page throws. A page that prints something, or ends without a break, resets
        // the count.
        if (++emptyPages_ >= EmptyPagesLimit)
            throw EVizeException(Trans("Band \"") + (resumeBand_ ? resumeBand_->Name() : std::string()) +
                                 Trans("\" does not fit on an empty page of region \"") + Name() + "\".");
    } else {
        emptyPages_ = 0;
    }
}

void TVizeRegion::PrintLocation(TBaseReport* report, TVizeBand* controller, TBandPrintLoc location) {
    // A null controller selects the top-level bands; a controlled band also needs this location in
    // its PrintLoc set.
    currentLoc_ = location;
    // The search runs on its own index here: a nested iterate band's
    // search cannot disturb this one.
    for (int i = 0; i < ChildCount(); ++i) {
        auto* band = dynamic_cast<TVizeBand*>(GetChild(i));
        if (!band || band->controllerBand_ != controller) continue;
        if (controller && !(band->style_->PrintLoc & LocBit(location))) continue;
        // A nested body leaves its own location behind: every band starts
        // from the one it is printed at.
        currentLoc_ = controller ? location : plDetail;
        // Iterate bands override Print and call back into PrintLocation for the bands they
        // control.
        band->Print(report);
        // Only a band that took space ends the top of the region.
        if (band->printedOnPage_) atTop_ = false;
        // The first break stops the walk; later bands wait for the resume.
        if (breakRequested_) break;
    }
}

// ----------------------------------------------------------------- band

TVizeBand::TVizeBand(TComponent* owner) : TVizeContainerControl(owner), style_(std::make_unique<TVizeBandStyle>()) {
    // A band's width comes from the region's column through GetWidth; its height starts at 0.2
    // units.
    SetAnchor(anStretch);
    SetHeight(0.2);
}

TVizeBand::~TVizeBand() {
    Destroying();
    // Clears the group event through SwapEvent, the same path the property setter uses.
    SetOnGetGroup(nullptr);
}

TVizeRegion* TVizeBand::Region() const { return dynamic_cast<TVizeRegion*>(Parent()); }

void TVizeBand::SetControllerBand(TVizeIterateBand* b) {
    // A controller in another region is refused, and so is the band itself; null clears the link.
    // If either band is outside a region, the region check passes.
    if (b && b->Region() && Region() && b->Region() != Region()) return;
    if (b == this) return;
    controllerBand_ = b;
}

void TVizeBand::SetBandStyle(TVizeBandStyle* s) {
    // The style object is owned and never replaced: a different style has its sets copied in,
    // while null or the band's own style does nothing.
    if (s && s != style_.get()) style_->Assign(s);
}

void TVizeBand::SetGroupDataView(TVizeBaseDataView* v) { groupDataView_ = v; }

void TVizeBand::SetOnGetGroup(TVizeStringEvent* e) { SwapEvent(onGetGroup_, e, this); }

bool TVizeBand::AcceptParent(TVizeClassRef parentClass) const {
    return parentClass && parentClass->InheritsFrom(TVizeRegion::StaticClass());
}

// The horizontal place comes from the region's current column, not from the stored left, which
// DesignerChanged keeps at 0.
double TVizeBand::GetLeft() const { return Region() ? Region()->ColumnLeft() : 0.0; }

double TVizeBand::GetWidth() const { return Region() ? Region()->ColumnWidth() : 0.0; }

// Adds the parent's page left to the column offset; PageRight follows from the column width.
double TVizeBand::PageLeft() const { return GetLeft() + (Parent() ? Parent()->PageLeft() : 0.0); }

double TVizeBand::PageRight() const { return PageLeft() + GetWidth(); }

void TVizeBand::DesignerChanged() {
    TVizeContainerControl::DesignerChanged();
    // Pins the stored left back to 0 whenever the designer moves the band sideways.
    if (!SameFloat(TVizeContainerControl::GetLeft(), 0)) {
        TVizeContainerControl::SetLeft(0);
        Refresh();
    }
}

void TVizeBand::BeforeReport() {
    // Clears the remembered group so the first group check of the report sees a change, unless the
    // value it reads is empty.
    lastGroupValue_.clear();
    split_ = false;
    TVizeContainerControl::BeforeReport();
}

bool TVizeBand::ChildShownInDesigner(const TVizeComponent* child) const {
    // DesignerHide hides the band's children; otherwise the region decides for the band as a
    // whole.
    if (designerHide_) return false;
    return Region() ? Region()->ChildShownInDesigner(this) : true;
}

void TVizeBand::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeContainerControl::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    // A replacement of the wrong type casts to null and so clears the reference.
    if (oldRef == controllerBand_) SetControllerBand(dynamic_cast<TVizeIterateBand*>(newRef));
    if (oldRef == groupDataView_) SetGroupDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeBand::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == controllerBand_) controllerBand_ = nullptr;
        if (component == groupDataView_) groupDataView_ = nullptr;
    }
    TVizeContainerControl::Notification(component, operation);
}

void TVizeBand::SaveState() {
    // Saving does not nest, and IsSaving also looks up the controller chain, so a band cannot
    // start saving while its controller is in a trial.
    if (IsSaving()) throw EVizeException(Trans("SaveState called while already saving."));
    saving_ = true;
}

void TVizeBand::RestoreState() {
    if (!IsSaving()) throw EVizeException(Trans("RestoreState called while not saving."));
    saving_ = false;
}

bool TVizeBand::IsSaving() const {
    if (saving_) return true;
    // A band counts as saving while any controller above it does, so bands under a trial lay out
    // without printing.
    return controllerBand_ ? controllerBand_->IsSaving() : false;
}

// Absolute mode sets the top to PositionValue itself; the other modes add it to the region's
// current position, so position 1.5 and value 0.1 give top 1.6.
void TVizeBand::PositionBand() {
    if (positionMode_ == pmAbsolute)
        SetTop(positionValue_);
    else
        SetTop((Region() ? Region()->currentPos_ : 0.0) + positionValue_);
}

// Builds one text from the group key's "+"-separated parts, each written as "|" plus the field's
// text, then a closing "|": fields x and y give "|x|y|". A part "View.Field" names its own view, a
// bare field reads GroupDataView. A view at its end adds the EOF text, an unknown field
// "(invalid)", and a part with no view nothing. An empty key gives "" before the event runs.
std::string TVizeBand::GroupValue() {
    std::string text;
    if (!groupKey_.empty()) {
        std::string rest = groupKey_;
        char delim = 0;
        while (!rest.empty()) {
            std::string part = NextToken(rest, delim, "+");
            // Empty parts, as in "A++B", are skipped.
            if (part.empty()) continue;
            TVizeBaseDataView* view = groupDataView_;
            std::string field = part;
            size_t dot = DotOutsideBrackets(part);
            if (dot != std::string::npos) {
                TVizeComponent* found = Project() ? Project()->FindVizeComponent(part.substr(0, dot), Owner()) : nullptr;
                view = dynamic_cast<TVizeBaseDataView*>(found);
                field = part.substr(dot + 1);
            }
            if (!view) continue;
            if (view->Eof()) {
                text += EofGroupText;
            } else {
                TVizeDataField* f = view->FieldByName(field);
                text += f ? "|" + f->AsString() : std::string("|(invalid)");
            }
        }
        text += "|";
    }
    if (onGetGroup_) {
        // The event sees the text without its outer bars ("x|y") and may replace it; the result is
        // wrapped in bars again, except that the marker value checked below yields "".
        onGetGroup_->Value = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
        onGetGroup_->Execute();
        text = onGetGroup_->Value == "\xFF" ? std::string() : "|" + onGetGroup_->Value + "|";
    }
    return text;
}

std::string TVizeBand::PeekGroupValue() {
    // Without a group view this is just the current value. Otherwise the view is peeked one row
    // ahead and unpeeked on every way out; parts that name another view still read that view's
    // current row.
    if (!groupDataView_) return GroupValue();
    groupDataView_->Peek(1);
    std::string value;
    try {
        value = GroupValue();
    } catch (...) {
        groupDataView_->Unpeek();
        throw;
    }
    groupDataView_->Unpeek();
    return value;
}

void TVizeBand::Print(TBaseReport* report) { PrintBand(report); }

void TVizeBand::PrintBand(TBaseReport* report) {
    // A band outside a region prints as a plain container.
    TVizeRegion* r = Region();
    if (!r) {
        TVizeContainerControl::Print(report);
        return;
    }
    BeforePrint();
    // The guard clears the current print band and runs AfterPrint on every way out.
    struct After {
        TVizeBand* b;
        ~After() {
            VizeCurrentPrintBand() = nullptr;
            b->AfterPrint();
        }
    } after{this};
    if (!IsVisible()) return;
    TBandPrintLoc location = r->currentLoc_;
    // Step 2: the band at which printing stopped takes up its place again.
    if (!r->resumeBand_) {
        // No resume pending: the location is remembered so that a break requested below can be
        // matched to it when printing resumes.
        r->resumeLoc_ = location;
    } else if (r->resumeBand_ == this && r->resumeLoc_ == location) {
        // Back at the band and location that broke: it prints as a first occurrence and the resume
        // ends.
        r->currentOcc_ = poFirst;
        r->resumeBand_ = nullptr;
        r->breakRequested_ = false;
    }
    // Bands before the resume point see poNewPage or poNewColumn; the resuming band and those
    // after it see poFirst.
    TBandPrintOcc occurrence = r->currentOcc_;
    // Group headers and footers print only when the key changes.
    std::string value;
    bool group = location == plGroupHeader || location == plGroupFooter;
    // Only first occurrences test the group; repeats on a new page or column go straight to the
    // PrintOcc check. A header prints when the current value differs from the last one, a footer
    // when the next row's value does.
    if (group && occurrence == poFirst) {
        if (location == plGroupHeader) {
            value = GroupValue();
        } else {
            // A footer's first call seeds the last value from the current row.
            if (lastGroupValue_.empty()) lastGroupValue_ = GroupValue();
            value = PeekGroupValue();
        }
        // Unchanged key: nothing prints.
        if (value == lastGroupValue_) return;
        // With no value remembered yet, a footer stores the new one instead of printing.
        if (lastGroupValue_.empty() && location == plGroupFooter) {
            lastGroupValue_ = value;
            return;
        }
    }
    // The band must list this occurrence in PrintOcc, so a band without poNewPage does not repeat
    // at the top of the next page.
    if (!(style_->PrintOcc & OccBit(occurrence))) return;
    // Before the point where printing stopped, only what is reprinted.
    if (r->resumeBand_) {
        bool reprint;
        if (auto* self = dynamic_cast<TVizeIterateBand*>(this))
            reprint = reprintLocs_ & LocBit(self->restartLoc_);
        else
            reprint = controllerBand_ && (reprintLocs_ & LocBit(controllerBand_->restartLoc_));
        if (!reprint) return;
    }
    // FinishPage, or StartNewPage on a band that already printed on this page, moves the rest to
    // the next page with this band resuming.
    if (r->finishPage_ || (startNewPage_ && printedOnPage_)) {
        r->RequestBreak(this);
        return;
    }
    RestoreAdjustedState();
    // Content is prepared once per band; the later pieces of a split reuse it.
    if (!split_) PrepareContent();
    double h = RequiredHeight();
    PositionBand();
    // Example: 2.0 remaining, height 1.8 and PositionValue 0.3 need 2.1, so the band does not fit
    // whole. Absolute bands always count as fitting.
    bool fits = positionMode_ == pmAbsolute || FloatNotLess(r->RemainingHeight(), h + positionValue_);
    // MinHeightLeft breaks even a band that fits, when less than it remains.
    if (FloatLess(r->RemainingHeight(), minHeightLeft_)) {
        r->RequestBreak(this);
        return;
    }
    // Marks the band as the current print band only when this piece continues an earlier split.
    VizeCurrentPrintBand() = split_ ? this : nullptr;
    split_ = false;
    if (!fits) {
        // A band that does not fit may split if AllowSplit is set or it has not printed on this
        // page yet, and the room left is at least AdjHeight; the piece then takes all remaining
        // height. Otherwise the whole band moves to the next page.
        if ((allowSplit_ || !printedOnPage_) && FloatNotLess(r->RemainingHeight(), AdjHeight())) {
            split_ = true;
            h = r->RemainingHeight();
        } else {
            r->RequestBreak(this);
            return;
        }
    }
    SetHeight(h);
    printedOnPage_ = true;
    // During a trial the layout still advances (height, position, group, printed flags), but
    // nothing reaches the report, row listeners do not fire and the region's printed count stays.
    if (!IsSaving()) {
        NotifyRowStart();
        TVizeContainerControl::Print(report);
        // A zero-height band adds no line.
        if (GetHeight() > 0) report->NewLine();
        VizeCurrentPrintBand() = nullptr;
        ++r->printedOnPage_;
    }
    // Only offset mode moves the region position down to this band's bottom; overlay and absolute
    // bands leave it.
    if (positionMode_ == pmOffset) r->currentPos_ = GetTop() + h;
    // An empty value is not remembered.
    if (group && !value.empty()) lastGroupValue_ = value;
    // A whole band, or the last piece of a split, releases its content and may finish the page; an
    // unfinished piece requests a break so the rest prints on the next page.
    if (!split_ || IsPrintComplete()) {
        split_ = false;
        ReleaseContent();
        if (finishNewPage_) r->FinishPage();
    } else {
        r->RequestBreak(this);
    }
}

// --------------------------------------------------------- iterate band

TVizeIterateBand::TVizeIterateBand(TComponent* owner) : TVizeBand(owner) {}

void TVizeIterateBand::SetColumns(Int64 n) {
    if (n <= 0 || n == columns_) return;
    columns_ = Integer(n);
    Changed();
}

void TVizeIterateBand::SetColumnSpacing(double s) {
    if (SameFloat(s, columnSpacing_)) return;
    columnSpacing_ = s;
    Changed();
}

// Splits the region's column among this band's own columns: a region column of 4, 2 columns and
// spacing 0.4 give 1.8.
double TVizeIterateBand::ColumnWidthOwn() const {
    double regionWidth = Region() ? Region()->ColumnWidth() : 0.0;
    return (regionWidth - (columns_ - 1) * columnSpacing_) / columns_;
}

double TVizeIterateBand::GetWidth() const { return ColumnWidthOwn(); }

double TVizeIterateBand::GetLeft() const {
    double left = TVizeBand::GetLeft();
    // Only while the project prints: in that example column 2 starts 1.8 + 0.4 = 2.2 to the right;
    // otherwise every row shows at column 1's place.
    if (ProjectPrinting() && columns_ >= 2 && currentColumn_ > 1)
        left += (ColumnWidthOwn() + columnSpacing_) * (currentColumn_ - 1);
    return left;
}

bool TVizeIterateBand::ProjectPrinting() const { return Project() && Project()->Printing(); }

std::vector<TVizeBand*> TVizeIterateBand::ControlledBands() const {
    // Scans the region's bands, in child order, for those naming this band as controller.
    std::vector<TVizeBand*> list;
    if (TVizeRegion* r = Region())
        for (int i = 0; i < r->ChildCount(); ++i)
            if (auto* b = dynamic_cast<TVizeBand*>(r->GetChild(i)); b && b->ControllerBand() == this)
                list.push_back(b);
    return list;
}

void TVizeIterateBand::NotifyRowStart() {
    // Fires once per row, at the first band print after the row became new; PrintBand skips the
    // call while saving, so trials do not fire it.
    if (!newData_) return;
    newData_ = false;
    newDataListeners_.Notify(this, nullptr);
}

void TVizeIterateBand::AddListener(const std::string& eventName, const TVizeMethod& method) {
    if (!SameText(eventName, ReportListenerNewData)) {
        TVizeBand::AddListener(eventName, method);
        return;
    }
    // The CalcNewData event is kept here; other names go to the base.
    newDataListeners_.Add(method);
    LinkReportTo(this, dynamic_cast<TComponent*>(method.Object));
}

void TVizeIterateBand::RemoveListener(const std::string& eventName, const TVizeMethod& method) {
    if (SameText(eventName, ReportListenerNewData))
        newDataListeners_.Remove(method);
    else
        TVizeBand::RemoveListener(eventName, method);
}

bool TVizeIterateBand::HasListenerEvent(const std::string& eventName) const {
    return SameText(eventName, ReportListenerNewData) || TVizeBand::HasListenerEvent(eventName);
}

void TVizeIterateBand::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeBand::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    // Listeners follow a replaced object, or go with it when there is no replacement.
    if (newRef)
        newDataListeners_.Retarget(oldRef, newRef);
    else
        newDataListeners_.RemoveObject(oldRef);
}

bool TVizeIterateBand::RefersTo(const TComponent* target) {
    // Listener objects count as references too.
    return newDataListeners_.HasObject(target) || TVizeBand::RefersTo(target);
}

void TVizeIterateBand::Notification(TComponent* component, TOperation operation) {
    // A removed component loses its listeners before the base handles the rest.
    if (operation == opRemove) newDataListeners_.RemoveObject(component);
    TVizeBand::Notification(component, operation);
}

void TVizeIterateBand::PositionBand() {
    TVizeBand::PositionBand();
    TVizeRegion* r = Region();
    if (columns_ > 1 && r) {
        // Rows cycle through columns 1..Columns. A row stands beside the previous one only when it
        // is not in column 1, the region is in the same column and the position has not passed
        // where the previous row's master ended; then it takes the previous row's top, and
        // savedLastBottom_ keeps the lowest bottom so far for PrintAt to drop to. Otherwise the
        // row starts a new line in column 1.
        currentColumn_ = currentColumn_ % columns_ + 1;
        if (currentColumn_ != 1 && r->currentColumn_ == savedRegionColumn_ &&
            FloatNotGreater(r->currentPos_, savedPriorTop_)) {
            // Nothing else printed since the previous row: this row stands
            // beside it.
            if (FloatGreater(r->currentPos_, savedLastBottom_)) savedLastBottom_ = r->currentPos_;
            r->currentPos_ = savedLastTop_;
            SetTop(savedLastTop_);
            return;
        }
        currentColumn_ = 1;
        savedLastTop_ = r->currentPos_;
        savedRegionColumn_ = r->currentColumn_;
    }
    // A new line, or a single column, forgets the lowest bottom.
    savedLastBottom_ = 0;
}

void TVizeIterateBand::Print(TBaseReport* report) {
    TVizeRegion* r = Region();
    // While a resume is pending, only the band that was inside its body when the break came
    // re-enters; active_ stays set across the break and clears once a body ends without one.
    if (!r || !IsVisible() || (r->resumeBand_ && !active_)) return;
    active_ = true;
    PrintBody(report);
    if (!r->breakRequested_) active_ = false;
}

// The layout state a trial pass may change; the trial puts it back so
// that the real pass starts where the trial did (group values included:
// a group header seen in a trial still prints for real).
struct TVizeIterateBand::TTrialState {
    struct BandState {
        TVizeBand* Band;
        std::string LastGroup;
        bool Printed, Split;
    };
    // For each sibling band, the group value, printed flag and split flag it had before the trial.
    std::vector<BandState> Bands;
    TVizeBand* ResumeBand;
    TBandPrintLoc ResumeLoc, CurrentLoc, RestartLoc;
    TBandPrintOcc CurrentOcc;
    bool Break, Finish, AtTop, NewData;
    int Column;
    double LastTop, PriorTop, LastBottom;
    int RegionColumn;
};

template <class F>
bool TVizeIterateBand::Trial(F body) {
    TVizeRegion* r = Region();
    TTrialState s{{}, r->resumeBand_, r->resumeLoc_, r->currentLoc_, restartLoc_, r->currentOcc_,
                  r->breakRequested_, r->finishPage_, r->atTop_, newData_, currentColumn_, savedLastTop_,
                  savedPriorTop_, savedLastBottom_, savedRegionColumn_};
    for (int i = 0; i < r->ChildCount(); ++i)
        if (auto* b = dynamic_cast<TVizeBand*>(r->GetChild(i)))
            s.Bands.push_back({b, b->lastGroupValue_, b->printedOnPage_, b->split_});
    r->SavePosition();
    SaveState();
    auto restore = [&] {
        RestoreState();
        r->RestorePosition();
        for (const auto& b : s.Bands) {
            b.Band->lastGroupValue_ = b.LastGroup;
            b.Band->printedOnPage_ = b.Printed;
            b.Band->split_ = b.Split;
        }
        r->resumeBand_ = s.ResumeBand;
        r->resumeLoc_ = s.ResumeLoc;
        r->currentLoc_ = s.CurrentLoc;
        r->currentOcc_ = s.CurrentOcc;
        r->breakRequested_ = s.Break;
        r->finishPage_ = s.Finish;
        r->atTop_ = s.AtTop;
        restartLoc_ = s.RestartLoc;
        newData_ = s.NewData;
        currentColumn_ = s.Column;
        savedLastTop_ = s.LastTop;
        savedPriorTop_ = s.PriorTop;
        savedLastBottom_ = s.LastBottom;
        savedRegionColumn_ = s.RegionColumn;
    };
    bool ok;
    try {
        ok = body();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return ok;
}

void TVizeIterateBand::PrintBody(TBaseReport* report) {
    TVizeRegion* r = Region();
    // Skipped inside another trial and at the top of the region, where a new page would not help.
    // KeepBodyTogether tries the whole body and finishes the page if it breaks; otherwise
    // OrphanRows tries just the first rows.
    if (keepBody_ && !IsSaving() && !r->atTop_) {
        if (!BodyPass(report, 0, true)) r->FinishPage();
    } else if (orphanRows_ > 0 && !IsSaving() && !r->atTop_) {
        if (!BodyPass(report, orphanRows_, true)) r->FinishPage();
    }
    // The real pass always follows, whether or not the trial finished the page.
    BodyPass(report, 0, false);
}

bool TVizeIterateBand::BodyPass(TBaseReport* report, int rowLimit, bool trial) {
    TVizeRegion* r = Region();
    // A new page restarts the columns; a first occurrence also clears the controlled bands' groups
    // and positions the source, marking new data when a row exists. Other occurrences carry on
    // from the current row.
    if (r->currentOcc_ == poNewPage) currentColumn_ = 0;
    if (r->currentOcc_ == poFirst) {
        currentColumn_ = 0;
        for (TVizeBand* b : ControlledBands()) b->ClearGroupValue();
        if (initToFirst_)
            FirstRow();
        else
            CurrentRow();
        if (!AtEnd()) newData_ = true;
    }
    auto pass = [&]() -> bool {
        int rows = 0, counted = 0;
        // An empty view prints nothing, not even body headers and footers.
        if (AtEnd() && !r->resumeBand_) return true;
        if (!PrintAt(report, plBodyHeader)) return false;
        bool maxEnded = false;
        while (!AtEnd()) {
            if (!PrintAt(report, plGroupHeader)) return false;
            if (!PrintKeptRow(report)) return false;
            // A row-limited trial ends once enough rows have printed: with OrphanRows 2 it returns
            // true after the second row, before that row's group footer.
            if (rowLimit > 0 && ++rows >= rowLimit) return true;
            if (!PrintAt(report, plGroupFooter)) return false;
            // MaxRows stops after that many rows without moving past the last one.
            if (maxRows_ > 0 && ++counted >= maxRows_) {
                maxEnded = true;
                break;
            }
            // Each next row is marked new for the row listeners.
            NextRow();
            if (!AtEnd()) newData_ = true;
        }
        return PrintAt(report, plBodyFooter) || maxEnded;
    };
    // Trials run the same pass inside Trial, which puts all state back afterwards.
    return trial ? Trial(pass) : pass();
}

bool TVizeIterateBand::PrintAt(TBaseReport* report, TBandPrintLoc location) {
    TVizeRegion* r = Region();
    // The master location is the iterate band itself. savedPriorTop_ records where its row ended,
    // for the column check in PositionBand, and the position then drops to the lowest bottom of
    // the rows printed beside it.
    if (location == plMaster) {
        r->currentLoc_ = plMaster;
        PrintBand(report);
        savedPriorTop_ = r->currentPos_;
        if (FloatLess(r->currentPos_, savedLastBottom_)) r->currentPos_ = savedLastBottom_;
    } else {
        // Every other location prints the controlled bands that list it.
        r->PrintLocation(report, this, location);
    }
    // The location where a break came becomes restartLoc_, which the reprint check in PrintBand
    // compares with ReprintLocs.
    if (r->breakRequested_) restartLoc_ = location;
    return !r->breakRequested_;
}

bool TVizeIterateBand::PrintRow(TBaseReport* report) {
    // A row prints its row header, master, detail and row footer, stopping at the first break.
    for (TBandPrintLoc l : {plRowHeader, plMaster, plDetail, plRowFooter})
        if (!PrintAt(report, l)) return false;
    return true;
}

bool TVizeIterateBand::PrintKeptRow(TBaseReport* report) {
    TVizeRegion* r = Region();
    // KeepRowTogether tries the row first, except at the top of the region or inside a trial, and
    // finishes the page if it breaks; then the row prints for real.
    if (keepRow_ && !IsSaving() && !r->atTop_) {
        if (!Trial([&] { return PrintRow(report); })) r->FinishPage();
    }
    return PrintRow(report);
}

// ------------------------------------------------------------ data band

TVizeDataBand::TVizeDataBand(TComponent* owner) : TVizeIterateBand(owner) {}

void TVizeDataBand::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeDataBand::SetMasterDataView(TVizeBaseDataView* v) { masterDataView_ = v; }

void TVizeDataBand::FirstRow() {
    // Without a view every row step does nothing and AtEnd reports true, so the body prints
    // nothing.
    if (dataView_) dataView_->ApplyMasterDetail(DetailKey(), masterDataView_, masterKey_, sortKey_);
}

void TVizeDataBand::NextRow() {
    if (dataView_) dataView_->Next();
}

void TVizeDataBand::CurrentRow() {
    if (dataView_) dataView_->GetCurrentRow();
}

bool TVizeDataBand::AtEnd() { return !dataView_ || dataView_->Eof(); }

// Without a view there are always rows left.
bool TVizeDataBand::RowsLeft(int count) { return !dataView_ || dataView_->CheckRowsLeft(count); }

void TVizeDataBand::SaveState() {
    // The view's position is saved along with the band, so RestoreState can return the view to it
    // after a trial.
    TVizeIterateBand::SaveState();
    if (dataView_) dataView_->SaveState();
}

void TVizeDataBand::RestoreState() {
    TVizeIterateBand::RestoreState();
    if (dataView_) dataView_->RestoreState();
}

bool TVizeDataBand::IsSaving() const {
    // A view that is saving on its own also makes the band lay out without printing.
    return TVizeIterateBand::IsSaving() || (dataView_ && dataView_->Saving());
}

void TVizeDataBand::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeIterateBand::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    // Replacements of the wrong type cast to null.
    if (oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    if (oldRef == masterDataView_) SetMasterDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeDataBand::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == dataView_) dataView_ = nullptr;
        if (component == masterDataView_) masterDataView_ = nullptr;
    }
    TVizeIterateBand::Notification(component, operation);
}

// ------------------------------------------------------------ data cycle

TVizeDataCycle::TVizeDataCycle(TComponent* owner) : TVizeComponent(owner) {}

TVizeDataCycle::~TVizeDataCycle() { Destroying(); }

void TVizeDataCycle::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeDataCycle::SetMasterDataView(TVizeBaseDataView* v) { masterDataView_ = v; }

void TVizeDataCycle::BeforeReport() {
    rowCount_ = 0;
    // A cycle runs only with a view, and its row count restarts each report.
    active_ = dataView_ != nullptr;
    TVizeComponent::BeforeReport();
}

void TVizeDataCycle::PrintSelf(TBaseReport* report) {
    if (!IsVisible() || !active_ || !dataView_) return;
    // The first call positions the view (master-detail or current row), later calls step to the
    // next row; the page then prepares its content for that row. With MaxRows 3 the third call
    // leaves the cycle inactive.
    if (rowCount_ == 0) {
        if (initToFirst_)
            dataView_->ApplyMasterDetail(detailKey_, masterDataView_, masterKey_, sortKey_);
        else
            dataView_->GetCurrentRow();
    } else {
        dataView_->Next();
    }
    if (Page()) Page()->PrepareContent();
    ++rowCount_;
    active_ = dataView_->HasNextRow() && !(maxRows_ > 0 && rowCount_ >= maxRows_);
}

// Incomplete while the cycle is active and its view has rows left.
bool TVizeDataCycle::IsPrintComplete() { return !(active_ && dataView_ && !dataView_->Eof()); }

void TVizeDataCycle::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeComponent::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    if (oldRef == masterDataView_) SetMasterDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeDataCycle::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == dataView_) dataView_ = nullptr;
        if (component == masterDataView_) masterDataView_ = nullptr;
    }
    TVizeComponent::Notification(component, operation);
}
