// The profile database: opening or creating it, the schema upgrade and the
// wizard's profile operations.

#include "app/ProfileStore.h"

#include <exception>
#include <fstream>
#include <memory>
#include <optional>

#include "app/StoreWait.h"
#include "app/WorkPrompts.h"
#include "dbclient/LdbError.h"
#include "dbclient/LdbQuery.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Program.h"
#include "platform/core/StringList.h"
#include "platform/core/Strings.h"
#include "platform/ldb/Ldb.h"

namespace {

std::unique_ptr<TLdbQuery> NewStoreQuery(TLdbConnection* connection, const std::string& sql = {}) {
    auto q = std::make_unique<TLdbQuery>(connection->Owner());
    q->SetDatabaseName(connection->Name());
    if (!sql.empty()) q->SQL().SetText(sql);
    return q;
}

// The test-set tables, as the upgrade creates them. Student IDs are 64-bit
// numbers.
const char* const kDataSetsTable =
    "create table DataSets (DSID integer, DSType char(5),\r\n DSName char(30), PFNo Integer, "
    "DSNumQuest integer, \r\n DSModifyDate Date, DSTestName char(30), DSTestID char(30))";
const char* const kDataDetailTable =
    "create table DataDetail (DDID integer, DSID integer,\r\n DDQuestion integer, "
    "DDValue Char(10), DDRecNo integer,\r\n DDStdID LongLong, DDPoints Char(6), DDComment Memo)";

// Every table of the database in its current form, by name.
struct TTableDefinition {
    const char* Name;
    const char* Sql;
    const char* FirstColumn;  // its name and type
};
const TTableDefinition kTables[] = {
    {"Profiles",
     "create table Profiles (PFNo integer, PFName char(50), PFTestName char(30), PFTestID char(30),\r\n"
     " PFFormNo char(10), PFRelQuest integer, PFSounds logical, PFDefExpFmt integer, PFLastSaveDir char(255),\r\n"
     " PFUseQuotes logical, PFUseStdNames logical, PFNamesFile char(255), PFUseLeadingZeros logical,\r\n"
     " PFPrintScan logical, PFPrintScanTo char(255), OddLbls char(10), EvenLbls char(10))",
     "PFNo integer"},
    {"Master", "create table Master (PMProfile integer, PMQuestion integer, PMValue char(10))", "PMProfile integer"},
    {"Points", "create table Points (PVProfile integer, PVQuestion integer, PVValue double, PVPenalty double)", "PVProfile integer"},
    {"Groups", "create table Groups (PGProfile integer, PGGroupNo integer, PGDesc char(30))", "PGProfile integer"},
    {"GroupQ", "create table GroupQ (PGQProfile integer, PGQQuestion integer, PGQGroups char(1500))", "PGQProfile integer"},
    {"DataSets", kDataSetsTable, "DSID integer"},
    {"DataDetail", kDataDetailTable, "DDID integer"},
};

std::vector<const TTableDefinition*> MissingTables(TLdbConnection* connection) {
    TStringList present;
    connection->GetTableNames(&present, "");
    std::vector<const TTableDefinition*> missing;
    for (const TTableDefinition& table : kTables)
        if (present.IndexOf(table.Name) < 0) missing.push_back(&table);
    return missing;
}

// Creates the tables the database lacks, all in one transaction. The
// write lock is taken only when a table is missing: a complete database
// opens while another program saves to it, and in a folder that cannot be
// written.
void CreateMissingTables(TLdbConnection* connection) {
    if (MissingTables(connection).empty()) return;
    TStoreTransaction transaction(connection);
    // Another program may have made them while this one waited for the lock.
    for (const TTableDefinition* table : MissingTables(connection)) NewStoreQuery(connection, table->Sql)->ExecSQL();
    transaction.Commit();
}

void CreateProfileDatabase(TLdbConnection* connection, const std::string& file) {
    {
        std::ofstream out(file, std::ios::binary);
        if (!out)
            throw Exception("Cannot create the database file \"" + file + "\".\r\nThe program folder \"" +
                            ExtractFilePath(file) +
                            "\" cannot be written. Give your user write permission on it, or set OMR_HOME "
                            "to a folder you can write to before starting the program.");
    }
    // An empty file is an empty database.
    try {
        connection->Connect();
        CreateMissingTables(connection);
    } catch (...) {
        try {
            connection->Disconnect();
        } catch (...) {
        }
        DeleteFile(file);
        throw;
    }
}

// Runs a statement that changes the schema; false when it failed.
bool TryExec(TLdbQuery& q, const std::string& sql);

// Tables made before their columns kept to their types are made again with
// the types kept (their first column "retyped" as it is): from then on a
// value that is not of its column's type is refused whoever writes it, and
// a value already stored that is not of its type becomes empty.
void KeepColumnTypes(TLdbConnection* connection, TLdbQuery& q) {
    if (!connection->GetIsDictionary()) return;
    TStringList present;
    connection->GetTableNames(&present, "");
    for (const TTableDefinition& table : kTables) {
        if (present.IndexOf(table.Name) < 0 || connection->GetTableTypesKept(table.Name)) continue;
        const std::string first = table.FirstColumn;
        const std::string column = first.substr(0, first.find(' '));
        if (!TryExec(q, std::string("ALTER TABLE ") + table.Name + "\r\nALTER COLUMN " + column + " " + first))
            WorkMessage(wmError, std::string("Failed to update the column types of table ") + table.Name +
                                     " in database.");
    }
}

// Runs a statement that changes the schema; false when it failed.
bool TryExec(TLdbQuery& q, const std::string& sql) {
    try {
        q.Close();
        q.SQL().SetText(sql);
        q.ExecSQL();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Opens a query only to learn its columns. Its condition is false before
// any row is read, so opening the database reads no row of a table: a file
// damaged in a table's pages still opens, and the user is told of the
// damage by the action that reads that table.
void Probe(TLdbQuery& q, const std::string& sql) {
    q.Close();
    q.SQL().SetText(sql);
    q.Open();
}

std::string Decimal(double value) { return FloatToStr(value); }

double NumberOf(const std::string& text) {
    std::string t = Trim(text);
    return t.empty() ? 0.0 : StrToFloat(t);
}

}  // namespace

Variant CurrentKey(TDataSet& list, const char* keyField) {
    if (!list.Active() || list.IsEmpty() || list.State() == dsInsert) return Null();
    TField* key = list.FindField(keyField);
    return key ? key->AsVariant() : Null();
}

const char* const kDatabaseBusyMessage =
    "Another program is saving to the database at the moment, so nothing was saved.\r\n"
    "Please try again when it has finished.";

namespace {

// The database file opened last: the program has one.
std::string g_databaseFile;

// The connection to that file, forgotten when it is freed (the wizard that
// owns it closed).
class TDatabaseConnection : public TComponent {
public:
    TDatabaseConnection() : TComponent(nullptr) {}
    void Set(TLdbConnection* connection) {
        if (connection_ == connection) return;
        if (connection_) RemoveFreeNotification(connection_);
        connection_ = connection;
        if (connection_) FreeNotification(connection_);
    }
    TLdbConnection* Get() const { return connection_; }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == connection_) connection_ = nullptr;
    }

private:
    TLdbConnection* connection_ = nullptr;
};

TDatabaseConnection& DatabaseConnection() {
    // Never freed: a connection may be freed while static objects go.
    static auto* connection = new TDatabaseConnection;
    return *connection;
}

// The failures of the database itself: the file removed or replaced while
// the program ran, by the engine's code; the others by the engine's SQL
// code (SQLite's primary codes; the extended ones carry them in their low
// byte).
enum class TDatabaseFault { None, Busy, ReadOnly, Full, Damaged, Moved };

TDatabaseFault FaultOf(const Exception& e) {
    if (EngineResultCode(e) == static_cast<Integer>(LdbErrDatabaseMoved)) return TDatabaseFault::Moved;
    switch (EngineSqlCode(e) & 0xFF) {
    case 5:   // busy
    case 6:   // locked
        return TDatabaseFault::Busy;
    case 8:   // read-only
    case 14:  // cannot open (the journal beside it cannot be made)
        return TDatabaseFault::ReadOnly;
    case 13:  // full
        return TDatabaseFault::Full;
    case 11:  // malformed
    case 26:  // not a database
        return TDatabaseFault::Damaged;
    default:
        return TDatabaseFault::None;
    }
}

// The one place where a failure of the database becomes the user's words:
// what happened, and what to do. Saving: a store action ended (nothing was
// saved); opening the database; reading from it (a list, a test set, a
// profile's parts). Empty for other failures, which keep their own message.
std::string FaultInUsersWords(const Exception& e, TStoreWork work) {
    const std::string file = g_databaseFile.empty() ? std::string(kProfileDatabaseName) : g_databaseFile;
    const std::string folder = ExtractFilePath(file);
    const bool saving = work == TStoreWork::Saving;
    const char* const notDone = saving ? "nothing was saved."
                                : work == TStoreWork::Opening ? "it could not be made ready."
                                                              : "it could not be read.";
    switch (FaultOf(e)) {
    case TDatabaseFault::Busy:
        if (saving) return kDatabaseBusyMessage;
        return "Another program is saving to the database \"" + file + "\" at the moment, so it could not be " +
               (work == TStoreWork::Opening ? "opened" : "read") + ".\r\nPlease try again when it has finished.";
    case TDatabaseFault::ReadOnly:
        return "The database file \"" + file + "\" cannot be written, so " + notDone +
               "\r\nThe program folder \"" + folder +
               "\" or the file is read-only. Give your user write permission on them, or set OMR_HOME to a "
               "folder you can write to before starting the program.";
    case TDatabaseFault::Full:
        return "The disk holding the database file \"" + file + "\" is full, so " + notDone +
               "\r\nFree some disk space, then try again.";
    case TDatabaseFault::Damaged:
        return "The database file \"" + file + "\" is damaged and cannot be read" +
               (saving ? ", so nothing was saved." : ".") +
               "\r\nRestore it from a copy, or move it out of the folder \"" + folder +
               "\" so that the program starts with a new, empty database.";
    case TDatabaseFault::Moved:
        // Told by what stands at the file's place now; the program goes on
        // with it (UseTheFileInPlace).
        if (DirectoryExists(file))
            return "In place of the database file \"" + file + "\" there is a folder, so " + notDone +
                   "\r\nMove the folder out of the way or rename it, put the database file back in its place, then "
                   "try again.";
        if (FileExists(file))
            return "The database file \"" + file + "\" was replaced by another file while the program was running, so " +
                   notDone + "\r\nThe program now uses the file in its place; check what its lists show, then try again.";
        return "The database file \"" + file + "\" was removed while the program was running, so " + notDone +
               "\r\nThe program now keeps its profiles and test sets in a new, empty database file of that name. "
               "To go on with a copy of the database you kept, put the copy in its place, then try again.";
    case TDatabaseFault::None:
        break;
    }
    return {};
}

// After the database file was removed or replaced while the program ran:
// the file now at its place is made ready as on a start (made anew, with
// every table, when it is missing; an older copy brought up to the current
// schema), and every list read from the file that went is read again from
// it. The connection itself opens the file in place at its next call. A
// folder standing there is left alone (the next action names it again);
// nothing here raises, so the user reads the action's own failure.
void UseTheFileInPlace() {
    TLdbConnection* connection = DatabaseConnection().Get();
    const std::string& file = g_databaseFile;
    if (!connection || !connection->IsConnected() || file.empty() || DirectoryExists(file)) return;
    try {
        bool made = false;
        if (!FileExists(file)) {
            // An empty file is an empty database.
            if (!std::ofstream(file, std::ios::binary)) return;
            made = true;
        }
        try {
            CreateMissingTables(connection);
            UpdateDatabase(connection);
        } catch (...) {
            if (made) DeleteFile(file);
            return;
        }
    } catch (...) {
        return;
    }
    for (int i = 0; i < connection->GetDataSetCount(); ++i) {
        auto* list = dynamic_cast<TLdbQuery*>(connection->GetDataSet(i));
        if (!list || !list->Active()) continue;
        try {
            if (list->State() == dsEdit || list->State() == dsInsert) list->Cancel();
            list->Requery();
        } catch (...) {
            // It stays on the rows it has; the next action tells why.
        }
    }
}

// While a statement waits for another program's lock, the windows keep
// painting under the hourglass, and after a moment a window says so and
// lets the user stop waiting (StoreWait). The cursor is put back and the
// window goes when the outermost store action ends. A wait the user
// stopped ends every later wait of the same action at once: the action
// fails as when the wait runs out, whatever else it still tries.
struct TWaitState {
    int depth = 0;  // store actions running, one inside another
    TStoreWork work = TStoreWork::Saving;  // the innermost one's
    bool cursorSet = false;
    bool stopped = false;
    // The database file was found removed or replaced: the outermost action
    // makes the file in place ready once it has failed.
    bool moved = false;
};
TWaitState g_wait;

// Called from inside the database engine, so nothing may leave it by an
// exception: a window that cannot be shown leaves the wait as it was.
bool StepWhileWaiting(int step) {
    if (g_wait.stopped) return false;
    try {
        if (!g_wait.cursorSet && !WorkBusyCursorShown()) {
            WorkBusyCursor(true);
            g_wait.cursorSet = true;
        }
        const std::string file = g_databaseFile.empty() ? std::string(kProfileDatabaseName) : g_databaseFile;
        if (!StoreWaitStep(step == 0, g_wait.work, file)) g_wait.stopped = true;
    } catch (...) {
    }
    return !g_wait.stopped;
}

class TWaitShown {
public:
    explicit TWaitShown(TStoreWork work)
        : previous_(LdbSetBusyWaitHook(&StepWhileWaiting)), outerWork_(g_wait.work) {
        ++g_wait.depth;
        g_wait.work = work;
    }
    ~TWaitShown() {
        LdbSetBusyWaitHook(previous_);
        g_wait.work = outerWork_;
        if (--g_wait.depth > 0) return;
        StoreWaitEnd();
        g_wait.stopped = false;
        if (g_wait.cursorSet) {
            g_wait.cursorSet = false;
            WorkBusyCursor(false);
        }
    }
    TWaitShown(const TWaitShown&) = delete;
    TWaitShown& operator=(const TWaitShown&) = delete;

private:
    LdbBusyWaitHook previous_;
    TStoreWork outerWork_;
};

void RunInUsersWords(const std::function<void()>& action, TStoreWork work) {
    TWaitShown waiting(work);
    try {
        action();
    } catch (const Exception& e) {
        const std::string words = FaultInUsersWords(e, work);
        if (FaultOf(e) == TDatabaseFault::Moved) g_wait.moved = true;
        if (g_wait.depth == 1 && g_wait.moved) {
            g_wait.moved = false;
            UseTheFileInPlace();
        }
        if (!words.empty()) throw Exception(words);
        throw;
    }
    if (g_wait.depth == 1 && g_wait.moved) {
        // Found by a step whose failure the action let pass.
        g_wait.moved = false;
        UseTheFileInPlace();
    }
}

}  // namespace

