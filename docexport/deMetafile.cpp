/*
 * Turns the records of an enhanced metafile into the document engine's page items: shapes,
 * pictures, text, clip, path and end-of-file items. Play stores the page offset and walks the
 * records, and Record builds a short-lived Impl bound to the processor for each record and
 * dispatches on its type. Impl holds no state of its own: pen, brush, font, object table, mapping
 * mode, extents and origins, world transform, clip rectangle, pending fill and current position
 * all live in the processor, so each record sees what earlier records set. Points pass through
 * MapPoint (world transform, then window-to-viewport mapping and the resolution factor), and
 * MapOut adds the page offset. Which kinds of item are made follows the wantText_, wantImage_ and
 * wantShape_ flags that the constructor takes from the engine.
 */
#include "docexport/deMetafile.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "docexport/deConsts.h"
#include "docexport/deCstDocEng.h"
#include "platform/core/CodePage.h"

namespace {

// SetMapMode resets both origins to 0 and all extents and scales to 1 when this mode is selected.
constexpr Integer kMapText = 1;
// Only this mode and the next make Mapped() true, and only then do the window and viewport extents
// scale coordinates, pen widths and font heights.
constexpr Integer kMapIsotropic = 7;
constexpr Integer kMapAnisotropic = 8;

// Alignment flags as the interpreter keeps them.
constexpr std::uint16_t kAlignNoUpdate = 1, kAlignUpdate = 2, kAlignLeft = 4, kAlignRight = 8, kAlignCenter = 0x10,
                        kAlignTop = 0x20, kAlignBottom = 0x40, kAlignBaseline = 0x80;

// Raster operations that fill with the brush or a constant when a bitmap
// record carries no bitmap.
constexpr std::uint32_t kFillRops[] = {0x42,     0x1100A6, 0x330008, 0x440328, 0x550009, 0x5A0049, 0x660046, 0x8800C6,
                                       0xBB0226, 0xC000CA, 0xCC0020, 0xEE0086, 0xF00021, 0xFB0A09, 0xFF0062};

// Under the default rounding mode std::nearbyint gives 2.5 → 2 and 3.5 → 4, so sizes and widths
// that land on a half do not all round upward.
double RoundToEven(double v) { return std::nearbyint(v); }  // halves to even

// Any value with a bit set at or above bit 24 becomes 0, for example 0x01000000 → 0; lower values
// pass unchanged as a TColor.
TColor ValidColor(std::uint32_t v) { return v >= 0x1000000u ? 0 : TColor(v); }

// Codes 0 to 6 index the table in order and anything larger falls back to psSolid, so 9 gives
// psSolid; ExtCreatePen masks its style with 0xF first, so 7 to 15 also end as psSolid.
TPenStyle PenStyleOf(std::uint32_t s) {
    static const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};
    return s <= 6 ? styles[s] : psSolid;
}

}  // namespace

// Record handling with the processor's state; kept out of the header.
class TdeMetafileProcessor::Impl {
public:
    // The owning processor; every handler reads and writes its state through this reference, which
    // is why a new Impl per record loses nothing.
    TdeMetafileProcessor& p;
    explicit Impl(TdeMetafileProcessor& owner) : p(owner) {}

    // Factor from the engine's input resolution to the screen resolution, e.g. 96 / 192 = 0.5;
    // std::max(1, …) keeps a zero or negative input resolution from dividing by zero or flipping
    // the sign. Ky does the same for the vertical axis.
    double Kx() const { return double(ScreenPPI()) / std::max(1, p.engine_->InputXRes()); }
    double Ky() const { return double(ScreenPPI()) / std::max(1, p.engine_->InputYRes()); }
    // True only for the isotropic and anisotropic modes; those are the only modes in which
    // mapScaleX_ and mapScaleY_ are applied.
    bool Mapped() const { return p.mapMode_ == kMapIsotropic || p.mapMode_ == kMapAnisotropic; }

    // Applies the world transform as the row vector [x y 1] times the matrix (m[0..3] linear part,
    // m[4] and m[5] the shift), then subtracts the window origin, scales, and adds the viewport
    // origin. With an identity transform, no mapping, Kx 1, window origin (10,0) and viewport
    // origin (0,0), the point (15,5) becomes (5,5). The page offset is not added here.
    TdePoint MapPoint(double x, double y) const {
        const float* m = p.xform_;
        double x1 = x * m[0] + y * m[2] + m[4];
        double y1 = x * m[1] + y * m[3] + m[5];
        if (Mapped())
            return {(x1 - p.winOrgX_) * p.mapScaleX_ * Kx() + p.vpOrgX_,
                    (y1 - p.winOrgY_) * p.mapScaleY_ * Ky() + p.vpOrgY_};
        return {(x1 - p.winOrgX_) * Kx() + p.vpOrgX_, (y1 - p.winOrgY_) * Ky() + p.vpOrgY_};
    }
    // Adds the page offset given to Play; points that go straight into items use this, while
    // positions that are offset later use MapPoint.
    TdePoint MapOut(double x, double y) const {
        TdePoint q = MapPoint(x, y);
        return {q.X + p.offX_, q.Y + p.offY_};
    }
    // Maps the two corners separately, so under a rotating world transform the result holds the
    // two mapped corners rather than a box around the turned rectangle.
    TdeRect MapRect(const TRect& r) const {
        TdePoint a = MapPoint(r.Left, r.Top), b = MapPoint(r.Right, r.Bottom);
        return {a.X, a.Y, b.X, b.Y};
    }
    // Scale = viewport extent / window extent, e.g. 100 / 1000 = 0.1; a zero window extent keeps
    // the previous scale, and outside the mapped modes nothing changes.
    void Rescale() {
        if (!Mapped()) return;
        if (p.winExtX_ != 0) p.mapScaleX_ = double(p.vpExtX_) / p.winExtX_;
        if (p.winExtY_ != 0) p.mapScaleY_ = double(p.vpExtY_) / p.winExtY_;
    }
    // In the mapped modes v is the viewport X extent divided by Kx and rounded, and the width is
    // scaled by v / winExtX_ and then by Kx; in every mode it ends multiplied by xform_[0]. With
    // Kx 1, vpExtX_ 100, winExtX_ 1000 and w 20: v = 100, 20 / (1000 / 100) × 1 = 2, times 1 = 2.
    double MapPenWidth(double w) const {
        double out = w;
        if (Mapped()) {
            double v = RoundToEven(p.vpExtX_ / Kx());
            if (v != 0 && p.winExtX_ != 0) out = RoundToEven(w / (double(p.winExtX_) / v) * Kx());
        }
        return out * p.xform_[0];
    }

    // Shapes, pictures, clip and path items always go to the graphic list.
    TdeItemList& Page() { return p.engine_->GraphicItems(); }
    // Text goes to a list of its own when the engine sorts text, and otherwise joins the graphic
    // items in record order.
    TdeItemList& TextTarget() { return p.engine_->TextSort() ? p.engine_->TextItems() : p.engine_->GraphicItems(); }

    // ---- objects -------------------------------------------------------------

    TdeGDIOBJ& Store(std::uint32_t index) {
        // Index 0 or an index past the end appends, so the object lands in the next free slot
        // whatever index was asked for (with two entries, index 5 lands at slot 3); any other
        // index replaces slot index − 1, freeing what was there. The returned reference stays
        // valid after the move because the unique_ptr moves and the object itself does not.
        auto obj = std::make_unique<TdeGDIOBJ>();
        TdeGDIOBJ& ref = *obj;
        if (index == 0 || index > p.objects_.size()) p.objects_.push_back(std::move(obj));
        else p.objects_[index - 1] = std::move(obj);
        return ref;
    }

    // Each stock entry builds a fresh default pen or brush, sets its colour and style, and assigns
    // it over the current one, so no property of the old selection carries over; numbers not
    // listed leave the state as it was.
    void SelectStock(std::uint32_t n) {
        auto brush = [&](TBrushStyle s, TColor c, bool setColor) {
            TBrush fresh;
            if (setColor) fresh.SetColor(c);
            fresh.SetStyle(s);
            p.brush_.Assign(fresh);
        };
        auto pen = [&](TPenStyle s, TColor c) {
            TPen fresh;
            fresh.SetColor(c);
            fresh.SetStyle(s);
            p.pen_.Assign(fresh);
        };
        switch (n) {
            // These entries and entry 5 keep the fresh brush's own colour, since setColor is false
            // for them.
            case 0: case 18: brush(bsSolid, clWhite, false); break;
            case 1: brush(bsSolid, 0xC0C0C0, true); break;
            case 2: case 3: brush(bsSolid, 0x808080, true); break;
            case 4: brush(bsSolid, 0, true); break;
            case 5: brush(bsClear, clWhite, false); break;
            case 6: pen(psSolid, 0xFFFFFF); break;
            case 7: pen(psSolid, 0); break;
            case 8: pen(psClear, 0); break;
            case 19: pen(psSolid, clBlack); break;
            // Each of these entries resets the current font to a default TdeFont.
            case 10: case 11: case 12: case 13: case 14: case 16: p.font_.Assign(TdeFont()); break;
            case 15: p.palette_ = TdePalette{}; break;
            default: break;
        }
    }

