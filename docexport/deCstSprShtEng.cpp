#include "docexport/deCstSprShtEng.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Currency.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"

namespace {

// A workbook palette holds 56 colours: the defaults fill it, so further
// colours take the nearest entry (a longer PALETTE record is refused by
// readers).
constexpr std::size_t kMaxPalette = 56;
// The colour table feeds the workbook's 56-entry palette.
constexpr std::size_t kMaxColorTable = 56;

std::string ColorText(TColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(c));
    return buf;
}

long Distance(TColor a, TColor b) {
    const long dr = long(GetRValue(a)) - GetRValue(b), dg = long(GetGValue(a)) - GetGValue(b),
               db = long(GetBValue(a)) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

Integer Nearest(const std::vector<TColor>& colors, TColor c) {
    Integer best = 0;
    for (std::size_t i = 1; i < colors.size(); ++i)
        if (Distance(colors[i], c) < Distance(colors[best], c)) best = static_cast<Integer>(i);
    return best;
}

std::string FirstLine(const TdeTextItem* item) {
    return item->Lines.Count() > 0 ? Trim(item->Lines[0]) : std::string();
}

}  // namespace

void TdeSheetFormatting::Assign(const TPersistent* source) {
    if (auto s = dynamic_cast<const TdeSheetFormatting*>(source)) {
        ColumnSpacing = s->ColumnSpacing;
        RowSpacing = s->RowSpacing;
        ScaleX = s->ScaleX;
        ScaleY = s->ScaleY;
        return;
    }
    TPersistent::Assign(source);
}

void TdeSpreadSheetPreferences::Assign(const TPersistent* source) {
    TdePreferences::Assign(source);
    if (auto s = dynamic_cast<const TdeSpreadSheetPreferences*>(source)) {
        AutoFormatCells = s->AutoFormatCells;
        ApplyAlignment = s->ApplyAlignment;
        MultiPass = s->MultiPass;
        WordWrap = s->WordWrap;
        UseDefaultPalette = s->UseDefaultPalette;
        ContinuousMode = s->ContinuousMode;
    }
}

TdeCustomSpreadSheetEngine::TdeCustomSpreadSheetEngine(TComponent* owner) : TdeCustomDocumentEngine(owner) {
    InitPreferences();
    SetItemsToRender(ItemBit(irText));
    SetTextSort(true);
}

TdeCustomSpreadSheetEngine::~TdeCustomSpreadSheetEngine() = default;

std::unique_ptr<TdePreferences> TdeCustomSpreadSheetEngine::CreatePreferences() {
    return std::make_unique<TdeSpreadSheetPreferences>();
}

