/*
 * Implements a serial port component whose I/O runs through a dispatcher created at open and
 * dropped at close, and registers its published properties during static initialization. Setters
 * store each value and push it to the dispatcher only while the port is open. DoOpen re-applies
 * the stored values with force_ set. Closing dumps trace and log and saves triggers, and may
 * finish later on a posted kSioMsgPortClosing message. A reopen or writes asked for meanwhile wait
 * in openPending_ and pendingOutput_. A notification window routes dispatcher messages to trigger
 * events by the dispatcher number in the high 16 bits.
 */
#include "serial/SioComPort.h"

#include <algorithm>
#include <mutex>

#include "platform/core/Events.h"
#include "platform/core/UiQueue.h"
#include "platform/os/SerialDevice.h"
#include "platform/os/SerialPorts.h"
#include "serial/ComSelectForm.h"
#include "serial/SioErrors.h"
#include "serial/SioWin32Dispatcher.h"

namespace {
// Upper limits that SetTraceSize and SetLogSize apply to requested sizes with std::min.
constexpr Cardinal kMaxTraceSize = 4000000;
constexpr Cardinal kMaxLogSize = 16000000;

// Guards the installed exception handler, which SetSioExceptionHandler may replace while
// ShowHandlerException is reading it.
std::mutex& HandlerLock() {
    static std::mutex m;
    return m;
}
std::function<void(const std::exception_ptr&)>& ExceptionHandler() {
    static std::function<void(const std::exception_ptr&)> h;
    return h;
}

// An exception from an event handler, on the UI thread: shown by the
// program's exception display, or raised again from the UI queue's next
// drain when no display is installed.
void ShowHandlerException(std::exception_ptr e) {
    // The handler is copied under the lock and called after the lock is released. A handler that
    // calls SetSioExceptionHandler itself therefore does not block on the non-recursive mutex.
    std::function<void(const std::exception_ptr&)> handler;
    {
        std::lock_guard<std::mutex> l(HandlerLock());
        handler = ExceptionHandler();
    }
    // Without a handler, the exception is rethrown from a posted task, so it comes out of the UI
    // queue's drain rather than out of this call.
    if (handler) handler(e);
    else UiQueue::Post([e] { std::rethrow_exception(e); });
}

// Constructed once during static initialization through the namespace-scope object below. It names
// each published property and links it to its getter and setter.
struct Registration {
    Registration() {
        TPublished<TSioBaseComponent, TComponent>().String("Version", &TSioBaseComponent::Version);
        TPublished<TSioComPort, TSioBaseComponent>()
            .Enumeration("DeviceLayer", {"dlWin32", "dlWinsock"}, &TSioComPort::DeviceLayer, &TSioComPort::SetDeviceLayer)
            .Integer("ComNumber", &TSioComPort::ComNumber, &TSioComPort::SetComNumber)
            .Integer("Baud", &TSioComPort::Baud, &TSioComPort::SetBaud)
            .Boolean("PromptForPort", &TSioComPort::PromptForPort, &TSioComPort::SetPromptForPort)
            .Enumeration("Parity", {"pNone", "pOdd", "pEven", "pMark", "pSpace"}, &TSioComPort::Parity,
                         &TSioComPort::SetParity)
            .Integer("DataBits", &TSioComPort::DataBits, &TSioComPort::SetDataBits)
            .Integer("StopBits", &TSioComPort::StopBits, &TSioComPort::SetStopBits)
            .Integer("InSize", &TSioComPort::InSize, &TSioComPort::SetInSize)
            .Integer("OutSize", &TSioComPort::OutSize, &TSioComPort::SetOutSize)
            .Boolean("AutoOpen", &TSioComPort::AutoOpen, &TSioComPort::SetAutoOpen)
            .Boolean("Open", &TSioComPort::Open, &TSioComPort::SetOpen)
            .Boolean("DTR", &TSioComPort::DTR, &TSioComPort::SetDTR)
            .Boolean("RTS", &TSioComPort::RTS, &TSioComPort::SetRTS)
            .Enumeration("SWFlowOptions", {"swfNone", "swfReceive", "swfTransmit", "swfBoth"},
                         &TSioComPort::SWFlowOptions, &TSioComPort::SetSWFlowOptions)
            .Integer("XOnChar", &TSioComPort::XOnChar, &TSioComPort::SetXOnChar)
            .Integer("XOffChar", &TSioComPort::XOffChar, &TSioComPort::SetXOffChar)
            .Integer("BufferFull", &TSioComPort::BufferFull, &TSioComPort::SetBufferFull)
            .Integer("BufferResume", &TSioComPort::BufferResume, &TSioComPort::SetBufferResume)
            .Enumeration("Tracing", {"tlOff", "tlOn", "tlDump", "tlAppend", "tlClear", "tlPause"},
                         &TSioComPort::Tracing, &TSioComPort::SetTracing)
            .Integer("TraceSize", &TSioComPort::TraceSize, &TSioComPort::SetTraceSize)
            .String("TraceName", &TSioComPort::TraceName, &TSioComPort::SetTraceName)
            .Boolean("TraceHex", &TSioComPort::TraceHex, &TSioComPort::SetTraceHex)
            .Boolean("TraceAllHex", &TSioComPort::TraceAllHex, &TSioComPort::SetTraceAllHex)
            .Enumeration("Logging", {"tlOff", "tlOn", "tlDump", "tlAppend", "tlClear", "tlPause"},
                         &TSioComPort::Logging, &TSioComPort::SetLogging)
            .Integer("LogSize", &TSioComPort::LogSize, &TSioComPort::SetLogSize)
            .String("LogName", &TSioComPort::LogName, &TSioComPort::SetLogName)
            .Boolean("LogHex", &TSioComPort::LogHex, &TSioComPort::SetLogHex)
            .Boolean("LogAllHex", &TSioComPort::LogAllHex, &TSioComPort::SetLogAllHex)
            .Boolean("UseMSRShadow", &TSioComPort::UseMSRShadow, &TSioComPort::SetUseMSRShadow)
            .Boolean("UseEventWord", &TSioComPort::UseEventWord, &TSioComPort::SetUseEventWord)
            .Integer("CommNotificationLevel", &TSioComPort::CommNotificationLevel,
                     &TSioComPort::SetCommNotificationLevel)
            .Enumeration("TapiMode", {"tmNone", "tmAuto", "tmOn", "tmOff"}, &TSioComPort::TapiMode,
                         &TSioComPort::SetTapiMode)
            .Boolean("RS485Mode", &TSioComPort::RS485Mode, &TSioComPort::SetRS485Mode);
    }
};
const Registration registration;
}  // namespace

