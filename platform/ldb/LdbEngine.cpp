// The engine's handles and errors, connections, statements and the
// conversions that need no handle.

#include "platform/ldb/LdbEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ldbi {

namespace {

// The busy time-out shared by every connection, in milliseconds; atomic so LdbSetBusyTimeout can
// change it while another thread's busy handler reads it.
std::atomic<int> busyTimeoutMs{kDefaultBusyTimeoutMs};
// Optional hook called at each wait step; null means no hook. LdbSetBusyWaitHook swaps it and
// hands back the one it replaces.
std::atomic<LdbBusyWaitHook> busyWaitHook{nullptr};

// SQLite's busy handler: waits in short steps until the lock is free or
// the time-out has passed, calling the wait hook at each step; the hook
// may end the wait sooner.
int WaitWhileBusy(void* connection, int count) {
    // The handler is registered with the Connection as its argument, so that connection's
    // waitStart times the wait. SQLite passes count 0 on the first call for a lock attempt, so the
    // start time is reset only then and later calls measure from it.
    auto* conn = static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) conn->waitStart = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - conn->waitStart).count();
    const int limit = BusyTimeoutMs();
    // Returning 0 makes SQLite give up with SQLITE_BUSY; with a limit of 100 ms, a wait that has
    // reached 100 ms stops here.
    if (waited >= limit) return 0;
    if (LdbBusyWaitHook hook = busyWaitHook.load(); hook && !hook(count)) return 0;
    // Sleeps at most 20 ms, and less near the limit: with a limit of 100 and 90 ms waited it
    // sleeps 10 ms, so the wait barely passes the time-out. Returning 1 asks SQLite to try the
    // lock again.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(20, limit - waited)));
    return 1;
}

// Per-thread record of the last failure, filled by Fail and LdbSetLastError and read by
// LdbGetLastError and LdbShowError.
struct LastError {
    LdbResult code = 0;
    std::string text;
};

LastError& ThreadLastError() {
    // thread_local, so a failure on one thread never overwrites the error another thread is about
    // to read.
    thread_local LastError e;
    return e;
}

// A path that stat cannot reach counts as neither a folder nor a file.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Backslashes written in the platform's style become slashes.
std::string NormalisePath(std::string path) {
    // Only separators change; nothing else in the path is resolved or checked.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Results and error text are dropped here; callers that need the error read it from the same db
// through FailSql.
bool Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// Matches a file mask with * and ? (case-insensitive).
bool MaskMatches(const std::string& mask, const std::string& name) {
    // Both sides are upper-cased first, which gives the case-insensitivity. Matching is greedy
    // with one backtrack point: star holds the mask position of the last * and mark the name
    // position it was last tried from.
    std::string m = Upper(mask), n = Upper(name);
    std::size_t mi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            // A * first tries to match nothing; mark records where in the name that attempt began.
            star = mi++;
            mark = ni;
        } else if (star != std::string::npos) {
            // On a mismatch after a *, the * takes one more character and matching resumes just
            // past it. Mask "A*C" on "ABC": A matches, * sets star=1 and mark=1, B against C fails
            // so mi=2 and ni=2, C matches, and the mask is used up.
            mi = star + 1;
            ni = ++mark;
        } else {
            // With no * to fall back on a mismatch ends the match: "A?" against "ABC" fails when
            // the mask runs out at the C.
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    // Stars left at the end of the mask match the empty rest first, so "ABC*" matches "ABC".
    return mi == m.size();
}

// Opens the connection's file (made when a folder's table file is
// missing) and takes its identity; on failure nothing stays open.
LdbResult OpenFile(Connection& conn) {
    // A dictionary file must already exist; a folder's table file is created when it is missing.
    const int flags = SQLITE_OPEN_READWRITE | (conn.dictionary ? 0 : SQLITE_OPEN_CREATE);
    // On failure the handle sqlite3_open_v2 may still have set is read for its message first, then
    // closed and reset to null, so the destructor and ReachDatabase see nothing open.
    if (sqlite3_open_v2(conn.file.c_str(), &conn.db, flags, nullptr) != SQLITE_OK) {
        LdbResult r = FailSql(conn.db, "");
        sqlite3_close_v2(conn.db);
        conn.db = nullptr;
        return r;
    }
    // The Connection is made on the heap by ConnectTo and only its unique_ptr moves into the
    // engine, so the address given here is the one the handler receives on every later wait.
    sqlite3_busy_handler(conn.db, WaitWhileBusy, &conn);
    // A file that is not a database fails here rather than on first use.
    sqlite3_stmt* probe = nullptr;
    struct stat st {};
    // The stat follows the probe, so device and inode describe the file that was just opened and
    // read.
    if (sqlite3_prepare_v2(conn.db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr) != SQLITE_OK ||
        sqlite3_step(probe) != SQLITE_ROW || ::stat(conn.file.c_str(), &st) != 0) {
        sqlite3_finalize(probe);
        LdbResult r = FailSql(conn.db, "");
        sqlite3_close_v2(conn.db);
        conn.db = nullptr;
        return r;
    }
    sqlite3_finalize(probe);
    // The file it had put back in its place is the same file: the rows
    // read from it are still its rows.
    if (conn.generation == 0 || st.st_dev != conn.device || st.st_ino != conn.inode) ++conn.generation;
    conn.device = st.st_dev;
    conn.inode = st.st_ino;
    return LdbSuccess;
}

// What stands at the connection's path now, as the failure says it.
LdbResult FileMoved(const Connection& conn) {
    // Every outcome returns LdbErrDatabaseMoved; only the text differs, by what now stands at the
    // path: nothing, a folder, or some other file.
    struct stat st {};
    const std::string name = "The database file \"" + conn.file + "\"";
    if (::stat(conn.file.c_str(), &st) != 0)
        return Fail(LdbErrDatabaseMoved, name + " was removed while it was open.");
    if (S_ISDIR(st.st_mode))
        return Fail(LdbErrDatabaseMoved, "In place of the database file \"" + conn.file + "\" there is a folder.");
    return Fail(LdbErrDatabaseMoved, name + " was replaced by another file while it was open.");
}

// Folders and dictionary files are told apart by the name alone: any path containing ".LDD", in
// any case, counts as a dictionary.
LdbResult ConnectTo(const std::string& given, LdbHandle* handle) {
    if (!handle) return MissingArgument();
    *handle = 0;
    // given is kept as typed for the messages; path is the normalised form used on disk.
    std::string path = NormalisePath(given);
    auto conn = std::make_unique<Connection>();
    conn->path = given;
    conn->dictionary = Upper(path).find(".LDD") != std::string::npos;
    if (conn->dictionary) {
        if (IsDirectory(path))
            return Fail(LdbErrDatabaseNotFound, "In place of the database " + given + " there is a folder.");
        if (!IsFile(path)) return Fail(LdbErrDatabaseNotFound, "The database " + given + " does not exist.");
        conn->file = path;
    } else {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // Trailing slashes are dropped, but a lone "/" is kept. "/data//" becomes "/data", and the
        // table file becomes "/data/FreeTables.ldb".
        if (path.empty() || !IsDirectory(path))
            return Fail(LdbErrDatabaseNotFound, "The folder " + given + " does not exist.");
        conn->file = path + "/FreeTables.ldb";
    }
    // On failure conn is destroyed here and no handle is issued, so *handle stays 0.
    LdbResult r = OpenFile(*conn);
    if (r != LdbSuccess) return r;
    *handle = Engine::Instance().Add(std::move(conn));
    return LdbSuccess;
}

// Objects whose connection field is h are removed first, and then the connection itself. Handles()
// returns a sorted copy, so removing objects does not disturb the loop.
void CloseConnection(LdbHandle h) {
    Engine& e = Engine::Instance();
    for (LdbHandle other : e.Handles()) {
        Object* o = e.Find(other);
        if (o && o->connection == h) e.Remove(other);
    }
    e.Remove(h);
}

Statement* StatementOf(LdbHandle h) { return Engine::Instance().Get<Statement>(h, LdbHandleStatement); }

LdbResult SetParam(LdbHandle statement, std::uint32_t param, SqlValue v) {
    Statement* st = StatementOf(statement);
    if (!st) return InvalidHandle(statement);
    // Parameters are numbered from 1. params is sized by LdbPrepareSQL, so before a prepare every
    // number fails.
    if (param < 1 || param > st->params.size())
        return Fail(LdbErrInvalidFieldNumber, "The statement has no parameter " + std::to_string(param) + ".");
    // Replaces any earlier value; the value stays across executions until it is set again or the
    // statement is prepared anew.
    st->params[param - 1] = std::move(v);
    return LdbSuccess;
}

bool IsDml(const std::string& sql) {
    for (const Token& t : Tokenize(sql)) {
        if (t.kind == Token::Space || t.kind == Token::Comment) continue;
        std::string w = Upper(t.text);
        return w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "REPLACE";
    }
    return false;
}

// Binds the statement's parameters; values (when given) stand in for them.
LdbResult BindParams(sqlite3_stmt* stmt, Statement& st, const std::vector<std::optional<SqlValue>>* values = nullptr) {
    // values, when given, is the converted copy made by ConvertTargets; st.params itself is left
    // unchanged.
    const auto& params = values ? *values : st.params;
    int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        std::size_t index = static_cast<std::size_t>(i);
        // A parameter named "?N" binds params[N-1], so a number used twice gets the same value; a
        // parameter without a name uses its position.
        if (name && name[0] == '?') index = static_cast<std::size_t>(std::atoi(name + 1));
        // Numbers outside params are skipped and left unbound, which SQLite treats as NULL.
        if (index < 1 || index > params.size()) continue;
        const auto& v = params[index - 1];
        // An unset slot (nullopt) fails the whole bind; a slot set to an empty SqlValue is bound
        // as NULL.
        if (!v)
            return Fail(LdbErrParameterNotSet,
                        "Error 5120: The parameter :" + st.paramNames[index - 1] + " has no value.");
        BindValue(stmt, i, *v);
    }
    return LdbSuccess;
}

}  // namespace

