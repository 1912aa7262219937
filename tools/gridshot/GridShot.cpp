/*
 * Builds a form holding one grid from a JSON scenario, plays a script of key, typing, mouse,
 * scroll and call steps on that grid, then renders it to an image and reports its state as JSON.
 * Run parses the text and hands it to Build, which sets the grid's counts first, then its other
 * properties, then its columns, then its cell values. Run then passes each script entry to Step,
 * repainting after each one. Picture and StateJson read grid_, which Build sets, so they belong
 * after Run. Any unknown name or malformed value throws EGridShotError, and RunGridShotFiles ties
 * the whole run to files on disk.
 */
#include "tools/gridshot/GridShot.h"

#include <fstream>
#include <map>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "grid/GRGLib.h"
#include "grid/GridCombo.h"
#include "grid/GridComboGrid.h"
#include "platform/core/Clock.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Timers.h"
#include "tools/gridshot/GridShotPaint.h"

namespace {

// Looks up the JSON value's string in a name table. A miss throws an error naming the property and
// the string, so a mistyped name stops the run instead of falling back to a default.
template <class E>
E EnumOf(const std::map<std::string, E>& names, const QJsonValue& v, const char* what) {
    std::string name = v.toString().toStdString();
    auto it = names.find(name);
    if (it == names.end()) throw EGridShotError(std::string("Unknown ") + what + " \"" + name + "\"");
    return it->second;
}

// Each table maps an enum's spelled-out name to its value. Lookups are exact and case-sensitive.
const std::map<std::string, TgrGridMode> kGridModes{
    {"gmListBox", gmListBox}, {"gmEdit", gmEdit}, {"gmEditInsert", gmEditInsert}, {"gmBrowse", gmBrowse}};
const std::map<std::string, TgrRowSelectMode> kRowSelect{{"rsNone", rsNone}, {"rsSingle", rsSingle}, {"rsMulti", rsMulti}};
const std::map<std::string, TgrColSelectMode> kColSelect{{"csNone", csNone}, {"csSingle", csSingle}, {"csMulti", csMulti}};
const std::map<std::string, TgrSelectionType> kSelectionType{{"sltDefault", sltDefault}, {"sltColor", sltColor}};
const std::map<std::string, TgrFocusBorder> kFocusBorder{
    {"fbNone", fbNone}, {"fbDot", fbDot}, {"fbSingle", fbSingle}, {"fbDouble", fbDouble}};
// The names grid pictures were described with before ("glHorizontal",
// "glVertical") still read.
const std::map<std::string, TgrGridLines> kGridLines{{"glNone", glNone},           {"glHorzLines", glHorzLines},
                                                     {"glVertLines", glVertLines}, {"glBoth", glBoth},
                                                     {"glHorizontal", glHorzLines}, {"glVertical", glVertLines}};
const std::map<std::string, TgrWordWrap> kWordWrap{{"wwOn", wwOn}, {"wwOff", wwOff}, {"wwDefault", wwDefault}};
const std::map<std::string, TgrHorzAlignment> kHorz{
    {"htaLeft", htaLeft}, {"htaRight", htaRight}, {"htaCenter", htaCenter}, {"htaDefault", htaDefault}};
const std::map<std::string, TgrVertAlignment> kVert{
    {"vtaTop", vtaTop}, {"vtaBottom", vtaBottom}, {"vtaCenter", vtaCenter}, {"vtaDefault", vtaDefault}};
const std::map<std::string, TgrControlType> kControlType{
    {"ctNone", ctNone}, {"ctText", ctText}, {"ctCheck", ctCheck}, {"ctPicture", ctPicture}, {"ctDefault", ctDefault}};
const std::map<std::string, TgrButtonType> kButtonType{
    {"btCombo", btCombo},       {"btNormal", btNormal},     {"btNone", btNone},
    {"btDefault", btDefault},   {"btVertSpin", btVertSpin}, {"btHorzSpin", btHorzSpin},
    {"btDateTimeDropDown", btDateTimeDropDown}, {"btDateTimePopup", btDateTimePopup}};
const std::map<std::string, TgrRowChangedIndicator> kChanged{
    {"riOff", riOff}, {"riOn", riOn}, {"riAutoReset", riAutoReset}};
const std::map<std::string, TgrInactiveButtonState> kInactive{
    {"ibsNone", ibsNone}, {"ibsBackGround", ibsBackGround}, {"ibsPicture", ibsPicture}};
const std::map<std::string, TgrCellSelectMode> kCellSelect{{"cmNone", cmNone}, {"cmRange", cmRange}};
const std::map<std::string, TScrollStyle> kScrollBars{
    {"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}};
// Only these key names are accepted in "key" steps; any other name throws.
const std::map<std::string, Word16> kKeys{
    {"VK_LEFT", VK_LEFT},   {"VK_RIGHT", VK_RIGHT}, {"VK_UP", VK_UP},         {"VK_DOWN", VK_DOWN},
    {"VK_HOME", VK_HOME},   {"VK_END", VK_END},     {"VK_PRIOR", VK_PRIOR},   {"VK_NEXT", VK_NEXT},
    {"VK_TAB", VK_TAB},     {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE},
    {"VK_F2", VK_F2},       {"VK_DELETE", VK_DELETE}, {"VK_INSERT", VK_INSERT}};

// "#rrggbb" or a number (a colour value as the grid keeps it).
TColor ColorOf(const QJsonValue& v) {
    // A number is taken as the grid's own colour value and cast straight to 32 bits, so any
    // fraction is dropped.
    if (v.isDouble()) return TColor(static_cast<std::uint32_t>(v.toDouble()));
    std::string s = v.toString().toStdString();
    // Anything other than exactly seven characters starting with '#' is rejected before parsing.
    if (s.size() != 7 || s[0] != '#') throw EGridShotError("Colour \"" + s + "\" is not #rrggbb");
    // Worked example: "#ff8000" parses to 0xFF8000. Red 0xFF moves to the low byte, green 0x80
    // stays in the middle, and blue 0x00 moves to the high byte, giving 0x0080FF.
    unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
    // The grid's colours are 0x00bbggrr.
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A missing or non-array "shift" gives an empty shift state. Repeating a name has no further
// effect, and any unrecognised name throws.
TShiftState ShiftOf(const QJsonValue& v) {
    TShiftState s;
    for (const QJsonValue& e : v.toArray()) {
        std::string n = e.toString().toStdString();
        if (n == "ssShift") s.Include(ssShift);
        else if (n == "ssCtrl") s.Include(ssCtrl);
        else if (n == "ssAlt") s.Include(ssAlt);
        else throw EGridShotError("Unknown shift \"" + n + "\"");
    }
    return s;
}

// Booleans become the integers 1 and 0. Numbers are read with toInt, so only whole numbers keep
// their value. JSON null becomes a null variant, and everything else is taken as a string.
Variant ValueOf(const QJsonValue& v) {
    if (v.isBool()) return Variant(Integer(v.toBool() ? 1 : 0));
    if (v.isDouble()) return Variant(Integer(v.toInt()));
    if (v.isNull()) return Variant::NullValue();
    return Variant(v.toString().toStdString());
}

// "picture WxH" for a bitmap value.
std::string PictureText(const Variant& v) {
    auto* bitmap = static_cast<TBitmap*>(VariantToObject(v));
    // A value that holds no bitmap is reported as JSON null.
    if (!bitmap) return "null";
    // The text carries its own quotes, so it drops into the state JSON as a string.
    return "\"picture " + std::to_string(bitmap->Width()) + "x" + std::to_string(bitmap->Height()) + "\"";
}

// Escapes a string for JSON by serialising a one-element array compactly and stripping the
// brackets, so abc comes out of ["abc"] as "abc", quotes and escapes included.
std::string JsonText(const std::string& s) {
    return QString(QJsonDocument(QJsonArray{QString::fromStdString(s)}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1)
        .toStdString();
}

// Only keys present in the object change the font; everything else keeps its current setting.
void ApplyFont(TFont* font, const QJsonObject& o) {
    if (o.contains("Name")) font->SetName(o["Name"].toString().toStdString());
    if (o.contains("Size")) font->SetSize(o["Size"].toInt());
    if (o.contains("Color")) font->SetColor(ColorOf(o["Color"]));
    TFontStyles st = 0;
    if (o["Bold"].toBool()) st |= fsBold;
    if (o["Italic"].toBool()) st |= fsItalic;
    // Bold and italic are written together: giving only "Bold": true also clears italic, because a
    // missing key reads as false.
    if (o.contains("Bold") || o.contains("Italic")) font->SetStyle(st);
}

// Values are converted without type checks, so a non-number reads as 0 and a non-boolean as false.
// Names not listed here are offered to ApplyShotPaintGridProperty, and only when it also declines
// do they throw.
void ApplyGridProperty(TgrShotGrid* g, const std::string& name, const QJsonValue& v) {
    if (name == "Cols") g->SetCols(v.toInt());
    else if (name == "Rows") g->SetRows(v.toInt());
    else if (name == "DefaultColWidth") g->SetDefaultColWidth(v.toInt());
    else if (name == "DefaultRowHeight") g->SetDefaultRowHeight(v.toInt());
    else if (name == "HeadingOn") g->SetHeadingOn(v.toBool());
    else if (name == "RowBarOn") g->SetRowBarOn(v.toBool());
    else if (name == "HeadingHeight") g->SetHeadingHeight(v.toInt());
    else if (name == "RowBarWidth") g->SetRowBarWidth(v.toInt());
    else if (name == "GridMode") g->SetGridMode(EnumOf(kGridModes, v, "GridMode"));
    else if (name == "RowSelectMode") g->SetRowSelectMode(EnumOf(kRowSelect, v, "RowSelectMode"));
    else if (name == "ColSelectMode") g->SetColSelectMode(EnumOf(kColSelect, v, "ColSelectMode"));
    else if (name == "CellSelectMode") g->SetCellSelectMode(EnumOf(kCellSelect, v, "CellSelectMode"));
    else if (name == "SelectionType") g->SetSelectionType(EnumOf(kSelectionType, v, "SelectionType"));
    else if (name == "SelectionColor") g->SetSelectionColor(ColorOf(v));
    else if (name == "SelectionFontColor") g->SetSelectionFontColor(ColorOf(v));
    else if (name == "FocusBorder") g->SetFocusBorder(EnumOf(kFocusBorder, v, "FocusBorder"));
    else if (name == "FocusColor") g->SetFocusColor(ColorOf(v));
    else if (name == "FocusFontColor") g->SetFocusFontColor(ColorOf(v));
    else if (name == "GridLines") g->SetGridLines(EnumOf(kGridLines, v, "GridLines"));
    else if (name == "LineColor") g->SetLineColor(ColorOf(v));
    else if (name == "Color") g->SetColor(ColorOf(v));
    else if (name == "HeadingColor") g->SetHeadingColor(ColorOf(v));
    else if (name == "WordWrap") g->SetWordWrap(EnumOf(kWordWrap, v, "WordWrap"));
    else if (name == "HorzAlignment") g->SetHorzAlignment(EnumOf(kHorz, v, "HorzAlignment"));
    else if (name == "VertAlignment") g->SetVertAlignment(EnumOf(kVert, v, "VertAlignment"));
    else if (name == "AlwaysShowFocus") g->SetAlwaysShowFocus(v.toBool());
    else if (name == "AlwaysShowEditor") g->SetAlwaysShowEditor(v.toBool());
    else if (name == "Heading3D") g->SetHeading3D(v.toBool());
    else if (name == "Is3D") g->SetIs3D(v.toBool());
    else if (name == "RowChangedIndicator") g->SetRowChangedIndicator(EnumOf(kChanged, v, "RowChangedIndicator"));
    else if (name == "FixedColCount") g->SetFixedColCount(v.toInt());
    else if (name == "RightToLeft") g->SetRightToLeft(v.toBool());
    else if (name == "CheckBoxValues") g->SetCheckBoxValues(v.toString().toStdString());
    else if (name == "InactiveButtonState") g->SetInactiveButtonState(EnumOf(kInactive, v, "InactiveButtonState"));
    else if (name == "ScrollBars") g->SetScrollBars(EnumOf(kScrollBars, v, "ScrollBars"));
    else if (name == "ColMoving") g->SetColMoving(v.toBool());
    else if (name == "RowMoving") g->SetRowMoving(v.toBool());
    else if (name == "Font") ApplyFont(g->Font(), v.toObject());
    else if (name == "HeadingFont") ApplyFont(g->HeadingFont(), v.toObject());
    else if (ApplyShotPaintGridProperty(g, name, v)) return;
    else throw EGridShotError("Unknown grid property \"" + name + "\"");
}

// dataCol is 1-based. Keys arrive in QJsonObject's sorted order, so ComboItems is applied after
// ButtonType and its forced btCombo replaces any ButtonType given alongside it.
void ApplyColumn(TgrShotGrid* g, Integer dataCol, const QJsonObject& o) {
    TgrCol* col = g->Col(dataCol);
    if (!col) throw EGridShotError("No data column " + std::to_string(dataCol));
    for (auto it = o.begin(); it != o.end(); ++it) {
        std::string name = it.key().toStdString();
        const QJsonValue& v = it.value();
        if (name == "Heading") col->SetHeading(v.toString().toStdString());
        else if (name == "Width") col->SetWidth(v.toInt());
        else if (name == "ControlType") col->SetControlType(EnumOf(kControlType, v, "ControlType"));
        else if (name == "ButtonType") col->SetButtonType(EnumOf(kButtonType, v, "ButtonType"));
        else if (name == "HorzAlignment") col->SetHorzAlignment(EnumOf(kHorz, v, "HorzAlignment"));
        else if (name == "VertAlignment") col->SetVertAlignment(EnumOf(kVert, v, "VertAlignment"));
        else if (name == "HeadingHorzAlignment") col->SetHeadingHorzAlignment(EnumOf(kHorz, v, "HorzAlignment"));
        else if (name == "WordWrap") col->SetWordWrap(EnumOf(kWordWrap, v, "WordWrap"));
        else if (name == "Color") col->SetColor(ColorOf(v));
        else if (name == "HeadingColor") col->SetHeadingColor(ColorOf(v));
        else if (name == "ReadOnly") col->SetReadOnly(v.toBool());
        else if (name == "Visible") col->SetVisible(v.toBool());
        else if (name == "AllowGrayed") col->SetAllowGrayed(v.toBool());
        else if (name == "ComboItems") {
            // The combo's list becomes one column with one row per item; item i goes to row i+1 of
            // column 1.
            QJsonArray items = v.toArray();
            col->SetButtonType(btCombo);
            col->CreateCombo();
            TgrBaseGrid* list = col->Combo() ? col->Combo()->ComboGrid() : nullptr;
            // Throws when CreateCombo leaves the column without a combo, or the combo has no list
            // grid.
            if (!list) throw EGridShotError("The column's combo has no list");
            list->SetCols(1);
            list->SetRows(Integer(items.size()));
            for (int i = 0; i < items.size(); ++i) list->PutCellValue(1, i + 1, ValueOf(items[i]));
        }
        else if (name == "Font") {
            // The column's font starts as a copy of the grid font, so it differs only in the keys
            // the scenario gives.
            TFont f;
            f.Assign(*g->Font());
            ApplyFont(&f, v.toObject());
            col->SetFont(&f);
        } else if (!ApplyShotPaintColumnProperty(col, name, v))
            throw EGridShotError("Unknown column property \"" + name + "\"");
    }
}

}  // namespace

// Combos made for this grid are constructed with the grid as their argument.
TgrCombo* TgrShotGrid::CreateCombo() {
    return new TgrCombo(this);
}

// Combo lists are built with a null owner as the same shot grid type, wrapped in TgrComboGridOf.
TgrBaseGrid* TgrShotGrid::CreateComboGrid() { return new TgrComboGridOf<TgrShotGrid>(nullptr); }

void TgrShotGrid::InitComboGrid(TgrCombo* combo) {
    TgrBaseGrid::InitComboGrid(combo);
    // After the base setup, the list is told to store data, so the values ComboItems puts into it
    // are kept.
    if (combo) combo->ComboGrid()->SetStoreData(true);
}

TGridShot::TGridShot() {
    // Ensures a GUI application exists before Initialize and before any form is created.
    EnsureGuiApplication();
    Application->Initialize();
}

// Resets the application when the shot is destroyed.
TGridShot::~TGridShot() { Application->ResetForTesting(); }

void TGridShot::Run(const std::string& scenarioJson) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(scenarioJson), &error);
    // Rejects both unparsable text and valid JSON whose top level is not an object.
    if (doc.isNull() || !doc.isObject())
        throw EGridShotError("The scenario is not a JSON object: " + error.errorString().toStdString());
    QJsonObject scenario = doc.object();
    Build(scenario);
    // A missing "script" reads as an empty array, so the grid is pictured exactly as Build left
    // it.
    for (const QJsonValue& step : scenario["script"].toArray()) {
        if (!step.isObject()) throw EGridShotError("A script step is not an object");
        Step(step.toObject());
        // Repainting after every step means each step acts on the grid as drawn after the previous
        // one.
        grid_->Update();
    }
    grid_->Update();
}

void TGridShot::Build(const QJsonObject& scenario) {
    // Defaults are 400 by 240 pixels, and each side must lie within 1 to 8000.
    int width = scenario["width"].toInt(400), height = scenario["height"].toInt(240);
    if (width <= 0 || height <= 0 || width > 8000 || height > 8000)
        throw EGridShotError("The picture size must be within 1..8000 pixels");
    form_ = new TForm(Application);
    // The form is 20 pixels larger each way than the grid it holds.
    form_->SetBounds(0, 0, width + 20, height + 20);
    grid_ = new TgrShotGrid(form_);
    grid_->SetName("GridShot");
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, width, height);
    // A fixed Arial 8 font, copied to the heading, is the default. A "Font" or "HeadingFont"
    // property in the scenario overrides it later.
    grid_->Font()->SetName("Arial");
    grid_->Font()->SetSize(8);
    grid_->HeadingFont()->Assign(*grid_->Font());
    // Storing data makes PutCellValue keep the values written below and by script calls.
    grid_->SetStoreData(true);
    QJsonObject props = scenario["grid"].toObject();
    // Counts first, so columns and values find their places.
    for (const char* first : {"Cols", "Rows"})
        if (props.contains(first)) ApplyGridProperty(grid_, first, props[first]);
    // The remaining properties follow in the object's sorted key order, with Cols and Rows skipped
    // because they are already set.
    for (auto it = props.begin(); it != props.end(); ++it)
        if (it.key() != "Cols" && it.key() != "Rows") ApplyGridProperty(grid_, it.key().toStdString(), it.value());
    QJsonArray cols = scenario["columns"].toArray();
    // Entry i of "columns" configures data column i+1.
    for (int i = 0; i < cols.size(); ++i) ApplyColumn(grid_, i + 1, cols[i].toObject());
    QJsonArray rows = scenario["rows"].toArray();
    // Rows and values beyond the grid's Rows and Cols are ignored. For example, with Rows 2, a
    // third entry in "rows" is never read. Null entries leave the cell untouched.
    for (int r = 0; r < rows.size() && r < grid_->Rows(); ++r) {
        QJsonArray values = rows[r].toArray();
        for (int c = 0; c < values.size() && c < grid_->Cols(); ++c)
            if (!values[c].isNull()) grid_->PutCellValue(c + 1, r + 1, CellValue(values[c]));
    }
    // The form is shown, the grid focused and its scroll bars updated before any script step runs.
    form_->Show();
    grid_->SetFocus();
    grid_->UpdateScrollBars();
    grid_->Update();
}

// Each step does one thing, chosen by the first key found in the order key, type, click or
// clickAt, drag, scroll, call. Any other key present is ignored.
void TGridShot::Step(const QJsonObject& step) {
    TShiftState shift = ShiftOf(step["shift"]);
    // A point is a two-element array read as X then Y, in cells or pixels depending on the step.
    // Any other size throws.
    auto point = [](const QJsonValue& v) {
        QJsonArray a = v.toArray();
        if (a.size() != 2) throw EGridShotError("A point is two numbers");
        return TPoint{a[0].toInt(), a[1].toInt()};
    };
    if (step.contains("key")) {
        Word16 key = EnumOf(kKeys, step["key"], "key");
        grid_->DoKeyDown(key, shift);
    } else if (step.contains("type")) {
        // Each character of the text is handed to DoKeyPress as a key press.
        TypeCharacters(step["type"].toString().toStdString(), [this](char& key) { grid_->DoKeyPress(key); });
    } else if (step.contains("click") || step.contains("clickAt")) {
        TPoint p;
        // "click" names a cell as [col, row] and presses at its centre, and wins over "clickAt"
        // when both are present. A cell with Left 64 and width 64 is clicked at X 96.
        if (step.contains("click")) {
            TPoint cell = point(step["click"]);
            TRect r = grid_->CellPixels(cell.X, cell.Y);
            p = {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
        } else {
            p = point(step["clickAt"]);
        }
        // A click is a left-button press and release at the same point, with no movement between.
        grid_->MouseDown(mbLeft, shift, p.X, p.Y);
        grid_->MouseUp(mbLeft, shift, p.X, p.Y);
    } else if (step.contains("drag")) {
        QJsonArray a = step["drag"].toArray();
        if (a.size() != 2) throw EGridShotError("A drag is two points");
        TPoint from = point(a[0]), to = point(a[1]);
        grid_->MouseDown(mbLeft, shift, from.X, from.Y);
        // Moves carry ssLeft so they read as moves with the left button held. One move goes to the
        // midpoint, then one to the end: dragging from (10,10) to (110,30) passes (60,20).
        TShiftState held = shift;
        held.Include(ssLeft);
        grid_->MouseMove(held, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
        grid_->MouseMove(held, to.X, to.Y);
        grid_->MouseUp(mbLeft, shift, to.X, to.Y);
    } else if (step.contains("scroll")) {
        TPoint cell = point(step["scroll"]);
        // [col, row] becomes the grid's top-left cell.
        grid_->SetTopLeft(cell.X, cell.Y);
    } else if (step.contains("call")) {
        std::string name = step["call"].toString().toStdString();
        QJsonArray args = step["args"].toArray();
        // A missing argument reads as 0, so a call with no "args" works on display row or column
        // 0.
        auto arg = [&](int i) { return args.size() > i ? Integer(args[i].toInt()) : Integer(0); };
        if (name == "SelectRows") grid_->SelectDisplayRows(arg(0), arg(1));
        else if (name == "SelectCols") grid_->SelectDisplayCols(arg(0), arg(1), true);
        else if (name == "ChangeCurrentCell") grid_->ChangeCurrentCell(arg(0), arg(1));
        else if (name == "SetRowChanged") grid_->SetRowChanged(arg(0), true);
        else if (name == "PutCellValue") grid_->PutCellValue(arg(0), arg(1), CellValue(args.size() > 2 ? args[2] : QJsonValue()));
        else throw EGridShotError("Unknown call \"" + name + "\"");
    } else {
        throw EGridShotError("A script step needs key, type, click, clickAt, drag, scroll or call");
    }
}

// ShotPictureValue, which shares pictures_ across cells, gets the first chance to turn the value
// into a picture. Otherwise ValueOf converts it.
Variant TGridShot::CellValue(const QJsonValue& v) {
    Variant picture;
    return ShotPictureValue(v, pictures_, picture) ? picture : ValueOf(v);
}

QImage TGridShot::Picture() {
    // Repaints first, so the image includes every change from the script; copy() detaches it from
    // the grid's surface.
    grid_->Update();
    return grid_->Surface().copy();
}

// Writes the JSON by hand, in a fixed key order. Positions are [col, row] pairs, and gridStatus is
// the enum's integer value.
std::string TGridShot::StateJson() {
    TgrShotGrid* g = grid_;
    std::ostringstream o;
    TCellCoord_ts topLeft = g->TopLeftCell();
    o << "{\"current\":[" << g->CurrentDisplayCol() << "," << g->CurrentDisplayRow() << "],";
    o << "\"currentData\":[" << g->CurrentDataCol() << "," << g->CurrentDataRow() << "],";
    o << "\"anchor\":[" << g->AnchorCell().Col << "," << g->AnchorCell().Row << "],";
    o << "\"topLeft\":[" << topLeft.Col << "," << topLeft.Row << "],";
    o << "\"gridStatus\":" << int(g->GridStatus()) << ",";
    o << "\"selectedRows\":[";
    bool first = true;
    // Display rows 1 up to RowTotal minus one are checked, and the selected ones are listed in
    // ascending order.
    for (Integer r = 1; r < g->RowTotal(); ++r)
        if (g->IsDisplayRowSelected(r)) {
            o << (first ? "" : ",") << r;
            first = false;
        }
    o << "],\"selectedCols\":[";
    first = true;
    for (Integer c = 1; c < g->ColTotal(); ++c)
        if (g->IsDisplayColSelected(c)) {
            o << (first ? "" : ",") << c;
            first = false;
        }
    o << "],\"colWidths\":[";
    // Unlike the other lists, widths start at display column 0, so there is one entry per column
    // in ColTotal.
    for (Integer c = 0; c < g->ColTotal(); ++c) o << (c ? "," : "") << g->GetColWidthAt(c);
    o << "],\"colOrder\":[";
    // Entry k gives the data column shown at display column k+1.
    for (Integer c = 1; c < g->ColTotal(); ++c) o << (c > 1 ? "," : "") << g->DataColOfDisplay(c);
    o << "],\"editing\":" << (g->IsCellEditing() ? "true" : "false") << ",\"values\":[";
    // Values cover data rows 1..Rows and data columns 1..Cols, one array per row.
    for (Integer r = 1; r <= g->Rows(); ++r) {
        o << (r > 1 ? "," : "") << "[";
        for (Integer c = 1; c <= g->Cols(); ++c) {
            Variant v = g->GetCellValue(c, r);
            o << (c > 1 ? "," : "");
            // Empty and null cells are both written as null. Pictures are written by size, and
            // every other value as its string form in quotes.
            if (v.IsEmpty() || v.IsNull()) o << "null";
            else if (v.IsString()) o << JsonText(v.AsString());
            // A picture is named by its size, never by its address.
            else if (g->EffectiveControlType(c, r) == ctPicture) o << PictureText(v);
            else o << JsonText(v.AsString());
        }
        o << "]";
    }
    o << "]}";
    return o.str();
}

// Reads the whole scenario file and runs it. An empty pngPath skips the image and an empty
// statePath skips the state file.
void RunGridShotFiles(const std::string& scenarioPath, const std::string& pngPath, const std::string& statePath) {
    std::ifstream in(scenarioPath, std::ios::binary);
    if (!in) throw EGridShotError("Cannot read " + scenarioPath);
    std::stringstream text;
    text << in.rdbuf();
    TGridShot shot;
    shot.Run(text.str());
    // A failed PNG save throws, as does an unreadable scenario file.
    if (!pngPath.empty() && !shot.Picture().save(QString::fromStdString(pngPath), "PNG"))
        throw EGridShotError("Cannot write " + pngPath);
    if (!statePath.empty()) {
        std::ofstream out(statePath, std::ios::binary);
        out << shot.StateJson() << "\n";
        // The stream is checked after writing, so a failed open and a failed write both throw.
        if (!out) throw EGridShotError("Cannot write " + statePath);
    }
}
