/*
 * Runs a report from setup to output. An optional setup dialog comes first, then generation by a
 * writer into a snapshot held in a file, temporary file, memory stream or caller's stream. The
 * snapshot is then printed, rendered to a file through a file renderer, or shown in a preview
 * form. Each dialog stage goes through a replaceable handler called with modes 0 to 3: create,
 * show, wait, then destroy, with destroy also run on exceptions. Settings objects copy their
 * properties onto the writer, printer and preview. A status window reports progress, and its
 * Cancel stops generation or output.
 */
#include "report/ReportSystem.h"

#include <QApplication>
#include <QWidget>

#include "platform/core/FileUtils.h"
#include "report/PreviewForm.h"
#include "report/RenderPreview.h"
#include "report/SetupForm.h"

// ------------------------------------------------------------- settings

void TSystemPrinter::InitPrinter(TBaseReport& r) {
    r.SetCopies(Copies);
    r.FirstPage = FirstPage;
    r.LastPage = LastPage;
    r.SetLineHeightMethod(LineHeightMethod);
    r.SetLinesPerInch(LinesPerInch);
    r.SetMarginBottom(MarginBottom);
    r.SetMarginLeft(MarginLeft);
    r.SetMarginRight(MarginRight);
    r.SetMarginTop(MarginTop);
    r.SetOrientation(Orientation);
    r.SetScaleX(ScaleX);
    r.SetScaleY(ScaleY);
    r.StatusFormat = StatusFormat;
    r.StatusText.Assign(StatusText);
    r.TabShade = tabShade_;
    r.SetTextBKMode(TextBKMode);
    r.Title = Title;
    r.SetUnits(Units);
    // The units factor is copied only for user-defined units.
    if (Units == unUser) r.SetUnitsFactor(UnitsFactor);
    TVpPrinterDevice* device = GetPrinterDevice();
    // Collate and duplex are applied unless a device exists and reports that no printers are
    // installed.
    if (!(device && device->NoPrinters())) {
        r.SetCollate(Collate);
        r.SetDuplex(Duplex);
    }
}

TSystemFiler::~TSystemFiler() = default;

void TSystemFiler::InitFiler(TVzVSFWriter& w) {
    w.IgnoreVPTF = IgnoreVPTF;
    w.AccuracyMethod = AccuracyMethod;
    w.FileName = FileName;
    w.StatusFormat = StatusFormat;
    w.StatusText.Assign(StatusText);
    if (StreamMode == smMemory) {
        // Memory mode gets a fresh owned memory stream, published as Stream. The writer is told
        // user mode, so it writes into that stream.
        memory_ = std::make_unique<TMemoryStream>();
        Stream = memory_.get();
        w.StreamMode = smUser;
    } else {
        // A user stream must be supplied before generation; otherwise this raises.
        if (StreamMode == smUser && !Stream) RaiseReportError(Trans("StreamMode is smUser but Stream is nil"));
        w.StreamMode = StreamMode;
    }
    w.Stream = Stream;
}

void TSystemFiler::FreeMemoryStream() {
    // Stream is cleared only when it points at the owned memory stream, so a caller's stream stays
    // assigned.
    if (Stream == memory_.get()) Stream = nullptr;
    memory_.reset();
}

TSystemPreview::TSystemPreview() = default;

void TSystemPreview::SetMonochrome(bool v) {
    // Unlike the preview component, which clears the other setting, these setters refuse a clash
    // and show a message instead.
    if (v && shadowDepth_ > 0) {
        ShowMessage(Trans("Monochrome not allowed while shadows are in effect.") + "\r" +
                    Trans("Change ShadowDepth to 0 first"));
        return;
    }
    monochrome_ = v;
}

void TSystemPreview::SetShadowDepth(int v) {
    if (v > 0 && monochrome_) {
        ShowMessage(Trans("Shadows not allowed while monochrome in effect.") + "\r" +
                    Trans("Change Monochrome to false first"));
        return;
    }
    shadowDepth_ = v;
}

