/*
 * Draws and drives a check box editor. One shared bitmap strip of eighteen square glyphs is built
 * once. It holds three drawings for each of three styles (cross, check, flat), plus a pressed copy
 * of each nine rows further down; SetCheckBoxStyle picks the rows for the checked, unchecked and
 * grayed states, and GetGlyph adds the pressed offset. SetValue maps any Variant to a state,
 * Toggle steps through the states and keeps one undo snapshot, and Escape or Ctrl+Z restores it. A
 * click or space press shows the pressed glyph and toggles only on release, then raises the change
 * notifications.
 */
#include "grid/GridCheckBox.h"

#include <algorithm>
#include <cstdlib>

#include "grid/GRGLibValues.h"
#include "platform/gui/DrawEdge.h"

namespace {

constexpr int kGlyph = CheckGlyphSize;

// Glyph-local coordinates; the glyph number selects its square, kGlyph rows per glyph down the
// strip.
void Pixel(TCanvas* c, int glyph, int x, int y, TColor colour) { c->SetPixel(x, glyph * kGlyph + y, colour); }

// Diagonal hatching inside (from, from)-(to, to) of a glyph: lines running
// down to the left, every gap pixels, in pairs.
void Hatch(TCanvas* c, int glyph, int from, int to, int gap, TColor colour) {
    // Sets every pixel whose x + y is a multiple of gap, over x and y in [from, to). A gap of 2
    // gives a checkerboard; 3 and 4 give sparser diagonals.
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x)
            if ((x + y) % gap == 0) Pixel(c, glyph, x, y, colour);
}

// Three polylines stacked one pixel apart make a three-pixel-thick mark. For left 2, top 2, right
// 11, bottom 11 and i = 0 the path is (3,5) to (5,7) to (11,1).
void CheckMark(TCanvas* c, int glyph, int left, int top, int right, int bottom, TColor colour) {
    c->Pen()->SetColor(colour);
    for (int i = 0; i < 3; ++i) {
        int y0 = glyph * kGlyph;
        c->MoveTo(left + 1, y0 + top + 3 + i);
        c->LineTo(right - 6, y0 + bottom - 4 + i);
        c->LineTo(right - 1 + 1, y0 + top + i - 1);
    }
}

void Frame(TCanvas* c, int glyph, unsigned edge, unsigned flags) {
    // BF_ADJUST shrinks r to the area inside the edge, so only that inside is filled white and the
    // edge stays.
    TRect r(0, glyph * kGlyph, kGlyph, glyph * kGlyph + kGlyph);
    DrawEdge(c, r, edge, flags | BF_ADJUST);
    c->Brush()->SetColor(clWhite);
    c->FillRect(r);
}

std::unique_ptr<TBitmap> MakeStrip() {
    // Called before the first bitmap is created, since the strip may be built from a static
    // initializer during the first call.
    EnsureGuiApplication();
    auto strip = std::make_unique<TBitmap>();
    strip->SetSize(kGlyph, 18 * kGlyph);
    TCanvas* c = strip->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, kGlyph, 18 * kGlyph));
    c->Pen()->SetColor(clBlack);
    // Cross: sunken frame, inside 2..10.
    for (int g = 0; g < 3; ++g) Frame(c, g, EDGE_SUNKEN, BF_RECT);
    // Two diagonals, each three pixels thick, over 3..9: |x - y| <= 1 and |x + y - 12| <= 1; (6,6)
    // lies on both.
    for (int y = 3; y < 10; ++y)
        for (int x = 3; x < 10; ++x)
            if (std::abs(x - y) <= 1 || std::abs(x + y - 12) <= 1) Pixel(c, 0, x, y, clBlack);
    Hatch(c, 2, 2, 11, 4, clBlack);
    // Check: sunken frame, a check mark of three lines.
    for (int g = 3; g < 6; ++g) Frame(c, g, EDGE_SUNKEN, BF_RECT);
    CheckMark(c, 3, 2, 2, 11, 11, clBlack);
    // The grayed check glyph is a silver checkerboard with the mark drawn over it in gray.
    Hatch(c, 5, 2, 11, 2, clSilver);
    CheckMark(c, 5, 2, 2, 11, 11, clGray);
    // Flat: one-pixel mono frame, a thin X.
    for (int g = 6; g < 9; ++g) Frame(c, g, BDR_RAISEDOUTER, BF_RECT | BF_MONO);
    // The flat X is one pixel thick and spans the glyph from 1 to kGlyph - 2 on both diagonals.
    for (int i = 1; i < kGlyph - 1; ++i) {
        Pixel(c, 6, i, i, clBlack);
        Pixel(c, 6, kGlyph - 1 - i, i, clBlack);
    }
    Hatch(c, 8, 1, 12, 3, clBlack);
    // Pressed forms.
    for (int g = 0; g < 9; ++g) {
        int p = g + 9;
        // Each glyph g is copied to g + 9. GetGlyph depends on that exact offset of 9.
        c->CopyRect(TRect(0, p * kGlyph, kGlyph, p * kGlyph + kGlyph), c, TRect(0, g * kGlyph, kGlyph, g * kGlyph + kGlyph));
        // Cross and check glyphs show pressed by turning white interior pixels silver; pixels
        // already drawn stay. Flat glyphs get a raised mono edge drawn over them instead.
        if (g < 6) {
            for (int y = 2; y < kGlyph - 2; ++y)
                for (int x = 2; x < kGlyph - 2; ++x)
                    if (c->GetPixel(x, p * kGlyph + y) == clWhite) Pixel(c, p, x, y, clSilver);
        } else {
            TRect r(0, p * kGlyph, kGlyph, p * kGlyph + kGlyph);
            DrawEdge(c, r, EDGE_RAISED, BF_RECT | BF_MONO);
        }
    }
    return strip;
}