// Installs the handler that ShowHandlerException uses. An empty function sends exceptions to the
// UI queue instead.
void SetSioExceptionHandler(std::function<void(const std::exception_ptr&)> handler) {
    std::lock_guard<std::mutex> l(HandlerLock());
    ExceptionHandler() = std::move(handler);
}

std::string TSioBaseComponent::Version() const { return TSioBaseDispatcher::LibraryVersion(); }

// ---------------------------------------------------------------------------
// Construction, loading, destruction
// ---------------------------------------------------------------------------

TSioCustomComPort::TSioCustomComPort(TComponent* owner) : TSioBaseComponent(owner) {}

// ClosePort may throw for a failed dump; that error is dropped so destruction can go on. A
// deferred close still under way is ended here, so no posted message reaches a port that no longer
// exists.
TSioCustomComPort::~TSioCustomComPort() {
    try {
        ClosePort();
    } catch (...) {
        // A dump that cannot be written must not stop the port from closing.
    }
    if (portState_ == psShuttingDown) FinishDeferredClose();
    portUsers_.clear();
    TSioBaseDispatcher::FreeSavedTriggers(savedTriggers_);
}

// A port marked open while loading is opened only now that loading is over. A failed open is
// reported through ShowHandlerException rather than thrown, and leaves open_ false.
void TSioCustomComPort::Loaded() {
    TSioBaseComponent::Loaded();
    if (Designing()) return;
    if (forceOpen_) open_ = true;
    if (open_) {
        forceOpen_ = false;
        try {
            DoOpen();
        } catch (...) {
            open_ = false;
            ShowHandlerException(std::current_exception());
        }
    }
}

// ---------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------

void TSioCustomComPort::SetOpen(bool value) {
    // While a deferred close runs, the request is only recorded and CompleteClose acts on it.
    // Asking to stay closed also drops the text kept for the reopen.
    if (portState_ == psShuttingDown) {
        // A close that waits for a notification to return: the port opens
        // again once it is closed, or stays closed when asked to now.
        if (!value) pendingOutput_.clear();
        openPending_ = value;
        return;
    }
    if (value == open_) return;
    // At design time or while loading, the value is stored without touching the device. forceOpen_
    // makes Loaded open the port afterwards.
    if (Designing() || LoadingNow()) {
        open_ = value;
        if (value) forceOpen_ = true;
        return;
    }
    if (!value) ClosePort();
    else DoOpen();
}

// The order matters: choose a port, build the dispatcher, bring saved triggers back, open the
// device, then re-apply every setting. On failure the dispatcher is dropped and the exception
// rethrown.
void TSioCustomComPort::DoOpen() {
    if (tapiMode_ != tmOn) ValidatePort();
    dispatcher_ = CreateDispatcher();
    dispatcher_->DeviceName = "COM" + std::to_string(comNumber_);
    // Triggers saved at the last close come back as the port opens, before
    // its threads run.
    if (copyTriggers_) dispatcher_->RestoreTriggersAtOpen(savedTriggers_);
    try {
        if (tapiMode_ == tmOn) {
            // In TAPI mode the line settings come from the line already held by tapiHandle_ and
            // overwrite the stored baud, parity, stop bits and data bits.
            if (tapiHandle_ == 0) CheckSerialResult(this, -2012);
            Integer baud, parity;
            Word stop, data;
            dispatcher_->GetLineSettings(baud, parity, stop, data);
            baud_ = baud;
            parity_ = static_cast<TParity>(parity);
            stopBits_ = stop;
            dataBits_ = data;
        }
        Integer result = OpenDevice();
        // Not "already open": the user lacks the right to the device. The
        // message names the device and the group that grants it.
        if (result == -kOsErrorPermissionDenied && tapiMode_ != tmOn)
            throw EInOutError(SerialPermissionText(SerialPortDevicePath(comNumber_)), kOsErrorPermissionDenied);
        // The dispatcher's result codes are mapped to the component's own codes before they are
        // checked; any other nonzero result is passed through unchanged.
        if (result == -5) result = -2008;
        else if (result == -3 || result == -2) result = -2001;
        if (result != 0) CheckSerialResult(this, result);

        portState_ = psOpen;
        UpdateEventHandlers();
        // With force_ set, each setter below skips its "unchanged" early return, so every stored
        // value reaches the new dispatcher.
        force_ = true;
        // For a stored tlOn the trace is started anew. A stored tlOff leaves it off.
        SetTracing(tracing_);
        SetLogging(logging_);
        SetHWFlowOptions(hwFlow_);
        SetSWFlowOptions(swFlow_);
        SetXOnChar(xonChar_);
        SetXOffChar(xoffChar_);
        SetAvailThreshold(availThreshold_);
        SetDTR(dtr_);
        SetRTS(rts_);
        SetUseEventWord(useEventWord_);
        SetRS485Mode(rs485Mode_);
        SetPriorityBoost(priorityBoost_);
        force_ = false;
        open_ = true;
        // The window is created after open_ is set, and AddWindowHandler connects it to this
        // dispatcher so notifications can reach ComWindowProc.
        SetupNotifyWindow(true);
        // The saved triggers have been restored into this dispatcher, so a later open only
        // restores triggers again after a new save.
        copyTriggers_ = false;
        NotifyPortOpened();
    } catch (...) {
        // Restores the closed state, so a retry starts from scratch and the old dispatcher does
        // not linger.
        force_ = false;
        open_ = false;
        portState_ = psClosed;
        if (notifyWindow_) SetupNotifyWindow(false);
        dispatcher_.reset();
        throw;
    }
}

