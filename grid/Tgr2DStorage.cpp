/*
 * Keeps a grid's own cell values in a table of rows, where each row is a separately sized array of
 * cells with a matching array of kind tags. Row 0 is the saved-row buffer and data rows start at
 * 1. Every write goes through SetValue, which grows the table with EnsureRow and EnsureCol and
 * releases a cell's old content through ReleaseCell before it changes kind. Bitmap cells hold one
 * counted reference each, so every path that drops a cell has to go through ClearCell or
 * ReleaseCell. WriteCellData and ReadCellData turn the table into the cell-data stream and back,
 * with the bitmap files written after all the cells.
 */
#include "grid/Tgr2DStorage.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "grid/GRGLib.h"
#include "grid/GRGLibCanvas.h"
#include "platform/core/Exception.h"

namespace {

// Goes through an unsigned copy so a negative value keeps its two's-complement bits, and writes
// the lowest byte first whatever the host's byte order; for example, -1 becomes FF FF FF FF.
void WriteInt(TStream& s, Integer v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    Byte b[4] = {Byte(u), Byte(u >> 8), Byte(u >> 16), Byte(u >> 24)};
    s.WriteBuffer(b, 4);
}

// Does the reverse of WriteInt: the four bytes are joined lowest first and the result is cast back
// to signed, so FF FF FF FF reads as -1.
Integer ReadInt(TStream& s) {
    Byte b[4];
    s.ReadBuffer(b, 4);
    return static_cast<Integer>(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                (std::uint32_t(b[3]) << 24));
}

// The number of bytes left to read. Counts and lengths are checked against it before anything is
// allocated for them.
Int64 Remaining(TStream& s) { return s.Size() - s.Position(); }

// A bitmap file header for a bitmap without pixels.
std::vector<std::uint8_t> EmptyBitmapFile() {
    // 54 bytes: a 14-byte file header followed by a 40-byte info header. Every field left at 0
    // stays 0, which makes width and height 0.
    std::vector<std::uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[2] = 54;    // file size
    b[10] = 54;   // offset of the pixels
    b[14] = 40;   // info header size; width and height 0
    b[26] = 1;    // planes
    b[28] = 24;   // bits per pixel
    return b;
}

// Reads 4 bytes at offset at, lowest byte first. The caller must make sure that at + 3 is inside
// b.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

}  // namespace

