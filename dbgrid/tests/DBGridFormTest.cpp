/*
 * Tests how the database grid is written to and read from a form stream. The tests cover what is
 * stored for bound, unbound and customised grids, and when counts and column properties are
 * written against an ancestor grid. They also cover how colours keyed by bookmark survive, and how
 * Assign and CopyGridProperties move settings between grids. The fixture fills three records,
 * binds the main grid and adds a second grid. Saved and Load turn a grid into a byte string and
 * back through a memory stream, so tests can search the stored bytes for property names.
 */
#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/DBGridCols.h"
#include "grid/GridForm.h"
#include "platform/core/Streams.h"
#include "platform/data/DataSet.h"

namespace {

class DBGridForm : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        // Records are added before binding so the grid opens with rows to show.
        Fill(3);
        Bind();
        other = AddSecondGrid();
    }
    std::string Saved(TgrBaseGrid& g, TgrBaseGrid* ancestor = nullptr) {
        TMemoryStream s;
        SaveGridToFormStream(g, s, ancestor);
        // The buffer is sized to the whole stream; ReadBuffer is skipped for an empty stream.
        std::string bytes(std::size_t(s.Size()), '\0');
        s.Seek(0, soBeginning);
        if (!bytes.empty()) s.ReadBuffer(bytes.data(), Integer(bytes.size()));
        return bytes;
    }
    void Load(TgrBaseGrid& g, const std::string& bytes) {
        TMemoryStream s;
        if (!bytes.empty()) s.WriteBuffer(bytes.data(), Integer(bytes.size()));
        // The stream is rewound after writing so loading reads from the start.
        s.Seek(0, soBeginning);
        LoadGridFromFormStream(g, s);
    }
    TLogDBGrid* other = nullptr;
};

TEST_F(DBGridForm, RecordPropertiesTravelByBookmarkAndWaitForTheDataset) {
    // Colours are keyed by the records' bookmarks, not by row numbers.
    std::string second = BookmarkOf(2), third = BookmarkOf(3);
    grid->SetCellColor(2, Variant(second), clRed);
    grid->SetRowColor(Variant(third), clBlue);
    std::string file = Saved(*grid);
    // Read into an unbound grid: the properties wait for the dataset.
    Load(*other, file);
    EXPECT_FALSE(other->DataBound());
    other->SetDataSource(source);
    ASSERT_TRUE(other->DataActive());
    EXPECT_EQ(other->GetCellColor(2, Variant(second)), clRed);
    EXPECT_EQ(other->GetRowColor(Variant(third)), clBlue);
    // The row colour of the third record is not reported as a cell colour.
    EXPECT_EQ(other->GetCellColor(2, Variant(third)), grColorNotSet);
}

TEST_F(DBGridForm, FileOfAnUnboundGridUnbindsAndCountsAreWrittenOnlyAgainstAnAncestor) {
    // The second grid is still unbound here, so its file must unbind the grid it is loaded into.
    std::string unbound = Saved(*other);
    Load(*grid, unbound);
    EXPECT_FALSE(grid->DataBound());

    Bind();
    grid->SetFieldState(fsCustomized);
    // ColPropCount is written only when an ancestor is given; the unbound second grid serves as
    // that ancestor.
    EXPECT_EQ(Saved(*grid).find("ColPropCount"), std::string::npos);
    EXPECT_NE(Saved(*grid, other).find("ColPropCount"), std::string::npos);
}

TEST_F(DBGridForm, BoundGridsKeepTheirCountsOutAndWriteTheirOwnProperties) {
    // Both are set away from their defaults so they are written and can be checked after loading.
    grid->SetExactRowCount(false);
    grid->SetAutoInsert(false);
    std::string bound = Saved(*grid);
    // The literal is split so the hex escape ends before the name; in one literal, "\x04Cols"
    // would read C as a hex digit.
    EXPECT_EQ(bound.find("\x04" "Rows"), std::string::npos);
    EXPECT_EQ(bound.find("\x04" "Cols"), std::string::npos);
    EXPECT_NE(bound.find("ExactRowCount"), std::string::npos);
    Load(*other, bound);
    EXPECT_FALSE(other->ExactRowCount());
    EXPECT_FALSE(other->AutoInsert());
    EXPECT_EQ(other->DatasetType(), grid->DatasetType());
    // Customised columns are stored; an unbound grid stores both counts.
    grid->SetFieldState(fsCustomized);
    // Once customised, the bound grid writes its column count.
    EXPECT_NE(Saved(*grid).find("\x04" "Cols"), std::string::npos);
    std::string unbound = Saved(*other);
    EXPECT_NE(unbound.find("\x04" "Rows"), std::string::npos);
    EXPECT_NE(unbound.find("\x04" "Cols"), std::string::npos);
}

