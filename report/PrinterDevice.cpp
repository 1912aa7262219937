/*
 * Provides the page measures and printer access that reports are laid out and printed against.
 * TVPBaseDevice derives page sizes in device pixels from DPI and paper sizes. TVPRenderDevice
 * measures text with a 10-point Arial font on a small white image and counts as printing from
 * construction. TVpPrinterDevice wraps an installed printer: it lists printers once, opens a
 * driver for the selected one, and keeps editable settings (devMode_) apart from the settings last
 * applied (applied_), caching metrics, bins, papers and fonts until the printer or settings
 * change. A job runs BeginDoc or StartJob, then NewPage or ClosePage per page, then EndDoc or
 * AbortDoc; CheckPrinting and CheckNotPrinting raise when a call comes in the wrong state.
 */
#include "report/PrinterDevice.h"

#include <cmath>

#include <QFontDatabase>

#include "platform/core/MathUtils.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"
#include "report/FontMetrics.h"
#include "report/ReportNumbers.h"

namespace {


// Case-insensitive substring test, used to match partial printer, bin and paper names.
bool ContainsNoCase(const std::string& text, const std::string& part) {
    return AnsiUpperCase(text).find(AnsiUpperCase(part)) != std::string::npos;
}

// Function-local static holding the one shared printer device; GetPrinterDevice creates it and
// ResetPrinterDeviceForTesting drops it.
std::unique_ptr<TVpPrinterDevice>& GlobalDevice() {
    static std::unique_ptr<TVpPrinterDevice> device;
    return device;
}

}  // namespace

// ------------------------------------------------------------------ base

TVPBaseDevice::TVPBaseDevice() = default;
TVPBaseDevice::~TVPBaseDevice() = default;

// Letter size in device pixels: 8.5 by 11 inches times DPI, so 100 DPI gives 850 by 1100.
void TVPBaseDevice::InitPageSize() {
    PageWidth = RoundInt(GetXDPI() * 8.5);
    PageHeight = RoundInt(GetYDPI() * 11.0);
}

void TVPBaseDevice::SetBinNumber(int bin) {}

// The base device reads the bin from the shared printer device's settings, giving 0 without a
// printer or settings.
int TVPBaseDevice::GetBinNumber() {
    TVpPrinterDevice* device = GetPrinterDevice();
    TPrinterSettings* dm = device ? device->GetDevMode() : nullptr;
    return dm ? dm->DefaultSource : 0;
}

// Only records the name, with no check against real bins, so it always reports success.
bool TVPBaseDevice::SelectBin(const std::string& name, bool exact) {
    Bin = name;
    return true;
}

bool TVPBaseDevice::SelectPaper(const std::string& name, bool exact) {
    Paper = name;
    return true;
}

// Nonzero width and height are taken in units of which 254 make an inch: at 300 DPI a width of
// 2100 gives RoundInt(300 * 2100 / 254) = 2480. Otherwise the paper id is looked up in the paper
// table, whose sizes are in inches, and an unknown id falls back to 8.5 by 11.
bool TVPBaseDevice::SetPaperSize(int paperId, int width, int height) {
    if (width != 0 && height != 0) {
        PageWidth = RoundInt(GetXDPI() * width / 254.0);
        PageHeight = RoundInt(GetYDPI() * height / 254.0);
        return true;
    }
    const TPaperSizeRow* row = FindPaperSize(paperId);
    double w = row ? row->Width : 8.5;
    double h = row ? row->Height : 11.0;
    PageWidth = RoundInt(GetXDPI() * w);
    PageHeight = RoundInt(GetYDPI() * h);
    return true;
}

// --------------------------------------------------------------- render

TVPRenderDevice::TVPRenderDevice() : image_(10, 10, QImage::Format_RGB32) {
    EnsureGuiApplication();
    image_.fill(Qt::white);
    canvas_.SetSurface(&image_);
    canvas_.Font()->SetName("Arial");
    // A negative height selects the font by character height: 10 points at the Y DPI, so 100 DPI
    // gives RoundInt(13.89) = 14, stored as -14.
    canvas_.Font()->SetHeight(-RoundInt(GetYDPI() * 10 / 72.0));
    InitPageSize();
    Printing = true;
}

// Landscape swaps the stored portrait width and height; GetPageWidth does the same.
int TVPRenderDevice::GetPageHeight() { return Orientation == poLandScape ? PageWidth : PageHeight; }

