// Layout files, and the tagged layout form older versions wrote: the
// grid's properties, its columns' and rows' attributes and its stored cell
// values as a tagged list of named values (the platform's filer values).
// Such layouts are still read; reading applies what the stream holds and
// refuses unknown names, values of the wrong type and counts beyond the
// grid's limits. Layouts are written as a stream component (TSGridStream).

#include <algorithm>
#include <functional>
#include <map>

#include "grid/GridStreamPrivate.h"
#include "grid/TSGrid.h"
#include "platform/core/Exception.h"
#include "platform/core/Filer.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"

namespace {

const char* const kLayoutTag = "TgrGridLayout";
constexpr Integer kLayoutVersion = 1;
// Counts a layout may set; larger ones are refused before anything grows.
constexpr Integer kMaxLayoutCols = 10000;
// Row and column counts are checked against these limits before SetCols or SetRows is called. A
// hostile count is refused before anything is allocated.
constexpr Integer kMaxLayoutRows = 10000000;

// Display positions read from a layout are placed once every column has
// its attributes (data column -> display position).
thread_local std::map<Integer, Integer>* pendingDisplayCols = nullptr;

// Every refusal raises EReadError with a shared prefix. Properties applied before the refusal are
// not reverted in this file.
[[noreturn]] void RefuseLayout(const std::string& what) { throw EReadError("Invalid grid layout: " + what); }

// Both bounds are inclusive. For example, with low 0 and high 15, a value of 16 raises "property
// kinds 16 out of range".
Integer ReadLayoutBounded(TReader& r, Integer low, Integer high, const std::string& name) {
    Integer v = r.ReadInteger();
    if (v < low || v > high) RefuseLayout(name + " " + std::to_string(v) + " out of range");
    return v;
}

// One named attribute: its property id (-1: always written), how it is
// written and how it is read back.
template <class Owner>
struct LayoutProp {
    // ReadProps matches this name exactly and case-sensitively. WriteProps writes it just before
    // the value.
    const char* Name;
    // An id of -1 is always written. Any other id is written only when the caller's id set
    // contains it.
    TgrPropId Id;
    std::function<void(TWriter&, Owner&)> Write;
    std::function<void(TReader&, Owner&)> Read;
};

// The enum is stored as its integer value. Reading accepts only 0..high, inclusive, before casting
// back to E.
template <class Owner, class E>
LayoutProp<Owner> EnumProp(const char* name, TgrPropId id, E (*get)(Owner&), void (*set)(Owner&, E), Integer high) {
    return {name, id, [get](TWriter& w, Owner& o) { w.WriteInteger(Integer(get(o))); },
            [set, name, high](TReader& r, Owner& o) { set(o, E(ReadLayoutBounded(r, 0, high, name))); }};
}

// The colour is widened from a 32-bit unsigned value, so colours with the top bit set are stored
// as non-negative. On reading, any bits above the low 32 are dropped and the range is not checked.
template <class Owner>
LayoutProp<Owner> ColorProp(const char* name, TgrPropId id, TColor (*get)(Owner&), void (*set)(Owner&, TColor)) {
    return {name, id, [get](TWriter& w, Owner& o) { w.WriteInteger(Int64(std::uint32_t(get(o)))); },
            [set](TReader& r, Owner& o) { set(o, TColor(std::uint32_t(r.ReadInt64()))); }};
}

template <class Owner>
LayoutProp<Owner> BoolProp(const char* name, TgrPropId id, bool (*get)(Owner&), void (*set)(Owner&, bool)) {
    return {name, id, [get](TWriter& w, Owner& o) { w.WriteBoolean(get(o)); },
            [set](TReader& r, Owner& o) { set(o, r.ReadBoolean()); }};
}

// Out-of-range values are refused rather than clamped, so the setter only ever sees values within
// low..high.
template <class Owner>
LayoutProp<Owner> IntProp(const char* name, TgrPropId id, Integer (*get)(Owner&), void (*set)(Owner&, Integer),
                          Integer low, Integer high) {
    return {name, id, [get](TWriter& w, Owner& o) { w.WriteInteger(get(o)); },
            [set, name, low, high](TReader& r, Owner& o) { set(o, ReadLayoutBounded(r, low, high, name)); }};
}

// Text has no length or content check beyond what ReadString itself does.
template <class Owner>
LayoutProp<Owner> TextProp(const char* name, TgrPropId id, std::string (*get)(Owner&),
                           void (*set)(Owner&, const std::string&)) {
    return {name, id, [get](TWriter& w, Owner& o) { w.WriteString(get(o)); },
            [set](TReader& r, Owner& o) { set(o, r.ReadString()); }};
}

using G = TgrBaseGrid;
// The order of this list is the write order. Reading looks each name up, so names may come in any
// order. A name that repeats calls its setter again, and the last value wins.
const std::vector<LayoutProp<G>>& GridProps() {
    static const std::vector<LayoutProp<G>> props = {
        IntProp<G>("DefaultColWidth", -1, [](G& g) { return g.DefaultColWidth(); },
                   [](G& g, Integer v) { g.SetDefaultColWidth(v); }, 0, 100000),
        IntProp<G>("DefaultRowHeight", -1, [](G& g) { return g.DefaultRowHeight(); },
                   [](G& g, Integer v) { g.SetDefaultRowHeight(v); }, 0, 100000),
        BoolProp<G>("HeadingOn", -1, [](G& g) { return g.GetHeadingOn(); }, [](G& g, bool v) { g.SetHeadingOn(v); }),
        IntProp<G>("HeadingHeight", -1, [](G& g) { return g.HeadingHeight(); },
                   [](G& g, Integer v) { g.SetHeadingHeight(v); }, 0, 100000),
        BoolProp<G>("RowBarOn", -1, [](G& g) { return g.RowBarOn(); }, [](G& g, bool v) { g.SetRowBarOn(v); }),
        IntProp<G>("RowBarWidth", -1, [](G& g) { return g.RowBarWidth(); },
                   [](G& g, Integer v) { g.SetRowBarWidth(v); }, 0, 100000),
        EnumProp<G, TgrGridMode>("GridMode", -1, [](G& g) { return g.GridMode(); },
                                 [](G& g, TgrGridMode v) { g.SetGridMode(v); }, gmBrowse),
        EnumProp<G, TgrGridLines>("GridLines", -1, [](G& g) { return g.GridLines(); },
                                  [](G& g, TgrGridLines v) { g.SetGridLines(v); }, glBoth),
        ColorProp<G>("LineColor", -1, [](G& g) { return g.LineColor(); }, [](G& g, TColor v) { g.SetLineColor(v); }),
        ColorProp<G>("Color", gpColor, [](G& g) { return g.Color(); }, [](G& g, TColor v) { g.SetColor(v); }),
        ColorProp<G>("HeadingColor", gpColor, [](G& g) { return g.HeadingColor(); },
                     [](G& g, TColor v) { g.SetHeadingColor(v); }),
        EnumProp<G, TgrHorzAlignment>("HorzAlignment", gpHorzAlignment, [](G& g) { return g.HorzAlignment(); },
                                      [](G& g, TgrHorzAlignment v) { g.SetHorzAlignment(v); }, htaDefault),
        EnumProp<G, TgrVertAlignment>("VertAlignment", gpVertAlignment, [](G& g) { return g.VertAlignment(); },
                                      [](G& g, TgrVertAlignment v) { g.SetVertAlignment(v); }, vtaDefault),
        EnumProp<G, TgrWordWrap>("WordWrap", gpWordWrap, [](G& g) { return g.WordWrap(); },
                                 [](G& g, TgrWordWrap v) { g.SetWordWrap(v); }, wwDefault),
        EnumProp<G, TgrRowSelectMode>("RowSelectMode", -1, [](G& g) { return g.RowSelectMode(); },
                                      [](G& g, TgrRowSelectMode v) { g.SetRowSelectMode(v); }, rsMulti),
        EnumProp<G, TgrColSelectMode>("ColSelectMode", -1, [](G& g) { return g.ColSelectMode(); },
                                      [](G& g, TgrColSelectMode v) { g.SetColSelectMode(v); }, csMulti),
        EnumProp<G, TgrSelectionType>("SelectionType", -1, [](G& g) { return g.SelectionType(); },
                                      [](G& g, TgrSelectionType v) { g.SetSelectionType(v); }, sltColor),
        ColorProp<G>("SelectionColor", -1, [](G& g) { return g.SelectionColor(); },
                     [](G& g, TColor v) { g.SetSelectionColor(v); }),
        EnumProp<G, TgrFocusBorder>("FocusBorder", -1, [](G& g) { return g.FocusBorder(); },
                                    [](G& g, TgrFocusBorder v) { g.SetFocusBorder(v); }, fbDouble),
        TextProp<G>("CheckBoxValues", -1, [](G& g) { return g.CheckBoxValues(); },
                    [](G& g, const std::string& v) { g.SetCheckBoxValues(v); }),
        IntProp<G>("FixedColCount", -1, [](G& g) { return g.FixedColCount(); },
                   [](G& g, Integer v) { g.SetFixedColCount(v); }, 0, kMaxLayoutCols),
    };
    // The table is built once, on first use. Function-local static initialisation is thread-safe.
    return props;
}

using C = TgrCol;
const std::vector<LayoutProp<C>>& ColProps() {
    static const std::vector<LayoutProp<C>> props = {
        IntProp<C>("DisplayCol", gpDisplayPos, [](C& c) { return c.DisplayCol(); },
                   [](C& c, Integer v) {
                       // While ReadTaggedGridLayout is reading columns, the position is only
                       // recorded, keyed by data column; a repeated entry for the same column
                       // overwrites the earlier one. Outside that read it is applied at once.
                       if (pendingDisplayCols) (*pendingDisplayCols)[c.GetDataCol()] = v;
                       else c.SetDisplayCol(v);
                   },
                   1, kMaxLayoutCols),
        IntProp<C>("Width", gpWidth, [](C& c) { return c.Width(); }, [](C& c, Integer v) { c.SetWidth(v); }, 0,
                   100000),
        BoolProp<C>("Visible", gpVisible, [](C& c) { return c.Visible(); }, [](C& c, bool v) { c.SetVisible(v); }),
        TextProp<C>("Heading", -1, [](C& c) { return c.GetHeading(); },
                    [](C& c, const std::string& v) { c.SetHeading(v); }),
        BoolProp<C>("ReadOnly", gpReadOnlyFlag, [](C& c) { return c.GetReadOnly(); },
                    [](C& c, bool v) { c.SetReadOnly(v); }),
        EnumProp<C, TgrControlType>("ControlType", gpControlType, [](C& c) { return c.ControlType(); },
                                    [](C& c, TgrControlType v) { c.SetControlType(v); }, ctDefault),
        EnumProp<C, TgrButtonType>("ButtonType", gpButtonType, [](C& c) { return c.ButtonType(); },
                                   [](C& c, TgrButtonType v) { c.SetButtonType(v); }, btDateTimePopup),
        EnumProp<C, TgrHorzAlignment>("HorzAlignment", gpHorzAlignment, [](C& c) { return c.GetHorzAlignment(); },
                                      [](C& c, TgrHorzAlignment v) { c.SetHorzAlignment(v); }, htaDefault),
        EnumProp<C, TgrVertAlignment>("VertAlignment", gpVertAlignment, [](C& c) { return c.VertAlignment(); },
                                      [](C& c, TgrVertAlignment v) { c.SetVertAlignment(v); }, vtaDefault),
        EnumProp<C, TgrWordWrap>("WordWrap", gpWordWrap, [](C& c) { return c.WordWrap(); },
                                 [](C& c, TgrWordWrap v) { c.SetWordWrap(v); }, wwDefault),
        ColorProp<C>("Color", gpColor, [](C& c) { return c.Color(); }, [](C& c, TColor v) { c.SetColor(v); }),
        ColorProp<C>("HeadingColor", -1, [](C& c) { return c.HeadingColor(); },
                     [](C& c, TColor v) { c.SetHeadingColor(v); }),
        BoolProp<C>("AllowGrayed", -1, [](C& c) { return c.GetAllowGrayed(); },
                    [](C& c, bool v) { c.SetAllowGrayed(v); }),
        TextProp<C>("CheckBoxValues", -1, [](C& c) { return c.CheckBoxValues(); },
                    [](C& c, const std::string& v) { c.SetCheckBoxValues(v); }),
    };
    return props;
}

// Writes one list of name/value pairs. ReadProps reads exactly this shape back.
template <class Owner>
void WriteProps(TWriter& w, Owner& owner, const std::vector<LayoutProp<Owner>>& props, const TgrPropIdSet& ids) {
    w.WriteListBegin();
    for (const auto& p : props) {
        // Attributes tied to a property id are written only when that id was requested.
        if (p.Id >= 0 && !ids.Contains(p.Id)) continue;
        w.WriteString(p.Name);
        p.Write(w, owner);
    }
    w.WriteListEnd();
}

// Names absent from the stream leave their attributes unchanged. The first unknown name stops the
// read with a refusal.
template <class Owner>
void ReadProps(TReader& r, Owner& owner, const std::vector<LayoutProp<Owner>>& props) {
    r.ReadListBegin();
    while (!r.EndOfList()) {
        std::string name = r.ReadString();
        // This is a linear search, which is acceptable given the short tables above.
        auto it = std::find_if(props.begin(), props.end(), [&](const auto& p) { return name == p.Name; });
        if (it == props.end()) RefuseLayout("unknown property \"" + name + "\"");
        it->Read(r, owner);
    }
    r.ReadListEnd();
}

}  // namespace

