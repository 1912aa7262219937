// Row and cell properties kept by record: the sparse stores, the accessors
// by record, and the attributes reaching the painted cells of the record
// wherever the window shows it.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <QImage>

#include <functional>
#include <map>
#include <tuple>

#include <QEvent>
#include <QWidget>

#include "dbgrid/DBGridRecordFacades.h"
#include "grid/GridEditBox.h"
#include "grid/GridCombo.h"
#include "grid/TSDateTimeDef.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"

namespace {

constexpr TColor kPropRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000;

class DBGridRecordProps : public DBGridFixture {
protected:
    static QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
    TRect Cell(Integer dataCol, Integer row) {
        return grid->CellPixels(grid->DisplayColOfData(dataCol), grid->DisplayRowOfData(row));
    }
    // The colour near a cell's bottom right corner, clear of its text.
    QRgb Background(Integer dataCol, Integer row) {
        TRect r = Cell(dataCol, row);
        return grid->Surface().pixel(r.Right - 3, r.Bottom - 3);
    }
    // The pixels of a cell that are not its background: how many have
    // colour ink, and their mean x from the cell's left edge.
    struct Ink {
        int Count = 0, Coloured = 0;
        double MeanX = 0;
    };
    Ink InkOf(Integer dataCol, Integer row, QRgb coloured) {
        TRect r = Cell(dataCol, row);
        QRgb back = Background(dataCol, row);
        Ink ink;
        double sum = 0;
        for (int y = r.Top + 1; y < r.Bottom - 2; ++y)
            for (int x = r.Left + 1; x < r.Right - 2; ++x) {
                QRgb p = grid->Surface().pixel(x, y);
                if (p == back) continue;
                ++ink.Count;
                sum += x - r.Left;
                if (p == coloured) ++ink.Coloured;
            }
        ink.MeanX = ink.Count ? sum / ink.Count : 0;
        return ink;
    }
};

TEST_F(DBGridRecordProps, StoresHoldOnlyRecordsWithAPropertyInColumnThenRecordOrder) {
    Fill(3);
    Bind();
    Variant r2(BookmarkOf(2));
    TgrDBCellPropSet& cells = grid->RecordCellProps();
    // The not-set colour into a record that has no cell record changes nothing.
    TgrCustomPropElement* none = nullptr;
    EXPECT_FALSE(cells.SetPropValue(DBCellKey(2, r2), true, pkNoPicture, gpColor, Variant(Integer(grColorNotSet)),
                                    none));
    EXPECT_EQ(cells.Count(), 0);
    grid->SetCellColor(2, r2, kPropRed);
    grid->SetCellColor(1, r2, kBlue);
    ASSERT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.Records()[0]->DataCol, 1);
    EXPECT_EQ(cells.Records()[1]->DataCol, 2);
    EXPECT_EQ(grid->GetCellColor(2, r2), kPropRed);
    grid->SetCellColor(1, r2, grColorNotSet);
    EXPECT_EQ(cells.Count(), 1);
    // A record that only has a colour answers every other attribute unset.
    grid->SetRowColor(r2, kPropRed);
    EXPECT_EQ(grid->RecordRowProps().Count(), 1);
    EXPECT_EQ(grid->GetRowHorzAlignment(r2), htaDefault);
    EXPECT_TRUE(grid->GetRowParentFont(r2));
    EXPECT_TRUE(grid->GetCellParentCombo(2, r2));
    EXPECT_EQ(grid->GetCellSpinIncrement(2, r2), 1.0);
    // Keys outside the grid: setters refuse, getters answer unset.
    try {
        grid->SetCellColor(0, r2, kPropRed);
        ADD_FAILURE() << "column 0 was taken";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_NE(std::string(e.what()).find("Column index 0 out of range"), std::string::npos) << e.what();
    }
    EXPECT_EQ(grid->GetCellColor(0, r2), grColorNotSet);
    try {
        grid->SetRowColor(Variant(Integer(12)), kPropRed);
        ADD_FAILURE() << "an integer DataRow was taken";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid bookmark value"), std::string::npos) << e.what();
    }
    // A record row is as high as every row, visible and in its window place.
    EXPECT_EQ(grid->GetRowHeight(r2), grid->DefaultRowHeight());
    grid->SetRowHeight(r2, 40);
    EXPECT_EQ(grid->GetRowHeight(r2), grid->DefaultRowHeight());
    EXPECT_TRUE(grid->GetRowVisible(r2));
    EXPECT_EQ(grid->GetDisplayRow(r2), grid->WindowPositionOfDataRow(r2));
    EXPECT_EQ(grid->GetRowId(r2), -1);
    // Unbound, the accessors are the grid class's by row number.
    grid->SetDataSource(nullptr);
    grid->SetRowColor(Variant(Integer(2)), kLime);
    EXPECT_EQ(grid->GetRowColor(Integer(2)), kLime);
}

