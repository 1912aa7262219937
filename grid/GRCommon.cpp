/*
 * Text primitives for grid cells: measuring, wrapping into lines, and drawing with an underlined
 * accelerator and a selection highlight. All positions are int byte offsets into a string_view and
 * step by character lengths, so multibyte characters are never split. Line lists and measurements
 * come from calling NextWrappedLine repeatedly, each call returning the byte length of the next
 * line. DrawAlignedText and DrawEditText choose between a wrapped path and a single-line path;
 * both reach DrawTextPiece, which splits out the selection or hands off to DrawTextAccel. Two
 * globals shape the metrics: MbcsEnabled adds line spacing and ItalicOverhangIncluded changes
 * measured widths.
 */
#include "grid/GRCommon.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/gui/Bitmap.h"

// When true, a font with external leading gets one extra pixel between lines (see
// ExtraLineSpacing).
bool MbcsEnabled = false;
// Set by ProbeItalicOverhang; when true, TextExtentOf takes the overhang off each nonzero width.
bool ItalicOverhangIncluded = false;

namespace {

inline int ViewSize(std::string_view t) { return static_cast<int>(t.size()); }

// n is clamped to [0, size]: a negative n gives an empty view and an n past the end gives the
// whole text, e.g. "abc" with 5 gives "abc".
std::string_view Head(std::string_view text, int n) {
    return text.substr(0, std::size_t(std::clamp(n, 0, ViewSize(text))));
}

// Both ends are clamped and to never falls below from, so "abcdef" with from 4 and to 2 gives an
// empty view instead of failing.
std::string_view Slice(std::string_view text, int from, int to) {
    from = std::clamp(from, 0, ViewSize(text));
    to = std::clamp(to, from, ViewSize(text));
    return text.substr(std::size_t(from), std::size_t(to - from));
}

// Text output without background, clipped to clip, at (x, y) as its top
// left corner.
void TextOutClipped(TCanvas* canvas, int x, int y, std::string_view text, const TRect& clip) {
    // Nothing is drawn for empty text or an empty clip, and the canvas state is left alone.
    if (text.empty() || clip.IsEmpty()) return;
    TBrush saved;
    saved.Assign(*canvas->Brush());
    // A clear brush draws only the glyphs, so a selection box drawn earlier stays visible; the
    // brush and alignment are restored afterwards.
    canvas->Brush()->SetStyle(bsClear);
    unsigned align = canvas->SetTextAlign(TA_LEFT | TA_TOP);
    canvas->TextRect(clip, x, y, std::string(text));
    canvas->SetTextAlign(align);
    canvas->Brush()->Assign(saved);
}

int TextWidthOf(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text) {
    return TextExtentOf(canvas, tm, text, ViewSize(text)).cx;
}

// The width of text with its line breaks measured as spaces.
int WidthBreaksAsSpaces(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text) {
    // breaksAsNothing is false, so each line break adds the width of one space, e.g. "ab\ncd"
    // measures as wide as "ab cd".
    int w = 0;
    TextWidthWithBreaks(canvas, tm, text, w, false, false, ViewSize(text));
    return w;
}

// The drawn part of a line: without a trailing line break and, for right
// alignment, without the leading blanks that were skipped.
void DrawnPart(std::string_view line, TgrHorzAlignment alignment, int& skip, int& length) {
    // The trailing break is dropped by its own character length. For right alignment the leading
    // blanks are counted in skip, e.g. "  ab" gives skip 2 and length 2.
    int n = ViewSize(line);
    if (EndsWithLineBreak(line, n)) n -= PrevCharLength(line, n);
    skip = alignment == htaRight ? SkipBlanks(line, n) : 0;
    length = n - skip;
}

// Gives the y of the first of count lines. Bottom alignment starts at the last line's slot and
// steps up one pitch per extra line while that stays at or below top: with top 0, bottom 50,
// height 10, extra 0 and 3 lines, y goes 40, 30, 20. Centring returns top when the lines fill the
// space, otherwise (50 - 30) / 2 = 10.
int FirstLineTopFor(int top, const TRect& rect, int count, const TgrTextMetric& tm, TgrVertAlignment alignment,
                    int extra) {
    if (count <= 0) return top;
    int pitch = tm.tmHeight + extra;
    switch (alignment) {
        case vtaBottom: {
            int y = rect.Bottom - tm.tmHeight;
            for (int i = 1; i < count && y - extra - tm.tmHeight >= top; ++i) y -= pitch;
            return std::max(y, top);
        }
        case vtaCenter:
            if (count * pitch + 1 >= rect.Bottom - top) return top;
            return top + (rect.Bottom - top - count * pitch) / 2;
        default: return top;
    }
}

}  // namespace