// A port number of 0 means none has been chosen yet. The dialog is offered only when PromptForPort
// is set; otherwise, or if the dialog is cancelled, ENoPortSelected is thrown.
void TSioCustomComPort::ValidatePort() {
    if (comNumber_ != 0) return;
    if (!promptForPort_) throw ENoPortSelected(-2011);
    TComSelectForm dialog(nullptr);
    if (!dialog.ShowModal()) throw ENoPortSelected(-2011);
    comNumber_ = static_cast<Word>(dialog.ComSelectPortNumber());
}

std::unique_ptr<TSioBaseDispatcher> TSioCustomComPort::CreateDispatcher() {
    // Only the Win32 layer has a dispatcher here; any other layer throws ENullApi.
    if (deviceLayer_ != dlWin32) throw ENullApi(-3001);
    if (tapiMode_ == tmOn) return std::make_unique<TSioTAPI32Dispatcher>(this, tapiHandle_);
    return std::make_unique<TSioWin32Dispatcher>(this);
}

Integer TSioCustomComPort::OpenDevice() {
    std::string name = tapiMode_ == tmOn ? std::string() : FormatDeviceName(comNumber_);
    // Builds the initial line mask: DTR 1, RTS 2, DTR flow 16, RTS flow 32. For example, DTR and
    // RTS on with no hardware flow gives 3.
    Cardinal lines = (dtr_ ? 1 : 0) + (rts_ ? 2 : 0) + (hwFlow_.Contains(hwfUseDTR) ? 16 : 0) +
                     (hwFlow_.Contains(hwfUseRTS) ? 32 : 0);
    return dispatcher_->OpenPort(name, baud_, lines, outSize_, inSize_, stopBits_, dataBits_,
                                 static_cast<Integer>(parity_));
}

// Does nothing unless the port is open, so a second close, or a close during shutdown, is a no-op.
void TSioCustomComPort::ClosePort() {
    if (portState_ != psOpen) return;
    // The dumps are written first; one that fails does not keep the port
    // open, its error is raised once the port is closed.
    std::exception_ptr dumpError;
    // Each dump is attempted even if the other fails. The first error is kept and rethrown only
    // after the port has closed.
    try {
        SetTracing(tlDump);
    } catch (...) {
        dumpError = std::current_exception();
    }
    try {
        SetLogging(tlDump);
    } catch (...) {
        if (!dumpError) dumpError = std::current_exception();
    }
    // Set before the users are told, so ReadChar, WriteString and the setters already see a
    // closing port during the notifications.
    portState_ = psShuttingDown;
    NotifyPortClosing();
    // Saves the triggers so the next DoOpen, or a SetComNumber reopen, can restore them.
    dispatcher_->SaveTriggers(savedTriggers_);
    copyTriggers_ = true;
    dispatcher_->ShutDownPort();
    // When the close was started inside a notification, the message carries the dispatcher number
    // in its high 16 bits; dispatcher 3, for example, sends 0x30000. ComWindowProc then calls
    // CompleteClose.
    if (dispatcher_->ClosePending()) {
        // Closed from inside a notification: the dispatch thread releases
        // the port when the handler returns; the rest follows on a message.
        SioPostMessage(notifyWindow_, kSioMsgPortClosing, 0,
                       static_cast<Integer>(static_cast<Cardinal>(dispatcher_->Number()) << 16));
    } else {
        SetupNotifyWindow(false);
        dispatcher_.reset();
        portState_ = psClosed;
        open_ = false;
    }
    // Users hear of the close in both branches, even when the dispatcher is released only later.
    NotifyPortClosed();
    if (dumpError) std::rethrow_exception(dumpError);
}

void TSioCustomComPort::CompleteClose(TSioBaseDispatcher* dispatcher) {
    // Ignores a message for an earlier dispatcher or for a port that is no longer shutting down.
    // This covers a stale message arriving after a reopen.
    if (dispatcher != dispatcher_.get() || portState_ != psShuttingDown) return;
    if (dispatcher->ThreadsStarted()) {
        // Handled again once the last worker thread has ended.
        TSioWindow window = notifyWindow_;
        Integer second = static_cast<Integer>(static_cast<Cardinal>(dispatcher->Number()) << 16);
        // Captures the window and the message word by value, so the callback does not read the
        // port's fields.
        dispatcher->SetOnThreadsEnded([window, second] { SioPostMessage(window, kSioMsgPortClosing, 0, second); });
        return;
    }
    SetupNotifyWindow(false);
    dispatcher_.reset();
    portState_ = psClosed;
    open_ = false;
    // A reopen asked for during the close happens now. The kept text is taken first and written
    // only once DoOpen has made the port open again.
    if (openPending_) {
        openPending_ = false;
        std::string output = std::move(pendingOutput_);
        // Leaves the member empty after the move, so the moved-from string's contents cannot
        // appear in a later write.
        pendingOutput_.clear();
        // A failure to open reaches the caller of this message, which shows
        // it as the failure of any handler.
        DoOpen();
        WriteString(output);
    }
}

