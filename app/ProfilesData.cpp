/*
 * Drives the profiles dialog over ProfilesQuery and moves a profile between the database and a
 * .pff file. FormShow and the click handlers set control states from SelectMode and from whether
 * the list has rows, and they set CloseWithOk when a profile is picked or a save is confirmed. A
 * delete goes through TProfileStore on the query's connection. Save writes the current profile's
 * columns, then the rows of each child table keyed by its PFNo, as hex lines. Load tokenizes such
 * a file and inserts everything in one transaction under freshly numbered profiles. kChildTables
 * drives both directions.
 */
#include "app/ProfilesData.h"

#include <memory>
#include <vector>

#include "app/ProfileStore.h"
#include "app/WorkPrompts.h"
#include "app/uLogFileOq.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Strings.h"
#include "platform/data/Field.h"

namespace {

// The child tables of a profile, in the order the file holds them, with
// the columns written for each row.
struct TChildTable {
    // Table and KeyColumn go into SQL text, so they come only from this table and never from a
    // file.
    const char* Table;
    const char* Tag;
    const char* KeyColumn;
    std::vector<const char*> Columns;
    // Tag names at which reading a record of this table ends; ReadRecord searches this text for
    // each tag name.
    const char* StopList;
    // Comma-separated upper-case column names, compared with the upper-cased names ReadRecord
    // collects.
    const char* Required;  // elements a record must hold
};

// Save writes the tables in this order. Load tests every entry on each pass, so it also reads a
// file whose records come in another order.
const TChildTable kChildTables[] = {
    {"Groups", "GROUPS", "PGProfile", {"PGGroupNo", "PGDesc"}, "GROUPQ,MASTER,POINTS,/PROFILES", "PGGROUPNO"},
    {"GroupQ", "GROUPQ", "PGQProfile", {"PGQQuestion", "PGQGroups"}, "GROUP,MASTER,POINTS,/PROFILES", "PGQQUESTION"},
    {"Master", "MASTER", "PMProfile", {"PMQuestion", "PMValue"}, "GROUPQ,GROUPS,POINTS,/PROFILES", "PMQUESTION"},
    {"Points", "POINTS", "PVProfile", {"PVQuestion", "PVValue", "PVPenalty"}, "GROUPQ,MASTER,GROUPS,/PROFILES", "PVQUESTION"},
};

}  // namespace

// Both file dialogs are created with this component as their owner.
TProfilesData::TProfilesData(TComponent* owner) : TComponent(owner) {
    SaveDialog1 = new TSaveDialog(this);
    // The dialog asks before an existing file is replaced.
    SaveDialog1->Options |= ofOverwritePrompt;
    SaveDialog1->DefaultExt = "pff";
    SaveDialog1->Filter = "Profile File (*.pff)|*.pff";
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->DefaultExt = "pff";
    OpenDialog1->Filter = "Profile File (*.pff)|*.pff";
}

// In select mode the name edit and Save are hidden and OK is shown. OK, Save and Delete are
// enabled only when the list has a row.
void TProfilesData::FormShow() {
    edtPFName.SetVisible(!SelectMode);
    lblSaveAs.SetVisible(!SelectMode);
    btnSave.SetVisible(!SelectMode);
    btnOK.SetVisible(SelectMode);
    if (!SelectMode) edtPFName.SetText("");
    const bool any = !ProfilesQuery->IsEmpty();
    btnOK.SetEnabled(any);
    btnSave.SetEnabled(any);
    btnDelete.SetEnabled(any);
}

// A name of only spaces, such as "  ", disables Save.
void TProfilesData::edtPFNameChange() { btnSave.SetEnabled(!Trim(edtPFName.Text()).empty()); }

// In save mode, clicking a row copies its name into the edit so that a save replaces that profile,
// then reapplies the Save button's rule to the new text.
void TProfilesData::dbgProfilesClick() {
    if (SelectMode || ProfilesQuery->IsEmpty()) return;
    edtPFName.SetText(ProfilesQuery->FieldByName("PFName")->AsString());
    edtPFNameChange();
}

// In save mode a double-click saves under the row's name, asking before replacing it, just as the
// Save button does.
void TProfilesData::dbgProfilesDblClick() {
    if (SelectMode) {
        if (!ProfilesQuery->IsEmpty()) CloseWithOk = true;
        return;
    }
    dbgProfilesClick();
    btnSaveClick();
}

void TProfilesData::btnSaveClick() {
    LogWrite("Profile Save Clicked");
    // The name is trimmed before the lookup, so "A " finds the profile "A".
    edtPFName.SetText(Trim(edtPFName.Text()));
    // The dialog closes with OK when no profile has the name or when the user agrees to replace
    // the one that does.
    if (!ProfilesQuery->Locate("PFName", Variant(edtPFName.Text()), 0) ||
        WorkConfirm("Do you want to replace this profile?"))
        CloseWithOk = true;
}

// Reads the current row, so callers check first that the list is not empty.
int TProfilesData::SelectedProfileNo() const { return ProfilesQuery->FieldByName("PFNo")->AsInteger(); }

void TProfilesData::btnDeleteClick() {
    LogWrite("Profile Delete Selected Profile Clicked");
    if (ProfilesQuery->IsEmpty()) return;
    if (!WorkConfirm("Are you sure you want to delete the selected profile?")) return;
    auto* connection = ProfilesQuery->Connection();
    if (!connection) throw Exception("The profiles are not open.");
    const int pf = SelectedProfileNo();
    RunStoreAction([&] { TProfileStore(connection).DeleteProfile(pf, ProfilesQuery); });
    // Only Delete is disabled here once the last profile is gone.
    if (ProfilesQuery->IsEmpty()) btnDelete.SetEnabled(false);
}

