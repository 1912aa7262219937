// Pages: size, paper, orientation, the page print pass and the page's own
// stream.
#include <algorithm>
#include <cmath>

#include "platform/core/Streams.h"
#include "report/BaseReport.h"
#include "report/ReportDefs.h"
#include "reportproject/VzControl.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzProj.h"

namespace {
// Width and height setters refuse sizes at or below this, and SetGridSpacing ignores changes no
// larger than it.
constexpr double kPageTolerance = 0.0001;
// Paper code stored whenever width or height is set directly; the stored-if rule writes PageWidth
// and PageHeight only for this code or -1, since other codes take their size from the paper table.
constexpr Integer CustomPaper = 256;
// The printable area keeps this far inside the device's margins.
constexpr double WasteGap = 0.01;
// Depth first over the whole component tree: every control with at least one mirror calls Reflect,
// then its own children are visited too, so nested controls are reached.
void ReflectAll(TVizeComponent* c) {
    for (int i = 0; i < c->ChildCount(); ++i) {
        TVizeComponent* child = c->GetChild(i);
        if (auto* control = dynamic_cast<TVizeControl*>(child); control && control->MirrorCount() > 0)
            control->Reflect();
        ReflectAll(child);
    }
}
}  // namespace

// Built once, on the first call, by the static local's lambda; the class can be constructed with
// an owner through the registered factory.
TVizeClassRef TVizePage::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizePage", TVizeProjectItem::StaticClass(),
                                 [](TComponent* owner) { return new TVizePage(owner); }, true);
        TVizeProps<TVizePage>(*c)
            // Orientation first: reading it back swaps the default size,
            // and the stored size that follows is then already turned.
            .Enumeration("Orientation", {"poPortrait", "poLandScape", "poDefault"}, &TVizePage::Orientation,
                         &TVizePage::SetOrientation, NoDefault)
            .Float("PageWidth", &TVizePage::PageWidth, &TVizePage::SetPageWidth)
            .Float("PageHeight", &TVizePage::PageHeight, &TVizePage::SetPageHeight)
            .StoredIf([](TVizePage& p) { return p.PaperSize() == CustomPaper || p.PaperSize() == -1; })
            .Integer("PaperSize", &TVizePage::PaperSize, &TVizePage::SetPaperSize, NoDefault)
            .Integer("Bin", &TVizePage::Bin, &TVizePage::SetBin, NoDefault)
            .String("BinCustom", &TVizePage::BinCustom, &TVizePage::SetBinCustom)
            .Enumeration("GotoMode", {"gmGotoDone", "gmGotoNotDone", "gmCallEach"}, &TVizePage::GotoMode,
                         &TVizePage::SetGotoMode)
            .Object<TVizePage>("GotoPage", &TVizePage::GotoPage, &TVizePage::SetGotoPage)
            .Integer("GridLines", &TVizePage::GridLines, &TVizePage::SetGridLines, NoDefault)
            .Float("GridSpacing", &TVizePage::GridSpacing, &TVizePage::SetGridSpacing)
            .Boolean("WasteFit", &TVizePage::WasteFit, &TVizePage::SetWasteFit);
        return c;
    }();
    return cls;
}

// A page owned directly by the project manager is global; a page owned by a report is not. Grid
// spacing is 0.1 divided by the units factor: 0.1 for inches, about 0.0039 for millimetres (factor
// 25.4). Without a project the spacing keeps its member default.
TVizePage::TVizePage(TComponent* owner) : TVizeProjectItem(owner) {
    SetPageRef(this);
    global_ = dynamic_cast<TVizeProjectManager*>(owner) != nullptr;
    if (Project()) gridSpacing_ = 0.1 / Project()->UnitsFactor();
}

// Does nothing unless a prepare hook is installed.
void TVizePage::PrepareItem(Integer a, Integer b) {
    if (VizeHooks().ItemPrepare) VizeHooks().ItemPrepare(this, a, b);
}

// Only direct child controls are told; each one's AnchorResize is expected to handle anything
// inside it. Argument order is new height, old height, new width, old width.
void TVizePage::ResizeControls(bool widthChanged, bool heightChanged, double newH, double oldH, double newW,
                               double oldW) {
    for (int i = 0; i < ChildCount(); ++i)
        if (auto* c = dynamic_cast<TVizeControl*>(GetChild(i)))
            c->AnchorResize(widthChanged, heightChanged, newH, oldH, newW, oldW);
}

// Setting a width makes the paper custom, so the size is then stored. Controls are resized with
// the height passed as both old and new, so only horizontal anchors act.
void TVizePage::SetPageWidth(double x) {
    if (x <= kPageTolerance) return;
    double old = pageWidth_;
    pageWidth_ = x;
    paperSize_ = CustomPaper;
    Refresh();
    ResizeControls(true, false, pageHeight_, pageHeight_, x, old);
}

void TVizePage::SetPageHeight(double x) {
    if (x <= kPageTolerance) return;
    double old = pageHeight_;
    pageHeight_ = x;
    paperSize_ = CustomPaper;
    Refresh();
    ResizeControls(false, true, x, old, pageWidth_, pageWidth_);
}

// Width and height swap only on a move into or out of landscape: portrait 8.5 by 11 becomes
// landscape 11 by 8.5, with both sides reported as changed. Portrait to poDefault only records the
// new value.
void TVizePage::SetOrientation(Int64 o) {
    if (o == orientation_) return;
    if (o == poLandScape || orientation_ == poLandScape) {
        double oldW = pageWidth_, oldH = pageHeight_;
        std::swap(pageWidth_, pageHeight_);
        ResizeControls(true, true, pageHeight_, oldH, pageWidth_, oldW);
        Refresh();
    }
    orientation_ = int(o);
}