void TSioCustomComPort::FinishDeferredClose() {
    // Destroyed while a deferred close is still under way: end it here.
    if (dispatcher_) dispatcher_->SetOnThreadsEnded(nullptr);
    // The dispatcher's thread-end callback is removed first, so it cannot post a message to the
    // window destroyed here.
    SetupNotifyWindow(false);
    dispatcher_.reset();
    portState_ = psClosed;
    open_ = false;
    openPending_ = false;
    pendingOutput_.clear();
}

void TSioCustomComPort::SetupNotifyWindow(bool create) {
    if (create) {
        // The notification window is registered with the dispatcher so that its messages reach
        // ComWindowProc.
        notifyWindow_ = SioCreateWindow(&TSioCustomComPort::ComWindowProc);
        if (dispatcher_) dispatcher_->AddWindowHandler(notifyWindow_);
    } else if (notifyWindow_) {
        // The window is unregistered before it is destroyed.
        if (dispatcher_) dispatcher_->RemoveWindowHandler(notifyWindow_);
        SioDestroyWindow(notifyWindow_);
        notifyWindow_ = 0;
    }
}

void TSioCustomComPort::NotifyPortOpened() {
    for (auto it = portUsers_.rbegin(); it != portUsers_.rend(); ++it) {
        // Users are told newest first. A window user gets a message sent with no timeout, so this
        // call waits for it to be handled. A callback user gets code 0 if extended and 1
        // otherwise.
        if (it->Window) SioSendMessageTimeout(it->Window, kSioMsgPortOpened, 0, 0, INFINITE);
        else if (it->Callback) it->Callback(this, it->Extended ? 0 : 1);
    }
    if (OnPortOpen) OnPortOpen(this);
}

// Callback users get code 2 if extended and 0 otherwise. OnPortClose fires after all users have
// been told.
void TSioCustomComPort::NotifyPortClosed() {
    for (auto it = portUsers_.rbegin(); it != portUsers_.rend(); ++it) {
        if (it->Window) SioSendMessageTimeout(it->Window, kSioMsgPortClosed, 0, 0, INFINITE);
        else if (it->Callback) it->Callback(this, it->Extended ? 2 : 0);
    }
    if (OnPortClose) OnPortClose(this);
}

void TSioCustomComPort::NotifyPortClosing() {
    // Only window users and extended callbacks hear about the closing, the latter with code 1.
    for (auto it = portUsers_.rbegin(); it != portUsers_.rend(); ++it) {
        if (it->Window) SioSendMessageTimeout(it->Window, kSioMsgPortClosing, 0, 0, INFINITE);
        else if (it->Callback && it->Extended) it->Callback(this, 1);
    }
}

// ---------------------------------------------------------------------------
// The notification window
// ---------------------------------------------------------------------------

Integer TSioCustomComPort::ComWindowProc(TSioWindow, Cardinal message, Cardinal param, Integer second) {
    // Only the trigger messages and kSioMsgPortClosing are handled here; any other message returns
    // 0.
    if (!(message >= kSioMsgAvail && message <= kSioMsgStatus) && message != kSioMsgPortClosing) return 0;
    // The dispatcher-list lock is held for the whole message, so the dispatcher found below stays
    // registered while its handlers run.
    TCriticalSectionGuard g(SioDispatcherListLock());
    // The dispatcher number is taken from the high 16 bits of the message word, the same word that
    // ClosePort and CompleteClose build.
    TSioBaseDispatcher* d = SioDispatcherAt(static_cast<Integer>((static_cast<Cardinal>(second) >> 16) & 0xFFFF));
    if (!d || !d->Owner()) return 0;
    auto* port = dynamic_cast<TSioCustomComPort*>(d->Owner());
    // Drops the message if its port has moved on to another dispatcher.
    if (!port || port->dispatcher_.get() != d) return 0;
    try {
        if (message == kSioMsgPortClosing) {
            port->CompleteClose(d);
            return 0;
        }
        // For kSioMsgAvail the data word is param itself. For other messages it is the low 16 bits
        // of the message word.
        const Word data = message == kSioMsgAvail ? static_cast<Word>(param) : static_cast<Word>(second & 0xFFFF);
        port->DoTrigger(static_cast<Word>(message), static_cast<Word>(param), data);
        switch (message) {
        case kSioMsgAvail: {
            // The count is taken now, under the input lock: bytes read since
            // the notification left are not offered twice. A port closed
            // meanwhile offers nothing: its bytes could not be read (ReadChar
            // gives 0 while shutting down).
            Cardinal count = port->ShuttingDown() ? 0 : std::min<Cardinal>(param, d->ReceivedCount());
            // The count is the smaller of param and what the dispatcher now holds, capped to fit a
            // Word. For example, param 70000 with 80000 held gives 70000, passed on as 65535.
            if (count > 0) port->DoTriggerAvail(static_cast<Word>(std::min<Cardinal>(count, 0xFFFF)));
            break;
        }
        case kSioMsgData: port->DoTriggerData(static_cast<Word>(param)); break;
        case kSioMsgTimer: port->DoTriggerTimer(static_cast<Word>(param)); break;
        case kSioMsgStatus:
            port->DoTriggerStatus(static_cast<Word>(param));
            // The low three bits of param select which specific status event follows the general
            // one.
            switch (param & 7) {
            case kStatusModem: port->DoTriggerModemStatus(); break;
            case kStatusLineError: port->DoTriggerLineError(port->CurrentLineError(), port->CurrentLineBreak()); break;
            case kStatusOutFree: port->DoTriggerOutbuffFree(); break;
            case kStatusOutUsed: port->DoTriggerOutbuffUsed(); break;
            case kStatusOutSent: port->DoTriggerOutSent(); break;
            default: break;
            }
            break;
        default: break;
        }
    } catch (...) {
        // Never reaches the dispatcher's threads.
        if (UiQueue::IsUiThread()) ShowHandlerException(std::current_exception());
    }
    // Messages are always answered with 0, whether handled or ignored.
    return 0;
}

