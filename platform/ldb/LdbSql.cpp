/*
 * Turns statements of the engine's dialect into SQLite text, and reads the shape of INSERT, UPDATE
 * and SELECT statements. Tokenize underlies everything: the other functions work on its tokens,
 * with spaces and comments dropped by Significant, and copy original text by each token's pos and
 * len, so the output keeps the user's spelling. TranslateStatement sends ALTER TABLE to a clause
 * splitter that yields one Action per clause. It sends CREATE TABLE to a column rewriter that adds
 * SQLite type affinity and CHECK clauses from LdbValues. Other statements pass through with the
 * table and parameter columns that AnalyseWrite finds, whose targets need text already numbered by
 * NumberParameters.
 */
#include "platform/ldb/LdbSql.h"

#include <algorithm>
#include <cctype>

#include "platform/ldb/LdbValues.h"

namespace ldbi {

namespace {

// The action has the default kind Sql and carries the given text; its table, names and targets
// stay empty.
Action SqlAction(std::string sql) {
    Action a;
    a.sql = std::move(sql);
    return a;
}

bool IsNameChar(char c) {
    // Bytes at or above 0x80 count as name characters, so the UTF-8 letters of an unquoted
    // identifier stay inside one Word token.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The token is upper-cased before comparing, so 'table' matches; word itself must be given in
// upper case.
bool IsWord(const Token& t, const char* word) { return t.kind == Token::Word && Upper(t.text) == word; }

// The kept tokens still hold their pos and len in sql, so callers can cut the original text
// between any two of them, comments included.
std::vector<Token> Significant(const std::string& sql) {
    std::vector<Token> out;
    for (Token& t : Tokenize(sql))
        if (t.kind != Token::Space && t.kind != Token::Comment) out.push_back(std::move(t));
    return out;
}

bool IsName(const Token& t) { return t.kind == Token::Word || t.kind == Token::QuotedId; }

// Words that end the type part of a column definition.
bool IsConstraintWord(const Token& t) {
    // The type stops at the first of these words, so in 'a VARCHAR NOT NULL' the type is VARCHAR;
    // any other word, such as a second word of a multi-word type, stays in the type.
    static const char* words[] = {"CONSTRAINT", "PRIMARY", "NOT",     "NULL", "UNIQUE",    "CHECK",
                                  "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    if (t.kind != Token::Word) return false;
    std::string u = Upper(t.text);
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return u == w; });
}

// The text of tokens [from, to) as written, with the type of the column
// definition starting at from (name first) given text affinity where the
// type needs it.
std::string ColumnDef(const std::string& sql, const std::vector<Token>& tk, std::size_t from, std::size_t to,
                      bool withCheck = true) {
    // An empty range gives empty text.
    if (from >= to) return {};
    // The first token is the column name; the type is the run of plain words after it, up to a
    // constraint word or a non-word token.
    std::size_t typeStart = from + 1, typeEnd = typeStart;
    while (typeEnd < to && tk[typeEnd].kind == Token::Word && !IsConstraintWord(tk[typeEnd])) ++typeEnd;
    // A parenthesised size after at least one type word joins the type, with depth counted so
    // nested parentheses close properly. For 'price NUMERIC ( 10 , 2 ) NOT NULL', typeEnd ends
    // just past the ')' and the type text is 'NUMERIC(10, 2)' as written.
    if (typeEnd < to && typeEnd > typeStart && tk[typeEnd].kind == Token::Punct && tk[typeEnd].text == "(") {
        int depth = 0;
        while (typeEnd < to) {
            if (tk[typeEnd].text == "(" && tk[typeEnd].kind == Token::Punct) ++depth;
            if (tk[typeEnd].text == ")" && tk[typeEnd].kind == Token::Punct && --depth == 0) {
                ++typeEnd;
                break;
            }
            ++typeEnd;
        }
    }
    // Cuts the original text from the start of token a to the end of token b-1, keeping whatever
    // spaces and comments lay between them.
    auto textOf = [&](std::size_t a, std::size_t b) {
        if (a >= b) return std::string();
        std::size_t start = tk[a].pos, end = tk[b - 1].pos + tk[b - 1].len;
        return sql.substr(start, end - start);
    };
    // The name is kept as written, quotes included.
    std::string out = tk[from].text;
    // SqliteColumnType may append TEXT so that SQLite gives the column text affinity; 'memo'
    // becomes 'memo TEXT'.
    if (typeEnd > typeStart) out += " " + SqliteColumnType(textOf(typeStart, typeEnd));
    if (typeEnd < to) out += " " + textOf(typeEnd, to);
    // The column keeps to its type, whoever writes it.
    if (withCheck && typeEnd > typeStart) {
        // TypeCheckClause takes the unquoted name and quotes it again itself; for a type it cannot
        // map it returns empty text and nothing is added.
        std::string check = TypeCheckClause(Unquote(tk[from].text), textOf(typeStart, typeEnd));
        if (!check.empty()) out += " " + check;
    }
    return out;
}

// Returns false, leaving out untouched, when no column list can be found, so that
// TranslateStatement runs the statement unchanged.
bool TranslateCreateTable(const std::string& sql, const std::vector<Token>& tk, std::string& out) {
    // CREATE [TEMP] TABLE [IF NOT EXISTS] [schema.]name ( column list ):
    // a table made AS SELECT keeps its text.
    std::size_t open = 0;
    while (open < tk.size() && !IsWord(tk[open], "TABLE")) ++open;
    // Steps past TABLE; when there is no TABLE word, open ends beyond the last token and the
    // checks below return false.
    ++open;
    if (open + 2 < tk.size() && IsWord(tk[open], "IF") && IsWord(tk[open + 1], "NOT") && IsWord(tk[open + 2], "EXISTS"))
        open += 3;
    // The table name, then an optional '.name' for the schema.table form.
    if (open < tk.size() && IsName(tk[open])) ++open;
    if (open + 1 < tk.size() && tk[open].kind == Token::Punct && tk[open].text == "." && IsName(tk[open + 1])) open += 2;
    // A table made AS SELECT has no '(' here and is left as it is.
    if (open >= tk.size() || !(tk[open].kind == Token::Punct && tk[open].text == "(")) return false;
    // Everything up to and including the opening parenthesis is copied verbatim.
    std::string result = sql.substr(0, tk[open].pos + 1);
    std::size_t i = open + 1, start = i;
    int depth = 0;
    bool first = true;
    // The list is split only at commas at depth 0, so the commas inside NUMERIC(10, 2) or CHECK (a
    // IN (1, 2)) stay within their item.
    for (; i < tk.size(); ++i) {
        const Token& t = tk[i];
        if (t.kind == Token::Punct && t.text == "(") ++depth;
        // A ')' at depth 0 is tested before any depth change, so only the parenthesis that closes
        // the list ends it.
        bool close = t.kind == Token::Punct && t.text == ")" && depth == 0;
        // An inner ')' only lowers the depth and can never end an item.
        if (t.kind == Token::Punct && t.text == ")" && depth > 0) {
            --depth;
            continue;
        }
        if (close || (depth == 0 && t.kind == Token::Punct && t.text == ",")) {
            // Items are rejoined with ', ' whatever spacing they had; comments between items are
            // dropped.
            if (!first) result += ", ";
            first = false;
            // A table constraint is copied verbatim, without type rewriting or a CHECK; every
            // other item is treated as a column definition.
            bool constraint = start < i && tk[start].kind == Token::Word &&
                              (IsWord(tk[start], "CONSTRAINT") || IsWord(tk[start], "PRIMARY") ||
                               IsWord(tk[start], "UNIQUE") || IsWord(tk[start], "CHECK") ||
                               IsWord(tk[start], "FOREIGN"));
            if (constraint && start < i)
                result += sql.substr(tk[start].pos, tk[i - 1].pos + tk[i - 1].len - tk[start].pos);
            else
                result += ColumnDef(sql, tk, start, i);
            start = i + 1;
            if (close) break;
        }
    }
    // No closing parenthesis was found, so the statement is left as it is.
    if (i >= tk.size()) return false;
    // The closing ')' and everything after it, such as table options, are kept as written.
    out = result + sql.substr(tk[i].pos);
    return true;
}

bool IsClauseStart(const Token& t) {
    return IsWord(t, "ADD") || IsWord(t, "DROP") || IsWord(t, "ALTER") || IsWord(t, "RENAME");
}

// Each clause becomes its own Action in order, so 'ALTER TABLE t ADD a INT, DROP b' gives two
// ALTER TABLE statements. On an error, the actions already pushed stay in the vector and false is
// returned.
bool TranslateAlterTable(const std::string& sql, const std::vector<Token>& tk, std::vector<Action>& actions,
                         std::string& error) {
    // ALTER TABLE name clause [[,] clause]...
    if (tk.size() < 4 || !IsName(tk[2])) {
        error = "ALTER TABLE needs a table name.";
        return false;
    }
    // The name stays quoted as written for the SQL text and is unquoted only for a RebuildColumn
    // action.
    std::string table = tk[2].text;
    std::string head = "ALTER TABLE " + table + " ";
    std::size_t i = 3;
    while (i < tk.size()) {
        // Commas between clauses are optional and are skipped.
        if (tk[i].kind == Token::Punct && tk[i].text == ",") {
            ++i;
            continue;
        }
        if (!IsClauseStart(tk[i])) {
            error = "Unexpected '" + tk[i].text + "' in ALTER TABLE.";
            return false;
        }
        std::string verb = Upper(tk[i].text);
        std::size_t j = i + 1;
        // The clause runs to the next clause keyword or comma outside
        // parentheses.
        std::size_t end = j;
        // The token right after the verb is never taken as a boundary, so a column named Add or
        // Drop in that place stays in its clause.
        int depth = 0;
        while (end < tk.size()) {
            const Token& t = tk[end];
            if (t.kind == Token::Punct && t.text == "(") ++depth;
            if (t.kind == Token::Punct && t.text == ")") --depth;
            if (depth == 0 && end > j && (IsClauseStart(t) || (t.kind == Token::Punct && t.text == ","))) break;
            ++end;
        }
        // A RENAME clause, whether RENAME TO or RENAME COLUMN, is passed on whole after the table
        // head.
        if (verb == "RENAME") {
            actions.push_back(SqlAction(head + sql.substr(tk[i].pos, tk[end - 1].pos + tk[end - 1].len - tk[i].pos)));
            i = end;
            continue;
        }
        // The COLUMN keyword is optional.
        if (j < end && IsWord(tk[j], "COLUMN")) ++j;
        if (j >= end || !IsName(tk[j])) {
            error = verb + " in ALTER TABLE needs a column name.";
            return false;
        }
        if (verb == "ADD") {
            // ADD goes through ColumnDef, so an added column gets the same affinity and CHECK
            // clause as one made by CREATE TABLE.
            actions.push_back(SqlAction(head + "ADD COLUMN " + ColumnDef(sql, tk, j, end)));
        } else if (verb == "DROP") {
            actions.push_back(SqlAction(head + "DROP COLUMN " + tk[j].text));
        } else {
            // ALTER [COLUMN] old new type
            if (j + 2 >= end + 0 || !IsName(tk[j + 1])) {
                error = "ALTER COLUMN needs the old name, the new name and the type.";
                return false;
            }
            std::size_t typeStart = j + 2;
            if (typeStart >= end) {
                error = "ALTER COLUMN needs the old name, the new name and the type.";
                return false;
            }
            Action a;
            // A type change is not emitted as SQL; the action carries the unquoted table and
            // column names and the new type for whoever runs it.
            a.kind = Action::RebuildColumn;
            a.table = Unquote(table);
            a.oldName = Unquote(tk[j].text);
            a.newName = Unquote(tk[j + 1].text);
            // The type with any constraints that follow it.
            std::string def = ColumnDef(sql, tk, j + 1, end, false);
            a.type = def.substr(tk[j + 1].text.size() + 1);
            actions.push_back(a);
        }
        i = end;
    }
    // A clause list made only of commas ends here.
    if (actions.empty()) {
        error = "ALTER TABLE without a change.";
        return false;
    }
    return true;
}

}  // namespace

// Each branch consumes at least one byte and each byte falls in exactly one token. Concatenating
// the token texts therefore rebuilds the input, except that '::' is given the text ':'.
// NumberParameters and SplitStatements rely on this.
std::vector<Token> Tokenize(const std::string& sql) {
    std::vector<Token> out;
    std::size_t i = 0, n = sql.size();
    auto push = [&](Token::Kind k, std::size_t start, std::size_t end) {
        out.push_back({k, start, end - start, sql.substr(start, end - start)});
    };
    while (i < n) {
        char c = sql[i];
        std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
            push(Token::Space, start, i);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            push(Token::Comment, start, i);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // An unterminated block comment runs to the end of the text.
            std::size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            push(Token::Comment, start, i);
        } else if (c == '\'') {
            ++i;
            while (i < n) {
                // A doubled quote inside a string is an escaped quote, so 'it''s' is one String
                // token.
                if (sql[i] == '\'') {
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Token::String, start, i);
        } else if (c == '"' || c == '`' || c == '[') {
            // No escape is recognised inside a quoted identifier: the token ends at the first
            // closing character.
            char close = c == '[' ? ']' : c;
            std::size_t e = sql.find(close, i + 1);
            i = e == std::string::npos ? n : e + 1;
            push(Token::QuotedId, start, i);
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // '::' becomes a Punct whose text is a single ':', so it is not read as a parameter;
            // pos and len still cover both characters.
            i += 2;
            push(Token::Punct, start, i);
            out.back().text = ":";
        } else if (c == ':' && i + 1 < n && (IsNameChar(sql[i + 1]) || sql[i + 1] == '"')) {
            ++i;
            if (sql[i] == '"') {
                std::size_t e = sql.find('"', i + 1);
                i = e == std::string::npos ? n : e + 1;
            } else {
                while (i < n && IsNameChar(sql[i])) ++i;
            }
            push(Token::Param, start, i);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            // Letters are taken into the number too, and a sign right after e or E stays in it, so
            // 1.5e-3 is a single token.
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '.')) {
                if ((sql[i] == 'e' || sql[i] == 'E') && i + 1 < n && (sql[i + 1] == '+' || sql[i + 1] == '-')) ++i;
                ++i;
            }
            push(Token::Number, start, i);
        } else if (IsNameChar(c)) {
            while (i < n && IsNameChar(sql[i])) ++i;
            push(Token::Word, start, i);
        } else {
            // Anything else, including '?' and each byte of an operator such as '<=', is a
            // one-byte Punct.
            ++i;
            push(Token::Punct, start, i);
        }
    }
    return out;
}