bool TableColumns(sqlite3* db, const std::string& table, std::vector<ColumnDesc>& cols) {
    cols.clear();
    sqlite3_stmt* s = nullptr;
    std::string sql = "PRAGMA table_info(" + QuoteId(table) + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ColumnDesc c;
        // table_info gives the name in column 1, the declared type in 2 (may be null), notnull in
        // 3, the default's text in 4 and the key position in 5 (0 when not in the key).
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const unsigned char* t = sqlite3_column_text(s, 2);
        c.type = t ? reinterpret_cast<const char*>(t) : "";
        c.notNull = sqlite3_column_int(s, 3) != 0;
        const unsigned char* d = sqlite3_column_text(s, 4);
        // deflt stays empty when there is no default, so an empty string also means "none" to
        // RebuildColumn.
        if (d) c.deflt = reinterpret_cast<const char*>(d);
        c.pk = sqlite3_column_int(s, 5);
        cols.push_back(c);
    }
    sqlite3_finalize(s);
    return true;
}

// A declared type that MapDeclaredType does not know leaves the value untouched and succeeds.
LdbResult ConvertColumnValue(const std::string& declared, const std::string& column, SqlValue& v) {
    TypeInfo t;
    if (!MapDeclaredType(declared, t)) return LdbSuccess;
    std::string error;
    if (!ConvertForColumn(t, column, v, error)) return Fail(LdbErrConversion, error);
    return LdbSuccess;
}

