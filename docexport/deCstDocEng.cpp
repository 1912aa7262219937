/*
 * Implements the base document-export engine's recording and rendering cycle. BeginDoc resets the
 * bands, pages, images and states, saves the document's starting state and opens page 1. Drawing
 * calls reach AddItem, which files each item into the lists that SelectLists points at: a band's,
 * a page's, or scratch lists outside a document. NewPage and GotoPage switch pages, and EndDoc
 * renders every page band by band through the virtual Render hooks before Cleanup returns the
 * engine to idle. Cleanup is also the exit of every error path; the file additionally holds the
 * replaceable document opener and registers the published properties.
 */
#include "docexport/deCstDocEng.h"

#include <algorithm>

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include "docexport/deConsts.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deUtils.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"

namespace {

// Whether the desktop names a program for the file's type: xdg-mime's
// answer where it is installed; where it is not (or does not answer), the
// open itself decides. The desktop's opener would start and find nothing.
bool DesktopHasProgramFor(const std::string& fileName) {
    // When xdg-mime is not on the PATH this answers true, so the caller goes on to
    // QDesktopServices::openUrl and that call's result decides.
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty()) return true;
    // QMimeDatabase derives the type from the file, e.g. a ".pdf" file gives "application/pdf",
    // which is then asked about as `xdg-mime query default application/pdf`.
    const QString type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(fileName)).name();
    QProcess query;
    query.start(xdgMime, {"query", "default", type});
    // A query that does not finish within 5 seconds, or that crashes, is killed and briefly waited
    // for so no child process is left behind; having no answer then counts as "a program exists".
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    // xdg-mime prints the default handler's name, or nothing when none is set, so output that is
    // empty after trimming means no program.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

// A function-local static, built on first use, so SetDocumentOpener can replace it in place and
// every later Opener() call sees the replacement. The && short-circuits, so openUrl is not tried
// once xdg-mime has said no program exists.
TdeDocumentOpener& Opener() {
    static TdeDocumentOpener opener = [](const std::string& fileName) {
        return DesktopHasProgramFor(fileName) &&
               QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileName)));
    };
    return opener;
}

}  // namespace

// Returns the previous opener so the caller can put it back later; an empty function disables
// opening, because EndDoc tests Opener() before calling it.
TdeDocumentOpener SetDocumentOpener(TdeDocumentOpener opener) {
    TdeDocumentOpener old = Opener();
    Opener() = std::move(opener);
    return old;
}

// ---- construction and properties -------------------------------------------------

TdeCustomDocumentEngine::TdeCustomDocumentEngine(TComponent* owner)
    : TdeComponent(owner),
      inputXRes_(ScreenPPI()),
      inputYRes_(ScreenPPI()),
      f_(UnitFactor(muInches)),
      frame_(this),
      imageSettings_(this),
      preferences_(std::make_unique<TdePreferences>()) {
    // Calling the setter, not only the initialiser, also hands the inches factor to page_,
    // textFormatting_ and tableSettings_.
    SetMeasurementUnit(muInches);
    page_.SetPaperSize(A4);
    page_.SetOrientation(poPortrait);
    // Outside a document the current lists are the scratch lists, so GraphicItems() and
    // TextItems() always have a list to return.
    SelectLists(nullptr);
}

TdeCustomDocumentEngine::~TdeCustomDocumentEngine() {
    // A document still open here is dropped through Cleanup: nothing is rendered and no file is
    // committed.
    if (started_) Cleanup();
    // Keeps the settings object from holding a pointer to a destroyed engine; if the settings
    // object was destroyed first, Notification has already nulled settings_.
    if (settings_) settings_->DetachEngine(this);
}

std::unique_ptr<TdePreferences> TdeCustomDocumentEngine::CreatePreferences() {
    return std::make_unique<TdePreferences>();
}

// The new object copies the current values through Assign before replacing the old one, so values
// set before the format's constructor ran survive. A null result keeps the existing object.
void TdeCustomDocumentEngine::InitPreferences() {
    auto p = CreatePreferences();
    if (!p) return;
    p->Assign(preferences_.get());
    preferences_ = std::move(p);
}

// Whatever ExtractFileExt returns is cut from the end, e.g. "out/report.pdf" is stored as
// "out/report"; a name without an extension is stored unchanged.
void TdeCustomDocumentEngine::SetFileName(const std::string& name) {
    if (started_) return;
    std::string ext = ExtractFileExt(name);
    fileName_ = name.substr(0, name.size() - ext.size());
}

void TdeCustomDocumentEngine::SetUserStream(TStream* stream) {
    if (!started_) userStream_ = stream;
}