// Parameters are matched with SameName. For example, ':a + :B + :A' gives '?1 + ?2 + ?1' with
// names {a, B}. All other tokens are copied as they are.
std::string NumberParameters(const std::string& sql, std::vector<std::string>& names) {
    names.clear();
    std::string out;
    for (const Token& t : Tokenize(sql)) {
        if (t.kind != Token::Param) {
            out += t.text;
            continue;
        }
        std::string name = t.text.substr(1);
        // A quoted name is unquoted, so :"my name" is recorded as 'my name'.
        if (!name.empty() && name[0] == '"') name = Unquote(name);
        std::size_t index = 0;
        while (index < names.size() && !SameName(names[index], name)) ++index;
        if (index == names.size()) names.push_back(name);
        out += "?" + std::to_string(index + 1);
    }
    return out;
}

// Semicolons inside strings, quoted names and comments belong to those tokens and do not split. A
// piece holding only spaces or comments is dropped, so 'a;;b;' yields two statements. Each piece
// keeps its own surrounding spaces and comments.
std::vector<std::string> SplitStatements(const std::string& sql) {
    std::vector<std::string> out;
    std::string current;
    bool any = false;
    for (const Token& t : Tokenize(sql)) {
        if (t.kind == Token::Punct && t.text == ";") {
            if (any) out.push_back(current);
            current.clear();
            any = false;
            continue;
        }
        if (t.kind != Token::Space && t.kind != Token::Comment) any = true;
        current += t.text;
    }
    if (any) out.push_back(current);
    return out;
}