namespace {

// The parameter values of a write as the columns they go to keep them.
LdbResult ConvertTargets(sqlite3* db, const Action& a, const Statement& st,
                         std::vector<std::optional<SqlValue>>& values) {
    // Starts from the raw parameters; only those aimed at a known column are replaced.
    values = st.params;
    if (a.targets.empty()) return LdbSuccess;
    std::vector<ColumnDesc> cols;
    if (!TableColumns(db, a.table, cols) || cols.empty()) return LdbSuccess;  // SQLite reports the table
    for (const WriteTarget& target : a.targets) {
        // Targets naming a missing or unset parameter are skipped; BindParams reports the unset
        // ones.
        if (target.param < 1 || target.param > values.size() || !values[target.param - 1]) continue;
        const ColumnDesc* col = nullptr;
        // A target without a column name goes by its position in the table; a position past the
        // last column leaves the value as given. A named target takes the last column SameName
        // matches.
        if (target.column.empty()) {
            if (target.position < cols.size()) col = &cols[target.position];
        } else {
            for (const ColumnDesc& c : cols)
                if (SameName(c.name, target.column)) col = &c;
        }
        if (!col) continue;
        // Each conversion starts from the original parameter, so when two targets share one
        // parameter the later target's result is the one kept.
        SqlValue v = *st.params[target.param - 1];
        LdbResult r = ConvertColumnValue(col->type, col->name, v);
        if (r != LdbSuccess) return r;
        values[target.param - 1] = std::move(v);
    }
    return LdbSuccess;
}

// Changes one column's name and type by making the table again. RunStatement always wraps this in
// its savepoint, so a failure part-way is rolled back there.
LdbResult RebuildColumn(Connection& conn, const Action& a) {
    sqlite3* db = conn.db;
    std::vector<ColumnDesc> cols;
    if (!TableColumns(db, a.table, cols)) return FailSql(db, "PRAGMA table_info");
    if (cols.empty())
        return Fail(LdbErrSql, "Error 7200: no such table: " + a.table + " (NativeError = 1;)");
    auto it = std::find_if(cols.begin(), cols.end(), [&](const ColumnDesc& c) { return SameName(c.name, a.oldName); });
    if (it == cols.end())
        return Fail(LdbErrSql, "Error 7200: no such column: " + a.oldName + " in table " + a.table + " (NativeError = 1;)");
    // The table is made again with every column kept to its type, and its
    // rows are moved over value by value.
    std::string defs, oldList, newList, marks, pk;
    std::vector<std::string> types;
    for (const ColumnDesc& c : cols) {
        // Compared by address, so only the entry find_if chose is changed, even if SameName would
        // match another.
        bool target = &c == &*it;
        std::string name = target ? a.newName : c.name;
        std::string type = target ? a.type : c.type;
        if (!defs.empty()) {
            defs += ", ";
            oldList += ", ";
            newList += ", ";
        }
        defs += QuoteId(name) + " " + type;
        // The changed column drops its NOT NULL and DEFAULT; every other column keeps its own.
        if (!target) {
            if (c.notNull) defs += " NOT NULL";
            if (!c.deflt.empty()) defs += " DEFAULT " + c.deflt;
        }
        // TypeCheckClause may add a check for the column's type; an empty result adds nothing.
        std::string check = TypeCheckClause(name, type);
        if (!check.empty()) defs += " " + check;
        // Key columns are gathered in table order under their new names, not by their position
        // within the key.
        if (c.pk > 0) pk += (pk.empty() ? "" : ", ") + QuoteId(name);
        oldList += QuoteId(c.name);
        newList += QuoteId(name);
        // ?1 is the rowid, so column k takes ?(k+2): a three-column table gives marks ", ?2, ?3,
        // ?4".
        marks += ", ?" + std::to_string(types.size() + 2);
        types.push_back(type);
    }
    if (!pk.empty()) defs += ", PRIMARY KEY (" + pk + ")";
    // Index definitions are read before the drop, because DROP TABLE removes them. Indexes with
    // null sql are left out.
    std::vector<std::string> indexes;
    {
        sqlite3_stmt* s = nullptr;
        const char* sql = "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL";
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return FailSql(db, sql);
        sqlite3_bind_text(s, 1, a.table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) indexes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    // The copy is built under the name "<table>__rebuild" and renamed into place once the old
    // table is dropped.
    std::string temp = a.table + "__rebuild";
    std::string create = "CREATE TABLE " + QuoteId(temp) + " (" + defs + ")";
    if (!Exec(db, create)) return FailSql(db, create);
    {
        // A value that does not convert to its column's type could not be
        // read as that type either: it becomes null.
        std::string select = "SELECT rowid, " + oldList + " FROM " + QuoteId(a.table);
        // rowid is copied as well, so row numbers stay the same after the rebuild.
        std::string insert = "INSERT INTO " + QuoteId(temp) + " (rowid, " + newList + ") VALUES (?1" + marks + ")";
        sqlite3_stmt* from = nullptr;
        sqlite3_stmt* to = nullptr;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &from, nullptr) != SQLITE_OK) return FailSql(db, select);
        if (sqlite3_prepare_v2(db, insert.c_str(), -1, &to, nullptr) != SQLITE_OK) {
            sqlite3_finalize(from);
            return FailSql(db, insert);
        }
        int rc;
        while ((rc = sqlite3_step(from)) == SQLITE_ROW) {
            // Reset before each row so the insert can run again with new bindings.
            sqlite3_reset(to);
            sqlite3_bind_int64(to, 1, sqlite3_column_int64(from, 0));
            for (std::size_t k = 0; k < types.size(); ++k) {
                // Column 0 of the select is the rowid, so column k is read at k+1. Values are
                // converted to the types of the new table, so the changed column gets its new
                // type.
                SqlValue v = ColumnValue(from, static_cast<int>(k + 1));
                if (ConvertColumnValue(types[k], cols[k].name, v) != LdbSuccess) v = SqlValue();
                BindValue(to, static_cast<int>(k + 2), v);
            }
            if (sqlite3_step(to) != SQLITE_DONE) {
                // A failing insert, such as one breaking NOT NULL, ends the copy; rc is set so the
                // check below reports it.
                rc = SQLITE_ERROR;
                break;
            }
        }
        sqlite3_finalize(from);
        sqlite3_finalize(to);
        // rc is SQLITE_DONE only if the select ran to its end; any other code is reported with the
        // insert's text.
        if (rc != SQLITE_DONE) return FailSql(db, insert);
    }
    // The drop must come before the rename, since the name stays taken until then. The saved index
    // statements name the table by its old name, which by then is the rebuilt table.
    std::vector<std::string> steps = {
        "DROP TABLE " + QuoteId(a.table),
        "ALTER TABLE " + QuoteId(temp) + " RENAME TO " + QuoteId(a.table),
    };
    steps.insert(steps.end(), indexes.begin(), indexes.end());
    for (const std::string& sql : steps)
        if (!Exec(db, sql)) return FailSql(db, sql);
    return LdbSuccess;
}

}  // namespace

// ---------------------------------------------------------------- engine

int BusyTimeoutMs() { return busyTimeoutMs.load(); }

// Closes the SQLite handle, if one is open.
Connection::~Connection() {
    if (db) sqlite3_close_v2(db);
}

