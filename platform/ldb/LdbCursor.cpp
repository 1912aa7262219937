// Cursors: opening one over a SELECT, navigation, bookmarks, records and
// writing through a live cursor.

#include <algorithm>
#include <cstring>

#include "platform/ldb/LdbEngine.h"

namespace ldbi {

namespace {


// Implements cursors over the results of a SELECT run through SQLite. OpenCursor runs the
// statement once and stores each result row as a fixed-length record plus per-field content
// strings, then hands out a handle that the exported functions resolve under the engine lock
// through WithCursor, WithField or Move. A cursor is live only when its query reads every column
// from one table of the main database; its rows then keep their rowids, and edits change the
// cached record at once while their values collect in pendingValues. WritePending turns those
// values into one INSERT or UPDATE keyed by rowid, and navigation, new filters and LdbWriteRecord
// call it first. Changes to the rows raise a counter that clones compare in SyncClone to copy
// their source again.
LdbResult NoRecord() { return Fail(LdbErrNoCurrentRecord, "The cursor is not positioned on a record."); }

// Fields are numbered from 1, so the number reported here is the caller's own value, not an index
// into fields.
LdbResult BadField(std::uint32_t field) {
    return Fail(LdbErrInvalidFieldNumber, "The cursor has no field " + std::to_string(field) + ".");
}

// Builds a record of recordLength bytes with every field encoded as null and one empty content
// string per field; appended rows and opened rows both start from it.
Row NullRow(const Cursor& c) {
    Row r;
    r.record.assign(c.recordLength, 0);
    r.content.assign(c.fields.size(), std::string());
    for (const FieldInfo& f : c.fields) EncodeNull(f, r.record.data());
    return r;
}

// The current row's values read again from its table.
LdbResult Reread(Cursor& c, Connection& conn, Row& row, bool& found) {
    // Selects every cursor field by its origin column, so this only works for live cursors, where
    // origin is set. found stays false when no row has this rowid any more, which callers treat as
    // a deletion by another statement.
    found = false;
    std::string cols;
    for (const FieldInfo& f : c.fields) cols += (cols.empty() ? "" : ", ") + QuoteId(f.origin);
    std::string sql = "SELECT " + cols + " FROM " + QuoteId(c.table) + " WHERE rowid = ?1";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn.db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return FailSql(conn.db, sql);
    sqlite3_bind_int64(s, 1, row.rowid);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        found = true;
        // Column i of the reread statement is field i, because the column list was built in field
        // order.
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            EncodeValue(c.fields[i], ColumnValue(s, static_cast<int>(i)), row.record.data(), &row.content[i]);
    }
    // SQLITE_DONE means no row matched and is not an error here; only other codes fail. The
    // statement is finalized on both paths.
    LdbResult r = rc == SQLITE_ROW || rc == SQLITE_DONE ? LdbSuccess : FailSql(conn.db, sql);
    sqlite3_finalize(s);
    return r;
}

// Clears all edit state, including the backup used by LdbCancelUpdate, without touching the cached
// record, so callers restore or reread the row themselves.
void DropPending(Cursor& c) {
    c.pending = false;
    c.pendingAppend = false;
    c.pendingValues.clear();
    c.backupRecord.clear();
    c.backupContent.clear();
}

}  // namespace

namespace {
// A record being appended is not written yet: a clone does not show it.
void HidePendingAppend(const Cursor& source, Cursor& clone) {
    // Works because the clone's rows are a copy of the source rows at the same positions, so
    // source.pos names the placeholder row in the clone as well.
    if (source.pendingAppend && source.OnRow() && static_cast<std::size_t>(source.pos) < clone.rows.size())
        clone.rows[static_cast<std::size_t>(source.pos)].deleted = true;
}
}  // namespace

// Brings a clone up to date with the cursor it was cloned from, found through cloneOf in the
// engine.
void SyncClone(Cursor& clone) {
    Cursor* source = Engine::Instance().Get<Cursor>(clone.cloneOf, LdbHandleCursor);
    // Nothing is copied when the source is gone or when both its change counter and row count
    // match what the clone last saw; the row count catches a removed placeholder append that did
    // not raise the counter.
    if (!source || (source->changes == clone.cloneSeen && source->rows.size() == clone.rows.size())) return;
    // The clone stays on its record (a deleted one stays in the rows,
    // marked), or at the end it stood at.
    bool atEnd = clone.pos >= static_cast<long>(clone.rows.size());
    // A recno of 0 stands for no current record, and then the position is left as it was.
    std::uint32_t recno = clone.OnRow() ? clone.Current().recno : 0;
    clone.rows = source->rows;
    clone.indexOf = source->indexOf;
    clone.aof = source->aof;
    clone.filter = source->filter;
    clone.cloneSeen = source->changes;
    HidePendingAppend(*source, clone);
    if (atEnd) {
        clone.pos = static_cast<long>(clone.rows.size());
    } else if (recno) {
        auto it = clone.indexOf.find(recno);
        // If the clone's record is no longer among the source rows, its position is kept but
        // clamped to the new row count, which leaves it at the end when rows were removed.
        clone.pos = it != clone.indexOf.end() ? static_cast<long>(it->second)
                                              : std::min(clone.pos, static_cast<long>(clone.rows.size()));
    }
}

