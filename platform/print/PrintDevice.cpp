#include "platform/print/PrintDevice.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/core/FileUtils.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Prompts.h"
#include "platform/print/CupsQueue.h"

namespace {

std::function<std::unique_ptr<TPrinterDriver>(const std::string&)>& Factory() {
    static std::function<std::unique_ptr<TPrinterDriver>(const std::string&)> f;
    return f;
}

// Paper size in tenths of a millimetre, landscape swapping the sides.
TSize PaperTenths(const TPrinterSettings& s, const std::vector<TPrinterPaper>& papers) {
    TSize size(2159, 2794);
    if (s.PaperSize == DMPAPER_USER && s.PaperWidth > 0 && s.PaperLength > 0) {
        size = TSize(s.PaperWidth, s.PaperLength);
    } else {
        for (const auto& p : papers)
            if (p.Id == s.PaperSize) size = TSize(p.Width, p.Length);
    }
    if (s.Orientation == DMORIENT_LANDSCAPE) std::swap(size.cx, size.cy);
    return size;
}

int TenthsToPixels(int tenths, int dpi) { return int(std::lround(tenths / 254.0 * dpi)); }

// One paper of a printer's list.
TPrinterPaper PaperOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    TPrinterPaper paper;
    paper.Id = size.windowsId();
    paper.Name = size.name().toStdString();
    paper.Width = int(std::lround(mm.width() * 10));
    paper.Length = int(std::lround(mm.height() * 10));
    paper.Key = size.key().toStdString();
    return paper;
}

// ------------------------------------------------------------ recording

class TRecordingJob : public TPrintJob {
public:
    TRecordingJob(TRecordingPrinterDriver* driver, size_t index) : driver_(driver), index_(index) {}
    TCanvas* StartPage(const TPrinterSettings& settings) override {
        TPageMetrics m = driver_->Metrics(settings);
        TRecordedPage page;
        page.Settings = settings;
        page.Image = QImage(std::max(1, m.PrintableWidth), std::max(1, m.PrintableHeight), QImage::Format_RGB32);
        page.Image.fill(Qt::white);
        Job().Pages.push_back(std::move(page));
        canvas_ = std::make_unique<TCanvas>(&Job().Pages.back().Image);
        return canvas_.get();
    }
    void EndPage() override { canvas_.reset(); }
    void EndDoc() override {
        canvas_.reset();
        Job().Ended = true;
    }
    void Abort() override {
        canvas_.reset();
        Job().Aborted = true;
    }
    void PassThrough(const std::string& data) override { Job().PassThrough.push_back(data); }

private:
    TRecordedJob& Job() { return RecordedPrintJobs().at(index_); }
    TRecordingPrinterDriver* driver_;
    size_t index_;
    std::unique_ptr<TCanvas> canvas_;
};

// ------------------------------------------------------------------- Qt

QPageLayout LayoutFor(const TPrinterSettings& s) {
    QPageSize size;
    if (s.PaperSize == DMPAPER_USER && s.PaperWidth > 0 && s.PaperLength > 0)
        size = QPageSize(QSizeF(s.PaperWidth / 10.0, s.PaperLength / 10.0), QPageSize::Millimeter,
                         QString::fromStdString(s.PaperName));
    else
        size = QPageSize(QPageSize::id(s.PaperSize));
    if (!size.isValid()) size = QPageSize(QPageSize::Letter);
    return QPageLayout(size, s.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void ApplySettings(QPrinter& p, const TPrinterSettings& s) {
    QPageLayout layout = LayoutFor(s);
    p.setPageSize(layout.pageSize());
    p.setPageOrientation(layout.orientation());
    p.setCopyCount(std::max(1, s.Copies));
    p.setCollateCopies(s.Collate == 1);
    p.setDuplex(s.Duplex == 2 ? QPrinter::DuplexLongSide
                : s.Duplex == 3 ? QPrinter::DuplexShortSide
                                : QPrinter::DuplexNone);
}

// The smallest rectangle holding every pixel that is not white. Most rows
// of a printed page are white: each row is first tested whole, several
// pixels at a time, and only a row with ink is searched for its ends.
QRect InkBounds(const QImage& image) {
    const int width = image.width(), height = image.height();
    int left = width, right = -1, top = -1, bottom = -1;
    auto white = [](QRgb px) { return (px & 0xFFFFFFu) == 0xFFFFFFu; };
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
#if defined(__SSE2__)
        const __m128i ones = _mm_set1_epi32(-1);
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)),
                                           _mm_andnot_si128(colour, ones));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, ones)) != 0xFFFF) break;
        }
