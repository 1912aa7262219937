// The drawing API through the snapshot writer, without a printer (600 dpi
// render device) unless a test installs one.
#include <cmath>
#include <limits>

#include "report/tests/ReportTestSupport.h"

#include "platform/gui/StdCtrls.h"
#include "report/VSFWriter.h"

namespace {

class DrawingApiTest : public ReportPrinterFixture {
protected:
    // Runs body as the report's OnPrint.
    void Run(TVzVSFWriter& w, std::function<void(TVzVSFWriter&)> body) {
        // The handler captures body and w by reference, which holds only because Execute runs it
        // before Run returns; a handler that outlived Run would refer to a destroyed parameter.
        w.OnPrint = [&](TObject*) { body(w); };
        w.Execute();
    }
};

}  // namespace

// A factor of 25.4 per inch is read as millimetres and any other positive factor as user units;
// the factor a unit choice sets is what UnitsFactor reads back.
TEST_F(DrawingApiTest, UnitsFollowTheFactor) {
    TVzVSFWriter w(nullptr);
    w.SetUnitsFactor(25.4);
    EXPECT_EQ(w.Units(), unMM);
    // A factor of 0 is refused: units stay millimetres and the factor stays 25.4.
    w.SetUnitsFactor(0);
    EXPECT_EQ(w.Units(), unMM);
    EXPECT_DOUBLE_EQ(w.UnitsFactor(), 25.4);
    w.SetUnitsFactor(3);
    EXPECT_EQ(w.Units(), unUser);
    // Choosing unUser keeps the user factor 3 set before, while unPoint sets its own 72 per inch.
    w.SetUnits(unUser);
    EXPECT_DOUBLE_EQ(w.UnitsFactor(), 3);
    w.SetUnits(unPoint);
    EXPECT_DOUBLE_EQ(w.UnitsFactor(), 72);
}

TEST_F(DrawingApiTest, PageWithoutPrinterAndOrientationSwap) {
    TVzVSFWriter w(nullptr);
    // The paper stays 8.5 x 11 inches whatever the units (a report in
    // 1/96-inch units once printed on 8 x 6 point pages).
    w.SetUnits(unMM);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 215.9);
    // At 96 units per inch the 8.5 x 11 inch paper reads 816 x 1056, and a right margin of 24 puts
    // the section's right edge at 816 - 24 = 792.
    w.SetUnitsFactor(96);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 816);
    EXPECT_DOUBLE_EQ(w.GetPageHeight(), 1056);
    w.SetMarginRight(24);
    EXPECT_DOUBLE_EQ(w.SectionRight(), 792);
    w.SetNoPrinterPageWidth(96 * 5);  // set in the units in force
    // The 480 units set at 96 per inch are 5 inches, read back here in inches.
    w.SetUnits(unInch);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 5);
    w.SetNoPrinterPageWidth(8.5);
    // Landscape swaps width and height: 8.5 x 11 becomes 11 x 8.5.
    w.SetOrientation(poLandScape);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 11);
    EXPECT_DOUBLE_EQ(w.GetPageHeight(), 8.5);
    // A second landscape call leaves the page alone; the swap follows the orientation, not the
    // number of calls.
    w.SetOrientation(poLandScape);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 11);
    w.SetOrientation(poPortrait);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 8.5);
    // With no printer installed the printer index reads -1.
    EXPECT_EQ(w.GetPrinterIndex(), -1);
}

// On the 8.5 x 11 inch page, a right margin of 0.5 ends the section at 8 and a bottom margin of 1
// at 10; the cursor starts at the left margin.
TEST_F(DrawingApiTest, MarginsSetSectionsAndPullTheCursor) {
    TVzVSFWriter w(nullptr);
    w.SetMarginLeft(1);
    w.SetMarginRight(0.5);
    w.SetMarginTop(1);
    w.SetMarginBottom(1);
    EXPECT_DOUBLE_EQ(w.SectionLeft(), 1);
    EXPECT_DOUBLE_EQ(w.SectionRight(), 8);
    EXPECT_DOUBLE_EQ(w.SectionBottom(), 10);
    EXPECT_DOUBLE_EQ(w.XPos(), 1);
    w.SetXPos(3);
    // A new left margin moves the cursor only when the cursor would fall left of it.
    w.SetMarginLeft(2);
    EXPECT_DOUBLE_EQ(w.XPos(), 3);  // already right of the new section left
    w.SetMarginLeft(4);
    EXPECT_DOUBLE_EQ(w.XPos(), 4);
}