const std::array<TColor, 56>& TdeCustomSpreadSheetEngine::DefaultPalette() {
    // Written as RGB hexadecimal; TColor keeps red in the low byte.
    static const std::array<TColor, 56> palette = [] {
        const unsigned rgb[56] = {
            0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
            0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
            0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
            0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xE3E3E3,
            0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
            0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
        std::array<TColor, 56> p{};
        for (int i = 0; i < 56; ++i)
            p[i] = RGB(Byte(rgb[i] >> 16), Byte(rgb[i] >> 8), Byte(rgb[i]));
        return p;
    }();
    return palette;
}

std::vector<TColor> TdeCustomSpreadSheetEngine::PaletteColors() const {
    if (const_cast<TdeCustomSpreadSheetEngine*>(this)->Preferences()->UseDefaultPalette) {
        if (paletteReady_) return palette_;
        return {DefaultPalette().begin(), DefaultPalette().end()};
    }
    std::vector<TColor> out;
    for (const auto& c : colors_) out.push_back(c.second);
    return out;
}

// ---- tables ---------------------------------------------------------------------------

Integer TdeCustomSpreadSheetEngine::SheetColorIndex(TColor color) {
    const TColor rgb = ColorToRGB(color);
    if (!Preferences()->UseDefaultPalette) {
        const std::string key = ColorText(rgb);
        for (std::size_t i = 0; i < colors_.size(); ++i)
            if (colors_[i].first == key) return static_cast<Integer>(i);
        if (colors_.size() >= kMaxColorTable) {
            std::vector<TColor> c;
            for (const auto& e : colors_) c.push_back(e.second);
            return Nearest(c, rgb);
        }
        colors_.emplace_back(key, rgb);
        return static_cast<Integer>(colors_.size() - 1);
    }
    if (!paletteReady_) {
        palette_.assign(DefaultPalette().begin(), DefaultPalette().end());
        paletteReady_ = true;
    }
    for (std::size_t i = 0; i < palette_.size(); ++i)
        if (palette_[i] == rgb) return static_cast<Integer>(i);
    if (palette_.size() >= kMaxPalette) return Nearest(palette_, rgb);
    palette_.push_back(rgb);
    return static_cast<Integer>(palette_.size() - 1);
}

Integer TdeCustomSpreadSheetEngine::SheetFontIndex(const TFont& font) {
    std::string key = font.Name() + " " + std::to_string(font.Size()) + ColorText(ColorToRGB(font.Color()));
    if (font.Style() & fsBold) key += " Bold";
    if (font.Style() & fsItalic) key += " Italic";
    if (font.Style() & fsUnderline) key += " UnderLine";
    if (font.Style() & fsStrikeOut) key += " StrikeOut";
    for (std::size_t i = 0; i < fontKeyList_.size(); ++i)
        if (fontKeyList_[i] == key) return static_cast<Integer>(i);
    auto copy = std::make_unique<TFont>();
    copy->Assign(font);
    // Text drawn in the window colour would vanish on the sheet.
    if (ColorToRGB(copy->Color()) == ColorToRGB(clWindow)) copy->SetColor(clWindowText);
    SheetColorIndex(copy->Color());
    fontKeyList_.push_back(key);
    fonts_.push_back(std::move(copy));
    return static_cast<Integer>(fonts_.size() - 1);
}

Integer TdeCustomSpreadSheetEngine::CellAttribIndex(Integer fontIndex, Byte alignment, bool wordWrap,
                                                   const TBrush& brush, Integer format) {
    // Separated, so that font 1 with format 22 and font 14 with format 2
    // stay apart.
    const std::string key = std::to_string(fontIndex) + "|" + std::to_string(alignment) + "|" +
                            std::to_string(format) + "|" + ColorText(ColorToRGB(brush.Color())) + "|" +
                            std::to_string(int(brush.Style()) & 0x7F) + (wordWrap ? "|-1" : "|0");
    for (std::size_t i = 0; i < attribKeys_.size(); ++i)
        if (attribKeys_[i] == key) return static_cast<Integer>(i);
    auto a = std::make_unique<TdeCellAttrib>();
    a->FontIndex = fontIndex;
    a->Alignment = alignment;
    a->NumberFormat = format;
    a->Brush.Assign(brush);
    a->WordWrap = wordWrap;
    SheetColorIndex(brush.Color());
    attribKeys_.push_back(key);
    attribs_.push_back(std::move(a));
    return static_cast<Integer>(attribs_.size() - 1);
}

void TdeCustomSpreadSheetEngine::ClearTables() {
    fontKeyList_.clear();
    fonts_.clear();
    colors_.clear();
    attribKeys_.clear();
    attribs_.clear();
}

void TdeCustomSpreadSheetEngine::SetSheetColumnWidth(Integer column, double width) {
    if (Started()) columnWidths_.emplace_back(column, width);
}

void TdeCustomSpreadSheetEngine::AddSheetText(Integer row, Integer column, Byte alignment, Byte format,
                                              const std::string& text) {
    AddSheetTextEx(row, column, alignment, format, Preferences()->WordWrap, text);
}

void TdeCustomSpreadSheetEngine::AddSheetTextEx(Integer row, Integer column, Byte alignment, Byte format,
                                                bool wordWrap, const std::string& text) {
    if (!Started() || !(ItemsToRender() & ItemBit(irText))) return;
    auto* item = new TdeSheetTextItem;
    item->X = column * colWidth_;
    item->Y = row * rowHeight_;
    item->Row = row;
    item->Column = column;
    item->Font.Assign(*Font());
    item->Brush.Assign(*Brush());
    item->AlignmentCode = alignment;
    item->FormatCode = format;
    item->WordWrap = wordWrap;
    item->Lines.Add(text);
    AddItem(item);
}

// ---- cell values ----------------------------------------------------------------------

int TdeCustomSpreadSheetEngine::ParseCellValue(const std::string& input) const {
    if (!const_cast<TdeCustomSpreadSheetEngine*>(this)->Preferences()->AutoFormatCells) return cvText;
    const TFormatSettings& fs = DefaultFormatSettings();
    const char T = fs.ThousandSeparator, D = fs.DecimalSeparator, S = fs.DateSeparator;
    std::string text = input;
    bool thousands = false;
    auto wellPlaced = [&] {
        const auto p = text.rfind(T);
        if (p == std::string::npos) return true;
        if (text.size() < p + 4) return false;
        for (std::size_t i = p + 1; i <= p + 3; ++i)
            if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        return p + 4 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p + 4]));
    };
    auto decimalBeforeThousands = [&] {
        const auto d = text.find(D);
        return d != std::string::npos && text.find(T, d + 1) != std::string::npos;
    };
    auto removeT = [&] { text.erase(std::remove(text.begin(), text.end(), T), text.end()); };
    if (T != D) {
        if (T == S) {
            if (!decimalBeforeThousands() && wellPlaced()) removeT();
        } else if (S == D) {
            if (std::count(text.begin(), text.end(), S) < 2 && !decimalBeforeThousands() && wellPlaced()) removeT();
        } else if (!decimalBeforeThousands() && wellPlaced()) {
            thousands = text.find(T) != std::string::npos;
            removeT();
            if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
                text = "-" + text.substr(1, text.size() - 2);
        }
    }
    double v;
    if (!text.empty() && TryStrToFloat(text, v, fs)) {
        const char last = text.back();
        if (last == '+' || last == '-' || last == 'e' || last == 'E') return cvText;
        if (text.find_first_of("eE") != std::string::npos) return cvDecimal;
        if (text.find(D) != std::string::npos) return thousands ? cvThousandsDecimal : cvDecimal;
        return thousands ? cvThousandsInteger : cvInteger;
    }
    const std::string& cur = fs.CurrencyString;
    if (!cur.empty()) {
        std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
        if (text.compare(start, cur.size(), cur) == 0) {
            Currency c;
            std::string rest = text.substr(start + cur.size());
            if (!rest.empty() && TryStrToCurr((start ? "-" : "") + rest, c, fs)) return cvCurrency;
        }
    }
    TDateTime dt;
    if (TryStrToTime(input, dt, fs)) return cvTime;
    if (TryStrToDate(input, dt, fs)) return cvDate;
    return cvText;
}