void TSystemPreview::InitPreview(TVzRenderPreview& p) {
    p.GridHoriz = GridHoriz;
    p.SetGridPen(GridPen);
    p.GridVert = GridVert;
    p.MarginMethod = MarginMethod;
    p.MarginPercent = MarginPercent;
    // Monochrome is applied last, so if both were set it wins, because the preview's SetMonochrome
    // zeroes the shadow.
    p.SetShadowDepth(shadowDepth_);
    p.SetMonochrome(monochrome_);
    p.PageInc = PageInc;
    p.RulerType = RulerType;
    // Passing through SetZoomFactor turns negative fit codes into factors and clamps other values.
    // It also triggers the zoom-change handler or a redraw.
    p.SetZoomFactor(zoom_);
    p.ZoomInc = ZoomInc;
}

// ---------------------------------------------------------- status window

TVpStatusForm::TVpStatusForm(TComponent* owner) : TForm(owner) {
    SetCaption("Report Status");
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetClientWidth(361);
    SetClientHeight(113);
    StatusLabel = new TLabel(this);
    StatusLabel->SetName("StatusLabel");
    StatusLabel->SetParent(this);
    StatusLabel->SetAutoSize(false);
    StatusLabel->SetAlignment(taCenter);
    StatusLabel->SetBounds(8, 16, 345, 49);
    CancelButton = new TButton(this);
    CancelButton->SetName("CancelButton");
    CancelButton->SetParent(this);
    CancelButton->SetBounds(144, 78, 75, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetDefault(true);
    CancelButton->SetCancel(true);
    // The button starts as Cancel. The status handler turns it into OK for the wait stage.
    CancelButton->SetModalResult(mrCancel);
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
}

// The window stands over the window that asked for the report: the modal
// window holding input, else the active one. It becomes that window's own:
// the window system keeps it above it, and the modal window lets the user's
// clicks and keys through to its Cancel, which it would refuse to a window
// of no one's.
void TVpStatusForm::DoShow() {
    QWidget* own = Widget();
    QWidget* asking = QApplication::activeModalWidget();
    if (!asking) asking = QApplication::activeWindow();
    if (asking) asking = asking->window();
    // Reparenting is skipped when the window is already that parent, or would become its own
    // ancestor. Passing the current flags keeps it a separate window, since Qt's setParent
    // otherwise resets them.
    if (own && asking && asking != own && own->parentWidget() != asking && !own->isAncestorOf(asking))
        own->setParent(asking, own->windowFlags());
    TForm::DoShow();
}

void TVpStatusForm::CancelButtonClick(TObject*) {
    // As Cancel, it aborts the running writer during generation, or the output otherwise. As OK,
    // it only ends the status handler's wait loop.
    if (CancelButton->ModalResult() == mrCancel) {
        if (ReportSystem && ReportSystem->RunningWriter()) ReportSystem->RunningWriter()->Abort();
        else if (ReportSystem) ReportSystem->AbortOutput();
    } else {
        FormClosed = true;
    }
}

// ---------------------------------------------------------- report system

TVzSystem::TVzSystem(TComponent* owner) : TVpComponent(owner) {}

TVzSystem::~TVzSystem() {
    // Unregisters from the label so a label freed later does not notify a destroyed system.
    if (statusLabel_) statusLabel_->RemoveFreeNotification(this);
}

void TVzSystem::Notification(TComponent* component, TOperation operation) {
    TVpComponent::Notification(component, operation);
    // The stored status label is dropped once that label is freed.
    if (operation == opRemove && component == statusLabel_) statusLabel_ = nullptr;
}

void TVzSystem::EnsureSetupHandler() {
    // A handler the caller installed is kept; the default is installed only when none is set.
    if (!OverrideSetup)
        OverrideSetup = [this](TVzSystem* s, TOverrideMode m, TForm*& f) { DefaultSetupHandler(s, m, f); };
}

void TVzSystem::EnsureStatusHandler() {
    if (!OverrideStatus)
        OverrideStatus = [this](TVzSystem* s, TOverrideMode m, TForm*& f) { DefaultStatusHandler(s, m, f); };
}

void TVzSystem::RunReport() {
    // The destination is reset on every run; the setup dialog may change it.
    ReportDest = DefaultDest;
    Aborted = false;
    if (HasSetup(ssAllowSetup)) {
        EnsureSetupHandler();
        TForm* form = nullptr;
        try {
            OverrideSetup(this, 0, form);
            // Destroy (mode 3) runs whether or not the earlier modes throw.
            OverrideSetup(this, 1, form);
            OverrideSetup(this, 2, form);
        } catch (...) {
            OverrideSetup(this, 3, form);
            throw;
        }
        OverrideSetup(this, 3, form);
    }
    if (Aborted) return;
    // Generate stores the writer's file name, so a name left from an earlier run is cleared.
    // Otherwise a non-file snapshot could be read from a stale file.
    if (SystemFiler.StreamMode != smFile) SystemFiler.FileName.clear();
    auto cleanup = [this] {
        if (SystemFiler.StreamMode == smMemory) {
            SystemFiler.FreeMemoryStream();
        } else if (SystemFiler.StreamMode == smTempFile && !SystemFiler.FileName.empty()) {
            // Never the file the run was asked to write.
            bool isOutput = ReportDest == rdFile && SystemFiler.FileName == OutputFileName;
            // A temporary snapshot is deleted after output unless it is the requested output file.
            if (!isOutput) DeleteFile(SystemFiler.FileName);
        }
    };
    try {
        Generate();
        // Without generation there may be nothing to show: say so rather
        // than fail on a file without a name.
        bool snapshotIsOutput = ReportDest == rdFile && !fileRenderer_ && !PrinterFileOutput;
        if (!Aborted && !snapshotIsOutput && SystemFiler.FileName.empty() && !SystemFiler.Stream)
            RaiseReportError(Trans("There is no report snapshot to output."));
        if (!Aborted) {
            if (ReportDest == rdPrinter || (ReportDest == rdFile && PrinterFileOutput)) {
                Print();
            } else if (ReportDest == rdFile && fileRenderer_) {
                RenderToFile();
            } else if (ReportDest == rdFile) {
                // The snapshot is already the output file, so only a status window still open is
                // closed.
                if (OverrideStatus) OverrideStatus(this, 3, statusForm_);
            } else {
                Preview();
            }
        }
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

void TVzSystem::Generate() {
    // With generation skipped, Aborted keeps the false that RunReport set.
    if (HasOption(soNoGenerate)) return;
    // The run counts as aborted until the writer finishes without throwing.
    Aborted = true;
    EnsureStatusHandler();
    OverrideStatus(this, 0, statusForm_);
    auto writer = std::make_unique<TVzVSFWriter>(nullptr);
    // writer_ exposes the writer to the status handler, which attaches its label in mode 1.
    writer_ = writer.get();
    auto finish = [&] {
        if (statusLabel_) statusLabel_->RemoveFreeNotification(this);
        // The free notification moves from the previous label to the writer's label.
        statusLabel_ = writer_->StatusLabel();
        // The label goes with its window; the system is told.
        if (statusLabel_) statusLabel_->FreeNotification(this);
        SystemFiler.FileName = writer_->FileName;
        // writer_ is cleared before the writer is destroyed, so it never points at a freed writer.
        writer_ = nullptr;
        writer.reset();
        OverrideStatus(this, 3, statusForm_);
    };
    try {
        SystemPrinter.InitPrinter(*writer);
        SystemFiler.InitFiler(*writer);
        if (ReportDest == rdFile && !fileRenderer_) {
            if (PrinterFileOutput) {
                // With printer-file output, the writer receives the output name. Otherwise the
                // snapshot itself is written in file mode to OutputFileName.
                writer->SetOutputName(OutputFileName);
            } else {
                writer->StreamMode = smFile;
                writer->FileName = OutputFileName;
            }
        }
        writer->OnPrint = OnPrint;
        writer->OnPrintPage = OnPrintPage;
        writer->OnBeforePrint = OnBeforePrint;
        writer->OnAfterPrint = OnAfterPrint;
        writer->OnNewPage = OnNewPage;
        writer->OnNewColumn = OnNewColumn;
        writer->OnPrintHeader = OnPrintHeader;
        writer->OnPrintFooter = OnPrintFooter;
        writer->OnEndOfSection = OnEndOfSection;
        writer->OnDecodeImage = OnDecodeImage;
        OverrideStatus(this, 1, statusForm_);
        writer->Execute();
        MacroData.Assign(writer->MacroData);
        Aborted = writer->Aborted();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TVzSystem::Print() {
    TVzRenderPrinter printer(nullptr);
    printer.OnDecodeImage = OnDecodeImage;
    printer.MacroData.Assign(MacroData);
    printer.OutputFileName = OutputFileName;
    PlayWithStatus(printer, SystemPrinter.StatusFormat, [&] {
        // A snapshot file takes precedence over a stream.
        if (!SystemFiler.FileName.empty())
            printer.RenderFile(SystemFiler.FileName);
        else
            printer.Render(SystemFiler.Stream);
    });
}

namespace {

std::string PageStatusText(std::string format, int page) {
    // Replaces each %p or %P with the page number, so "Page %p" at page 3 gives "Page 3". Other
    // codes, and a trailing %, are left as they are.
    for (std::size_t at = format.find('%'); at != std::string::npos && at + 1 < format.size();
         at = format.find('%', at + 1)) {
        const char code = format[at + 1];
        if (code == 'p' || code == 'P') format.replace(at, 2, std::to_string(page));
    }
    return format;
}

}  // namespace

// The output takes as long as the generation and is shown as it is: the
// pages go out with the status window saying which, the program's windows
// repainted on every page (a file dialog closed on the way leaves no
// picture of itself behind) and the busy cursor; the window's Cancel stops
// the output.
void TVzSystem::PlayWithStatus(TVPRender& renderer, const std::string& format, const std::function<void()>& play) {
    TWaitCursor wait;
    EnsureStatusHandler();
    // The flag is reset on every run; only a Cancel during this output makes the page callback
    // throw.
    outputAborted_ = false;
    OverrideStatus(this, 0, statusForm_);
    auto finish = [&] {
        // The page callback is removed, so the renderer cannot call it after this function
        // returns.
        renderer.OnPage = nullptr;
        OverrideStatus(this, 3, statusForm_);
    };
    try {
        OverrideStatus(this, 1, statusForm_);
        renderer.OnPage = [this, format](int page) {
            if (auto* status = dynamic_cast<TVpStatusForm*>(statusForm_))
                status->StatusLabel->SetCaption(PageStatusText(format, page));
            // Pumping messages on each page repaints windows and lets a Cancel click reach the
            // status window before the flag is checked.
            ProcessMessages();
            if (outputAborted_) throw EAbort(Trans("The output was stopped."));
        };
        play();
    } catch (const EAbort&) {
        finish();
        // A stop that was asked for ends the output quietly as aborted. Any other EAbort is
        // rethrown.
        if (!outputAborted_) throw;
        Aborted = true;
        return;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TVzSystem::RenderToFile() {
    // A status window left open by generation is closed before the file output opens its own.
    if (OverrideStatus && statusForm_) OverrideStatus(this, 3, statusForm_);
    std::unique_ptr<TStream> owned;
    TStream* stream = nullptr;
    switch (SystemFiler.StreamMode) {
        case smMemory: {
            auto copy = std::make_unique<TMemoryStream>();
            if (SystemFiler.Stream) {
                SystemFiler.Stream->SetPosition(0);
                // A memory snapshot is copied from its start, so the renderer reads its own
                // stream. Without a stream, the copy is empty.
                copy->CopyFrom(*SystemFiler.Stream, 0);
            }
            owned = std::move(copy);
            stream = owned.get();
            break;
        }
        case smUser:
            if (!SystemFiler.Stream) RaiseReportError(Trans("StreamMode is smUser but Stream is nil"));
            stream = SystemFiler.Stream;
            break;
        default:
            // File and temporary-file snapshots are reopened read-only.
            owned = std::make_unique<TFileStream>(SystemFiler.FileName, fmOpenRead | fmShareDenyWrite);
            stream = owned.get();
            break;
    }
    // Rendering starts from the start of the stream, whatever position the writer left.
    stream->SetPosition(0);
    PlayWithStatus(*fileRenderer_, Trans("Saving page %p"),
                   [&] { fileRenderer_->RenderToFile(stream, OutputFileName); });
}

void TVzSystem::Preview() {
    if (!OverridePreview)
        OverridePreview = [this](TVzSystem* s, TOverrideMode m, TForm*& f) { DefaultPreviewHandler(s, m, f); };
    TForm* form = nullptr;
    try {
        // Same four-mode order as setup: destroy always runs, even when an earlier mode throws.
        OverridePreview(this, 0, form);
        OverridePreview(this, 1, form);
        OverridePreview(this, 2, form);
    } catch (...) {
        OverridePreview(this, 3, form);
        throw;
    }
    OverridePreview(this, 3, form);
}

void TVzSystem::DefaultSetupHandler(TVzSystem*, TOverrideMode mode, TForm*& form) {
    switch (mode) {
        case 0: {
            auto* f = new TVPSetupForm(this);
            f->SetCaption(TitleSetup);
            f->ReportSystem = this;
            form = f;
            break;
        }
        case 1:
            // A cancelled setup dialog marks the run aborted, and RunReport then stops before
            // generation.
            if (form) Aborted = form->ShowModal() == mrCancel;
            break;
        case 3:
            delete form;
            form = nullptr;
            break;
        default:
            break;
    }
}

void TVzSystem::DefaultStatusHandler(TVzSystem*, TOverrideMode mode, TForm*& form) {
    // Without soShowStatus every mode does nothing, so no status window is ever created.
    if (!HasOption(soShowStatus)) return;
    // A replacement form of another type is skipped in modes 1 and 2 but still deleted in mode 3.
    auto* f = dynamic_cast<TVpStatusForm*>(form);
    switch (mode) {
        case 0:
            f = new TVpStatusForm(this);
            f->SetCaption(TitleStatus);
            f->ReportSystem = this;
            form = f;
            break;
        case 1:
            if (!f) break;
            // The label is attached to the writer only during generation, when writer_ is set.
            if (writer_) writer_->SetStatusLabel(f->StatusLabel);
            f->CancelButton->SetCaption(Trans("Cancel"));
            f->Show();
            break;
        case 2:
            if (!f || !HasOption(soWaitForOK)) break;
            f->CancelButton->SetCaption(Trans("Ok"));
            // With an OK modal result, the click sets FormClosed, which ends the loop below. The
            // loop also stops if the application terminates.
            f->CancelButton->SetModalResult(mrOk);
            f->FormClosed = false;
            while (!f->FormClosed && !Application->Terminated()) Application->HandleMessage();
            break;
        case 3:
            delete form;
            form = nullptr;
            break;
        default:
            break;
    }
}

void TVzSystem::DefaultPreviewHandler(TVzSystem*, TOverrideMode mode, TForm*& form) {
    auto* f = dynamic_cast<TVizePreviewForm*>(form);
    switch (mode) {
        case 0:
            f = new TVizePreviewForm(this);
            f->SetCaption(TitlePreview);
            f->SetBounds(f->Left(), f->Top(), SystemPreview.FormWidth, SystemPreview.FormHeight);
            f->SetWindowState(SystemPreview.FormState);
            f->ReportSystem = this;
            f->AfterPrint = OnAfterPreviewPrint;
            form = f;
            break;
        case 1: {
            if (!f) break;
            f->RenderPrinter()->MacroData.Assign(MacroData);
            f->RenderPrinter()->OnDecodeImage = OnDecodeImage;
            f->RenderPreview()->MacroData.Assign(MacroData);
            f->RenderPreview()->OnDecodeImage = OnDecodeImage;
            // Settings are applied before OnPreviewSetup, so the handler can override them.
            SystemPreview.InitPreview(*f->RenderPreview());
            if (OnPreviewSetup) OnPreviewSetup(f->RenderPreview());
            f->InputFileName = SystemFiler.FileName;
            f->InputStream = SystemFiler.Stream;
            f->Start();
            // A modal preview already blocks here; a non-modal one is waited for in mode 2.
            if (HasOption(soPreviewModal))
                f->ShowModal();
            else
                f->Show();
            break;
        }
        case 2:
            if (!f || HasOption(soPreviewModal)) break;
            while (f->Visible() && !Application->Terminated()) Application->HandleMessage();
            break;
        case 3:
            if (f && (SystemFiler.StreamMode == smFile || SystemFiler.StreamMode == smTempFile))
                f->RenderPreview()->FreeInputStream();
            delete form;
            form = nullptr;
            break;
        default:
            break;
    }
}
