// The analysis report dialog: statistics, answer popularity, the score
// chart and their text exports.

#include "app/fmAReport.h"

#include <cmath>

#include "app/RecordWalk.h"
#include "app/ScoreChart.h"
#include "app/ScoringRules.h"
#include "app/WorkReports.h"
#include "platform/core/FileUtils.h"
#include "platform/core/MathUtils.h"
#include "platform/core/Program.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/gui/PlaceControl.h"
#include "platform/gui/Prompts.h"
#include "report/BaseReport.h"
#include "report/RenderHTML.h"
#include "report/RenderPDF.h"

namespace {

// Number of answer choices per question; each popularity row keeps six choice counters plus one
// slot for blank and one for ambiguous marks, eight counts in all.
constexpr int kChoices = 6;
// Number of questions per printed row in the point and penalty value grids; a new block with a
// heading row of question numbers starts at questions 1, 21, 41 and so on.
constexpr int kValuesPerBlock = 20;
constexpr double kReportTabMargin = 5;  // hundredths of an inch
// Shade used for the boxed heading cells of the printed grids; data cells use shade 0.
constexpr Byte kShade = 10;
// Field names of the choice counters in choice order, so choice k (1 to 6) is counted in
// kCounterNames[k - 1].
const char* const kCounterNames[kChoices] = {"npA", "npB", "npC", "npD", "npE", "npF"};
// Items are added unbiased first, so rgSD index 0 means N-1 and index 1 means N, which
// PrintStatistics tests with ItemIndex() == 1.
const char* const kBiasedText = "Biased (N)";
const char* const kUnbiasedText = "Un-Biased (N-1)";

// Creates a field, names it and attaches it to the table; the table owns the field only once
// SetDataSet succeeds.
template <class TFieldClass>
TFieldClass* AddReportField(TDataSet* table, const std::string& fieldName, int size = 0) {
    // No owner: the table frees its fields.
    auto* field = new TFieldClass(nullptr);
    // Until the field is attached nothing else would free it, so any failure deletes it here and
    // rethrows the same exception.
    try {
        field->SetFieldName(fieldName);
        // Only a positive size is applied; the one-character answer string field is the only
        // caller that passes a size.
        if (size > 0) field->SetSize(size);
        field->SetDataSet(table);
    } catch (...) {
        delete field;
        throw;
    }
    return field;
}

// The owner component frees the table with the form.
TqmtMemTable* NewReportTable(TComponent* owner, const std::string& name) {
    auto* table = new TqmtMemTable(owner);
    table->SetName(name);
    return table;
}

// A number text as a number; `otherwise` when it is not one.
double NumberOr(const std::string& text, double otherwise) {
    double value = 0;
    // Surrounding spaces are trimmed before parsing, so " 2 " reads as 2; any text that does not
    // parse gives `otherwise`.
    return TryStrToFloat(Trim(text), value) ? value : otherwise;
}

}  // namespace

