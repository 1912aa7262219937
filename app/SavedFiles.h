#pragma once
// What the question-group, profile and test-set files share: their lines
// stored hex-encoded, one per CR LF line, and the reader that turns one
// tagged record of a profile or test-set file into one inserted row.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/HyperParse.h"
#include "platform/core/Types.h"

class TComponent;
class TDataSet;
class TLdbQuery;

// The lines of a profile or test-set file: the header's element lines, one
// per field of the selected row but its number (the field named `except`,
// upper-cased), as "  <Name>value</Name>"; and one child record of a row,
// "  <TAG>", an element line "    <Column>value</Column>" per column (empty
// when the row has no such field) and "  </TAG>". Values are the fields'
// text forms, written as they are.
void AppendRowElements(std::vector<std::string>& lines, TDataSet& row, const std::string& except);
void AppendRecordLines(std::vector<std::string>& lines, const std::string& tag, const std::vector<const char*>& columns,
                       TDataSet& row);

// Writes the lines, each as its hex form followed by CR LF, replacing any
// file of that name. Raises when the file cannot be written; the file of
// that name is then as it was before.
void SaveHexLines(const std::string& fileName, const std::vector<std::string>& lines);

// The decoded lines of a saved file. Raises when the file cannot be read
// or a line is not hexadecimal text of even length: such a file was not
// written by this program and is refused before anything is changed. A
// file whose last line has no line end was cut short and is refused as
// incomplete.
std::vector<std::string> LoadHexLines(const std::string& fileName);

// The rules of one section reader.
struct TSectionRule {
    std::string Table;       // "Profiles", "Groups", ...
    std::string SectionName; // "Profiles section", "Detail Data section", ...
    std::string StopList;    // a tag whose name occurs in it ends the record
    bool ChildRecord = false;  // ends at a closing tag too and moves past it
    bool SkipBlank = false;    // an element with blank content adds no column
    bool Booleans = false;     // contents TRUE and FALSE (any case) are Booleans
    // Elements a record must hold, each with a value that is not blank
    // (upper-cased tag names, comma-separated).
    std::string Required;
};

// Reads the tagged records of one saved file into the database. Every
// tag is matched against the columns of the table it is written into
// before any statement is built; a tag that names no column fails with a
// message naming the tag and the file.
class TSavedFileReader {
public:
    TSavedFileReader(TComponent* owner, std::string databaseName, std::string fileName);
    ~TSavedFileReader();

    // Reads the record whose opening tag is at token i into one insert of
    // the fixed columns (name, value) and one column per element, and moves
    // i past it; true when the row was inserted. A failure (a database
    // error such as a value not of its column's type, a token missing, an
    // unknown tag, a text longer than its column, a required element
    // missing or empty) asks "Do you want to
    // continue loading?": Yes returns false with i past what was read, No
    // raises the error. The caller holds the load's transaction, so No
    // takes back every row of the file.
    bool ReadSection(THyperParse& tokens, int& i, const TSectionRule& rule,
                     const std::vector<std::pair<std::string, Int64>>& fixed);
    // Moves i past the record at token i without inserting it (a record
    // whose parent row was not loaded).
    static void SkipRecord(THyperParse& tokens, int& i, const TSectionRule& rule);

private:
    void ReadRecord(THyperParse& tokens, int& i, const TSectionRule& rule,
                    const std::vector<std::pair<std::string, Int64>>& fixed);
    struct TColumn {
        std::string Name;  // as the database spells it
        int Width = 0;     // bytes a text column holds; 0: not text
    };
    // The columns of a table by upper-cased name, read once per file.
    const std::map<std::string, TColumn>& ColumnsOf(const std::string& table);

    TComponent* owner_;
    std::string databaseName_, fileName_;
    std::map<std::string, std::map<std::string, TColumn>> columns_;
    // One statement per column list, used again for every record of that
    // shape.
    std::map<std::string, std::unique_ptr<TLdbQuery>> statements_;
};

// Joins decoded lines with CR LF after each and tokenizes them; raises
// when there is nothing to read, and refuses as incomplete a text that
// does not end with the closing tag of its root element (root "PROFILES"
// or "DATASETS"): the file was cut short after a complete record.
void TokenizeSavedLines(THyperParse& parser, const std::vector<std::string>& lines, const std::string& fileName,
                        const std::string& root);