// Not bound, every row setter by DataRow takes exactly the row numbers the
// grid class's row setters take, the combo's too: with the empty insert
// row shown, the data rows and the insert row, never the heading. Bound,
// the grid class's row combo of a window row is its record's combo, where
// the getter by window row and the one by DataRow find it.
TEST_F(DBGridRecordProps, RowSettersTakeTheRowsTheGridClassTakes) {
    grid->SetCols(3);
    grid->SetRows(4);
    grid->SetGridMode(gmEditInsert);
    ASSERT_EQ(grid->RowCount(), grid->Rows() + 2) << "the insert row shows";
    const struct {
        const char* name;
        std::function<void(Integer)> set;
    } setters[] = {
        {"Color", [&](Integer r) { grid->SetRowColor(Variant(r), kPropRed); }},
        {"ReadOnly", [&](Integer r) { grid->SetRowReadOnly(Variant(r), true); }},
        {"ButtonType", [&](Integer r) { grid->SetRowButtonType(Variant(r), btNormal); }},
        {"ParentCombo", [&](Integer r) { grid->SetRowParentCombo(Variant(r), false); }},
        {"Combo", [&](Integer r) { grid->CreateRowCombo(Variant(r)); }},
    };
    auto raises = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EInvalidGridOperation&) {
            return true;
        }
        return false;
    };
    const Integer last = grid->RowCount() - 1;
    for (Integer r : {Integer(-1), Integer(0), Integer(1), grid->Rows(), last, last + 1}) {
        const bool gridClassRaises = raises([&] { grid->TgrBaseGrid::SetRowColor(r, kPropRed); });
        EXPECT_EQ(gridClassRaises, r < 1 || r > last) << "row " << r;
        for (const auto& p : setters) EXPECT_EQ(raises([&] { p.set(r); }), gridClassRaises) << p.name << " row " << r;
    }
    TgrCombo* unbound = grid->CreateRowCombo(Variant(Integer(2)));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(grid->GetRowCombo(Variant(Integer(2))), unbound);

    grid->SetGridMode(gmEdit);
    Fill(3);
    Bind();
    TgrBaseGrid& byWindowRow = *grid;
    TgrCombo* made = byWindowRow.CreateRowCombo(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(byWindowRow.GetRowCombo(2), made);
    EXPECT_EQ(grid->GetRowCombo(Variant(grid->RecordWindow()->GetRowDataRow(2))), made);
    EXPECT_EQ(byWindowRow.CreateRowCombo(2), made) << "a second call makes no second combo";
    EXPECT_EQ(byWindowRow.GetRowCombo(1), nullptr);
    for (Integer r : {Integer(0), grid->RowCount()}) {
        EXPECT_THROW(byWindowRow.GetRowCombo(r), EInvalidGridOperation) << r;
        EXPECT_THROW(byWindowRow.CreateRowCombo(r), EInvalidGridOperation) << r;
    }
}