bool IsDatabaseBusy(const Exception& e) { return FaultOf(e) == TDatabaseFault::Busy; }

bool IsDatabaseFault(const Exception& e) { return FaultOf(e) != TDatabaseFault::None; }

void RunStoreAction(const std::function<void()>& action) { RunInUsersWords(action, TStoreWork::Saving); }

void RunStoreOpening(const std::function<void()>& action) { RunInUsersWords(action, TStoreWork::Opening); }

void RunStoreReading(const std::function<void()>& action) { RunInUsersWords(action, TStoreWork::Reading); }

void ReopenAt(TLdbQuery& list, const char* keyField, const Variant& at) {
    if (list.State() == dsEdit || list.State() == dsInsert) list.Cancel();
    list.Requery();
    if (!VarIsNull(at) && !at.IsEmpty()) list.Locate(keyField, at, 0);
}

TListKept::TListKept(TLdbQuery& list, const char* keyField)
    : list_(list), keyField_(keyField), at_(CurrentKey(list, keyField)), failures_(std::uncaught_exceptions()) {}

TListKept::~TListKept() {
    if (std::uncaught_exceptions() <= failures_) return;
    try {
        if (list_.State() == dsEdit || list_.State() == dsInsert) list_.Cancel();
        if (!list_.Active()) return;
        // Every wait of this read ends at its first step: the database is
        // read only when no other program holds it.
        TWaitShown reading(TStoreWork::Reading);
        const bool stopped = g_wait.stopped;
        g_wait.stopped = true;
        try {
            ReopenAt(list_, keyField_, at_);
        } catch (...) {
        }
        g_wait.stopped = stopped;
    } catch (...) {
        // The action's own failure is the one the user reads.
    }
}