// Each settings object converts its own lengths, so the factor is pushed into all three;
// RestoreState re-applies it to the text formatting.
void TdeCustomDocumentEngine::SetMeasurementUnit(TdeUnitType u) {
    unit_ = u;
    f_ = UnitFactor(u);
    page_.SetF(f_);
    textFormatting_.SetF(f_);
    tableSettings_.SetF(f_);
}

// The drawing area depends on the reference point, so it is recomputed at once; outside a document
// UpdateDrawArea does nothing.
void TdeCustomDocumentEngine::SetReferencePoint(TdeReferencePoint r) {
    referencePoint_ = r;
    UpdateDrawArea();
}

// FreeNotification makes the dialog's destruction arrive as an opRemove in Notification, which
// nulls setupDialog_. The old dialog is unregistered before the new one is stored.
void TdeCustomDocumentEngine::SetSetupDialog(TdeBaseDlg* dlg) {
    if (setupDialog_ == dlg) return;
    if (setupDialog_) RemoveFreeNotification(setupDialog_);
    setupDialog_ = dlg;
    if (dlg) FreeNotification(dlg);
}

// The old settings are detached and unregistered before the new ones are registered and attached.
// Passing the same object returns early, so AttachEngine is never called twice for it.
void TdeCustomDocumentEngine::SetSettings(TdeDocSettings* s) {
    if (settings_ == s) return;
    if (settings_) {
        settings_->DetachEngine(this);
        RemoveFreeNotification(settings_);
    }
    settings_ = s;
    if (s) {
        FreeNotification(s);
        s->AttachEngine(this);
    }
}

// Nulls whichever of the two pointers refers to the component being removed, so later calls cannot
// reach a freed object.
void TdeCustomDocumentEngine::Notification(TComponent* component, TOperation operation) {
    TdeComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == setupDialog_) setupDialog_ = nullptr;
    if (component == settings_) settings_ = nullptr;
}

// Any factor other than 1 scales directly. With a factor of exactly 1 the value is rescaled from
// the input resolution to the screen, e.g. x=300 at InputXRes 300 and a 96 PPI screen gives 96. A
// resolution of 0 or less returns x unchanged.
double TdeCustomDocumentEngine::ToPixelsX(double x) const {
    if (f_ != 1.0) return f_ * x;
    return inputXRes_ > 0 ? x * ScreenPPI() / inputXRes_ : x;
}

double TdeCustomDocumentEngine::ToPixelsY(double y) const {
    if (f_ != 1.0) return f_ * y;
    return inputYRes_ > 0 ? y * ScreenPPI() / inputYRes_ : y;
}

// Page numbers are 1-based, so page 1 is pages_[0]. A page already rendered has a reset slot and
// also answers null.
TdePageItem* TdeCustomDocumentEngine::PageItem(int pageNo) {
    if (pageNo < 1 || pageNo > static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(pageNo - 1)].get();
}

// As read here, RowDistribution[0] is the table's first page and element i (i≥1) is the row count
// on the table's i-th page. Example {3,10,12,5} on page 4: k=2, count=12, first=10. On page 3:
// k=1, first=0 and count=10, or first=-1 and count=11 when titles are shown.
bool TdeCustomDocumentEngine::TableRowsOnPage(TdeTableItem* table, int& first, int& count) {
    const auto& dist = table->RowDistribution;
    if (dist.size() < 2) return false;
    const int start = dist[0];
    const int k = CurrentPage() - start + 1;
    if (k < 1 || k >= static_cast<int>(dist.size())) return false;
    count = dist[static_cast<std::size_t>(k)];
    first = 0;
    for (int i = 1; i < k; ++i) first += dist[static_cast<std::size_t>(i)];
    if (table->Settings.ShowTitles && CurrentPage() == start) {
        --first;
        ++count;
    }
    // On continuation pages the table restarts below the top margin and header. These come from
    // the page item's settings, or from Page() when the page item is gone.
    if (CurrentPage() > start) {
        const TdePageItem* page = PageItem(CurrentPage());
        const TdePageSettings& p = page ? page->Settings : *Page();
        table->Y = p.Pixels(plTopMargin) + p.Pixels(plHeaderHeight);
    }
    // In the example above, page 5 gives k=3 and k+1=4 reaches the size, so the table is marked
    // Finished and FreeItems may delete it. A following count of 0 ends the table early in the
    // same way.
    if (k + 1 >= static_cast<int>(dist.size()) || dist[static_cast<std::size_t>(k + 1)] == 0) table->Finished = true;
    return true;
}

// Answers null both for an index out of range and for a slot whose graphic was freed after its
// page was rendered.
TGraphic* TdeCustomDocumentEngine::GetImage(Integer index) const {
    if (index < 0 || index >= static_cast<Integer>(images_.size())) return nullptr;
    return images_[static_cast<std::size_t>(index)].Graphic.get();
}

