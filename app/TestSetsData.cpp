/*
 * Saves, loads, deletes and exchanges test sets between the wizard's student table (DataTable) and
 * the DataSets and DataDetail tables. qrySets is the live list of TEST rows, and its current row
 * is the selected set whose DSID the handlers act on; after a change the list is located or
 * reopened. Writes run inside RunStoreAction under a TStoreTransaction that is committed last, and
 * reads run inside RunStoreReading. New DSID and DDID values are the current maximum plus one,
 * read inside the same transaction that writes them. Loads into DataTable read every saved student
 * first and, if filling fails, rebuild the table from a snapshot of its rows.
 */
#include "app/TestSetsData.h"

#include <algorithm>

#include "app/ProfileStore.h"
#include "app/WorkPrompts.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Strings.h"
#include "platform/data/Field.h"

namespace {

// The detail columns a .tsf file holds, in order.
const std::vector<const char*> kDetailColumns{"DDQuestion", "DDValue", "DDRecNo", "DDStdID", "DDPoints"};

}  // namespace

TTestSetsData::TTestSetsData(TComponent* owner) : TComponent(owner) {
    qrySets = new TLdbQuery(this);
    // qrySets is live, so Append, Edit and Post on it write DataSets rows directly, which
    // SaveTestSetData relies on.
    qrySets->RequestLive = true;
    qrySets->SQL().SetText("select * from DataSets D where DSType = 'TEST'");
    SaveDialog1 = new TSaveDialog(this);
    // The dialog asks before an existing file is replaced.
    SaveDialog1->Options |= ofOverwritePrompt;
    SaveDialog1->DefaultExt = "tsf";
    SaveDialog1->Filter = "Test Set File (*.tsf)|*.tsf";
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->DefaultExt = "tsf";
    OpenDialog1->Filter = "Test Set File (*.tsf)|*.tsf";
}

// Each helper query runs on DatabaseName and is freed when the caller's pointer goes out of scope.
std::unique_ptr<TLdbQuery> TTestSetsData::NewQuery(const std::string& sql) {
    auto q = std::make_unique<TLdbQuery>(this);
    q->SetDatabaseName(DatabaseName);
    q->SQL().SetText(sql);
    return q;
}

TLdbConnection* TTestSetsData::Connection() {
    // The database name is set only when qrySets has no connection yet. The throw means a
    // transaction is never begun on a null connection.
    if (!qrySets->Connection()) qrySets->SetDatabaseName(DatabaseName);
    if (!qrySets->Connection()) throw Exception("The database \"" + DatabaseName + "\" is not open.");
    return qrySets->Connection();
}

void TTestSetsData::UpdateButtons() {
    // Append, Replace and Delete need a selected set. Save depends only on the name
    // (edtPFNameChange).
    const bool any = qrySets->Active() && !qrySets->IsEmpty();
    btnAppend.SetEnabled(any);
    btnReplace.SetEnabled(any);
    btnDelete.SetEnabled(any);
}

// The records bar follows shown. The question bar is shown only when both is set, but it is always
// hidden with it. For example, ShowProgress(true, false) shows just the records bar.
void TTestSetsData::ShowProgress(bool shown, bool both) {
    pbRecords.SetVisible(shown);
    lblRecords.SetVisible(shown);
    pbRecords.SetPosition(0);
    if (both || !shown) {
        pbQuest.SetVisible(shown);
        lblQuest.SetVisible(shown);
        pbQuest.SetPosition(0);
    }
}

// Repainted at each step so the bars move during the long loops.
void TTestSetsData::Step() {
    pbRecords.Repaint();
    pbQuest.Repaint();
    if (OnProgress) OnProgress();
}

void TTestSetsData::FormShow() {
    qrySets->SetDatabaseName(DatabaseName);
    RunStoreReading([&] { qrySets->Open(); });
    UpdateButtons();
    edtPFNameChange();
}