// Before each use, checks that the file at the path is still the one opened, with the same device
// and inode. If not, it closes the old handle; with no handle open it opens the path again, and
// OpenFile's generation tells cursors whether the file changed.
LdbResult ReachDatabase(Connection& conn) {
    // Once a transaction is lost, every call fails until LdbRollbackTransaction clears the flag.
    if (conn.transactionLost)
        return Fail(LdbErrDatabaseMoved, "The database file \"" + conn.file +
                                             "\" was removed or replaced during a transaction; the transaction "
                                             "must be rolled back.");
    if (conn.db) {
        struct stat st {};
        if (::stat(conn.file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == conn.device &&
            st.st_ino == conn.inode)
            return LdbSuccess;
        // The open file is no longer the database at the path: what was
        // not committed goes with it.
        sqlite3_close_v2(conn.db);
        conn.db = nullptr;
        // Only a loss inside a transaction sets transactionLost; outside one, the next call simply
        // opens the path again.
        conn.transactionLost = conn.inTransaction;
        return FileMoved(conn);
    }
    // A folder in the file's place, or a dictionary file that is gone, is reported without
    // opening; a folder's missing table file is made again by OpenFile.
    if (IsDirectory(conn.file) || (conn.dictionary && !IsFile(conn.file))) return FileMoved(conn);
    return OpenFile(conn);
}

// conn is set even when a later check fails. The cursor must come from the file generation that is
// open now.
LdbResult ReachDatabase(const Cursor& cursor, Connection*& conn) {
    conn = Engine::Instance().Get<Connection>(cursor.connection, LdbHandleConnection);
    if (!conn) return Fail(LdbErrNotConnected, "The cursor's connection is closed.");
    LdbResult r = ReachDatabase(*conn);
    if (r != LdbSuccess) return r;
    if (cursor.generation != conn->generation)
        return Fail(LdbErrDatabaseMoved, "The rows were read from the database file \"" + conn->file +
                                             "\" before it was removed or replaced; read them again.");
    return LdbSuccess;
}

void Cursor::Reindex() {
    indexOf.clear();
    // Rebuilt from the start, mapping each recno to its row position; if two rows share a recno,
    // the later row wins.
    for (std::size_t i = 0; i < rows.size(); ++i) indexOf[rows[i].recno] = i;
}

Engine& Engine::Instance() {
    // Never destroyed, so components may still disconnect while the
    // program's static objects are torn down.
    static Engine* engine = new Engine;
    return *engine;
}

LdbHandle Engine::Add(std::unique_ptr<Object> object) {
    // Handles come from next_ in turn; once next_ reaches zero or below it starts again at 1, so 0
    // stays free to mean "no handle".
    LdbHandle h = next_++;
    if (next_ <= 0) next_ = 1;
    objects_[h] = std::move(object);
    return h;
}

Object* Engine::Find(LdbHandle handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
}

void Engine::Remove(LdbHandle handle) { objects_.erase(handle); }

// A sorted copy of the keys, so callers may remove objects while walking it.
std::vector<LdbHandle> Engine::Handles() const {
    std::vector<LdbHandle> out;
    for (const auto& [h, o] : objects_) out.push_back(h);
    std::sort(out.begin(), out.end());
    return out;
}

LdbResult Fail(LdbResult code, const std::string& text) {
    LastError& e = ThreadLastError();
    e.code = code;
    // Text already starting with "Error " is kept as it is; any other text gets the code in front:
    // Fail(42, "Bad.") stores "Error 42: Bad.".
    e.text = text.rfind("Error ", 0) == 0 ? text : "Error " + std::to_string(code) + ": " + text;
    return code;
}

LdbResult FailSql(sqlite3* db, const std::string& sql) {
    // With no handle there is no message to read, so SQLITE_CANTOPEN and the text "out of memory"
    // are used; sqlite3_open_v2 leaves the handle null only when it cannot allocate one.
    int native = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    // The low byte is the primary result code, so extended busy and locked codes take this branch
    // too.
    if ((native & 0xFF) == SQLITE_BUSY || (native & 0xFF) == SQLITE_LOCKED)
        // Another program held the database for longer than the wait: the
        // statement is no news to the user.
        return Fail(LdbErrSql, "Error 7200: The database is in use by another program. (NativeError = " +
                                   std::to_string(native) + ";)");
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    std::string text = "Error 7200: " + message + " (NativeError = " + std::to_string(native) + ";";
    // The statement text is added after passing through CutUtf8 with a limit of 300.
    if (!sql.empty()) text += " statement: " + CutUtf8(sql, 300);
    text += ")";
    return Fail(LdbErrSql, text);
}

LdbResult InvalidHandle(LdbHandle handle) {
    return Fail(LdbErrInvalidHandle, "Invalid handle " + std::to_string(handle) + ".");
}

LdbResult MissingArgument() { return Fail(LdbErrInvalidArgument, "A required argument is missing."); }

// len goes both ways: it holds the buffer's size on entry and the text's length, without the
// terminator, on success. When the buffer is too small nothing is written and len gets the size
// needed, capped at 65535: "abc" with len 3 fails and sets len to 4.
LdbResult CopyText(const std::string& text, char* buffer, std::uint16_t* len) {
    if (!buffer || !len) return MissingArgument();
    std::size_t room = *len;
    if (text.size() + 1 > room) {
        *len = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() + 1, 65535));
        return Fail(LdbErrInsufficientBuffer, "The buffer is too small.");
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    *len = static_cast<std::uint16_t>(text.size());
    return LdbSuccess;
}

