/*
 * Keeps the process-wide driver list and wraps each driver operation for connections and result
 * sets. A host registers entries directly or through AddDataLinkLibrary, FindLink copies the first
 * matching entry into a TDataConnection, and a TDataResultSet runs commands through that
 * connection's driver. Each call fills a parameter block, hands it to the driver and checks the
 * result code. Driver exceptions derived from std::exception are caught rather than propagated,
 * and failure codes go to the optional log procedure. A handle of -1 marks a closed connection or
 * result set. The shared driver pointer in entries and connection copies keeps a loaded library
 * alive.
 */
#include "reportproject/VzDLBase.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/core/Exception.h"

namespace {

// Largest field count and row a driver may hand back; beyond it the answer
// is treated as a driver failure rather than trusted.
constexpr std::int32_t kMaxFields = 4096;
// 64 MiB, that is 67,108,864 bytes; GetRow refuses a larger RowSize.
constexpr std::int32_t kMaxRowSize = 64 * 1024 * 1024;

// Turns a null driver string into an empty one, since descriptors and error blocks may carry null
// text pointers.
std::string CText(const char* p) { return p ? std::string(p) : std::string(); }

void Log(const std::string& operation, const std::string& message) {
    // Messages are dropped while no log procedure is installed, because an empty std::function
    // tests false.
    if (DataLinkLog()) DataLinkLog()(operation, message);
}

// Asks the driver for the text of a failure and logs it.
void Report(TDataLinkDriver& driver, const std::string& operation, std::int32_t handle, const char* guard,
            const std::string& context = {}) {
    try {
        TDLErrorTextBlock b{};
        b.Handle = handle;
        driver.GetErrorText(b);
        // If GetErrorText itself fails, the text stays empty and the operation is still logged.
        // With context "x" and text "y", the logged message is "(x) y".
        const std::string text = b.Result == dlOk ? CText(b.Text) : std::string();
        Log(operation, context.empty() ? text : "(" + context + ") " + text);
    } catch (const std::exception& e) {
        // An exception from GetErrorText is logged under the guard name, not under the operation.
        Log(guard, e.what());
    }
}

}  // namespace

std::vector<TDataLinkEntry>& DataLinkDrivers() {
    // The list is created on first call, so it is usable at any point of start-up regardless of
    // the order in which translation units initialize.
    static std::vector<TDataLinkEntry> list;
    return list;
}

namespace {

// A driver reached through the entry points of a loaded shared library.
class TDataLinkLibrary : public TDataLinkDriver {
public:
    // Loads fileName; an empty Failure() tells it loaded whole.
    explicit TDataLinkLibrary(const std::string& fileName) {
        // RTLD_NOW resolves the library's undefined symbols at load, so an unresolved dependency
        // fails here. RTLD_LOCAL keeps its symbols out of the global namespace of later loads.
        handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = dlerror();
            // dlerror may return null; a fixed message naming the file is used then. Because the
            // constructor returns here, this message gets no second file-name prefix.
            failure_ = why ? why : "Cannot load \"" + fileName + "\"";
            return;
        }
        // Every entry point is looked up even after one is missing, but only the first missing
        // name is kept in failure_.
        Bind(connectionClose_, "ConnectionClose");
        Bind(connectionOpen_, "DataConnectionOpen");
        Bind(errorText_, "GetErrorText");
        Bind(resultSetClose_, "DataResultSetClose");
        Bind(eof_, "DataResultSetEOF");
        Bind(first_, "DataResultSetFirst");
        Bind(getRow_, "DataResultSetGetRow");
        Bind(next_, "DataResultSetNext");
        Bind(resultSetOpen_, "DataResultSetOpen");
        // For example, a file x.so without GetErrorText yields: "x.so" lacks the entry point
        // "GetErrorText".
        if (!failure_.empty()) failure_ = "\"" + fileName + "\" " + failure_;
    }
    ~TDataLinkLibrary() override {
        // Unloading invalidates every bound pointer, so the object must outlive all calls through
        // it; the shared pointers in entries and connections keep it alive.
        if (handle_) dlclose(handle_);
    }
    // Copying is disabled because two copies would each close the same library handle.
    TDataLinkLibrary(const TDataLinkLibrary&) = delete;
    TDataLinkLibrary& operator=(const TDataLinkLibrary&) = delete;

