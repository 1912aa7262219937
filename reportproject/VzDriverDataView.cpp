/*
 * Implements the driver data view: its rows come from a result set run over a connection borrowed
 * from a database item. Activate builds the command text by substituting each query parameter into
 * the query, opens a TDataResultSet on the borrowed link and matches its columns to data fields.
 * GetRow moves the result set and stores the current row's bytes. Close undoes what Activate
 * borrowed and is the path back to the closed state used by Deactivate, SetDatabase, SetFilter,
 * GetFields and the destructor. Notification drops the result set without calling on the
 * connection of a database that is being removed.
 */
#include "reportproject/VzDriverDataView.h"

#include <array>
#include <cctype>

#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "report/ReportDefs.h"
#include "reportproject/VizeException.h"
#include "reportproject/VzUtil.h"

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Matches on upper-cased copies but copies from the original text, so untouched text keeps its
// case. Because the reference runs on over identifier characters, any reference that begins with
// the name is replaced as a whole. For example, with name "id" and value "5", the text "a = :Id1
// or b = :idx" becomes "a = 5 or b = 5".
std::string SubstituteQueryParam(const std::string& text, const std::string& name, const std::string& value) {
    // An empty name would make every ":" a reference.
    if (name.empty()) return text;
    const std::string key = UpperCase(":" + name);
    const std::string upper = UpperCase(text);
    std::string out;
    std::size_t from = 0;
    for (;;) {
        // The search runs over the upper-cased source, never over out, so an inserted value is
        // never searched again.
        const std::size_t at = upper.find(key, from);
        if (at == std::string::npos) break;
        std::size_t end = at + key.size();
        while (end < text.size() && IsIdentChar(text[end])) ++end;
        out.append(text, from, at - from);
        out += value;
        from = end;
    }
    // The text after the last reference is appended unchanged.
    out.append(text, from, std::string::npos);
    return out;
}

// Builds the class once. The parameter lines are exposed as one text value through lambdas, and
// the older names SQL and Params map to the same accessors as Query and QueryParams.
TVizeClassRef TVizeDriverDataView::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeDriverDataView", TVizeBaseDataView::StaticClass(),
                                 [](TComponent* owner) { return new TVizeDriverDataView(owner); }, true);
        auto paramsText = [](TVizeDriverDataView& v) { return v.queryParams_.Text(); };
        auto setParamsText = [](TVizeDriverDataView& v, const std::string& text) { v.queryParams_.SetText(text); };
        auto never = [](TVizeDriverDataView&) { return false; };
        TVizeProps<TVizeDriverDataView>(*c)
            .Object<TVizeDatabase>("Database", &TVizeDriverDataView::Database, &TVizeDriverDataView::SetDatabase)
            .String("Query", &TVizeDriverDataView::Query, &TVizeDriverDataView::SetQuery)
            .String("QueryStruct", &TVizeDriverDataView::QueryStruct, &TVizeDriverDataView::SetQueryStruct)
            .String("QueryParams", paramsText, setParamsText)
            // Names older project files use; read into the current ones,
            // never written.
            .String("SQL", &TVizeDriverDataView::Query, &TVizeDriverDataView::SetQuery)
            .StoredIf(never)
            .String("Params", paramsText, setParamsText)
            .StoredIf(never);
        return c;
    }();
    return cls;
}

TVizeDriverDataView::TVizeDriverDataView(TComponent* owner) : TVizeBaseDataView(owner) {}

TVizeDriverDataView::~TVizeDriverDataView() {
    Destroying();
    Close();
}

// Setting the same database does nothing. Otherwise the view is closed first, so the link borrowed
// from the old database goes back to that database before the switch.
void TVizeDriverDataView::SetDatabase(TVizeDatabase* database) {
    if (database == database_) return;
    Close();
    database_ = database;
}

// Each parameter line is split at its first "=": the trimmed left side is the name, and the right
// side, empty when there is no "=", is evaluated as data text on this view. Substitutions run in
// line order, so a value inserted by an earlier line can itself be matched by a later line's name.
std::string TVizeDriverDataView::CommandText() {
    std::string text = query_;
    for (Integer i = 0; i < queryParams_.Count(); ++i) {
        const std::string line = queryParams_[i];
        const std::size_t eq = line.find('=');
        const std::string name = Trim(line.substr(0, eq));
        const std::string expr = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        text = SubstituteQueryParam(text, name, EvaluateDataText(this, this, expr));
    }
    return text;
}