std::string TdeCustomSpreadSheetEngine::NormalizeNumberText(const std::string& input) {
    const char D = DefaultFormatSettings().DecimalSeparator;
    const std::string text = Trim(input);
    std::string out;
    for (char c : text) {
        const bool keep = c == '+' || c == '-' || c == 'E' || c == 'e' || c == D ||
                          std::isdigit(static_cast<unsigned char>(c));
        if (!keep) continue;
        if (!out.empty() && (out.back() == 'E' || out.back() == 'e') && c != '+' && c != '-') out += '+';
        out += c;
    }
    return out;
}

// ---- layout ---------------------------------------------------------------------------

double TdeCustomSpreadSheetEngine::LineHeightOf(const TFont& font) {
    // Height of "W" by font: the same few fonts come back for every text.
    const std::string key = font.Name() + "|" + std::to_string(font.Height()) + "|" + std::to_string(font.Style());
    auto [at, fresh] = lineHeights_.emplace(key, 0.0);
    if (fresh) at->second = TextExtent("W", font).cy;
    return at->second;
}

void TdeCustomSpreadSheetEngine::SeparateSharedCells(std::vector<std::vector<TdeFmTextItem*>>& cols,
                                                     const std::function<void(std::size_t)>& insertColumnAt) {
    for (std::size_t c = 0; c < cols.size(); ++c) {
        bool again = true;
        while (again) {
            again = false;
            // The text that keeps each cell: leftmost, then topmost, then
            // the first recorded.
            std::unordered_map<Integer, TdeFmTextItem*> keeper;
            std::size_t texts = 0;
            for (auto* o : cols[c]) {
                if (FirstLine(o).empty()) continue;
                ++texts;
                auto& k = keeper[o->Row];
                if (!k || o->X < k->X || (o->X == k->X && o->Y < k->Y)) k = o;
            }
            if (keeper.size() == texts) break;  // nothing shares a cell
            std::vector<TdeFmTextItem*> right;
            for (std::size_t k = 0; k < cols[c].size(); ++k) {
                TdeFmTextItem* it = cols[c][k];
                if (FirstLine(it).empty()) continue;
                TdeFmTextItem* held = keeper[it->Row];
                if (held == it) continue;
                if (it->X > held->X) {
                    right.push_back(it);
                    continue;
                }
                // Same x, lower down: one row down, the rows below making
                // room when that row of the column is taken.
                const Integer down = it->Row + 1;
                bool taken = false;
                for (auto* o : cols[c]) taken |= o->Row == down;
                if (taken)
                    for (auto& col : cols)
                        for (auto* o : col)
                            if (o != it && o->Row >= down) ++o->Row;
                it->Row = down;
                again = true;  // rows moved: look at the column again
                break;
            }
            if (again || right.empty()) continue;
            std::unordered_set<Integer> nextRows;
            if (c + 1 >= cols.size()) {
                cols.emplace_back();
            } else {
                for (auto* o : cols[c + 1])
                    if (!FirstLine(o).empty()) nextRows.insert(o->Row);
                bool clash = false;
                for (auto* m : right) clash |= nextRows.count(m->Row) > 0;
                if (clash) insertColumnAt(c + 1);
            }
            // The movers may still share a cell among themselves: the next
            // column's turn separates them.
            for (auto* m : right) {
                m->Column = static_cast<Integer>(c + 1);
                cols[c + 1].push_back(m);
            }
            auto& here = cols[c];
            here.erase(std::remove_if(here.begin(), here.end(),
                                      [&](TdeFmTextItem* i) {
                                          return std::find(right.begin(), right.end(), i) != right.end();
                                      }),
                       here.end());
        }
    }
}

