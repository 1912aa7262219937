#pragma once
// Inside the engine: the SQL text of the engine's dialect turned into
// SQLite statements (parameters, several statements, ALTER TABLE clauses,
// column types), and the shape of a SELECT that can be opened live.

#include <string>
#include <vector>

namespace ldbi {

struct Token {
    enum Kind { Space, Comment, Word, QuotedId, String, Number, Param, Punct };
    Kind kind;
    std::size_t pos;
    std::size_t len;
    std::string text;
};

// Splits SQL text into tokens; an unterminated quote or comment runs to the
// end of the text.
std::vector<Token> Tokenize(const std::string& sql);

// Replaces every ":name" parameter by "?n", n numbering the distinct names
// (compared without regard to case) in order of first appearance; "::" is a
// colon. names receives the names in that order.
std::string NumberParameters(const std::string& sql, std::vector<std::string>& names);

// The statements of a text, split at the semicolons between them.
std::vector<std::string> SplitStatements(const std::string& sql);

// A column an INSERT or UPDATE writes from one parameter alone: the value
// goes through the column's type before it is bound. An INSERT without a
// column list names the column by its position in the table.
struct WriteTarget {
    std::string column;
    std::size_t position = 0;
    std::size_t param = 0;  // 1-based, as numbered by NumberParameters
};

// One step of running a statement of the dialect.
struct Action {
    enum Kind { Sql, RebuildColumn };
    Kind kind = Sql;
    std::string sql;
    // RebuildColumn: the table whose column oldName becomes newName of type.
    // An INSERT or UPDATE: the table written and its parameter columns.
    std::string table, oldName, newName, type;
    std::vector<WriteTarget> targets;
};

// The table an INSERT, REPLACE or UPDATE (with numbered parameters) writes
// and the columns set from a parameter alone; false for other statements.
bool AnalyseWrite(const std::string& statement, std::string& table, std::vector<WriteTarget>& targets);

// The SQLite steps for one statement; false with a message when an ALTER
// TABLE clause cannot be read.
bool TranslateStatement(const std::string& statement, std::vector<Action>& actions, std::string& error);

// A SELECT over one table without grouping, DISTINCT, joins or compound
// parts: its rows are rows of that table.
struct SelectShape {
    bool simple = false;
    std::string table;       // unquoted
    std::string qualifier;   // alias or table, as written
    std::size_t afterSelect = 0;
};
SelectShape AnalyseSelect(const std::string& statement);

// An identifier without its quotes.
std::string Unquote(const std::string& identifier);
// An identifier in double quotes.
std::string QuoteId(const std::string& name);

}  // namespace ldbi
