/*
 * Builds a data-aware grid picture from a JSON scenario. Run parses the scenario and creates a
 * form sized to the picture. It fills a memory table from the field list and an optional CSV file,
 * binds the grid to the table through a data source, then applies cell colours, row selections and
 * the current record. Record numbers are turned into bookmarks by moving the table, so the current
 * record is set last. Picture repaints the grid and copies its surface, and RunDataGridShotFiles
 * reads a scenario file, runs it and writes a PNG.
 */
#include "tools/gridshot/GridShotData.h"

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dbgrid/DBGrid.h"
#include "memtable/CSVStreamFormat.h"
#include "memtable/MemTable.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Forms.h"
#include "tools/gridshot/GridShot.h"

namespace {

// Reads the whole file in binary mode, so line endings reach the JSON parser unchanged; a file
// that cannot be opened throws.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EGridShotError("Cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both a parse failure and valid JSON whose top level is not an object, such as an array, are
// refused.
QJsonObject ParseScenario(const std::string& json) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (doc.isNull() || !doc.isObject())
        throw EGridShotError("The scenario is not a JSON object: " + error.errorString().toStdString());
    return doc.object();
}

// Names must match exactly and are case-sensitive, so "String" throws.
TFieldType FieldTypeOf(const std::string& name) {
    if (name == "string") return ftString;
    if (name == "integer") return ftInteger;
    if (name == "largeint") return ftLargeint;
    if (name == "float") return ftFloat;
    if (name == "boolean") return ftBoolean;
    if (name == "date") return ftDate;
    throw EGridShotError("Unknown field type \"" + name + "\"");
}

// "#rrggbb" as the grid's 0x00bbggrr colour.
TColor JsonColorOf(const QJsonValue& v) {
    std::string s = v.toString().toStdString();
    if (s.size() != 7 || s[0] != '#') throw EGridShotError("Colour \"" + s + "\" is not #rrggbb");
    // The six hex digits are swapped end for end: "#112233" gives rgb 0x112233 and the colour
    // 0x332211.
    unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The bookmark of a record number (1-based).
std::string BookmarkOf(TqmtMemTable* table, int recNo) {
    // A missing "record" reads as 0 and is refused here; on success the table is left on that
    // record.
    if (recNo < 1 || recNo > table->RecordCount())
        throw EGridShotError("No record " + std::to_string(recNo));
    table->SetRecNo(recNo);
    return table->GetBookmark();
}

}  // namespace

// The GUI application must exist before it is initialized; the destructor resets it for the next
// harness.
TDataGridShot::TDataGridShot() {
    EnsureGuiApplication();
    Application->Initialize();
}

TDataGridShot::~TDataGridShot() { Application->ResetForTesting(); }

