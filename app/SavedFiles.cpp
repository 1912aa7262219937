/*
 * Writes and reads the program's saved files: tagged text with each line stored as hex digits and
 * ended by CRLF. On the save side, element lines are built from dataset rows and SaveHexLines
 * encodes and writes them. On the load side, LoadHexLines decodes and checks the file,
 * TokenizeSavedLines checks the root's closing tag and tokenizes the text, and TSavedFileReader
 * walks the tokens by index. The reader inserts each record with a cached parameterized insert
 * whose column names it checks against the table. The stepping assumes one element is four tokens
 * (tag, value, closing tag, the indentation after it), or three when empty.
 */
#include "app/SavedFiles.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/KVN_Utils.h"
#include "app/ProfileStore.h"
#include "app/WorkPrompts.h"
#include "dbclient/LdbQuery.h"
#include "platform/core/Exception.h"
#include "platform/core/FileUtils.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace {

// ElementLine("  ", "PFName", "A") gives "  <PFName>A</PFName>".
std::string ElementLine(const std::string& indent, const std::string& name, const std::string& value) {
    return indent + "<" + name + ">" + value + "</" + name + ">";
}

}  // namespace

// Writes every field of the current row at root depth except the one whose upper-cased name equals
// `except`, so `except` must be upper-case.
void AppendRowElements(std::vector<std::string>& lines, TDataSet& row, const std::string& except) {
    for (int k = 0; k < row.FieldCount(); ++k) {
        TField* f = row.Fields()[k];
        if (UpperCase(f->FieldName()) == except) continue;
        lines.push_back(ElementLine("  ", f->FieldName(), f->AsString()));
    }
}

// A column the row lacks is written as an empty element, so every record of a table has the same
// elements.
void AppendRecordLines(std::vector<std::string>& lines, const std::string& tag, const std::vector<const char*>& columns,
                       TDataSet& row) {
    lines.push_back("  <" + tag + ">");
    for (const char* column : columns) {
        TField* f = row.FindField(column);
        lines.push_back(ElementLine("    ", column, f ? f->AsString() : std::string()));
    }
    lines.push_back("  </" + tag + ">");
}

void SaveHexLines(const std::string& fileName, const std::vector<std::string>& lines) {
    std::string text;
    // The last line also gets a line end, which is what LoadHexLines takes as the sign of a
    // complete file.
    for (const std::string& line : lines) text += StrToHex(line) + "\r\n";
    WriteWholeFile(fileName, text);
}

namespace {

// Accepts both letter cases of hex digits.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A file the program wrote ends with a line end after its last line, and a
// profile or test-set file with its root's closing tag: one that does not
// was cut short, and a part of it would load as if it were the whole.
Exception IncompleteFile(const std::string& fileName) {
    return Exception("The file \"" + fileName +
                     "\" is incomplete: it was cut short, perhaps by an interrupted copy or a full disk. "
                     "Nothing was loaded.");
}

}  // namespace

// Splits the text on LF, drops one CR from each line, and decodes each line from hex, so a line of
// 8 digits becomes 4 bytes.
std::vector<std::string> LoadHexLines(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw Exception("Cannot open file \"" + fileName + "\".");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text that ends with "\n" adds no empty last line, because start then equals the size.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // An empty file counts as ended, and TokenizeSavedLines reports it as empty.
    const bool lastLineEnded = text.empty() || text.back() == '\n';
    // The hex check comes before the completeness check, so a foreign file is reported as not this
    // program's and not as cut short.
    for (const std::string& line : lines)
        for (char c : line)
            if (!IsHexDigit(c)) throw Exception("The file \"" + fileName + "\" is not a saved file of this program.");
    if (!lastLineEnded) throw IncompleteFile(fileName);
    for (std::string& line : lines) {
        // An odd digit count cannot make whole bytes.
        if (line.size() % 2 != 0) throw Exception("The file \"" + fileName + "\" is not a saved file of this program.");
        line = HexToStr(line, static_cast<int>(line.size() / 2));
    }
    return lines;
}

namespace {

// Boolean only when the rule allows booleans and the value is TRUE or FALSE in any case; the value
// is then bound as a boolean and not as text.
struct TColumnValue {
    std::string Name;
    enum { Text, Boolean } Kind = Text;
    std::string Value;
};

}  // namespace

// No database work happens until the first record is read.
TSavedFileReader::TSavedFileReader(TComponent* owner, std::string databaseName, std::string fileName)
    : owner_(owner), databaseName_(std::move(databaseName)), fileName_(std::move(fileName)) {}