// ---------------------------------------------------------------------------
// Reading and writing
// ---------------------------------------------------------------------------

TSioBaseDispatcher* TSioCustomComPort::AutoOpenDispatcher() {
    // With AutoOpen set, the first read, write or yield opens a closed port, but never at design
    // time or while loading.
    if (!dispatcher_ && !Designing() && !LoadingNow() && portState_ != psOpen && autoOpen_) SetOpen(true);
    return dispatcher_.get();
}

TSioBaseDispatcher* TSioCustomComPort::RequireDispatcher() {
    TSioBaseDispatcher* d = AutoOpenDispatcher();
    // With no dispatcher even after the auto-open attempt, -2007 is reported through
    // CheckSerialResult.
    if (!d) CheckSerialResult(this, -2007);
    return d;
}

char TSioCustomComPort::ReadChar() {
    // While closing, returns 0 without checking for a dispatcher.
    if (portState_ == psShuttingDown) return 0;
    TSioBaseDispatcher* d = RequireDispatcher();
    Byte b = 0;
    CheckSerialResult(this, d->TakeReceived(b));
    return static_cast<char>(b);
}

void TSioCustomComPort::WriteString(const std::string& text) {
    // Empty text never opens the port or checks for a dispatcher.
    if (text.empty()) return;
    // During a close, text is kept only when a reopen has been asked for; otherwise it is dropped.
    if (portState_ == psShuttingDown) {
        // Kept for the port that opens once the close is over.
        if (openPending_) pendingOutput_ += text;
        return;
    }
    // May auto-open the port before sending.
    TSioBaseDispatcher* d = RequireDispatcher();
    CheckSerialResult(this, d->SendBlock(text.data(), static_cast<Cardinal>(text.size())));
}

void TSioCustomComPort::YieldToDispatcher() {
    if (portState_ == psShuttingDown) return;
    RequireDispatcher()->YieldTime();
}

Word TSioCustomComPort::CurrentLineError() {
    return portState_ == psOpen && dispatcher_ ? static_cast<Word>(dispatcher_->TakeLineError()) : 0;
}

bool TSioCustomComPort::CurrentLineBreak() {
    return portState_ == psOpen && dispatcher_ ? dispatcher_->TakeLineBreak() : false;
}

// ---------------------------------------------------------------------------
// Property setters
// ---------------------------------------------------------------------------

void TSioCustomComPort::SetDeviceLayer(TDeviceLayer value) {
    // The layer can change only while the port is fully closed, and only to one of allowedLayers_.
    if (portState_ != psClosed || value == deviceLayer_) return;
    if (std::find(allowedLayers_.begin(), allowedLayers_.end(), value) == allowedLayers_.end()) return;
    deviceLayer_ = value;
    DeviceLayerChanged();
}

void TSioCustomComPort::SetComNumber(Word value) {
    if (value == comNumber_) return;
    // While not open the number is only stored. The next DoOpen uses it.
    if (portState_ != psOpen) {
        comNumber_ = value;
        // Text kept for the port that was to open is not for this one.
        pendingOutput_.clear();
        return;
    }
    // Saves this dispatcher's triggers so the reopen below restores them in the new one.
    dispatcher_->SaveTriggers(savedTriggers_);
    // The trace and log states are kept because ClosePort dumps them and leaves them tlOff. Set
    // again while closed, tlOff and tlOn are kept and every other state becomes tlOff. DoOpen then
    // re-applies the result.
    TTraceLogState tracing = tracing_;
    TTraceLogState logging = logging_;
    // If the close is deferred, the port is still shutting down: the SetTracing and SetLogging
    // calls below return early, and SetOpen(true) only marks a reopen for CompleteClose.
    SetOpen(false);
    comNumber_ = value;
    SetTracing(tracing);
    SetLogging(logging);
    SetOpen(true);  // restores the saved triggers into the new dispatcher
}

void TSioCustomComPort::SetBaud(Integer value) {
    if (value == baud_) return;
    // The value is stored before the dispatcher is told, so a closed port uses it at its next
    // open.
    baud_ = value;
    if (portState_ == psOpen)
        CheckSerialResult(this, dispatcher_->ChangeLineSettings(baud_, parity_, stopBits_, dataBits_));
}

void TSioCustomComPort::SetParity(TParity value) {
    if (value == parity_) return;
    parity_ = value;
    if (portState_ == psOpen)
        CheckSerialResult(this, dispatcher_->ChangeLineSettings(baud_, parity_, stopBits_, dataBits_));
}

void TSioCustomComPort::SetDataBits(Word value) {
    if (value == dataBits_) return;
    dataBits_ = value;
    if (portState_ == psOpen)
        CheckSerialResult(this, dispatcher_->ChangeLineSettings(baud_, parity_, stopBits_, dataBits_));
}

