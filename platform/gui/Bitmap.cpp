/*
 * Loads, saves and draws pictures held as a QImage. Whole files pass through ReadGraphicFile and
 * WriteGraphicFile, the latter committing a replacing file stream at the end. TBitmap keeps its
 * image in RGB32 and draws on it through its canvas, remembering the decoded pixel depth so that a
 * save can convert back to it. TJPEGImage keeps the decoded image together with its encoded bytes
 * and encodes again only when the bytes are empty. TPicture owns one clone of a graphic, picks its
 * class from the file extension and passes on its change events.
 */
#include "platform/gui/Bitmap.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/gui/Icon.h"
#include "platform/gui/Metafile.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<std::uint8_t> ReadGraphicFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The message carries strerror(errno) from the failed open; the whole file is then read into
    // memory.
    if (!in) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteGraphicFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    TReplacingFileStream out(path);
    // The write only takes the file's place on Commit, after the buffer has been written.
    out.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
    out.Commit();
}

// ------------------------------------------------------------------ bitmap

TBitmap::TBitmap() {
    // Drawing on the canvas changes image_, and each canvas change is reported as a change of the
    // bitmap.
    canvas_.SetSurface(&image_);
    canvas_.OnChange = [this](TCanvas*) { Changed(); };
}

// Negative sizes become 0, and a zero width or height leaves a null image. New area is white, and
// old pixels are copied from the top-left. Each row copies min(width) * 4 bytes, since RGB32 has 4
// bytes per pixel: going from 10x10 to 20x5 copies 5 rows of 40 bytes.
void TBitmap::SetSize(int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == Width() && h == Height()) return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_RGB32);
        next.fill(0xFFFFFFFFu);
        if (!image_.isNull()) {
            for (int y = 0; y < std::min(h, image_.height()); ++y)
                std::memcpy(next.scanLine(y), image_.constScanLine(y), std::size_t(std::min(w, image_.width())) * 4);
        }
    }
    image_ = next;
    // The canvas is pointed at image_ again after it is replaced.
    canvas_.SetSurface(&image_);
    Changed();
}

void TBitmap::SetImage(const QImage& image) {
    // Converting to RGB32 keeps the 4-bytes-per-pixel layout that SetSize copies row by row.
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    canvas_.SetSurface(&image_);
    Changed();
}

// A fixed color wins when it is set. Otherwise the bottom-left pixel is the transparent color, and
// an empty image gives clNone.
TColor TBitmap::TransparentColor() const {
    if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clNone) return transparentColor_;
    if (image_.isNull()) return clNone;
    QRgb px = image_.pixel(0, image_.height() - 1);
    return RGB(Byte(qRed(px)), Byte(qGreen(px)), Byte(qBlue(px)));
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty()) return;
    canvas->DrawImage(image_, r, TRect(0, 0, Width(), Height()), Transparent(), TransparentColor());
}

namespace {

// An uncompressed bitmap file must hold every pixel row its header claims:
// a few bytes may claim millions of rows, which would be allocated and
// walked for nothing.
bool BitmapRowsPresent(const std::vector<std::uint8_t>& d) {
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
               (std::uint32_t(d[at + 3]) << 24);
    };
    // The fields are little-endian BMP header fields: 10 is the pixel data offset, 14 the info
    // header size, 18 and 22 the width and height, 28 the bits per pixel, and 30 the compression.
    // Only uncompressed (0) and bitfield (3) images are measured.
    if (d.size() < 34 || u32(14) < 40) return true;  // older headers: the reader's own checks
    const std::uint32_t compression = u32(30);
    if (compression != 0 && compression != 3) return true;
    // A negative height means top-down rows, so absolute values are used. The arithmetic is
    // 64-bit, so huge header values cannot wrap.
    const std::int64_t w = std::int32_t(u32(18)), h = std::int32_t(u32(22));
    const std::uint32_t bits = std::uint32_t(d[28]) | (std::uint32_t(d[29]) << 8);
    // Rows are padded to 32 bits: 3 pixels at 24 bits take (72 + 31) / 32 = 3 words, which is 12
    // bytes.
    const std::uint64_t stride = ((std::uint64_t(w < 0 ? -w : w) * bits + 31) / 32) * 4;
    const std::uint64_t need = std::uint64_t(u32(10)) + stride * std::uint64_t(h < 0 ? -h : h);
    return need <= d.size();
}

}  // namespace

void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& data) {
    if (!BitmapRowsPresent(data)) throw EInvalidGraphic("Bitmap image is truncated: its pixel rows are missing");
    QImage img;
    if (!img.loadFromData(data.data(), int(data.size()), "BMP")) throw EInvalidGraphic("Bitmap image is not valid");
    // The decoded depth is recorded so that SaveToBytes can convert back to mono or indexed form.
    // Other depths count as 32-bit only when they carry alpha.
    switch (img.depth()) {
        case 1: pixelFormat_ = pf1bit; break;
        case 4: pixelFormat_ = pf4bit; break;
        case 8: pixelFormat_ = pf8bit; break;
        case 16: pixelFormat_ = pf16bit; break;
        case 24: pixelFormat_ = pf24bit; break;
        default: pixelFormat_ = img.hasAlphaChannel() ? pf32bit : pf24bit; break;
    }
    SetImage(img);
}