TSavedFileReader::~TSavedFileReader() = default;

// Learns a table's columns from a select that returns no rows and caches them by table name. Keys
// are upper-case, and Name keeps the database's spelling.
const std::map<std::string, TSavedFileReader::TColumn>& TSavedFileReader::ColumnsOf(const std::string& table) {
    auto found = columns_.find(table);
    if (found != columns_.end()) return found->second;
    TLdbQuery q(owner_);
    q.SetDatabaseName(databaseName_);
    q.SQL().SetText("select * from " + table + " where 1 = 0");
    q.Open();
    std::map<std::string, TColumn> columns;
    for (int k = 0; k < q.FieldCount(); ++k) {
        TField* f = q.Fields()[k];
        const bool text = f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftWideString;
        // Width is the field size for text types and 0 otherwise, and 0 turns off the length check
        // in ReadRecord.
        columns[UpperCase(f->FieldName())] = {f->FieldName(), text ? f->Size() : 0};
    }
    // The returned reference stays valid because std::map keeps its elements in place when later
    // tables are added.
    return columns_[table] = std::move(columns);
}

// Consumes one record that starts at its opening tag and leaves i after it. It checks every
// element, then inserts the `fixed` values together with the file's values.
void TSavedFileReader::ReadRecord(THyperParse& tokens, int& i, const TSectionRule& rule,
                                  const std::vector<std::pair<std::string, Int64>>& fixed) {
    const std::map<std::string, TColumn>& known = ColumnsOf(rule.Table);
    i += 2;  // the opening tag and the indentation after it
    std::vector<TColumnValue> columns;
    std::set<std::string> named, filled;
    while (i < tokens.Count()) {
        const std::string name = tokens.Items(i).TagName;
        // A data token (empty tag name) or a tag named in the stop list ends the record.
        if (name.empty() || rule.StopList.find(name) != std::string::npos) break;
        // A child record also ends at its closing tag.
        if (rule.ChildRecord && name[0] == '/') break;
        if (i + 1 >= tokens.Count())
            throw Exception("The file \"" + fileName_ + "\" ends inside a record of the " + rule.Table +
                            " table: it is damaged or was cut short.");
        const THtmlInfo& content = tokens.Items(i + 1);
        // A blank value under SkipBlank leaves its column out of the insert entirely.
        if (rule.SkipBlank && Trim(content.Data).empty()) {
            i += 4;
            continue;
        }
        // The tag names a column of the statement: only a column the table
        // has may, so nothing of the file's text becomes statement text.
        const auto target = known.find(UpperCase(name));
        if (target == known.end())
            throw Exception("The tag <" + name + "> in the file \"" + fileName_ + "\" names no column of the table " +
                            rule.Table + ".");
        TColumnValue column;
        column.Name = name;
        // An empty element <X></X> has its closing tag where the value would be: three tokens, and
        // the value stays empty.
        if (content.IsTag && !content.TagName.empty() && content.TagName[0] == '/') {
            i += 3;
        } else {
            column.Value = content.Data;
            if (rule.Booleans && (SameText(content.Data, "TRUE") || SameText(content.Data, "FALSE")))
                column.Kind = TColumnValue::Boolean;
            i += 4;
        }
        // A text column keeps no more bytes than its width: a longer value
        // would lose its end without a word.
        const int width = target->second.Width;
        // With a width of 10, a 12-byte value throws. Boolean values are not measured.
        if (column.Kind == TColumnValue::Text && width > 0 && column.Value.size() > static_cast<std::size_t>(width))
            throw Exception("'" + column.Value + "' is longer than column \"" + target->second.Name + "\" holds (" +
                            std::to_string(width) + " bytes).");
        // `named` records that an element was present and `filled` that it held more than blanks;
        // the required check reports these two cases with different messages.
        if (!Trim(column.Value).empty()) filled.insert(UpperCase(name));
        named.insert(UpperCase(name));
        columns.push_back(column);
    }
    // Steps over the child's closing tag and the indentation after it.
    if (rule.ChildRecord && i < tokens.Count() && !tokens.Items(i).TagName.empty() &&
        tokens.Items(i).TagName[0] == '/')
        i += 2;

    // Walks the comma-separated list, so "A,B" checks A and then B, and an empty entry from a
    // doubled comma is ignored.
    for (std::size_t at = 0; at < rule.Required.size();) {
        std::size_t comma = rule.Required.find(',', at);
        if (comma == std::string::npos) comma = rule.Required.size();
        const std::string required = rule.Required.substr(at, comma - at);
        at = comma + 1;
        if (!required.empty() && !named.count(required))
            throw Exception("A record of the " + rule.Table + " table in the file \"" + fileName_ + "\" has no <" +
                            required + "> element.");
        if (!required.empty() && !filled.count(required))
            throw Exception("A record of the " + rule.Table + " table in the file \"" + fileName_ + "\" has an empty <" +
                            required + "> element.");
    }

    // Fixed columns come first, then the file's columns in file order. For example, fixed
    // PGProfile with the elements PGGroupNo and PGDesc gives "insert into Groups(PGProfile,
    // PGGroupNo, PGDesc) values(:PGProfile, :PGGroupNo, :PGDesc)".
    std::string names, values;
    for (const auto& [name, value] : fixed) {
        names += (names.empty() ? "" : ", ") + name;
        values += (values.empty() ? ":" : ", :") + name;
    }
    for (const TColumnValue& c : columns) {
        names += ", " + c.Name;
        values += ", :" + c.Name;
    }
    const std::string sql = "insert into " + rule.Table + "(\r\n" + names + "\r\n) values(\r\n" + values + "\r\n)";
    // Cached by the statement text, so records with the same columns reuse one query. The reader
    // owns these queries.
    std::unique_ptr<TLdbQuery>& q = statements_[sql];
    if (!q) {
        q = std::make_unique<TLdbQuery>(owner_);
        q->SetDatabaseName(databaseName_);
        q->SQL().SetText(sql);
    }
    // Fixed values such as the new profile number are bound as 64-bit integers.
    for (const auto& [name, value] : fixed) q->ParamByName(name)->SetAsLargeInt(value);
    for (const TColumnValue& c : columns) {
        if (c.Kind == TColumnValue::Boolean)
            q->ParamByName(c.Name)->SetAsBoolean(SameText(c.Value, "TRUE"));
        else
            q->ParamByName(c.Name)->SetAsString(c.Value);
    }
    q->ExecSQL();
}

