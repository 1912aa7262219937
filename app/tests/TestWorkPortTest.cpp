// The scoring work behind a real serial port: the simulated scanner on a
// pseudo-terminal plays the sheets, the port's worker threads carry the
// bytes, and the data-available event reaches the receive handler on the
// user-interface thread, as in the program.

#include <gtest/gtest.h>

#include "app/ScannerProtocol.h"
#include "app/tests/SoundTestSupport.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/gui/Timers.h"
#include "serial/SioComPort.h"
#include "serial/tests/SioTestSupport.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {

TSimSheet PortSheet(const std::string& id, const std::string& answers, int split = 0, const std::string& noise = "") {
    TSimSheet s;
    s.Id = id;
    s.Answers = answers;
    s.Split = split;
    s.Noise = noise;
    return s;
}

}  // namespace

class PortTest : public WorkFixture {
protected:
    void SetUp() override { UiQueue::Reset(); }
    void TearDown() override {
        if (work) work->DetachPort();
        port_.reset();
        sim_.Unplug();
        UiQueue::Reset();
        SetCurrentClock(nullptr);
        // Any sound stops before the recorder goes.
        SetSoundDeviceFactory({});
        WorkFixture::TearDown();
    }

    // A unit of one question and two ID digits (or the form given) on a
    // real port to a simulator that answers nothing (the test writes the
    // scanner's replies); its commands go to the port, scanning is not
    // started yet.
    void PlugInSilent(TScannerSimulator& sim, int com, int n = 1, int q = 1, int d = 2) {
        Configure(n, q, d);
        work->OnSendCommand = nullptr;
        TSimScript silent;
        silent.Silent = true;
        sim.SetScript(silent);
        sim.Plug(ports_.Path(), com);
        port_ = std::make_unique<TSioComPort>(nullptr);
        port_->SetComNumber(com);
        work->AttachPort(port_.get());
    }
    // Time passes on the manual clock, and the timers due fire.
    void Wait(std::uint64_t ms) {
        clock_.Advance(ms);
        FireDueTimers();
    }

    // N = 7, 5 questions and 2 ID digits per sheet: the key takes two
    // sheets, and so does every student.
    void Run(bool raw) {
        Configure(7, 5, 2);
        work->OnSendCommand = nullptr;  // commands go to the port
        work->RawMarkBytes = raw;
        // Point values and penalties come before the key is scanned; the
        // penalties of questions 4 and 5 are never due below (a multiple
        // mark and a blank).
        SetKey("", {"1", "1", "1", "2", "1", "4", "6"}, {"0.5", "", "", "5", "5", "1", ""});
        AddGroup(2, "Last two");
        SetQuestionGroups(6, "(1,2)");
        SetQuestionGroups(7, "(1,2)");
        TSimScript script;
        script.Questions = 5;
        script.IdDigits = 2;
        script.Sheets = {
            PortSheet("", "ABCDE"),              // key, questions 1-5
            PortSheet("", "EA"),                 // key, questions 6-7
            PortSheet("35", "ABC?-"),            // ID part "2BB5": student 35
            PortSheet("35", "EA", 4),            // continued, split over two writes
            PortSheet("1?", "AAAAA"),            // ambiguous ID digit
            PortSheet("!1", "AAAAA"),            // two bubbles in one ID column
            PortSheet("35", "CCCCC"),            // student 35 is complete already
            PortSheet("47", "ABCDE", 0, "xyz"),  // noise before the frame
        };
        sim_.SetScript(script);
        sim_.Plug(ports_.Path(), 3);
        port_ = std::make_unique<TSioComPort>(nullptr);
        port_->SetComNumber(3);
        work->AttachPort(port_.get());

        work->ActivePage = wpScanMaster;
        work->PrepareScanMaster();
        work->StartScanner();
        ASSERT_TRUE(PollUntil([&] { return sim_.Received().size() >= 2; }));
        EXPECT_EQ(sim_.ReceivedText(), raw ? "@m" : "@g");

        auto feed = [&](std::size_t soundsAfter) {
            ASSERT_TRUE(sim_.FeedSheet());
            ASSERT_TRUE(PumpUntil([&] { return sounds.size() == soundsAfter; }));
        };
        feed(1);
        feed(2);
        EXPECT_EQ(KeyAnswer(1) + KeyAnswer(2) + KeyAnswer(3) + KeyAnswer(4) + KeyAnswer(5) + KeyAnswer(6) +
                      KeyAnswer(7),
                  "ABCDEEA");
        EXPECT_TRUE(work->btnNext2.Enabled());

        work->ScanMasterNext();
        work->ScanTestsShow();
        feed(3);
        EXPECT_EQ(CurrentId(), 35);
        EXPECT_EQ(Answers(7), "ABC?-  ");
        feed(4);
        EXPECT_EQ(Answers(7), "ABC?-EA");
        // 13 of 16 points: 812.5 tenths of a percent go down to 812.
        EXPECT_EQ(work->lblScore.Text(), "Score: 13/16, 81.2%");

        prompts.Ok("Ambiguous Number").Ok("Two Bubble Number").Ok("All scores have been recorded");
        feed(5);
        feed(6);
        feed(7);
        feed(8);
        EXPECT_EQ(sounds, (std::vector<bool>{true, true, false, true, false, false, false, true}));
        const std::vector<std::string> lines = Prompted();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("Error: Invalid ID Number Detected\r\nAmbiguous Number\r\n", 0), 0u);
        EXPECT_EQ(lines[1].rfind("Error: Invalid ID Number Detected\r\nTwo Bubble Number\r\n", 0), 0u);
        EXPECT_EQ(lines[2].rfind("Warning: All scores have been recorded for this ID already.", 0), 0u);

