/*
 * Loads an icon file into one ARGB32 image, paints it and writes it back out. LoadFromBytes checks
 * the header and every directory entry, picks one image and hands its bytes to DecodePng or
 * DecodeDib depending on their content. SaveToBytes writes a one-entry file holding a 32-bit
 * bitmap plus a 1-bit mask. Every path that sets image_ here leaves it null or ARGB32, and
 * SaveToBytes relies on that when it reads rows as QRgb. Failures throw through Bad before image_
 * is assigned, so a failed load keeps the previous image.
 */
#include "platform/gui/Icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

namespace {

// Byte sizes of the file header, of each directory entry and of the bitmap information header
// found at an entry's offset.
constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::uint32_t kDibHeaderSize = 40;
constexpr std::uint16_t kIconResourceType = 1;
constexpr std::uint32_t kDibUncompressed = 0;

// Little-endian readers: bytes are assembled low byte first, and IconI32 reinterprets the same 32
// bits as signed.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t IconU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t IconI32(const std::uint8_t* p) { return std::int32_t(IconU32(p)); }

// Appends the low 16 bits of v, low byte first; Put32 writes two such halves, so every field
// written is little-endian.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Never returns, so callers use it as an early exit and need no fallback value after it.
[[noreturn]] void Bad(const std::string& why) { throw EInvalidGraphic("Icon image is not valid: " + why); }

// The length test comes first so that fewer than eight bytes are never compared.
bool IsPng(const std::uint8_t* p, std::size_t n) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && std::equal(sig, sig + 8, p);
}

QImage DecodePng(const std::uint8_t* p, std::size_t n) {
    QByteArray bytes(reinterpret_cast<const char*>(p), qsizetype(n));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size is checked before any pixel is decoded.
    const QSize size = reader.size();
    // A size that is invalid, zero, or over kIconMaxSide on either side is refused here, before
    // read() allocates any pixels.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kIconMaxSide ||
        size.height() > kIconMaxSide)
        Bad("PNG image size out of range");
    QImage img = reader.read();
    if (img.isNull()) Bad("damaged PNG image");
    // Converted so the PNG path yields the same pixel format as the bitmap path.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A device-independent bitmap of an icon: its header gives twice the height
