// The names file: reading it into the names table, naming each line that is
// not a student, and checking the students against the form in use.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/RecordWalk.h"
#include "app/TestWorkData.h"
#include "app/WorkPrompts.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/data/DB.h"

namespace {

// A names file beyond this is not a class list; it is refused before it
// is read into memory.
constexpr Int64 kMaxNamesFileBytes = 16 * 1024 * 1024;

// Why a line of a names file cannot be a student whatever the form ("" when
// it can): it must be a numeric ID, one TAB and the name, with no control
// characters; the ID fits its column and the name has at most nameChars
// characters (counted in any script, never in bytes).
std::string NamesLineProblem(const std::string& line, std::size_t idSize, int nameChars) {
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && c != '\t') || b == 0x7F) return "it holds characters that are not text";
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return "there is no TAB between the ID and the name";
    if (line.find('\t', tab + 1) != std::string::npos) return "there is more than one TAB";
    const std::string id = line.substr(0, tab);
    if (id.empty()) return "the ID is empty";
    for (char c : id)
        if (c < '0' || c > '9') return "the ID \"" + id.substr(0, 20) + "\" is not a number";
    if (id.size() > idSize) return "the ID is longer than " + std::to_string(idSize) + " digits";
    const Integer chars = Utf8Length(std::string_view(line).substr(tab + 1));
    if (chars > nameChars)
        return "the name has " + std::to_string(chars) + " characters, more than the " + std::to_string(nameChars) +
               " a name may have";
    return "";
}

// Why a student cannot be found with the form's ID digits ("" when it can,
// or when no form is in use): a sheet's ID is padded to them and compared
// as text, so an ID of another length never matches.
std::string IdDigitsProblem(const std::string& id, int digits) {
    if (digits <= 0 || id.size() == static_cast<std::size_t>(digits)) return "";
    return "the ID \"" + id.substr(0, 20) + "\" has " + std::to_string(id.size()) + " digits, not the " +
           std::to_string(digits) + " ID digits of the form";
}

struct TNotReadLine {
    int LineNo = 0;
    std::string Reason;
};

// One warning naming each line not read, in file order: the first
// `named` of them with their reasons, then how many more.
std::string NotReadMessage(const std::string& fileName, std::vector<TNotReadLine> lines, std::size_t named) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TNotReadLine& a, const TNotReadLine& b) { return a.LineNo < b.LineNo; });
    auto lineText = [](const TNotReadLine& l) { return "line " + std::to_string(l.LineNo) + ": " + l.Reason; };
    if (lines.size() == 1) return "1 line of " + fileName + " was not read: " + lineText(lines.front());
    std::string text = std::to_string(lines.size()) + " lines of " + fileName + " were not read:";
    for (std::size_t i = 0; i < lines.size() && i < named; ++i) text += "\r\n" + lineText(lines[i]);
    if (lines.size() > named) text += "\r\nand " + std::to_string(lines.size() - named) + " more";
    return text;
}

}  // namespace

void TTestWorkData::LoadNamesFile(const std::string& fileName) {
    // The whole file is checked before the table is touched, so a file that
    // cannot be read leaves the names shown as they were.
    std::string content;
    {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        const Int64 size = file.Size();
        if (size > kMaxNamesFileBytes)
            throw Exception("The names file \"" + fileName + "\" is too large to be a list of students (" +
                            std::to_string(size) + " bytes).");
        content.resize(static_cast<std::size_t>(size));
        if (size > 0) file.ReadBuffer(content.data(), static_cast<Integer>(size));
    }
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);

    std::vector<TNotReadLine> notRead;
    std::vector<TNamesLine> students;
    const std::size_t idSize = static_cast<std::size_t>(qmtNamesID->Size());
    // Each ID once: a second line with it would never be found.
    std::map<std::string, int> idLines;
    std::size_t start = 0;
    for (int lineNo = 1; start < content.size(); ++lineNo) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        std::string problem = NamesLineProblem(line, idSize, kNameChars);
        if (problem.empty()) {
            const std::size_t tab = line.find('\t');
            const std::string id = line.substr(0, tab);
            const auto [first, added] = idLines.emplace(id, lineNo);
            if (added)
                students.push_back({lineNo, id, line.substr(tab + 1)});
            else
                problem = "the ID \"" + id + "\" is on line " + std::to_string(first->second) + " already";
        }
        if (!problem.empty()) notRead.push_back({lineNo, problem});
    }

    const int digits = NamesDigits();
    std::string accepted;
    std::vector<TNamesLine> heldOut;
    for (TNamesLine& s : students) {
        const std::string problem = IdDigitsProblem(s.Id, digits);
        if (!problem.empty()) {
            notRead.push_back({s.LineNo, problem});
            heldOut.push_back(std::move(s));
        } else {
            accepted += s.Id + "\t" + s.Name + "\r\n";
        }
    }

    qmtNames->Close();
    qmtNames->Open();
    TStringStream stream(accepted);
    qmtNames->LoadFromStream(stream);
    namesFile_ = fileName;
    namesFileLines_ = std::move(idLines);
    namesHeldOut_ = std::move(heldOut);
    namesDigits_ = digits;
    if (!notRead.empty()) WorkMessage(wmWarning, NotReadMessage(fileName, std::move(notRead), kNotReadLinesNamed));
}

void TTestWorkData::SetFormInUse(bool inUse) {
    formInUse_ = inUse;
    CheckNamesAgainstForm();
}

void TTestWorkData::CheckNamesAgainstForm() {
    // A form still being typed changes nothing: the names stay as they were
    // checked until a form is in use again.
    if (!formInUse_ || namesFile_.empty() || !qmtNames->Active()) return;
    const int digits = NamesDigits();
    if (digits == namesDigits_) return;
    // An edit the user left open in a names grid is kept.
    if (qmtNames->State() == dsEdit || qmtNames->State() == dsInsert) qmtNames->Post();

    std::vector<TNamesLine> heldOut;
    KeepingPosition(qmtNames, [&] {
        // Rows of the file whose ID does not fit this form leave the table,
        // with the name they have now (the user may have corrected it);
        // rows the user typed are the user's and stay.
        qmtNames->First();
        while (!qmtNames->Eof()) {
            const std::string id = qmtNamesID->AsString();
            const auto line = namesFileLines_.find(id);
            if (line != namesFileLines_.end() && !IdDigitsProblem(id, digits).empty()) {
                heldOut.push_back({line->second, id, qmtNamesName->AsString()});
                qmtNames->Delete();
            } else {
                qmtNames->Next();
            }
        }
        for (const TNamesLine& s : namesHeldOut_) {
            if (!IdDigitsProblem(s.Id, digits).empty()) {
                heldOut.push_back(s);
                continue;
            }
            qmtNames->Append();
            qmtNamesID->SetAsString(s.Id);
            qmtNamesName->SetAsString(s.Name);
            qmtNames->Post();
        }
    });
    namesHeldOut_ = std::move(heldOut);
    namesDigits_ = digits;
    if (namesHeldOut_.empty()) return;
    std::vector<TNotReadLine> notRead;
    for (const TNamesLine& s : namesHeldOut_) notRead.push_back({s.LineNo, IdDigitsProblem(s.Id, digits)});
    WorkMessage(wmWarning, NotReadMessage(namesFile_, std::move(notRead), kNotReadLinesNamed));
}
