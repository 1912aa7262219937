// The export formats of the Output page: the choice list, the default file
// names, the save and overwrite questions, and the ten text layouts. Every
// layout is one line per student, in the students' table order, each line
// ended by CR LF; no layout writes a heading.

#include <memory>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/Brand.h"
#include "app/RecordWalk.h"
#include "app/TestWorkData.h"
#include "app/OQ_XLS_Export.h"
#include "app/WorkPrompts.h"
#include "app/uLogFileOq.h"
#include "platform/core/Exception.h"
#include "platform/core/FileUtils.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/data/DB.h"

namespace {

// One row of the export choice list: the caption shown, the default file name used when the test
// has neither name nor ID, and the suffix put after the brand, name and ID otherwise.
struct TExportChoice {
    const char* Caption;
    const char* SuffixAlone;
    const char* SuffixAfter;
};

// Rows follow the order of TExportFormat, so a format's enum value indexes its row directly.
// Format 10 has empty names because DefaultTemplateExportName builds its name from the chosen
// template instead.
const TExportChoice kExportChoices[kExportFormatCount] = {
    {"Export - Generic", "Export.txt", " - Export.txt"},
    {"Export - GradeQuick", "Gradequick.txt", " - Gradequick.txt"},
    {"Export - GradeSpeed", "GradeSpeed.txt", " - GradeSpeed.txt"},
    {"Export - Detailed", "DetailedExport.txt", " - DetailedExport.txt"},
    {"Export - UT SIS 2000+ (Nebo)", "UT_SIS2000Export.txt", " - UT_SIS2000Export.txt"},
    {"Export - Summary Report Data (Tab Delimited)", "SummaryExport.txt", " - SummaryExport.txt"},
    {"Export - Summary w/Groups (Tab Delimited)", "SummaryGroupExport.txt", " - SummaryGroupExport.txt"},
    {"Export - Point (Comma Delimited)", "PointExport.txt", " - PointExport.txt"},
    {"Export - Individual Test Export (Comma Delimited)", "IndividualTestExport.csv", " - IndTestExport.csv"},
    {"Export - CTAPIV-R4SDSS (Comma Delimited)", "CTAPIV-R4SDSS-report.txt", " - CTAPIV-R4SDSS-report.txt"},
    {"Export - CTAPIV-R4SDSS (Excel)", "", ""},
};

// Accepts 0..10 only, so cbExport's -1 ("none chosen") and any out-of-range index fail here.
bool ValidFormat(int index) { return index >= 0 && index < kExportFormatCount; }

// A text file written line by line as 8-bit text, each line ended by CR LF.
// It is written beside the file of that name and replaces it only when
// whole (Close): an export that fails half-way (a full disk) leaves an
// older file as it was and says so in plain words.
class TExportTextFile {
public:
    explicit TExportTextFile(const std::string& fileName) : out_(fileName) {}

    // Lines collect in memory and go to the stream once 64 KiB have built up. This bounds the
    // memory a large class needs, while no bytes reach the target name before Close.
    void Line(const std::string& text) {
        buffer_ += text;
        buffer_ += "\r\n";
        if (buffer_.size() >= kFlushAt) Flush();
    }
    // Flush comes before Commit, so the last partial buffer is part of the file that replaces the
    // old one; committing first would leave those lines out.
    void Close() {
        Flush();
        out_.Commit();
    }

    // Public so a writer holding several files (ExportSummary) can push one file's lines out
    // before starting the next, without committing it.
    void Flush() {
        if (!buffer_.empty()) out_.WriteBuffer(buffer_.data(), static_cast<Integer>(buffer_.size()));
        buffer_.clear();
    }
private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    TReplacingFileStream out_;
    std::string buffer_;
};

// The first character as Utf8Copy counts it, so a label written in another script keeps its whole
// character rather than its first byte.
std::string FirstCharacter(const std::string& text) { return Utf8Copy(text, 1, 1); }

}  // namespace