void TdeCustomSpreadSheetEngine::PlaceCentredOverData(const std::vector<TdeFmTextItem*>& items,
                                                      std::vector<std::vector<TdeFmTextItem*>>& cols,
                                                      const std::function<double(const TdeTextItem*)>& width) {
    std::map<Integer, std::vector<TdeFmTextItem*>> rows;
    for (auto* i : items)
        if (!FirstLine(i).empty()) rows[i->Row].push_back(i);
    // Lower rows first, so a title over centred headings follows them.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const auto below = rows.upper_bound(row->first);
        if (below == rows.end()) continue;
        for (auto* h : row->second) {
            if (h->Alignment != haCenter) continue;
            const double centre = h->X + width(h) / 2;
            TdeFmTextItem* over = nullptr;
            for (auto* d : below->second)
                if (d->X <= centre && (!over || d->X > over->X)) over = d;
            if (!over || over->Column == h->Column) continue;
            bool taken = false;
            for (auto* o : row->second) taken |= o != h && o->Column == over->Column;
            if (taken) continue;
            auto& from = cols[static_cast<std::size_t>(h->Column)];
            from.erase(std::remove(from.begin(), from.end(), h), from.end());
            h->Column = over->Column;
            cols[static_cast<std::size_t>(h->Column)].push_back(h);
        }
    }
}

double TdeCustomSpreadSheetEngine::TextWidth(const TdeTextItem* item) const {
    const std::string t = FirstLine(item);
    return t.empty() ? 0 : TextExtent(t, item->Font).cx;
}

// One page's layout: the texts it places, the columns they fall into, and
// the measurements taken once per item (measuring is the costly part).
class TdeCustomSpreadSheetEngine::TSheetGridLayout {
public:
    explicit TSheetGridLayout(TdeCustomSpreadSheetEngine& engine)
        : e_(engine),
          align_(engine.Preferences()->ApplyAlignment),
          cw_(engine.colWidth_),
          rh_(engine.rowHeight_),
          bandTop_(-engine.rowHeight_) {}

    bool Align() const { return align_; }

    double Width(const TdeTextItem* i) {
        auto [at, fresh] = widths_.emplace(i, 0.0);
        if (fresh) at->second = e_.TextWidth(i);
        return at->second;
    }