// % and / truncate toward zero: 450 stores 90 and returns 1, while -450 stores -90 and returns -1.
Integer TdeCustomDocumentEngine::SetRotation(Integer angle) {
    rotation_ = angle % 360;  // keeps the sign of angle
    return angle / 360;
}

// ---- lists, bands and the drawing area ----------------------------------------------

void TdeCustomDocumentEngine::SelectLists(TdeBandItem* owner) {
    if (!owner) {
        graphicItems_ = &scratchGraphics_;
        textItems_ = &scratchText_;
        flowY_ = 0;
        flowOwner_ = nullptr;
        return;
    }
    // The cursor is read from its owner here and written back to the owner before every list
    // switch (BeginBand, EndBand, NewPage, GotoPage), so each band and page keeps its own cursor.
    graphicItems_ = &owner->GraphicItems;
    textItems_ = &owner->TextItems;
    flowY_ = owner->FlowY;
    flowOwner_ = owner;
}

// All values are page pixels from the current page item's settings. right_ is always the width
// minus the right margin; only left, top and bottom depend on the reference point and band.
// Example: vpBand body with a top margin of 50 and a header of 30 gives top_ = 80.
void TdeCustomDocumentEngine::UpdateDrawArea() {
    if (!started_) return;
    TdePageItem* page = PageItem(currentPage_);
    if (!page) return;
    const TdePageSettings& s = page->Settings;
    const double w = s.Pixels(plWidth), h = s.Pixels(plHeight);
    const double lm = s.Pixels(plLeftMargin), rm = s.Pixels(plRightMargin);
    const double tm = s.Pixels(plTopMargin), bm = s.Pixels(plBottomMargin);
    const double hh = s.Pixels(plHeaderHeight), fh = s.Pixels(plFooterHeight);
    right_ = w - rm;
    switch (referencePoint_) {
        case vpPage:
            left_ = 0;
            top_ = 0;
            bottom_ = h - bm;
            break;
        case vpMargin:
            left_ = lm;
            top_ = tm;
            bottom_ = h - bm;
            break;
        // vpBand follows the band being recorded: the body lies between header and footer, the
        // header spans tm to tm+hh, and the footer spans from h-fh-bm down to h-bm.
        case vpBand:
            left_ = lm;
            switch (band_) {
                case bdBody:
                    top_ = tm + hh;
                    bottom_ = h - fh - bm;
                    break;
                case bdHeader:
                    top_ = tm;
                    bottom_ = tm + hh;
                    break;
                case bdFooter:
                    top_ = h - fh - bm;
                    bottom_ = top_ + fh;
                    break;
                case bdUnderlay:
                case bdOverlay:
                    top_ = tm;
                    bottom_ = h - bm;
                    break;
            }
            break;
    }
}

// The cursor of the list being left is saved first, then the area and lists switch to the band.
// BeginDoc creates every band item, so bands_[b] exists while started.
void TdeCustomDocumentEngine::BeginBand(TdeBand b) {
    if (!started_) return;
    if (flowOwner_) flowOwner_->FlowY = flowY_;
    band_ = b;
    UpdateDrawArea();
    SelectLists(bands_[b].get());
}

// Nothing tracks which band was begun, so EndBand always returns to the current page's body.
void TdeCustomDocumentEngine::EndBand() {
    if (!started_) return;
    if (flowOwner_) flowOwner_->FlowY = flowY_;
    band_ = bdBody;
    UpdateDrawArea();
    SelectLists(PageItem(currentPage_));
}

// If the band being cleared is the live flow owner, the live cursor is reset too; otherwise the
// next write-back would restore the old value.
void TdeCustomDocumentEngine::ClearBand(TdeBand b) {
    if (!started_ || !bands_[b]) return;
    TdeBandItem* band = bands_[b].get();
    FreeItems(band->GraphicItems);
    FreeItems(band->TextItems);
    band->FlowY = 0;
    if (flowOwner_ == band) flowY_ = 0;
}

// The engine takes ownership, so an item passed outside a document is deleted at once. A table is
// listed in tables_ only once however often it is added, so it is deleted exactly once.
void TdeCustomDocumentEngine::AddItem(TdeDocumentItem* item) {
    if (!item) return;
    if (!started_) {  // nothing records outside a document
        delete item;
        return;
    }
    if (auto* table = dynamic_cast<TdeTableItem*>(item)) {
        if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.push_back(table);
    }
    // With text sort on, plain text items (not text boxes) go to the text list, which is sorted
    // before rendering; all other items keep their recording order in the graphics list.
    if (textSort_ && dynamic_cast<TdeTextItem*>(item) && !dynamic_cast<TdeTextBoxItem*>(item))
        textItems_->push_back(item);
    else
        graphicItems_->push_back(item);
}