TStoreTransaction::TStoreTransaction(TLdbConnection* connection) : connection_(connection) {
    if (!connection_->GetTransactionActive()) {
        connection_->BeginTransaction();
        own_ = true;
    }
}

TStoreTransaction::~TStoreTransaction() {
    if (!own_) return;
    try {
        connection_->Rollback();
    } catch (...) {
        // The engine undoes an unfinished transaction itself when the
        // connection closes; a failure here must not hide the first error.
    }
}

void TStoreTransaction::Commit() {
    if (!own_) return;
    connection_->Commit();
    own_ = false;
}

void OpenProfileDatabase(TLdbConnection* connection, const std::string& folder) {
    if (connection->Name().empty()) connection->SetName("LdbConnection1");
    std::string file = IncludeTrailingPathDelimiter(folder.empty() ? ProgramFolder() : folder) + kProfileDatabaseName;
    if (connection->IsConnected()) connection->Disconnect();
    connection->SetConnectPath(file);
    g_databaseFile = file;
    DatabaseConnection().Set(connection);
    try {
        RunStoreOpening([&] {
            if (DirectoryExists(file))
                throw Exception("In place of the database file \"" + file +
                                "\" there is a folder, so it could not be made ready.\r\nMove the folder out of the "
                                "way or rename it, then start again: the program then uses the database file put in "
                                "its place, or makes a new, empty one.");
            if (!FileExists(file)) {
                CreateProfileDatabase(connection, file);
            } else {
                connection->Connect();
                CreateMissingTables(connection);
            }
            UpdateDatabase(connection);
        });
    } catch (...) {
        // The file is let go: another program, or the user, may mend it.
        try {
            connection->Disconnect();
        } catch (...) {
        }
        throw;
    }
}