#endif
        while (x < width && white(line[x])) ++x;
        if (x == width) continue;
        int last = width - 1;
        while (white(line[last])) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Pages are drawn on an image at this resolution (text goes to the printer
// as text): at a printer's full resolution a page image would take hundreds
// of megabytes.
constexpr int kRasterDpi = 300;

// Hands a finished document to the print system: the settings of its
// first page, the raw printer data of the job, and whether any page was
// printed.
using TJobFinish = std::function<void(const TPrinterSettings&, const std::vector<std::string>&, bool)>;
// The page layout (paper, orientation, unprintable borders) of settings.
using TJobLayout = std::function<QPageLayout(const TPrinterSettings&)>;

// Whether a PDF file the print system's writer made is whole: that writer
// says nothing of a failed write, so a full disk would leave a cut file
// behind a job that looked printed. Whole means the cross-reference table
// the end of the file points to is there and each object it lists starts
// where it says; a file of another kind only needs to have bytes.
bool WholePrintFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.compare(0, 5, "%PDF-") != 0) return !data.empty();
    std::size_t end = data.find_last_not_of(" \r\n");
    if (end == std::string::npos || end < 5 || data.compare(end - 4, 5, "%%EOF") != 0) return false;
    const std::size_t start = data.rfind("startxref");
    if (start == std::string::npos) return false;
    const unsigned long long table = std::strtoull(data.c_str() + start + 9, nullptr, 10);
    if (table >= data.size() || data.compare(table, 4, "xref") != 0) return false;
    // Subsections "first count", then count entries "offset generation n|f".
    const char* at = data.c_str() + table + 4;
    const char* const stop = data.c_str() + start;
    while (at < stop) {
        char* next = nullptr;
        const long long first = std::strtoll(at, &next, 10);
        if (next == at) break;  // "trailer"
        const long long count = std::strtoll(next, &next, 10);
        if (first < 0 || count < 0 || next >= stop) return false;
        at = next;
        for (long long i = 0; i < count; ++i) {
            const unsigned long long offset = std::strtoull(at, &next, 10);
            std::strtoul(next, &next, 10);
            while (next < stop && *next == ' ') ++next;
            if (next >= stop || (*next != 'n' && *next != 'f')) return false;
            if (*next == 'n') {
                const std::string head = std::to_string(first + i) + " ";
                if (offset >= data.size() || data.compare(offset, head.size(), head) != 0) return false;
            }
            at = next + 1;
        }
    }
    return true;
}

// Whether the disk of a file has not a block left for this process (the
// blocks kept for the administrator count for root).
bool NoRoomLeft(const std::string& path) {
    struct statvfs disk;
    const std::string folder = ExtractFileDir(path);
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) != 0) return false;
    return (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0;
}

// Why a print file came out cut: the disk ran full, or it could not be
// written for a reason the writer did not say.
int WhyPrintFileCut(const std::string& path) {
    struct statvfs disk;
    const std::string folder = ExtractFileDir(path);
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < 64 * 1024)
        return ENOSPC;
    return EIO;
}

