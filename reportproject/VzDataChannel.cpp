/*
 * Implements the report side of the shared-memory data channel. TVizeChannelCursor encodes and
 * decodes little-endian integers, chunked strings and floats at a bounds-checked position in one
 * buffer, and can grow a vector it writes into. TVizeDataChannel owns the main buffer, the named
 * lock and the reply event, and shares one cursor between request writing and reply reading. An
 * announcement round fills the connection lists, and OpenConnection tries an in-process connect
 * component first, then run-time and design-time event pairs. SendCommand wakes the server, waits
 * in rounds with progress and time-out callbacks, and leaves the cursor at offset 8 of whichever
 * buffer holds the reply.
 */
#include "reportproject/VzDataChannel.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/core/Filer.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"
#include "report/ReportDefs.h"
#include "reportproject/VizeException.h"
#include "reportproject/VpCon.h"

namespace {

// Each wait of a request lasts this long; a refresh round waits longer for
// the applications to announce themselves.
constexpr unsigned RoundMs = 100;
constexpr unsigned AnnounceMs = 250;
// Each wait on the named lock lasts this long before the user is asked to retry or cancel.
constexpr unsigned LockStepMs = 5000;
// An announcement round ends at the latest after this many records, so a
// misbehaving application cannot keep the round going.
constexpr int MaxAnnouncements = 1000;

// Wait repeats the progress callback as long as the answer is above waitAnswerCancel, pumping
// messages before each repeat.
enum : int { waitAnswerNone = 0, waitAnswerCancel = 1, waitAnswerAgain = 2 };

// Least significant byte first, through an unsigned cast so negative values keep their
// two's-complement bits: 0x01020304 is stored as 04 03 02 01, and -1 as FF FF FF FF.
void PutLE32(Byte* p, Integer v) {
    for (int k = 0; k < 4; ++k) p[k] = Byte((std::uint32_t(v) >> (8 * k)) & 0xFF);
}

// Inverse of PutLE32: bytes 04 03 02 01 give 0x01020304.
Integer GetLE32(const Byte* p) {
    return Integer(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24);
}

// Gives up the processor right after an event is set, so the woken serving process can start
// before this side begins waiting.
void Yield() { sched_yield(); }

}  // namespace

// A function-local static, so the prefix exists before any name is built; names are rebuilt on
// every call, so a prefix set later applies to objects opened later.
std::string& VizeObjectNamePrefix() {
    static std::string prefix;
    return prefix;
}

namespace VizeChannelNames {
std::string Connect() { return VizeObjectNamePrefix() + "VIZECONNECT"; }
std::string Disconnect() { return VizeObjectNamePrefix() + "VIZEDISCONNECT"; }
std::string Buffer() { return VizeObjectNamePrefix() + "VIZEBUFFER"; }
std::string Lock() { return VizeObjectNamePrefix() + "VIZEMUTEX"; }
std::string Reply() { return VizeObjectNamePrefix() + "VIZEREPLY"; }
// The number is appended in decimal: 3 gives the prefix followed by "VIZEBUFFERALT3".
std::string Alternate(Integer number) { return VizeObjectNamePrefix() + "VIZEBUFFERALT" + std::to_string(number); }
std::string Data(const std::string& name, bool runTime) {
    return VizeObjectNamePrefix() + (runTime ? "VIZERTDATA_" : "VIZEDTDATA_") + name;
}
std::string Ack(const std::string& name, bool runTime) {
    return VizeObjectNamePrefix() + (runTime ? "VIZERTACK_" : "VIZEDTACK_") + name;
}
}  // namespace VizeChannelNames

// ============================================================== cursor

void TVizeChannelCursor::Attach(Byte* start, std::size_t size) {
    // A null start gives size 0, so every later access fails instead of touching memory. Growth is
    // switched off here, and SetPos throws when the buffer is shorter than the 8-byte header.
    grow_ = nullptr;
    start_ = start;
    size_ = start ? size : 0;
    pos_ = 0;
    SetPos(VizeChannelHeaderSize);
}