    // Cell items in place of plain text items; the plain ones are the
    // texts the layout places, sheet cells keep the cell they were given.
    void TakeTextItems(TdeItemList& list) {
        for (auto& entry : list) {
            auto* t = dynamic_cast<TdeTextItem*>(entry);
            if (!t) continue;
            if (auto* s = dynamic_cast<TdeSheetTextItem*>(t)) {
                items_.push_back(s);
                continue;
            }
            auto* fm = new TdeFmTextItem;
            static_cast<TdeTextItem&>(*fm) = *t;
            delete t;
            entry = fm;
            if (align_ && fm->Alignment == haRight) fm->X += Width(fm);
            items_.push_back(fm);
        }
        for (auto* i : items_)
            if (!dynamic_cast<TdeSheetTextItem*>(i)) free_.push_back(i);
    }

    // Columns from left to right: a text a column's width right of the
    // last column's start opens the next one; texts between stay in it,
    // unless two of them line up (right edges or centres) and so widen it.
    void AssignColumns() {
        std::stable_sort(free_.begin(), free_.end(), [](auto* a, auto* b) { return a->X < b->X; });
        double threshold = 0;
        Integer last = -1;
        int overlap = 0;
        TdeFmTextItem* ref = nullptr;
        for (auto* it : free_) {
            if (threshold == 0 || it->X >= threshold) {
                threshold = it->X + cw_;
                Integer idx = static_cast<Integer>(std::lround(it->X / cw_));
                if (idx <= last) idx = last + 1;
                last = idx;
                overlap = 0;
                if (static_cast<Integer>(cols_.size()) <= idx) cols_.resize(static_cast<std::size_t>(idx) + 1);
            } else {
                overlap = std::min(overlap + 1, 3);
                if (overlap == 1) {
                    ref = it;
                } else if (overlap == 2) {
                    if (FirstLine(it).empty()) {
                        --overlap;
                    } else {
                        const double w = Width(it), rw = Width(ref);
                        if (ref->X + rw == it->X + w) {
                            threshold = it->X + w;
                        } else if (ref->X + rw / 2 == it->X + w / 2) {
                            threshold = it->X + w / 2;
                        } else {
                            --overlap;
                            ref = it;
                        }
                    }
                }
            }
            it->Column = last;
            cols_[static_cast<std::size_t>(last)].push_back(it);
        }
    }

    // Rows in reading order. The smallest vertical middle of the texts
    // already placed in each cell is kept by cell, so that a text is checked
    // against its own cell only (the layout stays linear in the items of
    // the page).
    void AssignRows() {
        TdeItemList sorted(free_.begin(), free_.end());
        e_.TdeCustomDocumentEngine::SortTextItems(sorted);
        for (auto* entry : sorted) {
            auto* it = static_cast<TdeFmTextItem*>(entry);
            if (FirstLine(it).empty()) continue;
            PlaceInRow(it);
        }
    }

    // Right-aligned blocks take the column of a text above them that lines
    // up with them (their left edges or centres fall inside it).
    void MoveRightAlignedBlocks() {
        for (std::size_t c = 0; c < cols_.size(); ++c) {
            std::vector<TdeFmTextItem*> block;
            for (auto* i : cols_[c])
                if (i->Alignment == haRight && !FirstLine(i).empty()) block.push_back(i);
            if (block.empty()) continue;
            bool stop = false;
            const std::ptrdiff_t target = BlockTarget(c, block, stop);
            if (stop) break;
            if (target < 0 || std::size_t(target) == c) continue;
            auto& here = cols_[c];
            for (auto* i : block) {
                i->Column = static_cast<Integer>(target);
                cols_[std::size_t(target)].push_back(i);
                here.erase(std::find(here.begin(), here.end(), i));
            }
        }
    }

    // Centred texts (headings over tab columns) take the column of the text
    // they stand over in the next row holding texts: the one starting
    // furthest right at or left of their centre. A heading centred over a
    // left-aligned column starts right of its data and would otherwise
    // stand a column beside it.
    void PlaceCentredHeadings() {
        e_.PlaceCentredOverData(free_, cols_, [this](const TdeTextItem* i) { return Width(i); });
    }

