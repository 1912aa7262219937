// Variables, inline style tags, right-to-left reordering and link detection
// of the document engine.

#include "docexport/deDocVariables.h"

#include <algorithm>
#include <set>

#include "docexport/deCstDocEng.h"
#include "docexport/deDocResStrs.h"
#include "docexport/deUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"

// ---- variables -------------------------------------------------------------------

std::string TdeCustomDocumentEngine::SubstitutePageVariables(const std::string& text) {
    // Both page place-holders match regardless of case; on page 3 of 12, "Page <%pg#%> of
    // <%PgCnt%>" becomes "Page 3 of 12".
    std::string r = ReplaceIgnoreCase(text, "<%Pg#%>", IntToStr(currentPage_));
    return ReplaceIgnoreCase(r, "<%PgCnt%>", IntToStr(pageCount_));
}

// The text comes back untouched when the preferences turn calculation off or when it is empty;
// page names are replaced only when asked, so without them <%Pg#%> and <%PgCnt%> survive for a
// later pass.
std::string TdeCustomDocumentEngine::SubstituteVariables(const std::string& text, bool withPageVariables) {
    std::string result = text;
    if (!Preferences()->CalculateVariables() || text.empty()) return result;
    if (withPageVariables) result = SubstitutePageVariables(result);
    const TFormatSettings& fs = DefaultFormatSettings();
    result = ReplaceIgnoreCase(result, "<%ShortDate%>", FormatDateTime(fs.ShortDateFormat, Now(), fs));
    result = ReplaceIgnoreCase(result, "<%ShortTime%>", FormatDateTime(fs.ShortTimeFormat, Now(), fs));
    result = ReplaceIgnoreCase(result, "<%LongDate%>", FormatDateTime(fs.LongDateFormat, Now(), fs));
    result = ReplaceIgnoreCase(result, "<%LongTime%>", FormatDateTime(fs.LongTimeFormat, Now(), fs));
    result = ReplaceIgnoreCase(result, "<%Author%>", docInfo_.Author());
    result = ReplaceIgnoreCase(result, "<%Creator%>", docInfo_.Creator());
    result = ReplaceIgnoreCase(result, "<%Subject%>", docInfo_.Subject());
    result = ReplaceIgnoreCase(result, "<%Title%>", docInfo_.Title());
    if (!OnCalcVariables) return result;

    // Caller variables. A value may hold place-holders again; each name is
    // asked for once per call, so a value that names itself cannot loop.
    std::set<std::string> asked;
    int calls = 0;
    // FindFrom positions are 1-based with 0 for not found; e starts at -1 so the first search
    // begins at position 1, and calls caps the handler at 10000 calls beside the set of names
    // already asked.
    int e = -1;
    while (e < static_cast<int>(result.size()) && calls < 10000) {
        int s = FindFrom("<%", result, e + 2);
        if (s == 0) break;
        e = FindFrom("%>", result, s);
        if (e == 0) break;
        if (e - s < 3) continue;  // nothing between the markers
        // Another "<%" before the closing marker leaves the outer one unmatched: e becomes s + 2,
        // so the next search starts four characters after the outer "<".
        int inner = FindFrom("<%", result, s + 2);
        if (inner > 0 && inner < e) {
            e = s + 2;
            continue;
        }
        // The name runs from position s + 2 to e - 1; "Ref <%Code%>." gives s = 5, e = 11 and the
        // name "Code".
        std::string name = result.substr(static_cast<std::size_t>(s + 1), static_cast<std::size_t>(e - s - 2));
        std::string marker = "<%" + name + "%>";
        // These skips compare with case, so spellings such as <%pg#%> reach the handler.
        if (marker == "<%Pg#%>" || marker == "<%PgCnt%>") continue;
        if (!asked.insert(AnsiUpperCase(name)).second) continue;
        std::string value;
        ++calls;
        // value starts empty, so a handler that sets nothing removes the place-holder.
        OnCalcVariables(this, name, value);
        result = ReplaceIgnoreCase(result, marker, value);
        // With e = s the next search starts at s + 2, so the scan continues inside the inserted
        // value rather than after it.
        e = s;
    }
    return result;
}