        EXPECT_EQ(work->qmtData->RecordCount(), 2);
        EXPECT_EQ(CurrentId(), 47);
        EXPECT_EQ(work->qmtData->FieldByName("RecNo")->AsInteger(), 2);
        EXPECT_EQ(Answers(7), "ABCDE  ");
        ASSERT_TRUE(work->LocateId(35));
        EXPECT_EQ(Answers(7), "ABC?-EA");
        EXPECT_EQ(sim_.ReceivedText(), raw ? "@m" : "@g");

        // Group scores and percentages, as the summary with groups writes
        // them: student 47 earns 5 and pays 1 for the unscanned question 6.
        const std::string file = home.Dir() + "groups.txt";
        work->WriteExport(efSummaryGroups, file);
        EXPECT_EQ(ReadAll(file), "35\t\t13\t81.2%\t10\t100%\r\n47\t\t5\t31.2%\t-1\t-10%\r\n");
        work->Decimals = 2;
        work->WriteExport(efSummaryGroups, file);
        EXPECT_EQ(ReadAll(file),
                  "35\t\t13.00\t81.25%\t10.00\t100.00%\r\n47\t\t5.00\t31.25%\t-1.00\t-10.00%\r\n");
    }

    TTestPortFolder ports_;
    TScannerSimulator sim_;
    std::unique_ptr<TSioComPort> port_;
    ManualClock clock_{1000};
    TSoundRecorder speaker_;
};

TEST_F(PortTest, MarkCodeFramesThroughTheSerialPort) { Run(false); }

TEST_F(PortTest, RawMarkByteFramesThroughTheSerialPort) { Run(true); }

TEST_F(PortTest, AReadyReplyAndTwoSheetsInOneWriteLoseNoSheet) {
    Configure(2, 2, 2);
    work->OnSendCommand = nullptr;
    TSimScript script;
    script.Questions = 2;
    script.IdDigits = 2;
    sim_.SetScript(script);
    sim_.Plug(ports_.Path(), 4);
    port_ = std::make_unique<TSioComPort>(nullptr);
    port_->SetComNumber(4);
    work->AttachPort(port_.get());
    work->ScanTestsShow();
    work->StartPending = true;
    port_->SetOpen(true);
    ASSERT_TRUE(port_->Open());

    sim_.SendRaw("K" + EncodeSimFrame(script, PortSheet("12", "AB"), false) +
                 EncodeSimFrame(script, PortSheet("34", "BA"), false));
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 2; }));
    EXPECT_EQ(work->qmtData->RecordCount(), 2);
    EXPECT_EQ(CurrentId(), 34);
    ASSERT_TRUE(PollUntil([&] { return sim_.Received().size() == 1; }));
    EXPECT_EQ(sim_.ReceivedText(), "g");
}