    // Texts still sharing a cell: the right one moves a column right, the
    // lower one a row down. Two records for one cell would lose a text in
    // the workbook, so this runs with and without MultiPass.
    void SeparateSharedCells() {
        e_.SeparateSharedCells(cols_, [this](std::size_t at) { InsertColumnAt(at); });
    }

    // Right-aligned texts get their left edge back.
    void RestoreLeftEdges() {
        for (auto* it : free_)
            if (it->Alignment == haRight) it->X -= Width(it);
    }

    // The columns holding texts, renumbered with the spacing between them.
    void SpaceColumns(Integer n) {
        Integer k = 0;
        for (auto& c : cols_) {
            if (c.empty()) continue;
            for (auto* i : c) i->Column = n + k * (n + 1);
            ++k;
        }
    }

    // The highest row, and the list in reading order for the writer: the
    // other items first, then the texts by row and column.
    void WriteBack(TdeItemList& list) {
        for (auto* it : items_)
            if (!FirstLine(it).empty() || dynamic_cast<TdeSheetTextItem*>(it))
                e_.pageMaxRow_ = std::max(e_.pageMaxRow_, it->Row);
        TdeItemList out;
        for (auto* e : list)
            if (!dynamic_cast<TdeTextItem*>(e)) out.push_back(e);
        std::vector<TdeFmTextItem*> ordered = items_;
        std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) {
            return a->Row < b->Row || (a->Row == b->Row && a->Column < b->Column);
        });
        out.insert(out.end(), ordered.begin(), ordered.end());
        list = std::move(out);
    }