// Writes the edits collected on the current row to its table; it does nothing when no edit is
// pending.
LdbResult WritePending(Cursor& c) {
    if (!c.pending) return LdbSuccess;
    Connection* conn = nullptr;
    if (LdbResult r = ReachDatabase(c, conn); r != LdbSuccess) return r;
    if (!c.OnRow()) return NoRecord();
    Row& row = c.Current();
    // The last value given for a column wins.
    std::vector<std::pair<std::string, const SqlValue*>> values;
    // values holds pointers into pendingValues, so DropPending must not run before the statement
    // is bound and stepped.
    for (const auto& [index, v] : c.pendingValues) {
        const std::string& col = c.fields[index].origin;
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return SameName(p.first, col); });
        if (it != values.end())
            it->second = &v;
        else
            values.emplace_back(col, &v);
    }
    // Each value as its column keeps it, or the conversion error.
    std::vector<ColumnDesc> cols;
    std::vector<SqlValue> converted;
    // Each value is converted in place to the declared type of its column; a value whose column is
    // not among cols is bound as it was given.
    TableColumns(conn->db, c.table, cols);
    for (const auto& [col, v] : values) {
        converted.push_back(*v);
        for (const ColumnDesc& d : cols) {
            if (!SameName(d.name, col)) continue;
            LdbResult r = ConvertColumnValue(d.type, d.name, converted.back());
            // A failed conversion returns before DropPending, so the edits stay pending and the
            // record keeps the edited values.
            if (r != LdbSuccess) return r;
        }
    }
    std::string sql;
    if (c.pendingAppend) {
        // An appended row with no values set still gets inserted, taking the table's defaults.
        if (values.empty()) {
            sql = "INSERT INTO " + QuoteId(c.table) + " DEFAULT VALUES";
        } else {
            std::string cols, marks;
            for (std::size_t i = 0; i < values.size(); ++i) {
                cols += (i ? ", " : "") + QuoteId(values[i].first);
                // Placeholders are numbered ?1..?N in the same order as values, so converted[i]
                // binds to i+1. For columns a and b an append gives INSERT INTO t (a, b) VALUES
                // (?1, ?2).
                marks += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            sql = "INSERT INTO " + QuoteId(c.table) + " (" + cols + ") VALUES (" + marks + ")";
        }
    } else {
        // An edit with nothing to write ends without touching the database.
        if (values.empty()) {
            DropPending(c);
            return LdbSuccess;
        }
        std::string sets;
        for (std::size_t i = 0; i < values.size(); ++i)
            sets += (i ? ", " : "") + QuoteId(values[i].first) + " = ?" + std::to_string(i + 1);
        // The rowid takes the placeholder after the values: for a and b this gives UPDATE t SET a
        // = ?1, b = ?2 WHERE rowid = ?3.
        sql = "UPDATE " + QuoteId(c.table) + " SET " + sets + " WHERE rowid = ?" + std::to_string(values.size() + 1);
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(conn->db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return FailSql(conn->db, sql);
    for (std::size_t i = 0; i < values.size(); ++i) BindValue(s, static_cast<int>(i + 1), converted[i]);
    if (!c.pendingAppend) sqlite3_bind_int64(s, static_cast<int>(values.size() + 1), row.rowid);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return FailSql(conn->db, sql);
    if (c.pendingAppend) {
        // The appended row takes the rowid SQLite gave it, so later updates, rereads and deletes
        // of this record reach the inserted row.
        row.rowid = sqlite3_last_insert_rowid(conn->db);
    } else if (sqlite3_changes(conn->db) == 0) {
        row.deleted = true;
        DropPending(c);
        return Fail(LdbErrRecordDeleted, "The record has been deleted by another statement.");
    }
    DropPending(c);
    // Raising changes lets clones see the write in SyncClone.
    ++c.changes;
    bool found;
    // Rereading replaces the cached record with what the table stored, such as defaults for
    // columns the append did not set or values after conversion.
    return Reread(c, *conn, row, found);
}

namespace {

// Puts back the record and content saved by BeginChange; with no backup, as for an appended row,
// the record is left as it is.
void RestoreBackup(Cursor& c) {
    if (c.OnRow() && !c.backupRecord.empty()) {
        c.Current().record = c.backupRecord;
        c.Current().content = c.backupContent;
    }
}

// Starts or continues the changes to the current row.
LdbResult BeginChange(Cursor& c, std::uint32_t field) {
    // The checks run in this order, so a read-only cursor fails before the field number is looked
    // at.
    if (!c.live) return Fail(LdbErrPermissionDenied, "The cursor is read-only.");
    if (field < 1 || field > c.fields.size()) return BadField(field);
    if (!c.OnRow()) return NoRecord();
    if (c.Current().deleted) return Fail(LdbErrRecordDeleted, "The record has been deleted.");
    // The backup is taken only on the first change, so a cancel returns to the row as it was
    // before any edit, not before the last one.
    if (!c.pending) {
        c.backupRecord = c.Current().record;
        c.backupContent = c.Current().content;
        c.pending = true;
    }
    return LdbSuccess;
}

// The caller has already checked the field through BeginChange. The record is updated at once, so
// reads of the row show the edit before it is written, and setting a field twice keeps only the
// latest value in pendingValues.
void ApplyChange(Cursor& c, std::uint32_t field, SqlValue v) {
    Row& row = c.Current();
    std::size_t i = field - 1;
    EncodeValue(c.fields[i], v, row.record.data(), &row.content[i]);
    c.pendingValues[i] = std::move(v);
}

// Moves after writing pending changes.
template <typename F>
LdbResult Move(LdbHandle cursor, F move) {
    // Pending edits are written before moving; if the write fails, the move is not made and the
    // cursor stays on the edited row.
    auto lock = Lock();
    Cursor* c = CursorOf(cursor);
    if (!c) return InvalidHandle(cursor);
    LdbResult r = WritePending(*c);
    if (r != LdbSuccess) return r;
    return move(*c);
}

// Runs f on the cursor behind the handle while holding the engine lock, or reports the handle as
// invalid.
template <typename F>
LdbResult WithCursor(LdbHandle cursor, F f) {
    auto lock = Lock();
    Cursor* c = CursorOf(cursor);
    if (!c) return InvalidHandle(cursor);
    return f(*c);
}

// Adds the 1-based field check and passes the matching FieldInfo to f.
template <typename F>
LdbResult WithField(LdbHandle cursor, std::uint32_t field, F f) {
    return WithCursor(cursor, [&](Cursor& c) {
        if (field < 1 || field > c.fields.size()) return BadField(field);
        return f(c, c.fields[field - 1]);
    });
}

// Looks a record number up in indexOf, which maps recno to its position in rows. Deleted rows are
// refused, so the position stays unchanged on either failure.
LdbResult Position(Cursor& c, std::uint32_t recno) {
    auto it = c.indexOf.find(recno);
    if (it == c.indexOf.end())
        return Fail(LdbErrNoCurrentRecord, "The cursor has no record " + std::to_string(recno) + ".");
    if (c.rows[it->second].deleted)
        return Fail(LdbErrRecordDeleted, "Record " + std::to_string(recno) + " has been deleted.");
    c.pos = static_cast<long>(it->second);
    return LdbSuccess;
}

}  // namespace

// Decides whether a row passes both the AOF and the filter expression; a deleted row never passes,
// and a row passes with neither expression set.
bool RowVisible(const Cursor& c, const Row& row) {
    if (row.deleted) return false;
    if (!c.aof && !c.filter) return true;
    std::vector<SqlValue> values(c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        const FieldInfo& f = c.fields[i];
        // Blob and memo values come from content rather than the record; a null one stays as the
        // default SqlValue.
        if (IsBlobType(f.t.type)) {
            if (!RawIsNull(f, row.record.data()))
                values[i] = f.t.type == LdbTypeMemo ? SqlValue::MakeText(row.content[i]) : SqlValue::MakeBlob(row.content[i]);
            continue;
        }
        std::string error;
        // A field that cannot be decoded is treated as null rather than failing the test.
        if (!DecodeRaw(f, row.record.data(), values[i], error)) values[i] = SqlValue();
    }
    return (!c.aof || c.aof->Matches(values, c.exact)) && (!c.filter || c.filter->Matches(values, c.exact));
}

// Builds a cursor from stmt, which the caller has prepared and bound; on success *cursor receives
// the new handle.
LdbResult OpenCursor(Connection& conn, Statement& st, LdbHandle statementHandle, sqlite3_stmt* stmt,
                     const std::string& sql, LdbHandle* cursor) {
    if (!cursor) return MissingArgument();
    auto c = std::make_unique<Cursor>();
    c->connection = st.connection;
    c->statement = statementHandle;
    c->generation = conn.generation;
    int n = sqlite3_column_count(stmt);
    // A live cursor needs every column from the one table of a plain SELECT.
    bool live = false;
    SelectShape shape;
    // Only statements opened as live are examined; others give a static cursor.
    if (st.readOnly == LdbCursorLive) {
        shape = AnalyseSelect(sql);
        live = shape.simple;
        for (int i = 0; live && i < n; ++i) {
            const char* table = sqlite3_column_table_name(stmt, i);
            const char* origin = sqlite3_column_origin_name(stmt, i);
            const char* db = sqlite3_column_database_name(stmt, i);
            // Live only when every column comes from the table the SELECT names, in the main
            // database; one computed or joined column makes the cursor static.
            live = table && origin && db && std::strcmp(db, "main") == 0 && SameName(table, shape.table);
        }
    }
    sqlite3_stmt* rowidStmt = nullptr;
    if (live) {
        // Inserts "qualifier.rowid," right after the SELECT keyword, so column 0 of the new
        // statement is the rowid and the query's own columns follow from 1.
        std::string withRowid =
            sql.substr(0, shape.afterSelect) + " " + shape.qualifier + ".rowid," + sql.substr(shape.afterSelect);
        // If the rewritten query does not prepare, the cursor quietly becomes static and the
        // original statement is used.
        if (sqlite3_prepare_v2(conn.db, withRowid.c_str(), -1, &rowidStmt, nullptr) != SQLITE_OK) {
            live = false;
            rowidStmt = nullptr;
        } else {
            // Bind the same values as the statement itself.
            for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
                const char* name = sqlite3_bind_parameter_name(stmt, i);
                int j = name ? sqlite3_bind_parameter_index(rowidStmt, name) : i;
                // Only parameters named ?N are bound here, from st.params[N-1]; j is that
                // parameter's slot in the rewritten statement, which holds the same parameter
                // text.
                std::size_t index = name && name[0] == '?' ? static_cast<std::size_t>(std::atoi(name + 1)) : 0;
                if (j > 0 && index >= 1 && index <= st.params.size() && st.params[index - 1])
                    BindValue(rowidStmt, j, *st.params[index - 1]);
            }
        }
    }
    sqlite3_stmt* src = live ? rowidStmt : stmt;
    // first skips the rowid column when reading from the rewritten statement.
    int first = live ? 1 : 0;
    c->live = live;
    c->table = live ? shape.table : std::string();
    std::vector<bool> typed(static_cast<std::size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        const char* name = sqlite3_column_name(src, i + first);
        // Columns without a name are called EXPR.
        std::string base = name ? name : "EXPR";
        f.name = base;
        // Repeated names get a suffix until unique: columns id, id, id become id, id_1 and id_2.
        for (int k = 1; std::any_of(c->fields.begin(), c->fields.end(),
                                    [&](const FieldInfo& o) { return SameName(o.name, f.name); });
             ++k)
            f.name = base + "_" + std::to_string(k);
        const char* decl = sqlite3_column_decltype(src, i + first);
        // typed records whether the declared type mapped to a field type; undeclared or unmapped
        // columns take their type from their values later.
        typed[static_cast<std::size_t>(i)] = decl && MapDeclaredType(decl, f.t);
        if (live) f.origin = sqlite3_column_origin_name(src, i + first);
        c->fields.push_back(f);
    }
    std::vector<std::vector<SqlValue>> values;
    std::vector<std::int64_t> rowids;
    int rc;
    // All rows are read before the field types are fixed, because the types depend on the values.
    while ((rc = sqlite3_step(src)) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        for (int i = 0; i < n; ++i) row.push_back(ColumnValue(src, i + first));
        values.push_back(std::move(row));
        // Static cursors store rowid 0 for every row.
        rowids.push_back(live ? sqlite3_column_int64(src, 0) : 0);
    }
    // On a step error the cursor is discarded and the rowid statement finalized; stmt itself
    // belongs to the caller.
    if (rc != SQLITE_DONE) {
        LdbResult r = FailSql(conn.db, sql);
        if (rowidStmt) sqlite3_finalize(rowidStmt);
        return r;
    }
    if (rowidStmt) sqlite3_finalize(rowidStmt);
    std::uint32_t offset = 0;
    for (int i = 0; i < n; ++i) {
        FieldInfo& f = c->fields[static_cast<std::size_t>(i)];
        bool fits = typed[static_cast<std::size_t>(i)];
        // One value that does not fit the declared type is enough to infer the type from the whole
        // column.
        for (std::size_t r = 0; fits && r < values.size(); ++r) fits = ValueFits(f, values[r][static_cast<std::size_t>(i)]);
        if (!fits) {
            // Declared or not, the type comes from the values when the
            // declared one cannot hold them all.
            std::vector<const SqlValue*> column;
            for (const auto& row : values) column.push_back(&row[static_cast<std::size_t>(i)]);
            TypeInfo declared = f.t;
            f.t = InferType(column);
            // Text longer than its column keeps every character.
            if (fits == false && typed[static_cast<std::size_t>(i)] && declared.type == LdbTypeString &&
                f.t.type == LdbTypeString)
                f.t.length = std::max(f.t.length, declared.length);
        }
        f.offset = offset;
        // Fields lie back to back: lengths 4, 10 and 8 give offsets 0, 4 and 14 and a record
        // length of 22.
        offset += f.t.length;
    }
    c->recordLength = offset;
    c->rows.reserve(values.size());
    for (std::size_t r = 0; r < values.size(); ++r) {
        Row row = NullRow(*c);
        row.rowid = rowids[r];
        // Record numbers are handed out in result order from nextRecno, which later appends keep
        // using, so a recno is never reused in this cursor.
        row.recno = c->nextRecno++;
        for (std::size_t i = 0; i < c->fields.size(); ++i)
            EncodeValue(c->fields[i], values[r][i], row.record.data(), &row.content[i]);
        c->rows.push_back(std::move(row));
    }
    // Reindex is called before indexOf is used, so bookmarks and Position find each recno at its
    // row's position.
    c->Reindex();
    // The pointer is taken before the cursor is moved into the engine, since c is empty
    // afterwards.
    Cursor* made = c.get();
    *cursor = Engine::Instance().Add(std::move(c));
    // Indexes are attached after the handle exists, and only for live cursors.
    if (made->live) AttachIndexes(conn, *cursor, *made);
    return LdbSuccess;
}

// On an index handle this clears the key field; on a cursor it sets the field to SQL NULL as a
// pending edit.
LdbResult SetCursorEmpty(LdbHandle cursor, std::uint32_t field) {
    if (IsIndexHandle(cursor)) return SetIndexKeyField(cursor, field, nullptr);
    return WithCursor(cursor, [&](Cursor& c) {
        LdbResult r = BeginChange(c, field);
        if (r == LdbSuccess) ApplyChange(c, field, SqlValue());
        return r;
    });
}

}  // namespace ldbi

