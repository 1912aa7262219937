#pragma once
// TCTAPIV_Export: fills a copy of a customer's CTAPIV-R4SDSS spreadsheet
// template through the spreadsheet application: per student one column of
// the template's tenth sheet receives the ID and name (row 4) and, in the
// rows of the questions (row n + 9), the answers that differ from the key.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/office/CalcAutomation.h"

class TDataSet;

// The export wrote the workbook but some students had no column left on
// the sheet; the message names them.
class ECtapivStudentsLeftOut : public Exception {
public:
    using Exception::Exception;
};

// The tenth sheet's protection password of the template.
extern const char* const kCtapivSheetPassword;
// The template used when none is named, in the program folder.
extern const char* const kCtapivDefaultTemplate;
// The sheet the students are written to.
constexpr int kCtapivSheet = 10;

class TReplacingFileStream;

class TCTAPIV_Export : public TComponent {
public:
    explicit TCTAPIV_Export(TComponent* owner = nullptr);
    ~TCTAPIV_Export() override;

    std::unique_ptr<TCalcApplication> ExcelApp;
    std::optional<TCalcSheets> WorkbookSheets;
    std::string TemplateFile;
    int StudentCount = 0;
    // The last column the tenth sheet keeps in the workbook's file format,
    // known once the workbook is open.
    int ColumnLimit = 0;
    // Header texts (ID-name) of the students that found no column.
    std::vector<std::string> LeftOut;

    // Copies the template to a new file beside targetFile (and to a working
    // copy the application fills), opens the copy hidden and unprotects its
    // tenth sheet. Without the spreadsheet
    // application it raises EOleError and writes nothing; a copy that
    // cannot be written raises EFileWriteError and leaves an older
    // targetFile as it was.
    void OpenWorkbook(const std::string& targetFile);
    // Writes the next student's column from the students' table `data`
    // positioned on the student and the answer-key table `key`. A student
    // past the sheet's last column is not written but listed in LeftOut.
    void WriteStudentColumn(const std::string& id, const std::string& name, TDataSet* data, TDataSet* key, int n);
    // Writes the columns still held, protects the tenth sheet again, saves,
    // ends the application and only then puts the filled copy in
    // targetFile's place.
    void CloseWorkbook();
    // The message naming the students left out (empty when none was).
    std::string LeftOutMessage() const;

private:
    // The students' cells not yet written: the columns go to the
    // application together, a batch at a time, since every call across the
    // bridge costs more than the cells it carries.
    std::vector<TCalcSheet::TCellText> pending_;
    void WritePending();
    // The filled copy until it replaces the target; dropped unsaved when the
    // export fails. The application works on its own copy in a private
    // folder, removed when the export ends either way.
    std::unique_ptr<TReplacingFileStream> output_;
    std::string workingFolder_, workingCopy_;
    void RemoveWorkingCopy();
};
