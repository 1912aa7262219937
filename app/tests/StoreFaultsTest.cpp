// The database failing under the program, as a school computer makes it
// fail: another program holding its write lock, a program folder that is
// read-only, a full disk, a file damaged in the pages of one table. Each
// failure of a save or of a read (loading a test set) reaches the user
// through the prompt service in plain words saying what happened and what
// to do;
// the database file (read by the sqlite3 shell) and what the window shows
// stay as they were. The read-only folder and the full disk are real file
// systems made by the test, in a mount namespace of its own (the test runs
// again in a child process under unshare, so it works for root as well).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "app/fmTestSets.h"
#include "app/tests/SavedFilesTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/StoreWaitTestSupport.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Forms.h"
#include "platform/ldb/Ldb.h"

namespace {

// Counts the paints of a window and those made while the hourglass showed.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    ~TPaintWatch() override { widget_->removeEventFilter(this); }
    int Paints = 0, PaintsUnderHourglass = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++Paints;
            if (TPromptScript::BusyCursor()) ++PaintsUnderHourglass;
        }
        return false;
    }

private:
    QWidget* widget_;
};

// A file system of its own for one test: a tmpfs of `size` mounted on a
// folder, read-only on demand, let go when the test ends.
class TOwnDisk {
public:
    TOwnDisk(const std::string& dir, const char* size) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~TOwnDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    bool MakeReadOnly() { return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    // Fills the disk with one file until no byte more fits.
    void Fill() {
        std::FILE* f = std::fopen((dir_ + "filler").c_str(), "wb");
        if (!f) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        while (std::fwrite("x", 1, 1, f) == 1) {
        }
        std::fclose(f);
    }
    void Free() { std::remove((dir_ + "filler").c_str()); }

private:
    std::string dir_;
    bool mounted_ = false;
};

class StoreFaultsTest : public WorkFixture, public TSavedDatabase {
protected:
    void SetUp() override {
        UiQueue::Reset();
        Application->Initialize();
    }
    void TearDown() override {
        LdbSetBusyTimeout(30000);
        SetCurrentClock(nullptr);
        window.reset();
        profiles.reset();
        form.reset();
        Application->ResetForTesting();
        WorkFixture::TearDown();
    }

    // The test again in a child process with mounts of its own; true in
    // the child, which goes on with the test. The parent checks that the
    // child passed; skip tells why no child could be made.
    bool InOwnMounts(std::string& skip) {
        if (std::getenv("OMR_OWN_MOUNTS")) return true;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        char exe[4096] = {};
        if (::readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
            skip = "the test program's own file is unknown";
            return false;
        }
        const std::string log = home.Dir() + "child.log";
        // As root a mount namespace will do; as another user one inside a
        // user namespace of its own.
        for (const char* unshare : {"unshare -m", "unshare -rm"}) {
            if (std::system((std::string(unshare) + " true >/dev/null 2>&1").c_str()) != 0) continue;
            const std::string command = std::string("OMR_OWN_MOUNTS=1 ") + unshare + " '" + exe +
                                        "' --gtest_filter=" + filter + " >'" + log + "' 2>&1";
            const int rc = std::system(command.c_str());
            const std::string out = ReadBytes(log);
            if (out.find("[  SKIPPED ] 1 test") != std::string::npos) {
                skip = "the child process skipped: " + out;
                return false;
            }
            EXPECT_EQ(rc, 0) << out;
            EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
            return false;
        }
        skip = "no mount namespace can be made here (unshare -m and unshare -rm both failed)";
        return false;
    }