// An empty text is measured as a blank for its height but with width 1, so empty lines keep the
// font's line height; other texts are measured without a trailing line break.
TSize TdeCustomDocumentEngine::TextExtent(const std::string& text, const TFont& font) const {
    if (text.empty()) {
        TSize s = TextSize(" ", font);
        s.cx = 1;
        return s;
    }
    return TextSize(StripTrailingLineBreak(text), font);
}

// ---- inline tags -------------------------------------------------------------------

void TdeCustomDocumentEngine::TaggedTextOut(const std::string& text, double x, double y) {
    // Positions come in the engine's unit; the call works in pixels.
    double px = x, py = y;
    // Positions become points first, 72 per inch, 72 / 25.4 per millimetre and 1/20 per twip, then
    // PointsToPixelsValue turns points into pixels; 1 inch gives 72 points.
    switch (unit_) {
        case muInches: px *= 72; py *= 72; break;
        case muMM: px *= 2.83464; py *= 2.83464; break;
        case muTwips: px *= 0.05; py *= 0.05; break;
        case muPoints:
        case muPixels: break;
    }
    if (unit_ != muPixels) {
        px = PointsToPixelsValue(px);
        py = PointsToPixelsValue(py);
    }
    // The unit stays pixels for the rest of the call; the destructor of Restore puts the saved
    // unit back on every way out, an exception included.
    const TdeUnitType savedUnit = unit_;
    SetMeasurementUnit(muPixels);
    struct Restore {
        TdeCustomDocumentEngine* e;
        TdeUnitType u;
        ~Restore() { e->SetMeasurementUnit(u); }
    } restore{this, savedUnit};
    px = ToPixelsX(px) + left_;
    py = ToPixelsY(py) + top_;

    std::string run;
    bool escaped = false;
    const TFontStyle styles[4] = {fsBold, fsUnderline, fsItalic, fsStrikeOut};
    const char letters[4] = {'B', 'U', 'I', 'S'};
    bool switchedOn[4] = {false, false, false, false};

    // flush emits the run as one text item in the current font and moves px right by its width; if
    // the engine has not started, cannot or may not render text, or the point is outside the area,
    // the run is dropped and px stays.
    auto flush = [&] {
        if (started_ && (capabilities_ & capText) && (itemsToRender_ & ItemBit(irText)) && InArea(px, py)) {
            auto* item = new TdeTextItem;
            item->X = px;
            item->Y = py;
            item->Lines.Add(run);
            item->Font.Assign(font_);
            item->Brush.Assign(brush_);
            item->Rotation = rotation_;
            item->Alignment = textAlignment_;
            item->Effects.Assign(&effects_);
            AddItem(item);
            px += TextExtent(run, font_).cx;
        }
        run.clear();
    };
    auto apply = [&](const std::string& tag) {
        std::string t = UpperCase(tag);
        for (int k = 0; k < 4; ++k) {
            if (t == std::string("<") + letters[k] + ">") {
                font_.SetStyle(font_.Style() | styles[k]);
                switchedOn[k] = true;
            } else if (t == std::string("</") + letters[k] + ">") {
                font_.SetStyle(font_.Style() & ~static_cast<TFontStyles>(styles[k]));
                switchedOn[k] = false;
            }
        }
    };

    const std::size_t n = text.size();
    // For "a<B>bold</B> //x" the items are "a", "bold" in bold and " /x" with bold cleared again;
    // unknown tags change nothing.
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A doubled slash writes one "/" and sets escaped, so a "<" after "//" still opens a tag;
        // a single "/" is dropped and makes a following "<" or ">" literal.
        if (c == '/') {
            if (i + 1 < n && text[i + 1] == '/') {
                run += '/';
                escaped = true;
                ++i;
            } else {
                escaped = false;
            }
        } else if (c == '<') {
            // A tag runs to ">" and holds no blank; in "<a b>" the "<" is dropped and the rest is
            // text whose ">" is dropped too, leaving "a b".
            if (i == 0 || text[i - 1] != '/' || escaped) {
                flush();
                std::size_t j = i + 1;
                while (j < n && text[j] != '>' && text[j] != ' ') ++j;
                if (j < n && text[j] == '>') {
                    apply(text.substr(i, j - i + 1));
                    i = j;
                }
            } else {
                run += '<';
            }
        } else if (c == '>') {
            if (i > 0 && text[i - 1] == '/' && !escaped) run += '>';
        } else {
            run += c;
        }
    }
    flush();
    // Styles this call turned on and never closed are cleared so they do not stay on font_ after
    // it.
    for (int k = 0; k < 4; ++k)
        if (switchedOn[k]) font_.SetStyle(font_.Style() & ~static_cast<TFontStyles>(styles[k]));
}

