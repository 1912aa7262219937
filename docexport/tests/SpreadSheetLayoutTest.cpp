/*
 * Tests the spreadsheet export engine's layout and cell helpers. TCellLog subclasses the engine,
 * fixes a margin-free 800 x 600 pixel page and a 10 pt Arial font, and records each rendered text
 * as a Cell. Each layout test calls BeginDoc, places texts with TextOut, AddSheetText or the table
 * calls at pixel positions built from ColumnWidth and RowHeight, then calls EndDoc; only then does
 * Cells hold the result. Tests compare Cells with expected cells, or check that no two texts share
 * a cell and that every written text appears. The other tests call ParseCellValue,
 * NormalizeNumberText and the shared font, attribute and colour tables directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "docexport/deCstSprShtEng.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Strings.h"

namespace {

// One recorded placement; the defaulted == compares row, column and text, so vector comparisons
// also depend on render order.
struct Cell {
    Integer Row, Column;
    std::string Text;
    bool operator==(const Cell&) const = default;
};

// Lets gtest print a cell in failure messages, e.g. "(0,3 b)".
std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "(" << c.Row << "," << c.Column << " " << c.Text << ")";
}

// Records the cell each text lands in (row including the page offset), on
// an 800 x 600 pixel page without margins.
class TCellLog : public TdeCustomSpreadSheetEngine {
public:
    // Turning off the setup dialog and opening after creation lets BeginDoc and EndDoc run
    // unattended; pixel units make every TextOut coordinate a pixel offset from the page's
    // top-left corner.
    TCellLog() : TdeCustomSpreadSheetEngine(nullptr) {
        Preferences()->SetShowSetupDialog(false);
        Preferences()->SetOpenAfterCreate(false);
        SetMeasurementUnit(muPixels);
        Page()->SetPaperSize(Custom);
        Page()->SetWidth(800);
        Page()->SetHeight(600);
        Page()->SetLeftMargin(0);
        Page()->SetRightMargin(0);
        Page()->SetTopMargin(0);
        Page()->SetBottomMargin(0);
        Font()->SetName("Arial");
        Font()->SetSize(10);
    }
    std::vector<Cell> Cells;
    // ASSERT_NE returns only from this void override but still fails the test; adding RowOffset
    // turns a page-relative row into a sheet row, and only the first line of the text is kept.
    void RenderText(TdeTextItem* item) override {
        auto* fm = dynamic_cast<TdeFmTextItem*>(item);
        ASSERT_NE(fm, nullptr);
        Cells.push_back({fm->Row + RowOffset(), fm->Column, item->Lines[0]});
    }
};

struct Placed {
    const char* Text;
    double Col, Row;  // in column widths and row heights
};

// In these cases a spacing of -1 places texts by position, 0 packs used columns or rows together
// and 1 leaves one empty between them; Expected is listed in render order.
struct LayoutCase {
    const char* Name;
    Integer ColumnSpacing, RowSpacing;
    std::vector<Placed> Texts;
    std::vector<Cell> Expected;
};

}  // namespace

// Each case runs on a fresh engine so spacing settings and recorded cells do not carry over
// between cases.
TEST(SpreadSheetLayout, TextsLandInRowsAndColumnsByPosition) {
    const std::vector<LayoutCase> cases = {
        {"columns by position", -1, -1, {{"a", 0, 0}, {"b", 3, 0}}, {{0, 0, "a"}, {0, 3, "b"}}},
        {"column spacing 0 packs used columns", 0, -1, {{"a", 0, 0}, {"b", 3, 0}}, {{0, 0, "a"}, {0, 1, "b"}}},
        {"column spacing 1 leaves one empty column", 1, -1, {{"a", 0, 0}, {"b", 3, 0}}, {{0, 1, "a"}, {0, 3, "b"}}},
        {"rows by position", -1, -1, {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 4}},
         {{0, 0, "a"}, {1, 0, "b"}, {4, 0, "c"}}},
        {"row spacing 1", -1, 1, {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}}, {{0, 0, "a"}, {2, 0, "b"}, {4, 0, "c"}}},
        {"row spacing 0 packs rows", -1, 0, {{"a", 0, 0}, {"b", 0, 5}}, {{0, 0, "a"}, {1, 0, "b"}}},
        {"a slightly lower text stays on the row", -1, -1, {{"a", 0, 0}, {"b", 2, 0.2}},
         {{0, 0, "a"}, {0, 2, "b"}}},
        {"close columns get distinct indexes", -1, -1, {{"a", 0, 0}, {"b", 1.2, 0}, {"c", 1.6, 1}},
         {{0, 0, "a"}, {0, 1, "b"}, {1, 1, "c"}}},
        {"blank texts are not cells", -1, -1, {{"  ", 0, 0}, {"x", 0, 1}}, {{1, 0, "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellLog e;
        e.Formatting()->ColumnSpacing = c.ColumnSpacing;
        e.Formatting()->RowSpacing = c.RowSpacing;
        e.BeginDoc();
        // For "b" at Col 3, x is 3 * ColumnWidth: spacing -1 keeps it in column 3, spacing 0 packs
        // it into column 1 next to "a", and spacing 1 moves "a" to column 1 with "b" still in
        // column 3.
        for (const auto& t : c.Texts) e.TextOut(t.Text, t.Col * e.ColumnWidth(), t.Row * e.RowHeight());
        e.EndDoc();
        std::vector<Cell> got;
        // Blank cells are dropped before comparing; in the blank-text case "x" still lands in row
        // 1, so a blank text keeps its row's index.
        for (const auto& cell : e.Cells)
            if (!Trim(cell.Text).empty()) got.push_back(cell);
        EXPECT_EQ(got, c.Expected);
    }
}

// Runs both stacking modes: page-height mode starts page two below the larger of the page's row
// count and the last used row, while continuous mode starts it right after the last used row.
TEST(SpreadSheetLayout, PagesAreStackedByPageHeightOrUsedRows) {
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        TCellLog e;
        e.Preferences()->ContinuousMode = continuous;
        e.BeginDoc();
        // Rows per page are rounded from the 600-pixel page height; with a 20-pixel base row this
        // gives 30, and "p2" would then land in row 31.
        const Integer pageRows = static_cast<Integer>(std::lround(600.0 / e.BaseRowHeight()));
        e.TextOut("p1", 0, 0);
        e.TextOut("p1 last", 0, 3 * e.RowHeight());
        e.NewPage();
        e.TextOut("p2", 0, 0);
        e.EndDoc();
        ASSERT_EQ(e.Cells.size(), 3u);
        EXPECT_EQ(e.Cells[1].Row, 3);
        // In continuous mode "p1 last" ends page one in row 3, so "p2" at page row 0 becomes sheet
        // row 4.
        EXPECT_EQ(e.Cells[2].Row, continuous ? 4 : std::max<Integer>(3, pageRows) + 1);
    }
}

// "under" sits a tenth of a row below "top" and would share its cell; MultiPass moves it to row 1
// and pushes "next" on to row 2.
TEST(SpreadSheetLayout, MultiPassGivesTextsSharingACellTheirOwnCells) {
    TCellLog e;
    e.Preferences()->MultiPass = true;
    e.BeginDoc();
    e.TextOut("top", 0, 0);
    e.TextOut("under", 0, 0.1 * e.RowHeight());
    e.TextOut("next", 0, 1 * e.RowHeight());
    e.EndDoc();
    EXPECT_EQ(e.Cells, (std::vector<Cell>{{0, 0, "top"}, {1, 0, "under"}, {2, 0, "next"}}));
}

// With ApplyAlignment and right alignment both texts end 2.4 columns in, yet their left edges
// differ by six digits' width; sharing a column shows the column is chosen from the right edge.
TEST(SpreadSheetLayout, RightAlignedNumbersEndingAtOneEdgeShareAColumn) {
    TCellLog e;
    e.Preferences()->ApplyAlignment = true;
    e.BeginDoc();
    e.SetTextAlignment(haRight);
    const double edge = 2.4 * e.ColumnWidth();
    e.TextOut("1", edge, 0);
    e.TextOut("1234567", edge, e.RowHeight());
    e.EndDoc();
    ASSERT_EQ(e.Cells.size(), 2u);
    EXPECT_EQ(e.Cells[0].Column, e.Cells[1].Column);
}

// AddSheetText fixes the cell at row 7, column 5 whatever the free texts do; the expected order
// shows it is rendered after the placed text.
TEST(SpreadSheetLayout, SheetTextsKeepTheirCells) {
    TCellLog e;
    e.BeginDoc();
    e.AddSheetText(7, 5, 1, 0, "fixed");
    e.TextOut("free", 0, 0);
    e.EndDoc();
    EXPECT_EQ(e.Cells, (std::vector<Cell>{{0, 0, "free"}, {7, 5, "fixed"}}));
}

// Expected classes include: a comma followed by three digits is a thousands separator, two digits
// make text, a parenthesised amount classifies like the plain one, a trailing minus makes text and
// the empty string is text.
TEST(SpreadSheetCells, ParseCellValueRecognisesNumbersTimesDatesAndText) {
    TCellLog e;
    const std::vector<std::pair<const char*, int>> cases = {
        {"1,234.50", cvThousandsDecimal}, {"1234", cvInteger}, {"-17", cvInteger}, {"12.5", cvDecimal},
        {"1.5E3", cvDecimal}, {"1,234", cvThousandsInteger}, {"(1,234)", cvThousandsInteger},
        {"12,34", cvText}, {"12-", cvText}, {"$1,234.50", cvCurrency}, {"12:30", cvTime},
        {"3/4/2026", cvDate}, {"Score", cvText}, {"", cvText},
    };
    // Must run before AutoFormatCells is set, since that flag decides whether any classification
    // happens at all.
    EXPECT_EQ(e.ParseCellValue("1234"), cvText) << "without AutoFormatCells every text is text";
    e.Preferences()->AutoFormatCells = true;
    for (const auto& [text, code] : cases) EXPECT_EQ(e.ParseCellValue(text), code) << text;
}

// NormalizeNumberText gives an exponent an explicit '+', drops the currency sign and thousands
// separators, trims blanks, leaves a signed exponent alone and returns empty for a non-number.
TEST(SpreadSheetCells, NormalizeNumberText) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"1.5E3", "1.5E+3"}, {"$1,234.50", "1234.50"}, {" -12 ", "-12"}, {"2e-4", "2e-4"}, {"abc", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(TdeCustomSpreadSheetEngine::NormalizeNumberText(in), out) << in;
}

// SheetFontIndex returns the existing index for an equal font and stores a clWindow colour as
// clWindowText; a bold variant becomes the next entry, a + 1.
TEST(SpreadSheetCells, TablesShareEqualEntriesAndFixInvisibleFontColour) {
    TCellLog e;
    TFont f;
    f.SetName("Arial");
    f.SetSize(10);
    f.SetColor(clWindow);
    const Integer a = e.SheetFontIndex(f);
    EXPECT_EQ(e.SheetFontIndex(f), a);
    EXPECT_EQ(e.Fonts()[static_cast<std::size_t>(a)]->Color(), clWindowText);
    f.SetStyle(fsBold);
    EXPECT_EQ(e.SheetFontIndex(f), a + 1);
    TBrush b;
    // Repeating identical arguments reuses entry 0; changing any argument adds the next index in
    // order, and the last call checks that arguments of different fields never map to one entry.
    EXPECT_EQ(e.CellAttribIndex(0, 4, false, b, 0), 0);
    EXPECT_EQ(e.CellAttribIndex(0, 4, false, b, 0), 0);
    EXPECT_EQ(e.CellAttribIndex(0, 4, true, b, 0), 1);
    EXPECT_EQ(e.CellAttribIndex(1, 4, false, b, 22), 2);
    EXPECT_EQ(e.CellAttribIndex(14, 2, false, b, 2), 3) << "keys of different attributes must not collide";
    e.Preferences()->UseDefaultPalette = true;
    // With UseDefaultPalette, pure red is found at index 2 of the default table.
    EXPECT_EQ(e.SheetColorIndex(RGB(0xFF, 0, 0)), 2);
    // The 56 defaults fill the workbook palette: another colour takes the
    // nearest entry.
    EXPECT_EQ(e.SheetColorIndex(RGB(1, 2, 3)), 0);
    EXPECT_EQ(e.PaletteColors().size(), 56u);
}

// Thirty rows of ten texts each; every text must get a distinct row and column, and the multiset
// comparison checks that every written text appears exactly once.
TEST(SpreadSheetLayout, TextsMeetingTheNextColumnsEdgeGetCellsOfTheirOwn) {
    // Report rows: a name, then numbers whose edges meet the next column's
    // left edge, laid out left to right (each text starting where the one
    // before ends) and right-aligned into columns. Without MultiPass.
    for (bool rightAligned : {false, true}) {
        SCOPED_TRACE(rightAligned ? "right-aligned numbers" : "texts end to end");
        TCellLog e;
        e.BeginDoc();
        const double cw = e.ColumnWidth();
        std::vector<std::string> written;
        for (int r = 0; r < 30; ++r) {
            const double y = r * e.RowHeight() + 1;
            std::string name = "Student " + std::to_string(1000 + r);
            e.TextOut(name, 0, y);
            written.push_back(name);
            double x = e.TextExtent(name, *e.Font()).cx;
            for (int c = 1; c < 10; ++c) {
                const std::string v = std::to_string(r * 10 + c);
                const double w = e.TextExtent(v, *e.Font()).cx;
                // Numbers in a smaller font sit a pixel higher than the name.
                e.TextOut(v, rightAligned ? (c + 1) * cw - w : x, y - 1);
                written.push_back(v);
                x += w;
            }
        }
        e.EndDoc();
        // A false return from insert means a second text landed in an already used row and column.
        std::set<std::pair<Integer, Integer>> cells;
        std::multiset<std::string> texts;
        for (const auto& c : e.Cells) {
            EXPECT_TRUE(cells.insert({c.Row, c.Column}).second) << "two texts in " << c;
            texts.insert(c.Text);
        }
        EXPECT_EQ(texts, std::multiset<std::string>(written.begin(), written.end()));
    }
}

// The heading starts one column in and, by the assertion, is wider than 1.5 columns, so it reaches
// past 2.5 columns; numbers ending 40 pixels past column 2 must all share the heading's column.
TEST(SpreadSheetLayout, RightAlignedNumbersJoinTheColumnOfTheHeadingAboveThem) {
    // A heading wider than a column; right-aligned numbers below it whose
    // left edges fall inside the heading, far enough right to open a
    // column of their own.
    TCellLog e;
    e.Preferences()->ApplyAlignment = true;
    e.BeginDoc();
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    const std::string heading = "Total score of the test";
    ASSERT_GT(e.TextExtent(heading, *e.Font()).cx, 2 * cw - cw / 2);
    e.TextOut(heading, cw, 0);
    e.SetTextAlignment(haRight);
    for (int r = 1; r <= 3; ++r) {
        const std::string v = std::to_string(100 * r + 23);
        e.TextOut(v, 2 * cw + 40 - e.TextExtent(v, *e.Font()).cx, r * rh);
    }
    e.EndDoc();
    ASSERT_EQ(e.Cells.size(), 4u);
    for (const auto& c : e.Cells) EXPECT_EQ(c.Column, e.Cells[0].Column) << c;
}

// ShowTitles adds a title row; the two columns are one and two columns wide, so their right edges
// fall at 1 and 3 column widths, which gives columns 1 and 3.
TEST(SpreadSheetLayout, TablesBecomeCellsRowByRow) {
    TCellLog e;
    e.TableSettings()->ShowTitles = true;
    e.BeginDoc();
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    auto cols = e.BeginTable(0, 0, 2);
    ASSERT_EQ(cols.size(), 2u);
    cols[0]->SetWidth(cw);
    cols[0]->Title = "Name";
    cols[1]->SetWidth(2 * cw);
    cols[1]->Title = "Score";
    e.NewRow(rh);
    e.TableCellText(0, "Ann");
    e.TableCellText(1, "17");
    e.NewRow(rh);
    e.TableCellText(0, "Bob");
    e.EndTable();
    e.EndDoc();
    std::vector<Cell> got = e.Cells;
    // Sorting by row and column makes the comparison independent of the order in which table cells
    // are rendered.
    std::sort(got.begin(), got.end(), [](const Cell& a, const Cell& b) {
        return std::tie(a.Row, a.Column) < std::tie(b.Row, b.Column);
    });
    // Columns from each cell's right edge; the title row is one line high
    // even with no title height set, so that no cell is written twice.
    EXPECT_EQ(got, (std::vector<Cell>{{0, 1, "Name"}, {0, 3, "Score"}, {1, 1, "Ann"}, {1, 3, "17"},
                                      {2, 1, "Bob"}}));
}

// The second line adds a fifth text so that a third pair of columns follows the split.
TEST(SpreadSheetLayout, SplittingAColumnBesideAFilledOneInsertsAColumn) {
    // Texts on one line, pairs close enough to share a column each:
    // splitting the first pair must insert a column before the second
    // pair's column, which already holds texts, so that every text keeps a
    // cell of its own in left-to-right order. A missing column once left
    // the second pair numbered past the last column, and its own split read
    // beyond the columns.
    const std::vector<std::vector<std::pair<const char*, double>>> lines = {
        {{"a", 0}, {"b", 0.5}, {"c", 1.2}, {"d", 1.7}},
        {{"a", 0}, {"b", 0.5}, {"c", 1.2}, {"d", 1.7}, {"e", 2.5}},
    };
    for (const auto& texts : lines) {
        SCOPED_TRACE(texts.size());
        TCellLog e;
        e.BeginDoc();
        const double cw = e.ColumnWidth();
        for (const auto& [text, col] : texts) e.TextOut(text, col * cw, 0);
        e.EndDoc();
        // Stopping here keeps the loop below from indexing texts past its end.
        ASSERT_EQ(e.Cells.size(), texts.size());
        std::set<Integer> columns;
        for (std::size_t i = 0; i < e.Cells.size(); ++i) {
            EXPECT_EQ(e.Cells[i].Row, 0) << e.Cells[i];
            EXPECT_EQ(e.Cells[i].Text, texts[i].first);
            if (i > 0) {
                // Strictly rising columns in render order mean the texts keep their left-to-right
                // order and no two share a column.
                EXPECT_GT(e.Cells[i].Column, e.Cells[i - 1].Column) << e.Cells[i];
            }
            columns.insert(e.Cells[i].Column);
        }
        EXPECT_EQ(columns.size(), texts.size());
    }
}

// Boxes are given in column widths; data starts 3 pixels inside each box's left edge.
TEST(SpreadSheetLayout, CentredHeadingsStandOverTheirData) {
    // Boxed tab columns as reports print them: headings centred in their
    // boxes, data left-aligned at the boxes' left edges. Each heading takes
    // its data's column; a title centred over the headings follows them.
    TCellLog e;
    e.BeginDoc();
    const double cw = e.ColumnWidth(), rh = e.RowHeight();
    struct Box {
        double Left, Width;
        const char* Heading;
        const char* Data;
    };
    const std::vector<Box> boxes = {
        {0, 1.6, "ID", "123"}, {1.6, 2.5, "Name", "Tara Underwood"}, {4.1, 1.2, "Score", "48.75"}, {5.3, 1.1, "Pct", "88.9%"}};
    // Sets centre alignment and starts the text half its width left of the centre.
    auto centred = [&](const std::string& text, double centre, double row) {
        e.SetTextAlignment(haCenter);
        e.TextOut(text, centre - e.TextExtent(text, *e.Font()).cx / 2.0, row * rh);
    };
    centred("Overall Group", 3.2 * cw, 0);
    for (const auto& b : boxes) centred(b.Heading, (b.Left + b.Width / 2) * cw, 1);
    e.SetTextAlignment(haLeft);
    for (int r = 2; r < 5; ++r)
        for (const auto& b : boxes) e.TextOut(b.Data, b.Left * cw + 3, r * rh);
    e.EndDoc();
    std::map<std::string, Integer> column;
    // Data repeats in three rows, so the map keeps the column of the last text rendered with each
    // name.
    for (const auto& c : e.Cells) column[c.Text] = c.Column;
    for (const auto& b : boxes) EXPECT_EQ(column[b.Heading], column[b.Data]) << b.Heading;
    // The title is centred at 3.2 columns, inside the Name box (1.6 to 4.1), so it must share that
    // box's data column.
    EXPECT_EQ(column["Overall Group"], column["Tara Underwood"]);
    std::set<std::pair<Integer, Integer>> cells;
    // No two texts may share a row and column.
    for (const auto& c : e.Cells) EXPECT_TRUE(cells.insert({c.Row, c.Column}).second) << c;
}
