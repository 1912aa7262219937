// The windows of the store dialogs driven as a user would, offscreen: the
// controls reach their logic, the grids follow the tables, and each dialog
// ends with the result the wizard acts on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/fmEditMasterData.h"
#include "app/fmGroupSetup.h"
#include "app/fmPenaltySetup.h"
#include "app/fmProfile.h"
#include "app/fmTestSets.h"
#include "app/tests/DesktopTestSupport.h"
#include "app/tests/SavedFilesTestSupport.h"
#include "app/tests/WindowTestSupport.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Program.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Graphics.h"

namespace {

// Joins the work tables, the scripted prompts and the home folder with the saved database helpers
// (OpenDatabase, Query, Rows), so dialogs can be driven against real tables.
class StoreDialogsTest : public WorkFixture, public TSavedDatabase {
protected:
    void SetUp() override {
        // Clears actions left posted by an earlier test before the application starts.
        UiQueue::Reset();
        Application->Initialize();
        // The base name of this path decides the window captions, as the group setup test shows
        // with a second name.
        SetProgramFileNameForTesting("/opt/scorvane/OMBXScore");
    }
    void TearDown() override {
        // The query and the window are released before the application is reset and the base
        // fixture torn down.
        profiles.reset();
        form.reset();
        Application->ResetForTesting();
        SetProgramFileNameForTesting("");
        WorkFixture::TearDown();
    }
    // The profiles query of the wizard over a database with two profiles.
    void TwoProfiles() {
        OpenDatabase(home.Dir());
        // A live query sorted by name, so Biology lists ahead of Chemistry even though it is saved
        // second.
        profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
        profiles->RequestLive = true;
        profiles->Open();
        TProfileStore store(conn);
        for (const char* name : {"Chemistry", "Biology"}) {
            TProfileData data;
            data.TestName = std::string("Unit of ") + name;
            // Biology is saved second and so gets number 2, which the grids later show as "2
            // Biology".
            store.SaveProfile(*profiles, name, data, {{1, "Overall Group"}}, {{1, "(1)"}}, {"A"}, {{"1", ""}});
        }
        // Reopening re-reads the table, so the query holds both saved rows and stands on the first
        // one, Biology.
        profiles->Close();
        profiles->Open();
    }
    // Runs the dialog's modal loop with the user's actions.
    int Run(TForm& window, const std::function<void()>& actions) {
        // Posted before ShowModal, so the actions run inside the dialog's modal loop once it
        // starts. The result is the loop's modal result.
        UiQueue::Post(actions);
        return window.ShowModal();
    }

