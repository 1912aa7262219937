// The wizard's tables: their fixed and run-time field layouts, emptying and
// ordering them, and finding a student by ID.

#include <algorithm>
#include <map>
#include <string>

#include "app/TestWorkData.h"
#include "app/WorkPrompts.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/data/DB.h"

namespace {

// The index that lets a student be found by ID without walking the table.
const char* const kIdIndexName = "idxIDNo";

template <class TFieldClass>
TFieldClass* AddField(TDataSet* table, const std::string& componentName, const std::string& fieldName,
                      int size, int displayWidth, bool visible) {
    // No owner: the table frees its fields.
    auto* field = new TFieldClass(nullptr);
    try {
        field->SetName(componentName);
        field->SetFieldName(fieldName);
        if (size > 0) field->SetSize(size);
        if (displayWidth > 0) field->SetDisplayWidth(displayWidth);
        field->SetVisible(visible);
        field->SetDataSet(table);
    } catch (...) {
        delete field;
        throw;
    }
    return field;
}

TqmtMemTable* NewTable(TComponent* owner, const std::string& name) {
    auto* table = new TqmtMemTable(owner);
    table->SetName(name);
    table->SetAttachedAutoRefresh(true);
    table->SetAttachMaxCount(1);
    table->SetPersistentBackup(false);
    table->SetProgressFlags(qmtProgressBit(mtpcLoad) | qmtProgressBit(mtpcSave) | qmtProgressBit(mtpcCopy));
    table->SetLocaleID(1024);
    table->SetSubLanguageID(1);
    return table;
}

void RemoveFields(TDataSet* table) {
    table->Close();
    std::vector<TField*> fields = table->Fields().List();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) delete *it;
}

}  // namespace

TTestWorkData::TTestWorkData(TComponent* owner) : TComponent(owner) {
    CreateTables();
    imgMaster.SetVisible(true);
    dbgMaster.SetVisible(false);
    btnNext2.SetEnabled(false);
    lblMaster.SetText("Please scan the master test form now.");
    imgTests.SetVisible(true);
    dbgData.SetVisible(false);
    dbgErrors.SetVisible(false);
    lblError.SetVisible(false);
    lblError.SetText("Errors");
    lblScore.SetVisible(false);
    lblStudent.SetText(" ");
}

TTestWorkData::~TTestWorkData() {
    DetachPort();
    // The tables go before the handlers that their events call.
    for (TqmtMemTable* table : {qmtData, qmtMaster, qmtError, qmtNames, qmtQGroups, qmtGroups}) {
        table->AfterPost = nullptr;
        table->AfterScroll = nullptr;
        table->AfterDelete = nullptr;
    }
    dsData.reset();
    dsMaster.reset();
    dsError.reset();
    dsNames.reset();
    for (TqmtMemTable* table : {qmtData, qmtMaster, qmtError, qmtNames, qmtQGroups, qmtGroups}) delete table;
}