// ---- right-to-left reordering -------------------------------------------------------

namespace {

enum CharClass { ccNone, ccDigit, ccNeutral, ccRtl, ccLtr };

// ASCII digits, ASCII blanks and punctuation, and the Hebrew and Arabic blocks with their
// presentation forms; everything else, control characters included, counts as left-to-right.
CharClass Classify(char32_t c) {
    if (c >= U'0' && c <= U'9') return ccDigit;
    if ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126))
        return ccNeutral;
    if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1E && c <= 0xFB4F) || (c >= 0x0600 && c <= 0x06FF) ||
        (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return ccRtl;
    return ccLtr;
}

// Decoding stops where Utf8DecodeChar consumes no bytes, dropping the rest of the text.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        std::size_t n = Utf8DecodeChar(s, i, cp);
        if (n == 0) break;
        out += cp;
        i += n;
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) Utf8AppendChar(out, c);
    return out;
}

// One pass over a text in visual order. Left-to-right runs collect in
// "ltr" and go out as segments in reading order; right-to-left runs are
// built reversed and inserted before what came after them; the run being
// read waits in "run" until its class ends, and the parts of a number
// (currency sign, separators) wait in "pending" for their digits.
class TRightToLeftReorder {
public:
    explicit TRightToLeftReorder(const std::string& text)
        : t_(Decode(text)), fs_(DefaultFormatSettings()), currency_(Decode(fs_.CurrencyString)) {}

