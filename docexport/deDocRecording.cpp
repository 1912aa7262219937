// Recording operations of the document engine: every drawing call becomes a
// page item in pixels, placed relative to the drawing area.

#include <algorithm>
#include <cmath>

#include "docexport/deConsts.h"
#include "docexport/deCstDocEng.h"
#include "docexport/deUtils.h"
#include "platform/gui/Icon.h"
#include "platform/core/MathUtils.h"
#include "platform/core/Strings.h"

namespace {

// For example, 2.5 becomes 2 and 3.5 becomes 4.
double RoundHE(double v) { return RoundHalfEven(v); }  // halves to even

// The characters of s, one string each.
std::vector<std::string> Chars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // A size of 0 counts as one byte, so malformed bytes still advance i and the loop ends.
        std::size_t n = Utf8CharSize(s, i);
        if (n == 0) n = 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string Join(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
    std::string out;
    // A `to` past the end stops at the last element.
    for (std::size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
    return out;
}

}  // namespace

// ---- guards and conversion ------------------------------------------------------

bool TdeCustomDocumentEngine::TextGuard() const {
    // An item is recorded only after the document has started, when the engine supports the kind
    // of item and the caller's item set includes it.
    return started_ && (capabilities_ & capText) && (itemsToRender_ & ItemBit(irText));
}
bool TdeCustomDocumentEngine::ImageGuard() const {
    return started_ && (capabilities_ & capImage) && (itemsToRender_ & ItemBit(irImage));
}
bool TdeCustomDocumentEngine::ShapeGuard() const {
    return started_ && (capabilities_ & capShape) && (itemsToRender_ & ItemBit(irShape));
}

TdePoint TdeCustomDocumentEngine::PlacePoint(double x, double y) const {
    // Caller units become pixels, then are shifted into the drawing area. With left_ 50 and x
    // converting to 100 pixels, the result is 150.
    return {ToPixelsX(x) + left_, ToPixelsY(y) + top_};
}

TdeRect TdeCustomDocumentEngine::RectToPixels(const TdeRect& r) const {
    // No area offset is added here. TextBox and PlaceImage add left_/top_ themselves; TextRect's
    // clip rectangle and DrawImageStream do not.
    return {ToPixelsX(r.Left), ToPixelsY(r.Top), ToPixelsX(r.Right), ToPixelsY(r.Bottom)};
}

// The height of "W" in the font serves as the line height for paragraphs and table rows.
double TdeCustomDocumentEngine::LineHeight(const TFont& font) const { return TextExtent("W", font).cy; }

double TdeCustomDocumentEngine::TextHeightUnits(const std::string& text) const {
    double one = ToPixelsY(1);
    // Pixels are divided by the pixels of one unit to give caller units; a zero scale gives 0.
    return one != 0 ? TextExtent(text, font_).cy / one : 0;
}

// ---- text ---------------------------------------------------------------------------

TdeTextItem* TdeCustomDocumentEngine::NewTextItem(const std::string& text, double x, double y) const {
    // Returns null when the guard fails or the placed point lies outside the area. Otherwise the
    // caller owns the item until AddItem, and it takes the current font, brush, rotation,
    // alignment and effects.
    if (!TextGuard()) return nullptr;
    TdePoint p = PlacePoint(x, y);
    if (!InArea(p.X, p.Y)) return nullptr;
    auto* item = new TdeTextItem;
    item->X = p.X;
    item->Y = p.Y;
    item->Lines.Add(text);
    item->Font.Assign(font_);
    item->Brush.Assign(brush_);
    item->Rotation = rotation_;
    item->Alignment = textAlignment_;
    item->Effects.Assign(&effects_);
    return item;
}

void TdeCustomDocumentEngine::TextOut(const std::string& text, double x, double y) {
    if (TdeTextItem* item = NewTextItem(text, x, y)) AddItem(item);
}

void TdeCustomDocumentEngine::TextRect(const TdeRect& rect, const std::string& text, double x, double y) {
    TdeTextItem* item = NewTextItem(text, x, y);
    if (!item) return;
    item->SetClipped(true);
    // The clip rectangle is in pixels without the area offset, unlike the item's position.
    item->ClipRect = RectToPixels(rect);
    AddItem(item);
}

void TdeCustomDocumentEngine::AngledTextOut(const std::string& text, int direction, double x, double y) {
    // The height of the whole text is measured once and used as the step between characters.
    const double h = TextHeightUnits(text);
    const double theta = DegToRad(rotation_);
    // Each character becomes its own text item, stepped along the rotation. At rotation 90 with h
    // 10, sin is 1 and cos about 0, so x grows by 10 per character; any direction other than 1
    // steps backwards.
    for (const std::string& c : Chars(text)) {
        TextOut(c, x, y);
        if (direction == 1) {
            x += h * std::sin(theta);
            y += h * std::cos(theta);
        } else {
            x -= h * std::sin(theta);
            y -= h * std::cos(theta);
        }
    }
}

void TdeCustomDocumentEngine::TextBox(const TdeRect& rect, const std::string& text, TdeHAlignment hAlign,
                                      TdeVAlignment vAlign) {
    if (!TextGuard()) return;
    TdeRect r = RectToPixels(rect);
    r.Left += left_;
    r.Top += top_;
    // Only the top-left corner must be inside the area.
    if (!InArea(r.Left, r.Top)) return;
    // The box is cut at the area's edge. With left_ 50, a right edge of 600 pixels and right_ 500,
    // the right edge becomes 500.
    r.Right = std::min(r.Right + left_, right_);
    r.Bottom = std::min(r.Bottom + top_, bottom_);
    auto* item = new TdeTextBoxItem;
    item->X = r.Left;
    item->Y = r.Top;
    item->Width = r.Right - r.Left;
    item->Height = r.Bottom - r.Top;
    item->Font.Assign(font_);
    item->Brush.Assign(brush_);
    item->Pen.Assign(pen_);
    item->Frame.Assign(&frame_);
    item->HAlign = hAlign;
    item->VAlign = vAlign;
    // The wrap width leaves out frame insets 0 and 2, and text variables are substituted before
    // wrapping.
    const double w = item->Width - item->Frame.Insets[0] - item->Frame.Insets[2];
    WrapText(SubstituteVariables(text, false), item->Lines, font_, false, w, w);
    AddItem(item);
}

int TdeCustomDocumentEngine::WrapText(const std::string& text, TWideStrings& lines, const TFont& font, bool fit,
                                      double firstWidth, double width) const {
    auto measure = [&](const std::string& s) { return static_cast<double>(TextExtent(s, font).cx); };
    // Without fit, the rounded width is returned.
    int result = static_cast<int>(RoundHE(width));
    // Fit mode replaces the lines with the text as one line and returns its width plus a space and
    // twice the pen width.
    if (fit) {
        lines.Clear();
        lines.Add(text);
        result = static_cast<int>(RoundHE(measure(text + " ") + 2 * pen_.Width()));
    } else if (width > 0) {
        // Wrapping continues the last existing line: its free space is firstWidth while at most
        // one line exists, otherwise width, less what the last line already uses.
        double avail = lines.Count() > 1 ? width : firstWidth;
        if (lines.Count() > 0) avail -= measure(lines.Get(lines.Count() - 1));
        const std::vector<std::string> chars = Chars(text);
        const std::size_t n = chars.size();
        // Space, CR, LF and NUL end a segment.
        auto isBreak = [](const std::string& c) { return c == " " || c == "\r" || c == "\n" || c == std::string(1, '\0'); };
        auto isNewline = [](const std::string& c) { return c == "\r" || c == "\n"; };
        std::size_t start = 0;
        bool ended = false;  // the previous character ended a segment
        bool stop = false;
        for (std::size_t p = 0; p < n && !stop; ++p) {
            const std::string& c = chars[p];
            // A segment ends at a break right after ordinary text, or at the last character. In "a
            // b" the first space ends "a ", the second joins the next segment " b", and in "\r\n"
            // the "\n" is dropped.
            const bool ends = p == n - 1 || (isBreak(c) && !ended);
            if (!ends) {
                if (isNewline(c) && ended) start = p + 1;  // belongs to no segment
                ended = false;
                continue;
            }
            // A newline is left out of its segment, while an ending space stays in it.
            const bool newline = isNewline(c);
            std::vector<std::string> seg(chars.begin() + static_cast<std::ptrdiff_t>(start),
                                         chars.begin() + static_cast<std::ptrdiff_t>(newline ? p : p + 1));
            const bool endIncluded = !newline && isBreak(c);
            std::string segText = Join(seg, 0, seg.size());
            double w = measure(segText);
            // A segment that does not fit the free space starts a new line. While it is wider than
            // a whole line, the longest leading part that fits is split off.
            if (w > avail) {
                while (w > width) {
                    // The longest leading part before the ending character
                    // that fits the line.
                    std::size_t maxK = endIncluded ? seg.size() - 1 : seg.size();
                    if (maxK >= seg.size()) maxK = seg.size() - 1;  // keep a rest
                    std::size_t k = 0;
                    // Counts down from maxK, so the first fit found is the longest.
                    for (std::size_t t = maxK; t >= 1; --t) {
                        if (measure(Join(seg, 0, t)) <= width) {
                            k = t;
                            break;
                        }
                    }
                    if (k == 0) {  // not even one character fits
                        // The rest of the text is left unwrapped and not added.
                        stop = true;
                        break;
                    }
                    lines.Add(Join(seg, 0, k));
                    seg.erase(seg.begin(), seg.begin() + static_cast<std::ptrdiff_t>(k));
                    segText = Join(seg, 0, seg.size());
                    w = measure(segText);
                }
                if (stop) break;
                // The leftover part starts its own line, leaving width - w free.
                lines.Add(segText);
                avail = width - w;
            } else {
                // A fitting segment joins the last line, or becomes the first line when there are
                // none.
                if (lines.Count() == 0)
                    lines.Add(segText);
                else
                    lines.Put(lines.Count() - 1, lines.Get(lines.Count() - 1) + segText);
                avail -= w;
            }
            // A newline ends the line with "\r\n" and opens an empty line with full width. With
            // ample width, "ab\ncd" gives "ab\r\n" and "cd".
            if (newline) {
                if (lines.Count() == 0) lines.Add("");
                lines.Put(lines.Count() - 1, lines.Get(lines.Count() - 1) + "\r\n");
                lines.Add("");
                avail = width;
            }
            start = p + 1;
            ended = true;
        }
    }
    // Text ending in a newline leaves an empty last line, which is removed.
    if (lines.Count() > 0 && lines.Get(lines.Count() - 1).empty()) lines.Delete(lines.Count() - 1);
    return result;
}

// ---- paragraphs ------------------------------------------------------------------------

TdeParagraphItem* TdeCustomDocumentEngine::NewParagraph(double x, double y) const {
    // The formatting is copied with its factor set to 1.0. The width is the area's width less the
    // left and right indents.
    auto* p = new TdeParagraphItem;
    p->X = x;
    p->Y = y;
    p->Formatting.Assign(&textFormatting_);
    p->Formatting.SetF(1.0);
    p->Font.Assign(font_);
    p->Brush.Assign(brush_);
    p->Effects.Assign(&effects_);
    p->Width = right_ - left_ - textFormatting_.RightIndentPx() - textFormatting_.LeftIndentPx();
    return p;
}

// Not started: nothing opens.
void TdeCustomDocumentEngine::BeginPara() {
    if (!started_) return;
    if (para_) EndPara();  // an open paragraph is closed, not lost
    // The space before is added to the flow even when the paragraph then falls outside the area
    // and is not opened.
    flowY_ += textFormatting_.SpaceBeforePx();
    const double y = top_ + flowY_;
    if (!InArea(left_, y)) return;
    para_ = NewParagraph(left_, y);
    // The paragraph may fill the rest of the area; EndPara later shrinks it to its lines.
    para_->Height = bottom_ - y;
    // Pieces left from an earlier paragraph are freed.
    for (auto* p : pieces_) delete p;
    pieces_.clear();
}

double TdeCustomDocumentEngine::ParagraphText(const std::string& text) {
    if (!TextGuard() || !para_) return 0;
    // Text goes to the last overflow piece, or to the paragraph while there are none.
    TdeParagraphItem* holder = pieces_.empty() ? para_ : pieces_.back();
    WrapText(SubstituteVariables(text, false), holder->Lines, font_, false,
             holder->Width - holder->Formatting.FirstLineIndentPx(), holder->Width);
    const double l = LineHeight(font_);
    // A negative remaining height means the holder's lines overflow it. Height 100, line height
    // 20, spacing 1 and 7 lines give -40.
    double remaining = holder->Height - l * holder->Lines.Count() * holder->Formatting.LineSpacing;
    while (remaining < 0) {
        const double step = l * holder->Formatting.LineSpacing;
        if (step <= 0 || step > bottom_ - top_) break;  // no piece can take a line this tall
        auto* piece = NewParagraph(left_, top_);
        piece->Height = bottom_ - top_;
        piece->Present = true;
        // The overflowing lines are rounded up, one more when pieces already exist. In the example
        // above, -40 / 20 moves 2 lines, or 3 with pieces.
        int n = static_cast<int>(std::ceil(std::fabs(remaining) / step));
        if (!pieces_.empty()) ++n;
        // Keep at least one line in the holder so the text always moves on.
        n = std::min(n, holder->Lines.Count() - 1);
        if (n <= 0) {
            delete piece;
            break;
        }
        std::string moved;
        // The moved lines are joined and wrapped again into the full-area piece, which then
        // becomes the holder.
        for (int i = holder->Lines.Count() - n; i < holder->Lines.Count(); ++i) moved += holder->Lines.Get(i);
        for (int i = 0; i < n; ++i) holder->Lines.Delete(holder->Lines.Count() - 1);
        WrapText(SubstituteVariables(moved, false), piece->Lines, font_, false,
                 piece->Width - piece->Formatting.FirstLineIndentPx(), piece->Width);
        remaining = piece->Height - l * piece->Lines.Count() * piece->Formatting.LineSpacing;
        pieces_.push_back(piece);
        holder = piece;
    }
    // The remaining height is returned in caller units; it stays negative when the loop stopped
    // with lines still overflowing.
    return remaining / f_;
}

void TdeCustomDocumentEngine::EndPara() {
    if (!started_ || !para_) return;
    const double l = LineHeight(font_);
    TdeParagraphItem* para = para_;
    para_ = nullptr;
    // The paragraph is shrunk to its lines, and the flow moves below it.
    para->Height = l * para->Lines.Count() * para->Formatting.LineSpacing;
    flowY_ += para->Height;
    AddItem(para);
    std::vector<TdeParagraphItem*> pieces;
    // Pieces are taken out of the member first, so AddItem and NewPage work with no paragraph
    // open.
    pieces.swap(pieces_);
    // Without automatic pages the overflow pieces are freed and their lines are not recorded.
    if (!autoPaginate_) {
        for (auto* p : pieces) delete p;
        return;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Each piece goes on a new page; only the last one is shrunk to its lines.
        NewPage();
        TdeParagraphItem* piece = pieces[i];
        piece->Present = false;
        if (i + 1 == pieces.size()) piece->Height = l * piece->Lines.Count() * piece->Formatting.LineSpacing;
        const double h = piece->Height;
        const bool last = i + 1 == pieces.size();
        AddItem(piece);  // frees it when the document has ended meanwhile
        // started_ is checked again because AddItem or NewPage may have ended the document.
        if (last && started_) flowY_ += h;
    }
}

void TdeCustomDocumentEngine::EndParaAsTextItems() {
    if (!started_ || !para_) return;
    const double l = LineHeight(font_);
    // The paragraph is freed when this returns; only the text items built from its lines are
    // recorded.
    std::unique_ptr<TdeParagraphItem> para(para_);
    para_ = nullptr;
    // Overflow pieces are discarded, so their lines are not turned into items.
    for (auto* p : pieces_) delete p;
    pieces_.clear();
    para->Height = l * para->Lines.Count() * para->Formatting.LineSpacing;
    flowY_ += para->Height;
    const TdeTextFormatting& f = para->Formatting;
    const int count = para->Lines.Count();
    for (int i = 0; i < count; ++i) {
        const std::string line = para->Lines.Get(i);
        auto* t = new TdeTextItem;
        t->Font.Assign(para->Font);
        t->Brush.Assign(para->Brush);
        // The first line adds the first-line indent to x and loses it from its width.
        double x = para->X + f.LeftIndentPx() + (i == 0 ? f.FirstLineIndentPx() : 0);
        double w = para->Width - (i == 0 ? f.FirstLineIndentPx() : 0);
        const double lineWidth = TextExtent(line, para->Font).cx;
        std::string shown = Trim(line);
        if (f.Alignment == haRight)
            x += w - lineWidth;
        else if (f.Alignment == haCenter)
            x += (w - lineWidth) / 2;
        else if (f.Alignment == haJustify && i < count - 1)
            shown = JustifyText(shown, para->Font, w);
        t->X = x;
        // Each line sits one line height times the spacing below the previous one.
        t->Y = para->Y + i * TextExtent(line, para->Font).cy * f.LineSpacing;
        t->Lines.Add(shown);
        AddItem(t);
    }
}

// ---- tables -------------------------------------------------------------------------------

std::vector<TdeColumn*> TdeCustomDocumentEngine::BeginTable(double x, double y, int columnCount) {
    // An empty column vector means no table was opened.
    if (!started_ || columnCount <= 0) return {};
    if (table_) EndTable();  // an open table is closed, not lost
    TdePoint p = PlacePoint(x, y);
    if (!InArea(p.X, p.Y)) return {};
    // The table stays open in table_ until EndTable, with the space from its corner to the area's
    // right and bottom.
    auto* t = new TdeTableItem(this, columnCount);
    t->Settings.Assign(&tableSettings_);
    t->Font.Assign(font_);
    t->Pen.Assign(pen_);
    t->Brush.Assign(brush_);
    t->Effects.Assign(&effects_);
    t->X = p.X;
    t->Y = p.Y;
    t->AvailableWidth = right_ - p.X;
    t->AvailableHeight = bottom_ - p.Y;
    table_ = t;
    return t->Columns();
}

double TdeCustomDocumentEngine::NewRowHeight(double requested, bool automatic) {
    // table_ must be open; NewRow and NewRowAuto check it.
    TdeTableItem* t = table_;
    const double h0 = t->TotalHeight();
    t->RowCells.emplace_back();
    t->RowIndex += 1;
    // The page body is the page height less margins, header and footer; the title height is taken
    // off for the limit.
    const double body = page_.Pixels(plHeight) - page_.Pixels(plBottomMargin) - page_.Pixels(plFooterHeight) -
                        page_.Pixels(plTopMargin) - page_.Pixels(plHeaderHeight);
    const double limit = body - t->Settings.TitleHeightPx();
    double h;
    Integer rowHeight;
    if (automatic) {
        // An automatic row height over the limit is lowered in the table's settings and stays
        // lowered for later rows.
        if (t->Settings.RowHeightPx() > limit) t->Settings.SetRowHeightPx(limit - 1);
        h = t->Settings.RowHeightPx();
        rowHeight = static_cast<Integer>(RoundHE(h));
    } else if (requested > limit) {
        // A requested height over the limit is cut down to it.
        h = limit;
        rowHeight = static_cast<Integer>(std::floor(limit));
    } else {
        h = requested;
        rowHeight = static_cast<Integer>(RoundHE(requested));
    }
    t->RowHeights.push_back(rowHeight);
    // Returns the space left under the new row in caller units. With bottom_ 1000, table Y 200,
    // earlier rows 300, row 50 and f_ 2, the result is 225.
    return (bottom_ - t->Y - h0 - h) / f_;
}

double TdeCustomDocumentEngine::NewRow(double height) {
    // A negative result tells the caller there is no room, here because no table is open.
    if (!table_) return -1 / f_;
    return NewRowHeight(ToPixelsY(height), false);
}

double TdeCustomDocumentEngine::NewRowAuto() {
    if (!table_) return -1 / f_;
    return NewRowHeight(0, true);
}

void TdeCustomDocumentEngine::TableCellText(int column, const std::string& text) {
    // Cells need an open table, a row started with NewRow or NewRowAuto, and a column in range.
    if (!TextGuard() || !table_ || table_->RowIndex < 0 || column < 0 || column >= table_->ColumnCount()) return;
    TdeTableItem* t = table_;
    TdeColumn* col = t->Column(column);
    const auto& in = t->Settings.CellInsetsPx();
    auto* item = new TdeTextItem;
    // X and Y hold the column and row index, not pixels.
    item->X = column;
    item->Y = t->RowIndex;
    item->Font.Assign(font_);
    item->Brush.Assign(brush_);
    // The wrap width is the rounded column width less the rounded left and right insets.
    const double w = RoundHE(col->Width()) - RoundHE(in[0]) - RoundHE(in[2]);
    const bool fit = t->Settings.AutoFitColumns;
    const int used = WrapText(SubstituteVariables(text, false), item->Lines, font_, fit, w, w);
    // Auto-fit widens the column to the text plus insets. Used width 80 with insets 4+4 in a
    // column 70 wide gives 88.
    if (fit && used + in[0] + in[2] > col->Width()) col->SetWidth(used + in[0] + in[2]);
    Integer& rowHeight = t->RowHeights[static_cast<std::size_t>(t->RowIndex)];
    // The row grows to the cell's lines plus the top and bottom insets; it never shrinks.
    const Integer need = static_cast<Integer>(RoundHE(LineHeight(font_) * item->Lines.Count()) + RoundHE(in[1]) +
                                              RoundHE(in[3]));
    rowHeight = std::max(rowHeight, need);
    t->RowCells[static_cast<std::size_t>(t->RowIndex)].emplace_back(item);
}

void TdeCustomDocumentEngine::TableCellImage(int column, TGraphic* graphic, double width, double height) {
    if (!ImageGuard() || !table_ || table_->RowIndex < 0 || column < 0 || column >= table_->ColumnCount() ||
        !graphic)
        return;
    // The image is registered before the item is built; -1 means nothing is placed.
    const Integer index = RegisterImage(graphic, Preferences()->UseImagesAsResources());
    if (index < 0) return;  // nothing to show
    TdeTableItem* t = table_;
    TdeColumn* col = t->Column(column);
    const auto& in = t->Settings.CellInsetsPx();
    auto item = std::make_unique<TdeImageItem>();
    item->Settings.Assign(&imageSettings_);
    if (item->Settings.Framed) {
        item->Frame.Assign(&frame_);
        item->Pen.Assign(pen_);
    }
    item->Brush.Assign(brush_);
    item->ImageIndex = index;
    item->X = column;
    item->Y = t->RowIndex;
    double sw, sh;
    // Actual size takes the graphic's pixels; otherwise the caller's size is converted.
    if (item->Settings.ActualSize) {
        sw = graphic->Width();
        sh = graphic->Height();
    } else {
        sw = ToPixelsX(width);
        sh = ToPixelsY(height);
    }
    // o is the cell's outer width.
    double o = RoundHE(sw + in[0] + in[2]);
    double r;
    if (t->Settings.AutoFitColumns) {
        if (col->Width() < o) col->SetWidth(o);
        r = RoundHE(sh + in[1] + in[3]);
    } else {
        // Without auto-fit the image is narrowed to the column and its height scaled to keep the
        // aspect. sw 200, sh 100, column 104 and insets 2 each give o 104 and r = 50 + 4 = 54.
        o = std::min(o, col->Width());
        r = sw != 0 ? RoundHE((o - in[0] - in[2]) * sh / sw + in[1] + in[3]) : RoundHE(in[1] + in[3]);
    }
    Integer& rowHeight = t->RowHeights[static_cast<std::size_t>(t->RowIndex)];
    rowHeight = std::max(rowHeight, static_cast<Integer>(r));
    // The size is now fixed in Width and Height, so the actual-size setting is cleared.
    item->Settings.ActualSize = false;
    item->Width = o - in[0] - in[2];
    item->Height = r - in[1] - in[3];
    item->BoxRect = {0, 0, item->Width, item->Height};
    t->RowCells[static_cast<std::size_t>(t->RowIndex)].push_back(std::move(item));
}

void TdeCustomDocumentEngine::EndTable() {
    if (!started_ || !table_) return;
    TdeTableItem* t = table_;
    // Tables are numbered in the order they end.
    ++tableCounter_;
    t->TableNumber = tableCounter_;
    // RowDistribution starts with the page the table begins on, then holds the number of rows
    // placed on each page, and ends with 0.
    t->RowDistribution.assign(1, currentPage_);
    // c tracks the bottom of the last placed row, starting below the titles when they are shown.
    double c = t->Y + (t->Settings.ShowTitles ? t->Settings.TitleHeightPx() : 0);
    Integer count = 0;
    for (std::size_t r = 0; r < t->RowHeights.size(); ++r) {
        for (int attempt = 0;; ++attempt) {
            const TdePageItem* page = PageItem(currentPage_);
            const TdePageSettings& s = page ? page->Settings : page_;
            const double h = s.Pixels(plHeight), tm = s.Pixels(plTopMargin), hh = s.Pixels(plHeaderHeight);
            const double bm = s.Pixels(plBottomMargin), fh = s.Pixels(plFooterHeight);
            // Rows taller than the page body are cut to it.
            c += t->RowHeights[r];
            const double body = h - tm - hh - bm - fh;
            t->RowHeights[r] = std::min<Integer>(t->RowHeights[r], static_cast<Integer>(std::floor(body)));
            // A row that does not fit ends the part on this page; it is tried once more on the
            // next page.
            if (c <= h - bm - fh || attempt > 0) {  // a retried row always stays
                ++count;
                break;
            }
            t->RowDistribution.push_back(count);
            table_ = nullptr;  // not open while it is added
            AddItem(t);
            if (autoPaginate_) NewPage();
            if (!started_) return;  // the document ended meanwhile; cleanup freed the table
            table_ = t;
            const TdePageItem* now = PageItem(currentPage_);
            const TdePageSettings& ns = now ? now->Settings : page_;
            // The continued table starts below the new page's top margin and header.
            c = ns.Pixels(plTopMargin) + ns.Pixels(plHeaderHeight);
            count = 0;
        }
    }
    t->RowDistribution.push_back(count);
    t->RowDistribution.push_back(0);
    // table_ is cleared before AddItem, so the table is no longer open while it is added.
    t->Finished = false;
    table_ = nullptr;
    AddItem(t);
}

// ---- shapes ----------------------------------------------------------------------------------

void TdeCustomDocumentEngine::AddShape(TdeShapeType type, const TdePoints& points, bool fill,
                                       const TdePoint* cornerSize) {
    // Points are converted, offset and pulled into the area; a point past right_ is moved to
    // right_.
    if (!ShapeGuard()) return;
    auto* item = new TdeShapeItem;
    item->ShapeType = type;
    item->Pen.Assign(pen_);
    if (fill) {
        // Unfilled shapes have no brush.
        item->Brush = std::make_unique<TBrush>();
        item->Brush->Assign(brush_);
    }
    for (const TdePoint& p : points) {
        TdePoint q = PlacePoint(p.X, p.Y);
        q.X = std::clamp(q.X, std::min(left_, right_), std::max(left_, right_));
        q.Y = std::clamp(q.Y, std::min(top_, bottom_), std::max(top_, bottom_));
        item->Points.push_back(q);
    }
    // The corner size is appended as an extra point, converted without offset or clamping.
    if (cornerSize) item->Points.push_back({ToPixelsX(cornerSize->X), ToPixelsY(cornerSize->Y)});
    AddItem(item);
}

void TdeCustomDocumentEngine::Line(double x1, double y1, double x2, double y2) {
    // The two points are opposite corners or ends; the arc-style shapes below take four points.
    AddShape(stLine, {{x1, y1}, {x2, y2}}, false);
}
void TdeCustomDocumentEngine::Rectangle(double x1, double y1, double x2, double y2, bool fill) {
    AddShape(stRectangle, {{x1, y1}, {x2, y2}}, fill);
}
void TdeCustomDocumentEngine::Ellipse(double x1, double y1, double x2, double y2, bool fill) {
    AddShape(stEllipse, {{x1, y1}, {x2, y2}}, fill);
}
void TdeCustomDocumentEngine::RoundRect(double x1, double y1, double x2, double y2, double cornerWidth,
                                        double cornerHeight, bool fill) {
    TdePoint corner{cornerWidth, cornerHeight};
    AddShape(stRoundRect, {{x1, y1}, {x2, y2}}, fill, &corner);
}
void TdeCustomDocumentEngine::Polygon(const TdePoints& points, bool fill) { AddShape(stPolygon, points, fill); }
void TdeCustomDocumentEngine::PolyLine(const TdePoints& points) { AddShape(stPolyLine, points, false); }
void TdeCustomDocumentEngine::PolyBezier(const TdePoints& points) { AddShape(stPolyBezier, points, false); }
void TdeCustomDocumentEngine::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4) {
    AddShape(stArc, {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, false);
}
void TdeCustomDocumentEngine::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4, bool fill) {
    AddShape(stPie, {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, fill);
}
void TdeCustomDocumentEngine::Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, bool fill) {
    AddShape(stChord, {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, fill);
}

// ---- images -----------------------------------------------------------------------------------

Integer TdeCustomDocumentEngine::RegisterImage(TGraphic* graphic, bool asResource) {
    // Returns -1 when not started, when images are unsupported, or for no graphic.
    if (!started_ || !(capabilities_ & capImage) || !graphic) return -1;
    // Registering also stores the resource choice in the preferences.
    Preferences()->SetUseImagesAsResources(asResource);
    // Only bitmaps, JPEGs, metafiles and icons are accepted; any other graphic raises the engine
    // error.
    if (!dynamic_cast<TBitmap*>(graphic) && !dynamic_cast<TJPEGImage*>(graphic) &&
        !dynamic_cast<TMetafile*>(graphic) && !dynamic_cast<TIcon*>(graphic)) {
        RaiseEngineError<EUnsupportedGraphics>();
        return -1;
    }
    ImageEntry e;
    // A clone is kept with the current page; the index is its position in images_.
    e.Graphic = graphic->Clone();
    e.Page = currentPage_;
    images_.push_back(std::move(e));
    return static_cast<Integer>(images_.size()) - 1;
}

void TdeCustomDocumentEngine::DrawImage(double x, double y, TGraphic* graphic) {
    if (!ImageGuard() || !graphic) return;
    const double px = ToPixelsX(x), py = ToPixelsY(y);
    const Integer index = RegisterImage(graphic, Preferences()->UseImagesAsResources());
    // The graphic's size is scaled from 96 to the screen's PPI: 100 pixels at 120 PPI give 125.
    PlaceImage({px, py, px + graphic->Width() * ScreenPPI() / 96.0, py + graphic->Height() * ScreenPPI() / 96.0},
               index);
}

void TdeCustomDocumentEngine::DrawImageRect(const TdeRect& rect, TGraphic* graphic) {
    if (!ImageGuard() || !graphic) return;
    // A failed registration passes -1, and PlaceImage then gets no graphic for it.
    PlaceImage(RectToPixels(rect), RegisterImage(graphic, Preferences()->UseImagesAsResources()));
}

void TdeCustomDocumentEngine::DrawImageIndex(const TdeRect& rect, Integer index) {
    if (!ImageGuard()) return;
    PlaceImage(RectToPixels(rect), index);
}

void TdeCustomDocumentEngine::PlaceImage(TdeRect r, Integer index) {
    r.Left += left_;
    r.Right += left_;
    r.Top += top_;
    r.Bottom += top_;
    TGraphic* g = GetImage(index);
    // Nothing is placed for an unknown index or when the top-left corner lies outside the area.
    if (!g || !InArea(r.Left, r.Top)) return;
    auto* item = new TdeImageItem;
    item->SetFromRect(r);
    item->Settings.Assign(&imageSettings_);
    const TdeImageSettings& s = item->Settings;
    const double bw = item->Width, bh = item->Height;
    const double gw = g->Width(), gh = g->Height();
    if (s.ActualSize) {
        double w = gw, h = gh;
        // The source resolution scales the size: 300 pixels at 300 DPI on a 96 PPI screen give 96.
        if (s.SourceDPI > 0) {
            w = gw * ScreenPPI() / s.SourceDPI;
            h = gh * ScreenPPI() / s.SourceDPI;
        }
        item->Width = w;
        item->Height = h;
        item->BoxRect = {item->X, item->Y, item->X + w, item->Y + h};
    } else {
        double w, h;
        const bool larger = gw > bw || gh > bh;
        // Stretch, or an oversized picture that keeps its aspect, fills the box. Box 200x100 and
        // picture 400x100 give ratio 4, so w 200 and h 50.
        if (s.Stretch || (s.KeepAspectRatio && larger)) {
            if (s.KeepAspectRatio && gw > 0 && gh > 0) {
                const double ratio = gw / gh;
                if (gw > gh) {
                    if (bh < bw / ratio) {
                        h = bh;
                        w = bh * ratio;
                    } else {
                        w = bw;
                        h = bw / ratio;
                    }
                } else {
                    if (bw < bh * ratio) {
                        w = bw;
                        h = bw / ratio;
                    } else {
                        h = bh;
                        w = bh * ratio;
                    }
                }
            } else {
                w = bw;
                h = bh;
            }
        } else if (larger) {
            w = bw;
            h = bh;
        } else {
            w = gw;
            h = gh;
        }
        item->Width = RoundHE(w);
        item->Height = RoundHE(h);
        // Centring uses the unrounded size.
        if (s.Center) {
            item->X += (bw - w) / 2;
            item->Y += (bh - h) / 2;
        }
    }
    if (s.Framed) {
        item->Frame.Assign(&frame_);
        item->Pen.Assign(pen_);
    }
    item->Brush.Assign(brush_);
    item->ImageIndex = index;
    AddItem(item);
}

void TdeCustomDocumentEngine::DrawImageStream(const TdeRect& rect, Integer width, Integer height, TStream& stream) {
    if (!ImageGuard()) return;
    auto* item = new TdeImageStream;
    // The rectangle gets no area offset and is not checked against the area.
    const TdeRect r = RectToPixels(rect);
    item->X = r.Left;
    item->Y = r.Top;
    item->Width = r.Width();
    item->Height = r.Height();
    item->BoxRect = r;
    // The whole stream is copied from its start into the item.
    stream.SetPosition(0);
    item->Stream.CopyFrom(stream, 0);
    item->Stream.SetPosition(0);
    item->ImageWidth = width;
    item->ImageHeight = height;
    item->Settings.Assign(&imageSettings_);
    ImageEntry e;
    // The image entry points at the item's own stream.
    e.Stream = &item->Stream;
    e.Page = currentPage_;
    images_.push_back(std::move(e));
    item->ImageIndex = static_cast<Integer>(images_.size()) - 1;
    AddItem(item);
}

void TdeCustomDocumentEngine::DrawGraphicStream(const TdeRect& rect, TGraphic* graphic) {
    if (!ImageGuard() || !graphic) return;
    std::vector<std::uint8_t> bytes = graphic->SaveToBytes();
    TMemoryStream m;
    // A graphic that saves no bytes passes an empty stream.
    if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    DrawImageStream(rect, graphic->Width(), graphic->Height(), m);
}

// ---- settings given by callers ------------------------------------------------------------------

void TdeCustomDocumentEngine::SetTableSettings(const TdeTableSettings& s) {
    tableSettings_.AutoFitColumns = s.AutoFitColumns;
    tableSettings_.ShowTitles = s.ShowTitles;
    // Caller lengths become pixels through the factor f_.
    tableSettings_.SetColumnWidthPx(s.ColumnWidth() * f_);
    tableSettings_.SetRowHeightPx(s.RowHeight() * f_);
    tableSettings_.SetTitleHeightPx(s.TitleHeight() * f_);
    std::array<double, 4> in{};
    for (int i = 0; i < 4; ++i) in[static_cast<std::size_t>(i)] = s.CellInset(i) * f_;
    tableSettings_.SetCellInsetsPx(in);
}

void TdeCustomDocumentEngine::SetTextFormatting(const TdeTextFormatting& fmt) {
    // The indents are set again after the factor changes.
    textFormatting_.Assign(&fmt);
    textFormatting_.SetF(f_);
    textFormatting_.SetLeftIndent(fmt.LeftIndent());
    textFormatting_.SetRightIndent(fmt.RightIndent());
    textFormatting_.SetFirstLineIndent(fmt.FirstLineIndent());
}

void TdeCustomDocumentEngine::FreeOpenItems() {
    delete para_;
    para_ = nullptr;
    for (auto* p : pieces_) delete p;
    pieces_.clear();
    // The open table is deleted only when it is not in tables_, so an already added table is not
    // deleted here.
    if (table_ && std::find(tables_.begin(), tables_.end(), table_) == tables_.end()) delete table_;
    table_ = nullptr;
}