// The column is copied into an SqlValue that owns its data. Text length comes from
// sqlite3_column_bytes, so zero bytes inside it are kept. An empty blob's null pointer becomes an
// empty blob, and NULL gives an empty SqlValue.
SqlValue ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return SqlValue::MakeInt(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return SqlValue::MakeReal(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return SqlValue::MakeText(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        int n = sqlite3_column_bytes(stmt, column);
        return SqlValue::MakeBlob(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
    }
    default: return {};
    }
}

// SQLITE_TRANSIENT makes SQLite copy text and blobs, so v need not outlive the bind. The SQLite
// result code is returned.
int BindValue(sqlite3_stmt* stmt, int index, const SqlValue& v) {
    switch (v.kind) {
    case SqlValue::Int: return sqlite3_bind_int64(stmt, index, v.i);
    case SqlValue::Real: return sqlite3_bind_double(stmt, index, v.d);
    case SqlValue::Text:
        return sqlite3_bind_text(stmt, index, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
    case SqlValue::Blob:
        return sqlite3_bind_blob(stmt, index, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(stmt, index);
    }
}

// A nonzero statement closes that statement's cursors; zero closes every cursor of the connection
// instead.
void CloseCursorsOf(LdbHandle statement, LdbHandle connection) {
    Engine& e = Engine::Instance();
    for (LdbHandle h : e.Handles()) {
        Cursor* c = e.Get<Cursor>(h, LdbHandleCursor);
        if (c && ((statement != 0 && c->statement == statement) || (statement == 0 && c->connection == connection)))
            RemoveCursor(h);
    }
}

// Runs every action of every statement in the prepared text; only the last action can give a
// cursor, and only if it returns columns. Several actions, or any column rebuild, run inside one
// savepoint, so all of them take effect or none do.
LdbResult RunStatement(Statement& st, Connection& conn, LdbHandle statementHandle, LdbHandle* cursor) {
    if (LdbResult reached = ReachDatabase(conn); reached != LdbSuccess) return reached;
    sqlite3* db = conn.db;
    // Stays -1 when no INSERT, UPDATE, DELETE or REPLACE runs; otherwise it holds the row count of
    // the last one.
    st.changes = -1;
    std::size_t actionCount = 0;
    bool rebuild = false;
    for (const auto& list : st.statements) {
        actionCount += list.size();
        for (const Action& a : list) rebuild = rebuild || a.kind == Action::RebuildColumn;
    }
    // "UPDATE a ...; SELECT ..." gives two actions and takes a savepoint; a single plain UPDATE
    // runs without one.
    bool atomic = actionCount > 1 || rebuild;
    if (atomic && !Exec(db, "SAVEPOINT ldb_statement")) return FailSql(db, "SAVEPOINT");
    // Rolls back to the savepoint and releases it, then passes r on; every failure after the
    // savepoint goes through here.
    auto failed = [&](LdbResult r) {
        if (atomic) {
            Exec(db, "ROLLBACK TO ldb_statement");
            Exec(db, "RELEASE ldb_statement");
        }
        return r;
    };
    std::size_t done = 0;
    for (const auto& list : st.statements) {
        for (const Action& a : list) {
            ++done;
            bool last = done == actionCount;
            if (a.kind == Action::RebuildColumn) {
                LdbResult r = RebuildColumn(conn, a);
                if (r != LdbSuccess) return failed(r);
                continue;
            }
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, a.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
                LdbResult r = FailSql(db, a.sql);
                return failed(r);
            }
            // Text holding only comments or space prepares to a null statement and is skipped.
            if (!stmt) continue;  // nothing but comments
            std::vector<std::optional<SqlValue>> values;
            LdbResult r = ConvertTargets(db, a, st, values);
            // Values are converted for each action, because each action may write to a different
            // table.
            if (r == LdbSuccess) r = BindParams(stmt, st, &values);
            if (r != LdbSuccess) {
                sqlite3_finalize(stmt);
                return failed(r);
            }
            // Rows from earlier actions are stepped through and dropped; only the last action's
            // rows reach OpenCursor, and stmt is finalized as soon as it returns.
            if (last && sqlite3_column_count(stmt) > 0) {
                r = OpenCursor(conn, st, statementHandle, stmt, a.sql, cursor);
                sqlite3_finalize(stmt);
                if (r != LdbSuccess) return failed(r);
                continue;
            }
            int rc;
            // Steps to the end, dropping any rows the action returns.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                r = FailSql(db, a.sql);
                sqlite3_finalize(stmt);
                return failed(r);
            }
            sqlite3_finalize(stmt);
            // Only writes update changes, so a later statement of another kind does not overwrite
            // the count.
            if (IsDml(a.sql)) st.changes = sqlite3_changes(db);
        }
    }
    if (atomic && !Exec(db, "RELEASE ldb_statement")) return failed(FailSql(db, "RELEASE"));
    // sqlite3_last_insert_rowid belongs to the connection, so when this run inserted nothing it
    // keeps an earlier insert's rowid.
    st.lastInsert = sqlite3_last_insert_rowid(db);
    return LdbSuccess;
}

}  // namespace ldbi

using namespace ldbi;

// ---------------------------------------------------------------- errors