    std::unique_ptr<TLdbQuery> profiles;
};

// All three windows share one query, so choosing a row or deleting one acts on the same data the
// wizard holds.
TEST_F(StoreDialogsTest, ProfilesAreChosenNamedAndDeletedInTheWindow) {
    Configure(1, 1, 2);
    TwoProfiles();
    {
        TfrmProfiles window(nullptr);
        window.ProfilesQuery = profiles.get();
        // Select mode hides the name edit and Save and shows OK.
        window.SelectMode = true;
        EXPECT_EQ(Run(window, [&] {
                      EXPECT_FALSE(window.edtPFName->Visible());
                      EXPECT_FALSE(window.btnSave->Visible());
                      EXPECT_TRUE(window.btnOK->Visible());
                      ASSERT_EQ(window.dbgProfiles->RowCount(), 2);
                      EXPECT_EQ(window.dbgProfiles->RowText(0).substr(0, 13), "2     Biology");
                      // Double-clicking Chemistry chooses it and closes with OK, leaving the query
                      // on that row.
                      window.dbgProfiles->DblClickRow(1);
                  }),
                  mrOk);
        EXPECT_EQ(profiles->FieldByName("PFName")->AsString(), "Chemistry");
    }
    {
        TfrmProfiles window(nullptr);
        window.ProfilesQuery = profiles.get();
        window.SelectMode = false;
        EXPECT_EQ(Run(window, [&] {
                      EXPECT_TRUE(window.edtPFName->Visible());
                      EXPECT_FALSE(window.btnOK->Visible());
                      EXPECT_EQ(window.edtPFName->Text(), "");
                      // A name of only spaces keeps Save disabled, and clicking a row then fills
                      // in that profile's name.
                      window.edtPFName->SetText("  ");
                      EXPECT_FALSE(window.btnSave->Enabled());
                      window.dbgProfiles->ClickRow(0);
                      EXPECT_EQ(window.edtPFName->Text(), "Biology");
                      EXPECT_TRUE(window.btnSave->Enabled());
                      // Answering No to replacing keeps the dialog open with no result; Yes then
                      // closes it with OK.
                      prompts.No("Do you want to replace this profile?");
                      window.btnSave->Click();
                      EXPECT_EQ(window.ModalResult(), mrNone);
                      prompts.Yes("Do you want to replace this profile?");
                      window.btnSave->Click();
                  }),
                  mrOk);
        EXPECT_EQ(window.GetProfileName(), "Biology");
    }
    {
        TfrmProfiles window(nullptr);
        window.ProfilesQuery = profiles.get();
        window.SelectMode = true;
        EXPECT_EQ(Run(window, [&] {
                      window.dbgProfiles->ClickRow(0);
                      // The deletion is confirmed, and the grid drops to the one remaining row.
                      prompts.Yes("Are you sure you want to delete the selected profile?");
                      window.btnDelete->Click();
                      ASSERT_EQ(window.dbgProfiles->RowCount(), 1);
                      EXPECT_EQ(window.dbgProfiles->RowText(0).substr(0, 15), "1     Chemistry");
                      window.btnCancel->Click();
                  }),
                  mrCancel);
    }
    // Cancel ends the dialog, but the deletion is already in the database.
    EXPECT_EQ(Rows("select PFName from Profiles"), std::vector<std::string>{"Chemistry"});
    EXPECT_EQ(Rows("select PMProfile from Master"), std::vector<std::string>{"1"});
}

TEST_F(StoreDialogsTest, ATestSetIsSavedWithItsBarsShownAndLoadedBackInTheWindow) {
    Configure(3, 3, 4);
    TwoProfiles();
    AddStudent(1234, "AB ");
    AddStudent(4321, "CCD");
    TfrmTstSets window(nullptr);
    window.DatabaseName = "LdbConnection1";
    window.QtyQuestions = 3;
    window.DataTable = work->qmtData;
    window.TestName = "Unit 3";
    window.TestID = "T7";
    window.ProfilesQuery = profiles.get();
    int barsShown = 0;
    // Counts only the progress reports seen while both bars and the record label show.
    window.Data->OnProgress = [&] {
        if (window.pbRecords->Visible() && window.pbQuest->Visible() && window.lblRecords->Visible()) ++barsShown;
    };
    EXPECT_EQ(Run(window, [&] {
                  EXPECT_FALSE(window.btnReplace->Enabled());
                  EXPECT_FALSE(window.btnSave->Enabled());
                  window.edtPFName->SetText("Monday");
                  EXPECT_TRUE(window.btnSave->Enabled());
                  window.btnSave->Click();
                  // Eight reports, each with the progress display up. It is hidden again once the
                  // save ends.
                  EXPECT_EQ(barsShown, 2 * 4);
                  EXPECT_FALSE(window.pbRecords->Visible());
                  EXPECT_FALSE(window.lblQuest->Visible());
                  ASSERT_EQ(window.dbgTestSets->RowCount(), 1);
                  EXPECT_NE(window.dbgTestSets->RowText(0).find("Monday"), std::string::npos);
                  EXPECT_TRUE(window.btnReplace->Enabled());
                  window.dbgTestSets->ClickRow(0);
                  // Replacing asks first, because it overwrites the current data table with the
                  // chosen set.
                  prompts.Yes("replace all the current data");
                  window.btnReplace->Click();
              }),
              mrOk);
    // The two records come back from the set.
    EXPECT_EQ(work->qmtData->RecordCount(), 2);
    EXPECT_EQ(window.LastRecNo(), 2);
    // The set records profile number 2, Biology's, the row the freshly opened query stands on.
    EXPECT_EQ(Rows("select DSName, PFNo from DataSets"), std::vector<std::string>{"Monday|2"});
}

// Saving a .pff, .tsf or .TGS file over an older one when the disk is full
// (a small disk filled up, or files the program may not make that long):
// the window says the file could not be written and was left as it was,
// and the old file is there byte for byte, with nothing beside it.
TEST_F(StoreDialogsTest, SavingOverAFileThatCannotBeWrittenKeepsTheOldFile) {
    Configure(3, 3, 4);
    TwoProfiles();
    AddStudent(1234, "AB ");
    AddStudent(4321, "CCD");
    {
        // Saves "Monday" through the data object's handlers with no window, so a set exists to
        // export below.
        TTestSetsData sets(nullptr);
        sets.DatabaseName = "LdbConnection1";
        sets.QtyQuestions = 3;
        sets.DataTable = work->qmtData;
        sets.ProfilesQuery = profiles.get();
        sets.FormShow();
        sets.edtPFName.SetText("Monday");
        sets.btnSaveClick();
    }
    const std::string old = "4142\r\n";  // an older file of the same name
    // The last prompt must be the exact error text and the old bytes must be intact. Only the
    // expected files, plus the filler that fills the small disk, may be in the folder, so nothing
    // half-written is left beside the old file.
    auto expectKept = [&](const std::string& dir, const std::string& file, bool diskFull) {
        const std::vector<TPromptSeen> seen = prompts.Seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().Text, "Cannot write file \"" + file + "\"." + (diskFull ? " The disk is full." : " The file is larger than the system allows.") +
                                        " The file was left as it was.");
        EXPECT_EQ(ReadBytes(file), old);
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "Biology.pff" || name == "Monday.tsf" || name == "groups.TGS" || name == "filler")
                << name;
        }
        // Clears the seen prompts, so the next check sees only its own save.
        prompts.Clear();
    };
    // Each save through its window: the profiles' and test sets' popup
    // menu item, the groups' button clicked with the mouse.
    auto saveAll = [&](const std::string& dir, bool diskFull) {
        {
            const std::string file = dir + "Biology.pff";
            WriteAll(file, old);
            TfrmProfiles window(nullptr);
            window.ProfilesQuery = profiles.get();
            window.SelectMode = true;
            // Scripts the file dialog's answer and the OK for the error box before the save runs.
            prompts.File(file);
            prompts.Ok("Cannot write file");
            // Posted ahead of Run's own actions, so the save runs in the modal loop before Cancel.
            UiQueue::Post([&] { window.SaveSelectedFormtoFile1->Click(); });
            Run(window, [&] { window.btnCancel->Click(); });
            SCOPED_TRACE("profile");
            expectKept(dir, file, diskFull);
        }
        {
            const std::string file = dir + "Monday.tsf";
            WriteAll(file, old);
            TfrmTstSets window(nullptr);
            window.DatabaseName = "LdbConnection1";
            window.QtyQuestions = 3;
            window.DataTable = work->qmtData;
            window.ProfilesQuery = profiles.get();
            prompts.File(file);
            prompts.Ok("Cannot write file");
            UiQueue::Post([&] {
                // A set must be selected before it can be saved to a file.
                window.dbgTestSets->ClickRow(0);
                window.SaveSelectedFormtoFile1->Click();
            });
            Run(window, [&] { window.btnCancel->Click(); });
            SCOPED_TRACE("test set");
            expectKept(dir, file, diskFull);
        }
        {
            const std::string file = dir + "groups.TGS";
            WriteAll(file, old);
            TfrmGroupSetup window(nullptr);
            window.GroupsTable = work->qmtGroups;
            window.QuestionGroupsTable = work->qmtQGroups;
            prompts.File(file);
            prompts.Ok("Cannot write file");
            Run(window, [&] {
                // A real mouse click on the button widget rather than a direct Click call.
                QTest::mouseClick(window.btnSave->Widget(), Qt::LeftButton);
                window.btnOK->Click();
            });
            SCOPED_TRACE("groups");
            expectKept(dir, file, diskFull);
        }
    };
    {
        TSmallDisk disk(64);
        // Without a small disk the full-disk case is reported and skipped; the file size case
        // below still runs.
        if (disk.Ready()) {
            // The old files are written before the disk is filled, so they exist and nothing more
            // fits.
            WriteAll(disk.Dir() + "Biology.pff", old);
            WriteAll(disk.Dir() + "Monday.tsf", old);
            WriteAll(disk.Dir() + "groups.TGS", old);
            ASSERT_TRUE(disk.Fill());
            SCOPED_TRACE("full disk");
            saveAll(disk.Dir(), true);
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TestHome other;
    // The limit stays in force for the rest of the test, so saving each file meets the size error
    // rather than a full disk.
    TFileSizeLimit limit(20);
    SCOPED_TRACE("file size limit");
    saveAll(other.Dir(), false);
}

TEST_F(StoreDialogsTest, QuestionGroupsAreEditedThroughTheGrids) {
    Configure(3, 3, 2);
    AddGroup(2, "Cells");
    // The same window under two program file names: the caption follows the name.
    for (const char* program : {"OMBXScore", "Scorvane"}) {
        SetProgramFileNameForTesting(std::string("/opt/scorvane/") + program);
        TfrmGroupSetup window(nullptr);
        window.GroupsTable = work->qmtGroups;
        window.QuestionGroupsTable = work->qmtQGroups;
        EXPECT_EQ(Run(window, [&] { window.btnOK->Click(); }), mrOk);
        EXPECT_EQ(window.Caption(), std::string(program) == "Scorvane" ? "Veltmach Question Groups Setup"
                                                                      : "Ombrix Question Groups Setup");
    }
    TfrmGroupSetup window(nullptr);
    window.GroupsTable = work->qmtGroups;
    window.QuestionGroupsTable = work->qmtQGroups;
    EXPECT_EQ(Run(window, [&] {
                  // Two groups, the preset one and "Cells", and one row a question.
                  ASSERT_EQ(window.dbgGroups->RowCount(), 2);
                  ASSERT_EQ(window.dbgQuestions->RowCount(), 3);
                  window.dbgGroups->ClickRow(1);
                  // Double-clicking a question adds the selected group 2 to its list, shown as
                  // "(1,2)".
                  window.dbgQuestions->DblClickRow(2);
                  EXPECT_EQ(window.dbgQuestions->RowText(2), "3         (1,2)");
                  window.dbgQuestions->ClickRow(0);
                  // Add, remove and add again on the first question must leave groups 1 and 2,
                  // each once.
                  window.btnAddQuestion->Click();
                  window.btnRemoveQuestion->Click();
                  window.btnAddQuestion->Click();
                  window.btnOK->Click();
              }),
              mrOk);
    work->qmtQGroups->First();
    EXPECT_EQ(work->qmtQGroupsQGroups->AsString(), "(1,2)");
}

// The user at an input box on a real desktop: once it shows, one click into
// its edit, the text typed key by key, and Enter. Shown is what the edit
// showed before Enter.
struct TInputBoxTyping {
    // Text is what to type. Shown is what the edit held just before Enter.
    std::string Text, Shown;
    // Typed makes sure the keys go in only once. Done stops the polling.
    bool Typed = false, Done = false;
};
// Polls every 50 ms by rescheduling itself first, so it keeps waiting while the box is not yet
// shown. The shared state outlives the case for any timer still pending.
void TypeIntoTheInputBox(std::shared_ptr<TInputBoxTyping> typing) {
    if (typing->Done) return;
    QTimer::singleShot(50, [typing] { TypeIntoTheInputBox(typing); });
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    auto* edit = box ? box->findChild<QLineEdit*>() : nullptr;
    // Acts only once a visible edit of an input dialog is the active modal widget.
    if (typing->Typed || !edit || !edit->isVisible()) return;
    typing->Typed = true;
    QTest::mouseClick(edit, Qt::LeftButton);
    // One key event a letter; the window system's key code for a letter is
    // its capital's.
    for (const QChar letter : QString::fromStdString(typing->Text))
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::NoModifier);
    // Read before Enter, since the box and its edit go away once it is accepted.
    typing->Shown = edit->text().toStdString();
    QTest::keyClick(edit, Qt::Key_Return);
}

