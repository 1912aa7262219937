/*
 * Checks TCustomControl scrolling, scroll bars and mouse capture, and the global caret, on
 * Painted, a control whose Paint draws nothing. Only the pixels a test fills are therefore on its
 * surface. The fixture initialises Application before each test and resets it afterwards, so
 * capture and caret state from one test do not reach the next. The last test reads the widget's
 * grabbed image to tell what is on screen apart from what is in the window's surface.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/gui/Caret.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

namespace {

class Painted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Sets the brush colour, then fills straight onto the control's canvas.
    void Fill(TColor c, const TRect& r) {
        Canvas()->Brush()->SetColor(c);
        Canvas()->FillRect(r);
    }
protected:
    void Paint() override {}
};

class ScrollCaptureCaretTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    void TearDown() override { Application->ResetForTesting(); }
};

}  // namespace

TEST_F(ScrollCaptureCaretTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
    Painted c(nullptr);
    c.SetBounds(0, 0, 40, 30);
    c.Update();
    c.Fill(clWhite, TRect(0, 0, 40, 30));
    c.Fill(clRed, TRect(20, 0, 25, 30));
    // Only the area right of x = 10 scrolls, 5 pixels to the left.
    c.ScrollWindow(-5, 0, TRect(10, 0, 40, 30), TRect(10, 0, 40, 30));
    EXPECT_EQ(c.Canvas()->GetPixel(15, 5), clRed);
    EXPECT_EQ(c.Canvas()->GetPixel(20, 5), clWhite);
    EXPECT_EQ(c.InvalidBounds(), TRect(35, 0, 40, 30));
    // A pending invalid part moves with the pixels.
    c.ValidateRect(c.ClientRect());
    // A zero scroll leaves everything in place. The scroll by -10 then carries the invalid strip
    // 30..32 to 20..22 and invalidates the uncovered 30..40, while x 10 stays valid.
    c.InvalidateRect(TRect(30, 0, 32, 30));
    c.ScrollWindow(0, 0, TRect(0, 0, 40, 30), TRect(0, 0, 40, 30));
    c.ScrollWindow(-10, 0, TRect(0, 0, 40, 30), TRect(0, 0, 40, 30));
    EXPECT_TRUE(c.IsInvalid(20, 5));
    EXPECT_TRUE(c.IsInvalid(30, 5));
    EXPECT_TRUE(c.IsInvalid(35, 5));
    EXPECT_FALSE(c.IsInvalid(10, 5));
}

TEST_F(ScrollCaptureCaretTest, ScrollBarsTakeTheirThicknessFromTheClientArea) {
    Painted c(nullptr);
    c.SetBounds(0, 0, 100, 80);
    EXPECT_EQ(c.ClientWidth(), 100);
    // A non-empty range shows the vertical bar, whose ScrollBarThickness is taken out of
    // ClientWidth.
    c.SetScrollRange(TCustomControl::sbVertical, 0, 127);
    EXPECT_TRUE(c.ScrollBarShown(TCustomControl::sbVertical));
    EXPECT_EQ(c.ClientWidth(), 100 - ScrollBarThickness);
    // The position is clamped to the range's top, 127.
    c.SetScrollPos(TCustomControl::sbVertical, 200);
    EXPECT_EQ(c.GetScrollPos(TCustomControl::sbVertical), 127);
    // An empty range 0..0 hides the bar, resets the position to 0 and gives the width back.
    c.SetScrollRange(TCustomControl::sbVertical, 0, 0);
    EXPECT_FALSE(c.ScrollBarShown(TCustomControl::sbVertical));
    EXPECT_EQ(c.GetScrollPos(TCustomControl::sbVertical), 0);
    EXPECT_EQ(c.ClientWidth(), 100);
}

TEST_F(ScrollCaptureCaretTest, OneControlHoldsTheCaptureUntilReleasedOrFreed) {
    auto* a = new Painted(nullptr);
    Painted b(nullptr);
    a->SetMouseCapture(true);
    EXPECT_EQ(GetCaptureControl(), a);
    // Only one control holds the capture, so b taking it clears a's.
    b.SetMouseCapture(true);
    EXPECT_FALSE(a->MouseCapture());
    a->SetMouseCapture(false);  // not the holder: nothing changes
    EXPECT_EQ(GetCaptureControl(), &b);
    b.SetMouseCapture(false);
    a->SetMouseCapture(true);
    // Freeing the holder releases the capture, so GetCaptureControl does not go on returning the
    // freed control.
    delete a;
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(ScrollCaptureCaretTest, CaretBelongsToItsOwnerAndCountsShows) {
    Painted a(nullptr), b(nullptr);
    // A 1 by 14 pixel caret for a starts hidden, and a ShowCaret call from any control but its
    // owner is ignored.
    CreateCaret(&a, 1, 14);
    EXPECT_FALSE(CaretState().Shown());
    ShowCaret(&b);  // not the owner
    EXPECT_FALSE(CaretState().Shown());
    ShowCaret(&a);
    SetCaretPos(3, 4);
    EXPECT_TRUE(CaretState().Shown());
    EXPECT_EQ(CaretState().Pos, TPoint(3, 4));
    // One HideCaret undoes the one ShowCaret.
    HideCaret(&a);
    EXPECT_FALSE(CaretState().Shown());
    // Destroying the caret clears its owner.
    DestroyCaret();
    EXPECT_EQ(CaretState().Owner, nullptr);
}

// The shown caret is drawn on the screen over its owner's window (never
// into the window's surface), where it stands; hidden, moved or destroyed,
// it leaves no trace.
TEST_F(ScrollCaptureCaretTest, TheShownCaretIsDrawnOverItsWindowOnly) {
    Painted a(nullptr);
    a.SetBounds(0, 0, 40, 30);
    a.Fill(clWhite, TRect(0, 0, 40, 30));
    a.Update();
    // Reads the widget's grabbed screen image at (5, 6), inside the caret placed at (5, 4) with
    // height 14.
    auto screen = [&] { return a.Widget()->grab().toImage().pixelColor(5, 6); };
    CreateCaret(&a, 1, 14);
    SetCaretPos(5, 4);
    EXPECT_EQ(screen(), QColor(Qt::white)) << "a caret not shown yet";
    ShowCaret(&a);
    EXPECT_EQ(screen(), QColor(Qt::black));
    EXPECT_EQ(a.Surface().pixelColor(5, 6), QColor(Qt::white)) << "the surface keeps the window's own pixels";
    // Moving a shown caret restores its old place and draws it at the new one.
    SetCaretPos(20, 4);
    EXPECT_EQ(screen(), QColor(Qt::white));
    EXPECT_EQ(a.Widget()->grab().toImage().pixelColor(20, 6), QColor(Qt::black));
    HideCaret(&a);
    EXPECT_EQ(a.Widget()->grab().toImage().pixelColor(20, 6), QColor(Qt::white));
    ShowCaret(&a);
    // Destroying a shown caret also removes it from the screen.
    DestroyCaret();
    EXPECT_EQ(a.Widget()->grab().toImage().pixelColor(20, 6), QColor(Qt::white));
}