TEST_F(DBGridRecordProps, PaintedCellsShowTheirRecordsColoursFontsAndAlignment) {
    Fill(20);
    Bind();
    Variant r3(BookmarkOf(3));
    grid->SetRowColor(r3, kLime);
    grid->SetCellColor(3, r3, kPropRed);
    TFont blue;
    blue.Assign(*grid->Font());
    blue.SetColor(kBlue);
    grid->SetRowFont(r3, &blue);
    grid->SetCellHorzAlignment(2, r3, htaRight);
    struct Look {
        Integer row;
        QRgb idBack, scoreBack;
        bool blueText, nameRight;
    };
    auto check = [&](const Look& l, const char* when) {
        grid->Repaint();
        EXPECT_EQ(Background(1, l.row), l.idBack) << when << " row " << l.row;
        EXPECT_EQ(Background(3, l.row), l.scoreBack) << when << " row " << l.row;
        Ink name = InkOf(2, l.row, Rgb(kBlue));
        ASSERT_GT(name.Count, 0) << when;
        EXPECT_EQ(name.Coloured > 0, l.blueText) << when << " row " << l.row;
        double middle = (Cell(2, l.row).Right - Cell(2, l.row).Left) / 2.0;
        EXPECT_EQ(name.MeanX > middle, l.nameRight) << when << " row " << l.row;
    };
    QRgb plain = Rgb(clWhite);
    Integer row = grid->WindowPositionOfDataRow(r3);
    ASSERT_EQ(row, 3);
    check({row, Rgb(kLime), Rgb(kPropRed), true, true}, "shown");
    check({2, plain, plain, false, false}, "shown");
    // Scrolled, the record shows elsewhere and so do its attributes.
    table->Last();
    while (table->FieldByName("ID")->AsInteger() > 3) table->Prior();
    row = grid->WindowPositionOfDataRow(r3);
    ASSERT_GE(row, 1);
    ASSERT_NE(row, 3);
    check({row, Rgb(kLime), Rgb(kPropRed), true, true}, "scrolled");
    check({row == 1 ? 2 : 1, plain, plain, false, false}, "scrolled");
    // Without its row font the record's text takes the grid's again.
    grid->SetRowParentFont(r3, true);
    check({row, Rgb(kLime), Rgb(kPropRed), false, true}, "parent font");
}

// The scoring grids colour cells by record and reset the rows' colours and
// selection; after the table is sorted the other way round and the window
// scrolled, the painted colours are those of the records each row shows.
TEST_F(DBGridRecordProps, ColoursAndResetsFollowTheirRecordsThroughSortingAndScrolling) {
    Fill(20);
    Bind();
    std::vector<Variant> mark(21);
    for (int id = 1; id <= 20; ++id) mark[id] = Variant(BookmarkOf(id));
    grid->SetRowSelectMode(rsMulti);
    grid->SetCellColor(3, mark[4], kPropRed);
    grid->SetRowColor(mark[17], kLime);
    grid->SetRowColor(mark[3], kBlue);
    grid->SelectRows(mark[17], mark[17], true);
    // Score falls as the ID rises: sorted by it, record 20 comes first.
    table->SetSortFields("Score");
    table->Sort();
    table->First();
    struct Look {
        int id;
        QRgb idBack, scoreBack;
    };
    QRgb plain = Rgb(clWhite);
    auto check = [&](const char* stage, std::initializer_list<Look> looks) {
        grid->Repaint();
        for (const Look& l : looks) {
            Integer row = grid->WindowPositionOfDataRow(mark[l.id]);
            ASSERT_GE(row, 1) << stage << ": record " << l.id << " is not shown";
            // The window row shows the record named, so its colours are
            // read where the record stands now.
            ASSERT_EQ(NameAt(row), "N" + std::to_string(l.id)) << stage;
            EXPECT_EQ(Background(1, row), l.idBack) << stage << ": record " << l.id;
            EXPECT_EQ(Background(3, row), l.scoreBack) << stage << ": record " << l.id;
        }
    };
    // Rows 1..5 show records 20..16; the selected record 17 is on row 4.
    ASSERT_EQ(NameAt(1), "N20");
    EXPECT_TRUE(grid->IsRowSelected(grid->WindowPositionOfDataRow(mark[17])));
    grid->ResetRowProperties({gpSelected});
    EXPECT_FALSE(grid->IsRowSelected(grid->WindowPositionOfDataRow(mark[17])));
    EXPECT_EQ(SelectedRuns(20), "");
    check("sorted", {{17, Rgb(kLime), Rgb(kLime)}, {18, plain, plain}, {16, plain, plain}});
    // At the end of the sorted table: records 5..1, record 4 on row 4.
    table->Last();
    check("scrolled", {{4, plain, Rgb(kPropRed)}, {3, Rgb(kBlue), Rgb(kBlue)}, {5, plain, plain}, {2, plain, plain}});
    // Resetting the rows' colours leaves the cell's own colour.
    grid->ResetRowProperties({gpColor});
    check("reset", {{4, plain, Rgb(kPropRed)}, {3, plain, plain}});
    table->First();
    check("back", {{17, plain, plain}});
}