// "New Group" on a real desktop: one click on the button, one click into
// the box's edit, then the name typed key by key. The description column
// keeps 30 bytes, and the box takes no letter past them: the group stored
// is the name the box showed when Enter was pressed, never one cut unseen
// (16 Greek letters take 32 bytes; 29 a and an e acute take 31).
TEST_F(StoreDialogsTest, ANewGroupIsStoredAsItsNameWasShownWhenTyped) {
    std::string skip;
    // Off a desktop the test is skipped with the reason given, or it simply returns when no reason
    // is given.
    if (!OnADesktop(home.Dir(), skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8"
                              "\xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC\xCE\xBD\xCE\xBE\xCE\xBF";  // 15 letters
    const std::string cyrillic = "\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB9 "
                                 "\xD0\xBC\xD0\xB8\xD1\x80";  // 9 letters and a blank
    // Typed is what the keys send. Stored is what must end up shown and saved once the box refuses
    // letters past 30 bytes.
    const struct {
        const char* name;
        std::string typed, stored;
    } cases[] = {
        {"16 Greek letters", greek + "\xCF\x80", greek},
        {"29 a and an e acute", std::string(29, 'a') + "\xC3\xA9", std::string(29, 'a')},
        {"30 Latin letters and one more", std::string(31, 'W'), std::string(30, 'W')},
        {"a short Cyrillic name", cyrillic, cyrillic},
    };
    Configure(3, 3, 2);
    TfrmGroupSetup window(nullptr);
    window.GroupsTable = work->qmtGroups;
    window.QuestionGroupsTable = work->qmtQGroups;
    EnsureGuiApplication();
    // Removes the scripted prompts so the real input box shows, keeping them to put back
    // afterwards.
    TPromptService* scripted = SetPromptService(nullptr);  // the real input box
    Run(window, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto typing = std::make_shared<TInputBoxTyping>();
            typing->Text = c.typed;
            // Typing is scheduled before the click, because the click opens the box modally and
            // the timer has to fire inside its loop.
            TypeIntoTheInputBox(typing);
            QTest::mouseClick(window.BitBtn3->Widget(), Qt::LeftButton);
            // Stops the polling before the next case starts its own.
            typing->Done = true;
            if (!typing->Typed) {
                ADD_FAILURE() << "the input box did not show";
                break;
            }
            // The new group is the last row.
            work->qmtGroups->Last();
            EXPECT_EQ(work->qmtGroupsGGroupDesc->AsString(), typing->Shown);
            EXPECT_EQ(typing->Shown, c.stored);
        }
        window.btnOK->Click();
    });
    SetPromptService(scripted);
    // The preset group plus one for each case.
    EXPECT_EQ(work->qmtGroups->RecordCount(), 1 + int(std::size(cases)));
}