std::string ExportFormatCaption(int index) { return ValidFormat(index) ? kExportChoices[index].Caption : ""; }
std::string ExportSuffixAlone(int index) { return ValidFormat(index) ? kExportChoices[index].SuffixAlone : ""; }
std::string ExportSuffixAfter(int index) { return ValidFormat(index) ? kExportChoices[index].SuffixAfter : ""; }

// Blank-only name or ID counts as missing after Trim. Brand "B", name "Math", ID "7", format 0: "B
// - Math - 7 - Export.txt". With name only: "B - Math - Export.txt". With neither: "Export.txt",
// with no brand.
std::string TTestWorkData::DefaultExportFileName(int format) const {
    const std::string name = Trim(TestName), id = Trim(TestID);
    const std::string brand = BrandName(CurrentBrand());
    if (name.empty() && id.empty()) return ExportSuffixAlone(format);
    if (!name.empty() && !id.empty()) return brand + " - " + name + " - " + id + ExportSuffixAfter(format);
    return brand + " - " + (name.empty() ? id : name) + ExportSuffixAfter(format);
}

// Template "C:\t\Class.xlsx", brand "B", name "Math", no ID: "C:\t\B - Math - Class.xlsx". With
// neither name nor ID: "C:\t\CTAPIV-Class.xlsx". The suggested file sits in the template's folder.
std::string TTestWorkData::DefaultTemplateExportName(const std::string& templatePath) const {
    const std::string name = Trim(TestName), id = Trim(TestID);
    const std::string brand = BrandName(CurrentBrand());
    const std::string templateName = ExtractFileName(templatePath);
    std::string fileName;
    if (name.empty() && id.empty())
        fileName = "CTAPIV-" + templateName;
    else if (!name.empty() && !id.empty())
        fileName = brand + " - " + name + " - " + id + " - " + templateName;
    else
        fileName = brand + " - " + (name.empty() ? id : name) + " - " + templateName;
    return ExtractFilePath(templatePath) + fileName;
}

void TTestWorkData::SaveLastDir(const std::string& folder) { WriteLastDir(SettingsFilePath(), folder); }

// Order: format check, then the template (format 10 only), save dialog, overwrite question,
// writer, last folder. Cancelling any dialog or declining the overwrite returns before anything is
// written or remembered.
void TTestWorkData::btnExportClick() {
    LogWrite("Output Export to File Clicked");
    const int format = cbExport;
    // Without a format there is nothing to write: say so before any dialog,
    // and leave the last save folder alone.
    if (!ValidFormat(format)) {
        WorkMessage(wmInformation, "Please select an export format before exporting.");
        return;
    }

    std::string templatePath;
    if (format == efCtapivExcel) {
        // Cancelling the template choice ends here, before the save dialog is shown.
        if (!OpenDialog3->Execute()) return;
        templatePath = OpenDialog3->FileName;
        SaveDialog1->FileName = DefaultTemplateExportName(templatePath);
        SaveDialog1->Title = "Save File with Data To...";
    } else {
        SaveDialog1->FileName = DefaultExportFileName(format);
        SaveDialog1->Title = "Save As";
    }
    // The save dialog opens in the remembered last save folder, trimmed of blanks.
    SaveDialog1->InitialDir = Trim(edtFileName);
    if (!SaveDialog1->Execute()) return;
    const std::string fileName = SaveDialog1->FileName;
    if (FileExists(fileName) && !WorkConfirm("File already exists.  Are you sure that you want to overwrite it?"))
        return;

    WorkBusyCursor(true);
    std::string leftOut;
    // The busy cursor must be turned off on every path: after a normal write, after the left-out
    // warning, and before any other failure is passed on.
    try {
        if (format == efCtapivExcel) {
            if (OnExportCtapivExcel)
                OnExportCtapivExcel(fileName, templatePath);
            else
                ExportCtapivExcel(fileName, templatePath);
        } else {
            WriteExport(format, fileName);
        }
    } catch (const ECtapivStudentsLeftOut& e) {
        // The file is written, with fewer students than the class.
        leftOut = e.Message;
    } catch (...) {
        // Any other failure goes up to the caller after the cursor is restored, and the last save
        // folder is then not updated.
        WorkBusyCursor(false);
        throw;
    }
    WorkBusyCursor(false);
    // The warning comes only after the cursor is restored, so the user reads it with a normal
    // pointer.
    if (!leftOut.empty()) WorkMessage(wmWarning, leftOut);

    // Reached after a full write or one with students left out. In both cases the file exists, so
    // its folder becomes the last save directory both here and in the settings file.
    edtFileName = ExtractFilePath(fileName);
    SaveLastDir(edtFileName);
}

