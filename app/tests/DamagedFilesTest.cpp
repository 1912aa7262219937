// Saved files edited by hand or damaged: text in a number column, a value
// out of range, a required element missing. Each .pff and .tsf case asks
// whether to go on loading, naming the column and the value; answered No,
// the database file (read by the sqlite3 shell) and the lists on screen
// are as before. A damaged .TGS file is refused with a clear message and
// leaves the groups tables alone.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "app/GroupSetupData.h"
#include "app/ProfilesData.h"
#include "app/SavedFiles.h"
#include "app/TestSetsData.h"
#include "app/tests/SavedFilesTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/FileUtils.h"

namespace {

struct TDamage {
    const char* name;
    std::vector<std::string> lines;
    const char* section;  // in the prompt
    const char* message;  // part of the error in the prompt
};

class DamagedFilesTest : public WorkFixture, public TSavedDatabase {
protected:
    void SetUp() override {
        Configure(3, 3, 4);
        OpenDatabase(home.Dir());
        file = home.Dir() + "DataDB.ldd";
        AddStudent(1234, "AB ");
        profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
        profiles->RequestLive = true;
        profiles->Open();
        TProfileData data;
        data.TestName = "Kept";
        data.RelQuest = "3";
        TProfileStore(conn).SaveProfile(*profiles, "Biology", data, {{1, "Overall Group"}}, {{1, "(1)"}}, {"A"},
                                        {{"1", ""}});
        TProfileStore(conn).SaveProfile(*profiles, "Algebra", data, {}, {}, {}, {});
        // The lists, as read, stand on a row that is not their first.
        profiles->Close();
        profiles->Open();
        ASSERT_TRUE(profiles->Locate("PFName", Variant("Biology"), 0));
        sets = std::make_unique<TTestSetsData>(nullptr);
        sets->DatabaseName = "LdbConnection1";
        sets->QtyQuestions = 3;
        sets->DataTable = work->qmtData;
        sets->FormShow();
        sets->edtPFName.SetText("Monday");
        sets->btnSaveClick();
        sets->edtPFName.SetText("Tuesday");
        sets->btnSaveClick();
        ASSERT_TRUE(sets->qrySets->Locate("DSName", Variant("Tuesday"), 0));
        profileDialog = std::make_unique<TProfilesData>(nullptr);
        profileDialog->ProfilesQuery = profiles.get();
    }
    void TearDown() override {
        sets.reset();
        profileDialog.reset();
        profiles.reset();
        form.reset();
        WorkFixture::TearDown();
    }
    // The whole database as the sqlite3 shell dumps it.
    std::string Dump() { return SqliteShell(file, ".dump"); }
    // A list on screen: its rows and the current one.
    static std::string Shown(TDataSet* q, const char* column) {
        std::string current = q->IsEmpty() ? "" : q->FieldByName(column)->AsString();
        std::string all;
        for (q->First(); !q->Eof(); q->Next()) all += q->FieldByName(column)->AsString() + ";";
        q->Locate(column, Variant(current), 0);
        return all + " at " + current;
    }
    std::string Path(const std::string& name) const { return home.Dir() + name; }
    // Each damaged file is loaded and the prompt answered No: the prompt
    // names the section and the fault, and the database file and the list
    // on screen are as they were.
    void ExpectEachRefused(const TDamage* cases, std::size_t count, const std::string& fileName,
                           const std::function<void(const std::string&)>& load, TDataSet* list, const char* column) {
        const std::string dump = Dump();
        const std::string shown = Shown(list, column);
        for (const TDamage* c = cases; c != cases + count; ++c) {
            SCOPED_TRACE(c->name);
            WriteEncoded(Path(fileName), c->lines);
            prompts.No("Do you want to continue loading?");
            EXPECT_THROW(load(Path(fileName)), Exception);
            ASSERT_FALSE(prompts.Seen().empty());
            const std::string text = prompts.Seen().back().Text;
            EXPECT_NE(text.find(std::string("(") + c->section + ") with message"), std::string::npos) << text;
            EXPECT_NE(text.find(c->message), std::string::npos) << text;
            EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
            EXPECT_EQ(Dump(), dump);
            EXPECT_EQ(Shown(list, column), shown);
            prompts.Clear();
        }
    }