void TTestWorkData::CreateTables() {
    qmtsfCSV = new TqmtCSVStreamFormat(this);
    qmtsfCSV->SetName("qmtsfCSV");
    qmtsfCSV->CSVQuote = '"';
    qmtsfCSV->SetCSVFieldDelimiter(',');
    qmtsfCSV->CSVRecordDelimiter = '\0';
    qmtsfCSV->sfNoHeader = sfSave;
    qmtsfCSV->sfDef = 0;
    qmtCSVStreamFormat1 = new TqmtCSVStreamFormat(this);
    qmtCSVStreamFormat1->SetName("qmtCSVStreamFormat1");
    qmtCSVStreamFormat1->CSVQuote = '\0';
    qmtCSVStreamFormat1->SetCSVFieldDelimiter('\t');
    qmtCSVStreamFormat1->CSVRecordDelimiter = '\0';
    qmtCSVStreamFormat1->sfNoHeader = sfLoad;

    qmtData = NewTable(this, "qmtData");
    qmtData->SetIndexFieldNames("IDNo");
    qmtData->DefineIndex(kIdIndexName, "IDNo", 0);
    qmtData->SetDefaultFormat(qmtsfCSV);
    qmtData->SetCommaTextFormat(qmtsfCSV);
    qmtMaster = NewTable(this, "qmtMaster");
    qmtMaster->SetDefaultFormat(qmtsfCSV);
    qmtMaster->SetCommaTextFormat(qmtsfCSV);

    qmtError = NewTable(this, "qmtError");
    qmtErrorQNo = AddField<TIntegerField>(qmtError, "qmtErrorQNo", "QNo", 0, 0, true);
    qmtErrorVal = AddField<TStringField>(qmtError, "qmtErrorVal", "Val", 1, 0, true);
    qmtErrorRghtVal = AddField<TStringField>(qmtError, "qmtErrorRghtVal", "RghtVal", 1, 0, true);
    qmtErrordColor = AddField<TIntegerField>(qmtError, "qmtErrordColor", "dColor", 0, 0, true);
    for (TField* f : {static_cast<TField*>(qmtErrorQNo), static_cast<TField*>(qmtErrorVal),
                      static_cast<TField*>(qmtErrorRghtVal)})
        f->SetReadOnly(true);

    qmtNames = NewTable(this, "qmtNames");
    qmtNamesID = AddField<TStringField>(qmtNames, "qmtNamesID", "ID", 20, 0, true);
    qmtNamesName = AddField<TStringField>(qmtNames, "qmtNamesName", "Name", 40, 0, true);
    qmtNames->DefineIndex("idxByID", "ID", 0);
    qmtNames->SetIndexName("idxByID");
    qmtNames->SetDefaultFormat(qmtCSVStreamFormat1);
    qmtNames->SetCommaTextFormat(qmtCSVStreamFormat1);
    qmtNames->SetFormFormat(qmtCSVStreamFormat1);

    qmtQGroups = NewTable(this, "qmtQGroups");
    qmtQGroupsQQuestionNo = AddField<TIntegerField>(qmtQGroups, "qmtQGroupsQQuestionNo", "QQuestionNo", 0, 0, true);
    qmtQGroupsQGroups = AddField<TStringField>(qmtQGroups, "qmtQGroupsQGroups", "QGroups", 1500, 0, true);

    qmtGroups = NewTable(this, "qmtGroups");
    qmtGroupsGGroupNo = AddField<TIntegerField>(qmtGroups, "qmtGroupsGGroupNo", "GGroupNo", 0, 0, true);
    qmtGroupsGGroupDesc = AddField<TStringField>(qmtGroups, "qmtGroupsGGroupDesc", "GGroupDesc", 30, 0, true);

    dsData = std::make_unique<TDataSource>(this);
    dsData->SetName("dsData");
    dsData->SetDataSet(qmtData);
    dsMaster = std::make_unique<TDataSource>(this);
    dsMaster->SetName("dsMaster");
    dsMaster->SetDataSet(qmtMaster);
    dsError = std::make_unique<TDataSource>(this);
    dsError->SetName("dsError");
    dsError->SetDataSet(qmtError);
    dsNames = std::make_unique<TDataSource>(this);
    dsNames->SetName("dsNames");
    dsNames->SetDataSet(qmtNames);

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->DefaultExt = "txt";
    SaveDialog1->Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    // The export asks its own question before it replaces a file, so the
    // dialog does not ask too.
    SaveDialog1->Options &= ~TOpenOptions(ofOverwritePrompt);
    OpenDialog3 = new TOpenDialog(this);
    OpenDialog3->SetName("OpenDialog3");
    OpenDialog3->Title = "Select \"Template\" File";
    OpenDialog3->DefaultExt = "xls";
    OpenDialog3->Filter = "Excel Files (*.xls)|*.xls";

    BindTableEvents();
}

void TTestWorkData::BindTableEvents() {
    qmtData->AfterPost = [this](TDataSet* ds) { qmtDataAfterPost(ds); };
    qmtData->AfterScroll = [this](TDataSet* ds) { qmtDataAfterScroll(ds); };
    qmtData->AfterDelete = [this](TDataSet* ds) { qmtDataAfterDelete(ds); };
}

void TTestWorkData::BuildDataFields() {
    dataQ_.clear();
    dataP_.clear();
    dataRecNo_ = AddField<TIntegerField>(qmtData, "mtRecNo", "RecNo", 0, 4, false);
    dataIdNo_ = AddField<TLargeintField>(qmtData, "mtIDNo", "IDNo", 0, 9, true);
    for (int n = 1; n <= N; ++n) {
        const std::string no = std::to_string(n);
        dataQ_.push_back(AddField<TStringField>(qmtData, "mtQ" + no, "Q" + no, 1, 4, true));
        dataP_.push_back(AddField<TStringField>(qmtData, "mtP" + no, "P" + no, 10, 0, false));
    }
}

