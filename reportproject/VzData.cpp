/*
 * Implements a data view cursor that reads rows from a source and can record rows ahead of the
 * current one to replay them, plus field lookup, master-detail filtering and the evaluator for
 * data text. While saving_ is set, each row read is appended to a singly linked look-ahead list
 * running from head_ to tail_. RestoreState points replay_ at the head, and later moves walk and
 * free that list before reading from the source again. HasNextRow, Peek, Unpeek and CheckRowsLeft
 * build on SaveState and RestoreState, which must alternate. EvaluateDataText splits an expression
 * into quoted literals and references joined by + or &.
 */
#include "reportproject/VzData.h"

#include <array>
#include <cstring>

#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "report/BaseReport.h"
#include "report/ReportDefs.h"
#include "reportproject/VizeException.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzUtil.h"

namespace {
// rowFirst marks the row a recording started from or a row read by First; rowLast marks the row
// after which the source is at its end; all other recorded rows are rowMiddle.
enum : int { rowFirst = 0, rowMiddle = 1, rowLast = 2 };
// Returned for a field or reference that cannot be resolved.
const char* const Invalid = "(invalid)";
}  // namespace

TVizeClassRef TVizeBaseDataView::StaticClass() {
    // The class record is built once, on first call, with TVizeDataObject's record as its parent.
    static const TVizeClass cls("TVizeBaseDataView", TVizeDataObject::StaticClass(), nullptr, true);
    return &cls;
}

TVizeBaseDataView::TVizeBaseDataView(TComponent* owner) : TVizeDataObject(owner) {}

TVizeBaseDataView::~TVizeBaseDataView() {
    Destroying();
    // Recorded rows are owned by the view and freed here.
    ClearLookAhead();
}

// ------------------------------------------------------------- cursor

void TVizeBaseDataView::First() {
    // First clears both flags, so a view left empty or at its end can start over.
    empty_ = false;
    atEnd_ = false;
    Fetch(rkFirst);
}

void TVizeBaseDataView::Next() {
    // Once at the end, Next does nothing.
    if (!atEnd_) Fetch(rkNext);
}

void TVizeBaseDataView::GetCurrentRow() {
    // GetCurrentRow rereads the present row even after the end was reached.
    atEnd_ = false;
    Fetch(rkCurrent);
}

void TVizeBaseDataView::Fetch(int kind) {
    // The recorded rows start wherever the cursor was when recording began,
    // not at the source's first row: outside a recording, First starts over
    // from the source.
    if (replay_ && kind == rkFirst && !saving_) ClearLookAhead();
    // During a replay, a move is served from the recorded list, and only a list that runs out
    // before the end falls through to the source. For example, with A (current) and B recorded and
    // then RestoreState, Next moves replay_ to B and frees A. A second Next frees B, leaves
    // replay_ null and reads C from the source.
    if (replay_) {
        if (kind == rkFirst) {
            // A recorded first row with data is presented as it is; an empty one is the marker of
            // an empty source.
            if (replay_->Size() > 0) return;  // the recorded first row
            Advance();
            atEnd_ = true;
            empty_ = true;
            return;
        }
        // atEnd_ follows the kind of the row replay_ points at, read before any advance.
        atEnd_ = replay_->RowKind == rowLast;
        if (kind == rkNext)
            Advance();
        else
            empty_ = replay_->Size() == 0;
        if (atEnd_ || replay_) return;
    }
    Activate();
    GetRow(kind);
}

void TVizeBaseDataView::Advance() {
    TVizeDataRow* row = replay_;
    replay_ = row->NextRow;
    // While recording, passed rows stay in the list for a later replay.
    if (saving_) return;
    // Replayed rows are dropped as they are passed, from the head on.
    if (row != head_) throw EVizeException(Trans("ValueList mismatch."));
    head_ = row->NextRow;
    if (!head_) tail_ = nullptr;
    delete row;
}