// ------------------------------------------------------------ flags

bool ProbeItalicOverhang() {
    EnsureGuiApplication();
    TBitmap bmp;
    bmp.SetSize(1, 1);
    TCanvas* c = bmp.Canvas();
    c->Font()->SetName("MS Sans Serif");
    c->Font()->SetStyle(fsItalic);
    // A text extent that already includes the italic overhang shows it only once, so "XX" comes
    // out narrower than twice "X" (e.g. 9 and 17).
    int one = c->TextExtent("X").cx;
    int two = c->TextExtent("XX").cx;
    ItalicOverhangIncluded = two < 2 * one;
    return ItalicOverhangIncluded;
}

TgrTextMetric GetTextMetric(TCanvas* canvas) {
    TTextMetric m = canvas->TextMetrics();
    TgrTextMetric tm;
    tm.tmHeight = m.tmHeight;
    tm.tmExternalLeading = m.tmExternalLeading;
    tm.tmAveCharWidth = m.tmAveCharWidth;
    // The overhang is always 0 here, so every overhang term below adds nothing for metrics made by
    // this function.
    tm.tmOverhang = 0;
    return tm;
}

int ExtraLineSpacing(const TgrTextMetric& tm) { return MbcsEnabled && tm.tmExternalLeading > 0 ? 1 : 0; }

// ------------------------------------------------------- text primitives

int FindLineBreak(std::string_view text, int n) {
    // Gives the earlier of the first CR or LF within n bytes, or -1 when neither is found:
    // "a\nb\rc" gives 1.
    int cr = FindChar(text, '\r', n);
    int lf = FindChar(text, '\n', n);
    if (cr < 0) return lf;
    if (lf < 0) return cr;
    return std::min(cr, lf);
}

bool IsBlankAt(std::string_view text, int i) {
    return i >= 0 && i < ViewSize(text) && (text[std::size_t(i)] == ' ' || text[std::size_t(i)] == '\t');
}

// A word character is any in-range byte position that is neither a blank nor a line break.
bool IsWordCharAt(std::string_view text, int i) {
    return i >= 0 && i < ViewSize(text) && !IsBlankAt(text, i) && !IsLineBreakAt(text, i);
}

// Takes the later of the last space and the last tab before n; a negative result means no blank
// was found.
int FindLastBlank(std::string_view text, int n) { return std::max(FindCharBack(text, ' ', n), FindCharBack(text, '\t', n)); }

int SkipBlanks(std::string_view text, int n) {
    n = std::min(n, ViewSize(text));
    int i = 0;
    while (i < n && IsBlankAt(text, i)) ++i;
    return i;
}

// Walks back one whole character at a time, so the result is a character's first byte; -1 when the
// first n bytes hold no word character.
int FindLastWordChar(std::string_view text, int n) {
    n = std::min(n, ViewSize(text));
    while (n > 0) {
        int len = PrevCharLength(text, n);
        int start = n - len;
        if (IsWordCharAt(text, start)) return start;
        n = start;
    }
    return -1;
}

// Skips the word at i and then the gap after it, giving the distance to the next word: "ab  cd"
// from 0 gives 4. A negative i counts from 0.
int WordForwardLength(std::string_view text, int i) {
    int p = std::max(0, i);
    while (IsWordCharAt(text, p)) p += CharLengthAt(text, p);
    while (p < ViewSize(text) && !IsWordCharAt(text, p)) p += CharLengthAt(text, p);
    return p - std::max(0, i);
}

// Mirrors WordForwardLength backwards, first over the gap and then over the word: "ab  cd" from 4
// gives 4.
int WordBackLength(std::string_view text, int n) {
    n = std::min(n, ViewSize(text));
    int p = n;
    while (p > 0 && !IsWordCharAt(text, p - PrevCharLength(text, p))) p -= PrevCharLength(text, p);
    while (p > 0 && IsWordCharAt(text, p - PrevCharLength(text, p))) p -= PrevCharLength(text, p);
    return n - p;
}

// Counts up to chars whole characters within the first maxBytes bytes. Forwards, it stops before a
// character that would cross maxBytes. Backwards, each step is clamped to what is left, so it
// never goes below 0. Both counts are 0 when chars or maxBytes is not positive.
void CountMbcsChars(std::string_view text, int chars, int maxBytes, bool fromEnd, int& byteCount, int& charCount) {
    byteCount = 0;
    charCount = 0;
    maxBytes = std::min(maxBytes, ViewSize(text));
    if (chars <= 0 || maxBytes <= 0) return;
    std::string_view area = Head(text, maxBytes);
    if (fromEnd) {
        int p = maxBytes;
        while (charCount < chars && p > 0) {
            int len = std::min(p, std::max(1, PrevCharLength(area, p)));
            p -= len;
            ++charCount;
        }
        byteCount = maxBytes - p;
    } else {
        int p = 0;
        while (charCount < chars && p < maxBytes) {
            int len = std::max(1, static_cast<int>(Utf8CharSize(text, std::size_t(p))));
            if (p + len > maxBytes) break;
            p += len;
            ++charCount;
        }
        byteCount = p;
    }
}