void TVizeDriverDataView::Activate() {
    if (Opened()) return;
    // Activation needs a database to borrow a link from.
    if (!database_) throw Exception(Trans("Database is nil."));
    // A parameter that reads a field of this view would open it again
    // while it opens, without end.
    if (opening_) RaiseVizeErrorFmt("The query parameters of %s read the view itself.", Name());
    // Opening sets the flag and clears it on every exit, including exceptions.
    struct Opening {
        bool& Flag;
        explicit Opening(bool& f) : Flag(f) { Flag = true; }
        ~Opening() { Flag = false; }
    } opening(opening_);
    // The base is activated before the database, and the link is taken only after the database is
    // active.
    TVizeBaseDataView::Activate();
    database_->Activate();
    connection_ = database_->GetLink();
    try {
        resultSet_ = std::make_unique<TDataResultSet>(*connection_, CommandText());
        resultSet_->Open();
        ClearFieldNames();
        // A column without a matching field is left out of the field names; p is the column's
        // position in the result set.
        for (std::size_t p = 0; p < resultSet_->Fields.size(); ++p) {
            const TResultSetField& column = resultSet_->Fields[p];
            if (TVizeDataField* match = MatchColumn(int(p), column.Name, int(column.DataType)))
                AddFieldName(column.Name, match);
        }
    } catch (...) {
        // Nothing stays borrowed from a view that did not open.
        Close();
        throw;
    }
    // Both flags are set only after the result set opened and its columns were matched.
    dataOpened_ = true;
    SetOpened(true);
}

// Can run on a view that is already closed, because each step checks or resets its state. The
// result set is freed before the link it was built on is released. The link is released and the
// database deactivated only when both are held.
void TVizeDriverDataView::Close() {
    if (Opened()) TVizeBaseDataView::Deactivate();
    resultSet_.reset();
    if (connection_ && database_) {
        database_->ReleaseLink(connection_);
        database_->Deactivate();
    }
    connection_ = nullptr;
    dataOpened_ = false;
    SetOpened(false);
}

// For an open view, Close also performs the base deactivation; for a closed view only the base
// runs.
void TVizeDriverDataView::Deactivate() {
    if (Opened()) {
        Close();
        return;
    }
    TVizeBaseDataView::Deactivate();
}

// Kinds other than rkFirst and rkNext store the current row without moving the result set.
void TVizeDriverDataView::GetRow(int kind) {
    if (!Opened() || !resultSet_) {
        // The source failed to open: the view has no rows, and a running
        // report stops.
        StoreRow(kind, true, nullptr, 0);
        AbortReport(this);
        return;
    }
    if (kind == rkFirst) resultSet_->First();
    else if (kind == rkNext) resultSet_->Next();
    // A driver that fails to move or to tell the end could otherwise hand
    // out the same row without end: the view ends there.
    if (resultSet_->Eof() || resultSet_->Failures > 0) {
        StoreRow(kind, true, nullptr, 0);
        return;
    }
    std::vector<std::uint8_t> row;
    // A row that cannot be read is stored as an empty row, not as the end.
    if (!resultSet_->GetRow(row)) row.clear();
    StoreRow(kind, false, row.data(), int(row.size()));
}

// Opens the view, copies each column's description and closes it on every path, so a view that was
// already open is closed afterwards as well.
void TVizeDriverDataView::GetFields(std::vector<TVizeDataFieldInfo>& list) {
    Activate();
    try {
        for (const TResultSetField& column : resultSet_->Fields)
            list.push_back({column.Name, TVPDataType(column.DataType), column.Size, column.FullName, column.Description});
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

// The list is not used: the view is reopened so the query parameters are evaluated again.
void TVizeDriverDataView::SetFilter(const std::vector<TVizeFilterItem>&) {
    Close();
    Activate();
}

// This view never sorts on the source side.
void TVizeDriverDataView::SetSort(const std::vector<std::string>&) {
    throw Exception(Trans("SetRemoteSort not supported."));
}

// When the database is the replaced reference, SetDatabase closes the view and switches; a new
// reference that is not a TVizeDatabase becomes null.
void TVizeDriverDataView::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeBaseDataView::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == database_) SetDatabase(dynamic_cast<TVizeDatabase*>(newRef));
}

// On removal of this view's database, everything borrowed from it is dropped. The view is marked
// closed without calling on the database or its connection.
void TVizeDriverDataView::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component && component == database_) {
        // The database has already freed the connection it lent: drop the
        // result set without calling on that connection again.
        if (resultSet_) resultSet_->Handle = -1;
        // The result set is freed only after its handle has been set to -1.
        resultSet_.reset();
        connection_ = nullptr;
        database_ = nullptr;
        if (Opened()) TVizeBaseDataView::Deactivate();
        dataOpened_ = false;
        SetOpened(false);
    }
    TVizeBaseDataView::Notification(component, operation);
}

// Registers the class, the alias "TVizeSQLDataView" so the older class name still loads, the
// "VzData" module and the display name.
void InitializeVzDriverDataView() {
    RegisterProc("VZCL", [] {
        RegisterVizeClass(TVizeDriverDataView::StaticClass());
        RegisterVizeClassAlias("TVizeSQLDataView", TVizeDriverDataView::StaticClass());
        RegisterModuleClasses("VzData", {TVizeDriverDataView::StaticClass()}, 0);
        RegisterDisplayName("Driver Data View", TVizeDriverDataView::StaticClass());
    });
}