// ---- lifecycle ------------------------------------------------------------------------

void TdeCustomDocumentEngine::BeginDoc() {
    // A second BeginDoc while a document is open is ignored.
    if (started_) return;
    if (OnBeforeBeginDoc) OnBeforeBeginDoc(this);
    int result = deModalOk;
    if (Preferences()->ShowSetupDialog()) {
        // Engine is set only for the dialog's run and cleared on both return and exception, so the
        // dialog never keeps the engine pointer.
        if (setupDialog_) {
            setupDialog_->Engine = this;
            try {
                result = setupDialog_->Execute();
            } catch (...) {
                setupDialog_->Engine = nullptr;
                throw;
            }
            setupDialog_->Engine = nullptr;
        } else {
            result = ExecuteSetupDialog();
        }
    }
    // Only deModalCancel stops the document: the engine stays unstarted with status esCancelled,
    // and any other result goes on.
    if (result == deModalCancel) {
        status_ = esCancelled;
        return;
    }
    started_ = true;
    pages_.clear();
    // Every band from header to overlay gets a fresh, empty item for this document.
    for (int b = bdHeader; b <= bdOverlay; ++b) bands_[b] = std::make_unique<TdeBandItem>();
    images_.clear();
    states_.clear();
    // This saved state is what Cleanup restores, so attribute changes made during the document do
    // not outlive it. It must follow started_ = true, because SaveState answers -1 otherwise.
    docState_ = SaveState();
    outputFiles_.Clear();
    currentPage_ = 0;
    pageCount_ = 0;
    band_ = bdBody;
    // Page 1 and its recording exist before the format's StartDocument hook runs.
    NewPage();
    StartDocument();
    status_ = esStarted;
    tableCounter_ = -1;
    if (OnAfterBeginDoc) OnAfterBeginDoc(this);
}

void TdeCustomDocumentEngine::NewPage() {
    if (!started_) return;
    // A set abort flag turns the next NewPage into EndDoc with opening disabled. The flag is still
    // set during EndDoc, so CommitOutputFile skips the commit; it is cleared afterwards so the
    // next document is not aborted.
    if (abortFlag_) {
        Preferences()->SetOpenAfterCreate(false);
        EndDoc();
        abortFlag_ = false;
        return;
    }
    // currentPage_ 0 means this is the document's first page, with nothing to save or close.
    if (currentPage_ > 0 && flowOwner_) flowOwner_->FlowY = flowY_;
    // In batch mode the recording is closed into the page's items and the page is kept for EndDoc.
    // In per-page mode the previous page is rendered now, and RenderPage closes its recording.
    if (currentPage_ > 0 && !Preferences()->ProcessAfterEachPage()) CloseRecording();
    if (Preferences()->ProcessAfterEachPage() && currentPage_ > 0) RenderPage();
    ++pageCount_;
    currentPage_ = pageCount_;
    OpenRecording(page_);
    // The page item takes the current page_ settings, so later changes to Page() affect only pages
    // started after them.
    pages_.push_back(std::make_unique<TdePageItem>(this, page_));
    SelectLists(pages_.back().get());
    band_ = bdBody;
    UpdateDrawArea();
}

// In per-page mode only the last page is still unrendered. In batch mode pages 1 to pageCount_ are
// rendered in order, with currentPage_ set for each.
void TdeCustomDocumentEngine::EndDoc() {
    if (!started_) return;
    try {
        if (!Preferences()->ProcessAfterEachPage()) CloseRecording();
        if (Preferences()->ProcessAfterEachPage()) {
            RenderPage();
        } else {
            for (int i = 1; i <= pageCount_; ++i) {
                currentPage_ = i;
                RenderPage();
            }
        }
        if (OnBeforeEndDoc) OnBeforeEndDoc(this);
        pages_.clear();
        FinishDocument();
        if (OnAfterEndDoc) OnAfterEndDoc(this);
    } catch (...) {
        // Leave the engine idle and consistent; the error goes to the caller.
        Cleanup();
        throw;
    }
    // A document that no program opens is still there: the user is told so,
    // instead of waiting for a window that never comes.
    if (Preferences()->OpenAfterCreate() && outputFiles_.Count() > 0 && Opener() && !Opener()(outputFiles_[0]))
        MessageDlg(Format(SdeNoProgramToOpen, {outputFiles_[0]}), mtWarning, TMsgDlgButtons{mbOK});
    // The open check above runs only when OpenAfterCreate is set, a file is listed and an opener
    // exists. It reads outputFiles_[0] before Cleanup empties the list.
    Cleanup();
    status_ = esEnded;
}