int BytesForChars(std::string_view text, int n, int max, bool fromEnd) {
    int bytes, chars;
    CountMbcsChars(text, n, max, fromEnd, bytes, chars);
    return bytes;
}

// Counts the characters that start inside the first min(n, max, size) bytes; a character that
// starts inside but runs past the limit still counts, and a step of at least 1 always ends the
// loop.
int CharsInBytes(std::string_view text, int n, int max) {
    int limit = std::min({n, max, ViewSize(text)});
    int count = 0;
    for (int p = 0; p < limit; p += std::max(1, static_cast<int>(Utf8CharSize(text, std::size_t(p))))) ++count;
    return count;
}

// ------------------------------------------------------------ measuring

TSize TextExtentOf(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int n) {
    std::string_view part = Head(text, n);
    // An empty part still reports the height of a space, so an empty line keeps its line height.
    TSize size = part.empty() ? TSize(0, canvas->TextHeight(" ")) : canvas->TextExtent(std::string(part));
    if (ItalicOverhangIncluded && size.cx > 0) size.cx -= tm.tmOverhang;
    return size;
}

void TextWidthWithBreaks(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int& width,
                         bool addOverhang, bool breaksAsNothing, int n) {
    std::string_view area = Head(text, n);
    width = 0;
    // Each break adds a space width unless breaksAsNothing is set. SkipLineBreak moves past the
    // break, so "ab\ncd" with widths 10 and 10 and a space of 4 gives 24. The overhang is added
    // once, at the end.
    int space = breaksAsNothing ? 0 : TextWidthOf(canvas, tm, " ");
    int p = 0;
    while (p < ViewSize(area)) {
        int br = FindLineBreak(area.substr(std::size_t(p)), ViewSize(area) - p);
        int end = br < 0 ? ViewSize(area) : p + br;
        width += TextWidthOf(canvas, tm, Slice(area, p, end));
        if (br < 0) break;
        p = end;
        SkipLineBreak(area, p);
        width += space;
    }
    if (width > 0 && addOverhang) width += tm.tmOverhang;
}

// Adds to the caller's width instead of resetting it: for each break character, the break's
// measured width is replaced by a space's width.
void BreaksAsSpaces(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int& width, int n) {
    std::string_view area = Head(text, n);
    int space = TextWidthOf(canvas, tm, " ");
    for (int p = 0; p < ViewSize(area);) {
        int len = CharLengthAt(area, p);
        if (IsLineBreakAt(area, p)) width += space - TextWidthOf(canvas, tm, Slice(area, p, p + len));
        p += std::max(1, len);
    }
}

bool EndsWithLineBreak(std::string_view text, int n) {
    n = std::min(n, ViewSize(text));
    if (n <= 0) return false;
    // Checks whether the last whole character in the first n bytes is a break; false for n <= 0.
    return IsLineBreakAt(text, n - PrevCharLength(text, n));
}

// ------------------------------------------------------------ wrapping

