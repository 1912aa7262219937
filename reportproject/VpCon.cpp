/*
 * Answers data-channel requests for the data components of a process. Each TVizeDataConnect
 * registers itself with the process-wide TDataConnectManager for its lifetime. HandleRequest reads
 * a command from the request buffer and runs the matching Do* virtual, which by default calls the
 * On* callback. It builds the reply in the growing replyBytes_, and Finish copies the reply back
 * into that buffer, or into a numbered alternate shared-memory buffer when it does not fit. A row
 * reply carries an at-end byte, a size word and an 8-byte offset pair per included column, which
 * the Write*Data calls patch as the row handler writes values. TVizeDataServer holds the named
 * events, and its ServeOnce answers announcement rounds, connect requests and data requests,
 * opening the report side's buffer anew for each answer.
 */
#include "reportproject/VpCon.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "reportproject/VizeException.h"
#include "reportproject/VzDataField.h"

namespace {

// Replies are built here before they go into the shared buffer, so a
// reply larger than the buffer can move to an alternate buffer whole.
constexpr std::size_t MaxReplySize = std::size_t(16) << 20;
// How long an application that announced itself waits for the end of the
// announcement round before it answers announcement requests again.
constexpr unsigned AnnounceEndMs = 1000;

// The typed value that follows a filter triple.
struct FilterValue {
    // Only one of the two is set, chosen by the type read; the other stays 0, and string-like
    // types leave both at 0.
    Int64 Integer = 0;
    double Float = 0;
};

// Consumes exactly the bytes of one typed value; the string, blob, memo and graphic types read
// nothing beyond the value string already taken. An unknown type throws, so the rest of the filter
// list is not read and the request fails.
FilterValue ReadTypedValue(TVizeChannelCursor& in, Integer type) {
    FilterValue v;
    switch (type) {
        case dtString:
        case dtBlob:
        case dtMemo:
        case dtGraphic:
            break;
        case dtInteger:
            v.Integer = in.ReadInteger();
            break;
        case dtBoolean:
            // A boolean is one byte, kept as read in Integer.
            v.Integer = in.ReadByte();
            break;
        case dtFloat:
            v.Float = in.ReadFloat();
            break;
        // Currency and BCD travel as 64-bit integers, dates and times as doubles.
        case dtCurrency:
        case dtBCD:
            v.Integer = in.ReadInt64();
            break;
        case dtDate:
        case dtTime:
        case dtDateTime:
            v.Float = in.ReadDouble();
            break;
        case dtInt64:
            v.Integer = in.ReadInt64();
            break;
        default:
            throw EVizeException(Format(Trans("Data channel: unknown data type %d in a filter request."), {Int64(type)}));
    }
    return v;
}

}  // namespace

// ========================================================= component

TVizeDataConnect::TVizeDataConnect(TComponent* owner) : TComponent(owner) { DataConnectManager().Add(this); }

// The alternate buffer of the last reply stays open until the next request, so it is closed here
// before the component leaves the manager.
TVizeDataConnect::~TVizeDataConnect() {
    CloseAlternate();
    DataConnectManager().Remove(this);
}

void TVizeDataConnect::DoFirst() {
    if (OnFirst) OnFirst(this);
}
void TVizeDataConnect::DoNext() {
    if (OnNext) OnNext(this);
}
// Without an OnEOF handler the data counts as ended, so first and next requests answer with the
// at-end row; without OnValidateRow every row passes.
bool TVizeDataConnect::DoEOF() { return OnEOF ? OnEOF(this) : true; }
void TVizeDataConnect::DoGetCols() {
    if (OnGetCols) OnGetCols(this);
}
void TVizeDataConnect::DoGetRow() {
    if (OnGetRow) OnGetRow(this);
}
bool TVizeDataConnect::DoValidateRow() { return OnValidateRow ? OnValidateRow(this) : true; }
void TVizeDataConnect::DoSetFilter() {
    if (OnSetFilter) OnSetFilter(this);
}
void TVizeDataConnect::DoGetSorts() {
    if (OnGetSorts) OnGetSorts(this);
}
void TVizeDataConnect::DoSetSort() {
    if (OnSetSort) OnSetSort(this);
}
void TVizeDataConnect::DoOpen() {
    if (OnOpen) OnOpen(this);
}
void TVizeDataConnect::DoRestore() {
    if (OnRestore) OnRestore(this);
}