TEST_F(PortTest, SheetsBackToBackWithLineEndsLoseNoSheet) {
    // The scanner ends every frame with CR LF and the sheets come back to
    // back: two frames in one write, a CR ending one write and its LF
    // starting the next with the following frame, a noise byte in the
    // write of a frame, a broken tail on its own, noise holding a "."
    // between two frames of one write, and a "." at the front of a write.
    // Frames start with "S" or with the optional "~".
    for (const char* lead : {"S", "~"}) {
        SCOPED_TRACE(lead);
        Configure(2, 2, 2);
        work->OnSendCommand = nullptr;
        std::string error;
        TSimScript script;
        ASSERT_TRUE(ParseSimScript(std::string("questions 2\nid-digits 2\ntrailer \\r\\n\nbatch 2\nlead ") + lead +
                                       "\nsheet 11 AB\nsheet 22 BA\n"
                                       "sheet 33 AA split=9\nsheet 44 BB\n"
                                       "sheet 55 AB prefix=q\nsheet 66 BA\n"
                                       "sheet 77 AA noise=B4E\nsheet 88 AB prefix=x.y\n"
                                       "sheet 99 BA prefix=.\n",
                                   script, error))
            << error;
        // Frame 33 is "S" or "~", two answers, four ID codes, "E", CR, LF:
        // split after the CR.
        ASSERT_EQ(EncodeSimFrame(script, script.Sheets[2], false).size(), 10u);
        TScannerSimulator sim(script);
        sim.Plug(ports_.Path(), 5);
        port_ = std::make_unique<TSioComPort>(nullptr);
        port_->SetComNumber(5);
        work->AttachPort(port_.get());
        work->ScanTestsShow();
        work->StartScanner();
        ASSERT_TRUE(PollUntil([&] { return sim.Received().size() >= 2; }));
        // Two sheets a feed; the fourth feed brings the broken tail too.
        for (std::size_t fed : {2, 4, 6, 9, 10}) {
            ASSERT_TRUE(sim.FeedSheet());
            ASSERT_TRUE(PumpUntil([&] { return sounds.size() >= fed; })) << sounds.size() << " sounds";
        }
        EXPECT_EQ(sounds, (std::vector<bool>{true, true, true, true, true, true, false, true, true, true}));
        EXPECT_EQ(work->qmtData->RecordCount(), 9);
        for (Int64 id : {11, 22, 33, 44, 55, 66, 77, 88, 99}) EXPECT_TRUE(work->LocateId(id)) << id;
        EXPECT_TRUE(Prompted().empty());
        work->DetachPort();
        port_.reset();
        sounds.clear();
    }
}

TEST_F(PortTest, ADotBeforeTheReadyReplyStillStartsTheScan) {
    // The scanner's ready reply behind a noise byte ".", in the write of
    // the "." or in a write of its own, bare or ending its line: the start
    // command goes out, and the sheets fed then are read. A "K" that ends
    // what came may yet begin a status word: a bare one is the ready reply
    // once the scanner has stayed silent for the reply wait, and one that a
    // status word's letters follow ("KEY OK") is no ready reply and no
    // broken sheet; the ready reply behind it then starts the scan. The
    // silence that decides a bare one is short: the scan starts at once
    // for the teacher.
    SetCurrentClock(&clock_);
    struct Case {
        std::vector<std::string> writes;
        bool silenceTells;  // only the silence behind the "K" tells it is the ready reply
        bool ready;
    } cases[] = {
        {{".K\r\n"}, false, true},
        {{".", "K\r\n"}, false, true},
        {{".K", "\r\n"}, false, true},
        {{".", "K"}, true, true},
        {{".K"}, true, true},
        {{".K", "EY OK\r\n"}, false, false},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& w : c.writes) name += (name.empty() ? "" : "|") + w;
        SCOPED_TRACE(name);
        TScannerSimulator sim;
        PlugInSilent(sim, 6);
        work->ScanTestsShow();
        work->StartScanner();
        ASSERT_TRUE(PollUntil([&] { return sim.ReceivedText() == "@"; }));
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            sim.SendRaw(c.writes[i]);
            if (i + 1 < c.writes.size()) {
                ASSERT_TRUE(PumpUntil([&] { return work->ReceiveBuffer == c.writes[i]; }));
            }
        }
        if (c.silenceTells) {
            ASSERT_TRUE(PumpUntil([&] { return work->ReceiveBuffer == ".K"; }));
            EXPECT_TRUE(work->StartPending);
            // Decided within a moment, not after the whole reply wait.
            Wait(kScannerDotReplySilenceMs);
        } else if (!c.ready) {
            ASSERT_TRUE(PumpUntil([&] { return work->ReceiveBuffer.empty(); }));
            EXPECT_TRUE(work->StartPending);
            EXPECT_TRUE(sounds.empty());
            sim.SendRaw("K\r\n");
        }
        ASSERT_TRUE(PollUntil([&] { return sim.ReceivedText() == "@g"; })) << sim.ReceivedText();
        sim.SendRaw("S12BB5E\r\n");
        ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 1; }));
        EXPECT_EQ(sounds, std::vector<bool>{true});
        EXPECT_EQ(CurrentId(), 35);
        EXPECT_EQ(Answer(1), "A");
        work->DetachPort();
        port_.reset();
        sounds.clear();
    }
}

