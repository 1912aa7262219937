// Data rows and the fields that read them.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/Filer.h"
#include "reportproject/VzDataField.h"
#include "reportproject/tests/RowBuilder.h"

namespace {

// A data view stand-in presenting one row.
class TestView : public TVizeContainerComponent, public IVizeRowSource {
public:
    // Built without an owner, so the stack object in each test decides its lifetime; Row and Empty
    // are public so a test can rewrite them between checks.
    TestView() : TVizeContainerComponent(nullptr) {}
    // Every field parented to this view reads its value from this one row, so writing a new Row
    // changes what all of them answer.
    TVizeDataRow* PresentedRow() override { return &Row; }
    // When Empty is set, fields report null whatever Row holds, as the null test below checks.
    bool IsEmptyView() override { return Empty; }
    TVizeDataRow Row;
    bool Empty = false;
};

// Passes the view as both owner and parent, then sets the column the field reads; the test never
// deletes the returned pointer.
template <class F>
F* AddTestField(TestView& view, int index) {
    auto* f = new F(&view);
    f->SetParent(&view);
    f->SetDataIndex(index);
    return f;
}

}  // namespace

TEST(DataRow, OffsetsTextsAndDamagedBuffers) {
    TVizeDataRow row;
    // A fresh row has no buffer, so a value lookup answers null and reading a null text pointer
    // yields an empty string.
    EXPECT_EQ(row.ValuePtr(0), nullptr);
    EXPECT_EQ(row.ReadText(nullptr), "");
    // Three columns: column 0 gets both an integer value and the text seven, column 1 is null, and
    // column 2 holds the three bytes abc as a blob.
    RowBuilder(3).Int(0, 7).Null(1).Text(0, "seven").Blob(2, "abc").Into(row);
    ASSERT_NE(row.ValuePtr(0), nullptr);
    // A null column has neither a value pointer nor a text pointer.
    EXPECT_EQ(row.ValuePtr(1), nullptr);
    EXPECT_EQ(row.TextPtr(1), nullptr);
    EXPECT_EQ(row.ReadText(row.TextPtr(0)), "seven");
    Integer n;
    // BlobData returns the blob start and writes its byte count into n, which is 3 here.
    const Byte* b = row.BlobData(2, n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), size_t(n)), "abc");
    EXPECT_EQ(row.ValuePtr(5), nullptr);  // beyond the offset table

    TVizeDataRow other;
    // MoveTo hands the buffer over: the source is left with size 0 and the target reads the same
    // texts.
    row.MoveTo(other);
    EXPECT_EQ(row.Size(), 0);
    EXPECT_EQ(other.ReadText(other.TextPtr(0)), "seven");

    // Offsets and lengths pointing past the end read as null or are cut.
    TVizeDataRow bad;
    // Four little-endian 32-bit words plus five text bytes make 21 bytes; the words 1000 and 99
    // are both larger than the buffer, so reads through them must be refused or cut short.
    std::string buf = RowBuilder::Le32(1000) + RowBuilder::Le32(16) + RowBuilder::Le32(1) +
                      RowBuilder::Le32(99) + "short";
    // SetSize has to come before the memcpy so that Data() has room for all 21 bytes.
    bad.SetSize(int(buf.size()));
    std::memcpy(bad.Data(), buf.data(), buf.size());
    EXPECT_EQ(bad.ValuePtr(0), nullptr);
    EXPECT_EQ(bad.ReadText(bad.TextPtr(0)), "");
}