    void Select(std::uint32_t n) {
        // Zero and flagged indices go to the stock table; the mask clears the top bit before that
        // lookup.
        if (n == 0 || (n & kStockObjectFlag)) {
            SelectStock(n & 0x7FFFFFFFu);
            return;
        }
        // An index past the table is ignored, leaving the current pen, brush and font selected.
        if (n > p.objects_.size()) return;
        // The table is 1-based. An entry of any other kind, a palette for instance, changes no
        // selection.
        const TdeGDIOBJ& o = *p.objects_[n - 1];
        switch (o.ObjKind) {
            case TdeGDIOBJ::Pen: p.pen_.Assign(o.PenObj); break;
            case TdeGDIOBJ::Brush: p.brush_.Assign(o.BrushObj); break;
            case TdeGDIOBJ::Font: {
                p.font_.Assign(o.FontObj);
                std::vector<int> sets;
                FontCharsets(o.FontObj.Name(), sets);
                // symbolFont_ becomes -1 when the face reports exactly one charset and that
                // charset is 2, and 1 otherwise; TextOut decodes wide text as UTF-16 only when it
                // is 1.
                p.symbolFont_ = (sets.size() == 1 && sets[0] == 2) ? -1 : 1;
                break;
            }
            default: break;
        }
    }

    // ---- shapes -----------------------------------------------------------------

    TdeShapeItem* NewShape(TdeShapeType type) {
        // Returned raw; ownership passes to the page list or to a poly-shape container once the
        // caller pushes it. The current pen and brush are assigned into the item, so later
        // selections do not change it.
        auto* s = new TdeShapeItem;
        s->ShapeType = type;
        s->Pen.Assign(p.pen_);
        s->Brush = std::make_unique<TBrush>();
        s->Brush->Assign(p.brush_);
        return s;
    }
    void AddMapped(TdeShapeItem* s, const std::vector<TPoint>& pts) {
        // Each point goes through MapOut, so the world transform, the mapping and the page offset
        // all apply.
        for (const TPoint& q : pts) s->Points.push_back(MapOut(q.X, q.Y));
    }

    void FlushPendingFill() {
        // Each call counts the countdown down by one whatever happens next; TextOut sets it to 3.
        if (p.decorationCountdown_ > 0) --p.decorationCountdown_;
        // With no pending fill, or with shapes not wanted, the flag is simply cleared and nothing
        // is drawn.
        if (!p.pendingFill_ || !p.wantShape_) {
            p.pendingFill_ = false;
            return;
        }
        // Only the resolution factor and the page offset are applied here; callers decide
        // beforehand whether the stored rectangle was mapped.
        double x1 = p.fillX1_ * Kx() + p.offX_, y1 = p.fillY1_ * Ky() + p.offY_;
        double x2 = p.fillX2_ * Kx() + p.offX_, y2 = p.fillY2_ * Ky() + p.offY_;
        TdeShapeItem* s;
        // A rectangle with no width or no height becomes a line in the brush colour, e.g.
        // (10,5)–(10,40) gives a vertical line.
        if (p.fillX1_ == p.fillX2_ || p.fillY1_ == p.fillY2_) {
            s = NewShape(stLine);
            s->Pen.SetColor(p.brush_.Color());
        } else {
            s = NewShape(stRectangle);
            // Background mode 2 outlines the rectangle in the background colour and other modes
            // give no outline; raster op 13 then gives the outline the brush colour whatever was
            // set.
            if (p.bkMode_ == 2) s->Pen.SetColor(ValidColor(p.bkColor_));
            else s->Pen.SetStyle(psClear);
            if (p.rop2_ == 13) s->Pen.SetColor(s->Brush->Color());
        }
        s->Points = {{x1, y1}, {x2, y2}};
        Page().push_back(s);
        p.pendingFill_ = false;
    }

    // Stores the rectangle and flushes at once, so the pending state lasts only for this call.
    // When text is wanted and text is already on its list the fill is kept and the countdown drops
    // here and again in the flush; after a TextOut sets 3, one such fill leaves 1.
    void SetPendingFill(const TdeRect& r) {
        p.fillX1_ = r.Left;
        p.fillY1_ = r.Top;
        p.fillX2_ = r.Right;
        p.fillY2_ = r.Bottom;
        if (p.wantText_ && !TextTarget().empty()) {
            p.pendingFill_ = true;
            if (p.decorationCountdown_ > 0) --p.decorationCountdown_;
        } else if (p.wantShape_) {
            p.pendingFill_ = true;
        }
        FlushPendingFill();
    }

    // ---- pictures ---------------------------------------------------------------

    TdeImageItem* NewImage() {
        // The engine's image settings are copied and stretching is forced unless ActualSize is
        // set. A slot is reserved here, so each caller must later store a bitmap into it or drop
        // it again.
        auto* item = new TdeImageItem;
        item->Settings.Assign(p.engine_->ImageSettings());
        if (!item->Settings.ActualSize) item->Settings.Stretch = true;
        item->ImageIndex = p.engine_->ReserveImageSlot();
        return item;
    }
    // A bitmap that is no valid image ends the interpretation with the
    // picture's error, as a record too short for its fields does.
    static std::unique_ptr<TBitmap> LoadDib(const std::vector<std::uint8_t>& file) {
        // Only EInvalidGraphic is turned into an EMetafileError carrying the original message; any
        // other exception passes through unchanged.
        auto bmp = std::make_unique<TBitmap>();
        try {
            bmp->LoadFromBytes(file);
        } catch (const EInvalidGraphic& e) {
            throw EMetafileError("A bitmap in the metafile is not a valid image: " + e.Message);
        }
        return bmp;
    }
    // The bitmap of a new picture item; when it is no valid image the item
    // and its reserved slot go again before the error is raised.
    std::unique_ptr<TBitmap> LoadDibFor(TdeImageItem* item, const std::vector<std::uint8_t>& file) {
        try {
            return LoadDib(file);
        } catch (const EMetafileError&) {
            // DropLastImageSlot releases the slot reserved last; in every caller shown no other
            // slot is reserved between NewImage and this call, so it is this item's slot that
            // goes.
            p.engine_->DropLastImageSlot();
            delete item;
            // Rethrows the same EMetafileError after the item is freed, so no half-built item
            // reaches the page.
            throw;
        }
    }
    bool ClipNonZero() const {
        // True when any corner coordinate or either size is non-zero; all four zero is the cleared
        // state that ClearClip sets.
        return p.clipX1_ != 0 || p.clipY1_ != 0 || p.clipX2_ - p.clipX1_ != 0 || p.clipY2_ - p.clipY1_ != 0;
    }
    void ClipFromBounds(const TRect& b) {
        // Takes the record's bounds as they stand, without mapping.
        p.clipX1_ = b.Left;
        p.clipY1_ = b.Top;
        p.clipX2_ = b.Right;
        p.clipY2_ = b.Bottom;
    }
    void ClearClip() { p.clipX1_ = p.clipY1_ = p.clipX2_ = p.clipY2_ = 0; }