void TDataGridShot::Run(const std::string& scenarioJson, const std::string& baseDir) {
    QJsonObject scenario = ParseScenario(scenarioJson);
    QJsonObject data = scenario["data"].toObject();
    // Sizes default to 400 by 240, and the form is 20 pixels larger each way, so 400 x 240 gives a
    // 420 x 260 form.
    int width = scenario["width"].toInt(400), height = scenario["height"].toInt(240);
    if (width <= 0 || height <= 0 || width > 8000 || height > 8000)
        throw EGridShotError("The picture size must be within 1..8000 pixels");
    form_ = new TForm(Application);
    form_->SetBounds(0, 0, width + 20, height + 20);

    // Field definitions must be added before Open, and an empty field list is refused.
    table_ = new TqmtMemTable(form_);
    QJsonArray fields = data["fields"].toArray();
    if (fields.isEmpty()) throw EGridShotError("A data scenario needs fields");
    for (const QJsonValue& f : fields) {
        QJsonObject o = f.toObject();
        table_->FieldDefs().Add(o["name"].toString().toStdString(), FieldTypeOf(o["type"].toString().toStdString()),
                                o["size"].toInt(0));
    }
    table_->Open();
    std::string csv = data["csv"].toString().toStdString();
    if (!csv.empty()) {
        std::filesystem::path path(csv);
        // A relative CSV path is joined to baseDir, so class.csv under /s becomes /s/class.csv; an
        // absolute path or an empty baseDir leaves it as written.
        if (path.is_relative() && !baseDir.empty()) path = std::filesystem::path(baseDir) / path;
        TqmtCSVStreamFormat format;
        format.CSVQuote = '"';
        format.SetCSVFieldDelimiter(',');
        format.CSVRecordDelimiter = '\0';
        format.sfDef = 0;
        table_->ReadFileWithFormat(path.string(), &format);
    }

    source_ = new TDataSource(form_);
    source_->SetDataSet(table_);
    grid_ = new TgrDBGrid(form_);
    grid_->SetName("DataGridShot");
    grid_->SetParent(form_);
    grid_->SetBounds(0, 0, width, height);
    grid_->Font()->SetName("Arial");
    grid_->Font()->SetSize(8);
    grid_->HeadingFont()->Assign(*grid_->Font());
    ApplyGridOptions(scenario["grid"].toObject());
    grid_->SetDataSource(source_);

    for (const QJsonValue& c : data["cellColors"].toArray()) {
        QJsonObject o = c.toObject();
        std::string bookmark = BookmarkOf(table_, o["record"].toInt());
        grid_->SetCellColor(grid_->GetCol(Variant(o["field"].toString().toStdString()))->GetDataCol(),
                            Variant(bookmark), JsonColorOf(o["color"]));
    }
    for (const QJsonValue& s : data["selectRecords"].toArray()) {
        QJsonArray range = s.toArray();
        if (range.size() != 2) throw EGridShotError("A record range is two record numbers");
        std::string from = BookmarkOf(table_, range[0].toInt()), to = BookmarkOf(table_, range[1].toInt());
        grid_->SelectRows(Variant(from), Variant(to), true);
    }
    int current = data["current"].toInt(1);
    // BookmarkOf moved the table, so it goes back to the first record and steps current - 1
    // records; current 2 moves one step to record 2. An empty table is not moved.
    table_->First();
    if (table_->RecordCount() > 0) table_->MoveBy(current - 1);
    form_->Show();
    grid_->Update();
}

void TDataGridShot::ApplyGridOptions(const QJsonObject& options) {
    auto size = [&](const char* name, int fallback) {
        int v = options[name].toInt(fallback);
        if (v < 1 || v > 1000) throw EGridShotError(std::string(name) + " must be within 1..1000 pixels");
        return v;
    };
    // Only options that are present are applied. A present size outside 1..1000 throws, and a
    // non-numeric one falls back to 15 or 24.
    if (options.contains("HeadingHeight")) grid_->SetHeadingHeight(size("HeadingHeight", 15));
    if (options.contains("DefaultRowHeight")) grid_->SetDefaultRowHeight(size("DefaultRowHeight", 24));
    if (options.contains("RowBarOn")) grid_->SetRowBarOn(options["RowBarOn"].toBool());
    if (options.contains("ScrollBars")) {
        static const std::map<std::string, TScrollStyle> styles{
            {"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}};
        auto it = styles.find(options["ScrollBars"].toString().toStdString());
        if (it == styles.end()) throw EGridShotError("Unknown ScrollBars value");
        grid_->SetScrollBars(it->second);
    }
}

QImage TDataGridShot::Picture() {
    // The whole grid is repainted before its surface is copied, so the picture shows every change
    // made since Run.
    grid_->Invalidate();
    grid_->Update();
    return grid_->Surface().copy();
}

bool IsDataGridScenario(const std::string& scenarioPath) {
    // Any object with a "data" key counts, whatever its contents; an unreadable file or invalid
    // JSON throws rather than returning false.
    return ParseScenario(ReadText(scenarioPath)).contains("data");
}

void RunDataGridShotFiles(const std::string& scenarioPath, const std::string& pngPath) {
    // The shot lives only for this call, so its destructor resets the application even when Run or
    // saving throws. An empty pngPath runs the scenario without saving.
    TDataGridShot shot;
    shot.Run(ReadText(scenarioPath), std::filesystem::path(scenarioPath).parent_path().string());
    if (!pngPath.empty() && !shot.Picture().save(QString::fromStdString(pngPath), "PNG"))
        throw EGridShotError("Cannot write " + pngPath);
}