class TQtJob : public TPrintJob {
public:
    TQtJob(std::unique_ptr<QPrinter> printer, const TPrinterSettings& settings, TJobLayout layout = {},
           TJobFinish finish = {}, std::string tempFile = {})
        : printer_(std::move(printer)), settings_(settings), layout_(std::move(layout)), finish_(std::move(finish)),
          tempFile_(std::move(tempFile)) {}
    // A job that prints into a file: the printer writes beside it, and the
    // whole file replaces it at the end of the job.
    TQtJob(std::unique_ptr<QPrinter> printer, const TPrinterSettings& settings, TJobLayout layout,
           std::unique_ptr<TReplacingFileStream> file)
        : printer_(std::move(printer)), settings_(settings), layout_(std::move(layout)), file_(std::move(file)) {}
    ~TQtJob() override {
        if (painter_.isActive()) painter_.end();
        if (!tempFile_.empty()) std::remove(tempFile_.c_str());
    }
    TCanvas* StartPage(const TPrinterSettings& settings) override {
        if (!started_) {
            first_ = settings;
            ApplySettings(*printer_, settings);
            if (layout_) printer_->setPageLayout(layout_(settings));
            if (finish_) printer_->setCopyCount(1);  // the print system makes the copies
            if (!painter_.begin(printer_.get())) throw EPrinter("The printer could not start the print job");
            started_ = true;
        } else {
            if (!(settings == settings_)) printer_->setPageLayout(layout_ ? layout_(settings) : LayoutFor(settings));
            printer_->newPage();
            // The page before has gone to the file now; a file whose disk
            // has no room left cannot be finished, so the job stops here
            // rather than after drawing every page that is left.
            if (file_) StopOnFullDisk();
        }
        settings_ = settings;
        QRect r = printer_->pageLayout().paintRectPixels(printer_->resolution());
        const QSize size(std::max(1, r.width()), std::max(1, r.height()));
        // The image of the last page serves again: its drawing was made
        // white at the end of that page. A new one is made only for
        // another size (at 300 dpi a page image is tens of megabytes).
        if (image_.size() != size) {
            image_ = QImage(size, QImage::Format_RGB32);
            image_.fill(Qt::white);
        }
        canvas_ = std::make_unique<TCanvas>(&image_);
        return canvas_.get();
    }
    // The page's drawing goes first as one picture, then its texts as text,
    // so readers of the printed file find them.
    void EndPage() override {
        if (canvas_) {
            // Only the part that holds drawing goes to the printer, handed
            // over as an image of its own over the page's pixels (not a
            // copy); then only that part is made white for the next page.
            const QRect used = InkBounds(std::as_const(image_));
            if (!used.isEmpty()) {
                const QImage part(std::as_const(image_).constScanLine(used.top()) + used.left() * 4, used.width(),
                                  used.height(), image_.bytesPerLine(), QImage::Format_RGB32);
                painter_.drawImage(used.topLeft(), part);
                for (int y = used.top(); y <= used.bottom(); ++y) {
                    QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
                    std::fill(line + used.left(), line + used.right() + 1, QRgb(0xFFFFFFFFu));
                }
            }
        }
        for (const TPrintText& t : texts_) {
            painter_.save();
            painter_.setFont(t.Font);
            painter_.setPen(t.Color);
            painter_.translate(t.X, t.Y);
            if (t.Angle != 0) painter_.rotate(-t.Angle);
            painter_.drawText(QPoint(t.Offset, 0), t.Text);
            painter_.restore();
        }
        texts_.clear();
        canvas_.reset();
    }
    bool DrawText(const TPrintText& text) override {
        if (!canvas_) return false;
        texts_.push_back(text);
        return true;
    }
    void EndDoc() override {
        if (canvas_) EndPage();
        if (painter_.isActive()) painter_.end();
        if (file_) PutFileInPlace();
        if (finish_) {
            TJobFinish finish = std::move(finish_);
            finish_ = nullptr;
            finish(started_ ? first_ : settings_, raw_, started_);
        }
    }
    void Abort() override {
        canvas_.reset();
        finish_ = nullptr;
        printer_->abort();
        if (painter_.isActive()) painter_.end();
        file_.reset();  // an older file of the name stays as it was
    }
    // Raw data is kept for a job of its own when the document is handed
    // to the print system; a file has no place for it.
    void PassThrough(const std::string& data) override {
        if (finish_) raw_.push_back(data);
    }

private:
    // Qt's writer says nothing of a failed write, but it never fails for
    // want of room on a disk that has some left.
    void StopOnFullDisk() {
        if (file_->WritesInPlace() || !NoRoomLeft(file_->WritePath())) return;
        throw EFileWriteError(CannotWriteFileMessage(file_->FileName(), ENOSPC, file_->TargetExisted()), ENOSPC);
    }

    // The printed file replaces the older one only when whole; a job that
    // printed no page leaves it as it was.
    void PutFileInPlace() {
        std::unique_ptr<TReplacingFileStream> file = std::move(file_);
        if (!started_ || file->WritesInPlace()) return;
        if (!WholePrintFile(file->WritePath())) {
            const int error = WhyPrintFileCut(file->WritePath());
            const std::string message = CannotWriteFileMessage(file->FileName(), error, file->TargetExisted());
            file.reset();
            throw EFileWriteError(message, error);
        }
        file->Commit();
    }