void TTestSetsData::edtPFNameChange() { btnSave.SetEnabled(!Trim(edtPFName.Text()).empty()); }

void TTestSetsData::dbgTestSetsClick() {
    // Copying the row's name into the edit means a save afterwards replaces that set, after the
    // user confirms.
    if (qrySets->IsEmpty()) return;
    edtPFName.SetText(qrySets->FieldByName("DSName")->AsString());
    edtPFNameChange();
}

int TTestSetsData::NextDataSetId() {
    auto q = NewQuery("select max(DSID) as MaxID from DataSets");
    q->Open();
    // Example: a highest DSID of 41 gives 42.
    return q->IsEmpty() ? 1 : q->FieldByName("MaxID")->AsInteger() + 1;
}

int TTestSetsData::NextDetailId() {
    auto q = NewQuery("select max(DDID) as MaxID from DataDetail");
    q->Open();
    return q->IsEmpty() ? 1 : q->FieldByName("MaxID")->AsInteger() + 1;
}

void TTestSetsData::DeleteDetails() {
    auto q = NewQuery("delete from DataDetail where DSID = :pDSID");
    // This acts on qrySets' current row, so btnSaveClick locates the set being replaced first.
    q->ParamByName("pDSID")->SetAsInteger(qrySets->FieldByName("DSID")->AsInteger());
    q->ExecSQL();
}

int TTestSetsData::SavedSetId(const std::string& name) {
    auto q = NewQuery("select DSID from DataSets where DSType = 'TEST' and DSName = :pName");
    q->ParamByName("pName")->SetAsString(name);
    q->Open();
    return q->IsEmpty() ? -1 : q->FieldByName("DSID")->AsInteger();
}

