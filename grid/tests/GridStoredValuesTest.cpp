// Values the real grid class keeps itself: the kind each value is stored
// with, picture names stored at design time as key texts that follow their
// image when it is renamed, damaged or foreign key texts read as plain
// names, copies between grids, and values of a layout read by field name.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/GridForm.h"
#include "grid/tests/GridClassSupport.h"
#include "platform/core/Streams.h"

namespace {

// An image list whose images can be renamed; its identifier is its name.
class TNamedImages : public TgrImageListComponent {
public:
    // The pairs are (collection name, image name). The id goes to SetName, and that is the name
    // the grid records in ImageNames, as the "Icons" expected below shows.
    TNamedImages(const std::string& id, std::vector<std::pair<std::string, std::string>> images)
        : TgrImageListComponent(nullptr), images_(std::move(images)) {
        SetName(id);
    }
    // Adding a link points it at this list and removing it clears it, so a grid's image link sees
    // this component only while attached.
    void AddLink(TgrImageLink* link) override { link->ImageListComponent = this; }
    void RemoveLink(TgrImageLink* link) override { link->ImageListComponent = nullptr; }
    Integer ImageCount() override { return Integer(images_.size()); }
    // Out-of-range indexes answer an empty text, so a key text with a bad image index finds no
    // name here.
    std::string ImageCollectionName(Integer i) override { return Valid(i) ? images_[std::size_t(i)].first : ""; }
    std::string ImageName(Integer i) override { return Valid(i) ? images_[std::size_t(i)].second : ""; }
    // Only the name changes and the index stays, so a stored key text still reaches the image by
    // its index and can pick up the new name. Callers pass valid indexes only, since there is no
    // range check.
    void Rename(Integer i, const std::string& name) { images_[std::size_t(i)].second = name; }

private:
    bool Valid(Integer i) const { return i >= 0 && i < Integer(images_.size()); }
    std::vector<std::pair<std::string, std::string>> images_;
};

// A key text is the shown name, the index of the image list in ImageNames, and the image index in
// that list, joined by '\x01'. For example, StoredKey("blue", "0", "2") is blue at image 2 of list
// 0.
std::string StoredKey(const std::string& name, const std::string& first, const std::string& second) {
    return name + '\x01' + first + '\x01' + second;
}

// Storing is switched on after the size is set, so every grid made here keeps its values in
// Storage().
std::unique_ptr<TLogGrid> NewStoredGrid(Integer cols, Integer rows) {
    EnsureGuiApplication();
    auto g = std::make_unique<TLogGrid>(nullptr);
    g->SetCols(cols);
    g->SetRows(rows);
    g->SetStoreData(true);
    return g;
}

class StoredPictures : public ::testing::Test {
protected:
    // Column 1 is a picture column and the grid is attached to icons, so values stored there with
    // ctPicture go through the image lookup.
    StoredPictures() : grid(NewStoredGrid(3, 4)) {
        grid->Col(1)->SetControlType(ctPicture);
        grid->SetImageList(&icons);
    }
    // The grid is detached from icons before the members go. The grid is destroyed before icons
    // because it is declared after it.
    ~StoredPictures() override { grid->SetImageList(nullptr); }
    // Raw bypasses any translation and shows the stored text, while Read asks for ctPicture, which
    // turns a key text into the image's current name.
    std::string Raw(Integer c, Integer r) { return grid->Storage()->GetValue(c, r).AsString(); }
    std::string Read(Integer c, Integer r) { return grid->GetStoredCellValue(c, r, ctPicture).AsString(); }
    // Puts text in with kind ckImageRef directly, without the design-time conversion, so tests can
    // plant damaged or foreign key texts.
    void PutRaw(Integer c, Integer r, const std::string& text) {
        grid->Storage()->SetValue(c, r, ckImageRef, Variant(text));
    }
    // Images are red at 0, green of collection "flags" at 1 (read as "flags.green"), and blue at
    // 2.
    TNamedImages icons{"Icons", {{"", "red"}, {"flags", "green"}, {"", "blue"}}};
    std::unique_ptr<TLogGrid> grid;
};

// At design time a picture name that the attached list knows is stored as a key text pointing at
// that image. "blue" is image 2 of list 0 ("Icons", the only name recorded). "flags.green" matches
// image 1 by its collection and image name. "unknown" matches no image, so it stays plain.
TEST_F(StoredPictures, ADesignTimePictureNameIsStoredAsItsKeyTextAndReadAsTheName) {
    grid->SetDesignFlag(true);
    grid->StoreCellValue(1, 1, Variant(std::string("blue")), ctPicture);
    grid->StoreCellValue(1, 2, Variant(std::string("flags.green")), ctPicture);
    grid->StoreCellValue(1, 3, Variant(std::string("unknown")), ctPicture);
    EXPECT_EQ(Raw(1, 1), StoredKey("blue", "0", "2"));
    EXPECT_EQ(Raw(1, 2), StoredKey("flags.green", "0", "1"));
    EXPECT_EQ(Raw(1, 3), "unknown");
    // Storing a key text records the attached list's name once, which gives it list index 0.
    EXPECT_EQ(grid->ImageNames().CommaText(), "Icons");
    EXPECT_EQ(grid->Storage()->GetKind(1, 1), ckImageRef);
    EXPECT_EQ(Read(1, 1), "blue");
    EXPECT_EQ(Read(1, 2), "flags.green");
    EXPECT_EQ(Read(1, 3), "unknown");
    // Through the grid's own value service too.
    EXPECT_EQ(grid->GetCellValue(1, 1).AsString(), "blue");

    // Outside design time a name is stored as it is.
    grid->SetDesignFlag(false);
    // With the design flag off the same call keeps the plain name, even though "red" is image 0 of
    // the attached list.
    grid->StoreCellValue(1, 4, Variant(std::string("red")), ctPicture);
    EXPECT_EQ(Raw(1, 4), "red");
}

TEST_F(StoredPictures, ARenamedImageIsFollowedAndStoredAgain) {
    grid->SetDesignFlag(true);
    grid->StoreCellValue(1, 1, Variant(std::string("blue")), ctPicture);
    grid->StoreCellValue(1, 2, Variant(std::string("flags.green")), ctPicture);
    // After these renames the key texts still hold indexes 2 and 1. At design time a read returns
    // the new name and rewrites the key text with it, as Raw shows.
    icons.Rename(2, "navy");
    icons.Rename(1, "lime");
    EXPECT_EQ(Read(1, 1), "navy");
    EXPECT_EQ(Raw(1, 1), StoredKey("navy", "0", "2"));
    EXPECT_EQ(Read(1, 2), "flags.lime");
    EXPECT_EQ(Raw(1, 2), StoredKey("flags.lime", "0", "1"));

    // A program running the form follows the rename as well.
    grid->SetDesignFlag(false);
    // Outside design time the read still looks the image up by index. Only the returned name is
    // checked here, not the stored text.
    icons.Rename(2, "indigo");
    EXPECT_EQ(Read(1, 1), "indigo");
    EXPECT_EQ(grid->GetCellValue(1, 1).AsString(), "indigo");
}

TEST_F(StoredPictures, KeyTextsThatDoNotPointIntoTheListReadAsTheirNames) {
    grid->ImageNames().SetCommaText("Icons,Other");  // Icons 0, Other 1
    struct Case {
        const char* what;
        std::string raw;
        std::string read;
    };
    // Whenever the indexes do not lead to a valid image of the attached list, the read falls back
    // to the name part before the first separator. List 1 names "Other", which is not attached, so
    // even valid numbers there give the plain name.
    const Case cases[] = {
        {"another image list", StoredKey("blue", "1", "2"), "blue"},
        {"list index beyond the names", StoredKey("blue", "2", "2"), "blue"},
        {"negative list index", StoredKey("blue", "-1", "2"), "blue"},
        {"image index beyond the list", StoredKey("blue", "0", "3"), "blue"},
        {"letters for numbers", StoredKey("blue", "x", "y"), "blue"},
        {"empty numbers", StoredKey("blue", "", ""), "blue"},
        {"huge numbers", StoredKey("blue", "99999999999999999999", "2"), "blue"},
        {"one number only", "blue\x01" "0", "blue"},
        {"a separator alone", "blue\x01", "blue"},
        {"no name", StoredKey("", "x", "1"), ""},
        {"a plain name", "blue", "blue"},
    };
    // The design flag is off in this test, so no case rewrites the stored text. A ctText read
    // gives the same name, because the stored kind ckImageRef drives the translation.
    for (const Case& c : cases) {
        PutRaw(1, 1, c.raw);
        EXPECT_EQ(Read(1, 1), c.read) << c.what;
        EXPECT_EQ(Raw(1, 1), c.raw) << c.what << ": nothing is stored again outside design time";
        EXPECT_EQ(grid->GetStoredCellValue(1, 1, ctText).AsString(), c.read) << c.what;
    }
}

TEST_F(StoredPictures, AtDesignTimeANameTheListKnowsGetsItsKeyTextWhenRead) {
    // At design time a read can store again. A name the attached list knows gets the key text of
    // list 0 and its image index: blue becomes image 2 and red becomes image 0. "gone" is unknown,
    // so its damaged numbers are left exactly as stored.
    grid->SetDesignFlag(true);
    grid->ImageNames().SetCommaText("Icons,Other");
    PutRaw(1, 1, StoredKey("blue", "1", "0"));  // stored for the other list
    PutRaw(1, 2, "red");                   // stored as a plain name
    PutRaw(1, 3, StoredKey("gone", "bad", "7")); // a name the list does not know
    EXPECT_EQ(Read(1, 1), "blue");
    EXPECT_EQ(Raw(1, 1), StoredKey("blue", "0", "2"));
    EXPECT_EQ(Read(1, 2), "red");
    EXPECT_EQ(Raw(1, 2), StoredKey("red", "0", "0"));
    EXPECT_EQ(Read(1, 3), "gone");
    EXPECT_EQ(Raw(1, 3), StoredKey("gone", "bad", "7"));
    // A text cell holding a key text only gives its name.
    grid->Storage()->SetValue(2, 1, ckText, Variant(StoredKey("blue", "0", "0")));
    // Translation follows the stored kind. This ckText cell returns its whole key text, while the
    // ckImageRef cell in the test above read as a name even when asked with ctText.
    EXPECT_EQ(grid->GetStoredCellValue(2, 1, ctText).AsString(), StoredKey("blue", "0", "0"));
}

TEST_F(StoredPictures, AnotherListNamedFirstLeavesTheOldKeyTextsWithTheirOwnList) {
    // "Zeta" is stored first; "Alpha" sorts before it and moves it to
    // index 1. Alpha's image 2 has another name, so a key text left
    // pointing at index 0 would turn blue into "yellow".
    grid->SetDesignFlag(true);
    // The fixture's list is detached first so that only Zeta and Alpha get recorded in ImageNames.
    grid->SetImageList(nullptr);
    TNamedImages zeta("Zeta", {{"", "red"}, {"", "green"}, {"", "blue"}});
    TNamedImages alpha("Alpha", {{"", "blue"}, {"", "white"}, {"", "yellow"}});
    grid->SetImageList(&zeta);
    grid->StoreCellValue(1, 1, Variant(std::string("blue")), ctPicture);
    grid->SetImageList(&alpha);
    grid->StoreCellValue(1, 2, Variant(std::string("white")), ctPicture);
    // ImageNames stays sorted, so adding Alpha moved Zeta to index 1. The existing key text was
    // rewritten from list 0 to list 1, as Raw(1, 1) shows.
    EXPECT_EQ(grid->ImageNames().CommaText(), "Alpha,Zeta");
    EXPECT_EQ(Raw(1, 1), StoredKey("blue", "1", "2"));
    EXPECT_EQ(Raw(1, 2), StoredKey("white", "0", "1"));
    grid->SetImageList(&zeta);
    zeta.Rename(2, "navy");
    // With Zeta attached, the read follows the rename, and at design time the key text takes
    // "navy".
    EXPECT_EQ(Read(1, 1), "navy");
    grid->SetImageList(&alpha);
    // With Alpha attached, the key text points at list 1, not the attached list, and "navy" is not
    // an Alpha image, so the name part is returned unchanged.
    EXPECT_EQ(Read(1, 1), "navy");
    // The grid is detached before the local lists zeta and alpha are destroyed at the end of the
    // test.
    grid->SetImageList(nullptr);
}

TEST_F(StoredPictures, KeyTextsAndImageNamesTravelInFormFiles) {
    grid->SetDesignFlag(true);
    grid->StoreCellValue(1, 1, Variant(std::string("blue")), ctPicture);
    TMemoryStream s;
    SaveGridToFormStream(*grid, s);
    s.Seek(0, soBeginning);
    auto back = NewStoredGrid(3, 4);
    // Storing is off before the load, so the key text and ImageNames seen afterwards can only have
    // come from the form stream.
    back->SetStoreData(false);
    LoadGridFromFormStream(*back, s);
    EXPECT_EQ(back->ImageNames().CommaText(), "Icons");
    EXPECT_EQ(back->Storage()->GetValue(1, 1).AsString(), StoredKey("blue", "0", "2"));
    icons.Rename(2, "navy");
    // The loaded key text names list 0, "Icons", at image 2. Once the renamed list is attached,
    // the read gives "navy".
    back->SetImageList(&icons);
    EXPECT_EQ(back->GetStoredCellValue(1, 1, ctPicture).AsString(), "navy");
    back->SetImageList(nullptr);
}

// ------------------------------------------------------------ value kinds

TEST(StoredValues, EachValueIsStoredWithTheKindOfItsControlType) {
    auto grid = NewStoredGrid(3, 3);
    grid->Col(2)->SetControlType(ctCheck);
    grid->Col(3)->SetControlType(ctPicture);
    struct Case {
        Integer col;
        Variant value;
        TgrStoreCellKind kind;
    };
    // Column 1 (text) stores everything as ckText. Column 2 (check) stores null as ckNull,
    // integers as ckInteger and text as ckText. Column 3 (picture) stores ckImageRef.
    const Case cases[] = {
        {1, Variant(Integer(42)), ckText},  {1, Variant(std::string("a")), ckText},
        {2, Variant::NullValue(), ckNull},  {2, Variant(Integer(1)), ckInteger},
        {2, Variant(std::string("Yes")), ckText}, {3, Variant(std::string("pic")), ckImageRef},
    };
    for (const Case& c : cases) {
        TgrControlType type = grid->EffectiveControlType(c.col, 1);
        // ValueKindFor predicts the kind, and the store that follows must agree with it.
        EXPECT_EQ(ValueKindFor(type, c.value), c.kind);
        grid->StoreCellValue(c.col, 1, c.value, type);
        EXPECT_EQ(grid->Storage()->GetKind(c.col, 1), c.kind) << "column " << c.col;
    }
    EXPECT_EQ(grid->GetStoredCellValue(1, 1, ctText).AsString(), "a");
    // An integer stored for a text column is kept as text, so it reads back as a string.
    grid->StoreCellValue(1, 2, Variant(Integer(42)), ctText);
    EXPECT_TRUE(grid->GetStoredCellValue(1, 2, ctText).IsString());
    // ctNone maps every value to ckEmpty, meaning nothing is kept.
    EXPECT_EQ(ValueKindFor(ctNone, Variant(Integer(1))), ckEmpty);

    // Text values suit check boxes as well; integers do not suit text.
    grid->Col(1)->SetControlType(ctCheck);
    EXPECT_EQ(grid->GetStoredCellValue(1, 1, ctCheck).AsString(), "a");
    grid->Col(2)->SetControlType(ctText);
    // The last case left "Yes" as text in (2,1), so switching the column to text keeps it.
    EXPECT_EQ(grid->Storage()->GetKind(2, 1), ckText);
    grid->StoreCellValue(3, 2, Variant(Integer(1)), ctCheck);
    EXPECT_EQ(grid->Storage()->GetKind(3, 2), ckInteger);
    // Checked against column 3's picture type, the image ref in row 1 stays and the integer stored
    // under ctCheck in row 2 is dropped.
    grid->DropUnsuitableValues(3, -1);
    EXPECT_EQ(grid->Storage()->GetKind(3, 1), ckImageRef);
    EXPECT_EQ(grid->Storage()->GetKind(3, 2), ckEmpty);
    // A cell given another control type keeps only what suits it.
    grid->SetCellControlType(1, 1, ctPicture);
    EXPECT_EQ(grid->Storage()->GetKind(1, 1), ckEmpty);
    grid->StoreCellValue(1, 1, Variant(std::string("pic")), ctPicture);
    grid->SetCellControlType(1, 1, ctPicture);
    EXPECT_EQ(grid->Storage()->GetKind(1, 1), ckImageRef);
}

TEST(StoredValues, SwitchingStoreDataOffLosesValuesAndImageNames) {
    auto grid = NewStoredGrid(2, 2);
    grid->StoreCellValue(1, 1, Variant(std::string("a")), ctText);
    grid->ImageNames().Add("Icons");
    // Switching storing off discards the values and the image names, so switching it on again
    // starts empty.
    grid->SetStoreData(false);
    EXPECT_TRUE(grid->GetStoredCellValue(1, 1, ctText).IsEmpty());
    grid->SetStoreData(true);
    EXPECT_TRUE(grid->GetStoredCellValue(1, 1, ctText).IsEmpty());
    EXPECT_EQ(grid->ImageNames().Count(), 0);
}

TEST(StoredValues, ALargeGridGivesRowsAColumnHintOfAtMost256) {
    // With 1000 rows the column hint is capped at 256, while the row hint follows the row count.
    // After SetRows(200), the hint is the full 300 columns.
    auto grid = NewStoredGrid(300, 1000);
    EXPECT_EQ(grid->Storage()->ColCapacityHint, 256);
    EXPECT_EQ(grid->Storage()->RowCapacityHint, 1000);
    grid->SetRows(200);
    EXPECT_EQ(grid->Storage()->ColCapacityHint, 300);
}

// --------------------------------------------------------------- copies

TEST(StoredValues, CopiesTakeValuesAndImageNamesAndAtDesignTimeTheDisplayPositions) {
    auto source = NewStoredGrid(3, 3);
    source->StoreCellValue(1, 1, Variant(std::string("a")), ctText);
    source->StoreCellValue(3, 2, Variant(std::string("b")), ctText);
    source->ImageNames().Add("Icons");
    source->Col(1)->SetDisplayCol(3);  // data column 1 shows at position 3
    source->SetDisplayRow(2, 1);       // data row 2 shows first

    auto copy = NewStoredGrid(3, 3);
    // Storing is off in the copy so that the check below shows CopyStoredData switching it on.
    copy->SetStoreData(false);
    copy->CopyStoredData(source.get());
    EXPECT_TRUE(copy->StoreData());
    EXPECT_EQ(copy->ImageNames().CommaText(), "Icons");
    EXPECT_EQ(copy->GetStoredCellValue(1, 1, ctText).AsString(), "a");
    EXPECT_EQ(copy->GetStoredCellValue(3, 2, ctText).AsString(), "b");

    auto designed = NewStoredGrid(3, 3);
    designed->SetDesignFlag(true);
    // At design time values move to their display positions. "a" goes to display column 3 of data
    // column 1, in the display row of data row 1. "b" goes to the display column of data column 3,
    // in row 1, since data row 2 shows first. Cell (1,1) is left empty.
    designed->CopyStoredData(source.get());
    EXPECT_EQ(designed->GetStoredCellValue(3, source->DisplayRowOfData(1), ctText).AsString(), "a");
    EXPECT_EQ(designed->GetStoredCellValue(source->DisplayColOfData(3), 1, ctText).AsString(), "b");
    EXPECT_TRUE(designed->GetStoredCellValue(1, 1, ctText).IsEmpty());

    // A source without stored values switches them off.
    auto plain = NewStoredGrid(3, 3);
    plain->SetStoreData(false);
    // A source without storing switches storing off in the target.
    copy->CopyStoredData(plain.get());
    EXPECT_FALSE(copy->StoreData());
}

TEST(StoredValues, CopyingLayoutAndDataLetsGoOfWhatLiesBeyondTheGrid) {
    auto source = NewStoredGrid(4, 5);
    source->StoreCellValue(2, 2, Variant(std::string("in")), ctText);
    source->StoreCellValue(4, 1, Variant(std::string("col")), ctText);
    source->StoreCellValue(1, 5, Variant(std::string("row")), ctText);
    auto small = NewStoredGrid(2, 3);
    // The target keeps its 2 columns and 3 rows. Values in column 4 and row 5 lie beyond it and
    // are dropped, so the last used row is 2.
    small->CopyLayoutAndData(source.get());
    EXPECT_EQ(small->GetStoredCellValue(2, 2, ctText).AsString(), "in");
    EXPECT_EQ(small->Storage()->GetKind(4, 1), ckEmpty);
    EXPECT_EQ(small->Storage()->LastUsedRow(), 2);
    // Copying a grid onto itself changes nothing.
    small->CopyLayoutAndData(small.get());  // nothing
    EXPECT_EQ(small->GetStoredCellValue(2, 2, ctText).AsString(), "in");
}

TEST(StoredValues, ALayoutReadByFieldNamePutsValuesIntoTheColumnsOfTheSameFieldNames) {
    auto source = NewStoredGrid(3, 2);
    source->Col(1)->SetFieldName("Name");
    source->Col(2)->SetFieldName("Age");
    source->Col(3)->SetFieldName("Gone");
    source->StoreCellValue(1, 1, Variant(std::string("Ann")), ctText);
    source->StoreCellValue(2, 1, Variant(std::string("42")), ctText);
    source->StoreCellValue(3, 2, Variant(std::string("lost")), ctText);
    // Columns only: the rest of the grid and the other columns' values stay.
    TMemoryStream s;
    // Only the column kind is saved, with data, so loading touches only the columns' values.
    source->SaveLayoutToStream(s, PropKindBit(pkCols), true, TgrPropIdSet::All());

    auto target = NewStoredGrid(4, 2);
    target->Col(1)->SetFieldName("Age");
    target->Col(2)->SetFieldName("Other");
    target->Col(3)->SetFieldName("Name");
    target->StoreCellValue(2, 2, Variant(std::string("kept")), ctText);
    s.Seek(0, soBeginning);
    // With false, columns are matched by field name. Name's values go to column 3 and Age's to
    // column 1. "Gone" has no column, so "lost" is discarded. Column 2 ("Other") keeps its own
    // value. The column map is gone after the load.
    target->LoadLayoutFromStream(s, false);
    EXPECT_EQ(target->GetStoredCellValue(3, 1, ctText).AsString(), "Ann");
    EXPECT_EQ(target->GetStoredCellValue(1, 1, ctText).AsString(), "42");
    EXPECT_EQ(target->GetStoredCellValue(2, 2, ctText).AsString(), "kept");
    EXPECT_EQ(target->Storage()->GetKind(4, 2), ckEmpty);
    EXPECT_EQ(target->LayoutColumnMap(), nullptr);

    // By data column the values keep their columns.
    auto same = NewStoredGrid(3, 2);
    s.Seek(0, soBeginning);
    // With true, values stay in their data columns, including "lost" in column 3.
    same->LoadLayoutFromStream(s, true);
    EXPECT_EQ(same->GetStoredCellValue(1, 1, ctText).AsString(), "Ann");
    EXPECT_EQ(same->GetStoredCellValue(3, 2, ctText).AsString(), "lost");
}

}  // namespace