using namespace ldbi;

// Pending edits are dropped, not written, before the cursor is removed.
LdbResult LdbCloseTable(LdbHandle cursor) {
    return WithCursor(cursor, [&](Cursor& c) {
        DropPending(c);
        RemoveCursor(cursor);
        return LdbSuccess;
    });
}

// The copy shares the source's rows, fields, expressions and record numbering, but none of its
// pending edits.
LdbResult LdbCloneCursor(LdbHandle cursor, LdbHandle* clone) {
    if (!clone) return MissingArgument();
    auto lock = Lock();
    Cursor* c = CursorOf(cursor);
    if (!c) return InvalidHandle(cursor);
    auto copy = std::make_unique<Cursor>();
    copy->connection = c->connection;
    copy->statement = c->statement;
    copy->fields = c->fields;
    copy->recordLength = c->recordLength;
    copy->rows = c->rows;
    copy->indexOf = c->indexOf;
    copy->nextRecno = c->nextRecno;
    copy->aof = c->aof;
    copy->filter = c->filter;
    copy->exact = c->exact;
    copy->cloneOf = cursor;
    // cloneSeen starts at the source's counter, so SyncClone copies nothing until the source
    // changes.
    copy->cloneSeen = c->changes;
    HidePendingAppend(*c, *copy);
    *clone = Engine::Instance().Add(std::move(copy));
    return LdbSuccess;
}