    // A database in `folder` with a saved test set "Monday" of two students.
    void DatabaseWithASet(const std::string& folder) {
        Configure(3, 3, 4);
        OpenDatabase(folder);
        AddStudent(1234, "AB ");
        AddStudent(4321, "CCD");
        profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
        profiles->RequestLive = true;
        profiles->Open();
        NewWindow();
        Run([&] {
            window->edtPFName->SetText("Monday");
            window->btnSave->Click();
            window->btnCancel->Click();
        });
    }
    void NewWindow() {
        window = std::make_unique<TfrmTstSets>(nullptr);
        window->DatabaseName = "LdbConnection1";
        window->QtyQuestions = 3;
        window->DataTable = work->qmtData;
        window->TestName = "Unit 3";
        window->ProfilesQuery = profiles.get();
    }
    int Run(const std::function<void()>& actions) {
        UiQueue::Post(actions);
        return window->ShowModal();
    }
    // Saves the students under the name typed with a click on "&Save" in
    // the shown window; the prompt the user then reads, or "" when none came.
    std::string ClickSave(const std::string& expected) {
        prompts.Ok(expected);
        QTest::mouseClick(window->btnSave->Widget(), Qt::LeftButton);
        const auto seen = prompts.Seen();
        return seen.empty() ? std::string() : seen.back().Text;
    }
    // What the window shows: the saved sets and the name typed.
    std::string Shown() {
        std::string all;
        for (int r = 0; r < window->dbgTestSets->RowCount(); ++r) all += window->dbgTestSets->RowText(r) + ";";
        return all + " name " + window->edtPFName->Text() + " students " +
               std::to_string(work->qmtData->RecordCount());
    }

    std::unique_ptr<TLdbQuery> profiles;
    std::unique_ptr<TfrmTstSets> window;
};

// Another program holds the database's write lock (the sqlite3 shell in a
// transaction) for longer than the program waits; "exclusive": the whole
// file, as while it writes its change into it, so nothing can be read.
void HoldWriteLock(const std::string& file, const std::string& ready, const char* seconds,
                   const char* lock = "immediate") {
    std::remove(ready.c_str());
    const std::string command = "sqlite3 '" + file + "' \"begin " + lock + "; create table Held (X integer);\" \".shell touch '" +
                                ready + "'\" \".shell sleep " + seconds + "\" \"rollback;\" >/dev/null 2>&1 &";
    std::system(command.c_str());
    for (int k = 0; k < 500 && !std::ifstream(ready).good(); ++k) ::usleep(10000);
}

}  // namespace

// Held by another program: a complete database still opens (opening takes
// no write lock); one that lacks a table says it could not be opened and to
// try again; a save waits with the window painting under the hourglass and
// then says nothing was saved and to try again, and the window shows what
// it showed.
TEST_F(StoreFaultsTest, AnotherProgramHoldingTheDatabase) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    ASSERT_EQ(LdbSetBusyTimeout(300), 0u);
    const std::string ready = home.Dir() + "held";

    HoldWriteLock(file, ready, "3");
    TLdbConnection* second = new TLdbConnection(form.get());
    second->SetName("Second");
    EXPECT_NO_THROW(OpenProfileDatabase(second, home.Dir()));
    EXPECT_TRUE(second->IsConnected());
    second->Disconnect();

    const std::string dump = SqliteShell(file, ".dump DataSets");
    NewWindow();
    Run([&] {
        window->edtPFName->SetText("Friday");
        const std::string before = Shown();
        TPaintWatch watch(window->Widget());
        window->Widget()->update();
        EXPECT_EQ(ClickSave("Another program"),
                  "Another program is saving to the database at the moment, so nothing was saved.\r\n"
                  "Please try again when it has finished.");
        EXPECT_GT(watch.PaintsUnderHourglass, 0) << "the window did not paint while the save waited";
        EXPECT_FALSE(TPromptScript::BusyCursor());
        EXPECT_EQ(Shown(), before);
        window->btnCancel->Click();
    });
    ::sleep(3);
    EXPECT_EQ(SqliteShell(file, ".dump DataSets"), dump);

    // A table missing: opening has to write, and cannot.
    SqliteShell(file, "drop table GroupQ");
    HoldWriteLock(file, ready, "2");
    try {
        OpenProfileDatabase(second, home.Dir());
        ADD_FAILURE() << "opened while another program held the database";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Another program is saving to the database \"" + file +
                                 "\" at the moment, so it could not be opened.\r\n"
                                 "Please try again when it has finished.");
    }
    EXPECT_FALSE(second->IsConnected());
    ::sleep(2);
}