void TTestSetsData::btnSaveClick() {
    // The trimmed name is written back because SaveTestSetData stores DSName from the edit.
    const std::string name = Trim(edtPFName.Text());
    edtPFName.SetText(name);
    if (name.empty()) return;
    try {
        RunStoreAction([&] {
            // The database decides, not the list shown: another program may
            // have saved a set of this name meanwhile.
            if (SavedSetId(name) >= 0 && !WorkConfirm("Do you want to replace this Test Set?")) return;
            // The list may show a row the rollback takes back.
            TListKept kept(*qrySets, "DSID");
            TStoreTransaction transaction(Connection());
            // Read again under the transaction. This answer, not the one before the prompt,
            // decides whether the set is replaced or added.
            const int existing = SavedSetId(name);
            if (existing >= 0) {
                // Saved by another program since the list was read.
                if (!qrySets->Locate("DSID", Variant(existing), 0)) ReopenAt(*qrySets, "DSID", Variant(existing));
                if (!qrySets->Locate("DSID", Variant(existing), 0))
                    throw Exception("The test set \"" + name + "\" cannot be found.");
                // The old details go and the row is edited in place, so a replaced set keeps its
                // DSID.
                DeleteDetails();
                qrySets->Edit();
            } else {
                // The new DSID is read inside the transaction that inserts it.
                const int id = NextDataSetId();
                qrySets->Append();
                qrySets->FieldByName("DSID")->SetAsInteger(id);
            }
            SaveTestSetData();
            // Committed only after the row and every detail are written.
            transaction.Commit();
        });
    } catch (...) {
        // The button states are refreshed on both paths, and the error still reaches the caller.
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

void TTestSetsData::SaveTestSetData() {
    const int n = QtyQuestions;
    try {
        qrySets->FieldByName("DSType")->SetAsString("TEST");
        qrySets->FieldByName("DSName")->SetAsString(edtPFName.Text());
        // PFNo is set only when a profile row is current. Otherwise the field keeps what it had,
        // which is nothing on Append and the old value on Edit.
        if (ProfilesQuery && ProfilesQuery->Active() && !ProfilesQuery->IsEmpty())
            qrySets->FieldByName("PFNo")->SetAsInteger(ProfilesQuery->FieldByName("PFNo")->AsInteger());
        qrySets->FieldByName("DSNumQuest")->SetAsInteger(n);
        qrySets->FieldByName("DSModifyDate")->SetAsDateTime(Now());
        qrySets->FieldByName("DSTestName")->SetAsString(TestName);
        qrySets->FieldByName("DSTestID")->SetAsString(TestID);
        qrySets->Post();
    } catch (...) {
        // Cancel drops the unposted edit so qrySets is not left in edit or insert state while the
        // error propagates.
        qrySets->Cancel();
        throw;
    }
    const int setId = qrySets->FieldByName("DSID")->AsInteger();

    // THide's destructor hides both bars however the function leaves, including by exception.
    struct THide {
        TTestSetsData* Dialog;
        ~THide() { Dialog->ShowProgress(false, true); }
    } hide{this};
    ShowProgress(true, true);
    // std::max keeps each bar's maximum at 1 or more for an empty table or zero questions.
    pbRecords.SetMax(std::max(1, DataTable->RecordCount()));
    pbQuest.SetMax(std::max(1, n));
    auto insert = NewQuery(
        "insert into DataDetail (DDID, DSID, DDQuestion, DDValue, DDRecNo, DDStdID, DDPoints)\r\n"
        "values(:pDDID, :pDSID, :pDDQuest, :pDDVal, :pDDRecNo, :pDDStdID, :pDDPoints)");
    // Nothing else writes details meanwhile, so the numbers follow on
    // from one maximum.
    int detailId = NextDetailId();
    // DDID increases by one per inserted detail. Example: a maximum of 500 with 3 students of 20
    // questions gives 501 to 560.
    for (DataTable->First(); !DataTable->Eof(); DataTable->Next()) {
        pbQuest.SetPosition(0);
        insert->ParamByName("pDSID")->SetAsInteger(setId);
        insert->ParamByName("pDDRecNo")->SetAsInteger(DataTable->FieldByName("RecNo")->AsInteger());
        // Student IDs are 64-bit numbers, as the column is.
        insert->ParamByName("pDDStdID")->SetAsLargeInt(DataTable->FieldByName("IDNo")->AsLargeInt());
        // One DataDetail row per student and question, taken as text from fields Q<q> and P<q>, so
        // question 7 reads Q7 and P7.
        for (int q = 1; q <= n; ++q) {
            const std::string no = std::to_string(q);
            insert->ParamByName("pDDID")->SetAsInteger(detailId++);
            insert->ParamByName("pDDQuest")->SetAsInteger(q);
            insert->ParamByName("pDDVal")->SetAsString(DataTable->FieldByName("Q" + no)->AsString());
            insert->ParamByName("pDDPoints")->SetAsString(DataTable->FieldByName("P" + no)->AsString());
            insert->ExecSQL();
            pbQuest.SetPosition(q);
            Step();
        }
        pbRecords.SetPosition(pbRecords.Position() + 1);
        Step();
    }
}

void TTestSetsData::btnDeleteClick() {
    if (qrySets->IsEmpty()) return;
    if (!WorkConfirm("Are you sure you want to delete the selected Test Set data?")) return;
    // The DSID is read before the action so that both deletes use the same set.
    const int id = qrySets->FieldByName("DSID")->AsInteger();
    RunStoreAction([&] {
        TStoreTransaction transaction(Connection());
        // The details are removed before their set row, inside the one transaction.
        for (const char* sql : {"delete from DataDetail where DSID = :pDSID", "delete from DataSets where DSID = :pDSID"}) {
            auto q = NewQuery(sql);
            q->ParamByName("pDSID")->SetAsInteger(id);
            q->ExecSQL();
        }
        transaction.Commit();
    });
    // The list is reopened only after the commit, and the buttons follow its new contents.
    RunStoreReading([&] { ReopenAt(*qrySets, "DSID", Null()); });
    UpdateButtons();
}

bool TTestSetsData::ConfirmQuestionCount() {
    const int saved = qrySets->FieldByName("DSNumQuest")->AsInteger();
    // Equal counts skip the prompt. Otherwise the user decides whether the mismatch is acceptable.
    if (saved == QtyQuestions) return true;
    return WorkConfirm(
        "The current data has a different number of questions than the selected saved test data.\r\n"
        "If you continue, data loss may occur or questions may not have answers.\r\n\r\n"
        "Current data has " + std::to_string(QtyQuestions) + " questions \r\n"
        "Saved data has " + std::to_string(saved) + " questions\r\n\r\nContinue anyway?");
}

void TTestSetsData::btnReplaceClick() {
    if (qrySets->IsEmpty()) return;
    if (!ConfirmQuestionCount()) return;
    if (!WorkConfirm("Are you sure that you want to replace all the current data \r\n"
                     "with the currently selected saved test set?"))
        return;
    // The saved students are read whole before the table is emptied, so a
    // set that cannot be read leaves the current data as it is.
    const std::vector<TSavedStudent> students = ReadSavedStudents();
    FillDataTable(students, true);
    // This is set only after the fill succeeds, so a failed read or fill leaves it false.
    CloseWithOk = true;
}

void TTestSetsData::btnAppendClick() {
    // The button ends the dialog with OK whatever is answered.
    CloseWithOk = true;
    if (qrySets->IsEmpty()) return;
    if (!ConfirmQuestionCount()) return;
    if (!WorkConfirm("Are you sure that you want to append the current data \r\n"
                     "with the currently selected saved test set?"))
        return;
    // Appends to the current rows, where Replace empties them first.
    LoadTestSetData();
}

void TTestSetsData::LoadTestSetData() { FillDataTable(ReadSavedStudents(), false); }

std::vector<TTestSetsData::TSavedStudent> TTestSetsData::ReadSavedStudents() {
    std::vector<TSavedStudent> students;
    RunStoreReading([&] { students = ReadSavedStudentsFromDatabase(); });
    return students;
}

std::vector<TTestSetsData::TSavedStudent> TTestSetsData::ReadSavedStudentsFromDatabase() {
    const int n = QtyQuestions;
    // Ordered by DDID, the rows come back as SaveTestSetData wrote them: student by student,
    // question 1 to N.
    auto q = NewQuery("select * from DataDetail\r\nwhere DSID = :pDSID\r\norder by DDID");
    q->ParamByName("pDSID")->SetAsInteger(qrySets->FieldByName("DSID")->AsInteger());
    q->Open();
    TField* stdId = q->FieldByName("DDStdID");
    TField* question = q->FieldByName("DDQuestion");
    TField* value = q->FieldByName("DDValue");
    TField* points = q->FieldByName("DDPoints");
    std::vector<TSavedStudent> students;
    // k counts the rows of the current student, so rows past the Nth are skipped.
    int k = 1;
    for (; !q->Eof(); q->Next()) {
        const Int64 id = stdId->AsLargeInt();
        // A new student starts whenever DDStdID differs from the previous row's.
        if (students.empty() || id != students.back().Id) {
            students.push_back({id, stdId->AsString(), {}});
            // Answers are sized to the current N; std::max keeps a negative count from turning
            // into a huge size.
            students.back().Answers.resize(static_cast<std::size_t>(std::max(0, n)));
            k = 1;
        }
        // Example: a set saved with 25 questions read at N = 20 skips rows 21 to 25. Read at N =
        // 30, answers 26 to 30 stay not Present.
        if (k > n) continue;
        const int no = question->AsInteger();
        // A question the current test does not have has no field to go to.
        if (no >= 1 && no <= n) students.back().Answers[static_cast<std::size_t>(no - 1)] = {true, value->AsString(), points->AsString()};
        ++k;
    }
    return students;
}

namespace {

// The rows of a table as values, to put back after a failed load.
std::vector<std::vector<Variant>> RowsOf(TDataSet* table) {
    // Every field's value of every row is kept, and the cursor is left at the end.
    std::vector<std::vector<Variant>> rows;
    for (table->First(); !table->Eof(); table->Next()) {
        std::vector<Variant> row;
        for (int k = 0; k < table->FieldCount(); ++k) row.push_back(table->Fields()[k]->AsVariant());
        rows.push_back(std::move(row));
    }
    return rows;
}

void EmptyTable(TDataSet* table) {
    // A pending edit or insert is cancelled first. The rows are then deleted one at a time from
    // the first until none remain.
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
    table->Close();
    table->Open();
    while (!table->IsEmpty()) {
        table->First();
        table->Delete();
    }
}

void PutRows(TDataSet* table, const std::vector<std::vector<Variant>>& rows) {
    for (const std::vector<Variant>& row : rows) {
        table->Append();
        // Bounded by both the row's size and the field count. Only writable data fields are set,
        // so calculated, lookup and read-only fields are skipped.
        for (std::size_t k = 0; k < row.size() && static_cast<int>(k) < table->FieldCount(); ++k) {
            TField* f = table->Fields()[static_cast<int>(k)];
            if (f->FieldKind() == fkData && !f->ReadOnly()) f->SetAsVariant(row[k]);
        }
        table->Post();
    }
}

}  // namespace

void TTestSetsData::FillDataTable(const std::vector<TSavedStudent>& students, bool replace) {
    // The snapshot is taken before anything changes, for the restore below.
    const std::vector<std::vector<Variant>> before = RowsOf(DataTable);
    try {
        if (replace) EmptyTable(DataTable);
        // New rows are numbered after the highest record number, wherever
        // the table's order puts it, so no number is given twice.
        TField* recNo = DataTable->FieldByName("RecNo");
        int r = 0;
        // Example: RecNo values 3, 7 and 5 in table order give r = 7, so the first new row gets 8.
        for (DataTable->First(); !DataTable->Eof(); DataTable->Next()) r = std::max(r, recNo->AsInteger());
        DataTable->Last();
        for (const TSavedStudent& student : students) {
            DataTable->Append();
            recNo->SetAsInteger(++r);
            DataTable->FieldByName("IDNo")->SetAsString(student.IdText);
            // Only answers present in the set are written. The other Q and P fields keep what
            // Append gives them.
            for (std::size_t q = 0; q < student.Answers.size(); ++q) {
                if (!student.Answers[q].Present) continue;
                const std::string no = std::to_string(q + 1);
                DataTable->FieldByName("Q" + no)->SetAsString(student.Answers[q].Value);
                DataTable->FieldByName("P" + no)->SetAsString(student.Answers[q].Points);
            }
            // Posting a row lets the wizard score it.
            DataTable->Post();
        }
        // Set only on success. Example: r = 7 before two students leaves 9.
        LastRecNo = r;
    } catch (...) {
        // The table is put back as it was.
        try {
            // Errors while restoring are swallowed so that the original error is the one rethrown.
            EmptyTable(DataTable);
            PutRows(DataTable, before);
        } catch (...) {
        }
        throw;
    }
}

void TTestSetsData::SaveTestSetToFile(const std::string& fileName) {
    if (qrySets->IsEmpty()) throw Exception("There is no test set to save.");
    struct THide {
        TTestSetsData* Dialog;
        // Hides only the records bar, the one ShowProgress(true, false) showed.
        ~THide() { Dialog->ShowProgress(false, false); }
    } hide{this};
    ShowProgress(true, false);
    std::vector<std::string> lines{"<DATASETS>"};
    // The set's own row comes first in the file, followed by one DATADETAIL record per detail in
    // DDID order.
    AppendRowElements(lines, *qrySets, "DSID");
    RunStoreReading([&] {
        auto q = NewQuery("select * from DataDetail where DSID = :pDSID\r\norder by DDID");
        q->ParamByName("pDSID")->SetAsInteger(qrySets->FieldByName("DSID")->AsInteger());
        q->Open();
        pbRecords.SetMax(std::max(1, q->RecordCount()));
        for (; !q->Eof(); q->Next()) {
            AppendRecordLines(lines, "DATADETAIL", kDetailColumns, *q);
            pbRecords.SetPosition(pbRecords.Position() + 1);
            Step();
        }
    });
    lines.push_back("</DATASETS>");
    // The file is written only after every detail was read.
    SaveHexLines(fileName, lines);
}

void TTestSetsData::SaveSelectedFormtoFile1Click() {
    if (qrySets->IsEmpty()) return;
    // The suggested name is the folder of the last chosen file, plus the set's name and .tsf.
    SaveDialog1->FileName = ExtractFilePath(SaveDialog1->FileName) + qrySets->FieldByName("DSName")->AsString() + ".tsf";
    if (!SaveDialog1->Execute()) return;
    SaveTestSetToFile(SaveDialog1->FileName);
}

void TTestSetsData::LoadTestSetFromFile(const std::string& fileName) {
    THyperParse parser;
    // The whole file is read and tokenized before any transaction begins.
    TokenizeSavedLines(parser, LoadHexLines(fileName), fileName, "DATASETS");
    const TSectionRule setRule{"DataSets", "DataSet section", "DATADETAIL,/DATASETS", false, true, true, "DSNAME"};
    const TSectionRule detailRule{"DataDetail", "Detail Data section", ",/DATASETS", true, false, false,
                                  "DDQUESTION,DDSTDID"};
    try {
        // A load that fails leaves the list as it was.
        TListKept kept(*qrySets, "DSID");
        RunStoreAction([&] {
            // The whole file is one transaction: a load the user ends at a
            // bad record leaves the database as it was.
            TStoreTransaction transaction(Connection());
            TSavedFileReader reader(this, DatabaseName, fileName);
            // d is the DSID given to the latest DATASETS section, and setLoaded tells whether that
            // section was stored.
            Int64 d = 0;
            bool setLoaded = false;
            // Numbers follow on from one maximum: nothing else writes
            // while the transaction holds the database.
            Int64 nextDetail = NextDetailId();
            int i = 0;
            // ReadSection and SkipRecord move i past what they consume. The check below moves on
            // by one when nothing was consumed, so an unknown tag cannot stall the loop.
            while (i < parser.Count()) {
                const int before = i;
                if (parser.Items(i).TagName == "DATASETS") {
                    // Each DATASETS section gets a fresh DSID, so several sets in one file get
                    // separate ids.
                    d = NextDataSetId();
                    setLoaded = reader.ReadSection(parser, i, setRule, {{"DSID", d}});
                }
                if (i < parser.Count() && parser.Items(i).TagName == "DATADETAIL") {
                    // Each detail row gets its number, so the set's students
                    // read back in the order the file holds them. The rows of
                    // a set that was not loaded would belong to no set.
                    if (!setLoaded)
                        TSavedFileReader::SkipRecord(parser, i, detailRule);
                    else if (reader.ReadSection(parser, i, detailRule, {{"DDID", nextDetail}, {"DSID", d}}))
                        ++nextDetail;
                }
                if (i == before) ++i;
            }
            // Committed only after the whole file is read.
            transaction.Commit();
        });
    } catch (...) {
        // The button states are refreshed before the error goes on to the caller.
        UpdateButtons();
        throw;
    }
    // The new set shows in the list.
    RunStoreReading([&] { ReopenAt(*qrySets, "DSID", Null()); });
    UpdateButtons();
}

void TTestSetsData::LoadFormFile1Click() {
    // A cancelled dialog loads nothing.
    if (!OpenDialog1->Execute()) return;
    LoadTestSetFromFile(OpenDialog1->FileName);
}