// A number as a state; numbers outside the three states count as grayed.
TCheckBoxState StateOfNumber(Integer n) {
    return n == cbUnchecked || n == cbChecked || n == cbGrayed ? static_cast<TCheckBoxState>(n) : cbGrayed;
}

}  // namespace

TBitmap* CheckGlyphStrip() {
    // Built on the first call only. The strip is owned by this static for the rest of the program,
    // so callers must never free the pointer.
    static std::unique_ptr<TBitmap> strip = MakeStrip();
    return strip.get();
}

TgrGridCheckBox::TgrGridCheckBox(TComponent* owner) : TgrGridControl(owner) {
    // Builds the shared strip at construction so the first paint does not pay for it.
    CheckGlyphStrip();
    AllowDblClick = false;
    SetCaption("");
    SetCursor(crDefault);
    SetCheckBoxStyle(stCheck);
}

// ------------------------------------------------------------------ value

void TgrGridCheckBox::SetValue(const Variant& value, bool edited, bool byUser) {
    // A new value discards the undo snapshot, so the next Toggle records a fresh one.
    undoSaved_ = false;
    // Null, empty and string values are kept as given and their state is read through the value
    // mapping. An empty value is read as empty text.
    if (value.IsNull() || value.IsEmpty() || value.IsString()) {
        value_ = value;
        state_ = value.IsEmpty() ? CheckStateOfText("", checkBoxValues_) : VariantToCheckState(value, checkBoxValues_);
    } else {
        Integer n = 0;
        try {
            n = value.AsInteger();
        } catch (const Exception&) {
            // A value that cannot be read as an integer shows as grayed.
            n = cbGrayed;
        }
        state_ = StateOfNumber(n);
        // With a value mapping, value_ becomes the mapped value of the state; without one, it is
        // the state's number.
        if (!checkBoxValues_.empty()) CheckValueOfState(state_, checkBoxValues_, value_);
        else value_ = Variant(Byte(state_));
    }
    Invalidate();
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, edited, false, byUser);
}

void TgrGridCheckBox::SetValueIfAllowed(const Variant& value) {
    if (CanChange(false)) SetValue(value, false, false);
}

void TgrGridCheckBox::SetValueByUser(const Variant& value, bool byUser) {
    if (CanEdit(false)) SetValue(value, true, byUser);
}

void TgrGridCheckBox::Toggle() {
    // Only the first toggle after a SetValue is recorded, so undo returns to the value as last
    // set, not to the previous toggle.
    if (!undoSaved_) {
        undoState_ = state_;
        undoValue_ = value_;
        undoSaved_ = true;
    }
    // Unchecked goes to checked, checked goes to grayed when allowGrayed_ and otherwise to
    // unchecked, and grayed goes to unchecked. Toggle neither repaints nor notifies; the callers
    // do.
    TCheckBoxState next = cbChecked;
    if (state_ == cbChecked) next = allowGrayed_ ? cbGrayed : cbUnchecked;
    else if (state_ == cbGrayed) next = cbUnchecked;
    if (!checkBoxValues_.empty()) {
        CheckValueOfState(next, checkBoxValues_, value_);
        // The state is read back from the mapped value, so it always matches what value_ maps to.
        state_ = VariantToCheckState(value_, checkBoxValues_);
    } else {
        state_ = next;
        value_ = Variant(Byte(next));
    }
}