    // Each character is placed by its class and by prev_, the class before it. For right-to-left
    // letters R1, blank, R2 the segments grow as [R1], [blank, R1], [R2, blank, R1], so R2 is
    // printed first.
    std::string Result() {
        for (std::size_t i = 0; i < t_.size(); ++i) {
            const char32_t c = t_[i];
            switch (Classify(c)) {
                case ccDigit: Digit(c); break;
                case ccNeutral: Neutral(i, c); break;
                case ccRtl: RightToLeft(c); break;
                default: LeftToRight(c); break;
            }
        }
        FlushLastRun();
        // Nothing held back may be lost.
        if (!pending_.empty()) Insert(pending_);
        if (!ltr_.empty()) segments_.push_back(ltr_);
        std::string out;
        for (const auto& s : segments_) out += Encode(s);
        return out;
    }

private:
    bool LtrContext() const { return !ltr_.empty() || segments_.empty(); }
    // insertAt_ stays put after an insert, so each later right-to-left piece lands before the
    // earlier ones, which reverses their order.
    void Insert(const std::u32string& s) {
        insertAt_ = std::min(insertAt_, segments_.size());
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(insertAt_), s);
    }
    // Closing the left-to-right text moves the insertion point behind it, so right-to-left pieces
    // that follow go after it.
    void FlushLtr() {
        ltr_ += run_;
        segments_.push_back(ltr_);
        ltr_.clear();
        insertAt_ = segments_.size();
    }
    void InsertRun() { Insert(run_); }
    // A held-back number gets its last digits and goes in as one piece, so "1,234" keeps its
    // order.
    void InsertPending() {
        if (!pending_.empty()) {
            pending_ += run_;
            Insert(pending_);
            pending_.clear();
        } else {
            InsertRun();
        }
    }
    bool DigitAt(std::size_t i) const { return i < t_.size() && Classify(t_[i]) == ccDigit; }

    // Digits are appended, not put in front, so a number keeps its left-to-right order inside
    // right-to-left text.
    void Digit(char32_t c) {
        if (prev_ == ccNeutral) {
            // The blanks before a number stay in place (a currency sign
            // before them already waits in pending).
            if (LtrContext())
                ltr_ += run_;
            else
                InsertRun();
        } else if (prev_ == ccRtl) {
            InsertRun();
        } else if (prev_ == ccLtr) {
            ltr_ += run_;
        }
        if (prev_ != ccDigit) run_.clear();
        run_ += c;
        prev_ = ccDigit;
    }

    // Brackets face the other way inside right-to-left text.
    char32_t Mirrored(std::size_t i, char32_t c) const {
        // Nothing is swapped before the first segment is written or in the last two characters of
        // the text.
        if (segments_.empty() || i + 2 >= t_.size()) return c;
        static const std::u32string open = U"(<[{", close = U")>]}";
        if (auto p = open.find(c); p != std::u32string::npos) return close[p];
        if (auto q = close.find(c); q != std::u32string::npos) return open[q];
        return c;
    }

    // A separator, "$" or "%" right after digits, followed by a digit where
    // it needs one: part of the number.
    bool PartOfNumber(std::size_t i, char32_t c) const {
        // A thousand or decimal separator, "$", time or date separator counts only before a digit,
        // "%" always; with "," as thousand separator the comma of "1,234" belongs to the number,
        // that of "1, 2" does not.
        const bool nextDigit = DigitAt(i + 1);
        return ((c == char32_t(fs_.ThousandSeparator) || c == char32_t(fs_.DecimalSeparator) || c == U'$') &&
                nextDigit) ||
               ((c == char32_t(fs_.TimeSeparator) || c == char32_t(fs_.DateSeparator)) && nextDigit) || c == U'%';
    }

    // Ends the run a neutral character follows; true when the character
    // went with the number before it (the previous class stays digit).
    bool EndRunBeforeNeutral(std::size_t i, char32_t c) {
        // With "," as a separator and right-to-left context, the "," of "1,2" joins "1" in
        // pending_ and true comes back, so the "," starts no neutral run and the "2" continues the
        // number.
        bool done = false;
        if (prev_ == ccRtl) {
            InsertRun();
        } else if (prev_ == ccLtr) {
            ltr_ += run_;
        } else if (LtrContext()) {  // after a digit
            ltr_ += run_;
        } else if (!pending_.empty() || PartOfNumber(i, c)) {
            // Part of a number: kept with its digits.
            pending_ += run_;
            pending_ += c;
            done = true;
        } else {
            InsertRun();
        }
        run_.clear();
        return done;
    }

    void Neutral(std::size_t i, char32_t c) {
        c = Mirrored(i, c);
        if (prev_ != ccNeutral && prev_ != ccNone && EndRunBeforeNeutral(i, c)) return;
        // A currency sign waits for its number in right-to-left text;
        // in left-to-right text it simply stays where it is.
        if (currency_.size() == 1 && c == currency_[0] && !LtrContext())
            pending_ += c;
        else
            run_ += c;
        prev_ = ccNeutral;
    }

    void RightToLeft(char32_t c) {
        if (prev_ == ccDigit) {
            if (LtrContext())
                FlushLtr();
            else
                InsertPending();
        } else if (prev_ == ccNeutral) {
            if (LtrContext()) {
                FlushLtr();
            } else {
                std::u32string rev(run_.rbegin(), run_.rend());
                Insert(rev);
            }
        } else if (prev_ == ccLtr) {
            FlushLtr();
        }
        // A new right-to-left run starts empty and each further letter goes in front, so the
        // letters of one run come out last first.
        if (prev_ != ccRtl) run_.clear();
        run_.insert(run_.begin(), c);  // built reversed
        prev_ = ccRtl;
    }

    void LeftToRight(char32_t c) {
        if (prev_ == ccDigit) {
            if (LtrContext())
                ltr_ += run_;
            else
                InsertPending();
        } else if (prev_ == ccNeutral) {
            ltr_ += run_;
        } else if (prev_ == ccRtl) {
            InsertRun();
        }
        if (prev_ != ccLtr) run_.clear();
        run_ += c;
        prev_ = ccLtr;
    }

    // The last run is placed as at a class change, except a trailing blank run in right-to-left
    // context, which goes at the very end rather than at the insertion point.
    void FlushLastRun() {
        if (run_.empty()) return;
        switch (prev_) {
            case ccDigit:
                if (LtrContext())
                    FlushLtr();
                else
                    InsertPending();
                break;
            case ccNeutral:
                if (LtrContext())
                    FlushLtr();
                else
                    segments_.push_back(run_);
                break;
            case ccRtl: InsertRun(); break;
            case ccLtr: FlushLtr(); break;
            case ccNone: break;
        }
        run_.clear();
    }

    const std::u32string t_;
    const TFormatSettings& fs_;
    const std::u32string currency_;
    std::vector<std::u32string> segments_;
    std::u32string run_, ltr_, pending_;
    std::size_t insertAt_ = 0;
    CharClass prev_ = ccNone;
};

}  // namespace