// The whole dialog is built in code: three in-memory tables for the analysis, the section and
// export controls, the chart, the report system and its two renderers, then the event handlers.
TfrmAReport::TfrmAReport(TComponent* owner) : TForm(owner) {
    SetName("frmAReport");
    SetCaption("Analysis Report");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(760);
    SetClientHeight(484);

    // One row per student: questions correct and points earned, each also as a percent.
    qmtSD = NewReportTable(this, "qmtSD");
    AddReportField<TIntegerField>(qmtSD, "QCorrect");
    AddReportField<TFloatField>(qmtSD, "PQCorrect");
    AddReportField<TFloatField>(qmtSD, "TPoints");
    AddReportField<TFloatField>(qmtSD, "PTPoints");
    // One row per distinct score with the number of students who earned it; the index on gScore
    // orders the histogram by score.
    qmtGraph = NewReportTable(this, "qmtGraph");
    AddReportField<TFloatField>(qmtGraph, "gScore");
    AddReportField<TIntegerField>(qmtGraph, "gQty");
    qmtGraph->DefineIndex("qmtiScore", "gScore", 0);
    qmtGraph->SetIndexName("qmtiScore");
    // One row per question: the key answer and how often each choice, blank and ambiguous mark was
    // given.
    qmtPopNum = NewReportTable(this, "qmtPopNum");
    AddReportField<TIntegerField>(qmtPopNum, "npQuestion");
    AddReportField<TIntegerField>(qmtPopNum, "npCorrect");
    AddReportField<TStringField>(qmtPopNum, "npAnswer", 1);
    // The six counters are added in kCounterNames order; CounterFor and the exports find them by
    // those same names.
    for (const char* name : kCounterNames) AddReportField<TIntegerField>(qmtPopNum, name);
    AddReportField<TIntegerField>(qmtPopNum, "npBlank");
    AddReportField<TIntegerField>(qmtPopNum, "npAmbiguous");
    qmtPopNum->DefineIndex("qmtiQ", "npQuestion", 0);
    qmtPopNum->SetIndexName("qmtiQ");

    gbSections = PlaceControl<TGroupBox>(this, this, "gbSections", 8, 8, 330, 196,
                                         " Report Sections - Select Sections to Print ");
    cbValues = PlaceControl<TCheckBox>(this, gbSections, "cbValues", 12, 20, 270, 17, "Question Point &Values");
    cbNumbers =
        PlaceControl<TCheckBox>(this, gbSections, "cbNumbers", 12, 42, 270, 17, "Question Answer Popularity &Numbers");
    cbPercent =
        PlaceControl<TCheckBox>(this, gbSections, "cbPercent", 12, 64, 270, 17, "Question Answer Popularity P&ercent");
    cbStatistics = PlaceControl<TCheckBox>(this, gbSections, "cbStatistics", 12, 86, 270, 17, "&Statistics");
    cbGraph = PlaceControl<TCheckBox>(this, gbSections, "cbGraph", 12, 108, 270, 17, "Student Score &Graph");
    // Every report section starts selected.
    for (TCheckBox* box : {cbValues, cbNumbers, cbPercent, cbStatistics, cbGraph}) box->SetChecked(true);
    rgSD = PlaceControl<TRadioGroup>(this, gbSections, "rgSD", 12, 132, 306, 56, " Standard Deviation Calculation ");
    rgSD->Items()->Add(kUnbiasedText);
    rgSD->Items()->Add(kBiasedText);
    rgSD->ItemsChanged();
    // The unbiased (N-1) method is the default.
    rgSD->SetItemIndex(0);

    gbExport = PlaceControl<TGroupBox>(this, this, "gbExport", 346, 8, 406, 196, " Export Data ");
    cbExport = PlaceControl<TCheckBox>(this, gbExport, "cbExport", 12, 20, 386, 17,
                                       "Export data for selected report sections. (Except Statistics)");
    lblExport = PlaceControl<TLabel>(this, gbExport, "lblExport", 12, 44, 200, 16, "Export Base File Name");
    edtExport = PlaceControl<TEdit>(this, gbExport, "edtExport", 12, 62, 300, 21);
    btnExport = PlaceControl<TButton>(this, gbExport, "btnExport", 318, 60, 76, 25, "Browse");
    lblExportNote = PlaceControl<TLabel>(
        this, gbExport, "lblExportNote", 12, 94, 386, 90,
        "Export files will be named with the base file name appended with a descriptive name for each  "
        "selected section.  Export is generated upon printing or viewing the report.");
    lblExportNote->SetWordWrap(true);
    sdExport = new TSaveDialog(this);
    sdExport->SetName("sdExport");
    sdExport->Filter = "Text Files|*.txt";

    btnPrint = PlaceControl<TButton>(this, this, "btnPrint", 8, 444, 120, 28, "&Output Options");
    btnPrint->SetDefault(true);
    btnClose = PlaceControl<TButton>(this, this, "btnClose", 140, 444, 120, 28, "Close");
    btnClose->SetCancel(true);
    // Close ends the modal dialog with mrCancel without printing.
    btnClose->SetModalResult(mrCancel);

    dbcScores = PlaceControl<TScoreChart>(this, this, "dbcScores", 8, 212, 744, 224);
    dbcScores->SetTitle("Student Score Distribution");
    dbcScores->SetFoot("Points Earned");

    rsAnalysis = new TVzSystem(this);
    rsAnalysis->SetName("rsAnalysis");
    rsAnalysis->TitleSetup = "Output Options";
    rsAnalysis->TitleStatus = "Report Status";
    rsAnalysis->TitlePreview = "Report Preview";
    rsAnalysis->SystemFiler.StatusFormat = "Generating page %p";
    rsAnalysis->SystemPrinter.StatusFormat = "Printing page %p";
    rsAnalysis->SystemPrinter.Title = "ReportPrinter Report";
    rsAnalysis->SystemPrinter.MarginBottom = 0.25;
    rsAnalysis->SystemPrinter.UnitsFactor = 1;
    rsAnalysis->SystemPreview.SetZoomFactor(100);
    // The report system calls this handler for the report run started in btnPrintClick; it
    // produces every page.
    rsAnalysis->OnPrint = [this](TObject* sender) { rsAnalysisPrint(sender); };

    VPRenderPDF1 = new TVzRenderPDF(this);
    VPRenderPDF1->SetDisplayName("Adobe Acrobat (PDF)");
    VPRenderPDF1->FileExtension = "*.pdf";
    VPRenderPDF1->EmbedFonts = false;
    VPRenderPDF1->FontEncoding = feWinAnsiEncoding;
    VPRenderPDF1->ImageQuality = 90;
    VPRenderPDF1->MetafileDPI = 300;
    VPRenderPDF1->BufferDocument = true;
    VPRenderPDF1->DocInfo.Creator = "Scorvane";
    VPRenderPDF1->DocInfo.Producer = "Scorvane Reports";
    VPRenderHTML1 = new TVzRenderHTML(this);
    VPRenderHTML1->SetDisplayName("Web Page (HTML)");
    VPRenderHTML1->FileExtension = "*.html;*.htm";

    OnShow = [this](TObject*) { FormShow(); };
    btnPrint->OnClick = [this](TObject*) { btnPrintClick(); };
    btnExport->OnClick = [this](TObject*) { btnExportClick(); };
    cbExport->OnClick = [this](TObject*) { cbExportClick(); };
    cbStatistics->OnClick = [this](TObject*) { cbStatisticsClick(); };
    // Run once so the export edit and Browse button start enabled or greyed to match cbExport's
    // initial state.
    cbExportClick();
    DoCreate();
}

