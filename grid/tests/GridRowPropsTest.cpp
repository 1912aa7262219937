// Row attributes by data row on the real grid class: through the row proxy
// of form files and the grid's own setters every attribute lands on the
// row object, reaches what the row's cells are painted from, and a row
// given back its defaults loses its object.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "grid/GridColRow.h"
#include "grid/TSGrid.h"
#include "grid/tests/GridClassSupport.h"
#include "grid/tests/GridOnForm.h"

namespace {

class GridRowProps : public ::testing::Test {
protected:
    GridRowProps() {
        EnsureGuiApplication();
        grid = std::make_unique<TLogGrid>(nullptr);
        grid->SetCols(3);
        // Row numbers are data rows, with row 0 the heading, so the valid data rows here are 1 to
        // 6.
        grid->SetRows(6);
    }
    // GridRows()->GetRow gives the row object of a data row; a null pointer means the row has no
    // object, either never made or since released.
    bool HasObject(Integer dataRow) { return grid->GridRows()->GetRow(dataRow) != nullptr; }
    std::unique_ptr<TLogGrid> grid;
};

// For each attribute, the proxy on data row 4 must start unchanged, make no object when given its
// default, make an object when given another value, and release it again when reset.
TEST_F(GridRowProps, EveryProxyAttributeLandsAndItsDefaultReleasesTheRow) {
    struct Case {
        const char* name;
        std::function<void(TgrDesignRow&)> set, reset;
        std::function<bool(TgrDesignRow&)> changed;
    };
    // Each case pairs a non-default value with the value that undoes it. That undoing value is not
    // always false or empty: SpinOptions goes back to grAllSpinOptions, and ParentFont and Visible
    // go back to true. The StretchPicture check also needs ShrinkPicture to stay dopDefault, so
    // setting one picture option leaves the other alone.
    const Case cases[] = {
        {"Color", [](TgrDesignRow& p) { p.SetColor(clRed); }, [](TgrDesignRow& p) { p.SetColor(grColorNotSet); },
         [](TgrDesignRow& p) { return p.GetColor() == clRed; }},
        {"HorzAlignment", [](TgrDesignRow& p) { p.SetHorzAlignment(htaRight); },
         [](TgrDesignRow& p) { p.SetHorzAlignment(htaDefault); },
         [](TgrDesignRow& p) { return p.GetHorzAlignment() == htaRight; }},
        {"VertAlignment", [](TgrDesignRow& p) { p.SetVertAlignment(vtaBottom); },
         [](TgrDesignRow& p) { p.SetVertAlignment(vtaDefault); },
         [](TgrDesignRow& p) { return p.GetVertAlignment() == vtaBottom; }},
        {"WordWrap", [](TgrDesignRow& p) { p.SetWordWrap(wwOn); }, [](TgrDesignRow& p) { p.SetWordWrap(wwDefault); },
         [](TgrDesignRow& p) { return p.GetWordWrap() == wwOn; }},
        {"ReadOnly", [](TgrDesignRow& p) { p.SetReadOnly(true); }, [](TgrDesignRow& p) { p.SetReadOnly(false); },
         [](TgrDesignRow& p) { return p.GetReadOnly(); }},
        {"Is3D", [](TgrDesignRow& p) { p.SetIs3D(true); }, [](TgrDesignRow& p) { p.SetIs3D(false); },
         [](TgrDesignRow& p) { return p.GetIs3D(); }},
        {"ButtonType", [](TgrDesignRow& p) { p.SetButtonType(btNormal); },
         [](TgrDesignRow& p) { p.SetButtonType(btDefault); },
         [](TgrDesignRow& p) { return p.GetButtonType() == btNormal; }},
        {"ControlType", [](TgrDesignRow& p) { p.SetControlType(ctCheck); },
         [](TgrDesignRow& p) { p.SetControlType(ctDefault); },
         [](TgrDesignRow& p) { return p.GetControlType() == ctCheck; }},
        {"MaskName", [](TgrDesignRow& p) { p.SetMaskName("Digits"); }, [](TgrDesignRow& p) { p.SetMaskName(""); },
         [](TgrDesignRow& p) { return p.GetMaskName() == "Digits"; }},
        {"SpinOptions", [](TgrDesignRow& p) { p.SetSpinOptions(SpinOptionBit(spoKeyEdit)); },
         [](TgrDesignRow& p) { p.SetSpinOptions(grAllSpinOptions); },
         [](TgrDesignRow& p) { return p.GetSpinOptions() == SpinOptionBit(spoKeyEdit); }},
        {"SpinIncrement", [](TgrDesignRow& p) { p.SetSpinIncrement(2.5); },
         [](TgrDesignRow& p) { p.SetSpinIncrement(1.0); },
         [](TgrDesignRow& p) { return p.GetSpinIncrement() == 2.5; }},
        {"StretchPicture", [](TgrDesignRow& p) { p.SetStretchPicture(dopOff); },
         [](TgrDesignRow& p) { p.SetStretchPicture(dopDefault); },
         [](TgrDesignRow& p) { return p.GetStretchPicture() == dopOff && p.GetShrinkPicture() == dopDefault; }},
        {"KeepAspectRatio", [](TgrDesignRow& p) { p.SetKeepAspectRatio(dopOn); },
         [](TgrDesignRow& p) { p.SetKeepAspectRatio(dopDefault); },
         [](TgrDesignRow& p) { return p.GetKeepAspectRatio() == dopOn; }},
        {"ParentFont", [](TgrDesignRow& p) { p.SetParentFont(false); }, [](TgrDesignRow& p) { p.SetParentFont(true); },
         [](TgrDesignRow& p) { return !p.GetParentFont(); }},
        {"Visible", [](TgrDesignRow& p) { p.SetVisible(false); }, [](TgrDesignRow& p) { p.SetVisible(true); },
         [](TgrDesignRow& p) { return !p.GetVisible(); }},
        {"Height", [](TgrDesignRow& p) { p.SetHeight(31); }, [](TgrDesignRow& p) { p.SetHeight(14); },
         [](TgrDesignRow& p) { return p.GetHeight() == 31; }},
    };
    for (const Case& c : cases) {
        // Each case gets a new proxy on data row 4, passed as a Variant. The first HasObject check
        // in a case also proves that the case before it released row 4.
        TgrDesignRow proxy(grid.get(), Variant(Integer(4)));
        // Before anything is set, the getter must give the default, so the changed predicate is
        // false.
        EXPECT_FALSE(c.changed(proxy)) << c.name;
        // Writing the default to a row that has no object must not create one.
        c.reset(proxy);
        EXPECT_FALSE(HasObject(4)) << c.name << ": a default on a plain row makes no object";
        // Any value other than the default must create the row object on demand.
        c.set(proxy);
        EXPECT_TRUE(c.changed(proxy)) << c.name;
        EXPECT_TRUE(HasObject(4)) << c.name;
        c.reset(proxy);
        // Once the attribute is back at its default, the row holds nothing else, and its object
        // must be released.
        EXPECT_FALSE(c.changed(proxy)) << c.name;
        EXPECT_FALSE(HasObject(4)) << c.name << ": the row back at its defaults is let go";
    }
}

// FillDrawInfo takes display positions, so attributes set by data row are read back through
// DisplayRowOfData.
TEST_F(GridRowProps, RowAttributesReachThePaintedCellsAndTheGeometry) {
    grid->SetRowHorzAlignment(2, htaRight);
    grid->SetRowColor(2, TColor(0x00FF00));
    grid->SetRowWordWrap(2, wwOn);
    grid->SetRowHeight(3, 40);
    TgrCellPaintInfo info;
    grid->FillDrawInfo(1, grid->DisplayRowOfData(2), info);
    EXPECT_EQ(info.HorzAlignment, htaRight);
    EXPECT_EQ(info.Color, TColor(0x00FF00));
    EXPECT_EQ(info.WordWrap, wwOn);
    // The height set on data row 3 must read 40 both by display row (GetRowHeightAt) and by data
    // row (GetRowHeight).
    EXPECT_EQ(grid->GetRowHeightAt(grid->DisplayRowOfData(3)), 40);
    EXPECT_EQ(grid->GetRowHeight(3), 40);
    // Row 5 was never touched, so its height falls back to DefaultRowHeight, and the read must not
    // create a row object.
    EXPECT_EQ(grid->GetRowHeight(5), grid->DefaultRowHeight());
    EXPECT_FALSE(HasObject(5)) << "reading makes no object";

    // Hidden data row 4 is skipped, so the search from row 3 succeeds and lands on row 5.
    grid->SetRowVisible(4, false);
    EXPECT_FALSE(grid->GetRowVisible(4));
    Integer next = 0;
    EXPECT_TRUE(grid->FindNextEnterableRow(3, false, next, false));
    EXPECT_EQ(next, 5) << "navigation skips the hidden row";
    // The read-only flag shows through both the Is form and the Get form.
    grid->SetRowReadOnly(5, true);
    EXPECT_TRUE(grid->IsRowReadOnly(5));
    EXPECT_TRUE(grid->GetRowReadOnly(5));
}

// Selected and changed flags are kept per data row. Clearing row 3's selection reads back false,
// and marking row 2 changed leaves row 3 unchanged.
TEST_F(GridRowProps, SelectionAndChangedFlagsByDataRow) {
    grid->SetRowSelected(3, true);
    EXPECT_TRUE(grid->GetRowSelected(3));
    EXPECT_TRUE(grid->IsRowSelected(3));
    grid->SetRowSelected(3, false);
    EXPECT_FALSE(grid->GetRowSelected(3));
    grid->SetRowChanged(2, true);
    EXPECT_TRUE(grid->GetRowChanged(2));
    EXPECT_FALSE(grid->GetRowChanged(3));
}

TEST_F(GridRowProps, IndexesOutsideTheRowsAreRefused) {
    // Runs f and returns the Message of the Exception it raises, or an empty string if nothing is
    // raised. Other exception types are not caught here and would fail the test.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message;
        }
        return std::string();
    };
    // With 6 data rows, row 8 is past the end and is refused.
    EXPECT_NE(message([&] { grid->SetRowColor(7 + 1, clRed); }), "");
    EXPECT_NE(message([&] { grid->GetRowVisible(7); }), "") << "visibility is asked of data rows only";
    EXPECT_NE(message([&] { grid->SetRowSelected(0, true); }), "");
    EXPECT_FALSE(grid->IsRowVisible(-1)) << "the question form never raises";
    // The getters check their row as the setters do.
    const struct {
        const char* name;
        std::function<void()> get;
        const char* text;
    } getters[] = {
        {"GetRowColor(0)", [&] { grid->GetRowColor(0); }, "Row index 0 out of range"},
        {"GetRowFont(99)", [&] { grid->GetRowFont(99); }, "Row index 99 out of range"},
        {"GetRowHorzAlignment(-1)", [&] { grid->GetRowHorzAlignment(-1); }, "Row index -1 out of range"},
        {"GetRowDateTimeDef(7)", [&] { grid->GetRowDateTimeDef(7); }, "Row index 7 out of range"},
        {"GetRowPicture(0)", [&] { grid->GetRowPicture(0, pkStretchPicture); }, "Row index 0 out of range"},
    };
    // Each getter's message must contain its "Row index N out of range" text. find gives npos when
    // that text is missing, including when nothing was raised and the message is empty.
    for (const auto& g : getters) EXPECT_NE(message(g.get).find(g.text), std::string::npos) << g.name;
    // Row 6 is the last data row and is accepted. Row 1 has no colour set, so it reports
    // grColorNotSet.
    EXPECT_EQ(message([&] { grid->GetRowColor(6); }), "") << "the last row";
    EXPECT_EQ(grid->GetRowColor(1), grColorNotSet);
}