// Against an ancestor a bound grid stores its columns only when they are
// customised, and then always when the ancestor's columns are of the other
// kind (they would be taken for field columns, or lost).
TEST_F(DBGridForm, ColumnsAgainstAnAncestorAreStoredOnlyWhenCustomised) {
    // Both grids are bound to the same source, so the ancestor also has columns from fields.
    other->SetDataSource(source);
    grid->GetCol(Variant("Name"))->SetWidth(150);
    auto colsStored = [&] { return Saved(*grid, other).find("ColProperties") != std::string::npos; };
    EXPECT_FALSE(colsStored()) << "columns from fields";
    other->GetCol(Variant("Name"))->SetWidth(150);
    grid->SetFieldState(fsCustomized);
    EXPECT_TRUE(colsStored()) << "customised against field columns";
    other->SetFieldState(fsCustomized);
    EXPECT_FALSE(colsStored()) << "customised like the ancestor";
    grid->GetCol(Variant("Name"))->SetWidth(160);
    EXPECT_TRUE(colsStored()) << "customised unlike the ancestor";
}

TEST_F(DBGridForm, ColumnsKeepWhichAttributesWereSetOnThem) {
    grid->SetFieldState(fsCustomized);
    auto* name = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Name")));
    ASSERT_TRUE(name);
    name->SetWidth(150);
    std::string bytes = Saved(*grid);
    EXPECT_NE(bytes.find("AssignedValues"), std::string::npos);
    // The second grid is bound before loading so the loaded columns find their fields.
    other->SetDataSource(source);
    Load(*other, bytes);
    auto* loadedName = dynamic_cast<TgrDBCol*>(other->GetCol(Variant("Name")));
    auto* loadedScore = dynamic_cast<TgrDBCol*>(other->GetCol(Variant("Score")));
    ASSERT_TRUE(loadedName && loadedScore);
    EXPECT_EQ(loadedName->Width(), 150);
    EXPECT_EQ(loadedName->AssignedValues(), TgrDBCol::avWidth);
    // The alignment written for Score was its field's: it still follows it.
    EXPECT_EQ(loadedScore->AssignedValues(), 0);
    // A Score column with no assigned alignment takes its field's new alignment at once.
    table->FieldByName("Score")->SetAlignment(taCenter);
    EXPECT_EQ(loadedScore->GetHorzAlignment(), htaCenter);
}

TEST_F(DBGridForm, CopyingTakesTheDataSourceUnlessExcluded) {
    // The form owns the second data source.
    auto* second = new TDataSource(form);
    other->SetDataSource(second);
    // The exclusion keeps DataSource with or without the trailing semicolon and whatever its case;
    // an empty list copies it.
    other->CopyGridProperties(grid, "DataSource;");
    EXPECT_EQ(other->DataSource(), second);
    other->CopyGridProperties(grid, "Datasource");
    EXPECT_EQ(other->DataSource(), second);
    other->CopyGridProperties(grid, "");
    EXPECT_EQ(other->DataSource(), source);
}

TEST_F(DBGridForm, AssignedColumnsShowTheFieldsTheirNamesSay) {
    // Designer columns in another order than the source grid's.
    grid->SetFieldState(fsCustomized);
    other->SetFieldState(fsCustomized);
    other->SetCols(3);
    const char* reversed[] = {"Score", "Name", "ID"};
    // Columns 1 to 3 name Score, Name and ID, the reverse of the source grid.
    for (Integer c = 1; c <= 3; ++c) other->GetCol(Variant(c))->SetFieldName(reversed[c - 1]);
    other->SetDataSource(source);
    ASSERT_EQ(other->FieldOfCol(1), table->FieldByName("Score"));
    dynamic_cast<TgrDBCol*>(grid->GetCol(Variant(2)))->SetWidth(150);
    // Assign copies field names column by column from the source grid; the designer's order is not
    // kept.
    other->Assign(grid);
    for (Integer c = 1; c <= 3; ++c) {
        EXPECT_EQ(other->GetCol(Variant(c))->FieldName(), grid->GetCol(Variant(c))->FieldName()) << c;
        EXPECT_EQ(other->FieldOfCol(c), grid->FieldOfCol(c)) << c;
        EXPECT_EQ(other->GetCellValue(c, 1).AsString(), grid->GetCellValue(c, 1).AsString()) << c;
    }
    // What was set on the source column stays; the rest follows the field.
    auto* name = dynamic_cast<TgrDBCol*>(other->GetCol(Variant(2)));
    EXPECT_EQ(name->Width(), 150);
    EXPECT_EQ(name->AssignedValues(), TgrDBCol::avWidth);
    // The maximum length was not assigned on the source, so it still follows the field.
    EXPECT_EQ(name->MaxLength(), 20);
}

TEST_F(DBGridForm, AssignCopiesRecordPropertiesAndRefusesOtherSources) {
    std::string first = BookmarkOf(1);
    grid->SetCellColor(1, Variant(first), clLime);
    other->SetDataSource(source);
    other->Assign(grid);
    EXPECT_EQ(other->GetCellColor(1, Variant(first)), clLime);
    // The grid's name appears in the error message.
    grid->SetName("dbgData");
    try {
        grid->Assign(table);
        FAIL() << "no error";
    } catch (const EInvalidGridOperation& e) {
        // The message names the grid, then the source's class and the target's class.
        EXPECT_EQ(std::string(e.what()), "dbgData: Cannot assign TqmtMemTable to TLogDBGrid");
    }
}

}  // namespace