bool NextWrappedLine(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int& n,
                     TgrHorzAlignment alignment, int width) {
    // n receives the byte length of the next line, including what it consumes (skipped leading
    // blanks, trailing blanks and the break), so offset += n lands on the next line's start.
    n = 0;
    if (text.empty()) return false;
    int skipped = 0;
    if (alignment == htaRight) {
        skipped = SkipBlanks(text, ViewSize(text));
        // Right-aligned lines drop their leading blanks; these still count in n through skipped.
        text = text.substr(std::size_t(skipped));
    }
    int remaining = ViewSize(text);
    // Every nonzero width gets the overhang added, so the fit allows for the slant of italics.
    auto measure = [&](int len) {
        int w = TextExtentOf(canvas, tm, text, len).cx;
        return w > 0 ? w + tm.tmOverhang : w;
    };

    // A first guess from the average character width, corrected one
    // character at a time.
    int guess = tm.tmAveCharWidth > 0 ? width / tm.tmAveCharWidth : 0;
    // The guess in characters becomes bytes, capped by what is left: a width of 100 and an average
    // of 7 give 14 characters.
    int len = BytesForChars(text, guess, remaining, false);
    // A break inside the guess ends the line there.
    int br = FindLineBreak(text, len);
    if (br >= 0) len = br;
    int w = measure(len);
    // Grows one character at a time while the next one still fits and no break is reached;
    // otherwise shrinks until the line fits or is empty.
    if (w < width) {
        while (len < remaining && !IsLineBreakAt(text, len)) {
            int next = len + CharLengthAt(text, len);
            int nw = measure(next);
            if (nw > width) break;
            len = next;
            w = nw;
        }
    } else {
        while (w > width && len > 0) {
            len -= PrevCharLength(text, len);
            w = measure(len);
        }
    }

    // A line that ends inside a word is cut after its last blank; a single
    // word longer than the width stays cut at the width.
    if (len < remaining && IsWordCharAt(text, len) && len > 0) {
        // The cut goes after the blank, so the blank stays on this line and the next line starts
        // with the word.
        int blank = FindLastBlank(text, len);
        if (blank >= 0) len = blank + 1;
    }
    if (alignment == htaRight) {
        // Right alignment ends the line after its last word character. The trailing blanks then
        // lead the next line, where SkipBlanks passes over them.
        if (len > 0 && IsBlankAt(text, len - 1)) {
            int last = FindLastWordChar(text, len);
            len = last < 0 ? len : last + CharLengthAt(text, last);
        }
    } else {
        while (IsBlankAt(text, len)) ++len;
    }
    // The break belongs to the line it ends.
    SkipLineBreak(text, len);
    // A line is never empty: even when not one character fits the width, it takes one character so
    // callers always move forward.
    if (len == 0) len = CharLengthAt(text, 0);
    n = skipped + len;
    // False only when there is no text left, which ends the callers' loops.
    return n > 0;
}

// Fills list with the start offset of each line. maxLines 0 means no limit. Without wrapping, or
// when WrapPossible refuses, the list holds the single offset 0. The width passed on is one less
// than given.
void WrapIntoLineList(TCanvas* canvas, std::string_view text, int height, int maxLines, TgrIntegerList& list,
                      bool wrap, TgrHorzAlignment alignment, int width) {
    list.Clear();
    TgrTextMetric tm = GetTextMetric(canvas);
    int extra = ExtraLineSpacing(tm);
    if (!wrap || !WrapPossible(height - extra, tm.tmHeight + extra)) {
        list.Add(0);
        return;
    }
    int offset = 0;
    int n = 0;
    while (maxLines == 0 || list.Count() < maxLines) {
        if (!NextWrappedLine(canvas, tm, text.substr(std::size_t(offset)), n, alignment, width - 1)) break;
        list.Add(offset);
        offset += n;
    }
    // The list is never empty. Text that ends in a break gets an extra empty line at its end, so
    // "ab\n" gives offsets 0 and 3.
    if (list.Count() == 0) list.Add(0);
    else if (offset >= ViewSize(text) && EndsWithLineBreak(text, ViewSize(text)) &&
             (maxLines == 0 || list.Count() < maxLines))
        list.Add(ViewSize(text));
}

// Counts lines the way WrapIntoLineList builds them, but with no line limit and no WrapPossible
// check. Empty text still counts as 1 line, and a trailing break adds 1.
void MeasureWrappedText(TCanvas* canvas, std::string_view text, int width, int& height, int& lineCount, bool wrap,
                        TgrHorzAlignment alignment) {
    TgrTextMetric tm = GetTextMetric(canvas);
    lineCount = 1;
    if (wrap) {
        int count = 0;
        int offset = 0;
        int n = 0;
        while (NextWrappedLine(canvas, tm, text.substr(std::size_t(offset)), n, alignment, width - 1)) {
            ++count;
            offset += n;
        }
        lineCount = std::max(1, count) + (EndsWithLineBreak(text, ViewSize(text)) ? 1 : 0);
    }
    height = lineCount * LinePitch(tm);
}

// ------------------------------------------------------------ drawing

int FirstLineTop(int top, const TRect& rect, const TgrIntegerList* lines, const TgrTextMetric& tm,
                 TgrVertAlignment alignment, int extra) {
    // A null list counts as zero lines, which gives top back.
    return FirstLineTopFor(top, rect, lines ? lines->Count() : 0, tm, alignment, extra);
}