TEST_F(StoreDialogsTest, TheKeyEditorFiltersHighlightsAndWritesIntoTheKeyRow) {
    Configure(3, 3, 2);
    // Question 1's key is "A", question 2's is "?" and question 3's is blank, with points 1, 2 and
    // 0.5.
    SetKey("A? ", {"1", "2", "0.5"});
    TfrmEditMasterData window(nullptr);
    window.SetMasterTable(work->qmtMaster);
    window.AllowedLabels = "ABCDEFABCDEF";
    window.QtyQuestions = 3;
    EXPECT_EQ(Run(window, [&] {
                  ASSERT_EQ(window.dbgMaster->Cols(), 3);
                  EXPECT_EQ(window.dbgMaster->FieldName(3), "Q3");
                  ASSERT_EQ(window.dbgPoints->Cols(), 3);
                  EXPECT_EQ(window.dbgPoints->Heading(3), "P3");
                  EXPECT_EQ(window.dbgPoints->CellText(3), "0.5");
                  for (int col = 1; col <= 3; ++col) window.dbgMaster->CellText(col);
                  // The window colour is the grid's own (its cells store
                  // it as "not set").
                  EXPECT_NE(window.dbgMaster->CellColor(1), 0x4444FF);
                  // Questions 2 and 3, whose key is "?" or blank, are highlighted, and question 1
                  // is not.
                  EXPECT_EQ(window.dbgMaster->CellColor(2), 0x4444FF);
                  EXPECT_EQ(window.dbgMaster->CellColor(3), 0x4444FF);
                  char key = 'x';
                  // A label outside AllowedLabels is swallowed: the key comes back as 0.
                  window.dbgMaster->TypeKey(key);
                  EXPECT_EQ(key, 0);
                  key = 'c';
                  // A lowercase letter is passed on in uppercase.
                  window.dbgPoints->TypeKey(key);
                  ASSERT_EQ(key, 'C');
                  // What the cell editor writes.
                  work->qmtMaster->Edit();
                  // Once a valid answer is written, the cell shows it and loses its highlight.
                  work->qmtMaster->FieldByName("Q3")->SetAsString(std::string(1, key));
                  EXPECT_EQ(window.dbgMaster->CellText(3), "C");
                  EXPECT_NE(window.dbgMaster->CellColor(3), 0x4444FF);
                  window.btnOK->Click();
              }),
              mrOk);
    // The wizard posts the pending edit.
    EXPECT_EQ(work->qmtMaster->State(), dsEdit);
    // OK leaves the edit pending. The test posts it as the wizard would, and question 3's key is
    // then "C".
    work->qmtMaster->Post();
    EXPECT_EQ(KeyAnswer(3), "C");
}

