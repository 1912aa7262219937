/*
 * Keeps a process-wide registry of live connections so that datasets can find their connection by
 * name, and turns alias or path settings into a live Ldb handle. Aliases resolve through the
 * [Databases] section of ldb.ini to a path and an optional table-type letter. SetIsConnected runs
 * the connect and disconnect sequences: it fires the Before/After events, closes the registered
 * datasets before the handle is released, and DoConnect builds the server-type and option flags.
 * Transactions, server queries and table enumeration require an open connection; each wraps one
 * Ldb call and throws on a non-success result.
 */
#include "dbclient/LdbConnection.h"

#include <algorithm>
#include <mutex>

#include "dbclient/LdbDataSet.h"
#include "dbclient/LdbError.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFile.h"
#include "platform/core/Program.h"
#include "platform/core/Strings.h"
#include "platform/data/DBConsts.h"

namespace {

// A function-local static, so the lock exists on first use whatever the static initialisation
// order.
std::mutex& ConnectionListLock() {
    static std::mutex m;
    return m;
}

// Each constructor appends its connection here and each destructor removes it; FindLdbConnection
// scans it under ConnectionListLock.
std::vector<TLdbConnection*>& ConnectionList() {
    static std::vector<TLdbConnection*> list;
    return list;
}

// When no dialog is set, DoConnect skips the prompt and connects with Username and an empty
// password.
TLdbLoginDialog& LoginDialog() {
    static TLdbLoginDialog dialog;
    return dialog;
}

// Letters come from LookupLdbAlias, already upper-cased; any other letter, or none, gives 0, and
// SetAliasName then leaves the datasets' table types alone.
int AliasTypeFromLetter(char letter) {
    switch (letter) {
    case 'N': return 2;
    case 'C': return 1;
    case 'A': return 3;
    default: return 0;
    }
}

// Drops one trailing separator so TableSearchPattern does not double it: "C:\db\" becomes "C:\db".
std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

void SetLdbLoginDialog(TLdbLoginDialog dialog) { LoginDialog() = std::move(dialog); }

// The outputs are cleared first, so a failed lookup leaves them empty. A value "/srv/db;a" gives
// path "/srv/db" and letter 'A'; the lookup fails for an empty alias or an empty path.
bool LookupLdbAlias(const std::string& alias, std::string& path, char& letter) {
    path.clear();
    letter = 0;
    if (alias.empty()) return false;
    std::string file = ProgramFolder() + "ldb.ini";
    // Falls back to an ldb.ini resolved against the current directory.
    if (!FileExists(file)) file = "ldb.ini";
    std::string value = TIniFile(file).ReadString("Databases", alias, "");
    std::size_t semi = value.find(';');
    if (semi != std::string::npos) {
        // The check skips a semicolon at the end of the value; only the first character after it
        // counts.
        if (semi + 1 < value.size()) letter = UpperCase(value.substr(semi + 1, 1))[0];
        value.erase(semi);
    }
    path = value;
    return !path.empty();
}

// Returns the first match in registration order from the first pass that finds one, or nullptr.
TLdbConnection* FindLdbConnection(const std::string& databaseName, TComponent* datasetOwner) {
    std::lock_guard lock(ConnectionListLock());
    std::thread::id me = std::this_thread::get_id();
    const auto& list = ConnectionList();
    auto find = [&](auto matches) -> TLdbConnection* {
        for (TLdbConnection* c : list)
            if (matches(c)) return c;
        return nullptr;
    };
    auto sameName = [&](TLdbConnection* c) { return SameText(c->Name(), databaseName); };
    // First priority: same name, same owner as the dataset, and created on the calling thread.
    if (auto* c = find([&](TLdbConnection* c) {
            return sameName(c) && c->Owner() == datasetOwner && c->CreatingThread() == me;
        }))
        return c;
    // Then same name on the calling thread, then same name with the same owner.
    if (auto* c = find([&](TLdbConnection* c) { return sameName(c) && c->CreatingThread() == me; })) return c;
    if (auto* c = find([&](TLdbConnection* c) { return sameName(c) && c->Owner() == datasetOwner; })) return c;
    // Last resort: any connection with the name, or one whose "Owner.Name" equals databaseName.
    return find([&](TLdbConnection* c) {
        return sameName(c) || (c->Owner() && SameText(c->Owner()->Name() + "." + c->Name(), databaseName));
    });
}

// ---------------------------------------------------------------- connection

TLdbConnection::TLdbConnection(TComponent* owner) : TComponent(owner), creatingThread_(std::this_thread::get_id()) {
    userGroups_.Delimiter = ';';
    // Registration is locked because FindLdbConnection may be running on another thread.
    std::lock_guard lock(ConnectionListLock());
    ConnectionList().push_back(this);
}

TLdbConnection::~TLdbConnection() {
    // The loop runs over a copy, so it stays valid if a dataset's Close or ConnectionClosed
    // changes dataSets_.
    std::vector<TLdbDataSet*> datasets = dataSets_;
    if (isConnected_) {
        for (TLdbDataSet* ds : datasets) {
            try {
                ds->Close();
            } catch (const Exception&) {
            }
            ds->ConnectionClosed();
            // Datasets that outlive the connection no longer point at it.
            ds->connection_ = nullptr;
        }
        // A destructor cannot raise: a failing disconnect is dropped.
        LdbDisconnect(handle_);
        handle_ = 0;
        isConnected_ = false;
        try {
            DoOnDisconnect();
        } catch (...) {
        }
    } else {
        // When not connected there is nothing to close; datasets are only detached.
        for (TLdbDataSet* ds : datasets) ds->connection_ = nullptr;
    }
    dataSets_.clear();
    std::lock_guard lock(ConnectionListLock());
    auto& list = ConnectionList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// On a rename, datasets that refer to the old name follow it. With owner "Main" and a rename from
// "Conn1" to "Conn2", "Conn1" becomes "Conn2" and "Main.Conn1" becomes "Main.Conn2". Only datasets
// attached to this connection or to none are touched. Nothing is done on the first naming, without
// an owner, or when the name is unchanged.
void TLdbConnection::SetName(const std::string& name) {
    std::string old = Name();
    TComponent::SetName(name);
    if (old.empty() || !Owner() || old == name) return;
    std::vector<TLdbDataSet*> datasets;
    {
        // The dataset list is snapshotted under its own lock and then walked without holding it.
        std::lock_guard lock(LdbDataSetListLock());
        datasets = LdbDataSetList();
    }
    std::string ownerName = Owner()->Name();
    for (TLdbDataSet* ds : datasets) {
        bool attachable = ds->Connection() == this || ds->Connection() == nullptr;
        if (!attachable) continue;
        if (SameText(ds->DatabaseName(), old))
            ds->SetDatabaseName(Name());
        else if (SameText(ds->DatabaseName(), ownerName + "." + old))
            ds->SetDatabaseName(ownerName + "." + Name());
        if (ds->Owner() && ds->Connection() != this &&
            SameText(ownerName + "." + Name(), ds->Owner()->Name() + "." + ds->DatabaseName()))
            ds->SetDatabaseName(Name());
    }
}

void TLdbConnection::SetAliasName(const std::string& name) {
    if (isConnected_)
        throw LdbConnectionError("The TLdbConnection.AliasName may not be changed when IsConnected is TRUE");
    // An unknown alias keeps its name but sets aliasValid_ false, so SetIsConnected looks it up
    // again and throws if it still fails.
    aliasValid_ = true;
    if (name.empty()) {
        aliasName_.clear();
        aliasPath_.clear();
        aliasTableType_ = 0;
        return;
    }
    std::string path;
    char letter = 0;
    if (!LookupLdbAlias(name, path, letter)) {
        aliasValid_ = false;
        aliasName_ = name;
        aliasPath_.clear();
        aliasTableType_ = 0;
        return;
    }
    // A found alias clears connectPath_; GetEffectivePath prefers connectPath_, so without this
    // the alias would be ignored.
    connectPath_.clear();
    aliasName_ = name;
    aliasPath_ = path;
    aliasTableType_ = AliasTypeFromLetter(letter);
    // A path containing ".LDD" (any case) marks a dictionary connection, which turns on
    // credentials in DoConnect.
    dictionary_ = UpperCase(aliasPath_).find(".LDD") != std::string::npos;
    if (!Owner()) return;
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        auto* ds = dynamic_cast<TLdbDataSet*>(Owner()->Components(i));
        if (!ds || ds->Connection() != this) continue;
        // Only the owner's datasets that use this connection, and that have no DatabaseName or
        // this name, get the alias's table type.
        if (!ds->DatabaseName().empty() && ds->DatabaseName() != Name()) continue;
        switch (aliasTableType_) {
        case 1: ds->SetSourceTableType(ttAdsCDX); break;
        case 2: ds->SetSourceTableType(ttAdsNTX); break;
        case 3: ds->SetSourceTableType(ttAdsADT); break;
        default: break;
        }
    }
}

void TLdbConnection::SetConnectPath(const std::string& path) {
    if (isConnected_)
        throw LdbConnectionError("The TLdbConnection.ConnectPath may not be changed when IsConnected is TRUE");
    connectPath_ = path;
    dictionary_ = UpperCase(path).find(".LDD") != std::string::npos;
    // A connect path and an alias exclude each other; setting one clears the other.
    aliasName_.clear();
    aliasPath_.clear();
    aliasTableType_ = 0;
}

void TLdbConnection::SetIsConnected(bool value) {
    if (value == isConnected_) return;
    // While loading, connecting is deferred; Loaded performs it once loading ends.
    if (value && ComponentState().Contains(csLoading)) {
        connectWhenLoaded_ = true;
        return;
    }
    // Groups are reloaded after any change of state.
    groupsLoaded_ = false;
    if (!value) {
        Fire(BeforeDisconnect);
        std::vector<TLdbDataSet*> datasets = dataSets_;
        // The datasets are closed before the handle is released, over a copy of the list.
        for (TLdbDataSet* ds : datasets) {
            try {
                ds->Close();
            } catch (const Exception&) {
                // A dataset that fails to close must not keep the
                // connection open.
            }
            ds->ConnectionClosed();
        }
        // Cached statements are closed before the handle they were prepared on goes away.
        CloseCachedStatements();
        LdbResult r = LdbDisconnect(handle_);
        isConnected_ = false;
        handle_ = 0;
        Fire(AfterDisconnect);
        DoOnDisconnect();
        // The disconnect result is raised only after the state is reset and the events have fired,
        // so the connection counts as closed even when the call failed.
        if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
        return;
    }
    Fire(BeforeConnect);
    if (!aliasValid_) {
        SetAliasName(aliasName_);
        if (!aliasValid_) throw LdbConnectionError("TLdbConnection.AliasName is not valid");
    }
    std::string path = GetEffectivePath();
    if (path.empty()) {
        isConnected_ = false;
        throw LdbConnectionError("Must specify connection string before getting a server connection.");
    }
    // Only the first 254 characters of the path are passed on.
    DoConnect(Utf8Copy(path, 1, 254));
    // isConnected_ becomes true only if DoConnect returns without throwing.
    isConnected_ = true;
    Fire(AfterConnect);
    DoOnConnect();
}

void TLdbConnection::Loaded() {
    TComponent::Loaded();
    if (connectWhenLoaded_ && !isConnected_) {
        connectWhenLoaded_ = false;
        SetIsConnected(true);
    }
}

void TLdbConnection::DoConnect(const std::string& path) {
    std::string user, password;
    // Credentials are asked for only on dictionary connections with LoginPrompt. OnLogin takes
    // precedence over the dialog, the dialog is seeded with Username, and a refusal throws.
    if (LoginPrompt && dictionary_) {
        if (OnLogin) {
            OnLogin(this, user, password);
        } else {
            user = Username;
            if (LoginDialog() && !LoginDialog()(Name(), user, password))
                throw EDatabaseError(FormatMessageArgs(DBConsts::SLoginError, {Name()}));
        }
        Username = user;
        if (!ComponentState().Contains(csDesigning)) Password = password;
    } else {
        user = Username;
        password = Password;
    }
    user = Utf8Copy(user, 1, 260);
    password = Utf8Copy(password, 1, 260);
    // Non-dictionary connections always send empty credentials.
    if (!dictionary_) {
        user.clear();
        password.clear();
    }
    std::uint16_t types = 0;
    // Bits: local 1, remote 2, AIS 4; {stADS_LOCAL} alone gives 1.
    if (LdbServerTypes.count(stADS_REMOTE)) types |= 2;
    if (LdbServerTypes.count(stADS_LOCAL)) types |= 1;
    if (LdbServerTypes.count(stADS_AIS)) types |= 4;
    std::uint32_t options = (MiddleTierConnection ? 1u : 0u) | (StoredProcedureConnection ? 2u : 0u);
    switch (Compression) {
    // Internet compression sets both the 4 and the 8 bits.
    case ccAdsCompressInternet: options |= 12; break;
    case ccAdsCompressAlways: options |= 4; break;
    case ccAdsCompressNever: options |= 8; break;
    default: break;
    }
    LdbHandle handle = 0;
    CheckAdsResult(nullptr, LdbConnect60(path.c_str(), types, user.c_str(), password.c_str(), options, &handle));
    handle_ = handle;
}

void TLdbConnection::CheckConnected() const {
    if (!isConnected_) throw LdbConnectionError("No connection to database server.");
}

std::string TLdbConnection::GetConnectionType() {
    // Gives an empty string when not connected or when the type code is unknown.
    if (!isConnected_) return {};
    std::uint16_t type = 0;
    LdbResult r = LdbGetConnectionType(handle_, &type);
    if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
    switch (type) {
    case 1: return "Local";
    case 2: return "Remote";
    case 4: return "Internet";
    default: return {};
    }
}

std::string TLdbConnection::GetServerName() {
    if (!isConnected_) {
        if (ComponentState().Contains(csDesigning)) return {};
        throw LdbConnectionError("Must be connected to get database server name.");
    }
    // A 256-byte zeroed buffer with a length of 255 keeps a terminator after the longest name.
    char buffer[256] = {};
    std::uint16_t len = 255;
    LdbResult r = LdbGetServerName(handle_, buffer, &len);
    if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
    return buffer;
}

bool TLdbConnection::GetTransactionActive() {
    CheckConnected();
    return transactionActive_;
}

TLdbDataSet* TLdbConnection::GetDataSet(int index) const {
    if (index < 0 || index >= GetDataSetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return dataSets_[static_cast<std::size_t>(index)];
}

void TLdbConnection::RegisterDataSet(TLdbDataSet* dataSet) { dataSets_.push_back(dataSet); }

void TLdbConnection::UnregisterDataSet(TLdbDataSet* dataSet) {
    auto it = std::find(dataSets_.begin(), dataSets_.end(), dataSet);
    if (it != dataSets_.end()) dataSets_.erase(it);
}

std::string TLdbConnection::GetEffectivePath() const { return connectPath_.empty() ? aliasPath_ : connectPath_; }

std::string TLdbConnection::GetDatabaseFolder() const {
    std::string path = GetEffectivePath();
    // For a dictionary file, the result is its folder: "/data/app.ldd" gives "/data". '/' is
    // searched before '\'; with neither, ".\\" is returned.
    if (path.size() > 4 && UpperCase(path.substr(path.size() - 4)) == ".LDD") {
        std::size_t cut = path.rfind('/');
        if (cut == std::string::npos) cut = path.rfind('\\');
        if (cut == std::string::npos) return ".\\";
        path.erase(cut);
    }
    return path;
}

void TLdbConnection::BeginTransaction() {
    CheckConnected();
    LdbResult r = LdbBeginTransaction(handle_);
    if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
    // The flag is set only after the server accepted the begin.
    transactionActive_ = true;
}

void TLdbConnection::Commit() {
    CheckConnected();
    DoBeforeCommit();
    CloseCachedStatements();
    // If the commit fails, it throws and transactionActive_ stays true; the same holds for
    // Rollback.
    LdbResult r = LdbCommitTransaction(handle_);
    if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
    transactionActive_ = false;
    DoAfterCommit();
}

void TLdbConnection::Rollback() {
    CheckConnected();
    DoBeforeRollback();
    CloseCachedStatements();
    LdbResult r = LdbRollbackTransaction(handle_);
    if (r != LdbSuccess) throw LdbError(static_cast<Integer>(r));
    transactionActive_ = false;
    DoAfterRollback();
}

std::string TLdbConnection::TableSearchPattern(const std::string& mask) const {
    // Dictionary connections give an empty pattern.
    if (dictionary_) return {};
    std::string folder = WithoutTrailingSeparator(connectPath_.empty() ? aliasPath_ : connectPath_);
    // A table type from the alias overrides the mask: ADT searches "*.ldt", CDX and NTX search
    // "*.dbf". Alias "C:\db\" of type 3 gives "C:\db\*.ldt".
    std::string m = aliasTableType_ == 0 ? mask : (aliasTableType_ == 3 ? "*.ldt" : "*.dbf");
    return folder + "\\" + m;
}

void TLdbConnection::GetTableNames(TStrings* list, const std::string& mask) {
    CheckConnected();
    if (!list) return;
    const std::string pattern = TableSearchPattern(mask);
    char name[261] = {};
    // The length is in and out; it is reset before every call because each call overwrites it.
    std::uint16_t len = 260;
    LdbHandle find = 0;
    LdbResult r = LdbFindFirstTable(handle_, pattern.c_str(), name, &len, &find);
    // Names are appended to the list, which is never cleared first.
    while (r == LdbSuccess) {
        list->Add(name);
        len = 260;
        r = LdbFindNextTable(handle_, find, name, &len);
    }
    if (find != 0) LdbFindClose(handle_, find);
    // LdbErrNoMoreTables marks the normal end; any other result is thrown only after the find
    // handle is closed.
    if (r != LdbErrNoMoreTables) throw LdbError(static_cast<Integer>(r));
}

void TLdbConnection::GetTableAndFileNames(TStrings* tables, TStrings* files, const std::string& mask) {
    CheckConnected();
    // Either list may be null; names for a null list are dropped.
    if (!tables && !files) return;
    const std::string pattern = TableSearchPattern(mask);
    char name[261] = {}, file[261] = {};
    std::uint16_t len = 260, fileLen = 260;
    LdbHandle find = 0;
    LdbResult r = LdbFindFirstTable62(handle_, pattern.c_str(), name, &len, file, &fileLen, &find);
    while (r == LdbSuccess) {
        if (tables) tables->Add(name);
        if (files) files->Add(file);
        len = fileLen = 260;
        r = LdbFindNextTable62(handle_, find, name, &len, file, &fileLen);
    }
    if (find != 0) LdbFindClose(handle_, find);
    if (r != LdbErrNoMoreTables) throw LdbError(static_cast<Integer>(r));
}