    std::unique_ptr<QPrinter> printer_;
    TPrinterSettings settings_;
    QPainter painter_;
    QImage image_;
    std::vector<TPrintText> texts_;
    std::unique_ptr<TCanvas> canvas_;
    bool started_ = false;
    TPrinterSettings first_;
    TJobLayout layout_;
    TJobFinish finish_;
    std::vector<std::string> raw_;
    std::string tempFile_;
    std::unique_ptr<TReplacingFileStream> file_;
};

// Qt's PDF writer for a job's pages, into the file given.
std::unique_ptr<QPrinter> PdfWriter(const std::string& title, const std::string& file, const TPrinterSettings& s) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setResolution(kRasterDpi);
    p->setDocName(QString::fromStdString(title));
    p->setOutputFileName(QString::fromStdString(file));
    ApplySettings(*p, s);
    return p;
}

// A new empty file for a job's document; its path.
std::string NewJobFile() {
    std::string path = (std::filesystem::temp_directory_path() / "print-job-XXXXXX.pdf").string();
    int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) throw EPrinter("No temporary file for the print job: " + std::string(std::strerror(errno)));
    ::close(fd);
    return path;
}

// The print system's name of a paper: the queue's own name of the paper
// chosen from its list, else a standard or custom size name.
std::string MediaName(const TPrinterSettings& s, const std::vector<TPrinterPaper>& papers) {
    for (const TPrinterPaper& paper : papers)
        if (!paper.Key.empty() && IsPaper(s, paper)) return paper.Key;
    if (s.PaperSize == DMPAPER_USER && s.PaperWidth > 0 && s.PaperLength > 0)
        return "Custom." + QString::number(s.PaperWidth / 10.0).toStdString() + "x" +
               QString::number(s.PaperLength / 10.0).toStdString() + "mm";
    QPageSize size(QPageSize::id(s.PaperSize));
    return size.isValid() ? size.key().toStdString() : std::string();
}