void TProfilesData::btnFilesClick() { LogWrite("Profile .pff Files Clicked"); }

// Throws when the query has no connection.
int TProfilesData::NextProfileNo() {
    auto* connection = ProfilesQuery->Connection();
    if (!connection) throw Exception("The profiles are not open.");
    return TProfileStore(connection).NextProfileNo();
}

void TProfilesData::SaveProfileToFile(const std::string& fileName) {
    if (ProfilesQuery->IsEmpty()) throw Exception("There is no profile to save.");
    std::vector<std::string> lines{"<PROFILES>"};
    // PFNO is left out of the file because load gives each profile a new number. The name is
    // upper-case because AppendRowElements compares upper-cased field names.
    AppendRowElements(lines, *ProfilesQuery, "PFNO");
    const int pf = SelectedProfileNo();
    RunStoreReading([&] {
        for (const TChildTable& child : kChildTables) {
            TLdbQuery q(this);
            q.SetDatabaseName(ProfilesQuery->DatabaseName());
            // The profile number is bound as a parameter, and the only other text comes from
            // kChildTables.
            q.SQL().SetText(std::string("select * from ") + child.Table + " where " + child.KeyColumn + " = :pPF");
            q.ParamByName("pPF")->SetAsInteger(pf);
            q.Open();
            for (; !q.Eof(); q.Next()) AppendRecordLines(lines, child.Tag, child.Columns, q);
        }
    });
    lines.push_back("</PROFILES>");
    // The closing root tag comes last, and load checks for it to detect a file that was cut short.
    SaveHexLines(fileName, lines);
}

void TProfilesData::SaveSelectedFormtoFile1Click() {
    if (ProfilesQuery->IsEmpty()) return;
    // Keeps the folder of the last chosen file and suggests the profile's name there: a last file
    // "D/a.pff" and the profile "B" give "D/B.pff".
    SaveDialog1->FileName =
        ExtractFilePath(SaveDialog1->FileName) + ProfilesQuery->FieldByName("PFName")->AsString() + ".pff";
    if (!SaveDialog1->Execute()) return;
    SaveProfileToFile(SaveDialog1->FileName);
}

void TProfilesData::LoadProfileFromFile(const std::string& fileName) {
    THyperParse parser;
    // An empty file, a file that is not hex, or a file without a final </PROFILES> throws here,
    // before the database is touched.
    TokenizeSavedLines(parser, LoadHexLines(fileName), fileName, "PROFILES");
    const TSectionRule profileRule{"Profiles", "Profiles section", "GROUPS,GROUPQ,MASTER,POINTS,/PROFILES",
                                   false, true, true, "PFNAME"};
    auto* connection = ProfilesQuery->Connection();
    if (!connection) throw Exception("The profiles are not open.");
    {
        // A load that fails leaves the list as it was.
        TListKept kept(*ProfilesQuery, "PFNo");
        RunStoreAction([&] {
            // The whole file is one transaction: a load the user ends at a
            // bad record leaves the database as it was.
            TStoreTransaction transaction(connection);
            // One reader for the whole file, so column lists and insert statements are reused from
            // record to record.
            TSavedFileReader reader(this, ProfilesQuery->DatabaseName(), fileName);
            // The number of the profile being loaded; child rows are inserted under it.
            Int64 p = 0;
            bool profileLoaded = false;
            int i = 0;
            // Each pass reads at most one profile section and then one record of each child table
            // that stands at i.
            while (i < parser.Count()) {
                const int before = i;
                if (parser.Items(i).TagName == "PROFILES") {
                    // A fresh number per PROFILES tag, so a loaded profile never lands on an
                    // existing one and two profiles in one file get two numbers.
                    p = NextProfileNo();
                    // False when the user chose to continue past a bad profile record.
                    profileLoaded = reader.ReadSection(parser, i, profileRule, {{"PFNo", p}});
                }
                for (const TChildTable& child : kChildTables) {
                    // The bound check comes first because a record read earlier in this pass may
                    // have reached the end of the tokens.
                    if (i >= parser.Count() || parser.Items(i).TagName != child.Tag) continue;
                    const TSectionRule rule{child.Table, std::string(child.Table) + " section", child.StopList,
                                            true, false, false, child.Required};
                    // The rows of a profile that was not loaded would belong
                    // to the next profile saved under its number.
                    if (profileLoaded)
                        reader.ReadSection(parser, i, rule, {{child.KeyColumn, p}});
                    else
                        TSavedFileReader::SkipRecord(parser, i, rule);
                }
                // A token that starts nothing, such as the closing </PROFILES>, is stepped over so
                // the loop always advances.
                if (i == before) ++i;
            }
            // Reached only when every record is read or skipped; a throw from any record leaves
            // Commit unreached.
            transaction.Commit();
        });
    }
    // The new profile shows in the list.
    RunStoreReading([&] { ReopenAt(*ProfilesQuery, "PFNo", Null()); });
}

void TProfilesData::LoadFormFile1Click() {
    // A cancelled dialog loads nothing.
    if (!OpenDialog1->Execute()) return;
    LoadProfileFromFile(OpenDialog1->FileName);
}