LdbResult LdbGetLastError(LdbResult* code, char* buffer, std::uint16_t* len) {
    // code is filled even when len is 0. The text is cut by CutUtf8 to fit len-1 bytes plus the
    // terminator, and len gets its length; unlike CopyText, a short buffer does not fail.
    auto lock = Lock();
    if (!code || !buffer || !len) return LdbErrInvalidArgument;
    const LastError& e = ThreadLastError();
    *code = e.code;
    if (*len == 0) return LdbSuccess;
    std::string text = CutUtf8(e.text, static_cast<std::size_t>(*len) - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    *len = static_cast<std::uint16_t>(text.size());
    return LdbSuccess;
}

LdbResult LdbSetBusyTimeout(std::int32_t milliseconds) {
    // Negative values are refused; zero makes the busy handler give up at the first wait.
    if (milliseconds < 0) return MissingArgument();
    // Every connection's busy handler reads it at each step.
    busyTimeoutMs.store(milliseconds);
    return LdbSuccess;
}

// Returns the replaced hook, so a caller can put it back later.
LdbBusyWaitHook LdbSetBusyWaitHook(LdbBusyWaitHook hook) { return busyWaitHook.exchange(hook); }

// The text is stored as given, without the "Error N: " prefix Fail adds; a null text is stored as
// empty.
LdbResult LdbSetLastError(LdbResult code, const char* text) {
    LastError& e = ThreadLastError();
    e.code = code;
    e.text = text ? text : "";
    return code;
}

// Writes to standard error; a null title prints as empty.
LdbResult LdbShowError(const char* title) {
    const LastError& e = ThreadLastError();
    std::fprintf(stderr, "%s: %s\n", title ? title : "", e.text.c_str());
    return LdbSuccess;
}

// ---------------------------------------------------------------- engine

LdbResult LdbGetVersion(std::uint32_t* major, std::uint32_t* minor, char* letter, char* description,
                        std::uint16_t* len) {
    // Every out pointer is optional; description is filled only when len is also given, through
    // CopyText.
    if (major) *major = 1;
    if (minor) *minor = 0;
    if (letter) *letter = ' ';
    std::string text = std::string("Local engine over SQLite ") + sqlite3_libversion();
    if (description && len) return CopyText(text, description, len);
    return LdbSuccess;
}

LdbResult LdbGetHandleType(LdbHandle handle, std::uint16_t* type) {
    auto lock = Lock();
    if (!type) return MissingArgument();
    Object* o = Engine::Instance().Find(handle);
    // Objects of kind 0, or of a kind above LdbHandleStatement, are reported as invalid handles.
    if (!o || o->kind == 0 || o->kind > LdbHandleStatement) return InvalidHandle(handle);
    *type = o->kind;
    return LdbSuccess;
}

// Both calls accept any value and do nothing.
LdbResult LdbCacheOpenTables(std::uint16_t) { return LdbSuccess; }
LdbResult LdbCacheOpenCursors(std::uint16_t) { return LdbSuccess; }

LdbResult LdbConvertJulianToString(double julian, char* buffer, std::uint16_t* len) {
    int y, m, d;
    // The fraction of the day is dropped; only days from 1-01-01 to 9999-12-31, as JulianFromCivil
    // counts them, are accepted.
    auto j = static_cast<std::int32_t>(std::trunc(julian));
    if (j < JulianFromCivil(1, 1, 1) || j > JulianFromCivil(9999, 12, 31))
        return Fail(LdbErrInvalidArgument, "Julian day " + std::to_string(j) + " is out of range.");
    CivilFromJulian(j, y, m, d);
    char text[16];
    // Written as eight digits, year then month then day: year 7, month 3, day 9 gives "00070309".
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    return CopyText(text, buffer, len);
}

LdbResult LdbConvertStringToJulian(const char* text, std::uint16_t textLen, double* julian) {
    if (!text || !julian) return MissingArgument();
    // Reads at most textLen bytes and stops earlier at a zero byte, so text need not be
    // terminated.
    std::string s(text, strnlen(text, textLen));
    std::int32_t j;
    if (!ParseDate(s, j)) return Fail(LdbErrInvalidArgument, "'" + s + "' is not a date.");
    *julian = j;
    return LdbSuccess;
}

// ---------------------------------------------------------------- connections

LdbResult LdbConnect(const char* path, LdbHandle* connection) {
    auto lock = Lock();
    if (!path) return MissingArgument();
    return ConnectTo(path, connection);
}

LdbResult LdbConnect60(const char* path, std::uint16_t serverTypes, const char* user, const char* password,
                       std::uint32_t options, LdbHandle* connection) {
    auto lock = Lock();
    if (!path) return MissingArgument();
    // serverTypes 0 means any kind; any other mask must include LdbServerLocal.
    if (serverTypes != 0 && (serverTypes & LdbServerLocal) == 0)
        return Fail(LdbErrServerUnavailable, "Only the local engine is available.");
    // The local engine keeps no user accounts: user and password are accepted.
    (void)user;
    (void)password;
    (void)options;
    return ConnectTo(path, connection);
}

LdbResult LdbDisconnect(LdbHandle connection) {
    auto lock = Lock();
    Engine& e = Engine::Instance();
    // A handle of 0 closes every open connection, each along with its objects.
    if (connection == 0) {
        for (LdbHandle h : e.Handles())
            if (e.Get<Connection>(h, LdbHandleConnection)) CloseConnection(h);
        return LdbSuccess;
    }
    if (!ConnectionOf(connection))
        return Fail(LdbErrNotConnected, "The connection " + std::to_string(connection) + " is not open.");
    CloseConnection(connection);
    return LdbSuccess;
}

LdbResult LdbGetConnectionType(LdbHandle connection, std::uint16_t* type) {
    auto lock = Lock();
    if (!type) return MissingArgument();
    if (!ConnectionOf(connection)) return InvalidHandle(connection);
    *type = 1;  // local
    return LdbSuccess;
}

LdbResult LdbGetServerName(LdbHandle connection, char* buffer, std::uint16_t* len) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    // Gives the path of the database file as normalised, not the path as it was given.
    return CopyText(c->file, buffer, len);
}

LdbResult LdbBeginTransaction(LdbHandle connection) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (c->inTransaction) return Fail(LdbErrTransaction, "A transaction is already active.");
    // Reached first, so a replaced file is reopened or reported before BEGIN runs on it.
    if (LdbResult r = ReachDatabase(*c); r != LdbSuccess) return r;
    // The write lock is taken at once (waiting for another program's save),
    // so a transaction never fails half-way for want of it.
    if (!Exec(c->db, "BEGIN IMMEDIATE")) return FailSql(c->db, "BEGIN");
    // Set only after BEGIN succeeds.
    c->inTransaction = true;
    return LdbSuccess;
}

LdbResult LdbCommitTransaction(LdbHandle connection) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (!c->inTransaction) return Fail(LdbErrTransaction, "No transaction is active.");
    // Changes made to a file since removed or replaced are not committed to
    // the one in its place.
    if (LdbResult r = ReachDatabase(*c); r != LdbSuccess) return r;
    if (!Exec(c->db, "COMMIT")) return FailSql(c->db, "COMMIT");
    // If COMMIT fails the flag stays set, so the caller can still roll back.
    c->inTransaction = false;
    return LdbSuccess;
}

LdbResult LdbRollbackTransaction(LdbHandle connection) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (!c->inTransaction) return Fail(LdbErrTransaction, "No transaction is active.");
    // A transaction lost with its file has nothing left to take back.
    if (c->transactionLost || !c->db) {
        c->transactionLost = false;
        c->inTransaction = false;
        return LdbSuccess;
    }
    // If ROLLBACK fails, inTransaction stays set.
    if (!Exec(c->db, "ROLLBACK")) return FailSql(c->db, "ROLLBACK");
    c->inTransaction = false;
    return LdbSuccess;
}

namespace {

// The tables of a connection matching a pattern, as a find handle.
LdbResult StartTableSearch(LdbHandle connection, const char* pattern, LdbHandle* find, ldbi::Find*& found) {
    if (!find) return MissingArgument();
    *find = 0;
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    // Any folder part of the pattern is dropped: data\T*.ldt becomes "T*.ldt".
    std::string mask = pattern ? NormalisePath(pattern) : std::string();
    std::size_t slash = mask.rfind('/');
    if (slash != std::string::npos) mask = mask.substr(slash + 1);
    auto f = std::make_unique<ldbi::Find>();
    f->connection = connection;
    f->file = c->file;
    // If the database cannot be reached, f is dropped and *find stays 0.
    if (LdbResult r = ReachDatabase(*c); r != LdbSuccess) return r;
    sqlite3_stmt* s = nullptr;
    // Hides SQLite's own tables; the backslash escapes _, so only names starting with "sqlite_"
    // are hidden.
    const char* sql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                      "ORDER BY name";
    if (sqlite3_prepare_v2(c->db, sql, -1, &s, nullptr) != SQLITE_OK) return FailSql(c->db, sql);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // A folder's tables are shown with ".ldt" added, so "Orders" shows as "Orders.ldt"; a
        // dictionary's tables show bare. A mask may match either form, so both "ORD*" and "*.LDT"
        // find it.
        std::string shown = c->dictionary ? table : table + ".ldt";
        if (mask.empty() || MaskMatches(mask, shown) || MaskMatches(mask, table)) f->names.push_back(shown);
    }
    sqlite3_finalize(s);
    // An empty result gives an error and no handle, not an empty search.
    if (f->names.empty()) return Fail(LdbErrNoMoreTables, "No tables found.");
    // found points into the object the engine now owns, and lasts as long as the handle does.
    found = f.get();
    *find = Engine::Instance().Add(std::move(f));
    return LdbSuccess;
}

