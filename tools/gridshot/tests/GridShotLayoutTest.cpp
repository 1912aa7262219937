// Layout files round-trip: a grid arranged by scenario and input is saved,
// loaded into a new grid, and both grids' states match.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/core/Exception.h"
#include "platform/core/Filer.h"
#include "platform/core/Streams.h"
#include "tools/gridshot/GridShot.h"

namespace {

// The fourth column is hidden and the script drags across the heading row, so the saved layout has
// to carry a hidden column and a reordered display order.
const char* kArrangedLayout = R"({"width":400,"height":200,
  "grid":{"Cols":4,"Rows":6,"ColSelectMode":"csNone","GridLines":"glHorizontal","FocusBorder":"fbDouble","HeadingColor":"#ffe0c0"},
  "columns":[{"Heading":"Name","Width":90,"HorzAlignment":"htaCenter"},{"Heading":"Done","ControlType":"ctCheck"},
             {"Heading":"Pick","ButtonType":"btCombo","Color":"#c0ffc0"},{"Heading":"Hidden","Visible":false}],
  "rows":[["a",1,"x","h"],["b",0,"y","i"]],
  "script":[{"drag":[[150,8],[250,8]]}]})";

// The file sits in googletest's temporary directory, and the first test removes it once it has
// checked the loaded grid.
std::string TempPath() { return testing::TempDir() + "grid-layout-test.lay"; }

TEST(GridShotLayout, SavedLayoutLoadsIntoANewGridWithTheSameState) {
    TGridShot first;
    first.Run(kArrangedLayout);
    ASSERT_EQ(first.Grid()->DataColOfDisplay(3), 2);  // the drag moved "Done"
    // The three kind bits are ORed into one mask so that grid, column and row settings go into a
    // single file, each with every property id.
    first.Grid()->SaveLayoutToFile(TempPath(), PropKindBit(pkGrid) | PropKindBit(pkCols) | PropKindBit(pkRows), true,
                                   TgrPropIdSet::All());
    // The state is captured after the drag, so a load that lost the reordered columns would
    // already fail the comparison.
    std::string expected = first.StateJson();

    TGridShot second;
    // The second grid is given only its size, so every other setting it shows after the load must
    // have come from the file.
    second.Run(R"({"width":400,"height":200})");
    second.Grid()->LoadLayoutFromFile(TempPath(), true);
    EXPECT_EQ(second.StateJson(), expected);
    TgrShotGrid* g = second.Grid();
    EXPECT_EQ(g->GridLines(), glHorzLines);
    EXPECT_EQ(g->FocusBorder(), fbDouble);
    // Columns are numbered from 1, so Col(1) is the scenario's first column, "Name".
    EXPECT_EQ(g->Col(1)->GetHeading(), "Name");
    EXPECT_EQ(g->Col(1)->GetHorzAlignment(), htaCenter);
    EXPECT_EQ(g->Col(3)->ButtonType(), btCombo);
    EXPECT_FALSE(g->Col(4)->Visible());
    std::remove(TempPath().c_str());
}

TEST(GridShotLayout, OnlyChosenAttributesAreWritten) {
    TGridShot first;
    first.Run(kArrangedLayout);
    TMemoryStream stream;
    TgrPropIdSet widthsOnly{gpWidth};
    // Only the column kind and only the width property are chosen here, so ButtonType and Color
    // are dropped.
    first.Grid()->SaveLayoutToStream(stream, PropKindBit(pkCols), false, widthsOnly);
    TGridShot second;
    // Four columns are needed so that Col(3) exists when the loaded widths are applied.
    second.Run(R"({"width":400,"height":200,"grid":{"Cols":4}})");
    // Saving leaves the position at the end of the stream, so it must be rewound before it can be
    // loaded.
    stream.Seek(0, soBeginning);
    second.Grid()->LoadLayoutFromStream(stream, true);
    EXPECT_EQ(second.Grid()->Col(1)->Width(), 90);
    EXPECT_EQ(second.Grid()->Col(3)->ButtonType(), btDefault);  // not chosen, not written
    EXPECT_EQ(second.Grid()->Col(1)->GetHeading(), "Name");  // headings always travel
}

TEST(GridShotLayout, BrokenLayoutsAreRefused) {
    TGridShot source;
    source.Run(kArrangedLayout);
    TMemoryStream good;
    // A complete layout is copied into a string so that each broken case can be built by editing
    // these bytes.
    source.Grid()->SaveLayoutToStreamAll(good, true);
    std::string bytes(std::size_t(good.Size()), '\0');
    good.Seek(0, soBeginning);
    good.ReadBuffer(bytes.data(), Integer(bytes.size()));

    // Each attempt gets a fresh grid and stream; for the empty case nothing is written, so the
    // reader meets a zero-length stream.
    auto load = [](const std::string& b) {
        TGridShot target;
        target.Run(R"({"width":200,"height":100})");
        TMemoryStream s;
        if (!b.empty()) s.WriteBuffer(b.data(), Integer(b.size()));
        s.Seek(0, soBeginning);
        target.Grid()->LoadLayoutFromStream(s, true);
    };
    std::string renamed = bytes;
    // The stored name has 15 characters and so does its replacement, so every offset stays the
    // same and only the name lookup can fail; find must locate the name, or replace throws
    // std::out_of_range.
    renamed.replace(renamed.find("DefaultColWidth"), 15, "DefaultColWidtX");
    // Keeping only the first half makes the reader run out of data partway through the layout.
    std::string cut = bytes.substr(0, bytes.size() / 2);
    // Cols is written right after the grid section; make it huge.
    std::string huge;
    {
        TMemoryStream s;
        // This is a hand-built header with the same ident, the integer 1 and a columns-only kind
        // mask.
        TWriter w(s);
        w.WriteIdent("TgrGridLayout");
        w.WriteInteger(1);
        w.WriteInteger(PropKindBit(pkCols));
        w.WriteInteger(2000000000);
        huge.resize(std::size_t(s.Size()));
        s.Seek(0, soBeginning);
        s.ReadBuffer(huge.data(), Integer(huge.size()));
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"not a layout", "hello world"}, {"unknown name", renamed}, {"cut short", cut},
                 {"huge column count", huge}};
    // Every case must throw EReadError, and the case name is added to the message of any failure.
    for (const Case& c : cases) EXPECT_THROW(load(c.bytes), EReadError) << c.name;
}

}  // namespace
