/*
 * Tests how the database grid turns dataset fields into adapter objects and columns. The tests
 * cover which adapter class each field type receives, how adapters read and write values
 * (check-box states, date-time, memo text), and how the field list finds adapters by name and by
 * field. They also cover how columns show their field's attributes until those are set on the
 * column itself. Most tests change the fixture table's field definitions while it is closed,
 * reopen and fill it, then bind the grid so its field list and columns reflect the open dataset.
 * Columns in the customised state keep what was set on them across a close and reopen of the
 * table.
 */
#include "dbgrid/tests/DBGridTestSupport.h"

#include "dbgrid/DBGridCols.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/StdFields.h"

#include <functional>
#include <typeinfo>

namespace {

using DBGridFields = DBGridFixture;

TEST_F(DBGridFields, AdaptersReadAndWriteByFieldKind) {
    // A separate memory table on the fixture's form; its adapters come straight from the grid's
    // field list, without binding the grid to this table.
    TqmtMemTable t(form);
    t.FieldDefs().Add("Paid", ftBoolean);
    t.FieldDefs().Add("When", ftDateTime);
    t.FieldDefs().Add("Cost", ftCurrency);
    t.FieldDefs().Add("Note", ftMemo);
    t.Open();
    // Append puts the table in insert state so the fields can be written; the Cancel at the end
    // drops this record again.
    t.Append();
    // The date part and the time part are added into one value, which the date-time adapter must
    // return unchanged.
    TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(6, 0, 0, 0);
    t.FieldByName("When")->SetAsDateTime(when);
    t.FieldByName("Cost")->SetAsFloat(12.5);
    TgrFieldList& list = grid->FieldList();
    auto paid = list.CreateAdapter(t.FieldByName("Paid"));
    auto at = list.CreateAdapter(t.FieldByName("When"));
    auto note = list.CreateAdapter(t.FieldByName("Note"));
    EXPECT_EQ(paid->DefaultControlType(), ctCheck);
    EXPECT_TRUE(note->IsMemo());
    // The date-time value, not another field's or the currency value.
    EXPECT_DOUBLE_EQ(at->GetAsDateTime(), when);
    // Check-box states: 2 (grayed) is no value.
    struct Case {
        Variant written;
        int read;
        bool null;
    } cases[] = {{Variant(1), 1, false}, {Variant(0), 0, false}, {Variant(2), 2, true}, {Variant::NullValue(), 2, true}};
    for (const Case& c : cases) {
        paid->SetAsVariant(c.written);
        // The expected read value is streamed only to tell the failing case apart.
        EXPECT_EQ(t.FieldByName("Paid")->IsNull(), c.null) << c.read;
        EXPECT_EQ(paid->GetAsVariant().AsInteger(), c.read);
    }
    // The memo's edit text must come back with its CR LF line break unchanged.
    note->SetEditText("line one\r\nline two");
    EXPECT_EQ(note->GetEditText(), "line one\r\nline two");
    t.Cancel();
}

TEST_F(DBGridFields, EachFieldClassGetsItsAdapterClass) {
    struct Case {
        TFieldType type;
        // std::type_info cannot be copied, so each case holds a reference to the object typeid
        // returns.
        const std::type_info& adapter;
    } cases[] = {
        {ftString, typeid(TgrDBStringField)},   {ftInteger, typeid(TgrDBIntegerField)},
        // Derived field classes take their ancestor's adapter.
        {ftSmallint, typeid(TgrDBIntegerField)}, {ftWord, typeid(TgrDBIntegerField)},
        {ftAutoInc, typeid(TgrDBIntegerField)},  {ftFloat, typeid(TgrDBFloatField)},
        {ftCurrency, typeid(TgrDBFloatField)},   {ftBCD, typeid(TgrDBBCDField)},
        {ftBoolean, typeid(TgrDBBooleanField)},  {ftDateTime, typeid(TgrDBDateTimeField)},
        {ftDate, typeid(TgrDBDateTimeField)},    {ftTime, typeid(TgrDBDateTimeField)},
        {ftBytes, typeid(TgrDBBinaryField)},     {ftVarBytes, typeid(TgrDBBinaryField)},
        {ftMemo, typeid(TgrDBMemoField)},        {ftFmtMemo, typeid(TgrDBMemoField)},
        {ftGraphic, typeid(TgrDBGraphicField)},  {ftBlob, typeid(TgrDBBlobField)},
        {ftLargeint, typeid(TgrDBField)},
    };
    for (const Case& c : cases) {
        // With a null owner the field stands alone and the unique_ptr frees it; the assertion
        // stops the loop if a field type has no field class.
        std::unique_ptr<TField> field(CreateFieldOfType(c.type, nullptr));
        ASSERT_TRUE(field) << FieldTypeName(c.type);
        auto adapter = grid->FieldList().CreateAdapter(field.get());
        // typeid on the dereferenced adapter yields its dynamic class, so only an exact class
        // match passes; ftLargeint must fall back to the base TgrDBField.
        EXPECT_EQ(typeid(*adapter), c.adapter) << FieldTypeName(c.type);
    }
}

TEST_F(DBGridFields, TheFieldListHoldsOneAdapterPerFieldAndColumnsPointAtThem) {
    // The table is closed so a field definition can be added; IDNo becomes the fourth field, item
    // 3 of the list.
    table->Close();
    table->FieldDefs().Add("IDNo", ftInteger);
    table->Open();
    Fill(2);
    table->FieldByName("Score")->SetVisible(false);
    Bind();
    TgrFieldList& list = grid->FieldList();
    // The list holds one adapter for every field, including the one whose field is not visible.
    ASSERT_EQ(list.Count(), table->FieldCount());
    // FindByName ignores case: "IDNO" finds the adapter of "IDNo", and an unknown name gives null.
    EXPECT_EQ(list.FindByName("IDNO"), list.Items(3));
    EXPECT_EQ(list.FindByName("Missing"), nullptr);
    // List items count from 0 while grid columns count from 1: Name is list item 1 but grid column
    // 2 (see FieldAdapter(2) below).
    EXPECT_EQ(list.IndexOfField(table->FieldByName("Name")), 1);
    // A field that is not visible gets a hidden column in its place.
    EXPECT_EQ(grid->Cols(), 4);
    ASSERT_NE(list.Items(2)->Col(), nullptr);
    EXPECT_EQ(list.Items(2)->Col()->GetDataCol(), 3);
    EXPECT_FALSE(list.Items(2)->Col()->Visible());
    auto* name = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Name")));
    EXPECT_EQ(list.Items(1)->Col(), name);
    EXPECT_EQ(grid->FieldAdapter(2), list.Items(1));
    // Check boxes over integer and Boolean fields keep the field's values.
    EXPECT_FALSE(dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("ID")))->UsesCheckBoxValues());
    EXPECT_TRUE(name->UsesCheckBoxValues());
    // A read-only field refuses writes from the grid.
    EXPECT_TRUE(list.Items(1)->CanModify());
    // CanModify reads the field's read-only flag when called, so a change made after binding shows
    // at once.
    table->FieldByName("Name")->SetReadOnly(true);
    EXPECT_FALSE(list.Items(1)->CanModify());

    // Two columns may show one field; unbound, both let go of its adapter
    // before it is freed.
    grid->SetFieldState(fsCustomized);
    auto* third = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant(3)));
    // Column 3 (Score's) now names Name, so two columns share one field and, after the reopen, one
    // adapter.
    third->SetFieldName("Name");
    table->Close();
    table->Open();
    // The column is looked up again after the reopen rather than reusing the earlier pointer.
    name = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant(2)));
    ASSERT_NE(name->Adapter(), nullptr);
    EXPECT_EQ(third->Adapter(), name->Adapter());
    // Unbinding empties the list and clears the adapter pointer of both columns that shared it.
    grid->SetDataSource(nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(name->Adapter(), nullptr);
    EXPECT_EQ(third->Adapter(), nullptr);
    // A closed dataset with only its own fields gets no adapters.
    table->Close();
    Bind();
    // Rebuilding on a closed dataset still yields no adapters.
    list.Rebuild();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(DBGridFields, AMemoCellShowsTheFieldsOwnTextHandler) {
    table->Close();
    table->FieldDefs().Add("Note", ftMemo);
    table->Open();
    Fill(1);
    table->Edit();
    table->FieldByName("Note")->SetAsString("first line");
    table->Post();
    // The handler's flag tells display text from edit text; the two prefixes show which path each
    // grid call takes.
    table->FieldByName("Note")->OnGetText = [](TField* f, std::string& text, bool display) {
        text = (display ? "shown: " : "edit: ") + f->AsString();
    };
    Bind();
    // Column 4, row 1 is the Note field's cell; the grid shows the display text.
    EXPECT_EQ(grid->GetCellValue(4, 1).AsString(), "shown: first line");
    EXPECT_EQ(grid->FieldAdapter(4)->GetEditText(), "edit: first line");
    // With the handler cleared, the adapter's display text is the field's plain string.
    table->FieldByName("Note")->OnGetText = nullptr;
    EXPECT_EQ(grid->FieldAdapter(4)->GetDisplayText(), "first line");
}

TEST_F(DBGridFields, ColumnsShowTheirFieldsAttributesUntilTheyAreSetOnTheColumn) {
    table->Close();
    table->FieldDefs().Add("Paid", ftBoolean);
    table->Open();
    Fill(2);
    // Field attributes are set before binding; the columns must report them without anything being
    // set on the columns.
    table->FieldByName("ID")->SetReadOnly(true);
    table->FieldByName("Paid")->SetRequired(true);
    Bind();
    auto* id = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("ID")));
    auto* name = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Name")));
    auto* score = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Score")));
    auto* paid = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Paid")));
    ASSERT_TRUE(id && name && score && paid);
    EXPECT_TRUE(id->GetReadOnly());
    EXPECT_FALSE(name->GetReadOnly());
    EXPECT_EQ(score->GetHorzAlignment(), htaRight);
    EXPECT_EQ(name->GetHorzAlignment(), htaLeft);
    // Name reports a maximum length of 20, Score 0.
    EXPECT_EQ(name->MaxLength(), 20);
    EXPECT_EQ(score->MaxLength(), 0);
    EXPECT_EQ(paid->ControlType(), ctCheck);
    // A required Boolean field does not allow the grayed state.
    EXPECT_FALSE(paid->GetAllowGrayed());
    EXPECT_EQ(name->Width(), name->DefaultWidth());

    // What the program or the user set stays when the (customised) columns
    // are bound again; the rest follows the field.
    grid->SetFieldState(fsCustomized);
    name->SetWidth(150);
    score->SetHorzAlignment(htaCenter);
    name->SetMaxLength(5);
    table->Close();
    table->Open();
    name = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Name")));
    score = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Score")));
    EXPECT_EQ(name->Width(), 150);
    EXPECT_EQ(name->MaxLength(), 5);
    EXPECT_EQ(score->GetHorzAlignment(), htaCenter);
    // AssignedValues is a bit mask of the attributes set on the column: width and maximum length
    // for Name, alignment only for Score.
    EXPECT_EQ(name->AssignedValues(), TgrDBCol::avWidth | TgrDBCol::avMaxLength);
    EXPECT_EQ(score->AssignedValues(), TgrDBCol::avAlignment);
    EXPECT_FALSE(name->IsDefault());

    // Resetting an attribute lets the field speak for it again.
    paid = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Paid")));
    table->FieldByName("Paid")->SetRequired(true);
    paid->SetAllowGrayed(true);
    name->SetVisible(false);
    // One call resets these attributes on all columns, including Paid's AllowGrayed, as the checks
    // below show.
    grid->ResetColProperties({gpWidth, gpMaxLength, gpVisible, gpAlignment, gpUnused});
    EXPECT_EQ(name->Width(), name->DefaultWidth());
    EXPECT_EQ(name->MaxLength(), 20);
    EXPECT_TRUE(name->Visible());
    EXPECT_EQ(score->GetHorzAlignment(), htaRight);
    EXPECT_FALSE(paid->GetAllowGrayed());
    // After the reset no column has any attribute marked as assigned.
    EXPECT_EQ(name->AssignedValues() | score->AssignedValues() | paid->AssignedValues(), 0);
}

