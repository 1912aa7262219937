/*
 * Edits which question groups each question belongs to, over two tables. GroupsTable holds
 * numbered group descriptions, and QuestionGroupsTable holds one list string per question, such as
 * "(1,3,4)", where 1 is the overall group every list begins with. The button handlers add and
 * remove groups and memberships by rewriting those strings, and deleting a group also strips it
 * from every question's list. SaveToFile writes one tab-separated line of quoted descriptions,
 * then each question's list, through SaveHexLines. ReadFromFile checks all those lines before it
 * replaces the tables' contents.
 */
#include "app/GroupSetupData.h"

#include <algorithm>

#include "app/Brand.h"
#include "app/SavedFiles.h"
#include "app/WorkPrompts.h"
#include "platform/core/Exception.h"
#include "platform/core/Strings.h"
#include "platform/data/Field.h"

TGroupSetupData::TGroupSetupData(TComponent* owner) : TComponent(owner) {
    SaveDialog1 = new TSaveDialog(this);
    // The dialog asks before an existing file is replaced.
    SaveDialog1->Options |= ofOverwritePrompt;
    SaveDialog1->DefaultExt = "TGS";
    SaveDialog1->Filter = "Test Group Settings (*.TGS)|*.TGS";
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->DefaultExt = "TGS";
    OpenDialog1->Filter = "Test Group Settings (*.TGS)|*.TGS";
}

void TGroupSetupData::FormShow() {
    Caption = CurrentBrand() == TBrand::Ombrix ? "Ombrix Question Groups Setup" : "Veltmach Question Groups Setup";
    // Both tables start on their first record each time the form is shown.
    GroupsTable->First();
    QuestionGroupsTable->First();
}

int TGroupSetupData::CurrentGroup() const { return GroupsTable->FieldByName("GGroupNo")->AsInteger(); }

bool TGroupSetupData::GroupInList(const std::string& list, int group) {
    // A group is matched with a comma before it and a comma or ")" after it. So 3 is found in
    // "(1,3,4)" but not in "(1,13)" or "(1,34)"; group 1, which has no comma before it, is never
    // reported.
    const std::string g = "," + std::to_string(group);
    return list.find(g + ",") != std::string::npos || list.find(g + ")") != std::string::npos;
}

std::string TGroupSetupData::AddGroupToList(const std::string& list, int group) {
    const std::size_t close = list.find(')');
    // A list without its closing parenthesis is not a group list; it is
    // left as it is rather than made worse.
    if (group == 1 || close == std::string::npos || GroupInList(list, group)) return list;
    // The group is inserted before ")" and not sorted: adding 2 to "(1,3)" gives "(1,3,2)".
    return list.substr(0, close) + "," + std::to_string(group) + list.substr(close);
}

std::string TGroupSetupData::RemoveGroupFromList(const std::string& list, int group) {
    const std::string g = "," + std::to_string(group);
    // The first form found is removed along with its comma. Removing 3 from "(1,3,4)" gives
    // "(1,4)", and from "(1,3)" gives "(1)".
    std::size_t at = list.find(g + ",");
    if (at != std::string::npos) return list.substr(0, at) + list.substr(at + g.size());
    at = list.find(g + ")");
    if (at != std::string::npos) return list.substr(0, at) + list.substr(at + g.size());
    return list;
}

void TGroupSetupData::BitBtn3Click() {
    std::string name;
    // The description column keeps bytes: the box takes as many, so a name
    // in Greek or Cyrillic letters stops where the column ends, in sight,
    // instead of being cut when it is stored.
    const int size = GroupsTable->FieldByName("GGroupDesc")->Size();
    // A cancelled box or a blank name adds nothing; a negative field size is passed as 0.
    if (!WorkInputQuery("New Group", "Enter a new group name.", name, static_cast<std::size_t>(std::max(size, 0))) ||
        Trim(name).empty())
        return;
    // The highest number + 1, so a number is never given twice.
    int next = 1;
    GroupsTable->First();
    // The whole table is scanned: numbers 1, 2 and 5 give 6, and an empty table gives 1.
    for (; !GroupsTable->Eof(); GroupsTable->Next()) next = std::max(next, CurrentGroup() + 1);
    GroupsTable->Append();
    GroupsTable->FieldByName("GGroupNo")->SetAsInteger(next);
    GroupsTable->FieldByName("GGroupDesc")->SetAsString(name);
    GroupsTable->Post();
}

