// Scoring: the live score line and errors list of the current student,
// earned and possible points with point values, penalties and question
// groups, and the student's name.

#include <climits>
#include <string>

#include "app/RecordWalk.h"
#include "app/TestWorkData.h"
#include "platform/core/Strings.h"
#include "platform/data/DB.h"

namespace {

// A question's group list, "(1,3,4)", names group g: g is only found behind
// a comma, as lists always start with group 1.
bool GroupListHasGroup(const std::string& list, Integer group) {
    // The group is matched only between delimiters, so group 3 is found in "(1,3,4)" through ",3,"
    // and group 4 through ",4)", while group 3 is not found in "(1,34)" because neither ",3," nor
    // ",3)" occurs there.
    const std::string g = std::to_string(group);
    return list.find("," + g + ",") != std::string::npos || list.find("," + g + ")") != std::string::npos;
}

}  // namespace

// Any event of the key table (opened, closed, scrolled, a field or the
// record changed, edited, posted, loaded) may change the key.
class TTestWorkData::TKeyWatch : public TDataLink {
public:
    // Holds a reference to the scoring object, so the link must be destroyed before it;
    // UnwatchKeyTable and the destructor do that.
    explicit TKeyWatch(TTestWorkData& work) : work_(work) {}

protected:
    void ActiveChanged() override { Forget(); }
    void DataSetChanged() override { Forget(); }
    void EditingChanged() override { Forget(); }
    void RecordChanged(TField*) override { Forget(); }

private:
    // Dropping the kept snapshot makes the next ReadKey read the key table again. Callers that
    // already hold the shared pointer keep their copy alive.
    void Forget() { work_.keptKey_.reset(); }
    TTestWorkData& work_;
};

// Called last in CreateTables, once qmtMaster exists. The link gets its own data source, so the
// grids' sources are not involved.
void TTestWorkData::WatchKeyTable() {
    keyWatchSource_ = std::make_unique<TDataSource>(this);
    keyWatchSource_->SetDataSet(qmtMaster);
    keyWatch_ = std::make_unique<TKeyWatch>(*this);
    keyWatch_->SetDataSource(keyWatchSource_.get());
}

// The link is reset before the source it listens through. The kept key goes too, because changes
// are no longer heard once the link is gone.
void TTestWorkData::UnwatchKeyTable() {
    keyWatch_.reset();
    keyWatchSource_.reset();
    keptKey_.reset();
}

std::shared_ptr<const TTestWorkData::TKeySnapshot> TTestWorkData::ReadKey() const {
    // Kept only where every change is heard: a record being edited, or
    // one changed while the table's controls are disabled, tells its links
    // nothing until it is posted or the controls are enabled again.
    const bool watched = keyWatch_ && keyWatch_->Active() && qmtMaster->State() == dsBrowse &&
                         !qmtMaster->ControlsDisabled();
    // The size check keeps a snapshot from reuse once the master fields are rebuilt for another
    // question count, since masterQ_ then has a different length.
    if (watched && keptKey_ && keptKey_->Answer.size() == masterQ_.size()) return keptKey_;
    auto key = std::make_shared<const TKeySnapshot>(ReadKeyFromTable());
    // While changes go unheard, nothing is kept, so a snapshot read now cannot be reused later
    // after an edit the link never reported.
    keptKey_ = watched ? key : nullptr;
    return key;
}

TTestWorkData::TKeySnapshot TTestWorkData::ReadKeyFromTable() const {
    // Counts each real read of the table; reuses of the kept snapshot do not reach here.
    ++keyReads_;
    TKeySnapshot key;
    const std::size_t count = masterQ_.size();
    key.Answer.resize(count);
    key.PointText.resize(count);
    key.PenaltyText.resize(count);
    // Every question starts at one point and no penalty. With no master record, all three texts
    // stay empty, so HasPenalty is false for every question.
    key.Points.assign(count, 1.0);
    key.Penalty.assign(count, 0.0);
    key.HasPenalty.assign(count, false);
    const bool hasRecord = qmtMaster->Active() && !qmtMaster->IsEmpty();
    for (std::size_t i = 0; i < count; ++i) {
        if (hasRecord) {
            key.Answer[i] = masterQ_[i]->AsString();
            key.PointText[i] = masterP_[i]->AsString();
            key.PenaltyText[i] = masterS_[i]->AsString();
        }
        key.Points[i] = ReadPointValue(key.PointText[i]);
        // An empty penalty text means no penalty; it is never read.
        key.HasPenalty[i] = !key.PenaltyText[i].empty();
        if (key.HasPenalty[i]) key.Penalty[i] = ReadPointValue(key.PenaltyText[i]);
    }
    return key;
}