int TVPRenderDevice::GetPageWidth() { return Orientation == poLandScape ? PageHeight : PageWidth; }

// Widths come from the font manager at the Y DPI, not from the canvas image.
int TVPRenderDevice::TextWidth(const std::string& text) {
    return FontManager().TextWidth(*canvas_.Font(), GetYDPI(), text);
}

// -------------------------------------------------------------- printer

TVpPrinterDevice::TVpPrinterDevice() : measureImage_(10, 10, QImage::Format_RGB32) {
    measureImage_.fill(Qt::white);
    // For this class GetXDPI and GetYDPI go through Metrics, so the default page size already uses
    // the selected printer's resolution.
    InitPageSize();
}

// A job still open at destruction is aborted; any exception from the abort is swallowed because a
// destructor must not throw.
TVpPrinterDevice::~TVpPrinterDevice() {
    if (job_) {
        try {
            job_->Abort();
        } catch (...) {
        }
    }
}

void TVpPrinterDevice::CheckPrinting() {
    if (!Printing) RaiseReportError(Trans("Invalid method call.  Device is not printing."));
}

void TVpPrinterDevice::CheckNotPrinting() {
    if (Printing) RaiseReportError(Trans("Invalid method call.  Device already printing."));
}

// printers_ is filled once and reused afterwards; only device names are known, driver and output
// names stay empty.
void TVpPrinterDevice::LoadPrinters() {
    if (printers_) return;
    std::vector<TVPDeviceItem> list;
    const TStringList& names = Printer()->Printers();
    for (int i = 0; i < names.Count(); ++i) list.push_back({names[i], "", ""});
    printers_ = std::move(list);
}

const std::vector<TVPDeviceItem>* TVpPrinterDevice::GetPrinters() {
    LoadPrinters();
    return &*printers_;
}

// Drops everything tied to the current printer. With KeepDevMode set, the edited settings survive,
// which SetPrinterIndex needs when the setup dialog hands back settings for a newly chosen
// printer.
void TVpPrinterDevice::ReleasePrinter() {
    SetContextKind(0);
    if (!KeepDevMode) devMode_.reset();
    driver_.reset();
    metrics_.reset();
    bins_.reset();
    papers_.reset();
    fonts_.reset();
    deviceName_.clear();
    driverName_.clear();
    port_.clear();
}

void TVpPrinterDevice::SetPrinterIndex(int index) {
    CheckNotPrinting();
    noPrinter_ = false;
    LoadPrinters();
    int count = int(printers_->size());
    // The current index or one past the list is ignored. A negative index means the system default
    // printer, matched by name, else the last printer listed; with an empty list that is -1 and
    // the next check returns without selecting anything.
    if (index == printerIndex_ || index >= count) return;
    if (index < 0) {
        index = count - 1;
        int def = Printer()->DefaultPrinterIndex();
        if (def >= 0 && def < count) {
            std::string name = Printer()->Printers()[def];
            for (int i = 0; i < count; ++i)
                if (SameText((*printers_)[i].DeviceName, name)) {
                    index = i;
                    break;
                }
        }
    }
    if (index < 0) return;
    ReleasePrinter();
    printerIndex_ = index;
    const TVPDeviceItem& item = (*printers_)[index];
    deviceName_ = item.DeviceName;
    driverName_ = item.DriverName;
    port_ = item.OutputName;
    // The driver is opened by device name; when none opens, the settings are dropped below even if
    // they were kept.
    driver_ = OpenPrinterDriver(deviceName_);
    if (!KeepDevMode) {
        DevModeChanged = false;
        if (driver_) devMode_ = driver_->DefaultSettings();
    }
    if (!driver_) devMode_.reset();
    // applied_ copies the settings at once, so metrics reflect the new printer straight away;
    // KeepDevMode then clears, lasting one selection only.
    if (devMode_) applied_ = *devMode_;
    KeepDevMode = false;
}

int TVpPrinterDevice::GetPrinterIndex() {
    // The first query selects the default printer.
    if (printerIndex_ < 0) SetPrinterIndex(-1);
    return printerIndex_;
}