// A wait for another program, as the teacher meets it on Save, Delete and
// Replace: nothing for the first moment, then a window that says the
// program waits for another program to finish saving, and what Cancel
// does, while the test sets window takes no click. Its Cancel ends the
// wait at once (the other program still holds the database) with the same
// plain message as a wait that runs out; the window, the students and the
// database file stay as they were. The moment is read on the process
// clock, which the test moves on.
TEST_F(StoreFaultsTest, AWaitForAnotherProgramShowsAWindowWhoseCancelStopsIt) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    ManualClock clock(1000, std::chrono::system_clock::now());
    SetCurrentClock(&clock);
    struct TCase {
        const char* Button;
        const char* Lock;
        std::vector<const char*> Questions;  // answered Yes first
        const char* Cancelling;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {"Save", "immediate", {}, "Cancel stops waiting; nothing is saved then.", kDatabaseBusyMessage},
        {"Delete", "immediate", {"delete the selected Test Set"}, "Cancel stops waiting; nothing is saved then.",
         kDatabaseBusyMessage},
        {"Replace", "exclusive", {"replace all the current data"}, "Cancel stops waiting; nothing is read then.",
         "Another program is saving to the database \"" + file +
             "\" at the moment, so it could not be read.\r\nPlease try again when it has finished."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        const std::string dump = SqliteShell(file, "select * from DataSets; select * from DataDetail");
        NewWindow();
        Run([&] {
            window->dbgTestSets->ClickRow(0);
            window->edtPFName->SetText("Friday");
            const std::string before = Shown();
            TControl* button = std::string(c.Button) == "Save"     ? static_cast<TControl*>(window->btnSave)
                               : std::string(c.Button) == "Delete" ? static_cast<TControl*>(window->btnDelete)
                                                                   : static_cast<TControl*>(window->btnReplace);
            for (const char* question : c.Questions) prompts.Yes(question);
            prompts.Ok(c.Message);
            HoldWriteLock(file, home.Dir() + "held", "3", c.Lock);
            bool shownEarly = true, waitShown = false, busyUnder = false;
            std::string words;
            std::chrono::steady_clock::time_point cancelled;
            TStepsDuringWait steps({
                [&] {
                    shownEarly = ShownStoreWait() != nullptr;
                    clock.Advance(kStoreWaitShownAfterMs - 1);
                },
                [&] {
                    shownEarly = shownEarly || ShownStoreWait() != nullptr;
                    clock.Advance(1);
                },
                [&] {
                    TCustomForm* wait = ShownStoreWait();
                    waitShown = wait != nullptr;
                    if (!wait) return;
                    words = StoreWaitWords(wait);
                    busyUnder = TPromptScript::BusyCursor();
                    // The test sets window takes no click meanwhile: a
                    // second action would prompt once more.
                    ClickThroughWindow(window->btnSave);
                    ClickThroughWindow(window->btnDelete);
                },
                [&] {
                    if (TCustomForm* wait = ShownStoreWait()) {
                        cancelled = std::chrono::steady_clock::now();
                        ClickWaitCancel(wait);
                    }
                },
            });
            ClickThroughWindow(button);
            const auto back = std::chrono::steady_clock::now();
            EXPECT_TRUE(steps.AllRan());
            EXPECT_FALSE(shownEarly) << "the wait window showed before a second of waiting";
            EXPECT_TRUE(waitShown) << "no wait window after a second of waiting";
            EXPECT_EQ(words, "Please Wait\nWaiting for another program to finish saving to the database \"" + file +
                                 "\"...\n" + c.Cancelling);
            EXPECT_TRUE(busyUnder);
            EXPECT_LT(back - cancelled, std::chrono::milliseconds(500)) << "Cancel did not end the wait";
            const auto seen = prompts.Seen();
            EXPECT_EQ(seen.empty() ? std::string() : seen.back().Text, c.Message);
            EXPECT_EQ(ShownStoreWait(), nullptr);
            EXPECT_FALSE(TPromptScript::BusyCursor());
            EXPECT_EQ(window->ModalResult(), mrNone) << "the window closed";
            EXPECT_EQ(Shown(), before);
            window->btnCancel->Click();
        });
        prompts.Clear();
        ::sleep(3);
        EXPECT_EQ(SqliteShell(file, "select * from DataSets; select * from DataDetail"), dump);
    }
}

// The other program lets go while the wait window shows: the save goes
// through, the window goes, and the set is in the database and the list.
TEST_F(StoreFaultsTest, TheWaitWindowGoesWhenTheOtherProgramLetsGo) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    ManualClock clock(1000, std::chrono::system_clock::now());
    SetCurrentClock(&clock);
    NewWindow();
    Run([&] {
        window->edtPFName->SetText("Friday");
        HoldWriteLock(file, home.Dir() + "held", "2");
        bool waitShown = false;
        TStepsDuringWait steps({[&] { clock.Advance(1000); }, [&] { waitShown = ShownStoreWait() != nullptr; }});
        ClickThroughWindow(window->btnSave);
        EXPECT_TRUE(steps.AllRan());
        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(prompts.Seen().empty());
        EXPECT_EQ(ShownStoreWait(), nullptr);
        EXPECT_FALSE(TPromptScript::BusyCursor());
        EXPECT_NE(Shown().find("Friday"), std::string::npos) << Shown();
        window->btnCancel->Click();
    });
    EXPECT_EQ(SqliteShell(file, "select DSName from DataSets order by DSName"), "Friday\nMonday");
}