    const std::string& Failure() const { return failure_; }

    // The forwarders call through the bound pointers without a null check. AddDataLinkLibrary
    // gives out only libraries whose binding left failure_ empty, so all nine pointers are set
    // there.
    void ConnectionClose(TDLHandleBlock& b) override { connectionClose_(&b); }
    void DataConnectionOpen(TDLConnectionOpenBlock& b) override { connectionOpen_(&b); }
    void GetErrorText(TDLErrorTextBlock& b) override { errorText_(&b); }
    void DataResultSetClose(TDLHandleBlock& b) override { resultSetClose_(&b); }
    void DataResultSetEOF(TDLEofBlock& b) override { eof_(&b); }
    void DataResultSetFirst(TDLHandleBlock& b) override { first_(&b); }
    void DataResultSetGetRow(TDLGetRowBlock& b) override { getRow_(&b); }
    void DataResultSetNext(TDLHandleBlock& b) override { next_(&b); }
    void DataResultSetOpen(TDLResultSetOpenBlock& b) override { resultSetOpen_(&b); }

private:
    template <class Block>
    void Bind(void (*&entry)(Block*), const char* name) {
        // Converting dlsym's void pointer to a function pointer is conditionally supported in C++,
        // and POSIX relies on it.
        entry = reinterpret_cast<void (*)(Block*)>(dlsym(handle_, name));
        if (!entry && failure_.empty()) failure_ = std::string("lacks the entry point \"") + name + "\"";
    }

    void* handle_ = nullptr;
    std::string failure_;
    void (*connectionClose_)(TDLHandleBlock*) = nullptr;
    void (*connectionOpen_)(TDLConnectionOpenBlock*) = nullptr;
    void (*errorText_)(TDLErrorTextBlock*) = nullptr;
    void (*resultSetClose_)(TDLHandleBlock*) = nullptr;
    void (*eof_)(TDLEofBlock*) = nullptr;
    void (*first_)(TDLHandleBlock*) = nullptr;
    void (*getRow_)(TDLGetRowBlock*) = nullptr;
    void (*next_)(TDLHandleBlock*) = nullptr;
    void (*resultSetOpen_)(TDLResultSetOpenBlock*) = nullptr;
};

std::unique_ptr<TDataLinkGlobals>& GlobalsHolder() {
    // Null until InitializeVzDLBase runs, and again after FinalizeVzDLBase.
    static std::unique_ptr<TDataLinkGlobals> globals;
    return globals;
}

}  // namespace

bool AddDataLinkLibrary(const std::string& linkType, const std::string& displayName, const std::string& fileName) {
    // A library that failed gets no driver pointer, so it is destroyed, and unloaded, when this
    // function returns.
    auto library = std::make_shared<TDataLinkLibrary>(fileName);
    TDataLinkEntry entry{linkType, displayName, library->Failure().empty(), nullptr};
    if (entry.Installed)
        entry.Driver = library;
    else
        Log("LoadDataLinkDriver", library->Failure());
    // Entries are appended even when not installed or when the link type is already listed;
    // FindLink reaches only the first of any duplicates.
    DataLinkDrivers().push_back(std::move(entry));
    return DataLinkDrivers().back().Installed;
}

void InitializeVzDLBase() {
    // A second call keeps the existing state; a call after FinalizeVzDLBase creates a fresh one.
    if (!GlobalsHolder()) GlobalsHolder() = std::make_unique<TDataLinkGlobals>();
}

void FinalizeVzDLBase() { GlobalsHolder().reset(); }

TDataLinkGlobals* DataLinkGlobals() { return GlobalsHolder().get(); }

