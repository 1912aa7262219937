// The scoring work behind a real serial port: the simulated scanner on a
// pseudo-terminal plays the sheets, the port's worker threads carry the
// bytes, and the data-available event reaches the receive handler on the
// user-interface thread, as in the program.

#include <gtest/gtest.h>

#include "app/tests/WorkTestSupport.h"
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
        WorkFixture::TearDown();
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