// A program folder that cannot be written (a read-only file system): the
// database opens and its sets load, and a save says the folder or file is
// read-only and what to do.
TEST_F(StoreFaultsTest, AReadOnlyProgramFolder) {
    std::string skip;
    if (!InOwnMounts(skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    REQUIRE_SQLITE_SHELL();
    const std::string folder = home.Dir() + "disk/";
    TOwnDisk disk(folder, "4m");
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    DatabaseWithASet(folder);
    window.reset();
    profiles.reset();
    form.reset();
    const std::string file = folder + "DataDB.ldd";
    const std::string bytes = ReadBytes(file);
    ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);

    OpenDatabase(folder);
    profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
    profiles->Open();
    NewWindow();
    Run([&] {
        window->edtPFName->SetText("Friday");
        const std::string before = Shown();
        EXPECT_NE(before.find("Monday"), std::string::npos) << before;
        EXPECT_EQ(ClickSave("cannot be written"),
                  "The database file \"" + file + "\" cannot be written, so nothing was saved.\r\n"
                  "The program folder \"" + folder + "\" or the file is read-only. Give your user write "
                  "permission on them, or set OMR_HOME to a folder you can write to before starting the program.");
        EXPECT_EQ(Shown(), before);
        window->btnCancel->Click();
    });
    EXPECT_EQ(ReadBytes(file), bytes);
}

// A full disk: the save says so and that nothing was saved; with space
// freed the database is whole and holds what it held.
TEST_F(StoreFaultsTest, AFullDisk) {
    std::string skip;
    if (!InOwnMounts(skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    REQUIRE_SQLITE_SHELL();
    const std::string folder = home.Dir() + "disk/";
    TOwnDisk disk(folder, "512k");
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    DatabaseWithASet(folder);
    const std::string file = folder + "DataDB.ldd";
    const std::string dump = SqliteShell(file, "select * from DataSets; select * from DataDetail");
    for (int s = 0; s < 20; ++s) AddStudent(5000 + s, "ABC");
    disk.Fill();
    NewWindow();
    Run([&] {
        window->edtPFName->SetText("Friday");
        const std::string before = Shown();
        EXPECT_EQ(ClickSave("is full"),
                  "The disk holding the database file \"" + file + "\" is full, so nothing was saved.\r\n"
                  "Free some disk space, then try again.");
        EXPECT_EQ(Shown(), before);
        window->btnCancel->Click();
    });
    disk.Free();
    EXPECT_EQ(SqliteShell(file, "pragma integrity_check"), "ok");
    EXPECT_EQ(SqliteShell(file, "select * from DataSets; select * from DataDetail"), dump);
}

// A database file damaged only in the pages of the sets' students (a disk
// fault that spared the rest): it opens and lists its sets, and loading the
// set, to replace or to append the students on screen, names the file as
// damaged and what to do; the students shown, the replace window and the
// file stay as they were.
TEST_F(StoreFaultsTest, ASetDamagedInTheDatabaseFile) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    window.reset();
    profiles.reset();
    form.reset();
    const std::vector<long> pages = DamageTablePages(file, "'DataDetail'");
    ASSERT_FALSE(pages.empty()) << "the sqlite3 shell cannot list the pages of a table";
    EXPECT_GT(pages.front(), 1);
    EXPECT_EQ(SqliteShell(file, "select DSName from DataSets"), "Monday");
    EXPECT_EQ(SqliteShell(file, "select count(*) from Profiles"), "0");
    EXPECT_NE(SqliteShell(file, "select count(*) from DataDetail").find("malformed"), std::string::npos);
    const std::string bytes = ReadBytes(file);

    OpenDatabase(home.Dir());
    profiles = Query("select *\r\nfrom Profiles\r\norder by PFName");
    profiles->RequestLive = true;
    profiles->Open();
    const std::string damaged = "The database file \"" + file + "\" is damaged and cannot be read.\r\n"
                                "Restore it from a copy, or move it out of the folder \"" + home.Dir() +
                                "\" so that the program starts with a new, empty database.";
    auto students = [&] {
        std::string all;
        for (work->qmtData->First(); !work->qmtData->Eof(); work->qmtData->Next())
            all += work->qmtData->FieldByName("IDNo")->AsString() + " " + work->qmtData->FieldByName("Q1")->AsString() +
                   work->qmtData->FieldByName("Q2")->AsString() + work->qmtData->FieldByName("Q3")->AsString() + ";";
        return all;
    };
    const std::string studentsBefore = students();
    ASSERT_EQ(studentsBefore, "1234 AB;4321 CCD;");

    NewWindow();
    Run([&] {
        window->dbgTestSets->ClickRow(0);
        const std::string before = Shown();
        EXPECT_NE(before.find("Monday"), std::string::npos) << before;
        prompts.Yes("replace all the current data");
        prompts.Ok("is damaged");
        QTest::mouseClick(window->btnReplace->Widget(), Qt::LeftButton);
        const auto seen = prompts.Seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().Text, damaged);
        EXPECT_EQ(window->ModalResult(), mrNone) << "the window closed";
        EXPECT_EQ(Shown(), before);
        window->btnCancel->Click();
    });
    EXPECT_EQ(students(), studentsBefore);

    // "Append" ends the window whatever is answered; the students stay.
    NewWindow();
    Run([&] {
        prompts.Yes("append the current data");
        prompts.Ok("is damaged");
        QTest::mouseClick(window->btnAppend->Widget(), Qt::LeftButton);
        const auto seen = prompts.Seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().Text, damaged);
    });
    EXPECT_EQ(students(), studentsBefore);
    EXPECT_EQ(ReadBytes(file), bytes);
}