    // Combines into the page's last picture when it has the same place and
    // size; otherwise stores a new picture and adds the item.
    void Merge(TdeImageItem* item, const std::vector<std::uint8_t>& file, std::uint32_t rop) {
        // The bitmap is loaded first, so an invalid one frees the item and its slot before
        // anything is merged or added.
        std::unique_ptr<TBitmap> picture = LoadDibFor(item, file);
        if (!Page().empty()) {
            // Only the last item of the page is checked, and only when it is a picture.
            if (auto* last = dynamic_cast<TdeImageItem*>(Page().back())) {
                TGraphic* stored = p.engine_->GetImage(last->ImageIndex);
                // Place and size must match exactly as doubles; any difference gives a new
                // picture.
                if (stored && last->X == item->X && last->Y == item->Y && last->Width == item->Width &&
                    last->Height == item->Height) {
                    // A copy of the stored bitmap gets the new one drawn over it with the record's
                    // raster op, so two pictures drawn at one place with different ops become one
                    // bitmap.
                    auto combined = std::make_unique<TBitmap>();
                    combined->Assign(stored);
                    combined->Canvas()->SetCopyMode(rop);
                    combined->Canvas()->Draw(0, 0, picture.get());
                    // The combined bitmap replaces the old picture's slot; the new item's reserved
                    // slot is dropped and the item freed, since nothing refers to it.
                    p.engine_->StoreImageSlot(last->ImageIndex, std::move(combined));
                    p.engine_->DropLastImageSlot();
                    delete item;
                    return;
                }
            }
        }
        // Otherwise the picture is drawn with the raster op onto a fresh 24-bit bitmap of the same
        // size, which goes into the item's own slot.
        auto out = std::make_unique<TBitmap>();
        out->SetPixelFormat(pf24bit);
        out->SetSize(picture->Width(), picture->Height());
        out->Canvas()->SetCopyMode(rop);
        out->Canvas()->Draw(0, 0, picture.get());
        p.engine_->StoreImageSlot(item->ImageIndex, std::move(out));
        Page().push_back(item);
    }