TEST_F(DBGridFields, AColumnGivenAnotherFieldNameShowsThatFieldAtOnce) {
    Fill(2);
    // Whether a column keeps a name its dataset lacks depends on whether
    // the columns follow the fields.
    struct Case {
        TgrFieldState state;
        const char* kept;
    } cases[] = {{fsCustomized, "Missing"}, {fsDefault, ""}};
    for (const Case& c : cases) {
        // Each case starts from a fresh default binding so that column 1 shows ID, then switches
        // to the state under test.
        grid->SetDataSource(nullptr);
        grid->SetFieldState(fsDefault);
        Bind();
        grid->SetFieldState(c.state);
        auto* col = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant(1)));
        ASSERT_EQ(grid->FieldOfCol(1), table->FieldByName("ID"));
        // Repainting first clears the invalid region, so HasInvalidRegion later proves the rename
        // asked for a repaint.
        grid->Repaint();
        // The lower-case name finds Name, and the column stores the field's own spelling.
        col->SetFieldName("name");
        EXPECT_EQ(grid->FieldOfCol(1), table->FieldByName("Name")) << c.state;
        EXPECT_EQ(col->FieldName(), "Name") << c.state;
        EXPECT_EQ(grid->GetCellValue(1, 1).AsString(), "N1") << c.state;
        EXPECT_EQ(col->GetHeading(), "Name") << c.state;
        // Heading, cell value and maximum length all switch to the new field at once.
        EXPECT_EQ(col->MaxLength(), 20) << c.state;
        EXPECT_TRUE(grid->HasInvalidRegion()) << c.state;
        col->SetFieldName("Missing");
        EXPECT_EQ(grid->FieldOfCol(1), nullptr) << c.state;
        EXPECT_EQ(col->FieldName(), c.kept) << c.state;
    }
    // A name that finds its field again binds the column again.
    grid->SetFieldState(fsCustomized);
    // SetFieldName is called on the base column type, without a cast.
    grid->GetCol(Variant(1))->SetFieldName("Score");
    EXPECT_EQ(grid->GetCellValue(1, 2).AsString(), "98");
}