class TQtPrinterDriver : public TPrinterDriver {
public:
    explicit TQtPrinterDriver(QPrinterInfo info) : info_(std::move(info)), queue_(ReadCupsQueue(Name())) {}
    std::string Name() const override { return info_.printerName().toStdString(); }
    TPrinterSettings DefaultSettings() override {
        TPrinterSettings s;
        s.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE;
        if (queue_.TwoSided || info_.supportedDuplexModes().size() > 1) s.Fields |= DM_DUPLEX;
        if (!queue_.Sources.empty()) s.Fields |= DM_DEFAULTSOURCE;
        s.DefaultSource = queue_.DefaultSource;
        const QPageSize paper = info_.defaultPageSize();
        if (paper.isValid())
            SetPaper(s, PaperOf(paper));
        else
            s.PaperSize = DMPAPER_LETTER;
        s.Duplex = DMDUP_SIMPLEX;
        return s;
    }
    TPageMetrics Metrics(const TPrinterSettings& s) override {
        QPrinter p(info_, QPrinter::HighResolution);
        p.setResolution(kRasterDpi);
        ApplySettings(p, s);
        int dpi = p.resolution();
        TPageMetrics m;
        m.XDPI = m.YDPI = dpi;
        QRect full = p.pageLayout().fullRectPixels(dpi);
        QRect paint = p.pageLayout().paintRectPixels(dpi);
        m.PhysicalWidth = full.width();
        m.PhysicalHeight = full.height();
        m.OffsetX = paint.left();
        m.OffsetY = paint.top();
        m.PrintableWidth = paint.width();
        m.PrintableHeight = paint.height();
        return m;
    }
    // Paper sources and the copy limit as the print system reports them.
    std::vector<TPrinterBin> Bins() override {
        std::vector<TPrinterBin> list;
        for (const TCupsSource& source : queue_.Sources) list.push_back({source.Number, source.Name});
        return list;
    }
    std::vector<TPrinterPaper> Papers() override {
        std::vector<TPrinterPaper> list;
        for (const QPageSize& size : info_.supportedPageSizes()) list.push_back(PaperOf(size));
        return list;
    }
    int MaxCopies() override { return queue_.MaxCopies; }
    bool PaperExtents(TSize& minSize, TSize& maxSize) override {
        if (!info_.supportsCustomPageSizes()) return false;
        QSizeF mn = info_.minimumPhysicalPageSize().size(QPageSize::Millimeter);
        QSizeF mx = info_.maximumPhysicalPageSize().size(QPageSize::Millimeter);
        if (mn.isEmpty() || mx.isEmpty()) return false;
        minSize = TSize(int(std::lround(mn.width() * 10)), int(std::lround(mn.height() * 10)));
        maxSize = TSize(int(std::lround(mx.width() * 10)), int(std::lround(mx.height() * 10)));
        return true;
    }
    std::unique_ptr<TPrintJob> StartJob(const std::string& title, const std::string& outputName,
                                        const TPrinterSettings& settings) override {
        if (!outputName.empty()) {
            // A printer file: the document goes into the file, not to the
            // queue, written beside it until whole.
            auto file = std::make_unique<TReplacingFileStream>(outputName);
            auto p = std::make_unique<QPrinter>(info_, QPrinter::HighResolution);
            p->setResolution(kRasterDpi);
            p->setDocName(QString::fromStdString(title));
            p->setOutputFileName(QString::fromStdString(file->WritePath()));
            ApplySettings(*p, settings);
            return std::make_unique<TQtJob>(std::move(p), settings, TJobLayout{}, std::move(file));
        }
        // The document is written as PDF and handed to the print system with
        // every setting of the job, the paper source included; raw printer
        // data goes ahead of it as a job of its own.
        std::string file = NewJobFile();
        std::unique_ptr<QPrinter> p = PdfWriter(title, file, settings);
        std::string queue = Name();
        std::vector<TCupsSource> sources = queue_.Sources;
        std::vector<TPrinterPaper> papers = Papers();
        TJobFinish finish = [queue, title, file, sources, papers](const TPrinterSettings& s,
                                                                  const std::vector<std::string>& raw, bool pages) {
            if (!raw.empty()) SubmitCupsRaw(queue, title, raw);
            if (!pages) return;
            TCupsJobOptions o;
            o.Copies = s.Copies;
            o.Collate = s.Collate == 1;
            o.Duplex = (s.Fields & DM_DUPLEX) ? s.Duplex : 0;
            o.Media = MediaName(s, papers);
            for (const TCupsSource& source : sources)
                if (source.Number == s.DefaultSource) o.Source = source.Keyword;
            SubmitCupsPdf(queue, title, file, o);
        };
        // The pages keep the printer's unprintable borders, as measured.
        QPrinterInfo info = info_;
        TJobLayout layout = [info](const TPrinterSettings& s) {
            QPrinter q(info, QPrinter::HighResolution);
            ApplySettings(q, s);
            return q.pageLayout();
        };
        return std::make_unique<TQtJob>(std::move(p), settings, std::move(layout), std::move(finish), file);
    }

private:
    QPrinterInfo info_;
    TCupsQueueInfo queue_;
};

// The PDF-file printer: every page size Qt knows, no unprintable border,
// no paper bins, one copy (a file); the job writes a PDF file, named by
// the job's output name or asked for when there is none.
class TPdfFilePrinterDriver : public TPrinterDriver {
public:
    std::string Name() const override { return PdfFilePrinterName; }
    TPrinterSettings DefaultSettings() override {
        TPrinterSettings s;
        s.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        s.PaperSize = LocalePaperId();
        return s;
    }
    TPageMetrics Metrics(const TPrinterSettings& s) override {
        QPageLayout layout = LayoutFor(s);
        QRect full = layout.fullRectPixels(kRasterDpi);
        TPageMetrics m;
        m.XDPI = m.YDPI = kRasterDpi;
        m.PhysicalWidth = m.PrintableWidth = full.width();
        m.PhysicalHeight = m.PrintableHeight = full.height();
        return m;
    }
    std::vector<TPrinterBin> Bins() override { return {}; }
    std::vector<TPrinterPaper> Papers() override {
        std::vector<TPrinterPaper> list;
        for (QPageSize::PageSizeId id : {QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid,
                                         QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Envelope10, QPageSize::EnvelopeDL}) {
            list.push_back(PaperOf(QPageSize(id)));
        }
        return list;
    }
    int MaxCopies() override { return 1; }
    bool PaperExtents(TSize& minSize, TSize& maxSize) override {
        minSize = TSize(254, 254);        // one inch
        maxSize = TSize(50000, 50000);    // five metres
        return true;
    }
    std::unique_ptr<TPrintJob> StartJob(const std::string& title, const std::string& outputName,
                                        const TPrinterSettings& settings) override {
        std::string file = outputName;
        if (file.empty()) {
            PromptRequest r;
            r.Kind = PromptKind::SaveFile;
            r.Caption = "Print to File";
            r.Text = "Print to File";
            r.Filter = "PDF files (*.pdf)|*.pdf";
            r.DefaultExt = "pdf";
            r.Value = "report.pdf";
            PromptAnswer a = PromptService().Ask(r);
            // Cancelled: the job prints nothing.
            if (!a.Accepted() || a.Value.empty()) return nullptr;
            file = a.Value;
        }
        auto out = std::make_unique<TReplacingFileStream>(file);
        return std::make_unique<TQtJob>(PdfWriter(title, out->WritePath(), settings), settings, LayoutFor,
                                        std::move(out));
    }