TEST_F(StoreDialogsTest, ThePenaltyDialogPlacesOneEditorAQuestionAndSetsThemAll) {
    Configure(25, 25, 2);
    auto window = std::make_unique<TfrmPenaltySetup>(nullptr);
    window->MasterTable = work->qmtMaster;
    window->QtyQuestions = 25;
    EXPECT_EQ(Run(*window, [&] {
                  EXPECT_EQ(window->Caption(), "Ombrix Question Penalty Setup");
                  ASSERT_EQ(window->PenaltyEdits().size(), 25u);
                  // The 21st editor, checked for its name and placement.
                  TDBEdit* s21 = window->PenaltyEdits()[20];
                  EXPECT_EQ(s21->Name(), "dbeS21");
                  EXPECT_EQ(s21->Left(), 200);
                  EXPECT_EQ(s21->Top(), 10);
                  EXPECT_EQ(window->PenaltyLabels()[24]->Caption(), "25");
                  EXPECT_EQ(s21->Text(), "0");
                  // Even with a non-number in the default field, the set-all button sets every
                  // editor to 1.
                  window->edtDPoint->SetText("abc");
                  window->BitBtn1->Click();
                  EXPECT_EQ(s21->Text(), "1");
                  window->PenaltyEdits()[1]->SetText("0.5");
                  window->btnOK->Click();
              }),
              mrOk);
    // The window goes before the post, and editor 2's own 0.5 survives the set-all.
    window.reset();
    work->qmtMaster->Post();
    EXPECT_EQ(work->qmtMaster->FieldByName("S2")->AsString(), "0.5");
    EXPECT_EQ(work->qmtMaster->FieldByName("S25")->AsString(), "1");
}