void UpdateDatabase(TLdbConnection* connection) {
    if (!connection || !connection->IsConnected()) return;
    auto q = NewStoreQuery(connection);
    Probe(*q, "select PVValue from Points\r\nwhere 1 = 0");
    if (q->FieldByName("PVValue")->DataType() != ftFloat &&
        !TryExec(*q, "ALTER TABLE Points\r\nALTER COLUMN PVValue PVValue Double"))
        WorkMessage(wmError, "Failed to update point value column in database.");
    Probe(*q, "select * from Points\r\nwhere 1 = 0");
    if (!q->FindField("PVPenalty") && !TryExec(*q, "ALTER TABLE Points\r\nADD COLUMN PVPenalty DOUBLE"))
        WorkMessage(wmError, "Failed to add penalty value column in database.");
    Probe(*q, "select * from Profiles\r\nwhere 1 = 0");
    bool executed = false;
    if (!q->FindField("PFPrintScan")) {
        executed = true;
        if (!TryExec(*q, "ALTER TABLE Profiles\r\nADD COLUMN PFPrintScan Logical\r\nADD COLUMN PFPrintScanTo CHAR(255)"))
            WorkMessage(wmError, "Failed to add print scan columns in database.");
    }
    if ((executed || !q->FindField("OddLbls")) &&
        !TryExec(*q, "ALTER TABLE Profiles\r\nADD COLUMN OddLbls CHAR(10)\r\nADD COLUMN EvenLbls CHAR(10)"))
        WorkMessage(wmError, "Failed to add answer labels columns in database.");
    q->Close();
    TStringList tables;
    connection->GetTableNames(&tables, "");
    if (tables.IndexOf("DataSets") < 0) {
        TStoreTransaction transaction(connection);
        q->SQL().SetText(kDataSetsTable);
        q->ExecSQL();
        q->SQL().SetText(kDataDetailTable);
        q->ExecSQL();
        transaction.Commit();
        KeepColumnTypes(connection, *q);
        return;
    }
    Probe(*q, "select * from DataDetail\r\nwhere 1 = 0");
    bool hasComment = q->FindField("DDComment") != nullptr;
    TField* stdId = q->FindField("DDStdID");
    bool narrowId = stdId && stdId->DataType() != ftLargeint;
    if (!hasComment && !TryExec(*q, "ALTER TABLE DataDetail\r\nADD COLUMN DDComment Memo"))
        WorkMessage(wmError, "Failed to add comment column in database.");
    if (narrowId && !TryExec(*q, "ALTER TABLE DataDetail\r\nALTER COLUMN DDStdID DDStdID LongLong"))
        WorkMessage(wmError, "Failed to update student ID column in database.");
    q->Close();
    KeepColumnTypes(connection, *q);
}