// a is the 1-based position of the accelerator character, and 0 or a value beyond n means none.
// The text before it, the underlined character and the rest are drawn in turn; clip.Left moves up
// after each piece so the pieces never overlap. Drawing stops once x passes clip.Right. The
// function returns the x after the text.
int DrawTextAccel(TCanvas* canvas, const TgrTextMetric& tm, int x, int a, int n, std::string_view text,
                  TRect clip, unsigned, int y) {
    std::string_view all = Head(text, n);
    n = ViewSize(all);
    if (a > 0 && a <= n) {
        if (a >= 2) {
            std::string_view before = Head(all, a - 1);
            TextOutClipped(canvas, x, y, before, clip);
            x += TextWidthOf(canvas, tm, before);
            clip.Left = std::max(clip.Left, x);
        }
        if (x >= clip.Right) return x;
        int len = std::max(1, CharLengthAt(all, a - 1));
        std::string_view accel = Slice(all, a - 1, a - 1 + len);
        TFontStyles style = canvas->Font()->Style();
        canvas->Font()->SetStyle(style | fsUnderline);
        TextOutClipped(canvas, x, y, accel, clip);
        x += TextWidthOf(canvas, tm, accel);
        // The style is restored right after the accelerator, so the rest is not underlined.
        canvas->Font()->SetStyle(style);
        clip.Left = std::max(clip.Left, x);
        if (x >= clip.Right) return x;
        std::string_view rest = Slice(all, a - 1 + len, n);
        TextOutClipped(canvas, x, y, rest, clip);
        return x + TextWidthOf(canvas, tm, rest);
    }
    TextOutClipped(canvas, x, y, all, clip);
    return x + TextWidthOf(canvas, tm, all);
}

// Takes one of three paths: wrapped lines; DrawSingleLine for anything other than top-left text
// without breaks; or, for plain left-top text, a fill and direct drawing.
void DrawAlignedText(TCanvas* canvas, std::string_view text, int height, int accelerator, bool wrap,
                     TgrVertAlignment vertical, TgrHorzAlignment horizontal, int top, int x, const TRect& rect) {
    if (rect.IsEmpty()) return;
    TgrTextMetric tm = GetTextMetric(canvas);
    int extra = ExtraLineSpacing(tm);
    int pitch = tm.tmHeight + extra;
    top += extra;
    if (horizontal == htaDefault) horizontal = htaLeft;

    if (wrap && WrapPossible(height - extra, pitch)) {
        canvas->FillRect(rect);
        // Right alignment leaves one pixel spare and clips away everything left of x.
        int width = rect.Right - x;
        TRect area = rect;
        if (horizontal == htaRight) {
            width -= 1;
            area.Left = std::max(area.Left, x);
        }
        TgrIntegerList lines;
        bool haveList = false;
        // Only bottom and centre alignment need the line count up front to place the first line;
        // the list is capped at rect height / pitch + 1, e.g. 45 / 15 + 1 = 4.
        if ((vertical == vtaBottom || vertical == vtaCenter) && !text.empty()) {
            WrapIntoLineList(canvas, text, height, rect.Height() / std::max(1, pitch) + 1, lines, true, horizontal,
                             width);
            haveList = true;
        }
        int y = FirstLineTop(top, rect, haveList ? &lines : nullptr, tm, vertical, extra);
        int offset = 0;
        int a = accelerator;
        for (int index = 0; y <= rect.Bottom; ++index) {
            int n = 0;
            if (haveList) {
                if (index >= lines.Count()) break;
                offset = lines[index];
                // The next line's offset bounds this one, and the last line runs to the end of the
                // text.
                n = (index + 1 < lines.Count() ? lines[index + 1] : ViewSize(text)) - offset;
            } else if (!NextWrappedLine(canvas, tm, text.substr(std::size_t(offset)), n, horizontal, width - 1)) {
                break;
            }
            std::string_view line = Slice(text, offset, offset + n);
            int skip, length;
            DrawnPart(line, horizontal, skip, length);
            std::string_view drawn = Slice(line, skip, skip + length);
            int lineWidth = TextWidthOf(canvas, tm, drawn);
            int lx = x;
            // Places a right-aligned line so that it ends one pixel left of rect.Right; a centred
            // line is never placed left of x.
            if (horizontal == htaRight) lx = rect.Right - lineWidth - 1 - (lineWidth > 0 ? tm.tmOverhang : 0);
            else if (horizontal == htaCenter)
                lx = std::max(x, rect.Left + (rect.Width() - (lineWidth + tm.tmOverhang)) / 2);
            // The accelerator is shifted by the skipped blanks, and a -= n below moves it into the
            // next line's positions: an accelerator at 5 after a 4-byte line becomes 1 on the next
            // line.
            DrawTextAccel(canvas, tm, lx, a - skip, length, drawn, TRect(area.Left, y, rect.Right, rect.Bottom), 0, y);
            y += pitch;
            a -= n;
            offset += n;
        }
        return;
    }
    if (horizontal != htaLeft || vertical == vtaBottom || vertical == vtaCenter ||
        FindLineBreak(text, ViewSize(text)) >= 0) {
        // Scrolling to the full length makes right-aligned text show its end.
        int scroll = horizontal == htaRight ? ViewSize(text) : 0;
        DrawSingleLine(canvas, tm, text, accelerator, vertical, horizontal, clNone, clNone, 0, 0, top, x, rect, scroll,
                       ViewSize(text));
        return;
    }
    canvas->FillRect(rect);
    DrawTextAccel(canvas, tm, x, accelerator, ViewSize(text), text, rect, 0, top);
}