bool TVpPrinterDevice::SelectPrinter(const std::string& name, bool exact) {
    CheckNotPrinting();
    LoadPrinters();
    // A non-exact request, or a name containing " on ", matches case-insensitively as a substring
    // of "device on output"; otherwise the device name must match exactly.
    bool partial = !exact || name.find(" on ") != std::string::npos;
    for (int i = 0; i < int(printers_->size()); ++i) {
        const TVPDeviceItem& item = (*printers_)[i];
        bool match = partial ? ContainsNoCase(item.DeviceName + " on " + item.OutputName, name) : item.DeviceName == name;
        if (match) {
            // Reselecting the current printer makes SetPrinterIndex return early, so the dialog's
            // settings are applied here and cached metrics are dropped instead.
            if (i == printerIndex_ && KeepDevMode) {
                // The same printer keeps the settings the dialog returned.
                KeepDevMode = false;
                if (devMode_) applied_ = *devMode_;
                metrics_.reset();
            }
            SetPrinterIndex(i);
            return true;
        }
    }
    return false;
}

// noPrinter_ latches true once no usable printer is found, until SetPrinterIndex clears it;
// calling GetPrinterIndex may select the default printer as a side effect.
bool TVpPrinterDevice::NoPrinters() {
    if (noPrinter_) return true;
    LoadPrinters();
    if (!printers_->empty() && GetPrinterIndex() >= 0 && driver_) return false;
    noPrinter_ = true;
    return true;
}

TPrinterSettings* TVpPrinterDevice::GetDevMode() {
    if (NoPrinters()) return nullptr;
    return devMode_ ? &*devMode_ : nullptr;
}

void TVpPrinterDevice::SetContextKind(int kind) {
    // Kind 0 always clears; kind 1 never replaces kind 2, which StartJob sets; nonzero kinds need
    // a usable printer.
    if (kind == contextKind_ || (contextKind_ == 2 && kind == 1)) return;
    if (kind == 0) {
        contextKind_ = 0;
        return;
    }
    if (NoPrinters()) return;
    contextKind_ = kind;
}

void TVpPrinterDevice::ResetDevice(bool force) {
    // Outside a job a context made now would carry the changed settings.
    if (force || (contextKind_ != 2 && DevModeChanged)) {
        DevModeChanged = false;
        if (devMode_) applied_ = *devMode_;
        metrics_.reset();
    }
}

const TPageMetrics& TVpPrinterDevice::Metrics() {
    // Cached. Without a printer a default TPageMetrics is stored, and the DPI getters then fall
    // back to 100.
    if (!metrics_) {
        TPageMetrics m;
        if (!NoPrinters() && driver_) m = driver_->Metrics(applied_);
        metrics_ = m;
    }
    return *metrics_;
}

TCanvas* TVpPrinterDevice::GetCanvas() {
    // Created lazily on the measuring image; StartPage later points it at the job's page surface
    // and EndPage points it back.
    if (!canvas_) {
        EnsureGuiApplication();
        canvas_ = std::make_unique<TCanvas>(&measureImage_);
        canvas_->Font()->SetName("Arial");
        canvas_->Font()->SetHeight(-RoundInt(GetYDPI() * 10 / 72.0));
    }
    return canvas_.get();
}

int TVpPrinterDevice::GetXDPI() {
    int dpi = Metrics().XDPI;
    return dpi > 0 ? dpi : 100;
}

int TVpPrinterDevice::GetYDPI() {
    int dpi = Metrics().YDPI;
    return dpi > 0 ? dpi : 100;
}

// Unprintable margins: the offsets give left and top, and the rest of the physical size gives
// right and bottom, e.g. physical width 2550, offset 50 and printable width 2450 give Right 50.
TRect TVpPrinterDevice::GetWaste() {
    const TPageMetrics& m = Metrics();
    TRect r;
    r.Left = m.OffsetX;
    r.Top = m.OffsetY;
    r.Right = m.PhysicalWidth - m.OffsetX - m.PrintableWidth;
    r.Bottom = m.PhysicalHeight - m.OffsetY - m.PrintableHeight;
    return r;
}

int TVpPrinterDevice::GetPageHeight() {
    // Pending settings are applied first (outside a job), so the size matches them.
    ResetDevice(false);
    return Metrics().PrintableHeight;
}

int TVpPrinterDevice::GetPageWidth() {
    ResetDevice(false);
    return Metrics().PrintableWidth;
}

int TVpPrinterDevice::TextWidth(const std::string& text) {
    return std::max(1, GetCanvas()->TextWidth(text));
}

