// Drawing of one cell of the grid class: the resolved attributes of its
// paint information (UpdateDrawInfo with the owner's draw information and
// the edit colours), the button layout, and the data cell painted by its
// control type (a text, a check box, a picture) or as an empty cell, each
// over the background its state gives, with its button area after it.

#include <algorithm>

#include "grid/GRCommon.h"
#include "grid/GRGLib.h"
#include "grid/GRGLibValues.h"
#include "grid/GridButtons.h"
#include "grid/GridPaintTools.h"
#include "grid/TSGrid.h"

#include <QImage>

namespace {

using grid_paint::RaisedTopLeft;
// The width in pixels of the strip at a cell's left edge: text starts after it, and a content area
// no wider than it is painted only as that strip.
constexpr int kTextMargin = grid_paint::kCellTextMargin;

}  // namespace

// ------------------------------------------------------------ paint information

namespace {

// The picture a picture cell's value names (a bitmap, or an image of the
// image list named by text) and the image list's transparent colour.
TBitmap* CellPicture(TgrBaseGrid& grid, const Variant& value, TColor& listTransparent) {
    // Reset first so that every return leaves it defined; only the image-list lookup can set
    // another colour.
    listTransparent = grColorNotSet;
    if (value.IsEmpty() || value.IsNull()) return nullptr;
    // A text names an image of the grid's image list.
    if (value.IsString()) return grid.FindImageForValue(value, &listTransparent);
    // Any other kind of value is taken as an object reference and cast to a bitmap.
    return static_cast<TBitmap*>(VariantToObject(value));
}

// A value painted by the cell's control type.
void PaintByControlType(TgrBaseGrid& grid, TgrCellPaintInfo& info, bool selected) {
    // A control type outside these three, ctNone included, paints only the background through
    // PaintEmptyCell.
    switch (info.ControlType) {
    case ctCheck:
        grid.PaintCheckBoxCell(info, selected);
        break;
    case ctPicture:
        grid.PaintPictureCell(info, selected);
        break;
    case ctText:
        grid.PaintTextCell(info, info.Text, selected);
        break;
    default:
        grid.PaintEmptyCell(info, selected);
        break;
    }
}

}  // namespace

void TgrBaseGrid::UpdateDrawInfo(TgrCellPaintInfo& info, bool controlShown) {
    // The previous 3D flag is kept so that the button layout is redone only when the flag changes.
    bool was3D = info.Is3D;
    info.Is3D = EffectiveIs3D(info.DataCol, info.DataRow);
    // The paint information holds a text alignment: left, right or centre.
    info.HorzAlignment = AlignmentToHorzAlignment(EffectiveAlignment(info.DataCol, info.DataRow), true);
    info.VertAlignment = EffectiveVertAlignment(info.DataCol, info.DataRow);
    info.WordWrap = EffectiveWordWrap(info.DataCol, info.DataRow);
    // The row bar and the corner take the grid's heading colour.
    info.Color = info.DisplayCol <= 0 ? headingColor_ : EffectiveCellColor(info.DataCol, info.DataRow, info.Is3D);
    info.Font = EffectiveCellFont(info.DataCol, info.DataRow);
    // Without a resolved font the text colour falls back to the window text colour.
    info.FontColor = info.Font ? info.Font->Color() : clWindowText;
    // grDrawInfoColorNotSet marks that no owner has chosen a transparent colour; DrawCellPicture
    // then takes it from the image list, the picture, the editor or the grid.
    info.TransparentColor = grDrawInfoColorNotSet;
    // The owner's draw-info handler is asked only for cells past the row bar and the heading row,
    // and only for rows up to Rows().
    if (info.DisplayCol > 0 && info.DisplayRow > 0 && info.DataRow <= Rows()) ApplyGetDrawInfo(info);
    // Applied after the owner's attributes, so the edit colours win for the cell whose editor is
    // shown.
    ApplyEditColors(info, controlShown);
    // Heading rows and cells with an empty rectangle skip the button relayout.
    if (info.Is3D != was3D && info.DisplayRow > 0 && !info.CellRect.IsEmpty()) LayoutCellButton(info);
}

TFont* TgrBaseGrid::OwnDrawInfoFont(TgrCellPaintInfo& info) {
    // Created on first use and then reused, so every caller that changes a cell's font works on
    // this one object.
    if (!drawInfoFont_) drawInfoFont_ = std::make_unique<TFont>();
    // The copy is skipped when info already holds the work font, so a second call (ApplyEditColors
    // after ApplyGetDrawInfo) keeps the changes the first one allowed.
    if (info.Font && info.Font != drawInfoFont_.get()) drawInfoFont_->Assign(*info.Font);
    info.Font = drawInfoFont_.get();
    return info.Font;
}