// GradeSpeed shares the Generic layout. Format 10 and any unknown index raise, because they have
// no text writer here.
void TTestWorkData::WriteExport(int format, const std::string& fileName) {
    switch (format) {
    case efGeneric:
    case efGradeSpeed: ExportGeneric(fileName); break;
    case efGradeQuick: ExportGradeQuick(fileName); break;
    case efDetailed: ExportDetailed(fileName); break;
    case efUtSis: ExportUtSis(fileName); break;
    case efSummary: ExportSummary(fileName); break;
    case efSummaryGroups: ExportSummaryGroups(fileName); break;
    case efPoints: ExportPoints(fileName); break;
    case efIndividual: ExportIndividual(fileName); break;
    case efCtapivText: ExportCtapivText(fileName); break;
    default: throw Exception("Export format " + std::to_string(format) + " is not a text format.");
    }
}

// With the students' table closed, the callback never runs, and the writers still Close their
// files with no lines.
void TTestWorkData::ForEachStudent(const std::function<void()>& writeStudent) {
    if (!qmtData->Active()) return;
    // Settles a student being edited before the walk moves the record away from it.
    qmtData->CheckBrowseMode();
    // The walk leaves the user's current student, the errors list and the
    // score line as they were: the students passed on the way are not
    // scored on screen, the one returned to is.
    KeepingPosition(qmtData, [&] {
        // Sets exporting_ for the whole walk and clears it in the destructor, so the flag is reset
        // even when a writer throws part-way.
        struct TExporting {
            bool& flag;
            explicit TExporting(bool& f) : flag(f) { flag = true; }
            ~TExporting() { flag = false; }
        } exporting(exporting_);
        // Students come in the table's current order: scanning order on the scan page, or IDNo
        // order once OutputShow has sorted them.
        for (qmtData->First(); !qmtData->Eof(); qmtData->Next()) writeStudent();
    });
}

namespace {

std::string Quote(bool quotes) { return quotes ? "\"" : ""; }

}  // namespace

// One line per student: ID, TAB, earned score with the chosen decimals. The key is read once for
// the whole walk, not per student.
void TTestWorkData::ExportGeneric(const std::string& fileName) {
    // Holding the shared pointer keeps this key snapshot alive for the walk, even if a key-table
    // event clears the kept copy meanwhile.
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    const std::string q = Quote(cbQuotes);
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const std::string id = FormatId(std::to_string(dataIdNo_->AsLargeInt()));
        out.Line(q + id + q + "\t" + q + F(Earned(ReadAnswers(), key, nullptr)) + q);
    });
    out.Close();
}

namespace {
// A fixed-width field of the column layouts: blank-filled on the right to
// its width. A longer value is kept whole rather than cut, so a quoted
// 9-digit ID or a quoted score never loses its last digits.
std::string FixedField(int width, const std::string& text) {
    // Width counts characters as Utf8Length counts them. Width 9 with "1234" gives "1234" plus
    // five blanks; an 11-character quoted ID stays whole, so later columns shift right.
    return Utf8Length(text) >= width ? text : PadRight(' ', width, text);
}
}  // namespace