// Sets the bin in the shared device's settings and marks them changed; nothing happens without
// settings.
void TVpPrinterDevice::SetBinNumber(int bin) {
    TVpPrinterDevice* device = GetPrinterDevice();
    TPrinterSettings* dm = device ? device->GetDevMode() : nullptr;
    if (!dm) return;
    dm->DefaultSource = bin;
    dm->Fields |= DM_DEFAULTSOURCE;
    device->DevModeChanged = true;
}

const std::vector<TPrinterBin>* TVpPrinterDevice::GetBins() {
    // Bins and papers are cached per printer; without a driver the list is empty.
    if (!bins_) bins_ = (!NoPrinters() && driver_) ? driver_->Bins() : std::vector<TPrinterBin>{};
    return &*bins_;
}

const std::vector<TPrinterPaper>* TVpPrinterDevice::GetPapers() {
    if (!papers_) papers_ = (!NoPrinters() && driver_) ? driver_->Papers() : std::vector<TPrinterPaper>{};
    return &*papers_;
}

// Fonts come from the system font database, not the driver; the list is empty when there is no
// printer.
const std::vector<std::string>* TVpPrinterDevice::GetFonts() {
    if (!fonts_) {
        std::vector<std::string> list;
        if (!NoPrinters()) {
            EnsureGuiApplication();
            for (const QString& family : QFontDatabase::families()) list.push_back(family.toStdString());
        }
        fonts_ = std::move(list);
    }
    return &*fonts_;
}

TOrientation TVpPrinterDevice::GetOrientation() {
    TPrinterSettings* dm = GetDevMode();
    // Settings store orientation one above the TOrientation value; without settings the first
    // enumerator is returned.
    return dm ? TOrientation(dm->Orientation - 1) : TOrientation(0);
}

void TVpPrinterDevice::SetOrientation(TOrientation value) {
    TPrinterSettings* dm = GetDevMode();
    // poDefault leaves the settings alone, and only a real change marks DevModeChanged.
    if (!dm || value == poDefault) return;
    if (dm->Orientation != int(value) + 1) {
        dm->Orientation = int(value) + 1;
        dm->Fields |= DM_ORIENTATION;
        DevModeChanged = true;
    }
}

int TVpPrinterDevice::GetMaxCopies() { return (!NoPrinters() && driver_) ? std::max(1, driver_->MaxCopies()) : 1; }

void TVpPrinterDevice::SetCopies(int value) {
    CheckNotPrinting();
    TPrinterSettings* dm = GetDevMode();
    // Counts below 1 or above the driver's maximum are ignored without an error.
    if (!dm || value < 1 || value > GetMaxCopies()) return;
    if (dm->Copies != value) {
        dm->Copies = value;
        dm->Fields |= DM_COPIES;
        DevModeChanged = true;
    }
}

int TVpPrinterDevice::GetCopies() {
    TPrinterSettings* dm = GetDevMode();
    // A stored 0 reads as one copy.
    return (dm && dm->Copies != 0) ? dm->Copies : 1;
}

void TVpPrinterDevice::SetDuplex(TDuplex value) {
    CheckNotPrinting();
    TPrinterSettings* dm = GetDevMode();
    if (!dm || !SupportsDuplex()) return;
    if (dm->Duplex != int(value) + 1) {
        dm->Duplex = int(value) + 1;
        dm->Fields |= DM_DUPLEX;
        DevModeChanged = true;
    }
}

TDuplex TVpPrinterDevice::GetDuplex() {
    TPrinterSettings* dm = GetDevMode();
    // Stored values 1 to 3 map to TDuplex 0 to 2; anything else reads as simplex.
    return (dm && dm->Duplex >= 1 && dm->Duplex <= 3) ? TDuplex(dm->Duplex - 1) : dupSimplex;
}

void TVpPrinterDevice::SetCollate(bool value) {
    CheckNotPrinting();
    TPrinterSettings* dm = GetDevMode();
    if (!dm || !SupportsCollate()) return;
    int v = value ? 1 : 0;
    if (dm->Collate != v) {
        dm->Collate = v;
        dm->Fields |= DM_COLLATE;
        DevModeChanged = true;
    }
}

bool TVpPrinterDevice::GetCollate() {
    TPrinterSettings* dm = GetDevMode();
    return dm && dm->Collate == 1;
}