void TgrBaseGrid::ApplyGetDrawInfo(TgrCellPaintInfo& info) {
    if (!HasGetDrawInfo()) return;
    // The owner gets the grid's work font, a copy of the resolved one, so
    // that changing it touches no column's, row's or grid's font.
    OwnDrawInfoFont(info);
    TgrDrawInfo d{info.Font, info.Color, info.WordWrap, info.TransparentColor, info.VertAlignment, info.HorzAlignment};
    FireGetDrawInfo(info.DataCol, info.DataRow, d);
    // The current cell's shown control takes the owner's attributes too, so the editor and the
    // painted cell agree.
    if (info.DisplayCol == curDisplayCol_ && info.DisplayRow == curDisplayRow_ && controlShown_)
        ApplyDrawInfoToControl(d);
    // A handler that clears the font leaves the work font in place.
    info.Font = d.Font ? d.Font : info.Font;
    info.Color = d.Color;
    info.WordWrap = d.WordWrap;
    info.TransparentColor = d.TransparentColor;
    info.VertAlignment = d.VertAlignment;
    // htaDefault from the handler resolves to left alignment.
    info.HorzAlignment = d.HorzAlignment == htaDefault ? htaLeft : d.HorzAlignment;
    // The font colour follows whatever font the handler left.
    info.FontColor = info.Font ? info.Font->Color() : info.FontColor;
}

void TgrBaseGrid::ApplyEditColors(TgrCellPaintInfo& info, bool controlShown) {
    // Recorded for every cell, not only the current one; DrawCellMarginOnly reads it.
    info.ControlShown = controlShown;
    bool current = info.DisplayCol == curDisplayCol_ && info.DisplayRow == curDisplayRow_;
    // Only the current data cell with a shown text control takes the edit colours; a colour left
    // at grColorNotSet keeps the resolved one.
    if (!current || info.DisplayRow <= 0 || info.ControlType != ctText || !controlShown) return;
    if (editColor_ != grColorNotSet) info.Color = editColor_;
    if (editFontColor_ != grColorNotSet) {
        // The colour is set on the work font, never on a column's, row's or grid's font.
        OwnDrawInfoFont(info)->SetColor(editFontColor_);
        info.FontColor = editFontColor_;
    }
}

void TgrBaseGrid::LayoutCellButton(TgrCellPaintInfo& info) {
    // Heading cells are laid out by their own routine.
    if (info.DisplayRow <= 0) {
        LayoutHeadingCell(info);
        return;
    }
    info.ButtonType = ResolveButtonType(info.DataCol, info.DataRow, info.DropDownStyle);
    info.HasButton = info.ButtonType != btNone;
    // Cleared first so a cell that no longer has a button keeps no stale rectangle.
    info.ButtonRect = TRect();
    if (!info.HasButton) return;
    TgrCustomButton* button = GetCellButton(info.DisplayCol, info.ButtonType);
    // Without a button object the width is zero: the content stays whole although HasButton stays
    // true.
    Integer w = button ? button->TotalWidth() : 0;
    // Example: content Left 100, Right 130 and button width 40 give Right 90, so the button spans
    // max(100 + kTextMargin, 90) to 130.
    info.ContentRect.Right -= w;
    info.ButtonRect = TRect(std::max(info.ContentRect.Left + kTextMargin, info.ContentRect.Right),
                            info.ContentRect.Top, info.ContentRect.Right + w, info.ContentRect.Bottom);
}

void TgrBaseGrid::SetPaintValue(TgrCellPaintInfo& info, const Variant& value) {
    info.Value = ConvertCellValue(info.ControlType, value);
    // Cleared every time so a check box or picture cell carries no text.
    info.Text.clear();
    if (info.ControlType == ctCheck) {
        // An empty value shows grayed; any other is normalized and then mapped through the
        // column's check-box values.
        info.CheckState = info.Value.IsEmpty() ? cbGrayed
                                               : VariantToCheckState(NormalizeCheckValue(info.Value),
                                                                     EffectiveCheckBoxValues(info.DataCol));
    } else if (info.ControlType == ctText) {
        // Empty and Null values both give an empty text.
        info.Text = info.Value.IsEmpty() || info.Value.IsNull() ? std::string() : VariantToText(info.Value);
    }
}