// Reports 1 for a live cursor and 0 for a static copy.
LdbResult LdbSqlPeekStatement(LdbHandle cursor, std::uint16_t* live) {
    if (!live) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *live = c.live ? 1 : 0;
        return LdbSuccess;
    });
}

// Every cursor reports LdbTableAdt.
LdbResult LdbGetTableType(LdbHandle cursor, std::uint16_t* type) {
    if (!type) return MissingArgument();
    return WithCursor(cursor, [&](Cursor&) {
        *type = LdbTableAdt;
        return LdbSuccess;
    });
}

// Live cursors report update and insert rights; static ones report read-only.
LdbResult LdbGetTableOpenOptions(LdbHandle cursor, std::uint32_t* options) {
    if (!options) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *options = c.live ? (LdbOpenUpdateRight | LdbOpenInsertRight) : LdbOpenReadOnly;
        return LdbSuccess;
    });
}

// Only checks the handle; rows are already held in memory.
LdbResult LdbCacheRecords(LdbHandle cursor, std::uint16_t) {
    return WithCursor(cursor, [](Cursor&) { return LdbSuccess; });
}

LdbResult LdbGetRecordLength(LdbHandle cursor, std::uint32_t* length) {
    if (!length) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *length = c.recordLength;
        return LdbSuccess;
    });
}