    void BitBlt(const TMetafileRecord& r) {
        // Bounds come from offset 8; the bitmap header and bits are found from the offsets and
        // sizes at 84 to 96, and an empty result means the record carries no bitmap.
        TRect bounds = r.RectL(8);
        std::vector<std::uint8_t> file = MetafileBitmapFile(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96));
        std::int32_t x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
        std::uint32_t rop = r.U32(40);
        if (!file.empty()) {
            TdeImageItem* item = NewImage();
            // Position comes from the mapped destination point and size from the mapped bounds.
            TdeRect B = MapRect(bounds);
            TdePoint pos = MapPoint(x, y), size = MapPoint(cx, cy);
            double w = B.Right - B.Left, h = B.Bottom - B.Top;
            item->X = pos.X;
            item->Y = pos.Y;
            item->Width = w;
            item->Height = h;
            // An active clip, set by IntersectClipRect or a one-rectangle region, is replaced by
            // the record's bounds.
            if (p.clipActive_) ClipFromBounds(bounds);
            if (ClipNonZero()) {
                // The picture is centred when the clip corner differs from its position, and moved
                // onto the clip corner when the mapped bounds start there.
                if (p.clipX1_ != pos.X || p.clipY1_ != pos.Y) item->Settings.Center = true;
                if (B.Left == p.clipX1_ && B.Top == p.clipY1_) {
                    item->X = p.clipX1_;
                    item->Y = p.clipY1_;
                }
                // The clip is used by this one picture and then cleared.
                ClearClip();
            } else if (size.X != w || size.Y != h) {
                // Without a clip, a mapped destination size that differs from the bounds size
                // makes the picture stretch.
                item->Settings.Stretch = true;
            }
            item->X += p.offX_;
            item->Y += p.offY_;
            item->BoxRect = {item->X, item->Y, item->X + item->Width, item->Y + item->Height};
            // The bitmap goes straight into the item's slot, so BitBlt pictures never merge with
            // the one before.
            p.engine_->StoreImageSlot(item->ImageIndex, LoadDibFor(item, file));
            Page().push_back(item);
            return;
        }
        // Without a bitmap only the raster ops in kFillRops draw anything, and only when shapes
        // are wanted.
        if (!p.wantShape_ || std::find(std::begin(kFillRops), std::end(kFillRops), rop) == std::end(kFillRops)) return;
        // The far corner in 64 bits: both terms come from the record as
        // they stand, and their sum may leave the 32-bit range.
        TdePoint a = MapPoint(x, y), b = MapPoint(double(std::int64_t(x) + cx), double(std::int64_t(y) + cy));
        // A rectangle with the current brush and no outline, from (x, y) to (x + cx, y + cy).
        TdeShapeItem* s = NewShape(stRectangle);
        s->Pen.SetStyle(psClear);
        s->Points = {{a.X * Kx() + p.offX_, a.Y * Ky() + p.offY_}, {b.X * Kx() + p.offX_, b.Y * Ky() + p.offY_}};
        Page().push_back(s);
    }

    // mask is true for MaskBlt records and false for StretchBlt records.
    void StretchBlt(const TMetafileRecord& r, bool mask) {
        // Nothing is wanted at all, so the record is skipped before any field is read.
        if (!p.wantText_ && !p.wantImage_ && !p.wantShape_) return;
        TRect bounds = r.RectL(8);
        std::vector<std::uint8_t> file = MetafileBitmapFile(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96));
        if (file.empty()) {
            // Without a bitmap, MaskBlt hands the mapped bounds to the pending fill and StretchBlt
            // the raw bounds.
            SetPendingFill(mask ? MapRect(bounds)
                                : TdeRect{double(bounds.Left), double(bounds.Top), double(bounds.Right),
                                          double(bounds.Bottom)});
            return;
        }
        if (!p.wantImage_) return;
        std::int32_t x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
        TdeImageItem* item = NewImage();
        // For StretchBlt an existing non-zero clip is replaced by the record's bounds.
        if (!mask && ClipNonZero()) ClipFromBounds(bounds);
        TdeRect B = MapRect(bounds);
        TdePoint pos = MapPoint(x, y), size = MapPoint(cx, cy);
        item->X = pos.X;
        item->Y = pos.Y;
        // MaskBlt takes its size from the mapped bounds, StretchBlt from the mapped destination
        // extent.
        if (mask) {
            item->Width = B.Right - B.Left;
            item->Height = B.Bottom - B.Top;
        } else {
            item->Width = size.X;
            item->Height = size.Y;
        }
        if (p.clipActive_) ClipFromBounds(bounds);
        if (ClipNonZero()) {
            if (p.clipX1_ != pos.X || p.clipY1_ != pos.Y) item->Settings.Center = true;
            if (B.Left == p.clipX1_ && B.Top == p.clipY1_) {
                item->X = p.clipX1_;
                item->Y = p.clipY1_;
            }
            // With a clip the picture takes the clip's size.
            item->Width = p.clipX2_ - p.clipX1_;
            item->Height = p.clipY2_ - p.clipY1_;
            if (!mask) {
                std::int32_t cxSrc = r.I32(100), cySrc = r.I32(104);
                // When source and destination extents differ in sign, the size turns negative to
                // mirror the picture; cx 100 with a source width of -100 gives a negative Width.
                if ((cxSrc < 0) != (cx < 0)) item->Width = -item->Width;
                if ((cySrc < 0) != (cy < 0)) item->Height = -item->Height;
            } else {
                // Only MaskBlt clears the clip here; after StretchBlt it stays for later records.
                ClearClip();
            }
        } else {
            if (mask) {
                if (size.X != item->Width || size.Y != item->Height) item->Settings.Stretch = true;
                item->X = B.Left;
                item->Y = B.Top;
            } else {
                item->Settings.Stretch = true;
            }
        }
        item->X += p.offX_;
        item->Y += p.offY_;
        // BoxRect takes absolute sizes, so a mirrored picture still gets a box of positive size.
        item->BoxRect = {item->X, item->Y, item->X + std::fabs(item->Width), item->Y + std::fabs(item->Height)};
        // The raster op at offset 40 is used when the bitmap is drawn or merged.
        Merge(item, file, r.U32(40));
    }

    void SetDIBitsToDevice(const TMetafileRecord& r) {
        // Pictures here may arrive in bands of scan lines; bands after the first are appended
        // below the last picture on the page.
        TRect bounds = r.RectL(8);
        TdeRect B = MapRect(bounds);
        // Header and bits are found from the offsets and sizes at 48 to 60.
        std::vector<std::uint8_t> file = MetafileBitmapFile(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        if (file.empty()) {
            SetPendingFill(B);
            return;
        }
        if (!p.wantImage_) return;
        // A top-down band (negative height) is stored with the source height.
        std::int32_t height = std::int32_t(file[14 + 8] | (file[14 + 9] << 8) | (file[14 + 10] << 16) |
                                           (std::uint32_t(file[14 + 11]) << 24));
        // A negative height is overwritten with the record's value at offset 44, written back
        // least significant byte first.
        if (height < 0) {
            std::uint32_t src = std::uint32_t(r.I32(44));
            for (int i = 0; i < 4; ++i) file[14 + 8 + i] = std::uint8_t(src >> (8 * i));
        }
        std::uint32_t firstScan = r.U32(68);
        // A first scan line of 0 starts a new picture item sized from the mapped bounds; its slot
        // stays empty until the band is joined below.
        if (firstScan == 0) {
            TdeImageItem* item = NewImage();
            item->X = B.Left + p.offX_;
            item->Y = B.Top + p.offY_;
            item->Width = B.Right - B.Left;
            item->Height = B.Bottom - B.Top;
            item->BoxRect = {item->X, item->Y, item->X + item->Width, item->Y + item->Height};
            Page().push_back(item);
        }
        auto* last = Page().empty() ? nullptr : dynamic_cast<TdeImageItem*>(Page().back());
        // When the page's last item is not a picture there is nothing to append to, and the band
        // is dropped.
        if (!last) return;
        // LoadDib rather than LoadDibFor: an invalid band raises the error while the item stays on
        // the page.
        std::unique_ptr<TBitmap> band = LoadDib(file);
        TGraphic* stored = p.engine_->GetImage(last->ImageIndex);
        // An empty slot, or a stored bitmap of zero width, counts as zero rows.
        int storedH = stored && stored->Width() > 0 ? stored->Height() : 0;
        auto joined = std::make_unique<TBitmap>();
        // The joined bitmap is as wide as the band; the stored rows go on top and the band below,
        // so 100 stored rows and a 20-row band give 120 rows with the band at row 100.
        joined->SetSize(band->Width(), storedH + band->Height());
        if (storedH > 0) joined->Canvas()->Draw(0, 0, stored);
        joined->Canvas()->Draw(0, storedH, band.get());
        p.engine_->StoreImageSlot(last->ImageIndex, std::move(joined));
        // Only appended bands change the item's height, which becomes the joined bitmap's pixel
        // height; a first band keeps the mapped height.
        if (firstScan != 0) {
            if (TGraphic* g = p.engine_->GetImage(last->ImageIndex)) last->Height = g->Height();
        }
    }

    void StretchDIBits(const TMetafileRecord& r) {
        if (!p.wantText_ && !p.wantImage_ && !p.wantShape_) return;
        TdeRect B = MapRect(r.RectL(8));
        std::vector<std::uint8_t> file = MetafileBitmapFile(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
        if (file.empty()) {
            SetPendingFill(B);
            return;
        }
        if (!p.wantImage_) return;
        TdeImageItem* item = NewImage();
        TdePoint pos = MapPoint(r.I32(24), r.I32(28));
        double w, h;
        // Stretch mode 4 takes the destination size at 72 and 76 as it stands; other modes map it
        // through MapPoint.
        if (p.stretchMode_ == 4) {
            w = r.I32(72);
            h = r.I32(76);
        } else {
            TdePoint s = MapPoint(r.I32(72), r.I32(76));
            w = s.X;
            h = s.Y;
        }
        item->X = pos.X;
        item->Y = pos.Y;
        item->Width = w;
        item->Height = h;
        // The clip is set from the destination every time, so Stretch is set only when the
        // position and size are all zero.
        p.clipX1_ = pos.X;
        p.clipY1_ = pos.Y;
        p.clipX2_ = pos.X + w;
        p.clipY2_ = pos.Y + h;
        if (!ClipNonZero()) item->Settings.Stretch = true;
        item->X += p.offX_;
        item->Y += p.offY_;
        item->BoxRect = {item->X, item->Y, item->X + w, item->Y + h};
        // The raster op for this record sits at offset 68.
        Merge(item, file, r.U32(68));
    }

    // ---- text --------------------------------------------------------------------

    void CreateFont(const TMetafileRecord& r) {
        // When text is not wanted no table entry is made, so a later selection of this index finds
        // whatever the slot held before, or nothing.
        if (!p.wantText_) return;
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Font;
        TdeFont& f = o.FontObj;
        std::u16string face;
        // The face name is up to 32 UTF-16 units from offset 40, least significant byte first,
        // ending at the first zero unit.
        const std::uint8_t* name = r.Bytes(40, 64);
        for (int k = 0; k < 32; ++k) {
            char16_t c = char16_t(name[2 * k] | (name[2 * k + 1] << 8));
            if (c == 0) break;
            face.push_back(c);
        }
        f.SetName(QString::fromStdU16String(face).toStdString());
        int charset = r.U8(35);
        // Charset 1 is replaced by the face's only reported charset, or 0 when it reports none or
        // several.
        if (charset == 1) {
            std::vector<int> sets;
            FontCharsets(f.Name(), sets);
            charset = sets.size() == 1 ? sets[0] : 0;  // the system code page here is 1252
        }
        f.SetCharset(charset);
        // The low two bits of byte 39 give the pitch; 0 and 3 both give fpDefault.
        switch (r.U8(39) & 3) {
            case 1: f.SetPitch(fpFixed); break;
            case 2: f.SetPitch(fpVariable); break;
            default: f.SetPitch(fpDefault); break;
        }
        TFontStyles st = 0;
        if (r.U8(32)) st |= fsItalic;
        // Bold only when the weight is exactly 700, so 600 or 800 stays regular.
        if (r.I32(28) == 700) st |= fsBold;
        if (r.U8(33)) st |= fsUnderline;
        if (r.U8(34)) st |= fsStrikeOut;
        f.SetStyle(st);
        std::int32_t height = r.I32(12);
        // Height to points: with -16 and a screen resolution of 96, -(-16) × 72 / 96 = 12.
        auto points = [](double h) { return std::fabs(RoundToEven(-h * 72.0 / ScreenPPI())); };
        // Map mode 0 sets the size in points from the height scaled by the transform's m[3].
        if (p.mapMode_ == 0) {
            f.SetSize(int(RoundToEven(points(height * p.xform_[3]))));
        } else if (Mapped()) {
            f.SetSize(int(RoundToEven(points(height))));
            double v = RoundToEven(p.vpExtX_ / Kx());
            if (v != 0 && p.winExtX_ != 0) f.SetHeight(int(RoundToEven(f.Height() / (double(p.winExtX_) / v) * Kx())));
        } else {
            // Other modes set the pixel height directly, scaled by m[3].
            f.SetHeight(int(RoundToEven(height * p.xform_[3])));
        }
        // Kept in tenths of a degree; TextOut divides by ten for the item's rotation.
        f.Escapement = r.I32(20);
    }

    void SetTextAlign(std::uint32_t v) {
        // Default: top, left, no position update.
        std::uint16_t flags = kAlignTop | kAlignLeft | kAlignNoUpdate;
        // Both bits of 0x18 mean baseline and bit 8 alone means bottom; the horizontal and update
        // bits are then applied on top.
        if ((v & 0x18) == 0x18) flags = kAlignBaseline | kAlignLeft | kAlignNoUpdate;
        else if (v & 8) flags = kAlignBottom | kAlignLeft | kAlignNoUpdate;
        // Both bits of 6 mean centre and bit 2 alone means right. For v = 0x1E the result is
        // baseline, centre and no update.
        if ((v & 6) == 6) flags = std::uint16_t((flags & ~kAlignLeft) | kAlignCenter);
        else if (v & 2) flags = std::uint16_t((flags & ~kAlignLeft) | kAlignRight);
        if (v & 1) flags = std::uint16_t((flags & ~kAlignNoUpdate) | kAlignUpdate);
        p.textAlign_ = flags;
    }

    // Moves the item's origin from the record's reference point to its top-left corner, turned by
    // the rotation; top-left alignment needs no move.
    void PlaceText(TdeTextItem* t, const std::string& text) {
        double theta = t->Rotation * M_PI / 180.0;
        double S = t->Font.Size();
        QFontMetricsF m(t->Font.ToQFont());
        double D = -m.descent() * 72.0 / ScreenPPI();
        // B is the font size plus its descent, both in points, and serves as the distance from the
        // top down to the baseline.
        double B = S - D;
        TSize ext = p.engine_->TextExtent(text, t->Font);
        double w = ext.cx, h = ext.cy;
        std::uint16_t a = p.textAlign_;
        bool top = a & kAlignTop, base = a & kAlignBaseline, bottom = a & kAlignBottom;
        bool left = a & kAlignLeft, center = a & kAlignCenter, right = a & kAlignRight;
        // Moves back along the text by `along` and up by r0 together, as one vector of length
        // hypot(r0, along) at angle theta − atan(r0 / along); the w > 0 checks keep `along` from
        // being zero.
        auto turn = [&](double r0, double along) {
            double phi = theta - std::atan(r0 / along);
            double rr = std::hypot(r0, along);
            t->Y += rr * std::sin(phi);
            t->X -= rr * std::cos(phi);
        };
        // Baseline-left moves up by B along the turned axis; with no rotation and B = 12, Y drops
        // by 12.
        if (base && left) {
            t->Y -= B * std::cos(theta);
            t->X -= B * std::sin(theta);
        } else if (bottom && left) {
            t->Y -= h * std::cos(theta);
            t->X -= h * std::sin(theta);
        } else if (top && center) {
            t->Y += (w / 2) * std::sin(theta);
            t->X -= (w / 2) * std::cos(theta);
        } else if (base && center && w > 0) {
            // With no rotation this moves X back by w / 2 and Y up by B, the reference point being
            // the middle of the baseline.
            turn(B, w / 2);
        } else if (bottom && center && w > 0) {
            turn(h, w / 2);
        } else if (top && right) {
            t->Y += w * std::sin(theta);
            t->X -= w * std::cos(theta);
        } else if (base && right && w > 0) {
            turn(B, w);
        } else if (bottom && right && w > 0) {
            turn(h, w);
        }
    }

    void TextOut(const TMetafileRecord& r) {
        if (!p.wantText_) return;
        // Options at 52 and a rectangle at 56; bit 2 asks for the rectangle to be filled.
        std::uint32_t options = r.U32(52);
        TRect rc = r.RectL(56);
        // A rectangle of exactly (0,0,-1,-1) counts as none. A real one is drawn before the text:
        // filled with the background colour in background mode 2 and unfilled otherwise, without
        // outline, or a brush-coloured line when it has no area. Only the resolution factor and
        // offset are applied.
        if ((options & 2) && !(rc.Left == 0 && rc.Top == 0 && rc.Right == -1 && rc.Bottom == -1)) {
            double x1 = rc.Left * Kx() + p.offX_, y1 = rc.Top * Ky() + p.offY_;
            double x2 = rc.Right * Kx() + p.offX_, y2 = rc.Bottom * Ky() + p.offY_;
            TdeShapeItem* s;
            if (rc.Right != rc.Left && rc.Bottom != rc.Top) {
                s = NewShape(stRectangle);
                if (p.bkMode_ == 2) s->Brush->SetColor(ValidColor(p.bkColor_));
                else s->Brush->SetStyle(bsClear);
                s->Pen.SetStyle(psClear);
            } else {
                s = NewShape(stLine);
                s->Pen.SetColor(p.brush_.Color());
            }
            s->Points = {{x1, y1}, {x2, y2}};
            Page().push_back(s);
        }
        std::uint32_t n = r.U32(44);
        // A record with no characters still draws its rectangle.
        if (n == 0) return;
        std::uint32_t offString = r.U32(48), offDx = r.U32(72);
        std::string text;
        // Single-byte text: zero bytes are dropped and the rest converted with Cp1252ToUtf8.
        if (r.Type == EMR_EXTTEXTOUTA) {
            const std::uint8_t* s = r.Bytes(offString, n);
            std::string bytes;
            for (std::uint32_t i = 0; i < n; ++i)
                if (s[i]) bytes.push_back(char(s[i]));
            text = Cp1252ToUtf8(bytes);
        } else {
            const std::uint8_t* s = r.Bytes(offString, std::size_t(n) * 2);
            // Wide text is decoded as UTF-16 only when the selected font set symbolFont_ to 1;
            // otherwise only the low byte of each unit is kept, and zeros dropped, before
            // Cp1252ToUtf8.
            if (p.symbolFont_ == 1) {
                std::u16string units;
                for (std::uint32_t i = 0; i < n; ++i) {
                    char16_t c = char16_t(s[2 * i] | (s[2 * i + 1] << 8));
                    if (c) units.push_back(c);
                }
                text = QString::fromStdU16String(units).toStdString();
            } else {
                std::string bytes;
                for (std::uint32_t i = 0; i < n; ++i)
                    if (s[2 * i]) bytes.push_back(char(s[2 * i]));
                text = Cp1252ToUtf8(bytes);
            }
        }
        auto* t = new TdeTextItem;
        t->FromMetafile = true;
        // The offset is rounded down to a multiple of 4, and the advances are kept only when all n
        // values are present there.
        std::uint32_t dxAt = offDx & ~3u;
        if (offDx != 0 && r.Has(dxAt, std::size_t(n) * 4)) {
            // Advances are scaled by m[0] and, in the mapped modes, by the map scale, not by Kx:
            // 10 with m[0] 1 and scale 0.5 gives 5.
            double f = p.xform_[0] * (Mapped() ? p.mapScaleX_ : 1.0);
            std::vector<double> adv;
            for (std::uint32_t i = 0; i < n; ++i) adv.push_back(r.I32(dxAt + 4 * i) * f);
            t->Advances = std::move(adv);
        }
        // With the update flag and CurrentPositionText, text starts at the current position moved
        // on by the widths already written since the last MoveTo.
        bool update = (p.textAlign_ & kAlignUpdate) && p.CurrentPositionText;
        TdePoint at = update ? MapPoint(p.curX_, p.curY_) : MapPoint(r.I32(36), r.I32(40));
        if (update) at.X += p.textAdvance_;
        t->X = at.X + p.offX_;
        t->Y = at.Y + p.offY_;
        // Option bit 4 clips the text to the mapped rectangle, moved by the page offset.
        if (options & 4) {
            TdeRect c = MapRect(rc);
            t->SetClipped(true);
            t->ClipRect = {c.Left + p.offX_, c.Top + p.offY_, c.Right + p.offX_, c.Bottom + p.offY_};
        }
        t->Font.Assign(static_cast<const TFont&>(p.font_));
        // Tenths to degrees, rounded half to even: 450 → 45, 2725 → 272.
        t->Rotation = Integer(RoundToEven(p.font_.Escapement / 10.0));
        if (update) {
            double w = p.engine_->TextExtent(text, t->Font).cx;
            // Right-aligned text moves the next start back by its width, other text forward.
            p.textAdvance_ += (p.textAlign_ & kAlignRight) ? -w : w;
        }
        // Runs after the font is assigned, because the placement measures with the item's font.
        PlaceText(t, text);
        t->Font.SetColor(ValidColor(p.textColor_));
        t->Brush.SetColor(ValidColor(p.bkColor_));
        // Background mode 1 leaves the text without a background fill.
        if (p.bkMode_ == 1) t->Brush.SetStyle(bsClear);
        t->Lines.Add(text);
        TextTarget().push_back(t);
        // Each fill that follows counts this down in SetPendingFill and FlushPendingFill.
        p.decorationCountdown_ = 3;
    }

    // ---- state -------------------------------------------------------------------

    void Save() {
        // Saves font, brush, pen, background mode, map mode, transform, extents and origins; clip,
        // colours, current position and the object table are not saved, and the map scale is
        // recomputed on restore instead.
        auto s = std::make_unique<TdeMetaState>();
        s->Font.Assign(p.font_);
        s->Brush.Assign(p.brush_);
        s->Pen.Assign(p.pen_);
        s->BkMode = p.bkMode_;
        s->MapMode = p.mapMode_;
        std::copy(p.xform_, p.xform_ + 6, s->Xform);
        s->WindowExtX = p.winExtX_;
        s->WindowExtY = p.winExtY_;
        s->ViewportExtX = p.vpExtX_;
        s->ViewportExtY = p.vpExtY_;
        s->WindowOrgX = p.winOrgX_;
        s->WindowOrgY = p.winOrgY_;
        s->ViewportOrgX = p.vpOrgX_;
        s->ViewportOrgY = p.vpOrgY_;
        // The key is the number of states held before this one, so saves give "0", "1", "2" in
        // turn.
        p.states_.emplace_back(std::to_string(p.states_.size()), std::move(s));
    }

    void Restore(std::int32_t rel) {
        if (!p.states_.empty() && rel != 0) {
            // A negative value counts back from the number of states: with 3 saved, -1 gives key
            // "2", the latest. A positive value is used as the key itself, and 0 restores nothing.
            std::string key = std::to_string(rel < 0 ? rel + std::int64_t(p.states_.size()) : rel);
            auto it = std::find_if(p.states_.begin(), p.states_.end(), [&](auto& e) { return e.first == key; });
            if (it != p.states_.end()) {
                const TdeMetaState& s = *it->second;
                p.font_.Assign(s.Font);
                p.brush_.Assign(s.Brush);
                p.pen_.Assign(s.Pen);
                p.bkMode_ = s.BkMode;
                p.mapMode_ = s.MapMode;
                std::copy(s.Xform, s.Xform + 6, p.xform_);
                p.winExtX_ = s.WindowExtX;
                p.winExtY_ = s.WindowExtY;
                p.vpExtX_ = s.ViewportExtX;
                p.vpExtY_ = s.ViewportExtY;
                p.winOrgX_ = s.WindowOrgX;
                p.winOrgY_ = s.WindowOrgY;
                p.vpOrgX_ = s.ViewportOrgX;
                p.vpOrgY_ = s.ViewportOrgY;
                // Recomputes the map scale from the restored extents, since the scale itself is
                // not saved.
                Rescale();
                // The matched state is removed, so it can be restored only once.
                p.states_.erase(it);
            }
        }
        // Every restore, whether a state matched or not, clears the clip and adds a clip item with
        // operation 1, as an empty clip region does.
        ClearClip();
        auto* c = new TdeClipItem;
        c->Operation = 1;
        Page().push_back(c);
    }

    void Transform(const TMetafileRecord& r, bool modify) {
        float t[6];
        // Six floats from offset 8: the linear part, then the shift.
        for (int i = 0; i < 6; ++i) t[i] = r.F32(8 + 4 * i);
        float* m = p.xform_;
        auto multiply = [](const float* a, const float* b, float* out) {
            // a then b, as row vectors: [x y 1] * A * B.
            float o[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                          a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                          a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
            // All six results are computed before copying, so out may be the same array as a or b.
            std::copy(o, o + 6, out);
        };
        // SetWorldTransform replaces the matrix outright.
        if (!modify) {
            std::copy(t, t + 6, m);
            return;
        }
        // The mode at offset 32: 1 resets to identity, 2 applies the new matrix before the current
        // one, 3 after it, and any other value replaces it.
        switch (r.U32(32)) {
            case 1: {
                const float id[6] = {1, 0, 0, 1, 0, 0};
                std::copy(id, id + 6, m);
                break;
            }
            case 2: multiply(t, m, m); break;
            case 3: multiply(m, t, m); break;
            default: std::copy(t, t + 6, m); break;
        }
    }

    void Clip(const TMetafileRecord& r) {
        // A region size of 0 clears the clip and adds a clip item with operation 1.
        std::uint32_t size = r.U32(8);
        auto* c = new TdeClipItem;
        if (size == 0) {
            ClearClip();
            c->Operation = 1;
            Page().push_back(c);
            return;
        }
        // The guard frees the item if reading the record throws before it reaches the page.
        std::unique_ptr<TdeClipItem> guard(c);
        c->Operation = 0;
        c->Mode = Integer(r.U32(12));
        c->Pen.Assign(p.pen_);
        c->Brush = std::make_unique<TBrush>();
        c->Brush->Assign(p.brush_);
        // The number of rectangles at offset 24.
        std::uint32_t count = r.U32(16 + 8);
        r.Bytes(48, std::size_t(count) * 16);
        auto add = [&](const TRect& rc) {
            c->Points.push_back({RoundToEven(rc.Left + p.offX_), RoundToEven(rc.Top + p.offY_)});
            c->Points.push_back({RoundToEven(rc.Right + p.offX_), RoundToEven(rc.Bottom + p.offY_)});
        };
        // The bounding rectangle comes first; then rectangles 1 to count − 1 follow, so the first
        // rectangle at 48 is left out. Three rectangles give six points: bounds, second, third.
        // Points get the page offset and are rounded, but are not mapped.
        add(r.RectL(16 + 16));  // the region's bounding rectangle
        for (std::uint32_t k = 1; k < count; ++k) add(r.RectL(48 + 16 * std::size_t(k)));
        // A one-rectangle region marks the clip active, and the next BitBlt or StretchBlt takes
        // its bounds.
        if (count == 1) p.clipActive_ = true;
        Page().push_back(guard.release());
    }

    void Path(std::uint32_t type, const TMetafileRecord& r) {
        // Operations 0 to 6 follow the path records in the order listed; only the clip-path record
        // reaches the default and gets 7 with its mode from offset 8.
        auto* item = new TdePathItem;
        switch (type) {
            case EMR_BEGINPATH: item->Operation = 0; break;
            case EMR_ENDPATH: item->Operation = 1; break;
            case EMR_CLOSEFIGURE: item->Operation = 2; break;
            case EMR_ABORTPATH: item->Operation = 3; break;
            case EMR_FILLPATH: item->Operation = 4; break;
            case EMR_STROKEANDFILLPATH: item->Operation = 5; break;
            case EMR_STROKEPATH: item->Operation = 6; break;
            default: item->Operation = 7; item->Mode = Integer(r.U32(8)); break;
        }
        // Fill and stroke operations carry the current pen and brush; the two that fill also take
        // alternate filling when the polygon fill mode is 1.
        if (item->Operation >= 4 && item->Operation <= 6) {
            item->Pen = std::make_unique<TPen>();
            item->Pen->Assign(p.pen_);
            item->Brush = std::make_unique<TBrush>();
            item->Brush->Assign(p.brush_);
            if (item->Operation != 6) item->AlternateFill = p.polyFillMode_ == 1;
        }
        Page().push_back(item);
    }

    void PolyPoly(const TMetafileRecord& r, bool wide, bool polygon) {
        if (!p.wantShape_) return;
        // Number of figures at 24 and total points at 28; the per-figure counts start at 32, and
        // the points follow them.
        std::uint32_t polys = r.U32(24), total = r.U32(28);
        r.Bytes(32, std::size_t(polys) * 4);
        std::size_t at = 32 + std::size_t(polys) * 4;
        std::vector<TPoint> pts = wide ? r.Points32(at, total) : r.Points16(at, total);
        if (polygon) {
            auto* item = new TdePolyPolygonItem;
            item->PolygonCount = Integer(polys);
            // Counts starts with the total and then lists each figure: polygons of 4 and 3 points
            // give {7, 4, 3}.
            item->Counts.push_back(Integer(total));
            for (std::uint32_t k = 0; k < polys; ++k) item->Counts.push_back(Integer(r.U32(32 + 4 * std::size_t(k))));
            for (const TPoint& q : pts) item->Points.push_back(MapOut(q.X, q.Y));
            item->Pen.Assign(p.pen_);
            item->Brush = std::make_unique<TBrush>();
            item->Brush->Assign(p.brush_);
            item->AlternateFill = p.polyFillMode_ == 1;
            Page().push_back(item);
            return;
        }
        std::unique_ptr<TdePolyShapeItem> container;
        // 16-bit polylines are grouped in one container item, while 32-bit ones go on the page one
        // by one.
        if (!wide) container = std::make_unique<TdePolyShapeItem>();
        std::size_t next = 0;
        for (std::uint32_t k = 0; k < polys; ++k) {
            std::uint32_t c = r.U32(32 + 4 * std::size_t(k));
            // next never exceeds the point count, so the subtraction cannot wrap; with 10 points
            // and counts 4, 4, 5 the third figure is not drawn.
            if (c > pts.size() - next) break;  // counts beyond the points: the rest is not drawn
            TdeShapeItem* s = NewShape(stPolyLine);
            AddMapped(s, std::vector<TPoint>(pts.begin() + std::ptrdiff_t(next),
                                             pts.begin() + std::ptrdiff_t(next + c)));
            next += c;
            if (container) container->Items.emplace_back(s);
            else Page().push_back(s);
        }
        // The container is added even when no figure fitted.
        if (container) Page().push_back(container.release());
    }

    // ---- record steps ----------------------------------------------------------

    // Window and viewport extents and origins: (x, y) at offsets 8 and 12.
    void SetExtent(const TMetafileRecord& r, Integer& x, Integer& y) {
        x = r.I32(8);
        y = r.I32(12);
        // Extents change the map scale; origins do not, so SetOrigin needs no rescale.
        Rescale();
    }
    static void SetOrigin(const TMetafileRecord& r, Integer& x, Integer& y) {
        x = r.I32(8);
        y = r.I32(12);
    }

    void EndOfFile() {
        // Ends the page's item run; clipActive_ is cleared so an active clip does not carry into a
        // later play.
        auto* e = new TdeEOFItem;
        e->Value = 1;
        Page().push_back(e);
        p.clipActive_ = false;
    }

    void SetMapMode(const TMetafileRecord& r) {
        p.mapMode_ = r.I32(8);
        // Only text mode resets origins and extents to a neutral 1:1 mapping; other modes keep the
        // values already set.
        if (p.mapMode_ == kMapText) {
            p.winOrgX_ = p.winOrgY_ = p.vpOrgX_ = p.vpOrgY_ = 0;
            p.winExtX_ = p.winExtY_ = p.vpExtX_ = p.vpExtY_ = 1;
            p.mapScaleX_ = p.mapScaleY_ = 1.0;
        }
    }

    void MoveTo(std::int32_t x, std::int32_t y) {
        p.curX_ = x;
        p.curY_ = y;
        // Resetting the advance makes text drawn in update mode start at the new position.
        p.textAdvance_ = 0;
    }

    void IntersectClipRect(const TMetafileRecord& r) {
        // The mapped rectangle, without the page offset, replaces the clip rather than
        // intersecting with it.
        p.clipActive_ = true;
        TdeRect c = MapRect(r.RectL(8));
        p.clipX1_ = c.Left;
        p.clipY1_ = c.Top;
        p.clipX2_ = c.Right;
        p.clipY2_ = c.Bottom;
    }

    void ScaleExtent(const TMetafileRecord& r) {
        std::int32_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
        // Scaling by n / d: the product is taken in 64 bits and divided with truncation toward
        // zero, so 1000 × 3 / 4 = 750 and 1001 × 1 / 2 = 500.
        if (xd == 0 || yd == 0) return;  // a zero denominator scales nothing
        Integer& ex = r.Type == EMR_SCALEVIEWPORTEXTEX ? p.vpExtX_ : p.winExtX_;
        Integer& ey = r.Type == EMR_SCALEVIEWPORTEXTEX ? p.vpExtY_ : p.winExtY_;
        ex = Integer(std::int64_t(ex) * xn / xd);
        ey = Integer(std::int64_t(ey) * yn / yd);
        Rescale();
    }

    void CreatePen(const TMetafileRecord& r) {
        // Style at 12, width at 16, colour at 24.
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Pen;
        std::int32_t w = r.I32(16);
        int width = int(RoundToEven(MapPenWidth(w)));
        // A width that rounds to 0, or a given width of 0, becomes 1; 1 mapped to 0.1 rounds to 0
        // and so gives 1.
        o.PenObj.SetWidth(width == 0 || w == 0 ? 1 : width);
        o.PenObj.SetStyle(PenStyleOf(r.U32(12)));
        o.PenObj.SetColor(ValidColor(r.U32(24)));
    }

    void ExtCreatePen(const TMetafileRecord& r) {
        // Style at 28, width at 32, colour at 40; a zero width is mapped as 1, but the mapped
        // result can still round to 0.
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Pen;
        std::int32_t w = r.I32(32);
        o.PenObj.SetWidth(int(RoundToEven(MapPenWidth(w == 0 ? 1 : w))));
        o.PenObj.SetStyle(PenStyleOf(r.U32(28) & 0xF));
        o.PenObj.SetColor(ValidColor(r.U32(40)));
    }

    void CreateBrush(const TMetafileRecord& r) {
        // Style at 12, colour at 16, hatch at 20.
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Brush;
        o.BrushObj.SetColor(ValidColor(r.U32(16)));
        std::uint32_t style = r.U32(12), hatch = r.U32(20);
        // Style 1 is clear; style 2 with hatch 0 to 5 counts from bsHorizontal in enum order;
        // anything else is solid.
        if (style == 1) o.BrushObj.SetStyle(bsClear);
        else if (style == 2 && hatch <= 5) o.BrushObj.SetStyle(TBrushStyle(bsHorizontal + hatch));
        else o.BrushObj.SetStyle(bsSolid);
    }

    void CreatePatternBrush(const TMetafileRecord& r) {
        std::uint32_t cbBmi = r.U32(20), cbBits = r.U32(28);
        // Without header or bits no entry is made, so whatever the slot held before stays there.
        if (cbBmi == 0 || cbBits == 0) return;
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Brush;
        // The pattern's first pixel stands for the brush colour: the
        // item model has no pattern bitmaps.
        auto bmp = LoadDib(MetafileBitmapFile(r, r.U32(16), cbBmi, r.U32(24), cbBits));
        // The brush keeps its default style; only the colour changes.
        if (bmp->Width() > 0 && bmp->Height() > 0) o.BrushObj.SetColor(bmp->Canvas()->GetPixel(0, 0));
    }

    void DeleteObject(std::uint32_t n) {
        // The slot is replaced by an empty object rather than removed, so later indices keep their
        // positions; out-of-range indices are ignored.
        if (n >= 1 && n <= p.objects_.size()) p.objects_[n - 1] = std::make_unique<TdeGDIOBJ>();
    }

    // False when the index names no entry: that ends the interpretation.
    bool SelectPalette(std::uint32_t n) {
        // A flagged index selects a stock entry; entry 15 resets the palette.
        if (n & kStockObjectFlag) {
            SelectStock(n & 0x7FFFFFFFu);
            return true;
        }
        // Index 0 or one past the table returns false; Record passes that false on as its own
        // result.
        if (n == 0 || n > p.objects_.size()) return false;
        // The entry's palette is copied whatever kind of object the entry holds.
        p.palette_ = p.objects_[n - 1]->PaletteObj;
        return true;
    }

    void CreatePalette(const TMetafileRecord& r) {
        TdeGDIOBJ& o = Store(r.U32(8));
        o.ObjKind = TdeGDIOBJ::Palette;
        o.PaletteObj.VersionAndCount = r.U32(12);
        // The first entry is read only when four bytes are present at 16, and is 0 otherwise.
        o.PaletteObj.FirstEntry = r.Has(16, 4) ? r.U32(16) : 0;
    }

    // Polylines, polygons and Bézier curves of one figure; the "to" forms
    // start at the current position and move it to their last point.
    void PolyShape(const TMetafileRecord& r) {
        bool bezier = r.Type == EMR_POLYBEZIER || r.Type == EMR_POLYBEZIER16 || r.Type == EMR_POLYBEZIERTO ||
                      r.Type == EMR_POLYBEZIERTO16;
        // Bézier records are drawn even when shapes are not wanted; the others need wantShape_.
        if (!bezier && !p.wantShape_) return;
        // These four records carry 32-bit points, the rest 16-bit; the count is at 24 and the
        // points start at 28.
        bool wide = r.Type == EMR_POLYBEZIER || r.Type == EMR_POLYGON || r.Type == EMR_POLYLINETO ||
                    r.Type == EMR_POLYBEZIERTO;
        std::vector<TPoint> pts = wide ? r.Points32(28, r.U32(24)) : r.Points16(28, r.U32(24));
        TdeShapeType type = bezier ? stPolyBezier
                            : (r.Type == EMR_POLYGON || r.Type == EMR_POLYGON16) ? stPolygon
                                                                                  : stPolyLine;
        TdeShapeItem* s = NewShape(type);
        // Only the two Bézier "to" records put the current position in front of the points;
        // polyline "to" records do not.
        bool to = r.Type == EMR_POLYBEZIERTO || r.Type == EMR_POLYBEZIERTO16;
        if (to) pts.insert(pts.begin(), TPoint(p.curX_, p.curY_));
        AddMapped(s, pts);
        // The current position moves to the last point in record coordinates, before any mapping.
        if (to && pts.size() > 1) MoveTo(pts.back().X, pts.back().Y);
        Page().push_back(s);
    }

    // Ellipses, rectangles and rounded rectangles.
    void BoxShape(const TMetafileRecord& r) {
        if (!p.wantShape_) return;
        TRect b = r.RectL(8);
        TdeShapeItem* s = NewShape(r.Type == EMR_ELLIPSE     ? stEllipse
                                   : r.Type == EMR_RECTANGLE ? stRectangle
                                                             : stRoundRect);
        AddMapped(s, {b.TopLeft(), b.BottomRight()});
        // A rectangle drawn with raster op 11 gets an outline in the background colour.
        if (r.Type == EMR_RECTANGLE && p.rop2_ == 11) s->Pen.SetColor(ValidColor(p.bkColor_));
        // A rounded rectangle carries its corner size, from 24 and 28, as a third point scaled
        // only by the map scale, without offset.
        if (r.Type == EMR_ROUNDRECT) s->Points.push_back({r.I32(24) * p.mapScaleX_, r.I32(28) * p.mapScaleY_});
        Page().push_back(s);
    }

    // Arcs, chords and pies: the box, then the start and end radials.
    void ArcShape(const TMetafileRecord& r) {
        if (!p.wantShape_) return;
        TRect b = r.RectL(8);
        TdeShapeItem* s = NewShape(r.Type == EMR_ARC ? stArc : r.Type == EMR_CHORD ? stChord : stPie);
        // Four points: the box corners, then the start and end radial points from 24 to 36.
        AddMapped(s, {b.TopLeft(), b.BottomRight(), TPoint(r.I32(24), r.I32(28)), TPoint(r.I32(32), r.I32(36))});
        Page().push_back(s);
    }

    void LineTo(const TMetafileRecord& r) {
        if (!p.wantShape_) return;
        TdeShapeItem* s = NewShape(stLine);
        // A line from the current position to the record's point, which then becomes the current
        // position.
        AddMapped(s, {TPoint(p.curX_, p.curY_), TPoint(r.I32(8), r.I32(12))});
        MoveTo(r.I32(8), r.I32(12));
        Page().push_back(s);
    }

    // False when the brush index names no entry: that ends the
    // interpretation.
    bool FillRegion(const TMetafileRecord& r) {
        // With shapes not wanted the record is accepted without checking the brush index.
        if (!p.wantShape_) return true;
        // The brush index at 28 must name a table entry.
        std::uint32_t n = r.U32(28);
        if (n == 0 || n > p.objects_.size()) return false;
        TRect b = r.RectL(8);
        TdeShapeItem* s = NewShape(stRectangle);
        s->Pen.SetWidth(0);
        s->Brush->Assign(p.objects_[n - 1]->BrushObj);
        // Bounds from offset 8 with only the page offset, not mapped; the width-0 pen draws the
        // region as a plain filled rectangle.
        s->Points = {{b.Left + p.offX_, b.Top + p.offY_}, {b.Right + p.offX_, b.Bottom + p.offY_}};
        Page().push_back(s);
        return true;
    }

    void PolyDraw(const TMetafileRecord& r) {
        // Count at 24, 16-bit points from 28, and one type byte per point right after the n × 4
        // bytes of points.
        std::uint32_t n = r.U32(24);
        if (n == 0) return;
        std::vector<TPoint> pts = r.Points16(28, n);
        const std::uint8_t* types = r.Bytes(28 + std::size_t(n) * 4, n);
        auto* item = new TdePolyDrawItem;
        // This record is drawn whether or not shapes are wanted.
        for (const TPoint& q : pts) item->Points.push_back(MapOut(q.X, q.Y));
        item->PointTypes.assign(types, types + n);
        item->Pen.Assign(p.pen_);
        item->Brush = std::make_unique<TBrush>();
        item->Brush->Assign(p.brush_);
        Page().push_back(item);
    }
};

TdeMetafileProcessor::TdeMetafileProcessor(TdeCustomDocumentEngine* engine) : engine_(engine) {
    const TdeItemsToRender items = engine->ItemsToRender();
    const auto caps = engine->Capabilities();
    // Each flag needs both the engine's item selection and its capability; either one missing
    // turns that kind of item off.
    wantText_ = (items & ItemBit(irText)) && (caps & capText);
    wantImage_ = (items & ItemBit(irImage)) && (caps & capImage);
    wantShape_ = (items & ItemBit(irShape)) && (caps & capShape);
}

TdeMetafileProcessor::~TdeMetafileProcessor() = default;

void TdeMetafileProcessor::Play(const TMetafile& metafile, double x, double y) { Play(metafile.Data(), x, y); }

// The offset holds for the whole walk and is added by MapOut and the item handlers.
void TdeMetafileProcessor::Play(const std::vector<std::uint8_t>& data, double x, double y) {
    offX_ = x;
    offY_ = y;
    // Each record's result goes back to WalkMetafile.
    WalkMetafile(data, [this](const TMetafileRecord& r) { return Record(r); });
}

bool TdeMetafileProcessor::Record(const TMetafileRecord& r) {
    // A new Impl per record costs only a reference; all state stays in the processor between
    // records.
    Impl m(*this);
    switch (r.Type) {
        case EMR_SETWINDOWEXTEX: m.SetExtent(r, winExtX_, winExtY_); break;
        case EMR_SETWINDOWORGEX: Impl::SetOrigin(r, winOrgX_, winOrgY_); break;
        case EMR_SETVIEWPORTEXTEX: m.SetExtent(r, vpExtX_, vpExtY_); break;
        case EMR_SETVIEWPORTORGEX: Impl::SetOrigin(r, vpOrgX_, vpOrgY_); break;
        case EMR_EOF: m.EndOfFile(); break;
        case EMR_SETMAPMODE: m.SetMapMode(r); break;
        // Only the low byte of the mode is kept; 1 and 2 are the values the handlers test.
        case EMR_SETBKMODE: bkMode_ = Byte(r.U32(8) & 0xFF); break;
        case EMR_SETPOLYFILLMODE: polyFillMode_ = r.U32(8); break;
        case EMR_SETROP2: rop2_ = r.U32(8); break;
        case EMR_SETSTRETCHBLTMODE: stretchMode_ = r.U32(8); break;
        case EMR_SETTEXTALIGN: m.SetTextAlign(r.U32(8)); break;
        // Colours go through ValidColor, so a value with bits at or above bit 24 is stored as 0.
        case EMR_SETTEXTCOLOR: textColor_ = std::uint32_t(ValidColor(r.U32(8))); break;
        case EMR_SETBKCOLOR: bkColor_ = std::uint32_t(ValidColor(r.U32(8))); break;
        case EMR_MOVETOEX: m.MoveTo(r.I32(8), r.I32(12)); break;
        case EMR_INTERSECTCLIPRECT: m.IntersectClipRect(r); break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: m.ScaleExtent(r); break;
        case EMR_SAVEDC: m.Save(); break;
        case EMR_RESTOREDC: m.Restore(r.I32(8)); break;
        case EMR_SETWORLDTRANSFORM: m.Transform(r, false); break;
        case EMR_MODIFYWORLDTRANSFORM: m.Transform(r, true); break;
        case EMR_SELECTOBJECT: m.Select(r.U32(8)); break;
        case EMR_CREATEPEN: m.CreatePen(r); break;
        case EMR_EXTCREATEPEN: m.ExtCreatePen(r); break;
        case EMR_CREATEBRUSHINDIRECT: m.CreateBrush(r); break;
        case EMR_DELETEOBJECT: m.DeleteObject(r.U32(8)); break;
        // Only this record and EMR_FILLRGN can return false; every other record returns true.
        case EMR_SELECTPALETTE: return m.SelectPalette(r.U32(8));
        case EMR_CREATEPALETTE: m.CreatePalette(r); break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: m.CreatePatternBrush(r); break;
        case EMR_EXTCREATEFONTINDIRECTW: m.CreateFont(r); break;

        // ---- shapes ----
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16: m.PolyShape(r); break;
        case EMR_POLYPOLYLINE16: m.PolyPoly(r, false, false); break;
        case EMR_POLYPOLYLINE: m.PolyPoly(r, true, false); break;
        case EMR_POLYPOLYGON: m.PolyPoly(r, true, true); break;
        case EMR_POLYPOLYGON16: m.PolyPoly(r, false, true); break;
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_ROUNDRECT: m.BoxShape(r); break;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE: m.ArcShape(r); break;
        case EMR_LINETO: m.LineTo(r); break;
        case EMR_FILLRGN: return m.FillRegion(r);
        case EMR_POLYDRAW16: m.PolyDraw(r); break;
        case EMR_BEGINPATH:
        case EMR_ENDPATH:
        case EMR_CLOSEFIGURE:
        case EMR_ABORTPATH:
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH:
        case EMR_SELECTCLIPPATH: m.Path(r.Type, r); break;
        case EMR_EXTSELECTCLIPRGN: m.Clip(r); break;

        // ---- text and pictures ----
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: m.TextOut(r); break;
        case EMR_BITBLT: m.BitBlt(r); break;
        case EMR_STRETCHBLT: m.StretchBlt(r, false); break;
        case EMR_MASKBLT: m.StretchBlt(r, true); break;
        case EMR_SETDIBITSTODEVICE: m.SetDIBitsToDevice(r); break;
        case EMR_STRETCHDIBITS: m.StretchDIBits(r); break;
        // Record types not listed change no state and add no item.
        default: break;  // records without an effect on the items
    }
    return true;
}
