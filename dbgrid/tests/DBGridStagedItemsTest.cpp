// The row and cell items of a bound grid's form file: written as the
// facades' "Row." and "Cell." properties with the record last, read into
// staged facades and applied, property by property as the file gave them,
// once the dataset is open; files of the older "Prop<id>" form still read;
// damaged items refused. Also the record stores' key operations and the
// reset of the record not posted yet.

#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/DBGridFormItems.h"
#include "grid/GridForm.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace {

class DBGridStagedItems : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        Fill(12);
        Bind();
        other = AddSecondGrid();
    }
    static std::string Saved(TgrBaseGrid& g) {
        TStringStream s;
        SaveGridToFormStream(g, s);
        return s.DataString();
    }
    static void Load(TgrBaseGrid& g, const std::string& bytes) {
        TStringStream s(bytes);
        LoadGridFromFormStream(g, s);
    }
    // A bound grid's form file with one cell item and one row item made of
    // the given properties (each writes its name and value).
    using Writes = std::function<void(TWriter&)>;
    std::string HandMade(const Writes& cellItem, const Writes& rowItem) {
        TStringStream s;
        TWriter w(s);
        w.WriteString("TgrDBGrid");
        w.WriteString("");
        w.WriteString("DataBound");
        w.WriteBoolean(true);
        w.WriteString("RowProperties");
        w.WriteValue(vaCollection);
        w.WriteListBegin();
        rowItem(w);
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteString("CellProperties");
        w.WriteValue(vaCollection);
        w.WriteListBegin();
        cellItem(w);
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
        return s.DataString();
    }
    TLogDBGrid* other = nullptr;
};

TEST_F(DBGridStagedItems, ItemsCarryFacadePropertiesAndColourTheirRecordsOnceTheDataIsOpen) {
    std::string second = BookmarkOf(2), tenth = BookmarkOf(10);
    grid->SetCellColor(2, Variant(second), clRed);
    grid->SetCellStretchPicture(3, Variant(second), dopOn);
    grid->SetRowColor(Variant(tenth), clBlue);
    TFont bold;
    bold.Assign(*grid->Font());
    bold.SetStyle(TFontStyles(fsBold));
    grid->SetRowParentFont(Variant(tenth), false);
    grid->SetRowFont(Variant(tenth), &bold);
    std::string file = Saved(*grid);
    for (const char* name : {"Cell.Color", "Cell.StretchPicture", "Row.Color", "Row.ParentFont", "Row.Font.Style"})
        EXPECT_NE(file.find(name), std::string::npos) << name;
    // Nothing in the old form, nothing every record row has anyway, and
    // the record named after its properties.
    for (const char* name : {"Prop0", "Row.Height", "Row.DisplayRow", "Row.Visible", "Cell.ShrinkPicture"})
        EXPECT_EQ(file.find(name), std::string::npos) << name;
    EXPECT_LT(file.find("Cell.Color"), file.rfind("DataRow"));

    // Read while unbound, the items wait in their staged facades.
    Load(*other, file);
    EXPECT_TRUE(other->HasStreamedItems());
    other->SetDataSource(source);
    ASSERT_TRUE(other->DataActive());
    EXPECT_FALSE(other->HasStreamedItems());
    EXPECT_FALSE(other->ApplyingStreamedItems());
    EXPECT_EQ(other->GetCellColor(2, Variant(second)), clRed);
    EXPECT_EQ(other->GetCellStretchPicture(3, Variant(second)), dopOn);
    EXPECT_EQ(other->GetCellColor(2, Variant(tenth)), grColorNotSet);
    EXPECT_EQ(other->GetRowColor(Variant(tenth)), clBlue);
    EXPECT_EQ(other->GetRowColor(Variant(second)), grColorNotSet);
    EXPECT_FALSE(other->GetRowParentFont(Variant(tenth)));
    ASSERT_NE(other->GetRowFont(Variant(tenth)), nullptr);
    EXPECT_EQ(other->GetRowFont(Variant(tenth))->Style(), TFontStyles(fsBold));
    // The record far down the table takes its colour when it is shown.
    table->Last();
    Integer row = other->WindowPositionOfDataRow(Variant(tenth));
    ASSERT_GT(row, 0);
    EXPECT_EQ(other->GetRowColor(row), clBlue);
}

