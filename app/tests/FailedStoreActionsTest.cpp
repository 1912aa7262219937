// A store action that another program's hold on the database ends, as the
// teacher meets it in the wizard's profiles dialog (Save, Delete Selected
// Profile and a .pff file loaded) and test sets dialog (Save and a .tsf
// file loaded), each stopped with the wait window's Cancel or by the wait
// running out. The list stays open on the row it stood on, the action
// waited once, and when the other program lets go the next Delete, Save
// and Select work in the same wizard.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/KVN_Utils.h"
#include "app/ProfileStore.h"
#include "app/fmProfile.h"
#include "app/fmTestSets.h"
#include "app/tests/ScannerTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/StoreWaitTestSupport.h"
#include "app/tests/WizardFixture.h"
#include "platform/ldb/Ldb.h"

namespace {

class FailedStoreActionsTest : public WizardFixture {
protected:
    void TearDown() override {
        LdbSetBusyTimeout(30000);
        WizardFixture::TearDown();
    }
    std::string File() const { return home.Dir() + "DataDB.ldd"; }
    // A new wizard opened over the database file (made by a first wizard
    // when missing) once the sqlite3 shell has run `sql` on it.
    void FreshWizardOver(const char* sql) {
        if (wizard) CloseWizard();
        if (!std::ifstream(File()).good()) {
            Open();
            CloseWizard();
        }
        SqliteShell(File(), sql);
        Open();
    }
    // A new wizard over a database holding the profiles Algebra (1) and
    // Biology (2), on its Output page or (`configuration`) on its first.
    void WizardWithTwoProfiles(bool configuration) {
        FreshWizardOver("delete from Profiles; insert into Profiles (PFNo, PFName, PFTestName, PFDefExpFmt) "
                        "values (1, 'Algebra', 'Unit 1', 0), (2, 'Biology', 'Unit 2', 0)");
        if (configuration) return;
        WalkToOutputPage("Chemistry");
    }
    // Waiting stopped as the case says: Cancel clicked in the wait window
    // (steps run during the wait), else the wait runs out after runOutMs
    // (a wait to be cancelled runs out only after five seconds). Returns
    // when the action starts.
    std::chrono::steady_clock::time_point StopWaiting(bool cancel, int runOutMs) {
        EXPECT_EQ(LdbSetBusyTimeout(cancel ? 5000 : runOutMs), 0u);
        steps.reset();
        if (cancel)
            steps = std::make_unique<TStepsDuringWait>(std::vector<std::function<void()>>{
                [this] { clock.Advance(kStoreWaitShownAfterMs); },
                [] {
                    if (TCustomForm* wait = ShownStoreWait()) ClickWaitCancel(wait);
                }});
        return std::chrono::steady_clock::now();
    }
    // The wait is over: its window went, and a Cancel was clicked in it.
    void WaitEnded() {
        if (steps) {
            EXPECT_TRUE(steps->AllRan());
        }
        EXPECT_EQ(ShownStoreWait(), nullptr);
    }
    // A dialog shown by a click on `button`; `actions` run once in it and
    // end it.
    template <class TDialog>
    void InDialog(TControl* button, const std::function<void(TDialog&)>& actions) {
        bool ran = false;
        {
            IdleDriver driver([&] {
                if (ran) return;
                if (auto* dialog = ActiveAs<TDialog>()) {
                    ran = true;
                    actions(*dialog);
                }
            });
            ClickThroughWindow(button);
        }
        EXPECT_TRUE(ran) << "the dialog did not show";
    }
    // A name typed into a dialog's name edit after one click on it.
    static void TypeName(TEdit* name, const std::string& text) {
        QWidget* edit = name->Widget();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The profile rows the dialog's list shows, by name.
    static std::string Listed(TfrmProfiles& dialog) {
        std::string all;
        for (int r = 0; r < dialog.dbgProfiles->RowCount(); ++r) all += dialog.dbgProfiles->RowText(r).substr(6, 10) + ";";
        return all;
    }
    // Delete Selected Profile on the list's second row (Biology), answered Yes.
    void DeleteBiology(TfrmProfiles& dialog) {
        dialog.dbgProfiles->ClickRow(1);
        script.Answer(mrYes, "Are you sure you want to delete the selected profile?");
        ClickThroughWindow(dialog.btnDelete);
    }

    std::unique_ptr<TStepsDuringWait> steps;
};

// A file of hex-encoded lines ended by CR LF, as the saved files are.
void WriteHexLines(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& line : lines) out << StrToHex(line) << "\r\n";
}

}  // namespace