void TgrGridCheckBox::NotifyToggled() {
    if (OnCaretChange) OnCaretChange(this, true);
    if (OnTextChange) OnTextChange(this, true, false, true);
}

// ------------------------------------------------------------------ glyphs

void TgrGridCheckBox::SetCheckBoxStyle(TgrCheckBoxStyle style) {
    // stCheck uses rows 3, 4, 5, stFlat uses 6, 7, 8, and any other style uses 0, 1, 2. A state
    // that has a custom glyph keeps its index.
    int first = style == stFlat ? 6 : (style == stCheck ? 3 : 0);
    // Strip order per style: checked, unchecked, grayed.
    if (!customGlyphs_[cbChecked]) glyphIndex_[cbChecked] = first;
    if (!customGlyphs_[cbUnchecked]) glyphIndex_[cbUnchecked] = first + 1;
    if (!customGlyphs_[cbGrayed]) glyphIndex_[cbGrayed] = first + 2;
    style_ = style;
    Invalidate();
}

TBitmap* TgrGridCheckBox::GetGlyph(TCheckBoxState state, TCopyMode& copyMode, bool pressedAllowed, TRect& source) {
    // Out-of-range states are drawn as the nearest of the three.
    int s = std::clamp(static_cast<int>(state), 0, 2);
    // The mouse decides the pressed look while it is tracking; otherwise a held space key decides
    // it.
    bool pressedNow = tracking_ ? pressed_ : spaceHeld_;
    int index = glyphIndex_[std::size_t(s)] + (pressedAllowed && pressedNow ? 9 : 0);
    // Any index of 6 or more (the flat rows and their pressed copies) is drawn with merge copy, so
    // the background shows through.
    copyMode = glyphIndex_[std::size_t(s)] >= 6 ? cmMergeCopy : cmSrcCopy;
    source = TRect(0, index * kGlyph, kGlyph, index * kGlyph + kGlyph);
    return CheckGlyphStrip();
}

void TgrGridCheckBox::PaintCheck(TCanvas* canvas, const TRect& rect, bool drawFocus) {
    int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return;
    // Painting into an off-screen bitmap filled with the canvas brush and then copying it once
    // keeps the glyph and focus rect from flickering.
    TBitmap bmp;
    bmp.SetSize(w, h);
    TCanvas* b = bmp.Canvas();
    b->Brush()->Assign(*canvas->Brush());
    b->Pen()->Assign(*canvas->Pen());
    b->FillRect(TRect(0, 0, w, h));
    TCopyMode mode;
    TRect source;
    TBitmap* glyph = GetGlyph(state_, mode, true, source);
    // The glyph is centred with one pixel to the left, and Ctl3D moves it one pixel right and
    // down. For a width 7 over the glyph: left = 3 - 1 = 2, or 3 with Ctl3D.
    int left = (w - kGlyph) / 2 - 1;
    int top = (h - kGlyph) / 2;
    if (Ctl3D) {
        ++left;
        ++top;
    }
    TRect at(left, top, left + kGlyph, top + kGlyph);
    if (drawFocus) {
        TRect f(at.Left - 5, at.Top - 2, at.Right + 5, at.Bottom + 2);
        int inset = Ctl3D ? 1 : 0;
        // dx is the larger overflow past either side, taken off both sides. For at.Left 2 and
        // inset 0, f.Left is -3, so dx is at least 3.
        int dx = std::max({0, inset - f.Left, f.Right - w});
        int dy = std::max({0, inset - f.Top, f.Bottom - h});
        // Clipped to the bitmap and kept symmetric around the glyph.
        f = TRect(at.Left - 5 + dx, at.Top - 2 + dy, at.Right + 5 - dx, at.Bottom + 2 - dy);
        if (!f.IsEmpty()) b->DrawFocusRect(f);
    }
    TRect clipped;
    if (IntersectRect(clipped, at, TRect(0, 0, w, h))) {
        // The source is offset by the same amount as the clipped part, so a glyph cut off at the
        // left edge shows its right-hand pixels.
        TRect src(source.Left + clipped.Left - at.Left, source.Top + clipped.Top - at.Top,
                  source.Left + clipped.Right - at.Left, source.Top + clipped.Bottom - at.Top);
        b->SetCopyMode(mode);
        b->DrawImage(glyph->Image(), clipped, src);
        b->SetCopyMode(cmSrcCopy);
    }
    TCopyMode saved = canvas->CopyMode();
    canvas->SetCopyMode(cmSrcCopy);
    canvas->DrawImage(bmp.Image(), rect, TRect(0, 0, w, h));
    canvas->SetCopyMode(saved);
    if (Ctl3D) {
        TRect edge = rect;
        DrawEdge(canvas, edge, BDR_RAISEDINNER, BF_TOP);
    }
}

