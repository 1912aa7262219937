// A tiny data-link driver built as a shared library file: it exports the
// nine operations as C functions and serves one fixed result set of three
// people (Name as text, Age as an integer) on any connection whose data
// source is "people"; other data sources fail with an error text. The
// data-link test loads it by file name.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reportproject/VzDLBase.h"

namespace {

struct Person {
    const char* Name;
    std::int32_t Age;
};
constexpr Person People[] = {{"Ann", 31}, {"Bob", 45}, {"Cleo", 27}};
constexpr int PeopleCount = int(sizeof People / sizeof People[0]);

constexpr std::int32_t TheConnection = 4;
constexpr std::int32_t TheResultSet = 9;

TDLFieldDescriptor Fields[2];
int Position = 0;
std::vector<std::uint8_t> Row;
std::string ErrorText;

void PutLE32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k) out[at + std::size_t(k)] = std::uint8_t(std::uint32_t(v) >> (8 * k));
}
void AppendLE32(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.resize(out.size() + 4);
    PutLE32(out, out.size() - 4, v);
}

// The row in the data-row layout: the offset table (value, text per
// column), then the integer value and the chunked text.
void BuildRow(const Person& p) {
    Row.assign(16, 0);
    PutLE32(Row, 0, std::int32_t(Row.size()));  // Name's value: a chunked text
    const std::size_t len = std::strlen(p.Name);
    AppendLE32(Row, 1);
    AppendLE32(Row, std::int32_t(len));
    Row.insert(Row.end(), p.Name, p.Name + len);
    AppendLE32(Row, 0);
    PutLE32(Row, 8, std::int32_t(Row.size()));  // Age's value
    AppendLE32(Row, p.Age);
    PutLE32(Row, 4, 0);
    PutLE32(Row, 12, 0);
}

}  // namespace

extern "C" {

void DataConnectionOpen(TDLConnectionOpenBlock* b) {
    if (std::strcmp(b->DataSource, "people") != 0) {
        b->Result = 3;
        b->Connection = 0;
        ErrorText = std::string("no data source \"") + b->DataSource + "\"";
        return;
    }
    b->Result = dlOk;
    b->Connection = TheConnection;
}

void ConnectionClose(TDLHandleBlock* b) { b->Result = dlOk; }

void GetErrorText(TDLErrorTextBlock* b) {
    b->Result = dlOk;
    b->Text = ErrorText.c_str();
}

void DataResultSetOpen(TDLResultSetOpenBlock* b) {
    Fields[0] = {"Name", 0 /* dtString */, 20, "People.Name", "who"};
    Fields[1] = {"Age", 1 /* dtInteger */, 4, nullptr, nullptr};
    Position = 0;
    b->Result = b->Connection == TheConnection ? dlOk : 5;
    b->ResultSet = TheResultSet;
    b->FieldCount = 2;
    b->Fields = Fields;
}

void DataResultSetClose(TDLHandleBlock* b) { b->Result = dlOk; }

void DataResultSetFirst(TDLHandleBlock* b) {
    Position = 0;
    b->Result = dlOk;
}

void DataResultSetNext(TDLHandleBlock* b) {
    ++Position;
    b->Result = dlOk;
}

void DataResultSetEOF(TDLEofBlock* b) {
    b->Result = dlOk;
    b->AtEnd = Position >= PeopleCount;
}

void DataResultSetGetRow(TDLGetRowBlock* b) {
    if (Position >= PeopleCount || b->FieldCount != 2) {
        b->Result = 7;
        return;
    }
    BuildRow(People[Position]);
    b->Result = dlOk;
    b->Row = Row.data();
    b->RowSize = std::int32_t(Row.size());
}

}  // extern "C"