namespace {

bool IsPunct(const Token& t, const char* text) { return t.kind == Token::Punct && t.text == text; }

// The parameter number of the tokens [from, to) when they are one numbered
// parameter ("?n"), else 0.
std::size_t ParamOf(const std::vector<Token>& tk, std::size_t from, std::size_t to) {
    // '?' and its digits are separate tokens, so '?12' is exactly two. More than six digits, or a
    // Number token with a non-digit such as 1e3, gives 0, and the digit limit keeps stoul within
    // range.
    if (to != from + 2 || !IsPunct(tk[from], "?") || tk[from + 1].kind != Token::Number) return 0;
    const std::string& n = tk[from + 1].text;
    if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::size_t>(std::stoul(n));
}

// The ends of the comma-separated items from i up to the closing
// parenthesis at depth 0 (or the end); i is left on that parenthesis.
std::vector<std::pair<std::size_t, std::size_t>> Items(const std::vector<Token>& tk, std::size_t& i) {
    // For the tokens of 'a, f(b, c))' starting at a, the items are [a] and [f(b, c)], and i stops
    // on the last ')'. An empty range still yields one empty item.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t start = i;
    int depth = 0;
    for (; i < tk.size(); ++i) {
        if (IsPunct(tk[i], "(")) ++depth;
        if (IsPunct(tk[i], ")")) {
            if (depth == 0) break;
            --depth;
        }
        if (depth == 0 && IsPunct(tk[i], ",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, i);
    return out;
}

}  // namespace

// Accepts INSERT or REPLACE [OR x] INTO, and UPDATE [OR x]. It returns true once the table is
// read, even when no targets are found; a parameter that is part of a larger expression is not a
// target.
bool AnalyseWrite(const std::string& statement, std::string& table, std::vector<WriteTarget>& targets) {
    targets.clear();
    std::vector<Token> tk = Significant(statement);
    if (tk.empty()) return false;
    std::size_t i = 1;
    const bool update = IsWord(tk[0], "UPDATE");
    if (!update && !IsWord(tk[0], "INSERT") && !IsWord(tk[0], "REPLACE")) return false;
    // Skips OR and its conflict word, as in OR REPLACE.
    if (i + 1 < tk.size() && IsWord(tk[i], "OR")) i += 2;
    if (!update) {
        if (i >= tk.size() || !IsWord(tk[i], "INTO")) return false;
        ++i;
    }
    if (i >= tk.size() || !IsName(tk[i])) return false;
    table = Unquote(tk[i++].text);
    // For schema.table, only the table name is kept.
    if (i + 1 < tk.size() && IsPunct(tk[i], ".") && IsName(tk[i + 1])) {
        table = Unquote(tk[i + 1].text);  // schema.table
        i += 2;
    }
    if (update) {
        if (i >= tk.size() || !IsWord(tk[i], "SET")) return false;
        ++i;
        // col = expression, ... up to WHERE, FROM, RETURNING, ORDER or LIMIT.
        std::size_t end = i;
        int depth = 0;
        for (; end < tk.size(); ++end) {
            if (IsPunct(tk[end], "(")) ++depth;
            if (IsPunct(tk[end], ")")) --depth;
            if (depth == 0 && (IsWord(tk[end], "WHERE") || IsWord(tk[end], "FROM") || IsWord(tk[end], "RETURNING") ||
                               IsWord(tk[end], "ORDER") || IsWord(tk[end], "LIMIT")))
                break;
        }
        // The SET list is copied into its own vector so that Items stops at its end instead of
        // running on into the WHERE clause.
        std::vector<Token> part(tk.begin() + static_cast<long>(i), tk.begin() + static_cast<long>(end));
        std::size_t k = 0;
        for (auto [a, b] : Items(part, k)) {
            // Only an item of the exact form 'col = ?n' records a target; 'col = ?1 + 1' is
            // skipped. The position stays 0 for an UPDATE.
            if (b < a + 3 || !IsName(part[a]) || !IsPunct(part[a + 1], "=")) continue;
            if (std::size_t param = ParamOf(part, a + 2, b)) targets.push_back({Unquote(part[a].text), 0, param});
        }
        return true;
    }
    std::vector<std::string> columns;
    if (i < tk.size() && IsPunct(tk[i], "(")) {
        ++i;
        // An entry that is not a single name is kept as empty text, so that positions still line
        // up with the VALUES items.
        for (auto [a, b] : Items(tk, i))
            columns.push_back(b == a + 1 && IsName(tk[a]) ? Unquote(tk[a].text) : std::string());
        // Steps past the ')' on which Items stopped.
        ++i;
    }
    if (i >= tk.size() || !IsWord(tk[i], "VALUES")) return true;  // INSERT ... SELECT, DEFAULT VALUES
    ++i;
    // Every row of a multi-row VALUES is scanned, so one column can be a target once per row, with
    // a different parameter each time.
    while (i < tk.size() && IsPunct(tk[i], "(")) {
        ++i;
        std::size_t position = 0;
        for (auto [a, b] : Items(tk, i)) {
            std::size_t param = ParamOf(tk, a, b);
            // Without a column list, the target is named only by its position. With a list, a
            // position past its end or an unnamed entry is skipped.
            if (param && columns.empty())
                targets.push_back({std::string(), position, param});
            else if (param && position < columns.size() && !columns[position].empty())
                targets.push_back({columns[position], position, param});
            ++position;
        }
        ++i;
        if (i < tk.size() && IsPunct(tk[i], ",")) ++i;
    }
    return true;
}

// CREATE TABLE is rewritten only when its column list can be read; otherwise it runs as written,
// like any other statement. Only ALTER TABLE can return false. AnalyseWrite's result is ignored,
// so other statements just carry whatever table and targets it filled in.
bool TranslateStatement(const std::string& statement, std::vector<Action>& actions, std::string& error) {
    actions.clear();
    std::vector<Token> tk = Significant(statement);
    if (tk.size() >= 2 && IsWord(tk[0], "ALTER") && IsWord(tk[1], "TABLE"))
        return TranslateAlterTable(statement, tk, actions, error);
    if (tk.size() >= 2 && IsWord(tk[0], "CREATE")) {
        std::size_t k = 1;
        while (k < tk.size() && (IsWord(tk[k], "TEMP") || IsWord(tk[k], "TEMPORARY"))) ++k;
        std::string translated;
        if (k < tk.size() && IsWord(tk[k], "TABLE") && TranslateCreateTable(statement, tk, translated)) {
            actions.push_back(SqlAction(translated));
            return true;
        }
    }
    Action a = SqlAction(statement);
    AnalyseWrite(statement, a.table, a.targets);
    actions.push_back(std::move(a));
    return true;
}

// For 'SELECT * FROM t x WHERE a = 1' the shape is simple, with table t and qualifier x.
// afterSelect is the byte offset in statement just past SELECT, or past SELECT ALL.
SelectShape AnalyseSelect(const std::string& statement) {
    SelectShape shape;
    std::vector<Token> tk = Significant(statement);
    if (tk.empty() || !IsWord(tk[0], "SELECT")) return shape;
    std::size_t i = 1;
    // DISTINCT rows are not rows of the table, so the shape stays not simple.
    if (i < tk.size() && IsWord(tk[i], "DISTINCT")) return shape;
    if (i < tk.size() && IsWord(tk[i], "ALL")) ++i;
    shape.afterSelect = tk[i - 1].pos + tk[i - 1].len;
    int depth = 0;
    std::size_t from = 0;
    // Only depth 0 counts, so GROUP BY or a FROM inside a subquery changes nothing; the first FROM
    // at depth 0 is the one used.
    for (std::size_t k = i; k < tk.size(); ++k) {
        const Token& t = tk[k];
        if (t.kind == Token::Punct && t.text == "(") ++depth;
        if (t.kind == Token::Punct && t.text == ")") --depth;
        if (depth != 0) continue;
        if (IsWord(t, "FROM") && from == 0) from = k;
        if (IsWord(t, "GROUP") || IsWord(t, "HAVING") || IsWord(t, "UNION") || IsWord(t, "INTERSECT") ||
            IsWord(t, "EXCEPT") || IsWord(t, "WINDOW"))
            return shape;
    }
    // FROM must be followed by a name; a subquery there makes the shape not simple.
    if (from == 0 || from + 1 >= tk.size() || !IsName(tk[from + 1])) return shape;
    std::size_t k = from + 2;
    // A schema-qualified table is not treated as simple.
    if (k < tk.size() && tk[k].kind == Token::Punct && tk[k].text == ".") return shape;
    std::string qualifier = tk[from + 1].text;
    if (k < tk.size() && IsWord(tk[k], "AS")) ++k;
    auto endsFrom = [&](const Token& t) {
        return IsWord(t, "WHERE") || IsWord(t, "ORDER") || IsWord(t, "LIMIT");
    };
    // An alias may follow, with or without AS. A join word is not an alias, and a join makes the
    // shape not simple.
    if (k < tk.size() && IsName(tk[k]) && !endsFrom(tk[k])) {
        if (tk[k].kind == Token::Word &&
            (IsWord(tk[k], "JOIN") || IsWord(tk[k], "NATURAL") || IsWord(tk[k], "LEFT") || IsWord(tk[k], "INNER") ||
             IsWord(tk[k], "CROSS") || IsWord(tk[k], "RIGHT") || IsWord(tk[k], "FULL") || IsWord(tk[k], "OUTER")))
            return shape;
        qualifier = tk[k].text;
        ++k;
    }
    // Anything after the table other than WHERE, ORDER or LIMIT, such as a comma join, makes the
    // shape not simple.
    if (k < tk.size() && !endsFrom(tk[k])) return shape;
    shape.simple = true;
    shape.table = Unquote(tk[from + 1].text);
    shape.qualifier = qualifier;
    return shape;
}

// Only double quotes have their doubled-quote escapes undone, so '"a""b"' gives a"b; the content
// of backticks or brackets is returned as it is. Text not wrapped in a matching pair comes back
// unchanged.
std::string Unquote(const std::string& identifier) {
    if (identifier.size() >= 2) {
        char a = identifier.front(), b = identifier.back();
        if ((a == '"' && b == '"') || (a == '`' && b == '`') || (a == '[' && b == ']')) {
            std::string inner = identifier.substr(1, identifier.size() - 2);
            if (a == '"') {
                std::string out;
                for (std::size_t i = 0; i < inner.size(); ++i) {
                    out += inner[i];
                    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
                }
                return out;
            }
            return inner;
        }
    }
    return identifier;
}

// Each inner double quote is doubled, undoing what Unquote does: a"b becomes "a""b".
std::string QuoteId(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace ldbi