// (colour rows, then the 1-bit transparency mask of the same height).
QImage DecodeDib(const std::uint8_t* p, std::size_t n) {
    if (n < kDibHeaderSize) Bad("image header truncated");
    const std::uint32_t headerSize = IconU32(p);
    // The header may be longer than 40 bytes; the colour table then starts after all of it, at
    // headerSize, which must still lie inside the data.
    if (headerSize < kDibHeaderSize || headerSize > n) Bad("bad image header size");
    const std::int32_t w = IconI32(p + 4);
    const std::int32_t h2 = IconI32(p + 8);
    const int bpp = U16(p + 14);
    const std::uint32_t compression = IconU32(p + 16);
    std::uint32_t colorsUsed = IconU32(p + 32);
    // The stored height counts colour rows and mask rows together, so it must be even and at least
    // 2; a stored 64 gives a visible height of 32.
    if (w < 1 || w > kIconMaxSide || h2 < 2 || h2 > 2 * kIconMaxSide || h2 % 2 != 0) Bad("image size out of range");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Bad("unsupported colour depth");
    if (compression != kDibUncompressed) Bad("compressed images are not supported");
    const int h = h2 / 2;

    std::size_t pos = headerSize;
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        const std::uint32_t maxColors = 1u << bpp;
        // Zero or an impossible count means the full table, so at 4 bits that is 16 entries or 64
        // bytes.
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        if (std::size_t(colorsUsed) * 4 > n - pos) Bad("colour table truncated");
        for (std::uint32_t i = 0; i < colorsUsed; ++i, pos += 4)
            palette.push_back(qRgba(p[pos + 2], p[pos + 1], p[pos], 255));
    }
    // Rows are padded to 32-bit boundaries. At 4 bits, 10 pixels take 40 bits, which round up to
    // 64 bits or 8 bytes; the mask row for the same width takes 4 bytes.
    const std::size_t colorStride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    const std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    // pos never exceeds n here, so the remaining length n - pos cannot wrap.
    if (colorStride * h > n - pos) Bad("pixel data truncated");
    const std::uint8_t* colors = p + pos;
    pos += colorStride * h;
    // 32-bit images carry their own alpha; their mask may be left out.
    const bool hasMask = maskStride * h <= n - pos;
    if (!hasMask && bpp != 32) Bad("transparency mask truncated");
    const std::uint8_t* mask = hasMask ? p + pos : nullptr;

    QImage img(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so output row 0 reads the last stored row.
        const std::uint8_t* row = colors + colorStride * std::size_t(h - 1 - y);
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb c = 0;
            switch (bpp) {
                case 32:
                    c = qRgba(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]);
                    anyAlpha = anyAlpha || qAlpha(c) != 0;
                    break;
                case 24: c = qRgba(row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 255); break;
                default: {
                    const int bitPos = x * bpp;
                    // Pixels under 8 bits are packed from the high bits down. At 4 bits, x = 3
                    // gives bitPos 12, byte 1 and shift 0, which selects the low nibble.
                    const int value = (row[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1 << bpp) - 1);
                    // An index beyond the colour table gives opaque black instead of reading past
                    // the palette.
                    c = std::size_t(value) < palette.size() ? palette[std::size_t(value)] : qRgba(0, 0, 0, 255);
                    break;
                }
            }
            out[x] = c;
        }
    }
    // The mask decides transparency unless the pixels carry an alpha channel.
    if (mask && (bpp != 32 || !anyAlpha)) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = mask + maskStride * std::size_t(h - 1 - y);
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // A set mask bit clears the pixel's alpha but keeps its colour, while a clear bit
                // makes the pixel fully opaque. Bits run from the high bit of each byte.
                const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
                out[x] = clear ? qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), 0) : (out[x] | 0xFF000000u);
            }
        }
    } else if (bpp == 32 && !anyAlpha) {
        for (int y = 0; y < h; ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) out[x] |= 0xFF000000u;
        }
    }
    return img;
}

}  // namespace

void TIcon::SetImage(const QImage& image) {
    // A null image is allowed and empties the icon; an oversized one throws before image_ changes.
    if (!image.isNull() && (image.width() > kIconMaxSide || image.height() > kIconMaxSide))
        throw EInvalidGraphicOperation("Icon images are at most 256 pixels a side");
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
    // Nothing is drawn for an empty icon, a missing canvas or an empty rectangle, nor when the
    // canvas gives no painter.
    if (Empty() || !canvas || r.IsEmpty()) return;
    auto painter = canvas->BeginPainter();
    if (!painter) return;
    // Enlarged icons keep their crisp cells; reduced ones are smoothed.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, r.Width() < Width() || r.Height() < Height());
    painter->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image_);
}

