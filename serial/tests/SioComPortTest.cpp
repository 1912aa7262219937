/*
 * Tests the serial port component end to end against pseudo-terminals that the fixture's port
 * folder makes visible as numbered ports. Each test starts from the same global state: the UI
 * queue, the exception display and the port-selection runner are cleared, the class-wide
 * notification timeout is put back to 3000 ms, and a fresh port with no owner is created. Handlers
 * set with SetOnTriggerAvail read the bytes the dispatcher announces, and tests wait for them with
 * PumpUntil or PollUntil from the support header. MessageOf turns a raised exception into its
 * message text, so a wrong class or a missing raise shows up as a readable mismatch.
 */
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/UiQueue.h"
#include "serial/ComSelectForm.h"
#include "serial/SioComPort.h"
#include "serial/SioErrors.h"
#include "platform/os/tests/UnprivilegedChild.h"
#include "serial/tests/SioTestSupport.h"
#include "tools/scansim/ScannerSimulator.h"

namespace {
// Runs f and returns the serial exception it raised (class checked by the caller).
template <class E>
std::string MessageOf(const std::function<void()>& f, Integer* code = nullptr) {
    // An exception of another type derived from std::exception comes back as "other exception: "
    // plus its what() text, and no exception at all as "nothing raised"; either way the caller's
    // EXPECT_EQ fails with that text.
    try {
        f();
    } catch (const E& e) {
        // if constexpr lets MessageOf also be used with classes that have no ErrorCode member,
        // such as EInOutError, without failing to compile.
        if constexpr (std::is_base_of_v<ESioException, E>) {
            if (code) *code = e.ErrorCode;
        }
        return e.Message;
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "nothing raised";
}
}  // namespace

class SioComPortTest : public ::testing::Test {
protected:
    // NotifyTimeoutMs is static, so a test that lowers it (HandlerThatRunsLateGetsEveryByteOnce
    // sets 20) would otherwise leave it lowered for every later test.
    void SetUp() override {
        UiQueue::Reset();
        SetSioExceptionHandler(nullptr);
        SetComSelectRunner(nullptr);
        TSioBaseDispatcher::NotifyTimeoutMs = 3000;
        port_ = std::make_unique<TSioComPort>(nullptr);
    }
    void TearDown() override {
        // The port is destroyed before the hooks are cleared and the UI queue is reset.
        port_.reset();
        SetComSelectRunner(nullptr);
        SetSioExceptionHandler(nullptr);
        TSioBaseDispatcher::NotifyTimeoutMs = 3000;
        UiQueue::Reset();
    }
    // A handler that reads every announced byte.
    void ReadEverything() {
        // Reads exactly the count that was announced, so received_ grows by count on each call and
        // the ring is left empty after each notification.
        port_->SetOnTriggerAvail([this](TObject*, Word count) {
            for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
        });
    }

    // Plug(n) returns a pseudo-terminal reachable as port n. File(name) is a path inside the
    // folder, which is also where the COMn entries live, as the symlink test shows.
    TTestPortFolder ports_;
    std::unique_ptr<TSioComPort> port_;
    std::string received_;
};

// Nothing is opened when the port is created or numbered. The first write opens it, because
// AutoOpen defaults to True, at 19200 baud, 8 data bits, no parity, one stop bit, no hardware or
// software flow control, and no canonical mode or echo.
TEST_F(SioComPortTest, OpensOnFirstWriteAt19200_8N1) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    EXPECT_FALSE(port_->Open()) << "created and set up, nothing is opened yet";
    port_->WriteString("@");
    EXPECT_TRUE(port_->Open());
    EXPECT_EQ("@", pty->ReadExactly(1, 10000));

    termios t{};
    ASSERT_EQ(0, tcgetattr(pty->MasterFd(), &t));
    EXPECT_EQ(B19200, cfgetospeed(&t));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
}