    // Letter where the locale measures in US units, else A4.
    static int LocalePaperId() {
        return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? DMPAPER_LETTER : DMPAPER_A4;
    }
};

}  // namespace

int DefaultPaperForLocale() { return TPdfFilePrinterDriver::LocalePaperId(); }

void SetPaper(TPrinterSettings& s, const TPrinterPaper& paper) {
    if (paper.Id > 0 && paper.Id != DMPAPER_USER) {
        s.PaperSize = paper.Id;
        s.PaperWidth = s.PaperLength = 0;
        s.PaperName.clear();
    } else {
        // No paper number: its size and name go in its place.
        s.PaperSize = DMPAPER_USER;
        s.PaperWidth = paper.Width;
        s.PaperLength = paper.Length;
        s.PaperName = paper.Name;
    }
    s.Fields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
}

bool IsPaper(const TPrinterSettings& s, const TPrinterPaper& paper) {
    if (s.PaperSize != DMPAPER_USER) return paper.Id > 0 && paper.Id == s.PaperSize;
    if (!s.PaperName.empty()) return paper.Name == s.PaperName;
    // A custom size held by a paper of the list (within a tenth of a
    // millimetre, as sizes come rounded from points).
    return std::abs(paper.Width - s.PaperWidth) <= 1 && std::abs(paper.Length - s.PaperLength) <= 1;
}

TRecordingPrinterDriver::TRecordingPrinterDriver(std::string name, TRecordingPrinterSpec spec)
    : name_(std::move(name)), spec_(std::move(spec)) {}

TPrinterSettings TRecordingPrinterDriver::DefaultSettings() {
    TPrinterSettings s = spec_.Defaults;
    s.Fields = spec_.Fields;
    return s;
}

TPageMetrics TRecordingPrinterDriver::Metrics(const TPrinterSettings& settings) {
    TSize paper = PaperTenths(settings, spec_.Papers);
    TPageMetrics m;
    m.XDPI = spec_.XDPI;
    m.YDPI = spec_.YDPI;
    m.PhysicalWidth = TenthsToPixels(paper.cx, m.XDPI);
    m.PhysicalHeight = TenthsToPixels(paper.cy, m.YDPI);
    m.OffsetX = spec_.LeftWaste;
    m.OffsetY = spec_.TopWaste;
    m.PrintableWidth = m.PhysicalWidth - spec_.LeftWaste - spec_.RightWaste;
    m.PrintableHeight = m.PhysicalHeight - spec_.TopWaste - spec_.BottomWaste;
    return m;
}

bool TRecordingPrinterDriver::PaperExtents(TSize& minSize, TSize& maxSize) {
    minSize = spec_.MinExtent;
    maxSize = spec_.MaxExtent;
    return true;
}

std::unique_ptr<TPrintJob> TRecordingPrinterDriver::StartJob(const std::string& title, const std::string& outputName,
                                                             const TPrinterSettings&) {
    TRecordedJob job;
    job.Printer = name_;
    job.Title = title;
    job.OutputName = outputName;
    RecordedPrintJobs().push_back(std::move(job));
    return std::make_unique<TRecordingJob>(this, RecordedPrintJobs().size() - 1);
}