// ---------------------------------------------------------------- profiles

int TProfileStore::NextProfileNo() {
    auto q = NewStoreQuery(connection_, "select Max(PFNo) as MaxNo\r\nfrom Profiles");
    q->Open();
    int next = q->IsEmpty() ? 1 : q->FieldByName("MaxNo")->AsInteger() + 1;
    q->Close();
    return next;
}

TProfileData TProfileStore::ReadProfile(TDataSet& p) {
    TProfileData d;
    auto text = [&](const char* name) {
        TField* f = p.FindField(name);
        return f ? f->AsString() : std::string();
    };
    auto flag = [&](const char* name) {
        TField* f = p.FindField(name);
        return f && f->AsBoolean();
    };
    d.TestName = text("PFTestName");
    d.TestID = text("PFTestID");
    d.FormNo = text("PFFormNo");
    d.RelQuest = text("PFRelQuest");
    d.Sounds = flag("PFSounds");
    d.DefExpFmt = p.FieldByName("PFDefExpFmt")->AsInteger();
    d.LastSaveDir = text("PFLastSaveDir");
    d.UseQuotes = flag("PFUseQuotes");
    d.UseStdNames = flag("PFUseStdNames");
    d.NamesFile = text("PFNamesFile");
    d.UseLeadingZeros = flag("PFUseLeadingZeros");
    d.PrintScan = flag("PFPrintScan");
    d.PrintScanTo = text("PFPrintScanTo");
    d.OddLbls = text("OddLbls");
    d.EvenLbls = text("EvenLbls");
    return d;
}