void TGroupSetupData::btnDeleteGroupClick() {
    if (GroupsTable->IsEmpty()) return;
    const int g = CurrentGroup();
    // Group 1 is the overall group every list starts with, so it is refused here.
    if (g == 1) {
        WorkMessage(wmInformation, "Cannot delete the overall group.");
        return;
    }
    if (!WorkConfirm("Are you sure that you want to delete this group?")) return;
    TField* groups = QuestionGroupsTable->FieldByName("QGroups");
    // Questions whose list does not change are skipped, so only rows that held the group are
    // edited and posted.
    for (QuestionGroupsTable->First(); !QuestionGroupsTable->Eof(); QuestionGroupsTable->Next()) {
        const std::string list = groups->AsString();
        const std::string changed = RemoveGroupFromList(list, g);
        if (changed == list) continue;
        QuestionGroupsTable->Edit();
        groups->SetAsString(changed);
        QuestionGroupsTable->Post();
    }
    // Only QuestionGroupsTable moved in the loop, so GroupsTable still stands on the group being
    // deleted.
    GroupsTable->Delete();
    GroupsTable->First();
    QuestionGroupsTable->First();
}

void TGroupSetupData::btnAddQuestionClick() {
    if (GroupsTable->IsEmpty() || QuestionGroupsTable->IsEmpty()) return;
    TField* groups = QuestionGroupsTable->FieldByName("QGroups");
    const std::string list = groups->AsString();
    // The unchanged-list check keeps the row out of edit state when the current group is already a
    // member, or is group 1.
    const std::string changed = AddGroupToList(list, CurrentGroup());
    if (changed == list) return;
    QuestionGroupsTable->Edit();
    groups->SetAsString(changed);
    QuestionGroupsTable->Post();
}

void TGroupSetupData::btnRemoveQuestionClick() {
    if (GroupsTable->IsEmpty() || QuestionGroupsTable->IsEmpty()) return;
    TField* groups = QuestionGroupsTable->FieldByName("QGroups");
    const std::string list = groups->AsString();
    const std::string changed = RemoveGroupFromList(list, CurrentGroup());
    if (changed == list) return;
    QuestionGroupsTable->Edit();
    groups->SetAsString(changed);
    QuestionGroupsTable->Post();
}

std::string GroupDescriptionsLine(const std::vector<std::string>& descriptions) {
    std::string line;
    for (std::size_t k = 0; k < descriptions.size(); ++k) {
        if (k) line += '\t';
        // Inner quotes are doubled and items are joined by tabs: the descriptions a and say "b"
        // give "a", a tab, then "say ""b""".
        line += '"' + StringReplace(descriptions[k], "\"", "\"\"", {rfReplaceAll}) + '"';
    }
    return line;
}

bool ParseGroupDescriptionsLine(const std::string& line, std::vector<std::string>& descriptions) {
    descriptions.clear();
    std::size_t i = 0;
    while (true) {
        std::string item;
        // A quoted part has "" read as one quote; any text after it up to the next tab is added as
        // it stands. An empty line gives one empty description, and a trailing tab gives an empty
        // last item.
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                // An unclosed quote rejects the whole line.
                if (i >= line.size()) return false;  // the closing quote is missing
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += line[i++];
            }
        }
        // Text after the quoted part, or an item written without quotes.
        while (i < line.size() && line[i] != '\t') item += line[i++];
        descriptions.push_back(item);
        if (i >= line.size()) return true;
        ++i;  // the TAB
    }
}

void TGroupSetupData::SaveToFile(const std::string& fileName) {
    std::vector<std::string> descriptions;
    for (GroupsTable->First(); !GroupsTable->Eof(); GroupsTable->Next())
        descriptions.push_back(GroupsTable->FieldByName("GGroupDesc")->AsString());
    std::vector<std::string> lines{GroupDescriptionsLine(descriptions)};
    for (QuestionGroupsTable->First(); !QuestionGroupsTable->Eof(); QuestionGroupsTable->Next())
        lines.push_back(QuestionGroupsTable->FieldByName("QGroups")->AsString());
    GroupsTable->First();
    QuestionGroupsTable->First();
    SaveHexLines(fileName, lines);
}