void TSioCustomComPort::SetStopBits(Word value) {
    if (value == stopBits_) return;
    stopBits_ = value;
    if (portState_ == psOpen)
        CheckSerialResult(this, dispatcher_->ChangeLineSettings(baud_, parity_, stopBits_, dataBits_));
}

void TSioCustomComPort::SetInSize(Word value) {
    inSize_ = value;
    // Both sizes are pushed together on every call, with no unchanged check and no result check.
    if (portState_ == psOpen) dispatcher_->ResizeQueues(inSize_, outSize_);
}

void TSioCustomComPort::SetOutSize(Word value) {
    outSize_ = value;
    if (portState_ == psOpen) dispatcher_->ResizeQueues(inSize_, outSize_);
}

void TSioCustomComPort::SetHWFlowOptions(THWFlowOptions value) {
    // force_ lets DoOpen, SetBufferFull and SetBufferResume re-send unchanged options.
    if (value == hwFlow_ && !force_) return;
    const Cardinal options = value.Bits();
    if (options != 0) {
        // Any enabled option sets missing or too large thresholds to 90% and 10% of the input
        // size. For example, inSize 4096 gives 3686 and 409.
        if (bufferFull_ == 0 || bufferFull_ > inSize_) bufferFull_ = static_cast<Word>(inSize_ * 0.9);
        if (bufferResume_ == 0 || bufferResume_ > bufferFull_) bufferResume_ = static_cast<Word>(inSize_ * 0.1);
    }
    if (portState_ == psOpen)
        CheckSerialResult(this, dispatcher_->SetHardwareFlow(bufferFull_, bufferResume_, options));
    // hwFlow_ is stored only after the dispatcher call.
    hwFlow_ = value;
    // RTS-driven or CTS-required flow turns RS485 mode off. SetRS485Mode(false) does not call back
    // here, so there is no recursion.
    if (value.Contains(hwfUseRTS) || value.Contains(hwfRequireCTS)) SetRS485Mode(false);
}

void TSioCustomComPort::SetSWFlowOptions(TSWFlowOptions value) {
    if (value == swFlow_ && !force_) return;
    // Maps the enumeration to the dispatcher's option bits: swfBoth 3, swfTransmit 1, swfReceive
    // 2, and swfNone 0.
    const Cardinal options = value == swfBoth ? 3 : value == swfTransmit ? 1 : value == swfReceive ? 2 : 0;
    if (options != 0) {
        // Software flow uses 75% and 25% of the input size as defaults. For example, inSize 4096
        // gives 3072 and 1024.
        if (bufferFull_ == 0 || bufferFull_ > inSize_) bufferFull_ = static_cast<Word>(inSize_ * 0.75);
        if (bufferResume_ == 0 || bufferResume_ > bufferFull_) bufferResume_ = static_cast<Word>(inSize_ * 0.25);
    }
    // An option value of 0 clears software flow instead of setting thresholds.
    if (portState_ == psOpen) {
        Integer r = options != 0 ? dispatcher_->SetSoftwareFlow(bufferFull_, bufferResume_, options)
                                 : dispatcher_->ClearSoftwareFlow();
        CheckSerialResult(this, r);
    }
    swFlow_ = value;
}

void TSioCustomComPort::SetBufferFull(Word value) {
    if (value == bufferFull_ && !force_) return;
    // A value above the input size becomes 90% of that value. With inSize 4096, 5000 becomes 4500,
    // which is still too large, so an enabled flow mode resets it to 3686 below.
    bufferFull_ = value > inSize_ ? static_cast<Word>(value * 0.9) : value;
    // force_ is set so both flow setters re-send with the new threshold even though the options
    // are unchanged. It is restored on every path.
    bool saved = force_;
    force_ = true;
    try {
        SetHWFlowOptions(hwFlow_);
        SetSWFlowOptions(swFlow_);
    } catch (...) {
        force_ = saved;
        throw;
    }
    force_ = saved;
}

void TSioCustomComPort::SetBufferResume(Word value) {
    if (value == bufferResume_ && !force_) return;
    // A resume level above the full level becomes 10% of the full level.
    bufferResume_ = value > bufferFull_ ? static_cast<Word>(bufferFull_ * 0.1) : value;
    bool saved = force_;
    force_ = true;
    try {
        SetHWFlowOptions(hwFlow_);
        SetSWFlowOptions(swFlow_);
    } catch (...) {
        force_ = saved;
        throw;
    }
    force_ = saved;
}

void TSioCustomComPort::SetXOnChar(char value) {
    if (value == xonChar_ && !force_) return;
    xonChar_ = value;
    if (portState_ == psOpen) CheckSerialResult(this, dispatcher_->SetFlowChars(xonChar_, xoffChar_));
}

void TSioCustomComPort::SetXOffChar(char value) {
    if (value == xoffChar_ && !force_) return;
    xoffChar_ = value;
    if (portState_ == psOpen) CheckSerialResult(this, dispatcher_->SetFlowChars(xonChar_, xoffChar_));
}

void TSioCustomComPort::SetDTR(bool value) {
    if (value == dtr_ && !force_) return;
    if (portState_ != psOpen) {
        dtr_ = value;
        return;
    }
    // dtr_ follows the line only when the dispatcher accepts the change.
    if (CheckSerialResult(this, dispatcher_->SetDTRLine(value)) == 0) dtr_ = value;
}

void TSioCustomComPort::SetRTS(bool value) {
    if (value == rts_ && !force_) return;
    if (portState_ != psOpen) {
        rts_ = value;
        return;
    }
    if (CheckSerialResult(this, dispatcher_->SetRTSLine(value)) == 0) rts_ = value;
}