LdbResult LdbGetNumFields(LdbHandle cursor, std::uint16_t* count) {
    if (!count) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *count = static_cast<std::uint16_t>(c.fields.size());
        return LdbSuccess;
    });
}

LdbResult LdbGetFieldName(LdbHandle cursor, std::uint32_t field, char* buffer, std::uint16_t* len) {
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) { return CopyText(f.name, buffer, len); });
}

LdbResult LdbGetFieldType(LdbHandle cursor, std::uint32_t field, std::uint16_t* type) {
    if (!type) return MissingArgument();
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) {
        *type = f.t.type;
        return LdbSuccess;
    });
}

LdbResult LdbGetFieldLength(LdbHandle cursor, std::uint32_t field, std::uint32_t* length) {
    if (!length) return MissingArgument();
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) {
        *length = f.t.length;
        return LdbSuccess;
    });
}

LdbResult LdbGetFieldDecimals(LdbHandle cursor, std::uint32_t field, std::uint16_t* decimals) {
    if (!decimals) return MissingArgument();
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) {
        *decimals = f.t.decimals;
        return LdbSuccess;
    });
}

LdbResult LdbGetFieldOffset(LdbHandle cursor, std::uint32_t field, std::uint32_t* offset) {
    if (!offset) return MissingArgument();
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) {
        *offset = f.offset;
        return LdbSuccess;
    });
}

LdbResult LdbGetColumnPermissions(LdbHandle cursor, std::uint32_t field, std::uint8_t* permissions) {
    if (!permissions) return MissingArgument();
    return WithField(cursor, field, [&](Cursor& c, FieldInfo&) {
        *permissions = c.live ? static_cast<std::uint8_t>(LdbColumnUpdate | LdbColumnInsert) : 0;
        return LdbSuccess;
    });
}

// ---------------------------------------------------------------- navigation

LdbResult LdbGotoRecord(LdbHandle cursor, std::uint32_t recordNumber) {
    // Record number 0 moves past the last row, where the cursor has no current record.
    return Move(cursor, [recordNumber](Cursor& c) {
        if (recordNumber == 0) {
            c.pos = static_cast<long>(c.rows.size());
            return LdbSuccess;
        }
        return Position(c, recordNumber);
    });
}

LdbResult LdbGotoBookmark(LdbHandle cursor, std::uint32_t recordNumber) {
    // Unlike LdbGotoRecord, 0 has no special meaning here and is looked up like any other number.
    return Move(cursor, [recordNumber](Cursor& c) { return Position(c, recordNumber); });
}

LdbResult LdbGetRecordNum(LdbHandle cursor, std::uint16_t, std::uint32_t* recordNumber) {
    if (!recordNumber) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *recordNumber = c.OnRow() ? c.Current().recno : 0;
        return LdbSuccess;
    });
}

LdbResult LdbIsRecordDeleted(LdbHandle cursor, std::uint16_t* deleted) {
    if (!deleted) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        if (!c.OnRow()) return NoRecord();
        *deleted = c.Current().deleted ? 1 : 0;
        return LdbSuccess;
    });
}

// Always reports 0.
LdbResult LdbGetDeleted(std::uint16_t* shown) {
    if (!shown) return MissingArgument();
    *shown = 0;
    return LdbSuccess;
}

LdbResult LdbRefreshRecord(LdbHandle cursor) {
    return WithCursor(cursor, [&](Cursor& c) {
        // Static cursors, positions off any row and rows with pending edits are left unchanged, so
        // a refresh never overwrites unwritten edits.
        if (!c.live || !c.OnRow() || c.pending) return LdbSuccess;
        Row& row = c.Current();
        if (row.deleted) return Fail(LdbErrRecordDeleted, "The record has been deleted.");
        Connection* conn = nullptr;
        if (LdbResult r = ReachDatabase(c, conn); r != LdbSuccess) return r;
        bool found;
        LdbResult r = Reread(c, *conn, row, found);
        if (r != LdbSuccess) return r;
        // A row that has vanished from the table is marked deleted in the cursor as well.
        if (!found) {
            row.deleted = true;
            return Fail(LdbErrRecordDeleted, "The record has been deleted by another statement.");
        }
        return LdbSuccess;
    });
}

// ---------------------------------------------------------------- bookmarks

LdbResult LdbCompareBookmarks(const void* bookmark1, const void* bookmark2, std::int32_t* result) {
    // A bookmark is 8 bytes: the record number, then the cursor handle. Both must name the same
    // cursor.
    auto lock = Lock();
    if (!bookmark1 || !bookmark2 || !result) return MissingArgument();
    std::uint32_t r1, r2;
    LdbHandle h1, h2;
    std::memcpy(&r1, bookmark1, 4);
    std::memcpy(&h1, static_cast<const char*>(bookmark1) + 4, 4);
    std::memcpy(&r2, bookmark2, 4);
    std::memcpy(&h2, static_cast<const char*>(bookmark2) + 4, 4);
    Cursor* c = CursorOf(h1);
    if (!c || h1 != h2) return Fail(LdbErrInvalidArgument, "The bookmarks belong to different cursors.");
    auto a = c->indexOf.find(r1), b = c->indexOf.find(r2);
    if (a == c->indexOf.end() || b == c->indexOf.end()) return Fail(LdbErrNoCurrentRecord, "Unknown bookmark.");
    *result = a->second < b->second ? -1 : (a->second > b->second ? 1 : 0);
    return LdbSuccess;
}