// A second port on a device that is already open fails with EAlreadyOpen (code -2008). A number
// with no device fails with EBadId (code -2001). Both keep the sign of the code, and a failed open
// leaves the port closed with no dispatcher.
TEST_F(SioComPortTest, SecondOpenAndMissingPortsFailWithTheirOwnErrors) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetOpen(true);
    TSioComPort second(nullptr);
    second.SetComNumber(3);
    Integer code = 0;
    EXPECT_EQ("ie_Open - device already open",
              MessageOf<EAlreadyOpen>([&] { second.WriteString("@"); }, &code));
    EXPECT_EQ(-2008, code);
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(nullptr, second.Dispatcher());

    TSioComPort missing(nullptr);
    missing.SetComNumber(30);
    EXPECT_EQ("ie_BadId - Specified comport doesn't exist", MessageOf<EBadId>([&] { missing.WriteString("@"); }, &code));
    EXPECT_EQ(-2001, code);
    EXPECT_FALSE(missing.Open());

    // A COM entry that points at a path that does not exist counts as a missing port, and reading
    // raises the same EBadId as writing.
    std::filesystem::create_symlink(ports_.File("gone"), ports_.File("COM4"));
    missing.SetComNumber(4);
    EXPECT_EQ("ie_BadId - Specified comport doesn't exist", MessageOf<EBadId>([&] { missing.ReadChar(); }));
}

// A port whose device the user may not open says so, naming the device,
// instead of calling it already open.
TEST_F(SioComPortTest, APortTheUserMayNotOpenNamesTheDeviceAndTheCause) {
    // The device itself is made unreadable while its folder stays searchable, so the open fails on
    // permissions rather than on lookup. The open runs in an unprivileged child, because a
    // privileged process would not be refused.
    auto pty = ports_.Plug(3);
    ASSERT_EQ(0, ::chmod(pty->SlavePath().c_str(), 0));
    ASSERT_EQ(0, ::chmod(ports_.Path().c_str(), 0755));
    std::string answer = RunUnprivileged([] {
        TSioComPort port(nullptr);
        port.SetComNumber(3);
        return MessageOf<EInOutError>([&] { port.WriteString("@"); });
    });
    // The message must start with the device path followed by the permission text, not with the
    // already-open text.
    EXPECT_EQ(0u, answer.find(pty->SlavePath() + ": permission denied; add the user to the ")) << answer;
}

TEST_F(SioComPortTest, PortSelection) {
    // With the default ports hidden, only the plugged port 3 can appear in the selection list.
    ports_.HideDefaultPorts();
    auto pty = ports_.Plug(3);
    port_->SetPromptForPort(false);
    // With no ComNumber set, the write raises ENoPortSelected whether or not PromptForPort is on,
    // as long as no selection runner is installed.
    EXPECT_EQ("The ComNumber property of the TSioComPort has not been set",
              MessageOf<ENoPortSelected>([&] { port_->WriteString("@"); }));
    port_->SetPromptForPort(true);
    EXPECT_EQ("The ComNumber property of the TSioComPort has not been set",
              MessageOf<ENoPortSelected>([&] { port_->WriteString("@"); }))
        << "no dialog to show counts as cancelled";

    std::vector<std::string> offered;
    // The runner stands in for the dialog. Returning false is a cancel; otherwise the index of
    // "COM3" in the offered list becomes the selection, and the port takes 3 as its ComNumber and
    // opens.
    SetComSelectRunner([&](TComSelectForm& form) {
        offered = form.PortsComboBox;
        auto it = std::find(form.PortsComboBox.begin(), form.PortsComboBox.end(), "COM3");
        if (it == form.PortsComboBox.end()) return false;
        form.ItemIndex = static_cast<int>(it - form.PortsComboBox.begin());
        return true;
    });
    port_->WriteString("@");
    EXPECT_EQ(3, port_->ComNumber());
    EXPECT_TRUE(port_->Open());
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), "COM3"));
    EXPECT_EQ("@", pty->ReadExactly(1, 10000));
}

TEST_F(SioComPortTest, WithoutAutoOpenAClosedPortRaises) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetAutoOpen(false);
    // An empty text returns before the open check, so it does not raise even though the port is
    // closed and cannot auto-open.
    EXPECT_NO_THROW(port_->WriteString("")) << "an empty text sends nothing and raises nothing";
    EXPECT_EQ("ie_NOpen - device not open", MessageOf<ECommNotOpen>([&] { port_->WriteString("@"); }));
    EXPECT_EQ("ie_NOpen - device not open", MessageOf<ECommNotOpen>([&] { port_->ReadChar(); }));
}

