// TLdbConnection services: SQL run directly with a cache of prepared
// statements, the dictionary's tables and user groups, active links, the
// server's time and the engine's table cache.

#include <cstring>

#include "dbclient/LdbConnection.h"
#include "dbclient/LdbDateTime.h"
#include "dbclient/LdbError.h"
#include "dbclient/LdbQuery.h"
#include "platform/core/Strings.h"

// Traces the engine's hash over the text as if NUL-terminated, starting at index 1, so the first
// character is never read. Up to 15 characters each later one and the final NUL are mixed: "ab"
// gives 98 ('b') and then 98*37+0 = 3626. Longer texts sample every length/8-th position from
// index 1: a 16-character text reads positions 1, 3, …, 15, and a 17-character one also reads
// position 17, the NUL.
std::uint32_t LdbSqlHash(const std::string& sql) {
    // Position L is the NUL that ends the text.
    auto at = [&](std::size_t i) -> std::uint32_t { return i < sql.size() ? static_cast<unsigned char>(sql[i]) : 0u; };
    std::uint32_t h = 0;
    const std::size_t length = sql.size();
    if (length <= 15) {
        for (std::size_t i = 1; i <= length; ++i) h = h * 37u + at(i);
        return h;
    }
    const std::size_t step = length / 8;
    for (std::size_t k = 0; length - 1 >= k * step; ++k) h = h * 39u + at(1 + k * step);
    return h;
}

// Pieces are kept even when empty, so ";;" adds two empty names. The text after the last ";" is
// dropped: "a;b;c" adds "a" and "b".
void SplitLdbLinkInfo(const std::string& reply, TStrings* list) {
    if (!list) return;
    std::size_t start = 0, semi;
    while ((semi = reply.find(';', start)) != std::string::npos) {
        list->Add(reply.substr(start, semi - start));
        start = semi + 1;
    }
}

void TLdbConnection::CloseCachedStatements() {
    // Swapping first empties the cache before any close runs, so a close that raises cannot leave
    // already closed handles listed.
    std::vector<TStmtInfo> entries;
    entries.swap(cachedStatements_);
    for (const TStmtInfo& info : entries)
        if (info.Statement != 0) CheckAdsResult(nullptr, LdbCloseSQLStatement(info.Statement));
}

LdbHandle TLdbConnection::StatementFor(const std::string& sql, bool keep, bool cursor,
                                       const TLdbStatementOptions* options) {
    TStmtInfo* entry = nullptr;
    // Only kept statements are looked up or stored; otherwise a fresh statement is prepared and
    // the caller owns it.
    if (keep) {
        // Texts that differ only in letter case share their statement, so
        // they share their hash too.
        std::uint32_t hash = LdbSqlHash(UpperCase(sql));
        // The hash narrows the search and SameText confirms it, so "select 1" and "SELECT 1" find
        // the same entry.
        for (TStmtInfo& info : cachedStatements_)
            if (info.HashCode == hash && SameText(info.SQL, sql)) {
                entry = &info;
                break;
            }
        if (!entry) {
            // A new entry holds only the hash until preparing succeeds; its empty SQL keeps it
            // from matching later lookups meanwhile.
            cachedStatements_.push_back(TStmtInfo{hash, {}, 0});
            entry = &cachedStatements_.back();
        }
        if (entry->Statement != 0) return entry->Statement;
    }
    LdbHandle statement = 0;
    CheckAdsResult(nullptr, LdbCreateSQLStatement(handle_, &statement));
    try {
        // A statement asked for a cursor gives read-only cursors.
        if (cursor) CheckAdsResult(nullptr, LdbStmtSetTableReadOnly(statement, LdbCursorReadOnly));
        if (options) {
            CheckAdsResult(nullptr, LdbStmtSetTableType(statement, options->TableType));
            CheckAdsResult(nullptr, LdbStmtSetTableCharType(statement, options->CharType));
            CheckAdsResult(nullptr, LdbStmtSetTableLockType(statement, options->LockType));
            CheckAdsResult(nullptr, LdbStmtSetTableRights(statement, options->Rights));
        }
        CheckAdsResult(nullptr, LdbPrepareSQL(statement, sql.c_str()));
    } catch (...) {
        // On any failure the handle is closed and the entry just pushed is removed, so the cache
        // never holds an entry without a prepared statement.
        LdbCloseSQLStatement(statement);
        if (entry) cachedStatements_.pop_back();
        throw;
    }
    // Text and handle are stored only after preparing succeeded.
    if (entry) {
        entry->SQL = sql;
        entry->Statement = statement;
    }
    return statement;
}

Integer TLdbConnection::Execute(const std::string& sql, TParams* params, LdbHandle* cursor, bool keep) {
    if (!isConnected_) Connect();
    return ExecuteWithOptions(TLdbStatementOptions{}, sql, cursor, keep, params);
}