TEST_F(DBGridFields, AColumnsAlignmentSetOverItsFieldsIsRepainted) {
    Fill(2);
    Bind();
    auto* score = dynamic_cast<TgrDBCol*>(grid->GetCol(Variant("Score")));
    ASSERT_EQ(score->GetHorzAlignment(), htaRight);
    // The column's own values equal what it held while the field spoke:
    // only what is shown changes.
    struct Case {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"legacy alignment", [&] { score->SetAlignment(taLeftJustify); }},
        {"horizontal alignment", [&] { score->SetHorzAlignment(htaDefault); }},
    };
    for (const Case& c : cases) {
        // Each case starts with the alignment reset so the column follows its field again
        // (htaRight).
        grid->ResetColProperties({gpAlignment});
        ASSERT_EQ(score->GetHorzAlignment(), htaRight) << c.name;
        // Repainting before the change means any invalid region afterwards comes from the setter
        // alone.
        grid->Repaint();
        c.set();
        EXPECT_NE(score->GetHorzAlignment(), htaRight) << c.name;
        EXPECT_TRUE(grid->HasInvalidRegion()) << c.name;
    }
}

TEST_F(DBGridFields, TheFieldListFindsNamesRegardlessOfCaseBeyondAscii) {
    table->Close();
    table->FieldDefs().Add("Größe", ftInteger);
    table->Open();
    Bind();
    // The lookup must match Ö with ö, beyond ASCII case folding; ß is the same in both spellings.
    EXPECT_EQ(grid->FieldList().FindByName("GRÖßE"), grid->FieldList().Items(3));
}