namespace {

// "(1)" or "(1,3,4)": the overall group first, then group numbers that fit
// a 32-bit integer.
bool IsGroupList(const std::string& list) {
    // The list must begin "(1" and end ")"; the loop checks what lies between.
    if (list.size() < 3 || list.compare(0, 2, "(1") != 0 || list.back() != ')') return false;
    bool digitBefore = true;
    std::size_t digits = 1;
    Int64 number = 1;
    for (std::size_t k = 2; k + 1 < list.size(); ++k) {
        const char c = list[k];
        if (c == ',') {
            if (!digitBefore) return false;
            digitBefore = false;
            digits = 0;
            number = 0;
        } else if (c >= '0' && c <= '9') {
            // A digit straight after "(1" would make the first number something other than 1.
            if (k == 2) return false;  // "(12)" does not begin with group 1
            digitBefore = true;
            number = number * 10 + (c - '0');
            // At most 10 digits and no more than 2147483647, so "(1,2147483648)" is rejected.
            // Leading zeros count toward the 10.
            if (++digits > 10 || number > 2147483647) return false;
        } else {
            return false;
        }
    }
    // A list ending in a comma, such as "(1,)", is refused.
    return digitBefore;
}

}  // namespace

void TGroupSetupData::ReadFromFile(const std::string& fileName) {
    // The whole file is checked before the tables are touched: a file that
    // is not a question groups file changes nothing.
    const std::vector<std::string> lines = LoadHexLines(fileName);
    std::vector<std::string> descriptions;
    // An empty file, a first line that does not parse or any malformed list rejects the file
    // before a table is touched.
    bool valid = !lines.empty() && ParseGroupDescriptionsLine(lines[0], descriptions);
    for (std::size_t k = 1; valid && k < lines.size(); ++k) valid = IsGroupList(lines[k]);
    if (!valid) throw Exception("The file \"" + fileName + "\" is not a question groups file.");
    // Texts longer than the tables keep would be cut or refused half-way.
    const int descriptionSize = GroupsTable->FieldByName("GGroupDesc")->Size();
    const int listSize = QuestionGroupsTable->FieldByName("QGroups")->Size();
    // The column keeps bytes: a Greek or Cyrillic letter takes two, so such
    // a description fits in half as many letters as a Latin one.
    for (std::size_t k = 0; k < descriptions.size(); ++k)
        if (descriptionSize > 0 && descriptions[k].size() > static_cast<std::size_t>(descriptionSize))
            throw Exception("The file \"" + fileName + "\" names group " + std::to_string(k + 1) +
                            " with a description longer than a group description holds (" +
                            std::to_string(descriptionSize) + " bytes: " + std::to_string(descriptionSize) +
                            " Latin letters, fewer of other scripts).");
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (listSize > 0 && static_cast<int>(lines[k].size()) > listSize)
            throw Exception("The file \"" + fileName + "\" holds a group list longer than " +
                            std::to_string(listSize) + " characters in line " + std::to_string(k + 1) + ".");

    // The old groups are deleted from the front until none remain. The file's groups are then
    // numbered from 1 in the order of the file.
    while (!GroupsTable->IsEmpty()) {
        GroupsTable->First();
        GroupsTable->Delete();
    }
    for (std::size_t k = 0; k < descriptions.size(); ++k) {
        GroupsTable->Append();
        GroupsTable->FieldByName("GGroupNo")->SetAsInteger(static_cast<int>(k) + 1);
        GroupsTable->FieldByName("GGroupDesc")->SetAsString(descriptions[k]);
        GroupsTable->Post();
    }
    std::size_t line = 1;
    // Lists go to questions in table order until either side runs out. Extra lines are ignored,
    // and questions beyond the file keep their lists.
    for (QuestionGroupsTable->First(); !QuestionGroupsTable->Eof() && line < lines.size(); QuestionGroupsTable->Next()) {
        QuestionGroupsTable->Edit();
        QuestionGroupsTable->FieldByName("QGroups")->SetAsString(lines[line++]);
        QuestionGroupsTable->Post();
    }
    GroupsTable->First();
    QuestionGroupsTable->First();
}

void TGroupSetupData::btnSaveClick() {
    // A cancelled dialog changes nothing; the same holds for reading.
    if (!SaveDialog1->Execute()) return;
    SaveToFile(SaveDialog1->FileName);
}

void TGroupSetupData::btnReadClick() {
    if (!OpenDialog1->Execute()) return;
    ReadFromFile(OpenDialog1->FileName);
}
