/*
 * Implements a data view that gets its columns and rows over a shared data channel, one request at
 * a time. Each request holds the channel through TChannelControl for as long as it sends a command
 * on the view's connection and reads the reply through the channel cursor. Activate opens the
 * connection, sends the open command and reads the column records. GetRow asks for one row and
 * hands its bytes to StoreRow. SetFilter and SetSort write their own request into the buffer, and
 * Deactivate and AfterReport give the connection back. A failed step shows a message or aborts the
 * report directly, and a malformed reply raises EVizeException.
 */
#include "reportproject/VzDataView.h"

#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/Prompts.h"
#include "reportproject/VizeException.h"
#include "reportproject/VzTypeInfo.h"
#include "reportproject/VzUtil.h"

namespace {

// Holds the channel for one request and the reading of its reply.
class TChannelControl {
public:
    // Control is taken in the constructor, and held_ records whether GainControl succeeded, so the
    // destructor releases only control that was actually gained. Callers must check Held before
    // they touch the channel.
    explicit TChannelControl(TVizeDataChannel& channel) : channel_(channel), held_(channel.GainControl()) {}
    ~TChannelControl() {
        if (held_) channel_.ReleaseControl();
    }
    // Copying is deleted so that one gain is never released twice.
    TChannelControl(const TChannelControl&) = delete;
    TChannelControl& operator=(const TChannelControl&) = delete;
    bool Held() const { return held_; }

private:
    TVizeDataChannel& channel_;
    bool held_;
};

// Every column record is at least its empty closing tag.
constexpr std::size_t MinColumnRecord = 8;

// One column as a reply describes it. A field keeps its default (string type, zero width, empty
// text) when the reply leaves its tag out.
struct ColumnRecord {
    std::string Name;
    TVPDataType Type = dtString;
    Integer Width = 0;
    std::string FullName, Description;
};

// Reads an integer count, then for each column a run of tag/value string pairs ended by an empty
// tag. Only the first character of a tag picks the field, so "N" and "Name" both set Name. A
// repeated tag overwrites the earlier value, and an unknown tag is read and ignored together with
// its value. The connection name is used only in error text.
std::vector<ColumnRecord> ReadColumnRecords(TVizeChannelCursor& in, const std::string& connection) {
    Integer count = in.ReadInteger();
    // The count is checked before the vector is sized, so a negative or oversized count cannot
    // allocate. For example, with 40 bytes left the limit is 40 / 8 = 5 columns, so a count of 6
    // throws.
    if (count < 0 || std::size_t(count) > in.Left() / MinColumnRecord)
        throw EVizeException(Format(Trans("Data connection \"%s\" sent a column count of %d that its reply cannot hold."),
                                    {connection, Int64(count)}));
    std::vector<ColumnRecord> columns(static_cast<std::size_t>(count));
    for (auto& column : columns) {
        for (;;) {
            std::string tag = in.ReadString();
            if (tag.empty()) break;
            std::string value = in.ReadString();
            switch (tag[0]) {
                case 'N':
                    column.Name = value;
                    break;
                case 'T':
                    // A type name that VizeDataTypeFromName does not know throws instead of
                    // falling back to the string default.
                    if (!VizeDataTypeFromName(value, column.Type))
                        throw EVizeException(Format(Trans("Data connection \"%s\" sent the unknown data type \"%s\"."),
                                                    {connection, value}));
                    break;
                case 'W':
                    // A width that does not parse as a number becomes 0.
                    column.Width = Integer(StrToIntDef(value, 0));
                    break;
                case 'L':
                    column.FullName = value;
                    break;
                case 'D':
                    column.Description = value;
                    break;
                default:
                    break;
            }
        }
    }
    return columns;
}

}  // namespace

// Builds the class description once, on first call, as a function-local static. Its parent is the
// base data view's class, and its factory creates a TVizeDataView for the given owner.
// ConnectionName is registered as a string property with its getter and setter.
TVizeClassRef TVizeDataView::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeDataView", TVizeBaseDataView::StaticClass(),
                                 [](TComponent* owner) { return new TVizeDataView(owner); }, true);
        TVizeProps<TVizeDataView>(*c).String("ConnectionName", &TVizeDataView::ConnectionName,
                                             &TVizeDataView::SetConnectionName);
        return c;
    }();
    return cls;
}

// The connection record points back to this view.
TVizeDataView::TVizeDataView(TComponent* owner) : TVizeBaseDataView(owner) { connection_.DataView = this; }

// Destroying runs first; the request event handle is then closed and cleared.
TVizeDataView::~TVizeDataView() {
    Destroying();
    CloseSharedHandle(connection_.RequestEvent);
    connection_.RequestEvent = nullptr;
}

// Used where the user should see why the report stops: the error dialog comes first, then the
// report is aborted.
void TVizeDataView::Fail(const std::string& message) {
    MessageDlg(message, mtError, {mbOK});
    AbortReport(this);
}