// Page size and margins count from the paper's edge, device pixels from the printable corner, so
// the waste on each side shifts only the pixel values.
TEST_F(DrawingApiTest, MarginsCountFromThePhysicalEdgeOfAPrinterPage) {
    UsePrinters({"Lab"}, "Lab");  // 100 dpi letter, wastes 0.25/0.2/0.25/0.3 inch
    TVzVSFWriter w(nullptr);
    EXPECT_DOUBLE_EQ(w.GetPageWidth(), 8.5);
    EXPECT_DOUBLE_EQ(w.GetPageHeight(), 11);
    EXPECT_DOUBLE_EQ(w.GetLeftWaste(), 0.25);
    EXPECT_DOUBLE_EQ(w.GetBottomWaste(), 0.3);
    w.SetMarginRight(1);
    EXPECT_DOUBLE_EQ(w.SectionRight(), 7.5);
    // Device pixels start at the printable corner.
    EXPECT_EQ(w.XU2D(1.0), 75);
    // (1 - 0.2 inch top waste) x 100 dpi gives 80 pixels; the x case is (1 - 0.25) x 100 = 75.
    EXPECT_EQ(w.YU2D(1.0), 80);
    // Back the other way: 75 / 100 + 0.25 = 1 inch.
    EXPECT_DOUBLE_EQ(w.XD2U(75), 1.0);
}

TEST_F(DrawingApiTest, LinesSitOnTheSectionAndCount) {
    TVzVSFWriter w(nullptr);
    w.SetMarginTop(1);
    w.SetMarginBottom(1);
    // With lhmLinesPerInch the line height comes out at 1/6 inch, six lines per inch.
    w.SetLineHeightMethod(lhmLinesPerInch);
    Run(w, [](TVzVSFWriter& r) {
        r.Home();
        double lh = r.GetLineHeight();
        EXPECT_DOUBLE_EQ(lh, 1.0 / 6);
        // Home puts the cursor on the baseline of the first line: the top margin plus one line
        // height less the font's descent.
        EXPECT_NEAR(r.YPos(), 1 + lh - r.GetDescentHeight(), 1e-12);
        EXPECT_EQ(r.LinesLeft(), 54);  // 9 inches at 6 lines per inch
        r.SetLineNum(54);
        EXPECT_EQ(r.LinesLeft(), 1);
        r.SetLineNum(55);
        EXPECT_EQ(r.LinesLeft(), 0);
        r.SetLineNum(1);
        r.NewLine();
        EXPECT_EQ(r.LineNum(), 2);
        EXPECT_NEAR(r.LineTop(), 1 + lh, 1e-12);
        r.SetLineTop(5);
        EXPECT_NEAR(r.LineTop(), 5, 1e-12);
        EXPECT_NEAR(r.LineMiddle(), 5 + lh / 2, 1e-12);
        // GotoFooter puts the font's bottom on the section bottom, 11 - 1 = 10 inches.
        r.GotoFooter();
        EXPECT_NEAR(r.FontBottom(), 10, 1e-12);
    });
}

// A tiny line height leaves more lines than an int holds: the count stops
// at the largest int instead of overflowing.
TEST_F(DrawingApiTest, LinesLeftStopAtTheLargestCount) {
    TVzVSFWriter w(nullptr);
    w.SetMarginTop(1);
    w.SetMarginBottom(8.5);
    // The section is 11 - 1 - 8.5 = 1.5 inches; at 1e-9 inch per line that is 1.5e9 lines, which
    // still fits an int, but three columns from column 1 make 4.5e9, above the largest int.
    Run(w, [&](TVzVSFWriter& r) {
        r.SetColumns(3, 0.5);
        r.SetColumnNum(1);
        r.SetLineHeight(1e-9);
        EXPECT_GT(r.LinesLeft(), 1000000000);
        EXPECT_EQ(r.ColumnLinesLeft(), std::numeric_limits<int>::max());
    });
}