private:
    double HalfHeight(const TdeTextItem* i) {
        auto [at, fresh] = halves_.emplace(i, 0.0);
        if (fresh) at->second = e_.LineHeightOf(i->Font) / 2.0;
        return at->second;
    }
    double Middle(const TdeFmTextItem* i) { return std::max(0.0, i->Y) + HalfHeight(i); }
    static std::uint64_t CellKey(Integer r, Integer c) {
        return (std::uint64_t(std::uint32_t(r)) << 32) | std::uint32_t(c);
    }
    void Remember(TdeFmTextItem* i) {
        auto [at, fresh] = cellMiddle_.emplace(CellKey(i->Row, i->Column), Middle(i));
        if (!fresh) at->second = std::min(at->second, Middle(i));
    }

    // Opens the next row at y: by the row spacing when one is set, else by
    // position (never above the last row) or simply the next one.
    void NextRow(double y, bool byPosition) {
        bandTop_ = y;
        const Integer spacing = e_.formatting_.RowSpacing;
        if (spacing >= 0) {
            row_ = row_ < 0 ? 0 : row_ + spacing + 1;
        } else if (byPosition) {
            const Integer r = static_cast<Integer>(std::lround(y / rh_));
            row_ = r > row_ ? r : row_ + 1;
        } else {
            row_ = row_ < 0 ? 0 : row_ + 1;
        }
    }

    // A text below the band opens a row; one above the previous text's
    // middle joins its row (or the next, when its cell already holds a text
    // above it); one between opens the next row.
    void PlaceInRow(TdeFmTextItem* it) {
        const double y = std::max(0.0, it->Y);
        if (y >= bandTop_ + rh_ || !prev_) {
            NextRow(y, true);
            it->Row = row_;
        } else if (y < Middle(prev_)) {
            it->Row = row_;
            auto held = cellMiddle_.find(CellKey(row_, it->Column));
            if (held != cellMiddle_.end() && y >= held->second) {
                ++row_;
                it->Row = row_;
            }
            if (prev_->Column == it->Column && prev_->X != it->X) SplitColumnBeside(prev_, it);
        } else {
            NextRow(y, false);
            it->Row = row_;
        }
        placed_.push_back(it);
        Remember(it);
        prev_ = it;
    }

    // Two texts of one column side by side: the column is split at the left
    // one's right edge.
    void SplitColumnBeside(TdeFmTextItem* left, TdeFmTextItem* it) {
        const double edge = left->X + Width(left);
        const std::size_t c = static_cast<std::size_t>(it->Column);
        bool anyMoves = false;
        for (auto* i : cols_[c]) anyMoves |= i->X >= edge;
        if (!anyMoves) return;
        if (c + 1 >= cols_.size())
            cols_.emplace_back();
        else if (!cols_[c + 1].empty())
            InsertColumnAt(c + 1);
        auto& from = cols_[c];
        auto& to = cols_[c + 1];
        for (auto i = from.begin(); i != from.end();) {
            if ((*i)->X >= edge) {
                (*i)->Column = static_cast<Integer>(c + 1);
                to.push_back(*i);
                i = from.erase(i);
            } else {
                ++i;
            }
        }
        // Columns moved: the cells of the texts placed so far are indexed
        // anew (splits are rare; rows alike split once).
        cellMiddle_.clear();
        for (auto* o : placed_) Remember(o);
    }

    // An empty column at "at"; the items of the columns from there on move
    // one column right.
    void InsertColumnAt(std::size_t at) {
        for (std::size_t c = at; c < cols_.size(); ++c)
            for (auto* i : cols_[c]) ++i->Column;
        // An explicit empty column: "{}" here would pick the initializer-list
        // overload and insert nothing.
        cols_.insert(cols_.begin() + static_cast<std::ptrdiff_t>(at), std::vector<TdeFmTextItem*>());
    }

    double Left(const TdeFmTextItem* i) { return i->X - (i->Alignment == haRight ? Width(i) : 0.0); }

    // The column a right-aligned block of column c moves to (-1: none): its
    // own when a text above lines up with it, else the nearest of the three
    // columns to its left that holds texts, else the next column. Three
    // empty columns to its left set "stop": that ends the pass.
    std::ptrdiff_t BlockTarget(std::size_t c, const std::vector<TdeFmTextItem*>& block, bool& stop) {
        TdeFmTextItem *a = block[0], *b = block[0];
        Integer firstRow = block[0]->Row;
        for (auto* i : block) {
            if (Left(i) < Left(a)) a = i;
            if (Left(i) > Left(b)) b = i;
            firstRow = std::min(firstRow, i->Row);
        }
        const double points[] = {Left(a), Left(b), Left(a) + Width(a) / 2, Left(b) + Width(b) / 2};
        auto linesUp = [&](std::size_t col) {
            for (auto* o : cols_[col]) {
                if (o->Row >= firstRow || FirstLine(o).empty()) continue;
                const double l = Left(o), r = l + Width(o);
                for (double p : points)
                    if (p >= l && p <= r) return true;
            }
            return false;
        };
        if (linesUp(c)) return std::ptrdiff_t(c);
        std::ptrdiff_t target = -1;
        std::size_t empty = 0;
        for (std::size_t k = 1; k <= 3 && k <= c; ++k) {
            if (cols_[c - k].empty()) {
                ++empty;
                continue;
            }
            if (linesUp(c - k)) target = std::ptrdiff_t(c - k);
            break;
        }
        if (empty == 3) stop = true;
        if (target < 0 && !stop && c + 1 < cols_.size() && linesUp(c + 1)) target = std::ptrdiff_t(c + 1);
        return target;
    }

    TdeCustomSpreadSheetEngine& e_;
    const bool align_;
    const double cw_, rh_;
    std::unordered_map<const TdeTextItem*, double> widths_, halves_;
    std::vector<TdeFmTextItem*> items_;  // every text item of the page
    std::vector<TdeFmTextItem*> free_;   // the items the layout places
    std::vector<std::vector<TdeFmTextItem*>> cols_;
    // Row assignment: the current row, the top of its band, the text
    // placed last, the texts placed so far and each cell's smallest middle.
    Integer row_ = -1;
    double bandTop_;
    TdeFmTextItem* prev_ = nullptr;
    std::vector<TdeFmTextItem*> placed_;
    std::unordered_map<std::uint64_t, double> cellMiddle_;
};

void TdeCustomSpreadSheetEngine::LayoutSheetGrid(TdeItemList& list) {
    TSheetGridLayout layout(*this);
    layout.TakeTextItems(list);
    layout.AssignColumns();
    layout.AssignRows();
    if (layout.Align()) layout.MoveRightAlignedBlocks();
    layout.PlaceCentredHeadings();
    layout.SeparateSharedCells();
    if (layout.Align()) layout.RestoreLeftEdges();
    if (formatting_.ColumnSpacing >= 0) layout.SpaceColumns(formatting_.ColumnSpacing);
    layout.WriteBack(list);
}