// ---------------------------------------------------------------- records

LdbResult LdbGetRecord(LdbHandle cursor, void* record, std::uint32_t* len) {
    if (!record || !len) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        if (!c.OnRow()) return NoRecord();
        if (c.Current().deleted) return Fail(LdbErrRecordDeleted, "The record has been deleted.");
        // When the buffer is too small, *len receives the length needed.
        if (*len < c.recordLength) {
            *len = c.recordLength;
            return Fail(LdbErrInsufficientBuffer, "The buffer is too small.");
        }
        std::memcpy(record, c.Current().record.data(), c.recordLength);
        *len = c.recordLength;
        return LdbSuccess;
    });
}

// Reports whether the field holds null in the current record; it works on deleted rows as well.
LdbResult LdbIsEmpty(LdbHandle cursor, std::uint32_t field, std::uint16_t* empty) {
    if (!empty) return MissingArgument();
    return WithField(cursor, field, [&](Cursor& c, FieldInfo& f) {
        if (!c.OnRow()) return NoRecord();
        *empty = RawIsNull(f, c.Current().record.data()) ? 1 : 0;
        return LdbSuccess;
    });
}

// Copies a string, memo or blob field. Text gets a terminating zero only when there is room after
// it.
LdbResult LdbGetField(LdbHandle cursor, std::uint32_t field, void* buffer, std::uint32_t* len, std::uint16_t) {
    if (!buffer || !len) return MissingArgument();
    return WithField(cursor, field, [&](Cursor& c, FieldInfo& f) {
        if (!c.OnRow()) return NoRecord();
        const Row& row = c.Current();
        std::string value;
        bool text = true;
        if (f.t.type == LdbTypeString) {
            const char* p = row.record.data() + f.offset;
            // The field may fill its whole width with no zero, so the length is bounded by the
            // field length.
            value.assign(p, strnlen(p, f.t.length));
        } else if (IsBlobType(f.t.type)) {
            value = row.content[field - 1];
            text = f.t.type == LdbTypeMemo;
        } else {
            return Fail(LdbErrInvalidArgument, "Field " + f.name + " is not a text or blob field.");
        }
        std::uint32_t room = *len;
        std::size_t need = value.size() + (text ? 1 : 0);
        std::size_t n = std::min<std::size_t>(value.size(), room);
        std::memcpy(buffer, value.data(), n);
        if (text && n < room) static_cast<char*>(buffer)[n] = 0;
        *len = static_cast<std::uint32_t>(n);
        // A failure needs the value itself cut short: for "abc" with room 3 the call succeeds with
        // *len 3 and no terminator, while with room 2 it copies 2 bytes, sets *len to 3 and fails.
        if (need > room && n < value.size()) {
            *len = static_cast<std::uint32_t>(value.size());
            return Fail(LdbErrInsufficientBuffer, "The buffer is too small.");
        }
        return LdbSuccess;
    });
}

namespace {
// Serves both memo and binary lengths, taken from the stored content.
LdbResult BlobLength(LdbHandle cursor, std::uint32_t field, std::uint32_t* length) {
    if (!length) return MissingArgument();
    return WithField(cursor, field, [&](Cursor& c, FieldInfo& f) {
        if (!IsBlobType(f.t.type)) return Fail(LdbErrInvalidArgument, "Field " + f.name + " is not a blob field.");
        if (!c.OnRow()) return NoRecord();
        if (c.Current().deleted) return Fail(LdbErrRecordDeleted, "The record has been deleted.");
        *length = static_cast<std::uint32_t>(c.Current().content[field - 1].size());
        return LdbSuccess;
    });
}
}  // namespace

LdbResult LdbGetMemoLength(LdbHandle cursor, std::uint32_t field, std::uint32_t* length) {
    return BlobLength(cursor, field, length);
}

LdbResult LdbGetBinaryLength(LdbHandle cursor, std::uint32_t field, std::uint32_t* length) {
    return BlobLength(cursor, field, length);
}

LdbResult LdbGetMemoDataType(LdbHandle cursor, std::uint32_t field, std::uint16_t* type) {
    if (!type) return MissingArgument();
    return WithField(cursor, field, [&](Cursor&, FieldInfo& f) {
        if (!IsBlobType(f.t.type)) return Fail(LdbErrInvalidArgument, "Field " + f.name + " is not a blob field.");
        *type = f.t.type == LdbTypeMemo || f.t.type == 8 ? LdbTypeMemo : LdbTypeBinary;
        return LdbSuccess;
    });
}

LdbResult LdbClearRecordBuffer(LdbHandle cursor, void* record, std::uint32_t len) {
    if (!record) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        // The buffer is filled with a record where every field is null, in the cursor's layout.
        if (len < c.recordLength) return Fail(LdbErrInsufficientBuffer, "The buffer is too small.");
        std::memset(record, 0, c.recordLength);
        for (const FieldInfo& f : c.fields) EncodeNull(f, static_cast<char*>(record));
        return LdbSuccess;
    });
}

// ---------------------------------------------------------------- editing

LdbResult LdbLockRecord(LdbHandle cursor, std::uint32_t recordNumber) {
    // No lock is taken; the call only checks that the cursor is live and that a nonzero record
    // number exists.
    return WithCursor(cursor, [&](Cursor& c) {
        if (!c.live) return Fail(LdbErrStaticCursor, "The cursor is a static copy; its records cannot be locked.");
        if (recordNumber != 0 && c.indexOf.find(recordNumber) == c.indexOf.end())
            return Fail(LdbErrNoCurrentRecord, "The cursor has no record " + std::to_string(recordNumber) + ".");
        return LdbSuccess;
    });
}