TEST_F(DBGridFields, DialogGridColoursItsHeadingWhileFocused) {
    TodcDBGrid odc(form);
    // The heading colour is clBtnFace at rest, changes on DoEnter and returns on DoExit.
    EXPECT_EQ(odc.HeadingColor(), clBtnFace);
    odc.DoEnter();
    EXPECT_EQ(odc.HeadingColor(), TodcDBGrid::FocusedHeadingColor);
    odc.DoExit();
    EXPECT_EQ(odc.HeadingColor(), clBtnFace);
}

TEST_F(DBGridFields, AValueGivenToTheCurrentCellIsPostedWhenTheRowIsLeft) {
    Fill(2);
    Bind();
    // Moving and then changing the current cell makes column 2 (Name) of row 1 current.
    grid->MoveCurrentCell(2, 1, false, true);
    grid->ChangeCurrentCell(2, 1);
    ASSERT_TRUE(grid->CurrentCell()->SetValue(Variant("Zed"), true, false));
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_TRUE(grid->IsCellEditPending());
    // Selecting a cell in row 2 leaves row 1; the value must then be in the record read after
    // First.
    ASSERT_TRUE(grid->CanSelectCell(2, 2));
    table->First();
    EXPECT_EQ(table->FieldByName("Name")->AsString(), "Zed");
}

}  // namespace