TEST_F(DBGridRecordProps, ACellLoadedHandlerColoursTheCellInTheSamePaint) {
    Fill(4);
    Bind();
    Variant r2(BookmarkOf(2));
    int loads = 0;
    grid->OnCellLoaded = [&](TObject* sender, Integer col, const Variant& row, Variant&) {
        ++loads;
        if (col == 3) static_cast<TgrCustomDBGrid*>(sender)->SetCellColor(3, row, row == r2 ? kPropRed : clWindow);
    };
    grid->Repaint();
    EXPECT_GT(loads, 0);
    EXPECT_EQ(Background(3, 2), Rgb(kPropRed));
    EXPECT_EQ(Background(3, 1), Rgb(clWhite));
    // The window colour keeps the store to the one coloured cell.
    EXPECT_EQ(grid->RecordCellProps().Count(), 1);
}

TEST_F(DBGridRecordProps, EditingAttributesOfARecordApplyToItsWindowRow) {
    Fill(6);
    Bind();
    Variant r2(BookmarkOf(2));
    Integer row = grid->WindowPositionOfDataRow(r2);
    ASSERT_EQ(row, 2);
    grid->SetRowButtonType(r2, btVertSpin);
    grid->SetRowSpinIncrement(r2, 5);
    grid->SetCellMaskName(2, r2, "Digits");
    grid->SetCellStretchPicture(1, r2, dopOn);
    grid->SetRowWordWrap(r2, wwOn);
    grid->SetCellControlType(3, r2, ctCheck);
    auto* def = new TgrDateTimeDefComponent(nullptr);
    grid->SetRowDateTimeDef(r2, def);
    TgrDropDownStyle style;
    struct Case {
        const char* what;
        bool onRecord, elsewhere;
    } cases[] = {
        {"spin button", grid->ResolveButtonType(1, row, style) == btVertSpin,
         grid->ResolveButtonType(1, 1, style) == btNone},
        {"spin increment", grid->EffectiveSpinIncrement(1, row) == 5, grid->EffectiveSpinIncrement(1, 1) == 0},
        {"mask", grid->EffectiveMaskName(2, row) == "Digits", grid->EffectiveMaskName(2, 1).empty()},
        {"picture", grid->EffectiveStretchPicture(1, row) == dopOn, grid->EffectiveStretchPicture(1, 1) == dopDefault},
        {"word wrap", grid->EffectiveWordWrap(1, row) == wwOn, grid->EffectiveWordWrap(1, 1) != wwOn},
        {"control type", grid->EffectiveControlType(3, row) == ctCheck, grid->EffectiveControlType(3, 1) == ctText},
        {"date-time", grid->EffectiveDateTimeDef(1, row) == def, grid->EffectiveDateTimeDef(1, 1) != def},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.onRecord) << c.what;
        EXPECT_TRUE(c.elsewhere) << c.what;
    }
    // A definition going away leaves the record row without it.
    delete def;
    EXPECT_EQ(grid->GetRowDateTimeDef(r2), nullptr);
    // A combo of the record's own cell governs it where it is shown.
    grid->SetCellButtonType(2, r2, btCombo);
    TgrCombo* combo = grid->CreateCellCombo(2, r2);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(grid->GetCellParentCombo(2, r2));
    EXPECT_EQ(grid->EffectiveCombo(2, row), combo);
    EXPECT_NE(grid->EffectiveCombo(2, 1), combo);
    EXPECT_EQ(combo->ComboGrid()->DefaultColWidth(), grid->Col(2)->Width() + 10);
}

TEST_F(DBGridRecordProps, ResetsDeselectEveryRecordAndDropCellsOnlyColoured) {
    Fill(12);
    Bind();
    Variant r2(BookmarkOf(2)), r11(BookmarkOf(11));
    grid->SelectRows(Variant(BookmarkOf(1)), r11, true);
    grid->SetRowColor(r2, kPropRed);
    grid->SetCellColor(2, r11, kPropRed);
    grid->SetCellColor(3, r11, kPropRed);
    grid->SetCellMaskName(3, r11, "Digits");
    grid->ResetRowProperties({gpSelected});
    EXPECT_EQ(SelectedRuns(12), "");
    EXPECT_EQ(grid->GetRowColor(r2), kPropRed);
    grid->ResetCellProperties({gpColor});
    ASSERT_EQ(grid->RecordCellProps().Count(), 1);
    EXPECT_EQ(grid->GetCellMaskName(3, r11), "Digits");
    grid->ResetRowProperties({gpColor});
    EXPECT_EQ(grid->RecordRowProps().Count(), 0);
}