Variant TgrBaseGrid::NormalizeCheckValue(const Variant& value) {
    // Integers (a check state or a count), Booleans, Null and texts (the
    // check-box texts) pass; any other kind shows the grayed state.
    switch (value.Type()) {
    case varNull:
    case varString:
    case varOleStr:
    case varBoolean:
    case varByte:
    case varSmallint:
    case varInteger:
    case varInt64:
        return value;
    default:
        // The grayed state is returned as a Byte, one of the integer kinds this switch passes.
        return Variant(Byte(cbGrayed));
    }
}

void TgrBaseGrid::ApplyStateColors(TgrCellPaintInfo& info) {
    // A picture keeps the plain colour under it and gets the selection or
    // focus colour blended over it.
    info.ShowsFocus = info.Current && IsFocusCell(info.DisplayCol, info.DisplayRow);
    if (info.ControlType == ctPicture) {
        // Selection is checked before focus, so a selected current cell shows the selection
        // colour.
        if (info.Selected && UsesSelectionColor()) {
            info.SelectionColored = true;
            info.BlendColor = selectionColor_;
        } else if (info.ShowsFocus && focusColor_ != grColorNotSet) {
            // A focus blend leaves SelectionColored unset.
            info.BlendColor = focusColor_;
        }
    } else if (info.Selected && UsesSelectionColor()) {
        info.SelectionColored = true;
        info.Color = selectionColor_;
        // The selection font colour replaces the resolved one only when it is set.
        if (selectionFontColor_ != grColorNotSet) info.FontColor = selectionFontColor_;
    } else if (info.ShowsFocus) {
        if (focusColor_ != grColorNotSet) info.Color = focusColor_;
        if (focusFontColor_ != grColorNotSet) info.FontColor = focusFontColor_;
    }
}

void TgrBaseGrid::DrawCell(Integer displayCol, Integer displayRow, const TRect& rect) {
    DrawGridCell(displayCol, displayRow, IsDisplayCellSelected(displayCol, displayRow), rect);
}

unsigned TgrBaseGrid::GetCellPaintState(Integer displayCol, Integer displayRow) {
    unsigned bits = 0;
    // Bits: 1 current, 2 selected, 4 fixed; they combine, e.g. a selected current cell in a fixed
    // row gives 7.
    if (IsDisplayCellSelected(displayCol, displayRow)) bits |= 2u;
    if (displayCol == curDisplayCol_ && displayRow == curDisplayRow_) bits |= 1u;
    if (displayCol < FixedColTotal() || displayRow < FixedRowTotal()) bits |= 4u;
    return bits;
}

// ------------------------------------------------------------ data cells

void TgrBaseGrid::PaintDataCell(TgrCellPaintInfo& info, bool selected) {
    // Cleared before painting; FinishDataCell records the cell again, so a paint that returns
    // early leaves no cell recorded.
    lastPaintedCell_ = {-1, -1};
    // Cells without a control type and insert-row cells show the default value, not the stored
    // one.
    if (info.ControlType == ctNone || IsInsertRow(info.DisplayRow)) PaintDefaultValueCell(info, selected);
    else PaintByControlType(*this, info, selected);
}

void TgrBaseGrid::PaintDefaultValueCell(TgrCellPaintInfo& info, bool selected) {
    Variant value;
    // The edit-start lock is set to false while the default is computed and back to true
    // afterwards, also when the computation throws.
    LockEditStart(false);
    try {
        value = DefaultCellValue(info.ControlType);
    } catch (...) {
        LockEditStart(true);
        throw;
    }
    LockEditStart(true);
    // No default value gives a plain background.
    if (value.IsEmpty()) {
        PaintEmptyCell(info, selected);
        return;
    }
    SetPaintValue(info, value);
    PaintByControlType(*this, info, selected);
}

void TgrBaseGrid::DrawCellValue(Integer dataCol, Integer dataRow, bool selected, bool shown, const Variant& value,
                                TgrCellPaintInfo& info) {
    // Out-of-range indices, an empty rectangle, a hidden column or a hidden row paint nothing.
    if (!IsDataCellIndex(dataCol, dataRow) || info.CellRect.IsEmpty()) return;
    if (TgrCol* col = gridCols_->ColAt(dataCol); col && !col->Visible()) return;
    if (!IsRowVisible(dataRow)) return;
    // Attributes first, then the value, then the state colours over both, then the painting.
    UpdateDrawInfo(info, shown);
    SetPaintValue(info, value);
    ApplyStateColors(info);
    PaintByControlType(*this, info, selected);
}