TEST_F(DBGridStagedItems, OnlyThePropertiesTheFileGaveReachTheRecord) {
    // A cell item with Color and StretchPicture: the four picture options
    // arrive together (the other three not set), nothing else changes.
    std::string second = BookmarkOf(2);
    grid->SetCellColor(2, Variant(second), clRed);
    grid->SetCellStretchPicture(2, Variant(second), dopOn);
    std::string file = Saved(*grid);
    grid->SetCellColor(2, Variant(second), grColorNotSet);
    grid->SetCellStretchPicture(2, Variant(second), dopDefault);
    grid->SetCellShrinkPicture(2, Variant(second), dopOff);
    grid->SetCellControlType(2, Variant(second), ctCheck);
    grid->SetCellMaskName(2, Variant(second), "kept");

    Load(*grid, file);
    EXPECT_EQ(grid->GetCellColor(2, Variant(second)), clRed);
    EXPECT_EQ(grid->GetCellStretchPicture(2, Variant(second)), dopOn);
    EXPECT_EQ(grid->GetCellShrinkPicture(2, Variant(second)), dopDefault);
    EXPECT_EQ(grid->GetCellControlType(2, Variant(second)), ctCheck);
    EXPECT_EQ(grid->GetCellMaskName(2, Variant(second)), "kept");
}

TEST_F(DBGridStagedItems, FilesOfTheOlderFormStillLoad) {
    std::string third = BookmarkOf(3), fifth = BookmarkOf(5);
    std::string file = HandMade(
        [&](TWriter& w) {
            w.WriteString("DataCol");
            w.WriteInteger(2);
            w.WriteString("DataRow");
            w.WriteString(third);
            w.WriteString("Prop0");
            w.WriteInteger(Integer(clLime));
            w.WriteString("Prop18");
            w.WriteInteger(Integer(roOn));
            w.WriteString("Prop1");  // a font never travelled as a number: dropped
            w.WriteInteger(7);
        },
        [&](TWriter& w) {
            w.WriteString("DataRow");
            w.WriteString(fifth);
            w.WriteString("Prop0");
            w.WriteInteger(Integer(clYellow));
            w.WriteString("Prop5");
            w.WriteBoolean(true);
        });
    Load(*other, file);
    other->SetDataSource(source);
    EXPECT_EQ(other->GetCellColor(2, Variant(third)), clLime);
    EXPECT_EQ(other->GetCellReadOnly(2, Variant(third)), roOn);
    EXPECT_EQ(other->GetCellFont(2, Variant(third)), nullptr);
    EXPECT_EQ(other->GetRowColor(Variant(fifth)), clYellow);
    EXPECT_TRUE(other->GetRowReadOnly(Variant(fifth)));
    // Written again, the items take the facades' form.
    std::string again = Saved(*other);
    EXPECT_EQ(again.find("Prop0"), std::string::npos);
    EXPECT_NE(again.find("Cell.ReadOnly"), std::string::npos);
}

TEST_F(DBGridStagedItems, DamagedItemsAreRefusedWithAClearError) {
    std::string third = BookmarkOf(3);
    auto row = [&](TWriter& w) {
        w.WriteString("DataRow");
        w.WriteString(third);
    };
    struct Case {
        const char* name;
        Writes cell;
        const char* message;
    } cases[] = {
        {"unknown property",
         [](TWriter& w) {
             w.WriteString("Cell.Bogus");
             w.WriteInteger(1);
         },
         "unknown property \"Cell.Bogus\""},
        {"no such value",
         [](TWriter& w) {
             w.WriteString("Cell.WordWrap");
             w.WriteIdent("wwSometimes");
         },
         "\"wwSometimes\" is no value of WordWrap"},
        {"column 0",
         [](TWriter& w) {
             w.WriteString("DataCol");
             w.WriteInteger(0);
         },
         "cell column 0 out of range"},
        {"id past the last",
         [](TWriter& w) {
             w.WriteString("Prop99");
             w.WriteInteger(1);
         },
         "property id 99 out of range"},
        {"font far too tall",
         [](TWriter& w) {
             w.WriteString("Cell.Font.Height");
             w.WriteInteger(5000);
         },
         "font height 5000"},
    };
    for (const Case& c : cases) {
        std::string file = HandMade(c.cell, row);
        try {
            Load(*other, file);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message.find(c.message), std::string::npos) << c.name << ": " << e.Message;
        }
        EXPECT_FALSE(other->IsReading()) << c.name;
        // A truncated file is refused too.
        EXPECT_THROW(Load(*other, file.substr(0, file.size() / 2)), EReadError) << c.name;
    }
}