    std::string file;
    std::unique_ptr<TLdbQuery> profiles;
    std::unique_ptr<TTestSetsData> sets;
    std::unique_ptr<TProfilesData> profileDialog;
};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(DamagedFilesTest, ADamagedPffAsksAndNoLeavesDatabaseAndListAsTheyWere) {
    REQUIRE_SQLITE_SHELL();
    const std::vector<std::string> head{"<PROFILES>", "  <PFName>Hand</PFName>"};
    const std::vector<std::string> group{"  <GROUPS>", "    <PGGroupNo>1</PGGroupNo>", "    <PGDesc>All</PGDesc>",
                                         "  </GROUPS>"};
    const TDamage cases[] = {
        {"text in a number column",
         Joined({head, {"  <PFDefExpFmt>abc</PFDefExpFmt>"}, group, {"</PROFILES>"}}),
         "Profiles section", "'abc' is not a valid integer value for column \"PFDefExpFmt\"."},
        {"text in a logical column", Joined({head, {"  <PFSounds>loud</PFSounds>"}, group, {"</PROFILES>"}}),
         "Profiles section", "'loud' is not a valid logical value for column \"PFSounds\"."},
        {"a value out of range",
         Joined({head, group,
                 {"  <POINTS>", "    <PVQuestion>99999999999</PVQuestion>", "    <PVValue>1</PVValue>", "  </POINTS>",
                  "</PROFILES>"}}),
         "Points section", "'99999999999' is out of range for column \"PVQuestion\"."},
        {"a number that is text",
         Joined({head, group,
                 {"  <POINTS>", "    <PVQuestion>1</PVQuestion>", "    <PVValue>two</PVValue>", "  </POINTS>",
                  "</PROFILES>"}}),
         "Points section", "'two' is not a valid floating point value for column \"PVValue\"."},
        {"a required element missing",
         Joined({head, {"  <GROUPS>", "    <PGDesc>No number</PGDesc>", "  </GROUPS>", "</PROFILES>"}}),
         "Groups section", "has no <PGGROUPNO> element."},
    };
    const std::string dump = Dump();
    ExpectEachRefused(cases, std::size(cases), "hand.pff",
                      [&](const std::string& name) { profileDialog->LoadProfileFromFile(name); }, profiles.get(),
                      "PFName");

    // Yes goes on: a profile row that failed takes its groups with it
    // (they would belong to the next profile of that number); a child
    // record that failed leaves the rest of its profile.
    WriteEncoded(Path("hand.pff"), cases[0].lines);
    prompts.Yes("Do you want to continue loading?");
    profileDialog->LoadProfileFromFile(Path("hand.pff"));
    EXPECT_EQ(Dump(), dump);
    WriteEncoded(Path("hand.pff"), cases[2].lines);
    prompts.Yes("Do you want to continue loading?");
    profileDialog->LoadProfileFromFile(Path("hand.pff"));
    EXPECT_EQ(Rows("select PFNo, PFName from Profiles order by PFNo"),
              (std::vector<std::string>{"1|Biology", "2|Algebra", "3|Hand"}));
    EXPECT_EQ(Rows("select PGProfile, PGDesc from Groups order by PGProfile"),
              (std::vector<std::string>{"1|Overall Group", "3|All"}));
    EXPECT_EQ(Scalar("select count(*) from Points where PVProfile = 3"), "0");
    EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
}

TEST_F(DamagedFilesTest, ADamagedTsfAsksAndNoLeavesDatabaseAndListAsTheyWere) {
    REQUIRE_SQLITE_SHELL();
    const std::vector<std::string> head{"<DATASETS>", "  <DSType>TEST</DSType>", "  <DSName>Hand</DSName>"};
    auto detail = [](const char* question, const char* id, const char* value = "A", const char* points = "1") {
        std::vector<std::string> d{"  <DATADETAIL>"};
        if (question) d.push_back(std::string("    <DDQuestion>") + question + "</DDQuestion>");
        d.push_back(std::string("    <DDValue>") + value + "</DDValue>");
        d.push_back(std::string("    <DDStdID>") + id + "</DDStdID>");
        d.push_back(std::string("    <DDPoints>") + points + "</DDPoints>");
        d.push_back("  </DATADETAIL>");
        return d;
    };
    const TDamage cases[] = {
        {"text in a number column", Joined({head, detail("1", "77"), detail("two", "77"), {"</DATASETS>"}}),
         "Detail Data section", "'two' is not a valid integer value for column \"DDQuestion\"."},
        {"a value out of range",
         Joined({head, {"  <DSNumQuest>3000000000</DSNumQuest>"}, detail("1", "77"), {"</DATASETS>"}}),
         "DataSet section", "'3000000000' is out of range for column \"DSNumQuest\"."},
        {"a student ID that is text", Joined({head, detail("1", "77"), detail("2", "7x7"), {"</DATASETS>"}}),
         "Detail Data section", "'7x7' is not a valid integer value for column \"DDStdID\"."},
        {"a date that is none", Joined({head, {"  <DSModifyDate>31/31/2026</DSModifyDate>"}, {"</DATASETS>"}}),
         "DataSet section", "'31/31/2026' is not a valid date for column \"DSModifyDate\"."},
        {"a required element missing", Joined({head, detail("1", "77"), detail(nullptr, "77"), {"</DATASETS>"}}),
         "Detail Data section", "has no <DDQUESTION> element."},
        // Values the database would keep cut, or a student without an ID.
        {"an empty student ID", Joined({head, detail("1", "77"), detail("2", ""), {"</DATASETS>"}}),
         "Detail Data section", "has an empty <DDSTDID> element."},
        {"an answer longer than its column",
         Joined({head, detail("1", "77"), detail("2", "77", "ABCDEFGHIJK"), {"</DATASETS>"}}), "Detail Data section",
         "'ABCDEFGHIJK' is longer than column \"DDValue\" holds (10 bytes)."},
        {"points longer than their column",
         Joined({head, detail("1", "77"), detail("2", "77", "A", "1234567"), {"</DATASETS>"}}), "Detail Data section",
         "'1234567' is longer than column \"DDPoints\" holds (6 bytes)."},
    };
    ExpectEachRefused(cases, std::size(cases), "hand.tsf",
                      [&](const std::string& name) { sets->LoadTestSetFromFile(name); }, sets->qrySets, "DSName");
    // Yes: the set and its good rows are loaded, the bad row is not.
    WriteEncoded(Path("hand.tsf"), cases[0].lines);
    prompts.Yes("Do you want to continue loading?");
    sets->LoadTestSetFromFile(Path("hand.tsf"));
    EXPECT_EQ(Rows("select DSID, DSName from DataSets order by DSID"),
              (std::vector<std::string>{"1|Monday", "2|Tuesday", "3|Hand"}));
    EXPECT_EQ(Rows("select DDQuestion, DDStdID from DataDetail where DSID = 3"), std::vector<std::string>{"1|77"});
    EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
}

// A file cut short at any byte (an interrupted copy, a full disk) is refused
// as incomplete before anything is loaded: no question is asked and the
// database and the lists are as they were. A .TGS file has no closing tag:
// a cut inside a line is refused too; a cut right after a line end leaves a
// shorter file, which that format allows.
TEST_F(DamagedFilesTest, AFileCutShortAtAnyByteIsRefusedAsIncomplete) {
    REQUIRE_SQLITE_SHELL();
    TGroupSetupData groups;
    groups.GroupsTable = work->qmtGroups;
    groups.QuestionGroupsTable = work->qmtQGroups;
    auto groupsShown = [&] {
        std::string all;
        for (work->qmtGroups->First(); !work->qmtGroups->Eof(); work->qmtGroups->Next())
            all += work->qmtGroupsGGroupDesc->AsString() + ";";
        for (work->qmtQGroups->First(); !work->qmtQGroups->Eof(); work->qmtQGroups->Next())
            all += work->qmtQGroupsQGroups->AsString() + ";";
        return all;
    };
    const std::string counts =
        "select (select count(*) from Profiles), (select count(*) from Groups), (select count(*) from GroupQ), "
        "(select count(*) from Master), (select count(*) from Points), (select count(*) from DataSets), "
        "(select count(*) from DataDetail)";
    const struct {
        const char* golden;
        std::function<void(const std::string&)> load;
        std::function<std::string()> shown;
        bool lineEndsAllowed;
    } files[] = {
        {"Biology.pff", [&](const std::string& f) { profileDialog->LoadProfileFromFile(f); },
         [&] { return Shown(profiles.get(), "PFName"); }, false},
        {"Monday.tsf", [&](const std::string& f) { sets->LoadTestSetFromFile(f); },
         [&] { return Shown(sets->qrySets, "DSName"); }, false},
        {"groups.TGS", [&](const std::string& f) { groups.ReadFromFile(f); }, groupsShown, true},
    };
    const std::string dump = Dump();
    const std::string rows = Scalar(counts);
    for (const auto& file : files) {
        SCOPED_TRACE(file.golden);
        const std::string whole = ReadBytes(SavedGolden(file.golden));
        const std::string shown = file.shown();
        const std::string cut = Path(std::string("cut") + ExtractFileExt(file.golden));
        int refused = 0;
        for (std::size_t size = 1; size < whole.size(); ++size) {
            if (file.lineEndsAllowed && size >= 2 && whole.compare(size - 2, 2, "\r\n") == 0) continue;
            std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
            try {
                file.load(cut);
                ADD_FAILURE() << "a cut after " << size << " of " << whole.size() << " bytes loaded";
            } catch (const Exception& e) {
                ++refused;
                EXPECT_EQ(e.Message, "The file \"" + cut +
                                         "\" is incomplete: it was cut short, perhaps by an interrupted copy or a "
                                         "full disk. Nothing was loaded.")
                    << size;
            }
            ASSERT_TRUE(prompts.Seen().empty()) << size;
            ASSERT_EQ(Scalar(counts), rows) << size;
            ASSERT_EQ(file.shown(), shown) << size;
        }
        EXPECT_GT(refused, 100);
        EXPECT_EQ(Dump(), dump);
    }
    // The whole files load.
    for (const auto& file : files) file.load(SavedGolden(file.golden));
    EXPECT_NE(Scalar(counts), rows);
}

// A record that runs to the end of the file's tokens (a record cut inside a
// tag, the closing root tag still standing, as a hand-damaged file has it):
// the reader says the file ends inside a record, in place of the
// tokenizer's "List index out of bounds", and inserts nothing.
TEST_F(DamagedFilesTest, ARecordCutInsideATagSaysTheFileEndsInsideIt) {
    const std::string name = Path("cut.tsf");
    const std::string dump = Dump();
    const struct {
        std::vector<std::string> lines;
        TSectionRule rule;
        std::vector<std::pair<std::string, Int64>> fixed;
        const char* table;
    } cases[] = {
        {{"<DATASETS>", "  <DSName>Cut</DSName>", "  <DATADETAIL>", "    <DDQuestion>1</DDQuestion>", "    <DDVal", "</DATASETS>"},
         {"DataDetail", "Detail Data section", ",/DATASETS", true, false, false, "DDQUESTION"},
         {{"DDID", 99}, {"DSID", 99}},
         "DataDetail"},
        {{"<DATASETS>", "  <DSName>Cut</DSName>", "  <DSTes", "</DATASETS>"},
         {"DataSets", "DataSet section", "DATADETAIL,/DATASETS", false, true, true, "DSNAME"},
         {{"DSID", 99}},
         "DataSets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        THyperParse tokens;
        TokenizeSavedLines(tokens, c.lines, name, "DATASETS");
        int i = 0;
        while (i < tokens.Count() && tokens.Items(i).TagName != (c.rule.ChildRecord ? "DATADETAIL" : "DATASETS")) ++i;
        ASSERT_LT(i, tokens.Count());
        TSavedFileReader reader(form.get(), "LdbConnection1", name);
        prompts.No("Do you want to continue loading?");
        EXPECT_THROW(reader.ReadSection(tokens, i, c.rule, c.fixed), Exception);
        ASSERT_FALSE(prompts.Seen().empty());
        const std::string text = prompts.Seen().back().Text;
        EXPECT_NE(text.find("The file \"" + name + "\" ends inside a record of the " + c.table +
                            " table: it is damaged or was cut short."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("List index"), std::string::npos) << text;
        prompts.Clear();
    }
    EXPECT_EQ(Dump(), dump);
}

TEST_F(DamagedFilesTest, ADamagedTgsIsRefusedAndLeavesTheGroupsAlone) {
    TGroupSetupData dialog;
    dialog.GroupsTable = work->qmtGroups;
    dialog.QuestionGroupsTable = work->qmtQGroups;
    const std::string description(31, 'x');
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {"text in a group number", {"\"Overall\"\t\"Two\"", "(1)", "(1,two)", "(1)"}, "is not a question groups file"},
        {"a group number out of range", {"\"Overall\"", "(1,99999999999)"}, "is not a question groups file"},
        {"a description too long", {"\"Overall\"\t\"" + description + "\"", "(1,2)"}, "longer than a group description holds (30 bytes"},
        {"the descriptions missing", {}, "is not a question groups file"},
    };
    const std::vector<std::string> groups{"1 Overall Group"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteEncoded(Path("hand.TGS"), c.lines);
        try {
            dialog.ReadFromFile(Path("hand.TGS"));
            ADD_FAILURE() << "read without a word";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
        }
        std::vector<std::string> rows, lists;
        for (work->qmtGroups->First(); !work->qmtGroups->Eof(); work->qmtGroups->Next())
            rows.push_back(work->qmtGroupsGGroupNo->AsString() + " " + work->qmtGroupsGGroupDesc->AsString());
        for (work->qmtQGroups->First(); !work->qmtQGroups->Eof(); work->qmtQGroups->Next())
            lists.push_back(work->qmtQGroupsQGroups->AsString());
        EXPECT_EQ(rows, groups);
        EXPECT_EQ(lists, (std::vector<std::string>{"(1)", "(1)", "(1)"}));
    }
}

}  // namespace