// The vector is first padded to the header size so that Attach's SetPos(8) succeeds; grow_ is set
// afterwards because Attach clears it.
void TVizeChannelCursor::AttachGrowing(std::vector<Byte>& bytes, std::size_t limit) {
    if (bytes.size() < VizeChannelHeaderSize) bytes.resize(VizeChannelHeaderSize);
    Attach(bytes.data(), bytes.size());
    grow_ = &bytes;
    limit_ = limit;
}

void TVizeChannelCursor::SetPos(std::size_t pos) {
    // A position equal to the size is allowed; it leaves zero bytes to read or write.
    if (pos > size_) throw EVizeException(Trans("Data channel: a position beyond the end of its buffer."));
    pos_ = pos;
}

// Written as n > size_ - pos_ so that pos_ + n cannot overflow. Growth doubles the size, reaches
// at least pos_ + n, and is capped at limit_: with size 8, pos 8, n 4 and limit 100 it resizes to
// 16. The data pointer is reloaded because resizing may move the bytes.
void TVizeChannelCursor::Need(std::size_t n, const char* what) {
    if (grow_ && n > size_ - pos_ && n <= limit_ - pos_) {
        grow_->resize(std::min(limit_, std::max(size_ * 2, pos_ + n)));
        start_ = grow_->data();
        size_ = grow_->size();
    }
    // Still short after any growth, or no buffer at all: the message reports the bytes left, 0
    // without a buffer.
    if (!start_ || n > size_ - pos_)
        throw EVizeException(Format(Trans("Data channel: %s runs past the end of its buffer (%d bytes left)."),
                                    {what, Int64(start_ ? size_ - pos_ : 0)}));
}

void TVizeChannelCursor::WriteBuf(const void* data, std::size_t n) {
    Need(n, "written data");
    if (n) std::memcpy(start_ + pos_, data, n);
    pos_ += n;
}

void TVizeChannelCursor::WriteInteger(Integer v) {
    Byte b[4];
    PutLE32(b, v);
    WriteBuf(b, 4);
}

void TVizeChannelCursor::WriteByte(Byte v) { WriteBuf(&v, 1); }

// "ab" is written as 01000000 02000000 'a' 'b' 00000000, 14 bytes in all.
void TVizeChannelCursor::WriteString(const std::string& s) {
    WriteInteger(1);
    WriteInteger(Integer(s.size()));
    WriteBuf(s.data(), s.size());
    WriteInteger(0);
}

void TVizeChannelCursor::WriteFloat(double v) {
    Byte b[10];
    DoubleToExtended(v, b);
    WriteBuf(b, 10);
}

void TVizeChannelCursor::WriteInt64(Int64 v) {
    Byte b[8];
    for (int k = 0; k < 8; ++k) b[k] = Byte((std::uint64_t(v) >> (8 * k)) & 0xFF);
    WriteBuf(b, 8);
}

// Transfers the raw bit pattern, so ReadDouble returns exactly the same bits.
void TVizeChannelCursor::WriteDouble(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    WriteInt64(Int64(bits));
}

// The check is written as size_ - at < 4 so that at + 4 cannot overflow; the cursor position does
// not change.
void TVizeChannelCursor::PatchInteger(std::size_t at, Integer v) {
    if (!start_ || at > size_ || size_ - at < 4)
        throw EVizeException(Trans("Data channel: a position beyond the end of its buffer."));
    PutLE32(start_ + at, v);
}

void TVizeChannelCursor::ReadBuf(void* dest, std::size_t n) {
    Need(n, "a value");
    if (n) std::memcpy(dest, start_ + pos_, n);
    pos_ += n;
}

Integer TVizeChannelCursor::ReadInteger() {
    Byte b[4];
    ReadBuf(b, 4);
    return GetLE32(b);
}

Byte TVizeChannelCursor::ReadByte() {
    Byte b;
    ReadBuf(&b, 1);
    return b;
}

// Chunks with a kind other than 1 are skipped, and each kind-1 chunk replaces the text: (1,"ab"),
// (1,"cd"), 0 gives "cd". A kind of zero or less ends the string.
std::string TVizeChannelCursor::ReadString() {
    std::string text;
    // Every chunk consumes at least its kind word, so the loop ends at the
    // buffer's end at the latest.
    for (;;) {
        Integer kind = ReadInteger();
        if (kind <= 0) break;
        Integer len = ReadInteger();
        // The length is checked against the bytes left before the pointer is used, so a damaged
        // length cannot make the read go past the end.
        if (len < 0 || std::size_t(len) > Left())
            throw EVizeException(Format(Trans("Data channel: a text of %d bytes runs past the end of its buffer."),
                                        {Int64(len)}));
        if (kind == 1) text.assign(reinterpret_cast<const char*>(start_ + pos_), std::size_t(len));
        pos_ += std::size_t(len);
    }
    return text;
}