TEST_F(DrawingApiTest, ColumnsDivideTheSection) {
    TVzVSFWriter w(nullptr);
    w.SetMarginLeft(0.5);
    w.SetMarginRight(0.5);
    int newColumns = 0, endOfSection = 0;
    w.OnNewColumn = [&](TObject*) { ++newColumns; };
    w.OnEndOfSection = [&](TObject*) { ++endOfSection; };
    w.SetMarginTop(1);
    // At six lines per inch the 1.5 inches hold 9 lines per column.
    w.SetMarginBottom(8.5);  // 1.5 inches of lines
    w.SetLineHeightMethod(lhmLinesPerInch);
    Run(w, [&](TVzVSFWriter& r) {
        // The 7.5-inch section less one 0.5 gap, split in two, gives 3.5-inch columns, the second
        // starting at 0.5 + 3.5 + 0.5 = 4.5.
        r.SetColumns(2, 0.5);
        // SetColumns itself fires OnNewColumn once, for the first column.
        EXPECT_EQ(newColumns, 1);
        EXPECT_DOUBLE_EQ(r.GetColumnWidth(), 3.5);
        r.SetColumnNum(2);
        EXPECT_DOUBLE_EQ(r.GetColumnStart(), 4.5);
        EXPECT_DOUBLE_EQ(r.XPos(), 4.5);
        r.SetColumnNum(1);
        r.SetLineNum(9);  // the last line that fits
        // On the last line of column 1, the lines left are this line plus the 9 lines of column 2.
        EXPECT_EQ(r.ColumnLinesLeft(), 1 + 9);
        r.SoftLine();
        EXPECT_EQ(r.ColumnNum(), 2);
        EXPECT_EQ(r.LineNum(), 1);
        EXPECT_EQ(newColumns, 2);
        r.SetLineNum(9);
        r.SoftLine();  // the last column only moves down
        EXPECT_EQ(r.ColumnNum(), 2);
        EXPECT_EQ(r.LineNum(), 10);
        EXPECT_GE(endOfSection, 1);
        // A column wider than the 7.5-inch section leaves no column, and NewColumn then starts a
        // new page.
        r.SetColumnWidth(9, 0);  // wider than the section
        EXPECT_EQ(r.Columns(), 0);
        int page = r.CurrentPage();
        r.NewColumn();
        EXPECT_EQ(r.CurrentPage(), page + 1);
        r.ClearColumns();
        EXPECT_EQ(r.Columns(), 1);
    });
}

// A column width that is no number, or a pitch so small that the count
// overflows an int: a width (pitch) that is not above zero gives one column
// over the section, an infinite one none, a tiny one the most columns an
// int holds; a gap that is no finite number is no gap.
TEST_F(DrawingApiTest, AColumnWidthThatIsNoNumberGivesACountThatFits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case gives the width and gap for SetColumnWidth, then the column count and column width
    // expected on a 7.5-inch section.
    const struct {
        const char* name;
        double width, gap;
        int columns;
        double columnWidth;
    } cases[] = {
        {"NaN width", nan, 0, 1, 7.5},
        {"NaN gap", 2, nan, 3, 2},
        {"infinite width", inf, 0, 0, inf},
        {"infinite gap", 2, inf, 3, 2},
        {"width minus infinity", -inf, 0, 1, 7.5},
        {"tiny width", 1e-300, 0, std::numeric_limits<int>::max(), 1e-300},
    };
    TVzVSFWriter w(nullptr);
    w.SetMarginLeft(0.5);
    w.SetMarginRight(0.5);  // a 7.5-inch section
    Run(w, [&](TVzVSFWriter& r) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // With a width of 2 and a gap counted as none, 7.5 / 2 = 3.75 gives 3 columns; 7.5 /
            // 1e-300 is far past an int and stops at its largest value.
            r.SetColumnWidth(c.width, c.gap);
            EXPECT_EQ(r.Columns(), c.columns);
            EXPECT_EQ(r.GetColumnWidth(), c.columnWidth);
            EXPECT_EQ(r.ColumnNum(), 1);
            // Lines still break: the count of lines left is a number.
            EXPECT_GE(r.ColumnLinesLeft(), 0);
            // Clearing the columns between cases makes each one start from a single column over
            // the section.
            r.ClearColumns();
        }
    });
}