std::vector<std::string> TTestWorkData::ReadAnswers() const {
    // One answer per question; a negative N gives an empty list. Answers stay empty when there is
    // no data record, and so does any position beyond dataQ_.
    std::vector<std::string> answers(static_cast<std::size_t>(N > 0 ? N : 0));
    if (!qmtData->Active() || qmtData->IsEmpty()) return answers;
    for (std::size_t i = 0; i < answers.size() && i < dataQ_.size(); ++i) answers[i] = dataQ_[i]->AsString();
    return answers;
}

// With questions null, every compared question counts; otherwise a question counts only if its
// index is inside the vector and marked true. Example: key "B" worth 2 with penalty 0.5; "B" adds
// 2, "C" subtracts 0.5, and "-" or "?" changes nothing. Without a penalty text a wrong answer also
// changes nothing.
double TTestWorkData::Earned(const std::vector<std::string>& answers, const TKeySnapshot& key,
                             const std::vector<bool>* questions) const {
    double earned = 0;
    // Only positions that both the answers and the key have are scored.
    const std::size_t count = std::min(answers.size(), key.Answer.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (questions && !(i < questions->size() && (*questions)[i])) continue;
        const std::string& answer = answers[i];
        if (answer == key.Answer[i])
            earned += key.Points[i];
        else if (answer != "-" && key.HasPenalty[i] && answer != "?")
            earned -= key.Penalty[i];
    }
    return earned;
}

void TTestWorkData::ScoreCurrentRecord() {
    // Skipped while LocateId searches and during export, so each record the table passes through
    // is not scored.
    if (Locating || exporting_) return;
    qmtError->Close();
    // Closing and reopening empties the errors list before it is filled again for this record.
    qmtError->Open();
    double possible = 0, lost = 0;
    // These columns are read-only for the user; they are opened for writing here and locked again
    // on both the normal and the exception path.
    qmtErrorQNo->SetReadOnly(false);
    qmtErrorVal->SetReadOnly(false);
    qmtErrorRghtVal->SetReadOnly(false);
    // The errors grid is told once, when the list is complete, instead of
    // after every appended row.
    qmtError->DisableControls();
    try {
        if (qmtData->Active() && !qmtData->IsEmpty()) {
            const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
            const TKeySnapshot& key = *keptKey;
            const std::vector<std::string> answers = ReadAnswers();
            // Example: three questions of one point each, one answered wrong with a 0.5 penalty,
            // gives possible 3 and lost 1.5, so score 1.5. That equals Earned's 1 + 1 − 0.5.
            for (std::size_t i = 0; i < answers.size() && i < key.Answer.size(); ++i) {
                possible += key.Points[i];
                const std::string& answer = answers[i];
                if (answer == key.Answer[i]) continue;
                lost += key.Points[i];
                if (answer != "-" && key.HasPenalty[i] && answer != "?") lost += key.Penalty[i];
                qmtError->Append();
                qmtErrorQNo->SetAsInteger(static_cast<Integer>(i + 1));
                qmtErrorVal->SetAsString(answer);
                qmtErrorRghtVal->SetAsString(key.Answer[i]);
                const TColor base = ErrorAnswerColor(answer);
                // The row colour is the user's colour for multiple or blank answers; every other
                // wrong answer gets WrongColor.
                qmtErrordColor->SetAsInteger(base == kColorMultiple ? MultipleColor
                                             : base == kColorBlank  ? BlankColor
                                                                    : WrongColor);
                qmtError->Post();
            }
        }
    } catch (...) {
        qmtError->EnableControls();
        qmtErrorQNo->SetReadOnly(true);
        qmtErrorVal->SetReadOnly(true);
        qmtErrorRghtVal->SetReadOnly(true);
        throw;
    }
    qmtError->EnableControls();
    qmtErrorQNo->SetReadOnly(true);
    qmtErrorVal->SetReadOnly(true);
    qmtErrorRghtVal->SetReadOnly(true);
    const double score = possible - lost;
    lblScore.SetText("Score: " + F(score) + "/" + F(possible) + ", " + F(P(score, possible)) + "%");
    ControlsChanged();
}

Integer TTestWorkData::CurrentGroupNo() const {
    // 0 when the groups table is closed or empty, and no group list names group 0.
    if (!qmtGroups->Active() || qmtGroups->IsEmpty()) return 0;
    return qmtGroupsGGroupNo->AsInteger();
}