// Does nothing when no alternate buffer is open; clearing both fields lets a later call or the
// destructor skip it.
void TVizeDataConnect::CloseAlternate() {
    if (!altHandle_) return;
    CloseSharedMemory(altHandle_, altView_);
    altHandle_ = nullptr;
    altView_ = nullptr;
}

// With a local filter a row must have been fetched for the current position before the validate
// handler is asked; otherwise the handler alone decides.
bool TVizeDataConnect::Validate() {
    bool ok = LocalFilter ? RowReady : true;
    return ok && DoValidateRow();
}

// Each call restarts at the payload start, so a row rewritten in a filtering loop replaces the
// previous one. At the end it writes only the byte 1 and leaves rowStart_ at 0, which makes
// Write*Data throw. Otherwise it writes 0, a size word and a zeroed table of two offsets per
// included column, lets the row handler fill it, then patches the size word with the bytes after
// it: with 3 included columns and no values the size is 24.
void TVizeDataConnect::GetRow() {
    reply_.SetPos(VizeChannelHeaderSize);
    rowStart_ = 0;
    RowReady = false;
    if (DoEOF()) {
        reply_.WriteByte(1);
        headerLeft_ = true;
        return;
    }
    headerLeft_ = false;
    reply_.WriteByte(0);
    rowStart_ = reply_.Pos();
    reply_.WriteInteger(0);
    // Counted again for each row; Write*Data take indexes among included columns only.
    rowColumns_ = int(std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c.Included; }));
    for (int i = 0; i < rowColumns_; ++i) {
        reply_.WriteInteger(0);
        reply_.WriteInteger(0);
    }
    RowReady = true;
    DoGetRow();
    reply_.PatchInteger(rowStart_, Integer(reply_.Pos() - rowStart_ - 4));
}

// Steps until a row passes or the data ends. With a local filter each step fetches the row before
// validating so the validate handler can see it; without one the row is written once, after the
// loop.
void TVizeDataConnect::Next() {
    do {
        DoNext();
        if (LocalFilter) GetRow();
    } while (!Validate() && !DoEOF());
    if (!LocalFilter) GetRow();
}

// Each entry is name, operator, value text, type and typed value, until an empty name. Every
// column whose name matches ignoring case and whose type equals the sent type takes the value; an
// entry matching no column is read and dropped.
void TVizeDataConnect::ReadLocalFilter() {
    for (;;) {
        std::string name = request_.ReadString();
        if (name.empty()) break;
        request_.ReadString();  // the operator: always "="
        std::string value = request_.ReadString();
        Integer type = request_.ReadInteger();
        FilterValue typed = ReadTypedValue(request_, type);
        for (auto& column : columns_)
            if (SameText(column.Name, name) && Integer(column.DataType) == type) {
                column.FilterSet = true;
                column.FilterText = value;
                column.FilterInteger = typed.Integer;
                column.FilterFloat = typed.Float;
            }
    }
}