TEST_F(SioComPortTest, PeerBytesReachTheHandlerOnTheUiThread) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    std::thread::id handlerThread;
    std::string overRead;
    // The sender passed to the handler is the port itself. Reading one byte beyond the three
    // announced ones raises EBufferIsEmpty with the text "Buffer is empty".
    port_->SetOnTriggerAvail([&](TObject* sender, Word count) {
        EXPECT_EQ(port_.get(), sender);
        handlerThread = std::this_thread::get_id();
        for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
        if (received_.size() >= 3) overRead = MessageOf<EBufferIsEmpty>([&] { port_->ReadChar(); });
    });
    port_->WriteString("@");
    ASSERT_TRUE(pty->Write("K\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return received_.size() >= 3; }));
    EXPECT_EQ("K\r\n", received_);
    EXPECT_EQ(std::this_thread::get_id(), handlerThread);
    EXPECT_EQ("Buffer is empty", overRead);
}

TEST_F(SioComPortTest, HandlerMayDetachItselfAndKeepItsState) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    // A window detaching from the port inside its own handler: the captured
    // state must outlive the reassignment of the event until the call ends.
    auto owned = std::make_shared<std::string>("still here");
    // After owned.reset() the lambda's captured copy is the only owner. Detaching the handler from
    // inside its own call must not free that copy until the call returns, and the watch must show
    // it freed afterwards.
    std::weak_ptr<std::string> watch = owned;
    bool aliveAfterDetach = false;
    bool called = false;
    port_->SetOnTriggerAvail([&, owned](TObject*, Word count) {
        for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
        port_->SetOnTriggerAvail(nullptr);
        aliveAfterDetach = !watch.expired();
        called = true;
    });
    owned.reset();
    port_->WriteString("@");
    ASSERT_TRUE(pty->Write("K"));
    ASSERT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_TRUE(aliveAfterDetach);
    EXPECT_TRUE(watch.expired());
}

TEST_F(SioComPortTest, UnreadBytesComeAgainWithTheNextOnes) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    std::vector<Word> counts;
    // Only one byte is read per notification. After "abc" arrives, one byte has been taken and two
    // are left in the ring; writing "d" then yields a notification with count 3, the two unread
    // bytes plus the new one.
    port_->SetOnTriggerAvail([&](TObject*, Word count) {
        counts.push_back(count);
        received_ += port_->ReadChar();  // one byte per notification
    });
    port_->SetOpen(true);
    ASSERT_TRUE(pty->Write("abc"));
    ASSERT_TRUE(PollUntil([&] { return received_.size() == 1 && port_->Dispatcher()->ReceivedCount() == 2; }));
    ASSERT_TRUE(pty->Write("d"));
    ASSERT_TRUE(PumpUntil([&] { return received_.size() == 2; }));
    EXPECT_EQ("ab", received_);
    EXPECT_EQ(3, counts.back()) << "the two unread bytes and the new one";
}

// With no handler installed, received bytes stay in the ring in arrival order until ReadChar takes
// them.
TEST_F(SioComPortTest, WithoutAHandlerBytesWaitInTheRing) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetOpen(true);
    ASSERT_TRUE(pty->Write("ab"));
    ASSERT_TRUE(PollUntil([&] { return port_->Dispatcher()->ReceivedCount() == 2; }));
    EXPECT_EQ('a', port_->ReadChar());
    EXPECT_EQ('b', port_->ReadChar());
}

TEST_F(SioComPortTest, FullRingDoesNotMakeTheEventThreadSpin) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetOpen(true);
    TSioBaseDispatcher* d = port_->Dispatcher();
    // 9000 bytes are sent and the ring stops at 8192. The byte at index 8192 is marked 'n' because
    // it is the first byte that did not fit.
    std::string bytes(9000, 'r');
    bytes[8192] = 'n';
    ASSERT_TRUE(pty->Write(bytes));
    ASSERT_TRUE(PollUntil([&] { return d->ReceivedCount() == 8192; }));
    // The 808 bytes left in the driver cannot be taken; the event thread
    // waits instead of reporting them again and again.
    Integer turns = d->DeviceEventTurns();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Fewer than 5 device-event turns in 200 ms means the event thread waits while the ring is
    // full instead of looping.
    EXPECT_LT(d->DeviceEventTurns() - turns, 5);
    EXPECT_EQ('r', port_->ReadChar());
    ASSERT_TRUE(PollUntil([&] { return d->ReceivedCount() == 8192; })) << "reading makes room, the rest comes in";
    std::string rest;
    for (int i = 0; i < 8192; ++i) rest += port_->ReadChar();
    // Reading byte 0 frees one slot, so bytes 1 through 8192 now fill the ring. The last of the
    // 8192 read here, rest[8191], is therefore the 'n'.
    EXPECT_EQ('n', rest[8191]);
}