int TProfileStore::WriteProfile(TDataSet& p, const std::string& name, const TProfileData& d) {
    bool same = !p.IsEmpty() && p.FieldByName("PFName")->AsString() == name;
    if (same) {
        p.Edit();
    } else {
        int no = NextProfileNo();
        p.Append();
        p.FieldByName("PFName")->SetAsString(name);
        p.FieldByName("PFNo")->SetAsInteger(no);
    }
    try {
        p.FieldByName("PFTestName")->SetAsString(d.TestName);
        p.FieldByName("PFTestID")->SetAsString(d.TestID);
        p.FieldByName("PFFormNo")->SetAsString(d.FormNo);
        p.FieldByName("PFRelQuest")->SetAsString(d.RelQuest);
        p.FieldByName("PFSounds")->SetAsBoolean(d.Sounds);
        p.FieldByName("PFDefExpFmt")->SetAsInteger(d.DefExpFmt);
        p.FieldByName("PFLastSaveDir")->SetAsString(d.LastSaveDir);
        p.FieldByName("PFUseQuotes")->SetAsBoolean(d.UseQuotes);
        p.FieldByName("PFUseStdNames")->SetAsBoolean(d.UseStdNames);
        p.FieldByName("PFNamesFile")->SetAsString(d.NamesFile);
        p.FieldByName("PFUseLeadingZeros")->SetAsBoolean(d.UseLeadingZeros);
        p.FieldByName("PFPrintScan")->SetAsBoolean(d.PrintScan);
        p.FieldByName("PFPrintScanTo")->SetAsString(d.PrintScanTo);
        p.FieldByName("OddLbls")->SetAsString(d.OddLbls);
        p.FieldByName("EvenLbls")->SetAsString(d.EvenLbls);
        p.Post();
    } catch (...) {
        p.Cancel();
        throw;
    }
    return p.FieldByName("PFNo")->AsInteger();
}