// The first matching bin wins. The field flag is also set when the number already matched but the
// flag was off.
bool TVpPrinterDevice::SelectBin(const std::string& name, bool exact) {
    const std::vector<TPrinterBin>* bins = GetBins();
    for (const TPrinterBin& bin : *bins) {
        if (exact ? bin.Name == name : ContainsNoCase(bin.Name, name)) {
            TPrinterSettings* dm = GetDevMode();
            if (!dm) return false;
            if (dm->DefaultSource != bin.Number || !(dm->Fields & DM_DEFAULTSOURCE)) {
                dm->DefaultSource = bin.Number;
                dm->Fields |= DM_DEFAULTSOURCE;
                DevModeChanged = true;
            }
            return true;
        }
    }
    return false;
}

bool TVpPrinterDevice::SelectPaper(const std::string& name, bool exact) {
    CheckNotPrinting();
    const std::vector<TPrinterPaper>* papers = GetPapers();
    for (const TPrinterPaper& paper : *papers) {
        if (exact ? paper.Name == name : ContainsNoCase(paper.Name, name)) {
            TPrinterSettings* dm = GetDevMode();
            if (!dm) return false;
            // A paper without a paper id is kept by its size and name.
            if (!IsPaper(*dm, paper)) {
                SetPaper(*dm, paper);
                DevModeChanged = true;
            }
            return true;
        }
    }
    return false;
}

// A zero height limit copies the width limit; without driver extents both ranges are 1 to 32767.
void TVpPrinterDevice::GetPaperExtents(TPoint& minSize, TPoint& maxSize) {
    TSize mn, mx;
    if (!NoPrinters() && driver_ && driver_->PaperExtents(mn, mx)) {
        minSize = TPoint(mn.cx, mn.cy != 0 ? mn.cy : mn.cx);
        maxSize = TPoint(mx.cx, mx.cy != 0 ? mx.cy : mx.cx);
    } else {
        minSize = TPoint(1, 1);
        maxSize = TPoint(32767, 32767);
    }
}

bool TVpPrinterDevice::SetPaperSize(int paperId, int width, int height) {
    CheckNotPrinting();
    TPrinterSettings* dm = GetDevMode();
    if (!dm) return false;
    // Zero width or height selects a listed standard paper by id; otherwise a user size is checked
    // against the driver's extents. The same user size already set returns true without marking a
    // change.
    if (width == 0 || height == 0) {
        if (!SupportsPaper(paperId)) return false;
        dm->PaperSize = paperId;
        dm->PaperWidth = 0;
        dm->PaperLength = 0;
        dm->PaperName.clear();
    } else {
        if (dm->PaperSize == DMPAPER_USER && dm->PaperWidth == width && dm->PaperLength == height) return true;
        TPoint mn, mx;
        GetPaperExtents(mn, mx);
        if (width < mn.X || width > mx.X || height < mn.Y || height > mx.Y) return false;
        dm->PaperSize = DMPAPER_USER;
        dm->PaperWidth = width;
        dm->PaperLength = height;
        dm->PaperName.clear();  // another size than the paper named
    }
    dm->Fields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    DevModeChanged = true;
    return true;
}

// Support needs the field flag in the settings and, for bins and papers, the value in the driver's
// list.
bool TVpPrinterDevice::SupportsBin(int number) {
    TPrinterSettings* dm = GetDevMode();
    if (!dm || !(dm->Fields & DM_DEFAULTSOURCE)) return false;
    for (const TPrinterBin& bin : *GetBins())
        if (bin.Number == number) return true;
    return false;
}

bool TVpPrinterDevice::SupportsPaper(int id) {
    TPrinterSettings* dm = GetDevMode();
    if (!dm || !(dm->Fields & DM_PAPERSIZE)) return false;
    for (const TPrinterPaper& paper : *GetPapers())
        if (paper.Id == id) return true;
    return false;
}

bool TVpPrinterDevice::SupportsOrientation() {
    TPrinterSettings* dm = GetDevMode();
    return dm && (dm->Fields & DM_ORIENTATION);
}

bool TVpPrinterDevice::SupportsDuplex() {
    TPrinterSettings* dm = GetDevMode();
    return dm && (dm->Fields & DM_DUPLEX);
}

bool TVpPrinterDevice::SupportsCollate() {
    TPrinterSettings* dm = GetDevMode();
    return dm && (dm->Fields & DM_COLLATE);
}

void TVpPrinterDevice::SetOutputName(const std::string& name) {
    CheckNotPrinting();
    outputName_ = name;
}