// Returns at once when the view is already open. The order is: hold the channel, check that the
// name is unique, open the connection if needed, send dcOpen, record the result, activate the
// base, then request the columns and read them. The column reply is read while control is still
// held, because it sits in the channel's cursor.
void TVizeDataView::Activate() {
    if (Opened()) return;
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    // Without control the report is aborted without a message.
    if (!control.Held()) return AbortReport(this);
    if (!channel.IsConnectionUnique(connectionName_))
        return Fail(Format(Trans("Error!  Duplicate data connections found with name \"%s\".  Aborting report."),
                           {connectionName_}));
    // A connection that already has a request event is reused; only otherwise is OpenConnection
    // called.
    if (!connection_.RequestEvent && !channel.OpenConnection(connectionName_, connection_))
        return Fail(Format(Trans("Error!  Could not open data connection \"%s\".  Aborting report."), {connectionName_}));
    bool opened = channel.SendCommand(dcOpen, connection_);
    // The opened state follows the reply of dcOpen before any abort, so Deactivate and AfterReport
    // see the true state.
    SetOpened(opened);
    if (!opened) return AbortReport(this);
    TVizeBaseDataView::Activate();
    if (!channel.SendCommand(dcGetColumns, connection_)) return AbortReport(this);
    // Reads the reply of dcGetColumns from the cursor while control is still held.
    ReadColumns();
}

// Clears the current row and field names, then adds each column name with the field that
// MatchColumn finds for its index, name and type. On any exception the names added so far are
// cleared and the exception is rethrown, so the view never keeps half a column list.
void TVizeDataView::ReadColumns() {
    ClearCurrentRow();
    ClearFieldNames();
    try {
        std::vector<ColumnRecord> columns = ReadColumnRecords(VizeDataChannel().Cursor(), connectionName_);
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnRecord& column = columns[i];
            AddFieldName(column.Name, MatchColumn(int(i), column.Name, column.Type));
        }
    } catch (...) {
        ClearFieldNames();
        throw;
    }
}

// The base is deactivated first. The view is marked closed only when dcRestore is sent
// successfully; otherwise the report is aborted and the view stays marked open.
void TVizeDataView::Deactivate() {
    TVizeBaseDataView::Deactivate();
    // VizeDataChannelExists is checked so VizeDataChannel is not called when no channel exists.
    if (!Opened() || !VizeDataChannelExists()) return;
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    if (control.Held() && channel.SendCommand(dcRestore, connection_))
        SetOpened(false);
    else
        AbortReport(this);
}

// Closes an open view, then returns the connection to the channel, and finally runs the base's
// after-report step.
void TVizeDataView::AfterReport() {
    if (Opened()) Deactivate();
    // Also a connection whose open request failed is given back.
    if (VizeDataChannelExists() && (connection_.RequestEvent || connection_.InProcess))
        VizeDataChannel().CloseConnection(connection_);
    // The base step runs last, after the connection has been given back.
    TVizeBaseDataView::AfterReport();
}

// The row kind is sent as the command. The reply is an end byte, and when that byte is 0, an
// integer size followed by that many row bytes. For example, the reply 0, 12 and then 12 bytes
// leads to StoreRow(kind, false, pointer, 12), while the reply 1 leads to StoreRow(kind, true,
// nullptr, 0).
void TVizeDataView::GetRow(int kind) {
    if (!Opened()) {
        // Marking the end first stops row reading before the report is aborted.
        SetAtEnd(true);
        return AbortReport(this);
    }
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    if (!control.Held() || !channel.SendCommand(kind, connection_)) {
        SetAtEnd(true);
        return AbortReport(this);
    }
    TVizeChannelCursor& in = channel.Cursor();
    Byte end = in.ReadByte();
    // Only 0 and 1 are accepted as the first byte of a row reply.
    if (end > 1)
        throw EVizeException(Format(Trans("Data connection \"%s\" sent a row reply beginning with %d instead of 0 or 1."),
                                    {connectionName_, Int64(end)}));
    if (end == 1) return StoreRow(kind, true, nullptr, 0);
    Integer size = in.ReadInteger();
    // The size is checked against the bytes left, so StoreRow never reads past the reply. For
    // example, a size of 20 with 16 bytes left throws.
    if (size < 0 || std::size_t(size) > in.Left())
        throw EVizeException(Format(Trans("Data connection \"%s\" sent a row of %d bytes in a reply holding %d."),
                                    {connectionName_, Int64(size), Int64(in.Left())}));
    // The pointer points into the channel buffer at the cursor's position and is used while
    // control is still held; the cursor itself is not moved here.
    StoreRow(kind, false, in.Start() + in.Pos(), size);
}