TEST_F(SioComPortTest, ClosingWhileBytesStreamInWithTheLogOn) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetLogName(ports_.File("stream.log"));
    std::atomic<bool> stop{false};
    // The peer keeps writing 256-byte chunks. While the port is closed the pseudo-terminal fills
    // and write returns nothing, so the peer sleeps 1 ms and tries again.
    std::thread peer([&] {
        std::string chunk(256, 'z');
        while (!stop) {
            if (::write(pty->MasterFd(), chunk.data(), chunk.size()) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // full while the port is closed
        }
    });
    // Each of the 20 rounds turns logging on, reinstalls the reading handler, opens, waits for
    // data and closes again while bytes keep arriving.
    for (int round = 0; round < 20; ++round) {
        port_->SetLogging(tlOn);
        ReadEverything();
        port_->SetOpen(true);
        TSioBaseDispatcher* d = port_->Dispatcher();
        ASSERT_TRUE(PumpUntil([&] { return received_.size() > 0; }));
        // Three threads are expected while open, matching the three priorities ThreadPriorities
        // reports: event, dispatch and output.
        EXPECT_EQ(3, d->RunningThreads());
        // A close that meets a notification on its way is finished by a
        // message once the dispatch thread has let go.
        port_->SetOpen(false);
        // SetOpen(false) may not finish at once, so the test pumps until the port reports closed.
        // Only then is the dispatcher gone.
        ASSERT_TRUE(PumpUntil([&] { return !port_->Open(); }));
        EXPECT_EQ(nullptr, port_->Dispatcher());
        received_.clear();
    }
    stop = true;
    peer.join();
}

TEST_F(SioComPortTest, NothingRaisesWhileLoading) {
    // While the port is loading, CheckSerialResult returns every code unchanged. After EndLoading,
    // -2001 raises EBadId, and a positive code such as 5 is returned.
    port_->BeginLoading();
    EXPECT_EQ(-2001, CheckSerialResult(port_.get(), -2001));
    port_->EndLoading();
    EXPECT_THROW(CheckSerialResult(port_.get(), -2001), EBadId);
    EXPECT_EQ(5, CheckSerialResult(port_.get(), 5));
}

TEST_F(SioComPortTest, HandlerAttachedLaterGetsTheWaitingBytes) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    port_->SetOpen(true);
    ASSERT_TRUE(pty->Write("ab"));
    ASSERT_TRUE(PollUntil([&] { return port_->Dispatcher()->ReceivedCount() == 2; }));
    // A handler attached after bytes have arrived is offered those waiting bytes without any new
    // input.
    ReadEverything();
    ASSERT_TRUE(PumpUntil([&] { return received_.size() == 2; }));
    EXPECT_EQ("ab", received_);
}

TEST_F(SioComPortTest, ClosingFromInsideTheHandler) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    bool returned = false;
    bool shuttingDownInside = false;
    port_->SetOnTriggerAvail([&](TObject*, Word count) {
        received_ += port_->ReadChar();
        // A close requested inside the handler only marks the port as shutting down. Until the
        // handler returns, ReadChar yields 0 and WriteString is ignored instead of raising.
        port_->SetOpen(false);
        shuttingDownInside = port_->ShuttingDown();
        EXPECT_EQ(0, port_->ReadChar()) << "nothing is read while shutting down";
        port_->WriteString("ignored");
        returned = true;
    });
    port_->SetOpen(true);
    ASSERT_TRUE(pty->Write("K"));
    ASSERT_TRUE(PumpUntil([&] { return returned; }));
    EXPECT_TRUE(shuttingDownInside);
    // The close completes after the handler returns and the queue is pumped. After that
    // ShuttingDown is false and the dispatcher is gone.
    ASSERT_TRUE(PumpUntil([&] { return !port_->Open(); }));
    EXPECT_FALSE(port_->ShuttingDown());
    EXPECT_EQ(nullptr, port_->Dispatcher());
    EXPECT_EQ("K", received_);

    // The port opens again on the next write.
    port_->SetOnTriggerAvail(nullptr);
    port_->WriteString("@");
    EXPECT_TRUE(port_->Open());
    EXPECT_EQ("@", pty->ReadExactly(1, 10000));
}