void TVpPrinterDevice::SendPassThrough(const std::string& data) {
    if (job_) job_->PassThrough(data);
}

// Without a job nothing happens; the canvas draws onto the job's page surface made with the
// applied settings.
void TVpPrinterDevice::StartPage() {
    if (!job_) return;
    TCanvas* page = job_->StartPage(applied_);
    GetCanvas()->SetSurface(page->Surface());
}

void TVpPrinterDevice::EndPage() {
    // The canvas goes back to the measuring image before the page ends, so it never points at a
    // finished page.
    GetCanvas()->SetSurface(&measureImage_);
    if (job_) job_->EndPage();
}

// Pending settings are applied before the job so it starts with them; context kind 2 then blocks
// ordinary resets until EndDoc. It raises when there is no usable printer.
void TVpPrinterDevice::StartJob() {
    CheckNotPrinting();
    ResetDevice(false);
    if (NoPrinters() || !driver_) RaiseReportError(Trans("No printers are installed or the printer cannot be used."));
    SetContextKind(2);
    job_ = driver_->StartJob(Title, outputName_, applied_);
    Printing = true;
    Aborted = false;
    PageStarted = false;
}

// BeginDoc also opens the first page; StartJob alone leaves PageStarted false, so the caller opens
// pages with ClosePage(true).
void TVpPrinterDevice::BeginDoc() {
    StartJob();
    StartPage();
    PageStarted = true;
}

void TVpPrinterDevice::EndDoc() {
    CheckPrinting();
    // The device is ready for the next job also when this one fails to
    // reach the printer.
    std::unique_ptr<TPrintJob> job = std::move(job_);
    // The flags are copied because the state is cleared before the job is closed.
    bool aborted = Aborted, pageStarted = PageStarted;
    GetCanvas()->SetSurface(&measureImage_);
    PageStarted = false;
    SetContextKind(0);
    Printing = false;
    Aborted = false;
    outputName_.clear();
    if (job && pageStarted) job->EndPage();
    if (job && !aborted) job->EndDoc();
}

void TVpPrinterDevice::AbortDoc() {
    CheckPrinting();
    // job_ is reset before EndDoc runs, so EndDoc only clears state and never ends a page or the
    // document of the aborted job.
    if (job_) job_->Abort();
    job_.reset();
    PageStarted = false;
    GetCanvas()->SetSurface(&measureImage_);
    Aborted = true;
    EndDoc();
}

void TVpPrinterDevice::NewPage() {
    CheckPrinting();
    EndPage();
    // Settings changed during the job are applied with force, since kind 2 blocks the normal
    // reset.
    if (DevModeChanged) ResetDevice(true);
    StartPage();
    PageStarted = true;
}

// ClosePage(false) ends the open page without starting another; PageStarted records whether one is
// open.
void TVpPrinterDevice::ClosePage(bool startNext) {
    CheckPrinting();
    if (PageStarted) EndPage();
    if (DevModeChanged) ResetDevice(true);
    if (startNext) StartPage();
    PageStarted = startNext;
}

bool TVpPrinterDevice::PrinterSetupDialog() {
    SetContextKind(1);
    // The dialog opens on this device's printer and settings, and gives
    // back everything chosen there (for the printer chosen there).
    if (!deviceName_.empty()) Printer()->SelectPrinter(deviceName_);
    TPrinterSetupDialog dialog(nullptr);
    if (devMode_)
        dialog.Settings = *devMode_;
    else if (driver_)
        dialog.Settings = driver_->DefaultSettings();
    bool ok = dialog.Execute();
    if (ok) {
        devMode_ = dialog.Settings;
        // KeepDevMode makes SelectPrinter keep the dialog's settings instead of loading driver
        // defaults, whether or not the chosen printer differs.
        KeepDevMode = true;
        SelectPrinter(Printer()->PrinterName(), true);
        KeepDevMode = false;
    }
    // Marked changed even on cancel, so the next ResetDevice reapplies devMode_.
    DevModeChanged = true;
    return ok;
}

TVpPrinterDevice* GetPrinterDevice() {
    // Created on first use and kept until ResetPrinterDeviceForTesting or program end.
    auto& device = GlobalDevice();
    if (!device) device = std::make_unique<TVpPrinterDevice>();
    return device.get();
}

void ResetPrinterDeviceForTesting() { GlobalDevice().reset(); }