TEST(DataField, TypedValuesAndTexts) {
    TestView view;
    // Twelve columns, one per field created below; column 11 carries a false value together with
    // the row text no.
    RowBuilder(12)
        .Int(0, -42)
        .Int64v(1, (Int64(1) << 40) + 5)
        .Ext(2, 2.7)
        .Int64v(3, 39999)  // 3.9999 as currency
        .Dbl(4, 45000.75)
        .Bool(5, true)
        .Str(6, "value text")
        .Blob(7, "")
        .Blob(8, "")
        .Ext(9, -2.7)
        .Int(10, 1234567)
        .Bool(11, false)
        .Text(11, "no")
        .Into(view.Row);
    // Each field reads the column whose index matches its place in the row built above.
    auto* i = AddTestField<TVizeIntegerField>(view, 0);
    auto* i64 = AddTestField<TVizeInt64Field>(view, 1);
    auto* f = AddTestField<TVizeFloatField>(view, 2);
    auto* c = AddTestField<TVizeCurrencyField>(view, 3);
    auto* dt = AddTestField<TVizeDateTimeField>(view, 4);
    auto* bo = AddTestField<TVizeBooleanField>(view, 5);
    auto* s = AddTestField<TVizeStringField>(view, 6);
    auto* memo = AddTestField<TVizeMemoField>(view, 7);
    auto* g = AddTestField<TVizeGraphicField>(view, 8);
    auto* fneg = AddTestField<TVizeFloatField>(view, 9);
    auto* ifmt = AddTestField<TVizeIntegerField>(view, 10);
    auto* bo2 = AddTestField<TVizeBooleanField>(view, 11);

    EXPECT_EQ(i->AsInteger(), -42);
    EXPECT_EQ(i->AsString(), "-42");
    EXPECT_EQ(i->AsCurrency(), Currency(-42));
    EXPECT_EQ(i64->AsInt64(), (Int64(1) << 40) + 5);
    // The stored value is 2^40 + 5; keeping only the low 32 bits leaves 5.
    EXPECT_EQ(i64->AsInteger(), 5);  // low 32 bits
    // Float to integer conversion truncates toward zero: 2.7 gives 2 and -2.7 gives -2, not -3.
    EXPECT_EQ(f->AsInteger(), 2);
    EXPECT_EQ(fneg->AsInteger(), -2);
    EXPECT_EQ(f->AsString(), "2.7");
    // The stored 39999 reads as 3.9999, so currency values are scaled by 10000; the integer form
    // truncates to 3.
    EXPECT_EQ(c->AsInteger(), 3);
    EXPECT_DOUBLE_EQ(c->AsFloat(), 3.9999);
    EXPECT_EQ(c->AsString(), "3.9999");
    // The stored 45000.75 splits into the whole part 45000 and the fraction 0.75, which is 18
    // hours and shows as 18:00 below.
    EXPECT_DOUBLE_EQ(dt->AsDate(), 45000);
    EXPECT_DOUBLE_EQ(dt->AsTime(), 0.75);
    EXPECT_EQ(dt->AsString(), "3/15/2023 6:00:00 PM");
    EXPECT_EQ(bo->AsString(), "True");
    // Setting TextTrue replaces the default True wording for a true value.
    bo->SetTextTrue("yes");
    EXPECT_EQ(bo->AsString(), "yes");
    EXPECT_EQ(bo2->AsString(), "no");  // empty TextFalse keeps the row text
    EXPECT_EQ(s->AsString(), "value text");
    EXPECT_EQ(memo->AsString(), "");
    // An empty graphic still shows the fixed (Graphic) placeholder, while the empty memo shows
    // nothing.
    EXPECT_EQ(g->AsString(), "(Graphic)");
    // With this format the integer is grouped by thousands and given two decimals.
    ifmt->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(ifmt->AsString(), "1,234,567.00");
    dt->SetDisplayFormat("yyyy-mm-dd hh:nn");
    EXPECT_EQ(dt->AsString(), "2023-03-15 18:00");

    // DataSize is the storage width of the type: 4 for the integer, 10 for the float, 0 for the
    // empty memo.
    EXPECT_EQ(i->DataSize(), 4);
    EXPECT_EQ(f->DataSize(), 10);
    EXPECT_EQ(memo->DataSize(), 0);
    // Even an empty memo answers a non-null blob pointer, unlike the null string field in the next
    // test.
    ASSERT_NE(memo->AsBlob(), nullptr);
}