// Each cell's record is looked up many times per paint and kept between
// lookups: records made, reset and freed between the reads are seen at
// once, for every cell, as the store holds them.
TEST_F(DBGridRecordProps, CellRecordLookupsFollowRecordsMadeAndFreed) {
    Fill(6);
    Bind();
    std::map<std::pair<Integer, int>, TColor> expected;
    auto checkAll = [&](const char* step) {
        for (int pass = 0; pass < 2; ++pass)
            for (int id = 1; id <= 6; ++id)
                for (Integer col = 1; col <= 3; ++col) {
                    auto it = expected.find({col, id});
                    TColor want = it == expected.end() ? TColor(grColorNotSet) : it->second;
                    EXPECT_EQ(grid->GetCellColor(col, Variant(BookmarkOf(id))), want)
                        << step << ": col " << col << " record " << id;
                }
    };
    checkAll("none");
    for (auto [col, id, color] : {std::tuple{1, 2, kPropRed}, {3, 2, kBlue}, {2, 5, kLime}, {1, 6, kPropRed}}) {
        grid->SetCellColor(col, Variant(BookmarkOf(id)), color);
        expected[{col, id}] = color;
        checkAll("made");
    }
    grid->SetCellColor(3, Variant(BookmarkOf(2)), grColorNotSet);
    expected.erase({3, 2});
    checkAll("freed");
    grid->SetCellColor(3, Variant(BookmarkOf(2)), kLime);
    expected[{3, 2}] = kLime;
    checkAll("made again");
    grid->ResetCellProperties({gpColor});
    expected.clear();
    checkAll("reset");
}

TEST_F(DBGridRecordProps, ScalingChangesTheRowHeightAndTheRecordsOwnFonts) {
    Fill(3);
    Bind();
    grid->SetDefaultRowHeight(17);
    Variant r1(BookmarkOf(1));
    TFont f;
    f.SetSize(8);
    grid->SetRowFont(r1, &f);
    grid->SetCellFont(2, r1, &f);
    grid->ScaleRows(96, 96, sfHeight | sfFont);
    EXPECT_EQ(grid->DefaultRowHeight(), 17);
    grid->ScaleRows(120, 96, sfHeight | sfFont);
    EXPECT_EQ(grid->DefaultRowHeight(), 21);
    EXPECT_EQ(grid->GetRowFont(r1)->Size(), 10);
    EXPECT_EQ(grid->GetCellFont(2, r1)->Size(), 8);
    grid->ScaleCells(120, 96, sfFont);
    EXPECT_EQ(grid->GetCellFont(2, r1)->Size(), 10);
}

TEST_F(DBGridRecordProps, FacadesReadAndWriteTheirRecordsProperties) {
    Fill(4);
    Bind();
    Variant r1(BookmarkOf(1)), r3(BookmarkOf(3));
    TgrDBRow row(grid, r1);
    row.SetColor(kPropRed);
    row.SetWordWrap(wwOn);
    row.SetStretchPicture(dopOn);
    row.SetSelected(true);
    EXPECT_EQ(grid->GetRowColor(r1), kPropRed);
    EXPECT_TRUE(grid->IsRecordSelected(r1));
    // Geometry stays the grid's.
    row.SetHeight(60);
    EXPECT_EQ(row.GetHeight(), grid->DefaultRowHeight());
    EXPECT_TRUE(row.GetVisible());
    // Another record's row takes every property but the geometry.
    TgrDBRow other(grid, r3);
    other.Assign(&row);
    EXPECT_EQ(grid->GetRowColor(r3), kPropRed);
    EXPECT_EQ(grid->GetRowWordWrap(r3), wwOn);
    EXPECT_EQ(grid->GetRowStretchPicture(r3), dopOn);
    EXPECT_TRUE(grid->IsRecordSelected(r3));
    TgrDBCell cell(grid, r3, 2);
    cell.SetColor(kBlue);
    cell.SetParentFont(false);
    EXPECT_EQ(grid->GetCellColor(2, r3), kBlue);
    ASSERT_NE(grid->GetCellFont(2, r3), nullptr);
    EXPECT_EQ(grid->GetCellFont(2, r3)->Name(), grid->Font()->Name());
    cell.SetKeepFontObject(true);
    EXPECT_TRUE(cell.GetKeepFontObject());
    cell.SetParentFont(true);
    EXPECT_EQ(grid->GetCellFont(2, r3), nullptr);
}