void TSioCustomComPort::SetRS485Mode(bool value) {
    if (value == rs485Mode_ && !force_) return;
    rs485Mode_ = value;
    if (portState_ != psOpen) return;
    // Turning RS485 mode on strips RTS and CTS flow and drops RTS. Those calls do not lead back
    // here, because the options they leave contain neither flag.
    dispatcher_->SetRS485(value);
    if (value) {
        THWFlowOptions options = hwFlow_;
        options.Exclude(hwfUseRTS);
        options.Exclude(hwfRequireCTS);
        SetHWFlowOptions(options);
        SetRTS(false);
    }
}

void TSioCustomComPort::SetUseEventWord(bool value) {
    useEventWord_ = value;
    if (portState_ != psOpen) return;
    // Sets or clears option flag 4 in the dispatcher to match the value.
    if (value) dispatcher_->SetOptionFlags(4);
    else dispatcher_->ClearOptionFlags(4);
}

// Only stored; nothing is sent to the dispatcher.
void TSioCustomComPort::SetCommNotificationLevel(Word value) {
    if (value != commNotificationLevel_ || force_) commNotificationLevel_ = value;
}

void TSioCustomComPort::SetAvailThreshold(Word value) {
    if (value == availThreshold_ && !force_) return;
    availThreshold_ = value;
    if (portState_ == psOpen) dispatcher_->SetAvailThreshold(value);
}

void TSioCustomComPort::SetPriorityBoost(Byte value) {
    if (value == priorityBoost_ && !force_) return;
    priorityBoost_ = value;
    if (portState_ == psOpen) dispatcher_->SetThreadBoost(value);
}

// ---------------------------------------------------------------------------
// Trace and dispatch log
// ---------------------------------------------------------------------------

void TSioCustomComPort::ApplyTraceState(TTraceLogState value, bool log) {
    // Trace and log share one state machine. The flag picks which state and which dispatcher calls
    // are used.
    TTraceLogState& state = log ? logging_ : tracing_;
    if (value == state && !force_) return;
    // While closing, every request is ignored, including the dumps that ClosePort itself asks for.
    if (portState_ == psShuttingDown) return;
    if (portState_ != psOpen) {
        // While closed, only tlOff and tlOn are kept; any other request becomes tlOff. DoOpen
        // starts the trace or log later.
        state = value == tlOff || value == tlOn ? value : tlOff;
        return;
    }
    TSioBaseDispatcher& d = *dispatcher_;
    // Only an on or paused trace or log has data to stop, dump or clear.
    const bool running = state == tlOn || state == tlPause;
    switch (value) {
    case tlOff:
        if (running) log ? d.StopLog() : d.StopTrace();
        state = tlOff;
        break;
    case tlOn:
        // From a pause, the same trace or log resumes; from any other state, a new one starts with
        // the current size.
        if (state != tlPause) {
            if (log) d.StartLog(logSize_);
            else CheckSerialResult(this, d.StartTrace(traceSize_));
        } else {
            log ? d.ResumeLog() : d.ResumeTrace();
        }
        state = tlOn;
        break;
    // A dump resumes a paused trace or log before writing it, and it ends the trace or log: the
    // state becomes tlOff before the result is checked, so a failed write also leaves it off.
    case tlDump:
    case tlAppend:
        if (running) {
            Integer r;
            if (log) {
                d.ResumeLog();
                r = d.WriteLog(logName_, value == tlAppend, logAllHex_, logHex_);
            } else {
                d.ResumeTrace();
                r = d.WriteTrace(traceName_, value == tlAppend, traceAllHex_, traceHex_);
            }
            state = tlOff;
            CheckSerialResult(this, r);
        }
        break;
    // Clearing discards the collected data but keeps the current state.
    case tlClear:
        if (running) {
            if (log) d.ClearLog();
            else CheckSerialResult(this, d.ClearTrace());
        }
        break;
    // Pausing is possible only from tlOn; any other state is left as it is.
    case tlPause:
        if (state == tlOn) {
            log ? d.PauseLog() : d.PauseTrace();
            state = tlPause;
        }
        break;
    }
}

void TSioCustomComPort::SetTracing(TTraceLogState value) { ApplyTraceState(value, false); }

void TSioCustomComPort::SetLogging(TTraceLogState value) { ApplyTraceState(value, true); }

void TSioCustomComPort::SetTraceSize(Cardinal value) {
    // Requested sizes are capped at 4,000,000.
    traceSize_ = std::min(value, kMaxTraceSize);
    // A running trace is restarted with the new size. A paused one comes back as tlOff, since the
    // state is already tlOff when tlPause is asked for.
    if (portState_ == psOpen && (tracing_ == tlOn || tracing_ == tlPause)) {
        TTraceLogState old = tracing_;
        dispatcher_->StopTrace();
        tracing_ = tlOff;
        SetTracing(old);
    }
}