void DrawEditText(TCanvas* canvas, std::string_view text, int height, bool wrap, TgrVertAlignment vertical,
                  TgrHorzAlignment horizontal, TColor selFontColor, TColor selColor, int selLength, int selStart,
                  const TgrIntegerList* lines, int firstLine, int scroll, int top, int x, const TRect& rect) {
    if (rect.IsEmpty()) return;
    TgrTextMetric tm = GetTextMetric(canvas);
    int extra = ExtraLineSpacing(tm);
    top += extra;
    if (horizontal == htaDefault) horizontal = htaLeft;
    // Without a line list the cell is only cleared.
    if (!lines) {
        canvas->FillRect(rect);
        return;
    }
    if (wrap && WrapPossible(height - extra, tm.tmHeight + extra)) {
        DrawWrappedLines(canvas, tm, text, vertical, horizontal, selFontColor, selColor, selLength, selStart, *lines,
                         firstLine, top, x, rect);
        return;
    }
    // Edit text is drawn without an accelerator.
    DrawSingleLine(canvas, tm, text, 0, vertical, horizontal, selFontColor, selColor, selLength, selStart, top, x,
                   rect, scroll, ViewSize(text));
}

void DrawSingleLine(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int accelerator,
                    TgrVertAlignment vertical, TgrHorzAlignment horizontal, TColor selFontColor, TColor selColor,
                    int selLength, int selStart, int top, int x, const TRect& rect, int scroll, int length) {
    // For centring, y moves down only when more than one pixel is left over.
    canvas->FillRect(rect);
    text = Head(text, length);
    length = ViewSize(text);
    int extra = ExtraLineSpacing(tm);
    TRect clip(std::max(rect.Left, x), top, rect.Right, rect.Bottom);
    int y = top;
    if (vertical == vtaBottom) {
        y = rect.Bottom - tm.tmHeight;
    } else if (vertical == vtaCenter) {
        if (rect.Bottom - top - tm.tmHeight > 1) y = top + (rect.Bottom - top - tm.tmHeight) / 2;
    }
    // With a selection, the clip is limited to this line's band so the highlight stays within the
    // line.
    if (selLength > 0) {
        clip.Top = y;
        clip.Bottom = std::min(clip.Bottom, y + tm.tmHeight + extra);
    }

    int start = 0, end = length;
    int width = 0, n = 0;
    switch (horizontal) {
        case htaRight: {
            // Right: text ends at scroll and is fitted backwards, and x is set so that it ends one
            // pixel before rect.Right.
            end = std::clamp(scroll, 0, length);
            FitTextInWidth(canvas, tm, Head(text, end), htaRight, width, n, rect.Right - x, end);
            start = end - n;
            x = rect.Right - (width + 1);
            break;
        }
        case htaCenter: {
            int whole = WidthBreaksAsSpaces(canvas, tm, text);
            if (scroll > 0) {
                start = std::clamp(scroll, 0, length);
                whole = WidthBreaksAsSpaces(canvas, tm, Slice(text, start, length));
            }
            // The text is centred in the clip, but x only moves right: with clip.Left 0, Right 100
            // and a width of 40, room is 30, so an x of 2 becomes 30.
            int room = (rect.Right - clip.Left - whole) / 2;
            if (room >= x - clip.Left) x = clip.Left + room;
            break;
        }
        default: {
            // Left: text starts at scroll and the fitted byte count sets the end.
            start = std::clamp(scroll, 0, length);
            FitTextInWidth(canvas, tm, Slice(text, start, length), htaLeft, width, n, rect.Right - x, length - start);
            end = start + n;
            break;
        }
    }

    // Piece by piece between line breaks; a break shows as one space.
    int p = start;
    // The accelerator and selection are made relative to each piece's start.
    int a = accelerator - start;
    while (p < end && x < clip.Right) {
        std::string_view rest = Slice(text, p, end);
        int br = FindLineBreak(rest, ViewSize(rest));
        int pieceEnd = br < 0 ? end : p + br;
        x = DrawTextPiece(canvas, tm, Slice(text, p, pieceEnd), extra, a, selFontColor, selColor, selLength,
                          selStart - p, y, x, clip, pieceEnd - p);
        a -= pieceEnd - p;
        p = pieceEnd;
        if (br < 0 || p >= end || x >= clip.Right) break;
        int q = p;
        SkipLineBreak(text, q);
        // A break is drawn as one space, highlighted when its position falls inside the selection;
        // a and p then step over all of the break's bytes.
        bool selected = selLength > 0 && p >= selStart && p < selStart + selLength;
        x = DrawTextPiece(canvas, tm, " ", extra, 0, selFontColor, selColor, selected ? 1 : 0, 0, y, x, clip, 1);
        a -= q - p;
        p = q;
    }
}

