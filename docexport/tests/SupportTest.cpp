/*
 * Tests the export engine's support code: a string list that tolerates bad indexes, a big-endian
 * memory stream, component properties, exception messages, text helpers, unit factors, rotated
 * text and dialog helpers. Most tests are independent; the unit test changes the screen resolution
 * used by the factor functions and sets it back to 96, and the GUI tests call EnsureGuiApplication
 * before creating controls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "docexport/deClasses.h"
#include "docexport/deConsts.h"
#include "docexport/deDlgUtils.h"
#include "docexport/deDocUtils.h"
#include "docexport/deUtils.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

// Put appends at Count and ignores other indexes outside the list; Insert ignores indexes below 0
// or above Count, and Get returns an empty string there. After Delete(1) removes "b" the list is
// A, c, d.
TEST(WideStrings, IndexesOutsideTheListAreHarmless) {
    TWideStrings l;
    l.Put(1, "x");  // above Count: ignored
    EXPECT_EQ(l.Count(), 0);
    l.Put(0, "a");  // at Count: appends
    l.Add("c");
    l.Insert(1, "b");
    l.Insert(5, "z");
    l.Insert(-1, "z");
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Get(0) + l.Get(1) + l.Get(2), "abc");
    EXPECT_EQ(l.Get(3), "");
    EXPECT_EQ(l.Get(-1), "");
    l.Put(3, "d");  // at Count
    l.Put(5, "e");  // Count + 1
    l.Put(-1, "e");
    EXPECT_EQ(l.Count(), 4);
    l.Put(0, "A");
    l.Delete(7);
    l.Delete(1);
    EXPECT_EQ(l.Get(0) + l.Get(1) + l.Get(2), "Acd");
    l.Insert(3, "end");
    EXPECT_EQ(l.Get(3), "end");
}

// Integers are written most significant byte first, so -2 becomes FF FE and -1 four FF bytes;
// position 4 is the first byte of -2.
TEST(ExtMemStream, WritesBigEndianAndOneBytePerCharacter) {
    TdeExtMemStream s;
    s.WriteInt32BE(0x01020304);
    s.WriteInt16BE(-2);
    s.WriteInt16ArrayBE({0x0506});
    s.WriteInt32ArrayBE({-1});
    s.WriteBytes({7, 8});
    s.WriteByte(9);
    s.WriteText("IH\xC3\xA9");  // "IHé": é is one byte in the file
    const unsigned char want[] = {1, 2, 3, 4, 0xFF, 0xFE, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF,
                                  7, 8, 9, 'I', 'H', 0xE9};
    ASSERT_EQ(s.Size(), static_cast<Int64>(sizeof want));
    EXPECT_TRUE(std::equal(want, want + sizeof want, reinterpret_cast<const unsigned char*>(s.Memory())));
    s.SetPosition(4);
    EXPECT_EQ(s.ReadByte(), 0xFF);
    s.SetPosition(s.Size());
    // Reading at the end of the stream throws EReadError rather than returning a value.
    EXPECT_THROW(s.ReadByte(), EReadError);
}

// The setters accept values, but reading either property through GetStrProp gives an empty string.
TEST(EngineComponent, AboutAndVersionReadEmpty) {
    TdeComponent c(nullptr);
    c.SetAbout("x");
    c.SetVersion("y");
    EXPECT_EQ(GetStrProp(c, "About"), "");
    EXPECT_EQ(GetStrProp(c, "Version"), "");
}

TEST(EngineExceptions, CarryTheirMessages) {
    // Messages must match exactly, including the CR LF pairs.
    EXPECT_EQ(EInvalidPageNumber().Message, "Invalid Page Number");
    EXPECT_EQ(EFileCreateError().Message,
              "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application");
    EXPECT_EQ(EUnsupportedGraphics().Message, "Unknown Graphics format");
    EXPECT_EQ(EInvalidEngineState().Message, "Not a valid Engine State identifier");
}

// ReverseHexPairs reverses two-character pairs and drops an unpaired leading character;
// ReverseText keeps a multi-byte character whole; StripTrailingLineBreak removes one trailing CR
// LF only; ReplaceIgnoreCase ignores an empty pattern and replaces non-overlapping matches from
// the left.
TEST(TextHelpers, TableOfCases) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {ReverseHexPairs("A1B2C3"), "C3B2A1"},
        {ReverseHexPairs("1B2C3"), "C3B2"},
        {ReverseHexPairs(""), ""},
        {ReverseText("ab\xC3\xA9"), "\xC3\xA9" "ba"},
        {StripTrailingLineBreak("ab\r\n\r\n"), "ab\r\n"},
        {StripTrailingLineBreak("ab\n"), "ab\n"},
        {ReplaceIgnoreCase("<%title%> and <%TITLE%>", "<%Title%>", "T"), "T and T"},
        {ReplaceIgnoreCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T", "x"), "x\xC3\xA9"},  // é matches É
        {ReplaceIgnoreCase("", "a", "b"), ""},
        {ReplaceIgnoreCase("aaa", "", "b"), "aaa"},
        {ReplaceIgnoreCase("aaa", "aa", "b"), "ba"},
        {BytesToHex(std::vector<std::uint8_t>{0x00, 0xAF, 0x10}), "00AF10"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // FindFrom counts from 1: from position 3 "b" is found at 4, and 0 means not found or a start
    // beyond the text.
    EXPECT_EQ(FindFrom("b", "abcb", 1), 2);
    EXPECT_EQ(FindFrom("b", "abcb", 3), 4);
    EXPECT_EQ(FindFrom("b", "abcb", 5), 0);
    EXPECT_EQ(FindFrom("x", "abcb", 1), 0);
}

TEST(TextHelpers, JustifySpreadsBlanksFromTheLeft) {
    TFont f;
    f.SetName("Courier New");  // fixed pitch: every character is one blank wide
    f.SetSize(10);
    const int blank = TextSize(" ", f).cx;
    ASSERT_GT(blank, 0);
    // Room for three more blanks: 3 div 2 after the first word, the rest
    // after the second.
    const std::string line = "aa bb cc";
    // Three spare blanks: 3 div 2 = 1 goes after "aa" and the remaining 2 after "bb".
    EXPECT_EQ(JustifyText(line, f, TextSize(line, f).cx + 3 * blank), "aa  bb   cc");
    // One word: blanks go between the characters.
    EXPECT_EQ(JustifyText("abc", f, TextSize("abc", f).cx + 2 * blank), "a b c");
    // No room: unchanged.
    EXPECT_EQ(JustifyText(line, f, 1), line);
    EXPECT_EQ(JustifyText("", f, 100), "");
}

// The vector already holds 0; FontCharsets must not add it a second time.
TEST(TextHelpers, FontCharsetsListWesternAndGreek) {
    std::vector<int> sets{0};
    FontCharsets("Arial", sets);
    EXPECT_EQ(std::count(sets.begin(), sets.end(), 0), 1);  // each once
    EXPECT_NE(std::find(sets.begin(), sets.end(), 161), sets.end());
}

// UnitFactor gives pixels per unit at the current resolution: 120 per inch, 120/72 per point, and
// millimetres and twips are derived from the point factor.
TEST(Units, FactorsFollowTheScreenResolution) {
    SetScreenPPI(120);
    EXPECT_DOUBLE_EQ(UnitFactor(muPixels), 1);
    EXPECT_DOUBLE_EQ(UnitFactor(muInches), 120);
    EXPECT_DOUBLE_EQ(UnitFactor(muPoints), 120.0 / 72);
    EXPECT_DOUBLE_EQ(UnitFactor(muMM), 120.0 / 72 * 2.83464);
    EXPECT_DOUBLE_EQ(UnitFactor(muTwips), 120.0 / 72 * 0.05);
    EXPECT_DOUBLE_EQ(PixelsToPoints(120), 72);
    EXPECT_DOUBLE_EQ(PointsToPixelsValue(72), 120);
    SetScreenPPI(96);
    EXPECT_DOUBLE_EQ(UnitFactor(muInches), 96);
    // Every coordinate of the rectangle is multiplied by the factor.
    EXPECT_EQ(ScaleRect(MakeRect(1, 2, 3, 4), 2), MakeRect(2, 4, 6, 8));
}

// For a 40 x 10 text, W0 and H0 are the horizontal extents of its width and height, W1 and H1 the
// vertical ones; the origin is the corner drawing starts from, and -90 is treated as 270.
TEST(RotatedText, BoxesForEachQuadrant) {
    struct {
        int angle;
        int w0, h0, w1, h1, ox, oy;
    } cases[] = {
        {0, 40, 0, 0, 10, 0, 0},      // phi 90: lying, drawn from the top-left
        {90, 0, 10, 40, 0, 0, 40},    // phi 0: standing, drawn from the bottom-left
        {180, 40, 0, 0, 10, 40, 10},  // upside down, drawn from the right
        {270, 0, 10, 40, 0, 10, 0},
        {-90, 0, 10, 40, 0, 10, 0},   // same as 270
    };
    for (auto c : cases) {
        TdeRotatedBox b = RotatedTextBox(c.angle, 40, 10);
        EXPECT_EQ(b.W0, c.w0) << c.angle;
        EXPECT_EQ(b.H0, c.h0) << c.angle;
        EXPECT_EQ(b.W1, c.w1) << c.angle;
        EXPECT_EQ(b.H1, c.h1) << c.angle;
        EXPECT_EQ(b.TotalWidth, c.w0 + c.h0) << c.angle;
        EXPECT_EQ(b.TotalHeight, c.w1 + c.h1) << c.angle;
        EXPECT_EQ(b.OriginX, c.ox) << c.angle;
        EXPECT_EQ(b.OriginY, c.oy) << c.angle;
    }
    // At 30 degrees: W0 = 40 cos 30 = 34.6 rounded to 35, H0 = 10 sin 30 = 5, W1 = 40 sin 30 = 20,
    // H1 = 10 cos 30 = 8.66 rounded to 9.
    TdeRotatedBox b = RotatedTextBox(30, 40, 10);  // phi 60
    EXPECT_EQ(b.W0, 35);
    EXPECT_EQ(b.H0, 5);
    EXPECT_EQ(b.W1, 20);
    EXPECT_EQ(b.H1, 9);
}

// At 90 degrees the bitmap swaps the text's width and height, x stays put and y moves up by the
// text width; counting non-white pixels shows text was drawn.
TEST(RotatedText, BitmapHoldsTheRotatedText) {
    TFont f;
    f.SetName("Arial");
    f.SetSize(12);
    f.SetColor(clBlack);
    TBitmap bmp;
    double x = 100, y = 100;
    RotatedTextBitmap("Wide text", f, 90, bmp, x, y, 4096);
    TSize s = TextSize("Wide text", f);
    EXPECT_EQ(bmp.Width(), s.cy);  // standing upright
    EXPECT_EQ(bmp.Height(), s.cx);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100 - s.cx);
    int dark = 0;
    for (int i = 0; i < bmp.Width(); ++i)
        for (int j = 0; j < bmp.Height(); ++j) dark += bmp.Canvas()->Pixels[i][j] != clWhite;
    EXPECT_GT(dark, 20);
    EXPECT_TRUE(bmp.Transparent());
}

// The last argument caps the bitmap: its larger side and the shift of y stay within 300 pixels,
// and the scaled text must still leave visible pixels.
TEST(RotatedText, AFontFarBeyondThePageIsDrawnScaledDownToTheLimit) {
    // A height of 65,000 pixels once asked for a 49 GB bitmap.
    TFont f;
    f.SetName("Arial");
    f.SetHeight(-65296);
    f.SetColor(clBlack);
    TBitmap bmp;
    double x = 100, y = 100;
    RotatedTextBitmap("Hello", f, 45, bmp, x, y, 300);
    EXPECT_LE(std::max(bmp.Width(), bmp.Height()), 300);
    EXPECT_GT(std::min(bmp.Width(), bmp.Height()), 0);
    EXPECT_LE(100 - y, 300);
    int dark = 0;
    for (int i = 0; i < bmp.Width(); ++i)
        for (int j = 0; j < bmp.Height(); ++j) dark += bmp.Canvas()->Pixels[i][j] != clWhite;
    EXPECT_GT(dark, 20);
}

// The edit sits inside the inner panel, so disabling the outer panel must reach it recursively;
// edits and combo boxes also switch colour, to clInactiveBorder and back to clWindow.
TEST(Dialogs, EnableControlsReachesNestedControls) {
    EnsureGuiApplication();
    TPanel outer(nullptr);
    auto* inner = new TPanel(&outer);
    inner->SetParent(&outer);
    auto* edit = new TEdit(&outer);
    edit->SetParent(inner);
    auto* combo = new TComboBox(&outer);
    combo->SetParent(&outer);
    EnableControls(&outer, false);
    EXPECT_FALSE(inner->Enabled());
    EXPECT_FALSE(edit->Enabled());
    EXPECT_EQ(edit->Color(), clInactiveBorder);
    EXPECT_EQ(combo->Color(), clInactiveBorder);
    EnableControls(&outer, true);
    EXPECT_TRUE(edit->Enabled());
    EXPECT_EQ(combo->Color(), clWindow);
}

// KeepNumberKey sets a rejected key to 0; digits and backspace are always kept, and the extra
// string lists the only other accepted characters, so '.' passes only when "." is listed.
TEST(Dialogs, NumberKeysKeepDigitsBackspaceAndTheirExtras) {
    const struct {
        char key;
        const char* extra;
        bool kept;
    } cases[] = {{'0', "", true},  {'9', "", true},   {'\b', "", true},  {'a', "", false}, {'.', "", false},
                 {'-', "", false}, {'.', ".", true},  {',', ",-", true}, {'-', ",-", true}, {'.', ",-", false},
                 {' ', "-", false}, {'/', "", false}, {':', "", false}};
    for (const auto& c : cases) {
        char key = c.key;
        KeepNumberKey(key, c.extra);
        EXPECT_EQ(key, c.kept ? c.key : 0) << "key '" << c.key << "' with \"" << c.extra << "\"";
    }
}

TEST(Dialogs, ListedPagesAndPlacedControlsAreMadeAsAsked) {
    EnsureGuiApplication();
    TPanel owner(nullptr);
    auto* pages = PlaceControl<TPageControl>(&owner, &owner, "", 1, 2, 300, 200);
    EXPECT_EQ(pages->Parent(), &owner);
    EXPECT_EQ(pages->Owner(), &owner);
    // PlaceControl takes left, top, width and height, so the bounds end at 1 + 300 and 2 + 200.
    EXPECT_EQ(pages->BoundsRect(), TRect(1, 2, 301, 202));
    TTabSheet* page = MakeListedPage(&owner, pages, "Formatting");
    EXPECT_EQ(page->PageControl(), pages);
    EXPECT_EQ(page->Caption(), "Formatting");
    EXPECT_FALSE(page->TabVisible()) << "the page list selects the page";
    auto* box = PlaceControl<TCheckBox>(&owner, page, "", 8, 196, 250, 17, "Print Grid Lines");
    EXPECT_EQ(box->Parent(), page);
    EXPECT_EQ(box->Caption(), "Print Grid Lines");
    EXPECT_EQ(box->Left(), 8);
    EXPECT_EQ(box->Width(), 250);
}
