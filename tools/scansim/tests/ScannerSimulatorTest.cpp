/*
 * Checks script parsing and frame encoding against fixed byte strings, then drives a plugged
 * simulator through a SerialDevice opened on its COM7 link. The simulator tests cover command
 * answers, calibration endings, sheet feeds, batches, splits, silence, unplugging, link ownership,
 * the release of a stale exclusive mode, and byte logging. Each fixture test gets a fresh
 * temporary folder; TearDown unplugs, closes the device and removes the folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/SerialDevice.h"
#include "tools/scansim/ScannerSimulator.h"

namespace fs = std::filesystem;

namespace {
// Prefix is not a parameter; tests set it on the result.
TSimSheet Sheet(const std::string& id, const std::string& answers, int split = 0, const std::string& noise = "",
                bool unplug = false) {
    TSimSheet s;
    s.Id = id;
    s.Answers = answers;
    s.Split = split;
    s.Noise = noise;
    s.Unplug = unplug;
    return s;
}
}  // namespace

// Uses every keyword once; the last sheet line ends in CRLF to check that the CR is stripped.
TEST(SimScript, ParsesEveryKeyword) {
    const char* text =
        "# a test script\n"
        "version Version 3.0 (C) Maker.\\r\\n\n"
        "questions 5\n"
        "id-digits 3\n"
        "labels ABCDEF TFABCD\n"
        "calibration 4 failed\n"
        "lead none\n"
        "trailer \\r\\n\n"
        "feed 25\n"
        "split-pause 7\n"
        "silent\n"
        "\n"
        "sheet 123 ABC-? split=4 noise=\\x01\\r\n"
        "sheet - AB unplug\r\n";
    TSimScript s;
    std::string error;
    ASSERT_TRUE(ParseSimScript(text, s, error)) << error;
    EXPECT_EQ("Version 3.0 (C) Maker.\r\n", s.Version);
    EXPECT_EQ(5, s.Questions);
    EXPECT_EQ(3, s.IdDigits);
    EXPECT_EQ("TFABCD", s.EvenLabels);
    EXPECT_EQ(4, s.CalibrationSheets);
    EXPECT_EQ(ceFailed, s.CalibrationEnding);
    EXPECT_FALSE(s.LeadingS);
    EXPECT_EQ("\r\n", s.Trailer);
    EXPECT_EQ(25, s.FeedMs);
    EXPECT_EQ(7, s.SplitPauseMs);
    EXPECT_TRUE(s.Silent);
    ASSERT_EQ(2u, s.Sheets.size());
    EXPECT_EQ("123", s.Sheets[0].Id);
    EXPECT_EQ(4, s.Sheets[0].Split);
    EXPECT_EQ("\x01\r", s.Sheets[0].Noise);
    EXPECT_EQ("", s.Sheets[1].Id);
    EXPECT_TRUE(s.Sheets[1].Unplug);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"questions x", "line 1: a number is expected"},
        {"\ncalibration 6", "line 2: 4 or 8 calibration sheets"},
        {"sheet 12", "line 1: an ID and the answers are expected"},
        {"sheet 1 A split=x", "line 1: split=<bytes>"},
        {"frobnicate", "line 1: unknown keyword frobnicate"},
    };
    // The same script object is reused; each failing parse resets it first.
    for (const Bad& b : bad) {
        EXPECT_FALSE(ParseSimScript(b.text, s, error)) << b.text;
        EXPECT_EQ(b.error, error);
    }

    // Frame leads, batches of sheets, a prefix in the frame's write.
    ASSERT_TRUE(ParseSimScript("lead ~\nbatch 3\nsheet 1 A prefix=q\\r\\n", s, error)) << error;
    EXPECT_FALSE(s.LeadingS);
    EXPECT_TRUE(s.LeadingTilde);
    EXPECT_EQ(3, s.Batch);
    EXPECT_EQ("q\r\n", s.Sheets[0].Prefix);
    ASSERT_TRUE(ParseSimScript("lead S~", s, error)) << error;
    EXPECT_TRUE(s.LeadingS && s.LeadingTilde);
    EXPECT_FALSE(ParseSimScript("lead X", s, error));
    EXPECT_EQ("line 1: S, ~, S~ or none", error);
    // A batch below 1 is rejected.
    EXPECT_FALSE(ParseSimScript("batch 0", s, error));
}

TEST(SimScript, FrameEncoding) {
    TSimScript s;
    TSimSheet sheet = Sheet("35", "ABC?-");
    // Marks 1 2 3 X B in question order, reversed in the frame; ID 35 as
    // pairs (5,B) (B,2), reversed.
    EXPECT_EQ("123XB", SimSheetMarks(s, sheet));
    EXPECT_EQ("SBX321" "2BB5" "E", EncodeSimFrame(s, sheet, false));

    // Answers "AA?" over 7 questions: question 1 'A' gives 1, question 2 'A' in FEDCBA gives 6,
    // question 3 gives X, and questions 4–7 are blank. Reversed, with an empty ID, no S and a CRLF
    // trailer, that is "BBBBX61E\r\n".
    s.Questions = 7;
    s.EvenLabels = "FEDCBA";
    s.LeadingS = false;
    s.Trailer = "\r\n";
    EXPECT_EQ("16XBBBB", SimSheetMarks(s, Sheet("", "AA?"))) << "even questions use their own labels; missing ones are blank";
    EXPECT_EQ("BBBBX61E\r\n", EncodeSimFrame(s, Sheet("", "AA?"), false));

    s = TSimScript{};
    s.LeadingTilde = true;
    // ID "8": '8' - 3 is '5', the pair ('B','5') reversed is "5B".
    EXPECT_EQ("S~1" "5B" "E", EncodeSimFrame(s, Sheet("8", "A"), false));
    s.LeadingS = false;
    EXPECT_EQ("~1" "5B" "E", EncodeSimFrame(s, Sheet("8", "A"), false));
    // In raw mode answer '1' becomes 0x60 while the lead character is left alone.
    EXPECT_EQ(std::string({'~', 0x60}), EncodeSimFrame(s, Sheet("8", "A"), true).substr(0, 2)) << "~ stays as it is";

    s = TSimScript{};
    s.IdDigits = 3;
    // "3" is padded to "3  ", giving pairs "5B", "BB", "BB", which reverse to "BBBBB5".
    EXPECT_EQ("S" "1" "BBBBB5" "E", EncodeSimFrame(s, Sheet("3", "A"), false)) << "a short ID is padded with blank columns";
    s.IdDigits = -1;
    // "!?" gives "34" then "XB", reversed "BX43".
    EXPECT_EQ("S1" "BX" "43" "E", EncodeSimFrame(s, Sheet("!?", "A"), false));

    // Raw mark bytes: bit 0x40 set, one bit per bubble, 6 only in the ID.
    std::string raw = EncodeSimFrame(TSimScript{}, Sheet("49", "A?-"), true);
    // Marks "1XB" reversed give 0x40 0x70 0x60. ID "49" gives pairs "6B" and "B6", and the
    // reversed string "6BB6" maps to 0x41 0x40 0x40 0x41.
    std::string expected = {'S', 0x40, 0x70, 0x60, 0x41, 0x40, 0x40, 0x41, 'E'};
    EXPECT_EQ(expected, raw);
}

TEST(SimScript, CalibrationLetters) {
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), SimCalibrationLetters(4));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "B", "C", "D", "E"}), SimCalibrationLetters(8));
}

class ScannerSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's, so each test gets its own folder and its COM7 link cannot
        // collide with another test's.
        char tmpl[] = "/tmp/omr-scansim-XXXXXX";
        folder_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        sim_.Unplug();
        dev_.Close();
        fs::remove_all(folder_);
    }
    // A failed ASSERT here returns only from this helper, not from the test that calls it.
    void Connect() {
        sim_.Plug(folder_, 7);
        ASSERT_EQ(0, dev_.Open(folder_ + "/COM7"));
    }
    void Send(const std::string& s) { ASSERT_EQ(static_cast<int>(s.size()), dev_.Write(s.data(), s.size())); }
    // Reads until `count` bytes came (bounded by a generous time limit).
    std::string Read(std::size_t count) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{dev_.Fd(), POLLIN, 0};
            poll(&p, 1, 100);
            char buf[256];
            int n = dev_.Read(buf, std::min(sizeof buf, count - out.size()));
            if (n > 0) out.append(buf, n);
        }
        return out;
    }
    std::string Ask(const std::string& command, std::size_t replyLength) {
        Send(command);
        return Read(replyLength);
    }

    std::string folder_;
    TScannerSimulator sim_;
    SerialDevice dev_;
};

TEST_F(ScannerSimulatorTest, AnswersAttentionAndVersion) {
    Connect();
    EXPECT_EQ("K", Ask("@", 1));
    std::string version = TSimScript{}.Version;
    EXPECT_EQ(version, Ask("v", version.size()));
    // The wait ensures both bytes are in the simulator's log before its text is compared.
    EXPECT_TRUE(sim_.WaitForReceived(2, 10000));
    EXPECT_EQ("@v", sim_.ReceivedText());
}

TEST_F(ScannerSimulatorTest, CalibrationEndings) {
    struct Case {
        int sheets;
        TSimCalibrationEnding ending;
        std::string prompts;
        std::string result;
    } cases[] = {
        {8, ceStored, "abcdeBCDE", "G"},
        {4, ceStored, "ABCDE", "G"},
        {4, ceFailed, "ABCDE", "F"},
    };
    for (const Case& c : cases) {
        TSimScript s;
        s.CalibrationSheets = c.sheets;
        s.CalibrationEnding = c.ending;
        sim_.SetScript(s);
        // Plug unplugs the previous case's simulator first; the device was closed at the end of
        // that case.
        Connect();
        // The first prompt comes with the reply to "c".
        std::string prompts = Ask("c", 1);
        EXPECT_EQ("S", Ask("@", 1)) << "ready while calibrating";
        while (sim_.FeedSheet()) prompts += Read(1);
        EXPECT_EQ(c.prompts, prompts);
        EXPECT_EQ("K", Ask("@", 1));
        EXPECT_EQ(c.result, Ask("s", 1));
        dev_.Close();
    }

    TSimScript s;
    s.CalibrationEnding = ceTimeout;
    sim_.SetScript(s);
    Connect();
    // The timeout ending answers "T" and leaves nothing to feed.
    EXPECT_EQ("T", Ask("c", 1));
    EXPECT_FALSE(sim_.FeedSheet());
}

TEST_F(ScannerSimulatorTest, SendsSheetsAfterTheStartCommand) {
    TSimScript s;
    s.Sheets = {Sheet("35", "ABC?-"), Sheet("49", "A?-")};
    sim_.SetScript(s);
    Connect();
    EXPECT_FALSE(sim_.FeedSheet()) << "nothing before g";
    Send("g");
    // FeedSheet runs on this thread and would return false if "g" had not yet been handled, so the
    // test waits for it.
    ASSERT_TRUE(sim_.WaitForReceived(1, 10000));
    ASSERT_TRUE(sim_.FeedSheet());
    // The first sheet's frame "SBX3212BB5E" is 11 bytes.
    EXPECT_EQ(EncodeSimFrame(s, s.Sheets[0], false), Read(11));
    Send("m");
    ASSERT_TRUE(sim_.WaitForReceived(2, 10000));
    ASSERT_TRUE(sim_.FeedSheet()) << "m starts again from the first sheet";
    std::string raw = EncodeSimFrame(s, s.Sheets[0], true);
    EXPECT_EQ(raw, Read(raw.size()));
    EXPECT_TRUE(sim_.RawMode());
    ASSERT_TRUE(sim_.FeedSheet());
    raw = EncodeSimFrame(s, s.Sheets[1], true);
    EXPECT_EQ(raw, Read(raw.size()));
    EXPECT_FALSE(sim_.FeedSheet()) << "no sheets left";
    // One frame after "g" plus two after "m"; "m" does not reset the count.
    EXPECT_EQ(3, sim_.SheetsSent());
}

TEST_F(ScannerSimulatorTest, AutomaticFeedWithNoiseAndSplitFrames) {
    TSimScript s;
    // FeedMs 0 makes the simulator feed on every round of its loop without FeedSheet.
    s.FeedMs = 0;
    s.SplitPauseMs = 1;
    s.Sheets = {Sheet("1", "AB", 3, "\r\n"), Sheet("2", "CD")};
    sim_.SetScript(s);
    Connect();
    Send("g");
    // The reader sees the noise and both frames joined, whatever the write boundaries were.
    std::string expected = "\r\n" + EncodeSimFrame(s, s.Sheets[0], false) + EncodeSimFrame(s, s.Sheets[1], false);
    EXPECT_EQ(expected, Read(expected.size()));
    EXPECT_TRUE(sim_.WaitForSheetsSent(2, 10000));
}

TEST_F(ScannerSimulatorTest, ABatchOfSheetsGoesBackToBackCutOnlyWhereAsked) {
    TSimScript s;
    s.Batch = 2;
    s.Trailer = "\r\n";
    s.SplitPauseMs = 20;
    // The first frame is cut after its CR, so its LF comes with the second
    // frame; the third has a prefix in its own write.
    s.Sheets = {Sheet("1", "AB"), Sheet("2", "CD"), Sheet("3", "A")};
    // Splitting one byte before the end leaves the trailer's LF to go out in the same write as the
    // second frame.
    s.Sheets[0].Split = static_cast<int>(EncodeSimFrame(s, s.Sheets[0], false).size()) - 1;
    s.Sheets[2].Prefix = "q";
    sim_.SetScript(s);
    Connect();
    Send("g");
    ASSERT_TRUE(sim_.WaitForReceived(1, 10000));
    const std::string first = EncodeSimFrame(s, s.Sheets[0], false);
    const std::string second = EncodeSimFrame(s, s.Sheets[1], false);
    ASSERT_TRUE(sim_.FeedSheet());
    // FeedSheet sends synchronously, so both sheets of the batch are counted when it returns.
    EXPECT_EQ(2, sim_.SheetsSent());
    std::string whole = first + second;
    EXPECT_EQ(whole, Read(whole.size()));
    ASSERT_TRUE(sim_.FeedSheet());
    // The prefix arrives directly before the third frame, in the same write.
    const std::string third = "q" + EncodeSimFrame(s, s.Sheets[2], false);
    EXPECT_EQ(third, Read(third.size()));
    EXPECT_FALSE(sim_.FeedSheet()) << "no sheets left";
    EXPECT_EQ(3, sim_.SheetsSent());
}

TEST_F(ScannerSimulatorTest, SilentScannerAnswersNothing) {
    Connect();
    sim_.SetSilent(true);
    Send("@");
    // The first "@" is logged even though it gets no answer.
    ASSERT_TRUE(sim_.WaitForReceived(1, 10000));
    sim_.SetSilent(false);
    EXPECT_EQ("K", Ask("@", 1));
    char extra;
    // Only the second "@" was answered, so no further byte is waiting.
    EXPECT_EQ(0, dev_.Read(&extra, 1)) << "the first @ got no answer";
}

TEST_F(ScannerSimulatorTest, UnplugRemovesTheLinkAndHangsUp) {
    TSimScript s;
    s.Sheets = {Sheet("12", "ABCDABCD", 0, "", true)};
    sim_.SetScript(s);
    Connect();
    Send("g");
    ASSERT_TRUE(sim_.WaitForReceived(1, 10000));
    // The unplug sheet is handled on this thread, so the simulator is unplugged and its link gone
    // as soon as FeedSheet returns.
    ASSERT_TRUE(sim_.FeedSheet());
    EXPECT_FALSE(sim_.Plugged());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/COM7")));
    dev_.SetEventMask(EV_RXCHAR);
    std::uint32_t events;
    // Drains the half frame until WaitEvent returns false, then checks that the device noticed the
    // hang-up.
    while (dev_.WaitEvent(events, true)) {
        char buf[64];
        dev_.Read(buf, sizeof buf);
    }
    EXPECT_TRUE(dev_.Vanished());
}

// A simulator unplugged after another took over its port name leaves the
// newer link alone.
TEST_F(ScannerSimulatorTest, UnplugLeavesALinkThatIsNoLongerItsOwn) {
    sim_.Plug(folder_, 7);
    TScannerSimulator newer;
    // The newer simulator replaces the link under the same name.
    newer.Plug(folder_, 7);
    // The link now names the newer pty, so this Unplug leaves it in place.
    sim_.Unplug();
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(folder_ + "/COM7", ec), fs::path(newer.SlavePath()));
    newer.Unplug();
    // The newer simulator removes the link it owns.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/COM7")));
}

// A program killed with the port open leaves the pty in exclusive mode;
// the simulator releases it, so the next program can open the port. While
// a program holds the port, the mode stays.
TEST_F(ScannerSimulatorTest, ExclusiveModeOfAProgramThatDiedIsReleased) {
    sim_.Plug(folder_, 7);
    std::string slave = sim_.SlavePath();
    // Opened before any exclusive mode, to read the mode with.
    int probe = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    auto exclusive = [&] {
        int on = 0;
        ::ioctl(probe, TIOCGEXCL, &on);
        return on != 0;
    };
    auto releasedWithin10s = [&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (exclusive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !exclusive();
    };

    // A program that holds the port keeps its mode.
    ASSERT_EQ(0, dev_.Open(folder_ + "/COM7"));
    // About two of the simulator's 200 ms checks run while the device holds the port.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // several looks by the simulator
    EXPECT_TRUE(exclusive());
    dev_.Close();
    EXPECT_FALSE(exclusive());

    // A program that dies: its descriptor and lock go, the mode stays behind.
    int dying = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(dying, 0);
    ASSERT_EQ(0, ::flock(dying, LOCK_EX | LOCK_NB));
    ASSERT_EQ(0, ::ioctl(dying, TIOCEXCL));
    ::close(dying);
    // The simulator's regular check is expected to clear the mode within 10 s.
    EXPECT_TRUE(releasedWithin10s());
    ::close(probe);
}

TEST_F(ScannerSimulatorTest, LogsEveryByteWithItsTime) {
    std::string logFile = folder_ + "/bytes.log";
    sim_.SetLogFile(logFile);
    Connect();
    Send("@\x01");
    ASSERT_TRUE(sim_.WaitForReceived(2, 10000));
    auto log = sim_.Received();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ('@', log[0].Byte);
    EXPECT_EQ(1, log[1].Byte);
    // Times count from the plug and never decrease.
    EXPECT_LE(log[0].Ms, log[1].Ms);
    EXPECT_GE(log[0].Ms, 0);
    std::ifstream in(logFile);
    std::string a, b;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(TScannerSimulator::FormatLogLine(log[0]), a);
    // substr(10) skips the ten-character time field.
    EXPECT_EQ("  40  @", a.substr(10));
    EXPECT_EQ("  01  .", b.substr(10));
}