namespace {
// Writes the field's value in binary form chosen by its data type. Currency and BCD both go as
// their raw 64-bit value, and date and time types go as doubles. Types not listed write nothing
// after the type code.
void WriteTypedValue(TVizeChannelCursor& out, TVizeDataField* field) {
    switch (field->DataType()) {
        case dtInteger:
            out.WriteInteger(field->AsInteger());
            break;
        case dtBoolean:
            out.WriteByte(field->AsBoolean() ? 1 : 0);
            break;
        case dtFloat:
            out.WriteFloat(field->AsFloat());
            break;
        case dtCurrency:
        case dtBCD:
            out.WriteInt64(field->AsCurrency().Raw());
            break;
        case dtDate:
            out.WriteDouble(field->AsDate());
            break;
        case dtTime:
            out.WriteDouble(field->AsTime());
            break;
        case dtDateTime:
            out.WriteDouble(field->AsDateTime());
            break;
        case dtInt64:
            out.WriteInt64(field->AsInt64());
            break;
        default:
            break;
    }
}
}  // namespace

// Does nothing while replaying. It activates first so the connection is open, then builds the
// request by hand. Each item is written as field name, operator, text value and type code (0 when
// it has no field), followed by the typed value when there is a field. An empty string ends the
// list.
void TVizeDataView::SetFilter(const std::vector<TVizeFilterItem>& list) {
    if (Replaying()) return;
    Activate();
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    if (!control.Held()) return AbortReport(this);
    // The buffer is reset so the request starts at its beginning.
    channel.ResetBuffer();
    TVizeChannelCursor& out = channel.Cursor();
    // The command code travels as the first integer of the buffer, and the request is then sent
    // with 0 as the command argument.
    out.WriteInteger(dcSetFilter);
    for (const TVizeFilterItem& item : list) {
        out.WriteString(item.FieldName);
        out.WriteString(item.Operator);
        out.WriteString(item.Value);
        out.WriteInteger(item.Field ? Integer(item.Field->DataType()) : 0);
        if (item.Field) WriteTypedValue(out, item.Field);
    }
    out.WriteString("");
    if (!channel.SendCommand(0, connection_)) AbortReport(this);
}

// Same request shape as SetFilter: dcSetSort, one string per key, then an empty string that ends
// the list.
void TVizeDataView::SetSort(const std::vector<std::string>& keys) {
    if (Replaying()) return;
    Activate();
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    if (!control.Held()) return AbortReport(this);
    channel.ResetBuffer();
    TVizeChannelCursor& out = channel.Cursor();
    out.WriteInteger(dcSetSort);
    for (const std::string& key : keys) out.WriteString(key);
    out.WriteString("");
    if (!channel.SendCommand(0, connection_)) AbortReport(this);
}

// Lists the columns through a connection of its own for this call. The connection is opened,
// dcOpen and dcGetColumns are sent, and the records are copied into the list. dcRestore is sent
// whenever the connection opened, whether or not the earlier commands succeeded. The connection is
// closed on every path, including exceptions.
void TVizeDataView::GetFields(std::vector<TVizeDataFieldInfo>& list) {
    TVizeDataChannel& channel = VizeDataChannel();
    TChannelControl control(channel);
    if (!control.Held()) return;
    bool opened = channel.OpenConnection(connectionName_, connection_);
    try {
        if (opened) {
            if (!channel.SendCommand(dcOpen, connection_)) {
                AbortReport(this);
            } else if (!channel.SendCommand(dcGetColumns, connection_)) {
                AbortReport(this);
            } else {
                for (const ColumnRecord& c : ReadColumnRecords(channel.Cursor(), connectionName_))
                    list.push_back({c.Name, c.Type, c.Width, c.FullName, c.Description});
            }
            if (!channel.SendCommand(dcRestore, connection_)) AbortReport(this);
        }
    } catch (...) {
        // The connection is closed before the exception is rethrown.
        channel.CloseConnection(connection_);
        throw;
    }
    channel.CloseConnection(connection_);
}

// For a TVizeDataView target, the name moves across: it is cleared on this view before the target
// takes it, and the tag is copied. Any other target is handled by the base.
void TVizeDataView::AssignTo(TPersistent* dest) const {
    auto* view = dynamic_cast<TVizeDataView*>(dest);
    if (!view) return TVizeBaseDataView::AssignTo(dest);
    std::string name = Name();
    const_cast<TVizeDataView*>(this)->SetName("");
    view->SetName(name);
    view->SetTag(Tag());
}

namespace {
// Registers the class for the "VZCL" group and the "VzData" module, with a translated display
// name.
void RegisterVzDataViewClasses() {
    RegisterClasses("VZCL", {TVizeDataView::StaticClass()}, 0);
    RegisterDisplayName(Trans("Direct Data View"), TVizeDataView::StaticClass());
    RegisterModuleClasses("VzData", {TVizeDataView::StaticClass()}, 0);
}
}  // namespace

// Registers the procedure that performs the "VZCL" registration.
void InitializeVzDataView() { RegisterProc("VZCL", RegisterVzDataViewClasses); }