TfrmAReport::~TfrmAReport() = default;

// ------------------------------------------------------------- helpers

// The analysis rounds and divides by the scores' own rules.
int TfrmAReport::D() const { return ScoreDecimals(Decimals); }

// Rounds to D() decimals; the averages are rounded this way before they are printed or used as the
// mean in the deviations.
double TfrmAReport::RoundTo(double value) const { return RoundHalfEven(value, D()); }

// Unlike RoundTo and Num, this passes the raw Decimals setting rather than D().
double TfrmAReport::Percent(double part, double whole) const { return Percentage(part, whole, Decimals); }

// Formats with the caller's number format at ten significant digits and D() decimals; every
// printed average, deviation and percent goes through here.
std::string TfrmAReport::Num(double value) const { return FloatToStrF(value, NumberFormat, 10, D()); }

// Reads key field prefix+n from MasterTable, such as "Q3" for the key answer, "P3" for points or
// "S3" for the penalty; gives empty text when there is no master table or no such field.
std::string TfrmAReport::KeyText(const char* prefix, int n) const {
    TField* field = MasterTable ? MasterTable->FindField(prefix + std::to_string(n)) : nullptr;
    return field ? field->AsString() : std::string();
}

// Reads the mark for question n from DataTable's current record, so the result depends on which
// student the walk is positioned on.
std::string TfrmAReport::AnswerText(int n) const {
    TField* field = DataTable->FindField("Q" + std::to_string(n));
    return field ? field->AsString() : std::string();
}

// For example, a blank or non-numeric "P5" gives `otherwise`; callers pass 1 for points and 0 for
// penalties.
double TfrmAReport::KeyNumber(const char* prefix, int n, double otherwise) const {
    return NumberOr(KeyText(prefix, n), otherwise);
}

// A mark is read by its own question's label set: where the odd and even
// sets share a letter ("ABCDEF" and "FGHJKL"), an "F" on an odd question is
// its sixth choice, never the even set's first.
int TfrmAReport::ChoiceOf(const std::string& answer, int question) const {
    // Only a one-character mark can select a choice; empty or multi-character marks give 0.
    if (answer.size() != 1) return 0;
    // Questions 1, 3, 5 and so on use OddLabels; even-numbered questions use EvenLabels.
    const std::string& labels = question % 2 ? OddLabels : EvenLabels;
    for (int k = 1; k <= kChoices; ++k) {
        const std::size_t i = std::size_t(k - 1);
        // The size check protects against label sets shorter than six before FormShow fills them
        // in; the first matching position wins, so 'C' in "ABCDEF" gives 3.
        if (i < labels.size() && labels[i] == answer[0]) return k;
    }
    return 0;
}

TField* TfrmAReport::CounterFor(const std::string& answer, int question) const {
    // "-" and "?" are tested before the label sets, so they always map to the blank and ambiguous
    // counters, even if a label set contains them.
    if (answer == "-") return qmtPopNum->FieldByName("npBlank");
    if (answer == "?") return qmtPopNum->FieldByName("npAmbiguous");
    const int k = ChoiceOf(answer, question);
    return k > 0 ? qmtPopNum->FieldByName(kCounterNames[k - 1]) : nullptr;
}

// --------------------------------------------------------- calculation

double TfrmAReport::StudentScore() const {
    double score = 0;
    for (int n = 1; n <= QtyQuestions; ++n) {
        const std::string answer = AnswerText(n);
        // An answer earns the question's points only when its text equals the key exactly; a wrong
        // answer that is not "-" or "?" loses the penalty. With P=2 and S=0.5, answers right,
        // wrong and "-" give 2 - 0.5 = 1.5.
        if (answer == KeyText("Q", n))
            score += KeyNumber("P", n, 1);
        else if (answer != "-" && answer != "?")
            score -= KeyNumber("S", n, 0);
    }
    return score;
}

int TfrmAReport::StudentCorrectCount() const {
    int count = 0;
    for (int n = 1; n <= QtyQuestions; ++n)
        if (AnswerText(n) == KeyText("Q", n)) ++count;
    return count;
}

void TfrmAReport::WalkStudents(const std::function<void()>& visit) const {
    // The wizard's grids stay still and keep their current student.
    ForEachRecord(DataTable, [&] {
        visit();
        // Returning true keeps the walk going, so every record is visited.
        return true;
    });
}