// Another program holds the whole database file while the set is loaded:
// the load waits, then says the database could not be read and to try
// again; the window and the students on screen stay as they were.
TEST_F(StoreFaultsTest, ASetLoadedWhileAnotherProgramHoldsTheDatabase) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    ASSERT_EQ(LdbSetBusyTimeout(300), 0u);
    const std::size_t students = static_cast<std::size_t>(work->qmtData->RecordCount());
    NewWindow();
    Run([&] {
        window->dbgTestSets->ClickRow(0);
        const std::string before = Shown();
        HoldWriteLock(file, home.Dir() + "held", "3", "exclusive");
        prompts.Yes("replace all the current data");
        prompts.Ok("Another program");
        QTest::mouseClick(window->btnReplace->Widget(), Qt::LeftButton);
        const auto seen = prompts.Seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().Text, "Another program is saving to the database \"" + file +
                                        "\" at the moment, so it could not be read.\r\n"
                                        "Please try again when it has finished.");
        EXPECT_EQ(window->ModalResult(), mrNone) << "the window closed";
        EXPECT_EQ(Shown(), before);
        window->btnCancel->Click();
    });
    EXPECT_EQ(static_cast<std::size_t>(work->qmtData->RecordCount()), students);
    ::sleep(3);
    EXPECT_EQ(SqliteShell(file, "select count(*) from DataDetail"), "6");
}

// Damaged in the pages of the list of sets: the window that shows that list
// names the file as damaged and what to do, as its opening is dispatched
// from the wizard's button, and does not stay open with nothing in it.
TEST_F(StoreFaultsTest, ASetListDamagedInTheDatabaseFile) {
    REQUIRE_SQLITE_SHELL();
    const std::string file = home.Dir() + "DataDB.ldd";
    DatabaseWithASet(home.Dir());
    window.reset();
    profiles.reset();
    form.reset();
    ASSERT_FALSE(DamageTablePages(file, "'DataSets'").empty());
    EXPECT_EQ(SqliteShell(file, "select count(*) from DataDetail"), "6");
    OpenDatabase(home.Dir());
    NewWindow();
    prompts.Ok("is damaged");
    DispatchGuarded([&] { window->ShowModal(); });
    const auto seen = prompts.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Text, "The database file \"" + file + "\" is damaged and cannot be read.\r\n"
                                "Restore it from a copy, or move it out of the folder \"" + home.Dir() +
                                "\" so that the program starts with a new, empty database.");
    EXPECT_FALSE(window->Visible());
}