void TBitmap::LoadFromFile(const std::string& path) { LoadFromBytes(ReadGraphicFile(path)); }

std::vector<std::uint8_t> TBitmap::SaveToBytes() {
    QImage out = image_;
    // Only 1-, 4- and 8-bit formats are converted. All others are saved from the RGB32 image as it
    // is.
    switch (pixelFormat_) {
        case pf1bit: out = image_.convertToFormat(QImage::Format_Mono); break;
        case pf4bit:
        case pf8bit: out = image_.convertToFormat(QImage::Format_Indexed8); break;
        default: break;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty image or a failed encode throws instead of returning empty bytes.
    if (out.isNull() || !out.save(&buffer, "BMP")) throw EInvalidGraphic("Bitmap image is not valid");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void TBitmap::SaveToFile(const std::string& path) { WriteGraphicFile(path, SaveToBytes()); }

void TBitmap::Assign(const TGraphic* source) {
    if (source == this) return;
    if (!source) {
        SetImage(QImage());
        return;
    }
    // Image and transparency come from any graphic. The pixel format and transparent color and
    // mode are copied only from another TBitmap, and a null source clears just the image.
    SetImage(source->ToImage());
    transparent_ = source->Transparent();
    if (auto* b = dynamic_cast<const TBitmap*>(source)) {
        pixelFormat_ = b->pixelFormat_;
        transparentColor_ = b->transparentColor_;
        transparentMode_ = b->transparentMode_;
    }
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto b = std::make_unique<TBitmap>();
    b->Assign(this);
    return b;
}

// ------------------------------------------------------------------- JPEG

void TJPEGImage::Compress() { data_ = EncodeJpeg(image_, quality_, grayscale_, progressive_); }

// Unlike TBitmap, a JPEG draw passes no transparency.
void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) {
    if (Empty()) return;
    canvas->DrawImage(image_, r, TRect(0, 0, Width(), Height()));
}

void TJPEGImage::LoadFromBytes(const std::vector<std::uint8_t>& data) {
    QImage img = DecodeJpeg(data);
    image_ = img;
    // The original bytes are kept, so saving without changes returns them unencoded, and the
    // grayscale flag comes from the decoded image.
    data_ = data;
    grayscale_ = img.isGrayscale();
    Changed();
}

void TJPEGImage::LoadFromFile(const std::string& path) { LoadFromBytes(ReadGraphicFile(path)); }

std::vector<std::uint8_t> TJPEGImage::SaveToBytes() {
    if (image_.isNull()) throw EInvalidGraphic("JPEG image is empty");
    // Encoding happens only when no bytes are held, using the current quality, grayscale and
    // progressive settings.
    if (data_.empty()) Compress();
    return data_;
}

void TJPEGImage::SaveToFile(const std::string& path) { WriteGraphicFile(path, SaveToBytes()); }

void TJPEGImage::Assign(const TGraphic* source) {
    if (source == this) return;
    if (!source) {
        image_ = QImage();
        data_.clear();
        Changed();
        return;
    }
    if (auto* j = dynamic_cast<const TJPEGImage*>(source)) {
        image_ = j->image_;
        data_ = j->data_;
        quality_ = j->quality_;
        grayscale_ = j->grayscale_;
        progressive_ = j->progressive_;
    } else {
        // A non-JPEG source keeps only its pixels. Clearing data_ makes the next save encode them.
        image_ = source->ToImage().convertToFormat(QImage::Format_RGB32);
        data_.clear();
    }
    Changed();
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
    auto j = std::make_unique<TJPEGImage>();
    j->Assign(this);
    return j;
}

// ----------------------------------------------------------------- picture

namespace {
std::string LowerExt(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot before the last '/' belongs to a directory, so "/a.b/file" gives "". The extension
    // keeps its dot and is lowercased.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}
}  // namespace

void TPicture::Adopt(std::unique_ptr<TGraphic> g) {
    graphic_ = std::move(g);
    // The picture takes ownership, subscribes to the graphic's changes, and reports a change even
    // when the new graphic is null.
    if (graphic_) graphic_->OnChange = [this](TGraphic*) { Changed(); };
    Changed();
}

// The picture stores a clone, never the caller's object.
void TPicture::SetGraphic(const TGraphic* g) { Adopt(g ? g->Clone() : nullptr); }

TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
    // Any graphic that is not a bitmap is replaced by an empty TBitmap and lost.
    Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const std::string& path) {
    std::string ext = LowerExt(path);
    std::unique_ptr<TGraphic> g;
    if (ext == ".bmp") g = std::make_unique<TBitmap>();
    else if (ext == ".jpg" || ext == ".jpeg") g = std::make_unique<TJPEGImage>();
    else if (ext == ".emf") g = std::make_unique<TMetafile>();
    else if (ext == ".ico") g = std::make_unique<TIcon>();
    else throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    // An unknown extension throws before anything is read. The load runs before Adopt, so a failed
    // load keeps the current graphic.
    g->LoadFromFile(path);
    Adopt(std::move(g));
}

void TPicture::SaveToFile(const std::string& path) {
    // With no graphic, nothing is written and no file is created.
    if (graphic_) graphic_->SaveToFile(path);
}

void TPicture::Assign(const TPicture* source) {
    if (source == this) return;
    SetGraphic(source ? source->Graphic() : nullptr);
}