std::vector<TProfileGroup> TProfileStore::LoadGroups(int pf) {
    auto q = NewStoreQuery(connection_, "select * from Groups where PGProfile = :pPF order by PGGroupNo");
    q->ParamByName("pPF")->SetAsInteger(pf);
    q->Open();
    std::vector<TProfileGroup> out;
    for (; !q->Eof(); q->Next())
        out.push_back({q->FieldByName("PGGroupNo")->AsInteger(), q->FieldByName("PGDesc")->AsString()});
    return out;
}

std::vector<TProfileQuestionGroups> TProfileStore::LoadGroupQuestions(int pf) {
    auto q = NewStoreQuery(connection_, "select * from GroupQ where PGQProfile = :pPF order by PGQQuestion");
    q->ParamByName("pPF")->SetAsInteger(pf);
    q->Open();
    std::vector<TProfileQuestionGroups> out;
    for (; !q->Eof(); q->Next())
        out.push_back({q->FieldByName("PGQQuestion")->AsInteger(), q->FieldByName("PGQGroups")->AsString()});
    return out;
}

std::vector<TProfilePoints> TProfileStore::LoadPoints(int pf, int n) {
    auto q = NewStoreQuery(connection_, "select * from Points where PVProfile = :pPF order by PVQuestion");
    q->ParamByName("pPF")->SetAsInteger(pf);
    q->Open();
    TField* penalty = q->FindField("PVPenalty");
    std::vector<TProfilePoints> out;
    for (int i = 1; i <= n; ++i) {
        TProfilePoints p;
        if (!q->IsEmpty()) {
            p.Value = Decimal(q->FieldByName("PVValue")->AsFloat());
            if (penalty) p.Penalty = Decimal(penalty->AsFloat());
        }
        out.push_back(p);
        q->Next();
    }
    return out;
}

std::vector<std::string> TProfileStore::LoadAnswerKey(int pf, int n) {
    auto q = NewStoreQuery(connection_, "select * from Master where PMProfile = :pPF order by PMQuestion");
    q->ParamByName("pPF")->SetAsInteger(pf);
    q->Open();
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back(q->IsEmpty() ? std::string() : q->FieldByName("PMValue")->AsString());
        q->Next();
    }
    return out;
}

void TProfileStore::SaveGroups(int pf, const std::vector<TProfileGroup>& groups) {
    TStoreTransaction transaction(connection_);
    auto del = NewStoreQuery(connection_, "delete from Groups where PGProfile = :pPF");
    del->ParamByName("pPF")->SetAsInteger(pf);
    del->ExecSQL();
    auto ins = NewStoreQuery(connection_, "insert into Groups (PGProfile, PGGroupNo, PGDesc)\r\nvalues(:pPF, :pGrpNo, :pDesc)");
    for (const TProfileGroup& g : groups) {
        ins->ParamByName("pPF")->SetAsInteger(pf);
        ins->ParamByName("pGrpNo")->SetAsInteger(g.GroupNo);
        ins->ParamByName("pDesc")->SetAsString(g.Desc);
        ins->ExecSQL();
    }
    transaction.Commit();
}

void TProfileStore::SaveGroupQuestions(int pf, const std::vector<TProfileQuestionGroups>& questions) {
    TStoreTransaction transaction(connection_);
    auto del = NewStoreQuery(connection_, "delete from GroupQ where PGQProfile = :pPF");
    del->ParamByName("pPF")->SetAsInteger(pf);
    del->ExecSQL();
    auto ins = NewStoreQuery(connection_,
                        "insert into GroupQ (PGQProfile, PGQQuestion, PGQGroups)\r\nvalues(:pPF, :pQuest, :pGrp)");
    for (const TProfileQuestionGroups& g : questions) {
        ins->ParamByName("pPF")->SetAsInteger(pf);
        ins->ParamByName("pQuest")->SetAsInteger(g.Question);
        ins->ParamByName("pGrp")->SetAsString(g.Groups);
        ins->ExecSQL();
    }
    transaction.Commit();
}