// Expects qmtSD and qmtGraph to be empty, as FormShow leaves them; a second call would add every
// student again.
void TfrmAReport::BuildStudentStatistics() {
    WalkStudents([this] {
        const double score = StudentScore();
        const int correct = StudentCorrectCount();
        // Each student's percents are taken against TotalPoints and QtyQuestions as set before
        // show.
        qmtSD->Append();
        qmtSD->FieldByName("TPoints")->SetAsFloat(score);
        qmtSD->FieldByName("PTPoints")->SetAsFloat(Percent(score, TotalPoints));
        qmtSD->FieldByName("QCorrect")->SetAsInteger(correct);
        qmtSD->FieldByName("PQCorrect")->SetAsFloat(Percent(correct, QtyQuestions));
        qmtSD->Post();
        // The histogram is keyed by the exact score: scores 8, 8 and 9.5 give rows (8, 2) and
        // (9.5, 1).
        if (qmtGraph->Locate("gScore", Variant(score), 0)) {
            qmtGraph->Edit();
            qmtGraph->FieldByName("gQty")->SetAsInteger(qmtGraph->FieldByName("gQty")->AsInteger() + 1);
        } else {
            qmtGraph->Append();
            qmtGraph->FieldByName("gScore")->SetAsFloat(score);
            qmtGraph->FieldByName("gQty")->SetAsInteger(1);
        }
        // One Post completes either the edit of an existing score row or the append of a new one.
        qmtGraph->Post();
    });
}

void TfrmAReport::BuildAnswerPopularity() {
    // Emptied first, so each build starts from a single fresh row per question.
    qmtPopNum->EmptyTable();
    for (int n = 1; n <= QtyQuestions; ++n) {
        // Every counter is written as 0 so that a question nobody answered still prints zeros.
        qmtPopNum->Append();
        qmtPopNum->FieldByName("npQuestion")->SetAsInteger(n);
        qmtPopNum->FieldByName("npCorrect")->SetAsInteger(0);
        qmtPopNum->FieldByName("npAnswer")->SetAsString(KeyText("Q", n));
        for (const char* name : kCounterNames) qmtPopNum->FieldByName(name)->SetAsInteger(0);
        qmtPopNum->FieldByName("npBlank")->SetAsInteger(0);
        qmtPopNum->FieldByName("npAmbiguous")->SetAsInteger(0);
        qmtPopNum->Post();
    }
    // Counted per question over all students, then stored once per row.
    std::vector<std::vector<int>> counts(std::size_t(std::max(QtyQuestions, 0)), std::vector<int>(kChoices + 2, 0));
    WalkStudents([&] {
        for (int n = 1; n <= QtyQuestions; ++n) {
            const std::string answer = AnswerText(n);
            // Empty marks and letters outside the question's label set fall through and are
            // counted nowhere.
            if (answer.empty()) continue;
            std::vector<int>& row = counts[std::size_t(n - 1)];
            if (answer == "?")
                ++row[kChoices + 1];
            else if (answer == "-")
                ++row[kChoices];
            else if (const int k = ChoiceOf(answer, n); k > 0)
                ++row[std::size_t(k - 1)];
        }
    });
    // Relies on the qmtiQ index returning the rows as questions 1, 2, 3 and so on, so the nth row
    // takes counts[n - 1].
    int n = 1;
    for (qmtPopNum->First(); !qmtPopNum->Eof(); qmtPopNum->Next(), ++n) {
        const std::vector<int>& row = counts[std::size_t(n - 1)];
        qmtPopNum->Edit();
        for (int k = 0; k < kChoices; ++k) qmtPopNum->FieldByName(kCounterNames[k])->SetAsInteger(row[std::size_t(k)]);
        qmtPopNum->FieldByName("npBlank")->SetAsInteger(row[kChoices]);
        qmtPopNum->FieldByName("npAmbiguous")->SetAsInteger(row[kChoices + 1]);
        qmtPopNum->Post();
    }
    // Lets one report run build the table only once for all the sections that need it; FormShow
    // clears the flag.
    popularityBuilt_ = true;
}

std::string TfrmAReport::ChoiceHeading(int k) const {
    // FormShow pads both label sets to six letters, so the letter fallback below is only reached
    // if this is called before show.
    if (OddLabels.size() == std::size_t(kChoices) && EvenLabels.size() == std::size_t(kChoices)) {
        const char odd = OddLabels[std::size_t(k - 1)], even = EvenLabels[std::size_t(k - 1)];
        // Shows one letter where both sets agree and both otherwise: with "ABCDEF" and "FGHJKL",
        // choice 1 is headed "A/F".
        return odd == even ? std::string(1, odd) : std::string(1, odd) + "/" + std::string(1, even);
    }
    return std::string(1, char('A' + k - 1));
}

double TfrmAReport::AverageCorrect() const {
    const int students = qmtSD->RecordCount();
    // With no students the average is 0 rather than a division by zero.
    if (students == 0) return 0;
    long total = 0;
    for (qmtSD->First(); !qmtSD->Eof(); qmtSD->Next()) total += qmtSD->FieldByName("QCorrect")->AsInteger();
    // For example, 7, 8 and 8 correct give 23 / 3 = 7.67, which is 7.7 at one decimal.
    return RoundTo(double(total) / students);
}

// Averages from the histogram, weighting each score by its count: (8, 2) and (9.5, 1) give (16 +
// 9.5) / 3 = 8.5.
double TfrmAReport::AverageScore() const {
    double sum = 0;
    long qty = 0;
    for (qmtGraph->First(); !qmtGraph->Eof(); qmtGraph->Next()) {
        const int q = qmtGraph->FieldByName("gQty")->AsInteger();
        sum += q * qmtGraph->FieldByName("gScore")->AsFloat();
        qty += q;
    }
    return qty == 0 ? 0 : RoundTo(sum / double(qty));
}

