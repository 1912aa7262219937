/*
 * Exercises the grid's storage and drawing helpers: the memory canvas used for painting, the
 * process-wide shared bitmap set with its reference counts, and the cell store Tgr2DStorage with
 * its binary cell-data stream. The store tests call SetValue, GetValue and the delete, remember
 * and assign methods, then check the layout through capacity and last-used queries. The stream
 * tests build byte images with Le and either compare them with WriteCellData output or feed them
 * to ReadCellData, which must rebuild the same bytes or throw EReadError. Bitmap cells link the
 * two parts, because reading and clearing them changes reference counts in the shared set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "grid/GRGLib.h"
#include "grid/GRGLibCanvas.h"
#include "grid/Tgr2DStorage.h"
#include "platform/core/Streams.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Binary mode keeps the golden file's bytes unchanged. A missing file gives an empty string, which
// the size assertion then catches.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Captures exactly what WriteCellData emits, so tests can compare whole streams as strings.
std::string WrittenCells(const Tgr2DStorage& store) {
    TStringStream s;
    store.WriteCellData(s);
    return s.DataString();
}

// Encodes a 32-bit value low byte first, the integer layout every stream in these tests uses. For
// example, Le(3) becomes 03 00 00 00 and Le(-2) becomes FE FF FF FF through the unsigned cast.
std::string Le(Integer v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[std::size_t(i)] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// Reads cell data from bytes into store.
void ReadCell(Tgr2DStorage& store, const std::string& bytes, const std::vector<Integer>* map = nullptr) {
    TStringStream s(bytes);
    store.ReadCellData(s, map);
}

// Compares cells as text, so a test need not check the variant type.
std::string CellText(const Tgr2DStorage& store, Integer col, Integer row) { return VarToStr(store.GetValue(col, row)); }

// The shared bitmap set is process-wide: each test starts and ends without
// one.
class CellStore : public ::testing::Test {
protected:
    // The set is freed both here and in TearDown, so a test that fails midway cannot leave
    // references behind for the next test.
    void SetUp() override {
        EnsureGuiApplication();
        FreeSharedBitmapSet();
    }
    void TearDown() override { FreeSharedBitmapSet(); }
};

}  // namespace

// While any user holds the surface, Acquire grows it to the largest width and height asked for:
// 100x20 and then 50x40 gives 100x40, with two users. The device context survives the first
// Release. It is freed, and the size goes back to 0, only when the count reaches zero.
TEST(MemoryCanvas, SurfaceGrowsWhileInUseAndGoesWithTheLastUser) {
    EnsureGuiApplication();
    TgrMemoryCanvas mc;
    EXPECT_EQ(mc.MemDC(), nullptr);
    mc.Acquire(nullptr, 100, 20);
    mc.Acquire(nullptr, 50, 40);
    EXPECT_EQ(mc.SurfaceWidth(), 100);
    EXPECT_EQ(mc.SurfaceHeight(), 40);
    EXPECT_EQ(mc.Surface()->Width(), 100);
    EXPECT_EQ(mc.Surface()->Height(), 40);
    EXPECT_EQ(mc.UseCount(), 2);
    ASSERT_NE(mc.MemDC(), nullptr);
    mc.SetClipRect(TRect(0, 0, 10, 10));
    EXPECT_EQ(mc.MemDC()->ClipRect(), TRect(0, 0, 10, 10));
    mc.Release();
    EXPECT_NE(mc.MemDC(), nullptr);
    mc.Release();
    EXPECT_EQ(mc.MemDC(), nullptr);
    EXPECT_EQ(mc.SurfaceWidth(), 0);
    mc.Release();  // one release too many is ignored
    EXPECT_EQ(mc.UseCount(), 0);
}

// The lock records which grid's paint holds it and nests on the same thread. Locking for gridB
// inside gridA's lock switches LockGrid to gridB, and the matching Unlock switches it back to
// gridA.
TEST(MemoryCanvas, LockIsReentrantAndTellsAnotherGridsPaint) {
    TgrMemoryCanvas mc;
    int gridA = 0, gridB = 0;
    mc.Lock(&gridA);
    EXPECT_FALSE(mc.IsHeldForOtherGrid(&gridA));
    EXPECT_TRUE(mc.IsHeldForOtherGrid(&gridB));
    bool otherThreadSees = true;
    // Asked from another thread, the query answers false for gridB even though gridA holds the
    // lock.
    std::thread([&] { otherThreadSees = mc.IsHeldForOtherGrid(&gridB); }).join();
    EXPECT_FALSE(otherThreadSees);
    mc.Lock(&gridB);  // the same thread is not blocked
    EXPECT_EQ(mc.LockGrid(), &gridB);
    mc.Unlock();
    // The outer paint holds the lock again.
    EXPECT_EQ(mc.LockGrid(), &gridA);
    EXPECT_TRUE(mc.IsHeldForOtherGrid(&gridB));
    mc.Unlock();
    EXPECT_EQ(mc.LockGrid(), nullptr);
    EXPECT_FALSE(mc.IsHeldForOtherGrid(&gridB));
}

// ReferenceBitmap adds references only for bitmaps already in the set, and does nothing while no
// set exists. After two references and one release, RefCount is 1 and the element can still be
// found. The second release removes it and leaves the set empty.
TEST_F(CellStore, SharedBitmapsLiveUntilTheirLastReference) {
    TBitmap outside;
    ReferenceBitmap(&outside, false);  // no set yet: nothing happens
    EXPECT_EQ(SharedBitmapSet(), nullptr);

    TgrBitmapElement* e = NewSharedBitmap();
    TBitmap* b = e->Bitmap;
    EXPECT_TRUE(e->OwnsBitmap);
    EXPECT_EQ(e->RefCount, 0);
    ReferenceBitmap(b, false);
    ReferenceBitmap(b, false);
    ReferenceBitmap(&outside, false);  // not in the set: not added
    EXPECT_EQ(FindSharedBitmap(&outside), nullptr);
    ReferenceBitmap(b, true);
    ASSERT_EQ(FindSharedBitmap(b), e);
    EXPECT_EQ(e->RefCount, 1);
    ReferenceBitmap(b, true);
    EXPECT_EQ(FindSharedBitmap(b), nullptr);
    EXPECT_EQ(SharedBitmapSet()->Count(), 0);

    // A set that does not own its bitmap leaves it alone.
    TgrBitmapSet set;
    // For a bitmap already in the set, FindOrAddBitmap returns the existing element, so the second
    // call gives back the same pointer.
    TgrBitmapElement* mine = FindOrAddBitmap(&set, &outside);
    EXPECT_EQ(FindOrAddBitmap(&set, &outside), mine);
    // RefCount is set by hand to 1, so one ReleaseBitmapElement takes it to zero and removes the
    // element.
    mine->RefCount = 1;
    ReleaseBitmapElement(&set, &outside);
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(outside.Width(), 0);
}

// The search goes down from the form through the panel to the edit and counts the form itself. It
// answers false for an unparented control and for a null form.
TEST_F(CellStore, ContainsWindowHandleSearchesGrandchildren) {
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetParent(panel);
    auto* other = new TEdit(nullptr);
    EXPECT_TRUE(ContainsWindowHandle(edit->Widget(), form));
    EXPECT_TRUE(ContainsWindowHandle(form->Widget(), form));
    EXPECT_FALSE(ContainsWindowHandle(other->Widget(), form));
    EXPECT_FALSE(ContainsWindowHandle(edit->Widget(), nullptr));
    delete other;
    delete form;

    // FreeAndClear deletes the object and also sets the caller's pointer to null.
    TBitmap* p = new TBitmap();
    FreeAndClear(p);
    EXPECT_EQ(p, nullptr);
}

// Stores one cell of each kind in row 1. Reading column 6 or row 99, beyond what was written,
// gives an empty value and ckEmpty rather than an error.
TEST_F(CellStore, ValuesByKind) {
    Tgr2DStorage store(5, 10);
    TBitmap bitmap;
    store.SetValue(1, 1, ckText, Variant("abc"));
    store.SetValue(2, 1, ckInteger, Variant(42));
    store.SetValue(3, 1, ckNull, Variant::NullValue());
    store.SetValue(4, 1, ckImageRef, Variant("pic"));
    store.SetValue(5, 1, ckBitmap, ObjectToVariant(&bitmap));
    EXPECT_EQ(store.GetValue(1, 1).AsString(), "abc");
    EXPECT_EQ(store.GetValue(2, 1).Type(), varInteger);
    EXPECT_TRUE(store.GetValue(3, 1).IsNull());
    EXPECT_EQ(store.GetKind(4, 1), ckImageRef);
    EXPECT_EQ(VariantToObject(store.GetValue(5, 1)), &bitmap);
    EXPECT_TRUE(store.GetValue(6, 1).IsEmpty());
    EXPECT_TRUE(store.GetValue(1, 99).IsEmpty());
    EXPECT_EQ(store.GetKind(1, 99), ckEmpty);

    // A value that does not convert leaves the cell as it was.
    EXPECT_THROW(store.SetValue(2, 1, ckInteger, Variant("x")), EVariantError);
    EXPECT_EQ(store.GetValue(2, 1).AsInteger(), 42);
    // Writing another kind into a used cell replaces its kind as well as its value.
    store.SetValue(2, 1, ckText, Variant("now text"));
    EXPECT_EQ(store.GetKind(2, 1), ckText);
    // An empty Variant makes the cell ckEmpty, even when it is written as ckText.
    store.SetValue(1, 1, ckText, Variant());
    EXPECT_EQ(store.GetKind(1, 1), ckEmpty);

    // Growth follows the hints.
    EXPECT_EQ(store.RowTableCapacity(), 11);
    EXPECT_EQ(store.RowColCount(1), 5);
    store.SetValue(7, 1, ckInteger, Variant(1));
    EXPECT_EQ(store.RowColCapacity(1), 17);
    store.SetValue(1, 30, ckInteger, Variant(1));
    EXPECT_EQ(store.RowTableCapacity(), 40);
    EXPECT_EQ(store.LastUsedRow(), 30);
    EXPECT_EQ(store.LastUsedCol(1), 7);
}

// RestoreRow brings back the copy taken by RememberRow over all later edits: the changed text, the
// Null cell added afterwards and the cleared cell. Row 0 is then checked to be empty with no
// capacity.
TEST_F(CellStore, SaveAndRestoreRow) {
    Tgr2DStorage store(4, 5);
    store.SetValue(1, 4, ckText, Variant("keep"));
    store.SetValue(3, 4, ckInteger, Variant(7));
    store.RememberRow(4);
    store.SetValue(1, 4, ckText, Variant("changed"));
    store.SetValue(2, 4, ckNull, Variant::NullValue());
    store.ClearCell(3, 4);
    store.RestoreRow(4);
    EXPECT_EQ(CellText(store, 1, 4), "keep");
    EXPECT_EQ(store.GetKind(2, 4), ckEmpty);
    EXPECT_EQ(store.GetValue(3, 4).AsInteger(), 7);
    EXPECT_EQ(store.LastUsedCol(0), 0);
    EXPECT_EQ(store.RowColCapacity(0), 0);
}

// DeleteColumns(2, 3) removes columns 2 to 3 inclusive, so 40 and 50 slide into columns 2 and 3
// and row 2 now ends at column 3. DeleteRows(2, 3) likewise moves row 4 up to row 2 and shrinks
// the table to 4 slots. A range beyond the last row changes nothing.
TEST_F(CellStore, DeleteColumnsAndRows) {
    Tgr2DStorage store(5, 5);
    for (Integer c = 1; c <= 5; ++c) store.SetValue(c, 2, ckInteger, Variant(c * 10));
    store.SetValue(1, 3, ckText, Variant("short"));
    store.DeleteColumns(2, 3);
    EXPECT_EQ(store.LastUsedCol(2), 3);
    EXPECT_EQ(store.GetValue(2, 2).AsInteger(), 40);
    EXPECT_EQ(store.GetValue(3, 2).AsInteger(), 50);
    EXPECT_EQ(CellText(store, 1, 3), "short");  // a row shorter than the range keeps its cells
    store.DeleteColumns(3, 1);              // an inverted range does nothing
    EXPECT_EQ(store.LastUsedCol(2), 3);

    store.SetValue(1, 4, ckText, Variant("four"));
    store.DeleteRows(2, 3);
    EXPECT_EQ(CellText(store, 1, 2), "four");
    EXPECT_EQ(store.LastUsedRow(), 2);
    EXPECT_EQ(store.RowTableCapacity(), 4);
    store.DeleteRows(50, 60);
    EXPECT_EQ(store.RowTableCapacity(), 4);
}

// Assign replaces b's whole content: b's row 9 disappears, a's rows 1 and 5 are copied, and b's
// table ends at 6 slots, just enough for row 5. Row 0, where a remembered its row 1, stays empty
// in b. Assigning an empty store leaves b with no row table at all.
TEST_F(CellStore, AssignCopiesUsedRowsButNotTheSavedRow) {
    Tgr2DStorage a(3, 3), b(2, 2);
    a.SetValue(2, 1, ckText, Variant("x"));
    a.SetValue(1, 5, ckInteger, Variant(5));
    a.RememberRow(1);
    b.SetValue(1, 9, ckText, Variant("gone"));
    b.Assign(a);
    EXPECT_EQ(CellText(b, 2, 1), "x");
    EXPECT_EQ(b.GetValue(1, 5).AsInteger(), 5);
    EXPECT_TRUE(b.GetValue(1, 9).IsEmpty());
    EXPECT_EQ(b.LastUsedCol(0), 0);
    EXPECT_EQ(b.RowTableCapacity(), 6);
    Tgr2DStorage empty(1, 1);
    b.Assign(empty);
    EXPECT_EQ(b.RowTableCapacity(), 0);
}

// The golden file fixes the byte layout, and neither the cleared cell nor row 0 may appear in it.
// Reading it back and writing again must give the same 67 bytes, so reading and writing agree on
// every kind used here, including a negative integer and a two-byte text.
TEST_F(CellStore, WritesTheGoldenCellData) {
    Tgr2DStorage store(8, 8);
    store.SetValue(1, 1, ckText, Variant("Ann"));
    store.SetValue(2, 1, ckInteger, Variant(42));
    store.SetValue(3, 1, ckNull, Variant::NullValue());
    store.SetValue(4, 1, ckImageRef, Variant("pic"));
    store.SetValue(2, 3, ckText, Variant("\xC3\xA9"));
    store.SetValue(1, 4, ckInteger, Variant(-7));
    store.SetValue(5, 4, ckText, Variant("cleared"));
    store.ClearCell(5, 4);
    store.SetValue(1, 0, ckText, Variant("saved rows are never written"));
    const std::string golden = ReadFile(std::string(OMR_TEST_DATA) + "/CellData.bin");
    ASSERT_EQ(golden.size(), 67u);
    EXPECT_EQ(WrittenCells(store), golden);

    Tgr2DStorage back(2, 2);
    ReadCell(back, golden);
    EXPECT_EQ(WrittenCells(back), golden);
    EXPECT_EQ(CellText(back, 1, 1), "Ann");
    EXPECT_EQ(back.GetValue(2, 1).AsInteger(), 42);
    EXPECT_TRUE(back.GetValue(3, 1).IsNull());
    EXPECT_EQ(back.GetKind(4, 1), ckImageRef);
    EXPECT_EQ(back.GetKind(1, 3), ckEmpty);
    EXPECT_EQ(CellText(back, 2, 3), "\xC3\xA9");
    EXPECT_EQ(back.GetValue(1, 4).AsInteger(), -7);
}

// A store whose only cell was cleared writes just the trailer: row 0, then a bitmap count of 0,
// which is 8 bytes. One text cell at column 3 of row 2 gives 25 bytes: row 2, a count of 3 cells,
// kind 0 for the two empty columns, kind 1 with length 2 and "ab", then the trailer.
TEST_F(CellStore, SmallStreams) {
    Tgr2DStorage store(4, 4);
    store.SetValue(1, 1, ckText, Variant("x"));
    store.ClearCell(1, 1);
    EXPECT_EQ(WrittenCells(store), Le(0) + Le(0));

    store.SetValue(3, 2, ckText, Variant("ab"));
    std::string got = WrittenCells(store);
    EXPECT_EQ(got.size(), 25u);
    EXPECT_EQ(got, Le(2) + Le(3) + std::string("\0\0\1", 3) + Le(2) + "ab" + Le(0) + Le(0));
}

TEST_F(CellStore, ColumnMapsAndOddRows) {
    // Stream: row 1 with cells "a", "b", "c"; row -2 with "z".
    std::string bytes = Le(1) + Le(3);
    for (const char* t : {"a", "b", "c"}) bytes += std::string("\1", 1) + Le(1) + t;
    bytes += Le(-2) + Le(1) + std::string("\1", 1) + Le(1) + "z";
    bytes += Le(0) + Le(0);

    Tgr2DStorage store(4, 4);
    store.SetValue(5, 1, ckText, Variant("old5"));
    store.SetValue(4, 1, ckText, Variant("old4"));
    std::vector<Integer> map{4, 0};  // column 1 to 4, column 2 dropped, column 3 stays 3
    // Stream column 1 lands in column 4 and overwrites "old4". Column 2 is dropped, and column 3,
    // past the end of the map, keeps its number.
    ReadCell(store, bytes, &map);
    EXPECT_EQ(CellText(store, 4, 1), "a");
    EXPECT_EQ(CellText(store, 3, 1), "c");
    EXPECT_TRUE(store.GetValue(2, 1).IsEmpty());
    EXPECT_EQ(CellText(store, 5, 1), "old5");  // columns outside the map are kept
    EXPECT_EQ(store.LastUsedRow(), 1);      // the negative row stored nothing

    ReadCell(store, bytes);  // without a map the store is replaced
    EXPECT_EQ(CellText(store, 1, 1), "a");
    EXPECT_TRUE(store.GetValue(5, 1).IsEmpty());
}

// Each broken image is read into a fresh store and must throw EReadError. The streamed size in the
// failure message tells the cases apart.
TEST_F(CellStore, BrokenStreamsRaiseReadErrors) {
    std::string good = Le(1) + Le(1) + std::string("\1", 1) + Le(3) + "abc" + Le(0) + Le(0);
    const std::string broken[] = {
        good.substr(0, good.size() - 2),                             // cut short
        Le(1) + Le(1) + std::string("\1", 1) + Le(1000000) + "abc",  // text longer than the stream
        Le(1) + Le(1) + std::string("\x09", 1) + Le(0) + Le(0),      // unknown kind
        Le(1) + Le(1) + std::string("\3", 1) + Le(2000000000) + Le(0) + Le(0),  // bitmap number out of reach
        Le(1) + Le(-5) + Le(0) + Le(0),                              // negative cell count
        // 25 bytes naming a row near the integer limit (the growth step
        // overflowed) and row 50,000,000 (50 million row slots were made).
        Le(2147483640) + Le(3) + std::string("\0\0\1", 3) + Le(2) + "ab" + Le(0) + Le(0),
        Le(50000000) + Le(3) + std::string("\0\0\1", 3) + Le(2) + "ab" + Le(0) + Le(0),
    };
    for (const auto& b : broken) {
        Tgr2DStorage store(2, 2);
        EXPECT_THROW(ReadCell(store, b), EReadError) << b.size();
    }
    // Failed reads leave no bitmap in the shared set, whether or not a set was ever created.
    EXPECT_TRUE(SharedBitmapSet() == nullptr || SharedBitmapSet()->Count() == 0);
}

// A bitmap used by two cells is written only once. Cells carry bitmap numbers in order of first
// use, and the bitmap files follow the row-0 marker, whose second field gives how many there are,
// 2 here.
TEST_F(CellStore, BitmapsAreWrittenOnceAndSharedAfterReading) {
    TBitmap picture;
    picture.SetSize(3, 2);
    picture.Canvas()->SetPixel(1, 1, clRed);
    TBitmap second;
    second.SetSize(1, 1);
    Tgr2DStorage store(4, 4);
    store.SetValue(1, 1, ckBitmap, ObjectToVariant(&picture));
    store.SetValue(2, 2, ckBitmap, ObjectToVariant(&picture));
    store.SetValue(3, 2, ckBitmap, ObjectToVariant(&second));
    std::string bytes = WrittenCells(store);

    // Row 1: one cell numbered 1; row 2: numbers 1 and 2.
    std::string cells = Le(1) + Le(1) + "\3" + Le(1) + Le(2) + Le(3) + std::string("\0", 1) + "\3" + Le(1) + "\3" +
                        Le(2) + Le(0) + Le(2);
    // The stream must go on past the cells, and the first file starts with the BM bitmap
    // signature.
    ASSERT_GT(bytes.size(), cells.size());
    EXPECT_EQ(bytes.substr(0, cells.size()), cells);
    EXPECT_EQ(bytes.substr(cells.size(), 2), "BM");

    // Reading gives a single new bitmap shared by both cells, with RefCount 2 and the original
    // pixels. Writing it again reproduces the same bytes.
    Tgr2DStorage back(4, 4);
    ReadCell(back, bytes);
    auto* b1 = static_cast<TBitmap*>(VariantToObject(back.GetValue(1, 1)));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(VariantToObject(back.GetValue(2, 2)), b1);
    EXPECT_NE(b1, &picture);
    EXPECT_EQ(b1->Width(), 3);
    EXPECT_EQ(b1->Canvas()->GetPixel(1, 1), clRed);
    ASSERT_NE(FindSharedBitmap(b1), nullptr);
    EXPECT_EQ(FindSharedBitmap(b1)->RefCount, 2);
    EXPECT_EQ(WrittenCells(back), bytes);

    // Each cleared cell releases one reference.
    back.ClearCell(1, 1);
    EXPECT_EQ(FindSharedBitmap(b1)->RefCount, 1);
    back.ClearCell(2, 2);
    EXPECT_EQ(FindSharedBitmap(b1), nullptr);  // freed with its last cell

    // Cells dropped by the column map leave no bitmap behind.
    Tgr2DStorage mapped(4, 4);
    // A map of all zeros drops every column, so this read stores nothing and leaves no bitmap of
    // its own in the set.
    std::vector<Integer> map{0, 0, 0};
    ReadCell(mapped, bytes, &map);
    EXPECT_EQ(mapped.LastUsedRow(), 0);
    EXPECT_EQ(SharedBitmapSet()->Count(), 1);  // only the one still held by back

    // Both stream columns go to column 1: row 1's bitmap cell is
    // overwritten by text before row 2 names bitmap 1 again and its file is
    // read. The bitmap lives on for row 2 alone.
    const std::string files = bytes.substr(cells.size());
    std::vector<Integer> onto1{1, 1};
    Tgr2DStorage over(4, 4);
    // Row 1 holds bitmap 1 and then the text "x", and row 2 holds an empty cell and then bitmap 1.
    // The trailer declares one file, so only the first file in files is read.
    ReadCell(over, Le(1) + Le(2) + "\3" + Le(1) + "\1" + Le(1) + "x" + Le(2) + Le(2) + std::string("\0", 1) + "\3" + Le(1) +
                   Le(0) + Le(1) + files,
         &onto1);
    EXPECT_EQ(CellText(over, 1, 1), "x");
    auto* kept = static_cast<TBitmap*>(VariantToObject(over.GetValue(1, 2)));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Width(), 3);
    ASSERT_NE(FindSharedBitmap(kept), nullptr);
    EXPECT_EQ(FindSharedBitmap(kept)->RefCount, 1);
    over.ClearCell(1, 2);
    EXPECT_EQ(SharedBitmapSet()->Count(), 1);  // again only the one held by back
}

// An empty bitmap and a null one are both written as stream data, 108 bytes in all. Reading the
// first of them into a 4x4 bitmap leaves that bitmap empty. Data starting with "XX" instead of a
// bitmap header throws EReadError.
TEST(BitmapFiles, EmptyBitmapsRoundTrip) {
    EnsureGuiApplication();
    TStringStream s;
    TBitmap empty;
    WriteBitmapFile(s, &empty);
    WriteBitmapFile(s, nullptr);
    EXPECT_EQ(s.Size(), 108);
    s.SetPosition(0);
    TBitmap back;
    back.SetSize(4, 4);
    ReadBitmapFile(s, &back);
    EXPECT_TRUE(back.Empty());
    TStringStream bad(std::string("XX") + std::string(60, '\0'));
    EXPECT_THROW(ReadBitmapFile(bad, &back), EReadError);
}
