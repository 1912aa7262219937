#include "app/fmTestMain.h"

#include "app/AppSettings.h"
#include "app/BrandResources.h"
#include "app/ProgramStart.h"
#include "app/fmSetup.h"
#include "app/fmTestSets.h"
#include "app/fmTestWork.h"
#include "app/uLogFileOq.h"
#include "app/tests/ScannerTestSupport.h"
#include "app/tests/SqliteShell.h"
#include "app/tests/WindowTestSupport.h"
#include "platform/core/FileUtils.h"
#include "platform/core/tests/TextTestSupport.h"

#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class WelcomeWindowTest : public WindowTest {
protected:
    // A welcome window shown with a stored port, so the set-up dialog
    // stays closed.
    TfrmMain* ShowMain(const std::string& settingsFile, int portNo = 5) {
        WritePortNo(home.Dir() + settingsFile, portNo);
        auto* main = new TfrmMain(Application);
        main->Show();
        return main;
    }
};

// The brand follows the executable's file name and the name it was started
// by, so a link named for Ombrix runs the shared executable as Ombrix.
TEST_F(WelcomeWindowTest, BrandFollowsTheProgramFileName) {
    struct Case {
        std::string file;
        const char* startedAs;
        bool ombrix;
    } cases[] = {
        {"OMBXscore", "OMBXscore", true}, {"myombxtool", "myombxtool", true}, {"Scorvane", "Scorvane", false},
        {"OMB_X", "OMB_X", false},        {"Scorvane", "/usr/bin/ombx-score", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " started as " + c.startedAs);
        RunAs(c.file);
        SetCommandLine(1, &c.startedAs);
        std::string settings = c.ombrix ? "OmbrixSettings.ini" : "VeltmachSettings.ini";
        std::string other = c.ombrix ? "VeltmachSettings.ini" : "OmbrixSettings.ini";
        WritePortNo(home.Dir() + other, 9);  // the other brand's file is not read
        TfrmMain* main = ShowMain(settings, 5);
        EXPECT_EQ(main->SettingsFileName(), settings);
        EXPECT_EQ(main->SioComPort1->ComNumber(), 5);
        EXPECT_EQ(main->PortNo(), 5);
        EXPECT_TRUE(main->btnStart->Enabled());
        if (c.ombrix) {
            EXPECT_EQ(main->BrandNameText(), "Ombrix");
            EXPECT_EQ(main->Caption(), "Ombrix Scorvane");
            EXPECT_EQ(main->lblTitle->Caption(), "Welcome to the Ombrix Scorvane!");
            EXPECT_EQ(main->lblCopyright->Caption(), BrandMakerLine(TBrand::Ombrix));
            EXPECT_TRUE(main->Image1->Visible());
            EXPECT_FALSE(main->Image2->Visible());
            EXPECT_NE(main->btnAbout->Glyph()->ToImage(), main->sbGen->Glyph()->ToImage());
        } else {
            EXPECT_EQ(main->BrandNameText(), "Veltrane");
            EXPECT_EQ(main->Caption(), "Veltrane Scorvane");
            EXPECT_EQ(main->lblTitle->Caption(), "Welcome to the Veltrane Scorvane!");
            EXPECT_EQ(main->lblCopyright->Caption(), BrandMakerLine(TBrand::Veltrane));
            EXPECT_FALSE(main->Image1->Visible());
            EXPECT_TRUE(main->Image2->Visible());
            EXPECT_EQ(main->Image2->Left(), main->Image1->Left() + 26);
            EXPECT_EQ(main->Image2->Top(), main->Image1->Top() + 2);
            EXPECT_EQ(main->btnAbout->Glyph()->ToImage(), main->sbGen->Glyph()->ToImage());
        }
        delete main;
        DeleteFile(home.Dir() + settings);
        DeleteFile(home.Dir() + other);
    }
    EXPECT_TRUE(script.Transcript().empty());
}