// A new port number chosen inside the handler, while the old port is still
// delivering: the port opens on the number chosen last once the delivery is
// over, and what was written meanwhile goes to it; a port that cannot be
// opened is shown as a failing handler is; a close asked for meanwhile wins.
TEST_F(SioComPortTest, ChangingThePortInsideTheHandler) {
    // inside runs only on the first handler call. on4 is what port 4 must receive, failureShown
    // says whether the exception display was called, and openAfter whether the port ends open.
    struct Case {
        const char* what;
        std::function<void(TSioComPort&)> inside;
        std::string on4;  // what port 4 receives
        bool failureShown;
        bool openAfter;
    };
    const std::vector<Case> cases = {
        {"to a live port", [](TSioComPort& p) { p.SetComNumber(4), p.WriteString("@"); }, "@", false, true},
        {"to a live port, then to a missing one",
         [](TSioComPort& p) { p.SetComNumber(4), p.WriteString("x"), p.SetComNumber(5), p.WriteString("@"); }, "",
         true, false},
        {"to a live port, then closed", [](TSioComPort& p) { p.SetComNumber(4), p.WriteString("@"), p.SetOpen(false); },
         "", false, false},
    };
    ports_.HideDefaultPorts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pty3 = ports_.Plug(3);
        auto pty4 = ports_.Plug(4);
        // Each case gets a new port and newly plugged ports, so nothing carries over from the case
        // before.
        port_ = std::make_unique<TSioComPort>(nullptr);
        port_->SetComNumber(3);
        std::string shown;
        SetSioExceptionHandler([&](const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception& ex) {
                shown = ex.Message;
            }
        });
        int calls = 0;
        port_->SetOnTriggerAvail([&](TObject*, Word count) {
            ++calls;
            for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
            // In the second case the "x" meant for port 4 is never sent there: the number chosen
            // last is 5, which has no device, so the reopen fails through the display and port 4
            // receives "". In the third case the close wins over the reopen.
            if (calls == 1) c.inside(*port_);
        });
        port_->SetOpen(true);
        ASSERT_TRUE(pty3->Write("K"));
        // Waits until the old port has finished shutting down and the handler has run at least
        // once.
        ASSERT_TRUE(PumpUntil([&] { return !port_->ShuttingDown() && calls > 0; }));
        // The condition never holds, so this pumps for the full 200 ms and lets a failure that is
        // displayed late be recorded before the check.
        PumpUntil([] { return false; }, 200);  // a failure shown late would be seen
        EXPECT_EQ(c.failureShown, !shown.empty()) << shown;
        EXPECT_EQ(c.openAfter, port_->Open());
        // One byte more than expected is requested with a 300 ms limit, so any extra byte on port
        // 4 would make the comparison fail.
        EXPECT_EQ(c.on4, pty4->ReadExactly(c.on4.size() + 1, 300));
        if (c.openAfter) {
            ASSERT_TRUE(pty4->Write("R"));
            ASSERT_TRUE(PumpUntil([&] { return received_ == "KR"; }));
        }
        // A second call happens only when the port reopened on 4 and delivered the "R".
        EXPECT_EQ(c.openAfter ? 2 : 1, calls);
        port_.reset();
        received_.clear();
        SetSioExceptionHandler(nullptr);
    }
}

TEST_F(SioComPortTest, UnpluggingMidTransferEndsCleanly) {
    TSimScript script;
    TSimSheet sheet;
    // One sheet whose Unplug flag makes the simulator remove its device partway through the
    // transfer. The simulator is plugged as port 5 in the test folder.
    sheet.Id = "1234";
    sheet.Answers = "ABCDABCDABCD";
    sheet.Unplug = true;
    script.Sheets.push_back(sheet);
    TScannerSimulator sim(script);
    sim.Plug(ports_.Path(), 5);
    port_->SetComNumber(5);
    port_->SetLogging(tlOn);
    port_->SetLogName(ports_.File("unplug.log"));
    ReadEverything();
    port_->WriteString("g");
    // The "g" write opens the port; the sheet is fed only after the simulator has received that
    // byte.
    ASSERT_TRUE(sim.WaitForReceived(1, 20000));
    ASSERT_TRUE(sim.FeedSheet());
    TSioBaseDispatcher* d = port_->Dispatcher();
    // After the device is lost, every dispatcher thread exits and ThreadsStarted reads false.
    ASSERT_TRUE(PollUntil([&] { return d->DeviceLost() && d->RunningThreads() == 0; }));
    EXPECT_FALSE(d->ThreadsStarted());
    EXPECT_EQ(EncodeSimFrame(script, script.Sheets[0], false).substr(0, received_.size()), received_)
        << "what arrived before the unplug is intact";
    // The port still reports Open after the loss, and a write raises EInOutError with the
    // operating system's device-failure text.
    EXPECT_TRUE(port_->Open());
    std::string message = MessageOf<EInOutError>([&] { port_->WriteString("@"); });
    EXPECT_EQ(OsErrorText(kOsErrorDeviceFailure), message) << "writing to the vanished device is reported";
    port_->SetOpen(false);
    EXPECT_FALSE(port_->Open());
    EXPECT_NE(std::string::npos, ReadFileBytes(ports_.File("unplug.log")).find("Error"))
        << "the dispatch log records the loss";
    // Once closed, port 5 no longer exists, so the next write fails with EBadId.
    EXPECT_EQ("ie_BadId - Specified comport doesn't exist", MessageOf<EBadId>([&] { port_->WriteString("@"); }));
}