// The reply is built in replyBytes_ rather than in buffer, so the request in that same buffer can
// still be read while the handlers write.
bool TVizeDataConnect::HandleRequest(Byte* buffer, std::size_t size) {
    CloseAlternate();
    request_.Attach(buffer, size);
    int command = request_.ReadInteger();
    // An unknown command returns before anything is written to the buffer; the previous alternate
    // buffer is already closed.
    if (command < dcFirst || command > dcRestore) return false;
    target_ = buffer;
    targetSize_ = size;
    headerLeft_ = false;
    reply_.AttachGrowing(replyBytes_, MaxReplySize);
    // Set filter, set sort, open and restore keep this true and reply with the header alone.
    bool empty = true;
    switch (command) {
        // Mirrors Next: with a local filter the row is fetched before the first validation; a
        // failing first row moves on through Next, which writes the row it stops at.
        case dcFirst:
            DoFirst();
            if (LocalFilter) GetRow();
            if (!Validate())
                Next();
            else if (!LocalFilter)
                GetRow();
            empty = false;
            break;
        case dcNext:
            Next();
            empty = false;
            break;
        case dcEndQuery:
            reply_.WriteByte(DoEOF() ? 1 : 0);
            empty = false;
            break;
        case dcGetColumns: {
            // The handler rebuilds the list through WriteColumn; the count placeholder is then
            // patched with included columns only, so a column whose Included flag the handler
            // clears keeps its record but is left out of the count.
            columns_.clear();
            std::size_t countAt = reply_.Pos();
            reply_.WriteInteger(0);
            DoGetCols();
            auto included = std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c.Included; });
            reply_.PatchInteger(countAt, Integer(included));
            empty = false;
            break;
        }
        case dcCurrent:
            GetRow();
            empty = false;
            break;
        case dcSetFilter:
            // Filters from the previous request are cleared first, so a column not named in this
            // one is unfiltered; without a local filter the handler reads the list from Request().
            for (auto& column : columns_) column.FilterSet = false;
            if (LocalFilter)
                ReadLocalFilter();
            else
                DoSetFilter();
            break;
        case dcGetSorts:
            DoGetSorts();
            empty = false;
            break;
        case dcSetSort:
            DoSetSort();
            break;
        case dcOpen:
            DoOpen();
            break;
        case dcRestore:
            DoRestore();
            break;
    }
    Finish(empty);
    return true;
}

void TVizeDataConnect::Finish(bool empty) {
    // An empty reply is the header alone; otherwise every byte written, header included.
    std::size_t length = empty ? VizeChannelHeaderSize : reply_.Pos();
    Integer alternate = 0;
    Byte* dest = target_;
    if (length > targetSize_) {
        // Numbers are unique per process and round; the process id keeps
        // applications apart.
        altCounter_ = altCounter_ % 999 + 1;
        // The counter runs 1 to 999 and wraps (999 % 999 + 1 = 1). For process 4242 and counter 7
        // the number is 4242007; the largest, 1999999999, stays below 2147483647.
        alternate = Integer((getpid() % 2000000) * 1000 + altCounter_);
        altHandle_ = OpenSharedMemory(VizeChannelNames::Alternate(alternate), length);
        altView_ = altHandle_ ? MapSharedMemory(altHandle_) : nullptr;
        // A mapping smaller than the reply is refused: the handle is closed and the request fails
        // with nothing written to either buffer.
        if (!altView_ || SharedMemorySize(altHandle_) < length) {
            CloseAlternate();
            throw EVizeException(Format(Trans("Data channel: no alternate buffer for a reply of %d bytes."),
                                        {Int64(length)}));
        }
        dest = static_cast<Byte*>(altView_);
    }
    // Only GetRow at the end of the data sets headerLeft_, and this path returns without writing
    // any header.
    if (headerLeft_) {
        // An at-end row leaves the request's header where it is.
        std::memcpy(dest + VizeChannelHeaderSize, replyBytes_.data() + VizeChannelHeaderSize,
                    length - VizeChannelHeaderSize);
        return;
    }
    // WriteHeader runs with the cursor at the reply's end, or at 0 for an empty reply, and gets
    // the alternate number (0 when the reply fits); the header is then copied with the rest.
    TVizeChannelCursor header(replyBytes_.data(), replyBytes_.size());
    header.SetPos(empty ? 0 : length);
    header.WriteHeader(alternate);
    std::memcpy(dest, replyBytes_.data(), length);
    // The whole reply went to the alternate buffer; the main buffer's first two words then hold
    // its length and number, e.g. 100000 and 4242007 for a 100000-byte reply overflowing a
    // 65536-byte buffer.
    if (alternate) {
        // The main buffer's header names the alternate buffer.
        TVizeChannelCursor main(target_, targetSize_);
        main.PatchInteger(0, Integer(length));
        main.PatchInteger(4, alternate);
    }
}