std::vector<TRecordedJob>& RecordedPrintJobs() {
    static std::vector<TRecordedJob> jobs;
    return jobs;
}

void SetPrinterDriverFactoryForTesting(std::function<std::unique_ptr<TPrinterDriver>(const std::string&)> factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<TPrinterDriver> OpenPrinterDriver(const std::string& name) {
    if (Factory()) return Factory()(name);
    EnsureGuiApplication();
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull() && name == PdfFilePrinterName) return std::make_unique<TPdfFilePrinterDriver>();
    if (info.isNull()) return nullptr;
    return std::make_unique<TQtPrinterDriver>(info);
}

// ------------------------------------------------------------ set-up dialog

namespace {

// The choices that depend on the printer: its papers and paper sources by
// name with the current ones, two-sided printing and the copy limit.
void FillSetupChoices(PromptRequest& r, TPrinterDriver* driver, const TPrinterSettings& s) {
    r.Papers.clear();
    r.Sources.clear();
    r.Paper.clear();
    r.Source.clear();
    r.CanDuplex = false;
    r.MaxCopies = 1;
    if (!driver) return;
    for (const TPrinterPaper& paper : driver->Papers()) {
        r.Papers.push_back(paper.Name);
        if (r.Paper.empty() && IsPaper(s, paper)) r.Paper = paper.Name;
    }
    for (const TPrinterBin& bin : driver->Bins()) {
        r.Sources.push_back(bin.Name);
        if (bin.Number == s.DefaultSource) r.Source = bin.Name;
    }
    r.CanDuplex = (s.Fields & DM_DUPLEX) != 0;
    r.MaxCopies = std::max(1, driver->MaxCopies());
}

}  // namespace

bool TPrinterSetupDialog::Execute() {
    PromptRequest r;
    r.Kind = PromptKind::PrinterSetup;
    r.Caption = "Print Setup";
    r.Text = "Print Setup";
    const TStringList& names = Printer()->Printers();
    for (int i = 0; i < names.Count(); ++i) r.Printers.push_back(names[i]);
    const std::string shown = Printer()->PrinterName();
    r.PrinterName = shown;
    std::unique_ptr<TPrinterDriver> driver = shown.empty() ? nullptr : OpenPrinterDriver(shown);
    r.Orientation = Settings.Orientation == DMORIENT_LANDSCAPE ? 1 : 0;
    r.Duplex = std::clamp(Settings.Duplex - 1, 0, 2);
    r.Copies = std::max(1, Settings.Copies);
    FillSetupChoices(r, driver.get(), Settings);
    const TPrinterSettings current = Settings;
    r.RefillForPrinter = [shown, current](PromptRequest& request) {
        std::unique_ptr<TPrinterDriver> other = OpenPrinterDriver(request.PrinterName);
        TPrinterSettings s = request.PrinterName == shown ? current : other ? other->DefaultSettings() : TPrinterSettings{};
        FillSetupChoices(request, other.get(), s);
    };
    PromptAnswer a = PromptService().Ask(r);
    if (!a.Accepted()) return false;
    if (!a.PrinterName.empty() && a.PrinterName != shown && Printer()->SelectPrinter(a.PrinterName)) {
        // Another printer starts from its own settings.
        driver = OpenPrinterDriver(a.PrinterName);
        Settings = driver ? driver->DefaultSettings() : TPrinterSettings{};
    }
    if (driver) {
        for (const TPrinterPaper& paper : driver->Papers())
            if (!a.Paper.empty() && paper.Name == a.Paper) {
                SetPaper(Settings, paper);
                break;
            }
        for (const TPrinterBin& bin : driver->Bins())
            if (!a.Source.empty() && bin.Name == a.Source) {
                Settings.DefaultSource = bin.Number;
                Settings.Fields |= DM_DEFAULTSOURCE;
            }
        if (a.Copies > 0) {
            Settings.Copies = std::clamp(a.Copies, 1, std::max(1, driver->MaxCopies()));
            Settings.Fields |= DM_COPIES;
        }
        if (a.Duplex >= 0 && (Settings.Fields & DM_DUPLEX)) Settings.Duplex = std::clamp(a.Duplex, 0, 2) + 1;
    }
    if (a.Orientation >= 0) {
        Settings.Orientation = a.Orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        Settings.Fields |= DM_ORIENTATION;
    }
    return true;
}