// Another program holds the whole database while the teacher saves a
// profile, deletes one or loads one from a .pff file, with Biology
// selected, in the dialog of Save Profile As (Output page) or of Load
// Profile (Configuration page). The wait ends with its window's Cancel or
// when it runs out, once (no second wait for the list), with the plain
// message. The list on screen is still open on Biology, both profiles
// listed. When the other program lets go, Delete works in the dialog, and
// then Save (the database holds what they did) or Select (the wizard shows
// the profile chosen).
TEST_F(FailedStoreActionsTest, AFailedSaveDeleteOrLoadLeavesTheProfilesListOpenOnItsRow) {
    REQUIRE_SQLITE_SHELL();
    const std::string pff = home.Dir() + "Physics.pff";
    WriteHexLines(pff, {"<PROFILES>", "  <PFName>Physics</PFName>", "  <PFTestName>Forces</PFTestName>", "</PROFILES>"});
    enum TAction { Save, Delete, Load };
    struct TCase {
        const char* Name;
        TAction Action;
        bool Cancel;       // else the wait runs out
        bool LoadProfile;  // the dialog of Load Profile, else of Save Profile As
    };
    const TCase cases[] = {
        {"save, cancelled", Save, true, false},
        {"save, run out", Save, false, false},
        {"delete, cancelled", Delete, true, false},
        {"delete, run out", Delete, false, false},
        {"load, cancelled", Load, true, false},
        {"load, run out", Load, false, false},
        {"delete at Load Profile, cancelled", Delete, true, true},
        {"load at Load Profile, run out", Load, false, true},
    };
    constexpr int kRunOutMs = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WizardWithTwoProfiles(c.LoadProfile);
        TButton* opens = c.LoadProfile ? wizard->btnProfile : wizard->BitBtn3;
        ASSERT_TRUE(opens->Widget()->isVisible());
        auto held = std::make_unique<THeldDatabase>(File(), home.Dir());
        ASSERT_TRUE(held->Held());
        // How long the action took, from its click to its message.
        std::chrono::steady_clock::duration took{};
        // Delete, then Save or Select: the dialog ends.
        auto deleteAndEnd = [&](TfrmProfiles& dialog) {
            DeleteBiology(dialog);
            EXPECT_EQ(Listed(dialog), "Algebra   ;");
            if (c.LoadProfile) {
                dialog.dbgProfiles->ClickRow(0);
                ClickThroughWindow(dialog.btnOK);
            } else {
                TypeName(dialog.edtPFName, "Chemistry");
                ClickThroughWindow(dialog.btnSave);
            }
        };
        if (c.Action == Save) {
            script.Answer(mrOk, kDatabaseBusyMessage);
            std::chrono::steady_clock::time_point start;
            InDialog<TfrmProfiles>(opens, [&](TfrmProfiles& dialog) {
                dialog.dbgProfiles->ClickRow(1);
                TypeName(dialog.edtPFName, "Chemistry");
                start = StopWaiting(c.Cancel, kRunOutMs);
                ClickThroughWindow(dialog.btnSave);
            });
            took = std::chrono::steady_clock::now() - start;
            EXPECT_TRUE(wizard->qryProfiles->Active());
            if (wizard->qryProfiles->Active()) {
                EXPECT_EQ(wizard->qryProfiles->RecordCount(), 2);
                EXPECT_EQ(wizard->qryProfiles->FieldByName("PFName")->AsString(), "Biology");
            }
            held->LetGo();
            InDialog<TfrmProfiles>(opens, [&](TfrmProfiles& dialog) {
                EXPECT_EQ(Listed(dialog), "Algebra   ;Biology   ;");
                deleteAndEnd(dialog);
            });
        } else {
            InDialog<TfrmProfiles>(opens, [&](TfrmProfiles& dialog) {
                dialog.dbgProfiles->ClickRow(1);
                if (c.Action == Delete)
                    script.Answer(mrYes, "Are you sure you want to delete the selected profile?");
                else
                    script.AnswerFile(pff);
                script.Answer(mrOk, kDatabaseBusyMessage);
                const auto start = StopWaiting(c.Cancel, kRunOutMs);
                if (c.Action == Delete)
                    ClickThroughWindow(dialog.btnDelete);
                else
                    dialog.LoadFormFile1->Action()->trigger();
                took = std::chrono::steady_clock::now() - start;
                EXPECT_TRUE(wizard->qryProfiles->Active());
                EXPECT_EQ(Listed(dialog), "Algebra   ;Biology   ;");
                EXPECT_EQ(dialog.dbgProfiles->SelectedRow(), 1);
                held->LetGo();
                deleteAndEnd(dialog);
            });
        }
        WaitEnded();
        EXPECT_LT(took, c.Cancel ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(kRunOutMs * 8 / 5))
            << "the action waited more than once";
        if (c.LoadProfile) {
            EXPECT_EQ(wizard->edtTestName->Text(), "Unit 1");
            EXPECT_EQ(SqliteShell(File(), "select PFName from Profiles order by PFName"), "Algebra");
        } else {
            EXPECT_EQ(SqliteShell(File(), "select PFName from Profiles order by PFName"), "Algebra\nChemistry");
            EXPECT_EQ(wizard->qryProfiles->RecordCount(), 2);
        }
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
    }
}

