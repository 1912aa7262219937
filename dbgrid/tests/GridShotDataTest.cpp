// The grid harness shows a data-aware grid: a CSV file in a memory table.
#include <gtest/gtest.h>

#include "dbgrid/DBGrid.h"
#include "dbgrid/tests/DBGridTestSupport.h"
#include "memtable/MemTable.h"
#include "tools/gridshot/GridShot.h"
#include "tools/gridshot/GridShotData.h"

namespace {

// Scenario files are read from this folder, and Run is given the same folder along with each
// scenario's bytes.
std::string ShotDir() { return std::string(OMR_TEST_DATA) + "/shot"; }

TEST(GridShotData, ShowsTheCsvRecordsWithAColouredCellAndTheCurrentRecord) {
    std::string scenario = ShotDir() + "/class.json";
    // The scenario has to be recognised as a data-grid one before it is run.
    ASSERT_TRUE(IsDataGridScenario(scenario));
    TDataGridShot shot;
    shot.Run(ReadFileBytes(scenario), ShotDir());
    TgrDBGrid* grid = shot.Grid();
    ASSERT_TRUE(grid->DataActive());
    EXPECT_EQ(grid->Rows(), 4);
    // Display row 3 holds "Cy", while the dataset rests on record 2.
    EXPECT_EQ(grid->GetCellValue(1, 3).AsString(), "Cy");
    EXPECT_EQ(shot.Table()->RecNo(), 2);
    QImage img = shot.Picture();
    // Cy's Score cell is red; Bo's is not.
    TRect red = grid->CellPixels(2, 3), plain = grid->CellPixels(2, 2);
    // Samples a pixel 2 in from the cell's left and 3 up from its bottom, inside its edges; it
    // must be pure red.
    QRgb inside = img.pixel(red.Left + 2, red.Bottom - 3);
    EXPECT_EQ(qRed(inside), 255);
    EXPECT_EQ(qGreen(inside), 0);
    EXPECT_EQ(qBlue(inside), 0);
    EXPECT_NE(img.pixel(plain.Left + 2, plain.Bottom - 3), inside);
    // The indicator stands in the row bar of record 2 only.
    auto dark = [&](Integer displayRow) {
        // Column 0 is the row bar. Pixels with a grey value below 64 count as dark, and the
        // indicator row must have more than four of them.
        TRect bar = grid->CellPixels(0, displayRow);
        int n = 0;
        for (int y = bar.Top; y < bar.Bottom; ++y)
            for (int x = bar.Left; x < bar.Right; ++x) n += qGray(img.pixel(x, y)) < 64;
        return n;
    };
    EXPECT_GT(dark(2), 4);
    EXPECT_EQ(dark(1), 0);
    EXPECT_EQ(dark(3), 0);
}

TEST(GridShotData, ARowCutOffAtTheBottomShowsNoRecordAndTheCurrentOneIsWhole) {
    std::string scenario = ShotDir() + "/cutoff.json";
    TDataGridShot shot;
    shot.Run(ReadFileBytes(scenario), ShotDir());
    TgrDBGrid* grid = shot.Grid();
    // With a client height of 100 only three rows fit, and the current record 4 ("S4") must end
    // within that height.
    ASSERT_EQ(grid->ClientHeight(), 100);
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(shot.Table()->RecNo(), 4);
    Integer row = grid->CurrentDisplayRow();
    EXPECT_EQ(grid->GetCellValue(1, row).AsString(), "S4");
    EXPECT_LE(grid->CellPixels(1, row).Bottom, grid->ClientHeight());
    // Below the last whole row nothing is written: the strip is the
    // grid's colour only.
    QImage img = shot.Picture();
    TRect last = grid->CellPixels(1, row);
    // The background is sampled 40 pixels into the last cell, 2 above the client bottom, and every
    // pixel across the cell's inner width at that height must match it.
    QRgb background = img.pixel(last.Left + 40, grid->ClientHeight() - 2);
    for (int x = last.Left + 1; x < last.Right - 1; ++x)
        EXPECT_EQ(img.pixel(x, grid->ClientHeight() - 2), background) << x;
}

// Both scenarios show the bar; only cutoff.json, which leaves records out, enables it. The bar is
// read after Picture has drawn the grid.
TEST(GridShotData, EveryRecordShownLeavesTheVerticalBarDisabled) {
    struct Case {
        const char* scenario;
        bool enabled;
    } cases[] = {{"fits.json", false}, {"cutoff.json", true}};
    for (const Case& c : cases) {
        TDataGridShot shot;
        shot.Run(ReadFileBytes(ShotDir() + "/" + c.scenario), ShotDir());
        TgrDBGrid* grid = shot.Grid();
        shot.Picture();
        EXPECT_TRUE(grid->ScrollBarShown(TCustomControl::sbVertical)) << c.scenario;
        EXPECT_EQ(grid->ScrollBarEnabled(TCustomControl::sbVertical), c.enabled) << c.scenario;
    }
}

TEST(GridShotData, RefusesUnknownFieldTypes) {
    TDataGridShot shot;
    // A field type of "blob" is refused with EGridShotError.
    EXPECT_THROW(shot.Run(R"({"data":{"fields":[{"name":"A","type":"blob"}]}})", ""), EGridShotError);
}

}  // namespace