void DrawWrappedLines(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, TgrVertAlignment vertical,
                      TgrHorzAlignment horizontal, TColor selFontColor, TColor selColor, int selLength, int selStart,
                      const TgrIntegerList& lines, int firstLine, int top, int x, const TRect& rect) {
    int count = lines.Count();
    // A firstLine outside the list only clears the cell.
    if (firstLine < 0 || firstLine >= count) {
        canvas->FillRect(rect);
        return;
    }
    int extra = ExtraLineSpacing(tm);
    int pitch = tm.tmHeight + extra;
    TRect area = rect;
    if (horizontal == htaRight) area.Left = std::max(area.Left, x);
    int y = FirstLineTopFor(top, rect, count - firstLine, tm, vertical, extra);
    canvas->FillRect(rect);
    // s tracks the selection start relative to the current line's start and drops by each line's
    // length as the loop moves on.
    int s = selStart - lines[firstLine];
    for (int i = firstLine; i < count && rect.Bottom >= y; ++i) {
        int lineStart = lines[i];
        int lineEnd = i + 1 < count ? lines[i + 1] : ViewSize(text);
        std::string_view line = Slice(text, lineStart, lineEnd);
        int skip, length;
        DrawnPart(line, horizontal, skip, length);
        std::string_view drawn = Slice(line, skip, skip + length);
        int w = TextWidthOf(canvas, tm, drawn);
        int lx = x;
        if (horizontal == htaRight) lx = rect.Right - (w + tm.tmOverhang) - 1;
        else if (horizontal == htaCenter) lx = std::max(x, rect.Left + (rect.Width() - w - tm.tmOverhang) / 2);
        // Each line is clipped to its own pitch.
        TRect clip(area.Left, y, rect.Right, std::min(rect.Bottom, y + pitch));
        DrawTextPiece(canvas, tm, drawn, extra, 0, selFontColor, selColor, selLength, s - skip, y, lx, clip, length);
        s -= lineEnd - lineStart;
        y += pitch;
    }
}

int DrawTextPiece(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, int extra, int accelerator,
                  TColor selFontColor, TColor selColor, int selLength, int selStart, int y, int x, const TRect& clip,
                  int n) {
    text = Head(text, n);
    n = ViewSize(text);
    // An inverted clip draws nothing and leaves x unchanged.
    if (clip.Right < clip.Left || clip.Bottom < clip.Top) return x;
    // A selection that began before this piece is trimmed to its part inside: start -3 with length
    // 5 becomes 0 and 2.
    if (selStart < 0) {
        selLength += selStart;
        selStart = 0;
    }
    if (selLength > 0 && selStart < n) {
        int c = std::min(selLength, n - selStart);
        std::string_view before = Head(text, selStart);
        std::string_view selected = Slice(text, selStart, selStart + c);
        std::string_view after = Slice(text, selStart + c, n);
        int wb = TextWidthOf(canvas, tm, before);
        int ws = TextWidthOf(canvas, tm, selected);
        // The highlight box starts where the selected text does, never left of the clip, and is
        // one line high; the text is drawn over it afterwards.
        TRect box(std::max(x + wb, clip.Left), clip.Top, x + wb + ws, clip.Top + tm.tmHeight + extra);
        if (c > 0 && box.Right >= box.Left && box.Bottom >= box.Top) DrawSelectionShape(canvas, tm, box, selColor, clip);
        TextOutClipped(canvas, x, y, before, clip);
        TColor fontColor = canvas->Font()->Color();
        // Only the selected part uses selFontColor, and the font colour is restored for the part
        // after it.
        canvas->Font()->SetColor(selFontColor);
        TextOutClipped(canvas, x + wb, y, selected, clip);
        canvas->Font()->SetColor(fontColor);
        TextOutClipped(canvas, x + wb + ws, y, after, clip);
        return x + wb + ws + TextWidthOf(canvas, tm, after);
    }
    return DrawTextAccel(canvas, tm, x, accelerator, n, text, clip, 0, y);
}