TEST_F(DBGridStagedItems, AnItemTheGridRefusesIsReportedOnceWhenApplied) {
    std::string third = BookmarkOf(3);
    std::string file = HandMade(
        [&](TWriter& w) {
            w.WriteString("DataCol");
            w.WriteInteger(40);  // the table has three columns
            w.WriteString("Cell.Color");
            w.WriteInteger(Integer(clRed));
            w.WriteString("DataRow");
            w.WriteString(third);
        },
        [&](TWriter& w) {
            w.WriteString("Row.Color");
            w.WriteInteger(Integer(clBlue));
            w.WriteString("DataRow");
            w.WriteString(third);
        });
    Load(*other, file);
    try {
        other->SetDataSource(source);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("Column index 40 out of range"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(other->ApplyingStreamedItems());
    EXPECT_FALSE(other->HasStreamedItems());
    EXPECT_EQ(other->GetRowColor(Variant(third)), clBlue);
}

TEST_F(DBGridStagedItems, StoresFindAndRemoveByKeyInKeyOrder) {
    std::string second = BookmarkOf(2), third = BookmarkOf(3);
    grid->SetCellColor(2, Variant(third), clRed);
    grid->SetCellColor(1, Variant(third), clGreen);
    grid->SetCellColor(1, Variant(second), clBlue);
    TgrDBCellPropSet& cells = grid->RecordCellProps();
    auto* found = dynamic_cast<TgrDBCellElement*>(cells.FindElement(DBCellKey(2, Variant(third))));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Color, clRed);
    EXPECT_EQ(cells.FindElement(DBCellKey(3, Variant(third))), nullptr);
    std::vector<TgrDBCellElement*> order = cells.Records();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->DataCol, 1);
    EXPECT_EQ(order[0]->DataRow.AsString(), second);
    EXPECT_EQ(order[2]->DataCol, 2);

    cells.RemoveKey(DBCellKey(1, Variant(third)));
    cells.RemoveKey(DBCellKey(3, Variant(third)));  // absent: nothing
    EXPECT_EQ(cells.Count(), 2);
    EXPECT_EQ(grid->GetCellColor(1, Variant(third)), grColorNotSet);
    EXPECT_EQ(grid->GetCellColor(2, Variant(third)), clRed);
}

TEST_F(DBGridStagedItems, TheRecordNotPostedYetLosesItsPropertiesAndNoOtherDoes) {
    std::string second = BookmarkOf(2);
    grid->SetRowColor(EmptyDataRow(), clRed);
    grid->SetCellColor(1, EmptyDataRow(), clRed);
    grid->SetCellColor(3, EmptyDataRow(), clRed);
    grid->SetCellColor(3, Variant(second), clBlue);
    grid->ResetNewRecordProperties();
    EXPECT_EQ(grid->GetRowColor(EmptyDataRow()), grColorNotSet);
    EXPECT_EQ(grid->GetCellColor(1, EmptyDataRow()), grColorNotSet);
    EXPECT_EQ(grid->GetCellColor(3, EmptyDataRow()), grColorNotSet);
    EXPECT_EQ(grid->GetCellColor(3, Variant(second)), clBlue);
    EXPECT_EQ(grid->RecordCellProps().Count(), 1);
    EXPECT_EQ(grid->RecordRowProps().Count(), 0);
    // The next new record's cells go the same way (the grid keeps count of
    // the cells kept for the empty bookmark as they come and go).
    grid->SetCellColor(2, EmptyDataRow(), clGreen);
    grid->ResetNewRecordProperties();
    EXPECT_EQ(grid->GetCellColor(2, EmptyDataRow()), grColorNotSet);
    EXPECT_EQ(grid->RecordCellProps().Count(), 1);
}

}  // namespace