void ReadTaggedGridLayout(TgrBaseGrid& grid, TReader& r) {
    TgrGridCols* gridCols = grid.GridCols();
    TgrGridRows* gridRows = grid.GridRows();
    // The stream must begin with the layout tag stored as an identifier value. The value type is
    // checked first, so ReadIdent runs only when an identifier is actually next; any other opening
    // value is refused as not a grid layout.
    if (r.NextValue() != vaIdent || r.ReadIdent() != kLayoutTag) RefuseLayout("not a grid layout");
    // Only version 1 is accepted. Any other integer is refused before the grid is touched.
    if (r.ReadInteger() != kLayoutVersion) RefuseLayout("unknown version");
    // The kinds value is a bit set checked against 0..15. Each of the grid, columns and rows bits,
    // when present, adds its own section to the stream, in that fixed order.
    TgrPropKinds kinds = TgrPropKinds(ReadLayoutBounded(r, 0, 15, "property kinds"));
    if (kinds & PropKindBit(pkGrid)) ReadProps(r, grid, GridProps());
    if (kinds & PropKindBit(pkCols)) {
        // The count is set before any column is read, so ColAt(c) exists for every c up to Cols.
        grid.SetCols(ReadLayoutBounded(r, 0, kMaxLayoutCols, "Cols"));
        r.ReadListBegin();
        // Column attributes are applied by data column; display positions
        // last, from left to right, once every column exists.
        std::map<Integer, Integer> display;
        // The map is local and the pointer is thread-local, so a concurrent read on another thread
        // records nothing here.
        pendingDisplayCols = &display;
        // The pointer is cleared on every exit path. Otherwise it would dangle after the map is
        // destroyed, and later DisplayCol setters would write through it.
        try {
            // List entries belong to data columns 1, 2 and so on, in order. Fewer entries than
            // Cols leave the remaining columns as they are.
            for (Integer c = 1; !r.EndOfList(); ++c) {
                if (c > grid.Cols()) RefuseLayout("more columns than Cols");
                ReadProps(r, *gridCols->ColAt(c), ColProps());
            }
        } catch (...) {
            pendingDisplayCols = nullptr;
            throw;
        }
        pendingDisplayCols = nullptr;
        r.ReadListEnd();
        std::vector<std::pair<Integer, Integer>> order;  // (display, data)
        // Positions are sorted by display position, ties by data column, and then applied left to
        // right. For example, with data→position 1→3, 2→1 and 3→2, column 2 goes to position 1,
        // then column 3 to 2, then column 1 to 3.
        for (auto [dataCol, pos] : display) order.push_back({pos, dataCol});
        std::sort(order.begin(), order.end());
        // A position is bounded only by kMaxLayoutCols when read, so positions beyond the current
        // Cols are skipped here.
        for (auto [pos, dataCol] : order)
            if (pos <= grid.Cols()) gridCols->ColAt(dataCol)->SetDisplayCol(pos);
    }
    if (kinds & PropKindBit(pkRows)) {
        // Rows are set first, so each stored row number can be checked against the new count.
        grid.SetRows(ReadLayoutBounded(r, 0, kMaxLayoutRows, "Rows"));
        r.ReadListBegin();
        while (!r.EndOfList()) {
            // Each entry is a row number, a height and a visibility flag, in that order. Row
            // numbers may come in any order or repeat.
            Integer row = ReadLayoutBounded(r, 1, grid.Rows(), "row");
            Integer height = ReadLayoutBounded(r, 0, 100000, "row height");
            bool visible = r.ReadBoolean();
            gridRows->SetHeight(row, height);
            // Only hidden rows are changed here. A true flag leaves the row's visibility as it
            // was.
            if (!visible) gridRows->EnsureRow(row)->SetVisible(false);
        }
        r.ReadListEnd();
    }
    // A false flag means the layout holds no cell values and the stored data is left alone.
    if (r.ReadBoolean()) {
        std::vector<Byte> bytes = r.ReadBinary();
        TMemoryStream cells;
        // An empty block leaves the memory stream empty, and ReadStoredData gets a stream with
        // nothing in it.
        if (!bytes.empty()) cells.WriteBuffer(bytes.data(), Integer(bytes.size()));
        // Rewound, because writing leaves the position at the end.
        cells.Seek(0, soBeginning);
        grid.ReadStoredData(cells);
    }
}

void TgrBaseGrid::SaveLayoutToFile(const std::string& fileName, TgrPropKinds kinds, bool saveData,
                                   const TgrPropIdSet& ids) {
    // Commit runs only after the whole layout has been written. An exception from
    // SaveLayoutToStream skips it.
    TReplacingFileStream file(fileName);
    SaveLayoutToStream(file, kinds, saveData, ids);
    file.Commit();
}

void TgrBaseGrid::LoadLayoutFromFile(const std::string& fileName, bool byDataCol) {
    // The file is opened read-only, with a share mode that denies writes by others while the
    // layout is being loaded.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadLayoutFromStream(file, byDataCol);
}
