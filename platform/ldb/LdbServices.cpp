// Connection services: links, server time, direct execution and the data
// dictionary's objects and properties.

#include <cstring>
#include <ctime>

#include "platform/ldb/LdbEngine.h"

using namespace ldbi;

namespace {


// Each find keeps the table names read when the find opened, so tables created or dropped later do
// not change what later calls of the find return.
struct ObjectFind : Object {
    // A kind of its own, so no table search takes it for one of its handles.
    ObjectFind() : Object(0xFF01) {}
    std::vector<std::string> names;
    // Index into names of the entry that the next LdbDDFindNextObject call returns; a value equal
    // to names.size() means the find is used up.
    std::size_t next = 0;
};

// Returns null if the handle is unknown, is not an object find, or belongs to another connection,
// so one connection cannot step or close another's find.
ObjectFind* FindOf(LdbHandle connection, LdbHandle find) {
    auto* f = dynamic_cast<ObjectFind*>(Engine::Instance().Find(find));
    return f && f->connection == connection ? f : nullptr;
}

LdbResult NotDictionary() { return Fail(LdbErrInvalidHandle, "The connection is not a data dictionary connection."); }

}  // namespace

// Once the connection is checked, the count is always zero.
LdbResult LdbGetNumActiveLinks(LdbHandle connection, std::uint16_t* count) {
    auto lock = Lock();
    if (!count) return MissingArgument();
    if (!ConnectionOf(connection)) return InvalidHandle(connection);
    *count = 0;
    return LdbSuccess;
}

// Any index is answered as absent once the connection is checked; the buffer and length are left
// untouched.
LdbResult LdbGetActiveLinkInfo(LdbHandle connection, std::uint16_t index, char* buffer, std::uint16_t* len) {
    auto lock = Lock();
    if (!ConnectionOf(connection)) return InvalidHandle(connection);
    return Fail(LdbErrInvalidArgument, "There is no active link " + std::to_string(index) + ".");
}

LdbResult LdbGetServerTime(LdbHandle connection, char* date, std::uint16_t* dateLen, std::int32_t* milliseconds,
                           char* time, std::uint16_t* timeLen) {
    auto lock = Lock();
    if (!milliseconds) return MissingArgument();
    if (!ConnectionOf(connection)) return InvalidHandle(connection);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The date is written as year, month, day with no separators and the time as
    // hours:minutes:seconds. The milliseconds count from local midnight: 01:02:03.456 gives
    // ((1*60+2)*60+3)*1000+456 = 3723456, and the largest value, 86399999, fits in 32 bits.
    char d[40], t[40];
    std::snprintf(d, sizeof d, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    *milliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                    static_cast<std::int32_t>(ts.tv_nsec / 1000000);
    // The date is copied first; if that copy fails, the time buffer is not written.
    LdbResult r = CopyText(d, date, dateLen);
    if (r != LdbSuccess) return r;
    return CopyText(t, time, timeLen);
}

LdbResult LdbConvertDateToJulian(LdbHandle connection, const char* date, std::uint16_t len, double* julian) {
    {
        auto lock = Lock();
        if (!ConnectionOf(connection)) return InvalidHandle(connection);
    }
    return LdbConvertStringToJulian(date, len, julian);
}

LdbResult LdbCloseCachedTables(LdbHandle connection) {
    auto lock = Lock();
    // There is no table cache, so only the handle is checked.
    return ConnectionOf(connection) ? LdbSuccess : InvalidHandle(connection);
}

LdbResult LdbExecuteSQLDirect(LdbHandle statement, const char* sql, LdbHandle* cursor) {
    // The lock is held over both the prepare and the execute steps.
    auto lock = Lock();
    LdbResult r = LdbPrepareSQL(statement, sql);
    if (r != LdbSuccess) return r;
    return LdbExecuteSQL(statement, cursor);
}

LdbResult LdbDDFindFirstObject(LdbHandle connection, std::uint16_t type, const char*, char* name, std::uint16_t* len,
                               LdbHandle* find) {
    auto lock = Lock();
    // The handle is zeroed first, so every failure below leaves the caller with 0.
    if (!find) return MissingArgument();
    *find = 0;
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (!c->dictionary) return NotDictionary();
    // Only tables can be listed, and the name argument is ignored.
    if (type != LdbDDTable) return Fail(LdbErrInvalidArgument, "Unknown dictionary object type " + std::to_string(type) + ".");
    if (LdbResult r = ReachDatabase(*c); r != LdbSuccess) return r;
    auto f = std::make_unique<ObjectFind>();
    f->connection = connection;
    sqlite3_stmt* s = nullptr;
    // The escaped underscore leaves out the engine's own sqlite_ tables; the names come back
    // sorted.
    const char* sql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                      "ORDER BY name";
    if (sqlite3_prepare_v2(c->db, sql, -1, &s, nullptr) != SQLITE_OK) return FailSql(c->db, sql);
    while (sqlite3_step(s) == SQLITE_ROW) f->names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    // An empty database yields no-more-objects, and no find handle is made.
    if (f->names.empty()) return Fail(LdbErrNoMoreObjects, "No more objects.");
    // If the first name does not fit, the find is discarded with the unique_ptr and no handle is
    // registered.
    LdbResult r = CopyText(f->names[0], name, len);
    if (r != LdbSuccess) return r;
    f->next = 1;
    *find = Engine::Instance().Add(std::move(f));
    return LdbSuccess;
}

LdbResult LdbDDFindNextObject(LdbHandle connection, LdbHandle find, char* name, std::uint16_t* len) {
    auto lock = Lock();
    ObjectFind* f = FindOf(connection, find);
    if (!f) return InvalidHandle(find);
    if (f->next >= f->names.size()) return Fail(LdbErrNoMoreObjects, "No more objects.");
    LdbResult r = CopyText(f->names[f->next], name, len);
    // The position moves only on success, so a retry with a larger buffer gets the same name
    // again.
    if (r == LdbSuccess) ++f->next;
    return r;
}

LdbResult LdbDDFindClose(LdbHandle connection, LdbHandle find) {
    auto lock = Lock();
    if (!FindOf(connection, find)) return InvalidHandle(find);
    Engine::Instance().Remove(find);
    return LdbSuccess;
}

// The user name and buffer are ignored, because the answer is the same for every user.
LdbResult LdbDDGetUserProperty(LdbHandle connection, const char*, std::uint16_t property, void*, std::uint16_t*) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (!c->dictionary) return NotDictionary();
    // The local engine keeps no users: no property of a user is set.
    return Fail(LdbErrPropertyNotSet, "The property " + std::to_string(property) + " is not set.");
}