// Only checks the handle.
LdbResult LdbUnlockRecord(LdbHandle cursor, std::uint32_t) {
    return WithCursor(cursor, [](Cursor&) { return LdbSuccess; });
}

// Move writes any earlier edits first, then a null placeholder row is inserted at the current
// position and made current, waiting for WritePending to insert it.
LdbResult LdbAppendRecord(LdbHandle cursor) {
    return Move(cursor, [](Cursor& c) {
        if (!c.live) return Fail(LdbErrPermissionDenied, "The cursor is read-only.");
        Row row = NullRow(c);
        row.recno = c.nextRecno++;
        // The position is clamped into the row range: with 5 rows, a position of 7 inserts at 5,
        // after the last row.
        long at = std::clamp(c.pos, 0L, static_cast<long>(c.rows.size()));
        c.rows.insert(c.rows.begin() + at, std::move(row));
        c.Reindex();
        // changes is raised so clones pick up the placeholder, which HidePendingAppend marks
        // deleted in them.
        ++c.changes;
        c.pos = at;
        c.pending = true;
        c.pendingAppend = true;
        return LdbSuccess;
    });
}

namespace {
// A key value for an index segment: text as given, other fields raw.
LdbResult IndexKeyValue(LdbHandle index, std::uint32_t field, const void* value, std::uint32_t len, bool raw) {
    // Builds a key value for an index handle; text input is used as given, other fields are
    // decoded from raw bytes.
    auto lock = Lock();
    Cursor* c = CursorOfIndex(index);
    if (!c) return InvalidHandle(index);
    if (field < 1 || field > c->fields.size()) return BadField(field);
    FieldInfo f = c->fields[field - 1];
    SqlValue v;
    bool partial = false;
    if (!raw || f.t.type == LdbTypeString) {
        // Text shorter than its field is the start of a key.
        std::string text(static_cast<const char*>(value), len);
        std::size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        // A string shorter than its field is a partial key: "abc" for a 10-byte field searches for
        // values starting with abc.
        partial = f.t.type == LdbTypeString && len < f.t.length;
        v = SqlValue::MakeText(text);
    } else {
        if (len < f.t.length) return Fail(LdbErrInsufficientBuffer, "The value of field " + f.name + " is too short.");
        // f is a copy, so the offset is set to 0 to decode the value from the start of the
        // caller's bytes without changing the cursor's field.
        f.offset = 0;
        std::string error;
        if (!DecodeRaw(f, static_cast<const char*>(value), v, error)) return Fail(LdbErrInvalidArgument, error);
    }
    return SetIndexKeyField(index, field, &v, partial);
}
}  // namespace

// A null value is accepted only with length 0, which clears the field.
LdbResult LdbSetField(LdbHandle cursor, std::uint32_t field, const void* value, std::uint32_t len) {
    if (!value && len > 0) return MissingArgument();
    if (IsIndexHandle(cursor)) return IndexKeyValue(cursor, field, value, len, false);
    return WithCursor(cursor, [&](Cursor& c) {
        LdbResult r = BeginChange(c, field);
        if (r != LdbSuccess) return r;
        const FieldInfo& f = c.fields[field - 1];
        std::string bytes(static_cast<const char*>(value), len);
        SqlValue v;
        // For binary, image and memo fields, empty input becomes null.
        if (f.t.type == LdbTypeBinary || f.t.type == LdbTypeImage) {
            if (!bytes.empty()) v = SqlValue::MakeBlob(bytes);
        } else if (f.t.type == LdbTypeMemo) {
            if (!bytes.empty()) v = SqlValue::MakeText(bytes);
        } else {
            // Other fields take text up to the first zero and lose trailing spaces before the
            // length check, so "abc  " fits a 3-byte string field; text left empty becomes null.
            std::size_t nul = bytes.find('\0');
            if (nul != std::string::npos) bytes.resize(nul);
            while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
            if (f.t.type == LdbTypeString && bytes.size() > f.t.length)
                return Fail(LdbErrValueTooLong, "The value is too long for column \"" + f.name + "\".");
            if (!bytes.empty()) v = SqlValue::MakeText(bytes);
        }
        ApplyChange(c, field, std::move(v));
        return LdbSuccess;
    });
}

// Takes a field in its record layout, such as one read with LdbGetRecord; blob fields are refused.
LdbResult LdbSetFieldRaw(LdbHandle cursor, std::uint32_t field, const void* value, std::uint32_t len) {
    if (!value) return MissingArgument();
    if (IsIndexHandle(cursor)) return IndexKeyValue(cursor, field, value, len, true);
    return WithCursor(cursor, [&](Cursor& c) {
        LdbResult r = BeginChange(c, field);
        if (r != LdbSuccess) return r;
        FieldInfo f = c.fields[field - 1];
        if (IsBlobType(f.t.type)) return Fail(LdbErrInvalidArgument, "Field " + f.name + " is a blob field.");
        if (len < f.t.length) return Fail(LdbErrInsufficientBuffer, "The value of field " + f.name + " is too short.");
        // Decode from a record holding just this field.
        std::vector<char> record(f.t.length);
        std::memcpy(record.data(), value, f.t.length);
        f.offset = 0;
        SqlValue v;
        std::string error;
        if (!DecodeRaw(f, record.data(), v, error)) return Fail(LdbErrInvalidArgument, error);
        ApplyChange(c, field, std::move(v));
        return LdbSuccess;
    });
}