bool TfrmAReport::HasPenalties() const {
    for (int n = 1; n <= QtyQuestions; ++n)
        if (KeyNumber("S", n, 0) != 0) return true;
    return false;
}

TAnalysisDeviations TfrmAReport::StandardDeviations(bool biased) const {
    // Deviations are measured from the rounded averages, and the percent means are the percents of
    // those averages, matching what PrintStatistics shows.
    const double c = AverageCorrect(), a = AverageScore();
    const double pc = Percent(c, QtyQuestions), pa = Percent(a, TotalPoints);
    TAnalysisDeviations sums;
    const int n = qmtSD->RecordCount();
    for (qmtSD->First(); !qmtSD->Eof(); qmtSD->Next()) {
        auto sq = [](double x) { return x * x; };
        sums.Correct += sq(qmtSD->FieldByName("QCorrect")->AsInteger() - c);
        sums.PercentCorrect += sq(qmtSD->FieldByName("PQCorrect")->AsFloat() - pc);
        sums.Score += sq(qmtSD->FieldByName("TPoints")->AsFloat() - a);
        sums.PercentScore += sq(qmtSD->FieldByName("PTPoints")->AsFloat() - pa);
    }
    // For scores 8, 8 and 9.5 around 8.5 the squares sum to 1.5: N-1 gives sqrt(0.75) = 0.866 and
    // N gives sqrt(0.5) = 0.707.
    const int divisor = biased ? n : n - 1;
    // No students, or one student with the N-1 method: nothing to spread.
    if (divisor <= 0) return {};
    TAnalysisDeviations result;
    result.Correct = std::sqrt(sums.Correct / divisor);
    result.PercentCorrect = std::sqrt(sums.PercentCorrect / divisor);
    result.Score = std::sqrt(sums.Score / divisor);
    result.PercentScore = std::sqrt(sums.PercentScore / divisor);
    return result;
}

// Copies the histogram rows in the table's current order, which is its index order on gScore.
std::vector<TScoreCount> TfrmAReport::ScoreDistribution() const {
    std::vector<TScoreCount> rows;
    for (qmtGraph->First(); !qmtGraph->Eof(); qmtGraph->Next())
        rows.push_back({qmtGraph->FieldByName("gScore")->AsFloat(), qmtGraph->FieldByName("gQty")->AsInteger()});
    return rows;
}

// ------------------------------------------------------------ handlers

void TfrmAReport::FormShow() {
    // The hourglass cursor is put back both on success and before an exception is passed on.
    TCursor saved = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    try {
        // A label set that is not exactly six letters is replaced, so later lookups and headings
        // always see six choices.
        if (OddLabels.size() != std::size_t(kChoices)) OddLabels = "ABCDEF";
        if (EvenLabels.size() != std::size_t(kChoices)) EvenLabels = "ABCDEF";
        // The student and histogram tables are emptied on every show so that showing the dialog
        // again does not add the students twice.
        for (TqmtMemTable* table : {qmtGraph, qmtSD}) {
            if (!table->Active()) table->Open();
            table->EmptyTable();
        }
        // The popularity table is only opened here; BuildAnswerPopularity empties and fills it,
        // and clearing the flag makes the next report run rebuild it.
        if (!qmtPopNum->Active()) qmtPopNum->Open();
        popularityBuilt_ = false;
        // The chart's horizontal axis runs up to the test's total points.
        dbcScores->SetBottomMaximum(TotalPoints);
        BuildStudentStatistics();
        std::vector<std::pair<double, int>> bars;
        for (const TScoreCount& row : ScoreDistribution()) bars.emplace_back(row.Score, row.Qty);
        dbcScores->SetBars(bars);
        const std::string folder = IncludeTrailingPathDelimiter(ProgramFolder());
        // Output files of the report system default to "TestName - TestID" in the program folder.
        rsAnalysis->SystemFiler.FileName = folder + TestName + " - " + TestID;
        sdExport->FileName = TestName + " - " + TestID + " - Analysis";
        sdExport->InitialDir = folder;
        // The export base is shown as a full path without an extension; each section adds its own
        // suffix.
        edtExport->SetText(folder + sdExport->FileName);
    } catch (...) {
        Screen->SetCursor(saved);
        throw;
    }
    Screen->SetCursor(saved);
}

void TfrmAReport::cbExportClick() {
    const bool on = cbExport->Checked();
    edtExport->SetEnabled(on);
    // The edit is also greyed in colour, not only disabled, while export is off.
    edtExport->SetColor(on ? clWindow : clBtnFace);
    btnExport->SetEnabled(on);
}

void TfrmAReport::cbStatisticsClick() { rgSD->SetEnabled(cbStatistics->Checked()); }

void TfrmAReport::btnExportClick() {
    // The extension is dropped because each export appends a suffix such as "_PopNumbers.txt" to
    // this base.
    if (sdExport->Execute()) edtExport->SetText(ChangeFileExt(sdExport->FileName, ""));
}