void TTestWorkData::ExportGradeQuick(const std::string& fileName) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    const std::string q = Quote(cbQuotes);
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const std::string id = FormatId(std::to_string(dataIdNo_->AsLargeInt()));
        // The score follows the 9-wide ID column directly, with no separator.
        out.Line(FixedField(9, q + id + q) + q + F(Earned(ReadAnswers(), key, nullptr)) + q);
    });
    out.Close();
}

void TTestWorkData::ExportDetailed(const std::string& fileName) {
    const std::string q = Quote(cbQuotes);
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        std::string line = q + FormatId(std::to_string(dataIdNo_->AsLargeInt())) + q;
        // Each answer exactly as read, TAB-separated and optionally quoted; this layout needs
        // neither key nor score.
        for (const std::string& answer : ReadAnswers()) line += "\t" + q + answer + q;
        out.Line(line);
    });
    out.Close();
}

void TTestWorkData::ExportUtSis(const std::string& fileName) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    const std::string q = Quote(cbQuotes);
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const std::string id = FormatId(std::to_string(dataIdNo_->AsLargeInt()));
        // ID padded to 10, then 36 blanks, so when the ID fits, the 5-wide score column begins at
        // character 47 of the line.
        out.Line(FixedField(10, q + id + q) + std::string(36, ' ') +
                 FixedField(5, q + F(Earned(ReadAnswers(), key, nullptr)) + q));
    });
    out.Close();
}

// One file per group, in the groups table's order. Group 1 takes the chosen name, and any other
// group N takes stem + "_Grp-N" + extension, e.g. "C:\o\Sum.txt" gives "C:\o\Sum_Grp-3.txt" for
// group 3.
void TTestWorkData::ExportSummary(const std::string& fileName) {
    const TScoreContext context = ReadScoreContext();
    const std::string extension = ExtractFileExt(fileName);
    const std::string stem = ChangeFileExt(fileName, "");
    // Every group's file is written whole before any replaces its older
    // namesake, so a full disk leaves the whole set as it was.
    std::vector<std::unique_ptr<TExportTextFile>> files;
    for (const TGroupSnapshot& group : context.Groups) {
        const std::string groupFile =
            group.GroupNo == 1 ? fileName : stem + "_Grp-" + std::to_string(group.GroupNo) + extension;
        files.push_back(std::make_unique<TExportTextFile>(groupFile));
        TExportTextFile& out = *files.back();
        ForEachStudent([&] {
            const Int64 idNo = dataIdNo_->AsLargeInt();
            const double earned = Earned(ReadAnswers(), context.Key, &group.Questions);
            out.Line(FormatId(std::to_string(idNo)) + "\t" + LookupStudentName(idNo) + "\t" + F(earned) + "\t" +
                     F(P(earned, group.Possible)) + "%");
        });
        // Pushes this group's lines to its file now, so the buffers of all groups are not held in
        // memory together until the commits below.
        out.Flush();
    }
    for (const auto& out : files) out->Close();
    if (qmtGroups->Active() && !qmtGroups->IsEmpty()) qmtGroups->First();
}

std::string TTestWorkData::GroupScoresText(const TScoreContext& context,
                                           const std::vector<std::string>& answers) const {
    std::string text;
    // Starts at index 1: the first group, the overall one, already leads the format 6 line. With
    // three groups, this appends two TAB-separated score and percentage pairs.
    for (std::size_t i = 1; i < context.Groups.size(); ++i) {
        const TGroupSnapshot& group = context.Groups[i];
        const double earned = Earned(answers, context.Key, &group.Questions);
        text += "\t" + F(earned) + "\t" + F(P(earned, group.Possible)) + "%";
    }
    return text;
}

// The current student's further-group scores, read from the table's current record with a fresh
// score context.
std::string TTestWorkData::GroupScoresText() {
    const std::string text = GroupScoresText(ReadScoreContext(), ReadAnswers());
    if (qmtGroups->Active() && !qmtGroups->IsEmpty()) qmtGroups->First();
    return text;
}