// band_ and the area are set so the Render hooks see the band's coordinates. Header and footer are
// called unsorted here, because RenderPage sorts them once on page 1.
void TdeCustomDocumentEngine::RenderBand(TdeBand b, bool sort) {
    TdeBandItem* band = bands_[b].get();
    if (!band) return;
    band_ = b;
    UpdateDrawArea();
    if (sort) SortTextItems(band->TextItems);
    RenderItems(band->GraphicItems);
    RenderTextList(band->TextItems);
}

// Drawing order is border, header, underlay, body graphics, body text, footer, overlay, so later
// bands lie on top. Pages outside PagesToRender skip drawing but are still freed.
void TdeCustomDocumentEngine::RenderPage() {
    TdePageItem* page = PageItem(currentPage_);
    if (!page) return;
    const bool first = currentPage_ == 1;
    if (IsPageInRange(currentPage_)) {
        if (OnBeforeBeginPage) OnBeforeBeginPage(this);
        if (Preferences()->ProcessAfterEachPage()) CloseRecording();
        band_ = bdBody;
        UpdateDrawArea();
        StartPage();
        if (OnAfterBeginPage) OnAfterBeginPage(this);
        DrawPageBorder();
        if (textSort_ && first) {
            SortTextItems(bands_[bdHeader]->TextItems);
            SortTextItems(bands_[bdFooter]->TextItems);
        }
        // A FirstPageOnly capability bit limits that band to page 1; without the bit it is drawn
        // on every page.
        if (!(capabilities_ & capHeaderFirstPageOnly) || first) RenderBand(bdHeader, false);
        if (!(capabilities_ & capUnderlayFirstPageOnly) || first) RenderBand(bdUnderlay, true);
        band_ = bdBody;
        UpdateDrawArea();
        SortTextItems(page->TextItems);
        RenderItems(page->GraphicItems);
        RenderTextList(page->TextItems);
        if (!(capabilities_ & capFooterFirstPageOnly) || first) RenderBand(bdFooter, false);
        if (!(capabilities_ & capOverlayFirstPageOnly) || first) RenderBand(bdOverlay, true);
        band_ = bdBody;
        UpdateDrawArea();
        if (OnBeforeEndPage) OnBeforeEndPage(this);
        FinishPage();
        if (OnAfterEndPage) OnAfterEndPage(this);
    }
    FreeItems(page->TextItems);
    // The stream pointers are cleared before the items that own those streams are deleted, so no
    // entry keeps a pointer to a freed stream.
    for (auto& e : images_) e.Stream = nullptr;  // the image-stream items own their streams
    FreeItems(page->GraphicItems);
    if (!Preferences()->UseImagesAsResources()) {
        // Images cstDocEngineRegistered for this page only; indexes of the other pages
        // stay valid.
        for (auto& e : images_)
            if (e.Page == currentPage_) e.Graphic.reset();
    }
    // If the current lists belong to this page, they switch to the scratch lists before the page
    // item is destroyed.
    if (flowOwner_ == page) SelectLists(nullptr);
    // The slot stays in pages_ but is reset, so other page numbers keep their index and PageItem
    // answers null for this one.
    pages_[static_cast<std::size_t>(currentPage_ - 1)].reset();
}

// The first dynamic_cast that matches wins, so a type tested earlier takes any item that would
// also match a later test. Anything matching none goes to RenderOtherItem.
void TdeCustomDocumentEngine::RenderItems(TdeItemList& list) {
    for (TdeDocumentItem* item : list) {
        if (auto* i = dynamic_cast<TdeTextBoxItem*>(item))
            RenderTextBox(i);
        else if (auto* i = dynamic_cast<TdeTextItem*>(item))
            RenderText(i);
        else if (auto* i = dynamic_cast<TdeImageStream*>(item))
            RenderImageStream(i);
        else if (auto* i = dynamic_cast<TdeImageItem*>(item))
            RenderImage(i);
        else if (auto* i = dynamic_cast<TdeShapeItem*>(item))
            RenderShape(i);
        else if (auto* i = dynamic_cast<TdePolyShapeItem*>(item))
            RenderPolyShapeItem(i);
        else if (auto* i = dynamic_cast<TdeTableItem*>(item))
            RenderTable(i);
        else if (auto* i = dynamic_cast<TdeParagraphItem*>(item))
            RenderParagraph(i);
        else if (auto* i = dynamic_cast<TdeClipItem*>(item))
            RenderClip(i);
        else if (auto* i = dynamic_cast<TdePathItem*>(item))
            RenderPath(i);
        else if (auto* i = dynamic_cast<TdePolyPolygonItem*>(item))
            RenderPolyPolygon(i);
        else if (auto* i = dynamic_cast<TdeEOFItem*>(item))
            RenderEOF(i);
        else if (auto* i = dynamic_cast<TdePolyDrawItem*>(item))
            RenderPolyDraw(i);
        else
            RenderOtherItem(item);
    }
}