TVizeDataRow* TVizeBaseDataView::AppendLookAhead() {
    // New rows start as rowMiddle; callers relabel first and last rows.
    auto* row = new TVizeDataRow;
    row->RowKind = rowMiddle;
    if (tail_)
        tail_->NextRow = row;
    else
        head_ = row;
    tail_ = row;
    return row;
}

void TVizeBaseDataView::ClearLookAhead() {
    while (head_) {
        TVizeDataRow* next = head_->NextRow;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
    // Clearing the list also ends any replay or peek that points into it.
    replay_ = nullptr;
    peekReplay_ = nullptr;
}

void TVizeBaseDataView::StoreRow(int kind, bool atEnd, const Byte* data, int size) {
    atEnd_ = atEnd;
    // At the end nothing is copied. An empty source records a data-less marker row, and the last
    // recorded row is relabeled rowLast so that a replay reports the end there.
    if (atEnd) {
        if (kind == rkFirst) {
            empty_ = true;
            if (saving_) AppendLookAhead();
        }
        if (saving_ && tail_) tail_->RowKind = rowLast;
        return;
    }
    // Outside a recording the row overwrites currentRow_. While recording, each row gets a new
    // list entry and currentRow_ is left alone.
    TVizeDataRow* target = &currentRow_;
    if (saving_) {
        target = AppendLookAhead();
        if (kind == rkFirst) target->RowKind = rowFirst;
    }
    target->SetSize(size);
    if (size > 0) std::memcpy(target->Data(), data, size_t(size));
}

TVizeDataRow* TVizeBaseDataView::PresentedRow() {
    // The row a reader sees: the replayed row, else the latest recorded row, else the current row.
    if (replay_) return replay_;
    if (saving_ && tail_) return tail_;
    return &currentRow_;
}

void TVizeBaseDataView::SaveState() {
    // Recordings do not nest; a second SaveState throws.
    if (saving_) throw EVizeException(Trans("DataView.SaveState called while Saving."));
    saving_ = true;
    savedAtEnd_ = atEnd_;
    // During a replay the list already holds the current row, so nothing is appended.
    if (replay_) return;
    TVizeDataRow* row = AppendLookAhead();
    // A cursor at its end records only a rowLast marker. Otherwise the current row's data is moved
    // into the list as its rowFirst entry.
    if (atEnd_) {
        row->RowKind = rowLast;
    } else {
        row->RowKind = rowFirst;
        currentRow_.MoveTo(*row);
    }
}

void TVizeBaseDataView::RestoreState() {
    if (!saving_) throw EVizeException(Trans("DataView.RestoreState called when not saving."));
    saving_ = false;
    // Replay starts at the head, the row that was current at SaveState, and the end flag returns
    // to its value at that time.
    replay_ = head_;
    atEnd_ = savedAtEnd_;
}

bool TVizeBaseDataView::HasNextRow() {
    bool atEnd;
    // If a recording is already running, the row read stays in the list and only replay_ and
    // atEnd_ are put back. Otherwise a recording is opened just for this look, so the next Next
    // replays the peeked row instead of reading it again.
    if (saving_) {
        TVizeDataRow* keep = replay_;
        bool keepEnd = atEnd_;
        Next();
        atEnd = atEnd_;
        replay_ = keep;
        atEnd_ = keepEnd;
    } else {
        SaveState();
        Next();
        atEnd = atEnd_;
        RestoreState();
    }
    return !atEnd;
}

void TVizeBaseDataView::Peek(int count) {
    // Peek keeps its saved state in single fields, so each Peek needs its Unpeek before the next
    // Peek.
    peekSaving_ = saving_;
    peekAtEnd_ = atEnd_;
    peekReplay_ = replay_;
    if (!saving_) SaveState();
    // The loop stops early at the end. With one row left, a count of 3 makes two moves: one onto
    // that row and one onto the end.
    for (int i = 0; i < count && !atEnd_; ++i) Next();
}

void TVizeBaseDataView::Unpeek() {
    atEnd_ = peekAtEnd_;
    replay_ = peekReplay_;
    // A recording that Peek started is closed again and replays from its head; a recording that
    // was already running continues.
    if (!peekSaving_) RestoreState();
}

// True when the view is not at its end after moving count rows ahead; the cursor is left where it
// was.
bool TVizeBaseDataView::CheckRowsLeft(int count) {
    Peek(count);
    bool atEnd = Eof();
    Unpeek();
    return !atEnd;
}

// ------------------------------------------------------------- fields

void TVizeBaseDataView::AddFieldName(const std::string& name, TVizeDataField* field) {
    // Names are stored without brackets; FieldByName strips them from the lookup key as well.
    fieldNames_.push_back({RemoveBrackets(name), field});
}

TVizeDataField* TVizeBaseDataView::MatchColumn(int position, const std::string& columnName, int columnType) {
    // The column name is quoted and compared with each child's FieldName, and the first match
    // wins.
    const std::string name = QuoteFieldName(columnName);
    TVizeDataField* match = nullptr;
    for (int i = 0; i < ChildCount() && !match; ++i) {
        auto* field = dynamic_cast<TVizeDataField*>(GetChild(i));
        if (field && SameText(field->FieldName(), name)) match = field;
    }
    if (!match) return nullptr;
    // A matched field whose type differs from the column's throws, naming the view, the field and
    // both types. A column with no matching field returns null.
    if (int(match->DataType()) != columnType)
        throw EVizeException(Format(Trans("Field %0:s:%1:s.  Datatype expected: %2:s  Datatype found: %3:s"),
                                    {Name(), match->FieldName(), VizeDataTypeName(match->DataType()),
                                     VizeDataTypeName(columnType)}));
    // The field then reads its value from this column position.
    match->SetDataIndex(position);
    return match;
}

TVizeDataField* TVizeBaseDataView::FieldByName(const std::string& name) {
    // A view not yet opened is activated and its current row read first, so the field names are
    // filled before the search.
    if (!opened_) {
        Activate();
        GetCurrentRow();
    }
    std::string key = name;
    std::string prefix = Name() + ".";
    // A leading view-name prefix is dropped only when something follows it: with a view named
    // Orders, "Orders.[Total]" becomes "[Total]" and then "Total".
    if (key.size() > prefix.size() && SameText(key.substr(0, prefix.size()), prefix)) key.erase(0, prefix.size());
    key = RemoveBrackets(key);
    for (const auto& [n, field] : fieldNames_)
        if (SameText(n, key)) return field;
    return nullptr;
}

std::string TVizeBaseDataView::FieldText(TVizeBaseDataView* view, const std::string& name) {
    TVizeDataField* field = view ? view->FieldByName(name) : nullptr;
    return field ? field->AsString() : Invalid;
}

std::string TVizeBaseDataView::LookupValue(const std::string& keyValue, TVizeDataField* keyField,
                                           const std::string& filterFieldName, const std::string& displayExpr,
                                           const std::string& defaultText) {
    // Filters this view to rows whose field equals keyValue, evaluates displayExpr on the first
    // such row or returns defaultText, then removes the filter. The cursor is not moved back
    // afterwards.
    SetFilter({{RemoveBrackets(filterFieldName), "=", keyValue, keyField}});
    First();
    std::string result = Eof() ? defaultText : EvaluateDataText(this, this, displayExpr);
    SetFilter({});
    return result;
}

void TVizeBaseDataView::ApplyMasterDetail(const std::string& detailKeys, TVizeBaseDataView* masterView,
                                          const std::string& masterKeys, const std::string& sortKeys) {
    char delim = 0;
    if (!sortKeys.empty()) {
        std::vector<std::string> keys;
        std::string rest = sortKeys;
        while (!rest.empty()) keys.push_back(RemoveBrackets(NextToken(rest, delim, "+")));
        SetSort(keys);
    }
    if (masterView && !detailKeys.empty() && !masterKeys.empty()) {
        std::vector<TVizeFilterItem> filter;
        std::string details = detailKeys, masters = masterKeys;
        // Detail and master keys pair up by position, and pairing stops at the shorter list. For
        // example, "Orders.CustID+Orders.Region" against "Cust.ID+Cust.Region" filters CustID by
        // Cust.ID's value and Region by Cust.Region's value.
        while (!details.empty() && !masters.empty()) {
            std::string detail = NextToken(details, delim, "+");
            std::string master = NextToken(masters, delim, "+");
            size_t dot = detail.find('.');
            size_t lt = detail.find('<');
            // The view prefix is dropped only when its dot comes before any '<'.
            if (dot != std::string::npos && (lt == std::string::npos || lt > dot)) detail.erase(0, dot + 1);
            TVizeFilterItem item{RemoveBrackets(detail), "=", {}, nullptr};
            // A master key that names a field passes both its value and the field itself; anything
            // else is evaluated as data text on the master view.
            if (TVizeDataField* field = masterView->FieldByName(master)) {
                item.Value = field->AsString();
                item.Field = field;
            } else {
                item.Value = EvaluateDataText(masterView, masterView, master);
            }
            filter.push_back(item);
        }
        SetFilter(filter);
    }
    // The cursor is reset in every case, even when no sort or filter was applied.
    First();
}

bool TVizeBaseDataView::AcceptChild(TVizeClassRef childClass) const {
    return childClass && childClass->InheritsFrom(TVizeDataField::StaticClass());
}

void TVizeBaseDataView::SetName(const std::string& newName) {
    std::string oldName = Name();
    TVizeDataObject::SetName(newName);
    // Children are renamed only when the name actually changed.
    if (Name() == oldName) return;
    for (int i = 0; i < ChildCount(); ++i) {
        auto* field = dynamic_cast<TVizeDataField*>(GetChild(i));
        // Only fields still carrying the name derived from the old view name follow the rename;
        // fields renamed by hand keep their names.
        if (field && field->Name() == CleanFieldName(oldName, field->FieldName()))
            field->SetName(CleanFieldName(Name(), field->FieldName()));
    }
}

void TVizeBaseDataView::Deactivate() {
    TVizeDataObject::Deactivate();
    // An unopened view has no recording to drop.
    if (!opened_) return;
    // Any recording or replay is abandoned along with the list.
    saving_ = false;
    ClearLookAhead();
}

void TVizeBaseDataView::AfterReport() {
    TVizeDataObject::AfterReport();
    if (opened_) Deactivate();
}

void AbortReport(TVizeComponent* component) {
    TVizeProjectManager* project = component ? component->Project() : nullptr;
    TBaseReport* report = project ? project->BaseReport() : nullptr;
    // Without a project or a running report this returns quietly; otherwise the report is aborted
    // and EReportAbort unwinds the caller.
    if (!report) return;
    report->Abort();
    throw EReportAbort();
}

// ---------------------------------------------------------- data text

namespace {
// Order matters: a name's index is the macro number passed to Macro, so reordering the list
// changes what each name reads.
const std::array<const char*, 16> ReportVariables = {
    "DateShort", "DateLong",   "DateUS",     "DateInter",    "TimeShort",    "TimeLong",
    "TimeAMPM",  "Time24",     "FirstPage",  "LastPage",     "TotalPages",   "CurrentPage",
    "RelativePage", "PrinterName", "DriverName", "PortName"};

std::string Evaluate(TVizeComponent* component, TVizeBaseDataView* view, std::string& text, char terminator);

std::string Resolve(TVizeComponent* component, TVizeBaseDataView* view, const std::string& token, char& delim,
                    std::string& text) {
    size_t dot = token.find('.');
    // A name without a dot is a field of the default view.
    if (dot == std::string::npos) return TVizeBaseDataView::FieldText(view, token);
    std::string prefix = token.substr(0, dot);
    std::string name = token.substr(dot + 1);
    TVizeProjectManager* project = component ? component->Project() : view ? view->Project() : nullptr;
    if (SameText(prefix, "REPORT")) {
        // Report variables come from the canvas of the run in progress
        // (the report's macros, numbered as the list); outside a run they
        // read as empty.
        std::string plain = RemoveBrackets(name);
        for (size_t i = 0; i < ReportVariables.size(); ++i)
            if (SameText(plain, ReportVariables[i]))
                return project && project->BaseReport() ? project->BaseReport()->Macro(int(i)) : std::string();
        // An unknown report variable name gives "(invalid)".
        return Invalid;
    }
    // PIVAR references always read as empty.
    if (SameText(prefix, "PIVAR")) return {};
    if (SameText(prefix, "PARAM")) {
        std::string value = project ? project->Parameters().Values(RemoveBrackets(name)) : std::string();
        // PARAM.Name(...) evaluates the text up to ')' as a fallback, used when the parameter is
        // empty. For example, PARAM.Region('All') gives "All" when Region is empty. The fallback
        // text is consumed even when it is not used.
        if (delim == '(') {
            std::string fallback = Evaluate(component, view, text, ')');
            if (value.empty()) value = fallback;
            // The character after ")" joins this piece to the next.
            delim = 0;
            if (!text.empty() && (text[0] == '+' || text[0] == '&')) {
                delim = text[0];
                text = Trim(std::string_view(text).substr(1));
            }
        }
        return value;
    }
    // Any other prefix names a component in the project; a component that is not a view, or no
    // component at all, gives "(invalid)".
    auto* other = project ? dynamic_cast<TVizeBaseDataView*>(project->FindVizeComponent(prefix, nullptr)) : nullptr;
    return other ? TVizeBaseDataView::FieldText(other, name) : Invalid;
}

std::string Evaluate(TVizeComponent* component, TVizeBaseDataView* view, std::string& text, char terminator) {
    std::string result;
    while (!text.empty()) {
        std::string piece;
        char delim = 0;
        // A quoted literal is taken as it is, and whatever character follows it becomes its
        // delimiter.
        if (text[0] == '"' || text[0] == '\'') {
            piece = ExtractQuoted(text, text[0]);
            if (!text.empty()) {
                delim = text[0];
                text = Trim(std::string_view(text).substr(1));
            }
        } else {
            std::string token = NextToken(text, delim, "+&()");
            piece = Resolve(component, view, token, delim, text);
        }
        // & joins pieces with a space and + without one. For example, Cust.First & Cust.Last gives
        // "Ann Lee" when the fields hold Ann and Lee. An empty piece gets no space.
        if (delim == '&' && !piece.empty()) piece += ' ';
        result += piece;
        // Inside a PARAM fallback the loop ends at ')'. At top level the terminator is 0, so the
        // whole text is consumed.
        if (terminator && delim == terminator) break;
    }
    return result;
}
}  // namespace

std::string EvaluateDataText(TVizeComponent* component, TVizeBaseDataView* defaultView, const std::string& text) {
    std::string rest = Trim(text);
    // One trailing semicolon is dropped before evaluation.
    if (!rest.empty() && rest.back() == ';') rest.pop_back();
    return Evaluate(component, defaultView, rest, 0);
}

namespace {
void RegisterVzDataClasses() {
    RegisterModuleClasses("VzData", {TVizeBaseDataView::StaticClass()}, 0);
}
}  // namespace

// Hands RegisterVzDataClasses to RegisterProc under the key "VZCL"; that procedure registers the
// base data view class for the module VzData.
void InitializeVzData() { RegisterProc("VZCL", RegisterVzDataClasses); }