void TgrBaseGrid::FinishDataCell(TgrCellPaintInfo& info) {
    // The button is drawn last so it lies over the content.
    if (info.HasButton) DrawCellButton(info, info.Selected);
    lastPaintedCell_ = {info.DisplayCol, info.DisplayRow};
}

void TgrBaseGrid::FillCellBackground(const TgrCellPaintInfo& info, const TRect& rect) {
    if (rect.IsEmpty()) return;
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    if (c->Brush()->Color() != info.Color) c->Brush()->SetColor(info.Color);
    c->FillRect(rect);
    // Picture cells get their blend colour over the fill, aligned to the cell's origin.
    if (info.ControlType == ctPicture && info.BlendColor != grColorNotSet)
        BlendSelectionColor(Canvas(), rect, info.BlendColor, info.CellRect.Left, info.CellRect.Top);
}

bool TgrBaseGrid::CanPaintCellNow(const TgrCellPaintInfo& info) {
    // When painting cannot happen now, the cell is invalidated and painted later.
    if (painting_ || CanPaintNow()) return true;
    InvalidateDisplayCell(info.DisplayCol, info.DisplayRow);
    return false;
}

// ------------------------------------------------------------ texts

void TgrBaseGrid::PaintTextCell(TgrCellPaintInfo& info, const std::string& text, bool selected) {
    if (!CanPaintCellNow(info) || info.CellRect.IsEmpty()) return;
    if (info.ContentRect.Width() > kTextMargin) DrawCellText(info, text, selected);
    else DrawCellMarginOnly(info.ControlType, info, selected);
    FinishDataCell(info);
}

void TgrBaseGrid::DrawCellText(TgrCellPaintInfo& info, const std::string& text, bool) {
    TCanvas* c = Canvas();
    c->Font()->Assign(*info.Font);
    c->Font()->SetColor(info.FontColor);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(info.Color);
    const TRect& content = info.ContentRect;
    // The height passed is the row height less the horizontal grid line; text starts kTextMargin
    // pixels right of the content's left.
    DrawAlignedText(c, text, GetRowHeightAt(info.DisplayRow) - horzLineWidth_, 0, info.WordWrap != wwOff,
                   info.VertAlignment, info.HorzAlignment, content.Top, content.Left + kTextMargin, content);
    if (info.Is3D) RaisedTopLeft(c, content);
}

void TgrBaseGrid::DrawCellMarginOnly(TgrControlType, TgrCellPaintInfo& info, bool) {
    // Nothing is drawn at design time, or outside a paint when painting is not possible now.
    if (IsDesigning() || !(painting_ || CanPaintNow())) return;
    const TRect& cell = info.CellRect;
    // The strip is at most kTextMargin wide, clipped to the cell's right; in 3D it reaches
    // horzLineWidth_ - 1 pixels below the cell's bottom.
    TRect margin(cell.Left, cell.Top, std::min(cell.Left + kTextMargin, cell.Right),
                 cell.Bottom + (info.Is3D ? horzLineWidth_ - 1 : 0));
    FillCellBackground(info, margin);
    // The raised edge is drawn only when no control covers the cell.
    if (info.Is3D && !info.ControlShown) RaisedTopLeft(Canvas(), margin);
}

// ------------------------------------------------------------ check boxes

TRect TgrBaseGrid::CalcCheckBoxRect(bool is3D, Integer margin, Integer width, Integer height, const TRect& content) {
    // Integer division truncates toward zero, also for a box wider than
    // its cell.
    Integer x = std::max<Integer>(content.Left + margin,
                                  content.Left + margin + (content.Right - content.Left - margin - width) / 2 - 1);
    // Example: content 0..50 by 10..30, margin 3, box 13 by 13: x = max(3, 3 + 17 - 1) = 19, y =
    // 10 + 3 = 13, or 14 in 3D.
    Integer y = std::max<Integer>(content.Top, content.Top + (content.Bottom - content.Top - height) / 2 + (is3D ? 1 : 0));
    // Right and bottom are clipped to the content, so a box larger than the content is cut off.
    return TRect(int(x), int(y), int(std::min<Integer>(content.Right, x + width)),
                 int(std::min<Integer>(content.Bottom, y + height)));
}

void TgrBaseGrid::CopyBitmapRect(const TRect& dest, TBitmap* bitmap, const TRect& source, TCopyMode mode) {
    if (!bitmap || dest.IsEmpty() || source.IsEmpty()) return;
    TCanvas* c = Canvas();
    // The copy mode holds only for this copy and is returned to cmSrcCopy, then the canvas handle
    // is restored.
    c->SetCopyMode(mode);
    c->CopyRect(dest, BitmapCanvasHandle(bitmap), source);
    c->SetCopyMode(cmSrcCopy);
    RestoreCanvasHandle();
}