// A shape with too few points draws nothing. Polygon, polyline and Bezier get the whole point
// list, and a round rectangle takes its corner size from the third point.
void TdeCustomDocumentEngine::RenderShape(TdeShapeItem* item) {
    const TdePoints& p = item->Points;
    if (p.empty()) return;
    const TBrush* brush = item->Brush.get();
    auto need = [&](std::size_t n) { return p.size() >= n; };
    switch (item->ShapeType) {
        case stLine:
            if (need(2)) RenderLine(item->Pen, p[0].X, p[0].Y, p[1].X, p[1].Y);
            break;
        case stRectangle:
            if (need(2)) RenderRectangle(item->Pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y);
            break;
        case stRoundRect:
            if (need(3)) RenderRoundRect(item->Pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
            break;
        case stEllipse:
            if (need(2)) RenderEllipse(item->Pen, brush, p[0].X, p[0].Y, p[1].X, p[1].Y);
            break;
        case stPolygon: RenderPolygon(p, brush, item->Pen, true); break;
        case stPolyLine: RenderPolygon(p, brush, item->Pen, false); break;
        case stArc:
            if (need(4)) RenderArc(item->Pen, p);
            break;
        case stChord:
            if (need(4)) RenderChord(item->Pen, brush, p);
            break;
        case stPie:
            if (need(4)) RenderPie(item->Pen, brush, p);
            break;
        case stPolyBezier: RenderPolyBezier(p, item->Pen); break;
    }
}

// Only a first shape of polygon or polyline type renders; other types, and an empty item, render
// nothing.
void TdeCustomDocumentEngine::RenderPolyShapeItem(TdePolyShapeItem* item) {
    if (item->Items.empty()) return;
    TdeShapeType t = item->Items.front()->ShapeType;
    if (t == stPolygon || t == stPolyLine) RenderPolyShape(item, t == stPolygon);
}

void TdeCustomDocumentEngine::RenderTextList(TdeItemList& list) {
    for (TdeDocumentItem* item : list)
        if (auto* t = dynamic_cast<TdeTextItem*>(item)) RenderText(t);
}

// Non-text items get the key (0, 0) and move to the front. Example: texts at (Y10, X50) and (Y10,
// X20) swap with a positive tolerance and keep their order with 0, since stable_sort preserves
// equal keys.
void TdeCustomDocumentEngine::SortTextItems(TdeItemList& list) {
    // Positions are read once per item, not once per comparison.
    struct Keyed {
        double Y, X;
        TdeDocumentItem* Item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (TdeDocumentItem* i : list) {
        auto* t = dynamic_cast<TdeTextItem*>(i);
        keyed.push_back({t ? t->Y : 0.0, t ? t->X : 0.0, i});
    }
    if (textSortTolerance_ > 0)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return a.Y < b.Y || (a.Y == b.Y && a.X < b.X); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.Y < b.Y; });
    // The list keeps its size; only the order of its pointers is rewritten in place.
    for (std::size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].Item;
}

// A table is deleted only when it is finished and still listed, and it is removed from tables_
// first so FreeAllTables cannot delete it again. Every other item is deleted, and the list is
// always emptied.
void TdeCustomDocumentEngine::FreeItems(TdeItemList& list) {
    for (TdeDocumentItem* item : list) {
        if (auto* table = dynamic_cast<TdeTableItem*>(item)) {
            auto it = std::find(tables_.begin(), tables_.end(), table);
            if (table->Finished && it != tables_.end()) {
                tables_.erase(it);
                delete table;
            }
            continue;  // otherwise freed when its last page is done or at cleanup
        }
        delete item;
    }
    list.clear();
}

// Deletes every table still listed, finished or not.
void TdeCustomDocumentEngine::FreeAllTables() {
    for (auto* t : tables_) delete t;
    tables_.clear();
}