void TgrGridCheckBox::PaintWindow(TCanvas* canvas) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    PaintCheck(canvas, ClientRect(), HasFocusOrGridHas() || AlwaysShowFocus);
}

// ------------------------------------------------------------------- mouse

void TgrGridCheckBox::LeftButtonDown(TShiftState shift, int x, int y) {
    if (!Designing() && CanFocus()) SetFocus();
    if (AllowEdit) {
        tracking_ = true;
        SetMouseCapture(true);
        // A refused edit still holds the capture until MouseUp but never shows the pressed glyph.
        refused_ = !CanEdit(true);
        if (refused_) {
            tracking_ = false;
        } else {
            pressed_ = true;
            Invalidate();
        }
    }
    TgrGridControl::LeftButtonDown(shift, x, y);
}

void TgrGridCheckBox::MouseMove(TShiftState shift, int x, int y) {
    if (tracking_ && !refused_) {
        // The pressed area reaches three pixels left of the control.
        bool inside = x >= -3 && x <= Width() - 1 && y >= 0 && y <= Height() - 1;
        if (inside != pressed_) {
            pressed_ = inside;
            Invalidate();
        }
    }
    TgrGridControl::MouseMove(shift, x, y);
}

void TgrGridCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    bool changed = false;
    if (button == mbLeft) {
        if (tracking_) {
            tracking_ = false;
            // A toggle happens only when the button is released while the pointer is still inside
            // the pressed area.
            if (pressed_) {
                pressed_ = false;
                Toggle();
                Invalidate();
                changed = true;
            }
        }
        refused_ = false;
        if (MouseCapture()) SetMouseCapture(false);
    }
    if (changed) NotifyToggled();
    TgrGridControl::MouseUp(button, shift, x, y);
}

void TgrGridCheckBox::CaptureReleased() {
    if (MouseCapture()) SetMouseCapture(false);
    // Only the pressed look is cleared, so a later MouseUp does not toggle.
    if (pressed_) {
        pressed_ = false;
        Invalidate();
    }
}

// ---------------------------------------------------------------- keyboard

bool TgrGridCheckBox::DoKeyDown(Word16& key, TShiftState shift) {
    if (TgrGridControl::DoKeyDown(key, shift)) return true;
    if (Swallowing()) {
        key = 0;
        return true;
    }
    // Escape with Shift is not an undo key. Undo acts only when a snapshot exists, that is, after
    // a toggle since the last SetValue.
    bool undoKey = (key == VK_ESCAPE && !shift.Contains(ssShift)) || (key == 'Z' && shift.Contains(ssCtrl));
    if (undoKey && undoSaved_) {
        key = 0;
        bool cancel = false;
        if (OnUndo) OnUndo(this, true, cancel);
        if (!cancel) {
            Variant saved = undoValue_;
            // SetValue clears the snapshot, so a second undo key does nothing.
            SetValue(saved, false, false);
            if (OnCaretChange) OnCaretChange(this, true);
        }
    }
    if (key != 0 && OnAfterKeyDown) OnAfterKeyDown(this, key, shift);
    // A zero key tells the caller the key was handled.
    return key == 0;
}

bool TgrGridCheckBox::DoKeyPress(char& key) {
    if (TgrGridControl::DoKeyPress(key)) return true;
    if (Swallowing()) {
        key = 0;
        return true;
    }
    if (key == ' ') {
        // Set before asking CanEdit and cleared only when editing is allowed. A refused press
        // leaves it set, so the matching key-up does not toggle.
        spacePending_ = true;
        if (CanEdit(true)) {
            spacePending_ = false;
            spaceHeld_ = true;
            Repaint();
        }
        // Space is consumed even when editing is refused.
        key = 0;
        return true;
    }
    if (OnAfterKeyPress) OnAfterKeyPress(this, key);
    return key == 0;
}

void TgrGridCheckBox::DoKeyUp(Word16& key, TShiftState shift) {
    TgrGridControl::DoKeyUp(key, shift);
    if (key == VK_SPACE && spaceHeld_) {
        spaceHeld_ = false;
        // The toggle happens on release, after the pressed glyph has been shown while the key was
        // held. Click runs before the change notifications.
        if (!spacePending_) {
            Toggle();
            Invalidate();
            Click();
            NotifyToggled();
        }
    } else if (key == VK_SPACE && spacePending_) {
        spacePending_ = false;
    }
    if (key != 0 && OnAfterKeyUp) OnAfterKeyUp(this, key, shift);
}