TEST_F(DrawingApiTest, SavedPositions) {
    TVzVSFWriter w(nullptr);
    // Popping with nothing pushed fails and leaves the cursor where it is.
    EXPECT_FALSE(w.PopPos());
    w.GotoXY(1, 2);
    w.PushPos();
    w.GotoXY(3, 4);
    EXPECT_TRUE(w.PopPos());
    EXPECT_DOUBLE_EQ(w.XPos(), 1);
    EXPECT_FALSE(w.PopPos());
    // Slot 11 is refused, and slot 3 cannot be restored before it is saved; once saved, it brings
    // back y = 2 after the cursor has moved.
    EXPECT_FALSE(w.SavePos(11));
    EXPECT_FALSE(w.RestorePos(3));
    EXPECT_TRUE(w.SavePos(3));
    w.GotoXY(5, 5);
    EXPECT_TRUE(w.RestorePos(3));
    EXPECT_DOUBLE_EQ(w.YPos(), 2);
}

TEST_F(DrawingApiTest, PageSelection) {
    TVzVSFWriter w(nullptr);
    struct Case {
        std::string selection;
        std::vector<int> pages;
    };
    std::vector<Case> cases = {
        {"1,3,5-7", {1, 3, 5, 6, 7}}, {"-3", {1, 2, 3}}, {"10-", {10, 11, 12}}, {"odd", {1, 3, 5, 7, 9, 11}},
        {"E", {2, 4, 6, 8, 10, 12}}, {"2-4,9", {2, 3, 4, 9}}, {"all", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"R", {}}};
    for (const auto& c : cases) {
        w.Selection = c.selection;
        std::vector<int> got;
        // Only pages 1 to 12 are asked, so the open range "10-" shows as 10, 11 and 12.
        for (int p = 1; p <= 12; ++p)
            if (w.PageInSelection(p)) got.push_back(p);
        EXPECT_EQ(got, c.pages) << c.selection;
    }
    w.Selection = "x";
    // A selection that is not understood throws instead of selecting nothing.
    EXPECT_THROW(w.PageInSelection(1), EConvertError);
    w.Selection.clear();
    // With no selection text, the FirstPage..LastPage range decides: pages 2 to 3 here.
    w.FirstPage = 2;
    w.LastPage = 3;
    EXPECT_FALSE(w.PageInSelection(1));
    EXPECT_TRUE(w.PageInSelection(3));
}

TEST_F(DrawingApiTest, StatusTextCodes) {
    TVzVSFWriter w(nullptr);
    TLabel* label = new TLabel(nullptr);
    w.SetStatusLabel(label);
    w.StatusFormat = "Page %p of %l%";
    w.StatusText.Add("zero");
    int pages = 0;
    // Returning true asks for another page; page 3 returns false, so three pages print and the
    // label shows the last page's status.
    w.OnPrintPage = [&](TObject*, int& page) {
        ++pages;
        return page < 3;
    };
    w.Execute();
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(label->Caption(), "Page 3 of 9999%");
    // An unknown code prints as <ERROR-%Q>, %0 is the first StatusText line, %1 names a line that
    // is not there and gives nothing, and %% is one %.
    w.StatusFormat = "%q %0 %1%%";
    EXPECT_EQ(w.StatusString(), "<ERROR-%Q> zero %");
    delete label;  // the report forgets a freed label
    EXPECT_EQ(w.StatusLabel(), nullptr);
}