// Writes pending edits at once instead of waiting for a move.
LdbResult LdbWriteRecord(LdbHandle cursor) {
    return WithCursor(cursor, [](Cursor& c) { return WritePending(c); });
}

LdbResult LdbCancelUpdate(LdbHandle cursor) {
    return WithCursor(cursor, [](Cursor& c) {
        if (!c.pending) return Fail(LdbErrNoUpdatePending, "There are no changes to cancel.");
        // A pending append removes its placeholder row, so the position now points at the row that
        // followed it, or past the end.
        if (c.pendingAppend) {
            if (c.OnRow()) c.rows.erase(c.rows.begin() + c.pos);
            c.Reindex();
        } else if (c.OnRow()) {
            RestoreBackup(c);
        }
        // changes is raised so clones see the placeholder go or the row restored.
        ++c.changes;
        DropPending(c);
        return LdbSuccess;
    });
}

LdbResult LdbDeleteRecord(LdbHandle cursor) {
    return WithCursor(cursor, [](Cursor& c) {
        if (!c.live) return Fail(LdbErrPermissionDenied, "The cursor is read-only.");
        if (!c.OnRow()) return NoRecord();
        // An unwritten appended row is removed with no SQL run; clones see this through the
        // changed row count in SyncClone.
        if (c.pendingAppend) {
            c.rows.erase(c.rows.begin() + c.pos);
            c.Reindex();
            DropPending(c);
            return LdbSuccess;
        }
        // Pending edits are undone before deleting so the row keeps its last written values.
        if (c.pending) {
            RestoreBackup(c);
            DropPending(c);
        }
        Row& row = c.Current();
        if (row.deleted) return Fail(LdbErrRecordDeleted, "The record has been deleted.");
        Connection* conn = nullptr;
        if (LdbResult r = ReachDatabase(c, conn); r != LdbSuccess) return r;
        std::string sql = "DELETE FROM " + QuoteId(c.table) + " WHERE rowid = ?1";
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn->db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return FailSql(conn->db, sql);
        sqlite3_bind_int64(s, 1, row.rowid);
        int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return FailSql(conn->db, sql);
        // The row stays in rows, marked deleted, so its recno and position remain valid for
        // bookmarks.
        row.deleted = true;
        ++c.changes;
        return LdbSuccess;
    });
}

// ---------------------------------------------------------------- filters

namespace {
// Pending edits are written first, then the text is parsed against the cursor's fields and
// replaces either the AOF or the filter. Clones made afterwards share the same expression.
LdbResult SetExpression(LdbHandle cursor, const char* text, bool aof) {
    if (!text) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        LdbResult r = WritePending(c);
        if (r != LdbSuccess) return r;
        auto e = std::make_shared<Expression>();
        std::string error;
        if (!e->Parse(text, c.fields, error))
            return Fail(LdbErrBadExpression, "The filter expression \"" + std::string(text) + "\" is not valid: " + error);
        (aof ? c.aof : c.filter) = e;
        return LdbSuccess;
    });
}

// Fails when the chosen expression is not set.
LdbResult ClearExpression(LdbHandle cursor, bool aof) {
    return WithCursor(cursor, [&](Cursor& c) {
        auto& e = aof ? c.aof : c.filter;
        if (!e) return Fail(LdbErrNoFilter, "No filter is set.");
        e.reset();
        return LdbSuccess;
    });
}

// Returns the expression text unchanged after checking the handle; both long-to-short and
// short-to-long use it.
LdbResult CopyExpression(LdbHandle cursor, const char* text, char* buffer, std::uint16_t* len) {
    if (!text) return MissingArgument();
    return WithCursor(cursor, [&](Cursor&) { return CopyText(text, buffer, len); });
}
}  // namespace

LdbResult LdbSetAOF(LdbHandle cursor, const char* expression, std::uint16_t) {
    return SetExpression(cursor, expression, true);
}
LdbResult LdbSetFilter(LdbHandle cursor, const char* expression) { return SetExpression(cursor, expression, false); }
LdbResult LdbClearAOF(LdbHandle cursor) { return ClearExpression(cursor, true); }
LdbResult LdbClearFilter(LdbHandle cursor) { return ClearExpression(cursor, false); }

LdbResult LdbGetAOF(LdbHandle cursor, char* buffer, std::uint16_t* len) {
    if (!len) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        if (!c.aof) return Fail(LdbErrNoFilter, "No filter is set.");
        // With no buffer, *len receives the text length plus one for the terminator, capped at
        // 65535, and the call fails.
        if (!buffer) {
            *len = static_cast<std::uint16_t>(std::min<std::size_t>(c.aof->Text().size() + 1, 65535));
            return Fail(LdbErrInsufficientBuffer, "The buffer is too small.");
        }
        return CopyText(c.aof->Text(), buffer, len);
    });
}

LdbResult LdbSetExact22(LdbHandle cursor, std::uint16_t exact) {
    return WithCursor(cursor, [&](Cursor& c) {
        // Any nonzero value turns exact matching on; RowVisible passes it to both expressions.
        c.exact = exact != 0;
        return LdbSuccess;
    });
}

LdbResult LdbGetExact22(LdbHandle cursor, std::uint16_t* exact) {
    if (!exact) return MissingArgument();
    return WithCursor(cursor, [&](Cursor& c) {
        *exact = c.exact ? 1 : 0;
        return LdbSuccess;
    });
}

LdbResult LdbExpressionLongToShort(LdbHandle cursor, const char* expression, char* buffer, std::uint16_t* len) {
    return CopyExpression(cursor, expression, buffer, len);
}

LdbResult LdbExpressionShortToLong(LdbHandle cursor, const char* expression, char* buffer, std::uint16_t* len) {
    return CopyExpression(cursor, expression, buffer, len);
}