// A null or empty bitmap still gets the 54-byte header, so a reader finds one file for each bitmap
// number.
void WriteBitmapFile(TStream& stream, TBitmap* bitmap) {
    std::vector<std::uint8_t> bytes = bitmap && !bitmap->Empty() ? bitmap->SaveToBytes() : EmptyBitmapFile();
    stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

// Reads the 14-byte file header first and takes the total file size from bytes 2..5. That size
// must cover the file header plus the smallest 12-byte info header and must fit in what is left.
// For example, size 54 needs 40 more bytes in the stream.
void ReadBitmapFile(TStream& stream, TBitmap* bitmap) {
    std::vector<std::uint8_t> bytes(14);
    stream.ReadBuffer(bytes.data(), 14);
    std::uint32_t size = Le32(bytes, 2);
    if (bytes[0] != 'B' || bytes[1] != 'M' || size < 14 + 12 || size - 14 > Remaining(stream))
        throw EReadError("Bitmap image is not valid");
    // The first 14 bytes are already in the buffer, so only the rest is read in after them.
    bytes.resize(size);
    stream.ReadBuffer(bytes.data() + 14, static_cast<Integer>(size - 14));
    std::uint32_t infoSize = Le32(bytes, 14);
    // In an info header of 40 or more bytes, the width is at offset 18 and the height at 22. If
    // either is 0, the file is treated as an empty bitmap, matching what EmptyBitmapFile writes,
    // and it is not handed to LoadFromBytes.
    if (infoSize >= 40 && size >= 26 && (Le32(bytes, 18) == 0 || Le32(bytes, 22) == 0)) {
        bitmap->SetSize(0, 0);
        return;
    }
    // Turns a graphic-format error into EReadError, so a caller of the stream readers catches one
    // exception type for bad content.
    try {
        bitmap->LoadFromBytes(bytes);
    } catch (const EInvalidGraphic& e) {
        throw EReadError(e.Message);
    }
}

// ------------------------------------------------------------------ store

Tgr2DStorage::Tgr2DStorage(Integer colHint, Integer rowHint) : ColCapacityHint(colHint), RowCapacityHint(rowHint) {}

// Clears every row including row 0, which releases bitmap references before the table is freed.
Tgr2DStorage::~Tgr2DStorage() { ClearRowsFrom(0, true); }

// A cell exists only within the row's count, not its whole capacity. Column c is kept in slot c -
// 1, and row 0 is accepted.
bool Tgr2DStorage::HasCell(Integer col, Integer row) const {
    return row >= 0 && row < RowTableCapacity() && col >= 1 && col <= rows_[std::size_t(row)].count;
}

Integer Tgr2DStorage::RowColCount(Integer row) const {
    return row >= 0 && row < RowTableCapacity() ? rows_[std::size_t(row)].count : 0;
}

// The number of allocated slots, which can be larger than RowColCount.
Integer Tgr2DStorage::RowColCapacity(Integer row) const {
    return row >= 0 && row < RowTableCapacity() ? static_cast<Integer>(rows_[std::size_t(row)].values.size()) : 0;
}

// Only bitmap cells hold a reference; passing true gives back the one taken in SetBitmapCell. The
// kind is not reset here, so callers set it themselves.
void Tgr2DStorage::ReleaseCell(Cell& cell, TgrStoreCellKind kind) {
    if (kind == ckBitmap && cell.bitmap) ReferenceBitmap(cell.bitmap, true);
    cell = Cell();
}

// Rows cut off by the shrink are cleared first so their bitmap references are released. A negative
// n is treated as 0.
void Tgr2DStorage::SetRowCapacity(Integer n) {
    n = std::max(n, 0);
    for (Integer r = n; r < RowTableCapacity(); ++r) ClearRow(r, 0);
    rows_.resize(std::size_t(n));
}

// The row must already exist. Cells beyond n are released. n == 0 swaps in empty vectors, so
// Allocated() becomes false. The count always ends up equal to the new capacity.
void Tgr2DStorage::SetColCapacity(Integer row, Integer n) {
    Row& r = rows_[std::size_t(row)];
    n = std::max(n, 0);
    for (std::size_t c = std::size_t(n); c < r.values.size(); ++c) ReleaseCell(r.values[c], r.kinds[c]);
    if (n == 0) {
        r.values = {};
        r.kinds = {};
    } else {
        r.values.resize(std::size_t(n));
        r.kinds.resize(std::size_t(n), ckEmpty);
    }
    r.count = n;
}

// The first growth gives RowCapacityHint + 1 slots (row 0 plus the hint); later growth adds 10
// slots of headroom. For example, with hint 5, row 3 gives 6 slots and row 20 gives 30.
void Tgr2DStorage::EnsureRow(Integer row) {
    if (row < RowTableCapacity()) return;
    SetRowCapacity(row < RowCapacityHint + 1 ? RowCapacityHint + 1 : row + 10);
}

// If the capacity already covers col, only the count is raised. Otherwise the row is resized to
// the hint or col + 10, and SetColCapacity sets the count to that new size. For example, with hint
// 8, col 3 gives 8 slots and col 12 gives 22.
void Tgr2DStorage::EnsureCol(Integer col, Integer row) {
    Row& r = rows_[std::size_t(row)];
    if (r.count >= col) return;
    if (static_cast<Integer>(r.values.size()) >= col) {
        r.count = col;
        return;
    }
    SetColCapacity(row, col < ColCapacityHint ? ColCapacityHint : col + 10);
}

TgrStoreCellKind Tgr2DStorage::GetKind(Integer col, Integer row) const {
    if (!HasCell(col, row)) return ckEmpty;
    return rows_[std::size_t(row)].kinds[std::size_t(col - 1)];
}

// Image names come back as strings like text, and a bitmap comes back as its object reference.
Variant Tgr2DStorage::GetValue(Integer col, Integer row) const {
    if (!HasCell(col, row)) return Variant();
    const Row& r = rows_[std::size_t(row)];
    const Cell& c = r.values[std::size_t(col - 1)];
    switch (r.kinds[std::size_t(col - 1)]) {
        case ckText:
        case ckImageRef: return Variant(c.text);
        case ckInteger: return Variant(c.number);
        case ckBitmap: return ObjectToVariant(c.bitmap);
        case ckNull: return Variant::NullValue();
        default: return Variant();
    }
}

// The slot and the row's count stay as they are; only the content is released and the kind set to
// empty.
void Tgr2DStorage::ClearCell(Integer col, Integer row) {
    if (!HasCell(col, row)) return;
    Row& r = rows_[std::size_t(row)];
    ReleaseCell(r.values[std::size_t(col - 1)], r.kinds[std::size_t(col - 1)]);
    r.kinds[std::size_t(col - 1)] = ckEmpty;
}

// The slot must exist. Setting the same bitmap again returns early so its reference is not taken
// twice; otherwise the old content is released before the new reference is taken.
void Tgr2DStorage::SetBitmapCell(Integer col, Integer row, TBitmap* bitmap) {
    Row& r = rows_[std::size_t(row)];
    Cell& c = r.values[std::size_t(col - 1)];
    TgrStoreCellKind& k = r.kinds[std::size_t(col - 1)];
    if (k == ckBitmap && c.bitmap == bitmap) return;
    ReleaseCell(c, k);
    c.bitmap = bitmap;
    k = ckBitmap;
    ReferenceBitmap(bitmap, false);
}

// Positions outside the store are ignored. An Empty value on a cell that is already empty returns
// before anything grows.
void Tgr2DStorage::SetValue(Integer col, Integer row, TgrStoreCellKind kind, const Variant& value) {
    if (col < 1 || row < 0) return;
    TgrStoreCellKind old = GetKind(col, row);
    if (value.IsEmpty() && old == ckEmpty) return;
    // Convert before anything changes, so a value that does not convert
    // leaves the cell as it was.
    Integer number = 0;
    std::string text;
    TBitmap* bitmap = nullptr;
    if (!value.IsEmpty()) {
        if (kind == ckInteger) number = value.AsInteger();
        else if (kind == ckText || kind == ckImageRef) text = VarToStr(value);
        else if (kind == ckBitmap) bitmap = static_cast<TBitmap*>(VariantToObject(value));
    }
    // The table grows before the kind is examined, so even a Null marker gets a slot.
    EnsureRow(row);
    EnsureCol(col, row);
    Row& r = rows_[std::size_t(row)];
    std::size_t i = std::size_t(col - 1);
    // An Empty value, ckEmpty, ckNull and any kind above ckNull all clear the cell. Only a
    // non-empty value with ckNull leaves a Null marker behind.
    if (value.IsEmpty() || kind == ckEmpty || kind == ckNull || kind > ckNull) {
        ClearCell(col, row);
        if (!value.IsEmpty() && kind == ckNull) r.kinds[i] = ckNull;
        return;
    }
    switch (kind) {
        case ckInteger:
            // A change of kind clears the cell first, so a bitmap reference is released. For the
            // same kind only number is overwritten.
            if (old != ckEmpty && old != ckInteger) ClearCell(col, row);
            r.values[i].number = number;
            break;
        case ckBitmap:
            if (old != ckEmpty && old != ckBitmap) ClearCell(col, row);
            SetBitmapCell(col, row, bitmap);
            break;
        default:  // text and image names
            // Text and image names share the text field, so switching between those two kinds
            // overwrites it without clearing.
            if (old == ckInteger || old == ckBitmap || old == ckNull) ClearCell(col, row);
            r.values[i].text = text;
            break;
    }
    // The kind is written last. For a bitmap, SetBitmapCell has already set it.
    r.kinds[i] = kind;
}

// Rows outside the table are ignored. With the default of -1, the cells are cleared but the
// capacity stays.
void Tgr2DStorage::ClearRow(Integer row, Integer newColCount) {
    if (row < 0 || row >= RowTableCapacity()) return;
    Row& r = rows_[std::size_t(row)];
    if (r.Allocated())
        for (Integer c = 1; c <= r.count; ++c) ClearCell(c, row);
    if (newColCount >= 0) SetColCapacity(row, newColCount);
}

// Starts at row 1, so the saved row is left alone, and rows shorter than col are skipped.
void Tgr2DStorage::ClearColumn(Integer col) {
    if (col <= 0) return;
    for (Integer r = 1; r < RowTableCapacity(); ++r)
        if (rows_[std::size_t(r)].count >= col) ClearCell(col, r);
}

// A first of 1 becomes 0, so clearing all data rows also clears the saved row. With shrink, first
// 5 keeps 6 slots (rows 0 to 5, row 5 emptied), while first 0 leaves no slots at all.
void Tgr2DStorage::ClearRowsFrom(Integer first, bool shrink) {
    if (first == 1) first = 0;
    first = std::max(first, 0);
    for (Integer r = first; r < RowTableCapacity(); ++r) ClearRow(r, 0);
    if (shrink && first < RowTableCapacity()) SetRowCapacity(first == 0 ? 0 : first + 1);
}

// Row 0 is never counted. Any row with allocated slots counts as used, even if all of its cells
// are empty.
Integer Tgr2DStorage::LastUsedRow() const {
    for (Integer r = RowTableCapacity() - 1; r >= 1; --r)
        if (rows_[std::size_t(r)].Allocated()) return r;
    return 0;
}

// Scans down from the count, so trailing empty slots do not raise the result.
Integer Tgr2DStorage::LastUsedCol(Integer row) const {
    if (row < 0 || row >= RowTableCapacity()) return 0;
    const Row& r = rows_[std::size_t(row)];
    for (Integer c = r.count; c >= 1; --c)
        if (r.kinds[std::size_t(c - 1)] != ckEmpty) return c;
    return 0;
}

// In each row reaching first, the cells from first to the smaller of count and last are cleared,
// later cells move left, and the freed tail is reset. For example, with count 10 and columns 3 to
// 5 deleted, cells 6 to 10 move to 3 to 7, the count becomes 7, and the capacity of 10 stays
// because fewer than 8 slots are spare.
void Tgr2DStorage::DeleteColumns(Integer first, Integer last) {
    first = std::max(first, 1);
    if (last < first) return;
    for (Integer row = 0; row < RowTableCapacity(); ++row) {
        Row& r = rows_[std::size_t(row)];
        if (r.count < first) continue;
        Integer m = std::min(r.count, last);
        for (Integer c = first; c <= m; ++c) ClearCell(c, row);
        Integer removed = m - first + 1;
        for (Integer c = m + 1; c <= r.count; ++c) {
            r.values[std::size_t(c - removed - 1)] = std::move(r.values[std::size_t(c - 1)]);
            r.kinds[std::size_t(c - removed - 1)] = r.kinds[std::size_t(c - 1)];
        }
        Integer count = r.count - removed;
        for (Integer c = count + 1; c <= r.count; ++c) {
            r.values[std::size_t(c - 1)] = Cell();
            r.kinds[std::size_t(c - 1)] = ckEmpty;
        }
        Integer capacity = static_cast<Integer>(r.values.size());
        // A row left with no cells, or with 8 or more spare slots, is reallocated to its exact
        // count; a count of 0 frees the row.
        if (capacity - count < 8 && count != 0) {
            r.count = count;
        } else {
            SetColCapacity(row, count);
        }
    }
}

// The range is clamped to the table, and each row is cleared so its bitmaps are released. erase
// then moves the later rows up and the table gets smaller. A first of 0 takes the saved row too.
void Tgr2DStorage::DeleteRows(Integer first, Integer last) {
    first = std::max(first, 0);
    if (last < first || first >= RowTableCapacity()) return;
    last = std::min(last, RowTableCapacity() - 1);
    for (Integer r = last; r >= first; --r) ClearRow(r, 0);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
}

// dest must already exist. A missing or unallocated source empties dest but keeps its capacity.
// Copying through SetValue takes a new bitmap reference for each copied cell, and cells in dest
// beyond the source count are cleared.
void Tgr2DStorage::CopyRow(Integer source, Integer dest) {
    if (RowTableCapacity() == 0 || dest < 0 || dest >= RowTableCapacity() || source == dest) return;
    if (source < 0 || source >= RowTableCapacity() || !rows_[std::size_t(source)].Allocated()) {
        ClearRow(dest);
        return;
    }
    Integer count = rows_[std::size_t(source)].count;
    for (Integer c = 1; c <= count; ++c) SetValue(c, dest, GetKind(c, source), GetValue(c, source));
    for (Integer c = count + 1; c <= RowColCount(dest); ++c) ClearCell(c, dest);
}

// With an empty table, CopyRow returns without doing anything, so nothing is saved.
void Tgr2DStorage::RememberRow(Integer row) { CopyRow(row, 0); }

// The buffer is freed after the copy, so a second restore finds an unallocated source and empties
// the row.
void Tgr2DStorage::RestoreRow(Integer row) {
    CopyRow(0, row);
    DiscardRow();
}

void Tgr2DStorage::DiscardRow() { ClearRow(0, 0); }

// When other has used rows, rows beyond its last are cleared and this table is sized to at least
// RowCapacityHint + 1, which keeps this store's row 0. When other has no used rows, everything
// here is emptied, row 0 included.
void Tgr2DStorage::Assign(const Tgr2DStorage& other) {
    if (&other == this) return;
    Integer last = other.LastUsedRow();
    if (last > 0) {
        for (Integer r = last + 1; r < RowTableCapacity(); ++r) ClearRow(r, 0);
        SetRowCapacity(std::max(RowCapacityHint + 1, last + 1));
    } else {
        ClearRowsFrom(0, true);
    }
    for (Integer r = 1; r <= last; ++r) {
        Integer used = other.LastUsedCol(r);
        if (used == 0) {
            ClearRow(r, 0);
            continue;
        }
        // The row is sized to the larger of its used columns and the hint before it is filled,
        // working from the highest column down.
        ClearRow(r, std::max(used, ColCapacityHint));
        for (Integer c = used; c >= 1; --c) SetValue(c, r, other.GetKind(c, r), other.GetValue(c, r));
    }
}

// ------------------------------------------------------------- streaming

void Tgr2DStorage::WriteCellData(TStream& stream) const {
    // Each distinct bitmap pointer gets a number the first time it is met, counting from 1. For
    // example, cells holding A, B, A are written as 1, 2, 1, and two files follow.
    TgrBitmapSet numbered;  // elements do not own their bitmaps
    std::vector<TBitmap*> bitmaps;
    Integer last = LastUsedRow();
    for (Integer r = 1; r <= last; ++r) {
        // A row with no non-empty cell is skipped. Trailing empty cells are not written, but empty
        // cells between values are written as a bare kind byte.
        Integer n = LastUsedCol(r);
        if (n == 0) continue;
        WriteInt(stream, r);
        WriteInt(stream, n);
        const Row& row = rows_[std::size_t(r)];
        for (Integer c = 1; c <= n; ++c) {
            TgrStoreCellKind kind = row.kinds[std::size_t(c - 1)];
            const Cell& cell = row.values[std::size_t(c - 1)];
            Byte k = kind;
            stream.WriteBuffer(&k, 1);
            switch (kind) {
                case ckText:
                case ckImageRef:
                    WriteInt(stream, static_cast<Integer>(cell.text.size()));
                    if (!cell.text.empty()) stream.WriteBuffer(cell.text.data(), static_cast<Integer>(cell.text.size()));
                    break;
                case ckInteger: WriteInt(stream, cell.number); break;
                case ckBitmap: {
                    TgrBitmapElement* e = FindOrAddBitmap(&numbered, cell.bitmap);
                    if (e->StreamNumber == 0) {
                        bitmaps.push_back(cell.bitmap);
                        e->StreamNumber = static_cast<Integer>(bitmaps.size());
                    }
                    WriteInt(stream, e->StreamNumber);
                    break;
                }
                // Empty and Null cells write only their kind byte.
                default: break;
            }
        }
    }
    // Data rows start at 1, so 0 can mark the end of the rows.
    WriteInt(stream, 0);
    WriteInt(stream, static_cast<Integer>(bitmaps.size()));
    // The files come in number order, since bitmaps was filled in the order the numbers were
    // handed out.
    for (TBitmap* b : bitmaps) WriteBitmapFile(stream, b);
}

// With a column map, only the mapped columns are cleared and the rest of the store stays. Without
// one, the whole store is emptied, including row 0.
void Tgr2DStorage::ReadCellData(TStream& stream, const std::vector<Integer>* columnMap) {
    if (columnMap) {
        for (Integer col : *columnMap)
            if (col > 0) ClearColumn(col);
    } else {
        ClearRowsFrom(0, true);
    }
    std::vector<TgrBitmapElement*> bitmaps;
    auto targetColumn = [&](Integer i) {
        // Stream columns beyond the map keep their own number. For example, with the map {3, 0},
        // stream column 1 goes to 3, column 2 is dropped, and column 3 stays 3.
        if (columnMap && i - 1 < static_cast<Integer>(columnMap->size())) return (*columnMap)[std::size_t(i - 1)];
        return i;
    };

    // The reader holds a reference of its own to every bitmap it makes, so
    // a cell overwritten later in the stream cannot free one that is still
    // to be named or filled. Letting go of them at the end drops the
    // bitmaps no cell kept (unmapped columns, rows below 1, overwritten
    // cells, or a stream that broke off).
    auto dropUnused = [&bitmaps] {
        // Gives back the reader's own reference for each bitmap it created; slots never named stay
        // null and are skipped.
        for (TgrBitmapElement* e : bitmaps)
            if (e) ReferenceBitmap(e->Bitmap, true);
        bitmaps.clear();
    };
    try {
        for (Integer row = ReadInt(stream); row != 0; row = ReadInt(stream)) {
            // Row and column numbers are bounded before anything grows: a
            // huge number would overflow the growth step or allocate slots
            // for rows that never come.
            if (row > RowLimit) throw EReadError("Stream read error");
            Integer n = ReadInt(stream);
            // Each cell takes at least its kind byte, so n can be no larger than the bytes left.
            if (n < 0 || n > Remaining(stream)) throw EReadError("Invalid cell count in cell data");
            for (Integer i = 1; i <= n; ++i) {
                Byte kind = 0;
                stream.ReadBuffer(&kind, 1);
                Integer col = targetColumn(i);
                if (col > ColLimit) throw EReadError("Stream read error");
                // Cells in rows below 1 or columns below 1 are still read so the stream stays in
                // step, but they are not stored.
                bool store = col >= 1 && row >= 1;
                switch (kind) {
                    case ckText:
                    case ckImageRef: {
                        Integer length = ReadInt(stream);
                        if (length < 0 || length > Remaining(stream)) throw EReadError("Stream read error");
                        std::string text(std::size_t(length), '\0');
                        if (length > 0) stream.ReadBuffer(text.data(), length);
                        if (store) SetValue(col, row, TgrStoreCellKind(kind), Variant(text));
                        break;
                    }
                    case ckInteger: {
                        Integer v = ReadInt(stream);
                        if (store) SetValue(col, row, ckInteger, Variant(v));
                        break;
                    }
                    case ckBitmap: {
                        Integer k = ReadInt(stream);
                        // Every number needs a bitmap file after the cells.
                        if (k < 1 || k > Remaining(stream) / 14) throw EReadError("Invalid bitmap number in cell data");
                        // Numbers can come in any order; any gaps stay null until they are named.
                        if (static_cast<Integer>(bitmaps.size()) < k) bitmaps.resize(std::size_t(k), nullptr);
                        if (!bitmaps[std::size_t(k - 1)]) {
                            // The bitmap starts empty. Cells can point to it now, and its pixels
                            // arrive later when the files are read.
                            bitmaps[std::size_t(k - 1)] = NewSharedBitmap();
                            ++bitmaps[std::size_t(k - 1)]->RefCount;  // the reader's own
                        }
                        if (store) SetValue(col, row, ckBitmap, ObjectToVariant(bitmaps[std::size_t(k - 1)]->Bitmap));
                        break;
                    }
                    case ckNull:
                        if (store) SetValue(col, row, ckNull, Variant::NullValue());
                        break;
                    case ckEmpty: break;
                    default: throw EReadError("Invalid cell kind in cell data");
                }
            }
        }

        // Only numbers already named get their files loaded. Any other file is read into a scratch
        // bitmap, so the stream position stays correct.
        Integer m = ReadInt(stream);
        if (m < 0) throw EReadError("Invalid bitmap count in cell data");
        for (Integer i = 0; i < m; ++i) {
            if (i < static_cast<Integer>(bitmaps.size()) && bitmaps[std::size_t(i)]) {
                ReadBitmapFile(stream, bitmaps[std::size_t(i)]->Bitmap);
            } else {
                TBitmap scratch;
                ReadBitmapFile(stream, &scratch);
            }
        }
    } catch (...) {
        dropUnused();
        throw;
    }
    dropUnused();
}