TEST_F(DrawingApiTest, PrintingChecks) {
    TVzVSFWriter w(nullptr);
    // Drawing calls outside Execute throw EReportPrinter.
    EXPECT_THROW(w.Print("x"), EReportPrinter);
    try {
        w.Rectangle(0, 0, 1, 1);
    } catch (const EReportPrinter& e) {
        EXPECT_EQ(e.Message, "Invalid method call.  ReportPrinter is not printing.");
    }
    Run(w, [](TVzVSFWriter& r) {
        // Copies and printer cannot change once a run has begun; after the run, Printing is false
        // again.
        EXPECT_THROW(r.SetCopies(2), EReportPrinter);
        EXPECT_THROW(r.SetPrinterIndex(0), EReportPrinter);
    });
    EXPECT_FALSE(w.Printing());
}

TEST_F(DrawingApiTest, AbortEndsTheRunAtTheNextDrawingCall) {
    TVzVSFWriter w(nullptr);
    int after = 0;
    bool afterPrint = false;
    w.OnAfterPrint = [&](TObject*) { afterPrint = true; };
    Run(w, [&](TVzVSFWriter& r) {
        // After Abort, the next drawing call ends the run: the rest of the body does not run, yet
        // OnAfterPrint still fires.
        r.Abort();
        r.Print("never");
        ++after;
    });
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(afterPrint);
    EXPECT_FALSE(w.Printing());
}

TEST_F(DrawingApiTest, TextCursorAndAlignment) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        r.SetFont("Arial", 12);
        double width = r.TextWidth("Hello");
        EXPECT_GT(width, 0.3);
        EXPECT_LT(width, 0.5);
        r.PrintLeft("Hello", 1);
        // PrintLeft leaves the cursor at the text's end; PrintCenter at the centre plus half the
        // width; PrintRight at the right edge given.
        EXPECT_NEAR(r.XPos(), 1 + width, 1e-9);
        r.PrintCenter("Hello", 4);
        EXPECT_NEAR(r.XPos(), 4 + width / 2, 1e-9);
        r.PrintRight("Hello", 6);
        EXPECT_NEAR(r.XPos(), 6, 1e-9);
        // Bold text is wider; a font pushed and popped comes back.
        r.PushFont();
        r.SetBold(true);
        EXPECT_GT(r.TextWidth("Hello"), width);
        // One pushed font pops once; a second pop fails and leaves the plain font, whose width
        // matches the first measure.
        EXPECT_TRUE(r.PopFont());
        EXPECT_FALSE(r.GetBold());
        EXPECT_FALSE(r.PopFont());
        EXPECT_NEAR(r.TextWidth("Hello"), width, 1e-9);
        r.SetFont("Arial", 0);  // ignored
        EXPECT_DOUBLE_EQ(r.GetFontSize(), 12);
        r.SetUnits(unMM);
        // The font width is set and read in the units in force, here millimetres.
        r.SetFontWidth(2);
        EXPECT_NEAR(r.GetFontWidth(), 2, 1e-12);
        r.SetUnits(unInch);
    });
}

TEST_F(DrawingApiTest, TabCharactersMoveToFixedStops) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        r.SetFont("Courier New", 12);  // 0.1 inch per character
        double c = r.TextWidth("x");
        EXPECT_NEAR(c, 0.1, 0.002);
        // "xxx" ends 0.3 inch from the start: the rest starts at 0.5.
        r.PrintLeft("xxx\tA", 1);
        EXPECT_NEAR(r.XPos(), 1.5 + c, 1e-9);
        // A piece ending exactly on a stop moves on to the next one.
        r.FixedTabWidth = 3 * c;
        r.PrintLeft("xxx\tA", 1);
        EXPECT_NEAR(r.XPos(), 1 + 6 * c + c, 1e-6);
    });
}