TEST_F(DBGridRecordProps, ParentFontOffGivesTheRecordACopyOfTheFontItShows) {
    Fill(3);
    Bind();
    Variant r1(BookmarkOf(1));
    TFont big;
    big.Assign(*grid->Font());
    big.SetSize(grid->Font()->Size() + 6);
    grid->Col(3)->SetFont(&big);
    // Score moved to the first place: the cell's font is the one of the
    // column that shows it, wherever that stands.
    grid->Col(3)->SetDisplayCol(1);
    ASSERT_NE(grid->DisplayColOfData(3), 3);
    grid->SetCellParentFont(3, r1, false);
    ASSERT_NE(grid->GetCellFont(3, r1), nullptr);
    EXPECT_EQ(grid->GetCellFont(3, r1)->Size(), big.Size());
    EXPECT_FALSE(grid->GetCellParentFont(3, r1));
    grid->SetCellParentFont(2, r1, false);
    ASSERT_NE(grid->GetCellFont(2, r1), nullptr);
    EXPECT_EQ(grid->GetCellFont(2, r1)->Size(), grid->Font()->Size());
    // A record row takes a copy of the grid's font; asking again changes
    // nothing, and giving it up drops the record.
    grid->SetRowParentFont(r1, false);
    TFont* own = grid->GetRowFont(r1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, grid->Font());
    EXPECT_EQ(own->Size(), grid->Font()->Size());
    grid->SetRowParentFont(r1, false);
    EXPECT_EQ(grid->GetRowFont(r1), own);
    grid->SetRowParentFont(r1, true);
    EXPECT_EQ(grid->GetRowFont(r1), nullptr);
    EXPECT_EQ(grid->RecordRowProps().Count(), 0);
}

TEST_F(DBGridRecordProps, RecordTextIsMeasuredInTheRecordsFontAndWrap) {
    Fill(30);
    Bind();
    table->Locate("ID", Variant(25), {});
    table->Edit();
    table->FieldByName("Name")->SetAsString("a long name that wraps");
    table->Post();
    table->First();
    Variant r25(BookmarkOf(25));
    ASSERT_EQ(grid->WindowPositionOfDataRow(r25), 0);
    grid->Col(2)->SetWidth(60);
    grid->SetRowWordWrap(r25, wwOff);
    EXPECT_EQ(grid->GetRecordCellTextLines(2, r25), 1);
    grid->SetRowWordWrap(r25, wwOn);
    Integer lines = grid->GetRecordCellTextLines(2, r25);
    EXPECT_GT(lines, 1);
    Integer height = grid->GetRecordCellTextHeight(2, r25);
    TFont big;
    big.Assign(*grid->Font());
    big.SetSize(grid->Font()->Size() * 2);
    grid->SetCellFont(2, r25, &big);
    EXPECT_GT(grid->GetRecordCellTextHeight(2, r25), height);
    // A check-box cell has no text to measure.
    grid->SetCellControlType(2, r25, ctCheck);
    EXPECT_EQ(grid->GetRecordCellTextLines(2, r25), 0);
}

}  // namespace

namespace {

// A new colour of the current cell while its editor shows (as a cell-loaded
// event gives it when the editor loads the value): the editor takes the
// colour where it stands, never hidden and shown again for it.
TEST_F(DBGridRecordProps, AColourOfTheCurrentCellDressesItsShownEditorInPlace) {
    Fill(3);
    Bind();
    grid->SetAlwaysShowEditor(true);
    grid->SetFocus();
    ASSERT_TRUE(grid->MoveToDisplayCell(grid->DisplayColOfData(3), 2));
    grid->SetEditMode(true, true, 0);
    grid->Update();
    TgrEditGridControl* editor = grid->EditControl();
    ASSERT_TRUE(editor && editor->GetVisible());
    struct THideCounter : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++hides;
            return false;
        }
    } hidden;
    QWidget* widget = editor->Window()->Widget();
    const QRect placed = widget->geometry();
    widget->installEventFilter(&hidden);
    grid->SetCellColor(3, Variant(table->GetBookmark()), kLime);
    grid->Update();
    widget->removeEventFilter(&hidden);
    EXPECT_EQ(hidden.hides, 0);
    EXPECT_TRUE(editor->GetVisible());
    EXPECT_EQ(widget->geometry(), placed);
    EXPECT_EQ(editor->GetColor(), kLime);
    // The cell itself is painted in the colour beside the editor.
    EXPECT_EQ(Background(3, 2), Rgb(kLime));
}

}  // namespace