Integer TLdbConnection::ExecuteWithOptions(const TLdbStatementOptions& options, const std::string& sql,
                                           LdbHandle* cursor, bool keep, TParams* params) {
    if (!isConnected_) Connect();
    LdbHandle statement = StatementFor(sql, keep, cursor != nullptr, &options);
    Integer rows = 0;
    try {
        LdbHandle result = 0;
        // With parameters the prepared statement is bound and executed; without them the engine
        // runs the text directly on the statement.
        if (params && params->Count() > 0) {
            BindLdbParams(nullptr, statement, *params);
            CheckAdsResult(nullptr, LdbExecuteSQL(statement, &result));
        } else {
            CheckAdsResult(nullptr, LdbExecuteSQLDirect(statement, sql.c_str(), &result));
        }
        if (cursor) {
            *cursor = result;
        } else {
            // A cursor nobody asked for is closed at once. The row count is read from the
            // statement; an engine answer of "no row count" gives -1 instead of an error.
            if (result != 0) LdbCloseTable(result);
            std::uint32_t count = 0;
            LdbResult r = LdbGetRecordCount(statement, LdbIgnoreFilters, &count);
            rows = r == LdbErrNoRowCount ? -1 : static_cast<Integer>(count);
            if (r != LdbErrNoRowCount) CheckAdsResult(nullptr, r);
        }
    } catch (...) {
        // A kept statement stays cached after an error, ready for the next run of the same text.
        if (!keep) LdbCloseSQLStatement(statement);
        throw;
    }
    // A statement not kept goes with its cursor's rows already read.
    if (!keep && !cursor) CheckAdsResult(nullptr, LdbCloseSQLStatement(statement));
    return rows;
}

void TLdbConnection::GetDictionaryTableNames(TStrings* list) {
    if (!isConnected_) Connect();
    if (!dictionary_ || !list) return;
    // The length is reset before each call because the engine writes back the length it used.
    char name[201] = {};
    std::uint16_t len = 200;
    LdbHandle find = 0;
    LdbResult r = LdbDDFindFirstObject(handle_, LdbDDTable, nullptr, name, &len, &find);
    while (r == LdbSuccess) {
        list->Add(name);
        len = 200;
        r = LdbDDFindNextObject(handle_, find, name, &len);
    }
    // The search handle is closed before any error is raised; running out of objects is the normal
    // end and raises nothing.
    if (find != 0) LdbDDFindClose(handle_, find);
    if (r != LdbErrNoMoreObjects) CheckAdsResult(nullptr, r);
}

bool TLdbConnection::GetTableTypesKept(const std::string& table) {
    if (!isConnected_) Connect();
    std::uint16_t kept = 0, len = sizeof kept;
    CheckAdsResult(nullptr, LdbDDGetTableProperty(handle_, table.c_str(), LdbDDTableTypesKept, &kept, &len));
    return kept != 0;
}

void TLdbConnection::LoadUserGroups() {
    userGroups_.Clear();
    userGroupsText_.clear();
    // Without a connection or dictionary the lists stay empty and groupsLoaded_ stays false, so
    // the next Get call tries again.
    if (!isConnected_ || !dictionary_) return;
    std::uint16_t len = 0;
    // The first call, with no buffer, only asks for the length; "insufficient buffer" is the
    // expected answer there.
    LdbResult r = LdbDDGetUserProperty(handle_, Username.c_str(), LdbDDUserGroups, nullptr, &len);
    if (r != LdbSuccess && r != LdbErrInsufficientBuffer && r != LdbErrPropertyNotSet) CheckAdsResult(nullptr, r);
    // A user with no groups keeps empty lists and groupsLoaded_ stays false.
    if (r == LdbErrPropertyNotSet || len == 0) return;
    // One spare zero byte ensures the text is terminated even when the engine fills len bytes.
    std::vector<char> buffer(len + 1u, '\0');
    CheckAdsResult(nullptr, LdbDDGetUserProperty(handle_, Username.c_str(), LdbDDUserGroups, buffer.data(), &len));
    userGroupsText_ = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    userGroups_.SetDelimitedText(userGroupsText_);
    groupsLoaded_ = true;
}

TStrings& TLdbConnection::GetUserGroups() {
    if (!groupsLoaded_) LoadUserGroups();
    return userGroups_;
}

std::string TLdbConnection::GetUserGroupsText() {
    if (!groupsLoaded_) LoadUserGroups();
    return userGroupsText_;
}

int TLdbConnection::GetActiveLinkCount() {
    std::uint16_t count = 0;
    CheckAdsResult(nullptr, LdbGetNumActiveLinks(handle_, &count));
    return count;
}

void TLdbConnection::GetActiveLinkNames(int index, TStrings* list) {
    // The buffer has one zero byte more than the length given to the engine, so the reply is
    // always terminated.
    char buffer[665] = {};
    std::uint16_t len = 664;
    CheckAdsResult(nullptr, LdbGetActiveLinkInfo(handle_, static_cast<std::uint16_t>(index), buffer, &len));
    SplitLdbLinkInfo(std::string(buffer, strnlen(buffer, sizeof buffer)), list);
}

double TLdbConnection::GetServerTime() {
    if (!isConnected_) Connect();
    char date[70] = {}, time[70] = {};
    std::uint16_t dateLen = 69, timeLen = 69;
    std::int32_t ms = 0;
    // Only the date and the milliseconds of the day are used; the engine turns the date text into
    // a Julian day number, which ldbtime converts to the native day count.
    CheckAdsResult(nullptr, LdbGetServerTime(handle_, date, &dateLen, &ms, time, &timeLen));
    double julian = 0;
    CheckAdsResult(nullptr, LdbConvertDateToJulian(handle_, date, dateLen, &julian));
    return ldbtime::ToNativeDays({static_cast<std::int32_t>(julian), ms});
}

void TLdbConnection::CloseCachedTables() {
    // Does nothing while not connected.
    if (isConnected_) CheckAdsResult(nullptr, LdbCloseCachedTables(handle_));
}