void TIcon::LoadFromBytes(const std::vector<std::uint8_t>& data) {
    const std::size_t n = data.size();
    const std::uint8_t* p = data.data();
    if (n < kIconHeaderSize) Bad("file too short");
    // The first word must be zero and the second must be the icon type; any other value is
    // refused.
    if (U16(p) != 0 || U16(p + 2) != kIconResourceType) Bad("not an icon file");
    const std::size_t count = U16(p + 4);
    if (count == 0) Bad("the file holds no image");
    // The count is capped, and the whole directory must fit after the 6-byte header before any
    // entry is read.
    if (count > std::size_t(kIconMaxImages) || count * kIconEntrySize > n - kIconHeaderSize)
        Bad("image directory out of range");

    // The largest image wins, then the deepest colour.
    std::size_t best = count;
    int bestArea = -1, bestBits = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p + kIconHeaderSize + i * kIconEntrySize;
        const std::uint32_t size = IconU32(e + 8), offset = IconU32(e + 12);
        // This runs for every entry, not only the chosen one. The data must not overlap the header
        // or directory, must be non-empty and must end inside the file. size is compared with n -
        // offset, which cannot wrap once offset <= n.
        if (offset < kIconHeaderSize + count * kIconEntrySize || offset > n || size > n - offset || size == 0)
            Bad("image data outside the file");
        // A width or height byte of 0 stands for 256. These sizes and the bit count only rank the
        // entries; the decoders read the real ones from the image data.
        const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        const int area = w * h, bits = U16(e + 6);
        // Strict comparisons keep the earlier entry on a full tie. The first entry always beats
        // the initial -1, so best always ends below count.
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = i;
            bestArea = area;
            bestBits = bits;
        }
    }
    const std::uint8_t* e = p + kIconHeaderSize + best * kIconEntrySize;
    const std::uint8_t* img = p + IconU32(e + 12);
    const std::size_t size = IconU32(e + 8);
    // Whether the data is PNG or a bitmap is decided from its first bytes, not from the directory.
    image_ = IsPng(img, size) ? DecodePng(img, size) : DecodeDib(img, size);
    Changed();
}

void TIcon::LoadFromFile(const std::string& path) { LoadFromBytes(ReadGraphicFile(path)); }

std::vector<std::uint8_t> TIcon::SaveToBytes() {
    if (image_.isNull()) throw EInvalidGraphic("Icon is empty");
    const int w = image_.width(), h = image_.height();
    const std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    // The file has one 32-bit entry plus its mask, so a 16×16 icon needs 40 + 1024 + 16 × 4 = 1128
    // bytes.
    const std::size_t dibSize = kDibHeaderSize + std::size_t(w) * h * 4 + maskStride * h;

    std::vector<std::uint8_t> out;
    out.reserve(kIconHeaderSize + kIconEntrySize + dibSize);
    Put16(out, 0);
    Put16(out, kIconResourceType);
    Put16(out, 1);
    // 256 does not fit in a byte, so it is written as 0, which is how LoadFromBytes reads it.
    out.push_back(std::uint8_t(w == 256 ? 0 : w));
    out.push_back(std::uint8_t(h == 256 ? 0 : h));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, std::uint32_t(dibSize));
    // The image starts right after the header and its single entry, at 6 + 16 = 22.
    Put32(out, std::uint32_t(kIconHeaderSize + kIconEntrySize));

    Put32(out, kDibHeaderSize);
    Put32(out, std::uint32_t(w));
    // The bitmap height counts the colour rows and the mask rows together.
    Put32(out, std::uint32_t(2 * h));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, kDibUncompressed);
    Put32(out, std::uint32_t(dibSize - kDibHeaderSize));
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and colour counts
    // Rows are written bottom-up, each pixel as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(std::uint8_t(qBlue(row[x])));
            out.push_back(std::uint8_t(qGreen(row[x])));
            out.push_back(std::uint8_t(qRed(row[x])));
            out.push_back(std::uint8_t(qAlpha(row[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        std::vector<std::uint8_t> bits(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0) bits[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

void TIcon::SaveToFile(const std::string& path) { WriteGraphicFile(path, SaveToBytes()); }

void TIcon::Assign(const TGraphic* source) {
    if (!source) {
        image_ = QImage();
        Changed();
        return;
    }
    // Only another TIcon can be assigned, and only its image is copied; Clone copies transparent_
    // as well.
    auto icon = dynamic_cast<const TIcon*>(source);
    if (!icon) throw EInvalidGraphicOperation("Cannot assign this graphic to an icon");
    image_ = icon->image_;
    Changed();
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
    auto copy = std::make_unique<TIcon>();
    copy->image_ = image_;
    copy->transparent_ = transparent_;
    return copy;
}