void TfrmAReport::btnPrintClick() {
    if (cbExport->Checked()) {
        const std::string base = edtExport->Text();
        const std::string folder = ExtractFilePath(base);
        // Only checked when exporting: the base must contain an existing folder and a non-empty
        // file name, or no report is run.
        if (folder.empty() || !DirectoryExists(folder) || ExtractFileName(base).empty()) {
            MessageDlg("A valid directory and file name must be specified before a file can be exported.",
                       mtInformation, {mbOK});
            // Focus is moved only when the edit can take it.
            if (edtExport->CanFocus()) edtExport->SetFocus();
            return;
        }
    }
    rsAnalysis->RunReport();
}

// ------------------------------------------------------------ printing

void TfrmAReport::NewPageWithHeader(TBaseReport* report) {
    report->NewPage();
    PrintPageHeader(report);
}

void TfrmAReport::PrintPageHeader(TBaseReport* report) {
    report->SetMarginTop(0.25);
    report->SetFont("Arial", 18);
    report->Home();
    // The title is centred on the page width at the 0.25-inch top margin.
    report->PrintCenter("Test Analysis Report", report->GetPageWidth() / 2);
    report->CRLF();
    report->CRLF();
    report->SetFont("Arial", 14);
    report->AdjustLine();
    report->CRLF();
    // The student count shows 0 when there is no open data table.
    const int students = DataTable && DataTable->Active() ? DataTable->RecordCount() : 0;
    const std::string rows[4][4] = {
        {"Test Name: ", TestName, "Test Date: ", DateToStr(TestDate)},
        {"Questions: ", std::to_string(QtyQuestions), "Page: ", std::to_string(report->CurrentPage())},
        {"Ttl Points: ", Num(TotalPoints), "Form No: ", FormNo},
        {"Students: ", std::to_string(students), "Test ID: ", TestID},
    };
    // Each row prints a label right-aligned at 2.2 and its value left-aligned at 2.25, then a
    // second pair at 6.75 and 6.8 inches.
    for (const auto& row : rows) {
        report->PrintRight(row[0], 2.2);
        report->PrintLeft(row[1], 2.25);
        report->PrintRight(row[2], 6.75);
        report->PrintLeft(row[3], 6.8);
        report->CRLF();
    }
    report->Rectangle(0.25, 2.15, 8.25, 2.2);
    // The logo is drawn only when it has a width; a configured image file is loaded again for
    // every page header.
    if (LogoImage && LogoImage->Width() > 0) report->PrintBitmapRect(0.5, 0.25, 2.0, 1.0, LogoImage);
    if (!Trim(ImageFile).empty()) {
        TBitmap image;
        if (LoadReportImage(ImageFile, image)) report->PrintBitmapRect(6.5, 0.25, 8.0, 1.0, &image);
    }
    // Raising the top margin to 2.2 makes the next Home start the body below the header's rule.
    report->SetMarginTop(2.2);
    report->Home();
    report->SetFont("Arial", 10);
    report->AdjustLine();
}

void TfrmAReport::PrintValueBlocks(TBaseReport* report, const std::string& title, const char* prefix) {
    report->CRLF();
    report->PrintLeft(title, 0.25);
    for (int i = 1; i <= QtyQuestions; ++i) {
        // Each block starts with a shaded row of question numbers: with 45 questions, blocks start
        // at 1, 21 and 41, and the last heading row shows only 41 to 45.
        if (i % kValuesPerBlock == 1) {
            report->CRLF();
            report->CRLF();
            report->ClearTabs();
            for (int t = 0; t < kValuesPerBlock; ++t)
                report->SetTab(t == 0 ? 0.5 : -1, pjCenter, 0.375, kReportTabMargin, BOXLINEALL, kShade);
            for (int q = i; q <= std::min(QtyQuestions, i + kValuesPerBlock - 1); ++q) report->PrintTab(std::to_string(q));
            report->CRLF();
            report->ClearTabs();
            for (int t = 0; t < kValuesPerBlock; ++t)
                report->SetTab(t == 0 ? 0.5 : -1, pjLeft, 0.375, kReportTabMargin, BOXLINEALL, 0);
        }
        report->PrintTab(KeyText(prefix, i));
    }
    report->CRLF();
    report->CRLF();
}

void TfrmAReport::PrintPointValues(TBaseReport* report) {
    // Starts a new page when less room is left than the value blocks are expected to take.
    if (report->YPos() > 3.5) NewPageWithHeader(report);
    PrintValueBlocks(report, "Question Point Values", "P");
}

void TfrmAReport::PrintPenaltyValues(TBaseReport* report) {
    // Allows half an inch per block plus half an inch for the title: 45 questions need 2.25 * 0.5
    // + 0.5 = 1.625 inches.
    const double needed = (double(QtyQuestions) / kValuesPerBlock) * 0.5 + 0.5;
    if (needed > report->GetPageHeight() - report->YPos() - report->MarginBottom()) NewPageWithHeader(report);
    PrintValueBlocks(report, "Question Penalty Values", "S");
}