void TgrBaseGrid::PaintCheckBoxCell(TgrCellPaintInfo& info, bool selected) {
    if (info.CellRect.IsEmpty()) return;
    const TRect& content = info.ContentRect;
    if (content.Width() <= kTextMargin) {
        DrawCellMarginOnly(ctCheck, info, selected);
        FinishDataCell(info);
        return;
    }
    FillCellBackground(info, content);
    TCopyMode mode;
    TRect source;
    // Without a check control or a glyph, only the background and the 3D edge are painted.
    TBitmap* glyph = checkControl_ ? checkControl_->GetCheckPicture(info.CheckState, mode, false, source) : nullptr;
    if (glyph) {
        TRect dest = CalcCheckBoxRect(info.Is3D, kTextMargin, source.Width(), source.Height(), content);
        // The source is trimmed to the destination's size, so a clipped box copies only its
        // visible part.
        CopyBitmapRect(dest, glyph,
                       TRect(source.Left, source.Top, source.Left + dest.Width(), source.Top + dest.Height()), mode);
    }
    if (info.Is3D) RaisedTopLeft(Canvas(), content);
    FinishDataCell(info);
}

// ------------------------------------------------------------ pictures

TColor TgrBaseGrid::PictureTransparentColor(TColor listTransparent, TBitmap* picture) {
    // The image list's colour comes first, then the picture's own when it is transparent.
    if (listTransparent != grColorNotSet) return listTransparent;
    if (picture && picture->Transparent()) return picture->TransparentColor();
    return grColorNotSet;
}

void TgrBaseGrid::PaintPictureCell(TgrCellPaintInfo& info, bool selected) {
    if (info.CellRect.IsEmpty()) return;
    TColor listTransparent = grColorNotSet;
    TBitmap* picture = CellPicture(*this, info.Value, listTransparent);
    // A missing or empty picture paints as an empty cell.
    if (!picture || picture->Empty()) {
        // A cell without a picture is painted as an empty cell.
        PaintEmptyCell(info, selected);
        return;
    }
    if (info.ContentRect.Width() > kTextMargin) DrawCellPicture(info, picture, listTransparent, selected);
    else DrawCellMarginOnly(ctPicture, info, selected);
    FinishDataCell(info);
}

void TgrBaseGrid::DrawCellPicture(TgrCellPaintInfo& info, TBitmap* picture, TColor listTransparent, bool) {
    TCanvas* c = Canvas();
    const TRect& content = info.ContentRect;
    TgrPictureOptions o = EffectivePictureOptions(info.DataCol, info.DataRow);
    // True when the current cell holds its own value for this data cell.
    bool editValue = currentCell_ && info.DisplayCol == curDisplayCol_ && info.DisplayRow == curDisplayRow_ &&
                     currentCell_->HasValueFor(info.DataCol, info.DataRow);
    // Precedence: the owner's draw info, then the image list or picture, then the current cell's
    // or the grid's colour.
    TColor transparent = info.TransparentColor;
    if (transparent == grDrawInfoColorNotSet) transparent = PictureTransparentColor(listTransparent, picture);
    if (transparent == grColorNotSet) transparent = editValue ? currentCell_->TransparentColor() : transparentColor_;
    c->Brush()->SetStyle(bsSolid);
    // In 3D the picture lies over the button face colour instead of the cell colour.
    c->Brush()->SetColor(info.Is3D ? clBtnFace : info.Color);
    DrawPicture(c, content, picture, o.KeepAspectRatio, o.Shrink, o.Stretch, o.Center, transparent);
    // The blend goes over the painted picture.
    if (info.BlendColor != grColorNotSet)
        BlendSelectionColor(Canvas(), content, info.BlendColor, info.CellRect.Left, info.CellRect.Top);
    if (info.Is3D) RaisedTopLeft(c, content);
}

// ------------------------------------------------------------ empty cells

void TgrBaseGrid::PaintEmptyCell(TgrCellPaintInfo& info, bool) {
    if (info.CellRect.IsEmpty()) return;
    // Only the content area is filled; the button area is drawn by FinishDataCell.
    FillCellBackground(info, info.ContentRect);
    if (info.Is3D) RaisedTopLeft(Canvas(), info.ContentRect);
    FinishDataCell(info);
}