void TSioCustomComPort::SetLogSize(Cardinal value) {
    // Log sizes are capped at 16,000,000 and restarted in the same way as the trace.
    logSize_ = std::min(value, kMaxLogSize);
    if (portState_ == psOpen && (logging_ == tlOn || logging_ == tlPause)) {
        TTraceLogState old = logging_;
        dispatcher_->StopLog();
        logging_ = tlOff;
        SetLogging(old);
    }
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

bool TSioCustomComPort::AnyTriggerHandler() const {
    // Only the trigger handlers count. OnPortOpen and OnPortClose do not change the dispatcher's
    // handler flags.
    return onTrigger_ || onTriggerAvail_ || onTriggerData_ || onTriggerStatus_ || onTriggerTimer_ ||
           onTriggerLineError_ || onTriggerModemStatus_ || onTriggerOutbuffFree_ || onTriggerOutbuffUsed_ ||
           onTriggerOutSent_;
}

void TSioCustomComPort::UpdateEventHandlers() {
    if (portState_ != psOpen || !dispatcher_) return;
    // Tells the dispatcher whether any trigger handler is installed, as flag 1 or 2. Nothing is
    // sent until the port is open, and DoOpen calls this again once it is.
    dispatcher_->SetHandlerFlags(AnyTriggerHandler() ? 1 : 2);
}

void TSioCustomComPort::SetOnTrigger(TTriggerEvent e) {
    onTrigger_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerAvail(TTriggerAvailEvent e) {
    onTriggerAvail_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerData(TTriggerDataEvent e) {
    onTriggerData_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerStatus(TTriggerStatusEvent e) {
    onTriggerStatus_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerTimer(TTriggerTimerEvent e) {
    onTriggerTimer_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerLineError(TTriggerLineErrorEvent e) {
    onTriggerLineError_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerModemStatus(TNotifyEvent e) {
    onTriggerModemStatus_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerOutbuffFree(TNotifyEvent e) {
    onTriggerOutbuffFree_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerOutbuffUsed(TNotifyEvent e) {
    onTriggerOutbuffUsed_ = std::move(e);
    UpdateEventHandlers();
}
void TSioCustomComPort::SetOnTriggerOutSent(TNotifyEvent e) {
    onTriggerOutSent_ = std::move(e);
    UpdateEventHandlers();
}

void TSioCustomComPort::DoTrigger(Word msg, Word triggerHandle, Word data) {
    FireEvent(onTrigger_, this, msg, triggerHandle, data);
}
void TSioCustomComPort::DoTriggerAvail(Word count) {
    FireEvent(onTriggerAvail_, this, count);
}
void TSioCustomComPort::DoTriggerData(Word triggerHandle) {
    FireEvent(onTriggerData_, this, triggerHandle);
}
void TSioCustomComPort::DoTriggerStatus(Word triggerHandle) {
    FireEvent(onTriggerStatus_, this, triggerHandle);
}
void TSioCustomComPort::DoTriggerTimer(Word triggerHandle) {
    FireEvent(onTriggerTimer_, this, triggerHandle);
}
void TSioCustomComPort::DoTriggerLineError(Word error, bool lineBreak) {
    FireEvent(onTriggerLineError_, this, error, lineBreak);
}
void TSioCustomComPort::DoTriggerModemStatus() {
    FireEvent(onTriggerModemStatus_, this);
}
void TSioCustomComPort::DoTriggerOutbuffFree() {
    FireEvent(onTriggerOutbuffFree_, this);
}
void TSioCustomComPort::DoTriggerOutbuffUsed() {
    FireEvent(onTriggerOutbuffUsed_, this);
}
void TSioCustomComPort::DoTriggerOutSent() {
    FireEvent(onTriggerOutSent_, this);
}
void TSioCustomComPort::DoWaitChar(char c) {
    FireEvent(OnWaitChar, this, c);
}

// ---------------------------------------------------------------------------
// Assign
// ---------------------------------------------------------------------------

void TSioCustomComPort::Assign(const TPersistent* source) {
    // A source that is not a TSioCustomComPort is ignored.
    auto* src = dynamic_cast<const TSioCustomComPort*>(source);
    if (!src) return;
    portUsers_ = src->portUsers_;
    // An open source's current triggers are saved into this port and restored when this port next
    // opens.
    if (src->portState_ == psOpen && src->dispatcher_) {
        src->dispatcher_->SaveTriggers(savedTriggers_);
        copyTriggers_ = true;
    }
    force_ = src->force_;
    deviceLayer_ = src->deviceLayer_;
    comNumber_ = src->comNumber_;
    baud_ = src->baud_;
    parity_ = src->parity_;
    dataBits_ = src->dataBits_;
    stopBits_ = src->stopBits_;
    inSize_ = src->inSize_;
    outSize_ = src->outSize_;
    // The copy never opens the port; open_ stays false whatever the source's state.
    open_ = false;
    autoOpen_ = src->autoOpen_;
    promptForPort_ = src->promptForPort_;
    rs485Mode_ = src->rs485Mode_;
    priorityBoost_ = src->priorityBoost_;
    dtr_ = src->dtr_;
    rts_ = src->rts_;
    bufferFull_ = src->bufferFull_;
    bufferResume_ = src->bufferResume_;
    hwFlow_ = src->hwFlow_;
    swFlow_ = src->swFlow_;
    xonChar_ = src->xonChar_;
    xoffChar_ = src->xoffChar_;
    tracing_ = src->tracing_;
    traceSize_ = src->traceSize_;
    traceName_ = src->traceName_;
    traceHex_ = src->traceHex_;
    traceAllHex_ = src->traceAllHex_;
    logging_ = src->logging_;
    logSize_ = src->logSize_;
    logName_ = src->logName_;
    logHex_ = src->logHex_;
    logAllHex_ = src->logAllHex_;
    availThreshold_ = src->availThreshold_;
    // The setters also update the dispatcher's handler flags if this port is open.
    SetOnTrigger(src->onTrigger_);
    SetOnTriggerAvail(src->onTriggerAvail_);
    SetOnTriggerData(src->onTriggerData_);
    SetOnTriggerStatus(src->onTriggerStatus_);
    SetOnTriggerTimer(src->onTriggerTimer_);
    OnPortOpen = src->OnPortOpen;
    OnPortClose = src->OnPortClose;
    tapiMode_ = src->tapiMode_;
}