// Writes letter-keyed string pairs (N name, T type name, W width, then L and D when not empty)
// closed by an empty string, and records the column, included by default, in call order.
void TVizeDataConnect::WriteColumn(const std::string& name, TVPDataType type, Integer width,
                                   const std::string& fullName, const std::string& description) {
    reply_.WriteString("N");
    reply_.WriteString(name);
    reply_.WriteString("T");
    reply_.WriteString(VizeDataTypeName(type));
    reply_.WriteString("W");
    reply_.WriteString(std::to_string(width));
    if (!fullName.empty()) {
        reply_.WriteString("L");
        reply_.WriteString(fullName);
    }
    if (!description.empty()) {
        reply_.WriteString("D");
        reply_.WriteString(description);
    }
    reply_.WriteString("");
    columns_.push_back({name, type});
}

// The offset table starts just past the row's size word; column c's value offset sits at base + 8c
// and its text offset at base + 8c + 4. Each holds the write position relative to base: for column
// 2, slot 4 is patched at base + 20 and holds 60 if 60 bytes follow base. Throws outside a row or
// for an index beyond the included columns.
void TVizeDataConnect::SetOffset(int column, int slot) {
    if (rowStart_ == 0 || column < 0 || column >= rowColumns_)
        throw EReportPrinter(Format("Column %d is not a column of the row being written.", {Int64(column)}));
    std::size_t base = rowStart_ + 4;
    reply_.PatchInteger(base + std::size_t(8 * column + slot), Integer(reply_.Pos() - base));
}

// SetOffset only checks the column here; its value offset is then overwritten with -1 and no bytes
// are written.
void TVizeDataConnect::WriteNullData(int column) {
    SetOffset(column, 0);
    reply_.PatchInteger(rowStart_ + 4 + std::size_t(8 * column), -1);
}
void TVizeDataConnect::WriteStringData(int column, const std::string& value) {
    SetOffset(column, 0);
    reply_.WriteString(value);
}
void TVizeDataConnect::WriteIntegerData(int column, Integer value) {
    SetOffset(column, 0);
    reply_.WriteInteger(value);
}
void TVizeDataConnect::WriteInt64Data(int column, Int64 value) {
    SetOffset(column, 0);
    reply_.WriteInt64(value);
}
void TVizeDataConnect::WriteBooleanData(int column, bool value) {
    SetOffset(column, 0);
    reply_.WriteByte(value ? 1 : 0);
}
void TVizeDataConnect::WriteFloatData(int column, double value) {
    SetOffset(column, 0);
    reply_.WriteFloat(value);
}
// Amounts are in ten-thousandths: 12.34 is 123400.
void TVizeDataConnect::WriteCurrencyData(int column, Int64 tenThousandths) {
    SetOffset(column, 0);
    reply_.WriteInt64(tenThousandths);
}
void TVizeDataConnect::WriteDateTimeData(int column, double value) {
    SetOffset(column, 0);
    reply_.WriteDouble(value);
}
// A length word precedes the raw bytes, so an empty blob is just a zero length.
void TVizeDataConnect::WriteBlobData(int column, const std::string& bytes) {
    SetOffset(column, 0);
    reply_.WriteInteger(Integer(bytes.size()));
    reply_.WriteBuf(bytes.data(), bytes.size());
}
// Uses the second slot, so a column can carry both a value and a display text.
void TVizeDataConnect::WriteTextData(int column, const std::string& text) {
    SetOffset(column, 4);
    reply_.WriteString(text);
}

// =========================================================== manager

void TDataConnectManager::Add(TVizeDataConnect* connection) { connections_.push_back(connection); }

// Removes every entry of the pointer, including duplicates from repeated Add calls, which do not
// check.
void TDataConnectManager::Remove(TVizeDataConnect* connection) {
    std::erase(connections_, connection);
}

// The first registered match wins when names differ only in letter case.
TVizeDataConnect* TDataConnectManager::FindConnection(const std::string& name) const {
    for (TVizeDataConnect* c : connections_)
        if (SameText(c->ConnectionName(), name)) return c;
    return nullptr;
}

bool TDataConnectManager::Contains(const TVizeDataConnect* connection) const {
    return std::find(connections_.begin(), connections_.end(), connection) != connections_.end();
}

TDataConnectManager& DataConnectManager() {
    static TDataConnectManager manager;
    return manager;
}

// Calling the accessor creates the function-local manager early; it then lives until process exit.
void InitializeVpCon() { DataConnectManager(); }