void TfrmAReport::PrintPopularityHeading(TBaseReport* report, const std::string& title) {
    report->PrintLeft(title, 0.25);
    report->CRLF();
    // Eleven columns: Question, Correct, Answer, the six choices, "-" and "?", matching the eleven
    // PrintTab calls of each row.
    auto setTabs = [&](Byte shade) {
        report->ClearTabs();
        report->SetTab(0.5, pjCenter, 0.75, kReportTabMargin, BOXLINEALL, shade);
        for (int t = 0; t < 10; ++t) report->SetTab(-1, pjCenter, 0.625, kReportTabMargin, BOXLINEALL, shade);
    };
    setTabs(kShade);
    report->SetFont("Arial", 10);
    report->AdjustLine();
    report->PrintTab("Question");
    report->PrintTab("Correct");
    report->PrintTab("Answer");
    for (int k = 1; k <= kChoices; ++k) report->PrintTab(ChoiceHeading(k));
    report->PrintTab("-");
    report->PrintTab("?");
    report->CRLF();
    // The data rows reuse the same columns without shading.
    setTabs(0);
}

void TfrmAReport::PrintPopularity(TBaseReport* report, const std::string& title, bool percent) {
    // A section that would start below 8.75 inches starts on a new page.
    if (report->YPos() > 8.75) NewPageWithHeader(report);
    report->CRLF();
    PrintPopularityHeading(report, title);
    const double students = qmtSD->RecordCount();
    // Percents are taken against the number of students in qmtSD.
    auto text = [&](int count) { return percent ? Num(Percent(count, students)) + "%" : std::to_string(count); };
    for (qmtPopNum->First(); !qmtPopNum->Eof(); qmtPopNum->Next()) {
        // When the page is full, a new page repeats both the page header and this table's heading.
        if (report->LinesLeft() == 0) {
            NewPageWithHeader(report);
            report->CRLF();
            PrintPopularityHeading(report, title);
        }
        const std::string keyAnswer = qmtPopNum->FieldByName("npAnswer")->AsString();
        // The Correct column is the count of the key's own counter: key "C" on an odd question
        // with "ABCDEF" reads npC, and key "-" reads npBlank.
        TField* correctField = CounterFor(keyAnswer, qmtPopNum->FieldByName("npQuestion")->AsInteger());
        const int correct = correctField ? correctField->AsInteger() : 0;
        report->PrintTab(qmtPopNum->FieldByName("npQuestion")->AsString());
        report->PrintTab(text(correct));
        report->PrintTab(keyAnswer);
        std::vector<TField*> counters;
        for (const char* name : kCounterNames) counters.push_back(qmtPopNum->FieldByName(name));
        counters.push_back(qmtPopNum->FieldByName("npBlank"));
        counters.push_back(qmtPopNum->FieldByName("npAmbiguous"));
        for (TField* counter : counters) {
            // The counter of the key answer is printed bold; a key that selects no counter shows 0
            // correct and no bold cell.
            const bool key = counter == correctField;
            if (key) report->SetBold(true);
            report->PrintTab(text(counter->AsInteger()));
            if (key) report->SetBold(false);
        }
        report->CRLF();
    }
}

void TfrmAReport::PrintPopularityNumbers(TBaseReport* report) {
    PrintPopularity(report, "Question Answer Popularity Numbers", false);
}

void TfrmAReport::PrintPopularityPercent(TBaseReport* report) {
    PrintPopularity(report, "Question Answer Popularity Percent", true);
}

void TfrmAReport::PrintStatistics(TBaseReport* report) {
    if (report->YPos() > 8.75) NewPageWithHeader(report);
    const double c = AverageCorrect(), a = AverageScore();
    const double pc = Percent(c, QtyQuestions), pa = Percent(a, TotalPoints);
    report->CRLF();
    report->PrintLeft("Statistics", 0.25);
    report->CRLF();
    report->CRLF();
    auto line = [&](const std::string& label, const std::string& value) {
        report->PrintRight(label, 2.2);
        report->PrintLeft(value, 2.25);
    };
    const std::pair<const char*, double> averages[] = {{"Average Number Correct: ", c},
                                                        {"Average Percent Correct: ", pc},
                                                        {"Average Score: ", a},
                                                        {"Average Percent Score: ", pa}};
    for (const auto& [label, value] : averages) {
        line(label, Num(value));
        report->CRLF();
    }
    // Index 1 is the biased (N) item, by the order the items were added.
    const bool biased = rgSD->ItemIndex() == 1;
    const TAnalysisDeviations sd = StandardDeviations(biased);
    report->CRLF();
    report->PrintLeft(biased ? "Standard Deviation Calculated with Biased (N) Method"
                             : "Standard Deviation Calculated with Un-Biased (N-1) Method",
                      2.25);
    const std::pair<const char*, double> deviations[] = {{"Total Correct Std Dev: ", sd.Correct},
                                                          {"Percent Correct Std Dev: ", sd.PercentCorrect},
                                                          {"Score Std Dev: ", sd.Score},
                                                          {"Score Percent Std Dev: ", sd.PercentScore}};
    for (const auto& [label, value] : deviations) {
        report->CRLF();
        line(label, Num(value));
    }
    report->CRLF();
}