TEST_F(WelcomeWindowTest, TraceArgumentSwitchesSerialTraceAndLog) {
    struct Case {
        const char* arg;
        bool on;
    } cases[] = {
        {"trace", true}, {"/trace", true}, {"-TRACE", true}, {"xxtrace", false}, {"green", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        Arguments(c.arg);
        TfrmMain* main = ShowMain("VeltmachSettings.ini");
        EXPECT_EQ(main->SioComPort1->Tracing(), c.on ? tlOn : tlOff);
        EXPECT_EQ(main->SioComPort1->Logging(), c.on ? tlOn : tlOff);
        delete main;
    }
}

// The whole run: asked for diagnostics where the log cannot be written, the
// program says why in a message box and ends; otherwise it runs until its
// welcome window closes.
TEST_F(WelcomeWindowTest, RunShowsWhyTheDiagnosticLogCannotBeWritten) {
    char name[] = "Scorvane";
    char trace[] = "TRACE";
    char* argv[] = {name, trace, nullptr};
    int argc = 2;
    setenv("OMR_HOME", "/proc/omr-no-such-folder", 1);
    script.Answer(mrOk, "/proc/omr-no-such-folder/SIOUSR.LOG: ");
    EXPECT_EQ(RunProgram(argc, argv), 1);
    EXPECT_EQ(script.Transcript().at(0).Request.Type, mtError);
    EXPECT_FALSE(Application->MainForm());

    setenv("OMR_HOME", home.Dir().c_str(), 1);
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 3);
    argc = 1;
    bool shown = false;
    IdleDriver driver([&] {
        if (auto* main = ActiveAs<TfrmMain>()) {
            shown = true;
            main->Close();
        }
    });
    EXPECT_EQ(RunProgram(argc, argv), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(FileExists(home.Dir() + "SIOUSR.LOG"));
}

// A save killed half-way (a power cut) left hidden files beside its target
// in the program folder and in the last export folder, and in the picture
// folder of a web report there: the next start removes them, and keeps
// those of a program still running and the teacher's own files.
TEST_F(WelcomeWindowTest, TheNextStartRemovesFilesOfKilledSaves) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string exports = home.Dir() + "exports/";
    ASSERT_TRUE(ForceDirectories(exports));
    const std::string settings = home.Dir() + "VeltmachSettings.ini";
    WritePortNo(settings, 3);
    WriteLastDir(settings, exports);
    const std::string dead = ".~" + std::to_string(gone) + "-1";
    const std::string alive = ".~" + std::to_string(::getppid()) + "-1";
    ASSERT_TRUE(ForceDirectories(exports + "report_files/"));
    const std::vector<std::string> left = {home.Dir() + ".DataDB.ldd" + dead, exports + ".scores.txt" + dead,
                                           exports + ".report.pdf" + dead, exports + "report_files/.0000.jpg" + dead};
    const std::vector<std::string> kept = {exports + ".scores.txt" + alive, exports + "scores.txt",
                                           exports + ".scores.txt.~draft", exports + "report_files/.0001.jpg" + alive};
    for (const std::string& file : left) WriteAll(file, "half");
    for (const std::string& file : kept) WriteAll(file, "kept");

    char name[] = "Scorvane";
    char* argv[] = {name, nullptr};
    int argc = 1;
    setenv("OMR_HOME", home.Dir().c_str(), 1);
    IdleDriver driver([&] {
        if (auto* main = ActiveAs<TfrmMain>()) main->Close();
    });
    EXPECT_EQ(RunProgram(argc, argv), 0);
    for (const std::string& file : left) EXPECT_FALSE(FileExists(file)) << file;
    for (const std::string& file : kept) EXPECT_EQ(ReadAll(file), "kept") << file;
}

// Resized by the user or by code, the welcome window keeps its designed
// size at least, so no button is cut off.
TEST_F(WelcomeWindowTest, WelcomeWindowDoesNotShrinkBelowItsDesign) {
    TfrmMain* main = ShowMain("VeltmachSettings.ini");
    main->Widget()->resize(120, 90);
    EXPECT_GE(main->Widget()->width(), main->ClientWidth());
    EXPECT_EQ(main->Width(), 494);
    EXPECT_EQ(main->Height(), 399);
    main->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(main->Width(), 494);
    EXPECT_EQ(main->Height(), 399);
    EXPECT_LE(main->btnExit->Left() + main->btnExit->Width(), main->ClientWidth());
    EXPECT_LE(main->lblCopyright->Top() + main->lblCopyright->Height(), main->ClientHeight());
    delete main;
}