TDataLinkLog& DataLinkLog() {
    static TDataLinkLog log;
    return log;
}

std::unique_ptr<TDataConnection> FindLink(const std::string& linkType) {
    // Each call returns a new connection holding its own copy of the entry, so later changes to
    // the driver list do not reach it.
    for (const auto& e : DataLinkDrivers())
        if (e.LinkType == linkType) return std::make_unique<TDataConnection>(e);
    throw Exception("Unknown DATA link type. (" + linkType + ")");
}

void TDataConnection::Open() {
    if (!Entry.Installed) throw Exception(Entry.DisplayName + " is not installed.");
    // Handle is reset first, so every early return leaves the connection closed. An installed
    // entry without a driver opens nothing and raises nothing.
    Handle = -1;
    if (!Entry.Driver) return;
    TDLConnectionOpenBlock b{};
    b.DataSource = DataSource.c_str();
    b.Options = Options.c_str();
    b.UserName = UserName.c_str();
    b.Password = Password.c_str();
    try {
        Entry.Driver->DataConnectionOpen(b);
    } catch (const std::exception&) {
        // A driver that throws leaves the connection closed, and nothing is logged.
        return;
    }
    if (b.Result == dlOk) {
        Handle = b.Connection;
        return;
    }
    // On failure, the connection handle the driver returned is used to fetch the error text and is
    // then passed to ConnectionClose.
    Report(*Entry.Driver, "DataConnectionOpen", b.Connection, "LogConnectionError");
    try {
        TDLHandleBlock c{};
        c.Handle = b.Connection;
        Entry.Driver->ConnectionClose(c);
    } catch (const std::exception& e) {
        Log("ConnectionClose", e.what());
    }
}

void TDataConnection::Close() {
    if (Handle < 0 || !Entry.Driver) return;
    TDLHandleBlock b{};
    b.Handle = Handle;
    // Handle is cleared before the call, so a close that throws or fails still leaves the object
    // closed, and the destructor does not close it again.
    Handle = -1;
    try {
        Entry.Driver->ConnectionClose(b);
        // The error text is requested with handle 0, not with the closed connection's handle.
        if (b.Result != dlOk) Report(*Entry.Driver, "ConnectionClose", 0, "LogGlobalError");
    } catch (const std::exception& e) {
        Log("ConnectionClose", e.what());
    }
}

void TDataResultSet::Open() {
    TDataLinkDriver* d = Connection.Entry.Driver.get();
    // Without a driver, the result set's handle and fields stay as they were.
    if (!d) return;
    TDLResultSetOpenBlock b{};
    b.Connection = Connection.Handle;
    b.CommandText = CommandText.c_str();
    try {
        d->DataResultSetOpen(b);
        // A field list outside 0..4096 entries, or a positive count with a null pointer, is forced
        // to failure code -1. It then takes the same report-and-close path as a driver failure.
        if (b.Result == dlOk && (b.FieldCount < 0 || b.FieldCount > kMaxFields || (b.FieldCount > 0 && !b.Fields))) {
            Log("DataResultSetOpen", "The driver returned an invalid field list");
            b.Result = -1;
        }
        if (b.Result != dlOk) {
            Report(*d, "DataResultSetOpen", b.ResultSet, "LogResultSetError");
            TDLHandleBlock c{};
            c.Handle = b.ResultSet;
            d->DataResultSetClose(c);
            return;
        }
        Handle = b.ResultSet;
        Fields.clear();
        for (std::int32_t i = 0; i < b.FieldCount; ++i) {
            TDLFieldDescriptor f;
            // Descriptors are packed to 29 bytes, so their pointers and Size sit misaligned;
            // memcpy copies each one out instead of reading through the array. Field 2, for
            // example, starts at byte 58.
            std::memcpy(&f, reinterpret_cast<const std::uint8_t*>(b.Fields) + std::size_t(i) * sizeof f, sizeof f);
            Fields.push_back({CText(f.Name), f.DataType, f.Size, CText(f.FullName), CText(f.Description)});
        }
        // One transfer flag per field, each set to 1, is passed to every GetRow call.
        Transfer.assign(Fields.size(), 1);
    } catch (const std::exception& e) {
        Log("DataResultSetOpen", e.what());
    }
}