LdbResult LdbDDGetTableProperty(LdbHandle connection, const char* table, std::uint16_t property, void* buffer,
                                std::uint16_t* len) {
    auto lock = Lock();
    Connection* c = ConnectionOf(connection);
    if (!c) return InvalidHandle(connection);
    if (!c->dictionary) return NotDictionary();
    // A null table name is searched as the empty name.
    const std::string name = table ? table : "";
    // The flag is 1 only if every column that has a type-check clause has that exact text in the
    // table's stored CREATE statement. One missing clause sets it to 0.
    if (property == LdbDDTableTypesKept) {
        if (!len) return MissingArgument();
        if (LdbResult r = ReachDatabase(*c); r != LdbSuccess) return r;
        std::vector<ColumnDesc> cols;
        std::string sql;
        sqlite3_stmt* s = nullptr;
        // The table name is matched without regard to case.
        if (sqlite3_prepare_v2(c->db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                               -1, &s, nullptr) != SQLITE_OK)
            return FailSql(c->db, "sqlite_master");
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found && sqlite3_column_text(s, 0)) sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        if (!found) return Fail(LdbErrSql, "Error 7200: no such table: " + name + " (NativeError = 1;)");
        std::uint16_t kept = 1;
        TableColumns(c->db, name, cols);
        for (const ColumnDesc& col : cols) {
            const std::string check = TypeCheckClause(col.name, col.type);
            if (!check.empty() && sql.find(check) == std::string::npos) kept = 0;
        }
        // A null buffer is a size query: it succeeds and sets len to 2. A buffer that is too small
        // also gets len set to 2, but fails.
        if (!buffer || *len < sizeof kept) {
            *len = sizeof kept;
            return buffer ? Fail(LdbErrInsufficientBuffer, "The buffer is too small.") : LdbSuccess;
        }
        std::memcpy(buffer, &kept, sizeof kept);
        *len = sizeof kept;
        return LdbSuccess;
    }
    // Every property other than kept types is reported as not set.
    return Fail(LdbErrPropertyNotSet, "The property " + std::to_string(property) + " of table " + name + " is not set.");
}