void DrawSelectionShape(TCanvas* canvas, const TgrTextMetric& tm, const TRect& box, TColor colour, const TRect& clip) {
    TFontStyles style = canvas->Font()->Style();
    int s = 0;
    // For italics the box slants by the overhang, one pixel less when bold, so the highlight
    // follows the glyphs.
    if (style & fsItalic) s = std::max(0, tm.tmOverhang - ((style & fsBold) ? 1 : 0));
    int w = box.Width() + s;
    int h = box.Height();
    if (w <= 0 || h <= 0) return;
    TBitmap shape;
    shape.SetSize(w, h);
    TCanvas* c = shape.Canvas();
    c->Brush()->Assign(*canvas->Brush());
    // The bitmap is filled with the canvas brush first, so the corners outside the slanted shape
    // match the cell background.
    c->FillRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(colour);
    c->Brush()->SetStyle(bsSolid);
    c->Pen()->SetColor(colour);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    // The top edge is shifted right by s and the bottom edge left, giving a parallelogram; with s
    // 0 it is a plain rectangle.
    c->Polygon({TPoint(s, 0), TPoint(w - 1, 0), TPoint(w - s - 1, h - 1), TPoint(0, h - 1)});
    // The copy is cut at the clip's right and bottom edges, and the copy mode is restored
    // afterwards.
    TRect dest(box.Left, box.Top, std::min(box.Left + w, clip.Right), std::min(box.Top + h, clip.Bottom));
    if (dest.IsEmpty()) return;
    TCopyMode mode = canvas->CopyMode();
    canvas->SetCopyMode(cmSrcCopy);
    canvas->DrawImage(shape.Image(), dest, TRect(0, 0, dest.Width(), dest.Height()));
    canvas->SetCopyMode(mode);
}

// Gives in n the bytes, counted from the start or, for right alignment, from the end, that reach
// the available width. It starts from a guess based on the average character width and grows one
// character at a time while the width is below available, so the last character may reach past the
// edge and be cut by the clip. Centring takes the whole text.
void FitTextInWidth(TCanvas* canvas, const TgrTextMetric& tm, std::string_view text, TgrHorzAlignment alignment,
                    int& width, int& n, int available, int total) {
    text = Head(text, total);
    total = ViewSize(text);
    bool fromEnd = alignment == htaRight;
    if (alignment == htaCenter) {
        n = total;
    } else {
        int chars = tm.tmAveCharWidth > 0 ? available / tm.tmAveCharWidth : 0;
        n = BytesForChars(text, chars, total, fromEnd);
        // A CR LF pair is never split by the cut.
        if (!fromEnd && n > 0 && n < total && IsLineBreakAt(text, n - 1) && CharLengthAt(text, n - 1) == 2) ++n;
        if (fromEnd && n > 0 && n < total && IsLineBreakAt(text, total - n - 1) &&
            CharLengthAt(text, total - n - 1) == 2)
            ++n;
    }
    auto part = [&](int len) { return fromEnd ? Slice(text, total - len, total) : Head(text, len); };
    width = WidthBreaksAsSpaces(canvas, tm, part(n));
    while (width < available && n < total) {
        int len = fromEnd ? PrevCharLength(text, total - n) : CharLengthAt(text, n);
        n += std::max(1, len);
        width = WidthBreaksAsSpaces(canvas, tm, part(n));
    }
    if (width > 0) width += tm.tmOverhang;
}

// Removes the & marks. position receives the 1-based index in text of the first character after a
// single &, e.g. "Save &As" gives "Save As" and 6. A doubled "&&" leaves one literal & and marks
// nothing, so "A&&B" gives "A&B" and 0.
void StripAccelerator(std::string_view caption, int& position, std::string& text) {
    position = 0;
    int size = ViewSize(caption);
    // A caption with no & is copied unchanged.
    if (FindChar(caption, '&', size) < 0) {
        text = std::string(caption);
        return;
    }
    text.clear();
    int i = 0;
    while (i < size) {
        int amp = FindChar(caption.substr(std::size_t(i)), '&', size - i);
        if (amp < 0) {
            text += caption.substr(std::size_t(i));
            break;
        }
        amp += i;
        text += caption.substr(std::size_t(i), std::size_t(amp - i));
        if (amp + 1 >= size) break;  // a final lone "&" disappears
        int len = std::max(1, CharLengthAt(caption, amp + 1));
        if (position == 0 && caption[std::size_t(amp + 1)] != '&') position = ViewSize(text) + 1;
        text += caption.substr(std::size_t(amp + 1), std::size_t(len));
        i = amp + 1 + len;
    }
}