TEST_F(SioComPortTest, HandlerThatRunsLateGetsEveryByteOnce) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    // With a 20 ms limit and the test thread sleeping instead of pumping, the notification is
    // certain to time out.
    TSioBaseDispatcher::NotifyTimeoutMs = 20;
    ReadEverything();
    port_->SetOpen(true);
    TSioBaseDispatcher* d = port_->Dispatcher();
    ASSERT_TRUE(pty->Write("xyz"));
    // The UI thread is busy: the notification is not answered in time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (d->NotifyTimeouts() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(d->NotifyTimeouts(), 1);
    // The limit is restored before pumping so the repeated offer is not also timed out.
    TSioBaseDispatcher::NotifyTimeoutMs = 3000;
    // Offered again once the UI thread answers, without new bytes.
    ASSERT_TRUE(PumpUntil([&] { return received_.size() >= 3; }));
    ASSERT_TRUE(pty->Write("w"));
    ASSERT_TRUE(PumpUntil([&] { return received_.size() >= 4; }));
    // Each byte arrives once, in order, and nothing is left in the ring afterwards.
    EXPECT_EQ("xyzw", received_);
    EXPECT_EQ(0u, d->ReceivedCount());
}

TEST_F(SioComPortTest, HandlerExceptionIsShownAndThePortGoesOn) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    std::string shown;
    // The display receives the handler's exception, and the port keeps delivering: the "2" written
    // afterwards still reaches the handler.
    SetSioExceptionHandler([&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            shown = ex.Message;
        }
    });
    port_->SetOnTriggerAvail([&](TObject*, Word count) {
        for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
        if (received_ == "1") throw Exception("handler failed");
    });
    port_->SetOpen(true);
    ASSERT_TRUE(pty->Write("1"));
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    EXPECT_EQ("handler failed", shown);
    ASSERT_TRUE(pty->Write("2"));
    ASSERT_TRUE(PumpUntil([&] { return received_ == "12"; }));

    // Without an installed display the exception surfaces from the UI queue.
    SetSioExceptionHandler(nullptr);
    port_->SetOnTriggerAvail([&](TObject*, Word count) {
        for (Word i = 0; i < count; ++i) received_ += port_->ReadChar();
        throw Exception("again");
    });
    ASSERT_TRUE(pty->Write("3"));
    std::string surfaced;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With no display installed, the handler's exception propagates out of UiQueue::ProcessUntil.
    // The test pumps in 5 ms slices and catches it there, giving up after 20 s.
    while (surfaced.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            UiQueue::ProcessUntil([] { return false; }, 5);
        } catch (const Exception& e) {
            surfaced = e.Message;
        }
    }
    EXPECT_EQ("again", surfaced);
}