// Esc with a dialog's grid holding the focus is the dialog's Cancel; a key
// answer being typed is undone by the first Esc, the dialog cancelled by
// the second.
TEST_F(StoreDialogsTest, EscInAGridCancelsTheDialog) {
    Configure(3, 3, 2);
    TwoProfiles();
    SetKey("ABC", {"1", "1", "1"});
    // Presses Esc in the grid; a dialog the key did not end is ended here,
    // so a failure cannot hang the test.
    auto escape = [](TForm& window, TWinControl* grid) {
        // The window must be active for the key to reach the grid.
        ASSERT_TRUE(ActivateWindow(&window));
        grid->SetFocus();
        // The grid, or the cell editor it shows.
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on the cell editor inside the grid rather than on the grid itself.
        ASSERT_TRUE(focus && (focus == grid->Widget() || grid->Widget()->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Escape);
    };
    auto endIfOpen = [](TForm& window) {
        // Ends a dialog that Esc left open with mrAbort, so the check fails instead of the modal
        // loop hanging.
        if (window.ModalResult() == mrNone) window.SetModalResult(mrAbort);
    };
    {
        TfrmProfiles window(nullptr);
        window.ProfilesQuery = profiles.get();
        window.SelectMode = true;
        EXPECT_EQ(Run(window,
                      [&] {
                          escape(window, window.dbgProfiles->Control());
                          endIfOpen(window);
                      }),
                  mrCancel);
    }
    auto keyEditor = [&] {
        auto window = std::make_unique<TfrmEditMasterData>(nullptr);
        window->SetMasterTable(work->qmtMaster);
        window->AllowedLabels = "ABCDEFABCDEF";
        window->QtyQuestions = 3;
        return window;
    };
    {
        auto editor = keyEditor();
        TfrmEditMasterData& window = *editor;
        EXPECT_EQ(Run(window,
                      [&] {
                          escape(window, window.dbgMaster->Control());
                          endIfOpen(window);
                      }),
                  mrCancel);
    }
    {
        auto editor = keyEditor();
        TfrmEditMasterData& window = *editor;
        EXPECT_EQ(Run(window,
                      [&] {
                          TWinControl* grid = window.dbgMaster->Control();
                          ASSERT_TRUE(ActivateWindow(&window));
                          grid->SetFocus();
                          // Typing "D" starts an edit of the first key cell.
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
                          EXPECT_EQ(window.dbgMaster->CellText(1), "D");
                          // The first Esc undoes the edit back to "A" and leaves the dialog open;
                          // the second Esc cancels it.
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                          EXPECT_EQ(window.ModalResult(), mrNone);
                          EXPECT_EQ(window.dbgMaster->CellText(1), "A");
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                          endIfOpen(window);
                      }),
                  mrCancel);
    }
}

// Letters beyond ASCII typed by the keyboard (one key event each, carrying
// the letter) are refused by the answer key's one-letter filter and by the
// penalty editors' number filter, as "x" is; what the filters take still
// arrives.
TEST_F(StoreDialogsTest, TheKeyAndPenaltyFiltersRefuseLettersBeyondAscii) {
    Configure(3, 3, 2);
    SetKey("ABC", {"1", "1", "1"});
    auto type = [](const char* text) {
        for (const QChar letter : QString::fromUtf8(text))
            // The window system's key code for a letter is its capital's.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(letter.toUpper().unicode()),
                                QString(letter), Qt::NoModifier);
    };
    {
        TfrmEditMasterData window(nullptr);
        window.SetMasterTable(work->qmtMaster);
        window.AllowedLabels = "ABCDEFABCDEF";
        window.QtyQuestions = 3;
        Run(window, [&] {
            ASSERT_TRUE(ActivateWindow(&window));
            window.dbgMaster->Control()->SetFocus();
            // The three non-ASCII letters and "x" are all refused, so the cell stays "A".
            type("\xC3\xA9\xCE\xA9\xD0\x96x");
            EXPECT_EQ(window.dbgMaster->CellText(1), "A");
            // Only "d" gets through, uppercased to "D".
            type("\xD0\x96" "d\xC3\xA9");
            EXPECT_EQ(window.dbgMaster->CellText(1), "D");
            window.btnOK->Click();
        });
    }
    auto window = std::make_unique<TfrmPenaltySetup>(nullptr);
    window->MasterTable = work->qmtMaster;
    window->QtyQuestions = 3;
    Run(*window, [&] {
        ASSERT_TRUE(ActivateWindow(window.get()));
        TDBEdit* s2 = window->PenaltyEdits()[1];
        s2->SetFocus();
        // Ctrl+A selects the editor's text, so the typing replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type("1\xC3\xA9.\xCE\xA9x5\xD0\x96");
        // Only the digits and the point are kept.
        EXPECT_EQ(s2->Text(), "1.5");
        window->btnOK->Click();
    });
}