// A known code sets the size from the table, turned for landscape: a row of 8.5 by 11 gives width
// 11 and height 8.5 in landscape. A zero side in the row leaves that side as it was. An unknown
// code keeps the size but is still recorded, and the controls are told even when old and new sizes
// are equal.
void TVizePage::SetPaperSize(Int64 code) {
    if (code == paperSize_) return;
    double oldW = pageWidth_, oldH = pageHeight_;
    if (const TPaperSizeRow* row = FindPaperSize(int(code))) {
        bool landscape = orientation_ == poLandScape;
        if (row->Width != 0) (landscape ? pageHeight_ : pageWidth_) = row->Width;
        if (row->Height != 0) (landscape ? pageWidth_ : pageHeight_) = row->Height;
    }
    paperSize_ = Integer(code);
    ResizeControls(true, true, pageHeight_, oldH, pageWidth_, oldW);
    Refresh();
}

void TVizePage::SetGridLines(Int64 v) {
    if (v == gridLines_) return;
    gridLines_ = Integer(v);
    Refresh();
}

void TVizePage::SetGridSpacing(double v) {
    if (std::fabs(v - gridSpacing_) <= kPageTolerance) return;
    gridSpacing_ = v;
    Refresh();
}

// BeforePrint pairs with LeavePrint when the page is not visible, and with AfterPrint on every
// other path, including an exception, which is rethrown after AfterPrint.
void TVizePage::Print(TBaseReport* report) {
    BeforePrint();
    try {
        if (!IsVisible()) {
            LeavePrint();
            return;
        }
        // RestoreDesignState runs before any fitting and SaveAdjustedState after it, so the
        // fitting starts from the stored design bounds on every print.
        RestoreDesignState();
        if (wasteFit_) {
            // Printable rectangle in inches, each device waste plus the gap: a left waste of 0.25
            // inch gives l = 0.26, and on an 8.5 inch page a right waste of 0.25 gives r = 8.24.
            double l = report->UnitsToInchesX(report->GetLeftWaste()) + WasteGap;
            double t = report->UnitsToInchesY(report->GetTopWaste()) + WasteGap;
            double r = report->UnitsToInchesX(report->GetPageWidth()) -
                       (report->UnitsToInchesX(report->GetRightWaste()) + WasteGap);
            double b = report->UnitsToInchesY(report->GetPageHeight()) -
                       (report->UnitsToInchesY(report->GetBottomWaste()) + WasteGap);
            for (int i = 0; i < ChildCount(); ++i) {
                auto* c = dynamic_cast<TVizeControl*>(GetChild(i));
                if (!c) continue;
                TVizeRect box = c->GetBoundsRect();
                // Each child control's bounds are intersected with the printable rectangle; only
                // bounds that actually changed are written back.
                TVizeRect fit{std::max(box.Left, l), std::max(box.Top, t), std::min(box.Right, r),
                              std::min(box.Bottom, b)};
                if (fit.Left != box.Left || fit.Top != box.Top || fit.Right != box.Right ||
                    fit.Bottom != box.Bottom)
                    c->SetBoundsRect(fit);
            }
        }
        SaveAdjustedState();
        // Every child prints, controls or not, with AllowAll called on the report before each one.
        for (int i = 0; i < ChildCount(); ++i) {
            report->AllowAll();
            GetChild(i)->Print(report);
        }
    } catch (...) {
        AfterPrint();
        throw;
    }
    AfterPrint();
}

void TVizePage::SetGotoPage(TVizePage* page) {
    gotoPage_ = page;
}

// The base class is updated first; a GotoPage pointing at the old reference is retargeted,
// becoming null when the new reference is not a page.
void TVizePage::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeProjectItem::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == gotoPage_) SetGotoPage(dynamic_cast<TVizePage*>(newRef));
}

// The page is written through the writer as a root component.
void TVizePage::SaveToStream(TStream& stream) {
    TStreamHelper helper(stream);
    TVizeWriter writer(helper);
    writer.WriteComponent(this, true);
}

// Only a global page lets the reader add components. The order is fixed: read the record, resolve
// references, then copy mirrors.
void TVizePage::LoadFromStream(TStream& stream) {
    TStreamHelper helper(stream);
    TVizeReader reader(helper);
    reader.UseProject(Project());
    reader.AddComponents = global_;
    reader.ReadRootItem(this);
    // References left waiting resolve against the whole page now.
    reader.ApplyFixups();
    // A mirror linked while its master was being read copied the master
    // before the master's own values arrived: copy again now.
    ReflectAll(this);
}

// A destination that is not a page goes to the base class. Only name, tag, width and height are
// copied; orientation, paper size and the other settings stay. The name is cleared on the source
// before the destination takes it, so both never hold it at once.
void TVizePage::AssignTo(TPersistent* dest) const {
    auto* page = dynamic_cast<TVizePage*>(dest);
    if (!page) {
        TVizeProjectItem::AssignTo(dest);
        return;
    }
    std::string name = Name();
    const_cast<TVizePage*>(this)->DoSetName("");
    page->DoSetName(name);
    page->SetTag(Tag());
    page->pageWidth_ = pageWidth_;
    page->pageHeight_ = pageHeight_;
}