// ============================================================ server

TVizeDataServer::TVizeDataServer(TVizeDataConnect& connection, bool runTime)
    : connection_(connection), runTime_(runTime) {
    // Holding the request and acknowledgement events keeps their names
    // alive for as long as this application serves.
    data_ = OpenSharedEvent(VizeChannelNames::Data(connection.ConnectionName(), runTime));
    ack_ = OpenSharedEvent(VizeChannelNames::Ack(connection.ConnectionName(), runTime));
    connect_ = OpenSharedEvent(VizeChannelNames::Connect());
    // Announce resets this event itself before each round, so it is opened here once and reused.
    disconnect_ = OpenSharedManualEvent(VizeChannelNames::Disconnect());
}

TVizeDataServer::~TVizeDataServer() {
    CloseSharedHandle(data_);
    CloseSharedHandle(ack_);
    CloseSharedHandle(connect_);
    CloseSharedHandle(disconnect_);
}

namespace {
// The report side's buffer and reply event, opened for one answer: a report
// engine that ends and starts again makes them anew.
struct ReplySide {
    // Members initialize in declaration order, so memory is opened before view maps it; a buffer
    // too small for the header plus one word is not mapped, and callers treat the null view as no
    // buffer.
    TSharedHandle memory = OpenSharedMemory(VizeChannelNames::Buffer(), 0);
    Byte* view = memory && SharedMemorySize(memory) >= VizeChannelHeaderSize + 4
                     ? static_cast<Byte*>(MapSharedMemory(memory))
                     : nullptr;
    TSharedHandle reply = OpenSharedEvent(VizeChannelNames::Reply());
    ~ReplySide() {
        CloseSharedMemory(memory, view);
        CloseSharedHandle(reply);
    }
    std::size_t Size() const { return SharedMemorySize(memory); }
};
}  // namespace

// Writes the announcement from the start of the buffer: name, run-time flag, process id, a zero
// word, channel version and connection kind, then the header. Without a buffer it returns at once
// and signals nothing.
void TVizeDataServer::Announce() {
    ReplySide side;
    if (!side.view) return;
    // Reset before signalling, so a disconnect left set from an earlier round cannot end this wait
    // early.
    ResetSharedEvent(disconnect_);
    TVizeChannelCursor out(side.view, side.Size());
    out.WriteString(connection_.ConnectionName());
    out.WriteByte(runTime_ ? 1 : 0);
    out.WriteInteger(Integer(getpid()));
    out.WriteInteger(0);
    out.WriteInteger(VizeChannelVersion);
    out.WriteInteger(VizeConnectionKindData);
    out.WriteHeader(0);
    SetSharedEvent(side.reply);
    WaitSharedEvent(disconnect_, AnnounceEndMs);
}

// A pending connect signal is checked without waiting and wins over data requests, giving -1. A
// missing or too small buffer gives 0, as if no request came.
int TVizeDataServer::ServeOnce(unsigned timeoutMs) {
    if (WaitSharedEvent(connect_, 0)) {
        Announce();
        return -1;
    }
    if (!WaitSharedEvent(data_, timeoutMs)) return 0;
    ReplySide side;
    if (!side.view) return 0;
    TVizeChannelCursor in(side.view, side.Size());
    int command = in.ReadInteger();
    // The connect answer goes after the header into the same buffer and is signalled on ack_, not
    // on the reply event.
    if (command == dcConnect) {
        in.SetPos(VizeChannelHeaderSize);
        in.WriteString(connection_.ConnectionName());
        in.WriteByte(runTime_ ? 1 : 0);
        in.WriteInteger(Integer(getpid()));
        in.WriteInteger(VizeChannelVersion);
        in.WriteHeader(0);
        SetSharedEvent(ack_);
        return command;
    }
    // A request that cannot be answered gets no reply: the report side
    // gives up after its wait.
    bool ok = false;
    // A handler that throws an Exception leaves the request unanswered instead of ending the
    // serving loop.
    try {
        ok = connection_.HandleRequest(side.view, side.Size());
    } catch (const Exception&) {
        ok = false;
    }
    if (ok) SetSharedEvent(side.reply);
    return command;
}