double TVizeChannelCursor::ReadFloat() {
    Byte b[10];
    ReadBuf(b, 10);
    return ExtendedToDouble(b);
}

Int64 TVizeChannelCursor::ReadInt64() {
    Byte b[8];
    ReadBuf(b, 8);
    std::uint64_t v = 0;
    // Assembled from b[7] down, so b[0] ends up as the least significant byte.
    for (int k = 7; k >= 0; --k) v = (v << 8) | b[k];
    return Int64(v);
}

double TVizeChannelCursor::ReadDouble() {
    std::uint64_t bits = std::uint64_t(ReadInt64());
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The size includes the header: after a 4-byte command written at offset 8 it is 12. The cursor
// itself does not move.
void TVizeChannelCursor::WriteHeader(Integer alternate) {
    PatchInteger(0, Integer(pos_));
    PatchInteger(4, alternate);
}

// Both header readers return 0 for a buffer shorter than 8 bytes, which includes having no buffer
// at all.
Integer TVizeChannelCursor::HeaderSize() const { return size_ >= 8 ? GetLE32(start_) : 0; }
Integer TVizeChannelCursor::HeaderAlternate() const { return size_ >= 8 ? GetLE32(start_ + 4) : 0; }

// ============================================================= channel

TVizeDataChannel::TVizeDataChannel() {
    // A mapping smaller than VizeChannelBufferSize counts as a failure. On any failure everything
    // opened so far is closed before the exception.
    buffer_ = OpenSharedMemory(VizeChannelNames::Buffer(), VizeChannelBufferSize);
    if (buffer_ && SharedMemorySize(buffer_) >= VizeChannelBufferSize)
        view_ = static_cast<Byte*>(MapSharedMemory(buffer_));
    lock_ = OpenSharedMutex(VizeChannelNames::Lock());
    reply_ = OpenSharedEvent(VizeChannelNames::Reply());
    if (!view_ || !lock_ || !reply_) {
        CloseSharedMemory(buffer_, view_);
        CloseSharedHandle(lock_);
        CloseSharedHandle(reply_);
        throw EVizeException(Trans("Unable to create the VIZE Data Communication System's shared objects."));
    }
    cursor_.Attach(view_, SharedMemorySize(buffer_));
    // The default pumps the application's window messages only when an application object exists;
    // callers may replace it.
    ProcessMessages = [] {
        if (Application) Application->ProcessMessages();
    };
}

TVizeDataChannel::~TVizeDataChannel() {
    CloseAlternate();
    // A channel destroyed while this engine still holds the lock signals the lock, so other
    // engines are not blocked.
    if (controlCount_ > 0) SetSharedEvent(lock_);
    CloseSharedMemory(buffer_, view_);
    CloseSharedHandle(lock_);
    CloseSharedHandle(reply_);
}

void TVizeDataChannel::Pump() {
    if (ProcessMessages) ProcessMessages();
}

// Nested calls only raise the count. The first call waits on the lock in 5-second steps; after
// each failed step, any answer other than Retry returns false and leaves the count at 0.
bool TVizeDataChannel::GainControl() {
    if (controlCount_ >= 1) {
        ++controlCount_;
        return true;
    }
    while (!WaitSharedEvent(lock_, LockStepMs)) {
        int answer = MessageDlg(Trans("Unable to gain control of VIZE Data Communication System."), mtError,
                                {mbRetry, mbCancel});
        if (answer != mrRetry) return false;
    }
    controlCount_ = 1;
    return true;
}

// Only the outermost release signals the lock. An unmatched release resets the count to 0 and
// throws EReportPrinter.
void TVizeDataChannel::ReleaseControl() {
    --controlCount_;
    if (controlCount_ < 0) {
        controlCount_ = 0;
        throw EReportPrinter("Control count underflow on ReleaseControl");
    }
    if (controlCount_ == 0) SetSharedEvent(lock_);
}

// CloseAlternate already rewinds when an alternate was open; the Attach here also covers the case
// where none was.
void TVizeDataChannel::ResetBuffer() {
    CloseAlternate();
    cursor_.Attach(view_, SharedMemorySize(buffer_));
}

void TVizeDataChannel::CloseAlternate() {
    if (!altHandle_) return;
    CloseSharedMemory(altHandle_, altView_);
    altHandle_ = nullptr;
    altView_ = nullptr;
    altNumber_ = 0;
    served_ = nullptr;
    cursor_.Attach(view_, SharedMemorySize(buffer_));
}

// The reply's alternate number is read from bytes 4 to 7 of the main buffer, and 0 keeps the
// cursor where it is. Otherwise that alternate buffer is opened and must hold at least a header,
// and the cursor takes the same offset there, clamped to the alternate's size. The connection is
// then recorded as the one served.
void TVizeDataChannel::UseReply(TVizeDataConnection* connection) {
    std::size_t offset = cursor_.Pos();
    Integer number = GetLE32(view_ + 4);
    if (number != 0) {
        if (number < 0)
            throw EVizeException(
                Format(Trans("Data channel: the reply names alternate buffer %d, which cannot exist."), {Int64(number)}));
        altHandle_ = OpenSharedMemory(VizeChannelNames::Alternate(number), 0);
        altView_ = altHandle_ ? static_cast<Byte*>(MapSharedMemory(altHandle_)) : nullptr;
        std::size_t size = SharedMemorySize(altHandle_);
        if (!altView_ || size < VizeChannelHeaderSize) {
            CloseSharedMemory(altHandle_, altView_);
            altHandle_ = nullptr;
            altView_ = nullptr;
            throw EVizeException(Format(Trans("Data channel: the reply's alternate buffer %d cannot be opened."),
                                        {Int64(number)}));
        }
        altNumber_ = number;
        cursor_.Attach(altView_, size);
        cursor_.SetPos(std::min(offset, size));
    }
    served_ = connection;
}

// Before any refresh every name counts as unique. The run-time list decides when it holds the name
// at all (letter case ignored), and is unique only when it holds it once. The design-time list is
// consulted only when the name is absent from the run-time list.
bool TVizeDataChannel::IsConnectionUnique(const std::string& name) const {
    if (!runTime_ || !designTime_) return true;
    for (const auto* list : {runTime_.get(), designTime_.get()}) {
        int count = 0;
        for (const Entry& e : *list)
            if (SameText(e.Name, name)) ++count;
        if (count > 0) return count == 1;
    }
    return true;
}

// Both lists are replaced by empty ones before the lock is taken, so a cancelled lock leaves them
// empty.
void TVizeDataChannel::RefreshConnections() {
    runTime_ = std::make_unique<std::vector<Entry>>();
    designTime_ = std::make_unique<std::vector<Entry>>();
    TSharedHandle connect = OpenSharedEvent(VizeChannelNames::Connect());
    TSharedHandle disconnect = OpenSharedManualEvent(VizeChannelNames::Disconnect());
    if (!GainControl()) {
        CloseSharedHandle(connect);
        CloseSharedHandle(disconnect);
        return;
    }
    // Each pass wakes one announcing application and waits up to 250 ms for its record; a pass
    // without a reply clears the connect event so that no late application picks it up, and the
    // round ends.
    for (int n = 0; n < MaxAnnouncements; ++n) {
        ResetSharedEvent(reply_);
        SetSharedEvent(connect);
        if (!WaitSharedEvent(reply_, AnnounceMs)) {
            ResetSharedEvent(connect);
            break;
        }
        ResetBuffer();
        try {
            auto conn = std::make_unique<TVizeDataConnection>();
            conn->Name = cursor_.ReadString();
            conn->RunTime = cursor_.ReadByte() != 0;
            conn->AppHandle = cursor_.ReadInteger();
            cursor_.ReadInteger();  // the application's own reference
            conn->Version = cursor_.ReadInteger();
            Integer kind = VizeConnectionKindData;
            // Records from versions below VizeChannelVersion carry no kind and count as data
            // connections.
            if (conn->Version >= VizeChannelVersion) kind = cursor_.ReadInteger();
            if (kind != VizeConnectionKindData) continue;
            std::string key = conn->Name;
            (conn->RunTime ? runTime_ : designTime_)->push_back({key, std::move(conn)});
        } catch (const EVizeException&) {
            // A record that does not parse is skipped; the round goes on.
        }
    }
    // The disconnect event is manual-reset: it stays set for 20 ms so that every waiting
    // application sees it, then it is cleared.
    SetSharedEvent(disconnect);
    usleep(20 * 1000);  // let every application waiting for the end see it
    ResetSharedEvent(disconnect);
    CloseSharedHandle(connect);
    CloseSharedHandle(disconnect);
    ReleaseControl();
}

// A connect reply has the same fields as an announcement, but without the ignored integer and the
// kind.
void TVizeDataChannel::ReadConnectReply(TVizeDataConnection& connection) {
    connection.Name = cursor_.ReadString();
    connection.RunTime = cursor_.ReadByte() != 0;
    connection.AppHandle = cursor_.ReadInteger();
    connection.Version = cursor_.ReadInteger();
    connection.InProcess = nullptr;
}

// Each round pumps messages, then polls every event for RoundMs divided by the number of events
// (two events get 50 ms each). Up to RoundLimit rounds run, 600 by default, about one minute.
// After the loop, each callback that was called gets one more call with 0 on success or -1 on
// failure and a limit of 0.
bool TVizeDataChannel::Wait(const std::vector<TSharedHandle>& events, int command, const std::string& name,
                            int* which) {
    bool progressCalled = false, timeOutCalled = false, success = false;
    int answer = waitAnswerNone;
    unsigned step = RoundMs / unsigned(events.empty() ? 1 : events.size());
    for (int round = 1; round <= RoundLimit && !success; ++round) {
        Pump();
        for (size_t k = 0; k < events.size() && !success; ++k)
            if (WaitSharedEvent(events[k], step)) {
                success = true;
                if (which) *which = int(k);
            }
        if (success) break;
        answer = waitAnswerNone;
        if (OnWaitProgress) {
            progressCalled = true;
            do {
                if (answer == waitAnswerAgain) Pump();
                answer = waitAnswerNone;
                OnWaitProgress(this, round, answer, round == 1, name, command, RoundLimit);
            } while (answer > waitAnswerCancel);
        }
        // The time-out callback starts at round TimeOutThreshold, with first set only on that
        // round, and is skipped once the progress callback has cancelled.
        if (answer != waitAnswerCancel && round >= TimeOutThreshold && OnTimeOut) {
            timeOutCalled = true;
            answer = waitAnswerNone;
            OnTimeOut(this, round, answer, round == TimeOutThreshold, name, command, RoundLimit);
        }
        if (answer == waitAnswerCancel) break;
    }
    int outcome = success ? 0 : -1;
    if (progressCalled) OnWaitProgress(this, outcome, answer, false, name, command, 0);
    if (timeOutCalled) OnTimeOut(this, outcome, answer, false, name, command, 0);
    return success;
}

bool TVizeDataChannel::OpenConnection(const std::string& name, TVizeDataConnection& connection) {
    // A connect component of this process with that name is used directly: no events are involved,
    // and the handle and version are this process's id and this engine's version.
    if (TVizeDataConnect* local = DataConnectManager().FindConnection(name)) {
        if (OnConnectionChange) OnConnectionChange(this, false);
        connection.Name = name;
        connection.RunTime = true;
        connection.AppHandle = Integer(getpid());
        connection.Version = VizeChannelVersion;
        connection.RequestEvent = nullptr;
        connection.InProcess = local;
        ResetBuffer();
        return true;
    }
    if (RefreshNeeded) {
        RefreshConnections();
        RefreshNeeded = false;
    }
    TSharedHandle rtData = OpenSharedEvent(VizeChannelNames::Data(name, true));
    TSharedHandle rtAck = OpenSharedEvent(VizeChannelNames::Ack(name, true));
    ResetBuffer();
    // The connect request holds only the command, so the header size is 12.
    cursor_.WriteInteger(dcConnect);
    cursor_.WriteHeader(0);
    // The acknowledgement is reset before the data event is set, so a stale acknowledgement cannot
    // count as the reply.
    ResetSharedEvent(rtAck);
    SetSharedEvent(rtData);
    Yield();
    Pump();
    bool ok = false;
    // A run-time server gets a single 100 ms round; only when it stays silent is the design-time
    // event also set and both acknowledgements awaited through Wait.
    if (WaitSharedEvent(rtAck, RoundMs)) {
        if (OnConnectionChange) OnConnectionChange(this, false);
        ResetBuffer();
        ReadConnectReply(connection);
        connection.RequestEvent = rtData;
        CloseSharedHandle(rtAck);
        ResetBuffer();
        return true;
    }
    TSharedHandle dtData = OpenSharedEvent(VizeChannelNames::Data(name, false));
    TSharedHandle dtAck = OpenSharedEvent(VizeChannelNames::Ack(name, false));
    ResetSharedEvent(dtAck);
    SetSharedEvent(dtData);
    Yield();
    int which = -1;
    if (Wait({rtAck, dtAck}, dcConnect, name, &which)) {
        if (OnConnectionChange) OnConnectionChange(this, false);
        ResetBuffer();
        ReadConnectReply(connection);
        // The acknowledgement that answered selects which data event becomes the request event;
        // the other one is closed.
        connection.RequestEvent = which == 0 ? rtData : dtData;
        CloseSharedHandle(which == 0 ? dtData : rtData);
        ok = true;
    } else {
        CloseSharedHandle(rtData);
        CloseSharedHandle(dtData);
    }
    CloseSharedHandle(rtAck);
    CloseSharedHandle(dtAck);
    ResetBuffer();
    return ok;
}

bool TVizeDataChannel::SendCommand(int command, TVizeDataConnection& connection) {
    CloseAlternate();
    // The header size is taken from where the caller's writing ended, before the cursor is
    // rewound. A nonzero command then overwrites the integer at offset 8; command 0 reads the
    // command already there.
    cursor_.WriteHeader(0);
    ResetBuffer();
    if (command != 0)
        cursor_.WriteInteger(command);
    else
        command = cursor_.ReadInteger();
    bool ok = false;
    if (connection.InProcess) {
        // A connection component freed since the connection opened fails
        // the request instead of being called.
        ok = command >= dcFirst && command <= dcRestore && DataConnectManager().Contains(connection.InProcess) &&
             connection.InProcess->HandleRequest(view_, SharedMemorySize(buffer_));
    } else if (connection.RequestEvent) {
        ResetSharedEvent(reply_);
        SetSharedEvent(connection.RequestEvent);
        Yield();
        ok = Wait({reply_}, command, connection.Name, nullptr);
    }
    // Whatever the outcome, the cursor returns to offset 8 of the main buffer; only a successful
    // reply may move it into an alternate buffer.
    cursor_.Attach(view_, SharedMemorySize(buffer_));
    if (ok) UseReply(&connection);
    return ok;
}

// Nothing is sent to the server; the alternate buffer is dropped, listeners are told that the
// connection is closing, and the request event is released.
void TVizeDataChannel::CloseConnection(TVizeDataConnection& connection) {
    CloseAlternate();
    if (OnConnectionChange) OnConnectionChange(this, true);
    CloseSharedHandle(connection.RequestEvent);
    connection.RequestEvent = nullptr;
    connection.InProcess = nullptr;
}

// ============================================================== global

namespace {
// A constructor that throws leaves the pointer null, so the next call to VizeDataChannel tries
// again.
std::unique_ptr<TVizeDataChannel>& ChannelInstance() {
    static std::unique_ptr<TVizeDataChannel> channel;
    return channel;
}
}  // namespace

TVizeDataChannel& VizeDataChannel() {
    auto& channel = ChannelInstance();
    if (!channel) channel = std::make_unique<TVizeDataChannel>();
    return *channel;
}

// Only checks whether the channel exists; unlike VizeDataChannel, it never creates one.
bool VizeDataChannelExists() { return ChannelInstance() != nullptr; }

// Destroying the channel releases the lock if it is still held; the next VizeDataChannel call
// builds a new channel with RefreshNeeded set again.
void FreeVizeDataChannel() { ChannelInstance().reset(); }