// The reordered text is appended to result, not put in its place.
void TdeCustomDocumentEngine::ReorderRightToLeft(const std::string& text, std::string& result) {
    result += TRightToLeftReorder(text).Result();
}

// ---- links ---------------------------------------------------------------------------

namespace {

bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Positions are 1-based; startPos says where to search, 0 or less meaning the start, and on
// success holds where the link begins. Markers are sought in a lower-cased copy, but the link is
// copied from the text, keeping its case.
bool FindLink(const std::string& text, int& startPos, std::string& link) {
    link.clear();
    const int given = startPos;
    const int from = std::max(given, 1);
    if (from > static_cast<int>(text.size())) return false;
    // The rest of the text from the start position (its last character
    // included, so a link that ends the text is found whole).
    const std::string window = LowerCase(text.substr(static_cast<std::size_t>(from - 1)));
    const int len = static_cast<int>(window.size());
    // best is the earliest match so far in the window; its starting value len means none, and only
    // markers before it are looked at.
    int best = len;
    bool pathFound = false;
    const std::string markers[] = {LowerCase(SdeHttpMarker), LowerCase(SdeFtpMarker), LowerCase(SdeWwwMarker),
                                   "@", ":\\"};
    for (const std::string& m : markers) {
        int i = Pos(m, window);
        if (!(i > 0 && i < best)) continue;
        if (m == "@") {
            bool dotAfterAt = false;
            for (int k = i; k <= best && k <= len; ++k)
                if (window[static_cast<std::size_t>(k - 1)] == '.') dotAfterAt = true;
            while (i > 1) {
                unsigned char p = static_cast<unsigned char>(window[static_cast<std::size_t>(i - 2)]);
                if (p == '-' || p == '.' || p == '_' || IsAsciiAlnum(p))
                    --i;
                else
                    break;
            }
            // An "@" with no dot after it sets best to 0, which ends the whole search with no
            // link.
            if (!dotAfterAt) best = 0;
        } else if (m == ":\\") {
            // ":\" is tried last and only when it comes first, so pathFound means the path is the
            // link; i steps back one to take in the drive letter.
            pathFound = true;
            i -= 1;
        }
        if (i < best) best = i;
    }
    if (best == len || best <= 0) return false;
    // The window starts at text position from, so window position best is text position from +
    // best - 1.
    startPos = given <= 0 ? best : given + best - 1;

    int end = 0;  // 1-based position in text, exclusive
    // A path ends at the first blank, quote, "*", "?" or "|" after the first "." that follows the
    // window's last backslash, or at the text's end, so "see c:\dir\a.txt now" gives
    // "c:\dir\a.txt"; with no such dot end stays 0 and no link comes back.
    if (pathFound) {
        auto slash = window.rfind('\\');
        std::size_t dot = slash == std::string::npos ? std::string::npos : window.find('.', slash);
        if (dot != std::string::npos) {
            auto stop = window.find_first_of(" \"*?|", dot);
            int w = stop == std::string::npos ? len + 1 : static_cast<int>(stop) + 1;
            end = from + w - 1;
        }
    } else {
        // Other links run over letters, digits and %&+-./:=?@_ and stop at the first other
        // character; end is exclusive.
        end = startPos;
        while (end <= static_cast<int>(text.size())) {
            unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(end - 1)]);
            if (IsAsciiAlnum(c) || std::string_view("%&+-./:=?@_").find(static_cast<char>(c)) != std::string_view::npos)
                ++end;
            else
                break;
        }
    }
    if (end > startPos) link = text.substr(static_cast<std::size_t>(startPos - 1), static_cast<std::size_t>(end - startPos));
    return !link.empty();
}