void TTestWorkData::BuildMasterFields() {
    masterQ_.clear();
    masterP_.clear();
    masterS_.clear();
    masterRecNo_ = AddField<TIntegerField>(qmtMaster, "mtMRecNo", "RecNo", 0, 0, false);
    for (int n = 1; n <= N; ++n) {
        const std::string no = std::to_string(n);
        masterQ_.push_back(AddField<TStringField>(qmtMaster, "mtMQ" + no, "Q" + no, 1, 4, true));
        masterP_.push_back(AddField<TStringField>(qmtMaster, "mtMP" + no, "P" + no, 10, 0, false));
        masterS_.push_back(AddField<TStringField>(qmtMaster, "mtMS" + no, "S" + no, 6, 0, false));
    }
}

void TTestWorkData::RebuildTables() {
    RemoveFields(qmtMaster);
    masterQ_.clear();
    masterP_.clear();
    masterS_.clear();
    masterRecNo_ = nullptr;
    BuildMasterFields();
    qmtMaster->Open();

    RemoveFields(qmtData);
    dataQ_.clear();
    dataP_.clear();
    dataRecNo_ = dataIdNo_ = nullptr;
    BuildDataFields();
    qmtData->Open();
}

namespace {

// A names file beyond this is not a class list; it is refused before it
// is read into memory.
constexpr Int64 kMaxNamesFileBytes = 16 * 1024 * 1024;

// Why a line of a names file cannot be a student ("" when it can): it must
// be a numeric ID, one TAB and the name, with no control characters. The
// ID has exactly the form's ID digits (when a form is set; a sheet's ID is
// padded to them and compared as text, so another length never matches)
// and fits its column, and the name fits its column (which counts bytes:
// a longer name would be cut).
std::string NamesLineProblem(const std::string& line, std::size_t idDigits, std::size_t idSize,
                             std::size_t nameSize) {
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && c != '\t') || b == 0x7F) return "it holds characters that are not text";
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return "there is no TAB between the ID and the name";
    if (line.find('\t', tab + 1) != std::string::npos) return "there is more than one TAB";
    const std::string id = line.substr(0, tab);
    if (id.empty()) return "the ID is empty";
    for (char c : id)
        if (c < '0' || c > '9') return "the ID \"" + id.substr(0, 20) + "\" is not a number";
    if (idDigits > 0 && id.size() != idDigits)
        return "the ID \"" + id.substr(0, 20) + "\" has " + std::to_string(id.size()) + " digits, not the " +
               std::to_string(idDigits) + " ID digits of the form";
    if (id.size() > idSize) return "the ID is longer than " + std::to_string(idSize) + " digits";
    if (line.size() - tab - 1 > nameSize)
        return "the name is longer than its column holds (" + std::to_string(nameSize) + " bytes)";
    return "";
}

}  // namespace

void TTestWorkData::LoadNamesFile(const std::string& fileName) {
    // The whole file is checked before the table is touched, so a file that
    // cannot be read leaves the names shown as they were.
    std::string content;
    {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        const Int64 size = file.Size();
        if (size > kMaxNamesFileBytes)
            throw Exception("The names file \"" + fileName + "\" is too large to be a list of students (" +
                            std::to_string(size) + " bytes).");
        content.resize(static_cast<std::size_t>(size));
        if (size > 0) file.ReadBuffer(content.data(), static_cast<Integer>(size));
    }
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);

    std::string accepted;
    int skipped = 0, firstBadLine = 0;
    std::string firstReason;
    const std::size_t idSize = static_cast<std::size_t>(qmtNamesID->Size());
    const std::size_t nameSize = static_cast<std::size_t>(qmtNamesName->Size());
    // Each ID once: a second line with it would never be found.
    std::map<std::string, int> idLines;
    std::size_t start = 0;
    for (int lineNo = 1; start < content.size(); ++lineNo) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        std::string problem = NamesLineProblem(line, static_cast<std::size_t>(std::max(0, D)), idSize, nameSize);
        if (problem.empty()) {
            const std::string id = line.substr(0, line.find('\t'));
            const auto [first, added] = idLines.emplace(id, lineNo);
            if (!added) problem = "the ID \"" + id + "\" is on line " + std::to_string(first->second) + " already";
        }
        if (!problem.empty()) {
            if (skipped++ == 0) {
                firstBadLine = lineNo;
                firstReason = problem;
            }
            continue;
        }
        accepted += line + "\r\n";
    }

    qmtNames->Close();
    qmtNames->Open();
    TStringStream stream(accepted);
    qmtNames->LoadFromStream(stream);
    if (skipped > 0)
        WorkMessage(wmWarning, std::to_string(skipped) + (skipped == 1 ? " line of " : " lines of ") + fileName +
                                   (skipped == 1 ? " was" : " were") + " not read: line " +
                                   std::to_string(firstBadLine) + ": " + firstReason);
}