// The mouse wheel over the question list of "Question Groups" scrolls it.
TEST_F(StoreDialogsTest, TheWheelScrollsTheQuestionList) {
    Configure(40, 40, 2);
    TfrmGroupSetup window(nullptr);
    window.GroupsTable = work->qmtGroups;
    window.QuestionGroupsTable = work->qmtQGroups;
    Run(window, [&] {
        QWidget* list = window.dbgQuestions->Control()->Widget();
        ASSERT_EQ(window.dbgQuestions->RowCount(), 40);
        EXPECT_EQ(window.dbgQuestions->TopRow(), 0);
        const QPointF middle(list->width() / 2.0, list->height() / 2.0);
        // Each notch is the scroll bar's line steps: the current question
        // moves, and the list scrolls once it passes the last row shown.
        auto notches = [&](int count, int delta) {
            for (int i = 0; i < count; ++i) {
                // A delta of -120 is one notch down and +120 one notch up.
                QWheelEvent wheel(middle, list->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(list, &wheel);
            }
        };
        notches(1, -120);
        EXPECT_GT(window.dbgQuestions->SelectedRow(), 0);
        // Thirteen notches in all reach the last row, 39, so a notch moves the selection at least
        // three rows.
        notches(12, -120);
        EXPECT_EQ(window.dbgQuestions->SelectedRow(), 39);
        EXPECT_GT(window.dbgQuestions->TopRow(), 20);
        // The same number of notches back returns both the selection and the top row to 0.
        notches(13, 120);
        EXPECT_EQ(window.dbgQuestions->SelectedRow(), 0);
        EXPECT_EQ(window.dbgQuestions->TopRow(), 0);
        window.btnOK->Click();
    });
}

}  // namespace