// The test sets dialog on the Scan Tests page under the same hold, with
// Friday selected: Save under a new name and a .tsf file loaded, each
// ended by Cancel or by the wait running out, wait once and leave the list
// of sets open on Friday; when the other program lets go, Save works.
TEST_F(FailedStoreActionsTest, AFailedTestSetSaveOrLoadLeavesTheListOfSetsOpenOnItsRow) {
    REQUIRE_SQLITE_SHELL();
    const std::string tsf = home.Dir() + "Tuesday.tsf";
    WriteHexLines(tsf, {"<DATASETS>", "  <DSType>TEST</DSType>", "  <DSName>Tuesday</DSName>",
                        "  <DSNumQuest>4</DSNumQuest>", "</DATASETS>"});
    struct TCase {
        const char* Name;
        bool Load;    // else Save
        bool Cancel;  // else the wait runs out
    };
    const TCase cases[] = {
        {"save, cancelled", false, true},
        {"save, run out", false, false},
        {"load, cancelled", true, true},
        {"load, run out", true, false},
    };
    constexpr int kRunOutMs = 1000;
    auto listed = [](TfrmTstSets& dialog) {
        std::string all;
        for (int r = 0; r < dialog.dbgTestSets->RowCount(); ++r) all += dialog.dbgTestSets->RowText(r).substr(6, 8) + ";";
        return all;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshWizardOver("delete from DataDetail; delete from DataSets; insert into DataSets (DSID, DSType, DSName, "
                        "DSNumQuest) values (1, 'TEST', 'Monday', 4), (2, 'TEST', 'Friday', 4)");
        WalkToScanTestsPage("Algebra");
        wizard->Work()->ReceiveBytes(Frame("1234", "DCBA"));
        ASSERT_TRUE(wizard->btnTestSets->Widget()->isVisible());

        std::chrono::steady_clock::duration took{};
        InDialog<TfrmTstSets>(wizard->btnTestSets, [&](TfrmTstSets& dialog) {
            dialog.dbgTestSets->ClickRow(1);
            // The dialog reads its list when it shows.
            THeldDatabase held(File(), home.Dir());
            ASSERT_TRUE(held.Held());
            if (c.Load) script.AnswerFile(tsf);
            script.Answer(mrOk, kDatabaseBusyMessage);
            const auto start = StopWaiting(c.Cancel, kRunOutMs);
            if (c.Load) {
                dialog.LoadFormFile1->Action()->trigger();
            } else {
                TypeName(dialog.edtPFName, "Saturday");
                ClickThroughWindow(dialog.btnSave);
            }
            took = std::chrono::steady_clock::now() - start;
            EXPECT_TRUE(dialog.Data->qrySets->Active());
            EXPECT_EQ(listed(dialog), "Monday  ;Friday  ;");
            EXPECT_EQ(dialog.dbgTestSets->SelectedRow(), 1);
            held.LetGo();
            TypeName(dialog.edtPFName, "Saturday");
            ClickThroughWindow(dialog.btnSave);
            EXPECT_EQ(listed(dialog), "Monday  ;Friday  ;Saturday;");
            ClickThroughWindow(dialog.btnCancel);
        });
        WaitEnded();
        EXPECT_LT(took, c.Cancel ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(kRunOutMs * 8 / 5))
            << "the action waited more than once";
        EXPECT_EQ(SqliteShell(File(), "select DSName from DataSets order by DSID"), "Monday\nFriday\nSaturday");
        EXPECT_EQ(SqliteShell(File(), "select count(*) from DataDetail where DSID = 3"), "4");
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
    }
}