TEST_F(PortTest, AFrameBehindANoiseDotIsReadAsWithoutIt) {
    // Each frame goes through the port once as it is and once behind a
    // noise "."; both times it is stored, or gets the bad-scan sound, alike.
    // A status line ("." + words + CR LF) whose words hold an "S" and an
    // "E" goes through behind its "." only, and stays silent: no sound, no
    // message, no student. A sheet answering A everywhere (student 99, or
    // 999 or 0 as the form has ID digits) follows, so every byte before it
    // has been dealt with once that sheet is read.
    struct Row {
        const char* name;
        int q;  // questions per sheet (and N)
        int d;  // ID digits
        bool raw;
        std::string frame;
        std::string stored;  // "<ID>:<answers>", empty: nothing stored
        std::vector<bool> sounds;
        bool status = false;  // a status line, sent behind its "." only
    };
    // Twelve questions answered F, D, A, C, D, E, F, C, A, F, C but for the
    // second, whose mark is spoiled (frame order is reversed), and ID 31
    // ("B3B5").
    const std::string twelve = "S3613654314";
    const Row rows[] = {
        {"a blank for an answer", 12, 2, false, twelve + " 6B3B5E\r\n", "31:F DACDEFCAFC", {true}},
        {"a TAB for an answer", 12, 2, false, twelve + "\t6B3B5E\r\n", "31:F\tDACDEFCAFC", {true}},
        {"a NUL for an answer", 12, 2, false, twelve + std::string(1, '\0') + "6B3B5E\r\n", "31:FDACDEFCAFC", {true}},
        {"a DEL for an answer", 12, 2, false, twelve + "\x7f" "6B3B5E\r\n", "31:F\x7f" "DACDEFCAFC", {true}},
        // The second mark read as "E": a frame too short for its ID, and a
        // tail without its frame start.
        {"a second E early in the frame", 12, 2, false, "S3E13654314" "26B3B5E\r\n", "", {false, false}},
        // Five questions answered A, #, C, #, # and ID 35: three of nine
        // marks spoiled.
        {"heavy damage in a small form", 5, 2, false, "S##3#12BB5E\r\n", "35:A#C##", {true}},
        // Raw mark bytes without bit 0x40: answers A to E, ID 35, where a
        // blank position is a NUL and bubble 1 a blank.
        {"raw mark bytes without bit 0x40", 5, 2, true,
         std::string("S\x02\x04\x08\x10\x20\x10\0\0\x02" "E\r\n", 13), "35:ABCDE", {true}},
        // Status words: their letters are no marks, whatever "S" starts a
        // word and whatever "E" follows it.
        {"a feed error, form 0503", 5, 3, false, "Sheet feed Error E4\r\n", "", {}, true},
        {"a ready line ending in E, form 0503", 5, 3, false, "Scanner ready E\r\n", "", {}, true},
        {"a ready line in capitals, form 0503", 5, 3, false, "SCANNER READY\r\n", "", {}, true},
        {"a sensor error in capitals", 5, 2, false, "SENSOR ERROR\r\n", "", {}, true},
        {"a sensor error in mixed case", 5, 2, false, "Sensor Error\r\n", "", {}, true},
        {"a feed error, form without ID digits", 5, 0, false, "Sheet feed Error E4\r\n", "", {}, true},
        {"a feed error naming a mark code, form without ID digits", 5, 0, false, "Sheet 2 feed Error E4\r\n", "",
         {}, true},
    };
    for (const Row& r : rows) {
        for (const char* lead : {"", "."}) {
            if (r.status && !*lead) continue;
            SCOPED_TRACE(std::string(r.name) + (*lead ? ", behind a dot" : ""));
            TScannerSimulator sim;
            PlugInSilent(sim, 6, r.q, r.q, r.d);
            work->RawMarkBytes = r.raw;
            work->RawFrameLogOn = true;
            work->ScanTestsShow();
            port_->SetOpen(true);
            ASSERT_TRUE(port_->Open());
            sim.SendRaw(lead + r.frame);
            const std::string lastId(static_cast<std::size_t>(r.d), '9');
            const std::string last = SheetFrame(lastId, std::string(static_cast<std::size_t>(r.q), 'A'), r.raw);
            sim.SendRaw(last + "\r\n");
            ASSERT_TRUE(PumpUntil([&] {
                const std::string& log = work->RawFrameLog;
                return log.size() >= last.size() + 2 && log.compare(log.size() - last.size() - 2, std::string::npos,
                                                                    last + "\r\n") == 0;
            })) << work->RawFrameLog;
            std::vector<bool> want = r.sounds;
            want.push_back(true);
            EXPECT_EQ(sounds, want);
            EXPECT_TRUE(Prompted().empty());
            if (r.status) {
                EXPECT_EQ(work->RawFrameLog, last + "\r\n");
            }
            ASSERT_FALSE(work->qmtData->IsEmpty());
            work->qmtData->Last();
            EXPECT_EQ(CurrentId(), lastId.empty() ? 0 : std::stoll(lastId));
            EXPECT_EQ(Answers(r.q), std::string(static_cast<std::size_t>(r.q), 'A'));
            std::string stored;
            if (work->qmtData->RecordCount() > 1) {
                work->qmtData->First();
                stored = std::to_string(CurrentId()) + ":";
                for (int n = 1; n <= r.q; ++n) stored += Answer(n);
            }
            EXPECT_EQ(stored, r.stored);
            EXPECT_EQ(work->qmtData->RecordCount(), r.stored.empty() ? 1 : 2);
            EXPECT_TRUE(work->ReceiveBuffer.empty());
            work->DetachPort();
            port_.reset();
            sounds.clear();
            prompts.Clear();
        }
    }
}