bool TTestWorkData::QuestionInGroup(int n) {
    const Integer group = CurrentGroupNo();
    // Group 1 holds every question.
    if (group == 1) return true;
    bool found = false;
    // The walk ends when the lambda returns false: at the first record numbered beyond n, or at a
    // record for n whose list names the group.
    ForEachRecord(qmtQGroups, [&] {
        const Integer questionNo = qmtQGroupsQQuestionNo->AsInteger();
        // The table is in question order.
        if (questionNo > n) return false;
        if (questionNo == n && GroupListHasGroup(qmtQGroupsQGroups->AsString(), group)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<bool> TTestWorkData::GroupMembership(Integer group) {
    const std::size_t count = static_cast<std::size_t>(N > 0 ? N : 0);
    if (group == 1) return std::vector<bool>(count, true);
    std::vector<bool> questions(count, false);
    // The same rule as QuestionInGroup for every question in one pass: the
    // walk for question n stops at the first record beyond n, so a record
    // counts only when no record before it has a higher question number.
    Integer highest = INT_MIN;
    // Example: records numbered 2, 5, 3 in that order. The walk for question 3 stops at 5, and
    // here highest is 5 when 3 comes, so that record is skipped. Numbers outside 1..count are
    // ignored.
    ForEachRecord(qmtQGroups, [&] {
        const Integer questionNo = qmtQGroupsQQuestionNo->AsInteger();
        if (highest <= questionNo && questionNo >= 1 && static_cast<std::size_t>(questionNo) <= count &&
            GroupListHasGroup(qmtQGroupsQGroups->AsString(), group))
            questions[static_cast<std::size_t>(questionNo - 1)] = true;
        if (questionNo > highest) highest = questionNo;
        return true;
    });
    return questions;
}

double TTestWorkData::EarnedPoints(bool groupOnly) {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    const std::vector<std::string> answers = ReadAnswers();
    if (!groupOnly) return Earned(answers, key, nullptr);
    // Only the questions of the current group add or lose points.
    const std::vector<bool> questions = GroupMembership(CurrentGroupNo());
    return Earned(answers, key, &questions);
}

// The current group's points; for group 1, or for no groups record, this covers every question.
double TTestWorkData::PossiblePoints() { return ReadGroup(CurrentGroupNo(), *ReadKey()).Possible; }

TTestWorkData::TGroupSnapshot TTestWorkData::ReadGroup(Integer group, const TKeySnapshot& key) {
    TGroupSnapshot snapshot;
    snapshot.GroupNo = group;
    // For each question in the group, its point value is added to Possible.
    snapshot.Questions = GroupMembership(group);
    for (std::size_t i = 0; i < snapshot.Questions.size() && i < key.Points.size(); ++i)
        if (snapshot.Questions[i]) snapshot.Possible += key.Points[i];
    return snapshot;
}

TTestWorkData::TScoreContext TTestWorkData::ReadScoreContext() {
    TScoreContext context;
    // The context holds a copy of the key, not the shared snapshot.
    context.Key = *ReadKey();
    std::vector<Integer> groups;
    // All group numbers are gathered in one walk over qmtGroups before any group is read.
    ForEachRecord(qmtGroups, [&] {
        groups.push_back(qmtGroupsGGroupNo->AsInteger());
        return true;
    });
    for (Integer group : groups) context.Groups.push_back(ReadGroup(group, context.Key));
    return context;
}

double TTestWorkData::TotalPossiblePoints() {
    const std::shared_ptr<const TKeySnapshot> keptKey = ReadKey();
    const TKeySnapshot& key = *keptKey;
    double total = 0;
    // Every question's points, whatever the current group.
    for (double points : key.Points) total += points;
    return total;
}

void TTestWorkData::ShowStudentName() {
    // The name label belongs to the scan page only.
    if (ActivePage != wpScanTests) return;
    if (qmtNames->Active())
        lblStudent.SetText(LookupStudentName(dataIdNo_ && qmtData->Active() ? dataIdNo_->AsLargeInt() : 0));
    else
        lblStudent.SetText(" ");
    ControlsChanged();
}

std::string TTestWorkData::LookupStudentName(Int64 id) {
    // The ID is padded with '0' to D characters, because the names table holds IDs as text.
    const std::string idText = PadLeft('0', D, std::to_string(id));
    if (!cbNames || !qmtNames->Active() || qmtNames->IsEmpty()) return std::string();
    qmtNames->First();
    // Locate moves the names table's current record. An empty result means the names option is
    // off, the table is closed or empty, or the ID is absent.
    if (!qmtNames->Locate("ID", Variant(idText), 0)) return std::string();
    return qmtNamesName->AsString();
}

std::string TTestWorkData::FormatId(const std::string& text) const {
    // With cbZeros off, the text is returned as given.
    return cbZeros ? PadLeft('0', D, text) : text;
}

void TTestWorkData::qmtDataAfterPost(TDataSet*) { ScoreCurrentRecord(); }

void TTestWorkData::qmtDataAfterScroll(TDataSet*) {
    if (exporting_) return;
    // While a sheet is appended, the record is not scored, but the student's name is still shown.
    if (!appendingSheet_) ScoreCurrentRecord();
    ShowStudentName();
}

void TTestWorkData::qmtDataAfterDelete(TDataSet*) { ScoreCurrentRecord(); }