TEST(DataField, NullValuesAnswerNullText) {
    TestView view;
    // All four columns are null, so each field falls back to its NullText.
    RowBuilder(4).Null(0).Null(1).Null(2).Null(3).Into(view.Row);
    auto* i = AddTestField<TVizeIntegerField>(view, 0);
    auto* b = AddTestField<TVizeBooleanField>(view, 1);
    auto* d = AddTestField<TVizeDateField>(view, 2);
    auto* s = AddTestField<TVizeStringField>(view, 3);
    EXPECT_TRUE(i->IsNull());
    struct Case {
        std::string text;
        Integer value;
    };
    // Each case sets a NullText and checks both the shown text and its parse: a text that is not a
    // number converts to 0, while 12 converts to 12.
    for (const Case& k : std::vector<Case>{{"0", 0}, {"abc", 0}, {"12", 12}}) {
        i->SetNullText(k.text);
        EXPECT_EQ(i->AsString(), k.text);
        EXPECT_EQ(i->AsInteger(), k.value);
    }
    b->SetTextTrue("Y");
    // A null boolean reads true only when NullText equals TextTrue exactly; lowercase y differs
    // from Y and reads false.
    b->SetNullText("Y");
    EXPECT_TRUE(b->AsBoolean());
    b->SetNullText("y");
    EXPECT_FALSE(b->AsBoolean());
    // The date field parses its NullText and returns the whole-day part 45000.
    d->SetNullText("3/15/2023 6:00:00 PM");
    EXPECT_DOUBLE_EQ(d->AsDate(), 45000);
    s->SetNullText("-");
    EXPECT_EQ(s->AsString(), "-");
    // A null string field has no blob and a data size of 0, even with a NullText set.
    EXPECT_EQ(s->AsBlob(), nullptr);
    EXPECT_EQ(s->DataSize(), 0);

    // An empty view makes every field null, whatever its row holds.
    RowBuilder(1).Int(0, 5).Into(view.Row);
    // Empty is checked ahead of the row, so the integer 5 just written is ignored.
    view.Empty = true;
    EXPECT_TRUE(i->IsNull());
    // A field outside a view is null too.
    TVizeIntegerField loose(nullptr);
    EXPECT_TRUE(loose.IsNull());
    EXPECT_EQ(loose.AsInteger(), 0);
}

TEST(DataField, FieldNamesGetBracketsAndCarryTheFullName) {
    struct Case {
        std::string name, stored;
    };
    // A name containing a space gets angle brackets; a plain identifier, or a name already in
    // brackets, is stored as given.
    for (const Case& c : std::vector<Case>{{"First Name", "<First Name>"},
                                           {"Score_2", "Score_2"},
                                           {"<a b>", "<a b>"}}) {
        TVizeStringField f(nullptr);
        f.SetFieldName(c.name);
        EXPECT_EQ(f.FieldName(), c.stored);
    }
    TVizeStringField f(nullptr);
    // While FullName equals the old field name, renaming the field carries FullName along with it.
    f.SetFieldName("Old Name");
    f.SetFullName("Old Name");
    f.SetFieldName("New Name");
    EXPECT_EQ(f.FullName(), "New Name");
    // Once FullName differs from the field name, later renames leave it alone.
    f.SetFullName("Custom");
    f.SetFieldName("Third");
    EXPECT_EQ(f.FullName(), "Custom");
}

TEST(DataField, ClassesRegisterWithTheirModule) {
    // Initialization fills the registration list; running the procedures of group VZCL registers
    // the field classes under their module name.
    InitializeVzDataField();
    for (const auto& r : RegistrationList())
        if (r.Group == "VZCL") r.Procedure();
    EXPECT_EQ(ModuleOfClass("TVizeGraphicField"), "VzData");
    EXPECT_EQ(ModuleOfClass("TVizeStringField"), "VzData");
    // The BCD field class derives from the currency field and can be built from its class
    // reference alone.
    TVizeClassRef cls = TVizeBCDField::StaticClass();
    EXPECT_TRUE(cls->InheritsFrom(TVizeCurrencyField::StaticClass()));
    std::unique_ptr<TPersistent> made(cls->Construct(nullptr));
    auto* bcd = dynamic_cast<TVizeBCDField*>(made.get());
    ASSERT_NE(bcd, nullptr);
    // A BCD field made this way starts with type dtBCD and size 10.
    EXPECT_EQ(bcd->DataType(), dtBCD);
    EXPECT_EQ(bcd->Size(), 10);
}