void TTestWorkData::ExportSummaryGroups(const std::string& fileName) {
    const TScoreContext context = ReadScoreContext();
    // The leading score is that of the first group, the overall one.
    const TGroupSnapshot first = context.Groups.empty() ? ReadGroup(0, context.Key) : context.Groups.front();
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const Int64 idNo = dataIdNo_->AsLargeInt();
        const std::vector<std::string> answers = ReadAnswers();
        const double earned = Earned(answers, context.Key, &first.Questions);
        out.Line(FormatId(std::to_string(idNo)) + "\t" + LookupStudentName(idNo) + "\t" + F(earned) + "\t" +
                 F(P(earned, first.Possible)) + "%" + GroupScoresText(context, answers));
    });
    out.Close();
    if (qmtGroups->Active() && !qmtGroups->IsEmpty()) qmtGroups->First();
}

// Each question gives one comma field. A match gives the key's point text as written. Any other
// answer except "-" or "?" gives "-" and the penalty text, and "-" or "?" gives "0". Key points
// "2" and penalty "0.5" yield "2", "-0.5" or "0".
void TTestWorkData::ExportPoints(const std::string& fileName) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    const std::string q = Quote(cbQuotes);
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        std::string line = q + FormatId(std::to_string(dataIdNo_->AsLargeInt())) + q;
        const std::vector<std::string> answers = ReadAnswers();
        // Stops at the shorter of the student's answers and the key, so a size mismatch never
        // reads past either.
        for (std::size_t i = 0; i < answers.size() && i < key.Answer.size(); ++i) {
            const std::string& answer = answers[i];
            std::string value;
            if (answer == key.Answer[i])
                value = key.PointText[i];
            else if (answer != "-" && answer != "?")
                value = "-" + key.PenaltyText[i];
            else
                value = "0";
            line += "," + q + value + q;
        }
        out.Line(line);
    });
    out.Close();
}

void TTestWorkData::ExportIndividual(const std::string& fileName) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    // Quotes are always on in this layout, whatever cbQuotes says. The score uses
    // FormatScoreGeneral rather than the chosen decimals.
    const std::string q = "\"";
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const Int64 idNo = dataIdNo_->AsLargeInt();
        const std::vector<std::string> answers = ReadAnswers();
        std::string line = q + FormatId(std::to_string(idNo)) + q + "," + q + LookupStudentName(idNo) + q + "," + q +
                           FormatScoreGeneral(Earned(answers, key, nullptr)) + q;
        for (std::size_t i = 0; i < answers.size() && i < key.Answer.size(); ++i) {
            const std::string& answer = answers[i];
            // A blank or "-" answer becomes a space. A wrong answer is written with the key's
            // answer after it ("BC" for B against key C); a right one is written alone.
            const std::string a = answer.empty() || answer == "-" ? " " : FirstCharacter(answer);
            line += a != key.Answer[i] ? "," + q + a + key.Answer[i] + q : "," + q + a + q;
        }
        out.Line(line);
    });
    out.Close();
}

// Unquoted comma layout. A wrong answer is written as its first character and a right one as an
// empty field. Unlike format 8, "-" is written as is here, not turned into a space.
void TTestWorkData::ExportCtapivText(const std::string& fileName) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    TExportTextFile out(fileName);
    ForEachStudent([&] {
        const Int64 idNo = dataIdNo_->AsLargeInt();
        const std::vector<std::string> answers = ReadAnswers();
        std::string line = FormatId(std::to_string(idNo)) + "," + LookupStudentName(idNo) + "," +
                           FormatScoreGeneral(Earned(answers, key, nullptr));
        for (std::size_t i = 0; i < answers.size() && i < key.Answer.size(); ++i) {
            const std::string& answer = answers[i];
            const std::string a = answer.empty() ? " " : FirstCharacter(answer);
            line += a != key.Answer[i] ? "," + a : ",";
        }
        out.Line(line);
    });
    out.Close();
}