// Returns true once the record is inserted. On a fault of the file it asks the user: continuing
// returns false with i wherever ReadRecord stopped, and stopping rethrows the error.
bool TSavedFileReader::ReadSection(THyperParse& tokens, int& i, const TSectionRule& rule,
                                   const std::vector<std::pair<std::string, Int64>>& fixed) {
    try {
        ReadRecord(tokens, i, rule, fixed);
        return true;
    } catch (const Exception& e) {
        // Another program holding the database, a full disk and the like
        // are no fault of the file: the load ends, told in the user's words.
        if (IsDatabaseFault(e)) throw;
        if (!WorkErrorConfirm("Error encountered while loading file (" + rule.SectionName + ") with message\r\n" +
                              e.Message + "\r\nDo you want to continue loading?"))
            throw;
        return false;
    }
}

// Steps over a record exactly as ReadRecord does, but without checks or inserts, so the next
// record is found even when this one is bad.
void TSavedFileReader::SkipRecord(THyperParse& tokens, int& i, const TSectionRule& rule) {
    i += 2;
    while (i < tokens.Count()) {
        const std::string name = tokens.Items(i).TagName;
        if (name.empty() || rule.StopList.find(name) != std::string::npos) break;
        if (rule.ChildRecord && name[0] == '/') break;
        const bool empty = i + 1 < tokens.Count() && !tokens.Items(i + 1).TagName.empty() &&
                           tokens.Items(i + 1).TagName[0] == '/';
        // An empty element is three tokens and one with a value is four.
        i += empty ? 3 : 4;
    }
    if (rule.ChildRecord && i < tokens.Count() && !tokens.Items(i).TagName.empty() &&
        tokens.Items(i).TagName[0] == '/')
        i += 2;
}

void TokenizeSavedLines(THyperParse& parser, const std::vector<std::string>& lines, const std::string& fileName,
                        const std::string& root) {
    std::string text;
    // Lines are joined with CRLF again, restoring the layout the token stepping expects.
    for (const std::string& line : lines) text += line + "\r\n";
    // An empty text would make the tokenizer read a file of its own.
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) throw Exception("The file \"" + fileName + "\" is empty.");
    const std::string closing = "</" + root + ">";
    // The text must end with the root's closing tag, compared without case: for root PROFILES that
    // tag is "</PROFILES>".
    if (trimmed.size() < closing.size() || !SameText(trimmed.substr(trimmed.size() - closing.size()), closing))
        throw IncompleteFile(fileName);
    parser.Execute(text);
}