void TDataResultSet::Close() {
    if (Handle >= 0) {
        TDataLinkDriver* d = Connection.Entry.Driver.get();
        TDLHandleBlock b{};
        b.Handle = Handle;
        // Handle and fields are cleared before the driver call, so a failing close still leaves
        // the set closed.
        Handle = -1;
        Fields.clear();
        try {
            d->DataResultSetClose(b);
            if (b.Result != dlOk) Report(*d, "DataResultSetClose", b.Handle, "LogResultSetError");
        } catch (const std::exception& e) {
            Log("ResultSetClose", e.what());
        }
    }
    // Transfer is cleared even when the set was not open.
    Transfer.clear();
}

namespace {
// Shared by First and Next. Failures are counted in Failures and logged rather than thrown, so
// callers learn of them only through that counter and the log.
void Move(TDataResultSet& rs, bool first) {
    if (rs.Handle < 0) return;
    // A non-negative Handle is set in Open only after a driver was found.
    TDataLinkDriver& d = *rs.Connection.Entry.Driver;
    const char* op = first ? "DataResultSetFirst" : "DataResultSetNext";
    TDLHandleBlock b{};
    b.Handle = rs.Handle;
    try {
        first ? d.DataResultSetFirst(b) : d.DataResultSetNext(b);
        if (b.Result != dlOk) {
            ++rs.Failures;
            Report(d, op, rs.Handle, "LogResultSetError");
        }
    } catch (const std::exception& e) {
        ++rs.Failures;
        Log(op, e.what());
    }
}
}  // namespace

void TDataResultSet::First() { Move(*this, true); }
void TDataResultSet::Next() { Move(*this, false); }

bool TDataResultSet::Eof() {
    // A closed set reads as at its end, so a reading loop stops.
    if (Handle < 0) return true;
    TDataLinkDriver& d = *Connection.Entry.Driver;
    TDLEofBlock b{};
    b.ResultSet = Handle;
    try {
        d.DataResultSetEOF(b);
        if (b.Result == dlOk) return b.AtEnd != 0;
        ++Failures;
        Report(d, "DataResultSetEOF", Handle, "LogResultSetError");
    } catch (const std::exception& e) {
        ++Failures;
        Log("DataResultSetEOF", e.what());
    }
    // A failed check answers "not at end", so a loop that reads until Eof can watch a growing
    // Failures count to stop.
    return false;
}

bool TDataResultSet::GetRow(std::vector<std::uint8_t>& row) {
    if (Handle < 0) return false;
    TDataLinkDriver& d = *Connection.Entry.Driver;
    TDLGetRowBlock b{};
    b.ResultSet = Handle;
    // The driver receives the field count and the transfer flags prepared by Open.
    b.FieldCount = std::int32_t(Fields.size());
    b.Transfer = Transfer.data();
    try {
        d.DataResultSetGetRow(b);
        // RowSize must lie in 0..64 MiB, and a non-empty row needs a pointer. A row that breaks
        // this is refused without fetching error text and without counting a failure.
        if (b.Result == dlOk && (b.RowSize < 0 || b.RowSize > kMaxRowSize || (b.RowSize > 0 && !b.Row))) {
            Log("DataResultSetGetRow", "The driver returned an invalid row");
            return false;
        }
        if (b.Result != dlOk) {
            Report(d, "DataResultSetGetRow", Handle, "LogResultSetError");
            return false;
        }
        // The bytes are copied out, so row stays valid whatever the driver later does with its
        // buffer. A RowSize of zero gives an empty row and true.
        row.assign(b.Row, b.Row + b.RowSize);
        return true;
    } catch (const std::exception& e) {
        Log("DataResultSetGetRow", e.what());
    }
    return false;
}