TEST_F(DrawingApiTest, TabStopsTakeThePiecesOfAText) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        // Tab 1 spans 1.0 to 3.0; tab 2 starts at the end of tab 1, is 1.5 wide, and its margin of
        // 10 comes off each side as 0.1 inch, giving 3.1 to 4.4.
        r.SetTab(1.0, pjLeft, 2.0, 0, 0, 0);
        r.SetTab(-1, pjRight, 1.5, 10, 0, 0);
        EXPECT_DOUBLE_EQ(r.TabStart(2), 3.1);  // right after tab 1, with its margin
        EXPECT_DOUBLE_EQ(r.TabEnd(2), 4.4);
        EXPECT_DOUBLE_EQ(r.TabWidth(2), 1.3);
        // A tab that was never set has no width.
        EXPECT_DOUBLE_EQ(r.TabWidth(3), 0);
        r.NewLine();
        // The empty piece before the first tab prints nothing, A goes into tab 1 and B is
        // right-aligned in tab 2.
        r.Print("\tA\tB");
        double b = r.TextWidth("B");
        EXPECT_NEAR(r.XPos(), 4.4, 1e-9);  // B ended at tab 2's right edge
        (void)b;
        r.NewLine();
        double a = r.TextWidth("A");
        r.SetXPos(0.25);
        r.Print("A\tB");
        EXPECT_NEAR(r.XPos(), 1.0 + b, 1e-9);  // A at the cursor, B into tab 1
        EXPECT_GT(a, 0);
        EXPECT_TRUE(r.PushTabs());
        r.ClearTabs();
        // ClearTabs leaves no list at all, and PopTabs restores the two tabs pushed.
        EXPECT_EQ(r.TabList(), nullptr);
        EXPECT_TRUE(r.PopTabs());
        EXPECT_EQ(r.TabList()->size(), 2u);
        EXPECT_FALSE(r.PopTabs());
    });
}

TEST_F(DrawingApiTest, TruncateTextDropsWholeCodesAndCharacters) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        std::string coded = std::string("Hello\x01" "B1\x04");
        double width = r.TextWidth("Hell");
        // Truncation keeps "Hell" and drops the formatting code that follows the cut rather than
        // leaving part of it.
        EXPECT_EQ(r.TruncateText(coded, width + 0.001), "Hell");
        // A two-byte UTF-8 character is kept or dropped whole.
        EXPECT_EQ(r.TruncateText("H\xC3\xA9llo", r.TextWidth("H\xC3\xA9") + 0.001), "H\xC3\xA9");
        std::string marker = r.PIVar("Total");
        // A text beginning with a PIVar marker comes back whole, however narrow the width.
        EXPECT_EQ(r.TruncateText(marker + "long text", 0.01), marker + "long text");
    });
}

TEST_F(DrawingApiTest, PenWidthsInInches) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        EXPECT_EQ(r.XDPI(), 600);
        // At 600 dpi, -1 gives 6 pixels, like 1/100 inch; -10100 gives the same 6, as 100/10000
        // inch; -10005 is 0.3 pixel, raised to 1; a positive width stays in pixels.
        EXPECT_EQ(r.PenWidthPixels(-1), 6);
        EXPECT_EQ(r.PenWidthPixels(-10005), 1);  // 0.3 pixel is at least 1
        EXPECT_EQ(r.PenWidthPixels(-10100), 6);
        EXPECT_EQ(r.PenWidthPixels(3), 3);
    });
}

TEST_F(DrawingApiTest, LinesMergeBeforeTheyAreWritten) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        r.MoveTo(0, 1);
        r.LineTo(2, 1);
        r.MoveTo(1, 1);
        r.LineTo(3, 1);
        // Lines of the same pen on the same row that overlap are merged, 0..2 and 1..3 becoming
        // 0..3.
        ASSERT_EQ(r.HorizontalLines().size(), 1u);
        EXPECT_DOUBLE_EQ(r.HorizontalLines()[0].P1, 0);
        EXPECT_DOUBLE_EQ(r.HorizontalLines()[0].P2, 3);
        r.MoveTo(0.5, 1);
        r.LineTo(2.5, 1);  // inside: nothing added
        EXPECT_EQ(r.HorizontalLines().size(), 1u);
        r.SetPen(clBlack, psSolid, 3, pmCopy);
        r.MoveTo(0, 1);
        r.LineTo(1, 1);  // another pen: kept apart
        EXPECT_EQ(r.HorizontalLines().size(), 2u);
        r.SetPen(clBlack, psSolid, 1, pmCopy);
        r.MoveTo(-1, 1);
        // The covering line replaces the first one, so the list still has two entries and the new
        // one follows the line of the other pen.
        r.LineTo(4, 1);  // covers the first one: replaces it
        EXPECT_EQ(r.HorizontalLines().size(), 2u);
        EXPECT_DOUBLE_EQ(r.HorizontalLines()[1].P1, -1);
        // A rectangle of four lines: two of each direction.
        r.MoveTo(5, 5);
        r.LineTo(6, 5);
        r.LineTo(6, 6);
        r.LineTo(5, 6);
        r.LineTo(5, 5);
        EXPECT_EQ(r.HorizontalLines().size(), 4u);
        EXPECT_EQ(r.VerticalLines().size(), 2u);
        r.NewPage();
        // A new page starts with empty line lists.
        EXPECT_TRUE(r.HorizontalLines().empty());
    });
}