TEST_F(SioComPortTest, TraceOfASessionMatchesTheGoldenFile) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    // Tracing is on from the start, and closing the port dumps the trace to SIO.TRC and turns
    // Tracing off.
    port_->SetTracing(tlOn);
    port_->SetTraceName(ports_.File("SIO.TRC"));
    ReadEverything();
    port_->WriteString("@");
    ASSERT_EQ("@", pty->ReadExactly(1, 10000));
    ASSERT_TRUE(pty->Write("K"));
    ASSERT_TRUE(PumpUntil([&] { return received_ == "K"; }));
    port_->WriteString("g");
    ASSERT_EQ("g", pty->ReadExactly(1, 10000));
    ASSERT_TRUE(pty->Write("S1B2E\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return received_.size() == 8; }));
    port_->SetOpen(false);
    EXPECT_EQ(tlOff, port_->Tracing()) << "a dump ends the trace";
    // The whole session trace must match the stored golden file byte for byte.
    EXPECT_EQ(ReadFileBytes(std::string(OMR_TEST_DATA) + "/session.trc"), ReadFileBytes(ports_.File("SIO.TRC")));
}

TEST_F(SioComPortTest, ChangingThePortNumberReopensAndWritesTheDumps) {
    auto pty3 = ports_.Plug(3);
    auto pty4 = ports_.Plug(4);
    port_->SetComNumber(3);
    port_->SetTracing(tlOn);
    port_->SetLogging(tlOn);
    port_->SetTraceName(ports_.File("SIO.TRC"));
    port_->SetLogName(ports_.File("SIO.LOG"));
    port_->WriteString("@");
    TSioBaseDispatcher* before = port_->Dispatcher();
    // Setting the number the port already has keeps the same dispatcher.
    port_->SetComNumber(3);
    EXPECT_EQ(before, port_->Dispatcher()) << "the same number changes nothing";

    // A new number closes port 3, which dumps the trace and the log, and reopens on 4. The trace
    // shows the one byte sent to port 3, and the log names COM3 and the write.
    port_->SetComNumber(4);
    EXPECT_TRUE(port_->Open());
    EXPECT_NE(nullptr, port_->Dispatcher());
    EXPECT_EQ("Transmit: \r\n@", ReadFileBytes(ports_.File("SIO.TRC")));
    std::string log = ReadFileBytes(ports_.File("SIO.LOG"));
    EXPECT_NE(std::string::npos, log.find("Device: COM3\r\n"));
    EXPECT_NE(std::string::npos, log.find("WriteCom"));
    // Tracing and logging stay on across the reopen, and the new dispatcher is already tracing.
    EXPECT_EQ(tlOn, port_->Tracing());
    EXPECT_EQ(tlOn, port_->Logging());
    EXPECT_TRUE(port_->Dispatcher()->TraceActive());
    port_->WriteString("v");
    EXPECT_EQ("v", pty4->ReadExactly(1, 10000));
    port_->SetOpen(false);
    // The dump on close overwrites the trace file, so only the "v" sent to port 4 remains.
    EXPECT_EQ("Transmit: \r\nv", ReadFileBytes(ports_.File("SIO.TRC"))) << "a dump replaces the earlier file";
}

TEST_F(SioComPortTest, FlowAndLineProperties) {
    auto pty = ports_.Plug(3);
    port_->SetComNumber(3);
    // BufferFull stores 90 % of the value given: 5000 becomes 4500.
    port_->SetBufferFull(5000);
    EXPECT_EQ(4500, port_->BufferFull()) << "90 % of the given value";
    // Turning on RTS flow control resets BufferFull and BufferResume to the values the test
    // expects.
    port_->SetHWFlowOptions({hwfUseRTS});
    EXPECT_EQ(3686, port_->BufferFull());
    EXPECT_EQ(409, port_->BufferResume());
    port_->SetRS485Mode(true);
    // Turning on flow control that includes RTS switches RS-485 mode off.
    port_->SetHWFlowOptions({hwfUseRTS, hwfUseDTR});
    EXPECT_FALSE(port_->RS485Mode()) << "RTS flow control switches RS-485 off";

    port_->SetOpen(true);
    TSioBaseDispatcher* d = port_->Dispatcher();
    // The XoffLim the device is set up with is the one expected once the port has opened.
    EXPECT_EQ(410, d->DeviceState().XoffLim);
    port_->SetDTR(false);
    EXPECT_TRUE(port_->DTR()) << "DTR under flow control stays as it is";
    // Turning RS-485 on removes RTS from the flow options and keeps DTR. The dispatcher then lets
    // the driver switch RTS for each transmission.
    port_->SetRS485Mode(true);
    EXPECT_FALSE(port_->HWFlowOptions().Contains(hwfUseRTS));
    EXPECT_TRUE(port_->HWFlowOptions().Contains(hwfUseDTR));
    EXPECT_TRUE(d->RS485Mode());
    EXPECT_TRUE(d->RtsAutomatic()) << "the driver toggles RTS around each transmission";

    // A baud change on an open port is applied to the device at once, as the speed read back from
    // the terminal shows.
    port_->SetBaud(9600);
    termios t{};
    ASSERT_EQ(0, tcgetattr(pty->MasterFd(), &t));
    EXPECT_EQ(B9600, cfgetospeed(&t));
    port_->SetUseEventWord(false);
    // UseEventWord controls the 4 bit of the dispatcher's OptionFlags.
    EXPECT_EQ(0u, d->OptionFlags() & 4);
    port_->SetUseEventWord(true);
    EXPECT_EQ(4u, d->OptionFlags() & 4);
    EXPECT_TRUE(port_->UseMSRShadow());
    // Setting UseMSRShadow to false is not accepted; it stays true.
    port_->SetUseMSRShadow(false);
    EXPECT_TRUE(port_->UseMSRShadow());
    EXPECT_EQ(1, d->AvailThreshold());
    // With a boost of 1, event and dispatch threads run at 4 and the output thread at 5, because
    // RS-485 mode is on.
    port_->SetPriorityBoost(1);
    Integer ev, disp, out;
    d->ThreadPriorities(ev, disp, out);
    EXPECT_EQ(4, ev);
    EXPECT_EQ(4, disp);
    EXPECT_EQ(5, out) << "the output thread one step higher in RS-485 mode";
    // Winsock is refused as a device layer; the port stays on dlWin32.
    port_->SetDeviceLayer(dlWinsock);
    EXPECT_EQ(dlWin32, port_->DeviceLayer());
}

TEST_F(SioComPortTest, TraceStatesOnAClosedPort) {
    // On a closed port, Dump and Pause are not kept and Tracing reads tlOff; only tlOn is stored
    // as given.
    port_->SetTracing(tlDump);
    EXPECT_EQ(tlOff, port_->Tracing());
    port_->SetTracing(tlPause);
    EXPECT_EQ(tlOff, port_->Tracing());
    port_->SetTracing(tlOn);
    EXPECT_EQ(tlOn, port_->Tracing());
    // TraceSize and LogSize do not store the sizes given: 5000000 reads back as 4000000 and
    // 20000000 as 16000000.
    port_->SetTraceSize(5000000);
    EXPECT_EQ(4000000u, port_->TraceSize());
    port_->SetLogSize(20000000);
    EXPECT_EQ(16000000u, port_->LogSize());
}

TEST_F(SioComPortTest, AssignCopiesOnlyFromAPort) {
    TComponent other(nullptr);
    port_->SetBaud(9600);
    // Assigning from a component that is not a port changes nothing; the baud stays 9600.
    port_->Assign(&other);
    EXPECT_EQ(9600, port_->Baud());

    TSioComPort source(nullptr);
    source.SetComNumber(7);
    source.SetBaud(38400);
    source.SetTraceName("X.TRC");
    source.SetAvailThreshold(4);
    int fired = 0;
    source.SetOnTriggerAvail([&](TObject*, Word) { ++fired; });
    // From a port, the number, baud, trace name, threshold and handler are copied, but the open
    // state is not.
    port_->Assign(&source);
    EXPECT_EQ(7, port_->ComNumber());
    EXPECT_EQ(38400, port_->Baud());
    EXPECT_EQ("X.TRC", port_->TraceName());
    EXPECT_EQ(4, port_->AvailThreshold());
    EXPECT_FALSE(port_->Open());
    ASSERT_TRUE(port_->OnTriggerAvail());
    // Calling the copied handler increments the source's counter, so the same callable was copied.
    port_->OnTriggerAvail()(port_.get(), 1);
    EXPECT_EQ(1, fired);
}

TEST_F(SioComPortTest, PublishedProperties) {
    // Published properties read back as text by name and can be set by name; Version is never
    // empty.
    EXPECT_EQ("19200", GetPropText(*port_, "Baud"));
    EXPECT_EQ("pNone", GetPropText(*port_, "Parity"));
    EXPECT_EQ("APRO.TRC", GetPropText(*port_, "TraceName"));
    EXPECT_EQ("True", GetPropText(*port_, "AutoOpen"));
    SetPropText(*port_, "LogName", "SIO.LOG");
    EXPECT_EQ("SIO.LOG", port_->LogName());
    SetPropText(*port_, "BufferFull", "3686");
    EXPECT_EQ(3686, port_->BufferFull());
    EXPECT_FALSE(GetPropText(*port_, "Version").empty());
}

TEST_F(SioComPortTest, OpenSetWhileLoadingOpensAfterLoading) {
    auto pty = ports_.Plug(3);
    port_->BeginLoading();
    port_->SetComNumber(3);
    // An open requested while loading is put off: no dispatcher exists until EndLoading, which
    // then opens the port.
    port_->SetOpen(true);
    EXPECT_EQ(nullptr, port_->Dispatcher());
    port_->EndLoading();
    EXPECT_TRUE(port_->Open());
    ASSERT_NE(nullptr, port_->Dispatcher());

    TSioComPort failing(nullptr);
    std::string shown;
    SetSioExceptionHandler([&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            shown = ex.Message;
        }
    });
    failing.BeginLoading();
    failing.SetComNumber(33);
    failing.SetOpen(true);
    // If the deferred open fails at EndLoading, the error goes to the exception display instead of
    // being raised, and the port stays closed.
    failing.EndLoading();
    EXPECT_FALSE(failing.Open());
    EXPECT_EQ("ie_BadId - Specified comport doesn't exist", shown);
}
