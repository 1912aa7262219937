// The customer spreadsheet export over the spreadsheet application.

#include "app/OQ_XLS_Export.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/FmxUtils.h"
#include "app/ScoringRules.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"

const char* const kCtapivSheetPassword = "quendle";
const char* const kCtapivDefaultTemplate = "CTAPIVR4SDSS.DAT";

namespace {
// Row of the students' headers; question n is written in row n + 9; the
// first student in column 6.
constexpr int kHeaderRow = 4;
constexpr int kFirstQuestionRow = 10;
constexpr int kColumnBeforeFirst = 5;
// Cells held before they are sent in one call: a class of a few hundred
// students goes in one or two calls, and no call grows without bound.
constexpr std::size_t kCellsPerCall = 20000;
}  // namespace

TCTAPIV_Export::TCTAPIV_Export(TComponent* owner) : TComponent(owner) {}

TCTAPIV_Export::~TCTAPIV_Export() {
    // The application lets go of the working copy before it is removed.
    ExcelApp.reset();
    RemoveWorkingCopy();
}

void TCTAPIV_Export::RemoveWorkingCopy() {
    if (workingFolder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(workingFolder_, ec);
    workingFolder_.clear();
    workingCopy_.clear();
}

void TCTAPIV_Export::OpenWorkbook(const std::string& targetFile) {
    // Nothing is copied when nothing could fill the copy.
    std::string why;
    if (!TCalcApplication::Available(&why))
        throw EOleError("Export format 10 needs LibreOffice Calc. " + why + " Nothing was written.");
    const std::string source = Trim(TemplateFile).empty()
                                   ? IncludeTrailingPathDelimiter(ProgramFolder()) + kCtapivDefaultTemplate
                                   : TemplateFile;
    // The filled copy replaces an older file of that name only when saved
    // whole. The template's bytes go beside the target first, so that a
    // full disk shows before the spreadsheet application starts; the
    // application fills a working copy of its own, in a private folder,
    // under the target's name (its extension tells the file's format).
    output_.reset();
    RemoveWorkingCopy();
    auto output = std::make_unique<TReplacingFileStream>(targetFile);
    CopyFileInto(source, *output);
    std::string folder = (std::filesystem::temp_directory_path() / "omrcalcXXXXXX").string();
    if (!::mkdtemp(folder.data()))
        throw EFCreateError("Cannot create a working folder in " + std::filesystem::temp_directory_path().string());
    workingFolder_ = folder;
    workingCopy_ = IncludeTrailingPathDelimiter(folder) + ExtractFileName(targetFile);
    CopyFile(source, workingCopy_);
    output_ = std::move(output);
    ExcelApp = std::make_unique<TCalcApplication>();
    ExcelApp->SetVisible(false);
    ExcelApp->OpenWorkbook(workingCopy_, false);
    WorkbookSheets = ExcelApp->ActiveWorkbook().Sheets();
    WorkbookSheets->Item(kCtapivSheet).Unprotect(kCtapivSheetPassword);
    ColumnLimit = ExcelApp->ActiveWorkbook().MaxColumns();
    LeftOut.clear();
}

void TCTAPIV_Export::WriteStudentColumn(const std::string& id, const std::string& name, TDataSet* data,
                                        TDataSet* key, int n) {
    if (!ExcelApp) throw EOleError("The spreadsheet export has no open workbook.");
    ++StudentCount;
    const int column = StudentCount + kColumnBeforeFirst;
    if (column > ColumnLimit) {
        // The file format would drop the column without a word.
        LeftOut.push_back(id + "-" + name);
        return;
    }
    // The student's column: the header and the answers that differ from
    // the key; the other cells stay untouched.
    pending_.push_back({kHeaderRow, column, id + "-" + name});
    for (int q = 1; q <= n; ++q) {
        const std::string field = "Q" + std::to_string(q);
        const std::string answer = PadLeft(' ', 1, data->FieldByName(field)->AsString());
        if (answer != key->FieldByName(field)->AsString())
            pending_.push_back({q + kFirstQuestionRow - 1, column, answer});
    }
    if (pending_.size() >= kCellsPerCall) WritePending();
}

void TCTAPIV_Export::WritePending() {
    if (pending_.empty()) return;
    ExcelApp->ActiveWorkbook().Sheets().Item(kCtapivSheet).SetCells(pending_);
    pending_.clear();
}

void TCTAPIV_Export::CloseWorkbook() {
    if (!ExcelApp) throw EOleError("The spreadsheet export has no open workbook.");
    WritePending();
    // Unprotected since the copy was opened: protected again in one call.
    WorkbookSheets->Item(kCtapivSheet).Protect(kCtapivSheetPassword);
    ExcelApp->Save();
    ExcelApp->Quit();
    ExcelApp.reset();
    WorkbookSheets.reset();
    if (output_) {
        output_->SetPosition(0);
        output_->SetSize(0);
        CopyFileInto(workingCopy_, *output_);
        output_->Commit();
    }
    output_.reset();
    RemoveWorkingCopy();
}

std::string TCTAPIV_Export::LeftOutMessage() const {
    if (LeftOut.empty()) return {};
    const int fit = std::max(0, ColumnLimit - kColumnBeforeFirst);
    std::string text = "The spreadsheet has room for " + std::to_string(fit) + " students (its sheet ends at column " +
                       std::to_string(ColumnLimit) + "): " + std::to_string(LeftOut.size()) + " of the " +
                       std::to_string(StudentCount) + " students are not in the file:\n";
    // A long list is cut so that the message stays readable.
    constexpr std::size_t kNamesShown = 40;
    for (std::size_t i = 0; i < LeftOut.size() && i < kNamesShown; ++i) text += (i ? ", " : "") + LeftOut[i];
    if (LeftOut.size() > kNamesShown) text += " and " + std::to_string(LeftOut.size() - kNamesShown) + " more";
    return text + ".";
}