TEST_F(DrawingApiTest, CodedTextIsMeasuredRunByRun) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        r.SetFont("Arial", 12);
        double plain = r.TextWidth("AB");
        r.SetBold(true);
        double boldA = r.TextWidth("A");
        r.SetBold(false);
        double b = r.TextWidth("B");
        std::string coded = std::string("\x01" "B1\x04" "A\x01" "B0\x04" "B");
        // The coded text is measured run by run, bold A then plain B, within 2 pixels at 600 dpi.
        EXPECT_NEAR(r.TextWidth(coded), boldA + b, 2.0 / 600);
        EXPECT_GT(r.TextWidth(coded), plain);
        EXPECT_FALSE(r.GetBold());  // measuring leaves the font alone
        // A size code of 24 gives a height of 24 points, 24/72 inch.
        EXPECT_NEAR(r.CodedTextHeight(std::string("\x01Z24\x04x")), 24.0 / 72, 1e-12);
        // A lone tab is one fixed tab width; a width on a stop stays there.
        int t = int(std::nearbyint(0.5 * 600));
        EXPECT_EQ(r.TabbedWidth("\t", 0), t);
        EXPECT_EQ(r.TabbedWidth("\t", t), t);
        EXPECT_EQ(r.TabbedWidth("\t", t + 1), 2 * t);
        // Applying codes that carry a hyperlink sets the hyperlink and keeps the font's name and
        // size.
        r.ApplyCodesToFont(std::string("\x01R\x02" "AWWW\x04"));
        EXPECT_EQ(r.GetFontName(), "Arial");
        EXPECT_DOUBLE_EQ(r.GetFontSize(), 12);
        EXPECT_EQ(r.Hyperlink(), "WWW");
    });
}

TEST_F(DrawingApiTest, SuperscriptUsesASmallerFont) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        r.SetFont("Arial", 12);
        r.SelectRpFont();
        double ascent = r.CurrentFont().Ascent;
        int height = r.GetCanvas()->Font()->Height();
        // 12 points at 600 dpi is 12/72 x 600 = 100 pixels, given as a negative height.
        EXPECT_EQ(height, -100);
        r.SetSuperscript(true);
        r.SelectRpFont();
        // A superscript divides the height by 1.667: 100 / 1.667 rounds to 60.
        EXPECT_EQ(r.GetCanvas()->Font()->Height(), -int(std::nearbyint(100 / 1.667)));
        EXPECT_LT(r.CurrentFont().Ascent, ascent / 1.5);
        // Turning subscript on turns superscript off.
        r.SetSubscript(true);
        EXPECT_FALSE(r.GetSuperscript());
        // Equal fonts come from the cache.
        int cached = r.FontCacheSize();
        r.SetSubscript(false);
        r.SelectRpFont();
        EXPECT_EQ(r.FontCacheSize(), cached);
    });
}

TEST_F(DrawingApiTest, MacrosOfTheWriterArePlaceholders) {
    TVzVSFWriter w(nullptr);
    Run(w, [](TVzVSFWriter& r) {
        // Macro 11 comes back as a marker string, while macro 12 is a number at once: 5 with a
        // PageNumOffset of 4.
        EXPECT_EQ(r.Macro(11), "\xFD$VPCM11");
        r.PageNumOffset = 4;
        EXPECT_EQ(r.Macro(12), "5");
    });
}