// ---- tables ---------------------------------------------------------------------------

void TdeCustomSpreadSheetEngine::RenderTable(TdeTableItem* table) {
    // The rows this page shows, as the table's row distribution says.
    int first = 0, count = 0;
    if (!TableRowsOnPage(table, first, count)) return;
    const TdeTableSettings& ts = table->Settings;

    // A title row at least one line high: with the settings' default height
    // of 0 the titles and the first row would share their cells.
    const double titleHeight = std::max(ts.TitleHeightPx(), LineHeightOf(table->Font));
    double yOffset = 0;
    for (int r = first; r < first + count; ++r) {
        if (r >= 0 && r >= static_cast<int>(table->RowHeights.size())) break;
        double xOffset = 0;
        for (int c = 0; c < table->ColumnCount(); ++c) {
            xOffset += table->Column(c)->Width();
            const Integer col = static_cast<Integer>(std::lround((table->X + xOffset) / colWidth_));
            const Integer row = static_cast<Integer>(std::lround((table->Y + yOffset) / rowHeight_));
            if (r < 0) {
                const std::string& title = table->Column(c)->Title;
                if (title.empty()) continue;
                TdeFmTextItem cell;
                cell.Font.Assign(table->Font);
                cell.Brush.Assign(table->Brush);
                cell.Lines.Add(SubstituteVariables(title, true));
                cell.Row = row;
                cell.Column = col;
                pageMaxRow_ = std::max(pageMaxRow_, row);
                RenderText(&cell);
                continue;
            }
            for (const auto& item : table->RowCells[static_cast<std::size_t>(r)]) {
                if (auto* t = dynamic_cast<TdeTextItem*>(item.get()); t && static_cast<int>(t->X) == c) {
                    TdeFmTextItem cell;
                    cell.Font.Assign(t->Font);
                    cell.Brush.Assign(t->Brush);
                    cell.Lines.Add(SubstituteVariables(t->Lines.Count() > 0 ? t->Lines[0] : std::string(), true));
                    cell.Row = row;
                    cell.Column = col;
                    pageMaxRow_ = std::max(pageMaxRow_, row);
                    RenderText(&cell);
                    break;
                }
                if (auto* i = dynamic_cast<TdeImageItem*>(item.get()); i && static_cast<int>(i->X) == c) {
                    const double sx = i->X, sy = i->Y;
                    i->X = table->X + xOffset;
                    i->Y = table->Y + yOffset;
                    RenderImage(i);
                    i->X = sx;  // the cell address stays with the item
                    i->Y = sy;
                    break;
                }
            }
        }
        yOffset += r < 0 ? titleHeight : table->RowHeights[static_cast<std::size_t>(r)];
    }
}

// ---- lifecycle ------------------------------------------------------------------------

void TdeCustomSpreadSheetEngine::StartDocument() {
    TFont f;
    f.SetName("Arial");
    f.SetSize(10);
    const TSize e = TextExtent("a", f);
    colWidth_ = e.cx * 8.43 * formatting_.ScaleX;
    rowHeight_ = e.cy * formatting_.ScaleY;
    if (colWidth_ <= 0) colWidth_ = 1;
    if (rowHeight_ <= 0) rowHeight_ = 1;
    baseRowHeight_ = std::max(1, static_cast<int>(e.cy));
    SetTextSortTolerance(rowHeight_);
    rowOffset_ = 0;
    pageMaxRow_ = -1;
}

void TdeCustomSpreadSheetEngine::FinishDocument() { columnWidths_.clear(); }

void TdeCustomSpreadSheetEngine::StartPage() { pageMaxRow_ = -1; }

void TdeCustomSpreadSheetEngine::FinishPage() {
    if (Preferences()->ContinuousMode) {
        rowOffset_ += pageMaxRow_ + 1;
        return;
    }
    const TdePageItem* page = PageItem(CurrentPage());
    const double h = page ? page->Settings.Pixels(plHeight) : Page()->Pixels(plHeight);
    const Integer pageRows = static_cast<Integer>(std::lround(std::round(h) / baseRowHeight_));
    rowOffset_ += std::max(pageMaxRow_, pageRows) + 1;
}