// The border follows the margins of the current page in page pixels, one RenderLine per enabled
// side. It is drawn before the bands, so it lies beneath them.
void TdeCustomDocumentEngine::DrawPageBorder() {
    TdePageItem* page = PageItem(currentPage_);
    if (!page || !pageBorder_->Any()) return;
    const TdePageSettings& s = page->Settings;
    const double l = s.Pixels(plLeftMargin), t = s.Pixels(plTopMargin);
    const double r = s.Pixels(plWidth) - s.Pixels(plRightMargin);
    const double b = s.Pixels(plHeight) - s.Pixels(plBottomMargin);
    TPen pen;
    pen.SetWidth(pageBorder_->Width);
    pen.SetColor(pageBorder_->Color);
    pen.SetStyle(pageBorder_->Style);
    if (pageBorder_->DrawLeft) RenderLine(pen, l, t, l, b);
    if (pageBorder_->DrawRight) RenderLine(pen, r, t, r, b);
    if (pageBorder_->DrawTop) RenderLine(pen, l, t, r, t);
    if (pageBorder_->DrawBottom) RenderLine(pen, l, b, r, b);
}

// ---- pages and states ---------------------------------------------------------------

void TdeCustomDocumentEngine::GotoPage(Integer pageNo) {
    // In per-page mode earlier pages are already rendered and freed, so the call is ignored.
    if (!started_ || Preferences()->ProcessAfterEachPage()) return;
    // A page already rendered (null item) is rejected too. With OnErrorMessage assigned,
    // RaiseEngineError returns, which is why the explicit return follows.
    if (pageNo < 1 || pageNo > pageCount_ || !PageItem(pageNo)) {
        RaiseEngineError<EInvalidPageNumber>();
        return;
    }
    if (flowOwner_) flowOwner_->FlowY = flowY_;
    // The recording of the page being left is closed into that page's items, and a new recording
    // is opened with that page's settings.
    if (TdePageItem* left = PageItem(currentPage_)) {
        CloseRecording();
        OpenRecording(left->Settings);
    }
    currentPage_ = pageNo;
    SelectLists(PageItem(pageNo));
}

// Returns the index of the new copy, made with Assign; indexes stay valid until ClearStates or
// Cleanup.
Integer TdeCustomDocumentEngine::SaveState() {
    if (!started_) return -1;
    auto s = std::make_unique<TdeEngineState>();
    s->Font.Assign(font_);
    s->Brush.Assign(brush_);
    s->Pen.Assign(pen_);
    s->ImageSettings.Assign(&imageSettings_);
    s->TextFormatting.Assign(&textFormatting_);
    s->TableSettings.Assign(&tableSettings_);
    s->Effects.Assign(&effects_);
    s->PageSettings.Assign(&page_);
    states_.push_back(std::move(s));
    return static_cast<Integer>(states_.size()) - 1;
}

void TdeCustomDocumentEngine::RestoreState(Integer index) {
    if (!started_) return;
    // -1 selects the last state. With no states, size-1 is still -1 and fails the range check.
    if (index == -1) index = static_cast<Integer>(states_.size()) - 1;
    if (index < 0 || index >= static_cast<Integer>(states_.size())) {
        RaiseEngineError<EInvalidEngineState>();
        return;
    }
    const TdeEngineState& s = *states_[static_cast<std::size_t>(index)];
    font_.Assign(s.Font);
    brush_.Assign(s.Brush);
    pen_.Assign(s.Pen);
    imageSettings_.Assign(&s.ImageSettings);
    textFormatting_.Assign(&s.TextFormatting);
    textFormatting_.SetF(f_);  // the saved copy may predate a change of unit
    tableSettings_.Assign(&s.TableSettings);
    effects_.Assign(&s.Effects);
    page_.Assign(&s.PageSettings);
}

void TdeCustomDocumentEngine::ClearStates() { states_.clear(); }

// PagesToRender is re-parsed on every call. Example "1,3,5-12": page 7 matches 5-12, while page 4
// matches nothing and answers false.
bool TdeCustomDocumentEngine::IsPageInRange(int pageNo) const {
    if (pagesToRender_.empty()) return true;
    TStringList items;
    items.SetCommaText(pagesToRender_);
    for (int i = 0; i < items.Count(); ++i) {
        const std::string item = items[i];
        if (item.empty()) continue;  // "1,,3"
        // Entries containing any character other than digits and "-" are ignored rather than
        // rejected.
        if (item.find_first_not_of("0123456789-") != std::string::npos) continue;
        // Only the first dash splits the entry; the part after it is passed whole to StrToInt.
        auto dash = item.find('-');
        if (dash == std::string::npos) {
            if (StrToInt(item) == pageNo) return true;
        } else {
            Integer from = StrToInt(item.substr(0, dash));
            Integer to = StrToInt(item.substr(dash + 1));
            if (from <= pageNo && pageNo <= to) return true;
        }
    }
    return false;
}

// ---- output files and cleanup ---------------------------------------------------------