void TProfileStore::SaveMasterAndPoints(int pf, const std::vector<std::string>& key,
                                        const std::vector<TProfilePoints>& points) {
    // Every number is read before anything is deleted, so a value that is
    // no number leaves the saved profile as it was.
    std::size_t n = std::max(key.size(), points.size());
    std::vector<std::pair<double, double>> numbers;
    for (std::size_t i = 0; i < n; ++i) {
        TProfilePoints p = i < points.size() ? points[i] : TProfilePoints{};
        numbers.emplace_back(NumberOf(p.Value), NumberOf(p.Penalty));
    }
    TStoreTransaction transaction(connection_);
    auto delMaster = NewStoreQuery(connection_, "delete from Master where PMProfile = :pPF");
    delMaster->ParamByName("pPF")->SetAsInteger(pf);
    delMaster->ExecSQL();
    auto delPoints = NewStoreQuery(connection_, "delete from Points where PVProfile = :pPF");
    delPoints->ParamByName("pPF")->SetAsInteger(pf);
    delPoints->ExecSQL();
    auto master = NewStoreQuery(connection_,
                           "insert into Master (PMProfile, PMQuestion, PMValue)\r\nvalues(:pPF, :pQuest, :pValue)");
    auto point = NewStoreQuery(connection_, "insert into Points (PVProfile, PVQuestion, PVValue, PVPenalty)\r\n"
                                       "values(:pPF, :pQuest, :pValue, :pPenalty)");
    for (std::size_t i = 0; i < n; ++i) {
        int question = static_cast<int>(i) + 1;
        master->ParamByName("pPF")->SetAsInteger(pf);
        master->ParamByName("pQuest")->SetAsInteger(question);
        master->ParamByName("pValue")->SetAsString(i < key.size() ? key[i] : std::string());
        master->ExecSQL();
        point->ParamByName("pPF")->SetAsInteger(pf);
        point->ParamByName("pQuest")->SetAsInteger(question);
        point->ParamByName("pValue")->SetAsFloat(numbers[i].first);
        point->ParamByName("pPenalty")->SetAsFloat(numbers[i].second);
        point->ExecSQL();
    }
    transaction.Commit();
}

int TProfileStore::SaveProfile(TLdbQuery& profiles, const std::string& name, const TProfileData& data,
                               const std::vector<TProfileGroup>& groups,
                               const std::vector<TProfileQuestionGroups>& questions,
                               const std::vector<std::string>& key, const std::vector<TProfilePoints>& points) {
    // The query may show a row the rollback takes back.
    TListKept kept(profiles, "PFNo");
    TStoreTransaction transaction(connection_);
    const int pf = WriteProfile(profiles, name, data);
    SaveGroups(pf, groups);
    SaveGroupQuestions(pf, questions);
    SaveMasterAndPoints(pf, key, points);
    transaction.Commit();
    return pf;
}

void TProfileStore::DeleteProfile(int pf, TLdbQuery* profiles) {
    // Children first, so no row ever names a profile that is gone.
    const char* statements[] = {
        "delete from GroupQ where PGQProfile = :pPF",
        "delete from Groups where PGProfile = :pPF",
        "delete from Master where PMProfile = :pPF",
        "delete from Points where PVProfile = :pPF",
        "delete from Profiles where PFNo = :pPF",
    };
    std::optional<TListKept> kept;
    if (profiles) kept.emplace(*profiles, "PFNo");
    TStoreTransaction transaction(connection_);
    for (const char* sql : statements) {
        if (profiles && sql == statements[4]) break;
        auto q = NewStoreQuery(connection_, sql);
        q->ParamByName("pPF")->SetAsInteger(pf);
        q->ExecSQL();
    }
    if (profiles) profiles->Delete();
    transaction.Commit();
}