// The next name of a search (and the file holding it); the search moves on
// only when both fit their buffers.
LdbResult NextTable(LdbHandle connection, LdbHandle find, char* name, std::uint16_t* len, char* file,
                    std::uint16_t* fileLen) {
    auto* f = Engine::Instance().Get<ldbi::Find>(find, 0);
    if (!f || f->connection != connection) return InvalidHandle(find);
    // A search past its end keeps failing; next does not move.
    if (f->next >= f->names.size()) return Fail(LdbErrNoMoreTables, "No more tables.");
    LdbResult r = CopyText(f->names[f->next], name, len);
    // The file is copied only when asked for. If either copy fails, next stays put, so a retry
    // with a larger buffer returns the same name.
    if (r == LdbSuccess && (file || fileLen)) r = CopyText(f->file, file, fileLen);
    if (r == LdbSuccess) ++f->next;
    return r;
}

}  // namespace

LdbResult LdbFindFirstTable(LdbHandle connection, const char* pattern, char* name, std::uint16_t* len,
                            LdbHandle* find) {
    // The older entry points pass no file buffer.
    return LdbFindFirstTable62(connection, pattern, name, len, nullptr, nullptr, find);
}

LdbResult LdbFindNextTable(LdbHandle connection, LdbHandle find, char* name, std::uint16_t* len) {
    return LdbFindNextTable62(connection, find, name, len, nullptr, nullptr);
}

LdbResult LdbFindFirstTable62(LdbHandle connection, const char* pattern, char* name, std::uint16_t* nameLen,
                              char* file, std::uint16_t* fileLen, LdbHandle* find) {
    auto lock = Lock();
    ldbi::Find* f = nullptr;
    LdbResult r = StartTableSearch(connection, pattern, find, f);
    if (r != LdbSuccess) return r;
    r = NextTable(connection, *find, name, nameLen, file, fileLen);
    // If the first name does not fit, the search is removed and *find set to 0, so the caller has
    // to start again.
    if (r != LdbSuccess) {
        Engine::Instance().Remove(*find);
        *find = 0;
    }
    return r;
}

LdbResult LdbFindNextTable62(LdbHandle connection, LdbHandle find, char* name, std::uint16_t* nameLen, char* file,
                             std::uint16_t* fileLen) {
    auto lock = Lock();
    return NextTable(connection, find, name, nameLen, file, fileLen);
}

LdbResult LdbFindClose(LdbHandle connection, LdbHandle find) {
    auto lock = Lock();
    auto* f = Engine::Instance().Get<ldbi::Find>(find, 0);
    // The find must belong to the connection given.
    if (!f || f->connection != connection) return InvalidHandle(find);
    Engine::Instance().Remove(find);
    return LdbSuccess;
}

// ---------------------------------------------------------------- statements

LdbResult LdbCreateSQLStatement(LdbHandle connection, LdbHandle* statement) {
    auto lock = Lock();
    if (!statement) return MissingArgument();
    *statement = 0;
    if (!ConnectionOf(connection)) return InvalidHandle(connection);
    auto st = std::make_unique<Statement>();
    // The statement is tied to its connection and removed along with it by CloseConnection.
    st->connection = connection;
    *statement = Engine::Instance().Add(std::move(st));
    return LdbSuccess;
}

LdbResult LdbPrepareSQL(LdbHandle statement, const char* sql) {
    auto lock = Lock();
    Statement* st = StatementOf(statement);
    if (!st) return InvalidHandle(statement);
    if (!sql) return MissingArgument();
    // Cleared first, so a failed prepare leaves the statement unusable until it is prepared again.
    st->prepared = false;
    st->sql = sql;
    // NumberParameters fills paramNames; params is then reset to one unset slot per name, so
    // values set before are dropped.
    std::string numbered = NumberParameters(st->sql, st->paramNames);
    st->params.assign(st->paramNames.size(), std::nullopt);
    st->statements.clear();
    // Each statement in the text becomes one or more actions; the first one that fails to
    // translate stops the prepare and is quoted, cut by CutUtf8 to 300.
    for (const std::string& text : SplitStatements(numbered)) {
        std::vector<Action> actions;
        std::string error;
        if (!TranslateStatement(text, actions, error))
            return Fail(LdbErrSql, "Error 7200: " + error + " (NativeError = 1; statement: " + CutUtf8(text, 300) + ")");
        st->statements.push_back(std::move(actions));
    }
    // Text holding no statement at all counts as an error, and prepared stays false.
    if (st->statements.empty()) return Fail(LdbErrSql, "Error 7200: The SQL text is empty. (NativeError = 1;)");
    st->prepared = true;
    return LdbSuccess;
}

LdbResult LdbExecuteSQL(LdbHandle statement, LdbHandle* cursor) {
    auto lock = Lock();
    if (!cursor) return MissingArgument();
    *cursor = 0;
    Statement* st = StatementOf(statement);
    if (!st) return InvalidHandle(statement);
    if (!st->prepared) return Fail(LdbErrNotPrepared, "The statement has not been prepared.");
    Connection* c = ConnectionOf(st->connection);
    if (!c) return Fail(LdbErrNotConnected, "The statement's connection is closed.");
    // *cursor stays 0 unless the last action returns rows.
    return RunStatement(*st, *c, statement, cursor);
}

LdbResult LdbCloseSQLStatement(LdbHandle statement) {
    auto lock = Lock();
    if (!StatementOf(statement))
        return Fail(LdbErrStatementClosed, "The statement " + std::to_string(statement) + " is not open.");
    // The statement's cursors are closed first, then the statement itself.
    CloseCursorsOf(statement, 0);
    Engine::Instance().Remove(statement);
    return LdbSuccess;
}