void TTestWorkData::PrepareScanMaster() {
    imgMaster.SetVisible(true);
    dbgMaster.SetVisible(false);
    btnNext2.SetEnabled(false);
    lblMaster.SetText("Please scan the master test form now.");
    ControlsChanged();
}

void TTestWorkData::ShowMasterGrid() {
    imgMaster.SetVisible(false);
    dbgMaster.SetVisible(true);
    btnNext2.SetEnabled(true);
    lblMaster.SetText("Check for correct values then click on \"Next\"");
    ControlsChanged();
}

void TTestWorkData::ScanMasterNext() {
    if (RawFrameLogOn) RawFrameLog += "\r\n\r\n";
    RecordCounter = 0;
    qmtData->Close();
    qmtData->Open();
    imgTests.SetVisible(true);
    dbgData.SetVisible(false);
    lblScore.SetVisible(false);
    dbgErrors.SetVisible(false);
    lblError.SetVisible(false);
    ControlsChanged();
}

void TTestWorkData::ScanTestsShow() {
    ActivePage = wpScanTests;
    lblStudent.SetText(" ");
    if (qmtData->Active()) {
        qmtData->SetSortFields("");
        qmtData->Sort();
    }
    ControlsChanged();
}

void TTestWorkData::OutputShow() {
    ActivePage = wpOutput;
    if (qmtData->Active()) {
        qmtData->SetSortFields("IDNo");
        qmtData->Sort();
    }
    cbExport = efGeneric;
    if (!qmtNames->Active()) qmtNames->Open();
    if (qmtNames->RecordCount() == 0) {
        qmtNames->Append();
        qmtNames->Post();
    }
    ControlsChanged();
}

void TTestWorkData::ShowStudentGrids() {
    imgTests.SetVisible(false);
    dbgData.SetVisible(true);
    dbgErrors.SetVisible(true);
    lblError.SetVisible(true);
    lblScore.SetVisible(true);
    ControlsChanged();
}

void TTestWorkData::SetGridsShown(bool shown) {
    dbgData.SetVisible(shown);
    dbgErrors.SetVisible(shown);
}

bool TTestWorkData::LocateId(Int64 id) {
    // Nothing to search, nothing hidden: on a real display every hide and
    // show of a grid asks the window system where the pointer is and
    // repaints the whole grid, and most sheets find their student current.
    if (qmtData->IsEmpty()) return false;
    if (!dataIdNo_->IsNull() && dataIdNo_->AsLargeInt() == id) return true;
    // The grids stay hidden while the table moves, so they do not repaint
    // on every step.
    const bool dataShown = dbgData.Visible(), errorsShown = dbgErrors.Visible();
    dbgData.SetVisible(false);
    dbgErrors.SetVisible(false);
    struct Reshow {
        TTestWorkData* self;
        bool data, errors;
        ~Reshow() {
            self->dbgData.SetVisible(data);
            self->dbgErrors.SetVisible(errors);
        }
    } reshow{this, dataShown, errorsShown};
    (void)reshow;

    // The table is searched through its ID index: finding a student costs
    // the same with ten or ten thousand students. A failed search leaves
    // the current record where it was.
    Locating = true;
    bool found = false;
    try {
        found = qmtData->Locate("IDNo", Variant(static_cast<long long>(id)), 0);
    } catch (...) {
        Locating = false;
        throw;
    }
    Locating = false;
    return found;
}

TColor TTestWorkData::DataCellColor(TField* field, const std::string& value) const {
    if (!field) return kColorWindow;
    const std::string& name = field->FieldName();
    if (name.empty() || name[0] != 'Q') return kColorWindow;
    TField* keyField = qmtMaster->FindField(name);
    const std::string keyValue = keyField && qmtMaster->Active() ? keyField->AsString() : std::string();
    TColor color = ::DataCellColor(name, value, keyValue);
    if (color == kColorWrong) return WrongColor;
    if (color == kColorBlank) return BlankColor;
    if (color == kColorMultiple) return MultipleColor;
    return color;
}