void TfrmAReport::PrintScoreChart(TBaseReport* report) {
    // The chart needs 2.5 inches, so it starts a new page below 7.75 inches.
    if (report->YPos() > 7.75) NewPageWithHeader(report);
    const double y = report->YPos();
    constexpr double left = 0.5, right = 8.0, height = 2.5;
    // The chart fills the rectangle; its title and foot text are printed
    // as text at its top and bottom so they stay text in every output.
    constexpr double titleBand = 0.3, footBand = 0.2;
    TBitmap bitmap;
    bitmap.Image() = dbcScores->RenderImage(false);
    report->PrintBitmapRect(left, y + titleBand, right, y + height - footBand, &bitmap);
    // The font is saved and restored so the blue bold caption text does not change later output.
    report->PushFont();
    report->SetFont("Arial", 12);
    report->SetBold(true);
    report->SetFontColor(clBlue);
    report->GotoXY(left, y + titleBand - 0.08);
    report->PrintCenter(dbcScores->Title(), (left + right) / 2);
    report->SetFont("Arial", 9);
    report->GotoXY(left, y + height - 0.05);
    report->PrintCenter(dbcScores->Foot(), (left + right) / 2);
    report->PopFont();
}

// Prints the selected sections in a fixed order under one page header; the exports are written
// only here, during a report run.
void TfrmAReport::rsAnalysisPrint(TObject* sender) {
    TBaseReport* report = SenderReport(sender);
    PrintPageHeader(report);
    if (cbValues->Checked()) {
        PrintPointValues(report);
        // The penalty grid is printed only when some question has a non-zero penalty.
        if (HasPenalties()) PrintPenaltyValues(report);
        if (cbExport->Checked()) ExportValues();
    }
    if (cbNumbers->Checked()) {
        // The popularity table is built on first need and then reused by the other sections of the
        // same run.
        if (!popularityBuilt_) BuildAnswerPopularity();
        PrintPopularityNumbers(report);
        if (cbExport->Checked()) ExportPopularityNumbers();
    }
    if (cbPercent->Checked()) {
        if (!popularityBuilt_) BuildAnswerPopularity();
        PrintPopularityPercent(report);
        if (cbExport->Checked()) ExportPopularityPercent();
    }
    if (cbStatistics->Checked()) {
        if (!popularityBuilt_) BuildAnswerPopularity();
        PrintStatistics(report);
    }
    if (cbGraph->Checked()) {
        PrintScoreChart(report);
        if (cbExport->Checked()) ExportScoreDistribution();
    }
}

// ------------------------------------------------------------- exports

std::string TfrmAReport::ExportBase() const { return edtExport->Text(); }

void TfrmAReport::WriteLines(const std::string& suffix, const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one included, ends in CR LF.
    for (const std::string& line : lines) text += line + "\r\n";
    // The file is named by the export base followed by the section's suffix.
    WriteWholeFile(ExportBase() + suffix, text);
}

void TfrmAReport::ExportValues() {
    std::vector<std::string> points, penalties;
    for (int n = 1; n <= QtyQuestions; ++n) {
        // Each line is the question number, a tab and the key value as entered.
        points.push_back(std::to_string(n) + "\t" + KeyText("P", n));
        penalties.push_back(std::to_string(n) + "\t" + KeyText("S", n));
    }
    WriteLines("_PointValues.txt", points);
    // As in print, the penalty file is written only when some penalty is non-zero.
    if (HasPenalties()) WriteLines("_PenaltyValues.txt", penalties);
}

void TfrmAReport::ExportPopularity(const std::string& suffix, bool percent) {
    // The columns match the printed popularity table, with "Quest." in the first heading.
    std::string heading = "Quest.\tCorrect\tAnswer";
    for (int k = 1; k <= kChoices; ++k) heading += "\t" + ChoiceHeading(k);
    heading += "\t-\t?";
    std::vector<std::string> lines{heading};
    const double students = qmtSD->RecordCount();
    auto text = [&](int count) { return percent ? Num(Percent(count, students)) + "%" : std::to_string(count); };
    for (qmtPopNum->First(); !qmtPopNum->Eof(); qmtPopNum->Next()) {
        const std::string keyAnswer = qmtPopNum->FieldByName("npAnswer")->AsString();
        // The Correct value uses the key's counter, as in PrintPopularity, and is 0 when the key
        // selects none.
        TField* correctField = CounterFor(keyAnswer, qmtPopNum->FieldByName("npQuestion")->AsInteger());
        std::string line = qmtPopNum->FieldByName("npQuestion")->AsString() + "\t" +
                           text(correctField ? correctField->AsInteger() : 0) + "\t" + keyAnswer;
        for (const char* name : kCounterNames) line += "\t" + text(qmtPopNum->FieldByName(name)->AsInteger());
        line += "\t" + text(qmtPopNum->FieldByName("npBlank")->AsInteger());
        line += "\t" + text(qmtPopNum->FieldByName("npAmbiguous")->AsInteger());
        lines.push_back(line);
    }
    WriteLines(suffix, lines);
}

void TfrmAReport::ExportPopularityNumbers() { ExportPopularity("_PopNumbers.txt", false); }

void TfrmAReport::ExportPopularityPercent() { ExportPopularity("_PopPercent.txt", true); }

void TfrmAReport::ExportScoreDistribution() {
    std::vector<std::string> lines{"Score\tQty"};
    for (const TScoreCount& row : ScoreDistribution())
        lines.push_back(FloatToStrF(row.Score, ffGeneral, 15, 0) + "\t" + std::to_string(row.Qty));
    WriteLines("_ScoreDist.txt", lines);
}