std::unique_ptr<TReplacingFileStream> TdeCustomDocumentEngine::CreateOutputFile(const std::string& name) {
    // Both failure paths set esFileError and call DeleteOutputFiles, which also runs Cleanup. Only
    // the EFileWriteError path carries the original message into EFileCreateError.
    try {
        return std::make_unique<TReplacingFileStream>(name);
    } catch (const EFileWriteError& e) {
        status_ = esFileError;
        DeleteOutputFiles();
        throw EFileCreateError(e.Message);
    } catch (const std::exception&) {
        status_ = esFileError;
        DeleteOutputFiles();
        throw EFileCreateError();
    }
}

// For an aborted document Commit is skipped, and resetting the stream drops the new file. On
// failure the stream is reset before rethrowing, so it is not left open.
void TdeCustomDocumentEngine::CommitOutputFile(std::unique_ptr<TReplacingFileStream>& file) {
    if (!file) return;
    try {
        if (!abortFlag_) file->Commit();
    } catch (...) {
        status_ = esFileError;
        file.reset();
        throw;
    }
    file.reset();
}

// Only files that exist are deleted, then Cleanup closes the document.
void TdeCustomDocumentEngine::DeleteOutputFiles() {
    for (int i = 0; i < outputFiles_.Count(); ++i)
        if (FileExists(outputFiles_[i])) DeleteFile(outputFiles_[i]);
    Cleanup();
}

void TdeCustomDocumentEngine::Cleanup() {
    // The starting state is restored only while the document is open and that state still exists.
    if (started_ && docState_ >= 0 && docState_ < static_cast<Integer>(states_.size())) RestoreState(docState_);
    for (int b = bdHeader; b <= bdOverlay; ++b) {
        if (!bands_[b]) continue;
        FreeItems(bands_[b]->GraphicItems);
        FreeItems(bands_[b]->TextItems);
        bands_[b].reset();
    }
    // Pages not rendered (a failed or abandoned document) free their items.
    for (auto& p : pages_) {
        // Slots reset by RenderPage are skipped.
        if (!p) continue;
        FreeItems(p->TextItems);
        FreeItems(p->GraphicItems);
    }
    pages_.clear();
    FreeOpenItems();
    // Tables go last, after bands and pages, so FreeItems deletes the finished ones and
    // FreeAllTables deletes the rest.
    FreeAllTables();
    recordingCanvas_.reset();
    recording_.reset();
    images_.clear();
    // An aborted document's file was never put in place (CommitOutputFile):
    // an older file of its name is still there and stays.
    outputFiles_.Clear();
    ClearStates();
    docState_ = -1;
    currentPage_ = 0;
    pageCount_ = 0;
    rotation_ = 0;
    textAlignment_ = haLeft;
    band_ = bdBody;
    started_ = false;
    // The lists return to scratch only after every band and page that owned them is gone.
    SelectLists(nullptr);
}

// ---- published properties --------------------------------------------------------------

namespace {
// Runs during static initialisation, registering each property's name with its getter and setter.
// The enumeration name lists follow the order given here, and the true is returned only so the
// registration can initialise a const.
const bool cstDocEngineRegistered = [] {
    TPublished<TdeCustomDocumentEngine, TdeComponent>()
        .String("FileExtension", &TdeCustomDocumentEngine::FileExtension, &TdeCustomDocumentEngine::SetFileExtension)
        .String("FileDescription", &TdeCustomDocumentEngine::FileDescription,
                &TdeCustomDocumentEngine::SetFileDescription)
        .Integer("InputXRes", &TdeCustomDocumentEngine::InputXRes, &TdeCustomDocumentEngine::SetInputXRes)
        .Integer("InputYRes", &TdeCustomDocumentEngine::InputYRes, &TdeCustomDocumentEngine::SetInputYRes)
        .Integer("ItemsToRender", &TdeCustomDocumentEngine::ItemsToRender,
                 &TdeCustomDocumentEngine::SetItemsToRender)
        .String("PagesToRender", &TdeCustomDocumentEngine::PagesToRender, &TdeCustomDocumentEngine::SetPagesToRender)
        .Enumeration("MeasurementUnit", {"muPixels", "muInches", "muMM", "muPoints", "muTwips"},
                     &TdeCustomDocumentEngine::MeasurementUnit, &TdeCustomDocumentEngine::SetMeasurementUnit)
        .Enumeration("ReferencePoint", {"vpPage", "vpMargin", "vpBand"}, &TdeCustomDocumentEngine::ReferencePoint,
                     &TdeCustomDocumentEngine::SetReferencePoint)
        .Boolean("AutoPaginate", &TdeCustomDocumentEngine::AutoPaginate, &TdeCustomDocumentEngine::SetAutoPaginate);
    return true;
}();
}  // namespace