// The names are joined with ";". Without a buffer or len nothing is written and the call still
// succeeds.
LdbResult LdbGetSQLStmtParams(const char* sql, char* names, std::uint16_t* len) {
    auto lock = Lock();
    if (!sql) return MissingArgument();
    std::vector<std::string> list;
    NumberParameters(sql, list);
    std::string joined;
    for (const std::string& n : list) joined += (joined.empty() ? "" : ";") + n;
    if (!names || !len) return LdbSuccess;
    return CopyText(joined, names, len);
}

namespace {
// Checks that value lies in [low, high]; it is stored only when a target is given, so options with
// no target are checked and not kept.
LdbResult StatementOption(LdbHandle statement, std::uint16_t value, std::uint16_t low, std::uint16_t high,
                          std::uint16_t* target = nullptr) {
    auto lock = Lock();
    Statement* st = StatementOf(statement);
    if (!st) return InvalidHandle(statement);
    if (value < low || value > high)
        return Fail(LdbErrInvalidArgument, "Invalid statement option value " + std::to_string(value) + ".");
    if (target) *target = value;
    return LdbSuccess;
}
}  // namespace

LdbResult LdbStmtSetTableLockType(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 0, 1); }
LdbResult LdbStmtSetTableCharType(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 1, 2); }
LdbResult LdbStmtSetTableRights(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 1, 2); }
LdbResult LdbStmtSetTableType(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 1, 3); }
LdbResult LdbStmtConstrainUpdates(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 1, 2); }
LdbResult LdbStmtReadAllColumns(LdbHandle statement, std::uint16_t v) { return StatementOption(statement, v, 1, 2); }

LdbResult LdbStmtSetTableReadOnly(LdbHandle statement, std::uint16_t v) {
    auto lock = Lock();
    Statement* st = StatementOf(statement);
    // readOnly is the one option stored; for a bad handle the target is null and StatementOption
    // reports the handle.
    return StatementOption(statement, v, 1, 2, st ? &st->readOnly : nullptr);
}

LdbResult LdbGetLastAutoinc(LdbHandle handle, std::uint32_t* value) {
    auto lock = Lock();
    if (!value) return MissingArgument();
    Engine& e = Engine::Instance();
    // A statement handle gives the rowid saved by its last run; a cursor handle reads the
    // connection's current value, or 0 while its file is closed. Both are cut to 32 bits.
    if (Statement* st = StatementOf(handle)) {
        *value = static_cast<std::uint32_t>(st->lastInsert);
        return LdbSuccess;
    }
    if (auto* c = e.Get<Cursor>(handle, LdbHandleCursor)) {
        Connection* conn = ConnectionOf(c->connection);
        *value = conn && conn->db ? static_cast<std::uint32_t>(sqlite3_last_insert_rowid(conn->db)) : 0;
        return LdbSuccess;
    }
    return InvalidHandle(handle);
}

LdbResult LdbSetString(LdbHandle statement, std::uint32_t param, const char* text, std::uint32_t len) {
    auto lock = Lock();
    // A null text with len 0 stores an empty string, not null.
    if (!text && len > 0) return MissingArgument();
    return SetParam(statement, param, SqlValue::MakeText(text ? std::string(text, len) : std::string()));
}

LdbResult LdbSetLogical(LdbHandle statement, std::uint32_t param, std::uint16_t value) {
    auto lock = Lock();
    // Any nonzero value is stored as 1.
    return SetParam(statement, param, SqlValue::MakeInt(value ? 1 : 0));
}

LdbResult LdbSetDouble(LdbHandle statement, std::uint32_t param, double value) {
    auto lock = Lock();
    // NaN and infinities are refused.
    if (!std::isfinite(value)) return Fail(LdbErrInvalidArgument, "The value is not a finite number.");
    return SetParam(statement, param, SqlValue::MakeReal(value));
}

LdbResult LdbSetJulian(LdbHandle statement, std::uint32_t param, std::int32_t julian) {
    auto lock = Lock();
    if (julian < JulianFromCivil(1, 1, 1) || julian > JulianFromCivil(9999, 12, 31))
        return Fail(LdbErrInvalidArgument, "Julian day " + std::to_string(julian) + " is out of range.");
    // Stored as the text FormatDate gives, not as a number.
    return SetParam(statement, param, SqlValue::MakeText(FormatDate(julian)));
}

LdbResult LdbSetMilliseconds(LdbHandle statement, std::uint32_t param, std::int32_t milliseconds) {
    auto lock = Lock();
    if (milliseconds < 0 || milliseconds >= 86400000)
        return Fail(LdbErrInvalidArgument, "The time " + std::to_string(milliseconds) + " ms is out of range.");
    return SetParam(statement, param, SqlValue::MakeText(FormatTime(milliseconds)));
}

LdbResult LdbSetTimeStampRaw(LdbHandle statement, std::uint32_t param, const void* value, std::uint32_t len) {
    auto lock = Lock();
    // The raw value is 8 bytes: a 32-bit day number, then 32-bit milliseconds of the day, both in
    // host byte order. Bytes past the 8th are ignored.
    if (!value || len < 8) return MissingArgument();
    std::int32_t j, ms;
    std::memcpy(&j, value, 4);
    std::memcpy(&ms, static_cast<const char*>(value) + 4, 4);
    if (j < JulianFromCivil(1, 1, 1) || j > JulianFromCivil(9999, 12, 31) || ms < 0 || ms >= 86400000)
        return Fail(LdbErrInvalidArgument, "The timestamp is out of range.");
    return SetParam(statement, param, SqlValue::MakeText(FormatTimeStamp(j, ms)));
}

LdbResult LdbSetBinary(LdbHandle statement, std::uint32_t param, std::uint16_t, std::uint32_t totalLength,
                       std::uint32_t offset, const void* data, std::uint32_t len) {
    auto lock = Lock();
    if (!data && len > 0) return MissingArgument();
    // Only a single piece holding the whole value is accepted: offset 0 and len equal to
    // totalLength.
    if (offset != 0 || len != totalLength)
        return Fail(LdbErrInvalidArgument, "A binary parameter is set in one piece.");
    return SetParam(statement, param, SqlValue::MakeBlob(std::string(static_cast<const char*>(data), len)));
}

// On a statement handle the parameter is set to null; every other handle goes to SetCursorEmpty,
// which deals with it, including invalid ones.
LdbResult LdbSetEmpty(LdbHandle handle, std::uint32_t fieldOrParam) {
    auto lock = Lock();
    if (StatementOf(handle)) return SetParam(handle, fieldOrParam, SqlValue());
    return SetCursorEmpty(handle, fieldOrParam);
}