TEST_F(PortTest, AScannerThatDoesNotAnswerIsAskedAgainThenTheTeacherIsTold) {
    SetCurrentClock(&clock_);
    PlugInSilent(sim_, 6);
    TPromptScript::SetBusyCursor(true);
    work->StartScanner();
    ASSERT_TRUE(PollUntil([&] { return sim_.ReceivedText() == "@"; }));
    // Its ready reply is stuck behind noise that began a status line with
    // no end.
    sim_.SendRaw("..K");
    ASSERT_TRUE(PumpUntil([&] { return work->ReceiveBuffer == "..K"; }));

    // No answer in time: the scanner is asked again, and the line that
    // never ended does not hold back the reply to come.
    Wait(kScannerReplyWaitMs - 1);
    ASSERT_TRUE(PollUntil([&] { return sim_.Received().size() >= 1; }));
    EXPECT_EQ(sim_.ReceivedText(), "@");
    Wait(1);
    ASSERT_TRUE(PollUntil([&] { return sim_.ReceivedText() == "@@"; }));
    EXPECT_TRUE(Prompted().empty());

    // Silent again: the teacher is told, the hourglass goes.
    prompts.Ok("The scanner does not answer, so scanning has not started.\r\n"
               "Check that the scanner is switched on and its cable is plugged in; scanning starts as soon as it "
               "answers.");
    Wait(kScannerReplyWaitMs);
    EXPECT_EQ(Prompted().size(), 1u);
    EXPECT_FALSE(TPromptScript::BusyCursor());
    EXPECT_TRUE(work->StartPending);

    // Switched on: the next ask is answered and the scan starts; then the
    // asking ends, and nothing more is said.
    sim_.SetSilent(false);
    Wait(kScannerReplyWaitMs);
    ASSERT_TRUE(PollUntil([&] {
        UiQueue::ProcessPending();
        return sim_.ReceivedText() == "@@@g";
    })) << sim_.ReceivedText();
    EXPECT_FALSE(work->StartPending);
    Wait(3 * kScannerReplyWaitMs);
    sim_.SendRaw("S12BB5E\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 1; }));
    EXPECT_EQ(CurrentId(), 35);
    EXPECT_EQ(sim_.ReceivedText(), "@@@g");
    EXPECT_EQ(Prompted().size(), 1u);
}

TEST_F(PortTest, ASheetSpoiledBehindANoiseDotGetsTheBadScanSound) {
    // Student 12 answering E, one mark code spoiled into "E", behind a
    // noise "." and with the scanner's line end: nothing is stored, and
    // the bad-scan sound (for the frame cut short and for its tail) asks
    // for the sheet again; fed again, it is read.
    SetSoundDeviceFactory(speaker_.Factory());
    const std::vector<std::uint8_t> good(600, 11), bad(900, 200);
    WriteTestWave(home.Dir() + "GoodScan.wav", good);
    WriteTestWave(home.Dir() + "BadScan.wav", bad);
    PlugInSilent(sim_, 6);
    ASSERT_TRUE(work->DropSounds.Configure(true));
    work->ScanTestsShow();
    port_->SetOpen(true);
    ASSERT_TRUE(port_->Open());

    // The sound heard last, played to its end.
    auto heard = [&](const std::vector<std::uint8_t>& wave) {
        return PollUntil([&] {
            const auto takes = speaker_.Takes();
            return !takes.empty() && takes.back().Closed && takes.back().Bytes == wave;
        });
    };
    sim_.SendRaw(".S14E21B5B4B3E\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 2; }));
    EXPECT_EQ(sounds, (std::vector<bool>{false, false}));
    EXPECT_TRUE(heard(bad));
    EXPECT_EQ(work->qmtData->RecordCount(), 0);
    EXPECT_TRUE(work->ReceiveBuffer.empty());

    sim_.SendRaw("S14321B5B4B3E\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 3; }));
    EXPECT_TRUE(heard(good));
    EXPECT_EQ(CurrentId(), 12);
    EXPECT_EQ(Answer(1), "E");
}

TEST_F(PortTest, TheFramesLeadIsNeverAnAnswer) {
    // Form 0503: a key and a student sheet whose frames hold their ID marks
    // only ("S", then the three ID digits' codes, "E").
    TSimScript script;
    script.IdDigits = 3;
    script.Sheets = {PortSheet("210", ""), PortSheet("210", "")};
    Configure(5, 5, 3);
    work->OnSendCommand = nullptr;
    ASSERT_EQ(EncodeSimFrame(script, script.Sheets[0], false), "SB2B3B4E");
    sim_.SetScript(script);
    sim_.Plug(ports_.Path(), 6);
    port_ = std::make_unique<TSioComPort>(nullptr);
    port_->SetComNumber(6);
    work->AttachPort(port_.get());
    work->ActivePage = wpScanMaster;
    work->PrepareScanMaster();
    work->StartScanner();
    ASSERT_TRUE(PollUntil([&] { return sim_.ReceivedText() == "@g"; }));

    ASSERT_TRUE(sim_.FeedSheet());
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 1; }));
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(KeyAnswer(n), "") << "key question " << n;

    work->ScanMasterNext();
    work->ScanTestsShow();
    ASSERT_TRUE(sim_.FeedSheet());
    ASSERT_TRUE(PumpUntil([&] { return sounds.size() == 2; }));
    EXPECT_EQ(CurrentId(), 210);
    EXPECT_EQ(Answers(5), "     ");
}