TEST_F(WelcomeWindowTest, ExitAsksFirstAndClicksAreLogged) {
    Arguments("/trace");
    InitializeLogModule();
    TfrmMain* main = ShowMain("VeltmachSettings.ini");
    script.Answer(mrNo, "Are you sure you want to exit?");
    main->btnExit->Click();
    EXPECT_FALSE(Application->Terminated());

    UiQueue::Post([] { ActiveAs<TForm>()->Close(); });  // the About box
    main->btnAbout->Click();

    script.Answer(mrYes, "Are you sure you want to exit?");
    main->btnExit->Click();
    EXPECT_TRUE(Application->Terminated());
    delete main;
    FinalizeLogModule();

    std::string log = ReadAll(home.Dir() + "SIOUSR.LOG");
    std::string expected[] = {"Application Show Main Form", "Click Exit", "Click About", "Close About Window",
                              "Click Exit", "Close Main Form"};
    std::size_t at = 0;
    for (const std::string& line : expected) {
        std::size_t found = log.find(" : " + line + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(script.Texts().size(), 2u);
}

// The watchdog's check against the machine's list of ports. A port that
// goes is told once and the program goes on with the port closed; a port
// that stays away is not told again, one that comes back is let be, and
// one that goes again is told again.
TEST_F(WelcomeWindowTest, WatchdogTellsOnceThatThePortHasGone) {
    TestPorts ports;
    TScannerSimulator sim;
    TfrmMain* main = ShowMain("VeltmachSettings.ini", 3);
    const std::string gone =
        "Veltrane machine not found on comm port 3\r\n"
        "Scanning goes on when the machine is plugged in again on comm port 3.";
    auto check = [&] {
        clock.Advance(5000);
        Application->ProcessMessages();
    };

    // COM3 listed: nothing happens.
    ports.Plug(sim, 3);
    main->SioComPort1->SetOpen(true);
    main->tmrCommDetect->SetEnabled(true);
    check();
    EXPECT_TRUE(script.Transcript().empty());
    EXPECT_TRUE(main->SioComPort1->Open());

    // Only COM30 listed: the name must match exactly.
    ports.Unplug(sim, 3);
    ports.Plug(sim, 30);
    script.Answer(mrOk, gone);
    check();
    ASSERT_EQ(script.Transcript().size(), 1u);
    EXPECT_EQ(script.Transcript().back().Request.Text, gone);
    EXPECT_EQ(script.Transcript().back().Request.Type, mtWarning);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_FALSE(main->SioComPort1->Open());
    EXPECT_TRUE(main->tmrCommDetect->Enabled());
    for (int i = 0; i < 3; ++i) check();
    EXPECT_EQ(script.Transcript().size(), 1u) << "told once while the port stays away";

    ports.Unplug(sim, 30);
    ports.Plug(sim, 3);
    check();
    EXPECT_FALSE(main->ScannerLost());
    EXPECT_EQ(script.Transcript().size(), 1u);
    ports.Unplug(sim, 3);
    script.Answer(mrOk, gone);
    check();
    check();
    EXPECT_EQ(script.Transcript().size(), 2u);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(main->tmrCommDetect->Enabled());
    delete main;

    // The list cannot be read: a plain message, and the watchdog goes on.
    main = ShowMain("VeltmachSettings.ini", 3);
    std::string loop = ports.Folder() + "loop";
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    setenv("OMR_PORTS", loop.c_str(), 1);
    script.Answer(mrOk, "Error opening registry to check comm ports");
    main->tmrCommDetect->SetEnabled(true);
    check();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(script.Transcript().back().Request.Type, mtCustom);
    EXPECT_TRUE(main->tmrCommDetect->Enabled());
    setenv("OMR_PORTS", ports.Folder().c_str(), 1);
    delete main;
}

// The set-up dialog tries ports of its own on the shared port: while it is
// open the watchdog leaves the port to it, and afterwards checks the port
// it chose. Here the teacher, with the watchdog running, steps through the
// list to port 4, where nothing is plugged in, and back to the scanner.
TEST_F(WelcomeWindowTest, WatchdogLeavesThePortToTheSetUpDialog) {
    TestPorts ports;
    TScannerSimulator sim;
    ports.Plug(sim, 3);
    TfrmMain* main = ShowMain("VeltmachSettings.ini", 3);
    main->tmrCommDetect->SetEnabled(true);  // as after the wizard's first Start
    script.Answer(mrOk, "Veltrane machine found on COM port 3.")
        .Answer(mrOk, "Specified comport doesn't exist")
        .Answer(mrOk, "Veltrane machine found on COM port 3.");
    enum { Probing, OnPort4, Back } state = Probing;
    IdleDriver driver([&] {
        auto* setup = ActiveAs<TfrmSetup>();
        if (!setup) return;
        QWidget* list = setup->cbComPort->Widget();
        switch (state) {
        case Probing:
            if (!setup->Found()) return;
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            state = OnPort4;
            break;
        case OnPort4:
            if (script.Transcript().size() < 2) return;
            EXPECT_EQ(main->SioComPort1->ComNumber(), 4);
            for (int i = 0; i < 3; ++i) {
                clock.Advance(5000);
                Application->ProcessMessages();
            }
            QTest::keyClick(list, Qt::Key_Up);
            state = Back;
            break;
        case Back:
            if (script.Transcript().size() == 3) setup->btnOK->Click();
            break;
        }
    });
    main->btnSetup->Click();
    EXPECT_FALSE(driver.Expired());
    EXPECT_EQ(state, Back);
    clock.Advance(5000);
    Application->ProcessMessages();
    EXPECT_EQ(script.Transcript().size(), 3u) << script.TranscriptText();
    EXPECT_FALSE(main->ScannerLost());
    EXPECT_EQ(main->PortNo(), 3);
    EXPECT_TRUE(main->tmrCommDetect->Enabled());
    delete main;
}

// The whole program: started with port 3 stored, the wizard opened, the
// key and three students scanned, then the cable pulled in the middle of
// the fourth sheet. The watchdog says so once, the program and the wizard
// stay with every student, the class is saved as a test set (read back
// from the database file), and with the cable back in the same port the
// scanner starts again and the next sheet is stored.
TEST_F(WelcomeWindowTest, AnUnpluggedScannerKeepsTheWizardAndItsStudents) {
    REQUIRE_SQLITE_SHELL();
    TestPorts ports;
    auto sheet = [](const std::string& id, const std::string& answers) {
        TSimSheet s;
        s.Id = id;
        s.Answers = answers;
        return s;
    };
    TSimScript before;
    before.Questions = 10;
    before.IdDigits = 3;
    before.Sheets = {sheet("", "ABCDEABCDE"), sheet("101", "ABCDEABCDE"), sheet("102", "BBCDEABCDE"),
                     sheet("103", "ABCDEABCD-")};
    TSimScript after = before;
    after.Sheets = {sheet("104", "ABCDEAAAAA")};
    const std::string cutFrame = EncodeSimFrame(before, sheet("104", "ABCDEABCDE"), false);
    TScannerSimulator sim(before);
    ports.Plug(sim, 3);
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 3);
    const std::string gone =
        "Veltrane machine not found on comm port 3\r\n"
        "The students scanned so far are kept: they can be saved, exported and reported.\r\n"
        "Scanning goes on when the machine is plugged in again on comm port 3.";
    script.Answer(mrOk, gone);

    TfrmMain* main = nullptr;
    Application->CreateForm(main);
    TfrmTestWork* wizard = nullptr;
    TTestWorkData* work = nullptr;
    int frames = 0;  // every handled frame plays one drop sound
    int fed = 0;
    auto feed = [&](int sheets) {
        if (fed < sheets && frames == fed) {
            EXPECT_TRUE(sim.FeedSheet());
            ++fed;
        }
        return frames == sheets;
    };
    std::uint64_t unpluggedAt = 0;
    std::size_t step = 0;
    std::vector<std::function<bool()>> steps = {
        [&] {
            if (!main->Active()) return false;
            ++step;
            main->btnStart->Click();  // returns when the wizard closes
            return false;
        },
        [&] {
            wizard = ActiveAs<TfrmTestWork>();
            if (!wizard || sim.ReceivedText() != "@g") return false;
            work = wizard->Work();
            work->OnDropSound = [&](TObject*, bool) { ++frames; };
            wizard->edtTestName->SetText("Fractions");
            wizard->edtFormNo->SetText("1003");
            wizard->edtQty->SetText("10");
            wizard->btnNext[0]->Click();
            wizard->btnNext[1]->Click();
            EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
            return true;
        },
        [&] { return feed(1); },
        [&] {
            wizard->btnNext[2]->Click();
            EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
            return true;
        },
        [&] { return feed(4); },
        [&] {
            // Half of the fourth student's sheet has come when the cable
            // is pulled.
            sim.SendRaw(cutFrame.substr(0, cutFrame.size() / 2));
            return true;
        },
        [&] {
            if (work->ReceiveBuffer.empty()) return false;
            ports.Unplug(sim, 3);
            unpluggedAt = clock.TickMs();
            return true;
        },
        [&] {
            // The watchdog finds the port gone within its period.
            if (script.Transcript().empty()) {
                clock.Advance(1000);
                return false;
            }
            EXPECT_LE(clock.TickMs() - unpluggedAt, 5000u);
            EXPECT_EQ(script.Transcript().back().Request.Type, mtWarning);
            EXPECT_FALSE(main->SioComPort1->Open());
            unpluggedAt = clock.TickMs();
            return true;
        },
        [&] {
            // Told once, however long the scanner stays away; the wizard
            // neither asks the missing scanner nor reports its silence.
            if (clock.TickMs() - unpluggedAt < 30000) {
                clock.Advance(1000);
                return false;
            }
            EXPECT_EQ(script.Transcript().size(), 1u) << script.TranscriptText();
            EXPECT_FALSE(Application->Terminated());
            EXPECT_EQ(ActiveAs<TfrmTestWork>(), wizard);
            EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
            EXPECT_EQ(work->qmtData->RecordCount(), 3);
            EXPECT_EQ(sim.ReceivedText(), "@g");
            ++step;
            QTest::mouseClick(wizard->btnTestSets->Widget(), Qt::LeftButton);
            return false;
        },
        [&] {
            auto* sets = ActiveAs<TfrmTstSets>();
            if (!sets) return false;
            // One click in the name's box, the name typed, Save; then the
            // window is closed.
            QTest::mouseClick(sets->edtPFName->Widget(), Qt::LeftButton);
            QTest::keyClicks(sets->edtPFName->Widget(), "Monday 7B");
            QTest::mouseClick(sets->btnSave->Widget(), Qt::LeftButton);
            QTest::mouseClick(sets->btnCancel->Widget(), Qt::LeftButton);
            return true;
        },
        [&] {
            if (ActiveAs<TfrmTestWork>() != wizard) return false;
            // The cable back in the same port: the next check starts the
            // scanner again where the wizard stands.
            sim.SetScript(after);
            ports.Plug(sim, 3);
            return true;
        },
        [&] {
            if (sim.ReceivedText() != "@g@g") {
                clock.Advance(1000);
                return false;
            }
            EXPECT_FALSE(main->ScannerLost());
            fed = frames = 0;
            return true;
        },
        [&] { return feed(1); },
        [&] {
            EXPECT_EQ(work->qmtData->RecordCount(), 4);
            EXPECT_TRUE(work->LocateId(104));
            std::string answers;
            for (int q = 1; q <= 10; ++q) answers += work->qmtData->FieldByName("Q" + std::to_string(q))->AsString();
            EXPECT_EQ(answers, "ABCDEAAAAA");
            Application->Terminate();
            return true;
        },
    };
    IdleDriver driver([&] {
        while (step < steps.size() && steps[step]()) ++step;
    });
    Application->Run();
    EXPECT_FALSE(driver.Expired());
    ASSERT_EQ(step, steps.size()) << "the road stopped at step " << step << "\n" << script.TranscriptText();
    EXPECT_EQ(script.Texts(), std::vector<std::string>{gone});

    const std::string db = home.Dir() + "DataDB.ldd";
    EXPECT_EQ(SqliteShell(db, "select DSName, DSTestName, DSNumQuest from DataSets"), "Monday 7B|Fractions|10");
    EXPECT_EQ(SqliteShell(db, "select DDStdID, group_concat(DDValue, '') from (select * from DataDetail order by "
                              "DDStdID, DDQuestion) group by DDStdID"),
              "101|ABCDEABCDE\n102|BBCDEABCDE\n103|ABCDEABCD-");
}

// The cable pulled and put back between two checks of the watchdog: the
// port is listed again at the check, but its open device has gone. The
// scanner is started again on the new device without a word.
TEST_F(WelcomeWindowTest, AScannerPluggedBackBetweenTwoChecksIsStartedAgain) {
    TestPorts ports;
    TScannerSimulator sim;
    ports.Plug(sim, 3);
    WritePortNo(home.Dir() + "VeltmachSettings.ini", 3);
    TfrmMain* main = nullptr;
    Application->CreateForm(main);
    enum { Starting, Scanning, Unplugged, PluggedBack } state = Starting;
    IdleDriver driver([&] {
        switch (state) {
        case Starting:
            if (!main->Active()) return;
            state = Scanning;
            main->btnStart->Click();  // returns when the wizard closes
            break;
        case Scanning:
            if (sim.ReceivedText() != "@g") return;
            sim.Unplug();
            state = Unplugged;
            break;
        case Unplugged:
            // The port's workers have seen the hang-up before the cable is
            // back in.
            if (!main->SioComPort1->Dispatcher()->DeviceLost()) return;
            ports.Plug(sim, 3);
            state = PluggedBack;
            break;
        case PluggedBack:
            if (sim.ReceivedText() != "@g@g") {
                clock.Advance(1000);
                return;
            }
            EXPECT_FALSE(main->ScannerLost());
            Application->Terminate();
            break;
        }
    });
    Application->Run();
    EXPECT_FALSE(driver.Expired());
    EXPECT_EQ(state, PluggedBack);
    EXPECT_TRUE(script.Transcript().empty()) << script.TranscriptText();
}

}  // namespace