// Cell attributes are addressed by data column and data row, so FillDrawInfo needs the display
// position of both.
TEST_F(GridRowProps, CellAttributesByDataColumnAndRowReachThePaintedCell) {
    grid->SetCellHorzAlignment(2, 3, htaCenter);
    grid->SetCellColor(2, 3, TColor(0x0000FF));
    grid->SetCellTag(2, 3, 42);
    grid->SetCellReadOnly(2, 3, roOn);
    TgrCellPaintInfo info;
    grid->FillDrawInfo(grid->DisplayColOfData(2), grid->DisplayRowOfData(3), info);
    EXPECT_EQ(info.HorzAlignment, htaCenter);
    EXPECT_EQ(info.Color, TColor(0x0000FF));
    EXPECT_EQ(grid->GetCellTag(2, 3), 42);
    EXPECT_EQ(grid->GetCellReadOnly(2, 3), roOn);
    // Column 1 of the same row keeps roDefault, so read-only was set on the one cell, not on its
    // row.
    EXPECT_EQ(grid->GetCellReadOnly(1, 3), roDefault);
}

// The grid shown on a form, for keys as the window system sends them.
class GridRowKeys : public TGridOnFormTest {};

}  // namespace

// Every row attribute: a setter takes exactly the rows its getter answers
// for, with the empty insert row shown (the last display row) so that the
// two upper bounds (the data rows, the display rows) differ.
TEST_F(GridRowProps, SettersTakeTheRowsTheirGettersTake) {
    // Insert mode shows the empty insert row below the data rows.
    grid->SetGridMode(gmEditInsert);
    // Rows() counts data rows, while RowCount adds the heading and the insert row. With 6 data
    // rows, RowCount is 8 and the insert row is display row 7.
    ASSERT_EQ(grid->RowCount(), grid->Rows() + 2) << "the insert row shows";
    // The font outlives the pairs table, whose Font setter passes its address.
    TFont font;
    const struct {
        const char* name;
        std::function<void(Integer)> get, set;
    } pairs[] = {
        {"Color", [&](Integer r) { grid->GetRowColor(r); }, [&](Integer r) { grid->SetRowColor(r, clRed); }},
        {"Font", [&](Integer r) { grid->GetRowFont(r); }, [&](Integer r) { grid->SetRowFont(r, &font); }},
        {"ParentFont", [&](Integer r) { grid->GetRowParentFont(r); },
         [&](Integer r) { grid->SetRowParentFont(r, false); }},
        {"KeepFontObject", [&](Integer r) { grid->GetRowKeepFontObject(r); },
         [&](Integer r) { grid->SetRowKeepFontObject(r, true); }},
        {"Height", [&](Integer r) { grid->GetRowHeight(r); }, [&](Integer r) { grid->SetRowHeight(r, 20); }},
        {"Visible", [&](Integer r) { grid->GetRowVisible(r); }, [&](Integer r) { grid->SetRowVisible(r, false); }},
        {"Alignment", [&](Integer r) { grid->GetRowAlignment(r); },
         [&](Integer r) { grid->SetRowAlignment(r, taRightJustify); }},
        {"Align", [&](Integer r) { grid->GetRowAlign(r); }, [&](Integer r) { grid->SetRowAlign(r, true); }},
        {"HorzAlignment", [&](Integer r) { grid->GetRowHorzAlignment(r); },
         [&](Integer r) { grid->SetRowHorzAlignment(r, htaRight); }},
        {"VertAlignment", [&](Integer r) { grid->GetRowVertAlignment(r); },
         [&](Integer r) { grid->SetRowVertAlignment(r, vtaBottom); }},
        {"ButtonType", [&](Integer r) { grid->GetRowButtonType(r); },
         [&](Integer r) { grid->SetRowButtonType(r, btNormal); }},
        {"WordWrap", [&](Integer r) { grid->GetRowWordWrap(r); }, [&](Integer r) { grid->SetRowWordWrap(r, wwOn); }},
        {"ReadOnly", [&](Integer r) { grid->GetRowReadOnly(r); }, [&](Integer r) { grid->SetRowReadOnly(r, true); }},
        {"Is3D", [&](Integer r) { grid->GetRowIs3D(r); }, [&](Integer r) { grid->SetRowIs3D(r, true); }},
        {"MaskName", [&](Integer r) { grid->GetRowMaskName(r); }, [&](Integer r) { grid->SetRowMaskName(r, "M"); }},
        {"ParentCombo", [&](Integer r) { grid->GetRowParentCombo(r); },
         [&](Integer r) { grid->SetRowParentCombo(r, false); }},
        {"StretchPicture", [&](Integer r) { grid->GetRowStretchPicture(r); },
         [&](Integer r) { grid->SetRowStretchPicture(r, dopOn); }},
        {"KeepAspectRatio", [&](Integer r) { grid->GetRowKeepAspectRatio(r); },
         [&](Integer r) { grid->SetRowKeepAspectRatio(r, dopOn); }},
        {"ControlType", [&](Integer r) { grid->GetRowControlType(r); },
         [&](Integer r) { grid->SetRowControlType(r, ctCheck); }},
        {"SpinOptions", [&](Integer r) { grid->GetRowSpinOptions(r); },
         [&](Integer r) { grid->SetRowSpinOptions(r, SpinOptionBit(spoKeyEdit)); }},
        {"SpinIncrement", [&](Integer r) { grid->GetRowSpinIncrement(r); },
         [&](Integer r) { grid->SetRowSpinIncrement(r, 2.5); }},
        {"DateTimeDef", [&](Integer r) { grid->GetRowDateTimeDef(r); },
         [&](Integer r) { grid->SetRowDateTimeDef(r, nullptr); }},
        {"DropDownStyle", [&](Integer r) { grid->GetRowDropDownStyle(r); },
         [&](Integer r) { grid->SetRowDropDownStyle(r, ddDropDownList); }},
        {"Combo", [&](Integer r) { grid->GetRowCombo(r); }, [&](Integer r) { grid->CreateRowCombo(r); }},
        {"Changed", [&](Integer r) { grid->GetRowChanged(r); }, [&](Integer r) { grid->SetRowChanged(r, true); }},
        {"Selected", [&](Integer r) { grid->GetRowSelected(r); }, [&](Integer r) { grid->SetRowSelected(r, true); }},
    };
    // Returns true only for EInvalidGridOperation. Any other exception escapes and fails the test
    // instead of counting as a refusal.
    auto raises = [](const std::function<void(Integer)>& f, Integer r) {
        try {
            f(r);
        } catch (const EInvalidGridOperation&) {
            return true;
        }
        return false;
    };
    // last is the insert row's index, 7 here, and last + 1 is 8.
    const Integer last = grid->RowCount() - 1;
    // The probed rows are -1 and 8 (outside everything), 0 (the heading), 1 (the first data row),
    // Rows() (6, the last data row) and 7 (the insert row). Only -1, 1 and 8 have fixed answers;
    // for the rest the getter and setter just have to agree.
    for (const auto& p : pairs)
        for (Integer r : {Integer(-1), Integer(0), Integer(1), grid->Rows(), last, last + 1}) {
            const bool getterRaises = raises(p.get, r);
            // Setters really run on the rows they accept, so attributes pile up on those rows
            // during the loop. Only whether each call raises is compared.
            EXPECT_EQ(raises(p.set, r), getterRaises) << p.name << " row " << r;
            if (r == 1) { EXPECT_FALSE(getterRaises) << p.name; }
            if (r == -1 || r == last + 1) { EXPECT_TRUE(getterRaises) << p.name << " row " << r; }
        }
    // The heading row is nobody's data row: only its height is a row's.
    EXPECT_TRUE(raises(pairs[0].set, 0)) << "SetRowColor(0)";
    // Unlike its colour, row 0's height can be set, and it reads back through GetRowHeight.
    EXPECT_NO_THROW(grid->SetRowHeight(0, 25));
    EXPECT_EQ(grid->GetRowHeight(0), 25);
    // The cell setters take the cells of the data rows and the insert row.
    for (auto [c, r] : {std::pair<Integer, Integer>{1, 0}, {0, 1}, {4, 1}, {1, last + 1}})
        EXPECT_THROW(grid->SetCellColor(c, r, clRed), EInvalidGridOperation) << c << "," << r;
    // The refused cells above are in the heading row, in the row-bar column 0, in column 4 past
    // the 3 columns, and in the row past the insert row. Column 3 is the last data column and last
    // is the insert row, so this cell is accepted.
    EXPECT_NO_THROW(grid->SetCellColor(3, last, clRed));
    EXPECT_EQ(grid->GetCellColor(1, 0), grColorNotSet) << "a cell getter never raises";
    // A row's combo is made on its row object and belongs to it.
    TgrCombo* made = grid->CreateRowCombo(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(grid->GetRowCombo(2), made);
    EXPECT_EQ(grid->CreateRowCombo(2), made) << "a second call makes no second combo";
}

// Positions outside the grid: a data position maps to display position 0
// (-1 for the Get forms, which take the scrolling area only), a display
// position to data -1, and a move from or to one is ignored.
TEST_F(GridRowProps, IndexMapsAnswerOutsideTheGrid) {
    // This leaves three data rows. Moving data row 1 to display 3 gives GetDisplayRow(1) = 3,
    // DisplayRowOfData(2) = 1 and DataRowOfDisplay(3) = 1.
    grid->SetRows(3);
    grid->SetDisplayRow(1, 3);  // rows shown as 2, 3, 1
    grid->Col(1)->SetDisplayCol(3);  // columns shown as 2, 3, 1
    // The cases share one grid and run in table order. The move cases therefore expect every
    // earlier ignored move to have left the maps alone: data row 2 stays at display 1, display 3
    // keeps data row 1, display 2 keeps data row 3, and display column 2 keeps data column 3.
    const struct {
        const char* call;
        std::function<Integer()> f;
        Integer expected;
    } cases[] = {
        {"GetDisplayRow(99)", [&] { return grid->GetDisplayRow(99); }, -1},
        {"GetDisplayRow(0)", [&] { return grid->GetDisplayRow(0); }, -1},
        {"GetDisplayRow(1)", [&] { return grid->GetDisplayRow(1); }, 3},
        {"DisplayRowOfData(99)", [&] { return grid->DisplayRowOfData(99); }, 0},
        {"DisplayRowOfData(-1)", [&] { return grid->DisplayRowOfData(-1); }, 0},
        {"DisplayRowOfData(0)", [&] { return grid->DisplayRowOfData(0); }, 0},
        {"DisplayRowOfData(2)", [&] { return grid->DisplayRowOfData(2); }, 1},
        {"DataRowOfDisplay(4)", [&] { return grid->DataRowOfDisplay(4); }, -1},
        {"DataRowOfDisplay(-2)", [&] { return grid->DataRowOfDisplay(-2); }, -1},
        {"DataRowOfDisplay(3)", [&] { return grid->DataRowOfDisplay(3); }, 1},
        {"GetDataRowOfDisplay(0)", [&] { return grid->GetDataRowOfDisplay(0); }, -1},
        {"GetDisplayCol(9)", [&] { return grid->GetDisplayCol(9); }, -1},
        {"GetDisplayCol(1)", [&] { return grid->GetDisplayCol(1); }, 3},
        {"DisplayColOfData(9)", [&] { return grid->DisplayColOfData(9); }, 0},
        {"DisplayColOfData(-3)", [&] { return grid->DisplayColOfData(-3); }, 0},
        {"DataColOfDisplay(4)", [&] { return grid->DataColOfDisplay(4); }, -1},
        {"DataColOfDisplay(3)", [&] { return grid->DataColOfDisplay(3); }, 1},
        {"GetDataCol(0)", [&] { return grid->GetDataCol(0); }, -1},
        {"GetDataCol(3)", [&] { return grid->GetDataCol(3); }, 1},
        {"GetRowId(0)", [&] { return grid->GetRowId(0); }, -1},
        {"GetRowId(4)", [&] { return grid->GetRowId(4); }, -1},
        {"DataRowOfRowId(GetRowId(2))", [&] { return grid->DataRowOfRowId(grid->GetRowId(2)); }, 2},
        {"DataRowOfRowId(-5)", [&] { return grid->DataRowOfRowId(-5); }, -1},
        {"DataColOfColId(-5)", [&] { return grid->DataColOfColId(-5); }, -1},
        // A move to or from a position outside the data rows is ignored:
        // data row 2 stays first.
        {"SetDisplayRow(2, 99)", [&] { grid->SetDisplayRow(2, 99); return grid->GetDisplayRow(2); }, 1},
        {"SetDisplayRow(2, 0)", [&] { grid->SetDisplayRow(2, 0); return grid->GetDisplayRow(2); }, 1},
        {"SetDisplayRow(99, 3)", [&] { grid->SetDisplayRow(99, 3); return grid->GetDisplayRow(2); }, 1},
        // A data number outside the grid is not taken into a display map.
        {"SetDataRowOfDisplay(3, 99)", [&] { grid->SetDataRowOfDisplay(3, 99); return grid->DataRowOfDisplay(3); }, 1},
        {"SetDataRowOfDisplay(2, -5)", [&] { grid->SetDataRowOfDisplay(2, -5); return grid->DataRowOfDisplay(2); }, 3},
        {"SetDataRowOfDisplay(2, 0)", [&] { grid->SetDataRowOfDisplay(2, 0); return grid->DataRowOfDisplay(2); }, 3},
        {"SetDataColOfDisplay(2, 99)", [&] { grid->SetDataColOfDisplay(2, 99); return grid->DataColOfDisplay(2); }, 3},
        {"SetDataColOfDisplay(2, 0)", [&] { grid->SetDataColOfDisplay(2, 0); return grid->DataColOfDisplay(2); }, 3},
    };
    // Each f is called exactly once, in table order, which the later move cases depend on.
    for (const auto& c : cases) EXPECT_EQ(c.f(), c.expected) << c.call;
}

// A data number outside the grid given to a display position is ignored,
// so the user moving onto that position with the keys meets no error.
TEST_F(GridRowKeys, DownOntoARowGivenADataNumberOutsideTheGridRaisesNothing) {
    ShowGrid(400, 200, 4, 5);
    // The window is activated and pending events are processed before SetFocus, so the focus
    // request can take effect and the keys reach the grid.
    form->Widget()->activateWindow();
    QApplication::processEvents();
    grid->SetFocus();
    std::vector<std::string> errors;
    // Exceptions reported to the application while the keys are handled are collected here, so any
    // raise in the grid's key handling shows up as a failure.
    Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };
    // Display row 3 gets data number 99, display row 4 gets -5 and display column 2 gets 99. Each
    // is outside the grid, so each assignment must be ignored.
    grid->SetDataRowOfDisplay(3, 99);
    grid->SetDataRowOfDisplay(4, -5);
    grid->SetDataColOfDisplay(2, 99);
    // The cursor starts at display column 1, display row 2. Two Downs pass row 3 and end on row 4,
    // and Right goes to column 2, so all three positions given a bad number are visited.
    grid->MoveToDisplayCell(1, 2);
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}) {
        // The focus widget is looked up again for each key because handling a key may move focus.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Both press and release are sent, as the window system delivers them.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }
    // The handler captures the local errors vector by reference, so it is removed before the
    // vector goes out of scope.
    Application->OnException = nullptr;
    // The streamed errors.front() is evaluated only when the expectation fails, which is when
    // errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(grid->CurrentDisplayRow(), 4);
    EXPECT_EQ(grid->CurrentDisplayCol(), 2);
    // Display row 3 still maps to data row 3, so the 99 given to it was not taken.
    EXPECT_EQ(grid->DataRowOfDisplay(3), 3);
}