namespace {

// What the program says when the database file went while it ran, by what
// stands in its place now.
std::string RemovedMessage(const std::string& file) {
    return "The database file \"" + file +
           "\" was removed while the program was running, so nothing was saved.\r\n"
           "The program now keeps its profiles and test sets in a new, empty database file of that name. To go on "
           "with a copy of the database you kept, put the copy in its place, then try again.";
}
std::string ReplacedMessage(const std::string& file) {
    return "The database file \"" + file +
           "\" was replaced by another file while the program was running, so nothing was saved.\r\n"
           "The program now uses the file in its place; check what its lists show, then try again.";
}
std::string FolderMessage(const std::string& file) {
    return "In place of the database file \"" + file +
           "\" there is a folder, so nothing was saved.\r\n"
           "Move the folder out of the way or rename it, put the database file back in its place, then try again.";
}

// Every table of the program's database, as the sqlite3 shell lists them.
constexpr const char* kAllTables = "DataDetail\nDataSets\nGroupQ\nGroups\nMaster\nPoints\nProfiles";

enum class TFileGone { Removed, Replaced, Folder };

}  // namespace

// The database file removed, replaced by an older copy (as when a backup is
// put back: without the test-set tables, Biology gone and Physics in it) or
// a folder put in its place while the wizard is open on its Output page,
// then Save in the dialog of Save Profile As: the message names the file and
// what happened, and nothing is saved. The next Save Profile As lists the
// rows of the file then in place and saves there, with its answer key:
// a new database with every table when the file was removed, the copy with
// its tables completed, the same file once the folder is gone and the file
// is put back.
TEST_F(FailedStoreActionsTest, AProfileSavedAfterTheDatabaseFileWentIsToldThenSavedInTheFileInItsPlace) {
    REQUIRE_SQLITE_SHELL();
    struct TCase {
        const char* Name;
        TFileGone Gone;
        const char* ListedAfter;  // by the second Save Profile As
        const char* SavedAfter;   // the profiles then in the file
    };
    const TCase cases[] = {
        {"removed", TFileGone::Removed, "", "Chemistry"},
        {"replaced by an older copy", TFileGone::Replaced, "Algebra   ;Physics   ;", "Algebra\nChemistry\nPhysics"},
        {"a folder in its place", TFileGone::Folder, "Algebra   ;Biology   ;", "Algebra\nBiology\nChemistry"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WizardWithTwoProfiles(false);
        const std::string other = home.Dir() + "other.ldd";
        std::string message;
        switch (c.Gone) {
        case TFileGone::Removed:
            std::filesystem::remove(File());
            message = RemovedMessage(File());
            break;
        case TFileGone::Replaced:
            std::filesystem::copy_file(File(), other);
            SqliteShell(other, "delete from Profiles where PFNo = 2; insert into Profiles (PFNo, PFName, PFTestName, "
                               "PFDefExpFmt) values (3, 'Physics', 'Unit 3', 0); drop table DataDetail; drop table "
                               "DataSets");
            std::filesystem::rename(other, File());
            message = ReplacedMessage(File());
            break;
        case TFileGone::Folder:
            std::filesystem::rename(File(), other);
            std::filesystem::create_directory(File());
            message = FolderMessage(File());
            break;
        }
        script.Answer(mrOk, message);
        InDialog<TfrmProfiles>(wizard->BitBtn3, [&](TfrmProfiles& dialog) {
            EXPECT_EQ(Listed(dialog), "Algebra   ;Biology   ;");
            TypeName(dialog.edtPFName, "Chemistry");
            ClickThroughWindow(dialog.btnSave);
        });
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
        if (c.Gone == TFileGone::Folder) {
            EXPECT_TRUE(std::filesystem::is_directory(File()));
            EXPECT_EQ(SqliteShell(other, "select PFName from Profiles order by PFName"), "Algebra\nBiology");
            std::filesystem::remove(File());
            std::filesystem::rename(other, File());
        } else {
            EXPECT_EQ(SqliteShell(File(), "select count(*) from Profiles where PFName = 'Chemistry'"), "0");
        }
        InDialog<TfrmProfiles>(wizard->BitBtn3, [&](TfrmProfiles& dialog) {
            EXPECT_EQ(Listed(dialog), c.ListedAfter);
            TypeName(dialog.edtPFName, "Chemistry");
            ClickThroughWindow(dialog.btnSave);
        });
        EXPECT_EQ(SqliteShell(File(), "select PFName from Profiles order by PFName"), c.SavedAfter);
        EXPECT_EQ(SqliteShell(File(), "select group_concat(PMValue, '') from (select PMValue from Master where "
                                      "PMProfile = (select PFNo from Profiles where PFName = 'Chemistry') order by "
                                      "PMQuestion)"),
                  "DCBA");
        EXPECT_EQ(SqliteShell(File(), "select name from sqlite_master where type = 'table' order by name"), kAllTables);
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
    }
}

// The same in the test sets dialog on the Scan Tests page, with the file
// removed or replaced by an older copy (Friday gone, Sunday in it) while the
// dialog is open: Save says what happened and saves nothing, the list then
// shows the sets of the file in place, and Save again saves the class there.
TEST_F(FailedStoreActionsTest, ATestSetSavedAfterTheDatabaseFileWentIsToldThenSavedInTheFileInItsPlace) {
    REQUIRE_SQLITE_SHELL();
    struct TCase {
        const char* Name;
        TFileGone Gone;
        const char* ListedAfter;  // once Save has said what happened
        const char* SavedAfter;   // the sets then in the file
    };
    const TCase cases[] = {
        {"removed", TFileGone::Removed, "", "Saturday"},
        {"replaced by an older copy", TFileGone::Replaced, "Monday  ;Sunday  ;", "Monday\nSunday\nSaturday"},
    };
    auto listed = [](TfrmTstSets& dialog) {
        std::string all;
        for (int r = 0; r < dialog.dbgTestSets->RowCount(); ++r) all += dialog.dbgTestSets->RowText(r).substr(6, 8) + ";";
        return all;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshWizardOver("delete from DataDetail; delete from DataSets; insert into DataSets (DSID, DSType, DSName, "
                        "DSNumQuest) values (1, 'TEST', 'Monday', 4), (2, 'TEST', 'Friday', 4)");
        WalkToScanTestsPage("Algebra");
        wizard->Work()->ReceiveBytes(Frame("1234", "DCBA"));
        const std::string other = home.Dir() + "other.ldd";
        InDialog<TfrmTstSets>(wizard->btnTestSets, [&](TfrmTstSets& dialog) {
            EXPECT_EQ(listed(dialog), "Monday  ;Friday  ;");
            if (c.Gone == TFileGone::Removed) {
                std::filesystem::remove(File());
                script.Answer(mrOk, RemovedMessage(File()));
            } else {
                std::filesystem::copy_file(File(), other);
                SqliteShell(other, "delete from DataSets where DSID = 2; insert into DataSets (DSID, DSType, DSName, "
                                   "DSNumQuest) values (3, 'TEST', 'Sunday', 4)");
                std::filesystem::rename(other, File());
                script.Answer(mrOk, ReplacedMessage(File()));
            }
            TypeName(dialog.edtPFName, "Saturday");
            ClickThroughWindow(dialog.btnSave);
            EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
            EXPECT_EQ(listed(dialog), c.ListedAfter);
            TypeName(dialog.edtPFName, "Saturday");
            ClickThroughWindow(dialog.btnSave);
            EXPECT_EQ(listed(dialog), std::string(c.ListedAfter) + "Saturday;");
            ClickThroughWindow(dialog.btnCancel);
        });
        EXPECT_EQ(SqliteShell(File(), "select DSName from DataSets order by DSID"), c.SavedAfter);
        EXPECT_EQ(SqliteShell(File(), "select count(*) from DataDetail where DSID = (select DSID from DataSets where "
                                      "DSName = 'Saturday')"),
                  "4");
        EXPECT_EQ(SqliteShell(File(), "select name from sqlite_master where type = 'table' order by name"), kAllTables);
        EXPECT_EQ(script.Pending(), 0u) << script.TranscriptText();
    }
}
