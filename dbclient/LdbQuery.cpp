/*
 * Runs a query's SQL on the engine. A change to the SQL lines makes the query close and re-parse
 * its parameters. Opening prepares a statement with the table options, binds the parameters
 * (filling unbound ones from a master dataset) and executes it to get a cursor. One statement
 * handle per query is reused while the engine still reports it as a statement; it is dropped when
 * the database name changes, the connection closes or CloseStatement runs. Queries without a
 * connection component take their engine connection from a process-wide list keyed by folder path.
 */
#include "dbclient/LdbQuery.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "dbclient/LdbConnection.h"
#include "dbclient/LdbDateTime.h"
#include "platform/core/MathUtils.h"
#include "platform/core/Strings.h"
#include "platform/data/DBConsts.h"

namespace {


// Engine connections of queries whose DatabaseName is a folder, one per
// path, shared by those queries and closed when the program ends.
class TDynamicConnList {
public:
    // Runs at program end for the function-local static and disconnects every handle the list
    // opened.
    ~TDynamicConnList() {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) LdbDisconnect(e.handle);
    }
    // Paths are compared case-insensitively; a known path returns its existing handle, and an
    // unknown one is connected and recorded.
    LdbHandle HandleFor(const std::string& path) {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (SameText(e.path, path)) return e.handle;
        LdbHandle handle = 0;
        // A failed connect throws from CheckAdsResult with no dataset before anything is recorded;
        // the guard releases the lock.
        CheckAdsResult(nullptr, LdbConnect(path.c_str(), &handle));
        // If recording the handle fails, the connection is closed again and 0 is returned, which
        // CreateStatement rejects as an invalid handle.
        try {
            entries_.push_back({handle, path});
        } catch (...) {
            LdbDisconnect(handle);
            return 0;
        }
        return handle;
    }

private:
    struct Entry {
        LdbHandle handle;
        std::string path;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Built on first use and destroyed at program exit.
TDynamicConnList& DynamicConnList() {
    static TDynamicConnList list;
    return list;
}

}  // namespace

// ---------------------------------------------------------------- SQL lines

void TLdbSQLStrings::Changed() {
    // Inside BeginUpdate/EndUpdate a change is only noted; EndUpdate reports it once, when the
    // update count is back to zero.
    if (UpdateCount() > 0) {
        pending_ = true;
        return;
    }
    pending_ = false;
    query_->SQLChanged();
}

Integer TLdbSQLStrings::Add(const std::string& s) {
    Integer index = TStringList::Add(s);
    Changed();
    return index;
}
void TLdbSQLStrings::Put(Integer index, const std::string& s) {
    TStringList::Put(index, s);
    Changed();
}
void TLdbSQLStrings::Insert(Integer index, const std::string& s) {
    TStringList::Insert(index, s);
    Changed();
}
void TLdbSQLStrings::Delete(Integer index) {
    TStringList::Delete(index);
    Changed();
}
void TLdbSQLStrings::Clear() {
    // Clearing an already empty list is not a change and tells the query nothing.
    bool had = Count() > 0;
    TStringList::Clear();
    if (had) Changed();
}
void TLdbSQLStrings::Exchange(Integer index1, Integer index2) {
    TStringList::Exchange(index1, index2);
    Changed();
}
void TLdbSQLStrings::EndUpdate() {
    TStringList::EndUpdate();
    if (UpdateCount() == 0 && pending_) Changed();
}

// ---------------------------------------------------------------- master link

void TLdbQueryDataLink::ActiveChanged() {
    // Only an active query runs again; a closed one waits for its own Open.
    if (query_->Active()) query_->RefreshFromMaster();
}

void TLdbQueryDataLink::RecordChanged(TField* field) {
    // A null field means the master moved to another record; a change to a field of the same
    // record does not run the query again.
    if (!field && query_->Active()) query_->RefreshFromMaster();
}

void TLdbQueryDataLink::CheckBrowseMode() {
    if (query_->Active()) query_->CheckBrowseMode();
}

// ---------------------------------------------------------------- query

TLdbQuery::TLdbQuery(TComponent* owner)
    : TLdbDataSet(owner),
      sql_(std::make_unique<TLdbSQLStrings>(this)),
      params_(std::make_unique<TParams>()),
      dataLink_(std::make_unique<TLdbQueryDataLink>(this)) {}

TLdbQuery::~TLdbQuery() {
    try {
        // Close runs event handlers that may throw, and everything after it must still run.
        Close();
    } catch (...) {
        // An event handler failing while the query is freed must not end
        // the program.
    }
    // Detaches from the master so that its events no longer reach a query being destroyed.
    dataLink_->SetDataSource(nullptr);
    bool connected = Connection() && Connection()->IsConnected();
    // The statement is closed on the engine only while the connection it belongs to still exists:
    // a connected connection component, or a folder connection.
    if (statement_ != -1 && (connected || pathConnection_ != -1)) LdbCloseSQLStatement(statement_);
    statement_ = -1;
}

void TLdbQuery::SetSQL(const TStrings& lines) {
    // The joined texts are compared, so assigning identical lines causes no close and no re-parse.
    if (lines.Text() == sql_->Text()) return;
    Close();
    // The update bracket makes Assign's many line changes report a single SQLChanged; EndUpdate
    // also runs when Assign throws, so the update count stays balanced.
    sql_->BeginUpdate();
    try {
        sql_->Assign(lines);
    } catch (...) {
        sql_->EndUpdate();
        throw;
    }
    sql_->EndUpdate();
}

void TLdbQuery::SetSQLText(const std::string& text) {
    TStringList lines;
    lines.SetText(text);
    SetSQL(lines);
}

void TLdbQuery::SetParams(const TParams& params) { params_->AssignValues(params); }

void TLdbQuery::SQLChanged() {
    std::string text = sql_->Text();
    // The engine is asked about the statement's parameters with no buffers; a failing result
    // throws before the query is closed.
    CheckAdsResult(this, LdbGetSQLStmtParams(text.c_str(), nullptr, nullptr));
    // While the component is loading, the query is neither closed nor are its parameters
    // re-parsed.
    if (ComponentState().Contains(csLoading)) return;
    Close();
    if (ParamCheck || ComponentState().Contains(csDesigning)) {
        // The new list is parsed from the text and then takes values by name from the old one, so
        // parameters that survive an edit keep their values.
        auto parsed = std::make_unique<TParams>();
        parsed->ParseSQL(text, true);
        parsed->AssignValues(*params_);
        params_ = std::move(parsed);
    }
    DataEvent(dePropertyChange, 0);
}

void TLdbQuery::SetDataSource(TDataSource* source) {
    // The source's dataset, its master, and so on must not lead back here.
    for (TDataSource* s = source; s && s->DataSet();) {
        if (s->DataSet() == this) RaiseLdbError(this, "Circular Data Link");
        s = s->DataSet()->GetDataSource();
    }
    dataLink_->SetDataSource(source);
}

void TLdbQuery::SetDatabaseName(const std::string& name) {
    std::string old = DatabaseName();
    // The connection component is released before the new name is applied.
    AttachConnection(nullptr);
    ApplyDatabaseName(name);
    // A statement belongs to the engine connection it was made on: another
    // database needs another statement.
    if (!SameText(old, name) && statement_ != -1) {
        LdbCloseSQLStatement(statement_);
        statement_ = -1;
        pathConnection_ = -1;
    }
}

void TLdbQuery::SetSourceTableType(TLdbTableTypes value) {
    // The NTX type is accepted only on a dictionary connection.
    if (value == ttAdsNTX && !(Connection() && Connection()->GetIsDictionary()))
        RaiseLdbError(this, "The TLdbQuery component does not support the NTX table type");
    TLdbDataSet::SetSourceTableType(value);
}

void TLdbQuery::ConnectionClosed() {
    statement_ = -1;
    pathConnection_ = -1;
}

void TLdbQuery::CreateStatement() {
    std::uint16_t type = 0;
    // An existing handle is reused only while the engine still reports it as a statement handle;
    // otherwise it is forgotten, not closed.
    if (statement_ != -1 && LdbGetHandleType(statement_, &type) == LdbSuccess && type == LdbHandleStatement) return;
    statement_ = -1;
    if (DatabaseName().empty()) RaiseLdbError(this, "The DatabaseName property has not been assigned a value.");
    LdbHandle handle = 0;
    // A folder connection recorded while no valid statement exists is treated as an internal
    // error.
    if (pathConnection_ != -1) RaiseLdbError(this, "Internal Error: invalid connection handle.");
    if (TLdbConnection* conn = Connection()) {
        // The connection component is connected on demand.
        if (!conn->IsConnected()) conn->Connect();
        handle = conn->GetConnectionHandle();
    } else {
        std::string path = DatabasePath();
        // A bare drive such as "C:" becomes "C:\".
        if (path.size() == 2 && path[1] == ':') path += "\\";
        handle = DynamicConnList().HandleFor(path);
        // Remembered so that the destructor and SetDatabaseName know a folder connection holds the
        // statement.
        pathConnection_ = handle;
    }
    if (handle == 0 || handle == -1) RaiseLdbError(this, "Internal Error: invalid connection handle.");
    LdbHandle statement = 0;
    CheckAdsResult(this, LdbCreateSQLStatement(handle, &statement));
    statement_ = statement;
}

LdbHandle TLdbQuery::ExecuteStatement(bool whileOpen) {
    // Requery passes true because its own cursor is still open at this point.
    if (!whileOpen) CheckInactive();
    CreateStatement();
    TLdbTableOptions& o = LdbTableOptions();
    // The table options go to the statement before it is prepared; a read-only connection
    // overrides RequestLive by setting read-only after it.
    CheckAdsResult(this, LdbStmtSetTableLockType(statement_, o.LdbLockType() == Proprietary ? 1 : 0));
    CheckAdsResult(this, LdbStmtSetTableCharType(statement_, o.LdbCharType() == ANSI ? 1 : 2));
    CheckAdsResult(this, LdbStmtSetTableRights(statement_, o.LdbRightsCheck() ? 1 : 2));
    CheckAdsResult(this, LdbStmtSetTableReadOnly(statement_, RequestLive ? LdbCursorLive : LdbCursorReadOnly));
    if (Connection() && Connection()->ReadOnly)
        CheckAdsResult(this, LdbStmtSetTableReadOnly(statement_, LdbCursorReadOnly));
    // ADT gives 3, CDX gives 2 and any other type gives 1.
    std::uint16_t tableType = SourceTableType() == ttAdsADT ? 3 : (SourceTableType() == ttAdsCDX ? 2 : 1);
    CheckAdsResult(this, LdbStmtSetTableType(statement_, tableType));
    CheckAdsResult(this, LdbStmtConstrainUpdates(statement_, Constrained ? 1 : 2));
    CheckAdsResult(this, LdbStmtReadAllColumns(statement_, ReadAllColumns ? 1 : 2));
    if (!whileOpen && IsCursorOpen()) RaiseLdbError(this, DBConsts::SDataSetOpen);
    // Reset first, so a failing prepare or execute leaves -1 and not the previous count.
    rowsAffected_ = -1;
    std::string text = sql_->Text();
    CheckAdsResult(this, LdbPrepareSQL(statement_, text.c_str()));
    // Unbound parameters take the master's current field values before binding.
    if (DataSource()) ParamsFromMaster();
    BindParameters();
    LdbHandle cursor = 0;
    try {
        CheckAdsResult(this, LdbExecuteSQL(statement_, &cursor));
    } catch (const ELdbDatabaseError& e) {
        // When the message contains 7209, the statement is also closed, so the next run creates a
        // new one.
        if (e.Message.find("7209") != std::string::npos) CloseStatement();
        throw;
    }
    // No cursor means the statement returned no rows; -1 is the query's value for no cursor.
    if (cursor == 0) {
        cursor = -1;
    } else {
        std::uint16_t live = 0;
        CheckAdsResult(this, LdbSqlPeekStatement(cursor, &live));
        // A cursor the engine reports as not live makes the dataset read-only, whatever
        // RequestLive asked for.
        SetReadOnlyCursor(live == 0);
    }
    std::uint32_t rows = 0;
    // Example: an UPDATE touching 12 rows leaves RowsAffected at 12; when the engine gives no row
    // count, it is -1.
    LdbResult r = LdbGetRecordCount(statement_, LdbIgnoreFilters, &rows);
    if (r == LdbErrNoRowCount) {
        rowsAffected_ = -1;
    } else {
        // On any other failure the new cursor is closed before the error is raised, so it is not
        // left open.
        if (r != LdbSuccess && cursor != -1) LdbCloseTable(cursor);
        CheckAdsResult(this, r);
        rowsAffected_ = static_cast<Integer>(rows);
    }
    return cursor;
}

void TLdbQuery::ParamsFromMaster() {
    TDataSet* master = DataSource()->DataSet();
    if (!master) return;
    master->FieldDefs().Update();
    for (int i = 0; i < params_->Count(); ++i) {
        TParam* p = params_->Items(i);
        // Parameters the program bound keep its values; the others are filled by field name and
        // stay unbound, so the next run fills them again from the master's new record.
        if (p->Bound()) continue;
        TField* field = master->FieldByName(p->Name());
        p->AssignFieldValue(field, field->Value());
        p->SetBound(false);
    }
}

void BindLdbParams(TLdbDataSet* dataSet, LdbHandle statement, TParams& params) {
    for (int i = 0; i < params.Count(); ++i) {
        TParam* p = params.Items(i);
        // Engine parameter numbers start at 1: list index 0 is parameter 1.
        auto n = static_cast<std::uint32_t>(i + 1);
        if (p->IsNull()) {
            CheckAdsResult(dataSet, LdbSetEmpty(statement, n));
            continue;
        }
        switch (p->DataType()) {
        case ftUnknown:
            // RaiseLdbError does not return, so there is no fall-through into the next case.
            RaiseLdbError(dataSet, "The field named: '" + p->Name() + "' has the DataType of ftUnknown, which is invalid.");
        case ftBoolean: CheckAdsResult(dataSet, LdbSetLogical(statement, n, p->AsBoolean() ? 1 : 0)); break;
        case ftFloat:
        case ftCurrency: CheckAdsResult(dataSet, LdbSetDouble(statement, n, p->AsFloat())); break;
        case ftDate: {
            // Whole days of the value, shifted by the Julian origin; the time of day is dropped.
            auto days = static_cast<std::int32_t>(std::trunc(p->AsDateTime()));
            CheckAdsResult(dataSet, LdbSetJulian(statement, n, days + ldbtime::OriginJulian));
            break;
        }
        case ftTime: {
            CheckAdsResult(dataSet, LdbSetMilliseconds(statement, n, ldbtime::TimeOfDay(p->AsDateTime())));
            break;
        }
        case ftDateTime: {
            const ldbtime::Stamp stamp = ldbtime::FromDateTime(p->AsDateTime());
            // The raw timestamp is two 32-bit integers: the Julian day, then the milliseconds of
            // the day.
            std::int32_t raw[2] = {stamp.Julian, stamp.Milliseconds};
            CheckAdsResult(dataSet, LdbSetTimeStampRaw(statement, n, raw, sizeof raw));
            break;
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic: {
            std::string bytes = p->AsBlob();
            std::vector<char> buffer(bytes.begin(), bytes.end());
            auto size = static_cast<std::uint32_t>(buffer.size());
            CheckAdsResult(dataSet, LdbSetBinary(statement, n, 6, size, 0, buffer.data(), size));
            break;
        }
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftCursor:
        case ftWideString:
        case ftADT:
        case ftArray:
        case ftReference:
        case ftDataSet:
            RaiseLdbError(dataSet, "The field named: '" + p->Name() + "' has a DataType that is not supported.");
        case ftString:
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBCD:
        case ftAutoInc:
        case ftMemo:
        case ftFmtMemo:
        case ftFixedChar:
        case ftLargeint: {
            // Numbers, text and memo types are passed in their string form.
            std::string text = p->AsString();
            CheckAdsResult(dataSet, LdbSetString(statement, n, text.c_str(), static_cast<std::uint32_t>(text.size())));
            break;
        }
        default: break;  // later types are left unset
        }
    }
}

void TLdbQuery::BindParameters() { BindLdbParams(this, statement_, *params_); }

LdbHandle TLdbQuery::CreateCursorHandle() {
    // A cursor prepared by Requery is taken once and cleared; without one, the statement runs now.
    LdbHandle cursor = requeried_;
    requeried_ = -1;
    if (cursor == -1) cursor = ExecuteStatement();
    if (cursor == -1)
        RaiseLdbError(this,
                      "The SQL statement did not generate a cursor handle.  Use TLdbQuery.ExecSQL to execute SQL "
                      "statements that are not SELECT statements");
    // Extra index files open on the new cursor, or the cursor goes again.
    try {
        // Each additional index file is opened on the new cursor; the returned index handles, up
        // to 50 per file, are not kept.
        for (Integer i = 0; i < IndexFiles().Count(); ++i) {
            LdbHandle handles[50];
            std::uint16_t count = 50;
            std::string path = IndexFiles().PathOf(IndexFiles()[i]);
            CheckAdsResult(this, LdbOpenIndex(cursor, path.c_str(), handles, &count));
        }
    } catch (...) {
        LdbCloseTable(cursor);
        throw;
    }
    return cursor;
}

void TLdbQuery::Requery() {
    if (!Active()) {
        Open();
        return;
    }
    CheckBrowseMode();
    // Runs while the current cursor stays open, so a failure here leaves the dataset on its rows
    // and record.
    LdbHandle cursor = ExecuteStatement(true);
    if (cursor == -1)
        RaiseLdbError(this,
                      "The SQL statement did not generate a cursor handle.  Use TLdbQuery.ExecSQL to execute SQL "
                      "statements that are not SELECT statements");
    // Handed over to CreateCursorHandle during the Open that follows.
    requeried_ = cursor;
    try {
        Close();
        Open();
    } catch (...) {
        // If Open failed before it took the cursor, the cursor is closed here; once
        // CreateCursorHandle took it, requeried_ is already -1.
        if (requeried_ != -1) LdbCloseTable(requeried_);
        requeried_ = -1;
        throw;
    }
}

void TLdbQuery::ExecSQL() {
    LdbHandle cursor = ExecuteStatement();
    // A cursor from a statement that returned rows is closed at once.
    if (cursor != -1) CheckAdsResult(this, LdbCloseTable(cursor));
}

Integer TLdbQuery::GetLastAutoInc() {
    std::uint32_t value = 0;
    // Read from the statement, so the value belongs to the last statement this query ran.
    CheckAdsResult(this, LdbGetLastAutoinc(statement_, &value));
    return static_cast<Integer>(value);
}

void TLdbQuery::InternalClose() {
    TLdbDataSet::InternalClose();
    // Only at design time is the statement released on close; at run time it is kept for the next
    // open.
    if (ComponentState().Contains(csDesigning) && statement_ != -1) {
        LdbResult r = LdbCloseSQLStatement(statement_);
        // A statement the engine has already closed is not an error.
        if (r != LdbErrStatementClosed) CheckAdsResult(this, r);
        statement_ = -1;
        pathConnection_ = -1;
    }
}

void TLdbQuery::CloseStatement() {
    // The statement cannot go while a cursor made from it is open.
    if (IsCursorOpen()) RaiseLdbError(this, DBConsts::SDataSetOpen);
    if (statement_ != -1) {
        LdbResult r = LdbCloseSQLStatement(statement_);
        if (r != LdbErrStatementClosed) CheckAdsResult(this, r);
    }
    statement_ = -1;
    pathConnection_ = -1;
}

void TLdbQuery::RefreshFromMaster() {
    // Controls are disabled around the Close and Open and are enabled again on both the normal and
    // the failing path.
    DisableControls();
    try {
        TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
        // There is no rerun while the master is absent, closed or in SetKey state.
        if (master && master->Active() && master->State() != dsSetKey) {
            Close();
            Open();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}
